/*
 * Runs a bird attack zone as tracks on the zone's object that share its variable block. The
 * message track takes in birds from a spawner and keeps the watched actor current. Track 2
 * switches between waiting and active: waiting sends birds in once the actor is inside a volume,
 * and active tops up the attackers and goes back to waiting when the actor leaves. Orders reach
 * the birds as messages, while a bird that leaves is struck from the lists, reported to the
 * spawner and made to forget the zone. The cached references are refreshed before a bird's model
 * is tested or a track is set.
 */
#include "GameScripts/Director/DrellBirdZone.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/DrellBirdZoneLayout.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mb_Enabled", DrellBirdZone_mb_Enabled, T::Int},
    {"mo_Spawner", DrellBirdZone_mo_Spawner, T::Object},
    {"mao_Attacking", DrellBirdZone_mao_Attacking, T::Object, DrellBirdZone_C_Birds},
    {"mi_AttackingCount", DrellBirdZone_mi_AttackingCount, T::Int},
    {"mv_AttackOffset", DrellBirdZone_mv_AttackOffset, T::Vector},
    {"mao_AttackSlots", DrellBirdZone_mao_AttackSlots, T::Object, DrellBirdZone_C_AttackSlots},
    {"mi_BirdSlots", DrellBirdZone_mi_BirdSlots, T::Int},
    {"mi_AttackLimit", DrellBirdZone_mi_AttackLimit, T::Int},
    {"mi_HandedOver", DrellBirdZone_mi_HandedOver, T::Int},
    {"mi_BirdValue", DrellBirdZone_mi_BirdValue, T::Int},
    {"mao_Birds", DrellBirdZone_mao_Birds, T::Object, DrellBirdZone_C_Birds},
    {"mai_SlotValues", DrellBirdZone_mai_SlotValues, T::Int, DrellBirdZone_C_Birds},
    {"mo_Watched", DrellBirdZone_mo_Watched, T::Object},
    {"mao_Volumes", DrellBirdZone_mao_Volumes, T::Object, DrellBirdZone_C_Volumes},
};
// clang-format on

constexpr float kAttack = 1.0f;
constexpr float kHoldBack = 3.0f;
constexpr float kHandedBirdValue = 10.0f;
constexpr int32_t kRemovalEvent = 6;

// Indices into kRefs and g_refs, so the entries of kRefs must keep this order.
enum : int { kBirdModel, kActive, kWaiting, kOnRemove, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Model, DrellBird_C_ModelKey},
    {AI_REF_Function, DrellBirdZone_C_Key_trk_Active},
    {AI_REF_Function, DrellBirdZone_C_Key_trk_Waiting},
    {AI_REF_Function, DrellBirdZone_C_Key_trk_OnRemove},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The offsets fit only a block of the zone's layout, so this is tested before the block is read or
// written.
bool IsZone() { return HasVarsOfSize(DrellBirdZone_C_VarBufferSize); }
OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
// These return references into the running object's block, so a procedure must set its context to
// the zone first. The index is not checked here.
uint32_t& Attacking(int32_t k) { return Elem<uint32_t>(DrellBirdZone_mao_Attacking_Data, k); }
uint32_t& AttackSlot(int32_t k) { return Elem<uint32_t>(DrellBirdZone_mao_AttackSlots_Data, k); }
uint32_t& Bird(int32_t k) { return Elem<uint32_t>(DrellBirdZone_mao_Birds_Data, k); }
// The bird slots the level data gives, within the ten the zone has.
int32_t Slots() { return std::clamp(Int(DrellBirdZone_mi_BirdSlots), 0, DrellBirdZone_C_Birds); }
bool Enabled() { return Int(DrellBirdZone_mb_Enabled) != 0; }

bool IsDrellBird(const OBJ_tdst_GameObject* o) { return LevelObj_bModelIs(o, g_refs.aul_Values[kBirdModel]); }
// Null for anything but a DrellBird, which keeps DrellBird offsets from being used on another
// model's variables.
AI_Instance* BirdVars(OBJ_tdst_GameObject* o) {
    return IsDrellBird(o) ? LevelObj_pst_VarsOf(o, DrellBird_C_VarBufferSize) : nullptr;
}
// An object without DrellBird variables reads as state 0, which iSendChildrenIn treats as able to
// take an order.
int32_t BirdState(OBJ_tdst_GameObject* o) {
    AI_Instance* b = BirdVars(o);
    return b ? aivars::Int(b, DrellBird_mi_State) : 0;
}

void Order(OBJ_tdst_GameObject* bird, float order) {
    AI_Message m = LevelObj_Message(2, 550, Me());
    m.f_Value1 = order;
    AI_EvalFunc_MSGSend_C(bird, &m);
}

void ClearAttackSlots() {
    for (int32_t k = 0; k < DrellBirdZone_C_AttackSlots; ++k) AttackSlot(k) = 0;
}

