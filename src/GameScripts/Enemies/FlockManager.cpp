/*
 * Keeps a bounded list of bats, fills it a few at a time, wakes them when the player comes near
 * and then times their bites. Message 110 starts the generating track, which hands over to the
 * waking track and that one to the attack; message 111 dissolves the flock and stops the chain.
 * The members lie packed from slot 0 with the member count as their end, while a separate
 * generated count says where generation goes on. The attack alternates between crowding the player
 * and being driven off by his weapon, with the phase in the swarm flags and its start in the mode
 * time.
 */
#include "GameScripts/Enemies/FlockManager.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/Bat.h"
#include "GameScripts/Enemies/BatLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// -1 means no leader: SpawnBat tests for it before naming one, and Dissolve goes back to it.
constexpr AI_tdst_LayoutInit kMinusOne{-1, {0.0f, 0.0f, 0.0f}};

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_LeaderIndex", FlockManager_mi_LeaderIndex, T::Int, 0, 0, kMinusOne},
    {"mf_LastBiteTime", FlockManager_mf_LastBiteTime, T::Float},
    {"mf_BiteInterval", FlockManager_mf_BiteInterval, T::Float},
    {"mb_Dissolved", FlockManager_mb_Dissolved, T::Int},
    {"mi_GeneratedCount", FlockManager_mi_GeneratedCount, T::Int},
    {"mf_ModeTime", FlockManager_mf_ModeTime, T::Float},
    {"mao_Members", FlockManager_mao_Members, T::Object, FlockManager_C_MemberSlots},
    {"mi_MemberCount", FlockManager_mi_MemberCount, T::Int},
    {"mf_WakeTime", FlockManager_mf_WakeTime, T::Float},
    {"mi_WakeFlags", FlockManager_mi_WakeFlags, T::Int},
    {"mo_SpawnVolume", FlockManager_mo_SpawnVolume, T::Object},
    {"mf_WakeRadiusSq", FlockManager_mf_WakeRadiusSq, T::Float},
    {"mo_Network", FlockManager_mo_Network, T::Object},
    {"mi_FlockMode", FlockManager_mi_FlockMode, T::Int},
    {"mi_WantedCount", FlockManager_mi_WantedCount, T::Int},
    {"mb_FirstIsLeader", FlockManager_mb_FirstIsLeader, T::Int},
    {"mi_SwarmFlags", FlockManager_mi_SwarmFlags, T::Int},
};
// clang-format on

constexpr int32_t kSlots = FlockManager_C_MemberSlots;
// The two phases in mi_SwarmFlags. The attack track clears one whenever it sets the other; until
// the first strike neither is set by it.
constexpr int32_t kDrivenOff = 1;
constexpr int32_t kOnPlayer = 2;

// The order must match kRefs, because these values index the cached references.
enum : int { kPlayer, kTemplate, kGenerate, kWake, kAttack, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, Bat_C_TemplateKey},
    {AI_REF_Function, FlockManager_C_Key_trk_Generate},
    {AI_REF_Function, FlockManager_C_Key_trk_Wake},
    {AI_REF_Function, FlockManager_C_Key_trk_SwarmAttack},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Has to succeed before any variable is touched: it refreshes the references, then checks that the
// current object's block has the flock's size.
bool Enter() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return HasVarsOfSize(FlockManager_C_VarBufferSize);
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
OBJ_tdst_GameObject* Player() { return AI_pst_LiveObject(g_refs.aul_Values[kPlayer]); }
AI_Function* Fn(int ref) { return ModelFunction(g_refs.aul_Values[ref]); }

// The index isn't checked here, so callers must keep it below kSlots.
uint32_t& Slot(int32_t i) { return Elem<uint32_t>(FlockManager_mao_Members_Data, i); }
// A member destroyed elsewhere reads as none.
OBJ_tdst_GameObject* Member(int32_t i) { return AI_pst_LiveObject(Slot(i)); }
// The count as a bound of the list (level data and saves may say anything).
int32_t Count() { return std::clamp(Int(FlockManager_mi_MemberCount), 0, kSlots); }
// The wanted count the list can hold.
int32_t Wanted() { return std::min(Int(FlockManager_mi_WantedCount), kSlots); }

