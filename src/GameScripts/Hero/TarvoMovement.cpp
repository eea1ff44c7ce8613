/*
 * Runs one frame of the hero's movement on the ground. The track turns the smoothed stick, or an
 * object he must walk to, into a desired direction and a move ratio, chooses a movement class from
 * them, turns his facing, answers the buttons and then records facing and speed for the next
 * frame. The steps share the instance's variables, so their order matters: the desired direction
 * comes before the class, and the class before steering and buttons. A helper that hands him to
 * another action or behaviour gives back a non-zero code, which ends the frame; 0 lets the next
 * step run. The ground test is a separate procedure that decides whether he still stands and, if
 * not, starts his fall.
 */
#include "GameScripts/Hero/TarvoMovement.h"
#include "GameScripts/Hero/TarvoColumnGrab.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoServices.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoFeetEdge.h"
#include "GameScripts/Hero/TarvoScans.h"
#include "GameScripts/Hero/TarvoWallEdgeClimb.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace tarvomove;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;
// Where a jump aims when nothing was found.
constexpr MATH_tdst_Vector kFarPoint{100000.0f, 100000.0f, 100000.0f};

// Report selectors.
constexpr int32_t kGroundReport = 0x40;
constexpr int32_t kWallReport = 0x80;
constexpr int32_t kCeilingReport = 0x100000;

// The actions of this track.
constexpr int32_t kActWait = 1;
constexpr int32_t kActWaitSword = 2;
constexpr int32_t kActQuickTurnRun = 14;
constexpr int32_t kActSlideAttack = 42;
constexpr int32_t kActJumpStanding = 48;
constexpr int32_t kActJumpLong = 54;
constexpr int32_t kActJumpToHang = 121;
constexpr int32_t kActJumpToBar = 150;
constexpr int32_t kActPutAway = 437;
constexpr int32_t kActPutAwayGrab = 438;
constexpr int32_t kActDraw = 440;
constexpr int32_t kFightEntry = 450;
// The game state's cinematic mode in which the sword stays where it is.
constexpr int32_t kNoSwordMode = 0x0B0044C9;

// These values index both kMoveRefs and g_move.aul_Values, so a new entry must go at the same
// place in the enum and in the table.
enum : int {
    kRefOrientEnd,
    kRefDirector,
    kRefActorManager,
    kRefGlobal,
    kRefMarker,
    kRefJumpScan,
    kRefPlayer,
    kRefRayList,
    kRefVault,
    kRefSplash,
    kRefGameState,
    kRefDebug,
    kRefCount
};
// The array is sized by kRefCount, so a forgotten row still compiles and leaves a zeroed entry at
// the end, with every row after the gap shifted to the wrong index.
const AI_tdst_KeyRef kMoveRefs[kRefCount] = {
    {AI_REF_Function, Tarvo_C_Key_trk_WalkToEnd},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_Function, Tarvo_C_Key_trk_JumpTargetScanDown},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_Function, Tarvo_C_Key_trk_Vault},
    {AI_REF_GameObject, Tarvo_C_Obj_Splash},
    {AI_REF_GameObject, Tarvo_C_Obj_GameState},
    {AI_REF_Function, Tarvo_C_Key_trk_DebugRays},
};
// The track refreshes this cache before its first step. The helpers below read it without
// refreshing, so they rely on being called from the track.
AI_tdst_RefCache<kRefCount> g_move{kMoveRefs, {}};

// The ground test's own cache (a procedure's, stamped apart).
const AI_tdst_KeyRef kGroundRefs[] = {
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
};
// Read by bare index in the ground test: 0 is the ray list, 1 the hero whom the rays skip.
AI_tdst_RefCache<2> g_ground{kGroundRefs, {}};
uint32_t g_ground_stamp = 0xFFFFFFFFu;

// Null when the key names no function of the running model, so the places that run or switch to
// one test the result first.
AI_Function* CachedFunction(int i) { return ModelFunction(g_move.aul_Values[i]); }

// The instance a cached object constant names: the global script's when
// the key named it, a live object's otherwise; null when neither.
AI_Instance* CachedInstance(uint32_t cached) {
    if (cached == 0) return nullptr;
    if (AI_gpst_GlobalInstance && cached == plat::ToEngineAddress(AI_gpst_GlobalInstance)) return AI_gpst_GlobalInstance;
    OBJ_tdst_GameObject* o = AI_pst_LiveObject(cached);
    AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    // An instance without a variable buffer counts as none, since callers read variables out of it
    // straight away.
    return instance && instance->pc_VarsBuffer ? instance : nullptr;
}

// Callers return this value as it is. The helpers use 0 for "go on", so the end code has to stay
// non-zero for the frame to stop there.
int32_t EndFrame() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}

// A class or mode used as a table index stays within the 3 x 3 table.
int32_t Index3(int32_t v) { return v < 0 ? 0 : v > 2 ? 2 : v; }
// The modes are 0 without the sword, 1 with it drawn and 2 on the ground that Tarvo_mb_OnGround53
// marks. The class marker -2 is clamped as well: class -2 in mode 1 reads the entry for class 0,
// mode 1.
int32_t MoveAction(int32_t move_class, int32_t mode) {
    return Elem2<int32_t>(Tarvo_mai_MoveActions_Data, 3, Index3(move_class), Index3(mode));
}

// Leaves the idle start time and delay alone; a caller that wants the idle wait to begin again
// sets those itself.
void ClearIdleCounters() {
    Int(Tarvo_mi_IdleStage) = 0;
    Int(Tarvo_mi_IdleLoopCount) = 0;
    Int(Tarvo_mb_IdleFlag) = 0;
}

// Used to compare points with kFarPoint, which stands for "nothing found" in the jump search.
bool VecEqual(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return AI_VecEqual(&a, &b) != 0; }

// One frame's state that the steps share.
struct Frame {
    OBJ_tdst_GameObject* me;
    float dt;
    // Read once for the whole frame, so the timers stamped by different steps agree.
    float now;
    int32_t pad;

    bool JustPressed(int32_t button) const {
        int32_t r = 0;
        Tarvo_fn_bIsButtonJustPressed(me, &r, pad, button);
        return r != 0;
    }
    // A jump to a grab point passes kActPutAwayGrab; the other callers take the default action.
    void PutAway(int32_t action = kActPutAway) const { Tarvo_fn_StartSecondaryIfSword(me, action); }
    void SetOrientation(const MATH_tdst_Vector& sight) const {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJBankingSightSet_C(me, &up, &sight);
    }
};

