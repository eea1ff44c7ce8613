/*
 * Checks how a ripple modifier turns a height field into texture colours and uploads them. The
 * fixture builds a surface whose layer names a paletted texture linked to a raw one, then stands
 * in for the renderer: a frame is the modifier's unapply, which marks and lists the record,
 * followed by the update of the list. Results are read from the record's two height fields and
 * from the uploads that a driver hook copies out. The height fields exist only after a first
 * frame, so tests that write heights run one before they do. The ripple list and the current
 * display are globals, which setup and teardown must put in order.
 */
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/MoDiFier/MDFripple.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "ModifiersFixture.h"
#include "fixtures/MeshFiles.h"
#include "fixtures/RecordingDriver.h"

namespace mdftest {
namespace {

using testsupport::RecordingDriver;

// Gives the bit pattern of a float, the form in which the layer's UV scale is passed. Copying the
// bytes avoids both a numeric conversion and a cast that breaks aliasing rules: 2.0f becomes
// 0x40000000, not 2.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A surface object at the origin whose material's one layer projects a
// paletted texture (linked to an 8 x 8 raw texture) along axis 2 (U = I, V =
// J); the graphics modules run on a recording display.
class RippleTexture : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        TEX_CloseList();  // the graphics modules start their own list
        DSP_InitModules();
        RecordingDriver::Install(display_.get());
        RecordingDriver::Clear();
        CurrentDisplay = display_.get();
        DSP_MatrixStack_Init(&display_->st_MatrixStack, &display_->st_Camera.st_ViewMatrix);
        // Set after the recording driver is installed, so requests end in Capture whatever handler
        // was there before. The list of sent records is static and outlives a test, so it is
        // emptied here too.
        display_->st_Driver.pfn_Request = Capture;
        Sent().clear();
        raw = TEX_AddTexture(0x900, 0, 1);
        paletted = TEX_AddTexture(0x901, 0, 1);
        SetRawSize(8, 8);
        TextureListEntry* p = TEX_GetTexture(paletted);
        p->uw_Flags |= TEX_C_Paletted;
        // On a paletted texture this field is the index of the raw texture that holds the image;
        // on the raw one the same field is used as its height.
        p->w_Linked = raw;
        material = reinterpret_cast<SingleMaterial*>(MTL_CreateSingle());
        layer = OBJ_New<MaterialLayer>();
        layer->w_Texture = paletted;
        layer->ul_Flags = 6u << MTL_C_Layer_UVModeShift;
        // The projection axis starts at bit 4 of this word, so axis 2 is stored as 0x20.
        layer->uw_Alpha = 2u << 4;
        material->pst_FirstLayer = layer;
        surface = Visible(&material->st_Header);
        m = MDF_Create(surface, MDF_C_Type_RippleTexture, nullptr);
        d = static_cast<MDF_tdst_RippleTexture*>(m->p_Data);
    }
    // The modifier goes before the objects because its owner is among them. A test that deletes it
    // itself must null m, or it would be deleted twice. The list head is global and is reset so
    // that the next test starts with an empty list.
    void TearDown() override {
        if (m) MDF_Delete(m);
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        MDF_gpst_RippleList = nullptr;
        CurrentDisplay = nullptr;
        DSP_CloseModules();
        ModifiersTest::TearDown();
    }
    // A raw texture's entry keeps its width in w_Palette and its height in w_Linked. Buffers
    // already made keep their old size until the next frame's update.
    void SetRawSize(int16_t w, int16_t h) {
        TextureListEntry* r = TEX_GetTexture(raw);
        r->w_Palette = w;
        r->w_Linked = h;
    }
    // Makes an object with a visual that takes its own references to the material and the optional
    // mesh. TearDown removes it through objects_, so callers must not.
    OBJ_tdst_GameObject* Visible(GraphicObject* mat, MeshRecord* mesh = nullptr) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x7000);
        o->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(mat);
        if (mesh) o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&mesh->st_Header);
        objects_.push_back(o);
        return o;
    }
    // What request 37 carried, copied while the record lives.
    static std::vector<DSP_tdst_TextureColors>& Sent() {
        // Static because Capture is a plain function pointer with no fixture to reach. Only the
        // record is copied: pul_Colors in it still points at the modifier's buffer.
        static std::vector<DSP_tdst_TextureColors> sent;
        return sent;
    }
    static uint32_t Capture(uint32_t request, uintptr_t parameter) {
        if (request == DSP_C_RequestTextureColors)
            Sent().push_back(*reinterpret_cast<const DSP_tdst_TextureColors*>(parameter));
        return 0;
    }
    // One display frame: the owner drawn (its unapply), then the update.
    void Frame() {
        // Unapply marks the record as drawn and the update uses that mark up, so an update with no
        // unapply before it takes the record off the list.
        m->pst_Type->pfn_Unapply(m, nullptr);
        MDF_RippleTexture_UpdateAll();
    }
    // Texels are stored row by row: on an 8 wide field (4, 2) is index 20. The field pointer is
    // read anew on each call, so after a step, which swaps the fields, the same call reaches the
    // other buffer.
    int16_t& Prev(int x, int y) { return d->pw_Previous[y * d->l_Width + x]; }
    int16_t& Cur(int x, int y) { return d->pw_Current[y * d->l_Width + x]; }
    // The factor 2 is the size of one int16_t height.
    void Zero() {
        std::memset(d->pw_Previous, 0, size_t(d->l_Width) * d->l_Height * 2);
        std::memset(d->pw_Current, 0, size_t(d->l_Width) * d->l_Height * 2);
    }
    // A mesh of the points, drawn by an unscaled moving object: the points
    // it disturbs with.
    void Disturb(const std::vector<MATH_tdst_Vector>& points, OBJ_tdst_GameObject* by = nullptr) {
        MeshRecord* mesh = MESH_Create(static_cast<int32_t>(points.size()), 0, 0, 0);
        for (size_t i = 0; i < points.size(); ++i) mesh->dst_Point[i] = points[i];
        // Without a given object a fresh one is made with the moving flag set, since an object
        // that is neither moving nor a bone disturbs nothing.
        if (!by) {
            by = OBJ_GameObject_Create(0x3000);
            by->ul_IdentityFlags |= OBJ_C_IdentityFlag_Dyna;
            objects_.push_back(by);
        }
        display_->pst_CurrentPoints = mesh->dst_Point;
        MDF_RippleTexture_Disturb(by, mesh);
        MESH_Release(&mesh->st_Header);
    }

    testsupport::TestDisplay display_;
    int16_t raw = -1, paletted = -1;
    SingleMaterial* material = nullptr;
    MaterialLayer* layer = nullptr;
    OBJ_tdst_GameObject* surface = nullptr;
    // Owns the record that d points to, so d is dangling once m is deleted.
    MDF_tdst_Modifier* m = nullptr;
    MDF_tdst_RippleTexture* d = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects_;
};

