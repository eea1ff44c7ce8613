/*
 * Moves a script-driven hero from one behaviour to the next by writing his instance variables,
 * starting an action and choosing the function that runs one of his tracks. The procedures that
 * use those variables first open a script context for the hero and then call Enter, which
 * refreshes the shared key cache and stops them when the instance has no variable block. The large
 * transitions read what they need of the old state, write the new state and move id, set up
 * collision zones or dynamics, and hand over track 2. The smaller procedures load action kits into
 * variables, reset stick data, realign the hero, or serve the transitions as helpers.
 */
#include "GameScripts/Hero/TarvoTransitions.h"

#include <cmath>

#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoTransitionSupport.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoScans.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

namespace {

// The values index both kRefs and the cached words, so a new entry needs its row at the same place
// in kRefs and must stand before kRefCount.
enum Ref {
    kMovementTrack,
    kAirborneTrack,
    kTakeOffTrack,
    kFightTrack,
    kScriptedTrack,
    kActorManager,
    kGlobal,
    kWeaponSound,
    kRefCount
};
// The rows follow the order of Ref. Track compares a cached word with the key in the same row, so
// a swapped row would break that test as well as the lookup.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, Tarvo_C_Key_trk_Movement},
    {AI_REF_Function, Tarvo_C_Key_trk_Airborne},
    {AI_REF_Function, Tarvo_C_Key_trk_JumpTakeOff},
    {AI_REF_Function, Tarvo_C_Key_trk_FightStance},
    {AI_REF_Function, Tarvo_C_Key_trk_LifeUpgrade},  // the scripted sequence
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_SoundEvent, 0xF0030024u},  // the weapon taken up
};
// One cache serves all the procedures here. Track, Object and the weapon sound read it without
// refreshing it, so they belong after a call of Enter.
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cache; false when the object has no script instance, so
// that a call on the wrong object does nothing.
bool Enter() {
    // The test below looks at the current instance, so the caller must have opened its
    // AI_ProcedureContext before calling Enter.
    AI_ProcedureRefresh(g_cache, g_stamp);
    return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Tarvo_C_VarBufferSize);
}
AI_Function* Track(Ref r) { return CachedFunction(g_cache.aul_Values[r], kRefs[r].ul_Key); }
OBJ_tdst_GameObject* Object(Ref r) { return CachedObject(g_cache.aul_Values[r]); }

// Track 2 of the hero gets the function (an unloaded one is skipped).
void SetBehaviourTrack(AI_Function* f) {
    // With a null function, track 2 keeps the one it already has, while the variables the caller
    // wrote stay written.
    if (f) AI_EvalFunc_AITrackSet_C(2, f);
}

// GroundDynamics passes this flag as the first mask and the airborne branch of TransitionToAir
// passes it as the second, so the two calls work in opposite directions.
constexpr int32_t kWallFlag = 0x40000000;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kDown{0.0f, 0.0f, -1.0f};
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

// Dynamics of standing on ground: the wall flag, the pull down, no friction.
void GroundDynamics(OBJ_tdst_GameObject* hero) {
    AI_EvalFunc_DYNFlagsSet_C(hero, kWallFlag, 0);
    AI_EvalFunc_DYNScriptVectorSet_C(hero, &kDown);
    AI_EvalFunc_DYNFrictionVectorSet_C(hero, &kNull);
}

// The idle counters restart (step, loop counter, first pass).
void ClearIdleCounters() {
    Var<int32_t>(Tarvo_mi_IdleStage) = 0;
    Var<int32_t>(Tarvo_mi_IdleLoopCount) = 0;
    Var<int32_t>(Tarvo_mb_IdleFlag) = 0;
}