// Walk-to-object mode (step 5): the frame's code, or 0 to go on.
int32_t WalkToObject(const Frame& f) {
    OBJ_tdst_GameObject* me = f.me;
    // Looked up again on each frame, because the target may have gone since the last one.
    OBJ_tdst_GameObject* target = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject));
    // With the target gone the mode ends as on arrival, done flag included, so that the walk does
    // not stay open. His action and speed are left as they are.
    if (!target) {
        Int(Tarvo_mb_WalkToObject) = 0;
        Ref(Tarvo_mo_HeldObject) = 0;
        Int(Tarvo_mb_WalkToDone) = 1;
        return EndFrame();
    }
    const MATH_tdst_Vector goal = Position(target);
    const MATH_tdst_Vector d = Horizontal(Sub(goal, Position(me)));
    const float distance = Length(d);
    // Exactly above or below the target there is no horizontal direction, so he keeps his own
    // facing.
    Vec(Tarvo_mv_DesiredDir) = distance > 0.0f ? Normalised(d) : Sight(me);
    int32_t r = 0;
    if (AI_EvalFunc_COLReportTest_C(me, kWallReport)) Tarvo_fn_bPushTouchedObjects(me, &r, 0xC0);
    // As used below: bit 1 hands the final turn to the orient behaviour instead of ending here, 2
    // clears the current track at the end, 8 puts him exactly on the target with the stored sight,
    // and 0x10 has the sword put away.
    const int32_t flags = Int(Tarvo_mi_WalkToFlags);
    if (Int(Tarvo_mb_WeaponDrawn) && (flags & 0x10) && Int(Tarvo_mi_MoveClass) == 1) f.PutAway();
    // The distance is horizontal, so a difference in height does not delay the arrival: a target
    // 0.3 away and 2 units higher counts as reached.
    if (distance < 0.4f) {
        Tarvo_fn_ResetMovementState(me);
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJBankingSet_C(me, &up);
        if (!(flags & 1)) {
            Int(Tarvo_mb_WalkToObject) = 0;
            Ref(Tarvo_mo_HeldObject) = 0;
            Int(Tarvo_mb_WalkToDone) = 1;
            if (flags & 0x10) {
                AI_EvalFunc_ACTSecondaryActionEnd_C(me, 0);
                Tarvo_fn_SnapSword(me, 0, 3);
            }
            if (flags & 8) {
                AI_EvalFunc_OBJPosSet_C(me, &goal);
                const MATH_tdst_Vector sight = Vec(Tarvo_mv_WalkToSight);
                Vec(Tarvo_mv_FaceDir) = sight;
                // A null stored sight means no facing was asked for, so his orientation stays.
                if (!IsNull(sight)) f.SetOrientation(sight);
            }
            // Class and previous class are made equal so that the next update sees no class change
            // and leaves the wait action running, unless the stick asks for another class.
            Int(Tarvo_mi_MoveClass) = 0;
            Int(Tarvo_mi_PrevMoveClass) = 0;
            AI_EvalFunc_ACTActionSet_C(me, kActWait);
            const MATH_tdst_Vector zero{};
            AI_EvalFunc_DYNSpeedSet_C(me, &zero);
            if (flags & 2) AI_EvalFunc_AITrackCurClear_C();
            return EndFrame();
        }
        // The single transition is announced first, then slot 0 is filled, then the behaviour
        // starts. The walk flag and the held object stay set on this path; the WalkToEnd function
        // goes along with the transition.
        Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
        const MATH_tdst_Vector sight = Vec(Tarvo_mv_WalkToSight);
        Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &goal, &sight, &up, 0.3f, kActWait, 0,
                                                CachedFunction(kRefOrientEnd), -2);
        Tarvo_fn_StartOrientToObject(me, 1, 1);
        return EndFrame();
    }
    // Stands in for the stick's magnitude, which does not steer him in this mode; the class is
    // chosen from this ratio.
    Float(Tarvo_mf_MoveRatio) = 0.7f;
    return 0;
}