// Alpha is zero at entries 0 and 128 and full 32 entries after each, a quarter of a 128-entry
// turn. Entry 160 also carries a grey of about 128, equal in the channels compared, with one step
// allowed for rounding.
TEST_F(RippleTexture, PaletteTurnsTwiceWithGreyOnlyInItsUpperHalf) {
    EXPECT_EQ(MDF_gaul_RipplePalette[0], 0u);
    EXPECT_EQ(MDF_gaul_RipplePalette[32], 0xFF000000u) << "alpha 255, no grey at or below 128";
    EXPECT_EQ(MDF_gaul_RipplePalette[128] >> 24, 0u);
    const uint32_t c = MDF_gaul_RipplePalette[160];
    EXPECT_EQ(c >> 24, 255u);
    EXPECT_NEAR(double(c & 0xFF), 128.0, 1.0);
    EXPECT_EQ((c >> 8) & 0xFF, c & 0xFF);
}

TEST_F(RippleTexture, DrawnOwnerJoinsTheListAndTakesTheLinkedTextureAndTheRectangle) {
    surface->pst_Matrices[0].T = {1, 2, 3};
    const MATH_tdst_Vector scale{2, 3, 1};
    MATH_SetScale(&surface->pst_Matrices[0], &scale);
    // Only the unapply is run, without an update, so the drawn flag is still there to be checked.
    m->pst_Type->pfn_Unapply(m, nullptr);
    EXPECT_EQ(MDF_gpst_RippleList, d);
    EXPECT_EQ(d->ul_State, MDF_C_RippleDrawn | MDF_C_RippleListed | MDF_C_RippleKnown);
    EXPECT_EQ(d->uw_Target, static_cast<uint16_t>(paletted));
    EXPECT_EQ(d->uw_Image, static_cast<uint16_t>(raw));
    struct Case {
        uint16_t axis;
        MATH_tdst_Vector U, V;
    } cases[] = {{0, {0, 3, 0}, {0, 0, 1}}, {1, {2, 0, 0}, {0, 0, 1}}, {2, {2, 0, 0}, {0, 3, 0}}};
    for (const Case& c : cases) {
        layer->uw_Alpha = static_cast<uint16_t>(c.axis << 4);
        MDF_RippleTexture_Setup(d);
        EXPECT_FLOAT_EQ(d->st_U.x, c.U.x) << c.axis;
        EXPECT_FLOAT_EQ(d->st_U.y, c.U.y) << c.axis;
        EXPECT_FLOAT_EQ(d->st_V.y, c.V.y) << c.axis;
        EXPECT_FLOAT_EQ(d->st_V.z, c.V.z) << c.axis;
        EXPECT_FLOAT_EQ(d->st_Origin.z, 3.0f);
    }
    // A texture scale of 2 along u halves the rectangle's U.
    MTL_SetLayerUVScale(&layer->ul_UVScaleOffsetU, FloatBits(2.0f));
    MTL_SetLayerUVScale(&layer->ul_UVScaleOffsetV, FloatBits(1.0f));
    MDF_RippleTexture_Setup(d);
    EXPECT_FLOAT_EQ(d->st_U.x, 1.0f);
    EXPECT_FLOAT_EQ(d->st_V.y, 3.0f);
    // A second draw in the frame keeps one list entry.
    m->pst_Type->pfn_Unapply(m, nullptr);
    // Linking the record a second time would make it its own successor.
    EXPECT_EQ(d->pst_Next, nullptr);
}

