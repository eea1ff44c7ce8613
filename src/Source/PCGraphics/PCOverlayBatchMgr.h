#pragma once
// Halo visibility: every halo registered in a frame is drawn twice into
// occlusion queries, once through everything and once against the depth
// buffer, and is then drawn with the ratio of the two pixel counts. Results
// are read without waiting, up to three frames after they were asked for; a
// halo keeps its last ratio until new counts arrive. Main thread.

#include <cstdint>
#include <map>

#include "Platform/Graphics/GfxDevice.h"

class PCHaloOcclusion {
public:
    static constexpr uint32_t kRing = 3;
    explicit PCHaloOcclusion(void* modifier);
    ~PCHaloOcclusion();
    PCHaloOcclusion(const PCHaloOcclusion&) = delete;
    PCHaloOcclusion& operator=(const PCHaloOcclusion&) = delete;

    // Issues a pair when fewer than three wait, takes the oldest pair's
    // answer when both are in, and draws the halo with the ratio.
    void Render();

    gfx::Query* mapo_Total[kRing] = {};
    gfx::Query* mapo_Visible[kRing] = {};
    void* mp_Modifier;
    float mf_Ratio = 0.0f;
    uint32_t mul_IssueIndex = 0;
    uint32_t mul_ReadIndex = 0;
    uint32_t mul_Pending = 0;
};

class PCOverlayBatchMgr {
public:
    PCOverlayBatchMgr() = default;
    ~PCOverlayBatchMgr();
    PCOverlayBatchMgr(const PCOverlayBatchMgr&) = delete;
    PCOverlayBatchMgr& operator=(const PCOverlayBatchMgr&) = delete;

    void SetDevice(gfx::Device* device);
    // Registers a halo (its modifier) for this frame; registering it again
    // in the same frame keeps its one record.
    PCHaloOcclusion* GetBatch(void* halo);
    void Render();
    // Destroys every record of both maps.
    void Close();

    const PCHaloOcclusion* Find(void* halo) const;
    size_t GetCurrentCount() const { return m_Current.size(); }
    size_t GetPreviousCount() const { return m_Previous.size(); }

private:
    gfx::Device* mp_Device = nullptr;
    std::map<void*, PCHaloOcclusion*> m_Current;
    std::map<void*, PCHaloOcclusion*> m_Previous;
};

extern PCOverlayBatchMgr g_OverlayBatchMgr;

void PCOverlayBatchMgr_SetDevice(gfx::Device* device);
void PCOverlayBatchMgr_Close();
void PCOverlayBatchMgr_Render();
void PCOverlayBatchMgr_GetBatch(void* halo);