// The hang kits: the actions of the fifteen slots, low and high.
constexpr int32_t kHangSlots[15] = {
    Tarvo_mi_HangIdleAction,   Tarvo_mi_HangShimmyLeftAction, Tarvo_mi_HangShimmyRightAction,
    Tarvo_mi_HangClimbUpAction, Tarvo_mi_HangClimbFailAction, Tarvo_mi_ActHangDrop,
    Tarvo_mi_ActBeamLand,      Tarvo_mi_HangCornerLeftA,      Tarvo_mi_HangCornerLeftB,
    Tarvo_mi_HangCornerRightA, Tarvo_mi_HangCornerRightB,     Tarvo_mi_HangAttackAction,
    Tarvo_mi_HangSheathTransition,       Tarvo_mi_HangSwordIdleAction,           Tarvo_mi_HangSwordAttackAction,
};
// Both kits are matched to kHangSlots by position: index 3, the climb-up slot, gets 128 from the
// low kit and 157 from the high one. The last three numbers are out of sequence because the slots
// run sheath transition, sword idle, sword attack.
constexpr int32_t kLowHangKit[15] = {123, 124, 125, 128, 129, 130, 131, 134, 135, 136, 137, 138, 141, 139, 140};
constexpr int32_t kHighHangKit[15] = {152, 153, 154, 157, 158, 159, 161, 166, 167, 168, 169, 170, 173, 171, 172};
// Bit masks over the hang types: 0x25 is 1 + 4 + 32 and 0x1A is 2 + 8 + 16. They share no bit, so
// a single-bit type falls into one group at most.
constexpr int32_t kLowHangTypes = 0x25, kHighHangTypes = 0x1A;

// The climb kit's twelve slots, and their actions by subtype; -1 keeps the
// slot.
constexpr int32_t kClimbSlots[12] = {
    Tarvo_mi_HoldReturnAction, Tarvo_mi_ActSlideDown, Tarvo_mi_ActClimbUp,   Tarvo_mi_ActTurnRight,
    Tarvo_mi_ActTurnLeft,      Tarvo_mi_ActClimbSlot6,  Tarvo_mi_ActLandHard,  Tarvo_mi_ActLandSoft,
    Tarvo_mi_ActDrawSword,     Tarvo_mi_ActClimbSlot10,  Tarvo_mi_ActClimbSlot11, Tarvo_mi_ActClimbSlot12,
};
constexpr int32_t kClimbKit32[12] = {228, 231, 232, 229, 230, 236, 234, 235, 238, 239, 241, 243};
// The two -1 entries meet the hard and soft landing slots. After subtype 32 and then 64, those
// slots still hold 234 and 235.
constexpr int32_t kClimbKit64[12] = {253, 256, 257, 254, 255, 59, -1, -1, 272, 273, 274, 275};

// The vertical part is left out, so rising or falling does not count as running: a speed of (3, 4,
// -9) gives 5.
float HorizontalSpeed(OBJ_tdst_GameObject* hero) {
    MATH_tdst_Vector v{};
    AI_EvalFunc_DYNSpeedGet_C(hero, &v);
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

void Tarvo_fn_TransitionToMovement(OBJ_tdst_GameObject* hero, int32_t cls, int32_t transition, int32_t flags,
                                   int32_t blend) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    Tarvo_fn_EndSecondary222(hero);

    // The stance is the second index of the action table. The alternative stance wins over a drawn
    // weapon, and transition 23 gives stance 0 even with the weapon drawn, unless the alternative
    // stance is on.
    int32_t stance = 0;
    if (Var<int32_t>(Tarvo_mb_AltStance)) {
        stance = 2;
    } else if (Var<int32_t>(Tarvo_mb_WeaponDrawn) && transition != 23) {
        stance = 1;
    }
    Var<int32_t>(Tarvo_mi_MoveMode) = stance;

    // The stick lookup comes before the range check, so its answer is checked too. The class
    // indexes a table below and must end up in 0..2: 5 becomes 2 and -3 becomes 0.
    if (cls == -1) Tarvo_fn_iGetMovementActionBasedOnJoy(hero, &cls, Var<float>(Tarvo_mf_StickMagnitude));
    if (cls > 2 || cls < 0) {
        AI_DiagError("Tarvo->fn_TransitionToMovement : Action is not wait walk or run");
        // The movement table has three classes: the nearest one is run.
        cls = cls > 2 ? 2 : 0;
    }
    Var<int32_t>(Tarvo_mi_MoveClass) = cls;

    // -2 lies outside the classes 0..2, so the previous class differs from whichever one was just
    // chosen. After transition 23 the previous class is 0 instead, which equals a new class of 0.
    Var<int32_t>(Tarvo_mi_PrevMoveClass) = transition == 23 ? 0 : -2;
    Var<MATH_tdst_Vector>(Tarvo_mv_FaceDir) = SightOf(hero);
    Var<int32_t>(Tarvo_mi_MoveCounterA) = 0;
    Var<int32_t>(Tarvo_mi_MoveCounterB) = 0;
    Var<int32_t>(Tarvo_mi_MoveCounterC) = 0;
    // Only stance 1 restarts this timer; the other two leave the start time and the delay as they
    // were.
    if (stance == 1) {
        Var<float>(Tarvo_mf_IdleStartTime) = Now();
        Var<float>(Tarvo_mf_IdleDelay) = 10.0f;
    }
    ClearIdleCounters();

    const int32_t action = Elem2<int32_t>(Tarvo_mai_MoveActions_Data, 3, cls, stance);
    if (transition == -2) {
        AI_EvalFunc_ACTActionSet_C(hero, action);
    } else {
        AI_EvalFunc_ACTActionSetWithTransition_C(hero, action, transition, flags, blend);
    }

    // This still reads the state being left, so it must come before state 3 is written below.
    // State 4 is the one TransitionToAir sets, and coming from it both accessory actions are
    // played instead of A alone.
    if (Var<int32_t>(Tarvo_mi_BehaviourState) == 4) {
        Tarvo_fn_PlayAccessoryActionA(hero, 0, 0, -1.0f);
        Tarvo_fn_PlayAccessoryActionB(hero, 0, 0.5f);
    } else {
        Tarvo_fn_PlayAccessoryActionA(hero, 0, 1, 1.0f);
    }

    Var<int32_t>(Tarvo_mi_BehaviourState) = 3;
    Var<int32_t>(Tarvo_mi_MoveId) = 1031;
    Tarvo_SetupZde(hero, 0);
    AI_EvalFunc_COLZDEFlagsSet_C(hero, 0, 0x220);
    GroundDynamics(hero);
    // The track is handed over last, when the state, the move id, the zones and the dynamics are
    // already those of movement.
    SetBehaviourTrack(Track(kMovementTrack));
}

