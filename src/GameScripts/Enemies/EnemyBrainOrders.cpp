/*
 * Carries an enemy's orders from arrival to running behaviour. An order goes into a queue of fixed
 * slots, is picked from there into the pending slot, and becomes current on promotion, when its
 * track goes on track 4 and track 2 is cleared; the order it displaces is kept as previous. A
 * queued order of the same id as the current one skips the pending step and replaces it in place.
 * This state lives in the enemy's own variables, so the public procedures open a context on the
 * enemy before they touch it. The spawner's message prepares the start state, then sends a first
 * order out through the director.
 */
#include "GameScripts/Enemies/EnemyBrainOrders.h"

#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "GameScripts/Enemies/EnemyBrainDestination.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/Director/ActorDirectorOrders.h"
#include "GameScripts/Director/NavigationNetwork.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"

using namespace enemybrain;

namespace {

// These values index kRefs and the cached results, so both lists must keep the same order; kCount
// has to stay last because it sizes them.
enum : int { kDirector, kTrackNav, kTrackReEngage, kTrackCombat, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_ActorDirector},
    {AI_REF_Function, EnemyBrain_C_Key_trk_FollowNavOrder},
    {AI_REF_Function, EnemyBrain_C_Key_trk_ReEngage},
    {AI_REF_Function, EnemyBrain_C_Key_trk_EnterCombat},
};
// One cache serves all enemies. Enter() refreshes it before Director() or OrderTrack() read from
// it.
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The message type that marks an order. Build, QueueOrder and Apply report a message of another
// type but do not stop because of it.
constexpr int32_t kOrderType = 2048;
constexpr uint32_t kDeathZone = 0x32000000u;

// Gate of the public procedures, called once the context is open. On false the caller must leave
// at once, since the variable accessors have nothing to work on.
bool Enter() {
    if (!HasVars()) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}

OBJ_tdst_GameObject* Director() { return AI_pst_LiveObject(g_refs.aul_Values[kDirector]); }
// A reference of 0 means no object and gives null without a lookup.
OBJ_tdst_GameObject* Live(uint32_t reference) { return reference ? AI_pst_LiveObject(reference) : nullptr; }
OBJ_tdst_GameObject* Me() { return Live(Ref(EnemyBrain_mo_Me)); }

AI_Message& Slot(int32_t i) { return Elem<AI_Message>(EnemyBrain_ma_OrderQueue_Data, i); }
AI_Message& Pending() { return Msg(EnemyBrain_mm_PendingOrder); }
AI_Message& Current() { return Msg(EnemyBrain_mm_CurrentOrder); }
AI_Message& Previous() { return Msg(EnemyBrain_mm_PreviousOrder); }
// The type alone tells whether a slot is filled. Slots are emptied by writing 0 to i_Type, so the
// id and objects of an empty slot are leftovers and must not be read as an order.
bool Holds(const AI_Message& m) { return m.i_Type != 0; }
// Copies the raw bytes of the whole message, so AI_Message has to stay trivially copyable.
void Copy(AI_Message& to, const AI_Message& from) { std::memcpy(&to, &from, sizeof(AI_Message)); }

// The order track of an id: 1 the navigation order, 2 re-engagement, 3 the
// combat entry; null for any other id.
AI_Function* OrderTrack(int32_t id) {
    switch (id) {
        case 1: return ModelFunction(g_refs.aul_Values[kTrackNav]);
        case 2: return ModelFunction(g_refs.aul_Values[kTrackReEngage]);
        case 3: return ModelFunction(g_refs.aul_Values[kTrackCombat]);
        default: return nullptr;
    }
}

