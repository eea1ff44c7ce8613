/*
 * Turns script text into a list of events ordered by frame, then pushes them into SDL's queue or
 * into virtual pads as pictures are presented. ParseInputScript cuts the text into lines, and
 * ParseScriptLine hands each one to the parser of its kind; a refused line becomes a note and the
 * rest still plays. PlayInputScript moves the result into the one Player, NotePicturePresented
 * advances the picture counter, and FeedScript compares the two and delivers what is due.
 * FeedScript walks the list with a single forward index, so it depends on the frame order that
 * ParseInputScript enforces.
 */
#include "Platform/Input/InputScript.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Platform/Input/InputEvents.h"
#include "Platform/Input/VirtualPad.h"
#include "Platform/Kernel/Files.h"

namespace plat::input {

namespace {

// Far more than anyone writes by hand; a larger file is no script.
constexpr uint64_t kMaxScriptBytes = 64u << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The next blank-separated word; `rest` keeps what follows it.
std::string_view Word(std::string_view& rest) {
    // Leading blanks go first, so an exhausted line gives an empty word. The parsers lean on that:
    // a missing argument arrives as an empty word and fails the number or keyword check.
    rest = TrimLeft(rest);
    size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// Compares without regard to case, for ASCII letters only and whatever the locale: "Down" equals
// "down".
bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A `#` that starts the text or follows a blank ends it.
std::string_view WithoutComment(std::string_view s) {
    // The blank before `#` matters: "a #b" is cut to "a ", while "a#b" stays whole.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '#' && (i == 0 || IsBlank(s[i - 1]))) return s.substr(0, i);
    }
    return s;
}

// The whole word must be a decimal number: from_chars stops at the first foreign character, so
// "12x" fails on the end check, and an unsigned type takes no minus sign. `out` may already be
// overwritten when the value is above `max`, so callers use it only on true.
bool Unsigned(std::string_view word, uint64_t max, uint64_t& out) {
    if (word.empty()) return false;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size() && out <= max;
}

bool Signed(std::string_view word, int64_t min, int64_t max, int64_t& out) {
    if (word.empty()) return false;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size() && out >= min && out <= max;
}

bool Float(std::string_view word, float& out) {
    // from_chars accepts a minus sign but no plus sign, so "+0.5" is stripped to "0.5" first.
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    if (word.empty()) return false;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size();
}

bool DownOrUp(std::string_view word, bool& down) {
    if (Same(word, "down")) {
        down = true;
        return true;
    }
    if (Same(word, "up")) {
        down = false;
        return true;
    }
    return false;
}

// Puts the offending word in quotes for a note, so that a missing word still shows, as ''.
std::string Quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '\'';
    out += s;
    out += '\'';
    return out;
}

// The key that types a character on a US keyboard, and whether Shift is
// held for it.
bool TypedBy(char c, SDL_Scancode& scancode, bool& shift) {
    shift = false;
    // NUL marks an empty slot in kSigns, so without this test a NUL character would match the
    // shifted slot of Space.
    if (c == '\0') return false;
    if (c >= 'a' && c <= 'z') {
        // SDL numbers the letter keys in alphabetical order, so 'c' is SDL_SCANCODE_A + 2. The
        // digits run from 1 to 9 with 0 after them, which is why '0' sits in the table instead.
        scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'A'));
        shift = true;
        return true;
    }
    if (c >= '1' && c <= '9') {
        scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
        return true;
    }
    static constexpr struct {
        char plain, shifted;
        SDL_Scancode scancode;
    } kSigns[] = {
        {'0', ')', SDL_SCANCODE_0},          {' ', '\0', SDL_SCANCODE_SPACE},
        {'-', '_', SDL_SCANCODE_MINUS},      {'=', '+', SDL_SCANCODE_EQUALS},
        {'[', '{', SDL_SCANCODE_LEFTBRACKET}, {']', '}', SDL_SCANCODE_RIGHTBRACKET},
        {'\\', '|', SDL_SCANCODE_BACKSLASH}, {';', ':', SDL_SCANCODE_SEMICOLON},
        {'\'', '"', SDL_SCANCODE_APOSTROPHE}, {'`', '~', SDL_SCANCODE_GRAVE},
        {',', '<', SDL_SCANCODE_COMMA},      {'.', '>', SDL_SCANCODE_PERIOD},
        {'/', '?', SDL_SCANCODE_SLASH},      {'\0', '!', SDL_SCANCODE_1},
        {'\0', '@', SDL_SCANCODE_2},         {'\0', '#', SDL_SCANCODE_3},
        {'\0', '$', SDL_SCANCODE_4},         {'\0', '%', SDL_SCANCODE_5},
        {'\0', '^', SDL_SCANCODE_6},         {'\0', '&', SDL_SCANCODE_7},
        {'\0', '*', SDL_SCANCODE_8},         {'\0', '(', SDL_SCANCODE_9},
    };
    for (const auto& s : kSigns) {
        if (c == s.plain || c == s.shifted) {
            scancode = s.scancode;
            // '!' matches the shifted slot of key 1 and sets shift; '-' matches a plain slot and
            // leaves it false.
            shift = c == s.shifted;
            return true;
        }
    }
    return false;
}

