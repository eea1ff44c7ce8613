// The options root, the sound and game option pages and the video pages over
// the real game settings and a profile in the test's folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FrontEndFixture.h"
#include "Menus/Common/MNU_Widget.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCprofiles.h"

using namespace frontendtest;

namespace {

std::string Buttons(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += Btn(n, "Common");
    return out;
}
// Every check box links to T_Chk in the Common package, so that area has to be in the text SetUp
// loads. KEYFRAMES and NEIGHBORS stay empty: the tests find elements by name and never steer
// between them.
std::string Checks(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        out += "<CHECKBOXINST><NAME>" + n +
               "</NAME><KEYFRAMES/><LABEL>x</LABEL><LINK><PACKAGE>Common</PACKAGE><AREA>T_Chk</AREA></LINK><NEIGHBORS/>"
               "</CHECKBOXINST>";
    }
    return out;
}
std::string Slider(const std::string& name, int lo, int hi) {
    return "<SLIDER><NAME>" + name + "</NAME><KEYFRAMES/><RANGEMIN>" + std::to_string(lo) + "</RANGEMIN><RANGEMAX>" +
           std::to_string(hi) + "</RANGEMAX><NEIGHBORS/></SLIDER>";
}
std::string Texts(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += TextEl(n);
    return out;
}

// Item1_Choice1 to Item4_Choice3, twelve names, the row in the outer loop. The basic and the
// effects view share these boxes and give them different meanings.
std::vector<std::string> VideoChoices() {
    std::vector<std::string> out;
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 3; ++c) out.push_back("Item" + std::to_string(r) + "_Choice" + std::to_string(c));
    }
    return out;
}

// Runs the option pages over the real settings object, but with the video apply step replaced, so
// that applying only records the block. SetUp selects the profile Hero, into which the pages save.
struct SettingsPages : FrontEndWithProfiles {
    GameSettingsMgr* settings = nullptr;
    std::vector<GameSettingsVideo> applied;
    // Set by tests that want RecordApply to report a change of mode; it does so only if the size
    // differs as well.
    bool mode_changes = false;
    // The apply hook is a plain function pointer and carries no object, so the running fixture is
    // reached through this.
    static SettingsPages* current;

    static bool RecordApply(GameSettingsVideo& block) {
        current->applied.push_back(block);
        // As the settings would: the block becomes the live one.
        const bool changed = current->mode_changes && (block.l_Width != current->settings->m.st_Video.l_Width ||
                                                       block.l_Height != current->settings->m.st_Video.l_Height);
        // Has to come after the comparison, which needs the old width and height.
        current->settings->m.st_Video = block;
        return changed;
    }

