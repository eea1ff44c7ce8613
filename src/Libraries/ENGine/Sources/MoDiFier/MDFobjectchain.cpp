// The object chain: up to 50 objects of the owner's group hanging below a
// head, each a Verlet point kept at the link length from the one before,
// above the floor height, and turned along the chain.
#include <algorithm>
#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr float kDefaultStep = 0.016666668f;  // a paused frame steps as a 60 Hz one
constexpr int kLengthPasses = 5;
constexpr uint32_t kReversedOrientation = 0x1;
// Lasts for one step: Apply copies each position into ast_Previous, which makes the inferred
// velocity zero, and then clears the bit.
constexpr uint32_t kFromRest = 0x4;
constexpr uint32_t kPlaneConstraint = 0x8;

MDF_tdst_ObjectChain* Chain(MDF_tdst_Modifier* m) { return static_cast<MDF_tdst_ObjectChain*>(m->p_Data); }

// The links in use: the walk stops at the first link without a matrix.
uint32_t LinkCount(const MDF_tdst_ObjectChain* d) {
    // Capped here as well as in Reinit, so a count changed in between cannot index past the fixed
    // arrays.
    const uint32_t n = std::min(d->ul_LinkCount, MDF_C_ObjectChainMax);
    for (uint32_t i = 0; i < n; ++i) {
        if (!d->apst_Matrices[i]) return i;
    }
    return n;
}

MATH_tdst_Vector& Pos(MDF_tdst_ObjectChain* d, uint32_t i) { return d->apst_Matrices[i]->T; }

void SetPos(MDF_tdst_ObjectChain* d, uint32_t i, const MATH_tdst_Vector& p) {
    d->apst_Matrices[i]->T = p;
    d->apst_Matrices[i]->ul_Type |= MATH_Ci_TypeTranslation;
}

// The result is never zero, because PushLink and PullLink divide by it.
float FrameStep() { return TIM_gf_FrameTime != 0.0f ? TIM_gf_FrameTime : kDefaultStep; }

// Normalised, or false for a zero vector.
bool Normalise(MATH_tdst_Vector* v) {
    // Written as a negated test so that a NaN length also returns false and leaves the vector as
    // it was.
    const float n2 = MATH_fSqrNormVector(v);
    if (!(n2 > 0.0f)) return false;
    MATH_ScaleEqualVector(v, 1.0f / std::sqrt(n2));
    return true;
}

// Returns -1 for an object that is not a link, and also for one past the first missing matrix,
// since LinkCount ends the search there.
int32_t FindLink(MDF_tdst_ObjectChain* d, const OBJ_tdst_GameObject* o) {
    const uint32_t n = LinkCount(d);
    for (uint32_t i = 0; i < n; ++i) {
        if (d->apst_Links[i] == o) return static_cast<int32_t>(i);
    }
    return -1;
}

void RecomputeGlobal(OBJ_tdst_GameObject* o) {
    if (o && o->pst_Matrices) OBJ_ComputeGlobalFromChain(o, &o->pst_Matrices[0], 1);
}

// Holds the links near the plane through the owner's position. It must run before the integration,
// which takes each link's velocity from the ast_Previous values rewritten here. The normal has to
// be of unit length for the 0.5 and the distance below to mean what they say.
void PlaneConstraint(MDF_tdst_ObjectChain* d, uint32_t n) {
    const MATH_tdst_Vector& N = d->st_PlaneNormal;
    const MATH_tdst_Vector& owner = d->pst_Owner->pst_Matrices[0].T;
    for (uint32_t i = 0; i < n; ++i) {
        const MATH_tdst_Vector S = Pos(d, i);
        MATH_tdst_Vector& Q = d->ast_Previous[i];
        MATH_tdst_Vector u;
        MATH_SubVector(&u, &S, &Q);
        // Half the velocity along the normal goes.
        MATH_AddScaleVector(&u, &u, &N, -0.5f * MATH_fDotProduct(&N, &u));
        MATH_SubVector(&Q, &S, &u);
        MATH_tdst_Vector off;
        MATH_SubVector(&off, &S, &owner);
        const float t = MATH_fDotProduct(&N, &off);
        // The pull grows with the distance and stiffens beyond 7 units: a distance of 2 gives 10 *
        // 2 = 20, a distance of 8 gives 100 * 8 = 800. Apply has already summed this step's
        // accelerations, so the impulse acts in the next step.
        const float k = std::fabs(t) > 7.0f ? 100.0f : 10.0f;
        MATH_AddScaleVector(&d->ast_Impulses[i], &d->ast_Forces[i], &N, -k * t);
    }
}

