#pragma once
// Top-level windows and their message pump, over SDL2. A window belongs to a
// registered class whose procedure answers its messages; the pump turns the
// SDL events of the window into these messages. Without a display (see
// IsHeadless) the same code runs on SDL's dummy video driver: windows exist
// and receive messages, but nothing is shown. Main thread only.

#include <cstdint>
#include <string_view>

namespace plat {

struct WindowObject;
using WindowHandle = WindowObject*;

enum class Msg : uint32_t {
    Destroy,        // the window is being destroyed
    Paint,          // part of the window needs drawing
    ActivateApp,    // wparam 1: the program became the foreground one, 0: it lost that
    GetMinMaxInfo,  // lparam: MinMaxInfo* to fill
    KeyUp,          // wparam: virtual-key code of the released key
    SysCommand,     // wparam: command (kScClose for the window's close button)
    Close,          // a close request
    Quit,           // the program is asked to end (a signal, the session ending)
    MouseMove,      // the pointer moved over the window
};

constexpr uintptr_t kScClose = 0xF060;

struct WindowMessage {
    Msg message;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

struct MinMaxInfo {
    int32_t min_track_width = 0;
    int32_t min_track_height = 0;
};

using WindowProc = intptr_t (*)(WindowHandle window, const WindowMessage& message);

enum class WindowStyle : uint32_t {
    Popup,    // neither border nor caption
    Caption,  // title bar and thin border; no sizing frame, no system buttons
};

// Registers a class by name; a second registration of the name replaces it.
void RegisterWindowClass(std::string_view name, WindowProc proc);
// Creates a hidden window of a registered class whose client area is
// width x height at (x, y). Sends GetMinMaxInfo to the procedure and applies
// the smallest size it gives. Null when the class is unknown or the video
// system or the window cannot be made.
WindowHandle CreateWindow(std::string_view class_name, std::string_view title, WindowStyle style,
                          int32_t x, int32_t y, int32_t width, int32_t height);
// Sends Destroy to the procedure, then destroys the window. Null is ignored.
void DestroyWindow(WindowHandle window);
void ShowWindow(WindowHandle window);
// Sends Paint when part of the window needs it.
void UpdateWindow(WindowHandle window);
// The processing of messages that a procedure leaves to the system: the
// close command becomes a Close message, Paint validates the window.
intptr_t DefWindowProc(WindowHandle window, const WindowMessage& message);
// Begin and end of painting: the window is cleared to the black background of
// its class when nothing else draws into it.
void BeginPaint(WindowHandle window);
void EndPaint(WindowHandle window);
// Calls the window's procedure directly.
intptr_t SendMessage(WindowHandle window, const WindowMessage& message);

// Window timers: every `period_ms` a timer message of the window is posted;
// the pump calls `proc` for it on the pumping thread. Messages of one timer
// do not pile up: one waits at most. Setting an id again replaces the timer.
using TimerProc = void (*)();
bool SetTimer(WindowHandle window, uint32_t id, uint32_t period_ms, TimerProc proc);
void KillTimer(WindowHandle window, uint32_t id);
// Posts the timer's message as its period does. Thread safe.
void PostTimerMessage(WindowHandle window, uint32_t id);

// Removes every pending event and dispatches the messages they give to the
// procedures of their windows; input events go to the input devices. Never
// blocks.
void PumpMessages();

// True while the program is the foreground one for this window: set when the
// window is created, cleared when it loses the keyboard focus, set again when
// it gains it. Input devices in foreground mode read only while it holds.
bool IsWindowForeground(WindowHandle window);
// True while the handle names a live window.
bool IsWindow(WindowHandle window);
// Client size of the window.
void GetClientSize(WindowHandle window, int32_t& width, int32_t& height);
// Gives the window a new style, and its client area (x, y) and size. A mode
// change never switches the display mode: full screen is a borderless window
// over the top left of the desktop. Null is ignored.
void SetWindowStyle(WindowHandle window, WindowStyle style, int32_t x, int32_t y, int32_t width, int32_t height);
// True when a Shift key is down: while a message is dispatched, as it was
// when that message was queued, the way key states follow the message queue.
bool IsShiftHeld();
// Shows or hides the mouse pointer.
void SetCursorVisible(bool visible);
// The SDL window of a handle, for the graphics layer (an SDL_Window*).
void* NativeWindow(WindowHandle window);
// The window whose SDL window id is `id`, or null.
WindowHandle FindWindowById(uint32_t id);

// Starts SDL's video and event subsystems once per call (reference counted),
// choosing the dummy video driver when no display is to be used. False when
// SDL cannot start them.
bool AcquireVideo();
void ReleaseVideo();

}  // namespace plat