    void SetUp() override {
        FrontEndWithProfiles::SetUp();
        current = this;
        const std::string common =
            Area("CHECKBOX", "T_Chk", "") + Area("PAGE", "P_MessageBoxOK", TextEl("Text") + Buttons({"OK"})) +
            Area("PAGE", "P_MessageBoxYN", TextEl("Text") + Buttons({"Yes", "No"})) +
            Area("PAGE", "P_MessageBoxYNC", TextEl("Text") + Buttons({"Yes", "No", "Cancel"})) +
            Area("PAGE", "P_MessageBoxYNTimed", TextEl("Text") + TextEl("Line4") + Buttons({"Yes", "No"})) +
            Area("PAGE", "P_Options", Buttons({"Video", "Sounds", "Controls", "Game", "Back"})) +
            Area("PAGE", "P_SoundsMenu",
                 Slider("MusicSlider", 0, 100) + Slider("VoicesSlider", 0, 100) + Slider("EffectsSlider", 0, 100) +
                     Texts({"MusicVal", "VoicesVal", "EffectsVal"}) +
                     Checks({"3DAudioOn", "3DAudioOff", "EAXOn", "EAXOff", "VirtualizationNone", "VirtualizationLight",
                             "VirtualizationFull"}) +
                     Buttons({"Back", "DefaultSettings"})) +
            Area("PAGE", "P_GameOptions",
                 Slider("FrequencySlider", 0, 3) + Texts({"FrequencyVal", "SetupMenu", "Cheats"}) +
                     Checks({"TutorialsOn", "TutorialsOff", "CheatsOn", "CheatsOff"}) +
                     Buttons({"Back", "DefaultSettings"})) +
            Area("PAGE", "P_VideoMenu",
                 Slider("ResolutionSlider", 0, 10) + Slider("GammaSlider", 0, 100) +
                     Texts({"ResolutionVal", "GammaVal", "Item1_Label", "Item2_Label", "Item3_Label", "Item4_Label"}) +
                     Checks(VideoChoices()) +
                     Buttons({"Back", "DefaultSettings", "Basic", "Effects", "Advanced", "ShmueButton", "ShmueButton2"})) +
            Area("PAGE", "P_VideoAdvanced",
                 Checks({"PinchOn", "PinchOff", "ColorDiffusionOn", "ColorDiffusionOff", "BitDepth16", "BitDepth32"}) +
                     Buttons({"Back"}));
        // The sections carry the names of the pages that show the words; IF_0 to IF_3 belong to
        // the frequencies 0 to 3.
        std::string local =
            "[P_GameOptions]\r\nIF_0=Never\r\nIF_1=Rarely\r\nIF_2=Often\r\nIF_3=Always\r\n"
            "[P_VideoMenu]\r\nNotSet=Not set\r\nFiltering=Filtering\r\nSpecialFX=Effects\r\nShadow3=None\r\n";
        Start(common, "", "", local);
        settings = PC_GetGameSettings();
        ASSERT_NE(settings, nullptr);
        // Without a selected profile a save from the sound page ends in ProfileSavingFailed, so
        // one is made and chosen for every test.
        ASSERT_EQ(PCHD_AddProfile(u"Hero"), 0);
        ASSERT_TRUE(PCHD_SelectProfile(u"Hero"));
        PCMenu_gpfn_ApplyVideo = &RecordApply;
    }
    void TearDown() override {
        PCMenu_ResetSettingsPages();
        FrontEndWithProfiles::TearDown();
    }
    // Looks on the top page only. A missing element, or one that is no text, gives a marker that
    // differs from an empty text.
    std::string Text(const char* name) {
        MNU_CElement* e = PCMenu_FindTopElement(name);
        auto* t = e ? dynamic_cast<MNU_CText*>(e->GetWidget()) : nullptr;
        return t ? Narrow(t->GetString()) : "<none>";
    }
    // A name not on the top page counts as unchecked, so a false result alone does not show that
    // the box exists.
    bool Checked(const char* name) {
        auto* c = dynamic_cast<MNU_CCheckable*>(PCMenu_FindTopElement(name));
        return c && c->IsChecked();
    }
    bool Visible(const char* name) {
        MNU_CElement* e = PCMenu_FindTopElement(name);
        return e && e->m_bVisible;
    }
    // The value goes in first, because the handler run by Activate works from the slider's new
    // position.
    void Slide(const char* name, int32_t value) {
        PCMenu_SetSliderValue(name, value);
        Element(name)->Activate();
    }
    // The volumes as the profile on disk holds them.
    std::vector<float> SavedVolumes() {
        // Loading the profile overwrites the live settings, so the sound block is set aside and
        // put back. The other blocks keep what the file held: call this only once nothing else
        // unsaved matters to the test.
        const GameSettingsAudio live = settings->m.st_Audio;
        EXPECT_TRUE(PCHD_LoadProfile(u"Hero"));
        std::vector<float> out(settings->m.st_Audio.af_Volume, settings->m.st_Audio.af_Volume + 3);
        settings->m.st_Audio = live;
        return out;
    }
};
SettingsPages* SettingsPages::current = nullptr;

