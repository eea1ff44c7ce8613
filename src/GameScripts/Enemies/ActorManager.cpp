/*
 * Registers actors by group in rows of references, sends hurt messages to the active ones inside a
 * volume, pushes group 1 away from a point, and keeps a word of 32 group flags across saves. The
 * procedures first make the manager current, because the row and count helpers work on the current
 * variables. Each row is packed, used slots first, and its count says how far to read. The start
 * track installs message handling and the removal callback and loads the flags; a save message or
 * the removal writes them back.
 */
#include "GameScripts/Enemies/ActorManager.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainIdentity.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Enemies/EnemyBrainUpkeep.h"
#include "GameScripts/LevelContent/IO_HurtZone.h"
#include "GameScripts/LevelContent/IO_Traps.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace enemybrain;

namespace {

// These places index both kRefs and the resolved values in g_tracks, so the two lists must keep
// the same order; kCount sizes them.
enum : int { kSelf, kGameState, kMessages, kOnRemoved, kDelay, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, Actor_Manager_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_Function, Actor_Manager_C_Key_trk_Messages},
    {AI_REF_Function, Actor_Manager_C_Key_trk_OnRemoved},
    {AI_REF_Function, Actor_Manager_C_Key_trk_Delay},
};
// Tracks that read aul_Values call AI_TrackRefresh first; a new track that uses them must do the
// same.
AI_tdst_RefCache<kCount> g_tracks{kRefs, {}};

constexpr int32_t kRows = Actor_Manager_C_SlotCount;

bool ValidGroup(int32_t group) { return group >= 0 && group < Actor_Manager_C_GroupCount; }

// Gives a reference into the current variables, so it needs the manager's context and a group
// already checked. row_data picks the active or the inactive rows.
uint32_t& Slot(int32_t row_data, int32_t group, int32_t slot) {
    return Ref(Actor_Manager_SlotOffset(row_data, group, slot));
}
// Returned by reference so that AddActor and TakeOut change the kept count itself.
int32_t& ActiveCount(int32_t group) { return Elem<int32_t>(Actor_Manager_mi_ActiveCount_Data, group); }
int32_t& InactiveCount(int32_t group) { return Elem<int32_t>(Actor_Manager_mi_InactiveCount_Data, group); }

// A count as a loop bound: never past the row, never negative.
int32_t Bound(int32_t count) { return count < 0 ? 0 : count > kRows ? kRows : count; }

// The slot of the row that holds the actor (compared resolved); -1 none.
int32_t Find(int32_t row_data, int32_t group, int32_t count, uint32_t resolved) {
    // Stops at the count and not at the first empty slot, which is right only while the row is
    // packed. Both sides are compared resolved, so the form in which a reference was kept does not
    // matter.
    for (int32_t i = 0; i < Bound(count); ++i)
        if (AI_MainActorResolve(Slot(row_data, group, i)) == resolved) return i;
    return -1;
}

// Takes slot i out of a packed row: the last used slot fills it.
void TakeOut(int32_t row_data, int32_t group, int32_t& count, int32_t i) {
    // With 4 actors and i = 1, slot 3 is copied to slot 1, slot 3 is cleared and the count becomes
    // 3. With one actor, its slot is just cleared. The order of the row is not kept.
    const int32_t last = Bound(count) - 1;
    int32_t clear = i;
    if (count > 1) {
        Slot(row_data, group, i) = Slot(row_data, group, last);
        clear = last;
    }
    // The freed slot must become 0, because AddActor finds room by looking for a zero slot.
    Slot(row_data, group, clear) = 0;
    --count;
}

AI_Instance* GameStateVars(uint32_t cached) { return CachedInstance(cached); }

}  // namespace

void Actor_Manager_fn_AddActor(OBJ_tdst_GameObject* manager, int32_t group, uint32_t actor) {
    AI_ProcedureContext context(manager);
    if (!HasVars()) return;
    if (!ValidGroup(group)) {
        AI_DiagError("Type Out of Bound");
        return;
    }
    // Resolved once for both duplicate checks; the slot later keeps the reference as it was
    // passed.
    const uint32_t resolved = AI_MainActorResolve(actor);
    if (Find(Actor_Manager_mk_ActiveActors_Data, group, ActiveCount(group), resolved) >= 0) {
        AI_DiagError("The Actor is already in the Actor_Manager");
        AI_DiagError("actor");
        return;
    }
    // Within a group an actor stands in one of the two rows at most, so an inactive one is refused
    // too. Other groups are not searched.
    if (Find(Actor_Manager_mk_InactiveActors_Data, group, InactiveCount(group), resolved) >= 0) {
        AI_DiagError("The Actor is already in the Actor_Manager with the inactive actors");
        AI_DiagError("actor");
        return;
    }
    // In a packed row the first zero slot is the one at the count, so filling it and adding 1
    // keeps the row packed.
    for (int32_t i = 0; i < kRows; ++i) {
        uint32_t& slot = Slot(Actor_Manager_mk_ActiveActors_Data, group, i);
        if (slot != 0) continue;
        slot = actor;
        ++ActiveCount(group);
        return;
    }
    AI_DiagError("The {Actor_Manager} is FULL. No more actor can be added");
}