void Tarvo_fn_TransitionToAir(OBJ_tdst_GameObject* hero, int32_t action, int32_t jump, int32_t parameter,
                              int32_t transition, int32_t flags, int32_t blend, int32_t options) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    Tarvo_SetupZde(hero, 0);
    AI_EvalFunc_COLZDEActiveSet_C(hero, 0x13, 0);  // zones 0, 1 and 4
    AI_EvalFunc_COLZDEFlagsSet_C(hero, 0, 0x20);
    Var<int32_t>(Tarvo_mb_AirRayDone) = 0;

    // With bit 0 set, the start position, the height and the flag all stay as they were, so bit 1
    // then has no effect. Options 2 stores the present position and sets the flag to (2 >> 1) & 1
    // = 1; options 3 changes none of the three.
    if (!(options & 1)) {
        const MATH_tdst_Vector p = PositionOf(hero);
        Var<MATH_tdst_Vector>(Tarvo_mv_WallingStartPos) = p;
        Var<float>(Tarvo_mf_HitHeight) = p.z;
        Var<int32_t>(Tarvo_mb_HitTaken) = (options >> 1) & 1;
    }
    Var<int32_t>(Tarvo_mb_SkipTrapVoice) = 0;
    Var<int32_t>(Tarvo_mi_AirborneParam) = parameter;
    Var<int32_t>(Tarvo_mi_StuckFrames) = 0;
    Var<int32_t>(Tarvo_mi_BehaviourState) = 4;

    if (jump) {
        // This is a reference into the hero's variables, so each assignment to it below is stored
        // at once for the take-off.
        MATH_tdst_Vector& pending = Var<MATH_tdst_Vector>(Tarvo_mv_DesiredDir);
        AI_Function* movement = Track(kMovementTrack);
        // Track 2 must be asked before it is given the take-off function further down. A hero who
        // was not on the movement track jumps with a null direction, whatever was stored before.
        if (movement && AI_EvalFunc_AITrackIs_C(2, movement)) {
            // A direction that is already set is kept. Only a null one is worked out, by turning
            // the sight about the vertical axis by the negative stick angle.
            if (IsNull(pending)) {
                const MATH_tdst_Vector sight = SightOf(hero);
                Var<MATH_tdst_Vector>(Tarvo_mv_FaceDir) = sight;
                MATH_tdst_Vector axis = kUp;
                AI_EvalFunc_MATHVecRotateAround_C(&sight, &axis, -Var<float>(Tarvo_mf_StickAngle), &pending);
                Var<float>(Tarvo_mf_MoveStartTime) = Now();
                MATH_tdst_Vector found{};
                const MATH_tdst_Vector scan = pending;
                Tarvo_fn_vScanForNearbyAutoOrientObject(hero, &found, &scan, 3.0f, 8.0f, 0.52358997f, 624);
                // The result starts as null, so a scan that finds nothing leaves the stick's
                // direction in place.
                if (!IsNull(found)) pending = found;
            }
        } else {
            pending = kNull;
        }
        Var<int32_t>(Tarvo_mi_MoveId) = 1041;
        SetBehaviourTrack(Track(kTakeOffTrack));
    } else {
        // Without a take-off the hero is airborne at once: the air clock starts here, and he
        // leaves his father object unless KeepFather is set. The jump branch does neither.
        Var<float>(Tarvo_mf_AirStartTime) = Now();
        if (!Var<int32_t>(Tarvo_mi_KeepFather)) AI_EvalFunc_OBJFatherDetach_C(hero);
        AI_EvalFunc_DYNFlagsSet_C(hero, 0, kWallFlag);
        Var<int32_t>(Tarvo_mi_MoveId) = 1042;
        SetBehaviourTrack(Track(kAirborneTrack));
    }

    // A running action 42 is not interrupted, but the track, the state and the move id have
    // changed by now all the same.
    if (action != -2 && AI_EvalFunc_ACTCurrentActionGet_C(hero) != 42) {
        if (transition != -2) {
            AI_EvalFunc_ACTActionSetWithTransition_C(hero, action, transition, flags, blend);
        } else {
            AI_EvalFunc_ACTActionSet_C(hero, action);
        }
    }
    // The jump-turn of the take-off lasts as long as the kit's transition.
    if (AI_EvalFunc_ACTIsInTransition_C(hero)) Elem<float>(Tarvo_maf_TurnDurations_Data, 0) = 0.1f;
}

