/*
 * Checks how mirror, wave and linked-vertex modifiers change the points of a draw, by applying
 * each one by hand to a small mesh and reading the result back. Display flag bit 0x400 and the
 * current point pointer carry the state from one modifier to the next: once a copy of the points
 * exists, later modifiers in the same draw work on it. Some changes land in the mesh itself, the
 * flipped normals for example, and last until the modifier is unapplied.
 */
#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"
#include "fixtures/RecordingDriver.h"

namespace mdftest {
namespace {

// Vertex modifiers on a mesh of four points with normals, drawn on a test
// display: each case is one draw (the copy flag cleared first).
class VertexCopy : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        CurrentDisplay = display_.get();
        // The frame time is a global that the wave test overwrites, so it is kept here and put
        // back in TearDown.
        saved_frame_time_ = TIM_gf_FrameTime;
        mesh = MESH_Create(4, 0, 2, 0);
        const MATH_tdst_Vector points[4] = {{0, 3, 0}, {1, 0, 2}, {2, -1, 0}, {3, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            mesh->dst_Point[i] = points[i];
            mesh->dst_PointNormal[i] = {0, 1, 0};
        }
        NewDraw();
    }
    void TearDown() override {
        // The modifiers were made on the owner, so they go before the base fixture is torn down.
        for (MDF_tdst_Modifier* m : made_) MDF_Delete(m);
        MESH_Release(&mesh->st_Header);
        TIM_gf_FrameTime = saved_frame_time_;
        CurrentDisplay = nullptr;
        ModifiersTest::TearDown();
    }
    // Both steps belong together: the cleared bit says no copy exists yet, and the pointer must
    // then lead back to the mesh's own points.
    void NewDraw() {
        CurrentDisplay->ul_DisplayFlags &= ~0x400u;
        CurrentDisplay->pst_CurrentPoints = mesh->dst_Point;
    }
    MDF_tdst_Modifier* Make(uint32_t type) {
        MDF_tdst_Modifier* m = MDF_Create(owner, type, nullptr);
        // TearDown deletes whatever is listed here, so a test that deletes a modifier itself must
        // also take it off the list.
        made_.push_back(m);
        return m;
    }
    void Apply(MDF_tdst_Modifier* m) { m->pst_Type->pfn_Apply(m, &mesh->st_Header); }
    // Reads whichever array is current, the mesh's points or the copy, so call it again after an
    // apply instead of keeping the reference.
    const MATH_tdst_Vector& Drawn(int i) { return CurrentDisplay->pst_CurrentPoints[i]; }

