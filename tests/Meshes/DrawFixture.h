#pragma once
// Drawing tests: a display with the recording driver in its table, the
// graphics modules started, and objects whose visuals hold real meshes and
// materials built by the writers. Driver calls are read from the recorder,
// the renderer's state from its caches (no device).

#include <gtest/gtest.h>
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"

#include <string>
#include <vector>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "fixtures/CallTrace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "MeshWriter.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCGraphics/PCStream.h"
#include "PCShell/PCtimer.h"
#include "fixtures/MeshFiles.h"
#include "fixtures/RecordingDriver.h"

namespace drawtest {

using testsupport::Bits;
using testsupport::DriverCall;
using testsupport::RecordingDriver;

inline uint64_t P(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class DrawTest : public testing::Test {
protected:
    void SetUp() override {
        MATH_InitModule();
        DSP_InitModules();
        RecordingDriver::Install(display.get());
        RecordingDriver::ResetAnswers();
        RecordingDriver::Clear();
        CurrentDisplay = display.get();
        display->l_Width = 800;
        display->l_Height = 600;
        RLIST_Reset();
        RLIST_ClearDeferFlag();
        TestTrace_Log().clear();
        TestTrace_Enable(true);
        DSP_MatrixStack_Init(&display->st_MatrixStack, &display->st_Camera.st_ViewMatrix);
    }
    void TearDown() override {
        TestTrace_Enable(false);
        EventTrackPlayerManager::Destroy();
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        RLIST_Reset();
        DSP_CloseModules();
        CurrentDisplay = nullptr;
    }

    // An object whose visual shows the mesh with the material (both taken).
    OBJ_tdst_GameObject* Object(MeshRecord* mesh, GraphicObject* material, uint32_t identity = 0x5000) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        o->pst_Base->pst_Visual->pst_GO = mesh ? GOBJ_CallAddRef(&mesh->st_Header) : nullptr;
        o->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(material);
        objects_.push_back(o);
        return o;
    }
    static MeshRecord* Triangle() { return testsupport::LoadTestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}); }

    // The driver calls of the given slots, in order.
    static std::vector<DriverCall> Of(std::initializer_list<int> slots) {
        std::vector<DriverCall> out;
        for (const DriverCall& c : RecordingDriver::Calls()) {
            for (int s : slots) {
                if (c.slot == s) out.push_back(c);
            }
        }
        return out;
    }
    static size_t Count(const std::string& name) {
        size_t n = 0;
        for (const auto& s : TestTrace_Log()) n += s == name;
        return n;
    }

    testsupport::TestDisplay display;
    std::vector<OBJ_tdst_GameObject*> objects_;
};

}  // namespace drawtest
