/*
 * Builds mesh files in memory from small descriptions, loads them through an archive or straight
 * from a stream, and checks the resulting record field by field. For an archive load a test queues
 * files with Add, opens the archive and then loads by key; a stream load takes the bytes directly.
 * Many descriptions carry out-of-range indices, odd counts or damaged bytes on purpose, so the
 * expected values show what the loader clamps, drops or refuses. The last tests turn to reference
 * counts, shared textures and the extra data hanging off a mesh.
 */
#include "Meshes/MeshFixture.h"

namespace meshtest {
namespace {

constexpr uint32_t kMesh = 0x51000001;
constexpr uint32_t kPrebuilt = 0x51000002;

// Four points but three UVs, so the last valid indices are 3 and 2. The second triangle breaks
// both limits: point 70 loads as 3 and UV 9 as 2. Most other tests start from this description and
// change a field or two, so altering these counts shifts their expected values.
MeshDesc SmallMesh(uint32_t version) {
    MeshDesc d;
    d.version = version;
    d.displayFlags = 0x2000;  // bit 13 becomes bit 12
    d.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 2}};
    d.normals = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    d.colors = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    d.uvs = {{0, 0}, {1, 0}, {0, 1}};
    d.elements.resize(1);
    d.elements[0].material = 2;
    // Each triangle gives three point indices, three UV indices and a smoothing group.
    d.elements[0].triangles = {{{0, 1, 2}, {0, 1, 2}, 7}, {{1, 70, 2}, {1, 9, 2}, 8}};
    return d;
}

// Runs versions 0 to 8 through both forms, 18 loads in all, because the optional parts begin at
// different versions: colours and normals at 3, display flags at 4.
TEST_F(MeshTest, VersionBandsInBothForms) {
    for (Form form : {Form::File, Form::Stream}) {
        for (uint32_t v = 0; v <= 8; ++v) {
            SCOPED_TRACE("version " + std::to_string(v) + (form == Form::File ? " file" : " stream"));
            const Bytes file = meshtools::BuildMesh(SmallMesh(v), form);
            MeshRecord* m = nullptr;
            // Archive passes all use kMesh, so the file queued by the pass before is dropped first
            // and the next archive holds this version alone.
            files_.clear();
            if (form == Form::File) {
                Add(kMesh, file);
                Open();
                m = LoadMesh(kMesh);
            } else {
                // Each version gets its own key, 0x51000011 to 0x51000019, which keeps the stream
                // loads apart from kMesh.
                m = reinterpret_cast<MeshRecord*>(LoadFromStream(kMesh + 16 + v, file));
            }
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(GOBJ_GetTypeNumber(&m->st_Header), GOBJ_C_Type_Mesh);
            ASSERT_EQ(m->l_NbPoints, 4);
            EXPECT_EQ(m->dst_Point[3].z, 2.0f);
            // Colours from version 3 (the colour flag), normals likewise.
            EXPECT_EQ(m->dul_PointColors != nullptr, v >= 3);
            if (m->dul_PointColors) {
                // The first word of the table is the number of colours, so colour i lies at i + 1:
                // entry 2 is the second colour of the description.
                EXPECT_EQ(m->dul_PointColors[0], 4u);
                EXPECT_EQ(m->dul_PointColors[2], 0xFF405060u);
            }
            EXPECT_EQ(m->dst_PointNormal != nullptr, v >= 3);
            if (m->dst_PointNormal) {
                EXPECT_EQ(m->dst_PointNormal[3].x, 1.0f);
            }
            // Below version 4 the flags load as 0. From 4 on, 0x2000 gains bit 12 and becomes
            // 0x3000.
            EXPECT_EQ(m->ul_DisplayFlags, v >= 4 ? 0x3000u : 0u);
            ASSERT_EQ(m->l_NbUVs, 3);
            EXPECT_EQ(m->dst_UV[2][1], 1.0f);
            ASSERT_EQ(m->l_NbElements, 1);
            const MeshElement& e = m->dst_Element[0];
            EXPECT_EQ(e.l_MaterialId, 2);
            ASSERT_EQ(e.l_NbTriangles, 2);
            EXPECT_EQ(e.dst_Triangle[1].auw_Index[1], 3u);  // 70 in a 4-point mesh
            EXPECT_EQ(e.dst_Triangle[1].auw_UV[1], 2u);     // 9 with 3 UVs
            EXPECT_EQ(e.dst_Triangle[1].ul_SmoothingGroup, 8u);
            // Entry 2 lies one past the two counted triangles. The array holds this extra entry as
            // an end mark, with all bits of its smoothing group set.
            EXPECT_EQ(e.dst_Triangle[2].ul_SmoothingGroup, 0xFFFFFFFFu);
            EXPECT_EQ(m->b_NoVertexBuffer, 1);
            // Dropping the sole reference also forgets the key, so the next pass reads its own
            // file instead of finding this record again.
            MESH_Release(&m->st_Header);
            BIG_Close();
        }
    }
}