// Maps a requested kind to one the enemy's switches permit. Kinds 2 and 3 stand in for each other
// when mb_OrderKind1 is set: a request for 3 with mb_AttackMeterOn at 0 and mb_OrderKind1 at 1
// returns 2. The other kinds have no substitute and end in the diagnostic and 0.
int32_t AllowedKind(int32_t requested) {
    const bool kind1 = Int(EnemyBrain_mb_OrderKind1) != 0;
    switch (requested) {
        case 1:
            if (kind1) return 1;
            break;
        case 2:
            if (Int(EnemyBrain_mb_OrderKind2)) return 2;
            if (kind1) return 3;
            break;
        case 3:
            if (Int(EnemyBrain_mb_AttackMeterOn)) return 3;
            if (kind1) return 2;
            break;
        case 4:
            if (Int(EnemyBrain_mb_OrderKind4)) return 4;
            break;
        case 5:
            if (Int(EnemyBrain_mb_OrderKind5)) return 5;
            break;
        case 7:
            if (Int(EnemyBrain_mb_OrderKind7)) return 7;
            break;
        case 10:
            if (Int(EnemyBrain_mb_LosesLife)) return 10;
            break;
        default:
            break;
    }
    AI_DiagError("Error: No other acceptable behavior");
    return 0;
}

// Builds what AllowedKind permits, so the order may differ from the request: asking for 2 with
// mb_OrderKind2 off and mb_OrderKind1 on gives an order of kind 3. Kinds 4, 5, 7 and 10 can be
// allowed but are not built here; they leave the message cleared.
void Build(AI_Message* out, int32_t requested) {
    AI_EvalFunc_MSGClear_C(out);
    const int32_t kind = AllowedKind(requested);
    OBJ_tdst_GameObject* director = Director();
    switch (kind) {
        case 1:
        case 3:
            // Kind 3 passes the enemy's order range, kind 1 a range of 0. Without a live director
            // the message stays cleared and the check at the end reports it.
            if (director)
                ActorDirector_fn_GiveOrder(director, out, Me(), Live(Ref(EnemyBrain_mo_NavNode)), Int(EnemyBrain_mi_Team),
                                           kind, kind == 3 ? Float(EnemyBrain_mf_OrderRange) : 0.0f);
            break;
        case 2:
            if (OBJ_tdst_GameObject* target = Live(Ref(EnemyBrain_mo_Target))) {
                fn_MakeOrderMessage2(director, out, target);
            } else {
                AI_DiagError("Invalid Target Actor");
            }
            break;
        default:
            AI_DiagError("Error");
            break;
    }
    if (out->i_Type != kOrderType || out->i_Id == 0) AI_DiagError("Error: Invalid Message");
}

// Overwrites a queued order instead of adding one, so the count does not change. The first slot of
// the same type with an id from 1 to 5 decides: with queued ids 2, 1 the first slot is
// overwritten, with 1, 2 the result is false and both stay. The id of the new order plays no part
// in the choice.
bool Replace(const AI_Message& m) {
    if (Int(EnemyBrain_mi_OrderCount) == 0) return false;
    for (int32_t i = 0; i < EnemyBrain_C_OrderQueueSize; ++i) {
        AI_Message& slot = Slot(i);
        if (slot.i_Type != m.i_Type) continue;
        // A queued navigation order is not overwritten, and the search ends here even if a later
        // slot could be replaced.
        if (slot.i_Id == 1) return false;
        if (slot.i_Id >= 2 && slot.i_Id <= 5) {
            Copy(slot, m);
            return true;
        }
    }
    return false;
}

// Switches the tracks for an order without touching the pending, current or previous slot. An id
// outside 1 to 3 leaves both tracks as they are but is still remembered as the last id.
void Apply(const AI_Message& m) {
    if (m.i_Type != kOrderType) AI_DiagError("Invalid Message");
    if (m.i_Id >= 1 && m.i_Id <= 3) {
        if (AI_Function* track = OrderTrack(m.i_Id)) {
            AI_EvalFunc_AITrackSet_C(4, track);
        } else {
            // If the track function cannot be found, track 4 is emptied so that the former order's
            // track does not run on.
            AI_EvalFunc_AITrackClear_C(4);
        }
        // The loop of the former order must not run beside the new order track, which waits on
        // track 4 and fills track 2 when it is ready.
        AI_EvalFunc_AITrackClear_C(2);
    } else {
        AI_DiagError("AI Error: Unknown Transition Behavior to used");
    }
    Int(EnemyBrain_mi_LastOrderId) = m.i_Id;
}

}  // namespace