void OrientLinks(MDF_tdst_ObjectChain* d, uint32_t n) {
    const MATH_tdst_Matrix* R = &d->pst_Head->pst_Matrices[0];
    for (uint32_t i = 0; i < n; ++i) {
        MATH_tdst_Matrix* L = d->apst_Matrices[i];
        const MATH_tdst_Vector RI = MATH_GetRowI(R);
        MATH_tdst_Vector I, J, K;
        bool ok;
        if (!(d->ul_Flags & kReversedOrientation)) {
            MATH_SubVector(&K, &L->T, &R->T);
            ok = Normalise(&K);
            MATH_CrossProduct(&J, &K, &RI);
            ok = ok && Normalise(&J);
        } else {
            MATH_SubVector(&J, &R->T, &L->T);
            ok = Normalise(&J);
            MATH_CrossProduct(&K, &RI, &J);
            ok = ok && Normalise(&K);
        }
        // A link lying on the one before keeps its rows rather than lose them.
        if (ok) {
            MATH_CrossProduct(&I, &J, &K);
            MATH_SetRowI(L, &I);
            MATH_SetRowJ(L, &J);
            MATH_SetRowK(L, &K);
            if (d->apst_Links[i]) OBJ_ComputeLocalFromGlobal(d->apst_Links[i]);
        }
        R = L;
    }
}

}  // namespace

// One pass from head to tail. Moving link i - 1 to satisfy link i disturbs its own distance to
// link i - 2, so a single pass does not settle the chain and Apply repeats it. The head is worked
// on as a local copy and stays where it is.
void MDF_ObjectChain_SolveLengths(MDF_tdst_ObjectChain* d) {
    const uint32_t n = LinkCount(d);
    MATH_tdst_Vector head = d->pst_Head->pst_Matrices[0].T;
    MATH_tdst_Vector* P = &head;
    for (uint32_t i = 0; i < n; ++i) {
        MATH_tdst_Vector S = Pos(d, i);
        MATH_tdst_Vector v;
        MATH_SubVector(&v, P, &S);
        const float len = MATH_fNormVector(&v);
        const float e = len - d->f_LinkLength;
        MATH_tdst_Vector nrm = v;
        // Two coincident points give no direction, so a zero normal leaves both in place.
        if (!Normalise(&nrm)) nrm = {};
        // The head cannot give way, so the first link takes the whole error. Later pairs share it:
        // with a link length of 1 and a distance of 1.4, each end moves 0.2 towards the other.
        if (i == 0) {
            MATH_AddScaleVector(&S, &S, &nrm, e);
        } else {
            MATH_AddScaleVector(P, P, &nrm, -e * 0.5f);
            SetPos(d, i - 1, *P);
            MATH_AddScaleVector(&S, &S, &nrm, e * 0.5f);
        }
        SetPos(d, i, S);
        P = &Pos(d, i);
    }
}

void MDF_ObjectChain_Reinit(MDF_tdst_Modifier* m) {
    MDF_tdst_ObjectChain* d = Chain(m);
    if (!d) return;
    d->ul_LinkCount = std::min(d->ul_LinkCount, MDF_C_ObjectChainMax);
    for (uint32_t i = 0; i < MDF_C_ObjectChainMax; ++i)
        d->ast_Accelerations[i] = d->ast_Forces[i] = d->ast_Impulses[i] = MATH_tdst_Vector{};
    MDF_ObjectChain_ResolveLinks(m);
    // Makes the next Apply see no owner movement, instead of a jump from a stale position.
    if (d->pst_Owner && d->pst_Owner->pst_Matrices) d->st_LastOwnerPosition = d->pst_Owner->pst_Matrices[0].T;
    d->l_Rewind = 0;
    d->ul_Flags &= ~kPlaneConstraint;
}

