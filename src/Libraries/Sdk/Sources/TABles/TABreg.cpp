/*
 * Keeps a doubly linked list of pointer tables and walks it to compact the ones that have grown
 * too sparse. Each node stores an untyped table pointer plus a kind tag, and that tag alone
 * decides how the pointer is cast back. Registration appends at the tail of the registry it is
 * given, whereas unregistration searches the global one. The nodes belong to the registry; the
 * tables are not freed with them.
 */
#include "Libraries/Sdk/Sources/TABles/TABreg.h"

#include "Extern/Base/common/src/base/memory/allocator.h"

TAB_tdst_Registry TAB_gst_Registry = {};

namespace {

void FreeNodes(TAB_tdst_Registry* registry) {
    TAB_tdst_RegistryNode* n = registry->pst_First;
    while (n) {
        // The successor is read first, since the node's memory is gone after the free.
        TAB_tdst_RegistryNode* next = n->pst_Next;
        FreeToOwner(n);
        n = next;
    }
    // Tables freed after the close must not walk the freed nodes.
    registry->pst_First = nullptr;
    registry->pst_Last = nullptr;
    registry->i_Count = 0;
}

void Append(TAB_tdst_Registry* registry, void* table, uint8_t kind) {
    auto* node =
        static_cast<TAB_tdst_RegistryNode*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), sizeof(TAB_tdst_RegistryNode)));
    // The allocation is raw memory, so every field of the node is set by hand.
    node->pst_Next = nullptr;
    node->pst_Prev = registry->pst_Last;
    node->p_Table = table;
    node->uc_Kind = kind;
    if (registry->pst_Last) {
        registry->pst_Last->pst_Next = node;
    } else {
        // In an empty list the node becomes both first and last.
        registry->pst_First = node;
    }
    registry->pst_Last = node;
    registry->i_Count += 1;
}

// Free elements per used element; a table without used elements but with
// free ones counts as infinitely sparse, one with neither is left alone.
template <class Elem>
bool NeedsCompaction(const TAB_tdst_Table<Elem>* t) {
    auto free_count = static_cast<uint32_t>(t->i_NbFreeElems);
    auto used_count = static_cast<uint32_t>(t->i_NbElems);
    if (used_count == 0) return free_count != 0;
    // Strictly above the threshold: 30 free to 40 used gives 0.75, which compacts at a ratio of
    // 0.5 but not at 0.75.
    return static_cast<float>(free_count) / static_cast<float>(used_count) > t->f_CompactRatio;
}

}  // namespace

void TAB_InitRegistry() {
    // The global starts zeroed, so a first call frees nothing; a repeated call drops the nodes of
    // the earlier run.
    FreeNodes(&TAB_gst_Registry);
    TAB_gst_Registry.b_Initialised = 1;
}

void TAB_CloseRegistry() {
    if (!TAB_gst_Registry.b_Initialised) return;
    FreeNodes(&TAB_gst_Registry);
    TAB_gst_Registry.b_Initialised = 0;
}

void TAB_RegisterTable(TAB_tdst_Registry* registry, TAB_tdst_PTable* table) {
    // The tag must match the overload's type, because TAB_CompactTableList trusts it for the cast
    // from void*.
    Append(registry, table, TAB_C_PTable);
}

void TAB_RegisterTable(TAB_tdst_Registry* registry, TAB_tdst_PFTable* table) {
    Append(registry, table, TAB_C_PFTable);
}

// Removes the first matching node in the global registry, so a table registered twice keeps its
// second node. An unknown table changes nothing.
void TAB_UnregisterTable(const void* table) {
    TAB_tdst_Registry* registry = &TAB_gst_Registry;
    for (TAB_tdst_RegistryNode* n = registry->pst_First; n; n = n->pst_Next) {
        if (n->p_Table != table) continue;
        if (n->pst_Prev) {
            n->pst_Prev->pst_Next = n->pst_Next;
        } else {
            registry->pst_First = n->pst_Next;
        }
        if (n->pst_Next) {
            n->pst_Next->pst_Prev = n->pst_Prev;
        } else {
            registry->pst_Last = n->pst_Prev;
        }
        registry->i_Count -= 1;
        FreeToOwner(n);
        // Leaving at once matters: the loop step would read pst_Next from the freed node.
        return;
    }
}

void TAB_CompactTableList(TAB_tdst_Registry* registry) {
    // The step reads n after the compaction, so compacting a table must not unregister it.
    for (TAB_tdst_RegistryNode* n = registry->pst_First; n; n = n->pst_Next) {
        if (n->uc_Kind == TAB_C_PTable) {
            auto* t = static_cast<TAB_tdst_PTable*>(n->p_Table);
            if (NeedsCompaction(t)) TAB_PTableCompact(t);
        } else if (n->uc_Kind == TAB_C_PFTable) {
            auto* t = static_cast<TAB_tdst_PFTable*>(n->p_Table);
            if (NeedsCompaction(t)) TAB_PFTableCompact(t);
        }
    }
}

void TAB_CompactAllTables() {
    TAB_CompactTableList(&TAB_gst_Registry);
}
