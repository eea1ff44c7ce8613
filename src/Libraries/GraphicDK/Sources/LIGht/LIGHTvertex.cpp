/*
 * Works out an object's ambient colour, picks the few lights that matter to it and adds them to
 * its vertices. MESH_PrepareColors calls MESH_ComputeLighting first, because the flags and blend
 * it leaves in LGT_gst_Shared steer both the choosing and the applying of lights. Objects with
 * animation data keep a light set that lasts between frames; MESH_ApplyLights hands its lights to
 * the render state manager or adds them to the software vertex colours. Without a set it takes a
 * plain selection such as LGT_SelectForObject fills. MESH_ApplyLightToColors stands apart and
 * lights a single point.
 */
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTvertex.h"

#include <algorithm>
#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Libraries/ENGine/Sources/COLlision/COLquery.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"

// Holds the outcome of the latest MESH_ComputeLighting call, whichever object that was for, so
// readers must run before the next object is computed. A blend of 1 means that no ambient change
// is under way.
LGT_tdst_Shared LGT_gst_Shared = {0, 0, 0, 1.0f};

namespace {

constexpr uint32_t kAmbientZoneMask1 = 64;
constexpr uint32_t kAmbientZoneMask2 = 128;
// Units an object has to move for an ambient change to complete.
constexpr float kChangeDistance = 2.0f;
constexpr float kStaticReach2 = 100.0f;  // a static set turns dynamic beyond 10 units
// Weight change per set update, so a full fade takes about 20 updates.
constexpr float kFadeStep = 0.05f;
// Stands in for the strength of a set light that is no longer a candidate; being positive, it lets
// the light fade out instead of being dropped at once.
constexpr float kStillCandidate = 1000000.0f;
constexpr uint32_t kMaxHardwareLights = 4;
// A directional light (kind 1) with the Paint and On flags.
constexpr uint32_t kFillFlags = 0x200201;
constexpr uint32_t kFillColour = 0x40404040;
constexpr float kFillElevation = 0.3f;
constexpr uint32_t kModeBits = 0x3;

MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const MATH_tdst_Vector& v) { return std::sqrt(Dot(v, v)); }
// A zero vector comes back unchanged, which avoids a division by zero; callers then get no
// direction rather than NaN.
MATH_tdst_Vector Unit(MATH_tdst_Vector v) {
    const float l = Length(v);
    return l > 0.0f ? MATH_tdst_Vector{v.x / l, v.y / l, v.z / l} : v;
}

// The object must have matrices; nothing is checked here.
const MATH_tdst_Vector& Position(const OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }

// Sum of the three low bytes, used as brightness; the top byte is ignored. 0x00204060 gives 96 +
// 64 + 32 = 192.
uint32_t Channels(uint32_t c) { return (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF); }

bool IsMainActor(const OBJ_tdst_GameObject* o) { return o && (o == AI_gpst_MainActors[0] || o == AI_gpst_MainActors[1]); }
bool HasModeBits(const OBJ_tdst_GameObject* o) { return o && (o->uc_ControlFlags & kModeBits); }
OBJ_tdst_GameObject* Father(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link ? link->pst_Father : nullptr;
}

// The object's world box, false without a bounding volume.
bool WorldBox(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* mn, MATH_tdst_Vector* mx) {
    if (!o->pst_BV || !o->pst_Matrices) return false;
    const float* v = o->pst_BV;
    const MATH_tdst_Vector& p = Position(o);
    // A box is only moved by the object's position; its rotation and scale play no part. The other
    // volumes become a cube of half side v[3] around their centre.
    if (OBJ_BV_GetType(v) == OBJ_C_BV_AABBox) {
        *mn = {v[0] + p.x, v[1] + p.y, v[2] + p.z};
        *mx = {v[3] + p.x, v[4] + p.y, v[5] + p.z};
    } else {
        // A sphere or cylinder: its centre placed by the matrix without scale.
        MATH_tdst_Vector c;
        const MATH_tdst_Vector local = {v[0], v[1], v[2]};
        MATH_TransformVertexNoScale(&c, &o->pst_Matrices[0], &local);
        const float r = v[3];
        *mn = {c.x - r, c.y - r, c.z - r};
        *mx = {c.x + r, c.y + r, c.z + r};
    }
    return true;
}

// Whether a light of the list counts for the object at all.
bool Counts(const OBJ_tdst_GameObject* light_object, const LightRecord* l, const OBJ_tdst_GameObject* o, uint8_t mask) {
    // Bits 24 to 28 of the flags hold a group number. Groups 0 to 7 can be shut out by the
    // object's mask: flags 0x03000000 give group 3, which a mask of 0x08 excludes. Higher groups
    // cannot be masked.
    const uint32_t group = (l->ul_Flags >> 24) & 31;
    if (group < 8 && (mask & (1u << group))) return false;
    MATH_tdst_Vector mn, mx;
    // Without an object or a bounding volume there is nothing to test against, so the light
    // counts.
    if (!o || !WorldBox(o, &mn, &mx)) return true;
    const MATH_tdst_Vector& lp = Position(light_object);
    if (LGT_Kind(l) == LGT_C_Kind_Omni) return INT_SphereAABBoxOverlap(&lp, l->f_Far, &mn, &mx) != 0;
    if (LGT_Kind(l) == LGT_C_Kind_Spot) {
        // The spot is tested against the sphere around the box. The plain range check comes first
        // and spares distant lights the cone test. The cone opens along minus J, as in
        // LGT_SoftSpot.
        const MATH_tdst_Vector c = {(mn.x + mx.x) * 0.5f, (mn.y + mx.y) * 0.5f, (mn.z + mx.z) * 0.5f};
        const float r = Length(Sub(mx, c));
        const MATH_tdst_Vector j = MATH_GetRowJ(&light_object->pst_Matrices[0]);
        const MATH_tdst_Vector axis = Unit({-j.x, -j.y, -j.z});
        if (Length(Sub(c, lp)) - r > l->f_Far) return false;
        return INT_SphereCone(&c, r, &lp, &axis, l->f_Far, l->f_ParamB) != 0;
    }
    return true;
}

