// The harbour's tutorial hints, music trigger, warehouse side switch and
// lantern toggle in play, under the sample's input script
// (hint-lever.input): the hero walks up to the lever, near the pot beside
// it, and the lever's hint zone has the hint manager show its hint, fully
// visible an eighth of a second after it is first asked for; he walks away,
// the text fades out and the hint's count in the game state has fallen by
// one; the lever's first pull opens the sea gate, tells the music trigger,
// which starts the other music, and puts the lantern out; the second lights
// it again. The warehouse's stock shows only after the hero went in through
// its doorway. In the game run headless, the picture at the lever shows the
// hint and the capture holds the other music only after the pull.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/HintManager.h"
#include "GameScripts/GameFlow/HintManagerLayout.h"
#include "GameScripts/GameFlow/HintZones.h"
#include "GameScripts/GameFlow/SoundTriggers.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "SampleFolder.h"
#include "GameScripts/Camera/CINmodel.h"
#include "ScriptedHarbour.h"
#include "SoundBankWriter.h"
#include "fixtures/TestSupport.h"

namespace sampletest {
namespace {

// The hint the lever's zone posts while the hero faces the pot, and its
// words (the first line of the hints' bank).
constexpr int32_t kPotHint = 1;
constexpr const char* kPotWords = "Pots break: strike one with your sword.";

class SampleHints : public ScriptedHarbour {
protected:
    int32_t Requested() const { return Var<int32_t>(hm_, HintManager_mi_Requested); }
    int32_t Shown() const { return Var<int32_t>(hm_, HintManager_mi_Shown); }
    float Level() const { return Var<float>(hm_, HintManager_mf_FadeLevel); }
    static int32_t Count(int32_t n) {
        const int32_t* c = HintManager_pi_HintCount(n);
        return c ? *c : -1;
    }
    // An entry of the manager's text: its characters and its first one's alpha.
    std::string Words(int entry) const {
        TextObject2D* t = TXO_GetFromObject(hm_);
        std::string s;
        const int32_t n = t ? TXO_GetEntryCharCount(t, entry) : 0;
        for (int32_t i = 0; i < n; ++i)
            s += char(t->dst_Char[t->dst_Entry[entry].uw_First + i].ul_Word & TXO_C_Char_CodeMask);
        return s;
    }
    uint32_t Alpha(int entry) const {
        TextObject2D* t = TXO_GetFromObject(hm_);
        if (!t || TXO_GetEntryCharCount(t, entry) <= 0) return 0xFFFFFFFFu;
        return t->dst_Char[t->dst_Entry[entry].uw_First].ul_Color >> 24;
    }
    static bool Hidden(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJStatusFlagsGet_C(o) & 0x200000) != 0; }
    // Flag 0 of the text display, the screen effect that draws it.
    static bool TextShown() {
        EffectRecord** list = AI_EffectListOfId(HintManager_C_TextEffect);
        EffectRecord* e = list ? GFX_FindById(list, HintManager_C_TextEffect) : nullptr;
        return e && (e->uw_Flags & 1u);
    }

    OBJ_tdst_GameObject* hm_ = nullptr;
};

TEST_F(SampleHints, AtTheLeverItsHintShowsThenFadesAndItsCountFallsAndThePullChangesTheMusic) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hm_ = Loaded("HintManager");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* zone = Loaded("LeverHintZone");
    OBJ_tdst_GameObject* music = Loaded("HarbourMusic");
    OBJ_tdst_GameObject* lantern = Loaded("Lantern");
    ASSERT_TRUE(hm_ && hero && zone && music && lantern);
    EXPECT_FALSE(Hidden(lantern)) << "lit from the start";
    ASSERT_NE(TXO_GetFromObject(hm_), nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("hint-lever.input"));
    const int32_t before = Count(kPotHint);
    ASSERT_EQ(before, 3) << "the game state's first count";

