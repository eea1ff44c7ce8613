// Children that lag behind their fathers: the inertial follower on a spring,
// the lazy forward axis and the lagging bone chain.
#include <algorithm>
#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

// Gives back a link only when its father has matrices, so the callers can read the father's world
// matrix without a test of their own.
OBJ_tdst_HierarchyLink* CurrentFatherLink(OBJ_tdst_GameObject* o) {
    OBJ_tdst_HierarchyLink* l = o && o->pst_Base ? OBJ_pst_GetLink(o) : nullptr;
    return l && l->pst_Father && l->pst_Father->pst_Matrices ? l : nullptr;
}

float Clamp(float v, float lo, float hi) { return v > hi ? hi : (v < lo ? lo : v); }

}  // namespace

// ------------------------------------------------------------------ 19 InertialFollow

void MDF_InertialFollow_Reinit(MDF_tdst_Modifier* m) {
    auto* d = static_cast<MDF_tdst_InertialFollow*>(m->p_Data);
    if (!d) return;
    if (OBJ_tdst_HierarchyLink* l = CurrentFatherLink(m->pst_GO)) d->st_RestOffset = l->st_LocalMatrix.T;
    // With this cleared, the next apply restarts its position history from where the child stands,
    // so no speed from before the reinit is carried over.
    d->ul_Started = 0;
}

// Steps the child as a mass on a spring of zero rest length tied to its rest offset in the
// father's space. The speed is not stored: it comes from the last two positions. The result is
// clamped to a box in the father's space, then written to both the world and the local matrix.
void MDF_InertialFollow_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = static_cast<MDF_tdst_InertialFollow*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_GO;
    OBJ_tdst_HierarchyLink* link = CurrentFatherLink(o);
    if ((m->ul_Flags & MDF_C_Frozen) || !d || !link) return;
    const float dt = TIM_gf_FrameTime;
    // The speeds divide by the frame time: a paused frame leaves the child.
    if (!(dt > 0.0f)) return;
    MATH_tdst_Matrix& M = o->pst_Matrices[0];
    const MATH_tdst_Matrix& F = link->pst_Father->pst_Matrices[0];
    if (!d->ul_Started) {
        // Equal history values give the child no displacement of its own on the first step.
        d->st_LastTarget = d->st_BeforeLast = d->st_LastPosition = M.T;
        d->ul_Started = 1;
    }
    MATH_tdst_Vector target;
    MATH_TransformVertex(&target, &F, &d->st_RestOffset);
    MATH_tdst_Matrix Finv;
    MATH_InvertMatrix(&Finv, &F);
    const bool rewinding = EventTrackPlayerManager::IsRewinding();
    MATH_tdst_Vector td, od;
    // When time runs backwards the stored positions lie ahead of the current ones, so both
    // differences are taken the other way round; the wind below changes sign for the same reason.
    if (rewinding) {
        MATH_SubVector(&td, &d->st_LastTarget, &target);
        MATH_SubVector(&od, &d->st_BeforeLast, &d->st_LastPosition);
    } else {
        MATH_SubVector(&td, &target, &d->st_LastTarget);
        MATH_SubVector(&od, &d->st_LastPosition, &d->st_BeforeLast);
    }
    MATH_tdst_Vector rv;
    MATH_SubVector(&rv, &od, &td);
    MATH_ScaleEqualVector(&rv, 1.0f / dt);
    MATH_tdst_Vector off;
    MATH_SubVector(&off, &d->st_LastPosition, &target);
    const float r = MATH_fNormVector(&off);
    MATH_tdst_Vector n{}, a = d->st_Gravity;
    // At the target itself there is no direction to pull along: n stays zero, which removes both
    // the spring and the carried speed, and only gravity and wind move the child.
    if (r > 0.0f) {
        MATH_ScaleVector(&n, &off, 1.0f / r);
        // Damping acts on the relative speed along the spring. With stiffness 10, a distance of
        // 0.5 and no relative speed the pull is -5, so a step of 0.1 s moves the child 0.05
        // towards the target.
        const float pull = -(MATH_fDotProduct(&rv, &n) * d->f_Damping + r * d->f_Stiffness);
        MATH_AddScaleVector(&a, &a, &n, pull);
    }
    OBJ_tdst_GameObject* root = OBJ_GetBoneChainRoot(o);
    MATH_tdst_Vector w;
    if (WindList_GetWind(WindList_Get(), root, OBJ_GetWindReceiver(root), &w) == 1)
        MATH_AddScaleVector(&a, &a, &w, rewinding ? -d->f_WindFactor : d->f_WindFactor);
    MATH_tdst_Vector p = d->st_LastPosition;
    // Only the part of the last displacement that lies along the spring is carried over; sideways
    // motion is dropped.
    MATH_AddScaleVector(&p, &p, &n, MATH_fDotProduct(&n, &od));
    MATH_AddScaleVector(&p, &p, &a, dt * dt);
    MATH_tdst_Vector q;
    MATH_TransformVertex(&q, &Finv, &p);
    q.x = Clamp(q.x, d->st_BoxMin.x, d->st_BoxMax.x);
    q.y = Clamp(q.y, d->st_BoxMin.y, d->st_BoxMax.y);
    q.z = Clamp(q.z, d->st_BoxMin.z, d->st_BoxMax.z);
    MATH_TransformVertex(&M.T, &F, &q);
    M.ul_Type |= MATH_Ci_TypeTranslation;
    link->st_LocalMatrix.T = q;
    link->st_LocalMatrix.ul_Type |= MATH_Ci_TypeTranslation;
    // The older position must be saved before the newer one is overwritten. The clamped position
    // is what goes into the history, so the overshoot cut off by the box does not come back as
    // speed.
    d->st_BeforeLast = d->st_LastPosition;
    d->st_LastTarget = target;
    d->st_LastPosition = M.T;
}

