/*
 * Runs a camera trigger as a state machine kept in mi_State and spread over three tracks. The
 * arming track empties the messages and passes to the main track, which waits for a start in state
 * 0 and for an end in state 1; the hold track runs the timed states between them. State and track
 * have to agree, because the main track clears itself in a state it does not handle. A use is
 * counted only when the target is finally released, after which the arming track decides whether
 * another may begin. Separate tracks save and restore the uses left.
 */
#include "GameScripts/Camera/CAMtrigger.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "GameScripts/Camera/CINmodel.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_State", CameraTrigger_mi_State, T::Int},
    {"mi_TimerRunning", CameraTrigger_mi_TimerRunning, T::Int},
    {"mi_UsesLeft", CameraTrigger_mi_UsesLeft, T::Int},
    {"mi_WorldFrozen", CameraTrigger_mi_WorldFrozen, T::Int},
    {"mf_StateTime", CameraTrigger_mf_StateTime, T::Float},
    {"mi_WaitSequence", CameraTrigger_mi_WaitSequence, T::Int},
    {"mi_StartWait", CameraTrigger_mi_StartWait, T::Int},
    {"mi_EndParam", CameraTrigger_mi_EndParam, T::Int},
    {"mi_EndWait", CameraTrigger_mi_EndWait, T::Int},
    {"mf_TimerStart", CameraTrigger_mf_TimerStart, T::Float},
    {"mi_FreezeWorld", CameraTrigger_mi_FreezeWorld, T::Int},
    {"mi_TransitionEffect", CameraTrigger_mi_TransitionEffect, T::Int},
    {"mi_SnapEffect", CameraTrigger_mi_SnapEffect, T::Int},
    {"mf_ShotTime", CameraTrigger_mf_ShotTime, T::Float},
    {"mi_EndKey", CameraTrigger_mi_EndKey, T::Int},
    {"mi_TargetMode", CameraTrigger_mi_TargetMode, T::Int},
    {"mf_StartDelay", CameraTrigger_mf_StartDelay, T::Float},
    {"mi_LockPad", CameraTrigger_mi_LockPad, T::Int},
    {"mk_Target", CameraTrigger_mk_Target, T::Object},
    {"mk_KeepAwake", CameraTrigger_mk_KeepAwake, T::Object, CameraTrigger_mk_KeepAwake_Count},
    {"mi_SnapOnAltZone", CameraTrigger_mi_SnapOnAltZone, T::Int},
    {"mi_OwnerKey", CameraTrigger_mi_OwnerKey, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mk_Sender", CameraTrigger_mk_Sender, T::Object},
    {"mf_HoldTime", CameraTrigger_mf_HoldTime, T::Float},
    {"mi_EndMode", CameraTrigger_mi_EndMode, T::Int},
    {"mf_MinMessageValue", CameraTrigger_mf_MinMessageValue, T::Float},
    {"mi_SnapFlags", CameraTrigger_mi_SnapFlags, T::Int},
    {"mi_StartKey", CameraTrigger_mi_StartKey, T::Int},
    {"mf_AltZoneDelay", CameraTrigger_mf_AltZoneDelay, T::Float},
    {"mf_EndDelay", CameraTrigger_mf_EndDelay, T::Float},
    {"mf_ApproachTime", CameraTrigger_mf_ApproachTime, T::Float},
    {"mi_ShotEffect", CameraTrigger_mi_ShotEffect, T::Int},
};
// clang-format on

constexpr uint32_t kPlayerKey = 0xCC000431u;
constexpr uint32_t kStartSound = 0xF006009Cu;
constexpr int32_t kEffectsFamily = 2;
constexpr int32_t kFlashColour = 0xFFFFFF;
// Extended-record flag the trigger's data must carry (the rewind keeps it).
constexpr uint32_t kRewindFlag = 0x1000u;
// Identity flags of the objects a freeze stops, in this order.
constexpr uint32_t kFreezeFirst = 0x20u;
constexpr uint32_t kFreezeThen = 0x2u;
// A hold of this length or less releases at once.
constexpr float kNoHold = 0.001f;
// Seconds the trigger waits after a hanging sequence before it goes on.
constexpr float kAfterHangWait = 2.0f;
constexpr float kAfterHangHead = 3.0f;

