/*
 * Pauses the game behind a faded backdrop, shows the pause or restart page, and brings the game
 * back or hands it to a restart. The open and close procedures do little at once: they set the
 * menu-open flag in the interface object's variables and put a fade function on track 3. The track
 * 2 function then moves the backdrop's opacity towards that flag, and the fade function waits for
 * the opacity to reach its end before it starts the page or resumes the world. The message track
 * runs beside them, answers the menus' messages and steps the save boxes. An open or close is
 * therefore finished only while a track 2 function that updates the visuals is running.
 */
#include "GameScripts/GameFlow/Menus.h"

#include <cstdlib>

#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Director/CombatMusic.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/MenusOptions.h"
#include "GameScripts/GameFlow/MenusShared.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoServices.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_menu.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace menus {
namespace {

// Indexed by RefId, both here and in the value cache, so the rows must stand in the order of that
// enum.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, 0x4E000254u},
    {AI_REF_GameObject, 0x0E00027Fu},
    {AI_REF_GameObject, 0xCC000403u},
    {AI_REF_GameObject, 0x08002717u},
    {AI_REF_GameObject, Menus_C_BoxOwnerKey},
    {AI_REF_GameObject, 0xCC000431u},
    {AI_REF_Function, Menus_C_Key_trk_WatchPause},
    {AI_REF_Function, Menus_C_Key_trk_Messages},
    {AI_REF_Function, Menus_C_Key_trk_Suspended},
    {AI_REF_Function, Menus_C_Key_trk_WaitSaveResult},
    {AI_REF_Function, Menus_C_Key_trk_OpenSaveSlots},
    {AI_REF_Function, Menus_C_Key_trk_WatchSaveSlots},
    {AI_REF_Function, Menus_C_Key_trk_FadeOutAndResume},
    {AI_REF_Function, Menus_C_Key_trk_FadeInPauseMenu},
    {AI_REF_Function, Menus_C_Key_trk_FadeInRestartMenu},
    {AI_REF_Function, Menus_C_Key_trk_CycleMessageBoxes},
};
// Catches a row added without its enum entry, or the reverse, but not two rows in the wrong order.
static_assert(sizeof kRefs / sizeof kRefs[0] == kRefCount);
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

}  // namespace

// Call this before Value, Object, Function or GameStateWord, which read the cached values as they
// are. Procedures that touch just the object's own variables do without it.
void Refresh() { AI_ProcedureRefresh(g_cache, g_stamp); }
uint32_t Value(RefId r) { return g_cache.aul_Values[r]; }
OBJ_tdst_GameObject* Object(RefId r) { return AI_pst_LiveObject(g_cache.aul_Values[r]); }
AI_Function* Function(RefId r) { return CAM_pst_FunctionRef(g_cache.aul_Values[r], kRefs[r].ul_Key); }

// Gives null for a null object and for one whose variable block is smaller than
// Menus_C_BufferSize. Callers return on null, which keeps the later Int, Float and Elem accesses
// inside the block.
AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, Menus_C_BufferSize) ? self : nullptr;
}

int32_t* GameStateWord(int32_t offset) { return CAM_pi_GameStateWord(g_cache.aul_Values[kRefGameState], offset); }

ScriptMenuManager* Manager() { return g_pScriptMenuManager; }
// Object variables hold 32-bit engine addresses rather than host pointers; a null object is stored
// as 0.
uint32_t Owner(OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }

void WhiteFade(OBJ_tdst_GameObject* me, float in, float hold, float out) {
    constexpr int32_t kWhiteFade = 14;
    // The effect is created again under the same id, so an earlier fade is removed first and a
    // repeated call starts from the beginning.
    AI_EvalFunc_GFXDestroy_C(me, kWhiteFade);
    const int32_t id = AI_EvalFunc_GFXCreate_C(me, 25, kWhiteFade);
    AI_EvalFunc_GFXIntParamSet_C(me, id, 25100, int32_t(0xFFFFFFFFu));
    AI_EvalFunc_GFXFloatParamSet_C(me, id, 25000, in);
    AI_EvalFunc_GFXFloatParamSet_C(me, id, 25001, hold);
    AI_EvalFunc_GFXFloatParamSet_C(me, id, 25002, out);
}

}  // namespace menus

