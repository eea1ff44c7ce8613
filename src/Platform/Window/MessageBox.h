#pragma once
// Message boxes. With a display they are SDL2 message boxes; without one the
// text and caption go to standard error and the answer comes from the harness
// setting QAR_MSGBOX (a comma-separated list of answers used in turn, for
// example "yes" or "no,ok"), by default the answer that changes nothing.

#include <string_view>

namespace plat {

enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };
enum class MbIcon { None, Error, Warning, Question, Information };
enum class MbResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Shows a message box and waits for the answer. Thread safe.
MbResult MessageBox(std::string_view text, std::string_view caption, MbButtons buttons,
                    MbIcon icon);

// True when no display is to be used: QAR_HEADLESS set, CI set, or no X11 or
// Wayland display named in the environment.
bool IsHeadless();

}  // namespace plat
