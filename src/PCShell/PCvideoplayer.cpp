#include "PCShell/PCvideoplayer.h"

#include <cstdio>
#include <string>

#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "PCShell/PClog.h"
#include "PCShell/PCmain.h"
#include "PCShell/PCtimer.h"
#include "PCShell/PCvideo.h"
#include "Platform/Kernel/FixedClock.h"
#include "Platform/Movie/Movie.h"
#include "Source/PCGraphics/PCRender.h"

namespace {

// Bink's own flag for a movie opened with its sound track chosen.
constexpr uint32_t kOpenFlags = 0x4000;

PCVideoPlayer* g_player = nullptr;

void ReleaseContext() {
    if (gfx::Device* d = g_PCRender.GetDevice(); d && d->HoldsContext()) d->ReleaseContext();
}
void AcquireContext() {
    if (gfx::Device* d = g_PCRender.GetDevice(); d && !d->HoldsContext()) d->AcquireContext();
}

}  // namespace

PCVideoPlayer* PCVideoPlayer::GetInstance() {
    if (!g_player) g_player = new PCVideoPlayer;
    return g_player;
}

PCVideoPlayer* PCVideoPlayer::Existing() { return g_player; }

void PCVideoPlayer::Destroy() {
    if (!g_player) return;
    g_player->Stop();
    delete g_player;
    g_player = nullptr;
}

std::unique_ptr<plat::Movie> PCVideoPlayer::OpenBink(const char* name, bool preload) {
    char path[96];
    std::snprintf(path, sizeof path, "%s%s", PC_gac_MoviePrefix, name);
    std::string problem;
    auto movie = plat::Movie::Open(path, kOpenFlags | (preload ? plat::kMoviePreload : 0), &problem);
    // A missing movie is not played, quietly; one that is there but cannot be
    // played is named.
    if (!movie && !problem.empty()) {
        PC_LogPrintf("[Error] PCVideoPlayer::OpenBink() - Skipped the movie '%s': %s\n", path, problem.c_str());
    }
    return movie;
}

void PCVideoPlayer::OpenLogos() {
    logo_ = OpenBink("qarlogo.int", true);
    out_ = OpenBink("qar_out.int", true);
}

void PCVideoPlayer::SetMovie(int32_t kind, int32_t number) {
    if (kind == VIDEO_C_Vision) std::snprintf(next_name_, sizeof next_name_, "Vis_%03d.int", number);
    else if (kind == VIDEO_C_Interstitial) std::snprintf(next_name_, sizeof next_name_, "Intersti\\Inter_%02d.int", number);
    else std::snprintf(next_name_, sizeof next_name_, "Cine_%03d.int", number);
    next_movie_set_ = true;
}

void PCVideoPlayer::OpenNextMovie() { next_ = OpenBink(next_name_, false); }

plat::Movie* PCVideoPlayer::TakeMovieHandle() { return next_.release(); }

void PCVideoPlayer::StartLoadingScreen() {
    if (running_) return;
    running_ = true;
    if (first_start_) {
        VIDEO_SetMovieHandle(logo_.release());
        VIDEO_UsePreopenedHandle();
        VIDEO_Play("qarlogo.int", 0, 0);
        first_start_ = false;
        logo_playing_ = true;
    } else {
        loading_mode_ = true;
        first_start_ = false;
        VIDEO_SetMovieHandle(OpenBink("loading.int", true).release());
        VIDEO_Play("loading.int", 0, 1);
        VIDEO_Update();
        // Only a cinematic named for the coming world is opened ahead: with
        // none named there is no file to open.
        if (next_movie_set_) OpenNextMovie();
    }
    stop_request_ = false;
    thread_done_ = false;
    // Made here, not on the thread, so that its first turn is the next step
    // whenever the thread happens to start.
    clock_ = std::make_unique<plat::FixedClockFollower>();
    follows_clock_ = clock_->Active();
    ReleaseContext();
    if (!thread_.Start(ThreadProc, this, kStackSize, plat::ThreadPriority::Normal)) {
        clock_.reset();
        follows_clock_ = false;
        AcquireContext();
        running_ = false;
    }
}

void PCVideoPlayer::Stop() {
    if (!running_) return;
    stop_request_ = true;
    // The thread plays on only as time passes, and only this thread moves it.
    while (follows_clock_ && !thread_done_) PCTimer_PassFixedStep();
    thread_.Join();
    follows_clock_ = false;
    AcquireContext();
    if (loading_mode_) {
        VIDEO_Close();
        VIDEO_Update();
    } else {
        loading_mode_ = true;
    }
    running_ = false;
}

void PCVideoPlayer::ThreadProc(void* self) {
    auto* player = static_cast<PCVideoPlayer*>(self);
    AcquireContext();
    player->ThreadLoop();
    ReleaseContext();
    // Done before the follower leaves: the step that sees it leave sees this.
    player->thread_done_ = true;
    player->clock_.reset();
}

void PCVideoPlayer::Pace(uint32_t ms) {
    if (clock_ && clock_->Idle()) return;
    if (ms) plat::SleepMs(ms);
}

void PCVideoPlayer::ThreadLoop() {
    if (clock_) clock_->Idle();  // the first turn
    while (!stop_request_) {
        if (running_) VIDEO_Update();
        Pace(loading_mode_ ? 20 : 1);
    }
    if (next_movie_set_ && WOR_gpst_Loader) {
        // The world change waits for us: the next world loads in one go.
        WOR_gpst_Loader->b_LoadingEnabled = 0;
        WOR_gpst_Loader->WaitUntilLoaded();
    }
    if (loading_mode_) return;
    VIDEO_SetLoop(0);
    while (VIDEO_gb_MoviePlaying) {
        if (running_) VIDEO_Update();
        Pace(0);
    }
    VIDEO_SetMovieHandle(out_.release());
    logo_playing_ = false;
    VIDEO_UsePreopenedHandle();
    VIDEO_Play("qar_out.int", 0, 0);
    while (VIDEO_gb_MoviePlaying) {
        VIDEO_Update();
        Pace(0);
    }
    running_ = false;
}

bool PCVideoPlayer_IsThreadRunning() {
    const PCVideoPlayer* p = PCVideoPlayer::Existing();
    return p && p->IsRunning();
}
