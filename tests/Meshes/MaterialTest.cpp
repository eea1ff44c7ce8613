/*
 * Checks how single and multi-materials load and how flags, reference counts and lookups follow
 * from them. Files are built in memory and either added to the fixture's archive, which is opened
 * before anything is loaded by key, or passed straight to the object loader. Loading brings
 * several file versions into one record and derives its render flags from the material flags and
 * the layers; a multi-material then combines those flags for one element or a whole mesh.
 * Releasing a multi-material also releases its sub-materials.
 */
#include "Meshes/MeshFixture.h"
#include "fixtures/MeshFiles.h"

namespace meshtest {
namespace {

using meshtools::Layer;
using meshtools::MaterialDesc;

constexpr uint32_t kMaterial = 0x52000001;
constexpr uint32_t kTexture = 0x52000100;

// Relies on the header lying at the start of the record. The type is not checked, so the caller
// must know that the object is a single material; null stays null.
SingleMaterial* Single(GraphicObject* go) { return reinterpret_cast<SingleMaterial*>(go); }

// The same material is written as versions 1 to 6, and each version lets one more part of the file
// through unchanged: the material flags from 2, the low half of the animation word from 3, the
// colour from 4, the layer flags from 5 and the top animation byte from 6.
TEST_F(MeshTest, SingleMaterialVersionTable) {
    // One layer: blend mode 3, old colour source 9 at bits 12-15, the 6-bit
    // alpha reference 63 at bits 24-29.
    const uint32_t old_flags = (3u << 16) | (9u << 12) | (63u << 24);
    // Up to version 3 each colour byte is halved, 0xFE to 0x7F. Up to version 4 blend mode 3
    // becomes 2 and the old source 9 becomes 7 in bits 13-15. Up to version 5 the top animation
    // byte comes from the alpha reference, 63 giving 254, and the file's 0x12 is ignored.
    struct Case {
        uint32_t version;
        uint32_t color, flags, layer_flags, anim;
    } cases[] = {
        {1, 0x7F7F7F7F, 26, (2u << 16) | (7u << 13) | (63u << 24), 254u << 24},
        {2, 0x7F7F7F7F, 0x1, (2u << 16) | (7u << 13) | (63u << 24), 254u << 24},
        {3, 0x7F7F7F7F, 0x1, (2u << 16) | (7u << 13) | (63u << 24), (254u << 24) | 0x8005},
        {4, 0xFEFEFEFE, 0x1, (2u << 16) | (7u << 13) | (63u << 24), (254u << 24) | 0x8005},
        {5, 0xFEFEFEFE, 0x1, old_flags, (254u << 24) | 0x8005},
        {6, 0xFEFEFEFE, 0x1, old_flags, (0x12u << 24) | 0x8005},
    };
    // Both loops step the key before using it, so they must walk the rows in the same order.
    uint32_t key = kMaterial;
    for (const Case& c : cases) {
        MaterialDesc d;
        d.version = c.version;
        d.color = 0xFEFEFEFE;
        d.flags = 0x1;
        // 0xF0000 fills the frame stamp, which loading has to clear: a stale stamp could match the
        // current frame and hold back the layer's first animation step.
        d.layers = {{0x1200, old_flags, 0x3F800000, 0x3F800000, (0x12u << 24) | 0xF0000 | 0x8005, kTexture}};
        Add(++key, meshtools::BuildSingleMaterial(d));
    }
    Open();
    key = kMaterial;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SingleMaterial* s = Single(LoadGO(++key));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->ul_Color, c.color);
        EXPECT_EQ(s->ul_Flags, c.flags);
        ASSERT_NE(s->pst_FirstLayer, nullptr);
        EXPECT_EQ(s->pst_FirstLayer->ul_Flags, c.layer_flags);
        EXPECT_EQ(s->pst_FirstLayer->ul_Anim, c.anim);  // frame stamp bits cleared
        EXPECT_EQ(s->pst_FirstLayer->uw_Alpha, 0x1200u);
        EXPECT_EQ(s->pst_FirstLayer->ul_UVScaleOffsetU, 0u);  // 1.0 pairs are stored as none
        EXPECT_EQ(TEX_GetTexture(s->pst_FirstLayer->w_Texture)->ul_Key, kTexture);
        GOBJ_CallRelease(&s->st_Header);
    }
}

