/*
 * Does the hero's frame-by-frame housekeeping in a fixed order. It first saves the values that
 * later frames compare with, including his speed, and then checks for an endless fall, which cuts
 * the rest of the frame short. Next come the small procedures, the button latch, the water effects
 * and the animation rate. Last, a push or wind may be added to the speed read at the start and
 * written back, so the steps in between work with the speed as it was before the push.
 */
#include "GameScripts/Hero/TarvoUpkeep.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoStrikes.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace tarvomove;

namespace {

// The order must match kRefs, since these values index the resolved references directly.
enum : int { kRefGlobal, kRefWake, kRefRipples, kRefMovement, kRefFight, kRefAirborne, kRefWallRun, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Global},         {AI_REF_GameObject, Tarvo_C_Obj_Wake},
    {AI_REF_GameObject, Tarvo_C_Obj_Ripples},        {AI_REF_Function, Tarvo_C_Key_trk_Movement},
    {AI_REF_Function, Tarvo_C_Key_trk_FightStance}, {AI_REF_Function, Tarvo_C_Key_trk_Airborne},
    {AI_REF_Function, Tarvo_C_Key_trk_WallRun},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

// Actions of a fall, and how long one may last before the game gives up.
constexpr int32_t kActFall = 59;
constexpr int32_t kActFallBounce = 399;
// Measured on the same clock as Now().
constexpr float kEndlessFall = 15.0f;
// The ground element of shallow water, and the visual flag that hides.
constexpr int32_t kWaterElement = 53;
constexpr uint32_t kHiddenVisual = 0x40000;
// Speed limit while no animation mode holds him.
constexpr float kNoSpeedLimit = 2147483648.0f;

// Tells whether track 2 is running the given function; one that cannot be resolved counts as not
// running.
bool TrackRuns(int i) {
    AI_Function* f = ModelFunction(g_refs.aul_Values[i]);
    return f && AI_EvalFunc_AITrackIs_C(2, f);
}

// Hiding sets the flag and showing clears it. A missing object is skipped, and a null position
// leaves the object where it is, which is enough for hiding.
void Show(OBJ_tdst_GameObject* o, bool show, const MATH_tdst_Vector* at) {
    if (!o) return;
    if (at) AI_EvalFunc_OBJPosSet_C(o, at);
    AI_EvalFunc_OBJVisualFlagsSet_C(o, show ? 0u : kHiddenVisual, show ? kHiddenVisual : 0u);
}

}  // namespace

