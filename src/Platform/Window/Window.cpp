/*
 * Turns SDL events into window messages and delivers them to the procedures of their windows.
 * DrainEvents polls SDL, and Translate hands input to the devices at once, runs timer callbacks
 * directly and queues the rest; PumpMessages then dispatches the queue through SendMessage.
 * Because the devices may drain between pumps, messages can gather in the queue before any
 * procedure sees them. SDL's timer thread touches only the timer map, under its lock, and pushes
 * an event to reach the main thread. Each window holds one counted reference to the video system.
 */
#include "Platform/Window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <map>
#include <string>
#include <vector>

#include "Platform/Input/InputEvents.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Window/EventPump.h"
#include "Platform/Window/MessageBox.h"

namespace plat {

// Made by CreateWindow and deleted by DestroyWindow. The id is SDL's window id, which events and
// timer keys carry in place of the pointer. As foreground starts true, a first focus gain changes
// nothing and queues no ActivateApp.
struct WindowObject {
    SDL_Window* sdl = nullptr;
    uint32_t id = 0;
    WindowProc proc = nullptr;
    bool foreground = true;
};

namespace {

int g_video_refs = 0;

// The shift field is the Shift state at queueing time, which IsShiftHeld reports while this
// message is dispatched.
struct QueuedMessage {
    WindowHandle window;
    WindowMessage message;
    bool shift;
};
bool g_shift_keys[2] = {};      // left and right Shift, as the events left them
const bool* g_dispatch_shift = nullptr;  // the shift state of the message being dispatched

// Window timers by window id and timer id. The SDL timer thread reaches them
// only under this lock and only by key, so a killed timer's last tick finds
// nothing and ends.
struct TimerEntry {
    TimerProc proc = nullptr;
    SDL_TimerID sdl = 0;
    // True while an event of this timer waits in SDL's queue; this is what keeps ticks from piling
    // up.
    bool posted = false;
};
// Zero until SDL has given out an event type; while it is zero, SetTimer refuses. It is kept when
// video shuts down, so a later start does not register a second type.
uint32_t g_timer_event = 0;

// The pump's state is never destroyed: windows and devices owned by objects
// of static duration may still reach it at process exit.
struct PumpState {
    // The transparent comparison lets CreateWindow look up a string_view without building a
    // string.
    std::map<std::string, WindowProc, std::less<>> classes;
    std::vector<WindowObject*> windows;
    std::deque<QueuedMessage> queue;
    std::mutex timer_lock;
    std::map<uint64_t, TimerEntry> timers;
};
PumpState& S() {
    static auto* state = new PumpState;
    return *state;
}

WindowHandle WindowOfEvent(uint32_t window_id) {
    if (WindowHandle w = FindWindowById(window_id)) return w;
    // Events pushed without a window (and key events while no window has the
    // focus) go to the first window, as a thread's messages would.
    return S().windows.empty() ? nullptr : S().windows.front();
}

// A null window drops the message, so callers can pass the result of WindowOfEvent unchecked.
void Queue(WindowHandle window, Msg message, uintptr_t wparam = 0, intptr_t lparam = 0) {
    if (window) S().queue.push_back({window, {message, wparam, lparam}, g_shift_keys[0] || g_shift_keys[1]});
}

// The input layer hears of the change at once, the window only when its message is dispatched. A
// repeated state is dropped here, so each ActivateApp marks a real change.
void SetForeground(WindowHandle window, bool active) {
    if (!window || window->foreground == active) return;
    window->foreground = active;
    input::detail::OnForegroundChanged(window, active);
    Queue(window, Msg::ActivateApp, active ? 1 : 0);
}


// Window id in the high half, timer id in the low half: window 2 with timer 5 gives
// 0x0000000200000005. DestroyWindow relies on this to find a window's timers by key >> 32.
uint64_t TimerKey(uint32_t window_id, uint32_t id) {
    return static_cast<uint64_t>(window_id) << 32 | id;
}

// Under the lock: posts the timer's message unless one already waits.
bool PostLocked(uint64_t key) {
    // The result tells whether the timer still exists, not whether an event was pushed; TimerTick
    // uses it to go on or stop. A push that fails leaves posted false, so the next tick tries
    // again.
    auto it = S().timers.find(key);
    if (it == S().timers.end()) return false;
    if (it->second.posted || !g_timer_event) return true;
    SDL_Event e;
    SDL_zero(e);
    e.type = g_timer_event;
    e.user.code = static_cast<int32_t>(key >> 32);
    e.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(key & 0xFFFFFFFFu));
    it->second.posted = SDL_PushEvent(&e) == 1;
    return true;
}

// Runs on SDL's timer thread. The value returned is the next interval, and 0 ends the SDL timer.
uint32_t TimerTick(uint32_t interval, void* param) {
    std::lock_guard lock(S().timer_lock);
    return PostLocked(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(param))) ? interval : 0;
}

