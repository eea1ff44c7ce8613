/*
 * Works out input, ray words, companion place, sight, collision radius and turned position for the
 * orbiting camera modes. Procedures with an output pointer clear it or write a null vector before
 * they can leave early, so a camera without variables still gives a defined result.
 * Camera_fn_AimAtTarget builds an aim point and hands it to Camera_fn_AimAt, which writes the
 * sight and turns the object. Camera_fn_GetTurnedPosition returns a place through its pointer and
 * leaves Camera_mv_Position as it is. The two procedures that read g_proc refresh it first.
 */
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMfreecam.h"
#include "GameScripts/Camera/CAMsupervisor.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

using namespace camaccess;

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
// Pad 0's button the pad-input test leaves out.
constexpr int32_t kButtonIgnored = 7;
constexpr int32_t kButtons = 16;
// The middle band of the screen where the companion needs no turn.
constexpr float kBandLow = 0.15f, kBandHigh = 0.85f;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_Function, Camera_C_Key_CombatOrbit},
};
// The order must follow kRefs, since these names index the cached values of that table.
enum { kPlayer, kCombatOrbit, kRefCount };
AI_tdst_RefCache<kRefCount> g_proc{kRefs, {}};
uint32_t g_proc_stamp = ~0u;

// The absolute value makes both directions count: -0.3 passes as 0.3 does, 0.29 does not.
bool Pushed(float v) { return std::fabs(v) >= 0.3f; }

}  // namespace

// The two arguments are the flat cross and dot products; both carry the factor |a||b|, so neither
// vector needs unit length. From (1, 0) to (0, 1) this is atan2(1, 0), a quarter turn, positive;
// swapping a and b flips the sign.
float Camera_SignedAngleXY(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
}

void CameraZone_fn_GetFollowSpeeds(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* speeds) {
    AI_ProcedureContext context(zone);
    AI_Instance* z = VarsOfObject(zone, CameraZone_C_BufferSize);
    *speeds = z ? Vec(z, CameraZone_mv_FollowSpeeds) : kNull;
}

void Camera_fn_bHasPadInput(OBJ_tdst_GameObject* camera, int32_t* input) {
    AI_ProcedureContext context(camera);
    *input = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // One press settles the answer, so the sticks are read only when no button was just pressed.
    for (int32_t b = 0; b < kButtons; ++b) {
        if (b != kButtonIgnored && AI_EvalFunc_INOButtonJustPressed_C(0, b)) {
            *input = 1;
            return;
        }
    }
    const int32_t pad = Int(cam, Camera_mi_Pad);
    const MATH_tdst_Vector look = Camera_GetPadStick(Camera_C_CamStick, pad);
    const MATH_tdst_Vector move = Camera_GetPadStick(Camera_C_MoveStick, pad);
    // Each axis is tested by itself: a diagonal push of 0.25 and 0.25 does not count, although its
    // length is about 0.35.
    if (Pushed(look.y) || Pushed(look.x) || Pushed(move.x) || Pushed(move.y)) *input = 1;
}

void Camera_fn_iGetRayFlags(OBJ_tdst_GameObject* camera, int32_t* flags, int32_t slot) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    *flags = 0;
    if (!cam) return;
    *flags = slot >= 0 && slot < Camera_mi_RayHitWord_Count ? At<int32_t>(cam, Camera_mi_RayHitWord, slot)
                                                            : Int(cam, Camera_mi_LastRayWord);
}

// The null vector doubles as the answer that no turn is needed, so callers can test the result
// alone. The height on screen is not considered: a head above the top edge at x 0.5 still gives
// null.
void Camera_fn_GetCompanionScreenPos(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* screen) {
    AI_ProcedureContext context(camera);
    *screen = kNull;
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1);
    if (!Camera(camera) || !companion) return;
    const MATH_tdst_Vector at = PositionOf(companion);
    // The projected point lies 1.5 above the companion's own position.
    const MATH_tdst_Vector head{at.x, at.y, at.z + 1.5f};
    MATH_tdst_Vector s{};
    AI_EvalFunc_VIEWScreenProject_C(0, &head, &s);
    AI_DiagTrace(0, "Camera->fn_GetCompanionScreenPos");
    // The band's edges belong to the middle: x 0.15 leaves the result null, x 0.1 returns the
    // projected point.
    if (s.x >= Camera_C_ScreenBehind || s.x < kBandLow || s.x > kBandHigh) *screen = s;
}

