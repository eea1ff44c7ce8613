/*
 * Runs a swarm of bats as scripted pose entries of a single object, with positions and velocities
 * in two arrays packed from 0 to Count - 1. A start message sets the size of the wave; track 1
 * then places the bats and waits for the player to come near, after which track 2 steers and moves
 * them and track 3 bites, counts strikes and removes bats. A stop message switches to leaving,
 * where track 2 flies them off the screen. mi_Mode ties this together: 0 is out, 1 leaving, 2
 * gone. Bats killed are remembered and reduce later waves, bats that flew away are not.
 */
#include "GameScripts/Enemies/PoseFlock.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/FlockManager.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// Start value for words in which 0 is a valid entry or key, so that -1 can mean none.
constexpr AI_tdst_LayoutInit kMinusOne{-1, {0.0f, 0.0f, 0.0f}};
// The speed factor multiplies both the steering and the final velocity, so it has to start at 1;
// with 0 no bat would move.
constexpr AI_tdst_LayoutInit kOne{0, {1.0f, 0.0f, 0.0f}};

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Status", PoseFlock_mi_Status, T::Int},
    {"mf_LastKillTime", PoseFlock_mf_LastKillTime, T::Float},
    {"mi_LeaderIndex", PoseFlock_mi_LeaderIndex, T::Int, 0, 0, kMinusOne},
    {"mf_LastBiteTime", PoseFlock_mf_LastBiteTime, T::Float},
    {"mi_Mode", PoseFlock_mi_Mode, T::Int},
    {"mi_GeneratedCount", PoseFlock_mi_GeneratedCount, T::Int},
    {"mi_SwarmResult", PoseFlock_mi_SwarmResult, T::Int},
    {"mi_SwingCount", PoseFlock_mi_SwingCount, T::Int},
    {"mf_SpeedFactor", PoseFlock_mf_SpeedFactor, T::Float, 0, 0, kOne},
    {"mav_Positions", PoseFlock_mav_Positions, T::Vector, PoseFlock_C_Entries},
    {"mf_BiteInterval", PoseFlock_mf_BiteInterval, T::Float},
    {"mi_RemovedCount", PoseFlock_mi_RemovedCount, T::Int},
    {"mi_Count", PoseFlock_mi_Count, T::Int},
    {"mi_UpdateIndex", PoseFlock_mi_UpdateIndex, T::Int},
    {"mi_WantedCount", PoseFlock_mi_WantedCount, T::Int},
    {"mi_SwingActive", PoseFlock_mi_SwingActive, T::Int},
    {"mf_MinSpeed", PoseFlock_mf_MinSpeed, T::Float},
    {"mf_TriggerTime", PoseFlock_mf_TriggerTime, T::Float},
    {"mf_MaxSpeed", PoseFlock_mf_MaxSpeed, T::Float},
    {"mf_SeparationRadiusSq", PoseFlock_mf_SeparationRadiusSq, T::Float},
    {"mav_Velocities", PoseFlock_mav_Velocities, T::Vector, PoseFlock_C_Entries},
    {"mi_Flags", PoseFlock_mi_Flags, T::Int},
    {"mo_SpawnVolume", PoseFlock_mo_SpawnVolume, T::Object},
    {"mf_TriggerRadiusSq", PoseFlock_mf_TriggerRadiusSq, T::Float},
    {"mv_LeaveOffset", PoseFlock_mv_LeaveOffset, T::Vector},
    {"mf_CruiseSpeed", PoseFlock_mf_CruiseSpeed, T::Float},
    {"mf_BrakeRadius", PoseFlock_mf_BrakeRadius, T::Float},
    {"mb_TriggerNow", PoseFlock_mb_TriggerNow, T::Int},
    {"mk_SaveKey", PoseFlock_mk_SaveKey, T::Int, 0, 0, kMinusOne},
    {"mf_SteerLimit", PoseFlock_mf_SteerLimit, T::Float},
    {"mi_TotalBats", PoseFlock_mi_TotalBats, T::Int},
    {"mf_MinCruiseSpeed", PoseFlock_mf_MinCruiseSpeed, T::Float},
    {"mi_WaveSize", PoseFlock_mi_WaveSize, T::Int},
    {"mao_PoseObjects", PoseFlock_mao_PoseObjects, T::Object, PoseFlock_C_PoseObjects},
    {"mf_SwingTime", PoseFlock_mf_SwingTime, T::Float},
    {"mf_ModeTime", PoseFlock_mf_ModeTime, T::Float},
    {"mi_SwarmFlags", PoseFlock_mi_SwarmFlags, T::Int},
    {"mi_PlacementMode", PoseFlock_mi_PlacementMode, T::Int},
    {"mk_EffectA", PoseFlock_mk_EffectA, T::Object},
    {"mk_EffectB", PoseFlock_mk_EffectB, T::Object},
    {"mk_EffectC", PoseFlock_mk_EffectC, T::Object},
};
// clang-format on

constexpr int32_t kEntries = PoseFlock_C_Entries;
constexpr uint32_t kCameraKey = 0xCC000403u;
constexpr int32_t kSoundFamily = 2;
// Bits of mi_SwarmFlags that exclude each other: DriveOff sets the first and clears the second,
// and the attack track swaps them back after two seconds.
constexpr int32_t kDrivenOff = 1;
constexpr int32_t kOnPlayer = 2;
// The selected fact must pass a test for this flag before its integer is read.
constexpr int32_t kFactInt = 32;

// The names index kRefs by position, so both lists must keep the same order; kCount has to stay
// last because it sizes the table.
enum : int { kPlayer, kCamera, kEffectA, kEffectB, kEffectC, kTrigger, kGenerate, kAttack, kUpdate, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},          {AI_REF_GameObject, kCameraKey},
    {AI_REF_GameObject, PoseFlock_C_Key_EffectA},   {AI_REF_GameObject, PoseFlock_C_Key_EffectB},
    {AI_REF_GameObject, PoseFlock_C_Key_EffectC},   {AI_REF_Function, PoseFlock_C_Key_trk_Trigger},
    {AI_REF_Function, PoseFlock_C_Key_trk_Generate}, {AI_REF_Function, PoseFlock_C_Key_trk_Attack},
    {AI_REF_Function, PoseFlock_C_Key_trk_Update},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Each entry and track calls this first: it refreshes the references that Player() and Fn() read,
