/*
 * Picks one actor out of a group's active list, by angle, by distance or, for the companion, by
 * how far it stands from the player's side. The procedures make the manager current, refresh the
 * shared reference cache, clear the result and then walk the row slot by slot, resolving each
 * stored word to a live object before using it. Cheap tests come before the ray, and the best slot
 * index is resolved again at the end. The companion's choice first runs the cone search at close
 * range and falls back to a scan of its own. No procedure here changes the lists.
 */
#include "GameScripts/Enemies/ActorManagerTargets.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using namespace enemybrain;

namespace {

// These indices address both kRefs and the resolved values in g_refs, so the order here must match
// the rows of kRefs.
enum : int { kDirector, kGameState, kDrellBird, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, 0x08002717u},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_Model, 0x33000908u},
};
// Holds the resolved form of kRefs. Procedures call AI_ProcedureRefresh before they read
// aul_Values, and the helpers below rely on that having happened.
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

constexpr float kTwoPi = 6.283185f;
// Added to both ends of the sight ray, so it lifts the ray off the ground without tilting it.
constexpr float kChestHeight = 1.2f;
const char* const kNullActor = "Cannot check for a NULL actor";

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

OBJ_tdst_GameObject* Director() { return AI_pst_LiveObject(g_refs.aul_Values[kDirector]); }

// The status starts at 0, so a director call that writes nothing leaves an actor that passes every
// status mask used below.
int32_t Status(OBJ_tdst_GameObject* actor) {
    int32_t s = 0;
    ActorDirector_fn_iGetActorStatus(Director(), &s, actor);
    return s;
}

// The rows of a group: the active count as a loop bound and the slots.
struct Row {
    AI_Instance* self;
    int32_t group;
    int32_t Count() const {
        // A damaged count cannot run the loops past the row: 53 gives 50 and -1 gives 0. The loops
        // call this in their condition, so the count is read again on each pass.
        const int32_t n = Elem<int32_t>(self, Actor_Manager_mi_ActiveCount_Data, group);
        return std::clamp(n, 0, Actor_Manager_C_SlotCount);
    }
    uint32_t Slot(int32_t i) const {
        // No bounds check here: i must stay below Count() and the group must have passed
        // ValidGroup. Slot 2 of group 1 lies at 860 + (2 + 50) x 4 = 1068.
        return Var<uint32_t>(self, Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, group, i));
    }
};

bool ValidGroup(int32_t group) { return group >= 0 && group < Actor_Manager_C_GroupCount; }

// The check every choice starts with: a missing chooser or a bad group is
// reported. Neither can be searched: a group outside the rows would index
// past them, and a missing chooser has no place to measure from.
bool Searchable(OBJ_tdst_GameObject* chooser, int32_t group) {
    if (!chooser || group >= Actor_Manager_C_GroupCount) AI_DiagError(kNullActor);
    // The caller must have made the manager current before this, because the rows are then read
    // through the current instance.
    return chooser && ValidGroup(group) && HasVars();
}

// The ray from the chooser's chest to the candidate's meets the candidate
// before anything else.
bool Reaches(OBJ_tdst_GameObject* chooser, OBJ_tdst_GameObject* candidate) {
    const MATH_tdst_Vector up{0.0f, 0.0f, kChestHeight};
    const MATH_tdst_Vector from = Add(Position(chooser), up);
    // The ray is a full offset, not a unit direction, so it spans exactly from one chest to the
    // other.
    const MATH_tdst_Vector ray = Sub(Add(Position(candidate), up), from);
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(chooser, &from, &ray, -1, 0, 0, 1);
    // A ray that meets nothing gives null and counts as not reached, just as one stopped by
    // another object does.
    return hit && hit == candidate;
}

// The unsigned angle (0 to pi) between two vectors; a null one counts as a
// right angle to anything rather than giving a NaN.
float Angle(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float d = Dot(Normalised(a), Normalised(b));
    // Rounding can push the product of two unit vectors slightly past 1, where acos returns NaN;
    // the clamp keeps parallel vectors at angle 0.
    return std::acos(std::clamp(d, -1.0f, 1.0f));
}

// The squared distance, which saves a root. Compare it with squared limits only.
float Distance2(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const MATH_tdst_Vector d = Sub(a, b);
    return Dot(d, d);
}

bool RunsDrellBird(OBJ_tdst_GameObject* o) {
    const AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    // An object without an instance or a model is simply not a bird; the test must come before the
    // model's address is taken.
    if (!instance || !instance->pst_Model) return false;
    const uint32_t model = g_refs.aul_Values[kDrellBird];
    // A key the load did not know resolves to itself, which names nothing.
    return model != kRefs[kDrellBird].ul_Key && model == plat::ToEngineAddress(instance->pst_Model);
}