    testsupport::TestDisplay display_;
    MeshRecord* mesh = nullptr;
    std::vector<MDF_tdst_Modifier*> made_;
    float saved_frame_time_ = 0;
};

TEST_F(VertexCopy, MirrorOnYAtOneMapsThreeToMinusOneAndFlipsTheNormalsUntilUnapplied) {
    MDF_tdst_Modifier* m = Make(MDF_C_Type_Mirror);
    auto* d = static_cast<MDF_tdst_Mirror*>(m->p_Data);
    // Bit 0x2 selects Y. A mirrored value is twice the plane minus the old one: 2 * 1 - 3 = -1 for
    // point 0 and 2 * 1 + 1 = 3 for point 2.
    d->ul_Flags = 0x2;
    d->f_Plane = 1.0f;
    Apply(m);
    EXPECT_NE(CurrentDisplay->ul_DisplayFlags & 0x400u, 0u);
    EXPECT_EQ(CurrentDisplay->pst_CurrentPoints, CurrentDisplay->pst_WorkBuffer->ast_Points);
    EXPECT_FLOAT_EQ(Drawn(0).y, -1.0f);
    EXPECT_FLOAT_EQ(Drawn(2).y, 3.0f);
    EXPECT_FLOAT_EQ(Drawn(1).x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->dst_Point[0].y, 3.0f) << "the mesh's own points stay";
    // Unlike the points, the normals are flipped in the mesh, which is why an unapply has to turn
    // them back.
    EXPECT_FLOAT_EQ(mesh->dst_PointNormal[0].y, -1.0f);
    m->pst_Type->pfn_Unapply(m, &mesh->st_Header);
    EXPECT_FLOAT_EQ(mesh->dst_PointNormal[0].y, 1.0f);
}

TEST_F(VertexCopy, TwoMirrorsInOneDrawWorkOnOneCopy) {
    MDF_tdst_Modifier* a = Make(MDF_C_Type_Mirror);  // X about 0
    MDF_tdst_Modifier* b = Make(MDF_C_Type_Mirror);
    auto* db = static_cast<MDF_tdst_Mirror*>(b->p_Data);
    // Bit 0x4 selects Z, so point 3 goes from z 1 to 2 * 2 - 1 = 3 while keeping the -3 in x from
    // the first mirror. Point 1 lies on the plane and stays at 2.
    db->ul_Flags = 0x4;
    db->f_Plane = 2.0f;
    Apply(a);
    Apply(b);
    EXPECT_FLOAT_EQ(Drawn(3).x, -3.0f);
    EXPECT_FLOAT_EQ(Drawn(3).z, 3.0f);
    EXPECT_FLOAT_EQ(Drawn(1).z, 2.0f);
    // A second draw starts again from the mesh.
    NewDraw();
    Apply(b);
    EXPECT_FLOAT_EQ(Drawn(3).x, 3.0f);
}

TEST_F(VertexCopy, VertexWaveAdvancesItsPhaseAndWrapsIt) {
    MDF_tdst_Modifier* m = Make(MDF_C_Type_VertexWave);
    auto* d = static_cast<MDF_tdst_VertexWave*>(m->p_Data);
    struct Case {
        float phase, speed, frame, want;
    } cases[] = {
        {0.0f, 0.1f, 1.0f, 3.0f},                  // 0.1 radian a thirtieth
        {6.2f, 0.1f, 1.0f / 30.0f, 6.3f - 6.2831855f},
        {0.05f, -0.1f, 1.0f / 30.0f, 0.05f - 0.1f + 6.2831855f},
    };
    for (const Case& c : cases) {
        NewDraw();
        d->f_Phase = c.phase;
        d->f_Speed = c.speed;
        TIM_gf_FrameTime = c.frame;
        Apply(m);
        EXPECT_NEAR(d->f_Phase, c.want, 1e-5f) << c.phase;
    }
    // Flags 0 moves nothing but still makes the copy.
    EXPECT_NE(CurrentDisplay->ul_DisplayFlags & 0x400u, 0u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&Drawn(i), &mesh->dst_Point[i], sizeof(MATH_tdst_Vector)), 0);
}

TEST_F(VertexCopy, VertexWaveAlongXMovesYAndZOfTheElementRange) {
    // Element 0 (id 7) uses points 0-1, element 1 (id 9) points 2-3.
    for (int e = 0; e < 2; ++e) {
        MeshElement& el = mesh->dst_Element[e];
        // The triangle count is set before MESH_InitElements, and the indices are written only
        // after it.
        el.l_NbTriangles = 1;
        el.l_MaterialId = e ? 9 : 7;
        MESH_InitElements(&el);
        const uint16_t base = static_cast<uint16_t>(2 * e);
        el.dst_Triangle[0].auw_Index[0] = base;
        el.dst_Triangle[0].auw_Index[1] = static_cast<uint16_t>(base + 1);
        // Repeating the last index keeps each element to exactly two points.
        el.dst_Triangle[0].auw_Index[2] = static_cast<uint16_t>(base + 1);
    }
    MDF_tdst_Modifier* m = Make(MDF_C_Type_VertexWave);
    auto* d = static_cast<MDF_tdst_VertexWave*>(m->p_Data);
    d->ul_Flags = 0x1;
    // With no speed the phase stays at 0.5, whatever the frame time.
    d->f_Speed = 0.0f;
    d->f_Phase = 0.5f;
    d->f_Amplitude = 2.0f;
    d->f_Frequency = 1.0f;
    // This matches the element's l_MaterialId, not its position in the array.
    d->l_ElementId = 9;
    Apply(m);
    EXPECT_EQ(Drawn(0).y, 3.0f) << "outside the element";
    EXPECT_EQ(Drawn(1).z, 2.0f);
    for (int i : {2, 3}) {
        const MATH_tdst_Vector& p = mesh->dst_Point[i];
        // The expected values use the same fast sine and cosine family, with x plus phase as the
        // angle: 2.5 for point 2, which puts its y near 0.2.
        EXPECT_NEAR(Drawn(i).y, p.y + 2.0f * MATH_fFastSin(p.x + 0.5f), 1e-5f);
        EXPECT_NEAR(Drawn(i).z, p.z + 2.0f * MATH_fFastCos(p.x + 0.5f), 1e-5f);
        EXPECT_EQ(Drawn(i).x, p.x);
    }
}

