// Script messages: boxes, the timed-message queue and the functions 8050-8069.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

#include <cstring>
#include <list>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

// Stores script messages in fixed-size boxes that hang off game objects, and keeps one global list
// for messages that wait. Every delivery goes through AI_EvalFunc_MSGSend_C, which appends to the
// target's box or, when the box is full, puts the message in the timed list;
// AI_ProcessTimedMessages later feeds due entries back through the same function. The handlers pop
// their arguments from the script stack, last argument first and target object last, and leave the
// work to the direct bodies. Lookups hand out pointers into a box or to one shared message, so a
// result holds only until that storage is next written.
#define AI_C_SrcMsg "AIfunctions_msg"

using namespace aiargs;

namespace {

// A message waiting for its due time, or delivered and kept a while.
struct TimedMessage {
    // A plain pointer that the list does not own; AI_DropObjectMessages has to run before the
    // object's memory goes away.
    OBJ_tdst_GameObject* pst_Target;
    // A copy, so the sender may reuse or clear its own message once it is queued.
    AI_Message st_Message;
    int64_t ll_Due;        // script-clock microseconds
    int64_t ll_QueueTime;  // when it was queued
    // Set on delivery and cleared again whenever the clock reads earlier than the due time.
    int32_t i_Delivered;
};

// Created on first use through Timed() and null again after AI_DestroyTimedMessageList, so
// functions that only read it test for null instead of creating it.
std::list<TimedMessage>* g_timed = nullptr;

// A full box lets a due message wait this long before it is dropped.
constexpr int64_t kFullBoxPatience = 5000000;
// A delivered message stays queued this long after its due time, so that a
// clock going back before it delivers it again.
constexpr int64_t kDeliveredRetention = 13000000;

// Fallback result of failed lookups and the carrier of a removed message. The next such call
// overwrites it, so a caller that needs the content longer must copy it.
AI_Message g_shared{};
OBJ_tdst_GameObject* g_owner = nullptr;

std::list<TimedMessage>& Timed() {
    if (!g_timed) g_timed = new std::list<TimedMessage>;
    return *g_timed;
}

int64_t Now() { return static_cast<int64_t>(AI_TimeGetMicroseconds()); }

// Resets only the type; the other fields keep what the last use left there, so a caller must test
// the type before reading them.
AI_Message* SharedWithType0() {
    g_shared.i_Type = 0;
    return &g_shared;
}

// The sender starts as the object whose script is running; fields not set here stay
// value-initialised.
AI_Message Make(int32_t type, int32_t id, int32_t parameter) {
    AI_Message m{};
    m.pst_Sender = AI_gpst_CurrentGameObject;
    m.i_Type = type;
    m.i_Id = id;
    m.i_Param = parameter;
    return m;
}

// The first message of that type, -1 when none.
int32_t FirstOfType(const AI_MessageBox* box, int32_t type) {
    // A null box ends the loop at once, and the slot limit guards the array should the count ever
    // exceed it.
    for (uint32_t i = 0; box && i < box->ul_Count && i < AI_C_MessageBoxSlots; ++i) {
        if (box->ast_Messages[i].i_Type == type) return static_cast<int32_t>(i);
    }
    return -1;
}

uint32_t Count(const AI_MessageBox* box) {
    return box ? (box->ul_Count < AI_C_MessageBoxSlots ? box->ul_Count : AI_C_MessageBoxSlots) : 0;
}

}  // namespace

// Null when the object, its extended part or the box is absent. A non-null result therefore also
// proves that pst_Extended can be dereferenced.
AI_MessageBox* AI_pst_GetMessageBox(const OBJ_tdst_GameObject* o) {
    if (!o || !o->pst_Extended) return nullptr;
    return static_cast<AI_MessageBox*>(o->pst_Extended->pst_Msg);
}

AI_Message* AI_pst_SharedMessage() { return &g_shared; }

// ------------------------------------------------------------------ timed queue
void AI_CreateTimedMessageList() { Timed().clear(); }

// The remembered owner goes with the list. Queueing afterwards is still possible, since Timed()
// builds a new list.
void AI_DestroyTimedMessageList() {
    delete g_timed;
    g_timed = nullptr;
    g_owner = nullptr;
}

