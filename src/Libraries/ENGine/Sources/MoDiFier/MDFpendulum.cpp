// The pendulum step shared by the Pendulum, PendulumSet and SoundPendulum
// modifiers: a bob on a rigid rod under its pivot, pushed by the pivot's
// motion, gravity and the wind, held by its limit planes. The SoundPendulum
// draws its owner once per element, pushed by passing bodies that may sound.
#include <algorithm>
#include <cmath>

#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return MATH_fDotProduct(&a, &b); }

// v - (v.N / N.N) N; a zero normal leaves v alone.
void ProjectOnPlane(MATH_tdst_Vector* v, const MATH_tdst_Vector& n) {
    const float nn = Dot(n, n);
    if (nn > 0.0f) MATH_AddScaleVector(v, v, &n, -Dot(*v, n) / nn);
}

// Normalised; a zero vector stays zero.
MATH_tdst_Vector Unit(const MATH_tdst_Vector& v) {
    const float n2 = Dot(v, v);
    MATH_tdst_Vector u = v;
    if (n2 > 0.0f) MATH_ScaleEqualVector(&u, 1.0f / std::sqrt(n2));
    return u;
}

// Plain matrices attached to the owner (not object entries), or null.
OBJ_tdst_AttachedMatrices* AttachedMatrices(OBJ_tdst_GameObject* o) {
    // The null test on the owner comes first, so callers need only test the result: a non-null
    // return also proves the owner exists.
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) || !o->pst_Base) return nullptr;
    // With this flag the entries are object pointers, and the callers cast p_Entries to an array
    // of matrices, so such a list is refused.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) return nullptr;
    OBJ_tdst_AttachedMatrices* a = o->pst_Base->pst_AddMatrix;
    return a && a->p_Entries ? a : nullptr;
}

}  // namespace

// A direction lying exactly on the plane counts as inside, here and in the B test; Classify uses
// the same convention.
int PendulumLimit_InsideA(const MDF_tdst_PendulumLimit* l, const MATH_tdst_Vector* v) {
    return Dot(l->st_A, *v) >= 0.0f;
}
int PendulumLimit_InsideB(const MDF_tdst_PendulumLimit* l, const MATH_tdst_Vector* v) {
    return Dot(l->st_B, *v) >= 0.0f;
}

// Sorts a direction against the four planes of a limit. Outside st_A and st_B gives 5, outside
// st_B alone 2, outside st_A alone 1. Only a direction inside both is tested against st_C (4),
// then st_D (3), so 4 wins when both are crossed. *ratio is written for 3 and 4 only, so the
// caller must initialise it. Example: st_C.v = -0.1 with st_B.st_C = -0.5 gives 4 and a ratio of
// 0.2.
int PendulumLimit_Classify(const MDF_tdst_PendulumLimit* l, const MATH_tdst_Vector* v, float* ratio) {
    if (Dot(l->st_B, *v) < 0.0f) return Dot(l->st_A, *v) < 0.0f ? 5 : 2;
    if (Dot(l->st_A, *v) < 0.0f) return 1;
    float t = Dot(l->st_C, *v);
    if (t < 0.0f) {
        *ratio = -t / std::fabs(Dot(l->st_B, l->st_C));
        return 4;
    }
    t = Dot(l->st_D, *v);
    if (t < 0.0f) {
        *ratio = -t / std::fabs(Dot(l->st_A, l->st_D));
        return 3;
    }
    return 0;
}

void MDF_Pendulum_ChooseAxis(MDF_tdst_Pendulum* p, const MATH_tdst_Matrix* M) {
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &p->st_SavedPivot, &M->T);
    const float a = Dot(d, MATH_GetRowI(M)), b = Dot(d, MATH_GetRowJ(M)), c = Dot(d, MATH_GetRowK(M));
    uint32_t flag;
    float value;
    if (std::fabs(b) >= std::fabs(a)) {
        flag = std::fabs(c) >= std::fabs(b) ? MDF_C_PendulumAxisK : MDF_C_PendulumAxisJ;
        value = flag == MDF_C_PendulumAxisK ? c : b;
    } else {
        flag = std::fabs(c) >= std::fabs(a) ? MDF_C_PendulumAxisK : MDF_C_PendulumAxisI;
        value = flag == MDF_C_PendulumAxisK ? c : a;
    }
    p->ul_Flags |= flag;
    if (value < 0.0f) p->ul_Flags |= MDF_C_PendulumReversed;
}