// Enters the fight with the requested action, or with an opening strike in its place when the
// weapon was not drawn and a target is close. The steps after that choice work with the replaced
// action, so a pickup action turned into a strike plays no pickup effect.
void Tarvo_fn_EnterFight(OBJ_tdst_GameObject* hero, int32_t action) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    Tarvo_fn_ResetAttackChain(hero);
    Var<int32_t>(Tarvo_mi_FightIndex) = -1;
    Var<float>(Tarvo_mf_FightValue) = 15.0f;
    Var<int32_t>(Tarvo_mb_CloseTarget) = 0;
    Var<int32_t>(Tarvo_mi_FightWord) = 0;

    // Taken now because WeaponDrawn is set to 1 further down, while later steps still need to know
    // whether the weapon was out on entry.
    const bool was_drawn = Var<int32_t>(Tarvo_mb_WeaponDrawn) != 0;
    if (!was_drawn && action != 451) {
        uint32_t& target_word = Var<uint32_t>(Tarvo_mo_TargetActor);
        OBJ_tdst_GameObject* target = AI_pst_KeptObject(&target_word);
        // The target already kept is preferred, and the actor manager is asked only when there is
        // none. The word is then rewritten even if no target came back.
        if (!target) {
            if (OBJ_tdst_GameObject* manager = Object(kActorManager)) {
                const MATH_tdst_Vector sight = SightOf(hero);
                Actor_Manager_fno_GetBestActorForMultiTarget(manager, &target, 1, hero, nullptr, &sight, 3.141593f,
                                                             6.0f, 1);
                // Only a live answer is kept.
                target = target ? AI_pst_LiveObject(plat::ToEngineAddress(target)) : nullptr;
                target_word = plat::ToEngineAddress(target);
            }
        }
        // The distance is squared and horizontal, so the limit is 4 units: 3.9 gives 15.21 and
        // strikes, exactly 4 gives 16 and does not. A speed above 3 picks 455, anything slower
        // 454.
        if (target && AI_EvalFunc_OBJDistanceSquaredXY_C(hero, target) < 16.0f) {
            Var<int32_t>(Tarvo_mb_CloseTarget) = 1;
            action = HorizontalSpeed(hero) > 3.0f ? 455 : 454;
        }
    }

    Var<int32_t>(Tarvo_mi_BehaviourState) = 10;
    Var<int32_t>(Tarvo_mb_FightStart) = 0;
    // Actions without a case leave the move id as it was, and so does 451, which only marks the
    // start of the fight. The strike block below can still replace an id chosen here.
    switch (action) {
        case 450: Var<int32_t>(Tarvo_mi_MoveId) = 1106; break;
        case 451: Var<int32_t>(Tarvo_mb_FightStart) = 1; break;
        case 523:
        case 524: Var<int32_t>(Tarvo_mi_MoveId) = 1131; break;
        case 593:
        case 594: {
            uint32_t& word = Var<uint32_t>(action == 593 ? Tarvo_mo_Sword : Tarvo_mo_SecondWeapon);
            if (OBJ_tdst_GameObject* weapon = AI_pst_KeptObject(&word)) {
                // The particles start half a unit along the weapon's own Z axis from its position.
                // For an upright weapon at height 1 that is 1.5. Without a weapon object only the
                // particles are left out; the sound, the move id and the time still follow.
                MATH_tdst_Vector p = PositionOf(weapon);
                const MATH_tdst_Vector z = AxisZOf(weapon);
                p = {p.x + 0.5f * z.x, p.y + 0.5f * z.y, p.z + 0.5f * z.z};
                const MATH_tdst_Vector sight = SightOf(weapon);
                if (OBJ_tdst_GameObject* global = Object(kGlobal)) {
                    Global_fn_GenerateFootStepParticles(global, 1, 64, &p, &sight);
                }
            }
            AI_EvalFunc_SNDEventPlay_C(hero, 2, g_cache.aul_Values[kWeaponSound]);
            Var<int32_t>(Tarvo_mi_MoveId) = 1139;
            Var<float>(Tarvo_mf_WeaponTakeTime) = Now();
            break;
        }
        default: break;
    }

    Var<int32_t>(Tarvo_mb_FightFlag2) = 0;
    AI_EvalFunc_ACTActionSet_C(hero, action);
    // The companion is told, and the toggle time taken, only when the weapon comes out with this
    // entry, not when it was already drawn.
    if (!was_drawn) {
        Tarvo_fn_NotifyCompanion(hero, 330, nullptr);
        Var<float>(Tarvo_mf_WeaponToggleTime) = Now();
    }

    // These three actions begin an attack directly, at step 0 and index 0 with an empty hit list.
    // The weapon counts as drawn at once, without the secondary action 439 that the other branch
    // starts.
    if (action == 454 || action == 455 || action == 598) {
        if (AI_EvalFunc_ACTSecondaryActionGet_C(hero) == 437) AI_EvalFunc_ACTSecondaryActionEnd_C(hero, 3);
        Tarvo_fn_ClearHitList(hero);
        Var<int32_t>(Tarvo_mi_MoveId) = 1101;
        Var<int32_t>(Tarvo_mb_AttackFlag) = 1;
        Var<int32_t>(Tarvo_mi_AttackStep) = 0;
        Var<int32_t>(Tarvo_mi_FightIndex) = 0;
        Var<int32_t>(Tarvo_mb_WeaponDrawn) = 1;
    } else if (!was_drawn) {
        AI_EvalFunc_ACTSecondaryActionSet_C(hero, 439);
        Var<int32_t>(Tarvo_mb_WeaponDrawn) = 1;
    }

    Tarvo_fn_PlayAccessoryActionA(hero, 6, 1, 5.0f);
    // This asks for the action that is really running, after all the sets above. If it is 420,
    // move id 1807 replaces any id chosen before.
    if (AI_EvalFunc_ACTCurrentActionGet_C(hero) == 420) Var<int32_t>(Tarvo_mi_MoveId) = 1807;
    GroundDynamics(hero);
    SetBehaviourTrack(Track(kFightTrack));
}