// ------------------------------------------------------------------ 13 LazyOrientation

void MDF_LazyOrientation_Reinit(MDF_tdst_Modifier* m) {
    // Creation leaves the father null and the apply does nothing without it, so this is what
    // switches the modifier on.
    if (m->p_Data) MDF_LazyOrientation_Attach(m);
}

// Lets the forward axis trail its father. The old world axis, pushed back by the distance moved,
// is brought into the father's space and blended towards the rest axis; a new set of rows is then
// built around it in the local matrix.
void MDF_LazyOrientation_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = static_cast<MDF_tdst_LazyOrientation*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_GO;
    if (!d || !d->pst_Father || !d->pst_Father->pst_Matrices) return;
    OBJ_tdst_HierarchyLink* link = CurrentFatherLink(o);
    if (!link) return;
    const float dt = TIM_gf_FrameTime;
    // This must be a copy: the next call rebuilds the same matrix in place, and the difference
    // between the two positions is the movement since the last frame.
    const MATH_tdst_Matrix M0 = o->pst_Matrices[0];
    OBJ_ComputeGlobalFromChain(o, &o->pst_Matrices[0], 1);
    const MATH_tdst_Matrix& M1 = o->pst_Matrices[0];
    MATH_tdst_Vector s = MATH_GetRowK(&M0), moved;
    MATH_SubVector(&moved, &M0.T, &M1.T);
    MATH_AddEqualVector(&s, &moved);
    MATH_ScaleEqualVector(&s, MATH_fInvNormVector(&s));
    MATH_InvTransformVector(&s, &d->pst_Father->pst_Matrices[0], &s);
    const float sk[3] = {s.x, s.y, s.z};
    const float rest[3] = {d->st_RestForward.x, d->st_RestForward.y, d->st_RestForward.z};
    const float rates[3] = {d->st_Rates.x, d->st_Rates.y, d->st_Rates.z};
    float n[3];
    for (int i = 0; i < 3; ++i) n[i] = AI_EvalFunc_MATHLerp_C(sk[i], rest[i], dt * rates[i]);
    MATH_tdst_Vector K{n[0], n[1], n[2]};
    MATH_ScaleEqualVector(&K, MATH_fInvNormVector(&K));
    // A zero forward axis would leave the local matrix without rows.
    if (MATH_IsNullVector(&K)) return;
    MATH_tdst_Matrix& L = link->st_LocalMatrix;
    const MATH_tdst_Vector I = MATH_GetRowI(&L);
    MATH_tdst_Vector J, I2;
    MATH_CrossProduct(&J, &K, &I);
    MATH_ScaleEqualVector(&J, MATH_fInvNormVector(&J));
    MATH_CrossProduct(&I2, &J, &K);
    MATH_ScaleEqualVector(&I2, MATH_fInvNormVector(&I2));
    if (MATH_IsNullVector(&J)) return;
    MATH_SetRowK(&L, &K);
    MATH_SetRowJ(&L, &J);
    MATH_SetRowI(&L, &I2);
    L.ul_Type |= MATH_Ci_TypeRotation;
}