void Camera_fn_AimAt(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // The direction is taken from the goal position, not from where the object stands now, and
    // brought to length 1.
    const MATH_tdst_Vector d = ScaledTo(Sub(*point, Vec(cam, Camera_mv_GoalPosition)), 1.0f);
    MATH_tdst_Vector& sight = Vec(cam, Camera_mv_Sight);
    // The blend starts from the stored Camera_mv_BlendFromSight on each call, not from the last
    // sight, so repeated calls with the same factor do not add up.
    AI_EvalFunc_MATHVecBlend_C(&Vec(cam, Camera_mv_BlendFromSight), &d, Float(cam, Camera_mf_SightBlend), &sight);
    // A null sight has no direction to orient by; the object then keeps its orientation, though
    // Camera_mv_Sight already holds the null.
    if (!AI_VecEqual(&sight, &kNull)) AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
}

void Camera_fn_DrawZShiftCurve(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    OBJ_tdst_GameObject* zone = cam ? CurrentZoneObject(cam) : nullptr;
    AI_Instance* z = cam ? CurrentZone(cam) : nullptr;
    if (!zone || !z) return;
    // Ten pieces of the curve from the zone's smallest offset to its largest,
    // drawn beside the camera.
    const float lo = Float(z, CameraZone_mf_MinDistance), hi = Float(z, CameraZone_mf_MaxDistance);
    const MATH_tdst_Vector at = PositionOf(camera);
    MATH_tdst_Vector previous{};
    // Eleven points make ten pieces; the first point only fills previous. With offsets from -4 to
    // 6, k = 5 gives d = 1.
    for (int k = 0; k <= 10; ++k) {
        const float d = lo + (hi - lo) * float(k) / 10.0f;
        float h = 0.0f;
        CameraZone_fn_fGetHeightForDistance(zone, d, 0, &h);
        const MATH_tdst_Vector point{at.x + d, at.y, at.z + h};
        if (k > 0) {
            // The line call gets a start and the vector to the next point, not a second end point.
            const MATH_tdst_Vector piece = Sub(point, previous);
            AI_DiagDrawLine(camera, &previous, &piece, 0xffff00u, 1.0f);
        }
        previous = point;
    }
}

void Camera_fn_fUpdateRadius(OBJ_tdst_GameObject* camera, float shift, float* radius) {
    AI_ProcedureContext context(camera);
    *radius = 0.0f;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const float lo = Float(cam, Camera_mf_RadiusShiftMin), hi = Float(cam, Camera_mf_RadiusShiftMax);
    // At shift equal to lo the other branch gives exactly the default radius, so there is no jump
    // between the branches.
    if (shift < lo) {
        Camera_fn_ApplyDefaultRadius(camera);
    } else {
        // With bounds 0 and 2 and radii 0.5 and 1.0, a shift of 0.5 gives 0.5 + 0.5 * 0.5 / 2 =
        // 0.625. The test of hi against lo also keeps the division from a zero span.
        const float low = Float(cam, Camera_mf_DefaultRadius), high = Float(cam, Camera_mf_RaisedRadius);
        // Bounds without room between them: at or above the lower one is raised.
        const float r = shift > hi || !(hi > lo) ? high : low + (high - low) * (shift - lo) / (hi - lo);
        Float(cam, Camera_mf_Radius) = r;
        const MATH_tdst_Vector size{r, r, r};
        // The collision zone is resized with the field so that the two agree.
        AI_EvalFunc_COLZDESizeSet_C(camera, 0, &size);
    }
    *radius = Float(cam, Camera_mf_Radius);
}

