// Modifier functions 15700-15707, 15721-15729, 15735-15749 and 15758-15764.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"

#include <cmath>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFpalettefx.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFpose.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "PCShell/PCtimer.h"

namespace {

// The type pointer is tested first, so a modifier without a type matches nothing instead of being
// dereferenced.
bool IsType(const MDF_tdst_Modifier* m, uint32_t type) { return m->pst_Type && m->pst_Type->ul_Type == type; }

// Calls f on every modifier of the type (with data) in the object's chain.
template <typename F>
void EachOfType(const OBJ_tdst_GameObject* o, uint32_t type, F&& f) {
    // Null is accepted so that callers can pass the result of Father, or an object straight from a
    // script, without a test of their own.
    if (!o) return;
    // The next pointer is read after f has run, so f must not free m or unlink it from the chain.
    // Changing flags or data is fine.
    for (MDF_tdst_Modifier* m = MDF_GetChain(o); m; m = m->pst_Next)
        if (IsType(m, type) && m->p_Data) f(m);
}

// Stops at the first match in chain order and gives null when there is none. Modifiers without
// data are passed over, so a caller may use p_Data of the result directly.
MDF_tdst_Modifier* FirstOfType(const OBJ_tdst_GameObject* o, uint32_t type) {
    MDF_tdst_Modifier* found = nullptr;
    if (!o) return nullptr;
    for (MDF_tdst_Modifier* m = MDF_GetChain(o); m && !found; m = m->pst_Next)
        if (IsType(m, type) && m->p_Data) found = m;
    return found;
}

// The cast is unchecked: T must be the data structure that belongs to the type number. Nothing
// here notices a wrong pair.
template <typename T>
T* FirstData(const OBJ_tdst_GameObject* o, uint32_t type) {
    // Where an object has several modifiers of the type, callers of this helper reach the first
    // alone; EachOfType is for reaching them all.
    MDF_tdst_Modifier* m = FirstOfType(o, type);
    return m ? static_cast<T*>(m->p_Data) : nullptr;
}

// The current father (the second father field), null without a link.
OBJ_tdst_GameObject* Father(const OBJ_tdst_GameObject* o) {
    // An object may lack a base or a hierarchy link. The tests run from left to right, so each
    // pointer is checked before it is followed.
    if (!o || !o->pst_Base || !o->pst_Base->pst_Hierarchy) return nullptr;
    return o->pst_Base->pst_Hierarchy->pst_Father;
}

// --------------------------------------------------------------- point dynamics
MDF_tdst_PointDynamics* PointDynamics(const OBJ_tdst_GameObject* o) {
    // The extended-object flag is required before the chain is looked at. The other lookups in
    // this group do not ask for it, so use this helper instead of calling FirstData directly.
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject)) return nullptr;
    return FirstData<MDF_tdst_PointDynamics>(o, MDF_C_Type_PointDynamics);
}

// Bit 0 of a point's flags. Points that carry it are left out of the average in
// AI_EvalFunc_MDFPointDynamicsSumGet_C.
constexpr uint32_t kPointPinned = 0x1;

// --------------------------------------------------------------- spring surface
constexpr uint32_t kMaxContacts = 5;

MDF_tdst_SpringSurface* SpringSurfaceData(const OBJ_tdst_GameObject* o) {
    return FirstData<MDF_tdst_SpringSurface>(o, MDF_C_Type_SpringSurface);
}

// Appended unless already listed, five at most.
void AddContact(MDF_tdst_SpringSurface* d, OBJ_tdst_GameObject* contact) {
    // The limit is tested before the search for duplicates. With five entries nothing can change
    // in either case, and the index below stays within 0 to 4.
    if (d->ul_ContactCount >= kMaxContacts) return;
    // Compares pointers, so the same object added twice takes one place.
    for (uint32_t i = 0; i < d->ul_ContactCount; ++i)
        if (d->apst_Contacts[i] == contact) return;
    // The old count is the free place: with three contacts, the new one goes to index 3 and the
    // count becomes 4.
    d->apst_Contacts[d->ul_ContactCount++] = contact;
}

// --------------------------------------------------------------- scripted pose
MDF_tdst_ScriptedPose* PoseEntries(MDF_tdst_Modifier* m, int32_t index) {
    // Callers use this as a test that an entry exists, then pass the modifier on. It accepts a
    // null modifier, so they need not check the result of the search first.
    if (!m || !m->p_Data || index < 0) return nullptr;
    auto* d = static_cast<MDF_tdst_ScriptedPose*>(m->p_Data);
    // With a count of 4 the valid indices are 0 to 3. The entry array must exist too, whatever the
    // count says.
    return index < d->l_Count && d->dst_Entries ? d : nullptr;
}

