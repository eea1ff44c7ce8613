/*
 * Builds worlds as archive bytes, loads them and checks what comes out: header values, objects,
 * queued references, grids and texture passes. A test describes its files, adds them under keys,
 * calls Open, and only then loads. Keys tie the files together, leading from the world to its
 * object list and from there to the objects. One standard world is loaded in both file and stream
 * form against the same checks. A test destroys the worlds it loads, along with their objects
 * where they have some.
 */
#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "CollisionWriter.h"
#include "ModifierWriter.h"
#include "TextureWriter.h"
#include "WorldsFixture.h"

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/NETworks/NETload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "PCShell/PCtimer.h"
#include "fixtures/RecordingDriver.h"

namespace worldtest {
namespace {

constexpr uint32_t kWorld = 0x3A000101;
constexpr uint32_t kObjects = 0x3A000102;
constexpr uint32_t kKeys = 0x3A000103;
constexpr uint32_t kFather = 0x3A000201;
constexpr uint32_t kChild = 0x3A000202;
constexpr uint32_t kScripted = 0x3A000203;
constexpr uint32_t kHidden = 0x3A000204;
constexpr uint32_t kAnimated = 0x3A000205;
// Counted up by one per case, first while adding the files and again from the same start while
// loading, so both loops must visit the cases in the same order.
constexpr uint32_t kOtherWorlds = 0x3B000001;  // worlds of the table-driven tests

class WorldFile : public WorldsTest {
protected:
    // The standard world: five objects, a key list, and a name.
    void AddStandardWorld(Form form = Form::File) {
        WowDesc wow;
        // Counts objects, not list entries: the list below has six keys, but one of them is 0 and
        // yields no object.
        wow.objectCount = 5;
        wow.name = "Harbour";
        wow.keyListKey = kKeys;
        wow.matrix = worldtools::Matrix::Translation(1, 2, 3);
        wow.fieldOfView = 0.8f;
        wow.backgroundColor = 0x00FF8040;
        wow.fadeThreshold = 200;
        wow.objectListKey = kObjects;
        AddWow(kWorld, wow, form);
        AddObjectList(kObjects, {kFather, 0, kChild, kScripted, kHidden, kAnimated}, form);
        Add(kKeys, worldtools::BuildKeyList(std::vector<uint32_t>{0x10, 0x20, 0x30, 0x7FFFFFF0}, form));

        GaoDesc father;
        father.identity = 0x10000;
        father.matrix = worldtools::Matrix::Translation(10, 0, 0);
        AddGao(kFather, father, form);

        GaoDesc child;
        child.identity = 0x401000;
        child.fatherKey = kFather;
        // Relative to the father at (10, 0, 0), so once loaded the child's global matrix must have
        // x = 10 and y = 1.
        child.localMatrix = worldtools::Matrix::Translation(0, 1, 0);
        AddGao(kChild, child, form);

        GaoDesc scripted;
        scripted.identity = 0x2040;
        // Parameters 11 and 12 come back as aul_Objects[0] and aul_Objects[1], and 20 as
        // aul_Tail[4]. The last is a plain number and must come through the key resolving
        // unchanged.
        scripted.scriptParams[11] = kFather;
        scripted.scriptParams[12] = 0x0BADBAD0;  // not in the archive: stays a key
        scripted.scriptParams[20] = 77;
        // A chain of a single modifier, so the reinit count in the test below can only be 1 if
        // this object is put back exactly once.
        const mdftools::Record mirror{MDF_C_Type_Mirror, 0, mdftools::MirrorBlock({}, form)};
        scripted.modifierChain = mdftools::BuildChain(std::span(&mirror, 1));
        AddGao(kScripted, scripted, form);

        GaoDesc hidden;
        hidden.identity = 0x5000;
        hidden.status = 0x20000000;
        AddGao(kHidden, hidden, form);

        GaoDesc animated;
        animated.identity = 0x1002;
        AddGao(kAnimated, animated, form);
    }

