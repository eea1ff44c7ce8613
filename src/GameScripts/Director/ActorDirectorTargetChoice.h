#pragma once
// The director's choice of a target for an enemy: the protagonist an enemy
// may turn on (or, in mode 2, the enemy nearest a point), the choice
// between two candidates, whether the companion is busy with a fight, and
// the gate of the teleport attack on the hero. Procedures run on the
// director's object; actor arguments are objects (null for none); main
// thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Flags of fn_oSelectAttackTarget's mode 1: each rejects the targets that
// fail its test.
enum : int32_t {
    kSelectInRange = 0x1,          // no farther from the point than the vector is long
    kSelectInSight = 0x2,          // a ray from the asker's aim point reaches the target
    kSelectInAngle = 0x4,          // within the largest angle of the vector's slope
    kSelectAlive = 0x8,            // life not 0
    kSelectDead = 0x10,            // life 0 (without kSelectAlive)
    kSelectNearest = 0x20,         // keep the nearest accepted (a later equal one wins)
    kSelectFarthest = 0x40,        // keep the farthest accepted (a later equal one wins)
    kSelectBlocked = 0x80,         // the ray meets something else (without kSelectInSight)
    kSelectUnsaturated = 0x100,    // the target's ring is not taken
    kSelectNoHero = 0x200,         // not the hero, nor a target whose countdown runs
    kSelectNoCompanion = 0x400,    // not the companion, nor a target whose countdown runs
    kSelectFreeCell = 0x800,       // not on a restricted cell
    kSelectInBand = 0x1000,        // z within [lowest, highest]
    kSelectNoBlockedCell = 0x2000, // not on a cell with the wall bit
};

// Mode 2: the listed enemy nearest to point + vector. Mode 1: the last of
// the two ring targets (set and active) that passes every flagged test, or
// by flag the nearest or farthest of them; the companion is never chosen
// within 30 s of her engagement. *out null when none.
void fn_oSelectAttackTarget(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out, int32_t mode,
                            OBJ_tdst_GameObject* asker, const MATH_tdst_Vector* point, const MATH_tdst_Vector* vector,
                            float largest_angle, float lowest_z, float highest_z, int32_t flags);
// One of two candidates: the set one when only one is; not an engaged
// companion; else the hero, or the companion when at least 3 holders crowd
// the hero and none her.
void ActorDirector_fn_oChooseTarget(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out,
                                    OBJ_tdst_GameObject* first, OBJ_tdst_GameObject* second);
// The same choice under the name the enemies' hurt code asks it by.
inline void ActorDirector_fn_oChooseActor(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out,
                                          OBJ_tdst_GameObject* first, OBJ_tdst_GameObject* second) {
    ActorDirector_fn_oChooseTarget(director, out, first, second);
}
// The other side of the two protagonists: the companion for the hero, the
// hero for the companion; null for any other actor or a missing one.
void ActorDirector_fn_oGetPartner(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out,
                                  OBJ_tdst_GameObject* actor);
// *out 1 for the companion while a holder of her ring is within 4 of her,
// or while her engagement is less than 25 s old.
void ActorDirector_fn_bIsCompanionEngaged(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// *out 1 when an enemy may strike the hero by teleport: he stands on
// ground that allows it, has not been stamped for 15 s, and either nobody
// (the excluded actor aside) holds a slot within 5 of him and the fight's
// first attack is 15 s old, or the fight is 10 s old and an attack was
// counted in the last 15 s.
void ActorDirector_fn_bMayTeleportAttack(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor,
                                         OBJ_tdst_GameObject* excluded);
