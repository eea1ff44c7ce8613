/*
 * Creates, copies, loads and frees the records that hang off an object's base and extended
 * records, and resizes the channel blocks of animation layers. The create functions start from
 * zeroed memory and set just the fields whose default is not zero. The caller owns the result and
 * has to keep the object's identity flags in agreement with it. Nothing here records which kind of
 * entry an attached-matrix record holds, so that knowledge stays with the caller too.
 */
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"

#include <cstring>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"

OBJ_tdst_Visual* OBJ_CreateVisualRecord(uint32_t ref_flags) {
    auto* visual = OBJ_New<OBJ_tdst_Visual>();
    visual->ul_DrawMask = OBJ_C_VisualFlags_Default;
    visual->ul_RefFlags = ref_flags;
    visual->st_Ambient.uc_State = OBJ_C_Ambient_FirstUse;
    return visual;
}

void OBJ_FreeVisualRecord(OBJ_tdst_Visual* visual) {
    if (!visual) return;
    if (visual->pst_GO) {
        // The type is read from the graphic object, so this has to happen before the reference is
        // released. The particle systems go before the block that holds them.
        if (GOBJ_GetTypeNumber(visual->pst_GO) == GOBJ_C_Type_Particles && visual->pst_ParticleData) {
            PART_FreeInstanceSystems(visual->pst_ParticleData);
            OBJ_Free(visual->pst_ParticleData);
            visual->pst_ParticleData = nullptr;
        }
        GOBJ_CallRelease(visual->pst_GO);
    }
    if (visual->pst_Material) GOBJ_CallRelease(visual->pst_Material);
    GOBJ_FreeVisualParts(visual);
    OBJ_Free(visual);
}

// The first word is the count and is copied too: a count of 3 copies 4 words. Only a null array
// gives null; a count of 0 gives a one-word array.
uint32_t* OBJ_DuplicateWordArray(const uint32_t* array) {
    if (!array) return nullptr;
    return OBJ_Duplicate(array, size_t{array[0]} + 1);
}

OBJ_tdst_HierarchyLink* OBJ_CreateHierarchyLink() {
    auto* link = OBJ_New<OBJ_tdst_HierarchyLink>();
    MATH_SetIdentityMatrix(&link->st_LocalMatrix);
    return link;
}

size_t OBJ_AttachedEntrySize(bool object_links) {
    return object_links ? sizeof(OBJ_tdst_AttachedObject) : sizeof(MATH_tdst_Matrix);
}

OBJ_tdst_AttachedMatrices* OBJ_CreateAttachedMatrices(uint32_t count, bool object_links) {
    auto* record = OBJ_New<OBJ_tdst_AttachedMatrices>();
    record->ul_Count = count;
    // An empty record is valid and has null entries.
    if (!count) return record;
    record->p_Entries = OBJ_p_AllocZero(count * OBJ_AttachedEntrySize(object_links));
    // Object links stay zeroed, so they name no object yet; a zeroed matrix would not be a usable
    // transform.
    if (!object_links) {
        auto* m = static_cast<MATH_tdst_Matrix*>(record->p_Entries);
        for (uint32_t i = 0; i < count; ++i) MATH_SetIdentityMatrix(&m[i]);
    }
    return record;
}

void OBJ_FreeAttachedMatrices(OBJ_tdst_AttachedMatrices* record) {
    if (!record) return;
    OBJ_Free(record->p_Entries);
    OBJ_Free(record);
}

void OBJ_CreateSoundParams(OBJ_tdst_SoundParams** dst) {
    auto* s = OBJ_New<OBJ_tdst_SoundParams>();
    s->l_Id = -1;
    s->f_Value1 = -1.0f;
    s->f_Value2 = -1.0f;
    *dst = s;
}

int32_t OBJ_LoadSoundParams(OBJ_tdst_SoundParams** dst, const uint8_t* block, uint32_t size) {
    auto word = [block](int i) {
        uint32_t v;
        std::memcpy(&v, block + 4 * i, 4);
        return v;
    };
    // Both size checks come before the record is created or written, so a failed load leaves *dst
    // as it was.
    if (size < 16) return -1;
    const uint32_t s = word(0);
    // The first word picks the layout. With 24 there, 20 available bytes are refused; with 12
    // there, the same 20 bytes load and 16 are reported as used.
    const int32_t used = s >= 16 ? 24 : 16;
    if (size < static_cast<uint32_t>(used)) return -1;
    if (!*dst) OBJ_CreateSoundParams(dst);
    OBJ_tdst_SoundParams* p = *dst;
    p->l_Id = static_cast<int32_t>(word(1));
    p->ul_Word1 = word(2);
    p->ul_Word2 = word(3);
    // The short layout leaves both values alone: -1.0 in a new record, the earlier values in an
    // existing one.
    if (used == 24) {
        const uint32_t a = word(4), b = word(5);
        std::memcpy(&p->f_Value1, &a, 4);
        std::memcpy(&p->f_Value2, &b, 4);
    }
    return used;
}

// Overwrites *dst without freeing what it pointed to. The source must not be null.
void OBJ_CopySoundParams(const OBJ_tdst_SoundParams* source, OBJ_tdst_SoundParams** dst) {
    auto* s = OBJ_New<OBJ_tdst_SoundParams>();
    *s = *source;
    s->ul_Query1 = 0;
    *dst = s;
}

void ANI_SetLayerChannelCount(ANI_tdst_Layer* layer, bool eight, bool release_tracks) {
    // A reference to the layer's own pointer, so a block moved by the reallocation is stored back
    // at once. Channel addresses taken before the call may no longer be valid.
    ANI_tdst_Channel*& block = layer->dst_Channels;
    // The flag on channel 0 is the only record of the block's size, so it must always match the
    // allocation.
    const bool has_eight = block && (block[0].uw_Flags & ANI_C_ChannelFlag_Eight);
    if (eight && !has_eight) {
        if (!block) {
            block = OBJ_NewArray<ANI_tdst_Channel>(8);
        } else {
            block = static_cast<ANI_tdst_Channel*>(OBJ_p_Realloc(block, 8 * sizeof(ANI_tdst_Channel)));
            // Reallocation keeps channel 0 but leaves the seven added channels undefined.
            std::memset(&block[1], 0, 7 * sizeof(ANI_tdst_Channel));
        }
    } else if (!eight && has_eight) {
        // What channels 1 to 7 own must be freed before the block shrinks, as their pointers are
        // lost with it. Without release_tracks the animation data is left alone, so something else
        // must still hold it.
        for (int i = 1; i < 8; ++i) {
            ANI_tdst_Channel& c = block[i];
            if (release_tracks && c.p_Animation) {
                EVE_FreeTrackData(c.p_Animation);
                c.p_Animation = nullptr;
            }
            OBJ_Free(c.p_TrackStates);
            c.p_TrackStates = nullptr;
            c.ul_NbStates = 0;
        }
        block = static_cast<ANI_tdst_Channel*>(OBJ_p_Realloc(block, sizeof(ANI_tdst_Channel)));
    }
    if (!block) return;
    if (eight)
        block[0].uw_Flags |= ANI_C_ChannelFlag_Eight;
    else
        block[0].uw_Flags &= ~ANI_C_ChannelFlag_Eight;
}
