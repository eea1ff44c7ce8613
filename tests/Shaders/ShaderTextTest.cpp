// The vs_1_1 texts generated from shader keys, the water shader's text and the
// pixel-shader slot texts. The expected texts are written out here line by
// line, so that a changed fragment, register or order shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/VertexShaderMgr.h"

namespace {

// Compares generated shader text with text written out by hand, character for character. The
// constants below hold fragments that several keys share; kCases joins them with the rest of each
// program, and the parameterized test feeds each key and capability word to
// VertexShaderMgr::BuildText. Strings in one file are initialised in order of definition, so the
// fragments must stand above kCases. The later tests cover key bits that must not matter, the
// water text and the pixel-shader slots. Lines starting with a semicolon are assembler comments,
// but they are compared too.
const std::string kFogB =
    "m4x4 r7, v0, c[4]\n"
    "sub r6.w, c[20].y, r7.z\n"
    "mul r6.w, r6.w, c[20].w\n"
    "max r6.w, r6.w, c[16].x\n"
    "min r6.w, r6.w, c[16].y\n"
    "mul r6.w, r6.w, c[20].z\n"
    "sub r6.w, c[20].z, r6.w\n"
    "sub oFog, c[16].y, r6.w\n";

// Both variants take f = (c[20].y - z) * c[20].w, clamped between c[16].x and c[16].y. This one,
// picked by capability bit 0x4000000, writes (c[16].y - f) * c[20].z; kFogB writes c[16].y -
// (c[20].z - f * c[20].z). With clamp limits of 0 and 1, c[20].z = 0.5 and f = 0.25, this gives
// 0.375 and kFogB 0.625.
const std::string kFogA =
    "m4x4 r7, v0, c[4]\n"
    "sub r6.w, c[20].y, r7.z\n"
    "mul r6.w, r6.w, c[20].w\n"
    "max r6.w, r6.w, c[16].x\n"
    "min r6.w, r6.w, c[16].y\n"
    "sub r6.w, c[16].y, r6.w\n"
    "mul oFog, r6.w, c[20].z\n";

// Leaves the eye-space position in r0. The omni, spot and attenuated directional lights and the
// point size read it, so it must come before them.
const std::string kEyePosition = "; s_pszTransformPosEye\nm4x4 r0, v0, c[4]\n";
// Leaves a unit normal in r1: dp3 gives the squared length, rsq its inverse root, and mul scales
// by that. A normal of length 2 gives 4, then 0.5, then length 1.
const std::string kEyeNormal =
    "; s_pszTransformNormalEye\n"
    "m3x3 r1, v2, c[8]\n"
    "dp3 r1.w, r1, r1\n"
    "rsq r1.w, r1.w\n"
    "mul r1, r1, r1.w\n";
// Starts the sum in r2. Every light fragment ends in a mad that adds to r2, so this comes before
// the lights and kDiffuse after the last of them.
const std::string kAmbient = "; s_pszAmbientLight\nmov r2, c[25]\n";
const std::string kDiffuse = "; s_pszOutputDiffuseLighting\nmov oD0, r2\n";

struct TextCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    // Light n has a three-bit type at bit 2 + 3n: 1 directional, 2 attenuated directional, 3 omni,
    // 4 spot. Its constants start at c[26 + 4n], so light 3 has its type at bit 11 and reads c[38]
    // to c[41]. The number of texture sets starts at bit 20. The three_lights key is 0x40000 +
    // 0x80000 + 0x2 + 0xC + 0x80 + 0x1000 = 0xC108E.
    uint32_t key;
    uint32_t caps;
    std::string text;
};