// Linear falloff: 1 up to the near distance, 0 beyond the far one. With near 10 and far 30, a
// distance of 25 gives (30 - 25) / 20 = 0.25. The division is reached only when near < distance <=
// far, so its divisor is positive. Kinds other than omni and spot have no falloff.
float Falloff(const LightRecord* l, float distance) {
    if (LGT_Kind(l) != LGT_C_Kind_Omni && LGT_Kind(l) != LGT_C_Kind_Spot) return 1.0f;
    if (distance > l->f_Far) return 0.0f;
    if (distance > l->f_Near) return (l->f_Far - distance) / (l->f_Far - l->f_Near);
    return 1.0f;
}

// Lights that act with one direction for a whole object; these are the ones the ambient flag can
// switch off.
bool IsDirectionalLike(const LightRecord* l) {
    return LGT_Kind(l) == LGT_C_Kind_Directional ||
           (LGT_Kind(l) == LGT_C_Kind_Omni && (l->ul_Flags & LGT_C_Flag_DistanceDir));
}

// Animation data takes precedence over the visual, and the reference is taken from the same place
// as the state. With neither, the result and the reference are both null.
OBJ_tdst_AmbientState* StateOf(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** reference) {
    if (ANI_tdst_Data* a = OBJ_pst_GetAnimData(o)) {
        if (reference) *reference = a->pst_AmbientRef;
        return &a->st_Ambient;
    }
    if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o)) {
        if (reference) *reference = v->pst_RefObject1;
        return &v->st_Ambient;
    }
    if (reference) *reference = nullptr;
    return nullptr;
}

// The first ambient source of the display's list that the object touches.
OBJ_tdst_GameObject* FindAmbientZone(OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    if (!d || !o || !d->st_AmbientZones.l_Count) return nullptr;
    // The query yields a single object; the loop below only confirms that it is one of the
    // display's ambient sources. If it is some other object, no further one is looked for.
    OBJ_tdst_GameObject* found = COL_FindCollidingObject(o, o->pst_World, kAmbientZoneMask1, kAmbientZoneMask2);
    if (!found) return nullptr;
    for (int32_t i = 0; i < d->st_AmbientZones.l_Count; ++i) {
        if (d->st_AmbientZones.dpst_Object[i] == found) return found;
    }
    return nullptr;
}

bool HasVisual(const OBJ_tdst_GameObject* o) { return o && OBJ_pst_GetVisual(o); }

// Brings the light into the object's own space by way of the object's inverse matrix, so the
// vertex loops can use untransformed points and normals.
MATH_tdst_Matrix LightInObject(const OBJ_tdst_GameObject* light, const MATH_tdst_Matrix* inverse) {
    MATH_tdst_Matrix m;
    MATH_MulMatrixMatrix(&m, &light->pst_Matrices[0], inverse);
    return m;
}

// Both directions saturate, so a channel stops at its limit instead of wrapping round into its
// neighbour.
void Put(uint32_t* c, uint32_t add, bool subtract) { *c = subtract ? MATH_SubColorSat(*c, add) : MATH_AddColorSat(*c, add); }

}  // namespace

// ------------------------------------------------------------------ ambient colour