// and makes sure the current object's variable block has the size of this layout. On false the
// caller leaves without touching a variable.
bool Enter() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return HasVarsOfSize(PoseFlock_C_VarBufferSize);
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
OBJ_tdst_GameObject* Live(uint32_t word) { return AI_pst_LiveObject(word); }
OBJ_tdst_GameObject* Player() { return Live(g_refs.aul_Values[kPlayer]); }
AI_Function* Fn(int ref) { return ModelFunction(g_refs.aul_Values[ref]); }
float Dt() { return AI_EvalFunc_TIMEFrameGet_C(); }

MATH_tdst_Vector& Pos(int32_t i) { return Elem<MATH_tdst_Vector>(PoseFlock_mav_Positions_Data, i); }
MATH_tdst_Vector& Vel(int32_t i) { return Elem<MATH_tdst_Vector>(PoseFlock_mav_Velocities_Data, i); }
// The live entries as a bound of the arrays.
int32_t Count() { return std::clamp(Int(PoseFlock_mi_Count), 0, kEntries); }
// Limited only from above. A negative value is harmless: Generate raises the resulting number of
// attempts to 0, and the track sees nothing left to place.
int32_t Wanted() { return std::min(Int(PoseFlock_mi_WantedCount), kEntries); }

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
// Shortens a vector to max and keeps its direction: a length of 2 with max 0.25 is scaled by
// 0.125. A null vector is returned as it is, without a division by zero.
MATH_tdst_Vector Clipped(const MATH_tdst_Vector& v, float max) {
    const float l = Length(v);
    return l > max ? Scale(v, max / l) : v;
}
// Gives the squared distance, so limits compared with it are squares too: 16 means 4 units and
// 0.49 means 0.7.
float DistSq(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const MATH_tdst_Vector d = Sub(a, b);
    return Dot(d, d);
}

// Callers pass the offset of the word they want plus 4, so a non-null result means that the word
// lies inside the player's variables. A missing player gives null.
AI_Instance* HeroVars(uint32_t bytes) {
    AI_Instance* hero = VarsOf(Player());
    return hero && AI_b_InstanceHasBlock(hero, bytes) ? hero : nullptr;
}
// An unreadable player counts as state 0, which neither stops the bites nor counts as hard to
// reach.
int32_t PlayerBehaviourState() {
    AI_Instance* hero = HeroVars(Tarvo_mi_BehaviourState + 4);
    return hero ? aivars::Int(hero, Tarvo_mi_BehaviourState) : 0;
}
// In these states the attack track bites every three seconds without speeding up, and one strike
// is enough to drive the swarm off instead of two.
bool HardToReach(int32_t state) { return (state >= 7 && state <= 9) || state == 15; }
// The player's weapon strikes: the bit his weapon switch raises is on (a
// weapon's other zone bits may all be on from its load).
bool Striking() {
    AI_Instance* hero = HeroVars(Tarvo_mo_Weapon + 4);
    OBJ_tdst_GameObject* weapon = hero ? Live(aivars::Ref(hero, Tarvo_mo_Weapon)) : nullptr;
    return weapon && (AI_EvalFunc_COLZDEActiveGet_C(weapon) & Tarvo_C_WeaponStrikingZones);
}
// May be null; the attack track uses the result untested only because Striking has just found the
// same weapon.
OBJ_tdst_GameObject* Weapon() {
    AI_Instance* hero = HeroVars(Tarvo_mo_Weapon + 4);
    return hero ? Live(aivars::Ref(hero, Tarvo_mo_Weapon)) : nullptr;
}

void SetTrack(int32_t track, int ref) {
    if (AI_Function* f = Fn(ref)) AI_EvalFunc_AITrackSet_C(track, f);
}

// A horizontal offset in a random direction with a length between lo and hi. Should both random
// parts come out as zero, the null vector is returned, since it has no direction to normalise.
MATH_tdst_Vector RandomOffset(float lo, float hi) {
    MATH_tdst_Vector off{AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), 0.0f};
    if (!IsNull(off)) off = Scale(Normalised(off), AI_EvalFunc_MATHRandFloat_C(lo, hi));
    return off;
}

MATH_tdst_Vector SpawnCentre(float* radius) {
    OBJ_tdst_GameObject* volume = Live(Ref(PoseFlock_mo_SpawnVolume));
    // Without a living spawn volume the flock object gives both the centre and the radius.
    if (!volume) volume = Me();
    *radius = AI_EvalFunc_COLBVRadiusGet_C(volume);
    return Position(volume);
}

// The three hit effects at a point, each with a visual entry there.
void PlayTakenEffects(const MATH_tdst_Vector& at) {
    const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    for (int ref : {kEffectA, kEffectB, kEffectC}) {
        OBJ_tdst_GameObject* effect = Live(g_refs.aul_Values[ref]);
        if (!effect) continue;
        AI_EvalFunc_OBJPosSet_C(effect, &at);
        AI_EvalFunc_OBJVisualEntryAdd_C(effect, &at, &x, &y, &z, nullptr);
    }
}

// Starts the two seconds in which the swarm keeps off the player, timed from mf_ModeTime. Swings
// counted so far are wiped, so the next drive-off has to be earned again.
void DriveOff() {
    Float(PoseFlock_mf_ModeTime) = Now();
    int32_t& flags = Int(PoseFlock_mi_SwarmFlags);
    flags = (flags | kDrivenOff) & ~kOnPlayer;
    Float(PoseFlock_mf_SwarmRadius) = 9.0f;
    Float(PoseFlock_mf_SwarmSpread) = 3.0f;
    Float(PoseFlock_mf_SwarmParam) = 10.0f;
    Int(PoseFlock_mi_SwingActive) = 0;
    Int(PoseFlock_mi_SwingCount) = 0;
    Float(PoseFlock_mf_SwingTime) = Now();
}

