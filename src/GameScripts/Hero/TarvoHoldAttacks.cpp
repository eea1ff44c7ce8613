/*
 * These tracks run the hero's sword while he holds a pole or rope, hangs, balances on a beam or
 * clings to a ledge, along with his crouch and a charged secondary attack. The four hold attacks
 * share one pattern: MayAct decides whether the current action may be left, then an attack request
 * is served, then a way back to the unarmed track, with an idle action in the hold, hang and ledge
 * tracks when the animation runs out. Crouch and charge are instead small state machines on
 * Tarvo_mi_MoveId, one step per frame. Work passes to other tracks through ChangeTrack and the
 * transition calls, with the variables the next track starts from written beforehand.
 */
#include "GameScripts/Hero/TarvoHoldAttacks.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "GameScripts/Hero/TarvoAirUpdate.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"

using namespace tarvomove;
using tarvobuttons::Held;
using tarvobuttons::PressedWithin;

namespace {

enum : int {
    kRefManager,
    kRefHero,
    kRefTemplate,
    kRefHold,
    kRefHang,
    kRefBeam,
    kRefLedge,
    kRefStance,
    kRefInteraction,
    kRefCount
};
// Each row belongs to the enum value at the same position. ChangeTrack and Loaded index the cache
// by those values, so a changed order would silently select a different track or object.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, Tarvo_C_Obj_StrikeTemplate},
    {AI_REF_Function, Tarvo_C_Key_trk_Hold},
    {AI_REF_Function, Tarvo_C_Key_trk_Hang},
    {AI_REF_Function, Tarvo_C_Key_trk_BeamWalk},
    {AI_REF_Function, Tarvo_C_Key_trk_LedgeShimmy},
    {AI_REF_Function, Tarvo_C_Key_trk_FightStance},
    {AI_REF_Function, Tarvo_C_Key_trk_InteractionAttack},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

constexpr float kPi = 3.1415927f;
constexpr int32_t kGroundReport = 0x40, kWallReport = 0x80;
const MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
// Besides the return code this writes the native node word into the current node holder, which a
// plain return leaves as it was.
int32_t EndFrame() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
bool AttackPressed(OBJ_tdst_GameObject* me) { return PressedWithin(me, 2, 0.2f); }
// The secondary press counts just while Tarvo_mb_SwordDrawAllowed is set; AttackPressed has no
// such condition.
bool SecondaryPressed(OBJ_tdst_GameObject* me) {
    return Int(Tarvo_mb_SwordDrawAllowed) && PressedWithin(me, 3, 0.2f);
}
bool Item(OBJ_tdst_GameObject* me, int32_t flag) { return AI_EvalFunc_ACTItemFlagsTest_C(me, flag) != 0; }
bool LayerEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }
bool Ground(OBJ_tdst_GameObject* me) { return AI_EvalFunc_COLReportTest_C(me, kGroundReport) != 0; }
// The stick queries answer through a pointer. The value starts at 0, so a query that writes
// nothing reads as no.
bool StickIn(OBJ_tdst_GameObject* me, int32_t quarter) {
    int32_t v = 0;
    Tarvo_fn_bIsStickInQuarter(me, &v, quarter);
    return v != 0;
}
bool StickEntered(OBJ_tdst_GameObject* me, int32_t quarter, float seconds) {
    int32_t v = 0;
    Tarvo_fn_bStickEnteredQuarterWithin(me, &v, quarter, seconds);
    return v != 0;
}
bool Stick2In(OBJ_tdst_GameObject* me, int32_t quarter) {
    int32_t v = 0;
    Tarvo_fn_bIsStick2InQuarter(me, &v, quarter);
    return v != 0;
}
void ChangeTrack(int ref) {
    if (AI_Function* f = ModelFunction(g_refs.aul_Values[ref])) AI_EvalFunc_AITrackCurChange_C(f);
}

