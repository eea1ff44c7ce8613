#pragma once
// What the enemy brain's decision code shares: its variables at their layout
// offsets in the running instance, array elements past their headers, the
// script clock, the action-code fields and the references it keeps.

#include <cstdint>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace ebd {

using aivars::Elem;
using aivars::Elem2;
using aivars::Float;
using aivars::Int;
using aivars::Ref;
using aivars::Var;
using aivars::Vec;

// Whether the running instance has a variable buffer (a procedure given an
// object of another model without one reads nothing).
inline bool HasVars() { return AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer; }

// Array sizes of the model's tables.
constexpr int32_t kActionListSize = 220;
constexpr int32_t kAttackCount = 10;
constexpr int32_t kAttackHistoryRows = 11;
constexpr int32_t kWaitCount = 3;

// Action-code fields.
constexpr int32_t kStatusAttack = 0x2000000;
constexpr int32_t kStatusPlay = 0x4000000;
constexpr int32_t kStatusHold = 0x8000000;
constexpr int32_t kRestart = int32_t(0x80000000u);
inline int32_t ActionNumber(int32_t code) { return code & 0xffff; }
inline int32_t Priority(int32_t code) { return code & 0xf0000; }
inline int32_t StatusByte(int32_t code) { return int32_t(uint32_t(code) & 0xff000000u); }

float Now();
float FrameTime();

// The object a kept reference names now (0 and a gone object give null).
inline OBJ_tdst_GameObject* Live(uint32_t reference) { return AI_pst_LiveObject(reference); }
// The target variable's object, when it is still there.
OBJ_tdst_GameObject* Target();
// Whether the target reference is the player (code 1 or main actor 0).
bool TargetIsPlayer();

MATH_tdst_Vector Position(OBJ_tdst_GameObject* o);
inline MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline bool IsZero(const MATH_tdst_Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
// The unit vector along v; the null vector (and one too small to scale)
// stays null.
MATH_tdst_Vector Normalised(const MATH_tdst_Vector& v);

}  // namespace ebd