TEST(SliderLevels, ZeroIsSilentAndTheTopIsWhole) {
    // From 1 to 99 the level is (slider + 0.5) / 100, so 50 gives 0.505. The half step keeps the
    // way back exact: 0.505 * 100 cut to a whole number is 50 again even with small rounding
    // errors. The ends stand apart, so that 0 is silent and 100 is full, and values outside are
    // held to them.
    struct Case {
        int32_t slider;
        float level;
    } cases[] = {{0, 0.0f}, {1, 0.015f}, {50, 0.505f}, {99, 0.995f}, {100, 1.0f}, {150, 1.0f}, {-3, 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(PCMenu_SliderToLevel(c.slider), c.level) << c.slider;
}

TEST_F(SettingsPages, TheOptionsRootLeadsToTheFourPages) {
    const struct {
        const char* button;
        const char* page;
    } cases[] = {{"Video", "P_VideoMenu"}, {"Sounds", "P_SoundsMenu"}, {"Game", "P_GameOptions"}};
    for (const auto& c : cases) {
        manager->ShowPage(PCMenu_P_Options, false, true);
        Element(c.button)->Activate();
        EXPECT_EQ(Top(), c.page) << c.button;
        manager->CloseAllPages();
    }
    manager->ShowPage(PCMenu_P_Options, false, true);
    Element("Back")->Activate();
    EXPECT_EQ(Top(), "");
}

TEST_F(SettingsPages, SoundSlidersSetTheVolumesAtOnce) {
    // Set before the page opens, which reads it: 0.755 * 100 cut to a whole number puts the slider
    // at 75.
    settings->m.st_Audio.af_Volume[1] = 0.755f;
    manager->ShowPage(PCMenu_P_SoundsMenu, false, true);
    EXPECT_EQ(PCMenu_GetSliderValue("VoicesSlider"), 75);
    EXPECT_EQ(Text("VoicesVal"), "75%");
    const struct {
        int32_t slider;
        float volume;
    } cases[] = {{0, 0.0f}, {50, 0.505f}, {100, 1.0f}};
    for (const auto& c : cases) {
        Slide("MusicSlider", c.slider);
        EXPECT_FLOAT_EQ(settings->GetVolume(0), c.volume) << c.slider;
        // The label goes from the level back to a percentage by cutting: 0.505 gives 50%, not 51%.
        EXPECT_EQ(Text("MusicVal"), std::to_string(static_cast<int>(c.volume * 100.0f)) + "%");
    }
    // 3D audio off: no EAX to choose.
    Element("3DAudioOff")->Activate();
    EXPECT_TRUE(Checked("3DAudioOff"));
    EXPECT_FALSE(Checked("3DAudioOn"));
    EXPECT_FALSE(Element("EAXOn")->IsEnabled());
    EXPECT_FALSE(Element("EAXOff")->IsEnabled());
    Element("VirtualizationFull")->Activate();
    EXPECT_EQ(settings->m.st_Audio.l_Virtualization, 2);
    EXPECT_TRUE(Checked("VirtualizationFull"));
    EXPECT_FALSE(Checked("VirtualizationNone"));
}

TEST_F(SettingsPages, SoundBackKeepsOrRevertsTheChange) {
    // Must be in place before the page opens, because Back compares with the values from that
    // moment and No puts them back.
    settings->m.st_Audio.af_Volume[0] = 0.8f;
    manager->ShowPage(PCMenu_P_Options, false, true);
    // Unchanged: closes without a question.
    Element("Sounds")->Activate();
    Element("Back")->Activate();
    EXPECT_EQ(Top(), "P_Options");

    // Changed, then Cancel: the page stays and still compares with the old.
    Element("Sounds")->Activate();
    // 20 becomes 0.205, applied at once. Cancel keeps it, and the second Back asks again, because
    // the page still compares with 0.8 and not with the value at the first question.
    Slide("MusicSlider", 20);
    Element("Back")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "SoundApplyConfirm");
    Element("Cancel")->Activate();
    ASSERT_EQ(Top(), "P_SoundsMenu");
    EXPECT_FLOAT_EQ(settings->GetVolume(0), 0.205f);
    // No: the old volume is back before the page closes.
    Element("Back")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "SoundApplyConfirm");
    Element("No")->Activate();
    EXPECT_EQ(Top(), "P_Options");
    EXPECT_FLOAT_EQ(settings->GetVolume(0), 0.8f);

    // Yes: kept and written into the profile.
    Element("Sounds")->Activate();
    Slide("MusicSlider", 30);
    Element("Back")->Activate();
    Element("Yes")->Activate();
    EXPECT_EQ(Top(), "P_Options");
    EXPECT_FLOAT_EQ(settings->GetVolume(0), 0.305f);
    EXPECT_FLOAT_EQ(SavedVolumes()[0], 0.305f);
}