uint32_t MESH_ComputeLighting(OBJ_tdst_GameObject* o, OBJ_tdst_AmbientState* state, OBJ_tdst_GameObject* reference,
                              uint32_t visual_flags, OBJ_tdst_GameObject** lighting_out,
                              OBJ_tdst_GameObject** source_out) {
    // The display may name another object to be lit in place of the one drawn, so that parts drawn
    // separately share one ambient colour. An explicit reference wins over any search; otherwise
    // the source is a touched ambient zone, then a father in the hierarchy.
    DisplayRecord* d = CurrentDisplay;
    OBJ_tdst_GameObject* lighting = d && d->pst_LightingObject ? d->pst_LightingObject : o;
    OBJ_tdst_GameObject* source = reference;
    if (!source) {
        source = FindAmbientZone(lighting);
        if (!source && lighting) {
            // A main actor or an object with mode bits takes the object it is attached to as its
            // source.
            if (IsMainActor(lighting) || HasModeBits(lighting)) {
                source = Father(lighting);
            } else if (Father(lighting)) {
                // For any other attached part, climb to the first main actor or object with mode
                // bits, or else to the root. That ancestor then becomes the lighting object and
                // lends its ambient state, so all its parts blend together.
                OBJ_tdst_GameObject* a = lighting;
                while (Father(a) && !IsMainActor(a) && !HasModeBits(a)) a = Father(a);
                if (IsMainActor(a) || HasModeBits(a)) source = Father(a);
                if (!source) source = FindAmbientZone(a);
                OBJ_tdst_GameObject* ref = nullptr;
                if (OBJ_tdst_AmbientState* s = StateOf(a, &ref)) {
                    state = s;
                    reference = ref;
                }
                lighting = a;
            }
        }
    }
    // A source needs a visual, as its own references are read from there. If it is dropped, an
    // explicit reference can still supply the colour below, but no change towards it is tracked.
    if (source && !HasVisual(source)) source = nullptr;

    OBJ_tdst_GameObject* colour_source = source ? source : reference;
    uint32_t colour = 0;
    bool flag = false;
    if (colour_source) {
        // A source that has no light gives colour 0 and a clear flag.
        if (const LightRecord* l = LGT_GetLight(colour_source)) {
            colour = l->ul_Color;
            flag = (visual_flags & 0x400000) != 0;
        }
    } else {
        // With no source at all, the first main actor's current ambient is borrowed if it has
        // animation data; otherwise the object keeps its own last colour.
        const OBJ_tdst_AmbientState* from = nullptr;
        if (ANI_tdst_Data* a = AI_gpst_MainActors[0] ? OBJ_pst_GetAnimData(AI_gpst_MainActors[0]) : nullptr)
            from = &a->st_Ambient;
        else
            from = state;
        if (from) {
            colour = from->ul_Current;
            flag = from->uc_State & OBJ_C_Ambient_Flag;
        }
    }

    float blend = 1.0f;
    bool changing = false;
    // From here the state smooths the colour: Target is where it is heading, Previous where the
    // blend began and Current what was last returned.
    if (state && lighting) {
        const MATH_tdst_Vector& here = Position(lighting);
        if (source) {
            // On first use there is no earlier colour to blend from, so the state jumps straight
            // to the source's colour.
            if (state->uc_State & OBJ_C_Ambient_FirstUse) {
                state->ul_Target = state->ul_Current = colour;
                state->uc_State = static_cast<uint8_t>(
                    (state->uc_State & ~(OBJ_C_Ambient_FirstUse | OBJ_C_Ambient_ChangeFlag | OBJ_C_Ambient_PreviousFlag)) |
                    (flag ? (OBJ_C_Ambient_ChangeFlag | OBJ_C_Ambient_PreviousFlag) : 0));
                state->st_ChangePos = here;
            } else if (flag != ((state->uc_State & OBJ_C_Ambient_ChangeFlag) != 0) || colour != state->ul_Target) {
                // Starting from Current rather than the old target keeps the colour continuous
                // when a new change interrupts an unfinished one.
                state->ul_Previous = state->ul_Current;
                const bool old = state->uc_State & OBJ_C_Ambient_ChangeFlag;
                state->uc_State = static_cast<uint8_t>(
                    (state->uc_State & ~(OBJ_C_Ambient_ChangeFlag | OBJ_C_Ambient_PreviousFlag)) |
                    (old ? OBJ_C_Ambient_PreviousFlag : 0) | (flag ? OBJ_C_Ambient_ChangeFlag : 0));
                state->ul_Target = colour;
                // Only an interrupted change needs its start moved here. Otherwise the position
                // already follows the object, because each call without a change refreshes it.
                if (state->uc_State & OBJ_C_Ambient_Changing) state->st_ChangePos = here;
                state->uc_State |= OBJ_C_Ambient_Changing;
            }
        }
        if (state->uc_State & OBJ_C_Ambient_Changing) {
            // The blend follows distance moved, not time: 0.5 units from the start gives t = 0.25,
            // and an object that stands still stays part-way. This also runs without a source, so
            // a change carries on after the object has left the zone.
            const float t = std::min(Length(Sub(here, state->st_ChangePos)), kChangeDistance) / kChangeDistance;
            if (t < 1.0f) {
                colour = MATH_BlendColor(state->ul_Previous, state->ul_Target, t);
                blend = t;
                changing = true;
            } else {
                // At 2 units the change is over; Previous is brought level with the target so that
                // the next change starts clean.
                colour = state->ul_Target;
                state->uc_State &= static_cast<uint8_t>(~OBJ_C_Ambient_Changing);
                state->ul_Previous = state->ul_Target;
                state->uc_State = static_cast<uint8_t>((state->uc_State & ~OBJ_C_Ambient_PreviousFlag) |
                                                       (flag ? OBJ_C_Ambient_PreviousFlag : 0));
                state->st_ChangePos = here;
            }
        } else {
            state->st_ChangePos = here;
            if (source) colour = state->ul_Target;
        }
        // Stored on every path, since both the next change and objects without a source read it.
        state->ul_Current = colour;
        state->uc_State = static_cast<uint8_t>((state->uc_State & ~OBJ_C_Ambient_Flag) | (flag ? OBJ_C_Ambient_Flag : 0));
    }
    // Published for the light selection and MESH_ApplyLights, which do not receive these values as
    // arguments.
    LGT_gst_Shared.b_AmbientFlag = flag;
    LGT_gst_Shared.b_Changing = changing;
    LGT_gst_Shared.b_PreviousFlag = state ? (state->uc_State & OBJ_C_Ambient_PreviousFlag) != 0 : 0;
    LGT_gst_Shared.f_Blend = blend;
    if (lighting_out) *lighting_out = lighting;
    if (source_out) *source_out = source;
    return colour;
}

// ------------------------------------------------------------------ choosing lights

void LGT_CollectCandidates(const LGT_tdst_List* list, const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point,
                           float radius, uint8_t mask, bool ambient_flag, LGT_tdst_Candidates* out) {
    // Fills the candidates in list order and stops when the table is full, so lights late in a
    // long list may not be weighed at all. A null list gives an empty result.
    out->ul_Count = 0;
    if (!list || !list->dpst_Object) return;
    const MATH_tdst_Vector at = point ? *point : (o ? Position(o) : MATH_tdst_Vector{0, 0, 0});
    // A radius only has meaning around an explicit point; the object's position is used as a bare
    // point.
    if (!point) radius = 0.0f;
    for (int32_t i = 0; i < list->l_Count && out->ul_Count < LGT_C_MaxCandidates; ++i) {
        OBJ_tdst_GameObject* lo = list->dpst_Object[i];
        const LightRecord* l = LGT_GetLight(lo);
        if (!l || !Counts(lo, l, o, mask)) continue;
        // The ambient flag turns off directional-like lights unless they are marked Kept.
        if (IsDirectionalLike(l) && ambient_flag && !(l->ul_Flags & LGT_C_Flag_Kept)) continue;
        // Distance to the surface of the sphere around the point, 0 when the light is inside it,
        // so large objects do not lose lights that reach only their edge.
        const float distance = std::max(0.0f, Length(Sub(Position(lo), at)) - radius);
        out->apst_Light[out->ul_Count] = lo;
        // Brightness times falloff: a channel sum of 192 at falloff 0.25 scores 48. A light out of
        // reach scores 0 but is still listed.
        out->af_Strength[out->ul_Count] = static_cast<float>(Channels(l->ul_Color)) * Falloff(l, distance);
        ++out->ul_Count;
    }
}

