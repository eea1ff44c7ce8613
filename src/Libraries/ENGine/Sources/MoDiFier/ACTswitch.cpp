// Switching an object's action: transitions, blends into layer 1, item
// sequencing.
#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJskeleton.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"

// When zero, ACT_SetAction consults neither the pending transition nor any record and starts the
// requested action directly.
int ACT_gb_UseTransitions = 1;

namespace {

constexpr uint32_t kDynaModeShift = 14;  // item mode bits 4-6 -> dynamics bits 18-20
constexpr uint32_t kDynaModeBits = 0x70u << kDynaModeShift;

// A packed record holds the action in bits 0-15, the flags in bits 16-23 and the blend code in
// bits 24-31: 0x05020010 is action 0x10, flags 2, blend code 5. A low half of 0xFFFF in
// ul_PendingTransition means that nothing is pending.
ACT_tdst_Transition Unpack(uint32_t w) {
    return {static_cast<uint16_t>(w & 0xFFFF), static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 24)};
}
uint32_t Pack(const ACT_tdst_Transition& t) {
    return uint32_t{t.uw_Action} | uint32_t{t.uc_Flags} << 16 | uint32_t{t.uc_BlendCode} << 24;
}

// Objects without dynamics are left alone. For the others the three bits are replaced and the
// remaining dynamics flags survive: mode 0x35 gives 0x30 << 14 = 0xC0000.
void CopyModeToDynamics(OBJ_tdst_GameObject* o, uint8_t mode) {
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) || !o->pst_Base || !o->pst_Base->pst_Dyna) return;
    DYN_tdst_Dynamics* dy = o->pst_Base->pst_Dyna;
    dy->ul_DynFlags = (dy->ul_DynFlags & ~kDynaModeBits) | ((uint32_t{mode} & 0x70u) << kDynaModeShift);
}

// Bits 4-6 of the layer flags survive, the low four come from the item, and everything above bit 6
// is cleared: flags 0x93 with mode 0x25 become 0x15.
void SetLayerMode(ANI_tdst_Layer* l, uint8_t mode) {
    l->uw_Flags = static_cast<uint16_t>((l->uw_Flags & 0x70) | (mode & 0xF));
}

// Track 0 of channel 0 stands at the end of its last event.
bool AtEnd(ANI_tdst_Layer* l) {
    if (!ANI_ChannelHasAnimation(l, 0)) return false;
    const ANI_tdst_Channel& c = l->dst_Channels[0];
    const EVE_TrackData* a = c.p_Animation;
    if (!a->pst_AllTracks || !a->uw_NumTracks || !c.ul_NbStates) return false;
    const EVE_Track& t = a->pst_AllTracks[0];
    if (!t.uw_NumEvents || !t.pst_AllEvents) return false;
    const EVE_TrackState& s = c.p_TrackStates[0];
    // The comparison is exact: a last event of 30 frames needs a state time of precisely 0.5 s,
    // and a track just short of that still counts as playing.
    return s.uw_Index == t.uw_NumEvents - 1 &&
           s.f_Time == static_cast<float>(t.pst_AllEvents[t.uw_NumEvents - 1].uw_NumFrames) / 60.0f;
}

// Both results are zeroed first, so a missing layer or one without channels reads as time 0 of
// duration 0, which ACT_SetAction turns into ratio 0.
void Track0Time(ANI_tdst_Layer* l, float* t, float* d) {
    *t = *d = 0.0f;
    if (l && ANI_GetBlendChannelCount(l)) EVE_TrackListGetTime(ANI_ChannelList(&l->dst_Channels[0]), 0, t, d);
}

}  // namespace

ACT_tdst_Action* ACT_GetAction(const ACT_tdst_ActionKit* kit, uint32_t action) {
    if (!kit || action >= kit->uw_NbActions || !kit->dpst_Actions) return nullptr;
    return kit->dpst_Actions[action];
}

