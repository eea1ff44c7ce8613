/*
 * Flies and fights the bat, from waiting and flock flight to hovering, swooping, dying and
 * removal. The frame track stores position and sight, on which the steering depends, then drains
 * the messages, whose handlers can replace track 2. The flight tracks steer mv_Direction, which
 * serves as the velocity, hand it to the dynamics and bank the body by the turn since
 * mv_PreviousDirection. Approach leads to hover, and hover and swoop alternate until the hover
 * time is up. Death goes through the fall, then the vanishing, which hides the bat and leaves its
 * destruction to a delayed track.
 */
#include "GameScripts/Enemies/Bat.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/BatLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/FlockManager.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_WanderDuration", Bat_mf_WanderDuration, T::Float},
    {"mi_PathIndex", Bat_mi_PathIndex, T::Int},
    {"mv_PreviousDirection", Bat_mv_PreviousDirection, T::Vector},
    {"mo_Owner", Bat_mo_Owner, T::Object},
    {"mf_WanderStartTime", Bat_mf_WanderStartTime, T::Float},
    {"mf_SlowStartTime", Bat_mf_SlowStartTime, T::Float},
    {"mi_State", Bat_mi_State, T::Int},
    {"mi_ActivationValue", Bat_mi_ActivationValue, T::Int},
    {"mf_Life", Bat_mf_Life, T::Float},
    {"mo_Waypoint", Bat_mo_Waypoint, T::Object},
    {"mf_AttackInterval", Bat_mf_AttackInterval, T::Float},
    {"mf_HeightOffset", Bat_mf_HeightOffset, T::Float},
    {"mv_Direction", Bat_mv_Direction, T::Vector},
    {"mf_Speed", Bat_mf_Speed, T::Float},
    {"mf_SeparationRadius", Bat_mf_SeparationRadius, T::Float},
    {"mf_TimeFactor", Bat_mf_TimeFactor, T::Float, 0, 0, {0, {1.0f, 0.0f, 0.0f}}},
    {"mb_Start", Bat_mb_Start, T::Int},
    {"mf_ArrivalTime", Bat_mf_ArrivalTime, T::Float},
    {"mv_Target", Bat_mv_Target, T::Vector},
    {"mf_BankAngle", Bat_mf_BankAngle, T::Float},
    {"mi_StateCode", Bat_mi_StateCode, T::Int},
    {"mf_MinSpeed", Bat_mf_MinSpeed, T::Float},
    {"mk_HitList", Bat_mk_HitList, T::Object, Bat_C_HitSlots},
    {"mi_HitCount", Bat_mi_HitCount, T::Int},
    {"mi_Damage", Bat_mi_Damage, T::Int},
    {"mi_IsCombatActor", Bat_mi_IsCombatActor, T::Int},
    {"mb_Awake", Bat_mb_Awake, T::Int},
    {"mf_MaxSpeed", Bat_mf_MaxSpeed, T::Float},
    {"mi_SwarmMemberFlags", Bat_mi_SwarmMemberFlags, T::Int},
    {"mf_StateTime", Bat_mf_StateTime, T::Float},
    {"mf_WingFrequency", Bat_mf_WingFrequency, T::Float},
    {"mi_Flags", Bat_mi_Flags, T::Int},
    {"mf_EndTime", Bat_mf_EndTime, T::Float},
    {"mf_HoverDuration", Bat_mf_HoverDuration, T::Float},
    {"mf_LastAttackTime", Bat_mf_LastAttackTime, T::Float},
    {"mo_Network", Bat_mo_Network, T::Object},
    {"mo_Flock", Bat_mo_Flock, T::Object},
    {"mv_Position", Bat_mv_Position, T::Vector},
    {"mb_Swarm", Bat_mb_Swarm, T::Int},
    {"mf_ActivationRadius", Bat_mf_ActivationRadius, T::Float},
    {"mf_MinFollowSpeed", Bat_mf_MinFollowSpeed, T::Float},
    {"mf_MaxFollowSpeed", Bat_mf_MaxFollowSpeed, T::Float},
    {"mv_Sight", Bat_mv_Sight, T::Vector},
    {"mf_CruiseSpeed", Bat_mf_CruiseSpeed, T::Float},
    {"mf_BrakeRadius", Bat_mf_BrakeRadius, T::Float},
    {"mf_StartTime", Bat_mf_StartTime, T::Float},
    {"mi_ActivationSource", Bat_mi_ActivationSource, T::Int},
    {"mf_MinCruiseSpeed", Bat_mf_MinCruiseSpeed, T::Float},
    {"mf_MaxLeaderSpeed", Bat_mf_MaxLeaderSpeed, T::Float},
    {"mk_Path", Bat_mk_Path, T::Object, Bat_C_PathSlots},
};
// clang-format on

constexpr uint32_t kCameraKey = 0xCC000403u;
// A quarter of pi, so the body leans at most 45 degrees to either side.
constexpr float kMaxBank = 0.785398f;
// Caps the offset before it is multiplied by 60 x frame time, so one steering term adds at most
// 0.25 x 60 = 15 units of speed per second, whatever the distance to its goal.
constexpr float kSteerClip = 0.25f;
// The status bit that vanishing sets and activation clears.
constexpr uint32_t kHidden = 0x200000u;

// The order must match kRefs row for row. Entries from kSwoop on are functions and go through Fn;
// the first four are objects and go through Live.
enum : int {
    kPlayer, kCamera, kDirector, kManager,
    kSwoop, kApproach, kVanishAtAnimEnd, kFall, kWander, kHover, kSwarm, kStart, kDestroy,
    kCount
};
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, kCameraKey},
    {AI_REF_GameObject, ActorDirector_C_ObjectKey},
    {AI_REF_GameObject, Actor_Manager_C_ObjectKey},
    {AI_REF_Function, Bat_C_Key_trk_Swoop},
    {AI_REF_Function, Bat_C_Key_trk_Approach},
    {AI_REF_Function, Bat_C_Key_trk_VanishAtAnimEnd},
    {AI_REF_Function, Bat_C_Key_trk_Fall},
    {AI_REF_Function, Bat_C_Key_trk_FlockWander},
    {AI_REF_Function, Bat_C_Key_trk_Hover},
    {AI_REF_Function, Bat_C_Key_trk_Swarm},
    {AI_REF_Function, Bat_C_Key_trk_Start},
    {AI_REF_Function, Bat_C_Key_trk_Destroy},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The bat's own variables are there to work on (after the context is set).