// The delay is in seconds: 1.5 gives a due time 1500000 microseconds from now, and zero makes the
// message due at the next processing pass. Without a box or a message nothing is queued.
void AI_QueueTimedMessage(OBJ_tdst_GameObject* o, const AI_Message* message, float delay) {
    if (!AI_pst_GetMessageBox(o) || !message) return;
    const int64_t now = Now();
    // Whole microseconds in 64 bits: a float of the clock would lose
    // milliseconds after a few hours of play.
    const int64_t due = now + static_cast<int64_t>(static_cast<double>(delay) * 1000000.0);
    Timed().push_back({o, *message, due, now, 0});
}

void AI_ProcessTimedMessages() {
    if (!g_timed) return;
    const int64_t now = Now();
    for (auto it = g_timed->begin(); it != g_timed->end();) {
        // Taken before any erase; erasing from a std::list invalidates only the erased iterator,
        // so this one stays usable.
        const auto next = std::next(it);
        TimedMessage& t = *it;
        // The clock has gone back before the due time, so a message already delivered is armed
        // again.
        if (t.ll_Due > now) t.i_Delivered = 0;
        // The clock now stands before the moment of queueing, so on this timeline the message has
        // not been sent yet and is discarded.
        if (t.ll_QueueTime > now) {
            g_timed->erase(it);
        } else if (now >= t.ll_Due && !t.i_Delivered) {
            const AI_MessageBox* box = AI_pst_GetMessageBox(t.pst_Target);
            // Room is checked first because AI_EvalFunc_MSGSend_C would answer a full box by
            // queueing a second copy.
            if (box && box->ul_Count < AI_C_MessageBoxSlots) {
                AI_EvalFunc_MSGSend_C(t.pst_Target, &t.st_Message);
                t.i_Delivered = 1;
            } else if (now - t.ll_Due > kFullBoxPatience) {
                // Due at 10 s with the box still full: the entry is retried on each pass and
                // dropped once the clock is past 15 s.
                g_timed->erase(it);
            }
        } else if (t.i_Delivered && t.ll_Due < now - kDeliveredRetention) {
            // Due at 10 s and delivered: the entry leaves once the clock is past 23 s.
            g_timed->erase(it);
        }
        it = next;
    }
}

// Removes entries addressed to the object as well as those it sent, since both hold a reference to
// it. The owner is forgotten even when no list exists.
void AI_DropObjectMessages(OBJ_tdst_GameObject* o) {
    if (g_owner == o) g_owner = nullptr;
    if (!g_timed || !o) return;
    g_timed->remove_if(
        [o](const TimedMessage& t) { return t.pst_Target == o || t.st_Message.pst_Sender.get() == o; });
}

// Includes delivered entries that are still being retained.
int AI_TimedMessageCount() { return g_timed ? static_cast<int>(g_timed->size()) : 0; }

// The index follows the order of queueing, not of due times, and each call walks the list from its
// start.
OBJ_tdst_GameObject* AI_TimedMessageTarget(int i) {
    if (!g_timed || i < 0 || i >= AI_TimedMessageCount()) return nullptr;
    return std::next(g_timed->begin(), i)->pst_Target;
}

// ------------------------------------------------------------------ direct bodies
AI_MessageBox* AI_EvalFunc_MSGSend_C(OBJ_tdst_GameObject* o, AI_Message* message) {
    AI_MessageBox* box = AI_pst_GetMessageBox(o);
    // A target that is not live or lacks the message flag gets nothing. The box is returned
    // whether the message was stored, queued or refused, so the result does not tell which
    // happened.
    if (!box || !message || !(o->ul_StatusFlags & OBJ_C_StatusFlag_Live) ||
        !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Msg)) {
        return box;
    }
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) o->pst_Extended->uw_CustomFlags &= ~0x4000u;
    // Writes into the caller's message, so the sender filled in here stays set if the same message
    // is sent again.
    if (!message->pst_Sender.address()) message->pst_Sender = AI_gpst_CurrentGameObject;
    if (box->ul_Count >= AI_C_MessageBoxSlots) {
        // Zero delay makes it due at once; AI_ProcessTimedMessages then retries until a slot frees
        // up or its patience runs out.
        AI_QueueTimedMessage(o, message, 0.0f);
    } else {
        box->ast_Messages[box->ul_Count] = *message;
        box->ul_Count += 1;
    }
    return box;
}

void AI_EvalFunc_MSGSendId_C(OBJ_tdst_GameObject* o, int32_t type, int32_t id) {
    AI_EvalFunc_MSGSendId2_C(o, type, id, 0);
}

