/*
 * Loads the three menu packages on demand, shows their pages on the engine's page stack and ties
 * handler objects to those pages. Factories are first registered by page name. When a page is
 * attached, its factories make the handlers, the page gets plain pointers to them, and the manager
 * owns the objects in a list kept per package. ShowPage looks an id up through GetPage and
 * GetPackage and pushes the result, and message boxes take the same path, with their key, default
 * button and answer held in the manager. The free functions below work on the stack's top page,
 * send script messages to the owner of the top script menu, and play menu sounds.
 */
#include "Menus/FrontEnd/PCMenuManager.h"

#include <cstring>

#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_PageStack.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/Common/MNU_Widget.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "Menus/FrontEnd/PCMessageBoxes.h"
#include "Menus/FrontEnd/PCProfilePages.h"
#include "Menus/FrontEnd/PCInGamePages.h"
#include "Menus/FrontEnd/PCSaveLoadPages.h"
#include "Menus/FrontEnd/PCSettingsPages.h"
#include "PCShell/PCexit.h"
#include "PCShell/PClog.h"
#include "PCShell/PCprofiles.h"
#include "Platform/Kernel/VirtualMemory.h"

PCMenuManager* g_pPCMenuManager = nullptr;
int32_t PCMenu_gl_VoiceHandle = -1;

// Indexed by the package numbers that PCMenu_PackageOf returns: 0 common, 1 main menu, 2 in-game.
const char* const PCMenu_gasz_PackageNames[PCMenu_C_PackageCount] = {"QAR4Common.ZLK", "QAR4MainMenu.ZLK",
                                                                     "QAR4InGameMenu.ZLK"};

namespace {

// The exit code recorded when a package or a page cannot be found.
constexpr int32_t kExitMenuData = 302;
// SetCursor's index picks from this list, so 0 is the one valid index.
const char* const kCursorNames[] = {"C_Default"};

// The position is the PCMenu_PageId value, so the order must follow that enum. The null entry
// keeps place 11, an id without a page, so that P_MainMenu lands on 12.
const char* const kPageNames[] = {
    "P_SoundsMenu",      "P_VideoMenu",   "P_ControlsMenu",   "P_Options",        "P_MessageBoxOK",
    "P_MessageBoxYN",    "P_MessageBoxYNTimed", "P_VideoAdvanced", "P_GameOptions", "P_MessageBoxYNC",
    "P_MessageBoxInfo",  nullptr,         "P_MainMenu",       "P_CreateProfile",  "P_ProfileMenu",
    "P_SpecialLoad",     "P_LoadSavedGame", "P_InGameMenu",   "P_SaveGame",       "P_PreInGameMenu",
    "P_GameOver",        "P_SaveConfirmation",
};
constexpr int32_t kPageCount = static_cast<int32_t>(sizeof kPageNames / sizeof kPageNames[0]);

// Null until the menu system exists, so callers test the result before they use it.
MNU_CPageStack* Stack() { return g_pMenuSystem ? &g_pMenuSystem->GetPageStack() : nullptr; }
MNU_CPage* TopPage() {
    MNU_CPageStack* s = Stack();
    return s ? s->GetPage(false) : nullptr;
}

}  // namespace

const char* PCMenu_PageName(int32_t id) { return id >= 0 && id < kPageCount ? kPageNames[id] : nullptr; }
// The ranges follow the order of kPageNames: 0 to 11 give package 0, 12 to 16 package 1, and from
// 17 on package 2. For example P_LoadSavedGame (16) is in package 1 and P_InGameMenu (17) in
// package 2. The id itself is not checked here; PCMenu_PageName does that.
int32_t PCMenu_PackageOf(int32_t id) { return id > 16 ? 2 : id > 11 ? 1 : 0; }

PCMenuManager::PCMenuManager() = default;

PCMenuManager::~PCMenuManager() { Clear(); }

// Registration comes before the loads because AttachPageHandlers finds handlers only in the
// registry. The in-game package is not loaded here; GetPackage fetches it when one of its pages is
// first asked for.
void PCMenuManager::Init() {
    RegisterAllPageHandlers();
    GetPackage(0);
    GetPackage(1);
    PCHD_ScanProfiles();
}