// The jump of the jump button (step 9.3): the frame's code.
int32_t Jump(const Frame& f) {
    OBJ_tdst_GameObject* me = f.me;
    Int(Tarvo_mb_JumpToGrab) = 0;
    Int(Tarvo_mi_JumpKind) = 0;
    // -2 means that no jump has been chosen yet; if it is still so after the search, he vaults,
    // jumps on the spot or slides.
    int32_t action = -2;
    Vec(Tarvo_mv_JumpTarget) = kFarPoint;
    const bool sword = Int(Tarvo_mb_WeaponDrawn) != 0;
    int32_t r = 0;
    // Tried before the jump search, so a wall attack that starts takes the place of the jump.
    if (sword && Float(Tarvo_mf_StickMagnitudeSmooth) > 0.25f) {
        Tarvo_fn_bTryWallAttack(me, &r);
        if (r) return EndFrame();
    }
    const MATH_tdst_Vector position = Position(me);
    const MATH_tdst_Vector facing = Sight(me);
    float distance = 0.0f;
    MATH_tdst_Vector grab{};
    Tarvo_fn_vFindJumpGrabPoint(me, &grab, -0.5f, 1.5f, 2.5f, 3.2f);
    // A grab point wins over the other targets, whatever his movement class.
    if (!VecEqual(grab, kFarPoint)) {
        Int(Tarvo_mb_JumpToGrab) = 1;
        Int(Tarvo_mb_GrabJump) = 1;
        const MATH_tdst_Vector offset{0.0f, -0.5f, 1.4f};
        Vec(Tarvo_mv_HangHandOffset) = offset;
        Vec(Tarvo_mv_GrabPoint) = grab;
        Vec(Tarvo_mv_DesiredDir) = V(0.0f, 0.0f, 0.0f);
        const int32_t kind = Int(Tarvo_mi_GrabKind);
        Tarvo_fn_SetHangType(me, kind);
        action = kind == 1 || kind == 4 ? kActJumpToHang : kActJumpToBar;
        if (OBJ_tdst_GameObject* marker = Loaded(g_move.aul_Values[kRefMarker])) AI_EvalFunc_OBJPosSet_C(marker, &grab);
        // The target is where his body must be for the hands to meet the grab point: half a unit
        // out along the normal and 1.4 below. A grab at (2, 3, 5) with normal (0, 1, 0) gives (2,
        // 3.5, 3.6).
        MATH_tdst_Vector target = Sub(grab, Scale(Vec(Tarvo_mv_GrabNormal), offset.y));
        target.z = grab.z - offset.z;
        Vec(Tarvo_mv_JumpTarget) = target;
    } else if (Int(Tarvo_mi_MoveClass) == 0) {
        // From standing no further target is looked for, and the jump target stays at kFarPoint.
        action = kActJumpStanding;
    } else {
        MATH_tdst_Vector dir{};
        Tarvo_fn_vScanForNearbyAutoOrientObject(me, &dir, &facing, 1.0f, 6.0f, 0.52359f, 0x270);
        // The second scan, with other distances and another mask, runs only when the first gave no
        // direction. The angle 0.52359 is 30 degrees in radians.
        if (IsNull(dir)) Tarvo_fn_vScanForNearbyAutoOrientObject(me, &dir, &facing, 2.0f, 8.0f, 0.52359f, 0x40);
        if (!IsNull(dir)) {
            // Only a direction was found, so the landing point is set 6 units along it.
            Vec(Tarvo_mv_JumpTarget) = Add(position, Scale(dir, 6.0f));
            Vec(Tarvo_mv_DesiredDir) = dir;
        } else if (AI_Function* scan = CachedFunction(kRefJumpScan)) {
            // The scan's result is read back from Tarvo_mv_JumpTarget. If that still holds
            // kFarPoint no jump is chosen; an end code other than the compiled one is handed on to
            // the engine.
            const int32_t code = AI_EvalFunc_AIExecute_C(scan);
            if (code != AI_C_CodeCompiledEnd) return code;
        }
        const MATH_tdst_Vector target = Vec(Tarvo_mv_JumpTarget);
        if (!VecEqual(target, kFarPoint)) {
            Int(Tarvo_mi_JumpKind) = Int(Tarvo_mi_JumpKindSetting);
            distance = Length(Horizontal(Sub(target, position)));
            action = kActJumpLong;
        }
    }
    if (action != -2) {
        const int32_t grab_jump = Int(Tarvo_mb_JumpToGrab);
        Tarvo_fn_TransitionToAir(me, action, 1, grab_jump, -2, 0, 0, 2);
        f.PutAway(grab_jump ? kActPutAwayGrab : kActPutAway);
        if (action == kActJumpLong) {
            AI_EvalFunc_ANIBlendChannelFlagsSet_C(me, 1, 1, 0);
            // The weight follows the horizontal distance and is full from five sixths of the range
            // on. With limits 3 and 8, a jump of 5.5 gives 1.2 * 2.5 / 5 = 0.6, and one of 7.5
            // gives 1.08, capped to 1.
            const float lo = Float(Tarvo_mf_JumpBlendMinDist);
            const float hi = Float(Tarvo_mf_JumpBlendMaxDist);
            // An empty range (or a reversed one) gives the full long jump
            // rather than a division by zero.
            const float w = hi > lo ? std::fmin(1.0f, 1.2f * (Clamp(distance, lo, hi) - lo) / (hi - lo)) : 1.0f;
            AI_EvalFunc_ANIBlendWeightSet_C(me, 1, w);
        }
        return EndFrame();
    }
    // Nothing to jump to: a vault over what is ahead, or the slide.
    OBJ_tdst_GameObject* list = Loaded(g_move.aul_Values[kRefRayList]);
    // Stays null when the ray list is not loaded, and he then slides. Otherwise the ray goes 1.5
    // units ahead at a height of 0.9.
    OBJ_tdst_GameObject* hit = nullptr;
    if (list) {
        const MATH_tdst_Vector origin = Add(position, V(0.0f, 0.0f, 0.9f));
        const MATH_tdst_Vector ray = Scale(facing, 1.5f);
        hit = AI_EvalFunc_COLRayCastList_C(list, &origin, &ray, -1, 0, 0, 1, AI_EvalFunc_COLZDEFlagsGet_C(me),
                                           AI_MainActorObject(g_move.aul_Values[kRefPlayer]));
    }
    if (hit && !AI_EvalFunc_OBJExtFlagsTest_C(hit, 4)) {
        const MATH_tdst_Vector centre{0.0f, 0.0f, 0.0f};
        // The box query must come first, as the nearest-edge call below picks from its result.
        AI_EvalFunc_COLQueryObjectBox_C(me, 0, &centre, 2.0f, 2.5f);
        const int32_t edge = AI_EvalFunc_COLQueryNearestGet_C(0, &position, 1, 0x40101);
        AI_Function* vault = CachedFunction(kRefVault);
        // Something blocks the way but there is no edge to vault over, or no vault function: a
        // standing jump instead.
        if (edge < 0 || !vault) {
            Tarvo_fn_TransitionToAir(me, kActJumpStanding, 1, 0, -2, 0, 0, 2);
            f.PutAway();
            return EndFrame();
        }
        // Start time and direction have to be stored before the track is changed, since this frame
        // ends right after it.
        Float(Tarvo_mf_VaultStartTime) = f.now;
        Vec(Tarvo_mv_DesiredDir) = facing;
        AI_EvalFunc_AITrackCurChange_C(vault);
        return EndFrame();
    }
    AI_EvalFunc_COLZDEActiveSet_C(me, 1, 0x12);
    Tarvo_SetupZde(me, 4);
    if (!Int(Tarvo_mb_OnGround53)) {
        Tarvo_fn_ChangeMarkLevels(me, 1);
    } else {
        if (OBJ_tdst_GameObject* splash = Loaded(g_move.aul_Values[kRefSplash])) {
            const MATH_tdst_Vector at = Add(Add(position, facing), V(0.0f, 0.0f, 0.25f));
            if (OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(splash, &at, me)) AI_EvalFunc_OBJWorldReset_C(copy);
        }
        // A slide on this ground lowers each of the six marks by 50, where a slide elsewhere goes
        // through Tarvo_fn_ChangeMarkLevels.
        for (int32_t mark : {2, 0, 1, 4, 3, 5}) Tarvo_fn_LowerMarkLevel(me, mark, 50.0f);
    }
    // The marker -2 is not overwritten when the next update copies the class into the previous
    // class. Whichever class the stick then gives counts as a change and starts its own action,
    // which brings him out of the slide.
    Int(Tarvo_mi_PrevMoveClass) = -2;
    Int(Tarvo_mi_MoveClass) = 2;
    AI_EvalFunc_ACTActionSet_C(me, kActSlideAttack);
    return EndFrame();
}

