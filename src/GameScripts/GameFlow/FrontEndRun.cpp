// The title scene at run time: the fade-in from black, the start page and
// the idle watch, the menu messages, the hidden button code, the save-slot
// selector and the wait for a loaded game.

#include <cmath>

#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/GameFlow/FrontEnd.h"
#include "GameScripts/GameFlow/FrontEndShared.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "GameScripts/GameFlow/MenusOptions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXoverlay.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "PCShell/PCtimer.h"

using namespace frontend;

namespace {

// The fade-in track destroys any effect left under this id before it creates a new one, so
// repeated entries to the title cannot stack fades.
constexpr int32_t kBlackFade = 1023;
constexpr int32_t kSlotArrows = 82;
constexpr uint32_t kCinematicMusic = 0xF0070071u;
constexpr int32_t kCodeButton = 10;
constexpr int32_t kResumeCinematic = 30;
constexpr int32_t kResumeBlackPage = 31;
constexpr int32_t kResumeLoaded = 1;
// The two choices the storage boxes add to the interface's answer text.
constexpr const char* kBoxChoices[] = {"OK", "Cancel", "OK", "Cancel"};
constexpr const char* kEmptySlot = "-";
constexpr const char* kFreeSlot = "Empty";

// A word that cannot be reached reads as 0, so without a game state every flag looks off and the
// fade-in takes its normal route.
int32_t GameStateGet(int32_t offset) {
    const int32_t* w = GameStateWord(offset);
    return w ? *w : 0;
}
// The write is dropped when the word cannot be reached, so callers need no check of their own.
void GameStateSet(int32_t offset, int32_t v) {
    if (int32_t* w = GameStateWord(offset)) *w = v;
}

// Turns a null text into an empty string, so a missing text shows as blank and callers can pass
// the result straight on.
const char* TextOr(const AI_TextRef& r) {
    const char* t = AI_TEXTGet(r.ul_Key, r.ul_Index);
    return t ? t : "";
}

void PlayEffect(OBJ_tdst_GameObject* me, uint32_t sound) { AI_EvalFunc_SNDEventPlay_C(me, 2, AI_SoundEvent(sound)); }

// The storage box: a message of the interface's box texts over its answer
// text and two choices of this function.
void StorageBox(int32_t message, int32_t first_choice) {
    AI_Instance* ui = Interface();
    ScriptMenuManager* m = g_pScriptMenuManager;
    if (!ui || !m) return;
    // Both texts come from one bank: the message is bank index plus message, the answer text bank
    // index plus 26.
    const AI_TextRef& bank = Text(ui, Menus_mt_BoxTexts);
    // first_choice and its right neighbour are both read, so it has to be 0 to 2. The callers pass
    // 0 or 2, where a pair begins.
    m->OpenMessageBox(TextOr(Plus(bank, message)), 1, 0, TextOr(Plus(bank, 26)), kBoxChoices[first_choice],
                      kBoxChoices[first_choice + 1]);
}

// A null receiver is skipped, which lets callers pass the result of a lookup without testing it
// first.
void SendTo(OBJ_tdst_GameObject* to, OBJ_tdst_GameObject* me, int32_t type, int32_t id, int32_t param) {
    if (!to) return;
    AI_Message msg{};
    msg.pst_Sender = me;
    msg.i_Type = type;
    msg.i_Id = id;
    msg.i_Param = param;
    AI_EvalFunc_MSGSend_C(to, &msg);
}

void ApplyOptions() {
    if (OBJ_tdst_GameObject* ui = Object(kRefInterface)) Menus_fn_ApplyAllOptions(ui);
}

// When the reference gives no function, the track keeps what it was running.
void SetTrack(int32_t track, RefId r) {
    if (AI_Function* f = Function(r)) AI_EvalFunc_AITrackSet_C(track, f);
}

}  // namespace