void Actor_Manager_fn_RemoveActor(OBJ_tdst_GameObject* manager, int32_t group, uint32_t actor) {
    AI_ProcedureContext context(manager);
    if (!HasVars()) return;
    // Callers pass 0 to 2; any other group would index past the rows.
    if (!ValidGroup(group)) {
        AI_DiagError("Type Out of Bound");
        return;
    }
    // The active row is searched first, then the inactive one; an actor found in neither is
    // ignored without a report.
    const uint32_t resolved = AI_MainActorResolve(actor);
    int32_t i = Find(Actor_Manager_mk_ActiveActors_Data, group, ActiveCount(group), resolved);
    if (i >= 0) {
        TakeOut(Actor_Manager_mk_ActiveActors_Data, group, ActiveCount(group), i);
        return;
    }
    i = Find(Actor_Manager_mk_InactiveActors_Data, group, InactiveCount(group), resolved);
    if (i >= 0) TakeOut(Actor_Manager_mk_InactiveActors_Data, group, InactiveCount(group), i);
}

void Actor_Manager_fn_bGetGroupFlag(OBJ_tdst_GameObject* manager, int32_t* out, int32_t n) {
    AI_ProcedureContext context(manager);
    *out = 0;
    if (!HasVars()) return;
    // The result is the masked bit itself, not 1: n = 3 gives 8 when set. Callers should test for
    // nonzero, since bit 31 comes out negative. n wraps at 32, so 33 reads bit 1.
    const uint32_t mask = 1u << (static_cast<uint32_t>(n) & 31u);
    *out = static_cast<int32_t>(static_cast<uint32_t>(Int(Actor_Manager_mi_GroupFlags)) & mask);
}

void Actor_Manager_fn_SetGroupFlag(OBJ_tdst_GameObject* manager, int32_t n, int32_t on) {
    AI_ProcedureContext context(manager);
    if (!HasVars()) return;
    const uint32_t mask = 1u << (static_cast<uint32_t>(n) & 31u);
    uint32_t flags = static_cast<uint32_t>(Int(Actor_Manager_mi_GroupFlags));
    // Changes one bit and leaves the others: flags 5 with n = 1 on become 7. The factory data is
    // not touched until SaveGroupFlags runs.
    flags = on ? flags | mask : flags & ~mask;
    Int(Actor_Manager_mi_GroupFlags) = static_cast<int32_t>(flags);
}

void Actor_Manager_fn_LoadGroupFlags(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    if (!HasVars()) return;
    const uint32_t key = Ref(Actor_Manager_mi_GroupFlagsKey);
    // A key of all ones means no entry is assigned. In that case, or when the entry cannot be
    // selected, the flags keep their present value.
    if (key == 0xFFFFFFFFu || !AI_EvalFunc_FACTSelect_C(key)) return;
    // Only an entry that holds an integer gives one.
    if (!AI_EvalFunc_FACTFlagTest_C(0x20)) return;
    Int(Actor_Manager_mi_GroupFlags) = AI_EvalFunc_FACTIntGet_C();
}

void Actor_Manager_fn_SaveGroupFlags(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    if (!HasVars()) return;
    const uint32_t key = Ref(Actor_Manager_mi_GroupFlagsKey);
    if (key == 0xFFFFFFFFu) return;
    // The entry must be selected before the write, which goes to the selected entry; it is created
    // on the first save.
    AI_EvalFunc_FACTSelectOrCreate_C(key);
    AI_EvalFunc_FACTIntSet_C(Int(Actor_Manager_mi_GroupFlags));
}

void Actor_Manager_fn_iHitActorsInVolume(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* volume) {
    AI_ProcedureContext context(manager);
    *out = 0;
    if (!HasVars() || !volume) return;
    // Held for the whole loop so that the rows are read from the manager's variables whatever the
    // calls inside do to the current instance.
    AI_Instance* self = AI_gpst_CurrentInstance;
    for (int32_t group = 0; group < Actor_Manager_C_GroupCount; ++group) {
        for (int32_t i = 0; i < Bound(Elem<int32_t>(self, Actor_Manager_mi_ActiveCount_Data, group)); ++i) {
            const uint32_t word = Var<uint32_t>(self, Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, group, i));
            // A reference with no live object is passed over but stays in its row.
            OBJ_tdst_GameObject* actor = AI_pst_LiveObject(word);
            if (!actor) continue;
            MATH_tdst_Vector p = Position(actor);
            // Only the actor's position is tested, not its extent. *out counts the actors that
            // were sent a message.
            if (!AI_EvalFunc_COLPointInBVTest_C(volume, &p)) continue;
            AI_Message m{};
            // Hurt zones and traps build their own message; any other volume
            // sends a bare hurt.
            if (IO_HurtZone_bIsHurtZone(volume)) IO_HurtZone_fn_BuildHurtMessage(volume, &m, actor);
            else if (IO_Traps_bIsTrap(volume)) IO_Traps_fn_BuildHurtMessage(volume, &m, actor);
            else m = LevelObj_Message(1, 0, volume);
            AI_EvalFunc_MSGSend_C(actor, &m);
            ++*out;
        }
    }
}