bool Enter() {
    // The refresh comes first so that the helpers read resolved references. A procedure must have
    // set its context before calling this, since the size check is on the current object's
    // variables.
    AI_ProcedureRefresh(g_refs, g_stamp);
    return HasVarsOfSize(Bat_C_VarBufferSize);
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
OBJ_tdst_GameObject* Live(uint32_t word) { return AI_pst_LiveObject(word); }
OBJ_tdst_GameObject* Player() { return Live(g_refs.aul_Values[kPlayer]); }
// Can be null: a bat may have no flock or outlive it, so callers test the result.
OBJ_tdst_GameObject* Flock() { return AI_pst_KeptObject(&Ref(Bat_mo_Flock)); }
// Gives null for a function that cannot be resolved; the track setters below then leave the
// running track as it is.
AI_Function* Fn(int ref) { return ModelFunction(g_refs.aul_Values[ref]); }
float Dt() { return AI_EvalFunc_TIMEFrameGet_C(); }
float Clamp01(float f) { return std::clamp(f, 0.0f, 1.0f); }

NET_tdst_Network* Network(uint32_t word) {
    // A word below the engine's address base cannot be a network's address, so it reads as no
    // network instead of being turned into a pointer.
    return word >= plat::kEngineAddressBase ? static_cast<NET_tdst_Network*>(plat::FromEngineAddress(word)) : nullptr;
}

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Clipped(const MATH_tdst_Vector& v, float max) {
    const float l = Length(v);
    // Short vectors pass unchanged, and a zero one never reaches the division. For example (3, 0,
    // 4) has length 5 and clipped to 0.25 becomes (0.15, 0, 0.2).
    return l > max ? Scale(v, max / l) : v;
}
MATH_tdst_Vector WithLength(const MATH_tdst_Vector& v, float length) { return Scale(Normalised(v), length); }
MATH_tdst_Vector Up() { return {0.0f, 0.0f, 1.0f}; }

int32_t PlayerBehaviourState() {
    AI_Instance* hero = VarsOf(Player());
    // The word is read only if the hero's block reaches 4 bytes past its offset. The fallback 0
    // matches none of the states the hover and attack tests look for.
    if (!hero || !AI_b_InstanceHasBlock(hero, Tarvo_mi_BehaviourState + 4)) return 0;
    return aivars::Int(hero, Tarvo_mi_BehaviourState);
}

void SetCurrentTrack(int ref) {
    // Replaces the track that is running now, so a track calls this to hand over to its successor
    // and then returns.
    if (AI_Function* f = Fn(ref)) AI_EvalFunc_AITrackCurChange_C(f);
}
void SetTrack2(int ref) {
    // Replaces track 2 by number, which message handlers need because they run from a different
    // track than the flight they change.
    if (AI_Function* f = Fn(ref)) AI_EvalFunc_AITrackSet_C(2, f);
}
// State and code are written together so they stay in step; the fall's landing changes the code
// alone.
void SetState(int32_t state, int32_t code) {
    Int(Bat_mi_State) = state;
    Int(Bat_mi_StateCode) = code;
}

// The bank toward the turn of the frame, the banking vector about the
// flight direction (normalised in place) and, with `sight`, the object's
// orientation along it.
MATH_tdst_Vector Bank(bool sight) {
    MATH_tdst_Vector& dir = Vec(Bat_mv_Direction);
    const MATH_tdst_Vector& prev = Vec(Bat_mv_PreviousDirection);
    float target = 0.0f;
    // The lean follows this frame's turn: 0.02 radians gives 0.4, while 0.04 gives 0.8 and is cut
    // to 0.785. Without a previous direction there is no turn to measure and the body levels out.
    if (!IsNull(prev)) target = std::clamp(20.0f * AngleAboutZ(dir, prev), -kMaxBank, kMaxBank);
    float& bank = Float(Bat_mf_BankAngle);
    // Closes a share of the gap each frame, about a sixth at 60 frames a second. The clamp stops a
    // frame longer than 0.1 s from overshooting the target.
    bank += (target - bank) * Clamp01(10.0f * Dt());
    MATH_tdst_Vector banking = Up();
    if (!IsNull(dir)) {
        const MATH_tdst_Vector up = Up();
        AI_EvalFunc_MATHVecRotateAround_C(&up, &dir, bank, &banking);
    }
    // A null direction has no heading to give, so the body keeps its orientation.
    if (sight && !IsNull(dir)) AI_EvalFunc_OBJSightBankingSet_C(Me(), &dir, &banking);
    return banking;
}

// The sight blended toward the player's horizontal bearing.
void FacePlayer(const MATH_tdst_Vector& banking) {
    // Uses the position and sight stored by the frame track, so it turns from the sight the bat
    // had when the frame began.
    OBJ_tdst_GameObject* player = Player();
    if (!player) return;
    const MATH_tdst_Vector to = Normalised(Horizontal(Sub(Position(player), Vec(Bat_mv_Position))));
    MATH_tdst_Vector sight{};
    AI_EvalFunc_MATHVecBlend_C(&Vec(Bat_mv_Sight), &to, Clamp01(10.0f * Dt()), &sight);
    sight = Normalised(sight);
    // Blending opposite directions can cancel out to nothing; the old orientation then stays for
    // this frame.
    if (!IsNull(sight)) AI_EvalFunc_OBJSightBankingSet_C(Me(), &sight, &banking);
}

// Arrival steering on mv_Direction.
void ArriveDirection(const MATH_tdst_Vector& target) {
    // A separate result is needed: Bat_fn_vArrive clears its output first, so passing mv_Direction
    // for both would wipe the velocity before it is read. On arrival the zero result stops the
    // bat.
    MATH_tdst_Vector out{};
    Bat_fn_vArrive(Me(), &out, &target, &Vec(Bat_mv_Direction));
    Vec(Bat_mv_Direction) = out;
}

// Out of the flock's list (when it has one) and gone.
void LeaveFlockAndVanish() {
    // The bat is taken off the list before it vanishes, so the flock no longer counts a hidden
    // member.
    if (OBJ_tdst_GameObject* flock = Flock()) {
        int32_t unused = 0;
        FlockManager_fn_RemoveMember(flock, &unused, Me());
    }
    Bat_fn_Vanish(Me());
}

// A waypoint's position raised by a random height of its volume.
void TargetWaypoint(OBJ_tdst_GameObject* waypoint) {
    MATH_tdst_Vector lo{}, hi{};
    AI_EvalFunc_COLBVLocalMinGet_C(waypoint, &lo);
    AI_EvalFunc_COLBVLocalMaxGet_C(waypoint, &hi);
    // The height is drawn between the volume's local bottom and top: with -1 and 3 the target lies
    // from 1 below to 3 above the waypoint. The members thus spread out vertically.
    Float(Bat_mf_HeightOffset) = AI_EvalFunc_MATHRandFloat_C(lo.z, hi.z);
    MATH_tdst_Vector p = Position(waypoint);
    p.z += Float(Bat_mf_HeightOffset);
    Vec(Bat_mv_Target) = p;
}

// The direction with the flock's separation and the pull toward the leader
// added, or, for the leader itself, the pull toward its target.
MATH_tdst_Vector FlockSteer(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* flock, OBJ_tdst_GameObject* leader,
                            MATH_tdst_Vector dir) {
    MATH_tdst_Vector pull{};
    // A bat with no leader takes the other branch and flies to its own target as the leader does,
    // so the flock is touched only when a leader exists.
    if (leader && leader != me) {
        MATH_tdst_Vector sep{};
        FlockManager_fn_vGetSeparation(flock, &sep, me, 1.0f);
        // Clipped and scaled by frame time just like the pull, so crowding and following weigh
        // equally at their limits.
        dir = Add(dir, Scale(Clipped(sep, kSteerClip), 60.0f * Dt()));
        const MATH_tdst_Vector at = Position(leader);
        Bat_fn_vSeek(me, &pull, &at);
    } else {
        const MATH_tdst_Vector target = Vec(Bat_mv_Target);
        Bat_fn_vSeek(me, &pull, &target);
    }
    return Add(dir, pull);
}

void StartWanderTimes() {
    Float(Bat_mf_WanderStartTime) = Now();
    Float(Bat_mf_WanderDuration) = AI_EvalFunc_MATHRandFloat_C(5.0f, 20.0f);
}

}  // namespace