// Indexes into kRefs and into the resolved values of g_refs. The order here and the order of the
// rows in kRefs must stay the same, with kRefCount last because it sizes both.
enum : int {
    kCamera,
    kVcr,
    kManager,
    kPlayer,
    kZoneModel,
    kIgnoredModel,
    kHangModel,
    kArm,
    kMain,
    kHold,
    kStartSoundRef,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Camera_C_ObjectKey},
    {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_GameObject, CAM_Manager_C_ObjectKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_Model, CameraZone_C_ModelKey},
    {AI_REF_Model, CameraTrigger_C_Key_IgnoredSenderModel},
    {AI_REF_Model, CameraTrigger_C_Key_HangSequenceModel},
    {AI_REF_Function, CameraTrigger_C_Key_trk_Arm},
    {AI_REF_Function, CameraTrigger_C_Key_trk_Main},
    {AI_REF_Function, CameraTrigger_C_Key_trk_Hold},
    {AI_REF_SoundEvent, kStartSound},
};
// Resolved values of kRefs. Tracks refresh them through Current, and the procedures that read them
// call Refresh themselves, so a new procedure that uses Ref or g_refs has to do the same.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

void Refresh() { AI_ProcedureRefresh(g_refs, g_stamp); }
OBJ_tdst_GameObject* Ref(int ref) { return CAM_pst_ObjectRef(g_refs.aul_Values[ref]); }
AI_Function* Function(int ref) { return CAM_pst_FunctionRef(g_refs.aul_Values[ref], kRefs[ref].ul_Key); }
uint32_t Address(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// The running trigger: its object and its variables.
struct Trigger {
    // v is null when the object has no suitable variables; the Trigger then tests false and each
    // track ends without touching anything.
    OBJ_tdst_GameObject* me = nullptr;
    AI_Instance* v = nullptr;
    explicit operator bool() const { return v != nullptr; }
    // The accessors return references into the variable buffer at a byte offset, so assigning
    // through them changes the trigger's stored state even though the Trigger itself is const.
    int32_t& I(int32_t offset) const { return CAM_Int(v, offset); }
    float& F(int32_t offset) const { return CAM_Float(v, offset); }
    uint32_t& R(int32_t offset) const { return CAM_Ref(v, offset); }
    // Resolved again on each call instead of being kept, so a target can be gone from one step to
    // the next and callers test for null.
    OBJ_tdst_GameObject* Target() const { return AI_pst_LiveObject(R(CameraTrigger_mk_Target)); }
    // ShowTarget and ReleaseTarget treat a target that is not a zone as a cinematic.
    bool TargetIsZone() const { return LevelObj_bModelIs(Target(), g_refs.aul_Values[kZoneModel]); }
};

// Works from the engine's current object, so it belongs in tracks; procedures receive their
// trigger as an argument and look up its variables from that.
Trigger Current() {
    Refresh();
    Trigger t;
    t.me = AI_gpst_CurrentGameObject;
    t.v = CAM_pst_OwnVars(t.me, CameraTrigger_C_BufferSize);
    return t;
}

float Now() { return AI_EvalFunc_TIMEGet_C(); }

void SetPad(int32_t enabled) {
    if (OBJ_tdst_GameObject* player = Ref(kPlayer)) Tarvo_fn_SetPadInputEnabled(player, enabled);
}

void SetDisplay(float value) {
    if (OBJ_tdst_GameObject* camera = Ref(kCamera)) Camera_fn_SetDisplayTransition(camera, value);
}

// Without a camera object the flag keeps its 0 and the answer is no combat.
bool InCombat() {
    int32_t combat = 0;
    if (OBJ_tdst_GameObject* camera = Ref(kCamera)) Camera_fn_bIsInCombat(camera, &combat);
    return combat == 1;
}

AI_Instance* CameraVars() { return CAM_pst_OwnVars(Ref(kCamera), Camera_C_BufferSize); }

void RaiseRewindLock() {
    if (OBJ_tdst_GameObject* vcr = Ref(kVcr)) VCR_Manager_fn_RaiseRewindLock(vcr, CameraTrigger_C_RewindLock);
}

// The calling function carries on after this, which the release paths use to raise the rewind lock
// once the track has been changed.
void GoTo(int ref) { AI_EvalFunc_AITrackCurChange_C(Function(ref)); }

// Shows the target: a zone becomes the camera's, a cinematic starts for
// this trigger.
void ShowTarget(const Trigger& t, int32_t no_cut) {
    OBJ_tdst_GameObject* target = t.Target();
    if (!target) return;
    // no_cut matters for zones only. A zone is told which trigger activates it by engine address,
    // while a cinematic receives the trigger object itself.
    if (t.TargetIsZone()) {
        CameraZone_fn_ActivateForTrigger(target, Address(t.me), no_cut);
    } else {
        Cinematic_fn_StartForTrigger(target, t.me);
    }
}

// keep and no_change are passed to a zone alone; a cinematic gets a plain stop request whatever
// their values.
void ReleaseTarget(const Trigger& t, int32_t keep, int32_t no_change) {
    OBJ_tdst_GameObject* target = t.Target();
    if (!target) return;
    if (t.TargetIsZone()) {
        CameraZone_fn_ReleaseForTrigger(target, Address(t.me), keep, no_change);
    } else {
        Cinematic_fn_RequestStop(target);
    }
}

// Counts down only from a positive number. A negative count is left as it is and still passes the
// arming test for non-zero, so such a trigger can be used without limit, while 1 becomes 0 and
// ends it.
void UseOne(const Trigger& t) {
    if (t.I(CameraTrigger_mi_UsesLeft) > 0) --t.I(CameraTrigger_mi_UsesLeft);
}

// Combat alone decides here, whereas the start of a use also asks mi_FreezeWorld. The flag is set
// so that the direct release in MainHeld knows it has to unfreeze.
void FreezeIfInCombat(const Trigger& t) {
    if (!InCombat()) return;
    t.I(CameraTrigger_mi_WorldFrozen) = 1;
    CameraTrigger_fn_FreezeWorld(t.me);
}

// The approach through a camera transition towards the target.
void StartApproach(const Trigger& t, int32_t up_in_camera_space) {
    if (OBJ_tdst_GameObject* camera = Ref(kCamera)) {
        Camera_fn_StartTransitionToObject(camera, t.R(CameraTrigger_mk_Target), t.F(CameraTrigger_mf_ApproachTime),
                                          t.I(CameraTrigger_mi_TransitionEffect), up_in_camera_space);
    }
}

// Back to waiting for the end: messages allowed and emptied, state 1 and
// the main track.
void Tail(const Trigger& t) {
    // Messages that arrived during the hold are dropped, otherwise MainHeld could take an old one
    // as the end request on its first run.
    AI_EvalFunc_MSGBoxEnable_C(t.me);
    AI_EvalFunc_MSGBoxEmpty_C(t.me);
    t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateHeld;
    GoTo(kMain);
}

// The wait for an alternative zone before the target shows.
void StartAltZoneWait(const Trigger& t) {
    // This wait is measured from mf_StateTime, not from mf_TimerStart, and the hold track compares
    // it with mf_AltZoneDelay.
    SetDisplay(t.I(CameraTrigger_mi_SnapOnAltZone) ? Camera_C_DisplayTransitionHeld : 0.0f);
    t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateAltZoneWait;
    t.F(CameraTrigger_mf_StateTime) = Now();
    GoTo(kHold);
}

// The release that ends a use: back to state 0 through the arming track.
void FinishUse(const Trigger& t) {
    // Sets the state and counts the use but does not change the track; each caller follows with
    // GoTo(kArm), where the reduced count is tested.
    t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateWaitStart;
    UseOne(t);
}

// The comparison is strict: a length of 0 has elapsed only once the clock has moved past the start
// time.
bool Elapsed(float since, float seconds) { return Now() - since > seconds; }

// The start has two phases held in mi_StartWait: 0 polls for the start message, 1 waits out the
// start delay. With a delay of 2 and a message at time 10, phase 1 begins at 10 and the use starts
// on the first run after 12. Without a delay the start goes through in the run that found the
// message.
void MainWaitStart(const Trigger& t) {
    int32_t ok = 0;
    if (t.I(CameraTrigger_mi_StartWait) == 0) {
        CameraTrigger_fn_bWaitMessage(t.me, &ok, t.I(CameraTrigger_mi_StartKey));
        if (ok && t.F(CameraTrigger_mf_StartDelay) != 0.0f) {
            t.F(CameraTrigger_mf_TimerStart) = Now();
            t.I(CameraTrigger_mi_TimerRunning) = 1;
            t.I(CameraTrigger_mi_StartWait) = 1;
            // Withdraws the success so that the code below does not start the use until the delay
            // has passed.
            ok = 0;
        }
    } else if (t.I(CameraTrigger_mi_StartWait) == 1) {
        CameraTrigger_fn_bTimerElapsed(t.me, &ok, t.F(CameraTrigger_mf_StartDelay));
        if (ok && t.I(CameraTrigger_mi_TimerRunning)) {
            t.I(CameraTrigger_mi_TimerRunning) = 0;
            t.I(CameraTrigger_mi_StartWait) = 0;
        }
    }
    // The wait for the start message may have stored that message's parameter here. Clearing it
    // keeps MainHeld from taking it for the end message's parameter, where a non-zero value forces
    // an immediate release.
    t.I(CameraTrigger_mi_EndParam) = 0;
    if (!ok) return;
    OBJ_tdst_GameObject* camera = Ref(kCamera);
    if (camera && AI_MainActorObject(t.R(CameraTrigger_mk_Sender)) == camera) Camera_fn_SetTimeScale(camera, 1.0f, 1);
    if (t.I(CameraTrigger_mi_FreezeWorld) && InCombat()) t.I(CameraTrigger_mi_WorldFrozen) = 1;
    if (t.I(CameraTrigger_mi_WorldFrozen)) CameraTrigger_fn_FreezeWorld(t.me);
    if (t.I(CameraTrigger_mi_LockPad)) SetPad(0);
    // Set by the message wait when the second object is of the hanging sequence's model. The
    // freeze and the pad lock are already in force, but choosing how to show the target is put off
    // to the hold track's after-hang state.
    if (t.I(CameraTrigger_mi_WaitSequence)) {
        t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateWaitHang;
        GoTo(kHold);
        return;
    }
    AI_Instance* cam = CameraVars();
    if (cam && CAM_Int(cam, Camera_mi_SubMode) == 1) {
        AI_EvalFunc_GFXType25Create_C(t.me, kFlashColour, 0.0f, 0.2f, 0.3f);
        if (const uint32_t sound = g_refs.aul_Values[kStartSoundRef]) AI_EvalFunc_SNDEventPlay_C(t.me, kEffectsFamily, sound);
        // Clearing the delay closes the alternative zone branch below, so the target or its
        // approach begins in this same run.
        t.F(CameraTrigger_mf_AltZoneDelay) = 0.0f;
    }
    if (camera) Camera_fn_StartExternalTrack(camera);
    const bool alternative = cam && AI_pst_LiveObject(CAM_Ref(cam, Camera_mk_AlternativeZone)) != nullptr;
    const int32_t mode = t.I(CameraTrigger_mi_TargetMode);
    // A pending delay comes before the target mode. Without an alternative zone the delay is
    // ignored and the target is shown directly, even in mode 1, so an approach needs both mode 1
    // and an alternative zone.
    if (alternative && t.F(CameraTrigger_mf_AltZoneDelay) > 0.0f) {
        StartAltZoneWait(t);
    } else if (mode == 0 || !alternative) {
        ShowTarget(t, 0);
        t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateHeld;
        // The arming track leaves mi_State alone: it empties the messages and returns to the main
        // track, which then continues in the held state. As the use is not counted yet, the last
        // one still passes the arming test.
        GoTo(kArm);
    } else if (mode == 1) {
        StartApproach(t, t.TargetIsZone() ? 1 : 0);
        t.F(CameraTrigger_mf_TimerStart) = Now();
        t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateApproach;
        GoTo(kHold);
    }
}

// Mirrors the start: mi_EndWait 0 polls for the end message and 1 waits out mf_EndDelay. Once the
// end is due, the end mode and the message's parameter choose between a closing shot, an immediate
// release and a release followed by a hold.
void MainHeld(const Trigger& t) {
    if (t.I(CameraTrigger_mi_EndWait) == 0) {
        int32_t ok = 0;
        CameraTrigger_fn_bWaitMessage(t.me, &ok, t.I(CameraTrigger_mi_EndKey));
        if (!ok) return;
        if (t.F(CameraTrigger_mf_EndDelay) != 0.0f) {
            t.I(CameraTrigger_mi_TimerRunning) = 1;
            t.I(CameraTrigger_mi_EndWait) = 1;
            t.F(CameraTrigger_mf_TimerStart) = Now();
            return;
        }
    } else if (t.I(CameraTrigger_mi_EndWait) == 1) {
        int32_t ok = 0;
        CameraTrigger_fn_bTimerElapsed(t.me, &ok, t.F(CameraTrigger_mf_EndDelay));
        if (!ok) return;
        if (t.I(CameraTrigger_mi_TimerRunning)) {
            t.I(CameraTrigger_mi_TimerRunning) = 0;
            t.I(CameraTrigger_mi_EndWait) = 0;
        }
    } else {
        return;
    }
    const int32_t end_mode = t.I(CameraTrigger_mi_EndMode);
    const int32_t param = t.I(CameraTrigger_mi_EndParam);
    OBJ_tdst_GameObject* camera = Ref(kCamera);
    AI_Instance* cam = CameraVars();
    const bool zone = t.TargetIsZone();
    // A closing shot is used only when the end message carried no parameter. The target is not
    // released here; the hold track does that when mf_ShotTime has passed.
    if (end_mode == 1 && param == 0) {
        if (t.I(CameraTrigger_mi_LockPad)) SetPad(0);
        if (camera) {
            Camera_fn_StartTransitionToShot(camera, t.F(CameraTrigger_mf_ShotTime), t.I(CameraTrigger_mi_ShotEffect), 11,
                                            zone ? 1 : 2);
        }
        if (t.I(CameraTrigger_mi_SnapEffect)) SetDisplay(Camera_C_DisplayTransitionHeld);
        t.F(CameraTrigger_mf_TimerStart) = Now();
        FreezeIfInCombat(t);
        t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateShot;
        GoTo(kHold);
        return;
    }
    // Mode 1 without a parameter has been dealt with above, so this catches the remaining non-zero
    // modes: the end message is used up and the trigger stays held until one with a non-zero
    // parameter comes.
    if (end_mode != 0 && param == 0) return;
    // A non-zero parameter overrides both the end mode and the hold time. With a hold of 3,
    // parameter 0 goes on to the timed hold below, while parameter 1 releases everything in this
    // run.
    if (t.F(CameraTrigger_mf_HoldTime) <= kNoHold || param != 0) {
        ReleaseTarget(t, 0, 0);
        // Only a cinematic is followed by placing the camera in its zone.
        if (!zone && t.Target() && camera) Camera_fn_PlaceInZone(camera);
        FinishUse(t);
        if (t.I(CameraTrigger_mi_WorldFrozen)) CameraTrigger_fn_UnfreezeWorld(t.me);
        if (t.I(CameraTrigger_mi_LockPad)) SetPad(1);
        if (t.I(CameraTrigger_mi_SnapEffect)) SetDisplay(0.0f);
        if (cam) CAM_Int(cam, Camera_mi_ModeRestart) = 1;
        GoTo(kArm);
        RaiseRewindLock();
        return;
    }
    // Here the target is released with keep set, and the rest of the ending, meaning the use
    // count, the unfreeze and the pad, waits for the after-release state, mf_HoldTime later.
    ReleaseTarget(t, 1, 0);
    FreezeIfInCombat(t);
    t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateAfterRelease;
    t.F(CameraTrigger_mf_StateTime) = Now();
    if (cam) CAM_Int(cam, Camera_mi_ModeRestart) = 1;
    GoTo(kHold);
}

}  // namespace

