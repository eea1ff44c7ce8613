// Maps of a "MAP " project: loading and unloading maps, map fixes and SubMaps
// from tool-built maps files, the lookups, damaged files, and the reload of
// the localised maps on a language change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/snddata.h"
#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Extern/Ruxa/engine/common/src/sndldmap.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Sound/SoundTestSupport.h"
#include "SoundMapsWriter.h"
#include "SoundProjectWriter.h"

namespace {

using qartools::MapItemId;
using qartools::SoundMap;
using qartools::SoundMaps;

constexpr uint32_t kRate = 22050;
// The editor ids differ from map to map, so looking one up tells whether its map is loaded.
enum : uint32_t { kSilenceEvent = 0x100, kToneEvent = 0x101, kQuayEvent = 0x200, kFixEvent = 0x300 };
// SubMap ids, chosen apart from the positions of the SubMaps in the file; kTones is record 1 of
// Harbour.
enum : int32_t { kTones = 5, kCopied = 6, kMissingKind = 7 };
// Resources of "Harbour": a silence that lives with the map, then samples
// of sub-block kinds 0 (hardware), 1 (software) and 2 (copied into its pairs).
enum : uint32_t { kSilence = 0, kHard = 1, kSoft = 2, kPaired = 3 };

std::vector<uint8_t> Tone(uint32_t frames) { return qartools::ToneBytes(frames, 1, 440, kRate, 6000); }

// The flags have to agree with the sub-block kind a SubMap brings for the sample: software false
// goes with kind 0, true with kind 1, and a non-zero pairs with kind 2.
qartools::StoredRecord Sample(uint32_t id, uint32_t bytes, bool software, uint32_t pairs, int32_t limit) {
    qartools::StoredSampleSpec s;
    s.id = id;
    s.rate = kRate;
    s.attack_bytes = bytes;
    s.software = software;
    s.pairs = pairs;
    s.limit = limit;
    return qartools::StoredSample(s);
}

// The resource is an item id built by MapItemId, which also names the half it lies in, not a bare
// index.
qartools::EventRecord Play(uint32_t editor_id, uint32_t resource) {
    qartools::PlayEventSpec e;
    e.editor_id = editor_id;
    e.resource = resource;
    return qartools::PlayEvent(e);
}

// The map most tests load. Each of its SubMaps shows one case: two kinds side by side, a copied
// kind, and a sample whose kind is absent. The damage tests address these records by position, so
// a SubMap put in front of tones would shift what they overwrite.
SoundMap Harbour() {
    SoundMap m;
    m.name = "Harbour";
    m.map_id = 1;
    m.events = {Play(kSilenceEvent, MapItemId(kSilence, false, false)), Play(kToneEvent, MapItemId(kHard, false, false))};
    // The order has to follow kSilence to kPaired, because those values are used as indexes into
    // this list.
    m.resources = {qartools::StoredSilence(0x00010000, 30 * 0x10000), Sample(0x00010001, 4000, false, 0, -1),
                   Sample(0x00010002, 4000, true, 0, -1), Sample(0x00010003, 4000, false, 1, 1)};
    SoundMap::SubMap fix;  // every map lists its SubMap fix
    SoundMap::SubMap tones;
    tones.id = kTones;
    // The -2 between the two samples is an empty reference: loading must pass over it and still
    // reach kSoft behind it.
    tones.refs = {{MapItemId(kHard, false, false), 0}, {-2, 0}, {MapItemId(kSoft, false, false), 0}};
    tones.blocks = {{0, Tone(2000)}, {1, Tone(2000)}};
    SoundMap::SubMap copied;
    copied.id = kCopied;
    copied.refs = {{MapItemId(kPaired, false, false), 0}};
    copied.blocks = {{2, Tone(2000)}};
    SoundMap::SubMap missing;  // its sample's kind-0 data has no sub-block here
    missing.id = kMissingKind;
    missing.refs = {{MapItemId(kHard, false, false), 0}};
    missing.blocks = {{1, Tone(2000)}};
    m.sub_maps = {fix, tones, copied, missing};
    return m;
}

// Its event uses the same item id as Harbour's silence, index 0 of the plain half. Which resource
// that means depends on the map that is loaded.
SoundMap Quay() {
    SoundMap m;
    m.name = "Quay";
    m.map_id = 2;
    m.events = {Play(kQuayEvent, MapItemId(0, false, false))};
    m.resources = {qartools::StoredSilence(0x00020000, 30 * 0x10000)};
    m.sub_maps = {SoundMap::SubMap{}};
    return m;
}

// The map fix; its event plays the fix's own silence.
SoundMap Fix() {
    SoundMap m;
    m.name = "Fix";
    m.map_id = 3;
    m.fix = true;
    m.events = {Play(kFixEvent, MapItemId(0, true, false))};
    m.resources = {qartools::StoredSilence(0x00030000, 30 * 0x10000)};
    m.sub_maps = {SoundMap::SubMap{}};
    return m;
}

// A localised half: one event per map whose editor id tells the language.
SoundMap LocalHalf(const std::string& name, bool fix, uint32_t editor_id, uint32_t extra_events) {
    SoundMap m;
    m.name = name;
    m.fix = fix;
    // The same ids as the plain Fix and Harbour, so that the two halves of a map match.
    m.map_id = fix ? 3 : 1;
    m.events = {Play(editor_id, MapItemId(0, fix, true))};
    // With editor_id 0x600 and two extra events the half holds 0x600, 0x601 and 0x602, all playing
    // the same silence.
    for (uint32_t i = 0; i < extra_events; ++i) m.events.push_back(Play(editor_id + 1 + i, MapItemId(0, fix, true)));
    m.resources = {qartools::StoredSilence(editor_id, 30 * 0x10000)};
    m.sub_maps = {SoundMap::SubMap{}};
    // The localised map lists kTones too, without references or blocks, so a change to kTones
    // finds the SubMap in both halves.
    if (!fix) {
        SoundMap::SubMap tones;
        tones.id = kTones;
        m.sub_maps.push_back(tones);
    }
    return m;
}

// The order fixes the descriptor numbers the damage tests use: Harbour is 0, Quay 1 and Fix 2.
std::vector<uint8_t> PlainFile() {
    SoundMaps maps;
    maps.maps = {Harbour(), Quay(), Fix()};
    return qartools::BuildSoundMaps(maps);
}

// Reads a little-endian word with no range check. Each byte is widened before its shift, since a
// byte of 0x80 or more moved up by 24 would not fit a signed int.
uint32_t Get(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t{f[at]} | uint32_t{f[at + 1]} << 8 | uint32_t{f[at + 2]} << 16 | uint32_t{f[at + 3]} << 24;
}
void Set(std::vector<uint8_t>& f, size_t at, uint32_t v) { qartools::PutWord(&f[at], v); }
// File offsets: the descriptor of map `i`, its data block, and the SubMap
// record `k` of that block.
size_t Descriptor(const std::vector<uint8_t>& f, uint32_t i) { return Get(f, 4) + size_t{i} * 52; }
// Word 8 of a descriptor is the block's offset from the start of the file, while the offsets
// inside the block count from the block itself.
size_t Block(const std::vector<uint8_t>& f, uint32_t i) { return Get(f, Descriptor(f, i) + 8); }
// Word 20 of the block gives the start of the SubMap records, 20 bytes each. SubMapRecord(f, 0, 1)
// is therefore Harbour's tones record, 20 bytes behind its SubMap fix.
size_t SubMapRecord(const std::vector<uint8_t>& f, uint32_t i, uint32_t k) {
    return Block(f, i) + Get(f, Block(f, i) + 20) + size_t{k} * 20;
}

// A global because the timer counter is a captureless lambda, which cannot reach the fixture.
uint64_t g_ticks = 0;

// Start and TearDown can be run again inside one test, which the damage tests do for each file.
// Both reset engine state that is global and would otherwise carry over from one start to the
// next.
class Maps : public ::testing::Test {
protected:
    // Writes the project and the maps files, starts the sound engine on the
    // stepped clock and loads the project.
    void Start(const std::vector<uint8_t>& plain, bool localised = false,
               const std::vector<uint8_t>& english = {}, const std::vector<uint8_t>& french = {}) {
        qartools::SoundProject p;
        // The load kind puts the project into map mode, which the last assertion of Start checks.
        p.load_kind = "MAP ";
        p.localised = localised ? 1 : 0;
        p.toc = {{"maps.sm0", false}};
        // One localised entry stands for a file per language: the same name is packed below
        // english and french, and the current language decides which is read.
        if (localised) p.toc.push_back({"maps.lm0", true});
        qartools::PackFileWriter main;
        main.Add("sound/gamesnd.sp0", qartools::BuildSoundProject(p));
        main.Add("sound/maps.sm0", plain);
        if (localised) {
            main.Add("sound/english/maps.lm0", english);
            main.Add("sound/french/maps.lm0", french);
        }
        folder_.WritePacks(main);
        // Resources and manager go back to their initial state before anything of this start
        // touches them.
        snd::ResetResourcesForTests();
        snd::ResetManagerForTests();
        g_ticks = 1000;
        // The counter and the stepped clock have to be in place before the engine starts, or its
        // first timers would run on real time. The second argument is the ticks per second.
        snd::SetTimerCounter([] { return g_ticks; }, 65536);
        plat::audio::UseSteppedClock(true);
        SND_tdst_StartRecord start{nullptr, nullptr, "Sound/"};
        ASSERT_TRUE(SND_fn_bInitSound3D(&start));
        // From here on TearDown unloads the project and stops the engine, even when a later
        // assertion leaves Start early.
        started_ = true;
        // Waits for the engine's timer to be pending, at most about two seconds, before the
        // project is loaded.
        for (int i = 0; i < 2000 && plat::audio::PendingTimerEvents() == 0; ++i) plat::SleepMs(1);
        SND_fn_vSetMasterDirectory("sound/");
        // Chosen before the project loads, so a localised project begins with the English maps.
        SND_fn_vSetCurrentLanguage("english");
        ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
        ASSERT_TRUE(snd::MapModeInitialised());
    }
    void TearDown() override {
        if (started_) {
            // The project goes while the engine is still running, and the map and lock state is
            // reset after both are down.
            SND_fn_bUnloadProject();
            SND_fn_vDesInitSound3D();
        }
        snd::ResetMapsForTests();
        snd::ResetLocksForTests();
        plat::audio::UseSteppedClock(false);
        snd::SetTimerCounter(nullptr, 0);
    }
    // Half 0 is the plain one, half 1 the localised one. The reference is to the live record, so
    // each call sees the current state.
    static const SND_tdst_MapSlot& Slot(bool fix = false, bool localised = false) {
        return snd::MapRecord(fix).ast_Half[localised ? 1 : 0];
    }
    // Takes the bare index as the id of a resource in the plain half of the current map. The
    // result is dereferenced unchecked, so that map has to be loaded.
    static SND_tdst_BinRes& Res(uint32_t index) { return *SND_fn_pGetMapRes(static_cast<int32_t>(index)); }
    static SND_tdhInstance Send(uint32_t editor_id) {
        auto* e = static_cast<SND_tdst_BinEvent*>(plat::FromEngineAddress(SND_fn_hGetSoundEventHandleFromEditorId(editor_id)));
        // An editor id that is not found gives the same value as a refused play, so a test
        // comparing with SND_C_NO_INSTANCE covers both.
        return e ? SND_fn_hSendEvent(-1, 0, e, 0) : SND_C_NO_INSTANCE;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // One round is 10 ms: 65536 / 100 gives 655 ticks, so Frames(5) moves the counter by
            // 3275. The ticks move first, so the timers run by SND_fn_vSynchroTool see the new
            // time before the audio step and the synchronisation.
            g_ticks += 65536 / 100;
            SND_fn_vSynchroTool();
            plat::audio::Step(441);
            SynchroSound();
        }
    }