void AI_EvalFunc_MSGSendId2_C(OBJ_tdst_GameObject* o, int32_t type, int32_t id, int32_t parameter) {
    if (!AI_pst_GetMessageBox(o)) return;
    AI_Message m = Make(type, id, parameter);
    AI_EvalFunc_MSGSend_C(o, &m);
}

void AI_EvalFunc_MSGSendFull_C(OBJ_tdst_GameObject* o, int32_t type, OBJ_tdst_GameObject* sender,
                               OBJ_tdst_GameObject* second, const MATH_tdst_Vector* vector1,
                               const MATH_tdst_Vector* vector2, float value1, float value2, int32_t id,
                               int32_t parameter) {
    if (!AI_pst_GetMessageBox(o)) return;
    AI_Message m = Make(type, id, parameter);
    // Replaces the current object that Make put in as sender.
    m.pst_Sender = sender;
    m.pst_Object2 = second;
    // A null vector leaves the field as Make initialised it.
    if (vector1) m.st_Vector1 = *vector1;
    if (vector2) m.st_Vector2 = *vector2;
    m.f_Value1 = value1;
    m.f_Value2 = value2;
    AI_EvalFunc_MSGSend_C(o, &m);
}

int32_t AI_EvalFunc_MSGHas_C(OBJ_tdst_GameObject* o, int32_t type, int32_t mask) {
    const AI_MessageBox* box = AI_pst_GetMessageBox(o);
    for (uint32_t i = 0; i < Count(box); ++i) {
        const AI_Message& m = box->ast_Messages[i];
        // One shared bit is enough: id 6 matches mask 4. An id or mask of 0 matches nothing.
        if (m.i_Type == type && (m.i_Id & mask) != 0) return 1;
    }
    return 0;
}

int32_t AI_EvalFunc_MSGFind_C(OBJ_tdst_GameObject* o, int32_t type, int32_t id) {
    const AI_MessageBox* box = AI_pst_GetMessageBox(o);
    for (uint32_t i = 0; i < Count(box); ++i) {
        const AI_Message& m = box->ast_Messages[i];
        // An id of -1 accepts any message of the type.
        if (m.i_Type == type && (id == -1 || m.i_Id == id)) return static_cast<int32_t>(i);
    }
    return -1;
}

// The message stays in the box and the pointer aims at its slot, so a later removal can put a
// different message under it.
AI_Message* AI_EvalFunc_MSGGet_C(OBJ_tdst_GameObject* o, int32_t i) {
    AI_MessageBox* box = AI_pst_GetMessageBox(o);
    if (i < 0 || static_cast<uint32_t>(i) >= Count(box)) return SharedWithType0();
    return &box->ast_Messages[i];
}

// Takes the newest message. The result points at the slot just past the new end, which the next
// send to this box overwrites.
AI_Message* AI_EvalFunc_MSGTakeLast_C(OBJ_tdst_GameObject* o) {
    AI_MessageBox* box = AI_pst_GetMessageBox(o);
    if (!box) return SharedWithType0();
    const uint32_t n = Count(box);
    if (n == 0) {
        box->ul_Count = 0;
        // An empty box answers with its own first slot, marked as type 0.
        box->ast_Messages[0].i_Type = 0;
        return &box->ast_Messages[0];
    }
    box->ul_Count = n - 1;
    return &box->ast_Messages[n - 1];
}

AI_Message* AI_EvalFunc_MSGRemove_C(OBJ_tdst_GameObject* o, int32_t i) {
    AI_MessageBox* box = AI_pst_GetMessageBox(o);
    const uint32_t n = Count(box);
    // A null box counts as 0, so it leaves here before being dereferenced. Unlike the other
    // lookups, this one resets the whole shared message.
    if (i < 0 || static_cast<uint32_t>(i) >= n) {
        g_shared = AI_Message{};
        return &g_shared;
    }
    // Copied out first, because the shift below overwrites the slot.
    g_shared = box->ast_Messages[i];
    // Keeps the order of the rest: with 4 messages and i = 1, slots 2 and 3 move to 1 and 2, slot
    // 3 is reset and the count becomes 3.
    for (uint32_t k = static_cast<uint32_t>(i); k + 1 < n; ++k) box->ast_Messages[k] = box->ast_Messages[k + 1];
    box->ast_Messages[n - 1] = AI_Message{};
    box->ul_Count = n - 1;
    return &g_shared;
}

void AI_EvalFunc_MSGSendDelayed_C(OBJ_tdst_GameObject* o, const AI_Message* message, float delay) {
    AI_QueueTimedMessage(o, message, delay);
}