// Looks up the record for leaving the given item towards the key. The table stores 32-bit engine
// addresses, where 0 and 0xFFFFFFFF both mean no record. The result points into the table's own
// data, so callers must not change it for one object.
ACT_tdst_Transition* ACT_FindTransition(ACT_tdst_ActionKit* kit, uint32_t action, uint32_t item, uint32_t key) {
    if (action == ANI_C_NoAction) return nullptr;
    const ACT_tdst_Action* a = ACT_GetAction(kit, action);
    if (!a || item >= a->uc_NbItems || !a->dst_Items) return nullptr;
    TAB_tdst_KeyArray* table = a->dst_Items[item].pst_Transitions;
    if (!table) return nullptr;
    const uint32_t v = TAB_KeyArraySearch(key & 0xFFFF, table);
    if (v == 0xFFFFFFFFu || v == 0) return nullptr;
    return static_cast<ACT_tdst_Transition*>(plat::FromEngineAddress(v));
}

int ACT_ActionAllowsLookAt(ACT_tdst_ActionKit* kit, uint32_t action) {
    const ACT_tdst_Action* a = ACT_GetAction(kit, action);
    return a && a->uc_NbItems && a->dst_Items && (a->dst_Items[0].uc_ScriptFlags & 0x4) ? 1 : 0;
}

// Only the flag goes; layer 1 stays allocated, and the next blend reuses it together with its
// channel block.
void ANI_EndBlend(OBJ_tdst_GameObject* o) {
    if (ANI_tdst_Data* d = OBJ_pst_GetAnimData(o)) d->uw_Flags &= static_cast<uint16_t>(~ANI_C_Flag_Blending);
}

// Gives layer 0 the other channel block, so that the old one can play on in layer 1. ACT_SetAction
// must have copied layer 0 into layer 1 beforehand, as the outgoing block is reachable only
// through that copy afterwards.
void ANI_SwapChannelBlock(ANI_tdst_Layer* layer0, ANI_tdst_Channel* spare) {
    ANI_tdst_Channel* outgoing = layer0->dst_Channels;
    layer0->dst_Channels = spare;
    if (!spare) return;
    const int n = ANI_GetBlendChannelCount(layer0);
    const bool eight = outgoing && (outgoing[0].uw_Flags & ANI_C_ChannelFlag_Eight);
    for (int i = 0; i < n; ++i) {
        ANI_tdst_Channel& c = spare[i];
        if (eight && n == 8) {
            // The Eight flag belongs to the block and stays with it; the other flags, the weight
            // and the accumulator follow the layer across the swap.
            const uint16_t own = c.uw_Flags & ANI_C_ChannelFlag_Eight;
            c.uw_Flags = static_cast<uint16_t>((outgoing[i].uw_Flags & ~ANI_C_ChannelFlag_Eight) | own);
            c.f_Weight = outgoing[i].f_Weight;
            c.f_Accumulated = outgoing[i].f_Accumulated;
        }
        // Without an animation here, the comparison in ANI_SetLayerAnimations finds a difference
        // and loads the new tracks even when the switch is not forced.
        c.p_Animation = nullptr;
    }
}

// Reshapes a blend factor between 0 and 1. With both eases 0.25 becomes 0.125 and 0.75 becomes
// 0.875, and the halves meet at 0.5; ease-in alone turns 0.5 into 0.25, ease-out alone into 0.75.
// With neither, the factor stays linear.
void ANI_BlendCurve(float* t, int ease_in, int ease_out) {
    const float x = *t;
    if (ease_in && ease_out) {
        if (x < 0.5f) {
            *t = 2.0f * x * x;
        } else if (x < 1.0f) {
            *t = 1.0f - 2.0f * (1.0f - x) * (1.0f - x);
        }
    } else if (ease_in) {
        *t = x * x;
    } else if (ease_out) {
        *t = 1.0f - (1.0f - x) * (1.0f - x);
    }
}

