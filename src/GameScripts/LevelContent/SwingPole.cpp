/*
 * Bends a pole by turning its sight away from a stored rest direction. The set-up function keeps
 * that direction, a grab sets the starting bend and wobble, UpdateSwing eases the bend towards the
 * grip, and StartSwing hands the pole to the release track, which swings it back and then clears
 * itself. The steps share bend, amplitude, phase and rest direction in the running instance, so
 * the set-up must run before anything bends the pole.
 */
#include "GameScripts/LevelContent/SwingPole.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

constexpr float kTwoPi = 6.283185f;
// The wobble's pace (rad/s) and how fast its amplitude dies (per second).
constexpr float kPace = 30.0f;
constexpr float kFade = 2.0f;
// The full bend, 5 degrees, asked for by a grip this far away horizontally.
constexpr float kFullBend = 0.087266f;
constexpr float kFullBendReach = 2.5f;
// The bend factor eases towards the grip's ratio at this rate (per second).
constexpr float kEase = 5.0f;
constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

// The enum order must match the rows of kRefs, as it indexes the resolved values.
enum : int { kEffect, kWobble, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, SwingPole_C_Key_GrabEffect},
    {AI_REF_Function, SwingPole_C_Key_trk_Wobble},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The running instance when it is a pole's.
bool IsPole() {
    // Refreshing comes first, so g_refs may be read once IsPole has been called.
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_b_InstanceCarriesLayout(AI_gpst_CurrentInstance, SwingPole_gst_Layout);
}

MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

MATH_tdst_Vector Rotated(const MATH_tdst_Vector& v, MATH_tdst_Vector* axis, float angle) {
    MATH_tdst_Vector out{};
    AI_EvalFunc_MATHVecRotateAround_C(&v, axis, angle, &out);
    return out;
}

// The wobble's step shared by the bend and the release track: the phase
// moves on (kept in one turn), the amplitude dies; the wobble's factor now.
float Wobble(float dt) {
    float& phase = Float(SwingPole_mf_Phase);
    // At 1/60 s a frame the phase gains 0.5 rad, so 6.0 goes to 6.5 and wraps to about 0.217.
    phase = std::fmod(phase + kPace * dt, kTwoPi);
    float& amplitude = Float(SwingPole_mf_Amplitude);
    // From 1 the amplitude is gone after 0.5 s; the clamp makes it exactly 0, which the release
    // track tests for.
    amplitude = std::max(amplitude - kFade * dt, 0.0f);
    return amplitude * std::cos(phase);
}

}  // namespace

void SwingPole_fn_UpdateVisual(OBJ_tdst_GameObject* pole) {
    // The context comes before IsPole, which tests the running instance and not the argument.
    AI_ProcedureContext context(pole);
    if (!pole || !IsPole()) return;
    OBJ_tdst_GameObject* effect = AI_pst_LiveObject(g_refs.aul_Values[kEffect]);
    if (!effect) return;
    const MATH_tdst_Vector base = Position(pole), ahead = Scale(Sight(pole), 0.1f);
    const MATH_tdst_Vector at{base.x + ahead.x, base.y + ahead.y, base.z + ahead.z};
    // World z is given as the second axis and world y as the third.
    const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 0.0f, 1.0f}, z{0.0f, 1.0f, 0.0f};
    AI_EvalFunc_OBJVisualEntryAdd_C(effect, &at, &x, &y, &z, nullptr);
}

void SwingPole_fn_SetGrabType(OBJ_tdst_GameObject* pole, int32_t type) {
    AI_ProcedureContext context(pole);
    if (!pole || !IsPole()) return;
    if (type == 0 || type == 1 || type == 2) {
        // Type 2 starts fully bent with a full wobble; 0 and 1 start straight with none, and
        // UpdateSwing then eases the bend from there.
        const float springy = type == 2 ? 1.0f : 0.0f;
        Float(SwingPole_mf_Bend) = springy;
        Float(SwingPole_mf_Amplitude) = springy;
        Float(SwingPole_mf_Phase) = 0.0f;
    } else {
        AI_DiagError("SwingPole : Invalid grab type recieved.");
    }
    SwingPole_fn_UpdateVisual(pole);
}