// Step 8.13: the class's animation.
void AnimateClass(const Frame& f, int32_t move_class) {
    OBJ_tdst_GameObject* me = f.me;
    float& blend = Float(Tarvo_mf_MoveBlend);
    if (move_class == 0) {
        // With pad input off the idle sequence does not run; the wait action is set again each
        // time its animation has ended.
        if (Int(Tarvo_mb_PadInputEnabled)) {
            Tarvo_fn_UpdateIdleSequence(me);
        } else if (Int(Tarvo_mi_CurrentAction) == kActWait && AI_EvalFunc_ANILayerEndFlagGet_C(me)) {
            AI_EvalFunc_ACTActionSet_C(me, static_cast<int32_t>(0x80000000u | kActWait));
        }
        blend = 0.0f;
    } else if (move_class == 1) {
        // During a transition, or without blend channel 1, the blend keeps its value and goes on
        // from there later.
        if (AI_EvalFunc_ACTIsInTransition_C(me) || !AI_EvalFunc_ANIBlendChannelIsSet_C(me, 1)) return;
        const float t1 = Elem<float>(Tarvo_maf_MoveThresholds_Data, 1);
        // The walk's share of the blend, at most 0.5. With a threshold of 0.4, a ratio of 0.5
        // gives 1.2 * 0.1 / 0.6 = 0.2, and the cap is reached at 0.65. A threshold of 1 or more
        // takes the cap directly, which avoids dividing by zero.
        float w = t1 < 1.0f ? std::fmin(1.2f * (Float(Tarvo_mf_MoveRatio) - t1) / (1.0f - t1), 0.5f) : 0.5f;
        if (Int(Tarvo_mb_OnGround53)) w = 0.0f;
        AI_Instance* global = CachedInstance(g_move.aul_Values[kRefGlobal]);
        const bool held = global && Var<int32_t>(global, Global_mi_FrameFlag) != 0;
        const float target = held ? 0.0f : w;
        // Above 0.5 the blend is still coming down from a run, which leaves it at 1, and it falls
        // more slowly. The global frame flag pulls it to 0 at the fastest rate. The clamp below
        // keeps a long frame from overshooting the target.
        const float rate = held ? 15.0f * f.dt : (blend > 0.5f ? 3.0f : 5.0f) * f.dt;
        blend += (target - blend) * Clamp(rate, 0.0f, 1.0f);
        // The full weight is reached at a blend of 0.5, the walk's highest target; the frequency
        // there is 20 + 55 * 0.5 = 47.5.
        AI_EvalFunc_ANIBlendWeightSet_C(me, 1, std::fmin(2.0f * blend, 1.0f));
        AI_EvalFunc_ANIBlendFlagSet_C(me, 1);
        AI_EvalFunc_ANILayerFrequencySet_C(me, 0, 20.0f + 55.0f * blend);
        if (AI_EvalFunc_ANIBlendChannelFlagGet_C(me, 1) & 4) AI_EvalFunc_ANIPoseRefresh_C(me);
    } else {
        float lean = 0.0f;
        const int32_t action = Int(Tarvo_mi_CurrentAction);
        if (action != 4 && action != 5 && AI_EvalFunc_COLReportTest_C(me, kGroundReport)) {
            MATH_tdst_Vector normal{};
            AI_EvalFunc_COLReportNormalGet_C(me, kGroundReport, &normal);
            const MATH_tdst_Vector axis = Normalised(AxisX(me));
            const MATH_tdst_Vector facing = Sight(me);
            // Signed angle from the facing to the ground normal about the X
            // axis: -90 degrees on level ground.
            const MATH_tdst_Vector c{facing.y * normal.z - facing.z * normal.y, facing.z * normal.x - facing.x * normal.z,
                                     facing.x * normal.y - facing.y * normal.x};
            const float angle = std::atan2(Dot(c, axis), Dot(facing, normal));
            // The slope, limited to 30 degrees, becomes -1 to 1. Running up 15 degrees gives an
            // angle of -105, a lean of -0.5 and a frequency 1 lower; running down raises it.
            lean = Clamp(angle + 90.0f * kDeg, -30.0f * kDeg, 30.0f * kDeg) / (30.0f * kDeg);
        }
        float& frequency = Float(Tarvo_mf_RunFrequency);
        // On level ground the frequency climbs from the 12 set when the run starts to 16 in two
        // seconds. The lean is added after the clamp, so the result lies between 10 and 18.
        frequency = Clamp(frequency + 2.0f * f.dt, 12.0f, 16.0f) + 2.0f * lean;
        AI_EvalFunc_ANILayerFrequencySet_C(me, 0, frequency);
        // Left at 1 so that a change down to walking eases from the full run.
        blend = 1.0f;
    }
}