// When the function cannot be found the track is cleared, so the previous track does not go on
// running in its place.
void SetTrack2(uint32_t cached) {
    if (AI_Function* f = ModelFunction(cached)) {
        AI_EvalFunc_AITrackSet_C(2, f);
    } else {
        AI_EvalFunc_AITrackClear_C(2);
    }
}

void TellSpawner(OBJ_tdst_GameObject* bird) {
    if (OBJ_tdst_GameObject* spawner = AI_pst_LiveObject(Ref(DrellBirdZone_mo_Spawner)))
        Spawner_ChildActorKilled(spawner, bird);
}

void HandOver(const AI_Message& m) {
    // The sender becomes the spawner even when the message carries no usable bird, and it is the
    // one told of later removals.
    Ref(DrellBirdZone_mo_Spawner) = m.pst_Sender.address();
    OBJ_tdst_GameObject* bird = AI_pst_LiveObject(m.pst_Object2.address());
    if (AI_Instance* b = BirdVars(bird)) {
        const uint32_t zone = RefOf(Me());
        // The counter gives the next place and is not lowered when a bird is removed; ReleaseAll
        // puts it back to 0. With 3 slots and 3 birds taken in, a fourth is refused even after the
        // second has left.
        const int32_t k = Int(DrellBirdZone_mi_HandedOver);
        if (k >= 0 && k < Slots()) {
            AI_DiagTrace(0, "SPAWN");
            Bird(k) = RefOf(bird);
            aivars::Int(b, DrellBird_mi_HitValue) = Int(DrellBirdZone_mi_BirdValue);
            aivars::Ref(b, DrellBird_mo_AttackAnchor) = zone;
            aivars::Int(b, DrellBird_mi_PerchSide) = Elem<int32_t>(DrellBirdZone_mai_SlotValues_Data, k);
            // The hit value above is written even when it is 0, but the bird's life is replaced
            // only for a nonzero value.
            if (Int(DrellBirdZone_mi_BirdValue) != 0) {
                aivars::Float(b, DrellBird_mb_DescentOnDeath) = kHandedBirdValue;
                aivars::Float(b, DrellBird_mf_Life) = kHandedBirdValue;
            }
            Int(DrellBirdZone_mi_HandedOver) = k + 1;
        } else {
            // No room: the bird stays with its spawner but is not the zone's.
            if (aivars::Ref(b, DrellBird_mo_Spawner) == zone) aivars::Ref(b, DrellBird_mo_Spawner) = 0;
            if (aivars::Ref(b, DrellBird_mo_AttackAnchor) == zone) aivars::Ref(b, DrellBird_mo_AttackAnchor) = 0;
        }
    }
    const AI_Instance* self = AI_gpst_CurrentInstance;
    // Starts waiting only when track 2 is empty, so a newly handed bird does not interrupt an
    // attack under way.
    if (!self->apst_Tracks[2]) SetTrack2(g_refs.aul_Values[kWaiting]);
}

}  // namespace

const AI_tdst_ModelLayout DrellBirdZone_gst_Layout = {"DrellBirdZone", DrellBirdZone_C_ModelKey,
                                                      DrellBirdZone_C_VarBufferSize, kVars};

// ------------------------------------------------------------------ procedures
void DrellBirdZone_fn_iSendChildrenIn(OBJ_tdst_GameObject* zone, int32_t* out) {
    *out = 0;
    if (!zone) return;
    AI_ProcedureContext context(zone);
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!IsZone()) return;
    // The order starts as attack and turns to hold once the limit is reached. With limit 2 and
    // birds in states 0, 4, 3, 0, the first is ordered in, the second is skipped, the third counts
    // without an order, the fourth is held back, and *out is 2.
    float order = kAttack;
    int32_t count = 0;
    const int32_t limit = Int(DrellBirdZone_mi_AttackLimit);
    for (int32_t k = 0; k < Slots(); ++k) {
        // The list is cleared and refilled in one pass. This works because count is never above k,
        // so an entry is written at or before the place just cleared and is not wiped later.
        Attacking(k) = 0;
        OBJ_tdst_GameObject* bird = AI_pst_LiveObject(Bird(k));
        if (!bird) continue;
        const int32_t state = BirdState(bird);
        if (state == 4 || state == 6) continue;
        // A bird in state 3 gets no order of either kind, but it still takes an attacking place
        // while the limit is not reached.
        if (state != 3) Order(bird, order);
        if (order == kAttack) {
            Attacking(count) = RefOf(bird);
            ++count;
            if (count >= limit) order = kHoldBack;
        }
    }
    *out = count;
}