// The callback is copied under the lock and called after it is released, because it may call
// SetTimer or KillTimer, which take the same non-recursive lock. Clearing posted first lets the
// timer post again while the callback runs.
void RunTimer(const SDL_Event& e) {
    TimerProc proc = nullptr;
    {
        std::lock_guard lock(S().timer_lock);
        auto it = S().timers.find(TimerKey(static_cast<uint32_t>(e.user.code),
                                         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.user.data1))));
        if (it == S().timers.end()) return;
        it->second.posted = false;
        proc = it->second.proc;
    }
    if (proc) proc();
}

// The entry goes first, then the SDL timer. A tick that comes between the two finds no entry and
// ends itself.
void KillTimerKey(uint64_t key) {
    SDL_TimerID sdl = 0;
    {
        std::lock_guard lock(S().timer_lock);
        auto it = S().timers.find(key);
        if (it == S().timers.end()) return;
        sdl = it->second.sdl;
        S().timers.erase(it);
    }
    if (sdl) SDL_RemoveTimer(sdl);
}

void Translate(const SDL_Event& e) {
    // Tested before the switch because the type is only known at run time and cannot be a case
    // label.
    if (g_timer_event && e.type == g_timer_event) {
        RunTimer(e);
        return;
    }
    switch (e.type) {
        case SDL_WINDOWEVENT: {
            WindowHandle w = FindWindowById(e.window.windowID);
            if (!w) return;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: Queue(w, Msg::SysCommand, kScClose); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: SetForeground(w, true); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: SetForeground(w, false); break;
                case SDL_WINDOWEVENT_EXPOSED: Queue(w, Msg::Paint); break;
                default: break;
            }
            return;
        }
        case SDL_QUIT:
            for (WindowHandle w : S().windows) Queue(w, Msg::Quit);
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Updated before anything is queued, so the KeyUp of a lone Shift key already carries
            // Shift as released.
            if (e.key.keysym.scancode == SDL_SCANCODE_LSHIFT) g_shift_keys[0] = e.type == SDL_KEYDOWN;
            if (e.key.keysym.scancode == SDL_SCANCODE_RSHIFT) g_shift_keys[1] = e.type == SDL_KEYDOWN;
            input::detail::OnSdlEvent(e);
            // Key presses go only to the input devices; windows are told of releases alone, and
            // only for keys that have a virtual-key code.
            if (e.type == SDL_KEYDOWN) return;
            if (uint32_t vk = input::detail::VirtualKeyOf(e.key.keysym)) {
                Queue(WindowOfEvent(e.key.windowID), Msg::KeyUp, vk);
            }
            return;
        }
        case SDL_MOUSEMOTION:
            input::detail::OnSdlEvent(e);
            Queue(WindowOfEvent(e.motion.windowID), Msg::MouseMove);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            input::detail::OnSdlEvent(e);
            return;
        default:
            return;
    }
}

}  // namespace

namespace detail {

void DrainEvents() {
    // Without video there is nothing to poll, so devices may call this before the first window
    // exists.
    if (g_video_refs == 0) return;
    input::detail::FeedScript();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e);
}

}  // namespace detail

