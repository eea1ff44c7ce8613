/*
 * Drives the hero through a jump or fall, one frame at a time, until he grabs something, meets a
 * wall or lands. The track takes a snapshot of the frame and runs numbered steps whose order
 * decides which outcome wins, and several of them end the frame early. The apex step stores the
 * height from which the fall is measured, and a landing counts only after it. Landing then picks
 * death, crouch, fight, interaction or movement by the fall height, the current action and the
 * buffered input. The hero's variables carry the state between frames and to the tracks that take
 * over.
 */
#include "GameScripts/Hero/TarvoAirUpdate.h"
#include "GameScripts/Hero/TarvoColumnGrab.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoDeath.h"
#include "GameScripts/Hero/TarvoEdgeGrab.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoFeetEdge.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoMovement.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/LevelContent/SwingPole.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using namespace tarvoedge;

namespace {

// These indices select entries of kAirRefs below, so both lists must keep the same order.
enum : int {
    kRefActorManager,
    kRefPlayer,
    kRefPoleModel,
    kRefHangTrack,
    kRefRumble,
    kRefCrouchTrack,
    kRefInteractionTrack,
    kRefDirector,
    kRefCount
};
const AI_tdst_KeyRef kAirRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_Model, Tarvo_C_Obj_SwingPoleModel},
    {AI_REF_Function, Tarvo_C_Key_trk_Hang},
    {AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager},
    {AI_REF_Function, Tarvo_C_Key_trk_Crouch},
    {AI_REF_Function, Tarvo_C_Key_trk_InteractionAttack},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
};
AI_tdst_RefCache<kRefCount> g_air{kAirRefs, {}};

const AI_tdst_KeyRef kBumpRefs[] = {{AI_REF_SoundEvent, 0xF00F0011u}};
// A cache and stamp of its own, which Tarvo_fn_bWallBump refreshes itself; it does not depend on
// the air track's refresh.
AI_tdst_RefCache<1> g_bump{kBumpRefs, {}};
uint32_t g_bump_stamp = 0xFFFFFFFFu;

// The two report bits are also passed together as 0xC0 where ground and wall contacts are handled
// in one call.
constexpr int32_t kGroundReport = 0x40;
constexpr int32_t kWallReport = 0x80;
constexpr int32_t kForced = int32_t(0x80000000u);
const MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

// A pulse straight into the rumble manager's table: at most ten, a count
// outside 0..10 counts as full.
void Rumble(float seconds, float left, float right) {
    OBJ_tdst_GameObject* manager = Loaded(g_air.aul_Values[kRefRumble]);
    AI_Instance* table = manager ? AI_pst_GetInstance(manager) : nullptr;
    if (!table || !table->pc_VarsBuffer) return;
    int32_t& count = Var<int32_t>(table, PadRumbleManager_mi_PulseCount);
    if (count < 0 || count >= PadRumbleManager_C_MaxPulses) return;
    // One frame is taken off in advance, with a floor that keeps the time positive: 0.1 s at a
    // frame of 0.02 s stores 0.08, and a pulse shorter than the frame stores 0.0001.
    float t = seconds - FrameTime();
    if (t < 0.0001f) t = 0.0001f;
    Elem<float>(table, PadRumbleManager_maf_PulseTime_Data, count) = t;
    Elem<float>(table, PadRumbleManager_maf_PulseStrength_Data, count) = left;
    Elem<float>(table, PadRumbleManager_maf_PulseDiscount_Data, count) = right;
    // Raised after the three fields are filled, since the old count is the index of the new entry.
    ++count;
}

AI_Function* Track(int i) { return ModelFunction(g_air.aul_Values[i]); }
void SetTrack2(int i) {
    // If the function cannot be found, track 2 keeps what it has.
    if (AI_Function* f = Track(i)) AI_EvalFunc_AITrackSet_C(2, f);
}
bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }
void NoFriction(OBJ_tdst_GameObject* me) { AI_EvalFunc_DYNFrictionVectorSet_C(me, &kZero); }

