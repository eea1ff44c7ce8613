/*
 * Runs the rewind: a lock that forbids it for a time, the start procedure, the per-frame speed
 * control and the screen effect that goes with it. The init track installs two tracks, one
 * counting the lock down and one turning messages into effect starts and stops. A successful start
 * stores its settings in the manager's variables and installs a third track, which steers the
 * speed until the rewind ends and then clears itself. The tracks and procedures share state only
 * through those variables, above all the speed, the effect id and the lock. Without a large enough
 * variable buffer, the rewind work is skipped.
 */
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

#include <cmath>

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kDirectorKey = 0x08002717u;

// Below this much lock the hero may rewind already, while the recorder is
// still emptied.
constexpr float kLockedAbove = 0.2f;
// More than the recorder ever keeps: spending it empties the recorder.
constexpr float kSpendAll = 15.0f;

constexpr uint32_t kGameStateKey = 0xcc00008eu;
// The object the rewind screen effect takes as its object parameter.
constexpr uint32_t kEffectObjectKey = 0x2e004d9du;

// The rewind screen effect: its type and parameters.
constexpr int32_t kEffectType = 26;
constexpr int32_t kEffectSpeed = 26000;
constexpr int32_t kEffectState = 26100;
constexpr int32_t kEffectReset = 26101;
constexpr int32_t kEffectObject = 26301;
// Values of kEffectState: running is set when the effect is created, ending when it is to fade out
// of use, after which its id is dropped.
constexpr int32_t kEffectRunning = 1;
constexpr int32_t kEffectEnding = 2;

// A start asks at most this long a rewind; 0 gives it.
constexpr float kMaxRewind = 10.0f;
// Almost still, so that the rewind eases in towards its first target speed of 0.7 instead of
// jumping to it.
constexpr float kStartSpeed = 0.01f;
// Releasing this button ends a rewind, but only one started with stick control.
constexpr int32_t kRewindButton = 4;
constexpr uint32_t kIdleFlag = 0x4000;
constexpr int32_t kVoiceFamily = 1;
constexpr int32_t kEffectFamily = 2;

// The manager's start-up sets its script order to this.
constexpr int32_t kScriptOrder = 2;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kDirectorKey},
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_GameObject, kEffectObjectKey},
    {AI_REF_Function, VCR_Manager_C_Key_trk_UpdateLock},
    {AI_REF_Function, VCR_Manager_C_Key_trk_Messages},
    {AI_REF_Function, VCR_Manager_C_Key_trk_Rewind},
    {AI_REF_GameObject, GameInterfaceManager_C_ObjectKey},
    {AI_REF_SoundEvent, 0xF0030003u},
    {AI_REF_SoundEvent, 0xF0030001u},
    {AI_REF_SoundEvent, 0xF0030004u},
    {AI_REF_SoundEvent, 0xF0030002u},
};
// Indexes into kRefs and into the cached values, so both lists must keep the same order. For
// example kRefStartSoundA is 9 and picks the tenth entry, 0xF0030003. A key added to one list
// needs its name at the same place in the other.
enum {
    kRefPlayer,
    kRefDirector,
    kRefGameState,
    kRefManager,
    kRefEffectObject,
    kRefUpdateLock,
    kRefMessages,
    kRefRewind,
    kRefInterface,
    kRefStartSoundA,
    kRefStartSoundB,
    kRefEndSoundA,
    kRefEndSoundB,
    kRefCount
};
using Cache = AI_tdst_RefCache<kRefCount>;

// Track functions keep a cache each; the procedures share one.
Cache g_init{kRefs, {}};
Cache g_messages{kRefs, {}};
Cache g_rewind{kRefs, {}};
Cache g_proc{kRefs, {}};
uint32_t g_proc_stamp = ~0u;

AI_Function* Function(const Cache& cache, int ref) {
    return CAM_pst_FunctionRef(cache.aul_Values[ref], kRefs[ref].ul_Key);
}

