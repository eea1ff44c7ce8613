// The animation pass of a world, the per-object step with its remaining-time
// loop, deferred changes, the outgoing layer's blend and root motion, the
// skeleton pass, and the secondary action.
#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJskeleton.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "PCShell/PCtimer.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"

// Advances the animation of a world's objects in two passes: a timed step for each live object,
// then a pass that brings skeleton poses up to date. The step plays layer 0 until the frame's time
// is spent, then the outgoing layer or the secondary action, and last decides whether the
// displacement stays, is undone or becomes a speed. A blend runs in one of two ways: layer 1 goes
// on playing, or, once it is marked stopped, the bones move from a captured pose toward the new
// one. The frame time, the start position and the bone masks are globals that nested calls
// overwrite, so each step saves and restores those its caller still needs.
uint32_t* ANI_gpul_SecondaryMask = nullptr;
// One buffer serves all objects. Its content holds only within a single ANI_UpdateLayers call,
// which both fills it and blends from it.
MATH_tdst_Matrix ANI_gast_PoseSnapshot[ANI_C_PoseBuffer];

namespace {

// One 1/60 s frame is 256 ticks. The longest blend, 64 frames, is 16384 ticks, so a running
// blend's time fits the 16 bits of uw_BlendTime.
constexpr float kBlendClock = 15360.0f;
constexpr float kMaxSpeedFrequency = 255.0f;
constexpr int kPoseEvent = 3;
// A frame whose items keep ending without spending time stops here.
constexpr int kMaxItemsPerFrame = 64;

// Translation of the placement when the current step began. ANI_PlayOutgoingRoot moves it on when
// the outgoing motion runs out, which is why ANI_UpdateObjectAnimation keeps a copy of its own.
MATH_tdst_Vector g_start{};

bool IsChild(const OBJ_tdst_GameObject* o) { return o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy; }

// The matrix a step moves: the local one for a child, else the world one. A child without a local
// matrix falls back to its world matrix.
MATH_tdst_Matrix* Placement(OBJ_tdst_GameObject* o) {
    MATH_tdst_Matrix* local = IsChild(o) ? OBJ_GetLocalMatrix(o) : nullptr;
    return local ? local : &o->pst_Matrices[0];
}

MATH_tdst_Matrix* Second(OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ? OBJ_GetSecondMatrix(o) : nullptr;
}

float TimeFactor(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Extended* ext = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
    return ext ? ext->f_TimeFactor : 1.0f;
}

// True while layer 1 still plays under layer 0. BlendsSnapshot tests the same things with the
// stopped bit set, so at most one of the two holds at a time.
bool BlendsPlayed(const ANI_tdst_Data* d) {
    const ANI_tdst_Layer* l1 = ANI_Layer(d, 1);
    return (d->uw_Flags & ANI_C_Flag_Blending) && l1 && !(l1->uc_BlendFlags & ANI_C_LayerStopped);
}
bool BlendsSnapshot(const ANI_tdst_Data* d) {
    const ANI_tdst_Layer* l1 = ANI_Layer(d, 1);
    return (d->uw_Flags & ANI_C_Flag_Blending) && l1 && (l1->uc_BlendFlags & ANI_C_LayerStopped);
}

// Seconds from the low six bits: code 14 gives 15 frames, 0.25 s. The added one keeps the length
// above zero, so it can be divided by.
float BlendLength(const ANI_tdst_Layer* l) { return static_cast<float>((l->uc_BlendCode & 0x3F) + 1) / 60.0f; }

// The flag limits the capture to one per ANI_UpdateLayers call. When a second item ends in the
// same frame, the pose taken first stays the one blended from.
void TakeSnapshot(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, bool* taken) {
    if (*taken || !d->pst_Group) return;
    int started = 0;
    ANI_BlendGroupBones(o, d->pst_Group, ANI_gast_PoseSnapshot, 1.0f, &started, nullptr);
    *taken = true;
}

// Takes the displacement since the step's start back out of the object's
// placement and shifts the animation references by it.
// The start and the displacement are the placement's: a child's are in its
// father's space, and its world matrix follows from the local one put back.
void TakeBack(OBJ_tdst_GameObject* o, MATH_tdst_Vector d) {
    Placement(o)->T = g_start;
    if (IsChild(o)) OBJ_ComputeGlobalWithLocal(o);
    const MATH_tdst_Vector minus{-d.x, -d.y, -d.z};
    // Both the object's second matrix and the outgoing layer's references move back with the
    // placement; left behind, they would keep the displacement just removed.
    ANI_TranslateObject(o, &minus, 3);
}

}  // namespace

int ANI_HasActiveSecondLayer(const ANI_tdst_Data* d) {
    return d && (d->uw_Flags & ANI_C_Flag_Blending) && ANI_Layer(d, 1) &&
                   !(ANI_Layer(d, 1)->uc_BlendFlags & ANI_C_LayerStopped)
               ? 1
               : 0;
}

// Bit 0 of flags moves the object's second matrix, bit 1 the outgoing layer's references. The
// placement itself is not touched, so callers that want it moved do that separately.
void ANI_TranslateObject(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v, int flags) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    if ((flags & 1) && Second(o)) MATH_AddEqualVector(&Second(o)->T, v);
    if ((flags & 2) && ANI_HasActiveSecondLayer(d)) {
        MATH_AddEqualVector(&ANI_Layer(d, 1)->st_Root.T, v);
        if (ANI_tdst_Layer* l0 = ANI_Layer(d, 0)) {
            // Only positions are shifted. The first three floats hold a velocity, which a
            // translation must not change.
            l0->st_Root.Sx += v->x;  // the fourth to sixth floats of the area
            l0->st_Root.Jx += v->y;
            l0->st_Root.Jy += v->z;
            MATH_AddEqualVector(&l0->st_Root.T, v);
        }
    }
}