    // Checks the standard world as loaded.
    void ExpectStandardWorld(WOR_tdst_World* w) {
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->sz_Name, "Harbour");
        EXPECT_EQ(w->h_Key, kWorld);
        EXPECT_EQ(w->ul_NbTotalGameObjects, 5u);
        EXPECT_FLOAT_EQ(w->st_Matrix.T.y, 2.0f);
        EXPECT_FLOAT_EQ(w->pst_View[0].f_FieldOfView, 0.8f);
        EXPECT_EQ(w->ul_BackgroundColor, 0x00FF8040u);
        EXPECT_EQ(w->l_FadeThreshold, 200);
        ASSERT_NE(w->pst_KeyList, nullptr);
        EXPECT_EQ(w->pst_KeyList->ul_Count, 4u);
        // The answer is 0 for a key in the list and 1 for one that is not: 0x30 and the last entry
        // are found, while 0x31 falls between two entries.
        EXPECT_EQ(WOR_KeyNotInList(w->pst_KeyList, 0x30), 0);
        EXPECT_EQ(WOR_KeyNotInList(w->pst_KeyList, 0x7FFFFFF0), 0);
        EXPECT_EQ(WOR_KeyNotInList(w->pst_KeyList, 0x31), 1);

        const auto objects = Objects(w->st_AllWorldObjects);
        // Stops here on a wrong count, because objects are picked by index below. They follow the
        // key list with its 0 entry left out: father 0, child 1, scripted 2, hidden 3, animated 4.
        ASSERT_EQ(objects.size(), 5u);
        OBJ_tdst_GameObject* father = objects[0];
        OBJ_tdst_GameObject* child = objects[1];
        OBJ_tdst_GameObject* hidden = objects[3];
        EXPECT_EQ(father, OBJ_p_LoadedForKey(kFather));
        for (OBJ_tdst_GameObject* o : objects) {
            EXPECT_NE(o->ul_StatusFlags & OBJ_C_StatusFlag_Live, 0u);
            EXPECT_NE(o->uc_ExtraFlags & OBJ_C_ExtraFlag_SetUp, 0);
        }
        // The child hangs under the father loaded once, and is placed from it.
        EXPECT_EQ(child->pst_Base->pst_Hierarchy->pst_Father, father);
        EXPECT_EQ(child->pst_Base->pst_Hierarchy->pst_FatherInit, father);
        EXPECT_NE(father->ul_StatusFlags & OBJ_C_StatusFlag_IsFather, 0u);
        EXPECT_FLOAT_EQ(child->pst_Matrices[0].T.x, 10.0f);
        EXPECT_FLOAT_EQ(child->pst_Matrices[0].T.y, 1.0f);
        // The file gives 0x20000000 and loading adds 0x200000, so both bits have to be set.
        EXPECT_EQ(hidden->ul_StatusFlags & 0x20200000u, 0x20200000u);
    }

