/*
 * Drives an enemy that lives on ladders and columns: it climbs, jumps between network nodes
 * towards the player, attacks, falls when its life runs out, and later gets back up or is removed.
 * Track functions hold the behaviour and hand over to one another through ChangeCurrent, while the
 * procedures they call set their own context and share one variable block. A hurt message merely
 * records the hit, and ApplyHit turns it into damage from the climb track. Message 550 places the
 * creature, and the climbable found there supplies its action numbers and climb limits.
 */
#include "GameScripts/Enemies/DrellKomodo.h"

#include <cmath>
#include <string>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ClimbNodeManager.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace enemybrain;

namespace {

constexpr int32_t kEnd = AI_C_CodeCompiledEnd;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kActorManagerKey = 0x080003b6u;
constexpr uint32_t kDirectorKey = 0x08002717u;

// Climbables are line events of kind 1: value 16 a column, 32 a ladder.
constexpr int32_t kLineEvent = 1;
// The mask covers 16, 32 and 64, which is wider than the two kinds below. DetectClimbable compares
// the value exactly and reports anything but 16 or 32.
constexpr int32_t kClimbables = 0x70;
constexpr int32_t kColumn = 16;
constexpr int32_t kLadder = 32;

// The top bit, combined with an action number by OR; the number itself stays in the low bits.
constexpr int32_t kForced = int32_t(0x80000000u);
constexpr uint32_t kHidden = 0x200000u;
// These are 90, 45 and 135 degrees in radians, the sector limits trk_Attack uses to choose an
// action.
constexpr float kHalfPi = 1.570796f;
constexpr float kQuarterPi = 0.785398f;
constexpr float kThreeQuarterPi = 2.356194f;

// The order must match kRefs row for row, since an enumerator is used directly as an index into
// the cached values.
enum Key : int {
    kPlayer,
    kActorManager,
    kDirector,
    kTrkApproach,
    kTrkMessages,
    kTrkAttack,
    kTrkLanded,
    kTrkDestroy,
    kTrkJump,
    kTrkClimb,
    kTrkRevive,
    kTrkDie,
    kModel,
    kRefCount
};
// The fixed size makes the compiler reject a surplus row, but a missing one would be zero-filled
// without complaint, so add a key and its row together.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kActorManagerKey},
    {AI_REF_GameObject, kDirectorKey},
    {AI_REF_Function, DrellKomodo_C_Key_trk_Approach},
    {AI_REF_Function, DrellKomodo_C_Key_trk_Messages},
    {AI_REF_Function, DrellKomodo_C_Key_trk_Attack},
    {AI_REF_Function, DrellKomodo_C_Key_trk_Landed},
    {AI_REF_Function, DrellKomodo_C_Key_trk_Destroy},
    {AI_REF_Function, DrellKomodo_C_Key_trk_Jump},
    {AI_REF_Function, DrellKomodo_C_Key_trk_Climb},
    {AI_REF_Function, DrellKomodo_C_Key_trk_Revive},
    {AI_REF_Function, DrellKomodo_C_Key_trk_Die},
    {AI_REF_Model, DrellKomodo_C_ModelKey},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Only a block of the creature's size is worked on.
bool Enter() {
    // A failed size test returns before the refresh, so the cache is known to be current only
    // after Enter has answered true.
    if (!HasVarsOfSize(DrellKomodo_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
// Reads the cache without refreshing it, so Enter or AI_ProcedureRefresh has to run first.
OBJ_tdst_GameObject* Cached(Key r) { return AI_pst_LiveObject(g_refs.aul_Values[r]); }
OBJ_tdst_GameObject* Player() { return Cached(kPlayer); }
AI_Function* Fn(Key r) { return ModelFunction(g_refs.aul_Values[r]); }
// When the key gives no function, the running track stays as it is. SetTrack2 differs here: it
// clears track 2 in that case.
void ChangeCurrent(Key r) {
    if (AI_Function* f = Fn(r)) AI_EvalFunc_AITrackCurChange_C(f);
}
void SetTrack2(Key r) {
    if (AI_Function* f = Fn(r)) {
        AI_EvalFunc_AITrackSet_C(2, f);
    } else {
        AI_EvalFunc_AITrackClear_C(2);
    }
}

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) { return o ? Position(o) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f}; }
// Leaves out the square root, so limits must be squared too. The callers compare with 1, which is
// its own square: an offset of (0.6, 0.6) gives 0.72 and counts as within 1.
float HorizontalSquared(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
// Zero counts as positive, so a player level with the creature is treated as being above it.
float SignOf(float x) { return x < 0.0f ? -1.0f : 1.0f; }

NET_tdst_Network* Network() {
    // The variable holds an engine address. A word below the address base counts as no network,
    // and others are converted to a host pointer.
    const uint32_t word = Ref(DrellKomodo_mo_Network);
    return word >= plat::kEngineAddressBase ? static_cast<NET_tdst_Network*>(plat::FromEngineAddress(word)) : nullptr;
}
OBJ_tdst_GameObject* Manager() { return AI_pst_LiveObject(Ref(DrellKomodo_mo_NodeManager)); }
OBJ_tdst_GameObject* Node() { return AI_pst_LiveObject(Ref(DrellKomodo_mo_SpawnNode)); }

int32_t PlayerBehaviour() {
    OBJ_tdst_GameObject* p = Player();
    AI_Instance* vars = p ? AI_pst_GetInstance(p) : nullptr;
    // -1 stands for no player or a block of another size, so comparing with a real behaviour
    // number simply fails.
    return AI_b_InstanceHasBlock(vars, Tarvo_C_VarBufferSize) ? aivars::Int(vars, Tarvo_mi_BehaviourState) : -1;
}

// While the current action item asks to be played out.
bool Busy(OBJ_tdst_GameObject* me) {
    return AI_EvalFunc_ACTItemFlagsTest_C(me, 1) && !AI_EvalFunc_ANILayerEndFlagGet_C(me);
}
bool AnimEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }

// The nearest climbable within the radius of mv_Reference, in query record
// 0; -1 for none.
int32_t FindClimbable(OBJ_tdst_GameObject* me, float radius) {
    // Searches around mv_Reference, not the object's present position, so that variable must be up
    // to date. Query record 0 stays filled for the caller, who reads the hit's value, end points
    // and direction from it.
    const MATH_tdst_Vector at = Vec(DrellKomodo_mv_Reference);
    if (!AI_EvalFunc_COLQuerySphere_C(me, 0, &at, radius)) return -1;
    return AI_EvalFunc_COLQueryNearestGet_C(0, &at, kLineEvent, kClimbables);
}

// Undoes the two registrations made in trk_Landed. The manager takes a reference and the director
// takes the object.
void LeaveLists(OBJ_tdst_GameObject* me) {
    if (OBJ_tdst_GameObject* manager = Cached(kActorManager)) Actor_Manager_fn_RemoveActor(manager, 1, RefOf(me));
    if (OBJ_tdst_GameObject* director = Cached(kDirector)) ActorDirector_fn_RemoveActor(director, 1, me);
}

// Claims a node with 1 and an occupant, or frees it with 0 and null. Without a live node manager
// it does nothing.
void SetNode(OBJ_tdst_GameObject* node, int32_t occupied, OBJ_tdst_GameObject* occupant) {
    if (OBJ_tdst_GameObject* manager = Manager())
        ClimbNodeManager_fn_SetNodeOccupied(manager, Network(), node, occupied, occupant);
}

// The fall off the climbable: gravity on, nothing to hold it.
void StartFall(OBJ_tdst_GameObject* me, int32_t transition) {
    // The caller picks the transition. ApplyHit passes 13 when the climb direction is 1 and 12
    // otherwise.
    AI_EvalFunc_ACTActionSetWithTransition_C(me, 31, transition, 16, 6);
    AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
    // Flag 4 and the gravity are set together here, and trk_Revive takes both back when the
    // creature returns to its climbable.
    AI_EvalFunc_DYNFlagsSet_C(me, 4, 0);
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
    AI_EvalFunc_DYNGravitySet_C(me, &gravity);
}

// The player's position raised along his Z axis.
MATH_tdst_Vector PlayerPoint() {
    OBJ_tdst_GameObject* p = Player();
    if (!p) return {0.0f, 0.0f, 0.0f};
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(p, &z);
    return Add(Position(p), z);
}

}  // namespace

// ------------------------------------------------------------------ procedures
void DrellKomodo_fn_RefreshFrame(OBJ_tdst_GameObject* creature) {
    AI_ProcedureContext context(creature);
    if (!Enter()) return;
    // A snapshot for the rest of the frame: the searches and the attachment read these copies.
    // Code that moves the creature and then attaches it must update mv_Reference itself, as
    // trk_Revive does.
    Vec(DrellKomodo_mv_Reference) = Position(Me());
    Vec(DrellKomodo_mv_Sight) = Sight(Me());
}

void DrellKomodo_fn_DetectClimbable(OBJ_tdst_GameObject* creature) {
    AI_ProcedureContext context(creature);
    if (!Enter()) return;
    // The radius is tighter than the 1.0 used when attaching. With nothing found, the action set
    // from the last detection stays in force.
    const int32_t hit = FindClimbable(Me(), 0.7f);
    if (hit < 0) return;
    // One row of action numbers per kind of climbable, so the tracks can play idle, climb, turn
    // and hurt without asking what the creature hangs on.
    struct Set {
        int32_t kind, idle, variant, climb, turn, hurt;
    };
    static constexpr Set kLadderSet{0, 0, 1, 2, 4, 8};
    static constexpr Set kColumnSet{1, 15, 16, 17, 18, 21};
    const int32_t value = AI_EvalFunc_COLQueryHitValueGet_C(0, hit);
    const Set* set = value == kLadder ? &kLadderSet : value == kColumn ? &kColumnSet : nullptr;
    if (!set) {
        AI_DiagError("DrellKomodo : No ladder or column detected.");
        return;
    }
    Int(DrellKomodo_mi_ClimbKind) = set->kind;
    Int(DrellKomodo_mi_IdleAction) = set->idle;
    Int(DrellKomodo_mi_IdleVariantAction) = set->variant;
    Int(DrellKomodo_mi_ClimbAction) = set->climb;
    Int(DrellKomodo_mi_TurnAction) = set->turn;
    Int(DrellKomodo_mi_HurtAction) = set->hurt;
}

void DrellKomodo_fn_bAttachToClimbable(OBJ_tdst_GameObject* creature, int32_t* out) {
    AI_ProcedureContext context(creature);
    *out = 0;
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    const int32_t hit = FindClimbable(me, 1.0f);
    if (hit < 0) return;
    const bool column = AI_EvalFunc_COLQueryHitValueGet_C(0, hit) == kColumn;
    // The margin keeps the climb range away from both ends: a column from height 0 to 20 gives 4
    // to 16, and a ladder of that size 3 to 17. End point 0 is taken as the lower one.
    const float margin = column ? 4.0f : 3.0f;
    MATH_tdst_Vector e0{}, e1{}, c{}, d{};
    AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 0, &e0);
    AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 1, &e1);
    Float(DrellKomodo_mf_ClimbBottom) = e0.z + margin;
    Float(DrellKomodo_mf_ClimbTop) = e1.z - margin;
    const MATH_tdst_Vector axis = Normalised(Sub(e1, e0));
    const MATH_tdst_Vector reference = Vec(DrellKomodo_mv_Reference);
    AI_EvalFunc_COLQueryClosestPointGet_C(0, hit, &reference, &c);
    AI_EvalFunc_COLQueryDirectionGet_C(0, hit, &d);
    const int32_t turn = Int(DrellKomodo_mi_TurnAction);
    // During a transition or the turn action the creature is not snapped into place, so the turn
    // is not overridden. The limits above and the speed below are still updated.
    if (!AI_EvalFunc_ACTIsInTransition_C(me) && AI_EvalFunc_ACTCurrentActionGet_C(me) != turn) {
        // The direction is 1 or -1, so the banking vector points along the climbable's axis or
        // against it.
        const MATH_tdst_Vector banking = Scale(axis, float(Int(DrellKomodo_mi_ClimbDirection)));
        if (column) {
            // On a column the creature sits 0.55 back from the closest point and faces along the
            // query direction. On a ladder it is put on the closest point itself and keeps the
            // sight of the last refresh.
            const MATH_tdst_Vector at = Sub(c, Scale(d, 0.55f));
            AI_EvalFunc_OBJPosSet_C(me, &at);
            // A null vector cannot define an orientation, so the old one is kept in that case.
            if (!IsNull(d) && !IsNull(banking)) AI_EvalFunc_OBJSightBankingSet_C(me, &d, &banking);
        } else {
            const MATH_tdst_Vector sight = Vec(DrellKomodo_mv_Sight);
            if (!IsNull(sight) && !IsNull(banking)) AI_EvalFunc_OBJBankingSightSet_C(me, &banking, &sight);
            AI_EvalFunc_OBJPosSet_C(me, &c);
        }
    }
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    // Keeps just the part of the speed that runs along the climbable. With an upright axis, a
    // speed of (1, 0, 2) becomes (0, 0, 2), so the creature does not drift off sideways.
    const MATH_tdst_Vector along = Scale(axis, Dot(speed, axis));
    AI_EvalFunc_DYNSpeedSet_C(me, &along);
    *out = 1;
}

