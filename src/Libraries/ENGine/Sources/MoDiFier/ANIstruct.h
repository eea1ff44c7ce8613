#pragma once
// Animation data of an animated object (identity 0x2): its action state, four
// layers of channels that play event-track lists, the secondary action, the
// skeleton groups and the bone geometry tables; and the channel helpers the
// rest of the animation code shares. Main thread, except creation and
// freeing, which follow the object loader.
//
// Time units: event durations count 1/60 s frames; layer and channel
// frequencies are frames per second (60 plays at the authored speed); blend
// clocks count 1/15360 s in 16 bits.

#include <cstddef>
#include <cstdint>

#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/ENGine/Sources/OBJects/OBJambient.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct WOR_tdst_World;
struct GRP_tdst_Group;
struct ACT_tdst_ActionKit;
struct ACT_tdst_Action;
struct ANI_tdst_BoneTable;

// ------------------------------------------------------------------ records
// A channel: its first three fields have the layout of an EVE_TrackList, so
// that the event-track operations take a channel as the list it plays.
struct ANI_tdst_Channel {
    EVE_TrackData* p_Animation;    // shared, counted by the action naming it
    EVE_TrackState* p_TrackStates; // owned, one per track
    uint32_t ul_NbStates;
    uint16_t uw_Flags;
    uint16_t uw_Length;            // frames of track 0
    float f_Frequency;
    float f_Weight;                // channel 0: 1 minus the others
    float f_Accumulated;
};
static_assert(offsetof(ANI_tdst_Channel, p_Animation) == offsetof(EVE_TrackList, pst_SharedData));
static_assert(offsetof(ANI_tdst_Channel, p_TrackStates) == offsetof(EVE_TrackList, p_States));
static_assert(offsetof(ANI_tdst_Channel, ul_NbStates) == offsetof(EVE_TrackList, ul_NbStates));
inline EVE_TrackList* ANI_ChannelList(ANI_tdst_Channel* c) { return reinterpret_cast<EVE_TrackList*>(c); }
inline const EVE_TrackList* ANI_ChannelList(const ANI_tdst_Channel* c) {
    return reinterpret_cast<const EVE_TrackList*>(c);
}

// Channel flags: channel 0 only...
constexpr uint16_t ANI_C_ChannelFlag_Eight = 0x1;
constexpr uint16_t ANI_C_ChannelFlag_Accumulate = 0x2;
constexpr uint16_t ANI_C_ChannelFlag_Restart = 0x40;
// ...and every channel.
constexpr uint16_t ANI_C_ChannelFlag_KeepWeight = 0x4;
constexpr uint16_t ANI_C_ChannelFlag_KeepKeep = 0x8;
constexpr uint16_t ANI_C_ChannelFlag_NotDominant = 0x10;
constexpr uint16_t ANI_C_ChannelFlag_Resync = 0x20;

struct ANI_tdst_Layer {
    uint16_t uw_Flags;              // bits 0-3 play mode, 0x80 ended
    ANI_tdst_Channel* dst_Channels; // 8 with identity 0x10000000, else 1
    float f_Frequency;
    // Layer 1: the outgoing pose's root matrix. Layer 0 while a blend carries
    // root motion: the carried velocity in the first three floats; the next
    // three and the translation follow every ANI_TranslateObject.
    MATH_tdst_Matrix st_Root;
    uint16_t uw_BlendAction;
    uint8_t uc_BlendItem;
    uint8_t uc_BlendFlags;          // transition flags; 0x80 layer stopped, 0x4 frozen
    uint8_t uc_BlendCounter;        // 0x1 stored frame time, 0x2 capture, 0x4 apply
    uint8_t uc_BlendCode;           // (code & 0x3f) + 1 frames; 0x40, 0x80 curve
    uint16_t uw_BlendTime;          // 1/15360 s
    float f_StoredFrameTime;        // the time left when the item ended mid-frame
    float f_BlendFactor;            // running factor of the outgoing layer
};
constexpr uint16_t ANI_C_LayerEnded = 0x80;
constexpr uint8_t ANI_C_LayerStopped = 0x80;

// The secondary action plays through a one-channel layer of its own.
struct ANI_tdst_SecondaryState : ANI_tdst_Layer {
    float f_Weight;
    uint32_t aul_BoneMask[2];
    uint8_t uc_FadeIn;
    uint8_t uc_FadeOut;
    uint8_t uc_Repeats;
};

// Bone geometry table: shared, 16-bit reference count first.
struct ANI_tdst_BoneTable {
    uint16_t uw_NbRefs;
    uint16_t uw_Count;
    uint8_t auc_Ids[64];         // file's current geometry column: bone id of each slot
    uint8_t auc_Geometries[64];  // file's initial geometry column: geometry of each slot
};
constexpr uint32_t ANI_C_MaxBones = 64;

