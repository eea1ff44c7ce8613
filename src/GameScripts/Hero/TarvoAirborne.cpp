/*
 * Runs the hero's flight from take-off to touchdown, one step per call of the track function at
 * the bottom. That function picks the handler for his current move: 1042 is free flight, 1043 is
 * contact with a wall, and the two pass him back and forth by writing the move id. Free flight
 * works through its catches in a fixed order, and the first that succeeds ends the run; only
 * ground contact after the apex reaches the landing code. Landing then sorts him by fall height,
 * queued attack and stick into death, a strike, a fight move or plain movement. State that must
 * outlive a run sits in the hero's variables, above all the apex flag, the fall start height and
 * the pole and wall kick flags.
 */
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoAirborne.h"
#include "GameScripts/Hero/TarvoColumnGrab.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoDeath.h"
#include "GameScripts/Hero/TarvoEdgeGrab.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoProcedureSupport.h"
#include "GameScripts/Hero/TarvoScans.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/LevelContent/SwingPole.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Hero/TarvoAirUpdate.h"
#include "GameScripts/Hero/TarvoHangChain.h"
#include "GameScripts/Hero/TarvoMovement.h"

using namespace tarvomove;

namespace {

// Indexes into kRefs and into the resolved values of g_refs. The order must match the rows of
// kRefs one for one, and kRefCount stays last because it sizes both tables.
enum : int {
    kRefGlobal,
    kRefActorManager,
    kRefRumble,
    kRefDirector,
    kRefGroundFilter,
    kRefSwingPole,
    kRefScream,
    kRefImpact,
    kRefAirborne,
    kRefHang,
    kRefFinishingStrike,
    kRefLeapLanding,
    kRefCount
};
// The rows are matched to the enum by position only, so a row added or moved here without the same
// change there makes a lookup return another key's value, with no error from the compiler.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_Model, Tarvo_C_Obj_SwingPoleModel},
    {AI_REF_SoundEvent, 0xF00F0010u},
    {AI_REF_SoundEvent, 0xF00F0043u},
    {AI_REF_Function, Tarvo_C_Key_trk_Airborne},
    {AI_REF_Function, Tarvo_C_Key_trk_Hang},
    {AI_REF_Function, Tarvo_C_Key_trk_FinishingStrike},
    {AI_REF_Function, Tarvo_C_Key_trk_LeapLanding},
};
// Holds the resolved references. The track function refreshes it before any helper reads it, so
// Cached and Function depend on being called from within that run.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

// Dynamics flag passed on by FinishingStrike. The airborne track reports an error when it starts
// with this bit on, so it has to be off again before he returns to that track.
constexpr int32_t kWallFlag = 0x40000000;
constexpr int32_t kGroundReport = 64, kWallReport = 128;
// Zone flags. kFallIgnore goes in the first mask once he has dropped past the apex and in the
// second when he lands, catches something or meets the wall for a kick; an exit added to the
// flight code has to do the same.
constexpr int32_t kFallIgnore = 512, kHangIgnore = 32;
// Both limits are compared with a strict greater-than: a fall of exactly 6.25 is an ordinary
// landing, 7 is a hard one, exactly 8.75 is still hard, and 9 kills.
constexpr float kDeathFall = 8.75f, kHardFall = 6.25f;
// Seconds since Tarvo_mf_AirStartTime during which ground contact does not count as a landing.
constexpr float kNoLandingWindow = 0.5f;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kNowhere{100000.0f, 100000.0f, 100000.0f};

// The result can be null, so callers test it and leave out the effect that needed the object.
OBJ_tdst_GameObject* Cached(int i) { return Loaded(g_refs.aul_Values[i]); }
AI_Function* Function(int i) { return ModelFunction(g_refs.aul_Values[i]); }

void Rumble(float seconds, float strength) {
    if (OBJ_tdst_GameObject* r = Cached(kRefRumble)) PadRumbleManager_fn_AddPulse(r, 1, seconds, strength, strength);
}

// The running track becomes f: the new function starts from its beginning.
int32_t ChangeTrack(AI_Function* f) {
    // Without a function the track stays as it is, but the node word is still written and the run
    // still ends.
    if (f) AI_EvalFunc_AITrackCurChange_C(f);
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
// After a procedure that may have changed the running track.
int32_t HandedOver() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}

// True when the button went down within the last given seconds, so a press made slightly early
// still counts. JustPressed has no such window.
bool Pressed(OBJ_tdst_GameObject* me, int32_t button, float seconds) {
    int32_t r = 0;
    Tarvo_fn_bWasButtonPressedWithin(me, &r, Int(Tarvo_mi_PadIndex), button, seconds);
    return r != 0;
}
bool JustPressed(OBJ_tdst_GameObject* me, int32_t button) {
    int32_t r = 0;
    Tarvo_fn_bIsButtonJustPressed(me, &r, Int(Tarvo_mi_PadIndex), button);
    return r != 0;
}
bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }

void ZeroFriction(OBJ_tdst_GameObject* me) {
    const MATH_tdst_Vector null{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNFrictionVectorSet_C(me, &null);
}

// The three flags go together: InTheAir reads them in combination, and one left behind would hold
// back the change to the falling action or the ledge catch on a later run.
void ClearPoleFlags() {
    Int(Tarvo_mi_PoleGrabArmed) = 0;
    Int(Tarvo_mi_PoleGrabLock) = 0;
    Int(Tarvo_mi_PoleGrabPending) = 0;
}

// An orient step of 0.133 s to the sight with the action, back to this
// track with the hero against the wall (move 1043).
void OrientWithAction(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& sight, int32_t action) {
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &kNowhere, &sight, &kUp, 0.133f, action, 0, Function(kRefAirborne),
                                            -2);
    Tarvo_fn_StartOrientToObject(me, 0, 1);
    // Written after the orient step has been started, so that 1043 is the move that stands and the
    // next airborne run goes to AgainstTheWall.
    Int(Tarvo_mi_ActionId) = 1043;
}

// Touched objects are told and pushed; true when something was pushed.
bool NotifyAndPush(OBJ_tdst_GameObject* me) {
    // Both calls write to the same r, and what is returned is its value after the push, not the
    // answer of the notification.
    int32_t r = 0;
    Tarvo_fn_bNotifyTouchedObjects(me, &r, 192, 0);
    Tarvo_fn_bPushTouchedObjects(me, &r, 192);
    return r != 0;
}

// Sets up the death from a fall. The death flag and the two death actions are written before
// Tarvo_fn_Die is called; aq selects the set 429, 430 and 63 instead of 64, 65 and 62.
void DeathFall(OBJ_tdst_GameObject* me, bool aq) {
    Int(Tarvo_mi_DeathFall) = 1;
    Int(Tarvo_mi_DeathAction) = aq ? 429 : 64;
    Int(Tarvo_mi_DeathActionB) = aq ? 430 : 65;
    Tarvo_fn_Die(me, aq ? 63 : 62, -2, 0, 0, 3.0f, 0);
    AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kRefImpact]);
    Rumble(0.2f, 180.0f);
    MATH_tdst_Vector normal{};
    AI_EvalFunc_COLReportNormalGet_C(me, kGroundReport, &normal);
    // The normal starts as zero, so with no ground normal reported his orientation is left alone.
    // Otherwise he keeps his facing and takes the slope as his up axis.
    if (!IsNull(normal)) {
        const MATH_tdst_Vector sight = Sight(me);
        AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &normal);
    }
    const MATH_tdst_Vector null{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNSpeedSet_C(me, &null);
}

// Landing used when aq is set, both for an ordinary fall and for a hard one he survives. It writes
// state, move and action first and then hands him to the leap landing track.
int32_t LeapLanding(OBJ_tdst_GameObject* me) {
    Int(Tarvo_mi_BhvState) = 18;
    Int(Tarvo_mi_ActionId) = 1804;
    Tarvo_fn_PlayAccessoryActionB(me, 3, 1.5f);
    Tarvo_SetupZde(me, 5);
    AI_EvalFunc_ACTActionSet_C(me, 400);
    if (AI_Function* f = Function(kRefLeapLanding)) AI_EvalFunc_AITrackSet_C(2, f);
    Rumble(0.2f, 140.0f);
    return HandedOver();
}

// The strike at the landing: state 10, move 1143, on the finishing track.
int32_t FinishingStrike(OBJ_tdst_GameObject* me, int32_t action, int32_t transition) {
    // A negative transition means the action is set plainly. Land passes -1 with action 509, and
    // 504 with action 591 for a blended start.
    if (transition >= 0) {
        AI_EvalFunc_ACTActionSetWithTransition_C(me, action, transition, 16, 4);
    } else {
        AI_EvalFunc_ACTActionSet_C(me, action);
    }
    Int(Tarvo_mi_BhvState) = 10;
    Int(Tarvo_mi_ActionId) = 1143;
    AI_EvalFunc_DYNFlagsSet_C(me, kWallFlag, 0);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    ZeroFriction(me);
    if (AI_Function* f = Function(kRefFinishingStrike)) AI_EvalFunc_AITrackSet_C(2, f);
    Rumble(0.1f, 140.0f);
    return HandedOver();
}

