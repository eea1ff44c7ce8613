// The load and save pages ask their questions through message boxes and
// read the answer when they are shown again (a box hides the page while it
// is open). The scripts do the loading and saving; the pages only send the
// requests.
#include "Menus/FrontEnd/PCSaveLoadPages.h"
#include "Menus/FrontEnd/PCMenuFactories.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Menus/Common/MNU_Element.h"
#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/Common/MNU_Widget.h"
#include "Menus/Engine/MNU_MaterialVorl.h"
#include "Menus/Engine/MNU_Renderer.h"
#include "Menus/FrontEnd/PCProfilePages.h"
#include "Menus/FrontEnd/PCScriptBridge.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PCsaves.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr uint32_t kCaptionTexts = 0x0B004F7D;
constexpr uint32_t kLeftButton = 1;
constexpr size_t kCaptionLimit = 512;
constexpr size_t kEmptySlotLimit = 511;
// The limit cuts the format text taken from the settings, not the finished time, which
// PCMenu_FormatPlayTime caps at 255 characters.
constexpr size_t kSaveTimeLimit = 32;
constexpr const char* kThumbnailRoot = "Menu\\Texture\\SavePoints\\";

PCMenuManager& Manager() { return *g_pPCMenuManager; }
bool Is(const MNU_CElement* e, const char* name) { return e && std::strcmp(e->GetName(), name) == 0; }
MNU_CList* ListOf(MNU_CElement* e) { return e ? dynamic_cast<MNU_CList*>(e->GetWidget()) : nullptr; }

// Reading the answer also clears it, so each answer is used once and a later show of a page can't
// act on an old Yes.
uint32_t TakeResult() {
    const uint32_t r = Manager().m_MessageBoxResult;
    Manager().m_MessageBoxResult = PCMenu_MR_None;
    return r;
}

