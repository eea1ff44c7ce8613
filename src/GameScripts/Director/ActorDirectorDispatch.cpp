/*
 * Answers the director's questions about an actor by first finding which known model the actor
 * runs, then switching on that model. ActorDirector_ModelOf is the common first step: it compares
 * the actor with a cached table of resolved model keys, and the procedures pick a handler, a
 * variable of the actor's own block or a constant from its result. The procedures open a context
 * on the director, and an answer of zero stands wherever no case supplies another, so `out` must
 * point to writable storage. The key cache and its stamp are the state shared between calls.
 */
#include "GameScripts/Director/ActorDirectorDispatch.h"

#include <cmath>

#include "GameScripts/Director/ActorDirectorAccess.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "GameScripts/Enemies/DrellKomodo.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Enemies/EnemyBrainHurt.h"
#include "GameScripts/Enemies/EnemyBrainInteractions.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace actordirector;

namespace {

// The companion's aim object and life; the creature's life.
constexpr int32_t kCompanionAimObject = 0x744;
// These are byte offsets into the actor's own variable block, so each means something only after
// the model has been established. This one is read as a 32-bit integer.
constexpr int32_t kCompanionLife = 0xfc;
// Unlike the companion's life this word holds a float. Reading it as an integer would return its
// bit pattern, so the callers take it as a float and round it.
constexpr int32_t kCreatureLife = 0x78;
// The enemy's engagement and value words (the model's table leaves them
// unnamed), and the flagged model's value.
constexpr int32_t kBrainEngagement = 0x880;
constexpr int32_t kBrainValue = 0x528;
constexpr int32_t kFlaggedValue = 0x5c;

// Test order of the dispatch; the enemy's second key answers as the enemy.
constexpr int kKnownCount = 15;
// Entry i here belongs to entry i of kModels, so a key may be added or moved only together with
// its model there. Entries 2 and 3 are the two keys that both map to Brain.
const AI_tdst_KeyRef kRefs[kKnownCount] = {
    {AI_REF_Model, 0xcc000230u}, {AI_REF_Model, 0x3300068eu}, {AI_REF_Model, 0x320007afu},
    {AI_REF_Model, 0x0800146eu}, {AI_REF_Model, 0x33000908u}, {AI_REF_Model, 0x33000a8du},
    {AI_REF_Model, 0x6c0000d0u}, {AI_REF_Model, 0x7000046au}, {AI_REF_Model, 0x3300011bu},
    {AI_REF_Model, 0x3300116du}, {AI_REF_Model, 0x32002a41u}, {AI_REF_Model, 0x32000f85u},
    {AI_REF_Model, 0x08000399u}, {AI_REF_Model, 0x057ccbb2u}, {AI_REF_Model, 0x32002491u},
};
constexpr ActorModel kModels[kKnownCount] = {
    ActorModel::Hero,    ActorModel::Companion, ActorModel::Brain,   ActorModel::Brain,   ActorModel::Bird,
    ActorModel::Creature, ActorModel::Oskarn,   ActorModel::OskarnBoss, ActorModel::Key011b, ActorModel::Key116d,
    ActorModel::Key2a41, ActorModel::Key0f85,   ActorModel::Key0399, ActorModel::Key5ccbb2, ActorModel::Key2491,
};
// The resolved values are brought up to date through g_stamp at the start of a lookup. Both are
// plain globals without a lock, which is why the lookup must stay on one thread.
AI_tdst_RefCache<kKnownCount> g_models{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// A null object gives (0, 0, 0), because the vector is zeroed before the engine is asked.
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    if (o) AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

// The position of the object a variable of the actor refers to; none when
// the reference is 0 or no longer names a loaded object.
bool ReferredPosition(OBJ_tdst_GameObject* actor, int32_t offset, uint32_t block, MATH_tdst_Vector* out) {
    // `block` is the smallest variable block, in bytes, that contains the reference: its offset
    // plus 4. A smaller block fails here, before the word is read.
    AI_Instance* instance = AI_pst_GetInstance(actor);
    if (!AI_b_InstanceHasBlock(instance, block)) return false;
    OBJ_tdst_GameObject* o = Live(enemybrain::Var<uint32_t>(instance, offset));
    // On failure `out` keeps what the caller put there. The aim procedure relies on this, either
    // keeping its zero vector or using the actor's own position instead.
    if (!o) return false;
    *out = PositionOf(o);
    return true;
}

// A variable of the actor's own block; 0 when its block is smaller.
template <typename T>
T OwnVar(OBJ_tdst_GameObject* actor, int32_t offset) {
    AI_Instance* instance = AI_pst_GetInstance(actor);
    // The last byte of the value must lie inside the block: a float at 0x78 needs a block of at
    // least 0x7c bytes. A shorter block yields zero and is not reported.
    if (!AI_b_InstanceHasBlock(instance, uint32_t(offset) + sizeof(T))) return T{};
    return enemybrain::Var<T>(instance, offset);
}

// The actor runs a script (identity flag AI).
bool HasScript(OBJ_tdst_GameObject* o) { return o && AI_EvalFunc_OBJIdentityFlagsTest_C(o, 0x20) != 0; }

// Only reports. It leaves the answer alone, so its callers store 0 before they reach it.
void Unknown() { AI_DiagError("AI Error: Unknown actor model to use"); }

}  // namespace

// None means there is no actor, while Unknown means an actor without an instance or model, or with
// one that matches no usable key. Callers depend on the difference, since some stay silent for
// None and report Unknown. The first match in table order wins.
ActorModel ActorDirector_ModelOf(const OBJ_tdst_GameObject* actor) {
    if (!actor) return ActorModel::None;
    const AI_Instance* instance = AI_pst_GetInstance(actor);
    if (!instance || !instance->pst_Model) return ActorModel::Unknown;
    // This has to come before the loop, which trusts the cached values as they stand.
    AI_ProcedureRefresh(g_models, g_stamp);
    for (int i = 0; i < kKnownCount; ++i) {
        // Two tests guard the conversion to a pointer. Equality catches a key that was left
        // unresolved, whatever its size, and the range test rejects values too low to be an engine
        // address.
        const uint32_t cached = g_models.aul_Values[i];
        // A key the load did not know resolves to itself and names no model.
        if (cached == kRefs[i].ul_Key || cached < plat::kEngineAddressBase) continue;
        if (AI_EvalFunc_AIModelIs_C(actor, static_cast<const AI_Model*>(plat::FromEngineAddress(cached))))
            return kModels[i];
    }
    return ActorModel::Unknown;
}

// No actor gives a silent 0, while a model without a case here, OskarnBoss among them, gives 0
// with a report. A zero answer alone therefore does not tell a dead actor from a missing one.
void ActorDirector_fn_iGetActorLife(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::None:
        return;
    case ActorModel::Hero:
        *out = OwnVar<int32_t>(actor, Tarvo_mi_Life);
        return;
    case ActorModel::Companion:
        *out = OwnVar<int32_t>(actor, kCompanionLife);
        return;
    case ActorModel::Brain:
        EnemyBrain_fn_iGetLife(actor, out);
        return;
    case ActorModel::Bird:
        DrellBird_fn_iGetLife(actor, out);
        return;
    // Rounding goes to the nearest whole number, halves away from zero: 12.5 becomes 13 and 0.4
    // becomes 0. A creature with less than half a point left thus already reads as 0.
    case ActorModel::Creature:
        *out = int32_t(std::lround(OwnVar<float>(actor, kCreatureLife)));
        return;
    case ActorModel::Key011b:
    case ActorModel::Oskarn:
        *out = 1;
        return;
    case ActorModel::Key116d:
        *out = 100;
        return;
    default:
        AI_DiagError("AI Error: Unknown actor model to use");
        return;
    }
}

