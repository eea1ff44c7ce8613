// The save-game script buffer: arbitrary 36220-byte buffers are restored into
// a global instance whose saved variables have every type that fits the
// buffer's 200 bytes (the message type does not), then stored again. Two
// objects are registered under keys, so that saved references can name them.
// After each restore no key-typed variable holds an address the loader did
// not give, and the factory never counts more than 1000 records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"

namespace {

AI_Instance* g_global = nullptr;
std::vector<AI_VarDes> g_des;

// Every type but the message, each once, one of them as an array.
void MakeGlobal() {
    uint32_t offset = 0;
    for (int type = 0; type < AI_C_NumTypes; ++type) {
        if (type == AI_C_TypeIndex_Message) continue;
        const uint32_t count_word = type == AI_C_TypeIndex_GameObject ? (1u << 30) | 2 : 1;
        g_des.push_back({static_cast<int32_t>(offset), count_word, static_cast<int16_t>(type), AI_C_VarFlag_Saved});
        offset += static_cast<uint32_t>(AI_ull_VarStorage(count_word, AI_ul_TypeSize(type)));
    }
    AI_VarSet* set = OBJ_New<AI_VarSet>();
    set->ul_SizeBufferInit = offset;
    set->pc_BufferInit = static_cast<uint8_t*>(OBJ_p_AllocZero(offset));
    set->ul_NbVars = static_cast<uint32_t>(g_des.size());
    set->pst_VarsDes = OBJ_NewArray<AI_VarDes>(g_des.size());
    std::memcpy(set->pst_VarsDes, g_des.data(), g_des.size() * sizeof(AI_VarDes));
    if (AI_SavedVarsSize(set) > AI_C_SaveVarsSize) std::abort();
    AI_Model* model = OBJ_New<AI_Model>();
    model->pst_VarSet = set;
    model->uc_Resolved = 1;
    g_global = OBJ_New<AI_Instance>();
    g_global->pst_Model = model;
    g_global->pc_VarsBuffer = static_cast<uint8_t*>(OBJ_p_AllocZero(offset));
    AI_gpst_GlobalInstance = g_global;
}

bool Legal(int type, uint32_t v) {
    if (v == 0 || v == 0xFFFFFFFFu) return true;
    if (type == AI_C_TypeIndex_SoundEvent) return (v & 0xF0000000u) == 0xF0000000u;
    if (type == AI_C_TypeIndex_GameObject && (v == 1 || v == 2)) return true;
    return LOA_GetKeyFromAddress(v) != BIG_C_InvalidKey;
}

void Check() {
    if (AI_FactoryRecordCount() > AI_C_FactoryMaxRecords) std::abort();
    for (const AI_VarDes& d : g_des) {
        if (!AI_IsKeyType(AI_w_TypeNumber(d.w_Type))) continue;
        const uint32_t dims = AI_ul_DimCount(d.ul_CountWord) * 4;
        for (uint32_t i = 0; i < AI_ul_ElemCount(d.ul_CountWord); ++i) {
            uint32_t v;
            std::memcpy(&v, g_global->pc_VarsBuffer + d.i_Offset + dims + 4 * i, 4);
            if (!Legal(d.w_Type, v)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    RUXA_gb_SoundOn = 0;
    LOA_InitTables();
    TAB_InitRegistry();
    MakeGlobal();
    // Two objects the saves may name.
    for (uint32_t key : {0x04000001u, 0x04000002u}) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
        LOA_AddAddress(key, plat::ToEngineAddress(o));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AI_ClearSaveBuffer();
    std::memcpy(AI_gac_SaveBuffer, data, size < AI_C_SaveBufferSize ? size : AI_C_SaveBufferSize);
    AI_EvalFunc_SAVRestoreVars_C();
    Check();
    AI_EvalFunc_SAVVarsStore_C();
    AI_EvalFunc_SAVRestoreVars_C();
    Check();
    return 0;
}
