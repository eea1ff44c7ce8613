// Animation data: creation, copying, resetting and freeing, and the channel
// helpers.
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"

#include <cstring>

#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTvertex.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Does nothing unless the caller allows it and a loader exists; step only tells the loader how far
// ANI_Free has got, from 0 to 3.
void Yield(int allow, uint32_t step) {
    if (allow && cLoader_Exists()) cLoader_Yield("ANI_Free", step, 0);
}

// Gives 0 for a null layer or one without a channel array, so loops bounded by it need no null
// test of their own.
int Count(const ANI_tdst_Layer* l) { return ANI_GetBlendChannelCount(l); }

// Before the hand-over a layer or group word may still hold a key.
bool Named(const void* p) { return p && reinterpret_cast<uintptr_t>(p) != UINTPTR_MAX && plat::VmInArena(p); }

}  // namespace

// ------------------------------------------------------------------ records' life
ANI_tdst_Data* ANI_Alloc() {
    auto* d = OBJ_New<ANI_tdst_Data>();
    // ACT_ResetActionState returns to the same transition and action values, but sets the current
    // item to 0, not 255.
    d->ul_PendingTransition = 0xFFFF;
    d->uw_CurrentAction = ANI_C_NoAction;
    d->uc_CurrentItem = 255;
    d->uc_TextureSetControl = 0x8;
    d->st_Ambient.uc_State = OBJ_C_Ambient_FirstUse;
    return d;
}

// The flag on channel 0 is the only record of the array's length: set means 8 channels, clear
// means 1. Code that rewrites channel 0's flags must preserve it. Any array already in the holder
// is overwritten without being freed, so call this on an empty holder.
void ANI_InitLayer(ANI_tdst_Layer* holder, int blending) {
    holder->dst_Channels = OBJ_NewArray<ANI_tdst_Channel>(blending ? 8 : 1);
    if (blending) holder->dst_Channels[0].uw_Flags |= ANI_C_ChannelFlag_Eight;
}

ANI_tdst_Layer* ANI_AllocLayer(const OBJ_tdst_GameObject* o) {
    auto* l = OBJ_New<ANI_tdst_Layer>();
    // A null object gets a single channel, like one without the blended identity flag.
    ANI_InitLayer(l, o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_BlendedAnims));
    return l;
}

void ANI_InitSecondaryState(ANI_tdst_SecondaryState* state) {
    *state = {};
    // Must follow the wipe above, which would otherwise clear the new channel pointer. A secondary
    // state always starts with one channel.
    ANI_InitLayer(state, 0);
    state->uw_BlendAction = 0xFFFF;
    state->uc_BlendItem = 255;
}

// Frees the channel array and each channel's track states, but not the holder itself. A second
// call returns early because the array pointer has been cleared.
void ANI_FreeLayerChannels(ANI_tdst_Layer* holder, int drop_animations) {
    if (!holder || !holder->dst_Channels) return;
    // Read before anything is freed, because the length is stored in the flags of channel 0.
    const int n = Count(holder);
    for (int i = 0; i < n; ++i) {
        ANI_tdst_Channel& c = holder->dst_Channels[i];
        if (drop_animations && c.p_Animation) {
            EVE_FreeTrackData(c.p_Animation);
            c.p_Animation = nullptr;
        }
        OBJ_Free(c.p_TrackStates);
        c.p_TrackStates = nullptr;
        c.ul_NbStates = 0;
    }
    OBJ_Free(holder->dst_Channels);
    holder->dst_Channels = nullptr;
}

// Leaves the animations themselves alone; only the channels and their track states go.
void ANI_ReleaseLayer(ANI_tdst_Layer* layer) { ANI_FreeLayerChannels(layer, 0); }

// The block starts with a 16-bit reference count. A count of 2 drops to 1 and the caller's pointer
// stays set; a count of 1 drops to 0, so the block is freed and the pointer cleared. A count
// already at 0 is not decremented, which would wrap it to 65535, and the block is freed as well.
void AI_ReleaseShortRef(void** pointer) {
    if (!pointer || !*pointer) return;
    auto* count = static_cast<uint16_t*>(*pointer);
    if (*count) --*count;
    if (*count) return;
    OBJ_ForgetLoadedAddress(*pointer);
    OBJ_Free(*pointer);
    *pointer = nullptr;
}