// The first word of the game material the last ray met (0 without one).
uint32_t RayMaterialWord() {
    // Reads the world's shared ray result, so it must follow its ray cast directly. A material
    // without flags gives 0 too, the same as no material.
    const WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    const COL_tdst_GameMaterial* m = w ? w->st_RayResult.pst_HitMaterial : nullptr;
    return m ? m->ul_Flags : 0u;
}

// Taken once at the start of the track and passed on as const. The position is not read again
// after a step has moved him, and only the apex step changes the fall.
struct Frame {
    OBJ_tdst_GameObject* me;
    MATH_tdst_Vector pos;
    // Positive below the stored height. Until the apex is reached the stored height is an older
    // one, so the track checks mb_HitTaken along with it.
    float fall;  // from the apex
    bool n;      // an attack follows the jump
    int32_t pad;
    bool Pressed(int32_t button) const {
        int32_t r = 0;
        Tarvo_fn_bIsButtonJustPressed(me, &r, pad, button);
        return r != 0;
    }
    bool PressedWithin(int32_t button, float seconds) const {
        int32_t r = 0;
        Tarvo_fn_bWasButtonPressedWithin(me, &r, pad, button, seconds);
        return r != 0;
    }
};

// The grab jump reaches its object (step 7.1); true when the frame ended.
bool FinishGrabJump(const Frame& f) {
    OBJ_tdst_GameObject* me = f.me;
    // Both flags go before the grab point is checked, so a jump gets one try. On a miss he changes
    // to action 59 and the caller carries on with the same frame.
    Int(Tarvo_mb_GrabJump) = 0;
    Int(Tarvo_mb_GrabJumpOverride) = 0;
    OBJ_tdst_GameObject* o = nullptr;
    Tarvo_fn_oGetObjectAtGrabPoint(me, &o);
    if (!o) {
        AI_EvalFunc_ACTActionSet_C(me, 59);
        return false;
    }
    Tarvo_fn_FollowGroundObject(me, o);
    Stop(me);
    const MATH_tdst_Vector target = Vec(Tarvo_mv_JumpTarget);
    // The exact jump target replaces the position the flight ended at, after his motion has been
    // stopped.
    AI_EvalFunc_OBJPosSet_C(me, &target);
    const MATH_tdst_Vector grab = Vec(Tarvo_mv_GrabPoint);
    // Starts half a unit above the grab point and a little ahead of him, over the surface he has
    // reached rather than at its rim.
    const MATH_tdst_Vector probe = Add(Add(grab, V(0.0f, 0.0f, 0.5f)), Scale(Sight(me), 0.1f));
    Tarvo_fn_ProbeGroundMaterial(me, &probe, 1);
    Tarvo_fn_LandingDust(me, &grab, f.fall);
    Int(Tarvo_mi_BehaviourState) = 7;
    int32_t action = 0;
    // Action 191 continues with 192 and move 1071; other actions go to the hang idle action and
    // move 1073, with the hang's collision zones and attached actions set up first.
    if (AI_EvalFunc_ACTCurrentActionGet_C(me) == 191) {
        Int(Tarvo_mi_MoveId) = 1071;
        action = 192;
    } else {
        // Only an object of the pole model is kept as held and told its grab type; an edge leaves
        // mo_HeldObject as it was.
        if (ModelIs(o, g_air.aul_Values[kRefPoleModel])) {
            Ref(Tarvo_mo_HeldObject) = plat::ToEngineAddress(o);
            SwingPole_fn_SetGrabType(o, 0);
        }
        const MATH_tdst_Vector zone{0.0f, 0.3f, 0.0f};
        Tarvo_fn_StoreZoneCentres(me, &zone, 0.5f);
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x12);
        Tarvo_fn_SetAttachedActionMode(me, 1, 0, 5.0f);
        Tarvo_fn_PlayAttachedRandomAction(me, 0, 0.5f);
        action = Int(Tarvo_mi_HangIdleAction);
        Int(Tarvo_mi_MoveId) = 1073;
    }
    AI_EvalFunc_ACTActionSet_C(me, action);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0x20, 0x200);
    NoFriction(me);
    // The hang values are reset before track 2 changes, so the hang track does not start with
    // those of an earlier hang.
    Int(Tarvo_mi_ShimmyDirection) = 0;
    Int(Tarvo_mb_HangSettled) = 0;
    Float(Tarvo_mf_MoveBlend) = 0.0f;
    Int(Tarvo_mb_NoHurtReaction) = 0;
    SetTrack2(kRefHangTrack);
    return true;
}