// Runs in two phases told apart by FrontEnd_mf_FadeStart. A negative value means the black effect
// has still to be made; otherwise it holds the start time, and the passes wait until the half
// second is over.
int32_t FrontEnd_trk_FadeIn() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* global = Object(kRefGlobal)) Global_fn_ResetInputState(global);
    float& start = Float(self, FrontEnd_mf_FadeStart);
    // The fade is timed on the engine clock, while the idle watch and the button code use
    // AI_EvalFunc_TIMEGet_C. Times from the two are not compared with each other.
    const float now = AI_EvalFunc_TIMEEngineGet_C();
    if (start < 0.0f) {
        start = now;
        AI_EvalFunc_GFXDestroy_C(me, kBlackFade);
        const int32_t id = AI_EvalFunc_GFXCreate_C(me, 25, kBlackFade);
        AI_EvalFunc_GFXIntParamSet_C(me, id, 25100, int32_t(0xFF000000u));
        AI_EvalFunc_GFXFloatParamSet_C(me, id, 25000, 0.0f);
        AI_EvalFunc_GFXFloatParamSet_C(me, id, 25002, 0.5f);
        AI_EvalFunc_GFXFloatParamSet_C(me, id, 25001, 0.0f);
        return AI_C_CodeCompiledEnd;
    }
    // The limit itself still waits: with a start of 10.0, a pass at 10.5 returns and the next
    // later one goes on.
    if (!(now - start > 0.5f)) return AI_C_CodeCompiledEnd;
    // Back to the negative mark, so that the next run of this track makes its fade again.
    start = -1.0f;
    AI_EvalFunc_GFXDestroy_C(me, kBlackFade);
    if (GameStateGet(GameState_mi_QuitToMenu) != 0) {
        // Back from a game: straight to the main page.
        GameStateSet(GameState_mi_QuitToMenu, 0);
        // The flag was cleared just above, so it acts once. The idle watch is not started on this
        // path; message 7 for the main page sets it on track 2.
        AI_EvalFunc_SEQStart_C(Int(self, FrontEnd_mi_MainPage), 1, 3);
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    if (AI_Function* idle = Function(kRefWatchIdle)) AI_EvalFunc_AITrackCurChange_C(idle);
    return AI_C_CodeCompiledEnd;
}

// Only records activity: a press or a stick push sets FrontEnd_mb_Input and moves
// FrontEnd_mf_LastInput to now. Nothing here acts on how long the player has been idle.
int32_t FrontEnd_trk_WatchIdle() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    AI_Instance* ui = Interface();
    if (!self) return AI_C_CodeCompiledEnd;
    const float now = AI_EvalFunc_TIMEGet_C();
    // A negative time marks the first pass, the only one that opens the start page. Message 7
    // stores a real time before it sets this track, so coming back that way does not open the page
    // again.
    if (Float(self, FrontEnd_mf_LastInput) < 0.0f) {
        Float(self, FrontEnd_mf_LastInput) = now;
        if (ui) Int(ui, Menus_mb_InFrontEnd) = 1;
        AI_EvalFunc_SEQStart_C(Int(self, FrontEnd_mi_StartPage), 1, 0);
    }
    if (ui) {
        // The menu effect follows the pages: its flag is on while some page is active and off
        // otherwise.
        AI_EvalFunc_GFXFlagsSet_C(Object(kRefInterface), Int(ui, Menus_mi_MenuEffect), 0,
                                  AI_EvalFunc_SEQIsAnyActive_C() ? 1 : 0);
    }
    bool input = false;
    // Looks at buttons 0 to 15 of pad 0 and stops at the first new press.
    for (int32_t b = 0; b < 16 && !input; ++b) input = AI_EvalFunc_INOButtonJustPressed_C(0, b) != 0;
    MATH_tdst_Vector stick{};
    AI_EvalFunc_INOStickGet_C(0, &stick);
    // The length of the push counts, not one axis: x 0.2 with y 0.2 gives about 0.28 and is input,
    // while x 0.2 alone is not.
    if (std::sqrt(stick.x * stick.x + stick.y * stick.y) > 0.25f) input = true;
    AI_EvalFunc_INOCameraStickGet_C(0, &stick);
    if (std::sqrt(stick.x * stick.x + stick.y * stick.y) > 0.25f) input = true;
    if (input) {
        Int(self, FrontEnd_mb_Input) = 1;
        Float(self, FrontEnd_mf_LastInput) = now;
    }
    return AI_C_CodeCompiledEnd;
}