// Moves the links by the owner's displacement, sums accelerations, integrates, then corrects
// lengths and turns the links. The order matters: the corrections work on integrated positions,
// and the orientation reads the corrected ones.
void MDF_ObjectChain_Apply(MDF_tdst_Modifier* m, void*) {
    MDF_tdst_ObjectChain* d = Chain(m);
    if (!d || !d->pst_Owner || !d->pst_Head) return;
    const uint32_t n = LinkCount(d);
    float h = FrameStep();
    if (EventTrackPlayerManager::IsRewinding()) {
        d->l_Rewind = 1;
        // While rewinding, nothing is simulated and the history follows the positions, so no
        // velocity builds up.
        for (uint32_t i = 0; i < n; ++i) d->ast_Previous[i] = Pos(d, i);
        return;
    }
    MATH_tdst_Vector saved[MDF_C_ObjectChainMax];
    if (d->l_Rewind) {
        if (EventTrackPlayerManager_gpst) h *= EventTrackPlayerManager_gpst->f_Speed;
        for (uint32_t i = 0; i < n; ++i) saved[i] = Pos(d, i);
    }

    RecomputeGlobal(d->pst_Owner);
    MATH_tdst_Vector moved;
    MATH_SubVector(&moved, &d->pst_Owner->pst_Matrices[0].T, &d->st_LastOwnerPosition);
    if (MATH_fSqrNormVector(&moved) > 0.0f) {
        // ast_Previous is not shifted along, so the integration below also reads this shift as a
        // velocity opposite to the owner's movement.
        for (uint32_t i = 0; i < n; ++i) {
            MATH_tdst_Vector p;
            MATH_SubVector(&p, &Pos(d, i), &moved);
            SetPos(d, i, p);
        }
    }
    if (d->pst_Head != d->pst_Owner) RecomputeGlobal(d->pst_Head);

    for (uint32_t i = 0; i < n; ++i) {
        // Forces stay until MDF_ObjectChain_ClearForces, while impulses are used up by this one
        // step.
        MATH_AddVector(&d->ast_Accelerations[i], &d->ast_Forces[i], &d->st_Gravity);
        MATH_AddEqualVector(&d->ast_Accelerations[i], &d->ast_Impulses[i]);
        d->ast_Impulses[i] = {};
    }
    if (d->ul_Flags & kPlaneConstraint) PlaneConstraint(d, n);

    for (uint32_t i = 0; i < n; ++i) {
        if (d->ul_Flags & kFromRest) d->ast_Previous[i] = Pos(d, i);
        const MATH_tdst_Vector S = Pos(d, i);
        MATH_tdst_Vector next;
        // The velocity is implied by the two last positions: at 1.0 now and 0.9 before, with no
        // acceleration, the link goes to 1.1.
        MATH_ScaleVector(&next, &S, 2.0f);
        MATH_SubVector(&next, &next, &d->ast_Previous[i]);
        MATH_AddScaleVector(&next, &next, &d->ast_Accelerations[i], h * h);
        d->ast_Previous[i] = S;
        SetPos(d, i, next);
    }
    d->ul_Flags &= ~kFromRest;

    // Each pass ends with the lengths, so where floor and link length disagree the length has the
    // last word.
    for (int pass = 0; pass < kLengthPasses; ++pass) {
        for (uint32_t i = 0; i < n; ++i) {
            if (Pos(d, i).z < d->f_Floor) Pos(d, i).z = d->f_Floor;
        }
        MDF_ObjectChain_SolveLengths(d);
    }
    OrientLinks(d, n);
    d->st_LastOwnerPosition = d->pst_Owner->pst_Matrices[0].T;

    if (d->l_Rewind) {
        // The step taken after a rewind survives only as a velocity back.
        d->l_Rewind = 0;
        // With a saved x of 3 and a stepped x of 3.2, the link returns to 3 with 3.2 as its
        // previous position, so the next step starts with a movement of -0.2.
        for (uint32_t i = 0; i < n; ++i) {
            d->ast_Previous[i] = Pos(d, i);
            SetPos(d, i, saved[i]);
        }
    }
}