// With 50 points the last index is 49, so 70 becomes 49. The UV index 300 has no last UV to be
// clamped to and stays as it was in the file.
TEST_F(MeshTest, TrianglesClampPointsAndUVsOnlyWithUVs) {
    MeshDesc d;
    d.points.resize(50);
    d.elements.resize(1);
    d.elements[0].triangles = {{{70, 49, 0}, {300, 5, 6}, 0}};
    Add(kMesh, meshtools::BuildMesh(d));
    Open();
    MeshRecord* m = LoadMesh(kMesh);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->dst_Element[0].dst_Triangle[0].auw_Index[0], 49u);
    EXPECT_EQ(m->dst_Element[0].dst_Triangle[0].auw_UV[0], 300u);  // no UVs: left alone
    MESH_Release(&m->st_Header);
}

// The flag alone is not enough: set to 1 with a count of 0 it leaves the table pointer null, and
// the mesh still loads.
TEST_F(MeshTest, ColourFlagWithoutCountGivesNoTable) {
    MeshDesc d = SmallMesh(7);
    d.colors.clear();
    d.colorFlag = 1;
    d.colorCount = 0;
    Add(kMesh, meshtools::BuildMesh(d));
    Open();
    MeshRecord* m = LoadMesh(kMesh);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->dul_PointColors, nullptr);
    MESH_Release(&m->st_Header);
}

// The rules feed one another, so their order shows in the result. Bit 5 alone turns 0x20 into
// 0x24, but together with bit 6 the input 0x60 ends as 0x70, because bit 4 arrives and takes bit 2
// away.
TEST_F(MeshTest, DisplayFlagNormalisationInOrder) {
    struct Case {
        uint32_t in, out;
    } cases[] = {
        {1u << 13, 1u << 12 | 1u << 13},            // 13 gives 12
        {1u << 12 | 1u << 14, 1u << 14},            // 14 cancels 12
        {1u << 16, 1u << 15 | 1u << 16},            // 16 gives 15
        {1u << 6 | 1u << 5, 1u << 6 | 1u << 5 | 1u << 4},  // 6 gives 4, which cancels 2 from 5
        {1u << 5, 1u << 5 | 1u << 2},               // 5 gives 2
        {1u << 7 | 1u << 9, 1u << 9},               // 9 cancels 7
        {1u << 8 | 1u << 10, 1u << 10},             // 10 cancels 8
        {1u << 8 | 1u << 31, 1u << 8 | 1u << 31},   // others stay
    };
    // Both loops count up from kMesh in the same way, so the nth case meets the nth file. All
    // eight files are queued before the archive is opened.
    uint32_t key = kMesh;
    for (const Case& c : cases) {
        MeshDesc d = SmallMesh(7);
        d.displayFlags = c.in;
        Add(++key, meshtools::BuildMesh(d));
    }
    Open();
    key = kMesh;
    for (const Case& c : cases) {
        MeshRecord* m = LoadMesh(++key);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->ul_DisplayFlags, c.out) << std::hex << c.in;
        MESH_Release(&m->st_Header);
    }
}

