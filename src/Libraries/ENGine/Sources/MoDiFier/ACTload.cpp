// Action kits, actions and bone geometry tables: their files, their use
// counts, and freeing them.
#include <cstring>

#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Builds kits, actions and bone tables from file bytes and keeps the counts that decide when they
// are freed. A kit queues references to its actions, and an action queues references to its track
// lists and bone tables, each filling a slot inside the block just allocated. Loading counts no
// uses: ACT_AddKitUse takes one on the kit, its actions, and their tracks and tables, and
// ACT_FreeActionKit gives back the same set. ACT_ExpandActionList saves the action list with an
// extra use of each action, which ACT_ActionRestoreInit drops again. The handler held here
// receives the reports of damaged files; while it is null they go to the debugger output.
ACT_tdpfnv_LoadReport g_report = nullptr;

void Report(const char* caller, uint32_t key, const char* fault, uint32_t offset) {
    if (g_report) {
        g_report(key, fault, offset);
        return;
    }
    PC_DebugPrintf("%s: file 0x%08X: %s (byte %u)\n", caller, key, fault ? fault : "damaged", offset);
}

// Zero and the invalid key both mean that no file is referenced.
bool IsKey(uint32_t key) { return key != 0 && key != BIG_C_InvalidKey; }

void Yield(int allow, const char* name, uint32_t a, uint32_t b) {
    if (allow && cLoader_Exists()) cLoader_Yield(name, a, b);
}

// Table values are 32-bit engine addresses; 0 and 0xFFFFFFFF both stand for no record and give
// null.
ACT_tdst_Transition* Record(uint32_t value) {
    return value && value != 0xFFFFFFFFu ? static_cast<ACT_tdst_Transition*>(plat::FromEngineAddress(value)) : nullptr;
}

// The records go first, because their addresses are held in the table's pairs. The caller's
// pointer is cleared at the end.
void FreeTransitions(TAB_tdst_KeyArray*& table) {
    if (!table) return;
    for (int32_t i = 0; table->p_Pairs && i < table->i_Count; ++i) OBJ_Free(Record(table->p_Pairs[i].ul_Value));
    TAB_KeyArrayFree(table);
    OBJ_Free(table);
    table = nullptr;
}

}  // namespace

void ACT_SetLoadReportHandler(ACT_tdpfnv_LoadReport handler) { g_report = handler; }

// ------------------------------------------------------------------ kit files
ACT_tdst_ActionKit* ACT_LoadActionKitFromBuffer(const uint8_t* data, uint32_t length, uint32_t key) {
    const bool speed = LOA_IsSpeedModeReading();
    const uint32_t entry = speed ? ACT_C_KitEntrySpeed : ACT_C_KitEntry;
    // The reported offset is where the incomplete entry starts: 20 bytes in entries of 8 leave 4
    // over, giving byte 16.
    if (length % entry) {
        Report("ACT_ul_CallbackLoadActionKit", key, "length is not a whole number of entries", length - length % entry);
        return nullptr;
    }
    const uint32_t n = length / entry;
    auto* kit = OBJ_New<ACT_tdst_ActionKit>();
    // The count field has 16 bits, so entries past 65535 are dropped instead of wrapping the
    // count.
    kit->uw_NbActions = static_cast<uint16_t>(n ? (n > 0xFFFF ? 0xFFFF : n) : 0);
    // An empty file is valid and gets 625 slots, so the array exists although the count stays 0.
    kit->dpst_Actions = OBJ_NewArray<ACT_tdst_Action*>(n ? kit->uw_NbActions : ACT_C_EmptyKitSlots);
    OBJ_tdst_Reader r(data, length);
    for (uint32_t i = 0; i < kit->uw_NbActions; ++i) {
        const uint32_t action = r.Long();
        r.Skip(4, LOA_C_SpeedModeAbsent);
        if (IsKey(action)) {
            // The reference keeps the address of the slot, so the array must not move before the
            // action is loaded.
            LOA_MakeFileRef(action, reinterpret_cast<void**>(&kit->dpst_Actions[i]), ACT_ul_CallbackLoadAction,
                            LOA_C_MustExist);
        }
    }
    return kit;
}