// Works in a fixed order: refuse or defer the request, choose a transition, move the playing layer
// into layer 1 if that transition blends, then start the action on layer 0. The result is 0 on
// every path, so it does not tell whether a switch took place.
int ACT_SetAction(OBJ_tdst_GameObject* o, int action, int force, const ACT_tdst_Transition* given) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return 0;
    uint32_t i;
    bool negative = false;
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    // A set sign bit means a forced switch, with the action in the lower 31 bits: 0x80000005
    // forces action 5. It also lets an entry record apply again without its Reentry flag.
    if (action < 0) {
        i = static_cast<uint32_t>(action) & 0x7FFFFFFFu;
        force = 1;
        negative = true;
    } else {
        i = static_cast<uint32_t>(action);
        // Asking for the action already playing does nothing until its layer has ended; then it
        // restarts.
        if (!force && i == d->uw_CurrentAction && l0) {
            if (!(l0->uw_Flags & ANI_C_LayerEnded)) return 0;
            force = 1;
        }
    }
    // No switch happens while event tracks run. The request is kept with the unused part of the
    // frame: 0.020 s with 0.015 s consumed leaves 0.005 s. Neither the force argument nor the
    // given record is stored.
    if (ENG_gb_EventTracksRunning) {
        d->uc_DeferredAction = 255;
        const float left = TIM_gf_FrameTime - EVE_gpst_Context->f_TimeConsumed;
        d->f_DeferredFrameTime = left > 0.0f ? left : 0.0f;
        d->uw_NextAction = static_cast<uint16_t>(i);
        return 0;
    }
    ACT_tdst_ActionKit* kit = d->pst_ActionKit;
    if (!kit || i >= kit->uw_NbActions) return 0;

    bool had_pending = false;
    ACT_tdst_Transition pending{};
    if (ACT_gb_UseTransitions && (d->ul_PendingTransition & 0xFFFF) != 0xFFFF) {
        had_pending = true;
        pending = Unpack(d->ul_PendingTransition);
        // The intermediate action is already leading to this one, so asking again must not restart
        // it.
        if (d->uw_NextAction == i) return 0;
    }
    d->ul_PendingTransition |= 0xFFFF;

    ACT_tdst_Transition chosen{};
    const ACT_tdst_Transition* t = nullptr;
    const uint32_t current = d->uw_CurrentAction;
    // First comes the record leading from the current item to the new action. Failing that, the
    // new action's own entry record is tried, found under item 0 with the action itself as key. A
    // given record that names the requested action is treated as such an entry record.
    if (ACT_gb_UseTransitions && current != ANI_C_NoAction) {
        bool skip = false;
        if (given) {
            if (given->uw_Action != i) {
                t = given;
            } else {
                skip = true;
            }
        } else {
            t = ACT_FindTransition(kit, current, d->uc_CurrentItem, i);
        }
        if (skip || !(t && (i != current || !(t->uc_Flags & ACT_C_Transition_Entry)))) {
            t = nullptr;
            // ACT_NextItem clears uw_NextAction before requesting the final action, so this
            // recognises a finished intermediate action. Its follower gets no entry transition
            // unless the pending record has Reentry.
            if (!(had_pending && !(pending.uc_Flags & ACT_C_Transition_Reentry) && d->uw_NextAction == ANI_C_NoAction)) {
                t = given ? given : ACT_FindTransition(kit, i, 0, i);
                const bool again = i == current;
                if (!t || !(t->uc_Flags & ACT_C_Transition_Entry) ||
                    (again && !negative && !(t->uc_Flags & ACT_C_Transition_Reentry))) {
                    t = nullptr;
                }
            }
        }
    }
    // A record naming an action the kit does not have is not used.
    if (t && t->uw_Action >= kit->uw_NbActions) t = nullptr;
    if (t) chosen = *t;

    float t_time = 0.0f, t_duration = 0.0f;
    // The old position must be read now, because the block swap and the new animations below
    // replace layer 0's tracks.
    if (t && (chosen.uc_Flags & (ACT_C_Transition_KeepRatio | ACT_C_Transition_InverseRatio))) {
        Track0Time(l0, &t_time, &t_duration);
    }
    if (t && (chosen.uc_BlendCode & 0x3F) && l0) {
        const bool was_blending = d->uw_Flags & ANI_C_Flag_Blending;
        if (!ANI_Layer(d, 1) && !was_blending) d->apst_Layers[1] = ANI_AllocLayer(o);
        ANI_tdst_Layer* l1 = ANI_Layer(d, 1);
        if (l1) {
            // Layer 1 is about to be overwritten, so a blend still in progress is applied to the
            // bones first.
            if (ANI_HasActiveSecondLayer(d)) {
                ANI_ApplyLayersToBones(o);
                d->ul_Flags2 |= ANI_C_Flags2_BlendOverBlend;
            }
            d->uw_Flags |= ANI_C_Flag_Blending;
            // The copy below overwrites layer 1's channel pointer. Without this saved one its
            // block would be lost and both layers would play the same channels.
            ANI_tdst_Channel* spare = l1->dst_Channels;
            *l1 = *l0;
            ANI_SwapChannelBlock(l0, spare);
            if (ANI_ChannelsBlend(l1) && (l1->dst_Channels[0].uw_Flags & ANI_C_ChannelFlag_Accumulate)) {
                // With the flag cleared first, ANI_ComputeLayerPose averages by f_Weight, not by
                // f_Accumulated.
                l1->dst_Channels[0].uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_Accumulate);
                ANI_ComputeLayerPose(l1, o, &l1->st_Root);
            } else if (MATH_tdst_Matrix* second = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix)
                                                      ? OBJ_GetSecondMatrix(o)
                                                      : nullptr) {
                l1->st_Root = *second;
            } else {
                l1->st_Root = o->pst_Matrices[0];
            }
            l1->uc_BlendCode = chosen.uc_BlendCode;
            // Taken before the current action is replaced further down, so layer 1 remembers which
            // action and item it is fading out.
            l1->uw_BlendAction = d->uw_CurrentAction;
            l1->uc_BlendItem = d->uc_CurrentItem;
            l1->uc_BlendFlags = static_cast<uint8_t>(chosen.uc_Flags | (was_blending ? ANI_C_LayerStopped : 0));
            l1->uc_BlendCounter = 0;
            l1->uw_BlendTime = 0;
            l1->f_BlendFactor = 0.0f;
            // An outgoing layer that has nothing left to play is frozen. Counter value 2 leaves
            // bit 0 clear, the bit that selects the stored frame time during playback.
            if ((l1->uw_Flags & ANI_C_LayerEnded) || AtEnd(l1)) {
                l1->uc_BlendFlags |= ACT_C_Transition_FreezeOutgoing;
                l1->uc_BlendCounter = 2;
            }
        }
    }
    // The requested action waits while the record's action plays. Going from 3 to 7 through a
    // record naming 5 sets uw_NextAction to 7 and starts 5; ACT_NextItem asks for 7 once 5 is
    // over.
    if (t) {
        d->uw_NextAction = static_cast<uint16_t>(i);
        d->ul_PendingTransition = Pack(chosen);
        i = chosen.uw_Action;
    } else if (d->uw_Flags & ANI_C_Flag_Blending) {
        ANI_EndBlend(o);
    }

    ACT_tdst_Action* a = ACT_GetAction(kit, i);
    d->pst_CurrentAction = a;
    d->uw_CurrentAction = static_cast<uint16_t>(i);
    if (!a || !a->uc_NbItems || !a->dst_Items) {
        d->uw_Flags &= static_cast<uint16_t>(~(ANI_C_Flag_LayerActive | ANI_C_Flag_Blending));
    } else {
        if (!l0) l0 = d->apst_Layers[0] = ANI_AllocLayer(o);
        const ACT_tdst_ActionItem& it = a->dst_Items[0];
        ANI_SetLayerAnimations(l0, o, it.apst_Animations, 1, 0, !force);
        ANI_ApplyBoneGeometrySet(o, it.pst_BoneTable);
        d->uw_Flags |= ANI_C_Flag_LayerActive;
        d->uc_CurrentItem = 0;
        d->uc_RepeatsLeft = it.uc_Repeats;
        CopyModeToDynamics(o, it.uc_Mode);
        SetLayerMode(l0, it.uc_Mode);
        AI_EvalFunc_ANIParamSet_C(l0, it.f_Frequency);
        if (t) {
            // Carries the position over as a fraction: 0.5 s of 2.0 s is 0.25, so a new length of
            // 1.2 s starts at 0.3 s, or at 0.9 s when inverted. KeepRatio wins if both flags are
            // set, and a zero duration counts as ratio 0.
            if (chosen.uc_Flags & (ACT_C_Transition_KeepRatio | ACT_C_Transition_InverseRatio)) {
                float now = 0.0f, length = 0.0f;
                Track0Time(l0, &now, &length);
                const float ratio = t_duration > 0.0f ? t_time / t_duration : 0.0f;
                const float r = (chosen.uc_Flags & ACT_C_Transition_KeepRatio) ? ratio : 1.0f - ratio;
                ANI_SetLayerTime(l0, r * length);
                ANI_SetChannelAccumulated(l0, r * length * 60.0f);
                ANI_RefreshPose(o, 1);
            }
            // The record led straight to the requested action, so nothing may stay pending, or
            // ACT_NextItem would request it again at its end.
            if (d->uw_NextAction == d->uw_CurrentAction) {
                d->ul_PendingTransition |= 0xFFFF;
                d->uw_NextAction = ANI_C_NoAction;
            }
        }
        // The offset is in sixtieths of a second, so 90 starts at 1.5 s. Applied last, it
        // overrides a carried ratio.
        if (ENG_gb_ScriptsRunning && d->uw_StartOffset) {
            ANI_SetLayerTime(l0, static_cast<float>(d->uw_StartOffset) / 60.0f);
        }
        if (!ANI_ChannelsBlend(l0)) ANI_UpdateObjectNoTime(o);
    }
    const OBJ_tdst_Extended* ext = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
    if (ext && (ext->uw_RecorderFlags & 0x400) && EventTrackPlayerManager::Exists() &&
        EventTrackPlayerManager::IsRecording()) {
        EventTrackPlayerManager::RecordAction(o);
    }
    return 0;
}

