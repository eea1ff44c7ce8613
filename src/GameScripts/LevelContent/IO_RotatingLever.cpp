/*
 * Turns an object about the vertical by the steps it is given and reports the movement as sounds,
 * messages and a new sight direction. Everything meets in the turning procedure: it adds the step
 * to the angle, cuts it at a quarter turn or at one of two limits, tells the driven objects and
 * rebuilds the sight. Bits in one flag word tie the rest together, saying whether the lever is
 * held, moving, locked or at a stop. A procedure on track 2 notices when the steps cease, and one
 * on track 3 delays the grab message. Limits are set in degrees and converted once at the start,
 * so the initial procedure must run before any turn.
 */
#include "GameScripts/LevelContent/IO_RotatingLever.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/GP13_MoonRods.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// Describes ten words in a row, element i at offset + 4 i and the last at offset + 36, so that
// Word can read them as one list.
#define LEVER_TEN(name, offset, type)                                                                        \
    {name "_0", offset, type}, {name "_1", offset + 4, type}, {name "_2", offset + 8, type},                 \
        {name "_3", offset + 12, type}, {name "_4", offset + 16, type}, {name "_5", offset + 20, type},      \
        {name "_6", offset + 24, type}, {name "_7", offset + 28, type}, {name "_8", offset + 32, type},      \
    {                                                                                                         \
        name "_9", offset + 36, type                                                                          \
    }

// Gives an integer start value, used where 0 would be wrong: -1 for the two event numbers means no
// event, and the notify mode starts at 1 so that targets get messages.
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_FirstLimit", IO_RotatingLever_mf_FirstLimit, T::Float},
    {"mf_AppliedStep", IO_RotatingLever_mf_AppliedStep, T::Float},
    {"mf_SecondLimit", IO_RotatingLever_mf_SecondLimit, T::Float},
    {"mf_QuarterTarget", IO_RotatingLever_mf_QuarterTarget, T::Float},
    {"mi_Flags", IO_RotatingLever_mi_Flags, T::Int},
    {"mf_Angle", IO_RotatingLever_mf_Angle, T::Float},
    {"mf_TargetDelays", IO_RotatingLever_mf_TargetDelays, T::Float, IO_RotatingLever_C_ListSize},
    {"ms_LeaveFirst", IO_RotatingLever_ms_LeaveFirst, T::SoundEvent},
    {"ms_ReachSecond", IO_RotatingLever_ms_ReachSecond, T::SoundEvent},
    {"mi_Register", IO_RotatingLever_mi_Register, T::Int},
    {"ms_ReachFirst", IO_RotatingLever_ms_ReachFirst, T::SoundEvent},
    {"ms_Stop", IO_RotatingLever_ms_Stop, T::SoundEvent},
    {"mi_LimitEvent", IO_RotatingLever_mi_LimitEvent, T::Int, 0, 0, Init(-1)},
    {"mi_NotifyMode", IO_RotatingLever_mi_NotifyMode, T::Int, 0, 0, Init(1)},
    {"mi_TargetCount", IO_RotatingLever_mi_TargetCount, T::Int},
    {"mi_LeverType", IO_RotatingLever_mi_LeverType, T::Int},
    {"mi_GrabMessages", IO_RotatingLever_mi_GrabMessages, T::Int},
    {"mv_ZeroSight", IO_RotatingLever_mv_ZeroSight, T::Vector},
    LEVER_TEN("mi_ChoiceFirst", IO_RotatingLever_mi_ChoiceFirst, T::Int),
    {"mi_SoundFamily", IO_RotatingLever_mi_SoundFamily, T::Int},
    {"ms_LeaveSecond", IO_RotatingLever_ms_LeaveSecond, T::SoundEvent},
    {"mf_StepFactor", IO_RotatingLever_mf_StepFactor, T::Float},
    LEVER_TEN("mi_ChoiceStop", IO_RotatingLever_mi_ChoiceStop, T::Int),
    {"mk_owner", IO_RotatingLever_mk_owner, T::Int, 0, 0, Init(-1)},
    LEVER_TEN("mo_Driven", IO_RotatingLever_mo_Driven, T::Object),
    {"mi_DriveKind", IO_RotatingLever_mi_DriveKind, T::Int},
    {"mi_LockAtLimit", IO_RotatingLever_mi_LockAtLimit, T::Int},
    LEVER_TEN("mo_Targets", IO_RotatingLever_mo_Targets, T::Object),
    {"mf_GrabTime", IO_RotatingLever_mf_GrabTime, T::Float},
    {"mi_Mode", IO_RotatingLever_mi_Mode, T::Int},
    {"mi_DrivenCount", IO_RotatingLever_mi_DrivenCount, T::Int},
    {"ms_StartPositive", IO_RotatingLever_ms_StartPositive, T::SoundEvent},
    {"ms_StartNegative", IO_RotatingLever_ms_StartNegative, T::SoundEvent},
    LEVER_TEN("mi_ChoiceSecond", IO_RotatingLever_mi_ChoiceSecond, T::Int),
    {"mi_DirectionMessages", IO_RotatingLever_mi_DirectionMessages, T::Int},
    {"mf_GrabDelay", IO_RotatingLever_mf_GrabDelay, T::Float},
    {"mi_StopEvent", IO_RotatingLever_mi_StopEvent, T::Int, 0, 0, Init(-1)},
};
// clang-format on
#undef LEVER_TEN

