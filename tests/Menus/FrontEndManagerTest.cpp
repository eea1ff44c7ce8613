// The PC front end's manager: packages loaded on demand and released by
// flag, pages by id, message boxes, message formatting, the menu sounds and
// the shared Escape, hover and select handlers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "MenuFixture.h"
#include "MenuPieces.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "Menus/FrontEnd/PCMessageBoxes.h"
#include "Menus/Engine/MNU_MaterialVorl.h"
#include "Menus/Common/MNU_Widget.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "PCShell/PCexit.h"

using namespace menutest;

#include "FrontEndFixture.h"

using namespace frontendtest;

namespace {

TEST_F(FrontEnd, PackagesLoadOnDemandOnceAndAgainAfterRelease) {
    Packages("", "", Page("P_InGameMenu", "InGame", {"Continue"}) + Page("P_GameOver", "InGame", {"Retry"}));
    // Package 0 is loaded by itself first, so the next count of 2 shows that both in-game pages
    // together added just one package.
    manager->GetPackage(0);
    EXPECT_EQ(root_->GetPackages().size(), 1u);
    // Two requests of pages of package 2 in one frame load it once.
    MNU_CPage* a = manager->GetPage(PCMenu_P_InGameMenu);
    MNU_CPage* b = manager->GetPage(PCMenu_P_GameOver);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(root_->GetPackages().size(), 2u);
    EXPECT_EQ(manager->GetHandlerCount(2), 9u)
        << "in-game menu: its own two, Escape, hover, select; game over: its own two, hover, select";
    // A flag set: the next frame releases it with its handler objects.
    manager->m_bReleaseInGame = true;
    EXPECT_TRUE(manager->HasPendingRelease());
    manager->ReleasePendingPackages();
    EXPECT_FALSE(manager->HasPendingRelease());
    EXPECT_FALSE(manager->IsPackageLoaded(2));
    EXPECT_EQ(manager->GetHandlerCount(2), 0u);
    EXPECT_EQ(root_->GetPackages().size(), 1u);
    EXPECT_NE(manager->GetPage(PCMenu_P_InGameMenu), nullptr) << "loaded again";
    EXPECT_EQ(root_->GetPackages().size(), 2u);
    // While one of its pages is still open the package waits for the page to go.
    manager->ShowPage(PCMenu_P_GameOver, false, true);
    // The release is put off, not dropped: the flag stays set while P_GameOver is open, and
    // closing the page does not unload anything by itself. The next ReleasePendingPackages call
    // after that does.
    manager->m_bReleaseInGame = true;
    manager->ReleasePendingPackages();
    EXPECT_TRUE(manager->IsPackageLoaded(2));
    EXPECT_TRUE(manager->HasPendingRelease());
    manager->CloseTopPage();
    manager->ReleasePendingPackages();
    EXPECT_FALSE(manager->IsPackageLoaded(2));
    EXPECT_FALSE(manager->HasPendingRelease());
    EXPECT_EQ(PC_GetExitCode(), 0);
}

TEST_F(FrontEnd, MissingPageOrPackageLogsAndSetsExitCode) {
    Packages("", Page("P_MainMenu", "Main", {"NewGame"}), "");
    EXPECT_EQ(manager->GetPage(PCMenu_P_LoadSavedGame), nullptr);
    EXPECT_EQ(PC_GetExitCode(), 302);
    // Counted before ShowPage asks for the same missing page again below.
    EXPECT_EQ(Count("[Error] PCMenuManager::GetPage() - Unable to find page 'P_LoadSavedGame'"), 1u);
    EXPECT_EQ(manager->GetPage(11), nullptr) << "an id without a row";
    // ShowPage pushes nothing for a missing page.
    manager->ShowPage(PCMenu_P_LoadSavedGame, false, true);
    EXPECT_TRUE(manager->IsClosed());

    // Cleared because the first half left 302 here, which would let the second check pass without
    // a new failure.
    PC_gi_ExitCode = 0;
    UsePack({});
    PCMenuManager bare;
    EXPECT_EQ(bare.GetPage(PCMenu_P_Options), nullptr);
    EXPECT_EQ(PC_GetExitCode(), 302);
    EXPECT_EQ(Count("[Error] PCMenuManager::GetPackage() - Unable to load package 'QAR4Common.ZLK'"), 1u);
    // When the package itself cannot be loaded, only that is logged; the message about a missing
    // page is kept for a package that was loaded without it.
    EXPECT_EQ(Count("Unable to find page 'P_Options'"), 0u);
}

TEST_F(FrontEnd, FormatMessageSubstitutesArgumentsWithinTheBuffer) {
    PCMenuManager m;
    // There are three argument slots, 0 to 2. Indices 3 and -1 must be ignored, and the text
    // "never" would show in an output if they were not.
    m.SetMessageArg(0, "A");
    m.SetMessageArg(1, "B");
    m.SetMessageArg(2, "C");
    m.SetMessageArg(3, "never");
    m.SetMessageArg(-1, "never");
    struct Case {
        std::string source, expected;
    } cases[] = {
        {"Press {0} for {2}", "Press A for C"},
        {"a{3}b{x}c", "abc"},
        {"{1}{1}", "BB"},
        {"end {", "end {"},
        {"end {1", "end {1"},
        {"{0}}", "A}"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[PCMenu_C_MessageSize];
        // Filled with a letter so that a missing terminator would lengthen the string and fail the
        // comparison.
        std::memset(out, 'Z', sizeof out);
        m.FormatMessage(c.source.c_str(), out);
        EXPECT_EQ(std::string(out), c.expected) << c.source;
    }
    // Arguments longer than the buffer and a source longer than 511 are cut.
    m.SetMessageArg(0, std::string(600, 'x').c_str());
    // The eight extra bytes lie behind the size FormatMessage may use; the first of them must
    // still be 'Z' afterwards.
    char out[PCMenu_C_MessageSize + 8];
    std::memset(out, 'Z', sizeof out);
    m.FormatMessage("{0}{0}", out);
    // Two arguments of 600 characters are cut to 511, and the terminator follows as byte 512.
    EXPECT_EQ(std::strlen(out), 511u);
    EXPECT_EQ(out[PCMenu_C_MessageSize], 'Z');
    // The source has 513 characters. Cut to 511 it ends in a bare "{", which is then copied as an
    // unclosed brace, so "B" never appears.
    const std::string source = std::string(510, 'y') + "{1}";
    m.FormatMessage(source.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(510, 'y') + "{") << "the source is cut before substitution";
}

TEST_F(FrontEnd, EscapeActivatesBackElseContinue) {
    // "handled" is what OnKeyUp returns, and "activated" names the one button that must fire. With
    // Back disabled the key still counts as handled although nothing is activated.
    struct Case {
        const char* what;
        std::vector<std::string> buttons;
        bool disable_back;
        bool handled;
        std::string activated;
    } cases[] = {
        {"both", {"Other", "Continue", "Back"}, false, true, "Back"},
        {"continue only", {"Other", "Continue"}, false, true, "Continue"},
        {"neither", {"Other"}, false, false, ""},
        {"back disabled", {"Other", "Back"}, true, true, ""},
    };
    for (const Case& c : cases) {
        Packages(Page("P_Options", "Common", c.buttons), "", "");
        manager->ShowPage(PCMenu_P_Options, false, true);
        Lines log;
        std::vector<std::unique_ptr<LogFocusHandler>> spies;
        for (const std::string& b : c.buttons) {
            if (b == "Other") continue;
            // The spies watch Back and Continue only; they are owned by this round and outlive the
            // manager, which is reset before the end of the loop body.
            spies.push_back(std::make_unique<LogFocusHandler>(log, "spy"));
            Element(b.c_str())->AddHandler(spies.back().get());
        }
        if (c.disable_back) Element("Back")->SetEnabled(false);
        // Drops whatever showing the page and disabling the button may have logged, leaving only
        // the effect of the key.
        log.clear();
        // The options page's own "Back" closes it: keep the element at hand.
        MNU_CFocusable* other = Element("Other");
        // 27 is the Escape key. It is sent to a button that is neither Back nor Continue, so the
        // page's shared handler has to find the target by name.
        const bool handled = other->OnKeyUp({27, 0});
        EXPECT_EQ(handled, c.handled) << c.what;
        Lines expected;
        if (!c.activated.empty()) expected.push_back("spy:" + c.activated + " activated");
        EXPECT_EQ(log, expected) << c.what;
        EXPECT_FALSE(other->OnKeyUp({13, 0})) << c.what << ": other keys pass";
        manager.reset();
    }
}

TEST_F(FrontEnd, HoverAndSelectSounds) {
    Packages("", Page("P_MainMenu", "Main", {"NewGame", "ShmueButton", "BlackRectangle3", "Hidden"}), "");
    manager->ShowPage(PCMenu_P_MainMenu, false, true);
    Element("Hidden")->m_bVisible = false;
    const uint32_t hover = AI_ResolveKey(47, 0xF00E0006u);
    const uint32_t select = AI_ResolveKey(47, 0xF00E0005u);
    // The main menu's own handler places focus and pointer (no saves: on NewGame).
    ASSERT_NE(root_->GetPageStack().GetPage(false)->m_pFocused, nullptr);
    EXPECT_STREQ(root_->GetPageStack().GetPage(false)->m_pFocused->GetName(), "NewGame");
    EXPECT_TRUE(root_->GetPageStack().GetPage(false)->m_pFocused->IsOver());
    struct Case {
        const char* element;
        size_t sounds;
    } cases[] = {{"NewGame", 1}, {"ShmueButton", 0}, {"BlackRectangle3", 0}, {"Hidden", 0}};
    for (const Case& c : cases) {
        g_played.clear();
        // The hover handler plays its sound but returns false, so it does not claim the event for
        // itself.
        EXPECT_FALSE(Element(c.element)->OnPointerEnter()) << c.element;
        ASSERT_EQ(g_played.size(), c.sounds) << c.element;
        if (c.sounds) {
            EXPECT_EQ(g_played[0].family, 2);
            EXPECT_EQ(g_played[0].event, hover);
        }
    }
    // (Activating NewGame would leave the front end: a button the page does
    // not act on keeps it up.)
    g_played.clear();
    // The same button that is silent on hover does play the select sound, so the exception covers
    // hovering only.
    Element("ShmueButton")->Activate();
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].event, select);
    g_played.clear();
    // RUXA_gb_SoundOn is still 1 here; this second switch alone has to be enough to silence the
    // menu.
    RUXA_gb_SoundDisabled = 1;
    Element("ShmueButton")->Activate();
    EXPECT_TRUE(g_played.empty()) << "sound switched off";
}