void SwingPole_fn_UpdateSwing(OBJ_tdst_GameObject* pole, const MATH_tdst_Vector* grip) {
    AI_ProcedureContext context(pole);
    if (!pole || !grip || !IsPole()) return;
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    const float k = Wobble(dt);
    const MATH_tdst_Vector d = Sub(*grip, Position(pole));
    // A grip 1.25 away horizontally asks for half the bend; from 2.5 on it is capped at 1.
    const float ratio = std::min(Length(Horizontal(d)) / kFullBendReach, 1.0f);
    // At 1/60 s the step is about 0.083; the clamp lets a frame of 0.2 s or longer land on the
    // ratio without overshooting.
    const float s = std::clamp(kEase * dt, 0.0f, 1.0f);
    float& bend = Float(SwingPole_mf_Bend);
    bend = (1.0f - s) * bend + s * ratio;
    // A grip right at the origin gives no direction to lean to: the pole
    // keeps its orientation this frame.
    const float length = Length(d);
    if (length == 0.0f) return;
    const MATH_tdst_Vector rest = Vec(SwingPole_mv_Axis);
    // The axis stands at right angles to both the rest direction and the direction to the grip, so
    // the turn stays in their plane.
    MATH_tdst_Vector axis = Cross(rest, Scale(d, 1.0f / length));
    const MATH_tdst_Vector first = Rotated(rest, &axis, bend * kFullBend);
    // The wobble is added to the lean: with bend 0.5 the lean is 2.5 degrees and k = 0.4 adds 1
    // more.
    const MATH_tdst_Vector second = Rotated(first, &axis, bend * kFullBend * k);
    AI_EvalFunc_OBJSightBankingSet_C(pole, &second, &kUp);
}

void SwingPole_fn_StartSwing(OBJ_tdst_GameObject* pole) {
    AI_ProcedureContext context(pole);
    if (!pole || !IsPole()) return;
    SwingPole_fn_UpdateVisual(pole);
    // The sight is taken while still bent, since the release track finds its swing plane from it;
    // the bend is kept too, as the size of the swing.
    AI_EvalFunc_OBJSightGet_C(pole, &Vec(SwingPole_mv_ReleaseSight));
    Float(SwingPole_mf_Amplitude) = 1.0f;
    Float(SwingPole_mf_Phase) = 0.0f;
    if (AI_Function* wobble = ModelFunction(g_refs.aul_Values[kWobble])) AI_EvalFunc_AITrackSet_C(2, wobble);
}

int32_t SwingPole_fn_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!me || !IsPole()) return AI_C_CodeCompiledEnd;
    // Run on a bent pole, this would make the bent direction the new rest.
    AI_EvalFunc_OBJSightGet_C(me, &Vec(SwingPole_mv_Axis));
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4010, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t SwingPole_trk_Wobble() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!me || !IsPole()) return AI_C_CodeCompiledEnd;
    // Unlike UpdateSwing there is no standing lean, so the pole swings to both sides of its rest.
    // With bend 1 it starts at 5 degrees; half a turn of phase later, after about 0.105 s, the
    // amplitude is 0.79 and it stands near -4.
    const float k = Wobble(AI_EvalFunc_TIMEFrameGet_C());
    const MATH_tdst_Vector rest = Vec(SwingPole_mv_Axis);
    MATH_tdst_Vector axis = Cross(rest, Vec(SwingPole_mv_ReleaseSight));
    const MATH_tdst_Vector sight = Rotated(rest, &axis, k * Float(SwingPole_mf_Bend) * kFullBend);
    AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &kUp);
    if (Float(SwingPole_mf_Amplitude) == 0.0f) {
        // Setting the stored direction itself leaves no rounding from the turn behind.
        AI_EvalFunc_OBJSightBankingSet_C(me, &rest, &kUp);
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}