// Takes things down in order of dependence: pages leave the stack before their packages are
// released, so the stack holds no freed page. The last handler list, for pages attached outside a
// package load, has no package of its own and is emptied at the end.
void PCMenuManager::Clear() {
    m_Registry.clear();
    if (MNU_CPageStack* s = Stack()) {
        while (s->GetPageCount() > 0) s->RemoveTopPage(true);
    }
    for (int32_t i = 0; i < PCMenu_C_PackageCount; ++i) ReleasePackage(i);
    m_aHandlers[PCMenu_C_PackageCount].clear();
}

// The package goes before its handlers, because its pages hold plain pointers to them. Clearing
// the list first would leave those pointers dangling during the release. The index must be valid,
// as it is not checked.
void PCMenuManager::ReleasePackage(int32_t index) {
    if (m_apPackages[index] && g_pMenuSystem) g_pMenuSystem->ReleaseObject(m_apPackages[index]);
    m_apPackages[index] = nullptr;
    m_aHandlers[index].clear();
}

// Appends to the page's list, and AttachPageHandlers later walks that list in the same order.
// Registering the same factory twice therefore gives the page two handlers. An id without a name
// or a null factory is ignored.
void PCMenuManager::RegisterPageHandler(Factory factory, PCMenu_HandlerKind kind, int32_t page_id) {
    const char* name = PCMenu_PageName(page_id);
    if (!name || !factory) return;
    m_Registry[name].emplace_back(factory, kind);
}

void PCMenuManager::RegisterAllPageHandlers() {
    // The shared handlers of the pages; each page's own handlers come with
    // its class and go in front of these.
    const auto esc = &PCMenu_MakeEscapeBackHandler;
    const auto hover = &PCMenu_MakeHoverSoundHandler;
    const auto select = &PCMenu_MakeSelectSoundHandler;
    // Each row lists the shared focus handlers of one page in the order they are attached. The
    // message boxes have no escape handler, so the Escape key does not answer them through it.
    const struct {
        int32_t page;
        std::vector<Factory> focus;
    } table[] = {
        {PCMenu_P_MainMenu, {hover, select}},
        {PCMenu_P_Options, {esc, hover, select}},
        {PCMenu_P_SoundsMenu, {esc, hover}},
        {PCMenu_P_VideoMenu, {esc, hover}},
        {PCMenu_P_VideoAdvanced, {esc, hover, select}},
        {PCMenu_P_ControlsMenu, {esc, hover}},
        {PCMenu_P_GameOptions, {esc, hover}},
        {PCMenu_P_LoadSavedGame, {esc}},
        {PCMenu_P_SaveConfirmation, {hover, select}},
        {PCMenu_P_InGameMenu, {esc, hover, select}},
        {PCMenu_P_SpecialLoad, {esc, hover, select}},
        {PCMenu_P_GameOver, {hover, select}},
        {PCMenu_P_MessageBoxOK, {hover, select}},
        {PCMenu_P_MessageBoxYN, {hover, select}},
        {PCMenu_P_MessageBoxYNC, {hover, select}},
        {PCMenu_P_MessageBoxYNTimed, {hover, select}},
    };
    RegisterPageHandler(&PCMenu_MakeProfileMenuElementHandler, PCMenu_HK_Focus, PCMenu_P_ProfileMenu);
    RegisterPageHandler(&PCMenu_MakeProfileMenuPageHandler, PCMenu_HK_Page, PCMenu_P_ProfileMenu);
    RegisterPageHandler(&PCMenu_MakeCreateProfileElementHandler, PCMenu_HK_Focus, PCMenu_P_CreateProfile);
    RegisterPageHandler(&PCMenu_MakeCreateProfilePageHandler, PCMenu_HK_Page, PCMenu_P_CreateProfile);
    RegisterPageHandler(&PCMenu_MakeMainMenuElementHandler, PCMenu_HK_Focus, PCMenu_P_MainMenu);
    RegisterPageHandler(&PCMenu_MakeMainMenuPageHandler, PCMenu_HK_Page, PCMenu_P_MainMenu);
    PCMenu_RegisterSettingsPages(*this);
    PCMenu_RegisterSaveLoadPages(*this);
    PCMenu_RegisterInGamePages(*this);
    for (const auto& row : table) {
        // The boxes with buttons get their answer handler and page handler here, just ahead of
        // their sound handlers. The timed box differs only in its page handler, which adds the
        // countdown.
        if (row.page == PCMenu_P_MessageBoxOK || row.page == PCMenu_P_MessageBoxYN ||
            row.page == PCMenu_P_MessageBoxYNC || row.page == PCMenu_P_MessageBoxYNTimed) {
            RegisterPageHandler(&PCMenu_MakeMessageBoxElementHandler, PCMenu_HK_Focus, row.page);
            RegisterPageHandler(row.page == PCMenu_P_MessageBoxYNTimed ? &PCMenu_MakeTimedMessageBoxPageHandler
                                                                        : &PCMenu_MakeMessageBoxPageHandler,
                                PCMenu_HK_Page, row.page);
        }
        for (Factory f : row.focus) RegisterPageHandler(f, PCMenu_HK_Focus, row.page);
    }
    // The info box gets no focus handlers: it has no row in the table, and its page handler closes
    // it when its time is up.
    RegisterPageHandler(&PCMenu_MakeInfoMessageBoxPageHandler, PCMenu_HK_Page, PCMenu_P_MessageBoxInfo);
}