using namespace menus;

namespace {

constexpr int32_t kPauseButton = 9;
// Counted down once per run of the pause watch. Set to 15 on opening, it swallows the next 15 runs
// and the button is read again on the 16th, so one press cannot open and close the menu in quick
// succession.
constexpr int32_t kInputLockFrames = 15;
constexpr float kBackdropStep = 0.166667f;

// The opacity lives in the effect's parameter 23005, the one Menus_fn_UpdateMenuVisuals writes.
// The fade tracks watch it here and need no progress variable of their own.
float BackdropOpacity(OBJ_tdst_GameObject* me, AI_Instance* self) {
    return AI_EvalFunc_GFXFloatParamGet_C(me, Int(self, Menus_mi_BackdropEffect), 23005);
}

// Both directions of the fade share track 3, so starting one replaces the other: closing during a
// fade-in drops the page start that was still waiting. If the function does not resolve, the track
// stays as it was.
void SetTrack3(RefId r) {
    if (AI_Function* f = Function(r)) AI_EvalFunc_AITrackSet_C(3, f);
}

// Leaves the handle in place; Menus_fn_GetPlayingVoice sets it to -1 once it finds the sound no
// longer playing.
void StopHint(AI_Instance* self) {
    const int32_t hint = Int(self, Menus_mi_HintHandle);
    if (hint != -1) RUXA_StopSound(hint, 0.5f);
}

}  // namespace

int32_t Menus_mi_MenuActive(OBJ_tdst_GameObject* me) {
    AI_Instance* self = Self(me);
    return self ? Int(self, Menus_mb_MenuOpen) : 0;
}

// ------------------------------------------------------------------ tracks
int32_t Menus_trk_WatchPause() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    if (Int(self, Menus_mb_Diagnostic)) AI_DiagTrace(0, "Menus : pause watch");
    Float(self, Menus_mf_FrameTime) = AI_EvalFunc_TIMEFrameGet_C();
    int32_t& lock = Int(self, Menus_mi_InputLock);
    // While a save box is up or a save point is in state 1, the pause button is ignored and the
    // automatic close below is held back.
    const bool save_box = Int(self, Menus_mi_SaveBox) != 0 || Int(self, Menus_mi_SavePointState) == 1;
    if (lock > 0) {
        --lock;
    } else if (Int(self, Menus_mb_RestartMenu) == 0 && !save_box &&
               AI_EvalFunc_INOButtonJustPressed_C(0, kPauseButton)) {
        // A press that comes while the display value is above zero is dropped, not remembered for
        // later.
        if (Int(self, Menus_mb_MenuOpen)) Menus_fn_ClosePauseMenu(me);
        else if (!(AI_EvalFunc_GFXDisplayValueGet_C() > 0.0f)) Menus_fn_OpenPauseMenu(me);
    }
    // A menu closed by its own action (the resume item) resumes the game here.
    if (!AI_EvalFunc_SEQIsAnyActive_C() && Int(self, Menus_mb_MenuOpen) && !AI_EvalFunc_AITrackGet_C(3) &&
        Int(self, Menus_mi_SaveBox) == 0 && Int(self, Menus_mi_SavePointState) != 1) {
        // The track 3 test matters just after opening: the flag is already 1 but no page is active
        // until the backdrop is full, and without the test the menu would close again in the same
        // run.
        Menus_fn_ClosePauseMenu(me);
    }
    Menus_fn_UpdateFrameStep(me);
    // Runs after the button and close checks so that the backdrop starts moving in the same run in
    // which the flag changed.
    Menus_fn_UpdateMenuVisuals(me, 0);
    if (Int(self, Menus_mb_Diagnostic)) AI_DiagTrace(0, "Menus : pause watch done");
    return AI_C_CodeCompiledEnd;
}