// Two strips of (point, UV) pairs, four and three long, written in the two count forms that the
// last value of each strip selects. UV 9 and point 70 are out of range on purpose. The triangles
// of SmallMesh stay in the description, yet the loaded element has none.
MeshDesc StripMesh() {
    MeshDesc d = SmallMesh(7);
    d.flags = 1;
    d.elements[0].strips = {{{{0, 0}, {1, 1}, {2, 2}, {3, 9}}, false}, {{{3, 0}, {70, 1}, {2, 2}}, true}};
    return d;
}

// A failed ASSERT here returns from this helper alone, so the calling test goes on and still
// releases the mesh.
void ExpectStrips(const MeshRecord* m) {
    const MeshElement& e = m->dst_Element[0];
    EXPECT_EQ(e.dst_Triangle, nullptr);
    ASSERT_NE(e.pst_Strip, nullptr);
    ASSERT_EQ(e.pst_Strip->l_NbStrips, 2);
    EXPECT_EQ(e.pst_Strip->dst_Strip[0].l_NbVertices, 4);
    EXPECT_EQ(e.pst_Strip->dst_Strip[1].l_NbVertices, 3);
    // One block, strip order.
    EXPECT_EQ(e.pst_Strip->dst_Strip[0].dauw_Pairs, e.pst_Strip->pst_Vertices);
    // The first strip takes four pairs, so the second begins four pairs into the shared block.
    EXPECT_EQ(e.pst_Strip->dst_Strip[1].dauw_Pairs, e.pst_Strip->pst_Vertices + 4);
    EXPECT_EQ(e.pst_Strip->dst_Strip[0].dauw_Pairs[3][1], 2u);  // UV 9 clamped to 2
    EXPECT_EQ(e.pst_Strip->dst_Strip[1].dauw_Pairs[1][0], 3u);  // point 70 clamped to 3
    EXPECT_EQ(e.pst_Strip->dst_Strip[1].dauw_Pairs[2][0], 2u);
}

TEST_F(MeshTest, StripsInBothCountFormsAndBothFileForms) {
    Add(kMesh, meshtools::BuildMesh(StripMesh()));
    Open();
    MeshRecord* m = LoadMesh(kMesh);
    ASSERT_NE(m, nullptr);
    ExpectStrips(m);
    MESH_Release(&m->st_Header);
    BIG_Close();
    m = reinterpret_cast<MeshRecord*>(LoadFromStream(kMesh, meshtools::BuildMesh(StripMesh(), Form::Stream)));
    ASSERT_NE(m, nullptr);
    ExpectStrips(m);
    MESH_Release(&m->st_Header);
}

TEST_F(MeshTest, SpriteListsAndBonesFillFromTheLast) {
    MeshDesc d = SmallMesh(7);
    // The low 16 bits of a sprite word are a point index and the high bits belong to a float:
    // 0x3F800000 is 1.0f, here on point 1.
    d.spriteLists = {{2.0f, 3.0f, 1, {0x3F800000u | 1u}}, {4.0f, 5.0f, 2, {2u, 0x40000000u | 90u}}};
    meshtools::Bone first, second;
    first.id = 5;
    // Weights are packed the same way: 0.5f is 0x3F000000, so the first word is 0x3F000001.
    // Masking the low half costs the float its lowest mantissa bits and makes room for the index.
    first.weights = {(FloatBits(0.5f) & 0xFFFF0000u) | 1u, (FloatBits(1.0f) & 0xFFFF0000u) | 40u};
    second.id = 6;
    // Element 12 starts the fourth row of the matrix, the translation, and is read back below as
    // T.x.
    second.matrix[12] = 7.0f;
    d.bones = {first, second};
    Add(kMesh, meshtools::BuildMesh(d));
    Open();
    MeshRecord* m = LoadMesh(kMesh);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->l_NbSpriteLists, 2);
    // Filling starts at the end, so the first list of the file lands in slot 1 and the second in
    // slot 0. The bones below are reversed likewise.
    EXPECT_EQ(m->dst_SpriteList[1].f_Ratio, 2.0f);
    EXPECT_EQ(m->dst_SpriteList[1].l_MaterialId, 1);
    EXPECT_EQ(m->dst_SpriteList[0].f_Size, 5.0f);
    ASSERT_EQ(m->dst_SpriteList[0].l_NbSprites, 2);
    // Clamping replaces the index half of the word and keeps the float half.
    EXPECT_EQ(m->dst_SpriteList[0].pst_Sprites[1], 0x40000000u | 3u);  // point 90 clamped to 3
    ASSERT_NE(m->pst_Skin, nullptr);
    ASSERT_EQ(m->pst_Skin->uw_NbBones, 2);
    EXPECT_EQ(m->pst_Skin->dpst_Bones[1]->uw_BoneId, 5u);
    EXPECT_EQ(m->pst_Skin->dpst_Bones[0]->uw_BoneId, 6u);
    EXPECT_EQ(m->pst_Skin->dpst_Bones[0]->st_Matrix.T.x, 7.0f);
    // The weight on point 40 of a 4-point mesh is dropped.
    EXPECT_EQ(m->pst_Skin->dpst_Bones[1]->uw_NbWeights, 1u);
    EXPECT_EQ(m->pst_Skin->dpst_Bones[1]->pul_Weights[0] & 0xFFFF, 1u);
    MESH_Release(&m->st_Header);
}