// Tries to place up to n more bats of the wave and returns how many succeeded. With 8 wanted and 6
// generated, a call with n = 3 makes 2 attempts. A failed attempt is not repeated here, and
// raising mi_GeneratedCount is left to the caller.
template <typename PlaceAt>
int32_t Generate(int32_t n, PlaceAt place_at) {
    const int32_t from = std::clamp(Int(PoseFlock_mi_GeneratedCount), 0, kEntries);
    const int32_t k = std::max(std::min(n, Wanted() - from), 0);
    int32_t placed = 0;
    for (int32_t attempt = 0; attempt < k; ++attempt) {
        // Entries stay packed: the next one takes the next index.
        if (place_at(from + placed)) ++placed;
    }
    return placed;
}

// A start is either type 110 or type 2 with id 206; the stop below follows the same pattern with
// 111 and 207.
bool IsStart(const AI_Message& m) { return m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206); }
bool IsStop(const AI_Message& m) { return m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207); }

}  // namespace

const AI_tdst_ModelLayout PoseFlock_gst_Layout = {"PoseFlock", 0, PoseFlock_C_VarBufferSize, kVars};

// ------------------------------------------------------------------ entries
void PoseFlock_fn_CountBat(OBJ_tdst_GameObject* flock, int32_t* ok, int32_t flag) {
    AI_ProcedureContext context(flock);
    *ok = 0;
    if (!Enter()) return;
    const int32_t count = Count();
    // A full array leaves ok at 0 and the count unchanged.
    if (count >= kEntries) return;
    // The new bat's index is the count before it is raised, so the first bat gets 0.
    if (flag == 0) Int(PoseFlock_mi_LeaderIndex) = count;
    Int(PoseFlock_mi_Count) = count + 1;
    *ok = 1;
}

// Switches on the pose entry and counts the bat, but does not store its position; the caller has
// to write Pos(index) itself, as both generators do.
void PoseFlock_fn_AddBat(OBJ_tdst_GameObject* flock, int32_t index, const MATH_tdst_Vector* position) {
    AI_ProcedureContext context(flock);
    if (!Enter()) return;
    const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_MDFScriptedPoseEntryActiveSet_C(flock, index, 1);
    AI_EvalFunc_MDFScriptedPoseEntrySet_C(flock, index, position, &x, &y, &z);
    int32_t ok = 0;
    PoseFlock_fn_CountBat(flock, &ok, 1);
}

// Closes the gap so that the entries stay packed. With five bats and index 1, entry 4 is switched
// off and 2, 3 and 4 move down to 1, 2 and 3. The same index then holds the next bat, so a loop
// that removes must not step on. The poses are not copied; the update track writes them again as
// the bats move.
void PoseFlock_fn_RemoveBat(OBJ_tdst_GameObject* flock, int32_t* out, int32_t index, int32_t count_flag) {
    AI_ProcedureContext context(flock);
    *out = 0;
    if (!Enter()) return;
    const int32_t count = Count();
    if (index < 0 || index >= count) return;
    AI_EvalFunc_MDFScriptedPoseEntryActiveSet_C(flock, count - 1, 0);
    Int(PoseFlock_mi_Count) = count - 1;
    int32_t& generated = Int(PoseFlock_mi_GeneratedCount);
    // Lowered together with the count, so that Generate goes on at the end of the packed entries
    // after a removal.
    generated = std::max(generated - 1, 0);
    // Set for bats that were killed: this total is saved and subtracted from later waves. Bats
    // that merely flew away pass 0 and can come back.
    if (count_flag) Int(PoseFlock_mi_RemovedCount) += 1;
    for (int32_t j = index; j + 1 < count; ++j) {
        Pos(j) = Pos(j + 1);
        Vel(j) = Vel(j + 1);
        AI_EvalFunc_MDFScriptedPoseEntrySlotSet_C(flock, j, AI_EvalFunc_MDFScriptedPoseEntrySlotGet_C(flock, j + 1));
    }
}

// Sums the vectors pointing from each near neighbour to this bat. For a bat at the origin with
// neighbours at x = 1 and x = 5 and a squared radius of 9, only the first counts and the result is
// (-1, 0, 0). The caller limits the length, since many neighbours add up.
void PoseFlock_fn_vGetSeparation(OBJ_tdst_GameObject* flock, MATH_tdst_Vector* out, int32_t index, float radius_sq) {
    AI_ProcedureContext context(flock);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Enter() || index < 0 || index >= Count()) return;
    MATH_tdst_Vector sum{0.0f, 0.0f, 0.0f};
    for (int32_t j = 0; j < Count(); ++j) {
        if (j == index) continue;
        const MATH_tdst_Vector d = Sub(Pos(index), Pos(j));
        if (Dot(d, d) < radius_sq) sum = Add(sum, d);
    }
    *out = sum;
}