// Compares stored words without resolving them, and only below the count. Callers rule out a null
// bat first.
int32_t Find(OBJ_tdst_GameObject* bat) {
    const uint32_t word = RefOf(bat);
    for (int32_t i = 0; i < Count(); ++i)
        if (Slot(i) == word) return i;
    return -1;
}

// A member's bat variables, null for an object of another model.
AI_Instance* BatVars(OBJ_tdst_GameObject* o) {
    AI_Instance* instance = VarsOf(o);
    return AI_b_InstanceHasBlock(instance, Bat_C_VarBufferSize) ? instance : nullptr;
}

// A word below the engine's address base can't be a pointer and reads as no network.
NET_tdst_Network* Network() {
    const uint32_t word = Ref(FlockManager_mo_Network);
    return word >= plat::kEngineAddressBase ? static_cast<NET_tdst_Network*>(plat::FromEngineAddress(word)) : nullptr;
}

// The common frame of the flock's messages to its bats, with the flock as sender; param is the
// order and value its one number.
AI_Message FlockMessage(int32_t param, float value) {
    AI_Message m{};
    m.i_Type = 2;
    m.i_Id = Bat_C_MsgFlock;
    m.i_Param = param;
    m.f_Value1 = value;
    m.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>(Me());
    return m;
}

// Tells a bat how to begin: mode 0 orders it to wait, mode 1 to fly, and any other mode sends 0.
// The network's root goes along only in mode 1, and stays null if there is no network.
void SendGeneration(OBJ_tdst_GameObject* bat) {
    const int32_t mode = Int(FlockManager_mi_FlockMode);
    AI_Message m = FlockMessage(mode == 0 ? Bat_C_FlockWait : mode == 1 ? Bat_C_FlockFly : 0, 0.0f);
    if (mode == 1)
        if (NET_tdst_Network* network = Network())
            m.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>(AI_EvalFunc_NETRootGet_C(network));
    AI_EvalFunc_MSGSend_C(bat, &m);
}

void RandomHeading(OBJ_tdst_GameObject* bat) {
    MATH_tdst_Vector h{AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), 0.0f};
    // Two zero draws give no direction to normalise, so the bat then faces along y.
    h = IsNull(h) ? MATH_tdst_Vector{0.0f, 1.0f, 0.0f} : Normalised(h);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(bat, &h, &up);
}

// A horizontal offset in a random direction, with a length between lo and hi. A draw of (0.3, 0.4)
// normalises to (0.6, 0.8), and a length of 2 makes it (1.2, 1.6); a zero draw stays at the
// centre.
MATH_tdst_Vector RandomOffset(float lo, float hi) {
    MATH_tdst_Vector off{AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), 0.0f};
    if (!IsNull(off)) off = Scale(Normalised(off), AI_EvalFunc_MATHRandFloat_C(lo, hi));
    return off;
}

// The bat of slot i at p: the listed one again, or a new one.
void Place(int32_t i, const MATH_tdst_Vector& p) {
    OBJ_tdst_GameObject* me = Me();
    // A slot past the count or with a destroyed member gives null and leads to a new bat, which
    // AddMember appends at the end of the list rather than at i.
    if (OBJ_tdst_GameObject* bat = i < Count() ? Member(i) : nullptr) {
        FlockManager_fn_ReuseBat(me, bat, &p);
    } else {
        FlockManager_fn_SpawnBat(me, &p);
    }
}

// Up to n slots from the generated count; the generators' shared frame.
template <typename PlaceSlot>
int32_t Generate(int32_t n, PlaceSlot place_slot) {
    // With 6 generated, 8 wanted and n at 3, k is 2 and slots 6 and 7 are placed. The outer max
    // keeps k at 0 when more exist than are wanted. The count itself isn't advanced here; the
    // generating track adds the returned k.
    const int32_t from = std::max(Int(FlockManager_mi_GeneratedCount), 0);
    const int32_t k = std::max(std::min(n, Wanted() - from), 0);
    for (int32_t i = from; i < from + k; ++i) place_slot(i);
    return k;
}

// Writes the swarm settings straight into the bats' variables, skipping objects without a bat's
// block. A bat added later keeps its own values until the next phase change.
void SetMembersSwarm(float radius, float spread, float param) {
    for (int32_t i = 0; i < Count(); ++i) {
        AI_Instance* bat = BatVars(Member(i));
        if (!bat) continue;
        aivars::Float(bat, Bat_mf_SwarmRadius) = radius;
        aivars::Float(bat, Bat_mf_SwarmSpread) = spread;
        aivars::Float(bat, Bat_mf_SwarmParam) = param;
    }
}

}  // namespace