// Repeatedly takes the largest strength, overwriting each chosen entry, so the candidate strengths
// are spoilt afterwards and must be read before this call. On a tie the earlier candidate wins.
// Lights of strength 0 can still be chosen when there are few candidates.
uint32_t LGT_SelectStrongest(LGT_tdst_Candidates* c, OBJ_tdst_GameObject** out, float* strengths) {
    uint32_t taken = 0;
    for (uint32_t k = 0; k < LGT_C_SetLights; ++k) {
        int32_t best = -1;
        float best_strength = -1.0f;
        for (uint32_t i = 0; i < c->ul_Count; ++i) {
            if (c->af_Strength[i] > best_strength) {
                best_strength = c->af_Strength[i];
                best = static_cast<int32_t>(i);
            }
        }
        if (best < 0) break;
        out[taken] = c->apst_Light[best];
        if (strengths) strengths[taken] = best_strength;
        ++taken;
        // Below the starting value of -1, so an entry taken once cannot win again.
        c->af_Strength[best] = -2.0f;  // removed
    }
    return taken;
}

// Relies on the ambient flag left by the last MESH_ComputeLighting call, which should therefore
// have been for this object. The output points into its own table, so a plain copy of the struct
// would still refer to the original's table.
void LGT_SelectForObject(const LGT_tdst_List* list, OBJ_tdst_GameObject* o, DSP_tdst_SelectedLights* out) {
    if (!out) return;
    out->dpst_Light = out->apst_Table;
    const OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
    LGT_tdst_Candidates c;
    LGT_CollectCandidates(list, o, nullptr, 0.0f, v ? v->uc_Byte18 : 0, LGT_gst_Shared.b_AmbientFlag, &c);
    out->l_Count = out->l_Count2 = static_cast<int32_t>(LGT_SelectStrongest(&c, out->apst_Table, nullptr));
}

// ------------------------------------------------------------------ light sets

namespace {

// The last light moves into the gap, so the order of the set changes and a loop that removes must
// look at the same index again. The set must not be empty.
void RemoveFromSet(LGT_tdst_LightSet* s, uint32_t i) {
    LOA_ReleaseHandle(s->apst_Handle[i]);
    const uint32_t last = s->uw_NbLights - 1u;
    s->apst_Light[i] = s->apst_Light[last];
    s->apst_Handle[i] = s->apst_Handle[last];
    s->auc_Fade[i] = s->auc_Fade[last];
    s->af_Weight[i] = s->af_Weight[last];
    s->apst_Handle[last] = nullptr;
    s->apst_Light[last] = nullptr;
    --s->uw_NbLights;
}

// Refreshes the raw pointers from the handles, which are what the set holds on to between frames.
// A null handle gives a null light, and the next update removes it.
void ResolveSet(LGT_tdst_LightSet* s) {
    for (uint32_t i = 0; i < s->uw_NbLights; ++i) {
        void* address = nullptr;
        if (s->apst_Handle[i]) LOA_GetHandleAddress(s->apst_Handle[i], &address);
        s->apst_Light[i] = static_cast<OBJ_tdst_GameObject*>(address);
    }
}

// Does not check for room; callers keep the count within LGT_C_SetLights.
void AddToSet(LGT_tdst_LightSet* s, OBJ_tdst_GameObject* light, uint8_t fade, float weight) {
    const uint32_t i = s->uw_NbLights++;
    s->apst_Light[i] = light;
    s->apst_Handle[i] = LOA_GetHandleByAddress(light);
    s->auc_Fade[i] = fade;
    s->af_Weight[i] = weight;
}

}  // namespace

