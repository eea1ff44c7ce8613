/*
 * Keeps three tables in the registry object's variable block: typed objects, packed at the front
 * and counted, and objects with an id and listeners, where a free slot holds 0. A procedure makes
 * the registry current with AI_ProcedureContext, then fetches its block through Registry() before
 * it touches a table. The grab search leaves its point, normal and edge length in the same block
 * for three getters to hand out. The init track empties the type table, marks the registry alive
 * and installs the relay track, which passes message 352 to the listeners; the removal callback
 * takes the mark back.
 */
#include "GameScripts/LevelContent/ObjectRegistry.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/EventChannels/Channel2200.h"
#include "GameScripts/EventChannels/Channel3500.h"
#include "GameScripts/EventChannels/Channel5100.h"
#include "GameScripts/EventChannels/Channel6100.h"
#include "GameScripts/EventChannels/Channel2400.h"
#include "GameScripts/EventChannels/Channel2500.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/IO_Breakable.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Types", ObjectRegistry_mi_Types, T::Int, ObjectRegistry_C_TableSize},
    {"mi_Ids", ObjectRegistry_mi_Ids, T::Int, ObjectRegistry_C_TableSize},
    {"mi_Count", ObjectRegistry_mi_Count, T::Int},
    {"mo_IdObjects", ObjectRegistry_mo_IdObjects, T::Object, ObjectRegistry_C_TableSize},
    {"mo_Listeners", ObjectRegistry_mo_Listeners, T::Object, ObjectRegistry_C_ListenerCount},
    {"mo_TypeObjects", ObjectRegistry_mo_TypeObjects, T::Object, ObjectRegistry_C_TableSize},
    {"mv_GrabPoint", ObjectRegistry_mv_GrabPoint, T::Vector},
    {"mf_EdgeLength", ObjectRegistry_mf_EdgeLength, T::Float},
    {"mv_GrabNormal", ObjectRegistry_mv_GrabNormal, T::Vector},
};
// clang-format on

// The event-channel models whose busy state the registry asks.
constexpr uint32_t kChannelModels[] = {Channel2200_C_Model, Channel2400_C_Model, Channel2500_C_Model,
                                       Channel3500_C_Model, Channel5100_C_Model, Channel6100_C_Model};
// Sizes the busy table and the constant cache below. A new channel model also needs its function
// in kChannelBusy and its line in kProcRefs, both at the same position; a line left out would be
// zero-filled without a compile error.
constexpr int kChannels = int(sizeof kChannelModels / sizeof kChannelModels[0]);
// Each model's own busy answer, in the same order.
void (*const kChannelBusy[kChannels])(OBJ_tdst_GameObject*, int32_t*) = {
    Channel2200_fn_bIsBusy, Channel2400_fn_bIsBusy, Channel2500_fn_bIsBusy,
    Channel3500_fn_bIsBusy, Channel5100_fn_bIsBusy, Channel6100_fn_bIsBusy};

// Cached constants of the procedures.
enum : int { kBoxModel, kChannel0, kProcCount = kChannel0 + kChannels };
// Follows the enum: the box model at 0, then the channel models from kChannel0 on, so channel c is
// found at kChannel0 + c. With six channels that makes seven entries.
const AI_tdst_KeyRef kProcRefs[kProcCount] = {
    {AI_REF_Model, IO_Box_C_ModelKey},     {AI_REF_Model, kChannelModels[0]}, {AI_REF_Model, kChannelModels[1]},
    {AI_REF_Model, kChannelModels[2]},     {AI_REF_Model, kChannelModels[3]}, {AI_REF_Model, kChannelModels[4]},
    {AI_REF_Model, kChannelModels[5]},
};
AI_tdst_RefCache<kProcCount> g_proc{kProcRefs, {}};
uint32_t g_proc_stamp = 0xFFFFFFFFu;

