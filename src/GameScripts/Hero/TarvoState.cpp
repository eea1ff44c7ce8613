/*
 * Answers other scripts' questions about the hero and carries out resets, fades, button codes and
 * debug actions on him. A procedure first opens a context on the object it was given, and Var and
 * Elem then reach that object's variables, so the context has to come before any such access.
 * Queries write 0 when the object lacks those variables, which callers cannot tell from a real 0.
 * The aura, accessory and button-code procedures keep their progress in the hero's variables and
 * advance it a step with each call. Object and sound references come from small caches refreshed
 * at the start of the procedures that use them.
 */
#include "GameScripts/Hero/TarvoState.h"

#include <cmath>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoVarAccess.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/LevelContent/IO_PickupCloud.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_rope.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using tarvo::Elem;
using tarvo::Var;

namespace {

// Answers 0 when the procedure runs on an object without the hero's
// variables (a caller that passed the wrong object): nothing is read.
bool HasVars() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Tarvo_C_VarBufferSize); }

// The game state is the global script instance (the universe's).
AI_Instance* GameStateVars() {
    // A missing buffer is reported as null too, so callers need to test only the returned pointer.
    AI_Instance* g = AI_gpst_GlobalInstance;
    return g && g->pc_VarsBuffer ? g : nullptr;
}

}  // namespace

namespace tarvo {

// The move id decides first, and the playing actions count only when the id is not listed. Id 1124
// gives 190 even during action 481. With an unlisted id, action 523 gives 131, but 50 if the
// secondary action is 99, because that test comes earlier.
int32_t ActionStrength(int32_t action_id, int32_t current_action, int32_t secondary_action) {
    switch (action_id) {
        case 1101: case 1136: case 1808: case 1128: case 1129: case 1132:
            return 50;
        case 1103: case 1107: case 1120:
            return 70;
        case 1110: case 1111: case 1112: case 1131:
            return 110;
        case 1124:
            return 190;
        case 1140:
            return 156;
        case 1803: case 1804: case 1805: case 1807:
            return 220;
        case 1806:
            return 230;
        default:
            break;
    }
    if (current_action == 481 || current_action == 482 || current_action == 524 || secondary_action == 99 ||
        secondary_action == 100)
        return 50;
    return current_action == 523 ? 131 : 0;
}

// Behaviour state 9 overrides the table: id 1806 gives 20 there and 230 elsewhere. The table is
// close to ActionStrength but not equal, as 1128 gives 110 here and 50 there, so a change to one
// does not carry over to the other.
int32_t ActionValue(int32_t action_id, int32_t behaviour_state) {
    if (behaviour_state == 9) return 20;
    switch (action_id) {
        case 1101: case 1136: case 1808: case 1126:
            return 50;
        case 1128: case 1129: case 1110: case 1111:
            return 110;
        case 1103: case 1107: case 1120:
            return 70;
        case 1124: case 1125:
            return 190;
        case 1140:
            return 156;
        case 1143: case 1144: case 1145: case 1603:
            return 211;
        case 1803: case 1804: case 1805: case 1807:
            return 220;
        case 1806:
            return 230;
        default:
            return 0;
    }
}

}  // namespace tarvo

// ================================================================== queries
void Tarvo_fn_bIsAvailable(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasVars()) return;
    // Besides the two states and action 59, a life below 1 makes him unavailable, so a hero at
    // exactly 1 still counts.
    const int32_t state = Var<int32_t>(Tarvo_mi_BehaviourState);
    *out = (state == 4 || state == 21 || Var<int32_t>(Tarvo_mi_CurrentAction) == 59 || Var<int32_t>(Tarvo_mi_Life) < 1)
               ? 0
               : 1;
}

// The answer is also 0 in behaviour state 4 and for an object without the variables, so 0 alone
// does not prove that action 523 or 524 is playing.
void Tarvo_fn_bIsNotInCounterAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasVars() || Var<int32_t>(Tarvo_mi_BehaviourState) == 4) return;
    const int32_t action = Var<int32_t>(Tarvo_mi_CurrentAction);
    *out = (action == 523 || action == 524) ? 0 : 1;
}