// Moves a dynamic set one step towards the strongest lights of the moment: advance the fades, drop
// finished lights, turn the rest in or out, then add newcomers. Light pointers must have been
// resolved first, because lights are matched by address.
void LGT_UpdateLightSet(LGT_tdst_LightSet* s, const LGT_tdst_List* list, const OBJ_tdst_GameObject* o,
                        const MATH_tdst_Vector* point, float radius, uint8_t mask) {
    LGT_tdst_Candidates c;
    LGT_CollectCandidates(list, o, point, radius, mask, LGT_gst_Shared.b_AmbientFlag, &c);
    // The current lights' strengths: as candidates, or held while they fade.
    float current[4] = {};
    // Done before the selection, which overwrites the strengths of the lights it picks.
    for (uint32_t i = 0; i < s->uw_NbLights; ++i) {
        current[i] = kStillCandidate;
        for (uint32_t k = 0; k < c.ul_Count; ++k) {
            if (c.apst_Light[k] == s->apst_Light[i]) current[i] = c.af_Strength[k];
        }
    }
    OBJ_tdst_GameObject* strongest[LGT_C_SetLights] = {};
    // The selection must come before the fades are turned, but its result is not used until the
    // fade step has freed any slots.
    const uint32_t n = LGT_SelectStrongest(&c, strongest, nullptr);

    // Fade step.
    for (uint32_t i = 0; i < s->uw_NbLights;) {
        if (s->auc_Fade[i] == LGT_C_Fade_In) {
            s->af_Weight[i] += kFadeStep;
            if (s->af_Weight[i] >= 1.0f) {
                s->af_Weight[i] = 1.0f;
                s->auc_Fade[i] = LGT_C_Fade_Full;
            }
        } else if (s->auc_Fade[i] == LGT_C_Fade_Out) {
            s->af_Weight[i] -= kFadeStep;
        }
        if (s->af_Weight[i] <= 0.0f || !s->apst_Light[i] || current[i] <= 0.0f) {
            // The strengths must follow the swap in RemoveFromSet, and the last index has to be
            // read before the count drops. The index does not advance, since it now holds a light
            // not yet looked at.
            current[i] = current[s->uw_NbLights - 1u];
            RemoveFromSet(s, i);
            continue;
        }
        ++i;
    }
    for (uint32_t i = 0; i < s->uw_NbLights; ++i) {
        const bool among = std::find(strongest, strongest + n, s->apst_Light[i]) != strongest + n;
        // A light that returns while fading out climbs again from its present weight, so there is
        // no jump in brightness.
        if (among && s->auc_Fade[i] == LGT_C_Fade_Out) s->auc_Fade[i] = LGT_C_Fade_In;
        if (!among) s->auc_Fade[i] = LGT_C_Fade_Out;
    }
    // The very first update puts its lights in at full weight, so an object does not appear dark
    // and then brighten.
    const bool first = !(s->uc_Flags & LGT_C_Set_Initialised);
    // Lights that are fading out still occupy slots; a newcomer waits until one of them has gone.
    for (uint32_t k = 0; k < n && s->uw_NbLights < LGT_C_SetLights; ++k) {
        if (std::find(s->apst_Light, s->apst_Light + s->uw_NbLights, strongest[k]) != s->apst_Light + s->uw_NbLights)
            continue;
        // A newcomer starts at weight 0 after this update's fade step, so the next update raises
        // it to 0.05 before the test that removes weightless lights.
        if (first)
            AddToSet(s, strongest[k], LGT_C_Fade_Full, 1.0f);
        else
            AddToSet(s, strongest[k], LGT_C_Fade_In, 0.0f);
    }
    s->uc_Flags |= LGT_C_Set_Initialised;
}

// Returns the set only if it was prepared in the current frame; the separate stamp marker keeps an
// unprepared set from matching by its counter value alone.
LGT_tdst_LightSet* MESH_GetReadyLightSet(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* a = o ? OBJ_pst_GetAnimData(o) : nullptr;
    DisplayRecord* d = CurrentDisplay;
    if (!a || !a->pst_LightSet || !d) return nullptr;
    LGT_tdst_LightSet* s = a->pst_LightSet;
    return s->b_Stamped && s->ul_FrameStamp == d->ul_FrameCounter ? s : nullptr;
}

// Releases the handles before the memory, since the set is their holder.
void LGT_FreeLightSet(LGT_tdst_LightSet* s) {
    if (!s) return;
    for (uint32_t i = 0; i < s->uw_NbLights; ++i) LOA_ReleaseHandle(s->apst_Handle[i]);
    OBJ_Free(s);
}