// A count out of range costs the mesh its sprite lists but not the load itself, unlike the
// oversized counts in DamagedFilesLoadAsNull, which refuse the whole file.
TEST_F(MeshTest, SpriteListCountOutsideOneTo255IsNone) {
    for (uint32_t count : {0u, 256u}) {
        MeshDesc d = SmallMesh(7);
        d.spriteListCount = count;
        files_.clear();
        Add(kMesh, meshtools::BuildMesh(d));
        Open();
        MeshRecord* m = LoadMesh(kMesh);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->l_NbSpriteLists, 0);
        EXPECT_EQ(m->dst_SpriteList, nullptr);
        MESH_Release(&m->st_Header);
        BIG_Close();
    }
}

// Vertices of 4 bytes whose byte values count up from 0, so a byte's value tells its offset: with
// four vertices the last one, at offset 15, is 15. The six indices form two triangles for a single
// element.
meshtools::Prebuilt Vertices(uint32_t kind, uint32_t count) {
    meshtools::Prebuilt p;
    p.kind = kind;
    p.count = count;
    p.size = 4;
    for (uint32_t i = 0; i < count * 4; ++i) p.vertices.push_back(static_cast<uint8_t>(i));
    p.indices = {{0, 1, 2, 1, 3, 2}};
    return p;
}

TEST_F(MeshTest, PrebuiltDataFromItsFile) {
    MeshDesc d = SmallMesh(7);
    d.prebuiltKey = kPrebuilt;
    Add(kMesh, meshtools::BuildMesh(d));
    // The mesh names this second file by its key, so both must be in the archive before the load.
    Add(kPrebuilt, meshtools::BuildPrebuilt(Vertices(0, 4)));
    Open();
    MeshRecord* m = LoadMesh(kMesh);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->b_NoVertexBuffer, 0);
    ASSERT_NE(m->pst_VertexBuffer, nullptr);
    const PCVertexBuffer* vb = m->pst_VertexBuffer;
    // Capacity counts vertices and stride counts bytes, 4 x 4 = 16 bytes in all, which makes
    // offset 15 below the last one.
    EXPECT_EQ(vb->mul_Capacity, 4u);
    EXPECT_EQ(vb->mul_Stride, 4u);
    EXPECT_EQ(vb->mul_Format, 0u);
    EXPECT_EQ(vb->muc_Dirty, 1);
    EXPECT_EQ(vb->mp_Data[15], 15u);
    ASSERT_NE(m->dst_Element[0].pst_IndexBuffer, nullptr);
    // The element's index buffer is the renderer's, which its draw reads.
    PCIndexBufferRef* ib = m->dst_Element[0].pst_IndexBuffer;
    // The count is in triangles, not indices: 6 / 3 = 2.
    EXPECT_EQ(ib->ml_Count, 2);
    ASSERT_NE(ib->mp_Buffer, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(ib->mp_Buffer->Indices(), ib->mp_Buffer->Indices() + 6),
              (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    EXPECT_EQ(NewBuffers(), (BufferCounts{1, 1, 0, 0}));
    MESH_Release(&m->st_Header);
    // Released without a device: destroyed at once.
    EXPECT_EQ(NewBuffers(), (BufferCounts{0, 0, 0, 0}));
}

// A prebuilt key that cannot be found does not fail the load. The mesh comes back without a vertex
// buffer, and b_NoVertexBuffer says so.
TEST_F(MeshTest, PrebuiltKeyAbsentLeavesTheMeshDrawableFromPoints) {
    MeshDesc d = SmallMesh(7);
    d.prebuiltKey = kPrebuilt;  // not in the archive
    Add(kMesh, meshtools::BuildMesh(d));
    Open();
    MeshRecord* m = LoadMesh(kMesh);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->b_NoVertexBuffer, 1);
    EXPECT_EQ(m->pst_VertexBuffer, nullptr);
    EXPECT_EQ(NewBuffers(), (BufferCounts{0, 0, 0, 0}));
    MESH_Release(&m->st_Header);
}