// Advances one step of the code per call. The player holds kCodeButton and presses the eight
// buttons of FrontEnd_ai_CodeButtons in order, and FrontEnd_mi_CodePosition remembers how many
// have been matched between calls.
void FrontEnd_fn_CheckButtonCode(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    // The code is read only with no page active and a display value of exactly 0. Returning here
    // leaves the position as it was.
    if (AI_EvalFunc_SEQIsAnyActive_C() || AI_EvalFunc_GFXDisplayValueGet_C() != 0.0f) return;
    const float now = AI_EvalFunc_TIMEGet_C();
    int32_t& position = Int(self, FrontEnd_mi_CodePosition);
    // Each right press allows 1.5 s for the next: after one at 20.0, a call at 21.6 starts over,
    // while one at 21.5 does not.
    if (position != 0 && Float(self, FrontEnd_mf_CodeTime) + 1.5f < now) position = 0;
    if (!AI_EvalFunc_INOButtonDown_C(0, kCodeButton)) return;
    // The position indexes an eight-entry table, so a stored value outside 0 to 7 must be reset
    // before the lookup below.
    if (position < 0 || position > 7) position = 0;
    // A wrong button only returns. Position and time stay, so the right one can still follow
    // within the time limit.
    if (!AI_EvalFunc_INOButtonJustPressed_C(0, Elem(self, FrontEnd_ai_CodeButtons, position))) return;
    ++position;
    Float(self, FrontEnd_mf_CodeTime) = now;
    if (position == 8) {
        if (OBJ_tdst_GameObject* global = Object(kRefGlobal)) {
            Global_fn_RequestRestart(global, FrontEnd_C_CodeMap, FrontEnd_C_CodeStart);
        }
        // Reset even when there is no global object, so the position never stays at 8, past the
        // table's end.
        position = 0;
    }
}

