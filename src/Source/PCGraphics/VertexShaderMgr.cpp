/*
 * Builds, creates and caches the vertex shaders that drawing selects by a 32-bit key. Set looks
 * the key up; on a miss BuildText joins text fragments chosen by the key's bits and the device
 * turns the text into a shader. The fragments talk through fixed registers: r0 and r1 carry the
 * eye-space position and normal, r2 the summed light, r8 the clip-space position, so their order
 * in the text matters. The water shader is one fixed text kept outside the cache and picked by its
 * own key bit. Set does nothing until SetDevice has supplied a device, and again after Release.
 */
#include "Source/PCGraphics/VertexShaderMgr.h"

#include <cstdarg>
#include <cstdio>

#include "PCShell/PCgamesettings.h"
#include "Source/PCGraphics/PCD3DError.h"

VertexShaderMgr g_VertexShaderMgr;

namespace {

// ---- fragments of the generated texts, filled with printf rules

constexpr const char* kHeader = "vs_1_1\n\n";
constexpr const char* kDeclaration = "dcl_%s v%d\n";
constexpr const char* kPreTransformedPosition = "mov r8, v0\nmov oPos, r8\n";
constexpr const char* kTransformedPosition = "m4x4 r8, v0, c[%d]\n";
// Blends three matrices by the weights in v1.xyz and leaves the eye-space position in r0 and the
// unit normal in r1, where the light fragments expect them. The value in v7 is added to the base
// register as it stands, so it must be a register offset: with matrices of three registers packed
// from c42, the third one has offset 6 and fills c48 to c50. The weights are used as given,
// without being scaled to a sum of 1. It also writes oPos.
constexpr const char* kSkinning =
    "; Skinning\nmov a0.x, v7.x\nmul r9, v1.x, c[a0.x + 0 + %d]\nmul r10, v1.x, c[a0.x + 1 + %d]\n"
    "mul r11, v1.x, c[a0.x + 2 + %d]\nmov a0.x, v7.y\nmad r9, v1.y, c[a0.x + 0 + %d], r9\n"
    "mad r10, v1.y, c[a0.x + 1 + %d], r10\nmad r11, v1.y, c[a0.x + 2 + %d], r11\nmov a0.x, v7.z\n"
    "mad r9, v1.z, c[a0.x + 0 + %d], r9\nmad r10, v1.z, c[a0.x + 1 + %d], r10\n"
    "mad r11, v1.z, c[a0.x + 2 + %d], r11\ndp4 r0.x, v0, r9\ndp4 r0.y, v0, r10\ndp4 r0.z, v0, r11\n"
    "dp3 r9.x, v2, r9\ndp3 r9.y, v2, r10\ndp3 r9.z, v2, r11\nm3x3 r1, r9, c[%d]\ndp3 r1.w, r1, r1\n"
    "rsq r1.w, r1.w\nmul r1, r1, r1.w\nsge r0.w, r0.x, r0.x\ndp4 oPos.x, r0, c[%d]\n"
    "dp4 oPos.y, r0, c[%d + 1]\ndp4 oPos.z, r0, c[%d + 2]\ndp4 r8.w, r0, c[%d + 3]\nmov oPos.w, r8.w\n"
    "mov r9, r0\ndp4 r0.x, r9, c[%d]\ndp4 r0.y, r9, c[%d + 1]\ndp4 r0.z, r9, c[%d + 2]\n";
constexpr const char* kAmbient = "; s_pszAmbientLight\nmov r2, c[%d]\n";
constexpr const char* kEyePosition = "; s_pszTransformPosEye\nm4x4 r0, v0, c[%d]\n";
constexpr const char* kEyeNormal =
    "; s_pszTransformNormalEye\nm3x3 r1, v2, c[%d]\ndp3 r1.w, r1, r1\nrsq r1.w, r1.w\nmul r1, r1, r1.w\n";
constexpr const char* kDirectionalLight =
    "; s_pszDirectionalLight\ndp3 r9.x, r1.xyz, c[%d]\nmax r9.x, r9, c[%d].x\nmad r2, r9.x, c[%d], r2\n";
// The distance comes from rsq followed by rcp. The falloff is (range - distance) * scale, with
// range and scale in x and y of the light's fourth register: range 100, scale 0.02 and distance 75
// give 0.5. Both factors are then clamped between c16.x and c16.y.
constexpr const char* kAttenuatedDirectionalLight =
    "; s_pszAttenuatedDirectionalLight\nsub r9, c[%d], r0.xyz\ndp3 r9.w, r9, r9\nrsq r9.w, r9.w\n"
    "rcp r9.w, r9.w\nsub r9.w, c[%d].x, r9.w\nmul r9.w, r9.w, c[%d].y\ndp3 r9.x, r1, c[%d]\n"
    "max r9.xw, r9.xw, c[%d].x\nmin r9.xw, r9.xw, c[%d].y\nmul r10, c[%d], r9.w\nmad r2, r9.x, r10, r2\n";
constexpr const char* kOmniLight =
    "; s_pszOmniLight\nsub r10, c[%d], r0.xyz\ndp3 r10.w, r10, r10\nrsq r10.w, r10.w\nrcp r9.w, r10.w\n"
    "mul r10, r10, r10.w\nsub r9, c[%d].x, r9.w\nmul r9, r9.w, c[%d].y\ndp3 r9.x, r1, r10\n"
    "max r9.xw, r9.xw, c[%d].x\nmin r9.xw, r9.xw, c[%d].y\nmul r10, r9.w, c[%d]\nmad r2, r9.x, r10, r2\n";
// Adds a cone factor to the omni light's falloff: the dot product of light vector and direction,
// minus z of the light's fourth register, times its w. The clamp covers x, y and w together, so a
// point outside cone or range gets the lower bound.
constexpr const char* kSpotLight =
    "; s_pszSpotLight\nsub r10, c[%d], r0.xyz\ndp3 r10.w, r10, r10\nrsq r10.w, r10.w\nrcp r9.w, r10.w\n"
    "mul r10, r10, r10.w\nsub r9.w, c[%d].x, r9.w\nmul r9.w, r9.w, c[%d].y\ndp3 r9.y, r10, c[%d]\n"
    "sub r9.y, r9.y, c[%d].z\nmul r9.y, r9.y, c[%d].w\ndp3 r9.x, r1, c[%d]\nmax r9.xyw, r9.xyw, c[%d].x\n"
    "min r9.xyw, r9.xyw, c[%d].y\nmul r10, r9.y, c[%d]\nmul r10, r9.w, r10\nmad r2, r9.x, r10, r2\n";
constexpr const char* kDiffuseOutput = "; s_pszOutputDiffuseLighting\nmov oD0, r2\n";
constexpr const char* kColorOutput = "mov oD%d, v%d\n";
// Writes oD0 itself, as c16.y minus the absolute projected depth, which is why BuildText leaves
// out the plain colour output when this fragment is used.
constexpr const char* kShadowMap =
    "; s_pszTransformTexShadowMap\ndp4 oT0.x, v0, c[%d]\ndp4 oT0.y, v0, c[%d + 1]\ndp4 r6.z, v0, c[%d + 2]\n"
    "dp4 r6.w, v0, c[%d + 3]\nmov oT0.z, r6.z\nmax oT0.w, r6.w, c[%d].x\nmax r6.z, r6.z, -r6.z\n"
    "sub oD0, c[%d].y, r6.z\n";
// The swizzle xyw skips z because a two-component coordinate is read as (u, v, 0, 1). The 1
// multiplies the third component of each constant, which therefore acts as the translation.
constexpr const char* kTextureTransform =
    "dp3 oT%d.x, v%d.xyw, c[%d + 0]\ndp3 oT%d.y, v%d.xyw, c[%d + 1]\n";
constexpr const char* kTextureCopy = "mov oT%d, v%d\n";
constexpr const char* kChrome = "; s_pszTexGenChrome\ndp4 oT%d.x, v2, c[%d]\ndp4 oT%d.y, v2, c[%d + 1]\n";
// Pushes the vertex along its line from the eye by c19.z units, then projects it with the matrix
// at c21 to c24. It starts from v0 and writes oPos, so it replaces the position in r8.
constexpr const char* kViewOffset =
    "m4x4 r9, v0, c[%d]\ndp3 r10.w, r9, r9\nrsq r10.w, r10.w\nmul r11, r9, r10.w\nmul r10,r11, c[%d].z\n"
    "add r0.xyz, r9, r10\nmov r0.w, r9.w\nm4x4 oPos, r0, c[%d]\n";
constexpr const char* kFogA =
    "m4x4 r7, v0, c[%d]\nsub r6.w, c[%d].y, r7.z\nmul r6.w, r6.w, c[%d].w\nmax r6.w, r6.w, c[%d].x\n"
    "min r6.w, r6.w, c[%d].y\nsub r6.w, c[%d].y, r6.w\nmul oFog, r6.w, c[%d].z\n";
// Same f as in kFogA, but the result is subtracted from c16.y: the numbers that give 0.6 there
// give 0.4 here.
constexpr const char* kFogB =
    "m4x4 r7, v0, c[%d]\nsub r6.w, c[%d].y, r7.z\nmul r6.w, r6.w, c[%d].w\nmax r6.w, r6.w, c[%d].x\n"
    "min r6.w, r6.w, c[%d].y\nmul r6.w, r6.w, c[%d].z\nsub r6.w, c[%d].z, r6.w\nsub oFog, c[%d].y, r6.w\n";
constexpr const char* kPositionOutput = "mov oPos, r8\n";
// Divides the vertex's point size by the eye distance and caps it at c19.x: size 8 at distance 4
// becomes 2. It reads the eye-space position from r0 and destroys it.
constexpr const char* kPointSize =
    "dp3 r0, r0, r0\nrsq r0.x, r0.x\nmul r0.x, r0.x, v%d.x\nmin oPts, r0.x, c[%d].x\n";
constexpr const char* kEnd = "\n";

// oT0 gets 1 minus the eighth power of the unit normal's z. The middle part bends the eye
// direction at the surface by the usual refraction formula, which holds only when c12.y is the
// square of c12.x, for instance 0.75 and 0.5625. The bend becomes an offset that grows with depth
// up to the limit in c13.w. oT1 is the screen position multiplied by w, for a projected lookup;
// oT2 and oT3 are the same position shifted by the offset and by a scaled offset.
constexpr const char* kWater =
    "dcl_position v0\ndcl_normal v2\ndcl_color0 v3\ndcl_texcoord0 v9\nmov r1,v2\ndp3 r2.w,r1,r1\n"
    "rsq r2.w,r2.w\nmul r2,r1,r2.w\nmul r2,r2,r2\nmul r2,r2,r2\nmul r2,r2,r2\nsge r1,r1,r1\nsub r2,r1,r2\n"
    "mov oT0,r2.zzzz\nmov oD0, c[14]\nm4x4 r0,v0,c[4]\nmov r11.z,r0.z\ndp3 r3.w,r0,r0\nrsq r3.w,r3.w\n"
    "mul r3,r0,r3.w\nm4x4 r1,v2, c[8]\ndp3 r2.w,r1,r1\nrsq r2.w,r2.w\nmul r2,r1,r2.w\n"
    "dp3 r4.x,r3.xyz,r2.xyz\nmul r4.y,r4.x,r4.x\nsge r1,r1,r1\nsub r4.y,r1,r4\nmul r4.z,c[12].y,r4.y\n"
    "sub r4.z,r1,r4\nrsq r4.w,r4.z\nrcp r4.y,r4.w\nmul r5.xyz,c[12].x,r3.xyz\nmad r6.x,c[12].x,r4.x,r4.y\n"
    "mul r7.xyz,r6.xxx,r2.xyz\nsub r8.xyz,r5.xyz,r7.xyz\ndp3 r1.w,r8.xyz,r8.xyz\nrsq r1.w,r1.w\n"
    "mul r8.xyz,r8.xyz,r1.w\nsub r9.xy,r8.xy,r3.xy\nmul r10.xy,r9.xy,c[12].zw\nmin r11.z,r11.z,c[13].w\n"
    "add r11.z,r11.z,c[13].z\nmul r10.xy,r10.xy,r11.z\nm4x4 r2, v0 , c[0]\nmov oPos, r2\nmov r0.zw, r2.w\n"
    "rcp r2.w, r2.w\nmul r0.xy, r2, r2.w\nmad r0.x, r0.x, c[16].z, c[16].z\nmad r0.y, r0.y, -c[16].z, c[16].z\n"
    "mul r0.xy, r0.xy, r0.w\nmov oT1,r0\nadd oT2,r0,r10.xy\nmul r11.xy,r10.xy,c[13].x\nadd oT3,r0,r11.xy\n";

void Append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& text, const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs a copy of its own.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        const size_t at = text.size();
        // vsnprintf also writes a terminating zero, so the string grows by one byte more than the
        // text and is cut back afterwards.
        text.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(&text[at], static_cast<size_t>(n) + 1, format, again);
        text.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

// Light 2, for example, sits in bits 8 to 10; light 3 ends at bit 13, just below VSK_SKINNING.
uint32_t LightType(uint32_t key, int light) { return (key >> (VSK_LIGHT_SHIFT + 3 * light)) & 7; }

void AppendLight(std::string& text, uint32_t type, int i) {
    // Each light owns four registers: light 0 has c26 to c29 and light 3 has c38 to c41. The
    // skinning matrices start right after them at c42, so a fifth light would overlap them.
    const int position = 26 + 4 * i, direction = 27 + 4 * i, colour = 28 + 4 * i, cone = 29 + 4 * i;
    switch (type) {
        case VSK_LIGHT_DIRECTIONAL:
            Append(text, kDirectionalLight, direction, 16, colour);
            break;
        case VSK_LIGHT_ATTENUATED_DIRECTIONAL:
            Append(text, kAttenuatedDirectionalLight, position, cone, cone, direction, 16, 16, colour);
            break;
        case VSK_LIGHT_OMNI:
            Append(text, kOmniLight, position, cone, cone, 16, 16, colour);
            break;
        case VSK_LIGHT_SPOT:
            Append(text, kSpotLight, position, cone, cone, direction, cone, cone, direction, 16, 16, colour);
            break;
        default:
            break;  // types 5-7 light nothing
    }
}

uint32_t CapabilityWord() {
    // Without settings the word is 0, which selects kFogB.
    const GameSettingsMgr* settings = PC_GetGameSettings();
    return settings ? settings->m.ul_Capabilities : 0;
}

// The device's translation refuses a text with its reason; any other failure
// is the creation's.
const char* FailedCall(const gfx::ShaderError& error, const char* assemble, const char* create) {
    return error.message.empty() ? create : assemble;
}

}  // namespace

