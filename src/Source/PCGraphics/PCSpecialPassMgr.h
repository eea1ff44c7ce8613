#pragma once
// The renderer's fixed passes beside the ordinary drawing: the screen-mask
// pass (water surfaces drawn over a copy of the scene), the special element
// pass and the letterbox bars. They set device states directly, so each
// invalidates the blend stage cache when it ends. Main thread.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Platform/Graphics/GfxDevice.h"

struct DisplayRecord;
struct OBJ_tdst_GameObject;
struct GraphicObject;

class PCSpecialPassMgr {
public:
    static constexpr uint32_t kMaxObjects = 10;

    PCSpecialPassMgr() = default;
    PCSpecialPassMgr(const PCSpecialPassMgr&) = delete;
    PCSpecialPassMgr& operator=(const PCSpecialPassMgr&) = delete;

    // Makes the mask target when video option 7 and shader support allow it.
    void Init();
    void SetDevice(gfx::Device* device);
    void ReleaseTarget();
    void ResetList() { mul_Count = 0; }
    bool Contains(const OBJ_tdst_GameObject* o) const;
    // Further objects past the tenth are not collected that frame.
    void Add(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* matrix);
    // Draws the collected objects and empties the list.
    void Render();

    uint32_t GetCount() const { return mul_Count; }
    // The matrix an object was listed with (tests look at it); null past the count.
    const MATH_tdst_Matrix* GetMatrix(uint32_t i) const { return i < mul_Count ? &mast_Matrices[i] : nullptr; }
    gfx::Surface* GetMaskTarget() const { return mp_MaskTarget; }
    gfx::Texture* GetPassTexture() const { return mp_PassTexture; }

private:
    gfx::Device* mp_Device = nullptr;
    gfx::Texture* mp_PassTexture = nullptr;  // not owned: a post-effect target
    gfx::Surface* mp_MaskTarget = nullptr;
    OBJ_tdst_GameObject* mapst_Objects[kMaxObjects] = {};
    MATH_tdst_Matrix mast_Matrices[kMaxObjects] = {};
    uint32_t mul_Count = 0;
};

extern PCSpecialPassMgr g_SpecialPassMgr;

void PCSpecialPassMgr_Init();
void PCSpecialPassMgr_SetDevice(gfx::Device* device);
void PCSpecialPassMgr_ReleaseTarget();
void PCSpecialPassMgr_Render();
bool PCSpecialPassMgr_Contains(OBJ_tdst_GameObject* o);
void PCSpecialPassMgr_Add(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* matrix);
// A queued element group: the geometry's vertex buffer, the second buffer
// (the visual's own), and the elements whose cached index buffers are drawn.
class PCVertexBufferBase;
struct PCElement;
struct PCSpecialElementGroup {
    PCVertexBufferBase* pst_Buffer0;
    PCVertexBufferBase* pst_Buffer1;
    int32_t l_NbElements;
    PCElement* dst_Elements;
};
// The special element pass for one queued element group of a geometry.
void PCGraphics_DrawSpecialElement(const PCSpecialElementGroup* group, GraphicObject* geometry);
// The post effects, then the letterbox bars of the display's fade value.
void PCGraphics_DrawFade(DisplayRecord* display);