    soundtest::SoundFolder folder_;
    soundtest::ErrorLog log_;
    bool started_ = false;
};

TEST_F(Maps, AMapLoadsItsEventsResourcesAndSubMapFix) {
    Start(PlainFile());
    ASSERT_TRUE(SND_fn_bLoadMapByName("harbour", nullptr, 0, nullptr, 0));  // names compare without case
    EXPECT_TRUE(snd::MapRecord(false).ulLoaded);
    EXPECT_STREQ(snd::MapRecord(false).szName, "Harbour");
    EXPECT_EQ(Slot().lMapId, 1);
    // The SubMap fix has its own flag and comes with the map; lSubMapId names just the
    // exchangeable SubMap and stays empty here.
    EXPECT_EQ(Slot().ulSubMapFixLoaded, 1u);
    EXPECT_EQ(Slot().lSubMapId, SND_C_MAP_NONE);
    // The silence lives with the map; the samples wait for their SubMap.
    EXPECT_NE(Res(kSilence).ulLoaded, 0u);
    EXPECT_EQ(Res(kHard).ulLoaded, 0u);
    EXPECT_EQ(Res(kSoft).ulLoaded, 0u);
    const SND_tdhInstance h = Send(kSilenceEvent);
    ASSERT_NE(h, SND_C_NO_INSTANCE);
    Frames(5);
    EXPECT_TRUE(SND_fn_bIsInstancePlaying(h));
    // Ids of a half that holds nothing give nothing.
    EXPECT_EQ(SND_fn_pGetMapRes(static_cast<int32_t>(MapItemId(0, true, false))), nullptr);
    // Index 9 lies past Harbour's four resources, and the next line asks for the localised half,
    // which this project lacks.
    EXPECT_EQ(SND_fn_pGetMapRes(static_cast<int32_t>(MapItemId(9, false, false))), nullptr);
    EXPECT_EQ(SND_fn_pGetMapEvent(static_cast<int32_t>(MapItemId(0, false, true))), nullptr);
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Cannot find block event."));
}

