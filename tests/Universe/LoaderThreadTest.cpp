#include <algorithm>
#include <memory>

#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "UniverseFixture.h"
#include "fixtures/RecordingDriver.h"

namespace universetest {
namespace {

constexpr uint32_t kW1 = 0x00C10000u, kW2 = 0x00C20000u, kW3 = 0x00C30000u;
constexpr uint32_t kO1 = 0x00D00001u, kO2 = 0x00D00002u, kO3 = 0x00D00003u, kO4 = 0x00D00004u;
constexpr uint32_t kO9 = 0x00D00009u;
constexpr uint32_t kListA = 0x00B0000Au, kListB = 0x00B0000Bu;
// Frames a test waits for a load at most; a load takes far fewer turns.
constexpr int kFrameLimit = 100000;

// The performance counter the time slice is measured on. Frozen, no slice
// ever ends; racing, each reading is past the last deadline, so every yield
// point hands the turn back. Either way the turns are the same on every run.
uint64_t g_counter = 0;
uint64_t FrozenCounter() { return 0; }
uint64_t RacingCounter() { return g_counter += LOA_gull_SliceTicks + 1; }

// Each world holds an object whose visual shares a texture of its own, so
// that the texture pass of each world loaded uploads one texture through the
// recording driver, on the thread that ran the pass.
constexpr uint32_t kT1 = 0x00E00001u, kT3 = 0x00E00003u, kT4 = 0x00E00004u;

bool Live(uint32_t key) {
    auto* o = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(key));
    return o && (o->ul_StatusFlags & OBJ_C_StatusFlag_Live);
}

class Loader : public UniverseTest {
protected:
    void SetUp() override {
        UniverseTest::SetUp();
        // The loaded worlds' textures go to the main display.
        display_ = std::make_unique<testsupport::TestDisplay>();
        testsupport::RecordingDriver::Install(display_->get());
        testsupport::RecordingDriver::Clear();
        ENG_gpst_MainDisplay = display_->get();
        AddTexturedObject(kO1, kT1);
        AddTexturedObject(kO3, kT3);
        AddTexturedObject(kO4, kT4);
        AddWorld(kW1, {kO1, kO2});
        AddWorld(kW2, {kO3});
        AddWorld(kW3, {kO4});
        AddObject(kO9, {});
        AddList(kListA, {World(kW1), World(kW2)});
        AddList(kListB, {World(kW2), World(kW3)});
        Open();
        LOA_gb_DynamicLoading = 1;
        WOR_LoadUniverse(kUniverseKey);
        loader = WOR_gpst_Loader;
    }

    void TearDown() override {
        // The portal's sector record goes with its world.
        if (portal) OBJ_GameObject_Remove(portal, 0);
        if (actor) OBJ_GameObject_Remove(actor, 0);
        UniverseTest::TearDown();
        display_.reset();
    }

    // The player and a portal in world W2 toward list B: sphere of radius 5
    // at the origin, far side +y, box x -1..1, y -0.5..0.5 (raised to 2), z 0..3.
    void MakePortal(uint32_t list = kListB) {
        WOR_tdst_World* w2 = WOR_pst_GetLoadedWorld(kW2);
        ASSERT_NE(w2, nullptr);
        portal = OBJ_GameObject_Create(0);
        portal->pst_World = w2;
        float* bv = portal->pst_BV;
        bv[3] = 5.0f;
        const float box[6] = {-1.0f, -0.5f, 0.0f, 1.0f, 0.5f, 3.0f};
        std::copy(box, box + 6, bv + 6);
        WOR_AddSectorObject(portal, kW3, list, nullptr, 0, 1);
        actor = OBJ_GameObject_Create(0);
        actor->pst_World = w2;
        Place(0, -1, 0);
        AI_gpst_MainActors[0] = actor;
    }
    void Place(float x, float y, float z) {
        const MATH_tdst_Vector p = {x, y, z};
        OBJ_SetPosition(actor, &p);
    }

