#pragma once
// The PC front end: owns the three menu packages, knows every PC page by a
// fixed id, gives each loaded page its handler objects, shows pages and
// message boxes on the page stack, plays the menu sounds and sends the front
// end's requests to the game scripts.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MNU_CPackage;
class MNU_CPage;
class MNU_CPageStack;
class MNU_CFocusHandler;
class MNU_CPageHandler;
class MNU_CElementHandler;
class MNU_CElement;
class MNU_CFocusable;
struct OBJ_tdst_GameObject;
struct AI_Message;

enum PCMenu_PageId : int32_t {
    PCMenu_P_SoundsMenu = 0,
    PCMenu_P_VideoMenu = 1,
    PCMenu_P_ControlsMenu = 2,
    PCMenu_P_Options = 3,
    PCMenu_P_MessageBoxOK = 4,
    PCMenu_P_MessageBoxYN = 5,
    PCMenu_P_MessageBoxYNTimed = 6,
    PCMenu_P_VideoAdvanced = 7,
    PCMenu_P_GameOptions = 8,
    PCMenu_P_MessageBoxYNC = 9,
    PCMenu_P_MessageBoxInfo = 10,
    PCMenu_P_MainMenu = 12,
    PCMenu_P_CreateProfile = 13,
    PCMenu_P_ProfileMenu = 14,
    PCMenu_P_SpecialLoad = 15,
    PCMenu_P_LoadSavedGame = 16,
    PCMenu_P_InGameMenu = 17,
    PCMenu_P_SaveGame = 18,
    PCMenu_P_PreInGameMenu = 19,
    PCMenu_P_GameOver = 20,
    PCMenu_P_SaveConfirmation = 21,
};

// Box kinds, answers and the button a box focuses first.
enum PCMenu_MessageBoxType : int32_t { PCMenu_MB_OK, PCMenu_MB_YesNo, PCMenu_MB_YesNoCancel, PCMenu_MB_TimedYesNo, PCMenu_MB_Info };
enum PCMenu_MessageBoxResult : uint32_t { PCMenu_MR_None, PCMenu_MR_Yes, PCMenu_MR_No, PCMenu_MR_OK, PCMenu_MR_Cancel };
enum PCMenu_HandlerKind : int32_t { PCMenu_HK_Page, PCMenu_HK_Focus, PCMenu_HK_Element };

constexpr int32_t PCMenu_C_PackageCount = 3;
constexpr size_t PCMenu_C_MessageSize = 512;  // FormatMessage's destination, terminator included

// The page's name, none for an id without a page.
const char* PCMenu_PageName(int32_t id);
// The package a page id belongs to.
int32_t PCMenu_PackageOf(int32_t id);
extern const char* const PCMenu_gasz_PackageNames[PCMenu_C_PackageCount];

class PCMenuManager {
public:
    // A handler object as a factory makes it: exactly one of the three set.
    struct Handler {
        std::unique_ptr<MNU_CPageHandler> page;
        std::unique_ptr<MNU_CFocusHandler> focus;
        std::unique_ptr<MNU_CElementHandler> element;
    };
    using Factory = Handler (*)();

    PCMenuManager();
    ~PCMenuManager();
    PCMenuManager(const PCMenuManager&) = delete;
    PCMenuManager& operator=(const PCMenuManager&) = delete;

    void Init();
    void Clear();

    void RegisterPageHandler(Factory factory, PCMenu_HandlerKind kind, int32_t page_id);
    void RegisterAllPageHandlers();
    void AttachPageHandlers(MNU_CPage* page);
    // Handler objects alive for the package (owned with it).
    size_t GetHandlerCount(int32_t package) const;

    MNU_CPackage* GetPackage(int32_t index);
    bool IsPackageLoaded(int32_t index) const;
    MNU_CPage* GetPage(int32_t id);
    void ShowPage(int32_t id, bool close_top, bool replace);
    void CloseTopPage();
    void CloseAllPages();
    bool IsClosed() const;

    void ShowMessageBox(int32_t type, const char* message_key, uint32_t default_button);
    void CloseMessageBox(uint32_t result);
    void SetMessageArg(int32_t index, const char* text);
    void FormatMessage(const char* source, char* destination) const;

    void SetCursor(int32_t index);
    void HidePointer();
    void ReleasePendingPackages();
    bool HasPendingRelease() const { return m_bReleaseMainMenu || m_bReleaseInGame; }

    int32_t GetScriptMenuState(int32_t id) const;
    void SetScriptMenuState(int32_t id, int32_t kind);