// Step 8: class, wall push and the class's action; the frame's code, or 0.
int32_t UpdateMovement(const Frame& f) {
    OBJ_tdst_GameObject* me = f.me;
    // References into the instance's variables: a write here is at once seen by the other steps
    // and kept for the next frame.
    int32_t& move_class = Int(Tarvo_mi_MoveClass);
    int32_t& prev_class = Int(Tarvo_mi_PrevMoveClass);
    const bool sword = Int(Tarvo_mb_WeaponDrawn) != 0;
    const float smooth = Float(Tarvo_mf_StickMagnitudeSmooth);
    int32_t r = 0;

    // 1. Quick turn.
    const MATH_tdst_Vector face = Vec(Tarvo_mv_FaceDir);
    const MATH_tdst_Vector desired = Vec(Tarvo_mv_DesiredDir);
    // 2.181662 radians is 125 degrees. A null direction is skipped, as with the stick at rest.
    if (!IsNull(face) && !IsNull(desired) && std::fabs(AngleAboutZ(face, desired)) > 2.181662f) {
        // Taking the new direction as the facing at once closes the angle, so the same turn is not
        // started again on the next frame.
        Vec(Tarvo_mv_FaceDir) = desired;
        if (Int(Tarvo_mb_QuickTurnRestart)) {
            Int(Tarvo_mb_QuickTurnRestart) = 0;
            move_class = 0;
        }
        // Tested after the restart flag has set class 0, so real speed wins: above 3.3 he turns as
        // a runner.
        if (Float(Tarvo_mf_GroundSpeed) > 3.3f) move_class = 2;
        if (move_class == -2) move_class = 0;
        float& turn_time = Float(Tarvo_mf_QuickTurnTime);
        // A runner who turns again within 0.7 seconds, or while action 11 is current, gets the
        // running quick turn. Each such turn renews the time, so a chain of them stays in this
        // branch.
        if (move_class == 2 && (Int(Tarvo_mi_CurrentAction) == 11 || f.now - turn_time < 0.7f)) {
            turn_time = f.now;
            AI_EvalFunc_ACTActionSet_C(me, kActQuickTurnRun);
        } else {
            if (move_class == 2) turn_time = f.now;
            AI_EvalFunc_ACTActionSet_C(me, Elem<int32_t>(Tarvo_mai_QuickTurnActions_Data, Index3(move_class)));
        }
        move_class = prev_class = -2;
        return EndFrame();
    }
    // 2-5. Ways off the ground.
    Int(Tarvo_mb_QuickTurnRestart) = 0;
    // The parity flips on each run of the track, so this test comes on every second one at most,
    // and only with the stick almost fully pushed.
    if (Int(Tarvo_mb_FrameParity) == 1 && smooth > 0.99f) {
        Tarvo_fn_bClimbWallEdge(me, &r, 0x40103);
        if (r) return EndFrame();
    }
    if (smooth > 0.25f) {
        Tarvo_fn_bGrabNearbyColumn(me, &r, -1);
        if (r) {
            f.PutAway();
            return EndFrame();
        }
    }
    // Button 0 is also the jump button. The grab is tried here, before the track's button step, so
    // a column or pole in reach takes the press.
    if (f.JustPressed(0)) {
        Tarvo_fn_bGrabColumnOrPole(me, &r, -2);
        if (r) {
            f.PutAway();
            return EndFrame();
        }
    }
    // 6. Class from the stick.
    if (prev_class != -2) prev_class = move_class;
    Tarvo_fn_iGetMovementActionBasedOnJoy(me, &move_class, Float(Tarvo_mf_MoveRatio));
    // 7. Wall push.
    if (AI_EvalFunc_COLReportTest_C(me, kWallReport) &&
        !(AI_EvalFunc_COLReportElementWordGet_C(me, kWallReport) & 0x220)) {
        // Reached only for a wall contact whose element word has neither of the bits 0x200 and
        // 0x20.
        const MATH_tdst_Vector facing = Sight(me);
        MATH_tdst_Vector want = Vec(Tarvo_mv_DesiredDir);
        if (IsNull(want)) want = facing;
        MATH_tdst_Vector sum{};
        AI_EvalFunc_COLReportNormalSumGet_C(me, kWallReport, &sum);
        // When the summed normals have no horizontal part, the wall is taken to be straight ahead,
        // so its normal points back at him.
        MATH_tdst_Vector n = sum.x == 0.0f && sum.y == 0.0f ? Scale(Horizontal(facing), -1.0f) : Horizontal(sum);
        n = Normalised(n);
        // The angle between straight into the wall and where he wants to go. Under 45 degrees
        // counts as pushing; from there to 90 he is sent along the wall; beyond 90 he is leaving
        // it and keeps his direction.
        const float a = AngleAboutZ(Scale(n, -1.0f), want);
        if (std::fabs(a) < 45.0f * kDeg) {
            if (!Int(Tarvo_mb_PushingWall)) {
                Int(Tarvo_mb_PushingWall) = 1;
                Float(Tarvo_mf_WallPushTime) = f.now;
            }
            // The first second of pushing changes nothing, from one second a run drops to a walk,
            // and from two he stands. The time counts from the first frame of the push.
            const float pushed = f.now - Float(Tarvo_mf_WallPushTime);
            if (pushed >= 2.0f) {
                move_class = 0;
            } else if (pushed >= 1.0f && move_class > 1) {
                move_class = 1;
            }
        } else {
            Int(Tarvo_mb_PushingWall) = 0;
            // The side follows the sign of the angle. With the wall to the north its normal is (0,
            // -1, 0); wanting to go 60 degrees to the west of north gives +60, and turning the
            // normal by -90 gives (-1, 0, 0), due west along the wall.
            if (std::fabs(a) <= 90.0f * kDeg) want = TurnAboutZ(n, (a > 0.0f ? -1.0f : 1.0f) * 90.0f * kDeg);
        }
        Vec(Tarvo_mv_DesiredDir) = want;
    } else {
        // Away from the wall a later push starts its own timing.
        Int(Tarvo_mb_PushingWall) = 0;
    }
    // 8. Feet edge.
    Tarvo_fn_bCheckFeetEdge(me, &r, f.JustPressed(1) ? 1 : 0);
    // Button 1 also puts the sword away; ending the frame here keeps one press from doing both.
    if (r) return EndFrame();
    // 9. Mode.
    int32_t& mode = Int(Tarvo_mi_MoveMode);
    const bool on53 = Int(Tarvo_mb_OnGround53) != 0;
    // Mode 2 belongs to the ground and goes before the sword. When the mode changes, the previous
    // class becomes -2 so that the action is set again from the new mode's entry even if his class
    // is the same.
    if (!on53 && mode == 2) {
        mode = sword ? 1 : 0;
        prev_class = -2;
    } else if (on53 && mode != 2) {
        mode = 2;
        prev_class = -2;
    }
    // 10. Fights near: back to waiting.
    if (AI_EvalFunc_ACTItemFlagsTest_C(me, 8)) {
        int32_t enemies = 0;
        OBJ_tdst_GameObject* director = Loaded(g_move.aul_Values[kRefDirector]);
        OBJ_tdst_GameObject* manager = Loaded(g_move.aul_Values[kRefActorManager]);
        // The count is asked for first, so the search for a visible enemy within 15 units is made
        // only when there are fighters at all.
        if (director) ActorDirector_fn_iGetCombatEnemyCount(director, &enemies);
        OBJ_tdst_GameObject* nearest = nullptr;
        if (enemies > 0 && manager) Actor_Manager_fno_GetNearestVisibleActor(manager, &nearest, 1, me, 15.0f);
        if (nearest) {
            AI_EvalFunc_ACTActionSet_C(me, kActWait);
            ClearIdleCounters();
        }
    }
    // 11. Class change.
    if (move_class != prev_class) {
        if (move_class == 2) Float(Tarvo_mf_RunFrequency) = 12.0f;
        const bool walk_to_wait = prev_class == 1 && move_class == 0;
        // Walking aims at a blend of 0.5 at most, so more than 0.55 means that he was running a
        // moment ago. He then comes to rest through one of the transitions below instead of a
        // plain change.
        if (!(walk_to_wait && Float(Tarvo_mf_MoveBlend) > 0.55f)) {
            Float(Tarvo_mf_MoveClassTime) = f.now;
            if (walk_to_wait && Int(Tarvo_mi_CurrentAction) == 9 && AI_EvalFunc_ACTCurrentItemGet_C(me) == 0) {
                AI_EvalFunc_ACTActionSetWithTransition_C(me, MoveAction(0, mode), 8, 81, 0);
            } else {
                mode = on53 ? 2 : sword ? 1 : 0;
                // Waiting in mode 2 with the sword drawn has its own action, because the table's
                // entry for that mode makes no difference between sword and no sword.
                const int32_t action = mode == 2 && sword && move_class == 0 ? kActWaitSword : MoveAction(move_class, mode);
                AI_EvalFunc_ACTActionSet_C(me, action);
            }
        } else if (mode == 2 && sword) {
            AI_EvalFunc_ACTActionSetWithTransition_C(me, kActWaitSword, 18, 8, 10);
        } else if (mode == 1) {
            AI_EvalFunc_ACTActionSetWithTransition_C(me, MoveAction(0, 1), 18, 8, 10);
        } else {
            AI_EvalFunc_ACTActionSetWithTransition_C(me, MoveAction(0, mode), 17, 8, 10);
        }
        if (move_class == 0) {
            Float(Tarvo_mf_IdleDelay) = 10.0f;
            if (sword) Float(Tarvo_mf_IdleStartTime) = f.now;
            ClearIdleCounters();
        }
    }
    // 12-13.
    if (prev_class == -2) prev_class = move_class;
    AnimateClass(f, move_class);
    return 0;
}

