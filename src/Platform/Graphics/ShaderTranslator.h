#pragma once
// Translation of vs_1_1 and ps.1.1 assembly texts into GLSL 3.30 functions.
// The texts are the renderer's own (generated vertex shaders, the water
// shader, the fixed pixel-shader slots); the translator takes the
// instructions, modifiers and registers they use and gives Direct3D's
// results (rsq of the absolute value, rcp of 0 is infinite, ps.1.1 values
// clamped to -1..1). Pure text work: thread safe, no GL.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

// A declared vertex input: register vN takes the declaration element of
// this usage and usage index.
struct ShaderInput {
    uint32_t reg = 0;
    uint8_t usage = 0;
    uint8_t usage_index = 0;
};

struct TranslatedShader {
    bool pixel = false;
    // The GLSL of the shader as one function: the vertex shader's
    // `void qar_vs()` writes the outputs; the pixel shader's `vec4 qar_ps()`
    // returns r0. The program composer (ShaderPrograms.h) wraps it.
    std::string body;
    std::vector<ShaderInput> inputs;  // vertex shaders
    uint32_t stages_sampled = 0;      // pixel shaders: bit n when tn is read
    bool writes_point_size = false;
    bool writes_fog = false;
};

// False with "line N: reason" in `error` when the text cannot be taken.
bool TranslateShader(std::string_view text, TranslatedShader& out, std::string& error);

}  // namespace gfx