// Angles and steps are in radians; only the limits as set in the level are in degrees.
constexpr float kQuarterTurn = 1.570796f;
constexpr float kDegToRad = 0.017453f;
constexpr int32_t kList = IO_RotatingLever_C_ListSize;

// The order must match kRefs below, as these index both that list and the cached values.
enum : int { kRegistry, kGameState, kTurnEnd, kGrabDelay, kRemove, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_Function, IO_RotatingLever_C_Key_trk_TurnEnd},
    {AI_REF_Function, IO_RotatingLever_C_Key_trk_GrabDelay},
    {AI_REF_Function, IO_RotatingLever_C_Key_trk_Remove},
};
// Shared by all rotating levers; it holds only the fixed references, so nothing of one lever leaks
// into another.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The running lever's block, its constants refreshed; null without one.
AI_Instance* Lever() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_RotatingLever_C_BufferSize);
}

// Returned by reference, so that callers set and clear bits directly in the running lever's block.
int32_t& Flags() { return Int(IO_RotatingLever_mi_Flags); }
float& Angle() { return Float(IO_RotatingLever_mf_Angle); }
float First() { return Float(IO_RotatingLever_mf_FirstLimit); }
float Second() { return Float(IO_RotatingLever_mf_SecondLimit); }
bool Quarter() { return Int(IO_RotatingLever_mi_Mode) == 1; }
bool HasLimits() { return !(First() <= 0.0f && Second() >= 0.0f); }
int32_t Word(int32_t list, int32_t i) { return Elem<int32_t>(list, i); }
// Keeps a count from the block inside the list, so that a negative or too large one cannot index
// past it.
int32_t Bounded(int32_t n) { return n < 0 ? 0 : n > kList ? kList : n; }
// The delays are declared as one array variable, and their values begin one word behind its
// offset, unlike the lists made by the macro: Delay(2) reads at offset + 12.
float Delay(int32_t i) { return Elem<float>(IO_RotatingLever_mf_TargetDelays + 4, i); }

// Takes the offset of the variable that holds the sound, not the sound itself. An empty one stays
// silent.
void Play(int32_t sound) {
    const uint32_t event = static_cast<uint32_t>(Int(sound));
    if (event != 0) AI_EvalFunc_SNDEventPlay_C(AI_gpst_CurrentGameObject, Int(IO_RotatingLever_mi_SoundFamily), event);
}

AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

// The sight the angle gives: the zero-angle sight turned about the vertical.
void SetSightFromAngle() {
    // Always turns the sight stored at the start, never the current one, so rounding does not
    // build up over many small steps. The minus sign makes a growing angle turn against the sense
    // of the rotation call.
    MATH_tdst_Vector axis{0.0f, 0.0f, 1.0f}, sight{};
    const MATH_tdst_Vector zero = Vec(IO_RotatingLever_mv_ZeroSight);
    AI_EvalFunc_MATHVecRotateAround_C(&zero, &axis, -Angle(), &sight);
    // A null result is no direction to face, so the old sight stays.
    if (IsNull(sight)) return;
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(AI_gpst_CurrentGameObject, &sight, &up);
}

int32_t Sign(float x) { return x > 0.0f ? 1 : x < 0.0f ? -1 : 0; }

// Counts the objects of a list before its first empty slot.
int32_t ListCount(int32_t list) {
    // Entries behind a gap are not counted: a list of two objects, an empty slot and a third
    // object gives 2.
    int32_t n = 0;
    while (n < kList && Word(list, n) != 0) ++n;
    return n;
}