// Starts the bob at rest. `object` is its world matrix, `local` the same pose relative to the
// pivot, and `pivot` the pivot's world matrix. The rod is thus kept in the pivot's frame, and its
// length here is the one Step holds from then on.
void MDF_Pendulum_Reset(MDF_tdst_Pendulum* p, const MATH_tdst_Matrix* object, const MATH_tdst_Matrix* local,
                        const MATH_tdst_Matrix* pivot) {
    p->ul_Flags &= ~MDF_C_PendulumAxisMask;
    p->st_SavedPivot = pivot->T;
    p->st_Rod = local->T;
    p->f_RodLength = MATH_fNormVector(&p->st_Rod);
    p->st_Velocity = {};
    MDF_Pendulum_ChooseAxis(p, object);
}

// Advances the bob by one frame and writes its world matrix to M_obj. Rod and velocity live in the
// pivot's frame, while gravity, wind and the optional force F come in world space and are turned
// into it. M_rest gives the unswung orientation relative to the pivot, and W is the object the
// wind is looked up for. Reset must have run before, for the rod length, the saved pivot and the
// axis bits.
void MDF_Pendulum_Step(MDF_tdst_Pendulum* p, MATH_tdst_Matrix* M_obj, const MATH_tdst_Matrix* M_rest,
                       const MATH_tdst_Matrix* M_piv, OBJ_tdst_GameObject* W, const MATH_tdst_Vector* F,
                       int no_wind) {
    const float dt = TIM_gf_FrameTime;
    // The velocity is a displacement over the frame time: a paused frame
    // leaves the bob where it is.
    if (!(dt > 0.0f)) return;
    const bool rewinding = EventTrackPlayerManager::IsRewinding();
    MATH_tdst_Matrix Winv;
    MATH_InvertMatrix(&Winv, M_piv);

    // The bob lags, so it receives the opposite of the pivot's move; in a rewind the sign flips.
    MATH_tdst_Vector delta;
    if (rewinding)
        MATH_SubVector(&delta, &M_piv->T, &p->st_SavedPivot);
    else
        MATH_SubVector(&delta, &p->st_SavedPivot, &M_piv->T);
    MATH_TransformVector(&delta, &Winv, &delta);
    // This is the rod's direction before the move. The limits below are classified with it too, so
    // they act on where the bob was at the start of the step.
    const MATH_tdst_Vector u = Unit(p->st_Rod);
    // A move of the pivot along the rod cannot swing it, so only the part across the rod is kept.
    ProjectOnPlane(&delta, u);
    // Turns the displacement into a velocity, which is why it is added below without a further dt.
    // A pivot moving 0.1 across the rod in 0.05 s with a follow factor of 0.5 gives 0.1 * 20 * 0.5
    // = 1 against the move.
    MATH_ScaleEqualVector(&delta, (1.0f / dt) * p->f_PivotFollow);

    MATH_tdst_Vector f = p->st_Gravity, w;
    if (!no_wind && WindList_GetWind(WindList_Get(), W, OBJ_GetWindReceiver(W), &w)) {
        const float k = rewinding ? -p->f_WindFactor : p->f_WindFactor;
        MATH_AddScaleVector(&f, &f, &w, k);
    }
    if (F) MATH_AddEqualVector(&f, F);
    MATH_TransformVector(&f, &Winv, &f);
    MATH_AddScaleVector(&p->st_Velocity, &p->st_Velocity, &f, dt);
    MATH_AddEqualVector(&p->st_Velocity, &delta);

    MATH_tdst_Vector& v = p->st_Velocity;
    // The limits alter the velocity, never the rod itself, and only when it points further past
    // the plane, so a bob outside can still swing back in. Each limit works on the velocity left
    // by the one before, so their order matters. Case 5 goes through both the st_B and st_A
    // blocks.
    for (uint32_t i = 0; p->dst_Limits && i < p->ul_LimitCount; ++i) {
        const MDF_tdst_PendulumLimit& l = p->dst_Limits[i];
        float ratio = 0.0f;
        const int c = PendulumLimit_Classify(&l, &u, &ratio);
        if (c == 2 || c == 5) {
            if (Dot(l.st_B, v) < 0.0f) ProjectOnPlane(&v, l.st_B);
        }
        if (c == 1 || c == 5) {
            if (Dot(l.st_A, v) < 0.0f) ProjectOnPlane(&v, l.st_A);
        }
        // Between the planes the component along st_B is scaled by the ratio instead of removed.
        // For a unit st_B, a component of -2 and a ratio of 0.4 leave -0.8. s must be taken before
        // the projection, which zeroes that component.
        if (c == 4 && Dot(l.st_C, v) < 0.0f) {
            const float s = Dot(v, l.st_B) * ratio;
            ProjectOnPlane(&v, l.st_B);
            MATH_AddScaleVector(&v, &v, &l.st_B, s);
        }
        if (c == 3 && Dot(l.st_D, v) < 0.0f) {
            const float s = Dot(v, l.st_A) * ratio;
            ProjectOnPlane(&v, l.st_A);
            MATH_AddScaleVector(&v, &v, &l.st_A, s);
        }
    }

    // The move follows the tangent, so it stretches the rod slightly. The excess is then taken off
    // the rod and, divided by dt, off the velocity, or the outward speed would build up. With a
    // length of 2, a stretched rod of 2.1 and dt 0.05, the rod loses 0.1 and the velocity 2 along
    // the rod.
    MATH_AddScaleVector(&p->st_Rod, &p->st_Rod, &v, dt * p->f_TimeScale);
    const float len = MATH_fNormVector(&p->st_Rod);
    const MATH_tdst_Vector n = Unit(p->st_Rod);
    const float e = len - p->f_RodLength;
    MATH_AddScaleVector(&p->st_Rod, &p->st_Rod, &n, -e);
    MATH_AddScaleVector(&v, &v, &n, -e / dt);

    MATH_TransformVertex(&M_obj->T, M_piv, &p->st_Rod);
    if (!MATH_IsNullVector(&M_obj->T)) M_obj->ul_Type |= MATH_Ci_TypeTranslation;

    // The orientation is rebuilt from the rest pose each step rather than from the last result, so
    // rotation errors do not accumulate.
    MATH_tdst_Matrix K;
    MATH_MulMatrixMatrix(&K, M_rest, M_piv);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &M_piv->T, &M_obj->T);
    // The chosen axis pointed away from the pivot at Reset, so the direction is flipped to match;
    // otherwise the bob would be turned from the wrong end of its axis.
    if (p->ul_Flags & MDF_C_PendulumReversed) MATH_NegVector(&d, &d);
    d = Unit(d);
    const MATH_tdst_Vector L = (p->ul_Flags & MDF_C_PendulumAxisI)   ? MATH_GetRowI(&K)
                               : (p->ul_Flags & MDF_C_PendulumAxisJ) ? MATH_GetRowJ(&K)
                                                                     : MATH_GetRowK(&K);
    MATH_tdst_Vector m;
    // The cross product gives both the rotation axis and, for unit vectors, the sine of the angle
    // that brings the rest axis onto the rod: a length of 0.5 means 30 degrees. The clamp keeps
    // rounding just above 1 out of asin's domain. Parallel vectors give a zero axis with a zero
    // angle.
    MATH_CrossProduct(&m, &L, &d);
    const float m2 = Dot(m, m);
    const float s = std::clamp(m2 > 0.0f ? std::sqrt(m2) : 0.0f, -1.0f, 1.0f);
    const float angle = std::asin(s);
    m = Unit(m);
    MATH_tdst_Matrix R{};
    MATH_MakeRotationMatrixAxisAngle(&R, &m, angle, nullptr, 1);
    MATH_Mul33MatrixMatrix(M_obj, &K, &R, 1);
    // Stored last, since the next step measures the pivot's move from it. A paused frame returns
    // before this, so any move made meanwhile enters the next running step.
    p->st_SavedPivot = M_piv->T;
}