// Step 9.4-9.5: drawing and putting away the sword; the frame's code or 0.
int32_t SwordButtons(const Frame& f) {
    OBJ_tdst_GameObject* me = f.me;
    const int32_t move_class = Int(Tarvo_mi_MoveClass);
    const bool on53 = Int(Tarvo_mb_OnGround53) != 0;
    float& toggle = Float(Tarvo_mf_WeaponToggleTime);
    AI_Instance* game_state = CachedInstance(g_move.aul_Values[kRefGameState]);
    const bool blocked = game_state && Var<int32_t>(game_state, GameState_mk_CheckpointMap) == kNoSwordMode;
    // The gap of 0.2 seconds since the last change keeps drawing and putting away from following
    // each other at once.
    if (!blocked && f.now - toggle >= 0.2f && Int(Tarvo_mb_ActionButtonsEnabled)) {
        const bool pressed2 = Int(Tarvo_mb_SwordButtonAllowed) && f.JustPressed(2);
        const bool pressed3 = Int(Tarvo_mb_SwordDrawAllowed) && f.JustPressed(3);
        if (pressed2 || pressed3) {
            int32_t r = 0;
            // With the sword already out the same buttons start a fight instead of drawing.
            if (Int(Tarvo_mb_WeaponDrawn)) {
                OBJ_tdst_GameObject* best = nullptr;
                if (OBJ_tdst_GameObject* manager = Loaded(g_move.aul_Values[kRefActorManager])) {
                    const MATH_tdst_Vector facing = Sight(me);
                    Actor_Manager_fno_GetBestActorForMultiTarget(manager, &best, 1, me,
                                                                 AI_pst_KeptObject(&Ref(Tarvo_mo_TargetActor)),
                                                                 &facing, kPi, 6.0f, 1);
                }
                // Button 3 with no enemy within 6 units tries an interaction first, and the fight
                // is entered only if that does nothing.
                if (!best && pressed3) {
                    Tarvo_fn_bTryObjectInteraction(me, &r);
                    if (r) return EndFrame();
                }
                Tarvo_fn_EnterFight(me, kFightEntry);
                return EndFrame();
            }
            Tarvo_fn_NotifyCompanion(me, 330, nullptr);
            AI_EvalFunc_ACTSecondaryActionSet_C(me, kActDraw);
            Int(Tarvo_mb_WeaponDrawn) = 1;
            toggle = f.now;
            Tarvo_fn_RestartIdleSequence(me);
            // The sword has just been drawn, so the mode is 1 unless the ground calls for 2.
            const int32_t mode = on53 ? 2 : 1;
            Int(Tarvo_mi_MoveMode) = mode;
            AI_EvalFunc_ACTActionSet_C(me, mode == 2 && move_class == 0 ? kActWaitSword : MoveAction(move_class, mode));
            if (pressed3) {
                // Tried after the draw, so he already holds the sword if the interaction takes
                // over. Otherwise control goes on to the search for enemies below.
                Tarvo_fn_bTryObjectInteraction(me, &r);
                if (r) return EndFrame();
            }
        }
    }
    if (Int(Tarvo_mb_WeaponDrawn)) {
        if (AI_EvalFunc_AIFrameSlot5_C(me)) {
            OBJ_tdst_GameObject* nearest = nullptr;
            if (OBJ_tdst_GameObject* manager = Loaded(g_move.aul_Values[kRefActorManager]))
                Actor_Manager_fno_GetNearestVisibleActor(manager, &nearest, 1, me, 6.0f);
            // The lookup drops an object that is not loaded, so it is neither stored as his target
            // nor enough to enter the fight.
            nearest = AI_pst_LiveObject(plat::ToEngineAddress(nearest));
            Ref(Tarvo_mo_TargetActor) = plat::ToEngineAddress(nearest);
            if (nearest) {
                Tarvo_fn_EnterFight(me, kFightEntry);
                return EndFrame();
            }
        }
        // A draw earlier in this frame set the toggle time to now, so this cannot undo it in the
        // same frame.
        if (f.now - toggle >= 0.2f && f.JustPressed(1)) {
            AI_EvalFunc_ACTSecondaryActionSet_C(me, kActPutAway);
            Int(Tarvo_mb_WeaponDrawn) = 0;
            toggle = f.now;
            ClearIdleCounters();
            // Dated back by the whole delay, so the idle wait counts as over already: at time 50
            // with a delay of 10 the start is 40.
            Float(Tarvo_mf_IdleStartTime) = f.now - Float(Tarvo_mf_IdleDelay);
            const int32_t mode = on53 ? 2 : 0;
            Int(Tarvo_mi_MoveMode) = mode;
            AI_EvalFunc_ACTActionSet_C(me, MoveAction(move_class, mode));
        }
    }
    return 0;
}

// Step 10: the lean of a run through a turn.
void RunLean(const Frame& f) {
    OBJ_tdst_GameObject* me = f.me;
    float& lean = Float(Tarvo_mf_TurnLean);
    // Outside a run the lean drops to 0 at once, so the next run starts upright.
    if (Int(Tarvo_mi_MoveClass) != 2 || !AI_EvalFunc_ANIBlendChannelIsSet_C(me, 1)) {
        lean = 0.0f;
        return;
    }
    // Measured from the new facing back to the previous one, so a turn to the left gives a
    // negative angle.
    const float a = AngleAboutZ(Vec(Tarvo_mv_FaceDir), Vec(Tarvo_mv_PrevFaceDir));
    const float c = Clamp(15.0f * a, -90.0f * kDeg, 90.0f * kDeg);
    // A turn of 2 degrees in a frame becomes 30, a third of the 90-degree limit, and so a target
    // lean of about 0.23. Less than two thirds of a degree in a frame falls under the 10-degree
    // threshold and counts as running straight.
    const float l = std::fabs(c) < 10.0f * kDeg ? 0.0f : c / (90.0f * kDeg);
    lean += (0.7f * l - lean) * Clamp(5.0f * f.dt, 0.0f, 1.0f);
    // Read before the reset below, so that the pose is refreshed according to the state the blend
    // had before it.
    const int32_t refresh = AI_EvalFunc_ANIBlendChannelFlagGet_C(me, 1) & 4;
    AI_EvalFunc_ANIBlendReset_C(me);
    // Negative lean (a turn to the left) goes to channel 1 and positive to channel 2. After the
    // reset at most one of them is given a weight.
    if (lean < 0.0f) AI_EvalFunc_ANIBlendWeightSet_C(me, 1, -lean);
    if (lean > 0.0f) AI_EvalFunc_ANIBlendWeightSet_C(me, 2, lean);
    AI_EvalFunc_ANIBlendFlagSet_C(me, 1);
    if (refresh) AI_EvalFunc_ANIPoseRefresh_C(me);
}

}  // namespace

