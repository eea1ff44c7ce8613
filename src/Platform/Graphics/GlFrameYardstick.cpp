/*
 * Replays a captured frame through one plain GL program so that its cost can be measured. The
 * constructor does all the setup: it uploads the textures, joins every draw's vertices into one
 * static buffer and keeps a small record per draw. Run then only sets states, issues the draws in
 * capture order and reads the target back into the string that Pixels returns. Construction, Run
 * and destruction all make GL calls, so each needs the context current.
 */
#include "Platform/Graphics/GlFrameYardstick.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <vector>

namespace gfx {

namespace {

// Positions go through untouched, since the corners arrive already in clip space.
const char* kVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec4 p;\n"
    "layout(location = 1) in vec4 c;\n"
    "layout(location = 2) in vec4 t;\n"
    "out vec4 vc;\nout vec4 vt;\n"
    "void main() { vc = c; vt = t; gl_Position = p; }\n";
// One program serves both kinds of draw, switched by the textured uniform. The sampler s is never
// set, so it keeps its initial value of unit 0, the unit Run makes active.
const char* kFragment =
    "#version 330 core\n"
    "uniform sampler2D s;\nuniform int textured;\n"
    "in vec4 vc;\nin vec4 vt;\nout vec4 o;\n"
    "void main() { o = textured != 0 ? vc * texture(s, vt.xy) : vc; }\n";

GLuint Compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

}  // namespace

// The counts and offsets in Draw are in vertices, each 12 floats: position, colour and texture
// coordinates, 4 floats apiece.
struct GlFrameYardstick::State {
    GLuint program = 0, vao = 0, vbo = 0, fbo = 0, colour = 0, depth = 0;
    GLint textured = -1;
    uint32_t width = 0, height = 0;
    std::vector<GLuint> textures;
    struct Draw {
        GLint first = 0;
        GLsizei count = 0;
        GLuint texture = 0;
        // These have no defaults; the constructor fills them for each draw. The enums reach GL
        // unchanged, so the capture must hold GL values.
        bool blend, depth_test, depth_write;
        GLenum src, dst, op, func;
    };
    std::vector<Draw> draws;
    uint64_t triangles = 0;
    std::string pixels;
};

GlFrameYardstick::GlFrameYardstick(const FrameCapture& c) : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.width = c.width;
    s.height = c.height;
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    s.program = glCreateProgram();
    glAttachShader(s.program, vs);
    glAttachShader(s.program, fs);
    glLinkProgram(s.program);
    // The shaders are still attached, so GL only marks them here and frees them along with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    s.textured = glGetUniformLocation(s.program, "textured");

    for (const CapturedTexture& t : c.textures) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(t.width), static_cast<GLsizei>(t.height), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
        // Only level 0 is uploaded, so sampling is held to it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        s.textures.push_back(name);
    }
    std::vector<float> all;
    for (const CapturedDraw& d : c.draws) {
        State::Draw out;
        // Taken before this draw's floats are appended, so it is the index of its first vertex.
        // After a first draw of 72 floats, the next starts at vertex 6.
        out.first = static_cast<GLint>(all.size() / 12);
        out.count = static_cast<GLsizei>(d.corners.size() / 12);
        // A negative index means an untextured draw and becomes name 0, which Run also uses to
        // switch texturing off.
        out.texture = d.texture >= 0 ? s.textures[static_cast<size_t>(d.texture)] : 0;
        out.blend = d.blend;
        out.depth_test = d.depth_test;
        out.depth_write = d.depth_write;
        out.src = d.blend_src;
        out.dst = d.blend_dst;
        out.op = d.blend_op;
        out.func = d.depth_func;
        // Copies whole vertices only. With 30 floats the count is 2 and 24 are copied, so the next
        // draw still starts on a vertex boundary.
        all.insert(all.end(), d.corners.begin(), d.corners.begin() + out.count * 12);
        s.triangles += static_cast<uint64_t>(out.count / 3);
        s.draws.push_back(out);
    }
    glGenVertexArrays(1, &s.vao);
    glBindVertexArray(s.vao);
    glGenBuffers(1, &s.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(float)), all.data(), GL_STATIC_DRAW);
    for (GLuint i = 0; i < 3; ++i) {
        // The stride is 48 bytes, with the three attributes at offsets 0, 16 and 32.
        glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, 12 * sizeof(float),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(i * 4 * sizeof(float))));
        glEnableVertexAttribArray(i);
    }
    glGenTextures(1, &s.colour);
    glBindTexture(GL_TEXTURE_2D, s.colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &s.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(s.width),
                          static_cast<GLsizei>(s.height));
    glGenFramebuffers(1, &s.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depth);
    // Sized once for 4 bytes per pixel, because glReadPixels writes straight into it. Until the
    // first Run it holds zeros.
    s.pixels.assign(static_cast<size_t>(s.width) * s.height * 4, '\0');
}

GlFrameYardstick::~GlFrameYardstick() {
    State& s = *s_;
    glDeleteFramebuffers(1, &s.fbo);
    glDeleteRenderbuffers(1, &s.depth);
    glDeleteTextures(1, &s.colour);
    if (!s.textures.empty()) glDeleteTextures(static_cast<GLsizei>(s.textures.size()), s.textures.data());
    glDeleteBuffers(1, &s.vbo);
    glDeleteVertexArrays(1, &s.vao);
    glDeleteProgram(s.program);
}

void GlFrameYardstick::Run() {
    State& s = *s_;
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glViewport(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height));
    glBindVertexArray(s.vao);
    glUseProgram(s.program);
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // glClear obeys the write masks and the scissor. The last draw of an earlier Run may have left
    // depth writes off, and without this the old depth would survive the clear.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const State::Draw& d : s.draws) {
        if (d.blend) {
            glEnable(GL_BLEND);
            glBlendFunc(d.src, d.dst);
            glBlendEquation(d.op);
        } else {
            glDisable(GL_BLEND);
        }
        if (d.depth_test) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(d.func);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        // Matters only with the depth test on, as GL writes no depth while the test is disabled.
        glDepthMask(d.depth_write ? GL_TRUE : GL_FALSE);
        glBindTexture(GL_TEXTURE_2D, d.texture);
        glUniform1i(s.textured, d.texture ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, d.first, d.count);
    }
    glReadPixels(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height), GL_BGRA, GL_UNSIGNED_BYTE,
                 s.pixels.data());
}

// Summed at construction, so it is the count for one Run however often Run is called.
uint64_t GlFrameYardstick::Triangles() const { return s_->triangles; }
const std::string& GlFrameYardstick::Pixels() const { return s_->pixels; }

}  // namespace gfx