// Each text runs from header and declarations through position, lighting and texture coordinates
// to the fog, and ends with an empty line; point size follows the fog. A transformed position
// waits in r8 and is moved to oPos after the fog, except where skinning or the view offset has
// already written oPos. Skinning also fills r0 and r1 itself, which is why skinned_lit has neither
// kEyePosition nor kEyeNormal.
const TextCase kCases[] = {
    // The transformed position alone.
    {"transformed_only", 0x40000, 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "m4x4 r8, v0, c[0]\n" +
         kFogB +
         "mov oPos, r8\n"
         "\n"},
    {"transformed_only_inverted_fog_range", 0x40000, 0x4000000,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "m4x4 r8, v0, c[0]\n" +
         kFogA +
         "mov oPos, r8\n"
         "\n"},
    // Other capability bits change nothing.
    {"transformed_only_other_caps", 0x40000, ~0x4000000u,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "m4x4 r8, v0, c[0]\n" +
         kFogB +
         "mov oPos, r8\n"
         "\n"},
    // Screen-space positions: copied, and no position output at the end.
    {"pre_transformed", 0, 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "mov r8, v0\n"
     "mov oPos, r8\n" +
         kFogB + "\n"},
    // Lighting with only light 2 typed: no eye-space transforms.
    {"light_2_only", 0x40000 | 0x80000 | 0x2 | (1u << 8), 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "dcl_normal v2\n"
     "m4x4 r8, v0, c[0]\n" +
         kAmbient +
         "; s_pszDirectionalLight\n"
         "dp3 r9.x, r1.xyz, c[35]\n"
         "max r9.x, r9, c[16].x\n"
         "mad r2, r9.x, c[36], r2\n" +
         kDiffuse + kFogB +
         "mov oPos, r8\n"
         "\n"},
    // Light 0 omni, light 1 spot, light 3 attenuated directional.
    {"three_lights", 0x40000 | 0x80000 | 0x2 | (3u << 2) | (4u << 5) | (2u << 11), 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "dcl_normal v2\n"
     "m4x4 r8, v0, c[0]\n" +
         kAmbient + kEyePosition + kEyeNormal +
         "; s_pszOmniLight\n"
         "sub r10, c[26], r0.xyz\n"
         "dp3 r10.w, r10, r10\n"
         "rsq r10.w, r10.w\n"
         "rcp r9.w, r10.w\n"
         "mul r10, r10, r10.w\n"
         "sub r9, c[29].x, r9.w\n"
         "mul r9, r9.w, c[29].y\n"
         "dp3 r9.x, r1, r10\n"
         "max r9.xw, r9.xw, c[16].x\n"
         "min r9.xw, r9.xw, c[16].y\n"
         "mul r10, r9.w, c[28]\n"
         "mad r2, r9.x, r10, r2\n"
         "; s_pszSpotLight\n"
         "sub r10, c[30], r0.xyz\n"
         "dp3 r10.w, r10, r10\n"
         "rsq r10.w, r10.w\n"
         "rcp r9.w, r10.w\n"
         "mul r10, r10, r10.w\n"
         "sub r9.w, c[33].x, r9.w\n"
         "mul r9.w, r9.w, c[33].y\n"
         "dp3 r9.y, r10, c[31]\n"
         "sub r9.y, r9.y, c[33].z\n"
         "mul r9.y, r9.y, c[33].w\n"
         "dp3 r9.x, r1, c[31]\n"
         "max r9.xyw, r9.xyw, c[16].x\n"
         "min r9.xyw, r9.xyw, c[16].y\n"
         "mul r10, r9.y, c[32]\n"
         "mul r10, r9.w, r10\n"
         "mad r2, r9.x, r10, r2\n"
         "; s_pszAttenuatedDirectionalLight\n"
         "sub r9, c[38], r0.xyz\n"
         "dp3 r9.w, r9, r9\n"
         "rsq r9.w, r9.w\n"
         "rcp r9.w, r9.w\n"
         "sub r9.w, c[41].x, r9.w\n"
         "mul r9.w, r9.w, c[41].y\n"
         "dp3 r9.x, r1, c[39]\n"
         "max r9.xw, r9.xw, c[16].x\n"
         "min r9.xw, r9.xw, c[16].y\n"
         "mul r10, c[40], r9.w\n"
         "mad r2, r9.x, r10, r2\n" +
         kDiffuse + kFogB +
         "mov oPos, r8\n"
         "\n"},
    // Light types 5-7 light nothing, but a typed light 0 still brings the eye-space transforms.
    {"light_types_5_to_7", 0x40000 | 0x80000 | 0x2 | (5u << 2) | (7u << 5), 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "dcl_normal v2\n"
     "m4x4 r8, v0, c[0]\n" +
         kAmbient + kEyePosition + kEyeNormal + kDiffuse + kFogB +
         "mov oPos, r8\n"
         "\n"},
    // Swapped sets with a count of 1: both declarations, stage 0 copies v9.
    {"swapped_texcoords", 0x40000 | 0x10000 | (1u << 20), 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "dcl_texcoord0 v10\n"
     "dcl_texcoord1 v9\n"
     "m4x4 r8, v0, c[0]\n"
     "mov oT0, v9\n" +
         kFogB +
         "mov oPos, r8\n"
         "\n"},
    // Four sets through the texture matrix, vertex colour without lighting.
    {"four_sets_texture_matrix_colour", 0x40000 | 0x20000 | (4u << 20) | 0x1, 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "dcl_color0 v3\n"
     "dcl_texcoord0 v9\n"
     "dcl_texcoord1 v10\n"
     "dcl_texcoord2 v11\n"
     "dcl_texcoord3 v12\n"
     "m4x4 r8, v0, c[0]\n"
     "mov oD0, v3\n"
     "dp3 oT0.x, v9.xyw, c[12 + 0]\n"
     "dp3 oT0.y, v9.xyw, c[12 + 1]\n" +
         kFogB +
         "mov oPos, r8\n"
         "\n"},
    // Skinning with a directional light 0: the skinning computes the eye-space
    // position and normal, and writes the position itself.
    {"skinned_lit", 0x40000 | 0x4000 | 0x80000 | 0x2 | (1u << 2) | (2u << 20), 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "dcl_normal v2\n"
     "dcl_blendweight v1\n"
     "dcl_blendindices v7\n"
     "dcl_texcoord0 v9\n"
     "dcl_texcoord1 v10\n"
     "; Skinning\n"
     "mov a0.x, v7.x\n"
     "mul r9, v1.x, c[a0.x + 0 + 42]\n"
     "mul r10, v1.x, c[a0.x + 1 + 42]\n"
     "mul r11, v1.x, c[a0.x + 2 + 42]\n"
     "mov a0.x, v7.y\n"
     "mad r9, v1.y, c[a0.x + 0 + 42], r9\n"
     "mad r10, v1.y, c[a0.x + 1 + 42], r10\n"
     "mad r11, v1.y, c[a0.x + 2 + 42], r11\n"
     "mov a0.x, v7.z\n"
     "mad r9, v1.z, c[a0.x + 0 + 42], r9\n"
     "mad r10, v1.z, c[a0.x + 1 + 42], r10\n"
     "mad r11, v1.z, c[a0.x + 2 + 42], r11\n"
     "dp4 r0.x, v0, r9\n"
     "dp4 r0.y, v0, r10\n"
     "dp4 r0.z, v0, r11\n"
     "dp3 r9.x, v2, r9\n"
     "dp3 r9.y, v2, r10\n"
     "dp3 r9.z, v2, r11\n"
     "m3x3 r1, r9, c[8]\n"
     "dp3 r1.w, r1, r1\n"
     "rsq r1.w, r1.w\n"
     "mul r1, r1, r1.w\n"
     "sge r0.w, r0.x, r0.x\n"
     "dp4 oPos.x, r0, c[0]\n"
     "dp4 oPos.y, r0, c[0 + 1]\n"
     "dp4 oPos.z, r0, c[0 + 2]\n"
     "dp4 r8.w, r0, c[0 + 3]\n"
     "mov oPos.w, r8.w\n"
     "mov r9, r0\n"
     "dp4 r0.x, r9, c[4]\n"
     "dp4 r0.y, r9, c[4 + 1]\n"
     "dp4 r0.z, r9, c[4 + 2]\n" +
         kAmbient +
         "; s_pszDirectionalLight\n"
         "dp3 r9.x, r1.xyz, c[27]\n"
         "max r9.x, r9, c[16].x\n"
         "mad r2, r9.x, c[28], r2\n" +
         kDiffuse + "mov oT0, v9\n" + kFogB + "\n"},
    // Shadow-map coordinates replace the texture output and the colour output.
    {"shadow_map", 0x40000 | 0x20000 | 0x10000000 | (1u << 20), 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "dcl_color0 v3\n"
     "dcl_texcoord0 v9\n"
     "m4x4 r8, v0, c[0]\n"
     "; s_pszTransformTexShadowMap\n"
     "dp4 oT0.x, v0, c[12]\n"
     "dp4 oT0.y, v0, c[12 + 1]\n"
     "dp4 r6.z, v0, c[12 + 2]\n"
     "dp4 r6.w, v0, c[12 + 3]\n"
     "mov oT0.z, r6.z\n"
     "max oT0.w, r6.w, c[16].x\n"
     "max r6.z, r6.z, -r6.z\n"
     "sub oD0, c[16].y, r6.z\n" +
         kFogB +
         "mov oPos, r8\n"
         "\n"},
    // Chrome on both stages (needs the normal).
    {"chrome_both_stages", 0x40000 | 0x80000 | 0x1000000 | 0x2000000, 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "dcl_normal v2\n"
     "m4x4 r8, v0, c[0]\n"
     "; s_pszTexGenChrome\n"
     "dp4 oT0.x, v2, c[17]\n"
     "dp4 oT0.y, v2, c[17 + 1]\n"
     "; s_pszTexGenChrome\n"
     "dp4 oT1.x, v2, c[17]\n"
     "dp4 oT1.y, v2, c[17 + 1]\n" +
         kFogB +
         "mov oPos, r8\n"
         "\n"},
    {"chrome_without_normal", 0x40000 | 0x1000000, 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "m4x4 r8, v0, c[0]\n" +
         kFogB +
         "mov oPos, r8\n"
         "\n"},
    // View offset writes the position; point size comes last.
    {"view_offset_point_size", 0x40000 | 0x4000000 | 0x8000000, 0,
     "vs_1_1\n\n"
     "dcl_position v0\n"
     "dcl_psize v4\n"
     "m4x4 r8, v0, c[0]\n"
     "m4x4 r9, v0, c[4]\n"
     "dp3 r10.w, r9, r9\n"
     "rsq r10.w, r10.w\n"
     "mul r11, r9, r10.w\n"
     "mul r10,r11, c[19].z\n"
     "add r0.xyz, r9, r10\n"
     "mov r0.w, r9.w\n"
     "m4x4 oPos, r0, c[21]\n" +
         kFogB + kEyePosition +
         "dp3 r0, r0, r0\n"
         "rsq r0.x, r0.x\n"
         "mul r0.x, r0.x, v4.x\n"
         "min oPts, r0.x, c[19].x\n"
         "\n"},
};