    // Frames of sector tracking until the loader is idle; -1 when it never is.
    int FramesUntilIdle() {
        for (int frame = 1; frame <= kFrameLimit; ++frame) {
            WOR_TrackSector(actor, 1);
            if (loader->IsIdle()) return frame;
        }
        return -1;
    }

    // Textures the texture passes uploaded on the thread.
    static size_t UploadsOn(uint64_t thread) {
        const auto& u = testsupport::RecordingDriver::Uploads();
        return static_cast<size_t>(
            std::count_if(u.begin(), u.end(), [&](const testsupport::DriverUpload& x) { return x.thread == thread; }));
    }

    std::unique_ptr<testsupport::TestDisplay> display_;
    cLoader* loader = nullptr;
    OBJ_tdst_GameObject* portal = nullptr;
    OBJ_tdst_GameObject* actor = nullptr;
};

TEST_F(Loader, TheFirstListLoadsOnTheLoaderThreadWhileTheMainThreadWaits) {
    ASSERT_NE(loader, nullptr);
    LOA_gpfn_PerformanceCounter = RacingCounter;
    const uint64_t main_thread = plat::CurrentThreadId();

    WOR_tdst_World* main = WOR_RequestWorldList(kListA);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, WOR_pst_GetLoadedWorld(kW2));
    // The fresh thread's first turn only brings it to the top of its loop;
    // the second runs the whole load, since a request turns yields off.
    EXPECT_EQ(loader->ul_TurnsGiven, 2u);
    EXPECT_EQ(loader->ul_YieldCount, 0u);
    EXPECT_TRUE(loader->IsIdle());

    const uint64_t loader_thread = loader->pst_Thread->ThreadId();
    EXPECT_NE(loader_thread, main_thread);
    EXPECT_EQ(UploadsOn(loader_thread), 2u);
    EXPECT_EQ(UploadsOn(main_thread), 0u);

    for (uint32_t key : {kO1, kO2, kO3}) {
        EXPECT_TRUE(InTable(WOR_gpst_SuperWorld->st_AllWorldObjects, Loaded(key)));
        EXPECT_TRUE(Live(key)) << std::hex << key;
    }
    EXPECT_EQ(loader->st_WorldMap, (std::map<BIG_KEY, uint8_t>{{kW1, cLoader_C_Merged}, {kW2, cLoader_C_Merged}}));
    EXPECT_EQ(WOR_gb_ListChanged, 1u);
}

