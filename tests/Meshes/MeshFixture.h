#pragma once
// Mesh and material tests: files written by the mesh writers, packed into a
// temporary archive (or a speed-mode stream of it) and loaded through the
// graphic object loader callback, as a visual's references are.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "MeshWriter.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Worlds/WorldsFixture.h"

namespace meshtest {

using Bytes = std::vector<uint8_t>;
using meshtools::MeshDesc;
using meshtools::Form;

inline uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

// What the renderer's buffer manager holds: static vertex buffers and index
// buffers in use and released.
struct BufferCounts {
    size_t vertex, index, released_vertex, released_index;
    bool operator==(const BufferCounts&) const = default;
};
inline BufferCounts Buffers() {
    return {g_BufferMgr.GetVertexBufferCount(), g_BufferMgr.GetIndexBufferCount(),
            g_BufferMgr.GetReleasedVertexBufferCount(), g_BufferMgr.GetReleasedIndexBufferCount()};
}

class MeshTest : public worldtest::WorldsTest {
protected:
    void SetUp() override {
        WorldsTest::SetUp();
        GOBJ_InitTypeTable();
        MTL_InitModule();
        MESH_InitModule();
        buffers_before_ = Buffers();
    }
    // Buffers made (and released) since the test began.
    BufferCounts NewBuffers() const {
        const BufferCounts now = Buffers();
        return {now.vertex - buffers_before_.vertex, now.index - buffers_before_.index,
                now.released_vertex - buffers_before_.released_vertex,
                now.released_index - buffers_before_.released_index};
    }
    BufferCounts buffers_before_{};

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