void MESH_PrepareColors(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** fog_zone) {
    if (fog_zone) *fog_zone = nullptr;
    DisplayRecord* d = CurrentDisplay;
    if (!d || !o) return;
    ANI_tdst_Data* own = OBJ_pst_GetAnimData(o);
    OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
    // Same precedence as StateOf: animation data first, then the visual, otherwise no state and
    // hence no blending.
    OBJ_tdst_AmbientState* state = own ? &own->st_Ambient : v ? &v->st_Ambient : nullptr;
    OBJ_tdst_GameObject* reference = own ? own->pst_AmbientRef : v ? v->pst_RefObject1 : nullptr;
    OBJ_tdst_GameObject* lighting = nullptr;
    OBJ_tdst_GameObject* source = nullptr;
    const uint32_t ambient =
        MESH_ComputeLighting(o, state, reference, v ? v->ul_DrawMask : 0, &lighting, &source);
    // The fog zone hangs on the ambient source's visual, so it is found only when the object has a
    // source.
    if (source && fog_zone) {
        const OBJ_tdst_Visual* sv = OBJ_pst_GetVisual(source);
        *fog_zone = sv ? sv->pst_RefObject2 : nullptr;
    }
    if (!lighting) lighting = o;
    ANI_tdst_Data* la = OBJ_pst_GetAnimData(lighting);
    // Only animation data can hold a light set. Other objects stop here, with the ambient results
    // already shared.
    if (!la) return;

    // Another part of a character already chosen this frame: share its set.
    if (lighting != o && MESH_GetReadyLightSet(lighting) && own) {
        if (!own->pst_LightSet) own->pst_LightSet = OBJ_New<LGT_tdst_LightSet>();
        LGT_tdst_LightSet* mine = own->pst_LightSet;
        // The old handles have to be let go before the copy overwrites them.
        for (uint32_t i = 0; i < mine->uw_NbLights; ++i) LOA_ReleaseHandle(mine->apst_Handle[i]);
        *mine = *la->pst_LightSet;
        // The copy borrows the light pointers for this frame but holds no handles, so the
        // references are not released a second time through it.
        for (LOA_tdst_Handle*& h : mine->apst_Handle) h = nullptr;
        return;
    }

    if (!la->pst_LightSet) la->pst_LightSet = OBJ_New<LGT_tdst_LightSet>();
    LGT_tdst_LightSet* s = la->pst_LightSet;
    OBJ_tdst_Visual* lv = OBJ_pst_GetVisual(lighting);
    const uint8_t mask = v ? v->uc_Byte18 : 0;
    const MATH_tdst_Vector& here = Position(lighting);
    // Once a set is marked static or dynamic it comes through here, so the static choice below is
    // made once per set. Objects with mode bits or the visual's 0x2 bit go dynamic from the start.
    if (HasModeBits(lighting) || (s->uc_Flags & (LGT_C_Set_Dynamic | LGT_C_Set_Static)) || (lv && (lv->uc_Byte17 & 0x2))) {
        if (!(s->uc_Flags & LGT_C_Set_Static)) s->uc_Flags |= LGT_C_Set_Dynamic;
    } else {
        // A static set: the three strongest where the object stands, once.
        LGT_tdst_Candidates c;
        // Chosen from the bare position with no radius, unlike the dynamic update, and entered at
        // full weight because a static set does not fade.
        LGT_CollectCandidates(&d->st_LightList, lighting, nullptr, 0.0f, mask, LGT_gst_Shared.b_AmbientFlag, &c);
        OBJ_tdst_GameObject* strongest[LGT_C_SetLights] = {};
        const uint32_t n = LGT_SelectStrongest(&c, strongest, nullptr);
        for (uint32_t k = 0; k < n; ++k) AddToSet(s, strongest[k], LGT_C_Fade_Full, 1.0f);
        s->st_StaticPos = here;
        s->uc_Flags |= LGT_C_Set_Static | LGT_C_Set_Initialised;
    }
    // Compared squared, without a root: a move of (6, 8, 1) gives 36 + 64 + 1 = 101, which exceeds
    // 100 and ends the static state.
    if ((s->uc_Flags & LGT_C_Set_Static) && Dot(Sub(here, s->st_StaticPos), Sub(here, s->st_StaticPos)) > kStaticReach2) {
        s->uc_Flags = static_cast<uint8_t>((s->uc_Flags & ~LGT_C_Set_Static) | LGT_C_Set_Dynamic);
        // Remembered on the visual too, so a set made later for this object starts out dynamic.
        if (lv) lv->uc_Byte17 |= 0x2;
        while (s->uw_NbLights > LGT_C_SetLights) RemoveFromSet(s, s->uw_NbLights - 1u);
        // Full weights carry the existing lights over without a visible step; the update further
        // down then starts to fade them.
        for (uint32_t i = 0; i < s->uw_NbLights; ++i) {
            s->auc_Fade[i] = LGT_C_Fade_Full;
            s->af_Weight[i] = 1.0f;
        }
    }

    MATH_tdst_Vector point = here;
    float radius = 0.0f;
    MATH_tdst_Vector mn, mx;
    if (WorldBox(lighting, &mn, &mx)) {
        const MATH_tdst_Vector half = {(mx.x - mn.x) * 0.5f, (mx.y - mn.y) * 0.5f, (mx.z - mn.z) * 0.5f};
        point = {here.x + half.x, here.y + half.y, here.z + half.z};
        // Half the box's diagonal: a box of 2 by 4 by 4 gives sqrt(1 + 4 + 4) = 3. Without a
        // bounding volume the radius stays 0.
        radius = Length(half);
    }
    s->ul_Ambient = ambient | 0xFF000000u;
    // Needed for static sets as well, whose pointers are read by MESH_ApplyLights although no
    // update runs for them.
    ResolveSet(s);
    if (s->uc_Flags & LGT_C_Set_Dynamic) LGT_UpdateLightSet(s, &d->st_LightList, lighting, &point, radius, mask);
    // Stamped last, so that only a finished set is shared with the character's other parts in this
    // frame.
    s->ul_FrameStamp = d->ul_FrameCounter;
    s->b_Stamped = 1;
}

// ------------------------------------------------------------------ applying lights

void LGT_SoftDirectional(const LightRecord* l, uint32_t colour, const MATH_tdst_Vector* axis,
                         const MATH_tdst_Vector* normals, uint32_t n, uint32_t* colours) {
    // Axis and normals must be in the same space. The axis points towards the light: a normal
    // along it gets the full colour, one at right angles or facing away gets nothing. Colours are
    // added to what the array already holds.
    const bool subtract = l->ul_Flags & LGT_C_Flag_Subtract;
    const MATH_tdst_Vector j = Unit(*axis);
    for (uint32_t i = 0; i < n; ++i) {
        const float f = (l->ul_Flags & LGT_C_Flag_NoSurface) || !normals ? 1.0f : std::max(0.0f, Dot(normals[i], j));
        Put(&colours[i], MATH_ScaleColor(colour, f), subtract);
    }
}

void LGT_SoftOmni(const LightRecord* l, uint32_t colour, const MATH_tdst_Matrix* m, float scale_sum,
                  const MATH_tdst_Vector* points, const MATH_tdst_Vector* normals, uint32_t n, uint32_t* colours) {
    const bool subtract = l->ul_Flags & LGT_C_Flag_Subtract;
    // Brings the world-space range into object space using the mean of the inverse scale. An
    // object scaled by 2 on each axis has a sum of 1.5, so k is about 0.5 and a range of 10
    // becomes about 5.
    const float k = 0.333f * scale_sum;
    const float near = l->f_Near * k, far = l->f_Far * k;
    const MATH_tdst_Vector& p = m->T;
    const bool once = l->ul_Flags & LGT_C_Flag_FromObject;
    // The object's origin seen from the light; with this flag each vertex has the same direction
    // and distance, and only its normal makes a difference.
    const MATH_tdst_Vector from_object = {-p.x, -p.y, -p.z};
    for (uint32_t i = 0; i < n; ++i) {
        const MATH_tdst_Vector v = once ? from_object : Sub(points[i], p);
        const float d2 = Dot(v, v);
        if (d2 > far * far) continue;
        const float d = std::sqrt(d2);
        // The divisor is positive here: d is above near and, after the test before it, not above
        // far.
        const float falloff = d <= near ? 1.0f : (far - d) / (far - near);
        float f = falloff;
        // The vector runs from the light to the point, hence the minus sign. A point exactly at
        // the light has no direction and gets nothing when normals are used.
        if (!(l->ul_Flags & LGT_C_Flag_NoSurface) && normals)
            f *= d > 0.0f ? std::max(0.0f, -Dot(normals[i], v) / d) : 0.0f;
        Put(&colours[i], MATH_ScaleColor(colour, f), subtract);
    }
}