    // The references queued by the world callback, in queue order.
    struct Queued {
        uint32_t key;
        LOA_tdpfnul_Callback callback;
        uint32_t flags;
        bool operator==(const Queued&) const = default;
    };
    // Calls the world callback directly instead of running the loader, so the references it makes
    // stay in the ring and can be copied out. The world it returns belongs to the caller.
    std::vector<Queued> QueuedByWorldCallback(uint32_t key, WOR_tdst_World** out) {
        LOA_MakeFileRef(key, nullptr, WOR_ul_CallbackLoadWorld, LOA_C_MustExist);
        uint32_t position = 0;
        EXPECT_TRUE(BIG_b_FindKey(key, &position));
        *out = static_cast<WOR_tdst_World*>(WOR_ul_CallbackLoadWorld(position));
        std::vector<Queued> q;
        const LOA_tdst_ReferenceRing& ring = LOA_gst_ReferenceRing;
        // Starts one past i_Read to skip the world's own reference made above. The index itself is
        // not wrapped, only its use: with capacity 8, read 6 and write 1 it visits slots 7 and 0
        // and stops at 9, which is slot 1.
        for (int32_t i = ring.i_Read + 1; i % ring.i_Capacity != ring.i_Write; ++i) {
            const LOA_tdst_Ref& r = ring.dst_Refs[i % ring.i_Capacity];
            q.push_back({r.ul_Key, r.pfn_Load, r.ul_Flags});
        }
        // Throws away what is still queued, so nothing gets loaded and the next case starts with
        // an empty ring.
        LOA_FreeTables();
        LOA_InitTables();
        return q;
    }
};

// A texture the archive holds, shared as a visual shares its texture, waits
// for a texture pass: the pass that runs next uploads it through the
// recording driver, so an upload shows that a pass ran.
constexpr uint32_t kWaitingTexture = 0x00E00001u;
Bytes WaitingTextureFile() {
    texturetools::Trailer t;
    t.width = t.height = 2;
    // 2 by 2 pixels of 32 bits take 2 * 2 * 4 = 16 bytes.
    return texturetools::BuildTextureFile(t, texturetools::BuildTga(2, 2, 32, Bytes(16, 0xFF), false));
}
// Finds the texture's list entry by key and counts the recorded uploads that carry its index. A
// key without an entry gives 0, because the null check comes before the index is read.
size_t Uploads(uint32_t texture) {
    const TextureListEntry* e = TEX_FindByKey(texture);
    size_t n = 0;
    for (const testsupport::DriverUpload& u : testsupport::RecordingDriver::Uploads()) n += e && u.index == e->w_Index;
    return n;
}

TEST_F(WorldFile, EmptyWorldLoads) {
    testsupport::TestDisplay display;
    testsupport::RecordingDriver::Install(display.get());
    ENG_gpst_MainDisplay = display.get();
    WowDesc wow;
    wow.name = "Empty";
    wow.objectListKey = kObjects;
    AddWow(kWorld, wow);
    Add(kObjects, {});
    Add(kWaitingTexture, WaitingTextureFile());
    Add(kWaitingTexture + 1, WaitingTextureFile());
    Open();
    // Shared before the load, so it is already waiting when the load runs its texture pass; that
    // pass accounts for the one upload expected below.
    SharedTexture* waiting = GOBJ_AddSharedTexture(kWaitingTexture, 1, 1, 0);
    WOR_tdst_World* w = WOR_World_Load(kWorld, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->sz_Name, "Empty");
    EXPECT_TRUE(Objects(w->st_AllWorldObjects).empty());
    EXPECT_EQ(w->pst_KeyList, nullptr);
    EXPECT_EQ(w->h_TextKey, 0xFFFFFFFFu);
    EXPECT_EQ(Uploads(kWaitingTexture), 1u);
    // Loading it again returns it without reading anything: no pass.
    testsupport::RecordingDriver::Clear();
    // A second texture that has not been uploaded yet. The first no longer waits, so without this
    // one a needless pass would have nothing to upload and would go unnoticed.
    SharedTexture* next = GOBJ_AddSharedTexture(kWaitingTexture + 1, 1, 1, 0);
    EXPECT_EQ(WOR_World_Load(kWorld, 0), w);
    // 0xFFFFFFFF names no world: the result is null, again without a pass.
    EXPECT_EQ(WOR_World_Load(0xFFFFFFFFu, 0), nullptr);
    EXPECT_TRUE(testsupport::RecordingDriver::Uploads().empty());
    GOBJ_ReleaseSharedTexture(waiting);
    GOBJ_ReleaseSharedTexture(next);
    WOR_World_Destroy(w);
}

TEST_F(WorldFile, WorldWithObjectsLoadsAndSetsThemUp) {
    AddStandardWorld();
    Open();
    // Static, because a lambda without captures is needed for the function pointer and can only
    // reach static storage. It is reset separately, since the initialiser runs only once per
    // process.
    static int reinits = 0;
    reinits = 0;
    ModifierTypeTable[MDF_C_Type_Mirror].pfn_Reinit = [](MDF_tdst_Modifier*) { ++reinits; };
    WOR_tdst_World* w = WOR_World_Load(kWorld, 1);
    ExpectStandardWorld(w);
    // The animated object handed its data over; its script and tracks were
    // reinitialised because reinit was asked.
    size_t handed = 0;
    for (OBJ_tdst_GameObject* o : Objects(w->st_AllWorldObjects)) {
        if (const ANI_tdst_Data* d = OBJ_pst_GetAnimData(o)) handed += (d->uw_Flags & ANI_C_Flag_HandedOver) != 0;
    }
    EXPECT_EQ(handed, 1u);
    // Every object was put back to its initial state: the scripted object's
    // chain once.
    EXPECT_EQ(reinits, 1);
    const auto* with_chain = static_cast<const OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(kScripted));
    ASSERT_NE(with_chain, nullptr);
    ASSERT_NE(with_chain->pst_Extended->pst_Modifiers, nullptr);
    EXPECT_EQ(with_chain->pst_Extended->pst_Modifiers->pst_Type->ul_Type, MDF_C_Type_Mirror);

