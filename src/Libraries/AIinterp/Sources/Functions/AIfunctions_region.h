#pragma once
// Object groups, regions and visibility: functions over every member of an
// object's group, the region table (objects registered as regions collect
// the scripted objects standing inside them, kept up to date once a frame
// by the script pass) and the marking of a group's members as visible from
// a camera through a list of blocker objects. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;

// The table has room for 50 regions of 100 members; a registration beyond
// it gives -1 and an object that finds its region full stays outside it.
constexpr int32_t AI_C_MaxRegions = 50;
constexpr int32_t AI_C_MaxRegionMembers = 100;
constexpr uint16_t AI_C_NoRegion = 0xFFFF;

extern int32_t AI_gi_NbRegions;
extern OBJ_tdst_GameObject* AI_gapst_Regions[AI_C_MaxRegions];
extern int32_t AI_gai_RegionMemberCount[AI_C_MaxRegions];
extern OBJ_tdst_GameObject* AI_gapst_RegionMembers[AI_C_MaxRegions][AI_C_MaxRegionMembers];

// The object's region slot and member slot (0xFFFF for none; 0xFFFF also
// without extended record).
uint16_t AI_RegionSlotOf(const OBJ_tdst_GameObject* o);
uint16_t AI_MemberSlotOf(const OBJ_tdst_GameObject* o);

// World-list load and world reinitialisation: the table is emptied.
void AI_RegionRegistryClear();
// An object being removed leaves its region.
void AI_ObjectRegistryRemove(OBJ_tdst_GameObject* o);
// The per-frame assignment of a scripted object to the first region whose
// bounding volume holds its position.
void AI_RegionAssign(OBJ_tdst_GameObject* o);

void AI_EvalFunc_OBJChildrenStatusSet_C(OBJ_tdst_GameObject* o, int32_t on);
void AI_EvalFunc_OBJChildrenStatus400000Set_C(OBJ_tdst_GameObject* o, int32_t on);
void AI_EvalFunc_OBJChildrenFlagSet_C(OBJ_tdst_GameObject* o, int32_t region, int32_t on);
int32_t AI_EvalFunc_OBJRegister_C(OBJ_tdst_GameObject* o, int32_t flag);
// blockers: object words (engine addresses) ended by 0; at most `room`
// words are read.
void AI_EvalFunc_OBJChildrenVisible_C(OBJ_tdst_GameObject* o, const uint32_t* blockers, int32_t room,
                                      int32_t view, int32_t region);
void AI_EvalFunc_OBJChildrenReset_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJUnregister_C(OBJ_tdst_GameObject* o);
// The object's index in the registry; -1 when it is not registered.
int32_t AI_EvalFunc_OBJRegistryFind_C(const OBJ_tdst_GameObject* o);

AI_Node* AI_EvalFunc_OBJChildrenStatusSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJChildrenStatus400000Set(AI_Node* node);
AI_Node* AI_EvalFunc_OBJChildrenFlagSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRegister(AI_Node* node);
AI_Node* AI_EvalFunc_OBJChildrenVisible(AI_Node* node);
AI_Node* AI_EvalFunc_OBJChildrenReset(AI_Node* node);
AI_Node* AI_EvalFunc_OBJUnregister(AI_Node* node);
