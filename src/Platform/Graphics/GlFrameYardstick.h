#pragma once
// The frame benchmark's yardstick: the triangles of a captured frame drawn
// with one plain GL program (clip-space corners, a colour and at most one
// texture), each draw with its captured blend and depth states, into an
// offscreen target of the frame's size, then read back so that the work is
// waited for. It draws with the GL context current on the calling thread
// (a device's, taken by the benchmark), whose clip conventions the capture
// was made in.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Graphics/FrameStats.h"

namespace gfx {

class GlFrameYardstick {
public:
    explicit GlFrameYardstick(const FrameCapture& capture);
    ~GlFrameYardstick();
    GlFrameYardstick(const GlFrameYardstick&) = delete;
    GlFrameYardstick& operator=(const GlFrameYardstick&) = delete;

    // One frame: clear, every draw, read-back.
    void Run();
    uint64_t Triangles() const;
    // The last frame's pixels (BGRA rows, row 0 at the bottom).
    const std::string& Pixels() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace gfx
