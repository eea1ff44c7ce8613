#pragma once
// Skeleton copies between objects (13017, 13018) and the placing of the
// objects of the two-bone IK chains (15900-15902). Main thread only.

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Places the object and re-solves its limited two-bone chain, when it has one.
void AI_EvalFunc_MDFTwoBoneIKPosSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position);
void AI_EvalFunc_ANIBonePosSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* bone, const MATH_tdst_Vector* position);
// The position of the chain's end pose; (0, 0, 0) without the modifier.
void AI_EvalFunc_MDFTwoBoneIKVectorGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);

AI_Node* AI_EvalFunc_ANISkeletonBonesCopy(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBoneGroupCopy(AI_Node* node);
AI_Node* AI_EvalFunc_MDFTwoBoneIKPosSet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBonePosSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFTwoBoneIKVectorGet(AI_Node* node);
