#pragma once
// Father links, the matrix rules of a hierarchy and the world's per-frame
// hierarchy pass, and the order of the world's script table.
//
// A child's global matrix = its local matrix x its father's global matrix
// (MATH_MulMatrixMatrix (result, a, b) is a then b). A child under a bone
// takes its global matrix through the whole chain, since bones may not hold a
// fresh global matrix.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

// Chains are walked at most this deep, so that a cycle of father links made
// by bad data cannot hang the engine.
constexpr uint32_t OBJ_C_MaxHierarchyDepth = 1024;
// Bone objects of one skeleton visited at most.
constexpr uint32_t OBJ_C_MaxBones = 1024;

OBJ_tdst_GameObject* AI_EvalFunc_OBJFatherGet_C(OBJ_tdst_GameObject* o);
MATH_tdst_Matrix* OBJ_GetLocalMatrix(OBJ_tdst_GameObject* o);
// Follows current fathers while the object is both a child and a bone.
OBJ_tdst_GameObject* OBJ_GetBoneChainRoot(OBJ_tdst_GameObject* o);
// out = local(o) x local(father) x ... up the chain of children with fathers,
// then (with_root) x the global matrix of the first object that is not one.
// out is untouched for an object without father.
void OBJ_ComputeGlobalFromChain(OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out, int with_root);
void OBJ_ComputeGlobalWithLocal(OBJ_tdst_GameObject* o);
void* OBJ_ComputeLocalFromGlobal(OBJ_tdst_GameObject* o);
void OBJ_UpdateHierarchyRecursive(OBJ_tdst_GameObject* o);
void OBJ_RestoreInitialMatrix(OBJ_tdst_GameObject* o);
void OBJ_SetInitialPosition(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position);
void OBJ_SetInitialMatrix(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m);

// True when one of the object's current fathers (climbing until a bone or an
// object without link) is a bone.
bool OBJ_HasBoneAmongFathers(const OBJ_tdst_GameObject* o);

// The per-frame pass: every hierarchy child after all its fathers, each object
// at most once, fathers outside the table included.
void HIE_UpdateWorldHierarchy(WOR_tdst_World* world);
void HIE_UpdateBoneChainChildren(WOR_tdst_World* world);
// Empties dst and appends every object of src whose identity has a bit of
// the mask, with fresh cached flags.
void HIE_CollectByFlags(TAB_tdst_PFTable* dst, uint32_t mask, TAB_tdst_PFTable* src);
// Rebuilds the world's bone-chain children table from its hierarchy table.
void HIE_BuildBoneChainChildren(WOR_tdst_World* world);
// Orders a script table by ascending script order (0 to 254; 255 sorts as
// 254); the order inside one value is not defined.
void HIE_SortWorldByHierarchy(TAB_tdst_PFTable* script_table);