void DrellKomodo_fn_bIsPlayerNear(OBJ_tdst_GameObject* creature, int32_t* out) {
    AI_ProcedureContext context(creature);
    *out = 0;
    if (!Enter()) return;
    OBJ_tdst_GameObject* player = Player();
    if (!player) return;
    const MATH_tdst_Vector p = Position(player);
    OBJ_tdst_GameObject* own = Node();
    if (NET_tdst_Network* network = Network()) {
        // First case: the player stands within 1 unit horizontally of another waypoint. If his
        // nearest waypoint is the creature's own node, the height test below decides instead.
        OBJ_tdst_GameObject* nearest = AI_EvalFunc_NETNearestWaypointFind_C(player, network, -1, 1, 3);
        if (nearest && nearest != own && HorizontalSquared(Position(nearest), p) < 1.0f) {
            *out = 1;
            return;
        }
    }
    if (own && HorizontalSquared(Position(own), p) < 1.0f) {
        // Adding 4 takes back the margin set when attaching. For a column from 0 to 20 the limits
        // 4 and 16 widen to 0 and 20 again; a ladder, with its margin of 3, gets 1 unit extra at
        // both ends.
        const float h = p.z + 1.0f;
        *out = h > Float(DrellKomodo_mf_ClimbBottom) - 4.0f && h < Float(DrellKomodo_mf_ClimbTop) + 4.0f ? 1 : 0;
    }
}