struct ANI_tdst_Data {
    uint16_t uw_Flags;
    uint8_t uc_DeferredAction;              // 255: a change waits; other: a layer-0 frequency too
    GRP_tdst_Group* pst_ModelGroup;         // skeleton group key until the hand-over
    GRP_tdst_Group* pst_Group;
    GRP_tdst_Group* pst_SavedGroup;
    ANI_tdst_BoneTable* pst_InitialBoneTable;
    ANI_tdst_BoneTable* pst_CurrentBoneTable;  // bone geometry table key until the hand-over
    ANI_tdst_Layer* apst_Layers[4];         // layer 0 holds the start-animation key until then
    ANI_tdst_SecondaryState* pst_Secondary;
    ACT_tdst_Action* pst_CurrentAction;
    ACT_tdst_ActionKit* pst_ActionKit;
    uint32_t ul_PendingTransition;          // target 16 bits, flags 8, blend code 8
    uint16_t uw_CurrentAction;
    uint8_t uc_CurrentItem;
    uint8_t uc_RepeatsLeft;
    uint16_t uw_NextAction;
    uint16_t uw_StartOffset;
    float f_DeferredFrameTime;
    uint8_t uc_BoneDisplay;                 // bit 0: a bone shows a drawn mesh
    uint32_t ul_Flags2;                     // bit 0 bone modifiers applied this frame
    uint8_t uc_TextureSetControl;           // the reference flags (OBJ_C_RefFlag_*)
    void* pst_TextureSet;
    uint32_t ul_KeptWord1;
    void* pst_Handle;
    uint32_t ul_KeptWord2;
    OBJ_tdst_Visual** dpst_KeptVisuals;     // per skeleton slot, filled by the object loader
    uint32_t ul_NbKeptVisuals;
    // Kept for the skeleton glue of the object code.
    uint8_t uc_LookAtCounter;
    uint8_t uc_WantReference;               // bit 0: resolve the drawing reference object
    uint32_t ul_FrameStamp;
    // Vertex lighting of the character: its ambient state and reference
    // object and its light set (null until one is chosen); pst_Handle holds
    // the fog zone its ambient source names.
    OBJ_tdst_AmbientState st_Ambient;
    OBJ_tdst_GameObject* pst_AmbientRef;
    struct LGT_tdst_LightSet* pst_LightSet;
    uint8_t uc_ClipFlags;  // written by the view-volume test
    // The reference record's values, as in a visual.
    OBJ_tdst_RefValues st_RefValues;
};
// Data flags.
constexpr uint16_t ANI_C_Flag_FirstLayerSetUp = 0x1;  // pose brought up to date at zero time
constexpr uint16_t ANI_C_Flag_PoseComputed = 0x2;
constexpr uint16_t ANI_C_Flag_HandedOver = 0x4;
constexpr uint16_t ANI_C_Flag_LayerActive = 0x100;    // << n for layer n
constexpr uint16_t ANI_C_Flag_Blending = 0x200;
constexpr uint16_t ANI_C_Flag_SecondaryActive = 0x1000;
// Animation flags 2.
constexpr uint32_t ANI_C_Flags2_BoneModifiersDone = 0x1;
constexpr uint32_t ANI_C_Flags2_BlendOverBlend = 0x2;

constexpr uint16_t ANI_C_NoAction = 0xFFFF;

// A layer pointer that names a layer (null and -1 name none).
inline ANI_tdst_Layer* ANI_Layer(const ANI_tdst_Data* d, int i) {
    ANI_tdst_Layer* l = d ? d->apst_Layers[i] : nullptr;
    return reinterpret_cast<uintptr_t>(l) == UINTPTR_MAX ? nullptr : l;
}

// ------------------------------------------------------------------ records' life
ANI_tdst_Data* ANI_Alloc();
ANI_tdst_Layer* ANI_AllocLayer(const OBJ_tdst_GameObject* o);
void ANI_InitLayer(ANI_tdst_Layer* holder, int blending);
void ANI_InitSecondaryState(ANI_tdst_SecondaryState* state);
void ANI_FreeLayerChannels(ANI_tdst_Layer* holder, int drop_animations);
void ANI_ReleaseLayer(ANI_tdst_Layer* layer);
// Frees the data and everything it owns; yield lets the loader thread run.
void ANI_Free(ANI_tdst_Data* data, int yield);
// Drops one reference of a block counted by its first 16 bits; at zero frees
// it, forgets it in the loader tables and clears the pointer.
void AI_ReleaseShortRef(void** pointer);
void ACT_CopyAnimationState(WOR_tdst_World* world, OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* model);
void ACT_ResetActionState(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ channels
int ANI_HasSecondaryAction(const ANI_tdst_Data* data);
int ANI_GetBlendChannelCount(const ANI_tdst_Layer* holder);
int ANI_ChannelHasAnimation(const ANI_tdst_Layer* holder, int index);
int ANI_ChannelsBlend(const ANI_tdst_Layer* holder);
void AI_EvalFunc_ANIParamSet_C(ANI_tdst_Layer* holder, float frequency);
void ANI_LayerAddRefs(ANI_tdst_Layer* holder);
void ANI_CopyChannels(ANI_tdst_Layer* holder, const ANI_tdst_Layer* source);
void ANI_ChannelSetAnimation(ANI_tdst_Channel* channel, EVE_TrackData* animation);
void ANI_ResetLayerChannels(ANI_tdst_Layer* holder);
void ANI_SetChannelAccumulated(ANI_tdst_Layer* holder, float value);
void ANI_SetChannelTimeRatio(ANI_tdst_Channel* channel, float ratio);
void ANI_SetLayerTime(ANI_tdst_Layer* holder, float seconds);
void ANI_InitChannelTimes(ANI_tdst_Layer* holder);
// Channel playing: both its animation and its track states are set.
inline bool ANI_ChannelPlays(const ANI_tdst_Channel& c) { return c.p_Animation && c.p_TrackStates; }
