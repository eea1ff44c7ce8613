/*
 * Simulates and draws bursts of camera-facing square particles, and builds a flash out of four of
 * them. Parameters arrive through three setters keyed by index; the particle count has to be set
 * before the floor, because it rebuilds the slots and resets the floor. Each frame GFX_RenderBurst
 * emits into dead slots, counts what is visible, fills the temporary mesh and then steps the
 * simulation in short slices. Slots are reused after death, and a burst ends when no particle is
 * live and none is left to emit.
 */
#include "Libraries/GraphicDK/Sources/GFX/GFXburst.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "PCShell/PCtimer.h"

float GFX_gaf_BurstRandom[256] = {};

namespace {

// As a float this is about -1e11, so low that particles at ordinary heights do not meet the floor
// test in GFX_StepBurst.
constexpr uint32_t kNoFloorBits = 0xD1BA43B7u;
constexpr float kBounce = -0.1f;
constexpr float kFloorDamping = 0.5f;
constexpr float kDiagonal = 0.70710677f;
// The temporary mesh's point indices are 16-bit: four corners a particle.
constexpr int32_t kMaxSlots = 0x10000 / 4;

float Random01() { return static_cast<float>(MATH_rand()) / 32767.0f; }
// lo may be the larger one: GFX_CreateFlash passes ranges such as 1 to -1, and the result still
// lies between them.
float Random(float lo, float hi) { return lo + Random01() * (hi - lo); }

MATH_tdst_Vector Lin(const MATH_tdst_Vector& a, float fa, const MATH_tdst_Vector& b, float fb) {
    return {a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb};
}

}  // namespace

void* GFX_CreateBurst() {
    // All bursts share this table, so creating one also changes the ageing of those already
    // running.
    for (float& r : GFX_gaf_BurstRandom) r = Random01();
    return OBJ_New<BurstEffect>();
}

void GFX_FreeBurst(BurstEffect* b) {
    OBJ_Free(b->dst_Particle);
    // l_Count keeps its value, which is why the emit and step loops test the pointer as well.
    b->dst_Particle = nullptr;
}

void GFX_SetBurstFloat(void* data, int32_t index, uint32_t bits) {
    auto* b = static_cast<BurstEffect*>(data);
    const float v = std::bit_cast<float>(bits);
    switch (index) {
    case 13000: b->f_GrowMin = v; break;
    case 13001: b->f_GrowMax = v; break;
    // The parameter is the share of growth lost per step, stored as the factor that remains: 0.1
    // becomes 0.9.
    case 13002: b->f_GrowKeep = 1.0f - v; break;
    case 13003:
        b->f_ColorTime1 = v;
        b->f_InvColorTime1 = 1.0f / v;
        break;
    case 13004:
        b->f_ColorTime2 = v;
        b->f_InvColorTime2 = 1.0f / v;
        break;
    case 13005: b->f_SizeMin = v; break;
    case 13006: b->f_SizeMax = v; break;
    case 13007: b->f_Gravity = v; break;
    case 13008: b->f_EmitInterval = v; break;
    case 13009: b->f_SpeedMin = v; break;
    case 13010: b->f_SpeedMax = v; break;
    case 13011: b->f_Floor = v; break;
    case 13012: b->f_AgeJitter = v; break;
    default: break;
    }
}

void GFX_SetBurstInt(void* data, int32_t index, int32_t value) {
    auto* b = static_cast<BurstEffect*>(data);
    switch (index) {
    case 13100: {
        OBJ_Free(b->dst_Particle);
        b->dst_Particle = nullptr;
        // A negative count has no slots; squares must stay within 16-bit indices.
        const int32_t n = value < 0 ? 0 : (value > kMaxSlots ? kMaxSlots : value);
        b->l_Count = n;
        if (n > 0) {
            b->dst_Particle = OBJ_NewArray<BurstParticle>(static_cast<size_t>(n));
            // Slots start dead because GFX_EmitBurst fills only dead ones.
            for (int32_t i = 0; i < n; ++i) b->dst_Particle[i].w_Dead = 1;
        }
        // Setting the count also removes the floor, so 13011 must come after 13100 to have an
        // effect.
        std::memcpy(&b->f_Floor, &kNoFloorBits, sizeof kNoFloorBits);
        break;
    }
    case 13101: b->l_Material = value; break;
    case 13102: b->l_Spare = value; break;
    case 13103: b->ul_Color1 = static_cast<uint32_t>(value); break;
    case 13104: b->ul_Color2 = static_cast<uint32_t>(value); break;
    case 13105: b->ul_Color3 = static_cast<uint32_t>(value); break;
    case 13106: b->l_ToEmit = value; break;
    default: break;
    }
}

