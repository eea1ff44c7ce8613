// The credits scene: the first step at once, the lines filled from the
// credits file as the counter grows, the heading colour, the end by counter
// or by a skip button, and what the end gives back.

#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/TextFile.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/Credits.h"
#include "GameScripts/GameFlow/FrontEnd.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

// Builds a small world around the credits object, runs its start functions by hand and then steps
// frames while the scroll track moves the text. The lines are read back from the text object's
// entry and character tables, and progress is followed through the script's own step counter.
// Build has to come first in a test, since it sets the pointers the helpers use and lets the
// script clock run. The checks cover where a text stands after a given step, its colour, and the
// values left in the game state when the scroll ends.
constexpr uint32_t kText = 0x0B1018F0u;
constexpr uint32_t kHeading = 0x22587Eu;
constexpr uint32_t kLine = 0x5F7078u;

class CreditsModel : public flowtest::FlowTest {
protected:
    void TearDown() override {
        // The text file goes before the fixture is torn down. Left to the member's destructor, it
        // would outlive that teardown.
        text_.reset();
        FlowTest::TearDown();
    }
    // The credits file, registered under its key.
    void Texts(const std::vector<std::string>& texts) {
        text_ = std::make_unique<TextFile>(Credits_C_TextFile, texts);
    }
    void Build(const std::vector<std::string>& texts) {
        AddGameState(FrontEnd_C_CreditsMap);
        ModelObject global;
        global.name = "Global";
        global.layout = "Global";
        global.key = Global_C_ObjectKey;
        global.functions = {Global_C_Key_trk_Restart, Global_C_Key_trk_Main};
        Add(global);
        ModelObject ui;
        ui.name = "Interface";
        ui.layout = "GameInterfaceManager";
        ui.key = GameInterfaceManager_C_ObjectKey;
        ui.functions = {GameInterfaceManager_C_Key_trk_Off, GameInterfaceManager_C_Key_trk_Reactivate};
        Add(ui);
        AddPlain("Camera", {0.0f, 0.0f, 2.0f}, 0xCC000403u);
        AddPlain("Bystander", {2.0f, 2.0f, 0.0f});
        AddManifest("[text " + std::to_string(kText) + "]\nchars = 1024\n");
        ModelObject credits;
        credits.name = "Credits";
        credits.layout = "Credits";
        credits.tracks[1] = Credits_C_Key_trk_Scroll;
        credits.functions = {Credits_C_Key_fn_ScrollStep};
        credits.fields = "identity+ = Visual\ngraphic = " + std::to_string(kText) + "\n";
        Add(credits);
        ASSERT_NO_FATAL_FAILURE(Load());
        Texts(texts);
        me = Object("Credits");
        text = TXO_GetFromObject(me);
        ASSERT_NE(text, nullptr);
        // Every line starts with a visible "x", so the empty lines expected after the first step
        // prove that the scroll cleared them.
        for (int i = 0; i < Credits_C_Lines; ++i) TXO_SetEntryText(me, i, "x");
        RunAs(me, Credits_trk_Init);
        RunAs(me, Credits_trk_Start);
        // The depth is noted before the resume below changes it, so that a test can still check
        // that the start paused the clock once.
        paused_ = TIM_gi_PauseDepth;
        // The scroll is timed on the script clock, which the start paused;
        // here that clock is let run so that the steps come.
        AI_EvalFunc_TIMEResume_C();
    }
    std::string Line(int i) const {
        std::string s;
        const TextEntry& e = text->dst_Entry[i];
        // Only the low byte of a character word is kept, which is enough for the plain ASCII texts
        // used here.
        for (uint32_t k = 0; k < e.uw_Count; ++k) s += static_cast<char>(text->dst_Char[e.uw_First + k].ul_Word & 0xFF);
        return s;
    }
    // The colour without its alpha, which the scroll fades.
    uint32_t Colour(int i) const { return text->dst_Char[text->dst_Entry[i].uw_First].ul_Color & 0xFFFFFFu; }
    int32_t Counter() { return GetInt(me, "mi_Counter"); }
    // Frames until the counter moves on (at most a second).
    void NextStep() {
        const int32_t c = Counter();
        // Also stops when track 1 is empty, because the counter no longer moves once the scroll
        // has ended.
        for (int i = 0; i < 61 && Counter() == c && InstanceOf(me)->apst_Tracks[1]; ++i) RunFrames(1);
    }

