#pragma once
// Object-function tests: objects of a small full world that is the current
// world, handlers run as assembled node lists on a chosen target, and the
// stand-ins of animation, collision and wind recording their calls.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/CallTrace.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "ScriptServices/ServicesFixture.h"

namespace objtest {

using scriptrun::TopFloat;
using scriptrun::TopInt;
using scriptrun::TopType;

inline std::string F(float f) { return std::to_string(f); }

// Node text pushing a vector (script function 6000 makes it).
inline std::string Vec(float x, float y, float z) {
    return "const float " + F(x) + "\nconst float " + F(y) + "\nconst float " + F(z) + "\nfunc 6000\n";
}

inline MATH_tdst_Vector V(float x, float y, float z) { return {x, y, z}; }

class ObjectTest : public services::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        WOR_gpst_CurrentWorld = world;
        TestTrace_Enable(true);
        TestTrace_Log().clear();
        ENG_gb_EventTracksRunning = 0;
        AI_DestroyedListReset();
    }
    void TearDown() override {
        ENG_gb_EventTracksRunning = 0;
        EVE_ClearTrackContext();
        for (OBJ_tdst_GameObject* o : made_) {
            OBJ_RemoveFromWorld(world, o);
            OBJ_GameObject_Remove(o, 0);
        }
        AI_gpst_MainActors[0] = nullptr;
        WOR_gpst_CurrentWorld = nullptr;
        AI_DestroyedListReset();
        ServicesTest::TearDown();
    }

    // A live, active object of the world placed at p; the test frees it.
    OBJ_tdst_GameObject* Make(uint32_t identity, MATH_tdst_Vector p = {0, 0, 0}) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        OBJ_SetPosition(o, &p);
        OBJ_AddToWorld(world, o, 0);
        made_.push_back(o);
        return o;
    }
    void Forget(OBJ_tdst_GameObject* o) { std::erase(made_, o); }

    // Runs the nodes with o as the target of their first function.
    void Run(OBJ_tdst_GameObject* o, const std::string& text) {
        AI_gpst_TargetGameObject = o;
        Walk(Function(text));
    }
    // Node text pushing the object, held in a variable of the current
    // instance (slot 0-15): object constants in node lists are file keys.
    std::string ObjVar(const OBJ_tdst_GameObject* o, int slot = 0) {
        const uint32_t word = plat::ToEngineAddress(o);
        const uint32_t at = 192 + 4 * static_cast<uint32_t>(slot);
        std::memcpy(instance->pc_VarsBuffer + at, &word, 4);
        return "var object " + std::to_string(at) + "\n";
    }
    // Node text making o the target of the next function ("." keyword):
    // a variable read takes the target for itself.
    std::string Dot(const OBJ_tdst_GameObject* o) { return ObjVar(o, 15) + "kw dot\n"; }
    static MATH_tdst_Vector TopVector() {
        MATH_tdst_Vector v;
        std::memcpy(&v, AI_gast_StackTypes[AI_gi_StackLevel - 1].p_Value, sizeof v);
        return v;
    }
    static MATH_tdst_Matrix& M(OBJ_tdst_GameObject* o) { return *OBJ_GetGlobalMatrixRef(o); }
    static size_t Traced(const char* name) {
        size_t n = 0;
        for (const std::string& s : TestTrace_Log()) n += s == name;
        return n;
    }

    // Attaches child under father keeping its world placement.
    static void Attach(OBJ_tdst_GameObject* child, OBJ_tdst_GameObject* father) {
        AI_EvalFunc_OBJFatherSet_C(child, father);
    }

private:
    std::vector<OBJ_tdst_GameObject*> made_;
};

constexpr uint32_t kBase = OBJ_C_IdentityFlag_BaseObject;
constexpr uint32_t kExt = OBJ_C_IdentityFlag_ExtendedObject;

}  // namespace objtest