void* ACT_ul_CallbackLoadActionKit(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "ACT_ul_CallbackLoadActionKit");
    // Null data with a length is a failed read; null data with length 0 goes on as an empty file.
    if (!data && length) return nullptr;
    return ACT_LoadActionKitFromBuffer(data, length, LOA_GetCurrentRefKey());
}

// ------------------------------------------------------------------ action files
ACT_tdst_Action* ACT_LoadActionFromBuffer(const uint8_t* data, uint32_t length, uint32_t key) {
    OBJ_tdst_Reader r(data, length);
    auto fail = [&](const char* fault, uint32_t offset) {
        Report("ACT_ul_CallbackLoadAction", key, fault, offset);
        return nullptr;
    };
    if (length == 0) {
        auto* empty = OBJ_New<ACT_tdst_Action>();
        empty->dst_Items = OBJ_NewArray<ACT_tdst_ActionItem>(ACT_C_EmptyActionItems);
        return empty;
    }
    const uint8_t n = r.Char();
    const uint8_t loop = r.Char();
    r.Skip(2, LOA_C_SpeedModeAbsent);
    const uint32_t item_size = r.SpeedMode() ? ACT_C_ItemSizeSpeed : ACT_C_ItemSize;
    // All n items must fit in the remaining bytes before any of them is read.
    if (r.Failed() || !r.CheckCount(n, item_size, "item count larger than the file")) {
        return fail(r.Error(), r.Failed() ? r.ErrorOffset() : r.Offset());
    }

    // Every table must fit before anything is allocated.
    {
        // Walks a copy of the reader, so the real one stays at the first item. Failing here leaves
        // nothing to free.
        OBJ_tdst_Reader scan = r;
        uint32_t tables = 0;
        for (uint32_t i = 0; i < n; ++i) {
            // The 36 bytes are eight track keys and the frequency; the next long tells whether the
            // item has a transition table.
            scan.Skip(36);
            if (scan.Long()) ++tables;
            scan.Skip(item_size - 40);
        }
        const uint32_t pair = scan.SpeedMode() ? 4 : 8;
        for (uint32_t t = 0; t < tables; ++t) {
            scan.Skip(4, LOA_C_SpeedModeAbsent);
            const uint32_t m = scan.Long();
            scan.Skip(4, LOA_C_SpeedModeAbsent);
            scan.Skip(4);
            // Checked before the multiplication below, so a huge count cannot wrap it. A pair
            // takes 8 bytes, or 4 in speed mode, and its record 4 more: three transitions need 36
            // or 24 bytes.
            if (!scan.CheckCount(m, pair + 4, "transition table larger than the file")) break;
            scan.Skip(m * (pair + 4));
        }
        if (scan.Failed()) return fail(scan.Error(), scan.ErrorOffset());
    }

    auto* action = OBJ_New<ACT_tdst_Action>();
    action->uc_NbItems = n;
    action->uc_LoopItem = loop;
    action->dst_Items = OBJ_NewArray<ACT_tdst_ActionItem>(n);
    // The item count is a single byte, so 256 rows are enough. The keys wait here until every item
    // has been read.
    uint32_t anim_keys[256][8];
    uint32_t table_keys[256];
    bool has_table[256];
    for (uint32_t i = 0; i < n; ++i) {
        ACT_tdst_ActionItem& it = action->dst_Items[i];
        for (uint32_t& k : anim_keys[i]) k = r.Long();
        it.f_Frequency = r.Float();
        // Only whether this value is zero matters; the pointer itself comes from the tables stored
        // after the items.
        has_table[i] = r.Long() != 0;
        table_keys[i] = r.Long();
        it.uc_Repeats = r.Char();
        // A repeat count of 0 in the file is stored as 1.
        if (!it.uc_Repeats) it.uc_Repeats = 1;
        it.uc_SecondByte = r.Char();
        it.uc_Mode = r.Char();
        it.uc_ScriptFlags = r.Char();
        it.uw_Value = r.Short();
        r.Skip(2, LOA_C_SpeedModeAbsent);
        it.uc_LastByte = 0;
    }
    for (uint32_t i = 0; i < n; ++i) {
        ACT_tdst_ActionItem& it = action->dst_Items[i];
        for (uint32_t c = 0; c < 8; ++c) {
            if (IsKey(anim_keys[i][c])) {
                // Unlike a kit's actions, tracks and bone tables are queued without
                // LOA_C_MustExist.
                LOA_MakeFileRef(anim_keys[i][c], reinterpret_cast<void**>(&it.apst_Animations[c]),
                                EVE_ul_CallbackLoadTrackList, 0);
            }
        }
        if (table_keys[i] != BIG_C_InvalidKey && table_keys[i] != 0) {
            LOA_MakeFileRef(table_keys[i], reinterpret_cast<void**>(&it.pst_BoneTable), ANI_ul_CallbackLoadBoneTable,
                            0);
        }
    }
    // The tables follow the last item, in item order and only for flagged items, so this loop must
    // visit them in that same order.
    for (uint32_t i = 0; i < n; ++i) {
        if (!has_table[i]) continue;
        r.Skip(4, LOA_C_SpeedModeAbsent);
        const uint32_t m = r.Long();
        r.Skip(4, LOA_C_SpeedModeAbsent);
        const uint32_t value = r.Long();
        auto* table = OBJ_New<TAB_tdst_KeyArray>();
        TAB_KeyArrayInit(table, static_cast<int32_t>(m));
        table->i_GrowStep = static_cast<int32_t>(value);
        // All keys come first and then all records, hence two loops: with m = 2 the file holds key
        // 0, key 1, record 0, record 1.
        for (uint32_t k = 0; k < m; ++k) {
            table->p_Pairs[k].ul_Key = r.Long();
            r.Skip(4, LOA_C_SpeedModeAbsent);
        }
        for (uint32_t k = 0; k < m; ++k) {
            auto* t = OBJ_New<ACT_tdst_Transition>();
            t->uw_Action = r.Short();
            t->uc_Flags = r.Char();
            t->uc_BlendCode = r.Char();
            table->p_Pairs[k].ul_Value = plat::ToEngineAddress(t);
        }
        table->i_Count = static_cast<int32_t>(m);
        action->dst_Items[i].pst_Transitions = table;
    }
    return action;
}