VertexShaderMgr::~VertexShaderMgr() { Release(); }

// Key 0x160000 (transformed, colour, one coordinate set) declares v0, v3 and v9, computes r8 from
// c0 to c3, copies v3 to oD0 and v9 to oT0, adds the fog and ends by moving r8 to oPos.
std::string VertexShaderMgr::BuildText(uint32_t key, uint32_t capabilities) {
    std::string text = kHeader;
    const bool skinning = key & VSK_SKINNING;
    const uint32_t sets = (key >> VSK_TEXCOORD_SHIFT) & 7;

    Append(text, kDeclaration, "position", 0);
    // The skinning fragment and the eye-space normal read v2 whatever bit 19
    // says; an input read without its declaration does not assemble, so the
    // normal is declared wherever a fragment reads it.
    const bool eye_normal = (key & VSK_LIGHTING) && LightType(key, 0) != VSK_LIGHT_NONE && !skinning;
    const bool skinned_position = (key & VSK_TRANSFORMED) && skinning;
    if ((key & VSK_NORMAL) || eye_normal || skinned_position) Append(text, kDeclaration, "normal", 2);
    if (key & VSK_COLOR) Append(text, kDeclaration, "color0", 3);
    if (skinning) {
        Append(text, kDeclaration, "blendweight", 1);
        Append(text, kDeclaration, "blendindices", 7);
    }
    if (key & VSK_SWAPPED_TEXCOORDS) {
        // The registers trade places, so the later fragments, which read v9, pick up the second
        // set without a change. Both sets are declared whatever the count says.
        Append(text, kDeclaration, "texcoord0", 10);
        Append(text, kDeclaration, "texcoord1", 9);
    } else {
        static const char* const kSets[4] = {"texcoord0", "texcoord1", "texcoord2", "texcoord3"};
        // The count field can hold up to 7, but at most four sets are declared.
        for (uint32_t s = 0; s < 4 && s < sets; ++s) Append(text, kDeclaration, kSets[s], static_cast<int>(9 + s));
    }
    if (key & VSK_POINT_SIZE) Append(text, kDeclaration, "psize", 4);

    if (!(key & VSK_TRANSFORMED)) {
        text += kPreTransformedPosition;
    } else if (skinning) {
        Append(text, kSkinning, 42, 42, 42, 42, 42, 42, 42, 42, 42, 8, 0, 0, 0, 0, 4, 4, 4);
    } else {
        Append(text, kTransformedPosition, 0);
    }

    if (key & VSK_LIGHTING) {
        Append(text, kAmbient, 25);
        if (LightType(key, 0) != VSK_LIGHT_NONE) {
            // The skinning fragment has already left r0 and r1 in eye space; recomputing them from
            // v0 and v2 would undo the blending.
            if (!skinning) {
                Append(text, kEyePosition, 4);
                Append(text, kEyeNormal, 8);
            }
            AppendLight(text, LightType(key, 0), 0);
        }
        for (int i = 1; i < 4; ++i) {
            if (LightType(key, i) != VSK_LIGHT_NONE) AppendLight(text, LightType(key, i), i);
        }
        text += kDiffuseOutput;
    } else if ((key & VSK_COLOR) && !(key & VSK_SHADOW_MAP)) {
        Append(text, kColorOutput, 0, 3);
    }

    if (key & VSK_SHADOW_MAP) {
        Append(text, kShadowMap, 12, 12, 12, 12, 16, 16);
    } else if (sets > 0) {
        if (key & VSK_TEXTURE_MATRIX) {
            Append(text, kTextureTransform, 0, 9, 12, 0, 9, 12);
        } else {
            Append(text, kTextureCopy, 0, 9);
        }
    }

    if (key & VSK_NORMAL) {
        // Runs after the copy or transform of set 0, so a generated coordinate replaces the one
        // already written to oT0.
        if (key & VSK_CHROME_0) Append(text, kChrome, 0, 17, 0, 17);
        if (key & VSK_CHROME_1) Append(text, kChrome, 1, 17, 1, 17);
    }

    if (key & VSK_VIEW_OFFSET) Append(text, kViewOffset, 4, 19, 21);

    if (capabilities & VSK_CAP_INVERT_FOG_RANGE) {
        Append(text, kFogA, 4, 20, 20, 16, 16, 16, 20);
    } else {
        Append(text, kFogB, 4, 20, 20, 16, 16, 20, 20, 16);
    }

    // The other three cases have written oPos already: pre-transformed positions, skinning and the
    // view offset.
    if ((key & VSK_TRANSFORMED) && !skinning && !(key & VSK_VIEW_OFFSET)) text += kPositionOutput;

    if (key & VSK_POINT_SIZE) {
        // r0 is computed afresh because, depending on the key, it was never set or was changed by
        // the view offset.
        Append(text, kEyePosition, 4);
        Append(text, kPointSize, 4, 19);
    }

    text += kEnd;
    return text;
}