// Carries out one menu message of type 50, handed over by the message track. The interface, global
// object and camera may each be null and are tested where they are used; only the front end's own
// instance is required.
void FrontEnd_Message(OBJ_tdst_GameObject* me, int32_t id, int32_t p) {
    AI_Instance* self = Self(me);
    AI_Instance* ui = Interface();
    OBJ_tdst_GameObject* ui_object = Object(kRefInterface);
    OBJ_tdst_GameObject* global = Object(kRefGlobal);
    OBJ_tdst_GameObject* camera = Object(kRefCamera);
    if (!self) return;
    switch (id) {
    case 999:
        AI_EvalFunc_SEQClose_C(-1, 1);
        ApplyOptions();
        if (ui) Int(ui, Menus_mb_InFrontEnd) = 0;
        if (camera) {
            AI_EvalFunc_OBJStatusFlagsSet_C(camera, 0, 0x400000);
            AI_EvalFunc_OBJReactivate_C(camera);
        }
        // References to objects that are no longer live come back as null and SendTo skips them,
        // so the remaining receivers still get their message.
        SendTo(AI_pst_LiveObject(aivars::Ref(self, FrontEnd_mo_NewGameB)), me, 110, 0, 0);
        SendTo(AI_pst_LiveObject(aivars::Ref(self, FrontEnd_mo_NewGameA)), me, 110, 0, 0);
        SendTo(ui_object, me, 110, 0, 0);
        SendTo(AI_EvalFunc_AIMainActorGet_C(0), me, 2, 234, 1);
        PCTimer_ResetGameTime();
        return;
    case 2007:
        ApplyOptions();
        // Set before the restart is asked for, so the word is in place when the credits map
        // starts.
        GameStateSet(GameState_mi_CreditsFromShell, 1);
        if (ui_object) Menus_fn_ClosePauseMenu(ui_object);
        if (global) Global_fn_RestartAtMap(global, FrontEnd_C_CreditsMap);
        return;
    case 32:
        AI_EvalFunc_SEQClose_C(-1, 1);
        // The bit is added with an OR so that the other start-up bits survive.
        GameStateSet(GameState_mi_StartUpState, GameStateGet(GameState_mi_StartUpState) | 0x10000000);
        if (global) Global_fn_RequestRestart(global, FrontEnd_C_CreditsMap, -1);
        PCTimer_ResetGameTime();
        return;
    case 1001: {
        // Only an entry of the table that names a map loads.
        if (p < 0 || p >= FrontEnd_C_MapCount || Elem(self, FrontEnd_ai_MapKeys, p) == -1) {
            AI_DiagError("FrontEnd : no map at that entry");
            return;
        }
        ApplyOptions();
        AI_EvalFunc_SEQClose_C(-1, 1);
        if (global) {
            // Map keys and start points are parallel tables read with the same p, which the test
            // above has already limited to the table.
            Global_fn_RequestRestart(global, Elem(self, FrontEnd_ai_MapKeys, p), Elem(self, FrontEnd_ai_MapStarts, p));
        }
        PCTimer_ResetGameTime();
        return;
    }
    case 3:
        // Opening any other page is ignored. For the slot page the list is filled by a track when
        // storage is present; otherwise the storage box appears instead.
        if (p != Int(self, FrontEnd_mi_SlotPage)) return;
        if (ui && Int(ui, Menus_mi_StorageState) != 0) SetTrack(3, kRefRefreshSaveSlots);
        else StorageBox(33, 0);
        return;
    case 21:
        // The slot becomes a file name: only slots 0-9 load.
        if (p < 0 || p > 9) {
            AI_DiagError("FrontEnd : save slot out of range");
            return;
        }
        Int(self, FrontEnd_mi_SelectedSlot) = p;
        // This only begins the load. The result is polled by the wait track set on track 3 below,
        // which also takes the place of a slot refresh still there.
        AI_EvalFunc_SAVLoad_C(p);
        Int(self, FrontEnd_mi_LoadInfo) = 0;
        SetTrack(3, kRefWaitLoad);
        return;
    case 2: {
        int32_t& slot = Int(self, FrontEnd_mi_SelectedSlot);
        const int32_t selector = Int(self, FrontEnd_mi_SlotSelector);
        const int32_t before = slot;
        // A p equal to the selector's number steps up and its negative steps down, held within 0
        // to 9. At slot 9 a step up changes nothing, so there is neither sound nor refresh.
        if (p == selector && slot < 9) ++slot;
        else if (p == -selector && slot > 0) --slot;
        if (slot != before) {
            PlayEffect(me, kMoveSound);
            SetTrack(3, kRefRefreshSaveSlots);
        }
        return;
    }
    case 7:
        if (p == Int(self, FrontEnd_mi_SlotPage)) {
            // Track 3 holds the slot refresh or the wait for a load, so clearing it stops either
            // one.
            AI_EvalFunc_AITrackClear_C(3);
        } else if (p == Int(self, FrontEnd_mi_MainPage)) {
            Int(self, FrontEnd_mb_Input) = 0;
            // A time of now, rather than a negative one, keeps the idle watch from taking its next
            // pass for the first and opening the start page over the main page.
            Float(self, FrontEnd_mf_LastInput) = AI_EvalFunc_TIMEGet_C();
            SetTrack(2, kRefWatchIdle);
        }
        return;
    case 8:
        Int(self, FrontEnd_mi_PlatformValueB) = 0;
        Int(self, FrontEnd_mi_PlatformValueA) = 0;
        // A page number of -1 means that there is no platform page to open.
        if (Int(self, FrontEnd_mi_PlatformPage) != -1) AI_EvalFunc_SEQStart_C(Int(self, FrontEnd_mi_PlatformPage), 0, 1);
        return;
    case 9: {
        if (p < 0 || p > 3) return;
        // The platform keeps no value: the change starts from 0 every time.
        const int32_t value = (p == 0 || p == 2) ? -1 : 1;
        // With p 0 or 2 the value is -1, outside the range and silent; with p 1 or 3 it is 1 and
        // the move sound plays.
        if (value >= 0 && value <= 31) PlayEffect(me, kMoveSound);
        return;
    }
    case 10: PlayEffect(me, kSelectSound); return;
    case 30: return;
    // Track 2 is where message 7 puts the idle watch, so this ends it.
    case 1004: AI_EvalFunc_AITrackClear_C(2); return;
    case 2000:
        // Any nonzero p is stored as 1. The camera and tutorial options also go to the interface
        // to be stored, unlike the three debug words further down.
        GameStateSet(GameState_mb_LookInversion, p != 0);
        if (ui_object) Menus_fn_StoreCameraOptions(ui_object);
        return;
    case 2001:
        GameStateSet(GameState_mb_NavInversion, p != 0);
        if (ui_object) Menus_fn_StoreCameraOptions(ui_object);
        return;
    case 2002:
        if (camera) CAM_Manager_fn_SetShakeLevel(camera, p);
        if (ui_object) Menus_fn_StoreCameraOptions(ui_object);
        return;
    case 2003: GameStateSet(GameState_mb_DebugKeys, p != 0); return;
    // The in-game gauge manager reads this word too and keeps its overlay hidden while it is 0.
    case 2004: GameStateSet(GameState_mi_DebugOption2, p != 0); return;
    case 2005: GameStateSet(GameState_mi_DebugOption3, p != 0); return;
    case 2006:
        GameStateSet(GameState_mb_TutorialsOn, p != 0);
        if (ui_object) Menus_fn_StoreTutorials(ui_object);
        return;
    default: return;
    }
}