TEST_F(Maps, ASubMapWithTwoSubBlocksOpensTheFileOnceAndKeepsKindsZeroAndOne) {
    Start(PlainFile());
    ASSERT_TRUE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
    // The counters keep running from earlier loads, so the test compares differences and not
    // absolute values.
    const uint32_t opens = snd::MapsFileOpens(), closes = snd::MapsFileCloses();
    ASSERT_TRUE(SND_fn_bChangeSubMap(kTones));
    // One open for both sub-blocks, matched by one close.
    EXPECT_EQ(snd::MapsFileOpens(), opens + 1);
    EXPECT_EQ(snd::MapsFileCloses(), closes + 1);
    EXPECT_EQ(Slot().lSubMapId, kTones);
    ASSERT_EQ(Slot().ulSubBlockCount, 2u);
    EXPECT_EQ(Slot().pSubBlocks[0].lKind, 0);
    EXPECT_NE(Slot().pSubBlocks[0].ulMemory, 0u);
    EXPECT_EQ(Slot().pSubBlocks[1].lKind, 1);
    EXPECT_NE(Slot().pSubBlocks[1].ulMemory, 0u);
    // Both samples count as loaded, although an empty reference stands between them.
    EXPECT_NE(Res(kHard).ulLoaded, 0u);
    EXPECT_NE(Res(kSoft).ulLoaded, 0u);
    const SND_tdhInstance h = Send(kToneEvent);
    EXPECT_NE(h, SND_C_NO_INSTANCE);
    Frames(3);
    // Changing to the SubMap that is loaded reads nothing.
    EXPECT_TRUE(SND_fn_bChangeSubMap(kTones));
    EXPECT_EQ(snd::MapsFileOpens(), opens + 1);
    // The copied kind's memory goes once its sample has taken the data.
    ASSERT_TRUE(SND_fn_bChangeSubMap(kCopied));
    // Changing to another SubMap unloads the samples of the one before it, without a separate
    // unload call.
    EXPECT_EQ(Res(kHard).ulLoaded, 0u);
    // The sample stays loaded while its sub-block memory below is 0: it plays from its own copy.
    EXPECT_NE(Res(kPaired).ulLoaded, 0u);
    ASSERT_EQ(Slot().ulSubBlockCount, 1u);
    EXPECT_EQ(Slot().pSubBlocks[0].ulMemory, 0u);
    // -2 unloads the current SubMap and reports false.
    EXPECT_FALSE(SND_fn_bChangeSubMap(SND_C_MAP_NONE));
    EXPECT_EQ(Slot().lSubMapId, SND_C_MAP_NONE);
    // The sample goes with its SubMap even though the block it came from was freed earlier.
    EXPECT_EQ(Res(kPaired).ulLoaded, 0u);
    EXPECT_EQ(Slot().ulSubBlockCount, 0u);
}

