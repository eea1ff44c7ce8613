/*
 * Computes and draws the bones of an animated object, and turns its head and neck toward a point.
 * The pose step sets up the first layer once, runs the layers, limb solver, pose event and bone
 * modifiers, then stores the bones' owner-relative matrices in the owner's attached matrices. That
 * last loop must run in skeleton order, because a child bone is built from its father's slot. The
 * drawing pass uses the global matrices the pose step left on the bones. The look-at measures yaw
 * and pitch from the owner's sight, limits them, and writes the turns back through the hierarchy.
 * Bone masks, frame time and the pose buffer are shared globals or statics, so the code is not
 * reentrant.
 */
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJskeleton.h"

#include <algorithm>
#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTvertex.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/WORld/WORdisplay.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2;
constexpr float kFallbackMargin = 0.17453294f;  // 10 degrees
// Radians within which a head yaw counts as resting on its limit.
constexpr float kLimitEpsilon = 0.001f;
constexpr float kSmallestTurn = 0.00001f;
constexpr uint32_t kBonePassFlags = 0x9000000;
constexpr int kPoseEvent = 3;
constexpr uint32_t kShadowModifier = 6;

ANI_tdst_Layer* Layer(const ANI_tdst_Data* d, int i) { return ANI_Layer(d, i); }

// The layer must not be null; callers test the pointer first.
bool Stopped(const ANI_tdst_Layer* l) { return l->uc_BlendFlags & ANI_C_LayerStopped; }

// The owner's attached bone matrices, and how many there are.
MATH_tdst_Matrix* BoneMatrices(const OBJ_tdst_GameObject* o, uint32_t* count) {
    *count = 0;
    // Entries flagged as pointers are not matrices stored in place, so they count as none. The
    // count is then zero, which keeps callers from indexing the null result.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) ||
        (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) || !o->pst_Base || !o->pst_Base->pst_AddMatrix) {
        return nullptr;
    }
    *count = o->pst_Base->pst_AddMatrix->ul_Count;
    return static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrix->p_Entries);
}

// The bone's position in the skeleton group, found by a linear search, or -1 when the bone is null
// or not in the group.
int32_t SkeletonIndex(const ANI_tdst_Data* d, const OBJ_tdst_GameObject* bone) {
    const GRP_tdst_Group* g = d ? d->pst_Group : nullptr;
    const uint32_t n = GRP_ul_GetNbEntries(g);
    for (uint32_t i = 0; bone && i < n; ++i) {
        if (GRP_GetObjectByIndex(g, i) == bone) return static_cast<int32_t>(i);
    }
    return -1;
}

uint32_t BoneCount(const ANI_tdst_Data* d) {
    return d ? GRP_ul_GetNbEntries(d->pst_Group) : 0;
}