// The raw texture lacks the paletted flag, so the 8 in its w_Linked is a height and must not be
// followed as a texture index. Image and target are then the same texture.
TEST_F(RippleTexture, AnUnlinkedTextureTakesTheRipplesItself) {
    layer->w_Texture = raw;
    Frame();
    EXPECT_EQ(d->uw_Image, static_cast<uint16_t>(raw));
    EXPECT_EQ(d->uw_Target, static_cast<uint16_t>(raw));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].l_Texture, raw);
}

TEST_F(RippleTexture, LayersWithoutAKnownTextureSimulateNothing) {
    struct Case {
        const char* what;
        int16_t texture;
        uint32_t uv_mode;
    } cases[] = {{"no texture", -1, 6}, {"unknown index", 77, 6}};
    for (const Case& c : cases) {
        layer->w_Texture = c.texture;
        layer->ul_Flags = c.uv_mode << MTL_C_Layer_UVModeShift;
        // Cleared by hand so that a flag left from before cannot decide the result of this case.
        d->ul_State &= ~MDF_C_RippleKnown;
        Frame();
        EXPECT_EQ(d->ul_State & MDF_C_RippleKnown, 0u) << c.what;
        EXPECT_EQ(d->pw_Previous, nullptr) << c.what;
    }
    EXPECT_TRUE(Sent().empty());
}

