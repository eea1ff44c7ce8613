// The object visual, particle and morph functions.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

#include <cmath>
#include <cstring>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsoundevents.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsprites.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"

using aiargs::PushObject;
using aiargs::TakeObject;
using aiargs::TakeTarget;
using aiargs::TakeVector;
using aiargs::TakeWord;

namespace {

// Raised when the first reference, the flags or the values are written; a write of the second
// reference leaves it alone.
constexpr uint32_t kRefChanged = 0x08;
// Marks the first reference as written by a script. A non-null reference without this mark counts
// as given by the file and is protected.
constexpr uint32_t kRef1ByScript = 0x10;
constexpr uint32_t kRef2ByScript = 0x20;
// Dropped when the flag or the values are set, and otherwise only copied from one record to
// another.
constexpr uint32_t kRefCleared = 0x40;
constexpr uint32_t kParticleReset = 0x2000000;
// Slots 0 to 30 are floats, 31 is the emission rate, 32 a single byte, and 33 and 34 raw words.
constexpr int32_t kParamSlots = 35;
constexpr int32_t kShortParam = 32;

// These two wrappers accept a null object, so the functions below need only test the result.
ParticleInstance* Instance(OBJ_tdst_GameObject* o) { return o ? PART_GetInstance(o) : nullptr; }
ParticleGenerator* Generator(OBJ_tdst_GameObject* o) { return o ? PART_GetGenerator(o) : nullptr; }

// The display draws the object again.
void ClearSkip(OBJ_tdst_GameObject* o) { o->uc_ExtraFlags &= static_cast<uint8_t>(~PART_C_IdleBit); }

// Visual rule of a reference write: a reference the object's file gave
// stays until a script replaced it once.
void WriteVisualRef(OBJ_tdst_Visual* v, OBJ_tdst_GameObject* ref, bool second) {
    // A write is accepted when the slot is empty or already carries its script mark. Writing null
    // to an empty slot also sets the mark, so the slot stays open to scripts afterwards.
    if (!second) {
        if (v->pst_RefObject1 && !(v->ul_RefFlags & kRef1ByScript)) return;
        v->pst_RefObject1 = ref;
        v->ul_RefFlags |= kRefChanged | kRef1ByScript;
    } else {
        if (v->pst_RefObject2 && !(v->ul_RefFlags & kRef2ByScript)) return;
        v->pst_RefObject2 = ref;
        v->ul_RefFlags |= kRef2ByScript;
    }
}

// An object with a visual takes the reference itself. One with only animation data spreads it over
// the visuals of its bones.
void WriteRef(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* ref, bool second) {
    if (!o) return;
    if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o)) {
        WriteVisualRef(v, ref, second);
        return;
    }
    ANI_tdst_Data* anim = OBJ_pst_GetAnimData(o);
    if (!anim) return;
    // The reference belongs to the top animated object of a hierarchy.
    for (OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o); link && link->pst_Father;
         link = OBJ_pst_GetLink(link->pst_Father)) {
        // An animated father at any height makes this object a lower part of a character, so
        // nothing is written.
        if (OBJ_pst_GetAnimData(link->pst_Father)) return;
    }
    // The animation data keeps its first reference as the lighting reference
    // of the character; a file-given one stays.
    if (!second) {
        // The animation data has no script mark, so any non-null reference stays, even one written
        // by an earlier call. The return also skips the bones.
        if (anim->pst_AmbientRef) return;
        anim->pst_AmbientRef = ref;
    }
    // A second reference has no place in the animation data, so without a bone group it is not
    // stored at all.
    if (!anim->pst_Group || !anim->pst_Group->pst_AllObjects) return;
    TAB_tdst_PFTable* bones = anim->pst_Group->pst_AllObjects;
    // p_NextElem lies one past the last used element, and slots freed in between stay in the
    // table. They must be skipped before the pointer is used as an object.
    for (TAB_tdst_PFElem* e = bones->p_Table; e && e < bones->p_NextElem; ++e) {
        if (TAB_IsFreeSlot(e->p_Pointer)) continue;
        if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer))) {
            WriteVisualRef(v, ref, second);
        }
    }
}

// The reference record of an object: its visual's, else its animation
// data's; no values when it has neither.
struct RefRecord {
    // The pointers lead into the object, so writes through them change it directly. When values is
    // set, exactly one of the two flag pointers is set too.
    OBJ_tdst_RefValues* values = nullptr;
    uint32_t* visual_flags = nullptr;
    uint8_t* anim_flags = nullptr;

