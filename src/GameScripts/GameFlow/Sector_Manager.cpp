/*
 * Watches a list of level zones and reports when main actors enter or leave them. Other code
 * registers actors, zones and listeners through the fn_ procedures; on each pass the watch track
 * tests the zones against those actors, messages a zone whose occupancy changed and passes the
 * change on to the listeners. Tracks and procedures work on one variable block, that of the
 * running object, so each procedure first opens a context on the manager it was given and then
 * asks Manager() for the block. Manager() also refreshes the reference cache, so it has to come
 * before any use of g_refs or of the list accessors.
 */
#include "GameScripts/GameFlow/Sector_Manager.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Sector.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_ZoneStates", Sector_Manager_mi_ZoneStates_Data - 4, T::Int, Sector_Manager_C_Zones},
    {"mi_SaveLock", Sector_Manager_mi_SaveLock, T::Int},
    {"mb_Enabled", Sector_Manager_mb_Enabled, T::Int},
    {"mi_ActorCount", Sector_Manager_mi_ActorCount, T::Int},
    {"mi_ZoneCount", Sector_Manager_mi_ZoneCount, T::Int},
    {"mo_Zones", Sector_Manager_mo_Zones_Data - 4, T::Object, Sector_Manager_C_Zones},
    {"mo_Actors", Sector_Manager_mo_Actors_Data - 4, T::Object, Sector_Manager_C_Actors},
    {"mi_SaveLockCopy", Sector_Manager_mi_SaveLockCopy, T::Int},
    {"mo_Listeners", Sector_Manager_mo_Listeners_Data - 4, T::Object, Sector_Manager_C_Listeners},
};
// clang-format on

enum : int { kGameState, kSectorModel, kWatch, kIgnore, kOnRemove, kRefCount };
// Entries must stand in the order of the enum, since the resolved values are read back by its
// constants. A missing entry would still compile and leave a zeroed reference at the end.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_Model, Sector_C_ModelKey},
    {AI_REF_Function, Sector_Manager_C_Key_trk_WatchZones},
    {AI_REF_Function, Sector_Manager_C_Key_trk_IgnoreMessages},
    {AI_REF_Function, Sector_Manager_C_Key_trk_OnRemove},
};
// Tracks and procedures share one cache: every way in refreshes it.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The running manager's block, refreshed; null when the object has none.
AI_Instance* Manager() {
    // The refresh runs even when the block turns out to be null, so g_refs is current after this
    // call either way.
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(Sector_Manager_C_BufferSize);
}

// These four return references into the running manager's block, so they can be read and assigned.
// They need a non-null Manager() first and an index the caller has already bounded. An object word
// of 0 marks an empty slot.
int32_t& ZoneState(int32_t i) { return Elem<int32_t>(Sector_Manager_mi_ZoneStates_Data, i); }
uint32_t& Zone(int32_t i) { return Elem<uint32_t>(Sector_Manager_mo_Zones_Data, i); }
uint32_t& Actor(int32_t i) { return Elem<uint32_t>(Sector_Manager_mo_Actors_Data, i); }
uint32_t& Listener(int32_t i) { return Elem<uint32_t>(Sector_Manager_mo_Listeners_Data, i); }

// The counts come from the level data: as loop bounds they never reach past
// their lists, and a negative count counts as none.
int32_t Bounded(int32_t offset, int32_t capacity) {
    // With a capacity of 75, a stored count of 80 gives 75 and a stored -1 gives 0; the stored
    // value itself is not corrected.
    const int32_t n = Int(offset);
    return n < 0 ? 0 : n > capacity ? capacity : n;
}
int32_t ZoneCount() { return Bounded(Sector_Manager_mi_ZoneCount, Sector_Manager_C_Zones); }
int32_t ActorCount() { return Bounded(Sector_Manager_mi_ActorCount, Sector_Manager_C_Actors); }

// Looks only at the counted zones and returns the index or -1. The stored word is resolved before
// the comparison but the argument is not, so callers pass RefOf of the object.
int32_t FindZone(uint32_t word) {
    for (int32_t i = 0; i < ZoneCount(); ++i)
        if (AI_MainActorResolve(Zone(i)) == word) return i;
    return -1;
}

// Searches all five slots rather than the counted ones, so an actor sitting past the count is
// still found. Empty slots are skipped before resolving.
int32_t FindActor(uint32_t word) {
    for (int32_t i = 0; i < Sector_Manager_C_Actors; ++i)
        if (Actor(i) != 0 && AI_MainActorResolve(Actor(i)) == word) return i;
    return -1;
}