// ------------------------------------------------------------------ 14 BoneChainLag

void MDF_BoneChainLag_Reinit(MDF_tdst_Modifier* m) {
    if (m->p_Data) MDF_BoneChainLag_Resolve(m);
}

// Places the bones from the root outwards, and the order matters: each segment starts at its
// parent's new position and, from the second one on, aims along the line of the two bones before
// it. A null root means that the chain was not fully resolved.
void MDF_BoneChainLag_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = static_cast<MDF_tdst_BoneChainLag*>(m->p_Data);
    if (!d || !d->pst_Root) return;
    const float dt = TIM_gf_FrameTime;
    OBJ_ComputeGlobalFromChain(d->pst_Root, &d->pst_Root->pst_Matrices[0], 1);
    const int32_t count = std::min<int32_t>(d->l_Count, MDF_C_BoneChainLagMax);
    if (count < 2) return;
    float acc = 0.0f;
    for (int32_t i = 1; i < count; ++i) {
        OBJ_tdst_GameObject* P = d->apst_Bones[i - 1];
        OBJ_tdst_GameObject* C = d->apst_Bones[i];
        if (!P || !C) return;
        MATH_tdst_Matrix& PM = P->pst_Matrices[0];
        MATH_tdst_Matrix& CM = C->pst_Matrices[0];
        MATH_tdst_Vector cj = MATH_GetRowJ(&CM), pj = MATH_GetRowJ(&PM), bank;
        MATH_NegVector(&cj, &cj);
        MATH_NegVector(&pj, &pj);
        MATH_TurnVectorToward(&cj, &pj, dt * d->f_TurnRate, &bank);
        MATH_tdst_Vector seg;
        MATH_SubVector(&seg, &CM.T, &PM.T);
        const float l = MATH_fNormVector(&seg);
        MATH_tdst_Vector dir;
        if (i == 1)
            dir = MATH_GetRowK(&PM);
        else
            MATH_SubVector(&dir, &PM.T, &d->apst_Bones[i - 2]->pst_Matrices[0].T);
        MATH_ScaleEqualVector(&dir, MATH_fInvNormVector(&dir) * d->af_RestLengths[i - 1]);
        MATH_tdst_Vector v;
        // The segment's old direction turns towards the wanted one at a rate that changes by the
        // turn step from bone to bone.
        MATH_TurnVectorToward(&seg, &dir, (acc + d->f_TurnRate) * dt, &v);
        acc += d->f_TurnStep;
        // Keeps the total rate from going below zero. With a rate of 2 and a step of -1 the
        // segments turn at 2, 1, 0, 0.
        if (acc + d->f_TurnRate < 0.0f) acc = -d->f_TurnRate;
        const float k = Clamp(dt * d->f_StretchRate, 0.0f, 1.0f);
        // Blends the rest length with the current one. For a rest length of 1, a current length of
        // 2 and k = 0.25 the segment becomes 0.75 + 0.5 = 1.25 long.
        const float length = (1.0f - k) * d->af_RestLengths[i - 1] + k * l;
        MATH_ScaleEqualVector(&v, MATH_fInvNormVector(&v) * length);
        // A segment with no direction at all keeps its bone where it is.
        if (MATH_IsNullVector(&v)) continue;
        OBJ_SetOrientationFromBanking(C, &v, &bank);
        MATH_AddVector(&CM.T, &PM.T, &v);
        CM.ul_Type |= MATH_Ci_TypeTranslation;
        if (OBJ_tdst_HierarchyLink* link = (C->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) ? CurrentFatherLink(C) : nullptr) {
            MATH_tdst_Matrix inv;
            MATH_InvertMatrix(&inv, &link->pst_Father->pst_Matrices[0]);
            // The local matrix is derived from the new world matrix, so that a later rebuild
            // through the hierarchy gives the lagged pose again.
            MATH_MulMatrixMatrix(&link->st_LocalMatrix, &CM, &inv);
            MATH_tdst_Vector li = MATH_GetRowI(&link->st_LocalMatrix);
            MATH_ScaleEqualVector(&li, MATH_fInvNormVector(&li));
            MATH_SetRowI(&link->st_LocalMatrix, &li);
        }
    }
}
