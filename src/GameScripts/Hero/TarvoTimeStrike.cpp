/*
 * Moves the hero in an instant to a target and strikes it, repeatedly while the mode lasts. The
 * track function sends him back to a waiting action when a strike has played out, ends the mode
 * through EndMode, and on button 2 calls the strike procedure, which picks a target, finds ground
 * beside it, sets him there and delivers the attack. The strike leaves its time and, for a plain
 * one, its target in his variables: the track spaces strikes by the time, and FindTarget takes up
 * the target when the stick is at rest.
 */
#include "GameScripts/Hero/TarvoTimeStrike.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"

#include <cmath>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using namespace tarvomove;
using tarvobuttons::JustPressed;

namespace {

enum : int {
    kRefDirector,
    kRefVcr,
    kRefInterface,
    kRefManager,
    kRefRegistry,
    kRefMarker,
    kRefEndSound,
    kRefStrikeSound,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_GameObject, Tarvo_C_Obj_VcrManager},
    {AI_REF_GameObject, Tarvo_C_Obj_GameInterfaceManager},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_ObjectRegistry},
    {AI_REF_GameObject, Tarvo_C_Obj_StrikeMarker},
    {AI_REF_SoundEvent, 0xF00E0009u},
    {AI_REF_SoundEvent, 0xF0030109u},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = ~0u;  // the strike procedure's own refresh stamp

constexpr float kLimit = 15.0f;
constexpr float kWait = 0.3f;
// Ids of the strike in the hurt layout: category 4, sub-kind 1, direction
// 5, strength 7 (the stunned target's) or 6.
constexpr int32_t kStunnedId = 0x5714, kPlainId = 0x5614;
static_assert(AI_i_PackAttackId({4, 1, 7, 5, 0, 0, 0}) == kStunnedId);
static_assert(AI_i_PackAttackId({4, 1, 6, 5, 0, 0, 0}) == kPlainId);
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

int32_t EndFrame() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}

int32_t EndMode(OBJ_tdst_GameObject* me) {
    // Strike in TarvoStrikes.cpp raises this tally for kind 7 hits taken in state 23; the message
    // needs at least three.
    if (Int(Tarvo_mi_StrikeTally) > 2) Tarvo_fn_SendMessageToCompanion(me, 345, nullptr);
    if (OBJ_tdst_GameObject* director = Loaded(g_refs.aul_Values[kRefDirector]))
        ActorDirector_fn_SetFastForwardTurnOff(director, 0);
    if (OBJ_tdst_GameObject* vcr = Loaded(g_refs.aul_Values[kRefVcr])) VCR_Manager_fn_RaiseRewindLock(vcr, 1.0f);
    if (OBJ_tdst_GameObject* interface = Loaded(g_refs.aul_Values[kRefInterface]))
        GameInterfaceManager_fn_SetEffectMode(interface, 0);
    AI_EvalFunc_GFXIntParamSet_C(me, Int(Tarvo_mi_PlayerEffectId), 26100, 2);
    AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kRefEndSound]);
    Tarvo_fn_ResetTimeFx(me);
    Tarvo_fn_EnterFight(me, 527);
    return EndFrame();
}

OBJ_tdst_GameObject* FindTarget(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& direction) {
    // A pushed stick searches along its direction and does not fall back on the present target.
    // With the stick at rest only that target will do, and only within 2.0. A plain strike sets
    // him 1.25 from its target on the level, so he can often strike it again without steering.
    if (Float(Tarvo_mf_StickMagnitude) > 0.25f) {
        OBJ_tdst_GameObject* manager = Loaded(g_refs.aul_Values[kRefManager]);
        if (!manager) return nullptr;
        const int32_t zones = AI_EvalFunc_COLZDEFlagsGet_C(me);
        // Bit 0x200 is added for the search alone; the old flags return whether or not an actor
        // was found.
        AI_EvalFunc_COLZDEFlagsWordSet_C(me, zones | 0x200);
        OBJ_tdst_GameObject* best = nullptr;
        Actor_Manager_fno_GetBestActorForMultiTarget(manager, &best, 1, me, nullptr, &direction, 0.785398f, 15.0f, 1);
        AI_EvalFunc_COLZDEFlagsWordSet_C(me, zones);
        return best;
    }
    OBJ_tdst_GameObject* target = AI_pst_LiveObject(Ref(Tarvo_mo_TargetActor));
    if (target && Length(Sub(Position(target), Position(me))) < 2.0f) return target;
    return nullptr;
}