TEST_F(SettingsPages, DefaultsAskFirstAndNoChangesNothing) {
    settings->m.st_Audio.af_Volume[2] = 0.3f;
    manager->ShowPage(PCMenu_P_SoundsMenu, false, true);
    Element("DefaultSettings")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "SoundDefaultConfirm");
    Element("No")->Activate();
    ASSERT_EQ(Top(), "P_SoundsMenu");
    EXPECT_FLOAT_EQ(settings->GetVolume(2), 0.3f);
    Element("Back")->Activate();
    EXPECT_EQ(Top(), "") << "nothing changed: no question";

    manager->ShowPage(PCMenu_P_SoundsMenu, false, true);
    Element("DefaultSettings")->Activate();
    Element("Yes")->Activate();
    ASSERT_EQ(Top(), "P_SoundsMenu");
    EXPECT_NE(settings->GetVolume(2), 0.3f);
    // No Back has been pressed yet: accepting the defaults saves by itself.
    EXPECT_FLOAT_EQ(SavedVolumes()[2], settings->GetVolume(2)) << "saved at once";
}

TEST_F(SettingsPages, AProfileThatCannotBeSavedKeepsThePageOpen) {
    // Takes the selection away, so there is no profile to write to and the save after Yes fails.
    PCHD_SelectProfile(nullptr);
    manager->ShowPage(PCMenu_P_SoundsMenu, false, true);
    Slide("MusicSlider", 10);
    Element("Back")->Activate();
    Element("Yes")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "ProfileSavingFailed");
    Element("OK")->Activate();
    EXPECT_EQ(Top(), "P_SoundsMenu");
    EXPECT_FLOAT_EQ(settings->GetVolume(0), 0.105f) << "still applied";
}

TEST_F(SettingsPages, GameOptionsTellTheScriptsEachChange) {
    settings->m.st_Video.l_Frequency = 2;
    settings->m.st_Video.l_Tutorials = 1;
    manager->ShowPage(PCMenu_P_GameOptions, false, true);
    EXPECT_EQ(Text("FrequencyVal"), "Often");
    EXPECT_EQ(Text("SetupMenu"), " ");
    EXPECT_FALSE(Visible("CheatsOn"));
    EXPECT_FALSE(Visible("CheatsOff"));
    const char* names[] = {"Never", "Rarely", "Often", "Always"};
    for (int f = 0; f < 4; ++f) {
        // Emptied each time, so that entry 0 is the message of this step and the count shows that
        // just one was sent.
        g_sent.clear();
        Slide("FrequencySlider", f);
        EXPECT_EQ(Text("FrequencyVal"), names[f]);
        ASSERT_EQ(g_sent.size(), 1u) << f;
        EXPECT_EQ(g_sent[0].i_Id, 2002);
        EXPECT_EQ(g_sent[0].i_Param, f);
    }
    Element("TutorialsOff")->Activate();
    EXPECT_TRUE(Checked("TutorialsOff"));
    EXPECT_EQ(settings->GetTutorials(), 0);
    // Back, No: the options return and the scripts hear them again.
    g_sent.clear();
    Element("Back")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "GameOptionsBackConfrim");
    // The loop left the frequency at 3 and the tutorials are off; No takes them back to 2 and 1.
    Element("No")->Activate();
    EXPECT_EQ(Top(), "");
    EXPECT_EQ(settings->GetFrequency(), 2);
    EXPECT_EQ(settings->GetTutorials(), 1);
    // Other messages may stand in the list as well, so the loop looks for 2002 with 2 at any
    // place.
    bool frequency_sent = false;
    for (const AI_Message& m : g_sent) frequency_sent |= m.i_Id == 2002 && m.i_Param == 2;
    EXPECT_TRUE(frequency_sent);
}

// ------------------------------------------------------------ video
void Modes(GameSettingsMgr* s, uint32_t count) {
    // Replaces the modes of table 1 with count made-up ones: number i is 640 + 16i by 480 + 8i, so
    // a size tells its number. Counting down with i-- > 0 also works for a count of 0, where the
    // unsigned i never enters the loop.
    s->ast_Tables[1].modes.clear();
    // In descending order: the page sorts them.
    for (uint32_t i = count; i-- > 0;) s->ast_Tables[1].modes.emplace_back(640 + 16 * i, 480 + 8 * i);
}