const AI_tdst_ModelLayout Bat_gst_Layout = {"Bat", 0, Bat_C_VarBufferSize, kVars};

// ------------------------------------------------------------------ procedures
void Bat_fn_vArrive(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out, const MATH_tdst_Vector* target,
                    MATH_tdst_Vector* velocity) {
    AI_ProcedureContext context(bat);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Enter()) return;
    const MATH_tdst_Vector r = Sub(*target, Vec(Bat_mv_Position));
    const float d = Length(r);
    // Practically on the target there is no direction to steer in: the output stays zero and the
    // caller's velocity is untouched.
    if (!(d > 0.0001f)) return;
    *velocity = Add(*velocity, Scale(Clipped(r, kSteerClip), 60.0f * Dt() * Float(Bat_mf_TimeFactor)));
    const float cruise = Float(Bat_mf_CruiseSpeed);
    // Capping at cruise speed first means braking takes hold only inside the brake radius, since
    // outside it the braking speed is above cruise.
    const float l = std::max(std::min(Length(*velocity), cruise), 0.0f);
    // A brake radius of 0 brakes nowhere: the capped speed holds.
    const float radius = Float(Bat_mf_BrakeRadius);
    // Falls in proportion to the distance: with radius 10 and cruise 8, a target 5 away allows 5 /
    // 10 x 8 = 4.
    const float braking = radius > 0.0f ? d / radius * cruise : cruise;
    // The minimum speed applies only while not braking. With 4 allowed, a speed of 6 drops to 4,
    // and near the target it may sink below the minimum so the bat can settle.
    const float speed = l > braking ? braking : std::max(l, Float(Bat_mf_MinCruiseSpeed));
    *velocity = WithLength(*velocity, speed);
    *out = *velocity;
}

// Returns an addition to the velocity for this frame, not a velocity; the caller adds it to its
// own direction.
void Bat_fn_vSeek(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out, const MATH_tdst_Vector* target) {
    AI_ProcedureContext context(bat);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Enter()) return;
    *out = Scale(Clipped(Sub(*target, Vec(Bat_mv_Position)), kSteerClip), 60.0f * Dt());
}

// Matches the wing animation to the climb or dive in mv_Direction, so it belongs after the
// steering of the frame.
void Bat_fn_UpdateWings(OBJ_tdst_GameObject* bat) {
    AI_ProcedureContext context(bat);
    if (!Enter()) return;
    const float z = Vec(Bat_mv_Direction).z;
    const bool swarm = Int(Bat_mb_Swarm) != 0;
    // The action changes only when the current animation ends, which keeps a wobbling direction
    // from cutting it short.
    if (AI_EvalFunc_ANILayerEndFlagGet_C(bat)) {
        const float steep = swarm ? -4.0f : -3.0f, dive = swarm ? -2.0f : -1.0f;
        // The steeper dive is tested first. A fall speed of -3.5 gives action 4 in a flock but 3
        // in a swarm, whose limits lie one unit lower.
        AI_EvalFunc_ACTActionSet_C(bat, z < steep ? 4 : z < dive ? 3 : 2);
    }
    // Only action 2 has its beat adjusted; the others play at the rate they have.
    if (AI_EvalFunc_ACTCurrentActionGet_C(bat) != 2) return;
    // The swarm's faster beat replaces the flock's, it does not add to it.
    const float target = (std::clamp(z, -1.0f, 4.0f) + 1.0f) / 5.0f * 20.0f + (swarm ? 60.0f : 5.0f);
    // The target rises with the climb: at z = 1.5 it is 2.5 / 5 x 20 = 10, plus 5 for a flock or
    // 60 for a swarm. The clamp on z bounds it to 5-25 and 60-80.
    float& f = Float(Bat_mf_WingFrequency);
    f += (target - f) * Clamp01(10.0f * Dt());
    AI_EvalFunc_ANILayerFrequencySet_C(bat, 0, f);
}

// Finds the place to hang in the air before an attack. It is computed afresh on each call, so it
// moves with the player.
void Bat_fn_vGetHoverPoint(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(bat);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Enter()) return;
    OBJ_tdst_GameObject* player = Player();
    if (!player) return;
    const MATH_tdst_Vector at = Position(player);
    const int32_t state = PlayerBehaviourState();
    MATH_tdst_Vector p{};
    // In these player states the point lies 4 units behind him along his sight, and the director's
    // layout is not used.
    if (state >= 7 && state <= 9) {
        p = Sub(at, Scale(Sight(player), 4.0f));
    } else {
        MATH_tdst_Vector mid = at;
        if (OBJ_tdst_GameObject* director = Live(g_refs.aul_Values[kDirector])) {
            // The layout is computed for this player and bat before its two points are read, or
            // they would describe an earlier request.
            MatrixLayout_ComputeLayout(director, player, bat, 63);
            MATH_tdst_Vector origin{}, target{};
            ActorDirector_fn_vGetLayoutOrigin(director, &origin);
            ActorDirector_fn_vGetLayoutTargetPos(director, &target);
            mid = Scale(Add(origin, target), 0.5f);
        }
        // The point lies 4 units beyond the midpoint on the line from the player: with him at 0
        // and the midpoint at 3, it is at 7.
        p = Add(mid, Scale(Normalised(Sub(mid, at)), 4.0f));
    }
    p.z += 3.5f;
    *out = p;
}

