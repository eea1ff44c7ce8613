#include <gtest/gtest.h>

#include <vector>

#include "SoundBanks/SoundBanksSupport.h"
#include "SoundCodecWriter.h"

using banktest::Banks;
using qartools::SoundBank;

namespace {

class Composites : public Banks {
protected:
    // Loads a bank of `silences` short silences (indices 0..) and the given
    // composite records after them.
    void Load(SoundBank b, uint32_t silences = 3) {
        std::vector<qartools::StoredRecord> composites = b.resources;
        b.resources.clear();
        for (uint32_t i = 0; i < silences; ++i) b.resources.push_back(qartools::StoredSilence(i, 0x1000));
        b.resources.insert(b.resources.end(), composites.begin(), composites.end());
        Start({{"s", {"c"}}}, {{"c.sb0", qartools::BuildSoundBank(b)}});
        ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
        bank_ = SND_fn_pFindOrCreateBank("c", false);
    }
    SND_tdst_BinRes* Res(uint32_t i) { return &bank_->pResources[i]; }
    SND_tdst_Bank* bank_ = nullptr;
};

TEST_F(Composites, ARandomContainerNeverRepeatsAForbiddenElement) {
    SoundBank b;
    uint32_t two = qartools::AppendWords(b.data, {0, 0x8000, 0, 1, 0x8000, 0});
    uint32_t one = qartools::AppendWords(b.data, {2, 0x10000, 0});
    b.resources.push_back(qartools::StoredRandom(3, two, 2, 0, false));
    b.resources.push_back(qartools::StoredRandom(4, one, 1, 0x8000, false));
    Load(b);
    SND_tdst_SoundParams p = Flat();
    int32_t last = -5;
    for (int i = 0; i < 20; ++i) {
        SND_tdhVoice v = SND_fn_hPlayResourceByType(Res(3), 0, &p, 0, nullptr);
        ASSERT_NE(v, SND_C_NO_VOICE);
        EXPECT_NE(Res(3)->stRandom.lCurrent, last);
        last = Res(3)->stRandom.lCurrent;
        SND_fn_vStopVoice(v);
    }
    // One forbidden element, silence not allowed twice: element and silence alternate.
    std::vector<int32_t> choices;
    for (int i = 0; i < 6; ++i) {
        SND_tdhVoice v = SND_fn_hPlayResourceByType(Res(4), 0, &p, 0, nullptr);
        choices.push_back(Res(4)->stRandom.lCurrent);
        SND_fn_vStopVoice(v);
    }
    for (size_t i = 1; i < choices.size(); ++i) EXPECT_NE(choices[i], choices[i - 1]) << i;
}

TEST_F(Composites, ASwitchWithoutMatchEndsAtItsFirstQuery) {
    SoundBank b;
    uint32_t t = qartools::AppendWords(b.data, {0, 10, 1, 20});
    b.resources.push_back(qartools::StoredSwitch(3, t, 2, 0, 0xFFFFFFFFu, false));
    Load(b);
    SND_tdst_SoundParams p = Flat();
    p.ulSwitchValuesSet = 1;
    p.aul_SwitchValues[0] = 99;
    SND_tdhVoice v = SND_fn_hPlayResourceByType(Res(3), 0, &p, 0, nullptr);
    ASSERT_NE(v, SND_C_NO_VOICE);
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(v), 0);
    p.aul_SwitchValues[0] = 20;
    v = SND_fn_hPlayResourceByType(Res(3), 0, &p, 0, nullptr);
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(v), 1);
    SND_fn_vStopVoice(v);
}