void SendDrive(float applied) {
    const int32_t n = Bounded(Int(IO_RotatingLever_mi_DrivenCount));
    // Without driven objects no message is built.
    if (n == 0) return;
    AI_Message m{};
    if (Int(IO_RotatingLever_mi_DriveKind) == 0) {
        // A lever whose limits meet has no ratio: it drives with 0.
        const float span = First() - Second();
        m = LevelObj_Message(213, 1, AI_gpst_CurrentGameObject);
        // The ratio is 0 at the first limit and 1 at the second. With limits 1 and -1 and an angle
        // of 0.5 it is (1 - 0.5) / 2 = 0.25.
        m.f_Value1 = span != 0.0f ? (First() - Angle()) / span : 0.0f;
    } else {
        m = LevelObj_Message(213, 3, AI_gpst_CurrentGameObject);
        // The other kind sends the step really made, after it was cut at a stop, times the lever's
        // factor.
        m.f_Value1 = Float(IO_RotatingLever_mf_StepFactor) * applied;
    }
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t target = static_cast<uint32_t>(Word(IO_RotatingLever_mo_Driven, i));
        if (target != 0) LevelObj_Send(target, m);
    }
}

OBJ_tdst_GameObject* RegistryObject() { return AI_pst_LiveObject(g_refs.aul_Values[kRegistry]); }

}  // namespace

const AI_tdst_ModelLayout IO_RotatingLever_gst_Layout = {"IO_RotatingLever", 0, IO_RotatingLever_C_BufferSize, kVars};

void IO_RotatingLever_fn_Turn(OBJ_tdst_GameObject* lever, float* out, float step, int32_t notify) {
    AI_ProcedureContext context(lever);
    *out = 0.0f;
    if (!Lever()) return;
    // Starts as the wish and is cut below to the part really turned, which the caller and the
    // driven objects receive.
    float applied = step;
    const float before = Angle();
    const int32_t s = Sign(step);
    const bool was_moving = (Flags() & IO_RotatingLever_C_Moving) != 0;
    if (Quarter()) {
        float& target = Float(IO_RotatingLever_mf_QuarterTarget);
        // A turn begins when the lever was not moving, and only then is a new target set, 1.570796
        // to the side of the step. Later steps keep it until the moving bit is cleared.
        if (!was_moving) {
            Flags() &= ~IO_RotatingLever_C_QuarterStop;
            target = Angle() + float(s) * kQuarterTurn;
        }
        Angle() += step;
        // From 1.56 a step of 0.03 would give 1.59. The angle is set to 1.570796 instead, and the
        // applied step becomes 0.010796.
        if ((s == 1 && Angle() > target) || (s == -1 && Angle() < target)) {
            // The quarter turn ends exactly at its target, however long the step.
            Play(IO_RotatingLever_ms_Stop);
            Flags() |= IO_RotatingLever_C_QuarterStop;
            applied = target - before;
            Angle() = target;
        }
    } else {
        Angle() += step;
    }
    // A lever without limits skips all of this and its angle may grow without bound.
    if (HasLimits()) {
        const float first = First(), second = Second();
        if (first < 0.0f || Angle() < first) {
            // The bit still tells whether the lever stood at the limit before this step, so the
            // leaving sound plays once.
            if (Flags() & IO_RotatingLever_C_AtFirst) Play(IO_RotatingLever_ms_LeaveFirst);
            Flags() &= ~IO_RotatingLever_C_AtFirst;
        } else {
            // Sound and notice belong to the arrival. A lever pushed on against the limit finds
            // the bit set and stays quiet.
            if (!(Flags() & IO_RotatingLever_C_AtFirst)) {
                Play(IO_RotatingLever_ms_ReachFirst);
                IO_RotatingLever_fn_NotifyLimit(lever, 0);
            }
            Flags() |= IO_RotatingLever_C_AtFirst;
            // The step less its overshoot, taken as the way to the limit: at
            // a limit already reached it is exactly 0.
            applied = first - before;
            // A setting of 1 locks at the first limit and 2 at the second. The lock makes
            // fGetTurnStep give 0 and bCanTurnTowards refuse; this procedure itself does not test
            // it.
            if (Int(IO_RotatingLever_mi_LockAtLimit) == 1) Flags() |= IO_RotatingLever_C_Locked;
        }
        // Mirrors the first limit on the negative side: with -1.57, an angle of -1.5 and a step of
        // -0.2, the applied step is -0.07.
        if (second > 0.0f || Angle() > second) {
            if (Flags() & IO_RotatingLever_C_AtSecond) Play(IO_RotatingLever_ms_LeaveSecond);
            Flags() &= ~IO_RotatingLever_C_AtSecond;
        } else {
            if (!(Flags() & IO_RotatingLever_C_AtSecond)) {
                Play(IO_RotatingLever_ms_ReachSecond);
                IO_RotatingLever_fn_NotifyLimit(lever, 1);
            }
            Flags() |= IO_RotatingLever_C_AtSecond;
            applied = second - before;
            if (Int(IO_RotatingLever_mi_LockAtLimit) == 2) Flags() |= IO_RotatingLever_C_Locked;
        }
        // The angle is brought back last, because the tests above need to see how far the step
        // went over.
        if (Angle() > first) Angle() = first;
        if (Angle() < second) Angle() = second;
    }
    constexpr int32_t kStops = IO_RotatingLever_C_QuarterStop | IO_RotatingLever_C_AtFirst | IO_RotatingLever_C_AtSecond;
    // A step that ended at a stop does not count as moving, so it neither plays a start sound nor
    // sets the bit.
    if (!(Flags() & kStops)) {
        // Only the first step of a movement plays the start sound, sends the direction and puts
        // TurnEnd on track 2; the bit holds this back for the steps that follow.
        if (!(Flags() & IO_RotatingLever_C_Moving)) {
            if (s == 1) {
                Play(IO_RotatingLever_ms_StartPositive);
                IO_RotatingLever_fn_SendDirection(lever, 239);
            } else {
                Play(IO_RotatingLever_ms_StartNegative);
                IO_RotatingLever_fn_SendDirection(lever, 240);
            }
            if (AI_Function* end = Function(kTurnEnd)) AI_EvalFunc_AITrackSet_C(2, end);
        }
        Flags() |= IO_RotatingLever_C_Moving;
    }
    // Turns caused by a drive message come with 0 here, so a driven lever does not pass the drive
    // on.
    if (notify) SendDrive(applied);
    SetSightFromAngle();
    // TurnEnd reads this to learn whether a step was made since its last run.
    Float(IO_RotatingLever_mf_AppliedStep) = applied;
    *out = applied;
}