TEST_F(FrontEnd, VoiceCuesNeverOverlap) {
    // The fake returns the number of sounds recorded so far as the handle, so the handles run 1,
    // 2, 3 in the order in which sounds really play.
    EXPECT_NE(PCMenu_PlaySound(3), 0);
    EXPECT_EQ(PCMenu_gl_VoiceHandle, 1);
    g_voice_playing = true;
    // The dropped cue returns 0 and never reaches the fake, which is why the effect on the next
    // line gets handle 2 and not 3.
    EXPECT_EQ(PCMenu_PlaySound(2), 0) << "dropped while the last voice plays";
    EXPECT_EQ(PCMenu_PlaySound(0), 2) << "effects are not held back";
    // An effect must not replace the stored handle, or the next voice cue would be checked against
    // the effect instead of the voice still playing.
    EXPECT_EQ(PCMenu_gl_VoiceHandle, 1);
    g_voice_playing = false;
    EXPECT_EQ(PCMenu_PlaySound(4), 3);
    EXPECT_EQ(PCMenu_gl_VoiceHandle, 3);
    ASSERT_EQ(g_played.size(), 3u);
    EXPECT_EQ(g_played[0].family, 1);
    EXPECT_EQ(g_played[1].family, 2);
    EXPECT_EQ(g_played[2].event, AI_ResolveKey(47, 0xF00A0008u));
}

