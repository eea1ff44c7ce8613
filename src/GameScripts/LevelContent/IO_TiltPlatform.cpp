/*
 * Tilts, levels, turns and wobbles a platform according to the messages it receives. The set-up
 * track starts the message loop on track 0, and that loop puts the movements on track 2, where one
 * replaces another. Levelling and the slow turn both hand over to the wobble, which runs on until
 * a message puts another movement on track 2. The tracks share the quarter count, the rider's
 * offset and the side the rider faces through the platform's variables. Control passes through
 * track 2: mi_State is written along the way, but no track branches on it.
 */
#include "GameScripts/LevelContent/IO_TiltPlatform.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_NextWobble", IO_TiltPlatform_mf_NextWobble, T::Float},
    {"mv_TargetSight", IO_TiltPlatform_mv_TargetSight, T::Vector},
    {"mf_WobbleChange", IO_TiltPlatform_mf_WobbleChange, T::Float},
    {"mi_Quarter", IO_TiltPlatform_mi_Quarter, T::Int},
    {"mf_RiderOffset", IO_TiltPlatform_mf_RiderOffset, T::Float},
    {"mi_Against", IO_TiltPlatform_mi_Against, T::Int},
    {"mi_State", IO_TiltPlatform_mi_State, T::Int},
    {"mi_Sign", IO_TiltPlatform_mi_Sign, T::Int},
    {"mf_Tilts", IO_TiltPlatform_mf_Tilts, T::Float, 4},
    {"mf_WobbleTarget", IO_TiltPlatform_mf_WobbleTarget, T::Float},
    {"mv_TurnStart", IO_TiltPlatform_mv_TurnStart, T::Vector},
};
// clang-format on

constexpr float kDegree = 0.017453f;
constexpr float kQuarterTurn = 1.5708f;
constexpr float kHalfTurn = 3.14159f;

// The order must match kRefs, because these values index the resolved references.
enum : int { kTilt, kLevel, kTurn, kMessages, kWobble, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, IO_TiltPlatform_C_Key_trk_Tilt},  {AI_REF_Function, IO_TiltPlatform_C_Key_trk_Level},
    {AI_REF_Function, IO_TiltPlatform_C_Key_trk_Turn},  {AI_REF_Function, IO_TiltPlatform_C_Key_trk_Messages},
    {AI_REF_Function, IO_TiltPlatform_C_Key_trk_Wobble},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Comes first in each track: it refreshes the references Function() reads and gives access to the
// variables. On null the track ends its run without touching either.
AI_Instance* Platform() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_TiltPlatform_C_BufferSize);
}

AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

// Angle in radians between the platform's Z axis and the vertical, from 0 to pi. It has no sign,
// so callers find the side of the tilt by other means. The clamp keeps a rounded ratio just above
// 1 from making acos return NaN.
float Tilt(OBJ_tdst_GameObject* me) {
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(me, &z);
    const float n = Length(z);
    if (n <= 0.0f) return 0.0f;
    return std::acos(std::clamp(z.z / n, -1.0f, 1.0f));
}

// Levelling and tilting step: proportional to the tilt, never below 0.003.
float TiltStep(float c) { return std::max(AI_EvalFunc_TIMEFrameGet_C() * c * 2.5f, 0.003f); }

// The banking: the vertical turned about the platform's X axis by the angle.
void BankBy(OBJ_tdst_GameObject* me, float angle) {
    MATH_tdst_Vector x{};
    AI_EvalFunc_OBJAxisXGet_C(me, &x);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    MATH_tdst_Vector banking{};
    AI_EvalFunc_MATHVecRotateAround_C(&up, &x, angle, &banking);
    AI_EvalFunc_OBJBankingSet_C(me, &banking);
}

void FaceWithZAxis(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& sight) {
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(me, &z);
    AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &z);
}

// Turns the sight about the platform's own Z axis and passes that same axis back as banking, so
// the current tilt is kept.
void TurnAtOnce(OBJ_tdst_GameObject* me, float angle) {
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(me, &z);
    const MATH_tdst_Vector sight = Sight(me);
    MATH_tdst_Vector turned{};
    AI_EvalFunc_MATHVecRotateAround_C(&sight, &z, angle, &turned);
    AI_EvalFunc_OBJSightBankingSet_C(me, &turned, &z);
}

// When the function can't be resolved, track 2 keeps what it was running.
void SetTrack2(int which) {
    if (AI_Function* f = Function(which)) AI_EvalFunc_AITrackSet_C(2, f);
}

}  // namespace

const AI_tdst_ModelLayout IO_TiltPlatform_gst_Layout = {"IO_TiltPlatform", 0, IO_TiltPlatform_C_BufferSize, kVars};