void DrellBirdZone_fn_HoldChildren(OBJ_tdst_GameObject* zone) {
    if (!zone) return;
    AI_ProcedureContext context(zone);
    if (!IsZone()) return;
    Int(DrellBirdZone_mi_AttackingCount) = 0;
    for (int32_t k = 0; k < DrellBirdZone_C_Birds; ++k) Attacking(k) = 0;
    // Unlike iSendChildrenIn, this does not look at the bird's state: each live bird in the slots
    // gets the hold order.
    for (int32_t k = 0; k < Slots(); ++k)
        if (OBJ_tdst_GameObject* bird = AI_pst_LiveObject(Bird(k))) Order(bird, kHoldBack);
}

void DrellBirdZone_fn_bIsHeroInside(OBJ_tdst_GameObject* zone, int32_t* out) {
    *out = 0;
    if (!zone) return;
    AI_ProcedureContext context(zone);
    if (!IsZone() || !Enabled()) return;
    OBJ_tdst_GameObject* watched = AI_pst_LiveObject(AI_MainActorResolve(Ref(DrellBirdZone_mo_Watched)));
    // No live watched actor counts as outside, which sends an active zone back to waiting.
    if (!watched) return;
    const MATH_tdst_Vector at = Position(watched);
    for (int32_t k = 0; k < DrellBirdZone_C_Volumes; ++k) {
        OBJ_tdst_GameObject* volume = AI_pst_LiveObject(Elem<uint32_t>(DrellBirdZone_mao_Volumes_Data, k));
        if (volume && AI_EvalFunc_COLPointInBVTest_C(volume, &at)) {
            *out = 1;
            return;
        }
    }
}

void DrellBirdZone_fn_bRemoveChild(OBJ_tdst_GameObject* zone, int32_t* out, OBJ_tdst_GameObject* bird,
                                   int32_t descent) {
    *out = 0;
    if (!zone) return;
    AI_ProcedureContext context(zone);
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!IsZone()) return;
    const uint32_t word = RefOf(bird);
    bool found = false;
    // The search covers all ten places and goes on after a match, because one bird can stand in
    // the bird list, the attacking list and the attack slots at once. A reference of 0 is not
    // searched for, as it would match the empty places.
    for (int32_t k = 0; word && k < DrellBirdZone_C_Birds; ++k) {
        if (Attacking(k) == word) {
            Attacking(k) = 0;
            // The active track tops up while this count is below the limit, so lowering it is what
            // brings in a replacement.
            --Int(DrellBirdZone_mi_AttackingCount);
            found = true;
        }
        if (Bird(k) == word) {
            Bird(k) = 0;
            found = true;
        }
        // The index test must come first: place 4 would lie at 0x0c4 + 16 = 0x0d4, which is
        // mi_BirdSlots.
        if (k < DrellBirdZone_C_AttackSlots && AttackSlot(k) == word) {
            AttackSlot(k) = 0;
            found = true;
        }
    }
    // The spawner is told even when the zone did not hold the bird.
    TellSpawner(bird);
    if (IsDrellBird(bird)) {
        DrellBird_fn_ForgetActor(bird, zone);
        DrellBird_fn_StartDescent(bird, descent);
    }
    *out = found ? 1 : 0;
}

void DrellBirdZone_fn_ReleaseAll(OBJ_tdst_GameObject* zone) {
    if (!zone) return;
    AI_ProcedureContext context(zone);
    if (!IsZone()) return;
    Int(DrellBirdZone_mi_AttackingCount) = 0;
    // Lets the next bird handed over take place 0 again.
    Int(DrellBirdZone_mi_HandedOver) = 0;
    int32_t removed = 0;
    for (int32_t k = 0; k < DrellBirdZone_C_Birds; ++k) {
        // These are pointers, not copies. bRemoveChild zeroes a live bird's entries in all three
        // lists, so a bird listed twice reads as 0 at its second entry and is handed back once.
        uint32_t* entries[3] = {&Attacking(k), &Bird(k), k < DrellBirdZone_C_AttackSlots ? &AttackSlot(k) : nullptr};
        for (uint32_t* entry : entries) {
            if (!entry || !*entry) continue;
            DrellBirdZone_fn_bRemoveChild(zone, &removed, AI_pst_LiveObject(*entry), 0);
            *entry = 0;
        }
    }
    // Removing an attacking bird counts it off; none attacks now.
    Int(DrellBirdZone_mi_AttackingCount) = 0;
}