// A wall met in the air (step 10).
int32_t WallContact(const Frame& f) {
    OBJ_tdst_GameObject* me = f.me;
    int32_t r = 0;
    // Touched objects are told first and then pushed; an object that takes the push, or a special
    // object after it, ends the frame before a grab is tried.
    Tarvo_fn_bNotifyTouchedObjects(me, &r, 0xC0, 1);
    r = 0;
    Tarvo_fn_bPushTouchedObjects(me, &r, 0xC0);
    if (r) return EndFrame();
    r = 0;
    Tarvo_fn_bTouchSpecialObject(me, &r, kWallReport);
    if (r) return EndFrame();
    // No grab during an attack jump, with item flag 8, from a fall of 6 or more, in action 88 or
    // on element 54.
    if (f.n || ItemFlag(me, 8) || f.fall >= 6.0f || AI_EvalFunc_ACTCurrentActionGet_C(me) == 88 ||
        AI_EvalFunc_COLReportElementShortGet_C(me, kWallReport) == 54)
        return AI_C_CodeCompiledEnd;
    NoFriction(me);
    MATH_tdst_Vector points[15];
    const int32_t count = AI_EvalFunc_COLReportPointsList_C(me, points, 15, kWallReport);
    float lowest = 0.0f;
    // Looks for the lowest contact, limited to the array's 15 points. With contacts at 3.2 and 2.4
    // and the hero at 2.0, hw becomes 0.4; without points it is 0, which counts as low.
    for (int32_t i = 0; i < count && i < 15; ++i)
        if (i == 0 || points[i].z < lowest) lowest = points[i].z;
    const float hw = count > 0 ? lowest - f.pos.z : 0.0f;
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    // While he still rises, a contact less than 1 above his position ends the frame without a
    // grab. Otherwise a contact up to 1 is tried as a column or pole, and a higher one just ends
    // the frame.
    if (speed.z > 0.0f && hw < 1.0f) return EndFrame();
    if (hw <= 1.0f) {
        int32_t grabbed = 0;
        Tarvo_fn_bGrabColumnOrPole(me, &grabbed, -1);
        if (grabbed) {
            Tarvo_fn_SnapSword(me, 0, 3);
            return EndFrame();
        }
        return AI_C_CodeCompiledEnd;
    }
    return EndFrame();
}

// The fall death (step 11.7); `bank` turns him to the ground's slope.
int32_t FallDeath(const Frame& f, bool bank) {
    OBJ_tdst_GameObject* me = f.me;
    Int(Tarvo_mi_HitKind) = 1;
    // The landing and end actions are stored before Tarvo_fn_Die is called; an attack jump has its
    // own set of three actions.
    if (!f.n) {
        Int(Tarvo_mi_DeathLandAction) = 64;
        Int(Tarvo_mi_DeathEndAction) = 65;
        Tarvo_fn_Die(me, 62, -2, 0, 0, 3.0f, 0);
    } else {
        Int(Tarvo_mi_DeathLandAction) = 429;
        Int(Tarvo_mi_DeathEndAction) = 430;
        Tarvo_fn_Die(me, 426, 400, 16, 2, 3.0f, 0);
    }
    Int(Tarvo_mi_MoveId) = 2101;
    Rumble(0.2f, 180, 180);
    // Asked for by the death from height alone; the death from lost life leaves his banking. A
    // null normal is skipped, as it gives no direction to turn to.
    if (bank) {
        MATH_tdst_Vector normal{};
        AI_EvalFunc_COLReportNormalGet_C(me, kGroundReport, &normal);
        if (!IsNull(normal)) AI_EvalFunc_OBJBankingSet_C(me, &normal);
    }
    return EndFrame();
}

