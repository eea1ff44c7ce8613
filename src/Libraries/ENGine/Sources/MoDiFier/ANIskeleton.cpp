// Skeletons: the hand-over at world load, bone objects attached to their
// owner, bone geometry tables, borrowing a skeleton, posed copies; and the
// two-bone solves.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJskeleton.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Reserved codes at the top of the geometry byte. Any lower value is the number of a member in the
// bone's own group. Read as signed bytes they are -1, -2 and -3, the values
// ANI_GetBoneDefaultGeometry returns.
constexpr uint8_t kNoGeometry = 255, kShow = 254, kHide = 253;
constexpr uint32_t kHiddenBits = OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_HiddenAtLoad;

// Before the hand-over some pointer fields hold a 32-bit file key instead of an address. This
// turns such a field back into its key, so it must not be used on a field that has already been
// loaded.
uint32_t KeyOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Decides bit 0 of uc_BoneDisplay. A bone counts only when its visual has a graphic object of mesh
// or LOD type and bit 0x40 of the draw mask is clear.
bool ShowsDrawnVisual(const OBJ_tdst_GameObject* bone) {
    const OBJ_tdst_Visual* v = OBJ_pst_GetVisual(bone);
    if (!v || !v->pst_GO || (v->ul_DrawMask & 0x40)) return false;
    const uint32_t type = GOBJ_GetTypeNumber(v->pst_GO);
    return type == GOBJ_C_Type_Mesh || type == GOBJ_C_Type_LOD;
}

OBJ_tdst_Extended* Extended(OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
}

// The group whose members are the alternative geometries of a bone. Null unless the object has
// both the group flag and an extended record, so callers need only test the result.
GRP_tdst_Group* MemberGroup(OBJ_tdst_GameObject* o) {
    OBJ_tdst_Extended* ext = Extended(o);
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Group) && ext ? ext->pst_Group : nullptr;
}

// Moves only the links whose father is exactly `from`. Bones hanging from another bone keep their
// father, so the inner shape of the skeleton is untouched. The initial father changes too, because
// MDF_TwoBoneIKLimited_Resolve climbs through it.
void SetFathers(GRP_tdst_Group* g, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to) {
    for (uint32_t i = 0; i < GRP_ul_GetNbEntries(g); ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(g, i);
        OBJ_tdst_HierarchyLink* link = bone ? OBJ_pst_GetLink(bone) : nullptr;
        if (link && link->pst_Father == from) link->pst_Father = link->pst_FatherInit = to;
    }
}

// Position of a matrix and the cross and normalisation helpers of the solves.
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    MATH_tdst_Vector r;
    MATH_CrossProduct(&r, &a, &b);
    return r;
}
// A null vector comes back as zero instead of dividing by zero. The solves rely on this when a
// cross product vanishes because its two vectors are parallel.
MATH_tdst_Vector Unit(const MATH_tdst_Vector& v) {
    const float n = MATH_fNormVector(&v);
    return n > 0.0f ? MATH_tdst_Vector{v.x / n, v.y / n, v.z / n} : MATH_tdst_Vector{0, 0, 0};
}
MATH_tdst_Vector Scaled(const MATH_tdst_Vector& v, float f) { return {v.x * f, v.y * f, v.z * f}; }
MATH_tdst_Vector Row(const MATH_tdst_Matrix& m, int r) {
    return r == 0 ? MATH_tdst_Vector{m.Ix, m.Iy, m.Iz} : r == 1 ? MATH_tdst_Vector{m.Jx, m.Jy, m.Jz}
                                                                 : MATH_tdst_Vector{m.Kx, m.Ky, m.Kz};
}
// Writes three consecutive floats from the row's first component, so the matrix must keep each row
// contiguous. The type bit is added because a matrix that was a plain translation now carries a
// rotation.
void SetRow(MATH_tdst_Matrix* m, int r, const MATH_tdst_Vector& v) {
    float* p = r == 0 ? &m->Ix : r == 1 ? &m->Jx : &m->Kx;
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
    m->ul_Type |= MATH_Ci_TypeRotation;
}

// The modifier solves of a triangle of sides a, b and distance d: the middle
// joint's distance along the line and its height off it. A root and end at
// one place give nothing to solve.
bool Triangle(float a, float b, float d, float* x, float* h) {
    // Written as a negation so that a NaN distance is refused as well as zero.
    if (!(d > 0.0f)) return false;
    *x = (a * a - b * b + d * d) / (2.0f * d);
    // With a = 3, b = 4 and d = 5, x is (9 - 16 + 25) / 10 = 1.8 and h is sqrt(9 - 3.24) = 2.4.
    // When the sides cannot close the triangle, s is negative and h becomes 0, which leaves the
    // middle joint on the line: a = b = 1 and d = 3 give x = 1.5 and s = -1.25.
    const float s = a * a - *x * *x;
    *h = s > 0.0f ? std::sqrt(s) : 0.0f;
    return true;
}

