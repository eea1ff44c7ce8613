// Procedural textures (ripple, diffusion) and animated textures, driven as
// the frame step drives them, with the recording driver as the display.
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>
#include <vector>

#include "Extern/Base/common/src/base/memory/packedallocator.h"
#include "Extern/Base/common/src/base/memory/poolallocator.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Source/PCGraphics/PCDraw.h"
#include "TextureFixture.h"
#include "fixtures/TestSupport.h"

namespace texturetest {
namespace {

class ProceduralTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        TEX_ProcInitKinds();
        TEX_gst_Ripple = TEX_tdst_RippleGlobals{};
        TEX_AnimatedResetClock();
        MATH_srand(1);
    }
    void TearDown() override {
        TEX_ProcFreeForDisplay(Display());
        TextureTest::TearDown();
    }

    // A list entry uploaded at w x h, as the world texture pass leaves it.
    int16_t Entry(BIG_KEY key, uint16_t w, uint16_t h) {
        const int16_t index = TEX_AddTexture(key, 0, 0);
        TEX_AddRef(index);
        TextureListEntry* e = TEX_GetTexture(index);
        e->w_Palette = static_cast<int16_t>(w);
        e->w_Linked = static_cast<int16_t>(h);
        return index;
    }

    // A registered procedural texture of a kind, with its pixel buffer.
    ProceduralTexture* Procedural(uint16_t kind, uint16_t w, uint16_t h) {
        const int16_t index = Entry(0x25000000u + TEX_ProcCount(), w, h);
        TEX_ProcAdd(index, kind, 0, TEX_ProcKindCreate(kind, nullptr, 0, w, h));
        TEX_ProcCreateResources(Display());
        return TEX_ProcFind(index);
    }

    static std::vector<const testsupport::DriverCall*> Requests(uint32_t id) {
        std::vector<const testsupport::DriverCall*> out;
        for (const auto& c : Calls()) {
            if (c.slot == 11 && c.args.at(0) == id) out.push_back(&c);
        }
        return out;
    }
};

TEST_F(ProceduralTest, FirstRippleStepDropsBlocksWhereTheClassicSequencePutsThem) {
    ProceduralTexture* t = Procedural(1, 16, 16);
    auto* s = static_cast<TEX_tdst_RippleState*>(t->p_State);
    TEX_RippleStep(t);
    // Seed 1 gives 41, 18467, 6334, 26500, 19169, 15724, 11478: c = 41;
    // random drops at (7, 10) and (8, 5); both wanderers stay at (0, 0) and
    // their blocks add up.
    std::vector<int16_t> want(16 * 16, 0);
    auto block = [&](int x, int y, int16_t v) {
        for (int dy = 1; dy <= 2; ++dy)
            for (int dx = 0; dx <= 1; ++dx) want[(y + dy) * 16 + x + dx] += v;
    };
    block(7, 10, 39);
    block(8, 5, 39);
    block(0, 0, 39);
    block(0, 0, 39);
    EXPECT_EQ(std::vector<int16_t>(s->pw_Current, s->pw_Current + 256), want);
    EXPECT_EQ(std::vector<int16_t>(s->pw_Previous, s->pw_Previous + 256), want);
    EXPECT_EQ(MATH_rand(), 29358);  // exactly seven draws were taken
}

TEST_F(ProceduralTest, EighthRippleStepAdds199ToEachDrop) {
    ProceduralTexture* t = Procedural(1, 32, 32);
    auto* s = static_cast<TEX_tdst_RippleState*>(t->p_State);
    for (int i = 0; i < 7; ++i) TEX_RippleStep(t);
    std::fill(s->pw_Current, s->pw_Current + 32 * 32, int16_t{0});
    TEX_RippleStep(t);
    EXPECT_EQ(std::accumulate(s->pw_Current, s->pw_Current + 32 * 32, 0), 4 * 4 * 199);
    EXPECT_EQ(TEX_gst_Ripple.ul_Step, 8u);
}

