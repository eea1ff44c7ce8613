#pragma once
// The object side of skeletons: the per-frame pose step that evaluates an
// animated object's layers and stores every bone's matrix relative to its
// owner in the owner's attached matrices, the display of the bones, and a
// look-at that turns the head and neck bones toward a target within limits.
// The animation data, layers and the bone update belong to the animation
// subsystem. Main thread.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

// Bone status bit: the animation does not place the bone's global matrix.
constexpr uint32_t ANI_C_BoneStatus_Frozen = 0x80000000u;
// Look-at: calls that turn the bones back before the look-at rests.
constexpr uint8_t ANI_C_LookAtReturnCalls = 5;
constexpr float ANI_C_LookAtReturnRate = 0.4f;

// The pose step of one animated object (the skeleton pass of the world update).
void ANI_UpdateSkeletonPose(OBJ_tdst_GameObject* o);
// Evaluates the active layers onto the bones.
void ANI_ApplyLayersToBones(OBJ_tdst_GameObject* o);
// out = the bone's matrix relative to its owner; with apply the bone's
// global matrix follows (unless the bone's status bit 31 freezes it).
void ANI_ComputeBoneInOwner(OBJ_tdst_GameObject* bone, OBJ_tdst_GameObject* owner, MATH_tdst_Matrix* out,
                            int apply);
// Draws the bones of an animated object (display pass).
void ANI_DrawSkeletonBones(OBJ_tdst_GameObject* o);

// Limits of a look-at in radians.
struct ANI_tdst_LookAtLimits {
    float f_HeadYawMin, f_HeadYawMax;
    float f_NeckYawMin, f_NeckYawMax;
    float f_PitchMin, f_PitchMax;
    float f_PitchOffset;  // by type; added to the pitch toward a target
};
ANI_tdst_LookAtLimits ANI_LookAtLimits(int type, int free_limits);

// Turns the head (bone 0) and neck (bone 1) toward the target at the rate,
// while the current action allows it; otherwise back toward their neutral
// direction for a few calls.
void ANI_LookAtTarget(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* target, float rate, int type,
                      int limit_fallback, int free_limits, int same_yaw, int keep_yaw);

// The signed angle from a to b about the vertical axis, in [-pi, pi].
float OBJ_HorizontalAngle(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
// The difference of the elevations of a and b, folded into [-pi/2, pi/2].
float OBJ_VerticalAngle(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
