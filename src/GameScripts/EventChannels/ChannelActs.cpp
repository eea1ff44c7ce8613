/*
 * Gives channel steps a thin layer over the companion's orders and over two shared objects, the
 * registry and the actor manager. Orders pass straight to the EventChannel functions, which check
 * for a null companion. The shared objects are looked up by key through a small cache that is
 * refreshed before each read.
 */
#include "GameScripts/EventChannels/ChannelActs.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

namespace {

// These number the rows of kRefs and the cached values alike, so both orders must agree.
enum : int { kRegistry, kActorManager, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, EventChannel_C_Key_Registry},
    {AI_REF_GameObject, EventChannel_C_Key_ActorManager},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

OBJ_tdst_GameObject* Cached(int which) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_pst_LiveObject(g_refs.aul_Values[which]);
}

}  // namespace

void ChannelActs_Clear(OBJ_tdst_GameObject* companion) {
    // Goes through the shared order function, so an order watch, if set, sees it too.
    EventChannel_ClearOrders(companion);
}
void ChannelActs_GoTo(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o) {
    EventChannel_GoTo(companion, o);
}
void ChannelActs_GoToAndFace(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o) {
    EventChannel_GoToAndFace(companion, o);
}
void ChannelActs_Interact(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o) {
    EventChannel_Interact(companion, o);
}
void ChannelActs_Follow(OBJ_tdst_GameObject* companion) {
    EventChannel_Follow(companion);
}
void ChannelActs_Combat(OBJ_tdst_GameObject* companion, int32_t on) {
    EventChannel_Combat(companion, on);
}
void ChannelActs_Reactions(OBJ_tdst_GameObject* companion, int32_t on) {
    EventChannel_Reactions(companion, on);
}

OBJ_tdst_GameObject* ChannelActs_pst_Registered(int32_t id) {
    OBJ_tdst_GameObject* registry = Cached(kRegistry);
    // Starts as null, so a registry that is not loaded gives null as well.
    OBJ_tdst_GameObject* found = nullptr;
    if (registry) ObjectRegistry_fn_oGetById(registry, id, &found);
    return found;
}

float ChannelActs_fHeading(OBJ_tdst_GameObject* hero, float x, float y, float z) {
    if (!hero) return 0.0f;
    // Zeroed first.
    MATH_tdst_Vector v{};
    AI_EvalFunc_DYNSpeedGet_C(hero, &v);
    // A dot product: speed (3, 4, 0) along (0, 1, 0) gives 4, and moving the other way gives a
    // negative value. A direction of length 2 doubles the result, so pass a unit vector to get
    // plain speed.
    return v.x * x + v.y * y + v.z * z;
}

void ChannelActs_SetGroupFlag(int32_t flag, int32_t on) {
    if (OBJ_tdst_GameObject* manager = Cached(kActorManager)) Actor_Manager_fn_SetGroupFlag(manager, flag, on);
}

void ChannelActs_SendFromChannel(OBJ_tdst_GameObject* channel, uint32_t to, int32_t type) {
    // A word that resolves to no object gives null here, which the next function drops.
    ChannelActs_SendToObject(channel, AI_MainActorObject(to), type);
}

void ChannelActs_SendToObject(OBJ_tdst_GameObject* channel, OBJ_tdst_GameObject* target, int32_t type) {
    if (!target) return;
    AI_Message m{};
    AI_EvalFunc_MSGClear_C(&m);
    // Set after the clear, which would otherwise wipe it; the message's id and parameter are not
    // filled in here.
    m.i_Type = type;
    m.pst_Sender = channel;
    m.pst_Object2 = channel;
    AI_EvalFunc_MSGSend_C(target, &m);
}
