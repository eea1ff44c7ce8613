/*
 * Flies an object from waypoint to waypoint through a network, turning it gradually toward its
 * target and banking it by how sharply it turns. The main track stores the position, eases the
 * time factor and hands messages to the event procedure, which shows the object and puts the
 * flight on track 2, or hides it and clears that track. The flight track picks the next waypoint
 * on arrival, pulls the stored velocity toward it, then sets speed, sight and animation. Arrival
 * and steering measure from the position the main track stored, so that track has to keep running
 * during flight.
 */
#include "GameScripts/Enemies/WaypointFlyer.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mv_PrevVelocity", WaypointFlyer_mv_PrevVelocity, T::Vector},
    {"mi_SlowStart", WaypointFlyer_mi_SlowStart, T::Float},
    {"mo_Waypoint", WaypointFlyer_mo_Waypoint, T::Object},
    {"mf_Altitude", WaypointFlyer_mf_Altitude, T::Float},
    {"mf_Pace", WaypointFlyer_mf_Pace, T::Float},
    // Its own time runs at full speed until it is slowed.
    {"mf_TimeFactor", WaypointFlyer_mf_TimeFactor, T::Float, 0, 0, {0, {1.0f, 0.0f, 0.0f}}},
    {"mv_TargetPoint", WaypointFlyer_mv_TargetPoint, T::Vector},
    {"mf_Bank", WaypointFlyer_mf_Bank, T::Float},
    {"mf_LayerFrequency", WaypointFlyer_mf_LayerFrequency, T::Float},
    {"mi_Flags", WaypointFlyer_mi_Flags, T::Int},
    {"mo_Network", WaypointFlyer_mo_Network, T::Object},
    {"mv_FlyerPos", WaypointFlyer_mv_FlyerPos, T::Vector},
    {"mf_MinSpeed", WaypointFlyer_mf_MinSpeed, T::Float},
    {"mf_MaxSpeed", WaypointFlyer_mf_MaxSpeed, T::Float},
    {"mv_FlyerSight", WaypointFlyer_mv_FlyerSight, T::Vector},
    {"mv_Velocity", WaypointFlyer_mv_Velocity, T::Vector},
};
// clang-format on

enum : int { kFly, kCount };
// Kept in the order of the enum above, because the resolved values are read back by index with
// kFly.
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Function, WaypointFlyer_C_Key_trk_Fly},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

constexpr uint32_t kHidden = 0x200000u;
constexpr float kReached = 5.0f;
// Longest pull steering may add to the velocity per 1/60 s; a larger value makes tighter turns.
constexpr float kSteerReach = 0.25f;
// A quarter of pi, so the bank stays within 45 degrees to either side.
constexpr float kMaxBank = 0.785398f;
constexpr float kSlowFor = 10.0f;
constexpr float kSlowest = 0.05f;

// Run this before touching a variable: it refreshes the resolved keys and refuses an object whose
// variable buffer has another size, where the offsets would not fit. Procedures open their context
// first, since the check concerns the current object.
bool Enter() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return HasVarsOfSize(WaypointFlyer_C_VarBufferSize);
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// The variable is laid out as an object but holds the network's engine address as a 32-bit word,
// so it needs converting; a word below the address base gives null.
NET_tdst_Network* Network() {
    const uint32_t word = Ref(WaypointFlyer_mo_Network);
    return word >= plat::kEngineAddressBase ? static_cast<NET_tdst_Network*>(plat::FromEngineAddress(word)) : nullptr;
}

}  // namespace

const AI_tdst_ModelLayout WaypointFlyer_gst_Layout = {"WaypointFlyer", 0, WaypointFlyer_C_VarBufferSize, kVars};