TEST_F(SettingsPages, VideoModesAreSortedAndAtMostSixtyFour) {
    Modes(settings, 70);
    // Mode number 10, which is 800 by 560. The table runs from 69 down to 0 and its first 64
    // entries are 69 to 6, so after sorting number 6 is at step 0 and number 10 at step 4.
    settings->m.st_Video.l_Width = 640 + 16 * 10;
    settings->m.st_Video.l_Height = 480 + 8 * 10;
    settings->m.st_Video.l_Depth = 32;
    manager->ShowPage(PCMenu_P_VideoMenu, false, true);
    EXPECT_EQ(PCMenu_GetVideoModeCount(), 64u);
    EXPECT_EQ(Text("ResolutionVal"), "800x560x32");
    // The first 64 of the table are the widest (6 .. 69), sorted ascending.
    EXPECT_EQ(PCMenu_GetSliderValue("ResolutionSlider"), 4);
    EXPECT_TRUE(Element("ResolutionSlider")->IsEnabled());
    // Step 0 is number 6: 640 + 96 = 736 by 480 + 48 = 528. Choosing a mode also sets full screen
    // in the edit block.
    Slide("ResolutionSlider", 0);
    EXPECT_EQ(Text("ResolutionVal"), "736x528x32");
    EXPECT_EQ(PCMenu_GetVideoEditBlock().l_FullScreen, 1);
    EXPECT_FALSE(Visible("Advanced"));
    EXPECT_EQ(PCMenu_GetVideoView(), 2) << "the first visit shows the effects";
}

TEST_F(SettingsPages, OneModeOrNoneLeavesTheSliderStill) {
    for (uint32_t count : {0u, 1u}) {
        SCOPED_TRACE(count);
        Modes(settings, count);
        settings->m.st_Video.l_Width = 640;
        settings->m.st_Video.l_Height = 480;
        settings->m.st_Video.l_Depth = 32;
        manager->ShowPage(PCMenu_P_VideoMenu, false, true);
        EXPECT_FALSE(Element("ResolutionSlider")->IsEnabled());
        MNU_CElement* e = PCMenu_FindTopElement("ResolutionSlider");
        auto* slider = dynamic_cast<MNU_CSlider*>(e->GetWidget());
        EXPECT_LT(slider->m_RangeMin, slider->m_RangeMax);
        EXPECT_EQ(Text("ResolutionVal"), count == 1 ? "640x480x32" : "Not set");
        // Tries to move the slider although it is disabled: the edit block must stay equal to the
        // live one, or Back below would ask.
        Slide("ResolutionSlider", 1);
        EXPECT_EQ(PCMenu_GetVideoEditBlock().l_FullScreen, settings->m.st_Video.l_FullScreen) << "nothing chosen";
        Element("Back")->Activate();
        EXPECT_EQ(Top(), "");
    }
}

TEST_F(SettingsPages, GammaIsLiveAndNoRestoresIt) {
    Modes(settings, 2);
    settings->m.ul_Capabilities |= GSM_CAP_FULLSCREEN_GAMMA;
    // Gamma is kept in hundredths, so 100 shows as 1.00 and 70 as 0.70.
    settings->m.st_Video.l_Gamma = 100;
    manager->ShowPage(PCMenu_P_VideoMenu, false, true);
    EXPECT_EQ(Text("GammaVal"), "1.00");
    EXPECT_TRUE(Element("GammaSlider")->IsEnabled());
    Slide("GammaSlider", 70);
    EXPECT_EQ(Text("GammaVal"), "0.70");
    EXPECT_EQ(PCMenu_GetVideoEditBlock().l_Gamma, 70);
    Element("Back")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "VideoBackConfrim");
    Element("No")->Activate();
    EXPECT_EQ(Top(), "");
    EXPECT_TRUE(applied.empty()) << "nothing applied";
    EXPECT_EQ(settings->m.st_Video.l_Gamma, 100);
}

