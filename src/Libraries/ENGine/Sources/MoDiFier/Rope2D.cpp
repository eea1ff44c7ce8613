// The rope: segments of the owner's group (or free points) hanging from the
// owner, a grab point driven by the swing oscillator, the quarter turn of the
// swing plane, free motion after letting go, and the hand-over after a
// rewind.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kMaxStep = 0.033333335f;  // the integration step is capped at 1/30 s
// Correcting one link shifts the end of its neighbour, so the length walk is repeated; more passes
// make the rope stiffer and cost more.
constexpr int kLengthPasses = 3;
constexpr float kRestMargin = 0.0001f;
constexpr uint32_t kEffects = 2;  // sound family

using Seg = MDF_tdst_Rope2DSegment;

// This refers to the live matrix row, not a copy. The owner and its matrices must exist;
// MDF_Rope2D_Apply tests both before it calls the steps that rely on them.
MATH_tdst_Vector& OwnerPos(const MDF_tdst_Rope2D* d) { return d->pst_Owner->pst_Matrices[0].T; }

bool IsPoint(const Seg& s) {
    return s.ul_Kind == MDF_C_Rope2DSegFilePoint || s.ul_Kind == MDF_C_Rope2DSegPoint;
}
// Point segments have no object, so null here keeps the loops over objects from following their
// link.
OBJ_tdst_GameObject* ObjectOf(const Seg& s) { return IsPoint(s) ? nullptr : s.st_Link.pst_Object; }

// A pinned segment is skipped by integration and not moved by the length solver. Anchors are
// pinned at all times, the grab segment only until the rope is let go, since until then the
// oscillator places it.
bool Pinned(const MDF_tdst_Rope2D* d, const Seg& s) {
    return s.ul_Kind == MDF_C_Rope2DSegAnchor || (s.ul_Kind == MDF_C_Rope2DSegGrab && !(d->ul_Flags & MDF_C_Rope2DFree));
}

// Writes go through this helper so that an object's matrix is also marked as having a translation.
// A segment without a position is left alone.
void SetPos(Seg& s, const MATH_tdst_Vector& p) {
    if (MATH_tdst_Vector* q = MDF_Rope2D_SegmentPosition(&s)) {
        *q = p;
        if (OBJ_tdst_GameObject* o = ObjectOf(s)) o->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
    }
}

// Normalised, zero for a zero vector.
MATH_tdst_Vector Unit(const MATH_tdst_Vector& v) {
    MATH_tdst_Vector u = v;
    const float n2 = MATH_fSqrNormVector(&u);
    if (n2 > 0.0f) MATH_ScaleEqualVector(&u, 1.0f / std::sqrt(n2));
    return u;
}

// The swing direction runs the other way on the I plane with a positive
// sign and on the J plane with a negative one.
bool Negated(const MDF_tdst_Rope2D* d) {
    return ((d->ul_Flags & MDF_C_Rope2DPlaneI) != 0) != ((d->ul_Flags & MDF_C_Rope2DNegative) != 0);
}

int32_t FindSegment(const MDF_tdst_Rope2D* d, const OBJ_tdst_GameObject* o) {
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        // The test on o matters: ObjectOf gives null for points, so a null argument would
        // otherwise match the first point segment.
        if (ObjectOf(d->dst_Segments[i]) == o && o) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t GrabIndex(const MDF_tdst_Rope2D* d) {
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        if (d->dst_Segments[i].ul_Kind == MDF_C_Rope2DSegGrab) return static_cast<int32_t>(i);
    }
    return -1;
}

// The swing angles measured from one grab segment's motion about its reference.
void SwingAnglesFrom(MDF_tdst_Rope2D* d, Seg& s) {
    const MATH_tdst_Vector* pos = MDF_Rope2D_SegmentPosition(&s);
    if (!s.pst_Reference || !pos) return;
    const MATH_tdst_Vector& r = s.pst_Reference->pst_Matrices[0].T;
    MATH_tdst_Vector u, w;
    MATH_SubVector(&u, &s.st_Previous, &r);
    MATH_SubVector(&w, pos, &r);
    u = Unit(u);
    w = Unit(w);
    const MATH_tdst_Vector up{u.y, -u.x, 0.0f}, wp{w.y, -w.x, 0.0f};
    const MATH_tdst_Matrix& M = d->pst_Owner->pst_Matrices[0];
    const MATH_tdst_Vector A = (d->ul_Flags & MDF_C_Rope2DPlaneI) ? MATH_GetRowJ(&M) : MATH_GetRowI(&M);
    // Rounding can push the dot product just past 1, where asin would return NaN; the clamp
    // prevents that.
    d->st_Swing.m_fPrevPosition = std::asin(std::clamp(MATH_fDotProduct(&up, &A), -1.0f, 1.0f));
    d->st_Swing.m_fPosition = std::asin(std::clamp(MATH_fDotProduct(&wp, &A), -1.0f, 1.0f));
    d->st_Swing.SetPhaseFromPosition();
}

// The handle in l_Sound is overwritten, so a sound started earlier can no longer be stopped
// through it. A value of -1 means that no handle is held.
void PlaySound(MDF_tdst_Rope2D* d, uint32_t id) { d->l_Sound = RUXA_PlaySoundById(d->pst_Owner, kEffects, id, 0); }

}  // namespace

// ------------------------------------------------------------------ the oscillator

void Rope2D::StartSwing(int32_t direction, float t) {
    // Repeated calls do nothing until ResetMotion clears the flag, so a script may call this every
    // frame without restarting the swing.
    if (m_bStarted) return;
    m_bStarted = 1;
    if (t > 0.0f) {
        m_fAccelarationTime = t;
        m_fRamp = 0.0f;
    } else {
        m_fAccelarationTime = 0.0f;
        m_fRamp = 1.0f;
    }
    // At phase pi the sine is zero and falling, so the first swing goes to negative angles; at
    // phase 0 it goes to positive ones. A direction of zero counts as positive.
    m_fPhase = direction < 0 ? kPi : 0.0f;
}

// Unlike StartSwing, this neither tests nor sets m_bStarted, so it also takes hold of a swing
// already under way. It can also begin part way up the ramp.
void Rope2D::InitSwing(int32_t direction, float t, float ramp, float period) {
    m_fPeriod = period;
    if (t > 0.0f) {
        m_fAccelarationTime = t;
        m_fRamp = ramp;
    } else {
        m_fAccelarationTime = 0.0f;
        m_fRamp = 1.0f;
    }
    m_fPhase = direction < 0 ? kPi : 0.0f;
}

// Only rearms StartSwing. Phase, ramp and both positions stay, so the speed and ratio queries
// still answer from the last step.
void Rope2D::ResetMotion() { m_bStarted = 0; }