void EnemyBrain_fn_iCheckOrderKind(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t requested) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (Enter()) *out = AllowedKind(requested);
}

void EnemyBrain_fn_BuildOrderMessage(OBJ_tdst_GameObject* enemy, AI_Message* out, int32_t requested) {
    AI_ProcedureContext context(enemy);
    AI_EvalFunc_MSGClear_C(out);
    if (Enter()) Build(out, requested);
}

// Stores an order by overwriting a queued one where Replace allows it, else in the first empty
// slot. The message is copied first, so the later steps do not depend on the caller's storage.
void EnemyBrain_fn_QueueOrder(OBJ_tdst_GameObject* enemy, const AI_Message* message) {
    AI_ProcedureContext context(enemy);
    if (!Enter() || !message) return;
    const AI_Message m = *message;
    if (m.i_Type != kOrderType) AI_DiagError("Invalid use of the Combat Order message");
    // A full queue is reported but does not end the call, because Replace may still find a slot to
    // overwrite.
    if (Int(EnemyBrain_mi_OrderCount) > 4) AI_DiagError("No more place for message");
    // Set before the order is placed, so it records that an order came in, whether it was added,
    // replaced another or found no room.
    Int(EnemyBrain_mb_OrderQueued) = 1;
    if (Replace(m)) return;
    // With every slot taken the order is lost: nothing is written past slot 4.
    for (int32_t i = 0; i < EnemyBrain_C_OrderQueueSize; ++i) {
        if (Holds(Slot(i))) continue;
        Copy(Slot(i), m);
        ++Int(EnemyBrain_mi_OrderCount);
        return;
    }
}

// Gives 1 when a queued order was overwritten. On 0 nothing has been stored; unlike QueueOrder,
// this does not fall back to an empty slot.
void EnemyBrain_fn_bReplaceQueuedOrder(OBJ_tdst_GameObject* enemy, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (Enter() && message) *out = Replace(*message) ? 1 : 0;
}

// Picks the next order. From a filled queue it takes the highest id; with force, or with an empty
// queue and no current order, it makes a navigation order pending instead. A filled queue in which
// nothing qualifies changes nothing beyond the stale orders it drops.
void EnemyBrain_fn_TakeNextOrder(OBJ_tdst_GameObject* enemy, int32_t force, int32_t above_current) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    if (Int(EnemyBrain_mi_OrderCount) != 0 && !force) {
        // The lowest id that may be taken. With above_current it starts at the pending order's id,
        // or the current one's if none is pending; an equal id still passes. With a current id of
        // 2, a queued 1 stays in the queue while a 2 or a 3 can be taken.
        int32_t floor = 0;
        if (above_current) {
            if (Holds(Pending())) {
                floor = Pending().i_Id;
            } else if (Holds(Current())) {
                floor = Current().i_Id;
            }
        }
        const float now = Now();
        int32_t best = -1;
        for (int32_t i = 0; i < EnemyBrain_C_OrderQueueSize; ++i) {
            AI_Message& slot = Slot(i);
            if (!Holds(slot)) continue;
            // f_Value1 is read as the time of the order. One more than 10 behind Now() is removed
            // if the enemy drops stale orders; otherwise its age does not matter.
            if (now - slot.f_Value1 > 10.0f && Int(EnemyBrain_mb_DropStaleOrders)) {
                slot.i_Type = 0;
                --Int(EnemyBrain_mi_OrderCount);
            } else if (slot.i_Id >= floor) {
                best = i;
                floor = slot.i_Id;
            }
        }
        if (best < 0) return;
        AI_Message& chosen = Slot(best);
        // The same kind of order already runs, so the new one becomes current directly and tracks
        // 4 and 2 are not restarted. The current order must be copied to previous before it is
        // overwritten, since the object comparison below needs both.
        if (Holds(Current()) && chosen.i_Id == Current().i_Id) {
            Copy(Previous(), Current());
            Copy(Current(), chosen);
            const uint32_t object = Current().pst_Object2.address();
            // The target is set again only if the order names a different object.
            if (object != Previous().pst_Object2.address()) {
                EnemyBrain_fn_SetTarget(enemy, object);
                MATH_tdst_Vector best_position{};
                EnemyBrain_fn_vGetBestPosition(enemy, &best_position, Live(Ref(EnemyBrain_mo_NavNode)));
            }
        } else {
            Copy(Pending(), chosen);
        }
        // Emptying the slot and lowering the count belong together: Replace and the test at the
        // top rely on the count to tell an empty queue.
        chosen.i_Type = 0;
        --Int(EnemyBrain_mi_OrderCount);
        return;
    }
    // Reached with an empty queue or with force. Force also overwrites an order that was pending
    // and leaves the queue untouched.
    if (!Holds(Current()) || force) {
        AI_Message built;
        Build(&built, 1);
        Copy(Pending(), built);
    }
}

