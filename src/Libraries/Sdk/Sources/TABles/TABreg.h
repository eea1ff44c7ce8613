#pragma once
// The table registry: every pointer table made with a compaction threshold.
// The frame step compacts its tables once a minute and the loader thread after
// each world list it loads. Main thread and loader thread only, in turns.

#include <cstdint>

#include "Libraries/Sdk/Sources/TABles/TABptr.h"

struct TAB_tdst_RegistryNode {
    TAB_tdst_RegistryNode* pst_Next;
    TAB_tdst_RegistryNode* pst_Prev;
    void* p_Table;  // a TAB_tdst_PTable or a TAB_tdst_PFTable, as uc_Kind says
    uint8_t uc_Kind;
};

struct TAB_tdst_Registry {
    TAB_tdst_RegistryNode* pst_First;
    TAB_tdst_RegistryNode* pst_Last;
    int32_t i_Count;
    uint32_t b_Initialised;
};

extern TAB_tdst_Registry TAB_gst_Registry;

// Empty registry, initialised (engine start).
void TAB_InitRegistry();
// Frees every node when initialised and marks the registry closed (engine close).
void TAB_CloseRegistry();
void TAB_RegisterTable(TAB_tdst_Registry* registry, TAB_tdst_PTable* table);
void TAB_RegisterTable(TAB_tdst_Registry* registry, TAB_tdst_PFTable* table);
// Unlinks and frees the table's node, if it has one.
void TAB_UnregisterTable(const void* table);
// Compacts every registered table whose free / used ratio exceeds its threshold.
void TAB_CompactTableList(TAB_tdst_Registry* registry);
void TAB_CompactAllTables();