void SetGameStateFlag(int32_t value) {
    // Does nothing when the game state word cannot be reached. The object comes from g_refs, so a
    // refresh must have run first.
    if (int32_t* w = CAM_pi_GameStateWord(g_refs.aul_Values[kGameState], GameState_mi_SectorManagerPresent)) *w = value;
}

// Is the actor one the zone leaves out (bit 1 the hero, bit 2 the companion)?
bool Excluded(OBJ_tdst_GameObject* actor, int32_t excluded) {
    // The two bits are independent: a value of 3 leaves out both main actors, 0 leaves out
    // neither.
    if ((excluded & 1) && actor == AI_MainActorObject(1)) return true;
    if ((excluded & 2) && actor == AI_MainActorObject(2)) return true;
    return false;
}

}  // namespace

// For the arrays, kVars gives the offset of the dimension word, hence the - 4: the zone states are
// listed at 0x000 while their elements start at 0x004. The listeners' three words end at 0x298 +
// 12 = 0x2a4, which is the buffer size, so a longer list needs a larger buffer too.
const AI_tdst_ModelLayout Sector_Manager_gst_Layout = {"Sector_Manager", 0, Sector_Manager_C_BufferSize, kVars};

int32_t Sector_Manager_trk_IgnoreMessages() {
    AI_DiagTrace(98, "");
    AI_Message m{};
    // Taking a message is the whole work, so the body is empty; the loop ends when the box has
    // none left.
    while (AI_TakeNewestMessage(AI_gpst_CurrentGameObject, &m)) {
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Sector_Manager_trk_Start() {
    if (!Manager()) return AI_C_CodeCompiledEnd;
    if (Int(Sector_Manager_mb_Enabled) != 0) {
        // When the watch function does not resolve, the current track is left as it is.
        if (AI_Function* watch = ModelFunction(g_refs.aul_Values[kWatch])) AI_EvalFunc_AITrackCurChange_C(watch);
    } else {
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}

// Compares the occupancy found now with the stored zone state and sends messages only on a change.
// State 0 with an actor inside becomes 1 and sends 110; state 1 with nobody inside becomes 0 and
// sends 111; the other combinations send nothing.
int32_t Sector_Manager_trk_WatchZones() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Manager()) return AI_C_CodeCompiledEnd;
    // Only the first slot is tested while there is no second main actor, and the first two
    // otherwise. Actors registered in slots 2 to 4 are not tested here.
    const int32_t actors = AI_MainActorObject(2) ? 2 : 1;
    const uint32_t sector_model = g_refs.aul_Values[kSectorModel];
    for (int32_t i = 0; i < ZoneCount(); ++i) {
        OBJ_tdst_GameObject* zone = AI_pst_LiveObject(Zone(i));
        // A zone without a live object is passed over before the leave test, so its stored state
        // stays as it was.
        if (!zone) continue;
        bool inside = false;
        // An object of another model is never tested for actors and counts as empty, so a state of
        // 1 left on it is still closed with a 111 below.
        if (LevelObj_bModelIs(zone, sector_model)) {
            // Starts at 0 so that nobody is left out unless the sector says so.
            int32_t excluded = 0;
            Sector_fn_iGetExcludedActors(zone, &excluded);
            for (int32_t a = 0; a < actors && a < Sector_Manager_C_Actors; ++a) {
                OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Actor(a));
                if (!actor || Excluded(actor, excluded)) continue;
                if (!AI_EvalFunc_COLPosInBVTest_C(zone, actor)) continue;
                // One actor inside is enough. If the first actor walks out while the second stays,
                // the loop still ends with inside true, so no 111 goes out until both are gone.
                inside = true;
                if (ZoneState(i) == 0) {
                    AI_Message m = LevelObj_Message(110, 0, me);
                    // The entry message carries the actor that was found first; the leave message
                    // names none.
                    m.pst_Object2 = actor;
                    AI_EvalFunc_MSGSend_C(zone, &m);
                    // The state is stored before the listeners hear of the change, and it is what
                    // keeps the next pass from sending 110 again.
                    ZoneState(i) = 1;
                    Sector_Manager_fn_NotifyListeners(me, i, Sector_Manager_C_IdEntered);
                }
                break;
            }
        }
        if (!inside && ZoneState(i) == 1) {
            AI_Message m = LevelObj_Message(111, 0, me);
            AI_EvalFunc_MSGSend_C(zone, &m);
            ZoneState(i) = 0;
            Sector_Manager_fn_NotifyListeners(me, i, Sector_Manager_C_IdLeft);
        }
    }
    AI_DiagTrace(98, "");
    return AI_C_CodeCompiledEnd;
}

