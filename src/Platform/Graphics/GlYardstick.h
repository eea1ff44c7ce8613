#pragma once
// The device benchmark's yardstick: the same small draws the benchmark sends
// through the device, issued straight to GL with the fewest calls that do
// the same work. It draws with the GL context current on the calling thread
// (the device's, taken by the benchmark), into the framebuffer bound there.

#include <cstdint>
#include <memory>

namespace gfx {

class GlYardstick {
public:
    GlYardstick(uint32_t width, uint32_t height);
    ~GlYardstick();
    // `count` quads of 6 pre-transformed, coloured vertices written into one
    // dynamic buffer (orphaned when it wraps), alternating blending, depth
    // function and a colour factor between draws, as the benchmark's device
    // loop does; then a read-back of the target to wait for the work.
    void Run(uint32_t count);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace gfx