// The mean angular speed over the last step, in radians per second. The caller passes the length
// of that step, which must not be zero.
float Rope2D::GetSpeed(float t) const { return (m_fPosition - m_fPrevPosition) / t; }

void Rope2D::Update(float dt) {
    // The phase is in radians and grows by dt / m_fPeriod, so one full cycle takes 2 pi times
    // m_fPeriod: with a value of 1, about 6.28 seconds.
    m_fPhase += dt / m_fPeriod;
    float next;
    if (m_fRamp < 1.0f) {
        if (m_fAccelarationTime == 0.0f)
            ERR_AssertFailed(0, "Rope2D", 61, "m_fAccelarationTime != 0.0f", "m_fAccelarationTime != 0.0f", nullptr, 1);
        // The amplitude grows linearly with time. With an acceleration time of 5.5 and a step of
        // 0.055, the ramp gains 0.01 per update.
        m_fRamp += dt / m_fAccelarationTime;
        next = std::sin(m_fPhase) * m_fAmplitude * m_fRamp;
    } else {
        next = std::sin(m_fPhase) * m_fAmplitude;
    }
    const float d = m_fPosition - m_fPrevPosition, e = next - m_fPosition;
    // Set for the one update in which the direction changes. Positions 0.20 and 0.25 followed by
    // 0.24 give steps of 0.05 and -0.01, so the flag is 1. A step of exactly zero on either side
    // does not count as a reversal.
    m_bReversed = (d < 0.0f && e > 0.0f) || (d > 0.0f && e < 0.0f) ? 1 : 0;
    m_fPrevPosition = m_fPosition;
    m_fPosition = next;
}

void Rope2D::SetPhaseFromPosition() {
    m_bReversed = 0;
    // With no angle and no motion there is nothing to recover. Leaving here also avoids 0 / 0 when
    // the ramp is still zero.
    if (m_fPosition == 0.0f && m_fPrevPosition == 0.0f) {
        m_fPhase = 0.0f;
        return;
    }
    // Undoes the scaling of Update to get the bare sine back. An angle measured from a pose can
    // lie outside the present amplitude, hence the clamp before asin.
    float s = m_fRamp < 1.0f ? m_fPosition / (m_fRamp * m_fAmplitude) : m_fPosition / m_fAmplitude;
    s = std::clamp(s, -1.0f, 1.0f);
    m_fPhase = std::asin(s);
    if (m_fPrevPosition <= m_fPosition)
        m_fPhase = kPi - m_fPhase;
    else if (m_fPhase < 0.0f)
        m_fPhase += kTwoPi;
}

void Rope2D::ReflectPhase() {
    // Equal positions make GetSpeed return zero for as long as the swing is held, because no
    // Update runs during that time.
    m_fPrevPosition = m_fPosition;
    m_fPhase = std::ceil(m_fPhase / kHalfPi) * kPi - m_fPhase;
}

// ------------------------------------------------------------------ segments

MATH_tdst_Vector* MDF_Rope2D_SegmentPosition(MDF_tdst_Rope2DSegment* s) {
    // The pointer leads into the segment itself or into its object's matrix, so writing through it
    // moves the segment. It is null when an object segment has no object or no matrices, and
    // callers have to test for that.
    if (IsPoint(*s)) return reinterpret_cast<MATH_tdst_Vector*>(s->af_Point);
    OBJ_tdst_GameObject* o = s->st_Link.pst_Object;
    return o && o->pst_Matrices ? &o->pst_Matrices[0].T : nullptr;
}

void MDF_Rope2D_Reinit(MDF_tdst_Modifier* m) {
    auto* d = static_cast<MDF_tdst_Rope2D*>(m->p_Data);
    if (!d) return;
    // Links come first, since the positions read below go through the linked objects.
    MDF_Rope2D_ResolveLinks(m);
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        Seg& s = d->dst_Segments[i];
        if (s.ul_Kind == MDF_C_Rope2DSegFilePoint) s.ul_Kind = MDF_C_Rope2DSegPoint;
        if (!IsPoint(s)) {
            // Making the previous position equal to the current one gives the segment no initial
            // velocity.
            if (const MATH_tdst_Vector* p = MDF_Rope2D_SegmentPosition(&s)) s.st_Previous = *p;
        }
        s.st_Acceleration = {};
        // The reference is the centre a segment swings about. Anchors do not swing and get none,
        // and the steps that need a centre skip segments without one.
        s.pst_Reference = s.ul_Kind == MDF_C_Rope2DSegAnchor ? nullptr : d->pst_Owner;
        if (s.ul_Kind & 0x2) s.ul_Kind = MDF_C_Rope2DSegFree;
    }
    if (d->pst_Owner && d->pst_Owner->pst_Matrices) d->st_LastOwnerPosition = OwnerPos(d);
    d->ul_Flags &= ~(MDF_C_Rope2DTurning | MDF_C_Rope2DHeld);
    // Unlinking the segments from their fathers is left to the next full step of MDF_Rope2D_Apply,
    // which clears this flag once it is done.
    d->ul_Flags |= MDF_C_Rope2DDetach;
    d->l_Rewind = 0;
    Rope2D& w = d->st_Swing;
    // A ramp of 1 means full amplitude at once, until StartSwing or InitSwing sets another.
    // Amplitude and period are not touched here and keep their values.
    w.m_fRamp = w.m_fAccelarationTime = 1.0f;
    w.m_fPhase = w.m_fPosition = w.m_fPrevPosition = 0.0f;
    w.m_bReversed = w.m_bStarted = 0;
}

// The owner's movement is measured against st_LastOwnerPosition, which MDF_Rope2D_Reinit seeds and
// MDF_Rope2D_Apply renews near the end of each full step.
void MDF_Rope2D_FollowOwner(MDF_tdst_Rope2D* d) {
    MATH_tdst_Vector moved;
    MATH_SubVector(&moved, &OwnerPos(d), &d->st_LastOwnerPosition);
    if (!(MATH_fSqrNormVector(&moved) > 0.0f)) return;
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        if (MATH_tdst_Vector* p = MDF_Rope2D_SegmentPosition(&d->dst_Segments[i])) {
            MATH_tdst_Vector q;
            MATH_SubVector(&q, p, &moved);
            SetPos(d->dst_Segments[i], q);
        }
    }
}