// Cached constants of the tracks.
enum : int { kSelf, kGameState, kRelay, kOnRemoved, kTrackCount };
const AI_tdst_KeyRef kTrackRefs[kTrackCount] = {
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_Function, ObjectRegistry_C_Key_trk_Relay},
    {AI_REF_Function, ObjectRegistry_C_Key_trk_OnRemoved},
};
// Refreshed at the start of the init and removal tracks, which read it. The relay track uses none
// of these values and so does not refresh them.
AI_tdst_RefCache<kTrackCount> g_tracks{kTrackRefs, {}};

constexpr int32_t kTable = ObjectRegistry_C_TableSize;

// The running registry's block, refreshed; null when the object has none.
AI_Instance* Registry() {
    // The box and channel model values in g_proc are read without a further check, so this has to
    // run before them; calling Registry() first in a procedure sees to it.
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    return LevelObj_pst_Vars(ObjectRegistry_C_BufferSize);
}

// Slot i of mi_Types and slot i of mo_TypeObjects form one entry, so both are written together.
// The entries in use are 0 to count - 1 without gaps.
int32_t& TypeOf(int32_t i) { return Elem<int32_t>(ObjectRegistry_mi_Types_Data, i); }
uint32_t& TypeObject(int32_t i) { return Elem<uint32_t>(ObjectRegistry_mo_TypeObjects_Data, i); }
// Ids and their objects are paired by slot as well, but this table has no count and may have gaps.
// The object word decides whether a slot is in use, since 0 can also be an id.
int32_t& IdOf(int32_t i) { return Elem<int32_t>(ObjectRegistry_mi_Ids_Data, i); }
uint32_t& IdObject(int32_t i) { return Elem<uint32_t>(ObjectRegistry_mo_IdObjects_Data, i); }
uint32_t& Listener(int32_t i) { return Elem<uint32_t>(ObjectRegistry_mo_Listeners_Data, i); }

// The count as a loop bound: a stored count outside the table bounds nothing
// past it.
int32_t Count() {
    const int32_t n = Int(ObjectRegistry_mi_Count);
    return n < 0 ? 0 : n > kTable ? kTable : n;
}

// The type-table entry of the object (compared resolved); -1 none.
int32_t FindTyped(uint32_t word) {
    // Only the counted part is searched. The stored word is resolved before the comparison, so
    // callers pass the word that RefOf gives for the object.
    for (int32_t i = 0; i < Count(); ++i)
        if (AI_MainActorResolve(TypeObject(i)) == word) return i;
    return -1;
}

// Run when a grab search finds nothing, so that the getters give zeros and not the point of an
// earlier target.
void ClearGrabResults() {
    Vec(ObjectRegistry_mv_GrabPoint) = {0.0f, 0.0f, 0.0f};
    Vec(ObjectRegistry_mv_GrabNormal) = {0.0f, 0.0f, 0.0f};
    Float(ObjectRegistry_mf_EdgeLength) = 0.0f;
}

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

}  // namespace

const AI_tdst_ModelLayout ObjectRegistry_gst_Layout = {"ObjectRegistry", 0, ObjectRegistry_C_BufferSize, kVars};

// An object has one entry at most: adding it again keeps the type it was first given. That check
// comes before the one for space, so adding a known object to a full table reports no error.
void ObjectRegistry_fn_AddTyped(OBJ_tdst_GameObject* registry, int32_t type, OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(registry);
    if (!Registry() || !object) return;
    const uint32_t word = RefOf(object);
    if (FindTyped(word) >= 0) return;
    if (Count() >= kTable) {
        AI_DiagError("AI Error: IO Object Type Out of Bound");
        return;
    }
    const int32_t i = Count();
    // The entry goes to the first slot past the counted ones, and the count is raised to take it
    // in. With a count of 3 it lands in slot 3 and the count becomes 4.
    TypeObject(i) = word;
    TypeOf(i) = type;
    Int(ObjectRegistry_mi_Count) = i + 1;
}