// Order matters here. The outcomes in which he does not stay on the spot come first and leave
// before anything is recorded; then the landing is written to his variables; then fall height
// decides, ahead of any attack, so a deadly fall cannot be turned into a strike.
int32_t Land(OBJ_tdst_GameObject* me, bool aq, float fall) {
    int32_t r = 0;
    Tarvo_fn_bBounceOffSurface(me, &r);
    if (r) {
        Rumble(0.15f, 180.0f);
        return HandedOver();
    }
    // Only asked when aq is set; otherwise he goes straight on to the unstable support test.
    if (aq) {
        Tarvo_fn_bSlipOffOnLanding(me, &r);
        if (r) {
            Rumble(0.15f, 180.0f);
            return HandedOver();
        }
    }
    Tarvo_fn_bFallOffUnstableSupport(me, &r, 0);
    if (r) {
        if (NotifyAndPush(me)) Tarvo_fn_PushRandomly(me, 3.0f, 5.0f);
        return HandedOver();
    }
    Tarvo_fn_bIsOnSlideSurface(me, &r);
    if (r) {
        NotifyAndPush(me);
        return HandedOver();
    }
    Tarvo_fn_bTouchSpecialObject(me, &r, kGroundReport);
    // These two exits leave the node word alone, unlike the HandedOver exits, and they come before
    // Tarvo_mb_Landed is set, so the landing is not yet on record.
    if (r) return AI_C_CodeCompiledEnd;
    if (Int(Tarvo_mi_TouchBlocked)) return AI_C_CodeCompiledEnd;

    if (!aq) Tarvo_fn_SetFootIKMode(me, 1, -1.0f, 0.0f);
    Int(Tarvo_mi_WallKickArmed) = 0;
    Int(Tarvo_mb_Landed) = 1;
    if (!Int(Tarvo_mi_KeepHeld)) Ref(Tarvo_mo_HeldObject) = 0;
    Int(Tarvo_mi_LandMoveClass) = -2;
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, kFallIgnore);
    Tarvo_fn_AttachToSupport(me, AI_EvalFunc_COLReportOtherObjectGet_C(me, kGroundReport));
    // Read once, after he is attached to the ground, and used for the choices down to the landing
    // move class. It still names the air action he came down in.
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    if (action == Int(Tarvo_mi_ActBeamLand)) {
        Tarvo_fn_bLandOnBeam(me, &r);
        if (r) {
            Rumble(0.1f, 140.0f);
            return HandedOver();
        }
    }
    Tarvo_fn_EmitLandingEffects(me, fall);
    Tarvo_fn_EndSecondary222(me);

    // The fall is the apex height minus the current height: an apex at 12 and ground at 4 give 8,
    // a hard landing, while ground at 3 gives 9 and death.
    if (fall > kDeathFall) {
        DeathFall(me, aq);
        return HandedOver();
    }
    if (fall > kHardFall) {
        int32_t cone = 0;
        // The cone is only tested with the stick pushed past a quarter; otherwise it stays 0 and
        // he takes the damage. The angle is 60 degrees in radians.
        if (Float(Tarvo_mf_StickMagnitude) > 0.25f) Tarvo_fn_bIsStickInCone(me, &cone, 1.047198f, 0.25f, 0);
        if (cone && !aq) {
            // The roll takes the fall without harm.
            Tarvo_fn_TransitionToMovement(me, -1, 60, 16, 4);
            return HandedOver();
        }
        int32_t& life = Int(Tarvo_mi_Life);
        // Life is a reference to his variable, so this is the damage itself. It is clamped at
        // zero: 25 becomes 15, while 10 or 8 becomes 0 and goes to the death below.
        life = int32_t(std::lround(std::fmax(0.0f, float(life) - 10.0f)));
        if (life < 1) {
            DeathFall(me, aq);
            return HandedOver();
        }
        Tarvo_fn_NotifyCompanion(me, 340, nullptr);
        if (aq) return LeapLanding(me);
        Rumble(0.2f, 140.0f);
        Tarvo_fn_TransitionToMovement(me, 0, 61, 16, 4);
        return HandedOver();
    }
    if (aq) return LeapLanding(me);

    if (action == 508) return FinishingStrike(me, 509, -1);
    OBJ_tdst_GameObject* director = Cached(kRefDirector);
    OBJ_tdst_GameObject* target = AI_pst_KeptObject(&Ref(Tarvo_mo_FightTarget));
    const bool powers = Int(Tarvo_mi_PowerEnabled) != 0;
    // A queued attack is settled by the air action and the second buffer entry, with 510 as the
    // fallback. From action 506, entry 2 gives move 502; entry 3 with powers and a target gives
    // the strike 591, unless the target's status is 2, which falls back to 510.
    if (Int(Tarvo_mi_PendingAirAttack)) {
        const int32_t queued = Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, 1);
        int32_t move = 510;
        if (action == 506) {
            if (queued == 2) {
                move = 502;
            } else if (powers && queued == 3 && target) {
                // Starts at 0, so without a director the target counts as not being in status 2
                // and the strike goes ahead.
                int32_t status = 0;
                if (director) ActorDirector_fn_iGetActorStatus(director, &status, target);
                if (status != 2) return FinishingStrike(me, 591, 504);
            }
        } else if (action == 507) {
            if (queued == 2) {
                // Move 503 needs the director to accept interaction 6 with the target. With no
                // director, no target or a refusal, accepted stays 0 and he gets 502.
                int32_t accepted = 0;
                if (director && target) ActorDirector_fn_iActorInteraction(director, &accepted, me, target, 6);
                move = accepted ? 503 : 502;
            } else if (queued == 3) {
                move = 501;
            }
        }
        Tarvo_fn_EnterFight(me, move);
        return HandedOver();
    }
    if (ItemFlag(me, 8)) {
        // Button 2 is asked first, so when both were pressed within the half second it wins.
        // Button 3 counts only with powers enabled, and with neither he gets 510.
        const int32_t move = Pressed(me, 2, 0.5f) ? 500 : (powers && Pressed(me, 3, 0.5f)) ? 501 : 510;
        Tarvo_fn_EnterFight(me, move);
        return HandedOver();
    }
    // For these two the air action's number is also the number of the fight move.
    if (action == 523 || action == 524) {
        Tarvo_fn_EnterFight(me, action);
        return HandedOver();
    }
    int32_t cls = action == 86 ? 0 : -1;
    // The variable keeps the class as chosen here. The stick test below changes only the local
    // value passed to the movement transition.
    Int(Tarvo_mi_LandMoveClass) = cls;
    Rumble(0.1f, 140.0f);
    if (Int(Tarvo_mi_SwordDrawn) && target) {
        Tarvo_fn_EnterFight(me, 450);
        return HandedOver();
    }
    if (cls == -1) {
        float angle = 0.0f;
        Tarvo_fn_fGetStickAngle(me, &angle, 0);
        // 2.181662 radians is 125 degrees. The absolute value makes a stick pulled far back count
        // the same on either side: 130 or -130 turns class -1 into 0, 90 does not.
        if (std::fabs(angle) > 2.181662f) cls = 0;
    }
    Tarvo_fn_TransitionToMovement(me, cls, -2, 0, 0);
    return HandedOver();
}