// Turns each byte into one UTF-16 unit of the same value, up to limit units; null gives an empty
// string. The step through unsigned char matters for bytes above 0x7F: 0xE9 becomes 0x00E9, where
// a signed char would be extended to 0xFFE9.
std::u16string Widen(const char* s, size_t limit) {
    std::u16string out;
    for (; s && *s && out.size() < limit; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

// Without loaded settings, or when the lookup gives null, the result is an empty string, so
// callers need no null check.
std::string LocalString(const char* section, const char* key, size_t limit) {
    const PCLocalSettings* local = PC_GetLocalSettings();
    const char* s = local ? local->GetString(section, key) : nullptr;
    std::string out = s ? s : "";
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::u16string LocalWide(const char* section, const char* key, size_t limit) {
    const PCLocalSettings* local = PC_GetLocalSettings();
    const char16_t* s = local ? local->GetWideString(section, key) : nullptr;
    std::u16string out = s ? s : u"";
    if (out.size() > limit) out.resize(limit);
    return out;
}

// The caption of a save point: its entry of the save-point text file; a
// number the table does not hold has none.
std::u16string Caption(uint32_t save_point) {
    if (PCMenu_SavePointTableIndex(save_point) < 0) return u"";
    AI_TextRef ref{};
    AI_TEXTRefMake(kCaptionTexts, save_point, &ref);
    if (ref.ul_Key == 0xFFFFFFFFu) return u"";
    return Widen(AI_TEXTGet(ref.ul_Key, ref.ul_Index), kCaptionLimit);
}

std::u16string Percent(uint32_t save_point) {
    uint32_t code = 0, percent = 0;
    AI_SaveTableEntry(PCMenu_SavePointTableIndex(save_point), code, percent);
    char text[16];
    std::snprintf(text, sizeof text, "%u%%", percent);
    return Widen(text, sizeof text);
}

// Takes a list entry's user value. Negative values are refused before the cast to unsigned, which
// would turn -1 into 4294967295 and pass it on as a save index. The date is read only because the
// call needs somewhere to put it.
bool SaveInfo(int32_t value, uint32_t& save_point, uint32_t& seconds) {
    plat::LocalTime date{};
    return value >= 0 && PCHD_GetSaveInfo(static_cast<uint32_t>(value), save_point, seconds, date);
}

// One list page's state, kept across visits (the page and its list only
// while shown).
struct ListPage {
    const char* section;
    const char* list_name;
    int32_t package;
    // Holds a SaveQuestion. It stays set while the message box hides the page: OnHide then keeps
    // the save list and picture, and the next OnShow knows which answer to read. g_Save's copy
    // also serves the save confirmation page.
    int32_t question = 0;
    MNU_CPage* page = nullptr;
    MNU_CElement* list = nullptr;
    // Column numbers for caption, play time and percentage, filled by ResolveColumns; AddRow skips
    // a column that is still -1.
    int32_t columns[3] = {-1, -1, -1};
    std::unique_ptr<MNU_CMaterialVorl> thumbnail;
    // Save-point table index of the loaded picture, or -1 for none. DrawThumbnail compares it with
    // the current entry so that a texture is loaded when the save point changes, not on each draw.
    int32_t thumbnail_index = -1;
    PCMenu_ListAutoRepeat repeat;

    ListPage(const char* s, const char* l, int32_t p) : section(s), list_name(l), package(p) {}
    // Null before the page is first shown, when the element wasn't found, or when its widget is
    // not a list; callers have to test it.
    MNU_CList* List() const { return ListOf(list); }
    int32_t Current() const {
        const MNU_CList* l = List();
        return l ? l->m_iCurrent : -1;
    }
    // The user value of the current entry; false when there is none.
    bool CurrentValue(int32_t& value) const {
        // The range check covers an empty list, where the current entry is -1, as well as a number
        // past the end. The value is left untouched on failure.
        const MNU_CList* l = List();
        if (!l || l->m_iCurrent < 0 || l->m_iCurrent >= static_cast<int32_t>(l->m_Items.size())) return false;
        value = static_cast<int32_t>(l->m_Items[static_cast<size_t>(l->m_iCurrent)].m_UserValue);
        return true;
    }
    // Picture and index are cleared together; with the old index left behind, the next draw would
    // take the picture as already loaded and show nothing.
    void DropThumbnail() {
        thumbnail.reset();
        thumbnail_index = -1;
    }
    void Forget() {
        page = nullptr;
        list = nullptr;
    }
};

// The number is the package DrawThumbnail loads the pictures from, and the first string is the
// settings section for the page's texts.
ListPage g_Load{"P_LoadSavedGame", "SaveLoadList", 1};
ListPage g_Save{"P_SaveGame", "SaveList", 2};

// kNoQuestion has to stay 0, since ListPage::question starts at 0 and PCMenu_ResetSaveLoadPages
// sets it back to 0.
enum SaveQuestion { kNoQuestion, kDeleteAsked, kOverwriteAsked, kAbortAsked };

// The value becomes the entry's user value: the index of an existing save, or -1 for the row that
// makes a new one. Later loads, deletes and overwrites find their save through it, not through the
// row number.
void AddRow(ListPage& p, const std::u16string& caption, int32_t value, uint32_t save_point, uint32_t seconds) {
    MNU_CList* list = p.List();
    const int32_t item = PCMenu_AddListItem(p.list, caption, value);
    if (!list || item < 0) return;
    const std::u16string time = Widen(PCMenu_FormatPlayTime(LocalString(p.section, "SaveTime", kSaveTimeLimit), seconds).c_str(), 255);
    const std::u16string pct = Percent(save_point);
    if (p.columns[0] >= 0) list->SetItemColumn(item, p.columns[0], caption.c_str());
    if (p.columns[1] >= 0) list->SetItemColumn(item, p.columns[1], time.c_str());
    if (p.columns[2] >= 0) list->SetItemColumn(item, p.columns[2], pct.c_str());
}

// Rebuilds the whole list: gathers the saves that can be read, sorts them, then adds the rows,
// with the new-save row in front on the save page. The selection goes back to the first row, so a
// caller that needs the player's choice must read it before calling this.
void Fill(ListPage& p, bool save_page) {
    MNU_CList* list = p.List();
    if (!list) return;
    struct Row {
        // Sorting moves the rows, so each one carries the index the PCHD calls know its save by.
        uint32_t index;
        plat::LocalTime date;
    };
    std::vector<Row> rows;
    const uint32_t count = PCHD_GetSaveCount();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t point = 0, seconds = 0;
        plat::LocalTime date{};
        if (PCHD_GetSaveInfo(i, point, seconds, date)) rows.push_back({i, date});
    }
    // Newest first; the day of the week says nothing more than the date.
    auto key = [](const plat::LocalTime& d) {
        // Tuples compare field by field from the left, so the year decides first: 2 March ranks
        // above 28 February of the same year although its day is smaller.
        return std::make_tuple(d.year, d.month, d.day, d.hour, d.minute, d.second, d.milliseconds);
    };
    // Comparing with > puts the newest first, and the stable sort leaves saves with equal times in
    // the order they were listed.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row& a, const Row& b) { return key(a.date) > key(b.date); });
    list->ClearItems();
    if (save_page) {
        // The new-save row shows the current save point and the running game time. It is added
        // before the sorted saves, so it is row 0; EnableDelete and SaveCurrent rely on this when
        // they take a row above 0 to be an existing save.
        const uint32_t point = PCHD_GetCurrentSaveSlot();
        AddRow(p, LocalWide(p.section, "EmptySlot", kEmptySlotLimit), -1, point, PCTimer_GetGameTimeSeconds());
    }
    for (const Row& r : rows) {
        uint32_t point = 0, seconds = 0;
        plat::LocalTime date{};
        if (!PCHD_GetSaveInfo(r.index, point, seconds, date)) continue;
        AddRow(p, Caption(point), static_cast<int32_t>(r.index), point, seconds);
    }
    list->m_bShowCurrent = true;
    list->m_bShowUnfocused = true;
    // Row 0 is the new-save row on the save page and the newest save on the load page; -1 marks an
    // empty list.
    list->m_iCurrent = list->m_Items.empty() ? -1 : 0;
    // Matches the selection just set to row 0; OnUpdate changes the text once the selection moves.
    if (save_page) PCMenu_SetElementText("SaveGameDesc", Caption(PCHD_GetCurrentSaveSlot()));
}

// The flag belongs to the page handler, while the column numbers live in the ListPage that
// outlasts it. A new handler therefore asks its list for columns again, and one that is shown
// repeatedly does so once. If the list wasn't found the flag stays false and the next fresh show
// tries again.
void ResolveColumns(ListPage& p, bool& resolved) {
    MNU_CList* list = p.List();
    if (resolved || !list) return;
    p.columns[0] = list->AddColumn("Caption");
    p.columns[1] = list->AddColumn("Time");
    p.columns[2] = list->AddColumn("Pct");
    resolved = true;
}

// The picture of the current entry's save point over the element "SPImage".
bool DrawThumbnail(ListPage& p, MNU_CElement* e, bool save_page) {
    // False means the element is not the picture; for the picture the result is true even when
    // there is nothing to draw.
    if (!Is(e, "SPImage")) return false;
    int32_t value = 0;
    if (p.CurrentValue(value)) {
        uint32_t point = 0, seconds = 0;
        bool known = true;
        // The new-save row has no save to ask, so its picture comes from the current save point,
        // as its percentage does.
        if (save_page && value == -1) {
            point = PCHD_GetCurrentSaveSlot();
        } else {
            known = SaveInfo(value, point, seconds);
        }
        // An unreadable save or a save point outside the table gives -1, which drops the old
        // picture and loads no other.
        const int32_t t = known ? PCMenu_SavePointTableIndex(point) : -1;
        if (t != p.thumbnail_index) {
            p.DropThumbnail();
            if (t >= 0) {
                p.thumbnail = std::make_unique<MNU_CMaterialVorl>();
                char name[32];
                // The table index is padded to two digits: index 7 gives sp_07.dds.
                std::snprintf(name, sizeof name, "sp_%02u.dds", static_cast<uint32_t>(t));
                p.thumbnail->LoadTexture(Manager().GetPackage(p.package), kThumbnailRoot, name);
                p.thumbnail_index = t;
            }
        }
    }
    MNU_CWidget* w = e->GetWidget();
    if (!p.thumbnail || !p.thumbnail->GetTexture() || !w || !MNU_gst_Renderer.pfn_DrawQuads2D) return true;
    MNU_SRect r;
    w->GetRect(r);
    // The widget's rectangle is in units of a 640 by 480 screen and is scaled to the real one: at
    // 1280 by 960 both factors are 2. Without the size callbacks the factor is 1.
    const float sx = MNU_gst_Renderer.pfn_GetScreenWidth ? MNU_gst_Renderer.pfn_GetScreenWidth() / 640.0f : 1.0f;
    const float sy = MNU_gst_Renderer.pfn_GetScreenHeight ? MNU_gst_Renderer.pfn_GetScreenHeight() / 480.0f : 1.0f;
    // The texture coordinates run from 0.125 to 0.875 vertically, so the top and bottom eighths of
    // the picture are left out: of 256 rows, the middle 192 are shown.
    MNU_gst_Renderer.pfn_DrawQuads2D(r.left * sx, r.top * sy, r.right * sx, r.bottom * sy, 0.0f, 0.125f, 1.0f, 0.875f,
                                     0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.0f, 0,
                                     p.thumbnail->GetTexture());
    return true;
}

void DeleteCurrent(ListPage& p) {
    int32_t value = 0;
    // The new-save row carries -1 and has nothing to delete.
    if (p.CurrentValue(value) && value >= 0) PCHD_DeleteSave(static_cast<uint32_t>(value));
}

// ------------------------------------------------ load page
void LoadCurrent() {
    PCMenu_PlaySound(1);
    int32_t value = 0;
    if (!g_Load.CurrentValue(value)) return;
    // OnHide reads this flag to decide whether to free the save list, so it has to be set before
    // the pages are closed.
    Manager().m_bLoadStarted = true;
    PCMenu_LoadSave(value);
    Manager().CloseAllPages();
    Manager().m_bReleaseMainMenu = true;
}

// Buttons act in OnActivated, which returns true for the elements it knows. The key and pointer
// methods feed the list's auto-repeat and return false.
class LoadSavedGameElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "Back")) {
            PCMenu_PlaySound(1);
            Manager().CloseTopPage();
        } else if (Is(e, "Delete")) {
            PCMenu_PlaySound(1);
            // Set before the box opens, because the box hides this page and OnHide must already
            // see that a question is pending.
            g_Load.question = kDeleteAsked;
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "SaveDeleteConfirm", 3);
        } else if (Is(e, "Load")) {
            LoadCurrent();
        } else if (Is(e, g_Load.list_name)) {
            // Activating the list counts as handled but loads nothing; that takes the Load button
            // or a double click on the list.
            return true;
        } else {
            return false;
        }
        return true;
    }
    bool OnDoubleClick(MNU_CElement* e, const MNU_tdst_PointerEvent& event) override {
        if (!Is(e, g_Load.list_name) || event.ul_Buttons != kLeftButton) return false;
        MNU_CList* list = ListOf(e);
        // A double click at a point where PartAt gives a negative number is still taken, but loads
        // nothing.
        if (list && list->PartAt(event.w_X, event.w_Y) >= 0) LoadCurrent();
        return true;
    }
    bool OnKeyDown(MNU_CElement* e, const MNU_tdst_KeyEvent& event) override {
        g_Load.repeat.OnKeyDown(e, event, g_Load.list_name);
        return false;
    }
    bool OnKeyUp(MNU_CElement*, const MNU_tdst_KeyEvent&) override {
        g_Load.repeat.OnKeyUp();
        return false;
    }
    bool OnPointerDown(MNU_CElement* e, const MNU_tdst_PointerEvent& event) override {
        g_Load.repeat.OnPointerDown(e, event, g_Load.list_name);
        return false;
    }
    bool OnPointerUp(MNU_CElement*, const MNU_tdst_PointerEvent& event) override {
        g_Load.repeat.OnPointerUp(event);
        return false;
    }
    bool OnPointerMove(MNU_CElement* e, const MNU_tdst_PointerEvent& event) override {
        g_Load.repeat.OnPointerMove(e, event, g_Load.list_name);
        return false;
    }
    bool OnPointerLeave(MNU_CElement*) override {
        g_Load.repeat.OnPointerLeave();
        return false;
    }
    bool OnPointerEnter(MNU_CElement* e) override {
        g_Load.repeat.OnPointerEnter(e, g_Load.list_name);
        return false;
    }
};