// Takes the queued messages, and plays a cinematic in three stages across suspends. The node's
// mark holds the stage: kResumeCinematic plays the movie, kResumeBlackPage closes the black page,
// and other values mean an ordinary pass.
int32_t FrontEnd_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    uintptr_t* mark = AI_gpul_CurrentNodeHolder;
    if (!self) return AI_C_CodeCompiledEnd;
    if (mark && *mark == kResumeCinematic) {
        // Reached after the half-second delay set with the black page, so the page has had time to
        // cover the screen before sounds stop and the movie is started.
        RUXA_StopFamily(2);
        RUXA_StopFamily(1);
        AI_EvalFunc_SNDEventPlay_C(me, 0, AI_SoundEvent(FrontEnd_C_TitleMusic));
        AI_EvalFunc_GAMEVideoPlay_C(1, Int(self, FrontEnd_mi_Cinematic), 1, 0);
        *mark = kResumeBlackPage;
        AI_EvalFunc_AITrackDelaySet_C(0.5f);
        return AI_C_CodeSuspend;
    }
    if (mark && *mark == kResumeBlackPage) {
        *mark = 0;
        // The mark is already 0 here, so later passes are ordinary. This pass skips the button
        // code but still goes on to the messages below.
        AI_EvalFunc_SEQClose_C(Int(self, FrontEnd_mi_BlackPage), 0);
    } else {
        FrontEnd_fn_CheckButtonCode(me);
    }
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // Messages of other types are taken from the queue and dropped.
        if (m.i_Type != 50) continue;
        // The movie number leaves ten places per movie for the language: parameter 2 with language
        // 1 gives 10 * 2 + 9010 + 1 = 9031. Returning from inside the loop leaves further messages
        // until the movie stages are done.
        if (m.i_Id == 31) {
            // A cinematic replay: black page and fade, then the movie.
            Int(self, FrontEnd_mi_Cinematic) = 10 * m.i_Param + 9010 + TEXT_GetCurrentLanguage();
            AI_EvalFunc_SEQStart_C(Int(self, FrontEnd_mi_BlackPage), 0, 1);
            AI_EvalFunc_GFXType25Create_C(me, int32_t(0xFF000000u), 0.45f, 0.5f, 0.5f);
            AI_EvalFunc_SNDEventPlay_C(me, 0, AI_SoundEvent(kCinematicMusic));
            if (mark) *mark = kResumeCinematic;
            AI_EvalFunc_AITrackDelaySet_C(0.5f);
            return AI_C_CodeSuspend;
        }
        FrontEnd_Message(me, m.i_Id, m.i_Param);
    }
    return AI_C_CodeCompiledEnd;
}

// Polls while storage is present and the slot state is not -1. Once either fails it closes the
// pages and ends itself, so the player is told once.
int32_t FrontEnd_trk_NoStorage() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* ui = Interface();
    if (!Self(me)) return AI_C_CodeCompiledEnd;
    const int32_t state = AI_EvalFunc_SAVSlotStateGet_C(1);
    const bool storage = ui && Int(ui, Menus_mi_StorageState) != 0;
    if (storage && state != -1) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_SEQClose_C(-1, 0);
    // Only missing storage brings up the box; a slot state of -1 closes the pages without one.
    if (!storage) StorageBox(33, 0);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