// Stores the reason and yields Bad, so that a parser can refuse a line in one return statement.
ScriptLine Bad(std::string& problem, std::string text) {
    problem = std::move(text);
    return ScriptLine::Bad;
}

ScriptLine ParseKey(std::string_view rest, ScriptEvent& e, std::string& problem) {
    std::string_view which = Word(rest);
    if (!DownOrUp(which, e.down)) return Bad(problem, "'key' takes 'down' or 'up', not " + Quoted(which));
    // The name is all that is left of the line, not one word, because SDL's names can hold blanks,
    // as "Left Shift" does.
    std::string_view name = Trim(rest);
    if (name.empty()) return Bad(problem, "'key " + std::string(which) + "' without a key name");
    // SDL wants a terminated string, which a view into the line is not, hence the copy.
    SDL_Scancode sc = SDL_GetScancodeFromName(std::string(name).c_str());
    if (sc == SDL_SCANCODE_UNKNOWN) return Bad(problem, "unknown key name " + Quoted(name));
    e.kind = ScriptEvent::Kind::Key;
    e.scancode = static_cast<uint32_t>(sc);
    return ScriptLine::Event;
}

// Takes `rest` untrimmed: with two blanks after the word "text", the second one is typed, and so
// are blanks at the end of the line. Each character is tried against TypedBy here, so that a
// character no key types is refused while loading rather than lost while playing.
ScriptLine ParseText(std::string_view rest, ScriptEvent& e, std::string& problem) {
    // One blank separates the word from the characters, which may begin
    // with blanks of their own.
    if (!rest.empty()) rest.remove_prefix(1);
    if (rest.empty()) return Bad(problem, "'text' without characters");
    for (char c : rest) {
        SDL_Scancode sc;
        bool shift;
        if (!TypedBy(c, sc, shift)) {
            char code[8];
            // The inner cast stops a negative char from being sign-extended: byte 0xC3 prints as
            // 0xC3, not as 0xFFFFFFC3, which would not fit in `code`.
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            return Bad(problem, std::string("no key types the character ") + code);
        }
    }
    e.kind = ScriptEvent::Kind::Text;
    e.text = std::string(rest);
    return ScriptLine::Event;
}

ScriptLine ParsePad(std::string_view rest, ScriptEvent& e, std::string& problem) {
    uint64_t pad = 0, index = 0;
    std::string_view w = Word(rest);
    // The limits come from the constants in the header but the messages here spell them out, so a
    // change of a constant needs the matching text changed too.
    if (!Unsigned(w, kScriptPads - 1, pad)) return Bad(problem, "pad " + Quoted(w) + " is not 0 or 1");
    e.pad = static_cast<uint32_t>(pad);
    std::string_view what = Word(rest);
    if (Same(what, "button")) {
        w = Word(rest);
        if (!Unsigned(w, kScriptPadButtons - 1, index)) return Bad(problem, "pad button " + Quoted(w) + " is not 0 to 31");
        std::string_view which = Word(rest);
        if (!DownOrUp(which, e.down)) return Bad(problem, "'button' takes 'down' or 'up', not " + Quoted(which));
        e.kind = ScriptEvent::Kind::PadButton;
    } else if (Same(what, "stick")) {
        w = Word(rest);
        if (!Unsigned(w, kScriptPadSticks - 1, index)) return Bad(problem, "pad stick " + Quoted(w) + " is not 0 to 3");
        // The two declarators are evaluated in order, so x gets the first word and y the second.
        // As arguments of one call their order would not be fixed.
        std::string_view x = Word(rest), y = Word(rest);
        // The range is tested as "not inside" because from_chars also reads "nan": every
        // comparison with NaN is false, so this form refuses it where a test for below -1 or above
        // 1 would let it pass.
        if (!Float(x, e.x) || !Float(y, e.y) || !(e.x >= -1.0f && e.x <= 1.0f) || !(e.y >= -1.0f && e.y <= 1.0f)) {
            return Bad(problem, "a stick takes x and y from -1 to 1, not " + Quoted(x) + " " + Quoted(y));
        }
        e.kind = ScriptEvent::Kind::PadStick;
    } else {
        return Bad(problem, "'pad' takes 'button' or 'stick', not " + Quoted(what));
    }
    e.index = static_cast<uint32_t>(index);
    // Leftover words refuse the line, so "pad 0 button 3 down 5" is an error rather than a press
    // with the 5 ignored.
    if (!Trim(rest).empty()) return Bad(problem, "more than the pad event: " + Quoted(Trim(rest)));
    return ScriptLine::Event;
}

