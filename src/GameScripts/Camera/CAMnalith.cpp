/*
 * Answers whether the companion is near the middle of the close view, and moves the camera out of
 * that view through the transition track. Both procedures do nothing beyond clearing the result
 * unless the camera's sub-mode is 1.
 */
#include "GameScripts/Camera/CAMnalith.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

using namespace camaccess;

namespace {

constexpr int32_t kCloseView = 1;
constexpr float kBehindCamera = 2147399936.0f;

}  // namespace

void Camera_fn_bIsNalithOnScreen(OBJ_tdst_GameObject* camera, int32_t* out) {
    AI_ProcedureContext context(camera);
    *out = 0;
    AI_Instance* cam = Camera(camera);
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1);
    if (!cam || !companion || Int(cam, Camera_mi_SubMode) != kCloseView) return;
    // The head is taken as 1.5 units above the companion's position along z.
    const MATH_tdst_Vector head = Add(PositionOf(companion), {0.0f, 0.0f, 1.5f});
    // The limits applied to this point are strict: (0.5, 0.5) counts as on screen, (0.5, 0.25)
    // does not.
    MATH_tdst_Vector screen{};
    AI_EvalFunc_VIEWScreenProject_C(0, &head, &screen);
    if (screen.x >= kBehindCamera) return;
    *out = screen.x > 0.25f && screen.x < 0.75f && screen.y > 0.25f && screen.y < 0.75f ? 1 : 0;
}

void Camera_fn_LookAtNalith(OBJ_tdst_GameObject* camera) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_Function, Camera_C_Key_trk_Transition}};
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam || Int(cam, Camera_mi_SubMode) != kCloseView) return;
    // A missing player skips the message and the realignment, but the camera still leaves the
    // close view.
    if (OBJ_tdst_GameObject* player = AI_EvalFunc_AIMainActorGet_C(0)) {
        AI_Message m{};
        m.pst_Sender = camera;
        m.i_Type = 2;
        m.i_Id = 234;
        m.i_Param = 1;
        AI_EvalFunc_MSGSend_C(player, &m);
        const MATH_tdst_Vector sight = SightOf(camera);
        int32_t restarted = 0;
        Tarvo_fn_LeaveLedgeState(player, &sight, &restarted);
    }
    Camera_fn_SetPlayerVisible(camera, 1);
    // Clearing the sub-mode makes a repeated call return early. The type and the request are
    // stored before the transition function goes on track 2, so they are in place for its first
    // run.
    Int(cam, Camera_mi_SubMode) = 0;
    Int(cam, Camera_mi_TransitionType) = 3;
    Int(cam, Camera_mi_TransitionRequested) = 1;
    if (AI_Function* f = FunctionRef(cache.aul_Values[0], Camera_C_Key_trk_Transition)) AI_EvalFunc_AITrackSet_C(2, f);
}