void ObjectRegistry_fn_RemoveTyped(OBJ_tdst_GameObject* registry, int32_t /*type*/, OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(registry);
    if (!Registry()) return;
    const int32_t i = object ? FindTyped(RefOf(object)) : -1;
    if (i < 0) {
        AI_DiagError("AI Error: Object not found");
        return;
    }
    // A found entry means the count is at least 1, so last is a valid slot. The last entry fills
    // the gap to keep the table packed: removing slot 1 of 5 moves slot 4 there and leaves a count
    // of 4. The copy must precede the clearing, and removing the last entry itself also works.
    // Entries change place, so a loop over the table must not remove while it walks.
    const int32_t last = Count() - 1;
    TypeObject(i) = TypeObject(last);
    TypeOf(i) = TypeOf(last);
    TypeObject(last) = 0;
    TypeOf(last) = 0;
    Int(ObjectRegistry_mi_Count) = last;
}

// Gives 0 for an object that is not in the table, which a caller cannot tell from an object
// registered with type 0.
void ObjectRegistry_fn_iGetTypeOfObject(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* object, int32_t* out) {
    AI_ProcedureContext context(registry);
    *out = 0;
    if (!Registry() || !object) return;
    const int32_t i = FindTyped(RefOf(object));
    if (i >= 0) *out = TypeOf(i);
}

// The id -1 is refused, and an object already present keeps its first id. Ids themselves are not
// compared, so two objects may share one. When no slot is free the object is left out without a
// message.
void ObjectRegistry_fn_AddWithId(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* object, int32_t id) {
    AI_ProcedureContext context(registry);
    if (!Registry() || !object || id == -1) return;
    const uint32_t word = RefOf(object);
    // The whole table is searched before a free slot is taken, because removals leave gaps and the
    // object may stand behind one.
    for (int32_t i = 0; i < kTable; ++i)
        if (AI_MainActorResolve(IdObject(i)) == word) return;
    for (int32_t i = 0; i < kTable; ++i) {
        if (IdObject(i) != 0) continue;
        IdObject(i) = word;
        IdOf(i) = id;
        return;
    }
}

void ObjectRegistry_fn_RemoveWithId(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(registry);
    if (!Registry() || !object) return;
    const uint32_t word = RefOf(object);
    for (int32_t i = 0; i < kTable; ++i) {
        if (AI_MainActorResolve(IdObject(i)) != word) continue;
        // The slot is freed where it is and nothing moves up; AddWithId fills the first such gap.
        IdObject(i) = 0;
        IdOf(i) = 0;
        return;
    }
}

void ObjectRegistry_fn_oGetById(OBJ_tdst_GameObject* registry, int32_t id, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext context(registry);
    *out = nullptr;
    if (!Registry()) return;
    for (int32_t i = 0; i < kTable; ++i) {
        // A freed slot has id 0, so without the test of the object word a search for id 0 would
        // stop at an empty slot. If several objects share the id, the lowest slot ends the search.
        if (IdObject(i) == 0 || IdOf(i) != id) continue;
        *out = AI_pst_LiveObject(IdObject(i));
        return;
    }
}

// Works like AddWithId: a known listener is not entered twice, so it gets a notification once, and
// a new one is dropped without a message when the slots are full.
void ObjectRegistry_fn_AddListener(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* listener) {
    AI_ProcedureContext context(registry);
    if (!Registry() || !listener) return;
    const uint32_t word = RefOf(listener);
    for (int32_t i = 0; i < ObjectRegistry_C_ListenerCount; ++i)
        if (AI_MainActorResolve(Listener(i)) == word) return;
    for (int32_t i = 0; i < ObjectRegistry_C_ListenerCount; ++i) {
        if (Listener(i) != 0) continue;
        Listener(i) = word;
        return;
    }
}

void ObjectRegistry_fn_RemoveListener(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* listener) {
    AI_ProcedureContext context(registry);
    if (!Registry() || !listener) return;
    const uint32_t word = RefOf(listener);
    // Runs through all the slots without stopping at the first match, and leaves gaps that the
    // notifying loop skips.
    for (int32_t i = 0; i < ObjectRegistry_C_ListenerCount; ++i)
        if (AI_MainActorResolve(Listener(i)) == word) Listener(i) = 0;
}

