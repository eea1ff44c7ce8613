#pragma once
// Interim stand-ins for actions, animations, the display's modifier passes
// and the rewind recorder, as the world and object code uses them. The records
// below carry the fields those callers touch, in the order the animation
// subsystem lays them out; that subsystem's issue replaces this file.

#include <cstdint>
#include <vector>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;
struct GraphicObject;
struct OBJ_tdst_Visual;
struct GRP_tdst_Group;
struct ACT_tdst_ActionKit;

// ------------------------------------------------------------------ animation data
struct ANI_tdst_Channel {
    void* p_Animation;    // shared event-track data
    void* p_TrackStates;  // owned buffer
    uint16_t uw_StateCount;
    uint16_t uw_Flags;    // channel 0: 0x1 the block has eight channels
    uint16_t uw_Length;
    uint16_t uw_Pad;
    float f_Frequency;
    float f_Weight;
    float f_Accumulated;
};
constexpr uint16_t ANI_C_ChannelFlag_Eight = 0x1;

struct ANI_tdst_Layer {
    uint16_t uw_Flags;
    ANI_tdst_Channel* dst_Channels;
    float f_Frequency;
    uint16_t uw_BlendAction;  // the action the layer plays
    uint8_t uc_BlendFlags;    // byte 83: bit 7 the layer is stopped
};
constexpr uint8_t ANI_C_LayerStopped = 0x80;

struct ANI_tdst_SecondaryState {
    uint16_t uw_Flags;
    ANI_tdst_Channel* dst_Channels;
    float f_Frequency;
    int16_t w_BlendAction;
    uint8_t uc_BlendItem;
    uint8_t uc_BlendFlags;  // bit 7: stopped
    float f_BlendWeight;
    void* p_BlendData;
};

struct ANI_tdst_Data {
    uint16_t uw_Flags;                      // 0x1000 (second byte 0x10): a secondary action blends
    uint8_t uc_DeferredAction;
    GRP_tdst_Group* pst_ModelGroup;         // skeleton group key until the hand-over
    GRP_tdst_Group* pst_Group;
    GRP_tdst_Group* pst_SavedGroup;
    void* pst_InitialBoneTable;
    void* pst_CurrentBoneTable;             // bone geometry table key until the hand-over
    ANI_tdst_Layer* apst_Layers[4];         // layer 0 holds the start-animation key until then
    ANI_tdst_SecondaryState* pst_Secondary;
    void* pst_CurrentAction;
    ACT_tdst_ActionKit* pst_ActionKit;
    uint32_t ul_PendingTransition;
    uint16_t uw_CurrentAction;
    uint8_t uc_CurrentItem;
    uint8_t uc_RepeatsLeft;
    uint16_t uw_NextAction;
    uint16_t uw_StartOffset;
    float f_DeferredFrameTime;
    uint8_t uc_BoneDisplay;                 // bit 0: a bone shows a drawn mesh
    uint32_t ul_Flags2;
    uint8_t uc_TextureSetControl;
    void* pst_TextureSet;
    uint32_t ul_KeptWord1;
    void* pst_Handle;
    uint32_t ul_KeptWord2;
    OBJ_tdst_Visual** dpst_KeptVisuals;     // per skeleton slot, filled by the object loader
    uint32_t ul_NbKeptVisuals;
    // Read by the skeleton glue of the object code.
    uint8_t uc_LookAtCounter;
    uint8_t uc_SkipBoneModifiers;  // bit 0: no bone modifiers nor event 3 this pose
    uint8_t uc_WantReference;      // bit 0: resolve the drawing reference object
    uint32_t ul_FrameStamp;
};
constexpr uint16_t ANI_C_Flag_SecondaryActive = 0x1000;
// First flag byte: the first layer has been set up, the pose computed.
constexpr uint16_t ANI_C_Flag_FirstLayerSetUp = 0x1;
constexpr uint16_t ANI_C_Flag_PoseComputed = 0x2;
// Second flag byte: layers 1 to 4 active (the second also: it is on).
constexpr uint16_t ANI_C_Flag_LayerActive = 0x100;

