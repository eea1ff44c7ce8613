// The save road of the in-game menus: a save point asks for the save box,
// the player saves into a slot, refuses (and confirms), or sees the vision
// again; the game resumes behind a white fade. The quit confirmation and the
// storage tracks share the state machine.

#include <string>

#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/MenusOptions.h"
#include "GameScripts/GameFlow/MenusShared.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"

using namespace menus;

namespace {

constexpr int32_t kWhiteFade = 14;
// A hold so long that the white stays until a later step replaces or destroys the fade.
constexpr float kHoldWhite = 10000000.0f;
// This and the next value lie far above the choices 1-3, so an error cannot be taken for an
// answer.
constexpr int32_t kNoBox = 0x10000;
constexpr int32_t kWrongBox = 0x20000;
constexpr uint32_t kSaveBoxSound = 0xF00A0006u;
constexpr uint32_t kNoSaveSound = 0xF00A0007u;
constexpr int32_t kNewSave = -1;  // the shell's save page: a new save file

// The ordinary points have no vision movie.
bool Ordinary(int32_t n) { return n < 100 || n == 244; }

// The index counts from the reference's own first line, and a missing text comes back as an empty
// string, so callers never handle null.
const char* TextAt(AI_Instance* self, int32_t bank, int32_t index) {
    const AI_TextRef& r = Text(self, bank);
    const char* t = AI_TEXTGet(r.ul_Key, r.ul_Index + uint32_t(index));
    return t ? t : "";
}

// Returns the box's handle, or 0 without a menu manager, which Answer later reads as no box. A
// negative choice index becomes an empty label.
int32_t OpenBox(AI_Instance* self, int32_t bank, int32_t message, int32_t type, int32_t preset, int32_t c1, int32_t c2,
                int32_t c3) {
    ScriptMenuManager* m = Manager();
    if (!m) return 0;
    auto choice = [&](int32_t i) { return i < 0 ? "" : TextAt(self, bank, i); };
    return m->OpenMessageBox(TextAt(self, bank, message), type, preset, choice(c1), choice(c2), choice(c3));
}

// The answer to the open box: 0 while unanswered, then the choice; 0x10000
// when no box is up.
int32_t Answer(int32_t id) {
    ScriptMenuManager* m = Manager();
    if (!m || id <= 0) return kNoBox;
    // The manager is asked without the handle, so the id proves only that a box was opened, not
    // that it is the one being answered.
    return m->GetMessageBoxAnswer();
}

// The handle is dropped because the notice has one button and no answer to act on; callers set the
// save state to -2, which brings the save box back afterwards.
void OpenNoStorageBox(AI_Instance* self) { OpenBox(self, Menus_mt_BoxTexts, 33, 1, 0, 26, -1, -1); }

void OpenConfirmBox(AI_Instance* self) {
    Int(self, Menus_mi_ConfirmBox) = OpenBox(self, Menus_mt_MenuTexts, 19, 2, 1, 12, 11, -1);
}

void Report(const char* process, int32_t answer) {
    std::string text = process;
    text += answer == kNoBox ? ": No MessageBox" : answer == kWrongBox ? ": Wrong MessageBox" : ": Error";
    AI_DiagError(text.c_str());
}

// Raises the quit flag, leaves the pause menu and then restarts at the main menu map; without the
// global object the restart is left out.
void Quit(OBJ_tdst_GameObject* me) {
    if (int32_t* quit = GameStateWord(GameState_mi_QuitToMenu)) *quit = 1;
    Menus_fn_LeavePauseMenu(me);
    if (OBJ_tdst_GameObject* global = Object(kRefGlobal)) Global_fn_RestartAtMap(global, Menus_C_MainMenuMap);
}

}  // namespace

