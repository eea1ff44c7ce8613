#pragma once
// The director's questions about an actor of any kind: the answer comes
// from the actor's own model (tested in a fixed order of model keys) or is
// a constant of that model. Actor arguments are objects (null for none).
// Procedures run on the director's object; main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;
struct AI_Message;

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
// *out the life reserve: an enemy's reserve, a bird's life, the creature's
// life, constants for the models known only by key; 0 otherwise, silently.
void ActorDirector_fn_iGetActorLifeReserve(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// *out the value of the actor's current action: the hero's by his action,
// the companion's while she strikes, an enemy's status bits; 0 for the
// other models it knows. No actor: "Invalid Actor", 0.
void ActorDirector_fn_iGetActorAttackValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// *out the actor's status bits by its model; 0 for no actor, an inactive
// one, the hero and the companion.
void ActorDirector_fn_iGetActorStatus(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// Asks the actor's model to take the interaction of the code from the
// requester; *out its handler's answer. No actor, an inactive one, the
// companion and the models without a handler: 0; the hero: reported, 0.
void ActorDirector_fn_iActorInteraction(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* requester,
                                        OBJ_tdst_GameObject* actor, int32_t code);
// *out the actor's engagement: an enemy's own word, 3 for a bird, else 0.
// Values 2 and 3 keep an actor out of some of the hero's attacks.
void ActorDirector_fn_iGetActorEngagement(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// *out 1 when the actor (one with a script) is on another side than
// `state`: the hero and the companion are on side 2, an enemy on its team,
// the antagonist on 0, the boss on 1; birds and the rest never differ.
void ActorDirector_fn_bActorStateDiffers(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor,
                                         int32_t state);
// Hands the attack message to the actor's model; *out its answer (1 taken;
// 2, 3, 4 defended). A model without a handler gets the message in its box
// and the answer 1; an inactive actor gets nothing and the answer 0.
void ActorDirector_fn_iDeliverAttack(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor,
                                     const AI_Message* message);
// *out an enemy's value word; another actor is reported and gets 0.
void ActorDirector_fn_iGetEnemyValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// *out the flagged value of the one model that has it; 0 for the others
// it knows and an actor without a script; other models are reported.
void ActorDirector_fn_iGetFlaggedActorValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// The hero's and the enemies' other name of the life question.
inline void ActorDirector_fn_iGetEnemyLife(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    ActorDirector_fn_iGetActorLife(director, out, actor);
}
// *out: 0 for the hero, 128 for the companion; another actor is reported
// and gets 0.
void GetActorPriority(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