// Takes the bat out of play but does not free it: the object stays hidden until the destroy
// track's delay runs out.
void Bat_fn_Vanish(OBJ_tdst_GameObject* bat) {
    AI_ProcedureContext context(bat);
    if (!Enter()) return;
    // The owner may already be gone, so the message goes only to a live one.
    if (OBJ_tdst_GameObject* owner = Live(Ref(Bat_mo_Owner))) {
        AI_Message m{};
        m.i_Type = 2;
        m.i_Id = Bat_C_MsgVanished;
        m.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>(bat);
        AI_EvalFunc_MSGSend_C(owner, &m);
    }
    SetState(Bat_C_StateGone, 600);
    AI_EvalFunc_ACTActionSet_C(bat, 7);
    AI_EvalFunc_OBJStatusFlagsSet_C(bat, kHidden, 0);
    // Gravity is cleared only when dynamics flag 4 is set, the flag that death sets along with its
    // gravity.
    if (AI_EvalFunc_DYNFlagsGet_C(bat) & 4) {
        const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_DYNGravitySet_C(bat, &none);
    }
    // A clear mask of -1 covers every bit, so no zone or collision object stays active on a hidden
    // bat.
    AI_EvalFunc_COLZDEActiveSet_C(bat, 0, -1);
    AI_EvalFunc_COLCobFlagsSet_C(bat, 0, -1);
    // The destroy track measures its delay from this stamp, so it must be written before that
    // track runs.
    Float(Bat_mf_EndTime) = Now();
    SetCurrentTrack(kDestroy);
}

void Bat_fn_Activate(OBJ_tdst_GameObject* bat) {
    AI_ProcedureContext context(bat);
    if (!Enter()) return;
    // Done before the state test, so a bat past its first state is still shown again, without the
    // set-up being repeated.
    AI_EvalFunc_OBJStatusFlagsSet_C(bat, 0, kHidden);
    if (Int(Bat_mi_State) != Bat_C_StateNew) return;
    // Byte 44 of the extended record: the script order.
    AI_EvalFunc_AISortPrioritySet_C(bat, 127);
    AI_EvalFunc_MSGBoxEnable_C(bat);
    AI_EvalFunc_DYNActivate_C(bat);
    AI_EvalFunc_COLZDEValueSet_C(bat, 2, 1);
    AI_EvalFunc_OBJCustomBitsSet_C(bat, 2, 0);
    AI_EvalFunc_OBJStatusFlagsSet_C(bat, 0x8000000u, 0);
    AI_EvalFunc_ACTActionSet_C(bat, 0);
    Int(Bat_mi_Flags) = static_cast<int32_t>(static_cast<uint32_t>(Int(Bat_mi_Flags)) | Bat_C_FlagSetUp);
    Float(Bat_mf_ActivationRadius) *= Float(Bat_mf_ActivationRadius);
    Int(Bat_mi_ActivationValue) = Int(Bat_mi_ActivationSource);
    if (Int(Bat_mb_Swarm) == 1) AI_EvalFunc_COLZDEFlagsSet_C(bat, 32, 0);
}

// Empties the record of struck objects. Until this happens, Bat_fn_CheckForWeaponCollision will
// not strike a listed object again.
void Bat_fn_ClearHits(OBJ_tdst_GameObject* bat) {
    AI_ProcedureContext context(bat);
    if (!Enter()) return;
    Int(Bat_mi_HitCount) = 0;
    for (int32_t i = 0; i < Bat_C_HitSlots; ++i) Elem<uint32_t>(Bat_mk_HitList_Data, i) = 0;
}

// Sends one strike to each new object the weapon zone touches. It can be called on every frame of
// an attack, because the hit list remembers whom it has struck.
void Bat_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* bat, int32_t* out) {
    AI_ProcedureContext context(bat);
    *out = 0;
    if (!Enter()) return;
    int32_t& count = Int(Bat_mi_HitCount);
    // The count indexes the list below, so it is forced into range before use; the output is the
    // number held even when the weapon is off.
    count = std::clamp(count, 0, Bat_C_HitSlots);
    *out = count;
    // Bit 8 is 1 << 3, the active bit of zone 3, the same zone the collection below asks for.
    if (!(AI_EvalFunc_COLZDEActiveGet_C(bat) & 8)) return;
    uint32_t found[AI_C_MaxCollected] = {};
    // Zone 3 (the weapon), the zone test.
    const int32_t n = std::clamp(AI_EvalFunc_COLObjectsCollect_C(bat, found, 3, 2, 1, 0, 1), 0,
                                 static_cast<int32_t>(AI_C_MaxCollected));
    for (int32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* o = Live(found[i]);
        if (!o || o == bat) continue;
        // Only objects whose zone 2 value shares a bit with 0x43 can be struck.
        if (!(AI_EvalFunc_COLZDEValueGet_C(o, 2) & 0x43)) continue;
        bool listed = false;
        // Compares stored references over the filled part of the list only, as slots past the
        // count hold nothing current.
        for (int32_t k = 0; k < count; ++k) listed = listed || Elem<uint32_t>(Bat_mk_HitList_Data, k) == RefOf(o);
        if (listed) continue;
        // The report starts with the fourth object, but only a full list stops a strike.
        if (count > 2)
            AI_DiagError("DrellBird->fn_CheckForWeaponCollision : Too many objects hit during this attack. Ignoring "
                         "excedent ones");
        if (count >= Bat_C_HitSlots) continue;
        // The object is recorded before the message goes out, so a later pass of this loop or a
        // later frame finds it listed.
        Elem<uint32_t>(Bat_mk_HitList_Data, count) = RefOf(o);
        ++count;
        AI_Message m{};
        m.i_Type = 1;
        m.i_Id = Bat_C_MsgStrike;
        // Damage travels as a float, as every hurt handler reads it.
        m.f_Value1 = static_cast<float>(Int(Bat_mi_Damage));
        m.st_Vector2 = Sight(bat);
        m.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>(bat);
        AI_EvalFunc_MSGSend_C(o, &m);
    }
    *out = count;
}

