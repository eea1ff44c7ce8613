// The graphic object header, the type table's defaults, the file header and
// the used-texture scan.

#include <cstring>

#include "Libraries/GraphicDK/Sources/LOD/LODobject.h"
#include "Display/DisplayFixture.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "fixtures/TestKinds.h"

namespace displaytest {
namespace {

using GraphicObjects = DisplayTest;

// Builds the eight header bytes, type at offset 0 and version at offset 4, in the byte order of
// the machine running the test.
std::vector<uint8_t> Header(uint32_t type, uint32_t version) {
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &type, 4);
    std::memcpy(b.data() + 4, &version, 4);
    return b;
}

// 13 and 14 test both sides of the limit. 0xFFFFFFFF would be -1 as a signed number and slip under
// an upper bound, so the comparison has to be unsigned.
TEST_F(GraphicObjects, FileHeaderTypesAboveThirteenReadAsTypeZero) {
    struct Case {
        uint32_t type;
        uint32_t expected;
    } cases[] = {{1, 1}, {13, 13}, {14, 0}, {255, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::vector<uint8_t> data = Header(c.type, 7);
        GraphicObject header{};
        uint32_t version = 0;
        // An unknown type still uses up all eight bytes and delivers its version, so the caller
        // can go on behind the header.
        EXPECT_EQ(GOBJ_ReadHeader(&header, data.data(), data.size(), &version), 8u);
        EXPECT_EQ(GOBJ_GetTypeNumber(&header), c.expected);
        EXPECT_EQ(header.l_RefCount, 0);
        EXPECT_EQ(version, 7u);
    }
}

TEST_F(GraphicObjects, ShortFileHeaderReadsNothing) {
    // The data sits at the end of a block of its own size, so that any read
    // past it is a fault the sanitizer build reports.
    for (size_t n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        // For n = 0 one byte is requested, which avoids an allocation of size zero; the reader is
        // still told that the length is 0.
        auto* data = static_cast<uint8_t*>(OBJ_p_Alloc(n ? n : 1));
        std::memset(data, 5, n);
        GraphicObject header{};
        // Starts at 99 so that the 0 expected below proves the version is written even when the
        // header is too short.
        uint32_t version = 99;
        EXPECT_EQ(GOBJ_ReadHeader(&header, data, n, &version), 0u);
        EXPECT_EQ(GOBJ_GetTypeNumber(&header), 0u);
        EXPECT_EQ(version, 0u);
        OBJ_Free(data);
    }
}

TEST_F(GraphicObjects, TypeZeroLoadsABareHeaderAndIsNeverDrawn) {
    GraphicObjectType& zero = GraphicObjectTypeTable[0];
    const uint8_t bytes[16] = {};
    const uint8_t* cursor = bytes;
    // Calls the load slot directly with no header. The cursor goes in by address, so a loader that
    // reads data moves it for the caller.
    GraphicObject* go = zero.pfn_Load(nullptr, &cursor, bytes + sizeof bytes, 0, 1);
    EXPECT_EQ(cursor, bytes);  // nothing read
    EXPECT_EQ(GOBJ_GetTypeNumber(go), 0u);
    EXPECT_EQ(zero.pfn_Render, nullptr);
    EXPECT_EQ(zero.pfn_MarkUsedTextures, nullptr);
    // Its prepare slot draws only under global flag 0x20.
    CurrentDisplay = display.get();
    // Starts nonzero so that the 0 expected below shows that the prepare slot wrote it.
    uint32_t out = 5;
    EXPECT_EQ(zero.pfn_Prepare(nullptr, &out), 0u);
    display->ul_GlobalFlags |= 0x20;
    EXPECT_EQ(zero.pfn_Prepare(nullptr, &out), 1u);
    EXPECT_EQ(out, 0u);
    // An entry's type number equals its index in the table, checked here for three entries.
    for (uint32_t t : {0u, 3u, 9u}) EXPECT_EQ(GraphicObjectTypeTable[t].ul_Type, t);
    GOBJ_CallRelease(go);
}

// Covers an object that was never referenced as well: with a count of 0 one release frees it, just
// as with a count of 1.
TEST_F(GraphicObjects, ReleaseFreesAtOneAndAtZero) {
    TestTrace_Enable(true);
    struct Case {
        int32_t count;
        bool freed;
    } cases[] = {{2, false}, {1, true}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        GraphicObject* go = TestKind_Create(GOBJ_C_Type_Geometry);
        go->l_RefCount = c.count;
        TestTrace_Log().clear();
        GOBJ_CallRelease(go);
        // The trace tells whether the release slot ran, since a freed object can no longer be
        // asked. An empty log means that only the count went down.
        const bool freed = !TestTrace_Log().empty() && TestTrace_Log().back() == "GOBJ_Release";
        EXPECT_EQ(freed, c.freed);
        if (!freed) {
            EXPECT_EQ(go->l_RefCount, c.count - 1);
            // The count is 1 by now, so this second release frees the object that the first one
            // left alive.
            GOBJ_CallRelease(go);
        }
    }
    // The default release returns the count while it stays positive.
    GraphicObject* bare = GOBJ_CreateDefault(0);
    bare->l_RefCount = 3;
    EXPECT_EQ(GOBJ_Release(bare), 2);
    EXPECT_EQ(GOBJ_Release(bare), 1);
    // The third release takes the count from 1 to 0 and frees the object, so it must not be
    // touched after this line.
    EXPECT_EQ(GOBJ_Release(bare), 0);
}

TEST_F(GraphicObjects, SurfaceSettingsLoadTheirRecordAndMarkWithoutMaterial) {
    // A version-0 record: five words, no textures named.
    std::vector<uint8_t> file = Header(13, 0);
    // Eight header bytes and five words make 28 bytes. The load has to stop exactly there, which
    // the cursor check below confirms.
    file.resize(file.size() + 5 * 4, 0);
    GraphicObject header{};
    uint32_t version = 0;
    const uint32_t used = GOBJ_ReadHeader(&header, file.data(), file.size(), &version);
    const uint8_t* cursor = file.data() + used;
    // The loader comes from the table entry that the header selected, and the cursor already
    // stands behind the header.
    GraphicObject* surface =
        header.pst_Type->pfn_Load(&header, &cursor, file.data() + file.size(), 0, version);
    EXPECT_EQ(cursor, file.data() + file.size());
    // Must stop the test on a mismatch, because the casts below are valid only for an object of
    // type 13.
    ASSERT_EQ(GOBJ_GetTypeNumber(surface), 13u);
    ASSERT_EQ(reinterpret_cast<Type13Record*>(surface)->w_Texture1, -1);
    reinterpret_cast<Type13Record*>(surface)->w_Texture1 = 7;

    // A world of two visuals without material: the surface marks texture 7,
    // the other (texture 3) marks nothing.
    WOR_tdst_World* world = WOR_World_Create();
    WOR_InitObjectTables(world, 4, 0);
    OBJ_tdst_GameObject* a = Visual(GOBJ_C_Type_Geometry);
    const int16_t three = 3;
    TestKind_SetTextures(GO(a), &three, 1);
    OBJ_tdst_GameObject* b = Visual(GOBJ_C_Type_Geometry);
    // The visual drops its interim object and takes a reference to the surface; the test keeps
    // none of its own.
    GOBJ_CallRelease(b->pst_Base->pst_Visual->pst_GO);
    b->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(surface);
    TAB_PushPair(&world->st_AllWorldObjects, a, 0);
    TAB_PushPair(&world->st_AllWorldObjects, b, 0);
    // The result has one byte per texture number, here 500, and belongs to the caller, who frees
    // it with OBJ_Free.
    uint8_t* table = GOBJ_CollectUsedTextures(display.get(), 500, world);
    EXPECT_EQ(table[7], 1);
    EXPECT_EQ(table[3], 0);
    // With a material the mesh marks its texture too.
    a->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(MTL_CreateSingle());
    // The next scan returns a new table, so the first is freed before its pointer is overwritten.
    OBJ_Free(table);
    table = GOBJ_CollectUsedTextures(display.get(), 500, world);
    EXPECT_EQ(table[3], 1);
    // Entries 3 and 7 add up to 2, so this sum shows that no other texture was marked.
    int used_count = 0;
    for (int i = 0; i < 500; ++i) used_count += table[i];
    EXPECT_EQ(used_count, 2);
    OBJ_Free(table);
    // The world only lists these objects. The list is emptied before the world is destroyed,
    // because TearDown removes the objects later.
    TAB_FreeTable(&world->st_AllWorldObjects);
    world->st_AllWorldObjects = {};
    WOR_World_Destroy(world);
}

// A shared record that counts the releases it is asked for.
struct CountedRecord final : GOBJ_SharedRecord {
    int releases = 0;
    // Counts without freeing anything, so the record can live on the stack. A release at a use
    // count of 0 is still counted but does not wrap the number below zero.
    void Release() override {
        ++releases;
        if (ul_UseCount) --ul_UseCount;
    }
};

TEST_F(GraphicObjects, CopyVisualPartsTakesItsOwnReferences) {
    OBJ_tdst_GameObject* src = Visual(GOBJ_C_Type_Geometry);
    OBJ_tdst_GameObject* dst = Visual(GOBJ_C_Type_LOD);
    OBJ_tdst_Visual* s = src->pst_Base->pst_Visual;
    OBJ_tdst_Visual* d = dst->pst_Base->pst_Visual;
    GraphicObject* old = d->pst_GO;
    GOBJ_CallAddRef(old);  // kept alive to see the release
    // Twelve bytes hold three words: the number of entries, 2, and then the entries 10 and 20.
    s->pul_Words = static_cast<uint32_t*>(OBJ_p_Alloc(12));
    s->pul_Words[0] = 2;
    s->pul_Words[1] = 10;
    s->pul_Words[2] = 20;
    CountedRecord shared;
    s->pst_SharedRecord = &shared;
    s->pst_VertexBuffer = g_BufferMgr.CreateVertexBuffer(1, 4, 0);
    s->aul_Words6_7[1] = 7;
    s->ul_DrawMask = 0xABC;
    GOBJ_CopyVisualParts(s, d);
    // The count was 2, one for the visual and one for the test. The copy released the visual's
    // share before taking the new object.
    EXPECT_EQ(TestKind_RefCount(old), 1);
    EXPECT_EQ(d->pst_GO, s->pst_GO);
    EXPECT_EQ(TestKind_RefCount(s->pst_GO), 2);
    ASSERT_NE(d->pul_Words, nullptr);
    // The words are duplicated, so each visual can free its own block.
    EXPECT_NE(d->pul_Words, s->pul_Words);
    EXPECT_EQ(d->pul_Words[2], 20u);
    // The vertex buffer and this word stay behind with the source, while the draw mask is copied.
    EXPECT_EQ(d->pst_VertexBuffer, nullptr);
    EXPECT_EQ(d->aul_Words6_7[1], 0u);
    EXPECT_EQ(d->ul_DrawMask, 0xABCu);
    // Only the copy counted itself; the source was given its pointer by hand, so the count is 1
    // with two visuals pointing at the record.
    EXPECT_EQ(shared.ul_UseCount, 1u);
    EXPECT_EQ(shared.releases, 0);
    // Each visual lets go of the record through the record's own release.
    GOBJ_FreeVisualParts(d);
    EXPECT_EQ(d->pst_SharedRecord, nullptr);
    EXPECT_EQ(shared.releases, 1);
    EXPECT_EQ(shared.ul_UseCount, 0u);
    GOBJ_FreeVisualParts(d);  // nothing left to release
    EXPECT_EQ(shared.releases, 1);
    // The source must let go here: the record is on this function's stack and would be gone when
    // TearDown removes the object. Its release finds a use count of 0 and raises only the tally,
    // to 2.
    GOBJ_FreeVisualParts(s);
    EXPECT_EQ(s->pst_SharedRecord, nullptr);
    EXPECT_EQ(shared.releases, 2);
    // Gives back the test's own reference, the last one, which frees the old object.
    GOBJ_CallRelease(old);
}

}  // namespace
}  // namespace displaytest