// RUXA_ChangeSubMap adds the sound switch in front of the engine's own change. With the switch off
// the slot must stay untouched; with it on, a failure of the change below has to come through as
// false.
TEST_F(Maps, TheSoundLayerChangesSubMapsOnlyWithSoundOn) {
    Start(PlainFile());
    ASSERT_TRUE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
    EXPECT_FALSE(RUXA_ChangeSubMap(kTones));
    EXPECT_EQ(Slot().lSubMapId, SND_C_MAP_NONE);
    RUXA_gb_SoundOn = 1;
    EXPECT_TRUE(RUXA_ChangeSubMap(kTones));
    EXPECT_EQ(Slot().lSubMapId, kTones);
    EXPECT_FALSE(RUXA_ChangeSubMap(kMissingKind));
    // The switch is global, so it is put back for the tests that follow.
    RUXA_gb_SoundOn = 0;
}

TEST_F(Maps, ASubMapWithoutItsSamplesKindFailsAndFreesItsBlocks) {
    Start(PlainFile());
    ASSERT_TRUE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
    // The reference names kHard, which needs kind 0, but the SubMap brings kind 1 alone. The
    // failed load must undo what it read: no SubMap id, no block list and a count of zero.
    EXPECT_FALSE(SND_fn_bChangeSubMap(kMissingKind));
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Cannot find SubBlock in SubMap list."));
    EXPECT_EQ(Slot().lSubMapId, SND_C_MAP_NONE);
    EXPECT_EQ(Slot().pSubBlocks, nullptr);
    EXPECT_EQ(Slot().ulSubBlockCount, 0u);
    // The map is still whole: another SubMap loads.
    EXPECT_TRUE(SND_fn_bChangeSubMap(kTones));
}

