#pragma once
// What the plain-GL yardsticks share: one program, one streamed vertex buffer
// of a position and a BGRA colour, and an offscreen colour and depth target
// read back after each run. Used with the benchmark's context current.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <vector>

namespace gfx {

struct GlPlainPass {
    GLuint program = 0, vao = 0, vbo = 0, fbo = 0, tex = 0, depth = 0;
    uint32_t width = 0, height = 0;
    uint32_t stride = 0, ring = 0;  // bytes per vertex, vertices in the buffer
    std::vector<uint8_t> pixels;

    // `position` floats at offset 0, the colour at `colour_offset`.
    GlPlainPass(uint32_t w, uint32_t h, const char* vertex, const char* fragment, uint32_t vertex_stride,
                uint32_t ring_vertices, GLint position, uint32_t colour_offset)
        : width(w), height(h), stride(vertex_stride), ring(ring_vertices) {
        GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        Orphan();
        glVertexAttribPointer(0, position, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), nullptr);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(colour_offset)));
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                              static_cast<GLsizei>(height));
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        pixels.resize(static_cast<size_t>(width) * height * 4);
    }

    ~GlPlainPass() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &depth);
        glDeleteTextures(1, &tex);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }

    GlPlainPass(const GlPlainPass&) = delete;
    GlPlainPass& operator=(const GlPlainPass&) = delete;

    // Binds everything a run draws with and clears the target.
    void Begin() const {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glBindVertexArray(vao);
        glUseProgram(program);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // A fresh buffer for the ring, as a wrap does.
    void Orphan() const {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ring) * stride, nullptr, GL_STREAM_DRAW);
    }

    // Reading the target back waits for the work.
    void End() {
        glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_BYTE,
                     pixels.data());
    }

    static GLuint Compile(GLenum kind, const char* text) {
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        return s;
    }
};

}  // namespace gfx
