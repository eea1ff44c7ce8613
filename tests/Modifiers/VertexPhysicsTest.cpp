/*
 * Checks the modifier that swaps a displayed mesh for a copy whose triangles share no points, so
 * that they can fly apart and fall on their own. The fixture builds an owner with a small known
 * mesh; the tests create the modifier on it and drive it through the function pointers of its
 * type. Apply puts the split mesh into the owner's visual and moves it on by the global frame
 * time, and Unapply hands the owner's mesh back, so the tests watch the visual's pointer too.
 */
#include <cmath>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"
#include "fixtures/TestKinds.h"

namespace mdftest {
namespace {

// An object whose visual holds a mesh of two elements of one triangle each:
// the first triangle's corners sum to (1, 1, 1), the second's to zero.
class VertexPhysics : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        saved_frame_time_ = TIM_gf_FrameTime;
        shown = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        mesh = MESH_Create(5, 3, 2, 0);
        // Point 3, (9, 9, 9), belongs to no triangle, so a split that copied points in order
        // instead of following the corner indices would show it.
        const MATH_tdst_Vector points[5] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {9, 9, 9}, {-1, -1, 0}};
        for (int i = 0; i < 5; ++i) mesh->dst_Point[i] = points[i];
        const uint16_t corners[2][3] = {{0, 1, 2}, {0, 1, 4}};
        for (int e = 0; e < 2; ++e) {
            MeshElement& el = mesh->dst_Element[e];
            el.l_NbTriangles = 1;
            el.l_MaterialId = 7 + e;
            MESH_InitElements(&el);
            for (int c = 0; c < 3; ++c) {
                el.dst_Triangle[0].auw_Index[c] = corners[e][c];
                el.dst_Triangle[0].auw_UV[c] = static_cast<uint16_t>(c);
            }
            el.dst_Triangle[0].ul_SmoothingGroup = 3;
        }
        shown->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&mesh->st_Header);
    }
    // The modifier goes before the object it was made on. A test that deletes it itself must clear
    // the pointer, or it would be deleted twice.
    void TearDown() override {
        if (physics) MDF_Delete(physics);
        OBJ_GameObject_Remove(shown, 0);
        TIM_gf_FrameTime = saved_frame_time_;
        ModifiersTest::TearDown();
    }
    MDF_tdst_VertexPhysics* Data() { return static_cast<MDF_tdst_VertexPhysics*>(physics->p_Data); }
    GraphicObject*& Shown() { return shown->pst_Base->pst_Visual->pst_GO; }
    // Rest position + speed x (t n.x, t n.y, t n.z + fall t^2).
    static void ExpectAt(const MATH_tdst_Vector& p, const MATH_tdst_Vector& rest, const MATH_tdst_Vector& n, float t) {
        EXPECT_NEAR(p.x, rest.x + t * n.x, 1e-5f);
        EXPECT_NEAR(p.y, rest.y + t * n.y, 1e-5f);
        // The factor -0.5 is the default fall and the speed is 1: at t = 0.25 a triangle without
        // direction is 0.03125 lower. At t = 0 this is a plain comparison with a tolerance.
        EXPECT_NEAR(p.z, rest.z + t * n.z - 0.5f * t * t, 1e-5f);
    }

    OBJ_tdst_GameObject* shown = nullptr;
    MeshRecord* mesh = nullptr;
    MDF_tdst_Modifier* physics = nullptr;
    float saved_frame_time_ = 0.0f;
};

TEST_F(VertexPhysics, SplitsEveryTriangleIntoVerticesOfItsOwnWithItsDirection) {
    physics = MDF_Create(shown, MDF_C_Type_VertexPhysics, nullptr);
    EXPECT_NE(physics->ul_Flags & MDF_C_DisplayPass, 0u);
    ASSERT_NE(Data(), nullptr);
    EXPECT_EQ(Data()->l_NbTriangles, 2);
    // Two triangles of three corners: points 0 and 1, used by both, are doubled, and the unused
    // one is dropped.
    EXPECT_EQ(Data()->l_NbVertices, 6);
    EXPECT_EQ(Data()->l_NbElements, 2);
    EXPECT_EQ(Data()->f_Time, 0.0f);
    EXPECT_EQ(Data()->f_Speed, 1.0f);
    EXPECT_EQ(Data()->f_Fall, -0.5f);
    EXPECT_EQ(Data()->pst_OwnerMesh, &mesh->st_Header);
    const MeshRecord* split = Data()->pst_SplitMesh;
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->l_NbPoints, 6);
    EXPECT_EQ(split->l_NbUVs, 3);
    EXPECT_EQ(split->dst_UV, mesh->dst_UV);
    const float k = 1.0f / std::sqrt(3.0f);
    // A direction is the corner sum brought to length 1: (1, 1, 1) gives 0.577 on each axis. A
    // zero sum stays zero instead of being divided by its length.
    const MATH_tdst_Vector directions[2] = {{k, k, k}, {0, 0, 0}};
    const uint16_t corners[2][3] = {{0, 1, 2}, {0, 1, 4}};
    for (int e = 0; e < 2; ++e) {
        const MeshElement& el = split->dst_Element[e];
        ASSERT_EQ(el.l_NbTriangles, 1);
        EXPECT_EQ(el.l_MaterialId, 7 + e);
        EXPECT_EQ(el.dst_Triangle[0].ul_SmoothingGroup, 3u);
        EXPECT_EQ(el.dst_Triangle[1].ul_SmoothingGroup, 0xFFFFFFFFu);
        for (int c = 0; c < 3; ++c) {
            const int v = 3 * e + c;
            EXPECT_EQ(el.dst_Triangle[0].auw_Index[c], v);
            EXPECT_EQ(el.dst_Triangle[0].auw_UV[c], c);
            ExpectAt(split->dst_Point[v], mesh->dst_Point[corners[e][c]], directions[e], 0.0f);
            ExpectAt(split->dst_PointNormal[v], directions[e], {0, 0, 0}, 0.0f);
        }
    }
}

