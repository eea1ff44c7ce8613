// SDL scan codes to the set-1 key codes the shell binds, and to the virtual-key
// codes of key messages.
#include <SDL.h>

#include <array>

#include "Platform/Input/Input.h"
#include "Platform/Input/InputEvents.h"

namespace plat::input {

namespace {

// One key in both numberings. Each row feeds the lookups in both directions, so a new row needs a
// scan code and a key code that no other row uses. Virtual keys may repeat: both Shift keys give
// 16, Return and keypad Enter both 13.
struct KeyEntry {
    SDL_Scancode scancode;
    // Keys with an extended set-1 code have 128 added: Return is 28 and keypad Enter 156, left
    // Ctrl 29 and right Ctrl 157.
    uint8_t key_code;
    // The Windows virtual-key code, which for letters and digits is the ASCII code of the capital
    // or digit. 0 means that the key gets none here.
    uint8_t virtual_key;
};

// clang-format off
constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 1, 27},
    {SDL_SCANCODE_1, 2, '1'}, {SDL_SCANCODE_2, 3, '2'}, {SDL_SCANCODE_3, 4, '3'},
    {SDL_SCANCODE_4, 5, '4'}, {SDL_SCANCODE_5, 6, '5'}, {SDL_SCANCODE_6, 7, '6'},
    {SDL_SCANCODE_7, 8, '7'}, {SDL_SCANCODE_8, 9, '8'}, {SDL_SCANCODE_9, 10, '9'},
    {SDL_SCANCODE_0, 11, '0'},
    {SDL_SCANCODE_MINUS, 12, 189}, {SDL_SCANCODE_EQUALS, 13, 187},
    {SDL_SCANCODE_BACKSPACE, 14, 8}, {SDL_SCANCODE_TAB, 15, 9},
    {SDL_SCANCODE_Q, 16, 'Q'}, {SDL_SCANCODE_W, 17, 'W'}, {SDL_SCANCODE_E, 18, 'E'},
    {SDL_SCANCODE_R, 19, 'R'}, {SDL_SCANCODE_T, 20, 'T'}, {SDL_SCANCODE_Y, 21, 'Y'},
    {SDL_SCANCODE_U, 22, 'U'}, {SDL_SCANCODE_I, 23, 'I'}, {SDL_SCANCODE_O, 24, 'O'},
    {SDL_SCANCODE_P, 25, 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 26, 219}, {SDL_SCANCODE_RIGHTBRACKET, 27, 221},
    {SDL_SCANCODE_RETURN, 28, 13}, {SDL_SCANCODE_LCTRL, 29, 17},
    {SDL_SCANCODE_A, 30, 'A'}, {SDL_SCANCODE_S, 31, 'S'}, {SDL_SCANCODE_D, 32, 'D'},
    {SDL_SCANCODE_F, 33, 'F'}, {SDL_SCANCODE_G, 34, 'G'}, {SDL_SCANCODE_H, 35, 'H'},
    {SDL_SCANCODE_J, 36, 'J'}, {SDL_SCANCODE_K, 37, 'K'}, {SDL_SCANCODE_L, 38, 'L'},
    {SDL_SCANCODE_SEMICOLON, 39, 186}, {SDL_SCANCODE_APOSTROPHE, 40, 222},
    {SDL_SCANCODE_GRAVE, 41, 192}, {SDL_SCANCODE_LSHIFT, 42, 16},
    {SDL_SCANCODE_BACKSLASH, 43, 220},
    {SDL_SCANCODE_Z, 44, 'Z'}, {SDL_SCANCODE_X, 45, 'X'}, {SDL_SCANCODE_C, 46, 'C'},
    {SDL_SCANCODE_V, 47, 'V'}, {SDL_SCANCODE_B, 48, 'B'}, {SDL_SCANCODE_N, 49, 'N'},
    {SDL_SCANCODE_M, 50, 'M'},
    {SDL_SCANCODE_COMMA, 51, 188}, {SDL_SCANCODE_PERIOD, 52, 190}, {SDL_SCANCODE_SLASH, 53, 191},
    {SDL_SCANCODE_RSHIFT, 54, 16}, {SDL_SCANCODE_KP_MULTIPLY, 55, 106},
    {SDL_SCANCODE_LALT, 56, 18}, {SDL_SCANCODE_SPACE, 57, 32}, {SDL_SCANCODE_CAPSLOCK, 58, 20},
    {SDL_SCANCODE_F1, 59, 112}, {SDL_SCANCODE_F2, 60, 113}, {SDL_SCANCODE_F3, 61, 114},
    {SDL_SCANCODE_F4, 62, 115}, {SDL_SCANCODE_F5, 63, 116}, {SDL_SCANCODE_F6, 64, 117},
    {SDL_SCANCODE_F7, 65, 118}, {SDL_SCANCODE_F8, 66, 119}, {SDL_SCANCODE_F9, 67, 120},
    {SDL_SCANCODE_F10, 68, 121},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69, 144}, {SDL_SCANCODE_SCROLLLOCK, 70, 145},
    {SDL_SCANCODE_KP_7, 71, 103}, {SDL_SCANCODE_KP_8, 72, 104}, {SDL_SCANCODE_KP_9, 73, 105},
    {SDL_SCANCODE_KP_MINUS, 74, 109},
    {SDL_SCANCODE_KP_4, 75, 100}, {SDL_SCANCODE_KP_5, 76, 101}, {SDL_SCANCODE_KP_6, 77, 102},
    {SDL_SCANCODE_KP_PLUS, 78, 107},
    {SDL_SCANCODE_KP_1, 79, 97}, {SDL_SCANCODE_KP_2, 80, 98}, {SDL_SCANCODE_KP_3, 81, 99},
    {SDL_SCANCODE_KP_0, 82, 96}, {SDL_SCANCODE_KP_PERIOD, 83, 110},
    {SDL_SCANCODE_NONUSBACKSLASH, 86, 226},
    {SDL_SCANCODE_F11, 87, 122}, {SDL_SCANCODE_F12, 88, 123},
    {SDL_SCANCODE_F13, 100, 124}, {SDL_SCANCODE_F14, 101, 125}, {SDL_SCANCODE_F15, 102, 126},
    {SDL_SCANCODE_INTERNATIONAL2, 112, 0}, {SDL_SCANCODE_INTERNATIONAL1, 115, 0},
    {SDL_SCANCODE_INTERNATIONAL4, 121, 0}, {SDL_SCANCODE_INTERNATIONAL5, 123, 0},
    {SDL_SCANCODE_INTERNATIONAL3, 125, 0},
    {SDL_SCANCODE_KP_EQUALS, 141, 0}, {SDL_SCANCODE_AUDIOPREV, 144, 0},
    {SDL_SCANCODE_AUDIONEXT, 153, 0},
    {SDL_SCANCODE_KP_ENTER, 156, 13}, {SDL_SCANCODE_RCTRL, 157, 17},
    {SDL_SCANCODE_MUTE, 160, 0}, {SDL_SCANCODE_CALCULATOR, 161, 0},
    {SDL_SCANCODE_AUDIOPLAY, 162, 0}, {SDL_SCANCODE_AUDIOSTOP, 164, 0},
    {SDL_SCANCODE_VOLUMEDOWN, 174, 0}, {SDL_SCANCODE_VOLUMEUP, 176, 0},
    {SDL_SCANCODE_AC_HOME, 178, 0}, {SDL_SCANCODE_KP_COMMA, 179, 0},
    {SDL_SCANCODE_KP_DIVIDE, 181, 111}, {SDL_SCANCODE_PRINTSCREEN, 183, 44},
    {SDL_SCANCODE_RALT, 184, 18}, {SDL_SCANCODE_PAUSE, 197, 19},
    {SDL_SCANCODE_HOME, 199, 36}, {SDL_SCANCODE_UP, 200, 38}, {SDL_SCANCODE_PAGEUP, 201, 33},
    {SDL_SCANCODE_LEFT, 203, 37}, {SDL_SCANCODE_RIGHT, 205, 39}, {SDL_SCANCODE_END, 207, 35},
    {SDL_SCANCODE_DOWN, 208, 40}, {SDL_SCANCODE_PAGEDOWN, 209, 34},
    {SDL_SCANCODE_INSERT, 210, 45}, {SDL_SCANCODE_DELETE, 211, 46},
    {SDL_SCANCODE_LGUI, 219, 91}, {SDL_SCANCODE_RGUI, 220, 92},
    {SDL_SCANCODE_APPLICATION, 221, 93}, {SDL_SCANCODE_POWER, 222, 0},
    {SDL_SCANCODE_SLEEP, 223, 0},
    {SDL_SCANCODE_AC_SEARCH, 229, 0}, {SDL_SCANCODE_AC_BOOKMARKS, 230, 0},
    {SDL_SCANCODE_AC_REFRESH, 231, 0}, {SDL_SCANCODE_AC_STOP, 232, 0},
    {SDL_SCANCODE_AC_FORWARD, 233, 0}, {SDL_SCANCODE_AC_BACK, 234, 0},
    {SDL_SCANCODE_COMPUTER, 235, 0}, {SDL_SCANCODE_MAIL, 236, 0},
    {SDL_SCANCODE_MEDIASELECT, 237, 0},
};
// clang-format on