void IO_RotatingLever_fn_bGrab(OBJ_tdst_GameObject* lever, int32_t* out) {
    AI_ProcedureContext context(lever);
    *out = 0;
    // A lever that is already held refuses a second grab, and the caller sees 0.
    if (!Lever() || (Flags() & IO_RotatingLever_C_Held)) return;
    // Clearing the moving bit makes the first step after the grab a new movement, with its own
    // start sound and, in quarter mode, a new target.
    Flags() = (Flags() & ~IO_RotatingLever_C_Moving) | IO_RotatingLever_C_Held;
    if (Int(IO_RotatingLever_mi_GrabMessages)) {
        // Without a delay the targets hear 260 at once. Otherwise GrabDelay sends it from track 3
        // when the time has run out.
        if (Float(IO_RotatingLever_mf_GrabDelay) <= 0.0f) {
            IO_RotatingLever_fn_SendToTargets(lever, 260);
        } else {
            Float(IO_RotatingLever_mf_GrabTime) = Now();
            if (AI_Function* wait = Function(kGrabDelay)) AI_EvalFunc_AITrackSet_C(3, wait);
        }
    }
    *out = 1;
}

void IO_RotatingLever_fn_Release(OBJ_tdst_GameObject* lever, int32_t* out) {
    AI_ProcedureContext context(lever);
    *out = 1;
    if (!Lever()) return;
    // Ends a movement that is still going on: Release plays the stop sound and tells the targets
    // itself.
    if (Flags() & IO_RotatingLever_C_Moving) {
        Play(IO_RotatingLever_ms_Stop);
        IO_RotatingLever_fn_NotifyLimit(lever, 2);
    }
    Flags() &= ~(IO_RotatingLever_C_Held | IO_RotatingLever_C_Moving);
    if (!Int(IO_RotatingLever_mi_GrabMessages)) return;
    // Track 3 still holding the delay procedure is the sign that the grab has not been announced
    // yet.
    AI_Function* wait = Function(kGrabDelay);
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (wait && self->apst_Tracks[3] == wait) {
        // Let go before the grab delay ran out: 260 never went, nor does 261.
        AI_EvalFunc_AITrackClear_C(3);
        return;
    }
    // Reached only when no delay is pending, so 261 answers a 260 that was sent.
    IO_RotatingLever_fn_SendToTargets(lever, 261);
}

