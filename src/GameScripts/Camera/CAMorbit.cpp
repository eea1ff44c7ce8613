/*
 * Moves the camera on a circle around the followed actor, with one stick axis turning it and the
 * other changing its distance. Each pass hands over to the zone switcher if a zone is active,
 * finds the focus point, reads the stick, and places the camera at its old bearing and new
 * distance. The result is stored as the goal, the blend is stepped and the sight is aimed at the
 * focus. Distance offset and position live in the camera's variables, so one pass builds on the
 * last.
 */
#include "GameScripts/Camera/CAMorbit.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMcameraZones.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace camaccess;

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kPlayerModelKey = 0xcc000230u;
// The manager's requested state of a cinematic: the camera waits.
constexpr int32_t kCinematicState = 4;
// The player's behaviour state in which the stick does not zoom.
constexpr int32_t kNoZoomBehaviour = 1;
// Distance offset units per second at full stick.
constexpr float kZoomSpeed = 5.0f;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_Function, Camera_C_Key_ZoneSwitcher},
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_Model, kPlayerModelKey},
};
// The order must match kRefs, as these values index the resolved references.
enum { kSwitcher, kManager, kPlayer, kPlayerModel, kRefCount };
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};

}  // namespace

int32_t Camera_trk_OrbitCamera() {
    AI_TrackRefresh(g_cache);
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;

    int32_t active = 0;
    Camera_fn_bHasActiveZone(camera, &active);
    // The switcher goes on track 3 and this function does not stop, so the orbit still places the
    // camera in this pass.
    if (active) {
        Int(cam, Camera_mi_SubMode) = 0;
        if (AI_Function* f = FunctionRef(g_cache.aul_Values[kSwitcher], Camera_C_Key_ZoneSwitcher))
            AI_EvalFunc_AITrackSet_C(3, f);
    }

    const uint32_t actor = Ref(cam, Camera_mk_FollowedActor);
    AI_Instance* manager = VarsOfReference(g_cache.aul_Values[kManager], CAM_Manager_C_BufferSize);
    // With no actor loaded, or a cinematic requested, the camera keeps its last position. Both
    // tests come after the zone check, so a zone can still take over.
    if (!AI_pst_LiveObject(actor)) return AI_C_CodeCompiledEnd;
    if (manager && Int(manager, CAM_Manager_mi_RequestedState) == kCinematicState) return AI_C_CodeCompiledEnd;

    const MATH_tdst_Vector stick = Camera_GetPadStick(Camera_C_CamStick, Int(cam, Camera_mi_Pad));
    MATH_tdst_Vector anchor{}, offset{};
    Camera_fn_GetActorPoint(camera, actor, &anchor);
    // The camera's own focus offset is what the zone lookup falls back on.
    const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
    Camera_fn_GetZoneTargetOffset(camera, &fallback, &offset);
    const MATH_tdst_Vector focus = Add(anchor, offset);
    const bool has_zone = CurrentZone(cam) != nullptr;

    float& distance_offset = Float(cam, Camera_mf_DistanceOffset);
    float& yaw_step = Float(cam, Camera_mf_YawStep);
    // The first pass after entering the mode ignores the stick and ends any running blend. The
    // entry distance is set only without a zone; with one, the stored offset is kept.
    if (Int(cam, Camera_mi_Mode2Entered)) {
        if (!has_zone) distance_offset = Camera_C_OrbitEntryOffset;
        Int(cam, Camera_mi_Mode2Entered) = 0;
        yaw_step = 0.0f;
        Camera_fn_EndBlend(camera);
    } else {
        float rt = 0.0f;
        Camera_fn_fGetRealFrameTime(camera, &rt);
        // Reset on each pass, so the turn stops as soon as the stick is back below 0.3.
        yaw_step = 0.0f;
        if (std::fabs(stick.x) >= 0.3f)
            yaw_step = -(rt * Float(cam, Camera_mf_YawSpeed) * Camera_StickStrength(stick.x) * 2.0f);
        OBJ_tdst_GameObject* player = CAM_pst_ObjectRef(g_cache.aul_Values[kPlayer]);
        int32_t behaviour = 0;
        const bool player_model =
            RunsModel(AI_pst_LiveObject(actor), ModelRef(g_cache.aul_Values[kPlayerModel], kPlayerModelKey));
        // Zoom is blocked only if the followed actor runs the player's model; behind another actor
        // the player's behaviour does not matter.
        const bool no_zoom = player_model && PlayerInt(player, Tarvo_mi_BehaviourState, &behaviour) &&
                             behaviour == kNoZoomBehaviour;
        if (!no_zoom && std::fabs(stick.y) >= 0.3f) {
            // At full strength and a frame time of 0.02 the offset changes by 5 * 0.02 = 0.1,
            // within the two limits.
            distance_offset = std::clamp(distance_offset + rt * kZoomSpeed * Camera_StickStrength(stick.y),
                                         Camera_C_OrbitMinOffset, Camera_C_OrbitMaxOffset);
        }
    }

    const float radius = Camera_C_OrbitBaseDistance + distance_offset;
    MATH_tdst_Vector& position = Vec(cam, Camera_mv_Position);
    // Without a zone the camera rises with its distance: half-way between
    // the focus height and the distance.
    position.z = has_zone ? focus.z : (focus.z + std::fabs(radius)) * 0.5f;
    // This is the horizontal distance. With the focus at height 2 and a radius of 6, a camera
    // without a zone sits at height (2 + 6) / 2 = 4, so it is 6 out and 2 above the focus.
    Float(cam, Camera_mf_Distance) = std::fabs(radius);
    // The camera keeps its bearing from the focus point; straight above it
    // there is no bearing to keep.
    MATH_tdst_Vector h = Sub(PositionOf(camera), focus);
    h.z = 0.0f;
    // With the focus at the origin, a camera at (3, 4) and a distance of 10 gives (6, 8): same
    // bearing, new length.
    h = ScaledTo(h, Float(cam, Camera_mf_Distance));
    position.x = focus.x + h.x;
    position.y = focus.y + h.y;
    // Turns the offset from the focus, not the position itself, so the distance just set is kept.
    if (yaw_step != 0.0f) {
        const MATH_tdst_Vector turned = TurnAboutZ({position.x - focus.x, position.y - focus.y, 0.0f}, yaw_step);
        position.x = focus.x + turned.x;
        position.y = focus.y + turned.y;
    }

    // The goal has to be stored before the blend is stepped, and it is read back afterwards for
    // the sight.
    Vec(cam, Camera_mv_GoalPosition) = position;
    int32_t at_goal = 0;
    Camera_fn_bStepBlend(camera, &at_goal);
    const MATH_tdst_Vector goal = Vec(cam, Camera_mv_GoalPosition);
    // Aims from the goal to the focus, so the direction fits where the camera is heading even if a
    // blend has not brought it there yet.
    const MATH_tdst_Vector sight = ScaledTo(Sub(focus, goal), 1.0f);
    AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
    Camera_fn_UpdateMode(camera, 2);
    return AI_C_CodeCompiledEnd;
}
