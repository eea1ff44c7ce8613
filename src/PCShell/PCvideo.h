#pragma once
// The engine's movie module: one movie at a time, full screen. It opens the
// movie through the movie layer, decodes frame after frame into a texture,
// draws the texture on a screen quad and presents it; it handles pause,
// skip and loop, and pauses the sounds and the script time while the movie
// plays. VIDEO_Update runs on the main thread from the frame step, or on the
// movie player's thread while that plays the logos or a loading screen
// (never on both at once: the player's Stop joins its thread first).

#include <atomic>
#include <cstdint>

namespace plat {
class Movie;
}

// A movie plays. Read by the frame step, the player's thread and the window.
extern std::atomic<uint32_t> VIDEO_gb_MoviePlaying;

// Kinds of VIDEO_PlayByType.
enum : int32_t { VIDEO_C_Vision = 0, VIDEO_C_Cinematic = 1, VIDEO_C_Interstitial = 2 };

// Asks for the named movie (below the movie folder); a looping movie is
// always skippable. Returns 1.
int32_t VIDEO_Play(const char* name, int32_t skippable, int32_t loop);
// "Vis_%03d.int", "Cine_%03d.int" or "Intersti\\Inter_%02d.int"; 0 for other kinds.
int32_t VIDEO_PlayByType(int32_t kind, int32_t number, int32_t skippable, int32_t loop);
void VIDEO_SetLoop(int32_t loop);
// The movie to play next, opened already (owned from here on).
void VIDEO_SetMovieHandle(plat::Movie* movie);
plat::Movie* VIDEO_GetMovieHandle();
void VIDEO_UsePreopenedHandle();
// The window went inactive / active again: the picture freezes / goes on.
void VIDEO_Pause();
void VIDEO_Resume();
// Rebuilds the quad at once while a movie plays, else at the next present
// (after a device reset).
void VIDEO_RequestDraw();
// A movie was asked for and has not started yet (screen texts wait for it).
bool VIDEO_IsMovieRequested();
// The name of the movie asked for last ("" before any).
const char* VIDEO_RequestedName();
// The movie driver: opens a requested movie, decodes and presents its next
// frame, ends it when it is skipped, stopped or played out.
void VIDEO_Update();
bool VIDEO_Load();
void VIDEO_Close();
// False when the movie has ended (or none is open).
bool VIDEO_DecodeFrame();
void VIDEO_DrawFrame();
void VIDEO_Present();

// For the player, the tests and the sound: what the module holds.
struct VIDEO_tdst_Info {
    uint32_t texture_width, texture_height;
    float u_scale, v_scale;
    float quad[4][2];  // screen corners: top-left, top-right, bottom-right, bottom-left
    uint32_t track;
    int32_t volume;
    const char* name;
    bool loop, skippable, stop_request, paused, redraw;
};
VIDEO_tdst_Info VIDEO_GetInfo();
// The sound track of a local-settings language (0 English, 1 French,
// 2 German, 3 Spanish, 4 Italian): English 0, French 1, Spanish 2,
// Italian 3, German 4.
uint32_t VIDEO_TrackOfLanguage(int language);
// Releases whatever is open (shutdown and tests): no movie plays afterwards.
void VIDEO_Reset();