// The common start of the hold attacks: the climb arming from the stick,
// then whether the current action may be left. any_quarter: the beam and
// the rope or column arm on any quarter entered, the others on 3 or 4.
bool MayAct(OBJ_tdst_GameObject* me, bool any_quarter, bool hang) {
    // Arming comes before the test of the current action, so a stick movement made in the middle
    // of an attack is still remembered when the function returns false.
    const bool armed = StickIn(me, 0) || (any_quarter ? StickEntered(me, -1, 0.01f)
                                                      : StickEntered(me, 3, 0.01f) || StickEntered(me, 4, 0.01f));
    if (armed) Int(Tarvo_mb_HangClimbArmed) = 1;
    // Outside a transition he is free to act. The hang has one exception: its own attack may be
    // cut short once it is past frame 8, which lets a further attack follow before the animation
    // ends.
    if (!Item(me, 1) || LayerEnded(me)) return true;
    return hang && AI_EvalFunc_ACTCurrentActionGet_C(me) == Int(Tarvo_mi_HangAttackAction) &&
           AI_EvalFunc_ANIFrameGet_C(me, 0) > 8.0f;
}
// An attack begins: the press is used and the hit list starts empty.
void StartAttack(OBJ_tdst_GameObject* me) {
    Int(Tarvo_mb_DrawOnHang) = 0;
    Tarvo_fn_ClearHitList(me);
    Int(Tarvo_mi_Event236Value) = 0;
}
// A request left in Tarvo_mb_DrawOnHang counts like a press, so a track entered with it set
// attacks as soon as MayAct allows. StartAttack clears it, which makes one request give one
// attack.
bool AttackAsked(OBJ_tdst_GameObject* me) { return Int(Tarvo_mb_DrawOnHang) || AttackPressed(me); }
// The hang passes false here and leaves the weapon's activation as it is; the hold and the ledge
// switch it off.
void Sheathe(OBJ_tdst_GameObject* me, bool zone_off) {
    if (zone_off) Tarvo_fn_SetWeaponActivation(me, 0, 0);
    Int(Tarvo_mb_DrawOnHang) = 0;
    Int(Tarvo_mb_WeaponDrawn) = 0;
}

// ------------------------------------------------------------------ crouch
void RepulseActors(OBJ_tdst_GameObject* me) {
    // Ground contact is preferred and the wall is used when there is none. Both the manager and
    // the hero are looked up by reference, and if either is not loaded nothing is pushed.
    const int32_t report = AI_EvalFunc_COLReportTest_C(me, kGroundReport) ? kGroundReport
                           : AI_EvalFunc_COLReportTest_C(me, kWallReport) ? kWallReport
                                                                           : 0;
    if (!report || AI_EvalFunc_COLReportElementShortGet_C(me, report) != 32) return;
    OBJ_tdst_GameObject* manager = Loaded(g_refs.aul_Values[kRefManager]);
    OBJ_tdst_GameObject* hero = Loaded(g_refs.aul_Values[kRefHero]);
    if (!manager || !hero) return;
    const MATH_tdst_Vector at = Position(hero);
    Actor_Manager_fn_Repulse_At(manager, plat::ToEngineAddress(hero), &at, 1.3f, 0.1f, 100.0f, -3.0f, 3.0f);
}
void StampWetMove() {
    if (Int(Tarvo_mb_OnGround53)) Float(Tarvo_mf_WetMoveTime) = Now();
}

// Into the fight stance with the crouch attack (move 1808).
int32_t StanceEntry(OBJ_tdst_GameObject* me, bool was_drawn) {
    // The reset comes first because the fields below are then filled for the stance, and the track
    // changes last, once they are all in place. The action itself is not touched directly, so the
    // attack the caller has started goes on into the stance. The toggle time is stamped when the
    // caller reports that the weapon was not yet drawn.
    Tarvo_fn_ResetAttackState(me);
    Float(Tarvo_mf_AnimControlValue) = 15.0f;
    Int(Tarvo_mb_Guarding) = 0;
    Int(Tarvo_mb_AttackStillHeld) = 0;
    if (!was_drawn) Float(Tarvo_mf_WeaponToggleTime) = Now();
    Tarvo_fn_PlayAttachedRandomAction(me, 0, 1.0f);
    Int(Tarvo_mi_BehaviourState) = 10;
    Int(Tarvo_mi_MoveId) = 1808;
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    ChangeTrack(kRefStance);
    return EndFrame();
}

