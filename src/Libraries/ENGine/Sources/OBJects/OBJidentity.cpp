/*
 * Moves a live object from its old identity flags to new ones, one kind of record at a time. The
 * main routine first settles the implied flags and makes the base and extended records, then
 * reshapes the matrix block, because later steps point into it or read it. Each further step
 * compares the old flags with the new and creates, converts or frees its record. Requested flags
 * may be struck out on the way, so the new word is edited as it goes and stored in the object near
 * the end. Until then the object mostly shows its old identity, and the steps that need world
 * tables to see a change sooner clear or add the bit themselves.
 */
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"

#include <cstring>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/NETworks/NETload.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// These two flags fix the layout of the matrix block. Index 0 is the current matrix, the initial
// matrix sits at index 1 when present, and the extra matrix comes last: index 2 beside an initial
// matrix, index 1 without one.
constexpr uint32_t kInit = OBJ_C_IdentityFlag_HasInitialMatrix;
constexpr uint32_t kExtra = OBJ_C_IdentityFlag_ExtraMatrix;

// A bit that is set in both words, or in neither, makes On and Off both false, so a record whose
// flag does not change is neither made again nor freed.
bool On(uint32_t bit, uint32_t old_flags, uint32_t new_flags) { return !(old_flags & bit) && (new_flags & bit); }
bool Off(uint32_t bit, uint32_t old_flags, uint32_t new_flags) { return (old_flags & bit) && !(new_flags & bit); }

// Resizes the matrix block to n matrices; the dynamics record follows the
// translation it moves.
void ResizeMatrices(OBJ_tdst_GameObject* o, uint32_t n) {
    // The block may move when it is resized, so any matrix pointer taken earlier is stale after
    // this call, and the dynamics record has to be pointed at the new address of the translation.
    o->pst_Matrices = static_cast<MATH_tdst_Matrix*>(OBJ_p_Realloc(o->pst_Matrices, n * sizeof(MATH_tdst_Matrix)));
    if (o->pst_Base && o->pst_Base->pst_Dyna) o->pst_Base->pst_Dyna->pst_Position = &o->pst_Matrices[0].T;
}

// A table refresh after a sub-record went away: the object's identity loses
// the bit first, so that the table's element, cached with the bit, is seen
// as stale and freed.
void RefreshTable(OBJ_tdst_GameObject* o, uint32_t bit) {
    // The object's stored word otherwise keeps its old flags until the end of
    // OBJ_ChangeIdentityFlags, so without this line the table calls below would still find the bit
    // set.
    o->ul_IdentityFlags &= ~bit;
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!WOR_b_IsFull(w)) return;
    TAB_RefreshCachedFlags(&w->st_ActivObjects);
    TAB_DropStaleFlags(WOR_TableOfFlag(w, bit), bit);
}