int32_t Tarvo_trk_Movement() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    // Must come before any step that reads g_move.
    AI_TrackRefresh(g_move);
    const Frame f{me, FrameTime(), Now(), Int(Tarvo_mi_PadId)};
    int32_t r = 0;

    // 1. Frame parity and the dynamics vector movement keeps down.
    Int(Tarvo_mb_FrameParity) = Int(Tarvo_mb_FrameParity) ? 0 : 1;
    MATH_tdst_Vector aux{};
    AI_EvalFunc_DYNScriptVectorGet_C(me, &aux);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    // Written only when something else has changed it.
    if (!VecEqual(aux, down)) AI_EvalFunc_DYNScriptVectorSet_C(me, &down);

    // 2. Ceiling push.
    if (AI_EvalFunc_COLReportTest_C(me, kCeilingReport)) {
        if (OBJ_tdst_GameObject* other = AI_EvalFunc_COLReportOtherObjectGet_C(me, kCeilingReport)) {
            const MATH_tdst_Vector a = AxisX(other);
            MATH_tdst_Vector d = Normalised(Horizontal(Sub(Position(other), Position(me))));
            // Straight under the object there is no horizontal direction, so its X axis stands in
            // for one and the push goes against that axis.
            if (IsNull(d)) d = a;
            // Chooses the end of the object's X axis that points away from the object's position.
            // He gains one unit of speed along it in each frame of contact.
            const float s = -Dot(a, d) >= 0.0f ? 1.0f : -1.0f;
            MATH_tdst_Vector speed{};
            AI_EvalFunc_DYNSpeedGet_C(me, &speed);
            speed = Add(speed, Scale(a, s));
            AI_EvalFunc_DYNSpeedSet_C(me, &speed);
        }
    }
    // 3-4. Touched objects and the ground.
    Tarvo_fn_bNotifyTouchedObjects(me, &r, 0x40, 0);
    // Comes before direction and steering, because a fall sends him into the air behaviour and the
    // rest of the ground step must not run.
    Tarvo_fn_bCheckGroundLoss(me, &r, 1);
    if (r) return EndFrame();

    // 5. Desired direction.
    if (!Int(Tarvo_mb_WalkToObject)) {
        const bool held = Int(Tarvo_mb_StickHeld) != 0;
        float& ramp = Float(Tarvo_mf_TurnRamp);
        // Grows from 0 to 1 in half a second while the stick is not marked as held. While it is,
        // ramp and desired direction stay as they were.
        if (!held) ramp = std::fmin(ramp + 2.0f * f.dt, 1.0f);
        const float smooth = Float(Tarvo_mf_StickMagnitudeSmooth);
        if (smooth > 0.25f) {
            if (!held) {
                const MATH_tdst_Vector facing = Sight(me);
                // A positive stick angle turns him to the right, in proportion to the ramp: 90
                // degrees at a ramp of 0.5 gives 45 degrees to the right of his facing.
                const MATH_tdst_Vector turned =
                    Normalised(TurnAboutZ(facing, -(Float(Tarvo_mf_StickAngleSmooth) * ramp)));
                Vec(Tarvo_mv_DesiredDir) = IsNull(turned) ? facing : turned;
            }
            Float(Tarvo_mf_MoveRatio) = smooth;
        } else {
            // A null desired direction tells the later steps that no turn is wanted: there is no
            // quick turn, and steering keeps the facing.
            Vec(Tarvo_mv_DesiredDir) = V(0.0f, 0.0f, 0.0f);
            Float(Tarvo_mf_MoveRatio) = 0.0f;
        }
    } else if (const int32_t code = WalkToObject(f)) {
        return code;
    }

    // 6. Feet edge after a turn or slide.
    const int32_t current = Int(Tarvo_mi_CurrentAction);
    if (current == 11 || current == kActSlideAttack || current == 60) {
        Tarvo_fn_bCheckFeetEdge(me, &r, 0);
        if (r) return EndFrame();
    }
    // 7-8. Movement, while the action may be interrupted.
    if (!(AI_EvalFunc_ACTItemFlagsTest_C(me, 1) && !AI_EvalFunc_ANILayerEndFlagGet_C(me))) {
        if (const int32_t code = UpdateMovement(f)) return code;
    }

    // 9.1 Steering.
    if (!AI_EvalFunc_ACTItemFlagsTest_C(me, 4)) {
        const MATH_tdst_Vector facing = Sight(me);
        const MATH_tdst_Vector desired = Vec(Tarvo_mv_DesiredDir);
        MATH_tdst_Vector face = facing;
        if (!IsNull(desired)) {
            const float rate = Int(Tarvo_mb_WalkToObject) ? 10.0f : current == kActSlideAttack ? 3.0f : 5.0f;
            // The share of the way covered in this frame, capped at 1 so that a long frame cannot
            // turn him past the direction. At 60 frames a second a rate of 5 gives about 0.083.
            const float t = std::fmin(rate * f.dt, 1.0f);
            // A desired direction straight against the facing: the blend
            // of the two stays on their line and would never turn him (the
            // quick turn would then come back every other frame, and he would
            // walk backwards every other frame), so he turns that share of
            // the half turn to his right instead.
            const bool against = t < 1.0f && Dot(Normalised(facing), Normalised(desired)) < -0.9999f;
            const MATH_tdst_Vector blended = against ? Normalised(TurnAboutZ(facing, -kPi * t))
                                                     : Normalised(Add(facing, Scale(Sub(desired, facing), t)));
            if (!IsNull(blended)) face = blended;
        }
        Vec(Tarvo_mv_FaceDir) = face;
        f.SetOrientation(face);
    }
    // 9.2-9.5 Buttons.
    if (!AI_EvalFunc_ACTItemFlagsTest_C(me, 2)) {
        if (Int(Tarvo_mb_ActionButtonsEnabled)) {
            // A wall run needs the action button held since it was pressed.
            if (Int(Tarvo_mb_WallRunEntryAllowed) && Int(Tarvo_mi_ActionButtonLatch)) {
                Tarvo_fn_GotoWallingEntry(me, &r);
                if (r) {
                    f.PutAway();
                    Vec(Tarvo_mv_DesiredDir) = V(0.0f, 0.0f, 0.0f);
                    return EndFrame();
                }
            }
            if (f.JustPressed(5)) {
                Tarvo_fn_bUseObjectUnderfoot(me, &r);
                if (r) {
                    f.PutAway();
                    return EndFrame();
                }
                Tarvo_fn_bUseSpecialObject(me, &r);
                if (r) return EndFrame();
            }
            // The jump always ends the frame, whichever way out it finds, so the sword buttons are
            // not read after it.
            if (f.JustPressed(0)) return Jump(f);
        }
        if (const int32_t code = SwordButtons(f)) return code;
    }
    // 10-11.
    RunLean(f);
    if (AI_EvalFunc_COLReportTest_C(me, kGroundReport))
        Tarvo_fn_AttachToSupport(me, AI_EvalFunc_COLReportOtherObjectGet_C(me, kGroundReport));
    // 12. Debug drawing.
    if (Int(Tarvo_mb_DebugDisplay)) {
        if (AI_Function* debug = CachedFunction(kRefDebug)) {
            const int32_t code = AI_EvalFunc_AIExecute_C(debug);
            if (code != AI_C_CodeCompiledEnd) return code;
        }
    }
    // 13. Last facing and the smoothed ground speed.
    Vec(Tarvo_mv_PrevFaceDir) = Vec(Tarvo_mv_FaceDir);
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    const float s = Length(Horizontal(speed));
    float& ground_speed = Float(Tarvo_mf_GroundSpeed);
    // Rises at once but falls gradually, so a short loss of speed does not hide a run from the
    // quick turn's 3.3 test. Dropping from 6 to 0 in a frame of 1/60 second leaves 5.
    if (s >= ground_speed) {
        ground_speed = s;
    } else {
        ground_speed += (s - ground_speed) * Clamp(10.0f * f.dt, 0.0f, 1.0f);
    }
    return AI_C_CodeCompiledEnd;
}

