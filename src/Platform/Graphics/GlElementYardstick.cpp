/*
 * Streams runs of vertices through one GL buffer and draws each run with its own call, using a
 * shader that only transforms positions and passes the colour on. The constructor builds the pass
 * and sets GL state that Run relies on, so both need the same context current. Run does its
 * uploads and draws between the pass's Begin and End.
 */
#include "Platform/Graphics/GlElementYardstick.h"

#include "Platform/Graphics/GlPlainPass.h"

namespace gfx {

namespace {

constexpr uint32_t kStride = 36;
constexpr uint32_t kRing = 45000;  // vertices, as the renderer's element ring

const char kVertex[] =
    "#version 330 core\n"
    "layout(location = 0) in vec3 pos;\n"
    "layout(location = 1) in vec4 col;\n"
    "uniform mat4 m;\n"
    "out vec4 c;\n"
    "void main() {\n"
    "  c = col;\n"
    "  gl_Position = m * vec4(pos, 1.0);\n"
    "}\n";
const char kFragment[] =
    "#version 330 core\n"
    "in vec4 c;\n"
    "out vec4 o;\n"
    "void main() { o = c; }\n";

}  // namespace

struct GlElementYardstick::State {
    GlPlainPass pass;
    GLint matrix = -1;
    State(uint32_t width, uint32_t height) : pass(width, height, kVertex, kFragment, kStride, kRing, 3, 24) {}
};

GlElementYardstick::GlElementYardstick(uint32_t width, uint32_t height)
    : s_(std::make_unique<State>(width, height)) {
    // A uniform's location is fixed once the program is linked, so one lookup serves every Run.
    s_->matrix = glGetUniformLocation(s_->pass.program, "m");
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

GlElementYardstick::~GlElementYardstick() = default;

void GlElementYardstick::Run(const void* vertices, uint32_t elements, uint32_t per_element, const float* matrix) {
    State& s = *s_;
    s.pass.Begin();
    // The rows uploaded as GL's columns: `m * v` is then the row vector
    // times the matrix.
    glUniformMatrix4fv(s.matrix, 1, GL_FALSE, matrix);
    const auto* p = static_cast<const uint8_t*>(vertices);
    uint32_t cursor = kRing;  // the first element orphans the ring
    for (uint32_t e = 0; e < elements; ++e, p += static_cast<size_t>(per_element) * kStride) {
        // An element is not split across the ring's end. At 6 vertices each, 7500 elements fill it
        // exactly and the next one orphans it.
        if (cursor + per_element > kRing) {
            s.pass.Orphan();
            cursor = 0;
        }
        // The cursor counts vertices, so the upload scales it to bytes while the draw takes it as
        // is.
        glBufferSubData(GL_ARRAY_BUFFER, cursor * kStride, per_element * kStride, p);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(cursor), static_cast<GLsizei>(per_element));
        cursor += per_element;
    }
    s.pass.End();
}

}  // namespace gfx