TEST_F(Maps, UnloadingASubMapWhoseSampleIsNotLoadedReportsItAndStillUnloads) {
    Start(PlainFile());
    ASSERT_TRUE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
    ASSERT_TRUE(SND_fn_bChangeSubMap(kTones));
    // Unloads the sample behind the SubMap's back, so the SubMap finds it already gone when its
    // own turn comes. Resource 2 in the message is kSoft.
    SND_fn_vUnLoadResBinarySnd(&Res(kSoft));
    // False reports the one sample that failed; it does not mean the SubMap is still there, as the
    // slot is empty afterwards.
    EXPECT_FALSE(SND_fn_bUnloadSubMapById(kTones, false));
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Can't unload resource 2 from 1 group which is not loaded."));
    EXPECT_EQ(Slot().lSubMapId, SND_C_MAP_NONE);
    // The other sample is released all the same, so one failure does not end the unload halfway.
    EXPECT_EQ(Res(kHard).ulLoaded, 0u);
    EXPECT_EQ(Slot().pSubBlocks, nullptr);
    // The refusals of the SubMap unload.
    struct Case {
        int32_t id;
        const char* text;
    };
    // Both cases run with no SubMap loaded. The id is tested first: SND_C_MAP_NONE is called
    // invalid, while the valid kTones gets as far as the empty slot.
    const Case cases[] = {
        {SND_C_MAP_NONE, "ERROR: Can't unload SubMap, SubMap Id specified is invalid."},
        {kTones, "ERROR: Can't unload SubMap, there's no SubMap currently loaded."},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(SND_fn_bUnloadSubMapData(c.id, false, false)) << c.id;
        EXPECT_TRUE(log_.Has(SND_ERR_WARNING, c.text)) << c.text;
    }
    // The last two refusals need a loaded SubMap: one names a different id, the other the SubMap
    // fix, which has to outlast the SubMap loaded on top of it.
    ASSERT_TRUE(SND_fn_bChangeSubMap(kTones));
    EXPECT_FALSE(SND_fn_bUnloadSubMapData(kCopied, false, false));
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Can't unload SubMap, another SubMap is loaded."));
    EXPECT_FALSE(SND_fn_bUnloadSubMapData(SND_C_SUBMAP_FIX, false, false));
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Can't unload SubMapFix because another SubMap is loaded."));
}

TEST_F(Maps, AnotherMapReplacesTheLoadedOneAndTheFixStaysAcross) {
    Start(PlainFile());
    // The fix has to be loaded first, because it is refused once a map is there, as the end of
    // this test shows.
    ASSERT_TRUE(SND_fn_bLoadMapByName("Fix", nullptr, 0, nullptr, 0));
    EXPECT_EQ(Slot(true).lMapId, 3);
    ASSERT_TRUE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
    ASSERT_TRUE(SND_fn_bChangeSubMap(kTones));
    // One sound from the fix and one from the map, to tell afterwards which of them the change of
    // map stopped.
    const SND_tdhInstance fix_sound = Send(kFixEvent);
    const SND_tdhInstance map_sound = Send(kSilenceEvent);
    ASSERT_NE(fix_sound, SND_C_NO_INSTANCE);
    ASSERT_NE(map_sound, SND_C_NO_INSTANCE);
    Frames(2);
    // Loading the loaded map again does nothing.
    const uint32_t opens = snd::MapsFileOpens();
    // The name differs in case, yet it is recognised as the loaded map: the file is not opened and
    // the SubMap stays.
    EXPECT_TRUE(SND_fn_bLoadMapByName("HARBOUR", nullptr, 0, nullptr, 0));
    EXPECT_EQ(snd::MapsFileOpens(), opens);
    EXPECT_EQ(Slot().lSubMapId, kTones);
    // Another map: the first one's sounds stop and it goes, SubMaps and all.
    ASSERT_TRUE(SND_fn_bLoadMapByName("Quay", nullptr, 0, nullptr, 0));
    Frames(2);
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(map_sound));
    EXPECT_TRUE(SND_fn_bIsInstancePlaying(fix_sound));
    EXPECT_EQ(Slot().lMapId, 2);
    EXPECT_EQ(Slot().lSubMapId, SND_C_MAP_NONE);
    EXPECT_STREQ(snd::MapRecord(false).szName, "Quay");
    // A handle of 0 means that no loaded map holds the event.
    EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(kSilenceEvent), 0u);
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(kQuayEvent), 0u);
    // The fix: a second load is a success, unloading it waits for the map.
    EXPECT_TRUE(SND_fn_bLoadMapByName("fix", nullptr, 0, nullptr, 0));
    EXPECT_FALSE(SND_fn_bUnloadMapFix(false));
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Cannot unload Map Fix, Current Map must be unloaded first."));
    // The order is forced: the fix can be unloaded once the current map is gone, so the same call
    // that failed above now succeeds.
    EXPECT_TRUE(SND_fn_bUnloadCurrentMap());
    EXPECT_FALSE(snd::MapRecord(false).ulLoaded);
    EXPECT_TRUE(SND_fn_bUnloadMapFix(false));
    EXPECT_EQ(Slot(true).lMapId, SND_C_MAP_NONE);
    EXPECT_EQ(Slot(true).pBlock, nullptr);
    // No frame runs between the unload and this check, so the fix's sound must already have
    // stopped when the unload returns.
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(fix_sound));
    // A map fix cannot come while a map is loaded.
    ASSERT_TRUE(SND_fn_bLoadMapByName("Quay", nullptr, 0, nullptr, 0));
    EXPECT_FALSE(SND_fn_bLoadMapByName("Fix", nullptr, 0, nullptr, 0));
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Cannot load Map Fix, another Map is already loaded."));
    EXPECT_FALSE(SND_fn_bLoadMapByName("Nowhere", nullptr, 0, nullptr, 0));
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Cannot load map, can't find map in Maps BigFile."));
    // Neither refused load has disturbed Quay, which is still the current map.
    EXPECT_EQ(Slot().lMapId, 2);
}