// Back on his feet (step 11.10).
int32_t ToMovement(OBJ_tdst_GameObject* me) {
    Rumble(0.1f, 140, 140);
    // A drawn weapon alone is not enough, the target must still be there. Otherwise mi_MoveClass
    // chooses the movement, so Landing has to set it before it calls this.
    if (Int(Tarvo_mb_WeaponDrawn) && AI_pst_KeptObject(&Ref(Tarvo_mo_TargetActor)))
        Tarvo_fn_EnterFight(me, 450);
    else
        Tarvo_fn_TransitionToMovement(me, Int(Tarvo_mi_MoveClass), -2, 0, 0);
    return EndFrame();
}

// A crouch after an attack jump (step 11.11).
int32_t ToCrouch(OBJ_tdst_GameObject* me) {
    // State and move id are set before track 2 changes, so that the crouch track starts with them
    // in place.
    Int(Tarvo_mi_BehaviourState) = 18;
    Int(Tarvo_mi_MoveId) = 1804;
    Tarvo_fn_PlayAttachedRandomAction(me, 3, 1.5f);
    Tarvo_SetupZde(me, 5);
    AI_EvalFunc_ACTActionSet_C(me, 400);
    SetTrack2(kRefCrouchTrack);
    Rumble(0.2f, 140, 140);
    return EndFrame();
}

// Into the interaction track with a stopped, grounded body.
void ToInteraction(OBJ_tdst_GameObject* me, int32_t action, int32_t transition) {
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    NoFriction(me);
    // A negative transition sets the action directly, as with 509 and -1; otherwise the transition
    // action leads into it, as with 591 through 504.
    if (transition < 0)
        AI_EvalFunc_ACTActionSet_C(me, action);
    else
        AI_EvalFunc_ACTActionSetWithTransition_C(me, action, transition, 16, 4);
    Int(Tarvo_mi_BehaviourState) = 10;
    Int(Tarvo_mi_MoveId) = 1143;
    SetTrack2(kRefInteractionTrack);
}