// Starts the save road: pauses the game, records the save point and sets the first step for
// Menus_StepSaveBox. The box itself opens some steps later, behind the white.
void SaveGameMessageBox(OBJ_tdst_GameObject* me, int32_t group, int32_t number) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    // Tested before anything is changed, so a rejected request leaves the pause, the save point
    // and its state as they were.
    if (AI_EvalFunc_SEQIsAnyActive_C()) {
        AI_DiagError("SaveGameMessageBox cannot open if menu is already on");
        return;
    }
    Menus_fn_PauseGame(me);
    if (group < 10) Int(self, Menus_mi_HintHandle) = AI_EvalFunc_SNDEventPlayKeep_C(me, kVoiceFamily, AI_SoundEvent(kSaveBoxSound));
    // Group 24 with number 4 gives 244, an ordinary point; group 12 with number 3 gives 123, a
    // vision point.
    const int32_t n = number + 10 * group;
    Int(self, Menus_mi_SavePoint) = n;
    if (Ordinary(n)) {
        // -7 fades to white over 0.5 first; a vision point skips that step and starts at -3.
        Int(self, Menus_mi_SaveBox) = -7;
    } else {
        Int(self, Menus_mi_SaveBox) = -3;
        // The vision movie ends on white: the screen is white at once.
        WhiteFade(me, 0.0f, kHoldWhite, 0.0f);
    }
    Int(self, Menus_mi_SavePointState) = 1;
}

void Menus_fn_OpenSaveBox(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    const int32_t n = Int(self, Menus_mi_SavePoint);
    AI_EvalFunc_GAMESaveSlotSet_C(n);
    // Only a vision point gets the third choice, so answer 3, seeing the vision again, belongs to
    // those points.
    Int(self, Menus_mi_SaveBox) = Ordinary(n) ? OpenBox(self, Menus_mt_MenuTexts, 8, 2, 0, 12, 11, -1)
                                              : OpenBox(self, Menus_mt_MenuTexts, 8, 3, 0, 12, 11, 9);
}

// Advances the save road by at most one step a call. Opening runs -7, -3, -2 and then the box; the
// vision replay runs -1, -4 and back to -3; leaving runs -5, -6, 0. It returns false just after
// starting a white fade and true in every other case.
bool Menus_StepSaveBox(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return true;
    // A reference on purpose: Menus_fn_OpenSaveBox and fn_SaveGameProcess write the same word, so
    // a call below can change the state.
    int32_t& state = Int(self, Menus_mi_SaveBox);
    switch (state) {
    case 0: return true;
    case -7:
        WhiteFade(me, 0.5f, kHoldWhite, 0.0f);
        state = -3;
        return false;
    case -3:
        // The menu visuals are switched while the screen is still white; only then does the white
        // fade out.
        Int(self, Menus_mb_MenuOpen) = 1;
        Menus_fn_UpdateMenuVisuals(me, 1);
        WhiteFade(me, 0.0f, 0.0f, 0.5f);
        state = -2;
        return false;
    case -2:
        AI_EvalFunc_GFXDestroy_C(me, kWhiteFade);
        // While another menu is active the state stays at -2 and the test is made again on the
        // next call; opening the box replaces -2 with its handle.
        if (!AI_EvalFunc_SEQIsAnyActive_C()) Menus_fn_OpenSaveBox(me);
        return true;
    case -1:
        WhiteFade(me, 0.5f, kHoldWhite, 0.0f);
        state = -4;
        return false;
    case -4:
        // The movie waits until no menu is active. The road then goes back to -3 without a new
        // fade in, and the box is offered again.
        if (!AI_EvalFunc_SEQIsAnyActive_C()) {
            AI_EvalFunc_GAMEVideoPlay_C(0, Int(self, Menus_mi_SavePoint), 1, 0);
            state = -3;
        }
        return true;
    case -5:
        WhiteFade(me, 0.5f, kHoldWhite, 0.0f);
        state = -6;
        return false;
    case -6:
        AI_EvalFunc_GFXDestroy_C(me, kWhiteFade);
        AI_EvalFunc_GFXType25Create_C(me, int32_t(0xFFFFFFFFu), 0.0f, 0.2f, 0.5f);
        // Undoes what the save road set up: the menu flag is cleared, the music family resumed and
        // the game unpaused. State 0 then makes later calls return at once.
        Int(self, Menus_mi_InputLock) = 15;
        Int(self, Menus_mb_MenuOpen) = 0;
        RUXA_ResumeFamily(kMusicFamily);
        Menus_fn_UpdateMenuVisuals(me, 1);
        Menus_fn_ResumeGame(me);
        state = 0;
        return true;
    default:
        // A positive state is a box handle, so the box is polled for its answer.
        if (state > 0) fn_SaveGameProcess(me);
        return true;
    }
}