// The player's present attack target as his variable stores it (0 when he
// has no variables of his model).
uint32_t PlayerTarget(OBJ_tdst_GameObject* player) {
    AI_Instance* vars = VarsOf(player);
    if (!vars || !vars->pst_Model || !vars->pst_Model->pst_VarSet) return 0;
    // The word must lie wholly inside the buffer: its offset plus 4 bytes may not exceed the
    // buffer size, or the read below would run past the end.
    if (vars->pst_Model->pst_VarSet->ul_SizeBufferInit < uint32_t(Tarvo_mk_InteractionObject) + 4u) return 0;
    return Var<uint32_t>(vars, Tarvo_mk_InteractionObject);
}

}  // namespace

// Scans the row once, keeping the smallest adjusted angle. In contexts 3 and 6 the adjustment
// depends on the best held so far, so slot order can change the result there.
void Actor_Manager_fno_GetBestActorForMultiTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                                  int32_t group, OBJ_tdst_GameObject* attacker,
                                                  OBJ_tdst_GameObject* excluded, const MATH_tdst_Vector* direction,
                                                  float maxAngle, float maxDistance, int32_t context) {
    AI_ProcedureContext saved(manager);
    AI_ProcedureRefresh(g_refs, g_stamp);
    *out = nullptr;
    if (!attacker) AI_DiagError(kNullActor);
    if (group >= Actor_Manager_C_GroupCount) AI_DiagError(kNullActor);
    // Everything the scan dereferences is settled here, after the reports above; a refused call
    // leaves the result null.
    if (context == 0 || !attacker || !ValidGroup(group) || !HasVars() || !direction) return;
    const Row row{AI_gpst_CurrentInstance, group};
    const uint32_t self = RefOf(attacker);
    const uint32_t skip = excluded ? RefOf(excluded) : 0;
    const MATH_tdst_Vector origin = Position(attacker);
    const float limit = maxDistance * maxDistance;
    // Angle never exceeds pi, so starting at two pi lets the first candidate that passes maxAngle
    // win.
    float best_angle = kTwoPi;
    int32_t best = -1;
    int32_t best_status = 0;
    for (int32_t i = 0; i < row.Count(); ++i) {
        const uint32_t word = row.Slot(i);
        // Stored words are compared before anything is resolved, which passes over empty slots,
        // the attacker and the excluded actor at little cost.
        if (word == 0 || word == self || (skip != 0 && word == skip)) continue;
        OBJ_tdst_GameObject* c = AI_pst_LiveObject(word);
        if (!c) continue;
        const int32_t s = Status(c);
        bool eligible = false;
        switch (context) {
            case 1:
            case 2:
            // 0x46 is 0x44 plus the busy bit 2, so these contexts refuse busy actors, while 3 and
            // 6 test 0x44 alone and let them through.
            case 5: eligible = (s & 0x46) == 0; break;
            case 3:
            case 6: eligible = (s & 0x44) == 0; break;
            case 4:
                // The strictest context: 0x1c6 adds bits 0x80 and 0x100 to 0x46, and the
                // director's engagement value must be neither 2 nor 3 as well.
                if ((s & 0x1c6) == 0) {
                    int32_t engagement = 0;
                    ActorDirector_fn_iGetActorEngagement(Director(), &engagement, c);
                    eligible = engagement != 2 && engagement != 3;
                }
                break;
            default: AI_DiagError("Actor Manager->fno_GetBestActorForMultiTarget() : Unknown MultiAttack Context");
        }
        const MATH_tdst_Vector v = Sub(Position(c), origin);
        const float d2 = Dot(v, v);
        // The strict comparison also guards the division below: a squared distance under the limit
        // means the limit is above 0 and the ratio stays below 1.
        if (!eligible || !(d2 < limit)) continue;
        // Only the candidate's offset is flattened; the direction is used as given, so a sloped
        // direction widens every angle.
        float angle = Angle(*direction, Horizontal(v));
        if (context == 3 || context == 6) {
            // Busy actors are favoured, and a busy best makes free ones
            // pay, the more the farther they stand.
            const float r = d2 / limit;
            // The shift grows with the squared distance. At range 10 an actor 5 away has r = 25 /
            // 100 = 0.25 and shifts by 0.25 x 0.523599, about 0.13 radians; the clamps hold the
            // result between 0 and two pi.
            if (s & 2) {
                angle = std::max(angle - r * 0.523599f, 0.0f);
            } else if (best_status & 2) {
                angle = std::min(angle + r * 0.523599f, kTwoPi);
            }
        }
        // maxAngle is tested against the adjusted angle, so a busy actor slightly outside the cone
        // can still qualify. The ray comes last because it is the costly test, and the strict
        // comparison keeps the lower slot on a tie.
        if (angle < maxAngle && angle < best_angle && Reaches(attacker, c)) {
            best = i;
            best_angle = angle;
            // Kept for the next passes, where a busy best makes free candidates pay.
            best_status = s;
        }
    }
    if (best >= 0) *out = AI_pst_LiveObject(row.Slot(best));
}

