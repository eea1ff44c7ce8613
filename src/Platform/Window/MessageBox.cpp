/*
 * Asks a question with a fixed set of buttons, either in an SDL message box or, when no display is
 * to be used, from the QAR_MSGBOX setting. Both paths take their choices from the same ordered
 * list, which default_button also indexes, so its order is part of the interface. If the setting
 * gives no usable answer or SDL cannot show the box, the default answer is returned instead. The
 * only state kept between calls is the position in the list of set answers, guarded by a mutex.
 */
#include "Platform/Window/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// Unset, empty, "0" and "false" all count as off. The comparison is case sensitive, so "FALSE"
// counts as on.
static bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0 && std::strcmp(v, "false") != 0;
}

bool IsHeadless() {
    if (EnvSet("QAR_HEADLESS") || EnvSet("CI")) return true;
    return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

// The position in each list is what default_button means: for YesNoCancel, 1 is No. Reordering a
// list would change the default of callers that pass an index.
static std::vector<MbResult> Allowed(MbButtons b) {
    switch (b) {
        case MbButtons::Ok: return {MbResult::Ok};
        case MbButtons::OkCancel: return {MbResult::Ok, MbResult::Cancel};
        case MbButtons::YesNo: return {MbResult::Yes, MbResult::No};
        case MbButtons::YesNoCancel: return {MbResult::Yes, MbResult::No, MbResult::Cancel};
        case MbButtons::AbortRetryIgnore: return {MbResult::Abort, MbResult::Retry, MbResult::Ignore};
        case MbButtons::RetryCancel: return {MbResult::Retry, MbResult::Cancel};
    }
    return {MbResult::Ok};
}

// The answer that changes nothing: No, Cancel, Ignore or OK.
static MbResult SafeAnswer(MbButtons b) {
    switch (b) {
        case MbButtons::Ok: return MbResult::Ok;
        case MbButtons::OkCancel: return MbResult::Cancel;
        case MbButtons::YesNo: return MbResult::No;
        case MbButtons::YesNoCancel: return MbResult::Cancel;
        case MbButtons::AbortRetryIgnore: return MbResult::Ignore;
        case MbButtons::RetryCancel: return MbResult::Cancel;
    }
    return MbResult::Ok;
}

// Names are lower case because HeadlessAnswer lowers the setting before it compares.
static const char* AnswerName(MbResult r) {
    switch (r) {
        case MbResult::Ok: return "ok";
        case MbResult::Cancel: return "cancel";
        case MbResult::Abort: return "abort";
        case MbResult::Retry: return "retry";
        case MbResult::Ignore: return "ignore";
        case MbResult::Yes: return "yes";
        case MbResult::No: return "no";
    }
    return "ok";
}

// Held for a whole headless answer, so boxes asked from several threads each take their own place
// in the list.
static std::mutex g_answers_lock;
static size_t g_answer_index = 0;

// The caller's default button, or the safe answer when it names none.
static MbResult DefaultAnswer(MbButtons buttons, int default_button) {
    std::vector<MbResult> allowed = Allowed(buttons);
    if (default_button >= 0 && static_cast<size_t>(default_button) < allowed.size()) {
        return allowed[static_cast<size_t>(default_button)];
    }
    return SafeAnswer(buttons);
}

// With "no,ok" the first box gets "no", the second "ok", and the third min(2, 1) = 1, "ok" again.
// Spaces are kept, so " ok" matches no button.
static MbResult HeadlessAnswer(MbButtons buttons, int default_button) {
    std::lock_guard lock(g_answers_lock);
    const char* setting = std::getenv("QAR_MSGBOX");
    if (!setting || !*setting) return DefaultAnswer(buttons, default_button);
    std::vector<std::string> answers;
    std::string cur;
    // The terminating zero also ends an answer, so the list has at least one entry and size() - 1
    // below cannot wrap.
    for (const char* p = setting;; ++p) {
        if (*p == ',' || *p == 0) {
            answers.push_back(cur);
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        }
    }
    // The last answer repeats once the list is used up.
    std::string want = answers[std::min(g_answer_index, answers.size() - 1)];
    // An answer that does not fit the buttons still uses up its place; that box then gets the
    // default.
    ++g_answer_index;
    for (MbResult r : Allowed(buttons)) {
        if (want == AnswerName(r)) return r;
    }
    return DefaultAnswer(buttons, default_button);
}

MbResult MessageBox(std::string_view text, std::string_view caption, MbButtons buttons,
                    MbIcon icon, int default_button) {
    // Copied because a string_view need not end in a zero, which SDL and fprintf both need.
    std::string t(text), c(caption);
    if (IsHeadless()) {
        MbResult r = HeadlessAnswer(buttons, default_button);
        std::fprintf(stderr, "[MessageBox] %s: %s -> %s\n", c.c_str(), t.c_str(), AnswerName(r));
        std::fflush(stderr);
        return r;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (MbResult r : Allowed(buttons)) {
        SDL_MessageBoxButtonData b{};
        // The id is the MbResult value itself, so the button hit converts straight back at the
        // end. The same value indexes the labels, whose slot 0 is blank because results start at
        // 1.
        b.buttonid = static_cast<int>(r);
        static const char* labels[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
        b.text = labels[static_cast<int>(r)];
        if (r == SafeAnswer(buttons)) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        // Without a default, Return presses the first button while Escape keeps the safe answer:
        // YesNo with -1 gives Yes on Return and No on Escape.
        if (r == DefaultAnswer(buttons, default_button < 0 ? 0 : default_button)) {
            b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
        data.push_back(b);
    }
    SDL_MessageBoxData box{};
    box.flags = icon == MbIcon::Error     ? SDL_MESSAGEBOX_ERROR
                : icon == MbIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    box.title = c.c_str();
    box.message = t.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    int hit = -1;
    // SDL leaves the id at -1 when the box is closed without a button, so that case takes the
    // default answer too.
    if (SDL_ShowMessageBox(&box, &hit) != 0 || hit < 0) {
        std::fprintf(stderr, "[MessageBox] %s: %s\n", c.c_str(), t.c_str());
        return DefaultAnswer(buttons, default_button);
    }
    return static_cast<MbResult>(hit);
}

}  // namespace plat