// ------------------------------------------------------------------ 22 Pendulum

namespace {
OBJ_tdst_GameObject* FirstFather(OBJ_tdst_GameObject* o) {
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link ? link->pst_FatherInit : nullptr;
}
}  // namespace

// The pivot is the father's world matrix. Without a father or its matrices there is nothing to
// hang from, and the modifier is marked inactive.
void MDF_Pendulum_Reinit(MDF_tdst_Modifier* m) {
    auto* p = static_cast<MDF_tdst_Pendulum*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_GO;
    OBJ_tdst_GameObject* father = o ? FirstFather(o) : nullptr;
    if (!p || !father || !father->pst_Matrices) {
        m->ul_Flags |= MDF_C_Inactive;
        return;
    }
    MDF_Pendulum_Reset(p, &o->pst_Matrices[0], OBJ_GetLocalMatrix(o), &father->pst_Matrices[0]);
}

void MDF_Pendulum_Apply(MDF_tdst_Modifier* m, void*) {
    if (m->ul_Flags & MDF_C_Frozen) return;
    auto* p = static_cast<MDF_tdst_Pendulum*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_GO;
    OBJ_tdst_GameObject* father = o ? FirstFather(o) : nullptr;
    if (!p || !father || !father->pst_Matrices) return;
    // The initial matrix serves as the rest pose when the object has one, otherwise the current
    // matrix does.
    const MATH_tdst_Matrix* rest =
        (o->ul_IdentityFlags & OBJ_C_IdentityFlag_HasInitialMatrix) ? &o->pst_Matrices[1] : &o->pst_Matrices[0];
    MDF_Pendulum_Step(p, &o->pst_Matrices[0], rest, &father->pst_Matrices[0], OBJ_GetBoneChainRoot(o), nullptr, 0);
    // Step wrote the global matrix only; the local one has to be brought back in line with it.
    OBJ_ComputeLocalFromGlobal(o);
}