// Loop indices outside the elements, and a theme's loop index past its
// parts, leave the record unloaded.
TEST_F(Composites, LoopIndicesOutsideTheirTablesFailToPrepare) {
    SoundBank b;
    uint32_t t = qartools::AppendWords(b.data, {0, 1, 2});
    b.resources.push_back(qartools::StoredSequence(3, t, 3, true, 1, 3, 0));   // end == count
    b.resources.push_back(qartools::StoredSequence(4, t, 3, true, 2, 1, 0));   // start > end
    b.resources.push_back(qartools::StoredSequence(5, t, 3, true, 0, 2, 2));   // fine
    b.resources.push_back(qartools::StoredSequence(6, 4000, 3, false, 0, 0, 0));  // table outside
    uint32_t parts = qartools::AppendWords(b.data, {0, 0, 0, 0, 0});
    b.resources.push_back(qartools::StoredTheme(7, parts, 1, 1, false, 0xFFFFFFFFu, 0));
    Load(b);
    EXPECT_EQ(Res(3)->ulLoaded, 0u);
    EXPECT_EQ(Res(4)->ulLoaded, 0u);
    EXPECT_NE(Res(5)->ulLoaded, 0u);
    EXPECT_EQ(Res(6)->ulLoaded, 0u);
    EXPECT_EQ(Res(7)->ulLoaded, 0u);
    SND_tdst_SoundParams p = Flat();
    EXPECT_EQ(SND_fn_hPlayResourceByType(Res(3), 0, &p, 0, nullptr), SND_C_NO_VOICE);
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "The sound resource 0x3 is not loaded."));
}

TEST_F(Composites, ASequenceWithLoopCountTwoPlaysItsLoopThreeTimes) {
    SoundBank b;
    uint32_t t = qartools::AppendWords(b.data, {0, 1, 2});
    b.resources.push_back(qartools::StoredSequence(3, t, 3, true, 0, 1, 2));
    Load(b);
    SND_tdst_SoundParams p = Flat();
    SND_tdhVoice v = SND_fn_hPlayResourceByType(Res(3), 0, &p, 0, nullptr);
    ASSERT_NE(v, SND_C_NO_VOICE);
    // Each element plays in a slot of its own: stopping it as it starts makes
    // the sequence's next query advance.
    std::vector<uint32_t> played;
    for (int guard = 0; guard < 20 && SND_fn_bIsVoiceStillPlaying(v); ++guard) {
        const SND_tdst_VoiceSlot* element = nullptr;
        for (uint32_t i = 0; i < SND_C_VOICE_SLOTS; ++i) {
            const SND_tdst_VoiceSlot& s = snd::VoiceSlots()[i];
            if (!s.ulFree && s.pResource && s.pResource->ulType == SND_C_TYPE_SILENCE) element = &s;
        }
        ASSERT_NE(element, nullptr);
        played.push_back(static_cast<uint32_t>(element->pResource->lId));
        SND_fn_vStopVoice(reinterpret_cast<SND_tdhVoice>(element));
    }
    EXPECT_EQ(played, (std::vector<uint32_t>{0, 1, 0, 1, 0, 1, 2}));
}

TEST_F(Composites, MultiLayersClampTheirParametersAndRefuseSeventeenLayers) {
    SoundBank b;
    uint32_t points = qartools::AppendWords(b.data, {10, 0, 20, static_cast<uint32_t>(-6 * 65536)});
    uint32_t curve = qartools::AppendWords(b.data, {0, 3, 2, points, 0, 0});
    uint32_t layer = qartools::AppendWords(b.data, {0, 1, curve, 0xFFFFFFFFu, 0, 0, 0});
    b.resources.push_back(qartools::StoredMultiLayer(3, layer, 1));
    std::vector<uint32_t> many;
    for (int i = 0; i < 17; ++i) many.insert(many.end(), {0, 0, 0, 0xFFFFFFFFu, 0, 0, 0});
    b.resources.push_back(qartools::StoredMultiLayer(4, qartools::AppendWords(b.data, many), 17));
    Load(b);
    SND_tdst_SoundParams p = Flat();
    SND_tdst_GameParams game{};
    game.al_Values[3] = 5;  // below the first point
    SND_tdhVoice v = SND_fn_hPlayResourceByType(Res(3), 0, &p, 0, &game);
    ASSERT_NE(v, SND_C_NO_VOICE);
    EXPECT_EQ(log_.entries.back().first, 29);
    EXPECT_NE(log_.entries.back().second.find("lower than the minimum range"), std::string::npos);
    SND_fn_vStopVoice(v);
    size_t reports = log_.entries.size();
    EXPECT_EQ(SND_fn_hPlayResourceByType(Res(4), 0, &p, 0, &game), SND_C_NO_VOICE);
    EXPECT_EQ(log_.entries.size(), reports + 0u + 0u) << "17 layers fail without a report";
}

