/*
 * Reads a stick of one pad from the Global object's variables and turns a raw axis value into a
 * signed strength that starts at the edge of the dead zone.
 */
#include "GameScripts/Camera/CAMsupervisorInput.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/GameFlow/GlobalLayout.h"

namespace {

const AI_tdst_KeyRef kRefs[] = {{AI_REF_GameObject, Global_C_ObjectKey}};
AI_tdst_RefCache<1> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

// The dead zone of every stick axis the camera reads.
constexpr float kDeadZone = 0.3f;

}  // namespace

MATH_tdst_Vector Camera_GetPadStick(int32_t stick, int32_t pad) {
    AI_ProcedureRefresh(g_cache, g_stamp);
    const int32_t offset = stick == Camera_C_CamStick ? Global_mv_CamStick : Global_mv_MoveStick;
    AI_Instance* global = camaccess::VarsOfReference(g_cache.aul_Values[0], Global_gst_Layout.ul_BufferSize);
    if (!global || pad < 0 || pad >= Global_C_PadCount) return camaccess::kNull;
    const MATH_tdst_Vector v = camaccess::At<MATH_tdst_Vector>(global, offset, pad);
    return {v.x, v.y, 0.0f};
}

float Camera_StickStrength(float axis) {
    const float a = std::fabs(axis);
    // The negated test also catches NaN, which fails every comparison. An axis of -0.65 passes and
    // gives (0.65 - 0.3) / 0.7 = 0.5, returned as -0.5.
    if (!(a >= kDeadZone)) return 0.0f;
    const float s = (a - kDeadZone) / (1.0f - kDeadZone);
    return axis < 0.0f ? -s : s;
}
