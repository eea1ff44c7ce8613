// What the devices send to the menu pages: keys, pointer motion, clicks and
// double clicks, and the text entry of the create-profile page.
#include <algorithm>
#include <filesystem>

#include "Input/InputFixture.h"
#include "PCShell/PCmain.h"
#include "Source/PCGraphics/PCRender.h"
#include "Menus/Common/MNU_PageStack.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "fixtures/MenuProbe.h"

using namespace inputtest;
using menuprobe::Event;

namespace {

struct MenuFeed : InputTest {
    void SetUp() override {
        InputTest::SetUp();
        Start();
        probe = std::make_unique<menuprobe::Probe>();
        probe->Show();
    }
    void TearDown() override {
        probe.reset();
        InputTest::TearDown();
    }
    std::vector<Event> Take() { return probe->Take(); }
    void SetPointer(int16_t x, int16_t y) {
        probe->Stack().m_PointerX = x;
        probe->Stack().m_PointerY = y;
    }
    static Event Ev(const char* name, uint32_t a, int32_t x = 0, int32_t y = 0) { return {name, a, x, y}; }
    std::unique_ptr<menuprobe::Probe> probe;
};

}  // namespace

TEST_F(MenuFeed, KeysTheMenusKnowAreSentAndTheGameSeesNothing) {
    struct Case {
        uint8_t key;
        uint32_t code;
        uint16_t ch;
    } cases[] = {{kEsc, 27, 0}, {2, 0, '1'}, {10, 0, '9'}, {28, 13, 0}, {kSpace, 32, 0},
                 {200, 38, 0},  {211, 127, 0}, {kBackspace, 8, 0}};
    for (const auto& c : cases) {
        Tap(c.key);
        Frame();
        EXPECT_EQ(Take(), (std::vector<Event>{Ev("KeyDown", c.code, c.ch),
                                                          Ev("KeyUp", c.code, c.ch)}))
            << int(c.key);
    }
    Tap(kZ);
    Tap(11);  // the 0 key is not a menu key
    Frame();
    EXPECT_TRUE(Take().empty());

    Key(kSpace, true);
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0u) << "a key pressed for the menus never reaches the game";
    probe->Hide();
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0u);
}

TEST_F(MenuFeed, PointerFollowsTheMouseInside640By480) {
    SetPointer(320, 240);
    MouseMove(10, -20);
    Frame();
    // Motion times the sensitivity factor 1.44, truncated, one axis at a time.
    EXPECT_EQ(Take(), (std::vector<Event>{Ev("PointerMove", 0, 334, 240),
                                                      Ev("PointerMove", 0, 334, 212)}));
    MouseButton(SDL_BUTTON_LEFT, true);
    MouseMove(5000, 5000);
    Frame();
    auto events = Take();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], Ev("PointerMove", 1, 640, 212));
    EXPECT_EQ(events[2], Ev("PointerMove", 1, 640, 480));
    MouseMove(-100000, -100000);
    Frame();
    events = Take();
    ASSERT_EQ(events.size(), 2u);
    // The frame's reset while pages are shown forgot the held button.
    EXPECT_EQ(events[1], Ev("PointerMove", 0, 0, 0));
}

TEST_F(MenuFeed, DoubleClickNeedsAStillPointerWithinFourTenths) {
    SetPointer(100, 50);
    auto click = [&](float t) {
        g_now = t;
        MouseButton(SDL_BUTTON_LEFT, true);
        MouseButton(SDL_BUTTON_LEFT, false);
        Frame();
        auto e = Take();
        if (e.empty()) return std::string();
        // A release reaches the element the press went to; a double click
        // presses nothing, so its release reaches no widget.
        if (e.front().name == "PointerDown") {
            EXPECT_EQ(e, (std::vector<Event>{Ev("PointerDown", 1, 100, 50), Ev("PointerUp", 1, 100, 50)}));
        } else {
            EXPECT_EQ(e, (std::vector<Event>{Ev("DoubleClick", 1, 100, 50)}));
        }
        return e.front().name;
    };
    EXPECT_EQ(click(20.0f), "PointerDown");
    EXPECT_EQ(click(20.3f), "DoubleClick");
    EXPECT_EQ(click(20.6f), "PointerDown");
    EXPECT_EQ(click(21.1f), "PointerDown") << "0.5 s later";
    // Six units of motion between two presses.
    g_now = 21.2f;
    MouseMove(6, 0);
    Frame();
    Take();
    SetPointer(100, 50);
    EXPECT_EQ(click(21.3f), "PointerDown");
    EXPECT_EQ(click(21.4f), "DoubleClick");

    // The right button has its own clock and button id.
    g_now = 30.0f;
    MouseButton(SDL_BUTTON_RIGHT, true);
    MouseButton(SDL_BUTTON_RIGHT, false);
    g_now = 30.1f;
    MouseButton(SDL_BUTTON_RIGHT, true);
    Frame();
    auto e = Take();
    EXPECT_EQ(e, (std::vector<Event>{Ev("PointerDown", 2, 100, 50), Ev("PointerUp", 2, 100, 50),
                                     Ev("DoubleClick", 2, 100, 50)}));
}

