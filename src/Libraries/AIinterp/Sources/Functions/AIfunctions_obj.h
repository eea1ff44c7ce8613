#pragma once
// The object script functions: placement and orientation, attaching and
// bones, copies, destruction, flags, activation and world moves. A table
// handler acts on the target object and resets the target pair; a direct
// body acts on its first argument. A handler or body given no object, or an
// object without the sub-record it uses, gives 0, null or the null vector
// (or the value its row names) and changes nothing. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

// ------------------------------------------------------------------ destroyed list
// The objects destroyed this frame, at most 200; later destroys of the
// frame still take effect, unrecorded.
constexpr uint32_t AI_C_DestroyedListSize = 200;
extern OBJ_tdst_GameObject* AI_gapst_DestroyedList[AI_C_DestroyedListSize];
extern uint32_t AI_gul_NbDestroyed;
// Empties the list: once a frame after the worlds' updates, and when a
// world list loads or a world is reinitialised.
void AI_DestroyedListReset();

namespace aiobj {

// The factor that spreads a move over the script event being played: the
// share of the event's duration that the current step spends in it; 1
// outside the event-track pass.
float SpreadFactor();
// True while the world update plays the world's event tracks.
bool InEventPass();
// The object's world matrix brought up to date from its father (one step,
// or the whole chain under a bone), and from its chain of fathers.
void RefreshFromFather(OBJ_tdst_GameObject* o);
void RefreshFromChain(OBJ_tdst_GameObject* o);
// The world matrix of a bone-chain member composed from the local matrices
// up to its chain's root, without reading or writing its stored matrix.
void ComposedBoneMatrix(OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out);
// Drops a link made at run time (not by the object's file): the object
// keeps its last world placement.
void RuntimeDetach(OBJ_tdst_GameObject* o);

}  // namespace aiobj

// ------------------------------------------------------------------ placement
AI_Node* AI_EvalFunc_OBJTranslate(AI_Node* node);
AI_Node* AI_EvalFunc_OBJPosGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJPosSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRotateLocal(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRotateLocalX(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRotateLocalY(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRotateLocalZ(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRotateWorld(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRotateWorldX(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRotateWorldY(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRotateWorldZ(AI_Node* node);
AI_Node* AI_EvalFunc_OBJSightSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJSightGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJPosGetFast(AI_Node* node);
AI_Node* AI_EvalFunc_OBJSightBankingSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJAxisXGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJAxisZGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJBankingSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJBankingSightSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJScaleSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJScaleGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJUniformScaleSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJUniformScaleGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLookAtObject(AI_Node* node);
AI_Node* AI_EvalFunc_OBJPosCopy(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMatrixCopy(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRotateAxis(AI_Node* node);
AI_Node* AI_EvalFunc_OBJSightAngleTo(AI_Node* node);
AI_Node* AI_EvalFunc_OBJInitialSightGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJDistanceSquared(AI_Node* node);
AI_Node* AI_EvalFunc_OBJDistanceSquaredXY(AI_Node* node);
AI_Node* AI_EvalFunc_OBJInitialMatrixRestore(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMove(AI_Node* node);
AI_Node* AI_EvalFunc_OBJSetMatrix(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLocalPosGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLocalSightGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLocalAxisXGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLocalAxisZGet(AI_Node* node);

void AI_EvalFunc_OBJTranslate_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v);
void AI_EvalFunc_OBJPosGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_OBJPosSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* p);
void AI_EvalFunc_OBJRotateLocal_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* angles);
void AI_EvalFunc_OBJRotateLocalX_C(OBJ_tdst_GameObject* o, float angle);
void AI_EvalFunc_OBJRotateLocalY_C(OBJ_tdst_GameObject* o, float angle);
void AI_EvalFunc_OBJRotateLocalZ_C(OBJ_tdst_GameObject* o, float angle);
void AI_EvalFunc_OBJRotateWorld_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* angles);
void AI_EvalFunc_OBJRotateWorldX_C(OBJ_tdst_GameObject* o, float angle);
void AI_EvalFunc_OBJRotateWorldY_C(OBJ_tdst_GameObject* o, float angle);
void AI_EvalFunc_OBJRotateWorldZ_C(OBJ_tdst_GameObject* o, float angle);
void AI_EvalFunc_OBJSightSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* sight);
void AI_EvalFunc_OBJSightGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_OBJPosGetFast_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_OBJSightBankingSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* sight,
                                      const MATH_tdst_Vector* banking);
void AI_EvalFunc_OBJAxisXGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_OBJAxisZGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_OBJBankingSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* banking);
void AI_EvalFunc_OBJBankingSightSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* banking,
                                      const MATH_tdst_Vector* sight);
void AI_EvalFunc_OBJLookAtObject_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);
void AI_EvalFunc_OBJPosCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);
void AI_EvalFunc_OBJMatrixCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);
void AI_EvalFunc_OBJRotateAxis_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* axis, float angle);
float AI_EvalFunc_OBJSightAngleTo_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, float cos_min, float range,
                                    int32_t flat);