    // Nothing is asked for on the way.
    ASSERT_TRUE(StepUntil(520, [&] { return Requested() != -1; }))
        << "no hint; the hero at " << hero->pst_Matrices[0].T.x << " " << hero->pst_Matrices[0].T.y;
    ASSERT_EQ(Requested(), kPotHint);
    EXPECT_NE(AI_EvalFunc_COLPosInBVTest_C(zone, hero), 0) << "asked for while he is at the lever";
    EXPECT_TRUE(TextShown());
    const int asked = frame_;
    // An eighth of a second of fade: 7.5 frames of 1/60 s after the old
    // text is gone, the words in, all of them at full alpha.
    ASSERT_TRUE(StepUntil(asked + 12, [&] { return Level() >= 1.0f; })) << Level();
    EXPECT_GE(frame_ - asked, 7) << "not at once";
    EXPECT_EQ(Shown(), kPotHint);
    EXPECT_EQ(Words(1), kPotWords);
    EXPECT_EQ(Words(0), kPotWords) << "the shadow";
    EXPECT_EQ(Alpha(0), 255u);
    EXPECT_EQ(Alpha(1), 255u);
    EXPECT_EQ(Count(kPotHint), before) << "not while it is asked for";
    StepTo(frame_ + 30);
    EXPECT_EQ(Requested(), kPotHint) << "still there";
    EXPECT_EQ(Level(), 1.0f);

    // He walks away: no longer asked for, its count one down, the text
    // fading out over an eighth of a second.
    ASSERT_TRUE(StepUntil(640, [&] { return Requested() == -1; }));
    EXPECT_EQ(Count(kPotHint), before - 1);
    const int left = frame_;
    ASSERT_TRUE(StepUntil(left + 12, [&] { return Level() <= 0.0f; })) << Level();
    EXPECT_GE(frame_ - left, 7) << "a fade, not a cut";
    EXPECT_EQ(Shown(), -1);
    EXPECT_EQ(Words(1), "");
    EXPECT_EQ(AI_EvalFunc_COLPosInBVTest_C(zone, hero), 0) << "he left the zone";

    // The pull: the music trigger is told and switches to the other music.
    EXPECT_EQ(Var<int32_t>(music, MusicTrigger_mb_BOn), 0);
    ASSERT_TRUE(StepUntil(700, [&] { return Var<int32_t>(music, MusicTrigger_mb_BOn) != 0; }));
    EXPECT_GE(frame_, 660) << "not before the pull";
    EXPECT_EQ(Count(kPotHint), before - 1) << "once only";
    // The same pull put the lantern out; the second lights it again.
    EXPECT_TRUE(StepUntil(frame_ + 3, [&] { return Hidden(lantern); }));
    StepTo(740);
    EXPECT_TRUE(Hidden(lantern)) << "out until the second pull";
    ASSERT_TRUE(StepUntil(800, [&] { return !Hidden(lantern); })) << "the second pull";
    EXPECT_GE(frame_, 760);
}

// At the quay's checkpoint its zone shows its own hint while the hero
// stands there, with no pot about; away from it nothing is asked for.
TEST_F(SampleHints, TheQuayCheckpointsZoneShowsItsHintWhileTheHeroStandsThere) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hm_ = Loaded("HintManager");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_TRUE(hm_ && hero);
    const auto place = [&](MATH_tdst_Vector at) {
        AI_EvalFunc_OBJPosSet_C(hero, &at);
        AI_EvalFunc_COLPrevMatrixPosSet_C(hero, &at);
    };
    StepTo(10);
    EXPECT_EQ(Requested(), -1);
    place({0.5f, -8.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 20, [&] { return Level() >= 1.0f; }));
    EXPECT_EQ(Requested(), 55);
    EXPECT_EQ(Words(1), "Fall into the sea and you come back here.");
    place({0.5f, -4.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 20, [&] { return Level() <= 0.0f; }));
    EXPECT_EQ(Requested(), -1);
}

// The warehouse's stock is hidden from the start, the hero outside; it
// shows once he leaves the doorway on the inner side, and hides again once
// he leaves it outward; passing by outside changes nothing.
TEST_F(SampleHints, TheWarehouseStockShowsOnlyAfterTheHeroWentIn) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* stock = Loaded("WarehouseStock");
    OBJ_tdst_GameObject* door = Loaded("WarehouseDoor");
    ASSERT_TRUE(hero && stock && door);
    // The warehouse's cinematic, which the doorway would start and which
    // would take the hero to his start place, stays out of this test's way.
    Cinematic_fn_RequestStop(Loaded("WarehouseCinematic"));
    StepTo(10);
    EXPECT_TRUE(Hidden(stock)) << "he starts outside";
    const auto place = [&](MATH_tdst_Vector at) {
        AI_EvalFunc_OBJPosSet_C(hero, &at);
        AI_EvalFunc_COLPrevMatrixPosSet_C(hero, &at);
        StepTo(frame_ + 3);
    };
    const MATH_tdst_Vector in_door{7.0f, 6.2f, 0.0f}, inside{7.0f, 7.6f, 0.0f}, outside{7.0f, 4.8f, 0.0f},
        beside{9.5f, 6.2f, 0.0f};
    place(in_door);
    ASSERT_NE(AI_EvalFunc_COLPosInBVTest_C(door, hero), 0);
    EXPECT_TRUE(Hidden(stock)) << "not while he is in the doorway";
    place(inside);
    EXPECT_FALSE(Hidden(stock)) << "in";
    place(beside);
    EXPECT_FALSE(Hidden(stock)) << "not through the doorway";
    place(in_door);
    place(outside);
    EXPECT_TRUE(Hidden(stock)) << "out";
}