// Steps that can refuse the landing come first; only after them is the jump's state reset. Then
// the fall height decides, and what is left is chosen by the action.
int32_t Landing(const Frame& f) {
    OBJ_tdst_GameObject* me = f.me;
    // 1.
    Int(Tarvo_mb_NoHurtReaction) = 0;
    Int(Tarvo_mb_FallingFromHang) = 0;
    // Kept from before the steps below, which may change the action; step 5 and the last choice
    // need the action he arrived with.
    const int32_t a0 = AI_EvalFunc_ACTCurrentActionGet_C(me);
    Rumble(0.1f, 140, 140);
    int32_t r = 0;
    // 2.
    if (f.n) {
        // Only an attack jump can bump off a wall, and a bump replaces the landing.
        Tarvo_fn_bWallBump(me, &r);
        if (r) {
            Rumble(0.15f, 180, 180);
            return EndFrame();
        }
    }
    // 3.
    r = 0;
    Tarvo_fn_bCheckGroundLoss(me, &r, 0);
    // The edge push is tried only when the ground check has not already taken the landing.
    if (!r) Tarvo_fn_bPushAwayFromEdge(me, &r);
    if (r) {
        // The landing is off, but the touched objects are still told and pushed; their answers
        // change nothing here.
        int32_t ignored = 0;
        Tarvo_fn_bNotifyTouchedObjects(me, &ignored, 0xC0, 1);
        Tarvo_fn_bPushTouchedObjects(me, &ignored, 0xC0);
        return EndFrame();
    }
    Tarvo_fn_bTouchSpecialObject(me, &r, kGroundReport);
    if (r || Int(Tarvo_mb_SkipLanding)) return EndFrame();
    // 4.
    if (!f.n) Tarvo_fn_StartModeBlend(me, 1, -1.0f, 0.0f);
    // Lets the next jump use its mid-air ray again.
    Int(Tarvo_mb_AirRayDone) = 0;
    Int(Tarvo_mb_QuickTurnRestart) = 1;
    // The object he is walking to must survive the landing; otherwise the held object is dropped.
    if (!Int(Tarvo_mb_WalkToObject)) Ref(Tarvo_mo_HeldObject) = 0;
    Int(Tarvo_mi_MoveClass) = -2;
    Tarvo_fn_FollowGroundObject(me, AI_EvalFunc_COLReportOtherObjectGet_C(me, kGroundReport));
    // 5.
    if (a0 == Int(Tarvo_mi_HangAction)) {
        Tarvo_fn_bStepOntoEdge(me, &r);
        if (r) {
            Rumble(0.1f, 140, 140);
            return EndFrame();
        }
    }
    // 6.
    Tarvo_fn_LandingSplash(me, f.fall);
    Tarvo_fn_StopSecondaryAction222(me);
    // 7.
    if (f.fall > 8.75f) return FallDeath(f, true);
    // 8.
    if (f.fall > 6.25f) {
        int32_t rolled = 0;
        Tarvo_fn_bIsStickWithin(me, &rolled, 1.0472f, 0.25f);
        // With the stick inside the given angle, 1.0472 radians or 60 degrees, he lands with
        // action 60 and loses no life. An attack jump does not get this way out.
        if (rolled && !f.n) {
            AI_EvalFunc_ACTActionSet_C(me, 60);
            return ToMovement(me);
        }
        // From 6.25 up to 8.75 the fall costs 10 life, not below 0. A life of 30 becomes 20 and he
        // goes on; a life of 8 becomes 0 and he dies without being banked to the ground.
        const float life = std::round(float(Int(Tarvo_mi_Life)) - 10.0f);
        Int(Tarvo_mi_Life) = life < 0.0f ? 0 : int32_t(life);
        if (Int(Tarvo_mi_Life) < 1) return FallDeath(f, false);
        Tarvo_fn_SendMessageToCompanion(me, 340, nullptr);
        if (f.n) return ToCrouch(me);
        AI_EvalFunc_ACTActionSet_C(me, 61);
        Rumble(0.2f, 140, 140);
        return ToMovement(me);
    }
    if (f.n) return ToCrouch(me);
    // 9.
    const int32_t c = AI_EvalFunc_ACTCurrentActionGet_C(me);
    if (c == 508) {
        ToInteraction(me, 509, -1);
        Rumble(0.1f, 140, 140);
        return EndFrame();
    }
    // Without the finisher hit, item flag 8 or the actions 523 and 524 lead into a fight. With it,
    // only 506 and 507 do something special; other actions fall through to plain movement.
    if (!Int(Tarvo_mb_WallingFinisherHit)) {
        if (ItemFlag(me, 8)) {
            int32_t attack = 510;
            // Button 2 wins when both were pressed in the last half second; button 3 also needs
            // the sword to be allowed, and 510 is what remains.
            if (f.PressedWithin(2, 0.5f))
                attack = 500;
            else if (Int(Tarvo_mb_SwordDrawAllowed) && f.PressedWithin(3, 0.5f))
                attack = 501;
            Tarvo_fn_EnterFight(me, attack);
            Rumble(0.1f, 140, 140);
            return EndFrame();
        }
        if (c == 523 || c == 524) {
            Tarvo_fn_EnterFight(me, c);
            return EndFrame();
        }
    } else if (c == 506 || c == 507) {
        const int32_t buffered = Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, 1);
        OBJ_tdst_GameObject* target = AI_pst_KeptObject(&Ref(Tarvo_mo_TargetActor));
        OBJ_tdst_GameObject* director = Loaded(g_air.aul_Values[kRefDirector]);
        if (c == 506) {
            int32_t status = 0;
            // Without a director or target the status stays 0, so it does not stand in the way of
            // the interaction below.
            if (director && target) ActorDirector_fn_iGetActorStatus(director, &status, target);
            // Buffered 2 gives attack 502. Buffered 3 gives the interaction if the sword is
            // allowed and the target's status is not 2. Everything else ends in 510.
            if (buffered == 2)
                Tarvo_fn_EnterFight(me, 502);
            else if (!Int(Tarvo_mb_SwordDrawAllowed) || buffered != 3 || status == 2)
                Tarvo_fn_EnterFight(me, 510);
            else
                ToInteraction(me, 591, 504);
        } else {
            int32_t attack = 510;
            // Buffered 2 becomes 503 if the director grants interaction 6 with the target and 502
            // if not; buffered 3 gives 501, and other values keep 510.
            if (buffered == 2) {
                int32_t ok = 0;
                if (director && target) ActorDirector_fn_iActorInteraction(director, &ok, me, target, 6);
                attack = ok && target ? 503 : 502;
            } else if (buffered == 3) {
                attack = 501;
            }
            Tarvo_fn_EnterFight(me, attack);
        }
        Rumble(0.1f, 140, 140);
        return EndFrame();
    }
    // Replaces the -2 set in step 4 just before ToMovement reads it; an arrival with action 86
    // gives class 0.
    Int(Tarvo_mi_MoveClass) = a0 == 86 ? 0 : -1;
    return ToMovement(me);
}

}  // namespace