// ------------------------------------------------------------------ procedures
void WaypointFlyer_fn_iProcessEvent(OBJ_tdst_GameObject* flyer, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(flyer);
    *out = 0;
    if (!message || !Enter()) return;
    if (message->i_Id == WaypointFlyer_C_MsgAppear) {
        AI_EvalFunc_OBJStatusFlagsSet_C(flyer, 0, kHidden);
        // Without a waypoint the flyer stays in the network it had.
        if (OBJ_tdst_GameObject* waypoint = message->pst_Object2) {
            NET_tdst_Network* network = AI_EvalFunc_NETOfWaypointGet_C(waypoint);
            Ref(WaypointFlyer_mo_Network) = network ? plat::ToEngineAddress(network) : 0u;
        }
        // No waypoint is passed to start from here, unlike in the flight track. If none is found,
        // the old target point stays.
        OBJ_tdst_GameObject* first = AI_EvalFunc_NETLinkChoose_C(flyer, Network(), nullptr, 1, -1);
        Ref(WaypointFlyer_mo_Waypoint) = RefOf(first);
        if (first) Vec(WaypointFlyer_mv_TargetPoint) = Position(first);
        AI_EvalFunc_ACTActionSet_C(flyer, 0);
        // The track call names no object and acts on the current one, hence the context opened
        // above.
        if (AI_Function* fly = ModelFunction(g_refs.aul_Values[kFly])) AI_EvalFunc_AITrackSet_C(2, fly);
    } else if (message->i_Id == WaypointFlyer_C_MsgVanish) {
        AI_EvalFunc_OBJStatusFlagsSet_C(flyer, kHidden, 0);
        AI_EvalFunc_AITrackClear_C(2);
    }
}

// The way to the target is cut to 0.25 and scaled by frame time times 60, so the pull does not
// depend on the frame rate. A target 10 away gives 0.25 in a 1/60 s frame and 0.5 in a 1/30 s one;
// closer than 0.25 the pull shrinks with the distance.
void WaypointFlyer_fn_vSteer(OBJ_tdst_GameObject* flyer, MATH_tdst_Vector* out, const MATH_tdst_Vector* target) {
    AI_ProcedureContext context(flyer);
    *out = {0.0f, 0.0f, 0.0f};
    if (!target || !Enter()) return;
    MATH_tdst_Vector way = Sub(*target, Vec(WaypointFlyer_mv_FlyerPos));
    if (Length(way) > kSteerReach) way = Scale(Normalised(way), kSteerReach);
    *out = Scale(way, AI_EvalFunc_TIMEFrameGet_C() * 60.0f);
}

void WaypointFlyer_fn_Animate(OBJ_tdst_GameObject* flyer) {
    AI_ProcedureContext context(flyer);
    if (!Enter()) return;
    const float pace = Float(WaypointFlyer_mf_Pace);
    // The action changes only when the current one has played out, so a pace hovering around -1 or
    // -3 cannot cut an animation short.
    if (AI_EvalFunc_ANILayerEndFlagGet_C(flyer)) {
        AI_EvalFunc_ACTActionSet_C(flyer, pace < -3.0f ? 2 : pace < -1.0f ? 1 : 0);
    }
    if (AI_EvalFunc_ACTCurrentActionGet_C(flyer) != 0) return;
    const float p = std::clamp(pace, -1.0f, 4.0f);
    float& frequency = Float(WaypointFlyer_mf_LayerFrequency);
    // Maps pace -1 to 4 onto a frequency of 10 to 30: pace 0 gives 1 / 5 * 20 + 10 = 14.
    const float wanted = (p + 1.0f) / 5.0f * 20.0f + 10.0f;
    frequency = AI_EvalFunc_MATHLerp_C(frequency, wanted, AI_EvalFunc_TIMEFrameGet_C() * 10.0f);
    AI_EvalFunc_ANILayerFrequencySet_C(flyer, 0, frequency);
}

// ------------------------------------------------------------------ tracks
int32_t WaypointFlyer_trk_Enable() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_OBJStatusFlagsSet_C(me, 0, kHidden);
    AI_EvalFunc_AISortPrioritySet_C(me, 127);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_DYNActivate_C(me);
    // Or-ed in so that a slowdown already flagged survives.
    Int(WaypointFlyer_mi_Flags) |= WaypointFlyer_C_FlagEnabled;
    return AI_C_CodeCompiledEnd;
}

