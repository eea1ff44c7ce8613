#include <cmath>
#include <vector>

#include "Libraries/ENGine/Sources/MoDiFier/MDFsprites.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "ModifiersFixture.h"
#include "fixtures/RecordingDriver.h"

namespace mdftest {
namespace {

// What the driver was asked to draw: every sprite's point and colour.
struct Sprite {
    MATH_tdst_Vector at;
    uint32_t colour;
    int32_t layer_material;
    float size;
};
std::vector<Sprite>& Drawn() {
    static std::vector<Sprite> d;
    return d;
}

// An owner with a mesh of triangles over the points (0,0), (4,0), (0,4),
// (4,4) at z = 0, every vertex lit black but vertex 2, lit red; one material
// of one layer; the display in its sorted pass.
class SurfaceSprites : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        CurrentDisplay = display.get();
        testsupport::RecordingDriver::Install(display.get());
        display->st_Driver.pfn_DrawSprites = [](void* sprites, MATH_tdst_Vector* points, uint32_t) {
            const auto* list = static_cast<const MeshSpriteList*>(sprites);
            for (int32_t i = 0; i < list->l_NbSprites; ++i) {
                const uint32_t k = list->pst_Sprites[i] & 0xFFFF;
                Drawn().push_back({points[k], CurrentDisplay->pul_CurrentColors[k], list->l_MaterialId, list->f_Size});
            }
        };
        display->ul_DisplayFlags |= 0x4;
        Drawn().clear();
        RLIST_Reset();
        carrier = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        MATH_SetIdentityMatrix(&carrier->pst_Matrices[0]);
        carrier->uc_LOD = 255;
        material = reinterpret_cast<SingleMaterial*>(MTL_CreateSingle());
        material->pst_FirstLayer = OBJ_New<MaterialLayer>();
        material->pst_FirstLayer->w_Texture = -1;
        carrier->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(&material->st_Header);
        m = MDF_Create(carrier, MDF_C_Type_SurfaceSprites, nullptr);
        d = static_cast<MDF_tdst_SurfaceSprites*>(m->p_Data);
        d->f_Jitter = 0.0f;
        for (uint32_t i = 0; i < 4; ++i) lit[i] = i == 2 ? 0xFF0000FEu : 0xFF000000u;
        display->pul_CurrentColors = lit;
    }
    void TearDown() override {
        MDF_Delete(m);
        for (MeshRecord* mesh : meshes_) GOBJ_CallRelease(&mesh->st_Header);
        OBJ_GameObject_Remove(carrier, 0);
        RLIST_Reset();
        CurrentDisplay = nullptr;
        ModifiersTest::TearDown();
    }
    MeshRecord* Mesh(std::initializer_list<std::array<uint16_t, 3>> triangles, int32_t material_id = 0) {
        MeshRecord* mesh = MESH_Create(4, 0, 1, 0);
        meshes_.push_back(mesh);
        const MATH_tdst_Vector at[4] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}};
        for (int i = 0; i < 4; ++i) mesh->dst_Point[i] = at[i];
        MeshElement& e = mesh->dst_Element[0];
        e.l_NbTriangles = static_cast<int32_t>(triangles.size());
        e.l_MaterialId = material_id;
        MESH_InitElements(&e);
        int t = 0;
        for (const auto& tri : triangles) e.dst_Triangle[t++] = {{tri[0], tri[1], tri[2]}, {0, 0, 0}, 0};
        display->pst_CurrentPoints = mesh->dst_Point;
        return mesh;
    }
    void Draw(MeshRecord* mesh) { m->pst_Type->pfn_Unapply(m, &mesh->st_Header); }

    testsupport::TestDisplay display;
    OBJ_tdst_GameObject* carrier = nullptr;
    SingleMaterial* material = nullptr;
    MDF_tdst_Modifier* m = nullptr;
    MDF_tdst_SurfaceSprites* d = nullptr;
    uint32_t lit[4] = {};
    std::vector<MeshRecord*> meshes_;
};