// Makes the pending order current and starts its track. mb_OrderApplied is cleared first and set
// again only on success, so afterwards it tells whether this call promoted an order. A pending id
// outside 1 to 3 stays pending.
void EnemyBrain_fn_PromotePendingOrder(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    Int(EnemyBrain_mb_OrderApplied) = 0;
    // Only a stored pending order is promoted (an empty slot's id is stale).
    if (!Holds(Pending())) return;
    const int32_t id = Pending().i_Id;
    if (id < 1 || id > 3) return;
    // The order of the copies matters: the current order has to be saved before the pending one
    // replaces it.
    Copy(Previous(), Current());
    Copy(Current(), Pending());
    // Orders 2 and 3 carry the actor they are aimed at in pst_Object2, which becomes the next
    // target. A navigation order leaves the next target as it was.
    if (id != 1) {
        Ref(EnemyBrain_mo_NextTarget) = Current().pst_Object2.address();
        if (Ref(EnemyBrain_mo_NextTarget) == 0) AI_DiagError("Invalid Message Actor");
    }
    Int(EnemyBrain_mb_OrderApplied) = 1;
    Apply(Current());
    Pending().i_Type = 0;
}

void EnemyBrain_fn_ApplyOrder(OBJ_tdst_GameObject* enemy, const AI_Message* message) {
    AI_ProcedureContext context(enemy);
    if (Enter() && message) Apply(*message);
}

// Puts the current order's track on track 2, where Apply uses track 4. An id without a track
// leaves track 2 unchanged.
void EnemyBrain_fn_RestoreOrderTrack(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    if (AI_Function* track = OrderTrack(Current().i_Id)) AI_EvalFunc_AITrackSet_C(2, track);
}

void EnemyBrain_fn_bHasPendingOrder(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (Enter()) *out = Holds(Pending()) ? 1 : 0;
}

void EnemyBrain_fn_bHasCurrentOrder(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (Enter()) *out = Holds(Current()) ? 1 : 0;
}