void MDF_Rope2D_PlaceGrabPoint(MDF_tdst_Rope2D* d, float dt) {
    // While the rope is free or held the oscillator must not advance, so the phase is kept as it
    // was when that state began.
    if ((d->ul_Flags & (MDF_C_Rope2DFree | MDF_C_Rope2DHeld)) || !d->ul_SegmentCount) return;
    bool advanced = false;
    const uint32_t n = d->ul_SegmentCount;
    for (uint32_t i = 0; i < n; ++i) {
        Seg& s = d->dst_Segments[i];
        if (s.ul_Kind != MDF_C_Rope2DSegGrab) continue;
        // The oscillator is shared by the whole rope. It advances once per step even if more than
        // one segment is marked as a grab.
        if (!advanced) {
            d->st_Swing.Update(dt);
            advanced = true;
        }
        MATH_tdst_Vector* pos = MDF_Rope2D_SegmentPosition(&s);
        if (!s.pst_Reference || !pos) continue;
        const MATH_tdst_Vector& r = s.pst_Reference->pst_Matrices[0].T;
        // The radius is taken from the present distance instead of a stored length, so the point
        // stays on an arc about its reference.
        const float b = MATH_fDistance(pos, &r);
        // Saved before the move, so the difference is the velocity the segment carries on with if
        // the rope is let go.
        s.st_Previous = *pos;
        // Works on a copy: the tilt of the swing must not reach the owner's own matrix.
        // Orientation comes from the owner, the origin from the reference.
        MATH_tdst_Matrix M = d->pst_Owner->pst_Matrices[0];
        if (s.pst_Reference != d->pst_Owner) M.T = r;
        if (d->ul_Flags & MDF_C_Rope2DPlaneJ)
            MATH_RotateMatrixLocalX(&M, d->st_Swing.m_fPosition);
        else if (d->ul_Flags & MDF_C_Rope2DPlaneI)
            MATH_RotateMatrixLocalY(&M, d->st_Swing.m_fPosition);
        // Gives a point on the tilted rope line; negative z lies below the reference. With neither
        // plane flag set the line is not tilted at all.
        auto along = [&M](float z) {
            const MATH_tdst_Vector local{0.0f, 0.0f, z};
            MATH_tdst_Vector out;
            MATH_TransformVertex(&out, &M, &local);
            return out;
        };
        SetPos(s, along(-b));
        const float len = d->f_SegmentLength;
        if (i > 0 && d->dst_Segments[i - 1].ul_Kind == MDF_C_Rope2DSegGuided) {
            float k = 1.0f;
            // Walks from the grab point back toward the owner, one segment length at a time. With
            // b = 5 and a length of 1, the grab is at -5 and the guided segments get -4, -3 and so
            // on.
            for (int32_t j = static_cast<int32_t>(i) - 1; j >= 0 && d->dst_Segments[j].ul_Kind == MDF_C_Rope2DSegGuided;
                 --j, k += 1.0f) {
                Seg& g = d->dst_Segments[j];
                if (const MATH_tdst_Vector* p = MDF_Rope2D_SegmentPosition(&g)) g.st_Previous = *p;
                // Only a target is stored. MDF_Rope2D_Apply moves the segment half way to it after
                // the lengths are solved, so it follows the line softly.
                g.st_Target = along(k * len - b);
            }
        } else if (i + 1 < n && d->dst_Segments[i + 1].ul_Kind == MDF_C_Rope2DSegGuided) {
            Seg& g = d->dst_Segments[i + 1];
            if (const MATH_tdst_Vector* p = MDF_Rope2D_SegmentPosition(&g)) g.st_Previous = *p;
            // With no guided segment before the grab, a guided one after it is put straight on the
            // line, one length further out: at -6 when b is 5 and the length is 1.
            SetPos(g, along(-b - len));
        }
    }
}

void MDF_Rope2D_Turn(MDF_tdst_Rope2D* d, float dt) {
    // A rate of zero pauses the turn: the flag and the angle reached stay, and it continues once
    // the rate is positive again.
    if (!(d->ul_Flags & MDF_C_Rope2DTurning) || !(d->f_TurnRate > 0.0f)) return;
    // The speed builds up over the first f_TurnRamp radians, stays level, then drops over the last
    // f_TurnRamp. It is not slowed to 0.2 or below, so the turn cannot stall short of its end.
    if (std::fabs(d->f_Turned) < d->f_TurnRamp) {
        d->f_TurnSpeed += dt * d->f_TurnAcceleration;
    } else if (std::fabs(d->f_Turned) > kHalfPi - d->f_TurnRamp &&
               std::fabs(d->f_TurnSpeed - dt * d->f_TurnAcceleration) > 0.2f) {
        d->f_TurnSpeed -= dt * d->f_TurnAcceleration;
    }
    float step = d->f_TurnSpeed * d->f_TurnRate * dt;
    d->f_Turned += step;
    if (d->f_Turned > kHalfPi) {
        // Trims the last step so that the total is exactly a quarter turn. With 1.60 reached by a
        // step of 0.05, the step becomes 0.05 + 1.5708 - 1.60 = 0.0208. The plane flags need no
        // change, because the owner's rows turn with the rope.
        step += kHalfPi - d->f_Turned;
        d->ul_Flags &= ~MDF_C_Rope2DTurning;
    } else if (d->f_Turned < -kHalfPi) {
        step -= d->f_Turned + kHalfPi;
        d->ul_Flags &= ~MDF_C_Rope2DTurning;
    }
    const int32_t g = GrabIndex(d);
    OBJ_tdst_GameObject* R = g >= 0 ? d->dst_Segments[g].pst_Reference : nullptr;
    if (!R) return;
    MATH_tdst_Matrix M = d->pst_Owner->pst_Matrices[0];
    if (R != d->pst_Owner) M.T = R->pst_Matrices[0].T;
    MATH_tdst_Matrix Minv;
    // The inverse has to be taken before M is turned. Multiplying by Minv brings a segment into
    // the unturned frame, and multiplying by the turned M brings it back out rotated about the
    // reference.
    MATH_InvertMatrix(&Minv, &M);
    MATH_RotateMatrixGlobalZ(&M, step);
    // Only the rotation is copied, because M may have its origin at the reference and not at the
    // owner.
    MATH_CopyRotation(&d->pst_Owner->pst_Matrices[0], &M);
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        Seg& s = d->dst_Segments[i];
        OBJ_tdst_GameObject* o = ObjectOf(s);
        if (s.pst_Reference != R || !o || o == R) continue;
        MATH_tdst_Matrix t;
        MATH_MulMatrixMatrix(&t, &o->pst_Matrices[0], &Minv);
        MATH_MulMatrixMatrix(&o->pst_Matrices[0], &t, &M);
        MATH_tdst_Matrix prev;
        MATH_SetIdentityMatrix(&prev);
        // The previous position is carried through the same turn. Left behind, it would make the
        // turn look like velocity to the integrator.
        prev.T = s.st_Previous;
        prev.ul_Type |= MATH_Ci_TypeTranslation;
        MATH_MulMatrixMatrix(&t, &prev, &Minv);
        MATH_MulMatrixMatrix(&prev, &t, &M);
        s.st_Previous = prev.T;
    }
}