TEST_F(SurfaceSprites, ALatticeOfPointsPerLevelWithEachSharedEdgeOnce) {
    // Triangle (0, 1, 2) emits its edge from 0 to 2 only (the order of its
    // corners' indexes); a second triangle (2, 1, 3) emits the shared edge 2-1.
    const struct Case {
        int32_t level;
        bool second;
        size_t sprites;
        int32_t level_after;
    } cases[] = {
        {0, false, 0, 0},
        {1, false, 1, 1},   // no interior point, one on the edge
        {2, false, 6, 2},   // three inside, three on the edge
        {3, false, 28, 3},  // 21 inside, 7 on the edge
        {2, true, 6 + 3 + 3 + 3, 2},
        {9, false, 255 * 254 / 2 + 255, 8},  // clamped to 8: batches of 256 flushed as they fill
        {-1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Drawn().clear();
        d->l_MaxLevel = c.level;
        MeshRecord* mesh = c.second ? Mesh({{0, 1, 2}, {2, 1, 3}}) : Mesh({{0, 1, 2}});
        Draw(mesh);
        EXPECT_EQ(Drawn().size(), c.sprites);
        EXPECT_EQ(d->l_MaxLevel, c.level_after);
    }
}

TEST_F(SurfaceSprites, PointsAndColoursFollowTheLatticeAndTheLayersTakeTurns) {
    d->l_MaxLevel = 1;
    d->f_SizeScale = 0.5f;
    d->ast_Layers[0] = {0, 2.0f, 0.0f, 1.0f};
    MeshRecord* mesh = Mesh({{0, 1, 2}});
    Draw(mesh);
    ASSERT_EQ(Drawn().size(), 1u);
    const Sprite& s = Drawn()[0];
    // Half way from vertex 0 to vertex 2, half way from black to red.
    EXPECT_FLOAT_EQ(s.at.x, 0.0f);
    EXPECT_FLOAT_EQ(s.at.y, 2.0f);
    EXPECT_FLOAT_EQ(s.at.z, 0.0f);
    EXPECT_EQ(s.colour, 0xFF00007Fu);
    EXPECT_FLOAT_EQ(s.size, 1.0f) << "layer size x size scale at full detail";
    EXPECT_EQ(display->pst_CurrentPoints, mesh->dst_Point) << "the mesh's vertices are given back";
    EXPECT_EQ(display->pul_CurrentColors, lit);

    // Level 2 with a shell: six points, lifted along the normals, going to
    // the four layers in turn (two layers get two).
    mesh = Mesh({{0, 1, 2}});
    mesh->dst_PointNormal = OBJ_NewArray<MATH_tdst_Vector>(4);
    for (int i = 0; i < 4; ++i) mesh->dst_PointNormal[i] = {0, 0, 1};
    d->l_MaxLevel = 2;
    d->f_ShellOffset = 0.25f;
    for (uint32_t j = 0; j < 4; ++j) d->ast_Layers[j].ul_Material = 0x100 + j;
    Drawn().clear();
    Draw(mesh);
    ASSERT_EQ(Drawn().size(), 6u);
    std::vector<int> per_layer(4);
    for (const Sprite& x : Drawn()) {
        EXPECT_FLOAT_EQ(x.at.z, 0.25f);
        ASSERT_GE(x.layer_material, 0);
        ASSERT_LT(x.layer_material, 4) << "the low 8 bits of the layer's material";
        ++per_layer[x.layer_material];
    }
    EXPECT_EQ(per_layer, (std::vector<int>{2, 2, 1, 1}));
    OBJ_Free(mesh->dst_PointNormal);
    mesh->dst_PointNormal = nullptr;
}

TEST_F(SurfaceSprites, NothingIsDrawnWhenTheObjectIsFarMaskedDeferredOrBroken) {
    d->l_MaxLevel = 2;
    // A fade of (40 x 4 / 256) squared = 0.39: below a half.
    carrier->uc_LOD = 40;
    Draw(Mesh({{0, 1, 2}}));
    EXPECT_TRUE(Drawn().empty());
    carrier->uc_LOD = 255;
    // Element material 3 outside the mask.
    d->ul_ElementMask = ~0x8u;
    Draw(Mesh({{0, 1, 2}}, 3));
    EXPECT_TRUE(Drawn().empty());
    d->ul_ElementMask = ~0u;
    // A triangle naming a point the mesh lacks is skipped.
    Draw(Mesh({{0, 1, 7}}));
    EXPECT_TRUE(Drawn().empty());
    // Sorted sprites outside the sorted pass are deferred; unsorted ones
    // wait for the direct pass.
    display->ul_DisplayFlags &= ~0x4u;
    Draw(Mesh({{0, 1, 2}}));
    EXPECT_TRUE(Drawn().empty());
    d->ul_Flags = 0;
    Draw(Mesh({{0, 1, 2}}));
    EXPECT_EQ(Drawn().size(), 6u);
    Drawn().clear();
    display->ul_DisplayFlags |= 0x4;
    Draw(Mesh({{0, 1, 2}}));
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(SurfaceSprites, TheSubdivisionDistanceLimitsTheLevel) {
    const MATH_tdst_Vector p0{0, 0, 0}, p1{4, 0, 0}, p2{0, 8, 0};
    const struct Case {
        float distance;
        int32_t max, level;
    } cases[] = {
        {0.0f, 5, 5},   // always the maximum
        {4.0f, 5, 0},   // the shorter edge is not longer
        {1.9f, 5, 1},   // 16 -> 4 > 3.61, -> 1 is not
        {0.5f, 5, 2},   // 16 -> 4 -> 1 > 0.25
        {0.01f, 3, 3},  // capped
    };
    for (const Case& c : cases)
        EXPECT_EQ(MDF_SurfaceSprites_SubdivLevel(&p0, &p1, &p2, c.distance, c.max), c.level) << c.distance;
}

TEST_F(SurfaceSprites, ThePathFollowsFirstLinksStopsAtARepeatAndIsBuiltOnce) {
    // Waypoints 0 -> 1 -> 2 -> 1 (back), and a lone waypoint 3.
    OBJ_tdst_GameObject* w[4];
    NET_tdst_Network net{}, other{};
    NET_tdst_Link link[3]{};
    NET_tdst_Entry entry[3]{};
    NET_tdst_Links links[3]{};
    for (int i = 0; i < 4; ++i) {
        w[i] = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        MATH_SetIdentityMatrix(&w[i]->pst_Matrices[0]);
        w[i]->pst_Matrices[0].T = {static_cast<float>(i), 0, static_cast<float>(i)};
    }
    const int target[3] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        link[i].pst_Target = w[target[i]];
        entry[i] = {&net, &link[i], 1};
        links[i] = {&entry[i], 1};
        w[i]->pst_Extended->pst_Links = &links[i];
    }
    net.pst_Root = w[0];
    d->pst_Network = &net;
    MDF_SurfaceSprites_BuildPath(d);
    ASSERT_EQ(d->l_PathCount, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d->apst_PathObjects[k], w[k]) << k;
    // Padded to 4 x ceil(3 / 4) + 1 = 5 points with copies of the last.
    for (int k = 3; k < 5; ++k) EXPECT_EQ(d->ast_PathPoints[k].x, 2.0f) << k;
    EXPECT_NEAR(d->ast_PathDirections[0].x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(d->ast_PathDirections[0].z, 0.70710678f, 1e-6f);
    EXPECT_EQ(d->ast_PathDirections[3].x, 0.0f);
    // Kept: a network set later is not followed.
    other.pst_Root = w[3];
    d->pst_Network = &other;
    MDF_SurfaceSprites_BuildPath(d);
    EXPECT_EQ(d->l_PathCount, 3);
    // A fresh record on a root without links: fewer than two points, none.
    d->l_PathCount = -1;
    MDF_SurfaceSprites_BuildPath(d);
    EXPECT_EQ(d->l_PathCount, 0);
    for (OBJ_tdst_GameObject* o : w) {
        o->pst_Extended->pst_Links = nullptr;
        OBJ_GameObject_Remove(o, 0);
    }
}

TEST_F(SurfaceSprites, ThePathHeightAveragesTheSegmentsAPointFallsBeside) {
    // A flat leg at height 2, then a leg rising to 4.
    d->l_PathCount = 3;
    d->ast_PathPoints[0] = {0, 0, 2};
    d->ast_PathPoints[1] = {10, 0, 2};
    d->ast_PathPoints[2] = {10, 10, 4};
    d->ast_PathDirections[0] = {1, 0, 0};
    const float l = std::sqrt(104.0f);
    d->ast_PathDirections[1] = {0, 10 / l, 2 / l};
    const struct Case {
        MATH_tdst_Vector p;
        float height;
    } cases[] = {
        {{5, -1, 0}, 2.0f},     // beside the first leg only
        {{20, 20, 0}, 4.0f},    // beside none: the nearest point's
        {{-3, -3, 9}, 2.0f},    // beside none, nearest the start
        {{10, 0, 2}, 2.0f},     // on the corner: both legs, both at 2
    };
    for (const Case& c : cases) EXPECT_NEAR(MDF_SurfaceSprites_PathHeight(d, &c.p), c.height, 1e-5f) << c.p.x;
    d->l_PathCount = 0;
    const MATH_tdst_Vector p{1, 2, 3};
    EXPECT_EQ(MDF_SurfaceSprites_PathHeight(d, &p), 3.0f) << "no path: the point's own";
}

TEST_F(SurfaceSprites, AStripElementGivesATriangleForEveryThreeEntries) {
    d->l_MaxLevel = 2;
    MeshRecord* mesh = Mesh({{0, 1, 2}});
    MeshElement& e = mesh->dst_Element[0];
    const MeshTriangle* triangles = e.dst_Triangle;
    const int32_t count = e.l_NbTriangles;
    // Strip 0, 1, 2, 3: triangles (0, 1, 2) and (1, 2, 3), each emitting its
    // interior and the edge from its first corner to its last; then a strip
    // naming a point the mesh lacks, skipped.
    uint16_t pairs[7][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}, {1, 0}, {9, 0}};
    MeshStrip strips[2] = {{4, pairs}, {3, pairs + 4}};
    MeshStripSet set{};
    set.l_NbStrips = 2;
    set.dst_Strip = strips;
    set.pst_Vertices = pairs;
    e.dst_Triangle = nullptr;
    e.l_NbTriangles = 0;
    e.pst_Strip = &set;
    Draw(mesh);
    EXPECT_EQ(Drawn().size(), 12u);
    e.pst_Strip = nullptr;
    e.dst_Triangle = const_cast<MeshTriangle*>(triangles);
    e.l_NbTriangles = count;
}

}  // namespace
}  // namespace mdftest
