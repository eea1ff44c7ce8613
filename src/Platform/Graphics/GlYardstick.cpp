#include "Platform/Graphics/GlYardstick.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <vector>

namespace gfx {

namespace {

struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
};

constexpr uint32_t kRing = 4096;  // vertices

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

GLuint Compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

}  // namespace

struct GlYardstick::State {
    GLuint program = 0, vao = 0, vbo = 0, fbo = 0, tex = 0, depth = 0;
    GLint factor = -1;
    uint32_t width = 0, height = 0;
    uint32_t cursor = 0;
    std::vector<uint8_t> pixels;
};

GlYardstick::GlYardstick(uint32_t width, uint32_t height) : s_(std::make_unique<State>()) {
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
    s.factor = glGetUniformLocation(s.program, "factor");
    glUseProgram(s.program);
    glUniform2f(glGetUniformLocation(s.program, "size"), static_cast<float>(width), static_cast<float>(height));
    glGenVertexArrays(1, &s.vao);
    glBindVertexArray(s.vao);
    glGenBuffers(1, &s.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, kRing * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(16));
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
    glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    s.pixels.resize(static_cast<size_t>(width) * height * 4);
}

GlYardstick::~GlYardstick() {
    State& s = *s_;
    glDeleteFramebuffers(1, &s.fbo);
    glDeleteRenderbuffers(1, &s.depth);
    glDeleteTextures(1, &s.tex);
    glDeleteBuffers(1, &s.vbo);
    glDeleteVertexArrays(1, &s.vao);
    glDeleteProgram(s.program);
}

void GlYardstick::Run(uint32_t count) {
    State& s = *s_;
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glBindVertexArray(s.vao);
    glUseProgram(s.program);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    s.cursor = 0;
    for (uint32_t i = 0; i < count; ++i) {
        float x0 = static_cast<float>(i % 8) * 8.0f - 0.5f, y0 = static_cast<float>((i / 8) % 8) * 8.0f - 0.5f;
        float x1 = x0 + 8.0f, y1 = y0 + 8.0f, z = static_cast<float>(i % 7) / 8.0f;
        uint32_t c = 0x80000000u | (i * 2654435761u >> 8);
        const Vertex v[6] = {{x0, y0, z, 1, c}, {x1, y0, z, 1, c}, {x1, y1, z, 1, c},
                             {x0, y0, z, 1, c}, {x1, y1, z, 1, c}, {x0, y1, z, 1, c}};
        if (s.cursor + 6 > kRing) {
            glBufferData(GL_ARRAY_BUFFER, kRing * sizeof(Vertex), nullptr, GL_STREAM_DRAW);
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
    glReadPixels(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height), GL_BGRA, GL_UNSIGNED_BYTE,
                 s.pixels.data());
}

}  // namespace gfx