void ANI_Free(ANI_tdst_Data* d, int yield) {
    if (!d) return;
    Yield(yield, 0);
    if (d->pst_Handle) {
        OBJ_ForgetInHandles(d->pst_Handle);
        d->pst_Handle = nullptr;
    }
    OBJ_Free(d->pst_TextureSet);
    d->pst_TextureSet = nullptr;
    Yield(yield, 1);
    // Remembered now because ACT_FreeActionKit receives the pointer's address and may change it,
    // while the layer loop below still needs the answer.
    const bool kit = d->pst_ActionKit != nullptr;
    if (kit) ACT_FreeActionKit(&d->pst_ActionKit, yield);
    for (ANI_tdst_Layer*& slot : d->apst_Layers) {
        if (!Named(slot)) continue;
        // With a kit the actions own the animation references.
        ANI_FreeLayerChannels(slot, !kit);
        OBJ_Free(slot);
        slot = nullptr;
    }
    Yield(yield, 2);
    if (d->pst_Secondary) {
        ANI_ReleaseLayer(d->pst_Secondary);
        OBJ_Free(d->pst_Secondary);
        d->pst_Secondary = nullptr;
    }
    // A saved group takes the place of the current one here: when it is set, only it is released
    // and pst_Group is left alone. ACT_ResetActionState follows the same idea by moving the saved
    // group back into pst_Group.
    if (Named(d->pst_SavedGroup)) {
        GRP_ReleaseSkeleton(d->pst_SavedGroup, yield);
    } else if (Named(d->pst_Group)) {
        GRP_ReleaseSkeleton(d->pst_Group, yield);
    }
    if (Named(d->pst_ModelGroup)) GRP_ReleaseSkeleton(d->pst_ModelGroup, yield);
    Yield(yield, 3);
    // Gives back the reference that ACT_CopyAnimationState takes on the initial table. The current
    // table pointer carries no count of its own here.
    if (Named(d->pst_InitialBoneTable)) AI_ReleaseShortRef(reinterpret_cast<void**>(&d->pst_InitialBoneTable));
    // Entries may be null; the visuals have to go before the array that lists them.
    for (uint32_t i = 0; i < d->ul_NbKeptVisuals; ++i) {
        if (d->dpst_KeptVisuals[i]) OBJ_FreeVisualRecord(d->dpst_KeptVisuals[i]);
    }
    OBJ_Free(d->dpst_KeptVisuals);
    LGT_FreeLightSet(d->pst_LightSet);
    OBJ_Free(d);
}

