/*
 * Runs a fixed pool of particles that are drawn as camera-facing squares through the shared
 * temporary mesh. Rendering drives the whole cycle: it wakes dead slots whose emission time has
 * come, counts the live ones, builds and draws their squares, then moves them in short time steps
 * while the main loop runs. A particle is never removed from the pool, only marked dead, and that
 * mark is what emission, counting, drawing and stepping go by. Script parameters arrive through
 * three setters keyed by index, and the one that sizes the pool also resets the floor.
 */
#include "Libraries/GraphicDK/Sources/GFX/GFXspray.h"

#include <cstring>

#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXquad.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "PCShell/PCtimer.h"

namespace {

// The floor a newly sized pool starts with: far below anything.
constexpr uint32_t kNoFloorBits = 0xD1BA43B7u;
// The spray writes no colours of its own: its squares are opaque white.
constexpr uint32_t kSquareColor = 0xFFFFFFFFu;
// Multiplies the fall speed on floor contact, so -5 becomes +0.5 and the particle hops up weakly.
constexpr float kBounce = -0.1f;
// Applied at each step that touches the floor: three such steps leave an eighth of the emission
// velocity.
constexpr float kFloorDamping = 0.5f;
// The temporary mesh's point indices are 16-bit: four corners a particle.
constexpr int32_t kMaxPool = 0x10000 / 4;

// A raw value of 0 gives lo and 32767 gives hi, so the two bounds may be equal or in either order.
float Random(float lo, float hi) {
    const float r = static_cast<float>(MATH_rand()) / 32767.0f;
    return lo + (hi - lo) * r;
}

}  // namespace

void* GFX_CreateParticleSpray() { return OBJ_New<ParticleSprayEffect>(); }

// Releases the pool but not the record. The null pointer stops the pool loops even though l_Count
// keeps its value.
void GFX_FreeParticleSpray(ParticleSprayEffect* s) {
    OBJ_Free(s->ast_Particles);
    s->ast_Particles = nullptr;
}

void GFX_SetParticleSprayInt(void* data, int32_t index, int32_t value) {
    auto* s = static_cast<ParticleSprayEffect*>(data);
    switch (index) {
    case 22100: {
        // The old pool goes with all its particles, even when the new size is the same.
        OBJ_Free(s->ast_Particles);
        s->ast_Particles = nullptr;
        // A negative size is an empty pool; the squares must stay within 16-bit indices.
        const int32_t n = value < 0 ? 0 : (value > kMaxPool ? kMaxPool : value);
        s->l_Count = n;
        if (n > 0) {
            s->ast_Particles = OBJ_NewArray<SprayParticle>(static_cast<size_t>(n));
            // A 0 here means live, so each new slot must be marked dead before emission can claim
            // it.
            for (int32_t i = 0; i < n; ++i) s->ast_Particles[i].uw_Dead = 1;
        }
        // Sizing the pool overwrites any floor set earlier through index 22004, so a floor has to
        // be set after the size.
        std::memcpy(&s->f_Floor, &kNoFloorBits, sizeof kNoFloorBits);
        break;
    }
    case 22101: s->l_MaterialIndex = value; break;
    case 22102: s->l_Spare = value; break;
    default: break;
    }
}

// The bits are the float's own pattern, copied without conversion. Indices 22000 to 22005 follow
// the order of the table: 22004 gives k = 4, the floor. Others are ignored.
void GFX_SetParticleSprayFloat(void* data, int32_t index, uint32_t bits) {
    auto* s = static_cast<ParticleSprayEffect*>(data);
    float* fields[] = {&s->f_SizeMin, &s->f_SizeMax, &s->f_Gravity, &s->f_Interval, &s->f_Floor, &s->f_Life};
    const int32_t k = index - 22000;
    if (k >= 0 && k < 6) std::memcpy(fields[k], &bits, sizeof bits);
}