TEST_F(Composites, ThemeGroupsExpandIntoTheirSequence) {
    SoundBank b;
    struct Case {
        std::vector<uint32_t> parts;  // 5 words each
        std::vector<uint32_t> order;
    } cases[] = {
        // a group of three entries, repeat 2: three times through the group
        {{0, 1, 0, 2, 0, 1, 0, 0, 0, 0, 2, 0, 1, 0, 0}, {0, 1, 2, 0, 1, 2, 0, 1, 2}},
        // a single-entry group, repeat 2: twice
        {{0, 1, 1, 2, 0, 1, 0, 0, 0, 0}, {0, 0, 1}},
        // with repeat 0 the single entry is skipped and the group of three plays once
        {{0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {1, 2, 3}},
        // repeat counts that would expand without bound leave the theme unplayable
        {{0, 1, 1, 0xFFFFFFFFu, 0}, {}},
        {{0, 1, 0, 0x80000000u, 0, 1, 0, 0, 0, 0, 2, 0, 1, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        uint32_t t = qartools::AppendWords(b.data, c.parts);
        b.resources.push_back(qartools::StoredTheme(static_cast<uint32_t>(3 + b.resources.size()), t,
                                                    static_cast<uint32_t>(c.parts.size() / 5), 0, true,
                                                    0xFFFFFFFFu, 0));
    }
    Load(b);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SND_tdst_BinRes* theme = Res(static_cast<uint32_t>(3 + i));
        ASSERT_NE(theme->ulLoaded, 0u) << i;
        EXPECT_EQ(snd::ThemePartOrder(theme), cases[i].order) << i;
    }
}

// A theme before its parts in the bank is prepared before they load, so its
// group flags are not checked; a group without end entry then ends at the
// last entry.
TEST_F(Composites, AGroupWithoutEndEntryEndsAtTheLastEntry) {
    SoundBank b;
    uint32_t t = qartools::AppendWords(b.data, {1, 1, 0, 1, 0, 2, 0, 0, 0, 0});
    b.resources.push_back(qartools::StoredTheme(0, t, 2, 0, true, 0xFFFFFFFFu, 0));
    b.resources.push_back(qartools::StoredSilence(1, 0x1000));
    b.resources.push_back(qartools::StoredSilence(2, 0x1000));
    Start({{"s", {"c"}}}, {{"c.sb0", qartools::BuildSoundBank(b)}});
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    SND_tdst_BinRes* theme = &SND_fn_pFindOrCreateBank("c", false)->pResources[0];
    ASSERT_NE(theme->ulLoaded, 0u);
    EXPECT_EQ(snd::ThemePartOrder(theme), (std::vector<uint32_t>{0, 1, 0, 1}));
}

// Theme B played on theme A's slot while A hears its first part: with A's
// aligned switch, B goes on from its second part and counts its first part's
// two seconds; otherwise B starts from its first part.
TEST_F(Composites, AnAlignedSwitchStartsAfterTheHeardIndexWithItsOffset) {
    SoundBank b;
    for (uint32_t i = 0; i < 3; ++i) b.resources.push_back(qartools::StoredSilence(i, 0x10000));
    b.resources.push_back(qartools::StoredSilence(3, 0x20000));
    b.resources.push_back(qartools::StoredSilence(4, 0x10000));
    b.resources.push_back(qartools::StoredSilence(5, 0x30000));
    uint32_t a = qartools::AppendWords(b.data, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0});
    uint32_t t = qartools::AppendWords(b.data, {3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 0, 0, 0});
    // Each theme has a table of its own: loading puts the records in place of the ids.
    uint32_t a2 = qartools::AppendWords(b.data, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0});
    b.resources.push_back(qartools::StoredTheme(6, a, 3, 0, false, 0xFFFFFFFFu, 3));
    b.resources.push_back(qartools::StoredTheme(7, a2, 3, 0, false, 0xFFFFFFFFu, 0));
    b.resources.push_back(qartools::StoredTheme(8, t, 3, 0, false, 0xFFFFFFFFu, 0));
    Load(b, 0);
    struct Case {
        uint32_t theme_a;
        double from, to;  // B's position 1.6 s after the start
    } cases[] = {{6, 2.0, 3.0}, {7, 0.0, 1.0}};
    SND_tdst_SoundParams p = Flat();
    SND_tdhVoice va[2], vb[2];
    for (int i = 0; i < 2; ++i) {
        va[i] = SND_fn_hPlayResourceByType(Res(cases[i].theme_a), 9 + i, &p, 0, nullptr);
        vb[i] = SND_fn_hPlayResourceByType(Res(8), 9 + i, &p, 0, nullptr);
        ASSERT_NE(va[i], SND_C_NO_VOICE);
        ASSERT_NE(vb[i], SND_C_NO_VOICE);
    }
    Run(1600);
    for (int i = 0; i < 2; ++i) {
        const double position = SND_fn_lGetVoiceValue(vb[i]) / 65536.0;
        EXPECT_GE(position, cases[i].from) << cases[i].theme_a;
        EXPECT_LT(position, cases[i].to) << cases[i].theme_a;
        // A's sequence is over once the switch is heard.
        EXPECT_EQ(SND_fn_lGetVoiceValue(va[i]), C_ENDED_POSITION) << cases[i].theme_a;
        SND_fn_vStopVoice(vb[i]);
    }
}