// Fills st_Acceleration for the integrator. A free rope is drawn back to hanging straight and
// damped; a rope in use is kept taut above the grab and pressed down below it.
void MDF_Rope2D_AccumulateForces(MDF_tdst_Rope2D* d, float dt) {
    const bool free = (d->ul_Flags & MDF_C_Rope2DFree) != 0;
    const int32_t G = GrabIndex(d);
    const MATH_tdst_Vector* grab = G >= 0 ? MDF_Rope2D_SegmentPosition(&d->dst_Segments[G]) : nullptr;
    int32_t met = -1;
    const MATH_tdst_Vector* met_pos = nullptr;
    float f = 0.0f;
    const uint32_t n = d->ul_SegmentCount;
    for (uint32_t i = 0; i < n; ++i) {
        Seg& s = d->dst_Segments[i];
        const MATH_tdst_Vector* pos = MDF_Rope2D_SegmentPosition(&s);
        if (s.ul_Kind == MDF_C_Rope2DSegAnchor || !pos) continue;
        if (free) {
            if (!s.pst_Reference) continue;
            const MATH_tdst_Vector& r = s.pst_Reference->pst_Matrices[0].T;
            MATH_tdst_Vector T = r;
            // The rest point is straight below the reference at the segment's present distance.
            // With the reference at z = 10 and the segment 3 away, it is at z = 7.
            T.z -= MATH_fDistance(&r, pos);
            MATH_tdst_Vector pull;
            MATH_SubVector(&pull, &T, pos);
            MATH_AddScaleVector(&s.st_Acceleration, &s.st_Acceleration, &pull, d->f_Spring);
            MATH_AddEqualVector(&s.st_Acceleration, &d->st_Acceleration);
            MATH_tdst_Vector step;
            MATH_SubVector(&step, pos, &s.st_Previous);
            // Damping moves the previous position toward the current one, which shortens the
            // implied velocity: a factor of 0.1 leaves 90 percent of it.
            MATH_AddScaleVector(&s.st_Previous, &s.st_Previous, &step, d->f_Damping);
            continue;
        }
        if (s.ul_Kind == MDF_C_Rope2DSegGrab) {
            met = static_cast<int32_t>(i);
            met_pos = pos;
            // Counts the segments beyond the grab and scales by the frame time, so a longer tail
            // is pressed down harder.
            f = static_cast<float>(n - 1 - i) * dt;
            continue;
        }
        // This assigns where the free branch adds, so a push stored by MDF_Rope2D_PushSegment is
        // replaced here and has effect on a free rope only.
        s.st_Acceleration = d->st_Acceleration;
        if (met < 0) {
            if (grab && static_cast<int32_t>(i) < G && s.pst_Reference) {
                MATH_tdst_Vector toward;
                MATH_SubVector(&toward, &s.pst_Reference->pst_Matrices[0].T, grab);
                toward = Unit(toward);
                // The vector points from the grab to the reference and is scaled by the z
                // acceleration. When that is negative, the pull runs toward the grab and keeps the
                // upper part stretched.
                MATH_AddScaleVector(&s.st_Acceleration, &s.st_Acceleration, &toward, d->st_Acceleration.z);
            }
        } else {
            const float dz = pos->z - met_pos->z;
            // A tail segment should hang at least 85 percent of its rope distance below the grab.
            // Two segments down with a length of 1, L is 1.7; at dz = -0.85 the factor k is 960 *
            // 0.5 = 480, and at -1.7 or lower no push is added.
            const float L = 0.85f * static_cast<float>(static_cast<int32_t>(i) - met) * d->f_SegmentLength;
            if (dz > -L) {
                const float k = dz > 0.0f ? 960.0f : 960.0f * (1.0f + dz / L);
                s.st_Acceleration.z -= k * f;
            }
        }
    }
}

// Verlet integration: velocity is not stored but implied by the distance between st_Previous and
// the position, so anything that writes either of them also changes the speed.
void MDF_Rope2D_Integrate(MDF_tdst_Rope2D* d, float dt) {
    const float h = std::min(dt, kMaxStep);
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        Seg& s = d->dst_Segments[i];
        MATH_tdst_Vector* pos = MDF_Rope2D_SegmentPosition(&s);
        if (Pinned(d, s) || !pos) continue;
        // Drops whatever velocity st_Previous implies. The flag lasts for one integration and is
        // cleared after the loop.
        if (d->ul_Flags & MDF_C_Rope2DFromRest) s.st_Previous = *pos;
        MATH_tdst_Vector next;
        MATH_ScaleVector(&next, pos, 2.0f);
        MATH_SubVector(&next, &next, &s.st_Previous);
        // With a position of 1.0, a previous one of 0.9, an acceleration of -9 and h = 1/30, the
        // result is 2.0 - 0.9 - 0.01 = 1.09.
        MATH_AddScaleVector(&next, &next, &s.st_Acceleration, h * h);
        s.st_Previous = *pos;
        SetPos(s, next);
        // The free branch of MDF_Rope2D_AccumulateForces adds to this field, so without the reset
        // forces would pile up from step to step.
        s.st_Acceleration = {};
    }
    d->ul_Flags &= ~MDF_C_Rope2DFromRest;
}

void MDF_Rope2D_SolveLengths(MDF_tdst_Rope2D* d) {
    // A copy of the owner's position starts the chain, and a null previous counts as pinned, so
    // the solver cannot move the owner.
    MATH_tdst_Vector owner = OwnerPos(d);
    MATH_tdst_Vector* P = &owner;
    Seg* previous = nullptr;  // the owner: pinned
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        Seg& s = d->dst_Segments[i];
        MATH_tdst_Vector* S = MDF_Rope2D_SegmentPosition(&s);
        // A segment without a position is left out, and the next one is then tied to the last
        // segment that has one.
        if (!S) continue;
        MATH_tdst_Vector v;
        MATH_SubVector(&v, P, S);
        // Positive when the link is too long, negative when it is too short; n points from this
        // segment to the one before. A link of 1.2 with a length of 1 gives 0.2: two loose ends
        // move 0.1 each, while a loose end next to a pinned one moves the full 0.2. Two pinned
        // ends both stay.
        const float e = MATH_fNormVector(&v) - d->f_SegmentLength;
        const MATH_tdst_Vector n = Unit(v);
        const bool p_pinned = !previous || Pinned(d, *previous), s_pinned = Pinned(d, s);
        MATH_tdst_Vector sn = *S;
        if (p_pinned && !s_pinned) {
            MATH_AddScaleVector(&sn, &sn, &n, e);
        } else if (!p_pinned && s_pinned) {
            MATH_tdst_Vector pn;
            MATH_AddScaleVector(&pn, P, &n, -e);
            SetPos(*previous, pn);
        } else if (!p_pinned && !s_pinned) {
            MATH_tdst_Vector pn;
            MATH_AddScaleVector(&pn, P, &n, -e * 0.5f);
            SetPos(*previous, pn);
            MATH_AddScaleVector(&sn, &sn, &n, e * 0.5f);
        }
        SetPos(s, sn);
        // P points at the live position, so the next link is measured from the corrected place.
        P = S;
        previous = &s;
    }
}