// Shared by both modifier solves. It works on global matrices: pull the end within reach, place
// the middle joint, turn root and middle so that their row 0 runs along their bone, then write the
// locals back. The lengths a and b come from the caller and are not measured here.
void PlaceChain(OBJ_tdst_GameObject* root, OBJ_tdst_GameObject* middle, OBJ_tdst_GameObject* end, float a, float b,
                float reach) {
    // The solve reads and writes globals only, so they are first rebuilt from the locals. The root
    // goes first because a bone's global depends on its father's.
    OBJ_ComputeGlobalWithLocal(root);
    OBJ_ComputeGlobalWithLocal(middle);
    OBJ_ComputeGlobalWithLocal(end);
    MATH_tdst_Matrix& R = root->pst_Matrices[0];
    MATH_tdst_Matrix& M = middle->pst_Matrices[0];
    MATH_tdst_Matrix& E = end->pst_Matrices[0];
    MATH_tdst_Vector line = Sub(E.T, R.T);
    float d = MATH_fNormVector(&line);
    // A target too far away is brought back along the line from the root. With two bones of length
    // 1 and a reach of 1.9, an end at 2.5 moves to 1.9, where x is 0.95 and h about 0.31, so the
    // joint keeps a slight bend instead of locking straight.
    if (d > reach) {
        E.T = {R.T.x + line.x / d * reach, R.T.y + line.y / d * reach, R.T.z + line.z / d * reach};
        d = reach;
        line = Sub(E.T, R.T);
    }
    float x, h;
    if (!Triangle(a, b, d, &x, &h)) return;
    // The offset is perpendicular to the line, so x and h stay independent. Its side comes from
    // row 2 of the middle bone as currently posed, which means the animation chooses which way the
    // joint bends. If that row is parallel to the line, the offset is zero.
    const MATH_tdst_Vector n = Scaled(Unit(Cross(Row(M, 2), line)), h);
    const MATH_tdst_Vector u = Unit(line);
    M.T = {R.T.x + x * u.x + n.x, R.T.y + x * u.y + n.y, R.T.z + x * u.z + n.z};
    M.ul_Type |= MATH_Ci_TypeTranslation;
    const MATH_tdst_Vector v = Sub(M.T, R.T);
    // Crossing with the old row 1 keeps the root's twist about its bone as close as possible to
    // the animated one. It has to be computed before any SetRow call changes the matrix. Row 1 is
    // then rebuilt from the other two to keep the axes perpendicular.
    const MATH_tdst_Vector r2 = Unit(Cross(v, Row(R, 1)));
    const MATH_tdst_Vector r0 = Unit(v);
    SetRow(&R, 2, r2);
    SetRow(&R, 0, r0);
    SetRow(&R, 1, Cross(r2, r0));
    OBJ_ComputeLocalFromGlobal(root);
    // The same construction for the second bone, aimed from the new joint position to the end,
    // which may have been pulled in above.
    const MATH_tdst_Vector w = Sub(E.T, M.T);
    const MATH_tdst_Vector m0 = Unit(w);
    const MATH_tdst_Vector m2 = Unit(Cross(w, Row(M, 1)));
    SetRow(&M, 0, m0);
    SetRow(&M, 2, m2);
    SetRow(&M, 1, Cross(m2, m0));
    // The middle's local is taken once the root's global is final. The end keeps its global
    // rotation, yet its local must be recomputed too, because the bones above it have turned.
    OBJ_ComputeLocalFromGlobal(middle);
    OBJ_ComputeLocalFromGlobal(end);
}

// The object the display pass runs the modifiers of.
OBJ_tdst_GameObject* CurrentObject() { return CurrentDisplay ? CurrentDisplay->pst_CurrentGO : nullptr; }

// Picks the most reliable source first: the initial matrix, then the link's local matrix, and the
// global matrix only when neither exists. MDF_TwoBoneIKLimited_Resolve takes the length of this
// vector as a bone length.
MATH_tdst_Vector RestTranslation(OBJ_tdst_GameObject* o) {
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_HasInitialMatrix)) return o->pst_Matrices[1].T;
    if (MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(o)) return local->T;
    return o->pst_Matrices[0].T;
}

}  // namespace

// ------------------------------------------------------------------ hand-over
void ACT_HandOverObject(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    // The flag makes the hand-over happen once. A second run would take loaded pointers for file
    // keys.
    if (!d || (d->uw_Flags & ANI_C_Flag_HandedOver)) return;
    ANI_HandOverSkeleton(KeyOf(d->apst_Layers[0]), KeyOf(d->pst_CurrentBoneTable), KeyOf(d->pst_ModelGroup), o,
                         WOR_gpst_CurrentWorld);
    // Set after the call, because ANI_HandOverSkeleton rewrites the low byte of these same flags.
    d->uw_Flags |= ANI_C_Flag_HandedOver;
}

// Takes the keys of an animation, a bone table and a model group, and builds the object's live
// skeleton from them. The order matters: group, table, geometry, kept visuals, first layer,
// attached matrices, and only then the attachment of the bones.
void ANI_HandOverSkeleton(uint32_t a, uint32_t t, uint32_t g, OBJ_tdst_GameObject* o, WOR_tdst_World* world) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    d->uw_Flags = static_cast<uint16_t>((d->uw_Flags & 0xFF00) | 1);
    // These fields may still hold keys, so they are cleared before any code can follow them as
    // addresses. Whatever fails to load then simply stays null.
    d->pst_CurrentBoneTable = nullptr;
    d->pst_Group = d->pst_ModelGroup = d->pst_SavedGroup = nullptr;
    d->apst_Layers[0] = nullptr;
    ANI_tdst_BoneTable* table = nullptr;
    GRP_tdst_Group* model = nullptr;
    const bool has_t = t != BIG_C_InvalidKey && t != 0, has_g = g != BIG_C_InvalidKey && g != 0;
    if (has_t) LOA_MakeFileRef(t, reinterpret_cast<void**>(&table), ANI_ul_CallbackLoadBoneTable, 0);
    if (has_g) LOA_MakeFileRef(g, reinterpret_cast<void**>(&model), GRP_ul_CallbackLoadGroup, 0);
    // Both references are requested first and resolved together. `table` and `model` are filled
    // through their addresses, so they mean nothing before this call.
    if (has_t || has_g) LOA_Resolve();
    if (model) {
        // The object animates its own duplicate and the model stays as the source for later
        // copies, as in ANI_RebuildFromModel. The model's members join the world before they are
        // duplicated, and each group gets its own use count.
        GRP_tdst_Group* own = GRP_CreateGroup();
        GRP_AddMembersToWorld(model, world);
        GRP_DuplicateGroup(world, model, own);
        GRP_BindModifiers(o, own);
        GRP_AddUse(own);
        GRP_AddUse(model);
        d->pst_ModelGroup = model;
        d->pst_Group = own;
    }
    if (table) {
        // One reference covers both fields, the initial and the current table.
        // ANI_RebuildFromModel matches this by releasing the initial one alone.
        table->uw_NbRefs += 1;
        d->pst_InitialBoneTable = d->pst_CurrentBoneTable = table;
        // Needs the group built above, since ANI_ApplyBoneGeometry returns at once when the object
        // has none.
        ANI_ApplyBoneGeometry(o);
    }
    ANI_PrepareSkeleton(d);
    // An object with an action kit gets no layer here, even when an animation key is given.
    if (a != BIG_C_InvalidKey && a != 0 && !d->pst_ActionKit) {
        EVE_TrackData* animation = nullptr;
        LOA_MakeFileRef(a, reinterpret_cast<void**>(&animation), EVE_ul_CallbackLoadTrackList, 0);
        LOA_Resolve();
        if (animation) {
            ANI_tdst_Layer* l0 = d->apst_Layers[0] = ANI_AllocLayer(o);
            ANI_ChannelSetAnimation(&l0->dst_Channels[0], animation);
            l0->f_Frequency = 60.0f;
            ANI_UpdateChannelFrequencies(l0);
            d->uw_Flags |= ANI_C_Flag_LayerActive;
        }
    }
    if (model) {
        const uint32_t n = GRP_ul_GetNbEntries(model);
        const OBJ_tdst_AttachedMatrices* am = o->pst_Base ? o->pst_Base->pst_AddMatrix : nullptr;
        // Half of the attached matrices must cover the bones, or the record is set up again. For
        // 20 bones, 40 entries are enough, while 39 give 19 and trigger it.
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) || !am || am->ul_Count / 2 < n) {
            OBJ_SetRecordFlags(o, n, 0);
        }
    }
    EVE_StoreReferenceMatrix(o, &o->pst_Matrices[0]);
    // Comes after the attached matrices are in place, because attaching a bone can store addresses
    // into that array, and setting the array up later would leave them stale.
    if (model) ANI_AttachSkeletonBones(d->pst_Group, o);
}