class VertexShaderText : public ::testing::TestWithParam<TextCase> {};

TEST_P(VertexShaderText, IsBuiltFragmentByFragment) {
    const TextCase& c = GetParam();
    EXPECT_EQ(VertexShaderMgr::BuildText(c.key, c.caps), c.text);
}

INSTANTIATE_TEST_SUITE_P(Keys, VertexShaderText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// TEST can share the name VertexShaderText with TEST_P because the parameterized suite is
// registered as Keys/VertexShaderText. The keys are a plain one, one lit by an omni light and a
// skinned one with two texture sets. Only the text stays equal; the manager still caches such keys
// apart.
TEST(VertexShaderText, BitsOutsideTheLayoutChangeNothing) {
    for (uint32_t key : {0x40000u, 0x40000u | 0x80000u | 0x2u | (3u << 2), 0x4000u | 0x40000u | (2u << 20)}) {
        const std::string text = VertexShaderMgr::BuildText(key, 0);
        for (uint32_t extra : {1u << 29, 1u << 30, 1u << 31, 0xE0000000u, 1u << 15}) {
            EXPECT_EQ(VertexShaderMgr::BuildText(key | extra, 0), text) << std::hex << key << " " << extra;
        }
    }
}

TEST(VertexShaderText, WaterShaderDeclaresItsInputsBetweenHeaderAndEnd) {
    const std::string text = VertexShaderMgr::WaterText();
    const std::string head =
        "vs_1_1\n\n"
        "dcl_position v0\n"
        "dcl_normal v2\n"
        "dcl_color0 v3\n"
        "dcl_texcoord0 v9\n"
        "mov r1,v2\n";
    // The three outputs step from r0 by nothing, by r10, and by r10 scaled with c[13].x. The
    // closing empty line is the same end as in the keyed texts.
    const std::string tail =
        "mov oT1,r0\n"
        "add oT2,r0,r10.xy\n"
        "mul r11.xy,r10.xy,c[13].x\n"
        "add oT3,r0,r11.xy\n"
        "\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The sizes are unsigned, so with a text shorter than tail the subtraction below would wrap to
    // a huge offset and substr would throw. ASSERT ends the test before that.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_NE(text.find("\nmov oD0, c[14]\n"), std::string::npos);
    // The instruction computes c[16].z - r0.y * c[16].z, which is (1 - r0.y) * c[16].z. With 0.5
    // in c[16].z, 0.25 becomes 0.375.
    EXPECT_NE(text.find("\nmad r0.y, r0.y, -c[16].z, c[16].z\n"), std::string::npos);
    // 56 lines of its own, the header's two and the end's one.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 59);
}

TEST(PixelShaderText, SlotsOneToNine) {
    // Slot 0 works through texture stage states instead of a shader, so it has no text, and 10 is
    // the first number past the slots. Both give null, so a caller has to test the result before
    // making a string of it.
    EXPECT_EQ(PCPixelShaderMgr::SlotText(0), nullptr);
    EXPECT_EQ(PCPixelShaderMgr::SlotText(10), nullptr);
    // The plus sign pairs the alpha instruction with the colour one before it, so the two are
    // issued together. mul_x2 doubles the product: 0.5 * 0.5 gives 0.5.
    EXPECT_STREQ(PCPixelShaderMgr::SlotText(1), "ps.1.1\ntex t0\nmul_x2 r0.rgb, v0, t0\n+mul r0.a, v0, t0\n");
    EXPECT_STREQ(PCPixelShaderMgr::SlotText(3), "ps.1.1\ntex t0\nmov r0.rgb, v0\nmul r0.a, v0, t0\n");
    EXPECT_STREQ(PCPixelShaderMgr::SlotText(4), "ps.1.1\ntex t0\nmul r0.rgb, t0, v0\nmov r0.a, v0\n");
    // The second mov replaces the alpha that the first one copied, so their order matters.
    EXPECT_STREQ(PCPixelShaderMgr::SlotText(5), "ps.1.1\ntex t0\nmov r0, t0\nmov r0.a, v0.a\n");
    EXPECT_STREQ(PCPixelShaderMgr::SlotText(8), "ps.1.1\n; use c7 as a constant color\nmov r0,c7\n");
    // The doubling makes 0.5 in c0 neutral: texels of 0.25 and 0.5 then add up to 0.75.
    EXPECT_STREQ(PCPixelShaderMgr::SlotText(9),
                 "ps.1.1\ntex t0\ntex t1\nmul_x2 r0, c0, t0\nmul_x2 r1, c0, t1\nadd r0, r0, r1\n");
    // The texts of slots 2, 6 and 7 are not spelled out above; here they are held to the header
    // and a closing line break.
    for (uint32_t slot = 1; slot <= 9; ++slot) {
        const std::string text = PCPixelShaderMgr::SlotText(slot);
        // A search with rfind from position 0 can match only at the start, so a result of 0 means
        // the text begins with the header.
        EXPECT_EQ(text.rfind("ps.1.1\n", 0), 0u) << slot;
        EXPECT_EQ(text.back(), '\n') << slot;
    }
}

}  // namespace
