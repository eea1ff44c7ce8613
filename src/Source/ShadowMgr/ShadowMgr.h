#pragma once
// Projected shadows. Each caster (an object with a shadow modifier) owns a
// shadow state; every frame its silhouette is drawn from above into one of
// the texture manager's shadow textures, which is then projected, darkening,
// onto the objects that registered as receivers during the frame and whose
// volumes touch the caster's sphere. Shadow textures are held only within a
// frame. Main thread.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Platform/Graphics/GfxDevice.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"

struct OBJ_tdst_GameObject;
struct GraphicObject;

struct ShadowState {
    int32_t l_Index;
    int32_t l_Texture;  // -1 none
    uint8_t uc_Clear;
    uint8_t uc_Drawn;
    PCMatrix4 st_LightView;
    PCMatrix4 st_LightProjection;
    void* p_Data;  // the shadow modifier's data; none: the state is free
    OBJ_tdst_GameObject* pst_Caster;
};

class ShadowMgr {
public:
    static constexpr int32_t MaxShadowStates = 32;
    static constexpr int32_t MaxReceivers = 512;

    ShadowMgr();
    ShadowMgr(const ShadowMgr&) = delete;
    ShadowMgr& operator=(const ShadowMgr&) = delete;

    void SetDevice(gfx::Device* device) { mp_Device = device; }
    // A 33rd state ends the program with the assertion report.
    void CreateShadow(OBJ_tdst_GameObject* caster, void* data);
    void DestroyShadow(OBJ_tdst_GameObject* caster);
    void MarkShadowDirty(OBJ_tdst_GameObject* caster);
    // A 17th texture in a frame ends the program with the assertion report.
    void AssignShadowTextureIndex(ShadowState* state);
    void RenderShadowMap(OBJ_tdst_GameObject* caster, GraphicObject* mesh);
    // Receivers past the 512th of a frame are not recorded.
    void AddReceiver(OBJ_tdst_GameObject* object);
    void RenderReceivers();

    // The light's view and projection for a caster at a position with a
    // bounding sphere of radius r; near, far and size as drawn.
    static void LightMatrices(const MATH_tdst_Vector& position, float radius, PCMatrix4* view, PCMatrix4* projection,
                              float* near_plane, float* far_plane, float* size);
    // Shadows on, and a shadow quality of at least 1.
    static bool Enabled();

    ShadowState* FindState(const OBJ_tdst_GameObject* caster);
    const ShadowState& GetState(int32_t i) const { return mast_States[i]; }
    int32_t GetReceiverCount() const { return ml_ReceiverCount; }
    bool IsTextureInUse(int32_t i) const { return i >= 0 && i < 16 && mauc_TextureUsed[i]; }
    int32_t GetTexturesInUse() const;

private:
    struct Receiver {
        OBJ_tdst_GameObject* pst_Object;
        MATH_tdst_Matrix st_Matrix;
    };
    void FreeTexture(ShadowState& state);

    gfx::Device* mp_Device = nullptr;
    ShadowState mast_States[MaxShadowStates];
    Receiver mast_Receivers[MaxReceivers];
    int32_t ml_ReceiverCount = 0;
    uint8_t mauc_TextureUsed[16] = {};
};

extern ShadowMgr g_ShadowMgr;

void ShadowMgr_SetDevice(gfx::Device* device);
void ShadowMgr_CreateShadow(OBJ_tdst_GameObject* caster, void* data);
void ShadowMgr_DestroyShadow(OBJ_tdst_GameObject* caster);
void ShadowMgr_MarkShadowDirty(OBJ_tdst_GameObject* caster);
void ShadowMgr_RenderShadowMap(OBJ_tdst_GameObject* caster, GraphicObject* mesh);
void ShadowMgr_AddReceiver(OBJ_tdst_GameObject* object);
void ShadowMgr_RenderReceivers();
