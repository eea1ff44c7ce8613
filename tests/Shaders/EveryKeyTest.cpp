// Every shader key the render-state cache can hand the vertex-shader manager
// gives a text the translator takes: whatever a fragment reads is declared.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>

#include "Platform/Graphics/ShaderTranslator.h"
#include "Source/PCGraphics/VertexShaderMgr.h"

namespace {

// The key bits that decide which inputs a text declares and which it reads:
// texture matrix (v9), lighting (the eye-space normal reads v2), skinning (v1,
// v7 and v2), swapped sets (v9, v10), colour (v3), transformed position,
// normal (v2), chrome 0 and 1 (v2) and shadow-map coordinates (which replace
// the texture and colour outputs); with the texture-set count and whether
// light 0 is typed. Bits 15 and 29-31 change no text; bit 23 selects the
// water shader, whose text has its own test.
constexpr uint32_t kInputBits[] = {VSK_TEXTURE_MATRIX, VSK_LIGHTING, VSK_SKINNING, VSK_SWAPPED_TEXCOORDS,
                                   VSK_COLOR,          VSK_TRANSFORMED, VSK_NORMAL, VSK_CHROME_0,
                                   VSK_CHROME_1,       VSK_SHADOW_MAP};

uint32_t Bits(uint32_t n, const uint32_t* bits, size_t count) {
    uint32_t key = 0;
    for (size_t b = 0; b < count; ++b)
        if (n & (1u << b)) key |= bits[b];
    return key;
}

uint32_t Lights(uint32_t t0, uint32_t t1, uint32_t t2, uint32_t t3) {
    return t0 << VSK_LIGHT_SHIFT | t1 << (VSK_LIGHT_SHIFT + 3) | t2 << (VSK_LIGHT_SHIFT + 6) |
           t3 << (VSK_LIGHT_SHIFT + 9);
}

// Translates each distinct text once; many keys share one. (A translation
// takes about a millisecond in the sanitizer build, so the walks below are cut
// along the lines on which the fragments are independent.)
class Walk {
public:
    void Key(uint32_t key, uint32_t caps) {
        ++keys;
        std::string text = VertexShaderMgr::BuildText(key, caps);
        if (!seen_.insert(text).second) return;
        gfx::TranslatedShader shader;
        std::string error;
        if (!gfx::TranslateShader(text, shader, error)) {
            // One report a kind of failure is enough to read.
            if (++failures <= 5) ADD_FAILURE() << std::hex << "key " << key << " caps " << caps << ": " << error;
        }
    }
    uint64_t keys = 0;
    uint64_t failures = 0;

private:
    std::unordered_set<std::string> seen_;
};

// Every combination of the bits that decide what is declared and read, with
// every texture-set count, unlit and lit with light 0 typed and untyped (light
// 0 takes its seven types in turn across the walk).
TEST(EveryVertexShaderKey, EachCombinationOfWhatIsDeclaredAndReadTranslates) {
    constexpr uint32_t kCombinations = 1u << std::size(kInputBits);
    Walk walk;
    for (uint32_t n = 0; n < kCombinations; ++n) {
        const uint32_t layout = Bits(n, kInputBits, std::size(kInputBits));
        for (uint32_t sets = 0; sets < 8; ++sets) {
            const uint32_t key = layout | sets << VSK_TEXCOORD_SHIFT;
            walk.Key(key, 0);
            if (layout & VSK_LIGHTING) walk.Key(key | Lights(1 + (n + sets) % 7, 0, 0, 0), 0);
        }
    }
    EXPECT_EQ(walk.failures, 0u);
    EXPECT_EQ(walk.keys, kCombinations * 8 + kCombinations / 2 * 8);
}

// The fragments the bits above leave out read only v0, v4 (declared by the
// point-size bit itself) and temporaries: the view offset, the point size and
// the two fog fragments, walked with the bits that change the position code
// around them (skinning, transformed position, a lit eye-space transform).
TEST(EveryVertexShaderKey, EachPositionFogAndPointSizeFragmentTranslates) {
    constexpr uint32_t kBits[] = {VSK_SKINNING, VSK_TRANSFORMED, VSK_LIGHTING, VSK_NORMAL, VSK_VIEW_OFFSET,
                                  VSK_POINT_SIZE, VSK_SHADOW_MAP};
    Walk walk;
    for (uint32_t caps : {0u, uint32_t{VSK_CAP_INVERT_FOG_RANGE}})
        for (uint32_t n = 0; n < (1u << std::size(kBits)); ++n)
            for (uint32_t light0 : {0u, 3u}) walk.Key(Bits(n, kBits, std::size(kBits)) | Lights(light0, 0, 0, 0) | 1u << VSK_TEXCOORD_SHIFT, caps);
    EXPECT_EQ(walk.failures, 0u);
}

// Every light word (four slots of eight types): the light fragments read only
// temporaries and constants, whatever else the key holds. Skinning changes
// only what comes before light 0's fragment.
TEST(EveryVertexShaderKey, EachLightWordTranslates) {
    Walk walk;
    for (uint32_t word = 0; word < 4096; ++word)
        walk.Key(VSK_LIGHTING | VSK_TRANSFORMED | VSK_NORMAL | word << VSK_LIGHT_SHIFT, 0);
    for (uint32_t type = 0; type < 8; ++type)
        walk.Key(VSK_LIGHTING | VSK_TRANSFORMED | VSK_SKINNING | Lights(type, type, 0, 0), 0);
    EXPECT_EQ(walk.failures, 0u);
    EXPECT_EQ(walk.keys, 4096u + 8);
}

// The smallest key that read the normal without declaring it, and the
// eye-space normal of a lit key without bit 19: both declare v2 now.
TEST(EveryVertexShaderKey, FragmentsThatReadTheNormalDeclareIt) {
    for (uint32_t key : {VSK_SKINNING | VSK_TRANSFORMED, VSK_LIGHTING | Lights(1, 0, 0, 0) | VSK_TRANSFORMED}) {
        const std::string text = VertexShaderMgr::BuildText(key, 0);
        EXPECT_NE(text.find("dcl_normal v2\n"), std::string::npos) << std::hex << key;
        gfx::TranslatedShader shader;
        std::string error;
        EXPECT_TRUE(gfx::TranslateShader(text, shader, error)) << error;
    }
    // A key that reads no normal declares none.
    EXPECT_EQ(VertexShaderMgr::BuildText(VSK_SKINNING, 0).find("dcl_normal"), std::string::npos);
    EXPECT_EQ(VertexShaderMgr::BuildText(VSK_LIGHTING | VSK_SKINNING | Lights(1, 0, 0, 0), 0).find("dcl_normal"),
              std::string::npos);
}

}  // namespace