void Tarvo_fn_bIsNotInAction89(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasVars()) return;
    *out = Var<int32_t>(Tarvo_mi_CurrentAction) == 89 ? 0 : 1;
}

// Hands back the stored value unchanged rather than reducing it to 0 or 1.
// WalkToTrigger_trk_NotifyWhenFree polls this, and Tarvo_fn_ResetAfterDeath sets the value to 1.
void Tarvo_fn_bIsFreeToAct(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = HasVars() ? Var<int32_t>(Tarvo_mi_FreeToAct) : 0;
}

// Answers the stored hit kind as it stands; callers have to interpret the number themselves.
void Tarvo_fn_iGetDeathFall(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = HasVars() ? Var<int32_t>(Tarvo_mi_HitKind) : 0;
}

// Reads no script variables, so it needs no HasVars check. If bone object 1 does not exist, the
// object's own position is used instead.
void Tarvo_fn_vGetLinkedObjectPosition(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(o);
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(o, 1);
    AI_EvalFunc_OBJPosGet_C(bone ? bone : o, out);
}

void Tarvo_fn_iGetWeaponKind(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = HasVars() ? Var<int32_t>(Tarvo_mi_WeaponIndex) : 0;
}

void Tarvo_fn_iGetLife(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = HasVars() ? Var<int32_t>(Tarvo_mi_Life) : 0;
}

// A chain of refusals, with 1 written only when none applies. It checks pad input, then the
// playing action, the behaviour state and the move id, so a new blocking case belongs before the
// last line.
void Tarvo_fn_bCanStartAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasVars() || !Var<int32_t>(Tarvo_mb_PadInputEnabled)) return;
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(o);
    if (action == 382 || action == 383) return;
    // These three actions come from the hero's own variables, so they can differ from the fixed
    // ones above without a change here.
    for (int32_t i = 0; i < 3; ++i)
        if (action == Elem<int32_t>(Tarvo_mai_InteractionActions_Data, i)) return;
    const int32_t state = Var<int32_t>(Tarvo_mi_BehaviourState);
    if (state == 4 || state == 5 || state == 18 || state == 19 || state == 21) return;
    const int32_t id = Var<int32_t>(Tarvo_mi_MoveId);
    if (id == 1033 || id == 1074 || id == 1101) return;
    *out = 1;
}

void Tarvo_fn_iGetActionStrength(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasVars()) return;
    *out = tarvo::ActionStrength(Var<int32_t>(Tarvo_mi_MoveId), Var<int32_t>(Tarvo_mi_CurrentAction),
                                 AI_EvalFunc_ACTSecondaryActionGet_C(o));
}

void Tarvo_fn_iGetActionValue(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasVars()) return;
    *out = tarvo::ActionValue(Var<int32_t>(Tarvo_mi_MoveId), Var<int32_t>(Tarvo_mi_BehaviourState));
}

namespace {
const AI_tdst_KeyRef kNearRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_ObjectRegistry}};
AI_tdst_RefCache<1> g_near_cache{kNearRefs, {}};
uint32_t g_near_stamp = 0xFFFFFFFFu;
}  // namespace

void Tarvo_fn_bIsNearActiveObject(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    AI_ProcedureRefresh(g_near_cache, g_near_stamp);
    *out = 0;
    if (!HasVars()) return;
    // The alternate stance answers 1 by itself, without any search of the registry.
    if (Var<int32_t>(Tarvo_mb_AltStance)) {
        *out = 1;
        return;
    }
    OBJ_tdst_GameObject* registry = AI_pst_LiveObject(g_near_cache.aul_Values[0]);
    if (!registry) return;
    MATH_tdst_Vector position, sight;
    AI_EvalFunc_OBJPosGet_C(o, &position);
    AI_EvalFunc_OBJSightGet_C(o, &sight);
    OBJ_tdst_GameObject* best = nullptr;
    // The height window follows the hero from 0.5 below his position to 2.0 above it: at z 10,
    // objects between 9.5 and 12 qualify.
    ObjectRegistry_fn_oFindBest(registry, &best, 38, 12, &position, &sight, 3.0f, 0.0f, position.z - 0.5f,
                                position.z + 2.0f);
    if (!AI_pst_LiveObject(plat::ToEngineAddress(best))) return;
    // Starts at 0 so that the answer stays 0 unless the object reports a state of exactly 1.
    float state = 0.0f;
    IO_PickupCloud_fn_fGetObjectState(best, &state);
    *out = state == 1.0f ? 1 : 0;
}