    // Callers must test values first: in an empty record both flag pointers are null, and this
    // would read through one of them.
    uint32_t Flags() const { return visual_flags ? *visual_flags : *anim_flags; }
    // Animation data keeps its flags in one byte, so bits above 0xFF are lost there; the four
    // reference bits named above all fit.
    void SetFlags(uint32_t f) const {
        if (visual_flags) {
            *visual_flags = f;
        } else {
            *anim_flags = static_cast<uint8_t>(f);
        }
    }
};

// The visual comes first, so an object with both a visual and animation data only ever uses the
// visual's record.
RefRecord RefRecordOf(OBJ_tdst_GameObject* o) {
    if (!o) return {};
    if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o)) return {&v->st_RefValues, &v->ul_RefFlags, nullptr};
    if (ANI_tdst_Data* anim = OBJ_pst_GetAnimData(o)) return {&anim->st_RefValues, nullptr, &anim->uc_TextureSetControl};
    return {};
}

OBJ_tdst_GameObject* CurrentFather(OBJ_tdst_GameObject* o) {
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link ? link->pst_Father : nullptr;
}

// Reaches only the first morph modifier of the object, at position 0. The extended part is tested
// first because the modifiers hang on it.
MDF_tdst_Morph* Morph(OBJ_tdst_GameObject* o) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return nullptr;
    MDF_tdst_Modifier* m = MDF_FindModifier(o, MDF_C_Type_Morph, 0, MDF_C_FindByPosition);
    return m ? static_cast<MDF_tdst_Morph*>(m->p_Data) : nullptr;
}

// Accepts a null morph, so lookups can be nested, as in Channel(Morph(OrBone(o, bone)), channel),
// with one null test at the end.
MDF_tdst_MorphChannel* Channel(MDF_tdst_Morph* d, int32_t c) {
    return d && c >= 0 && c < d->l_ChannelCount && d->dst_Channels ? &d->dst_Channels[c] : nullptr;
}

// The object, or its bone n when n is not -1 (null when there is none).
OBJ_tdst_GameObject* OrBone(OBJ_tdst_GameObject* o, int32_t bone) {
    // Only -1 means the object itself. Any other negative number turns into a very large bone
    // index by the cast.
    if (!o || bone == -1) return o;
    return ANI_GetBoneObject(o, static_cast<uint32_t>(bone));
}

// A target at or above the morph's count is refused, but negative ones pass: -1 is stored as
// 0xFFFFFFFF, the value OBJMorphBoneChannelReset_C writes.
void SetTarget(MDF_tdst_Morph* d, int32_t channel, int32_t i, int32_t target) {
    MDF_tdst_MorphChannel* c = Channel(d, channel);
    if (!c || i < 0 || i >= c->l_Count || target >= d->l_TargetCount) return;
    c->pul_Targets[i] = static_cast<uint32_t>(target);
}

// Returns a copy of the translation in the global matrix; the object must not be null.
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) { return OBJ_GetGlobalMatrixRef(o)->T; }

}  // namespace

// ================================================================== visual and references
void AI_EvalFunc_OBJOverrideMaterialSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* model, int32_t index) {
    // Takes the override from the model's material. The model and its visual are needed even for
    // index -1, since those tests come before the override is cleared.
    if (!o || !model || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_BaseObject) || !o->pst_Base) return;
    OBJ_tdst_Visual* mv = OBJ_pst_GetVisual(model);
    // Below -1 names no sub-material: left as it is.
    if (!mv || index < -1) return;
    if (index == -1) {
        o->pst_Base->pst_MaterialOverride = nullptr;
        return;
    }
    GraphicObject* m = mv->pst_Material;
    if (m && GOBJ_GetTypeNumber(m) == GOBJ_C_Type_MultiMaterial) {
        const auto* multi = reinterpret_cast<const MultiMaterial*>(m);
        // The index wraps round, so 5 with three sub-materials picks number 2. An empty
        // multi-material gives null, which avoids a division by zero and removes the override. For
        // a plain material the index plays no part.
        m = multi->l_NumberOfSubMaterials > 0
                ? MTL_GetMultiEntry(m, static_cast<uint32_t>(index % multi->l_NumberOfSubMaterials))
                : nullptr;
    }
    o->pst_Base->pst_MaterialOverride = m;
}

void AI_EvalFunc_OBJVisualFlagsSetKeep_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear) {
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    // Clearing comes last and wins for a bit in both masks: 0x5 with set 0x2 and clear 0x3 becomes
    // 0x7, then 0x4.
    if (v) v->ul_DrawMask = (v->ul_DrawMask | set) & ~clear;
}

