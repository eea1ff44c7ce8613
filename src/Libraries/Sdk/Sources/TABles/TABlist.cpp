/*
 * Links caller-owned data into singly linked lists, either at the tail or at the place an order
 * callback picks. Each node is allocated on insert and freed on removal, but the data it points to
 * is never freed here. Insert and remove keep first, last and count in step, so the tail is
 * reachable without a walk.
 */
#include "Libraries/Sdk/Sources/TABles/TABlist.h"

#include "Extern/Base/common/src/base/memory/allocator.h"

void LST_InitSortedList(LST_tdst_List* list, LST_tdpfni_Order order) {
    list->pst_First = nullptr;
    list->pst_Last = nullptr;
    list->i_Count = 0;
    list->pfn_Order = order;
}

// The node is filled before the callback sees it, because the callback receives nodes and not
// data.
int32_t LST_InsertSorted(LST_tdst_List* list, void* data) {
    auto* node = static_cast<LST_tdst_Node*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), sizeof(LST_tdst_Node)));
    node->pst_Next = nullptr;
    node->p_Data = data;

    LST_tdst_Node* prev = nullptr;
    if (list->pfn_Order) {
        // Starts at 1 so that the head can be chosen too. Inserting 20 into 10, 20, 30 puts the
        // new node before the old 20, so among equals the newest comes first.
        int previous = 1;
        for (LST_tdst_Node* n = list->pst_First; n; prev = n, n = n->pst_Next) {
            int c = list->pfn_Order(node, n);
            if (previous >= 1 && c <= 0) {
                node->pst_Next = n;
                if (prev) {
                    prev->pst_Next = node;
                } else {
                    list->pst_First = node;
                }
                return ++list->i_Count;
            }
            previous = c;
        }
    } else {
        // Without a callback, the old tail is the predecessor and no walk is needed.
        prev = list->pst_Last;
    }
    // prev is the tail here, or null for an empty list, where the node becomes both first and
    // last.
    if (prev) {
        prev->pst_Next = node;
    } else {
        list->pst_First = node;
    }
    list->pst_Last = node;
    return ++list->i_Count;
}

void LST_RemoveData(LST_tdst_List* list, void* data) {
    LST_tdst_Node* prev = nullptr;
    for (LST_tdst_Node* n = list->pst_First; n; prev = n, n = n->pst_Next) {
        if (n->p_Data != data) continue;
        if (prev) {
            prev->pst_Next = n->pst_Next;
        } else {
            list->pst_First = n->pst_Next;
        }
        // prev is null when the only node goes, which empties both ends.
        if (list->pst_Last == n) list->pst_Last = prev;
        list->i_Count -= 1;
        FreeToOwner(n);
        return;
    }
}

void LST_FreeChain(LST_tdst_Node** first) {
    LST_tdst_Node* n = *first;
    while (n) {
        // Read before the node is freed. The caller's head pointer dangles afterwards, so
        // LST_FreeList() resets it.
        LST_tdst_Node* next = n->pst_Next;
        FreeToOwner(n);
        n = next;
    }
}

void LST_FreeList(LST_tdst_List* list) {
    LST_FreeChain(&list->pst_First);
    list->pst_First = nullptr;
    list->pst_Last = nullptr;
    list->i_Count = 0;
}