// ================================================================== procedures
void Tarvo_fn_SetPadInputEnabled(OBJ_tdst_GameObject* o, int32_t enabled) {
    AI_ProcedureContext context(o);
    if (!HasVars()) return;
    Var<int32_t>(Tarvo_mb_PadInputEnabled) = enabled;
    // Only switching input on resets the movement state; switching it off leaves the current
    // movement as it is. The flag is already stored when the reset runs.
    if (enabled) Tarvo_fn_ResetMovementState(o);
}

// Position and sight are optional in effect: a position of exactly zero leaves him where he is,
// and a sight that flattens to zero keeps his facing. The clean-up and the transition to movement
// run in either case.
void Tarvo_fn_PlaceAt(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position, const MATH_tdst_Vector* sight) {
    AI_ProcedureContext context(o);
    if (!HasVars()) return;
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    if (!AI_VecEqual(position, &zero)) {
        // Detached before the move, so that a father object cannot carry him away from the new
        // place.
        AI_EvalFunc_OBJFatherDetach_C(o);
        AI_EvalFunc_OBJPosSet_C(o, position);
        // No sweep from the old place to the new one.
        AI_EvalFunc_COLPrevMatrixPosSet_C(o, position);
    }
    MATH_tdst_Vector flat = *sight;
    AI_EvalFunc_MATHVecNormalizeXY_C(&flat);
    if (!AI_VecEqual(&flat, &zero)) {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJSightBankingSet_C(o, &flat, &up);
        // Both stored directions follow the new sight, otherwise they would still hold the
        // headings from the old place.
        Var<MATH_tdst_Vector>(Tarvo_mv_DesiredDir) = flat;
        Var<MATH_tdst_Vector>(Tarvo_mv_FaceDir) = flat;
    }
    // Behaviour state 9 holds on to a rope or another object, which he must not keep after being
    // moved. The rope is restarted before its reference is cleared, since that reference is the
    // way to reach it here.
    if (Var<int32_t>(Tarvo_mi_BehaviourState) == 9) {
        if (Var<int32_t>(Tarvo_mi_MoveId) == 1092) {
            if (OBJ_tdst_GameObject* rope = AI_pst_KeptObject(&Var<uint32_t>(Tarvo_mo_RopeObject))) {
                AI_EvalFunc_MDFRope2DRestart_C(rope);
                AI_EvalFunc_MDFRope2DMotionReset_C(rope);
            }
        }
        Var<uint32_t>(Tarvo_mo_RopeObject) = 0;
        Var<uint32_t>(Tarvo_mo_HeldObject) = 0;
    }
    AI_EvalFunc_OBJRefFlagSet_C(o);
    Tarvo_fn_ResetZdeCentres(o);
    Tarvo_fn_TransitionToMovement(o, 0, -2, 0, 0);
}

namespace {
// Index 0 is the marker and index 1 the light used below. Either may be absent, in which case only
// its own step is skipped.
const AI_tdst_KeyRef kDeathRefs[] = {
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_GameObject, Tarvo_C_Obj_EffectVisual},
};
AI_tdst_RefCache<2> g_death_cache{kDeathRefs, {}};
uint32_t g_death_stamp = 0xFFFFFFFFu;
}  // namespace