void AI_EvalFunc_OBJRefObjectSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* ref) { WriteRef(o, ref, false); }
void AI_EvalFunc_OBJRefObject2Set_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* ref) { WriteRef(o, ref, true); }

// Reads from the same places WriteRef writes to, the visual first and then the animation data.
OBJ_tdst_GameObject* AI_EvalFunc_OBJRefObjectGet_C(OBJ_tdst_GameObject* o) {
    if (!o) return nullptr;
    if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o)) return v->pst_RefObject1;
    if (ANI_tdst_Data* anim = OBJ_pst_GetAnimData(o)) return anim->pst_AmbientRef;
    return nullptr;
}

// Only a visual holds a second reference, so an object with animation data alone answers null even
// after a write reached its bones.
OBJ_tdst_GameObject* AI_EvalFunc_OBJRefObject2Get_C(OBJ_tdst_GameObject* o) {
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    return v ? v->pst_RefObject2 : nullptr;
}

// Acts on a visual only, whereas OBJRefValuesSet_C also makes this flag change in animation data.
void AI_EvalFunc_OBJRefFlagSet_C(OBJ_tdst_GameObject* o) {
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    if (v) v->ul_RefFlags = (v->ul_RefFlags | kRefChanged) & ~kRefCleared;
}

// Copies the values and the state bits from s to o, then climbs both hierarchies in step and
// repeats this for each pair of fathers.
void AI_EvalFunc_OBJRefRecordCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* s) {
    // These bits follow the source, and the rest stay the target's own. Leaving the Copied bit
    // aside, a target of 0x60 and a source of 0x18 give 0x38: 0x40 goes, 0x08 comes over and 0x10
    // is set.
    constexpr uint32_t kTaken = kRefChanged | OBJ_C_RefFlag_Copied | kRefCleared;
    while (o && s) {
        const RefRecord r = RefRecordOf(o);
        const RefRecord from = RefRecordOf(s);
        // Also guards Flags and SetFlags below, which need a filled record.
        if (!r.values || !from.values) return;
        // A reference given by the object's file stays, and so do its values.
        if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o); v && v->pst_RefObject1 && !(v->ul_RefFlags & kRef1ByScript))
            return;
        r.SetFlags(((r.Flags() | kRef1ByScript) & ~kTaken) | (from.Flags() & kTaken));
        // memmove allows both sides to be the same record, as when an object is copied onto
        // itself.
        std::memmove(r.values->aul_B, from.values->aul_B, sizeof r.values->aul_B);
        std::memmove(r.values->aul_A, from.values->aul_A, sizeof r.values->aul_A);
        // Attached objects pass the copy on to their fathers, as long as both
        // fathers carry a record.
        OBJ_tdst_GameObject* of = CurrentFather(o);
        OBJ_tdst_GameObject* sf = CurrentFather(s);
        // The climb ends as soon as either side has no father or a father has no record; pairs
        // already copied stay changed.
        if (!of || !sf || !RefRecordOf(of).values || !RefRecordOf(sf).values) return;
        o = of;
        s = sf;
    }
}

void AI_EvalFunc_OBJRefValuesSet_C(OBJ_tdst_GameObject* o, int32_t value) {
    const RefRecord r = RefRecordOf(o);
    if (!r.values) return;
    // Every word of aul_B gets the same value, while aul_A keeps its contents.
    for (uint32_t& b : r.values->aul_B) b = static_cast<uint32_t>(value);
    r.SetFlags((r.Flags() | kRefChanged) & ~kRefCleared);
}

// Shares the other object's graphic object, or with null drops both the graphic object and the
// material. Each pointer the visual keeps is backed by one counted reference.
void AI_EvalFunc_OBJVisualShare_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    if (!v) return;
    if (!other) {
        if (v->pst_GO) GOBJ_CallRelease(v->pst_GO);
        if (v->pst_Material) GOBJ_CallRelease(v->pst_Material);
        // Cleared after the release, so a later call does not release the same objects again.
        v->pst_GO = nullptr;
        v->pst_Material = nullptr;
        return;
    }
    OBJ_tdst_Visual* ov = OBJ_pst_GetVisual(other);
    if (!ov) return;
    // Reference first, so that sharing one's own graphic object keeps it alive.
    if (ov->pst_GO) GOBJ_CallAddRef(ov->pst_GO);
    // The graphic object is always replaced, even by null when the other object has none.
    if (v->pst_GO) GOBJ_CallRelease(v->pst_GO);
    v->pst_GO = ov->pst_GO;
    // A material already present is kept; the other's is taken, with its own reference, only into
    // an empty place.
    if (!v->pst_Material && ov->pst_Material) {
        GOBJ_CallAddRef(ov->pst_Material);
        v->pst_Material = ov->pst_Material;
    }
}