TEST_F(Maps, OperationsBeforeMapModeAreRefused) {
    Start(PlainFile());
    // Leaves the engine running but takes map mode away, which is the state the refusals below
    // need.
    ASSERT_TRUE(SND_fn_bUnloadProject());
    EXPECT_FALSE(snd::MapModeInitialised());
    EXPECT_FALSE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Project has not been initialized yet."));
    EXPECT_FALSE(SND_fn_bUnloadProjectMaps());
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Cannot unload project, project has not been initialized yet."));
    // This refusal comes from the absence of a map, so its message differs from the two about the
    // project.
    EXPECT_FALSE(SND_fn_bChangeSubMap(kTones));
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "No map is currenlty loaded; cannot change SubMap."));
    started_ = true;
    // Loads the project again so that TearDown has one to unload.
    ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
}

TEST_F(Maps, TheProjectUnloadTakesTheMapAndTheFix) {
    Start(PlainFile());
    ASSERT_TRUE(SND_fn_bLoadMapByName("Fix", nullptr, 0, nullptr, 0));
    ASSERT_TRUE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
    ASSERT_TRUE(SND_fn_bChangeSubMap(kTones));
    // A single call clears both records, although unloading the fix on its own is refused while a
    // map is loaded.
    EXPECT_TRUE(SND_fn_bUnloadProject());
    for (bool fix : {false, true}) {
        EXPECT_FALSE(snd::MapRecord(fix).ulLoaded) << fix;
        EXPECT_EQ(Slot(fix).lMapId, SND_C_MAP_NONE) << fix;
        EXPECT_EQ(Slot(fix).pBlock, nullptr) << fix;
        EXPECT_EQ(Slot(fix).pResources, nullptr) << fix;
        EXPECT_EQ(Slot(fix).pSubBlocks, nullptr) << fix;
    }
    ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
}

