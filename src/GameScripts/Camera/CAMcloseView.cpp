/*
 * Runs one frame of the view from the player's head. It reads the camera stick, then decides
 * whether the player's drift from the stored anchor ends the view; a zone that ignores moves can
 * overrule that and puts the camera back at the head. Leaving fills in the transition fields of
 * the camera's variables, asks for the new track and ends the frame there. Otherwise the stick
 * turns the present sight, which is scaled to length 1, stored and applied to the camera object.
 */
#include "GameScripts/Camera/CAMcloseView.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMsupervisor.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace camaccess;

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
// Hanging from a ledge the player sways a little: more drift is allowed.
constexpr int32_t kMoveHanging = 1092;
constexpr float kHangingDrift = 0.25f, kDrift = 0.1f;
constexpr float kDegrees = 0.017453f;
// What the player is told when the view ends.
constexpr int32_t kViewEndType = 2, kViewEndId = 234, kViewEndParameter = 1;

// The order must match the enum below, whose values index the cache.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_Function, Camera_C_Key_trk_Transition},
};
enum { kPlayer, kGameState, kTransition, kRefCount };
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};

// Either direction counts: -0.35 is a push, 0.2 is not.
bool Pushed(float v) { return std::fabs(v) >= 0.3f; }

}  // namespace

int32_t Camera_trk_CloseView() {
    // 1.
    AI_TrackRefresh(g_cache);
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_cache.aul_Values[kPlayer]);

    // 2.
    const MATH_tdst_Vector stick = Camera_GetPadStick(Camera_C_CamStick, Int(cam, Camera_mi_Pad));
    const float x = -stick.x;
    float y = stick.y;

    // 3.
    const MATH_tdst_Vector at = player ? PositionOf(player) : Vec(cam, Camera_mv_CloseViewAnchor);
    // Without a player, at is a copy of this same anchor, so no drift is found and the view stays.
    const MATH_tdst_Vector& anchor = Vec(cam, Camera_mv_CloseViewAnchor);
    int32_t move_state = 0;
    PlayerInt(player, Tarvo_mi_MoveState, &move_state);
    bool leave;
    if (move_state == kMoveHanging) {
        // Height is not compared while hanging; x and y are each tested with the wider tolerance
        // of 0.25.
        leave = !AI_EvalFunc_MATHFloatEqual_C(at.x, anchor.x, kHangingDrift) ||
                !AI_EvalFunc_MATHFloatEqual_C(at.y, anchor.y, kHangingDrift);
    } else {
        leave = !AI_EvalFunc_MATHVecEqual_C(&at, &anchor, kDrift);
    }

    // 4.
    AI_Instance* zone = CurrentZone(cam);
    if (zone && Int(zone, CameraZone_mi_IgnorePlayerMove)) {
        int32_t life = 0;
        if (player) Tarvo_fn_iGetLife(player, &life);
        // In such a zone drift alone is not enough: while life equals the stored value, leave is
        // cleared. A changed life does not set leave either, so both must have happened.
        if (Int(cam, Camera_mi_LifeAtExit) == life) leave = false;
        MATH_tdst_Vector& close_up = Vec(cam, Camera_mv_CloseUpSight);
        const MATH_tdst_Vector exit = Vec(cam, Camera_mv_ExitSight);
        // Camera_mv_CloseUpSight holds the exit sight of the frame before. If the two differ while
        // the stick rests, the sight is turned by the angle between them.
        if (!Pushed(x) && !Pushed(y) && !AI_VecEqual(&close_up, &exit)) {
            // The player turned: the look turns with him.
            const float a = AI_EvalFunc_MATHVecAngleSigned_C(&exit, &close_up, &kUp);
            MATH_tdst_Vector& sight = Vec(cam, Camera_mv_Sight);
            sight = ScaledTo(TurnAboutZ(sight, -a), 1.0f);
            AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
        }
        // Stored even while the stick is pushed, so a turn made meanwhile is not caught up in one
        // jump when the stick is let go.
        close_up = exit;
        const MATH_tdst_Vector head = Add(Vec(cam, Camera_mv_ActorAnchor), {0.0f, 0.0f, 1.5f});
        Camera_fn_PlaceAt(camera, &head);
    }

    // 5.
    if (leave) {
        if (player) {
            AI_EvalFunc_MSGSendId2_C(player, kViewEndType, kViewEndId, kViewEndParameter);
            const MATH_tdst_Vector sight = SightOf(camera);
            int32_t restarted = 0;
            Tarvo_fn_LeaveLedgeState(player, &sight, &restarted);
        }
        // These fields are written before the track is switched, and they stay set even if the
        // transition function is not found.
        Int(cam, Camera_mi_SubMode) = Camera_C_SubNormal;
        Int(cam, Camera_mi_TransitionType) = Camera_C_Trans_LeaveClose;
        Int(cam, Camera_mi_TransitionRequested) = 1;
        if (AI_Function* f = FunctionRef(g_cache.aul_Values[kTransition], Camera_C_Key_trk_Transition))
            AI_EvalFunc_AITrackSet_C(2, f);
        return AI_C_CodeCompiledEnd;
    }

    // 6.
    const int32_t* invert = CAM_pi_GameStateWord(g_cache.aul_Values[kGameState], GameState_mi_InvertCameraY);
    // A game state word that cannot be read is treated like a zero setting, and that is the case
    // that negates y.
    if (!invert || *invert == 0) y = -y;

    // 7-9.
    MATH_tdst_Vector look = SightOf(camera);
    float dt = 0.0f;
    Camera_fn_fGetRealFrameTime(camera, &dt);
    if (Pushed(x)) {
        // Only the flat part turns, so look.z keeps its value. With x at -1 and dt at 0.02 the
        // angle is 1.25 * -1 * 0.02 = -0.025 radians.
        const MATH_tdst_Vector flat = TurnAboutZ({look.x, look.y, 0.0f}, Camera_C_CloseViewLookSpeed * x * dt);
        look.x = flat.x;
        look.y = flat.y;
    }
    // The limits come from the zone, so without one the stick cannot raise or lower the look.
    if (Pushed(y) && zone) {
        const MATH_tdst_Vector flat{look.x, look.y, 0.0f};
        const float dot = look.x * flat.x + look.y * flat.y + look.z * flat.z;
        float p = AI_EvalFunc_MATHAcosSafe_C(std::clamp(dot, -1.0f, 1.0f));
        if (look.z < 0.0f) p = -p;
        // Each direction tests only its own limit, so a look already past one limit can still be
        // moved back.
        if ((y < 0.0f && p > Float(zone, CameraZone_mf_LookMinPitch) * kDegrees) ||
            (y >= 0.0f && p < Float(zone, CameraZone_mf_LookMaxPitch) * kDegrees)) {
            look.z += Camera_C_CloseViewLookSpeed * y * dt;
        }
    }

    // 10.
    MATH_tdst_Vector& sight = Vec(cam, Camera_mv_Sight);
    // Adding to z alone changes the length, so the look is scaled back to 1 before it is used.
    sight = ScaledTo(look, 1.0f);
    AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
    return AI_C_CodeCompiledEnd;
}