// Sets *fell to 1 after starting the fall and leaves it at 0 while he stands. A support with
// extended flag 8 makes him fall without any probing; otherwise four rays around his feet look for
// ground, and one near hit is enough to keep him standing.
void Tarvo_fn_bCheckGroundLoss(OBJ_tdst_GameObject* o, int32_t* fell, int32_t flag) {
    AI_ProcedureContext context(o);
    *fell = 0;
    if (!AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    AI_ProcedureRefresh(g_ground, g_ground_stamp);
    const MATH_tdst_Vector position = Position(o);
    const MATH_tdst_Vector sight = Sight(o);
    bool found_object = false;
    OBJ_tdst_GameObject* support =
        AI_EvalFunc_COLReportTest_C(o, kGroundReport) ? AI_EvalFunc_COLReportOtherObjectGet_C(o, kGroundReport) : nullptr;
    if (support && AI_EvalFunc_OBJExtFlagsTest_C(support, 8)) {
        found_object = true;
    } else {
        // Without the ray list nothing can be probed: he keeps his ground.
        OBJ_tdst_GameObject* list = Loaded(g_ground.aul_Values[0]);
        if (!list) return;
        OBJ_tdst_GameObject* skip = AI_MainActorObject(g_ground.aul_Values[1]);
        const MATH_tdst_Vector x = AxisX(o);
        const MATH_tdst_Vector offsets[4] = {Scale(sight, 0.2f), Scale(x, 0.2f), Scale(x, -0.2f), Scale(sight, -0.2f)};
        const MATH_tdst_Vector ray{0.0f, 0.0f, -2.0f};
        const int32_t mask = AI_EvalFunc_COLZDEFlagsGet_C(o);
        for (const MATH_tdst_Vector& offset : offsets) {
            // Starting 0.5 above his feet and going 2 units down, each ray reaches 1.5 below them.
            const MATH_tdst_Vector origin = Add(Add(position, offset), V(0.0f, 0.0f, 0.5f));
            OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCastList_C(list, &origin, &ray, -1, 0, 0, 1, mask, skip);
            if (!hit) continue;
            // Ground too far down does not hold him, but it is remembered, because it changes the
            // action he falls with.
            found_object = true;
            MATH_tdst_Vector point{};
            AI_EvalFunc_COLRayHitPointGet_C(o, &point);
            // Feet at height 10 with ground at 9.9 still stand; ground at 9.5 does not hold him,
            // and the next ray is tried.
            if (position.z - point.z < 0.2f) return;
        }
    }
    // The fall: off whatever carried him, pushed away from the contact.
    AI_EvalFunc_OBJFatherDetach_C(o);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJBankingSet_C(o, &up);
    MATH_tdst_Vector d = Horizontal(sight);
    if (AI_EvalFunc_COLReportTest_C(o, kGroundReport)) {
        MATH_tdst_Vector contact{};
        AI_EvalFunc_COLReportPointGet_C(o, kGroundReport, &contact);
        const MATH_tdst_Vector away = Horizontal(Sub(position, contact));
        // A contact closer than 0.01 on both axes gives no usable direction, so the push follows
        // his facing.
        if (std::fabs(away.x) > 0.01f || std::fabs(away.y) > 0.01f) d = away;
    }
    d = Normalised(d);
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(o, &speed);
    speed = Add(speed, Scale(d, 0.2f));
    const float length = Length(speed);
    // The total is limited to 5 first and the upward part to 1 after it. Running at 6 with the
    // push of 0.2 in the same direction gives 6.2, cut to 5, and a runner then keeps 70 per cent
    // of that, 3.5.
    if (length > 5.0f) speed = Scale(speed, 5.0f / length);
    if (speed.z > 1.0f) speed.z = 1.0f;
    if (Int(Tarvo_mi_MoveClass) == 2 || AI_EvalFunc_ACTNextItemFlagsTest_C(o, 0x1000)) {
        speed = Scale(speed, 0.7f);
        AI_EvalFunc_DYNFlagsSet_C(o, 0, 0x40000000);
        // Friction on the two horizontal axes only, so the drop itself is not slowed by it.
        const MATH_tdst_Vector friction{3.0f, 3.0f, 0.0f};
        AI_EvalFunc_DYNFrictionVectorSet_C(o, &friction);
    }
    AI_EvalFunc_DYNSpeedSet_C(o, &speed);
    Tarvo_fn_SetWeaponActivation(o, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(o, -1, 0);
    Tarvo_fn_SetFootIKMode(o, 0, 10.0f, 0.0f);
    Vec(Tarvo_mv_DesiredDir) = V(0.0f, 0.0f, 0.0f);
    // In behaviour state 4 no air transition is started, but the caller is still told that he
    // fell.
    if (Int(Tarvo_mi_BehaviourState) != 4) {
        // Action 396 passes -2 in place of an action number. Otherwise he takes 70 when the caller
        // set the flag and something was found beneath him, and 69 in the other cases.
        const int32_t action =
            Int(Tarvo_mi_CurrentAction) == 396 ? -2 : flag && found_object ? 70 : 69;
        Tarvo_fn_TransitionToAir(o, action, 0, 0, -2, 0, 0, flag ? 0 : 1);
    }
    *fell = 1;
}