// Refreshes the matrix addresses cached in an object whose attached entries are pointers to other
// objects' matrices. Call it again whenever an owner's matrix array may have moved.
void ACT_RelinkAttachedMatrices(OBJ_tdst_GameObject* o) {
    const uint32_t need = OBJ_C_IdentityFlag_AdditionalMatrix | OBJ_C_IdentityFlag_AddMatArePointer;
    if ((o->ul_IdentityFlags & need) != need || !o->pst_Base || !o->pst_Base->pst_AddMatrix) return;
    OBJ_tdst_AttachedMatrices* am = o->pst_Base->pst_AddMatrix;
    auto* entries = static_cast<OBJ_tdst_AttachedObject*>(am->p_Entries);
    for (uint32_t i = 0; entries && i < am->ul_Count; ++i) {
        OBJ_tdst_AttachedObject& e = entries[i];
        OBJ_tdst_GameObject* owner = e.pst_Object;
        // Cleared first, so that an entry that cannot be resolved ends at zero rather than keeping
        // an old address.
        e.ul_First = 0;
        if (!owner) continue;
        // This value selects the owner's own global matrix instead of one of its attached
        // matrices.
        if (e.ul_Value == 0xFFFFFFFFu) {
            e.ul_First = plat::ToEngineAddress(&owner->pst_Matrices[0]);
            continue;
        }
        const OBJ_tdst_AttachedMatrices* oam = owner->pst_Base ? owner->pst_Base->pst_AddMatrix : nullptr;
        // The owner must store real matrices, not pointers in its turn, and the index must lie
        // inside its array. With 40 matrices, index 39 is the last one accepted.
        if ((owner->ul_IdentityFlags & need) == OBJ_C_IdentityFlag_AdditionalMatrix && oam && e.ul_Value < oam->ul_Count) {
            e.ul_First = plat::ToEngineAddress(static_cast<MATH_tdst_Matrix*>(oam->p_Entries) + e.ul_Value);
        }
    }
}

// Makes every bone of the group belong to `o`. A father that is already set is kept, so running it
// again on the same skeleton does not change the hierarchy.
void ANI_AttachSkeletonBones(GRP_tdst_Group* g, OBJ_tdst_GameObject* o) {
    for (uint32_t i = 0; i < GRP_ul_GetNbEntries(g); ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(g, i);
        if (!bone) continue;
        if (!(bone->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)) {
            OBJ_ChangeIdentityFlags(bone, bone->ul_IdentityFlags | OBJ_C_IdentityFlag_Hierarchy, 0xFFFFFFFFu);
        }
        OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(bone);
        // Only the top bones lack a father, and these hang from the object itself. Their local
        // matrix becomes the initial one, or identity when they have none, which puts the bone
        // exactly on the object.
        if (link && !link->pst_Father) {
            link->pst_Father = link->pst_FatherInit = o;
            if (!(bone->ul_IdentityFlags & OBJ_C_IdentityFlag_HasInitialMatrix)) {
                // The flag is changed before the write below, because the second matrix goes with
                // that flag.
                OBJ_ChangeIdentityFlags(bone, bone->ul_IdentityFlags | OBJ_C_IdentityFlag_HasInitialMatrix, 0xFFFFFFFFu);
                MATH_SetIdentityMatrix(&bone->pst_Matrices[1]);
            }
            link->st_LocalMatrix = bone->pst_Matrices[1];
        }
        bone->ul_IdentityFlags |= OBJ_C_IdentityFlag_Bone;
        OBJ_RemoveFromVisibleList(bone, WOR_gpst_CurrentWorld);
        const uint32_t need = OBJ_C_IdentityFlag_AdditionalMatrix | OBJ_C_IdentityFlag_AddMatArePointer;
        if ((bone->ul_IdentityFlags & need) == need && bone->pst_Base && bone->pst_Base->pst_AddMatrix) {
            OBJ_tdst_AttachedMatrices* am = bone->pst_Base->pst_AddMatrix;
            auto* entries = static_cast<OBJ_tdst_AttachedObject*>(am->p_Entries);
            // Every entry is pointed at `o`, whatever owner it named before, so that the stored
            // indices resolve in this object's matrices. This also serves a borrowed skeleton,
            // whose bones must follow the borrower.
            for (uint32_t k = 0; entries && k < am->ul_Count; ++k) entries[k].pst_Object = o;
            ACT_RelinkAttachedMatrices(bone);
        }
    }
}

// Covers the object's own modifiers as well as those of each bone. The group is stored before the
// reinit callback runs, so the callback already sees the new skeleton.
void GRP_BindModifiers(OBJ_tdst_GameObject* o, GRP_tdst_Group* g) {
    auto bind = [g](OBJ_tdst_GameObject* x) {
        OBJ_tdst_Extended* ext = x ? Extended(x) : nullptr;
        if (!ext) return;
        for (MDF_tdst_Modifier* m = ext->pst_Modifiers; m; m = m->pst_Next) {
            m->pst_Group = g;
            if (m->pst_Type && m->pst_Type->pfn_Reinit) m->pst_Type->pfn_Reinit(m);
        }
    };
    bind(o);
    for (uint32_t i = 0; i < GRP_ul_GetNbEntries(g); ++i) bind(GRP_GetObjectByIndex(g, i));
}

