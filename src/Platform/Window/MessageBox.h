#pragma once
// Message boxes. With a display they are SDL2 message boxes; without one the
// text and caption go to standard error and the answer comes from the harness
// setting QAR_MSGBOX (a comma-separated list of answers used in turn, for
// example "yes" or "no,ok"), by default the caller's default button, or the
// answer that changes nothing when it names none.

#include <string_view>

namespace plat {

enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };
enum class MbIcon { None, Error, Warning, Question, Information };
enum class MbResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Shows a message box and waits for the answer. `default_button` (an index into
// the button set, in order) is the button Return presses and the answer when
// no box can be shown; without one (-1) that answer is the one that changes
// nothing. Thread safe.
MbResult MessageBox(std::string_view text, std::string_view caption, MbButtons buttons,
                    MbIcon icon, int default_button = -1);

// True when no display is to be used: QAR_HEADLESS set, CI set, or no X11 or
// Wayland display named in the environment.
bool IsHeadless();

}  // namespace plat