void GFX_SetBurstVector(void* data, int32_t index, const MATH_tdst_Vector* v) {
    auto* b = static_cast<BurstEffect*>(data);
    if (!v) return;
    // Used by the two damping parameters, which give the loss per axis and step; the other cases
    // store the vector as it is.
    const MATH_tdst_Vector keep{1.0f - v->x, 1.0f - v->y, 1.0f - v->z};
    switch (index) {
    case 13200: b->st_Pos = *v; break;
    case 13201: b->st_DirMin = *v; break;
    case 13202: b->st_DirMax = *v; break;
    case 13203: b->st_Keep = keep; break;
    case 13204: b->st_Accel = *v; break;
    case 13205: b->st_Velocity = *v; break;
    case 13206: b->st_VelocityKeep = keep; break;
    default: break;
    }
}

void GFX_EmitBurst(BurstEffect* b) {
    b->f_Clock += TIM_gf_FrameTime;
    if (b->f_NextEmit > b->f_Clock || b->l_ToEmit == 0) return;
    MATH_tdst_Vector origin = b->st_Pos;
    const EffectRecord* e = GFX_gpst_CurrentEffect;
    // With flag 0x0100 st_Pos is an offset from the owner. Only the owner's translation is added,
    // so its rotation does not turn the offset.
    if (e && (e->uw_Flags & 0x0100) && e->pst_Owner && e->pst_Owner->pst_Matrices)
        origin = Lin(origin, 1.0f, e->pst_Owner->pst_Matrices[0].T, 1.0f);
    for (int32_t i = 0; i < b->l_Count && b->dst_Particle; ++i) {
        BurstParticle& p = b->dst_Particle[i];
        if (!p.w_Dead) continue;
        p.st_Pos = origin;
        p.ul_Color = b->ul_Color1;
        p.f_Grow = Random(b->f_GrowMin, b->f_GrowMax);
        MATH_tdst_Vector dir;
        dir.x = Random(b->st_DirMin.x, b->st_DirMax.x);
        dir.y = Random(b->st_DirMin.y, b->st_DirMax.y);
        dir.z = Random(b->st_DirMin.z, b->st_DirMax.z);
        // The emitter's velocity only bends the direction: the sum is normalised and then given a
        // random speed.
        dir = Lin(dir, 1.0f, b->st_Velocity, 1.0f);
        const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        // A zero direction stays zero instead of dividing by its length.
        const float speed = Random(b->f_SpeedMin, b->f_SpeedMax);
        p.st_Velocity = len > 0.0f ? Lin(dir, speed / len, dir, 0.0f) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
        p.uw_Angle = static_cast<uint16_t>(Random01() * 255.0f);
        p.f_Size = Random(b->f_SizeMin, b->f_SizeMax);
        p.f_Age = 0.0f;
        p.w_Dead = 0;
        p.f_Fall = 0.0f;
        b->l_ToEmit -= 1;
        // The due time moves on by one interval per particle instead of jumping to the clock, so a
        // long frame catches up. With interval 0.01, f_NextEmit 0 and clock 0.035, four particles
        // start and the next is due at 0.04. If the dead slots run out, the backlog waits for a
        // later frame.
        b->f_NextEmit += b->f_EmitInterval;
        if (b->f_NextEmit > b->f_Clock || b->l_ToEmit == 0) break;
    }
}