ScriptLine ParseMouse(std::string_view rest, ScriptEvent& e, std::string& problem) {
    std::string_view what = Word(rest);
    if (Same(what, "move")) {
        std::string_view x = Word(rest), y = Word(rest);
        int64_t ix = 0, iy = 0;
        // Whole numbers of this size fit a float exactly, so storing them in x and y and casting
        // back in Deliver loses nothing.
        if (!Signed(x, -32768, 32767, ix) || !Signed(y, -32768, 32767, iy)) {
            return Bad(problem, "'mouse move' takes whole window coordinates, not " + Quoted(x) + " " + Quoted(y));
        }
        e.kind = ScriptEvent::Kind::MouseMove;
        e.x = static_cast<float>(ix);
        e.y = static_cast<float>(iy);
    } else if (Same(what, "button")) {
        std::string_view w = Word(rest);
        uint64_t b = 0;
        if (!Unsigned(w, 7, b)) return Bad(problem, "mouse button " + Quoted(w) + " is not 0 to 7");
        std::string_view which = Word(rest);
        if (!DownOrUp(which, e.down)) return Bad(problem, "'button' takes 'down' or 'up', not " + Quoted(which));
        e.kind = ScriptEvent::Kind::MouseButton;
        e.index = static_cast<uint32_t>(b);
    } else {
        return Bad(problem, "'mouse' takes 'move' or 'button', not " + Quoted(what));
    }
    if (!Trim(rest).empty()) return Bad(problem, "more than the mouse event: " + Quoted(Trim(rest)));
    return ScriptLine::Event;
}

// ------------------------------------------------------------------ playing

struct Player {
    // The state of one playback, created by PlayInputScript and deleted by StopInputScript. It
    // owns the script and the pads, so both live exactly as long as the playback.
    InputScript script;
    ScriptReport report = nullptr;
    // Index of the first event neither delivered nor dropped; it only moves forward.
    size_t next = 0;
    uint64_t fed = 0;  // the last frame whose events went out
    // An entry is null when the script does not need that pad or when it could not be created;
    // Deliver then skips its events.
    std::unique_ptr<VirtualPad> pads[kScriptPads];
    // Where the script last put the pointer. Motion events take their relative part from it, and
    // button events their position.
    int32_t mouse_x = 0, mouse_y = 0;
    uint32_t mouse_buttons = 0;  // SDL's button mask
};

Player* g_player = nullptr;
// Atomic because the renderer may count pictures on another thread, while g_player is touched by
// the main thread alone.
std::atomic<uint64_t> g_pictures{0};

void Push(SDL_Event& e) {
    // SDL copies the event into its queue, so the callers can pass a local.
    SDL_PushEvent(&e);
}

void PushKey(SDL_Scancode scancode, bool down) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    // The key symbol follows the current keyboard layout, and VirtualKeyOf reads it for letters
    // and digits. The modifier field stays zero: a held Shift shows only through its own key
    // events.
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    Push(e);
}

void PushText(char c) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    // The rest of the buffer is zero, so this is a terminated string of one character. TypedBy
    // accepts only ASCII, so one byte is a full UTF-8 character.
    e.text.text[0] = c;
    Push(e);
}

// The script counts right before middle while SDL has middle as 2 and right as 3, so the first
// three are mapped by name. From 3 on the numbers are one apart: 3 becomes 4, 7 becomes 8.
int SdlMouseButton(uint32_t index) {
    switch (index) {
        case 0: return SDL_BUTTON_LEFT;
        case 1: return SDL_BUTTON_RIGHT;
        case 2: return SDL_BUTTON_MIDDLE;
        default: return static_cast<int>(index) + 1;
    }
}