void AI_EvalFunc_OBJInitialSightGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
float AI_EvalFunc_OBJDistanceSquared_C(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
float AI_EvalFunc_OBJDistanceSquaredXY_C(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
void AI_EvalFunc_OBJMove_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v);
void AI_EvalFunc_OBJSetMatrix_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
                                const MATH_tdst_Vector* x_axis, const MATH_tdst_Vector* sight,
                                const MATH_tdst_Vector* z_axis);

// ------------------------------------------------------------------ hierarchy and bones
AI_Node* AI_EvalFunc_OBJFatherGetFast(AI_Node* node);
AI_Node* AI_EvalFunc_OBJFatherSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJFatherDetach(AI_Node* node);
AI_Node* AI_EvalFunc_OBJTwoBoneIKFathers(AI_Node* node);
AI_Node* AI_EvalFunc_OBJTwoBoneIK(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLookAtPoint(AI_Node* node);
AI_Node* AI_EvalFunc_OBJBoneObjectSet(AI_Node* node);

OBJ_tdst_GameObject* AI_EvalFunc_OBJFatherGetFast_C(OBJ_tdst_GameObject* o);
// Attaching to the object itself or to one of its descendants is refused:
// the link stays as it was and the current father is returned.
OBJ_tdst_GameObject* AI_EvalFunc_OBJFatherSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* father);
void AI_EvalFunc_OBJFatherDetach_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJTwoBoneIK_C(OBJ_tdst_GameObject* end, OBJ_tdst_GameObject* middle, OBJ_tdst_GameObject* root,
                                float end_length, float middle_length);
void AI_EvalFunc_OBJLookAtPoint_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* target, float amount,
                                  uint32_t flags);
void AI_EvalFunc_OBJBoneObjectSet_C(OBJ_tdst_GameObject* o, int32_t bone, OBJ_tdst_GameObject* model);