    // The post-load pass turns the script parameters' object keys into the
    // loaded objects' addresses; keys the archive lacks stay.
    WOR_ResolveLoadedObjects(w);
    OBJ_tdst_GameObject* scripted = Objects(w->st_AllWorldObjects)[2];
    const OBJ_tdst_ScriptParams* params = scripted->pst_Extended->pst_Design;
    ASSERT_NE(params, nullptr);
    // The slot now holds a loader address instead of a key, so it has to be converted before it
    // can be compared with a pointer.
    EXPECT_EQ(OBJ_p_FromLoaderAddress(params->aul_Objects[0]), OBJ_p_LoadedForKey(kFather));
    EXPECT_EQ(params->aul_Objects[1], 0x0BADBAD0u);
    EXPECT_EQ(params->aul_Tail[4], 77u);
    EXPECT_NE(scripted->uc_ExtraFlags & OBJ_C_ExtraFlag_PostLoadDone, 0);
    // A second run must not take the stored address for a key and look it up again; the
    // PostLoadDone flag marks the object as handled.
    WOR_ResolveLoadedObjects(w);  // done once only
    EXPECT_EQ(OBJ_p_FromLoaderAddress(params->aul_Objects[0]), OBJ_p_LoadedForKey(kFather));
    DestroyWithObjects(w);
}

TEST_F(WorldFile, StreamFormLoadsTheSameWorld) {
    AddStandardWorld(Form::Stream);
    archive::StreamWriter stream;
    // The stream holds the files in the order the loader asks for them.
    for (uint32_t key : {kWorld, kKeys, kObjects, kFather, kChild, kScripted, kHidden, kAnimated})
        stream.AddFile(key, files_[key]);
    // The fixture's own copies are dropped before Open, so the files can come only from the
    // stream.
    files_.clear();
    archive::ArchiveWriter writer;
    // The stream's key is the world's bin key index with the top byte set to 0xFF; speed mode is
    // then started with the world's key.
    writer.AddStream(0xFF000000u | LOA_GetBinKeyIndex(kWorld), stream.Finish());
    Open(std::move(writer));
    LOA_gb_DynamicLoading = 1;
    LOA_BeginSpeedMode(kWorld, 0);
    // Stops the test unless the stream is really being read, as the checks below would otherwise
    // say nothing about the stream form.
    ASSERT_TRUE(LOA_IsSpeedModeReading());
    WOR_tdst_World* w = WOR_World_Load(kWorld, 0);
    LOA_EndSpeedMode();
    // A global, so it is switched off again before other tests load worlds.
    LOA_gb_DynamicLoading = 0;
    ExpectStandardWorld(w);
    DestroyWithObjects(w);
}

TEST_F(WorldFile, StreamFormIsFiftyTwoBytesShorter) {
    WowDesc wow;
    // The same description is written in both forms, so only the form can account for the
    // difference in size.
    EXPECT_EQ(worldtools::BuildWow(wow, Form::File).size(), WOR_C_WowFileSize);
    EXPECT_EQ(worldtools::BuildWow(wow, Form::Stream).size(), WOR_C_WowStreamSize);
}