// Handles the initial matrix first and the extra matrix second, with layout tracking what the
// block holds in between. From no flags to both, the first part grows the block to 2 and sets
// layout to kInit, then the second part grows it to 3 and puts an identity matrix at index 2.
void ChangeMatrices(OBJ_tdst_GameObject* o, uint32_t old_flags, uint32_t new_flags) {
    uint32_t layout = old_flags & (kInit | kExtra);
    MATH_tdst_Matrix* m = o->pst_Matrices;
    if (Off(kInit, old_flags, new_flags)) {
        if ((layout & kExtra) && (new_flags & kExtra)) {
            // The extra matrix moves down from index 2 to index 1 before the block shrinks to two,
            // since shrinking cuts off index 2.
            m[1] = m[2];
            ResizeMatrices(o, 2);
            layout = kExtra;
        } else {
            ResizeMatrices(o, 1);
            layout = 0;
        }
    } else if (On(kInit, old_flags, new_flags)) {
        if ((layout & kExtra) && (new_flags & kExtra)) {
            ResizeMatrices(o, 3);
            o->pst_Matrices[2] = o->pst_Matrices[1];
            layout = kInit | kExtra;
        } else {
            ResizeMatrices(o, 2);
            layout = kInit;
        }
        // Both branches above resized the block, so the pointer taken at the top may no longer be
        // valid.
        m = o->pst_Matrices;
        // The initial placement starts as the current matrix, as
        // OBJ_SetInitialMatrix would set it.
        m[1] = m[0];
        if (layout & kExtra) m[2] = m[0];
        const OBJ_tdst_HierarchyLink* link = o->pst_Base ? o->pst_Base->pst_Hierarchy : nullptr;
        // For a child the initial matrix is kept relative to its initial father, hence the product
        // with the inverse of the father's current matrix. Without rotation or scale, a child at x
        // = 10 under a father at x = 4 gets an initial x of 6. Only a link that existed before the
        // change counts, as a new one is made in a later step.
        if ((old_flags & OBJ_C_IdentityFlag_Hierarchy) && link && link->pst_FatherInit) {
            MATH_tdst_Matrix inv;
            MATH_InvertMatrix(&inv, &link->pst_FatherInit->pst_Matrices[0]);
            MATH_MulMatrixMatrix(&m[1], &m[1], &inv);
        }
    }
    if (!(layout & kExtra) && (new_flags & kExtra)) {
        // The count includes the new matrix, so n - 1 is its index: 2 behind an initial matrix, 1
        // otherwise.
        const uint32_t n = (layout & kInit) ? 3 : 2;
        ResizeMatrices(o, n);
        MATH_SetIdentityMatrix(&o->pst_Matrices[n - 1]);
        o->pst_Matrices[n - 1].ul_Type = 0;
    } else if ((layout & kExtra) && !(new_flags & kExtra)) {
        ResizeMatrices(o, (layout & kInit) ? 2 : 1);
    }
}

// A layer slot is not bound to hold a pointer: the object loader parks a file key in the first one
// until the animation data takes it over. Null, the all-ones value and anything outside the arena
// are therefore turned down before a layer is touched.
bool IsLayer(const ANI_tdst_Layer* layer) {
    return layer && layer != reinterpret_cast<const ANI_tdst_Layer*>(-1) && plat::VmInArena(layer);
}

// The initial matrix of an object that leaves its hierarchy becomes global:
// multiplied by the initial matrix of each initial father up the chain.
void InitialToGlobal(OBJ_tdst_GameObject* o) {
    // The object must still have its link, and its block must already hold an initial matrix at
    // index 1. With plain translations of 1 for the object, 2 for its father and 4 for the
    // grandfather, the result is 1 + 2 + 4 = 7.
    MATH_tdst_Matrix* initial = &o->pst_Matrices[1];
    const OBJ_tdst_GameObject* cur = o;
    for (uint32_t depth = 0; depth < OBJ_C_MaxHierarchyDepth; ++depth) {
        const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(cur);
        const OBJ_tdst_GameObject* father = link ? link->pst_FatherInit : nullptr;
        // The climb ends at the first father without an initial matrix, because index 1 of that
        // father's block would be something else or lie outside it.
        if (!father || !(father->ul_IdentityFlags & kInit)) break;
        MATH_MulMatrixMatrix(initial, initial, &father->pst_Matrices[1]);
        cur = father;
    }
}

}  // namespace