int32_t Tarvo_trk_AirUpdate() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!me || !AI_gpst_CurrentInstance) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_air);
    // The steps run just for move 1042. A handler that sets another move id thereby switches this
    // track off from the next frame.
    if (Int(Tarvo_mi_MoveId) != 1042) return AI_C_CodeCompiledEnd;
    Frame f{me, Position(me), 0.0f, AI_EvalFunc_ACTNextItemFlagsTest_C(me, 0x1000) != 0, Int(Tarvo_mi_PadId)};
    f.fall = Float(Tarvo_mf_HitHeight) - f.pos.z;
    // Open when neither a jump start nor a grab jump is under way, or when the override is set.
    // Computed once, so flags cleared further down open it for steps 4 and 9 only in the next
    // frame.
    const bool gate = (!Int(Tarvo_mb_JumpJustStarted) && !Int(Tarvo_mb_GrabJump)) || Int(Tarvo_mb_GrabJumpOverride);
    int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    // 1. Actors out of the way.
    if (!ItemFlag(me, 8) && action != 48 && action != 479) {
        if (OBJ_tdst_GameObject* manager = Loaded(g_air.aul_Values[kRefActorManager]))
            Actor_Manager_fn_Repulse_At(manager, plat::ToEngineAddress(me), &f.pos, 1.3f, 0.1f, 100.0f, -3.0f, 3.0f);
    }
    // 2. Straightening up.
    if (action == 259 || action == 268) {
        MATH_tdst_Vector z{};
        AI_EvalFunc_OBJAxisZGet_C(me, &z);
        // Each frame takes this share of the remaining tilt: 0.02 s gives 0.1, so a tenth. The
        // upper limit keeps a frame longer than 0.2 s from swinging him past upright.
        const float k = Clamp(5.0f * FrameTime(), 0.0f, 1.0f);
        const MATH_tdst_Vector banking = Normalised(Add(z, Scale(Sub(V(0.0f, 0.0f, 1.0f), z), k)));
        const MATH_tdst_Vector sight = Sight(me);
        if (!IsNull(banking)) AI_EvalFunc_OBJBankingSightSet_C(me, &banking, &sight);
    }
    // 3. The mid-air ray, once per jump.
    if (!f.n && f.Pressed(0) && action != 48 && action != 333 && action != 479 && !Int(Tarvo_mb_AirRayDone)) {
        const MATH_tdst_Vector from = Add(f.pos, V(0.0f, 0.0f, 1.0f));
        const MATH_tdst_Vector ray = Scale(Sight(me), 4.0f);
        // A miss or a material with flags does not use up the ray, so another press may try again.
        // A hit within 1 unit does use it up, but starts no secondary action.
        if (AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1) && RayMaterialWord() == 0) {
            Int(Tarvo_mb_AirRayDone) = 1;
            MATH_tdst_Vector hit{};
            AI_EvalFunc_COLRayHitPointGet_C(me, &hit);
            if (Length(Sub(hit, from)) > 1.0f) AI_EvalFunc_ACTSecondaryActionSet_C(me, 222);
        }
    }
    // 4. The end of the jump start.
    if (gate && AI_EvalFunc_ANILayerEndFlagGet_C(me) && action != 70) {
        // Gives him back the stored speed before action 59 takes over from the finished jump
        // start.
        const MATH_tdst_Vector last = Vec(Tarvo_mv_LastSpeed);
        AI_EvalFunc_DYNSpeedSet_C(me, &last);
        AI_EvalFunc_ACTActionSet_C(me, 59);
        action = 59;
    }
    // 5. The apex.
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    // The first frame without upward speed fixes the height and sets the fall to 0, because f.fall
    // was still measured from the old one. With an apex at 12, a later frame at 5 has a fall of 7.
    if (!Int(Tarvo_mb_HitTaken) && speed.z <= 0.0f) {
        Int(Tarvo_mi_MoveClass) = 2;
        Int(Tarvo_mb_HitTaken) = 1;
        Float(Tarvo_mf_HitHeight) = f.pos.z;
        f.fall = 0.0f;
    }
    // 6.
    if (Int(Tarvo_mb_HitTaken) && f.fall > 6.0f) {
        AI_EvalFunc_COLZDEFlagsSet_C(me, 0x200, 0);
        int32_t r = 0;
        Tarvo_fn_bNotifyTouchedObjects(me, &r, 0x2000, 0);
    }
    // 7.
    if (!f.n) {
        // Tried only on the way down and before the jump-start flag is cleared; a missed grab
        // point goes on with the steps below.
        if (Int(Tarvo_mb_GrabJump) && speed.z < 0.0f && FinishGrabJump(f)) return EndFrame();
        Int(Tarvo_mb_JumpJustStarted) = 0;
        // While he rises the fall value is not yet valid, so it is ignored; after the apex the
        // grab is lost from a fall of 7 on.
        if ((!Int(Tarvo_mb_HitTaken) || f.fall < 7.0f) && !ItemFlag(me, 8)) {
            int32_t grabbed = 0;
            Tarvo_fn_bGrabColumnOrPole(me, &grabbed, -1);
            if (grabbed) {
                Tarvo_fn_SnapSword(me, 0, 3);
                NoFriction(me);
                return EndFrame();
            }
        }
    }
    // 8.
    action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    // For the first 9 animation frames of this action edges, walls and the ground are all left
    // unchecked.
    if (action == 371 && AI_EvalFunc_ANIFrameGet_C(me, 0) < 9.0f) return EndFrame();
    // 9. Edges.
    if (!f.n && gate && action != 48) {
        int32_t took = 0;
        Tarvo_fn_bTryGrabEdge(me, &took);
        if (took) {
            // Clears what the jump left behind, so that the grab jump's flags do not reach the
            // next flight.
            Int(Tarvo_mb_FallingFromHang) = 0;
            Int(Tarvo_mb_NoHurtReaction) = 0;
            Int(Tarvo_mb_GrabJump) = 0;
            Int(Tarvo_mb_GrabJumpOverride) = 0;
            NoFriction(me);
            return EndFrame();
        }
    }
    const bool ground = AI_EvalFunc_COLReportTest_C(me, kGroundReport) != 0;
    // Ground contact before the apex is ignored, otherwise the floor he jumps off would count as a
    // landing. From then on the ground wins over a wall touched in the same frame.
    const bool landed = ground && Int(Tarvo_mb_HitTaken);
    // 10. Walls.
    if (!landed) {
        if (AI_EvalFunc_COLReportTest_C(me, kWallReport)) return WallContact(f);
        return AI_C_CodeCompiledEnd;
    }
    // 11. The landing.
    return Landing(f);
}

