#pragma once
// Singly linked lists with an optional order callback (texture list, object
// lists). Nodes come from the main allocator. Main thread and loader thread
// only, in turns.

#include <cstdint>

struct LST_tdst_Node {
    LST_tdst_Node* pst_Next;
    void* p_Data;
};

// Compares the new node (first) with a node of the list.
using LST_tdpfni_Order = int (*)(LST_tdst_Node* new_node, LST_tdst_Node* node);

struct LST_tdst_List {
    LST_tdst_Node* pst_First;
    LST_tdst_Node* pst_Last;
    int32_t i_Count;
    LST_tdpfni_Order pfn_Order;  // null: inserts append
};

void LST_InitSortedList(LST_tdst_List* list, LST_tdpfni_Order order);
// With a callback the node goes before the first node it does not exceed, so
// a list kept by the same callback stays ordered; returns the new count.
int32_t LST_InsertSorted(LST_tdst_List* list, void* data);
// Unlinks and frees the first node carrying data; nothing when absent.
void LST_RemoveData(LST_tdst_List* list, void* data);
// Frees every node; the callback stays.
void LST_FreeList(LST_tdst_List* list);
// Frees every node of a chain; the first-node pointer is left as it was.
void LST_FreeChain(LST_tdst_Node** first);