// ------------------------------------------------------------------ world pass
void ANI_UpdateWorld(WOR_tdst_World* world) {
    if (!world) return;
    TAB_tdst_PFTable& table = world->ast_FlagTables[WOR_Table_Anims];
    // The bound is read again on every turn, so entries added to the table while an object updates
    // are reached in the same pass.
    for (ptrdiff_t i = 0; table.p_Table && i < table.p_NextElem - table.p_Table; ++i) {
        void* entry = table.p_Table[i].p_Pointer;
        if (!entry || TAB_IsFreeSlot(entry)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(entry);
        if (OBJ_pst_GetAnimData(o) && (o->ul_StatusFlags & OBJ_C_StatusFlag_Live)) ANI_UpdateObject(o);
    }
}

// The speed pointer stays null unless the object has dynamics. Later steps take a non-null pointer
// as proof that pst_Dyna can be used.
void ANI_UpdateObject(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    MATH_tdst_Vector velocity{};
    MATH_tdst_Vector* v = nullptr;
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && o->pst_Base->pst_Dyna) {
        DYN_GetSpeed(o->pst_Base->pst_Dyna, &velocity);
        v = &velocity;
    }
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    // Done once, when the object is visible and not flagged as looked at: layer 0 is set to its
    // own current time and a blend still under way is dropped.
    if ((o->ul_StatusFlags & OBJ_C_StatusFlag_Visible) && !(o->ul_StatusFlags & OBJ_C_StatusFlag_Looked) && l0 &&
        !(d->uw_Flags & ANI_C_Flag_FirstLayerSetUp)) {
        float t = 0.0f;
        if (ANI_GetBlendChannelCount(l0)) EVE_TrackListGetTime(ANI_ChannelList(&l0->dst_Channels[0]), 0, &t, nullptr);
        ANI_SetLayerTime(l0, t);
        d->uw_Flags &= static_cast<uint16_t>(~ANI_C_Flag_Blending);
        d->uw_Flags |= ANI_C_Flag_FirstLayerSetUp;
        // ANI_UpdateLayers passes over an ended layer, so the mark is lifted for one update at
        // zero frame time, which brings the pose up to date without advancing it, and is then put
        // back.
        if (l0->uw_Flags & ANI_C_LayerEnded) {
            l0->uw_Flags &= static_cast<uint16_t>(~ANI_C_LayerEnded);
            const float saved = TIM_gf_FrameTime;
            TIM_gf_FrameTime = 0.0f;
            ANI_UpdateLayers(o, d, l0);
            TIM_gf_FrameTime = saved;
            l0->uw_Flags |= ANI_C_LayerEnded;
        }
    }
    ANI_UpdateObjectAnimation(o, d, TIM_gf_FrameTime, v);
    // The two-bone chains keep the pose this frame's animation gives them:
    // scripts that place a chain's end read it as the animated place. Taken
    // again only by the skeleton pass, after the scripts, it would hand them
    // the place they set last frame, and a placement measured from it would
    // grow frame after frame.
    if (d->pst_Group) MDF_TwoBoneIKLimited_ApplyGroup(o, d->pst_Group);
}

// Runs a full step at zero time and leaves the globals listed here as they were, because it can be
// called from the middle of other work, as ACT_SetSecondaryAction does. With a null speed, neither
// the speed-driven frequency nor the conversion of motion into speed takes place.
void ANI_UpdateObjectNoTime(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    const EVE_tdst_Context context = *EVE_gpst_Context;
    const int capture = EVE_gb_CaptureReferenceMatrix;
    uint32_t* mask = EVE_gpst_BoneMask;
    const float frame_time = TIM_gf_FrameTime;
    const uint32_t tracks = ENG_gb_EventTracksRunning, scripts = ENG_gb_ScriptsRunning;
    ENG_gb_EventTracksRunning = 0;
    ENG_gb_ScriptsRunning = 0;
    TIM_gf_FrameTime = 0.0f;
    ANI_UpdateObjectAnimation(o, d, 0.0f, nullptr);
    *EVE_gpst_Context = context;
    EVE_gb_CaptureReferenceMatrix = capture;
    EVE_gpst_BoneMask = mask;
    TIM_gf_FrameTime = frame_time;
    ENG_gb_EventTracksRunning = tracks;
    ENG_gb_ScriptsRunning = scripts;
}