void ACT_CopyAnimationState(WOR_tdst_World* world, OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* model) {
    ANI_tdst_Data* src = OBJ_pst_GetAnimData(model);
    ANI_tdst_Data* dst = OBJ_pst_GetAnimData(copy);
    // Copying a record onto itself would free the very layers it is about to read.
    if (!src || !dst || src == dst) return;
    // Runs on the model's kit, so the model is affected too, before its record is copied.
    if (src->pst_ActionKit) ACT_ActionRestoreInit(src->pst_ActionKit, 0);
    // Set aside because the whole-record assignment below would replace it with the model's
    // pointer, leaving two records to free one state.
    ANI_tdst_SecondaryState* own_secondary = dst->pst_Secondary;
    // The copy's own fresh data goes; the record is the model's from here.
    for (ANI_tdst_Layer*& slot : dst->apst_Layers) {
        if (!Named(slot)) continue;
        ANI_FreeLayerChannels(slot, 0);
        // The slot keeps a stale pointer only until the record assignment below overwrites it.
        OBJ_Free(slot);
    }
    LGT_tdst_LightSet* own_set = dst->pst_LightSet;
    *dst = *src;
    dst->pst_Secondary = own_secondary;
    dst->pst_LightSet = own_set;  // a light set belongs to one character
    // ANI_Free frees the texture set and kept visuals and unregisters the handle, so pointers
    // shared with the model would be released twice.
    dst->pst_TextureSet = nullptr;
    dst->ul_KeptWord1 = 0;
    dst->pst_Handle = nullptr;
    dst->dpst_KeptVisuals = nullptr;
    dst->ul_NbKeptVisuals = 0;
    dst->apst_Layers[1] = nullptr;
    dst->apst_Layers[2] = nullptr;
    dst->apst_Layers[3] = nullptr;
    dst->uw_Flags &= static_cast<uint16_t>(~(ANI_C_Flag_Blending | ANI_C_Flag_SecondaryActive));
    dst->uw_CurrentAction = ANI_C_NoAction;
    dst->uc_CurrentItem = 255;
    dst->apst_Layers[0] = nullptr;
    ANI_tdst_Layer* model0 = ANI_Layer(src, 0);
    // Layer 0 is rebuilt only if at least one bit of 0xF00 is set: flags of 0x0100 pass, 0x00FF do
    // not. Otherwise the copy starts with no layers.
    if ((dst->uw_Flags & 0xF00) && model0 && plat::VmInArena(model0)) {
        // Sized by the copy's own identity flags, so it may have a different channel count from
        // the model's layer; ANI_CopyChannels handles the difference.
        ANI_tdst_Layer* l = ANI_AllocLayer(copy);
        ANI_CopyChannels(l, model0);
        l->uw_Flags = model0->uw_Flags;
        dst->apst_Layers[0] = l;
    }
    dst->pst_Group = nullptr;
    dst->pst_SavedGroup = nullptr;
    if (Named(src->pst_ModelGroup)) {
        GRP_tdst_Group* g = GRP_CreateGroup();
        GRP_DuplicateGroup(world, src->pst_ModelGroup, g);
        GRP_BindModifiers(copy, g);
        GRP_AddUse(g);
        // The record assignment also left the copy pointing at the model group, so that pointer
        // needs its own use. ANI_Free later releases both the duplicate and the model group.
        GRP_AddUse(src->pst_ModelGroup);
        dst->pst_Group = g;
        ANI_AttachSkeletonBones(g, copy);
    } else {
        dst->pst_ModelGroup = nullptr;
    }
    if (Named(src->pst_CurrentBoneTable) && Named(src->pst_InitialBoneTable)) {
        // After the record assignment this is the model's own table, so the count rises on the
        // shared block.
        dst->pst_InitialBoneTable->uw_NbRefs += 1;
    } else {
        dst->pst_InitialBoneTable = nullptr;
        dst->pst_CurrentBoneTable = nullptr;
    }
}

void ACT_ResetActionState(OBJ_tdst_GameObject* o) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    d->ul_PendingTransition = 0xFFFF;
    d->uw_CurrentAction = ANI_C_NoAction;
    d->uw_NextAction = ANI_C_NoAction;
    d->uc_CurrentItem = 0;
    d->uc_RepeatsLeft = 0;
    // Taken before the mask below, which keeps only the layer 0 bit; the loop still has to know
    // which of the other layers were active.
    const uint16_t active = d->uw_Flags;
    d->uw_Flags &= ANI_C_Flag_LayerActive;
    for (int i = 0; i < 4; ++i) {
        ANI_tdst_Layer* l = ANI_Layer(d, i);
        if (!(active & (ANI_C_Flag_LayerActive << i)) || !Named(l) || !l->dst_Channels) continue;
        for (int c = 0; c < Count(l); ++c) EVE_TrackListResetAll(ANI_ChannelList(&l->dst_Channels[c]));
        ANI_ResetLayerChannels(l);
    }
    if (d->pst_ActionKit) ACT_ActionRestoreInit(d->pst_ActionKit, 0);
    // The geometry is applied again only when the table really changes, and after the pointer has
    // been switched.
    if (d->pst_InitialBoneTable && d->pst_CurrentBoneTable != d->pst_InitialBoneTable) {
        d->pst_CurrentBoneTable = d->pst_InitialBoneTable;
        ANI_ApplyBoneGeometry(o);
    }
    if (d->pst_SavedGroup) {
        d->pst_Group = d->pst_SavedGroup;
        d->pst_SavedGroup = nullptr;
    }
    // Bit 0x10 stays set while 0x8 is raised again, so 0x10 becomes 0x18.
    if (d->uc_TextureSetControl & 0x10) {
        d->uc_TextureSetControl |= 0x8;
        d->ul_KeptWord1 = 0;
    }
}