void DrellKomodo_fn_UpdatePlayerContact(OBJ_tdst_GameObject* creature) {
    AI_ProcedureContext context(creature);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    int32_t& flags = Int(DrellKomodo_mi_Flags);
    // The flag remembers which state was applied last, so the zone and collision masks are written
    // when the player's behaviour changes to or from 9, not on each call.
    const bool climbing = PlayerBehaviour() == 9;
    if (climbing && !(flags & DrellKomodo_C_FlagPlayerContact)) {
        flags |= DrellKomodo_C_FlagPlayerContact;
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1 << 0);
        AI_EvalFunc_COLCobFlagsSet_C(me, 0xFF, 0);
    } else if (!climbing && (flags & DrellKomodo_C_FlagPlayerContact)) {
        flags &= ~DrellKomodo_C_FlagPlayerContact;
        AI_EvalFunc_COLZDEActiveSet_C(me, 1 << 0, 0);
        AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
    }
}

void DrellKomodo_fn_ApplyHit(OBJ_tdst_GameObject* creature) {
    AI_ProcedureContext context(creature);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    int32_t& flags = Int(DrellKomodo_mi_Flags);
    // Set by fn_ProcessHurtMessage and cleared below, so one recorded hit costs life once.
    if (!(flags & DrellKomodo_C_FlagHitPending)) return;
    // Being hit also switches the weapon zone off, which stops a swing in progress from hitting
    // anything more.
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1 << 3);
    flags &= ~DrellKomodo_C_FlagHitPending;
    float& life = Float(DrellKomodo_mf_Life);
    life -= Float(DrellKomodo_mf_Damage);
    // A life of exactly 0 is already fatal: 30 less 10 plays the hurt action, while 10 less 10
    // goes on to the fall.
    if (life > 0.0f) {
        AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_HurtAction) | kForced);
        return;
    }
    if (Network()) SetNode(Node(), 0, nullptr);
    StartFall(me, Int(DrellKomodo_mi_ClimbDirection) == 1 ? 13 : 12);
    // Keeps the place on the climbable, because trk_Revive puts the creature back there after its
    // fall.
    Vec(DrellKomodo_mv_RestPosition) = Vec(DrellKomodo_mv_Reference);
    Int(DrellKomodo_mi_ClimbDirection) = 1;
    // Zone 2 stays off while the creature is down; trk_Revive switches it back on.
    AI_EvalFunc_COLZDEActiveSet_C(me, 1 << 0, 1 << 2);
    ChangeCurrent(kTrkLanded);
}