// Unlike the transitions above, this changes the function of the track that is calling, not track
// 2. With a null track the action, the state and the move id are still set and the calling track
// goes on.
void Tarvo_fn_SetActionAndTrack(OBJ_tdst_GameObject* hero, AI_Function* track, int32_t action, int32_t state,
                                int32_t move_id) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    AI_EvalFunc_ACTActionSet_C(hero, action);
    Var<int32_t>(Tarvo_mi_BehaviourState) = state;
    Var<int32_t>(Tarvo_mi_MoveId) = move_id;
    if (track) AI_EvalFunc_AITrackCurChange_C(track);
}

// No action is set here, so the one that is running goes on until something else changes it.
void Tarvo_fn_EnterScriptedState(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    Var<int32_t>(Tarvo_mb_PadInputEnabled) = 0;
    Var<float>(Tarvo_mf_ScriptedStartTime) = Now();
    // The life upgrade times its moves from here.
    Var<float>(Tarvo_mf_LifeUpTime) = Now();
    Var<int32_t>(Tarvo_mi_BehaviourState) = 24;
    Var<int32_t>(Tarvo_mi_MoveId) = 2401;
    SetBehaviourTrack(Track(kScriptedTrack));
}

void Tarvo_fn_ResetMovementState(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    // The lists hold variable offsets, and each loop writes one type. An offset put into the wrong
    // list would be overwritten as a different type.
    for (int32_t v : {Tarvo_mv_StickRaw, Tarvo_mv_StickSmooth, Tarvo_mv_PrevStickSmooth, Tarvo_mv_StickLatchDir,
                      Tarvo_mv_StickFollow}) {
        Var<MATH_tdst_Vector>(v) = kNull;
    }
    for (int32_t f : {Tarvo_mf_StickMagnitude, Tarvo_mf_StickMagnitudeSmooth, Tarvo_mf_StickFollowMagnitude,
                      Tarvo_mf_StickAngle, Tarvo_mf_StickAngleSmooth, Tarvo_mf_StickWorldAngle,
                      Tarvo_mf_PrevStickMagnitude, Tarvo_mf_PrevStickSmoothMagnitude, Tarvo_mf_LastStickAngle,
                      Tarvo_mf_Stick2QuarterTime}) {
        Var<float>(f) = 0.0f;
    }
    Elem<float>(Tarvo_af_StickQuarterTimes_Data, 0) = 0.0f;
    Elem<float>(Tarvo_af_StickQuarterTimes_Data, 1) = 0.0f;
    for (int32_t i : {Tarvo_mi_StickQuarterEntered, Tarvo_mi_PrevStickQuarterEntered, Tarvo_mi_Stick2QuarterEntered,
                      Tarvo_mi_StickQuarter, Tarvo_mb_StickHeld}) {
        Var<int32_t>(i) = 0;
    }
    // The ramp is a factor on the stick angle, as in LeaveLedgeState, so its neutral value is 1; a
    // 0 would cancel the turn.
    Var<float>(Tarvo_mf_TurnRamp) = 1.0f;
    // The camera's axes become the stick's reference frame. Without a camera the old reference
    // stays.
    if (OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWCameraGet_C(0)) {
        MATH_tdst_Vector x{};
        AI_EvalFunc_OBJAxisXGet_C(camera, &x);
        Var<MATH_tdst_Vector>(Tarvo_mv_StickRefAxisX) = x;
        Var<MATH_tdst_Vector>(Tarvo_mv_StickRefSight) = SightOf(camera);
    }
    // The stick angle keeps a held stick's camera latch off for 0.5 s from now.
    Var<float>(Tarvo_mf_MoveResetTime) = Now();
}