// Against a wall in the air, not yet landed: a column or rope to catch, or
// the wall kick. The result ends the run.
int32_t AtWall(OBJ_tdst_GameObject* me, bool aq, float fall, const MATH_tdst_Vector& speed) {
    int32_t r = 0;
    // Compares squared lengths to spare a root: 0.01 stands for a horizontal speed of 0.1. Slower
    // than that, touched objects are not notified, but the push below is still tried.
    if (speed.x * speed.x + speed.y * speed.y > 0.01f) Tarvo_fn_bNotifyTouchedObjects(me, &r, 192, 0);
    Tarvo_fn_bPushTouchedObjects(me, &r, 192);
    if (r) return AI_C_CodeCompiledEnd;
    Tarvo_fn_bTouchSpecialObject(me, &r, kWallReport);
    if (r) return AI_C_CodeCompiledEnd;
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    // No catch or kick in these cases. The fall limit of 6 lies below kHardFall, so a kick, which
    // restarts the fall measurement, cannot cancel a drop that would already have hurt him.
    if (aq || ItemFlag(me, 8) || !(fall < 6.0f) || action == 88 ||
        AI_EvalFunc_COLReportElementShortGet_C(me, kWallReport) == 54)
        return -1;
    ZeroFriction(me);
    // The lowest wall contact above the feet.
    MATH_tdst_Vector points[15];
    // The array holds 15 points, and the loop checks that bound as well as the count. With no
    // points d stays 0, as if the contact were level with his position.
    const int32_t count = AI_EvalFunc_COLReportPointsList_C(me, points, 15, kWallReport);
    const MATH_tdst_Vector position = Position(me);
    float d = 0.0f;
    for (int32_t i = 0; i < count && i < 15; ++i) {
        const float h = points[i].z - position.z;
        if (i == 0 || h < d) d = h;
    }
    if (d > 1.0f || (speed.z > 0.0f && d < 1.0f)) return AI_C_CodeCompiledEnd;
    Tarvo_fn_bGrabColumnOrPole(me, &r, -1);
    if (r) {
        Tarvo_fn_SnapSword(me, 0, 3);
        return HandedOver();
    }
    // The wall kick: a wall across the way he moves.
    MATH_tdst_Vector approach = Normalised(Horizontal(speed));
    // With no horizontal speed there is no direction of travel to look for a wall in, so his
    // facing is used. Action 268 uses the facing regardless of speed.
    if (IsNull(approach) || action == 268) approach = Normalised(Horizontal(Sight(me)));
    MATH_tdst_Vector n{};
    if (!AI_EvalFunc_COLReportNormalNearGet_C(me, kWallReport, &approach, 0.5f, &n)) return AI_C_CodeCompiledEnd;
    n = Normalised(n);
    // t runs along the wall, a quarter turn from its normal. Taking the part along t out of the
    // horizontal speed leaves the part into the wall: with normal (1, 0) and speed (-3, 2), t is
    // the y axis and across is (-3, 0), length 3, enough for a kick. Speed (-0.3, 2) leaves 0.3
    // and is refused.
    const MATH_tdst_Vector t = TurnAboutZ(n, 1.570796f);
    const MATH_tdst_Vector flat = Horizontal(speed);
    const MATH_tdst_Vector across = Sub(flat, Scale(t, Dot(flat, t)));
    if (action != 268 && Length(across) < 0.4f) return AI_C_CodeCompiledEnd;
    // The reversed normal. He has to face along it, within 60 degrees for unit vectors, and it
    // becomes his sight in the orient step. AgainstTheWall later reverses that sight to send him
    // off the wall.
    const MATH_tdst_Vector away = Scale(n, -1.0f);
    if (!ItemFlag(me, 128) || !(Dot(Sight(me), away) > 0.5f)) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector from = position;
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.6f};
    OBJ_tdst_GameObject* below = nullptr;
    // Looks for ground up to 1.6 below him. Without the filter object no ray is cast, below stays
    // null and the kick is allowed.
    if (OBJ_tdst_GameObject* filter = Cached(kRefGroundFilter)) {
        below = AI_EvalFunc_COLRayCastList_C(filter, &from, &down, -1, 0, 0, 1, AI_EvalFunc_COLZDEFlagsGet_C(me), me);
    }
    bool may_kick = below == nullptr;
    // Something under him rules the kick out unless the sphere query around the hit point finds an
    // entry for mask 0x80400.
    if (!may_kick) {
        MATH_tdst_Vector hit{};
        AI_EvalFunc_COLRayHitPointGet_C(nullptr, &hit);
        AI_EvalFunc_COLQuerySphere_C(me, 0, &hit, 0.5f);
        may_kick = AI_EvalFunc_COLQueryNearestGet_C(0, &hit, 1, 0x80400) >= 0;
    }
    if (!may_kick) return AI_C_CodeCompiledEnd;
    Rumble(0.1f, 165.0f);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, kFallIgnore);
    int32_t wall_action = Int(Tarvo_mi_WallSide) ? 217 : 218;
    // Armed with the secondary action 222 still running, he gets action 223 instead of 217 or 218.
    // AgainstTheWall never kicks from 223; it returns him to the fall.
    if (Int(Tarvo_mi_WallKickArmed) && AI_EvalFunc_ACTSecondaryActionGet_C(me) == 222) {
        AI_EvalFunc_ACTSecondaryActionEnd_C(me, 2);
        wall_action = 223;
    }
    OrientWithAction(me, away, wall_action);
    return HandedOver();
}

