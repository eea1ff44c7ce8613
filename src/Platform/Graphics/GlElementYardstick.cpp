#include "Platform/Graphics/GlElementYardstick.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <vector>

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

GLuint Compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

}  // namespace

struct GlElementYardstick::State {
    GLuint program = 0, vao = 0, vbo = 0, fbo = 0, tex = 0, depth = 0;
    GLint matrix = -1;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

GlElementYardstick::GlElementYardstick(uint32_t width, uint32_t height) : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.width = width;
    s.height = height;
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    s.program = glCreateProgram();
    glAttachShader(s.program, vs);
    glAttachShader(s.program, fs);
    glLinkProgram(s.program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    s.matrix = glGetUniformLocation(s.program, "m");
    glGenVertexArrays(1, &s.vao);
    glBindVertexArray(s.vao);
    glGenBuffers(1, &s.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, kRing * kStride, nullptr, GL_STREAM_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, nullptr);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, kStride, reinterpret_cast<void*>(24));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glGenTextures(1, &s.tex);
    glBindTexture(GL_TEXTURE_2D, s.tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &s.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glGenFramebuffers(1, &s.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depth);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    s.pixels.resize(static_cast<size_t>(width) * height * 4);
}

GlElementYardstick::~GlElementYardstick() {
    State& s = *s_;
    glDeleteFramebuffers(1, &s.fbo);
    glDeleteRenderbuffers(1, &s.depth);
    glDeleteTextures(1, &s.tex);
    glDeleteBuffers(1, &s.vbo);
    glDeleteVertexArrays(1, &s.vao);
    glDeleteProgram(s.program);
}

void GlElementYardstick::Run(const void* vertices, uint32_t elements, uint32_t per_element, const float* matrix) {
    State& s = *s_;
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glBindVertexArray(s.vao);
    glUseProgram(s.program);
    // The rows uploaded as GL's columns: `m * v` is then the row vector
    // times the matrix.
    glUniformMatrix4fv(s.matrix, 1, GL_FALSE, matrix);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const auto* p = static_cast<const uint8_t*>(vertices);
    uint32_t cursor = kRing;  // the first element orphans the ring
    for (uint32_t e = 0; e < elements; ++e, p += static_cast<size_t>(per_element) * kStride) {
        if (cursor + per_element > kRing) {
            glBufferData(GL_ARRAY_BUFFER, kRing * kStride, nullptr, GL_STREAM_DRAW);
            cursor = 0;
        }
        glBufferSubData(GL_ARRAY_BUFFER, cursor * kStride, per_element * kStride, p);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(cursor), static_cast<GLsizei>(per_element));
        cursor += per_element;
    }
    glReadPixels(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height), GL_BGRA, GL_UNSIGNED_BYTE,
                 s.pixels.data());
}

}  // namespace gfx