class LoadSavedGamePageHandler : public MNU_CPageHandler {
public:
    // The handler goes with its package: the picture may not outlive them.
    ~LoadSavedGamePageHandler() override { g_Load.DropThumbnail(); }
    bool OnShow(MNU_CPage* page) override {
        // Each show stops the repeats, also after a message box; the fresh show below additionally
        // forgets the last entry.
        g_Load.repeat.OnShow(false);
        if (g_Load.question == kDeleteAsked) {
            const uint32_t result = TakeResult();
            g_Load.question = kNoQuestion;
            if (result == PCMenu_MR_Yes) {
                DeleteCurrent(g_Load);
                // With the last save deleted there is nothing to choose, so the page closes and
                // the refill is skipped.
                if (PCHD_GetSaveCount() == 0) {
                    Manager().CloseTopPage();
                    return false;
                }
            }
        } else {
            g_Load.repeat.OnShow(true);
            // Only a fresh show lists the saves again and looks up the page's elements. After a
            // message box they are still valid, since OnHide kept them.
            PCHD_ClearSaveFlags();
            PCHD_ListSaves();
            g_Load.page = page;
            g_Load.list = MNU_CUtil::FindElement(page, g_Load.list_name);
            ResolveColumns(g_Load, m_bResolved);
        }
        Fill(g_Load, false);
        MNU_CUtil::SetDefaultFocus(page);
        return false;
    }
    bool OnHide(MNU_CPage*) override {
        // Hidden by its own message box: the saves and the picture are needed again when the box
        // closes.
        if (g_Load.question != kNoQuestion) return false;
        if (!Manager().m_bLoadStarted) PCHD_FreeSaveList();
        g_Load.DropThumbnail();
        return false;
    }
    bool OnUpdate(MNU_CPage* page, float t) override {
        g_Load.repeat.Update(page, t, g_Load.list_name);
        return false;
    }

private:
    bool m_bResolved = false;
};