// Damaged files: the map does not load, says why, and leaves its slot empty.
TEST_F(Maps, ADamagedMapsFileFailsTheLoadAndLeavesTheSlot) {
    // Each case overwrites part of a sound file and names the message expected. The code defaults
    // to the damaged file error; the last case asks for a warning, because there the SubMap fix is
    // merely not found.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* text;
        int32_t code = SND_ERR_DAMAGED_FILE;
    };
    // The case of the name without end damages descriptor 1, which is Quay, and still Harbour must
    // not load: the descriptors are checked together before a map is picked. Its 36 bytes from
    // offset 16 fill the 52-byte descriptor to the end, leaving no terminator.
    const Case cases[] = {
        {"version", [](std::vector<uint8_t>& f) { Set(f, 0, 0x000A0003); },
         "ERROR: Invalid Maps BigFile version number."},
        {"descriptor count", [](std::vector<uint8_t>& f) { Set(f, 8, 0x10000000); }, "ERROR: Maps file is corrupted."},
        {"name without end", [](std::vector<uint8_t>& f) { std::fill_n(&f[Descriptor(f, 1) + 16], 36, 'Q'); },
         "ERROR: Maps file is corrupted."},
        {"block past the file", [](std::vector<uint8_t>& f) { Set(f, Descriptor(f, 0) + 12, 0x7FFFFFF0); },
         "ERROR: Maps file is corrupted."},
        {"events past the block", [](std::vector<uint8_t>& f) { Set(f, Block(f, 0) + 8, 0x01000000); },
         "ERROR: Maps file is corrupted."},
        {"stored records past the block", [](std::vector<uint8_t>& f) { Set(f, Block(f, 0) + 12, 0xFFFFFF00); },
         "ERROR: Maps file is corrupted."},
        {"data area past the block", [](std::vector<uint8_t>& f) { Set(f, Block(f, 0) + 32, 0x00100000); },
         "ERROR: Maps file is corrupted."},
        {"SubMap references past the block",
         [](std::vector<uint8_t>& f) { Set(f, SubMapRecord(f, 0, 1) + 8, 0x00800000); },
         "ERROR: Maps file is corrupted."},
        {"sub-block stored above its memory",
         [](std::vector<uint8_t>& f) {
             // Word 12 of the SubMap record leads to its sub-block descriptors and counts from the
             // start of the SubMap records, not from the block.
             const size_t d = Block(f, 0) + Get(f, Block(f, 0) + 20) + Get(f, SubMapRecord(f, 0, 1) + 12);
             // Makes the memory size one byte smaller than the stored size, the smallest step that
             // breaks the rule.
             Set(f, d + 4, Get(f, d + 8) - 1);
         },
         "ERROR: Maps file is corrupted."},
        {"SubMap records over the header", [](std::vector<uint8_t>& f) { Set(f, Block(f, 0) + 20, 0); },
         "ERROR: Maps file is corrupted."},
        {"events over the SubMap records",
         [](std::vector<uint8_t>& f) { Set(f, Block(f, 0) + 4, Get(f, Block(f, 0) + 20) - 40); },
         "ERROR: Maps file is corrupted."},
        {"no SubMap fix", [](std::vector<uint8_t>& f) { Set(f, SubMapRecord(f, 0, 0), 9); }, "ERROR: Cannot find SubMap.",
         SND_ERR_WARNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so the damage of one does not add to the next.
        std::vector<uint8_t> file = PlainFile();
        c.damage(file);
        // The fixture is cycled by hand to give every file a new engine. On the first pass nothing
        // has been started, and started_ keeps TearDown from unloading or stopping anything.
        TearDown();
        folder_.Reset();
        // Several cases expect the same text, so an entry left from the case before would satisfy
        // the check.
        log_.entries.clear();
        Start(file);
        EXPECT_FALSE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
        EXPECT_TRUE(log_.Has(c.code, c.text));
        // A failed load must look like no load at all: no flag, no id, no block or resources, and
        // no event to be found.
        EXPECT_FALSE(snd::MapRecord(false).ulLoaded);
        EXPECT_EQ(Slot().lMapId, SND_C_MAP_NONE);
        EXPECT_EQ(Slot().pBlock, nullptr);
        EXPECT_EQ(Slot().pResources, nullptr);
        EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(kSilenceEvent), 0u);
    }
}