// Works in up to three steps: align with the given direction, turn by the stick, restart the idle
// stance. The result is cleared before the instance check, so the caller gets 0 even when nothing
// else is done.
void Tarvo_fn_LeaveLedgeState(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector* direction, int32_t* restarted) {
    AI_ProcedureContext context(hero);
    *restarted = 0;
    if (!Enter()) return;
    const int32_t state = Var<int32_t>(Tarvo_mi_BehaviourState);
    // Only the states that TransitionToMovement (3) and EnterFight (10) set take the given
    // direction. It is flattened first: (3, 4, 7) becomes (0.6, 0.8, 0), while a purely vertical
    // one becomes null and leaves the sight alone.
    if (state == 3 || state == 10) {
        const MATH_tdst_Vector sight = FlatUnit(*direction);
        if (!IsNull(sight)) {
            Var<MATH_tdst_Vector>(Tarvo_mv_FaceDir) = sight;
            AI_EvalFunc_OBJSightBankingSet_C(hero, &sight, &kUp);
        }
    }
    float angle = 0.0f;
    Tarvo_fn_fGetStickAngle(hero, &angle, 0);
    // This turn applies in any state and starts from the sight as just realigned. The ramp is put
    // back to 1 first, so the whole smoothed angle counts: 0.5 turns the sight by -0.5 radians.
    if (Var<float>(Tarvo_mf_StickMagnitude) > 0.25f) {
        Var<int32_t>(Tarvo_mb_StickHeld) = 0;
        Var<float>(Tarvo_mf_TurnRamp) = 1.0f;
        MATH_tdst_Vector axis = kUp, turned{};
        const MATH_tdst_Vector sight = SightOf(hero);
        AI_EvalFunc_MATHVecRotateAround_C(&sight, &axis,
                                          -(Var<float>(Tarvo_mf_StickAngleSmooth) * Var<float>(Tarvo_mf_TurnRamp)),
                                          &turned);
        turned = FlatUnit(turned);
        if (!IsNull(turned)) {
            Var<MATH_tdst_Vector>(Tarvo_mv_FaceDir) = turned;
            AI_EvalFunc_OBJSightBankingSet_C(hero, &turned, &kUp);
        }
    }
    if (state != 3) return;
    // Action 1 is set last and is the one that stays. With 3 set just before it, the hero comes to
    // 1 from another action even if 1 was already running.
    AI_EvalFunc_ACTActionSet_C(hero, 3);
    AI_EvalFunc_ACTActionSet_C(hero, 1);
    Var<int32_t>(Tarvo_mi_MoveClass) = 0;
    Var<int32_t>(Tarvo_mi_PrevMoveClass) = -2;
    if (Var<int32_t>(Tarvo_mb_WeaponDrawn)) Var<float>(Tarvo_mf_IdleStartTime) = Now();
    ClearIdleCounters();
    *restarted = 1;
}