TEST_F(ProceduralTest, FlatRippleFieldIsColour128Everywhere) {
    ProceduralTexture* t = Procedural(1, 16, 8);
    EXPECT_EQ(TEX_RippleUpdate(t), 1);
    EXPECT_EQ(TEX_RippleColor(128), 0u);  // alpha 0, black
    for (uint32_t i = 0; i < 16 * 8; ++i) ASSERT_EQ(t->pul_Pixels[i], 0u) << i;
}

TEST_F(ProceduralTest, RippleSpreadsADropToItsNeighbours) {
    ProceduralTexture* t = Procedural(1, 8, 8);
    auto* s = static_cast<TEX_tdst_RippleState*>(t->p_State);
    s->pw_Previous[3 * 8 + 3] = 1000;
    TEX_RippleUpdate(t);
    // (1000 / 2) - (500 >> 8) = 499, then less its 64th part.
    const int16_t* written = s->pw_Previous;  // exchanged: the written field is now the previous one
    EXPECT_EQ(written[2 * 8 + 3], 499 - (499 >> 6));
    EXPECT_EQ(written[3 * 8 + 2], 499 - (499 >> 6));
    EXPECT_EQ(written[3 * 8 + 3], 0);
    // The field that was read gives the slopes: (1000 - 1000 / 64 - 0) >> 6 = 15.
    EXPECT_EQ(t->pul_Pixels[3 * 8 + 3], TEX_RippleColor(128 + 15));
    EXPECT_EQ(t->pul_Pixels[3 * 8 + 2], TEX_RippleColor(128 - 16));  // (0 - 985) >> 6
}

TEST_F(ProceduralTest, SmallRippleTexturePlacesNoRandomDropsAndKeepsWanderersInside) {
    for (uint16_t side : {2, 5, 8}) {
        ProceduralTexture* t = Procedural(1, side, static_cast<uint16_t>(side + 1));
        auto* s = static_cast<TEX_tdst_RippleState*>(t->p_State);
        TEX_gst_Ripple = TEX_tdst_RippleGlobals{};
        TEX_gst_Ripple.af_X[0] = TEX_gst_Ripple.af_X[1] = 1000.0f;  // far outside: clamped in
        MATH_srand(1);
        TEX_RippleStep(t);
        // c and the two headings only: the fourth value of the sequence comes next.
        EXPECT_EQ(MATH_rand(), 26500) << side;
        const int cells = side * (side + 1);
        EXPECT_EQ(std::accumulate(s->pw_Current, s->pw_Current + cells, 0), 2 * 4 * 39) << side;
        for (int i = 0; i < 20; ++i) {
            TEX_RippleStep(t);
            TEX_RippleUpdate(t);
        }
    }
}

TEST_F(ProceduralTest, RippleColourTable) {
    const struct {
        uint32_t n, color;
    } cases[] = {{0, 0x00000000}, {32, 0xFF000000}, {96, 0xFF000000}, {128, 0}, {160, 0xFF808080}, {224, 0xFF808080}};
    for (const auto& c : cases) EXPECT_EQ(TEX_RippleColor(c.n), c.color) << c.n;
}

TEST_F(ProceduralTest, DiffusionColourTable) {
    const struct {
        uint32_t n, color;
    } cases[] = {{0, 0}, {10, 0x28282800}, {63, 0xFCFCFC00}, {64, 0xFFFFFF00}, {70, 0xFFFFFF18},
                 {150, 0xFFFFFFFF}, {192, 0xFCFCFCFC}, {200, 0xDCDCDCDC}, {255, 0}};
    for (const auto& c : cases) EXPECT_EQ(TEX_DiffusionColor(c.n), c.color) << c.n;
}