struct Tables {
    // Both arrays are indexed by SDL scan code and start out zero, so a key without a row reads as
    // 0, "no code".
    std::array<uint8_t, SDL_NUM_SCANCODES> key_code{};
    std::array<uint8_t, SDL_NUM_SCANCODES> virtual_key{};
    // The way back, indexed by key code. The entries are 16 bits wide because SDL's scan codes go
    // beyond 255, and 256 slots cover every value a uint8_t key code can have.
    std::array<uint16_t, 256> scancode{};
    constexpr Tables() {
        // The row for keypad Enter, SDL scan code 88, sets key_code[88] to 156, virtual_key[88] to
        // 13 and scancode[156] to 88. If two rows shared an index, the later one would win
        // silently.
        for (const auto& k : kKeys) {
            key_code[k.scancode] = k.key_code;
            virtual_key[k.scancode] = k.virtual_key;
            scancode[k.key_code] = static_cast<uint16_t>(k.scancode);
        }
    }
};
// Built while compiling, so the lookups work even during static initialization, and a row whose
// scan code lay outside the arrays would not compile.
constexpr Tables kTables;

}  // namespace

// Gives 0 both for a key without a row and for a number past SDL's range, so callers need not
// check first. Return, SDL scan code 40, gives 28.
uint32_t ScancodeToKeyCode(uint32_t sdl_scancode) {
    return sdl_scancode < SDL_NUM_SCANCODES ? kTables.key_code[sdl_scancode] : 0;
}

