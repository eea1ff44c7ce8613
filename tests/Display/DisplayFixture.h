#pragma once
// Display tests: a display record made as the shell makes it, its driver
// table replaced by the recording driver, the graphics modules started.
// Game objects are built in memory with interim graphic objects.

#include <gtest/gtest.h>

#include <vector>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "fixtures/CallTrace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "fixtures/RecordingDriver.h"
#include "fixtures/TestKinds.h"

namespace displaytest {

using testsupport::Bits;
using testsupport::DriverCall;
using testsupport::RecordingDriver;
using Calls = std::vector<DriverCall>;

inline uint64_t P(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class DisplayTest : public testing::Test {
protected:
    void SetUp() override {
        MATH_InitModule();
        DSP_InitModules();
        RecordingDriver::Install(display.get());
        RecordingDriver::ResetAnswers();
        RecordingDriver::Clear();
        display->l_Width = 800;
        display->l_Height = 600;
        TestKind_DrawnObjects().clear();
        RLIST_Reset();
        RLIST_ClearDeferFlag();
        TestTrace_Log().clear();
    }
    void TearDown() override {
        TestTrace_Enable(false);
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        RLIST_Reset();
        DSP_CloseModules();
        CurrentDisplay = nullptr;
    }

    // An object with a visual whose graphic object is an interim one of the type.
    OBJ_tdst_GameObject* Visual(uint32_t type, MATH_tdst_Vector at = {0, 0, 0}) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(TestKind_Create(type));
        o->pst_Matrices[0].T = at;
        o->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
        objects_.push_back(o);
        return o;
    }
    GraphicObject* GO(OBJ_tdst_GameObject* o) { return o->pst_Base->pst_Visual->pst_GO; }
    // The objects the interim render slots drew, in order.
    std::vector<OBJ_tdst_GameObject*> Drawn() {
        std::vector<OBJ_tdst_GameObject*> out;
        for (const TestKind_Drawn& d : TestKind_DrawnObjects()) out.push_back(d.pst_Object);
        return out;
    }

    testsupport::TestDisplay display;
    std::vector<OBJ_tdst_GameObject*> objects_;
};

}  // namespace displaytest
