/*
 * Collects objects during display and draws them later, sorted by depth. An insertion turns one
 * over the depth into a slot number and links a node, with a copy of the object's matrix, into the
 * active bucket. A flush walks the slots upwards, so distant objects are drawn before near ones,
 * and RLIST_FlushAll takes the buckets from last to first. Nodes and records come from one fixed
 * pool that is emptied only as a whole, so node pointers last until RLIST_Reset. RLIST_Init must
 * run before the first insertion.
 */
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"

#include <bit>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"

RLIST_tdst_Bucket RLIST_gast_Buckets[RLIST_C_Buckets];
RLIST_tdst_Bucket* RLIST_gpst_ActiveBucket = &RLIST_gast_Buckets[0];

namespace {

// Keeps the exponent and the top five mantissa bits of a float, which gives 32 slots for each
// doubling of the key.
constexpr int KeyShift = 18;

// One static block: nodes and deferred-object records with their cursors.
struct Pool {
    RLIST_tdst_Node ast_Nodes[RLIST_C_Nodes];
    // Both cursors only rise until RLIST_Reset; single nodes are not given back.
    uint32_t ul_NextNode;
    uint32_t ul_NextDeferred;
    RLIST_tdst_Deferred ast_Deferred[RLIST_C_Deferred];
};
Pool g_pool;
bool g_suspended = false;

void EmptyBucket(RLIST_tdst_Bucket& b) {
    // With the lowest slot above the highest, loops over the range do nothing, and the first
    // insertion sets both ends.
    b.l_Lowest = RLIST_C_Slots;
    b.l_Highest = 0;
}

bool DrawnFromFlush(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
    if (!v || !v->pst_GO) return false;
    switch (GOBJ_GetTypeNumber(v->pst_GO)) {
        case GOBJ_C_Type_Mesh:
        case GOBJ_C_Type_LOD:
        case GOBJ_C_Type_Particles:
        case GOBJ_C_Type_Geometry:
            return true;
    }
    return false;
}

void AddObject(DisplayRecord* display, OBJ_tdst_GameObject* object, float key) {
    // The flag is set by the first call, so an object that is added twice is queued once.
    if (display->ul_DisplayFlags & DSP_C_DisplayFlag_Deferred) return;
    if (RLIST_tdst_Node* node = RLIST_InsertByDepth(key)) {
        node->pst_Payload->pst_GO = object;
        // Copied because the top of the stack will have changed by the time the list is flushed.
        node->pst_Payload->st_Matrix = *display->st_MatrixStack.pst_Top;
        node->ul_DrawFlags = display->ul_CurrentDrawFlags;
    }
    // Also when refused: the object is then not drawn this frame.
    display->ul_DisplayFlags |= DSP_C_DisplayFlag_Deferred;
}

void DrawNode(DisplayRecord* d, const RLIST_tdst_Node* node) {
    OBJ_tdst_GameObject* o = node->pst_Payload->pst_GO;
    // RLIST_ForgetObject leaves such empty entries in the chains.
    if (!o) return;
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) && o->pst_Extended && o->pst_Extended->pst_Ai) {
        AI_RunEventCallbacks(o, 0);
    }
    d->ul_CurrentDrawFlags = node->ul_DrawFlags;
    DSP_MatrixStack_Push(&d->st_MatrixStack, &node->pst_Payload->st_Matrix);
    d->pst_SavedCurrentMatrix = d->st_MatrixStack.pst_Top;
    d->st_Driver.pfn_SetWorldMatrix(&node->pst_Payload->st_Matrix);
    if (d->pst_WorkBuffer) d->pst_WorkBuffer->ul_Flags &= ~1u;
    d->pst_CurrentGO = o;
    OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
    if (v) d->p_CurrentObjectWord = o->pst_Base->pst_MaterialOverride;
    if (DrawnFromFlush(o)) {
        if (auto render = v->pst_GO->pst_Type->pfn_Render) render(o);
    }
    d->ul_DisplayFlags &= ~DSP_C_DisplayFlag_ClearAfterObject;
    DSP_MatrixStack_Drop(&d->st_MatrixStack);
}

}  // namespace

int32_t RLIST_SlotOfKey(float key) {
    const uint32_t bits = std::bit_cast<uint32_t>(key);
    // Negative keys, from objects behind the origin of depth, share slot 0 with a key of zero.
    if (bits & 0x80000000u) return 0;
    // The bits of positive floats rise with their value, so the order is kept without a
    // conversion. A depth of 10 gives key 0.1 and slot 3955; a depth of 1 gives slot 4064 and is
    // drawn later.
    return static_cast<int32_t>(bits >> KeyShift);
}

void RLIST_Init() {
    // All slots are cleared here because RLIST_Reset relies on the recorded range, which is not
    // yet meaningful.
    for (RLIST_tdst_Bucket& b : RLIST_gast_Buckets) {
        for (RLIST_tdst_Node*& head : b.apst_Slots) head = nullptr;
    }
    RLIST_Reset();
}