// ------------------------------------------------------------------ 33 PendulumSet

void MDF_PendulumSet_Reinit(MDF_tdst_Modifier* m) {
    auto* d = static_cast<MDF_tdst_PendulumSet*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_GO;
    OBJ_tdst_AttachedMatrices* a = AttachedMatrices(o);
    if (!d || !a) return;
    auto* matrices = static_cast<MATH_tdst_Matrix*>(a->p_Entries);
    for (uint32_t i = 0; d->dst_Elements && i < d->ul_Count; ++i) {
        MDF_tdst_PendulumSetElement& e = d->dst_Elements[i];
        MATH_InvertMatrix(&e.st_InverseRest, &e.st_Rest);
        // An index past the owner's matrices names nothing: the element rests.
        if (e.ul_MatrixIndex >= a->ul_Count) continue;
        MATH_tdst_Matrix& A = matrices[e.ul_MatrixIndex];
        A = e.st_Rest;
        MATH_tdst_Matrix G;
        MATH_MulMatrixMatrix(&G, &A, &o->pst_Matrices[0]);
        MDF_Pendulum_Reset(&e.st_Pendulum, &G, &A, &o->pst_Matrices[0]);
    }
}

// Attached matrices are relative to the owner while Step works in world space, so each one is
// taken to world, stepped, and brought back with the owner's inverse. The owner's matrix does not
// change in the loop, so one inverse serves all elements.
void MDF_PendulumSet_Apply(MDF_tdst_Modifier* m, void*) {
    if (m->ul_Flags & MDF_C_Frozen) return;
    auto* d = static_cast<MDF_tdst_PendulumSet*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_GO;
    OBJ_tdst_AttachedMatrices* a = AttachedMatrices(o);
    if (!d || !a) return;
    auto* matrices = static_cast<MATH_tdst_Matrix*>(a->p_Entries);
    const MATH_tdst_Matrix& O = o->pst_Matrices[0];
    MATH_tdst_Matrix Oinv;
    MATH_InvertMatrix(&Oinv, &O);
    for (uint32_t i = 0; d->dst_Elements && i < d->ul_Count; ++i) {
        MDF_tdst_PendulumSetElement& e = d->dst_Elements[i];
        if (e.ul_MatrixIndex >= a->ul_Count) continue;
        MATH_tdst_Matrix& A = matrices[e.ul_MatrixIndex];
        MATH_tdst_Matrix G;
        MATH_MulMatrixMatrix(&G, &A, &O);
        MDF_Pendulum_Step(&e.st_Pendulum, &G, &e.st_Rest, &O, o, nullptr, 0);
        MATH_MulMatrixMatrix(&A, &G, &Oinv);
    }
}

// ------------------------------------------------------------------ 34 SoundPendulum

namespace {

constexpr int32_t kEffects = 2;  // sound family
constexpr uint32_t kDrawing = 0x8;  // visual flag: the geometry is drawn

// Squared distance, to be compared with squared radii.
float Dist2(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &a, &b);
    return Dot(d, d);
}

