#pragma once
// The hero's feet and hands set on the ground and on grips: the foot and
// hand target objects of his skeleton, which carry two-bone IK chains, are
// moved each frame by the body-effect tracks (tracks 1 and 4 in his
// variable set). Main thread, script pass.

#include <cstdint>

struct OBJ_tdst_GameObject;

// The feet on the ground under them, the pelvis lowered by the height
// between them, footprints; without a mode the feet go back to their
// animation. A foot whose target object or chain is missing is skipped.
void Tarvo_fn_UpdateFootTargets(OBJ_tdst_GameObject* hero);
// The hands on their grips; without a mode back to their animation.
void Tarvo_fn_UpdateHandTargets(OBJ_tdst_GameObject* hero);

// Track functions without a key in the data: the project gives them these.
constexpr uint32_t Tarvo_C_Key_trk_Cosmetics = 0x04001300u;
constexpr uint32_t Tarvo_C_Key_trk_HandTargets = 0x04001301u;
// Feet, hands, glow, the hold effect on bone 4, sparks.
int32_t Tarvo_trk_Cosmetics();
// The hand-target objects kept on their stored grips.
int32_t Tarvo_trk_HandTargets();