void FrontEnd_fn_ShowSlotIcon(OBJ_tdst_GameObject* me, int32_t k, int32_t m) {
    if (k < 0 || k > 2) return;
    GFX_OverlaySetFlags(me, kSlotArrows, k + 2, 1, 0);
    // Elements 0 and 1 are the arrows, so row k uses element k + 2. The rows stand 0.225 apart: k
    // 0, 1 and 2 give x -0.325, -0.1 and 0.125.
    GFX_OverlayCall5(me, kSlotArrows, k + 2, float(k - 1) * 0.225f - 0.1f, -0.125f, 0.2f, 0.2f, m + 7, -1);
}

// Fills the three visible rows for the selected slot in one pass, then clears its own track.
// Messages 2 and 3 set it again when the selection moves or the page opens.
int32_t FrontEnd_trk_RefreshSaveSlots() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    AI_Instance* ui = Interface();
    if (!self) return AI_C_CodeCompiledEnd;
    const int32_t visual = Int(self, FrontEnd_mi_SlotVisual);
    if (ui) AI_EvalFunc_SEQItemCall_C(visual, 0, TextOr(Text(ui, Menus_mt_SlotFirstLine)));
    // Every row is first emptied and its icon hidden, so nothing from an earlier selection remains
    // in rows that the loop below skips.
    for (int32_t k = 0; k < 3; ++k) {
        AI_EvalFunc_SEQItemCall_C(visual, k + 1, kEmptySlot);
        GFX_OverlaySetFlags(me, kSlotArrows, k + 2, 0, 1);
    }
    GFX_OverlaySetFlags(me, kSlotArrows, 0, 1, 0);
    GFX_OverlaySetFlags(me, kSlotArrows, 1, 1, 0);
    const int32_t selected = Int(self, FrontEnd_mi_SelectedSlot);
    if (AI_EvalFunc_SAVSlotStateGet_C(1) == 1) {
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t s = selected + k;
            // Rows show slots selected to selected + 2, and numbers outside 1 to 10 keep the dash:
            // selection 0 leaves the first row empty, selection 9 the last.
            if (s < 1 || s > 10) continue;
            FrontEnd_fn_ShowSlotIcon(me, k, 0);
            AI_EvalFunc_SEQItemCall_C(visual, k + 1, kFreeSlot);
        }
        // The arrows disappear at 0 and 9, the same limits at which message 2 stops moving the
        // selection.
        if (selected == 0) GFX_OverlaySetFlags(me, kSlotArrows, 0, 0, 1);
        if (selected == 9) GFX_OverlaySetFlags(me, kSlotArrows, 1, 0, 1);
    }
    // No saved game is ever reported here: the box says so.
    StorageBox(32, 2);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

// Polls the load begun by message 21. Result 1 restores the variables and suspends for half a
// second before the restart, result 2 shows the failure, and other results keep waiting.
int32_t FrontEnd_trk_WaitLoad() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    uintptr_t* mark = AI_gpul_CurrentNodeHolder;
    if (!Self(me)) return AI_C_CodeCompiledEnd;
    if (mark && *mark == kResumeLoaded) {
        *mark = 0;
        ApplyOptions();
        if (OBJ_tdst_GameObject* global = Object(kRefGlobal)) {
            // Map and start point are read only now, after the earlier pass has restored the saved
            // variables.
            Global_fn_RequestRestart(global, GameStateGet(GameState_mk_CheckpointMap),
                                     GameStateGet(GameState_mi_StartPoint));
        }
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    const int32_t result = AI_EvalFunc_SAVSlotStateGet_C(3);
    if (result == 2) {
        // The track stays until the result display returns nonzero, so the call is repeated on
        // each pass.
        if (AI_EvalFunc_GAMELoadResultShow_C() != 0) AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    if (result != 1) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_SAVRestoreVars_C();
    AI_EvalFunc_SEQClose_C(-1, 1);
    // The sound fade lasts as long as the suspend below, so it has run out when the restart is
    // requested.
    RUXA_StopAllSoundsWithFade(0.5f, 0);
    if (mark) *mark = kResumeLoaded;
    AI_EvalFunc_AITrackDelaySet_C(0.5f);
    return AI_C_CodeSuspend;
}