void IO_TiltPlatform_fn_fGetRiderOffset(OBJ_tdst_GameObject* platform, OBJ_tdst_GameObject* rider, float* out) {
    *out = 0.0f;
    if (!platform || !rider) return;
    const MATH_tdst_Vector d = Sub(Position(rider), Position(platform));
    MATH_tdst_Vector local{};
    AI_EvalFunc_MATHVecGlobalToLocal_C(platform, &d, &local);
    *out = local.z;
}

// The further out the rider, the smaller the wobble. Offset 0 gives 0.061 to 0.227 radians, 5
// gives about 0.031 to 0.127, and 10 or more gives 0 to 0.026. Negative offsets count as 0.
void IO_TiltPlatform_fn_WobbleRange(float rider_offset, float* low, float* high) {
    const float r = std::clamp(rider_offset / 10.0f, 0.0f, 1.0f);
    *low = (1.0f - r) * 0.0610855f;
    *high = (1.0f - r) * 0.226889f + r * 0.0261795f;
}

void IO_TiltPlatform_fn_fGetTilt(OBJ_tdst_GameObject* platform, float* out) { *out = platform ? Tilt(platform) : 0.0f; }

int32_t IO_TiltPlatform_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Platform()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_AISortPrioritySet_C(me, 210);
    // The tracks index the angles by quarter, with the last two entries exchanged against the
    // data: quarter 2 uses the data's fourth angle. A second run would swap them back.
    std::swap(Elem<float>(IO_TiltPlatform_mf_Tilts + 4, 2), Elem<float>(IO_TiltPlatform_mf_Tilts + 4, 3));
    Int(IO_TiltPlatform_mi_State) = IO_TiltPlatform_C_SetUp;
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_TiltPlatform_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Platform()) return AI_C_CodeCompiledEnd;
    int32_t& quarter = Int(IO_TiltPlatform_mi_Quarter);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 208) {
            OBJ_tdst_GameObject* rider = m.pst_Sender.get();
            Int(IO_TiltPlatform_mi_Against) = 0;
            Int(IO_TiltPlatform_mi_Sign) = 1;
            Int(IO_TiltPlatform_mi_State) = IO_TiltPlatform_C_Mounted;
            // A rider facing against the platform's sight mirrors the movement: Sign flips the
            // wobble, Against flips the tilt and selects the opposite quarter's angle.
            if (rider && Dot(Sight(rider), Sight(me)) < 0.0f) {
                Int(IO_TiltPlatform_mi_Against) = 1;
                Int(IO_TiltPlatform_mi_Sign) = -1;
            }
            IO_TiltPlatform_fn_fGetRiderOffset(me, rider, &Float(IO_TiltPlatform_mf_RiderOffset));
            SetTrack2(kLevel);
            // Unlike the turn and tilt messages, which end the pass, a mount lets the loop take
            // the next message, which may then replace the levelling on track 2.
            continue;
        }
        if (m.i_Type == 209) {
            // Counts down with wrap, so 0 becomes 3. The count changes at once, while the turn
            // itself takes many frames.
            quarter = quarter - 1 < 0 ? 3 : quarter - 1;
            const MATH_tdst_Vector start = Normalised(Horizontal(Sight(me)));
            Vec(IO_TiltPlatform_mv_TurnStart) = start;
            MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
            AI_EvalFunc_MATHVecRotateAround_C(&start, &up, -kQuarterTurn, &Vec(IO_TiltPlatform_mv_TargetSight));
            Int(IO_TiltPlatform_mi_State) = IO_TiltPlatform_C_Turned;
            SetTrack2(kTurn);
            break;
        }
        if (m.i_Type == 210 || m.i_Type == 211) {
            const bool half = m.i_Type == 211;
            // The inner remainder brings a negative or too large count into 0 to 3 before adding:
            // -1 reads as 3, and a quarter turn then gives 0.
            quarter = ((quarter % 4 + 4) % 4 + (half ? 2 : 1)) % 4;
            TurnAtOnce(me, half ? kHalfTurn : kQuarterTurn);
            Int(IO_TiltPlatform_mi_State) = IO_TiltPlatform_C_Turned;
            break;
        }
        if (m.i_Type == 212) {
            Int(IO_TiltPlatform_mi_State) = IO_TiltPlatform_C_Tilting;
            SetTrack2(kTilt);
            break;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_TiltPlatform_trk_Tilt() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Platform()) return AI_C_CodeCompiledEnd;
    const bool against = Int(IO_TiltPlatform_mi_Against) != 0;
    // A quarter out of range (from the data) is read as its place on the turn.
    const int32_t quarter = (Int(IO_TiltPlatform_mi_Quarter) % 4 + 4) % 4;
    // Against the sight, the entry half a turn away applies: quarter 1 reads entry 3, quarter 3
    // reads entry 1.
    const int32_t used = against ? (quarter + 2) % 4 : quarter;
    const float a = Elem<float>(IO_TiltPlatform_mf_Tilts + 4, used) * kDegree;
    const float c = Tilt(me);
    const float step = TiltStep(c);
    // Steps while the result stays within the wanted angle, then sets that angle exactly. For 0.2
    // at 0.02 s a frame, 0.19 steps to 0.1995; the next step would pass 0.2, so the banking is set
    // and the track ends.
    if (c + step <= a) {
        AI_EvalFunc_OBJRotateLocalX_C(me, against ? -step : step);
        return AI_C_CodeCompiledEnd;
    }
    Int(IO_TiltPlatform_mi_State) = IO_TiltPlatform_C_SetUp;
    BankBy(me, against ? -a : a);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