AI_Node* AI_EvalFunc_OBJOverrideMaterialSet(AI_Node* node) {
    // As in the handlers below, the last argument comes off first and the target object last, each
    // in its own statement so that the order is fixed.
    const int32_t index = AI_TakeInt();
    OBJ_tdst_GameObject* model = TakeObject();
    AI_EvalFunc_OBJOverrideMaterialSet_C(TakeTarget(), model, index);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJVisualFlagsSetKeep(AI_Node* node) {
    // The clear mask lies above the set mask, so it is taken first although the direct body lists
    // it second.
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_OBJVisualFlagsSetKeep_C(TakeTarget(), set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRefObjectSet(AI_Node* node) {
    OBJ_tdst_GameObject* ref = TakeObject();
    AI_EvalFunc_OBJRefObjectSet_C(TakeTarget(), ref);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRefObjectGet(AI_Node* node) {
    PushObject(AI_EvalFunc_OBJRefObjectGet_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRefFlagSet(AI_Node* node) {
    AI_EvalFunc_OBJRefFlagSet_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJVisualShare(AI_Node* node) {
    OBJ_tdst_GameObject* other = TakeObject();
    AI_EvalFunc_OBJVisualShare_C(TakeTarget(), other);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRefRecordCopy(AI_Node* node) {
    OBJ_tdst_GameObject* source = TakeObject();
    AI_EvalFunc_OBJRefRecordCopy_C(TakeTarget(), source);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRefValuesSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    AI_EvalFunc_OBJRefValuesSet_C(TakeTarget(), value);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRefObject2Set(AI_Node* node) {
    OBJ_tdst_GameObject* ref = TakeObject();
    AI_EvalFunc_OBJRefObject2Set_C(TakeTarget(), ref);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRefObject2Get(AI_Node* node) {
    PushObject(AI_EvalFunc_OBJRefObject2Get_C(TakeTarget()));
    return node + 1;
}

// ================================================================== particle generator
int32_t AI_EvalFunc_OBJVisualEntryAdd_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
                                        const MATH_tdst_Vector* x, const MATH_tdst_Vector* y,
                                        const MATH_tdst_Vector* z, OBJ_tdst_GameObject* follow) {
    ParticleGenerator* g = Generator(o);
    // Needs both the generator and the object's instance; -1 reports that nothing was added.
    if (!g || !Instance(o)) return -1;
    return PART_AddInstance(g, o, position, x, y, z, follow);
}

void AI_EvalFunc_OBJVisualQuery2_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                   const MATH_tdst_Vector* c, const MATH_tdst_Vector* d, int32_t n) {
    // Without a generator the call does nothing.
    if (ParticleGenerator* g = Generator(o)) PART_Emit(g, o, a, b, c, d, static_cast<uint32_t>(n));
}

void AI_EvalFunc_OBJParticleRestart_C(OBJ_tdst_GameObject* o, int32_t mode) {
    ParticleGenerator* g = Generator(o);
    if (!g) return;
    ClearSkip(o);
    // PART_Restart receives only the generator, so the object is handed over separately. It is set
    // to null again afterwards, so that a later restart does not find this object.
    PART_SetRestartTarget(o);
    PART_Restart(g, mode);
    PART_SetRestartTarget(nullptr);
}

// Returns the generator whose flags were changed, or null when there is none. The skip bit is
// cleared even without a generator.
ParticleGenerator* AI_EvalFunc_OBJVisualFlagsSet_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear) {
    if (!o) return nullptr;
    ParticleGenerator* g = Generator(o);
    if (g) g->ul_Flags = (g->ul_Flags | set) & ~clear;
    ClearSkip(o);
    return g;
}

uint32_t AI_EvalFunc_OBJVisualFlagsGet_C(OBJ_tdst_GameObject* o) {
    ParticleGenerator* g = Generator(o);
    return g ? g->ul_Flags : 0;
}

void AI_EvalFunc_OBJVisualFlags2Set_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear) {
    if (!o) return;
    ParticleGenerator* g = Generator(o);
    // Same rule as for the first flag word: a bit in both masks ends up clear.
    if (g) g->ul_Flags2 = (g->ul_Flags2 | set) & ~clear;
    ClearSkip(o);
}

void AI_EvalFunc_OBJVisualParamSet_C(OBJ_tdst_GameObject* o, int32_t slot, float value) {
    ParticleGenerator* g = Generator(o);
    // Slots outside 0 to 34 are ignored, which also keeps the array indices below in range.
    if (!g || slot < 0 || slot >= kParamSlots) return;
    if (slot < 31) {
        g->af_Param[slot] = value;
    } else if (slot == 31) {
        g->f_EmitRate = value;
    } else if (slot == kShortParam) {
        // The fraction is cut off and the low byte kept: 3.9 gives 3, and 257.0 gives 1.
        g->uc_ScriptParam32 = static_cast<uint8_t>(static_cast<int32_t>(std::trunc(value)));
    } else {
        // The float's bits are stored without conversion, so 1.0 is kept as 0x3F800000. Slot 33
        // goes to element 0 and slot 34 to element 1.
        std::memcpy(&g->aul_ScriptParam33[slot - 33], &value, 4);
    }
}

float AI_EvalFunc_OBJVisualParamGet_C(OBJ_tdst_GameObject* o, int32_t slot) {
    ParticleGenerator* g = Generator(o);
    // Reads only slots 0 to 30; slots 31 to 34 can be written but answer 0 here.
    return g && slot >= 0 && slot < 31 ? g->af_Param[slot] : 0.0f;
}

void AI_EvalFunc_OBJVisualLink_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* follow) {
    ParticleGenerator* g = Generator(o);
    if (!g) return;
    g->pst_CentreObject = follow;
    // The matrix is copied once, at the moment of linking. Unlinking with null leaves the last
    // matrix in place.
    if (follow) MATH_CopyMatrix(&g->st_WorkMatrix, OBJ_GetGlobalMatrixRef(follow));
}

// Gives the object a particle graphic object of its own by duplicating the present one.
void AI_EvalFunc_OBJGraphicObjectRecreate_C(OBJ_tdst_GameObject* o) {
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    if (!v || !Generator(o)) return;
    GraphicObject* n = PART_Duplicate(v->pst_GO, 0, 0);
    // The duplicate is made and referenced while the old one is still held; releasing the old one
    // earlier could destroy the source of the copy.
    GOBJ_CallAddRef(n);
    GOBJ_CallRelease(v->pst_GO);
    v->pst_GO = n;
}

void AI_EvalFunc_OBJGraphicReset_C(OBJ_tdst_GameObject* o) {
    ParticleGenerator* g = Generator(o);
    if (!g) return;
    PART_Update(&g->st_Header, Instance(o), 0);
    // Raised after the update call, so a bit newly set here is not seen by that update but stays
    // for later ones.
    g->ul_Flags |= kParticleReset;
}

void AI_EvalFunc_OBJGraphicMatrixSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
                                       const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                       const MATH_tdst_Vector* c) {
    ParticleGenerator* g = Generator(o);
    if (!g) return;
    const MATH_tdst_Vector zero{0, 0, 0};
    // Builds the matrix from the three vectors and the position; its type is then brought up to
    // date to match the new contents.
    MATH_MakeMatrix(&g->st_WorkMatrix, a, b, c, position, &zero, 1.0f, 0);
    MATH_UpdateMatrixType(&g->st_WorkMatrix);
}

void AI_EvalFunc_OBJGraphicParamSet_C(OBJ_tdst_GameObject* o, int32_t which, uint32_t value) {
    ParticleGenerator* g = Generator(o);
    // Only values 0 to 2 name a place; others are ignored.
    if (g && which >= 0 && which < 3) g->aul_ScriptValue[which] = value;
}

AI_Node* AI_EvalFunc_OBJVisualEntryAdd(AI_Node* node) {
    // The values come off as follow, z, y, x, position and then the target, the reverse of the
    // direct body's parameters.
    OBJ_tdst_GameObject* follow = TakeObject();
    const MATH_tdst_Vector z = TakeVector();
    const MATH_tdst_Vector y = TakeVector();
    const MATH_tdst_Vector x = TakeVector();
    const MATH_tdst_Vector position = TakeVector();
    AI_PushInt(AI_EvalFunc_OBJVisualEntryAdd_C(TakeTarget(), &position, &x, &y, &z, follow));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJParticleSystemRemove(AI_Node* node) {
    const uint32_t key = static_cast<uint32_t>(AI_TakeInt());
    // Needs only the particle instance and does not ask for a generator. The target is taken
    // inside the condition, so it leaves the stack either way.
    if (ParticleInstance* inst = Instance(TakeTarget())) PART_RemoveSystemByKey(inst, key);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJVisualQuery2(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    const MATH_tdst_Vector d = TakeVector();
    const MATH_tdst_Vector c = TakeVector();
    const MATH_tdst_Vector b = TakeVector();
    const MATH_tdst_Vector a = TakeVector();
    AI_EvalFunc_OBJVisualQuery2_C(TakeTarget(), &a, &b, &c, &d, n);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJParticleRestart(AI_Node* node) {
    const int32_t mode = AI_TakeInt();
    AI_EvalFunc_OBJParticleRestart_C(TakeTarget(), mode);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJParticleCounterGet(AI_Node* node) {
    // Takes no value from the stack: the counter is global and belongs to no object.
    AI_PushInt(static_cast<int32_t>(PART_GetGlobalCounter()));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJVisualFlagsSet(AI_Node* node) {
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    // The generator that the direct body returns is dropped, so the script gets no result.
    AI_EvalFunc_OBJVisualFlagsSet_C(TakeTarget(), set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJVisualFlagsGet(AI_Node* node) {
    AI_PushInt(static_cast<int32_t>(AI_EvalFunc_OBJVisualFlagsGet_C(TakeTarget())));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJVisualParamSet(AI_Node* node) {
    const float value = AI_TakeFloat();
    const int32_t slot = AI_TakeInt();
    AI_EvalFunc_OBJVisualParamSet_C(TakeTarget(), slot, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJVisualParamGet(AI_Node* node) {
    const int32_t slot = AI_TakeInt();
    AI_PushFloat(AI_EvalFunc_OBJVisualParamGet_C(TakeTarget(), slot));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJVisualLink(AI_Node* node) {
    OBJ_tdst_GameObject* follow = TakeObject();
    AI_EvalFunc_OBJVisualLink_C(TakeTarget(), follow);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJGraphicObjectRecreate(AI_Node* node) {
    AI_EvalFunc_OBJGraphicObjectRecreate_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJGraphicReset(AI_Node* node) {
    AI_EvalFunc_OBJGraphicReset_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJGraphicMatrixSet(AI_Node* node) {
    const MATH_tdst_Vector c = TakeVector();
    const MATH_tdst_Vector b = TakeVector();
    const MATH_tdst_Vector a = TakeVector();
    const MATH_tdst_Vector position = TakeVector();
    AI_EvalFunc_OBJGraphicMatrixSet_C(TakeTarget(), &position, &a, &b, &c);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJParticleForceApply(AI_Node* node) {
    const float random = AI_TakeFloat();
    const float b = AI_TakeFloat();
    const float a = AI_TakeFloat();
    const MATH_tdst_Vector centre = TakeVector();
    // All values are taken before anything is tested, so the stack stays balanced when the object
    // has no particles.
    OBJ_tdst_GameObject* o = TakeTarget();
    // The instance is used only when the object also has a generator.
    if (ParticleInstance* inst = Generator(o) ? Instance(o) : nullptr) {
        PART_ApplyForceField(inst, &centre, a, b, random);
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJGraphicParamSet(AI_Node* node) {
    // The value's 32 bits as they lie, whatever its type.
    const uint32_t value = TakeWord();
    const int32_t which = AI_TakeInt();
    AI_EvalFunc_OBJGraphicParamSet_C(TakeTarget(), which, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJVisualFlags2Set(AI_Node* node) {
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_OBJVisualFlags2Set_C(TakeTarget(), set, clear);
    return node + 1;
}

// ================================================================== morph modifier
void AI_EvalFunc_OBJMorphFromObjectSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* driven, int32_t bone,
                                         int32_t channel, int32_t t0, int32_t t1) {
    // Every lookup passes null on, so the single test below covers a missing object, bone,
    // modifier or channel.
    OBJ_tdst_GameObject* d = OrBone(driven, bone);
    MDF_tdst_Morph* morph = Morph(d);
    MDF_tdst_MorphChannel* c = Channel(morph, channel);
    if (!o || !c) return;
    // Each target is written only if the channel has a place for it. The test against the count is
    // signed, so -1 passes and is stored as 0xFFFFFFFF.
    if (c->l_Count >= 1 && t0 < morph->l_TargetCount) c->pul_Targets[0] = static_cast<uint32_t>(t0);
    if (c->l_Count >= 2 && t1 < morph->l_TargetCount) c->pul_Targets[1] = static_cast<uint32_t>(t1);
    const MATH_tdst_Vector p = PositionOf(o);
    // The driving object's global position acts as a control: x sets the weight and y the position
    // between targets.
    c->f_Weight = p.x;
    c->f_Position = p.y;
}

void AI_EvalFunc_OBJMorphFromObjectPosSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* driven, int32_t bone,
                                            int32_t channel) {
    if (!driven || !o) return;
    MDF_tdst_MorphChannel* c = Channel(Morph(OrBone(driven, bone)), channel);
    if (!c) return;
    const MATH_tdst_Vector p = PositionOf(o);
    c->f_Weight = p.x;
    // One is added here but not in OBJMorphFromObjectSet_C: an object at y = 0.25 gives 1.25
    // instead of 0.25.
    c->f_Position = p.y + 1.0f;
}

void AI_EvalFunc_OBJMorphBoneTargetSet_C(OBJ_tdst_GameObject* o, int32_t bone, int32_t channel, int32_t i,
                                         int32_t target) {
    SetTarget(Morph(OrBone(o, bone)), channel, i, target);
}

void AI_EvalFunc_OBJMorphBoneChannelReset_C(OBJ_tdst_GameObject* o, int32_t bone, int32_t channel) {
    MDF_tdst_MorphChannel* c = Channel(Morph(OrBone(o, bone)), channel);
    if (!c) return;
    // Reads back as -1 through OBJMorphTargetGet. The weight and position of the channel are kept.
    for (int32_t i = 0; i < c->l_Count; ++i) c->pul_Targets[i] = 0xFFFFFFFFu;
}

// Copies only what both morphs have: with 4 channels against 2, the first two are written and the
// others keep their values. The same holds for the targets within a channel.
void AI_EvalFunc_OBJMorphCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source) {
    MDF_tdst_Morph* d = Morph(o);
    MDF_tdst_Morph* s = Morph(source);
    if (!d || !s) return;
    for (int32_t j = 0; j < d->l_ChannelCount && j < s->l_ChannelCount; ++j) {
        MDF_tdst_MorphChannel& dc = d->dst_Channels[j];
        const MDF_tdst_MorphChannel& sc = s->dst_Channels[j];
        dc.f_Weight = sc.f_Weight;
        dc.f_Position = sc.f_Position;
        for (int32_t i = 0; i < dc.l_Count && i < sc.l_Count; ++i) {
            const int32_t t = static_cast<int32_t>(sc.pul_Targets[i]);
            // A target the receiving morph lacks becomes 0xFFFFFFFF: with 5 targets, 7 is
            // replaced. A stored 0xFFFFFFFF counts as -1 in the signed test and is copied as it
            // is.
            dc.pul_Targets[i] = t < d->l_TargetCount ? sc.pul_Targets[i] : 0xFFFFFFFFu;
        }
    }
}

AI_Node* AI_EvalFunc_OBJMorphTargetCountGet(AI_Node* node) {
    MDF_tdst_Morph* d = Morph(TakeTarget());
    // An object without a morph answers 0, so a script can loop up to the count without a separate
    // test.
    AI_PushInt(d ? d->l_TargetCount : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphChannelCountGet(AI_Node* node) {
    MDF_tdst_Morph* d = Morph(TakeTarget());
    AI_PushInt(d ? d->l_ChannelCount : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphWeightGet(AI_Node* node) {
    // The channel lies above the target object, so it must be taken first.
    const int32_t channel = AI_TakeInt();
    MDF_tdst_MorphChannel* c = Channel(Morph(TakeTarget()), channel);
    AI_PushFloat(c ? c->f_Weight : 0.0f);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphWeightSet(AI_Node* node) {
    const float weight = AI_TakeFloat();
    const int32_t channel = AI_TakeInt();
    // The weight is stored as given, without clamping.
    if (MDF_tdst_MorphChannel* c = Channel(Morph(TakeTarget()), channel)) c->f_Weight = weight;
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphBlendGet(AI_Node* node) {
    const int32_t channel = AI_TakeInt();
    MDF_tdst_MorphChannel* c = Channel(Morph(TakeTarget()), channel);
    AI_PushFloat(c ? c->f_Position : 0.0f);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphBlendSet(AI_Node* node) {
    const float blend = AI_TakeFloat();
    const int32_t channel = AI_TakeInt();
    if (MDF_tdst_MorphChannel* c = Channel(Morph(TakeTarget()), channel)) c->f_Position = blend;
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphTargetGet(AI_Node* node) {
    const int32_t i = AI_TakeInt();
    const int32_t channel = AI_TakeInt();
    MDF_tdst_MorphChannel* c = Channel(Morph(TakeTarget()), channel);
    int32_t result = 0;
    // An index outside the channel answers the number of entries, so -1 asks for the count. With
    // three entries, 0 to 2 give targets and 3 gives 3. A missing channel answers 0.
    if (c) result = i >= 0 && i < c->l_Count ? static_cast<int32_t>(c->pul_Targets[i]) : c->l_Count;
    AI_PushInt(result);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphTargetSet(AI_Node* node) {
    const int32_t target = AI_TakeInt();
    const int32_t i = AI_TakeInt();
    const int32_t channel = AI_TakeInt();
    // Works on the object itself; OBJMorphBoneTargetSet does the same for one of its bones.
    SetTarget(Morph(TakeTarget()), channel, i, target);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphFromObjectSet(AI_Node* node) {
    // The two targets come off in reverse, t1 before t0.
    const int32_t t1 = AI_TakeInt();
    const int32_t t0 = AI_TakeInt();
    const int32_t channel = AI_TakeInt();
    const int32_t bone = AI_TakeInt();
    OBJ_tdst_GameObject* driven = TakeObject();
    AI_EvalFunc_OBJMorphFromObjectSet_C(TakeTarget(), driven, bone, channel, t0, t1);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphFromObjectPosSet(AI_Node* node) {
    const int32_t channel = AI_TakeInt();
    const int32_t bone = AI_TakeInt();
    OBJ_tdst_GameObject* driven = TakeObject();
    AI_EvalFunc_OBJMorphFromObjectPosSet_C(TakeTarget(), driven, bone, channel);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphBoneTargetSet(AI_Node* node) {
    const int32_t target = AI_TakeInt();
    const int32_t i = AI_TakeInt();
    const int32_t channel = AI_TakeInt();
    const int32_t bone = AI_TakeInt();
    // A bone of -1 makes this the same as OBJMorphTargetSet.
    AI_EvalFunc_OBJMorphBoneTargetSet_C(TakeTarget(), bone, channel, i, target);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphBoneChannelReset(AI_Node* node) {
    const int32_t channel = AI_TakeInt();
    const int32_t bone = AI_TakeInt();
    AI_EvalFunc_OBJMorphBoneChannelReset_C(TakeTarget(), bone, channel);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMorphCopy(AI_Node* node) {
    OBJ_tdst_GameObject* source = TakeObject();
    AI_EvalFunc_OBJMorphCopy_C(TakeTarget(), source);
    return node + 1;
}

// ================================================================== modifiers
void AI_EvalFunc_MDFFlagSet_C(OBJ_tdst_GameObject* o, uint32_t type, int32_t index, int32_t on) {
    // The modifier list hangs on the extended part, so each level is tested before the next is
    // read.
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended ||
        !o->pst_Extended->pst_Modifiers) {
        return;
    }
    // A nonzero value makes the modifier inactive and zero makes it active again.
    auto apply = [on](MDF_tdst_Modifier* m) {
        if (on) {
            // A pending sound trigger still fires before its modifier goes quiet.
            if (m->pst_Type && m->pst_Type->ul_Type == MDF_C_Type_SoundEvents) MDF_SoundEvents_Fire(m);
            m->ul_Flags |= MDF_C_Inactive;
        } else {
            m->ul_Flags &= ~MDF_C_Inactive;
        }
    };
    // -1 applies the change to every modifier of the type, any other negative index to none.
    if (index == -1) {
        for (uint32_t i = 0;; ++i) {
            MDF_tdst_Modifier* m = MDF_FindModifier(o, type, i, MDF_C_FindByPosition);
            // Positions are counted from 0 without gaps, so the first null marks the end.
            if (!m) break;
            apply(m);
        }
    } else if (index >= 0) {
        // The index is the position among the modifiers of that type, so a missing position
        // changes nothing.
        if (MDF_tdst_Modifier* m = MDF_FindModifier(o, type, static_cast<uint32_t>(index), MDF_C_FindByPosition)) {
            apply(m);
        }
    }
}

void AI_EvalFunc_OBJGroupOwnerSet_C(OBJ_tdst_GameObject* o, NET_tdst_Network* network) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return;
    for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next) {
        // Only the low 24 bits of the type are compared, so its top byte makes no difference.
        // Every matching modifier gets the network, not just the first.
        if (m->pst_Type && (m->pst_Type->ul_Type & 0xFFFFFF) == MDF_C_Type_SurfaceSprites) {
            MDF_SurfaceSprites_SetPath(m, network);
        }
    }
}

AI_Node* AI_EvalFunc_MDFFlagSet(AI_Node* node) {
    // The last value is the one that switches modifiers off when it is nonzero.
    const int32_t on = AI_TakeInt();
    const int32_t index = AI_TakeInt();
    const uint32_t type = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_MDFFlagSet_C(TakeTarget(), type, index, on);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJGroupOwnerSet(AI_Node* node) {
    // The sprites' path network, passed as the scripts pass networks: its
    // word as it stands.
    auto* network = static_cast<NET_tdst_Network*>(plat::FromEngineAddress(TakeWord()));
    AI_EvalFunc_OBJGroupOwnerSet_C(TakeTarget(), network);
    return node + 1;
}