class LoadSavedGameItemHandler : public MNU_CElementHandler {
public:
    bool OnAfterDraw(MNU_CElement* e) override { return DrawThumbnail(g_Load, e, false); }
};

// ------------------------------------------------ save page
void EnableDelete() { PCMenu_EnableElement("Delete", g_Save.Current() > 0); }

// Takes -1 for a new save or the index of the save to overwrite. As in LoadCurrent, the flag is
// set before the pages close so that OnHide keeps the save list.
void StartSave(int32_t value) {
    Manager().m_bSaveStarted = true;
    ENG_gb_Paused = 0;
    PCMenu_SaveToSlot(value);
    Manager().CloseAllPages();
}

void SaveCurrent() {
    PCMenu_PlaySound(1);
    // An existing save needs a confirmation first, and the page handler's OnShow then starts the
    // save. Row 0 is saved at once as a new save.
    if (g_Save.Current() > 0) {
        g_Save.question = kOverwriteAsked;
        Manager().ShowMessageBox(PCMenu_MB_YesNo, "SaveOverwriteConfirm", 3);
    } else {
        StartSave(-1);
    }
}

class SaveGameElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "Back")) {
            PCMenu_PlaySound(1);
            ENG_gb_Paused = 0;
            // Leaving has to tell the script that the save was cancelled, and closes all pages,
            // where the load page's Back closes just the top one.
            PCMenu_CancelSave(PCMenu_GetLastScriptMenu());
            Manager().CloseAllPages();
        } else if (Is(e, "Delete")) {
            PCMenu_PlaySound(1);
            g_Save.question = kDeleteAsked;
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "SaveDeleteConfirm", 3);
        } else if (Is(e, "Save")) {
            SaveCurrent();
        } else if (Is(e, g_Save.list_name)) {
            EnableDelete();
        } else {
            return false;
        }
        return true;
    }
    bool OnDoubleClick(MNU_CElement* e, const MNU_tdst_PointerEvent& event) override {
        if (!Is(e, g_Save.list_name) || event.ul_Buttons != kLeftButton) return false;
        MNU_CList* list = ListOf(e);
        if (list && list->PartAt(event.w_X, event.w_Y) >= 0) SaveCurrent();
        return true;
    }
    bool OnKeyDown(MNU_CElement* e, const MNU_tdst_KeyEvent& event) override {
        g_Save.repeat.OnKeyDown(e, event, g_Save.list_name);
        return false;
    }
    bool OnKeyUp(MNU_CElement*, const MNU_tdst_KeyEvent&) override {
        g_Save.repeat.OnKeyUp();
        return false;
    }
    bool OnPointerDown(MNU_CElement* e, const MNU_tdst_PointerEvent& event) override {
        g_Save.repeat.OnPointerDown(e, event, g_Save.list_name);
        return false;
    }
    bool OnPointerUp(MNU_CElement*, const MNU_tdst_PointerEvent& event) override {
        g_Save.repeat.OnPointerUp(event);
        return false;
    }
    bool OnPointerMove(MNU_CElement* e, const MNU_tdst_PointerEvent& event) override {
        g_Save.repeat.OnPointerMove(e, event, g_Save.list_name);
        return false;
    }
    bool OnPointerLeave(MNU_CElement*) override {
        g_Save.repeat.OnPointerLeave();
        return false;
    }
    bool OnPointerEnter(MNU_CElement* e) override {
        g_Save.repeat.OnPointerEnter(e, g_Save.list_name);
        return false;
    }
};