// Makes a fresh set of handlers for the page, so two pages never share one object. A page with no
// registered name is left as it is.
void PCMenuManager::AttachPageHandlers(MNU_CPage* page) {
    if (!page) return;
    const auto found = m_Registry.find(page->GetName());
    if (found == m_Registry.end()) return;
    // m_iLoading names the package being loaded, or the extra last list outside a load. This
    // decides when the handlers are destroyed.
    std::vector<Handler>& owned = m_aHandlers[m_iLoading];
    for (const auto& [factory, kind] : found->second) {
        Handler h = factory();
        switch (kind) {
            // The kind must match the member the factory filled. On a mismatch nothing is
            // attached, though the object is still stored.
            case PCMenu_HK_Page:
                if (h.page) page->AddHandler(h.page.get());
                break;
            case PCMenu_HK_Focus:
                if (h.focus) page->AddFocusHandler(h.focus.get());
                break;
            case PCMenu_HK_Element:
                if (h.element) page->AddElementHandler(h.element.get());
                break;
        }
        // Moving the Handler moves only its unique_ptrs. The object stays at its address, so the
        // pointer just given to the page remains valid, also when the vector grows.
        owned.push_back(std::move(h));
    }
}

size_t PCMenuManager::GetHandlerCount(int32_t package) const {
    // The upper bound is inclusive on purpose: index 3 is the list of handlers made outside a
    // package load.
    return package >= 0 && package <= PCMenu_C_PackageCount ? m_aHandlers[package].size() : 0;
}

// Returns the loaded package or loads it at the first request. A failure is not remembered, so the
// next call tries again.
MNU_CPackage* PCMenuManager::GetPackage(int32_t index) {
    if (index < 0 || index >= PCMenu_C_PackageCount) return nullptr;
    if (m_apPackages[index]) return m_apPackages[index];
    if (g_pMenuSystem) {
        // Set only around the load, so that pages attached meanwhile put their handlers in this
        // package's list. Afterwards it points back to the extra list.
        m_iLoading = index;
        m_apPackages[index] = g_pMenuSystem->LoadPackage("Menu", PCMenu_gasz_PackageNames[index]);
        m_iLoading = PCMenu_C_PackageCount;
    }
    if (!m_apPackages[index]) {
        // Pages attached during a failed load are gone with it.
        m_aHandlers[index].clear();
        PC_SetExitCode(kExitMenuData);
        PC_LogPrintf("[Error] PCMenuManager::GetPackage() - Unable to load package '%s'\n",
                     PCMenu_gasz_PackageNames[index]);
    }
    return m_apPackages[index];
}

bool PCMenuManager::IsPackageLoaded(int32_t index) const {
    return index >= 0 && index < PCMenu_C_PackageCount && m_apPackages[index];
}