TEST_F(Loader, ASectorLoadsTheNextListTurnByTurnAndSwitchesWhenThePlayerPasses) {
    ASSERT_NE(loader, nullptr);
    WOR_RequestWorldList(kListA);
    MakePortal();

    struct Case {
        const char* name;
        uint64_t (*counter)();
        bool yields;
    } cases[] = {{"racing", RacingCounter, true}, {"frozen", FrozenCounter, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to list A first, so that each case loads list B anew.
        if (loader->ul_MergedKey != kListA) WOR_RequestWorldList(kListA);
        LOA_gpfn_PerformanceCounter = c.counter;
        Place(0, -1, 0);
        testsupport::RecordingDriver::Clear();
        loader->ul_TurnsGiven = 0;

        const int frames = FramesUntilIdle();
        ASSERT_GT(frames, 0);
        // One turn per frame. Each turn ended at a yield point, at one of the
        // four frames the purge leaves the renderer, or at the end of the load.
        EXPECT_EQ(loader->ul_TurnsGiven, static_cast<uint32_t>(frames));
        EXPECT_EQ(loader->ul_TurnsGiven, loader->ul_YieldCount + loader->ul_YieldUntilDoneCount + 4 + 1);
        EXPECT_EQ(loader->ul_YieldCount > 0, c.yields);
        EXPECT_EQ(WOR_gpst_CurrentSector, portal->pst_World->dpst_Sectors[0]);
        EXPECT_EQ(UploadsOn(loader->pst_Thread->ThreadId()), 1u);
        // Loaded and merged, but the list in use is still A.
        EXPECT_NE(WOR_pst_GetLoadedWorld(kW3), nullptr);
        EXPECT_EQ(loader->ul_MergedKey, kListB);
        EXPECT_TRUE(Live(kO1));

        // The player passes the portal: the list switches, W1 stays loaded
        // but leaves the live set, the notified objects hear of it.
        Place(0, 0.5f, 1);
        WOR_TrackSector(actor, 1);
        EXPECT_EQ(WOR_gpst_CurrentSector, nullptr);
        EXPECT_EQ(actor->pst_World, WOR_pst_GetLoadedWorld(kW3));
        EXPECT_EQ(TIM_gb_ReuseFrameDelta, 1u);
        EXPECT_FALSE(Live(kO1));
        EXPECT_TRUE(Live(kO4));
        EXPECT_NE(WOR_pst_GetLoadedWorld(kW1), nullptr);

        // Passing the portal again keeps list B in use.
        actor->pst_World = WOR_pst_GetLoadedWorld(kW2);
        WOR_TrackSector(actor, 1);
        EXPECT_FALSE(Live(kO1));
        EXPECT_TRUE(Live(kO4));
        actor->pst_World = WOR_pst_GetLoadedWorld(kW2);
    }
}

TEST_F(Loader, StreamedListsAndWorldsYieldInsideTheArchiveStream) {
    // List S and world WS come from speed-mode streams; the archive's own
    // copy of WS has no objects, so the object shows the stream was read.
    constexpr uint32_t kListS = 0x00B00021u, kWS = 0x00C50031u, kOS = 0x00D00041u;
    WOR_CloseUniverse();
    BIG_Close();
    worldtools::WowDesc empty;
    Add(kWS, worldtools::BuildWow(empty));
    Add(kListS, universetools::BuildWol({World(kW2), World(kWS)}));
    archive::StreamWriter list_stream;
    list_stream.AddFile(kListS, universetools::BuildWol({World(kW2), World(kWS)}));
    streams_[0xFF000000u | LOA_GetBinKeyIndex(kListS)] = list_stream.Finish();
    worldtools::WowDesc wow;
    wow.objectCount = 1;
    wow.objectListKey = kWS + 0x10;
    archive::StreamWriter world_stream;
    world_stream.AddFile(kWS, worldtools::BuildWow(wow, worldtools::Form::Stream));
    world_stream.AddFile(kWS + 0x10, worldtools::BuildObjectList(std::vector<uint32_t>{kOS}, worldtools::Form::Stream));
    world_stream.AddFile(kOS, worldtools::BuildGao({}, worldtools::Form::Stream));
    streams_[0xFF000000u | LOA_GetBinKeyIndex(kWS)] = world_stream.Finish();
    Open();
    WOR_LoadUniverse(kUniverseKey);
    loader = WOR_gpst_Loader;
    ASSERT_NE(loader, nullptr);
    WOR_RequestWorldList(kListA);
    MakePortal(kListS);

    static std::vector<std::string> labels;
    labels.clear();
    cLoader_gpfn_OnYield = [](const char* label) { labels.emplace_back(label); };
    LOA_gpfn_PerformanceCounter = RacingCounter;
    // A turn that leaves the loader parked inside a stream: the main thread
    // reading the archive now would take the stream's bytes. Its load hands
    // the loader turns until the stream is closed.
    bool in_stream = false;
    for (int frame = 0; frame < kFrameLimit && !in_stream; ++frame) {
        WOR_TrackSector(actor, 1);
        in_stream = loader->b_StreamOpen && LOA_IsSpeedModeReading();
    }
    ASSERT_TRUE(in_stream);
    const uint32_t before = loader->ul_TurnsGiven;
    OBJ_tdst_GameObject* o = nullptr;
    LOA_MakeFileRef(kO9, reinterpret_cast<void**>(&o), OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    ASSERT_NE(o, nullptr);
    EXPECT_GT(loader->ul_TurnsGiven, before);
    EXPECT_EQ(loader->b_StreamOpen, 0u);
    const int frames = FramesUntilIdle();
    cLoader_gpfn_OnYield = nullptr;
    ASSERT_GT(frames, 0);
    OBJ_GameObject_Remove(o, 0);
    EXPECT_FALSE(LOA_IsSpeedModeReading());
    ASSERT_NE(WOR_pst_GetLoadedWorld(kWS), nullptr);
    EXPECT_EQ(Objects(WOR_pst_GetLoadedWorld(kWS)->st_AllWorldObjects).size(), 1u);
    EXPECT_TRUE(InTable(WOR_gpst_SuperWorld->st_AllWorldObjects, Loaded(kOS)));
    auto seen = [](const char* label) { return std::count(labels.begin(), labels.end(), label) > 0; };
    // The stream's own yield points hand the turn back as the loader's do.
    EXPECT_TRUE(seen("BIG_SpeedMode_freadStream"));
    EXPECT_TRUE(seen("LOA_FetchFile"));
    EXPECT_TRUE(seen("LOA_Resolve"));
    EXPECT_TRUE(seen("MergeWorld"));
    EXPECT_EQ(labels.size(), loader->ul_YieldCount);
}

TEST_F(Loader, ARequestForTheListAlreadyLoadedStartsNoLoad) {
    ASSERT_NE(loader, nullptr);
    WOR_RequestWorldList(kListA);
    const uint32_t turns = loader->ul_TurnsGiven;
    testsupport::RecordingDriver::Clear();
    WOR_tdst_World* main = WOR_RequestWorldList(kListA);
    EXPECT_EQ(main, WOR_pst_GetLoadedWorld(kW2));
    EXPECT_NE(main, nullptr);
    EXPECT_EQ(loader->ul_TurnsGiven, turns);
    for (uint32_t key : {kO1, kO2, kO3}) EXPECT_TRUE(Live(key)) << std::hex << key;
    EXPECT_TRUE(testsupport::RecordingDriver::Uploads().empty());

    // A world of both lists is neither purged nor loaded again.
    WOR_tdst_World* w2 = WOR_pst_GetLoadedWorld(kW2);
    WOR_RequestWorldList(kListB);
    EXPECT_EQ(WOR_pst_GetLoadedWorld(kW2), w2);
    EXPECT_EQ(WOR_pst_GetLoadedWorld(kW1), nullptr);  // purged: a request does not keep
    EXPECT_EQ(UploadsOn(loader->pst_Thread->ThreadId()), 1u);
}

TEST_F(Loader, WithLoadingDisabledARequestSwitchesWithoutLoading) {
    ASSERT_NE(loader, nullptr);
    WOR_RequestWorldList(kListA);
    loader->b_LoadingEnabled = 0;
    testsupport::RecordingDriver::Clear();
    // The loader's main world stays list A's.
    WOR_tdst_World* main = WOR_RequestWorldList(kListB);
    EXPECT_EQ(main, WOR_pst_GetLoadedWorld(kW2));
    EXPECT_TRUE(testsupport::RecordingDriver::Uploads().empty());
    EXPECT_EQ(WOR_pst_GetLoadedWorld(kW3), nullptr);
    EXPECT_NE(WOR_pst_GetLoadedWorld(kW1), nullptr);
    loader->b_LoadingEnabled = 1;
}

TEST_F(Loader, TheMainThreadNeverWaitsOnTheLoaderLockTheParkedLoaderHolds) {
    ASSERT_NE(loader, nullptr);
    WOR_RequestWorldList(kListA);
    MakePortal();
    LOA_gpfn_PerformanceCounter = RacingCounter;

    // Turns until the loader is parked at a yield point inside a resolution,
    // holding the loader lock.
    bool parked_with_lock = false;
    for (int frame = 0; frame < kFrameLimit; ++frame) {
        WOR_TrackSector(actor, 1);
        if (!LOA_gst_Lock.TryEnter()) {
            parked_with_lock = true;
            break;
        }
        LOA_gst_Lock.Leave();
        if (loader->IsIdle()) break;
    }
    ASSERT_TRUE(parked_with_lock);

    // The main thread loads an object of its own meanwhile: taking the lock
    // hands the loader turns until it has let go.
    const uint32_t before = loader->ul_TurnsGiven;
    OBJ_tdst_GameObject* o = nullptr;
    LOA_MakeFileRef(kO9, reinterpret_cast<void**>(&o), OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    ASSERT_NE(o, nullptr);
    EXPECT_GT(loader->ul_TurnsGiven, before);
    ASSERT_TRUE(LOA_gst_Lock.TryEnter());
    LOA_gst_Lock.Leave();

    // The load goes on and ends as before.
    EXPECT_GT(FramesUntilIdle(), 0);
    EXPECT_NE(WOR_pst_GetLoadedWorld(kW3), nullptr);
    OBJ_ForgetLoadedAddress(o);
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(Loader, ClosingTheUniverseDuringALoadLetsTheLoadFinishFirst) {
    ASSERT_NE(loader, nullptr);
    WOR_RequestWorldList(kListA);
    MakePortal();
    LOA_gpfn_PerformanceCounter = RacingCounter;
    for (int i = 0; i < 3; ++i) WOR_TrackSector(actor, 1);
    ASSERT_FALSE(loader->IsIdle());
    const uint64_t loader_thread = loader->pst_Thread->ThreadId();

    CloseUniverseWithObjects();
    EXPECT_EQ(WOR_gpst_Loader, nullptr);
    EXPECT_EQ(WOR_gpst_SuperWorld, nullptr);
    // The load ran to its end on the loader thread, then every world went.
    EXPECT_EQ(UploadsOn(loader_thread), 2u + 1u);
    EXPECT_EQ(WOR_pst_GetLoadedWorld(kW1), nullptr);
    EXPECT_EQ(WOR_pst_GetLoadedWorld(kW2), nullptr);
    EXPECT_EQ(WOR_pst_GetLoadedWorld(kW3), nullptr);
}

TEST_F(Loader, WithoutItsThreadTheLoaderIsRefusedAndListsLoadOnTheMainThread) {
    WOR_CloseUniverse();
    struct Case {
        const char* name;
        LoaderThread_tdst_Platform platform;
        const char* error;
    } cases[] = {
        {"main semaphore",
         {[](const char* name) {
              return std::string(name) == LoaderThread_C_MainSemaName
                         ? std::unique_ptr<plat::Semaphore>()
                         : LoaderThread_gst_DefaultPlatform.pfn_CreateSemaphore(name);
          },
          LoaderThread_gst_DefaultPlatform.pfn_StartThread},
         "Unable to create the semaphore 'DynamicLoading_MainSema'"},
        {"loader semaphore",
         {[](const char* name) {
              return std::string(name) == LoaderThread_C_LoaderSemaName
                         ? std::unique_ptr<plat::Semaphore>()
                         : LoaderThread_gst_DefaultPlatform.pfn_CreateSemaphore(name);
          },
          LoaderThread_gst_DefaultPlatform.pfn_StartThread},
         "Unable to create the semaphore 'DynamicLoading_LoaderSema'"},
        {"thread",
         {LoaderThread_gst_DefaultPlatform.pfn_CreateSemaphore,
          [](plat::Thread&, plat::ThreadEntry, void*, size_t) { return false; }},
         "Unable to create the loader thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderThread_gst_Platform = c.platform;
        CapturedLog log;
        WOR_LoadUniverse(kUniverseKey);
        EXPECT_EQ(WOR_gpst_Loader, nullptr);
        EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
        WOR_gb_FirstList = 1;
        WOR_tdst_World* main = WOR_RequestWorldList(kListA);
        EXPECT_EQ(main, WOR_pst_GetLoadedWorld(kW2));
        EXPECT_NE(main, nullptr);
        const auto& uploads = testsupport::RecordingDriver::Uploads();
        EXPECT_EQ(uploads.size(), 2u);
        EXPECT_EQ(UploadsOn(plat::CurrentThreadId()), uploads.size());
        // The main-thread worlds stay with the dynamic-loading close.
        LOA_gb_DynamicLoading = 0;
        CloseUniverseWithObjects();
        LOA_gb_DynamicLoading = 1;
        testsupport::RecordingDriver::Clear();
    }
}

}  // namespace
}  // namespace universetest
