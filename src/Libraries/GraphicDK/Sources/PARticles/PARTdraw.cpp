// Particle drawing: the render slot steps and emits once per frame, then the
// particles become quads of the effects' temporary mesh (phase colours and
// atlas frames), or copies of an object turned by three angles.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCtimer.h"

namespace {

// Texture coordinates are shared per atlas frame; frames past this draw the last one.
constexpr uint32_t kMaxFrames = 32;
// Radians in a full turn; PART_DrawObjects uses it to turn 10-bit angle indices into radians.
constexpr float kTwoPi = 6.28318531f;

MATH_tdst_Vector Mul(MATH_tdst_Vector a, float f) { return {a.x * f, a.y * f, a.z * f}; }
MATH_tdst_Vector Add(MATH_tdst_Vector a, MATH_tdst_Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Sub(MATH_tdst_Vector a, MATH_tdst_Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Only the alpha channel fades unless the generator fades the colour too.
uint32_t Fade(const ParticleGenerator* g, uint32_t c, float f) {
    // The whole colour is scaled first, then the scaled alpha byte is joined to the untouched low
    // 24 bits, unless the flag asks for the full result.
    const uint32_t faded = MATH_ScaleColor(c, f);
    return (g->ul_Flags & PART_C_FadeColor) ? faded : (c & 0x00FFFFFFu) | (faded & 0xFF000000u);
}

const MATH_tdst_Matrix* Frame(const OBJ_tdst_GameObject* o, const ParticleSystem& s) {
    // Matrix type 0 marks a system that follows its owner, so the owner's current matrix is used.
    // With no owner or no owner matrices, the system's own matrix serves instead.
    return s.st_Matrix.ul_Type == 0 && o && o->pst_Matrices ? &o->pst_Matrices[0] : &s.st_Matrix;
}

uint32_t ParticleCount(const ParticleInstance* inst) {
    uint32_t n = 0;
    // Systems with no pool block yet are skipped here and again in the loop of PART_Draw. The two
    // tests must agree, because this count sizes the temporary mesh.
    for (uint32_t i = 0; i < inst->ul_NbSystems; ++i) {
        if (inst->dst_System[i].dst_Particle) n += inst->dst_System[i].uw_NbParticles;
    }
    return n;
}

}  // namespace

uint32_t PART_ParticleColor(const ParticleGenerator* g, const Particle* p, float* size) {
    // Share of the current phase still to run, falling from 1 to 0. With 0.5 left of a phase whose
    // inverse duration is 0.5, t is 0.25, so three quarters have passed.
    const float t = p->f_Remaining * p->f_InvDuration;
    float factor = 1.0f;
    uint32_t c;
    switch (p->ul_State & PART_C_PhaseMask) {
        case PART_C_PhaseBirth: {
            const float f = 1.0f - t;
            c = MATH_BlendColor(g->ul_ColorBirth, g->ul_ColorLife0, f);
            if (g->ul_Flags & PART_C_BirthFade) c = Fade(g, c, f);
            if (g->ul_Flags & PART_C_BirthScale) factor = f;
            break;
        }
        // The blend arguments follow the falling t, so life runs from Life0 to Life1. Birth ends
        // on Life0 and death starts on Life1, which keeps the colour continuous across phase
        // changes.
        case PART_C_PhaseLife: c = MATH_BlendColor(g->ul_ColorLife1, g->ul_ColorLife0, t); break;
        default:
            c = MATH_BlendColor(g->ul_ColorDeath, g->ul_ColorLife1, t);
            if (g->ul_Flags & PART_C_DeathFade) c = Fade(g, c, t);
            // Shrinking wins when both death flags are set. Growing starts at 1 and ends at 1 +
            // af_Param[18]: with a parameter of 2 and t = 0.25 the factor is 0.75 * 2 + 1 = 2.5.
            if (g->ul_Flags & PART_C_DeathShrink) factor = t;
            else if (g->ul_Flags & PART_C_DeathGrow) factor = (1.0f - t) * g->af_Param[18] + 1.0f;
            break;
    }
    if (size) *size = factor;
    return c;
}

// Finds the two half-extent directions of a system's quads. True means they already carry the
// common size; false means they are unscaled and the caller must multiply by each particle's width
// and height.
bool PART_GetQuadAxes(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleSystem* s, MATH_tdst_Vector* r,
                      MATH_tdst_Vector* u) {
    const MATH_tdst_Matrix* f = Frame(o, *s);
    const DisplayRecord* d = CurrentDisplay;
    // Without a current display the camera axes fall back to those of the identity matrix, so the
    // function still gives usable directions.
    const MATH_tdst_Matrix* cam = d ? &d->st_Camera.st_Matrix : &MATH_gst_IdentityMatrix;
    auto axis = [&](uint8_t source) -> MATH_tdst_Vector {
        switch (source) {
            case 1: return {f->Ix, f->Iy, f->Iz};
            case 2: return {f->Jx, f->Jy, f->Jz};
            case 3: return {f->Kx, f->Ky, f->Kz};
            case 4: return {cam->Ix, cam->Iy, cam->Iz};
            default: return {cam->Jx, cam->Jy, cam->Jz};
        }
    };
    const uint8_t a = g->uc_QuadAxisA, b = g->uc_QuadAxisB;
    if (a && b && a != b && a <= 5 && b <= 5) {
        *r = axis(a);
        *u = axis(b);
    } else if (g->ul_Flags & PART_C_AxesJK) {
        *r = axis(2);
        *u = axis(3);
    } else if (g->ul_Flags & PART_C_AxesIK) {
        *r = axis(1);
        *u = axis(3);
    } else if (g->ul_Flags & PART_C_AxesIJ) {
        *r = axis(1);
        *u = axis(2);
    } else {
        *r = axis(4);
        *u = axis(5);
    }
    const float* P = g->af_Param;
    // When both pairs hold equal values, one width and one height fit the whole system, so scaling
    // happens once here instead of once per particle. Generators that use the render list are left
    // out and scale per particle.
    if (P[8] == P[9] && P[10] == P[11] && !(g->ul_Flags & PART_C_RenderList)) {
        *r = Mul(*r, P[8]);
        *u = Mul(*u, (g->ul_Flags & PART_C_Square) ? P[8] : P[10]);
        return true;
    }
    return false;
}

void PART_Draw(OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    ParticleGenerator* g = PART_GetGenerator(o);
    ParticleInstance* inst = PART_GetInstance(o);
    if (!d || !g || !inst || !inst->dst_System) return;
    // Point indices of the mesh are 16-bit.
    const uint32_t n = std::min<uint32_t>(ParticleCount(inst), 0xFFFF / 4);
    // The limit is 65535 / 4 = 16383 quads, which need 65532 points. With no particles the shared
    // temporary mesh is left untouched.
    if (!n) return;
    const uint32_t columns = g->uc_AtlasColumns, rows = g->uc_AtlasRows;
    const uint32_t frames = columns * rows;
    // An atlas of 0 or 1 cells counts as one frame covering the whole texture. An 8 by 8 atlas has
    // 64 cells but gets only 32 frames, that is 128 shared coordinates.
    const uint32_t uv_frames = frames < 2 ? 1 : std::min(frames, kMaxFrames);
    GFX_InitTempMesh(static_cast<int32_t>(4 * n), static_cast<int32_t>(4 * uv_frames), static_cast<int32_t>(2 * n), 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    m->dst_Element[0].l_MaterialId = 0;
    OBJ_tdst_Visual* tv = GFX_gpst_TempObject->pst_Base->pst_Visual;
    // The temporary object borrows the owner's material. The visual cannot be null here, because
    // PART_GetGenerator found the generator through it.
    tv->pst_Material = OBJ_pst_GetVisual(o)->pst_Material;
    if (frames < 2) {
        const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        std::memcpy(m->dst_UV, uv, sizeof uv);
    } else {
        for (uint32_t f = 0; f < uv_frames; ++f) {
            // Frames run along a row first. With 4 columns and 2 rows, frame 5 is column 1, row 1,
            // giving U from 0.25 to 0.5 and V from 0.5 down to 0. The corner order must match v[0]
            // to v[3] below.
            const float c = static_cast<float>(f % columns), r = static_cast<float>(f / columns);
            const float C = static_cast<float>(columns), R = static_cast<float>(rows);
            const float uv[4][2] = {{c / C, 1 - r / R}, {c / C, 1 - (r + 1) / R}, {(c + 1) / C, 1 - (r + 1) / R},
                                    {(c + 1) / C, 1 - r / R}};
            std::memcpy(m->dst_UV[4 * f], uv, sizeof uv);
        }
    }
    uint32_t* colors = GFX_TempColors();
    MeshTriangle* tri = m->dst_Element[0].dst_Triangle;
    uint32_t q = 0;
    // The q < n tests keep writes inside a mesh sized for n quads; particles past the limit are
    // simply not drawn.
    for (uint32_t si = 0; si < inst->ul_NbSystems && q < n; ++si) {
        ParticleSystem& s = inst->dst_System[si];
        if (!s.dst_Particle) continue;
        MATH_tdst_Vector R, U;
        const bool prescaled = PART_GetQuadAxes(o, g, &s, &R, &U);
        for (uint32_t k = 0; k < s.uw_NbParticles && q < n; ++k, ++q) {
            const Particle& p = s.dst_Particle[k];
            float factor;
            const uint32_t color = PART_ParticleColor(g, &p, &factor);
            MATH_tdst_Vector r = R, u = U;
            uint16_t turn[6] = {0, 1, 2, 2, 3, 0};
            // Static particles reuse their speed and angle fields as an orientation quaternion, so
            // neither is read as motion or spin here. Their axes replace those of the system.
            if (p.ul_State & PART_C_Static) {
                MATH_tdst_Quaternion quat{p.st_Speed.x, p.st_Speed.y, p.st_Speed.z, 0.0f};
                // The angle field holds the bits of a float. Copying the bytes keeps them, while a
                // conversion would turn the integer value into a number.
                std::memcpy(&quat.w, &p.ul_Angle, 4);
                MATH_tdst_Matrix qm;
                MATH_QuaternionToMatrix(&qm, &quat);
                r = Mul({qm.Ix, qm.Iy, qm.Iz}, p.f_Width);
                u = Mul({qm.Jx, qm.Jy, qm.Jz}, p.f_Height);
                static const uint16_t kTurns[4][6] = {
                    {0, 1, 2, 2, 3, 0}, {3, 2, 1, 1, 0, 3}, {1, 0, 3, 3, 2, 1}, {2, 3, 0, 0, 1, 2}};
                // State bits 4 and 5 pick how the texture lies on the quad: as it is, mirrored
                // along r, mirrored along u, or both. Only the coordinate indices change, so the
                // triangle winding stays the same.
                std::memcpy(turn, kTurns[(p.ul_State >> 4) & 3], sizeof turn);
            } else {
                // Axes that came back prescaled are used as they are; only this path applies the
                // particle's own width, height and phase factor.
                if (!prescaled) {
                    r = Mul(R, p.f_Width * factor);
                    u = Mul(U, p.f_Height * factor);
                }
                if (p.ul_Angle) {
                    // The top 10 bits of the angle index a sine table of 1024 steps per turn, and
                    // 256 steps further on lies the cosine. An angle of 0x40000000 gives index
                    // 256, a quarter turn.
                    const uint32_t i = p.ul_Angle >> 22;
                    const float sn = MATH_gaf_SinTable[i], cs = MATH_gaf_SinTable[(i + 256) & 1023];
                    // The turned r goes into a temporary because the next line still needs the old
                    // r to turn u.
                    const MATH_tdst_Vector r2 = Add(Mul(u, sn), Mul(r, cs));
                    u = Sub(Mul(u, cs), Mul(r, sn));
                    r = r2;
                }
            }
            MATH_tdst_Vector* v = &m->dst_Point[4 * q];
            // The position is the centre and r and u are half extents, so the quad spans 2r by 2u.
            // The corners go around the edge: -r-u, -r+u, +r+u, +r-u.
            v[0] = Sub(Sub(p.st_Pos, r), u);
            v[1] = Add(Sub(p.st_Pos, r), u);
            v[2] = Add(Add(p.st_Pos, r), u);
            v[3] = Sub(Add(p.st_Pos, r), u);
            for (int c = 0; c < 4; ++c) colors[4 * q + c] = color;
            // State bits 8 to 14 hold the atlas frame. The clamp below keeps the index inside the
            // shared coordinates, so with 32 frames stored, frame 40 draws frame 31.
            uint32_t f = frames < 2 ? 0 : (p.ul_State >> 8) & 0x7F;
            if (f >= uv_frames) f = uv_frames - 1;
            const auto b = static_cast<uint16_t>(4 * q);
            const auto t = static_cast<uint16_t>(4 * f);
            tri[2 * q] = {{b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2)},
                          {static_cast<uint16_t>(t + turn[0]), static_cast<uint16_t>(t + turn[1]),
                           static_cast<uint16_t>(t + turn[2])},
                          0};
            tri[2 * q + 1] = {{static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b},
                              {static_cast<uint16_t>(t + turn[3]), static_cast<uint16_t>(t + turn[4]),
                               static_cast<uint16_t>(t + turn[5])},
                              0};
        }
    }
    // The visual points at the mesh colours only for this draw. It is shared by other users of the
    // temporary object, so the pointer is cleared afterwards.
    tv->pul_Words = m->dul_PointColors;
    const uint32_t draw = d->ul_CurrentDrawFlags;
    d->ul_CurrentDrawFlags = (draw & ~(0x4000000u | 0x100u | 0x20u)) | 0x800u;
    GFX_DrawTempMesh();
    d->ul_CurrentDrawFlags = draw;
    tv->pul_Words = nullptr;
}

// Draws one shared object once per particle by overwriting its first matrix. The saved matrix must
// go back after the loop, since the object exists outside this effect too.
void PART_DrawObjects(OBJ_tdst_GameObject* o) {
    ParticleGenerator* g = PART_GetGenerator(o);
    ParticleInstance* inst = PART_GetInstance(o);
    OBJ_tdst_GameObject* obj = g ? g->pst_ParticleObject : nullptr;
    if (!inst || !inst->dst_System || !obj || !obj->pst_Matrices) return;
    const MATH_tdst_Matrix saved = obj->pst_Matrices[0];
    MATH_tdst_Vector scale;
    MATH_GetScale(&scale, &saved);
    for (uint32_t si = 0; si < inst->ul_NbSystems; ++si) {
        ParticleSystem& s = inst->dst_System[si];
        // The second and third angles live in dul_Extra, two words per particle.
        // PART_AllocSystemParticles creates it only for generators with the objects flag.
        if (!s.dst_Particle || !s.dul_Extra) continue;
        for (uint32_t k = 0; k < s.uw_NbParticles; ++k) {
            const Particle& p = s.dst_Particle[k];
            float factor;
            PART_ParticleColor(g, &p, &factor);
            const float size = p.f_Width * factor;
            if (size < 0.0001f) continue;
            MATH_tdst_Matrix& m = obj->pst_Matrices[0];
            // Starts again from the saved matrix for each particle, otherwise turns and scales
            // would pile up from one copy to the next.
            m = saved;
            const uint32_t w2 = s.dul_Extra[2 * k], w3 = s.dul_Extra[2 * k + 1];
            if (p.ul_Angle || w2 || w3) {
                MATH_tdst_Matrix rx, ry, rz, t;
                MATH_MakeRotationMatrixX(&rx, static_cast<float>(p.ul_Angle >> 22) * kTwoPi / 1024.0f, 1);
                MATH_MakeRotationMatrixY(&ry, static_cast<float>(w2 >> 22) * kTwoPi / 1024.0f, 1);
                MATH_MakeRotationMatrixZ(&rz, static_cast<float>(w3 >> 22) * kTwoPi / 1024.0f, 1);
                MATH_Mul33MatrixMatrix(&t, &rx, &ry, 1);
                MATH_Mul33MatrixMatrix(&t, &t, &rz, 1);
                MATH_Mul33MatrixMatrix(&m, &t, &saved, 1);
            }
            m.T = p.st_Pos;
            m.ul_Type |= 2;
            // The object's own scale is multiplied by the particle size, so proportions are kept:
            // a scale of (1, 2, 1) at size 0.5 becomes (0.5, 1, 0.5). Only the width is used as
            // size.
            const MATH_tdst_Vector scaled = Mul(scale, size);
            MATH_SetScale(&m, &scaled);
            DSP_DrawObject(obj);
        }
    }
    obj->pst_Matrices[0] = saved;
}

void PART_RenderObject(OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    ParticleGenerator* g = PART_GetGenerator(o);
    if (!d || !g) return;
    if (!(g->ul_Flags & PART_C_Active)) {
        // Flags the object as idle; PART_AddInstance clears the bit when it starts a new system.
        o->uc_ExtraFlags |= PART_C_IdleBit;
        return;
    }
    DSP_tdst_MatrixStack& stack = d->st_MatrixStack;
    // Generators on the render list only queue themselves in the normal pass and draw when the
    // draw-at-once flag is set. The list entry is made with the stack at its base matrix, so the
    // depth is read first and the top is put back afterwards.
    if ((g->ul_Flags & PART_C_RenderList) && !(d->ul_DisplayFlags & DSP_C_DisplayFlag_DrawAtOnce)) {
        MATH_tdst_Matrix* top = stack.pst_Top;
        const float depth = top ? top->T.z : 0.0f;
        stack.pst_Top = &stack.ast_Matrix[0];
        RLIST_AddObjectWithDepth(d, o, depth);
        stack.pst_Top = top;
        return;
    }
    ParticleInstance* inst = PART_GetInstance(o);
    if (!inst || !inst->dst_System) return;
    // An object may be rendered more than once in a frame. The stamp makes simulation happen only
    // on the first call, and it is set even when stepping was skipped.
    if (inst->ul_FrameStamp != d->ul_FrameCounter) {
        if (ENG_gb_InMainLoop && !(g->ul_Flags & PART_C_Frozen) && !(o->ul_StatusFlags & PART_C_NoUpdateStatus)) {
            if (!(g->ul_Flags & PART_C_NoStep)) PART_Step(o, g, inst, TIM_gf_FrameTime, false);
            // Stepping comes before emission, so new particles miss this frame's PART_Step. The
            // active flag is tested again because PART_Step receives the generator and may have
            // changed it.
            if ((g->ul_Flags & PART_C_Active) && !(g->ul_Flags & PART_C_NoEmission))
                PART_EmitSystems(o, g, inst, TIM_gf_FrameTime, 0, false);
        }
        inst->ul_FrameStamp = d->ul_FrameCounter;
    }
    // The object's first file byte (status bits 8-15) at 0: simulated, not drawn.
    if (!(o->ul_StatusFlags & 0xFF00u)) return;
    if (ParticleCount(inst)) {
        const uint32_t state = d->ul_DisplayFlags, draw = d->ul_CurrentDrawFlags;
        d->ul_DisplayFlags |= 0x8u;
        const bool direct = (state & 0x10000u) != 0;
        if (!direct) DSP_MatrixStack_Suspend(&stack);
        // The driver keeps the last matrix it was given, so it must be sent the stack's top after
        // the suspend and again after the resume below.
        if (d->st_Driver.pfn_SetWorldMatrix && stack.pst_Top) d->st_Driver.pfn_SetWorldMatrix(stack.pst_Top);
        if ((g->ul_Flags & PART_C_Objects) && g->pst_ParticleObject) PART_DrawObjects(o);
        else PART_Draw(o);
        d->ul_DisplayFlags = state;
        d->ul_CurrentDrawFlags = draw;
        if (!direct) {
            DSP_MatrixStack_Resume(&stack);
            if (d->st_Driver.pfn_SetWorldMatrix && stack.pst_Top) d->st_Driver.pfn_SetWorldMatrix(stack.pst_Top);
        }
    }
    // Finished systems are removed only after drawing, because removal moves systems around in the
    // array.
    PART_RemoveFinishedSystems(g, inst);
}

// Emission alone, with the caller's time and outside the once-per-frame stamp. PART_RenderAlt is
// the stepping half.
void PART_Render(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleInstance* inst, float time, int32_t forced,
                 bool display_points) {
    if (!o || !g || !inst || !inst->dst_System || (g->ul_Flags & PART_C_Frozen) || !(g->ul_Flags & PART_C_Active))
        return;
    PART_EmitSystems(o, g, inst, time, forced, display_points);
}

void PART_RenderAlt(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleInstance* inst, float time,
                    bool display_points) {
    // Unlike PART_Render this does not ask for the active flag, so particles already alive can go
    // on ageing after a generator is switched off.
    if (!o || !g || !inst || !inst->dst_System || (g->ul_Flags & PART_C_Frozen)) return;
    PART_Step(o, g, inst, time, display_points);
}