int32_t WaypointFlyer_trk_Main() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    Vec(WaypointFlyer_mv_FlyerPos) = Position(me);
    Vec(WaypointFlyer_mv_FlyerSight) = Sight(me);
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    int32_t& flags = Int(WaypointFlyer_mi_Flags);
    float& factor = Float(WaypointFlyer_mf_TimeFactor);
    const float before = factor;
    if (flags & WaypointFlyer_C_FlagSlowed) {
        // Despite its prefix, the start time is a float. The frame that ends the slowdown still
        // lowers the factor; it climbs from the next one.
        if (AI_EvalFunc_TIMEElapsed_C(Float(WaypointFlyer_mi_SlowStart), kSlowFor))
            flags &= ~WaypointFlyer_C_FlagSlowed;
        factor = std::max(factor - dt, kSlowest);
    } else {
        factor = std::min(factor + dt, 1.0f);
    }
    // The frame that brings it back to 1 applies it too, so that the object
    // does not keep the last slowed factor.
    if (factor < 1.0f || before < 1.0f) AI_EvalFunc_OBJTimeFactorSet_C(me, factor);
    AI_Message m{};
    // Taking a message removes it, which ends the loop; those of a type other than 2 are dropped.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type != 2) continue;
        int32_t answer = 0;
        WaypointFlyer_fn_iProcessEvent(me, &answer, &m);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t WaypointFlyer_trk_Fly() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    const MATH_tdst_Vector at = Vec(WaypointFlyer_mv_FlyerPos);
    MATH_tdst_Vector& target = Vec(WaypointFlyer_mv_TargetPoint);
    // Arrival is tested before steering, so a new target already bends the path in this frame.
    if (Length(Sub(at, target)) < kReached) {
        OBJ_tdst_GameObject* from = AI_pst_LiveObject(Ref(WaypointFlyer_mo_Waypoint));
        // A waypoint without a link out keeps the flyer going to its point.
        if (OBJ_tdst_GameObject* next = from ? AI_EvalFunc_NETLinkChoose_C(me, Network(), from, 1, -1) : nullptr) {
            Ref(WaypointFlyer_mo_Waypoint) = RefOf(next);
            MATH_tdst_Vector lo{}, hi{};
            AI_EvalFunc_COLBVLocalMinGet_C(next, &lo);
            AI_EvalFunc_COLBVLocalMaxGet_C(next, &hi);
            // The height is drawn within the waypoint's own box and is relative to its position:
            // at z 100 with a box from -2 to 6, the target lies between 98 and 106.
            const float altitude = AI_EvalFunc_MATHRandFloat_C(lo.z, hi.z);
            Float(WaypointFlyer_mf_Altitude) = altitude;
            target = Add(Position(next), {0.0f, 0.0f, altitude});
        }
    }
    MATH_tdst_Vector& velocity = Vec(WaypointFlyer_mv_Velocity);
    // A zero velocity has no direction to normalise, so the flight starts with a slight upward
    // one.
    if (IsNull(velocity)) velocity = {0.0f, 0.0f, 0.1f};
    // Copied by value, because velocity is a reference into the variables and is overwritten
    // before the turn angle is measured.
    const MATH_tdst_Vector previous = velocity;
    Vec(WaypointFlyer_mv_PrevVelocity) = previous;
    MATH_tdst_Vector pull{};
    const MATH_tdst_Vector goal = target;
    WaypointFlyer_fn_vSteer(me, &pull, &goal);
    velocity = Add(velocity, pull);
    const float length = Length(velocity);
    // The maximum is applied last and wins if the minimum exceeds it, a case std::clamp does not
    // allow.
    const float speed = std::min(std::max(length, Float(WaypointFlyer_mf_MinSpeed)), Float(WaypointFlyer_mf_MaxSpeed));
    velocity = Scale(Normalised(velocity), speed);
    AI_EvalFunc_DYNSpeedSet_C(me, &velocity);

    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    float wanted = 0.0f;
    if (!IsNull(previous)) {
        // The turn made this frame, times 10: 0.05 asks for a bank of 0.5, and from about 0.079
        // the limit holds.
        wanted = std::clamp(10.0f * AI_EvalFunc_MATHVecAngleSigned_C(&velocity, &previous, &up), -kMaxBank, kMaxBank);
    }
    // Capped at 1 so that a frame longer than 0.1 s lands on the wanted bank instead of
    // overshooting it.
    const float t = std::clamp(AI_EvalFunc_TIMEFrameGet_C() * 10.0f, 0.0f, 1.0f);
    float& bank = Float(WaypointFlyer_mf_Bank);
    bank = (1.0f - t) * bank + t * wanted;

    MATH_tdst_Vector banking{};
    AI_EvalFunc_MATHVecRotateAround_C(&up, &velocity, bank, &banking);
    // A maximum speed of 0 leaves a zero velocity, which gives no sight direction, so the old
    // orientation is kept.
    if (!IsNull(velocity)) AI_EvalFunc_OBJSightBankingSet_C(me, &velocity, &banking);
    WaypointFlyer_fn_Animate(me);
    return AI_C_CodeCompiledEnd;
}
