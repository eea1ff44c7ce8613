#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Meshes/DrawFixture.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "PCShell/PCgamesettings.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"
#include "fixtures/TestKinds.h"

namespace drawtest {
namespace {

using meshtools::MaterialDesc;
using meshtools::MeshDesc;

TEST(DrawFlags, MaskDecidesWhichSideTurnsABitOn) {
    struct Case {
        uint32_t base, visual, merged;
    } cases[] = {
        {0x00000001, 0x00000000, 0x00000000},  // outside the mask: both needed
        {0x00000001, 0x00000001, 0x00000001},
        {0x00000000, 0x00000200, 0x00000200},  // inside: either side
        {0x00000200, 0x00000000, 0x00000200},
        {0x40000000, 0x00000000, 0x40000000},
        {0x00000000, 0x00010000, 0x00010000},
        {0x0D22557F, 0x0D2255FF, 0x0D22557F},
    };
    for (const Case& c : cases) EXPECT_EQ(DSP_MergeDrawFlags(c.base, c.visual), c.merged) << std::hex << c.base;
}

class Drawing : public DrawTest {};

// The bucket in force while the render slot runs, seen through the deferred
// object it receives.
TEST_F(Drawing, DrawOrderByteChoosesTheBucket) {
    struct Case {
        int8_t order;
        int bucket;
    } cases[] = {{3, 7}, {5, 7}, {0, 4}, {-4, 0}, {-9, 0}};
    SingleMaterial* glass = testsupport::LoadTestMaterial(0x40);
    MeshRecord* m = Triangle();
    for (const Case& c : cases) {
        RLIST_Reset();
        OBJ_tdst_GameObject* o = Object(m, &glass->st_Header);
        OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
        v->c_Byte19 = c.order;
        v->ul_DrawMask |= 0x20000000;  // allowed to defer
        o->pst_Matrices[0].T = {0, 0, 10};
        DSP_DrawObject(o);
        for (int b = 0; b < 8; ++b) {
            EXPECT_EQ(RLIST_gast_Buckets[b].l_Highest > 0 || RLIST_gast_Buckets[b].l_Lowest < RLIST_C_Slots, b == c.bucket)
                << int(c.order) << " bucket " << b;
        }
        EXPECT_EQ(RLIST_gpst_ActiveBucket, &RLIST_gast_Buckets[4]);
    }
}

TEST_F(Drawing, OpaqueMeshIsDrawnAtOnceWithItsMatrixFogAndElements) {
    const uint32_t format_before = g_Stream.GetFormat();
    SingleMaterial* s = testsupport::LoadTestMaterial(0x10, 0x60000001);
    MeshRecord* m = Triangle();
    OBJ_tdst_GameObject* o = Object(m, &s->st_Header);
    o->pst_Matrices[0].T = {1, 2, 3};
    DSP_DrawObject(o);
    const std::vector<DriverCall> expected = {
        {8, {Bits(1), Bits(2), Bits(3)}},
        {11, {1, P(&display->st_Fog)}},
        {12, {static_cast<uint64_t>(s->pst_FirstLayer->w_Texture), 0x10, 0}},
        {10, {P(&m->dst_Element[0]), P(m->dst_Point), 0, 3}},
    };
    EXPECT_EQ(RecordingDriver::Calls(), expected);
    EXPECT_EQ(display->st_MatrixStack.uw_Depth, 0u);
    EXPECT_EQ(RLIST_gpst_ActiveBucket, &RLIST_gast_Buckets[4]);
    // A mesh without prebuilt buffers selects no stream format: its elements
    // are built by the element drawing.
    EXPECT_EQ(g_Stream.GetFormat(), format_before);
}

TEST_F(Drawing, PrepareZeroAndGlobalBitSevenSetOnlyTheMatrix) {
    MeshRecord* m = Triangle();
    OBJ_tdst_GameObject* o = Object(m, nullptr);
    o->pst_Matrices[0].T = {4, 5, 6};
    display->ul_GlobalFlags |= 0x80;
    DSP_DrawObject(o);
    EXPECT_EQ(RecordingDriver::Slots(), (std::vector<int>{8}));
    display->ul_GlobalFlags &= ~0x80u;
    // A kind whose prepare slot answers 0.
    GraphicObject* other = TestKind_Create(GOBJ_C_Type_Geometry);
    TestKind_SetPrepare(other, 0);
    OBJ_tdst_GameObject* p = Object(nullptr, nullptr);
    p->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(other);
    RecordingDriver::Clear();
    TestTrace_Log().clear();
    DSP_DrawObject(p);
    EXPECT_EQ(RecordingDriver::Slots(), (std::vector<int>{8}));
    EXPECT_EQ(Count("GOBJ_Render"), 0u);
    EXPECT_EQ(display->st_MatrixStack.uw_Depth, 0u);
}

TEST_F(Drawing, CameraRelativeAndBillboardMatrices) {
    MeshRecord* m = Triangle();
    OBJ_tdst_GameObject* o = Object(m, nullptr);
    o->pst_Matrices[0].T = {1, 2, 3};
    MATH_SetIdentityMatrix(&display->st_Camera.st_Matrix);
    display->st_Camera.st_Matrix.T = {10, 0, 0};
    display->st_Camera.st_Matrix.ul_Type = MATH_Ci_TypeTranslation;
    o->pst_Base->pst_Visual->ul_DrawMask |= 0x40000000;
    DSP_DrawObject(o);
    ASSERT_FALSE(Of({8}).empty());
    EXPECT_EQ(Of({8})[0].args, (std::vector<uint64_t>{Bits(11), Bits(2), Bits(3)}));
    // Billboard: faces the camera, keeps the object's position.
    o->pst_Base->pst_Visual->ul_DrawMask &= ~0x40000000u;
    o->ul_StatusFlags |= 0x800000;
    display->ul_DefaultDrawFlags &= ~0x40000000u;
    RecordingDriver::Clear();
    DSP_DrawObject(o);
    EXPECT_EQ(Of({8})[0].args, (std::vector<uint64_t>{Bits(1), Bits(2), Bits(3)}));
    const MATH_tdst_Matrix* top = display->pst_SavedCurrentMatrix;
    ASSERT_NE(top, nullptr);
}

TEST_F(Drawing, HiddenObjectOnlyAppliesAndRemovesItsModifiers) {
    MeshRecord* m = Triangle();
    OBJ_tdst_GameObject* o = Object(m, nullptr, 0x7000);
    // A mesh-pass modifier whose type records what it is given.
    static std::vector<std::string> calls;
    calls.clear();
    MDF_tdst_ModifierDesc type{};
    type.pfn_Apply = [](MDF_tdst_Modifier*, void*) { calls.push_back("apply"); };
    type.pfn_Unapply = [](MDF_tdst_Modifier*, void*) { calls.push_back("unapply"); };
    auto* modifier = OBJ_New<MDF_tdst_Modifier>();
    modifier->pst_Type = &type;
    modifier->pst_GO = o;
    o->pst_Extended->pst_Modifiers = modifier;
    o->pst_Base->pst_Visual->ul_DrawMask &= ~0x8u;
    display->ul_DefaultDrawFlags &= ~0x8u;
    DSP_DrawObject(o);
    EXPECT_EQ(calls, (std::vector<std::string>{"apply", "unapply"}));
    EXPECT_TRUE(Of({10, 12}).empty());
    o->pst_Extended->pst_Modifiers = nullptr;
    OBJ_Free(modifier);
}

TEST_F(Drawing, DeferralRules) {
    PC_CreateGameSettings();
    GameSettingsMgr* settings = PC_GetGameSettings();
    settings->m.st_Video.al_Option[GSM_OPT_SPECIAL_PASS] = 1;
    settings->m.ul_Capabilities |= 0x3;
    SingleMaterial* opaque = testsupport::LoadTestMaterial();
    SingleMaterial* glass = testsupport::LoadTestMaterial(0x40);
    MeshRecord* m = Triangle();
    struct Case {
        const char* what;
        SingleMaterial* material;
        uint32_t visual_flags;
        uint8_t draw_mode;
        uint32_t state;
        bool drawn, deferred, special;
    } cases[] = {
        {"opaque", opaque, 0x20000000, 0, 0, true, false, false},
        {"transparent, may defer", glass, 0x20000000, 0, 0, false, true, false},
        {"transparent without the defer flag", glass, 0, 0, 0, false, true, false},
        {"opaque without the defer flag", opaque, 0, 0, 0, true, false, false},
        {"transparent, draw now", glass, 0x30000000, 0, 0, true, false, false},
        {"draw-mode 2", glass, 0x20000000, 2, 0, true, false, false},
        {"draw-mode 4", glass, 0x20000000, 4, 0, true, false, false},
        {"draw-mode 1: special pass", glass, 0x20000000, 1, 0, false, false, true},
        {"state 0x4: everything in order", glass, 0x20000000, 0, 0x4, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RLIST_Reset();
        RLIST_SetActiveBucket(4);
        RecordingDriver::Clear();
        g_SpecialPassMgr.ResetList();
        OBJ_tdst_GameObject* o = Object(m, &c.material->st_Header);
        o->pst_Matrices[0].T = {0, 0, 10};
        o->pst_Base->pst_Visual->ul_DrawMask |= c.visual_flags;
        o->pst_Base->pst_Visual->uc_Byte16 = c.draw_mode;
        display->ul_DisplayFlags = c.state;
        DSP_DrawObject(o);
        EXPECT_EQ(!Of({10}).empty(), c.drawn);
        EXPECT_EQ(RLIST_gast_Buckets[4].l_Lowest < RLIST_C_Slots, c.deferred);
        EXPECT_EQ(g_SpecialPassMgr.GetCount(), c.special ? 1u : 0u);
        EXPECT_EQ(g_SpecialPassMgr.Contains(o), c.special);
        if (c.special) {
            // Listed with its object-to-camera matrix: the pass draws the
            // surface from the object's own points.
            ASSERT_NE(g_SpecialPassMgr.GetMatrix(0), nullptr);
            EXPECT_EQ(g_SpecialPassMgr.GetMatrix(0)->T.z, 10.0f);
        }
    }
    g_SpecialPassMgr.ResetList();
    PC_DestroyGameSettings();
}

TEST_F(Drawing, NormalsOfTrianglesSharingAVertex) {
    MeshDesc d;
    d.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}};
    d.normals.assign(4, {9, 9, 9});
    d.elements.resize(1);
    // One triangle in the xy plane (area 0.5), one in the xz plane (area 1).
    d.elements[0].triangles = {{{0, 1, 2}, {0, 0, 0}, 0}, {{0, 1, 3}, {0, 0, 0}, 0}};
    auto* m = reinterpret_cast<MeshRecord*>(testsupport::LoadGraphicObjectFile(meshtools::BuildMesh(d)));
    ASSERT_NE(m, nullptr);
    display->ul_CurrentDrawFlags = 0;
    MESH_ComputeNormals(m, m->dst_Point);
    // Point 0: (P0 - P1) x (P0 - P2) of each: (0, 0, 1) and (0, -2, 0), summed
    // unnormalised, then normalised.
    const float k = 1.0f / std::sqrt(5.0f);
    EXPECT_NEAR(m->dst_PointNormal[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(m->dst_PointNormal[0].y, -2 * k, 1e-6f);
    EXPECT_NEAR(m->dst_PointNormal[0].z, 1 * k, 1e-6f);
    EXPECT_NEAR(m->dst_PointNormal[2].z, 1.0f, 1e-6f);   // only the first triangle
    EXPECT_NEAR(m->dst_PointNormal[3].y, -1.0f, 1e-6f);  // only the second
    // Mirrored in x: the x components of both edges are negated.
    display->ul_CurrentDrawFlags = 0x8000;
    MESH_ComputeNormals(m, m->dst_Point);
    EXPECT_NEAR(m->dst_PointNormal[0].y, 2 * k, 1e-6f);
    EXPECT_NEAR(m->dst_PointNormal[0].z, -1 * k, 1e-6f);
    MESH_Release(&m->st_Header);
}

uint32_t Weight(float w, uint16_t point) { return (std::bit_cast<uint32_t>(w) & 0xFFFF0000u) | point; }

TEST_F(Drawing, SkinningOfATwoBoneMesh) {
    MeshDesc d;
    d.points = {{1, 0, 0}, {0, 1, 0}};
    d.elements.resize(1);
    d.elements[0].triangles = {{{0, 1, 1}, {0, 0, 0}, 0}};
    meshtools::Bone b0, b1;
    b0.id = 0;
    b0.weights = {Weight(1.0f, 0), Weight(0.5f, 1)};
    b1.id = 1;
    b1.matrix[12] = 1.0f;  // reference translation (1, 0, 0)
    b1.type = MATH_Ci_TypeTranslation;
    b1.weights = {Weight(0.5f, 1)};
    d.bones = {b0, b1};
    auto* m = reinterpret_cast<MeshRecord*>(testsupport::LoadGraphicObjectFile(meshtools::BuildMesh(d)));
    ASSERT_NE(m, nullptr);
    OBJ_tdst_GameObject* o = Object(m, nullptr, 0x5000 | 0x200000);
    OBJ_FreeAttachedMatrices(o->pst_Base->pst_AddMatrix);
    o->pst_Base->pst_AddMatrix = OBJ_CreateAttachedMatrices(2, false);
    auto* attached = static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrix->p_Entries);
    MATH_SetIdentityMatrix(&attached[0]);
    attached[0].T = {0, 0, 5};  // bone 0 moves up 5
    attached[0].ul_Type = MATH_Ci_TypeTranslation;
    MATH_SetIdentityMatrix(&attached[1]);
    MATH_MakeRotationMatrixZ(&attached[1], 3.14159265f / 2, 1);  // bone 1 turns a quarter
    display->ul_CurrentDrawFlags = 0x20000;
    display->ul_DisplayFlags = 0;
    display->pst_CurrentPoints = m->dst_Point;
    MESH_SkinPoints(o, m);
    ASSERT_EQ(display->pst_CurrentPoints, display->pst_WorkBuffer->ast_Points);
    EXPECT_NE(display->ul_DisplayFlags & 0x400, 0u);
    const MATH_tdst_Vector* p = display->pst_CurrentPoints;
    // Point 0: bone 0 alone: (1, 0, 5).
    EXPECT_NEAR(p[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(p[0].z, 5.0f, 1e-5f);
    // Point 1: half of (0, 1, 5) and half of the point moved by (1, 0, 0)
    // then turned a quarter about z: (1, 1, 0) -> (-1, 1, 0).
    EXPECT_NEAR(p[1].x, -0.5f, 1e-5f);
    EXPECT_NEAR(p[1].y, 1.0f, 1e-5f);
    EXPECT_NEAR(p[1].z, 2.5f, 1e-5f);
    EXPECT_EQ(m->dst_Point[1].y, 1.0f);  // the mesh's own points stay

    // Vertex kind 3 hands the bone matrices to the renderer instead.
    m->l_VertexKind = 3;
    g_RenderStateMgr.ResetStateBits();
    display->ul_DisplayFlags = 0;
    MESH_SkinPoints(o, m);
    EXPECT_EQ(g_RenderStateMgr.GetBoneCount(), 2);
    EXPECT_NE(g_RenderStateMgr.GetStateWord() & RSM_SKINNING, 0u);
    // Slot b's registers hold the columns of (reference x attached) of the
    // skin's bone b, the file's last bone first: slot 0 is bone 1, moved by
    // (1, 0, 0), then turned a quarter about z; slot 1 is bone 0, moved up 5.
    const float* r0 = g_RenderStateMgr.GetRegister(RSM_REG_BONES);
    EXPECT_NEAR(r0[0], 0.0f, 1e-6f);  // x' = -y
    EXPECT_NEAR(r0[1], -1.0f, 1e-6f);
    EXPECT_NEAR(r0[3], 0.0f, 1e-6f);
    EXPECT_NEAR(g_RenderStateMgr.GetRegister(RSM_REG_BONES + 1)[3], 1.0f, 1e-6f);  // y' = x + 1
    const float* r1 = g_RenderStateMgr.GetRegister(RSM_REG_BONES + 3);
    EXPECT_FLOAT_EQ(r1[0], 1.0f);
    EXPECT_FLOAT_EQ(r1[3], 0.0f);
    EXPECT_FLOAT_EQ(g_RenderStateMgr.GetRegister(RSM_REG_BONES + 5)[3], 5.0f);
    EXPECT_EQ(display->ul_DisplayFlags & 0x400, 0u);
    g_RenderStateMgr.ResetStateBits();
    m->l_VertexKind = 0;
}

// The output array holds a given number of matrices: a bone id or an index
// word of an attached object at or past it names no slot and writes nothing,
// while an id past the attached matrices but inside the array gets the
// identity.
TEST_F(Drawing, BoneMatricesStayInsideTheOutputArray) {
    const struct Case {
        const char* what;
        bool object_links;
        uint16_t bone_id;
        uint32_t index_word;  // of the attached object entry
        int written;          // the slot written, -1 none
        bool identity;
    } cases[] = {
        {"matrix entry", false, 0, 0, 0, false},
        {"id past the attached matrices, inside the array", false, 1, 0, 1, true},
        {"id past the array", false, 3, 0, -1, false},
        {"object entry at its index word", true, 0, 1, 1, false},
        {"index word past the array", true, 0, 7, -1, false},
    };
    constexpr uint32_t kSlots = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshDesc d;
        d.points = {{1, 0, 0}, {0, 1, 0}};
        d.elements.resize(1);
        d.elements[0].triangles = {{{0, 1, 1}, {0, 0, 0}, 0}};
        meshtools::Bone b;
        b.id = c.bone_id;
        b.matrix[12] = 2.0f;  // reference translation (2, 0, 0)
        b.type = MATH_Ci_TypeTranslation;
        b.weights = {Weight(1.0f, 0)};
        d.bones = {b};
        auto* m = reinterpret_cast<MeshRecord*>(testsupport::LoadGraphicObjectFile(meshtools::BuildMesh(d)));
        ASSERT_NE(m, nullptr);
        OBJ_tdst_GameObject* o =
            Object(m, nullptr, 0x5000 | 0x200000 | (c.object_links ? OBJ_C_IdentityFlag_AddMatArePointer : 0u));
        MATH_SetIdentityMatrix(&o->pst_Matrices[0]);
        OBJ_FreeAttachedMatrices(o->pst_Base->pst_AddMatrix);
        o->pst_Base->pst_AddMatrix = OBJ_CreateAttachedMatrices(1, c.object_links);
        if (c.object_links) {
            auto* e = static_cast<OBJ_tdst_AttachedObject*>(o->pst_Base->pst_AddMatrix->p_Entries);
            *e = {0, nullptr, c.index_word};
        } else {
            MATH_SetIdentityMatrix(static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrix->p_Entries));
        }
        // The array, then guards the call must not reach (as far as the
        // largest id and index word of the cases).
        MATH_tdst_Matrix out[8];
        for (MATH_tdst_Matrix& x : out) {
            std::memset(&x, 0, sizeof x);
            x.T = {-9, -9, -9};
        }
        MESH_ApplyBoneMatrices(o, m, out, kSlots);
        for (uint32_t i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            if (static_cast<int>(i) != c.written) {
                EXPECT_EQ(out[i].T.x, -9.0f);
            } else {
                // The reference translation, or none for the identity.
                EXPECT_EQ(out[i].T.x, c.identity ? 0.0f : 2.0f);
                EXPECT_EQ(out[i].Ix, 1.0f);
            }
        }
    }
}

TEST_F(Drawing, SpecialQueueDrawsWithBlackFogAndEmpties) {
    MeshRecord* m = Triangle();
    SingleMaterial* s = testsupport::LoadTestMaterial();
    OBJ_tdst_GameObject* o = Object(m, &s->st_Header);
    OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    v->pst_SharedTexture = GOBJ_AddSharedTexture(0x61000001, 1, 1, 0);
    display->st_Fog.uc_Flags = 1;
    DSP_DrawObject(o);
    EXPECT_EQ(DSP_GetSpecialQueueCount(), 1u);
    RecordingDriver::Clear();
    DSP_DrawQueuedSpecialElements();
    EXPECT_EQ(DSP_GetSpecialQueueCount(), 0u);
    EXPECT_EQ(RecordingDriver::Slots(), (std::vector<int>{8, 11, 12}));
    const auto* shared = static_cast<const SharedTexture*>(v->pst_SharedTexture);
    EXPECT_EQ(Of({12})[0].args, (std::vector<uint64_t>{static_cast<uint64_t>(shared->w_Texture), 0x74284, 0}));
    EXPECT_EQ(display->pst_WorkBuffer->ul_ConstantColor, 0xFF808080u);
    EXPECT_EQ(display->ul_DisplayFlags & 0x2000, 0u);
    // More than 512 in a frame: the rest are left out.
    for (int i = 0; i < 600; ++i) DSP_QueueSpecialObject(o);
    EXPECT_EQ(DSP_GetSpecialQueueCount(), 512u);
    DSP_DrawQueuedSpecialElements();
    EXPECT_EQ(DSP_GetSpecialQueueCount(), 0u);
}

TEST_F(Drawing, MeshBeyondTheWorkAreasIsDrawnFromItsOwnPoints) {
    MeshDesc d;
    d.points.resize(15001);
    d.colors.assign(15001, 0xFF808080);
    d.elements.resize(1);
    d.elements[0].triangles = {{{0, 1, 15000}, {0, 0, 0}, 0}};
    auto* m = reinterpret_cast<MeshRecord*>(testsupport::LoadGraphicObjectFile(meshtools::BuildMesh(d)));
    ASSERT_NE(m, nullptr);
    SingleMaterial* s = testsupport::LoadTestMaterial(0x10);  // vertex colours: colour source 0
    OBJ_tdst_GameObject* o = Object(m, &s->st_Header);
    display->ul_DisplayFlags = 0x400;  // as if a modifier had moved points
    DSP_DrawObject(o);
    ASSERT_FALSE(Of({10}).empty());
    EXPECT_EQ(Of({10})[0].args[1], P(m->dst_Point));
    EXPECT_EQ(m->b_OversizeReported, 1u);
}

}  // namespace
}  // namespace drawtest