// May load the page's package as a side effect. IsPackageLoaded answers without loading.
MNU_CPage* PCMenuManager::GetPage(int32_t id) {
    const char* name = PCMenu_PageName(id);
    if (!name) return nullptr;
    MNU_CPackage* package = GetPackage(PCMenu_PackageOf(id));
    if (!package) {
        PC_SetExitCode(kExitMenuData);
        return nullptr;
    }
    MNU_CArea* area = MNU_CUtil::FindPage(package, name);
    // A dynamic_cast of null gives null, so a missing area and an area that is not a page end in
    // the same error branch.
    auto* page = dynamic_cast<MNU_CPage*>(area);
    if (!page) {
        PC_SetExitCode(kExitMenuData);
        PC_LogPrintf("[Error] PCMenuManager::GetPage() - Unable to find page '%s'\n", name);
    }
    return page;
}

// Pushes the page and gives it its starting focus. Pages other than the main menu also get the
// pointer moved onto the focused element, so that pointer and focus agree from the start.
void PCMenuManager::ShowPage(int32_t id, bool close_top, bool replace) {
    MNU_CPageStack* stack = Stack();
    if (!stack) return;
    if (close_top && stack->GetPageCount() > 0) stack->RemoveTopPage(false);
    MNU_CPage* page = GetPage(id);
    if (!page) return;
    PC_LogPrintf("[Info] PCMenuManager::ShowPage() - '%s'\n", page->GetName());
    stack->Push(page, replace);
    const bool main_menu = id == PCMenu_P_MainMenu;
    // The page object is reused between visits and may still have an element focused from the last
    // one. Its over state is cleared before SetDefaultFocus can choose another element.
    if (!main_menu && page->m_pFocused) page->m_pFocused->SetOver(false);
    MNU_CUtil::SetDefaultFocus(page);
    if (!main_menu && page->m_pFocused) {
        int16_t x = 0, y = 0;
        if (MNU_CWidget* w = page->m_pFocused->GetWidget()) w->GetHotPoint(x, y);
        stack->SetPointerPos(x, y);
        page->m_pFocused->SetOver(true);
    }
    // Must follow the push, since SetCursor works on the page that is on top at that moment.
    SetCursor(0);
}

void PCMenuManager::CloseTopPage() {
    if (MNU_CPageStack* s = Stack(); s && s->GetPageCount() > 0) s->RemoveTopPage(false);
}

void PCMenuManager::CloseAllPages() {
    if (MNU_CPageStack* s = Stack()) {
        while (s->GetPageCount() > 0) s->RemoveTopPage(false);
    }
}

bool PCMenuManager::IsClosed() const {
    const MNU_CPageStack* s = Stack();
    return !s || s->GetPageCount() == 0;
}

// Stores the box's state before showing the page, because the box's OnShow handler reads the key
// and the default button to fill in its texts. The result goes back to None, so an answer from an
// earlier box cannot be taken for this one. A null key is stored as an empty string.
void PCMenuManager::ShowMessageBox(int32_t type, const char* message_key, uint32_t default_button) {
    m_MessageBoxDefault = default_button;
    m_bMessageBoxOpen = true;
    m_MessageBoxResult = PCMenu_MR_None;
    m_MessageKey = message_key ? message_key : "";
    // Ordered by PCMenu_MessageBoxType, not by page id: type 2 is the three-button box (page 9)
    // and type 3 the timed one (page 6).
    static const int32_t pages[] = {PCMenu_P_MessageBoxOK, PCMenu_P_MessageBoxYN, PCMenu_P_MessageBoxYNC,
                                    PCMenu_P_MessageBoxYNTimed, PCMenu_P_MessageBoxInfo};
    if (type < 0 || type >= static_cast<int32_t>(sizeof pages / sizeof pages[0])) return;
    ShowPage(pages[type], false, true);
}

// Records the answer, then removes the top page. It does not check which page that is, so the box
// must be on top when this is called.
void PCMenuManager::CloseMessageBox(uint32_t result) {
    m_bMessageBoxOpen = false;
    m_MessageBoxResult = result;
    CloseTopPage();
}