TEST_F(RippleTexture, UpdateUploadsThroughRequest37AndAnUndrawnRecordLeavesTheList) {
    Frame();
    ASSERT_NE(d->pw_Previous, nullptr);
    EXPECT_EQ(d->l_Width, 8);
    EXPECT_EQ(d->l_Height, 8);
    // The update has replaced the drawn flag with the simulated one, while the record stays listed
    // until an update finds it undrawn.
    EXPECT_EQ(d->ul_State, MDF_C_RippleSimulated | MDF_C_RippleListed | MDF_C_RippleKnown);
    ASSERT_EQ(Sent().size(), 1u);
    // The upload goes to the texture the layer names, although its size comes from the linked raw
    // one.
    EXPECT_EQ(Sent()[0].l_Texture, paletted);
    EXPECT_EQ(Sent()[0].pul_Colors, d->pul_Colors);
    EXPECT_EQ(Sent()[0].uw_Width, 8);
    EXPECT_EQ(Sent()[0].uw_Height, 8);
    // Not drawn in the next frame: out of the list, buffers kept.
    MDF_RippleTexture_UpdateAll();
    EXPECT_EQ(MDF_gpst_RippleList, nullptr);
    EXPECT_EQ(d->ul_State & MDF_C_RippleListed, 0u);
    EXPECT_EQ(Sent().size(), 1u);
    Frame();
    EXPECT_EQ(MDF_gpst_RippleList, d);
    // A new image texture remakes the buffers at its size.
    const int16_t other = TEX_AddTexture(0x902, 0, 1);
    TEX_GetTexture(other)->w_Palette = 4;
    TEX_GetTexture(other)->w_Linked = 2;
    TEX_GetTexture(paletted)->w_Linked = other;
    Frame();
    EXPECT_EQ(d->l_Width, 4);
    EXPECT_EQ(d->l_Height, 2);
    EXPECT_EQ(Sent().back().uw_Width, 4);
    EXPECT_EQ(Sent().back().uw_Height, 2);
    // Destroyed while listed: the list forgets it.
    MDF_Delete(m);
    // Keeps TearDown from deleting the modifier again.
    m = nullptr;
    EXPECT_EQ(MDF_gpst_RippleList, nullptr);
}

TEST_F(RippleTexture, TwoByTwoOnlyZeroesItsBordersAndUploadsAFlatSurface) {
    // Set before the first frame so that the buffers are made at this size. All four texels of a 2
    // x 2 field lie on the border, so zeroing the border clears everything, and a zero slope maps
    // to palette entry 128.
    SetRawSize(2, 2);
    Frame();
    ASSERT_NE(d->pw_Previous, nullptr);
    Prev(1, 1) = 300;
    Cur(0, 0) = -300;
    MDF_RippleTexture_UpdateAll();  // not drawn: nothing simulated
    EXPECT_EQ(Prev(1, 1), 300);
    Frame();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d->pw_Previous[i], 0);
        EXPECT_EQ(d->pw_Current[i], 0);
        EXPECT_EQ(d->pul_Colors[i], MDF_gaul_RipplePalette[128]);
    }
}