TEST_F(ProceduralTest, DiffusionModeZeroSpreadsTwoRowsDownAndShowsTheImageItRead) {
    ProceduralTexture* t = Procedural(2, 4, 5);
    auto* s = static_cast<TEX_tdst_DiffusionState*>(t->p_State);
    EXPECT_EQ(s->ul_Mode, 0u);  // no operation sets it
    const uint8_t image[20] = {0, 16, 32, 0, 8, 64, 128, 4, 0, 32, 16, 0};
    std::memcpy(s->puc_Source, image, 20);
    uint8_t* read = s->puc_Source;
    EXPECT_EQ(TEX_DiffusionUpdate(t), 1);
    // (16 + 32 + 8 + 128) >> 2 = 46, less 46 >> 4: 44; (32 + 16 + 64 + 4) >> 2 = 29, less 1: 28.
    std::vector<uint8_t> want(20, 0);
    want[3 * 4 + 1] = 44;
    want[3 * 4 + 2] = 28;
    EXPECT_EQ(std::vector<uint8_t>(s->puc_Source, s->puc_Source + 20), want);
    EXPECT_EQ(s->puc_Target, read);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(t->pul_Pixels[i], TEX_DiffusionColor(image[i])) << i;
}

TEST_F(ProceduralTest, DiffusionModeOneRisesInPlace) {
    ProceduralTexture* t = Procedural(2, 3, 4);
    auto* s = static_cast<TEX_tdst_DiffusionState*>(t->p_State);
    s->ul_Mode = 1;
    const uint8_t image[12] = {4, 8, 12, 16, 20, 24};
    std::memcpy(s->puc_Source, image, 12);
    TEX_DiffusionUpdate(t);
    const std::vector<uint8_t> want = {4, 8, 12, 16, 20, 24, 13, 17, 14, 10, 5, 6};
    EXPECT_EQ(std::vector<uint8_t>(s->puc_Source, s->puc_Source + 12), want);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(t->pul_Pixels[i], TEX_DiffusionColor(want[i])) << i;

    s->ul_Mode = 7;  // any other mode holds the image
    TEX_DiffusionUpdate(t);
    EXPECT_EQ(std::vector<uint8_t>(s->puc_Source, s->puc_Source + 12), want);
}

TEST_F(ProceduralTest, KindZeroHasNoStateAndNeverAsksForAnUpload) {
    EXPECT_EQ(TEX_ProcKindCreate(0, nullptr, 0, 16, 16), 0u);
    ProceduralTexture* t = Procedural(0, 16, 16);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->p_State, nullptr);
    for (int i = 0; i < 3; ++i) TEX_ProcUpdateAll(Display());
    EXPECT_TRUE(Requests(TEX_C_RequestProcUpload).empty());
}

TEST_F(ProceduralTest, ChangedTextureSendsRequest12AndThePcRendererWarns) {
    ProceduralTexture* t = Procedural(1, 16, 16);
    // The request slot of the PC renderer, watched: it cannot show the
    // pixels and says so on the debugger output.
    static TEX_tdst_ProcUpload seen;
    static int requests;
    seen = {};
    requests = 0;
    Display()->st_Driver.pfn_Request = [](uint32_t request, uintptr_t parameter) {
        if (request == TEX_C_RequestProcUpload) {
            seen = *reinterpret_cast<const TEX_tdst_ProcUpload*>(parameter);
            ++requests;
        }
        return Xbox_l_Request(request, parameter);
    };
    testsupport::TempDir dir;
    setenv("QAR_DEBUG_LOG", (dir / "debug.txt").c_str(), 1);
    TEX_ProcUpdateAll(Display());
    unsetenv("QAR_DEBUG_LOG");
    testsupport::RecordingDriver::Install(Display());
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(seen.pul_Pixels, t->pul_Pixels);
    EXPECT_EQ(seen.w_Index, t->w_Index);
    EXPECT_EQ(CurrentDisplay, Display());
    EXPECT_NE(dir.Read("debug.txt").find("WARNING: Xbox_l_Request(): Unsupported request id (0x0000000c)"),
              std::string::npos);
}