void DrellKomodo_fn_ProcessHurtMessage(OBJ_tdst_GameObject* creature, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(creature);
    *out = 0;
    if (!Enter() || !message) return;
    // Only takes note of the hit. Life, animation and a possible fall are left to fn_ApplyHit, so
    // a message cannot change the track while the message loop is still running.
    Int(DrellKomodo_mi_Flags) |= DrellKomodo_C_FlagHitPending;
    Float(DrellKomodo_mf_Damage) = message->f_Value1;
}

void DrellKomodo_fn_ProcessMessage(OBJ_tdst_GameObject* creature, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(creature);
    *out = 0;
    if (!Enter() || !message) return;
    OBJ_tdst_GameObject* me = Me();
    switch (message->i_Id) {
        // 213 opens the weapon zone and 214 closes it. fn_CheckForWeaponCollision looks for
        // targets only while this zone is active.
        case 213: AI_EvalFunc_COLZDEActiveSet_C(me, 1 << 3, 0); break;
        case 214: AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1 << 3); break;
        case 550: {
            // The sender is kept as the spawner, which trk_Die later tells of the death with
            // message 525.
            Ref(DrellKomodo_mo_Spawner) = RefOf(message->pst_Sender);
            OBJ_tdst_GameObject* node = message->pst_Object2;
            Ref(DrellKomodo_mo_SpawnNode) = RefOf(node);
            if (!node) AI_DiagError("DrellKomodo : Current node is NULL");
            if (Network()) SetNode(node, 1, me);
            Int(DrellKomodo_mi_SubState) = DrellKomodo_C_StatePlaced;
            // Detection has to come first: attaching reads the turn action it stores, and the idle
            // action set below comes from the same row.
            DrellKomodo_fn_DetectClimbable(me);
            int32_t attached = 0;
            DrellKomodo_fn_bAttachToClimbable(me, &attached);
            if (!attached) AI_DiagError("DrellKomodo : Spawn point is not on a column or ladder.");
            AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_IdleAction));
            SetTrack2(kTrkClimb);
            break;
        }
        default: break;
    }
}

// ------------------------------------------------------------------ weapon
void DrellKomodo_fn_ClearHits(OBJ_tdst_GameObject* creature) {
    AI_ProcedureContext context(creature);
    if (!Enter()) return;
    // The slots must be emptied along with the count, because the duplicate check reads the whole
    // list and ignores the count.
    Int(DrellKomodo_mi_HitCount) = 0;
    for (int32_t i = 0; i < DrellKomodo_C_HitSlots; ++i) Elem<uint32_t>(DrellKomodo_mk_HitList_Data, i) = 0;
}

void DrellKomodo_fn_StartAttackAction(OBJ_tdst_GameObject* creature, int32_t action) {
    AI_ProcedureContext context(creature);
    if (!Enter()) return;
    // Clearing the list lets an object struck by the previous attack be struck again by this one.
    DrellKomodo_fn_ClearHits(Me());
    AI_EvalFunc_ACTActionSet_C(Me(), action);
}

void DrellKomodo_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* creature, int32_t* out) {
    AI_ProcedureContext context(creature);
    *out = 0;
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    int32_t& count = Int(DrellKomodo_mi_HitCount);
    // With the weapon zone off nothing is collected, but the caller still receives the number of
    // objects hit so far in this attack.
    if (AI_EvalFunc_COLZDEActiveGet_C(me) & (1 << 3)) {
        // Moves zone 3 onto the weapon object: the offset is taken in world axes and then turned
        // into the creature's own, which is how the zone centre is given.
        const MATH_tdst_Vector offset =
            Sub(PositionOf(AI_pst_LiveObject(Ref(DrellKomodo_mk_WeaponObject))), Vec(DrellKomodo_mv_Position));
        MATH_tdst_Vector local{};
        AI_EvalFunc_MATHVecGlobalToLocal_C(me, &offset, &local);
        AI_EvalFunc_COLZDECenterSet_C(me, 3, &local);
        uint32_t found[AI_C_MaxCollected + 1] = {};
        const int32_t n = AI_EvalFunc_COLObjectsCollect_C(me, found, 3, 2, 1, 0, 1);
        if (n > 0) {
            AI_Message hit{};
            hit.pst_Sender = me;
            hit.i_Type = 1;
            // Both ids carry 20 in the low byte and differ in the field from bit 12: 16404 is 20 +
            // 4 * 4096, and 12308 is 20 + 3 * 4096.
            hit.i_Id = Int(DrellKomodo_mi_Side) == 1 ? 16404 : 12308;
            hit.f_Value1 = float(Int(DrellKomodo_mi_Damage));
            hit.st_Vector2 = Sight(me);
            for (int32_t i = 0; i < n && i < int32_t(AI_C_MaxCollected); ++i) {
                OBJ_tdst_GameObject* o = AI_pst_LiveObject(found[i]);
                // The target must be live, must not be the creature itself and must have at least
                // one of bits 0, 1 and 6 in its zone 2 value.
                if (!o || o == me || !(AI_EvalFunc_COLZDEValueGet_C(o, 2) & 0x43)) continue;
                bool listed = false;
                for (int32_t k = 0; k < DrellKomodo_C_HitSlots; ++k)
                    listed = listed || Elem<uint32_t>(DrellKomodo_mk_HitList_Data, k) == RefOf(o);
                if (listed) continue;
                // Three objects can be hit per attack. The check for a negative count guards the
                // index, since the count is read from the variable block.
                if (count > 2 || count < 0) {
                    AI_DiagError(
                        "DrellBird->fn_CheckForWeaponCollision : Too many objects hit during this attack. Ignoring "
                        "excedent ones");
                    continue;
                }
                // Listed before the message is sent, so an object that turns up again during this
                // attack is not hit twice.
                Elem<uint32_t>(DrellKomodo_mk_HitList_Data, count) = RefOf(o);
                ++count;
                AI_Message copy = hit;
                AI_EvalFunc_MSGSend_C(o, &copy);
            }
        }
    }
    *out = count;
}