// Steers one bat to the target, slowing down inside the brake radius. The velocity is changed in
// place and also returned in out. For a bat already on the target, out is zero while velocity
// stays as it was; the update track stores out, so that bat stops.
void PoseFlock_fn_vArrive(OBJ_tdst_GameObject* flock, MATH_tdst_Vector* out, const MATH_tdst_Vector* target,
                          MATH_tdst_Vector* velocity, int32_t index) {
    AI_ProcedureContext context(flock);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Enter() || index < 0 || index >= kEntries) return;
    const MATH_tdst_Vector r = Sub(*target, Pos(index));
    const float d = Length(r);
    if (!(d > 0.0001f)) return;
    *velocity = Add(*velocity, Scale(Clipped(r, 0.25f), 60.0f * Dt() * Float(PoseFlock_mf_SpeedFactor)));
    const float cruise = Float(PoseFlock_mf_CruiseSpeed);
    // The outer max keeps the speed from going negative if the cruise speed is.
    const float l = std::max(std::min(Length(*velocity), cruise), 0.0f);
    // A brake radius of 0 brakes nowhere: the capped speed holds.
    const float radius = Float(PoseFlock_mf_BrakeRadius);
    // Falls in proportion to the distance: with a cruise speed of 8 and a radius of 4, the limit
    // is 2 at distance 1. Beyond the radius it exceeds the cruise speed and has no effect.
    const float braking = radius > 0.0f ? d / radius * cruise : cruise;
    // The minimum applies only while not braking, so a bat may get slower than it close to the
    // target.
    const float speed = l > braking ? braking : std::max(l, Float(PoseFlock_mf_MinCruiseSpeed));
    *velocity = Scale(Normalised(*velocity), speed);
    *out = *velocity;
}

void PoseFlock_fn_ShowPoseObjects(OBJ_tdst_GameObject* flock, int32_t show) {
    AI_ProcedureContext context(flock);
    if (!Enter()) return;
    // The two masks swap roles below: what one case sets the other clears, so an object does not
    // carry both at once.
    constexpr uint32_t kHidden = 0x400000u | 0x200000u, kShown = 0x8000000u | 0x10000000u;
    for (int32_t slot = 0; slot < PoseFlock_C_PoseObjects; ++slot) {
        OBJ_tdst_GameObject* o = AI_EvalFunc_MDFScriptedPoseObjectGet_C(flock, slot);
        if (!o) continue;
        if (show) {
            AI_EvalFunc_OBJStatusFlagsSet_C(o, kShown, kHidden);
        } else {
            AI_EvalFunc_OBJStatusFlagsSet_C(o, kHidden, kShown);
        }
    }
}

// The count keeps its value if there is no save key, no such fact, or a fact that is not an
// integer.
void PoseFlock_fn_LoadRemovedCount(OBJ_tdst_GameObject* flock) {
    AI_ProcedureContext context(flock);
    if (!Enter()) return;
    const int32_t key = Int(PoseFlock_mk_SaveKey);
    // The order matters: the test and the read take no key and work on the fact selected just
    // before.
    if (key == -1 || !AI_EvalFunc_FACTSelect_C(static_cast<uint32_t>(key)) || !AI_EvalFunc_FACTFlagTest_C(kFactInt))
        return;
    // A saved count is trusted no further than the flock's own total.
    Int(PoseFlock_mi_RemovedCount) = std::clamp(AI_EvalFunc_FACTIntGet_C(), 0, std::max(Int(PoseFlock_mi_TotalBats), 0));
}

void PoseFlock_fn_SaveRemovedCount(OBJ_tdst_GameObject* flock) {
    AI_ProcedureContext context(flock);
    if (!Enter()) return;
    const int32_t key = Int(PoseFlock_mk_SaveKey);
    // Without this test, -1 would be used as a key and a fact created for it.
    if (key == -1) return;
    AI_EvalFunc_FACTSelectOrCreate_C(static_cast<uint32_t>(key));
    AI_EvalFunc_FACTIntSet_C(Int(PoseFlock_mi_RemovedCount));
}

// ------------------------------------------------------------------ generators
void PoseFlock_fn_iGenerateOnCeiling(OBJ_tdst_GameObject* flock, int32_t* out, int32_t n) {
    // Hangs each bat where a ray 20 units long, cast upwards from a random point around the spawn
    // centre, meets the ceiling.
    AI_ProcedureContext context(flock);
    *out = 0;
    if (!Enter()) return;
    float radius = 0.0f;
    const MATH_tdst_Vector centre = SpawnCentre(&radius);
    *out = Generate(n, [&](int32_t i) {
        const MATH_tdst_Vector off = RandomOffset(0.3f, radius);
        MATH_tdst_Vector p{centre.x + off.x, centre.y + off.y, centre.z};
        const MATH_tdst_Vector ray{0.0f, 0.0f, 20.0f};
        if (!AI_EvalFunc_COLRayCast_C(flock, &p, &ray, -1, 0, 0, 1)) {
            AI_DiagError("FlockManager : No ceiling found when generating bats. Check if Sphere BV is within walls.");
            // The failure makes Generate offer the same index to the next attempt, so no hole is
            // left in the arrays.
            return false;
        }
        MATH_tdst_Vector hit{};
        AI_EvalFunc_COLRayHitPointGet_C(flock, &hit);
        p.z = hit.z;
        // Only the height comes from the hit; x and y keep the random offset. The position is
        // stored here because AddBat writes just the pose entry.
        Pos(i) = p;
        PoseFlock_fn_AddBat(flock, i, &p);
        return true;
    });
}

void PoseFlock_fn_iGenerateInVolume(OBJ_tdst_GameObject* flock, int32_t* out, int32_t n) {
    // Scatters the bats 0.1 to 1 unit around the spawn centre, at its height. This needs no ray,
    // so the placement succeeds each time.
    AI_ProcedureContext context(flock);
    *out = 0;
    if (!Enter()) return;
    float radius = 0.0f;
    const MATH_tdst_Vector centre = SpawnCentre(&radius);
    *out = Generate(n, [&](int32_t i) {
        const MATH_tdst_Vector off = RandomOffset(0.1f, 1.0f);
        const MATH_tdst_Vector p{centre.x + off.x, centre.y + off.y, centre.z};
        Pos(i) = p;
        PoseFlock_fn_AddBat(flock, i, &p);
        return true;
    });
}