// --------------------------------------------------------------- palette effect
MDF_tdst_PaletteFx* PaletteFx(OBJ_tdst_GameObject* o, int32_t key) {
    // The search by key comes first. A negative key becomes a large unsigned number in the cast.
    MDF_tdst_Modifier* m = MDF_PaletteFx_Find(o, static_cast<uint32_t>(key));
    // If the key finds nothing, the object's last palette effect is used, because each match
    // overwrites m. With effects A then B in the chain and an unknown key, the result is B. A
    // caller thus gets null only when the object has no such effect with data.
    if (!m) EachOfType(o, MDF_C_Type_PaletteFx, [&](MDF_tdst_Modifier* x) { m = x; });
    return m ? static_cast<MDF_tdst_PaletteFx*>(m->p_Data) : nullptr;
}

// This number is not a stored parameter: AI_EvalFunc_MDFPaletteFxParamGet_C works it out from the
// timer and the duration.
constexpr int32_t kProgressParam = 12;

// --------------------------------------------------------------- motion trails
// The object, then the bones of its skeleton group.
template <typename F>
void EachTrail(OBJ_tdst_GameObject* o, int32_t id, F&& f) {
    // Shared by the object and its bones so that both follow the same id rule.
    auto visit = [&](OBJ_tdst_GameObject* x) {
        EachOfType(x, MDF_C_Type_MotionTrail, [&](MDF_tdst_Modifier* m) {
            // An id of -1 selects all trails. It is tested before the unsigned comparison, where
            // it would otherwise mean the largest 32-bit number.
            if (id == -1 || static_cast<MDF_tdst_MotionTrail*>(m->p_Data)->ul_Id == static_cast<uint32_t>(id)) f(m);
        });
    };
    if (!o) return;
    // The object's own trails are visited before those of the bones.
    // AI_EvalFunc_MDFMotionTrailValueGet_C relies on this order when it keeps the first one.
    visit(o);
    // Only an animated object with animation data has a skeleton group to walk; for others the
    // visit ends here.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !o->pst_Base || !o->pst_Base->pst_AnimData) return;
    const GRP_tdst_Group* skeleton = o->pst_Base->pst_AnimData->pst_Group;
    // The count is read once, so f must not add bones to the group or remove them.
    const uint32_t n = GRP_ul_GetNbEntries(skeleton);
    // Places in the group that hold no object are skipped.
    for (uint32_t i = 0; i < n; ++i)
        if (OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(skeleton, i)) visit(bone);
}

// --------------------------------------------------------------- surface sprites
constexpr int32_t kLayers = 4;

MDF_tdst_SurfaceSprites* Shells(OBJ_tdst_GameObject* o) {
    return FirstData<MDF_tdst_SurfaceSprites>(o, MDF_C_Type_SurfaceSprites);
}

// Points into the modifier's own data, so it is valid only as long as that data. Layer numbers
// outside 0 to 3 give null, as does an object without the modifier.
MDF_tdst_SpriteLayer* ShellLayer(OBJ_tdst_GameObject* o, int32_t n) {
    MDF_tdst_SurfaceSprites* d = Shells(o);
    return d && n >= 0 && n < kLayers ? &d->ast_Layers[n] : nullptr;
}

}  // namespace

// Defined outside the unnamed namespace, so other sources can link to it. The effect it looks for
// is stored as a light-shafts modifier, and null means no match.
MDF_tdst_LightShafts* MDF_FindNoiseEffect(OBJ_tdst_GameObject* o, uint32_t id) {
    MDF_tdst_LightShafts* found = nullptr;
    EachOfType(o, MDF_C_Type_LightShafts, [&](MDF_tdst_Modifier* m) {
        auto* d = static_cast<MDF_tdst_LightShafts*>(m->p_Data);
        // EachOfType cannot be stopped early, so the test on found keeps the first match when two
        // effects share an id.
        if (!found && d->ul_Id == id) found = d;
    });
    return found;
}

// ================================================================== object chains
void AI_EvalFunc_MDFObjectChainActivate_C(OBJ_tdst_GameObject* o, int32_t, uint32_t bits) {
    // Clears the inactive flag, then adds the caller's bits as they are. Zero therefore activates
    // the chain and MDF_C_Inactive switches it off. Other bits passed in are set too, and a later
    // call does not clear them.
    auto set = [bits](MDF_tdst_Modifier* m) { m->ul_Flags = (m->ul_Flags & ~MDF_C_Inactive) | bits; };
    // Both the object and its father are covered, so a script may name either the holder of the
    // chain or one of its links. A missing father is ignored.
    EachOfType(o, MDF_C_Type_ObjectChain, set);
    EachOfType(Father(o), MDF_C_Type_ObjectChain, set);
}

