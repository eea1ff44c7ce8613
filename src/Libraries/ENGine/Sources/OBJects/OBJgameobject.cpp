/*
 * Builds, copies and frees game objects whose optional sub-records are chosen by a word of
 * identity flags. Creation turns the flags into allocations; duplication runs creation with the
 * source's flags and then fills the new records, copying some resources and sharing others by
 * reference. Removal first makes outside systems drop the object, then frees its records and
 * finally the object. Because freeing is partly steered by the same flags, they must keep matching
 * the records that exist. One global marks a removal with deferred visual frees, so that removals
 * nested inside it join the deferral.
 */
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"

#include <cstring>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/NETworks/NETload.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_region.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"

// Holds 0 or 1, not a depth: the removal that sets it is also the one that clears it.
uint32_t OBJ_gb_RemovalUnderWay = 0;

// Safe to repeat: the defaults are written just when the record is first made, so a second call
// returns the existing record with its current values.
OBJ_tdst_Extended* OBJ_AllocExtended(OBJ_tdst_GameObject* o) {
    if (!o->pst_Extended) {
        o->pst_Extended = OBJ_New<OBJ_tdst_Extended>();
        o->pst_Extended->uc_ScriptOrder = OBJ_C_ScriptOrderDefault;
        o->pst_Extended->f_TimeFactor = 1.0f;
        // In no region until the script pass places it.
        o->pst_Extended->w_Index1 = o->pst_Extended->w_Index2 = -1;
    }
    return o->pst_Extended;
}

void OBJ_CreateExtended(OBJ_tdst_GameObject* o) {
    // Tests the flag and not the pointer. An object whose record came from OBJ_AllocExtended alone
    // keeps that record and merely gains the flag.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) return;
    OBJ_AllocExtended(o);
    o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ExtendedObject;
}

OBJ_tdst_GameObject* OBJ_GameObject_Create(uint32_t identity) {
    // Settled before the flags are stored on the object, because removal later reads them to
    // decide which of the two records to free.
    if ((identity & OBJ_C_IdentityFlag_Anims) && (identity & OBJ_C_IdentityFlag_Visual))
        identity &= ~OBJ_C_IdentityFlag_Visual;
    // The pointer flag merely says what the attached entries are, so it implies the record itself;
    // otherwise the test that creates the record further down would miss it.
    if ((identity & OBJ_C_IdentityFlag_BaseObject) && (identity & OBJ_C_IdentityFlag_AddMatArePointer))
        identity |= OBJ_C_IdentityFlag_AdditionalMatrix;

    auto* o = OBJ_New<OBJ_tdst_GameObject>();
    o->ul_IdentityFlags = identity;
    o->w_SAPIndex = -1;
    o->uc_ExtraByte = 16;

    // The number of matrices is fixed by the flags at this point. Optional matrices are packed
    // without gaps after matrix 0, an arrangement that duplication relies on when it fills them.
    const uint32_t n = OBJ_ul_MatrixCount(identity);
    o->pst_Matrices = OBJ_NewArray<MATH_tdst_Matrix>(n);
    for (uint32_t i = 0; i < n; ++i) MATH_SetIdentityMatrix(&o->pst_Matrices[i]);

    if (identity & OBJ_C_IdentityFlag_BaseObject) {
        OBJ_tdst_Base* base = o->pst_Base = OBJ_New<OBJ_tdst_Base>();
        if (identity & OBJ_C_IdentityFlag_Visual) base->pst_Visual = OBJ_CreateVisualRecord(OBJ_C_VisualRefFlag_Default);
        if (identity & OBJ_C_IdentityFlag_Anims) {
            base->pst_AnimData = ANI_Alloc();
            // The secondary state lives inside the animation data, so its flag has no effect
            // unless animation data was asked for too.
            if (identity & OBJ_C_IdentityFlag_SecondaryAction) {
                base->pst_AnimData->pst_Secondary = OBJ_New<ANI_tdst_SecondaryState>();
                ANI_InitSecondaryState(base->pst_AnimData->pst_Secondary);
            }
        }
        // Start-up takes the address of the translation in matrix 0, so the matrix array must be
        // allocated and initialised before this point.
        if (identity & OBJ_C_IdentityFlag_Dyna) {
            base->pst_Dyna = DYN_CreateDynamics();
            DYN_InitDynamics(base->pst_Dyna, DYN_C_Flag_ObjectDefault, 1.0f, DYN_C_DefaultLimit,
                             DYN_C_DefaultLimit, &MATH_gst_NulVector, &o->pst_Matrices[0].T);
        }
        if (identity & OBJ_C_IdentityFlag_Hierarchy) base->pst_Hierarchy = OBJ_CreateHierarchyLink();
        // Starts with no entries; OBJ_SetRecordFlags or a duplication gives it its contents.
        if (identity & OBJ_C_IdentityFlag_AdditionalMatrix) base->pst_AddMatrix = OBJ_CreateAttachedMatrices(0, false);
    }

    o->pst_BV = OBJ_BV_Alloc(identity);

    if (identity & OBJ_C_IdentityFlag_ExtendedObject) {
        OBJ_AllocExtended(o);
        if (identity & OBJ_C_IdentityFlag_Collision) o->pst_Extended->pst_Col = OBJ_New<COL_tdst_CollisionData>();
        if (identity & OBJ_C_IdentityFlag_AI) {
            o->ul_StatusFlags |= OBJ_C_StatusFlag_Overlap;
            COL_CreatePartnerList(o);
        }
        if (identity & OBJ_C_IdentityFlag_Msg) o->pst_Extended->pst_Msg = OBJ_p_AllocZero(OBJ_C_MessageBoxSize);
    }
    return o;
}