// A theme that does not loop plays its ending part after its last part; it
// counts as finished (-2.0) once the ending part has been heard, and the
// ending part goes on playing while nothing else is queued.
TEST_F(Composites, AThemeWithoutLoopEndsWithItsEndingPart) {
    SoundBank b;
    b.resources.push_back(qartools::StoredSilence(0, 0x10000));
    b.resources.push_back(qartools::StoredSilence(1, 0x10000));
    uint32_t parts = qartools::AppendWords(b.data, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    b.resources.push_back(qartools::StoredTheme(2, parts, 1, 0, true, 20, 0));
    Load(b, 0);
    SND_tdst_SoundParams p = Flat();
    SND_tdhVoice v = SND_fn_hPlayResourceByType(Res(2), 4, &p, 0, nullptr);
    ASSERT_NE(v, SND_C_NO_VOICE);
    Run(500);
    EXPECT_GE(SND_fn_lGetVoiceValue(v), 0);
    EXPECT_LT(SND_fn_lGetVoiceValue(v), SND_C_ONE);
    Run(1100);
    EXPECT_GE(SND_fn_lGetVoiceValue(v), SND_C_ONE);  // the ending part, after the first part's second
    EXPECT_LT(SND_fn_lGetVoiceValue(v), 2 * SND_C_ONE);
    Run(1000);
    EXPECT_EQ(SND_fn_lGetVoiceValue(v), C_ENDED_POSITION);
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(v), 1);
    SND_fn_vStopVoice(v);
}