// The modifier sits on the father, not on the link. The link is passed along so that the chain
// code knows which one is meant; without a father nothing happens.
void AI_EvalFunc_MDFObjectChainLinkPull_C(OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v, float amount) {
    EachOfType(Father(link), MDF_C_Type_ObjectChain,
               [&](MDF_tdst_Modifier* m) { MDF_ObjectChain_PullLink(m, link, v, amount); });
}

// Finds the chain as the pull does, but carries no amount; the vector is the whole input.
void AI_EvalFunc_MDFObjectChainLinkPush_C(OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v) {
    EachOfType(Father(link), MDF_C_Type_ObjectChain, [&](MDF_tdst_Modifier* m) { MDF_ObjectChain_PushLink(m, link, v); });
}

// The amount goes to the one link given, in each object chain that its father holds.
void AI_EvalFunc_MDFObjectChainLinkAdd_C(OBJ_tdst_GameObject* link, float amount) {
    EachOfType(Father(link), MDF_C_Type_ObjectChain,
               [&](MDF_tdst_Modifier* m) { MDF_ObjectChain_AddToLink(m, link, amount); });
}

// The link serves only to find the father. The call receives no link, so the request is for the
// modifier as a whole.
void AI_EvalFunc_MDFObjectChainForcesClear_C(OBJ_tdst_GameObject* link) {
    EachOfType(Father(link), MDF_C_Type_ObjectChain, [](MDF_tdst_Modifier* m) { MDF_ObjectChain_ClearForces(m); });
}

// ================================================================== point dynamics
OBJ_tdst_GameObject* AI_EvalFunc_MDFPointDynamicsStateGet_C(OBJ_tdst_GameObject* o) {
    // Null has two meanings: the object has no point dynamics, or no collision object is recorded.
    const MDF_tdst_PointDynamics* d = PointDynamics(o);
    return d ? d->pst_Collided : nullptr;
}

// Despite its name this gives a mean: the average distance moved by the free points, divided by
// the square of the frame time. With moves of 0.1 and 0.3 and a frame time of 0.1, it is 0.2 /
// 0.01 = 20.
float AI_EvalFunc_MDFPointDynamicsSumGet_C(OBJ_tdst_GameObject* o) {
    const MDF_tdst_PointDynamics* d = PointDynamics(o);
    if (!d || !d->dst_Points) return 0.0f;
    float sum = 0.0f;
    uint32_t n = 0;
    for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
        const MDF_tdst_PointDynamicsPoint& p = d->dst_Points[i];
        // Skipped points are not counted in n either, so pinned ones do not pull the average down.
        if ((p.ul_Flags & kPointPinned) || !p.pst_Source) continue;
        // The move runs from the stored previous position to where the source is now.
        const float dx = p.pst_Source->x - p.st_Previous.x, dy = p.pst_Source->y - p.st_Previous.y,
                    dz = p.pst_Source->z - p.st_Previous.z;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
        ++n;
    }
    // Every point pinned: nothing moved, rather than a division by zero.
    if (n == 0) return 0.0f;
    return sum / static_cast<float>(n) / (TIM_gf_FrameTime * TIM_gf_FrameTime);
}

void AI_EvalFunc_MDFPointDynamicsTargetSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* a,
                                             const MATH_tdst_Vector* b) {
    // The vectors are copied into the record, so the caller's may be temporaries, as the handler's
    // are. They are stored as given, without sorting low and high.
    if (MDF_tdst_PointDynamics* d = PointDynamics(o)) {
        d->st_WindLow = *a;
        d->st_WindHigh = *b;
    }
}

void AI_EvalFunc_MDFPointDynamicsReset_C(OBJ_tdst_GameObject* o) {
    // Applies the extended-object test, which EachOfType does not make. The loop then resets all
    // modifiers of the type, not just the one found here.
    if (!PointDynamics(o)) return;
    EachOfType(o, MDF_C_Type_PointDynamics, [](MDF_tdst_Modifier* m) {
        // The reinit function is optional for a type, so a null pointer is skipped.
        if (m->pst_Type->pfn_Reinit) m->pst_Type->pfn_Reinit(m);
    });
}

// ================================================================== scripted pose
void AI_EvalFunc_MDFScriptedPoseCountSet_C(OBJ_tdst_GameObject* o, int32_t count) {
    // The count goes on unchanged; only the presence of the modifier and its data is checked here.
    if (MDF_tdst_Modifier* m = MDF_ScriptedPose_Find(o); m && m->p_Data) MDF_ScriptedPose_SetCount(m, count);
}