// OnShow tells its cases apart by the pending question: a delete answer refills the list, an
// overwrite answer saves or leaves the list alone, and anything else is a fresh visit that lists
// the saves anew.
class SaveGamePageHandler : public MNU_CPageHandler {
public:
    ~SaveGamePageHandler() override { g_Save.DropThumbnail(); }
    bool OnShow(MNU_CPage* page) override {
        Manager().m_bInGameMenuOpen = true;
        g_Save.repeat.OnShow(false);
        if (g_Save.question == kDeleteAsked) {
            const uint32_t result = TakeResult();
            g_Save.question = kNoQuestion;
            // Both answers go on to the refill below, so the selection returns to the new-save row
            // even after a No.
            if (result == PCMenu_MR_Yes) DeleteCurrent(g_Save);
        } else if (g_Save.question == kOverwriteAsked) {
            const uint32_t result = TakeResult();
            g_Save.question = kNoQuestion;
            // Returning before the refill keeps the selection on the row the player had chosen.
            if (result != PCMenu_MR_Yes) return false;
            PCMenu_PlaySound(1);
            int32_t value = 0;
            // The list wasn't refilled since the question was asked, so the current entry is still
            // the one it was about. SaveCurrent asks only for rows above 0, so the value is a save
            // index and not -1.
            g_Save.CurrentValue(value);
            StartSave(value);
            return false;
        } else {
            g_Save.repeat.OnShow(true);
            PCHD_ClearSaveFlags();
            PCHD_ListSaves();
            g_Save.page = page;
            g_Save.list = MNU_CUtil::FindElement(page, g_Save.list_name);
            ResolveColumns(g_Save, m_bResolved);
        }
        Fill(g_Save, true);
        EnableDelete();
        MNU_CUtil::SetDefaultFocus(page);
        return false;
    }
    bool OnHide(MNU_CPage*) override {
        // While a question is open the game also stays paused; the line below lifts the pause only
        // when the page is really left.
        if (g_Save.question != kNoQuestion) return false;
        ENG_gb_Paused = 0;
        if (!Manager().m_bSaveStarted) PCHD_FreeSaveList();
        g_Save.DropThumbnail();
        return false;
    }
    bool OnUpdate(MNU_CPage* page, float t) override {
        // Repeated on each update so that the button follows the selection however it was moved.
        EnableDelete();
        // Update refreshes i_LastCurrent, so comparing it before and after shows whether the
        // selection moved and the text is set only then. Going from row 0 to row 2 blanks the
        // description; coming back restores the current save point's caption.
        const int32_t before = g_Save.repeat.i_LastCurrent;
        g_Save.repeat.Update(page, t, g_Save.list_name);
        if (g_Save.repeat.i_LastCurrent != before) {
            PCMenu_SetElementText("SaveGameDesc", g_Save.Current() == 0 ? Caption(PCHD_GetCurrentSaveSlot()) : u" ");
        }
        return false;
    }

private:
    bool m_bResolved = false;
};