// The numbered steps share the action, contacts and position read at the top. They are not read
// again when a step changes them: after step 6 sets action 59, later steps still compare the
// action he began the run with. A step moved up or down therefore changes which catch wins, not
// what it sees of the action.
int32_t InTheAir(OBJ_tdst_GameObject* me) {
    const float now = Now();
    const float dt = FrameTime();
    const bool aq = AI_EvalFunc_ACTItemValueTest_C(me, 4096) != 0;
    Tarvo_fn_BufferAttackPresses(me);
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    const bool ground = AI_EvalFunc_COLReportTest_C(me, kGroundReport) != 0;
    const bool wall = AI_EvalFunc_COLReportTest_C(me, kWallReport) != 0;
    const float airborne_for = now - Float(Tarvo_mf_AirStartTime);

    // 2. Stuck in a falling action: a push frees him.
    if (action == 59 || action == 69 || action == 70 || action == 399) {
        // Needs more than half a second in the air, 21 counted frames and some contact. Any other
        // action sets the count back to zero.
        if (airborne_for > 0.5f && Int(Tarvo_mi_StuckFrames) >= 21 && (wall || ground))
            Tarvo_fn_PushRandomly(me, 3.0f, 10.0f);
    } else {
        Int(Tarvo_mi_StuckFrames) = 0;
    }
    // 3. Enemies make room.
    MATH_tdst_Vector position = Position(me);
    if (!ItemFlag(me, 8) && action != 48 && action != 479) {
        if (OBJ_tdst_GameObject* manager = Cached(kRefActorManager))
            Actor_Manager_fn_Repulse_At(manager, plat::ToEngineAddress(me), &position, 1.3f, 0.1f, 100.0f, -3.0f,
                                        3.0f);
    }
    // 4. Off a column or rope he rights himself.
    if (action == 259 || action == 268) {
        MATH_tdst_Vector z{};
        AI_EvalFunc_OBJAxisZGet_C(me, &z);
        // Moves the up axis a share of the way to vertical on each run: a frame of 0.02 s gives
        // 0.1. The clamp keeps a frame longer than 0.2 s from overshooting.
        const float k = Clamp(5.0f * dt, 0.0f, 1.0f);
        const MATH_tdst_Vector banking = Normalised(Add(z, Scale(Sub(kUp, z), k)));
        const MATH_tdst_Vector sight = Sight(me);
        // Hanging exactly upside down, a share of one half would cancel the axis to zero, and a
        // null axis cannot orient him, so that run is left out.
        if (!IsNull(banking)) AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &banking);
    }
    // 5. The wall kick is armed by a jump press with a wall ahead.
    if (!aq && action != 48 && action != 333 && action != 479 && !Int(Tarvo_mi_WallKickArmed) && JustPressed(me, 0)) {
        // The ray starts one unit above his position and reaches four units along his sight. A hit
        // arms the kick only when the low 16 bits of the element word are zero.
        const MATH_tdst_Vector from = Add(position, kUp);
        const MATH_tdst_Vector ray = Scale(Sight(me), 4.0f);
        if (AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1) &&
            (AI_EvalFunc_COLReportElementWordGet_C(me, 0xFFFF) & 0xFFFF) == 0) {
            Int(Tarvo_mi_WallKickArmed) = 1;
            MATH_tdst_Vector hit{};
            AI_EvalFunc_COLRayHitPointGet_C(nullptr, &hit);
            // Action 222 starts only when the wall is more than one unit off. Closer than that the
            // kick is armed without it, and AtWall then keeps 217 or 218.
            if (Length(Sub(hit, from)) > 1.0f) AI_EvalFunc_ACTSecondaryActionSet_C(me, 222);
        }
    }
    // 6. The take-off action over, he falls at the speed he had.
    const bool pole_pending = Int(Tarvo_mi_PoleGrabPending) || Int(Tarvo_mi_PoleGrabArmed);
    // A pending or armed pole grab holds back the change to the falling action, unless the lock
    // flag is set. Otherwise the saved speed is put back before action 59 starts.
    if ((!pole_pending || Int(Tarvo_mi_PoleGrabLock)) && action != 70 && AI_EvalFunc_ANILayerEndFlagGet_C(me)) {
        AI_EvalFunc_DYNSpeedSet_C(me, &Vec(Tarvo_mv_PrevSpeed));
        AI_EvalFunc_ACTActionSet_C(me, 59);
    }
    // 7. The apex.
    MATH_tdst_Vector speed{};
    // Read after step 6 so that the apex test sees the speed just restored.
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    // Happens once per jump, since the flag stays set until a kick or a new jump step clears it.
    // The height stored here is what fall damage is measured from.
    if (!Int(Tarvo_mi_ApexPassed) && speed.z <= 0.0f) {
        Int(Tarvo_mi_LandMoveClass) = 2;
        Int(Tarvo_mi_ApexPassed) = 1;
        Float(Tarvo_mf_FallStartHeight) = position.z;
    }
    const bool apex = Int(Tarvo_mi_ApexPassed) != 0;
    const float fall = Float(Tarvo_mf_FallStartHeight) - position.z;
    // 8. The scream of a long fall, once.
    if (fall > 9.0f && !Int(Tarvo_mi_ScreamPlayed) && airborne_for >= 0.3f) {
        AI_EvalFunc_SNDVoiceStop_C();
        AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kRefScream]);
        Int(Tarvo_mi_ScreamPlayed) = 1;
    }
    // 9.
    if (apex && fall > 0.1f) {
        AI_EvalFunc_COLZDEFlagsSet_C(me, kFallIgnore, 0);
        int32_t r = 0;
        Tarvo_fn_bNotifyTouchedObjects(me, &r, 8192, 0);
    }
    // 10. The pole his jump aimed at.
    if (!aq && Int(Tarvo_mi_PoleGrabArmed) && speed.z < 0.0f) {
        // Cleared before the search, so the grab gets one attempt whether or not a pole is found;
        // without one he simply goes on falling.
        ClearPoleFlags();
        OBJ_tdst_GameObject* pole = nullptr;
        Tarvo_fn_oFindPoleToGrab(me, &pole);
        if (!pole) {
            AI_EvalFunc_ACTActionSet_C(me, 59);
        } else {
            Tarvo_fn_AttachToSupport(me, pole);
            const MATH_tdst_Vector null{0.0f, 0.0f, 0.0f};
            AI_EvalFunc_DYNSpeedSet_C(me, &null);
            const MATH_tdst_Vector at = Vec(Tarvo_mv_PoleGrabPoint);
            AI_EvalFunc_OBJPosSet_C(me, &at);
            Tarvo_fn_ProbeGroundMaterial(me, &at, 1);
            Tarvo_fn_EmitFootstepDust(me, &at, fall);
            Int(Tarvo_mi_BhvState) = 7;
            // Action 191 leads to move 1071. A swing pole is remembered as the held object, gets
            // its own zone set-up and leads to move 1073. Any other pole has no move or action set
            // here, yet he still goes to the hang track.
            if (action == 191) {
                Int(Tarvo_mi_ActionId) = 1071;
                AI_EvalFunc_ACTActionSet_C(me, 192);
            } else if (tarvo::ModelIs(pole, g_refs.aul_Values[kRefSwingPole])) {
                Ref(Tarvo_mo_HeldObject) = plat::ToEngineAddress(pole);
                SwingPole_fn_SetGrabType(pole, 0);
                const MATH_tdst_Vector offset{0.0f, 0.3f, 0.0f};
                Tarvo_fn_StartZdeBlend(me, &offset, 0.5f);
                AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x12);
                Tarvo_fn_PlayAccessoryActionA(me, 1, 0, 5.0f);
                Tarvo_fn_PlayAccessoryActionB(me, 0, 0.5f);
                Int(Tarvo_mi_ActionId) = 1073;
                AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_HangIdleAction));
            }
            AI_EvalFunc_COLZDEFlagsSet_C(me, kHangIgnore, kFallIgnore);
            ZeroFriction(me);
            return ChangeTrack(Function(kRefHang));
        }
    }
    // 11. A column or rope on the way.
    if (!(apex && fall > 7.0f) && !ItemFlag(me, 8)) {
        int32_t r = 0;
        Tarvo_fn_bGrabColumnOrPole(me, &r, 0);
        if (r) {
            Tarvo_fn_SnapSword(me, 0, 3);
            ZeroFriction(me);
            AI_EvalFunc_COLZDEFlagsSet_C(me, 0, kFallIgnore);
            return HandedOver();
        }
    }
    // 12. A ledge.
    if (action == 371 && AI_EvalFunc_ANIFrameGet_C(me, 0) < 9.0f) return AI_C_CodeCompiledEnd;
    // A jump aimed at a pole must not be stolen by a ledge on the way. The lock flag lifts that.
    const bool pole_jump = Int(Tarvo_mi_PoleGrabArmed) && !Int(Tarvo_mi_PoleGrabLock);
    if (!aq && !pole_jump && action != 48) {
        int32_t r = 0;
        Tarvo_fn_bTryGrabEdge(me, &r);
        if (r) {
            AI_EvalFunc_COLZDEFlagsSet_C(me, 0, kFallIgnore);
            // Without this, a pole grab still armed could fire in a later fall, after the ledge.
            ClearPoleFlags();
            ZeroFriction(me);
            return HandedOver();
        }
    }
    // 13. Still in the air.
    if (!ground || !apex) {
        // Jumping again early in action 89 turns this into a fresh jump: the take-off point and
        // fall height restart here, the apex flag is cleared, and OrientWithAction leaves him in
        // move 1043.
        if (action == 89 && AI_EvalFunc_ANIFrameGet_C(me, 0) < 6.0f && Pressed(me, 0, 0.1f)) {
            OrientWithAction(me, Sight(me), 218);
            Ref(Tarvo_mo_HeldObject) = 0;
            Vec(Tarvo_mv_TakeOffPos) = position;
            Float(Tarvo_mf_FallStartHeight) = position.z;
            Int(Tarvo_mi_ApexPassed) = 0;
            return HandedOver();
        }
        if (wall) {
            const int32_t result = AtWall(me, aq, fall, speed);
            if (result != -1) return result;
        }
        // Attacks are taken from frame 3 through 10 of action 479. Button 2 is asked first, so it
        // wins over button 3, which also needs powers.
        if (action == 479) {
            const float frame = AI_EvalFunc_ANIFrameGet_C(me, 0);
            if (frame >= 3.0f && frame <= 10.0f) {
                if (Pressed(me, 2, 0.2f)) {
                    AI_EvalFunc_ACTActionSet_C(me, 481);
                } else if (Int(Tarvo_mi_PowerEnabled) && Pressed(me, 3, 0.2f)) {
                    AI_EvalFunc_ACTActionSet_C(me, 482);
                }
            }
        }
        // A reference to his variable: a non-null value means a turn is under way, and zeroing it
        // ends the turn.
        MATH_tdst_Vector& pending = Vec(Tarvo_mv_PendingSight);
        if (!IsNull(pending)) {
            // The turn lasts 0.2 s: 0.05 s after its start t is 0.25. It is capped at 1, so the
            // last step lands on the wanted sight exactly before the turn is cleared.
            float t = (now - Float(Tarvo_mf_OrientStartTime)) / 0.2f;
            if (!(t < 1.0f)) t = 1.0f;
            MATH_tdst_Vector sight{};
            AI_EvalFunc_MATHVecBlend_C(&Vec(Tarvo_mv_SightFrom), &pending, t, &sight);
            AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &kUp);
            if (t >= 1.0f) pending = V(0.0f, 0.0f, 0.0f);
        }
        return AI_C_CodeCompiledEnd;
    }
    // 14. Landing, never in the first half second of the jump.
    if (airborne_for < kNoLandingWindow) return AI_C_CodeCompiledEnd;
    return Land(me, aq, fall);
}