// Carries out the flock's orders: wait, fly or disperse. A bat already leaving is only put back to
// wandering and keeps the flock and network it has.
void Bat_fn_OnFlockMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(bat);
    *out = 0;
    if (!Enter() || !message) return;
    const AI_Message& m = *message;
    if (m.i_Id == Bat_C_MsgOwner) {
        Ref(Bat_mo_Owner) = m.pst_Object2.address();
        return;
    }
    if (m.i_Id != Bat_C_MsgFlock) return;
    // The second object is a waypoint here and may be missing; the network is derived from it, so
    // both are then null.
    OBJ_tdst_GameObject* second = Live(m.pst_Object2.address());
    NET_tdst_Network* network = second ? AI_EvalFunc_NETOfWaypointGet_C(second) : nullptr;
    const bool scattered = Int(Bat_mi_State) == Bat_C_StateLeaving;
    switch (m.i_Param) {
        case Bat_C_FlockWait:
            Bat_fn_Activate(bat);
            if (scattered) {
                SetTrack2(kWander);
                return;
            }
            Ref(Bat_mo_Flock) = m.pst_Sender.address();
            // Waiting without a waypoint keeps the network the bat already has, whereas the order
            // to fly replaces it either way.
            if (second) Ref(Bat_mo_Network) = network ? plat::ToEngineAddress(network) : 0u;
            AI_EvalFunc_ACTActionSet_C(bat, 0);
            // The start track idles until mb_Start is set, so the bat sits in action 0 until then.
            SetTrack2(kStart);
            return;
        case Bat_C_FlockFly:
            Bat_fn_Activate(bat);
            if (!scattered) {
                Ref(Bat_mo_Flock) = m.pst_Sender.address();
                Ref(Bat_mo_Network) = network ? plat::ToEngineAddress(network) : 0u;
                // The given waypoint is only the point of departure: the bat heads for one linked
                // to it. If none is found, the old target stays.
                OBJ_tdst_GameObject* waypoint = AI_EvalFunc_NETLinkChoose_C(bat, network, second, 1, 0);
                Ref(Bat_mo_Waypoint) = RefOf(waypoint);
                if (waypoint) Vec(Bat_mv_Target) = Position(waypoint);
                Int(Bat_mb_Start) = 0;
                Float(Bat_mf_StateTime) = Now();
                StartWanderTimes();
                SetState(Bat_C_StateFlock, 200);
                AI_EvalFunc_ACTActionSet_C(bat, 2);
            }
            SetTrack2(kWander);
            return;
        case Bat_C_FlockDisperse:
            // Exactly 1 asks for the bat to go at once, with no flight out.
            if (m.f_Value1 == 1.0f) {
                Bat_fn_Vanish(bat);
                return;
            }
            // A bat still on the start track has not taken off, so it has no flight to finish and
            // vanishes where it sits.
            if (AI_Function* start = Fn(kStart); start && AI_EvalFunc_AITrackIs_C(2, start)) {
                Bat_fn_Vanish(bat);
                *out = 1;
                return;
            }
            Int(Bat_mi_Flags) |= Bat_C_FlagLeaving;
            // From here on the target is an offset in the camera's own axes, not a place in the
            // world; the swarm track converts it each frame once the leaving flag is set.
            Vec(Bat_mv_Target) = {AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), 3.0f, AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f)};
            SetState(Bat_C_StateLeaving, 700);
            return;
        default:
            return;
    }
}

void Bat_fn_bOnFreezeMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(bat);
    *out = 0;
    if (!Enter() || !message) return;
    // Message 2 freezes the bat: zone bit 1 goes off, gravity and speed drop to zero, and the bat
    // vanishes once its animation ends. Message 3 only switches the zone bit back on.
    if (message->i_Id == 2) {
        const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_COLZDEActiveSet_C(bat, 0, 1);
        AI_EvalFunc_DYNGravitySet_C(bat, &none);
        AI_EvalFunc_DYNSpeedSet_C(bat, &none);
        SetState(Bat_C_StateFrozen, 2000);
        SetTrack2(kVanishAtAnimEnd);
        *out = 1;
    } else if (message->i_Id == 3) {
        AI_EvalFunc_COLZDEActiveSet_C(bat, 1, 0);
        *out = 1;
    }
}

void Bat_fn_bOnHurtMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(bat);
    *out = 0;
    if (!Enter() || !message) return;
    // Only the low four bits are compared, so 0x12 counts as 2. Such a hit costs no life and
    // leaves the result 0.
    if ((message->i_Id & 15) == 2) {
        // A slowing hit: the frame track lowers the time factor for 10 s.
        Int(Bat_mi_Flags) |= Bat_C_FlagSlowed;
        Float(Bat_mf_SlowStartTime) = Now();
        return;
    }
    float& life = Float(Bat_mf_Life);
    // Stopping at 0 makes the exact comparison below reliable: life 2 less damage 5 gives 0, not
    // -3.
    life = std::max(life - message->f_Value1, 0.0f);
    // The state test lets death happen once, so further hits during the fall do not leave the
    // lists again or restart the timer.
    if (life != 0.0f || Int(Bat_mi_State) == Bat_C_StateDead) return;
    SetState(Bat_C_StateDead, 401);
    // A bat killed while slowed must fall at normal speed, so the object's factor, the stored
    // factor and the flag are all reset together.
    AI_EvalFunc_OBJTimeFactorSet_C(bat, 1.0f);
    Float(Bat_mf_TimeFactor) = 1.0f;
    Int(Bat_mi_Flags) &= ~Bat_C_FlagSlowed;
    // Undoes Bat_trk_Register: a combat actor is listed with the director and the registry in
    // group 1, others only with their flock.
    if (Int(Bat_mi_IsCombatActor) != 0) {
        if (OBJ_tdst_GameObject* director = Live(g_refs.aul_Values[kDirector]))
            ActorDirector_fn_RemoveActor(director, 1, bat);
        if (OBJ_tdst_GameObject* manager = Live(g_refs.aul_Values[kManager]))
            Actor_Manager_fn_RemoveActor(manager, 1, RefOf(bat));
    } else if (OBJ_tdst_GameObject* flock = Flock()) {
        int32_t unused = 0;
        FlockManager_fn_RemoveMember(flock, &unused, bat);
    }
    // Starts the fall's 3 second limit; vanishing later stamps it again for the destruction delay.
    Float(Bat_mf_EndTime) = Now();
    AI_EvalFunc_COLZDEActiveSet_C(bat, 0, 4);
    // The flags include bit 4, which vanishing later tests to know that gravity must be cleared.
    AI_EvalFunc_DYNFlagsSet_C(bat, 0x1004, 0);
    const MATH_tdst_Vector friction{1.5f, 1.5f, 0.0f}, gravity{0.0f, 0.0f, -20.0f};
    AI_EvalFunc_DYNFrictionVectorSet_C(bat, &friction);
    AI_EvalFunc_DYNGravitySet_C(bat, &gravity);
    AI_EvalFunc_ACTActionSet_C(bat, 6);
    SetTrack2(kFall);
    *out = 1;
}

// ------------------------------------------------------------------ tracks
int32_t Bat_trk_Frame() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    Vec(Bat_mv_Position) = Position(me);
    Vec(Bat_mv_Sight) = Sight(me);
    float& factor = Float(Bat_mf_TimeFactor);
    if (Int(Bat_mi_Flags) & Bat_C_FlagSlowed) {
        if (AI_EvalFunc_TIMEElapsed_C(Float(Bat_mf_SlowStartTime), 10.0f)) Int(Bat_mi_Flags) &= ~Bat_C_FlagSlowed;
        // Loses one per second down to 0.05, so a bat at full speed takes 0.95 s to reach the
        // floor. Once the flag is cleared, the factor climbs back at the same rate.
        factor = std::max(factor - Dt(), 0.05f);
    } else {
        factor = std::min(factor + Dt(), 1.0f);
    }
    if (factor < 1.0f) AI_EvalFunc_OBJTimeFactorSet_C(me, factor);
    return Bat_trk_Messages();
}