// Brings an angle into [-pi, pi] by whole turns: 4.0 becomes 4.0 - 6.283 = -2.283. Both ends of
// the range stay as they are.
float Wrap(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The angle between two vectors, signed about n when given.
float AngleSigned(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* n) {
    MATH_tdst_Vector ua, ub;
    MATH_ScaleVector(&ua, a, MATH_fInvNormVector(a));
    MATH_ScaleVector(&ub, b, MATH_fInvNormVector(b));
    const float c = MATH_fDotProduct(&ua, &ub);
    // Rounding can push the cosine of two unit vectors slightly past 1, where acos gives no
    // number, so both ends are handled apart.
    float angle = c >= 1.0f ? 0.0f : (c <= -1.0f ? kPi : std::acos(c));
    if (n) {
        MATH_tdst_Vector cross;
        MATH_CrossProduct(&cross, &ua, &ub);
        // The angle is negative when the cross product points away from n. For opposite vectors
        // the cross product vanishes and the angle stays at plus pi.
        if (MATH_fDotProduct(&cross, n) < 0) angle = -angle;
    }
    return angle;
}

// Angle above the horizontal plane, measured against the vector's own flat projection and signed
// by z. For (3, 0, -4) the cosine is 0.6, the angle 0.927, and the result -0.927.
float Elevation(const MATH_tdst_Vector* v) {
    MATH_tdst_Vector flat = {v->x, v->y, 0};
    MATH_NormalizeInPlace(&flat);
    const float e = AngleSigned(v, &flat, nullptr);
    return v->z < 0 ? -e : e;
}

// A matrix faces along its negated second axis.
MATH_tdst_Vector Forward(const MATH_tdst_Matrix* m) {
    const MATH_tdst_Vector j = MATH_GetRowJ(m);
    return {-j.x, -j.y, -j.z};
}

// A bone's global matrix recomposed through its chain.
MATH_tdst_Matrix Recomposed(OBJ_tdst_GameObject* bone) {
    // Works on a copy, so the result can be compared with the matrix the bone holds now.
    MATH_tdst_Matrix m = bone->pst_Matrices[0];
    OBJ_ComputeGlobalFromChain(bone, &m, 1);
    return m;
}

struct Angles {
    float yaw;
    float pitch;
};

// Turns a bone by the yaw (about the world's vertical) and, for the head, the
// pitch (about its own first axis), then places it back into its hierarchy
// with the translation of its local matrix unchanged.
void TurnBone(OBJ_tdst_GameObject* bone, float yaw, float pitch) {
    // Without a noticeable turn the bone is left untouched, which also saves the hierarchy update.
    if (std::fabs(yaw) < kSmallestTurn && std::fabs(pitch) < kSmallestTurn) return;
    MATH_tdst_Matrix* m = &bone->pst_Matrices[0];
    // Must be taken before the turns below, since its third axis gives the roll for the rebuilt
    // orientation.
    const MATH_tdst_Matrix chain = Recomposed(bone);
    // Copied by value now, because deriving the local matrix again further down overwrites it.
    const MATH_tdst_Vector keep = OBJ_GetLocalMatrix(bone) ? OBJ_GetLocalMatrix(bone)->T : m->T;
    if (std::fabs(yaw) >= kSmallestTurn) MATH_RotateMatrixGlobalZ(m, yaw);
    if (std::fabs(pitch) >= kSmallestTurn) MATH_RotateMatrixLocalX(m, pitch);
    MATH_tdst_Vector sight;
    OBJ_SightGet(bone, &sight);
    const MATH_tdst_Vector banking = MATH_GetRowK(&chain);
    // Just the direction of sight is kept from the turns; the roll comes from the chain as it
    // stood before them.
    MATH_MakeOrientationFromSight(m, &sight, &banking);
    if (OBJ_HasFather(bone)) {
        // The father is refreshed first, because the bone's local matrix is derived relative to
        // it.
        OBJ_UpdateHierarchyRecursive(OBJ_pst_GetLink(bone)->pst_Father);
        OBJ_ComputeLocalFromGlobal(bone);
        if (MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(bone)) local->T = keep;
    }
}

}  // namespace

// ------------------------------------------------------------------ pose

void ANI_ComputeBoneInOwner(OBJ_tdst_GameObject* bone, OBJ_tdst_GameObject* owner, MATH_tdst_Matrix* out,
                            int apply) {
    // Picks one of three ways. A direct child of the owner has the answer in its local matrix; a
    // bone whose father has an earlier slot multiplies its local matrix by that slot; any other
    // bone goes through global matrices.
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(bone);
    uint32_t count;
    MATH_tdst_Matrix* matrices = BoneMatrices(owner, &count);
    const int32_t father = link && link->pst_Father ? SkeletonIndex(OBJ_pst_GetAnimData(owner), link->pst_Father) : -1;
    if (link && link->pst_Father == owner) {
        *out = link->st_LocalMatrix;
    } else if (link && father >= 0 && static_cast<uint32_t>(father) < count && &matrices[father] != out) {
        // The father's slot was filled before: bones come in skeleton order.
        MATH_MulMatrixMatrix(out, &link->st_LocalMatrix, &matrices[father]);
    } else {
        // The owner's placement is taken out of the bone's global matrix: with an unrotated owner
        // at (10, 0, 0), a bone at (12, 0, 1) gives (2, 0, 1).
        MATH_tdst_Matrix inverse;
        MATH_InvertMatrix(&inverse, &owner->pst_Matrices[0]);
        MATH_MulMatrixMatrix(out, &bone->pst_Matrices[0], &inverse);
    }
    // A frozen bone still gets its slot written; just its global matrix is left alone.
    if (apply && !(bone->ul_StatusFlags & ANI_C_BoneStatus_Frozen)) {
        MATH_tdst_Matrix global;
        MATH_MulMatrixMatrix(&global, out, &owner->pst_Matrices[0]);
        bone->pst_Matrices[0] = global;
    }
}