// ------------------------------------------------------------------ tracks
int32_t PoseFlock_trk_Init() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    // These checks only report; the setup goes on regardless.
    if (!AI_EvalFunc_OBJIdentityFlagsTest_C(me, 0x10000u)) AI_DiagError("FlockManager : the object needs its modifiers");
    if (!AI_EvalFunc_OBJExtFlagsTest_C(me, 256u)) AI_DiagError("FlockManager : the object needs extended flag 256");
    if (!AI_EvalFunc_OBJExtFlagsTest_C(me, 4096u)) AI_DiagError("FlockManager : the object needs extended flag 4096");
    if (!AI_EvalFunc_OBJExtFlagsTest_C(me, 32u)) AI_DiagError("FlockManager : the object needs extended flag 32");
    if (Int(PoseFlock_mk_SaveKey) == -1) AI_DiagError("FlockManager : no save key");
    AI_EvalFunc_OBJStatusFlagsSet_C(me, 0x10000000u, 0);
    Float(PoseFlock_mf_SteerLimit) = 1.0f;
    // Mode 2 means that no bats are out, which the start message needs in order to begin a wave.
    Int(PoseFlock_mi_Mode) = 2;
    // The variable arrives as a distance and is squared in place for the comparison in the trigger
    // track, 5 becoming 25. This track must therefore run only once; a second run would make it
    // 625.
    float& trigger = Float(PoseFlock_mf_TriggerRadiusSq);
    trigger *= trigger;
    PoseFlock_fn_LoadRemovedCount(me);
    AI_EvalFunc_MSGBoxEnable_C(me);
    // Byte 44 of the extended record: the script order.
    AI_EvalFunc_AISortPrioritySet_C(me, 30);
    for (int32_t slot = 0; slot < PoseFlock_C_PoseObjects; ++slot)
        Elem<uint32_t>(PoseFlock_mao_PoseObjects_Data, slot) = RefOf(AI_EvalFunc_MDFScriptedPoseObjectGet_C(me, slot));
    // No entries are used until a start message sets the count to the size of its wave.
    AI_EvalFunc_MDFScriptedPoseCountSet_C(me, 0);
    PoseFlock_fn_ShowPoseObjects(me, 1);
    return AI_C_CodeCompiledEnd;
}

// Holds the placed bats still until the player comes within the radius or mb_TriggerNow is 1, then
// hands over to the update and attack tracks.
int32_t PoseFlock_trk_Trigger() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* player = Player();
    const bool near = player && DistSq(Position(me), Position(player)) < Float(PoseFlock_mf_TriggerRadiusSq);
    if (!near && Int(PoseFlock_mb_TriggerNow) != 1) return AI_C_CodeCompiledEnd;
    const int32_t count = Count();
    // Splits the bats over pose slots 1 to 3. Ten bats give groups of 4: entries 0 to 3 get slot
    // 1, 4 to 7 slot 2, and 8 and 9 slot 3. The added 1 keeps a group from being empty-sized when
    // there are fewer than three bats.
    const int32_t group = count / 3 + 1;
    for (int32_t i = 0; i < count; ++i) AI_EvalFunc_MDFScriptedPoseEntrySlotSet_C(me, i, i < group ? 1 : i < 2 * group ? 2 : 3);
    // A square: bats closer than 3 units push each other apart.
    Float(PoseFlock_mf_SeparationRadiusSq) = 9.0f;
    Float(PoseFlock_mf_MinSpeed) = 3.0f;
    Float(PoseFlock_mf_MaxSpeed) = 10.0f;
    Float(PoseFlock_mf_TriggerTime) = Now();
    // Lets the update track push bats away from the player when they come within 4 units.
    Int(PoseFlock_mi_Flags) |= 1;
    AI_EvalFunc_SNDEventPlay_C(me, kSoundFamily, AI_SoundEvent(PoseFlock_C_Sound_Trigger));
    // While this is 0 the sound track plays the end event, so it has to change as the swarm wakes.
    Int(PoseFlock_mi_Status) = 1;
    AI_EvalFunc_AITrackClear_C(1);
    SetTrack(2, kUpdate);
    SetTrack(3, kAttack);
    return AI_C_CodeCompiledEnd;
}

// Places at most three bats per pass, so a wave of 8 takes passes of 3, 3 and 2, and more if a
// ceiling ray misses. While nothing can be placed, the track stays here and the swarm never
// becomes ready.
int32_t PoseFlock_trk_Generate() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    int32_t& generated = Int(PoseFlock_mi_GeneratedCount);
    if (generated < Wanted()) {
        int32_t placed = 0;
        const int32_t mode = Int(PoseFlock_mi_PlacementMode);
        if (mode == 0) {
            PoseFlock_fn_iGenerateOnCeiling(me, &placed, 3);
        } else if (mode == 1) {
            PoseFlock_fn_iGenerateInVolume(me, &placed, 3);
        }
        generated += placed;
        return AI_C_CodeCompiledEnd;
    }
    // The three effects start 5 frames apart, so they do not play in step.
    const float frames[3] = {0.0f, 5.0f, 10.0f};
    const int32_t effects[3] = {PoseFlock_mk_EffectA, PoseFlock_mk_EffectB, PoseFlock_mk_EffectC};
    for (int k = 0; k < 3; ++k)
        if (OBJ_tdst_GameObject* effect = Live(Ref(effects[k]))) AI_EvalFunc_ANIFrameSet_C(effect, 0, frames[k], 0);
    // Replaces this track with the trigger track, as both use track 1.
    SetTrack(1, kTrigger);
    return AI_C_CodeCompiledEnd;
}