const AI_tdst_ModelLayout FlockManager_gst_Layout = {"FlockManager", 0, FlockManager_C_VarBufferSize, kVars};

// ------------------------------------------------------------------ members
void FlockManager_fn_AddMember(OBJ_tdst_GameObject* flock, int32_t* ok, OBJ_tdst_GameObject* bat, int32_t follower) {
    AI_ProcedureContext context(flock);
    *ok = 0;
    if (!Enter() || !bat) return;
    const int32_t count = Count();
    // A full list or a bat already listed leaves *ok at 0 and changes nothing.
    if (count >= kSlots || Find(bat) >= 0) return;
    Slot(count) = RefOf(bat);
    // Follower 0 makes this bat the leader, replacing any index set before. The count still points
    // at its slot because it is raised only afterwards.
    if (follower == 0) Int(FlockManager_mi_LeaderIndex) = count;
    Int(FlockManager_mi_MemberCount) = count + 1;
    *ok = 1;
}

void FlockManager_fn_RemoveMember(OBJ_tdst_GameObject* flock, int32_t* out, OBJ_tdst_GameObject* bat) {
    AI_ProcedureContext context(flock);
    *out = 0;
    if (!Enter() || !bat) return;
    const int32_t at = Find(bat);
    if (at < 0) return;
    const int32_t count = Count();
    // Closes the gap so the list stays packed and in order: removing slot 1 of 4 moves slots 2 and
    // 3 down, clears slot 3 and leaves a count of 3.
    for (int32_t i = at; i + 1 < count; ++i) Slot(i) = Slot(i + 1);
    Slot(count - 1) = 0;
    Int(FlockManager_mi_MemberCount) = count - 1;
    // Lowering the generated count as well lets the generating track, while it still runs, make up
    // for the lost bat.
    int32_t& generated = Int(FlockManager_mi_GeneratedCount);
    generated = std::max(generated - 1, 0);
}

void FlockManager_fn_oGetLeader(OBJ_tdst_GameObject* flock, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext context(flock);
    *out = nullptr;
    if (!Enter()) return;
    const int32_t leader = Int(FlockManager_mi_LeaderIndex);
    // Covers the -1 of a flock without a leader; a leader destroyed since then also gives null.
    if (leader >= 0 && leader < kSlots) *out = Member(leader);
}

void FlockManager_fn_vGetSeparation(OBJ_tdst_GameObject* flock, MATH_tdst_Vector* out, OBJ_tdst_GameObject* bat,
                                    float radius_sq) {
    AI_ProcedureContext context(flock);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Enter() || !bat || Find(bat) < 0) return;
    const MATH_tdst_Vector at = Position(bat);
    // Adds up the vectors from the neighbours to the bat, neither normalised nor averaged. For a
    // bat at the origin with others at (1, 0, 0) and (0, 2, 0) and radius_sq 9, the result is (-1,
    // -2, 0).
    MATH_tdst_Vector sum{0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < Count(); ++i) {
        OBJ_tdst_GameObject* other = Member(i);
        if (!other || other == bat) continue;
        const MATH_tdst_Vector d = Sub(at, Position(other));
        // Both sides are squared, so the caller must pass the radius squared.
        if (Dot(d, d) < radius_sq) sum = {sum.x + d.x, sum.y + d.y, sum.z + d.z};
    }
    *out = sum;
}

void FlockManager_fn_Dissolve(OBJ_tdst_GameObject* flock) {
    AI_ProcedureContext context(flock);
    if (!Enter()) return;
    // The value tells the bats whether the flock was in mode 1 when it broke up.
    const AI_Message m = FlockMessage(Bat_C_FlockDisperse, Int(FlockManager_mi_FlockMode) == 1 ? 1.0f : 0.0f);
    for (int32_t i = 0; i < Count(); ++i) {
        if (OBJ_tdst_GameObject* bat = Member(i)) {
            // The send takes a pointer it could write through, so each bat gets a fresh copy.
            AI_Message copy = m;
            AI_EvalFunc_MSGSend_C(bat, &copy);
        }
    }
    // The list is emptied only after the messages, which need it to find the bats. Resetting the
    // generated count and the leader as well lets a later generation start from slot 0 and name a
    // new leader.
    for (int32_t i = 0; i < kSlots; ++i) Slot(i) = 0;
    Int(FlockManager_mi_MemberCount) = 0;
    Int(FlockManager_mi_GeneratedCount) = 0;
    Int(FlockManager_mi_LeaderIndex) = -1;
}

