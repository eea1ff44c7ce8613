/*
 * Makes her react to the player's closeness: she steps out of his way, makes a remark or exchanges
 * lines with him. The proximity update chooses: when a bump or a player above or below her calls
 * for a step aside it returns at once, and the call-out timers stand still for that frame.
 * Otherwise it advances the call-out and then tries the remark if its window is open. The timers
 * add the frame time, so the update has to run once a frame.
 */
#include "GameScripts/Companion/NALreactions.h"

#include <cmath>

#include "GameScripts/Camera/CAMnalith.h"
#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALface.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

using namespace nalith;

namespace {

constexpr int32_t kBump = 1024;

bool QueueEmpty() { return AI_EvalFunc_SNDVoiceQueueIsEmpty_C() != 0; }

OBJ_tdst_GameObject* Ray(const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray) {
    if (IsNull(ray)) return nullptr;
    return AI_EvalFunc_COLRayCast_C(Me(), &from, &ray, -1, 0, 0, 1);
}

bool SeenClose() {
    OBJ_tdst_GameObject* camera = Camera();
    OBJ_tdst_GameObject* player = Player();
    if (!camera || !player) return false;
    int32_t on_screen = 0;
    Camera_fn_bIsNalithOnScreen(camera, &on_screen);
    return on_screen && Length(Sub(Position(player), Position(Me()))) < 8.0f;
}

void LookAtHer() {
    if (OBJ_tdst_GameObject* camera = Camera()) Camera_fn_LookAtNalith(camera);
}

}  // namespace

void Nalith_fn_bCanTalkToTarvo(OBJ_tdst_GameObject* companion, int32_t* out, float distance, int32_t need_sight,
                               float eye_height) {
    AI_ProcedureContext context(companion);
    *out = 0;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* player = Player();
    if (!me || !player) return;
    const MATH_tdst_Vector from = Add(Position(player), {0.0f, 0.0f, eye_height});
    const MATH_tdst_Vector to = Add(Position(me), {0.0f, 0.0f, 0.75f});
    if (!(Length(Sub(Position(player), Position(me))) < distance)) return;
    if (need_sight) {
        const MATH_tdst_Vector ray = Sub(to, from);
        // The cast runs on the camera object, so without a camera the sight test fails. Anything
        // met before her makes the hit differ from her and fails it too.
        OBJ_tdst_GameObject* camera = Camera();
        if (IsNull(ray) || !camera) return;
        if (AI_EvalFunc_COLRayCast_C(camera, &from, &ray, -1, 0, 0, 1) != me) return;
    }
    *out = 1;
}

void Nalith_fn_StepAside(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine() || Int(Nalith_mi_State) == 4 || !Int(Nalith_mi_ReactionsEnabled)) return;
    const int32_t action = Action();
    // 95 is the action this procedure itself sets, so a step already under way is not started
    // over.
    if (action == 2 || action == 89 || action == 95) return;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* player = Player();
    if (!player) return;
    const MATH_tdst_Vector here = Position(me);
    const MATH_tdst_Vector d = Normalised(Horizontal(Sub(Position(player), here)));
    if (IsNull(d)) return;
    const MATH_tdst_Vector n = Normalised(Cross(kUp, d));
    // Tries straight back, then the two sides, and takes the first that passes; if none does she
    // stays. With the player towards +x and kUp along +z these are -x, +y and -y.
    for (const MATH_tdst_Vector& c : {Scale(d, -1.0f), n, Scale(n, -1.0f)}) {
        // The way must be clear from 0.41 to 1.91 units out, at 0.75 above her position. The
        // second ray drops 1.5 from the far end, so ground down to 0.75 below her level is
        // accepted.
        const MATH_tdst_Vector s = Add(Add(here, Scale(c, 0.41f)), {0.0f, 0.0f, 0.75f});
        const MATH_tdst_Vector along = Scale(c, 1.5f);
        if (Ray(s, along)) continue;
        if (!Ray(Add(s, along), {0.0f, 0.0f, -1.5f})) continue;
        Vec(Nalith_mv_TurnFromSight) = Sight(me);
        Vec(Nalith_mv_Direction) = c;
        SetAction(95);
        Float(Nalith_mf_TurnStart) = Now();
        Int(Nalith_mi_Turning) = 1;
        return;
    }
}

