// Level-of-detail selectors, triangle lists and the type 6, 7 and 13
// records, loaded through the graphic object loader from an archive.

#include <bit>

#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/GraphicDK/Sources/LOD/LODobject.h"
#include "LightWriter.h"
#include "Meshes/MeshFixture.h"
#include "fixtures/RecordingDriver.h"

namespace lighttest {
namespace {

using meshtest::Bytes;
using meshtest::MeshDesc;
using meshtest::MeshTest;
using testsupport::RecordingDriver;

// Writes small records into an archive under these keys, loads them by key and checks their
// fields, their reference counts and what they prepare or draw. A selector or triangle list names
// its meshes by key, so those meshes are added to the same archive before it is opened. Drawing
// goes to a recording driver on a test display, whose calls are then counted. A test that loads a
// second time first closes the archive and clears the file list, because it uses the same keys
// again.
constexpr uint32_t kLod = 0x31000001;
constexpr uint32_t kNear = 0x31000002;
constexpr uint32_t kFar = 0x31000003;
constexpr uint32_t kList = 0x31000004;
constexpr uint32_t kRecord = 0x31000005;

// Holds the display that the prepare and render calls find through the global CurrentDisplay. The
// modules are started after the base fixture. The driver's recorded calls are static, so they are
// cleared before each test.
class MinorTypes : public MeshTest {
protected:
    void SetUp() override {
        MeshTest::SetUp();
        LOD_InitModule();
        GOBJ_InitType6();
        GOBJ_InitType7();
        GOBJ_InitType12();
        GOBJ_InitType13();
        RecordingDriver::Install(display.get());
        RecordingDriver::Clear();
        CurrentDisplay = display.get();
    }
    void TearDown() override {
        // The display is a member of the fixture, so the global pointer is dropped before that
        // member is destroyed.
        CurrentDisplay = nullptr;
        MeshTest::TearDown();
    }
    // Repeats one triangle over three shared points as often as asked; element i carries material
    // i.
    static Bytes Mesh(uint32_t elements) {
        MeshDesc d;
        d.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        d.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        for (uint32_t i = 0; i < elements; ++i) {
            meshtools::Element e;
            e.material = i;
            e.triangles = {{{0, 1, 2}, {0, 0, 0}, 0}};
            d.elements.push_back(e);
        }
        return meshtools::BuildMesh(d);
    }
    // Adds the selector and both meshes, opens the archive and returns the selector, or null when
    // it is refused. The archive must be closed and the file list empty when this is called again.
    LodRecord* LoadLod(const gobjtools::LodDesc& d) {
        Add(kLod, gobjtools::BuildLodFile(d));
        Add(kNear, Mesh(1));
        Add(kFar, Mesh(1));
        Open();
        return reinterpret_cast<LodRecord*>(LoadGO(kLod));
    }
    testsupport::TestDisplay display;
};

// A level is taken when the value lies strictly above its threshold, and the last level takes
// whatever is left. So 201 gives level 0, but 200 fails 200, passes 100 and gives level 1. The
// value 10 lies below even the last threshold of 50 and still gives level 2.
TEST(LevelChoice, ThresholdsFromTheFinestLevelDown) {
    LodRecord lod{};
    lod.uc_NbLevels = 3;
    lod.auc_Threshold[0] = 200;
    lod.auc_Threshold[1] = 100;
    lod.auc_Threshold[2] = 50;
    struct Case {
        uint8_t value;
        uint32_t level;
    } cases[] = {{250, 0}, {201, 0}, {200, 1}, {150, 1}, {60, 2}, {10, 2}, {0, 2}};
    for (const Case& c : cases) EXPECT_EQ(LOD_ChooseLevel(&lod, c.value), c.level) << int(c.value);
}

TEST_F(MinorTypes, SelectorLoadsItsLevelsAndEachReferenceHoldsThem) {
    gobjtools::LodDesc d;
    d.level_count = 2;
    d.thresholds = {40, 0, 0, 0, 0, 0};
    // Two keys for equal meshes, so that the levels are separate objects with counts of their own.
    d.level_keys = {kNear, kFar};
    LodRecord* lod = LoadLod(d);
    ASSERT_NE(lod, nullptr);
    ASSERT_EQ(lod->uc_NbLevels, 2);
    EXPECT_EQ(lod->auc_Threshold[0], 40);
    ASSERT_NE(lod->apst_Level[0], nullptr);
    ASSERT_NE(lod->apst_Level[1], nullptr);
    EXPECT_EQ(LOD_GetFirstLevel(&lod->st_Header), lod->apst_Level[0]);
    GraphicObject* near_level = lod->apst_Level[0];
    // Unlike a light loaded straight from bytes, a record loaded by key already carries one
    // reference, and so does each of its levels.
    EXPECT_EQ(lod->st_Header.l_RefCount, 1);
    EXPECT_EQ(near_level->l_RefCount, 1);
    // A second visual shares it; releasing one keeps the selector and drops
    // each level once.
    GOBJ_CallAddRef(&lod->st_Header);
    // A reference to the selector is passed on to its levels, so their counts rise and fall
    // together with its own.
    EXPECT_EQ(near_level->l_RefCount, 2);
    GOBJ_CallRelease(&lod->st_Header);
    EXPECT_EQ(lod->st_Header.l_RefCount, 1);
    EXPECT_EQ(near_level->l_RefCount, 1);
    EXPECT_EQ(lod->apst_Level[1]->l_RefCount, 1);
    GOBJ_CallRelease(&lod->st_Header);
}

TEST_F(MinorTypes, LevelCountAboveSixIsCut) {
    gobjtools::LodDesc d;
    d.level_count = 9;
    // The sixth key differs from the other five, which shows that the last slot kept is really
    // read from the file.
    d.level_keys = {kNear, kNear, kNear, kNear, kNear, kFar};
    LodRecord* lod = LoadLod(d);
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->uc_NbLevels, 6);
    EXPECT_EQ(lod->apst_Level[0], lod->apst_Level[4]);  // shared by key
    EXPECT_NE(lod->apst_Level[5], lod->apst_Level[0]);
    GOBJ_CallRelease(&lod->st_Header);
    BIG_Close();
    // A file too short for its levels gives null.
    files_.clear();
    d.level_count = 3;
    // Three levels are announced but one key follows, so the reader runs out of data.
    d.level_keys = {kNear};
    EXPECT_EQ(LoadLod(d), nullptr);
}

TEST_F(MinorTypes, MissingLevelIsNotDrawnAndTheChosenOneIs) {
    gobjtools::LodDesc d;
    d.level_count = 2;
    d.thresholds = {40, 0, 0, 0, 0, 0};
    d.level_keys = {kNear, 0};  // no far level
    LodRecord* lod = LoadLod(d);
    ASSERT_NE(lod, nullptr);
    ASSERT_EQ(lod->apst_Level[1], nullptr);
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x5000);
    OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    // Set by hand, without adding a reference; the pointer is cleared again before the object is
    // removed, so that the selector's one reference is left for the release at the end.
    v->pst_GO = &lod->st_Header;
    display->pst_CurrentGO = o;
    uint32_t level = 99;
    o->uc_LOD = 200;
    // 200 lies above the threshold of 40, so level 0 is chosen and 0x8 reports something to draw.
    // The 99 put in beforehand proves that the level was written.
    EXPECT_EQ(LOD_Prepare(v, &level), 0x8u);
    EXPECT_EQ(level, 0u);
    EXPECT_EQ(lod->uc_LastValue, 200);
    o->uc_LOD = 10;
    // 10 falls through to level 1, which is null: the result is 0, yet the level number is still
    // stored.
    EXPECT_EQ(LOD_Prepare(v, &level), 0u);
    EXPECT_EQ(level, 1u);
    v->pst_GO = nullptr;
    OBJ_GameObject_Remove(o, 0);
    GOBJ_CallRelease(&lod->st_Header);
}