// With no axis bit set this gives a zero vector, whereas Step falls back to row K.
MATH_tdst_Vector AxisRow(const MATH_tdst_Matrix& M, uint32_t flags) {
    if (flags & MDF_C_PendulumAxisI) return MATH_GetRowI(&M);
    if (flags & MDF_C_PendulumAxisJ) return MATH_GetRowJ(&M);
    if (flags & MDF_C_PendulumAxisK) return MATH_GetRowK(&M);
    return {};
}

// An entry is empty when null or when its two low bits are 01, which no aligned object pointer
// has. Test it before following the pointer.
bool FreeEntry(const OBJ_tdst_GameObject* o) { return !o || (reinterpret_cast<uintptr_t>(o) & 3) == 1; }

}  // namespace

// st_A is the rest pose relative to the pivot st_C, and st_B the current one, restarted from rest
// here. The sound slots are emptied without stopping whatever they were playing.
void MDF_SoundPendulum_Reinit(MDF_tdst_Modifier* m) {
    auto* d = static_cast<MDF_tdst_SoundPendulum*>(m->p_Data);
    if (!d) return;
    for (uint32_t i = 0; d->dst_Elements && i < d->ul_Count; ++i) {
        MDF_tdst_SoundPendulumElement& e = d->dst_Elements[i];
        e.st_B = e.st_A;
        MATH_tdst_Matrix G;
        MATH_MulMatrixMatrix(&G, &e.st_B, &e.st_C);
        MDF_Pendulum_Reset(&e.st_Pendulum, &G, &e.st_B, &e.st_C);
    }
    for (MDF_tdst_SoundPendulumSlot& s : d->ast_Slots) s = {nullptr, -1};
}

// Decides how much simulation an element gets: 1 is the full step with pushes and wind, 2 a step
// without either, 0 no step. It also changes the pendulum, clearing its velocity when it is nearly
// settled.
int MDF_SoundPendulum_ChooseMode(MDF_tdst_SoundPendulumElement* e) {
    const MATH_tdst_Vector& at = e->st_C.T;
    // No display: the camera counts as far away.
    const float dc = CurrentDisplay ? Dist2(at, CurrentDisplay->st_Camera.st_Matrix.T) : 3.402822e38f;
    const OBJ_tdst_GameObject* player = AI_gpst_MainActors[1];
    const float da = player && player->pst_Matrices ? Dist2(at, player->pst_Matrices[0].T) : 0.0f;
    // Squared distances: within 8 units of the camera or 3 of the player. Without a player da is
    // 0, so the mode is 1 whatever the camera does.
    if (dc < 64.0f || da < 9.0f) return 1;
    MDF_tdst_Pendulum& p = e->st_Pendulum;
    const MATH_tdst_Vector a = AxisRow(e->st_A, p.ul_Flags), b = AxisRow(e->st_B, p.ul_Flags);
    // For unit axes this is the cosine of the swing away from rest. From 0.99 up (about 8 degrees
    // or less) the element stops. Between 0.965 and 0.99 (up to about 15 degrees) it loses its
    // speed before every step, so it creeps back instead of swinging past.
    const float c = Dot(a, b);
    if (c >= 0.99f) {
        p.st_Velocity = {};
        return 0;
    }
    if (c > 0.965f) p.st_Velocity = {};
    return 2;
}

// Starts a sound on the body v and returns 1, or returns 0 when v already holds a slot or none is
// free. One body therefore cannot stack sounds, and the slot count caps how many play at once. v
// must not be null, as free slots hold a null object.
int MDF_SoundPendulum_StartSound(MDF_tdst_SoundPendulum* d, OBJ_tdst_GameObject* v) {
    for (const MDF_tdst_SoundPendulumSlot& s : d->ast_Slots) {
        if (s.pst_Object == v) return 0;
    }
    MDF_tdst_SoundPendulumSlot* slot = nullptr;
    for (MDF_tdst_SoundPendulumSlot& s : d->ast_Slots) {
        // A handle of -1 marks a free slot; with several free, the last one is taken.
        if (s.l_Handle == -1) slot = &s;
    }
    if (!slot) return 0;
    slot->l_Handle = RUXA_PlaySoundById(v, kEffects, static_cast<uint32_t>(d->l_SoundId), 0);
    slot->pst_Object = v;
    return 1;
}

// Releases the slots whose sound has ended. Apply runs it before the elements, so a body can sound
// again in the same frame its last sound is found finished.
void MDF_SoundPendulum_FreeSlots(MDF_tdst_SoundPendulum* d) {
    for (MDF_tdst_SoundPendulumSlot& s : d->ast_Slots) {
        if (!RUXA_IsSoundPlaying(s.l_Handle)) s = {nullptr, -1};
    }
}