ANI_tdst_Data* ANI_Alloc();
void ANI_Free(ANI_tdst_Data* data, int allow_yields);
void ANI_InitSecondaryState(ANI_tdst_SecondaryState* state);
void ANI_ReleaseLayer(ANI_tdst_SecondaryState* state);
// Bone object `index` of the object's skeleton, null past the last.
OBJ_tdst_GameObject* ANI_GetBoneObject(OBJ_tdst_GameObject* o, uint32_t index);
void ANI_UpdateObjectAnimation(OBJ_tdst_GameObject* o, float step);
void ANI_UpdateFromFather(OBJ_tdst_GameObject* o);
// Applies the current frame of the object's layers to its pose again.
void ANI_RefreshPose(OBJ_tdst_GameObject* o, int mode);
// Places a two-bone chain so that its end reaches the end matrix's
// position. The stand-in records its calls and moves nothing.
void ANI_TwoBoneSolve(MATH_tdst_Matrix* root, MATH_tdst_Matrix* middle, MATH_tdst_Matrix* end, float middle_length,
                      float end_length);
struct Interim_tdst_TwoBoneCall {
    MATH_tdst_Matrix st_Root, st_Middle, st_End;
    float f_MiddleLength, f_EndLength;
};
// Test support: the solver's calls, in order.
extern std::vector<Interim_tdst_TwoBoneCall> Interim_gst_TwoBoneCalls;
void ANI_AddLayerAnimationRefs(ANI_tdst_Data* data);
// Re-expresses the reference matrix and the animation layer's matrix, held
// in the old father's space, in the new father's space.
void ANI_ChangeFather(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* old_father);
// Gives bone n of the object its geometry from the bone table.
void ANI_SetBoneGeometry(OBJ_tdst_GameObject* o, int32_t bone, int32_t set, int32_t apply);
void ANI_ResetSkeletonBones(OBJ_tdst_GameObject* o);
// The bone table's default geometry index of bone n, -1 for none. The
// stand-in answers Interim_gi_BoneDefaultGeometry.
int32_t ANI_GetBoneDefaultGeometry(OBJ_tdst_GameObject* o, int32_t bone);
extern int32_t Interim_gi_BoneDefaultGeometry;

// ------------------------------------------------------------------ wind
// The wind felt at the object from the wind list's sources, through its
// wind-query record when it has one. The stand-in answers Interim_gst_Wind.
struct WindReceiver;
void WOR_CandidateTable_Query(void* wind_list, OBJ_tdst_GameObject* o, WindReceiver* receiver, MATH_tdst_Vector* out);
extern MATH_tdst_Vector Interim_gst_Wind;

// ------------------------------------------------------------------ actions
void ACT_ClearAttachedMatrices(OBJ_tdst_GameObject* o);
void ACT_HandOverObject(OBJ_tdst_GameObject* o);
void ACT_CopyAnimationState(WOR_tdst_World* world, OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* source);
int ACT_SetAction(OBJ_tdst_GameObject* o, int action, uint32_t flags, void* transition);
// One more use of the kit, of each of its actions and of their animations.
void ACT_KitAddUse(ACT_tdst_ActionKit* kit);
// Loads the shared event tracks of every action of the kit.
void ACT_KitLoadSharedTracks(ACT_tdst_ActionKit* kit);
void* ACT_ul_CallbackLoadActionKit(uint32_t locator);

// ------------------------------------------------------------------ rewind recorder
void EventTrackPlayerManager_AddObject(OBJ_tdst_GameObject* o);
void EventTrackPlayerManager_RemoveObject(OBJ_tdst_GameObject* o);

// ------------------------------------------------ the display's modifier passes
void MDF_Shadow_MarkTextures(uint8_t* table);
void MDF_Shadow_SubmitAll();
void MDF_FlushPendingList();
void MDF_WaterRipples_BeginFrame();
void MDF_DrawMotionTrails();
void MDF_NoiseEffect_DrawQueued();

// ------------------------------------------------------------------ modifier chains around drawing
// The texture-imprint modifier's global switch (tests set it) and its
// imprint drawing for an object's mesh.
extern bool Interim_gb_TextureImprintOn;
bool MDF_TextureImprint_IsOn();
void MDF_TextureImprint_Draw(OBJ_tdst_GameObject* o, GraphicObject* mesh);