void ObjectRegistry_fn_NotifyListeners(OBJ_tdst_GameObject* registry, const AI_Message* message) {
    AI_ProcedureContext context(registry);
    if (!Registry() || !message) return;
    for (int32_t i = 0; i < ObjectRegistry_C_ListenerCount; ++i)
        if (Listener(i) != 0) LevelObj_Send(Listener(i), *message);
}

// Finds out which channel model a listener has and calls that model's own busy function. The first
// busy listener settles the answer; listeners of other models count as not busy.
void ObjectRegistry_fn_bAnyListenerBusy(OBJ_tdst_GameObject* registry, int32_t* out) {
    AI_ProcedureContext context(registry);
    *out = 0;
    if (!Registry()) return;
    for (int32_t i = 0; i < ObjectRegistry_C_ListenerCount; ++i) {
        OBJ_tdst_GameObject* listener = AI_pst_LiveObject(Listener(i));
        if (!listener) continue;
        for (int c = 0; c < kChannels; ++c) {
            // The model test picks the function that fits the listener, which is why kChannelBusy
            // must keep the order of kChannelModels.
            if (!LevelObj_bModelIs(listener, g_proc.aul_Values[kChannel0 + c])) continue;
            int32_t busy = 0;
            kChannelBusy[c](listener, &busy);
            if (busy) {
                *out = 1;
                return;
            }
        }
    }
}