TEST_F(WorldFile, BadHeadersGiveNoWorld) {
    testsupport::TestDisplay display;
    testsupport::RecordingDriver::Install(display.get());
    ENG_gpst_MainDisplay = display.get();
    struct Case {
        const char* what;
        std::string magic;
        uint32_t version;
        size_t cut;  // bytes kept, 0: all
    } cases[] = {
        {"version 2", ".wow", 2, 0},
        {"version 4", ".wow", 4, 0},
        {"wrong magic", ".waw", 3, 0},
        {"cut inside the header", ".wow", 3, 100},
        {"only the magic", ".wow", 3, 4},
    };
    uint32_t key = kOtherWorlds;
    // The first three cases are whole files with one wrong value each. The last two have the right
    // magic and version 3, so only their length can make them fail.
    for (const Case& c : cases) {
        WowDesc wow;
        wow.magic = c.magic;
        wow.version = c.version;
        wow.objectListKey = kObjects;
        Bytes bytes = worldtools::BuildWow(wow);
        if (c.cut) bytes.resize(c.cut);
        Add(key++, bytes);
    }
    // The object list and the texture do exist in the archive, so when neither is touched the
    // refused header is the reason, not an absent file.
    Add(kObjects, {});
    Add(kWaitingTexture, WaitingTextureFile());
    Open();
    SharedTexture* waiting = GOBJ_AddSharedTexture(kWaitingTexture, 1, 1, 0);
    key = kOtherWorlds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WOR_World_Load(key++, 0), nullptr);
        // Nothing was queued: the object list was never asked for; no pass ran.
        EXPECT_EQ(LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(kObjects)), BIG_C_InvalidKey);
        EXPECT_TRUE(testsupport::RecordingDriver::Uploads().empty());
    }
    GOBJ_ReleaseSharedTexture(waiting);
}

TEST_F(WorldFile, HeaderValuesAreChecked) {
    // Thresholds from 0 to 255 are kept. Values outside come back as 0 and not as the nearest
    // limit: 300 gives 0, not 255, and -5 gives 0.
    struct Case {
        int32_t fade;
        int32_t loaded;
    } fades[] = {{0, 0}, {255, 255}, {300, 0}, {-5, 0}};
    uint32_t key = kOtherWorlds;
    for (const auto& f : fades) {
        WowDesc wow;
        wow.fadeThreshold = f.fade;
        wow.objectListKey = kObjects;
        wow.matrix.type = 0;  // a translation with a type word that says none
        wow.matrix.f[12] = 5.0f;
        wow.name = std::string(70, 'n');  // longer than the field
        AddWow(key++, wow);
    }
    Add(kObjects, {});
    Open();
    key = kOtherWorlds;
    for (const auto& f : fades) {
        SCOPED_TRACE(f.fade);
        WOR_tdst_World* w = WOR_World_Load(key++, 0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->l_FadeThreshold, f.loaded);
        // The 70 letters are cut to the field's size less one, which leaves room for the
        // terminating zero.
        EXPECT_EQ(std::strlen(w->sz_Name), WOR_C_NameLength - 1);
        // Compares every byte, the type word included: a type of 0 wins over the 5.0 in the
        // translation, which must not survive in the loaded matrix.
        EXPECT_EQ(std::memcmp(&w->st_Matrix, &MATH_gst_IdentityMatrix, sizeof(MATH_tdst_Matrix)), 0);
        WOR_World_Destroy(w);
    }
}

