#pragma once
// Scripted input: a text file of timed input events that the input layer
// plays through the same path as real devices, so that a run without anyone
// at the keyboard (a headless test, a reviewer's `make run`) drives the game
// as a player would. One event a line, `#` starts a comment, blank lines are
// ignored:
//
//   <frame> key down <KeyName>         key names as SDL names them
//   <frame> key up <KeyName>           (Return, Space, Left Shift, A, F1, ...)
//   <frame> text <characters>          typed text, to the end of the line
//   <frame> pad <n> button <b> down    pad 0 or 1, button 0-31
//   <frame> pad <n> button <b> up
//   <frame> pad <n> stick <s> <x> <y>  stick 0-3 (axes 2s and 2s+1), x and y
//                                      in -1..1 as the pad reports them,
//                                      held until the next stick line
//   <frame> mouse move <x> <y>         window coordinates
//   <frame> mouse button <b> down|up   0 left, 1 right, 2 middle, 3-7 others
//
// <frame> is the number of the picture the frame shows, counted from the
// program's first (the count the screenshot harness uses): the events of
// frame n go out, in file order, once n - 1 pictures have been presented and
// before that frame reads its input. A text line's characters run to the end
// of the line, so a `#` there is typed; elsewhere a `#` after a blank ends
// the line. Keys are pushed as SDL key events, typed characters as the key
// presses of a US keyboard (Shift for capitals and shifted signs) with their
// text-input events between, the pointer as motion and button events (its
// first move counted from (0, 0)); the pads are virtual game controllers
// attached for the script, which the input manager finds like any other.
//
// A line that does not parse, or whose frame comes before a frame already
// given, is left out with a note; an event whose frame went by while nobody
// read input (a long load) is dropped with a note; events after the end of
// the run never go out. Main thread, except NotePicturePresented.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::input {

struct ScriptEvent {
    enum class Kind : uint8_t { Key, Text, PadButton, PadStick, MouseMove, MouseButton };
    uint64_t frame = 0;
    uint32_t line = 0;
    Kind kind = Kind::Key;
    bool down = false;
    uint32_t scancode = 0;  // Key: the SDL scan code
    std::string text;       // Text: the characters
    uint32_t pad = 0;       // PadButton, PadStick
    uint32_t index = 0;     // the pad's button or stick, the mouse button
    float x = 0.0f, y = 0.0f;
};

// A line left out, or an event dropped, and why.
struct ScriptNote {
    uint32_t line = 0;
    std::string problem;
};

struct InputScript {
    std::string name;                // the file as it was named
    std::vector<ScriptEvent> events;  // in file order, frames never decreasing
    std::vector<ScriptNote> notes;    // the lines left out
};

// Pads a script may name, buttons and sticks of each, and the ids its virtual
// pads report: those of the twin-stick pad that the game's own gamepad list
// describes, so that its default bindings apply.
constexpr uint32_t kScriptPads = 2;
constexpr uint32_t kScriptPadButtons = 32;
constexpr uint32_t kScriptPadSticks = 4;
constexpr uint16_t kScriptPadVendor = 0x7A05;
constexpr uint16_t kScriptPadProduct = 0x0001;

enum class ScriptLine { Event, Blank, Bad };
// One line (without its line break). Bad leaves the reason in `problem`.
ScriptLine ParseScriptLine(std::string_view line, ScriptEvent& event, std::string& problem);
// A whole script; `name` is kept to name it in reports.
InputScript ParseInputScript(std::string_view text, std::string name);
// Reads and parses a file; false when it cannot be read.
bool LoadInputScript(const std::string& path, InputScript& script);

// Plays the script from the next frame on, in place of any other; the
// pictures are counted from here. Attaches the virtual pads the script names,
// so start it before the input manager looks for controllers. `report`, when
// given, hears of events dropped while playing.
using ScriptReport = void (*)(const InputScript& script, const ScriptNote& note);
void PlayInputScript(InputScript script, ScriptReport report = nullptr);
// Stops the script and detaches its pads.
void StopInputScript();
bool IsInputScriptPlaying();
// The renderer presented a picture: the script's clock. Thread safe.
void NotePicturePresented();

}  // namespace plat::input
