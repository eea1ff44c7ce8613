#include "GameScripts/Director/ActorDirectorDispatch.h"

#include <cmath>

#include "GameScripts/Director/ActorDirectorAccess.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Interim/EnemyHooks.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace actordirector;

namespace {

// The companion's aim object and life; the creature's life.
constexpr int32_t kCompanionAimObject = 0x744;
constexpr int32_t kCompanionLife = 0xfc;
constexpr int32_t kCreatureLife = 0x78;

// Test order of the dispatch; the enemy's second key answers as the enemy.
constexpr int kKnownCount = 15;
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
AI_tdst_RefCache<kKnownCount> g_models{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    if (o) AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

// The position of the object a variable of the actor refers to; none when
// the reference is 0 or no longer names a loaded object.
bool ReferredPosition(OBJ_tdst_GameObject* actor, int32_t offset, uint32_t block, MATH_tdst_Vector* out) {
    AI_Instance* instance = AI_pst_GetInstance(actor);
    if (!AI_b_InstanceHasBlock(instance, block)) return false;
    OBJ_tdst_GameObject* o = Live(enemybrain::Var<uint32_t>(instance, offset));
    if (!o) return false;
    *out = PositionOf(o);
    return true;
}

// A variable of the actor's own block; 0 when its block is smaller.
template <typename T>
T OwnVar(OBJ_tdst_GameObject* actor, int32_t offset) {
    AI_Instance* instance = AI_pst_GetInstance(actor);
    if (!AI_b_InstanceHasBlock(instance, uint32_t(offset) + sizeof(T))) return T{};
    return enemybrain::Var<T>(instance, offset);
}

}  // namespace

ActorModel ActorDirector_ModelOf(const OBJ_tdst_GameObject* actor) {
    if (!actor) return ActorModel::None;
    const AI_Instance* instance = AI_pst_GetInstance(actor);
    if (!instance || !instance->pst_Model) return ActorModel::Unknown;
    AI_ProcedureRefresh(g_models, g_stamp);
    for (int i = 0; i < kKnownCount; ++i) {
        const uint32_t cached = g_models.aul_Values[i];
        // A key the load did not know resolves to itself and names no model.
        if (cached == kRefs[i].ul_Key || cached < plat::kEngineAddressBase) continue;
        if (AI_EvalFunc_AIModelIs_C(actor, static_cast<const AI_Model*>(plat::FromEngineAddress(cached))))
            return kModels[i];
    }
    return ActorModel::Unknown;
}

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