int32_t Bat_trk_Messages() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Message m{};
    // Drains the whole queue, newest message first, so several hits in one frame all count. The
    // result of each handler is not used.
    while (AI_TakeNewestMessage(me, &m)) {
        int32_t done = 0;
        if (m.i_Type == 7) {
            Bat_fn_bOnFreezeMessage(me, &done, &m);
        } else if (m.i_Type == 1) {
            Bat_fn_bOnHurtMessage(me, &done, &m);
        } else if (m.i_Type == 2) {
            Bat_fn_OnFlockMessage(me, &done, &m);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Bat_trk_Activate() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_COLZDEValueSet_C(me, 2, 2);
    AI_EvalFunc_OBJCustomBitsSet_C(me, 2, 0);
    Bat_fn_Activate(me);
    return AI_C_CodeCompiledEnd;
}

// Waits for mb_Start, then sends the bat off as a swarm member or a flock member and replaces
// itself with the matching flight track.
int32_t Bat_trk_Start() {
    if (!Enter() || Int(Bat_mb_Start) == 0) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    if (Int(Bat_mb_Swarm) != 0) {
        SetState(Bat_C_StateSwarm, 500);
        SetCurrentTrack(kSwarm);
        return AI_C_CodeCompiledEnd;
    }
    // No waypoint is given to start from, unlike the order to fly, which passes the one from its
    // message.
    OBJ_tdst_GameObject* waypoint = AI_EvalFunc_NETLinkChoose_C(me, Network(Ref(Bat_mo_Network)), nullptr, 1, 0);
    Ref(Bat_mo_Waypoint) = RefOf(waypoint);
    if (waypoint) Vec(Bat_mv_Target) = Position(waypoint);
    // Cleared so that a later return to this track waits for a new start.
    Int(Bat_mb_Start) = 0;
    Float(Bat_mf_StartTime) = Now();
    StartWanderTimes();
    SetState(Bat_C_StateFlock, 200);
    AI_EvalFunc_ACTActionSet_C(me, 2);
    SetCurrentTrack(kWander);
    return AI_C_CodeCompiledEnd;
}

// Flies between linked waypoints for as long as the flock lives, choosing the next one on arrival.
int32_t Bat_trk_FlockWander() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    const float radius = Int(Bat_mb_Swarm) == 1 ? 2.0f : 5.0f;
    // Arrival is generous, 5 units or 2 for a swarm, because a bat at speed would circle a smaller
    // mark without meeting it.
    if (Length(Sub(Vec(Bat_mv_Position), Vec(Bat_mv_Target))) < radius) {
        SetState(Bat_C_StateFlock, 200);
        OBJ_tdst_GameObject* from = Live(Ref(Bat_mo_Waypoint));
        // A waypoint without a link out keeps the bat circling where it is.
        if (OBJ_tdst_GameObject* next =
                from ? AI_EvalFunc_NETLinkChoose_C(me, Network(Ref(Bat_mo_Network)), from, 1, 0) : nullptr) {
            Ref(Bat_mo_Waypoint) = RefOf(next);
            TargetWaypoint(next);
        }
    }
    MATH_tdst_Vector& dir = Vec(Bat_mv_Direction);
    if (IsNull(dir)) {
        // Steering needs a heading to bank about, so a bat at rest gets a slight upward one and
        // starts flying on the next frame.
        dir = {0.0f, 0.0f, 0.1f};
        return AI_C_CodeCompiledEnd;
    }
    // Saved before steering, because banking measures the turn between this and the new direction.
    Vec(Bat_mv_PreviousDirection) = dir;
    OBJ_tdst_GameObject* flock = Flock();
    if (!flock) {
        // Without its flock the bat has no leader to follow and no list to
        // leave: it goes.
        AI_DiagError("Bat : no flock object for the flock flight");
        Bat_fn_Vanish(me);
        return AI_C_CodeCompiledEnd;
    }
    OBJ_tdst_GameObject* leader = nullptr;
    FlockManager_fn_oGetLeader(flock, &leader);
    dir = FlockSteer(me, flock, leader, dir);
    const bool leads = leader == me;
    // The leader has its own speed range; followers use theirs to catch up or hang back.
    const float lo = Float(leads ? Bat_mf_MinCruiseSpeed : Bat_mf_MinFollowSpeed);
    const float hi = Float(leads ? Bat_mf_MaxLeaderSpeed : Bat_mf_MaxFollowSpeed);
    // std::clamp needs an upper bound no smaller than the lower one. With limits 6 and 4 the range
    // becomes 6 to 6 instead of being undefined.
    dir = WithLength(dir, std::clamp(Length(dir), lo, std::max(lo, hi)));
    // Set before Bank, which passes mv_Direction by address to engine calls.
    AI_EvalFunc_DYNSpeedSet_C(me, &dir);
    Bank(true);
    Bat_fn_UpdateWings(me);
    return AI_C_CodeCompiledEnd;
}

// Follows the stored path backwards: an index of 3 leads through slots 2, 1 and 0, and the arrival
// after that makes the bat leave its flock and vanish.
int32_t Bat_trk_FlockFlight() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    const float radius = Int(Bat_mb_Swarm) == 1 ? 2.0f : 5.0f;
    if (Length(Sub(Vec(Bat_mv_Position), Vec(Bat_mv_Target))) < radius) {
        SetState(Bat_C_StateFlock, 200);
        int32_t& index = Int(Bat_mi_PathIndex);
        index -= 1;
        if (index < 0) {
            LeaveFlockAndVanish();
            return AI_C_CodeCompiledEnd;
        }
        // The path holds 16 waypoints; a larger index reads the last.
        const int32_t slot = std::min(index, Bat_C_PathSlots - 1);
        Ref(Bat_mo_Waypoint) = Elem<uint32_t>(Bat_mk_Path_Data, slot);
        // A waypoint that is gone leaves the old target in place; the index then steps on again
        // while the bat is still inside the radius.
        if (OBJ_tdst_GameObject* waypoint = Live(Ref(Bat_mo_Waypoint))) TargetWaypoint(waypoint);
    }
    MATH_tdst_Vector& vel = Vec(Bat_mv_Direction);
    if (IsNull(vel)) {
        vel = {0.0f, 0.0f, 0.1f};
        return AI_C_CodeCompiledEnd;
    }
    Vec(Bat_mv_PreviousDirection) = vel;
    OBJ_tdst_GameObject* flock = Flock();
    OBJ_tdst_GameObject* leader = nullptr;
    // A missing flock is allowed here: the leader stays null and FlockSteer heads for the bat's
    // own target.
    if (flock) FlockManager_fn_oGetLeader(flock, &leader);
    vel = FlockSteer(me, flock, leader, vel);
    const bool leads = leader == me;
    const float lo = Float(leads ? Bat_mf_MinCruiseSpeed : Bat_mf_MinFollowSpeed);
    const float hi = Float(leads ? Bat_mf_MaxLeaderSpeed : Bat_mf_MaxFollowSpeed);
    float s = Length(vel);
    if (s > hi) s = hi;
    // The lower limit is applied last, so it wins should the two limits cross.
    if (s < lo) s = lo;
    vel = WithLength(vel, s);
    AI_EvalFunc_DYNSpeedSet_C(me, &vel);
    Bank(true);
    Bat_fn_UpdateWings(me);
    return AI_C_CodeCompiledEnd;
}