void ANI_PrepareSkeleton(ANI_tdst_Data* d) {
    d->uc_BoneDisplay &= static_cast<uint8_t>(~1u);
    GRP_tdst_Group* g = d->pst_Group;
    // Kept visuals are matched to bones by slot number. Each slot is emptied before its record is
    // handed over or freed, so no record can have two owners.
    for (uint32_t i = 0; i < d->ul_NbKeptVisuals; ++i) {
        OBJ_tdst_Visual* kept = d->dpst_KeptVisuals[i];
        if (!kept) continue;
        d->dpst_KeptVisuals[i] = nullptr;
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(g, i);
        OBJ_tdst_Visual* current = bone ? OBJ_pst_GetVisual(bone) : nullptr;
        // The kept record replaces the bone's only if both show the same graphic object with the
        // same material. Otherwise the skeleton has changed and the kept one is dropped.
        if (current && kept->pst_GO && kept->pst_GO == current->pst_GO && kept->pst_Material == current->pst_Material) {
            // The kept record takes over the bone's visual.
            OBJ_FreeVisualRecord(current);
            bone->pst_Base->pst_Visual = kept;
            // Nonzero words are also remembered for the whole skeleton; when several bones carry
            // one, the last bone wins.
            if (kept->aul_Words6_7[0]) d->ul_KeptWord1 = kept->aul_Words6_7[0];
            if (kept->aul_Words6_7[1]) d->ul_KeptWord2 = kept->aul_Words6_7[1];
        } else {
            OBJ_FreeVisualRecord(kept);
        }
    }
    OBJ_Free(d->dpst_KeptVisuals);
    d->dpst_KeptVisuals = nullptr;
    d->ul_NbKeptVisuals = 0;
    for (uint32_t i = 0; i < GRP_ul_GetNbEntries(g); ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(g, i);
        if (bone && ShowsDrawnVisual(bone)) d->uc_BoneDisplay |= 1;
    }
}

// ------------------------------------------------------------------ bone geometry
void ANI_UpdateBoneDisplayFlag(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    // The bit is cleared and then rebuilt from all bones, because the loop can only set it. Call
    // this after visuals have changed, or the bit describes the old ones.
    d->uc_BoneDisplay &= static_cast<uint8_t>(~1u);
    for (uint32_t i = 0; i < GRP_ul_GetNbEntries(d->pst_Group); ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(d->pst_Group, i);
        if (bone && ShowsDrawnVisual(bone)) d->uc_BoneDisplay |= 1;
    }
}

// A null table means the initial one. Asking for the table already in use returns early, so
// repeated calls cost nothing.
void ANI_ApplyBoneGeometrySet(OBJ_tdst_GameObject* o, ANI_tdst_BoneTable* table) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    if (!table) table = d->pst_InitialBoneTable;
    if (!table || table == d->pst_CurrentBoneTable) return;
    d->pst_CurrentBoneTable = table;
    ANI_ApplyBoneGeometry(o);
}

void ANI_ApplyBoneGeometry(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d || !d->pst_Group || !d->pst_CurrentBoneTable) return;
    d->uc_BoneDisplay &= static_cast<uint8_t>(~1u);
    uint32_t n = GRP_ul_GetNbEntries(d->pst_Group);
    if (n > ANI_C_MaxBones) n = ANI_C_MaxBones;
    // Slots holding 255 leave their bone as it is. Bones past the table's 64 slots are ignored.
    for (uint32_t i = 0; i < n; ++i) ANI_SetBoneGeometry(o, i, d->pst_CurrentBoneTable->auc_Geometries[i], 0);
    ANI_UpdateBoneDisplayFlag(o);
}

int32_t ANI_GetBoneDefaultGeometry(OBJ_tdst_GameObject* o, int32_t bone) {
    const ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    const ANI_tdst_BoneTable* t = d ? (d->pst_InitialBoneTable ? d->pst_InitialBoneTable : d->pst_CurrentBoneTable) : nullptr;
    if (!t || bone < 0 || static_cast<uint32_t>(bone) >= ANI_C_MaxBones) return -1;
    // The signed cast maps the reserved codes: 255 becomes -1, 254 becomes -2 and 253 becomes -3,
    // while member 5 stays 5. A bad slot returns -1 as well, which callers treat as having no
    // geometry.
    return static_cast<int8_t>(t->auc_Geometries[bone]);
}

void ANI_ResetSkeletonBones(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d || !d->pst_Group) return;
    uint32_t n = GRP_ul_GetNbEntries(d->pst_Group);
    if (n > ANI_C_MaxBones) n = ANI_C_MaxBones;
    // Read first: setting a geometry writes into the tables read here.
    int32_t defaults[ANI_C_MaxBones];
    for (uint32_t i = 0; i < n; ++i) defaults[i] = ANI_GetBoneDefaultGeometry(o, static_cast<int32_t>(i));
    // Casting back to a byte restores the table's code, so -2 is 254 again and -1 is 255, which
    // changes nothing. Addressing by slot writes the current table only.
    for (uint32_t i = 0; i < n; ++i) ANI_SetBoneGeometry(o, i, static_cast<uint8_t>(defaults[i]), 0);
    ANI_UpdateBoneDisplayFlag(o);
}

void ANI_ResetAnimation(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    const OBJ_tdst_AttachedMatrices* am = o && o->pst_Base ? o->pst_Base->pst_AddMatrix : nullptr;
    // Only an owner whose attached matrices hold its bones' poses.
    const uint32_t need = OBJ_C_IdentityFlag_AdditionalMatrix | OBJ_C_IdentityFlag_AddMatArePointer;
    if (!d || !d->pst_Group || !am || !am->p_Entries ||
        (o->ul_IdentityFlags & need) != OBJ_C_IdentityFlag_AdditionalMatrix) {
        return;
    }
    const auto* poses = static_cast<const MATH_tdst_Matrix*>(am->p_Entries);
    // The smallest of the three counts bounds the loop, since the group, the matrix array and the
    // bone limit can all differ.
    const uint32_t n = std::min({GRP_ul_GetNbEntries(d->pst_Group), am->ul_Count, ANI_C_MaxBones});
    for (uint32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(d->pst_Group, i);
        // Frozen bones keep their global matrix and do not follow the object.
        if (!bone || (bone->ul_StatusFlags & ANI_C_BoneStatus_Frozen)) continue;
        // The pose is relative to the object, so its present global matrix places it. A pose at
        // (0, 0, 1) under an unrotated object at (10, 0, 0) puts the bone at (10, 0, 1).
        MATH_MulMatrixMatrix(&bone->pst_Matrices[0], &poses[i], &o->pst_Matrices[0]);
    }
}