// Stands in for the pause watch between messages 111 and 110. The button and the automatic close
// are left out, but the frame step and a fade already under way still advance.
int32_t Menus_trk_Suspended() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    Float(self, Menus_mf_FrameTime) = AI_EvalFunc_TIMEFrameGet_C();
    Menus_fn_UpdateFrameStep(me);
    Menus_fn_UpdateMenuVisuals(me, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t Menus_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    // The node holder keeps the resume point across a suspend: 1 means the last run ended in the
    // save-box wait, 0 means a normal run.
    uintptr_t* mark = AI_gpul_CurrentNodeHolder;
    if (!self) return AI_C_CodeCompiledEnd;
    // Back from a half-second wait of the save boxes: only the boxes are polled.
    if (mark && *mark == 1) {
        *mark = 0;
        if (Int(self, Menus_mi_ConfirmBox) != 0) fn_ConfirmNoSaveMBProcess(me);
        if (Int(self, Menus_mi_QuitBox) != 0) fn_ConfirmQuitMBProcess(me);
        return AI_C_CodeCompiledEnd;
    }
    AI_Message m{};
    // Drains the waiting messages, so one run can handle several. Types 111 and 110 swap the track
    // 2 function, and type 50 carries a menu action in its id.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 111) {
            if (AI_Function* f = Function(kRefSuspended)) AI_EvalFunc_AITrackSet_C(2, f);
        } else if (m.i_Type == 110) {
            if (AI_Function* f = Function(kRefWatchPause)) AI_EvalFunc_AITrackSet_C(2, f);
        } else if (m.i_Type == 50) {
            switch (m.i_Id) {
            case 0:
                // The quit flag is set before the menu is left and the map restarted, so it is
                // already in place when the restart begins.
                if (int32_t* quit = GameStateWord(GameState_mi_QuitToMenu)) *quit = 1;
                Menus_fn_LeavePauseMenu(me);
                if (OBJ_tdst_GameObject* global = Object(kRefGlobal)) Global_fn_RestartAtMap(global, Menus_C_MainMenuMap);
                break;
            case 6:
                Menus_fn_LeavePauseMenu(me);
                if (OBJ_tdst_GameObject* global = Object(kRefGlobal)) Global_fn_RestartAtLatestCheckpoint(global);
                break;
            case 3: AI_EvalFunc_SEQStart_C(m.i_Param, 0, 1); break;
            case 7:
                // The parameter names the page that was left; for a page other than the save-slot
                // page the message is ignored.
                if (m.i_Param == Int(self, Menus_mi_SlotPage)) Menus_LeaveSaveSlots(me);
                break;
            case 20: Menus_SaveIntoSlot(me, m.i_Param); break;
            default: Menus_OptionMessage(me, m.i_Id, m.i_Param); break;
            }
        }
    }
    Int(self, Menus_mi_StorageState) = AI_EvalFunc_SAVSlotStateGet_C(5);
    // The result is kept rather than acted on at once, because the two confirmation boxes must be
    // polled in this run even when a wait begins.
    const bool waits = !Menus_StepSaveBox(me);
    if (Int(self, Menus_mi_ConfirmBox) != 0) fn_ConfirmNoSaveMBProcess(me);
    if (Int(self, Menus_mi_QuitBox) != 0) fn_ConfirmQuitMBProcess(me);
    if (!waits) return AI_C_CodeCompiledEnd;
    // Without a node holder the mark cannot be kept, and the run after the wait is then an
    // ordinary one.
    if (mark) *mark = 1;
    AI_EvalFunc_AITrackDelaySet_C(0.5f);
    return AI_C_CodeSuspend;
}

int32_t Menus_trk_FadeInPauseMenu() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    // Waits for a full backdrop, then starts the page and clears its own track. Clearing it also
    // matters to the pause watch, which takes a busy track 3 as a sign that a fade is unfinished.
    if (!self || BackdropOpacity(me, self) < 1.0f) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_SEQStart_C(Int(self, Menus_mi_PausePage), 1, 0);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

int32_t Menus_trk_FadeInRestartMenu() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self || BackdropOpacity(me, self) < 1.0f) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_SEQStart_C(Int(self, Menus_mi_RestartPage), 1, 1);
    // The hint waits for the page here; Menus_fn_OpenInGameMenu plays it itself when a menu is
    // already up and no fade is needed.
    Menus_fn_PlayPauseHint(me);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