TEST_F(SettingsPages, ANewModeMustBeConfirmedOrTheOldReturns) {
    Modes(settings, 3);
    mode_changes = true;
    settings->m.st_Video.l_Width = 640;
    settings->m.st_Video.l_Height = 480;
    settings->m.st_Video.l_Depth = 32;
    manager->ShowPage(PCMenu_P_VideoMenu, false, true);
    // The sorted modes are 640, 656 and 672 wide, so step 2 is 672. The size differs and
    // mode_changes is set, so RecordApply returns true and the page asks to confirm.
    Slide("ResolutionSlider", 2);
    Element("Back")->Activate();
    Element("Yes")->Activate();
    EXPECT_EQ(Top(), "P_MessageBoxYNTimed");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].l_Width, 672);
    // Fifteen seconds without an answer: the old mode, saved.
    for (int i = 0; i < 16; ++i) root_->GetPageStack().Update(1.0f);
    EXPECT_EQ(Top(), "");
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1].l_Width, 640);
    EXPECT_EQ(settings->m.st_Video.l_Width, 640);
    // Spoils the live width, so that 640 can only come from the profile loaded next.
    settings->m.st_Video.l_Width = 1;
    ASSERT_TRUE(PCHD_LoadProfile(u"Hero"));
    EXPECT_EQ(settings->m.st_Video.l_Width, 640) << "the profile holds the old mode";
}

TEST_F(SettingsPages, ShadowsApplyWithoutTheTimedBox) {
    Modes(settings, 2);
    // Stays on, yet RecordApply returns false here since the size is unchanged: the timed box
    // depends on that result and not on the mere fact of applying.
    mode_changes = true;
    settings->m.st_Video.l_Width = 640;
    settings->m.st_Video.l_Height = 480;
    settings->m.st_Video.l_Depth = 32;
    // The choices run against the stored value: 2 is Choice1 and 0 is Choice3.
    settings->m.st_Video.al_Quality[3] = 2;
    manager->ShowPage(PCMenu_P_VideoMenu, false, true);
    ASSERT_EQ(PCMenu_GetVideoView(), 2);
    EXPECT_TRUE(Checked("Item2_Choice1"));
    Element("Item2_Choice3")->Activate();
    EXPECT_EQ(PCMenu_GetVideoEditBlock().al_Quality[3], 0);
    Element("Back")->Activate();
    Element("Yes")->Activate();
    EXPECT_EQ(Top(), "") << "no timed box";
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].al_Quality[3], 0);
}

TEST_F(SettingsPages, EffectPresetsAndViews) {
    Modes(settings, 2);
    // Assigned, not added, so the machine's other capabilities cannot switch a row on.
    settings->m.ul_Capabilities = GSM_CAP_PIXEL_FOG;  // fog, no water, no vertical sync choice
    manager->ShowPage(PCMenu_P_VideoMenu, false, true);
    EXPECT_FALSE(Element("Item3_Choice1")->IsEnabled()) << "no water";
    EXPECT_FALSE(Element("Item3_Choice2")->IsEnabled());
    EXPECT_TRUE(Element("Item4_Choice1")->IsEnabled());
    EXPECT_TRUE(Visible("ShmueButton"));
    EXPECT_FALSE(Visible("ShmueButton2"));
    EXPECT_FALSE(Element("Effects")->IsEnabled());
    Element("Item1_Choice3")->Activate();
    // A reference to the page's own block, so each check below reads the state after the latest
    // click.
    const GameSettingsVideo& b = PCMenu_GetVideoEditBlock();
    EXPECT_EQ(b.al_Quality[1], 0);
    EXPECT_EQ(std::vector<int32_t>(b.al_Option, b.al_Option + 7), (std::vector<int32_t>{0, 1, 0, 0, 0, 0, 0}));
    // One preset sets several options at once: going from the third choice to the second turns
    // options 0, 3 and 5 on, while option 1 is on under both.
    Element("Item1_Choice2")->Activate();
    EXPECT_EQ(std::vector<int32_t>(b.al_Option, b.al_Option + 7), (std::vector<int32_t>{1, 1, 0, 1, 0, 1, 0}));
    Element("Basic")->Activate();
    EXPECT_EQ(PCMenu_GetVideoView(), 1);
    EXPECT_FALSE(Visible("Item4_Choice1"));
    EXPECT_FALSE(Visible("Item2_Choice3"));
    EXPECT_FALSE(Element("Item2_Choice1")->IsEnabled()) << "vertical sync not offered";
    EXPECT_EQ(Text("Item1_Label"), "Filtering");
    // A real copy, unlike b: activating the hidden box must leave every byte as it was.
    const GameSettingsVideo before = b;
    g_played.clear();
    Element("Item4_Choice1")->Activate();
    EXPECT_EQ(g_played.size(), 1u) << "only the select sound";
    EXPECT_EQ(std::memcmp(&before, &b, sizeof before), 0);
}

}  // namespace