OBJ_tdst_GameObject* ANI_GetBoneObject(OBJ_tdst_GameObject* o, uint32_t id) {
    const ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d || !d->pst_Group || !d->pst_CurrentBoneTable) return nullptr;
    uint32_t n = GRP_ul_GetNbEntries(d->pst_Group);
    if (n > ANI_C_MaxBones) n = ANI_C_MaxBones;
    for (uint32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(d->pst_Group, i);
        if (bone && d->pst_CurrentBoneTable->auc_Ids[i] == id) return bone;
    }
    return nullptr;
}

// Searches the table alone, over all 64 slots, without asking whether the group has a bone there.
// 255 means not found and can never be a valid slot.
uint8_t ANI_GetBoneIndex(OBJ_tdst_GameObject* o, uint32_t id) {
    const ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    const ANI_tdst_BoneTable* t = d ? d->pst_CurrentBoneTable : nullptr;
    for (uint32_t i = 0; t && i < ANI_C_MaxBones; ++i) {
        if (t->auc_Ids[i] == id) return static_cast<uint8_t>(i);
    }
    return 255;
}

// Here p is a table id when `by_id` is set and a slot otherwise. The code is recorded in the
// tables first and then applied to the bone, so the tables can change even when the bone has
// nothing to show.
void ANI_SetBoneGeometry(OBJ_tdst_GameObject* o, uint32_t p, uint8_t g, int by_id) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d || g == kNoGeometry) return;
    OBJ_tdst_GameObject* bone = nullptr;
    uint8_t slot = 255;
    if (by_id) {
        bone = ANI_GetBoneObject(o, p);
        slot = ANI_GetBoneIndex(o, p);
        // Changing a bone by id also changes its default, so ANI_ResetSkeletonBones will return to
        // this new geometry. By slot, only the current table is written.
        if (d->pst_InitialBoneTable && slot < ANI_C_MaxBones) {
            d->pst_InitialBoneTable->auc_Geometries[slot] = g;
            if (d->pst_CurrentBoneTable) d->pst_CurrentBoneTable->auc_Geometries[slot] = g;
        }
    } else {
        if (p >= GRP_ul_GetNbEntries(d->pst_Group) || p >= ANI_C_MaxBones) return;
        bone = GRP_GetObjectByIndex(d->pst_Group, p);
        slot = static_cast<uint8_t>(p);
        if (d->pst_CurrentBoneTable) d->pst_CurrentBoneTable->auc_Geometries[slot] = g;
    }
    if (!bone) return;
    auto write = [&](uint8_t value) {
        if (slot >= ANI_C_MaxBones) return;
        if (by_id && d->pst_InitialBoneTable) d->pst_InitialBoneTable->auc_Geometries[slot] = value;
        if (d->pst_CurrentBoneTable) d->pst_CurrentBoneTable->auc_Geometries[slot] = value;
    };
    if (g == kShow) {
        bone->ul_StatusFlags &= ~uint32_t{OBJ_C_StatusFlag_Hidden};
        OBJ_AddToVisibleList(bone, WOR_gpst_CurrentWorld);
        bone->ul_StatusFlags &= ~uint32_t{OBJ_C_StatusFlag_HiddenAtLoad};
        GRP_tdst_Group* group = MemberGroup(bone);
        const OBJ_tdst_Visual* v = OBJ_pst_GetVisual(bone);
        // The code 254 is replaced by the number of the member that has the bone's graphic object:
        // if member 2 matches, the slot now holds 2. The first match wins, and without a match 254
        // stays.
        if (group && v) {
            for (uint32_t k = 0; k < GRP_ul_GetNbEntries(group); ++k) {
                OBJ_tdst_GameObject* m = GRP_GetObjectByIndex(group, k);
                const OBJ_tdst_Visual* mv = m ? OBJ_pst_GetVisual(m) : nullptr;
                if (mv && mv->pst_GO == v->pst_GO) {
                    write(static_cast<uint8_t>(k));
                    break;
                }
            }
        } else {
            write(kShow);
        }
        return;
    }
    // Hiding only sets flags. The visual is left in place, so showing the bone later needs no
    // copy.
    if (g == kHide) {
        bone->ul_StatusFlags |= kHiddenBits;
        return;
    }
    GRP_tdst_Group* group = MemberGroup(bone);
    if (!group) return;
    OBJ_tdst_GameObject* member = GRP_GetObjectByIndex(group, g);
    OBJ_tdst_Visual* v = OBJ_pst_GetVisual(bone);
    uint32_t kept[2] = {};
    if (v) {
        // Saved before the parts are freed and put back further down wherever the new visual
        // brings a zero, so the bone's own words survive a change of geometry.
        kept[0] = v->aul_Words6_7[0];
        kept[1] = v->aul_Words6_7[1];
        GOBJ_FreeVisualParts(v);
    }
    // A number without a visual behind it stops here, when the bone's old parts are already freed.
    if (!member || !OBJ_pst_GetVisual(member)) return;
    if (!(bone->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual)) {
        OBJ_ChangeIdentityFlags(bone, bone->ul_IdentityFlags | OBJ_C_IdentityFlag_Visual, 0xFFFFFFFFu);
    }
    // Read again because the flag change above may just have created the record.
    v = OBJ_pst_GetVisual(bone);
    if (!v) return;
    GOBJ_CopyVisualParts(OBJ_pst_GetVisual(member), v);
    if (!v->aul_Words6_7[0]) v->aul_Words6_7[0] = kept[0];
    if (!v->aul_Words6_7[1]) v->aul_Words6_7[1] = kept[1];
    if (OBJ_tdst_Extended* mext = Extended(member); mext && mext->pst_Modifiers) MDF_CopyChain(bone, mext->pst_Modifiers);
    bone->ul_StatusFlags &= ~uint32_t{OBJ_C_StatusFlag_Hidden};
    OBJ_AddToVisibleList(bone, WOR_gpst_CurrentWorld);
    bone->ul_StatusFlags &= ~uint32_t{OBJ_C_StatusFlag_HiddenAtLoad};
    // Done last, so that the volume is computed from the visual just copied.
    OBJ_UpdateBoundingVolume(bone, 1, 0);
}