// The zero vector is stored first because the lookup of a referred object may leave the output
// untouched.
void ActorDirector_fn_vGetActorAimPosition(OBJ_tdst_GameObject* director, MATH_tdst_Vector* out,
                                           OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = {0.0f, 0.0f, 0.0f};
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::None:
        AI_DiagError("Invalid Actor");
        return;
    case ActorModel::Hero:
        Tarvo_fn_vGetLinkedObjectPosition(actor, out);
        return;
    case ActorModel::Companion:
        // The result is ignored on purpose of the flow: a companion without a live aim object
        // keeps (0, 0, 0), with no report and no use of her own position.
        ReferredPosition(actor, kCompanionAimObject, kCompanionAimObject + 4, out);
        return;
    case ActorModel::Brain:
        if (!ReferredPosition(actor, EnemyBrain_mo_ShardAnchor, EnemyBrain_mo_ShardAnchor + 4, out))
            *out = PositionOf(actor);
        return;
    case ActorModel::Bird:
    case ActorModel::Oskarn:
        *out = PositionOf(actor);
        return;
    default:
        AI_DiagError("AI Error: Unknown actor model to use");
        return;
    }
}

// There is no case for None, so a null actor is reported like an unknown model. The hero's 0
// equals the failure answer, and only the report tells them apart.
void GetActorPriority(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::Hero:
        return;
    case ActorModel::Companion:
        *out = 128;
        return;
    default:
        AI_DiagError("GetActorPriority: Unknown actor model to use");
        return;
    }
}

