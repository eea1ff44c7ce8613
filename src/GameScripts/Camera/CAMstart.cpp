/*
 * Sets the camera's starting state, then turns the messages sent to it into words in its
 * variables, shake values and track changes. The start track clears the zones and hands over to
 * the message track, whose handlers mostly leave requests for the supervisor and the modes to pick
 * up. Sequence requests pass one gate, Camera_fn_bCanStartSequence, so a waiting request is not
 * overwritten. The time effect has one holder, claimed by clearing its free word. The message
 * handlers read the cache that the message track refreshes, so they belong to that track alone.
 */
#include "GameScripts/Camera/CAMstart.h"

#include <bit>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMcameraZones.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoServices.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kDirectorKey = 0x08002717u;

// Attack-sequence kinds the camera's messages ask for.
constexpr int32_t kSequencePlain = 1;
constexpr int32_t kSequenceAlternate = 2;
constexpr int32_t kSequenceCombo = 7;
constexpr int32_t kSequenceLedge = 8;
// The time scale a time-effect message gets when it names none above 0.
constexpr float kDefaultTimeEffectScale = 0.25f;
// How high above the player's position the rewind view measures from, and
// how close it may come before the player is hidden.
constexpr float kRewindEyeHeight = 1.5f;
constexpr float kRewindHideDistance = 0.2f;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, Camera_C_ObjectKey},
    {AI_REF_GameObject, CAM_Manager_C_ObjectKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_GameObject, kDirectorKey},
    {AI_REF_Function, Camera_C_Key_Messages},
    {AI_REF_Function, Camera_C_Key_ZoneChange},
    {AI_REF_Function, Camera_C_Key_ZoneSwitcher},
    {AI_REF_Function, Camera_C_Key_Hold},
    {AI_REF_Function, Camera_C_Key_OnRemoved},
};
// The order must match kRefs: an enumerator indexes both that table and the values of a cache, and
// kRefCount sizes the cache.
enum {
    kRefCamera,
    kRefManager,
    kRefPlayer,
    kRefGameState,
    kRefDirector,
    kRefMessages,
    kRefZoneChange,
    kRefZoneSwitcher,
    kRefHold,
    kRefOnRemoved,
    kRefCount
};
using Cache = AI_tdst_RefCache<kRefCount>;

// Track functions keep a cache each; the procedures share one.
Cache g_start{kRefs, {}};
Cache g_messages{kRefs, {}};
Cache g_rewind{kRefs, {}};
Cache g_take_view{kRefs, {}};
Cache g_proc{kRefs, {}};
uint32_t g_proc_stamp = ~0u;

AI_Function* Function(const Cache& cache, int ref) {
    return CAM_pst_FunctionRef(cache.aul_Values[ref], kRefs[ref].ul_Key);
}
OBJ_tdst_GameObject* Object(const Cache& cache, int ref) { return CAM_pst_ObjectRef(cache.aul_Values[ref]); }

// Gives the camera's variables, or null for an object without them, so callers test the result
// before they read or write an offset.
AI_Instance* Self(OBJ_tdst_GameObject* camera) { return CAM_pst_OwnVars(camera, Camera_C_BufferSize); }

// A float's integer part as the message's force word; NaN and values past
// the int range give 0 rather than an undefined conversion.
int32_t Truncated(float value) {
    // 2147483520 is the largest float below 2^31. The test is a negated less-than because NaN
    // compares false and must be turned away too. The cast drops the fraction: 1.9 gives 1 and 0.5
    // gives 0.
    if (!(std::fabs(value) < 2147483520.0f)) return 0;
    return static_cast<int32_t>(value);
}

void ClearRefs(AI_Instance* self, int32_t offset, int32_t count) {
    for (int32_t k = 0; k < count; ++k) CAM_RefAt(self, offset, k) = 0;
}