// ------------------------------------------------------------------ interaction
void fn_iActionInteractionNone(OBJ_tdst_GameObject* creature, int32_t* out, int32_t code) {
    AI_ProcedureContext context(creature);
    *out = 0;
    // The director asks it of the creature's model only; the flags word is
    // all it touches.
    AI_ProcedureRefresh(g_refs, g_stamp);
    const AI_Instance* instance = AI_gpst_CurrentInstance;
    const uint32_t model = g_refs.aul_Values[kModel];
    // An unresolved model key, a missing instance or another model leaves the answer at 0.
    if (model < plat::kEngineAddressBase || !instance || !instance->pst_Model ||
        plat::ToEngineAddress(instance->pst_Model) != model)
        return;
    const bool has_flags = HasVarsOfSize(DrellKomodo_mi_Flags + 4);
    // Codes 3 and 6 are accepted without any change, 1, 2, 7 and 8 are refused quietly, and
    // unknown codes are refused with a diagnostic.
    switch (code) {
        case 3:
        case 6: *out = 1; break;
        case 4:
        case 5:
            if (!has_flags) return;
            // Code 4 raises the request and code 5 withdraws it. While it stands, trk_Revive does
            // not start the get-up action.
            if (code == 4) {
                Int(DrellKomodo_mi_Flags) |= DrellKomodo_C_FlagRetrieveRequested;
            } else {
                Int(DrellKomodo_mi_Flags) &= ~DrellKomodo_C_FlagRetrieveRequested;
            }
            *out = 1;
            break;
        case 1:
        case 2:
        case 7:
        case 8: break;
        default:
            AI_DiagError(std::to_string(code).c_str());
            AI_DiagError("Interaction not supported");
            break;
    }
}

// ------------------------------------------------------------------ tracks
int32_t DrellKomodo_trk_Init() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_AISortPrioritySet_C(me, 127);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_COLZDEValueSet_C(me, 2, 2);
    // The weapon zone starts closed and waits for message 213.
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1 << 3);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 2 | 8, 0);
    AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
    AI_EvalFunc_OBJCustomBitsSet_C(me, 2, 0);
    Ref(DrellKomodo_mo_Bone1) = RefOf(AI_EvalFunc_ANIBoneObjectGet_C(me, 1));
    Int(DrellKomodo_mi_SubState) = DrellKomodo_C_StatePlaced;
    Float(DrellKomodo_mf_TimerStart) = Now();
    Float(DrellKomodo_mf_TimerDuration) = 1.0f;
    // Set in advance so that the first fn_UpdatePlayerContact sees a change when the player is not
    // climbing, and then switches zone 0 on.
    Int(DrellKomodo_mi_Flags) |= DrellKomodo_C_FlagPlayerContact;
    AI_EvalFunc_ACTActionSet_C(me, 0);
    return kEnd;
}

int32_t DrellKomodo_trk_Frame() {
    if (!Enter()) return kEnd;
    // The refresh must come before the messages, since message 550 searches for a climbable around
    // mv_Reference.
    DrellKomodo_fn_RefreshFrame(Me());
    return DrellKomodo_trk_Messages();
}

int32_t DrellKomodo_trk_Messages() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Message m{};
    // Empties the box from the newest message to the oldest. The hurt handler overwrites the
    // damage and does not add it up, so of two waiting hits the older one's damage is what
    // ApplyHit uses.
    while (AI_TakeNewestMessage(me, &m)) {
        int32_t handled = 0;
        if (m.i_Type == 1) {
            DrellKomodo_fn_ProcessHurtMessage(me, &handled, &m);
        } else if (m.i_Type == 2) {
            DrellKomodo_fn_ProcessMessage(me, &handled, &m);
        }
    }
    return kEnd;
}