// Walks the row for the smallest squared distance. A free actor replaces a busy one only by being
// nearer, but a busy one never replaces a free one.
void Actor_Manager_fno_GetNearestVisibleActor(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                              int32_t group, OBJ_tdst_GameObject* chooser, float maxDistance) {
    AI_ProcedureContext saved(manager);
    AI_ProcedureRefresh(g_refs, g_stamp);
    *out = nullptr;
    if (!Searchable(chooser, group)) return;
    const Row row{AI_gpst_CurrentInstance, group};
    const uint32_t self = RefOf(chooser);
    const MATH_tdst_Vector origin = Position(chooser);
    // Nothing 10 or more away is ever chosen, whatever the range asked.
    float best_d2 = 100.0f;
    int32_t best = -1;
    // Starts with excluded bits set so that it does not look like a free actor. With 0 here, busy
    // actors would be passed over before anything was held.
    int32_t best_status = 0x44;
    for (int32_t i = 0; i < row.Count(); ++i) {
        const uint32_t word = row.Slot(i);
        if (word == 0 || word == self) continue;
        OBJ_tdst_GameObject* c = AI_pst_LiveObject(word);
        if (!c) continue;
        const int32_t s = Status(c);
        if (s & 0x44) continue;
        if ((best_status & 0x46) == 0 && (s & 2)) continue;
        const float d2 = Distance2(origin, Position(c));
        // Both limits are squared: a range of 4 tests against 16, while a range of 20 would allow
        // 400 but is still held to the starting 100.
        if (d2 < maxDistance * maxDistance && d2 < best_d2 && Reaches(chooser, c)) {
            best = i;
            best_status = s;
            best_d2 = d2;
        }
    }
    if (best >= 0) *out = AI_pst_LiveObject(row.Slot(best));
}

// Tests run from cheap to costly: distance, then the director's status, then angle and ray. A
// candidate no nearer than the best is dropped before the director is asked.
void Actor_Manager_fno_GetNearestActorInCone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                             int32_t group, OBJ_tdst_GameObject* chooser,
                                             const MATH_tdst_Vector* direction, float maxAngle, float maxDistance) {
    AI_ProcedureContext saved(manager);
    AI_ProcedureRefresh(g_refs, g_stamp);
    *out = nullptr;
    if (!Searchable(chooser, group) || !direction) return;
    const Row row{AI_gpst_CurrentInstance, group};
    const uint32_t self = RefOf(chooser);
    const MATH_tdst_Vector origin = Position(chooser);
    // Also a ceiling: an actor 10000 or more away is not chosen, however large maxDistance is.
    float best_distance = 10000.0f;
    int32_t best = -1;
    for (int32_t i = 0; i < row.Count(); ++i) {
        const uint32_t word = row.Slot(i);
        if (word == 0 || word == self) continue;
        OBJ_tdst_GameObject* c = AI_pst_LiveObject(word);
        if (!c) continue;
        const MATH_tdst_Vector v = Sub(Position(c), origin);
        const float distance = Length(v);
        if (!(distance < maxDistance && distance < best_distance)) continue;
        if (Status(c) & 0x44) continue;
        if (!(Angle(*direction, Horizontal(v)) < maxAngle) || !Reaches(chooser, c)) continue;
        best_distance = distance;
        best = i;
    }
    if (best >= 0) *out = AI_pst_LiveObject(row.Slot(best));
}