// Runs one step in a fixed order: secondary weight, layer 0, outgoing layer, secondary action,
// then what becomes of the displacement. A non-null v requires the object to have dynamics, since
// mode 0 writes the speed back there.
void ANI_UpdateObjectAnimation(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, float dt, MATH_tdst_Vector* v) {
    g_start = Placement(o)->T;
    const MATH_tdst_Vector start = g_start;
    const float saved = TIM_gf_FrameTime;
    TIM_gf_FrameTime = dt;
    ANI_tdst_SecondaryState* s = ANI_HasSecondaryAction(d) ? d->pst_Secondary : nullptr;
    // Computed after the frame time is set, because the weight is that of the end of this step,
    // and before ANI_UpdateLayers, which picks the bone mask from it.
    if (s) s->f_Weight = ANI_SecondaryBlendWeight(s);
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    if (!l0) {
        TIM_gf_FrameTime = saved;
        return;
    }
    const bool ended = l0->uw_Flags & ANI_C_LayerEnded;
    if (!ended && v && (l0->uw_Flags & 0xF) == 2) {
        MATH_tdst_Vector p;
        MATH_ScaleVector(&p, v, dt);
        ANI_SpeedFrequency(l0, &p, v);
    }
    // An ended layer is still updated when a deferred change waits, or that change would never
    // start.
    if (!ended || d->uc_DeferredAction) ANI_UpdateLayers(o, d, l0);

    if (BlendsPlayed(d)) {
        ANI_tdst_Layer* l1 = ANI_Layer(d, 1);
        // A blend that began partway through the frame gets only the time left after the old item
        // ended. With 0.006 s left of a 0.016 s frame, its clock moves by 0.006 s.
        if (l1->uc_BlendCounter & 0x1) TIM_gf_FrameTime = l1->f_StoredFrameTime;
        const float length = BlendLength(l1);
        const float e = static_cast<float>(l1->uw_BlendTime) / kBlendClock;
        const float step = TIM_gf_FrameTime * TimeFactor(o);
        const float e2 = e + step;
        // With a 15-frame blend (0.25 s) and e2 at 0.125 s, the factor is 0.5 before the curve and
        // the stored clock 1920. Once the length is reached the blend is ended instead of played
        // at factor 1.
        if (e2 < length) {
            float f = e2 / length;
            ANI_BlendCurve(&f, l1->uc_BlendCode & 0x40, l1->uc_BlendCode & 0x80);
            l1->f_BlendFactor = f;
            l1->uw_BlendTime = static_cast<uint16_t>(static_cast<uint32_t>(e2 * kBlendClock));
            if (v && (l1->uw_Flags & 0xF) == 2) {
                MATH_tdst_Vector p;
                MATH_ScaleVector(&p, v, step);
                ANI_SpeedFrequency(l1, &p, v);
            }
            ANI_PlayOutgoingLayer(o, d, l1);
        } else {
            ANI_EndBlend(o);
        }
        // Undoes the shortened time the outgoing layer may have used, so that the secondary action
        // gets the whole step.
        TIM_gf_FrameTime = dt;
    }
    // The active flag is tested again because the updates above may have changed it. A partial
    // weight mixes the layers bone by bone; at zero or full weight the secondary action is played
    // on its own, except while the recorder rewinds.
    if (s && ANI_HasSecondaryAction(d) && !BlendsPlayed(d)) {
        if (s->f_Weight > 0.0f && s->f_Weight < 1.0f) {
            ANI_ApplyLayersToBones(o);
        } else if (!EventTrackPlayerManager::IsRewinding()) {
            ACT_UpdateSecondaryAction(s, o, d);
        }
    }
    // The animation may have written only the local matrix, so a child's world matrix is rebuilt
    // from it.
    if (IsChild(o)) OBJ_ComputeGlobalWithLocal(o);
    MATH_tdst_Vector moved;
    MATH_SubVector(&moved, &Placement(o)->T, &start);
    // TakeBack returns the object to g_start, which carried root motion may have moved since the
    // step began.
    g_start = start;
    const uint16_t mode = l0->uw_Flags & 0xF;
    // Mode 6 throws the displacement away. Mode 0 hands it to the dynamics as a speed: 0.05 units
    // in 1/60 s become 3 units per second, and the object is put back so that it does not move
    // twice. A zero step is left out because it would divide by zero.
    if (mode == 6) {
        TakeBack(o, moved);
    } else if (mode == 0 && v && dt != 0.0f) {
        TakeBack(o, moved);
        MATH_tdst_Vector speed;
        MATH_ScaleVector(&speed, &moved, 1.0f / dt);
        DYN_SetSpeedKeepVertical(o->pst_Base->pst_Dyna, &speed);
    }
    TIM_gf_FrameTime = saved;
}