TEST_F(MenuFeed, TextEntryReadsWindowKeyUpsAndNoGameKeys) {
    input.SetKeyboardTextEntry(true);
    EXPECT_TRUE(input.IsKeyboardMenuMode());
    Key(kSpace, true);
    Key(kD, true);
    Frame();
    EXPECT_FLOAT_EQ(input.GetActionValue(0), 0.0f);
    EXPECT_FLOAT_EQ(input.GetActionValue(38), 0.0f);
    Take();

    struct Case {
        uint8_t key;
        bool shift;
        uint32_t code;
        uint16_t ch;
    } cases[] = {{kD, false, 0, 'd'}, {kD, true, 0, 'D'}, {2, false, 0, '1'}, {kBackspace, false, 8, 0},
                 {211, false, 127, 0}, {203, false, 37, 0}, {kEsc, false, 27, 0}};
    for (const auto& c : cases) {
        if (c.shift) Key(kLShift, true);
        Key(c.key, false);
        if (c.shift) Key(kLShift, false);
        Frame();
        auto e = Take();
        ASSERT_GE(e.size(), 2u) << int(c.key);
        EXPECT_EQ(e[0], Ev("KeyDown", c.code, c.ch)) << int(c.key);
        EXPECT_EQ(e[1], Ev("KeyUp", c.code, c.ch)) << int(c.key);
    }
    Key(12, false);  // the minus key is not taken
    Frame();
    EXPECT_TRUE(Take().empty());

    input.SetKeyboardTextEntry(false);
    EXPECT_FALSE(input.IsKeyboardMenuMode());
    probe->Hide();
    Key(kD, true);
    Frame();
    EXPECT_FLOAT_EQ(input.GetActionValue(38), 1.0f);
}

TEST_F(MenuFeed, PrintScreenTakesAScreenshotEveryFrameItIsHeld) {
    // The window's device writes them into the game's folder.
    ASSERT_TRUE(PCRender_HasDevice());
    auto shots = [] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(PC_GetCurrentDir())) {
            const std::string n = e.path().filename().string();
            if (n.rfind("Screenshot", 0) == 0) names.push_back(e.path().string());
        }
        return names;
    };
    const size_t before = shots().size();
    Key(kPrint, true);
    probe->Hide();
    Frame();
    Frame();
    EXPECT_EQ(shots().size(), before + 2);
    Key(kPrint, false);
    Frame();
    std::vector<std::string> after = shots();
    EXPECT_EQ(after.size(), before + 2);
    std::sort(after.begin(), after.end());
    for (size_t i = before; i < after.size(); ++i) std::filesystem::remove(after[i]);
}

TEST_F(MenuFeed, KeyNamesArePublishedInBothSections) {
    PCLocalSettings* settings = PC_GetLocalSettings();
    EXPECT_STREQ(settings->GetString("Keys", "IOD_0_57"), "Space");
    EXPECT_STREQ(settings->GetString("KeysLong", "IOD_0_30"), "A");
    // Keys without a name are stored empty (a missing key would read " ").
    EXPECT_STREQ(settings->GetString("Keys", "IOD_0_0"), "");
    EXPECT_STREQ(settings->GetString("KeysLong", "IOD_0_255"), "");
}

TEST_F(MenuFeed, RecentringPutsThePointerInTheMiddle) {
    SetPointer(10, 20);
    input.RecenterMenuPointer();
    int16_t x = 0, y = 0;
    probe->Stack().GetPointerPos(x, y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    // The shown page hears of it as a move without buttons.
    EXPECT_EQ(Take(), (std::vector<Event>{Ev("PointerMove", 0, 320, 240)}));
    probe.reset();
    ASSERT_EQ(g_pMenuSystem, nullptr);
    input.RecenterMenuPointer();  // nothing without the menu root (and no crash)
    MouseMove(10, 10);
    MouseButton(SDL_BUTTON_LEFT, true);
    Frame();
}
