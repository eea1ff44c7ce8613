#pragma once
// Visual-function tests: objects of the object-function tests' world with
// the graphics modules started, handlers called through the dispatch table
// on a chosen target with arguments pushed on the value stack.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text2d.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "ObjectFunctions/ObjectFixture.h"

namespace vistest {

using objtest::kBase;
using objtest::kExt;

class VisualTest : public objtest::ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        MATH_InitModule();
        DSP_InitModules();
    }
    void TearDown() override {
        AI_gi_StackLevel = 0;
        ObjectTest::TearDown();
        DSP_CloseModules();
    }

    // Runs the handler of the id on the target with the pushed arguments.
    static void Call(OBJ_tdst_GameObject* target, uint32_t id) {
        AI_gpst_TargetGameObject = target;
        AI_Node nodes[2]{};
        for (const AI_tdst_NodeEntry& e : AI_gast_Functions) {
            if (e.ul_Id == id) {
                e.pfn_Handler(nodes);
                return;
            }
        }
        ADD_FAILURE() << "no function " << id;
    }
    static void Int(int32_t v) { AI_PushInt(v); }
    static void Float(float v) { AI_PushFloat(v); }
    static void Vector(float x, float y, float z) {
        const float v[3] = {x, y, z};
        AI_PushVector(v);
    }
    static void Object(const OBJ_tdst_GameObject* o) {
        AI_PushWord(plat::ToEngineAddress(o), AI_C_TypeIndex_GameObject);
    }
    static void String(const char* text) { AI_PushWord(AI_ProgramStringAddress(text), AI_C_TypeIndex_String); }
    static int32_t PopInt() {
        const int32_t v = objtest::TopInt();
        AI_Drop(1);
        return v;
    }
    static float PopFloat() {
        const float v = objtest::TopFloat();
        AI_Drop(1);
        return v;
    }
    static MATH_tdst_Vector PopVector() {
        const MATH_tdst_Vector v = TopVector();
        AI_Drop(1);
        return v;
    }
};

}  // namespace vistest