// The old flags must describe the records the object really holds, since they alone decide most of
// the creating and freeing. The order of the steps matters: matrices come before dynamics and
// hierarchy, and the visual goes before animation data takes its place.
int OBJ_ChangeIdentityFlags(OBJ_tdst_GameObject* o, uint32_t nf, uint32_t of) {
    if (!o) return 0;
    if (of == 0xFFFFFFFFu) of = o->ul_IdentityFlags;
    WOR_tdst_World* cw = WOR_gpst_CurrentWorld;

    // 1. Implied flags and the records they live in. Animation data and a
    // visual share one word: the animation data wins.
    if ((nf & OBJ_C_IdentityFlag_Anims) && (nf & OBJ_C_IdentityFlag_Visual)) nf &= ~OBJ_C_IdentityFlag_Visual;
    if (nf & OBJ_C_IdentityFlag_AddMatArePointer) nf |= OBJ_C_IdentityFlag_AdditionalMatrix;
    if (nf & (0x1604000u | 0x6u)) nf |= OBJ_C_IdentityFlag_BaseObject;
    if (nf & (0x70u | 0x2A048700u)) nf |= OBJ_C_IdentityFlag_ExtendedObject;
    if ((nf & OBJ_C_IdentityFlag_BaseObject) && !o->pst_Base) o->pst_Base = OBJ_New<OBJ_tdst_Base>();
    if (nf & OBJ_C_IdentityFlag_ExtendedObject) OBJ_AllocExtended(o);
    // Read only after the allocations above, so that they name the fresh records. The branches
    // that add a sub-record write through them without a null test, while most branches that drop
    // one test them first.
    OBJ_tdst_Base* base = o->pst_Base;
    OBJ_tdst_Extended* ext = o->pst_Extended;

    // 2-4. Matrix block.
    if (!o->pst_Matrices) {
        // The count follows the old flags, not the new ones: a missing block is first made in the
        // old layout, which ChangeMatrices then converts like any other.
        const uint32_t n = OBJ_ul_MatrixCount(of);
        o->pst_Matrices = OBJ_NewArray<MATH_tdst_Matrix>(n);
        for (uint32_t i = 0; i < n; ++i) {
            MATH_SetIdentityMatrix(&o->pst_Matrices[i]);
            o->pst_Matrices[i].ul_Type |= MATH_Ci_TypeTranslation;
        }
    }
    // This has to come before the dynamics step, which hands out the address of matrix 0's
    // translation, and before the hierarchy step, which may rewrite the initial matrix.
    ChangeMatrices(o, of, nf);

    // 5. Visual.
    if (On(OBJ_C_IdentityFlag_Visual, of, nf)) {
        auto* v = OBJ_New<OBJ_tdst_Visual>();
        v->ul_DrawMask = OBJ_C_VisualFlags_Default;
        v->st_Ambient.uc_State = OBJ_C_Ambient_FirstUse;
        base->pst_Visual = v;
    } else if (Off(OBJ_C_IdentityFlag_Visual, of, nf) && base) {
        OBJ_FreeVisualRecord(base->pst_Visual);
        // The animation step below may store its data in this same word, so the visual is freed
        // and the word emptied first.
        base->pst_Visual = nullptr;
    }

    // 6. Animation data.
    if ((of & nf & OBJ_C_IdentityFlag_Anims) && ((of ^ nf) & OBJ_C_IdentityFlag_BlendedAnims) && base->pst_AnimData) {
        ANI_tdst_Data* data = base->pst_AnimData;
        for (ANI_tdst_Layer* layer : data->apst_Layers) {
            if (IsLayer(layer))
                ANI_SetLayerChannelCount(layer, nf & OBJ_C_IdentityFlag_BlendedAnims, !data->pst_ActionKit);
        }
    }
    if (On(OBJ_C_IdentityFlag_Anims, of, nf)) base->pst_AnimData = ANI_Alloc();
    if ((nf & OBJ_C_IdentityFlag_Anims) && base->pst_AnimData) {
        ANI_tdst_Data* data = base->pst_AnimData;
        // The test looks at the record itself rather than at the old flags, so a state that
        // already exists is kept and not initialised again.
        if ((nf & OBJ_C_IdentityFlag_SecondaryAction) && !data->pst_Secondary) {
            data->pst_Secondary = OBJ_New<ANI_tdst_SecondaryState>();
            ANI_InitSecondaryState(data->pst_Secondary);
        } else if (!(nf & OBJ_C_IdentityFlag_SecondaryAction) && data->pst_Secondary) {
            ANI_ReleaseLayer(data->pst_Secondary);
            OBJ_Free(data->pst_Secondary);
            data->pst_Secondary = nullptr;
            // Cleared together with the pointer, so the flags do not announce an active secondary
            // state that is gone.
            data->uw_Flags &= ~ANI_C_Flag_SecondaryActive;
        }
    }
    if (Off(OBJ_C_IdentityFlag_Anims, of, nf) && base) {
        ANI_Free(base->pst_AnimData, 0);
        base->pst_AnimData = nullptr;
    }

    // 7. Dynamics.
    if (On(OBJ_C_IdentityFlag_Dyna, of, nf)) {
        base->pst_Dyna = DYN_CreateDynamics();
        DYN_InitDynamics(base->pst_Dyna, DYN_C_Flag_ObjectDefault, 1.0f, DYN_C_DefaultLimit, DYN_C_DefaultLimit,
                         &MATH_gst_NulVector, &o->pst_Matrices[0].T);
        // The parity bit copies the lowest bit of the world's dynamics frame: frame 7 sets it,
        // frame 8 leaves it clear. Without a current world it stays clear.
        o->uc_ControlFlags &= static_cast<uint8_t>(~OBJ_C_ControlFlag_DynaParity);
        if (cw && (cw->ul_DynamicsFrame & 1)) o->uc_ControlFlags |= OBJ_C_ControlFlag_DynaParity;
    } else if (Off(OBJ_C_IdentityFlag_Dyna, of, nf) && base) {
        DYN_FreeDynamics(base->pst_Dyna);
        base->pst_Dyna = nullptr;
        RefreshTable(o, OBJ_C_IdentityFlag_Dyna);
    }

    // 8. Bone.
    if (On(OBJ_C_IdentityFlag_Bone, of, nf)) {
        // In both directions the visible list is changed while the object does not carry the bone
        // bit: removal comes before the bit is set, insertion after it is cleared.
        if (cw) OBJ_RemoveFromVisibleList(o, cw);
        o->ul_IdentityFlags |= OBJ_C_IdentityFlag_Bone;
    } else if (Off(OBJ_C_IdentityFlag_Bone, of, nf)) {
        o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Bone;
        if (cw) OBJ_AddToVisibleList(o, cw);
    }

    // 9. Hierarchy link.
    if (On(OBJ_C_IdentityFlag_Hierarchy, of, nf)) {
        base->pst_Hierarchy = OBJ_CreateHierarchyLink();
        // The object's own word receives the hierarchy bit only in the last step, so the bit is
        // added by hand to the flags cached with the table entry. An inactive object is not
        // entered.
        if ((o->ul_StatusFlags & OBJ_C_StatusFlag_Active) && WOR_b_IsFull(cw))
            TAB_PushPair(&cw->ast_FlagTables[WOR_Table_Hierarchy], o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Hierarchy);
    } else if (Off(OBJ_C_IdentityFlag_Hierarchy, of, nf) && base) {
        if ((o->ul_StatusFlags & OBJ_C_StatusFlag_Active) && WOR_b_IsFull(cw)) {
            // The bone-chain table is built from the hierarchy table, so an object leaving the
            // hierarchy has to leave both.
            TAB_PFTableRemove(&cw->ast_FlagTables[WOR_Table_Hierarchy], o);
            TAB_PFTableRemove(&cw->ast_FlagTables[WOR_Table_BoneChain], o);
        }
        const OBJ_tdst_HierarchyLink* link = base->pst_Hierarchy;
        // The climb to the fathers starts from the link that is freed just below, so the initial
        // matrix must be made global first.
        if ((nf & kInit) && link && link->pst_FatherInit && (link->pst_FatherInit->ul_IdentityFlags & kInit))
            InitialToGlobal(o);
        OBJ_Free(base->pst_Hierarchy);
        base->pst_Hierarchy = nullptr;
    }

    // 10. Attached matrices.
    if (On(OBJ_C_IdentityFlag_AdditionalMatrix, of, nf)) {
        base->pst_AddMatrix = OBJ_CreateAttachedMatrices(0, false);
    } else if (Off(OBJ_C_IdentityFlag_AdditionalMatrix, of, nf) && base) {
        OBJ_FreeAttachedMatrices(base->pst_AddMatrix);
        base->pst_AddMatrix = nullptr;
    } else if ((of & nf & OBJ_C_IdentityFlag_AdditionalMatrix) && base->pst_AddMatrix &&
               ((of ^ nf) & OBJ_C_IdentityFlag_AddMatArePointer)) {
        // Matrices and object links have different entry forms, so nothing is carried over: the
        // old entries are freed and the same number of new ones is made in the other form.
        OBJ_tdst_AttachedMatrices* record = base->pst_AddMatrix;
        if (record->ul_Count && record->p_Entries) {
            const bool links = nf & OBJ_C_IdentityFlag_AddMatArePointer;
            OBJ_Free(record->p_Entries);
            OBJ_tdst_AttachedMatrices* fresh = OBJ_CreateAttachedMatrices(record->ul_Count, links);
            record->p_Entries = fresh->p_Entries;
            // Only the outer record is released here, as its entry array now belongs to the
            // object's record.
            OBJ_Free(fresh);
        }
    }

    // 11. Script parameters and message box.
    if (On(OBJ_C_IdentityFlag_DesignStruct, of, nf)) {
        ext->pst_Design = OBJ_New<OBJ_tdst_ScriptParams>();
    } else if (Off(OBJ_C_IdentityFlag_DesignStruct, of, nf) && ext) {
        OBJ_Free(ext->pst_Design);
        ext->pst_Design = nullptr;
    }
    if (On(OBJ_C_IdentityFlag_Msg, of, nf)) {
        ext->pst_Msg = OBJ_p_AllocZero(OBJ_C_MessageBoxSize);
    } else if (Off(OBJ_C_IdentityFlag_Msg, of, nf) && ext) {
        // The object's messages are dropped while its message box still exists.
        AI_DropObjectMessages(o);
        OBJ_Free(ext->pst_Msg);
        ext->pst_Msg = nullptr;
    }

    // 12. Cob set: only an object with a visual can have one.
    if (On(OBJ_C_IdentityFlag_ColMap, of, nf)) {
        // The visual flag is tested after step 1 may have struck it out. A request for animation
        // data, a visual and a cob set together therefore loses the visual first and then the cob
        // set.
        if (nf & OBJ_C_IdentityFlag_Visual) {
            COL_CreateCobSet(o);
            o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
            if (cw && cw->pst_BroadPhase) {
                COL_SAP_AddObject(o, cw->pst_BroadPhase);
                COL_SAP_Update(cw->pst_BroadPhase, 0);
            }
        } else {
            o->ul_StatusFlags &= ~OBJ_C_StatusFlag_HasCobs;
            nf &= ~OBJ_C_IdentityFlag_ColMap;
        }
    } else if (Off(OBJ_C_IdentityFlag_ColMap, of, nf) && ext) {
        COL_FreeCobSet(ext->pst_Col);
    }

    // 13. Zones cannot be added; losing either loses both.
    nf &= ~(OBJ_C_IdentityFlag_Zones & ~of);
    // True when any zone bit of the old word is missing from the new one. With zone bits A and B,
    // going from A and B to A alone leaves B here, and the whole zone set is freed.
    if ((of & OBJ_C_IdentityFlag_Zones) & ~nf) {
        if (ext) COL_FreeZoneSet(ext->pst_Col);
        nf &= ~OBJ_C_IdentityFlag_Zones;
    }

    // 14. Script: an instance only comes from loading or copying.
    if (On(OBJ_C_IdentityFlag_AI, of, nf)) {
        // The request leaves a partner list and the overlap status behind, but the script bit
        // itself is withdrawn, so the stored identity does not claim an instance.
        COL_CreatePartnerList(o);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Overlap;
        nf &= ~OBJ_C_IdentityFlag_AI;
    } else if (Off(OBJ_C_IdentityFlag_AI, of, nf) && ext) {
        // An object marked to keep its overlap list retains it, with its status bit, after the
        // script has gone.
        if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_KeepOverlap)) {
            COL_FreePartnerList(ext->pst_Col);
            o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Overlap;
        }
        if (ext->pst_Ai) AI_FreeInstance(ext->pst_Ai, 0);
        ext->pst_Ai = nullptr;
        RefreshTable(o, OBJ_C_IdentityFlag_AI);
    }

    // 15. Group membership cannot be added.
    nf &= ~(OBJ_C_IdentityFlag_Group & ~of);
    if (Off(OBJ_C_IdentityFlag_Group, of, nf)) GRP_ObjDetachGroup(o, 0);

    // 16. Event tracks.
    if (On(OBJ_C_IdentityFlag_Events, of, nf)) {
        EVE_AllocObjectTrackList(o);
    } else if (Off(OBJ_C_IdentityFlag_Events, of, nf) && ext) {
        EVE_FreeObjectTrackList(o);
        RefreshTable(o, OBJ_C_IdentityFlag_Events);
    }

    // 17. The file-only flag cannot be added.
    nf &= ~(OBJ_C_IdentityFlag_FileOnly & ~of);

    // 18. Sound parameters.
    if (On(OBJ_C_IdentityFlag_Sound, of, nf)) {
        if (!ext->pst_Sound) OBJ_CreateSoundParams(&ext->pst_Sound);
    } else if (Off(OBJ_C_IdentityFlag_Sound, of, nf) && ext && ext->pst_Sound) {
        RUXA_FreeObjectSoundRecord(&ext->pst_Sound);
    }

    // 19. Waypoint links.
    if (On(OBJ_C_IdentityFlag_Waypoints, of, nf)) {
        ext->pst_Links = NET_CreateLinkRecord();
    } else if (Off(OBJ_C_IdentityFlag_Waypoints, of, nf) && ext) {
        NET_FreeLinkRecord(ext->pst_Links);
        ext->pst_Links = nullptr;
    }

    // 20. Light.
    if (On(OBJ_C_IdentityFlag_Lights, of, nf)) {
        // The object holds one counted reference to its light, taken here and given back by the
        // release below.
        ext->pst_Light = GOBJ_CallAddRef(GOBJ_CallCreate(GOBJ_C_Type_Light));
    } else if (Off(OBJ_C_IdentityFlag_Lights, of, nf) && ext) {
        GOBJ_CallRelease(ext->pst_Light);
        ext->pst_Light = nullptr;
        if (WOR_b_IsFull(cw)) TAB_PFTableRemove(&cw->st_VisibleLights, o);
    }

    // 21. Large volume.
    bool resized = false;
    if ((of ^ nf) & OBJ_C_IdentityFlag_LargeVolume) {
        const uint32_t words = (nf & OBJ_C_IdentityFlag_LargeVolume) ? OBJ_C_BV_LargeWords : OBJ_C_BV_Words;
        o->pst_BV = static_cast<float*>(OBJ_p_Realloc(o->pst_BV, words * sizeof(float)));
        // Resizing leaves the added floats undefined, so the six values behind the ordinary volume
        // are cleared before the update reads the block.
        if (words == OBJ_C_BV_LargeWords) std::memset(o->pst_BV + OBJ_C_BV_Words, 0, 6 * sizeof(float));
        resized = true;
    }

    // 22. The new identity.
    o->ul_IdentityFlags = nf;
    return resized ? OBJ_UpdateBoundingVolume(o, 0, OBJ_C_BV_KeepKind) : 0;
}