// Gives null when no fight is on, the companion herself when she should hold back, or an enemy. A
// living enemy in reach close by wins at once; otherwise the wide scan prefers the enemy farthest
// round from the player's direction.
void Actor_Manager_fno_GetCompanionTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext saved(manager);
    AI_ProcedureRefresh(g_refs, g_stamp);
    *out = nullptr;
    OBJ_tdst_GameObject* player = AI_EvalFunc_AIMainActorGet_C(0);
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1);
    if (!player || !companion || !HasVars()) return;
    OBJ_tdst_GameObject* director = Director();
    int32_t fighting = 0;
    ActorDirector_fn_iGetCombatEnemyCount(director, &fighting);
    if (fighting == 0) return;
    // Without a live game state the story rule is skipped and the choice goes on normally.
    if (AI_Instance* state = CachedInstance(g_refs.aul_Values[kGameState])) {
        // At this step of the story she leaves a lone enemy to the player.
        if (Var<int32_t>(state, GameState_mi_StoryStep) == 7 && fighting == 1) {
            *out = companion;
            return;
        }
    }
    int32_t blocked = 0;
    ActorDirector_fn_bIsActionBlocked(director, &blocked);
    if (blocked) {
        *out = companion;
        return;
    }
    bool seen = false;
    OBJ_tdst_GameObject* near = nullptr;
    const MATH_tdst_Vector sight = Sight(companion);
    // Two pi is above any angle, so this is a plain search in all directions within 3 units, and
    // her sight does not narrow it.
    Actor_Manager_fno_GetNearestActorInCone(manager, &near, 1, companion, &sight, kTwoPi, 3.0f);
    if (near) {
        int32_t life = 0;
        ActorDirector_fn_iGetEnemyLife(director, &life, near);
        if (life != 0) {
            *out = near;
            return;
        }
        // An enemy without life is no target, but it was visible, so the answer will be at least
        // the companion herself rather than null.
        seen = true;
    }
    const Row row{AI_gpst_CurrentInstance, 1};
    const uint32_t self = RefOf(companion);
    const uint32_t players_target = PlayerTarget(player);
    const MATH_tdst_Vector at = Position(companion);
    const MATH_tdst_Vector to_player = Sub(Position(player), at);
    // The largest angle wins here: an enemy opposite the player scores pi and beats one beside him
    // near 0. One exactly in the player's direction scores 0 and is not taken.
    float best_angle = 0.0f;
    int32_t best = -1;
    for (int32_t i = 0; i < row.Count(); ++i) {
        const uint32_t word = row.Slot(i);
        if (word == 0 || word == self) continue;
        OBJ_tdst_GameObject* c = AI_pst_LiveObject(word);
        if (!c) continue;
        const MATH_tdst_Vector v = Sub(Position(c), at);
        // Squared range: 1600 is 40 units.
        if (!(Dot(v, v) < 1600.0f)) continue;
        // The chest heights cancel: the angle is between the plain offsets.
        const float a = Angle(v, to_player);
        if (!(a > best_angle) || !Reaches(companion, c)) continue;
        // Set before the life and target tests, so an enemy rejected by them still turns an empty
        // result into holding back.
        seen = true;
        int32_t life = 0;
        ActorDirector_fn_iGetEnemyLife(director, &life, c);
        if (life == 0) continue;
        // The player's own target is his, unless it flies.
        if (word == players_target && !RunsDrellBird(AI_pst_LiveObject(players_target))) continue;
        best_angle = a;
        best = i;
    }
    if (best >= 0) {
        *out = AI_pst_LiveObject(row.Slot(best));
    } else if (seen) {
        *out = companion;
    }
}

// ------------------------------------------------------------------
void Actor_Manager_fno_GetNearestActor(OBJ_tdst_GameObject* manager, uint32_t* out, int32_t group, uint32_t asker) {
    AI_ProcedureContext saved(manager);
    AI_ProcedureRefresh(g_refs, g_stamp);
    *out = 0;
    if (asker == 0) AI_DiagError(kNullActor);
    if (!ValidGroup(group) || !HasVars()) return;
    const Row row{AI_gpst_CurrentInstance, group};
    // A missing asker measures from the origin, as its null place.
    OBJ_tdst_GameObject* from = AI_pst_LiveObject(asker);
    // Only the measuring point depends on the asker being live; its word is still used to pass
    // over its own slot.
    const MATH_tdst_Vector origin = from ? Position(from) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    float best = 9999999.0f;
    for (int32_t i = 0; i < row.Count(); ++i) {
        const uint32_t slot = row.Slot(i);
        if (slot == 0 || slot == asker) continue;
        OBJ_tdst_GameObject* actor = AI_pst_LiveObject(slot);
        if (!actor) continue;
        if (group == 1 && (Status(actor) & 0x44)) continue;
        const float d = std::sqrt(Distance2(origin, Position(actor)));
        // The strict comparison keeps the lower slot on a tie, and the result is the stored word,
        // not the resolved object.
        if (d < best) {
            best = d;
            *out = slot;
        }
    }
}