// ------------------------------------------------------------------ generation
void FlockManager_fn_SpawnBat(OBJ_tdst_GameObject* flock, const MATH_tdst_Vector* position) {
    AI_ProcedureContext context(flock);
    if (!Enter()) return;
    OBJ_tdst_GameObject* bat = AI_EvalFunc_OBJCreateCopy_C(AI_pst_LiveObject(g_refs.aul_Values[kTemplate]), position, flock);
    // If no copy could be made, nothing is listed or sent.
    if (!bat) return;
    RandomHeading(bat);
    // Only the first bat spawned while there is no leader takes the role; later ones join as
    // followers.
    const bool leads = Int(FlockManager_mb_FirstIsLeader) != 0 && Int(FlockManager_mi_LeaderIndex) == -1;
    int32_t ok = 0;
    FlockManager_fn_AddMember(flock, &ok, bat, leads ? 0 : 1);
    SendGeneration(bat);
}

void FlockManager_fn_ReuseBat(OBJ_tdst_GameObject* flock, OBJ_tdst_GameObject* bat, const MATH_tdst_Vector* position) {
    AI_ProcedureContext context(flock);
    if (!Enter() || !bat) return;
    // A bat that has gone (its state 6) comes back at the new place.
    if (AI_Instance* vars = BatVars(bat); vars && aivars::Int(vars, Bat_mi_State) == Bat_C_StateGone)
        AI_EvalFunc_OBJPosSet_C(bat, position);
    // A bat that wasn't gone keeps its place, but it too gets a new heading and its order again.
    RandomHeading(bat);
    SendGeneration(bat);
}

void FlockManager_fn_iGenerateOnCeiling(OBJ_tdst_GameObject* flock, int32_t* out, int32_t n) {
    AI_ProcedureContext context(flock);
    *out = 0;
    if (!Enter()) return;
    OBJ_tdst_GameObject* volume = AI_pst_LiveObject(Ref(FlockManager_mo_SpawnVolume));
    const MATH_tdst_Vector centre = volume ? Position(volume) : Position(flock);
    const float radius = volume ? AI_EvalFunc_COLBVRadiusGet_C(volume) : 0.0f;
    *out = Generate(n, [&](int32_t i) {
        MATH_tdst_Vector p = centre;
        const MATH_tdst_Vector off = RandomOffset(0.3f, radius);
        p = {p.x + off.x, p.y + off.y, p.z};
        // Looks for the ceiling up to 20 units above the chosen point; the hit then replaces only
        // the height, so the bat hangs at the drawn x and y.
        const MATH_tdst_Vector ray{0.0f, 0.0f, 20.0f};
        if (!AI_EvalFunc_COLRayCast_C(flock, &p, &ray, -1, 0, 0, 1)) {
            // The slot is left without a bat but still counts in the number Generate returns, so
            // the track moves on instead of trying it again.
            AI_DiagError("FlockManager : No ceiling found when generating bats. Check if Sphere BV is within walls.");
            return;
        }
        MATH_tdst_Vector hit{};
        AI_EvalFunc_COLRayHitPointGet_C(flock, &hit);
        p.z = hit.z;
        Place(i, p);
    });
}

void FlockManager_fn_iGenerateInVolume(OBJ_tdst_GameObject* flock, int32_t* out, int32_t n) {
    AI_ProcedureContext context(flock);
    *out = 0;
    if (!Enter()) return;
    OBJ_tdst_GameObject* volume = AI_pst_LiveObject(Ref(FlockManager_mo_SpawnVolume));
    const MATH_tdst_Vector centre = volume ? Position(volume) : Position(flock);
    *out = Generate(n, [&](int32_t i) {
        // The spread is fixed at 0.1 to 1 unit around the centre and at its height; the volume
        // gives only the position, not its radius.
        const MATH_tdst_Vector off = RandomOffset(0.1f, 1.0f);
        Place(i, {centre.x + off.x, centre.y + off.y, centre.z});
    });
}