// Chases a point ahead of the player, or flies out past the camera when told to leave. Contact
// with surfaces replaces the heading before any steering is added.
int32_t Bat_trk_Swarm() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    MATH_tdst_Vector& dir = Vec(Bat_mv_Direction);
    Vec(Bat_mv_PreviousDirection) = dir;
    OBJ_tdst_GameObject* player = Player();
    // The distance check runs only in frames where the slot call answers, so a bat may stray a
    // little farther before it goes.
    if (player && AI_EvalFunc_AIFrameSlot11_C(me)) {
        const MATH_tdst_Vector away = Sub(Position(player), Vec(Bat_mv_Position));
        // Squared distance: 400 is 20 units from the player.
        if (Dot(away, away) > 400.0f) {
            LeaveFlockAndVanish();
            return AI_C_CodeCompiledEnd;
        }
    }
    MATH_tdst_Vector walls{0.0f, 0.0f, 0.0f};
    bool touched = false;
    for (int32_t kind : {64, 128, 0x100000}) {
        MATH_tdst_Vector sum{};
        if (AI_EvalFunc_COLReportNormalSumGet_C(me, kind, &sum)) {
            touched = true;
            walls = Add(walls, sum);
        }
    }
    // The bat bounces off along the summed normals at half its speed: at 8 it leaves at 4. The old
    // heading is dropped, so it cannot keep pushing into the surface.
    if (touched) dir = Scale(Normalised(walls), 0.5f * Length(dir));
    if (Int(Bat_mi_Flags) & Bat_C_FlagLeaving) {
        MATH_tdst_Vector goal{};
        if (OBJ_tdst_GameObject* camera = Live(g_refs.aul_Values[kCamera])) {
            MATH_tdst_Vector offset{};
            // Turning the offset by the camera each frame keeps the exit point fixed to the view
            // while the camera moves.
            AI_EvalFunc_MATHVecLocalToGlobal_C(camera, &Vec(Bat_mv_Target), &offset);
            goal = Add(Position(camera), offset);
        }
        ArriveDirection(goal);
        if (Length(Sub(Vec(Bat_mv_Position), goal)) < 3.0f) {
            LeaveFlockAndVanish();
            return AI_C_CodeCompiledEnd;
        }
    } else {
        if (OBJ_tdst_GameObject* flock = Flock()) {
            MATH_tdst_Vector sep{};
            const float r = Float(Bat_mf_SeparationRadius);
            // The radius is passed squared, here the bat's own, where the flock flight passes a
            // fixed 1.
            FlockManager_fn_vGetSeparation(flock, &sep, me, r * r);
            dir = Add(dir, Scale(Clipped(sep, kSteerClip), 60.0f * Dt()));
        }
        // Without a player the goal is the bat's own position, for which the arrival steering
        // gives zero.
        MATH_tdst_Vector goal = Vec(Bat_mv_Position);
        if (player) {
            MATH_tdst_Vector speed{};
            AI_EvalFunc_DYNSpeedGet_C(player, &speed);
            // Aims half a second ahead of the player: at a speed of 6 the goal lies 3 units in
            // front of him, then 1 unit up.
            goal = Add(Position(player), Scale(speed, 0.5f));
            goal.z += 1.0f;
        }
        ArriveDirection(goal);
    }
    // An action item with flag 1 holds the speed and orientation it has.
    if (AI_EvalFunc_ACTItemFlagsTest_C(me, 1) && !AI_EvalFunc_ANILayerEndFlagGet_C(me)) return AI_C_CodeCompiledEnd;
    const float lo = Float(Bat_mf_MinSpeed), hi = Float(Bat_mf_MaxSpeed);
    dir = WithLength(dir, std::clamp(Length(dir), lo, std::max(lo, hi)));
    // The time factor goes into a copy. Scaling the stored direction would apply it again every
    // frame.
    const MATH_tdst_Vector speed = Scale(dir, Float(Bat_mf_TimeFactor));
    AI_EvalFunc_DYNSpeedSet_C(me, &speed);
    Bank(true);
    Bat_fn_UpdateWings(me);
    return AI_C_CodeCompiledEnd;
}

// Brings the bat to the hover point, which moves with the player, and hands over to the hover
// track within 4 units of it.
int32_t Bat_trk_Approach() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    Vec(Bat_mv_PreviousDirection) = Vec(Bat_mv_Direction);
    MATH_tdst_Vector target{};
    Bat_fn_vGetHoverPoint(me, &target);
    Vec(Bat_mv_Target) = target;
    const float d = Length(Sub(Vec(Bat_mv_Position), target));
    if (d < 4.0f) {
        Float(Bat_mf_ArrivalTime) = Now();
        // Random times keep several bats from attacking or leaving in step: the first wait is 3 to
        // 6 s, the whole hover 15 to 30 s.
        Float(Bat_mf_AttackInterval) = AI_EvalFunc_MATHRandFloat_C(3.0f, 6.0f);
        Float(Bat_mf_HoverDuration) = AI_EvalFunc_MATHRandFloat_C(15.0f, 30.0f);
        SetCurrentTrack(kHover);
        AI_EvalFunc_ACTActionSet_C(me, 11);
        return AI_C_CodeCompiledEnd;
    }
    ArriveDirection(target);
    MATH_tdst_Vector speed = Vec(Bat_mv_Direction);
    AI_EvalFunc_DYNSpeedSet_C(me, &speed);
    // Between 5 and 4 units the bat turns to the player instead of its flight path. Bank still
    // runs there so that the lean keeps following the turn.
    const MATH_tdst_Vector banking = Bank(d >= 5.0f);
    if (d < 5.0f) FacePlayer(banking);
    Bat_fn_UpdateWings(me);
    return AI_C_CodeCompiledEnd;
}

int32_t Bat_trk_Hover() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    Vec(Bat_mv_PreviousDirection) = Vec(Bat_mv_Direction);
    MATH_tdst_Vector target{};
    Bat_fn_vGetHoverPoint(me, &target);
    Vec(Bat_mv_Target) = target;
    // The arrival time is not stamped again after a swoop, so the time spent attacking counts
    // toward the hover.
    if (AI_EvalFunc_TIMEElapsed_C(Float(Bat_mf_ArrivalTime), Float(Bat_mf_HoverDuration))) {
        StartWanderTimes();
        SetState(Bat_C_StateFlock, 200);
        AI_EvalFunc_ACTActionSet_C(me, 2);
        SetCurrentTrack(kWander);
        return AI_C_CodeCompiledEnd;
    }
    const MATH_tdst_Vector at = Vec(Bat_mv_Position);
    // An attack needs the interval to have passed, the bat to be near its point, also in height,
    // and the player not to be in state 21.
    if (AI_EvalFunc_TIMEElapsed_C(Float(Bat_mf_LastAttackTime), Float(Bat_mf_AttackInterval)) &&
        Length(Sub(at, target)) < 5.0f && PlayerBehaviourState() != 21 && std::fabs(at.z - target.z) < 3.0f) {
        // The attack is reset and direction and speed are zeroed before the swoop, which builds
        // its speed up from rest.
        Bat_fn_ResetAttack(me);
        Vec(Bat_mv_Direction) = {0.0f, 0.0f, 0.0f};
        Float(Bat_mf_Speed) = 0.0f;
        AI_EvalFunc_ACTActionSet_C(me, 12);
        SetCurrentTrack(kSwoop);
        return AI_C_CodeCompiledEnd;
    }
    ArriveDirection(target);
    MATH_tdst_Vector speed = Vec(Bat_mv_Direction);
    AI_EvalFunc_DYNSpeedSet_C(me, &speed);
    FacePlayer(Up());
    return AI_C_CodeCompiledEnd;
}

