#pragma once
// The renderer benchmark's yardstick: the element vertices that the
// renderer's element drawing writes (36 bytes: position, normal, colour,
// texture coordinates), drawn straight to GL with the fewest calls that do
// the same work: one ring of the renderer's size, one upload and one draw an
// element, a transform and the vertex colour. It draws with the GL context
// current on the calling thread (the device's, taken by the benchmark), into
// a framebuffer of its own.

#include <cstdint>
#include <memory>

namespace gfx {

class GlElementYardstick {
public:
    GlElementYardstick(uint32_t width, uint32_t height);
    ~GlElementYardstick();
    // Draws `elements` runs of `vertices_per_element` vertices (a triangle
    // list each) from `vertices`, transformed by the row-vector matrix
    // `matrix` (16 floats), then reads the target back to wait for the work.
    void Run(const void* vertices, uint32_t elements, uint32_t vertices_per_element, const float* matrix);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace gfx