TEST_F(RippleTexture, StepSpreadsHalvedNeighboursDampsAndClamps) {
    SetRawSize(4, 4);
    Frame();
    Zero();
    // A new height is half the sum of the four neighbours minus the previous height, less 1/256 of
    // the result. Here (2, 1) and (1, 2) each see 256 on one side, giving 128, and 128 >> 8 takes
    // nothing off.
    Cur(1, 1) = 256;
    MDF_RippleTexture_Step(d);
    EXPECT_EQ(Cur(2, 1), 128);
    EXPECT_EQ(Cur(1, 2), 128);
    EXPECT_EQ(Cur(1, 1), 0);
    EXPECT_EQ(Prev(1, 1), 256) << "the fields swapped";
    // Slope of (1, 1) against (2, 1): ((0 - 128) >> 6) + 128.
    EXPECT_EQ(d->puc_Slopes[5], 126);
    EXPECT_EQ(d->pul_Colors[5], MDF_gaul_RipplePalette[126]);
    struct Case {
        int16_t right, below, previous;
        int16_t want;
    } cases[] = {
        {1000, 1000, 0, 1000 - (1000 >> 8)},  // damping
        {32000, 32000, -10000, 8192},
        {0, 0, 20000, -8192},
    };
    // The first case gives (1000 + 1000) / 2 = 1000, less 1000 >> 8 = 3, so 997. The second
    // reaches 32000 + 10000 = 42000 and is cut to 8192; the exact limit shows that clamping comes
    // after damping, which would otherwise leave 8160. These cases feed the right and lower
    // neighbours, the step above the left and upper ones.
    for (const Case& c : cases) {
        Zero();
        Cur(2, 1) = c.right;
        Cur(1, 2) = c.below;
        Prev(1, 1) = c.previous;
        MDF_RippleTexture_Step(d);
        EXPECT_EQ(Cur(1, 1), c.want) << c.right << " " << c.previous;
    }
}

TEST_F(RippleTexture, MaskHoldsTheListedTexelsOfRowsThatFit) {
    SetRawSize(4, 4);
    Frame();
    // Each entry says how many columns its row takes from the shared column list. Row 0 takes
    // column 1, row 1 none, row 2 takes 2 and 9, of which 9 is ignored on a field 4 wide. Row 3
    // asks for 5 when none are left, so it masks nothing.
    static const uint8_t rows[4] = {1, 0, 2, 5};
    static const uint8_t columns[3] = {1, 2, 9};  // 9 lies past the width
    // The record is given allocated copies rather than pointers to the static arrays.
    d->puc_RowCounts = OBJ_Duplicate(rows, 4);
    d->puc_Columns = OBJ_Duplicate(columns, 3);
    d->ul_RowBytes = 4;
    d->ul_ColumnBytes = 3;
    auto fill = [&] {
        for (int i = 0; i < 16; ++i) d->pw_Previous[i] = 100;
    };
    fill();
    MDF_RippleTexture_ApplyMask(d);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool masked = (x == 1 && y == 0) || (x == 2 && y == 2);
            EXPECT_EQ(Prev(x, y), masked ? 0 : 100) << x << "," << y;
        }
    }
    // Row counts of another length than the height: no mask.
    d->ul_RowBytes = 3;
    fill();
    MDF_RippleTexture_ApplyMask(d);
    EXPECT_EQ(Prev(1, 0), 100);
}

TEST_F(RippleTexture, TouchingMeshStampsFourSquaresThatWrap) {
    Frame();
    Zero();
    // u = 0.5, v = 0.25, just above the plane: texel (4, 2).
    Disturb({{0.5f, 0.25f, 0.05f}});
    struct Case {
        int x, y;
        int16_t previous;
    } cases[] = {{4, 2, 1024}, {5, 2, 1024}, {6, 2, 768}, {7, 5, 512}, {0, 2, 512}, {4, 6, 512}, {4, 7, 512}, {1, 0, 512}};
    for (const Case& c : cases) {
        // Heights fall from 1024 beside the texel to 512 further out, and the current field gets
        // the same amount with the opposite sign. Counting round the edge, row 7 is only three
        // rows from row 2.
        EXPECT_EQ(Prev(c.x, c.y), c.previous) << c.x << "," << c.y;
        EXPECT_EQ(Cur(c.x, c.y), -c.previous) << c.x << "," << c.y;
    }
}

