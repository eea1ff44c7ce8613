#include "GameScripts/Director/MatrixLayout.h"

#include <cmath>

#include "GameScripts/Director/ActorDirectorAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace actordirector;

namespace {
constexpr float kTwoPi = 6.2831855f;
}  // namespace

void MatrixLayout_AddActor(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = -1;
    const Vars d(director);
    if (!d) return;
    const uint32_t ref = RefOf(actor);
    if (ref == 0) AI_DiagError("Invalid Actor");
    if (const int32_t t = TargetIndex(d, ref); t >= 0) {
        *out = t;
        return;
    }
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        if (Resolved(d.Target(t)) != 0) continue;
        d.Target(t) = ref;
        float& angle = d.F(ActorDirector_mf_RingAngle + 4 * t);
        angle = std::fmod(d.F(ActorDirector_mf_RingSpeed + 4 * t) * kTwoPi * AI_EvalFunc_TIMEFrameGet_C() + angle,
                          kTwoPi);
        *out = t;
        return;
    }
    AI_DiagError("No more place in array");
}

void MatrixLayout_RemoveActor(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    const uint32_t ref = RefOf(actor);
    if (ref == 0) {
        AI_DiagError("AI Error: Invalid Actor to search for");
        return;
    }
    const int32_t t = TargetIndex(d, ref);
    if (t < 0) return;
    for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
        OBJ_tdst_GameObject* holder = Live(d.Holder(s, t));
        if (!holder) continue;
        AI_Message m{};
        m.pst_Sender = director;
        m.pst_Object2 = actor;
        m.i_Type = 2;
        m.i_Id = 557;
        AI_EvalFunc_MSGSend_C(holder, &m);
    }
    d.Target(t) = 0;
}
