#pragma once
// The frame profile of a device: what each frame asked of GL, counted from
// one Present to the next, and (when timing is on) the GPU time of each pass
// from GL_TIME_ELAPSED queries. A timer's answer is read at a later Present,
// never in the frame that issued it, so a frame's record is finished one or
// more frames after it was drawn.
//
// A pass is the work sent to one render target between two target switches;
// its name is "back" for the back buffer and "WxH" for a render-target
// texture. A full-screen draw is a draw of pre-transformed vertices (at most
// six) whose rectangle covers every pixel centre of the viewport: the screen
// quads of clears, filters and post effects.
//
// Holder only, as the device's drawing calls are.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Graphics/GfxDevice.h"

namespace gfx {

struct PassStats {
    std::string target;
    uint32_t draws = 0;
    uint32_t clears = 0;
    uint32_t copies = 0;
    double gpu_ms = -1.0;  // -1 while unknown or when timing is off
};

struct FrameStats {
    uint64_t frame = 0;  // 1 for the work before the first Present
    uint32_t draws = 0;
    uint64_t primitives = 0;
    uint32_t fullscreen_draws = 0;
    uint32_t state_calls = 0;    // render, sampler and stage state calls
    uint32_t state_changes = 0;  // those that changed a value
    uint32_t program_switches = 0;
    uint32_t texture_uploads = 0;  // level images sent to GL
    uint64_t texture_bytes = 0;
    uint32_t buffer_uploads = 0;  // vertex and index data sent to GL
    uint64_t buffer_bytes = 0;
    uint64_t static_buffer_bytes = 0;  // of buffers made without USAGE_DYNAMIC
    uint32_t target_switches = 0;  // SetRenderTarget calls
    uint32_t copies = 0;           // StretchRect
    uint32_t clears = 0;
    uint64_t pixels_cleared = 0;
    uint32_t queries_issued = 0;
    uint32_t query_reads_same_frame = 0;  // GetData in the frame that ended the query
    uint32_t query_reads_later = 0;
    uint32_t query_reads_unready = 0;  // of those, answered S_FALSE
    uint32_t read_backs = 0;  // pixels read back to memory (waits for the GPU)
    uint32_t resources_created = 0;  // textures, render targets and buffers made
    double wall_ms = 0.0;     // from the previous Present (or the device's start) to this one
    double uptime_ms = 0.0;   // from the process's start to this frame's Present
    std::vector<PassStats> passes;
};

// Starts or stops the GPU timers of the passes (counting is always on).
void SetFrameTiming(Device* device, bool on);
// Moves the finished records (in frame order) into `out` and returns how many.
// With `wait`, the records still waiting for their timers are finished too,
// waiting for GL when needed (for the end of a run).
size_t TakeFrameStats(Device* device, std::vector<FrameStats>& out, bool wait = false);
// The counts of the frame in progress (its passes so far, without times).
FrameStats CurrentFrameStats(Device* device);

// The draws of one frame into the back buffer as the rasteriser sees them:
// every triangle's clip-space corners with their first colour and first
// texture coordinates, the stage-0 texture as RGBA rows (shared between draws
// by index) and the blend and depth states. For a yardstick that draws the
// same triangles with one plain GL program.
struct CapturedTexture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
struct CapturedDraw {
    // 12 floats a corner: position x y z w, colour r g b a, texture u v q w.
    std::vector<float> corners;
    int32_t texture = -1;  // index into the capture's textures, -1: none
    bool blend = false, depth_test = false, depth_write = false;
    uint32_t blend_src = 0, blend_dst = 0, blend_op = 0, depth_func = 0;  // GL enums
};
struct FrameCapture {
    uint64_t frame = 0;
    uint32_t width = 0, height = 0;
    std::vector<CapturedTexture> textures;
    std::vector<CapturedDraw> draws;
};
// Arms the capture of frame `frame` (counted as FrameStats::frame); false when
// the device cannot capture.
bool CaptureFrame(Device* device, uint64_t frame);
// The capture, once its frame has been presented.
bool TakeFrameCapture(Device* device, FrameCapture& out);
// A capture as a file and back (false on a bad or short file).
bool WriteFrameCapture(const std::string& path, const FrameCapture& capture);
bool ReadFrameCapture(const std::string& path, FrameCapture& out);

// One line of the profile file: tab-separated, in the order of the header.
std::string FrameStatsHeader();
std::string FrameStatsLine(const FrameStats& stats);

}  // namespace gfx