void PCMenuManager::SetMessageArg(int32_t index, const char* text) {
    if (index >= 0 && index < 3) m_MessageArgs[index] = text ? text : "";
}

// Copies the source and replaces {0}, {1} and {2} with the stored arguments: "Load {0}?" with
// argument 0 set to "Save1" gives "Load Save1?". The destination must hold PCMenu_C_MessageSize
// (512) chars. At most 511 are written, then the terminator, and longer text is cut.
void PCMenuManager::FormatMessage(const char* source, char* destination) const {
    std::string src = source ? source : "";
    constexpr size_t limit = PCMenu_C_MessageSize - 1;
    if (src.size() > limit) src.resize(limit);
    size_t out = 0;
    auto put = [&](const std::string& s) {
        for (char c : s) {
            if (out == limit) return;
            destination[out++] = c;
        }
    };
    for (size_t i = 0; i < src.size();) {
        // Matches one character between braces. Another character than 0 to 2 makes the whole
        // group vanish, so "{9}" leaves nothing, while "{10}" does not match and is copied as it
        // stands. Inserted arguments are not scanned again, so braces inside them stay.
        if (src[i] == '{' && i + 2 < src.size() && src[i + 2] == '}') {
            const char n = src[i + 1];
            if (n >= '0' && n <= '2') put(m_MessageArgs[n - '0']);
            i += 3;
            continue;
        }
        put(std::string(1, src[i]));
        ++i;
    }
    destination[out] = '\0';
}

// Takes the old cursor off the top page, then looks for the named one among the common package's
// tags. If that package is not loaded or has no such cursor, the page is left without one.
void PCMenuManager::SetCursor(int32_t index) {
    MNU_CPage* top = TopPage();
    if (!top || index < 0 || index >= static_cast<int32_t>(sizeof kCursorNames / sizeof kCursorNames[0])) return;
    top->RemoveCursor();
    if (MNU_CPackage* common = m_apPackages[0]) {
        for (MNU_CArea* tag : common->GetTags()) {
            auto* cursor = dynamic_cast<MNU_CCursor*>(tag);
            if (cursor && std::strcmp(cursor->GetName(), kCursorNames[index]) == 0) {
                top->SetCursor(cursor, true);
                return;
            }
        }
    }
}

void PCMenuManager::HidePointer() {
    if (MNU_CPage* top = TopPage()) top->RemoveCursor();
}

// Compares addresses: a package counts as in use when one of its tags is a page in a stack entry.
// The index must be a valid package number.
bool PCMenuManager::IsOnStack(int32_t index) const {
    const MNU_CPageStack* s = Stack();
    const MNU_CPackage* package = m_apPackages[index];
    if (!s || !package) return false;
    for (const MNU_CPageStack::Entry& e : s->m_Entries) {
        for (const MNU_CArea* tag : package->GetTags()) {
            if (tag == e.m_pPage) return true;
        }
    }
    return false;
}

void PCMenuManager::ReleasePendingPackages() {
    // A package whose page is still open waits (its flag stays set): the page
    // stack would otherwise hold a freed page.
    if (m_bReleaseMainMenu && !IsOnStack(1)) {
        // The flag is also dropped when the package was not loaded, as there is nothing left to
        // wait for.
        if (m_apPackages[1]) ReleasePackage(1);
        m_bReleaseMainMenu = false;
    }
    if (m_bReleaseInGame && !IsOnStack(2)) {
        if (m_apPackages[2]) ReleasePackage(2);
        m_bReleaseInGame = false;
    }
}

// An id that was never set reads as 4.
int32_t PCMenuManager::GetScriptMenuState(int32_t id) const {
    const auto it = m_ScriptMenuKinds.find(id);
    return it == m_ScriptMenuKinds.end() ? 4 : it->second;
}

void PCMenuManager::SetScriptMenuState(int32_t id, int32_t kind) { m_ScriptMenuKinds[id] = kind; }