void ANI_ApplyLayersToBones(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    ANI_tdst_SecondaryState* secondary = ANI_HasSecondaryAction(d) ? d->pst_Secondary : nullptr;
    uint32_t* const saved_mask = EVE_gpst_BoneMask;
    // A secondary action that is stopped or at full weight hands its bone mask to the layer
    // evaluation. At a partial weight, unless stopped, no mask is set, as the layers' pose is
    // needed to blend from.
    if (secondary && ((secondary->uc_BlendFlags & ANI_C_LayerStopped) || secondary->f_Weight >= 1.0f)) {
        ANI_gpul_SecondaryMask = secondary->aul_BoneMask;
        EVE_gpst_BoneMask = ANI_gpul_SecondaryMask;
    }
    const bool blends = secondary && secondary->f_Weight > 0.0f && secondary->f_Weight < 1.0f;
    // The layers pose the bones where their tracks stand now.
    for (int i = 0; i < 4; ++i) {
        ANI_tdst_Layer* layer = Layer(d, i);
        if (!(d->uw_Flags & (ANI_C_Flag_LayerActive << i)) || !layer || Stopped(layer)) continue;
        ANI_tdst_PlayArgs args{o, d, layer, 0.0f, i == 1};
        ANI_AdvanceLayer(layer, &args);
    }
    // Cleared before the secondary action runs, so that neither it nor the next object is
    // evaluated with this mask.
    ANI_gpul_SecondaryMask = nullptr;
    EVE_gpst_BoneMask = saved_mask;
    if (secondary && !EventTrackPlayerManager::IsRewinding()) {
        // Shared by all calls, and meaningful just between the two blend calls below. The first
        // runs before the secondary action updates and sees the bones as the layers left them; the
        // second runs after it and mixes by the weight. The started counter links the two.
        static MATH_tdst_Matrix pose[ANI_C_PoseBuffer];
        int started = 0;
        if (blends) ANI_BlendGroupBones(o, d->pst_Group, pose, 1.0f, &started, nullptr);
        ACT_UpdateSecondaryAction(secondary, o, d);
        // Within its mask the secondary action shows by its weight.
        if (blends) {
            ANI_BlendGroupBonesMasked(o, d->pst_Group, pose, secondary->f_Weight, &started, nullptr,
                                      secondary->aul_BoneMask);
        }
    }
}

void ANI_UpdateSkeletonPose(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    d->uw_Flags |= ANI_C_Flag_PoseComputed;
    ANI_tdst_Layer* first = Layer(d, 0);
    // One-time set-up, guarded by its flag: the first layer starts at the time of its channel's
    // track list, or at zero without channels, and the second layer is switched off.
    if (!(d->uw_Flags & ANI_C_Flag_FirstLayerSetUp) && first) {
        float time = 0;
        if (const ANI_tdst_Channel* c = first->dst_Channels) {
            // The channel's animation as the list it is.
            EVE_TrackListGetTime(ANI_ChannelList(c), 0, &time, nullptr);
        }
        ANI_SetLayerTime(first, time);
        d->uw_Flags &= static_cast<uint16_t>(~(ANI_C_Flag_LayerActive << 1));
        d->uw_Flags |= ANI_C_Flag_FirstLayerSetUp;
        // Evaluated once at zero time: the set-up must not move anything.
        const float frame_time = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 0.0f;
        ANI_UpdateLayers(o, d, first);
        TIM_gf_FrameTime = frame_time;
    }
    // Layers are evaluated here just while the second one is active and running; the call then
    // goes through all four.
    if ((d->uw_Flags & (ANI_C_Flag_LayerActive << 1)) && Layer(d, 1) && !Stopped(Layer(d, 1))) {
        ANI_ApplyLayersToBones(o);
    }
    // A one-shot flag: when it is set, the limb solver and the pose event are skipped for this
    // call. It is cleared below, so the next call runs them unless it is set again.
    if (!(d->ul_Flags2 & ANI_C_Flags2_BoneModifiersDone)) {
        MDF_TwoBoneIKLimited_ApplyGroup(o, d->pst_Group);
        AI_RunEventCallbacks(o, kPoseEvent);
    }
    d->ul_Flags2 &= ~ANI_C_Flags2_BoneModifiersDone;

    const uint32_t bones = BoneCount(d);
    if (!bones) {
        DSP_SetCurrentObject(nullptr);
        return;
    }
    uint32_t slots;
    MATH_tdst_Matrix* matrices = BoneMatrices(o, &slots);
    // Every bone has its slot: never more bones than attached matrices, nor
    // than the pose buffers hold.
    const uint32_t n = std::min({bones, slots, ANI_C_MaxBones});
    for (uint32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(d->pst_Group, i);
        // An empty group entry leaves its slot as it was; later bones keep their own index.
        if (!bone) continue;
        // Modifiers run before the slot is computed, so what they leave in the bone's matrices
        // reaches the slot and the bones that hang from it.
        if (bone->pst_Extended && bone->pst_Extended->pst_Modifiers) {
            MDF_ApplyChainFlagged(bone, kBonePassFlags);
            MDF_UnapplyChainFlagged(bone);
        }
        ANI_ComputeBoneInOwner(bone, o, &matrices[i], 1);
    }
}