// The pull along -z adds up over calls and acts in each step until the forces are cleared. An
// object that is not a link is ignored.
void MDF_ObjectChain_AddToLink(MDF_tdst_Modifier* m, OBJ_tdst_GameObject* link, float x) {
    MDF_tdst_ObjectChain* d = Chain(m);
    const int32_t i = FindLink(d, link);
    if (i >= 0) d->ast_Forces[i].z -= x;
}

void MDF_ObjectChain_PushLink(MDF_tdst_Modifier* m, OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v) {
    MDF_tdst_ObjectChain* d = Chain(m);
    const int32_t i = FindLink(d, link);
    // Dividing by the step turns v into a velocity change: with a step of 0.02 and v of 1 the
    // acceleration is 50, which moves the link 50 * 0.02 * 0.02 = 0.02 in that step.
    if (i >= 0) MATH_AddScaleVector(&d->ast_Impulses[i], &d->ast_Impulses[i], v, 1.0f / FrameStep());
}

void MDF_ObjectChain_PullLink(MDF_tdst_Modifier* m, OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v, float x) {
    MDF_tdst_ObjectChain* d = Chain(m);
    const int32_t i = FindLink(d, link);
    if (i < 0) return;
    d->ast_Forces[i].z -= x;
    MATH_AddScaleVector(&d->ast_Impulses[i], &d->ast_Impulses[i], v, 1.0f / FrameStep());
}

// Clears the whole array, not just the links in use. Impulses still waiting for the next step are
// kept.
void MDF_ObjectChain_ClearForces(MDF_tdst_Modifier* m) {
    MDF_tdst_ObjectChain* d = Chain(m);
    for (MATH_tdst_Vector& f : d->ast_Forces) f = {};
}

// The table is indexed by modifier type and must have room for each type used here. The wind field
// gets no reinit callback, so that entry keeps what it held.
void MDF_FillSimulationCallbacks(MDF_tdst_ModifierDesc* t) {
    t[MDF_C_Type_WindField].pfn_Apply = MDF_WindField_Apply;
    t[MDF_C_Type_Pendulum].pfn_Apply = MDF_Pendulum_Apply;
    t[MDF_C_Type_Pendulum].pfn_Reinit = MDF_Pendulum_Reinit;
    t[MDF_C_Type_PendulumSet].pfn_Apply = MDF_PendulumSet_Apply;
    t[MDF_C_Type_PendulumSet].pfn_Reinit = MDF_PendulumSet_Reinit;
    t[MDF_C_Type_SoundPendulum].pfn_Apply = MDF_SoundPendulum_Apply;
    t[MDF_C_Type_PointDynamics].pfn_Apply = MDF_PointDynamics_Apply;
    t[MDF_C_Type_SpringSurface].pfn_Apply = MDF_SpringSurface_Apply;
    t[MDF_C_Type_SpringSurface].pfn_Reinit = MDF_SpringSurface_Reinit;
    t[MDF_C_Type_PointDynamics].pfn_Reinit = MDF_PointDynamics_Reinit;
    t[MDF_C_Type_SoundPendulum].pfn_Reinit = MDF_SoundPendulum_Reinit;
    t[MDF_C_Type_ObjectChain].pfn_Apply = MDF_ObjectChain_Apply;
    t[MDF_C_Type_ObjectChain].pfn_Reinit = MDF_ObjectChain_Reinit;
    t[MDF_C_Type_Rope2D].pfn_Apply = MDF_Rope2D_Apply;
    t[MDF_C_Type_Rope2D].pfn_Reinit = MDF_Rope2D_Reinit;
    t[MDF_C_Type_InertialFollow].pfn_Apply = MDF_InertialFollow_Apply;
    t[MDF_C_Type_InertialFollow].pfn_Reinit = MDF_InertialFollow_Reinit;
    t[MDF_C_Type_LazyOrientation].pfn_Apply = MDF_LazyOrientation_Apply;
    t[MDF_C_Type_LazyOrientation].pfn_Reinit = MDF_LazyOrientation_Reinit;
    t[MDF_C_Type_BoneChainLag].pfn_Apply = MDF_BoneChainLag_Apply;
    t[MDF_C_Type_BoneChainLag].pfn_Reinit = MDF_BoneChainLag_Reinit;
}