// Lets creation allocate the records, then fills them one kind at a time. Where both objects need
// a record, both sides are tested, since a flag on the source does not prove that its pointer is
// set. The set-up step and the registration with the event track player come last, when the copy
// is filled in.
OBJ_tdst_GameObject* OBJ_GameObject_Duplicate(WOR_tdst_World* world, OBJ_tdst_GameObject* source,
                                              int callback, int keep, const MATH_tdst_Vector* position) {
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(source->ul_IdentityFlags | OBJ_C_IdentityFlag_Generated);
    copy->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Waypoints;
    // Read after the two flag changes above, so the tests below follow what the copy has, not what
    // the source has.
    const uint32_t id = copy->ul_IdentityFlags;

    copy->uc_ControlFlags = source->uc_ControlFlags & ~OBJ_C_ControlFlag_InSuperWorld;
    copy->uc_CustomBits = source->uc_CustomBits;
    copy->uc_ExtraByte = source->uc_ExtraByte;
    // The status word is rebuilt from chosen bits, so source bits outside the masks start cleared.
    // Live is set whatever the source says; the hierarchy pass skips objects without it.
    const uint32_t src_status = source->ul_StatusFlags;
    // The overlap list that Create made stays announced in the status.
    uint32_t status = (copy->ul_StatusFlags & OBJ_C_StatusFlag_Overlap) | (src_status & 0x80FF00u) |
                      OBJ_C_StatusFlag_Live | (src_status & (0x1000000u | 0x2000000u | 0x80u));
    if (keep) status |= src_status & (OBJ_C_StatusFlag_DeactivatedAtLoad | OBJ_C_StatusFlag_HiddenAtLoad);
    copy->ul_StatusFlags = status;

    OBJ_tdst_Extended* ext = (id & OBJ_C_IdentityFlag_ExtendedObject) ? copy->pst_Extended : nullptr;
    const OBJ_tdst_Extended* sext = (source->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? source->pst_Extended
                                                                                                   : nullptr;
    if (ext && sext) {
        // Removal tests these flags to decide whether the event track player has to drop the
        // object.
        ext->uw_RecorderFlags = sext->uw_RecorderFlags;
        ext->w_Index1 = ext->w_Index2 = -1;
    }

    // Matrices.
    MATH_tdst_Matrix* m = copy->pst_Matrices;
    m[0] = source->pst_Matrices[0];
    // Slots follow the packing used at creation. With both flags set, slot 1 gets the source's
    // initial matrix, slot 2 gets its matrix 0, and slot ends at 3. With the extra matrix alone,
    // that one moves down to slot 1 and slot ends at 2. The extra matrix thus starts from the
    // source's current placement, not from the source's own extra matrix.
    uint32_t slot = 1;
    if (id & OBJ_C_IdentityFlag_HasInitialMatrix) m[slot++] = source->pst_Matrices[1];
    if (id & OBJ_C_IdentityFlag_ExtraMatrix) m[slot++] = source->pst_Matrices[0];
    if (position) {
        for (uint32_t i = 0; i < slot; ++i) {
            m[i].T = *position;
            // The type word records which parts of a matrix are in use, so a translation written
            // into a matrix that had none needs its bit as well.
            m[i].ul_Type |= MATH_Ci_TypeTranslation;
        }
    }

    OBJ_tdst_Base* base = copy->pst_Base;
    const OBJ_tdst_Base* sbase = source->pst_Base;
    if (base && sbase) {
        if ((id & OBJ_C_IdentityFlag_Visual) && base->pst_Visual && sbase->pst_Visual) {
            // The plain struct copy leaves both records pointing at the same resources, so the
            // pointers are then settled one by one: particle data is dropped, the word array is
            // duplicated, and the shared record gains a use.
            OBJ_tdst_Visual* v = base->pst_Visual;
            *v = *sbase->pst_Visual;
            if (v->pst_GO && GOBJ_GetTypeNumber(v->pst_GO) == GOBJ_C_Type_Particles) v->pst_ParticleData = nullptr;
            v->pul_Words = OBJ_DuplicateWordArray(sbase->pst_Visual->pul_Words);
            if (v->pst_SharedRecord) GOBJ_SharedRecordAddUse(v->pst_SharedRecord);
            // Without the set-up step nothing else would take these references,
            // and the copy releases them when it is freed.
            if (!callback) {
                GOBJ_CallAddRef(v->pst_GO);
                GOBJ_CallAddRef(v->pst_Material);
            }
        }
        // The father pointers are copied as they are, so the copy hangs under the same father as
        // its source.
        if ((id & OBJ_C_IdentityFlag_Hierarchy) && base->pst_Hierarchy && sbase->pst_Hierarchy)
            *base->pst_Hierarchy = *sbase->pst_Hierarchy;
        if ((id & OBJ_C_IdentityFlag_AdditionalMatrix) && base->pst_AddMatrix && sbase->pst_AddMatrix) {
            const bool links = id & OBJ_C_IdentityFlag_AddMatArePointer;
            const OBJ_tdst_AttachedMatrices* s = sbase->pst_AddMatrix;
            base->pst_AddMatrix->ul_Count = s->ul_Count;
            // Entry size depends on whether the entries are object links or matrices, so a count
            // of 4 copies 4 times that size. Links are copied as raw bytes and go on naming the
            // same objects.
            base->pst_AddMatrix->p_Entries =
                s->ul_Count && s->p_Entries
                    ? OBJ_Duplicate(static_cast<const uint8_t*>(s->p_Entries), s->ul_Count * OBJ_AttachedEntrySize(links))
                    : nullptr;
            // Keeps the count and the array in step: without an array the count must be 0, or a
            // reader would walk entries that do not exist.
            if (!base->pst_AddMatrix->p_Entries) base->pst_AddMatrix->ul_Count = 0;
        }
    }

    OBJ_BV_Copy(source, copy);

    if (ext && sext) {
        // The group is shared by pointer, unlike the modifiers and the script instance, which go
        // through their own copy routines.
        if (id & OBJ_C_IdentityFlag_Group) ext->pst_Group = sext->pst_Group;
        ext->uw_CustomFlagsLoaded = sext->uw_CustomFlagsLoaded;
        ext->uc_ScriptOrder = sext->uc_ScriptOrder;
        if (sext->pst_Modifiers) MDF_CopyChain(copy, sext->pst_Modifiers);
        if (id & OBJ_C_IdentityFlag_Anims) ACT_CopyAnimationState(world, copy, source);
        if (id & OBJ_C_IdentityFlag_AI) AI_CopyInstance(source, copy, keep);
        if (id & OBJ_C_IdentityFlag_Events) EVE_TrackListCopy(source, copy, keep);
        if ((id & OBJ_C_IdentityFlag_Sound) && sext->pst_Sound) OBJ_CopySoundParams(sext->pst_Sound, &ext->pst_Sound);
        if (id & OBJ_C_IdentityFlag_Lights) {
            ext->pst_Light = sext->pst_Light;
            // Removal releases the light whether or not a set-up step ran, so one reference has to
            // be held for the copy in both cases.
            if (!callback) GOBJ_CallAddRef(ext->pst_Light);
        }
        if (id & OBJ_C_IdentityFlag_Zones) COL_CopyZoneSet(copy, source);
        if (id & OBJ_C_IdentityFlag_ColMap) COL_CopyCobSet(copy, source);
        if ((id & OBJ_C_IdentityFlag_DesignStruct) && sext->pst_Design) {
            ext->pst_Design = OBJ_New<OBJ_tdst_ScriptParams>();
            *ext->pst_Design = *sext->pst_Design;
        }
    } else if (id & OBJ_C_IdentityFlag_Anims) {
        // Animation data hangs off the base record, so it is copied even when one of the two
        // objects has no extended record.
        ACT_CopyAnimationState(world, copy, source);
    }

    if (callback) WOR_SetUpObject(world, copy, 1);
    EventTrackPlayerManager::AddObject(copy);
    return copy;
}

namespace {

// The number tells the loader which stage of the removal was reached, rising from 0 to 11. Nothing
// happens when the caller forbids yields or no loader exists.
void RemovalYield(int allow, uint32_t n) {
    if (allow && cLoader_Exists()) cLoader_Yield("OBJ_GameObject_Remove", n, 0);
}

}  // namespace

// Accepts null. The order is the point: callbacks run on the whole object, other systems then let
// go of it, and its memory is freed after that. Yields lie between the stages, so a stage that
// clears a pointer does so before the next yield.
void OBJ_GameObject_Remove(OBJ_tdst_GameObject* o, int yields) {
    if (!o) return;
    bool outermost = false;
    // Deferral covers generated objects, and any object removed while such a removal is running.
    // If generated A leads to the removal of ordinary B, B is queued too, but its outermost stays
    // false, so the global remains 1 until A is finished.
    if (OBJ_gb_DeferredFreeOn &&
        (OBJ_gb_RemovalUnderWay || (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated))) {
        OBJ_QueueVisualFree(o);
        if (!OBJ_gb_RemovalUnderWay) {
            OBJ_gb_RemovalUnderWay = 1;
            outermost = true;
        }
    }
    // Does not stop at the first match, so an object held in several slots is cleared from each of
    // them.
    for (OBJ_tdst_GameObject*& actor : AI_gpst_MainActors) {
        if (actor == o) actor = nullptr;
    }
    // Callbacks may look at the object, so they run before anything is torn down. The yield switch
    // is off meanwhile and is then put back to its previous value, not forced on, which keeps an
    // outer caller's setting.
    const uint32_t saved = cLoader_SwapRemovalYieldsNow(0);
    AI_RunEventCallbacks(o, 6);
    cLoader_SwapRemovalYieldsNow(saved);
    RemovalYield(yields, 0);

    AI_DropObjectMessages(o);
    COL_RemoveObjectReports(o, WOR_gpst_CurrentWorld);
    RemovalYield(yields, 1);
    if (RUXA_IsSoundOn()) {
        CVoiceManager::RemoveObject(o);
        // The listener and the emitter slots keep game objects: they forget this one.
        RUXA_ObjectRemoved(o);
    }
    // Taken from the pointer and not from the identity flag, so a record made by OBJ_AllocExtended
    // alone is freed as well.
    OBJ_tdst_Extended* ext = o->pst_Extended;
    if (ext && (ext->uw_RecorderFlags & OBJ_C_RecorderFlags_Player)) EventTrackPlayerManager::RemoveObject(o);
    RemovalYield(yields, 2);
    RUXA_ForgetObject(o, 1);
    RUXA_ForgetObject(o, 2);
    AI_ObjectRegistryRemove(o);
    RemovalYield(yields, 3);

    const uint32_t id = o->ul_IdentityFlags;
    // With shared matrices the array, and further down the hierarchy link, belong to another
    // holder. They must not be freed here; this object just lets go of them.
    if (!(id & OBJ_C_IdentityFlag_SharedMatrix)) OBJ_Free(o->pst_Matrices);
    o->pst_Matrices = nullptr;

    if (OBJ_tdst_Base* base = o->pst_Base) {
        // The flag has to decide, because a visual and animation data share one word and a
        // non-null value does not tell which of them it is.
        if (id & OBJ_C_IdentityFlag_Visual) {
            OBJ_FreeVisualRecord(base->pst_Visual);
            base->pst_Visual = nullptr;
        }
        RemovalYield(yields, 4);
        if (id & OBJ_C_IdentityFlag_Anims) {
            ANI_Free(base->pst_AnimData, yields);
            base->pst_AnimData = nullptr;
        }
        RemovalYield(yields, 5);
        DYN_FreeDynamics(base->pst_Dyna);
        RemovalYield(yields, 6);
        if (!(id & OBJ_C_IdentityFlag_SharedMatrix)) OBJ_Free(base->pst_Hierarchy);
        OBJ_FreeAttachedMatrices(base->pst_AddMatrix);
        OBJ_Free(base);
        o->pst_Base = nullptr;
    }

    RemovalYield(yields, 7);
    if (ext) {
        // Several calls in this block take the object instead of the record, so pst_Extended must
        // stay attached until they have run.
        if (ext->pst_Group) GRP_ObjDetachGroup(o, 0);
        RemovalYield(yields, 8);
        if (ext->pst_Ai) AI_FreeInstance(ext->pst_Ai, yields);
        RemovalYield(yields, 9);
        EVE_FreeObjectTrackList(o);
        if (ext->pst_Links) NET_FreeLinkRecord(ext->pst_Links);
        RemovalYield(yields, 10);
        if (ext->pst_Light) GOBJ_CallRelease(ext->pst_Light);
        OBJ_Free(ext->pst_Design);
        OBJ_Free(ext->pst_Msg);
        WindReceiver_Destroy(ext->pst_WindReceiver);
        COL_FreeObjectCollision(o);
        RemovalYield(yields, 11);
        for (MDF_tdst_Modifier* m = ext->pst_Modifiers; m;) {
            // The successor is read first because the modifier is gone after MDF_Delete.
            MDF_tdst_Modifier* next = m->pst_Next;
            MDF_Delete(m);
            m = next;
        }
        if (ext->pst_Sound) RUXA_FreeObjectSoundRecord(&ext->pst_Sound);
        OBJ_Free(ext);
        o->pst_Extended = nullptr;
    }

    OBJ_Free(o->pst_BV);
    // Handles and load tables must drop the address before it is freed, since the allocator may
    // give the same address to a later object.
    OBJ_ForgetInHandles(o);
    OBJ_ForgetLoadedAddress(o);
    OBJ_Free(o);
    if (outermost) OBJ_gb_RemovalUnderWay = 0;
}

void OBJ_SetRecordFlags(OBJ_tdst_GameObject* o, uint32_t count, int object_links) {
    if (o->pst_Base && o->pst_Base->pst_AddMatrix) {
        OBJ_FreeAttachedMatrices(o->pst_Base->pst_AddMatrix);
        o->pst_Base->pst_AddMatrix = nullptr;
    }
    // Both flags are cleared on the object first, so that OBJ_ChangeIdentityFlags sees the record
    // as newly asked for and makes a fresh one. The record is then used without a null test, so
    // the object needs its base record.
    uint32_t flags = o->ul_IdentityFlags & ~(OBJ_C_IdentityFlag_AdditionalMatrix | OBJ_C_IdentityFlag_AddMatArePointer);
    o->ul_IdentityFlags = flags;
    flags |= OBJ_C_IdentityFlag_AdditionalMatrix;
    if (object_links) flags |= OBJ_C_IdentityFlag_AddMatArePointer;
    OBJ_ChangeIdentityFlags(o, flags, 0xFFFFFFFFu);
    OBJ_tdst_AttachedMatrices* record = o->pst_Base->pst_AddMatrix;
    record->ul_Count = count;
    // A count of 0 leaves the entry pointer null, the same empty form that duplication produces.
    record->p_Entries = count ? OBJ_p_AllocZero(count * OBJ_AttachedEntrySize(object_links)) : nullptr;
}

void OBJ_ReinitScriptAndTracks(OBJ_tdst_GameObject* o) {
    const uint32_t id = o->ul_IdentityFlags;
    OBJ_tdst_Extended* ext = (id & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
    if ((id & OBJ_C_IdentityFlag_AI) && ext && ext->pst_Ai) {
        // The order matters: the instance is claimed and resolved before it is reinitialised.
        AI_ClaimInstance(o);
        AI_ResolveInstance(ext->pst_Ai);
        AI_ReinitInstance(ext->pst_Ai, 0);
    }
    if ((id & OBJ_C_IdentityFlag_Events) && ext && ext->pst_Events) EVE_TrackListResolve(o, 1);
    if (ANI_tdst_Data* anim = OBJ_pst_GetAnimData(o)) {
        // An action kit takes precedence; the first layer is looked at just when there is no kit.
        // A layer pointer may also hold -1, which has to be ruled out before it is dereferenced.
        if (anim->pst_ActionKit) {
            ACT_KitLoadSharedTracks(anim->pst_ActionKit);
        } else if (ANI_tdst_Layer* layer = anim->apst_Layers[0];
                   layer && layer != reinterpret_cast<ANI_tdst_Layer*>(-1) && layer->dst_Channels) {
            // The flag on the first channel gives the length of the array, 8 or 1, so channels
            // past the first are not touched unless it is set.
            const int n = (layer->dst_Channels[0].uw_Flags & ANI_C_ChannelFlag_Eight) ? 8 : 1;
            for (int i = 0; i < n; ++i) {
                if (layer->dst_Channels[i].p_Animation) EVE_TrackListLoadShared(layer->dst_Channels[i].p_Animation);
            }
        }
    }
}

GraphicObject* OBJ_GetVisualGraphicObject(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
    return v ? v->pst_GO : nullptr;
}

int OBJ_HasFather(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link && link->pst_Father ? 1 : 0;
}