// Gives the instance only if its model's variable buffer is at least as large as this layout, so
// that the offset accesses below stay inside it. Callers must test for null.
AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    if (!self || !self->pc_VarsBuffer || !self->pst_Model || !self->pst_Model->pst_VarSet ||
        self->pst_Model->pst_VarSet->ul_SizeBufferInit < VCR_Manager_C_BufferSize) {
        return nullptr;
    }
    return self;
}

using aivars::Float;
using aivars::Int;
// Seconds of lock left, as a reference into the variable buffer, so assigning to it changes the
// manager's state. Zero means no lock.
float& Lock(AI_Instance* self) { return Float(self, VCR_Manager_mf_RewindLock); }

void CancelPlayerTimeEffects() {
    if (OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_proc.aul_Values[kRefPlayer])) {
        Tarvo_fn_CancelTimeEffects(player, 0);
    }
}

}  // namespace

int32_t VCR_Manager_trk_Init() {
    AI_TrackRefresh(g_init);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_AISortPrioritySet_C(me, kScriptOrder);
    // A mismatch is only reported and the init goes on, but procedures called through the
    // manager's key would then reach a different object from the one running these tracks.
    if (CAM_pst_ObjectRef(g_init.aul_Values[kRefManager]) != me) {
        AI_DiagError("VCR_Manager : the rewind manager runs on an object of another key.");
    }
    if (int32_t* started = CAM_pi_GameStateWord(g_init.aul_Values[kRefGameState], GameState_mi_RewindManagerStarted)) {
        *started = 1;
    }
    AI_EvalFunc_AITrackSet_C(4, Function(g_init, kRefUpdateLock));
    AI_EvalFunc_AITrackSet_C(0, Function(g_init, kRefMessages));
    return AI_C_CodeCompiledEnd;
}