TEST_F(VertexPhysics, TrianglesFlyAndFallWhileShownAndReassembleAtReinit) {
    physics = MDF_Create(shown, MDF_C_Type_VertexPhysics, nullptr);
    ASSERT_NE(Data(), nullptr);
    MeshRecord* split = Data()->pst_SplitMesh;
    const float k = 1.0f / std::sqrt(3.0f);
    const MATH_tdst_Vector n{k, k, k};
    TIM_gf_FrameTime = 0.25f;
    for (int frame = 1; frame <= 4; ++frame) {
        // Apply adds the frame time before it places the points, so the first frame already shows
        // t = 0.25 and the fourth t = 1.
        physics->pst_Type->pfn_Apply(physics, Shown());
        EXPECT_EQ(Shown(), &split->st_Header);
        ExpectAt(split->dst_Point[0], mesh->dst_Point[0], n, 0.25f * frame);
        // The triangle whose corners sum to zero only falls.
        ExpectAt(split->dst_Point[5], mesh->dst_Point[4], {0, 0, 0}, 0.25f * frame);
        physics->pst_Type->pfn_Unapply(physics, Shown());
        EXPECT_EQ(Shown(), &mesh->st_Header);
    }
    // Twice without its unapply: the owner's mesh is still the one given back.
    physics->pst_Type->pfn_Apply(physics, Shown());
    // The visual already shows the split mesh here; saving that as the owner's would make Unapply
    // give back the wrong one.
    physics->pst_Type->pfn_Apply(physics, Shown());
    EXPECT_EQ(Data()->pst_OwnerMesh, &mesh->st_Header);
    physics->pst_Type->pfn_Unapply(physics, Shown());
    EXPECT_EQ(Shown(), &mesh->st_Header);

    physics->pst_Type->pfn_Reinit(physics);
    EXPECT_EQ(Data()->f_Time, 0.0f);
    // No Apply has run since Reinit, so Reinit itself must move the points back as well as clear
    // the time.
    for (int v = 0; v < 3; ++v) ExpectAt(split->dst_Point[v], mesh->dst_Point[v], n, 0.0f);
    TIM_gf_FrameTime = 0.1f;
    physics->pst_Type->pfn_Apply(physics, Shown());
    ExpectAt(split->dst_Point[2], mesh->dst_Point[2], n, 0.1f);
    physics->pst_Type->pfn_Unapply(physics, Shown());
}

// Owners the modifier cannot split keep their visual; it does nothing.
TEST_F(VertexPhysics, OwnersWithoutAMeshItCanSplitGetNoData) {
    struct Case {
        const char* name;
        GraphicObject* shown;
    };
    MeshRecord* huge = MESH_Create(3, 0, 1, 0);
    // 65536 / 3 is 21845, and one more triangle passes what a 16-bit corner index can reach.
    huge->dst_Element[0].l_NbTriangles = 65536 / 3 + 1;  // 65,538 vertices once split
    MESH_InitElements(&huge->dst_Element[0]);
    GraphicObject* light = GOBJ_CallAddRef(TestKind_Create(GOBJ_C_Type_Light));
    const Case cases[] = {{"light", light}, {"no graphic object", nullptr}, {"too many vertices", &huge->st_Header}};
    // The cases overwrite the visual's pointer without touching reference counts, so the fixture's
    // mesh is put back before teardown.
    GraphicObject* own = Shown();
    for (const Case& c : cases) {
        Shown() = c.shown;
        MDF_tdst_Modifier* m = MDF_Create(shown, MDF_C_Type_VertexPhysics, nullptr);
        EXPECT_EQ(m->p_Data, nullptr) << c.name;
        // The flag is set even without data, so Apply must cope with a null record.
        EXPECT_NE(m->ul_Flags & MDF_C_DisplayPass, 0u) << c.name;
        m->pst_Type->pfn_Apply(m, Shown());
        EXPECT_EQ(Shown(), c.shown) << c.name;
        MDF_Delete(m);
    }
    Shown() = own;
    GOBJ_Release(light);
    MESH_Release(&huge->st_Header);
}

// The split mesh goes with the modifier; the texture coordinates it shares
// stay the owner's (the address checker sees a double free otherwise).
TEST_F(VertexPhysics, DestroyFreesTheSplitMeshButNotTheOwnersCoordinates) {
    physics = MDF_Create(shown, MDF_C_Type_VertexPhysics, nullptr);
    ASSERT_NE(Data(), nullptr);
    MDF_Delete(physics);
    // Keeps TearDown from deleting it again.
    physics = nullptr;
    mesh->dst_UV[2][1] = 0.5f;
    EXPECT_EQ(mesh->dst_UV[2][1], 0.5f);
}

}  // namespace
}  // namespace mdftest