std::string VertexShaderMgr::WaterText() { return std::string(kHeader) + kWater + kEnd; }

// The cached shaders are left as they are, so Release must run before a different device is set.
void VertexShaderMgr::SetDevice(gfx::Device* device) {
    mp_Device = device;
    mb_WaterShaderCreated = false;
    CreateWaterShader();
}

void VertexShaderMgr::CreateWaterShader() {
    const GameSettingsMgr* settings = PC_GetGameSettings();
    if (!mp_Device || !settings) return;
    const uint32_t caps = settings->m.ul_Capabilities;
    // Both low capability bits are required. When this returns, nothing is selected, so the shader
    // in use before stays in use.
    if (!settings->m.st_Video.al_Option[GSM_OPT_SPECIAL_PASS] || (caps & 3) != 3) return;

    // SetDevice clears only the flag, so a shader from an earlier build may still be held here.
    if (mp_WaterShader) {
        mp_WaterShader->Release();
        mp_WaterShader = nullptr;
    }
    gfx::ShaderError error;
    gfx::VertexShader* shader = nullptr;
    const gfx::Result result = mp_Device->CreateVertexShader(WaterText(), &shader, &error);
    if (gfx::Failed(result) || !shader) {
        PCGraphics_ReportD3DError("VertexShaderMgr::CreateWaterShader",
                                  FailedCall(error, "D3DXAssembleShader", "IDirect3DDevice9::CreateVertexShader"),
                                  result);
        return;
    }
    mp_WaterShader = shader;
    mp_Device->SetVertexShader(shader);
    mb_WaterShaderCreated = true;
}