void AI_EvalFunc_MDFScriptedPoseEntrySet_C(OBJ_tdst_GameObject* o, int32_t index, const MATH_tdst_Vector* a,
                                           const MATH_tdst_Vector* b, const MATH_tdst_Vector* c,
                                           const MATH_tdst_Vector* d) {
    MDF_tdst_Modifier* m = MDF_ScriptedPose_Find(o);
    // An index beyond the current count is ignored and does not add an entry, so the count has to
    // be set before the entries.
    if (PoseEntries(m, index)) MDF_ScriptedPose_SetEntry(m, index, a, b, c, d);
}

void AI_EvalFunc_MDFScriptedPoseEntrySlotSet_C(OBJ_tdst_GameObject* o, int32_t index, int32_t slot) {
    MDF_tdst_Modifier* m = MDF_ScriptedPose_Find(o);
    // Two different numbers are checked: index picks the entry, while slot is the value stored in
    // it and is only refused here when negative.
    if (slot >= 0 && PoseEntries(m, index)) MDF_ScriptedPose_SetEntrySlot(m, index, slot);
}

int32_t AI_EvalFunc_MDFScriptedPoseEntrySlotGet_C(OBJ_tdst_GameObject* o, int32_t index) {
    MDF_tdst_Modifier* m = MDF_ScriptedPose_Find(o);
    // The answer 0 also stands for a missing modifier or entry, so it cannot be told apart from
    // slot 0.
    return PoseEntries(m, index) ? MDF_ScriptedPose_GetEntrySlot(m, index) : 0;
}

void AI_EvalFunc_MDFScriptedPoseEntryActiveSet_C(OBJ_tdst_GameObject* o, int32_t index, int32_t value) {
    MDF_tdst_Modifier* m = MDF_ScriptedPose_Find(o);
    if (PoseEntries(m, index)) MDF_ScriptedPose_SetEntryActive(m, index, value);
}

OBJ_tdst_GameObject* AI_EvalFunc_MDFScriptedPoseObjectGet_C(OBJ_tdst_GameObject* o, int32_t slot) {
    MDF_tdst_Modifier* m = MDF_ScriptedPose_Find(o);
    // Takes a slot, not an entry index, so the entry check used by the functions above does not
    // apply.
    return m && m->p_Data ? MDF_ScriptedPose_GetObject(m, slot) : nullptr;
}

// ================================================================== palette effects
void AI_EvalFunc_MDFPaletteFxParamSet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t param, float value) {
    // Goes through PaletteFx, so an unknown key falls back to another effect on the object instead
    // of being ignored.
    if (MDF_tdst_PaletteFx* d = PaletteFx(o, key)) MDF_PaletteFx_SetParam(d, param, value);
}

float AI_EvalFunc_MDFPaletteFxParamGet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t param) {
    MDF_tdst_PaletteFx* d = PaletteFx(o, key);
    if (!d) return 0.0f;
    // All parameters but the progress are read from the effect itself.
    if (param != kProgressParam) return MDF_PaletteFx_GetParam(d, param);
    // Progress is worked out for mode 0 alone; in the other modes it reads as 0.
    if (d->ul_Mode != 0) return 0.0f;
    // Parameter 0 serves as the length of the sequence. The test below is written as a negation so
    // that a NaN length also takes the branch without division.
    const float duration = MDF_PaletteFx_GetParam(d, 0);
    const float progress = d->st_Dissolve.f_MainTimer;
    // A sequence of no length is over as soon as it has begun.
    if (!(duration > 0.0f)) return progress > 0.0f ? 1.0f : 0.0f;
    // With a length of 2, a timer at 1.5 gives 0.75 and a timer at 3 is held at 1.
    return std::fmin(progress / duration, 1.0f);
}

void AI_EvalFunc_MDFPaletteFxValueSet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t skip, int32_t value) {
    // A non-zero skip turns the call into a no-op, before the effect is even looked up.
    if (skip != 0) return;
    if (MDF_tdst_PaletteFx* d = PaletteFx(o, key)) MDF_PaletteFx_SetVariant(d, static_cast<uint32_t>(value));
}

void AI_EvalFunc_MDFPaletteFxFlagsSet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t which, int32_t on) {
    // Only the lowest bit of on counts: 3 switches on, 2 switches off.
    if (MDF_tdst_PaletteFx* d = PaletteFx(o, key)) MDF_PaletteFx_SetFlags(d, which, on & 1);
}

void AI_EvalFunc_MDFPaletteFxTrigger_C(OBJ_tdst_GameObject* o, int32_t key, int32_t which) {
    if (MDF_tdst_PaletteFx* d = PaletteFx(o, key)) MDF_PaletteFx_Trigger(d, which);
}