// Message 7/5: the camera forgets its zones and goes back to no mode.
void Reset(OBJ_tdst_GameObject* camera, AI_Instance* self) {
    // The zone words and the requested mode are cleared before Camera_fn_UpdateMode runs, so the
    // update starts from no zone and mode 0. The zone history, which Camera_trk_Start clears, is
    // kept.
    CAM_Ref(self, Camera_mk_CurrentZone) = 0;
    CAM_Int(self, Camera_mi_NewActiveZone) = 0;
    CAM_Ref(self, Camera_mk_AlternativeZone) = 0;
    ClearRefs(self, Camera_mk_ActiveZones, Camera_mk_ActiveZones_Count);
    if (AI_EvalFunc_OBJFatherGetFast_C(camera)) AI_EvalFunc_OBJFatherDetach_C(camera);
    CAM_Int(self, Camera_mi_RequestedMode) = 0;
    Camera_fn_UpdateMode(camera, 2);
}

// Gives the gate's answer as a bool. The handlers call it before their first write, so a refused
// request changes nothing.
bool CanStartSequence(OBJ_tdst_GameObject* camera) {
    int32_t can = 0;
    Camera_fn_bCanStartSequence(camera, &can);
    return can != 0;
}

// Type 2 is told apart by its id: 206 asks for a look-at, 207 ends one and 217 asks for an attack
// sequence. They only leave words; Camera_trk_Supervisor acts on them in its own run.
void HandleType2(OBJ_tdst_GameObject* camera, AI_Instance* self, const AI_Message& m) {
    switch (m.i_Id) {
        case 206:
            CAM_Int(self, Camera_mi_LookAtRequest) = 1;
            // Clears an end left by a 207 handled before, so that the new look-at does not begin
            // as already ended.
            CAM_Int(self, Camera_mi_LookAtEnd) = 0;
            CAM_Vector(self, Camera_mv_LookAtDir) = m.st_Vector1;
            CAM_Vector(self, Camera_mv_LookAtPoint) = m.st_Vector2;
            break;
        case 207:
            CAM_Int(self, Camera_mi_LookAtEnd) = 1;
            break;
        case 217:
            // A request that comes while another waits, or while the hold mode is on track 2, is
            // dropped and not queued.
            if (!CanStartSequence(camera)) break;
            CAM_Int(self, Camera_mi_SequenceRequest) = 1;
            // A parameter of 0 asks for kind 1, any other value for kind 2.
            CAM_Int(self, Camera_mi_SequenceKind) = m.i_Param != 0 ? kSequenceAlternate : kSequencePlain;
            CAM_Vector(self, Camera_mv_SequenceA) = m.st_Vector1;
            CAM_Vector(self, Camera_mv_SequenceB) = m.st_Vector2;
            break;
        default:
            break;
    }
}

void HandleZoneChange(OBJ_tdst_GameObject* camera, const AI_Message& m) {
    const uint32_t zone = m.pst_Object2.address();
    // Without a zone the change would put the camera at the origin: the
    // message is reported and dropped instead.
    if (!CAM_pst_ObjectOf(zone, CameraZone_C_BufferSize)) {
        AI_DiagError("Camera: zone change without a zone");
        return;
    }
    // Camera and manager are given the same zone before the change goes on track 2, so the two
    // agree by the time it runs.
    Camera_fn_SetCurrentZone(camera, zone);
    if (OBJ_tdst_GameObject* manager = Object(g_messages, kRefManager)) CAM_Manager_fn_SetSelectedZone(manager, zone);
    AI_EvalFunc_AITrackSet_C(2, Function(g_messages, kRefZoneChange));
    // Message 113 puts the zone switcher on track 3; clearing it keeps the switcher from running
    // on beside this change.
    AI_EvalFunc_AITrackClear_C(3);
}

void HandleTimeEffect(OBJ_tdst_GameObject* camera, AI_Instance* self, const AI_Message& m) {
    // The message is dropped while the director reports an effect other than 0 or a blocked
    // action. Without a director neither test is made and the effect is tried.
    if (OBJ_tdst_GameObject* director = Object(g_messages, kRefDirector)) {
        float effect = 0.0f;
        ActorDirector_fn_fGetTimeEffect(director, &effect);
        int32_t blocked = 0;
        ActorDirector_fn_bIsActionBlocked(director, &blocked);
        if (effect != 0.0f || blocked) return;
    }
    // The two words carry floats bit for bit; a NaN scale fails the test
    // and gets the default, a duration not above 0 lasts until ended.
    CAM_Float(self, Camera_mf_TimeEffectDuration) = std::bit_cast<float>(m.i_Id);
    // Camera_fn_CheckTimeEffectFlags sends a parameter of 0, whose bits read as 0.0f; that is not
    // above 0, so its effects run at 0.25.
    const float scale = std::bit_cast<float>(m.i_Param);
    Camera_fn_StartTimeEffect(camera, scale > 0.0f ? scale : kDefaultTimeEffectScale, 0);
}

}  // namespace