// Empties the message box, newest message first, and drives the mode changes of the flock.
int32_t PoseFlock_trk_Messages() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 7 && m.i_Id == 1) PoseFlock_fn_SaveRemovedCount(me);
        if (m.i_Id == 527 && m.i_Param == 0x32000000) {
            // Every bat is taken at once, each with its effects.
            for (int32_t i = 0; i < Count();) {
                // The effects come before the removal, because afterwards this index holds another
                // bat. The loop index stays at 0 for the same reason; stepping on would leave out
                // every second bat.
                PlayTakenEffects(Pos(i));
                int32_t unused = 0;
                PoseFlock_fn_RemoveBat(me, &unused, i, 1);
            }
            AI_EvalFunc_SNDEventPlay_C(me, kSoundFamily, AI_SoundEvent(PoseFlock_C_Sound_End));
            Int(PoseFlock_mi_Status) = 0;
            // Back to gone, so a later start message can send out the bats that remain.
            Int(PoseFlock_mi_Mode) = 2;
            for (int32_t track : {1, 2, 3}) AI_EvalFunc_AITrackClear_C(track);
        }
        int32_t& mode = Int(PoseFlock_mi_Mode);
        if (IsStart(m)) {
            // Only a report: the mode test further down is what ignores a start while the bats are
            // out.
            if (mode == 0) AI_DiagError("FlockManager : regenerate asked while the bats are out");
            if (!AI_EvalFunc_OBJIdentityFlagsTest_C(me, 0x10000u)) {
                AI_DiagError("FlockManager : the object needs its modifiers");
                return AI_C_CodeCompiledEnd;
            }
            if (!AI_EvalFunc_OBJExtFlagsTest_C(me, 4096u)) AI_DiagError("FlockManager : the object needs extended flag 4096");
            if (!AI_EvalFunc_OBJExtFlagsTest_C(me, 32u)) AI_DiagError("FlockManager : the object needs extended flag 32");
            // Killed bats are gone for good: with a total of 20 and 17 removed, 3 are left and no
            // wave starts.
            const int32_t total = Int(PoseFlock_mi_TotalBats), removed = Int(PoseFlock_mi_RemovedCount);
            // Three bats or fewer are not worth a swarm: the box waits.
            if (total - removed <= 3) return AI_C_CodeCompiledEnd;
            if (mode != 0 && removed < total) {
                // When the swarm is still leaving, only its attack track was stopped, so it is set
                // again here. From mode 2 the trigger track does that later.
                if (mode == 1) SetTrack(3, kAttack);
                mode = 0;
                // The smallest of the wave size, the surviving bats and the array size: a wave of
                // 12 with 30 bats in total and 25 removed gives 5.
                const int32_t wanted = std::min(std::min(Int(PoseFlock_mi_WaveSize), total - removed), kEntries);
                Int(PoseFlock_mi_WantedCount) = wanted;
                AI_EvalFunc_MDFScriptedPoseCountSet_C(me, wanted);
                PoseFlock_fn_ShowPoseObjects(me, 1);
                // Placement goes on from the generated count, so bats still on their way out
                // become part of the new wave and only the rest are added.
                SetTrack(1, kGenerate);
            }
            continue;
        }
        // Track 2 is left alone here, because the update track is what flies the bats away.
        if (IsStop(m) && mode == 0) {
            mode = 1;
            // Leaving bats may crowd closer together, 1 unit apart instead of 3.
            Float(PoseFlock_mf_SeparationRadiusSq) = 1.0f;
            Float(PoseFlock_mf_MinSpeed) = 3.0f;
            Float(PoseFlock_mf_MaxSpeed) = 10.0f;
            AI_EvalFunc_AITrackClear_C(1);
            AI_EvalFunc_AITrackClear_C(3);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Works in two stages: the first loop only changes velocities, by separation and by steering to a
// goal; the second limits them, probes for obstacles, moves the bats and writes their poses.
int32_t PoseFlock_trk_Update() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* player = Player();
    // Raised again on each pass. The attack track takes a 0 found here as the signal to drive the
    // swarm off.
    if (AI_Instance* hero = HeroVars(Tarvo_mb_NoStrikeObjectSearch + 4))
        aivars::Int(hero, Tarvo_mb_NoStrikeObjectSearch) = 1;
    const float dt = Dt();
    const bool leaving = Int(PoseFlock_mi_Mode) == 1;
    MATH_tdst_Vector& rise = Vec(PoseFlock_mv_LeaveOffset);
    if (leaving) {
        // Climbs one unit per second while leaving, so the goal moves steadily up from the camera.
        // It is reset otherwise, so that the next departure begins at the camera's height.
        rise.z += dt;
    } else {
        rise = {0.0f, 0.0f, 0.0f};
    }
    // Caps the separation and the push away from the player, at 0.25 with the limit set by the
    // init track. The pushes are scaled by 60 * dt, which is 1 at 60 frames per second and 2 at
    // 30, so the steering does not depend on the frame rate.
    const float limit = Float(PoseFlock_mf_SteerLimit) / 4.0f;
    OBJ_tdst_GameObject* camera = Live(g_refs.aul_Values[kCamera]);
    MATH_tdst_Vector player_at{}, player_speed{};
    if (player) {
        player_at = Position(player);
        AI_EvalFunc_DYNSpeedGet_C(player, &player_speed);
    }
    int32_t& e = Int(PoseFlock_mi_UpdateIndex);
    // The index is a stored variable and survives the pass, while the bound shrinks with each
    // removal. If the first of 4 bats leaves, two of the other three are steered now and the last
    // one is first next time.
    for (int32_t pass = 0; pass < kEntries && pass < Count(); ++pass) {
        // The stored index may lie past the end after bats were removed elsewhere.
        if (e < 0 || e >= Count()) e = 0;
        MATH_tdst_Vector sep{};
        PoseFlock_fn_vGetSeparation(me, &sep, e, Float(PoseFlock_mf_SeparationRadiusSq));
        Vel(e) = Add(Vel(e), Scale(Clipped(sep, limit), 60.0f * dt));
        MATH_tdst_Vector goal{};
        if (leaving) {
            if (camera) {
                // A new scatter for each bat on each pass, sideways and vertical as the camera
                // sees it, keeps them from heading for one common point.
                const MATH_tdst_Vector scatter{AI_EvalFunc_MATHRandFloat_C(-2.0f, 2.0f), 0.0f,
                                               AI_EvalFunc_MATHRandFloat_C(-2.0f, 2.0f)};
                MATH_tdst_Vector offset{};
                AI_EvalFunc_MATHVecLocalToGlobal_C(camera, &scatter, &offset);
                goal = Add(Add(Position(camera), offset), rise);
            }
            MATH_tdst_Vector out{};
            PoseFlock_fn_vArrive(me, &out, &goal, &Vel(e), e);
            Vel(e) = out;
            MATH_tdst_Vector screen{};
            AI_EvalFunc_VIEWScreenProject_C(0, &Pos(e), &screen);
            if (screen.y < 0.0f) {
                // The bat that left the top of the screen goes; the next
                // one has moved into its place.
                int32_t unused = 0;
                // Passes 0, so the bat is not counted as killed and stays available to a later
                // wave.
                PoseFlock_fn_RemoveBat(me, &unused, e, 0);
                // The last bat has left: the flock is gone and both running tracks end.
                if (Count() == 0) {
                    AI_EvalFunc_SNDEventPlay_C(me, kSoundFamily, AI_SoundEvent(PoseFlock_C_Sound_End));
                    Int(PoseFlock_mi_Status) = 0;
                    Int(PoseFlock_mi_Mode) = 2;
                    AI_EvalFunc_AITrackClear_C(2);
                    AI_EvalFunc_AITrackClear_C(3);
                    return AI_C_CodeCompiledEnd;
                }
                continue;
            }
        } else {
            if ((Int(PoseFlock_mi_Flags) & 1) && player && DistSq(Pos(e), player_at) < 16.0f)
                Vel(e) = Add(Vel(e), Scale(Clipped(Sub(Pos(e), player_at), limit), 60.0f * dt));
            // Aims where the player will be in half a second: at a speed of 6 the goal lies 3
            // units ahead of him, and 1 unit up.
            goal = Add(player_at, Scale(player_speed, 0.5f));
            goal.z += 1.0f;
            MATH_tdst_Vector out{};
            PoseFlock_fn_vArrive(me, &out, &goal, &Vel(e), e);
            // Zero if the bat has reached its goal exactly; the second loop then leaves it in
            // place.
            Vel(e) = out;
        }
        // The count is tested first, as a remainder by zero is undefined.
        e = Count() > 0 ? (e + 1) % Count() : 0;
    }
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    for (int32_t j = 0; j < Count(); ++j) {
        MATH_tdst_Vector v = Vel(j);
        if (IsNull(v)) continue;
        const float lo = Float(PoseFlock_mf_MinSpeed), hi = Float(PoseFlock_mf_MaxSpeed);
        // Clamping with hi below lo is undefined, hence the inner max. With limits of 3 and 10, a
        // speed of 12 becomes 10 and a speed of 1 becomes 3.
        v = Scale(Normalised(v), std::clamp(Length(v), lo, std::max(lo, hi)));
        const MATH_tdst_Vector probe = Scale(Normalised(v), dt * Float(PoseFlock_mf_SteerLimit) + 0.5f);
        // Cast by the flock, not by the player: a caster's own cobs are
        // never hit, and the probe must be able to meet him.
        if (OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(me, &Pos(j), &probe, -1, 0, 0, 1)) {
            // The player only slows a bat to 70 percent; its direction stays, so it can reach him.
            if (hit == player) {
                v = Scale(v, 0.7f);
            } else {
                MATH_tdst_Vector normal{};
                // Anything else turns the bat along the surface normal at half its speed. This may
                // fall below the minimum speed until the next pass clamps it again.
                AI_EvalFunc_COLRayHitNormalGet_C(hit, &normal);
                v = Scale(Normalised(normal), 0.5f * Length(v));
            }
        }
        v = Scale(v, Float(PoseFlock_mf_SpeedFactor));
        Vel(j) = v;
        // Scaled by the frame time, as the velocity is in units per second.
        Pos(j) = Add(Pos(j), Scale(v, dt));
        const MATH_tdst_Vector flat = Horizontal(v);
        if (IsNull(v) || IsNull(flat)) continue;  // straight up or down: the previous matrix stays
        const MATH_tdst_Vector heading = Normalised(flat);
        // For a heading of (0, 1, 0) this gives (1, 0, 0).
        MATH_tdst_Vector side{heading.y, -heading.x, 0.0f};  // heading x up
        side = Normalised(side);
        AI_EvalFunc_MDFScriptedPoseEntrySet_C(me, j, &Pos(j), &side, &heading, &up);
    }
    // The object itself follows entry 0, since the flock's sounds are played on it and the trigger
    // distance is measured from it.
    if (Count() > 0) AI_EvalFunc_OBJPosSet_C(me, &Pos(0));
    return AI_C_CodeCompiledEnd;
}