TEST_F(MinorTypes, TriangleListDrawsItsElementsThroughTheGeometry) {
    for (uint32_t version : {0u, 1u}) {
        files_.clear();
        gobjtools::TriangleListDesc d;
        d.version = version;
        d.value = 77;
        d.geometry_key = kNear;
        // Three elements over a mesh of one: only one is drawn.
        for (uint32_t i = 0; i < 3; ++i) d.elements.push_back({i, {{0, 1, 2, 0, 0, 0}, {2, 1, 0, 0, 0, 0}}});
        Add(kList, gobjtools::BuildTriangleListFile(d));
        Add(kNear, Mesh(1));
        Open();
        auto* t = reinterpret_cast<TriangleListRecord*>(LoadGO(kList));
        ASSERT_NE(t, nullptr) << version;
        EXPECT_EQ(t->ul_Value, 77u);
        ASSERT_EQ(t->l_NbElements, 3);
        // Version 0 yields material 0 whatever the description says; from version 1 the element's
        // own number is read.
        EXPECT_EQ(t->dst_Element[1].l_MaterialId, version ? 1 : 0);
        EXPECT_EQ(t->dst_Element[0].l_NbTriangles, 2);
        EXPECT_EQ(t->dst_Element[0].dst_Triangle[1].auw_Index[0], 2);
        ASSERT_NE(t->pst_Geometry, nullptr);
        MeshRecord* m = t->pst_Geometry;
        // Kept for comparison after drawing: the mesh is drawn with the list's elements, but must
        // show its own array and count again afterwards.
        MeshElement* own = m->dst_Element;

        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x5000);
        OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
        v->pst_GO = &t->st_Header;
        v->pst_Material = nullptr;
        // Points moved this frame and normals asked for: a triangle list
        // leaves its geometry's normals alone.
        display->ul_DisplayFlags |= 0x400;
        display->ul_CurrentDrawFlags = 0x00800008;
        // With this point moved, recomputed normals would no longer be (0, 0, 1), so the check on
        // z after drawing would notice.
        display->pst_WorkBuffer->ast_Points[0] = {5, 5, 5};
        // Starts at 1 so that the 0 expected below must come from the call.
        uint32_t out = 1;
        EXPECT_EQ(TRL_Prepare(v, &out), 0x8u);
        EXPECT_EQ(out, 0u);
        TRL_Render(o);
        EXPECT_FLOAT_EQ(m->dst_PointNormal[0].z, 1.0f);
        EXPECT_EQ(m->dst_Element, own);
        EXPECT_EQ(m->l_NbElements, 1);
        EXPECT_EQ(v->pst_GO, &t->st_Header);
        size_t drawn = 0;
        for (const auto& c : RecordingDriver::Calls()) {
            if (c.slot != 10) continue;
            // The element handed to the driver belongs to the list, not to the mesh, although the
            // mesh supplies the points.
            EXPECT_EQ(c.args[0], reinterpret_cast<uintptr_t>(&t->dst_Element[0]));
            ++drawn;
        }
        EXPECT_EQ(drawn, 1u);
        RecordingDriver::Clear();
        v->pst_GO = nullptr;
        OBJ_GameObject_Remove(o, 0);
        GOBJ_CallRelease(&t->st_Header);
        // Closed inside the loop, since the next version is stored under the same keys.
        BIG_Close();
    }
}