// Queries a box in front of the actor, picks the nearest usable hit and works out where and in
// which direction to hold it. The object is returned through out, while the point, the normal and,
// for an edge, its length go to the registry's block. Read them with the getters after this call,
// before another search replaces them.
void ObjectRegistry_fn_oFindGrabTarget(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject** out,
                                       OBJ_tdst_GameObject* actor, float offset) {
    AI_ProcedureContext context(registry);
    *out = nullptr;
    if (!Registry()) return;
    if (!actor) {
        AI_DiagError("AI Error: Invalid Actor");
        ClearGrabResults();
        return;
    }
    // The space in front of the actor's hands.
    constexpr int32_t kQuery = 1;
    const MATH_tdst_Vector low{-0.3f, -1.0f, 0.8f}, high{0.3f, 0.0f, 1.2f};
    if (!AI_EvalFunc_COLQueryBox_C(actor, kQuery, &low, &high)) {
        ClearGrabResults();
        return;
    }
    const MATH_tdst_Vector at = Position(actor);
    const MATH_tdst_Vector sight = Sight(actor);
    const uint32_t box_model = g_proc.aul_Values[kBoxModel];
    // Distance from the actor to the middle of the hit's segment, used to choose between hits
    // whose closest points are about equally far away.
    auto middle_distance = [&](int32_t i) {
        MATH_tdst_Vector a{}, b{};
        AI_EvalFunc_COLQueryEndPointGet_C(kQuery, i, 0, &a);
        AI_EvalFunc_COLQueryEndPointGet_C(kQuery, i, 1, &b);
        return Length(Sub(Scale(Add(a, b), 0.5f), at));
    };
    int32_t winner = -1;
    float best = 10000.0f;
    const int32_t hits = AI_EvalFunc_COLQueryCountGet_C(kQuery);
    for (int32_t i = 0; i < hits; ++i) {
        if (AI_EvalFunc_COLQueryHitKindGet_C(kQuery, i) != 1) continue;
        const uint32_t value = static_cast<uint32_t>(AI_EvalFunc_COLQueryHitValueGet_C(kQuery, i));
        // One of the bits 0x80, 0x100 and 0x100000 is enough to pass. Further down, 0x100 or
        // 0x100000 leads to the edge branch and 0x80 alone to the lever branch.
        if (!(value & 0x100180u)) continue;
        OBJ_tdst_GameObject* object = AI_EvalFunc_COLQueryObjectGet_C(kQuery, i);
        if (LevelObj_bModelIs(object, box_model)) {
            // Starts at 1, so a box is skipped only when the box procedure sets it to 0.
            int32_t can = 1;
            IO_Box_fn_bCanBeGrabbed(object, &can);
            if (!can) continue;
        }
        if (!(value & 0x80u)) {
            MATH_tdst_Vector direction{};
            AI_EvalFunc_COLQueryDirectionGet_C(kQuery, i, &direction);
            // Hits without bit 0x80 must face the actor. For unit vectors, more than 0.5 means
            // that the reversed direction lies within 60 degrees of the sight. Written as a
            // negated test, it also drops a result that is not a number.
            if (!(-Dot(direction, sight) > 0.5f)) continue;
        }
        MATH_tdst_Vector closest{};
        AI_EvalFunc_COLQueryClosestPointGet_C(kQuery, i, &at, &closest);
        const float distance = Length(Sub(closest, at));
        // Testing winner first keeps middle_distance from being called with -1. With best at 1.00,
        // a hit at 1.05 is within 0.1, so the segment middles decide; one at 0.85 wins outright.
        // After such a tie best holds the middle distance of the winner, and later hits are
        // compared with that.
        if (winner >= 0 && std::fabs(distance - best) <= 0.1f) {
            // Nearly as near: the hit whose segment middle is nearer wins.
            const float mine = middle_distance(i), theirs = middle_distance(winner);
            if (mine < theirs) {
                winner = i;
                best = mine;
            } else {
                best = theirs;
            }
        } else if (distance < best) {
            winner = i;
            best = distance;
        }
    }
    if (winner < 0) {
        ClearGrabResults();
        return;
    }
    const uint32_t value = static_cast<uint32_t>(AI_EvalFunc_COLQueryHitValueGet_C(kQuery, winner));
    OBJ_tdst_GameObject* object = AI_EvalFunc_COLQueryObjectGet_C(kQuery, winner);
    MATH_tdst_Vector a{}, b{}, direction{};
    AI_EvalFunc_COLQueryEndPointGet_C(kQuery, winner, 0, &a);
    AI_EvalFunc_COLQueryEndPointGet_C(kQuery, winner, 1, &b);
    AI_EvalFunc_COLQueryDirectionGet_C(kQuery, winner, &direction);
    // Tested before the lever case, so a hit that has both 0x80 and 0x100 is held as an edge.
    if (value & 0x100100u) {
        // An edge to hold.
        const MATH_tdst_Vector middle = Scale(Add(a, b), 0.5f);
        Float(ObjectRegistry_mf_EdgeLength) = Length(Sub(b, a));
        // Height comes from the actor, not from the edge. With the middle at (2, 5, 3), the actor
        // at height 1, direction (0, -1, 0) and offset 0.5, the point is (2, 4.5, 1).
        Vec(ObjectRegistry_mv_GrabPoint) = {middle.x + direction.x * offset, middle.y + direction.y * offset,
                                            at.z + direction.z * offset};
        Vec(ObjectRegistry_mv_GrabNormal) = Scale(direction, -1.0f);
        *out = object;
        return;
    }
    // A lever: the grab point lies along the handle by the lever's factor.
    float factor = 1.0f;
    if (object) IO_Lever_fn_fGetSpeedFactor(object, &factor);
    // The handle's direction is normalised first, so the factor is a distance from the first end
    // point and not a share of the length: from (0, 0, 0) to (0, 0, 2), a factor of 0.5 gives (0,
    // 0, 0.5).
    const MATH_tdst_Vector point = Add(a, Scale(Normalised(Sub(b, a)), factor));
    Vec(ObjectRegistry_mv_GrabPoint) = point;
    const MATH_tdst_Vector towards = Horizontal(Sub(point, at));
    // A point straight above or below the actor has no horizontal direction to judge the normal
    // by. The point just stored is cleared again and out stays null.
    if (IsNull(towards)) {
        ClearGrabResults();
        return;
    }
    // Of the two opposite directions, takes the one that does not point the same way as the path
    // from the actor to the grab point.
    Vec(ObjectRegistry_mv_GrabNormal) = Dot(direction, towards) > 0.0f ? Scale(direction, -1.0f) : direction;
    *out = object;
}