TEST_F(MeshTest, KindThreeAboveTheSkinningCapacityFallsBack) {
    // No hardware description: the capacity is 0 bones, below the skin's one.
    MeshDesc d = SmallMesh(7);
    d.bones.resize(1);
    d.loadFlags = 1;
    d.inlinePrebuilt = Vertices(3, 4);
    MeshRecord* m = reinterpret_cast<MeshRecord*>(LoadFromStream(kMesh, meshtools::BuildMesh(d, Form::Stream)));
    ASSERT_NE(m, nullptr);
    // The requested kind 3 is reset to 0, and the index buffer is given up along with the vertex
    // buffer, so the element is not left with half of the prebuilt data.
    EXPECT_EQ(m->l_VertexKind, 0);
    EXPECT_EQ(m->pst_VertexBuffer, nullptr);
    EXPECT_EQ(m->b_NoVertexBuffer, 1);
    EXPECT_EQ(m->dst_Element[0].pst_IndexBuffer, nullptr);
    EXPECT_EQ(NewBuffers(), (BufferCounts{0, 0, 0, 0}));
    MESH_Release(&m->st_Header);
}

TEST_F(MeshTest, InlinePrebuiltDataInTheStream) {
    MeshDesc d = SmallMesh(7);
    // Load flag 1 goes with prebuilt data carried inside the mesh itself, so neither a key nor a
    // second file is needed.
    d.loadFlags = 1;
    d.inlinePrebuilt = Vertices(0, 3);
    MeshRecord* m = reinterpret_cast<MeshRecord*>(LoadFromStream(kMesh, meshtools::BuildMesh(d, Form::Stream)));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->l_VertexKind, 0);
    ASSERT_NE(m->pst_VertexBuffer, nullptr);
    EXPECT_EQ(m->pst_VertexBuffer->mul_Capacity, 3u);
    EXPECT_EQ(m->pst_VertexBuffer->mul_Stride, 4u);
    ASSERT_NE(m->dst_Element[0].pst_IndexBuffer, nullptr);
    EXPECT_EQ(m->dst_Element[0].pst_IndexBuffer->ml_Count, 2);
    EXPECT_EQ(NewBuffers(), (BufferCounts{1, 1, 0, 0}));
    MESH_Release(&m->st_Header);
}