void IO_RotatingLever_fn_fGetTurnStep(OBJ_tdst_GameObject* lever, float* out, OBJ_tdst_GameObject* actor,
                                      float /*ignored*/, int32_t direction) {
    AI_ProcedureContext context(lever);
    *out = 0.0f;
    if (!Lever()) return;
    if (!actor) {
        AI_DiagError("IO_RotatingLever : Invalid Actor");
        return;
    }
    // The step stays 0, so a locked lever does not move for an actor who asks here.
    if (Flags() & IO_RotatingLever_C_Locked) return;
    // In radians: 0.75 a second, or 0.5 in quarter mode. A frame of 0.02 s gives 0.015, and a
    // quarter turn takes a little over 3 s.
    const float magnitude = AI_EvalFunc_TIMEFrameGet_C() * (Quarter() ? 0.5f : 0.75f);
    const MATH_tdst_Vector mine = Sight(lever), theirs = Sight(actor), up{0.0f, 0.0f, 1.0f};
    // Which way is positive depends on the side the actor faces relative to the lever's sight, and
    // a direction of 1 reverses it. An angle of exactly 0 is treated like a negative one.
    const float theta = AI_EvalFunc_MATHVecAngleSigned_C(&mine, &theirs, &up);
    const bool positive = (theta > 0.0f && direction != 1) || (!(theta > 0.0f) && direction == 1);
    *out = positive ? magnitude : -magnitude;
}

void IO_RotatingLever_fn_bCanTurnTowards(OBJ_tdst_GameObject* lever, int32_t* out, const MATH_tdst_Vector* direction) {
    AI_ProcedureContext context(lever);
    *out = 0;
    if (!Lever() || !direction || (Flags() & IO_RotatingLever_C_Locked)) return;
    const MATH_tdst_Vector mine = Sight(lever), up{0.0f, 0.0f, 1.0f};
    const float theta = AI_EvalFunc_MATHVecAngleSigned_C(direction, &mine, &up);
    // At a limit only the way further into it is refused, so the lever can still be turned back.
    // An angle of 0 passes both tests.
    if ((Flags() & IO_RotatingLever_C_AtFirst) && theta > 0.0f) return;
    if ((Flags() & IO_RotatingLever_C_AtSecond) && theta < 0.0f) return;
    *out = 1;
}

void IO_RotatingLever_fn_bIsBlocked(OBJ_tdst_GameObject* lever, int32_t* out) {
    AI_ProcedureContext context(lever);
    *out = 0;
    // Gives the flag bit itself, so callers should test for nonzero and not for 1. Standing at a
    // limit does not count as blocked.
    if (Lever()) *out = Flags() & IO_RotatingLever_C_QuarterStop;
}

// Puts the actor beside the lever's sight line and facing it. With the lever at (0, 0), its sight
// (1, 0), the actor at (2, 1), along 1.5 and back 0.5, the actor goes to (1.5, 0.5) and faces (0,
// -1).
void IO_RotatingLever_fn_PlaceActor(OBJ_tdst_GameObject* lever, OBJ_tdst_GameObject* actor, float along, float back) {
    AI_ProcedureContext context(lever);
    if (!Lever() || !actor) return;
    const MATH_tdst_Vector q = Position(actor);
    MATH_tdst_Vector p = Position(lever);
    // Works at the actor's own height, so he is neither lifted nor sunk.
    p.z = q.z;
    const MATH_tdst_Vector s = Sight(lever);
    // Dividing by the squared length gives the right foot point for a sight of any length; a null
    // sight takes the lever's own position instead.
    const float ss = Dot(s, s);
    const MATH_tdst_Vector f = ss > 0.0f ? MATH_tdst_Vector{p.x + s.x * Dot(Sub(q, p), s) / ss,
                                                            p.y + s.y * Dot(Sub(q, p), s) / ss,
                                                            p.z + s.z * Dot(Sub(q, p), s) / ss}
                                         : p;
    MATH_tdst_Vector w = Sub(f, q);
    // An actor on the sight line itself has no way to face it: it stays.
    if (IsNull(w)) return;
    MATH_tdst_Vector u = Sub(f, p);
    // An actor level with the lever has no side along the line, so no direction can be stretched
    // and he is placed beside the lever itself.
    if (!IsNull(u)) AI_EvalFunc_MATHVecScaleTo_C(&u, along);
    AI_EvalFunc_MATHVecScaleTo_C(&w, back);
    const MATH_tdst_Vector at{p.x + u.x - w.x, p.y + u.y - w.y, p.z + u.z - w.z};
    AI_EvalFunc_OBJPosSet_C(actor, &at);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(actor, &w, &up);
}