void Tarvo_fn_ResetAfterDeath(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    AI_ProcedureRefresh(g_death_cache, g_death_stamp);
    if (!HasVars()) return;
    if (OBJ_tdst_GameObject* marker = AI_pst_LiveObject(g_death_cache.aul_Values[0]))
        AI_EvalFunc_OBJWorldCopy_C(o, marker);
    AI_EvalFunc_OBJFatherDetach_C(o);
    Tarvo_fn_TransitionToMovement(o, 0, -2, 0, 0);
    // These three are written after the transition, so they stand whatever the transition leaves
    // in them.
    Var<int32_t>(Tarvo_mi_KeepHeld) = 0;
    Var<int32_t>(Tarvo_mi_FreeToAct) = 1;
    Var<uint32_t>(Tarvo_mo_HeldObject) = 0;
    // A reference, so the -1 written below reaches the variable itself. -1 stands for no effect,
    // which keeps a second reset from addressing an effect id that is already finished.
    int32_t& effect = Var<int32_t>(Tarvo_mi_SlowMotionEffectId);
    if (effect != -1) {
        AI_EvalFunc_GFXIntParamSet_C(o, effect, 26100, 2);
        effect = -1;
    }
    Tarvo_fn_StopAuraEffect(o);
    Tarvo_fn_SetGlowLevel(o, 0.0f);
    if (OBJ_tdst_GameObject* light = AI_pst_LiveObject(g_death_cache.aul_Values[1]))
        AI_EvalFunc_OBJVisualFlagsSetKeep_C(light, 0x40000u, 0u);
}

namespace {
const AI_tdst_KeyRef kPowerRefs[] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_SoundEvent, 0xF00E0009u},
};
AI_tdst_RefCache<2> g_power_cache{kPowerRefs, {}};
uint32_t g_power_stamp = 0xFFFFFFFFu;
}  // namespace

// Acts only in behaviour state 23. With enter_fight at 0 nothing in this body changes that state,
// so the caller has to lead him out of it; another call while he is still in 23 would play the
// sound again.
void Tarvo_fn_EndPowerState(OBJ_tdst_GameObject* o, int32_t enter_fight) {
    AI_ProcedureContext context(o);
    AI_ProcedureRefresh(g_power_cache, g_power_stamp);
    if (!HasVars() || Var<int32_t>(Tarvo_mi_BehaviourState) != 23) return;
    if (OBJ_tdst_GameObject* director = AI_pst_LiveObject(g_power_cache.aul_Values[0]))
        ActorDirector_fn_SetFastForwardTurnOff(director, 0);
    const int32_t effect = Var<int32_t>(Tarvo_mi_PlayerEffectId);
    if (effect != -1) AI_EvalFunc_GFXIntParamSet_C(o, effect, 26100, 2);
    AI_EvalFunc_SNDEventPlay_C(o, 2, g_power_cache.aul_Values[1]);
    Tarvo_fn_StopNoiseEffect(o);
    Var<float>(Tarvo_mf_TimeFxNoise) = 0.0f;
    if (enter_fight) Tarvo_fn_EnterFight(o, 527);
}

void Tarvo_fn_MarkGameStateFlag(OBJ_tdst_GameObject* o, int32_t type) {
    AI_ProcedureContext context(o);
    AI_Instance* game_state = GameStateVars();
    // The type is a bit number, so 0, 1 and 2 set the values 1, 2 and 4. Flags are only added
    // here, and marking one twice changes nothing. The hero's variables are not needed, because
    // the word lives in the global instance.
    if (!game_state || type < 0 || type > 2) return;
    Var<int32_t>(game_state, GameState_mi_UpgradeFlags) |= 1 << type;
}

namespace {
const AI_tdst_KeyRef kAuraRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_Overlay}};
AI_tdst_RefCache<1> g_aura_cache{kAuraRefs, {}};
uint32_t g_aura_stamp = 0xFFFFFFFFu;
}  // namespace

