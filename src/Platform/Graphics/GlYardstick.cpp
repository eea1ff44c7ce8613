/*
 * Issues a fixed pattern of small quads straight to GL, as a baseline for draw-call cost.
 * GlPlainPass owns the program, buffer and target, while State adds a uniform location and a
 * cursor into the vertex ring. Run streams each quad at the cursor, changes a few states, draws,
 * and ends with the read-back.
 */
#include "Platform/Graphics/GlYardstick.h"

#include "Platform/Graphics/GlPlainPass.h"

namespace gfx {

namespace {

// 20 bytes with the colour at offset 16, which State passes to the pass along with 4 position
// floats.
struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
};

// Holds 682 whole quads (4092 vertices); the next would need 4098, so it orphans the buffer and
// starts again at 0.
constexpr uint32_t kRing = 4096;  // vertices

// Maps pixel coordinates to clip space with y downwards. The added half cancels the -0.5 in Run's
// corners, so x = -0.5 lands exactly on -1.
const char kVertex[] =
    "#version 330 core\n"
    "layout(location = 0) in vec4 pos;\n"
    "layout(location = 1) in vec4 col;\n"
    "uniform vec2 size;\n"
    "out vec4 c;\n"
    "void main() {\n"
    "  c = col;\n"
    "  gl_Position = vec4((pos.x + 0.5) * 2.0 / size.x - 1.0, 1.0 - (pos.y + 0.5) * 2.0 / size.y, pos.z, 1.0);\n"
    "}\n";
const char kFragment[] =
    "#version 330 core\n"
    "in vec4 c;\n"
    "uniform vec4 factor;\n"
    "out vec4 o;\n"
    "void main() { o = c * factor; }\n";

}  // namespace

struct GlYardstick::State {
    GlPlainPass pass;
    GLint factor = -1;
    uint32_t cursor = 0;
    State(uint32_t width, uint32_t height) : pass(width, height, kVertex, kFragment, sizeof(Vertex), kRing, 4, 16) {}
};

GlYardstick::GlYardstick(uint32_t width, uint32_t height) : s_(std::make_unique<State>(width, height)) {
    State& s = *s_;
    s.factor = glGetUniformLocation(s.pass.program, "factor");
    // glUniform2f acts on the program in use, so this must come first.
    glUseProgram(s.pass.program);
    glUniform2f(glGetUniformLocation(s.pass.program, "size"), static_cast<float>(width), static_cast<float>(height));
    glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

GlYardstick::~GlYardstick() = default;

void GlYardstick::Run(uint32_t count) {
    State& s = *s_;
    s.pass.Begin();
    s.cursor = 0;
    for (uint32_t i = 0; i < count; ++i) {
        float x0 = static_cast<float>(i % 8) * 8.0f - 0.5f, y0 = static_cast<float>((i / 8) % 8) * 8.0f - 0.5f;
        float x1 = x0 + 8.0f, y1 = y0 + 8.0f, z = static_cast<float>(i % 7) / 8.0f;
        // Alpha is fixed at 0x80, so the draws with blending on really mix; the low 24 bits vary
        // with i.
        uint32_t c = 0x80000000u | (i * 2654435761u >> 8);
        const Vertex v[6] = {{x0, y0, z, 1, c}, {x1, y0, z, 1, c}, {x1, y1, z, 1, c},
                             {x0, y0, z, 1, c}, {x1, y1, z, 1, c}, {x0, y1, z, 1, c}};
        if (s.cursor + 6 > kRing) {
            s.pass.Orphan();
            s.cursor = 0;
        }
        glBufferSubData(GL_ARRAY_BUFFER, s.cursor * sizeof(Vertex), sizeof v, v);
        if (i & 1) glEnable(GL_BLEND); else glDisable(GL_BLEND);
        glDepthFunc(i & 2 ? GL_ALWAYS : GL_LEQUAL);
        float f = static_cast<float>(i & 3) / 3.0f;
        glUniform4f(s.factor, f, 1.0f, 1.0f, 1.0f);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(s.cursor), 6);
        s.cursor += 6;
    }
    s.pass.End();
}

}  // namespace gfx
