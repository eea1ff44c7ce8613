#pragma once
// The director's questions about an actor of any kind: the answer comes
// from the actor's own model (tested in a fixed order of model keys) or is
// a constant of that model. Actor arguments are objects (null for none).
// Procedures run on the director's object; main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// The models the dispatch knows, in the order it tests them.
enum class ActorModel {
    None,       // no actor
    Hero,
    Companion,
    Brain,      // the common enemy (either of its two keys)
    Bird,       // the flying family
    Creature,   // the creature without interactions
    Oskarn,
    OskarnBoss,
    Key011b,
    Key116d,
    Key2a41,
    Key0f85,
    Key0399,
    Key5ccbb2,
    Key2491,
    Unknown,    // a model the dispatch does not know
};
ActorModel ActorDirector_ModelOf(const OBJ_tdst_GameObject* actor);

// *out the actor's life by its model: the hero's and the companion's life
// words, an enemy's life and reserve, a bird's own answer, a creature's
// life rounded, constants for the models known only by key. Null: 0; an
// unknown model: reported, 0.
void ActorDirector_fn_iGetActorLife(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// The point others aim at on the actor: the hero's linked object, the
// companion's and an enemy's aim object, a bird's or the antagonist's own
// position. An enemy whose aim object is none aims at its own position.
// Null or an unknown model: reported, (0, 0, 0).
void ActorDirector_fn_vGetActorAimPosition(OBJ_tdst_GameObject* director, MATH_tdst_Vector* out,
                                           OBJ_tdst_GameObject* actor);
// *out: 0 for the hero, 128 for the companion; another actor is reported
// and gets 0.
void GetActorPriority(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