int32_t DrellKomodo_trk_Climb() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    // Done before the Busy test, so a hit takes effect even during an animation that must be
    // played out.
    DrellKomodo_fn_ApplyHit(me);
    DrellKomodo_fn_UpdatePlayerContact(me);
    if (Busy(me)) return kEnd;
    int32_t near = 0;
    DrellKomodo_fn_bIsPlayerNear(me, &near);
    if (near) {
        Int(DrellKomodo_mi_SubState) = DrellKomodo_C_StateClimbing;
        ChangeCurrent(kTrkApproach);
    }
    const float height = Vec(DrellKomodo_mv_Reference).z;
    int32_t& state = Int(DrellKomodo_mi_SubState);
    if (AI_EvalFunc_TIMEElapsed_C(Float(DrellKomodo_mf_TimerStart), Float(DrellKomodo_mf_TimerDuration))) {
        Float(DrellKomodo_mf_TimerStart) = Now();
        // A 1 plays the idle variant for as long as that action lasts, a 2 turns the creature
        // round, and other results send it to a random height between the climb limits.
        switch (AI_EvalFunc_MATHRandInt_C(1, 4)) {
            case 1: {
                const int32_t variant = Int(DrellKomodo_mi_IdleVariantAction);
                AI_EvalFunc_ACTActionSet_C(me, variant);
                Float(DrellKomodo_mf_TimerDuration) = AI_EvalFunc_ACTItemDurationGet_C(me, variant, 0);
                Float(DrellKomodo_mf_TargetHeight) = height;
                state = DrellKomodo_C_StateIdle;
                break;
            }
            case 2:
                Int(DrellKomodo_mi_ClimbDirection) = -Int(DrellKomodo_mi_ClimbDirection);
                // The turn action serves as the transition into idle, so the change of direction
                // is seen and not just set.
                AI_EvalFunc_ACTActionSetWithTransition_C(me, Int(DrellKomodo_mi_IdleAction) | kForced,
                                                         Int(DrellKomodo_mi_TurnAction), 80, 6);
                Float(DrellKomodo_mf_TimerDuration) = AI_EvalFunc_MATHRandFloat_C(1.0f, 2.0f);
                Float(DrellKomodo_mf_TargetHeight) = height;
                state = DrellKomodo_C_StateIdle;
                break;
            default:
                Float(DrellKomodo_mf_TargetHeight) =
                    AI_EvalFunc_MATHRandFloat_C(Float(DrellKomodo_mf_ClimbBottom), Float(DrellKomodo_mf_ClimbTop));
                Float(DrellKomodo_mf_TimerDuration) = AI_EvalFunc_MATHRandFloat_C(2.0f, 5.0f);
                state = DrellKomodo_C_StateClimbing;
                break;
        }
    }
    if (state == DrellKomodo_C_StateClimbing) {
        const float diff = Float(DrellKomodo_mf_TargetHeight) - height;
        if (std::fabs(diff) > 0.0f) {
            const int32_t s = diff < 0.0f ? -1 : 1;
            // A creature facing the wrong way turns first and climbs on a later pass. At height 6
            // with target 10 and direction -1, s is 1, so the turn plays and the direction becomes
            // 1.
            if (s == Int(DrellKomodo_mi_ClimbDirection)) {
                AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_ClimbAction));
            } else {
                AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_TurnAction) | kForced);
                Int(DrellKomodo_mi_ClimbDirection) = s;
            }
        } else {
            AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_IdleAction));
            state = DrellKomodo_C_StateIdle;
        }
    }
    return kEnd;
}

int32_t DrellKomodo_trk_Nothing() { return kEnd; }

int32_t DrellKomodo_trk_Revive() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    int32_t& flags = Int(DrellKomodo_mi_Flags);
    // Tested first, so a request to die wins even over a get-up already under way.
    if (flags & DrellKomodo_C_FlagDie) {
        Int(DrellKomodo_mi_SubState) = DrellKomodo_C_StateDying;
        AI_EvalFunc_ACTActionSet_C(me, 34);
        ChangeCurrent(kTrkDie);
        return kEnd;
    }
    // Action 33 is the get-up started at the end of this function. Once its animation is over, the
    // rest of this branch returns the creature to its climbable.
    if (AI_EvalFunc_ACTCurrentActionGet_C(me) == 33) {
        if (AI_EvalFunc_ANIFrameGet_C(me, 0) > 10.0f) flags |= DrellKomodo_C_FlagClimbingBack;
        if (!AnimEnded(me)) return kEnd;
        LeaveLists(me);
        const MATH_tdst_Vector rest = Vec(DrellKomodo_mv_RestPosition);
        AI_EvalFunc_OBJPosSet_C(me, &rest);
        Int(DrellKomodo_mi_SubState) = DrellKomodo_C_StatePlaced;
        Float(DrellKomodo_mf_TimerStart) = Now();
        Float(DrellKomodo_mf_TimerDuration) = 1.0f;
        Float(DrellKomodo_mf_Life) = 30.0f;
        // After the fall zone 0 is on and the collision flags are off, which is the state for a
        // player who is not climbing. With the flag cleared to match, the fn_UpdatePlayerContact
        // call below acts only if he is.
        flags &= ~(DrellKomodo_C_FlagPlayerContact | DrellKomodo_C_FlagClimbingBack);
        AI_EvalFunc_COLZDEActiveSet_C(me, 1 << 2, 0);
        const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
        // Takes back what StartFall set, so the creature hangs on the climbable and no longer
        // drops.
        AI_EvalFunc_DYNGravitySet_C(me, &none);
        AI_EvalFunc_DYNFlagsSet_C(me, 0, 4);
        AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_IdleAction));
        // Attaching searches around this variable, which still holds the spot where the creature
        // lay. It must be moved to the rest position before the call.
        Vec(DrellKomodo_mv_Reference) = rest;
        int32_t attached = 0;
        DrellKomodo_fn_bAttachToClimbable(me, &attached);
        DrellKomodo_fn_UpdatePlayerContact(me);
        ChangeCurrent(kTrkClimb);
        return kEnd;
    }
    if (AI_EvalFunc_TIMEElapsed_C(Float(DrellKomodo_mf_DeathTime), 5.0f) &&
        !(flags & DrellKomodo_C_FlagRetrieveRequested))
        AI_EvalFunc_ACTActionSet_C(me, 33);
    return kEnd;
}

int32_t DrellKomodo_trk_Die() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    if (!AnimEnded(me)) return kEnd;
    // The spawner is told once the death animation has ended, before the creature is hidden.
    if (OBJ_tdst_GameObject* spawner = AI_pst_LiveObject(Ref(DrellKomodo_mo_Spawner))) {
        AI_Message m{};
        m.pst_Sender = me;
        m.i_Type = 2;
        m.i_Id = 525;
        AI_EvalFunc_MSGSend_C(spawner, &m);
    }
    LeaveLists(me);
    // Hides the creature and turns off its collision zones and dynamics, but leaves the object
    // itself for trk_Destroy to remove.
    AI_EvalFunc_OBJStatusFlagsSet_C(me, kHidden, 0);
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0xFFFF);
    AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 4);
    Float(DrellKomodo_mf_DeathTime) = Now();
    Int(DrellKomodo_mi_SubState) = DrellKomodo_C_StateDead;
    ChangeCurrent(kTrkDestroy);
    return kEnd;
}