// Both amounts are in radians, measured from the current angle and given as positive numbers. At
// an angle of 0.5, amounts of 1 and 1 give limits of 1.5 and -0.5.
void IO_RotatingLever_fn_SetTurnLimits(OBJ_tdst_GameObject* lever, float first, float second) {
    AI_ProcedureContext context(lever);
    if (!Lever()) return;
    // A negative amount closes this side at the current angle. The bit is set along with it, so
    // the next turn does not announce an arrival.
    if (first < 0.0f) {
        Float(IO_RotatingLever_mf_FirstLimit) = Angle();
        Flags() |= IO_RotatingLever_C_AtFirst;
    } else {
        Flags() &= ~IO_RotatingLever_C_AtFirst;
        // An amount of 0 sets the limit to 0 and not to the current angle; with both at 0 the
        // lever has no limits.
        Float(IO_RotatingLever_mf_FirstLimit) = first == 0.0f ? 0.0f : Angle() + first;
    }
    if (second < 0.0f) {
        Float(IO_RotatingLever_mf_SecondLimit) = Angle();
        Flags() |= IO_RotatingLever_C_AtSecond;
    } else {
        Flags() &= ~IO_RotatingLever_C_AtSecond;
        // Subtracted, because the second limit lies on the negative side.
        Float(IO_RotatingLever_mf_SecondLimit) = second == 0.0f ? 0.0f : Angle() - second;
    }
}

// Sets the same bit as messages 110 and 111, so the last of them to act decides.
void IO_RotatingLever_fn_SetLocked(OBJ_tdst_GameObject* lever, int32_t locked) {
    AI_ProcedureContext context(lever);
    if (!Lever()) return;
    if (locked) Flags() |= IO_RotatingLever_C_Locked;
    else Flags() &= ~IO_RotatingLever_C_Locked;
}

void IO_Lever_fn_fGetSpeedFactor(OBJ_tdst_GameObject* lever, float* out) {
    AI_ProcedureContext context(lever);
    *out = 1.0f;
    if (!Lever()) return;
    const int32_t type = Int(IO_RotatingLever_mi_LeverType);
    // The three known types share one factor; another type is reported and keeps the 1 set above.
    if (type >= 0 && type <= 2) *out = 1.2f;
    else AI_DiagError("Invalid lever type");
}

void IO_RotatingLever_fn_NotifyLimit(OBJ_tdst_GameObject* lever, int32_t which) {
    AI_ProcedureContext context(lever);
    if (!Lever()) return;
    // Each kind of stop has its own list of choices, and choice i belongs to target i.
    const int32_t choices = which == 0   ? IO_RotatingLever_mi_ChoiceFirst
                            : which == 1 ? IO_RotatingLever_mi_ChoiceSecond
                                         : IO_RotatingLever_mi_ChoiceStop;
    const int32_t n = Bounded(Int(IO_RotatingLever_mi_TargetCount));
    // Declared outside the loop so that it carries over: choices of 1, 0 and 2 send 206, 206 and
    // 207. A first target with another choice gets 0.
    int32_t id = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t target = static_cast<uint32_t>(Word(IO_RotatingLever_mo_Targets, i));
        if (Int(IO_RotatingLever_mi_NotifyMode) != 0) {
            // Another choice keeps the id of the previous target's message.
            const int32_t choice = Word(choices, i);
            if (choice == 1) id = 206;
            else if (choice == 2) id = 207;
            AI_Message m = LevelObj_Message(2, id, lever);
            m.f_Value1 = Angle();
            LevelObj_Send(target, m, Delay(i));
        } else if (OBJ_tdst_GameObject* puzzle = AI_pst_LiveObject(target)) {
            GP13_MoonRods_fn_OnLeverAtLimit(puzzle, lever);
        }
    }
    // Both limits share one event number, while the end of a movement has its own. A value of -1
    // tells no listener.
    const int32_t event = Int(which == 2 ? IO_RotatingLever_mi_StopEvent : IO_RotatingLever_mi_LimitEvent);
    if (event == -1) return;
    AI_Message m = LevelObj_Message(2, 352, lever);
    m.i_Param = event;
    if (OBJ_tdst_GameObject* registry = RegistryObject()) ObjectRegistry_fn_NotifyListeners(registry, &m);
}

