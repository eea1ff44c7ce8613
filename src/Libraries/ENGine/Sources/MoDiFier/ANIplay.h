#pragma once
// Playing animations: layers and channel blending, the animation and
// skeleton passes of a world, the secondary action, skeletons and bone
// geometry, and the two-bone solves. Main thread: the frame time and the
// event-track context are globals that every nested play saves and restores.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"

struct MDF_tdst_TwoBoneIK;
struct MDF_tdst_TwoBoneIKLimited;
struct MDF_tdst_Modifier;

// ------------------------------------------------------------------ layer playback
struct ANI_tdst_PlayArgs {
    OBJ_tdst_GameObject* pst_Object;
    ANI_tdst_Data* pst_Data;
    ANI_tdst_Layer* pst_Layer;
    float f_Time;    // in: seconds to play; out: left over when the item ended
    int b_Outgoing;  // layer 1 blending out
};
int ANI_AdvanceLayer(ANI_tdst_Layer* layer, ANI_tdst_PlayArgs* args);
int ANI_AdvanceOutgoingRoot(ANI_tdst_Layer* layer, ANI_tdst_PlayArgs* args);
int ANI_PlayChannel(ANI_tdst_Channel* c, OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* l, float* time);
int ANI_PlayChannelRoot(ANI_tdst_Channel* c, OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* l,
                        float* time);
int ANI_PlayChannelBones(ANI_tdst_Channel* c, ANI_tdst_PlayArgs* args);
void ANI_ChannelPose(ANI_tdst_Channel* c, OBJ_tdst_GameObject* o);
void ANI_ComputeLayerPose(ANI_tdst_Layer* layer, OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out);
void ANI_BlendMatrix(MATH_tdst_Matrix* m, MATH_tdst_Matrix* accumulator, float weight, int started, int* started_out);
void ANI_BlendQuatVec(const MATH_tdst_Quaternion* q, MATH_tdst_Quaternion* qa, const MATH_tdst_Vector* p,
                      MATH_tdst_Vector* pa, float weight, int* started);
// Blends the bones' local matrices with buffer entry i (65 entries: 64 bones
// and the extra matrix in entry 64).
void ANI_BlendGroupBones(OBJ_tdst_GameObject* o, GRP_tdst_Group* g, MATH_tdst_Matrix* buffer, float weight,
                         int* started, MATH_tdst_Matrix* extra);
void ANI_BlendGroupBonesMasked(OBJ_tdst_GameObject* o, GRP_tdst_Group* g, MATH_tdst_Matrix* buffer, float weight,
                               int* started, MATH_tdst_Matrix* extra, const uint32_t* mask);
void ANI_NormaliseChannels(ANI_tdst_Layer* layer);
void ANI_UpdateChannelFrequencies(ANI_tdst_Layer* layer);
void ANI_SetChannelWeight(ANI_tdst_Layer* layer, int index, float weight);
void ANI_SetLayerAnimations(ANI_tdst_Layer* layer, OBJ_tdst_GameObject* o, EVE_TrackData* const animations[8],
                            int reset_weights, int keep_weights, int only_if_changed);
int ANI_PlayBlendedRoot(ANI_tdst_Layer* layer, ANI_tdst_PlayArgs* args, MATH_tdst_Matrix* outputs);
int ANI_AdvanceBlendedLayer(ANI_tdst_Layer* layer, ANI_tdst_PlayArgs* args);
// The blender's per-bone pose buffer (65 matrices).
constexpr uint32_t ANI_C_PoseBuffer = 65;

// ------------------------------------------------------------------ world pass
void ANI_UpdateWorld(WOR_tdst_World* world);
void ANI_UpdateObject(OBJ_tdst_GameObject* o);
void ANI_UpdateObjectNoTime(OBJ_tdst_GameObject* o);
void ANI_UpdateObjectAnimation(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, float dt, MATH_tdst_Vector* velocity);
void ANI_UpdateLayers(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* layer0);
void ANI_SpeedFrequency(ANI_tdst_Layer* layer, const MATH_tdst_Vector* displacement, const MATH_tdst_Vector* v);
void ANI_RefreshPose(OBJ_tdst_GameObject* o, int which);
void ANI_PlayOutgoingLayer(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* layer1);
void ANI_PlayOutgoingRoot(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* layer1);
void ANI_CarryRootMotion(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* layer1, float dt);
void ANI_GetRootVelocity(ANI_tdst_Layer* layer, MATH_tdst_Vector* out);
void ANI_UpdateWorldSkeletons(WOR_tdst_World* world);
void ANI_UpdateSkeletonRecursive(OBJ_tdst_GameObject* o);
void ANI_ChangeFather(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* father);
void ANI_UpdateFromFather(OBJ_tdst_GameObject* o);
int ANI_HasActiveSecondLayer(const ANI_tdst_Data* d);
// Nothing unless the object has animation data; flag 1 moves the second
// matrix, flag 2 the references of an active second layer.
void ANI_TranslateObject(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v, int flags);
// The secondary bone mask published while layer 0 plays (null otherwise).
extern uint32_t* ANI_gpul_SecondaryMask;
// The blender's snapshot of the bones (65 matrices) and whether it was taken.
extern MATH_tdst_Matrix ANI_gast_PoseSnapshot[ANI_C_PoseBuffer];

