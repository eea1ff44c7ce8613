#pragma once
// Interim stand-ins for the procedures of the actor director that compiled
// code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). Each goes when its procedure is built.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------
struct AI_Message;
struct NET_tdst_Network;
// fn_bHoldsActor: *out 1 when the spawning object holds an actor.
void fn_bHoldsActor(OBJ_tdst_GameObject* spawner, int32_t* out);

// ------------------------------------------------------------------
struct MATH_tdst_Vector;
// ActorDirector->fn_StartAttack: the attacker starts an attack on the target.
void ActorDirector_fn_StartAttack(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* attacker,
                                  OBJ_tdst_GameObject* target);

// ------------------------------------------------------------------
// ActorDirector: the partner of an actor (the other main actor's side), 0 for none (answer).
void ActorDirector_fn_oGetPartner(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* actor);

