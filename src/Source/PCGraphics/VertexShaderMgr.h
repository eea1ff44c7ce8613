#pragma once
// Vertex shaders of the renderer: vs_1_1 texts generated from a 32-bit shader
// key that describes the vertex layout, the lights and the texture coordinate
// generation, created at first use and cached per key; and the hand-written
// water shader, built whenever the device is set. Main thread (the holder of
// the device's context).

#include <cstdint>
#include <map>
#include <string>

#include "Platform/Graphics/GfxDevice.h"

// Shader key bits.
enum : uint32_t {
    VSK_TEXTURE_MATRIX = 1u << 0,   // stage-0 coordinates through constants 12-13
    VSK_LIGHTING = 1u << 1,         // ambient, up to four lights, diffuse output
    VSK_LIGHT_SHIFT = 2,            // 3 bits a light, lights 0-3 from bit 2
    VSK_SKINNING = 1u << 14,        // weights in v1, indices in v7
    VSK_SWAPPED_TEXCOORDS = 1u << 16,
    VSK_COLOR = 1u << 17,           // vertex colour in v3
    VSK_TRANSFORMED = 1u << 18,     // clear: positions already in screen space
    VSK_NORMAL = 1u << 19,          // normal in v2
    VSK_TEXCOORD_SHIFT = 20,        // 3 bits: number of coordinate sets
    VSK_WATER = 1u << 23,           // the water shader; other bits ignored
    VSK_CHROME_0 = 1u << 24,
    VSK_CHROME_1 = 1u << 25,
    VSK_VIEW_OFFSET = 1u << 26,
    VSK_POINT_SIZE = 1u << 27,      // point size in v4
    VSK_SHADOW_MAP = 1u << 28,
};

// Light types of the key's 3-bit fields.
enum : uint32_t {
    VSK_LIGHT_NONE = 0,
    VSK_LIGHT_DIRECTIONAL = 1,
    VSK_LIGHT_ATTENUATED_DIRECTIONAL = 2,
    VSK_LIGHT_OMNI = 3,
    VSK_LIGHT_SPOT = 4,
};

// The settings' capability bit that picks the fog fragment of inverted range.
constexpr uint32_t VSK_CAP_INVERT_FOG_RANGE = 0x4000000;

class VertexShaderMgr {
public:
    VertexShaderMgr() = default;
    // Releases what is still held (Release).
    ~VertexShaderMgr();
    VertexShaderMgr(const VertexShaderMgr&) = delete;
    VertexShaderMgr& operator=(const VertexShaderMgr&) = delete;

    // Stores the device (not owned), forgets the water shader and builds it
    // again (CreateWaterShader).
    void SetDevice(gfx::Device* device);
    // Builds and selects the water shader when the special pass is on
    // (settings word 52) and the capability word has bits 0 and 1; a failure
    // is reported and leaves no water shader.
    void CreateWaterShader();
    // Selects the shader of the key, generating it when the key is new. A
    // text the device refuses is reported and leaves the key without a
    // shader: no shader is selected, and the next use of the key tries again.
    void Set(uint32_t key);
    // Releases every cached shader and the water shader and forgets the device
    // (before a reset and at close).
    void Release();

    // The text Set generates for a key, with the settings' capability word.
    // It declares every input its fragments read (the normal included
    // wherever skinning or the eye-space normal reads it).
    static std::string BuildText(uint32_t key, uint32_t capabilities);
    // The water shader's whole text.
    static std::string WaterText();

    // For tests: what the manager holds.
    bool HasShader(uint32_t key) const { return m_Shaders.count(key) != 0; }
    size_t GetShaderCount() const { return m_Shaders.size(); }
    bool HasWaterShader() const { return mb_WaterShaderCreated; }

private:
    gfx::Device* mp_Device = nullptr;
    std::map<uint32_t, gfx::VertexShader*> m_Shaders;  // one reference each
    gfx::VertexShader* mp_WaterShader = nullptr;
    bool mb_WaterShaderCreated = false;
};

// The renderer's instance, set up and released with the device.
extern VertexShaderMgr g_VertexShaderMgr;