// Themes over multitrack parts mute their masked tracks before a switch to
// the theme queued on their slot: at once with the immediate-fade flag, else
// once what is left of the part fits the fade-out time; they come back when
// the switch is heard. The levels are read from each part's channel.
TEST_F(Composites, ASwitchMutesTheMaskedTracksUntilItIsHeard) {
    channels_ = {{"first", 5}, {"second", 6}};
    const std::vector<uint8_t> pcm = qartools::PcmBytes(qartools::SynthTone(44100, 1, 22050, 300, 4000));
    const qartools::MultiTrackTrack track = qartools::SplitTrack(pcm, 1);
    const std::vector<uint8_t> file = qartools::WriteMultiTrack({track, track}, 4096);
    SoundBank b;
    const uint32_t records =
        qartools::AppendWords(b.data, {22050, 16 | (1 << 16), 1, 0, 44100, 22050, 16 | (1 << 16), 1, 0, 44100});
    const auto size = static_cast<uint32_t>(file.size());
    b.resources.push_back(qartools::StoredMultiTrack(0, 5, records, 2, "mt.mtt", size, false));
    b.resources.push_back(qartools::StoredMultiTrack(1, 6, records, 2, "mt.mtt", size, false));
    b.resources.push_back(qartools::StoredSilence(2, 0x20000));
    // Themes 3 and 5 play the multitracks, 4 and 6 the silence.
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t part = i % 2 ? 2 : i / 2;
        const uint32_t parts = qartools::AppendWords(b.data, {part, 0, 0, 0, 0});
        qartools::StoredRecord theme = qartools::StoredTheme(3 + i, parts, 1, 0, false, 0xFFFFFFFFu, 3);
        theme[64] = i == 0 ? 1 : 0;  // the immediate fade for the first theme
        theme[68] = 2;               // track 1 is masked
        b.resources.push_back(theme);
    }
    Start({{"s", {"c"}}}, {{"c.sb0", qartools::BuildSoundBank(b)}, {"mt.mtt", file}});
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    bank_ = SND_fn_pFindOrCreateBank("c", false);
    for (uint32_t i = 0; i < 7; ++i) ASSERT_NE(Res(i)->ulLoaded, 0u) << i;
    SND_tdst_SoundParams p = Flat();
    // Each second theme is queued on its slot before the first one's part
    // names its successor.
    SND_tdhVoice voices[4] = {SND_fn_hPlayResourceByType(Res(3), 3, &p, 0, nullptr),
                              SND_fn_hPlayResourceByType(Res(5), 4, &p, 0, nullptr),
                              SND_fn_hPlayResourceByType(Res(4), 3, &p, 0, nullptr),
                              SND_fn_hPlayResourceByType(Res(6), 4, &p, 0, nullptr)};
    for (SND_tdhVoice v : voices) ASSERT_NE(v, SND_C_NO_VOICE);
    struct Levels {
        double first0, first1, second0, second1;
    };
    auto levels = [] {
        return Levels{SND_fn_rGetMttChannelValue(5, 0) / 65536.0, SND_fn_rGetMttChannelValue(5, 1) / 65536.0,
                      SND_fn_rGetMttChannelValue(6, 0) / 65536.0, SND_fn_rGetMttChannelValue(6, 1) / 65536.0};
    };
    Levels now = levels();
    EXPECT_EQ(now.first1, -96.0);  // the immediate fade
    EXPECT_EQ(now.first0, 0.0);    // not masked
    EXPECT_EQ(now.second1, 0.0);   // armed: two seconds remain
    Run(1900);
    now = levels();
    EXPECT_EQ(now.second1, -96.0);  // at most the fade-out time left
    EXPECT_EQ(now.second0, 0.0);
    EXPECT_EQ(now.first1, -96.0);  // the switch is not heard yet
    // Past the parts' two seconds and the output latency: the switches are
    // heard and the muted tracks come back.
    Run(600);
    now = levels();
    EXPECT_EQ(now.first1, 0.0);
    EXPECT_EQ(now.second1, 0.0);
    EXPECT_EQ(now.first0, 0.0);
    EXPECT_EQ(now.second0, 0.0);
    for (SND_tdhVoice v : {voices[0], voices[1]}) EXPECT_EQ(SND_fn_lGetVoiceValue(v), C_ENDED_POSITION);
    for (SND_tdhVoice v : {voices[2], voices[3]}) {
        EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(v), 1);
        EXPECT_GT(SND_fn_lGetVoiceValue(v), 0);
    }
    for (SND_tdhVoice v : {voices[2], voices[3]}) SND_fn_vStopVoice(v);
}