void fn_SaveGameProcess(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    const int32_t a = Answer(Int(self, Menus_mi_SaveBox));
    if (a == 0) return;
    // Cleared before the branches, so an answer is handled once and each branch sets the next
    // step. With the slot page open it stays 0 until the save tracks or Menus_LeaveSaveSlots write
    // it.
    Int(self, Menus_mi_SaveBox) = 0;
    if (a == 1) {
        // The music stays paused through the slot page and is resumed in step -6.
        RUXA_PauseFamily(kMusicFamily);
        if (Int(self, Menus_mi_StorageState)) {
            AI_EvalFunc_SEQStart_C(Int(self, Menus_mi_SlotPage), 1, 1);
            Int(self, Menus_mb_MenuOpen) = 1;
        } else {
            OpenNoStorageBox(self);
            // Step -2 returns to the save box once the notice is gone, so the player can still
            // refuse or try again.
            Int(self, Menus_mi_SaveBox) = -2;
        }
        return;
    }
    if (a == 3) {
        Int(self, Menus_mi_SaveBox) = -1;
        return;
    }
    // A missing or wrong box is reported and then treated as a refusal, which leads to the
    // confirmation instead of dropping the offer.
    if (a != 2) Report("fn_SaveGameProcess", a);
    OpenConfirmBox(self);
}

// Answer 1 confirms leaving without a save and starts the way out at -5. Answer 2, or a reported
// error, opens the save box again.
void fn_ConfirmNoSaveMBProcess(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    const int32_t a = Answer(Int(self, Menus_mi_ConfirmBox));
    if (a == 0) return;
    Int(self, Menus_mi_ConfirmBox) = 0;
    if (a == 1) {
        AI_EvalFunc_SEQClose_C(-1, 1);
        Int(self, Menus_mi_SaveBox) = -5;
        int32_t voice = -1;
        Menus_fn_GetPlayingVoice(me, &voice);
        // The voice line is played only if nothing is queued or playing, so it does not cut into
        // another voice.
        if (AI_EvalFunc_SNDVoiceQueueIsEmpty_C() && voice == -1) {
            AI_EvalFunc_SNDEventPlay_C(me, kVoiceFamily, AI_SoundEvent(kNoSaveSound));
        }
        // Marks the point as refused; SaveGameMessageBox had set it to 1.
        Int(self, Menus_mi_SavePointState) = 0;
        return;
    }
    if (a != 2) Report("fn_ConfirmNoSaveMBProcess", a);
    Menus_fn_OpenSaveBox(me);
}

void fn_ConfirmQuitMBProcess(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    const int32_t a = Answer(Int(self, Menus_mi_QuitBox));
    if (a == 0) return;
    Int(self, Menus_mi_QuitBox) = 0;
    // Answer 2 needs no action, as the handle has already been cleared.
    if (a == 1) Quit(me);
    else if (a != 2) Report("fn_ConfirmQuitMBProcess", a);
}

void Menus_SaveIntoSlot(OBJ_tdst_GameObject* me, int32_t slot) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    // The slot reaches the shell's save files: only the ten slots are
    // taken, and -1, the shell's save page asking for a new save file.
    if (slot < kNewSave || slot > 9) {
        AI_DiagError("Menus : no such save slot");
        Menus_LeaveSaveSlots(me);
        return;
    }
    // Must run before the save call: it brings the options word and the save buffer up to date,
    // and the word is read again below.
    Menus_fn_StoreOptions(me);
    AI_EvalFunc_SEQClose_C(-1, 0);
    const int32_t* word = GameStateWord(GameState_mi_Options);
    AI_EvalFunc_SAVSave_C(slot, Int(self, Menus_mi_SavePoint), word ? *word : 0);
    // The result is not known yet, so a track on slot 3 polls for it and finishes the save road.
    if (AI_Function* wait = Function(kRefWaitSaveResult)) AI_EvalFunc_AITrackSet_C(3, wait);
}