void DistortBody(OBJ_tdst_GameObject* me, float size) {
    (void)me;
    for (int32_t offset : {Tarvo_mo_EffectAnchor, Tarvo_mo_TimeFxPartA, Tarvo_mo_TimeFxPartB, Tarvo_mo_TimeFxPartC}) {
        OBJ_tdst_GameObject* part = AI_pst_LiveObject(Ref(offset));
        if (!part) continue;
        AI_EvalFunc_MDFFlagSet_C(part, 23, 0, 0);
        AI_EvalFunc_MDFNoiseEffectParamSet_C(part, 0, 10, 1.0f);
        AI_EvalFunc_MDFNoiseEffectParamSet_C(part, 0, 0, size);
    }
    Float(Tarvo_mf_TimeFxNoise) = 1.0f;
}

}  // namespace

void Tarvo_fn_bTimeStrike(OBJ_tdst_GameObject* hero, int32_t* result) {
    AI_ProcedureContext context(hero);
    *result = 0;
    if (!hero || !AI_gpst_CurrentInstance || !AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Tarvo_C_VarBufferSize))
        return;
    AI_ProcedureRefresh(g_refs, g_stamp);
    OBJ_tdst_GameObject* me = hero;
    const MATH_tdst_Vector sight = Sight(me);
    const MATH_tdst_Vector direction = TurnAboutZ(sight, -Float(Tarvo_mf_StickAngle));
    OBJ_tdst_GameObject* target = FindTarget(me, direction);
    // Up to the ground ray below, a return leaves him where he stands with a result of 0 and does
    // not restart the wait between strikes.
    if (!target) return;
    OBJ_tdst_GameObject* director = Loaded(g_refs.aul_Values[kRefDirector]);
    int32_t status = 0;
    if (director) ActorDirector_fn_iGetActorStatus(director, &status, target);
    // Either of the bits 0x40 and 0x80 rules the target out; 0x100, tested further down, does not.
    if (status & 0xC0) return;

    const MATH_tdst_Vector origin = Position(me);
    const MATH_tdst_Vector at = Position(target);
    // From the target back to him; a target on his own spot gives no such
    // direction, and his reversed sight stands in for it.
    MATH_tdst_Vector back = Normalised(Horizontal(Sub(origin, at)));
    if (IsNull(back)) back = Normalised(Horizontal(Scale(sight, -1.0f)));
    // He arrives 1.25 short of the target, on the side he came from: going from (0, 0, 0) to a
    // target at (5, 0, 0), back is (-1, 0, 0) and p is (3.75, 0, 0).
    const MATH_tdst_Vector v = Scale(back, 1.25f);
    MATH_tdst_Vector p = Add(at, v);
    // The ray starts 1.5 above the target's height and runs down 2.5, so ground counts from 1.5
    // above to 1.0 below it. Without a hit there is no strike, which keeps him from being set over
    // a drop.
    const MATH_tdst_Vector from = Add(p, V(0.0f, 0.0f, 1.5f));
    const MATH_tdst_Vector ray{0.0f, 0.0f, -2.5f};
    if (!AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1) || !WOR_gpst_CurrentWorld) return;
    p.z = WOR_gpst_CurrentWorld->st_RayResult.st_HitPoint.z + 0.2f;

    Vec(Tarvo_mv_TimeStrikeOrigin) = origin;
    // Breaks along the way from his old place to the new one, which is why origin was read before
    // he is moved.
    if (OBJ_tdst_GameObject* registry = Loaded(g_refs.aul_Values[kRefRegistry]))
        ObjectRegistry_fn_BreakAlongSegment(registry, &origin, &p);
    AI_EvalFunc_OBJPosSet_C(me, &p);
    const MATH_tdst_Vector facing = Scale(v, -1.0f);
    AI_EvalFunc_OBJSightBankingSet_C(me, &facing, &kUp);

    const float size = 1.3f * Length(Sub(at, origin));
    if (OBJ_tdst_GameObject* marker = Loaded(g_refs.aul_Values[kRefMarker])) {
        // Taking away ten times v goes 12.5 from p, which is 11.25 beyond the target: for the
        // target at (5, 0, 0) with ground at 0, the marker lands at (16.25, 0, 0.95).
        const MATH_tdst_Vector beyond = Add(Sub(p, Scale(v, 10.0f)), V(0.0f, 0.0f, 0.75f));
        AI_EvalFunc_OBJPosSet_C(marker, &beyond);
    }
    DistortBody(me, size);
    Float(Tarvo_mf_MoveClassTime) = Now();

    AI_Message message{};
    message.pst_Sender = me;
    message.pst_Object2 = nullptr;
    message.st_Vector1 = p;
    message.st_Vector2 = Sight(me);
    AI_SetAttackDamage(message, 20.0f);
    AI_SetMessageWord2(message, 0);
    message.i_Param = 0;
    message.i_Type = AI_C_MsgTypeAttack;
    const bool stunned = status == 0x100;
    message.i_Id = stunned ? kStunnedId : kPlainId;
    // A stunned target, whose status must be exactly 0x100, is forgotten with this strike, so with
    // the stick at rest FindTarget has nothing until a new target is set. A plain strike keeps its
    // target for the next press.
    Ref(Tarvo_mo_TargetActor) = stunned ? 0u : plat::ToEngineAddress(target);
    if (director) {
        int32_t answer = 0;
        ActorDirector_fn_iDeliverAttack(director, &answer, target, &message);
    }
    AI_EvalFunc_GFXIntParamSet_C(me, Int(Tarvo_mi_PlayerEffectId), 26100, stunned ? 4 : 3);
    AI_EvalFunc_ACTActionSet_C(me, (stunned ? 532 : 531) | int32_t(0x80000000u));
    AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kRefStrikeSound]);
    *result = 1;
}

