#pragma once
// Mesh and material tests: files written by the mesh writers, packed into a
// temporary archive (or a speed-mode stream of it) and loaded through the
// graphic object loader callback, as a visual's references are.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "Interim/RendererHooks.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "MeshWriter.h"
#include "Worlds/WorldsFixture.h"

namespace meshtest {

using Bytes = std::vector<uint8_t>;
using meshtools::MeshDesc;
using meshtools::Form;

inline uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

inline size_t RendererCallCount(const std::string& name) {
    size_t n = 0;
    for (const auto& c : Interim_RendererCalls()) n += name == c.name;
    return n;
}

class MeshTest : public worldtest::WorldsTest {
protected:
    void SetUp() override {
        WorldsTest::SetUp();
        GOBJ_InitTypeTable();
        MTL_InitModule();
        MESH_InitModule();
        Interim_RendererCalls().clear();
    }

    // Loads a graphic object through a reference, as the visual reader does.
    GraphicObject* LoadGO(uint32_t key) {
        GraphicObject* go = nullptr;
        LOA_MakeFileRef(key, reinterpret_cast<void**>(&go), GOBJ_LoadFromKey, LOA_C_MustExist);
        LOA_Resolve();
        if (go) GOBJ_CallAddRef(go);
        return go;
    }
    MeshRecord* LoadMesh(uint32_t key) { return reinterpret_cast<MeshRecord*>(LoadGO(key)); }

    // Loads the files given in their stream form from a speed-mode stream.
    GraphicObject* LoadFromStream(uint32_t key, const Bytes& stream_file) {
        archive::StreamWriter stream;
        stream.AddFile(key, stream_file);
        archive::ArchiveWriter writer;
        writer.AddStream(0xFF000000u | LOA_GetBinKeyIndex(key), stream.Finish());
        Open(std::move(writer));
        LOA_gb_DynamicLoading = 1;
        LOA_BeginSpeedMode(key, 0);
        EXPECT_TRUE(LOA_IsSpeedModeReading());
        GraphicObject* go = LoadGO(key);
        LOA_EndSpeedMode();
        LOA_gb_DynamicLoading = 0;
        LOA_gul_CurrentStreamKey = 0;
        LOA_InitKeyIndexTable(0);
        return go;
    }
};

}  // namespace meshtest