void AI_EvalFunc_MDFPaletteFxObjectSet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t skip,
                                         OBJ_tdst_GameObject* target) {
    if (skip != 0) return;
    // The object that carries the effect and the target it is given are separate; target is handed
    // on as it is.
    if (MDF_tdst_PaletteFx* d = PaletteFx(o, key)) MDF_PaletteFx_SetTargetObject(d, target);
}

void AI_EvalFunc_MDFPaletteFxVectorsSet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t skip,
                                          const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                          const MATH_tdst_Vector* c, const MATH_tdst_Vector* d) {
    if (skip != 0) return;
    // Looked up before the matrix is built, so no work is done for an object without the effect.
    MDF_tdst_PaletteFx* fx = PaletteFx(o, key);
    if (!fx) return;
    const MATH_tdst_Vector one{1.0f, 1.0f, 1.0f};
    MATH_tdst_Matrix M;
    // The order changes here: a, the first vector from the script, is passed fourth, after b, c
    // and d. The scale is 1 on each axis.
    MATH_MakeMatrix(&M, b, c, d, a, &one, 0.0f, 6);
    MDF_PaletteFx_SetTargetMatrix(fx, &M);
}

// ================================================================== motion trails
void AI_EvalFunc_MDFMotionTrailActivate_C(OBJ_tdst_GameObject* o, int32_t id, int32_t on) {
    // Any non-zero value activates, and an id of -1 reaches all trails of the object and its
    // bones.
    EachTrail(o, id, [on](MDF_tdst_Modifier* m) {
        if (on == 0) m->ul_Flags |= MDF_C_Inactive;
        else m->ul_Flags &= ~MDF_C_Inactive;
    });
}

void AI_EvalFunc_MDFMotionTrailValueSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t key, float value) {
    EachTrail(o, id, [&](MDF_tdst_Modifier* m) {
        auto* d = static_cast<MDF_tdst_MotionTrail*>(m->p_Data);
        // This return leaves the lambda, not the function: a trail without lines is passed over
        // and the walk goes on to the next.
        if (!d->dst_Lines) return;
        // A key of -1 sets the width of all lines; otherwise it must equal the line's matrix
        // index, and several lines may match.
        for (uint32_t i = 0; i < d->ul_LineCount; ++i)
            if (key == -1 || d->dst_Lines[i].ul_MatrixIndex == static_cast<uint32_t>(key)) d->dst_Lines[i].f_Width = value;
    });
}

int32_t AI_EvalFunc_MDFMotionTrailValueGet_C(OBJ_tdst_GameObject* o, int32_t id) {
    const MDF_tdst_MotionTrail* first = nullptr;
    EachTrail(o, id, [&](MDF_tdst_Modifier* m) {
        // Later visits leave the pointer alone, so a trail on the object itself wins over one on a
        // bone.
        if (!first) first = static_cast<MDF_tdst_MotionTrail*>(m->p_Data);
    });
    // Returns -1 when no trail matches, which keeps that case apart from a last-drawn value of 0.
    return first ? static_cast<int32_t>(first->ul_LastDrawn) : -1;
}

// ================================================================== light-shaft noise
void AI_EvalFunc_MDFNoiseEffectFlagSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t bit, int32_t value) {
    MDF_tdst_LightShafts* d = MDF_FindNoiseEffect(o, static_cast<uint32_t>(id));
    // Twelve flags, bits 0 to 11, are open to scripts. The range test also keeps the shift below
    // within the width of the integer.
    if (!d || bit < 0 || bit > 11) return;
    // Only the lowest bit of value decides, so 2 clears the flag just as 0 does.
    if (value & 1) d->ul_Flags |= 1u << bit;
    else d->ul_Flags &= ~(1u << bit);
}

void AI_EvalFunc_MDFNoiseEffectParamSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t index, float value) {
    MDF_tdst_LightShafts* d = MDF_FindNoiseEffect(o, static_cast<uint32_t>(id));
    // The limit must match the number of pointers in the array below; add to one and the other has
    // to follow.
    if (!d || index < 0 || index >= 13) return;
    // The order of this list is what the script's index means: 3 is the width and 10 the alpha.
    // Moving an entry would silently redirect existing scripts. The array holds addresses, so the
    // write lands in the effect itself.
    float* params[] = {&d->f_Length,        &d->f_LengthNoiseAmp, &d->f_LengthNoiseFreq, &d->f_Width,
                       &d->f_WidthNoiseAmp, &d->f_WidthNoiseFreq, &d->f_PosNoiseAmp,     &d->f_PosNoiseFreq,
                       &d->f_DirNoiseAmp,   &d->f_DirNoiseFreq,   &d->f_Alpha,           &d->f_AlphaNoiseAmp,
                       &d->f_AlphaNoiseFreq};
    *params[index] = value;
}