// The state runs from 0 (off) through 1 (rising) and 2 (full) to 3 (falling), then back to 0. The
// level is kept as a float between 0 and 255 and cut to an integer only for the material layer.
void Tarvo_fn_UpdateAuraFade(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    AI_ProcedureRefresh(g_aura_cache, g_aura_stamp);
    if (!HasVars()) return;
    int32_t& state = Var<int32_t>(Tarvo_mi_AuraState);
    if (state == 0) return;
    float& level = Var<float>(Tarvo_mf_AuraLevel);
    float& duration = Var<float>(Tarvo_mf_AuraDuration);
    // A duration of -1 means no time limit. When a limit passes, the fade-out begins even if the
    // level is still rising, and the -1 stops the timer from firing again.
    if (duration != -1.0f && AI_EvalFunc_TIMEElapsed_C(Var<float>(Tarvo_mf_AuraStart), duration)) {
        state = 3;
        duration = -1.0f;
    }
    // 500 units per second take the level from 0 to 255 in about 0.51 s; a 0.02 s frame moves it
    // by 10.
    const float step = 500.0f * AI_EvalFunc_TIMEFrameGet_C();
    if (state == 1) {
        level += step;
        if (level >= 255.0f) {
            level = 255.0f;
            state = 2;
        }
    } else if (state == 3) {
        level -= step;
        if (level <= 0.0f) level = 0.0f;
    }
    // A missing overlay skips only the material calls. The level still runs down and the state
    // still returns to 0.
    OBJ_tdst_GameObject* aura = AI_pst_LiveObject(g_aura_cache.aul_Values[0]);
    if (aura) AI_EvalFunc_MTLLayerStepValueSet_C(aura, 0, 0, static_cast<int32_t>(level));
    if (level <= 0.0f) {
        if (aura) AI_EvalFunc_MTLLayerOffSet_C(aura, 0, 0, 1);
        state = 0;
    }
}

namespace {
const AI_tdst_KeyRef kAccessoryRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_Accessory}};
AI_tdst_RefCache<1> g_accessory_cache{kAccessoryRefs, {}};
uint32_t g_accessory_stamp = 0xFFFFFFFFu;
}  // namespace

void Tarvo_fn_UpdateAccessoryAction(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    AI_ProcedureRefresh(g_accessory_cache, g_accessory_stamp);
    if (!HasVars()) return;
    OBJ_tdst_GameObject* accessory = AI_pst_LiveObject(g_accessory_cache.aul_Values[0]);
    if (!accessory) return;
    // Held by reference because a due time B is cleared, while time A is only read.
    float& time_b = Var<float>(Tarvo_mf_AccessoryTimeB);
    const float time_a = Var<float>(Tarvo_mf_AccessoryTimeA);
    const float start = Var<float>(Tarvo_mf_AccessoryStartTime);
    // -1 waits for the accessory's layer to end, a positive time for its
    // passing.
    auto due = [&](float t) {
        return t == -1.0f ? AI_EvalFunc_ANILayerEndFlagGet_C(accessory) != 0
                          : t > 0.0f && AI_EvalFunc_TIMEElapsed_C(start, t) != 0;
    };
    bool replay = false;
    // Time B goes first and works once: as long as it is set, time A is not looked at. Both lead
    // to the same replay of action A. A time of 0 means unset, and negative values other than -1
    // are never due.
    if (time_b != 0.0f) {
        if (due(time_b)) {
            time_b = 0.0f;
            replay = true;
        }
    } else if (time_a != 0.0f) {
        replay = due(time_a);
    }
    if (replay)
        Tarvo_fn_PlayAccessoryActionA(o, Var<int32_t>(Tarvo_mi_AccessoryColumnA), 1,
                                      AI_EvalFunc_MATHRandFloat_C(1.0f, 5.0f));
}

// ------------------------------------------------------------ button codes
namespace {
// The order matters to the code below: 0 and 1 are objects, and 2 and 3 are the two sounds from
// which one is drawn at random.
const AI_tdst_KeyRef kCodeRefs[] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_SoundEvent, 0xF00701BBu},
    {AI_REF_SoundEvent, 0xF00701B9u},
};
AI_tdst_RefCache<4> g_code_cache{kCodeRefs, {}};
uint32_t g_code_stamp = 0xFFFFFFFFu;
// Five codes of at most eight steps, a shorter one closed by -1. The numbers must agree with the
// layout of the hero's arrays, since the loops index those arrays with them.
constexpr int32_t kCodes = 5, kCodeSteps = 8, kWatched = 5;
}  // namespace