int32_t Tarvo_trk_Upkeep() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    // Must come before the first Loaded or TrackRuns, which read the resolved values.
    AI_TrackRefresh(g_refs);
    const float now = Now();
    const float dt = FrameTime();

    // 1. Last-frame values.
    Int(Tarvo_mi_CurItem) = AI_EvalFunc_ACTCurrentItemGet_C(me);
    // Copied before the current action is refreshed; the other way round both would hold the same
    // action and a change could not be seen.
    Int(Tarvo_mi_PrevAction) = Int(Tarvo_mi_CurrentAction);
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    Int(Tarvo_mi_CurrentAction) = action;
    Float(Tarvo_mf_PrevStickMagnitude) = Float(Tarvo_mf_StickMagnitude);
    Vec(Tarvo_mv_PrevStickSmooth) = Vec(Tarvo_mv_StickSmooth);
    Float(Tarvo_mf_PrevStickSmoothMagnitude) = Float(Tarvo_mf_StickMagnitudeSmooth);
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    // This is the speed before step 9 adds any push.
    Vec(Tarvo_mv_LastSpeed) = speed;
    const MATH_tdst_Vector position = Position(me);
    Vec(Tarvo_mv_PrevPosition) = position;
    Int(Tarvo_mi_CombatFrameFlag) = 0;

    // 2. The support he stands on.
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(me);
    // Just a father with extended flag 1 counts as a support. Its last two positions are kept, so
    // their difference is its movement over a frame. Without a support both are zeroed, so the
    // first frame on a new one has zero as its previous position.
    if (father && AI_EvalFunc_OBJExtFlagsTest_C(father, 1)) {
        Vec(Tarvo_mv_SupportPrevPos) = Vec(Tarvo_mv_SupportPos);
        Vec(Tarvo_mv_SupportPos) = Position(father);
    } else {
        Vec(Tarvo_mv_SupportPrevPos) = V(0.0f, 0.0f, 0.0f);
        Vec(Tarvo_mv_SupportPos) = V(0.0f, 0.0f, 0.0f);
    }

    // 3. A fall that never lands opens the interface menu, once: the wait
    // starts again so that the menu is not asked for on every frame.
    float& not_falling = Float(Tarvo_mf_NotFallingTime);
    // The clock is held at the present outside the two fall actions and stands still during them.
    // A fall that begins at 100 reaches the limit at 115; resetting it there puts the next request
    // at 130 at the earliest.
    if (action != kActFall && action != kActFallBounce) not_falling = now;
    if (now - not_falling >= kEndlessFall) {
        not_falling = now;
        if (OBJ_tdst_GameObject* global = Loaded(g_refs.aul_Values[kRefGlobal])) Global_fn_OpenInterfaceMenu(global);
        *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
        // Ends the frame here: the latch, water and push steps are skipped, though the last-frame
        // values above are already stored.
        return AI_C_CodeCompiledEnd;
    }

    // 4. Per-frame procedures.
    Tarvo_fn_ProcessWeaponStrikes(me);
    Tarvo_fn_UpdateAuraFade(me);
    Tarvo_fn_UpdateFlash(me);
    Tarvo_fn_UpdateFadeValue(me);
    Tarvo_fn_UpdateZdeBlend(me);
    Tarvo_fn_RegenerateLife(me);
    if (Int(Tarvo_mi_BehaviourState) != 17) Tarvo_fn_UpdateAccessoryAction(me);

    // 5. Action-button latch.
    const int32_t pad = Int(Tarvo_mi_PadId);
    // Set by a fresh press of button 5 and kept until the button is no longer held, so one press
    // stays visible for the whole hold. The frame that clears it does not look for a new press.
    int32_t& latch = Int(Tarvo_mi_ActionButtonLatch);
    int32_t r = 0;
    if (latch) {
        Tarvo_fn_bIsButtonHeld(me, &r, pad, 5);
        if (!r) latch = 0;
    } else {
        Tarvo_fn_bIsButtonJustPressed(me, &r, pad, 5);
        if (r) latch = 1;
    }

    // 6. Wading.
    OBJ_tdst_GameObject* wake = Loaded(g_refs.aul_Values[kRefWake]);
    OBJ_tdst_GameObject* ripples = Loaded(g_refs.aul_Values[kRefRipples]);
    // Needs both a ground contact and the water element beneath him; otherwise both effects are
    // hidden.
    if (AI_EvalFunc_COLReportTest_C(me, 0x40) && AI_EvalFunc_COLReportElementShortGet_C(me, 0x40) == kWaterElement) {
        const MATH_tdst_Vector at = Add(position, V(0.0f, 0.0f, 0.4f));
        // One of the two effects shows at a time: the wake above speed 0.5, the ripples at or
        // below it. A speed of (0.3, 0.4, 0) is exactly 0.5 and gives ripples.
        const bool moving = Length(speed) > 0.5f;
        Show(moving ? wake : ripples, true, &at);
        Show(moving ? ripples : wake, false, nullptr);
        // Runs on every frame in the water, so the marks go down gradually as he wades.
        for (int32_t mark : {2, 0, 4, 3}) Tarvo_fn_LowerMarkLevel(me, mark, 1.0f);
    } else {
        Show(wake, false, nullptr);
        Show(ripples, false, nullptr);
    }

    // 7. Animation speed.
    const int32_t factor = Int(Tarvo_mi_AnimSpeedFactor);
    // A factor of 2 gives a frequency of 30 and 3 gives 45. At 1 or below the layer's frequency is
    // left alone.
    if (factor > 1) AI_EvalFunc_ANILayerFrequencySet_C(me, 0, 15.0f * float(factor));

    // 8. The push the friction leaves.
    MATH_tdst_Vector push{};
    AI_EvalFunc_DYNFrictionVectorGet_C(me, &push);
    if (!IsNull(push)) push = V(std::fmax(0.0f, push.x - 3.0f * dt), std::fmax(0.0f, push.y - 3.0f * dt), 0.0f);

    // 9. Wind and pushes.
    const int32_t kind = Int(Tarvo_mi_PushKind);
    const bool wall_run = TrackRuns(kRefWallRun);
    // No push is applied while pad input is off or while track 2 runs something other than these
    // four tracks.
    if (kind != 0 && Int(Tarvo_mb_PadInputEnabled) &&
        (TrackRuns(kRefMovement) || TrackRuns(kRefFight) || TrackRuns(kRefAirborne) || wall_run)) {
        // Kind 1 replaces the friction remainder with the stored vector and kind 2 with the wind.
        // Another non-zero kind keeps the remainder.
        if (kind == 1) push = Vec(Tarvo_mv_PushVector);
        if (kind == 2) AI_EvalFunc_OBJWindGet_C(me, &push);
        if (wall_run) {
            const MATH_tdst_Vector sight = Sight(me);
            // On a wall just the part along his sight is kept, so he is not pushed off it: a push
            // of (1, 2, 0) with sight (1, 0, 0) becomes (1, 0, 0).
            push = Scale(sight, Dot(push, sight));
        }
        const float strength = Float(Tarvo_mf_PushStrength);
        // With an animation mode active the push builds up over time under a limit of 10; without
        // one it is added in full on each frame. For a push of 1, strength 2 and a frame of 0.02,
        // that is 0.04 against 2.
        if (AI_EvalFunc_ANILayerModeGet_C(me, 0) != 0) {
            AI_EvalFunc_DYNSpeedLimitSet_C(me, 10.0f);
            speed = Add(speed, Scale(push, dt * strength));
        } else {
            AI_EvalFunc_DYNSpeedLimitSet_C(me, kNoSpeedLimit);
            speed = Add(speed, Scale(push, strength));
        }
        // Builds on the speed read in step 1, so a speed set by one of the procedures in between
        // would be overwritten here.
        AI_EvalFunc_DYNSpeedSet_C(me, &speed);
    }
    AI_DiagTrace(88, nullptr);
    AI_DiagTrace(89, nullptr);
    return AI_C_CodeCompiledEnd;
}