int32_t Sector_Manager_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_AISortPrioritySet_C(me, 0);
    if (!Manager()) return AI_C_CodeCompiledEnd;
    // Clears all 75 entries whatever the count says, each zone together with its state. The
    // listeners, the save lock and the enabled flag are not touched.
    for (int32_t i = 0; i < Sector_Manager_C_Zones; ++i) {
        Zone(i) = 0;
        ZoneState(i) = 0;
    }
    for (int32_t i = 0; i < Sector_Manager_C_Actors; ++i) Actor(i) = 0;
    // Needs the refresh done in Manager(), because the game state object is looked up through
    // g_refs.
    SetGameStateFlag(1);
    return AI_C_CodeCompiledEnd;
}

int32_t Sector_Manager_trk_InitTracks() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Manager()) return AI_C_CodeCompiledEnd;
    if (AI_Function* ignore = ModelFunction(g_refs.aul_Values[kIgnore])) AI_EvalFunc_AITrackSet_C(0, ignore);
    // The manager registers the callback on itself, for event 6. A function that does not resolve
    // is skipped without affecting the other one.
    if (AI_Function* removed = ModelFunction(g_refs.aul_Values[kOnRemove]))
        AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, removed);
    return AI_C_CodeCompiledEnd;
}

int32_t Sector_Manager_trk_OnRemove() {
    // Refreshes directly instead of calling Manager(), since only g_refs is needed: the flag is
    // cleared even if the object has no variables.
    AI_ProcedureRefresh(g_refs, g_stamp);
    SetGameStateFlag(0);
    return AI_C_CodeCompiledEnd;
}

void Sector_Manager_fn_AddObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object) {
    // The context must be opened before Manager(), which looks up the block of the running object
    // and not of the argument.
    AI_ProcedureContext context(manager);
    if (!Manager() || !object) return;
    const uint32_t word = RefOf(object);
    // An actor may be listed only once; a second attempt is reported and changes nothing.
    if (FindActor(word) >= 0) {
        AI_DiagError("The object already exist in {Sector_Manager}");
        return;
    }
    if (Int(Sector_Manager_mi_ActorCount) >= Sector_Manager_C_Actors) {
        AI_DiagError("The {Sector_Manager} is FULL. No more IO can be added");
        return;
    }
    // Takes the first hole, which need not be the slot at the count.
    for (int32_t i = 0; i < Sector_Manager_C_Actors; ++i) {
        if (Actor(i) != 0) continue;
        Actor(i) = word;
        // Counts up from the bounded value, so a stored -2 becomes 1 and not -1.
        Int(Sector_Manager_mi_ActorCount) = ActorCount() + 1;
        return;
    }
    // Reached when the count still left room but all five slots were occupied.
    AI_DiagError("The {Sector_Manager} is FULL. No more IO can be added");
}

void Sector_Manager_fn_RemoveObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(manager);
    if (!Manager()) return;
    // A null object becomes index -1 and is reported like an unlisted one.
    const int32_t i = object ? FindActor(RefOf(object)) : -1;
    const int32_t count = ActorCount();
    if (i < 0 || count == 0) {
        AI_DiagError("The object does not exist in {Sector_Manager}");
        return;
    }
    // Slots past the count (a count the level data set too low) are only
    // cleared, never filled from below.
    const int32_t last = count - 1;
    // Keeps the counted entries packed. With three actors, removing slot 0 copies slot 2 into it,
    // clears slot 2 and leaves a count of 2. Order is not preserved, and WatchZones tests only the
    // leading slots.
    if (i < last) {
        Actor(i) = Actor(last);
        Actor(last) = 0;
    } else {
        Actor(i) = 0;
    }
    Int(Sector_Manager_mi_ActorCount) = last;
}

