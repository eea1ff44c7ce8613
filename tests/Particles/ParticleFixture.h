/*
 * Sets up a display, a fixed random seed and a fixed frame time for each particle test, and turns
 * draws into plain copies that can be checked afterwards. SetUp swaps Probe into the mesh render
 * slot, each draw of the temporary object then adds a Drawn to DrawnMeshes(), and TearDown puts
 * the old function back. A test calls Load, then Owner, and reaches the particles through System.
 */
#pragma once
// Particle tests: the graphics modules started, generators loaded from files
// the writer builds (or made in memory), owners at the origin with their
// instance, and a probe in the mesh type's render slot that keeps what the
// temporary mesh held at each draw.

#include <gtest/gtest.h>

#include <vector>

#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "PCShell/PCtimer.h"
#include "TextParticleWriter.h"
#include "fixtures/MeshFiles.h"
#include "fixtures/RecordingDriver.h"

namespace parttest {

// Holds copies, so an earlier draw can still be read after the mesh is filled again. The colours
// stay empty when the mesh has none.
struct Drawn {
    std::vector<MATH_tdst_Vector> points;
    std::vector<uint32_t> colors;
    std::vector<std::pair<float, float>> uvs;
    std::vector<MeshTriangle> triangles;
    bool from_flush;
};
// One list shared by every file that includes this header. A later draw may move its elements, so
// don't use a reference into it after drawing again.
inline std::vector<Drawn>& DrawnMeshes() {
    static std::vector<Drawn> d;
    return d;
}
inline void (*g_mesh_render)(OBJ_tdst_GameObject*) = nullptr;
inline void Probe(OBJ_tdst_GameObject* o) {
    const MeshRecord* m = GFX_gpst_TempMesh;
    // The slot serves all mesh objects, so others are skipped here. They are not rendered either,
    // since the saved function is never called.
    if (!m || o != GFX_gpst_TempObject) return;
    Drawn d;
    d.points.assign(m->dst_Point, m->dst_Point + m->l_NbPoints);
    // Point colours start at index 1: the colour of point n is at n + 1.
    if (m->dul_PointColors) d.colors.assign(m->dul_PointColors + 1, m->dul_PointColors + 1 + m->l_NbPoints);
    for (int32_t i = 0; i < m->l_NbUVs; ++i) d.uvs.emplace_back(m->dst_UV[i][0], m->dst_UV[i][1]);
    d.triangles.assign(m->dst_Element[0].dst_Triangle, m->dst_Element[0].dst_Triangle + m->dst_Element[0].l_NbTriangles);
    d.from_flush = (CurrentDisplay->ul_DisplayFlags & DSP_C_DisplayFlag_FromFlush) != 0;
    DrawnMeshes().push_back(d);
}

class ParticleTest : public testing::Test {
protected:
    void SetUp() override {
        MATH_InitModule();
        DSP_InitModules();
        MATH_srand(1);
        testsupport::RecordingDriver::Install(display.get());
        CurrentDisplay = display.get();
        DSP_MatrixStack_Init(&display->st_MatrixStack, nullptr);
        MATH_SetIdentityMatrix(&display->st_Camera.st_Matrix);
        RLIST_Reset();
        // Saved before the swap; the other way round, TearDown would restore Probe itself.
        g_mesh_render = GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render;
        GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = Probe;
        DrawnMeshes().clear();
        TIM_gf_FrameTime = 1.0f / 60.0f;
        PART_SetGlobalCounter(2);
    }
    void TearDown() override {
        GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = g_mesh_render;
        // Owners are removed while the modules and the current display are still there.
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        RLIST_Reset();
        DSP_CloseModules();
        CurrentDisplay = nullptr;
        TIM_gf_FrameTime = 0.0f;
    }

    static ParticleGenerator* Load(const gobjtools::ParticleGeneratorDesc& d, uint32_t version = 23,
                                   uint32_t header_version = 0) {
        return reinterpret_cast<ParticleGenerator*>(
            testsupport::LoadGraphicObjectFile(gobjtools::BuildParticleGeneratorFile(d, version, header_version)));
    }
    // An owner at the origin showing the generator, with its instance.
    OBJ_tdst_GameObject* Owner(ParticleGenerator* g) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        MATH_SetIdentityMatrix(&o->pst_Matrices[0]);
        o->ul_StatusFlags |= 0x100;  // first file byte: drawn
        // The visual must point to the generator first, because PART_CreateInstance is given
        // nothing but the visual.
        o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&g->st_Header);
        PART_CreateInstance(o->pst_Base->pst_Visual);
        // TearDown removes what is listed here, so a test that creates an object itself must add
        // it too.
        objects_.push_back(o);
        return o;
    }
    // The owner must already have its instance, and the index is not checked.
    static ParticleSystem& System(OBJ_tdst_GameObject* o, uint32_t i = 0) { return PART_GetInstance(o)->dst_System[i]; }

    testsupport::TestDisplay display;
    std::vector<OBJ_tdst_GameObject*> objects_;
};

}  // namespace parttest