// The hints are set before SDL starts because SDL reads the driver choice and the signal setting
// during start-up. The count rises only on success, so a failed call must not be matched by a
// ReleaseVideo.
bool AcquireVideo() {
    if (g_video_refs == 0) {
        if (IsHeadless()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        // Closing the window is a request the game answers itself.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Termination signals are the kernel layer's (InstallTerminationRequest).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Controllers follow the foreground rule of the input layer, not SDL's.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return false;
        if (!g_timer_event) {
            uint32_t type = SDL_RegisterEvents(1);
            if (type != static_cast<uint32_t>(-1)) g_timer_event = type;
        }
    }
    ++g_video_refs;
    return true;
}

// A release too many is ignored. The last one also forgets held Shift keys, since their release
// events can no longer arrive.
void ReleaseVideo() {
    if (g_video_refs == 0) return;
    if (--g_video_refs == 0) {
        S().queue.clear();
        g_shift_keys[0] = g_shift_keys[1] = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }
}

void RegisterWindowClass(std::string_view name, WindowProc proc) {
    S().classes[std::string(name)] = proc;
}

WindowHandle CreateWindow(std::string_view class_name, std::string_view title, WindowStyle style,
                          int32_t x, int32_t y, int32_t width, int32_t height) {
    auto cls = S().classes.find(class_name);
    if (cls == S().classes.end() || !cls->second) return nullptr;
    // This reference belongs to the window: it is given back below if no window can be made,
    // otherwise by DestroyWindow.
    if (!AcquireVideo()) return nullptr;
    uint32_t flags = SDL_WINDOW_HIDDEN;
    if (style == WindowStyle::Popup) flags |= SDL_WINDOW_BORDERLESS;
    std::string t(title);
    // With a display the window takes a GL context for the graphics layer;
    // where GL cannot be had the window is made without it.
    SDL_Window* sdl = nullptr;
    if (!IsHeadless()) sdl = SDL_CreateWindow(t.c_str(), x, y, width, height, flags | SDL_WINDOW_OPENGL);
    if (!sdl) sdl = SDL_CreateWindow(t.c_str(), x, y, width, height, flags);
    if (!sdl) {
        ReleaseVideo();
        return nullptr;
    }
    auto* w = new WindowObject;
    w->sdl = sdl;
    w->id = SDL_GetWindowID(sdl);
    w->proc = cls->second;
    // Listed before the first message is sent, so that the procedure already finds its handle
    // valid in IsWindow and SetTimer.
    S().windows.push_back(w);

    MinMaxInfo info;
    SendMessage(w, {Msg::GetMinMaxInfo, 0, reinterpret_cast<intptr_t>(&info)});
    // SDL refuses a minimum below 1, so a side left at zero becomes 1: 640 by 0 is set as 640 by
    // 1.
    if (info.min_track_width > 0 || info.min_track_height > 0) {
        SDL_SetWindowMinimumSize(sdl, std::max(info.min_track_width, 1),
                                 std::max(info.min_track_height, 1));
    }
    return w;
}

// The handle is only compared until it is found in the list, so null or an already destroyed
// window is ignored. Destroy is sent while the window is still listed and whole, so its procedure
// can still use it.
void DestroyWindow(WindowHandle window) {
    auto it = std::find(S().windows.begin(), S().windows.end(), window);
    if (it == S().windows.end()) return;
    SendMessage(window, {Msg::Destroy});
    input::detail::OnWindowDestroyed(window);
    // Keys are collected first because KillTimerKey takes the same lock and erases from the map
    // being walked.
    std::vector<uint64_t> timers;
    {
        std::lock_guard lock(S().timer_lock);
        for (auto& [key, entry] : S().timers) {
            if (key >> 32 == window->id) timers.push_back(key);
        }
    }
    for (uint64_t key : timers) KillTimerKey(key);
    // Searched again because the procedure may have made or destroyed other windows during
    // Destroy, which would invalidate the first iterator.
    S().windows.erase(std::find(S().windows.begin(), S().windows.end(), window));
    // Messages still queued for this window must go before the delete, or the pump would call
    // through a dead handle.
    std::erase_if(S().queue, [&](const QueuedMessage& m) { return m.window == window; });
    SDL_DestroyWindow(window->sdl);
    delete window;
    ReleaseVideo();
}

void ShowWindow(WindowHandle window) {
    if (window) SDL_ShowWindow(window->sdl);
}

void UpdateWindow(WindowHandle window) {
    if (window) SendMessage(window, {Msg::Paint});
}

// Bypasses the queue: the procedure runs before this returns, and its result comes back to the
// caller. A missing window or procedure gives 0.
intptr_t SendMessage(WindowHandle window, const WindowMessage& message) {
    if (!window || !window->proc) return 0;
    return window->proc(window, message);
}

intptr_t DefWindowProc(WindowHandle window, const WindowMessage& message) {
    switch (message.message) {
        case Msg::SysCommand:
            // The close button arrives as SysCommand and comes back to the procedure as Close.
            // Close itself has no default action here, so a window stays open unless its procedure
            // acts on it.
            if (message.wparam == kScClose) return SendMessage(window, {Msg::Close});
            return 0;
        case Msg::Paint:
            BeginPaint(window);
            EndPaint(window);
            return 0;
        default:
            return 0;
    }
}

void BeginPaint(WindowHandle window) {
    if (!window) return;
    // The class background: black, until a renderer draws the window.
    if (SDL_Surface* s = SDL_GetWindowSurface(window->sdl)) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        SDL_UpdateWindowSurface(window->sdl);
    }
}