void MDF_Rope2D_OrientObjects(MDF_tdst_Rope2D* d) {
    MATH_tdst_Vector previous = OwnerPos(d);
    const MATH_tdst_Vector I = MATH_GetRowI(&d->pst_Owner->pst_Matrices[0]);
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        Seg& s = d->dst_Segments[i];
        OBJ_tdst_GameObject* o = ObjectOf(s);
        // Points have no rows to turn and do not update the previous position, so an object after
        // a point is aligned to the last object before it, or to the owner.
        if (!o || !o->pst_Matrices) continue;
        MATH_tdst_Matrix& M = o->pst_Matrices[0];
        MATH_tdst_Vector K, J, I2;
        MATH_SubVector(&K, &M.T, &previous);
        K = Unit(K);
        MATH_CrossProduct(&J, &K, &I);
        J = Unit(J);
        // A segment lying on the one before keeps its rows rather than lose them.
        if (!MATH_IsNullVector(&K) && !MATH_IsNullVector(&J)) {
            MATH_CrossProduct(&I2, &J, &K);
            MATH_SetRowI(&M, &I2);
            MATH_SetRowJ(&M, &J);
            MATH_SetRowK(&M, &K);
            // Turned rows: a matrix still marked as translation only would
            // be inverted and multiplied as if unturned (a child of the
            // segment, the hero holding it, would be placed wrong).
            M.ul_Type |= MATH_Ci_TypeRotation;
        }
        previous = M.T;
    }
}

void MDF_Rope2D_SwingFromPose(MDF_tdst_Rope2D* d) {
    // Puts the rope back under the oscillator's control, with the angles taken from where the grab
    // segment is now, so it need not jump to an old phase.
    d->ul_Flags &= ~MDF_C_Rope2DFree;
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        Seg& s = d->dst_Segments[i];
        if (s.ul_Kind == MDF_C_Rope2DSegGrab && s.pst_Reference) SwingAnglesFrom(d, s);
    }
}

void MDF_Rope2D_Apply(MDF_tdst_Modifier* m, void*) {
    if (m->ul_Flags & MDF_C_Frozen) return;
    auto* d = static_cast<MDF_tdst_Rope2D*>(m->p_Data);
    if (!d || !d->pst_Owner || !d->pst_Owner->pst_Matrices) return;
    const float dt = TIM_gf_FrameTime;
    if (EventTrackPlayerManager::IsRewinding()) {
        d->l_Rewind = 1;
        for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
            // Positions are followed without being changed. Keeping st_Previous equal to them
            // means that no velocity builds up over the rewind.
            if (const MATH_tdst_Vector* p = MDF_Rope2D_SegmentPosition(&d->dst_Segments[i]))
                d->dst_Segments[i].st_Previous = *p;
        }
        return;
    }
    const bool free = (d->ul_Flags & MDF_C_Rope2DFree) != 0;
    // Has to run before the grab point is placed, because the oscillator still holds the angles
    // from before the rewind.
    if (d->l_Rewind && !free) MDF_Rope2D_SwingFromPose(d);
    MDF_Rope2D_FollowOwner(d);

    Rope2D& w = d->st_Swing;
    if (!(d->ul_Flags & MDF_C_Rope2DFree)) {
        if (d->l_Sound == -1) {
            // The pass sound starts when the rope is moving and within 0.08 radians of the middle.
            // Holding the handle until the swing reverses limits it to one start per pass.
            if (!(d->ul_Flags & MDF_C_Rope2DHeld) && w.m_fPrevPosition != w.m_fPosition &&
                std::fabs(w.m_fPosition) < 0.08f)
                PlaySound(d, MDF_C_Rope2DSoundPass);
        } else if (w.m_bReversed) {
            d->l_Sound = -1;  // it plays on
        }
    } else if (d->l_Sound != -1 && MDF_Rope2D_IsGrabPointResting(d, 0.1f)) {
        // A free rope keeps its sound until the grab point has nearly stopped.
        RUXA_StopSound(d->l_Sound, 0.1f);
        d->l_Sound = -1;
    }

    if (d->ul_Flags & MDF_C_Rope2DDetach) {
        for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
            OBJ_tdst_GameObject* o = ObjectOf(d->dst_Segments[i]);
            // The modifier writes the segment matrices itself, so the segments are taken out of
            // the owner's hierarchy.
            if (OBJ_tdst_HierarchyLink* link = o ? OBJ_pst_GetLink(o) : nullptr) link->pst_Father = nullptr;
        }
        d->ul_Flags &= ~MDF_C_Rope2DDetach;
    }
    // The order matters: the grab point supplies the targets and the position that the force step
    // reads, integration uses those forces, and the length passes repair what integration
    // stretched. Collisions come after the lengths, so that the passes do not pull a segment back
    // into a surface.
    MDF_Rope2D_PlaceGrabPoint(d, dt);
    if (!d->l_Rewind) MDF_Rope2D_Turn(d, dt);
    MDF_Rope2D_AccumulateForces(d, dt);
    MDF_Rope2D_Integrate(d, dt);
    for (int pass = 0; pass < kLengthPasses; ++pass) MDF_Rope2D_SolveLengths(d);
    if (d->ul_Flags & MDF_C_Rope2DCollide) MDF_Rope2D_Collide(d);
    if (!(d->ul_Flags & MDF_C_Rope2DFree)) {
        for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
            Seg& s = d->dst_Segments[i];
            MATH_tdst_Vector* p = s.ul_Kind == MDF_C_Rope2DSegGuided ? MDF_Rope2D_SegmentPosition(&s) : nullptr;
            if (!p) continue;
            MATH_tdst_Vector mid;
            // Half way between the solved place and the target on the swing line: a solved z of 4
            // and a target of 5 give 4.5.
            MATH_BlendVector(&mid, p, &s.st_Target, 0.5f);
            SetPos(s, mid);
        }
    }
    if (!d->l_Rewind) MDF_Rope2D_OrientObjects(d);
    d->st_LastOwnerPosition = OwnerPos(d);
    if (d->l_Rewind) {
        // The step after a rewind survives only as a velocity back.
        d->l_Rewind = 0;
        std::swap(w.m_fPosition, w.m_fPrevPosition);
        w.SetPhaseFromPosition();
        for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
            Seg& s = d->dst_Segments[i];
            if (MATH_tdst_Vector* p = MDF_Rope2D_SegmentPosition(&s)) {
                const MATH_tdst_Vector was = *p;
                // A segment that moved from 1.0 to 1.1 returns to 1.0 with 1.1 as its previous
                // position, so without forces the next step takes it to 0.9.
                SetPos(s, s.st_Previous);
                s.st_Previous = was;
            }
        }
    }
}