const AI_tdst_ModelLayout CameraTrigger_gst_Layout = {"CameraTrigger", 0, CameraTrigger_C_BufferSize, kVars};

// Checks the variable set against the layout, not just its presence, so that other code cannot
// read these offsets from an object running a different model.
AI_Instance* CameraTrigger_pst_Vars(OBJ_tdst_GameObject* o) {
    AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    return instance && AI_b_InstanceCarriesLayout(instance, CameraTrigger_gst_Layout) ? instance : nullptr;
}

// ------------------------------------------------------------------ tracks

int32_t CameraTrigger_trk_Arm() {
    const Trigger t = Current();
    if (!t) return AI_C_CodeCompiledEnd;
    // Only a report; arming continues without the flag.
    if (!AI_EvalFunc_OBJExtFlags2Test_C(t.me, kRewindFlag)) AI_DiagError("Camera trigger: the rewind flag 0x1000 is not set");
    // Non-zero lets negative counts through as unlimited. With no uses or no live target the track
    // is cleared, and the trigger stays idle until something gives it a track again.
    if (t.I(CameraTrigger_mi_UsesLeft) != 0 && t.Target()) {
        AI_EvalFunc_MSGBoxEnable_C(t.me);
        AI_EvalFunc_MSGBoxEmpty_C(t.me);
        t.F(CameraTrigger_mf_TimerStart) = Now();
        GoTo(kMain);
    } else {
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CameraTrigger_trk_Main() {
    const Trigger t = Current();
    if (!t) return AI_C_CodeCompiledEnd;
    // Looked for before the state step, because the message wait takes messages off the box while
    // it searches for its key and would discard this one.
    if (AI_EvalFunc_MSGFind_C(t.me, 7, 1) >= 0) CameraTrigger_fn_SaveUses(t.me);
    switch (t.I(CameraTrigger_mi_State)) {
        case CameraTrigger_C_StateWaitStart:
            MainWaitStart(t);
            break;
        case CameraTrigger_C_StateHeld:
            MainHeld(t);
            break;
        // The other states belong to the hold track.
        default:
            AI_EvalFunc_AITrackCurClear_C();
            break;
    }
    return AI_C_CodeCompiledEnd;
}

// Runs the states that wait for time or for the hanging sequence. The approach and the shot are
// measured from mf_TimerStart, and the alternative zone wait, the after-release hold and the
// after-hang wait from mf_StateTime, so code that enters a state must set the matching clock.
int32_t CameraTrigger_trk_Hold() {
    const Trigger t = Current();
    if (!t) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* camera = Ref(kCamera);
    const bool lock = t.I(CameraTrigger_mi_LockPad) != 0;
    const int32_t mode = t.I(CameraTrigger_mi_TargetMode);
    switch (t.I(CameraTrigger_mi_State)) {
        case CameraTrigger_C_StateAltZoneWait:
            if (!Elapsed(t.F(CameraTrigger_mf_StateTime), t.F(CameraTrigger_mf_AltZoneDelay))) break;
            if (mode == 0) {
                ShowTarget(t, 0);
                t.F(CameraTrigger_mf_TimerStart) = Now();
                Tail(t);
            } else if (mode == 1) {
                const bool zone = t.TargetIsZone();
                StartApproach(t, zone ? 1 : 0);
                const int32_t snap = t.I(CameraTrigger_mi_SnapFlags);
                AI_Instance* z = zone ? CAM_pst_OwnVars(t.Target(), CameraZone_C_BufferSize) : nullptr;
                // Marks the zone before ShowTarget activates it at the end of the approach. Only
                // values 1 and 3 do this, and only on the way through the alternative zone wait.
                if (z && (snap == 1 || snap == 3)) CAM_Int(z, CameraZone_mi_TriggerSnap) = 1;
                t.F(CameraTrigger_mf_TimerStart) = Now();
                // No track change is needed, as the hold track is already running and picks up the
                // new state next time.
                t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateApproach;
            }
            break;
        case CameraTrigger_C_StateAfterRelease:
            if (Elapsed(t.F(CameraTrigger_mf_StateTime), t.F(CameraTrigger_mf_HoldTime))) {
                SetDisplay(0.0f);
                FinishUse(t);
                CameraTrigger_fn_UnfreezeWorld(t.me);
                if (lock) SetPad(1);
                GoTo(kArm);
                RaiseRewindLock();
            } else {
                // The held display and the pad lock are applied again on each run of the hold, so
                // a change made elsewhere in the meantime does not last.
                if (t.I(CameraTrigger_mi_SnapEffect)) SetDisplay(Camera_C_DisplayTransitionHeld);
                if (lock) SetPad(0);
            }
            break;
        case CameraTrigger_C_StateApproach:
            if (!Elapsed(t.F(CameraTrigger_mf_TimerStart), t.F(CameraTrigger_mf_ApproachTime))) break;
            if (t.TargetIsZone()) {
                // The approach has already moved the view, so a zone is activated with no_cut set.
                // For a cinematic the display is put into its held state first.
                ShowTarget(t, 1);
            } else if (t.Target()) {
                SetDisplay(Camera_C_DisplayTransitionHeld);
                ShowTarget(t, 1);
            }
            // Reached even when the target has gone: the trigger still becomes held and waits for
            // its end message, so the use can finish.
            t.F(CameraTrigger_mf_TimerStart) = Now();
            Tail(t);
            break;
        case CameraTrigger_C_StateAfterHang:
            if (!Elapsed(t.F(CameraTrigger_mf_StateTime), kAfterHangWait)) break;
            if (camera) {
                AI_Message m = LevelObj_Message(118, 0, nullptr);
                AI_EvalFunc_MSGSend_C(camera, &m);
            }
            // Makes the choice that MainWaitStart put off. The delay is tested on its own here,
            // without asking whether the camera has an alternative zone.
            if (t.F(CameraTrigger_mf_AltZoneDelay) > 0.0f) {
                StartAltZoneWait(t);
            } else if (mode == 0) {
                ShowTarget(t, 0);
                t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateHeld;
                GoTo(kArm);
            } else if (mode == 1) {
                // The approach and the target begin in the same run, and Tail goes straight to the
                // held state without passing through the approach state.
                StartApproach(t, t.TargetIsZone() ? 1 : 0);
                ShowTarget(t, 1);
                t.F(CameraTrigger_mf_TimerStart) = Now() + t.F(CameraTrigger_mf_ApproachTime);
                Tail(t);
            }
            break;
        case CameraTrigger_C_StateShot:
            // Until the shot time has passed, the display is held whatever mi_SnapEffect says, and
            // the pad lock is renewed.
            if (!Elapsed(t.F(CameraTrigger_mf_TimerStart), t.F(CameraTrigger_mf_ShotTime))) {
                if (lock) SetPad(0);
                SetDisplay(Camera_C_DisplayTransitionHeld);
                break;
            }
            // Without a hold time the use ends here with a full release. Otherwise the target is
            // released with keep set and the after-release state, on this same track, finishes the
            // use. Both pass no_change, unlike the releases in MainHeld.
            if (t.F(CameraTrigger_mf_HoldTime) <= 0.0f) {
                ReleaseTarget(t, 0, 1);
                SetDisplay(0.0f);
                FinishUse(t);
                CameraTrigger_fn_UnfreezeWorld(t.me);
                if (lock) SetPad(1);
                GoTo(kArm);
                RaiseRewindLock();
            } else {
                ReleaseTarget(t, 1, 1);
                t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateAfterRelease;
                t.F(CameraTrigger_mf_StateTime) = Now();
            }
            break;
        case CameraTrigger_C_StateWaitHang: {
            // Starts at 0, so without a camera the sequence does not count as over and the trigger
            // goes on waiting.
            int32_t over = 0;
            if (camera) Camera_fn_bHangSequenceOver(camera, &over);
            if (over != 1) break;
            if (lock) SetPad(0);
            t.I(CameraTrigger_mi_State) = CameraTrigger_C_StateAfterHang;
            // The clock is set back by more than the 2 seconds the next state waits for. At time
            // 50 it stores 47, so the next run already sees 3 seconds and goes on.
            t.F(CameraTrigger_mf_StateTime) = Now() - kAfterHangHead;
            break;
        }
        default:
            break;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CameraTrigger_trk_SaveOnReset() {
    const Trigger t = Current();
    if (!t) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // Empties the whole box: messages other than type 7 with id 1 are taken off and dropped.
    while (AI_TakeNewestMessage(t.me, &m)) {
        if (m.i_Type == 7 && m.i_Id == 1) CameraTrigger_fn_SaveUses(t.me);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CameraTrigger_trk_Save() {
    const Trigger t = Current();
    if (t) CameraTrigger_fn_SaveUses(t.me);
    return AI_C_CodeCompiledEnd;
}

int32_t CameraTrigger_trk_Restore() {
    const Trigger t = Current();
    if (!t) return AI_C_CodeCompiledEnd;
    // A missing owner key is reported, but the restore is still tried.
    if (static_cast<uint32_t>(t.I(CameraTrigger_mi_OwnerKey)) == LevelObj_C_NoOwner)
        AI_DiagError("Camera trigger: the owner key is not set for this object");
    CameraTrigger_fn_RestoreUses(t.me);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ procedures

void CameraTrigger_fn_bWaitMessage(OBJ_tdst_GameObject* trigger, int32_t* out, int32_t key) {
    AI_ProcedureContext context(trigger);
    Refresh();
    *out = 0;
    AI_Instance* v = CAM_pst_OwnVars(trigger, CameraTrigger_C_BufferSize);
    if (!v) return;
    AI_Message m{};
    // Takes messages newest first until one matches, discarding those that do not; anything older
    // than the match stays for a later call. Three forms match: type 2 with the key as id, type
    // 213 with the key as id and a large enough value, and a message whose type is the key itself.
    while (AI_TakeNewestMessage(trigger, &m)) {
        const uint32_t sender = AI_MainActorResolve(m.pst_Sender.address());
        if (m.i_Type == 2) {
            if (m.i_Id != key) continue;
            CAM_Ref(v, CameraTrigger_mk_Sender) = sender;
            // Only this form carries a parameter into mi_EndParam. The other two leave the 0 that
            // MainWaitStart wrote, so they cannot force an immediate release.
            CAM_Int(v, CameraTrigger_mi_EndParam) = m.i_Param;
            CAM_Int(v, CameraTrigger_mi_WaitSequence) = 0;
            *out = 1;
            return;
        }
        if (m.i_Type == 213) {
            // Written as a negated comparison so that a NaN value is rejected too. With a minimum
            // of 5, a value of 5 passes and 4.9 is discarded.
            if (m.i_Id != key || !(m.f_Value1 >= CAM_Float(v, CameraTrigger_mf_MinMessageValue))) continue;
            CAM_Ref(v, CameraTrigger_mk_Sender) = sender;
            CAM_Int(v, CameraTrigger_mi_WaitSequence) = 0;
            *out = 1;
            return;
        }
        if (m.i_Type != key) continue;
        CAM_Ref(v, CameraTrigger_mk_Sender) = sender;
        // Ends the search with *out still 0. The message is used up and mk_Sender already names
        // its sender, but older messages are left for the next call.
        if (LevelObj_bModelIs(AI_pst_LiveObject(sender), g_refs.aul_Values[kIgnoredModel])) return;
        OBJ_tdst_GameObject* second = AI_pst_LiveObject(AI_MainActorResolve(m.pst_Object2.address()));
        CAM_Int(v, CameraTrigger_mi_WaitSequence) = LevelObj_bModelIs(second, g_refs.aul_Values[kHangModel]) ? 1 : 0;
        *out = 1;
        return;
    }
}

void CameraTrigger_fn_bTimerElapsed(OBJ_tdst_GameObject* trigger, int32_t* out, float seconds) {
    AI_ProcedureContext context(trigger);
    // Missing variables give 0, so a wait that depends on this does not end.
    AI_Instance* v = CAM_pst_OwnVars(trigger, CameraTrigger_C_BufferSize);
    *out = v && Elapsed(CAM_Float(v, CameraTrigger_mf_TimerStart), seconds) ? 1 : 0;
}

void CameraTrigger_fn_FreezeWorld(OBJ_tdst_GameObject* trigger) {
    AI_ProcedureContext context(trigger);
    Refresh();
    AI_Instance* v = CAM_pst_OwnVars(trigger, CameraTrigger_C_BufferSize);
    if (!v) return;
    // The two world-wide calls stop objects by identity flag; the calls after them exempt single
    // objects, so an object that must keep running during a freeze is added below them or to
    // mk_KeepAwake.
    AI_EvalFunc_WORObjectsDeactivate_C(0, kFreezeFirst);
    AI_EvalFunc_WORObjectsDeactivate_C(0, kFreezeThen);
    AI_EvalFunc_OBJActiveListRemove_C(trigger);
    AI_EvalFunc_OBJActiveListRemove_C(AI_pst_LiveObject(CAM_Ref(v, CameraTrigger_mk_Target)));
    AI_EvalFunc_OBJActiveListRemove_C(Ref(kManager));
    AI_EvalFunc_OBJActiveListRemove_C(Ref(kCamera));
    for (int32_t k = 0; k < CameraTrigger_mk_KeepAwake_Count; ++k)
        AI_EvalFunc_OBJActiveListRemove_C(AI_pst_LiveObject(CAM_RefAt(v, CameraTrigger_mk_KeepAwake, k)));
    AI_EvalFunc_OBJActiveListRemove_C(AI_MainActorObject(2));
}

void CameraTrigger_fn_UnfreezeWorld(OBJ_tdst_GameObject* trigger) {
    AI_ProcedureContext context(trigger);
    // The mask has all bits set, wider than the two flags used for freezing, and the trigger's
    // variables are not consulted, so calling it without an earlier freeze is possible.
    AI_EvalFunc_WORObjectsActivate_C(0, 0xFFFFFFFFu);
}

void CameraTrigger_fn_SaveUses(OBJ_tdst_GameObject* trigger) {
    AI_ProcedureContext context(trigger);
    AI_Instance* v = CAM_pst_OwnVars(trigger, CameraTrigger_C_BufferSize);
    // Nothing is written when the variables are missing or the owner key cannot be selected. The
    // restore selects by the same key and reads one integer, so the two must change together.
    if (!v || !LevelObj_bSaveSelect(static_cast<uint32_t>(CAM_Int(v, CameraTrigger_mi_OwnerKey)), nullptr)) return;
    LevelObj_StoreInt(CAM_Int(v, CameraTrigger_mi_UsesLeft));
}

void CameraTrigger_fn_RestoreUses(OBJ_tdst_GameObject* trigger) {
    AI_ProcedureContext context(trigger);
    AI_Instance* v = CAM_pst_OwnVars(trigger, CameraTrigger_C_BufferSize);
    if (!v || !LevelObj_bLoadSelect(static_cast<uint32_t>(CAM_Int(v, CameraTrigger_mi_OwnerKey)), nullptr)) return;
    // Read into a local first, so a failed read leaves the trigger's present count untouched
    // instead of setting it to 0.
    int32_t uses = 0;
    if (LevelObj_bReadInt(&uses)) CAM_Int(v, CameraTrigger_mi_UsesLeft) = uses;
}
