// Scripted input: the lines of a script, and its events reaching the input
// manager on their frames through the devices, as a player's would.
#include <SDL.h>

#include <cmath>
#include <string>
#include <memory>
#include <vector>

#include "Input/InputFixture.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCinputdevices.h"
#include "Platform/Input/InputScript.h"
#include "fixtures/MenuProbe.h"

using namespace inputtest;
using plat::input::ScriptEvent;
using plat::input::ScriptLine;
using Kind = plat::input::ScriptEvent::Kind;

namespace {

// ------------------------------------------------------------------ lines

TEST(InputScriptLine, EventsBlanksAndCommentsParse) {
    struct Case {
        const char* line;
        ScriptLine result;
        Kind kind;
        uint64_t frame;
        uint32_t scancode;
        bool down;
        uint32_t pad, index;
        float x, y;
        const char* text;
    } cases[] = {
        {"", ScriptLine::Blank, Kind::Key, 0, 0, false, 0, 0, 0, 0, ""},
        {"   # held from here", ScriptLine::Blank, Kind::Key, 0, 0, false, 0, 0, 0, 0, ""},
        {"\r", ScriptLine::Blank, Kind::Key, 0, 0, false, 0, 0, 0, 0, ""},
        {"10 key down Space", ScriptLine::Event, Kind::Key, 10, SDL_SCANCODE_SPACE, true, 0, 0, 0, 0, ""},
        {"70 key up space   # let go\r", ScriptLine::Event, Kind::Key, 70, SDL_SCANCODE_SPACE, false, 0, 0, 0, 0, ""},
        {"\t5 KEY Down Left Shift", ScriptLine::Event, Kind::Key, 5, SDL_SCANCODE_LSHIFT, true, 0, 0, 0, 0, ""},
        {"6 key down Return", ScriptLine::Event, Kind::Key, 6, SDL_SCANCODE_RETURN, true, 0, 0, 0, 0, ""},
        {"6 key down F12", ScriptLine::Event, Kind::Key, 6, SDL_SCANCODE_F12, true, 0, 0, 0, 0, ""},
        {"6 key up 7", ScriptLine::Event, Kind::Key, 6, SDL_SCANCODE_7, false, 0, 0, 0, 0, ""},
        {"12 text hi", ScriptLine::Event, Kind::Text, 12, 0, false, 0, 0, 0, 0, "hi"},
        // The characters run to the end of the line, blanks and # included.
        {"12 text  A#b", ScriptLine::Event, Kind::Text, 12, 0, false, 0, 0, 0, 0, " A#b"},
        {"20 pad 0 button 2 down", ScriptLine::Event, Kind::PadButton, 20, 0, true, 0, 2, 0, 0, ""},
        {"21 pad 1 button 31 up # done", ScriptLine::Event, Kind::PadButton, 21, 0, false, 1, 31, 0, 0, ""},
        {"22 pad 1 stick 1 -0.5 +1", ScriptLine::Event, Kind::PadStick, 22, 0, false, 1, 1, -0.5f, 1.0f, ""},
        {"23 pad 0 stick 3 1 -1.0", ScriptLine::Event, Kind::PadStick, 23, 0, false, 0, 3, 1.0f, -1.0f, ""},
        {"30 mouse move 400 300", ScriptLine::Event, Kind::MouseMove, 30, 0, false, 0, 0, 400.0f, 300.0f, ""},
        {"31 mouse button 1 down", ScriptLine::Event, Kind::MouseButton, 31, 0, true, 0, 1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        ScriptEvent e;
        std::string problem;
        ASSERT_EQ(plat::input::ParseScriptLine(c.line, e, problem), c.result) << c.line << ": " << problem;
        EXPECT_TRUE(problem.empty()) << c.line;
        if (c.result != ScriptLine::Event) continue;
        EXPECT_EQ(e.kind, c.kind) << c.line;
        EXPECT_EQ(e.frame, c.frame) << c.line;
        EXPECT_EQ(e.scancode, c.scancode) << c.line;
        EXPECT_EQ(e.down, c.down) << c.line;
        EXPECT_EQ(e.pad, c.pad) << c.line;
        EXPECT_EQ(e.index, c.index) << c.line;
        EXPECT_FLOAT_EQ(e.x, c.x) << c.line;
        EXPECT_FLOAT_EQ(e.y, c.y) << c.line;
        EXPECT_EQ(e.text, c.text) << c.line;
    }
}

TEST(InputScriptLine, MalformedLinesSayWhy) {
    struct Case {
        const char* line;
        const char* problem;
    } cases[] = {
        {"10 key down Foo", "unknown key name 'Foo'"},
        {"10 key down", "without a key name"},
        {"10 key sideways A", "'key' takes 'down' or 'up'"},
        {"x key down A", "picture number from 1, not 'x'"},
        {"0 key down A", "picture number from 1, not '0'"},
        {"-4 key down A", "picture number"},
        {"10", "a frame without an event"},
        {"10 # just a note", "a frame without an event"},
        {"10 jump", "unknown event 'jump'"},
        {"10 text", "'text' without characters"},
        {"10 text caf\xC3\xA9", "no key types the character 0xC3"},
        {"10 text tab\there", "no key types the character 0x09"},
        {"10 pad 2 button 0 down", "pad '2' is not 0 or 1"},
        {"10 pad 0 button 32 down", "pad button '32' is not 0 to 31"},
        {"10 pad 0 button 1 pressed", "'button' takes 'down' or 'up'"},
        {"10 pad 0 button 1 down now", "more than the pad event"},
        {"10 pad 0 stick 4 0 0", "pad stick '4' is not 0 to 3"},
        {"10 pad 0 stick 0 1.5 0", "from -1 to 1"},
        {"10 pad 0 stick 0 0 -1.01", "from -1 to 1"},
        {"10 pad 0 stick 0 nan 0", "from -1 to 1"},
        {"10 pad 0 stick 0 0.5", "from -1 to 1"},
        {"10 pad 0 wheel", "'pad' takes 'button' or 'stick'"},
        {"10 mouse move 1.5 2", "whole window coordinates"},
        {"10 mouse move 3", "whole window coordinates"},
        {"10 mouse button 8 down", "mouse button '8' is not 0 to 7"},
        {"10 mouse click", "'mouse' takes 'move' or 'button'"},
    };
    for (const Case& c : cases) {
        ScriptEvent e;
        std::string problem;
        EXPECT_EQ(plat::input::ParseScriptLine(c.line, e, problem), ScriptLine::Bad) << c.line;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.line << ": " << problem;
    }
}

// A script keeps its good lines in order with their numbers; a bad line or
// one that goes back in time is noted by number and left out.
TEST(InputScript, BadAndLateLinesAreNotedByNumberAndLeftOut) {
    const plat::input::InputScript s = plat::input::ParseInputScript(
        "# a test\n"
        "10 key down Space\n"
        "12 key down Enter\n"
        "\n"
        "15 text ok\r\n"
        "14 key up Space\n"
        "15 pad 0 button 1 down\n"
        "70 key up Space",
        "run.script");
    EXPECT_EQ(s.name, "run.script");
    ASSERT_EQ(s.events.size(), 4u);
    const uint32_t lines[] = {2, 5, 7, 8};
    const uint64_t frames[] = {10, 15, 15, 70};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.events[i].line, lines[i]);
        EXPECT_EQ(s.events[i].frame, frames[i]);
    }
    EXPECT_EQ(s.events[1].text, "ok");
    ASSERT_EQ(s.notes.size(), 2u);
    EXPECT_EQ(s.notes[0].line, 3u);
    EXPECT_NE(s.notes[0].problem.find("unknown key name 'Enter'"), std::string::npos) << s.notes[0].problem;
    EXPECT_EQ(s.notes[1].line, 6u);
    EXPECT_NE(s.notes[1].problem.find("frame 14 comes after frame 15 of line 5"), std::string::npos)
        << s.notes[1].problem;
}