// ------------------------------------------------------------------ collisions

void MDF_Rope2D_CollideSphere(MDF_tdst_Rope2DSegment* s, const MATH_tdst_Vector* c, float r) {
    MATH_tdst_Vector* pos = MDF_Rope2D_SegmentPosition(s);
    if (!pos) return;
    MATH_tdst_Vector m;
    MATH_SubVector(&m, pos, &s->st_Previous);
    const float L = MATH_fNormVector(&m);
    // The test is a ray along the last motion. Without motion there is no direction, so a segment
    // at rest is not pushed out.
    if (!(L > 0.0f)) return;
    MATH_tdst_Vector dir;
    MATH_ScaleVector(&dir, &m, 1.0f / L);
    const INT_tdst_Sphere sphere{*c, r};
    MATH_tdst_Vector hit{};
    float t = 0.0f;
    if (!INT_RaySphere(&s->st_Previous, &dir, &sphere, &hit, L, &t)) return;
    if (t < 0.0f) {
        // It was inside already: out along the line from the centre.
        MATH_tdst_Vector out;
        MATH_SubVector(&out, &s->st_Previous, c);
        const float inside = MATH_fNormVector(&out);
        const MATH_tdst_Vector n = Unit(out);
        MATH_tdst_Vector p;
        // The push is the depth below the surface: with a radius of 2 and a distance of 1.5 from
        // the centre, the segment moves out by 0.5.
        MATH_AddScaleVector(&p, &s->st_Previous, &n, r - inside);
        SetPos(*s, p);
    } else if (t > 0.0f && t < L) {
        SetPos(*s, hit);
    }
}

void MDF_Rope2D_CollideFaces(MDF_tdst_Rope2DSegment* s, const MATH_tdst_Matrix* matrix, const COL_tdst_CobGeometry* g,
                             const COL_tdst_CobElement* element, uint32_t first_normal, const uint16_t* faces,
                             uint32_t count) {
    MATH_tdst_Vector* pos = MDF_Rope2D_SegmentPosition(s);
    if (!pos || !element->dst_Triangle) return;
    MATH_tdst_Matrix inverse;
    // The segment is brought into the object's space once, which is cheaper than transforming each
    // face. The motion length, the margin and t are therefore all in local units.
    MATH_InvertMatrix(&inverse, matrix);
    MATH_tdst_Vector P, Q;
    MATH_TransformVertex(&P, &inverse, pos);
    MATH_TransformVertex(&Q, &inverse, &s->st_Previous);
    const float L = MATH_fDistance(&P, &Q);
    if (L < 0.0001f) return;
    // A segment resting on a face sinks each frame by exactly its motion:
    // the margin keeps rounding from letting it through.
    float best = L + kRestMargin;
    bool found = false;
    MATH_tdst_Vector best_point{};
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t f = faces ? faces[k] : k;
        // Face indices may come from a cell list, so they are checked against both the element and
        // the normal array before use.
        if (f >= element->uw_NbTriangles || first_normal + f >= g->l_NbFaces) continue;
        const COL_tdst_CobTriangle& tri = element->dst_Triangle[f];
        if (tri.auw_Point[0] >= g->l_NbPoints || tri.auw_Point[1] >= g->l_NbPoints ||
            tri.auw_Point[2] >= g->l_NbPoints)
            continue;
        // Along the face normal from the point: a point just above the face
        // (t up to 0.05 behind) or sunk in it by less than its motion.
        float t = 3.402822e38f;
        MATH_tdst_Vector point;
        INT_RayTriangle(&P, &g->dst_FaceNormal[first_normal + f], &g->dst_Point[tri.auw_Point[0]],
                        &g->dst_Point[tri.auw_Point[1]], &g->dst_Point[tri.auw_Point[2]], &t, &point, 0);
        // Among the faces that qualify, the one with the smallest t wins. The large starting value
        // of t makes a face that was not hit fail this test.
        if (t > -0.05f && t < best) {
            best = t;
            best_point = point;
            found = true;
        }
    }
    if (!found) return;
    MATH_tdst_Vector world;
    MATH_TransformVertex(&world, matrix, &best_point);
    SetPos(*s, world);
    // Setting both positions takes away all velocity, along the face as well as into it. It also
    // makes further face tests in the same step return early, as no motion is left.
    s->st_Previous = world;
}

void MDF_Rope2D_CollideObject(MDF_tdst_Rope2DSegment* s, OBJ_tdst_GameObject* o) {
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !o->pst_Matrices) return;
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    const COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
    if (!set || !set->dpst_Cob) return;
    const MATH_tdst_Matrix& M = o->pst_Matrices[0];
    // The count is capped at COL_C_MaxCobs, and each index also selects a bit of the enable mask.
    const uint32_t n = std::min<uint32_t>(set->uc_NbCobs, COL_C_MaxCobs);
    for (uint32_t i = 0; i < n; ++i) {
        COL_tdst_Cob* cob = set->dpst_Cob[i];
        if (!cob || !(set->uc_EnableMask & (1u << i))) continue;
        if (cob->uc_Kind == COL_C_Cob_Sphere) {
            const auto* shape = static_cast<const COL_tdst_CobShape*>(cob->p_Data);
            const auto* sphere = shape ? static_cast<const COL_tdst_Sphere*>(shape->p_Shape) : nullptr;
            if (!sphere) continue;
            MATH_tdst_Vector c;
            MATH_TransformVertex(&c, &M, &sphere->st_Centre);
            float r = sphere->f_Radius;
            // The largest scale is used, so under uneven scaling the sphere covers the stretched
            // shape.
            if (M.ul_Type & MATH_Ci_TypeScale) r *= MATH_fGetMaxScale(&M);
            MDF_Rope2D_CollideSphere(s, &c, r);
        } else if (const COL_tdst_CobGeometry* g = COL_pst_Geometry(cob)) {
            if (!g->dst_Element || !g->dst_Point || !g->dst_FaceNormal) continue;
            // Where each element's faces start in the normal array.
            std::vector<uint32_t> first(g->l_NbElements, 0);
            for (uint32_t e = 1; e < g->l_NbElements; ++e)
                first[e] = first[e - 1] + g->dst_Element[e - 1].uw_NbTriangles;
            const COL_tdst_CellSet* cells = g->pst_Cells;
            if (!cells || !cells->dst_Cell) {
                for (uint32_t e = 0; e < g->l_NbElements; ++e) {
                    COL_tdst_CobElement* element = &g->dst_Element[e];
                    const COL_tdst_GameMaterial* mat = COL_GetElementMaterial(cob, element);
                    if (mat && (mat->ul_Flags & 0x4)) continue;  // faces the rope goes through
                    MDF_Rope2D_CollideFaces(s, &M, g, element, first[e], nullptr, element->uw_NbTriangles);
                }
                continue;
            }
            // With cells present, the faces are reached through the cell lists, and all cells are
            // walked. A face listed twice does no harm, because a hit leaves the segment without
            // motion.
            for (int32_t c = 0; c < cells->l_NbCells; ++c) {
                const COL_tdst_Cell& cell = cells->dst_Cell[c];
                for (int32_t l = 0; cell.dst_List && l < cell.l_NbLists; ++l) {
                    const COL_tdst_CellList& list = cell.dst_List[l];
                    if (list.uw_Element >= g->l_NbElements || !list.puw_Triangle) continue;
                    MDF_Rope2D_CollideFaces(s, &M, g, &g->dst_Element[list.uw_Element], first[list.uw_Element],
                                            list.puw_Triangle, list.uw_NbTriangles);
                }
            }
        }
    }
}