int32_t Menus_trk_FadeOutAndResume() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self || BackdropOpacity(me, self) > 0.0f) return AI_C_CodeCompiledEnd;
    // Music is resumed here because Menus_fn_OpenPauseMenu paused it; voices and effects belong to
    // the pause and resume pair.
    RUXA_ResumeFamily(kMusicFamily);
    Menus_fn_ResumeGame(me);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ pause and resume
void Menus_fn_PauseGame(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    // Do not call this twice without a resume between. With a scale of 0.3 the first call keeps
    // 0.3 and sets 1.0; a second would keep 1.0, and the resume would lose the slow motion.
    Float(self, Menus_mf_TimeScaleKept) = AI_EvalFunc_TIMEScaleGet_C();
    AI_EvalFunc_TIMEScaleSet_C(1.0f);
    AI_EvalFunc_TIMEPause_C();
    // This must come before the reactivations below, or it would switch the menus and the
    // interface off again.
    AI_EvalFunc_WORObjectsDeactivate_C(0, 0xFFFFFFFFu);
    // The menus and the interface go on while the world stands still.
    AI_EvalFunc_OBJReactivate_C(me);
    OBJ_tdst_GameObject* ui = Object(kRefInterface);
    if (ui) {
        AI_EvalFunc_OBJReactivate_C(ui);
        GameInterfaceManager_fn_Deactivate(ui);
    }
    // The flag records whether this pause held the recorder, so that the resume restarts recording
    // just in that case. The other branch clears a 1 left by an earlier pause.
    if (AI_EvalFunc_VCRIsRecording_C() && !AI_EvalFunc_VCRIsRewinding_C()) {
        Int(self, Menus_mb_RecorderHeld) = 1;
        AI_EvalFunc_VCRHoldStart_C();
    } else {
        Int(self, Menus_mb_RecorderHeld) = 0;
    }
    RUXA_PauseFamily(kVoiceFamily);
    RUXA_PauseFamily(kEffectFamily);
}

void Menus_fn_ResumeGame(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    RUXA_ResumeFamily(kVoiceFamily);
    RUXA_ResumeFamily(kEffectFamily);
    // Clears the buttons before the world is active again, so the press that left the menu is not
    // also taken as a game action.
    AI_EvalFunc_INOButtonsClear_C(0);
    if (Int(self, Menus_mb_RecorderHeld)) AI_EvalFunc_VCRRecordResume_C();
    if (OBJ_tdst_GameObject* ui = Object(kRefInterface)) GameInterfaceManager_fn_Activate(ui);
    AI_EvalFunc_WORObjectsActivate_C(0, 0xFFFFFFFFu);
    AI_EvalFunc_TIMEResume_C();
    AI_EvalFunc_TIMEScaleSet_C(Float(self, Menus_mf_TimeScaleKept));
    // With the kept scale back at 1.0, another resume without a pause gives normal speed instead
    // of an old value.
    Float(self, Menus_mf_TimeScaleKept) = 1.0f;
}

void Menus_fn_OpenPauseMenu(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    Menus_fn_PauseGame(me);
    Int(self, Menus_mi_InputLock) = kInputLockFrames;
    // This flag makes the visuals raise the backdrop, and the fade-in track set below waits for
    // that.
    Int(self, Menus_mb_MenuOpen) = 1;
    RUXA_PauseFamily(kMusicFamily);
    SetTrack3(kRefFadeInPauseMenu);
}

// Starts the close but does not resume the game: the world stays paused until the backdrop has
// faded out and Menus_trk_FadeOutAndResume runs.
void Menus_fn_ClosePauseMenu(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    AI_EvalFunc_SEQClose_C(-1, 1);
    Int(self, Menus_mi_InputLock) = kInputLockFrames;
    if (Int(self, Menus_mb_MenuOpen)) {
        Menus_fn_StopPreviewSound(me);
        Menus_fn_StopPreviewVoice(me);
        int32_t voice = -1;
        // The preview voice was stopped and its handle cleared just above, so a voice found here
        // is the hint. The call also resets a finished hint's handle to -1.
        Menus_fn_GetPlayingVoice(me, &voice);
        if (voice != -1 && !AI_EvalFunc_SNDVoiceQueueIsEmpty_C() && Int(self, Menus_mi_HintHandle) != -1) StopHint(self);
        AI_EvalFunc_SNDEventPlay_C(me, kMusicFamily, AI_SoundEvent(kCloseSound));
        Int(self, Menus_mb_MenuOpen) = 0;
    }
    SetTrack3(kRefFadeOutAndResume);
}