TEST(InputScript, AFileThatCannotBeReadIsNoScript) {
    testsupport::TempDir dir;
    plat::input::InputScript s;
    EXPECT_FALSE(plat::input::LoadInputScript(dir / "missing.script", s));
    EXPECT_FALSE(plat::input::LoadInputScript(dir.path(), s));  // a folder
    dir.Write("run.script", std::string("5 key down A\n6 key up A\n"));
    ASSERT_TRUE(plat::input::LoadInputScript(dir / "run.script", s));
    EXPECT_EQ(s.name, dir / "run.script");
    EXPECT_EQ(s.events.size(), 2u);
}

// ------------------------------------------------------------------ playing

// The sample's twin-stick pad: buttons 0-7 for actions 0-7, the hat for the
// movement directions, axes 0 and 1 for the camera stick.
PCGamepadDesc ScriptPadDesc() {
    PCGamepadDesc r = MakePad(plat::input::kScriptPadVendor, plat::input::kScriptPadProduct, 1.0f);
    for (uint32_t b = 0; b < 8; ++b) SetByte(r, 8 + b, static_cast<uint8_t>(b));
    SetByte(r, 27, 34);  // action 43: axis 1 negative
    SetByte(r, 28, 33);  // action 42: axis 0 positive
    SetByte(r, 29, 35);  // action 44: axis 1 positive
    SetByte(r, 30, 32);  // action 41: axis 0 negative
    return r;
}