// Runs the attack by action number: 12 is the dive, 9 the strike, and any other the recovery that
// ends in the hover track.
int32_t Bat_trk_Swoop() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* player = Player();
    const MATH_tdst_Vector at = Vec(Bat_mv_Position);
    const MATH_tdst_Vector target = player ? Position(player) : at;
    const MATH_tdst_Vector d = Sub(target, at);
    float& speed = Float(Bat_mf_Speed);
    MATH_tdst_Vector& vel = Vec(Bat_mv_Direction);
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    if (action == 12) {
        speed += Dt() * 20.0f;
        // Aims at the player's present position each frame while gaining 20 units of speed per
        // second, so half a second of diving gives 10.
        vel = WithLength(d, speed);
        AI_EvalFunc_DYNSpeedSet_C(me, &vel);
        // The strike starts at a height within 0.5 of half a unit above the player's position and
        // less than 3 units away horizontally.
        if (std::fabs(at.z - (target.z + 0.5f)) < 0.5f && Length(Horizontal(d)) < 3.0f) {
            AI_EvalFunc_ACTActionSet_C(me, 9);
        } else if (AI_EvalFunc_COLReportTest_C(me, 128)) {
            OBJ_tdst_GameObject* other = AI_EvalFunc_COLReportOtherObjectGet_C(me, 128);
            // Running into the player still strikes; any other obstacle breaks the dive off into
            // action 13.
            AI_EvalFunc_ACTActionSet_C(me, player && other == player ? 9 : 13);
        }
    } else if (action == 9) {
        // Slows at the rate the dive gained speed and stops at 0, as a negative length would turn
        // the bat round.
        speed = std::max(speed - Dt() * 20.0f, 0.0f);
        vel = WithLength(d, speed);
        AI_EvalFunc_DYNSpeedSet_C(me, &vel);
        // The weapon is tested only during item 1 of the strike, and the hit list keeps its frames
        // from striking the same object twice.
        if (AI_EvalFunc_ACTCurrentItemGet_C(me) == 1) {
            int32_t hits = 0;
            Bat_fn_CheckForWeaponCollision(me, &hits);
        }
        if (AI_EvalFunc_ANILayerEndFlagGet_C(me)) AI_EvalFunc_ACTActionSet_C(me, 13);
    } else if (AI_EvalFunc_ANILayerEndFlagGet_C(me)) {
        // Stamped when the recovery ends, so the next wait of 2 to 6 s does not include the swoop.
        Float(Bat_mf_LastAttackTime) = Now();
        Float(Bat_mf_AttackInterval) = AI_EvalFunc_MATHRandFloat_C(2.0f, 6.0f);
        vel = {0.0f, 0.0f, 0.0f};
        AI_EvalFunc_ACTActionSet_C(me, 11);
        SetCurrentTrack(kHover);
        return AI_C_CodeCompiledEnd;
    }
    // The height difference is dropped so that the bat turns toward the player without pitching
    // down at him.
    const MATH_tdst_Vector to = Horizontal(d);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_MATHVecBlend_C(&Vec(Bat_mv_Sight), &to, Clamp01(Dt() * 3.0f), &sight);
    sight = Normalised(sight);
    const MATH_tdst_Vector up = Up();
    if (!IsNull(sight)) AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &up);
    return AI_C_CodeCompiledEnd;
}

// Lets the dead bat drop under the gravity set at death, until it lands or its time is up.
int32_t Bat_trk_Fall() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    // A bat that lands nowhere within 3 s, for example over a drop, vanishes in the air.
    if (AI_EvalFunc_TIMEElapsed_C(Float(Bat_mf_EndTime), 3.0f)) {
        Bat_fn_Vanish(me);
        return AI_C_CodeCompiledEnd;
    }
    if (AI_EvalFunc_COLReportTest_C(me, 64)) {
        // Only the code changes; the state stays dead, so hits on the landed bat are still
        // ignored.
        Int(Bat_mi_StateCode) = 402;
        const MATH_tdst_Vector up = Up();
        AI_EvalFunc_OBJBankingSet_C(me, &up);
        AI_EvalFunc_ACTActionSet_C(me, 7);
        SetCurrentTrack(kVanishAtAnimEnd);
        return AI_C_CodeCompiledEnd;
    }
    MATH_tdst_Vector z{}, banking{};
    AI_EvalFunc_OBJAxisZGet_C(me, &z);
    const MATH_tdst_Vector up = Up();
    // Each frame moves the body's up axis a tenth of the way to vertical, so the bat rights itself
    // gradually as it falls.
    AI_EvalFunc_MATHVecBlend_C(&z, &up, 0.1f, &banking);
    banking = Normalised(banking);
    if (!IsNull(banking)) AI_EvalFunc_OBJBankingSet_C(me, &banking);
    return AI_C_CodeCompiledEnd;
}

// Shared by the landing and the freeze: both let their animation play out before the bat is
// hidden.
int32_t Bat_trk_VanishAtAnimEnd() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    if (AI_EvalFunc_ANILayerEndFlagGet_C(Me())) Bat_fn_Vanish(Me());
    return AI_C_CodeCompiledEnd;
}

int32_t Bat_trk_Destroy() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    // Counted from the stamp made on vanishing. The bat is not touched after the destroy call,
    // whose result is returned as the track's own.
    if (AI_EvalFunc_TIMEElapsed_C(Float(Bat_mf_EndTime), 16.0f)) return AI_EvalFunc_OBJDestroy_C(Me());
    return AI_C_CodeCompiledEnd;
}

int32_t Bat_trk_Register() {
    if (!Enter() || Int(Bat_mi_IsCombatActor) == 0) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    // Starts as 1 so that a missing director is not reported as a refusal.
    int32_t added = 1;
    if (OBJ_tdst_GameObject* director = Live(g_refs.aul_Values[kDirector]))
        ActorDirector_fn_bAddActor(director, &added, 1, me);
    if (!added) AI_DiagError("");
    // The registry takes the bat whatever the director answered; it ignores an actor it already
    // lists.
    if (OBJ_tdst_GameObject* manager = Live(g_refs.aul_Values[kManager])) Actor_Manager_fn_AddActor(manager, 1, RefOf(me));
    return AI_C_CodeCompiledEnd;
}