// ------------------------------------------------------------------ tracks

int32_t Camera_trk_Start() {
    AI_TrackRefresh(g_start);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_AISortPrioritySet_C(me, 35);
    ClearRefs(self, Camera_mk_ActiveZones, Camera_mk_ActiveZones_Count);
    ClearRefs(self, Camera_mk_ZoneHistory, Camera_mk_ZoneHistory_Count);
    Camera_fn_ResetRaySlots(me);
    CAM_Int(self, Camera_mi_ModeRestart) = 1;
    CAM_Ref(self, Camera_mk_CurrentZone) = 0;
    // The sight is read once and stored in three words. Camera_trk_Hold later zeroes
    // Camera_mv_Sight, while the two start copies are not touched by it.
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(me, &sight);
    CAM_Vector(self, Camera_mv_StartSight) = sight;
    CAM_Int(self, Camera_mi_CurrentMode) = 0;
    CAM_Float(self, Camera_mf_FocusChangeTime) = 0.0f;
    CAM_Float(self, Camera_mf_LastSwitchTime) = 0.0f;
    AI_EvalFunc_COLZDEValueSet_C(me, 0, 32);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0x40 | 0x8 | 0x4 | 0x3000, 0);
    CAM_Vector(self, Camera_mv_StartSight2) = sight;
    CAM_Vector(self, Camera_mv_Sight) = sight;
    // A missing GameState counts as level 0. The call below writes the level back to the same word
    // and derives the two thresholds from it.
    const int32_t* level = CAM_pi_GameStateWord(g_start.aul_Values[kRefGameState], GameState_mi_CameraLevel);
    CAM_Manager_fn_SetShakeLevel(me, level ? *level : 0);
    // Comes last, so that the first message handled finds the zones, the mode and the thresholds
    // already set.
    AI_EvalFunc_AITrackSet_C(0, Function(g_start, kRefMessages));
    return AI_C_CodeCompiledEnd;
}

