#pragma once
// The render-state cache: a 32-bit state word that selects the vertex shader
// (one shader per distinct word, VertexShaderMgr) and a buffer of
// vertex-shader constants (matrices, fog, lights, bones) uploaded in ranges
// marked dirty. Only what changed reaches the device. Main thread.

#include <cstdint>

#include "Platform/Graphics/GfxDevice.h"

struct MATH_tdst_Matrix;
struct LightRecord;

// State word bits (the vertex-shader key).
enum : uint32_t {
    RSM_UV_TRANSFORM = 1u << 0,
    RSM_LIGHTING = 1u << 1,
    RSM_LIGHT_SHIFT = 2,  // 3 bits a slot, slots 0-3
    RSM_LIGHT_MASK = 0x3FFCu,
    RSM_SKINNING = 1u << 14,
    RSM_VERTEX_COLOUR = 1u << 15,
    RSM_SWAPPED_UVS = 1u << 16,
    RSM_COLOUR_INPUT = 1u << 17,
    RSM_TRANSFORMED = 1u << 18,
    RSM_NORMAL_INPUT = 1u << 19,
    RSM_TEXCOORD_SHIFT = 20,
    RSM_TEXCOORD_MASK = 7u << 20,
    RSM_WATER = 1u << 23,
    RSM_TEXGEN_0 = 1u << 24,
    RSM_TEXGEN_1 = 1u << 25,
    RSM_VIEW_OFFSET = 1u << 26,
    RSM_POINT_SIZE = 1u << 27,
    RSM_SHADOW_UVS = 1u << 28,
};

// Dirty bits.
enum : uint32_t {
    RSM_DIRTY_SHADER = 0x1,
    RSM_DIRTY_BONES = 0x2,
    RSM_DIRTY_UV_MATRIX = 0x4,
    RSM_DIRTY_WORLD = 0x10,
    RSM_DIRTY_PROJECTION = 0x20,
    RSM_DIRTY_LIGHTS = 0x40,
    RSM_DIRTY_FOG = 0x80,
    RSM_DIRTY_TEXGEN = 0x100,
    RSM_DIRTY_POINT = 0x200,
};

// Constant registers.
enum : uint32_t {
    RSM_REG_WORLD_VIEW_PROJ = 0,
    RSM_REG_WORLD = 4,
    RSM_REG_INV_WORLD = 8,
    RSM_REG_UV_MATRIX = 12,
    RSM_REG_CONSTANTS = 16,
    RSM_REG_TEXGEN = 17,
    RSM_REG_POINT = 19,
    RSM_REG_FOG = 20,
    RSM_REG_PROJECTION = 21,
    RSM_REG_AMBIENT = 25,
    RSM_REG_LIGHTS = 26,
    RSM_REG_BONES = 42,
    RSM_REGISTERS = 192,
    RSM_MAX_LIGHTS = 4,
    RSM_MAX_BONES = (RSM_REGISTERS - RSM_REG_BONES) / 3,
};

// A 4x4 matrix of row vectors (p' = p M).
struct PCMatrix4 {
    float m[4][4];
};

class PCRenderStateMgr {
public:
    PCRenderStateMgr();
    PCRenderStateMgr(const PCRenderStateMgr&) = delete;
    PCRenderStateMgr& operator=(const PCRenderStateMgr&) = delete;

    // The device (not owned); everything is sent again at the next flush.
    void SetDevice(gfx::Device* device);
    gfx::Device* GetDevice() const { return mp_Device; }

    // Sends what is dirty: the shader of the state word, then the constant
    // ranges. Every draw calls it after choosing its vertex format.
    void Flush();

    void SetWorldMatrix(const PCMatrix4& world);
    void SetProjection(const PCMatrix4& projection);
    // Switching on loads the display's ambient colour; switching off clears
    // the light types. Either way the light count starts again at 0.
    void SetLighting(bool on);
    bool IsLightingOn() const { return (mul_State & RSM_LIGHTING) != 0; }
    // Fills the next light slot (at most four after a lighting switch, only
    // while lighting is on) from the light, its colour (engine colour) and
    // its matrix in the object's space.
    void AddLight(uint32_t type, const LightRecord* light, uint32_t colour, const MATH_tdst_Matrix* matrix);
    void SetBoneCount(int32_t count);
    void SetBoneMatrix(uint32_t index, const MATH_tdst_Matrix* matrix);
    // Six floats t0-t5 (u' = t0 u + t1 v + t4, v' = t2 u + t3 v + t5), or none.
    void SetMaterialUVTransform(const float* transform);
    void SetShadowTexMatrix(const PCMatrix4* matrix);
    // Generated (chrome) coordinates from an engine matrix's first two columns.
    void SetTexGenMatrix(const MATH_tdst_Matrix* matrix);
    void SetTexGenWithColour(uint32_t colour, const MATH_tdst_Matrix* matrix);
    void SetFog(bool on, float start, float end, float density);
    bool IsFogOn() const { return ml_Fog != 0; }
    // Only on devices whose largest point is at least 1024 pixels.
    void SetPointSpriteMode(bool on);
    bool IsPointSpriteMode() const { return (mul_State & RSM_POINT_SIZE) != 0; }
    void SetViewOffset(float distance);
    void SetScreenMaskPass(bool on);
    // One bit of the state word (15, 16, 17, 18, 19, 24, 25, 26); the shader
    // is chosen again only when the bit changes.
    void SetStateBit(uint32_t bit, bool on);
    void SetVertexColourBit(bool on) { SetStateBit(RSM_VERTEX_COLOUR, on); }
    void SetTexCoordCount(uint32_t count);
    // Back to plain transformed vertices with one coordinate set: skinning,
    // lighting and the per-draw bits go; the pass bits stay.
    void ResetStateBits();
    // Replays another cache's key, bones, constants and fog.
    void CopyFrom(const PCRenderStateMgr& other);

    // For tests and the drawing code.
    uint32_t GetStateWord() const { return mul_State; }
    uint32_t GetDirty() const { return mul_Dirty; }
    uint32_t GetLastKey() const { return maul_LastKey[0]; }
    int32_t GetLightCount() const { return ml_LightCount; }
    int32_t GetBoneCount() const { return ml_BoneCount; }
    const float* GetRegister(uint32_t reg) const { return maf_Constants[reg]; }
    const PCMatrix4& GetWorldMatrix() const { return mst_World; }
    const PCMatrix4& GetProjection() const { return mst_Projection; }

private:
    void Upload(uint32_t first, uint32_t count);
    void UpdateWorldViewProjection();
    void SetRegister(uint32_t reg, float x, float y, float z, float w);

    int32_t ml_LightCount = 0;
    uint32_t mul_Dirty = 0;
    gfx::Device* mp_Device = nullptr;
    uint32_t mul_State = 1;
    uint32_t mul_Key2 = 0;
    uint32_t maul_LastKey[2] = {0xFFFFFFFFu, 0};
    int32_t ml_BoneCount = 0;
    PCMatrix4 mst_World;
    PCMatrix4 mst_Projection;
    float maf_Constants[RSM_REGISTERS][4];
    int32_t ml_Fog = 0;
};

// The renderer's instance.
extern PCRenderStateMgr g_RenderStateMgr;

// 4x4 helpers of the renderer.
PCMatrix4 PCMatrix4_Identity();
PCMatrix4 PCMatrix4_Multiply(const PCMatrix4& a, const PCMatrix4& b);
// From an engine matrix with its row scale factors applied.
PCMatrix4 PCMatrix4_FromEngine(const MATH_tdst_Matrix* m);