// These faults lie in the data a SubMap reads later, so the map itself loads and the error appears
// at the change of SubMap.
TEST_F(Maps, ASubBlockBeyondTheFileFailsItsSubMapOnly) {
    struct Case {
        const char* what;
        uint32_t word;  // of the tones SubMap's second sub-block descriptor
        uint32_t value;
    };
    const Case cases[] = {
        {"stored bytes past the file", 12, 0},  // the value: the file's size - 10
        {"memory larger than the file", 4, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = PlainFile();
        const size_t d = Block(file, 0) + Get(file, Block(file, 0) + 20) + Get(file, SubMapRecord(file, 0, 1) + 12);
        // Sub-block descriptors are 16 bytes, so d + 16 is the second one, of kind 1. A value of 0
        // in the table is replaced by one that depends on the size of the file just built.
        Set(file, d + 16 + c.word, c.value ? c.value : static_cast<uint32_t>(file.size()) - 10);
        TearDown();
        folder_.Reset();
        log_.entries.clear();
        Start(file);
        ASSERT_TRUE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
        EXPECT_FALSE(SND_fn_bChangeSubMap(kTones));
        EXPECT_TRUE(log_.Has(SND_ERR_DAMAGED_FILE, "ERROR: Maps file is corrupted."));
        EXPECT_EQ(Slot().lSubMapId, SND_C_MAP_NONE);
        EXPECT_EQ(Slot().pSubBlocks, nullptr);
        // The first sub-block is intact, yet its sample is not left loaded: a SubMap loads
        // completely or not at all.
        EXPECT_EQ(Res(kHard).ulLoaded, 0u);
        // Equal totals show that the failing path closed the file as well.
        EXPECT_EQ(snd::MapsFileOpens(), snd::MapsFileCloses());
        // The undamaged SubMap still loads, so the failure has not spoiled the map.
        EXPECT_TRUE(SND_fn_bChangeSubMap(kCopied));
    }
}

// ------------------------------------------------------------------ localised maps

std::vector<uint8_t> LocalFile(uint32_t base, uint32_t extra_events) {
    // The fix's event sits 0x10 above the base: LocalFile(0x500, 0) holds 0x500 for Harbour and
    // 0x510 for Fix. Fewer than 16 extra events keep the two ranges apart.
    SoundMaps maps;
    maps.maps = {LocalHalf("Harbour", false, base, extra_events), LocalHalf("Fix", true, base + 0x10, 0)};
    return qartools::BuildSoundMaps(maps);
}

TEST_F(Maps, ALanguageChangeReloadsTheLocalisedHalves) {
    // The French maps are larger: their blocks cannot reuse the English ones.
    Start(PlainFile(), true, LocalFile(0x500, 0), LocalFile(0x600, 2));
    // Fix, map and SubMap are all loaded before the change, so the reload has to bring back each
    // of them in both halves.
    ASSERT_TRUE(SND_fn_bLoadMapByName("Fix", nullptr, 0, nullptr, 0));
    ASSERT_TRUE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
    ASSERT_TRUE(SND_fn_bChangeSubMap(kTones));
    // One load by name filled both halves, and the one SubMap change reached the localised half
    // too.
    EXPECT_EQ(Slot(false, true).lMapId, 1);
    EXPECT_EQ(Slot(false, true).lSubMapId, kTones);
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x500), 0u);
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x510), 0u);
    const SND_tdhInstance english = Send(0x500);
    ASSERT_NE(english, SND_C_NO_INSTANCE);
    Frames(2);
    // Kept to show below that the plain half returns to the same address.
    const uint8_t* plain_block = Slot().pBlock;
    SND_fn_vSetCurrentLanguage("french");
    Frames(2);
    // The English sound has to end, as the data it plays from goes away with its half.
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(english));
    EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(0x500), 0u);
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x600), 0u);
    // The last of the two extra events, which exists in the French file alone; finding it shows
    // that the larger half was read whole.
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x602), 0u);
    EXPECT_NE(SND_fn_hGetSoundEventHandleFromEditorId(0x610), 0u);
    // The plain half came back in its own block, the SubMap with it.
    EXPECT_EQ(Slot().pBlock, plain_block);
    EXPECT_EQ(Slot().lSubMapId, kTones);
    EXPECT_EQ(Slot(false, true).lSubMapId, kTones);
    EXPECT_TRUE(snd::MapRecord(false).ulLoaded);
    EXPECT_TRUE(snd::MapRecord(true).ulLoaded);
    // Being found is not enough: the new half's resource must be loaded for the event to play.
    EXPECT_NE(Send(0x602), SND_C_NO_INSTANCE);
    // The same language again reads nothing.
    const uint32_t opens = snd::MapsFileOpens();
    SND_fn_vSetCurrentLanguage("french");
    EXPECT_EQ(snd::MapsFileOpens(), opens);
}

TEST_F(Maps, ALocalisedProjectNeedsBothHalves) {
    SoundMaps english;
    // The same file serves for both languages, so neither of them offers a localised Harbour.
    english.maps = {LocalHalf("Fix", true, 0x510, 0)};  // no localised "Harbour"
    Start(PlainFile(), true, qartools::BuildSoundMaps(english), qartools::BuildSoundMaps(english));
    EXPECT_FALSE(SND_fn_bLoadMapByName("Harbour", nullptr, 0, nullptr, 0));
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "ERROR: Cannot load map, can't find map in localised Maps BigFile."));
    // The plain file does hold Harbour, but without its localised partner nothing of it stays
    // loaded.
    EXPECT_EQ(Slot().lMapId, SND_C_MAP_NONE);
    // The fix has both halves and loads, so the refusal concerned that one map and not the
    // project.
    EXPECT_TRUE(SND_fn_bLoadMapByName("Fix", nullptr, 0, nullptr, 0));
    EXPECT_EQ(Slot(true, true).lMapId, 3);
}

}  // namespace