void AI_EvalFunc_MDFNoiseEffectParam2Set_C(OBJ_tdst_GameObject* o, int32_t id, int32_t index, int32_t value) {
    MDF_tdst_LightShafts* d = MDF_FindNoiseEffect(o, static_cast<uint32_t>(id));
    if (!d) return;
    // The value is reinterpreted as unsigned, so a colour with its top bit set, negative as a
    // signed number, keeps its bits.
    const auto v = static_cast<uint32_t>(value);
    switch (index) {
        case 0: d->ul_StartColor = v; break;
        case 1: d->ul_EndColor = v; break;
        case 2: d->ul_CapColor = v; break;
        // Renames the effect: later calls must use the new id to find it. Indices 3 and 4 fall to
        // the default and change nothing.
        case 5: d->ul_Id = v; break;
        default: break;
    }
}

// ================================================================== table handlers
namespace {

// A handler uses up one node, and the interpreter gets the next one back.
AI_Node* Done(AI_Node* node) { return node + 1; }

template <void (*F)(OBJ_tdst_GameObject*)>
AI_Node* TargetCall(AI_Node* node) {
    // For handlers whose sole operand is the target. F is a template argument, so each use becomes
    // a handler for one fixed function.
    F(aiargs::TakeTarget());
    return Done(node);
}

// Surface-sprite shells: a float field of the record, or of layer n.
template <float MDF_tdst_SurfaceSprites::*Field>
AI_Node* ShellParam(AI_Node* node) {
    // The value is taken before the modifier is looked up, and the target is taken in the
    // condition itself. The operands are thus used up even when the object has no shells.
    const float v = AI_TakeFloat();
    if (MDF_tdst_SurfaceSprites* d = Shells(aiargs::TakeTarget())) d->*Field = v;
    return Done(node);
}
template <float MDF_tdst_SpriteLayer::*Field>
AI_Node* ShellLayerValue(AI_Node* node) {
    const float v = AI_TakeFloat();
    // Operands come off last first: the value, then the layer number, then the target. A number
    // outside the four layers writes nothing.
    const int32_t n = AI_TakeInt();
    if (MDF_tdst_SpriteLayer* l = ShellLayer(aiargs::TakeTarget(), n)) l->*Field = v;
    return Done(node);
}

}  // namespace