int32_t IO_TiltPlatform_trk_Level() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Platform()) return AI_C_CodeCompiledEnd;
    const float c = Tilt(me);
    const float step = TiltStep(c);
    // A step that would pass level sets the platform upright instead, so it can't swing back and
    // forth around zero.
    if (c - step < 0.0f) {
        Int(IO_TiltPlatform_mi_State) = IO_TiltPlatform_C_Wobbling;
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJBankingSet_C(me, &up);
        // With a zero target the wobble starts from rest and holds level until it draws a new
        // target.
        Float(IO_TiltPlatform_mf_WobbleTarget) = 0.0f;
        if (AI_Function* wobble = Function(kWobble)) AI_EvalFunc_AITrackCurChange_C(wobble);
        return AI_C_CodeCompiledEnd;
    }
    // Tilt() gives only the size, so the vertical part of the sight decides which way to rotate
    // back.
    AI_EvalFunc_OBJRotateLocalX_C(me, Sight(me).z > 0.0f ? step : -step);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_TiltPlatform_trk_Turn() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Platform()) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector target = Vec(IO_TiltPlatform_mv_TargetSight);
    const MATH_tdst_Vector now = Normalised(Horizontal(Sight(me)));
    MATH_tdst_Vector next{};
    // Each run covers a tenth of the remaining angle, whatever the frame time: 90 degrees left
    // become 81, then 72.9.
    AI_EvalFunc_MATHVecSlerp_C(&now, &target, 0.1f, &next);
    const MATH_tdst_Vector gap = Sub(next, target);
    // The interpolation only approaches the target, so within 0.05 on each axis the exact sight is
    // set and the wobble takes over.
    if (std::fabs(gap.x) <= 0.05f && std::fabs(gap.y) <= 0.05f && std::fabs(gap.z) <= 0.05f) {
        Float(IO_TiltPlatform_mf_WobbleTarget) = 0.0f;
        FaceWithZAxis(me, target);
        if (AI_Function* wobble = Function(kWobble)) AI_EvalFunc_AITrackCurChange_C(wobble);
        Int(IO_TiltPlatform_mi_State) = IO_TiltPlatform_C_Wobbling;
        return AI_C_CodeCompiledEnd;
    }
    FaceWithZAxis(me, next);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_TiltPlatform_trk_Wobble() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Platform()) return AI_C_CodeCompiledEnd;
    float low = 0.0f, high = 0.0f;
    IO_TiltPlatform_fn_WobbleRange(Float(IO_TiltPlatform_mf_RiderOffset), &low, &high);
    // The clamp stops a frame longer than a third of a second from overshooting the target.
    const float k = std::clamp(AI_EvalFunc_TIMEFrameGet_C() * 3.0f, 0.0f, 1.0f);
    // Blends the unsigned tilt towards the target, then applies the rider's side. Tilt 0.10,
    // target 0.20 and a 0.02 s frame give k = 0.06 and an angle of 0.106, negated when the rider
    // mounted against the sight.
    const float angle = ((1.0f - k) * Tilt(me) + k * Float(IO_TiltPlatform_mf_WobbleTarget)) *
                        static_cast<float>(Int(IO_TiltPlatform_mi_Sign));
    // A new target is drawn after an interval of 0.2 to 0.6. The angle above is already computed,
    // so the new target first counts on the next run.
    if (Now() - Float(IO_TiltPlatform_mf_WobbleChange) >= Float(IO_TiltPlatform_mf_NextWobble)) {
        Float(IO_TiltPlatform_mf_WobbleChange) = Now();
        Float(IO_TiltPlatform_mf_NextWobble) = AI_EvalFunc_MATHRandFloat_C(0.2f, 0.6f);
        Float(IO_TiltPlatform_mf_WobbleTarget) = AI_EvalFunc_MATHRandFloat_C(low, high);
    }
    BankBy(me, angle);
    return AI_C_CodeCompiledEnd;
}
