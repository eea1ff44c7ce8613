/*
 * Puts the hero into state 21 in one call: time effects, weapons and voice end, the death action
 * starts, his life drops to 0 and the death track takes over. The state is tested before anything
 * else and set on the way, which keeps an unforced second call from restarting the death. The
 * delay and the time of death stay in his variables.
 */
#include "GameScripts/Hero/TarvoDeath.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "GameScripts/Director/ActorDirector.h"

using namespace tarvoedge;

namespace {

// Read by plain index below: 0 is the director, 1 the track.
const AI_tdst_KeyRef kDieRefs[] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_Function, Tarvo_C_Key_trk_Dying},
};
AI_tdst_RefCache<2> g_die{kDieRefs, {}};
uint32_t g_die_stamp = 0xFFFFFFFFu;

constexpr int32_t kDead = 21;

}  // namespace

void Tarvo_fn_Die(OBJ_tdst_GameObject* hero, int32_t action, int32_t transition, int32_t transition_flags,
                  int32_t transition_blend, float delay, int32_t force) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_die, g_die_stamp);
    if (!hero || !AI_gpst_CurrentInstance) return;
    // A forced call passes even in state 21, and then the action, the time of death and the
    // companion's message are all repeated.
    if (!force && Int(Tarvo_mi_BehaviourState) == kDead) return;
    Tarvo_fn_CancelTimeEffects(hero, 0);
    if (OBJ_tdst_GameObject* director = Loaded(g_die.aul_Values[0])) ActorDirector_fn_NotePlayerDeath(director);
    Tarvo_fn_SetAttachedActionMode(hero, 8, 0, 1.0f);
    Tarvo_fn_PlayAttachedRandomAction(hero, 4, 1.0f);
    Tarvo_fn_SetWeaponActivation(hero, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(hero, -1, 0);
    Tarvo_fn_StartModeBlend(hero, 0, 5.0f, 0.0f);
    Int(Tarvo_mi_BehaviourState) = kDead;
    Int(Tarvo_mi_MoveId) = 2102;
    if (transition == -2)
        AI_EvalFunc_ACTActionSet_C(hero, action);
    else
        AI_EvalFunc_ACTActionSetWithTransition_C(hero, action, transition, transition_flags, transition_blend);
    Int(Tarvo_mi_Life) = 0;
    Int(Tarvo_mb_Invulnerable) = 0;
    Float(Tarvo_mf_DeathDelay) = delay;
    Float(Tarvo_mf_DeathTime) = Now();
    AI_EvalFunc_SNDVoiceStop_C();
    Tarvo_fn_SendMessageToCompanion(hero, 331, nullptr);
    // The track is changed last, when the state and times are already in place. If it cannot be
    // resolved, the state and action still stand.
    if (AI_Function* track = ModelFunction(g_die.aul_Values[1])) AI_EvalFunc_AITrackSet_C(2, track);
}