// Differs from the life question for an enemy, where the reserve word is read directly instead of
// asking the enemy's life handler. Models without a case, and a null actor, give 0 without a
// report.
void ActorDirector_fn_iGetActorLifeReserve(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::Brain:
        *out = OwnVar<int32_t>(actor, EnemyBrain_mi_LifeReserve);
        return;
    case ActorModel::Bird:
        DrellBird_fn_iGetLife(actor, out);
        return;
    case ActorModel::Creature:
        *out = int32_t(std::lround(OwnVar<float>(actor, kCreatureLife)));
        return;
    case ActorModel::Key116d:
        *out = 100;
        return;
    default:
        return;
    }
}

// Activity is not tested here, so an inactive actor still reaches its handler. For an enemy the
// handler is the same one that answers the status question.
void ActorDirector_fn_iGetActorAttackValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::None:
        AI_DiagError("Invalid Actor");
        return;
    case ActorModel::Hero:
        Tarvo_fn_iGetActionValue(actor, out);
        return;
    case ActorModel::Companion:
        Nalith_fn_iGetAttackValue(actor, out);
        return;
    case ActorModel::Brain:
        EnemyBrain_fn_iGetStatusValue(actor, out);
        return;
    case ActorModel::Bird:
    case ActorModel::Oskarn:
    case ActorModel::Key116d:
    case ActorModel::Key2a41:
        return;
    default:
        Unknown();
        return;
    }
}

void ActorDirector_fn_iGetActorStatus(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    // Testing activity before the model means an inactive actor is not reported, even when its
    // model is unknown.
    if (!IsActive(actor)) return;
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::Brain:
        EnemyBrain_fn_iGetStatusValue(actor, out);
        return;
    case ActorModel::Bird:
        DrellBird_fn_iGetStatus(actor, out);
        return;
    case ActorModel::Creature:
        DrellKomodo_fn_iGetStatus(actor, out);
        return;
    case ActorModel::Oskarn:
        Oskarn_fn_iGetStatus(actor, out);
        return;
    case ActorModel::OskarnBoss:
        Oskarn_Boss_fn_iGetStatus(actor, out);
        return;
    case ActorModel::Hero:
    case ActorModel::Companion:
    case ActorModel::Key116d:
    case ActorModel::Key2a41:
        return;
    default:
        Unknown();
        return;
    }
}

