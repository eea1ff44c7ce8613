#pragma once
// Objects that work with the companion: a face object held at her head, and
// objects she can be ordered to, listed with the combat director. The
// procedures take the object first; the tracks run as it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Function keys of the tracks.
constexpr uint32_t CompanionHold_C_Key_trk_Release = 0x64008CA4u;  // entry 667
constexpr uint32_t CompanionHold_C_Key_trk_Attach = 0x64008CA5u;   // entry 668
constexpr uint32_t CompanionTarget_C_Key_trk_Leave = 0x64000504u;  // entry 680
constexpr uint32_t CompanionTarget_C_Key_trk_Join = 0x64000505u;   // entry 681

// With the companion and her head object: the object becomes the head's
// child, facing along it at its origin, and her face object.
void fn_AttachAsCompanionFace(OBJ_tdst_GameObject* o);
// The object leaves its father; the companion (when she exists) has no face
// object any more.
void fn_DetachCompanionFace(OBJ_tdst_GameObject* o);

int32_t CompanionHold_trk_Release();
int32_t CompanionHold_trk_Attach();
// The running object joins (leaves) the combat director's ten-slot list of
// objects the companion may be ordered to; leaving also clears it from her
// destination and interaction.
int32_t fn_JoinCompanionTargets();
int32_t fn_LeaveCompanionTargets();
