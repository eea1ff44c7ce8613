// Particle emission and the fixed-step simulation: shapes, initial speeds,
// phases with their sub-emitters, ground and ceiling, drag, the motion modes
// and anchored particles.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr float kStep = 0.016667f;
constexpr float kPi = 3.14159265f;

// EmitOne inverts this matrix to turn a world position into one local to the bone, so
// PART_SetEmitterMatrix has to run before an attached generator emits. It is shared by all
// generators and holds the last matrix given.
MATH_tdst_Matrix g_emitter_matrix;
int32_t g_emitter_bone = 0;
// Counts floor kills over all generators and is not reset here. MoveBallistic uses it to play the
// floor sound on every tenth kill only.
uint32_t g_floor_kills = 0;

float Rand01() { return static_cast<float>(MATH_rand()) / 32767.0f; }
float Random(float a, float b) { return MATH_fRandomRange(a, b); }

MATH_tdst_Vector Add(MATH_tdst_Vector a, MATH_tdst_Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Sub(MATH_tdst_Vector a, MATH_tdst_Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MATH_tdst_Vector Mul(MATH_tdst_Vector a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float Dot(MATH_tdst_Vector a, MATH_tdst_Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MATH_tdst_Vector AxisI(const MATH_tdst_Matrix& m) { return {m.Ix, m.Iy, m.Iz}; }
MATH_tdst_Vector AxisJ(const MATH_tdst_Matrix& m) { return {m.Jx, m.Jy, m.Jz}; }
MATH_tdst_Vector AxisK(const MATH_tdst_Matrix& m) { return {m.Kx, m.Ky, m.Kz}; }

const MATH_tdst_Matrix* EmitterFrame(const OBJ_tdst_GameObject* o, const ParticleSystem& s) {
    // A type of zero means the system has no frame of its own, so the emitter's first matrix is
    // used if there is one. Fire sets a bit in the type so that the position it wrote wins over
    // the emitter's.
    return s.st_Matrix.ul_Type == 0 && o && o->pst_Matrices ? &o->pst_Matrices[0] : &s.st_Matrix;
}

// The source object's mesh (points, normals, elements), or null.
const MeshRecord* SourceMesh(const ParticleGenerator* g) {
    const OBJ_tdst_GameObject* src = g->pst_SourceObject;
    const OBJ_tdst_Visual* v = src ? OBJ_pst_GetVisual(src) : nullptr;
    GraphicObject* geo = v ? GOBJ_GetGeometry(v->pst_GO) : nullptr;
    // The cast is valid only because the type number was checked first; other geometry types give
    // null.
    return geo && GOBJ_GetTypeNumber(geo) == GOBJ_C_Type_Mesh ? reinterpret_cast<const MeshRecord*>(geo) : nullptr;
}

// A random index below the count (a draw of exactly 32767 must not give it).
int32_t RandomIndex(int32_t count) {
    // The count must be at least 1, since std::clamp needs its lower bound not to exceed its upper
    // one. Both callers test for an empty mesh first.
    const int32_t i = static_cast<int32_t>(Random(0.0f, static_cast<float>(count)));
    return std::clamp(i, 0, count - 1);
}

// Angle word: angle in bits 22-31 (1024ths of a turn, as the draw reads
// them), spin sign in bit 15, spin magnitude in bits 0-14.
uint32_t AngleWord(float a0, float a1, float s0, float s1) {
    // Half a turn gives 512, stored as 0x80000000; whole turns fall off the top in the shift. Spin
    // is in 65536ths of a turn, so 0.1 radians becomes 1043 in the low 15 bits.
    const int32_t angle = static_cast<int32_t>(Random(a0, a1) * 1024.0f / (2.0f * kPi));
    const float spin = Random(s0, s1) * 65536.0f / (2.0f * kPi);
    uint32_t w = static_cast<uint32_t>(angle) << 22;
    if (spin < 0.0f) w |= 0x8000u;
    w |= static_cast<uint32_t>(static_cast<int64_t>(std::fabs(spin))) & 0x7FFFu;
    return w;
}

// Turns the angle by one spin step. It works on the upper 16 bits, finer than the 10 bits
// AngleWord fills, so small spins add up below the visible angle. The shift back drops the carry,
// which wraps the angle at a full turn, and the low half keeps the spin for the next call. For
// example 0x40000413 becomes 0x44130413.
uint32_t Spin(uint32_t w) {
    const uint32_t spin = w & 0x7FFFu;
    const uint32_t angle = w >> 16;
    const uint32_t turned = (w & 0x8000u) ? angle - spin : angle + spin;
    return (turned << 16) | (w & 0xFFFFu);
}

// Changes only the phase bits and the timer, so anchor bits and the atlas frame survive, unlike
// ChoosePhase, which replaces the whole state word. A duration of 0.5 stores an inverse of 2; a
// zero duration stores 0 instead of dividing.
void SetPhase(Particle& p, uint32_t phase, float remaining) {
    p.ul_State = (p.ul_State & ~PART_C_PhaseMask) | phase;
    p.f_Remaining = remaining;
    p.f_InvDuration = remaining > 0.0f ? 1.0f / remaining : 0.0f;
}

// Birth when it has a duration, else life, else death.
void ChoosePhase(const ParticleGenerator* g, Particle& p, uint32_t flags) {
    // The ranges are P[16] to P[17] for birth, P[12] to P[13] for life and P[14] to P[15] for
    // death. A draw of exactly zero falls through to the next phase. If nothing gives a duration
    // the particle starts in life with no time left, and StepSystem moves it on at its next whole
    // step.
    const float* P = g->af_Param;
    uint32_t phase = PART_C_PhaseLife;
    float r = 0.0f;
    if (P[17] != 0.0f) {
        r = Random(P[16], P[17]);
        phase = PART_C_PhaseBirth;
    }
    if (r == 0.0f) {
        r = Random(P[12], P[13]);
        phase = PART_C_PhaseLife;
        if (r == 0.0f && P[15] != 0.0f) {
            r = Random(P[14], P[15]);
            phase = PART_C_PhaseDeath;
        }
    }
    // Assigning the whole word clears what the slot's former particle left there, so callers must
    // add their own state bits after this call.
    p.ul_State = flags | phase;
    p.f_Remaining = r;
    p.f_InvDuration = r > 0.0f ? 1.0f / r : 0.0f;
}

// Anchors of attached and surface particles live in the speed field.
struct BoneAnchor {
    // Position in bone space in 32767ths of a unit, written by Pack16 and divided back in
    // PlaceOnBone.
    int16_t aw_Local[3];
    uint8_t uc_Bone;
};
struct SurfaceAnchor {
    // Index into the triangles of the mesh's first element, the one PlaceOnSurface reads. The
    // weights below are shares of 255.
    uint32_t ul_Triangle;
    uint8_t auc_Weight[3];
    float f_Speed;
};
// SetAnchor copies the anchor over st_Speed, so a larger anchor would spill into the particle's
// next fields.
static_assert(sizeof(BoneAnchor) <= sizeof(MATH_tdst_Vector));
static_assert(sizeof(SurfaceAnchor) <= sizeof(MATH_tdst_Vector));
template <class T>
T Anchor(const Particle& p) {
    // Copying the bytes avoids reading a vector through a pointer to an unrelated type. The result
    // means something only while the particle's bone or surface bit is set.
    T a;
    std::memcpy(&a, &p.st_Speed, sizeof a);
    return a;
}
template <class T>
void SetAnchor(Particle& p, const T& a) {
    std::memcpy(&p.st_Speed, &a, sizeof a);
}

// Values are clamped to about one unit either side of zero: 0.5 gives 16383, while 2.0 gives 32767
// and reads back as 1.0.
int16_t Pack16(float v) { return static_cast<int16_t>(std::clamp(v * 32767.0f, -32768.0f, 32767.0f)); }

// Rebuilds the world position from the stored anchor at each step, so the particle follows the
// skeleton. Every early return leaves st_Pos as it was.
void PlaceOnBone(const ParticleGenerator* g, Particle& p) {
    const OBJ_tdst_GameObject* src = g->pst_SourceObject;
    if (!src || !src->pst_Base || !src->pst_Base->pst_AddMatrix || !src->pst_Matrices) return;
    const BoneAnchor a = Anchor<BoneAnchor>(p);
    const OBJ_tdst_AttachedMatrices* am = src->pst_Base->pst_AddMatrix;
    // A bone byte beyond the skeleton leaves the particle where it is.
    if (a.uc_Bone >= am->ul_Count || !am->p_Entries) return;
    // The cast below reads the entries as one contiguous array of matrices, so objects with this
    // flag are left out.
    if (src->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) return;
    const auto* bones = static_cast<const MATH_tdst_Matrix*>(am->p_Entries);
    const MATH_tdst_Vector local{a.aw_Local[0] / 32767.0f, a.aw_Local[1] / 32767.0f, a.aw_Local[2] / 32767.0f};
    MATH_tdst_Vector on_bone;
    // The anchor goes through the bone matrix first and then the object's own matrix. A new
    // particle therefore stays where it was born only if the matrix given to PART_SetEmitterMatrix
    // combines both in the same way.
    MATH_TransformVertex(&on_bone, &bones[a.uc_Bone], &local);
    MATH_TransformVertex(&p.st_Pos, &src->pst_Matrices[0], &on_bone);
}

// Blends the three corners of the anchor's triangle by their weights, adds the offset along the
// normal and carries the sum to the world. The position is written only at the end, so an early
// return leaves the particle in place.
void PlaceOnSurface(const ParticleGenerator* g, Particle& p, MATH_tdst_Vector* normal_offset) {
    const MeshRecord* m = SourceMesh(g);
    if (!m || !m->dst_Point || m->l_NbPoints <= 0 || m->l_NbElements < 1 || !m->dst_Element[0].dst_Triangle) return;
    SurfaceAnchor a = Anchor<SurfaceAnchor>(p);
    const MeshElement& e = m->dst_Element[0];
    // The source mesh is looked up again on every call and may have fewer triangles than when the
    // anchor was made, so an index out of range falls back to the first triangle.
    if (a.ul_Triangle >= static_cast<uint32_t>(std::max(e.l_NbTriangles, 0))) a.ul_Triangle = 0;
    if (e.l_NbTriangles <= 0) return;
    const MeshTriangle& t = e.dst_Triangle[a.ul_Triangle];
    MATH_tdst_Vector pos{0, 0, 0}, normal{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const uint16_t i = t.auw_Index[k];
        if (i >= m->l_NbPoints) return;
        pos = Add(pos, Mul(m->dst_Point[i], a.auc_Weight[k] / 255.0f));
        if (m->dst_PointNormal) normal = Add(normal, Mul(m->dst_PointNormal[i], a.auc_Weight[k] / 255.0f));
    }
    MATH_tdst_Vector offset{0, 0, 0};
    // The offset is a fixed distance along the blended normal, not a speed: it is computed afresh
    // from the anchor and does not grow from call to call.
    if ((g->ul_Flags & PART_C_SurfaceNormals) && m->dst_PointNormal) offset = Mul(normal, a.f_Speed);
    pos = Add(pos, offset);
    // Handed out before the object's matrix is applied, so it is in mesh space.
    if (normal_offset) *normal_offset = offset;
    if (g->pst_SourceObject->pst_Matrices) MATH_TransformVertex(&p.st_Pos, &g->pst_SourceObject->pst_Matrices[0], &pos);
    else p.st_Pos = pos;
}

// Fills the next free slot of one system. The caller must have allocated the particle block and
// checked that a slot is free, as EmitSystem does; neither is tested here. The order matters: the
// state word is replaced first, the position comes next, and the anchor or speed is derived from
// that position.
void EmitOne(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleSystem& s, const MATH_tdst_Matrix& frame) {
    const float* P = g->af_Param;
    Particle& p = s.dst_Particle[s.uw_NbParticles];
    const uint32_t index = s.uw_NbParticles++;
    ChoosePhase(g, p, 0);
    p.f_Width = Random(P[8], P[9]);
    // A square particle reuses the width, so no second random value is drawn.
    p.f_Height = (g->ul_Flags & PART_C_Square) ? p.f_Width : Random(P[10], P[11]);
    const MATH_tdst_Vector T = frame.T, I = AxisI(frame), J = AxisJ(frame), K = AxisK(frame);
    // Stays -1 unless shape 6 picks a mesh point; velocity mode 4 needs that point to find its
    // normal.
    int32_t chosen_point = -1;
    const MeshRecord* mesh = nullptr;
    switch (g->uc_EmitShape) {
        case 0: p.st_Pos = T; break;
        case 1: {
            const float r1 = Rand01(), r2 = Rand01();
            p.st_Pos = Add(T, Add(Mul(I, (2 * r1 - 1) * P[1]), Mul(K, (2 * r2 - 1) * P[2])));
            break;
        }
        case 2:
        case 3:
        case 8:
        case 9: {
            const bool ring = g->uc_EmitShape >= 8;
            const float a = Rand01() * 4.0f * kPi;
            // Shapes 2 and 3 draw the radius, which fills the disc and is denser near the middle;
            // shapes 8 and 9 keep the full radius and so emit from the rim.
            const float s2 = ring ? P[1] : Rand01() * P[1];
            p.st_Pos = Add(T, Add(Mul(I, MATH_fFastCos(a) * s2), Mul(K, MATH_fFastSin(a) * s2)));
            // Shapes 3 and 9 stretch the disc or ring into a cylinder, up to P[2] long against J.
            if (g->uc_EmitShape == 3 || g->uc_EmitShape == 9) p.st_Pos = Sub(p.st_Pos, Mul(J, Rand01() * P[2]));
            break;
        }
        case 4:
        case 10: {
            const float a = Rand01() * 2.0f * kPi;
            // The elevation runs from -90 to 90 degrees for the full ball of shape 4 and from 0 to
            // 90 for shape 10, which stays on the K side.
            const float b = g->uc_EmitShape == 4 ? Rand01() * kPi - kPi / 2.0f : Rand01() * kPi / 2.0f;
            const float r = Rand01() * P[1];
            const float cb = MATH_fFastCos(b);
            p.st_Pos = Add(T, Add(Add(Mul(I, MATH_fFastCos(a) * cb * r), Mul(J, MATH_fFastSin(a) * cb * r)),
                                  Mul(K, MATH_fFastSin(b) * r)));
            break;
        }
        case 5: {
            // A box: the rectangle of shape 1 with a depth of up to P[3], which extends only
            // against J.
            const float r1 = Rand01(), r2 = Rand01(), r3 = Rand01();
            p.st_Pos = Add(T, Sub(Add(Mul(I, (2 * r1 - 1) * P[1]), Mul(K, (2 * r2 - 1) * P[2])), Mul(J, r3 * P[3])));
            break;
        }
        case 6: {
            mesh = SourceMesh(g);
            if (!mesh) break;
            if (g->ul_Flags & PART_C_Surface) {
                const MeshElement* e = mesh->l_NbElements > 0 ? &mesh->dst_Element[0] : nullptr;
                if (!e || e->l_NbTriangles <= 0) break;
                SurfaceAnchor a{};
                a.ul_Triangle = static_cast<uint32_t>(RandomIndex(e->l_NbTriangles));
                // Three draws divided by their sum give weights that place the point inside the
                // triangle. If all three are zero each corner gets 85, a third of 255.
                const float w[3] = {Rand01(), Rand01(), Rand01()};
                const float sum = w[0] + w[1] + w[2];
                for (int k = 0; k < 3; ++k) a.auc_Weight[k] = static_cast<uint8_t>(sum > 0 ? w[k] / sum * 255.0f : 85);
                // Drawn from the same range that gives other particles their initial speed, but
                // PlaceOnSurface uses it as the distance along the normal.
                a.f_Speed = Random(P[4], P[5]);
                SetAnchor(p, a);
                p.ul_State |= PART_C_OnSurface;
            } else if (mesh->l_NbPoints > 0 && mesh->dst_Point) {
                chosen_point = RandomIndex(mesh->l_NbPoints);
                const OBJ_tdst_GameObject* src = g->pst_SourceObject;
                if (src->pst_Matrices) MATH_TransformVertex(&p.st_Pos, &src->pst_Matrices[0], &mesh->dst_Point[chosen_point]);
                else p.st_Pos = mesh->dst_Point[chosen_point];
            }
            break;
        }
        default: break;  // no position: the slot keeps what it held
    }
    // P[0] moves the start point against J, which is also the direction that velocity modes 0 to 2
    // are built around.
    p.st_Pos = Sub(p.st_Pos, Mul(J, P[0]));
    // Stores where the particle sits relative to the bone, using the matrix and bone set by
    // PART_SetEmitterMatrix. This comes after the shift by P[0], so the shift is part of the
    // anchor.
    if (g->ul_Flags & PART_C_Attached) {
        MATH_tdst_Matrix inverse;
        MATH_InvertMatrix(&inverse, &g_emitter_matrix);
        MATH_tdst_Vector local;
        MATH_TransformVertex(&local, &inverse, &p.st_Pos);
        BoneAnchor a{{Pack16(local.x), Pack16(local.y), Pack16(local.z)}, static_cast<uint8_t>(g_emitter_bone)};
        // The bone anchor is shorter than the vector it is laid over, so the rest is cleared
        // first.
        p.st_Speed = {0, 0, 0};
        SetAnchor(p, a);
        p.ul_State |= PART_C_OnBone;
    }
    // Anchored particles skip this because their speed field holds the anchor, which a velocity
    // would overwrite.
    if (!(g->ul_Flags & (PART_C_Attached | PART_C_Surface))) {
        const float s2 = Random(P[4], P[5]);
        const MATH_tdst_Vector down = Mul(J, -1.0f);
        switch (g->uc_VelocityMode) {
            case 0: p.st_Speed = Mul(down, s2); break;
            case 1: {
                // A fan in the plane of J and I, up to P[6] either side of straight ahead. With
                // unit axes the sine and cosine keep the length at s2.
                const float a = Random(-P[6], P[6]);
                p.st_Speed = Add(Mul(down, MATH_fFastCos(a) * s2), Mul(I, MATH_fFastSin(a) * s2));
                break;
            }
            case 2: {
                const float a = Random(-P[6], P[6]), b = Random(-P[6], P[7]);
                const float cb = MATH_fFastCos(b);
                // The angle b tilts towards K, and its cosine shrinks the other two parts so that
                // the total length stays s2 for unit axes.
                p.st_Speed = Mul(Add(Add(Mul(down, MATH_fFastCos(a) * cb), Mul(I, MATH_fFastSin(a) * cb)),
                                     Mul(K, MATH_fFastSin(b))),
                                 s2);
                break;
            }
            case 3: {
                const MATH_tdst_Vector d = Sub(p.st_Pos, T);
                const float len = std::sqrt(Dot(d, d));
                // Straight away from the emitter's origin. A particle exactly on it has no
                // direction, so it gets zero speed rather than a division by zero.
                p.st_Speed = len > 0.0f ? Mul(d, s2 / len) : MATH_tdst_Vector{0, 0, 0};
                break;
            }
            case 4:
                if (mesh && mesh->dst_PointNormal && chosen_point >= 0) {
                    p.st_Speed = Mul(mesh->dst_PointNormal[chosen_point], s2);
                    // The scatter is drawn for each axis and added after scaling, so it does not
                    // depend on s2.
                    p.st_Speed.x += Random(P[6], P[7]);
                    p.st_Speed.y += Random(P[6], P[7]);
                    p.st_Speed.z += Random(P[6], P[7]);
                }
                break;
            default: break;
        }
    }
    p.ul_Angle = 0;
    // Each particle owns two extra words: number 3 uses entries 6 and 7. They are cleared so that
    // a reused slot does not inherit an old rotation.
    if (s.dul_Extra) s.dul_Extra[2 * index] = s.dul_Extra[2 * index + 1] = 0;
    if (g->ul_Flags & PART_C_Spin) {
        p.ul_Angle = AngleWord(P[27], P[28], P[29], P[30]);
        if ((g->ul_Flags & PART_C_Objects) && s.dul_Extra) {
            const float* r = g->af_Rotation2;
            s.dul_Extra[2 * index] = AngleWord(r[0], r[1], r[2], r[3]);
            s.dul_Extra[2 * index + 1] = AngleWord(r[4], r[5], r[6], r[7]);
        }
    }
    (void)o;
}

// Works out how many particles one system gets, then fills them in. The count comes from the rate
// or from the forced value, is cut to the free slots and then to the budget, and only then is
// memory requested.
void EmitSystem(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleInstance* inst, ParticleSystem& s, float time,
                int32_t forced) {
    if (s.h_Follow) {
        void* address = nullptr;
        LOA_GetHandleAddress(s.h_Follow, &address);
        // When the handle does not resolve to an object with matrices, the system keeps its last
        // matrix.
        if (auto* f = static_cast<OBJ_tdst_GameObject*>(address); f && f->pst_Matrices)
            MATH_MulMatrixMatrix(&s.st_Matrix, &s.st_LocalMatrix, &f->pst_Matrices[0]);
    }
    int32_t n = 0;
    if (g->f_EmitRate != 0.0f) {
        // The accumulator holds seconds not yet turned into particles. At 50 per second, 0.03
        // seconds make 1.5, so one particle is emitted, 0.02 is taken off and 0.01 stays for the
        // next call.
        s.f_EmitAccumulator += time;
        n = static_cast<int32_t>(s.f_EmitAccumulator * g->f_EmitRate);
        s.f_EmitAccumulator -= static_cast<float>(n) / g->f_EmitRate;
    }
    if (forced) n = forced;
    // With room for 100 and 95 alive, at most 5 are emitted. The surplus is dropped, not
    // postponed, since the accumulator has already been charged.
    n = std::min<int32_t>(n, static_cast<int32_t>(inst->ul_NbParticles) - s.uw_NbParticles);
    // Only emission by rate uses up the budget; forced emission is not charged.
    if ((g->ul_Flags & PART_C_Limited) && !forced && n > 0) {
        n = std::min<int32_t>(n, static_cast<int32_t>(s.l_EmitBudget));
        s.l_EmitBudget -= static_cast<uint32_t>(n);
    }
    if (n <= 0) return;
    if (o) o->uc_ExtraFlags &= static_cast<uint8_t>(~PART_C_IdleBit);
    // A copy, because the interpolation below moves its origin and must not move the emitter
    // itself.
    MATH_tdst_Matrix frame = *EmitterFrame(o, s);
    if (!PART_AllocSystemParticles(g, inst, &s)) return;
    MATH_tdst_Vector step{0, 0, 0};
    if (g->ul_Flags & PART_C_Interpolate) {
        const MATH_tdst_Vector current = frame.T;
        if (s.uc_PrevValid & 1) {
            // Spreads the particles along the path since the last emission, so that a fast emitter
            // leaves no clumps. From x = 0 to x = 10 with five particles the step is 2 and they
            // appear at 2, 4, 6, 8 and 10. The first emission has no earlier position and uses a
            // step of zero.
            step = Mul(Sub(current, s.st_PrevEmitter), 1.0f / static_cast<float>(n));
            frame.T = s.st_PrevEmitter;
        } else {
            s.uc_PrevValid |= 1;
        }
        s.st_PrevEmitter = current;
    }
    for (int32_t i = 0; i < n; ++i) {
        frame.T = Add(frame.T, step);
        EmitOne(o, g, s, frame);
    }
}

// Emits from the first system of another emitter at a given point, for the particles that
// StepSystem finds at the end of a phase. The emitter's axes are kept and only the origin is
// replaced. A count of zero does not force anything: the emitter's own rate over dt then decides.
void Fire(OBJ_tdst_GameObject* emitter, uint32_t count, const MATH_tdst_Vector& at, float dt) {
    ParticleGenerator* g = PART_GetGenerator(emitter);
    ParticleInstance* inst = PART_GetInstance(emitter);
    if (!g || !inst || !inst->dst_System || !inst->ul_NbSystems || !emitter->pst_Matrices) return;
    ParticleSystem& s = inst->dst_System[0];
    s.st_Matrix = emitter->pst_Matrices[0];
    s.st_Matrix.T = at;
    s.st_Matrix.ul_Type |= 2;
    EmitSystem(emitter, g, inst, s, dt, static_cast<int32_t>(count));
}

// A particle that touched the floor or the ceiling with its kill flag.
void Kill(Particle& p) {
    // Replaces the whole state, so no other bit survives. With no time left, StepSystem removes
    // the particle at its next whole step and fires the end emitters, but not the death emitter,
    // which belongs to the end of life.
    p.ul_State = PART_C_PhaseDeath;
    p.f_Remaining = 0.0f;
}

void MoveBallistic(OBJ_tdst_GameObject* o, const ParticleGenerator* g, Particle& p, int32_t k) {
    const float* P = g->af_Param;
    // P[19] to P[21] are accelerations per second squared, so this is the change in speed for one
    // step of 1/60 second. An acceleration of -10 gives -0.1667 a step.
    const MATH_tdst_Vector a{P[19] / 60.0f, P[20] / 60.0f, P[21] / 60.0f};
    const bool half = (g->ul_Flags & PART_C_HalfHeight) != 0;
    for (int32_t i = 0; i < k; ++i) {
        // The acceleration term is half of a times t squared: a is already divided by 60, and a
        // further 1/120 makes 1/7200, half of 1/60 squared.
        p.st_Pos = Add(p.st_Pos, Add(Mul(a, 1.0f / 120.0f), Mul(p.st_Speed, 1.0f / 60.0f)));
        bool contact = false;
        if ((g->ul_Flags & PART_C_Floor) && p.st_Pos.z - p.f_Height < P[23]) {
            contact = true;
            p.st_Pos.z = P[23] + (half ? p.f_Height : 0.0f);
            if (g->ul_Flags & PART_C_FloorKills) {
                Kill(p);
                ++g_floor_kills;
                // The counter was raised just before, so the first sound comes with the tenth
                // kill. An index of 0xFFFFFFFF means that no sound is set.
                if (g_floor_kills % 10 == 0 && RUXA_IsSoundOn() && g->ul_FloorSound != 0xFFFFFFFFu)
                    RUXA_UpdateEmitterSlot(RUXA_GetEmitterSlots(), g->ul_FloorSound, o, &p.st_Pos.x);
                return;
            }
            // P[24] is the share of speed kept in a bounce: at 0.5, a fall of -4 becomes a rise of
            // 2.
            p.st_Speed.z = -P[24] * p.st_Speed.z;
        } else if ((g->ul_Flags & PART_C_Ceiling) && p.st_Pos.z + p.f_Height > P[25]) {
            contact = true;
            p.st_Pos.z = P[25] - (half ? p.f_Height : 0.0f);
            if (g->ul_Flags & PART_C_CeilingKills) {
                Kill(p);
                return;
            }
            p.st_Speed.z = -P[26] * p.st_Speed.z;
        }
        // Acceleration is left out of a step that touched something, so the speed after a bounce
        // is exactly the reflected one.
        if (!contact) p.st_Speed = Add(p.st_Speed, a);
        // Applied once per step, so the effect compounds: a factor of 0.9 leaves 0.81 after two
        // steps.
        if (g->ul_Flags & PART_C_Drag) p.st_Speed = Mul(p.st_Speed, P[22]);
    }
}

void MoveByMode(OBJ_tdst_GameObject* o, const ParticleGenerator* g, Particle& p, float dt) {
    const float* M = g->af_MotionParam;
    const MATH_tdst_Vector centre = g->pst_CentreObject && g->pst_CentreObject->pst_Matrices
                                        ? g->pst_CentreObject->pst_Matrices[0].T
                                        : g->st_WorkMatrix.T;
    switch (g->uc_MotionMode) {
        // Mode 1 is an inward spiral about the work matrix. The speed field holds its state, not a
        // velocity: x is the radius per radian, y the remaining angle and z the height, as
        // PART_DetachParticles sets them up. The radius is angle times x, so a particle that
        // starts at radius 2 with an angle of 4 pi is at radius 1 once the angle has halved.
        case 1: {
            if (p.st_Speed.y <= 0.0f) break;
            const MATH_tdst_Vector d = Sub(p.st_Pos, centre);
            const float d2 = Dot(d, d);
            // The angle falls faster close to the centre, as the rate goes with one over the
            // squared distance. At the centre itself the rate is zero, which avoids the division.
            float a = p.st_Speed.y - (d2 > 0.0f ? 0.5f / d2 : 0.0f) * dt * M[0] * 4.0f * kPi;
            p.st_Speed.y = a;
            const float b = std::max(a, 0.0f);
            const float step = dt * M[1];
            // The height eases towards zero at M[1] per second, and the clamp stops it from
            // crossing to the other side.
            if (p.st_Speed.z > 0.0f) p.st_Speed.z = std::max(0.0f, p.st_Speed.z - step);
            else if (p.st_Speed.z < 0.0f) p.st_Speed.z = std::min(0.0f, p.st_Speed.z + step);
            const MATH_tdst_Vector local{MATH_fFastCos(b) * b * p.st_Speed.x, MATH_fFastSin(b) * b * p.st_Speed.x,
                                         p.st_Speed.z};
            MATH_TransformVertex(&p.st_Pos, &g->st_WorkMatrix, &local);
            if (a < kPi / 8.0f) p.ul_State |= 2u;
            break;
        }
        case 2: {
            if (!g->pst_CentreObject || !g->pst_CentreObject->pst_Matrices) break;
            const MATH_tdst_Vector d = Sub(centre, p.st_Pos);
            // The limit is a squared distance, so it means about 0.32 units. It is tested on the
            // position before this move.
            if (Dot(d, d) < 0.1f) p.ul_State |= 2u;
            const MATH_tdst_Vector A = AxisK(g->pst_CentreObject->pst_Matrices[0]);
            // M[1] is the share of the gap closed in one call, so 0.1 covers a tenth of it. M[0]
            // adds a further pull along the centre object's K axis only.
            p.st_Pos = Add(p.st_Pos, Add(Mul(A, Dot(d, A) * M[0]), Mul(d, M[1])));
            break;
        }
        case 3: {
            if (!o || !o->pst_Matrices || g->f_AttractorScale == 0.0f) break;
            const MATH_tdst_Vector T = o->pst_Matrices[0].T;
            if ((p.ul_State & PART_C_Sink) == PART_C_Sink) {
                const MATH_tdst_Vector sink = Add(T, g->st_AttractorSink);
                // Each call closes five percent of the remaining distance: 10 units become 9.5, so
                // the particle glides in without overshooting.
                p.st_Pos = Add(sink, Mul(Sub(p.st_Pos, sink), 0.95f));
                break;
            }
            const uint32_t phase = p.ul_State & PART_C_PhaseMask;
            if (phase != PART_C_PhaseBirth && phase != PART_C_PhaseLife) break;
            // The attractor is computed in its own coordinates, relative to the emitter and
            // divided by the scale; a scale of zero was turned away above.
            const MATH_tdst_Vector q = Mul(Sub(p.st_Pos, T), 1.0f / g->f_AttractorScale);
            const float h = TIM_gf_FrameTime * M[0];
            // One Euler step of the Lorenz equations, with M[1], M[2] and M[3] as sigma, rho and
            // beta. M[0] sets how fast the system runs. All three components read the old q, so
            // none sees another's new value.
            const MATH_tdst_Vector n{q.x + (q.y - q.x) * M[1] * h, q.y + ((M[2] - q.z) * q.x - q.y) * h,
                                     q.z + (q.x * q.y - q.z * M[3]) * h};
            p.st_Pos = Add(Mul(n, g->f_AttractorScale), T);
            const MATH_tdst_Vector to_sink = Sub(n, g->st_AttractorSink);
            // M[4] is compared with a squared distance in attractor coordinates, so a radius of 3
            // is written as 9. Particles inside it change to the sink state and get a new timer
            // from P[14].
            if (Dot(to_sink, to_sink) < M[4]) {
                p.ul_State = (p.ul_State & ~PART_C_PhaseMask) | PART_C_Sink;
                p.f_Remaining = g->af_Param[14];
                p.f_InvDuration = p.f_Remaining > 0.0f ? 1.0f / p.f_Remaining : 0.0f;
            }
            break;
        }
        default: break;
    }
}

// Advances the atlas frame kept in the state word: the tick counter is in bits 16 to 23 and the
// frame in bits 8 to 14. The frame changes on the call that finds the counter at its limit.
void Animate(const ParticleGenerator* g, Particle& p) {
    const uint32_t frames = static_cast<uint8_t>(g->uc_AtlasColumns * g->uc_AtlasRows);
    if (frames < 2) return;
    const uint32_t counter = (p.ul_State >> 16) & 0xFF;
    if (counter < g->uc_AtlasFrameTicks) {
        // Ticks are 120ths of a second, so a frame time of 1/60 adds about two per call.
        const uint32_t next = static_cast<uint32_t>(static_cast<float>(counter) + TIM_gf_FrameTime * 120.0f) & 0xFF;
        p.ul_State = (p.ul_State & ~0xFF0000u) | (next << 16);
        return;
    }
    int32_t f = static_cast<int32_t>((p.ul_State >> 8) & 0x7F);
    bool down = (p.ul_State & PART_C_PingPongDown) != 0;
    if (g->ul_Flags2 & PART_C_AtlasPingPong) {
        // The end frames are shown once per pass: four frames run 0, 1, 2, 3, 2, 1, 0, 1.
        if (down) {
            if (--f < 0) {
                f = 1;
                down = false;
            }
        } else if (++f >= static_cast<int32_t>(frames)) {
            f = static_cast<int32_t>(frames) - 2;
            down = true;
        }
    } else if (g->ul_Flags2 & PART_C_AtlasRandom) {
        f = static_cast<int32_t>(Random(0.0f, static_cast<float>(frames - 1)));
    } else if (++f >= static_cast<int32_t>(frames)) {
        // Without the loop flag the animation stays on its last frame.
        f = (g->ul_Flags2 & PART_C_AtlasLoop) ? 0 : static_cast<int32_t>(frames) - 1;
    }
    // Clearing the counter with the frame starts the next frame's wait from zero.
    p.ul_State &= ~(0xFF0000u | 0x7F00u | PART_C_PingPongDown);
    p.ul_State |= (static_cast<uint32_t>(f) & 0x7F) << 8;
    if (down) p.ul_State |= PART_C_PingPongDown;
}

// Ages and moves the particles of one system by whole steps of about 1/60 second, then releases
// the storage of a system that has finished. Each particle either changes phase or moves in a
// call, not both.
void StepSystem(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleInstance* inst, ParticleSystem& s, float time) {
    if (!s.dst_Particle) return;
    const float* P = g->af_Param;
    const float total = time + s.f_StepAccumulator;
    // Only whole steps are simulated and the rest is carried over: 0.04 seconds give k = 2 and dt
    // = 0.033334, with 0.006666 left. When k is zero no time passes for lifetimes and free
    // movement, but animation, spin and anchored positions are still updated.
    const int32_t k = static_cast<int32_t>(total * 60.0f);
    const float dt = static_cast<float>(k) * kStep;
    s.f_StepAccumulator = total - dt;
    for (uint32_t i = 0; i < s.uw_NbParticles;) {
        Particle& p = s.dst_Particle[i];
        Animate(g, p);
        if (p.f_Remaining < dt) {
            bool removed = false;
            // Several short phases can pass in one call. A particle with 0.005 left of its birth
            // and a dt of 0.0167 moves to life; if life lasts 2 seconds it starts with the full 2,
            // since the overrun is not taken off.
            while (p.f_Remaining < dt) {
                const uint32_t phase = p.ul_State & PART_C_PhaseMask;
                if (phase == PART_C_PhaseBirth) {
                    SetPhase(p, PART_C_PhaseLife, Random(P[12], P[13]));
                } else if (phase == PART_C_PhaseLife) {
                    if (g->pst_DeathEmitter) Fire(g->pst_DeathEmitter, g->uw_DeathEmitCount, p.st_Pos, dt);
                    SetPhase(p, PART_C_PhaseDeath, Random(P[14], P[15]));
                } else {
                    // Saved first because p refers to slot i, which the next statement overwrites.
                    const MATH_tdst_Vector at = p.st_Pos;
                    // The slot takes the last particle before the emitters
                    // run: they may append to this very system.
                    s.dst_Particle[i] = s.dst_Particle[s.uw_NbParticles - 1];
                    if (s.dul_Extra) {
                        s.dul_Extra[2 * i] = s.dul_Extra[2 * (s.uw_NbParticles - 1)];
                        s.dul_Extra[2 * i + 1] = s.dul_Extra[2 * (s.uw_NbParticles - 1) + 1];
                    }
                    // Lowered before the emitters run, so that new particles are counted and
                    // appended from the right place.
                    --s.uw_NbParticles;
                    // An object that is its own end emitter does not fire again once its emission
                    // is turned off, which lets its system run empty.
                    if (g->pst_EndEmitter && !(g->pst_EndEmitter == o && (g->ul_Flags & PART_C_NoEmission)))
                        Fire(g->pst_EndEmitter, g->uw_EndEmitCount, at, dt);
                    if (g->pst_EndEmitter2) Fire(g->pst_EndEmitter2, g->uw_EndEmitCount2, at, dt);
                    removed = true;
                    break;
                }
            }
            // After a removal the index stays, because slot i now holds a particle that has not
            // been stepped yet.
            if (!removed) ++i;
            continue;
        }
        p.f_Remaining -= dt;
        // Static particles age but do not spin or move. PART_Emit depends on this, as it keeps an
        // orientation in their speed and angle fields.
        const bool is_static = (p.ul_State & PART_C_Static) != 0;
        if (is_static) {
            ++i;
            continue;
        }
        if (g->ul_Flags & PART_C_Spin) {
            p.ul_Angle = Spin(p.ul_Angle);
            if ((g->ul_Flags & PART_C_Objects) && s.dul_Extra) {
                s.dul_Extra[2 * i] = Spin(s.dul_Extra[2 * i]);
                s.dul_Extra[2 * i + 1] = Spin(s.dul_Extra[2 * i + 1]);
            }
        }
        // Anchors are tested first because their speed field holds no velocity for the movement
        // code to use.
        if (p.ul_State & PART_C_OnBone) PlaceOnBone(g, p);
        else if (p.ul_State & PART_C_OnSurface) PlaceOnSurface(g, p, nullptr);
        else if (!(g->ul_Flags & PART_C_Motion)) MoveBallistic(o, g, p, k);
        else if (k > 0) MoveByMode(o, g, p, dt);
        ++i;
    }
    // An empty system with no budget left can receive nothing more by rate, so its block is
    // returned and the followed object's handle released. Both pointers are cleared to mark them
    // as given up.
    if (s.uw_NbParticles == 0 && s.l_EmitBudget == 0) {
        PART_FreeBlocks(s.dst_Particle, inst->ul_NbParticles);
        s.dst_Particle = nullptr;
        if (s.h_Follow) LOA_ReleaseHandle(s.h_Follow);
        s.h_Follow = nullptr;
        if ((g->ul_Flags2 & PART_C_OffWhenDone) && inst->l_MaxSystems == 1) {
            g->ul_Flags &= ~PART_C_Active;
            // Refilled so that the generator can emit again when it is next made active.
            s.l_EmitBudget = inst->ul_NbParticles;
        }
    }
    // This shutdown ignores the remaining budget and works once per request, as it clears its own
    // flag.
    if (s.uw_NbParticles == 0 && (g->ul_Flags2 & PART_C_OffWhenEmpty) && inst->l_MaxSystems == 1) {
        PART_FreeBlocks(s.dst_Particle, inst->ul_NbParticles);
        s.dst_Particle = nullptr;
        if (s.h_Follow) LOA_ReleaseHandle(s.h_Follow);
        s.h_Follow = nullptr;
        g->ul_Flags &= ~PART_C_Active;
        g->ul_Flags2 &= ~PART_C_OffWhenEmpty;
        s.l_EmitBudget = inst->ul_NbParticles;
    }
}

// Only ever sets the idle bit; EmitSystem and PART_Emit clear it. An inactive generator is idle at
// once. An active one is idle only if it is limited or has emission turned off, all its systems
// are empty and, when limited, their budgets are spent.
void UpdateIdle(OBJ_tdst_GameObject* o, const ParticleGenerator* g, const ParticleInstance* inst) {
    if (!o) return;
    bool idle = !(g->ul_Flags & PART_C_Active);
    if (!idle && (g->ul_Flags & (PART_C_Limited | PART_C_NoEmission))) {
        idle = true;
        for (uint32_t i = 0; i < inst->ul_NbSystems; ++i) {
            const ParticleSystem& s = inst->dst_System[i];
            if (s.uw_NbParticles || ((g->ul_Flags & PART_C_Limited) && s.l_EmitBudget)) idle = false;
        }
    }
    if (idle) o->uc_ExtraFlags |= PART_C_IdleBit;
}

}  // namespace

// A null matrix stands for identity, so attached particles then store their world position as the
// local one.
void PART_SetEmitterMatrix(const MATH_tdst_Matrix* m, int32_t bone) {
    if (m) g_emitter_matrix = *m;
    else MATH_SetIdentityMatrix(&g_emitter_matrix);
    g_emitter_bone = bone;
}

uint32_t PART_GetFloorKills() { return g_floor_kills; }

void PART_EmitSystems(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleInstance* inst, float time,
                      int32_t forced, bool) {
    if (!g || !inst || !inst->dst_System) return;
    if (g->f_EmitRate == 0.0f && forced == 0) return;
    // The forced count goes to each system, so a value of 5 asks for 5 particles in every one of
    // them.
    for (uint32_t i = 0; i < inst->ul_NbSystems; ++i) EmitSystem(o, g, inst, inst->dst_System[i], time, forced);
}

void PART_Step(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleInstance* inst, float time, bool) {
    if (!g || !inst || !inst->dst_System) return;
    for (uint32_t i = 0; i < inst->ul_NbSystems; ++i) StepSystem(o, g, inst, inst->dst_System[i], time);
    // Runs after all systems have been stepped, so particles removed in this call already count as
    // gone.
    UpdateIdle(o, g, inst);
}

// Places a single particle with a given position and orientation instead of drawing them from the
// generator's shape. Size and lifetime still come from the generator.
void PART_Emit(ParticleGenerator* g, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
               const MATH_tdst_Vector* axis_i, const MATH_tdst_Vector* axis_j, const MATH_tdst_Vector* axis_k,
               uint32_t flags) {
    ParticleInstance* inst = PART_GetInstance(o);
    if (!g || !inst || !inst->dst_System || !inst->ul_NbSystems || !position || !axis_i || !axis_j || !axis_k) return;
    ParticleSystem& s = inst->dst_System[0];
    // This path never fills the last slot.
    if (static_cast<uint32_t>(s.uw_NbParticles) + 1 >= inst->ul_NbParticles) return;
    if (!PART_AllocSystemParticles(g, inst, &s)) return;
    const float* P = g->af_Param;
    Particle& p = s.dst_Particle[s.uw_NbParticles++];
    ChoosePhase(g, p, 0);
    // Added after ChoosePhase, which would otherwise wipe them.
    p.ul_State |= flags | PART_C_Static;
    p.f_Width = Random(P[8], P[9]);
    p.f_Height = (g->ul_Flags & PART_C_Square) ? p.f_Width : Random(P[10], P[11]);
    p.st_Pos = *position;
    MATH_tdst_Matrix m;
    const MATH_tdst_Vector zero{0, 0, 0}, one{1, 1, 1};
    MATH_MakeMatrix(&m, axis_i, axis_j, axis_k, &zero, &one, 0.0f, 4);
    MATH_tdst_Quaternion q;
    MATH_MatrixToQuaternion(&q, &m);
    // The orientation is kept as a quaternion, with x, y and z in the speed and the raw bits of w
    // in the angle word. Code that reads w must copy the bits back, not convert the integer.
    p.st_Speed = {q.x, q.y, q.z};
    std::memcpy(&p.ul_Angle, &q.w, 4);
    o->uc_ExtraFlags &= static_cast<uint8_t>(~PART_C_IdleBit);
}

// Replaces each particle's speed with one along the line to the centre; the old speed is not added
// in. The size is strength * (1 - falloff / r), inward beyond the falloff distance and outward
// within it. With strength 10 and falloff 2, a particle at distance 4 gets 5 inward and one at
// distance 1 gets 10 outward.
void PART_ApplyForceField(ParticleInstance* inst, const MATH_tdst_Vector* centre, float strength, float falloff,
                          float randomness) {
    if (!inst || !inst->dst_System || !centre) return;
    for (uint32_t i = 0; i < inst->ul_NbSystems; ++i) {
        ParticleSystem& s = inst->dst_System[i];
        for (uint32_t k = 0; k < s.uw_NbParticles && s.dst_Particle; ++k) {
            Particle& p = s.dst_Particle[k];
            const MATH_tdst_Vector d = Sub(p.st_Pos, *centre);
            const float r = std::sqrt(Dot(d, d));
            // A particle at the centre has no direction to be pushed in.
            p.st_Speed = r > 0.0f ? Mul(d, -(strength / r) * (1.0f - falloff / r)) : MATH_tdst_Vector{0, 0, 0};
            if (randomness != 0.0f) {
                p.st_Speed.x += Random(-randomness, randomness);
                p.st_Speed.y += Random(-randomness, randomness);
                p.st_Speed.z += Random(-randomness, randomness);
            }
        }
    }
}

// Turns anchored particles into free ones and, in motion mode 1, prepares the spiral state for
// every particle. The position has to be computed while the anchor is still in the speed field;
// only then are the bit cleared and the field reused.
void PART_DetachParticles(ParticleGenerator* g, ParticleInstance* inst, bool) {
    if (!g || !inst || !inst->dst_System) return;
    MATH_tdst_Matrix inverse;
    MATH_InvertMatrix(&inverse, &g->st_WorkMatrix);
    for (uint32_t i = 0; i < inst->ul_NbSystems; ++i) {
        ParticleSystem& s = inst->dst_System[i];
        for (uint32_t k = 0; k < s.uw_NbParticles && s.dst_Particle; ++k) {
            Particle& p = s.dst_Particle[k];
            if (p.ul_State & PART_C_OnBone) {
                PlaceOnBone(g, p);
                p.ul_State &= ~PART_C_OnBone;
                p.st_Speed = {0, 0, 0};
            } else if (p.ul_State & PART_C_OnSurface) {
                MATH_tdst_Vector offset{0, 0, 0};
                PlaceOnSurface(g, p, &offset);
                p.ul_State &= ~PART_C_OnSurface;
                p.st_Speed = (g->ul_Flags & PART_C_SurfaceNormals) ? Mul(offset, -1.0f) : MATH_tdst_Vector{0, 0, 0};
            }
            if (g->uc_MotionMode == 1) {
                MATH_tdst_Vector q;
                MATH_TransformVertex(&q, &inverse, &p.st_Pos);
                float a = std::atan2(q.y, q.x);
                if (q.x < 0.0f) a += kPi;
                // Two extra turns keep the angle at 3.5 pi or more, so the division below cannot
                // meet zero and the spiral has some turns to unwind.
                a += 4.0f * kPi;
                const float radius = std::sqrt(q.x * q.x + q.y * q.y);
                // The layout MoveByMode expects: radius 2 at an angle of 4 pi stores 0.159, and
                // multiplying the two gives the radius back.
                p.st_Speed = {radius / a, a, q.z};
            }
        }
    }
}

void PART_Update(GraphicObject* go, ParticleInstance* inst, int32_t use_display_points) {
    // The type check is what makes the cast below valid.
    if (!go || GOBJ_GetTypeNumber(go) != GOBJ_C_Type_Particles) return;
    PART_DetachParticles(reinterpret_cast<ParticleGenerator*>(go), inst, use_display_points != 0);
}