void Menus_LeaveSaveSlots(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    AI_EvalFunc_SEQClose_C(-1, 1);
    // Drops whatever runs on track slot 3, so that no save track writes the state after the box
    // has been opened again.
    AI_EvalFunc_AITrackClear_C(3);
    Menus_fn_OpenSaveBox(me);
}

// Polled until the write ends with status 1 (done) or 2 (failed) and the result display returns 1.
// Both outcomes go on to step -5, which resumes the game.
int32_t Menus_trk_WaitSaveResult() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const int32_t status = AI_EvalFunc_SAVSlotStateGet_C(0);
    if (status != 1 && status != 2) return AI_C_CodeCompiledEnd;
    if (AI_EvalFunc_GAMESaveResultShow_C(status) != 1) return AI_C_CodeCompiledEnd;
    // A failed write leaves the point unused, so that it offers the save again.
    Int(self, Menus_mi_SavePointState) = status == 1 ? 2 : 0;
    AI_EvalFunc_SEQClose_C(-1, 1);
    Int(self, Menus_mi_SaveBox) = -5;
    // Without this the track would run again and put the state back to -5 after the game has
    // resumed.
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

// Resets the input state on every run until storage query 2 gives 1, then hands its own track over
// to the slot opening.
int32_t Menus_trk_CheckStorage() {
    Refresh();
    if (OBJ_tdst_GameObject* global = Object(kRefGlobal)) Global_fn_ResetInputState(global);
    if (AI_EvalFunc_SAVSlotStateGet_C(2) == 1) {
        if (AI_Function* open = Function(kRefOpenSaveSlots)) AI_EvalFunc_AITrackCurChange_C(open);
    }
    return AI_C_CodeCompiledEnd;
}

// Fills the ten slots with placeholder text, then waits for storage query 1 to give 1. Until then
// each run writes the placeholders again; afterwards the slot page starts and the track turns into
// the watch.
int32_t Menus_trk_OpenSaveSlots() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const AI_TextRef& first = Text(self, Menus_mt_SlotFirstLine);
    const char* line = AI_TEXTGet(first.ul_Key, first.ul_Index);
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t visual = Elem(self, Menus_ai_SlotVisuals, i);
        AI_EvalFunc_SEQItemCall_C(visual, 0, line ? line : "");
        AI_EvalFunc_SEQItemCall_C(visual, 1, "-");
    }
    if (AI_EvalFunc_SAVSlotStateGet_C(1) == 1) {
        AI_EvalFunc_SEQStart_C(Int(self, Menus_mi_SlotPage), 1, 1);
        Int(self, Menus_mb_MenuOpen) = 1;
        if (AI_Function* watch = Function(kRefWatchSaveSlots)) AI_EvalFunc_AITrackCurChange_C(watch);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Menus_trk_WatchSaveSlots() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // Nothing happens while storage is present and its query is not -1; if either fails, the page
    // is closed.
    if (Int(self, Menus_mi_StorageState) && AI_EvalFunc_SAVSlotStateGet_C(1) != -1) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_SEQClose_C(-1, 0);
    if (Int(self, Menus_mi_StorageState) == 0) OpenNoStorageBox(self);
    // Leads back to the save box through step -2, whether or not the notice was shown.
    Int(self, Menus_mi_SaveBox) = -2;
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

// Opens one box a run for texts 0 to 24, 25 in all, each with text 26 as its first choice, then
// removes itself. The index moves on even without a manager, so the track still comes to an end.
int32_t Menus_trk_CycleMessageBoxes() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    int32_t& next = Int(self, Menus_mi_CycleIndex);
    if (next > 24) {
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    ScriptMenuManager* m = Manager();
    if (m) m->OpenMessageBox(TextAt(self, Menus_mt_BoxTexts, next), 1, 0, TextAt(self, Menus_mt_BoxTexts, 26), "OK", "-");
    ++next;
    return AI_C_CodeCompiledEnd;
}
