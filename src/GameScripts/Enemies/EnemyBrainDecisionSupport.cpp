/*
 * Gives the brain's code the script clock, the target and simple vector help, with null or zero
 * results for missing objects.
 */
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"

#include <cmath>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace ebd {

float Now() { return AI_EvalFunc_TIMEGet_C(); }
float FrameTime() { return AI_EvalFunc_TIMEFrameGet_C(); }

OBJ_tdst_GameObject* Target() { return Live(Ref(EnemyBrain_mo_Target)); }

bool TargetIsPlayer() {
    const uint32_t t = Ref(EnemyBrain_mo_Target);
    if (t == 1) return true;
    OBJ_tdst_GameObject* player = AI_EvalFunc_AIMainActorGet_C(0);
    return t != 0 && player && Live(t) == player;
}

MATH_tdst_Vector Position(OBJ_tdst_GameObject* o) {
    // Without an object the origin is returned, which callers cannot tell from a real place there.
    MATH_tdst_Vector p{};
    if (o) AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

MATH_tdst_Vector Normalised(const MATH_tdst_Vector& v) {
    const float n = std::sqrt(Dot(v, v));
    // The negated compare also catches a NaN length, and isfinite an overflowed one.
    if (!(n > 1e-20f) || !std::isfinite(n)) return {0.0f, 0.0f, 0.0f};
    return Scale(v, 1.0f / n);
}

}  // namespace ebd