// A picture's sharp pixels in a band of rows (x 160-400, the left half of
// the hint's line): pixels whose brightness stands far from both horizontal
// neighbours', as the edges of a text's letters and their shadow do.
int SharpPixels(const std::string& bmp, int y0, int y1) {
    uint32_t offset = 0;
    for (int i = 3; i >= 0; --i) offset = (offset << 8) | static_cast<uint8_t>(bmp[10 + size_t(i)]);
    const auto lum = [&](int x, int y) {
        const auto* p = reinterpret_cast<const uint8_t*>(bmp.data()) + offset + size_t(599 - y) * 800 * 3 + size_t(x) * 3;
        return int(p[0]) + int(p[1]) + int(p[2]);
    };
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 160; x < 400; ++x) n += std::abs(2 * lum(x, y) - lum(x - 1, y) - lum(x + 1, y)) > 150 ? 1 : 0;
    return n;
}

// The game run headless under hint-lever.input, pictures taken with the hero
// at the lever (picture 520) and after he walked off (630), its sound
// captured. The hint's line (rows 503-516 of the 800 x 600 picture, the
// text at 0.85 of the height) holds far more letter edges than the rows
// above and below it while the hint shows, and no more once it has gone;
// the other music's two notes (147 and 196 Hz) sound only after the pull
// (picture 660, 11 s into the run), and go on.
TEST(SampleHintsRun, ThePictureAtTheLeverShowsTheHintAndTheMusicChangesAfterThePull) {
    static SampleFolder game;
    ASSERT_TRUE(game.Built()) << game.output();
    for (int i = 0; i < 2; ++i) std::remove((game / ("Screenshot000" + std::to_string(i) + ".BMP")).c_str());
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "1000"},
                                 {"QAR_SCREENSHOT_AT", "520,630"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/hint-lever.input"},
                                 {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}});
    ASSERT_EQ(r.status, 0) << r.output;

    const std::string at = game.dir().Read("game/Screenshot0000.BMP");
    const std::string off = game.dir().Read("game/Screenshot0001.BMP");
    ASSERT_GE(at.size(), 54u + 800u * 600u * 3u);
    ASSERT_GE(off.size(), 54u + 800u * 600u * 3u);
    const int line = SharpPixels(at, 503, 517);
    const int around = std::max(SharpPixels(at, 470, 484), SharpPixels(at, 540, 554));
    EXPECT_GT(line, 2 * around) << "the hint's line at the lever";
    const int line_off = SharpPixels(off, 503, 517);
    const int around_off = std::max(SharpPixels(off, 470, 484), SharpPixels(off, 540, 554));
    EXPECT_LT(line_off * 4, around_off * 5) << "no line once he has gone";

    const std::string bytes = runtime.Read("run.wav");
    ASSERT_GT(bytes.size(), 44u) << "no capture";
    std::vector<int16_t> sound((bytes.size() - 44) / 2);
    std::memcpy(sound.data(), bytes.data() + 44, sound.size() * 2);
    const size_t frames = sound.size() / 2, window = 4410;
    size_t first = 0;
    while (first < frames && sound[2 * first] == 0 && sound[2 * first + 1] == 0) ++first;
    // The windows in which either note sounds clearly.
    std::vector<size_t> heard;
    for (size_t w = first; w + window <= frames; w += window)
        if (std::max(Tone(sound, w, w + window, 0, 147.0), Tone(sound, w, w + window, 0, 196.0)) > 3000.0)
            heard.push_back(w);
    ASSERT_FALSE(heard.empty()) << "the other music never heard in " << (frames - first) / 44100.0 << " s";
    EXPECT_GT(double(heard.front() - first) / 44100.0, 9.0) << "not before the pull";
    EXPECT_GT(heard.back() + 10 * window, frames) << "it goes on to the end";
    // A note a second, one after the other: most windows from the first on.
    EXPECT_GT(heard.size() * window * 10, (frames - heard.front()) * 8);
}
}  // namespace
}  // namespace sampletest