// Blocks held in the main game allocator's two parts.
uint32_t LiveBlocks() {
    return static_cast<PoolAllocator*>(GetAllocatorByKind(0))->GetTotals().uiAllocations +
           static_cast<PackedAllocator*>(GetAllocatorByKind(1))->GetStatistics().uiAllocations;
}

// The pixel buffer's owner decides what happens to it. Pixels the driver lends
// (alternative path, flagged record, request 34 answered) are never sent and
// never freed, whichever display detaches them. A record that makes its own
// buffer (the driver has none, the display takes the plain path, or the record
// is not flagged) sends every change with request 12 and gives its buffer back
// when freed, with or without a display.
TEST_F(ProceduralTest, TheBufferOwnerDecidesUploadAndFree) {
    static uint32_t lend;
    static int uploads;
    struct Case {
        const char* name;
        bool alt_path;
        uint16_t flags;
        bool driver_has;  // the driver answers request 34 with a buffer
        bool detach_display;
        bool lent;
    } cases[] = {
        {"lent by the driver", true, TEX_C_ProcDriverPixels, true, true, true},
        {"lent by the driver, freed at engine close", true, TEX_C_ProcDriverPixels, true, false, true},
        {"flagged, the driver has none", true, TEX_C_ProcDriverPixels, false, true, false},
        {"flagged, the driver has none, freed at engine close", true, TEX_C_ProcDriverPixels, false, false, false},
        {"flagged, plain path", false, TEX_C_ProcDriverPixels, true, false, false},
        {"not flagged", true, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* driver = static_cast<uint32_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), 16 * 16 * 4));
        lend = c.driver_has ? plat::ToEngineAddress(driver) : 0;
        uploads = 0;
        Display()->st_Driver.pfn_Request = [](uint32_t request, uintptr_t) -> uint32_t {
            if (request == TEX_C_RequestProcPixels) return lend;
            if (request == TEX_C_RequestProcUpload) ++uploads;
            return 0;
        };
        if (c.alt_path) Display()->aul_UploadSettings[0] |= DSP_C_Upload_AltPath;
        const int16_t index = Entry(0x25000100u + static_cast<uint32_t>(&c - cases), 16, 16);
        const uint32_t before = LiveBlocks();
        TEX_ProcAdd(index, 1, c.flags, TEX_ProcKindCreate(1, nullptr, 0, 16, 16));
        TEX_ProcCreateResources(Display());
        ProceduralTexture* t = TEX_ProcFind(index);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->pul_Pixels, nullptr);
        EXPECT_EQ(t->pul_Pixels == driver, c.lent);
        EXPECT_EQ((t->uw_Flags & TEX_C_ProcDriverPixels) != 0, c.lent) << "the flag names the owner";

        // A ripple's first update always reports a change.
        TEX_ProcUpdateAll(Display());
        EXPECT_EQ(uploads, c.lent ? 0 : 1);

        // What the record made (its list slot, its state and, unless lent,
        // its pixels) all goes back; the driver's buffer stays in use.
        TEX_ProcFreeForDisplay(c.detach_display ? Display() : nullptr);
        EXPECT_EQ(LiveBlocks(), before);
        Display()->aul_UploadSettings[0] &= ~DSP_C_Upload_AltPath;
        testsupport::RecordingDriver::Install(Display());
        FreeToOwner(driver);
    }
}

TEST_F(ProceduralTest, FreeForDisplayEmptiesTheList) {
    Procedural(1, 16, 16);
    Procedural(2, 16, 16);
    EXPECT_EQ(TEX_ProcCount(), 2u);
    TEX_ProcFreeForDisplay(Display());
    EXPECT_EQ(TEX_ProcCount(), 0u);
    EXPECT_EQ(TEX_ProcFind(0), nullptr);
}

