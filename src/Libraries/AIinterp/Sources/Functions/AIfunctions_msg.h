#pragma once
// Script messages: the five-message box of a game object (identity 0x8000),
// the timed-message queue that holds messages sent with a delay or to a full
// box, and the script functions 8050-8069 over them. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;

constexpr int AI_C_MessageBoxSlots = 5;

// Hangs on the extended record's pst_Msg: slots 0 to count - 1 in use,
// oldest first.
struct AI_MessageBox {
    AI_Message ast_Messages[AI_C_MessageBoxSlots];
    uint32_t ul_Count;
};
static_assert(sizeof(AI_MessageBox) == 264);

// The object's box, null without an extended record or a box.
AI_MessageBox* AI_pst_GetMessageBox(const OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ timed queue
// Engine start and close: makes and frees the queue.
void AI_CreateTimedMessageList();
void AI_DestroyTimedMessageList();
// Appends a copy of the message for the object, due after the delay in
// seconds of script time; nothing when the object has no box.
void AI_QueueTimedMessage(OBJ_tdst_GameObject* o, const AI_Message* message, float delay);
// Delivers the due messages (start of every script pass).
void AI_ProcessTimedMessages();
// Forgets every queued message whose target or sender is the object.
void AI_DropObjectMessages(OBJ_tdst_GameObject* o);
// Queued messages and the target of the i-th, head first (tests).
int AI_TimedMessageCount();
OBJ_tdst_GameObject* AI_TimedMessageTarget(int i);

// ------------------------------------------------------------------ direct bodies
AI_MessageBox* AI_EvalFunc_MSGSend_C(OBJ_tdst_GameObject* o, AI_Message* message);
void AI_EvalFunc_MSGSendId_C(OBJ_tdst_GameObject* o, int32_t type, int32_t id);
void AI_EvalFunc_MSGSendId2_C(OBJ_tdst_GameObject* o, int32_t type, int32_t id, int32_t parameter);
void AI_EvalFunc_MSGSendFull_C(OBJ_tdst_GameObject* o, int32_t type, OBJ_tdst_GameObject* sender,
                               OBJ_tdst_GameObject* second, const MATH_tdst_Vector* vector1,
                               const MATH_tdst_Vector* vector2, float value1, float value2, int32_t id,
                               int32_t parameter);
int32_t AI_EvalFunc_MSGHas_C(OBJ_tdst_GameObject* o, int32_t type, int32_t mask);
int32_t AI_EvalFunc_MSGFind_C(OBJ_tdst_GameObject* o, int32_t type, int32_t id);
AI_Message* AI_EvalFunc_MSGGet_C(OBJ_tdst_GameObject* o, int32_t i);
AI_Message* AI_EvalFunc_MSGTakeLast_C(OBJ_tdst_GameObject* o);
AI_Message* AI_EvalFunc_MSGRemove_C(OBJ_tdst_GameObject* o, int32_t i);
void AI_EvalFunc_MSGSendDelayed_C(OBJ_tdst_GameObject* o, const AI_Message* message, float delay);
void AI_EvalFunc_MSGSendSound_C(OBJ_tdst_GameObject* o, int32_t family, int32_t event, int32_t type, int32_t id);
void AI_EvalFunc_MSGBroadcast_C(AI_Message* message);
int32_t AI_EvalFunc_MSGCount_C(const OBJ_tdst_GameObject* o);
void AI_EvalFunc_MSGBoxEmpty_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_MSGBoxEnable_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_MSGClear_C(AI_Message* message);
// The message record the reading functions give when there is nothing to
// read (type 0).
AI_Message* AI_pst_SharedMessage();

// ------------------------------------------------------------------ handlers
AI_Node* AI_EvalFunc_MSGSend(AI_Node* node);
AI_Node* AI_EvalFunc_MSGTakeLast(AI_Node* node);
AI_Node* AI_EvalFunc_MSGBoxEmpty(AI_Node* node);
AI_Node* AI_EvalFunc_MSGBoxEnable(AI_Node* node);
AI_Node* AI_EvalFunc_MSGSendId(AI_Node* node);
AI_Node* AI_EvalFunc_MSGTakeType(AI_Node* node);
AI_Node* AI_EvalFunc_MSGSendFull(AI_Node* node);
AI_Node* AI_EvalFunc_MSGHas(AI_Node* node);
AI_Node* AI_EvalFunc_MSGGet(AI_Node* node);
AI_Node* AI_EvalFunc_MSGGetType(AI_Node* node);
AI_Node* AI_EvalFunc_MSGCount(AI_Node* node);
AI_Node* AI_EvalFunc_MSGSendAllOwner(AI_Node* node);
AI_Node* AI_EvalFunc_MSGOwnerSet(AI_Node* node);
AI_Node* AI_EvalFunc_MSGClear(AI_Node* node);
AI_Node* AI_EvalFunc_MSGSendSound(AI_Node* node);
AI_Node* AI_EvalFunc_MSGBroadcast(AI_Node* node);
AI_Node* AI_EvalFunc_MSGSendDelayed(AI_Node* node);
AI_Node* AI_EvalFunc_MSGSendId2(AI_Node* node);
AI_Node* AI_EvalFunc_MSGFind(AI_Node* node);
AI_Node* AI_EvalFunc_MSGRemove(AI_Node* node);