// The length of the file decides whether the ninth word is read: 64 bytes has it, 68 does not. A
// wrong choice would read the layer four bytes off, and its texture key would no longer match.
TEST_F(MeshTest, VersionOneNinthWordOnlyIn64ByteFiles) {
    // Header 8 + 8 words + 1 layer of 20 bytes = 60 bytes; with the ninth word 64.
    MaterialDesc d;
    d.version = 1;
    d.layers = {{0, 0, 0, 0, 0, kTexture}};
    const Bytes with = meshtools::BuildSingleMaterial(d);
    ASSERT_EQ(with.size(), 64u);
    d.ninthWord = false;
    d.padTo = 68;  // the same words without the ninth, in a longer file
    const Bytes padded = meshtools::BuildSingleMaterial(d);
    Add(kMaterial, with);
    Add(kMaterial + 1, padded);
    Open();
    for (uint32_t key : {kMaterial, kMaterial + 1}) {
        SingleMaterial* s = Single(LoadGO(key));
        ASSERT_NE(s, nullptr) << key;
        ASSERT_NE(s->pst_FirstLayer, nullptr);
        EXPECT_EQ(TEX_GetTexture(s->pst_FirstLayer->w_Texture)->ul_Key, kTexture) << key;
        GOBJ_CallRelease(&s->st_Header);
    }
}

// Material flag 0x40 puts 0x200 on the layer and 0x600 in the render flags.
TEST_F(MeshTest, DepthBiasedMaterialsMarkTheirLayers) {
    SingleMaterial* s = testsupport::LoadTestMaterial(0x10, 0xFFFFFFFF, 0x40);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pst_FirstLayer->ul_Flags & 0x200, 0x200u);
    EXPECT_EQ(s->ul_RenderFlags & 0x600, 0x600u);
    GOBJ_CallRelease(&s->st_Header);
}

// From a base of 0x10, source 0 adds 0x01, source 1 adds 0x22, source 2 adds 0x04, source 4 adds
// 0x08, and sources 3 and 7 add nothing. A transparent first layer adds 0xC0, and a blend mode
// also removes 0x10: 0x11 becomes 0xD1 for layer flag 0x40 but 0xC1 for blending.
TEST_F(MeshTest, RenderFlagsFromLayers) {
    struct Case {
        const char* what;
        std::vector<uint32_t> layer_flags;
        uint32_t render;
        // Material flag 0x80 shows in the result only over a first layer that is not transparent:
        // 0x11 becomes 0x91, while 0xC1 and the 0x10 of a material without layers stay as they
        // are.
        uint32_t material_flags = 0;
    } cases[] = {
        {"no layer", {}, 0x10},
        {"opaque vertex colours", {0}, 0x11},
        {"blending first layer", {1u << 16 | 2u << 16}, 0xC1},
        {"transparent flag on the first layer", {0x40}, 0xD1},
        {"source 1", {1u << 13}, 0x32},
        {"source 2", {2u << 13}, 0x14},
        {"source 3", {3u << 13}, 0x10},
        {"source 4", {4u << 13}, 0x18},
        {"source 7", {7u << 13}, 0x10},
        {"constant alpha drops the opaque bit", {0x400}, 0x01},
        {"flag 0x10 with constant alpha", {0x410}, 0x01},
        {"UV mode 3", {3u << 20}, 0x31},
        {"UV mode 4", {4u << 20}, 0x31},
        {"flag 0x8", {0x8}, 0x111},
        {"second layer blends: not transparent", {0, 2u << 16}, 0x11},
        // A shadow receiver is marked 0x80 without 0x40; a transparent one
        // keeps both, which the receivers pass leaves out.
        {"receives shadows", {0}, 0x91, 0x80},
        {"receives shadows, depth-biased", {0}, 0x691, 0xC0},
        {"receives shadows but transparent", {2u << 16}, 0xC1, 0x80},
        {"receives shadows without a layer", {}, 0x10, 0x80},
    };
    for (const Case& c : cases) {
        MaterialDesc d;
        d.flags = c.material_flags;
        for (uint32_t f : c.layer_flags) d.layers.push_back({0, f, 0, 0, 0, 0xFFFFFFFF});
        SingleMaterial* s = Single(testsupport::LoadGraphicObjectFile(meshtools::BuildSingleMaterial(d)));
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->ul_RenderFlags, c.render) << c.what;
        GOBJ_CallRelease(&s->st_Header);
    }
}