// ------------------------------------------------------------------ channels
int ANI_HasSecondaryAction(const ANI_tdst_Data* d) {
    // The flag alone is not enough; the state must exist as well.
    return d && (d->uw_Flags & ANI_C_Flag_SecondaryActive) && d->pst_Secondary ? 1 : 0;
}

int ANI_GetBlendChannelCount(const ANI_tdst_Layer* holder) {
    if (!holder || !holder->dst_Channels) return 0;
    return (holder->dst_Channels[0].uw_Flags & ANI_C_ChannelFlag_Eight) ? 8 : 1;
}

int ANI_ChannelHasAnimation(const ANI_tdst_Layer* holder, int index) {
    // The range test comes first, so a bad index or an empty holder gives 0 without touching the
    // array.
    return index >= 0 && index < Count(holder) && ANI_ChannelPlays(holder->dst_Channels[index]) ? 1 : 0;
}

int ANI_ChannelsBlend(const ANI_tdst_Layer* holder) {
    // Starts at 1 because channel 0 playing alone is not a blend; a one-channel holder always
    // gives 0.
    for (int i = 1; i < Count(holder); ++i) {
        if (ANI_ChannelPlays(holder->dst_Channels[i])) return 1;
    }
    return 0;
}

void AI_EvalFunc_ANIParamSet_C(ANI_tdst_Layer* holder, float frequency) {
    if (!holder) return;
    const float old = holder->f_Frequency;
    holder->f_Frequency = frequency;
    // The new value is stored first, since the update is given only the holder. An equal value
    // skips the update.
    if (old != frequency) ANI_UpdateChannelFrequencies(holder);
}

void ANI_LayerAddRefs(ANI_tdst_Layer* holder) {
    for (int i = 0; i < Count(holder); ++i) {
        // Counts per channel, so an animation played by two channels gains two references.
        if (EVE_TrackData* a = holder->dst_Channels[i].p_Animation) a->l_NbRefs += 1;
    }
    AI_EvalFunc_ANIParamSet_C(holder, 60.0f);
}

void ANI_CopyChannels(ANI_tdst_Layer* holder, const ANI_tdst_Layer* source) {
    holder->f_Frequency = source->f_Frequency;
    // Copies the smaller of the two counts: from 8 channels into 1, only channel 0 is taken. Extra
    // channels in the destination are left as they were.
    const int n = Count(holder) < Count(source) ? Count(holder) : Count(source);
    for (int i = 0; i < n; ++i) {
        ANI_tdst_Channel& d = holder->dst_Channels[i];
        const ANI_tdst_Channel& s = source->dst_Channels[i];
        // This bit describes the destination's own array, so it must not come from the source; a
        // wrong bit would make later loops run past the array or miss channels.
        const uint16_t eight = d.uw_Flags & ANI_C_ChannelFlag_Eight;
        d.uw_Flags = static_cast<uint16_t>((s.uw_Flags & ~ANI_C_ChannelFlag_Eight) | eight);
        d.uw_Length = s.uw_Length;
        d.f_Frequency = s.f_Frequency;
        d.f_Weight = s.f_Weight;
        d.f_Accumulated = s.f_Accumulated;
        // ANI_ChannelSetAnimation clears the resync and restart flags and zeroes the accumulated
        // value, so both are put back after the call.
        const uint16_t keep = d.uw_Flags;
        ANI_ChannelSetAnimation(&d, s.p_Animation);
        d.uw_Flags = keep;
        d.f_Accumulated = s.f_Accumulated;
    }
}