TEST_F(VertexCopy, LinkedVerticesFollowTheSourceMeshForTheDrawOnly) {
    OBJ_tdst_GameObject* source = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    MeshRecord* followed = MESH_Create(2, 0, 0, 0);
    followed->dst_Point[0] = {1, 2, 3};
    followed->dst_Point[1] = {4, 5, 6};
    source->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&followed->st_Header);
    source->pst_Matrices[0].T = {0, 0, 1};
    owner->pst_Matrices[0].T = {10, 0, 0};
    MDF_tdst_Modifier* m = Make(MDF_C_Type_VertexBoneLink);
    auto* d = static_cast<MDF_tdst_VertexBoneLink*>(m->p_Data);
    Apply(m);  // no source (key -1): nothing
    EXPECT_EQ(mesh->dst_Point[1].x, 1.0f);
    d->pst_Source = source;
    d->ul_Count = 3;
    d->dst_Links = OBJ_NewArray<MDF_tdst_VertexBoneLinkEntry>(3);
    // Each link names the drawn mesh's vertex first, then the source vertex it follows.
    d->dst_Links[0] = {1, 0, {}};
    d->dst_Links[1] = {2, 7, {}};  // the source mesh lacks vertex 7
    d->dst_Links[2] = {9, 1, {}};  // the drawn mesh lacks vertex 9
    // No copy exists in this draw, so the link writes straight into the mesh.
    Apply(m);
    // Into the drawn object's space: (1, 2, 3 + 1) - (10, 0, 0).
    EXPECT_FLOAT_EQ(mesh->dst_Point[1].x, -9.0f);
    EXPECT_FLOAT_EQ(mesh->dst_Point[1].y, 2.0f);
    EXPECT_FLOAT_EQ(mesh->dst_Point[1].z, 4.0f);
    // The link with the bad source index was skipped, leaving point 2 where it was.
    EXPECT_FLOAT_EQ(mesh->dst_Point[2].x, 2.0f);
    m->pst_Type->pfn_Unapply(m, &mesh->st_Header);
    EXPECT_FLOAT_EQ(mesh->dst_Point[1].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->dst_Point[1].z, 2.0f);
    // On a copy made earlier in the draw, the copy is written and the mesh kept.
    NewDraw();
    MDF_CopyDrawnVertices(mesh);
    Apply(m);
    EXPECT_FLOAT_EQ(Drawn(1).x, -9.0f);
    EXPECT_FLOAT_EQ(mesh->dst_Point[1].x, 1.0f);
    m->pst_Type->pfn_Unapply(m, &mesh->st_Header);
    // The modifier points at the source, so it is deleted first, then dropped from the list so
    // that TearDown does not delete it twice.
    MDF_Delete(m);
    made_.erase(std::find(made_.begin(), made_.end(), m));
    OBJ_GameObject_Remove(source, 0);
}

}  // namespace
}  // namespace mdftest