    OBJ_tdst_GameObject* me = nullptr;
    TextObject2D* text = nullptr;
    std::unique_ptr<TextFile> text_;
    int32_t paused_ = 0;
};

TEST_F(CreditsModel, TheFirstStepComesAtOnceAndTheFirstTextRisesFromTheBottom) {
    ASSERT_NO_FATAL_FAILURE(Build({"Alpha", "", "Gamma"}));
    // Start-up froze the bystander and kept the credits running.
    EXPECT_TRUE(Object("Bystander")->ul_StatusFlags & 0x4000000u);
    EXPECT_FALSE(me->ul_StatusFlags & 0x4000000u);
    EXPECT_EQ(paused_, 1);
    RunFrames(1);
    EXPECT_EQ(Counter(), 1);
    for (int i = 0; i < Credits_C_Lines; ++i) EXPECT_EQ(Line(i), "") << i;
    // Half a second later the second step: text 0 on line 15.
    RunFrames(20);
    EXPECT_EQ(Counter(), 1);
    NextStep();
    EXPECT_EQ(Counter(), 2);
    EXPECT_EQ(Line(15), "Alpha");
    EXPECT_EQ(Colour(15), kLine);
    EXPECT_EQ(Line(14), "");
    NextStep();
    NextStep();
    // Text 2 follows an empty text: a heading.
    EXPECT_EQ(Line(15), "Gamma");
    EXPECT_EQ(Colour(15), kHeading);
    EXPECT_EQ(Line(13), "Alpha");
    EXPECT_EQ(Colour(13), kLine);
}

TEST_F(CreditsModel, NTextsEndWhenTheCounterReachesNPlusTwelve) {
    ASSERT_NO_FATAL_FAILURE(Build({"Alpha", "", "Gamma"}));
    // The limit of 20 steps is above the 15 needed, so a scroll that never ends fails the checks
    // below instead of hanging.
    for (int i = 0; i < 20 && InstanceOf(me)->apst_Tracks[1]; ++i) NextStep();
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[1], nullptr);
    EXPECT_EQ(Counter(), 3 + 12);
    EXPECT_EQ(Line(4), "Gamma");
    EXPECT_EQ(GetInt(Object(GameState_C_ObjectKey), "mk_CheckpointMap"), FrontEnd_C_Map);
    EXPECT_EQ(GetInt(Object(GameState_C_ObjectKey), "mi_QuitToMenu"), 0);
}

class CreditsSkip : public CreditsModel, public testing::WithParamInterface<int> {};

TEST_P(CreditsSkip, ASkipEndsAtTheNextStep) {
    {
        const int button = GetParam();
        ASSERT_NO_FATAL_FAILURE(Build({"Alpha", "Beta", "Gamma", "Delta"}));
        // Bit 0x10000000 is set on top of the value 2. The end has to take away that bit alone,
        // which is why 2 is expected afterwards.
        SetInt(Object(GameState_C_ObjectKey), "mi_StartUpState", 0x10000002);
        SetInt(Object(GameState_C_ObjectKey), "mi_CreditsFromShell", 1);
        RunFrames(2);
        HoldButton(button, true);
        RunFrames(1);
        HoldButton(button, false);
        RunFrames(1);
        // The press is only noted at first: the scroll keeps its track and its counter until the
        // next step is due.
        EXPECT_EQ(GetInt(me, "mb_End"), 1);
        EXPECT_NE(InstanceOf(me)->apst_Tracks[1], nullptr);
        EXPECT_EQ(Counter(), 1);
        // This step ends the scroll at counter 2. Without the skip, four texts would run on to 4 +
        // 12 = 16.
        NextStep();
        EXPECT_EQ(Counter(), 2);
        EXPECT_EQ(InstanceOf(me)->apst_Tracks[1], nullptr);
        OBJ_tdst_GameObject* gs = Object(GameState_C_ObjectKey);
        EXPECT_EQ(GetInt(gs, "mi_StartUpState"), 2);
        EXPECT_EQ(GetInt(gs, "mi_CreditsFromShell"), 0);
        EXPECT_EQ(GetInt(gs, "mk_CheckpointMap"), FrontEnd_C_Map);
    }
}
INSTANTIATE_TEST_SUITE_P(Buttons, CreditsSkip, testing::Values(0, 9));

}  // namespace