// ------------------------------------------------------------------ tracks
int32_t FlockManager_trk_Generate() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    int32_t& generated = Int(FlockManager_mi_GeneratedCount);
    // Generation is finished, so this track gives way to the waking one. With 8 wanted, three runs
    // place 3, 3 and 2 bats and the fourth makes the change.
    if (generated >= Wanted()) {
        if (AI_Function* wake = Fn(kWake)) AI_EvalFunc_AITrackCurChange_C(wake);
        return AI_C_CodeCompiledEnd;
    }
    int32_t placed = 0;
    const int32_t mode = Int(FlockManager_mi_FlockMode);
    // Any other mode places nothing, so the count stands still and the track stays here.
    if (mode == 0) {
        FlockManager_fn_iGenerateOnCeiling(me, &placed, 3);
    } else if (mode == 1) {
        FlockManager_fn_iGenerateInVolume(me, &placed, 3);
    }
    // This is where new bats enter the generated count. A generator called without this step would
    // start from the same slots again.
    generated += placed;
    return AI_C_CodeCompiledEnd;
}

int32_t FlockManager_trk_Wake() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* player = Player();
    if (!player) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector d = Sub(Position(player), Position(Me()));
    // Compares squares, relying on SwarmStart having squared the radius. Until the player is
    // inside it, each run ends here and tries again.
    if (!(Dot(d, d) < Float(FlockManager_mf_WakeRadiusSq))) return AI_C_CodeCompiledEnd;
    for (int32_t i = 0; i < Count(); ++i) {
        AI_Instance* bat = BatVars(Member(i));
        if (!bat) continue;
        aivars::Int(bat, Bat_mb_Awake) = 1;
        // The waiting bats start their flight with the wake.
        aivars::Int(bat, Bat_mb_Start) = 1;
    }
    Float(FlockManager_mf_WakeTime) = Now();
    // The wake time and flag are set once, since the track is changed right after.
    Int(FlockManager_mi_WakeFlags) |= 1;
    if (AI_Function* attack = Fn(kAttack)) AI_EvalFunc_AITrackCurChange_C(attack);
    return AI_C_CodeCompiledEnd;
}

int32_t FlockManager_trk_Messages() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        int32_t& dissolved = Int(FlockManager_mb_Dissolved);
        // The dissolved flag filters repeats: 110 acts only on a dissolved flock and 111 only on
        // one that isn't, so a second 110 can't restart a running generation.
        if (m.i_Type == 110 && dissolved != 0) {
            dissolved = 0;
            if (AI_Function* generate = Fn(kGenerate)) AI_EvalFunc_AITrackSet_C(2, generate);
        } else if (m.i_Type == 111 && dissolved != 1) {
            dissolved = 1;
            FlockManager_fn_Dissolve(me);
            // Slot 2 is where 110 put the generating track, so clearing it stops whichever of
            // generating, waking or attacking has taken its place.
            AI_EvalFunc_AITrackClear_C(2);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t FlockManager_trk_SwarmStart() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    if (Int(FlockManager_mi_WantedCount) > kSlots) AI_DiagError("");
    // The flock starts out dissolved, otherwise the first message 110 would be ignored.
    Int(FlockManager_mb_Dissolved) = 1;
    float& radius = Float(FlockManager_mf_WakeRadiusSq);
    // The variable holds a plain radius until now and its square afterwards: 5 becomes 25. This
    // must run once per flock, as a second pass would make it 625.
    radius *= radius;
    AI_EvalFunc_MSGBoxEnable_C(me);
    // Byte 44 of the extended record: the script order.
    AI_EvalFunc_AISortPrioritySet_C(me, 30);
    return AI_C_CodeCompiledEnd;
}