TEST_F(RippleTexture, OnlyOtherUnscaledObjectsTouchingTheInsideDisturb) {
    Frame();
    OBJ_tdst_GameObject* scaled = OBJ_GameObject_Create(0x3000);
    scaled->ul_IdentityFlags |= OBJ_C_IdentityFlag_Dyna;
    const MATH_tdst_Vector two{2, 2, 2};
    MATH_SetScale(&scaled->pst_Matrices[0], &two);
    objects_.push_back(scaled);
    OBJ_tdst_GameObject* still = OBJ_GameObject_Create(0x3000);  // neither flag 0x1 nor 0x4
    objects_.push_back(still);
    // With the moving flag set, the surface can only be refused for being the owner itself.
    surface->ul_IdentityFlags |= OBJ_C_IdentityFlag_Dyna;
    struct Case {
        const char* what;
        std::vector<MATH_tdst_Vector> points;
        OBJ_tdst_GameObject* by;
    } cases[] = {
        {"on the edges", {{0, 0.5f, 0}, {1, 0.5f, 0}, {0.5f, 0, 0}, {0.5f, 1, 0}}, nullptr},
        {"off the plane", {{0.5f, 0.5f, 0.2f}}, nullptr},
        {"outside", {{1.5f, 0.5f, 0}}, nullptr},
        {"the owner's own mesh", {{0.5f, 0.5f, 0}}, surface},
        {"a scaled object", {{0.5f, 0.5f, 0}}, scaled},
        {"an object that neither moves nor is a bone", {{0.5f, 0.5f, 0}}, still},
    };
    // The four edge points average to (0.5, 0.5), the middle of the surface, so counting them as
    // inside would leave a visible stamp. The height 0.2 is too far from the plane, while 0.05 in
    // the test above still touches.
    for (const Case& c : cases) {
        Zero();
        Disturb(c.points, c.by);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(d->pw_Previous[i], 0) << c.what;
    }
    // A moved object: the rectangle is taken into its space.
    OBJ_tdst_GameObject* mover = OBJ_GameObject_Create(0x3000);
    mover->ul_IdentityFlags |= OBJ_C_IdentityFlag_Bone;
    // The mover's points become (0.5, 0.5) and (0.75, 0.25) in the world. Their mean (0.625,
    // 0.375) times 8 texels is (5, 3), the texel checked below.
    mover->pst_Matrices[0].T = {0.5f, 0, 0};
    mover->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
    objects_.push_back(mover);
    Zero();
    Disturb({{0.0f, 0.5f, 0.0f}, {0.25f, 0.25f, 0.0f}}, mover);  // world u 0.5 and 0.75: mean 0.625
    EXPECT_EQ(Prev(5, 3), 1024);
}

TEST_F(RippleTexture, MeshDrawingDisturbsListedSurfacesOnly) {
    Frame();
    Zero();
    MeshRecord* mesh = testsupport::LoadTestMesh({{0.5f, 0.5f, 0}, {0.6f, 0.5f, 0}, {0.5f, 0.6f, 0}});
    GraphicObject* plain = &testsupport::LoadTestMaterial()->st_Header;
    OBJ_tdst_GameObject* crate = Visible(plain, mesh);
    crate->ul_IdentityFlags |= OBJ_C_IdentityFlag_Dyna;
    // Goes through the real drawing path instead of calling the disturbance directly. The surface
    // is still listed from the frame above, although its drawn flag has been used up.
    DSP_DrawObject(crate);
    // Mean (0.533, 0.533) of 8 texels: texel (4, 4).
    EXPECT_EQ(Prev(4, 4), 1024);
    // Out of the list (not drawn at the last update): no disturbance.
    MDF_RippleTexture_UpdateAll();
    ASSERT_EQ(MDF_gpst_RippleList, nullptr);
    // Removes the stamp of the first draw, so anything found below could only come from the
    // second.
    Zero();
    DSP_DrawObject(crate);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(d->pw_Previous[i], 0);
}

}  // namespace
}  // namespace mdftest