// ------------------------------------------------ the engine's manager
void PCMenuManager_Create() {
    // A second call keeps the existing manager, together with its packages and registered
    // handlers.
    if (!g_pPCMenuManager) g_pPCMenuManager = new PCMenuManager;
}
void PCMenuManager_Init() {
    if (g_pPCMenuManager) g_pPCMenuManager->Init();
}
void PCMenuManager_Destroy() {
    // The global is cleared only after the delete, so it still points to the manager while the
    // destructor takes pages off the stack. Create may be called again afterwards.
    delete g_pPCMenuManager;
    g_pPCMenuManager = nullptr;
}
bool PCMenuManager_Exists() { return g_pPCMenuManager != nullptr; }
// Asks the page stack directly, so it works without a manager and is true before the menu system
// exists.
bool PCMenuManager_IsClosed() {
    const MNU_CPageStack* s = Stack();
    return !s || s->GetPageCount() == 0;
}
bool PCMenuManager_IsMenuActive() { return g_pPCMenuManager && g_pPCMenuManager->m_bInGameMenuOpen; }
bool PCMenuManager_IsMessageBoxOpen() { return g_pPCMenuManager && g_pPCMenuManager->m_bMessageBoxOpen; }
// The pointer leads into the manager's own string and holds only until the next ShowMessageBox or
// the manager's end. The key stays set after the box closes, so PCMenuManager_IsMessageBoxOpen
// tells whether it is current.
const char* PCMenuManager_GetMessageBoxKey() { return g_pPCMenuManager ? g_pPCMenuManager->m_MessageKey.c_str() : ""; }
bool PCMenuManager_IsInGameMenuOpen() { return g_pPCMenuManager && g_pPCMenuManager->m_bInGameMenuOpen; }
void PCMenuManager_ClearSavePending() {
    if (g_pPCMenuManager) g_pPCMenuManager->m_bSaveStarted = false;
}
void PCMenuManager_ClearLoadPending() {
    if (g_pPCMenuManager) g_pPCMenuManager->m_bLoadStarted = false;
}

// ------------------------------------------------ messages and sounds
namespace {

OBJ_tdst_GameObject* g_pTarget = nullptr;

void SendToScripts(OBJ_tdst_GameObject* target, AI_Message* message) { AI_EvalFunc_MSGSend_C(target, message); }

// Takes the owner of the top script menu as the target. With no script menu open the last target
// stays, so later messages still go to it.
OBJ_tdst_GameObject* RefreshTarget() {
    if (const ScriptMenu* top = g_pScriptMenuManager ? g_pScriptMenuManager->GetTopMenu() : nullptr) {
        g_pTarget = static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(top->m_Owner));
    }
    return g_pTarget;
}

// The front end's requests go through here, apart from the broadcast in PCMenu_ReturnToMainMenu.
// The target is both the receiver and the message's pst_Object2.
void Send(int32_t id, int32_t parameter) {
    AI_Message m{};
    // This call also updates g_pTarget, which the send below uses, so it has to come first.
    m.pst_Object2 = RefreshTarget();
    m.i_Id = id;
    m.i_Param = parameter;
    m.i_Type = 50;
    PCMenu_gpfn_SendMessage(g_pTarget, &m);
}

constexpr int32_t kVoiceFamily = 1;
constexpr int32_t kEffectFamily = 2;
constexpr int32_t kSoundEventType = 47;

}  // namespace

int32_t (*PCMenu_gpfn_PlaySound)(OBJ_tdst_GameObject*, int32_t, uint32_t, int32_t) = &RUXA_PlaySound;
bool (*PCMenu_gpfn_IsSoundPlaying)(int32_t) = &RUXA_IsSoundPlaying;
void (*PCMenu_gpfn_SendMessage)(OBJ_tdst_GameObject*, AI_Message*) = &SendToScripts;

OBJ_tdst_GameObject* PCMenu_GetMessageTarget() { return g_pTarget; }