// Follows all codes side by side. A press moves forward each code whose next button matches and
// breaks the others, which stay at -1 until the pause runs out or some code completes.
void Tarvo_fn_CheckButtonCodes(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    AI_ProcedureRefresh(g_code_cache, g_code_stamp);
    if (!HasVars() || !Var<int32_t>(Tarvo_mb_PadInputEnabled)) return;
    const int32_t state = Var<int32_t>(Tarvo_mi_BehaviourState);
    if (state == 21 || state == 17) return;
    if (OBJ_tdst_GameObject* global = AI_pst_LiveObject(g_code_cache.aul_Values[0])) {
        int32_t running = 0;
        Global_fn_bIsCinematicRunning(global, &running);
        if (running) return;
    }
    if (OBJ_tdst_GameObject* director = AI_pst_LiveObject(g_code_cache.aul_Values[1])) {
        int32_t blocked = 0;
        ActorDirector_fn_bIsActionBlocked(director, &blocked);
        if (blocked) return;
    }
    AI_Instance* self = AI_gpst_CurrentInstance;
    const int32_t pad = Var<int32_t>(Tarvo_mi_PadId);
    // The time is that of the last matching press. The test runs before the pad is read, so a
    // press that comes too late already counts as a first step.
    if (AI_EvalFunc_TIMEElapsed_C(Var<float>(Tarvo_mf_ButtonCodeTime), 0.5f))
        for (int32_t i = 0; i < kCodes; ++i) Elem<int32_t>(Tarvo_ai_ButtonCodeProgress_Data, i) = 0;
    int32_t pressed = -1;
    for (int32_t k = 0; k < kWatched; ++k) {
        const int32_t button = static_cast<int32_t>(Elem<float>(Tarvo_af_WatchedButtons_Data, k));
        int32_t just = 0;
        Tarvo_fn_bIsButtonJustPressed(o, &just, pad, button);
        // If several watched buttons go down in the same frame, the last one in the table wins.
        if (just) pressed = button;
    }
    if (pressed < 0) return;
    int32_t held = 0;
    Tarvo_fn_bIsButtonHeld(o, &held, pad, 11);
    // Presses without button 11 held are ignored rather than counted as mistakes, so progress is
    // kept.
    if (!held) return;
    for (int32_t i = 0; i < kCodes; ++i) {
        int32_t& progress = Elem<int32_t>(Tarvo_ai_ButtonCodeProgress_Data, i);
        // A step past the table's end, or an entry that is not a button,
        // breaks the code instead of reading past its row.
        if (progress < 0 || progress >= kCodeSteps ||
            tarvo::Elem2<int32_t>(self, Tarvo_ai_ButtonSequences_Data, kCodes, i, progress) != pressed) {
            progress = -1;
            continue;
        }
        // For a row 3, 7, -1, pressing 3 moves progress from 0 to 1, and pressing 7 finds -1 next
        // and completes the code. The bound is tested first so that a full eight-step row is not
        // read past its end.
        const bool complete =
            progress + 1 >= kCodeSteps || tarvo::Elem2<int32_t>(self, Tarvo_ai_ButtonSequences_Data, kCodes, i, progress + 1) == -1;
        if (complete) {
            int32_t refilled = 0;
            Tarvo_fn_bRefill(o, &refilled, i);
            if (refilled)
                AI_EvalFunc_SNDMusicStateEventSet_C(
                    6, g_code_cache.aul_Values[AI_EvalFunc_MATHRandInt_C(0, 1) == 0 ? 2 : 3]);
            // Progress is cleared even if the refill was refused, and the return lets at most one
            // code complete per call.
            for (int32_t j = 0; j < kCodes; ++j) Elem<int32_t>(Tarvo_ai_ButtonCodeProgress_Data, j) = 0;
            return;
        }
        ++progress;
        Var<float>(Tarvo_mf_ButtonCodeTime) = AI_EvalFunc_TIMEGet_C();
    }
}

