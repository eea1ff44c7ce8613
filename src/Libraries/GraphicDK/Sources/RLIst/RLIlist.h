#pragma once
// Render lists: objects drawn after the opaque scene, far to near (meshes
// with transparency, particles), deferred into eight buckets with a copy of
// their matrix and draw flags. Insertion is constant time: the slot is taken
// from the bits of the depth key, no sorting, no allocation.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct DisplayRecord;

constexpr uint32_t RLIST_C_Buckets = 8;
constexpr int32_t RLIST_C_Slots = 8192;
constexpr uint32_t RLIST_C_Nodes = 2048;        // the last one is never handed out
constexpr uint32_t RLIST_C_Deferred = 512;

struct RLIST_tdst_Deferred {
    OBJ_tdst_GameObject* pst_GO;  // null once forgotten
    MATH_tdst_Matrix st_Matrix;   // the matrix-stack top when it was deferred
};

struct RLIST_tdst_Node {
    RLIST_tdst_Node* pst_Next;
    RLIST_tdst_Deferred* pst_Payload;
    uint32_t ul_DrawFlags;
    uint32_t ul_Spare;
};

struct RLIST_tdst_Bucket {
    int32_t l_Lowest;   // 8192 when empty
    int32_t l_Highest;  // 0 when empty
    RLIST_tdst_Node* apst_Slots[RLIST_C_Slots];
};

extern RLIST_tdst_Bucket RLIST_gast_Buckets[RLIST_C_Buckets];
// The bucket insertions go to.
extern RLIST_tdst_Bucket* RLIST_gpst_ActiveBucket;

// The slot of a depth key: its bits shifted right by 18 (exponent and the
// top five mantissa bits); 0 for a negative key.
int32_t RLIST_SlotOfKey(float key);

void RLIST_Init();
// Empties every bucket, makes bucket 0 active and rewinds the pool.
void RLIST_Reset();
void RLIST_SetActiveBucket(uint32_t bucket);
// Files a node in the active bucket; null when the pool is out or insertions
// are suspended.
RLIST_tdst_Node* RLIST_InsertByDepth(float key);
// Defers the object with the matrix-stack top; key 1 / z of the top.
void RLIST_AddCurrentObject(DisplayRecord* display, OBJ_tdst_GameObject* object);
// The same with an explicit depth; key 1 / depth, 0 for a depth of 0.
void RLIST_AddObjectWithDepth(DisplayRecord* display, OBJ_tdst_GameObject* object, float depth);
// Draws the active bucket, far to near, on the current display.
void RLIST_FlushBucket();
// Draws buckets 7 to 0 and empties them; once per frame.
void RLIST_FlushAll();
// Cancels every deferred drawing of the object (the first argument is not used).
void RLIST_ForgetObject(void* unused, OBJ_tdst_GameObject* object);
void RLIST_SetDeferFlag();
void RLIST_ClearDeferFlag();