// Waits out the transition, then either kicks him off, lets go or keeps waiting. Letting go from
// 217 or 218 takes two stages: action 220 or 221 is set first and the move stays 1043; a later
// run, with that action current, returns him to 1042.
int32_t AgainstTheWall(OBJ_tdst_GameObject* me) {
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    // With ground under him he goes back to free flight, whose next run judges the landing.
    if (action == 223 && AI_EvalFunc_COLReportTest_C(me, kGroundReport)) {
        Int(Tarvo_mi_ActionId) = 1042;
        return AI_C_CodeCompiledEnd;
    }
    if (AI_EvalFunc_ACTIsInTransition_C(me) && !AI_EvalFunc_ANILayerEndFlagGet_C(me)) return AI_C_CodeCompiledEnd;
    if (action == 223 || (!ItemFlag(me, 64) && !Pressed(me, 0, 0.5f))) {
        if (action == 217 || action == 218) {
            AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_WallSide) ? 221 : 220);
            return AI_C_CodeCompiledEnd;
        }
        if (action == 223) {
            AI_EvalFunc_ACTActionSet_C(me, 59);
        } else {
            if (!Int(Tarvo_mi_KeepFather)) AI_EvalFunc_OBJFatherDetach_C(me);
            Vec(Tarvo_mv_PendingSight) = V(0.0f, 0.0f, 0.0f);
        }
        Int(Tarvo_mi_ActionId) = 1042;
        return AI_C_CodeCompiledEnd;
    }
    // What is left is a set item flag or a jump press. The kick needs both, so he stays on the
    // wall until they coincide.
    if (!ItemFlag(me, 64) || !Pressed(me, 0, 0.5f)) return AI_C_CodeCompiledEnd;
    // The kick off the wall, to the other side each time.
    MATH_tdst_Vector sight = Scale(Sight(me), -1.0f);
    MATH_tdst_Vector better{};
    // A suitable object near the reversed direction bends the kick towards it; a null answer keeps
    // the straight reversal.
    Tarvo_fn_vScanForNearbyAutoOrientObject(me, &better, &sight, 3.0f, 8.0f, 0.52358997f, 624);
    if (!IsNull(better)) sight = better;
    // The side is read for the action before it is flipped. From 0, the wall action 218 is
    // followed by kick 215; the next wall then gives 217 and kick 216, and after that the cycle
    // repeats.
    int32_t& side = Int(Tarvo_mi_WallSide);
    AI_EvalFunc_ACTActionSet_C(me, side ? 216 : 215);
    Tarvo_fn_PlayAccessoryActionB(me, 0, 0.5f);
    Int(Tarvo_mi_WallKickArmed) = 0;
    side = side ? 0 : 1;
    MATH_tdst_Vector position = Position(me);
    Vec(Tarvo_mv_TakeOffPos) = position;
    // Makes InTheAir find a new apex, so the fall before the kick no longer counts towards damage.
    Int(Tarvo_mi_ApexPassed) = 0;
    AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &kUp);
    if (!Int(Tarvo_mi_KeepFather)) AI_EvalFunc_OBJFatherDetach_C(me);
    Vec(Tarvo_mv_PendingSight) = V(0.0f, 0.0f, 0.0f);
    Int(Tarvo_mi_ActionId) = 1042;
    // Puts him a small step along the new sight, off the wall he has just left.
    position = Add(position, Scale(Normalised(sight), 0.02f));
    AI_EvalFunc_OBJPosSet_C(me, &position);
    return AI_C_CodeCompiledEnd;
}

}  // namespace

// Entry point of the airborne track. It checks that there is a hero to work on, resolves the
// references and hands over to the handler for his move.
int32_t Tarvo_trk_Airborne() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    // The handlers read and write his variables without further checks, so an instance without a
    // variable buffer has to be turned away here.
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_refs);
    // Only reports the condition; the run goes on as usual.
    if (AI_EvalFunc_DYNFlagsGet_C(me) & kWallFlag) AI_DiagError("Tarvo->trk_Fall : Sticking is set");
    // 2. Out of the world.
    if (Position(me).z < -200.0f) {
        // Below a height of -200 the menu is opened and the run ends before any air handling,
        // whatever his move.
        if (OBJ_tdst_GameObject* global = Cached(kRefGlobal)) Global_fn_OpenInterfaceMenu(global);
        return AI_C_CodeCompiledEnd;
    }
    // A move other than these two is left untouched, so code that puts him on this track must also
    // set one of them for anything to happen.
    switch (Int(Tarvo_mi_ActionId)) {
        case 1042: return InTheAir(me);
        case 1043: return AgainstTheWall(me);
        default: return AI_C_CodeCompiledEnd;
    }
}