// ------------------------------------------------------------------ secondary action
void ACT_SetSecondaryAction(ANI_tdst_SecondaryState* s, OBJ_tdst_GameObject* o, int action, int force);
void ACT_EndSecondaryAction(OBJ_tdst_GameObject* o);
float ANI_SecondaryBlendWeight(ANI_tdst_SecondaryState* s);
void ACT_UpdateSecondaryAction(ANI_tdst_SecondaryState* s, OBJ_tdst_GameObject* o, ANI_tdst_Data* d);
void ANI_SecondaryBoneMasks(ANI_tdst_SecondaryState* s);

// ------------------------------------------------------------------ skeletons
void ACT_HandOverObject(OBJ_tdst_GameObject* o);
void ANI_HandOverSkeleton(uint32_t animation_key, uint32_t table_key, uint32_t group_key, OBJ_tdst_GameObject* o,
                          WOR_tdst_World* world);
void ACT_RelinkAttachedMatrices(OBJ_tdst_GameObject* o);
void ANI_AttachSkeletonBones(GRP_tdst_Group* g, OBJ_tdst_GameObject* o);
void GRP_BindModifiers(OBJ_tdst_GameObject* o, GRP_tdst_Group* g);
void ANI_PrepareSkeleton(ANI_tdst_Data* d);
void ANI_ApplyBoneGeometrySet(OBJ_tdst_GameObject* o, ANI_tdst_BoneTable* table);
void ANI_ApplyBoneGeometry(OBJ_tdst_GameObject* o);
void ANI_UpdateBoneDisplayFlag(OBJ_tdst_GameObject* o);
void ANI_SetBoneGeometry(OBJ_tdst_GameObject* o, uint32_t position, uint8_t geometry, int by_id);
// The default geometry of skeleton slot `bone` (the initial bone table's, or
// the current one's without it): -1 when there is none, -2 the bone's own,
// -3 hidden, else the member of the bone's group it shows.
int32_t ANI_GetBoneDefaultGeometry(OBJ_tdst_GameObject* o, int32_t bone);
// Puts every bone of the skeleton back to its default geometry.
void ANI_ResetSkeletonBones(OBJ_tdst_GameObject* o);
// Places the bones where the object stands now, from their last pose
// relative to it, before the object is drawn outside the world pass (an
// effect that draws it elsewhere); nothing is evaluated again.
void ANI_ResetAnimation(OBJ_tdst_GameObject* o);
// The bone whose table id is `id` (first used slot), null when none.
OBJ_tdst_GameObject* ANI_GetBoneObject(OBJ_tdst_GameObject* o, uint32_t id);
uint8_t ANI_GetBoneIndex(OBJ_tdst_GameObject* o, uint32_t id);
void ANI_BorrowSkeleton(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
void ANI_ReturnSkeleton(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
void ANI_RebuildFromModel(OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* model, int action);
// Copies the matrices of the source's bones onto the object's bones of the
// same index (global and, where both have a link, local); bones past either
// skeleton or past 64 are left alone.
void ANI_CopySkeletonBones(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source);
// Makes each of the object's bones show the geometry that the bone of the
// same index shows in the source's current bone table.
void ANI_CopyBoneGroup(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source);
OBJ_tdst_GameObject* OBJ_GetRootOfChain(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ two-bone solves
void ANI_TwoBoneSolve(MATH_tdst_Matrix* root, MATH_tdst_Matrix* middle, const MATH_tdst_Matrix* target, float a,
                      float b);
void MDF_TwoBoneIK_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_TwoBoneIK_Reinit(MDF_tdst_Modifier* m);
void MDF_TwoBoneIK_Solve(MDF_tdst_TwoBoneIK* data, OBJ_tdst_GameObject* middle);
void MDF_TwoBoneIKLimited_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_TwoBoneIKLimited_Resolve(OBJ_tdst_GameObject* end, MDF_tdst_TwoBoneIKLimited* data);
void MDF_TwoBoneIKLimited_Solve(MDF_tdst_TwoBoneIKLimited* data);
void MDF_TwoBoneIKLimited_ApplyGroup(OBJ_tdst_GameObject* o, GRP_tdst_Group* g);