TEST_F(MinorTypes, DamagedTriangleListGivesNull) {
    gobjtools::TriangleListDesc d;
    d.elements = {{0, {{0, 1, 2, 0, 0, 0}}}};
    // One element is present while 5000 are announced.
    d.element_count = 5000;
    Add(kList, gobjtools::BuildTriangleListFile(d));
    Open();
    EXPECT_EQ(LoadGO(kList), nullptr);
}

TEST_F(MinorTypes, Type13VersionZeroHoldsFiveWordsAndNoTextures) {
    gobjtools::Type13Desc d;
    d.version = 0;
    d.values9_12 = {9, 10, 11, 12};
    d.value17 = 17;
    const Bytes file = gobjtools::BuildType13File(d);
    // Eight bytes in front, then values 9 to 12 and value 17, four bytes each: 28 in all.
    EXPECT_EQ(file.size(), 8u + 5 * 4);
    Add(kRecord, file);
    Open();
    auto* t = reinterpret_cast<Type13Record*>(LoadGO(kRecord));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->aul_Value9_12[3], 12u);
    EXPECT_EQ(t->ul_Value17, 17u);
    EXPECT_EQ(t->w_Texture1, -1);
    EXPECT_EQ(t->w_Texture2, -1);
    // Fields that version 0 does not store must still receive their defaults, here 1, 0.5, 1.0 and
    // 0, and -1 for both textures.
    EXPECT_EQ(t->aul_Value2_7[5], 1u);
    EXPECT_FLOAT_EQ(t->f_Value18, 0.5f);
    EXPECT_FLOAT_EQ(t->f_Value20, 1.0f);
    EXPECT_EQ(t->ul_Value8, 0u);
    uint32_t out = 5;
    // A null visual will do, as the answer does not depend on it.
    EXPECT_EQ(T13_Prepare(nullptr, &out), 1u);
    EXPECT_EQ(out, 0u);
    GOBJ_CallRelease(&t->st_Header);
}