Sint16 AxisValue(float v) {
    // A signed 16-bit axis reaches one step further down than up, so each side has its own scale:
    // -1 gives -32768, 1 gives 32767 and 0.5 gives 16384. One scale of 32768 would overflow at 1.
    return static_cast<Sint16>(v < 0.0f ? std::lround(v * 32768.0f) : std::lround(v * 32767.0f));
}

void Deliver(Player& p, const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEvent::Kind::Key:
            PushKey(static_cast<SDL_Scancode>(e.scancode), e.down);
            return;
        case ScriptEvent::Kind::Text:
            // What a keyboard gives for each character typed.
            for (char c : e.text) {
                SDL_Scancode sc;
                bool shift;
                // ParseText has already refused such characters; this covers events built some
                // other way.
                if (!TypedBy(c, sc, shift)) continue;
                // 'A' becomes Left Shift down, A down, the text "A", A up, Left Shift up, all
                // within one frame. Shift has to surround the key for a reader that tracks key
                // state.
                if (shift) PushKey(SDL_SCANCODE_LSHIFT, true);
                PushKey(sc, true);
                PushText(c);
                PushKey(sc, false);
                if (shift) PushKey(SDL_SCANCODE_LSHIFT, false);
            }
            return;
        case ScriptEvent::Kind::PadButton:
            if (VirtualPad* pad = p.pads[e.pad].get()) pad->Button(static_cast<int>(e.index), e.down);
            return;
        case ScriptEvent::Kind::PadStick:
            if (VirtualPad* pad = p.pads[e.pad].get()) {
                pad->Axis(static_cast<int>(2 * e.index), AxisValue(e.x));
                pad->Axis(static_cast<int>(2 * e.index + 1), AxisValue(e.y));
            }
            return;
        case ScriptEvent::Kind::MouseMove: {
            SDL_Event m;
            SDL_zero(m);
            m.type = SDL_MOUSEMOTION;
            const int32_t x = static_cast<int32_t>(e.x), y = static_cast<int32_t>(e.y);
            m.motion.state = p.mouse_buttons;
            m.motion.x = x;
            m.motion.y = y;
            // Measured from the previous position before that is overwritten below: a move from
            // (10, 20) to (15, 18) reports 5 and -2.
            m.motion.xrel = x - p.mouse_x;
            m.motion.yrel = y - p.mouse_y;
            p.mouse_x = x;
            p.mouse_y = y;
            Push(m);
            return;
        }
        case ScriptEvent::Kind::MouseButton: {
            const int button = SdlMouseButton(e.index);
            if (e.down) {
                // The mask is kept up to date here so that later motion events carry the buttons
                // held, as in a drag. SDL_BUTTON sets bit button - 1, so the right button, 3, is
                // mask 4.
                p.mouse_buttons |= SDL_BUTTON(button);
            } else {
                p.mouse_buttons &= ~SDL_BUTTON(button);
            }
            SDL_Event m;
            SDL_zero(m);
            m.type = e.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            m.button.button = static_cast<Uint8>(button);
            m.button.state = e.down ? SDL_PRESSED : SDL_RELEASED;
            m.button.clicks = 1;
            m.button.x = p.mouse_x;
            m.button.y = p.mouse_y;
            Push(m);
            return;
        }
    }
}

}  // namespace

ScriptLine ParseScriptLine(std::string_view line, ScriptEvent& event, std::string& problem) {
    // Cleared first, so nothing from an earlier line leaks in. After Bad the event may be half
    // filled and is not to be used.
    event = ScriptEvent{};
    problem.clear();
    // Lines are split at the line feed alone, so a file with Windows line ends leaves a carriage
    // return here. In a text line it would count as a character no key types.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = TrimLeft(line);
    if (rest.empty() || rest.front() == '#') return ScriptLine::Blank;

    std::string_view frame = Word(rest);
    if (!Unsigned(frame, 1000000000000ull, event.frame) || event.frame == 0) {
        return Bad(problem, "the frame must be a picture number from 1, not " + Quoted(frame));
    }
    // A text line's characters run to its end; other lines may end in a comment.
    std::string_view before = rest;
    std::string_view kind = Word(rest);
    // The kind is read before comments are cut, since "5 text #1" must keep its `#`. For other
    // kinds the parse starts again from `before` with the comment gone, so "5 # later" ends as a
    // frame without an event.
    if (Same(kind, "text")) return ParseText(rest, event, problem);
    rest = WithoutComment(before);
    kind = Word(rest);
    if (Same(kind, "key")) return ParseKey(rest, event, problem);
    if (Same(kind, "pad")) return ParsePad(rest, event, problem);
    if (Same(kind, "mouse")) return ParseMouse(rest, event, problem);
    if (kind.empty()) return Bad(problem, "a frame without an event");
    return Bad(problem, "unknown event " + Quoted(kind));
}