// Indices 22200 to 22202 pick origin, lowest and highest velocity. A null value or another index
// changes nothing.
void GFX_SetParticleSprayVector(void* data, int32_t index, const MATH_tdst_Vector* value) {
    auto* s = static_cast<ParticleSprayEffect*>(data);
    MATH_tdst_Vector* fields[] = {&s->st_Origin, &s->st_VelocityMin, &s->st_VelocityMax};
    const int32_t k = index - 22200;
    if (k >= 0 && k < 3 && value) *fields[k] = *value;
}

void GFX_EmitParticleSpray(ParticleSprayEffect* s) {
    s->f_Clock += TIM_gf_FrameTime;
    if (s->f_NextEmit > s->f_Clock) return;
    MATH_tdst_Vector origin = s->st_Origin;
    const EffectRecord* e = GFX_gpst_CurrentEffect;
    // With flag 0x0100 the origin is an offset from the owner's position. Only the translation is
    // added, so the owner's rotation does not turn it.
    if (e && (e->uw_Flags & 0x0100) && e->pst_Owner && e->pst_Owner->pst_Matrices) {
        const MATH_tdst_Vector& t = e->pst_Owner->pst_Matrices[0].T;
        origin = {origin.x + t.x, origin.y + t.y, origin.z + t.z};
    }
    for (int32_t i = 0; i < s->l_Count && s->ast_Particles; ++i) {
        SprayParticle& p = s->ast_Particles[i];
        // Live particles are never recycled early. With no dead slot the due time stays behind the
        // clock, and the backlog is emitted as slots come free.
        if (!p.uw_Dead) continue;
        p.st_Pos = origin;
        p.st_Velocity.x = Random(s->st_VelocityMin.x, s->st_VelocityMax.x);
        p.st_Velocity.y = Random(s->st_VelocityMin.y, s->st_VelocityMax.y);
        p.st_Velocity.z = Random(s->st_VelocityMin.z, s->st_VelocityMax.z);
        p.f_HalfSize = Random(s->f_SizeMin, s->f_SizeMax);
        p.uw_Orientation = 0;
        p.f_Age = 0.0f;
        p.uw_Dead = 0;
        p.f_FallSpeed = 0.0f;
        // Adding the interval to the due time, instead of restarting from the clock, keeps the
        // rate steady when frames are long.
        s->f_NextEmit += s->f_Interval;
        if (s->f_NextEmit > s->f_Clock) break;
    }
}

// Advances the live particles by dt. Gravity gathers in f_FallSpeed, apart from the emission
// velocity, so that floor contact can treat the two differently.
void GFX_StepParticleSpray(ParticleSprayEffect* s, float dt) {
    for (int32_t i = 0; i < s->l_Count && s->ast_Particles; ++i) {
        SprayParticle& p = s->ast_Particles[i];
        if (p.uw_Dead) continue;
        // The age is tested before the move, so a particle that passes its life in one step stays
        // live until the next one.
        if (p.f_Age > s->f_Life) {
            p.uw_Dead = 1;
            continue;
        }
        const MATH_tdst_Vector v = p.st_Velocity;
        // Taken before gravity is added, so a step moves at the speed it began with. With dt 0.02,
        // gravity -10 and v.z 1, the first step rises 0.02 and the second 0.016.
        const float z_speed = v.z + p.f_FallSpeed;
        p.f_FallSpeed += dt * s->f_Gravity;
        p.st_Pos = {p.st_Pos.x + dt * v.x, p.st_Pos.y + dt * v.y, p.st_Pos.z + dt * z_speed};
        if (s->f_Floor >= p.st_Pos.z) {
            p.st_Pos.z = s->f_Floor;
            p.f_FallSpeed *= kBounce;
            p.st_Velocity = {v.x * kFloorDamping, v.y * kFloorDamping, v.z * kFloorDamping};
        }
        p.f_Age += dt;
    }
}