int32_t Camera_trk_Messages() {
    AI_TrackRefresh(g_messages);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // The order matters when the box holds two messages of a kind. Of two sequence requests the
    // newest wins, since the older one then meets a waiting request; of two plain stores, such as
    // message 114, the oldest is written last.
    AI_Message m;
    // Newest first, as the box gives them.
    while (AI_TakeNewestMessage(me, &m)) {
        switch (m.i_Type) {
            case 2:
                HandleType2(me, self, m);
                break;
            case 7:
                if (m.i_Id == 2) Camera_fn_StartExternalTrack(me);
                if (m.i_Id == 5) Reset(me, self);
                break;
            case 112:
                HandleZoneChange(me, m);
                break;
            case 113: {
                int32_t added = 0;
                Camera_fn_AddActiveZone(me, m.pst_Object2.address(), &added);
                // The switcher goes on track 3 whatever `added` says, so a message that added
                // nothing still sets it going.
                AI_EvalFunc_AITrackSet_C(3, Function(g_messages, kRefZoneSwitcher));
                break;
            }
            case 114:
                CAM_Int(self, Camera_mi_RequestedMode) = m.i_Id;
                Camera_fn_UpdateMode(me, 2);
                break;
            case 115:
                // The two vectors carry six values: duration, roll and jitter, then force, ramp-in
                // and ramp-out. Force travels as a float, so 0.5 truncates to 0 and does not
                // replace a running shake.
                CAM_Manager_fn_RegisterCombatTarget(me, m.st_Vector1.x, m.st_Vector1.y, m.st_Vector1.z,
                                                    Truncated(m.st_Vector2.x), m.st_Vector2.y, m.st_Vector2.z);
                break;
            case 116: {
                // Stays 0 when there is no current zone or it lacks the zone variables; the
                // request is kept only for a Freecam zone.
                int32_t type = 0;
                if (OBJ_tdst_GameObject* zone =
                        CAM_pst_ObjectOf(CAM_Ref(self, Camera_mk_CurrentZone), CameraZone_C_BufferSize)) {
                    CameraZone_fn_iGetType(zone, &type);
                }
                if (type == CameraZone_C_TypeFreecam) CAM_Int(self, Camera_mi_KeepCompanionOnScreen) = 1;
                break;
            }
            case 117:
                HandleTimeEffect(me, self, m);
                break;
            case 118: {
                int32_t held = 0;
                Camera_fn_bTimeEffectHeld(me, &held);
                // Ends an effect only when the camera holds one, so a late or repeated 118 does
                // nothing.
                if (held == 1) Camera_fn_EndTimeEffect(me);
                break;
            }
            case 120:
                if (!CanStartSequence(me)) break;
                CAM_Int(self, Camera_mi_SequenceRequest) = 1;
                CAM_Int(self, Camera_mi_SequenceKind) = kSequenceCombo;
                // The vectors go in the other way round than for message 217: the first fills B
                // and the second fills A. The message's id is kept as well, as it plays no part in
                // choosing the kind.
                CAM_Vector(self, Camera_mv_SequenceB) = m.st_Vector1;
                CAM_Vector(self, Camera_mv_SequenceA) = m.st_Vector2;
                CAM_Int(self, Camera_mi_SequenceId) = m.i_Id;
                break;
            case 121:
                Camera_fn_StartLedgeSequence(me);
                break;
            default:
                break;
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Empties the two tracks on which the modes and the zone switcher run. Track 0 is left alone, so
// messages are still taken.
int32_t Camera_trk_ClearModeTracks() {
    AI_EvalFunc_AITrackClear_C(2);
    AI_EvalFunc_AITrackClear_C(3);
    return AI_C_CodeCompiledEnd;
}

int32_t Camera_trk_Hold() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // The sight and the zone-changed word are cleared before the mode is updated, so the update
    // does not see values from before the hold. While this function is on track 2, sequence
    // requests are refused.
    CAM_Vector(self, Camera_mv_Sight) = {0.0f, 0.0f, 0.0f};
    CAM_Int(self, Camera_mi_ZoneChanged) = 0;
    Camera_fn_UpdateMode(me, 2);
    return AI_C_CodeCompiledEnd;
}

int32_t Camera_trk_RewindView() {
    AI_TrackRefresh(g_rewind);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // Camera_trk_Supervisor reads this word and, while it is set, drops the zones and looks for
    // them again.
    CAM_Int(self, Camera_mi_RewindView) = 1;
    if (OBJ_tdst_GameObject* player = Object(g_rewind, kRefPlayer)) {
        MATH_tdst_Vector eye{}, at{};
        AI_EvalFunc_OBJPosGet_C(player, &eye);
        AI_EvalFunc_OBJPosGet_C(me, &at);
        eye.z += kRewindEyeHeight;
        const float d = std::sqrt((at.x - eye.x) * (at.x - eye.x) + (at.y - eye.y) * (at.y - eye.y) +
                                  (at.z - eye.z) * (at.z - eye.z));
        // The distance runs in three dimensions from the raised point to the camera. With the
        // player at the origin, a camera at (0, 0, 1.6) is 0.1 away and hides him; at (0, 0, 2) it
        // is 0.5 away and shows him.
        Camera_fn_SetPlayerVisible(me, d > kRewindHideDistance ? 1 : 0);
    }
    float& current = CAM_Float(self, Camera_mf_FovCurrent);
    float& blend = CAM_Float(self, Camera_mf_FovBlend);
    const float target = CAM_Float(self, Camera_mf_FovTarget);
    if (target != current) {
        float dt = 0.0f;
        Camera_fn_fGetRealFrameTime(me, &dt);
        // The blend grows by real time and the lerp starts from the value reached last, so the
        // change speeds up. From 1.0 to 2.0 with steps of 0.1, the first run gives 1.1 and the
        // second, at 0.2, gives 1.28. At 1 it lands on the target, and the next run sets the blend
        // back to 0.
        blend = std::fmin(blend + dt, 1.0f);
        current = AI_EvalFunc_MATHLerp_C(current, target, blend);
    } else {
        blend = 0.0f;
    }
    AI_EvalFunc_VIEWFovSet_C(0, current);
    return AI_C_CodeCompiledEnd;
}

int32_t Camera_trk_TakeView() {
    AI_TrackRefresh(g_take_view);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // Type 110, id 0: the message track drops it; nothing waits for it.
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    AI_EvalFunc_VIEWFovSet_C(0, CAM_Float(self, Camera_mf_DefaultFov));
    AI_EvalFunc_VIEWCameraSet_C(0, me);
    AI_EvalFunc_SNDMicrophoneObjectSet_C(me);
    AI_EvalFunc_SNDMicrophoneOrientationSet_C(me);
    // The callback is registered only when its function is found; the view and the microphone are
    // taken either way.
    if (AI_Function* removed = Function(g_take_view, kRefOnRemoved)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, removed);
    return AI_C_CodeCompiledEnd;
}

int32_t Camera_trk_FrustumDebug() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (self && CAM_Int(self, Camera_mi_ShowFrustum) == 1) Camera_fn_DrawFrustumDebug(me);
    return AI_C_CodeCompiledEnd;
}

int32_t Camera_trk_FrustumCheck() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    if (CAM_Int(self, Camera_mi_ShowFrustum) == 1) Camera_fn_DrawFrustumDebug(me);
    int32_t fault = 0;
    Camera_fn_bGetFrustumFault(me, &fault);
    // The fault word latches: once it is set, later runs read a non-zero fault and do not report
    // again.
    if (CAM_Int(self, Camera_mi_FrustumTest) != 0 && fault == 0) {
        AI_DiagError("Camera: frustum test failed");
        CAM_Int(self, Camera_mi_FrustumFault) = 1;
    }
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ procedures

void CAM_Manager_fn_RegisterCombatTarget(OBJ_tdst_GameObject* camera, float duration, float roll, float jitter,
                                         int32_t force, float ramp_in, float ramp_out) {
    // Despite the name, this starts the camera shake. It checks the manager's state and any
    // running shake before the first write, so a refused call leaves the running shake whole.
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* self = Self(camera);
    OBJ_tdst_GameObject* manager = Object(g_proc, kRefManager);
    if (!self || !manager) return;
    int32_t state = 0;
    CAM_Manager_fn_iGetZoneState(manager, &state);
    if (state != 1) return;
    if (force == 0 && CAM_Int(self, Camera_mi_ShakeActive) != 0) return;
    CAM_Int(self, Camera_mi_ShakeActive) = 1;
    CAM_Float(self, Camera_mf_ShakeDuration) = duration;
    CAM_Float(self, Camera_mf_ShakeRoll) = roll;
    CAM_Float(self, Camera_mf_ShakeJitter) = jitter;
    CAM_Float(self, Camera_mf_ShakeRampIn) = ramp_in;
    CAM_Float(self, Camera_mf_ShakeRampOut) = ramp_out;
    // The clock and the present roll and jitter go back to 0, so a forced shake starts from its
    // own beginning and not from where the old one stood.
    CAM_Float(self, Camera_mf_ShakeTime) = 0.0f;
    CAM_Float(self, Camera_mf_ShakeRollNow) = 0.0f;
    CAM_Float(self, Camera_mf_ShakeJitterNow) = 0.0f;
}

void CAM_Manager_fn_SetShakeLevel(OBJ_tdst_GameObject* camera, int32_t level) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    // The level is stored before it is checked: level 5 would reach GameState, but the camera's
    // thresholds would stay as they were. Level 1 sets them to 0.25 and 0.175, level 2 sets both
    // to 0.5.
    if (int32_t* stored = CAM_pi_GameStateWord(g_proc.aul_Values[kRefGameState], GameState_mi_CameraLevel)) {
        *stored = level;
    }
    AI_Instance* self = Self(camera);
    if (!self) return;
    static constexpr float kThresholds[4][2] = {{0.0f, 0.0f}, {0.25f, 0.175f}, {0.5f, 0.5f}, {0.85f, 0.85f}};
    if (level < 0 || level > 3) return;
    CAM_Float(self, Camera_mf_LevelThresholdA) = kThresholds[level][0];
    CAM_Float(self, Camera_mf_LevelThresholdB) = kThresholds[level][1];
}