// Undoes ScancodeToKeyCode for every key in the table: 28 gives 40 again. A key code without a
// row, such as 84, gives 0, which is SDL_SCANCODE_UNKNOWN.
uint32_t KeyCodeToScancode(uint32_t key_code) {
    return key_code < 256 ? kTables.scancode[key_code] : 0;
}

namespace detail {

// Tries the key's symbol first and falls back on its scan code. On a French keyboard the key in
// the place of a US Q has the symbol 'a', so this gives 'A', while ScancodeToKeyCode still gives
// 16 for that place.
uint32_t VirtualKeyOf(const SDL_Keysym& key) {
    // Letters and digits follow the keyboard layout, the other keys their place.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + static_cast<uint32_t>(key.sym - SDLK_a);
    // Keypad digits have symbols of their own outside this range, so they reach the table and stay
    // distinct: keypad 1 gives 97, the 1 of the top row '1', which is 49.
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9) return '0' + static_cast<uint32_t>(key.sym - SDLK_0);
    uint32_t sc = static_cast<uint32_t>(key.scancode);
    // This also serves a digit key whose symbol is no digit: where the layout puts '&' on the key
    // of the US 1, the scan code still gives '1'. The bound keeps an out-of-range scan code from
    // reading past the array.
    return sc < SDL_NUM_SCANCODES ? kTables.virtual_key[sc] : 0;
}

}  // namespace detail

}  // namespace plat::input