// Damaged files of every kind of count: each is refused (null) without
// reading or allocating past what the file holds.
TEST_F(MeshTest, DamagedFilesLoadAsNull) {
    // The bytes are taken by value, so each case damages its own copy and the good file stays
    // intact for the next one.
    auto patch = [](Bytes b, size_t at, uint32_t value) {
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    // The word behind the first occurrence of a marker word.
    auto behind = [](const Bytes& b, uint32_t marker) {
        // Steps byte by byte, as the marker need not be aligned. The bound of i + 8 leaves room
        // for the whole word behind it, which patch overwrites.
        for (size_t i = 0; i + 8 <= b.size(); ++i) {
            if (std::memcmp(&b[i], &marker, 4) == 0) return i + 4;
        }
        ADD_FAILURE() << "marker not found";
        return size_t{0};
    };
    const Bytes good = meshtools::BuildMesh(SmallMesh(7));
    MeshDesc strip = StripMesh();
    strip.elements[0].stripFlags = 0xABCD1234;  // marks where the strip count lies
    // Behind the marker come the strip count and then the length of the first strip, hence the
    // extra + 4 in one of the cases.
    const Bytes strips = meshtools::BuildMesh(strip);
    MeshDesc skinned = SmallMesh(7);
    skinned.bones.resize(1);
    skinned.bones[0].weights = {1};
    // The word at 44 holds the flags in its low half and the bone count in its high half, so
    // 0xFFFF0000 asks for 65535 bones with no flags set.
    const Bytes skin = meshtools::BuildMesh(skinned);
    MeshDesc sprites = SmallMesh(7);
    sprites.spriteLists = {{1, 1, 0xABCD1234, {1, 2}}};  // the material id marks the sprite count
    const Bytes sprite = meshtools::BuildMesh(sprites);
    // Offsets: 8 display flags, 12 load flags, 16 points, 20 colours, 24
    // colour flag, 28 UVs, 32 elements, 44 the skin's flags and bone count.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"cut in the header", Bytes(good.begin(), good.begin() + 20)},
        {"cut in the triangles", Bytes(good.begin(), good.end() - 60)},
        {"huge point count", patch(good, 16, 0x10000000)},
        {"huge UV count", patch(good, 28, 0x40000000)},
        {"huge element count", patch(good, 32, 0x7FFFFFFF)},
        {"huge strip count", patch(strips, behind(strips, 0xABCD1234), 0x7FFFFFFF)},
        {"huge strip length", patch(strips, behind(strips, 0xABCD1234) + 4, 0x7FFFFFF0)},
        {"huge bone count", patch(skin, 44, 0xFFFF0000)},
        {"huge sprite count", patch(sprite, behind(sprite, 0xABCD1234), 0x0FFFFFFF)},
    };
    uint32_t key = kMesh;
    for (const Case& c : cases) Add(++key, c.file);
    Open();
    key = kMesh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphicObject* go = LoadGO(++key);
        EXPECT_EQ(go, nullptr);
        // The check above does not stop the loop, so a file that loads after all is released here
        // and the remaining cases still run.
        if (go) GOBJ_CallRelease(go);
    }
}

TEST_F(MeshTest, ReleaseAtTwoKeepsAndAtOneDestroysAndForgetsTheKey) {
    Add(kMesh, meshtools::BuildMesh(SmallMesh(7)));
    Open();
    MeshRecord* m = LoadMesh(kMesh);  // one reference
    ASSERT_NE(m, nullptr);
    GOBJ_CallAddRef(&m->st_Header);
    EXPECT_EQ(m->st_Header.l_RefCount, 2);
    // The return value is the number of references left. At 1 the record and its key stay; at 0
    // the record is gone, so from then on the test asks about the key and leaves m alone.
    EXPECT_EQ(MESH_Release(&m->st_Header), 1);
    EXPECT_EQ(OBJ_p_LoadedForKey(kMesh), m);
    EXPECT_EQ(MESH_Release(&m->st_Header), 0);
    EXPECT_EQ(OBJ_p_LoadedForKey(kMesh), nullptr);
    MeshRecord* again = LoadMesh(kMesh);  // loaded afresh
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->st_Header.l_RefCount, 1);
    MESH_Release(&again->st_Header);
    // Anything that is not a mesh is ignored.
    GraphicObject* other = MTL_CreateSingle();
    // Starting from 1 makes a wrong decrement visible. The 0 returned next means the object was
    // ignored, not that it was destroyed.
    other->l_RefCount = 1;
    EXPECT_EQ(MESH_Release(other), 0);
    EXPECT_EQ(other->l_RefCount, 1);
    MTL_ReleaseSingle(other);
}