void ANI_BorrowSkeleton(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    ANI_tdst_Data* da = OBJ_pst_GetAnimData(a);
    ANI_tdst_Data* db = OBJ_pst_GetAnimData(b);
    if (!da || !db || !db->pst_Group) return;
    // The object's own group is saved only on the first borrow. A second borrow before the return
    // would otherwise overwrite it with a borrowed one and lose it.
    if (!da->pst_SavedGroup) da->pst_SavedGroup = da->pst_Group;
    da->pst_Group = db->pst_Group;
    ANI_AttachSkeletonBones(da->pst_Group, a);
    // The top bones still have the lender as father, and attaching skips bones that have one, so
    // they are moved explicitly. Until the return, both objects refer to the same group.
    SetFathers(da->pst_Group, b, a);
}

void ANI_ReturnSkeleton(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    ANI_tdst_Data* da = OBJ_pst_GetAnimData(a);
    ANI_tdst_Data* db = OBJ_pst_GetAnimData(b);
    // A saved group is the sign that `a` is borrowing. `b` has to be the lender, since the fathers
    // are restored in its group.
    if (!da || !da->pst_SavedGroup || !db || !db->pst_Group) return;
    da->pst_Group = da->pst_SavedGroup;
    da->pst_SavedGroup = nullptr;
    SetFathers(db->pst_Group, a, b);
}

// Gives the target a fresh copy of the model object's skeleton and, unless the action is -1, the
// opening pose of that action. A target with a visual of its own is refused.
void ANI_RebuildFromModel(OBJ_tdst_GameObject* t, OBJ_tdst_GameObject* m, int action) {
    ANI_tdst_Data* dm = OBJ_pst_GetAnimData(m);
    if (!dm || !dm->pst_Group || !dm->pst_ModelGroup || (t->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual) ||
        !WOR_gpst_CurrentWorld) {
        return;
    }
    if (!(t->ul_IdentityFlags & OBJ_C_IdentityFlag_BaseObject)) {
        OBJ_ChangeIdentityFlags(t, t->ul_IdentityFlags | OBJ_C_IdentityFlag_BaseObject, 0xFFFFFFFFu);
    }
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(t);
    if (d) {
        if (d->pst_Group) GRP_ReleaseSkeleton(d->pst_Group, 0);
        if (d->pst_ModelGroup) GRP_ReleaseSkeleton(d->pst_ModelGroup, 0);
        d->pst_Group = d->pst_ModelGroup = nullptr;
        AI_ReleaseShortRef(reinterpret_cast<void**>(&d->pst_InitialBoneTable));
    } else {
        OBJ_ChangeIdentityFlags(t, t->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
        d = OBJ_pst_GetAnimData(t);
        if (!d) return;
    }
    d->pst_ModelGroup = dm->pst_ModelGroup;
    GRP_AddUse(d->pst_ModelGroup);
    GRP_tdst_Group* own = GRP_CreateGroup();
    GRP_DuplicateGroup(WOR_gpst_CurrentWorld, d->pst_ModelGroup, own);
    d->pst_Group = own;
    GRP_AddUse(own);
    GRP_BindModifiers(t, own);
    // As in the hand-over, the matrices are set up before the bones attach, because bones may
    // store addresses into them.
    OBJ_SetRecordFlags(t, GRP_ul_GetNbEntries(d->pst_ModelGroup), 0);
    ANI_AttachSkeletonBones(own, t);
    d->pst_InitialBoneTable = dm->pst_InitialBoneTable;
    // Must be null here: the target may already use this very table, and ANI_ApplyBoneGeometrySet
    // would then return without touching the new bones.
    d->pst_CurrentBoneTable = nullptr;
    if (d->pst_InitialBoneTable) {
        d->pst_InitialBoneTable->uw_NbRefs += 1;
        ANI_ApplyBoneGeometrySet(t, d->pst_InitialBoneTable);
    }
    if (action == -1 || !dm->pst_ActionKit) return;
    ACT_tdst_ActionKit* kit = dm->pst_ActionKit;
    // As an unsigned number, a negative action becomes huge and fails the range test below, so no
    // separate check is needed.
    const uint32_t i = static_cast<uint32_t>(action);
    const ACT_tdst_Action* a =
        i < kit->uw_NbActions ? (kit->dpst_InitActions ? kit->dpst_InitActions[i] : kit->dpst_Actions[i]) : nullptr;
    if (!a || !a->uc_NbItems || !a->dst_Items || !a->dst_Items[0].apst_Animations[0]) return;
    if (!ANI_Layer(d, 0)) d->apst_Layers[0] = ANI_AllocLayer(t);
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    ANI_SetLayerAnimations(l0, t, a->dst_Items[0].apst_Animations, 1, 0, 0);
    // A plain assignment, so every other flag of the animation data is dropped.
    d->uw_Flags = ANI_C_Flag_LayerActive;
    EVE_StoreReferenceMatrix(t, &t->pst_Matrices[0]);
    AI_EvalFunc_ANIParamSet_C(l0, 60.0f);
    const float saved = TIM_gf_FrameTime;
    // With a frame time of zero the layers produce the pose without advancing it. The global is
    // restored at once because the rest of the frame depends on it, and the final call then sets
    // the layer's rate to 0 so the pose holds.
    TIM_gf_FrameTime = 0.0f;
    ANI_UpdateLayers(t, d, l0);
    TIM_gf_FrameTime = saved;
    AI_EvalFunc_ANIParamSet_C(l0, 0.0f);
}

namespace {
// Bones both skeletons hold, at most the table's 64.
uint32_t SharedBones(const ANI_tdst_Data* a, const ANI_tdst_Data* b) {
    // Returning 0 for missing data or a missing group lets the callers loop without checking their
    // pointers.
    if (!a || !b || !a->pst_Group || !b->pst_Group) return 0;
    uint32_t n = std::min(GRP_ul_GetNbEntries(a->pst_Group), GRP_ul_GetNbEntries(b->pst_Group));
    return std::min(n, ANI_C_MaxBones);
}
}  // namespace

void ANI_CopySkeletonBones(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source) {
    const ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    const ANI_tdst_Data* ds = OBJ_pst_GetAnimData(source);
    const uint32_t n = SharedBones(d, ds);
    for (uint32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* to = GRP_GetObjectByIndex(d->pst_Group, i);
        const OBJ_tdst_GameObject* from = GRP_GetObjectByIndex(ds->pst_Group, i);
        // While a skeleton is borrowed both objects use the same group, so a bone can meet itself
        // here.
        if (!to || !from || to == from || !to->pst_Matrices || !from->pst_Matrices) continue;
        to->pst_Matrices[0] = from->pst_Matrices[0];
        OBJ_tdst_HierarchyLink* lt = OBJ_pst_GetLink(to);
        const OBJ_tdst_HierarchyLink* lf = OBJ_pst_GetLink(from);
        if (lt && lf) lt->st_LocalMatrix = lf->st_LocalMatrix;
    }
}

void ANI_CopyBoneGroup(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source) {
    const ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    const ANI_tdst_Data* ds = OBJ_pst_GetAnimData(source);
    if (!ds || !ds->pst_CurrentBoneTable) return;
    const uint32_t n = SharedBones(d, ds);
    // The numbers select members of the bone's own group, not the source's. Entry 3 shows the
    // third index in this object's bone, so both skeletons need matching groups to look alike.
    for (uint32_t i = 0; i < n; ++i) ANI_SetBoneGeometry(o, i, ds->pst_CurrentBoneTable->auc_Geometries[i], 0);
}

OBJ_tdst_GameObject* OBJ_GetRootOfChain(OBJ_tdst_GameObject* o) {
    OBJ_tdst_GameObject* start = o;
    // Climbs until it meets an object that is not a bone, normally the skeleton's owner. If a bone
    // has no father on the way, the starting object is returned rather than a half-way bone.
    // Fathers must not form a loop.
    while (o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone)) {
        OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
        if (!link || !link->pst_Father) return start;
        o = link->pst_Father;
    }
    return o ? o : start;
}

