/*
 * Plays movies inside the game's own frame loop, decoding each picture into a texture that is
 * drawn as one quad. VIDEO_Play only records a name and flags; VIDEO_Update later opens the movie,
 * then decodes, presents and ends it. The state they share is g_video, whose atomic flags carry
 * requests to the update, while VIDEO_gb_MoviePlaying tells the rest of the game that a movie is
 * on. The update pauses the sounds before loading and game time after a successful load, and
 * EndMovie resumes both.
 */
#include "PCShell/PCvideo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PClog.h"
#include "PCShell/PCmain.h"
#include "PCShell/PCtimer.h"
#include "PCShell/PCvideoplayer.h"
#include "Platform/Movie/Movie.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCRender.h"

// Goes to 1 with the request, before the movie is open, and back to 0 when it ends or fails to
// load.
std::atomic<uint32_t> VIDEO_gb_MoviePlaying{0};

namespace {

constexpr uint32_t kMaxTextureSide = 4096;
constexpr uint32_t kLoopSound = 0xE0005;
// Seconds of engine time after the load during which the skip buttons are ignored, so a button
// still held from before does not end the movie at once.
constexpr float kSkipDelay = 1.0f;

// A pre-transformed quad corner: position with 1/w, colour, one texture pair.
struct QuadVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
// The size is also the stream stride: 16 bytes of position, 4 of colour and 8 of texture pair.
// Padding would shift the fields that FVF_SCREEN describes.
static_assert(sizeof(QuadVertex) == 28);

// Owns the movie and the references to the three device objects, which go through ReleaseAs.
struct VideoState {
    std::unique_ptr<plat::Movie> movie;
    gfx::Texture* texture = nullptr;
    gfx::VertexBuffer* quad = nullptr;
    gfx::IndexBuffer* indices = nullptr;
    uint32_t texture_width = 0, texture_height = 0;
    // The share of the texture that the picture fills; the quad's texture pairs end there.
    float u_scale = 1.0f, v_scale = 1.0f;
    float corners[4][2] = {};
    char name[64] = {};
    uint32_t track = 0;
    int32_t volume = plat::kMovieFullVolume;
    float start_time = 0.0f;
    // Flags the window (pause), the player and the frame step read: atomics.
    std::atomic<bool> load_request{false};
    // VIDEO_Close raises it itself, which is how VIDEO_Update learns that the movie was closed
    // from elsewhere.
    std::atomic<bool> stop_request{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> loop{false};
    std::atomic<bool> skippable{false};
    // Spares one load its black frame; VIDEO_Load lowers it again.
    std::atomic<bool> preopened{false};
    std::atomic<bool> redraw{false};
    // A picture was decoded since the last present.
    bool fresh = false;
    // The movie's damage is logged once.
    bool damage_logged = false;
};

VideoState g_video;

gfx::Device* Device() { return g_PCRender.GetDevice(); }

void Release(gfx::Object*& object) {
    if (object) object->Release();
    object = nullptr;
}
// A reference to an Object pointer cannot bind to a pointer of a derived type, so a copy is
// released and the caller's pointer is nulled here.
template <typename T>
void ReleaseAs(T*& object) {
    gfx::Object* o = object;
    Release(o);
    object = nullptr;
}

// The smallest power of two strictly greater than the side; 4096 and above
// keep their size.
uint32_t TextureSide(uint32_t side) {
    if (side >= kMaxTextureSide) return side;
    // 640 gives 1024, and 512 also gives 1024, since the result must be greater than the side.
    uint32_t p = 1;
    while (p <= side) p <<= 1;
    return p;
}

// Ends the scene, clears to black, presents, clears and begins anew.
void BlackFrame() {
    gfx::Device* d = Device();
    if (!d) return;
    // Callers are inside a scene and get a new one back. The second clear is needed because the
    // contents of the back buffer are not dependable after a present.
    d->EndScene();
    d->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    d->Present();
    d->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    d->BeginScene();
}

void EndMovie(bool close) {
    VIDEO_gb_MoviePlaying = 0;
    if (close) VIDEO_Close();
    // Comes after VIDEO_Close, which raises the flag; left up, it would stop the next pass as
    // well.
    g_video.stop_request = false;
    RUXA_ResumeAllSoundsWithFade(1.0f, 0);
    g_video.start_time = TIM_gf_CurrentTime;
    AI_EvalFunc_TIMEResume_C();
}

}  // namespace

int32_t VIDEO_Play(const char* name, int32_t skippable, int32_t loop) {
    // A null name becomes empty, and a name longer than 63 characters is cut.
    std::snprintf(g_video.name, sizeof g_video.name, "%s", name ? name : "");
    // A looping movie does not end by itself, so it can be skipped whatever the caller asked.
    g_video.skippable = skippable != 0 || loop != 0;
    g_video.loop = loop != 0;
    g_video.stop_request = false;
    // Raised after the name and the other flags, which VIDEO_Update uses once it sees the request.
    // The 1 returned means requested, not opened.
    g_video.load_request = true;
    VIDEO_gb_MoviePlaying = 1;
    return 1;
}

bool VIDEO_IsMovieRequested() { return g_video.load_request; }

const char* VIDEO_RequestedName() { return g_video.name; }

// Builds the file name from the number: 7 gives "Vis_007.int", "Cine_007.int" or
// "Intersti\Inter_07.int". An unknown kind returns 0 and requests nothing.
int32_t VIDEO_PlayByType(int32_t kind, int32_t number, int32_t skippable, int32_t loop) {
    char name[64];
    switch (kind) {
        case VIDEO_C_Vision: std::snprintf(name, sizeof name, "Vis_%03d.int", number); break;
        case VIDEO_C_Cinematic: std::snprintf(name, sizeof name, "Cine_%03d.int", number); break;
        case VIDEO_C_Interstitial: std::snprintf(name, sizeof name, "Intersti\\Inter_%02d.int", number); break;
        default: return 0;
    }
    return VIDEO_Play(name, skippable, loop);
}

void VIDEO_SetLoop(int32_t loop) { g_video.loop = loop != 0; }

// Takes ownership and destroys the movie held before. VIDEO_Load then opens no file and leaves
// this movie's sound track as it is.
void VIDEO_SetMovieHandle(plat::Movie* movie) { g_video.movie.reset(movie); }

plat::Movie* VIDEO_GetMovieHandle() { return g_video.movie.get(); }

void VIDEO_UsePreopenedHandle() { g_video.preopened = true; }

void VIDEO_Pause() { g_video.paused = true; }

void VIDEO_Resume() { g_video.paused = false; }

// Without an open movie there is nothing to lay out yet, so the flag leaves the work to
// VIDEO_Present.
void VIDEO_RequestDraw() {
    if (VIDEO_gb_MoviePlaying && g_video.movie) VIDEO_DrawFrame();
    else g_video.redraw = true;
}

// The tracks are in another order than the languages, and a language not listed gets track 0.
uint32_t VIDEO_TrackOfLanguage(int language) {
    switch (language) {
        case 1: return 1;  // French
        case 2: return 4;  // German
        case 3: return 2;  // Spanish
        case 4: return 3;  // Italian
        default: return 0;
    }
}

bool VIDEO_Load() {
    char path[80];
    std::snprintf(path, sizeof path, "%s%s", PC_gac_MoviePrefix, g_video.name);
    const PCLocalSettings* local = PC_GetLocalSettings();
    const uint32_t language_track = VIDEO_TrackOfLanguage(local ? local->GetLanguage() : 0);
    const GameSettingsMgr* settings = PC_GetGameSettings();
    // Without settings the movie plays at full volume.
    g_video.volume = static_cast<int32_t>((settings ? settings->GetVolume(0) : 1.0f) * plat::kMovieFullVolume);
    g_video.damage_logged = false;
    if (!g_video.movie) {
        std::string problem;
        g_video.movie = plat::Movie::Open(path, 0, &problem);
        if (!g_video.movie) {
            // A missing movie is not played, quietly; one that is there but
            // cannot be played is named.
            if (!problem.empty()) {
                PC_LogPrintf("[Error] VIDEO_Load() - Skipped the movie '%s': %s\n", path, problem.c_str());
            }
            return false;
        }
        // A movie with a single track has it at 0, whatever the language.
        g_video.track = g_video.movie->SoundTracks() > 1 ? language_track : 0;
        g_video.movie->SetSoundTrack(g_video.track);
    }
    plat::Movie& m = *g_video.movie;
    // The movie's sound plays beside the game's on the sound renderer's device.
    m.SetSoundDevice(SND_fn_pGetDirectSound());
    // Set on every track, and on track 0 even when the movie reports none.
    for (uint32_t t = 0; t < std::max(1u, m.SoundTracks()); ++t) m.SetVolume(t, g_video.volume);

    ReleaseAs(g_video.texture);
    const bool any_size = settings && (settings->m.ul_Capabilities & GSM_CAP_NON_POW2);
    g_video.texture_width = any_size ? m.Width() : TextureSide(m.Width());
    g_video.texture_height = any_size ? m.Height() : TextureSide(m.Height());
    // Without the capability a 640 x 480 movie gets a 1024 x 512 texture, and the scales are 0.625
    // and 0.9375.
    g_video.u_scale = static_cast<float>(m.Width()) / static_cast<float>(g_video.texture_width);
    g_video.v_scale = static_cast<float>(m.Height()) / static_cast<float>(g_video.texture_height);
    gfx::Device* d = Device();
    if (!d || d->CreateTexture(g_video.texture_width, g_video.texture_height, 1, 0, gfx::FMT_A8R8G8B8,
                               gfx::POOL_MANAGED, &g_video.texture) != gfx::S_OK) {
        g_video.texture = nullptr;
        // The movie is dropped too, since a leftover handle would make the next VIDEO_Load play it
        // instead of opening the requested name.
        g_video.movie.reset();
        PC_DebugPrintf("VIDEO_Load(): Unable to create textures\n");
        return false;
    }
    if (!g_video.preopened) BlackFrame();
    g_video.preopened = false;
    // Lays out the quad only; the first picture comes with VIDEO_DecodeFrame.
    VIDEO_DrawFrame();
    return true;
}

// The device holds what it has bound, and each of those holds the device:
// the movie's quad, indices and texture are unbound before they are released.
static void UnbindMovie() {
    if (gfx::Device* d = Device()) {
        d->SetPixelShader(nullptr);
        d->SetTexture(0, nullptr);
        d->SetStreamSource(0, nullptr, 0, 0);
        d->SetIndices(nullptr);
    }
}

void VIDEO_Close() {
    // Raised even when no movie is open, as the early return comes later.
    g_video.stop_request = true;
    PCVideoPlayer* player = PCVideoPlayer::Existing();
    if (LOA_gb_DynamicLoading && WOR_gpst_Loader && !(player && player->HasNextMovie()))
        WOR_gpst_Loader->b_LoadingEnabled = 1;
    // The loader is switched back on above even when there is nothing to close.
    if (!g_video.movie) return;
    PCRender_RestoreBackBuffer();
    UnbindMovie();
    g_video.movie.reset();
    ReleaseAs(g_video.texture);
    ReleaseAs(g_video.quad);
    ReleaseAs(g_video.indices);
    // VIDEO_Present sets blend states straight on the device, so what g_BlendState remembers may
    // no longer hold.
    g_BlendState.Invalidate();
    if (player) player->ClearNextMovie();
}

// False means that nothing is open or the last frame has passed. True does not promise a new
// picture; `fresh` tells that.
bool VIDEO_DecodeFrame() {
    plat::Movie* m = g_video.movie.get();
    if (!m) return false;
    if (!g_video.loop && m->LastFrame() >= m->FrameCount()) return false;
    // The next frame is not due, or the game or movie is paused: the movie goes on playing, but
    // nothing new is shown or counted.
    if (m->Wait() || g_video.paused || ENG_gb_Paused) return true;
    m->DoFrame();
    if (m->EndedEarly() && !g_video.damage_logged) {
        g_video.damage_logged = true;
        PC_LogPrintf("[Error] VIDEO_DecodeFrame() - The movie '%s' is damaged: it ended at frame %u\n", g_video.name,
                     m->LastFrame());
    }
    if (g_video.texture) {
        gfx::LockedRect lr;
        if (g_video.texture->LockRect(0, lr, nullptr, 0) == gfx::S_OK) {
            // The row count is limited to the texture's height, and the row length is the pitch
            // the lock reported, which can exceed the picture's width.
            m->CopyToBuffer(lr.bits, static_cast<uint32_t>(lr.pitch), std::min(m->Height(), g_video.texture_height));
            g_video.texture->UnlockRect(0);
        }
    }
    // Moves on even when the texture could not be locked, so the movie keeps its pace and only
    // that picture is lost.
    m->NextFrame();
    g_video.fresh = true;
    return true;
}

// Computes the quad and fills its buffers; the draw call itself is in VIDEO_Present.
void VIDEO_DrawFrame() {
    g_video.redraw = false;
    plat::Movie* m = g_video.movie.get();
    gfx::Device* d = Device();
    if (!m || !d) return;
    const float w = static_cast<float>(PCGraphics_GetScreenWidth());
    const float h = static_cast<float>(PCGraphics_GetScreenHeight());
    // The border the movie would have on a 640 x 480 screen, kept on any screen.
    const int32_t left = (640 - static_cast<int32_t>(m->Width())) / 2;
    // A 640 x 352 movie has borders of 0 and 64 pixels, so on a 1024 x 768 screen the quad covers
    // the full width and runs from y 64 to 704.
    const int32_t top = (480 - static_cast<int32_t>(m->Height())) / 2;
    const float l = static_cast<float>(left), t = static_cast<float>(top);
    const float r = w - l, b = h - t;
    const float u = g_video.u_scale, v = g_video.v_scale;
    // Clockwise from the top left, the order that the two triangles below count on.
    const QuadVertex quad[4] = {{l, t, 0, 1, 0, 0, 0}, {r, t, 0, 1, 0, u, 0}, {r, b, 0, 1, 0, u, v},
                                {l, b, 0, 1, 0, 0, v}};
    // A copy for VIDEO_GetInfo; drawing uses the vertex buffer.
    for (int i = 0; i < 4; ++i) {
        g_video.corners[i][0] = quad[i].x;
        g_video.corners[i][1] = quad[i].y;
    }
    if (!g_video.quad &&
        d->CreateVertexBuffer(sizeof quad, gfx::USAGE_WRITEONLY, gfx::FVF_SCREEN, gfx::POOL_MANAGED, &g_video.quad) !=
            gfx::S_OK) {
        g_video.quad = nullptr;
        return;
    }
    void* p = nullptr;
    // Rewritten on each call, because the corners depend on the screen size and the movie.
    if (g_video.quad->Lock(0, 0, &p, 0) == gfx::S_OK) {
        std::memcpy(p, quad, sizeof quad);
        g_video.quad->Unlock();
    }
    // The indices do not change, so they are filled only when the buffer is made: six of two
    // bytes.
    if (!g_video.indices &&
        d->CreateIndexBuffer(12, gfx::USAGE_WRITEONLY, gfx::FMT_INDEX16, gfx::POOL_MANAGED, &g_video.indices) ==
            gfx::S_OK) {
        const uint16_t two_triangles[6] = {0, 1, 2, 0, 2, 3};
        if (g_video.indices->Lock(0, 0, &p, 0) == gfx::S_OK) {
            std::memcpy(p, two_triangles, sizeof two_triangles);
            g_video.indices->Unlock();
        }
    }
}

// Expects an open scene and leaves a new one open.
void VIDEO_Present() {
    gfx::Device* d = Device();
    if (!d) return;
    if (PCRender_CheckDeviceLost()) {
        BlackFrame();
    } else if (g_video.redraw) {
        VIDEO_DrawFrame();
    }
    // If one of the three is missing, the scene is still ended and presented, without the quad.
    if (g_video.quad && g_video.indices && g_video.texture) {
        d->SetFVF(gfx::FVF_SCREEN);
        d->SetVertexShader(nullptr);
        d->SetPixelShader(nullptr);
        // The states are set anew on each present, so the quad does not depend on what was drawn
        // before: no depth test, no blending, no culling.
        d->SetRenderState(gfx::RS_ZENABLE, 0);
        d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
        d->SetRenderState(gfx::RS_ALPHATESTENABLE, 0);
        d->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
        d->SetSamplerState(0, gfx::SAMP_MAGFILTER, gfx::TEXF_LINEAR);
        d->SetSamplerState(0, gfx::SAMP_MINFILTER, gfx::TEXF_LINEAR);
        d->SetSamplerState(0, gfx::SAMP_MIPFILTER, gfx::TEXF_NONE);
        d->SetTexture(0, g_video.texture);
        // The corners' colour is 0, so colour and alpha are taken from the texture alone;
        // multiplied by it the picture would be black.
        d->SetTextureStageState(0, gfx::TSS_COLOROP, gfx::TOP_SELECTARG1);
        d->SetTextureStageState(0, gfx::TSS_COLORARG1, gfx::TA_TEXTURE);
        d->SetTextureStageState(0, gfx::TSS_ALPHAOP, gfx::TOP_SELECTARG1);
        d->SetTextureStageState(0, gfx::TSS_ALPHAARG1, gfx::TA_TEXTURE);
        d->SetStreamSource(0, g_video.quad, 0, sizeof(QuadVertex));
        d->SetIndices(g_video.indices);
        d->DrawIndexedPrimitive(gfx::PT_TRIANGLELIST, 0, 0, 4, 0, 2);
    }
    d->EndScene();
    d->Present();
    d->BeginScene();
    g_video.fresh = false;
}

void VIDEO_Update() {
    bool ended = false;
    if (g_video.load_request) {
        RUXA_PauseAllSounds();
        // Lowered before the load, so a movie that fails to open is not tried again on the next
        // update.
        g_video.load_request = false;
        if (VIDEO_Load()) {
            g_video.start_time = TIM_gf_CurrentTime;
            // Only a loaded movie pauses game time, which is why the failure branch resumes the
            // sounds alone.
            AI_EvalFunc_TIMEPause_C();
        } else {
            VIDEO_gb_MoviePlaying = 0;
            RUXA_ResumeAllSoundsWithFade(1.0f, 0);
        }
    }
    if (VIDEO_gb_MoviePlaying) {
        // The delay counts from the load, not from VIDEO_Play.
        const bool skip = g_video.skippable && TIM_gf_CurrentTime - g_video.start_time >= kSkipDelay &&
                          (INO_IsButtonDown(0, 0) || INO_IsButtonDown(0, 9));
        if (g_video.stop_request || skip) {
            // A stop request closed the movie already.
            EndMovie(!g_video.stop_request);
            ended = true;
            if (g_video.loop) RUXA_PlaySoundById(nullptr, 2, kLoopSound, 0);
        } else if (VIDEO_DecodeFrame()) {
            // Only a new picture is presented: presents are not paced by the
            // display everywhere (headless), and the same picture again only
            // spins.
            if (g_video.fresh || g_video.redraw) VIDEO_Present();
        } else if (!g_video.loop) {
            // The last frame has passed or nothing is open any more; a looping movie does not come
            // here.
            EndMovie(true);
            ended = true;
        }
    }
    if (!VIDEO_gb_MoviePlaying && ended) {
        // The comparison is exact for "qar_in" and by prefix for the "Vis_" names that
        // VIDEO_PlayByType builds. A failed load leaves `ended` false and so creates no effect
        // either.
        const bool quiet = std::strcmp(g_video.name, "qar_in") == 0 || std::strncmp(g_video.name, "Vis_", 4) == 0;
        if (!quiet) AI_EvalFunc_GFXType25Create_C(nullptr, 0, 0.0f, 0.5f, 0.5f);
    }
}

VIDEO_tdst_Info VIDEO_GetInfo() {
    VIDEO_tdst_Info i{};
    i.texture_width = g_video.texture_width;
    i.texture_height = g_video.texture_height;
    i.u_scale = g_video.u_scale;
    i.v_scale = g_video.v_scale;
    std::memcpy(i.quad, g_video.corners, sizeof i.quad);
    i.track = g_video.track;
    i.volume = g_video.volume;
    i.name = g_video.name;
    i.loop = g_video.loop;
    i.skippable = g_video.skippable;
    i.stop_request = g_video.stop_request;
    i.paused = g_video.paused;
    i.redraw = g_video.redraw;
    return i;
}

// Drops the movie, its device objects and the requests without resuming sounds or game time and
// without touching the loader, unlike the normal end. The texture sizes and scales stay until the
// next load sets them.
void VIDEO_Reset() {
    // Comes before the releases, while the device may still hold the movie's buffers and texture.
    if (g_video.movie) UnbindMovie();
    g_video.movie.reset();
    ReleaseAs(g_video.texture);
    ReleaseAs(g_video.quad);
    ReleaseAs(g_video.indices);
    g_video.load_request = g_video.stop_request = g_video.paused = false;
    g_video.loop = g_video.skippable = g_video.preopened = g_video.redraw = false;
    g_video.fresh = false;
    g_video.name[0] = 0;
    VIDEO_gb_MoviePlaying = 0;
}