int32_t DrellKomodo_trk_Approach() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    DrellKomodo_fn_RefreshFrame(me);
    DrellKomodo_fn_CheckPlayerState(me);
    if (Busy(me)) return kEnd;
    const MATH_tdst_Vector q = PlayerPoint();
    OBJ_tdst_GameObject* player = Player();
    OBJ_tdst_GameObject* node = Node();
    NET_tdst_Network* network = Network();
    // More than 1 unit of horizontal distance between the player and the creature's node means he
    // is elsewhere, so a jump to a neighbouring node is considered before climbing.
    if (network && player && node && HorizontalSquared(Position(node), Position(player)) > 1.0f) {
        OBJ_tdst_GameObject* t = AI_EvalFunc_NETNearestWaypointFind_C(player, network, -1, 1, 3);
        if (t && HorizontalSquared(Position(t), Position(player)) < 1.0f) {
            uint32_t way[AI_C_NetShortWayRoom] = {};
            const int32_t n = AI_EvalFunc_NETShortWay_C(me, network, way, node, t, AI_C_NetShortWayRoom);
            // The last entry is taken as the starting node, so the one before it is the next hop:
            // with n = 3 that is way[1]. An n of 0 or 1 gives no hop and avoids a negative index.
            OBJ_tdst_GameObject* next = n - 2 >= 0 ? AI_pst_LiveObject(way[n - 2]) : nullptr;
            if (next && next != node) {
                // The old node is freed and the new one claimed before take-off, so the target is
                // marked as occupied while the creature is still in the air.
                SetNode(node, 0, nullptr);
                SetNode(next, 1, me);
                Ref(DrellKomodo_mk_Node) = RefOf(next);
                // Starts the short delay during which trk_Jump does not yet try to cling.
                Float(DrellKomodo_mf_LastTryTime) = Now();
                AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
                AI_EvalFunc_ACTActionSet_C(me, 14);
                AI_EvalFunc_DYNFlagsSet_C(me, 4, 0);
                const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
                AI_EvalFunc_DYNGravitySet_C(me, &gravity);
                const MATH_tdst_Vector goal = Position(next);
                AI_EvalFunc_DYNJumpCompute_C(me, &goal, 1.0f);
                Int(DrellKomodo_mi_State) = DrellKomodo_C_StateJumping;
                ChangeCurrent(kTrkJump);
                return kEnd;
            }
        }
    }
    int32_t reach = 0;
    DrellKomodo_fn_bCanReachPlayer(me, &reach);
    if (!reach) {
        Float(DrellKomodo_mf_WaitStart) = Now();
        Float(DrellKomodo_mf_WaitTime) = AI_EvalFunc_MATHRandFloat_C(7.0f, 10.0f);
        Int(DrellKomodo_mi_State) = DrellKomodo_C_StateIdle;
        AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_IdleAction));
        ChangeCurrent(kTrkClimb);
        return kEnd;
    }
    const MATH_tdst_Vector position = Vec(DrellKomodo_mv_Position);
    // Gives 1 when the player's point is level or higher and -1 when it is lower. With q.z at 5
    // and the creature at 8 the side is -1, and a change of side plays the flip before anything
    // else happens.
    const int32_t s = int32_t(SignOf(q.z - position.z));
    if (s != Int(DrellKomodo_mi_Side)) {
        Int(DrellKomodo_mi_Side) = s;
        AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_FlipAction) | kForced);
        return kEnd;
    }
    // trk_Attack gives up beyond the same 3.5. A distance of exactly 3.5 neither starts an attack
    // nor ends one, so the two tracks do not swap back and forth there.
    if (Length(Sub(position, q)) < 3.5f) {
        Int(DrellKomodo_mi_State) = DrellKomodo_C_StateAttacking;
        AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_IdleAction));
        ChangeCurrent(kTrkAttack);
        return kEnd;
    }
    AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_MoveAction));
    return kEnd;
}