void IO_RotatingLever_fn_SendToTargets(OBJ_tdst_GameObject* lever, int32_t id) {
    AI_ProcedureContext context(lever);
    if (!Lever()) return;
    const AI_Message m = LevelObj_Message(2, id, lever);
    // All counted targets get the same message, each after its own delay; the choice lists play no
    // part here.
    const int32_t n = Bounded(Int(IO_RotatingLever_mi_TargetCount));
    for (int32_t i = 0; i < n; ++i)
        LevelObj_Send(static_cast<uint32_t>(Word(IO_RotatingLever_mo_Targets, i)), m, Delay(i));
}

void IO_RotatingLever_fn_SendDirection(OBJ_tdst_GameObject* lever, int32_t id) {
    AI_ProcedureContext context(lever);
    // Turn calls this for each new movement, and the switch is tested here so that it need not be
    // tested there.
    if (!Lever() || !Int(IO_RotatingLever_mi_DirectionMessages)) return;
    IO_RotatingLever_fn_SendToTargets(lever, id);
}

void IO_RotatingLever_fn_SaveState(OBJ_tdst_GameObject* lever) {
    AI_ProcedureContext context(lever);
    if (!Lever()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_RotatingLever_mk_owner)), LevelObj_sz_NoOwnerPosition))
        return;
    LevelObj_StoreInt(Flags());
    // The quarter target goes along with the angle, so a lever saved in the middle of a quarter
    // turn can still finish it.
    LevelObj_StorePosition({Angle(), Float(IO_RotatingLever_mf_QuarterTarget), 0.0f});
}

// The saved angle is in radians and is compared with the limits, so Init converts these before it
// calls this.
void IO_RotatingLever_fn_RestoreState(OBJ_tdst_GameObject* lever) {
    AI_ProcedureContext context(lever);
    if (!Lever()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_RotatingLever_mk_owner)), LevelObj_sz_NoOwnerPosition))
        return;
    int32_t flags = 0;
    // Without a stored integer the flags stay as they are, and the angle is still tried.
    if (LevelObj_bReadInt(&flags)) Flags() = flags;
    MATH_tdst_Vector saved{};
    if (!LevelObj_bReadPosition(&saved)) return;
    // The record comes back from saved games: an angle that is no number
    // restores as 0, and a lever with limits stays within them.
    float angle = std::isfinite(saved.x) ? saved.x : 0.0f;
    if (HasLimits()) {
        if (angle > First()) angle = First();
        if (angle < Second()) angle = Second();
    }
    Angle() = angle;
    // A target that is no finite number becomes the current angle, which leaves no turn to finish.
    Float(IO_RotatingLever_mf_QuarterTarget) = std::isfinite(saved.y) ? saved.y : angle;
}