// ------------------------------------------------------------ debug keys
void Tarvo_fn_bDebugKeys(OBJ_tdst_GameObject* o, int32_t* handled) {
    AI_ProcedureContext context(o);
    *handled = 0;
    AI_Instance* game_state = GameStateVars();
    if (!HasVars() || !game_state || !Var<int32_t>(game_state, GameState_mb_DebugKeys)) return;
    const int32_t pad = Var<int32_t>(Tarvo_mi_PadId);
    int32_t held7 = 0, held5 = 0;
    Tarvo_fn_bIsButtonHeld(o, &held7, pad, 7);
    Tarvo_fn_bIsButtonHeld(o, &held5, pad, 5);
    // Holding either button turns these shortcuts off, leaving such combinations to other uses.
    if (held7 || held5) return;
    auto just = [&](int32_t button) {
        int32_t v = 0;
        Tarvo_fn_bIsButtonJustPressed(o, &v, pad, button);
        return v != 0;
    };
    int32_t& life = Var<int32_t>(Tarvo_mi_Life);
    if (just(14)) {
        // The floor of 5 means this key cannot bring him to zero: a life of 12 would fall to -3
        // and is set to 5.
        life = life - 15 < 5 ? 5 : life - 15;
    } else if (just(12)) {
        const int32_t max = Var<int32_t>(Tarvo_mi_LifeMax);
        // Life stops at the maximum: 90 becomes 100 when the maximum is 100.
        life = life + 15 > max ? max : life + 15;
    } else if (just(15)) {
        Tarvo_fn_DebugCycleWeapon(o);
    } else if (just(13)) {
        if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1)) {
            AI_Message message{};
            message.pst_Sender = o;
            message.i_Type = 2;
            message.i_Id = 304;
            const float three = 3.0f;
            // The integer field carries the bit pattern of 3.0f. A plain assignment would convert
            // the number and store the integer 3 instead.
            std::memcpy(&message.i_Param, &three, sizeof three);
            AI_EvalFunc_MSGSend_C(companion, &message);
        }
    } else {
        // No shortcut was pressed, so handled stays 0. Button 13 counts as handled even when there
        // is no companion to message.
        return;
    }
    *handled = 1;
}

namespace {
const AI_tdst_KeyRef kCycleRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_Holder}};
AI_tdst_RefCache<1> g_cycle_cache{kCycleRefs, {}};
uint32_t g_cycle_stamp = 0xFFFFFFFFu;
}  // namespace

void Tarvo_fn_DebugCycleWeapon(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    AI_ProcedureRefresh(g_cycle_cache, g_cycle_stamp);
    if (!HasVars()) return;
    // Called while the variables still name the old weapon, and again further down once they name
    // the new one. Moving this call below the slot writes would leave the old weapon out.
    Tarvo_fn_SetWeaponActivation(o, -1, 0);
    if (OBJ_tdst_GameObject* old = AI_pst_KeptObject(&Var<uint32_t>(Tarvo_mo_Sword)))
        AI_EvalFunc_OBJStatusFlagsSet_C(old, 0x600000u, 0u);
    int32_t& kind = Var<int32_t>(Tarvo_mi_WeaponIndex);
    // A kind outside the four-column tables starts again at 0.
    kind = (kind < 0 || kind >= 3) ? 0 : kind + 1;
    const uint32_t weapon = Elem<uint32_t>(Tarvo_ao_SwordTable_Data, kind);
    // The weapon and its two copies: the first weapon-zone and trail slots.
    Var<uint32_t>(Tarvo_mo_Sword) = weapon;
    // These slots have to change together with the sword variable, or the zones and the trail
    // would still refer to the previous weapon.
    Elem<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, 0) = weapon;
    Elem<uint32_t>(Tarvo_ao_WeaponTrailObjects_Data, 0) = weapon;
    Tarvo_fn_SetWeaponActivation(o, -1, 0);
    if (OBJ_tdst_GameObject* now = AI_pst_LiveObject(weapon)) AI_EvalFunc_OBJStatusFlagsSet_C(now, 0u, 0x600000u);
    // Snapped only after the slots are updated, with the drawn flag reduced to 0 or 1 for the
    // call.
    Tarvo_fn_SnapSword(o, Var<int32_t>(Tarvo_mb_WeaponDrawn) ? 1 : 0, 3);
    if (OBJ_tdst_GameObject* holder = AI_pst_LiveObject(g_cycle_cache.aul_Values[0]))
        AI_EvalFunc_ACTActionSet_C(holder, kind);
}