void LGT_SoftSpot(const LightRecord* l, uint32_t colour, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* points,
                  const MATH_tdst_Vector* normals, uint32_t n, uint32_t* colours) {
    const bool subtract = l->ul_Flags & LGT_C_Flag_Subtract;
    const MATH_tdst_Vector& p = m->T;
    const MATH_tdst_Vector j = Unit(MATH_GetRowJ(m));
    // This falloff works on squared distances, so it stays brighter than a linear one: near 10,
    // far 20 and a distance of 15 give (400 - 225) / 300 = 0.58, not 0.5.
    const float far2 = l->f_Far * l->f_Far, near2 = l->f_Near * l->f_Near;
    const float sin_outer = std::sin(l->f_ParamB), sin_inner = std::sin(l->f_ParamA);
    for (uint32_t i = 0; i < n; ++i) {
        const MATH_tdst_Vector v = Sub(points[i], p);
        // The spot shines along minus J, so points on the plus J side are behind it. Dropping them
        // also keeps the angle within 90 degrees, where comparing sines is the same as comparing
        // angles.
        if (Dot(v, j) > 0.0f) continue;
        const float d2 = Dot(v, v);
        if (d2 > far2) continue;
        const float d = std::sqrt(d2);
        if (d <= 0.0f) continue;
        float f = d2 > near2 ? (far2 - d2) / (far2 - near2) : 1.0f;
        if (!(l->ul_Flags & LGT_C_Flag_NoSurface) && normals) f *= std::max(0.0f, -Dot(normals[i], v) / d);
        const MATH_tdst_Vector x = {v.y * j.z - v.z * j.y, v.z * j.x - v.x * j.z, v.x * j.y - v.y * j.x};
        // The cross product with the unit axis, divided by the distance, is the sine of the angle
        // off the axis.
        const float s = Length(x) / d;
        if (s > sin_outer) continue;
        // Fades from full at the inner cone to nothing at the outer one. The divisor is positive,
        // since s lies above the inner sine and not above the outer.
        if (s > sin_inner) f *= (sin_outer - s) / (sin_outer - sin_inner);
        Put(&colours[i], MATH_ScaleColor(colour, f), subtract);
    }
}