void Tarvo_fn_oGetObjectAtGrabPoint(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext context(hero);
    *out = nullptr;
    if (!hero || !AI_gpst_CurrentInstance) return;
    const MATH_tdst_Vector grab = Vec(Tarvo_mv_GrabPoint);
    AI_EvalFunc_COLQuerySphere_C(hero, 0, &grab, 0.2f);
    const Hit edge = Nearest(0, grab, kGrabbable);
    if (!edge.Valid()) return;
    const MATH_tdst_Vector p = edge.ClosestTo(grab);
    // Tighter than the query sphere and tested by axis: an edge point 0.15 away along x lies
    // within the 0.2 radius but is refused. The result then stays null.
    if (std::fabs(p.x - grab.x) <= 0.1f && std::fabs(p.y - grab.y) <= 0.1f && std::fabs(p.z - grab.z) <= 0.1f)
        *out = edge.Owner();
}

void Tarvo_fn_bPushAwayFromEdge(OBJ_tdst_GameObject* hero, int32_t* out) {
    AI_ProcedureContext context(hero);
    *out = 0;
    if (!hero) return;
    const MATH_tdst_Vector centre{0.0f, 0.0f, 0.5f};
    // Uses query slot 1, and the lookup below must name the same slot. The sphere sits half a unit
    // above his position.
    AI_EvalFunc_COLQueryLocalSphere_C(hero, 1, &centre, 0.4f);
    const MATH_tdst_Vector pos = Position(hero);
    const Hit edge = Nearest(1, pos, 0x40000);
    if (!edge.Valid()) return;
    const MATH_tdst_Vector c = edge.ClosestTo(Add(pos, ToWorld(hero, centre)));
    MATH_tdst_Vector v = Horizontal(Sub(pos, c));
    // If the edge point lies straight above or below him there is no horizontal direction, so he
    // is pushed against the edge's own direction; normalising a null vector would give no usable
    // push.
    if (IsNull(v)) v = Neg(edge.Direction());
    v = Scale(Normalised(v), 2.0f);
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(hero, &speed);
    // Added to his speed, not put in its place: at (1, 0, -3) with the edge on the -x side he
    // leaves with (3, 0, -3). The 1 in the result makes Landing end the frame, so he keeps moving
    // off the edge.
    speed = Add(speed, v);
    AI_EvalFunc_DYNSpeedSet_C(hero, &speed);
    *out = 1;
}