// Plays layer 0 for the whole frame, across item ends and deferred action changes, then blends
// from the snapshot if layer 1 is stopped. The frame time and the bone mask are restored on
// leaving.
void ANI_UpdateLayers(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* l0) {
    ANI_tdst_SecondaryState* s = ANI_HasSecondaryAction(d) ? d->pst_Secondary : nullptr;
    ANI_gpul_SecondaryMask =
        s && (s->f_Weight >= 1.0f || (s->uc_BlendFlags & ANI_C_LayerStopped)) ? s->aul_BoneMask : nullptr;
    uint32_t* const saved_mask = EVE_gpst_BoneMask;
    EVE_gpst_BoneMask = ANI_gpul_SecondaryMask;
    bool taken = false;
    // Taken before layer 0 advances, so a blend already running starts from the pose the bones
    // have now.
    if (BlendsSnapshot(d) && d->pst_Group) TakeSnapshot(o, d, &taken);
    const float t0 = TIM_gf_FrameTime;
    float r = t0;
    for (int guard = 0; guard < kMaxItemsPerFrame; ++guard) {
        // The layer is fetched again on every turn because ACT_NextItem and ACT_SetAction may
        // change what the object plays.
        l0 = ANI_Layer(d, 0);
        if (!l0) break;
        if (!(l0->uw_Flags & ANI_C_LayerEnded)) {
            ANI_tdst_PlayArgs args{o, d, l0, r, 0};
            const int ended = ANI_AdvanceLayer(l0, &args);
            // What the item did not use is passed on: if it ends 0.010 s into a 0.016 s frame, the
            // next one plays for 0.006 s.
            r = args.f_Time;
            if (ended) {
                // The recorder is told how much of the frame was left when the item changed; the
                // offset goes back to zero so that it applies to this change alone.
                if (EventTrackPlayerManager::Exists()) EventTrackPlayerManager::SetTimeOffset(r);
                ACT_NextItem(o, d);
                if (EventTrackPlayerManager::Exists()) EventTrackPlayerManager::SetTimeOffset(0.0f);
                ANI_tdst_Layer* l1 = ANI_Layer(d, 1);
                // A blend started by the item change must not be charged for time already spent on
                // the old item, so the time left is stored with it.
                if ((d->uw_Flags & ANI_C_Flag_Blending) && l1 && r != 0.0f) {
                    l1->f_StoredFrameTime = r;
                    l1->uc_BlendCounter |= 0x1;
                }
                if (BlendsSnapshot(d)) TakeSnapshot(o, d, &taken);
            }
        } else {
            r = 0.0f;
        }
        if (d->uc_DeferredAction) {
            // The request is copied and cleared before ACT_SetAction runs, so a new one made
            // during the change is kept for the next turn instead of being wiped.
            const uint8_t marker = d->uc_DeferredAction;
            const uint16_t next = d->uw_NextAction;
            d->uc_DeferredAction = 0;
            d->uw_NextAction = ANI_C_NoAction;
            const MATH_tdst_Matrix placed = o->pst_Matrices[0];
            ACT_SetAction(o, next, 0, nullptr);
            l0 = ANI_Layer(d, 0);
            // The start offset is in 1/60 s frames: 30 starts the action at 0.5 s.
            if (l0 && d->uw_StartOffset) ANI_SetLayerTime(l0, static_cast<float>(d->uw_StartOffset) / 60.0f);
            if (l0 && marker != 255) AI_EvalFunc_ANIParamSet_C(l0, static_cast<float>(marker));
            // Undoes whatever the action change did to the world matrix. ANI_RefreshPose must come
            // after it, so that the animation references are computed with the object in its old
            // place.
            o->pst_Matrices[0] = placed;
            ANI_RefreshPose(o, 3);
            if (BlendsSnapshot(d)) TakeSnapshot(o, d, &taken);
            // With a frame of 0.020 s, nothing left over and a deferred time of 0.015 s, the new
            // action plays for 0.005 s. A deferred time of zero gives it the whole frame.
            r = r + t0 - d->f_DeferredFrameTime;
            d->f_DeferredFrameTime = 0.0f;
        }
        l0 = ANI_Layer(d, 0);
        if (r == 0.0f || !l0 || (l0->uw_Flags & ANI_C_LayerEnded)) break;
    }
    TIM_gf_FrameTime = t0;
    if (BlendsSnapshot(d) && taken) {
        ANI_tdst_Layer* l1 = ANI_Layer(d, 1);
        // The modifiers and callbacks act on the new pose before it is mixed with the snapshot,
        // and the flag keeps them from being applied here twice.
        if (!(d->ul_Flags2 & ANI_C_Flags2_BoneModifiersDone)) {
            MDF_TwoBoneIKLimited_ApplyGroup(o, d->pst_Group);
            AI_RunEventCallbacks(o, kPoseEvent);
            d->ul_Flags2 |= ANI_C_Flags2_BoneModifiersDone;
        }
        float frame = TIM_gf_FrameTime;
        if (l1->uc_BlendCounter & 0x1) {
            frame = l1->f_StoredFrameTime;
            // The bit was just tested as set, so subtracting one clears it and leaves the other
            // bits alone.
            l1->uc_BlendCounter = static_cast<uint8_t>(l1->uc_BlendCounter - 1);
        }
        const float length = BlendLength(l1);
        const float e = static_cast<float>(l1->uw_BlendTime) / kBlendClock;
        const float step = frame * TimeFactor(o);
        const float e2 = e + step;
        // For a 15-frame blend stepped by one frame, w is 1/15 at first, then 1/14, since each
        // snapshot already holds the earlier progress. At the end the blend flag is cleared and
        // the bones keep the new pose.
        if (e2 < length) {
            // Each frame moves the remaining way by its share of the time left.
            const float w = step + (length - e2) > 0.0f ? step / (step + (length - e2)) : 1.0f;
            int started = 1;
            ANI_BlendGroupBones(o, d->pst_Group, ANI_gast_PoseSnapshot, w, &started, nullptr);
            l1->uw_BlendTime = static_cast<uint16_t>(static_cast<uint32_t>(e2 * kBlendClock));
        } else {
            d->uw_Flags &= static_cast<uint16_t>(~ANI_C_Flag_Blending);
        }
    }
    ANI_gpul_SecondaryMask = nullptr;
    EVE_gpst_BoneMask = saved_mask;
}