void MDF_Rope2D_Collide(MDF_tdst_Rope2D* d) {
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        Seg& s = d->dst_Segments[i];
        OBJ_tdst_GameObject* o = ObjectOf(s);

        // Candidates come from the partner list of the segment's own object, so point segments are
        // not tested for collisions.
        if (Pinned(d, s) || !o || !MDF_Rope2D_SegmentPosition(&s)) continue;
        const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
        const COL_tdst_PartnerList* list = col ? col->pst_Partners : nullptr;
        if (!list || !list->dpst_Object) continue;
        for (uint32_t k = 0; k < list->ul_NbObjects; ++k) {
            OBJ_tdst_GameObject* other = list->dpst_Object[k];
            // Free entries carry the tag 01 in their low bits.
            if (!other || other == d->pst_Owner || (reinterpret_cast<uintptr_t>(other) & 3) == 1) continue;
            MDF_Rope2D_CollideObject(&s, other);
        }
    }
}

// ------------------------------------------------------------------ script operations

void MDF_Rope2D_GrabAt(MDF_tdst_Rope2D* d, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* direction) {
    // Clearing both planes makes MDF_Rope2D_SetSwingDirection choose a plane directly and return
    // before it uses the two zero times.
    d->ul_Flags &= ~(MDF_C_Rope2DPlaneI | MDF_C_Rope2DPlaneJ);
    MDF_Rope2D_SetSwingDirection(d, direction, 0.0f, 0.0f);
    const uint32_t n = d->ul_SegmentCount;
    int32_t found = -1;
    for (uint32_t i = 0; i < n; ++i) {
        Seg& s = d->dst_Segments[i];
        if (s.ul_Kind == MDF_C_Rope2DSegGrab) {
            if (ObjectOf(s) == o) {
                // The object is already the grab, so the search result is dropped and its swing
                // continues undisturbed.
                found = -1;
                continue;
            }
            s.ul_Kind = MDF_C_Rope2DSegFree;
            if (i > 0 && d->dst_Segments[i - 1].ul_Kind == MDF_C_Rope2DSegGuided)
                d->dst_Segments[i - 1].ul_Kind = MDF_C_Rope2DSegFree;
            else if (i + 1 < n && d->dst_Segments[i + 1].ul_Kind == MDF_C_Rope2DSegGuided)
                d->dst_Segments[i + 1].ul_Kind = MDF_C_Rope2DSegFree;
        } else if ((s.ul_Kind == MDF_C_Rope2DSegFree || s.ul_Kind == MDF_C_Rope2DSegGuided) && o &&
                   ObjectOf(s) == o) {
            s.ul_Kind = MDF_C_Rope2DSegFree;
            found = static_cast<int32_t>(i);
        }
    }
    if (found < 0 || !d->dst_Segments[found].pst_Reference) return;
    Seg& g = d->dst_Segments[found];
    g.ul_Kind = MDF_C_Rope2DSegGrab;
    // The segments between the owner and the grab become guided, so that MDF_Rope2D_PlaceGrabPoint
    // keeps them near the swing line.
    for (int32_t i = 0; i < found; ++i) d->dst_Segments[i].ul_Kind = MDF_C_Rope2DSegGuided;
    // Takes over the motion the segment already has, using the plane chosen at the top.
    SwingAnglesFrom(d, g);
}

void MDF_Rope2D_ClearGrab(MDF_tdst_Rope2D* d) {
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        if (d->dst_Segments[i].ul_Kind & 0x2) d->dst_Segments[i].ul_Kind = MDF_C_Rope2DSegFree;
    }
    d->ul_Flags &= ~(MDF_C_Rope2DPlaneI | MDF_C_Rope2DPlaneJ | MDF_C_Rope2DNegative | MDF_C_Rope2DTurning);
    d->st_Swing.ResetMotion();
}

void MDF_Rope2D_LetGo(MDF_tdst_Rope2D* d) {
    d->st_Swing.ResetMotion();
    // The segment keeps its grab kind; this flag alone unpins it. That is how
    // MDF_Rope2D_SwingFromPose can find it again when a swing starts later.
    d->ul_Flags |= MDF_C_Rope2DFree;
    PlaySound(d, MDF_C_Rope2DSoundLetGo);
}

void MDF_Rope2D_StartSwing(MDF_tdst_Rope2D* d, float x) {
    if (d->ul_Flags & MDF_C_Rope2DFree) MDF_Rope2D_SwingFromPose(d);
    const float direction = Negated(d) ? -x : x;
    // The full amplitude is reached after 5.5 seconds. The cast drops the fraction, so a direction
    // counts as negative from -1 down.
    d->st_Swing.StartSwing(static_cast<int32_t>(direction), 5.5f);
}

void MDF_Rope2D_SetSwing(MDF_tdst_Rope2D* d, int32_t direction, float acceleration_time, float ramp, float period) {
    if (d->ul_Flags & MDF_C_Rope2DFree) MDF_Rope2D_SwingFromPose(d);
    d->st_Swing.InitSwing(Negated(d) ? -direction : direction, acceleration_time, ramp, period);
    PlaySound(d, MDF_C_Rope2DSoundSwing);
}