// Out of the crouch on a jump or attack press; else the crouch idles.
int32_t LeaveTest(OBJ_tdst_GameObject* me) {
    if (PressedWithin(me, 0, 0.2f) || AttackPressed(me)) {
        Ref(Tarvo_mo_TargetActor) = 0;
        Ref(Tarvo_mo_StrikeObject) = 0;
        StampWetMove();
        // With the weapon drawn he rises into the fight, otherwise into normal movement. Target
        // and strike object were dropped above, so neither track begins with an old one.
        if (Int(Tarvo_mb_WeaponDrawn)) {
            Tarvo_fn_EnterFight(me, 450);
        } else {
            Tarvo_fn_TransitionToMovement(me, 0, 421, 0x50, 12);
        }
        Tarvo_fn_PlayAttachedRandomAction(me, 0, 1.0f);
        return EndFrame();
    }
    if (LayerEnded(me)) AI_EvalFunc_ACTActionSet_C(me, 422);
    return AI_C_CodeCompiledEnd;
}

int32_t Landing(OBJ_tdst_GameObject* me) {
    const bool ground = Ground(me);
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    const int32_t item = AI_EvalFunc_ACTCurrentItemGet_C(me);
    // Action 419 gets 4 frames in which missing ground is tolerated; after that he falls. Once the
    // sequence has reached item 1, missing ground makes him fall at once, whichever action is
    // playing.
    const bool early = action == 419 && AI_EvalFunc_ANIFrameGet_C(me, 0) > 4.0f && !ground;
    if (early || (item == 1 && !ground)) {
        Tarvo_fn_TransitionToJump(me, 399, 0, 0, -2, 0, 0, 1);
        Vec(Tarvo_mv_DesiredDir) = kZero;
        if (early) return EndFrame();
        return AI_C_CodeCompiledEnd;
    }
    // The landing is complete when he has ground and the sequence is at item 1. The wall bump is
    // tried first and ends the frame if it acts, so the crouch zone, the start time and move 1804
    // are set just for a landing that holds. Before item 1 he waits with nothing changed.
    if (ground && item == 1) {
        int32_t bumped = 0;
        Tarvo_fn_bWallBump(me, &bumped);
        if (bumped) return EndFrame();
        Tarvo_SetupZde(me, 5);
        Float(Tarvo_mf_CrouchStartTime) = Now();
        Int(Tarvo_mi_MoveId) = 1804;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Crouching(OBJ_tdst_GameObject* me) {
    const bool drawn = Int(Tarvo_mb_WeaponDrawn) != 0;
    const bool allowed = Int(Tarvo_mb_SwordButtonAllowed) != 0;
    // Blocking is tested ahead of the attacks, so holding button 5 wins over a press in the same
    // frame. The lean goes back to 0 because CrouchBlock eases on from whatever value it finds.
    if (allowed && !Item(me, 1) && Held(me, 5)) {
        Float(Tarvo_mf_CrouchBlockLean) = 0.0f;
        if (drawn) {
            AI_EvalFunc_ACTActionSet_C(me, 423);
        } else {
            AI_EvalFunc_ACTActionSetWithTransition_C(me, 423, 441, 0x40, 6);
        }
        Int(Tarvo_mb_WeaponDrawn) = 1;
        Int(Tarvo_mi_MoveId) = 1806;
        return EndFrame();
    }
    if (!drawn) {
        // With the sword away a press plays action 442 through 441 and does not strike. If the
        // sword is not allowed, the press falls through to LeaveTest, where an attack press makes
        // him leave the crouch.
        if (allowed && (AttackPressed(me) || SecondaryPressed(me))) {
            AI_EvalFunc_ACTActionSetWithTransition_C(me, 442, 441, 0x10, 6);
            return EndFrame();
        }
        return LeaveTest(me);
    }
    int32_t started = 0;
    Tarvo_fn_bTryDirectionalAttack(me, &started);
    if (started) {
        StampWetMove();
        AI_Function* interaction = ModelFunction(g_refs.aul_Values[kRefInteraction]);
        // The directional attack may itself have switched to the interaction track. Going on to
        // StanceEntry would replace that track with the stance, so the frame ends here.
        if (interaction && AI_gpst_CurrentInstance->apst_Tracks[2] == interaction) return EndFrame();
        return StanceEntry(me, drawn);
    }
    const bool attack = AttackPressed(me);
    if (!attack && !SecondaryPressed(me)) return LeaveTest(me);
    // If both buttons were pressed within the 0.2 s, the main attack wins.
    AI_EvalFunc_ACTActionSet_C(me, attack ? 551 : 555);
    StampWetMove();
    OBJ_tdst_GameObject* best = nullptr;
    if (OBJ_tdst_GameObject* manager = Loaded(g_refs.aul_Values[kRefManager])) {
        const MATH_tdst_Vector sight = Sight(me);
        Actor_Manager_fno_GetBestActorForMultiTarget(manager, &best, 1, me, nullptr, &sight, kPi, 4.5f, 5);
    }
    // With no manager or no actor found the target is cleared, so the strike does not go to the
    // one left from an earlier attack.
    Ref(Tarvo_mo_TargetActor) = best ? plat::ToEngineAddress(best) : 0u;
    return StanceEntry(me, drawn);
}

int32_t CrouchBlock(OBJ_tdst_GameObject* me) {
    // He goes back to move 1804 when three things hold together: no transition item, no second
    // animation flag, and button 5 released. Until then the lean below keeps running.
    if (!Item(me, 1) && !AI_EvalFunc_ANIFlag2Get_C(me) && !Held(me, 5)) {
        AI_EvalFunc_ACTActionSet_C(me, 422);
        Int(Tarvo_mi_MoveId) = 1804;
        return AI_C_CodeCompiledEnd;
    }
    if (!AI_EvalFunc_ANIBlendChannelIsSet_C(me, 1)) return AI_C_CodeCompiledEnd;
    const float angle = Float(Tarvo_mf_StickAngle);
    // The goal has the opposite sign to the stick angle. A stick within 0.25, or an angle of
    // exactly 0, brings the lean back to the middle.
    const float goal = Float(Tarvo_mf_StickMagnitude) > 0.25f ? (angle > 0.0f ? -1.0f : angle < 0.0f ? 1.0f : 0.0f)
                                                              : 0.0f;
    float& lean = Float(Tarvo_mf_CrouchBlockLean);
    const float step = 7.0f * FrameTime();
    // The lean moves by at most 7 a second and stops exactly on the goal. At 1/60 s a step is
    // about 0.117, so the middle to one side takes about 0.14 s.
    lean = goal > lean ? std::fmin(lean + step, goal) : std::fmax(lean - step, goal);
    AI_EvalFunc_ANIBlendReset_C(me);
    // The two sides have a blend channel each, and the reset above clears the one used before. A
    // lean of -0.5 puts 0.5 on channel 2; a lean of 0 writes weight 0 to channel 1.
    if (lean < 0.0f) {
        AI_EvalFunc_ANIBlendWeightSet_C(me, 2, -lean);
    } else {
        AI_EvalFunc_ANIBlendWeightSet_C(me, 1, lean);
    }
    return AI_C_CodeCompiledEnd;
}

}  // namespace

int32_t Tarvo_trk_HoldAttack() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_refs);
    if (!MayAct(me, true, false)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* held = AI_pst_LiveObject(Ref(Tarvo_mo_HeldObject));
    // A held object with flag 8 drops him before any press is read. As MayAct comes first, a
    // transition still plays out before he falls.
    if (held && AI_EvalFunc_OBJExtFlagsTest_C(held, 8)) {
        Tarvo_fn_ReleaseFromColumn(me, -2);
        return EndFrame();
    }
    if (AttackAsked(me)) {
        StartAttack(me);
        int32_t action = 274;
        // The second stick picks the strike when the return action is 228: quarter 1 gives 240,
        // quarter 2 gives 242 and the rest 241. For other holds it stays 274. The return action
        // thus serves twice, to choose the strike here and to restore his pose below.
        if (Int(Tarvo_mi_HoldReturnAction) == 228) action = Stick2In(me, 1) ? 240 : Stick2In(me, 2) ? 242 : 241;
        AI_EvalFunc_ACTActionSet_C(me, action | int32_t(0x80000000u));
        Tarvo_fn_PlayAttachedRandomAction(me, 1, 0.5f);
        return EndFrame();
    }
    // An attack request has already returned by now, so it wins over leaving in the same frame.
    // The main and the secondary action are both put back before the hold track takes over.
    if (PressedWithin(me, 1, 0.2f) || PressedWithin(me, 0, 0.1f)) {
        Sheathe(me, true);
        AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_HoldReturnAction));
        AI_EvalFunc_ACTSecondaryActionSet_C(me, Int(Tarvo_mi_HoldReturnSecondary));
        ChangeTrack(kRefHold);
        return EndFrame();
    }
    if (LayerEnded(me)) AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_HoldSwordIdleAction));
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_HangAttack() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_refs);
    // The support: ground under him a while after the grab, or a movable
    // support he is not riding, drops him.
    if (Now() - Float(Tarvo_mf_FallEdgeTime) >= 0.5f && Ground(me) && Int(Tarvo_mi_CurrentAction) != 372) {
        // Ground is ignored for the first 0.5 s and during action 372. This test and the next
        // stand ahead of MayAct, so an attack in progress does not keep him hanging once the
        // support is lost.
        Tarvo_fn_DropFromHang(me, -2);
        return EndFrame();
    }
    if (AI_EvalFunc_COLReportTest_C(me, kWallReport)) {
        int32_t movable = 0;
        Tarvo_fn_bSupportIsMovable(me, &movable);
        OBJ_tdst_GameObject* contact = AI_EvalFunc_COLReportOtherObjectGet_C(me, kWallReport);
        // He counts as riding the support when it is his father object. A movable support that is
        // his father carries him along and he stays on.
        if (movable && AI_EvalFunc_OBJFatherGetFast_C(me) != contact) {
            Tarvo_fn_DropFromHang(me, -2);
            return EndFrame();
        }
    }
    if (!MayAct(me, false, true)) return AI_C_CodeCompiledEnd;
    if (AttackAsked(me)) {
        StartAttack(me);
        AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_HangSwordAttackAction) | int32_t(0x80000000u));
        return EndFrame();
    }
    // The stick needs both the arming and a fresh entry into quarter 3 or 4. A stick that entered
    // 0.1 s before this track first ran is recent enough for the 0.2 s test, but does not arm by
    // itself, since arming asks for an entry within 0.01 s or the stick in quarter 0.
    const bool climb = Int(Tarvo_mb_HangClimbArmed) && (StickEntered(me, 3, 0.2f) || StickEntered(me, 4, 0.2f));
    if (climb || PressedWithin(me, 1, 0.2f) || PressedWithin(me, 0, 0.2f)) {
        // The sword is put away before the hang track returns, so that track starts with neither a
        // pending draw nor the weapon flag.
        Sheathe(me, false);
        AI_EvalFunc_ACTActionSetWithTransition_C(me, Int(Tarvo_mi_HangIdleAction), Int(Tarvo_mi_HangSheathTransition),
                                                 0x10, 4);
        ChangeTrack(kRefHang);
        return EndFrame();
    }
    if (LayerEnded(me)) AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_HangSwordIdleAction));
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_BeamAttack() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_refs);
    if (!MayAct(me, true, false)) return AI_C_CodeCompiledEnd;
    if (AttackAsked(me)) {
        StartAttack(me);
        // The stick chooses the strike: quarters 2, 3 and 4 give 341, 342 and 343. Any other
        // position, a centred stick included, gives 340.
        const int32_t action = StickIn(me, 2) ? 341 : StickIn(me, 3) ? 342 : StickIn(me, 4) ? 343 : 340;
        AI_EvalFunc_ACTActionSet_C(me, action | int32_t(0x80000000u));
        Tarvo_fn_PlayAttachedRandomAction(me, 1, 0.5f);
        return EndFrame();
    }
    // There is no armed idle on the beam: he goes back to walking when the animation ends, or
    // sooner if the stick is moved beyond 0.25. MayAct has already returned while a transition
    // plays, so the stick does not cut that short. Unlike Sheathe, this clears the pending draw
    // alone and leaves the weapon flag as it is.
    if (LayerEnded(me) || Float(Tarvo_mf_StickMagnitude) > 0.25f) {
        Int(Tarvo_mb_DrawOnHang) = 0;
        AI_EvalFunc_ACTActionSet_C(me, 339);
        Int(Tarvo_mi_MoveId) = 1501;
        ChangeTrack(kRefBeam);
        return EndFrame();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_LedgeAttack() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_refs);
    if (!MayAct(me, false, false)) return AI_C_CodeCompiledEnd;
    if (AttackAsked(me)) {
        StartAttack(me);
        AI_EvalFunc_ACTActionSet_C(me, 212 | int32_t(0x80000000u));
        Tarvo_fn_PlayAttachedRandomAction(me, 1, 0.5f);
        return EndFrame();
    }
    if (PressedWithin(me, 1, 0.2f) || PressedWithin(me, 0, 0.2f)) {
        Sheathe(me, true);
        // Bit 8 chooses between the two mirrored ways back, 197 when set and 198 when clear, and
        // with them the flags of the transition through 213. The choice is also kept in
        // Tarvo_mi_MoveClass for the ledge track.
        const bool side = (Int(Tarvo_mi_LedgeSideFlags) & 8) != 0;
        const int32_t action = side ? 197 : 198;
        Int(Tarvo_mi_MoveClass) = action;
        AI_EvalFunc_ACTActionSetWithTransition_C(me, action, 213, side ? 0x50 : 0x10, 4);
        Tarvo_fn_SetAttachedActionMode(me, 4, 1, 3.0f);
        Int(Tarvo_mi_MoveId) = 1081;
        ChangeTrack(kRefLedge);
        return EndFrame();
    }
    if (LayerEnded(me)) AI_EvalFunc_ACTActionSet_C(me, 211);
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_Crouch() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_refs);
    const int32_t move = Int(Tarvo_mi_MoveId);
    // The move is read once, so a step that changes it takes effect on the next frame. Actors are
    // pushed away in every move but the landing, 1803.
    if (move != 1803) RepulseActors(me);
    switch (move) {
        case 1803: return Landing(me);
        case 1804: return Crouching(me);
        case 1805:
            // Move 1805 is a waiting state: when its animation ends, he settles into the crouch
            // idle and move 1804, where input is read again.
            if (LayerEnded(me)) {
                AI_EvalFunc_ACTActionSet_C(me, 422);
                Int(Tarvo_mi_MoveId) = 1804;
            }
            return AI_C_CodeCompiledEnd;
        case 1806: return CrouchBlock(me);
        default: return AI_C_CodeCompiledEnd;
    }
}