void* ACT_ul_CallbackLoadAction(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "ACT_ul_CallbackLoadAction");
    if (!data && length) return nullptr;
    return ACT_LoadActionFromBuffer(data, length, LOA_GetCurrentRefKey());
}

// ------------------------------------------------------------------ bone tables
ANI_tdst_BoneTable* ANI_LoadBoneTableFromBuffer(const uint8_t* data, uint32_t length, uint32_t key) {
    OBJ_tdst_Reader r(data, length);
    const uint8_t n = r.Char();
    // Each entry is three bytes: the bone, its current geometry and its initial one.
    if (r.Failed() || !r.CheckCount(n, 3, "entry count larger than the file")) {
        Report("ANI_ul_CallbackLoadBoneTable", key, r.Error(), r.Failed() ? r.ErrorOffset() : r.Offset());
        return nullptr;
    }
    auto* t = OBJ_New<ANI_tdst_BoneTable>();
    // 255 stays in place for every bone the file does not name.
    std::memset(t->auc_Ids, 255, sizeof t->auc_Ids);
    std::memset(t->auc_Geometries, 255, sizeof t->auc_Geometries);
    t->uw_Count = static_cast<uint16_t>(n < ANI_C_MaxBones ? n : ANI_C_MaxBones);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t bone = r.Char();
        const uint8_t current = r.Char();
        const uint8_t initial = r.Char();
        // Tested only after all three bytes are read, so that the next entry starts in the right
        // place. If a bone appears twice, the later entry wins.
        if (bone >= ANI_C_MaxBones) continue;
        t->auc_Ids[bone] = current;
        t->auc_Geometries[bone] = initial;
    }
    return t;
}