void Tarvo_fn_SetHangType(OBJ_tdst_GameObject* hero, int32_t type) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    const int32_t* kit = nullptr;
    // Starts from the stored offset, so a type without a case of its own writes the old value
    // back. Type 5 does that: it matches the low mask and gets the low kit, but keeps the hand
    // offset.
    MATH_tdst_Vector offset = Var<MATH_tdst_Vector>(Tarvo_mv_HangHandOffset);
    switch (type) {
        case 1: offset = {0.0f, -0.5f, 1.4f}; break;
        case 4: offset = {0.0f, -0.65f, 1.4f}; break;
        case 32: offset = {0.0f, -0.5f, 1.4f}; break;
        case 2: offset = {0.0f, 0.0f, 2.4f}; break;
        case 8: offset = {0.0f, -0.15f, 2.4f}; break;
        case 16: offset = {0.0f, -0.05f, 2.4f}; break;
        default: break;
    }
    // The low group is tested first, so a type with bits of both groups, such as 3, gets the low
    // kit.
    if (type & kLowHangTypes) {
        kit = kLowHangKit;
    } else if (type & kHighHangTypes) {
        kit = kHighHangKit;
    } else {
        AI_DiagError("Invalid hang type");
    }
    if (kit) {
        for (int slot = 0; slot < 15; ++slot) Var<int32_t>(kHangSlots[slot]) = kit[slot];
        Var<MATH_tdst_Vector>(Tarvo_mv_HangHandOffset) = offset;
    }
    Var<int32_t>(Tarvo_mi_GrabKind) = type;
}

void Tarvo_fn_SetClimbSubtype(OBJ_tdst_GameObject* hero, int32_t subtype) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    // The subtype is compared as a whole, not by bits as the hang type is, so 96 (32 + 64) gets no
    // kit.
    const int32_t* kit = subtype == 32 ? kClimbKit32 : subtype == 64 ? kClimbKit64 : nullptr;
    if (!kit) {
        AI_DiagError("Bad climb subtype");
    } else {
        for (int slot = 0; slot < 12; ++slot)
            if (kit[slot] != -1) Var<int32_t>(kClimbSlots[slot]) = kit[slot];
    }
    Var<int32_t>(Tarvo_mi_ClimbSubtype) = subtype;
}

void Tarvo_fn_StartSecondaryIfSword(OBJ_tdst_GameObject* hero, int32_t action) {
    AI_ProcedureContext context(hero);
    // Enter has to stay on the left: the weapon variable may be read only once the instance is
    // known to have its block.
    if (!Enter() || !Var<int32_t>(Tarvo_mb_WeaponDrawn)) return;
    AI_EvalFunc_ACTSecondaryActionSet_C(hero, action);
    Var<int32_t>(Tarvo_mb_WeaponDrawn) = 0;
}