void Camera_fn_AimAtTarget(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    OBJ_tdst_GameObject* zone = CurrentZoneObject(cam);
    AI_Instance* z = CurrentZone(cam);
    // 1.-2.
    MATH_tdst_Vector focus{}, look{};
    const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
    Camera_fn_GetZoneTargetOffset(camera, &fallback, &focus);
    CameraZone_fn_GetOffsetForDistance(zone, &look);
    OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor));
    // The look offset counts as local to the followed actor only if the zone asks for it;
    // otherwise it is added along the world axes. The copy keeps input and output of the
    // conversion apart.
    if (z && actor && Int(z, CameraZone_mi_AimOffsetTurns)) {
        const MATH_tdst_Vector local = look;
        AI_EvalFunc_MATHVecLocalToGlobal_C(actor, &local, &look);
    }
    MATH_tdst_Vector aim = Add(Sub(Vec(cam, Camera_mv_VerticalRef), focus), look);
    // 3. The raise while the player fights or climbs off the screen's top.
    float& raise = Float(cam, Camera_mf_AimRaise);
    int32_t behaviour = 0;
    PlayerInt(AI_pst_LiveObject(g_proc.aul_Values[kPlayer]), Tarvo_mi_BehaviourState, &behaviour);
    // A restarted mode, or a behaviour other than 4 and 5, drops the raise at once instead of
    // letting it sink.
    if (Int(cam, Camera_mi_ModeRestart) || (behaviour != 4 && behaviour != 5)) {
        raise = 0.0f;
    } else {
        float dt = 0.0f;
        Camera_fn_fGetRealFrameTime(camera, &dt);
        const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ActorAnchor);
        const MATH_tdst_Vector head{anchor.x, anchor.y, anchor.z + 1.5f};
        MATH_tdst_Vector screen{};
        AI_EvalFunc_VIEWScreenProject_C(0, &head, &screen);
        // A negative y is above the screen's top. At y -0.1 and dt 0.02 the raise grows by 0.1 *
        // 0.02 * 50 = 0.1; the higher aim tilts the camera up and brings the head back down the
        // screen. Once it is visible the raise sinks at a rate set by y, and a raise at or below
        // zero is set to zero.
        const float s = screen.y;
        if (s < 0.0f)
            raise += std::fabs(s) * dt * 50.0f;
        else if (raise > 0.0f)
            raise -= std::fabs(s) * dt * 50.0f;
        else
            raise = 0.0f;
    }
    aim.z += raise;
    // 4.
    float h = 0.0f;
    CameraZone_fn_fGetHeightForDistance(zone, -1.0f, 0, &h);
    aim.z += h;
    // 5.
    Camera_fn_AimAt(camera, &aim);
}

void Camera_fn_GetTurnedPosition(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* position) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    *position = kNull;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // Which orbit runs decides both the offset added to the target and the flag given to the Z
    // shift.
    const bool combat = TrackRuns(cam, 2, FunctionRef(g_proc.aul_Values[kCombatOrbit], Camera_C_Key_CombatOrbit));
    MATH_tdst_Vector target{}, offset{};
    Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &target);
    if (combat) {
        offset = Vec(cam, Camera_mv_AnchorOffset);
    } else {
        const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
        Camera_fn_GetZoneTargetOffset(camera, &fallback, &offset);
    }
    target = Add(target, offset);
    MATH_tdst_Vector d = Sub(Vec(cam, Camera_mv_Position), target);
    // The length of (0, 8, 2) + (0, O, -2): 8 + O, kept as a length.
    const float reach = std::fabs(Camera_C_FreecamBaseDistance + Float(cam, Camera_mf_DistanceOffset));
    // Only the horizontal part is scaled; the height difference is kept. With a distance offset of
    // 2 the reach is 10, so d = (3, 4, 1) becomes (6, 8, 1) before the turn.
    const MATH_tdst_Vector flat = ScaledTo({d.x, d.y, 0.0f}, reach);
    d = TurnAboutZ({flat.x, flat.y, d.z}, -Float(cam, Camera_mf_YawStep));
    *position = Add(target, d);
    float shift = 0.0f;
    // The shift is computed from the height before shifting and then added, so position must
    // already hold the turned place.
    Camera_fnf_ComputeZShift(camera, position->z, combat ? 1 : 0, &shift);
    position->z += shift;
}