AI_Node* AI_EvalFunc_MDFObjectChainActivate(AI_Node* node) {
    const int32_t bits = AI_TakeInt();
    // Not used by the function, but it must still be taken, or the next take would read this
    // operand as the target.
    const int32_t unused = AI_TakeInt();
    AI_EvalFunc_MDFObjectChainActivate_C(aiargs::TakeTarget(), unused, static_cast<uint32_t>(bits));
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFObjectChainLinkPull(AI_Node* node) {
    // The takes are separate statements because their order matters. C++ does not fix the order in
    // which the arguments of one call are evaluated.
    const float amount = AI_TakeFloat();
    const MATH_tdst_Vector v = aiargs::TakeVector();
    // Uses TakeObject, since the link is an operand of its own, unlike the TakeTarget used by the
    // chain activation.
    AI_EvalFunc_MDFObjectChainLinkPull_C(aiargs::TakeObject(), &v, amount);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFObjectChainLinkPush(AI_Node* node) {
    const MATH_tdst_Vector v = aiargs::TakeVector();
    AI_EvalFunc_MDFObjectChainLinkPush_C(aiargs::TakeObject(), &v);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFObjectChainLinkAdd(AI_Node* node) {
    const float amount = AI_TakeFloat();
    AI_EvalFunc_MDFObjectChainLinkAdd_C(aiargs::TakeObject(), amount);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFObjectChainForcesClear(AI_Node* node) {
    AI_EvalFunc_MDFObjectChainForcesClear_C(aiargs::TakeObject());
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPointDynamicsStateGet(AI_Node* node) {
    aiargs::PushObject(AI_EvalFunc_MDFPointDynamicsStateGet_C(aiargs::TakeTarget()));
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPointDynamicsSumGet(AI_Node* node) {
    // An object without point dynamics still pushes 0, so the script gets a result in each case.
    AI_PushFloat(AI_EvalFunc_MDFPointDynamicsSumGet_C(aiargs::TakeTarget()));
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPointDynamicsTargetSet(AI_Node* node) {
    // The second vector comes off first; exchanging these two lines would swap the low and high
    // wind bounds.
    const MATH_tdst_Vector b = aiargs::TakeVector();
    const MATH_tdst_Vector a = aiargs::TakeVector();
    AI_EvalFunc_MDFPointDynamicsTargetSet_C(aiargs::TakeTarget(), &a, &b);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPointDynamicsReset(AI_Node* node) {
    return TargetCall<AI_EvalFunc_MDFPointDynamicsReset_C>(node);
}

AI_Node* AI_EvalFunc_MDFSpringSurfaceContactAdd(AI_Node* node) {
    // Taken ahead of the target and before the modifier is known to exist, so that the operand is
    // used up either way.
    OBJ_tdst_GameObject* contact = aiargs::TakeObject();
    if (MDF_tdst_SpringSurface* d = SpringSurfaceData(aiargs::TakeTarget())) AddContact(d, contact);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFScriptedPoseCountSet(AI_Node* node) {
    const int32_t count = AI_TakeInt();
    AI_EvalFunc_MDFScriptedPoseCountSet_C(aiargs::TakeTarget(), count);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFScriptedPoseEntrySet(AI_Node* node) {
    // The vectors come off from d back to a, then the index, then the target, the reverse of the
    // function's parameter list.
    const MATH_tdst_Vector d = aiargs::TakeVector();
    const MATH_tdst_Vector c = aiargs::TakeVector();
    const MATH_tdst_Vector b = aiargs::TakeVector();
    const MATH_tdst_Vector a = aiargs::TakeVector();
    const int32_t index = AI_TakeInt();
    AI_EvalFunc_MDFScriptedPoseEntrySet_C(aiargs::TakeTarget(), index, &a, &b, &c, &d);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFScriptedPoseEntrySlotSet(AI_Node* node) {
    // Both operands are integers, so a swapped order would compile and write the index as the
    // slot.
    const int32_t slot = AI_TakeInt();
    const int32_t index = AI_TakeInt();
    AI_EvalFunc_MDFScriptedPoseEntrySlotSet_C(aiargs::TakeTarget(), index, slot);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFScriptedPoseEntrySlotGet(AI_Node* node) {
    const int32_t index = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_MDFScriptedPoseEntrySlotGet_C(aiargs::TakeTarget(), index));
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFScriptedPoseEntryActiveSet(AI_Node* node) {
    const auto value = static_cast<int32_t>(aiargs::TakeWord());  // taken as it is, no conversion
    const int32_t index = AI_TakeInt();
    AI_EvalFunc_MDFScriptedPoseEntryActiveSet_C(aiargs::TakeTarget(), index, value);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFScriptedPoseEntryActiveGet(AI_Node* node) {
    const int32_t index = AI_TakeInt();
    MDF_tdst_Modifier* m = MDF_ScriptedPose_Find(aiargs::TakeTarget());
    // Follows the same rule as the slot getter: 0 is pushed when the modifier or the entry is
    // missing, so the script cannot tell that from an inactive entry.
    AI_PushInt(PoseEntries(m, index) ? MDF_ScriptedPose_GetEntryActive(m, index) : 0);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFScriptedPoseObjectGet(AI_Node* node) {
    const int32_t slot = AI_TakeInt();
    aiargs::PushObject(AI_EvalFunc_MDFScriptedPoseObjectGet_C(aiargs::TakeTarget(), slot));
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPaletteFxParamSet(AI_Node* node) {
    const float value = AI_TakeFloat();
    const int32_t param = AI_TakeInt();
    const int32_t key = AI_TakeInt();
    AI_EvalFunc_MDFPaletteFxParamSet_C(aiargs::TakeTarget(), key, param, value);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPaletteFxParamGet(AI_Node* node) {
    const int32_t param = AI_TakeInt();
    const int32_t key = AI_TakeInt();
    AI_PushFloat(AI_EvalFunc_MDFPaletteFxParamGet_C(aiargs::TakeTarget(), key, param));
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPaletteFxValueSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    // Taken even when it makes the call do nothing, because the key and the target lie behind it.
    const int32_t skip = AI_TakeInt();
    const int32_t key = AI_TakeInt();
    AI_EvalFunc_MDFPaletteFxValueSet_C(aiargs::TakeTarget(), key, skip, value);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPaletteFxFlagsSet(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    const int32_t which = AI_TakeInt();
    const int32_t key = AI_TakeInt();
    AI_EvalFunc_MDFPaletteFxFlagsSet_C(aiargs::TakeTarget(), key, which, on);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPaletteFxTrigger(AI_Node* node) {
    const int32_t which = AI_TakeInt();
    const int32_t key = AI_TakeInt();
    AI_EvalFunc_MDFPaletteFxTrigger_C(aiargs::TakeTarget(), key, which);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPaletteFxObjectSet(AI_Node* node) {
    // The new target object is an explicit operand, whereas the object carrying the effect comes
    // from TakeTarget at the end.
    OBJ_tdst_GameObject* target = aiargs::TakeObject();
    const int32_t skip = AI_TakeInt();
    const int32_t key = AI_TakeInt();
    AI_EvalFunc_MDFPaletteFxObjectSet_C(aiargs::TakeTarget(), key, skip, target);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFPaletteFxVectorsSet(AI_Node* node) {
    const MATH_tdst_Vector d = aiargs::TakeVector();
    const MATH_tdst_Vector c = aiargs::TakeVector();
    const MATH_tdst_Vector b = aiargs::TakeVector();
    const MATH_tdst_Vector a = aiargs::TakeVector();
    const int32_t skip = AI_TakeInt();
    const int32_t key = AI_TakeInt();
    // The vectors are locals of this handler, so the pointers hold only during the call.
    AI_EvalFunc_MDFPaletteFxVectorsSet_C(aiargs::TakeTarget(), key, skip, &a, &b, &c, &d);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFMotionTrailActivate(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_MDFMotionTrailActivate_C(aiargs::TakeTarget(), id, on);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFMotionTrailValueSet(AI_Node* node) {
    const float value = AI_TakeFloat();
    const int32_t key = AI_TakeInt();
    // Id and key are both integers with -1 as a wildcard: id selects the trails, key the lines
    // within them.
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_MDFMotionTrailValueSet_C(aiargs::TakeTarget(), id, key, value);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFMotionTrailValueGet(AI_Node* node) {
    const int32_t id = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_MDFMotionTrailValueGet_C(aiargs::TakeTarget(), id));
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFNoiseEffectFlagSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t bit = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    // The mask keeps the low byte, and the function then looks at its lowest bit, so the mask does
    // not change the outcome.
    AI_EvalFunc_MDFNoiseEffectFlagSet_C(aiargs::TakeTarget(), id, bit, value & 0xFF);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFNoiseEffectParamSet(AI_Node* node) {
    const float value = AI_TakeFloat();
    const int32_t index = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_MDFNoiseEffectParamSet_C(aiargs::TakeTarget(), id, index, value);
    return Done(node);
}

AI_Node* AI_EvalFunc_MDFNoiseEffectParam2Set(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t index = AI_TakeInt();
    // The id names the effect as it is before the call, also when index 5 is about to change it.
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_MDFNoiseEffectParam2Set_C(aiargs::TakeTarget(), id, index, value);
    return Done(node);
}

// The letters A to E follow no field names; the template argument shows which field each handler
// writes.
AI_Node* AI_EvalFunc_MDFFurShellsParamASet(AI_Node* node) { return ShellParam<&MDF_tdst_SurfaceSprites::f_SizeScale>(node); }
AI_Node* AI_EvalFunc_MDFFurShellsParamBSet(AI_Node* node) { return ShellParam<&MDF_tdst_SurfaceSprites::f_ValueScale>(node); }
AI_Node* AI_EvalFunc_MDFFurShellsParamCSet(AI_Node* node) { return ShellParam<&MDF_tdst_SurfaceSprites::f_ShellOffset>(node); }
AI_Node* AI_EvalFunc_MDFFurShellsParamDSet(AI_Node* node) { return ShellParam<&MDF_tdst_SurfaceSprites::f_Jitter>(node); }
AI_Node* AI_EvalFunc_MDFFurShellsParamESet(AI_Node* node) { return ShellParam<&MDF_tdst_SurfaceSprites::f_CameraPush>(node); }

AI_Node* AI_EvalFunc_MDFFurShellsEntryMaterialSet(AI_Node* node) {
    // Comes off before the layer number and is stored as the layer's material. ShellLayer checks
    // the layer number; the material number is not checked here.
    const int32_t index = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    if (MDF_tdst_SpriteLayer* l = ShellLayer(aiargs::TakeTarget(), n)) l->ul_Material = static_cast<uint32_t>(index);
    return Done(node);
}
// Value1 to Value3 stand for the layer's size, size jitter and value, in that order, and the
// script gives the layer number before the value.
AI_Node* AI_EvalFunc_MDFFurShellsEntryValue1Set(AI_Node* node) { return ShellLayerValue<&MDF_tdst_SpriteLayer::f_Size>(node); }
AI_Node* AI_EvalFunc_MDFFurShellsEntryValue2Set(AI_Node* node) {
    return ShellLayerValue<&MDF_tdst_SpriteLayer::f_SizeJitter>(node);
}
AI_Node* AI_EvalFunc_MDFFurShellsEntryValue3Set(AI_Node* node) { return ShellLayerValue<&MDF_tdst_SpriteLayer::f_Value>(node); }