// ------------------------------------------------------------------ two-bone solves
void ANI_TwoBoneSolve(MATH_tdst_Matrix* R, MATH_tdst_Matrix* M, const MATH_tdst_Matrix* T, float a, float b) {
    // Works on bare matrices: no locals are updated and the target is not pulled within reach.
    // Unlike in the modifier solves, the bones run along row 2.
    const MATH_tdst_Vector line = Sub(T->T, R->T);
    const float d = MATH_fNormVector(&line);
    if (!(d > 0.0f)) return;
    const float x = (a * a - b * b + d * d) / (2.0f * d);
    // With a = b = 1 and d = 1.6, x is 0.8 and h is 0.6. The absolute value keeps the root real
    // when the target is out of reach and the difference turns negative.
    const float h = std::sqrt(std::fabs(a * a - x * x));
    const MATH_tdst_Vector q = Scaled(Unit(line), x);
    const MATH_tdst_Vector p = Cross(Row(*R, 2), q);
    // The double cross product leaves the part of the root's row 2 that is perpendicular to the
    // line, so the joint bends towards that axis.
    const MATH_tdst_Vector n = Scaled(Unit(Cross(q, p)), h);
    M->T = {R->T.x + q.x + n.x, R->T.y + q.y + n.y, R->T.z + q.z + n.z};
    M->ul_Type |= MATH_Ci_TypeTranslation;
    const MATH_tdst_Vector v = Sub(M->T, R->T);
    // Uses the old row 1, so it must come before the rows are replaced.
    const MATH_tdst_Vector r0 = Unit(Cross(Row(*R, 1), v));
    const MATH_tdst_Vector r2 = Unit(v);
    SetRow(R, 0, r0);
    SetRow(R, 2, r2);
    SetRow(R, 1, Cross(r2, r0));
    const MATH_tdst_Vector w = Sub(T->T, M->T);
    const MATH_tdst_Vector m2 = Unit(w);
    const MATH_tdst_Vector m0 = Unit(Cross(Row(*M, 1), w));
    SetRow(M, 2, m2);
    SetRow(M, 0, m0);
    SetRow(M, 1, Cross(m2, m0));
}

void MDF_TwoBoneIK_Solve(MDF_tdst_TwoBoneIK* data, OBJ_tdst_GameObject* middle) {
    OBJ_tdst_GameObject* root = data->st_Root.pst_Object;
    OBJ_tdst_GameObject* end = data->st_End.pst_Object;
    if (!root || !end || !middle) return;
    // The end may go no further than 95% of the full length. Lengths 0.4 and 0.5 give a reach of
    // 0.855.
    PlaceChain(root, middle, end, data->f_Length1, data->f_Length2, 0.95f * (data->f_Length1 + data->f_Length2));
}