void Tarvo_fn_bWallBump(OBJ_tdst_GameObject* hero, int32_t* out) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_bump, g_bump_stamp);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    const MATH_tdst_Vector pos = Position(hero);
    AI_EvalFunc_COLQuerySphere_C(hero, 0, &pos, 0.5f);
    const Hit edge = Nearest(0, pos, kGrabbable);
    if (!edge.Valid()) return;
    const MATH_tdst_Vector d = edge.Direction();
    MATH_tdst_Vector normal{};
    // An edge near him is not enough: either its value has one of these bits, or the wall report
    // has no normal close to the edge's direction.
    const bool bump = (edge.Value() & 0x1000A) || !AI_EvalFunc_COLReportNormalNearGet_C(hero, kWallReport, &d, 0.5f, &normal);
    if (!bump) return;
    Vec(Tarvo_mv_DesiredDir) = kZero;
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(hero);
    // Actions 394 and 391 take transition 73 even when the next item has the flag; otherwise the
    // flag selects 74.
    const bool soft = action != 394 && action != 391 && AI_EvalFunc_ACTNextItemFlagsTest_C(hero, 0x1000);
    Tarvo_fn_TransitionToJump(hero, 399 | kForced, 0, 0, soft ? 74 : 73, 16, 4, 1);
    AI_EvalFunc_SNDEventPlay_C(hero, 2, g_bump.aul_Values[0]);
    Int(Tarvo_mb_SkipTrapVoice) = 0;
    // Stopped and turned after the jump transition has been started, to face against the edge's
    // direction.
    Stop(hero);
    Face(hero, Neg(d));
    Float(Tarvo_mf_WallBumpTime) = Now();
    *out = 1;
}