// Both callers here pass v times the step as p, so the ratio is the inverse of the step: 60 for
// 1/60 s, or one animation frame per step. A zero displacement gives 1 instead of a division by
// zero, and very short steps are capped at 255.
void ANI_SpeedFrequency(ANI_tdst_Layer* l, const MATH_tdst_Vector* p, const MATH_tdst_Vector* v) {
    const float p2 = MATH_fSqrNormVector(p);
    float f = p2 == 0.0f ? 1.0f : std::sqrt(MATH_fSqrNormVector(v) / p2);
    if (f > kMaxSpeedFrequency) f = kMaxSpeedFrequency;
    AI_EvalFunc_ANIParamSet_C(l, f);
}

// Bit 0 of which recomputes the second matrix from layer 0, bit 1 the outgoing layer's root
// matrix. Nothing is done without a second matrix, even for bit 1 alone. The event context is put
// back because computing a pose can change it.
void ANI_RefreshPose(OBJ_tdst_GameObject* o, int which) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    MATH_tdst_Matrix* second = Second(o);
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    if (!second || !d || !l0) return;
    const EVE_tdst_Context context = *EVE_gpst_Context;
    const uint32_t tracks = ENG_gb_EventTracksRunning;
    if (which & 1) ANI_ComputeLayerPose(l0, o, second);
    if ((which & 2) && ANI_HasActiveSecondLayer(d)) {
        ANI_tdst_Layer* l1 = ANI_Layer(d, 1);
        ANI_ComputeLayerPose(l1, o, &l1->st_Root);
    }
    *EVE_gpst_Context = context;
    ENG_gb_EventTracksRunning = tracks;
}

// Expects layer 0 to have moved the object already, and leaves the placement as it found it: root
// blending shows only in the animation references. Then it plays the outgoing bones.
void ANI_PlayOutgoingLayer(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* l1) {
    const MATH_tdst_Matrix saved = *Placement(o);
    const MATH_tdst_Vector p0 = saved.T;
    // Here the outgoing layer has no root motion of its own; its references follow the
    // displacement layer 0 gave the object.
    if ((l1->uc_BlendFlags & ACT_C_Transition_CarryRoot) || (l1->uw_Flags & 0x6)) {
        MATH_tdst_Vector dv;
        MATH_SubVector(&dv, &p0, &g_start);
        if (ANI_HasActiveSecondLayer(d)) ANI_TranslateObject(o, &dv, 2);
    } else {
        ANI_PlayOutgoingRoot(o, d, l1);
        const MATH_tdst_Vector p1 = Placement(o)->T;
        // Read after the root has played, with t the share of the incoming position. For p0.x = 2,
        // p1.x = 1 and t = 0.25, v.x is 1.25: the incoming reference moves by -0.75 and the
        // outgoing one by +0.25, so both meet at the blended place.
        const float t = l1->f_BlendFactor;
        MATH_tdst_Vector v{(1 - t) * p1.x + t * p0.x, (1 - t) * p1.y + t * p0.y, (1 - t) * p1.z + t * p0.z};
        MATH_tdst_Vector a, b;
        MATH_SubVector(&a, &v, &p0);
        MATH_SubVector(&b, &v, &p1);
        ANI_TranslateObject(o, &a, 1);
        ANI_TranslateObject(o, &b, 2);
        *Placement(o) = saved;
    }
    // The bones of the outgoing pose, blended under the incoming ones.
    ANI_tdst_PlayArgs args{o, d, l1, TIM_gf_FrameTime, 1};
    ANI_AdvanceLayer(l1, &args);
}

// Moves the object by the outgoing layer's root track, going through the items of its old action
// as ANI_UpdateLayers does for layer 0. When the action has no further item, the last velocity is
// carried on instead.
void ANI_PlayOutgoingRoot(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* l1) {
    if (l1->uc_BlendCounter & 0x6) {
        ANI_CarryRootMotion(o, d, l1, TIM_gf_FrameTime);
        return;
    }
    float r = TIM_gf_FrameTime;
    for (int guard = 0; guard < kMaxItemsPerFrame && r != 0.0f; ++guard) {
        ANI_tdst_PlayArgs args{o, d, l1, r, 1};
        const int ended = ANI_AdvanceOutgoingRoot(l1, &args);
        r = args.f_Time;
        if (!ended) break;
        const ACT_tdst_Action* a = ACT_GetAction(d->pst_ActionKit, l1->uw_BlendAction);
        uint32_t next = 255;
        // 255 means no further item. With three items and item 2 just ended, a loop item of 1 goes
        // back to 1, a loop item of 7 is held to the last, 2, and 255 ends the layer.
        if (a && a->uc_NbItems) {
            next = l1->uc_BlendItem + 1u;
            if (next >= a->uc_NbItems) {
                next = a->uc_LoopItem == 255 ? 255 : (a->uc_LoopItem < a->uc_NbItems ? a->uc_LoopItem : a->uc_NbItems - 1u);
            }
        }
        if (next == 255) {
            l1->uw_Flags |= ANI_C_LayerEnded;
            // Asks ANI_CarryRootMotion to capture the velocity now; later frames see the counter
            // bits and go straight there.
            l1->uc_BlendCounter |= 0x2;
            l1->uc_BlendFlags |= ACT_C_Transition_FreezeOutgoing;
            // The carried motion starts from where the track stopped, not from where the frame
            // began, or the part already played would be lost.
            g_start = Placement(o)->T;
            ANI_CarryRootMotion(o, d, l1, r);
            return;
        }
        // The blend factor is kept across the change of animation, since the caller mixes the root
        // positions with it afterwards.
        const float factor = l1->f_BlendFactor;
        ANI_SetLayerAnimations(l1, o, a->dst_Items[next].apst_Animations, 0, 1, 0);
        l1->uc_BlendItem = static_cast<uint8_t>(next);
        l1->f_BlendFactor = factor;
        l1->f_StoredFrameTime = r;
        l1->uc_BlendCounter |= 0x1;
    }
    // The place reached becomes the outgoing layer's reference for the next frame;
    // ANI_PlayOutgoingLayer then shifts it to the blended position.
    l1->st_Root = o->pst_Matrices[0];
}