void Actor_Manager_fn_Repulse_At(OBJ_tdst_GameObject* manager, uint32_t skip, const MATH_tdst_Vector* centre,
                                 float radius, float duration, float speed, float low, float high) {
    AI_ProcedureContext context(manager);
    if (!HasVars() || !centre) return;
    AI_Instance* self = AI_gpst_CurrentInstance;
    constexpr int32_t kEnemies = 1;
    const MATH_tdst_Vector c = *centre;
    for (int32_t i = 0; i < Bound(Elem<int32_t>(self, Actor_Manager_mi_ActiveCount_Data, kEnemies)); ++i) {
        const uint32_t word = Var<uint32_t>(self, Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, kEnemies, i));
        // skip is compared with the word as kept, not resolved, so the caller must pass the same
        // form that was given to AddActor.
        if (word == 0 || word == skip) continue;
        OBJ_tdst_GameObject* actor = AI_pst_LiveObject(word);
        if (!actor) continue;
        const MATH_tdst_Vector d = Sub(Position(actor), c);
        // The height band is relative to the centre and excludes its ends: low -1 and high 2 take
        // an actor 1.9 above, but not one exactly 2 above.
        if (!(low < d.z && d.z < high)) continue;
        // Horizontal distance only, compared squared to spare a root. With radius 5, an offset of
        // 3 and 4 gives 25, which is not below 25, so that actor is left out.
        if (!(d.x * d.x + d.y * d.y < radius * radius)) continue;
        // Within the band d has a horizontal part unless it stands at the
        // centre itself: such an actor has no way out and is left alone.
        const MATH_tdst_Vector direction = Normalised(Horizontal(d));
        if (IsNull(direction)) continue;
        // Only brain objects can be pushed; another kind is reported and the loop goes on.
        if (EnemyBrain_IsBrainObject(actor)) {
            EnemyBrain_fn_StartPush(actor, &direction, duration, speed);
        } else {
            AI_DiagError("AI Error: {fn_Repulse_At} Unsupported Actor. ");
            AI_DiagError("actor");
        }
    }
}

int32_t Actor_Manager_trk_Init() {
    AI_TrackRefresh(g_tracks);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_AISortPrioritySet_C(me, 30);
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0, 0x4000);
    if (HasVars()) {
        // AddActor takes a slot only when it holds 0, so the active rows must be cleared before
        // the first actor joins.
        for (int32_t group = 0; group < Actor_Manager_C_GroupCount; ++group)
            for (int32_t i = 0; i < kRows; ++i) Slot(Actor_Manager_mk_ActiveActors_Data, group, i) = 0;
    }
    if (me != AI_pst_LiveObject(g_tracks.aul_Values[kSelf])) AI_DiagError("");
    if (AI_Instance* gs = GameStateVars(g_tracks.aul_Values[kGameState])) Var<int32_t>(gs, GameState_mi_ActorManagerPresent) = 1;
    return AI_C_CodeCompiledEnd;
}

int32_t Actor_Manager_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Message m{};
    // Takes messages until none is left; those of another type or id are consumed without effect.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type != 7 || m.i_Id != 1) continue;
        // A save asked by the manager itself is not one to follow.
        if (AI_MainActorResolve(m.pst_Sender.address()) == RefOf(me)) continue;
        Actor_Manager_fn_SaveGroupFlags(me);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Actor_Manager_trk_Start() {
    AI_TrackRefresh(g_tracks);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // When the function cannot be found, track 0 is cleared so that no earlier one goes on running
    // there.
    if (AI_Function* messages = ModelFunction(g_tracks.aul_Values[kMessages])) {
        AI_EvalFunc_AITrackSet_C(0, messages);
    } else {
        AI_EvalFunc_AITrackClear_C(0);
    }
    if (AI_Function* removed = ModelFunction(g_tracks.aul_Values[kOnRemoved]))
        AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, removed);
    // Without a saved integer the flags word stays as it was.
    Actor_Manager_fn_LoadGroupFlags(me);
    return AI_C_CodeCompiledEnd;
}

int32_t Actor_Manager_trk_OnRemoved() {
    AI_TrackRefresh(g_tracks);
    if (AI_Instance* gs = GameStateVars(g_tracks.aul_Values[kGameState])) Var<int32_t>(gs, GameState_mi_ActorManagerPresent) = 0;
    // Saves changes made since the last save message, even when the game state could not be
    // reached.
    Actor_Manager_fn_SaveGroupFlags(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t Actor_Manager_trk_StartDelay() {
    AI_TrackRefresh(g_tracks);
    if (HasVars()) Float(Actor_Manager_mf_DelayStart) = Now();
    // The track replaces itself after stamping the time; if it stayed, each further run would
    // overwrite the start time.
    if (AI_Function* delay = ModelFunction(g_tracks.aul_Values[kDelay])) {
        AI_EvalFunc_AITrackCurChange_C(delay);
    } else {
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Actor_Manager_trk_Delay() { return AI_C_CodeCompiledEnd; }