void PCMenu_StartNewGame() { Send(999, static_cast<int32_t>(0x0B0044C9)); }
void PCMenu_StartLevel(int32_t level) { Send(1001, level); }
void PCMenu_ShowCredits() { Send(2007, 0); }
void PCMenu_RetryLevel() { Send(6, 0); }
void PCMenu_LoadSave(int32_t index) { Send(21, index); }
void PCMenu_SaveToSlot(int32_t value) { Send(20, value); }
void PCMenu_CancelSave(int32_t menu_id) { Send(7, menu_id); }
// A nonzero value is sent as 1, so the scripts receive just 0 or 1.
void PCMenu_SendInvertLook(int inverted) { Send(2000, inverted ? 1 : 0); }
void PCMenu_SendInvertNav(int inverted) { Send(2001, inverted ? 1 : 0); }
void PCMenu_SendFrequency(int value) { Send(2002, value); }
void PCMenu_SendTutorials(int on) { Send(2006, on ? 1 : 0); }
// Both branches carry the same parameter and id 0; the broadcast gets its id from the zeroed
// message. The broadcast calls the script function directly, so a replaced PCMenu_gpfn_SendMessage
// does not see it.
void PCMenu_ReturnToMainMenu(bool broadcast) {
    if (!broadcast) {
        Send(0, static_cast<int32_t>(0x0E00016C));
        return;
    }
    AI_Message m{};
    m.pst_Object2 = RefreshTarget();
    m.i_Param = static_cast<int32_t>(0x0E00016C);
    m.i_Type = 50;
    AI_EvalFunc_MSGBroadcast_C(&m);
}

// Effects (types 0 and 1) play regardless of other sounds, while voice cues (2 to 5) give way to a
// voice that is still playing. An unknown type goes on as an effect with key 0.
int32_t PCMenu_PlaySound(int32_t type) {
    if (!RUXA_gb_SoundOn || RUXA_gb_SoundDisabled) return 0;
    static const struct {
        uint32_t key;
        int32_t family;
    } sounds[] = {{0xF00E0006u, kEffectFamily}, {0xF00E0005u, kEffectFamily}, {0xF00A0004u, kVoiceFamily},
                  {0xF00A0003u, kVoiceFamily},  {0xF00A0008u, kVoiceFamily},  {0xF00A0006u, kVoiceFamily}};
    const bool known = type >= 0 && type < static_cast<int32_t>(sizeof sounds / sizeof sounds[0]);
    const uint32_t key = known ? sounds[type].key : 0;
    const int32_t family = known ? sounds[type].family : kEffectFamily;
    const uint32_t event = AI_ResolveKey(kSoundEventType, key);
    if (family == kVoiceFamily && PCMenu_gl_VoiceHandle != -1 && PCMenu_gpfn_IsSoundPlaying(PCMenu_gl_VoiceHandle)) return 0;
    // RefreshTarget moves the shared message target here too, so a sound can change what
    // PCMenu_GetMessageTarget returns.
    const int32_t handle = PCMenu_gpfn_PlaySound(RefreshTarget(), family, event, 0);
    // Only voices are remembered. Storing an effect's handle would make the next cue wait for the
    // wrong sound.
    if (family == kVoiceFamily) PCMenu_gl_VoiceHandle = handle;
    return handle;
}

// ------------------------------------------------ element helpers
MNU_CElement* PCMenu_FindTopElement(const char* name) {
    MNU_CPage* top = TopPage();
    return top && name ? MNU_CUtil::FindElement(top, name) : nullptr;
}

// This helper and the next act on the element itself, while the slider, text and label helpers act
// on its widget. An element of another type fails the cast and nothing happens.
void PCMenu_SetElementChecked(const char* name, bool on) {
    if (auto* c = dynamic_cast<MNU_CCheckable*>(PCMenu_FindTopElement(name))) c->SetChecked(on);
}

void PCMenu_EnableElement(const char* name, bool on) {
    if (auto* f = dynamic_cast<MNU_CFocusable*>(PCMenu_FindTopElement(name))) f->SetEnabled(on);
}

void PCMenu_SetElementVisible(const char* name, bool on) {
    if (MNU_CElement* e = PCMenu_FindTopElement(name)) e->m_bVisible = on;
}

namespace {
MNU_CSlider* SliderOf(const char* name) {
    MNU_CElement* e = PCMenu_FindTopElement(name);
    return e ? dynamic_cast<MNU_CSlider*>(e->GetWidget()) : nullptr;
}

int32_t Rounded(const MNU_CSlider* s) { return static_cast<int32_t>(s->m_fValue + 0.5f); }
}  // namespace