void DrellBirdZone_fn_HandleMessage(OBJ_tdst_GameObject* zone, const AI_Message* message) {
    if (!zone || !message) return;
    AI_ProcedureContext context(zone);
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!IsZone()) return;
    const AI_Message& m = *message;
    if (m.i_Type == 2 && m.i_Id == 525) {
        int32_t found = 0;
        // The bird itself sends 525, so the sender is the one to remove, and it leaves with a
        // descent.
        DrellBirdZone_fn_bRemoveChild(zone, &found, AI_pst_LiveObject(m.pst_Sender.address()), 1);
    } else if (m.i_Type == 2 && m.i_Id == 526) {
        HandOver(m);
    } else if (m.i_Type == 107) {
        Int(DrellBirdZone_mb_Enabled) = 1;
    } else if (m.i_Type == 110) {
        AI_DiagTrace(0, "DrellBirdZone : message 110");
    } else if (m.i_Type == 111) {
        DrellBirdZone_fn_ReleaseAll(zone);
        // With track 2 cleared no birds are sent in until a new hand-over starts the waiting
        // track. The enabled flag stays as it was.
        AI_EvalFunc_AITrackClear_C(2);
    }
}

// ------------------------------------------------------------------ tracks
int32_t DrellBirdZone_trk_InitCallback() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    // Ties the zone's own removal event to OnRemove. Without the callback the birds would not be
    // made to forget the zone when that event comes.
    if (AI_Function* removed = ModelFunction(g_refs.aul_Values[kOnRemove]))
        AI_EvalFunc_AIEventCallbackAdd_C(Me(), Me(), kRemovalEvent, removed);
    return AI_C_CodeCompiledEnd;
}

int32_t DrellBirdZone_trk_Idle() { return AI_C_CodeCompiledEnd; }

int32_t DrellBirdZone_trk_Messages() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    OBJ_tdst_GameObject* me = Me();
    if (!IsZone()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) DrellBirdZone_fn_HandleMessage(me, &m);
    // Stored again on each run, so the volume test follows a change of main actor.
    Ref(DrellBirdZone_mo_Watched) = RefOf(AI_MainActorObject(1));
    return AI_C_CodeCompiledEnd;
}

int32_t DrellBirdZone_trk_Waiting() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    OBJ_tdst_GameObject* me = Me();
    if (!IsZone() || !AI_EvalFunc_AIFrameSlot11_C(me) || !Enabled()) return AI_C_CodeCompiledEnd;
    int32_t inside = 0;
    DrellBirdZone_fn_bIsHeroInside(me, &inside);
    if (!inside) return AI_C_CodeCompiledEnd;
    int32_t n = 0;
    DrellBirdZone_fn_iSendChildrenIn(me, &n);
    // iSendChildrenIn only returns the number; the caller must store it, since the active track
    // and bRemoveChild work on the stored count.
    Int(DrellBirdZone_mi_AttackingCount) = n;
    ClearAttackSlots();
    if (n > 0) {
        SetTrack2(g_refs.aul_Values[kActive]);
    } else {
        // No bird could be counted as attacking, so the track stops; the next hand-over starts
        // waiting again.
        AI_EvalFunc_AITrackClear_C(2);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t DrellBirdZone_trk_Active() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    OBJ_tdst_GameObject* me = Me();
    if (!IsZone() || !AI_EvalFunc_AIFrameSlot11_C(me) || !Enabled()) return AI_C_CodeCompiledEnd;
    // The whole list is rebuilt, not just the missing place. With limit 2 and birds 0 and 1
    // attacking, losing bird 0 leaves a count of 1; the new pass counts bird 1 again and orders
    // bird 2 in.
    if (Int(DrellBirdZone_mi_AttackingCount) < Int(DrellBirdZone_mi_AttackLimit)) {
        int32_t n = 0;
        DrellBirdZone_fn_iSendChildrenIn(me, &n);
        Int(DrellBirdZone_mi_AttackingCount) = n;
        if (n == 0) AI_EvalFunc_AITrackClear_C(2);
    }
    int32_t inside = 0;
    DrellBirdZone_fn_bIsHeroInside(me, &inside);
    if (!inside) {
        // Holding also sets the stored count to 0, so nothing is left counted as attacking when
        // waiting takes over.
        DrellBirdZone_fn_HoldChildren(me);
        ClearAttackSlots();
        SetTrack2(g_refs.aul_Values[kWaiting]);
    }
    return AI_C_CodeCompiledEnd;
}

// Works from the bird list alone and leaves the attacking list, the attack slots and the counters
// as they are. The birds are let go without a descent.
int32_t DrellBirdZone_trk_OnRemove() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    OBJ_tdst_GameObject* me = Me();
    if (!IsZone()) return AI_C_CodeCompiledEnd;
    for (int32_t k = 0; k < Slots(); ++k) {
        if (!Bird(k)) continue;
        OBJ_tdst_GameObject* bird = AI_pst_LiveObject(Bird(k));
        TellSpawner(bird);
        if (IsDrellBird(bird)) {
            DrellBird_fn_ForgetActor(bird, me);
            DrellBird_fn_StartDescent(bird, 0);
        } else {
            AI_DiagError("DrellBirdZone : a child that is not a DrellBird");
        }
        Bird(k) = 0;
    }
    return AI_C_CodeCompiledEnd;
}