TEST_F(MeshTest, SharedTexturesAreCountedAndReleased) {
    SharedTexture* a = GOBJ_AddSharedTexture(0x70000001, 1, 1, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->uw_RefCount, 1u);
    ASSERT_GE(a->w_Texture, 0);
    EXPECT_EQ(TEX_GetTexture(a->w_Texture)->ul_Key, 0x70000001u);
    // A known key gives back the same entry with one more reference instead of a second entry.
    EXPECT_EQ(GOBJ_AddSharedTexture(0x70000001, 1, 1, 0), a);
    EXPECT_EQ(a->uw_RefCount, 2u);
    EXPECT_EQ(GOBJ_AddSharedTexture(0x70000002, 0, 1, 0), nullptr);  // no create
    // With the last argument 1 the entry is created without a reference and without a texture,
    // whose number stays -1.
    SharedTexture* bare = GOBJ_AddSharedTexture(0x70000003, 1, 1, 1);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->uw_RefCount, 0u);
    EXPECT_EQ(bare->w_Texture, -1);
    EXPECT_EQ(GOBJ_GetSharedTextures(), a);
    EXPECT_EQ(a->pst_Next, bare);
    std::vector<uint8_t> table(GOBJ_C_UsedTableSize);
    GOBJ_MarkSharedTextures(table.data());
    EXPECT_EQ(table[static_cast<uint16_t>(a->w_Texture)], 1u);
    // One mark in the whole table shows that the bare entry, with texture -1, marks nothing.
    EXPECT_EQ(std::count(table.begin(), table.end(), 1), 1);
    const int16_t texture = a->w_Texture;
    // Two adds need two releases: the first leaves the entry at the head with its texture alive,
    // the second unlinks it and the head moves on to the next entry.
    GOBJ_ReleaseSharedTexture(a);
    EXPECT_EQ(GOBJ_GetSharedTextures(), a);
    EXPECT_NE(TEX_GetTexture(texture), nullptr);
    GOBJ_ReleaseSharedTexture(a);
    EXPECT_EQ(GOBJ_GetSharedTextures(), bare);
    GOBJ_ReleaseSharedTexture(bare);
    EXPECT_EQ(GOBJ_GetSharedTextures(), nullptr);
}

// A null object and a mesh without the extra block both count as 0. Otherwise the first words of
// the entries are added up, here 3 + 4 = 7.
TEST_F(MeshTest, CountElementEntriesSumsTheFirstWords) {
    EXPECT_EQ(GEO_CountElementEntries(nullptr), 0u);
    MeshRecord* m = MESH_Create(3, 0, 1, 0);
    EXPECT_EQ(GEO_CountElementEntries(&m->st_Header), 0u);
    m->pst_ElementExtra = OBJ_New<MeshElementExtra>();
    m->pst_ElementExtra->ul_Count = 2;
    m->pst_ElementExtra->dst_Entries = OBJ_NewArray<MeshElementExtraEntry>(2);
    m->pst_ElementExtra->dst_Entries[0].aul_Words[0] = 3;
    m->pst_ElementExtra->dst_Entries[1].aul_Words[0] = 4;
    m->pst_ElementExtra->dst_Entries[1].ul_NbPairs = 1;
    m->pst_ElementExtra->dst_Entries[1].dpul_Pairs = reinterpret_cast<uint32_t(*)[2]>(OBJ_NewArray<uint32_t>(2));
    // The second word of the pair stores the address of a further block as a 32-bit number, which
    // the release follows to free that block.
    m->pst_ElementExtra->dst_Entries[1].dpul_Pairs[0][1] = OBJ_ul_LoaderAddress(OBJ_p_Alloc(16));
    EXPECT_EQ(GEO_CountElementEntries(&m->st_Header), 7u);
    MESH_Release(&m->st_Header);  // frees the nested blocks too
}

}  // namespace
}  // namespace meshtest
