// The animation functions 13000-13023 and 13100-13110.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"

#include <algorithm>
#include <cmath>

#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"

namespace {

// Lets scripts read and steer an object's animation: the time, speed, mode and flags of its
// layers, the blend channels of layer 0, the objects and geometries of its bones, and its
// alignment with the music. Direct bodies find their data through Anim, Layer and Channel, which
// give null for what is absent, and typically answer 0 or change nothing then. Table handlers take
// their arguments last one first, then the target, and push a result if there is one. Animation
// times are in seconds while scripts count frames of one sixtieth, which is the value of kFrame.
constexpr float kFrame = 0.016666668f;
// The limit itself is still an index: 240 passes the test in ANIBoneGeometryObjectGet_C and 241
// does not.
constexpr uint8_t kNoGeometry = 240;  // above: the bone shows none
// A bit in the flags of the animation data, not in the flags of a layer.
constexpr uint16_t kSecondLayer = 0x200;

ANI_tdst_Data* Anim(const OBJ_tdst_GameObject* o) { return o ? OBJ_pst_GetAnimData(o) : nullptr; }

// The addressed layer with its channel block; null when there is none.
ANI_tdst_Layer* Layer(const OBJ_tdst_GameObject* o, int32_t i) {
    if (i < 0 || i > 3) return nullptr;
    ANI_tdst_Layer* l = ANI_Layer(Anim(o), i);
    // A layer without a channel block counts as absent, so callers can use dst_Channels[0] without
    // a test of their own.
    return l && l->dst_Channels ? l : nullptr;
}

// Channel i of layer 0 (low 8 bits of the index), null past the count.
ANI_tdst_Channel* Channel(const OBJ_tdst_GameObject* o, int32_t i) {
    ANI_tdst_Layer* l0 = Layer(o, 0);
    // Only the low byte selects the channel: 0x102 means channel 2, and -1 becomes 255, which the
    // count then has to allow.
    const int c = i & 0xFF;
    return l0 && c < ANI_GetBlendChannelCount(l0) ? &l0->dst_Channels[c] : nullptr;
}

void SetBit(uint16_t& flags, uint16_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

}  // namespace

// ================================================================== layers
float AI_EvalFunc_ANILayerFrequencyGet_C(OBJ_tdst_GameObject* o, int32_t layer) {
    const ANI_tdst_Layer* l = Layer(o, layer);
    return l ? l->f_Frequency : 0.0f;
}

void AI_EvalFunc_ANILayerFrequencySet_C(OBJ_tdst_GameObject* o, int32_t layer, float frequency) {
    ANI_tdst_Layer* l = Layer(o, layer);
    // An unchanged value returns early and spares the channel update.
    if (!l || l->f_Frequency == frequency) return;
    l->f_Frequency = frequency;
    // Has to follow the store, since the channels are updated from the layer that holds the new
    // frequency.
    ANI_UpdateChannelFrequencies(l);
}

float AI_EvalFunc_ANIFrameGet_C(OBJ_tdst_GameObject* o, int32_t layer) {
    ANI_tdst_Layer* l = Layer(o, layer);
    if (!l) return 0.0f;
    float t = 0.0f;
    // The layer's time is read from track 0 of its first channel; t keeps its 0 if nothing is
    // written to it.
    EVE_TrackListGetTime(ANI_ChannelList(&l->dst_Channels[0]), 0, &t, nullptr);
    // Seconds to frames: 0.5 gives 30.
    return t * 60.0f;
}

void AI_EvalFunc_ANIFrameSet_C(OBJ_tdst_GameObject* o, int32_t layer, float frame, int32_t refresh) {
    ANI_tdst_Layer* l = Layer(o, layer);
    if (!l) return;
    // Frames to seconds, the reverse of ANIFrameGet_C: frame 30 becomes about 0.5.
    ANI_SetLayerTime(l, frame * kFrame);
    // Only the two low bits of refresh count. 1, 2 and 3 all ask for the same refresh, while 4
    // asks for none and the time changes without one here.
    if (refresh & 3) ANI_RefreshPose(o, 3);
}

int32_t AI_EvalFunc_ANIFrameCountGet_C(OBJ_tdst_GameObject* o, int32_t layer) {
    const ANI_tdst_Layer* l = Layer(o, layer);
    // Measures track 0 of the first channel's animation; other tracks and blend channels have no
    // say.
    return l ? EVE_TrackDurationGet(l->dst_Channels[0].p_Animation, 0) : 0;
}

int32_t AI_EvalFunc_ANILayerModeGet_C(OBJ_tdst_GameObject* o, int32_t layer) {
    const ANI_tdst_Layer* l = Layer(o, layer);
    // The mode sits in bits 1 to 3 of the flags, so 0x000B gives 5.
    return l ? (l->uw_Flags >> 1) & 7 : 0;
}

void AI_EvalFunc_ANILayerModeSet_C(OBJ_tdst_GameObject* o, int32_t layer, int32_t mode) {
    if (ANI_tdst_Layer* l = Layer(o, layer)) {
        // Replaces the low four bits, so bit 0 is cleared along with the old mode: mode 5 on flags
        // 0x0123 gives 0x012A. Callers must keep the mode within 0 to 7, as larger values reach
        // into the flags above.
        l->uw_Flags = static_cast<uint16_t>((l->uw_Flags & 0xFFF0) | (static_cast<uint32_t>(mode) * 2u));
    }
}

void AI_EvalFunc_ANIBoneGeometrySet_C(OBJ_tdst_GameObject* o, int32_t bone, int32_t geometry) {
    // The geometry is cut to one byte, so -1 is passed on as 255.
    if (Anim(o)) ANI_SetBoneGeometry(o, static_cast<uint32_t>(bone), static_cast<uint8_t>(geometry), 1);
}

OBJ_tdst_GameObject* AI_EvalFunc_ANIBoneObjectGet_C(OBJ_tdst_GameObject* o, int32_t bone) {
    return Anim(o) ? ANI_GetBoneObject(o, static_cast<uint32_t>(bone)) : nullptr;
}

int32_t AI_EvalFunc_ANIFlag2Get_C(OBJ_tdst_GameObject* o) {
    const ANI_tdst_Data* d = Anim(o);
    return d && (d->uw_Flags & kSecondLayer) ? 1 : 0;
}

// Puts each track of the first channel of layer 0 at the end of its last event by writing the
// track states directly. It does not refresh the pose.
void AI_EvalFunc_ANILayerEndSet_C(OBJ_tdst_GameObject* o) {
    ANI_tdst_Layer* l0 = Layer(o, 0);
    if (!l0) return;
    ANI_tdst_Channel& c = l0->dst_Channels[0];
    const EVE_TrackData* data = c.p_Animation;
    if (!data || !data->pst_AllTracks || !c.p_TrackStates) return;
    // The track count comes from the animation and the state count from the channel, so the
    // smaller one keeps both arrays within bounds.
    const uint32_t n = std::min<uint32_t>(data->uw_NumTracks, c.ul_NbStates);
    for (uint32_t k = 0; k < n; ++k) {
        const EVE_Track& t = data->pst_AllTracks[k];
        // A track without events has no last one; the index below would wrap to 65535.
        if (!t.uw_NumEvents || !t.pst_AllEvents) continue;
        EVE_TrackState& s = c.p_TrackStates[k];
        s.uw_Index = static_cast<uint16_t>(t.uw_NumEvents - 1);
        // The state's time becomes the length of the last event in seconds: 45 frames give 0.75.
        s.f_Time = static_cast<float>(t.pst_AllEvents[t.uw_NumEvents - 1].uw_NumFrames) / 60.0f;
    }
}

// Finds the object that a geometry number stands for in the group of the bone's object. Number 255
// asks for the geometry the bone has now, and anything that cannot be resolved gives null.
OBJ_tdst_GameObject* AI_EvalFunc_ANIBoneGeometryObjectGet_C(OBJ_tdst_GameObject* o, int32_t bone, int32_t geometry) {
    const ANI_tdst_Data* d = Anim(o);
    if (!d || !d->pst_CurrentBoneTable) return nullptr;
    OBJ_tdst_GameObject* b = ANI_GetBoneObject(o, static_cast<uint32_t>(bone));
    if (!b) return nullptr;
    // Only the low byte counts, so a script can pass -1 to get the 255 case.
    uint32_t g = static_cast<uint32_t>(geometry) & 0xFF;
    if (g == 255) {
        const uint8_t index = ANI_GetBoneIndex(o, static_cast<uint32_t>(bone));
        // An index of ANI_C_MaxBones or more means the table does not hold this bone, and it must
        // not be used to read auc_Geometries.
        if (index >= ANI_C_MaxBones) return nullptr;
        g = d->pst_CurrentBoneTable->auc_Geometries[index];
        if (g > kNoGeometry) return nullptr;
    }
    // The extended data is read only if the identity flag says the object has it and the pointer
    // is set.
    const GRP_tdst_Group* group =
        (b->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && b->pst_Extended ? b->pst_Extended->pst_Group : nullptr;
    // The number is checked against the group's size before the lookup, whether it came from the
    // script or from the bone table.
    return group && g < GRP_ul_GetNbEntries(group) ? GRP_GetObjectByIndex(group, g) : nullptr;
}

// Gives the playing position of the current music, or -1 when sound is off, there is no manager or
// instance, the state is 7 or higher, or the instance is not playing.
float AI_ANIMusicTime() {
    const MusicManager* m = RUXA_IsSoundOn() ? MusicManager::Get() : nullptr;
    if (!m || m->st_Current.ul_State >= 7 || m->st_Current.l_Instance == -1) return -1.0f;
    if (!RUXA_IsSoundPlaying(m->st_Current.l_Instance)) return -1.0f;
    return SND_fn_rGetInstancePosition(m->st_Current.l_Instance);
}

void AI_EvalFunc_ANIMusicSync_C(const uint32_t* objects, int32_t count, float offset) {
    const float t = AI_ANIMusicTime() + offset;
    // Written as a negated comparison so that NaN is refused too. Without music, an offset of 0.25
    // gives -0.75 and no object is touched.
    if (!(t >= 0.0f) || !objects) return;
    for (int32_t i = 0; i < count; ++i) {
        OBJ_tdst_GameObject* o = AI_pst_ObjectFromValue(objects[i]);
        // The layer's frequency scales the position: at 60 the layer time equals t, and at 30 a t
        // of 2.0 becomes 1.0. Objects without a usable layer 0 are passed over.
        if (ANI_tdst_Layer* l0 = Layer(o, 0)) ANI_SetLayerTime(l0, t * l0->f_Frequency / 60.0f);
    }
}

// ================================================================== blend channels
int32_t AI_EvalFunc_ANIIsMultiBlend_C(OBJ_tdst_GameObject* o) {
    const ANI_tdst_Layer* l0 = Layer(o, 0);
    // Returns the flag's own bit and not 1, so scripts should test for non-zero.
    return l0 ? l0->dst_Channels[0].uw_Flags & ANI_C_ChannelFlag_Eight : 0;
}

int32_t AI_EvalFunc_ANIBlendChannelIsSet_C(OBJ_tdst_GameObject* o, int32_t channel) {
    return ANI_ChannelHasAnimation(Layer(o, 0), channel & 0xFF);
}

void AI_EvalFunc_ANIBlendReset_C(OBJ_tdst_GameObject* o) {
    if (ANI_tdst_Layer* l0 = Layer(o, 0)) ANI_ResetLayerChannels(l0);
}

void AI_EvalFunc_ANIBlendWeightSet_C(OBJ_tdst_GameObject* o, int32_t channel, float weight) {
    if (!Channel(o, channel)) return;
    // Weights are held to 0 to 1, so 1.5 is set as 1.0 and -0.2 as 0.
    const float w = weight < 0.0f ? 0.0f : (weight > 1.0f ? 1.0f : weight);
    ANI_SetChannelWeight(Layer(o, 0), channel & 0xFF, w);
}

float AI_EvalFunc_ANIBlendWeightGet_C(OBJ_tdst_GameObject* o, int32_t channel) {
    const ANI_tdst_Channel* c = Channel(o, channel);
    return c ? c->f_Weight : 0.0f;
}

void AI_EvalFunc_ANIBlendChannelFlagsSet_C(OBJ_tdst_GameObject* o, int32_t channel, int32_t on, int32_t enabled) {
    ANI_tdst_Channel* c = Channel(o, channel);
    if (!c) return;
    SetBit(c->uw_Flags, ANI_C_ChannelFlag_KeepWeight, on != 0);
    // This flag works the other way round: a non-zero enabled clears it, and
    // ANIBlendChannelIsFlag8Clear then answers 1.
    SetBit(c->uw_Flags, ANI_C_ChannelFlag_KeepKeep, enabled == 0);
}

int32_t AI_EvalFunc_ANIBlendChannelFlagGet_C(OBJ_tdst_GameObject* o, int32_t channel) {
    const ANI_tdst_Channel* c = Channel(o, channel);
    return c ? c->uw_Flags & ANI_C_ChannelFlag_KeepWeight : 0;
}

void AI_EvalFunc_ANIPoseRefresh_C(OBJ_tdst_GameObject* o) {
    if (Anim(o)) ANI_UpdateObjectNoTime(o);
}

void AI_EvalFunc_ANIBlendFlagSet_C(OBJ_tdst_GameObject* o, int32_t on) {
    // The flag is kept on channel 0 only; ANIBlendFlagGet reads it from the same place.
    if (ANI_tdst_Channel* c = Channel(o, 0)) SetBit(c->uw_Flags, ANI_C_ChannelFlag_Accumulate, on != 0);
}

// ================================================================== table handlers
namespace {

using aiargs::TakeTarget;

// Pushes the result and steps to the next node. A TakeTarget written in the argument list runs
// before this body, so the target is taken before the result is pushed.
AI_Node* PushInt(AI_Node* node, int32_t v) {
    AI_PushInt(v);
    return node + 1;
}
AI_Node* PushFloat(AI_Node* node, float v) {
    AI_PushFloat(v);
    return node + 1;
}
AI_Node* PushObject(AI_Node* node, const OBJ_tdst_GameObject* o) {
    // The qualified name is needed because a plain PushObject would find this two-argument helper
    // first.
    aiargs::PushObject(o);
    return node + 1;
}

}  // namespace

AI_Node* AI_EvalFunc_ANILayerFrequencyGet(AI_Node* node) {
    const int32_t layer = AI_TakeInt();
    return PushFloat(node, AI_EvalFunc_ANILayerFrequencyGet_C(TakeTarget(), layer));
}

AI_Node* AI_EvalFunc_ANILayerFrequencySet(AI_Node* node) {
    const float frequency = AI_TakeFloat();
    const int32_t layer = AI_TakeInt();
    AI_EvalFunc_ANILayerFrequencySet_C(TakeTarget(), layer, frequency);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIFrameGet(AI_Node* node) {
    const int32_t layer = AI_TakeInt();
    return PushFloat(node, AI_EvalFunc_ANIFrameGet_C(TakeTarget(), layer));
}

AI_Node* AI_EvalFunc_ANIFrameSet(AI_Node* node) {
    const int32_t refresh = AI_TakeInt();
    const float frame = AI_TakeFloat();
    const int32_t layer = AI_TakeInt();
    AI_EvalFunc_ANIFrameSet_C(TakeTarget(), layer, frame, refresh);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIFrameCountGet(AI_Node* node) {
    const int32_t layer = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_ANIFrameCountGet_C(TakeTarget(), layer));
}

// Answers a constant and takes neither an argument nor the target.
AI_Node* AI_EvalFunc_ANIMinusOneGet(AI_Node* node) {
    return PushInt(node, -1);
}

AI_Node* AI_EvalFunc_ANILayerFlagsGet(AI_Node* node) {
    const int32_t layer = AI_TakeInt();
    // The target is taken whatever the layer number is, so a bad layer still uses up the same
    // input.
    const ANI_tdst_Layer* l = Layer(TakeTarget(), layer);
    return PushInt(node, l ? l->uw_Flags : 0);
}

AI_Node* AI_EvalFunc_ANILayerFlagsSet(AI_Node* node) {
    const int32_t clear = AI_TakeInt();
    const int32_t set = AI_TakeInt();
    const int32_t layer = AI_TakeInt();
    if (ANI_tdst_Layer* l = Layer(TakeTarget(), layer)) {
        // Bits are set first and cleared afterwards, so a bit in both masks ends up clear: flags
        // 0x01 with set 0x06 and clear 0x03 give 0x04.
        l->uw_Flags = static_cast<uint16_t>((l->uw_Flags | static_cast<uint32_t>(set)) & ~static_cast<uint32_t>(clear));
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_ANILayerFlagsTest(AI_Node* node) {
    const int32_t mask = AI_TakeInt();
    const int32_t layer = AI_TakeInt();
    const ANI_tdst_Layer* l = Layer(TakeTarget(), layer);
    // Gives the matching bits themselves, not 0 or 1.
    return PushInt(node, l ? l->uw_Flags & mask : 0);
}

AI_Node* AI_EvalFunc_ANILayerModeGet(AI_Node* node) {
    const int32_t layer = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_ANILayerModeGet_C(TakeTarget(), layer));
}

AI_Node* AI_EvalFunc_ANILayerModeSet(AI_Node* node) {
    const int32_t mode = AI_TakeInt();
    const int32_t layer = AI_TakeInt();
    AI_EvalFunc_ANILayerModeSet_C(TakeTarget(), layer, mode);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIBoneGeometrySet(AI_Node* node) {
    const int32_t geometry = AI_TakeInt();
    const int32_t bone = AI_TakeInt();
    AI_EvalFunc_ANIBoneGeometrySet_C(TakeTarget(), bone, geometry);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIBoneObjectGet(AI_Node* node) {
    const int32_t bone = AI_TakeInt();
    return PushObject(node, AI_EvalFunc_ANIBoneObjectGet_C(TakeTarget(), bone));
}

AI_Node* AI_EvalFunc_ANIFlag2Get(AI_Node* node) { return PushInt(node, AI_EvalFunc_ANIFlag2Get_C(TakeTarget())); }

AI_Node* AI_EvalFunc_ANILayerEndSet(AI_Node* node) {
    AI_EvalFunc_ANILayerEndSet_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIRebuildFromModel(AI_Node* node) {
    const int32_t flag = AI_TakeInt();
    OBJ_tdst_GameObject* model = aiargs::TakeObject();
    OBJ_tdst_GameObject* o = TakeTarget();
    // All inputs are already taken at this point, so skipping the rebuild leaves the stack as a
    // completed call would.
    if (Anim(o) && model) ANI_RebuildFromModel(o, model, flag);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIBoneGeometryGet(AI_Node* node) {
    const int32_t bone = AI_TakeInt();
    OBJ_tdst_GameObject* o = TakeTarget();
    const ANI_tdst_Data* d = Anim(o);
    if (!d || !d->pst_CurrentBoneTable) return PushInt(node, -1);
    // A bone id the table does not hold has no geometry either.
    const uint8_t index = ANI_GetBoneIndex(o, static_cast<uint32_t>(bone));
    // The stored byte is returned unfiltered, so a value above kNoGeometry reaches the script,
    // while -1 means there is no table or no such bone.
    return PushInt(node, index < ANI_C_MaxBones ? d->pst_CurrentBoneTable->auc_Geometries[index] : -1);
}

AI_Node* AI_EvalFunc_ANIBoneGeometryObjectGet(AI_Node* node) {
    const int32_t geometry = AI_TakeInt();
    const int32_t bone = AI_TakeInt();
    return PushObject(node, AI_EvalFunc_ANIBoneGeometryObjectGet_C(TakeTarget(), bone, geometry));
}

AI_Node* AI_EvalFunc_ANISecondLayerFlagTest(AI_Node* node) {
    const ANI_tdst_Data* d = Anim(TakeTarget());
    // Layer 1 is looked up only when the data's flag announces it. ANI_Layer is used directly, so
    // unlike with Layer a missing channel block does not matter.
    const ANI_tdst_Layer* l1 = d && (d->uw_Flags & kSecondLayer) ? ANI_Layer(d, 1) : nullptr;
    return PushInt(node, l1 && (l1->uc_BlendFlags & 0x80) ? 1 : 0);
}

AI_Node* AI_EvalFunc_ANIMusicSync(AI_Node* node) {
    const float offset = AI_TakeFloat();
    const int32_t count = AI_TakeInt();
    // The element size is that of a 32-bit object word; ANIMusicSync_C turns each word into an
    // object pointer.
    const AI_tdst_ArrayArg array = AI_TakeArray(sizeof(uint32_t));
    // The count is held to the array the script passed.
    AI_EvalFunc_ANIMusicSync_C(static_cast<const uint32_t*>(array.p_First),
                               static_cast<int32_t>(AI_BoundCount(count, array.ul_Capacity)), offset);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIIsMultiBlend(AI_Node* node) { return PushInt(node, AI_EvalFunc_ANIIsMultiBlend_C(TakeTarget())); }

AI_Node* AI_EvalFunc_ANIBlendChannelIsSet(AI_Node* node) {
    const int32_t channel = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_ANIBlendChannelIsSet_C(TakeTarget(), channel));
}

AI_Node* AI_EvalFunc_ANIBlendReset(AI_Node* node) {
    AI_EvalFunc_ANIBlendReset_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIBlendWeightSet(AI_Node* node) {
    const float weight = AI_TakeFloat();
    const int32_t channel = AI_TakeInt();
    AI_EvalFunc_ANIBlendWeightSet_C(TakeTarget(), channel, weight);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIBlendWeightGet(AI_Node* node) {
    const int32_t channel = AI_TakeInt();
    return PushFloat(node, AI_EvalFunc_ANIBlendWeightGet_C(TakeTarget(), channel));
}

AI_Node* AI_EvalFunc_ANIBlendChannelFlagsSet(AI_Node* node) {
    const int32_t enabled = AI_TakeInt();
    const int32_t on = AI_TakeInt();
    const int32_t channel = AI_TakeInt();
    AI_EvalFunc_ANIBlendChannelFlagsSet_C(TakeTarget(), channel, on, enabled);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIBlendChannelFlagGet(AI_Node* node) {
    const int32_t channel = AI_TakeInt();
    return PushInt(node, AI_EvalFunc_ANIBlendChannelFlagGet_C(TakeTarget(), channel));
}

AI_Node* AI_EvalFunc_ANIBlendChannelIsFlag8Clear(AI_Node* node) {
    const int32_t channel = AI_TakeInt();
    const ANI_tdst_Channel* c = Channel(TakeTarget(), channel);
    // 0 can mean that the flag is set or that the channel does not exist.
    return PushInt(node, c && !(c->uw_Flags & ANI_C_ChannelFlag_KeepKeep) ? 1 : 0);
}

AI_Node* AI_EvalFunc_ANIPoseRefresh(AI_Node* node) {
    AI_EvalFunc_ANIPoseRefresh_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIBlendFlagSet(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    AI_EvalFunc_ANIBlendFlagSet_C(TakeTarget(), on);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIBlendFlagGet(AI_Node* node) {
    const ANI_tdst_Channel* c = Channel(TakeTarget(), 0);
    // Returns the raw flag bit, or 0 when layer 0 has no channels.
    return PushInt(node, c ? c->uw_Flags & ANI_C_ChannelFlag_Accumulate : 0);
}