TEST_F(FrontEnd, MessageBoxesShowTheirPageAndReturnToTheAsker) {
    Packages(Page("P_Options", "Common", {"Back"}) + Page("P_MessageBoxOK", "Common", {"OK"}) +
                 Page("P_MessageBoxYN", "Common", {"Yes", "No"}) + Page("P_MessageBoxYNC", "Common", {"Cancel"}) +
                 Page("P_MessageBoxYNTimed", "Common", {"No"}) + Page("P_MessageBoxInfo", "Common", {}),
             "", "");
    MNU_CPageStack& stack = root_->GetPageStack();
    const char* expected[] = {"P_MessageBoxOK", "P_MessageBoxYN", "P_MessageBoxYNC", "P_MessageBoxYNTimed",
                              "P_MessageBoxInfo"};
    for (int32_t type = 0; type < 5; ++type) {
        // The options page is the asker: the box is put on top of it, and closing the box has to
        // bring it back.
        manager->ShowPage(PCMenu_P_Options, false, true);
        // A stale answer is planted so that the reset to PCMenu_MR_None can be seen. Without that
        // reset, a caller polling the result would take the last box's answer for this one's.
        manager->m_MessageBoxResult = PCMenu_MR_Yes;
        manager->ShowMessageBox(type, "SaveSucceded", 3);
        EXPECT_TRUE(manager->m_bMessageBoxOpen);
        EXPECT_EQ(manager->m_MessageBoxResult, PCMenu_MR_None);
        EXPECT_EQ(manager->m_MessageKey, "SaveSucceded");
        EXPECT_EQ(manager->m_MessageBoxDefault, 3u);
        ASSERT_NE(stack.GetPage(false), nullptr);
        EXPECT_STREQ(stack.GetPage(false)->GetName(), expected[type]);
        manager->CloseMessageBox(PCMenu_MR_No);
        EXPECT_FALSE(manager->m_bMessageBoxOpen);
        EXPECT_EQ(manager->m_MessageBoxResult, PCMenu_MR_No);
        EXPECT_STREQ(stack.GetPage(false)->GetName(), "P_Options") << type;
        manager->CloseAllPages();
        EXPECT_TRUE(manager->IsClosed());
    }
    manager->ShowMessageBox(5, "Other", 1);
    EXPECT_TRUE(manager->IsClosed()) << "an unknown type shows nothing";
    EXPECT_TRUE(manager->m_bMessageBoxOpen);
}