void Camera_fn_bCanStartSequence(OBJ_tdst_GameObject* camera, int32_t* result) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* self = Self(camera);
    // A hold function that cannot be found counts as not running. An object without the camera's
    // variables gets 0, so callers need no test of their own.
    AI_Function* hold = Function(g_proc, kRefHold);
    *result = self && CAM_Int(self, Camera_mi_SequenceRequest) == 0 && !(hold && AI_EvalFunc_AITrackIs_C(2, hold))
                  ? 1
                  : 0;
}

void Camera_fn_StartLedgeSequence(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* self = Self(camera);
    OBJ_tdst_GameObject* player = Object(g_proc, kRefPlayer);
    if (!self || !player) return;
    int32_t hanging = 0;
    ActorDirector_fn_bIsPlayerHanging(player, &hanging);
    // Both tests come before the writes. The pad is switched off only together with a request that
    // has been placed, so a refused call does not leave the player without control.
    if (!hanging || !CanStartSequence(camera)) return;
    CAM_Int(self, Camera_mi_SequenceRequest) = 1;
    CAM_Int(self, Camera_mi_SequenceKind) = kSequenceLedge;
    Tarvo_fn_SetPadInputEnabled(player, 0);
}

// Differs from Camera_fn_StartLedgeSequence only in the player state it asks for; the request, the
// kind and the pad switch are the same.
void fn_FightEndCue(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* self = Self(camera);
    OBJ_tdst_GameObject* player = Object(g_proc, kRefPlayer);
    if (!self || !player) return;
    int32_t looking = 0;
    Tarvo_fn_bIsInCameraLookState(player, &looking);
    if (looking != 1 || !CanStartSequence(camera)) return;
    CAM_Int(self, Camera_mi_SequenceRequest) = 1;
    CAM_Int(self, Camera_mi_SequenceKind) = kSequenceLedge;
    Tarvo_fn_SetPadInputEnabled(player, 0);
}