void GFX_StepBurst(BurstEffect* b, float dt) {
    for (int32_t i = 0; i < b->l_Count && b->dst_Particle; ++i) {
        BurstParticle& p = b->dst_Particle[i];
        if (p.w_Dead) continue;
        const float a = p.f_Age;
        // Colour 1 blends into colour 2 during the first time, then into colour 3 during the
        // second. With times 2 and 3, age 3.5 is (3.5 - 2) / 3 = 0.5 of the way through the second
        // blend.
        if (a <= b->f_ColorTime1) {
            p.ul_Color = MATH_BlendColor(b->ul_Color1, b->ul_Color2, a * b->f_InvColorTime1);
        } else if (a > b->f_ColorTime1 + b->f_ColorTime2) {
            // Dead, but it still moves on this step.
            p.w_Dead = 1;
            // Colour 0 on a dead slot is what makes GFX_RenderBurst leave it out.
            p.ul_Color = 0;
        } else {
            p.ul_Color = MATH_BlendColor(b->ul_Color2, b->ul_Color3, (a - b->f_ColorTime1) * b->f_InvColorTime2);
        }
        // st_Accel is added for the move but not accumulated, so it acts as a constant drift.
        // f_Fall is a separate vertical speed built up by gravity, and st_Keep does not damp it.
        p.st_Pos.x += dt * (b->st_Accel.x + p.st_Velocity.x);
        p.st_Pos.y += dt * (b->st_Accel.y + p.st_Velocity.y);
        p.st_Pos.z += dt * (b->st_Accel.z + p.st_Velocity.z + p.f_Fall);
        if (b->f_Floor >= p.st_Pos.z) {
            p.st_Pos.z = b->f_Floor;
            // The fall is reversed and cut to a tenth, so -20 becomes 2, while the rest of the
            // velocity is halved.
            p.f_Fall *= kBounce;
            p.st_Velocity = Lin(p.st_Velocity, kFloorDamping, p.st_Velocity, 0.0f);
        }
        p.f_Size += dt * p.f_Grow;
        // This factor and f_GrowKeep apply once per step and are not scaled by dt, so the damping
        // depends on the number of steps.
        p.st_Velocity = {p.st_Velocity.x * b->st_Keep.x, p.st_Velocity.y * b->st_Keep.y, p.st_Velocity.z * b->st_Keep.z};
        p.f_Fall += dt * b->f_Gravity;
        p.f_Grow *= b->f_GrowKeep;
        // Slots age at different rates: a table value of 0.4 with jitter 0.5 ages a particle 1.2
        // times as fast. The mask keeps the index within the 256 entries.
        p.f_Age += dt * (GFX_gaf_BurstRandom[i & 255] * b->f_AgeJitter + 1.0f);
    }
    b->st_Pos = Lin(b->st_Pos, 1.0f, b->st_Velocity, dt);
    b->st_Velocity = {b->st_Velocity.x * b->st_VelocityKeep.x, b->st_Velocity.y * b->st_VelocityKeep.y,
                      b->st_Velocity.z * b->st_VelocityKeep.z};
}