// Repeats the forced end event for as long as the flock is at rest, with status 0.
int32_t PoseFlock_trk_Sound() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    if (Int(PoseFlock_mi_Status) == 0) AI_EvalFunc_SNDEventPlayForced_C(Me(), kSoundFamily, AI_SoundEvent(PoseFlock_C_Sound_End));
    return AI_C_CodeCompiledEnd;
}

// The order of the steps counts: first strikes that kill, then the tests that end the attack or
// pause it, then the bite, and last the strikes that drive the swarm off. The early returns mean
// that a driven-off swarm neither bites nor counts swings.
int32_t PoseFlock_trk_Attack() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* player = Player();
    int32_t& flags = Int(PoseFlock_mi_SwarmFlags);
    if ((flags & kOnPlayer) && Striking()) {
        OBJ_tdst_GameObject* weapon = Weapon();
        MATH_tdst_Vector axis{};
        AI_EvalFunc_OBJAxisZGet_C(weapon, &axis);
        const MATH_tdst_Vector at = Position(weapon);
        // Two points 0.3 to either side of the weapon along its Z axis, each reaching 0.7 units,
        // cover about 2 units of its length.
        const MATH_tdst_Vector a = Add(at, Scale(axis, 0.3f)), b = Sub(at, Scale(axis, 0.3f));
        bool killed = false;
        // Takes one bat per pass at most, and not before 0.05 seconds have gone by since the last
        // kill, so a single strike cannot clear the swarm at once.
        for (int32_t i = 0; i < Count() && !killed && AI_EvalFunc_TIMEElapsed_C(Float(PoseFlock_mf_LastKillTime), 0.05f);
             ++i) {
            if (!(DistSq(Pos(i), a) < 0.49f || DistSq(Pos(i), b) < 0.49f)) continue;
            PlayTakenEffects(Pos(i));
            AI_EvalFunc_SNDEventPlay_C(me, kSoundFamily, AI_SoundEvent(PoseFlock_C_Sound_Kill));
            int32_t unused = 0;
            PoseFlock_fn_RemoveBat(me, &unused, i, 1);
            Float(PoseFlock_mf_LastKillTime) = Now();
            killed = true;
        }
        // Result 2 marks a swarm killed to the last bat. This must come before the test for fewer
        // than 4, which would also be true and would give result 1.
        if (Count() == 0) {
            AI_EvalFunc_SNDEventPlay_C(me, kSoundFamily, AI_SoundEvent(PoseFlock_C_Sound_End));
            Int(PoseFlock_mi_SwarmActive) = 0;
            Int(PoseFlock_mi_SwarmResult) = 2;
            AI_EvalFunc_AITrackClear_C(2);
            AI_EvalFunc_AITrackClear_C(3);
            return AI_C_CodeCompiledEnd;
        }
    }
    // Three bats or fewer no longer attack, the same limit below which no wave starts. Track 2 is
    // not cleared, so they fly on.
    if (Count() < 4) {
        Int(PoseFlock_mi_SwarmResult) = 1;
        AI_EvalFunc_AITrackClear_C(3);
        return AI_C_CodeCompiledEnd;
    }
    // The player's flag that keeps the swarm on him: the one the update
    // track raises every frame.
    AI_Instance* hero = HeroVars(Tarvo_mb_NoStrikeObjectSearch + 4);
    // Writes the same word that flags refers to, so the test below already sees the driven-off bit
    // and returns on this pass.
    if (hero && aivars::Int(hero, Tarvo_mb_NoStrikeObjectSearch) == 0) DriveOff();
    if (flags & kDrivenOff) {
        // After two seconds the swarm may return. The bite timer starts afresh, so the first bite
        // is at least two more seconds away.
        if (AI_EvalFunc_TIMEElapsed_C(Float(PoseFlock_mf_ModeTime), 2.0f)) {
            Float(PoseFlock_mf_ModeTime) = Now();
            Float(PoseFlock_mf_LastBiteTime) = Now();
            Float(PoseFlock_mf_BiteInterval) = 2.0f;
            Float(PoseFlock_mf_SwarmRadius) = 0.25f;
            Float(PoseFlock_mf_SwarmSpread) = 2.0f;
            flags = (flags & ~kDrivenOff) | kOnPlayer;
            Float(PoseFlock_mf_SwarmParam) = 10.0f;
        }
        return AI_C_CodeCompiledEnd;
    }
    if (!player) return AI_C_CodeCompiledEnd;
    MATH_tdst_Vector chest = Position(player);
    chest.z += 1.0f;
    bool near = false;
    for (int32_t i = 0; i < Count() && !near; ++i) near = DistSq(Pos(i), chest) < 1.0f;
    // With no bat within 1 unit of his chest the timer restarts on each pass, so a bite needs one
    // to stay close for a full interval.
    if (!near) {
        Float(PoseFlock_mf_BiteInterval) = 2.0f;
        Float(PoseFlock_mf_LastBiteTime) = Now();
    }
    const int32_t state = PlayerBehaviourState();
    // State 1 holds the bite back without resetting the timer, so an overdue bite follows as soon
    // as he leaves that state.
    if (AI_EvalFunc_TIMEElapsed_C(Float(PoseFlock_mf_LastBiteTime), Float(PoseFlock_mf_BiteInterval)) && state != 1) {
        Float(PoseFlock_mf_LastBiteTime) = Now();
        float& interval = Float(PoseFlock_mf_BiteInterval);
        // Bites come faster the longer the swarm stays on him: 2.0, 1.75, 1.5, 1.25, and then 1.2
        // seconds as the floor.
        interval = HardToReach(state) ? 3.0f : std::max(interval - 0.25f, 1.2f);
        AI_Message bite{};
        bite.i_Type = 1;
        bite.i_Id = FlockManager_C_MsgBite;
        // The bite carries the number of bats left.
        bite.f_Value1 = static_cast<float>(Count());
        bite.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>(me);
        AI_EvalFunc_MSGSend_C(player, &bite);
    }
    const int32_t needed = HardToReach(state) ? 1 : 2;
    const bool on = Striking();
    int32_t& active = Int(PoseFlock_mi_SwingActive);
    int32_t& swings = Int(PoseFlock_mi_SwingCount);
    // Counts the start of a strike and not its length: a strike held over many passes adds one,
    // and the next needs the weapon to go inactive first.
    if (active && !on) {
        active = 0;
    } else if (!active && on && swings < needed) {
        active = 1;
        swings += 1;
        Float(PoseFlock_mf_SwingTime) = Now();
    }
    // Swings lapse three seconds after the last one, so two that are further apart do not add up.
    if (AI_EvalFunc_TIMEElapsed_C(Float(PoseFlock_mf_SwingTime), 3.0f)) swings = 0;
    // Waits 0.7 seconds after the deciding swing: with swings at 0 and 1 second, the swarm is
    // driven off at 1.7.
    if (swings >= needed && AI_EvalFunc_TIMEElapsed_C(Float(PoseFlock_mf_SwingTime), 0.7f)) DriveOff();
    return AI_C_CodeCompiledEnd;
}