TEST_F(WorldFile, ReferencesAreQueuedInTheirOrder) {
    // For the key list and the networks both 0 and 0xFFFFFFFF mean no reference; the first two
    // rows try each value on each field and queue neither. The order stays key list, grids, object
    // list, networks, whichever of them are present.
    struct Case {
        const char* what;
        uint32_t grid1, grid2, keys, networks, text;
        std::vector<Queued> queued;
    } cases[] = {
        {"second grid key wins", 0x51, 0x52, 0xFFFFFFFF, 0, 0xFFFFFFFF,
         {{0x52, GRID_ul_CallbackLoadGridList, 17}, {kObjects, WOR_ul_CallbackLoadObjectList, 5}}},
        {"second grid key -1: the first", 0x51, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0,
         {{0x51, GRID_ul_CallbackLoadGridList, 17}, {kObjects, WOR_ul_CallbackLoadObjectList, 5}}},
        {"everything", 0, 0x52, kKeys, 0x61, 0x71,
         {{kKeys, WOR_ul_CallbackLoadKeyList, 1},
          {0x52, GRID_ul_CallbackLoadGridList, 17},
          {kObjects, WOR_ul_CallbackLoadObjectList, 5},
          {0x61, NET_ul_CallbackLoadNetworkList, 1}}},
    };
    uint32_t key = kOtherWorlds;
    for (const Case& c : cases) {
        WowDesc wow;
        wow.gridKey1 = c.grid1;
        wow.gridKey2 = c.grid2;
        wow.keyListKey = c.keys;
        wow.networkKey = c.networks;
        wow.textKey = c.text;
        wow.objectListKey = kObjects;
        AddWow(key++, wow);
    }
    // None of the referenced keys has a file in this archive. That is enough, because the callback
    // only queues the references and nothing loads them here.
    Open();
    key = kOtherWorlds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WOR_tdst_World* w = nullptr;
        EXPECT_EQ(QueuedByWorldCallback(key++, &w), c.queued);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(WOR_gpst_WorldBeingLoaded, w);
        // A text key of 0 is stored as 0xFFFFFFFF, so no text has a single value after loading.
        // Another key, such as 0x71, is kept, and the world and the global must agree on it.
        const uint32_t text = c.text == 0 ? 0xFFFFFFFFu : c.text;
        EXPECT_EQ(w->h_TextKey, text);
        EXPECT_EQ(TEXT_gul_CurrentListKey, text);
        WOR_World_Destroy(w);
    }
}

TEST_F(WorldFile, MissingAndDamagedObjectsLeaveEmptySlots) {
    WowDesc wow;
    wow.objectListKey = kObjects;
    AddWow(kWorld, wow);
    // A trailing half entry is not an entry; a key named twice gets one slot.
    Bytes list = worldtools::BuildObjectList(std::vector<uint32_t>{kFather, 0x0BADBAD0, kChild, kFather});
    list.push_back(0xAB);
    Add(kObjects, list);
    GaoDesc good;
    AddGao(kFather, good);
    Bytes cut = worldtools::BuildGao(good);
    // Three bytes short, so the file is found but ends before the object is complete.
    cut.resize(cut.size() - 3);
    Add(kChild, cut);
    Open();
    WOR_tdst_World* w = WOR_World_Load(kWorld, 0);
    ASSERT_NE(w, nullptr);
    // Objects leaves out empty slots and so returns one object, while the distance between the
    // table's pointers further down still counts all three slots.
    const auto objects = Objects(w->st_AllWorldObjects);
    EXPECT_EQ(objects, std::vector<OBJ_tdst_GameObject*>{static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(kFather))});
    // Three slots were made (one per distinct key); two stay empty.
    EXPECT_EQ(w->st_AllWorldObjects.p_NextElem - w->st_AllWorldObjects.p_Table, 3);
    DestroyWithObjects(w);
}