// The quick way out for a restart: no fade-out track is set and Menus_fn_ResumeGame is not called.
// Time runs again, but the deactivated objects, the kept time scale and the recorder stay as the
// pause left them. The message track follows it with a restart through the global object.
void Menus_fn_LeavePauseMenu(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    AI_EvalFunc_SEQClose_C(-1, 1);
    Int(self, Menus_mi_InputLock) = kInputLockFrames;
    if (Int(self, Menus_mb_MenuOpen)) {
        AI_EvalFunc_INOButtonsClear_C(0);
        AI_EvalFunc_SNDEventPlay_C(me, kMusicFamily, AI_SoundEvent(kCloseSound));
        int32_t voice = -1;
        Menus_fn_GetPlayingVoice(me, &voice);
        if (voice != -1 && Int(self, Menus_mi_HintHandle) != -1) StopHint(self);
        Int(self, Menus_mb_MenuOpen) = 0;
        AI_EvalFunc_TIMEResume_C();
    }
    // Outside the test on purpose of order: voices are stopped even when no menu was open.
    AI_EvalFunc_SNDVoiceStop_C();
}

void Menus_fn_OpenInGameMenu(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    // From here on the pause watch ignores the pause button, so this page cannot be dismissed with
    // it.
    Int(self, Menus_mb_RestartMenu) = 1;
    // With a menu already up the game is paused and the backdrop shown, so the page is started
    // directly. Pausing again would overwrite the kept time scale.
    if (Int(self, Menus_mb_MenuOpen)) {
        AI_EvalFunc_SEQStart_C(Int(self, Menus_mi_RestartPage), 1, 3);
        Menus_fn_PlayPauseHint(me);
        return;
    }
    // Stopped rather than just paused, so the later resume does not bring back sounds from before
    // the restart menu.
    RUXA_StopFamily(kVoiceFamily);
    RUXA_StopFamily(kEffectFamily);
    Menus_fn_PauseGame(me);
    Int(self, Menus_mb_MenuOpen) = 1;
    int32_t fight = 0;
    // Without a director the answer stays 0 and music state 0 is stopped as well; a nonzero answer
    // leaves that state alone.
    if (OBJ_tdst_GameObject* director = Object(kRefDirector)) ActorDirector_fn_bEndCombatMusic(director, &fight);
    if (fight == 0) AI_EvalFunc_SNDMusicStateStop_C(0);
    AI_EvalFunc_SNDMusicStateStop_C(6);
    SetTrack3(kRefFadeInRestartMenu);
}

void Menus_fn_UpdateMenuVisuals(OBJ_tdst_GameObject* me, int32_t jump) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    // Remembers the state last applied, so the effect flags are set when the menu opens or closes
    // and not on every call.
    int32_t& shown = Int(self, Menus_mb_VisualsOn);
    if (Int(self, Menus_mb_MenuOpen)) {
        if (shown == 0) {
            AI_EvalFunc_GFXFlagsSet_C(me, Int(self, Menus_mi_MenuEffect), 0, 1);
            for (int32_t i = 0; i < 5; ++i) {
                OBJ_tdst_GameObject* holder = AI_pst_LiveObject(uint32_t(Elem(self, Menus_ao_EffectObjects, i)));
                if (!holder) continue;
                AI_EvalFunc_ACTActionSet_C(holder, 0);
                // Each holder has its own effect id, from 87 for index 0 to 91 for index 4; a
                // holder that is not live is skipped.
                AI_EvalFunc_GFXFlagsSet_C(holder, 87 + i, 0, 1);
            }
        }
        shown = 1;
    } else {
        if (shown) {
            AI_EvalFunc_GFXFlagsSet_C(me, Int(self, Menus_mi_MenuEffect), 0, 0);
            for (int32_t id : {87, 88, 89, 90, 91, 65, 66}) AI_EvalFunc_GFXFlagsSet_C(me, id, 0, 0);
        }
        shown = 0;
    }
    const int32_t backdrop = Int(self, Menus_mi_BackdropEffect);
    float t = shown == 1 ? 1.0f : 0.0f;
    // The target is passed by value and the result comes back through the same variable, so t
    // holds the next opacity afterwards. With jump set the step is skipped and the target applies
    // at once.
    if (!jump) GameInterfaceManager_fn_fApproach(me, &t, BackdropOpacity(me, self), t, kBackdropStep);
    AI_EvalFunc_GFXFloatParamSet_C(me, backdrop, 23005, t);
    // The backdrop stays on during the fade-out, for example at 0.17, and goes off when the
    // opacity reaches 0, the same value the fade-out track waits for.
    AI_EvalFunc_GFXFlagsSet_C(me, backdrop, 0, t > 0.0f ? 1 : 0);
}