void ANI_DrawSkeletonBones(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    DSP_SetCurrentObject(o);
    // Null animation data counts as no bones, so the early return below also protects the later
    // uses of d.
    const uint32_t bones = BoneCount(d);
    if (!bones) {
        DSP_SetCurrentObject(nullptr);
        return;
    }
    DSP_SetShadowFlag(MDF_FindModifier(o, kShadowModifier, 0, 0) ? 1 : 0);
    if (d->uc_WantReference & 1) {
        OBJ_tdst_GameObject* reference = nullptr;
        MESH_PrepareColors(o, &reference);
        auto* handle = static_cast<LOA_tdst_Handle*>(d->pst_Handle);
        void* held = nullptr;
        if (handle) LOA_GetHandleAddress(handle, &held);
        // The handle is replaced just when a different object comes back; a null reference keeps
        // the one already held.
        if (reference && reference != held) {
            LOA_ReleaseHandle(handle);
            d->pst_Handle = LOA_GetHandleByAddress(reference);
        }
        d->ul_FrameStamp = DSP_GetFrameCounter();
    }
    uint32_t slots;
    BoneMatrices(o, &slots);
    // With a first layer, bones beyond the attached matrices are not drawn, as the pose step gave
    // them no slot. Without one, the whole group is drawn.
    const uint32_t n = Layer(d, 0) ? (slots < bones ? slots : bones) : bones;
    for (uint32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(d->pst_Group, i);
        if (!bone) continue;
        const MATH_tdst_Vector eye =
            CurrentDisplay ? CurrentDisplay->st_Camera.st_Matrix.T : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
        const MATH_tdst_Vector& at = bone->pst_Matrices[0].T;
        const MATH_tdst_Vector p = {at.x - eye.x, at.y - eye.y, at.z - eye.z};
        // The squared distance to the camera is passed, without a root: an offset of (3, 4, 0)
        // gives 25.
        bone->uc_LOD = WOR_ComputeLOD(bone, nullptr, p.x * p.x + p.y * p.y + p.z * p.z);
        const bool shown = !(bone->ul_StatusFlags & OBJ_C_StatusFlag_Hidden) && OBJ_pst_GetVisual(bone);
        uint32_t own;
        BoneMatrices(bone, &own);
        // A bone with several attached matrices of its own is placed at the owner's matrix,
        // replacing its posed one, even when it is not shown. Its drawing does not depend on the
        // owner's visible bit, unlike that of the other bones.
        if (own > 1) {
            bone->pst_Matrices[0] = o->pst_Matrices[0];
            if (shown) DSP_DrawObject(bone);
        } else if ((o->ul_StatusFlags & OBJ_C_StatusFlag_Visible) && shown) {
            DSP_DrawObject(bone);
        }
    }
    // Reset so that objects drawn later do not inherit the shadow flag or the current object.
    DSP_SetShadowFlag(0);
    DSP_SetCurrentObject(nullptr);
}

// ------------------------------------------------------------------ look-at

float OBJ_HorizontalAngle(OBJ_tdst_GameObject*, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    // Heights are dropped first: (1, 0, 5) and (0, 1, -2) are a quarter turn apart.
    MATH_tdst_Vector fa = {a->x, a->y, 0}, fb = {b->x, b->y, 0};
    MATH_NormalizeInPlace(&fa);
    MATH_NormalizeInPlace(&fb);
    return Wrap(AngleSigned(&fa, &fb, &MATH_gst_AxisZ));
}