class SaveGameItemHandler : public MNU_CElementHandler {
public:
    bool OnAfterDraw(MNU_CElement* e) override { return DrawThumbnail(g_Save, e, true); }
};

// ------------------------------------------------ save confirmation
void ReleaseInGame() {
    Manager().m_bInGameMenuOpen = false;
    Manager().CloseAllPages();
    Manager().m_bReleaseInGame = true;
}

// Each choice reaches the script as a number: Yes is 1, No is 2 and ReplayVision is 3. With three
// choices No is sent at once; otherwise it first asks for confirmation, and the page handler sends
// the 2 when that is answered with Yes.
class SaveConfirmationElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "Yes")) {
            ENG_gb_Paused = 0;
            PCMenu_SetScriptBoxAnswer(1);
            Manager().CloseAllPages();
        } else if (Is(e, "No")) {
            if (Manager().m_bScriptBoxThreeChoices) {
                ENG_gb_Paused = 0;
                Manager().m_bInGameMenuOpen = false;
                PCMenu_SetScriptBoxAnswer(2);
                Manager().CloseAllPages();
                Manager().m_bReleaseInGame = true;
            } else {
                // The question is kept in the save page's state, where SaveConfirmationPageHandler
                // looks for it on its next show.
                g_Save.question = kAbortAsked;
                Manager().ShowMessageBox(PCMenu_MB_YesNo, "SaveAbortConfirm", 3);
            }
        } else if (Is(e, "ReplayVision")) {
            ENG_gb_Paused = 0;
            Manager().m_bInGameMenuOpen = false;
            PCMenu_SetScriptBoxAnswer(3);
            Manager().CloseAllPages();
        } else {
            return false;
        }
        return true;
    }
};

class SaveConfirmationPageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage*) override {
        Manager().m_bInGameMenuOpen = true;
        if (g_Save.question == kAbortAsked) {
            const uint32_t result = TakeResult();
            g_Save.question = kNoQuestion;
            if (result == PCMenu_MR_Yes) {
                ENG_gb_Paused = 0;
                PCMenu_SetScriptBoxAnswer(2);
                ReleaseInGame();
                return false;
            }
        }
        // Reached on a first show and after a No to the abort question, which leaves the page open
        // for another choice. Clearing here also drops a question left over from the save page.
        g_Save.question = kNoQuestion;
        PCMenu_EnableElement("ReplayVision", Manager().m_bScriptBoxThreeChoices);
        return false;
    }
};


}  // namespace

// Save points above 1 are moved down by one, so 0, 1, 2 and 3 give entries 0, 1, 1 and 2: points 1
// and 2 share an entry. The result is -1 when the table refuses the entry; code and percent are
// read only to make the call.
int32_t PCMenu_SavePointTableIndex(uint32_t save_point) {
    const uint32_t t = save_point > 1 ? save_point - 1 : save_point;
    uint32_t code = 0, percent = 0;
    return AI_SaveTableEntry(static_cast<int32_t>(t), code, percent) ? static_cast<int32_t>(t) : -1;
}