// Empties the message queue on each run. Type 150 creates the screen effect; types 151 and 3 end
// it if one is held.
int32_t VCR_Manager_trk_Messages() {
    AI_TrackRefresh(g_messages);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // Messages are still taken off the queue when there are no variables, so the loop ends and
        // none pile up.
        if (!self) continue;
        if (m.i_Type == 150) {
            VCR_Manager_fn_SetupRewindEffect(me);
        } else if (m.i_Type == 151 || m.i_Type == 3) {
            const int32_t id = Int(self, VCR_Manager_mi_EffectId);
            if (id != -1) {
                AI_EvalFunc_GFXIntParamSet_C(me, id, kEffectState, kEffectEnding);
                // Forgetting the id keeps a second end message, or the rewind track, from touching
                // an effect that is already ending.
                Int(self, VCR_Manager_mi_EffectId) = -1;
            }
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Creates the effect and keeps its id for the rewind track and the message track. The effect takes
// its first speed from mf_RewindSpeed, so a caller that starts a rewind must store the speed
// before calling this.
void VCR_Manager_fn_SetupRewindEffect(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* self = Self(manager);
    if (!self) return;
    const int32_t id = AI_EvalFunc_GFXCreate2_C(manager, kEffectType);
    Int(self, VCR_Manager_mi_EffectId) = id;
    AI_EvalFunc_GFXIntParamSet_C(manager, id, kEffectReset, 0);
    AI_EvalFunc_GFXIntParamSet_C(manager, id, kEffectState, kEffectRunning);
    AI_EvalFunc_GFXFloatParamSet_C(manager, id, kEffectSpeed, Float(self, VCR_Manager_mf_RewindSpeed));
    AI_EvalFunc_GFXObjectParamSet_C(manager, id, kEffectObject, CAM_pst_ObjectRef(g_proc.aul_Values[kRefEffectObject]));
}

int32_t VCR_Manager_trk_UpdateLock() {
    VCR_Manager_fn_UpdateRewindLock(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// Two sources can lock the rewind: the manager's own timer first, then the director, asked only
// when the timer is at 0.2 seconds or less. With no live director the answer stays 0.
void VCR_Manager_fn_bIsRewindLocked(OBJ_tdst_GameObject* manager, int32_t* locked) {
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    *locked = 0;
    AI_Instance* self = Self(manager);
    if (self && Lock(self) > kLockedAbove) {
        *locked = 1;
        return;
    }
    if (OBJ_tdst_GameObject* director = AI_pst_LiveObject(g_proc.aul_Values[kRefDirector])) {
        ActorDirector_fn_bIsActionBlocked(director, locked);
    }
}

// Replaces the lock whatever it was, so unlike the raise procedure it can also shorten or clear
// it. The recorder is not emptied here but by the next countdown that leaves some lock.
void VCR_Manager_fn_SetRewindLock(OBJ_tdst_GameObject* manager, float seconds) {
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    CancelPlayerTimeEffects();
    AI_Instance* self = Self(manager);
    if (!self) return;
    if (seconds < 0.0f) AI_DiagError("AI VCR Error: NO Negative time available");
    Lock(self) = seconds;
}

void VCR_Manager_fn_RaiseRewindLock(OBJ_tdst_GameObject* manager, float seconds) {
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    CancelPlayerTimeEffects();
    AI_Instance* self = Self(manager);
    // Only a longer lock is taken: with 2 seconds left, a request for 1 changes nothing and one
    // for 3 sets 3. The player's time effects have been cancelled by then in either case.
    if (!self || seconds == 0.0f || !(seconds > Lock(self))) return;
    Lock(self) = seconds;
    AI_EvalFunc_VCRRecordedTimeSpend_C(kSpendAll);
}

// Must run once a frame, since it takes one frame's time off the lock. As long as some lock
// remains it also empties the recorder, so that nothing recorded under the lock can be rewound
// later.
void VCR_Manager_fn_UpdateRewindLock(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* self = Self(manager);
    if (!self || !(Lock(self) > 0.0f)) return;
    float lock = Lock(self) - AI_EvalFunc_TIMEFrameGet_C();
    // Stops at zero: 0.03 seconds left and a frame of 0.05 give 0, and the recorder is left to
    // fill from that frame on.
    if (lock < 0.0f) lock = 0.0f;
    Lock(self) = lock;
    if (lock > 0.0f) AI_EvalFunc_VCRRecordedTimeSpend_C(kSpendAll);
}

// Starts a rewind and reports through started whether it did; a rewind already in progress, or
// missing variables, leave it 0. A max_seconds of 0 stands for 10 seconds, while 4 is kept as 4.
void VCR_Manager_fn_StartRewind(OBJ_tdst_GameObject* manager, int32_t* started, float max_seconds,
                                int32_t stick_control, int32_t reset_at_end) {
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    *started = 0;
    AI_Instance* self = Self(manager);
    if (!self || AI_EvalFunc_VCRIsRewinding_C()) return;
    if (max_seconds > kMaxRewind) AI_DiagError("VCR_Manager : Invalid rewind time.");
    Float(self, VCR_Manager_mf_MaxRewindTime) = max_seconds == 0.0f ? kMaxRewind : max_seconds;
    Int(self, VCR_Manager_mb_StickControl) = stick_control;
    Int(self, VCR_Manager_mb_ResetAtEnd) = reset_at_end;
    Int(self, VCR_Manager_mb_RewindFinished) = 0;
    RUXA_StopFamily(kVoiceFamily);
    RUXA_PauseAllButFamily(kVoiceFamily);
    // Played after the pause because their family is among those paused; started earlier, they
    // would be silenced with the rest.
    AI_EvalFunc_SNDEventPlay_C(manager, kEffectFamily, g_proc.aul_Values[kRefStartSoundA]);
    AI_EvalFunc_SNDEventPlay_C(manager, kEffectFamily, g_proc.aul_Values[kRefStartSoundB]);
    // Speed and start time are stored before the effect and the track are set up: the effect setup
    // reads the speed, and the track measures its first second from the start time.
    Float(self, VCR_Manager_mf_RewindSpeed) = kStartSpeed;
    Float(self, VCR_Manager_mf_RewindStart) = AI_EvalFunc_TIMEGet_C();
    AI_EvalFunc_VCRRewindSpeedSet_C(kStartSpeed);
    VCR_Manager_fn_SetupRewindEffect(manager);
    AI_EvalFunc_VCRRewindStart_C();
    if (AI_Function* rewind = Function(g_proc, kRefRewind)) AI_EvalFunc_AITrackSet_C(2, rewind);
    AI_EvalFunc_OBJExtFlagsSet_C(manager, 0, kIdleFlag);
    *started = 1;
}

// Runs each frame of a rewind: picks a target speed, eases the current speed towards it, hands the
// result to the effect and the recorder, then checks whether to finish.
int32_t VCR_Manager_trk_Rewind() {
    AI_TrackRefresh(g_rewind);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self || Int(self, VCR_Manager_mb_RewindFinished)) return AI_C_CodeCompiledEnd;
    const bool stick_control = Int(self, VCR_Manager_mb_StickControl) != 0;
    MATH_tdst_Vector stick{0.0f, 0.0f, 0.0f};
    if (stick_control) AI_EvalFunc_INOStickGet_C(0, &stick);
    // The stick's length, capped at 1 so that a diagonal push cannot exceed the top speed. Without
    // stick control it stays 0.
    float m = std::sqrt(stick.x * stick.x + stick.y * stick.y + stick.z * stick.z);
    if (m > 1.0f) m = 1.0f;
    const float frame = AI_EvalFunc_TIMEFrameGet_C();
    // For the first second the stick is ignored and the speed climbs towards 0.7.
    float target = 0.7f, rate = 2.0f * frame;
    if (AI_EvalFunc_TIMEElapsed_C(Float(self, VCR_Manager_mf_RewindStart), 1.0f)) {
        // A stick at 0.3 or less counts as released and settles quickly at half speed. Beyond that
        // the target grows evenly from 0.5 to 2: a push of 0.65 gives 0.5 + 1.5 * 0.35 / 0.7 =
        // 1.25, a full push 2.
        if (m <= 0.3f) {
            target = 0.5f;
            rate = 5.0f * frame;
        } else {
            target = 0.5f + 1.5f * (m - 0.3f) / 0.7f;
        }
    }
    // Keeps a long frame from overshooting the target: 0.25 seconds at rate 5 would give 1.25,
    // which is cut to 1 and lands exactly on it.
    const float t = rate < 0.0f ? 0.0f : rate > 1.0f ? 1.0f : rate;
    float& speed = Float(self, VCR_Manager_mf_RewindSpeed);
    speed = AI_EvalFunc_MATHLerp_C(speed, target, t);
    const int32_t id = Int(self, VCR_Manager_mi_EffectId);
    // The id may already be -1 here, when an end message closed the effect during the rewind.
    if (id != -1) AI_EvalFunc_GFXFloatParamSet_C(me, id, kEffectSpeed, speed);
    AI_EvalFunc_VCRRewindSpeedSet_C(speed);
    // The recorder stopping ends any rewind; letting go of the button ends only a stick-controlled
    // one.
    const bool finished = !AI_EvalFunc_VCRIsRewinding_C() ||
                          (stick_control && !AI_EvalFunc_INOButtonDown_C(0, kRewindButton));
    if (!finished) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_VCRRewindPhaseAdvance_C();
    if (id != -1) AI_EvalFunc_GFXIntParamSet_C(me, id, kEffectState, kEffectEnding);
    Int(self, VCR_Manager_mi_EffectId) = -1;
    const float now = AI_EvalFunc_TIMEGet_C();
    Float(self, VCR_Manager_mf_LastRewindEnd2) = now;
    Float(self, VCR_Manager_mf_LastRewindEnd) = now;
    AI_EvalFunc_SNDEventPlayForced_C(me, kEffectFamily, g_rewind.aul_Values[kRefEndSoundA]);
    AI_EvalFunc_SNDEventPlayForced_C(me, kEffectFamily, g_rewind.aul_Values[kRefEndSoundB]);
    if (Int(self, VCR_Manager_mb_ResetAtEnd)) AI_EvalFunc_VCRReset_C();
    if (OBJ_tdst_GameObject* ui = AI_pst_LiveObject(g_rewind.aul_Values[kRefInterface]))
        GameInterfaceManager_fn_SetEffectMode(ui, 0);
    // Undoes the flag change made at the start, with the two masks swapped.
    AI_EvalFunc_OBJExtFlagsSet_C(me, kIdleFlag, 0);
    // Takes this track off, so the closing steps above run once per rewind; the next start
    // installs it again.
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}