void MDF_SoundPendulum_Apply(MDF_tdst_Modifier* m, void*) {
    if (m->ul_Flags & MDF_C_Frozen) return;
    auto* d = static_cast<MDF_tdst_SoundPendulum*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_GO;
    if (!d || !o || !o->pst_Matrices) return;
    OBJ_tdst_Visual* visual = OBJ_pst_GetVisual(o);
    if (visual) visual->ul_DrawMask |= kDrawing;
    // The owner's matrix is reused as the draw matrix of every element, so it is kept here and put
    // back after the loop.
    const MATH_tdst_Matrix saved = o->pst_Matrices[0];
    if (d->l_SoundId != -1) MDF_SoundPendulum_FreeSlots(d);
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    const COL_tdst_PartnerList* pushers = col && col->pst_Partners && col->pst_Partners->ul_NbObjects &&
                                                  col->pst_Partners->dpst_Object
                                              ? col->pst_Partners
                                              : nullptr;
    for (uint32_t i = 0; d->dst_Elements && i < d->ul_Count; ++i) {
        MDF_tdst_SoundPendulumElement& e = d->dst_Elements[i];
        MATH_tdst_Matrix& C = e.st_C;
        // The step runs on an unscaled pivot, so that rod lengths and inverses are free of scale.
        // The scale is read before its type bit is cleared and restored before drawing, since st_C
        // persists between frames.
        MATH_tdst_Vector scale;
        MATH_GetScale(&scale, &C);
        C.ul_Type &= ~MATH_Ci_TypeScale;
        MATH_tdst_Matrix G, Ainv;
        MATH_MulMatrixMatrix(&G, &e.st_B, &C);
        MATH_InvertMatrix(&Ainv, &e.st_A);
        const int mode = MDF_SoundPendulum_ChooseMode(&e);
        if (mode != 0) {
            MATH_tdst_Matrix Cinv;
            MATH_InvertMatrix(&Cinv, &C);
            MATH_tdst_Vector push{};
            // Pushes add up over the bodies near the bob, measured from its position before this
            // step; mode 2 skips the loop.
            for (uint32_t k = 0; mode == 1 && pushers && k < pushers->ul_NbObjects; ++k) {
                OBJ_tdst_GameObject* v = pushers->dpst_Object[k];
                if (FreeEntry(v) || v == o || !v->pst_Matrices) continue;
                if (!(Dist2(G.T, v->pst_Matrices[0].T) < d->f_PushRadius2)) continue;
                const DYN_tdst_Dynamics* dyn = OBJ_GetDynamics(v);
                if (!dyn) continue;  // only moving bodies push
                MATH_tdst_Vector p;
                DYN_GetSpeed(dyn, &p);
                MATH_ScaleEqualVector(&p, d->f_PushStrength);
                // The lift is added once per body and also counts toward the sound threshold,
                // which is compared with a squared length. A speed of 3 along x, strength 2 and
                // lift 1 give (6, 0, 1), so 37 is tested.
                p.z += d->f_PushLift;
                MATH_AddEqualVector(&push, &p);
                if (d->l_SoundId != -1 && Dot(p, p) > d->f_SoundThreshold) MDF_SoundPendulum_StartSound(d, v);
            }
            MDF_Pendulum_Step(&e.st_Pendulum, &G, &e.st_A, &C, o, &push, mode == 2 ? 1 : 0);
            // Back to the pivot's frame for the next frame. In mode 0 st_B is left untouched.
            MATH_MulMatrixMatrix(&e.st_B, &G, &Cinv);
        }
        MATH_tdst_Matrix& M = o->pst_Matrices[0];
        // Undoing the rest pose leaves only the swing: an element at rest has G = st_A * st_C, so
        // the product is st_C itself. The position is then forced to the pivot's, and the owner's
        // geometry is drawn turning about that point.
        MATH_MulMatrixMatrix(&M, &Ainv, &G);
        M.T = C.T;
        M.ul_Type |= MATH_Ci_TypeTranslation;
        MATH_SetScale(&C, &scale);
        MATH_SetScale(&M, &scale);
        DSP_DrawObject(o);
    }
    // The returns above all come before the bit is set, so it never stays on after this call.
    if (visual) visual->ul_DrawMask &= ~kDrawing;
    o->pst_Matrices[0] = saved;
}