void EndPaint(WindowHandle) {}

// Does nothing when no such timer is set. The id is read from the handle, so the window must stay
// alive during the call.
void PostTimerMessage(WindowHandle window, uint32_t id) {
    std::lock_guard lock(S().timer_lock);
    if (window) PostLocked(TimerKey(window->id, id));
}

bool SetTimer(WindowHandle window, uint32_t id, uint32_t period_ms, TimerProc proc) {
    if (!IsWindow(window) || !g_timer_event) return false;
    uint64_t key = TimerKey(window->id, id);
    KillTimerKey(key);
    // Held until the SDL id is stored, so a tick that fires at once waits here and then finds a
    // complete entry instead of ending the timer.
    std::lock_guard lock(S().timer_lock);
    TimerEntry& entry = S().timers[key];
    entry.proc = proc;
    entry.sdl = SDL_AddTimer(period_ms, TimerTick, reinterpret_cast<void*>(static_cast<uintptr_t>(key)));
    if (entry.sdl) return true;
    S().timers.erase(key);
    return false;
}

void KillTimer(WindowHandle window, uint32_t id) {
    if (IsWindow(window)) KillTimerKey(TimerKey(window->id, id));
}

void PumpMessages() {
    detail::DrainEvents();
    // A termination signal is asked again at every pump: a window that is
    // not ready to close yet (start-up) takes it at a later one.
    if (TerminationRequested()) {
        for (WindowHandle w : S().windows) Queue(w, Msg::Quit);
    }
    // Messages that a procedure causes while this runs wait for the next pump.
    size_t n = S().queue.size();
    // The count was taken beforehand, but a procedure may destroy a window and so remove its
    // messages, leaving fewer than n; hence the check for empty.
    for (size_t i = 0; i < n && !S().queue.empty(); ++i) {
        QueuedMessage m = S().queue.front();
        S().queue.pop_front();
        // Points into the local copy, so it must be cleared before m goes out of scope.
        g_dispatch_shift = &m.shift;
        SendMessage(m.window, m.message);
        g_dispatch_shift = nullptr;
    }
}

bool IsShiftHeld() {
    return g_dispatch_shift ? *g_dispatch_shift : (g_shift_keys[0] || g_shift_keys[1]);
}

// Compares pointers without reading through them, so it can be asked about a handle whose window
// is gone.
bool IsWindow(WindowHandle window) {
    return window && std::find(S().windows.begin(), S().windows.end(), window) != S().windows.end();
}

bool IsWindowForeground(WindowHandle window) {
    return IsWindow(window) && window->foreground;
}

void GetClientSize(WindowHandle window, int32_t& width, int32_t& height) {
    width = height = 0;
    if (window) SDL_GetWindowSize(window->sdl, &width, &height);
}

void SetWindowStyle(WindowHandle window, WindowStyle style, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!IsWindow(window)) return;
    SDL_SetWindowBordered(window->sdl, style == WindowStyle::Popup ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowSize(window->sdl, width, height);
    SDL_SetWindowPosition(window->sdl, x, y);
}

void SetCursorVisible(bool visible) {
    // Before video has started the request is dropped, not remembered for later.
    if (g_video_refs) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void* NativeWindow(WindowHandle window) {
    return window ? window->sdl : nullptr;
}

// An id that matches no window gives null; for key and mouse events WindowOfEvent then falls back
// to the first window.
WindowHandle FindWindowById(uint32_t id) {
    for (WindowHandle w : S().windows) {
        if (w->id == id) return w;
    }
    return nullptr;
}

}  // namespace plat