// A zero U word stands for no transform on either axis, so checking U is enough. It is stored when
// either word is zero or when both are plain scale 1; scale 1 on U alone is kept, as in the last
// row.
TEST_F(MeshTest, UVWordsOfNoTransformAreStoredAsZero) {
    struct Case {
        uint32_t u, v, stored;
    } cases[] = {{0x3F800000, 0x3F800000, 0}, {0x40000000, 0, 0}, {0, 0x40000000, 0},
                 {0x40000000, 0x40000000, 0x40000000}, {0x3F800000, 0x40000000, 0x3F800000}};
    for (const Case& c : cases) {
        MaterialDesc d;
        d.layers = {{0, 0, c.u, c.v, 0, 0xFFFFFFFF}};
        SingleMaterial* s = Single(testsupport::LoadGraphicObjectFile(meshtools::BuildSingleMaterial(d)));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->pst_FirstLayer->ul_UVScaleOffsetU, c.stored) << std::hex << c.u << " " << c.v;
        GOBJ_CallRelease(&s->st_Header);
    }
}

// A file that announces more than it holds is refused whole: the first layer of the cut file is
// intact, yet the result is null. The count of 200 stays below 256, which would load as a
// multi-material without sub-materials instead.
TEST_F(MeshTest, DamagedMaterialFilesLoadAsNull) {
    MaterialDesc d;
    d.layers = {{0, 0, 0, 0, 0, 0xFFFFFFFF}, {0, 0, 0, 0, 0, 0xFFFFFFFF}};
    Bytes cut = meshtools::BuildSingleMaterial(d);
    cut.resize(cut.size() - 10);  // the second layer cut
    Bytes huge = meshtools::BuildMultiMaterial({kMaterial});
    huge[8] = 200;  // 200 keys in a file of one
    Add(kMaterial, cut);
    Add(kMaterial + 1, huge);
    Open();
    EXPECT_EQ(LoadGO(kMaterial), nullptr);
    EXPECT_EQ(LoadGO(kMaterial + 1), nullptr);
}

TEST_F(MeshTest, MultiMaterialsLoadTheirSubMaterialsByKey) {
    Add(kMaterial, meshtools::BuildMultiMaterial({kMaterial + 1, 0xFFFFFFFF, kMaterial + 1}));
    MaterialDesc d;
    d.layers = {{0, 0x40, 0, 0, 0, 0xFFFFFFFF}};
    Add(kMaterial + 1, meshtools::BuildSingleMaterial(d));
    Add(kMaterial + 2, meshtools::BuildMultiMaterial({}, 256));
    Open();
    auto* m = reinterpret_cast<MultiMaterial*>(LoadGO(kMaterial));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->l_NumberOfSubMaterials, 3);
    EXPECT_NE(m->dpst_SubMaterial[0], nullptr);
    EXPECT_EQ(m->dpst_SubMaterial[1], nullptr);
    EXPECT_EQ(m->dpst_SubMaterial[0], m->dpst_SubMaterial[2]);  // shared by key
    // The sub-material's only layer has flag 0x40 and source 0, which gives 0x11 + 0xC0 = 0xD1.
    EXPECT_EQ(MTL_GetMultiFlags(&m->st_Header, 0), 0xD1u);
    EXPECT_EQ(MTL_GetMultiFlags(&m->st_Header, 1), 0u);     // null slot
    EXPECT_EQ(MTL_GetMultiFlags(&m->st_Header, 9), 0xD1u);  // beyond the last: the last
    EXPECT_EQ(MTL_GetMultiFlags(&m->st_Header, -1), 0u);    // its own flags
    auto* empty = reinterpret_cast<MultiMaterial*>(LoadGO(kMaterial + 2));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->l_NumberOfSubMaterials, 0);  // above 255 is none
    GOBJ_CallRelease(&empty->st_Header);
    GOBJ_CallRelease(&m->st_Header);
}