int32_t Tarvo_trk_TimeStrikeMode() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!me || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_refs);
    const bool limit = Now() - float(Int(Tarvo_mf_TimeStrikeStart)) >= kLimit;
    // The limit ends the mode only here, once the item lacks flag 1 or the animation has ended, so
    // a strike under way plays out first. Button 1 below does not wait for that.
    if (!AI_EvalFunc_ACTItemFlagsTest_C(me, 1) || AI_EvalFunc_ANILayerEndFlagGet_C(me)) {
        if (limit) return EndMode(me);
        AI_EvalFunc_ACTActionSet_C(me, 528);
    }
    if (JustPressed(me, 1)) return EndMode(me);
    Tarvo_fn_FadeTimeFx(me);
    // Stands after the fade, so the effects go on fading while strikes are held off. After a
    // strike at 10.0, button 2 is ignored at 10.2 and taken at 10.4; past the limit no new strike
    // starts.
    if (limit || Now() - Float(Tarvo_mf_MoveClassTime) < kWait) return AI_C_CodeCompiledEnd;
    if (JustPressed(me, 2)) {
        int32_t struck = 0;
        Tarvo_fn_bTimeStrike(me, &struck);
        if (struck) return EndFrame();
    }
    return AI_C_CodeCompiledEnd;
}