// Most fields hold the number in their own name, so two that were read in the wrong order would
// fail the comparison.
TEST_F(MinorTypes, Type13VersionOneReadsEveryField) {
    gobjtools::Type13Desc d;
    d.value1 = 1;
    d.values13_16 = {13, 14, 15, 16};
    d.values2_7 = {2, 3, 4, 5, 6, 7};
    d.value18 = 18.0f;
    d.value19 = 19.0f;
    d.value21 = 21.0f;
    d.value8 = 8;
    Add(kRecord, gobjtools::BuildType13File(d));
    Open();
    auto* t = reinterpret_cast<Type13Record*>(LoadGO(kRecord));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ul_Value1, 1u);
    EXPECT_EQ(t->aul_Value13_16[0], 13u);
    EXPECT_EQ(t->aul_Value2_7[0], 2u);
    EXPECT_FLOAT_EQ(t->f_Value18, 18.0f);
    EXPECT_FLOAT_EQ(t->f_Value19, 19.0f);
    EXPECT_FLOAT_EQ(t->f_Value21, 21.0f);
    EXPECT_EQ(t->ul_Value8, 8u);
    GOBJ_CallRelease(&t->st_Header);
}

TEST_F(MinorTypes, Type6PrepareFollowsTheGlobalFlagAndSevenIsNeverFreed) {
    Add(kRecord, gobjtools::BuildType6File(0, {1, 2, 3, 4}));
    Open();
    auto* t = reinterpret_cast<Type6Record*>(LoadGO(kRecord));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->aul_Value[3], 4u);
    // The bit is cleared first, so the result does not depend on how the display was set up.
    display->ul_GlobalFlags &= ~0x4u;
    EXPECT_EQ(T6_Prepare(nullptr, nullptr), 0u);
    display->ul_GlobalFlags |= 0x4u;
    EXPECT_NE(T6_Prepare(nullptr, nullptr), 0u);
    EXPECT_EQ(GraphicObjectTypeTable[GOBJ_C_Type_6].pfn_Render, nullptr);
    GOBJ_CallRelease(&t->st_Header);

    // This object is a global and not a loaded record. From a count of 0, two releases must
    // neither free it nor take the count below zero.
    GOBJ_gst_Type7Object.l_RefCount = 0;
    GOBJ_CallRelease(&GOBJ_gst_Type7Object);
    GOBJ_CallRelease(&GOBJ_gst_Type7Object);
    EXPECT_EQ(GOBJ_GetTypeNumber(&GOBJ_gst_Type7Object), GOBJ_C_Type_7);
    EXPECT_EQ(GOBJ_gst_Type7Object.l_RefCount, 0);
}

TEST_F(MinorTypes, DefaultCameraRecordWords) {
    uint32_t words[sizeof(DisplayCamera) / 4];
    // Compared as raw words, so that fields without a check of their own are covered too; the
    // floats are matched by bit pattern.
    std::memcpy(words, &DSP_gst_DefaultCamera, sizeof words);
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[1], std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(words[4], std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(words[17], std::bit_cast<uint32_t>(80.0f));
    uint32_t others = 0;
    for (size_t i = 0; i < std::size(words); ++i) {
        // Gathers the remaining words with OR, so a single set bit in one of them makes the result
        // nonzero, even the sign bit of a negative zero.
        if (i != 0 && i != 1 && i != 4 && i != 17) others |= words[i];
    }
    EXPECT_EQ(others, 0u);
}

}  // namespace
}  // namespace lighttest