void* ANI_ul_CallbackLoadBoneTable(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "ANI_ul_CallbackLoadBoneTable");
    // An empty file is refused here, unlike for kits and actions, since even the entry count would
    // be absent.
    if (!data) return nullptr;
    return ANI_LoadBoneTableFromBuffer(data, length, LOA_GetCurrentRefKey());
}

// ------------------------------------------------------------------ uses
void AI_EvalFunc_ACTKitUseCount_C(ACT_tdst_Action* action) {
    if (!action) return;
    // One use of an action holds one reference per filled track slot and one per bone table.
    // ACT_FreeAction releases exactly this set, so the two must change together.
    action->uw_NbUses += 1;
    for (uint32_t i = 0; action->dst_Items && i < action->uc_NbItems; ++i) {
        ACT_tdst_ActionItem& it = action->dst_Items[i];
        for (EVE_TrackData* a : it.apst_Animations) {
            if (a) a->l_NbRefs += 1;
        }
        if (it.pst_BoneTable) it.pst_BoneTable->uw_NbRefs += 1;
    }
}

void ACT_AddKitUse(ACT_tdst_ActionKit* kit) {
    if (!kit) return;
    kit->uw_NbRefs += 1;
    // Counts by slot and not by distinct action: an action named in two slots gains two uses,
    // matching the two releases in ACT_FreeActionKit.
    for (uint32_t i = 0; i < kit->uw_NbActions; ++i) AI_EvalFunc_ACTKitUseCount_C(kit->dpst_Actions[i]);
}

void ACT_KitLoadSharedTracks(ACT_tdst_ActionKit* kit) {
    for (uint32_t i = 0; kit && i < kit->uw_NbActions; ++i) {
        const ACT_tdst_Action* a = kit->dpst_Actions[i];
        for (uint32_t k = 0; a && a->dst_Items && k < a->uc_NbItems; ++k) {
            for (EVE_TrackData* t : a->dst_Items[k].apst_Animations) {
                if (t) EVE_TrackListLoadShared(t);
            }
        }
    }
}

void ACT_ExpandActionList(ACT_tdst_ActionKit* kit) {
    // A second call changes nothing, so the list saved first is the one restored.
    if (!kit || kit->dpst_InitActions) return;
    kit->dpst_InitActions = OBJ_NewArray<ACT_tdst_Action*>(kit->uw_NbActions);
    for (uint32_t i = 0; i < kit->uw_NbActions; ++i) {
        kit->dpst_InitActions[i] = kit->dpst_Actions[i];
        // The saved list's own use keeps an action alive after a script replaces it in its slot.
        AI_EvalFunc_ACTKitUseCount_C(kit->dpst_Actions[i]);
    }
}

void ACT_ActionRestoreInit(ACT_tdst_ActionKit* kit, int yield) {
    if (!kit || !kit->dpst_InitActions) return;
    for (uint32_t i = 0; i < kit->uw_NbActions; ++i) {
        Yield(yield, "ACT_ActionRestoreInit", 0, i);
        ACT_tdst_Action*& slot = kit->dpst_Actions[i];
        ACT_tdst_Action* saved = kit->dpst_InitActions[i];
        if (slot != saved) {
            // The replacement loses one use and the saved action returns without being counted
            // again, taking over the use the saved list held. Passing 0 prevents a yield until the
            // slot holds its new value.
            ACT_FreeAction(&slot, 0);
            slot = saved;
        } else if (saved) {
            // Drops the use the saved list took; the slot keeps the action.
            ACT_tdst_Action* keep = saved;
            ACT_FreeAction(&keep, yield);
        }
    }
    OBJ_Free(kit->dpst_InitActions);
    // Null marks the kit as unsaved, so ACT_ExpandActionList can save it anew.
    kit->dpst_InitActions = nullptr;
}