int32_t IO_RotatingLever_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!Lever()) return AI_C_CodeCompiledEnd;
    // The checks look at the values in degrees. They only report; the lever goes on with what was
    // set.
    if (First() < 0.0f) AI_DiagError("IO_RotatingLever : the first limit must be 0 or above");
    if (Second() > 0.0f) AI_DiagError("IO_RotatingLever : the second limit must be 0 or below");
    if (Int(IO_RotatingLever_mi_DriveKind) == 0 && First() == 0.0f && Second() == 0.0f)
        AI_DiagError("IO_RotatingLever : a ratio drive needs limits");
    // Converts in place, so 90 becomes about 1.5708. A second run on the same block would shrink
    // the limits again.
    Float(IO_RotatingLever_mf_FirstLimit) = First() * kDegToRad;
    Float(IO_RotatingLever_mf_SecondLimit) = Second() * kDegToRad;
    // Must be read before SetSightFromAngle below changes it, since this placement is what angle 0
    // means.
    Vec(IO_RotatingLever_mv_ZeroSight) = Sight(me);
    Int(IO_RotatingLever_mi_DrivenCount) = ListCount(IO_RotatingLever_mo_Driven);
    Int(IO_RotatingLever_mi_TargetCount) = ListCount(IO_RotatingLever_mo_Targets);
    IO_RotatingLever_fn_RestoreState(me);
    if (HasLimits()) {
        // Exact equality is enough, because a restored angle beyond a limit was set to that very
        // limit. With the bit set, the first push against it is not announced as an arrival.
        if (Angle() == First()) Flags() |= IO_RotatingLever_C_AtFirst;
        if (Angle() == Second()) Flags() |= IO_RotatingLever_C_AtSecond;
    }
    SetSightFromAngle();
    if (AI_Function* remove = Function(kRemove)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, remove);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_RotatingLever_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lever()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        float applied = 0.0f;
        if (m.i_Type == 213) {
            if (m.i_Id == 3) {
                // The value is a step in radians, added like one made by hand.
                IO_RotatingLever_fn_Turn(me, &applied, m.f_Value1, 0);
            } else if (m.i_Id == 1) {
                const float step = Second() + (First() - Second()) * m.f_Value1;
                IO_RotatingLever_fn_Turn(me, &applied, step, 0);
            } else {
                AI_DiagError("IO_RotatingLever : Unknown drive message");
                IO_RotatingLever_fn_Turn(me, &applied, 0.0f, 0);
            }
        } else if (m.i_Type == 110) {
            // Unlocks the lever even when it was locked by reaching a limit.
            Flags() &= ~IO_RotatingLever_C_Locked;
        } else if (m.i_Type == 111) {
            Flags() |= IO_RotatingLever_C_Locked;
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            IO_RotatingLever_fn_SaveState(me);
        } else if (m.i_Type == 7 && m.i_Id == 5) {
            AI_DiagError("IO_RotatingLever : removed by message");
            AI_Function* remove = Function(kRemove);
            if (!remove) continue;
            // The callback goes first, because the removal is run directly below and would
            // otherwise run a second time at event 6.
            AI_EvalFunc_AIEventCallbackRemove_C(me, me, 6, remove);
            const int32_t code = AI_EvalFunc_AIExecute_C(remove);
            if (code != AI_C_CodeCompiledEnd) return code;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_RotatingLever_trk_Register() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lever()) return AI_C_CodeCompiledEnd;
    // Registration is optional, and the limit event number doubles as the registry id.
    if (Int(IO_RotatingLever_mi_Register)) {
        if (OBJ_tdst_GameObject* registry = RegistryObject()) {
            ObjectRegistry_fn_AddTyped(registry, ObjectRegistry_C_Type_RotatingLever, me);
            ObjectRegistry_fn_AddWithId(registry, me, Int(IO_RotatingLever_mi_LimitEvent));
        }
    }
    if (AI_Function* remove = Function(kRemove)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, remove);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_RotatingLever_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lever()) return AI_C_CodeCompiledEnd;
    // The registry is left alone when this check on the game state fails; saving does not depend
    // on it.
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = RegistryObject()) {
            // The typed entry exists only for a lever that asked for it, so it is removed under
            // the same condition.
            if (Int(IO_RotatingLever_mi_Register))
                ObjectRegistry_fn_RemoveTyped(registry, ObjectRegistry_C_Type_RotatingLever, me);
            ObjectRegistry_fn_RemoveWithId(registry, me);
        }
    }
    IO_RotatingLever_fn_SaveState(me);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_RotatingLever_trk_TurnEnd() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lever()) return AI_C_CodeCompiledEnd;
    // The step is cleared at the end of each run, so finding 0 here means that no turn was made
    // since, or that it made no way. After a step of 0.015 the first run clears it, and the next
    // run without a turn ends the movement. A finished quarter turn ends it at once.
    if (Float(IO_RotatingLever_mf_AppliedStep) == 0.0f || (Flags() & IO_RotatingLever_C_QuarterStop)) {
        // Release clears the bit after playing this sound itself, so it is not played again here.
        if (Flags() & IO_RotatingLever_C_Moving) Play(IO_RotatingLever_ms_Stop);
        IO_RotatingLever_fn_NotifyLimit(me, 2);
        Flags() &= ~IO_RotatingLever_C_Moving;
        AI_EvalFunc_AITrackCurClear_C();
    }
    // Comes after the test, so that each run judges only the steps made since the one before.
    Float(IO_RotatingLever_mf_AppliedStep) = 0.0f;
    return AI_C_CodeCompiledEnd;
}

int32_t IO_RotatingLever_trk_GrabDelay() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lever()) return AI_C_CodeCompiledEnd;
    if (AI_EvalFunc_TIMEElapsed_C(Float(IO_RotatingLever_mf_GrabTime), Float(IO_RotatingLever_mf_GrabDelay))) {
        IO_RotatingLever_fn_SendToTargets(me, 260);
        // Frees track 3, which is how Release knows that 260 went out and that 261 must follow.
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}