// ------------------------------------------------------------------ state, lifecycle and worlds
AI_Node* AI_EvalFunc_OBJCreateCopy(AI_Node* node);
AI_Node* AI_EvalFunc_AIMe(AI_Node* node);
AI_Node* AI_EvalFunc_OBJ_Destroy(AI_Node* node);
AI_Node* AI_EvalFunc_OBJEventRun(AI_Node* node);
AI_Node* AI_EvalFunc_OBJStatusFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJStatusFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJControlWordGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJIdentityFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJControlBitsSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJControlBitsGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJExtFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJExtFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJControlBitsTest(AI_Node* node);
AI_Node* AI_EvalFunc_OBJControlBitsToggle(AI_Node* node);
AI_Node* AI_EvalFunc_OBJExtFlagsTest(AI_Node* node);
AI_Node* AI_EvalFunc_OBJCustomBitsSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJCustomBitsGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJControlByteSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJControlByteMark(AI_Node* node);
AI_Node* AI_EvalFunc_OBJIdentityFlagsTest(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLevelGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRangeGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJExtFlagsToggle(AI_Node* node);
AI_Node* AI_EvalFunc_OBJStatusFlag200000Set(AI_Node* node);
AI_Node* AI_EvalFunc_OBJStatusFlag400000Set(AI_Node* node);
AI_Node* AI_EvalFunc_OBJChildrenGet(AI_Node* node);
AI_Node* AI_EvalFunc_WORObjectIsInWorld(AI_Node* node);
AI_Node* AI_EvalFunc_OBJIdentityFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJControlByteGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJIgnore2(AI_Node* node);
AI_Node* AI_EvalFunc_OBJExtFlags2Set(AI_Node* node);
AI_Node* AI_EvalFunc_OBJExtValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJExtValueFromVolume(AI_Node* node);
AI_Node* AI_EvalFunc_OBJCobFlag2Get(AI_Node* node);
AI_Node* AI_EvalFunc_OBJPhysicsStep(AI_Node* node);
AI_Node* AI_EvalFunc_OBJIsDestroyed(AI_Node* node);
AI_Node* AI_EvalFunc_OBJTimeFactorSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJTimeFactorGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJWorldCopy(AI_Node* node);
AI_Node* AI_EvalFunc_OBJSameWorld(AI_Node* node);
AI_Node* AI_EvalFunc_OBJDeactivate(AI_Node* node);
AI_Node* AI_EvalFunc_OBJReactivate(AI_Node* node);
AI_Node* AI_EvalFunc_OBJWindGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJWorldReset(AI_Node* node);
AI_Node* AI_EvalFunc_OBJWorldSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJTextConsume(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMinusOneGet(AI_Node* node);

OBJ_tdst_GameObject* AI_EvalFunc_OBJCreateCopy_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
                                                 OBJ_tdst_GameObject* place);
OBJ_tdst_GameObject* AI_EvalFunc_AIMe_C();
// 6 when the object is the one whose script runs (the script must stop),
// else 1000.
int32_t AI_EvalFunc_OBJDestroy_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJEventRun_C(OBJ_tdst_GameObject* o, int32_t mode);
int32_t AI_EvalFunc_OBJStatusFlagsSet_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear);
int32_t AI_EvalFunc_OBJStatusFlagsGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJExtFlagsSet_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear);
int32_t AI_EvalFunc_OBJExtFlagsTest_C(OBJ_tdst_GameObject* o, uint32_t mask);
int32_t AI_EvalFunc_OBJCustomBitsSet_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear);
int32_t AI_EvalFunc_OBJCustomBitsGet_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_OBJIdentityFlagsTest_C(OBJ_tdst_GameObject* o, uint32_t mask);
int32_t AI_EvalFunc_OBJStatusFlag200000Set_C(OBJ_tdst_GameObject* o, int32_t on);
// 1 while an action of the object's kit plays on its first layer (animation
// flag 0x100); 0 for an object without animation data.
int32_t AI_EvalFunc_OBJActionStateGet_C(const OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJStatusFlag400000Set_C(OBJ_tdst_GameObject* o, int32_t on);
int32_t AI_EvalFunc_WORObjectIsInWorld_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJIdentityFlagsSet_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear);
void AI_EvalFunc_OBJExtFlags2Set_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear);
void AI_EvalFunc_OBJExtValueFromVolume_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_OBJCobFlag2Get_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJTimeFactorSet_C(OBJ_tdst_GameObject* o, float factor);
float AI_EvalFunc_OBJTimeFactorGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJWorldCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);
int32_t AI_EvalFunc_OBJSameWorld_C(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
void AI_EvalFunc_OBJDeactivate_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJReactivate_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJWindGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_OBJWorldReset_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJWorldSet_C(OBJ_tdst_GameObject* o, uint32_t key);