void VertexShaderMgr::Set(uint32_t key) {
    if (!mp_Device) return;
    if (key & VSK_WATER) {
        // As long as no water shader exists, each use tries to build it; CreateWaterShader also
        // selects it on success.
        if (!mb_WaterShaderCreated) {
            CreateWaterShader();
        } else {
            mp_Device->SetVertexShader(mp_WaterShader);
        }
        return;
    }
    auto found = m_Shaders.find(key);
    if (found != m_Shaders.end()) {
        mp_Device->SetVertexShader(found->second);
        return;
    }

    gfx::ShaderError error;
    gfx::VertexShader* shader = nullptr;
    // The capability word shapes the text but is not part of the cache key, so a change of it
    // reaches only keys generated afterwards.
    const gfx::Result result = mp_Device->CreateVertexShader(BuildText(key, CapabilityWord()), &shader, &error);
    if (gfx::Failed(result) || !shader) {
        PCGraphics_ReportD3DError("VertexShaderMgr::Set",
                                  FailedCall(error, "D3DXAssembleShader", "IDirect3DDevice9::CreateVertexShader"),
                                  result);
        // Drawing goes on without a shader; the key is tried again next time.
        mp_Device->SetVertexShader(nullptr);
        return;
    }
    // The map takes over the reference that creation returned; Release gives it back.
    m_Shaders.emplace(key, shader);
    mp_Device->SetVertexShader(shader);
}

void VertexShaderMgr::Release() {
    for (auto& [key, shader] : m_Shaders) shader->Release();
    m_Shaders.clear();
    if (mp_WaterShader) {
        mp_WaterShader->Release();
        mp_WaterShader = nullptr;
    }
    mb_WaterShaderCreated = false;
    mp_Device = nullptr;
}