// The modifier sits on the middle joint, which is the object now being displayed. References may
// be pointers or group indices, and indices are resolved for this call only.
void MDF_TwoBoneIK_Apply(MDF_tdst_Modifier* m, void*) {
    auto* data = static_cast<MDF_tdst_TwoBoneIK*>(m->p_Data);
    OBJ_tdst_GameObject* middle = CurrentObject();
    if (!data) return;
    // The indices are read from this copy, and the copy is written back at the end, so the record
    // holds indices again for the next call.
    const MDF_tdst_TwoBoneIK kept = *data;
    const bool indices = data->ul_Flags & 0x10;
    GRP_tdst_Group* g = indices ? MDF_GetGroup(m) : nullptr;
    if (indices && g) {
        data->st_Root.pst_Object = GRP_GetObjectByIndex(g, kept.st_Root.ul_Index);
        data->st_End.pst_Object = GRP_GetObjectByIndex(g, kept.st_End.ul_Index);
        data->st_Third.pst_Object = GRP_GetObjectByIndex(g, kept.st_Third.ul_Index);
    }
    if (!indices || g) {
        // Flag 0x20 asks for lengths measured from the initial matrices and 0x40 records that it
        // was done. With initial positions at (0, 0, 0), (0, 0, 3) and (0, 4, 3), the lengths are
        // 3 and 4. If any initial matrix is missing, the stored lengths stay in use.
        if ((data->ul_Flags & 0x20) && !(data->ul_Flags & 0x40)) {
            data->ul_Flags |= 0x40;
            OBJ_tdst_GameObject* r = data->st_Root.pst_Object;
            OBJ_tdst_GameObject* e = data->st_End.pst_Object;
            const uint32_t init = OBJ_C_IdentityFlag_HasInitialMatrix;
            if (r && e && middle && (r->ul_IdentityFlags & init) && (e->ul_IdentityFlags & init) &&
                (middle->ul_IdentityFlags & init)) {
                const MATH_tdst_Vector a = Sub(r->pst_Matrices[1].T, middle->pst_Matrices[1].T);
                const MATH_tdst_Vector b = Sub(e->pst_Matrices[1].T, middle->pst_Matrices[1].T);
                data->f_Length1 = MATH_fNormVector(&a);
                data->f_Length2 = MATH_fNormVector(&b);
            }
        }
        MDF_TwoBoneIK_Solve(data, middle);
    }
    // Flags and lengths are carried over the restore. Without this the measurement would be lost
    // and repeated on each call.
    const uint32_t flags = data->ul_Flags;
    const float l1 = data->f_Length1, l2 = data->f_Length2;
    *data = kept;
    data->ul_Flags = flags;
    data->f_Length1 = l1;
    data->f_Length2 = l2;
}

// Clearing the mark makes the next apply measure the lengths again, as needed once the modifier is
// bound to another skeleton.
void MDF_TwoBoneIK_Reinit(MDF_tdst_Modifier* m) {
    if (auto* data = static_cast<MDF_tdst_TwoBoneIK*>(m->p_Data)) data->ul_Flags &= ~0x40u;
}

void MDF_TwoBoneIKLimited_Resolve(OBJ_tdst_GameObject* end, MDF_tdst_TwoBoneIKLimited* data) {
    data->pst_End = end;
    OBJ_tdst_HierarchyLink* link = end ? OBJ_pst_GetLink(end) : nullptr;
    // The chain is found through the initial fathers, so a bone that has since been given another
    // father still yields the original chain.
    data->pst_Middle = link ? link->pst_FatherInit : nullptr;
    OBJ_tdst_HierarchyLink* mlink = data->pst_Middle ? OBJ_pst_GetLink(data->pst_Middle) : nullptr;
    data->pst_Root = mlink ? mlink->pst_FatherInit : nullptr;
    // Zero lengths make the solve return early if the chain turns out to be incomplete.
    data->f_Length1 = data->f_Length2 = 0.0f;
    if (data->pst_Middle) {
        const MATH_tdst_Vector t = RestTranslation(data->pst_Middle);
        // The middle's offset from its father is the first bone, and the end's offset is the
        // second. An offset of (0, 3, 4) gives a length of 5.
        data->f_Length1 = MATH_fNormVector(&t);
    }
    if (end) {
        const MATH_tdst_Vector t = RestTranslation(end);
        data->f_Length2 = MATH_fNormVector(&t);
    }
}

void MDF_TwoBoneIKLimited_Solve(MDF_tdst_TwoBoneIKLimited* data) {
    // The negated tests refuse zero, negative and NaN values. The limit is the fraction of the
    // full length the end may reach.
    if (!data->pst_Root || !data->pst_Middle || !data->pst_End || !(data->f_Limit > 0.0f) ||
        !(data->f_Length1 > 0.0f) || !(data->f_Length2 > 0.0f)) {
        return;
    }
    PlaceChain(data->pst_Root, data->pst_Middle, data->pst_End, data->f_Length1, data->f_Length2,
               (data->f_Length1 + data->f_Length2) * data->f_Limit);
    if (MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(data->pst_Root)) {
        OBJ_tdst_GameObject* r = data->pst_Root;
        // Writing the root's local from its global also rewrote its translation. The rest position
        // is put back so that the solve turns the root without moving it.
        local->T = (r->ul_IdentityFlags & OBJ_C_IdentityFlag_HasInitialMatrix) ? r->pst_Matrices[1].T
                                                                                : r->pst_Matrices[0].T;
    }
}

void MDF_TwoBoneIKLimited_Apply(MDF_tdst_Modifier* m, void*) {
    auto* data = static_cast<MDF_tdst_TwoBoneIKLimited*>(m->p_Data);
    if (!data) return;
    // Resolved on first use only. Afterwards the cached chain and lengths are used as they are.
    if (!data->pst_End) MDF_TwoBoneIKLimited_Resolve(CurrentObject(), data);
    MDF_TwoBoneIKLimited_Solve(data);
}

void MDF_TwoBoneIKLimited_ApplyGroup(OBJ_tdst_GameObject* o, GRP_tdst_Group* g) {
    // An object without attached matrices counts zero, so none of its bones are visited.
    const uint32_t count = o && o->pst_Base && o->pst_Base->pst_AddMatrix ? o->pst_Base->pst_AddMatrix->ul_Count : 0;
    for (uint32_t i = 0; i < count && i < GRP_ul_GetNbEntries(g); ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(g, i);
        MDF_tdst_Modifier* m = bone ? MDF_FindModifier(bone, MDF_C_Type_TwoBoneIKLimited, 0, 0) : nullptr;
        auto* data = m ? static_cast<MDF_tdst_TwoBoneIKLimited*>(m->p_Data) : nullptr;
        if (!data) continue;
        // A chain that is still incomplete after a new attempt is skipped, which keeps the copies
        // below from reading a null bone.
        if (!data->pst_Root || !data->pst_Middle || !data->pst_End) MDF_TwoBoneIKLimited_Resolve(bone, data);
        if (!data->pst_Root || !data->pst_Middle || !data->pst_End) continue;
        // The chain's globals from the hierarchy's root down to its end.
        OBJ_UpdateHierarchyRecursive(bone);
        // Nothing is solved here. The three globals are recorded just after the update, so they
        // describe one consistent pose of the chain.
        data->st_RootPose = data->pst_Root->pst_Matrices[0];
        data->st_MiddlePose = data->pst_Middle->pst_Matrices[0];
        data->st_EndPose = data->pst_End->pst_Matrices[0];
    }
}