void AI_EvalFunc_MSGSendSound_C(OBJ_tdst_GameObject* o, int32_t family, int32_t event, int32_t type, int32_t id) {
    AI_EvalFunc_MSGSendId_C(o, type, id);
    // With sound off the call is still made, but with event 0.
    RUXA_PlaySound(o, family, RUXA_IsSoundOn() ? event : 0, 0);
}

// Sends one message to every live, active object that has both the AI and the message flag, in all
// worlds. The same message object is passed each time, so a sender filled in at the first delivery
// serves the later ones too.
void AI_EvalFunc_MSGBroadcast_C(AI_Message* message) {
    TAB_tdst_PFTable& worlds = WOR_gst_WorldTable;
    for (ptrdiff_t w = 0; worlds.p_Table && w < worlds.p_NextElem - worlds.p_Table; ++w) {
        void* pw = worlds.p_Table[w].p_Pointer;
        // Free slots hold a marker, not an object, so they must be skipped before the cast.
        if (!pw || TAB_IsFreeSlot(pw)) continue;
        TAB_tdst_PFTable& objects = static_cast<WOR_tdst_World*>(pw)->st_AllWorldObjects;
        // Indexes, not pointers: a delivery may grow the queue, never the table.
        for (ptrdiff_t i = 0; objects.p_Table && i < objects.p_NextElem - objects.p_Table; ++i) {
            void* po = objects.p_Table[i].p_Pointer;
            if (!po || TAB_IsFreeSlot(po)) continue;
            auto* o = static_cast<OBJ_tdst_GameObject*>(po);
            // The send itself also refuses objects that are not live, but only this test leaves
            // out deactivated ones.
            if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_Live) || (o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated)) {
                continue;
            }
            const uint32_t need = OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_Msg;
            if ((o->ul_IdentityFlags & need) != need) continue;
            AI_EvalFunc_MSGSend_C(o, message);
        }
    }
}

int32_t AI_EvalFunc_MSGCount_C(const OBJ_tdst_GameObject* o) {
    return static_cast<int32_t>(Count(AI_pst_GetMessageBox(o)));
}

void AI_EvalFunc_MSGBoxEmpty_C(OBJ_tdst_GameObject* o) {
    // Only the count is reset; the slots keep their old content until new messages overwrite them.
    if (AI_MessageBox* box = AI_pst_GetMessageBox(o)) box->ul_Count = 0;
}

void AI_EvalFunc_MSGBoxEnable_C(OBJ_tdst_GameObject* o) {
    // Until this flag is set, AI_EvalFunc_MSGSend_C refuses messages for the object.
    if (o && !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Msg)) {
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Msg, 0xFFFFFFFFu);
    }
}

void AI_EvalFunc_MSGClear_C(AI_Message* message) {
    if (message) std::memset(static_cast<void*>(message), 0, sizeof *message);
}

// ------------------------------------------------------------------ handlers
namespace {

// Hands the script an address, so the message must outlive the handler: a box slot or the shared
// message, not a local.
AI_Node* PushMessage(AI_Node* node, AI_Message* m) {
    AI_PushReference(AI_C_TypeIndex_Message, m);
    return node + 1;
}

AI_Message* TakeMessage() { return static_cast<AI_Message*>(TakeAddress()); }

}  // namespace