void ObjectRegistry_fn_GetGrabPoint(OBJ_tdst_GameObject* registry, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(registry);
    *out = {0.0f, 0.0f, 0.0f};
    if (Registry()) *out = Vec(ObjectRegistry_mv_GrabPoint);
}

void ObjectRegistry_fn_fGetEdgeLength(OBJ_tdst_GameObject* registry, float* out) {
    AI_ProcedureContext context(registry);
    *out = 0.0f;
    if (Registry()) *out = Float(ObjectRegistry_mf_EdgeLength);
}

void ObjectRegistry_fn_GetGrabNormal(OBJ_tdst_GameObject* registry, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(registry);
    *out = {0.0f, 0.0f, 0.0f};
    if (Registry()) *out = Vec(ObjectRegistry_mv_GrabNormal);
}

// Collects the live objects of one type that pass the chosen filters, then returns the one nearest
// to position. A limit whose filter bit is not set has no effect, and a null position means the
// origin.
void ObjectRegistry_fn_oFindBest(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject** best, int32_t filters,
                                 int32_t kind, const MATH_tdst_Vector* position, const MATH_tdst_Vector* direction,
                                 float distance, float cosine, float height_min, float height_max) {
    AI_ProcedureContext context(registry);
    *best = nullptr;
    if (!Registry()) return;
    const MATH_tdst_Vector from = position ? *position : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector sight = direction ? Normalised(*direction) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    // These checks only report. The search goes on with the values as given.
    if ((filters & ObjectRegistry_C_Filter_Height) && !(height_min < height_max))
        AI_DiagError("Invalid Z Axis Min / Max. The Min is smaller than the Max");
    if ((filters & ObjectRegistry_C_Filter_Distance) && !(distance > 0.0f)) AI_DiagError("No Max Length to use");
    if (filters & ObjectRegistry_C_Filter_Cone) {
        if (IsNull(sight)) AI_DiagError("Invalid Sight");
        if (IsNull(from)) AI_DiagError("Invalid Position");
    }
    uint32_t candidates[ObjectRegistry_C_SearchCandidates] = {};
    int32_t n = 0;
    // Stops once the candidate array is full, so entries further down the type table are then not
    // considered, even if they are nearer.
    for (int32_t i = 0; i < Count() && n < ObjectRegistry_C_SearchCandidates; ++i) {
        if (TypeOf(i) != kind) continue;
        OBJ_tdst_GameObject* object = AI_pst_LiveObject(TypeObject(i));
        if (!object) continue;
        const MATH_tdst_Vector p = Position(object);
        if ((filters & ObjectRegistry_C_Filter_Height) && !(p.z >= height_min && p.z <= height_max)) continue;
        const MATH_tdst_Vector to = Sub(p, from);
        if ((filters & ObjectRegistry_C_Filter_Distance) && !(Length(to) <= distance)) continue;
        // For unit vectors cosine is the cosine of the cone's half angle: 0.5 accepts objects up
        // to 60 degrees off the sight.
        if ((filters & ObjectRegistry_C_Filter_Cone) && !(Dot(Normalised(to), sight) >= cosine)) continue;
        candidates[n++] = RefOf(object);
    }
    if (n == 0) return;
    const int32_t i = AI_EvalFunc_ARRNearestObjectFind_C(candidates, n, &from);
    // The range check covers a search that yields no valid index; best then keeps the null set at
    // the start.
    if (i >= 0 && i < n) *best = AI_pst_LiveObject(candidates[i]);
}