void MESH_ApplyLights(const DSP_tdst_SelectedLights* selected, OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    if (!d || !o || !o->pst_Matrices) return;
    OBJ_tdst_GameObject* lighting = d->pst_LightingObject ? d->pst_LightingObject : o;
    const ANI_tdst_Data* la = OBJ_pst_GetAnimData(lighting);
    const LGT_tdst_LightSet* set = la ? la->pst_LightSet : nullptr;

    OBJ_tdst_GameObject* lights[4] = {};
    float weights[4] = {1, 1, 1, 1};
    uint32_t count = 0;
    // A set takes precedence even when it is empty; the passed selection serves only objects whose
    // lighting object has none. Fade weights apply to dynamic sets alone.
    if (set) {
        for (uint32_t i = 0; i < set->uw_NbLights && i < 4; ++i) {
            lights[count] = set->apst_Light[i];
            weights[count++] = (set->uc_Flags & LGT_C_Set_Dynamic) ? set->af_Weight[i] : 1.0f;
        }
    } else if (selected && selected->dpst_Light) {
        for (int32_t i = 0; i < selected->l_Count && i < 3; ++i) lights[count++] = selected->dpst_Light[i];
    }

    const MeshRecord* mesh = GOBJ_GetTypeNumber(d->pst_CurrentGraphicObject) == GOBJ_C_Type_Mesh
                                 ? reinterpret_cast<const MeshRecord*>(d->pst_CurrentGraphicObject)
                                 : nullptr;
    // A mesh with a vertex buffer is lit by the render state manager; other meshes have their
    // colours worked out here, vertex by vertex.
    const bool hardware = mesh && mesh->pst_VertexBuffer;
    // A negative point count becomes 0, and the upper limit keeps the loops within the work
    // buffer.
    const uint32_t n = mesh ? std::min(static_cast<uint32_t>(std::max(mesh->l_NbPoints, 0)), DSP_C_WorkVertices) : 0;
    const MATH_tdst_Vector* points = d->pst_CurrentPoints;
    const MATH_tdst_Vector* normals = mesh ? mesh->dst_PointNormal : nullptr;
    uint32_t* lit = d->pst_WorkBuffer->aul_Colors;
    const bool software = !hardware && points && n;
    uint32_t hardware_count = 0;

    MATH_tdst_Matrix inverse;
    // Taken from the drawn object, not the lighting object, because the points and normals belong
    // to the drawn one.
    MATH_InvertMatrix(&inverse, &o->pst_Matrices[0]);
    MATH_tdst_Vector scale;
    MATH_GetScale(&scale, &inverse);
    const float scale_sum = scale.x + scale.y + scale.z;
    const bool ambient_flag = LGT_gst_Shared.b_AmbientFlag;

    // Counts the lights handed over for this object; past four, further ones are dropped, and that
    // includes the fill light added at the end.
    auto hw = [&](uint32_t type, const LightRecord* l, uint32_t colour, const MATH_tdst_Matrix* m) {
        if (hardware_count >= kMaxHardwareLights) return;
        ++hardware_count;
        g_RenderStateMgr.AddLight(type, l, colour, m);
    };

    for (uint32_t i = 0; i < count; ++i) {
        const LightRecord* l = LGT_GetLight(lights[i]);
        if (!l || LGT_Kind(l) == LGT_C_Kind_Skipped) continue;
        const MATH_tdst_Matrix m = LightInObject(lights[i], &inverse);
        uint32_t colour = weights[i] < 1.0f ? MATH_ScaleColor(l->ul_Color, weights[i]) : l->ul_Color;
        switch (LGT_Kind(l)) {
            case LGT_C_Kind_Directional: {
                // During an ambient change directional lights fade with the blend instead of
                // switching. At t = 0.25 the light has a quarter of its colour if the previous
                // flag was set, and three quarters if it was not.
                if (LGT_gst_Shared.b_Changing) {
                    const float t = LGT_gst_Shared.f_Blend;
                    colour = MATH_ScaleColor(colour, LGT_gst_Shared.b_PreviousFlag ? t : 1.0f - t);
                } else if (ambient_flag && !(l->ul_Flags & LGT_C_Flag_Kept)) {
                    continue;
                }
                if (hardware) {
                    hw(1, l, colour, &m);
                } else if (software) {
                    const MATH_tdst_Vector j = MATH_GetRowJ(&m);
                    LGT_SoftDirectional(l, colour, &j, normals, n, lit);
                }
                break;
            }
            case LGT_C_Kind_Spot:
                if (hardware)
                    hw(4, l, colour, &m);
                else if (software)
                    LGT_SoftSpot(l, colour, &m, points, normals, n, lit);
                break;
            case LGT_C_Kind_Omni:
                if (!(l->ul_Flags & LGT_C_Flag_DistanceDir)) {
                    if (hardware)
                        hw(3, l, colour, &m);
                    else if (software)
                        LGT_SoftOmni(l, colour, &m, scale_sum, points, normals, n, lit);
                } else if (!ambient_flag || (l->ul_Flags & LGT_C_Flag_Kept)) {
                    // One distance from light to object, in world space, dims the colour for the
                    // whole object, which is then lit as by a directional light.
                    const float dist = Length(Sub(Position(lights[i]), Position(o)));
                    if (dist > l->f_Far) continue;
                    if (dist > l->f_Near) colour = MATH_ScaleColor(colour, (l->f_Far - dist) / (l->f_Far - l->f_Near));
                    if (hardware) {
                        hw(2, l, colour, &m);
                    } else if (software) {
                        const MATH_tdst_Vector j = MATH_GetRowJ(&m);
                        LGT_SoftDirectional(l, colour, &j, normals, n, lit);
                    }
                }
                break;
            default:
                break;
        }
    }

    // A character with a dynamic set gets a dim light from behind the camera.
    if (set && (set->uc_Flags & LGT_C_Set_Dynamic)) {
        const MATH_tdst_Vector to = Sub(Position(o), d->st_Camera.st_Matrix.T);
        // Adding half a turn points the axis from the object back towards the camera. With the
        // object 10 units along x, atan2 gives 0 and the cosine of pi gives -1, so the axis runs
        // along minus x.
        const float e = std::atan2(to.y, to.x) + 3.14159265f;
        const float c = std::cos(kFillElevation);
        MATH_tdst_Vector dir = Unit({std::cos(e), std::sin(e), std::sqrt(1.0f / (1.0f / (c * c) - 1.0f))});
        MATH_tdst_Vector local;
        MATH_TransformVectorNoScale(&local, &inverse, &dir);
        // Static storage keeps the record's address valid after the function returns; its contents
        // are reset on each call.
        static LightRecord fill;
        fill = {};
        fill.ul_Flags = kFillFlags;
        fill.ul_Color = kFillColour;
        if (hardware) {
            MATH_tdst_Matrix fm;
            // Only row J matters for the direction, the same row the software path reads for other
            // directional lights.
            MATH_SetIdentityMatrix(&fm);
            fm.Jx = local.x;
            fm.Jy = local.y;
            fm.Jz = local.z;
            hw(1, &fill, kFillColour, &fm);
        } else if (software) {
            LGT_SoftDirectional(&fill, kFillColour, &local, normals, n, lit);
        }
    }
}

// Adds up light at one point without a normal, so facing plays no part. Spots count by distance
// alone, with no cone test. The colour comes back unchanged if there is no display or no point.
uint32_t MESH_ApplyLightToColors(const MATH_tdst_Vector* point, void*, uint32_t colour, int outdoor, uint8_t mask) {
    DisplayRecord* d = CurrentDisplay;
    if (!d || !point) return colour;
    const LGT_tdst_List& list = d->st_LightList;
    for (int32_t i = 0; i < list.l_Count; ++i) {
        OBJ_tdst_GameObject* lo = list.dpst_Object[i];
        const LightRecord* l = LGT_GetLight(lo);
        if (!l) continue;
        const uint32_t group = (l->ul_Flags >> 24) & 31;
        if (group < 8 && (mask & (1u << group))) continue;
        const uint32_t kind = LGT_Kind(l);
        if (kind == LGT_C_Kind_Directional) {
            // Directional lights reach the point only outdoors, and those marked Kept are left
            // out; omni lights with the DistanceDir flag obey the same condition below.
            if (outdoor && !(l->ul_Flags & LGT_C_Flag_Kept)) colour = MATH_AddColorSat(colour, l->ul_Color);
            continue;
        }
        if (kind != LGT_C_Kind_Omni && kind != LGT_C_Kind_Spot) continue;
        if (kind == LGT_C_Kind_Omni && (l->ul_Flags & LGT_C_Flag_DistanceDir) &&
            !(outdoor && !(l->ul_Flags & LGT_C_Flag_Kept)))
            continue;
        const MATH_tdst_Vector v = Sub(*point, Position(lo));
        const float d2 = Dot(v, v);
        const float far2 = l->f_Far * l->f_Far, near2 = l->f_Near * l->f_Near;
        if (d2 > far2) continue;
        // The same squared falloff as in LGT_SoftSpot, here for omni lights too. Points beyond the
        // far distance were skipped, so the factor lies between 0 and 1.
        const float f = d2 > near2 ? (far2 - d2) / (far2 - near2) : 1.0f;
        colour = MATH_AddColorSat(colour, MATH_ScaleColor(l->ul_Color, f));
    }
    return colour;
}