void Camera_fn_StartTimeEffect(OBJ_tdst_GameObject* camera, float scale, int32_t flag) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* self = Self(camera);
    // The free word is 1 while nobody holds the effect. Setting it to 0 takes the effect, so a
    // second call is refused until the word is 1 again.
    if (!self || CAM_Int(self, Camera_mi_TimeEffectFree) != 1) return;
    CAM_Int(self, Camera_mi_TimeEffectFree) = 0;
    // Camera_fn_bTimeEffectOver adds real time to this word and compares it with the duration, so
    // it must start from 0.
    CAM_Float(self, Camera_mf_TimeEffectTime) = 0.0f;
    // The scale is set on the camera found by key, which need not be the object passed in.
    if (OBJ_tdst_GameObject* game_camera = Object(g_proc, kRefCamera)) Camera_fn_SetTimeScale(game_camera, scale, flag);
}

void Camera_fn_bGetFrustumFault(OBJ_tdst_GameObject* camera, int32_t* fault) {
    AI_ProcedureContext context(camera);
    AI_Instance* self = Self(camera);
    *fault = self && CAM_Int(self, Camera_mi_FrustumFault) != 0 ? 1 : 0;
}

void Camera_fn_DrawFrustumDebug(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    if (!Self(camera)) return;
    // Half the opening at distance 1 along the sight. A field of view of a right angle gives
    // tan(45 degrees) = 1.
    const float half = std::tan(AI_EvalFunc_VIEWFovGet_C(0) * 0.5f);
    MATH_tdst_Vector at{}, sight{};
    AI_EvalFunc_OBJPosGet_C(camera, &at);
    AI_EvalFunc_OBJSightGet_C(camera, &sight);
    static constexpr float kCorners[4][2] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}};
    for (const auto& c : kCorners) {
        // The corner direction (x, 0, z) with its part along the sight
        // taken out, opened by the view's half angle, then along the sight.
        const float along = c[0] * sight.x + c[1] * sight.z;
        // Taking out the part along the sight this way needs a sight of length 1. For a sight of
        // (0, 1, 0) `along` is 0, the corner (1, -1) stays (1, 0, -1), and the direction becomes
        // (half, 1, -half).
        const MATH_tdst_Vector flat{c[0] - along * sight.x, -along * sight.y, c[1] - along * sight.z};
        const MATH_tdst_Vector dir{sight.x + flat.x * half, sight.y + flat.y * half, sight.z + flat.z * half};
        AI_DiagDrawLine(camera, &at, &dir, 0xffffffffu, 1.0f);
    }
}