AI_Node* AI_EvalFunc_MSGSend(AI_Node* node) {
    // Popped in its own statement, because C++ does not fix the order in which call arguments are
    // evaluated and the stack order matters. The other handlers with several arguments do the
    // same.
    AI_Message* m = TakeMessage();
    AI_EvalFunc_MSGSend_C(TakeTarget(), m);
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGTakeLast(AI_Node* node) { return PushMessage(node, AI_EvalFunc_MSGTakeLast_C(TakeTarget())); }

AI_Node* AI_EvalFunc_MSGBoxEmpty(AI_Node* node) {
    AI_EvalFunc_MSGBoxEmpty_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGBoxEnable(AI_Node* node) {
    AI_EvalFunc_MSGBoxEnable_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGSendId(AI_Node* node) {
    const int32_t id = AI_TakeInt();
    const int32_t type = AI_TakeInt();
    AI_EvalFunc_MSGSendId_C(TakeTarget(), type, id);
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGTakeType(AI_Node* node) {
    const int32_t type = AI_TakeInt();
    AI_MessageBox* box = AI_pst_GetMessageBox(TakeTarget());
    const int32_t i = FirstOfType(box, type);
    // A null box also yields -1, so the box can be used freely below.
    if (i < 0) return PushMessage(node, SharedWithType0());
    // The newest message takes the slot; the taken one lies just past the end.
    const uint32_t last = Count(box) - 1;
    const AI_Message taken = box->ast_Messages[i];
    // Swapping avoids a shift but changes the order: with 4 messages and a match in slot 1, the
    // one from slot 3 moves to 1, the taken one to 3, and the count becomes 3.
    // AI_EvalFunc_MSGRemove_C is the one that keeps the order.
    box->ast_Messages[i] = box->ast_Messages[last];
    box->ast_Messages[last] = taken;
    box->ul_Count = last;
    // Valid until the next send to this box, which writes into that very slot.
    return PushMessage(node, &box->ast_Messages[last]);
}

AI_Node* AI_EvalFunc_MSGSendFull(AI_Node* node) {
    // The pops run from the last script argument back to the target; changing their order would
    // hand values to the wrong parameters.
    const int32_t parameter = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    const float value2 = AI_TakeFloat();
    const float value1 = AI_TakeFloat();
    const MATH_tdst_Vector vector2 = TakeVector();
    const MATH_tdst_Vector vector1 = TakeVector();
    OBJ_tdst_GameObject* second = TakeObject();
    OBJ_tdst_GameObject* sender = TakeObject();
    const int32_t type = AI_TakeInt();
    AI_EvalFunc_MSGSendFull_C(TakeTarget(), type, sender, second, &vector1, &vector2, value1, value2, id, parameter);
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGHas(AI_Node* node) {
    const int32_t mask = AI_TakeInt();
    const int32_t type = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_MSGHas_C(TakeTarget(), type, mask));
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGGet(AI_Node* node) {
    const int32_t i = AI_TakeInt();
    return PushMessage(node, AI_EvalFunc_MSGGet_C(TakeTarget(), i));
}

AI_Node* AI_EvalFunc_MSGGetType(AI_Node* node) {
    const int32_t type = AI_TakeInt();
    AI_MessageBox* box = AI_pst_GetMessageBox(TakeTarget());
    const int32_t i = FirstOfType(box, type);
    // Unlike AI_EvalFunc_MSGTakeType, the message stays in the box and the count is unchanged.
    return PushMessage(node, i < 0 ? SharedWithType0() : &box->ast_Messages[i]);
}

AI_Node* AI_EvalFunc_MSGCount(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_MSGCount_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGSendAllOwner(AI_Node* node) {
    if (AI_pst_GetMessageBox(g_owner)) {
        AI_RunFail(AI_C_SrcMsg, __LINE__, "0",
                   "The function AI_EvalFunc_MSGSendAllOwner doesn't have a C implemantation.");
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGOwnerSet(AI_Node* node) {
    // Kept as a plain pointer until it is set again, the object is dropped or the timed list is
    // destroyed.
    g_owner = TakeTarget();
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGClear(AI_Node* node) {
    AI_EvalFunc_MSGClear_C(TakeMessage());
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGSendSound(AI_Node* node) {
    const int32_t id = AI_TakeInt();
    const int32_t type = AI_TakeInt();
    const int32_t event = AI_TakeInt();
    const int32_t family = AI_TakeInt();
    AI_EvalFunc_MSGSendSound_C(TakeTarget(), family, event, type, id);
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGBroadcast(AI_Node* node) {
    // Takes no target from the stack, only the message.
    AI_EvalFunc_MSGBroadcast_C(TakeMessage());
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGSendDelayed(AI_Node* node) {
    const float delay = AI_TakeFloat();
    const AI_Message* m = TakeMessage();
    // The queue copies the message, so the script may change its variable before the delay is
    // over.
    AI_EvalFunc_MSGSendDelayed_C(TakeTarget(), m, delay);
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGSendId2(AI_Node* node) {
    const int32_t parameter = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    const int32_t type = AI_TakeInt();
    AI_EvalFunc_MSGSendId2_C(TakeTarget(), type, id, parameter);
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGFind(AI_Node* node) {
    const int32_t id = AI_TakeInt();
    const int32_t type = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_MSGFind_C(TakeTarget(), type, id));
    return node + 1;
}

AI_Node* AI_EvalFunc_MSGRemove(AI_Node* node) {
    const int32_t i = AI_TakeInt();
    // The script gets the shared message, which the next removal or failed lookup changes.
    return PushMessage(node, AI_EvalFunc_MSGRemove_C(TakeTarget(), i));
}