TEST_F(MeshTest, ElementFlagsAndTransparency) {
    SingleMaterial* opaque = testsupport::LoadTestMaterial();
    SingleMaterial* glass = testsupport::LoadTestMaterial(0x40);
    SingleMaterial* blended = testsupport::LoadTestMaterial(2u << 16);
    MultiMaterial* multi = testsupport::NewTestMultiMaterial({&opaque->st_Header, &glass->st_Header});
    MultiMaterial* empty = MTL_NewMulti();
    MeshRecord* two = testsupport::LoadTestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 2);
    MeshRecord* none = MESH_Create(3, 0, 0, 0);
    EXPECT_EQ(MTL_GetElementFlags(nullptr, 0, nullptr), 0x11u);
    // Without elements nothing clears the two bits that must hold in every element, so 0x40 and
    // 0x200 remain, and nothing adds the others.
    EXPECT_EQ(MTL_GetElementFlags(&multi->st_Header, -1, &none->st_Header), 0x240u);
    // Over the mesh: 0x40 and 0x200 in every element, the rest in any.
    EXPECT_EQ(MTL_GetElementFlags(&multi->st_Header, -1, &two->st_Header), 0x10u | 0x01u | 0x80u);
    EXPECT_EQ(MTL_GetElementFlags(&multi->st_Header, 1, &two->st_Header), glass->ul_RenderFlags);
    struct Case {
        const char* what;
        GraphicObject* material;
        int32_t element;
        GraphicObject* mesh;
        bool transparent;
    } cases[] = {
        {"null", nullptr, 0, nullptr, false},
        {"opaque single", &opaque->st_Header, 0, nullptr, false},
        {"single with 0x40", &glass->st_Header, 0, nullptr, true},
        {"single with 0x80", &blended->st_Header, 0, nullptr, true},
        {"multi without own flags", &multi->st_Header, -1, &two->st_Header, false},
        {"multi element 1", &multi->st_Header, 1, &two->st_Header, true},
        {"multi without sub-materials", &empty->st_Header, 0, nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(MTL_IsTransparent(c.material, c.element, 0, c.mesh), c.transparent) << c.what;
    // With its own flags at zero the multi-material counted as opaque over this mesh, although
    // element 1 is transparent. Its own flags must be set before the whole can count as
    // transparent.
    multi->ul_Flags = 0x80;
    EXPECT_TRUE(MTL_IsTransparent(&multi->st_Header, -1, 0, nullptr));          // 0x80 without a mesh
    EXPECT_TRUE(MTL_IsTransparent(&multi->st_Header, -1, 0, &two->st_Header));  // an element's 0x40
    multi->ul_Flags = 0x40;
    EXPECT_TRUE(MTL_IsTransparent(&multi->st_Header, -1, 0, &none->st_Header));
    GOBJ_CallRelease(&multi->st_Header);
    GOBJ_CallRelease(&empty->st_Header);
    GOBJ_CallRelease(&blended->st_Header);
    MESH_Release(&two->st_Header);
    MESH_Release(&none->st_Header);
}

// Each filled slot is duplicated by itself, so one sub-material shared by two slots becomes two
// copies. A copy is marked with 0x100 and has its own layer record, but keeps the texture number
// of the source.
TEST_F(MeshTest, DuplicatesAreIndependentAndCountsFollowTheSubMaterials) {
    SingleMaterial* shared = testsupport::LoadTestMaterial(0x10, kTexture);
    MultiMaterial* multi = testsupport::NewTestMultiMaterial({&shared->st_Header, nullptr, &shared->st_Header});
    EXPECT_EQ(shared->st_Header.l_RefCount, 2);
    auto* copy = reinterpret_cast<MultiMaterial*>(MTL_Duplicate(&multi->st_Header));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->l_NumberOfSubMaterials, 3);
    EXPECT_EQ(copy->dpst_SubMaterial[1], nullptr);
    ASSERT_NE(copy->dpst_SubMaterial[0], nullptr);
    EXPECT_NE(copy->dpst_SubMaterial[0], &shared->st_Header);
    EXPECT_NE(copy->dpst_SubMaterial[0], copy->dpst_SubMaterial[2]);
    for (int i : {0, 2}) {
        SingleMaterial* s = Single(copy->dpst_SubMaterial[i]);
        EXPECT_EQ(s->ul_Flags & 0x100, 0x100u);
        EXPECT_EQ(s->pst_FirstLayer->w_Texture, shared->pst_FirstLayer->w_Texture);
        EXPECT_NE(s->pst_FirstLayer, shared->pst_FirstLayer);
    }
    // Adding a reference to a multi-material adds one to each sub-material.
    GOBJ_CallAddRef(&multi->st_Header);
    // The count was 0 before, so one release is enough to free it. The shared material fills two
    // slots and therefore rises by two.
    EXPECT_EQ(multi->st_Header.l_RefCount, 1);
    EXPECT_EQ(shared->st_Header.l_RefCount, 4);
    GOBJ_CallRelease(&multi->st_Header);  // 1 -> freed; the sub-materials drop two each
    EXPECT_EQ(shared->st_Header.l_RefCount, 2);
    MTL_ReleaseMulti(&copy->st_Header);
    GOBJ_CallRelease(&shared->st_Header);
    GOBJ_CallRelease(&shared->st_Header);
}