// The free serves a display's detach and, with no display, the engine's close
// (records of a world loaded but never shown). Every state goes back; pixels
// the driver lent stay the driver's: with a display when its alternative path
// is on and the record says so, without one on the record's word alone. The
// lent buffer here lies outside the engine's memory, where a free is fatal.
TEST_F(ProceduralTest, FreeGivesBackEveryStateAndKeepsLentPixels) {
    static uint32_t destroyed;
    ProceduralKindTable[1].pfn_Destroy = [](ProceduralTexture* t) {
        ++destroyed;
        TEX_ProcFreeBuffers(t);
    };
    struct Case {
        const char* name;
        bool display, alt_path;
        uint16_t flags;
        bool lent;
    } cases[] = {
        {"display, alternative path, lent", true, true, TEX_C_ProcDriverPixels, true},
        {"display, alternative path, own", true, true, 0, false},
        {"display, plain path, flagged", true, false, TEX_C_ProcDriverPixels, false},
        {"no display, lent", false, false, TEX_C_ProcDriverPixels, true},
        {"no display, own", false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        destroyed = 0;
        std::vector<uint32_t> driver(16 * 16, 0xA5A5A5A5u);
        for (uint32_t i = 0; i < 2; ++i) {
            const int16_t index = Entry(0x25000200u + i, 16, 16);
            TEX_ProcAdd(index, 1, c.flags, TEX_ProcKindCreate(1, nullptr, 0, 16, 16));
        }
        TEX_ProcCreateResources(nullptr);
        if (c.lent) {
            // Lent after the fact: the flag names the driver as the owner.
            ProceduralTexture* t = TEX_ProcGet(1);
            FreeToOwner(t->pul_Pixels);
            t->pul_Pixels = driver.data();
            t->uw_Flags |= TEX_C_ProcDriverPixels;
        }
        if (c.alt_path) Display()->aul_UploadSettings[0] |= DSP_C_Upload_AltPath;
        TEX_ProcFreeForDisplay(c.display ? Display() : nullptr);
        Display()->aul_UploadSettings[0] &= ~DSP_C_Upload_AltPath;
        EXPECT_EQ(destroyed, 2u);
        EXPECT_EQ(TEX_ProcCount(), 0u);
        EXPECT_EQ(driver[0], 0xA5A5A5A5u);
    }
}

// ------------------------------------------------------------------ animated textures

class AnimatedTest : public ProceduralTest {
protected:
    // Frames of the given durations, each a list entry of its own.
    TEX_tdst_AnimFrame* Frames(std::initializer_list<int16_t> durations) {
        auto* frames = static_cast<TEX_tdst_AnimFrame*>(
            zun::Allocator::MallocOrThrow(GetMainGameAllocator(), sizeof(TEX_tdst_AnimFrame) * durations.size()));
        int i = 0;
        for (int16_t d : durations) {
            const uint32_t key = 0x26000000u + next_key_++;
            frames[i++] = {key, d, Entry(key, 4, 4)};
        }
        return frames;
    }
    int16_t Shown(int16_t index) { return TEX_GetTexture(index)->w_Linked; }
    uint32_t next_key_ = 0;
};

TEST_F(AnimatedTest, TwoAndFiveTicksAtThreeTicksAFrame) {
    const int16_t index = Entry(0x26001000, 4, 4);
    TEX_tdst_AnimFrame* frames = Frames({2, 5});
    TEX_AnimatedAdd(index, 2, 0, frames);
    EXPECT_EQ(Shown(index), frames[0].w_Index);
    // Three ticks every frame (0.05 s would lose its last bit to the
    // remainder and give 2 ticks now and then).
    TIM_gf_FrameTime = 0.0501f;
    const int16_t want[] = {frames[1].w_Index, frames[1].w_Index, frames[0].w_Index};
    for (int16_t w : want) {
        TEX_AnimatedUpdateAll();
        EXPECT_EQ(Shown(index), w);
    }
    TEX_AnimatedRelease(index);
}

TEST_F(AnimatedTest, ShortFrameTimesCarryToTheNextFrame) {
    const int16_t index = Entry(0x26001000, 4, 4);
    TEX_tdst_AnimFrame* frames = Frames({0, 0});
    TEX_AnimatedAdd(index, 2, 0, frames);
    const int16_t other = Entry(0x26001001, 4, 4);
    TEX_AnimatedAdd(other, 1, 0, Frames({9}));
    TIM_gf_FrameTime = 0.05f;  // three ticks
    TEX_AnimatedUpdateAll();
    EXPECT_EQ(TEX_AnimatedFind(other)->w_TimeLeft, 6);
    TEX_AnimatedRelease(other);
    TEX_AnimatedResetClock();
    TEX_AnimatedFind(index)->uc_Current = 0;
    TEX_AnimatedFind(index)->w_TimeLeft = 0;
    TEX_GetTexture(index)->w_Linked = frames[0].w_Index;
    TIM_gf_FrameTime = 0.01f;  // 0.6 tick: none yet
    TEX_AnimatedUpdateAll();
    EXPECT_EQ(Shown(index), frames[0].w_Index);
    TEX_AnimatedUpdateAll();  // 1.2 ticks
    EXPECT_EQ(Shown(index), frames[1].w_Index);
    EXPECT_EQ(TEX_AnimatedFind(index)->uc_Current, 1);
    TEX_AnimatedRelease(index);
}

TEST_F(AnimatedTest, RecordWithoutFramesNeverChanges) {
    const int16_t index = Entry(0x26001000, 4, 4);
    TEX_AnimatedAdd(index, 3, 0, nullptr);
    EXPECT_EQ(Shown(index), -1);
    EXPECT_EQ(TEX_AnimatedFind(index)->uc_Current, 255);
    TIM_gf_FrameTime = 1.0f;
    for (int i = 0; i < 3; ++i) TEX_AnimatedUpdateAll();
    EXPECT_EQ(Shown(index), -1);
    EXPECT_EQ(TEX_AnimatedFind(index)->uc_Current, 255);
    TEX_AnimatedRelease(index);
}

TEST_F(AnimatedTest, ReleaseFreesTheRecordAndReleasesItsFrames) {
    const int16_t index = Entry(0x26001000, 4, 4);
    TEX_tdst_AnimFrame* frames = Frames({2, 5});
    const int16_t a = frames[0].w_Index, b = frames[1].w_Index;
    TEX_AnimatedAdd(index, 2, 0, frames);
    TEX_AnimatedRelease(index);
    EXPECT_EQ(TEX_AnimatedFind(index), nullptr);
    EXPECT_EQ(TEX_GetTexture(a), nullptr);
    EXPECT_EQ(TEX_GetTexture(b), nullptr);
    // The free record is taken again.
    const int16_t other = Entry(0x26002000, 4, 4);
    AnimatedTexture* again = TEX_AnimatedAdd(other, 0, 0, nullptr);
    EXPECT_EQ(TEX_AnimatedFind(other), again);
    TEX_AnimatedRelease(other);
    TEX_AnimatedRelease(-1);  // nothing
}

TEST_F(AnimatedTest, ReleasingTheListEntryReleasesTheAnimation) {
    const int16_t index = Entry(0x26001000, 4, 4);
    TEX_GetTexture(index)->uw_Flags |= TEX_C_Animated;
    TEX_tdst_AnimFrame* frames = Frames({1});
    const int16_t a = frames[0].w_Index;
    TEX_AnimatedAdd(index, 1, 0, frames);
    TEX_Release(index);
    EXPECT_EQ(TEX_AnimatedFind(index), nullptr);
    EXPECT_EQ(TEX_GetTexture(a), nullptr);
}

}  // namespace
}  // namespace texturetest
