#pragma once
// Interim stand-ins for the display's modifier passes, as the world and
// display code uses them.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct GraphicObject;
struct WindReceiver;
struct MATH_tdst_Vector;

// ------------------------------------------------------------------ skeletons, as the object functions use them
void ANI_ResetSkeletonBones(OBJ_tdst_GameObject* o);
// The bone table's default geometry index of bone n, -1 for none. The
// stand-in answers Interim_gi_BoneDefaultGeometry.
int32_t ANI_GetBoneDefaultGeometry(OBJ_tdst_GameObject* o, int32_t bone);
extern int32_t Interim_gi_BoneDefaultGeometry;
// Brings an animated object's pose to where the object stands now, before an
// effect draws it outside the world pass.
void ANI_ResetAnimation(OBJ_tdst_GameObject* o);



// ------------------------------------------------------------------ modifier noise
// The two-dimensional gradient noise is the modifiers' own.
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

// ------------------------------------------------------------------ modifier chains around drawing
// The fur-shell (surface sprites) modifier takes its owner object from a script: traced only.
struct MDF_tdst_Modifier;
void MDF_FurShells_SetParam(MDF_tdst_Modifier* m, OBJ_tdst_GameObject* other);