// Drops one use and frees the action when none remains. From two uses, the first call releases one
// reference of each track and table and leaves the slot as it is; the second also frees
// transitions, items and action, and clears the slot.
void ACT_FreeAction(ACT_tdst_Action** slot, int yield) {
    ACT_tdst_Action* a = slot ? *slot : nullptr;
    if (!a) return;
    Yield(yield, "ACT_FreeAction", 0, 0);
    // An action no kit use counted (loaded, never activated) holds no
    // references of its animations and tables.
    const bool counted = a->uw_NbUses != 0;
    for (uint32_t i = 0; counted && a->dst_Items && i < a->uc_NbItems; ++i) {
        ACT_tdst_ActionItem& it = a->dst_Items[i];
        for (EVE_TrackData* t : it.apst_Animations) {
            if (t) EVE_FreeTrackData(t);
        }
        Yield(yield, "ACT_FreeAction", 1, i);
        // A table's last reference frees it; the item keeps its pointer while
        // other uses of the action remain.
        if (it.pst_BoneTable) {
            void* table = it.pst_BoneTable;
            AI_ReleaseShortRef(&table);
            if (!table) it.pst_BoneTable = nullptr;
        }
        Yield(yield, "ACT_FreeAction", 2, i);
    }
    // Guarded because an action that was never counted has 0 uses; decrementing would wrap to
    // 65535 and keep it alive.
    if (a->uw_NbUses) a->uw_NbUses -= 1;
    if (a->uw_NbUses) return;
    for (uint32_t i = 0; a->dst_Items && i < a->uc_NbItems; ++i) {
        // Transitions carry no count of their own: they belong to the action and go only with its
        // last use.
        FreeTransitions(a->dst_Items[i].pst_Transitions);
        Yield(yield, "ACT_FreeAction", 3, i);
    }
    OBJ_Free(a->dst_Items);
    OBJ_ForgetLoadedAddress(a);
    OBJ_Free(a);
    *slot = nullptr;
}

void ACT_FreeActionKit(ACT_tdst_ActionKit** slot, int yield) {
    ACT_tdst_ActionKit* kit = slot ? *slot : nullptr;
    if (!kit) return;
    *slot = nullptr;
    // Must run before the loop below, so that the slots hold the original actions again and the
    // saved list's uses are gone. It happens on each release, even when the kit stays in use.
    ACT_ActionRestoreInit(kit, yield);
    for (uint32_t i = 0; i < kit->uw_NbActions; ++i) {
        // Every object that used the kit took one use of each action.
        if (ACT_tdst_Action* a = kit->dpst_Actions[i]) {
            ACT_FreeAction(&kit->dpst_Actions[i], yield);
            // A kit file can name one action in several slots: once it is
            // gone, the later slots must not free it again.
            if (!kit->dpst_Actions[i]) {
                // Matters for a kit that was never counted: if slots 0 and 3 name one action with
                // 0 uses, slot 0 frees it at once and slot 3 would be left pointing at freed
                // memory.
                for (uint32_t j = i + 1; j < kit->uw_NbActions; ++j) {
                    if (kit->dpst_Actions[j] == a) kit->dpst_Actions[j] = nullptr;
                }
            }
        }
        Yield(yield, "ACT_FreeActionKit", 0, i);
    }
    if (kit->uw_NbRefs) kit->uw_NbRefs -= 1;
    // Other users remain, so the kit and its action array stay; only the caller's pointer has been
    // cleared.
    if (kit->uw_NbRefs) return;
    OBJ_Free(kit->dpst_Actions);
    OBJ_ForgetLoadedAddress(kit);
    OBJ_Free(kit);
}