// Takes the slope between the last two keys of track 0 as the velocity, in the animation's own
// axes. Keys 0.5 apart over 10 frames at frequency 30 give 1.5 units per second. With fewer than
// two keys, keys without vectors or a zero duration, the result is zero.
void ANI_GetRootVelocity(ANI_tdst_Layer* l, MATH_tdst_Vector* out) {
    *out = {};
    if (!ANI_ChannelHasAnimation(l, 0)) return;
    const EVE_TrackData* a = l->dst_Channels[0].p_Animation;
    if (!a->pst_AllTracks || !a->uw_NumTracks) return;
    EVE_Track* t = &a->pst_AllTracks[0];
    if (t->uw_NumEvents < 2 || !t->pst_AllEvents) return;
    EVE_Event* e0 = &t->pst_AllEvents[t->uw_NumEvents - 2];
    EVE_Event* e1 = &t->pst_AllEvents[t->uw_NumEvents - 1];
    const float* p0 = (EVE_EventTypeGet(t, e0) & EVE_C_Key_Vectors) ? EVE_EventDataGet(t, e0) : nullptr;
    const float* p1 = (EVE_EventTypeGet(t, e1) & EVE_C_Key_Vectors) ? EVE_EventDataGet(t, e1) : nullptr;
    if (!p0 || !p1 || !e0->uw_NumFrames) return;
    const float k = l->f_Frequency / static_cast<float>(e0->uw_NumFrames);
    *out = {(p1[0] - p0[0]) * k, (p1[1] - p0[1]) * k, (p1[2] - p0[2]) * k};
}

// Works in two stages held in the counter: 0x2 captures the final velocity once, 0x4 applies it
// every frame. The capture sets 0x4, so the first call does both.
void ANI_CarryRootMotion(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* l1, float dt) {
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    if (!l0) return;
    if (l1->uc_BlendCounter & 0x2) {
        MATH_tdst_Vector v, turned;
        ANI_GetRootVelocity(l1, &v);
        // The velocity is turned by the outgoing root matrix before it is stored, so later frames
        // can apply it without reading the track again.
        MATH_TransformVector(&turned, &l1->st_Root, &v);
        l0->st_Root.Ix = turned.x;
        l0->st_Root.Iy = turned.y;
        l0->st_Root.Iz = turned.z;
        l1->uc_BlendCounter = static_cast<uint8_t>((l1->uc_BlendCounter & ~0x2) | 0x4);
    }
    if (l1->uc_BlendCounter & 0x4) {
        MATH_tdst_Vector step{l0->st_Root.Ix * dt, l0->st_Root.Iy * dt, l0->st_Root.Iz * dt};
        MATH_tdst_Vector at;
        // Measured from the step's start, so the displacement layer 0 gave the object this frame
        // is not counted in.
        MATH_AddVector(&at, &g_start, &step);
        if (IsChild(o) && OBJ_pst_GetLink(o) && OBJ_pst_GetLink(o)->pst_Father) {
            MATH_InvTransformVertex(&Placement(o)->T, &OBJ_pst_GetLink(o)->pst_Father->pst_Matrices[0], &at);
        } else {
            Placement(o)->T = at;
        }
        ANI_TranslateObject(o, &step, 2);
    }
}