void RLIST_Reset() {
    for (RLIST_tdst_Bucket& b : RLIST_gast_Buckets) {
        // Only the used range can hold chains.
        for (int32_t s = b.l_Lowest; s <= b.l_Highest && s < RLIST_C_Slots; ++s) b.apst_Slots[s] = nullptr;
        EmptyBucket(b);
    }
    RLIST_gpst_ActiveBucket = &RLIST_gast_Buckets[0];
    g_pool.ul_NextNode = 0;
    g_pool.ul_NextDeferred = 0;
}

void RLIST_SetActiveBucket(uint32_t bucket) {
    // A number out of range selects the last bucket, which RLIST_FlushAll draws first.
    RLIST_gpst_ActiveBucket = &RLIST_gast_Buckets[bucket < RLIST_C_Buckets ? bucket : RLIST_C_Buckets - 1];
}

RLIST_tdst_Node* RLIST_InsertByDepth(float key) {
    if (g_pool.ul_NextNode >= RLIST_C_Nodes - 1 || g_suspended) return nullptr;
    RLIST_tdst_Bucket& b = *RLIST_gpst_ActiveBucket;
    const int32_t slot = RLIST_SlotOfKey(key);
    if (slot < b.l_Lowest) b.l_Lowest = slot;
    if (slot > b.l_Highest) b.l_Highest = slot;
    if (g_pool.ul_NextDeferred >= RLIST_C_Deferred) return nullptr;
    RLIST_tdst_Node* node = &g_pool.ast_Nodes[g_pool.ul_NextNode++];
    node->pst_Payload = &g_pool.ast_Deferred[g_pool.ul_NextDeferred++];
    node->pst_Payload->pst_GO = nullptr;
    // New nodes go to the head, so within one slot the latest insertion is drawn first.
    node->pst_Next = b.apst_Slots[slot];
    b.apst_Slots[slot] = node;
    return node;
}

void RLIST_AddCurrentObject(DisplayRecord* display, OBJ_tdst_GameObject* object) {
    AddObject(display, object, 1.0f / display->st_MatrixStack.pst_Top->T.z);
}

void RLIST_AddObjectWithDepth(DisplayRecord* display, OBJ_tdst_GameObject* object, float depth) {
    // A depth of zero becomes key 0 and lands in slot 0, which avoids the division.
    AddObject(display, object, depth == 0.0f ? 0.0f : 1.0f / depth);
}

void RLIST_FlushBucket() {
    DisplayRecord* d = CurrentDisplay;
    if (!d) return;
    RLIST_tdst_Bucket& b = *RLIST_gpst_ActiveBucket;
    const uint32_t saved_draw = d->ul_CurrentDrawFlags, saved_display = d->ul_DisplayFlags;
    d->ul_DisplayFlags |= DSP_C_DisplayFlag_FromFlush | DSP_C_DisplayFlag_DrawAtOnce;
    for (int32_t s = b.l_Lowest; s <= b.l_Highest && s < RLIST_C_Slots; ++s) {
        for (RLIST_tdst_Node* n = b.apst_Slots[s]; n;) {
            DrawNode(d, n);
            RLIST_tdst_Node* next = n->pst_Next;
            // A node linked to itself also ends the chain, which prevents an endless loop.
            n = next == n ? nullptr : next;
        }
        // Emptied as it goes, so a second flush does not draw the same objects again.
        b.apst_Slots[s] = nullptr;
    }
    d->ul_CurrentDrawFlags = saved_draw;
    d->ul_DisplayFlags = saved_display;
}

void RLIST_FlushAll() {
    DisplayRecord* d = CurrentDisplay;
    if (!d) {
        // Without a display nothing can be drawn, but the pool must still be emptied for new
        // insertions.
        RLIST_Reset();
        return;
    }
    g_RenderStateMgr.ResetStateBits();
    // The deferred matrices already hold the view.
    const MATH_tdst_Matrix base = d->st_MatrixStack.ast_Matrix[0];
    DSP_MatrixStack_Init(&d->st_MatrixStack, nullptr);
    GFX_InitTempMesh(768, 768, 256, 0);
    for (int32_t i = RLIST_C_Buckets - 1; i >= 0; --i) {
        RLIST_SetActiveBucket(static_cast<uint32_t>(i));
        RLIST_FlushBucket();
    }
    DSP_MatrixStack_Init(&d->st_MatrixStack, &base);
    RLIST_Reset();
}

// Clears the object pointer and leaves the node linked, so chains and ranges stay intact. Call it
// while the list is filled and before the object goes away, as DrawNode would otherwise use it.
void RLIST_ForgetObject(void*, OBJ_tdst_GameObject* object) {
    for (RLIST_tdst_Bucket& b : RLIST_gast_Buckets) {
        for (int32_t s = b.l_Lowest; s <= b.l_Highest && s < RLIST_C_Slots; ++s) {
            for (RLIST_tdst_Node* n = b.apst_Slots[s]; n; n = n->pst_Next == n ? nullptr : n->pst_Next) {
                if (n->pst_Payload && n->pst_Payload->pst_GO == object) n->pst_Payload->pst_GO = nullptr;
            }
        }
    }
}

// While this is set RLIST_InsertByDepth returns null, so objects added in that time are marked as
// deferred but not queued.
void RLIST_SetDeferFlag() { g_suspended = true; }
void RLIST_ClearDeferFlag() { g_suspended = false; }
