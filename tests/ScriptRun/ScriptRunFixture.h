#pragma once
// Interpreter tests: node lists are written in the assembler's text form,
// copied into engine memory, resolved as the loader resolves them and walked
// on a small instance whose variables the programs read and write. The
// interpreter's and the loaders' fatal errors throw here.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Categs/AIcateg.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "script/NodeAssembler.h"

namespace scriptrun {

struct Fatal {
    std::string message;
};

inline void ThrowFatal(const char*, int, const char*, const char* message, const char* detail) {
    std::string m = message ? message : "";
    if (detail && *detail) m += std::string(" (") + detail + ")";
    throw Fatal{m};
}

// The message of the fatal error f ends in, "" when it ends well.
inline std::string FatalOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Fatal& e) {
        return e.message;
    }
    return "";
}

constexpr uint32_t kVarsSize = 256;

// A model with a variable buffer of kVarsSize bytes and no functions.
inline AI_Model* NewModel() {
    AI_VarSet* set = OBJ_New<AI_VarSet>();
    set->ul_SizeBufferInit = kVarsSize;
    set->pc_BufferInit = static_cast<uint8_t*>(OBJ_p_AllocZero(kVarsSize));
    AI_Model* m = OBJ_New<AI_Model>();
    m->pst_VarSet = set;
    m->uw_NbRefs = 1000;
    m->uc_Resolved = 1;
    return m;
}

inline AI_Instance* NewInstance(AI_Model* model) {
    AI_Instance* i = OBJ_New<AI_Instance>();
    i->pst_Model = model;
    i->pc_VarsBuffer = static_cast<uint8_t*>(OBJ_p_AllocZero(kVarsSize));
    i->pc_VarsBufferInit = static_cast<uint8_t*>(OBJ_p_AllocZero(kVarsSize));
    return i;
}

inline void FreeInstance(AI_Instance* i) {
    OBJ_Free(i->pc_VarsBuffer);
    OBJ_Free(i->pc_VarsBufferInit);
    OBJ_Free(i->pst_Callbacks);
    OBJ_Free(i);
}

inline void FreeModel(AI_Model* m) {
    if (m->pst_VarSet) {
        OBJ_Free(m->pst_VarSet->pc_BufferInit);
        OBJ_Free(m->pst_VarSet->ppst_EventFunctions);
        OBJ_Free(m->pst_VarSet);
    }
    OBJ_Free(m->ppst_Functions);
    OBJ_Free(m);
}

// A function whose node list is the assembled text, resolved as the loader
// resolves a list (script-defined calls bound); FreeFunction frees it.
inline AI_Function* AssembleFunction(const std::string& text, uint32_t local_size = 0) {
    const std::vector<scripttools::AsmNode> nodes = scripttools::Assemble(text);
    AI_Function* f = OBJ_New<AI_Function>();
    f->uw_NbRefs = 1;
    f->ul_SizeLocalStack = local_size;
    f->ul_NbNodes = static_cast<uint32_t>(nodes.size());
    f->pst_Nodes = static_cast<AI_Node*>(OBJ_p_Alloc(nodes.size() * sizeof(AI_Node)));
    std::memcpy(f->pst_Nodes, nodes.data(), nodes.size() * sizeof(AI_Node));
    AI_Model one{};
    AI_Function* slot[1] = {f};
    one.ppst_Functions = slot;
    one.ul_NbFunctions = 1;
    f->pst_Nodes[0].uc_Flags |= AI_C_NodeFlag_Resolved;
    AI_ResolveNodeList(f->pst_Nodes, &one, 0);
    AI_ResolveDynAINodes();
    return f;
}

inline void FreeFunction(AI_Function* f) {
    OBJ_Free(f->pst_Nodes);
    OBJ_Free(f->pc_LocalData);
    OBJ_Free(f);
}

// Walks the program from its start to its end with an empty stack, on the
// current pair, and leaves the stack as the program left it.
inline void WalkFunction(AI_Function* f, uintptr_t* node_word) {
    AI_gul_StackTop = 0;
    AI_gi_StackLevel = 0;
    AI_gul_LocalFrame = 0;
    *node_word = reinterpret_cast<uintptr_t>(f->pst_Nodes);
    AI_gpul_CurrentNodeHolder = node_word;
    AI_gpst_CurrentFunction = f;
    AI_WalkUntil(f->pst_Nodes, AI_C_CatEnd);
}

inline int32_t TopInt() {
    int32_t v;
    std::memcpy(&v, AI_gast_StackTypes[AI_gi_StackLevel - 1].p_Value, 4);
    return v;
}
inline float TopFloat() {
    float v;
    std::memcpy(&v, AI_gast_StackTypes[AI_gi_StackLevel - 1].p_Value, 4);
    return v;
}
inline int TopType() { return AI_gast_StackTypes[AI_gi_StackLevel - 1].w_Type; }

class ScriptRunTest : public testing::Test {
protected:
    void SetUp() override {
        AI_InitTables();
        AI_SetRunFailureHandler(ThrowFatal);
        AI_SetLoadFailureHandler(ThrowFatal);
        AI_ResetDynAIFunctions();
        AI_ClearDynAINodeStacks();
        AI_ResetContext();
        model = NewModel();
        instance = NewInstance(model);
        object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
        object->pst_Extended->pst_Ai = instance;
        SetCurrent(object);
    }

    void TearDown() override {
        for (AI_Function* f : functions_) FreeFunction(f);
        for (OBJ_tdst_GameObject* o : objects_) {
            AI_Instance* i = o->pst_Extended ? o->pst_Extended->pst_Ai : nullptr;
            if (o->pst_Extended) o->pst_Extended->pst_Ai = nullptr;
            if (i) FreeInstance(i);
            OBJ_GameObject_Remove(o, 0);
        }
        object->pst_Extended->pst_Ai = nullptr;
        OBJ_GameObject_Remove(object, 0);
        FreeInstance(instance);
        FreeModel(model);
        AI_ResetDynAIFunctions();
        AI_ClearDynAINodeStacks();
        AI_ResetContext();
        AI_gb_NodeBudgetOn = 0;
        AI_SetRunFailureHandler(nullptr);
        AI_SetLoadFailureHandler(nullptr);
    }

    static void SetCurrent(OBJ_tdst_GameObject* o) {
        AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject = o;
        AI_gpst_CurrentInstance = AI_gpst_TargetInstance = o->pst_Extended->pst_Ai;
    }

    // Another scripted object with its own instance of the test model.
    OBJ_tdst_GameObject* Other() {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
        o->pst_Extended->pst_Ai = NewInstance(model);
        objects_.push_back(o);
        return o;
    }

    // A function whose node list is the assembled text, resolved.
    AI_Function* Function(const std::string& text, uint32_t local_size = 0) {
        AI_Function* f = AssembleFunction(text, local_size);
        functions_.push_back(f);
        return f;
    }

    // Walks the program from its start to its end with an empty stack and
    // leaves the stack as the program left it.
    void Walk(AI_Function* f) { WalkFunction(f, &node_word_); }

    int32_t VarInt(AI_Instance* i, uint32_t offset) const {
        int32_t v;
        std::memcpy(&v, i->pc_VarsBuffer + offset, 4);
        return v;
    }

    AI_Model* model = nullptr;
    AI_Instance* instance = nullptr;
    OBJ_tdst_GameObject* object = nullptr;
    uintptr_t node_word_ = 0;

private:
    std::vector<AI_Function*> functions_;
    std::vector<OBJ_tdst_GameObject*> objects_;
};

}  // namespace scriptrun