float OBJ_VerticalAngle(OBJ_tdst_GameObject*, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    const float g = Wrap(Elevation(a) - Elevation(b));
    // Two elevations can differ by up to pi. A difference of 2.2 folds to 0.94 and -2.2 to -0.94,
    // so the sign survives.
    if (g > kHalfPi) return kPi - g;
    if (g < -kHalfPi) return -g - kPi;
    return g;
}

ANI_tdst_LookAtLimits ANI_LookAtLimits(int type, int free_limits) {
    ANI_tdst_LookAtLimits l;
    // Type 0 lets the head turn 120 degrees and the neck 60 to either side; other types get 90 and
    // 45.
    const float head = type == 0 ? 2.0943952f : kHalfPi;
    const float neck = type == 0 ? 1.0471976f : kPi / 4;
    l.f_PitchOffset = type == 1 ? 0.5235988f : type == 2 ? 0.6108653f : type == 3 ? 0.37088245f : 0.0f;
    l.f_HeadYawMin = -head;
    l.f_HeadYawMax = head;
    l.f_NeckYawMin = -neck;
    l.f_NeckYawMax = neck;
    // The pitch range runs from 45 degrees below the offset to 25 above it. Type 1, with an offset
    // of 30 degrees, gets -15 to 55.
    l.f_PitchMin = l.f_PitchOffset - 0.7853982f;
    l.f_PitchMax = l.f_PitchOffset + 0.43633232f;
    // Free limits open the ranges to a full turn but keep the pitch offset.
    if (free_limits) {
        l.f_HeadYawMin = l.f_NeckYawMin = l.f_PitchMin = -kPi;
        l.f_HeadYawMax = l.f_NeckYawMax = l.f_PitchMax = kPi;
    }
    return l;
}