// The first conversion in the format receives the hours and the second the minutes within the
// hour; leftover seconds are dropped and hours don't wrap at a day. With "%d:%02d", 90061 seconds
// give 25 and 1501 % 60 = 1, so "25:01".
std::string PCMenu_FormatPlayTime(const std::string& format, uint32_t seconds) {
    // The format comes from a data file: only the count conversions are
    // honoured, so no entry can make the page read or write other memory.
    const int32_t values[2] = {static_cast<int32_t>(seconds / 3600), static_cast<int32_t>((seconds / 60) % 60)};
    size_t used = 0;
    std::string out;
    char number[16];
    for (size_t i = 0; i < format.size() && out.size() < 255; ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        // Three characters are enough for the longest form, "02d". For a % at the very end substr
        // gives an empty string, and the last branch copies the % as it is.
        const std::string rest = format.substr(i + 1, 3);
        // Tested before the count of used values, so that "%%" still gives one % after both
        // numbers are written.
        if (rest.rfind("%", 0) == 0) {
            out += '%';
            i += 1;
        } else if (used == 2) {
            out += '%';
        } else if (rest.rfind("d", 0) == 0) {
            std::snprintf(number, sizeof number, "%d", values[used++]);
            out += number;
            i += 1;
        } else if (rest.rfind("u", 0) == 0) {
            std::snprintf(number, sizeof number, "%u", static_cast<uint32_t>(values[used++]));
            out += number;
            i += 1;
        } else if (rest.rfind("02d", 0) == 0) {
            std::snprintf(number, sizeof number, "%02d", values[used++]);
            out += number;
            i += 3;
        } else {
            // An unknown conversion stays visible: "%s" comes out as "%s", its letter being copied
            // on the next pass.
            out += '%';
        }
    }
    // The loop checks the length before it appends, so a number can overshoot: 254 characters plus
    // "25" make 256, cut here to 255.
    if (out.size() > 255) out.resize(255);
    return out;
}

void PCMenu_ResetSaveLoadPages() {
    for (ListPage* p : {&g_Load, &g_Save}) {
        p->question = 0;
        p->Forget();
        p->columns[0] = p->columns[1] = p->columns[2] = -1;
        p->DropThumbnail();
        p->repeat = {};
    }
}

// The load and save pages each get a focus, a page and an element handler, the last one drawing
// the picture. The confirmation page has no picture and does without it.
void PCMenu_RegisterSaveLoadPages(PCMenuManager& m) {
    m.RegisterPageHandler(&PCMenu_MakeFocus<LoadSavedGameElementHandler>, PCMenu_HK_Focus, PCMenu_P_LoadSavedGame);
    m.RegisterPageHandler(&PCMenu_MakePage<LoadSavedGamePageHandler>, PCMenu_HK_Page, PCMenu_P_LoadSavedGame);
    m.RegisterPageHandler(&PCMenu_MakeElement<LoadSavedGameItemHandler>, PCMenu_HK_Element, PCMenu_P_LoadSavedGame);
    m.RegisterPageHandler(&PCMenu_MakeFocus<SaveGameElementHandler>, PCMenu_HK_Focus, PCMenu_P_SaveGame);
    m.RegisterPageHandler(&PCMenu_MakePage<SaveGamePageHandler>, PCMenu_HK_Page, PCMenu_P_SaveGame);
    m.RegisterPageHandler(&PCMenu_MakeElement<SaveGameItemHandler>, PCMenu_HK_Element, PCMenu_P_SaveGame);
    m.RegisterPageHandler(&PCMenu_MakeFocus<SaveConfirmationElementHandler>, PCMenu_HK_Focus, PCMenu_P_SaveConfirmation);
    m.RegisterPageHandler(&PCMenu_MakePage<SaveConfirmationPageHandler>, PCMenu_HK_Page, PCMenu_P_SaveConfirmation);
}
