// Input scripts are written by hand: whatever the text, every event kept is
// within the ranges the player gives the devices, in frame order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Input/InputScript.h"

// Parses the input as a script and walks the resulting events, trapping at the first one that
// breaks a rule so that the fuzzer reports the input as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using plat::input::ScriptEvent;
    const plat::input::InputScript s =
        plat::input::ParseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    // Starting at 1 makes an event on frame 0 trap. Equal frames pass: 5, 5, 7 is accepted, while
    // 5, 4 traps.
    uint64_t frame = 1;
    for (const ScriptEvent& e : s.events) {
        if (e.frame < frame || e.line == 0) __builtin_trap();
        frame = e.frame;
        switch (e.kind) {
            case ScriptEvent::Kind::PadButton:
                if (e.pad >= plat::input::kScriptPads || e.index >= plat::input::kScriptPadButtons) __builtin_trap();
                break;
            case ScriptEvent::Kind::PadStick:
                // The negated comparisons also catch NaN, for which fabs(e.x) <= 1.0f is false; a
                // plain > 1.0f test would let it through.
                if (e.pad >= plat::input::kScriptPads || e.index >= plat::input::kScriptPadSticks ||
                    !(std::fabs(e.x) <= 1.0f) || !(std::fabs(e.y) <= 1.0f)) {
                    __builtin_trap();
                }
                break;
            case ScriptEvent::Kind::Text:
                if (e.text.empty()) __builtin_trap();
                break;
            case ScriptEvent::Kind::MouseButton:
                if (e.index > 7) __builtin_trap();
                break;
            default:
                break;
        }
    }
    return 0;
}
