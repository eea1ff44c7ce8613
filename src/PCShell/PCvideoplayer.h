#pragma once
// The shell's movie player: plays the logo movies and the loading screens on
// a thread of its own while the main thread goes on with its frames and the
// world loading, and opens the next cinematic ahead of time. While its
// thread plays, the thread holds the graphics device's context (the main
// thread's uploads and screenshots go through the device's deferred path)
// and alone calls VIDEO_Update; Stop joins it and hands the context back.

#include <atomic>
#include <cstdint>
#include <memory>

#include "Platform/Kernel/Kernel.h"

namespace plat {
class FixedClockFollower;
class Movie;
}

class PCVideoPlayer {
public:
    // The player, created on first use. Main thread.
    static PCVideoPlayer* GetInstance();
    // The player when it exists, else null. Either thread.
    static PCVideoPlayer* Existing();
    // Stops the player and frees it (shutdown).
    static void Destroy();

    // "Video\\" followed by the name, read into memory first with preload;
    // null when it cannot be opened.
    static std::unique_ptr<plat::Movie> OpenBink(const char* name, bool preload);
    // Start-up: opens "qarlogo.int" and "qar_out.int" with preloading.
    void OpenLogos();
    // The next movie by kind (0 "Vis_%03d.int", 2 "Intersti\\Inter_%02d.int",
    // others "Cine_%03d.int").
    void SetMovie(int32_t kind, int32_t number);
    // Opens the next movie (without preloading) into the next movie handle.
    void OpenNextMovie();
    // The next movie handle, which the player gives up.
    plat::Movie* TakeMovieHandle();
    // A loading screen starts: the logo the first time, else the looping
    // "loading.int"; the player's thread starts.
    void StartLoadingScreen();
    // Ends the thread's playback (waiting for it); nothing when not running.
    void Stop();

    // The thread's playback is active: the frame step leaves VIDEO_Update to it.
    bool IsRunning() const { return running_.load(); }
    bool IsLogoPlaying() const { return logo_playing_.load(); }
    bool IsLoadingMode() const { return loading_mode_; }
    bool HasNextMovie() const { return next_movie_set_.load(); }
    void ClearNextMovie() { next_movie_set_ = false; }
    const char* NextMovieName() const { return next_name_; }
    // Stack of the player's thread: room for the decoders.
    static constexpr size_t kStackSize = 1024 * 1024;

private:
    PCVideoPlayer() = default;
    static void ThreadProc(void* self);
    void ThreadLoop();
    // Between updates: the thread's next turn of the fixed clock, else a
    // sleep of that many milliseconds (none for 0).
    void Pace(uint32_t ms);

    plat::Thread thread_;
    std::atomic<bool> stop_request_{false};
    bool first_start_ = true;
    bool loading_mode_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> logo_playing_{false};
    std::atomic<bool> next_movie_set_{false};
    char next_name_[64] = {};
    std::unique_ptr<plat::Movie> logo_, out_, next_;
    // With the fixed clock the thread plays only in its turns, and Stop moves
    // the clock until the thread is done.
    std::unique_ptr<plat::FixedClockFollower> clock_;
    bool follows_clock_ = false;
    std::atomic<bool> thread_done_{false};
};

// The frame step's question: the player's thread plays.
bool PCVideoPlayer_IsThreadRunning();