void Menus_fn_PlayPauseHint(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1);
    Ref(self, Menus_mo_HintCompanion) = Owner(companion);
    int32_t* phase_word = GameStateWord(GameState_mi_HintPhase);
    int32_t* a = GameStateWord(GameState_mi_HintCountA);
    int32_t* b = GameStateWord(GameState_mi_HintCountB);
    int32_t* c = GameStateWord(GameState_mi_HintCountC);
    int32_t* d = GameStateWord(GameState_mi_HintFlag);
    int32_t* map_word = GameStateWord(GameState_mk_CurrentMap);
    // If one of these words is unavailable no hint is chosen, and the counters stay untouched.
    if (!phase_word || !a || !b || !c || !d || !map_word) return;
    const int32_t phase = *phase_word;
    if (phase == 8) return;
    const uint32_t map = uint32_t(*map_word);
    // One draw serves the whole choice, so the thresholds below are compared with the same number.
    const float x = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    int32_t kind = 0;
    if (OBJ_tdst_GameObject* hero = Object(kRefPlayer)) Tarvo_fn_iGetHintKind(hero, &kind);
    int32_t out_of_play = 0;
    if (companion) Nalith_fn_bIsOutOfPlay(companion, &out_of_play);
    uint32_t event = 0;
    // The two counts can start below zero. With a = -2 and b = -1 in phase 1 the sum is -3, so
    // this line plays and a becomes -1; next time the sum is -2 and the test fails.
    if (*a + *b < -2 && (phase == 1 || phase == 2)) {
        event = 0xF00B0015u;
        ++*(phase == 1 ? a : b);
    } else if (phase == 1 && *a == 0 && map != 0x2200B5AFu) {
        // Needs a count of exactly 0 and raises it to 1, so the line is not repeated unless the
        // count is set back.
        event = 0xF00B001Fu;
        ++*a;
    } else if (phase == 2 && *b == 0 && map == 0x2200B675u) {
        event = 0xF00B0020u;
        ++*b;
    } else if (phase == 3 && *c < 0 && map == 0x4D0006E2u) {
        // A count of -2 plays one line and becomes -1, which plays the other and becomes 0; after
        // that the general lines take over. Below -2 nothing plays and the count stays.
        if (*c == -2) event = 0xF00B000Fu;
        else if (*c == -1) event = 0xF00B000Du;
        if (event) ++*c;
    } else if (phase >= 4 && phase <= 7) {
        // The first line depends on the flag, phase and map alone. Failing that, the draw gives
        // 0xF00B001B about one time in five and 0xF00B0017 otherwise.
        event = (*d == 0 && phase != 7 && map != 0x4D000A1Eu) ? 0xF00B0021u : x < 0.2f ? 0xF00B001Bu : 0xF00B0017u;
    } else {
        // With the companion out of play, a draw of 0.1 gives 0xF00B0018 and 0.7 gives 0xF00B0017,
        // so the lines by hint kind cannot come up. In play, 0.1 chooses by kind and 0.3 gives
        // 0xF00B0017.
        if (out_of_play && x < 0.5f) {
            event = 0xF00B0018u;
        } else {
            if (x >= 0.2f) event = 0xF00B0017u;
            else event = kind == 0 ? 0xF00B001Du : kind == 1 ? 0xF00B0019u : kind == 2 ? 0xF00B001Eu : 0xF00B001Au;
            // Phase 3 counts these lines too, so a negative count can also climb on another map;
            // the out-of-play line leaves it alone.
            if (phase == 3) ++*c;
        }
    }
    // The handle is kept so that closing the menu can stop the hint. When no line was chosen the
    // earlier handle stands.
    if (event) Int(self, Menus_mi_HintHandle) = AI_EvalFunc_SNDEventPlayKeep_C(me, kVoiceFamily, event);
}