// Breaks the breakable objects close to a line segment, taking the distance from the object's
// position to the nearest point of the segment.
void ObjectRegistry_fn_BreakAlongSegment(OBJ_tdst_GameObject* registry, const MATH_tdst_Vector* first,
                                         const MATH_tdst_Vector* second) {
    AI_ProcedureContext context(registry);
    if (!Registry() || !first || !second) return;
    const MATH_tdst_Vector a = *first;
    const MATH_tdst_Vector ab = Sub(*second, a);
    const float span = Dot(ab, ab);
    // Breaking takes an object out of the type table; the objects to break
    // are gathered first so that the walk does not skip the moved entry.
    uint32_t hit[kTable] = {};
    int32_t n = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        if (TypeOf(i) != ObjectRegistry_C_Type_Breakable) continue;
        OBJ_tdst_GameObject* object = AI_pst_LiveObject(TypeObject(i));
        if (!object) continue;
        const MATH_tdst_Vector p = Position(object);
        // t is the position along the segment, 0 at the first point and 1 at the second. For (0,
        // 0, 0) to (4, 0, 0) and an object at (6, 1, 0) it is 24 / 16 = 1.5, held to 1, so the
        // distance is taken from the end point. A segment of no length gives 0 and avoids the
        // division.
        float t = span > 0.0f ? Dot(Sub(p, a), ab) / span : 0.0f;
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        const MATH_tdst_Vector off = Sub(p, Add(a, Scale(ab, t)));
        const float r = AI_EvalFunc_COLBVRadiusGet_C(object);
        // Compares squares, so the 1.2 widens the reach to about 1.095 times the radius. In the
        // example above the squared distance is 5: a radius of 2 gives 4.8 and misses, 2.1 gives
        // about 5.29 and hits. The array cannot overflow, since Count() is held to the table size.
        if (Dot(off, off) < 1.2f * r * r) hit[n++] = TypeObject(i);
    }
    for (int32_t i = 0; i < n; ++i) {
        // Looks the object up again, because breaking one object may have removed another that was
        // gathered.
        if (OBJ_tdst_GameObject* object = AI_pst_LiveObject(hit[i])) IO_Breakable_fn_BreakFromSweep(object);
    }
}

// Sets the registry up at its start and hands track 0 to the relay. Only the type table and its
// count are emptied; id and listener slots are not touched.
int32_t ObjectRegistry_trk_Init() {
    AI_TrackRefresh(g_tracks);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
    if (Registry()) {
        for (int32_t i = 0; i < kTable; ++i) {
            TypeOf(i) = 0;
            TypeObject(i) = 0;
        }
        Int(ObjectRegistry_mi_Count) = 0;
    }
    // Only reports the mismatch; the object still goes on to set itself up as a registry.
    if (me != AI_pst_LiveObject(g_tracks.aul_Values[kSelf]))
        AI_DiagError("ObjectRegistry : this object is not the registry of the level");
    LevelObj_SetRegistryAlive(g_tracks.aul_Values[kGameState], 1);
    AI_Function* removed = ModelFunction(g_tracks.aul_Values[kOnRemoved]);
    AI_Function* relay = ModelFunction(g_tracks.aul_Values[kRelay]);
    // The callback is what later marks the registry as gone in the game state. A function that
    // could not be found is left out, and the rest of the setup still runs.
    if (removed) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, removed);
    if (relay) AI_EvalFunc_AITrackSet_C(0, relay);
    AI_EvalFunc_AITrackClear_C(2);
    return AI_C_CodeCompiledEnd;
}

int32_t ObjectRegistry_trk_Relay() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Message m{};
    // Empties the message box on each run, newest message first, so listeners get several waiting
    // messages in reverse order of arrival. A message with another id is taken out and dropped.
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Id == 352) ObjectRegistry_fn_NotifyListeners(me, &m);
    }
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
    return AI_C_CodeCompiledEnd;
}

// Undoes the alive mark set by the init track. It runs as an event callback, so it refreshes the
// cached keys itself before it reads the game state's.
int32_t ObjectRegistry_trk_OnRemoved() {
    AI_TrackRefresh(g_tracks);
    LevelObj_SetRegistryAlive(g_tracks.aul_Values[kGameState], 0);
    return AI_C_CodeCompiledEnd;
}