// ------------------------------------------------------------------ skeleton pass
void ANI_UpdateSkeletonRecursive(OBJ_tdst_GameObject* o) {
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    OBJ_tdst_GameObject* f = link ? link->pst_Father : nullptr;
    // Climbs first and computes on the way back, because a child's world matrix depends on its
    // father's. The climb stops at the first father that is not itself an attached bone.
    if (f && (f->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && (f->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone)) {
        ANI_UpdateSkeletonRecursive(f);
    }
    if (IsChild(o)) OBJ_ComputeGlobalWithLocal(o);
}

// Clears the computed mark on every object before any pose is worked out. In a single loop, a
// later clear would wipe a mark set earlier in the same pass and the pose would be computed again.
void ANI_UpdateWorldSkeletons(WOR_tdst_World* world) {
    if (!world) return;
    TAB_tdst_PFTable& table = world->ast_FlagTables[WOR_Table_Anims];
    const ptrdiff_t n = table.p_Table ? table.p_NextElem - table.p_Table : 0;
    for (ptrdiff_t i = 0; i < n; ++i) {
        void* entry = table.p_Table[i].p_Pointer;
        if (!entry || TAB_IsFreeSlot(entry)) continue;
        if (ANI_tdst_Data* d = OBJ_pst_GetAnimData(static_cast<OBJ_tdst_GameObject*>(entry))) {
            d->uw_Flags &= static_cast<uint16_t>(~ANI_C_Flag_PoseComputed);
        }
    }
    for (ptrdiff_t i = 0; i < n; ++i) {
        void* entry = table.p_Table[i].p_Pointer;
        if (!entry || TAB_IsFreeSlot(entry)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(entry);
        ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
        if ((o->ul_StatusFlags & OBJ_C_StatusFlag_Looked) || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !d ||
            (d->uw_Flags & ANI_C_Flag_PoseComputed)) {
            continue;
        }
        if (IsChild(o)) {
            OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
            OBJ_tdst_GameObject* f = link ? link->pst_Father : nullptr;
            // An object attached to a bone needs the whole chain above it up to date before its
            // own pose is computed.
            if (f && (f->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone)) ANI_UpdateSkeletonRecursive(o);
        }
        ANI_UpdateSkeletonPose(o);
    }
}

// Carries the animation references over to a new father so that they keep their place relative to
// it. With the old father at x = 10, the new one at 4 and a reference at 12, the reference moves
// to 6, still 2 ahead. It must run before the link changes, since it reads the old father there; a
// null father leaves the references relative to the old one.
void ANI_ChangeFather(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* father) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    if (!d || !link || !IsChild(o) || !ANI_ChannelHasAnimation(ANI_Layer(d, 0), 0) || link->pst_Father == father) return;
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    if (link->pst_Father) MATH_InvertMatrix(&m, &link->pst_Father->pst_Matrices[0]);
    if (father) {
        MATH_tdst_Matrix r;
        MATH_MulMatrixMatrix(&r, &m, &father->pst_Matrices[0]);
        m = r;
    }
    if (MATH_tdst_Matrix* s = Second(o)) {
        MATH_tdst_Matrix r;
        MATH_MulMatrixMatrix(&r, s, &m);
        *s = r;
    }
    if (ANI_HasActiveSecondLayer(d)) {
        MATH_tdst_Matrix r;
        MATH_MulMatrixMatrix(&r, &ANI_Layer(d, 1)->st_Root, &m);
        ANI_Layer(d, 1)->st_Root = r;
    }
}

// Takes the references from the father's space into the world by multiplying them by his matrix.
// Each call multiplies again, so it must run once per change. The copies keep the source apart
// from the matrix being written.
void ANI_UpdateFromFather(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    if (!d || !link || !link->pst_Father) return;
    const MATH_tdst_Matrix& fm = link->pst_Father->pst_Matrices[0];
    if (MATH_tdst_Matrix* s = Second(o)) {
        const MATH_tdst_Matrix copy = *s;
        MATH_MulMatrixMatrix(s, &copy, &fm);
    }
    if (ANI_HasActiveSecondLayer(d)) {
        const MATH_tdst_Matrix copy = ANI_Layer(d, 1)->st_Root;
        MATH_MulMatrixMatrix(&ANI_Layer(d, 1)->st_Root, &copy, &fm);
    }
}

// ------------------------------------------------------------------ secondary action
void ANI_SecondaryBoneMasks(ANI_tdst_SecondaryState* s) {
    s->aul_BoneMask[0] = s->aul_BoneMask[1] = 0;
    if (!ANI_ChannelHasAnimation(s, 0)) return;
    const EVE_TrackData* a = s->dst_Channels[0].p_Animation;
    // Sets one bit for each bone the animation has a track for: bone 40 is bit 8 of the second
    // word. Bones above 63 have no bit and are passed over.
    for (uint32_t i = 0; a->pst_AllTracks && i < a->uw_NumTracks; ++i) {
        const uint16_t b = a->pst_AllTracks[i].uw_Gizmo;
        if (b <= 31) {
            s->aul_BoneMask[0] |= 1u << b;
        } else if (b <= 63) {
            s->aul_BoneMask[1] |= 1u << (b - 32);
        }
    }
}

// Starts an action on the secondary layer. A negative number forces a restart and names the action
// by its lower 31 bits, so -1 falls outside the kit and does nothing. Without force, asking for
// the action already playing leaves it running.
void ACT_SetSecondaryAction(ANI_tdst_SecondaryState* s, OBJ_tdst_GameObject* o, int action, int force) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!s || !d) return;
    uint32_t i;
    if (action < 0) {
        i = static_cast<uint32_t>(action) & 0x7FFFFFFFu;
    } else {
        i = static_cast<uint32_t>(action);
        if (!force && i == s->uw_BlendAction && !(s->uw_Flags & ANI_C_LayerEnded) && ANI_HasSecondaryAction(d)) return;
    }
    ACT_tdst_ActionKit* kit = d->pst_ActionKit;
    if (!kit || i >= kit->uw_NbActions) return;
    s->uw_BlendAction = static_cast<uint16_t>(i);
    const ACT_tdst_Action* a = ACT_GetAction(kit, i);
    // An action without items switches the secondary layer off.
    if (!a || !a->uc_NbItems || !a->dst_Items) {
        d->uw_Flags &= static_cast<uint16_t>(~ANI_C_Flag_SecondaryActive);
    } else {
        const ACT_tdst_ActionItem& it = a->dst_Items[0];
        // If a secondary action was already active, the new one is marked stopped, which makes
        // ANI_SecondaryBlendWeight fade from the present pose. The test must come before the
        // active flag is set below.
        s->uc_BlendFlags = ANI_HasSecondaryAction(d) ? ANI_C_LayerStopped : 0;
        ANI_SetLayerAnimations(s, o, it.apst_Animations, 1, 0, 0);
        ANI_SecondaryBoneMasks(s);
        s->uw_BlendTime = 0;
        const ACT_tdst_Transition* in = ACT_FindTransition(kit, i, 0, ACT_C_Key_FadeIn);
        const ACT_tdst_Transition* out = ACT_FindTransition(kit, i, 0, ACT_C_Key_FadeOut);
        // A missing transition gives code 0, which is a fade of one frame, not none.
        s->uc_FadeIn = in ? in->uc_BlendCode : 0;
        s->uc_FadeOut = out ? out->uc_BlendCode : 0;
        d->uw_Flags |= ANI_C_Flag_SecondaryActive;
        s->uc_BlendItem = 0;
        s->uc_Repeats = it.uc_Repeats;
        s->uw_Flags = static_cast<uint16_t>((s->uw_Flags & ~0x8F) | (it.uc_Mode & 0xF));
        AI_EvalFunc_ANIParamSet_C(s, it.f_Frequency);
        // Shows the new action's first pose at once, without spending time, unless the outgoing
        // layer is still being played.
        if (!ANI_HasActiveSecondLayer(d)) ANI_UpdateObjectNoTime(o);
    }
    const OBJ_tdst_Extended* ext = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
    if (ext && (ext->uw_RecorderFlags & 0x2) && EventTrackPlayerManager::Exists() &&
        EventTrackPlayerManager::IsRecording()) {
        EventTrackPlayerManager::RecordSecondary(o);
    }
}