void ANI_ChannelSetAnimation(ANI_tdst_Channel* c, EVE_TrackData* animation) {
    if (animation) {
        EVE_TrackListSetData(ANI_ChannelList(c), animation);
        for (uint32_t i = 0; animation->pst_AllTracks && i < animation->uw_NumTracks; ++i) {
            // These flags are written into the animation itself, so other channels using the same
            // animation see them too.
            animation->pst_AllTracks[i].uw_Flags |= EVE_C_Track_RunningInit | EVE_C_Track_Loop;
        }
        // Track states belong to the channel, unlike the tracks above, and are marked only after
        // the new animation has been set on the list.
        for (uint32_t i = 0; i < c->ul_NbStates; ++i) c->p_TrackStates[i].uw_Flags |= EVE_C_State_Running;
        if (animation->pst_AllTracks && animation->uw_NumTracks && animation->pst_AllTracks[0].uw_NumEvents &&
            animation->pst_AllTracks[0].pst_AllEvents) {
            animation->pst_AllTracks[0].pst_AllEvents[0].uw_Flags |= EVE_C_EventFlag_ReferenceKey;
        }
    } else {
        c->p_Animation = nullptr;
    }
    c->uw_Length = EVE_TrackDurationGet(animation, 0);
    c->uw_Flags &= static_cast<uint16_t>(~(ANI_C_ChannelFlag_Resync | ANI_C_ChannelFlag_Restart));
    c->f_Accumulated = 0.0f;
}

// Returns to channel 0 alone at full weight, the others at zero and marked not dominant. Only
// channel 0 takes the holder's frequency; animations and times are untouched.
void ANI_ResetLayerChannels(ANI_tdst_Layer* holder) {
    const int n = Count(holder);
    if (!n) return;
    ANI_tdst_Channel& c0 = holder->dst_Channels[0];
    c0.f_Weight = 1.0f;
    c0.uw_Flags &= static_cast<uint16_t>(~(ANI_C_ChannelFlag_NotDominant | ANI_C_ChannelFlag_Accumulate));
    c0.f_Frequency = holder->f_Frequency;
    for (int i = 1; i < n; ++i) {
        ANI_tdst_Channel& c = holder->dst_Channels[i];
        c.f_Weight = 0.0f;
        c.uw_Flags &= static_cast<uint16_t>(~(ANI_C_ChannelFlag_KeepWeight | ANI_C_ChannelFlag_KeepKeep));
        c.uw_Flags |= ANI_C_ChannelFlag_NotDominant;
    }
}

void ANI_SetChannelAccumulated(ANI_tdst_Layer* holder, float value) {
    // Written this way, the test rejects NaN as well as zero and negative values.
    if (!(value > 0.0f)) return;
    for (int i = 0; i < Count(holder); ++i) {
        ANI_tdst_Channel& c = holder->dst_Channels[i];
        // Shares the value by weight: 0.5 with a weight of 0.25 stores 0.125.
        if (ANI_ChannelPlays(c)) c.f_Accumulated = value * c.f_Weight;
    }
}

void ANI_SetChannelTimeRatio(ANI_tdst_Channel* c, float ratio) {
    // Length is in sixtieths of a second: a length of 120 and a ratio of 0.5 give 1.0 second.
    EVE_TrackListSetTime(ANI_ChannelList(c), static_cast<float>(c->uw_Length) * ratio / 60.0f);
    c->uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_Resync);
}

// Channel 0 takes the time directly and the others follow at the same fraction of their own
// length. At 1.0 second with a channel 0 length of 120, the ratio is 0.5, so a channel of length
// 60 goes to 0.5 seconds. The ratio is not clamped and can exceed 1.
void ANI_SetLayerTime(ANI_tdst_Layer* holder, float seconds) {
    const int n = Count(holder);
    if (!n) return;
    ANI_tdst_Channel& c0 = holder->dst_Channels[0];
    EVE_TrackListSetTime(ANI_ChannelList(&c0), seconds);
    // A channel 0 of no length gives every other channel the start.
    const float ratio = c0.uw_Length ? seconds * 60.0f / static_cast<float>(c0.uw_Length) : 0.0f;
    for (int i = 1; i < n; ++i) {
        if (ANI_ChannelPlays(holder->dst_Channels[i])) ANI_SetChannelTimeRatio(&holder->dst_Channels[i], ratio);
    }
}

void ANI_InitChannelTimes(ANI_tdst_Layer* holder) {
    for (int i = 0; i < Count(holder); ++i) {
        ANI_tdst_Channel& c = holder->dst_Channels[i];
        if (!ANI_ChannelPlays(c)) continue;
        EVE_TrackListSetToEnd(ANI_ChannelList(&c));
        // The time has just been set explicitly, so a pending resync is dropped, as in
        // ANI_SetChannelTimeRatio.
        c.uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_Resync);
    }
}