int32_t FlockManager_trk_SwarmAttack() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    const int32_t count = Count();
    // The flock gives up below a quarter of the wanted count: with 8 wanted it fights on with 2
    // members and stops with 1.
    if (static_cast<float>(Int(FlockManager_mi_MemberCount)) < 0.25f * static_cast<float>(Int(FlockManager_mi_WantedCount))) {
        // Marks the flock dissolved so that a new message 110 can start it again.
        Int(FlockManager_mb_Dissolved) = 1;
        FlockManager_fn_ReleaseMembers(me);
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    int32_t& flags = Int(FlockManager_mi_SwarmFlags);
    if (flags & kDrivenOff) {
        // Driven off, the bats don't bite for 5 seconds. Then the phase flips, the bite clock and
        // interval start afresh and the swarm settings return to their closer values.
        if (AI_EvalFunc_TIMEElapsed_C(Float(FlockManager_mf_ModeTime), 5.0f)) {
            Float(FlockManager_mf_ModeTime) = Now();
            Float(FlockManager_mf_LastBiteTime) = Now();
            flags = (flags & ~kDrivenOff) | kOnPlayer;
            Float(FlockManager_mf_BiteInterval) = 2.0f;
            SetMembersSwarm(0.5f, 2.0f, 7.0f);
        }
        return AI_C_CodeCompiledEnd;
    }
    OBJ_tdst_GameObject* player = Player();
    if (!player) return AI_C_CodeCompiledEnd;
    MATH_tdst_Vector chest = Position(player);
    // Distances are measured to a point 1 unit above the player's position, not to his feet.
    chest.z += 1.0f;
    int32_t near = 0, alive = 0;
    bool allowed = false;
    for (int32_t i = 0; i < count; ++i) {
        OBJ_tdst_GameObject* bat = Member(i);
        AI_Instance* vars = BatVars(bat);
        // Members with this bit set count neither as near nor towards the total that near is
        // compared with.
        if (vars && (aivars::Int(vars, Bat_mi_SwarmMemberFlags) & 2)) continue;
        ++alive;
        if (bat && Length(Sub(Position(bat), chest)) < 1.5f) ++near;
        // Judged on the counts so far: an early near member is enough.
        if (static_cast<float>(near) > 0.5f * static_cast<float>(alive)) allowed = true;
    }
    // While too few bats are close, the clock restarts on each run, so the first bite comes 2
    // seconds after they have gathered, not at once.
    if (count == 0 || !allowed) {
        Float(FlockManager_mf_BiteInterval) = 2.0f;
        Float(FlockManager_mf_LastBiteTime) = Now();
    }
    if (AI_EvalFunc_TIMEElapsed_C(Float(FlockManager_mf_LastBiteTime), Float(FlockManager_mf_BiteInterval))) {
        Float(FlockManager_mf_LastBiteTime) = Now();
        float& interval = Float(FlockManager_mf_BiteInterval);
        // Each bite shortens the wait to the next: 2.0, 1.75, 1.5, 1.25, then 1.2, where the floor
        // holds it.
        interval = std::max(interval - 0.25f, 1.2f);
        AI_Message bite{};
        bite.i_Type = 1;
        bite.i_Id = FlockManager_C_MsgBite;
        // The bite grows with the bats close by: 4 near members make it 2.
        bite.f_Value1 = 0.5f * static_cast<float>(near);
        // The draw's upper bound is never reached: the last member never bites.
        const int32_t k = std::clamp(AI_EvalFunc_MATHRandInt_C(0, count - 1), 0, std::max(count - 1, 0));
        bite.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>(Member(k));
        AI_EvalFunc_MSGSend_C(player, &bite);
    }
    AI_Instance* hero = VarsOf(player);
    // The hero's block must reach past the 4 bytes of the weapon reference before it is read;
    // otherwise he counts as unarmed.
    OBJ_tdst_GameObject* weapon = hero && AI_b_InstanceHasBlock(hero, Tarvo_mo_Weapon + 4)
                                      ? AI_pst_LiveObject(aivars::Ref(hero, Tarvo_mo_Weapon))
                                      : nullptr;
    // His blade strikes while the bit his weapon switch raises is on (the
    // sword's other zone bits stay on from its load).
    if (weapon && (AI_EvalFunc_COLZDEActiveGet_C(weapon) & Tarvo_C_WeaponStrikingZones)) {
        // Starts the 5 second retreat measured at the top of the track. The strike is tested after
        // the bite, so a bite due in this same run has already been sent.
        Float(FlockManager_mf_ModeTime) = Now();
        flags = (flags & ~kOnPlayer) | kDrivenOff;
        SetMembersSwarm(3.0f, 3.0f, 10.0f);
    }
    return AI_C_CodeCompiledEnd;
}