void ACT_EndSecondaryAction(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    d->uw_Flags &= static_cast<uint16_t>(~ANI_C_Flag_SecondaryActive);
    const OBJ_tdst_Extended* ext = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
    if (ext && (ext->uw_RecorderFlags & 0x2) && EventTrackPlayerManager::Exists() &&
        EventTrackPlayerManager::IsRecording()) {
        EventTrackPlayerManager::RecordSecondary(o);
    }
}

// Gives the secondary action's weight at the end of this step, from its fade-in, its fade-out and
// the time it has played. It also clears the stopped mark once full weight is reached.
float ANI_SecondaryBlendWeight(ANI_tdst_SecondaryState* s) {
    if (!ANI_ChannelHasAnimation(s, 0)) return 0.0f;
    ANI_tdst_Channel& c = s->dst_Channels[0];
    float t = 0.0f, dur = 0.0f;
    EVE_TrackListGetTime(ANI_ChannelList(&c), 0, &t, &dur);
    // A channel that does not play has no place in the blend.
    if (c.f_Frequency == 0.0f) return 0.0f;
    // Scales track time to real time: at frequency 30, k is 2 and one second of track lasts two.
    const float k = 60.0f / c.f_Frequency;
    const float now = TIM_gf_FrameTime + k * t;
    const float length = k * dur;
    if (now <= 0.0f) return 0.0f;
    const float in = static_cast<float>((s->uc_FadeIn & 0x3F) + 1) / 60.0f;
    if (now < in) {
        // Fading from the present pose uses the share of the time left, as the snapshot blend
        // does: for a 10-frame fade at the end of its second frame the weight is 1/9. The curve is
        // not applied here.
        if (s->uc_BlendFlags & ANI_C_LayerStopped) {
            const float denominator = TIM_gf_FrameTime + in - now;
            return denominator > 0.0f ? TIM_gf_FrameTime / denominator : 1.0f;
        }
        float w = now / in;
        ANI_BlendCurve(&w, s->uc_FadeIn & 0x40, s->uc_FadeIn & 0x80);
        return w;
    }
    const float left = length - now;
    if (left <= 0.0f) return 0.0f;
    const float out = static_cast<float>((s->uc_FadeOut & 0x3F) + 1) / 60.0f;
    // The weight falls with the time left: 0.05 s before the end of a 10-frame fade it is 0.3. The
    // two curve bits trade places against the fade-in, because the ramp runs the other way.
    if (left < out) {
        float w = left / out;
        ANI_BlendCurve(&w, s->uc_FadeOut & 0x80, s->uc_FadeOut & 0x40);
        return w;
    }
    s->uc_BlendFlags &= static_cast<uint8_t>(~ANI_C_LayerStopped);
    return 1.0f;
}

// Plays the secondary layer on its own for the frame. Reference matrix capture is switched off
// meanwhile and then restored, so the secondary tracks run without it.
void ACT_UpdateSecondaryAction(ANI_tdst_SecondaryState* s, OBJ_tdst_GameObject* o, ANI_tdst_Data* d) {
    if (!(s->f_Weight > 0.0f)) ANI_gpul_SecondaryMask = s->aul_BoneMask;
    const float t = TIM_gf_FrameTime;
    const int capture = EVE_gb_CaptureReferenceMatrix;
    EVE_gb_CaptureReferenceMatrix = 0;
    if (!(s->uw_Flags & ANI_C_LayerEnded)) {
        ANI_tdst_PlayArgs args{o, d, s, t, 0};
        ANI_AdvanceLayer(s, &args);
        // Time left over means the item has finished. There is no move to a next item here: the
        // layer is marked ended and the action closed.
        if (args.f_Time != 0.0f) s->uw_Flags |= ANI_C_LayerEnded;
    }
    TIM_gf_FrameTime = t;
    if (s->uw_Flags & ANI_C_LayerEnded) ACT_EndSecondaryAction(o);
    EVE_gb_CaptureReferenceMatrix = capture;
    ANI_gpul_SecondaryMask = nullptr;
}