// A theme whose part is a multitrack streamed from the packs names the part
// that follows before that part's data ends: a looping theme goes round again,
// and a theme queued on the slot takes over, instead of the theme falling
// silent at the end of its first part.
TEST_F(Composites, AStreamedMultitrackPartIsFollowedByTheNextPart) {
    channels_ = {{"music", 5}};
    const std::vector<uint8_t> pcm = qartools::PcmBytes(qartools::SynthTone(22050, 1, 22050, 300, 4000));
    const qartools::MultiTrackTrack track = qartools::SplitTrack(pcm, 1);
    const std::vector<uint8_t> file = qartools::WriteMultiTrack({track, track}, 4096);
    SoundBank b;
    const uint32_t records =
        qartools::AppendWords(b.data, {22050, 16 | (1 << 16), 1, 0, 22050, 22050, 16 | (1 << 16), 1, 0, 22050});
    b.resources.push_back(
        qartools::StoredMultiTrack(0, 5, records, 2, "mt.mtt", static_cast<uint32_t>(file.size()), false));
    b.resources.push_back(qartools::StoredSilence(1, 0x20000));
    // Themes 2 and 3 play the one-second multitrack and loop; theme 4 plays
    // the two-second silence. Each theme has a part table of its own.
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t parts = qartools::AppendWords(b.data, {i == 2 ? 1u : 0u, 0, 0, 0, 0});
        b.resources.push_back(qartools::StoredTheme(2 + i, parts, 1, 0, false, 0xFFFFFFFFu, 0));
    }
    Start({{"s", {"c"}}}, {{"c.sb0", qartools::BuildSoundBank(b)}, {"mt.mtt", file}});
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    bank_ = SND_fn_pFindOrCreateBank("c", false);
    for (uint32_t i = 0; i < 5; ++i) ASSERT_NE(Res(i)->ulLoaded, 0u) << i;
    SND_tdst_SoundParams p = Flat();
    const SND_tdhVoice alone = SND_fn_hPlayResourceByType(Res(2), 7, &p, 0, nullptr);
    const SND_tdhVoice first = SND_fn_hPlayResourceByType(Res(3), 8, &p, 0, nullptr);
    const SND_tdhVoice queued = SND_fn_hPlayResourceByType(Res(4), 8, &p, 0, nullptr);
    for (SND_tdhVoice v : {alone, first, queued}) ASSERT_NE(v, SND_C_NO_VOICE);
    Run(600);
    EXPECT_GE(SND_fn_lGetVoiceValue(first), 0);
    EXPECT_LT(SND_fn_lGetVoiceValue(first), SND_C_ONE);
    // Past the multitrack's second and the output latency.
    Run(1000);
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(alone), 1);
    // A round of a theme that loops to its first part starts its count again.
    const double again = SND_fn_lGetVoiceValue(alone) / 65536.0;
    EXPECT_GE(again, 0.0);
    EXPECT_LT(again, 1.0);
    EXPECT_EQ(SND_fn_lGetVoiceValue(first), C_ENDED_POSITION);
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(queued), 1);
    const double heard = SND_fn_lGetVoiceValue(queued) / 65536.0;
    EXPECT_GT(heard, 0.0) << "the queued theme is heard";
    EXPECT_LT(heard, 1.0);
    for (SND_tdhVoice v : {alone, queued}) SND_fn_vStopVoice(v);
}

// The stop before an unload leaves transition voices alone: their owner (a
// theme) stops them itself.
TEST_F(Composites, TheStopBeforeAnUnloadLeavesTransitionVoices) {
    SoundBank b;
    Load(b, 1);
    SND_tdst_SoundParams p = Flat();
    SND_tdhVoice transition = SND_fn_hPlayTransitionVoice(Res(0), nullptr, &p, 0, 0);
    SND_tdhVoice plain = SND_fn_hPlayResourceByType(Res(0), 0, &p, 0, nullptr);
    ASSERT_NE(transition, SND_C_NO_VOICE);
    ASSERT_NE(plain, SND_C_NO_VOICE);
    SND_fn_vStopBeforeUnLoadResSnd(Res(0));
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(plain), 0);
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(transition), 1);
    SND_fn_vStopTransition(transition);
}

}  // namespace
