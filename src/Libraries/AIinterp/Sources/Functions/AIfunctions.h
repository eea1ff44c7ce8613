#pragma once
// Table handlers of the script functions built so far (the shared stubs and
// the world functions) and the direct bodies that compiled code and the
// engine call. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

AI_Node* AI_EvalFunc_AddPortal(AI_Node* node);
AI_Node* AI_EvalFunc_Drop3(AI_Node* node);
AI_Node* AI_EvalFunc_GAMEResolveKey(AI_Node* node);
AI_Node* AI_EvalFunc_GFXDisplayValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXDisplayValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_RemovePortal(AI_Node* node);
AI_Node* AI_EvalFunc_StubA(AI_Node* node);
AI_Node* AI_EvalFunc_StubB(AI_Node* node);
AI_Node* AI_EvalFunc_StubC1(AI_Node* node);
AI_Node* AI_EvalFunc_StubC2(AI_Node* node);
AI_Node* AI_EvalFunc_StubD(AI_Node* node);
AI_Node* AI_EvalFunc_StubE(AI_Node* node);
AI_Node* AI_EvalFunc_StubEmptyText(AI_Node* node);
AI_Node* AI_EvalFunc_StubF(AI_Node* node);
AI_Node* AI_EvalFunc_StubG(AI_Node* node);
AI_Node* AI_EvalFunc_StubH(AI_Node* node);
AI_Node* AI_EvalFunc_StubI(AI_Node* node);
AI_Node* AI_EvalFunc_StubJ(AI_Node* node);
AI_Node* AI_EvalFunc_StubK(AI_Node* node);
AI_Node* AI_EvalFunc_StubL(AI_Node* node);
AI_Node* AI_EvalFunc_StubM(AI_Node* node);
AI_Node* AI_EvalFunc_StubN(AI_Node* node);
AI_Node* AI_EvalFunc_StubO(AI_Node* node);
AI_Node* AI_EvalFunc_StubOne(AI_Node* node);
AI_Node* AI_EvalFunc_StubP(AI_Node* node);
AI_Node* AI_EvalFunc_StubQ(AI_Node* node);
AI_Node* AI_EvalFunc_StubR(AI_Node* node);
AI_Node* AI_EvalFunc_StubS(AI_Node* node);
AI_Node* AI_EvalFunc_StubT(AI_Node* node);
AI_Node* AI_EvalFunc_StubText(AI_Node* node);
AI_Node* AI_EvalFunc_StubTextEmpty(AI_Node* node);
AI_Node* AI_EvalFunc_StubTextZero(AI_Node* node);
AI_Node* AI_EvalFunc_StubU(AI_Node* node);
AI_Node* AI_EvalFunc_StubV(AI_Node* node);
AI_Node* AI_EvalFunc_StubW(AI_Node* node);
AI_Node* AI_EvalFunc_StubX(AI_Node* node);
AI_Node* AI_EvalFunc_StubY(AI_Node* node);
AI_Node* AI_EvalFunc_StubZero(AI_Node* node);
AI_Node* AI_EvalFunc_WORActivate(AI_Node* node);
AI_Node* AI_EvalFunc_WORBackgroundColorGet(AI_Node* node);
AI_Node* AI_EvalFunc_WORBackgroundColorSet(AI_Node* node);
AI_Node* AI_EvalFunc_WORChange(AI_Node* node);
AI_Node* AI_EvalFunc_WORCurrentIndexGet(AI_Node* node);
AI_Node* AI_EvalFunc_WORDeactivate(AI_Node* node);
AI_Node* AI_EvalFunc_WORLoad(AI_Node* node);
AI_Node* AI_EvalFunc_WORObjectGet(AI_Node* node);
AI_Node* AI_EvalFunc_WORObjectsActivate(AI_Node* node);
AI_Node* AI_EvalFunc_WORObjectsDeactivate(AI_Node* node);
AI_Node* AI_EvalFunc_WORPairStore(AI_Node* node);
AI_Node* AI_EvalFunc_WORPlayerWorldKeyGet(AI_Node* node);
AI_Node* AI_EvalFunc_WORReinit(AI_Node* node);
AI_Node* AI_EvalFunc_WORStub(AI_Node* node);
AI_Node* AI_EvalFunc_Zero1(AI_Node* node);
// Direct bodies of the world functions.
WOR_tdst_World* AI_EvalFunc_WORActivate_C(int32_t n);
int32_t AI_EvalFunc_WORChange_C(uint32_t key);
int32_t AI_EvalFunc_WORRequestReload_C();
void AI_EvalFunc_WORObjectsDeactivate_C(int32_t n, uint32_t mask);
void AI_EvalFunc_WORObjectsActivate_C(int32_t n, uint32_t mask);
// Undoes the suspension of one object: clears its status 0x4000000, puts it
// back into world 0's active tables and thaws its modifiers. None is left
// alone.
void AI_EvalFunc_OBJActiveListRemove_C(OBJ_tdst_GameObject* o);
uint32_t AI_EvalFunc_GAMEResolveKey_C(uint32_t key);
int32_t AI_EvalFunc_AddPortal_C(OBJ_tdst_GameObject* o, uint32_t a, uint32_t b, const int32_t* list, int32_t count,
                                uint32_t e);
void AI_EvalFunc_RemovePortal_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_GFXDisplayValueSet_C(float value);
float AI_EvalFunc_GFXDisplayValueGet_C();
// The world's index among the active worlds, -1 when it is not active.
int32_t WOR_GetActiveWorldIndex(WOR_tdst_World* world);