// The table has one entry for each texture number. Through a mesh only the materials its elements
// use are marked; through the multi-material, those of every sub-material are.
TEST_F(MeshTest, MarkedTexturesOfLayersAndMeshesOverMultiMaterials) {
    SingleMaterial* a = testsupport::LoadTestMaterial(0x10, kTexture);
    SingleMaterial* b = testsupport::LoadTestMaterial(0x10, kTexture + 1);
    SingleMaterial* c = testsupport::LoadTestMaterial(0x10, kTexture + 2);
    MultiMaterial* multi = testsupport::NewTestMultiMaterial({&a->st_Header, &b->st_Header, &c->st_Header});
    MeshRecord* m = testsupport::LoadTestMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1);
    // The flag lookups and accessors differ here: they take the last sub-material for a number
    // past the end.
    m->dst_Element[0].l_MaterialId = 7;  // out of range: the first
    std::vector<uint8_t> table(GOBJ_C_UsedTableSize);
    MESH_MarkUsedTextures(&m->st_Header, table.data(), &multi->st_Header);
    EXPECT_EQ(table[static_cast<uint16_t>(a->pst_FirstLayer->w_Texture)], 1u);
    EXPECT_EQ(table[static_cast<uint16_t>(b->pst_FirstLayer->w_Texture)], 0u);
    std::fill(table.begin(), table.end(), 0);
    MTL_MarkUsedTextures(&multi->st_Header, table.data());
    EXPECT_EQ(std::count(table.begin(), table.end(), 1), 3);
    GOBJ_CallRelease(&multi->st_Header);
    MESH_Release(&m->st_Header);
}

// Only the sub-material number is limited to the last, so 5 of 2 means b. A layer number past the
// end gives null.
TEST_F(MeshTest, AccessorsPickTheLastSubMaterialBeyondTheCount) {
    SingleMaterial* a = testsupport::LoadTestMaterial(0x10, kTexture);
    MaterialDesc d;
    d.layers = {{0, 0x10, 0, 0, 0, 0xFFFFFFFF}, {0, 0x20, 0, 0, 0, 0xFFFFFFFF}};
    auto* b = Single(testsupport::LoadGraphicObjectFile(meshtools::BuildSingleMaterial(d)));
    MultiMaterial* multi = testsupport::NewTestMultiMaterial({&a->st_Header, &b->st_Header});
    SingleMaterial* params = nullptr;
    MTL_GetMaterialParams(&multi->st_Header, &params, 5);
    EXPECT_EQ(params, b);
    MaterialLayer* layer = nullptr;
    MTL_GetLayer(&multi->st_Header, &layer, 5, 1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->ul_Flags, 0x20u);
    // The pointer still holds b's layer, so null here shows that the call writes its output even
    // when it finds nothing.
    MTL_GetLayer(&multi->st_Header, &layer, 0, 1);
    EXPECT_EQ(layer, nullptr);  // a has one layer
    MultiMaterial* empty = MTL_NewMulti();
    MTL_GetMaterialParams(&empty->st_Header, &params, 0);
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(MTL_ResolveForElement(&empty->st_Header, 0), &MTL_gst_DefaultMaterial);
    EXPECT_EQ(MTL_gst_DefaultMaterial.ul_RenderFlags, 16u);
    EXPECT_EQ(MTL_gst_DefaultMaterial.ul_Color, 0xFFFFFFFFu);
    GOBJ_CallRelease(&multi->st_Header);
    GOBJ_CallRelease(&empty->st_Header);
}

}  // namespace
}  // namespace meshtest