bool GFX_RenderParticleSpray(ParticleSprayEffect* s) {
    GFX_EmitParticleSpray(s);
    // Counted after emission, because this number sizes the mesh and must match the squares
    // written below.
    s->l_Alive = 0;
    for (int32_t i = 0; i < s->l_Count && s->ast_Particles; ++i) s->l_Alive += s->ast_Particles[i].uw_Dead ? 0 : 1;
    if (s->l_Alive == 0) return true;
    DisplayRecord* d = CurrentDisplay;
    const int32_t n = s->l_Alive;
    GFX_InitTempMesh(4 * n, 4, 2 * n, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    uint32_t* colors = GFX_TempColors();
    if (d && m && colors) {
        static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        std::memcpy(m->dst_UV, kUV, sizeof kUV);
        m->dst_Element[0].l_MaterialId = s->l_MaterialIndex;
        // The camera's own axes span each square, so it faces the view. They are scaled by the
        // half size: 0.5 gives a side of 1.
        const MATH_tdst_Vector ax = MATH_GetRowI(&d->st_Camera.st_Matrix);
        const MATH_tdst_Vector ay = MATH_GetRowJ(&d->st_Camera.st_Matrix);
        MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
        int32_t k = 0;
        for (int32_t i = 0; i < s->l_Count; ++i) {
            const SprayParticle& p = s->ast_Particles[i];
            if (p.uw_Dead) continue;
            const float h = p.f_HalfSize;
            const MATH_tdst_Vector i_ = {ax.x * h, ax.y * h, ax.z * h}, j_ = {ay.x * h, ay.y * h, ay.z * h};
            const MATH_tdst_Vector& c = p.st_Pos;
            MATH_tdst_Vector* q = &m->dst_Point[4 * k];
            q[0] = {c.x + i_.x + j_.x, c.y + i_.y + j_.y, c.z + i_.z + j_.z};
            q[1] = {c.x + i_.x - j_.x, c.y + i_.y - j_.y, c.z + i_.z - j_.z};
            q[2] = {c.x - i_.x - j_.x, c.y - i_.y - j_.y, c.z - i_.z - j_.z};
            q[3] = {c.x - i_.x + j_.x, c.y - i_.y + j_.y, c.z - i_.z + j_.z};
            // Every square shares the four UVs.
            GFX_SetTriangle(&tri[2 * k], 4 * k, 4 * k + 1, 4 * k + 2);
            // The two triangles share the diagonal from corner 0 to corner 2.
            GFX_SetTriangle(&tri[2 * k + 1], 4 * k, 4 * k + 2, 4 * k + 3);
            for (int t = 0; t < 2; ++t) {
                // Gives UVs 0, 1, 2 to the first triangle and 0, 2, 3 to the second, matching
                // their corners.
                tri[2 * k + t].auw_UV[0] = 0;
                tri[2 * k + t].auw_UV[1] = static_cast<uint16_t>(t + 1);
                tri[2 * k + t].auw_UV[2] = static_cast<uint16_t>(t + 2);
            }
            for (int c4 = 0; c4 < 4; ++c4) colors[4 * k + c4] = kSquareColor;
            // Counts live particles only, so the squares are packed without gaps while i walks the
            // whole pool.
            ++k;
        }
        const OBJ_tdst_GameObject* owner = GFX_gpst_CurrentEffect ? GFX_gpst_CurrentEffect->pst_Owner : nullptr;
        const uint32_t saved = d->ul_CurrentDrawFlags;
        d->ul_CurrentDrawFlags = (saved & ~(0x20u | 0x100u)) | 0x800u;
        // Without an owner, or at LOD 0, nothing is drawn, but the particles still move below.
        if (owner && owner->uc_LOD != 0) GFX_DrawTempMesh();
        d->ul_CurrentDrawFlags = saved;
    }
    // Moving after drawing shows a new particle once at its exact origin. A frame of 0.05 is cut
    // into 0.02, 0.02 and a rest of 0.01.
    if (ENG_gb_InMainLoop) {
        float left = TIM_gf_FrameTime;
        while (left > GFX_C_SprayStep) {
            GFX_StepParticleSpray(s, GFX_C_SprayStep);
            left -= GFX_C_SprayStep;
        }
        GFX_StepParticleSpray(s, left);
    }
    return true;
}