TEST_F(FrontEnd, ScriptMenuKindsAndElementHelpers) {
    PCMenuManager m;
    // A kind that was never set reads as 4. A stored 0 is a value of its own and must not fall
    // back to that 4.
    EXPECT_EQ(m.GetScriptMenuState(7), 4);
    m.SetScriptMenuState(7, 2);
    m.SetScriptMenuState(7, 0);
    EXPECT_EQ(m.GetScriptMenuState(7), 0);

    Packages(Page("P_Options", "Common", {"Back", "Sounds", "Video"}), "", "");
    manager->ShowPage(PCMenu_P_Options, false, true);
    PCMenu_SetDefaultElement("Video");
    EXPECT_TRUE(Element("Video")->IsDefault());
    EXPECT_FALSE(Element("Back")->IsDefault());
    // Only one element is the default at a time: naming Sounds takes the mark away from Video.
    PCMenu_SetDefaultElement("Sounds");
    EXPECT_FALSE(Element("Video")->IsDefault());
    EXPECT_TRUE(Element("Sounds")->IsDefault());
    PCMenu_EnableElement("Back", false);
    EXPECT_FALSE(Element("Back")->IsEnabled());
    // A name that is not on the top page is ignored, so callers need not look for the element
    // first.
    PCMenu_EnableElement("Missing", false);
    PCMenu_SetElementVisible("Video", false);
    EXPECT_FALSE(Element("Video")->m_bVisible);

    struct Name {
        std::u16string text;
        // Letters and digits of plain ASCII only: the accented letter, the space and the
        // underscore are all refused. An empty name passes, so a caller that needs one must check
        // for that separately.
        bool ok;
    } names[] = {{u"Hero1", true}, {u"", true}, {u"Bad Name", false}, {u"\u00C9va", false}, {u"a_b", false}};
    for (const Name& n : names) EXPECT_EQ(PCMenu_IsAlphanumeric(n.text), n.ok) << Narrow(n.text);
}

}  // namespace