// Counts down the item's repeats and moves on when the count was 1. A count of 0 wraps to 255 and
// so takes 256 calls to run out.
void ACT_NextItem(OBJ_tdst_GameObject* o, ANI_tdst_Data* d) {
    const ACT_tdst_Action* a = d->pst_CurrentAction;
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    if (!a || !l0) return;
    const uint8_t before = d->uc_RepeatsLeft;
    d->uc_RepeatsLeft = static_cast<uint8_t>(before - 1);
    if (before != 1) return;
    const uint32_t k = d->uc_CurrentItem;
    const uint32_t n = a->uc_NbItems;
    // A negative frame time walks the items backwards. At item 0 the subtraction wraps, which
    // at_end catches before the value is used.
    const bool forward = TIM_gf_FrameTime >= 0.0f;
    uint32_t next = forward ? k + 1 : k - 1;
    const bool at_end = forward ? k + 1 >= n : k == 0;
    if (at_end) {
        if ((d->ul_PendingTransition & 0xFFFF) != 0xFFFF && forward) {
            // The intermediate action ends: the requested one follows.
            const uint16_t requested = d->uw_NextAction;
            // Must be cleared before the call: ACT_SetAction drops a request equal to
            // uw_NextAction while a transition is pending.
            d->uw_NextAction = ANI_C_NoAction;
            ACT_SetAction(o, requested, 0, nullptr);
            return;
        }
        if (a->uc_LoopItem == 255) {
            l0->uw_Flags |= ANI_C_LayerEnded;
            return;
        }
        // A loop target beyond the last item is pulled back to it. Backward play that passes item
        // 0 goes to the same target.
        next = a->uc_LoopItem < n - 1 ? a->uc_LoopItem : n - 1;
    }
    if (next == 255 || n == 0 || next >= n) {
        l0->uw_Flags |= ANI_C_LayerEnded;
        return;
    }
    const ACT_tdst_ActionItem& it = a->dst_Items[next];
    // An item that loops to itself keeps its channel weights; a different item has them set up
    // again.
    ANI_SetLayerAnimations(l0, o, it.apst_Animations, 0, next == k, 0);
    d->uc_CurrentItem = static_cast<uint8_t>(next);
    ANI_ApplyBoneGeometrySet(o, it.pst_BoneTable);
    d->uc_RepeatsLeft = it.uc_Repeats;
    if (!forward) ANI_InitChannelTimes(l0);
    CopyModeToDynamics(o, it.uc_Mode);
    // While this flag is clear, an unforced request for the same action is ignored again.
    l0->uw_Flags &= static_cast<uint16_t>(~ANI_C_LayerEnded);
    SetLayerMode(l0, it.uc_Mode);
    AI_EvalFunc_ANIParamSet_C(l0, it.f_Frequency);
}