void Sector_Manager_fn_AddZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone) {
    AI_ProcedureContext context(manager);
    if (!Manager() || !zone) return;
    const uint32_t word = RefOf(zone);
    // Unlike a repeated actor, a zone already listed is ignored without an error.
    if (FindZone(word) >= 0) return;
    const int32_t count = ZoneCount();
    // This test keeps the write below inside the list: at a count of 75, index 75 would lie past
    // the last slot.
    if (Int(Sector_Manager_mi_ZoneCount) >= Sector_Manager_C_Zones) {
        AI_DiagError("Zone array is full. Resize the array for more zone");
        return;
    }
    Zone(count) = word;
    // An actor already standing in the new zone therefore produces a normal entry on the next
    // watch pass.
    ZoneState(count) = 0;
    Int(Sector_Manager_mi_ZoneCount) = count + 1;
}

void Sector_Manager_fn_RemoveZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone) {
    AI_ProcedureContext context(manager);
    if (!Manager() || !zone) return;
    const int32_t count = ZoneCount();
    if (count == 0) return;
    const int32_t i = FindZone(RefOf(zone));
    if (i < 0) return;
    const int32_t last = count - 1;
    // The state has to travel with its zone. Were only the object moved, an occupied zone could
    // take over a 0 and be entered twice, or an empty one a 1 and be left without an entry.
    if (i != last) {
        Zone(i) = Zone(last);
        ZoneState(i) = ZoneState(last);
    }
    Zone(last) = 0;
    ZoneState(last) = 0;
    Int(Sector_Manager_mi_ZoneCount) = last;
}

void Sector_Manager_fn_AddListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(manager);
    if (!Manager() || !object) return;
    // Listeners have no count, so all slots are checked for a duplicate first and only then is a
    // hole looked for. With the three slots taken, the object is not added and nothing is
    // reported.
    const uint32_t word = RefOf(object);
    for (int32_t i = 0; i < Sector_Manager_C_Listeners; ++i)
        if (Listener(i) != 0 && AI_MainActorResolve(Listener(i)) == word) return;
    for (int32_t i = 0; i < Sector_Manager_C_Listeners; ++i) {
        if (Listener(i) != 0) continue;
        Listener(i) = word;
        return;
    }
}

void Sector_Manager_fn_RemoveListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(manager);
    if (!Manager() || !object) return;
    const uint32_t word = RefOf(object);
    for (int32_t i = 0; i < Sector_Manager_C_Listeners; ++i) {
        if (Listener(i) == 0 || AI_MainActorResolve(Listener(i)) != word) continue;
        // The hole stays where it is; NotifyListeners skips it and the next AddListener can fill
        // it.
        Listener(i) = 0;
        return;
    }
}

void Sector_Manager_fn_NotifyListeners(OBJ_tdst_GameObject* manager, int32_t zone_index, int32_t id) {
    AI_ProcedureContext context(manager);
    // The index is checked against the list's capacity, not the count; an empty slot within it is
    // expected to drop out at the live-object test below.
    if (!Manager() || zone_index < 0 || zone_index >= Sector_Manager_C_Zones) return;
    OBJ_tdst_GameObject* zone = AI_pst_LiveObject(Zone(zone_index));
    if (!zone) return;
    // Preset to -1, so a zone that supplies no number is treated like one whose number is -1.
    int32_t number = -1;
    Sector_fn_iGetNumber(zone, &number);
    if (number == -1) return;
    AI_Message m = LevelObj_Message(2, id, manager);
    m.i_Param = number;
    for (int32_t i = 0; i < Sector_Manager_C_Listeners; ++i)
        if (Listener(i) != 0) LevelObj_Send(Listener(i), m);
}

// The result is always written: 0 stands in when the object has no manager variables, so it cannot
// be told from a free lock.
void Sector_Manager_fn_iGetSaveLock(OBJ_tdst_GameObject* manager, int32_t* out) {
    AI_ProcedureContext context(manager);
    *out = Manager() ? Int(Sector_Manager_mi_SaveLock) : 0;
}

void Sector_Manager_fn_iGetSaveLockCopy(OBJ_tdst_GameObject* manager, int32_t* out) {
    AI_ProcedureContext context(manager);
    *out = Manager() ? Int(Sector_Manager_mi_SaveLockCopy) : 0;
}

void Sector_Manager_fn_SetSaveLock(OBJ_tdst_GameObject* manager, int32_t value) {
    AI_ProcedureContext context(manager);
    if (!Manager()) return;
    // The lock and its copy are changed together here; code that writes just one of them would
    // make the two getters disagree.
    Int(Sector_Manager_mi_SaveLock) = value;
    Int(Sector_Manager_mi_SaveLockCopy) = value;
}