// Without a plane, the one nearer to D is chosen at once. With a plane, D either changes the sign
// within it or starts a quarter turn that lasts a seconds at rate 1, with b seconds each for
// speeding up and slowing down.
void MDF_Rope2D_SetSwingDirection(MDF_tdst_Rope2D* d, const MATH_tdst_Vector* D, float a, float b) {
    d->f_TurnRate = 1.0f;
    const MATH_tdst_Matrix& M = d->pst_Owner->pst_Matrices[0];
    const MATH_tdst_Vector I = MATH_GetRowI(&M), J = MATH_GetRowJ(&M);
    const float p = MATH_fDotProduct(D, &I), q = MATH_fDotProduct(D, &J);
    auto sign = [d](float v) {
        if (v < 0.0f)
            d->ul_Flags |= MDF_C_Rope2DNegative;
        else
            d->ul_Flags &= ~MDF_C_Rope2DNegative;
    };
    const uint32_t plane = d->ul_Flags & (MDF_C_Rope2DPlaneI | MDF_C_Rope2DPlaneJ);
    const bool negative = (d->ul_Flags & MDF_C_Rope2DNegative) != 0;
    bool positive_turn;
    if (!plane) {
        if (std::fabs(p) > std::fabs(q)) {
            d->ul_Flags = (d->ul_Flags | MDF_C_Rope2DPlaneI) & ~MDF_C_Rope2DPlaneJ;
            sign(p);
        } else {
            d->ul_Flags = (d->ul_Flags | MDF_C_Rope2DPlaneJ) & ~MDF_C_Rope2DPlaneI;
            sign(q);
        }
        return;
    }
    if (plane & MDF_C_Rope2DPlaneI) {
        if (std::fabs(p) > std::fabs(q)) {
            sign(p);
            return;
        }
        positive_turn = (!negative && q > 0.0f) || (negative && q < 0.0f);
    } else {
        if (std::fabs(q) > std::fabs(p)) {
            sign(q);
            return;
        }
        // The same rule from the J plane: a positive turn takes J to -I, so the test on p has the
        // opposite sign.
        positive_turn = (negative && p > 0.0f) || (!negative && p < 0.0f);
    }
    // A turn with no time to accelerate in would have no finite rate.
    const float span = (a - b) * b;
    // Written as two comparisons so that NaN is turned away along with zero.
    if (!(span > 0.0f) && !(span < 0.0f)) return;
    // The area under the speed curve is k * b * (a - b), which must equal a quarter turn. With a =
    // 2 and b = 0.5, the span is 0.75 and k is 2.094; each ramp covers 0.262 and the level second
    // 1.047, together 1.571.
    const float k = kHalfPi / span;
    d->f_TurnSpeed = d->f_Turned = 0.0f;
    d->ul_Flags |= MDF_C_Rope2DTurning;
    d->f_TurnAcceleration = positive_turn ? k : -k;
    d->f_TurnRamp = std::fabs(k * b * b / 2.0f);
}

void MDF_Rope2D_HoldSwing(MDF_tdst_Rope2D* d, int hold) {
    if (!hold) {
        d->ul_Flags &= ~MDF_C_Rope2DHeld;
        return;
    }
    const int32_t g = GrabIndex(d);
    if (g < 0) return;
    // Clears the implied velocity, so the grab point counts as still while it is held.
    if (const MATH_tdst_Vector* p = MDF_Rope2D_SegmentPosition(&d->dst_Segments[g])) d->dst_Segments[g].st_Previous = *p;
    d->st_Swing.ReflectPhase();
    d->ul_Flags |= MDF_C_Rope2DHeld;
}

// MDF_Rope2D_SetSwingDirection sets the rate back to 1, so a different rate has to be set after
// that call.
void MDF_Rope2D_SetTurnRate(MDF_tdst_Rope2D* d, float rate) { d->f_TurnRate = rate; }

void MDF_Rope2D_PushSegment(MDF_tdst_Rope2D* d, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
    const int32_t i = FindSegment(d, o);
    // Pushes made before the same step add up, and the next integration consumes them. An unknown
    // object is ignored.
    if (i >= 0) MATH_AddEqualVector(&d->dst_Segments[i].st_Acceleration, v);
}

float MDF_Rope2D_GetSignedSpeed(MDF_tdst_Rope2D* d) {
    const float s = d->st_Swing.GetSpeed(TIM_gf_FrameTime);
    return Negated(d) ? -s : s;
}

float MDF_Rope2D_GetSwingRatio(MDF_tdst_Rope2D* d) {
    const Rope2D& w = d->st_Swing;
    // Dividing by the ramp as well relates the angle to the amplitude reached so far: 0.2 with an
    // amplitude of 0.8 and a ramp of 0.5 gives 0.5.
    const float r = w.m_fRamp < 1.0f ? w.m_fPosition / (w.m_fRamp * w.m_fAmplitude) : w.m_fPosition / w.m_fAmplitude;
    return Negated(d) ? -r : r;
}

float MDF_Rope2D_GetAmplitude(MDF_tdst_Rope2D* d) { return d->st_Swing.m_fAmplitude; }
float MDF_Rope2D_GetRamp(MDF_tdst_Rope2D* d) { return d->st_Swing.m_fRamp; }
float MDF_Rope2D_GetTurnSpeed(MDF_tdst_Rope2D* d) { return d->f_TurnSpeed; }
int MDF_Rope2D_HasReversed(MDF_tdst_Rope2D* d) { return d->st_Swing.m_bReversed; }

OBJ_tdst_GameObject* MDF_Rope2D_GetSegmentReference(MDF_tdst_Rope2D* d, OBJ_tdst_GameObject* o) {
    const int32_t i = FindSegment(d, o);
    // Null can mean an unknown object or a segment without a reference, such as an anchor.
    return i >= 0 ? d->dst_Segments[i].pst_Reference : nullptr;
}

int MDF_Rope2D_QuerySegment(MDF_tdst_Rope2D* d, OBJ_tdst_GameObject* o) {
    bool met = false;
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        const Seg& s = d->dst_Segments[i];
        met = met || (o && ObjectOf(s) == o);
        // Returns 3 when the object's segment, or one after it, is an anchor. An anchor that lies
        // only before the object does not count, and an unknown object gives 1.
        if (met && s.ul_Kind == MDF_C_Rope2DSegAnchor) return 3;
    }
    return 1;
}

int MDF_Rope2D_IsGrabPointResting(MDF_tdst_Rope2D* d, float distance) {
    if (!(d->ul_Flags & MDF_C_Rope2DFree)) return 0;
    const int32_t g = GrabIndex(d);
    if (g < 0) return 0;
    Seg& s = d->dst_Segments[g];
    const MATH_tdst_Vector* p = MDF_Rope2D_SegmentPosition(&s);
    // Compares the distance covered in the last step, not a speed, so the same motion passes more
    // easily at a higher frame rate.
    return p && MATH_fDistance(p, &s.st_Previous) < distance ? 1 : 0;
}