void Menus_fn_GetPlayingVoice(OBJ_tdst_GameObject* me, int32_t* out) {
    AI_ProcedureContext context(me);
    *out = -1;
    AI_Instance* self = Self(me);
    if (!self) return;
    // The preview voice comes first; while it plays, the hint's handle is neither reported nor
    // checked.
    const int32_t preview = Int(self, Menus_mi_VoicePreview);
    if (preview != -1 && RUXA_IsSoundPlaying(preview)) {
        *out = preview;
        return;
    }
    // Held by reference so that a finished hint is forgotten here, which the callers' later tests
    // against -1 build on.
    int32_t& hint = Int(self, Menus_mi_HintHandle);
    if (hint != -1 && RUXA_IsSoundPlaying(hint)) *out = hint;
    else hint = -1;
}

void Menus_fn_StopPreviewSound(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    AI_Instance* self = Self(me);
    if (!self || Int(self, Menus_mi_MusicPreview) == -1) return;
    // The music preview is ended by playing the close event, where the voice preview is stopped by
    // its handle. Clearing the handle makes a second call do nothing.
    AI_EvalFunc_SNDEventPlay_C(me, kMusicFamily, AI_SoundEvent(kCloseSound));
    Int(self, Menus_mi_MusicPreview) = -1;
}

void Menus_fn_StopPreviewVoice(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    AI_Instance* self = Self(me);
    if (!self || Int(self, Menus_mi_VoicePreview) == -1) return;
    RUXA_StopSound(Int(self, Menus_mi_VoicePreview), 0.5f);
    Int(self, Menus_mi_VoicePreview) = -1;
}

void Menus_fn_UpdateFrameStep(OBJ_tdst_GameObject* me) {
    AI_ProcedureContext context(me);
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return;
    int32_t& done = Int(self, Menus_mb_FrameStepDone);
    int32_t& suppressed = Int(self, Menus_mb_FrameStepSuppressed);
    if (Int(self, Menus_mb_FrameStepRequest) &&
        AI_EvalFunc_TIMEElapsed_C(Float(self, Menus_mf_FrameStepRequestTime), 0.2f) &&
        AI_EvalFunc_GFXDisplayValueGet_C() == 0.0f) {
        // The request is left standing while the step is already done, and is served once the done
        // flag has been cleared.
        if (done) return;
        Float(self, Menus_mf_FrameStepRequestTime) = 0.0f;
        Int(self, Menus_mb_FrameStepRequest) = 0;
        // A request overrides the suppression. Setting done here also keeps the timed case below
        // from setting the flag a second time in this call.
        suppressed = 0;
        done = 1;
        AI_EvalFunc_INOFrameStepFlagSet_C(1);
    }
    if (done == 0 && suppressed == 0 && AI_EvalFunc_TIMEElapsed_C(Float(self, Menus_mf_FrameStepTime), 2.5f)) {
        OBJ_tdst_GameObject* hero = Object(kRefPlayer);
        AI_Instance* h = hero ? AI_pst_GetInstance(hero) : nullptr;
        // The block must reach 4 bytes past the variable's offset for the 32-bit read to be in
        // range. If the hero is missing or pad input is off, done stays 0 and the next call tries
        // again.
        if (AI_b_InstanceHasBlock(h, Tarvo_mb_PadInputEnabled + 4) && aivars::Int(h, Tarvo_mb_PadInputEnabled)) {
            done = 1;
            AI_EvalFunc_INOFrameStepFlagSet_C(1);
        }
    }
}