// Uses no variables of the hero, so it needs no Enter. The comparison keeps any other secondary
// action from being cut off.
void Tarvo_fn_EndSecondary222(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (AI_EvalFunc_ACTSecondaryActionGet_C(hero) == 222) AI_EvalFunc_ACTSecondaryActionEnd_C(hero, 2);
}

void Tarvo_fn_NotifyCompanion(OBJ_tdst_GameObject* hero, int32_t id, OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(hero);
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1);
    if (!companion) return;
    // The message starts zeroed, so fields not filled in here go out as zero or null.
    AI_Message m{};
    m.pst_Sender = hero;
    m.pst_Object2 = object;
    m.i_Id = id;
    m.i_Type = 2;
    AI_EvalFunc_MSGSend_C(companion, &m);
}

void Tarvo_fn_AttachToSupport(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(hero);
    // The null test comes first, so the flags are asked only of a real object. A null object takes
    // the other branch, which detaches the hero if he has a father.
    if (object && AI_EvalFunc_OBJExtFlagsTest_C(object, 1) && !AI_EvalFunc_OBJExtFlagsTest_C(object, 16)) {
        AI_EvalFunc_OBJFatherSet_C(hero, object);
    } else if (AI_EvalFunc_OBJFatherGetFast_C(hero)) {
        AI_EvalFunc_OBJFatherDetach_C(hero);
    }
}

void Tarvo_fn_SnapHeightOnSupport(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    OBJ_tdst_GameObject* held = AI_pst_KeptObject(&Var<uint32_t>(Tarvo_mo_HeldObject));
    if (!held) return;
    const MATH_tdst_Vector origin = PositionOf(held);
    // The conversions below turn vectors, not points, so the held object's position is subtracted
    // here and added back at the end. With an upright object at height 10 and the hero at 11.3,
    // the local height 1.3 becomes 1.5 and he ends at 11.5.
    const MATH_tdst_Vector offset = Sub(PositionOf(hero), origin);
    MATH_tdst_Vector local{}, back{};
    AI_EvalFunc_MATHVecGlobalToLocal_C(held, &offset, &local);
    local.z = AI_EvalFunc_MATHRound_C(local.z, 0.5f);
    AI_EvalFunc_MATHVecLocalToGlobal_C(held, &local, &back);
    const MATH_tdst_Vector p = Add(origin, back);
    AI_EvalFunc_OBJPosSet_C(hero, &p);
}

void Tarvo_fn_PushRandomly(OBJ_tdst_GameObject* hero, float vertical, float horizontal) {
    AI_ProcedureContext context(hero);
    const MATH_tdst_Vector flat{horizontal, 0.0f, 0.0f};
    MATH_tdst_Vector axis = kUp, speed{};
    // The angle covers a full circle, and turning keeps the length, so the horizontal speed is the
    // same in each direction. With horizontal 3 and an angle of pi the result is (-3, 0,
    // vertical). It replaces the hero's old speed instead of adding to it.
    AI_EvalFunc_MATHVecRotateAround_C(&flat, &axis, AI_EvalFunc_MATHRandFloat_C(0.0f, 6.283185f), &speed);
    speed.z = vertical;
    AI_EvalFunc_DYNSpeedSet_C(hero, &speed);
}

void Tarvo_fn_iGetLeanAction(OBJ_tdst_GameObject* hero, int32_t* action) {
    AI_ProcedureContext context(hero);
    *action = 362;
    if (!Enter()) return;
    OBJ_tdst_GameObject* pelvis = AI_pst_KeptObject(&Var<uint32_t>(Tarvo_mo_EffectAnchor));
    // The answer 362 was stored before the checks, so it stands when there is no instance block or
    // no anchor object.
    if (!pelvis) return;
    MATH_tdst_Vector x{}, hero_x{};
    AI_EvalFunc_OBJAxisXGet_C(pelvis, &x);
    const MATH_tdst_Vector back{-x.x, -x.y, -x.z};
    AI_EvalFunc_OBJAxisXGet_C(hero, &hero_x);
    // The reversed X axis of the anchor is measured against straight down, so the angle is 0 when
    // that X axis points straight up. The hero's X axis gives the sign: 0.6 radians yields 363,
    // -0.6 yields 364, and 0.5 stays at 362.
    const float angle = AI_EvalFunc_MATHVecAngleSigned_C(&back, &kDown, &hero_x);
    if (angle > 0.523599f) {
        *action = 363;
    } else if (angle < -0.523599f) {
        *action = 364;
    }
}