void Nalith_fn_UpdatePlayerProximity(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* player = Player();
    int32_t ignored = 0;
    if (player && AI_EvalFunc_COLReportTest_C(me, kBump) && AI_EvalFunc_COLReportOtherObjectGet_C(me, kBump) == player) {
        Nalith_fn_StepAside(me, &ignored);
        return;
    }
    if (player) {
        const MATH_tdst_Vector offset = Sub(Position(player), Position(me));
        const float h = Length(Horizontal(offset));
        // A player beside her at her own height does not count: 0.4 aside and 2.0 up makes her
        // move, 0.4 aside and level does not.
        if (h < 1.5f && (offset.z > 1.75f || offset.z < -0.5f)) {
            Nalith_fn_StepAside(me, &ignored);
            return;
        }
    }
    Nalith_fn_UpdateCallOut(me);
    const float now = Now();
    if (Float(Nalith_mf_RemarkWindow) != 0.0f && now - Float(Nalith_mf_RemarkWindowStart) < 3.0f &&
        now - Float(Nalith_mf_LastProximityRemark) >= 5.0f) {
        int32_t can = 0;
        Nalith_fn_bCanTalkToTarvo(me, &can, 5.0f, 1, 1.5f);
        if (can) {
            // The window closes and the time is noted even if the queue is busy, so the remark is
            // then lost, not put off. While he is out of range or sight the window stays open and
            // the test repeats until the 3 seconds are over.
            if (QueueEmpty()) Say(7, 0, 1.0f, 3.0f);
            Float(Nalith_mf_RemarkWindow) = 0.0f;
            Float(Nalith_mf_LastProximityRemark) = now;
        }
    }
}

void Nalith_fn_UpdateCallOut(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    const bool seen = SeenClose();
    float& seen_time = Float(Nalith_mf_TimeSeenClose);
    float& unseen_time = Float(Nalith_mf_TimeUnseen);
    if (seen) {
        unseen_time = 0.0f;
        seen_time += dt;
    } else {
        seen_time = 0.0f;
        unseen_time += dt;
    }
    const int32_t bank = Int(Nalith_mi_VoiceBank);
    // Banks outside 1 to 6 fall in no group: the states still advance for them, but after the
    // opening line nothing more is said.
    const bool first = bank == 1 || bank == 2, second = bank == 3 || bank == 4, third = bank == 5 || bank == 6;
    int32_t& state = Int(Nalith_mi_CallOutState);
    // State 0 waits for 5 seconds of close view, 1 for 8 more or for the view to be lost, 2 for
    // 1.5 seconds of renewed view, and 3 rests. A state moves on even when the queue was busy and
    // its lines were skipped. After 30 seconds unseen any state goes back to 0.
    switch (state) {
        case 0:
            if (seen_time > 5.0f) {
                if (QueueEmpty()) {
                    Say(1, 0, 0.1f, 1.0f);
                    if (third) PlayerSays(0, 0, 1.0f);
                }
                seen_time = 0.0f;
                state = 1;
            }
            break;
        case 1:
            if (!seen && Int(Nalith_mi_SeenLastFrame)) {
                if (first && QueueEmpty()) PlayerSays(0, 0, 1.0f);
                seen_time = 0.0f;
                state = 2;
            }
            if (seen_time > 8.0f) {
                if (first || second) {
                    if (QueueEmpty()) {
                        Say(3, 0, 0.1f, 1.0f);
                        PlayerSays(2, 0, 0.1f);
                    }
                    if (first) LookAtHer();
                } else if (third && QueueEmpty()) {
                    Nalith_fn_StartTalkFace(Me(), 1.0f);
                    PlayerSays(2, 0, 0.1f);
                    AI_EvalFunc_SNDVoicePlay_C(Me(), bank, 3, 0, 0.1f);
                }
                state = 3;
            }
            break;
        case 2:
            if (seen_time > 1.5f) {
                if (first || second) {
                    if (QueueEmpty()) {
                        Say(3, 0, first ? 0.1f : 1.0f, 1.0f);
                        PlayerSays(2, 0, 0.1f);
                    }
                    LookAtHer();
                } else if (third && QueueEmpty()) {
                    PlayerSays(2, 0, 0.1f);
                    AI_EvalFunc_SNDVoicePlay_C(Me(), bank, 3, 0, 0.1f);
                }
                state = 3;
            }
            break;
        default: break;
    }
    if (unseen_time > 30.0f) state = 0;
    // Written after the switch, which needs the last frame's value to notice the moment the view
    // is lost.
    Int(Nalith_mi_SeenLastFrame) = seen ? 1 : 0;
}

// Opening the window again restarts its 3 seconds, but the 5 seconds between two remarks still
// hold.
int32_t Nalith_trk_StartRemarkWindow() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    Float(Nalith_mf_RemarkWindow) = 1.0f;
    Float(Nalith_mf_RemarkWindowStart) = Now();
    return AI_C_CodeCompiledEnd;
}