// Sets up a spawned enemy from one message: pst_Object2 is its node, pst_Sender the spawner,
// i_Param the zone key and f_Value1 the start behaviour. The steps depend on their order, as the
// first order at the end is built from the range and node stored before it.
void EnemyBrain_fn_ProcessSpawnerMessage(OBJ_tdst_GameObject* enemy, const AI_Message* message) {
    AI_ProcedureContext context(enemy);
    if (!Enter() || !message) return;
    const AI_Message m = *message;
    // 1. Optional shape parts, each shown or not at random.
    for (int32_t i = 0; i < 5; ++i) {
        // A channel of 0 marks an unused entry and is skipped without a diagnostic.
        const int32_t channel = Elem<int32_t>(EnemyBrain_mai_ExtraChannels_Data, i);
        if (!channel || AI_EvalFunc_MATHRandInt_C(0, 2) != 1) continue;
        if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(enemy, channel)) {
            AI_EvalFunc_OBJStatusFlag200000Set_C(bone, 1);
        } else {
            AI_DiagError("AI Error: Extra Visual Channel was Not found in the Shape");
        }
    }
    // 2. Hidden starts.
    int32_t& abilities = Int(EnemyBrain_mi_AbilityFlags);
    // Both hidden starts need the teleport ability. Without it their bits are removed from the
    // ability flags, so later readers do not find them set.
    const bool can_teleport = Int(EnemyBrain_mb_CanTeleport) != 0;
    OBJ_tdst_GameObject* node = Live(m.pst_Object2.address());
    if (abilities & 0x4000) {
        if (can_teleport) {
            AI_EvalFunc_OBJStatusFlag200000Set_C(enemy, 1);
        } else {
            abilities &= ~0x4000;
        }
    }
    if (abilities & 0x8000) {
        if (!can_teleport) {
            abilities &= ~0x8000;
        } else {
            int32_t mode = 0;
            // mo_Spawner still holds the value from before this message here; the new sender is
            // stored in step 4.
            if (OBJ_tdst_GameObject* old = Live(Ref(EnemyBrain_mo_Spawner))) ActorDirector_fn_iGetMode(old, &mode);
            if (mode != 0) Int(EnemyBrain_mi_VisibilityStep) = 3;
            EnemyBrain_fn_Appear(enemy);
            if (node) {
                // The spawn point takes the node's x and y but keeps the enemy's own height.
                MATH_tdst_Vector at = Position(node);
                at.z = Position(enemy).z;
                Vec(EnemyBrain_mv_SpawnPoint) = at;
            }
        }
    }
    // 3. Selection flag and order range from the abilities.
    if (abilities & 0x800) Int(EnemyBrain_mi_SelectFlags) |= 0x400;
    // The three bits add up: 0x20000000 with 0x40000000 gives 2 + 3 = 5, all three give 10. With
    // none set the range keeps its value.
    const uint32_t range_bits = static_cast<uint32_t>(abilities) & 0xE0000000u;
    if (range_bits) {
        float range = 0.0f;
        if (range_bits & 0x20000000u) range += 2.0f;
        if (range_bits & 0x40000000u) range += 3.0f;
        if (range_bits & 0x80000000u) range += 5.0f;
        Float(EnemyBrain_mf_OrderRange) = range;
    }
    // 4. The node, the spawner and the zone.
    const uint32_t node_word = m.pst_Object2.address();
    // Must come before mo_NavNode is overwritten, since the link runs from the old node to the new
    // one.
    EnemyBrain_fn_SetNavigationLink(enemy, Ref(EnemyBrain_mo_NavNode), node_word);
    Ref(EnemyBrain_mo_NavNode) = node_word;
    Ref(EnemyBrain_mo_Spawner) = m.pst_Sender.address();
    Ref(EnemyBrain_mk_ZoneKey) = static_cast<uint32_t>(m.i_Param);
    const float behaviour = m.f_Value1;
    // Behaviour 1 starts one node further on: the link to the next node is taken and that node
    // becomes the enemy's, so the order built below uses it.
    if (behaviour == 1.0f && node) {
        if (NET_tdst_Network* network = AI_EvalFunc_NETOfWaypointGet_C(node)) {
            OBJ_tdst_GameObject* next = nullptr;
            fn_oGetNextNavigationNode(AI_EvalFunc_NETRootGet_C(network), &next, node);
            if (next) {
                const uint32_t next_word = RefOf(next);
                EnemyBrain_fn_SetNavigationLink(enemy, node_word, next_word);
                Ref(EnemyBrain_mo_NavNode) = next_word;
            }
        }
    }
    // 5. The first order, through the director.
    const int32_t kind = behaviour == 1.0f ? 3 : behaviour == 2.0f ? 2 : 1;
    AI_Message order;
    Build(&order, kind);
    if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_SendOrderMessage(director, Me(), &order);
}