namespace {

struct Boxes : FrontEnd {
    void SetUp() override {
        FrontEnd::SetUp();
        const std::string common =
            Page("P_Options", "Common", {"Back"}) +
            Area("PAGE", "P_MessageBoxYN", TextEl("Text") + Btn("Yes", "Common") + Btn("No", "Common")) +
            Area("PAGE", "P_MessageBoxYNTimed",
                 TextEl("Text") + TextEl("Line4") + Btn("Yes", "Common") + Btn("No", "Common")) +
            Area("PAGE", "P_MessageBoxInfo", TextEl("Text"));
        // Each section is named after a message key. "|" stands for a line break, {0} for an
        // argument, and Line4S is the form used when the count is 1.
        const std::string local =
            "[ConfirmQuit]\r\nText=Quit {0}?|Really\r\nYes=Sure\r\nNo=Never\r\n"
            "[VideoApplyValidation]\r\nText=Keep?\r\nLine4=Back in %d seconds\r\nLine4S=Back in %d second\r\n"
            "[Evil]\r\nText=x\r\nLine4=%s%n%d\r\nLine4S=%s%n%d\r\n"
            "[SaveSucceded]\r\nText=Saved\r\n[Other]\r\nText=Note\r\n";
        UsePack({{"menu/qar4common.zlk", Pkg("Common", common)},
                 {"menu/qar4mainmenu.zlk", Pkg("Main", "")},
                 {"menu/qar4ingamemenu.zlk", Pkg("InGame", "")}},
                local);
        manager = std::make_unique<PCMenuManager>();
        g_pPCMenuManager = manager.get();
        manager->RegisterAllPageHandlers();
        manager->ShowPage(PCMenu_P_Options, false, true);
    }
    void TearDown() override {
        // The pause flag is global, so it is cleared here in case a test leaves it set for the
        // next one.
        ENG_gb_Paused = 0;
        FrontEnd::TearDown();
    }
    std::string Shown(const char* name) {
        MNU_CElement* e = PCMenu_FindTopElement(name);
        auto* t = e ? dynamic_cast<MNU_CText*>(e->GetWidget()) : nullptr;
        return t ? Narrow(t->GetString()) : "<none>";
    }
    std::string Label(const char* name) {
        MNU_CElement* e = PCMenu_FindTopElement(name);
        auto* b = e ? dynamic_cast<MNU_CButtonInstance*>(e->GetWidget()) : nullptr;
        return b ? Narrow(b->GetLabel()) : "<none>";
    }
};

TEST_F(Boxes, TextsLabelsDefaultAndAnswer) {
    // Set before the box is shown, since {0} is already replaced in the text checked right after.
    manager->SetMessageArg(0, "now");
    manager->ShowMessageBox(PCMenu_MB_YesNo, "ConfirmQuit", 3);
    EXPECT_EQ(Top(), "P_MessageBoxYN");
    EXPECT_EQ(Shown("Text"), "Quit now?\nReally") << "'|' breaks the line";
    EXPECT_EQ(Label("Yes"), "Sure");
    EXPECT_EQ(Label("No"), "Never");
    MNU_CPage* box = root_->GetPageStack().GetPage(false);
    ASSERT_NE(box->m_pFocused, nullptr);
    EXPECT_STREQ(box->m_pFocused->GetName(), "No") << "default 3 focuses No";
    EXPECT_TRUE(box->m_pFocused->IsOver());
    // The pairs start with different values, so two calls that wrote nothing would not compare
    // equal.
    int16_t hx = 0, hy = 0, px = -1, py = -1;
    box->m_pFocused->GetWidget()->GetHotPoint(hx, hy);
    root_->GetPageStack().GetPointerPos(px, py);
    EXPECT_EQ(px, hx) << "the pointer is moved onto the focused button";
    EXPECT_EQ(py, hy);
    Element("Yes")->Activate();
    EXPECT_EQ(manager->m_MessageBoxResult, PCMenu_MR_Yes);
    EXPECT_FALSE(manager->m_bMessageBoxOpen);
    EXPECT_EQ(Top(), "P_Options");
    // A section that is missing gives a blank.
    manager->ShowMessageBox(PCMenu_MB_YesNo, "Nowhere", 2);
    // A single space, not an empty string, for the text as well as for the labels. The box still
    // opens and can be answered.
    EXPECT_EQ(Shown("Text"), " ");
    EXPECT_EQ(Label("Yes"), " ");
    EXPECT_STREQ(root_->GetPageStack().GetPage(false)->m_pFocused->GetName(), "Yes");
}

TEST_F(Boxes, TimedBoxCountsDownAndSaysNo) {
    manager->ShowMessageBox(PCMenu_MB_TimedYesNo, "VideoApplyValidation", 3);
    const std::string before = Shown("Line4");
    EXPECT_EQ(before.find("Back"), std::string::npos) << "unchanged until the first update";
    MNU_CPageStack& stack = root_->GetPageStack();
    std::vector<std::string> lines;
    for (int i = 0; i < 14; ++i) {
        // The seconds left are shown rounded up. After 0.01 s, 14.99 shows as 15; after 1.01 s,
        // 13.99 shows as 14; after 13.01 s, 1.99 shows as 2. The small first step keeps the sums
        // away from whole seconds, where float error could change the number.
        stack.Update(i == 0 ? 0.01f : 1.0f);
        lines.push_back(Shown("Line4"));
    }
    EXPECT_EQ(lines.front(), "Back in 15 seconds");
    EXPECT_EQ(lines[1], "Back in 14 seconds");
    EXPECT_EQ(lines.back(), "Back in 2 seconds");
    stack.Update(1.0f);
    EXPECT_EQ(Shown("Line4"), "Back in 1 second");
    EXPECT_TRUE(manager->m_bMessageBoxOpen);
    // The total is now 14.01 + 0.98 = 14.99 s, just short of the limit. The 0.02 below passes 15
    // and answers No for the player.
    stack.Update(0.98f);
    EXPECT_TRUE(manager->m_bMessageBoxOpen) << "15 s are not over yet";
    stack.Update(0.02f);
    EXPECT_FALSE(manager->m_bMessageBoxOpen);
    EXPECT_EQ(manager->m_MessageBoxResult, PCMenu_MR_No);
    EXPECT_EQ(Top(), "P_Options");
}

TEST_F(Boxes, CountLineFormatsFromDataCannotReachMemory) {
    manager->ShowMessageBox(PCMenu_MB_TimedYesNo, "Evil", 3);
    root_->GetPageStack().Update(0.5f);
    // 14.5 s are left, shown as 15. Only the %d is replaced; %s and %n stay plain text, because
    // the string comes from a data file and no arguments exist for them.
    EXPECT_EQ(Shown("Line4"), "%s%n15");
    struct Case {
        std::string format, expected;
    } cases[] = {
        {"%d s", "7 s"},   {"%02d", "07"}, {"%u%%", "7%"},     {"%d %d", "7 %d"}, {"%x %p %s", "%x %p %s"},
        {"100%", "100%"}, {"", ""},       {std::string(300, 'a'), std::string(255, 'a')},
    };
    for (const Case& c : cases) EXPECT_EQ(PCMenu_FormatCount(c.format, 7), c.expected) << c.format;
}

TEST_F(Boxes, InfoBoxWaitsWhilePausedOnlyForTheSaveNotice) {
    struct Case {
        const char* key;
        bool waits_while_paused;
    } cases[] = {{"SaveSucceded", true}, {"Other", false}};
    for (const Case& c : cases) {
        // Set before the box is shown, and again in each round, so both keys are tested against
        // the same one second.
        manager->m_fInfoBoxDuration = 1.0f;
        manager->ShowMessageBox(PCMenu_MB_Info, c.key, 0);
        EXPECT_EQ(Top(), "P_MessageBoxInfo") << c.key;
        ENG_gb_Paused = 1;
        // Two seconds would end either box. The save notice does not count them while paused, so
        // it needs the two halves of a second after the pause; the other box closes here at once.
        root_->GetPageStack().Update(2.0f);
        EXPECT_EQ(manager->m_bMessageBoxOpen, c.waits_while_paused) << c.key;
        ENG_gb_Paused = 0;
        root_->GetPageStack().Update(0.5f);
        EXPECT_EQ(manager->m_bMessageBoxOpen, c.waits_while_paused) << c.key;
        root_->GetPageStack().Update(0.5f);
        EXPECT_FALSE(manager->m_bMessageBoxOpen) << c.key;
        EXPECT_EQ(manager->m_MessageBoxResult, PCMenu_MR_OK) << c.key;
        EXPECT_EQ(Top(), "P_Options") << c.key;
    }
}

}  // namespace

