/*
 * Measures how much of each registered halo is visible and draws it with that ratio. GetBatch puts
 * a halo's record into the current map, taking it over from the previous map when it was drawn
 * there before, so its ratio and waiting queries carry on. Render draws the current records,
 * deletes those left in the previous map and swaps the maps for the next frame. The records share
 * one query device, which must be set before a record is made, and Close must run while that
 * device still exists.
 */
#include "Source/PCGraphics/PCOverlayBatchMgr.h"

#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"

PCOverlayBatchMgr g_OverlayBatchMgr;

namespace {

// The device the records make their queries on (process wide, as the
// records outlive no device).
gfx::Device* g_pst_QueryDevice = nullptr;

void SetDepthFunction(uint32_t cmp) {
    if (g_pst_QueryDevice) g_pst_QueryDevice->SetRenderState(gfx::RS_ZFUNC, cmp);
}

}  // namespace

PCHaloOcclusion::PCHaloOcclusion(void* modifier) : mp_Modifier(modifier) {
    // Without a device the query pointers stay null, and Render then keeps the ratio at zero.
    if (!g_pst_QueryDevice) return;
    for (uint32_t i = 0; i < kRing; ++i) {
        if (gfx::Failed(g_pst_QueryDevice->CreateQuery(gfx::QUERYTYPE_OCCLUSION, &mapo_Total[i])))
            mapo_Total[i] = nullptr;
        if (gfx::Failed(g_pst_QueryDevice->CreateQuery(gfx::QUERYTYPE_OCCLUSION, &mapo_Visible[i])))
            mapo_Visible[i] = nullptr;
    }
}

PCHaloOcclusion::~PCHaloOcclusion() {
    for (uint32_t i = 0; i < kRing; ++i) {
        if (mapo_Total[i]) mapo_Total[i]->Release();
        if (mapo_Visible[i]) mapo_Visible[i]->Release();
    }
}

void PCHaloOcclusion::Render() {
    auto* h = static_cast<MDF_tdst_Modifier*>(mp_Modifier);
    // With three pairs waiting, no new one is issued, since its slot still holds an unread answer.
    // Past this block at least one pair is pending, so the decrements below cannot go under zero.
    if (mul_Pending < kRing) {
        gfx::Query* total = mapo_Total[mul_IssueIndex];
        gfx::Query* visible = mapo_Visible[mul_IssueIndex];
        MDF_GlowHalo_SetCurrentSize(h, 0.5f * MDF_GlowHalo_GetSize(h, 0));
        g_RenderStateMgr.SetViewOffset(-MDF_GlowHalo_GetDepthOffset(h));
        // The first draw passes the depth test everywhere and counts the halo's full area; the
        // second, with the normal test, counts the part not hidden by the scene.
        SetDepthFunction(gfx::CMP_ALWAYS);
        if (total) total->Issue(gfx::ISSUE_BEGIN);
        MDF_GlowHalo_Draw(h, 0.0f);
        if (total) total->Issue(gfx::ISSUE_END);
        SetDepthFunction(gfx::CMP_LESSEQUAL);
        if (visible) visible->Issue(gfx::ISSUE_BEGIN);
        MDF_GlowHalo_Draw(h, 0.0f);
        if (visible) visible->Issue(gfx::ISSUE_END);
        MDF_GlowHalo_SetCurrentSize(h, 0.5f * MDF_GlowHalo_GetSize(h, 1));
        mul_IssueIndex = (mul_IssueIndex + 1) % kRing;
        ++mul_Pending;
    }
    gfx::Query* total = mapo_Total[mul_ReadIndex];
    gfx::Query* visible = mapo_Visible[mul_ReadIndex];
    if (!total || !visible) {
        // A query that could not be made never answers: the halo stays hidden.
        mf_Ratio = 0.0f;
        mul_ReadIndex = (mul_ReadIndex + 1) % kRing;
        --mul_Pending;
    } else {
        uint32_t t = 0, v = 0;
        // Both counts must be in before the read index moves. If one is late, the same pair is
        // asked again next time and the old ratio stays.
        if (total->GetData(&t, sizeof t, 0) == gfx::S_OK && visible->GetData(&v, sizeof v, 0) == gfx::S_OK) {
            // With 600 pixels in total and 150 visible the ratio is 0.25. A total of zero, as for
            // a halo off the screen, gives 0 instead of a division by zero.
            mf_Ratio = t ? static_cast<float>(v) / static_cast<float>(t) : 0.0f;
            mul_ReadIndex = (mul_ReadIndex + 1) % kRing;
            --mul_Pending;
        }
    }
    // The visible draw ignores depth, because the occlusion is already expressed by the ratio.
    SetDepthFunction(gfx::CMP_ALWAYS);
    MDF_GlowHalo_Draw(h, mf_Ratio);
}

PCOverlayBatchMgr::~PCOverlayBatchMgr() {
    // Static destruction: the device is gone; only the memory is given back.
    for (auto* map : {&m_Current, &m_Previous}) {
        for (auto& [key, record] : *map) {
            // The record's destructor releases non-null queries, so they are nulled first to keep
            // it away from the dead device.
            for (gfx::Query*& q : record->mapo_Total) q = nullptr;
            for (gfx::Query*& q : record->mapo_Visible) q = nullptr;
            delete record;
        }
        map->clear();
    }
}

void PCOverlayBatchMgr::SetDevice(gfx::Device* device) {
    mp_Device = device;
    g_pst_QueryDevice = device;
}

PCHaloOcclusion* PCOverlayBatchMgr::GetBatch(void* halo) {
    auto it = m_Current.find(halo);
    if (it != m_Current.end()) return it->second;
    PCHaloOcclusion* record = nullptr;
    auto old = m_Previous.find(halo);
    if (old != m_Previous.end()) {
        record = old->second;
        m_Previous.erase(old);
    } else {
        record = new PCHaloOcclusion(halo);
    }
    m_Current[halo] = record;
    return record;
}

void PCOverlayBatchMgr::Render() {
    // A frame without halos returns here and leaves the previous map, with its records, as it was.
    if (m_Current.empty()) return;
    g_RenderStateMgr.SetStateBit(RSM_VIEW_OFFSET, true);
    for (auto& [key, record] : m_Current) record->Render();
    g_RenderStateMgr.SetStateBit(RSM_VIEW_OFFSET, false);
    SetDepthFunction(gfx::CMP_LESSEQUAL);
    // Halos not registered this frame lose their records.
    for (auto& [key, record] : m_Previous) delete record;
    m_Previous.clear();
    // The previous map is empty at this point, so the swap leaves an empty current map for the
    // next frame's registrations.
    m_Previous.swap(m_Current);
}

void PCOverlayBatchMgr::Close() {
    for (auto* map : {&m_Current, &m_Previous}) {
        for (auto& [key, record] : *map) delete record;
        map->clear();
    }
}

const PCHaloOcclusion* PCOverlayBatchMgr::Find(void* halo) const {
    auto it = m_Current.find(halo);
    if (it != m_Current.end()) return it->second;
    it = m_Previous.find(halo);
    return it == m_Previous.end() ? nullptr : it->second;
}

void PCOverlayBatchMgr_SetDevice(gfx::Device* device) { g_OverlayBatchMgr.SetDevice(device); }
void PCOverlayBatchMgr_Close() { g_OverlayBatchMgr.Close(); }
void PCOverlayBatchMgr_Render() { g_OverlayBatchMgr.Render(); }
void PCOverlayBatchMgr_GetBatch(void* halo) { g_OverlayBatchMgr.GetBatch(halo); }