// The requester is passed on only to the enemy's handler. The other handlers receive just the
// actor and the code, so their answers cannot depend on who asks through these arguments.
void ActorDirector_fn_iActorInteraction(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* requester,
                                        OBJ_tdst_GameObject* actor, int32_t code) {
    AI_ProcedureContext context(director);
    *out = 0;
    if (!IsActive(actor)) return;
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::Hero:
        AI_DiagError("Error. No Tarvo intearction allowed");
        return;
    case ActorModel::Brain:
        EnemyBrain_fn_iActionInteraction(actor, out, requester, code);
        return;
    case ActorModel::Bird:
        DrellBird_fn_iActionInteraction(actor, out, code);
        return;
    case ActorModel::Creature:
        fn_iActionInteractionNone(actor, out, code);
        return;
    case ActorModel::Oskarn:
        Oskarn_fni_Action_ActionInterraction(actor, out, code);
        return;
    case ActorModel::OskarnBoss:
        library_External_Call(actor, out, code);
        return;
    case ActorModel::Companion:
    case ActorModel::Key116d:
    case ActorModel::Key2a41:
        return;
    default:
        Unknown();
        return;
    }
}

// Nothing is stored up front here, so each case must write the answer itself. A new case that
// forgets to would leave the caller's old value.
void ActorDirector_fn_iGetActorEngagement(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::Brain:
        *out = OwnVar<int32_t>(actor, kBrainEngagement);
        return;
    case ActorModel::Bird:
        *out = 3;
        return;
    default:
        *out = 0;
        return;
    }
}

// Compares the side of the actor with `state`: the hero against 2 gives 0 and against 1 gives 1.
// Models without a side leave before the comparison, because a default side of 0 would make them
// differ from every other state.
void ActorDirector_fn_bActorStateDiffers(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor,
                                         int32_t state) {
    AI_ProcedureContext context(director);
    *out = 0;
    if (!HasScript(actor)) return;
    int32_t own = 0;
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::Hero:
    case ActorModel::Companion:
        own = 2;
        break;
    case ActorModel::Brain:
        own = OwnVar<int32_t>(actor, EnemyBrain_mi_Team);
        break;
    case ActorModel::Oskarn:
        own = 0;
        break;
    case ActorModel::OskarnBoss:
        own = 1;
        break;
    default:
        return;
    }
    *out = own != state ? 1 : 0;
}

// `message` must not be null, since the default branch dereferences it. The three models with
// handlers get the caller's own message and decide the answer themselves.
void ActorDirector_fn_iDeliverAttack(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor,
                                     const AI_Message* message) {
    AI_ProcedureContext context(director);
    *out = 0;
    if (!IsActive(actor)) return;
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::Brain:
        EnemyBrain_fn_iProcessHurtMessage(actor, out, message);
        return;
    case ActorModel::OskarnBoss:
        Oskarn_Boss_fn_iReactToAttack(actor, out, message);
        return;
    case ActorModel::Oskarn:
        Oskarn_fn_iReceiveAttack(actor, out, message);
        return;
    default: {
        // A model without a handler of its own reads the blow from its box.
        AI_Message copy = *message;
        // The send takes a pointer to a modifiable message, so a local copy is passed and the
        // caller's const one stays unchanged. The answer 1 that follows is fixed and does not
        // reflect any reply from the actor.
        AI_EvalFunc_MSGSend_C(actor, &copy);
        *out = 1;
        return;
    }
    }
}

void ActorDirector_fn_iGetEnemyValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    // A null actor also fails this test and is reported, as its model is None.
    if (ActorDirector_ModelOf(actor) == ActorModel::Brain)
        *out = OwnVar<int32_t>(actor, kBrainValue);
    else
        Unknown();
}

// The script test comes first, so null and scriptless actors give a silent 0. The listed models
// without the value are silent too, while the hero, the companion and others without a case are
// reported.
void ActorDirector_fn_iGetFlaggedActorValue(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    if (!HasScript(actor)) return;
    switch (ActorDirector_ModelOf(actor)) {
    case ActorModel::Key0f85:
        *out = OwnVar<int32_t>(actor, kFlaggedValue);
        return;
    case ActorModel::Key0399:
    case ActorModel::Brain:
    case ActorModel::Key5ccbb2:
    case ActorModel::Oskarn:
    case ActorModel::Key2491:
        return;
    default:
        Unknown();
        return;
    }
}
