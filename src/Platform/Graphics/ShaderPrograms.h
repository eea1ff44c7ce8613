#pragma once
// The GLSL programs the device draws with: translated vertex shaders wrapped
// with the layer's conventions (half-pixel shift, depth and orientation),
// the built-in vertex programs (pre-transformed and untransformed vertices),
// and fragment programs made of a translated pixel shader or the emulated
// texture stages, followed by alpha test and fog. Pure text work: thread safe.

#include <cstdint>
#include <string>

#include "Platform/Graphics/ShaderTranslator.h"

namespace gfx {

// Uniform blocks shared by every program, with their binding points.
inline constexpr uint32_t kStateBlockBinding = 0;    // QarState
inline constexpr uint32_t kVsConstBlockBinding = 1;  // QarVsConst: 256 vec4
inline constexpr uint32_t kPsConstBlockBinding = 2;  // QarPsConst: 8 vec4

// Layout of QarState (std140, vec4 each).
struct StateBlock {
    float viewport[4];   // x, y, width, height of the viewport in pixels
    float pixel[4];      // 1 / width, 1 / height, 1 when y and depth are mapped in the shader
    float point[4];      // point size, minimum, maximum
    float tfactor[4];    // texture factor colour
    float fog_colour[4];
    float fog[4];        // start, end, 1 / (end - start)
    float alpha_ref[4];  // reference, 0..255
};

// Attribute locations of the built-in vertex programs.
inline constexpr uint32_t kBuiltinPosition = 0;
inline constexpr uint32_t kBuiltinColour0 = 1;
inline constexpr uint32_t kBuiltinColour1 = 2;
inline constexpr uint32_t kBuiltinTexcoord0 = 3;  // 3 to 6

// How one texture stage is computed without a pixel shader, and how its
// texture is addressed (also with a pixel shader).
struct StageKey {
    uint8_t colour_op = 0, colour_arg1 = 0, colour_arg2 = 0, colour_arg0 = 0;
    uint8_t alpha_op = 0, alpha_arg1 = 0, alpha_arg2 = 0, alpha_arg0 = 0;
    uint8_t coord_index = 0;  // texture coordinate set
    uint8_t coord_count = 0;  // TTFF count (0: all)
    uint8_t projected = 0;    // divide by the last counted coordinate
    uint8_t pad = 0;
};

struct FragmentKey {
    uint32_t pixel_shader = 0;  // the pixel shader's id; 0: the texture stages
    StageKey stages[4];
    uint8_t alpha_func = 0;     // 0: alpha test off; else a Cmp value
    uint8_t fog = 0;            // 0 off, 1 vertex fog, 2 linear table fog
    uint8_t point_sprite = 0;   // texture coordinates from the point
    uint8_t pad = 0;
};
static_assert(sizeof(FragmentKey) == 56);

enum class BuiltinVertex { Untransformed, Pretransformed };

std::string VertexProgramSource(const TranslatedShader& vs);
std::string BuiltinVertexSource(BuiltinVertex kind);
// `ps` null: the texture stages of the key.
std::string FragmentProgramSource(const TranslatedShader* ps, const FragmentKey& key);

}  // namespace gfx
