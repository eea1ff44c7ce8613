/*
 * Checks light shafts from ray placement to the recorded driver calls. Each test sets fields on a
 * shafts modifier and runs its unapply callback, which places the rays, builds a mesh of quads and
 * optional caps, and adds an entry to a queue shared by all shafts. Tests then read the rays and
 * the built mesh directly, or flush the queue and look at what the recording driver caught. The
 * queue, its clock, the frame time and the current display are global, so the fixture empties or
 * restores them around each test.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFshafts.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"
#include "fixtures/MeshFiles.h"
#include "fixtures/RecordingDriver.h"

namespace mdftest {
namespace {

using testsupport::RecordingDriver;

// Shafts on a mesh whose base triangle (V0, V1, V2) lies at z = 0 and whose
// tip triangle (V4, V5, V6) lies above it at z = 10; the display's current
// matrix is the identity, so the camera sits at the owner's origin.
class LightShafts : public ModifiersTest {
protected:
    // The base fixture comes first because the display modules, the recording driver and the
    // modifier are set up on top of it. The identity matrix must be on the stack before the first
    // unapply, as the camera position is taken from the current matrix.
    void SetUp() override {
        ModifiersTest::SetUp();
        TEX_CloseList();  // the graphics modules start their own list
        DSP_InitModules();
        RecordingDriver::Install(display_.get());
        RecordingDriver::Clear();
        CurrentDisplay = display_.get();
        MATH_tdst_Matrix identity;
        MATH_SetIdentityMatrix(&identity);
        DSP_MatrixStack_Init(&display_->st_MatrixStack, &identity);
        // Some tests change this global frame time, so the old value is kept for TearDown.
        saved_frame_ = TIM_gf_FrameTime;
        mesh = MESH_Create(7, 0, 0, 0);
        // Point 3 belongs to neither triangle. It sits far off at (9, 9, 9), so a ray that used it
        // by mistake would miss the expected values clearly. The other points make the base
        // parameters equal to x and y: a = 1/3, b = 1/2 gives the start (1/3, 1/2, 0).
        const MATH_tdst_Vector v[7] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {9, 9, 9}, {0, 0, 10}, {1, 0, 10}, {0, 1, 10}};
        for (int i = 0; i < 7; ++i) mesh->dst_Point[i] = v[i];
        m = Make(owner);
        d = static_cast<MDF_tdst_LightShafts*>(m->p_Data);
        MDF_LightShafts_DrawQueued();  // empties what earlier tests left
    }
    // Undoes SetUp roughly in reverse. Modifiers go before the mesh and the display modules, and
    // the queue is flushed so that no entry reaches the next test.
    void TearDown() override {
        for (MDF_tdst_Modifier* x : made_) MDF_Delete(x);
        MESH_Release(&mesh->st_Header);
        MDF_LightShafts_DrawQueued();
        TIM_gf_FrameTime = saved_frame_;
        CurrentDisplay = nullptr;
        DSP_CloseModules();
        ModifiersTest::TearDown();
    }
    // Creates a modifier and registers it for deletion in TearDown. A null source gives fresh
    // settings, while passing another shafts' data makes a copy of it.
    MDF_tdst_Modifier* Make(OBJ_tdst_GameObject* o, void* source = nullptr) {
        MDF_tdst_Modifier* x = MDF_Create(o, MDF_C_Type_LightShafts, source);
        made_.push_back(x);
        return x;
    }
    // Runs one frame's worth of work for a modifier, by default the fixture's own. The display's
    // current points must refer to the mesh before the callback runs, and each successful call
    // adds one more queue entry.
    void Unapply(MDF_tdst_Modifier* x = nullptr) {
        x = x ? x : m;
        display_->pst_CurrentPoints = mesh->dst_Point;
        x->pst_Type->pfn_Unapply(x, &mesh->st_Header);
    }
    // Gives the mesh built for the shafts, or null while nothing has been built. The mesh stays
    // with the modifier, so the pointer must not be used after that modifier is deleted.
    MeshRecord* Built(const MDF_tdst_LightShafts* s = nullptr) {
        s = s ? s : d;
        return s->pst_Build ? s->pst_Build->pst_Mesh : nullptr;
    }
    static float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }

    testsupport::TestDisplay display_;
    MeshRecord* mesh = nullptr;
    MDF_tdst_Modifier* m = nullptr;
    MDF_tdst_LightShafts* d = nullptr;
    // Holds the modifiers TearDown has to delete. A test that deletes one itself must also take it
    // out of here, or it would be deleted twice.
    std::vector<MDF_tdst_Modifier*> made_;
    float saved_frame_ = 0;
};

// Mode 0 gives U x V rays and a negative count gives none. Mode 1 takes V alone. Mode 2 keeps the
// grid points inside a disc: of 5 x 5 points at steps of 0.25, 13 lie within 0.5 of the centre.
// The mode 5 cases match half the grid rounded up, so 3 x 3 gives 5 and 4 x 4 gives 8.
TEST_F(LightShafts, ModesMakeTheirRayCounts) {
    struct Case {
        uint32_t mode;
        int32_t u, v;
        uint32_t rays;
    } cases[] = {
        {0, 2, 3, 6}, {0, -1, 3, 0}, {1, 5, 3, 3}, {2, 5, 5, 13}, {2, 1, 5, 0}, {5, 3, 3, 5}, {5, 2, 3, 3}, {5, 4, 4, 8},
    };
    for (const Case& c : cases) {
        // A new modifier for each case keeps rays and flags of the previous case from leaking in.
        MDF_tdst_Modifier* x = Make(owner);
        auto* s = static_cast<MDF_tdst_LightShafts*>(x->p_Data);
        s->ul_Mode = c.mode;
        s->l_CountU = c.u;
        s->l_CountV = c.v;
        Unapply(x);
        EXPECT_EQ(s->ul_RayCount, c.rays) << c.mode << " " << c.u << "x" << c.v;
        // With no rays the build flag stays at 1, so the shafts still count as unbuilt.
        EXPECT_EQ(s->ul_NeedsBuild, c.rays ? 0u : 1u);
    }
}

TEST_F(LightShafts, GridRaysJoinMatchingPointsOfTheTwoTriangles) {
    d->l_CountU = 2;
    d->l_CountV = 1;
    d->f_Length = 0.5f;
    Unapply();
    ASSERT_EQ(d->ul_RayCount, 2u);
    // Grid parameters are spaced 1 / (count + 1), which keeps rays off the edges: two along U give
    // 1/3 and 2/3, one along V gives 1/2.
    const float a[2] = {1.0f / 3, 2.0f / 3};
    for (int i = 0; i < 2; ++i) {
        const MDF_tdst_LightShaftsRay& r = d->dst_Rays[i];
        EXPECT_FLOAT_EQ(r.st_Start.x, a[i]);
        EXPECT_FLOAT_EQ(r.st_Start.y, 0.5f);
        EXPECT_FLOAT_EQ(r.st_Start.z, 0.0f);
        EXPECT_FLOAT_EQ(r.st_Direction.x, 0.0f);
        // The direction is the whole step from base to tip, not a unit vector. The length is a
        // factor on it, so 0.5 ends the shaft at z = 5.
        EXPECT_FLOAT_EQ(r.st_Direction.z, 10.0f);
        EXPECT_FLOAT_EQ(r.f_Length, 0.5f);
    }
    // Position noise moves a and b; the loop goes on from the moved a.
    d->f_PosNoiseAmp = 1.0f;
    // The noise for b samples the a from before its own noise was added, hence a0 twice in nb0.
    // The noise for a uses the unmoved b = 0.5.
    d->f_PosNoiseFreq = 1.3f;
    Unapply();
    const float f = d->f_PosNoiseFreq, a0 = 1.0f / 3;
    const float na0 = MDF_PerlinNoise2D(a0 * f, f * 0.5f), nb0 = MDF_PerlinNoise2D(a0 * f, a0 * f);
    // If the noise were zero here, the checks below would pass even with the noise ignored.
    ASSERT_NE(na0, 0.0f);
    // The step of 1/3 is added to the moved a0, so the offset of one ray carries over to the next.
    const float a1 = a0 + na0 + 1.0f / 3;
    EXPECT_FLOAT_EQ(d->dst_Rays[0].st_Start.x, a0 + na0);
    EXPECT_FLOAT_EQ(d->dst_Rays[1].st_Start.x, a1 + MDF_PerlinNoise2D(a1 * f, f * 0.5f));
    EXPECT_FLOAT_EQ(d->dst_Rays[0].st_Start.y, 0.5f + nb0);
    // The tip point follows the base parameters taken before the noise.
    EXPECT_FLOAT_EQ(d->dst_Rays[0].st_Start.x + d->dst_Rays[0].st_Direction.x, 1.0f / 3);
}

TEST_F(LightShafts, NoisePlacedRaysStayPutAndTheDiscIsKeptFromItsFirstBuild) {
    d->ul_Mode = 1;
    d->l_CountV = 3;
    Unapply();
    ASSERT_EQ(d->ul_RayCount, 3u);
    const MATH_tdst_Vector first = d->dst_Rays[2].st_Start;
    const float u = static_cast<float>(d->l_CountU);
    // Ray index 2 enters through the second noise coordinate, 2 * 0.888 + 0.01 = 1.786, and the
    // first depends only on the U count. Time plays no part, so a second unapply must give the
    // same bytes.
    EXPECT_FLOAT_EQ(first.x, MDF_PerlinNoise2D(u * 0.031416f, 2.0f * 0.888f + 0.01f) + 0.5f);
    Unapply();
    EXPECT_EQ(std::memcmp(&first, &d->dst_Rays[2].st_Start, sizeof first), 0);

    MDF_tdst_Modifier* disc = Make(owner);
    auto* s = static_cast<MDF_tdst_LightShafts*>(disc->p_Data);
    s->ul_Mode = 2;
    s->l_CountU = s->l_CountV = 5;
    Unapply(disc);
    ASSERT_EQ(s->ul_RayCount, 13u);
    for (uint32_t i = 0; i < 13; ++i) {
        // The disc is centred on (0.5, 0.5) in base parameters, which equal x and y on this mesh.
        // Its radius is 0.5, so the squared distance may reach 0.25, plus a little for rounding.
        const float du = s->dst_Rays[i].st_Start.x - 0.5f, dv = s->dst_Rays[i].st_Start.y - 0.5f;
        EXPECT_LE(du * du + dv * dv, 0.25f + 1e-6f);
    }
    const MATH_tdst_Vector kept = s->dst_Rays[0].st_Start;
    // Moving a base vertex after the first build shows that the disc's rays are kept and not
    // placed again from the mesh.
    mesh->dst_Point[1] = {5, 0, 0};
    Unapply(disc);
    EXPECT_EQ(std::memcmp(&kept, &s->dst_Rays[0].st_Start, sizeof kept), 0);
}

TEST_F(LightShafts, NothingIsBuiltOrQueuedWithoutLengthOrSevenVertices) {
    d->f_Length = 0.0f;
    Unapply();
    EXPECT_EQ(Built(), nullptr);
    EXPECT_EQ(MDF_LightShafts_QueueCount(), 0u);
    d->f_Length = 1.0f;
    // The tip triangle ends at point 6, so a mesh of six points is one short and must give no
    // rays. Once the seventh is back, the same modifier works again without being recreated.
    mesh->l_NbPoints = 6;
    Unapply();
    EXPECT_EQ(d->ul_RayCount, 0u);
    EXPECT_EQ(MDF_LightShafts_QueueCount(), 0u);
    mesh->l_NbPoints = 7;
    Unapply();
    EXPECT_EQ(MDF_LightShafts_QueueCount(), 1u);
}

TEST_F(LightShafts, QuadsFaceTheCameraWithTheirColoursAndCapsAddTheirVertices) {
    d->l_CountU = d->l_CountV = 1;  // one ray from (0.5, 0.5, 0) straight up
    d->f_Length = 0.5f;
    d->f_Width = 0.1f;
    d->f_Alpha = 0.5f;
    d->ul_StartColor = 0xFF0000FFu;
    d->ul_EndColor = 0xFFFF0000u;
    Unapply();
    MeshRecord* b = Built();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->l_NbPoints, 4);
    const MATH_tdst_Vector S{0.5f, 0.5f, 0};
    // The side is across the view (camera at the origin) and the ray.
    EXPECT_NEAR(Distance(b->dst_Point[0], b->dst_Point[1]), 0.2f, 1e-5f);
    // The width is measured from the axis to each side, so a width of 0.1 gives a quad 0.2 across.
    EXPECT_NEAR(Distance(b->dst_Point[0], S), 0.1f, 1e-5f);
    // The view to S runs along (1, 1, 0) and the ray along z, so the side lies along (1, -1, 0).
    // Moving along it from (0.5, 0.5) leaves x + y at 1.
    EXPECT_NEAR(b->dst_Point[0].x + b->dst_Point[0].y, 1.0f, 1e-5f) << "perpendicular to the view";
    EXPECT_FLOAT_EQ(b->dst_Point[2].z, 5.0f);
    // The first vertices carry the start colour and the last ones the end colour, both scaled by
    // the alpha of 0.5.
    EXPECT_EQ(d->pst_Build->pul_Colors[0], MATH_ScaleColor(0xFF0000FFu, 0.5f));
    EXPECT_EQ(d->pst_Build->pul_Colors[3], MATH_ScaleColor(0xFFFF0000u, 0.5f));
    EXPECT_EQ(b->l_NbElements, 1);
    EXPECT_EQ(b->dst_Element[0].l_NbTriangles, 2);

    for (const uint32_t flags : {uint32_t{MDF_C_ShaftsCaps}, uint32_t{MDF_C_ShaftsCaps | MDF_C_ShaftsOneCap}}) {
        MDF_tdst_Modifier* x = Make(owner);
        auto* s = static_cast<MDF_tdst_LightShafts*>(x->p_Data);
        s->l_CountU = 2;
        s->l_CountV = 1;
        s->ul_Flags = flags;
        s->ul_CapColor = 0xFF808080u;
        Unapply(x);
        MeshRecord* cb = Built(s);
        ASSERT_NE(cb, nullptr);
        const bool one = flags & MDF_C_ShaftsOneCap;
        // Two rays take 8 quad vertices. A cap for each ray adds 2 x 4, giving 16, while a single
        // shared cap adds 4, giving 12. Caps form the second element, with two triangles apiece.
        EXPECT_EQ(cb->l_NbPoints, one ? 12 : 16);
        ASSERT_EQ(cb->l_NbElements, 2);
        EXPECT_EQ(cb->dst_Element[1].l_NbTriangles, one ? 2 : 4);
        EXPECT_FLOAT_EQ(s->st_Normal.z, 1.0f);
        // A per-ray cap is centred on its ray's start, half size = width.
        if (!one) {
            // Cap vertices follow the 8 quad vertices, so index 8 is the first cap's first corner.
            // A corner of a square with half size 0.1 is 0.1 * sqrt(2), about 0.141, from its
            // centre.
            EXPECT_NEAR(Distance(cb->dst_Point[8], s->dst_Rays[0].st_Start), 0.1f * std::sqrt(2.0f), 1e-5f);
        }
    }
}

// One ray from (0.5, 0.5, 0) up, with a cap at its start. The cap's colour
// follows the cosine between the view and the base plane's normal with flag
// 0x4; its axes are the camera's rows with 0x400, else the triangle's edges;
// with 0x4000 the camera is carried by the owner's matrix first.
TEST_F(LightShafts, CapFlagsChooseTheirBrightnessAxesAndCamera) {
    const MATH_tdst_Vector edge1{1, 0, 0}, edge2{0, 1, 0};
    const struct Case {
        const char* what;
        uint32_t flags;
        bool turned;                 // the current matrix turns the rows I, J, K into J, K, I
        MATH_tdst_Vector camera;     // where the current matrix puts the camera
        MATH_tdst_Vector owner_at;   // the owner's translation
        float brightness;            // of the cap colour
        MATH_tdst_Vector x, y;       // the cap's axes
    } cases[] = {
        {"plain caps", 0x1, false, {0.5f, 10.5f, 10}, {0, 0, 0}, 1.0f, edge1, edge2},
        {"lit by the view at 45 degrees", 0x5, false, {0.5f, 10.5f, 10}, {0, 0, 0}, 0.70710677f, edge1, edge2},
        {"lit, camera through the owner", 0x4005, false, {0.5f, 10.5f, 10}, {0, -10, 0}, 1.0f, edge1, edge2},
        {"lit, owner ignored without 0x4000", 0x5, false, {0.5f, 10.5f, 10}, {0, -10, 0}, 0.70710677f, edge1, edge2},
        {"facing the camera", 0x401, true, {0, 0, 0}, {0, 0, 0}, 1.0f, {0, 0, 1}, {1, 0, 0}},
    };
    constexpr uint32_t kCap = 0xFF808080u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MDF_tdst_Modifier* x = Make(owner);
        auto* s = static_cast<MDF_tdst_LightShafts*>(x->p_Data);
        s->l_CountU = s->l_CountV = 1;
        s->ul_Flags = c.flags;
        s->ul_CapColor = kCap;
        MATH_tdst_Matrix* top = display_->st_MatrixStack.pst_Top;
        MATH_SetIdentityMatrix(top);
        if (c.turned) {
            // Rows I = (0, 1, 0), J = (0, 0, 1), K = (1, 0, 0): its inverse has
            // the rows (0, 0, 1), (1, 0, 0), (0, 1, 0).
            top->Ix = 0, top->Iy = 1, top->Iz = 0;
            top->Jx = 0, top->Jy = 0, top->Jz = 1;
            top->Kx = 1, top->Ky = 0, top->Kz = 0;
            top->ul_Type = MATH_Ci_TypeRotation;
        }
        // The inverse's translation is the camera in the owner's frame.
        top->T = {-c.camera.x, -c.camera.y, -c.camera.z};
        // Negating the camera gives the right translation only without a turn. The turned case
        // keeps its camera at the origin, where this makes no difference. The type bits are added
        // by hand since T was written straight into the matrix.
        top->ul_Type |= MATH_Ci_TypeTranslation;
        display_->pst_CurrentGO = nullptr;
        MATH_SetIdentityMatrix(&owner->pst_Matrices[0]);
        owner->pst_Matrices[0].T = c.owner_at;
        owner->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
        Unapply(x);
        // Both matrices outlive the case, so they are put back before the assertions, which may
        // leave the test early.
        MATH_SetIdentityMatrix(top);
        MATH_SetIdentityMatrix(&owner->pst_Matrices[0]);
        MeshRecord* b = Built(s);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->l_NbPoints, 8);
        // At full brightness the colour is expected unchanged, so it is compared with the plain
        // cap colour and not with a scaled one.
        const uint32_t want = c.brightness >= 1.0f ? kCap : MATH_ScaleColor(kCap, c.brightness);
        EXPECT_EQ(s->pst_Build->pul_Colors[4], want);
        EXPECT_NE(want, 0u);
        // Vertices centre - X g - Y g, centre + X g - Y g, centre - X g + Y g
        // with g the width.
        const MATH_tdst_Vector* P = b->dst_Point + 4;
        // Neighbouring corners differ by twice the width along one axis, so dividing by 2g
        // recovers that axis. The cap starts at vertex 4 because the single ray's quad takes the
        // first four.
        const float g2 = 2.0f * s->f_Width;
        EXPECT_NEAR((P[1].x - P[0].x) / g2, c.x.x, 1e-5f);
        EXPECT_NEAR((P[1].y - P[0].y) / g2, c.x.y, 1e-5f);
        EXPECT_NEAR((P[1].z - P[0].z) / g2, c.x.z, 1e-5f);
        EXPECT_NEAR((P[2].x - P[0].x) / g2, c.y.x, 1e-5f);
        EXPECT_NEAR((P[2].y - P[0].y) / g2, c.y.y, 1e-5f);
        EXPECT_NEAR((P[2].z - P[0].z) / g2, c.y.z, 1e-5f);
    }
}

// The textures the shafts need: their own material's, or without one the
// owner's visual material's.
TEST_F(LightShafts, MarkTheirMaterialsTexturesOrElseTheOwnersMaterials) {
    SingleMaterial* own = testsupport::LoadTestMaterial(0x10, 0x3A000001);
    SingleMaterial* visual = testsupport::LoadTestMaterial(0x10, 0x3A000002);
    ASSERT_TRUE(own->pst_FirstLayer && visual->pst_FirstLayer);
    const int16_t own_texture = own->pst_FirstLayer->w_Texture, visual_texture = visual->pst_FirstLayer->w_Texture;
    ASSERT_GE(own_texture, 0);
    ASSERT_GE(visual_texture, 0);
    // The two textures must differ, or the cases could not tell which material was used.
    ASSERT_NE(own_texture, visual_texture);
    OBJ_tdst_GameObject* drawn = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual |
                                                       OBJ_C_IdentityFlag_ExtendedObject);
    drawn->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(&visual->st_Header);
    const struct Case {
        const char* what;
        OBJ_tdst_GameObject* owner;
        bool own_material;
        int marked;  // the texture marked, -1 none
    } cases[] = {
        {"own material", drawn, true, own_texture},
        {"the owner's visual material", drawn, false, visual_texture},
        {"neither", owner, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MDF_tdst_Modifier* x = Make(c.owner);
        auto* s = static_cast<MDF_tdst_LightShafts*>(x->p_Data);
        if (c.own_material) s->pst_Material = GOBJ_CallAddRef(&own->st_Header);
        ASSERT_NE(x->pst_Type->pfn_MarkTextures, nullptr);
        // The table is indexed by texture number. With 65536 entries, every non-negative 16-bit
        // index fits.
        std::vector<uint8_t> table(0x10000, 0);
        x->pst_Type->pfn_MarkTextures(x, table.data());
        EXPECT_EQ(std::count(table.begin(), table.end(), 1), c.marked < 0 ? 0 : 1);
        if (c.marked >= 0) {
            EXPECT_EQ(table[static_cast<size_t>(c.marked)], 1);
        }
    }
    // The modifiers are deleted before the object that owns some of them is removed. Clearing the
    // list stops TearDown from deleting them again, and the fixture's own modifier was among them,
    // so its pointer is dropped too.
    for (MDF_tdst_Modifier* x : made_) MDF_Delete(x);
    made_.clear();
    m = nullptr;
    OBJ_GameObject_Remove(drawn, 0);
}

TEST_F(LightShafts, AShaftSeenAlongItsAxisFadesOut) {
    // Mode 3 uses the rays it is given, so the count and the array are filled in by hand.
    d->ul_Mode = 3;
    d->ul_RayCount = 1;
    d->dst_Rays = OBJ_NewArray<MDF_tdst_LightShaftsRay>(1);
    // The ray starts on the camera's z axis and runs along it, so view and shaft are parallel and
    // the colour drops to 0. The second ray, at (0, 5, 0) and pointing along z, is at right angles
    // to the view and keeps full white.
    d->dst_Rays[0] = {{0, 0, 5}, {0, 0, -1}, 1.0f};  // points at the camera
    d->ul_Flags = MDF_C_ShaftsAxisFade;
    Unapply();
    ASSERT_NE(Built(), nullptr);
    EXPECT_EQ(d->pst_Build->pul_Colors[0], 0u);
    // Seen from the side it keeps its colour.
    d->dst_Rays[0] = {{0, 5, 0}, {0, 0, 1}, 1.0f};
    Unapply();
    EXPECT_EQ(d->pst_Build->pul_Colors[0], 0xFFFFFFFFu);
}

TEST_F(LightShafts, OldFilesHaveHalfIntensityColours) {
    for (uint32_t version : {3u, 4u}) {
        mdftools::LightShaftsDesc ls;
        ls.version = version;
        ls.flags = 0;
        ls.countU = ls.countV = 1;
        ls.values[10] = 1.0f;  // alpha
        ls.colours = {0xFFFFFFFFu, 0xFFFFFFFFu, 0};
        MDF_tdst_Modifier* head = nullptr;
        ASSERT_GT(Load({{MDF_C_Type_LightShafts, 0, mdftools::LightShaftsBlock(ls, Form::File)}}, Form::File, &head), 0);
        made_.push_back(head);
        Unapply(head);
        auto* s = static_cast<MDF_tdst_LightShafts*>(head->p_Data);
        ASSERT_NE(s->pst_Build, nullptr);
        // Up to version 3 the loaded white is expected blended halfway with 0, while version 4
        // keeps it as stored.
        const uint32_t want = version <= 3 ? MATH_BlendColor(0, 0xFFFFFFFFu, 0.5f) : 0xFFFFFFFFu;
        EXPECT_EQ(s->pst_Build->pul_Colors[0], want) << version;
        // Guards against a comparison of two zero colours, which would prove nothing.
        EXPECT_NE(want & 0xFF, 0u);
    }
}

TEST_F(LightShafts, QueueHoldsOneHundredTwentyEightAndTheClockRunsWhileItHoldsAny) {
    // Each unapply queues the same modifier again without merging duplicates. The last 2 of 130
    // calls find the queue full and are dropped.
    for (int i = 0; i < 130; ++i) Unapply();
    EXPECT_EQ(MDF_LightShafts_QueueCount(), MDF_C_ShaftsQueue);
    // The clock wraps at 3600: 3599.95 + 0.1 = 3600.05 becomes 0.05. Floats near 3600 are about
    // 0.00024 apart, which is why the tolerance is as wide as 0.001.
    MDF_LightShafts_SetClock(3599.95f);
    TIM_gf_FrameTime = 0.1f;
    MDF_LightShafts_DrawQueued();
    EXPECT_EQ(MDF_LightShafts_QueueCount(), 0u);
    EXPECT_NEAR(MDF_LightShafts_Clock(), 0.05f, 1e-3f);
    // Flushing an empty queue sets the clock back to 0 instead of advancing it.
    MDF_LightShafts_DrawQueued();
    EXPECT_EQ(MDF_LightShafts_Clock(), 0.0f) << "an empty frame";
}

TEST_F(LightShafts, DrawnWithTheirMaterialAndSavedMatrixOnly) {
    d->l_CountU = d->l_CountV = 1;
    d->ul_Flags = MDF_C_ShaftsCaps;
    Unapply();
    RecordingDriver::Clear();
    MDF_LightShafts_DrawQueued();
    EXPECT_TRUE(RecordingDriver::Calls().empty()) << "nothing without a material";

    d->pst_Material = GOBJ_CallAddRef(&testsupport::LoadTestMaterial()->st_Header);
    MATH_tdst_Matrix moved;
    MATH_SetIdentityMatrix(&moved);
    moved.T = {0, 0, 7};
    *display_->st_MatrixStack.pst_Top = moved;
    // The matrix is moved only while the shafts are queued and is the identity again by the time
    // they are drawn. A z of 7 in the driver calls can therefore only come from the matrix saved
    // with the queue entry.
    Unapply();
    MATH_SetIdentityMatrix(display_->st_MatrixStack.pst_Top);
    RecordingDriver::Clear();
    MDF_LightShafts_DrawQueued();
    int elements = 0;
    bool saw_matrix = false;
    for (const testsupport::DriverCall& c : RecordingDriver::Calls()) {
        elements += c.slot == 10;
        // The translation is recognised by its third argument holding the bits of 7.0, the z set
        // above.
        if (c.slot == 8 && c.args.size() >= 3 && c.args[2] == testsupport::Bits(7.0f)) saw_matrix = true;
    }
    EXPECT_EQ(elements, 2) << "the shafts and the caps";
    EXPECT_TRUE(saw_matrix);
    EXPECT_FLOAT_EQ(display_->st_MatrixStack.pst_Top->T.z, 0.0f) << "the matrix is put back";
}

TEST_F(LightShafts, ACopyBuildsItsOwnQuadsAndOutlivesItsSource) {
    d->ul_Mode = 3;
    d->ul_RayCount = 1;
    d->dst_Rays = OBJ_NewArray<MDF_tdst_LightShaftsRay>(1);
    d->dst_Rays[0] = {{0, 5, 0}, {0, 0, 1}, 1.0f};
    Unapply();
    MDF_tdst_Modifier* copy = Make(owner, d);
    auto* c = static_cast<MDF_tdst_LightShafts*>(copy->p_Data);
    // The copy takes the settings and gets its own ray array, but not the built mesh, which it
    // makes on its first unapply.
    EXPECT_EQ(c->pst_Build, nullptr);
    EXPECT_NE(c->dst_Rays, d->dst_Rays);
    // The fixture's own modifier was created first, so it is the first entry in the list.
    made_.erase(made_.begin());
    // It is still queued at this point. If its entry stayed, the flush at the end would reach
    // deleted data.
    MDF_Delete(m);  // queued: the queue forgets it
    m = nullptr;
    Unapply(copy);
    ASSERT_NE(c->pst_Build, nullptr);
    EXPECT_FLOAT_EQ(Built(c)->dst_Point[2].z, 1.0f);
    MDF_LightShafts_DrawQueued();
}

TEST_F(LightShafts, SkinnedRaysStartAtWeightedBonePointsAndPointAwayFromTheSource) {
    // An owner with one attached matrix at (0, 0, 5); the mesh's skin has one
    // bone on it; the source object stands at (0, 0, -10).
    OBJ_tdst_GameObject* skinned = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_SetRecordFlags(skinned, 2, 0);
    auto* attached = static_cast<MATH_tdst_Matrix*>(skinned->pst_Base->pst_AddMatrix->p_Entries);
    for (uint32_t i = 0; i < skinned->pst_Base->pst_AddMatrix->ul_Count; ++i) MATH_SetIdentityMatrix(&attached[i]);
    // Only z = 5 sets this matrix apart from the identity, so a start at z = 5 shows that the bone
    // was applied and one at z = 0 that it was not.
    attached[0].T = {0, 0, 5};
    attached[0].ul_Type |= MATH_Ci_TypeTranslation;
    OBJ_tdst_GameObject* source = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    source->pst_Matrices[0].T = {0, 0, -10};
    mesh->pst_Skin = OBJ_New<MeshSkin>();
    mesh->pst_Skin->uw_NbBones = 1;
    mesh->pst_Skin->dpst_Bones = OBJ_NewArray<MeshBone*>(1);
    MeshBone* bone = OBJ_New<MeshBone>();
    MATH_SetIdentityMatrix(&bone->st_Matrix);
    bone->uw_NbWeights = 1;
    bone->pul_Weights = OBJ_NewArray<uint32_t>(5);
    mesh->pst_Skin->dpst_Bones[0] = bone;

    MDF_tdst_Modifier* x = Make(skinned);
    auto* s = static_cast<MDF_tdst_LightShafts*>(x->p_Data);
    s->ul_Mode = 4;
    s->ul_Flags = MDF_C_ShaftsCaps;  // never caps in this mode
    // In this mode V is not a ray count but selects where the directions come from. The number of
    // rays follows the skin points.
    s->l_CountV = 2;                 // the source object
    s->pst_Source = source;
    s->ul_RayCount = 3;
    s->dst_Skin = OBJ_NewArray<MDF_tdst_LightShaftsSkinPoint>(3);
    // Each entry holds a position, four bone indices and four weights, where 255 is full weight.
    // Here (1, 0, 0) moves with bone 0 to (1, 0, 5).
    s->dst_Skin[0] = {{1, 0, 0}, {0, 0, 0, 0}, {255, 0, 0, 0}};
    s->dst_Skin[1] = {{0, 2, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};  // no weight: the bone-space origin
    s->dst_Skin[2] = {{1, 0, 0}, {0, 9, 0, 0}, {255, 255, 0, 0}};  // bone 9 does not exist: skipped
    Unapply(x);
    ASSERT_EQ(s->ul_RayCount, 3u);
    ASSERT_NE(s->dst_Rays, nullptr);
    // The unapply clears the caps bit in the modifier's own flags, so the setting is changed for
    // good.
    EXPECT_EQ(s->ul_Flags & MDF_C_ShaftsCaps, 0u);
    const MDF_tdst_LightShaftsRay& r = s->dst_Rays[0];
    EXPECT_FLOAT_EQ(r.st_Start.x, 1.0f);
    EXPECT_FLOAT_EQ(r.st_Start.z, 5.0f);
    // From the source at (0, 0, -10) to the start at (1, 0, 5) is (1, 0, 15), with length
    // sqrt(226), about 15.03. Directions in this mode are unit vectors, unlike those of the grid.
    const float n = std::sqrt(1.0f + 15.0f * 15.0f);
    EXPECT_NEAR(r.st_Direction.x, 1.0f / n, 1e-5f);
    EXPECT_NEAR(r.st_Direction.z, 15.0f / n, 1e-5f);
    EXPECT_FLOAT_EQ(r.f_Length, d->f_Length);
    EXPECT_FLOAT_EQ(s->dst_Rays[1].st_Start.z, 0.0f);
    EXPECT_FLOAT_EQ(s->dst_Rays[2].st_Start.x, 1.0f) << "the missing bone's weight counts for nothing";
    EXPECT_FLOAT_EQ(s->dst_Rays[2].st_Start.z, 5.0f);
    // The modifier goes before its owner and the source object it points to. It was the last one
    // made, so pop_back removes the matching entry.
    MDF_Delete(x);
    made_.pop_back();
    OBJ_GameObject_Remove(skinned, 0);
    OBJ_GameObject_Remove(source, 0);
}

}  // namespace
}  // namespace mdftest