int32_t Tarvo_trk_SecondaryCharge() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_refs);
    switch (Int(Tarvo_mi_MoveId)) {
        case 1141: {
            int32_t started = 0;
            // A block attack is tried first, so it can break off the charge whether button 3 is
            // still held or not.
            Tarvo_fn_bTryBlockAttack(me, &started);
            if (started) {
                ChangeTrack(kRefStance);
                return EndFrame();
            }
            if (Held(me, 3)) return AI_C_CodeCompiledEnd;
            // Released: a charge shorter than 0.7 s is dropped.
            if (Now() - Float(Tarvo_mf_ChargeStartTime) < 0.7f) {
                Int(Tarvo_mi_MoveId) = 1106;
                AI_EvalFunc_ACTActionSet_C(me, 450);
                ChangeTrack(kRefStance);
                return EndFrame();
            }
            // Two units are spent if there are at least two: 3 becomes 1, and 1 stays 1, so the
            // count does not go below zero. The charge goes on either way.
            if (Int(Tarvo_mi_TimeUnits) > 1) Int(Tarvo_mi_TimeUnits) -= 2;
            if (OBJ_tdst_GameObject* weapon = AI_pst_LiveObject(Ref(Tarvo_mo_SecondWeapon))) {
                const MATH_tdst_Vector big{3.0f, 3.0f, 3.0f};
                OBJ_SetScaleVector(weapon, &big);
            }
            // The start time is used again as the clock of the next move, so the 0.35 s in move
            // 1142 count from the release and not from the start of the charge.
            Float(Tarvo_mf_ChargeStartTime) = Now();
            AI_EvalFunc_ACTActionSet_C(me, 458);
            Int(Tarvo_mi_MoveId) = 1142;
            return AI_C_CodeCompiledEnd;
        }
        case 1142: {
            if (Now() - Float(Tarvo_mf_ChargeStartTime) < 0.35f) return AI_C_CodeCompiledEnd;
            if (OBJ_tdst_GameObject* model = Loaded(g_refs.aul_Values[kRefTemplate])) {
                // The offset is in the hero's own axes and is turned into the world before it is
                // added, so the copy appears at the same place relative to him whichever way he
                // faces. If the template is not loaded or no copy is made, he still returns to the
                // stance.
                const MATH_tdst_Vector local{-0.35f, -0.92f, 0.0f};
                MATH_tdst_Vector turned{};
                AI_EvalFunc_MATHVecLocalToGlobal_C(me, &local, &turned);
                const MATH_tdst_Vector at = Add(Position(me), turned);
                if (OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(model, &at, me))
                    AI_EvalFunc_OBJWorldReset_C(copy);
            }
            ChangeTrack(kRefStance);
            return EndFrame();
        }
        default: return AI_C_CodeCompiledEnd;
    }
}
