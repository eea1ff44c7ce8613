#include "Interim/AnimationHooks.h"

#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "Platform/Kernel/VirtualMemory.h"

#define HOOK(name) Interim_Trace(#name)

ANI_tdst_Data* ANI_Alloc() {
    auto* data = OBJ_New<ANI_tdst_Data>();
    data->ul_PendingTransition = 0xFFFF;
    data->uw_CurrentAction = 0xFFFF;
    data->uc_CurrentItem = 255;
    data->uc_TextureSetControl = 0x8;
    return data;
}

namespace {
void FreeChannels(ANI_tdst_Channel*& channels) {
    if (!channels) return;
    const int n = (channels[0].uw_Flags & ANI_C_ChannelFlag_Eight) ? 8 : 1;
    for (int i = 0; i < n; ++i) OBJ_Free(channels[i].p_TrackStates);
    OBJ_Free(channels);
    channels = nullptr;
}
}  // namespace

void ANI_Free(ANI_tdst_Data* data, int) {
    if (!data) return;
    HOOK(ANI_Free);
    for (ANI_tdst_Layer* layer : data->apst_Layers) {
        if (!layer || layer == reinterpret_cast<ANI_tdst_Layer*>(-1)) continue;
        // Before the hand-over a layer word holds a key, not a layer.
        if (!plat::VmInArena(layer)) continue;
        FreeChannels(layer->dst_Channels);
        OBJ_Free(layer);
    }
    if (data->pst_Secondary) {
        ANI_ReleaseLayer(data->pst_Secondary);
        OBJ_Free(data->pst_Secondary);
    }
    for (uint32_t i = 0; i < data->ul_NbKeptVisuals; ++i) {
        if (data->dpst_KeptVisuals[i]) OBJ_FreeVisualRecord(data->dpst_KeptVisuals[i]);
    }
    OBJ_Free(data->dpst_KeptVisuals);
    OBJ_Free(data);
}

void ANI_InitSecondaryState(ANI_tdst_SecondaryState* state) {
    *state = {};
    state->dst_Channels = OBJ_NewArray<ANI_tdst_Channel>(1);
    state->w_BlendAction = -1;
    state->uc_BlendItem = 255;
}

void ANI_ReleaseLayer(ANI_tdst_SecondaryState* state) { FreeChannels(state->dst_Channels); }

OBJ_tdst_GameObject* ANI_GetBoneObject(OBJ_tdst_GameObject* o, uint32_t index) {
    const ANI_tdst_Data* data = OBJ_pst_GetAnimData(o);
    return GRP_GetObjectByIndex(data ? data->pst_Group : nullptr, index);
}
void ANI_UpdateObjectAnimation(OBJ_tdst_GameObject*, float) { HOOK(ANI_UpdateObjectAnimation); }
void ANI_UpdateFromFather(OBJ_tdst_GameObject*) { HOOK(ANI_UpdateFromFather); }
void ANI_RefreshPose(OBJ_tdst_GameObject*, int) { HOOK(ANI_RefreshPose); }
std::vector<Interim_tdst_TwoBoneCall> Interim_gst_TwoBoneCalls;
void ANI_TwoBoneSolve(MATH_tdst_Matrix* root, MATH_tdst_Matrix* middle, MATH_tdst_Matrix* end, float middle_length,
                      float end_length) {
    HOOK(ANI_TwoBoneSolve);
    Interim_gst_TwoBoneCalls.push_back({*root, *middle, *end, middle_length, end_length});
}
void ANI_AddLayerAnimationRefs(ANI_tdst_Data*) { HOOK(ANI_AddLayerAnimationRefs); }
void ANI_ChangeFather(OBJ_tdst_GameObject*, OBJ_tdst_GameObject*) { HOOK(ANI_ChangeFather); }
void ANI_SetBoneGeometry(OBJ_tdst_GameObject*, int32_t, int32_t, int32_t) { HOOK(ANI_SetBoneGeometry); }
void ANI_ResetSkeletonBones(OBJ_tdst_GameObject*) { HOOK(ANI_ResetSkeletonBones); }
int32_t Interim_gi_BoneDefaultGeometry = -1;
MATH_tdst_Vector Interim_gst_Wind = {0.0f, 0.0f, 0.0f};
void WOR_CandidateTable_Query(void*, OBJ_tdst_GameObject*, WindReceiver*, MATH_tdst_Vector* out) {
    HOOK(WOR_CandidateTable_Query);
    *out = Interim_gst_Wind;
}
int32_t ANI_GetBoneDefaultGeometry(OBJ_tdst_GameObject*, int32_t) { return Interim_gi_BoneDefaultGeometry; }

void ACT_ClearAttachedMatrices(OBJ_tdst_GameObject*) { HOOK(ACT_ClearAttachedMatrices); }
void ACT_HandOverObject(OBJ_tdst_GameObject* o) {
    // Nothing can load skeletons or start animations yet: the keys the object
    // loader left in their places name nothing.
    HOOK(ACT_HandOverObject);
    ANI_tdst_Data* data = OBJ_pst_GetAnimData(o);
    if (!data) return;
    if (!plat::VmInArena(data->apst_Layers[0])) data->apst_Layers[0] = nullptr;
    if (!plat::VmInArena(data->pst_CurrentBoneTable)) data->pst_CurrentBoneTable = nullptr;
    if (!plat::VmInArena(data->pst_ModelGroup)) data->pst_ModelGroup = nullptr;
}
void ACT_CopyAnimationState(WOR_tdst_World*, OBJ_tdst_GameObject*, OBJ_tdst_GameObject*) {
    HOOK(ACT_CopyAnimationState);
}
int ACT_SetAction(OBJ_tdst_GameObject*, int, uint32_t, void*) {
    HOOK(ACT_SetAction);
    return 0;
}
void ACT_KitAddUse(ACT_tdst_ActionKit*) { HOOK(ACT_KitAddUse); }
void ACT_KitLoadSharedTracks(ACT_tdst_ActionKit*) { HOOK(ACT_KitLoadSharedTracks); }

void* ACT_ul_CallbackLoadActionKit(uint32_t) {
    HOOK(ACT_ul_CallbackLoadActionKit);
    return nullptr;
}

void EventTrackPlayerManager_AddObject(OBJ_tdst_GameObject*) { HOOK(EventTrackPlayerManager_AddObject); }
void EventTrackPlayerManager_RemoveObject(OBJ_tdst_GameObject*) {
    HOOK(EventTrackPlayerManager_RemoveObject);
}

void MDF_Shadow_MarkTextures(uint8_t*) { HOOK(MDF_Shadow_MarkTextures); }
void MDF_Shadow_SubmitAll() { HOOK(MDF_Shadow_SubmitAll); }
void MDF_FlushPendingList() { HOOK(MDF_FlushPendingList); }
void MDF_WaterRipples_BeginFrame() { HOOK(MDF_WaterRipples_BeginFrame); }
void MDF_DrawMotionTrails() { HOOK(MDF_DrawMotionTrails); }
void MDF_NoiseEffect_DrawQueued() { HOOK(MDF_NoiseEffect_DrawQueued); }

// ------------------------------------------------------------------ modifier chains around drawing

bool Interim_gb_TextureImprintOn = false;
bool MDF_TextureImprint_IsOn() { return Interim_gb_TextureImprintOn; }
void MDF_TextureImprint_Draw(OBJ_tdst_GameObject*, GraphicObject*) { Interim_Trace("MDF_TextureImprint_Draw"); }