// Records the flags and time of the link about to be walked. Nothing changes if the target node is
// gone, both ends are the same, the node has no network or ability bit 0x800000 is set.
void EnemyBrain_fn_SetNavigationLink(OBJ_tdst_GameObject* enemy, uint32_t from, uint32_t to) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    if (to == 0) {
        AI_DiagError("AI Error: Cannout use an Empty Node");
        return;
    }
    OBJ_tdst_GameObject* to_node = Live(to);
    if (!to_node || (Int(EnemyBrain_mi_AbilityFlags) & 0x800000) || from == to) return;
    NET_tdst_Network* network = AI_EvalFunc_NETOfWaypointGet_C(to_node);
    if (!network) return;
    OBJ_tdst_GameObject* from_node = Live(from);
    // Without a live start node, the given node becomes the start and its successor the end: from
    // 0 to A, with B after A, the link A to B is recorded.
    if (!from_node) {
        from_node = to_node;
        to_node = nullptr;
        fn_oGetNextNavigationNode(AI_EvalFunc_NETRootGet_C(network), &to_node, from_node);
        if (!to_node) {
            AI_DiagError("AI Error: Bad Node. Need a Valid Net Node");
            return;
        }
    }
    Float(EnemyBrain_mf_LinkTime) = Now();
    const int32_t flags = AI_EvalFunc_NETLinkFlagsGet_C(network, from_node, to_node);
    Int(EnemyBrain_mi_LinkFlags) = flags;
    // Bit 0 of the link flags is the wait: flags of 5 give 1, flags of 4 give 0.
    Int(EnemyBrain_mb_LinkWait) = flags & 1;
    if (!(flags & 4) && (flags & 2)) {
        AI_DiagError("AI DEVELOPMENT ERROR: Presentation Wait - In Construction. Talk to an engeneer");
    } else if (!(flags & 4) && (flags & 0x10)) {
        AI_DiagError("AI DEVELOPMENT ERROR: Presentation Wait Fight - In Construction. Talk to an engeneer");
    }
}

// Entering the assigned zone counts once, until LeaveZone clears mb_InZone. The director then
// takes the enemy off its target's attackers.
void EnemyBrain_fn_EnterZone(OBJ_tdst_GameObject* enemy, uint32_t zone_key) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    if (zone_key == Ref(EnemyBrain_mk_ZoneKey) && Int(EnemyBrain_mb_InZone) == 0) {
        Int(EnemyBrain_mb_InZone) = 1;
        Float(EnemyBrain_mf_ZoneTime) = Now();
        if (OBJ_tdst_GameObject* target = Live(Ref(EnemyBrain_mo_Target))) {
            if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_RemoveAttackerOf(director, target, Me());
        }
        Int(EnemyBrain_mb_HurtSeen) = 0;
    } else if (zone_key == kDeathZone) {
        AI_EvalFunc_OBJStatusFlag200000Set_C(enemy, 1);
        EnemyBrain_fn_Die(enemy, 1);
    }
}

// Leaving a zone other than the assigned one is ignored, as is leaving without having entered.
// Otherwise the zone state is reset and the enemy is again taken off its target's attackers.
void EnemyBrain_fn_LeaveZone(OBJ_tdst_GameObject* enemy, uint32_t zone_key) {
    AI_ProcedureContext context(enemy);
    if (!Enter()) return;
    if (zone_key != Ref(EnemyBrain_mk_ZoneKey) || Int(EnemyBrain_mb_InZone) != 1) return;
    Int(EnemyBrain_mb_InZone) = 0;
    Float(EnemyBrain_mf_ZoneTime) = 0.0f;
    if (OBJ_tdst_GameObject* target = Live(Ref(EnemyBrain_mo_Target))) {
        if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_RemoveAttackerOf(director, target, Me());
    }
}