namespace {

TEST_F(FrontEnd, BoxLayoutWidensAndStretchesAroundANarrowText) {
    // The picture and the text share this rectangle, 100 wide and 40 high, which is below the
    // smallest size the layout allows in both directions.
    const std::string rect = "<K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><LEFT>300</LEFT><RIGHT>400</RIGHT>"
                             "<TOP>0</TOP><BOTTOM>40</BOTTOM></K>";
    const std::string page =
        Area("PAGE", "P_MessageBoxInfo",
             "<IMAGE><NAME>BlackRectangle</NAME><KEYFRAMES>" + rect + "</KEYFRAMES></IMAGE>" +
                 "<TEXT><NAME>Text</NAME><KEYFRAMES>" + rect + "</KEYFRAMES><STRING>t</STRING></TEXT>");
    Packages(page, "", "");
    manager->ShowMessageBox(PCMenu_MB_Info, "Any", 0);
    auto* bg = dynamic_cast<MNU_CImageVorl*>(PCMenu_FindTopElement("BlackRectangle")->GetWidget());
    ASSERT_NE(bg, nullptr);
    // 100 wide: widened to 200 from 220; 40 high: stretched to 100.
    EXPECT_TRUE(bg->m_bOwnRect);
    // The widened text block runs from 220 to 420, and the background adds 34 on each side: 186 to
    // 454, a width of 268. In height, 100 plus 25 above and below gives 150, from 165 to 315,
    // centred on 240.
    EXPECT_FLOAT_EQ(bg->m_fX, 186.0f);
    EXPECT_FLOAT_EQ(bg->m_fWidth, 268.0f);
    EXPECT_FLOAT_EQ(bg->m_fY, 165.0f);
    EXPECT_FLOAT_EQ(bg->m_fHeight, 150.0f);
    // Without buttons the grown text block is centred: 240 - (70 - 29) / 2.
    int16_t x = 0, y = 0;
    // The layout moves the text through its first keyframe, while the picture gets its rectangle
    // on the widget itself.
    PCMenu_FindTopElement("Text")->m_Keyframes[0]->GetData()->GetPosition(x, y);
    // The halving keeps its fraction: 240 - 20.5 = 219.5, cut to 219. Whole-number division would
    // give 220.
    EXPECT_EQ(y, 219);
    EXPECT_EQ(x, 300) << "x stays without buttons";
}

}  // namespace