int32_t DrellKomodo_trk_Attack() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    DrellKomodo_fn_RefreshFrame(me);
    int32_t hits = 0;
    // Runs before the Busy test, because the swing is exactly the time when the weapon has to hit.
    DrellKomodo_fn_CheckForWeaponCollision(me, &hits);
    DrellKomodo_fn_CheckPlayerState(me);
    if (Busy(me)) return kEnd;
    const MATH_tdst_Vector q = PlayerPoint();
    const MATH_tdst_Vector position = Vec(DrellKomodo_mv_Position);
    // The reverse of the conditions in trk_Approach: once the player changes side or moves out of
    // range, that track takes over again.
    if (int32_t(SignOf(q.z - position.z)) != Int(DrellKomodo_mi_Side) || Length(Sub(position, q)) > 3.5f) {
        Int(DrellKomodo_mi_State) = DrellKomodo_C_StateClimbing;
        AI_EvalFunc_ACTActionSet_C(me, Int(DrellKomodo_mi_IdleAction));
        ChangeCurrent(kTrkApproach);
        return kEnd;
    }
    const MATH_tdst_Vector forward = Normalised(Horizontal(Vec(DrellKomodo_mv_Forward)));
    const MATH_tdst_Vector look = Normalised(Horizontal(Sight(Player())));
    // About (0, 0, side): seen from below the turn runs the other way.
    const float a = AngleAboutZ(forward, look) * float(Int(DrellKomodo_mi_Side) < 0 ? -1 : 1);
    if (AI_EvalFunc_ACTItemFlagsTest_C(me, 2)) {
        if (std::fabs(a) < kHalfPi) {
            AI_EvalFunc_ACTActionSet_C(me, 0);
        } else {
            AI_EvalFunc_ACTActionSet_C(me, a <= -kHalfPi ? 9 : 10);
        }
    } else if (Int(DrellKomodo_mi_AttackMode) == 1) {
        if (std::fabs(a) > kHalfPi) {
            AI_EvalFunc_ACTActionSet_C(me, 19);
        } else {
            DrellKomodo_fn_StartAttackAction(me, 20);
        }
    } else if (std::fabs(a) <= kQuarterPi) {
        DrellKomodo_fn_StartAttackAction(me, 5);
    } else if (a >= -kThreeQuarterPi && a < -kQuarterPi) {
        DrellKomodo_fn_StartAttackAction(me, 6);
    } else if (a > kQuarterPi && a <= kThreeQuarterPi) {
        DrellKomodo_fn_StartAttackAction(me, 7);
    } else {
        AI_EvalFunc_ACTActionSet_C(me, a < 0.0f ? 9 : 10);
    }
    return kEnd;
}

int32_t DrellKomodo_trk_Jump() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    // Without this wait the creature could cling at once to the column it has just left.
    if (AI_EvalFunc_TIMEElapsed_C(Float(DrellKomodo_mf_LastTryTime), 0.25f)) {
        int32_t clung = 0;
        DrellKomodo_fn_bClingToColumn(me, &clung);
        if (clung) {
            AI_EvalFunc_COLCobFlagsSet_C(me, 0xFF, 0);
            AI_EvalFunc_DYNFlagsSet_C(me, 0, 4);
            // The side is chosen anew on landing, from whether the player is higher, and the
            // banking vector gets the same sign so that pose and side agree.
            const bool above = PositionOf(Player()).z > Position(me).z;
            Int(DrellKomodo_mi_Side) = above ? 1 : -1;
            const MATH_tdst_Vector up{0.0f, 0.0f, above ? 1.0f : -1.0f};
            const MATH_tdst_Vector forward = Vec(DrellKomodo_mv_Forward);
            if (!IsNull(forward)) AI_EvalFunc_OBJSightBankingSet_C(me, &forward, &up);
            AI_EvalFunc_ACTActionSet_C(me, 0);
            Int(DrellKomodo_mi_State) = DrellKomodo_C_StateClimbing;
            ChangeCurrent(kTrkApproach);
        }
    }
    if (AI_EvalFunc_COLReportTest_C(me, 128) || AI_EvalFunc_COLReportTest_C(me, 64)) {
        // It hit something in the air: it lets go and falls to the ground.
        SetNode(Node(), 0, nullptr);
        StartFall(me, 13);
        // The same zones as in the fatal branch of fn_ApplyHit, since both falls end in
        // trk_Landed.
        AI_EvalFunc_COLZDEActiveSet_C(me, 1 << 0, 1 << 2);
        Int(DrellKomodo_mi_State) = DrellKomodo_C_StateFalling;
        ChangeCurrent(kTrkLanded);
    }
    return kEnd;
}

int32_t DrellKomodo_trk_Landed() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    // Waits in the fall until collision report 64 appears, one of the two that trk_Jump treats as
    // a collision.
    if (!AI_EvalFunc_COLReportTest_C(me, 64)) return kEnd;
    AI_EvalFunc_ACTActionSet_C(me, 32);
    Float(DrellKomodo_mf_StateTime) = Now();
    // Registers the fallen creature with the manager and the director. LeaveLists removes it from
    // both when it revives or dies.
    if (OBJ_tdst_GameObject* manager = Cached(kActorManager)) Actor_Manager_fn_AddActor(manager, 1, RefOf(me));
    int32_t added = 0;
    if (OBJ_tdst_GameObject* director = Cached(kDirector)) ActorDirector_fn_bAddActor(director, &added, 1, me);
    // Also reached when there is no live director, because added then keeps its starting 0.
    if (!added) AI_DiagError("");
    Int(DrellKomodo_mi_State) = DrellKomodo_C_StateLanded;
    ChangeCurrent(kTrkRevive);
    return kEnd;
}

int32_t DrellKomodo_trk_Remains() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    if (!AI_EvalFunc_TIMEElapsed_C(Float(DrellKomodo_mf_StateTime), 4444.0f)) return kEnd;
    if (OBJ_tdst_GameObject* notify = AI_pst_LiveObject(Ref(DrellKomodo_mk_NotifyObject))) {
        AI_Message m{};
        m.pst_Sender = me;
        m.i_Type = 2;
        m.i_Id = 525;
        AI_EvalFunc_MSGSend_C(notify, &m);
    }
    AI_EvalFunc_OBJStatusFlagsSet_C(me, kHidden, 0);
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0xFFFF);
    AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 4);
    // Restarts the clock so that trk_Destroy counts its 16 from the moment of hiding.
    Float(DrellKomodo_mf_StateTime) = Now();
    ChangeCurrent(kTrkDestroy);
    return kEnd;
}

int32_t DrellKomodo_trk_Destroy() {
    if (!Enter()) return kEnd;
    // Until the time is up the track just ends its step. After that the result of the destroy call
    // is returned in place of kEnd.
    if (AI_EvalFunc_TIMEElapsed_C(Float(DrellKomodo_mf_StateTime), 16.0f)) return AI_EvalFunc_OBJDestroy_C(Me());
    return kEnd;
}