void ANI_LookAtTarget(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* target, float rate, int type,
                      int limit_fallback, int free_limits, int same_yaw, int keep_yaw) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d || !d->pst_Group || !d->pst_ActionKit) return;
    OBJ_tdst_GameObject* head = GRP_GetObjectByIndex(d->pst_Group, 0);
    OBJ_tdst_GameObject* neck = GRP_GetObjectByIndex(d->pst_Group, 1);
    OBJ_tdst_GameObject* root = GRP_GetObjectByIndex(d->pst_Group, 0);
    if (!head || !neck || !root) return;

    bool follow = ACT_ActionAllowsLookAt(d->pst_ActionKit, d->uw_CurrentAction) != 0;
    // While a second layer is active, its blend action must allow the look-at as well as the
    // current action.
    if (follow && (d->uw_Flags & (ANI_C_Flag_LayerActive << 1)) && Layer(d, 1)) {
        follow = ACT_ActionAllowsLookAt(d->pst_ActionKit, Layer(d, 1)->uw_BlendAction) != 0;
    }
    if (follow) {
        d->uc_LookAtCounter = 0;
    } else {
        // The counter stops at 6, so it cannot wrap and restart the return. Calls 1 to 5 turn back
        // at the fixed rate instead of the caller's; at 0.4 a call, about 8 percent of the
        // deflection is left (0.6 to the fifth power) when nothing is carried by the root.
        if (d->uc_LookAtCounter < ANI_C_LookAtReturnCalls + 1) ++d->uc_LookAtCounter;
        if (d->uc_LookAtCounter > ANI_C_LookAtReturnCalls) return;
        rate = ANI_C_LookAtReturnRate;
    }
    const ANI_tdst_LookAtLimits lim = ANI_LookAtLimits(type, free_limits);

    MATH_tdst_Vector sight, head_sight, neck_sight;
    OBJ_SightGet(o, &sight);
    OBJ_SightGet(head, &head_sight);
    OBJ_SightGet(neck, &neck_sight);
    // The arguments of the pitch are swapped against those of the yaw, so that a positive pitch
    // means looking above the owner's sight.
    const Angles head_now = {OBJ_HorizontalAngle(o, &sight, &head_sight), OBJ_VerticalAngle(o, &head_sight, &sight)};
    const Angles neck_now = {OBJ_HorizontalAngle(o, &sight, &neck_sight), OBJ_VerticalAngle(o, &neck_sight, &sight)};
    const MATH_tdst_Matrix head_chain = Recomposed(head), neck_chain = Recomposed(neck);
    const MATH_tdst_Vector head_forward = Forward(&head_chain), neck_forward = Forward(&neck_chain);
    // The neutral direction comes from the recomposed chain, while the current angles come from
    // the matrices the bones hold.
    const Angles neutral = {OBJ_HorizontalAngle(o, &sight, &head_forward), OBJ_VerticalAngle(o, &head_forward, &sight)};
    const float neck_neutral_pitch = OBJ_VerticalAngle(o, &neck_forward, &sight);

    Angles aim = neutral;
    // A target of (0, 0, 0) counts as no target.
    bool at_neutral = !follow || !target || MATH_IsNullVector(target);
    if (!at_neutral) {
        MATH_tdst_Vector to;
        MATH_SubVector(&to, target, &head->pst_Matrices[0].T);
        aim = {OBJ_HorizontalAngle(o, &sight, &to), OBJ_VerticalAngle(o, &to, &sight) + lim.f_PitchOffset};
        // For type 0, a target at 125 degrees is still followed and clamped to 120, while one at
        // 135 sends the head back to neutral. The margin keeps a target near the limit from
        // causing this.
        if (limit_fallback &&
            (aim.yaw > lim.f_HeadYawMax + kFallbackMargin || aim.yaw < lim.f_HeadYawMin - kFallbackMargin)) {
            aim = neutral;
            at_neutral = true;
        }
    }
    // The neck takes a third of the head's yaw by default, 0.3 for 0.9. When both options are set,
    // same_yaw wins over keep_yaw.
    float neck_aim = at_neutral ? OBJ_HorizontalAngle(o, &sight, &neck_forward)
                                : same_yaw ? aim.yaw : keep_yaw ? neck_now.yaw : aim.yaw / 3.0f;

    // A head resting at one yaw limit does not swing through to the other.
    const bool at_max = std::fabs(head_now.yaw - lim.f_HeadYawMax) < kLimitEpsilon;
    const bool at_min = std::fabs(head_now.yaw - lim.f_HeadYawMin) < kLimitEpsilon;
    // Neither bone moves in this case: a type 0 head resting at 120 degrees stays there while the
    // target is at -130.
    if ((at_max && aim.yaw < lim.f_HeadYawMin) || (at_min && aim.yaw > lim.f_HeadYawMax)) return;

    // The root's own turn, when it goes the way the head still has to,
    // carries the head and the neck along.
    MATH_tdst_Vector root_sight;
    OBJ_SightGet(root, &root_sight);
    const MATH_tdst_Matrix root_chain = Recomposed(root);
    const MATH_tdst_Vector root_forward = Forward(&root_chain);
    const float root_offset = OBJ_HorizontalAngle(o, &root_sight, &root_forward);
    const float remaining = aim.yaw - head_now.yaw;
    float carried = 0.0f;
    if (root_offset != 0.0f && (root_offset > 0) == (remaining > 0)) carried = root_offset * rate;

    float head_yaw = head_now.yaw + remaining * rate + carried;
    // Prevents an overshoot: with 0.1 remaining, a root offset of 0.3 and a rate of 0.5, the step
    // would be 0.05 + 0.15 = 0.2, so the head goes straight to the aim.
    if (carried != 0.0f && std::fabs(remaining) < std::fabs(root_offset)) head_yaw = aim.yaw;
    head_yaw = Clamp(head_yaw, lim.f_HeadYawMin, lim.f_HeadYawMax);
    const float head_pitch = Clamp(head_now.pitch + (aim.pitch - head_now.pitch) * rate, lim.f_PitchMin, lim.f_PitchMax);
    neck_aim = Clamp(neck_aim, lim.f_NeckYawMin, lim.f_NeckYawMax);
    // Clamped again after the step, because the carried turn can push the neck past a limit its
    // aim respects.
    const float neck_yaw =
        Clamp(neck_now.yaw + (neck_aim - neck_now.yaw) * rate + carried, lim.f_NeckYawMin, lim.f_NeckYawMax);

    // TurnBone takes differences, and both sets were measured before either bone moved. The neck's
    // pitch returns to neutral in one call, without the rate.
    TurnBone(neck, neck_yaw - neck_now.yaw, neck_neutral_pitch - neck_now.pitch);
    TurnBone(head, head_yaw - head_now.yaw, head_pitch - head_now.pitch);
}