// A missing slider also reads as 0, so callers cannot tell it from a slider at 0.
int32_t PCMenu_GetSliderValue(const char* name) {
    const MNU_CSlider* s = SliderOf(name);
    return s ? Rounded(s) : 0;
}

void PCMenu_SetSliderValue(const char* name, int32_t value) {
    // Writes only when the rounded value differs. A slider resting at 2.6 that is set to 3 keeps
    // its 2.6 and does not jump.
    if (MNU_CSlider* s = SliderOf(name); s && Rounded(s) != value) s->m_fValue = static_cast<float>(value);
}

void PCMenu_SetElementText(const char* name, const std::u16string& text) {
    MNU_CElement* e = PCMenu_FindTopElement(name);
    if (auto* t = e ? dynamic_cast<MNU_CText*>(e->GetWidget()) : nullptr) t->SetString(text);
}

void PCMenu_SetButtonLabel(const char* name, const std::u16string& text) {
    MNU_CElement* e = PCMenu_FindTopElement(name);
    if (auto* b = e ? dynamic_cast<MNU_CButtonInstance*>(e->GetWidget()) : nullptr) b->SetLabel(text);
}

// Marks the named element and unmarks the other focusable ones, so one default remains. The name
// is looked up first: when it is missing, the present default stays.
void PCMenu_SetDefaultElement(const char* name) {
    MNU_CPage* top = TopPage();
    if (!top || !name) return;
    auto* chosen = dynamic_cast<MNU_CFocusable*>(MNU_CUtil::FindElement(top, name));
    if (!chosen) return;
    for (MNU_CElement* e : top->GetElements()) {
        if (auto* f = dynamic_cast<MNU_CFocusable*>(e)) f->SetDefault(f == chosen);
    }
}

// Accepts ASCII letters and digits only, so accented letters and spaces fail. An empty text
// passes, so callers that need a name must test for that themselves.
bool PCMenu_IsAlphanumeric(const std::u16string& text) {
    for (char16_t c : text) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!ok) return false;
    }
    return true;
}

// ------------------------------------------------ shared focus handlers
class PCMenu_EscapeBackHandler : public MNU_CFocusHandler {
public:
    bool OnKeyUp(MNU_CElement*, const MNU_tdst_KeyEvent& event) override {
        if (event.ul_Key != 27) return false;
        MNU_CElement* e = PCMenu_FindTopElement("Back");
        if (!e) e = PCMenu_FindTopElement("Continue");
        auto* f = dynamic_cast<MNU_CFocusable*>(e);
        if (!f) return false;
        f->Activate();
        return true;
    }
};

class PCMenu_HoverSoundHandler : public MNU_CFocusHandler {
public:
    bool OnPointerEnter(MNU_CElement* e) override {
        const char* name = e ? e->GetName() : "";
        // Hidden elements and those whose names contain either word make no hover sound.
        if (e && e->m_bVisible && !std::strstr(name, "Shmue") && !std::strstr(name, "Rectangle")) PCMenu_PlaySound(0);
        return false;
    }
};

class PCMenu_SelectSoundHandler : public MNU_CFocusHandler {
public:
    // Returns false after playing, as the hover handler does, so it does not report the event as
    // handled.
    bool OnActivated(MNU_CElement* e) override {
        if (e && e->m_bVisible) PCMenu_PlaySound(1);
        return false;
    }
};

// Each call makes a new object. This factory and the two below fill only the focus member, so they
// must be registered as PCMenu_HK_Focus.
PCMenuManager::Handler PCMenu_MakeEscapeBackHandler() {
    PCMenuManager::Handler h;
    h.focus = std::make_unique<PCMenu_EscapeBackHandler>();
    return h;
}
PCMenuManager::Handler PCMenu_MakeHoverSoundHandler() {
    PCMenuManager::Handler h;
    h.focus = std::make_unique<PCMenu_HoverSoundHandler>();
    return h;
}
PCMenuManager::Handler PCMenu_MakeSelectSoundHandler() {
    PCMenuManager::Handler h;
    h.focus = std::make_unique<PCMenu_SelectSoundHandler>();
    return h;
}