bool GFX_RenderBurst(BurstEffect* b) {
    GFX_EmitBurst(b);
    b->l_Live = 0;
    for (int32_t i = 0; i < b->l_Count && b->dst_Particle; ++i) {
        const BurstParticle& p = b->dst_Particle[i];
        // Must stay the same test as in the drawing loop, because l_Live sizes the mesh which that
        // loop fills. A live particle of colour 0 still counts.
        b->l_Live += (!p.w_Dead || p.ul_Color) ? 1 : 0;
    }
    if (b->l_Live == 0) return b->l_ToEmit > 0;

    DisplayRecord* d = CurrentDisplay;
    const int32_t n = b->l_Live;
    GFX_InitTempMesh(4 * n, 4, 2 * n, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    uint32_t* colors = GFX_TempColors();
    if (d && m && colors) {
        static constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        std::memcpy(m->dst_UV, kUV, sizeof kUV);
        m->dst_Element[0].l_MaterialId = b->l_Material;
        const MATH_tdst_Vector r = MATH_GetRowI(&d->st_Camera.st_Matrix);
        const MATH_tdst_Vector u = MATH_GetRowJ(&d->st_Camera.st_Matrix);
        // Eight directions 45 degrees apart in the camera's plane; the entry two places on is
        // square to the current one.
        const MATH_tdst_Vector turns[8] = {r,
                                           Lin(r, kDiagonal, u, kDiagonal),
                                           u,
                                           Lin(u, kDiagonal, r, -kDiagonal),
                                           Lin(r, -1.0f, r, 0.0f),
                                           Lin(r, -kDiagonal, u, -kDiagonal),
                                           Lin(u, -1.0f, u, 0.0f),
                                           Lin(r, kDiagonal, u, -kDiagonal)};
        MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
        int32_t q = 0;
        for (int32_t i = 0; i < b->l_Count; ++i) {
            const BurstParticle& p = b->dst_Particle[i];
            if (p.w_Dead && !p.ul_Color) continue;
            // An angle of 100 gives k = 3, or 135 degrees, and puts bb at 225. Both vectors have
            // length f_Size, which is therefore half the square's side.
            const int k = (p.uw_Angle / 32) & 7;
            const MATH_tdst_Vector a = Lin(turns[k], p.f_Size, r, 0.0f);
            const MATH_tdst_Vector bb = Lin(turns[(k + 2) & 7], p.f_Size, r, 0.0f);
            MATH_tdst_Vector* pt = &m->dst_Point[4 * q];
            pt[0] = Lin(Lin(p.st_Pos, 1.0f, a, 1.0f), 1.0f, bb, 1.0f);
            pt[1] = Lin(Lin(p.st_Pos, 1.0f, a, 1.0f), 1.0f, bb, -1.0f);
            pt[2] = Lin(Lin(p.st_Pos, 1.0f, a, -1.0f), 1.0f, bb, -1.0f);
            pt[3] = Lin(Lin(p.st_Pos, 1.0f, a, -1.0f), 1.0f, bb, 1.0f);
            for (int c = 0; c < 4; ++c) colors[4 * q + c] = p.ul_Color;
            const auto n0 = static_cast<uint16_t>(4 * q);
            tri[2 * q] = {{n0, static_cast<uint16_t>(n0 + 1), static_cast<uint16_t>(n0 + 2)}, {0, 1, 2}, 0};
            tri[2 * q + 1] = {{n0, static_cast<uint16_t>(n0 + 2), static_cast<uint16_t>(n0 + 3)}, {0, 2, 3}, 0};
            ++q;
        }
        const OBJ_tdst_GameObject* owner = GFX_gpst_CurrentEffect ? GFX_gpst_CurrentEffect->pst_Owner : nullptr;
        // The flags belong to the display record, so they are changed for this draw only and then
        // restored.
        const uint32_t saved = d->ul_CurrentDrawFlags;
        d->ul_CurrentDrawFlags = (saved & ~(0x20u | 0x100u)) | 0x800u;
        // Without an owner, or with its uc_LOD at 0, nothing is drawn, but the particles still
        // step.
        if (owner && owner->uc_LOD != 0) GFX_DrawTempMesh();
        d->ul_CurrentDrawFlags = saved;
    }
    if (ENG_gb_InMainLoop) {
        // A long frame is split so that per-step damping and bounces act several times. With a
        // step of 0.02, a frame of 0.05 runs as 0.02, 0.02 and 0.01.
        float left = TIM_gf_FrameTime;
        while (left > GFX_C_BurstStep) {
            GFX_StepBurst(b, GFX_C_BurstStep);
            left -= GFX_C_BurstStep;
        }
        GFX_StepBurst(b, left);
    }
    return true;
}

// The table below holds factors: f scales speeds and growth, T times, S sizes, and inv and q
// damping and gravity. With size 10 and duration 2, f is 5, so the first emitter throws particles
// of size 0.4 at speeds from 2.5 to 3. duration must not be 0.
void GFX_CreateFlash(EffectRecord** scene, float size, float duration, const MATH_tdst_Vector* position,
                     OBJ_tdst_GameObject* owner, GraphicObject* material) {
    if (!scene || !position) return;
    const float inv = 1.0f / duration, f = size / duration, q = inv * inv, S = size, T = duration;
    const MATH_tdst_Vector P{position->x, position->y, position->z + 0.1f};
    struct Emitter {
        int32_t count, material;
        uint32_t colors[3];
        // grow_keep, like keep below, holds a loss; the setters turn it into 1 - v.
        float grow[2], grow_keep, times[2], sizes[2], gravity, interval, speed[2];
        bool has_floor;
        float floor;
        bool has_jitter;
        float jitter;
        MATH_tdst_Vector dir_min, dir_max, keep;
    };
    // P lies 0.1 above the given position, so the first emitter's floor is at the position's own
    // height and the second's 0.4 below it.
    const Emitter emitters[4] = {
        {10, 1, {0, 0x00FFFFFF, 0}, {0.8f * f, 0.9f * f}, 0.1f * inv, {0.03f * T, 0.03f * T}, {0.04f * S, 0.04f * S},
         0.15f * q, 0.00005f * T, {0.5f * f, 0.6f * f}, true, P.z - 0.1f, false, 0.0f, {1, 1, 1}, {-1, -1, 0},
         {0.1f * inv, 0.1f * inv, 0.5f * inv}},
        {80, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0}, {0, 0}, 0.1f * inv, {2 * T, 2 * T}, {0.002f * S, 0.005f * S},
         -2.5f * q, 0.001f * T, {0.2f * f, 0.5f * f}, true, P.z - 0.5f, false, 0.0f, {-1, -1, 0}, {1, 1, 2},
         {0.01f * inv, 0.01f * inv, 0.0001f * inv}},
        {30, 1, {0, 0xFF000000, 0}, {0.1f * f, 0.13f * f}, 0.02f * inv, {0.3f * T, 1.4f * T}, {0.05f * S, 0.06f * S},
         0.005f * q, 0.005f * T, {0.3f * f, 0.6f * f}, false, 0.0f, false, 0.0f, {1, 1, 0}, {-1, -1, 0},
         {0.05f * inv, 0.05f * inv, 0.0f}},
        {50, 0, {0x00FFFFFF, 0xFF080808, 0}, {0.15f * f, 0.2f * f}, 0.03f * inv, {1.2f * T, 2.2f * T},
         {0.02f * S, 0.022f * S}, 0.02f * q, 0.004f * T, {0.2f * f, 0.5f * f}, false, 0.0f, true, 2.0f * inv,
         {1, 1, 1.2f}, {-1, -1, 0}, {0.05f * inv, 0.05f * inv, 0.03f * inv}},
    };
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    for (const Emitter& em : emitters) {
        const int32_t id = GFX_CreateInPool2(scene, 13, owner);
        // A failed creation skips this emitter and the remaining ones are still tried.
        if (id < 0) continue;
        GFX_SetTextureFromObject(scene, id, material);
        GFX_SetIntParam(scene, id, 13100, em.count);
        // The same count sets the slots and the number to emit, so an emitter has a slot for each
        // particle it will release.
        GFX_SetIntParam(scene, id, 13106, em.count);
        GFX_SetIntParam(scene, id, 13101, em.material);
        for (int c = 0; c < 3; ++c) GFX_SetIntParam(scene, id, 13103 + c, static_cast<int32_t>(em.colors[c]));
        GFX_SetFloatParam(scene, id, 13000, bits(em.grow[0]));
        GFX_SetFloatParam(scene, id, 13001, bits(em.grow[1]));
        GFX_SetFloatParam(scene, id, 13002, bits(em.grow_keep));
        GFX_SetFloatParam(scene, id, 13003, bits(em.times[0]));
        GFX_SetFloatParam(scene, id, 13004, bits(em.times[1]));
        GFX_SetFloatParam(scene, id, 13005, bits(em.sizes[0]));
        GFX_SetFloatParam(scene, id, 13006, bits(em.sizes[1]));
        GFX_SetFloatParam(scene, id, 13007, bits(em.gravity));
        GFX_SetFloatParam(scene, id, 13008, bits(em.interval));
        GFX_SetFloatParam(scene, id, 13009, bits(em.speed[0]));
        GFX_SetFloatParam(scene, id, 13010, bits(em.speed[1]));
        if (em.has_floor) GFX_SetFloatParam(scene, id, 13011, bits(em.floor));
        if (em.has_jitter) GFX_SetFloatParam(scene, id, 13012, bits(em.jitter));
        GFX_SetRefParam(scene, id, 13201, &em.dir_min);
        GFX_SetRefParam(scene, id, 13202, &em.dir_max);
        GFX_SetRefParam(scene, id, 13203, &em.keep);
        GFX_SetRefParam(scene, id, 13200, &P);
        GFX_SetFlag(scene, id, 0, 1);
        GFX_SetFlag(scene, id, 2, 1);
    }
}