std::vector<plat::input::ScriptNote> g_reports;
void Report(const plat::input::InputScript&, const plat::input::ScriptNote& note) {
    g_reports.push_back(note);
}

// The SDL events of keys and text, as pushed.
struct Pushed {
    uint32_t type;
    uint32_t scancode;
    std::string text;
    bool operator==(const Pushed&) const = default;
};
void PrintTo(const Pushed& p, std::ostream* os) {
    *os << (p.type == SDL_KEYDOWN ? "down " : p.type == SDL_KEYUP ? "up " : "text ") << p.scancode << " '" << p.text
        << "'";
}
int Watch(void* user, SDL_Event* e) {
    auto* out = static_cast<std::vector<Pushed>*>(user);
    if (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) out->push_back({e->type, e->key.keysym.scancode, ""});
    if (e->type == SDL_TEXTINPUT) out->push_back({e->type, 0, e->text.text});
    return 1;
}

struct ScriptedInput : InputTest {
    void SetUp() override {
        InputTest::SetUp();
        g_reports.clear();
        UseGamepads({ScriptPadDesc()});
    }
    void TearDown() override {
        plat::input::StopInputScript();
        InputTest::TearDown();
    }
    // Plays the script, then starts the input manager, as the game does.
    void Play(const char* text) {
        plat::input::InputScript s = plat::input::ParseInputScript(text, "test.script");
        ASSERT_TRUE(s.notes.empty()) << s.notes[0].problem;
        plat::input::PlayInputScript(std::move(s), Report);
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    // One frame of 1/60 s: input read at its start, its picture presented at its end.
    void RunFrame() {
        ++frame;
        g_now = 10.0f + static_cast<float>(frame) / 60.0f;
        Frame();
        plat::input::NotePicturePresented();
    }
    static float FrameTime(int n) { return 10.0f + static_cast<float>(n) / 60.0f; }
    int frame = 0;
};

TEST_F(ScriptedInput, EventsReachTheGameOnExactlyTheirFrames) {
    ASSERT_NO_FATAL_FAILURE(Play("10 key down Space\n"
                                 "15 pad 0 button 2 down\n"
                                 "20 pad 0 button 3 down\n"
                                 "25 pad 0 stick 0 -0.7 0.4\n"
                                 "30 pad 0 button 3 up\n"
                                 "40 pad 0 button 2 up\n"
                                 "50 pad 0 stick 0 0 0\n"
                                 "60 mouse move 10 5\n"
                                 "61 mouse move 4 9\n"
                                 "62 mouse button 1 down\n"
                                 "63 mouse button 1 up\n"
                                 "70 key up Space\n"
                                 "75 text aB\n"
                                 "1000 key down Escape\n"));
    ASSERT_EQ(input.GetJoystickCount(), 1u);  // the script's pad, the one the gamepad list knows
    EXPECT_EQ(input.FindJoystick(plat::input::kScriptPadVendor, plat::input::kScriptPadProduct), 2);
    PCDeviceJoystick* pad = input.GetJoystick(0);
    PCDeviceMouse* mouse = input.GetMouse();
    std::vector<Pushed> pushed;
    std::unique_ptr<menuprobe::Probe> page;
    SDL_AddEventWatch(Watch, &pushed);
    // Inside the dead zone of a quarter of the travel, the rest spread over the whole.
    auto beyond = [](float v) { return (v - 0.25f) / 0.75f; };

    while (frame < 90) {
        const bool text_frame = frame + 1 == 75;
        if (text_frame) {  // the create-profile page takes typed text
            input.SetKeyboardTextEntry(true);
            page = std::make_unique<menuprobe::Probe>();
            page->Show();
        }
        RunFrame();
        const int f = frame;
        // The key's binding: action 0, button bit 0, for frames 10 to 69.
        EXPECT_EQ(INO_IsButtonDown(0, 0), f >= 10 && f < 70) << f;
        EXPECT_EQ(INO_IsButtonJustPressed(0, 0), f == 10) << f;
        EXPECT_EQ(INO_IsButtonJustReleased(0, 0), f == 70) << f;
        // Pad button 3: action 3, bit 3, for frames 20 to 29.
        EXPECT_EQ(INO_IsButtonDown(0, 3), f >= 20 && f < 30) << f;
        // Pad button 2, action 2: its press time is frame 15's.
        EXPECT_FLOAT_EQ(INO_gf_HoldStart, f < 15 ? -1.0f : FrameTime(15)) << f;
        // The camera stick, from axes 0 and 1, held from frame 25 to 49.
        MATH_tdst_Vector v;
        INO_GetStick(0, &v, 1);
        if (f >= 25 && f < 50) {
            EXPECT_NEAR(pad->GetValue(32), beyond(0.7f), 1e-3f) << f;
            EXPECT_NEAR(pad->GetValue(35), beyond(0.4f), 1e-3f) << f;
            EXPECT_NEAR(v.x, beyond(0.7f), 1e-3f) << f;
            EXPECT_NEAR(v.y, -beyond(0.4f), 1e-3f) << f;
        } else if (f < 60 || f > 61) {
            EXPECT_EQ(v.x, 0.0f) << f;
            EXPECT_EQ(v.y, 0.0f) << f;
        }
        // The pointer: offsets from where the script last put it.
        const float dx = mouse->GetDeltaX() * 50.0f, dy = mouse->GetDeltaY() * 20.0f;
        EXPECT_NEAR(dx, f == 60 ? 10.0f : f == 61 ? -6.0f : 0.0f, 1e-4f) << f;
        EXPECT_NEAR(dy, f == 60 ? 5.0f : f == 61 ? 4.0f : 0.0f, 1e-4f) << f;
        EXPECT_EQ(mouse->GetValue(1), f == 62 ? 1.0f : 0.0f) << f;
        EXPECT_EQ(input.GetActionValue(7), f == 62 ? 1.0f : 0.0f) << f;  // the right button's action
        // The typed text, as the page reads it from the window's key-ups.
        if (text_frame) {
            EXPECT_EQ(page->Take(),
                      (std::vector<menuprobe::Event>{{"KeyDown", 0, 'a', 0}, {"KeyUp", 0, 'a', 0},
                                                     {"KeyDown", 0, 'B', 0}, {"KeyUp", 0, 'B', 0}}));
            input.SetKeyboardTextEntry(false);
            page.reset();
        }
        // Nothing of the script before its first frame, nor the key after the run.
        if (f < 10) {
            EXPECT_TRUE(pushed.empty()) << f;
        }
        EXPECT_FLOAT_EQ(input.GetActionValue(9), 0.0f) << f;  // Escape
    }
    SDL_DelEventWatch(Watch, &pushed);
    // What a keyboard gives: each key down, its text, the key up; Shift held
    // around the capital.
    const std::vector<Pushed> expected = {
        {SDL_KEYDOWN, SDL_SCANCODE_SPACE, ""}, {SDL_KEYUP, SDL_SCANCODE_SPACE, ""},
        {SDL_KEYDOWN, SDL_SCANCODE_A, ""},     {SDL_TEXTINPUT, 0, "a"},
        {SDL_KEYUP, SDL_SCANCODE_A, ""},       {SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, ""},
        {SDL_KEYDOWN, SDL_SCANCODE_B, ""},     {SDL_TEXTINPUT, 0, "B"},
        {SDL_KEYUP, SDL_SCANCODE_B, ""},       {SDL_KEYUP, SDL_SCANCODE_LSHIFT, ""},
    };
    EXPECT_EQ(pushed, expected);
    EXPECT_TRUE(g_reports.empty());
}

// Frames that go by while nobody reads input (a long load) take their events
// with them, each reported by line; the run goes on with the next frame's.
TEST_F(ScriptedInput, EventsOfFramesThatWentByAreDroppedAndReported) {
    ASSERT_NO_FATAL_FAILURE(Play("2 key down Space\n"
                                 "3 pad 0 button 3 down\n"
                                 "4 key down C\n"
                                 "6 key up C\n"));
    RunFrame();  // frame 1
    EXPECT_FALSE(INO_IsButtonDown(0, 0));
    // Pictures 1 and 2 shown by someone else (the loading screen's movie).
    plat::input::NotePicturePresented();
    plat::input::NotePicturePresented();
    frame += 2;
    RunFrame();  // frame 4
    EXPECT_FALSE(INO_IsButtonDown(0, 0));
    EXPECT_FALSE(INO_IsButtonDown(0, 3));
    EXPECT_TRUE(INO_IsButtonDown(0, 1));  // C: action 1
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[0].line, 1u);
    EXPECT_NE(g_reports[0].problem.find("frame 2 went by"), std::string::npos) << g_reports[0].problem;
    EXPECT_EQ(g_reports[1].line, 2u);
    RunFrame();
    EXPECT_TRUE(INO_IsButtonDown(0, 1));
    RunFrame();  // frame 6
    EXPECT_FALSE(INO_IsButtonDown(0, 1));
    EXPECT_EQ(g_reports.size(), 2u);
}

// A script whose pads are not named attaches none; one naming pad 1 alone
// still makes pad 0, so that the numbers stay the script's.
TEST_F(ScriptedInput, TheScriptsPadsAreThoseItNames) {
    ASSERT_NO_FATAL_FAILURE(Play("5 key down A\n"));
    EXPECT_EQ(input.GetJoystickCount(), 0u);
    INO_CloseInput();
    plat::input::StopInputScript();
    plat::input::PlayInputScript(plat::input::ParseInputScript("5 pad 1 button 0 down\n", "pads"), Report);
    INO_InitInput(PC_gh_MainWnd);
    ASSERT_EQ(input.GetJoystickCount(), 2u);
    while (frame < 5) RunFrame();
    EXPECT_EQ(input.GetJoystick(0)->GetValue(0), 0.0f);
    EXPECT_EQ(input.GetJoystick(1)->GetValue(0), 1.0f);
    plat::input::StopInputScript();
    EXPECT_EQ(plat::input::Device::EnumerateJoysticks().size(), 0u);
}

}  // namespace