    bool m_bReleaseMainMenu = false;
    bool m_bReleaseInGame = false;
    bool m_bInGameMenuOpen = false;
    bool m_bResumeRequested = false;
    bool m_bProfileSelected = false;
    bool m_bLoadStarted = false;
    bool m_bSaveStarted = false;
    bool m_bMessageBoxOpen = false;
    uint32_t m_MessageBoxResult = PCMenu_MR_None;
    uint32_t m_MessageBoxDefault = 0;
    std::string m_MessageKey;
    std::string m_MessageArgs[3];
    float m_fInfoBoxDuration = 0.0f;
    std::map<int32_t, int32_t> m_ScriptMenuKinds;
    uint32_t m_ScriptBoxState = 0;
    uint32_t m_ScriptBoxAnswer = 0;
    bool m_bScriptBoxThreeChoices = false;

private:
    std::map<std::string, std::vector<std::pair<Factory, PCMenu_HandlerKind>>> m_Registry;
    MNU_CPackage* m_apPackages[PCMenu_C_PackageCount] = {};
    // Handler objects live as long as the pages they were made for: those made
    // while a package loads go with that package, others with the manager.
    std::vector<Handler> m_aHandlers[PCMenu_C_PackageCount + 1];
    int32_t m_iLoading = PCMenu_C_PackageCount;
    void ReleasePackage(int32_t index);
    bool IsOnStack(int32_t index) const;
};

extern PCMenuManager* g_pPCMenuManager;

// Menu sounds by type (0 hover, 1 select, 2-5 voice cues); the handle, or 0
// when nothing played.
int32_t PCMenu_PlaySound(int32_t type);
// The last voice sound the front end or a script started (-1 none); menu
// voice cues wait while it plays.
extern int32_t PCMenu_gl_VoiceHandle;
// The sound layer's play and query, replaceable so that tests can hear.
extern int32_t (*PCMenu_gpfn_PlaySound)(OBJ_tdst_GameObject* target, int32_t family, uint32_t event, int32_t force);
extern bool (*PCMenu_gpfn_IsSoundPlaying)(int32_t handle);
// The message send of the front end's requests, replaceable so that tests
// can read them.
extern void (*PCMenu_gpfn_SendMessage)(OBJ_tdst_GameObject* target, AI_Message* message);

// The front end's script messages, sent to the owner of the top script menu.
void PCMenu_StartNewGame();
void PCMenu_StartLevel(int32_t level);
void PCMenu_ShowCredits();
void PCMenu_ReturnToMainMenu(bool broadcast);
void PCMenu_RetryLevel();
void PCMenu_LoadSave(int32_t index);
void PCMenu_SaveToSlot(int32_t value);
void PCMenu_CancelSave(int32_t menu_id);
// The object the last message went to (none before the first).
OBJ_tdst_GameObject* PCMenu_GetMessageTarget();

// Element helpers on the top page: a missing element does nothing.
void PCMenu_SetElementChecked(const char* name, bool on);
void PCMenu_EnableElement(const char* name, bool on);
void PCMenu_SetElementVisible(const char* name, bool on);
int32_t PCMenu_GetSliderValue(const char* name);
void PCMenu_SetSliderValue(const char* name, int32_t value);
void PCMenu_SetElementText(const char* name, const std::u16string& text);
void PCMenu_SetButtonLabel(const char* name, const std::u16string& text);
void PCMenu_SetDefaultElement(const char* name);
bool PCMenu_IsAlphanumeric(const std::u16string& text);
// The top page's element of that name, none when no page or no such element.
MNU_CElement* PCMenu_FindTopElement(const char* name);

// The shared focus handlers of many pages.
class PCMenu_EscapeBackHandler;
class PCMenu_HoverSoundHandler;
class PCMenu_SelectSoundHandler;
PCMenuManager::Handler PCMenu_MakeEscapeBackHandler();
PCMenuManager::Handler PCMenu_MakeHoverSoundHandler();
PCMenuManager::Handler PCMenu_MakeSelectSoundHandler();

// The engine's hold on the one manager: made and filled at engine start
// (the menu root exists by then), gone at interface shutdown.
void PCMenuManager_Create();
void PCMenuManager_Init();
void PCMenuManager_Destroy();
bool PCMenuManager_Exists();
// True while no menu page is shown.
bool PCMenuManager_IsClosed();
// What the window procedure and the button update read: the in-game pages
// are up, a box is open and the section of its texts.
bool PCMenuManager_IsMenuActive();
bool PCMenuManager_IsMessageBoxOpen();
const char* PCMenuManager_GetMessageBoxKey();
bool PCMenuManager_IsInGameMenuOpen();
// The shell's load and save finished: the front end may refresh its pages.
void PCMenuManager_ClearSavePending();
void PCMenuManager_ClearLoadPending();
// The game options passed on to the scripts.
void PCMenu_SendInvertLook(int inverted);
void PCMenu_SendInvertNav(int inverted);
void PCMenu_SendFrequency(int value);
void PCMenu_SendTutorials(int on);