InputScript ParseInputScript(std::string_view text, std::string name) {
    InputScript script;
    script.name = std::move(name);
    uint32_t number = 0;
    uint64_t last_frame = 0;
    uint32_t last_line = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a line feed `end` is npos, and npos + 1 would wrap to 0 and leave the text as it
        // was, so the loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        ScriptEvent e;
        std::string problem;
        switch (ParseScriptLine(line, e, problem)) {
            case ScriptLine::Blank:
                break;
            case ScriptLine::Bad:
                script.notes.push_back({number, problem + "; the line is left out"});
                break;
            case ScriptLine::Event:
                // Equal frames are fine and keep their file order. With frames 10, 7, 12 the 7 is
                // left out and 12 is still measured against 10, because only accepted lines move
                // last_frame.
                if (e.frame < last_frame) {
                    script.notes.push_back({number, "frame " + std::to_string(e.frame) + " comes after frame " +
                                                        std::to_string(last_frame) + " of line " +
                                                        std::to_string(last_line) + "; the line is left out"});
                    break;
                }
                last_frame = e.frame;
                last_line = number;
                e.line = number;
                script.events.push_back(std::move(e));
                break;
        }
    }
    return script;
}

// Leaves `script` untouched on false. True means only that the file was read; lines that did not
// parse are in its notes.
bool LoadInputScript(const std::string& path, InputScript& script) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, kMaxScriptBytes)) return false;
    script = ParseInputScript(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
    return true;
}

void PlayInputScript(InputScript script, ScriptReport report) {
    // The old Player and its pads go before new pads are made, so two sets never exist at once.
    StopInputScript();
    auto* p = new Player;
    p->script = std::move(script);
    p->report = report;
    uint32_t pads = 0;
    for (const ScriptEvent& e : p->script.events) {
        if (e.kind == ScriptEvent::Kind::PadButton || e.kind == ScriptEvent::Kind::PadStick) {
            pads = std::max(pads, e.pad + 1);
        }
    }
    // Pads are numbered as the script's own: pad 1 alone still makes pad 0.
    for (uint32_t n = 0; n < pads; ++n) {
        VirtualPadDesc desc;
        desc.vendor = kScriptPadVendor;
        desc.product = kScriptPadProduct;
        desc.axes = static_cast<uint16_t>(2 * kScriptPadSticks);
        desc.buttons = static_cast<uint16_t>(kScriptPadButtons);
        desc.name = "Scripted pad";
        p->pads[n] = std::make_unique<VirtualPad>(desc);
        // A pad without a handle is dropped, and the script plays on without it.
        if (!p->pads[n]->Handle()) p->pads[n].reset();
    }
    // The count restarts together with the new Player's `fed` of 0, so the first FeedScript after
    // this handles frame 1.
    g_pictures = 0;
    g_player = p;
}

// Does nothing when no script plays. No releases are pushed for keys or mouse buttons the script
// left down.
void StopInputScript() {
    Player* p = g_player;
    if (!p) return;
    g_player = nullptr;
    delete p;
}

bool IsInputScriptPlaying() {
    return g_player != nullptr;
}

void NotePicturePresented() {
    ++g_pictures;
}

namespace detail {

void FeedScript() {
    Player* p = g_player;
    if (!p) return;
    // The picture being prepared is one past those presented: after 4 pictures this is frame 5. It
    // is read once, so a picture presented meanwhile cannot change the frame halfway through.
    const uint64_t frame = g_pictures + 1;
    // The pump may call several times between two pictures; only the first call for a frame
    // delivers.
    if (frame <= p->fed) return;
    p->fed = frame;
    const auto& events = p->script.events;
    // If the count jumps from 4 to 7 between calls, this call is for frame 8: events of frames 6
    // and 7 are reported and dropped, those of frame 8 go out, and later ones wait. `report` must
    // not stop or replace the script, as the loop goes on using the Player.
    while (p->next < events.size() && events[p->next].frame <= frame) {
        const ScriptEvent& e = events[p->next++];
        if (e.frame == frame) {
            Deliver(*p, e);
        } else if (p->report) {
            p->report(p->script, {e.line, "frame " + std::to_string(e.frame) +
                                              " went by before the game read its input; the event is dropped"});
        }
    }
}

}  // namespace detail

}  // namespace plat::input
