// Object lists of groups: the table operations and the object-list file.
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"

#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"

namespace {

// Lists grow by a tenth when full, and join the table registry.
constexpr float kGrowth = 0.1f;
// An entry is an object key, followed in the archive form by a word that
// only the editor used.
constexpr uint32_t kArchiveEntry = 8;
constexpr uint32_t kStreamEntry = 4;

TAB_tdst_PFTable* NewList(int32_t room) {
    auto* list = OBJ_New<TAB_tdst_PFTable>();
    TAB_PFTableInit(list, room, kGrowth);
    return list;
}

}  // namespace

void GRP_Free(GRP_tdst_Group* group) {
    if (!group) return;
    if (TAB_tdst_PFTable* list = group->pst_AllObjects) {
        TAB_FreeTable(list);
        OBJ_ForgetLoadedAddress(list);
        OBJ_Free(list);
    }
    OBJ_ForgetLoadedAddress(group);
    OBJ_Free(group);
}

void GRP_AddObject(GRP_tdst_Group* group, OBJ_tdst_GameObject* object) {
    if (!group) return;
    if (!group->pst_AllObjects) group->pst_AllObjects = NewList(0);
    TAB_PushPair(group->pst_AllObjects, object, 0);
}

uint32_t GRP_ul_GetNbEntries(const GRP_tdst_Group* group) {
    const TAB_tdst_PFTable* list = group ? group->pst_AllObjects : nullptr;
    return list && list->p_Table ? static_cast<uint32_t>(list->p_NextElem - list->p_Table) : 0;
}

OBJ_tdst_GameObject* GRP_GetObjectByIndex(const GRP_tdst_Group* group, uint32_t n) {
    if (n >= GRP_ul_GetNbEntries(group)) return nullptr;
    void* p = group->pst_AllObjects->p_Table[n].p_Pointer;
    // A free slot holds a tagged link, never an object.
    return TAB_IsFreeSlot(p) ? nullptr : static_cast<OBJ_tdst_GameObject*>(p);
}

void* GRP_LoadObjectListFromBuffer(const uint8_t* data, uint32_t length) {
    const uint32_t each = LOA_IsSpeedModeReading() ? kStreamEntry : kArchiveEntry;
    if (length % each) {
        PC_DebugPrintf("GRP_ul_CallbackLoadObjectList: file 0x%08X: %u bytes are not a whole number of %u-byte entries\n",
                       LOA_GetCurrentRefKey(), length, each);
    }
    if (!data) return nullptr;
    const uint32_t entries = length / each;
    // Room for as many entries as the file has bytes: the loader keeps the
    // address of each entry until it resolves the object, so the table must
    // not move while it fills.
    TAB_tdst_PFTable* list = NewList(static_cast<int32_t>(entries * each));
    OBJ_tdst_Reader r(data, entries * each);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t key = r.Long();
        if (each == kArchiveEntry) r.Skip(4);
        TAB_tdst_PFElem* e = list->p_NextElem;
        TAB_PushPair(list, nullptr, 0);
        LOA_MakeFileRef(key, &e->p_Pointer, OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    }
    return list;
}

void* GRP_ul_CallbackLoadObjectList(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "GRP_ul_CallbackLoadObjectList");
    return GRP_LoadObjectListFromBuffer(data, length);
}
