#pragma once
// The registry's target choices: one actor out of a group's active list for
// the player's attacks and for the companion. Each scores the active actors
// of the group in slot order, filters them by the status the director gives
// and takes a candidate only when a ray from the chooser's chest height
// meets it first. They run on the manager's object, read its lists and
// write nothing but their result: the object the chosen slot names (null
// for none). A group outside 0-2 gives null without reading a row. Main
// thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// The best target of one of the player's multi-target attacks: the eligible
// visible actor at the smallest angle (below maxAngle) from the direction
// within maxDistance; `excluded` (null for none) and the attacker are
// passed over. The context (1-6) says which status bits exclude an actor;
// 0 chooses nothing, and another is reported and excludes every actor.
void Actor_Manager_fno_GetBestActorForMultiTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                                  int32_t group, OBJ_tdst_GameObject* attacker,
                                                  OBJ_tdst_GameObject* excluded, const MATH_tdst_Vector* direction,
                                                  float maxAngle, float maxDistance, int32_t context);
// The nearest visible actor within maxDistance, never one 10 or more away;
// once a free actor is held, a busy one (status flag 2) is passed over.
void Actor_Manager_fno_GetNearestVisibleActor(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                              int32_t group, OBJ_tdst_GameObject* chooser, float maxDistance);
// The nearest visible actor within maxDistance whose horizontal bearing
// lies less than maxAngle from the direction.
void Actor_Manager_fno_GetNearestActorInCone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                             int32_t group, OBJ_tdst_GameObject* chooser,
                                             const MATH_tdst_Vector* direction, float maxAngle, float maxDistance);
// The enemy the companion (main actor 2) should attack; her own object when
// she should hold back though a fight is on; null without a fight.
void Actor_Manager_fno_GetCompanionTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out);

// ------------------------------------------------------------------
// *out the nearest active actor of the group other than the asker (both as
// stored; ties keep the lower slot), 0 for none. In the enemies' group an
// actor whose director status has a bit of 0x44 is passed over. A group
// outside 0-2 gives 0 without reading a row.
void Actor_Manager_fno_GetNearestActor(OBJ_tdst_GameObject* manager, uint32_t* out, int32_t group, uint32_t asker);