// A world loaded on its own lends its grids to the global list and takes
// them back when it is destroyed: none is left behind, listed or allocated.
TEST_F(WorldFile, AWorldLoadedAloneTakesItsGridsAwayWhenDestroyed) {
    // The world names the grid list and the list names the grid, so loading the world alone has to
    // follow two references to reach it.
    constexpr uint32_t kGrids = 0x3A000301, kGrid = 0x3A000302;
    WowDesc wow;
    wow.objectListKey = kObjects;
    wow.gridKey1 = kGrids;
    AddWow(kWorld, wow);
    AddObjectList(kObjects, {kFather});
    AddGao(kFather, GaoDesc{});
    Add(kGrids, coltools::BuildGridList({{kGrid}}));
    coltools::GridDesc grid;
    grid.offsets = {0xFFFFFFFFu};
    Add(kGrid, coltools::BuildGri(grid));
    Open();
    // Starts the global count at 0, so the 1 expected after the load is this world's grid and not
    // one from an earlier test.
    GRID_guc_AllGrids_Count = 0;
    WOR_tdst_World* w = WOR_World_Load(kWorld, 0);
    ASSERT_NE(w, nullptr);
    const auto* list = static_cast<const GRID_tdst_GridList*>(w->pst_AllGrids);
    ASSERT_TRUE(list && list->ul_NbGrids == 1 && list->ppst_AllGrids);
    ASSERT_EQ(GRID_guc_AllGrids_Count, 1);
    // Both lists hold the same pointer, so destroying the world has to empty the global slot too,
    // or it would point at freed memory.
    EXPECT_EQ(GRID_gapst_AllGrids[0], list->ppst_AllGrids[0]);
    DestroyWithObjects(w);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 0);
    EXPECT_EQ(GRID_gapst_AllGrids[0], nullptr);
}

TEST_F(WorldFile, GroundWorldAnswersFromItsKeyList) {
    AddStandardWorld();
    Open();
    WOR_tdst_World* loaded = WOR_World_Load(kWorld, 0);
    ASSERT_NE(loaded, nullptr);
    // This world is the current one and supplies the contact reports. The loaded world only owns
    // the key list, which is reached through the ground object's pst_World.
    WOR_tdst_World* super = FullWorld();
    WOR_gpst_CurrentWorld = super;
    OBJ_tdst_GameObject* actor = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* ground = OBJ_GameObject_Create(0);
    ground->pst_World = loaded;
    AI_gpst_MainActors[0] = actor;

    PCTimer_SetGameTimeSeconds(100);
    // While no list is known, a key counts as absent: the answer is 1 even for 0x20, which the
    // loaded world's list contains.
    EXPECT_EQ(WOR_KeyNotInGroundWorld(0x20), 1);  // no contact known yet
    super->ul_NbReports = 1;
    // The report leads from the main actor to the ground object, then to that object's world and
    // its key list. 0x20 is in that list and gives 0; 0x21 is not and gives 1.
    super->pst_Reports[0].pst_A = ground;
    super->pst_Reports[0].pst_B = actor;
    super->pst_Reports[0].ul_Flags = COL_C_Report_Ground;
    PCTimer_SetGameTimeSeconds(101);
    EXPECT_EQ(WOR_KeyNotInGroundWorld(0x20), 0);
    EXPECT_EQ(WOR_KeyNotInGroundWorld(0x21), 1);
    // Without contact later the list found last keeps answering.
    super->ul_NbReports = 0;
    PCTimer_SetGameTimeSeconds(102);
    EXPECT_EQ(WOR_KeyNotInGroundWorld(0x30), 0);
    // Freeing that list forgets it.
    WOR_FreeKeyList(&loaded->pst_KeyList);
    EXPECT_EQ(loaded->pst_KeyList, nullptr);
    // The same key gave 0 just before. Freeing must also drop the remembered list, or this call
    // would read freed memory; with none left the answer is 1, as at the start.
    EXPECT_EQ(WOR_KeyNotInGroundWorld(0x30), 1);

    // Neither object was put into a world's list, so destroying the worlds would not remove them.
    OBJ_GameObject_Remove(actor, 0);
    OBJ_GameObject_Remove(ground, 0);
    WOR_World_Destroy(super);
    DestroyWithObjects(loaded);
    // The game clock is shared by the whole process, so it goes back to 0 for the tests that
    // follow.
    PCTimer_SetGameTimeSeconds(0);
}

}  // namespace
}  // namespace worldtest
