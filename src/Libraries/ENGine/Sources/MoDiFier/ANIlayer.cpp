// Layer playback and channel blending: a layer plays its channels' event
// tracks; several weighted channels average their root motion into the
// object's matrix and their bones' local matrices.
#include <cmath>
#include <cstring>

#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "PCShell/PCtimer.h"

namespace {

// Seconds within which two track times count as equal when the bones are compared with the root.
constexpr float kResync = 0.001f;
// Size of the per-channel placement array in ANI_AdvanceBlendedLayer; a layer's channel count must
// not exceed it.
constexpr int kMaxChannels = 8;

// The event-track context, its switches and the frame time, put back when
// the play that changed them is done.
struct SavedContext {
    // The snapshot is taken where the object is declared, so declare it before touching any of
    // these globals. ENG_gb_EventTracksRunning is not included; ANI_ChannelPose puts that back by
    // hand.
    EVE_tdst_Context context = *EVE_gpst_Context;
    int capture_reference = EVE_gb_CaptureReferenceMatrix;
    int non_dominant = EVE_gb_NonDominant;
    int capture_only = EVE_gb_CaptureOnly;
    MATH_tdst_Quaternion* rotation = EVE_gpst_CaptureRotation;
    MATH_tdst_Vector* position = EVE_gpst_CapturePosition;
    float frame_time = TIM_gf_FrameTime;
    ~SavedContext() {
        *EVE_gpst_Context = context;
        EVE_gb_CaptureReferenceMatrix = capture_reference;
        EVE_gb_NonDominant = non_dominant;
        EVE_gb_CaptureOnly = capture_only;
        EVE_gpst_CaptureRotation = rotation;
        EVE_gpst_CapturePosition = position;
        TIM_gf_FrameTime = frame_time;
    }
};

// A null data pointer counts as not deferred; callers pass null to keep the deferred frame time
// away from an outgoing layer.
bool Deferred(const ANI_tdst_Data* d) { return d && d->uc_DeferredAction; }

// The matrix that root motion writes: relative to the parent for an object in a hierarchy,
// otherwise its own matrix. Look it up again after a play instead of keeping the pointer.
MATH_tdst_Matrix* Placement(OBJ_tdst_GameObject* o) {
    MATH_tdst_Matrix* local = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) ? OBJ_GetLocalMatrix(o) : nullptr;
    return local ? local : &o->pst_Matrices[0];
}

MATH_tdst_Matrix* Second(OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ? OBJ_GetSecondMatrix(o) : nullptr;
}

// Plays a layer's root against a root matrix of its own: the player reads
// the object's second matrix, so the layer's matrix stands in for it and
// takes back what the play left there.
struct RootStandIn {
    OBJ_tdst_GameObject* o;
    MATH_tdst_Matrix* root;
    MATH_tdst_Matrix saved{};
    RootStandIn(OBJ_tdst_GameObject* object, MATH_tdst_Matrix* layer_root) : o(object), root(layer_root) {
        if (MATH_tdst_Matrix* s = root ? Second(o) : nullptr) {
            saved = *s;
            *s = *root;
        } else {
            root = nullptr;
        }
    }
    ~RootStandIn() {
        if (!root) return;
        // Looked up afresh, because a play can move the object's matrix block.
        MATH_tdst_Matrix* s = Second(o);
        *root = *s;
        *s = saved;
    }
};

// Number of root tracks: the first, and the second when it moves the object.
uint16_t RootTracks(const EVE_TrackData* a) {
    if (!a || !a->pst_AllTracks || !a->uw_NumTracks) return 0;
    return a->uw_NumTracks >= 2 && a->pst_AllTracks[1].uw_Gizmo == 0xFFFF ? 2 : 1;
}

// Points the global context and switches at this channel and does not restore them, so a
// SavedContext must be alive further up the call chain. The rest is in the channel's own seconds
// and is nonzero only when the track list ended.
int Play(ANI_tdst_Channel* c, OBJ_tdst_GameObject* o, float seconds, float* left) {
    EVE_gpst_Context->pst_Owner = o;
    EVE_gpst_Context->pst_ListTracks = ANI_ChannelList(c);
    EVE_gpst_Context->pst_Data = c->p_Animation;
    EVE_gb_NonDominant = (c->uw_Flags & ANI_C_ChannelFlag_NotDominant) ? 1 : 0;
    TIM_gf_FrameTime = seconds;
    float rest = 0.0f;
    const int ended = EVE_PlayTrackList(ANI_ChannelList(c), &rest);
    if (left) *left = ended ? rest : 0.0f;
    return ended;
}

// A frequency of 60 is normal speed: at 30, 0.1 s of real time is 0.05 s of channel time, and
// RealSeconds turns it back into 0.1. A stopped channel has no inverse and yields 0.
float ChannelSeconds(const ANI_tdst_Channel* c, float time) { return c->f_Frequency * time / 60.0f; }
float RealSeconds(const ANI_tdst_Channel* c, float seconds) {
    return c->f_Frequency != 0.0f ? seconds * 60.0f / c->f_Frequency : 0.0f;
}

float TrackTime(ANI_tdst_Channel* c, uint32_t n) {
    float t = 0.0f;
    EVE_TrackListGetTime(ANI_ChannelList(c), n, &t, nullptr);
    return t;
}

// The outgoing layer's bones follow its root: they play the time its root
// track 0 is ahead of the bone track 2.
float OutgoingTime(const ANI_tdst_Layer* l, ANI_tdst_Channel* c, float t) {
    if ((l->uc_BlendFlags & ACT_C_Transition_FreezeOutgoing) || t == 0.0f) return t;
    // With the root at 0.50 s and the bones at 0.45 s, the bones owe 0.05 s of channel time, which
    // at frequency 30 is returned as 0.1 s because the player scales it down again. Bones level
    // with the root or ahead of it get 0.
    const float diff = TrackTime(c, 0) - TrackTime(c, 2);
    return diff < kResync ? 0.0f : RealSeconds(c, diff);
}

}  // namespace

// ------------------------------------------------------------------ single channel
int ANI_PlayChannel(ANI_tdst_Channel* c, OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer*, float* time) {
    // The deferred frame time is used as it stands, without frequency scaling. What comes back
    // through time is in channel seconds, so callers convert it with RealSeconds.
    const float seconds = Deferred(d) ? d->f_DeferredFrameTime : ChannelSeconds(c, *time);
    float left = 0.0f;
    const int ended = Play(c, o, seconds, &left);
    *time = left;
    return ended;
}

int ANI_PlayChannelRoot(ANI_tdst_Channel* c, OBJ_tdst_GameObject* o, ANI_tdst_Data* d, ANI_tdst_Layer* l,
                        float* time) {
    EVE_TrackData* a = c->p_Animation;
    const uint16_t all = a->uw_NumTracks;
    // The track count is lowered in the animation data itself, so that the player stops after the
    // root tracks. It must be restored before anything else plays this data.
    a->uw_NumTracks = RootTracks(a);
    const int ended = ANI_PlayChannel(c, o, d, l, time);
    a->uw_NumTracks = all;
    return ended;
}

// Plays a channel without its root motion by muting the two root tracks for the duration of the
// play. The outgoing layer uses this to let its bones catch up with a root that was advanced
// earlier.
int ANI_PlayChannelBones(ANI_tdst_Channel* c, ANI_tdst_PlayArgs* args) {
    ANI_tdst_Layer* l = args->pst_Layer;
    uint16_t saved[4] = {};
    const uint32_t n = c->ul_NbStates < 4 ? c->ul_NbStates : 4;
    for (uint32_t i = 0; i < n; ++i) saved[i] = c->p_TrackStates[i].uw_Flags & EVE_C_State_Running;
    for (uint32_t i = 0; i < n && i < 2; ++i) c->p_TrackStates[i].uw_Flags &= ~EVE_C_State_Running;
    // A frozen outgoing layer that does not carry its root also mutes track 3 when the root lags
    // behind the bones by more than the tolerance.
    if (args->b_Outgoing && (l->uc_BlendFlags & ACT_C_Transition_FreezeOutgoing) &&
        !(l->uc_BlendFlags & ACT_C_Transition_CarryRoot) && n >= 4 && TrackTime(c, 0) + kResync < TrackTime(c, 2)) {
        c->p_TrackStates[3].uw_Flags &= ~EVE_C_State_Running;
    }
    SavedContext keep;
    EVE_gb_CaptureReferenceMatrix = 0;
    // Only an incoming layer uses the deferred frame time; the outgoing one keeps the time its
    // caller worked out.
    float seconds = Deferred(args->pst_Data) && !args->b_Outgoing ? args->pst_Data->f_DeferredFrameTime
                                                                   : ChannelSeconds(c, args->f_Time);
    int ended = 0;
    // An outgoing channel that ends with time left goes on playing the remainder. The limit of 16
    // rounds stops an animation too short to use any time up from looping forever. An incoming
    // channel plays once.
    for (int guard = 0; guard < 16; ++guard) {
        float left = 0.0f;
        ended |= Play(c, args->pst_Object, seconds, &left);
        if (!args->b_Outgoing || left <= 0.0f) break;
        seconds = left;
    }
    // Only the Running bit is put back; other state bits that the play changed are kept.
    for (uint32_t i = 0; i < n; ++i) c->p_TrackStates[i].uw_Flags = (c->p_TrackStates[i].uw_Flags & ~EVE_C_State_Running) | saved[i];
    return ended;
}

// On entry f_Time is the real time to play; on return it is what was left over when the layer
// ended, which the caller can spend on whatever follows. A layer with nothing to play consumes it
// all.
int ANI_AdvanceLayer(ANI_tdst_Layer* l, ANI_tdst_PlayArgs* args) {
    ANI_tdst_Data* d = args->pst_Data;
    OBJ_tdst_GameObject* o = args->pst_Object;
    if (!d || !d->pst_Group || !ANI_ChannelHasAnimation(l, 0)) {
        args->f_Time = 0.0f;
        return 0;
    }
    // Needed for the blended path too: ANI_PlayBlendedRoot points the capture globals at its own
    // local variables, and this puts the old pointers back after it returns.
    SavedContext keep;
    if (ANI_ChannelsBlend(l)) return ANI_AdvanceBlendedLayer(l, args);
    ANI_tdst_Channel* c = &l->dst_Channels[0];
    if (args->b_Outgoing) {
        // Bit 0 of the counter replaces the frame time with the stored one for a single step.
        // ANI_AdvanceOutgoingRoot reads the bit without clearing it, so the root has to be
        // advanced before this bone pass uses it up.
        if (l->uc_BlendCounter & 0x1) args->f_Time = l->f_StoredFrameTime;
        args->f_Time = OutgoingTime(l, c, args->f_Time);
        RootStandIn stand_in(o, &l->st_Root);
        const int ended = ANI_PlayChannelBones(c, args);
        l->uc_BlendCounter &= static_cast<uint8_t>(~0x1);
        args->f_Time = 0.0f;
        return ended;
    }
    float time = args->f_Time;
    const int ended = ANI_PlayChannel(c, o, d, l, &time);
    args->f_Time = ended ? RealSeconds(c, time) : 0.0f;
    return ended;
}

// First half of an outgoing step: only the root tracks move, against the layer's own root matrix.
// ANI_AdvanceLayer with b_Outgoing then brings the bones up to the same time.
int ANI_AdvanceOutgoingRoot(ANI_tdst_Layer* l, ANI_tdst_PlayArgs* args) {
    if (!ANI_ChannelHasAnimation(l, 0)) return 0;
    SavedContext keep;
    if (ANI_ChannelsBlend(l)) return ANI_PlayBlendedRoot(l, args, nullptr);
    if (l->uc_BlendCounter & 0x1) args->f_Time = l->f_StoredFrameTime;
    RootStandIn stand_in(args->pst_Object, &l->st_Root);
    ANI_tdst_Channel* c = &l->dst_Channels[0];
    float time = args->f_Time;
    const int ended = ANI_PlayChannelRoot(c, args->pst_Object, nullptr, l, &time);
    args->f_Time = ended ? RealSeconds(c, time) : 0.0f;
    return ended;
}

// ------------------------------------------------------------------ poses
void ANI_ChannelPose(ANI_tdst_Channel* c, OBJ_tdst_GameObject* o) {
    if (!ANI_ChannelPlays(*c)) return;
    SavedContext keep;
    // Cleared for the zero-time play and restored by hand at the end, since SavedContext does not
    // hold it.
    const uint32_t running = ENG_gb_EventTracksRunning;
    ENG_gb_EventTracksRunning = 0;
    EVE_gb_CaptureReferenceMatrix = 0;
    MATH_tdst_Matrix* m = Placement(o);
    const MATH_tdst_Matrix placed = *m;
    // The play works on an unscaled matrix, so that scale does not get mixed into the rotation;
    // the old scale and its type bit are put back afterwards.
    m->Sx = m->Sy = m->Sz = 0.0f;
    m->ul_Type &= ~uint32_t{MATH_Ci_TypeScale};
    MATH_tdst_Matrix identity;
    // An identity root makes the resulting pose relative to the origin, not to where the object
    // stands.
    MATH_SetIdentityMatrix(&identity);
    RootStandIn stand_in(o, &identity);
    // Zero time evaluates the root tracks at their present position without advancing them.
    float time = 0.0f;
    ANI_PlayChannelRoot(c, o, nullptr, nullptr, &time);
    // The pose stays in the matrix; its scale comes back.
    m = Placement(o);
    m->Sx = placed.Sx;
    m->Sy = placed.Sy;
    m->Sz = placed.Sz;
    m->ul_Type |= placed.ul_Type & MATH_Ci_TypeScale;
    ENG_gb_EventTracksRunning = running;
}

// Finds the root matrix from which the layer's current pose leads to where the object stands now.
// Blending then starts without a jump. The object's matrix serves as scratch space and is
// restored; out stays untouched when channel 0 has no animation.
void ANI_ComputeLayerPose(ANI_tdst_Layer* l, OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out) {
    if (!out || !ANI_ChannelHasAnimation(l, 0)) return;
    MATH_tdst_Matrix* m = Placement(o);
    const MATH_tdst_Matrix placed = *m;
    MATH_tdst_Matrix pose;
    if (!ANI_ChannelsBlend(l)) {
        MATH_SetIdentityMatrix(m);
        ANI_ChannelPose(&l->dst_Channels[0], o);
        pose = *Placement(o);
    } else {
        const bool accumulate = l->dst_Channels[0].uw_Flags & ANI_C_ChannelFlag_Accumulate;
        MATH_tdst_Matrix acc;
        MATH_SetIdentityMatrix(&acc);
        int started = 0;
        float sum = 0.0f;
        for (int i = 0; i < ANI_GetBlendChannelCount(l); ++i) {
            ANI_tdst_Channel& c = l->dst_Channels[i];
            const float w = accumulate ? c.f_Accumulated : c.f_Weight;
            if (!ANI_ChannelPlays(c) || !(w > 0.0f)) continue;
            MATH_SetIdentityMatrix(Placement(o));
            ANI_ChannelPose(&c, o);
            sum += w;
            MATH_tdst_Matrix one = *Placement(o);
            // Running average: weights 0.5, 0.3 and 0.2 use factors 1, 0.3 / 0.8 = 0.375 and 0.2 /
            // 1.0 = 0.2, which leaves each channel with its own share.
            ANI_BlendMatrix(&one, &acc, started ? w / sum : 1.0f, started, &started);
        }
        pose = acc;
    }
    *Placement(o) = placed;
    MATH_tdst_Matrix inverse;
    MATH_InvertMatrix(&inverse, &pose);
    // Playback places the object at pose times root, so the root is the inverse pose times the
    // placement.
    MATH_MulMatrixMatrix(out, &inverse, &placed);
}

// Adds one sample to a running mix. The first sample is copied whatever its weight; later ones
// pull the accumulator towards themselves. The mix is also written back to m, so after the last
// sample the source matrix holds the final result.
void ANI_BlendMatrix(MATH_tdst_Matrix* m, MATH_tdst_Matrix* acc, float weight, int started, int* started_out) {
    if (!started) {
        *acc = *m;
        if (started_out) *started_out = 1;
        return;
    }
    // Saved because the interpolation overwrites the accumulator, translation included.
    const MATH_tdst_Vector t0 = acc->T;
    MATH_InterpolateMatrix(acc, acc, m, weight, 1);
    if (t0.x != m->T.x || t0.y != m->T.y || t0.z != m->T.z) {
        MATH_BlendVector(&acc->T, &t0, &m->T, weight);
    } else {
        // Equal translations are kept bit for bit and do not pass through the blend arithmetic.
        acc->T = t0;
    }
    *m = *acc;
}

void ANI_BlendQuatVec(const MATH_tdst_Quaternion* q, MATH_tdst_Quaternion* qa, const MATH_tdst_Vector* p,
                      MATH_tdst_Vector* pa, float weight, int* started) {
    if (*started) {
        MATH_tdst_Quaternion target = *q;
        MATH_QuaternionInterpolate(qa, weight, qa, &target, 1);
        // The accumulator is both source and destination, so its old value is copied first.
        const MATH_tdst_Vector from = *pa;
        MATH_BlendVector(pa, &from, p, weight);
    } else {
        *qa = *q;
        *pa = *p;
        *started = 1;
    }
}

// Mixes the bones' current local matrices into the buffer and leaves the mix in the bones. Call it
// once after each channel's play, with the same buffer and started flag. The slot at
// ANI_C_MaxBones, just past the bones, belongs to the extra matrix.
void ANI_BlendGroupBonesMasked(OBJ_tdst_GameObject* o, GRP_tdst_Group* g, MATH_tdst_Matrix* buffer, float weight,
                               int* started, MATH_tdst_Matrix* extra, const uint32_t* mask) {
    const uint32_t count = o && o->pst_Base && o->pst_Base->pst_AddMatrix ? o->pst_Base->pst_AddMatrix->ul_Count : 0;
    uint32_t n = GRP_ul_GetNbEntries(g);
    if (n > count) n = count;
    if (n > ANI_C_MaxBones) n = ANI_C_MaxBones;
    // Read once, so that the whole pass either copies or blends; setting the flag inside the loop
    // would make the second bone blend with an unfilled slot.
    const int was = started ? *started : 0;
    bool any = false;
    for (uint32_t i = 0; i < n; ++i) {
        // One bit per bone, 32 to a word: bone 37 is bit 5 of word 1.
        if (mask && !(mask[i >> 5] & (1u << (i & 31)))) continue;
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(g, i);
        MATH_tdst_Matrix* local = bone ? OBJ_GetLocalMatrix(bone) : nullptr;
        if (!local) continue;
        ANI_BlendMatrix(local, &buffer[i], weight, was, nullptr);
        any = true;
    }
    if (extra) {
        ANI_BlendMatrix(extra, &buffer[ANI_C_MaxBones], weight, was, nullptr);
        any = true;
    }
    // A pass that touched nothing leaves the flag clear, so the next one still copies.
    if (any && started) *started = 1;
}

void ANI_BlendGroupBones(OBJ_tdst_GameObject* o, GRP_tdst_Group* g, MATH_tdst_Matrix* buffer, float weight,
                         int* started, MATH_tdst_Matrix* extra) {
    ANI_BlendGroupBonesMasked(o, g, buffer, weight, started, extra, nullptr);
}

// ------------------------------------------------------------------ weights and frequencies
void ANI_NormaliseChannels(ANI_tdst_Layer* l) {
    // Channel 0 takes whatever weight the other playing channels leave. With 0.3 and 0.2 it gets
    // 0.5 and dominates; with a single 0.6 it gets 0.4 and that channel dominates. On a tie
    // channel 0 wins. Its weight goes negative if the others add up to more than 1, which
    // ANI_PlayBlendedRoot raises to 0.
    const int n = ANI_GetBlendChannelCount(l);
    if (!n) return;
    float sum = 0.0f, best = 0.0f;
    int dominant = -1;
    for (int i = 1; i < n; ++i) {
        ANI_tdst_Channel& c = l->dst_Channels[i];
        if (!ANI_ChannelPlays(c)) continue;
        // Every playing channel is marked first, and the mark is then taken off the winner. Play
        // hands it to the event player as EVE_gb_NonDominant.
        c.uw_Flags |= ANI_C_ChannelFlag_NotDominant;
        sum += c.f_Weight;
        if (dominant < 0 || c.f_Weight > best) {
            best = c.f_Weight;
            dominant = i;
        }
    }
    ANI_tdst_Channel& c0 = l->dst_Channels[0];
    c0.f_Weight = 1.0f - sum;
    if (dominant < 0 || c0.f_Weight >= best) {
        dominant = 0;
    } else {
        c0.uw_Flags |= ANI_C_ChannelFlag_NotDominant;
    }
    l->dst_Channels[dominant].uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_NotDominant);
    // When channel 0 has weight again its tracks are brought into line once, to the time of its
    // root track or to the end if a restart is due. At weight 0 the request stays for later.
    if (c0.f_Weight != 0.0f && (c0.uw_Flags & ANI_C_ChannelFlag_Resync) && ANI_ChannelPlays(c0) && c0.uw_Length) {
        if (c0.uw_Flags & ANI_C_ChannelFlag_Restart) {
            EVE_TrackListSetToEnd(ANI_ChannelList(&c0));
        } else {
            EVE_TrackListSetTime(ANI_ChannelList(&c0), TrackTime(&c0, 0));
        }
        c0.uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_Resync);
    }
}

// Sets the frequencies so that channels of different lengths finish a cycle together. At layer
// frequency 60, lengths of 40 and 20 frames with weights of 0.5 give a mean of 30 and frequencies
// of 80 and 40, so both take 0.5 s.
void ANI_UpdateChannelFrequencies(ANI_tdst_Layer* l) {
    const int n = ANI_GetBlendChannelCount(l);
    if (!n) return;
    if (n == 1) {
        l->dst_Channels[0].f_Frequency = l->f_Frequency;
        return;
    }
    const float f = l->f_Frequency;
    float s = 0.0f;
    for (int i = 0; i < n; ++i) {
        const ANI_tdst_Channel& c = l->dst_Channels[i];
        // Channels without weight do not influence the mean length, yet those that play still
        // receive a frequency below.
        if (ANI_ChannelPlays(c) && c.f_Weight != 0.0f && c.uw_Length) s += c.f_Weight * c.uw_Length;
    }
    for (int i = 0; i < n; ++i) {
        ANI_tdst_Channel& c = l->dst_Channels[i];
        c.f_Frequency = f != 0.0f && s != 0.0f && ANI_ChannelPlays(c) ? f / s * c.uw_Length : 0.0f;
    }
}

// A weight set on channel 0 does not last, because ANI_NormaliseChannels recomputes it from the
// others.
void ANI_SetChannelWeight(ANI_tdst_Layer* l, int index, float weight) {
    if (index < 0 || index >= ANI_GetBlendChannelCount(l)) return;
    ANI_tdst_Channel& c = l->dst_Channels[index];
    if (c.f_Weight == weight) return;
    ANI_tdst_Channel& c0 = l->dst_Channels[0];
    if (weight != 0.0f && (c.uw_Flags & ANI_C_ChannelFlag_Resync) && ANI_ChannelPlays(c) && c0.uw_Length) {
        if (c0.uw_Flags & ANI_C_ChannelFlag_Restart) {
            EVE_TrackListSetToEnd(ANI_ChannelList(&c));
        } else {
            // A channel coming back into the mix joins at channel 0's fraction: 0.25 s into 60
            // frames is 15 / 60 = 0.25.
            ANI_SetChannelTimeRatio(&c, TrackTime(&c0, 0) * 60.0f / c0.uw_Length);
        }
        c.uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_Resync);
    }
    c.f_Weight = weight;
    ANI_NormaliseChannels(l);
    // The frequencies depend on the normalised weights, so this has to come last.
    ANI_UpdateChannelFrequencies(l);
}

// The array needs an entry for each of the layer's channels. With only_if_changed, a complete
// match leaves the tracks where they are; one difference reloads every channel.
void ANI_SetLayerAnimations(ANI_tdst_Layer* l, OBJ_tdst_GameObject*, EVE_TrackData* const animations[8],
                            int reset_weights, int keep_weights, int only_if_changed) {
    const int n = ANI_GetBlendChannelCount(l);
    if (!n) return;
    bool same = only_if_changed;
    for (int i = 0; same && i < n; ++i) same = l->dst_Channels[i].p_Animation == animations[i];
    if (!same) {
        for (int i = 0; i < n; ++i) ANI_ChannelSetAnimation(&l->dst_Channels[i], animations[i]);
        l->dst_Channels[0].uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_Accumulate);
    }
    if (!keep_weights) {
        for (int i = 1; i < n; ++i) {
            ANI_tdst_Channel& c = l->dst_Channels[i];
            // KeepKeep protects a channel's KeepWeight flag from the reset that comes with a new
            // action.
            if (reset_weights && !(c.uw_Flags & ANI_C_ChannelFlag_KeepKeep)) {
                c.uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_KeepWeight);
            }
        }
        for (int i = 0; i < n; ++i) {
            ANI_tdst_Channel& c = l->dst_Channels[i];
            if (!(c.uw_Flags & ANI_C_ChannelFlag_KeepWeight)) c.f_Weight = 0.0f;
        }
        // Channel 0 picks up what was zeroed: if only a playing channel with 0.25 was kept, it
        // gets 0.75.
        ANI_NormaliseChannels(l);
    }
    ANI_UpdateChannelFrequencies(l);
}

// ------------------------------------------------------------------ blended layers
int ANI_PlayBlendedRoot(ANI_tdst_Layer* l, ANI_tdst_PlayArgs* args, MATH_tdst_Matrix* outputs) {
    // Captures the root rotation and position of each contributing channel, averages them and
    // places the object once. Passing outputs selects accumulated weighting and also stores the
    // placement each channel reached on its own. The caller must hold a SavedContext.
    OBJ_tdst_GameObject* o = args->pst_Object;
    const float t_in = args->f_Time;
    ANI_tdst_Channel* ch = l->dst_Channels;
    const int n = ANI_GetBlendChannelCount(l);
    if (ch[0].f_Weight < 0.0f) ch[0].f_Weight = 0.0f;
    // A due restart empties the accumulators on the first forward step. A zero-time play changes
    // nothing, so the request survives it.
    if (ch[0].uw_Flags & ANI_C_ChannelFlag_Restart) {
        if (t_in > 0.0f) {
            for (int i = 0; i < n; ++i) ch[i].f_Accumulated = 0.0f;
        }
        if (t_in != 0.0f) ch[0].uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_Restart);
    }
    float a_sum = 0.0f;
    if (outputs) {
        for (int i = 0; i < n; ++i) {
            if (ANI_ChannelPlays(ch[i])) a_sum += ch[i].f_Accumulated;
        }
    }
    // A play may give the object its second matrix, which moves its matrix
    // block: the placement is looked up again after each.
    const MATH_tdst_Matrix start = *Placement(o);
    MATH_tdst_Matrix* second = Second(o);
    MATH_tdst_Matrix root;
    if (args->b_Outgoing) {
        root = l->st_Root;
    } else if (second) {
        root = *second;
    } else {
        MATH_SetIdentityMatrix(&root);
    }
    MATH_tdst_Quaternion q_acc{0, 0, 0, 1}, q{0, 0, 0, 1};
    MATH_tdst_Vector p_acc{}, p{};
    int started = 0, played = 0, ended = 0, reported = 0;
    float left_out = 0.0f, running = 0.0f, delta = 0.0f;
    for (int i = 0; i < n; ++i) {
        ANI_tdst_Channel& c = ch[i];
        if (!ANI_ChannelPlays(c)) continue;
        // In accumulated mode a channel whose weight has dropped to 0 still counts as long as it
        // holds an accumulated share.
        const bool plays = outputs ? (c.f_Accumulated > 0.0f || c.f_Weight > 0.0f) : c.f_Weight > 0.0f;
        if (!plays) continue;
        // ANI_AdvanceBlendedLayer clears this again for channels with weight; one that played only
        // for its accumulated share stays marked and is realigned when it regains weight.
        c.uw_Flags |= ANI_C_ChannelFlag_Resync;
        // Each channel must start from the same placement, not from where the previous one left
        // the object.
        if (played) *Placement(o) = start;
        float t = t_in;
        if (args->b_Outgoing && (l->uc_BlendCounter & 0x1)) t = l->f_StoredFrameTime;
        q = {0, 0, 0, 1};
        p = {};
        EVE_gpst_CaptureRotation = &q;
        EVE_gpst_CapturePosition = &p;
        EVE_gb_CaptureOnly = 1;
        float time = t;
        int e;
        {
            RootStandIn stand_in(o, args->b_Outgoing ? &l->st_Root : nullptr);
            e = ANI_PlayChannelRoot(&c, o, args->b_Outgoing ? nullptr : args->pst_Data, l, &time);
        }
        EVE_gb_CaptureOnly = 0;
        if (outputs) outputs[i] = *Placement(o);
        // Channel 0 is the layer's clock even when it has no weight, so the first channel played,
        // or the first one that ends, passes its progress on to it.
        if (!played || (e && !reported)) {
            if (i != 0) {
                if (!e) {
                    const float frac = c.uw_Length ? TrackTime(&c, 0) * 60.0f / c.uw_Length : 0.0f;
                    ANI_SetChannelTimeRatio(&ch[0], frac);
                    c.uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_Resync);
                } else {
                    // Converts the rest to channel 0's rate: 0.02 s at frequency 40 becomes 0.04 s
                    // at 80, and RealSeconds makes 0.03 s of either.
                    time = c.f_Frequency != 0.0f ? time * ch[0].f_Frequency / c.f_Frequency : 0.0f;
                    if (args->b_Outgoing) {
                        EVE_TrackListSetToEnd(ANI_ChannelList(&ch[0]));
                        ch[0].uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_Resync);
                    }
                }
            }
            if (e) {
                ended = 1;
                reported = 1;
                left_out = time;
            }
        }
        // Has to wait for the first play, which brings channel 0's track up to date. If the shares
        // add up to 10 frames and the track is now at 12, delta is 2, and a weight of 0.25 gains
        // 0.5.
        if (outputs && !played) delta = TrackTime(&ch[0], 0) * 60.0f - a_sum;
        float factor;
        if (outputs) {
            c.f_Accumulated += c.f_Weight * delta;
            if (c.f_Accumulated < 0.0f) c.f_Accumulated = 0.0f;
            running += c.f_Accumulated;
            factor = !played ? 1.0f : (running != 0.0f ? c.f_Accumulated / running : 0.0f);
        } else {
            running += c.f_Weight;
            factor = !played ? 1.0f : c.f_Weight / running;
        }
        ANI_BlendQuatVec(&q, &q_acc, &p, &p_acc, factor, &started);
        ++played;
    }
    MATH_tdst_Matrix averaged;
    MATH_SetIdentityMatrix(&averaged);
    MATH_QuaternionToMatrix(&averaged, &q_acc);
    averaged.T = p_acc;
    averaged.ul_Type |= MATH_Ci_TypeTranslation;
    // If no channel played, the object keeps its placement.
    if (played) MATH_MulMatrixMatrix(Placement(o), &averaged, &root);
    // Time left over means that a new cycle begins, so the next forward step empties the
    // accumulators.
    if (ended && left_out != 0.0f) ch[0].uw_Flags |= ANI_C_ChannelFlag_Restart;
    args->f_Time = ended ? RealSeconds(&ch[0], left_out) : 0.0f;
    return ended;
}

// Works in two passes: the root first, then each weighted channel's bones mixed in the shared
// buffer. For an outgoing layer the root pass is skipped, as ANI_AdvanceOutgoingRoot does that
// part.
int ANI_AdvanceBlendedLayer(ANI_tdst_Layer* l, ANI_tdst_PlayArgs* args) {
    OBJ_tdst_GameObject* o = args->pst_Object;
    ANI_tdst_Data* d = args->pst_Data;
    ANI_tdst_Channel* ch = l->dst_Channels;
    const int n = ANI_GetBlendChannelCount(l);
    MATH_tdst_Matrix outputs[kMaxChannels];
    const float t_in = args->f_Time;
    bool accumulate = false;
    int ended = 0;
    float left = 0.0f;
    if (!args->b_Outgoing) {
        accumulate = ch[0].uw_Flags & ANI_C_ChannelFlag_Accumulate;
        ended = ANI_PlayBlendedRoot(l, args, accumulate ? outputs : nullptr);
        left = args->f_Time;
    }
    const MATH_tdst_Matrix saved = *Placement(o);
    // Shared by all calls, so this function must not be entered again from within a play. Old
    // contents do no harm, because started is 0 and the first channel overwrites the slots it
    // uses.
    static MATH_tdst_Matrix buffer[ANI_C_PoseBuffer];
    int started = 0;
    float running = 0.0f;
    bool first = true;
    for (int i = 0; i < n; ++i) {
        ANI_tdst_Channel& c = ch[i];
        if (!ANI_ChannelPlays(c) || !(c.f_Weight > 0.0f)) continue;
        c.uw_Flags &= static_cast<uint16_t>(~ANI_C_ChannelFlag_Resync);
        ANI_tdst_PlayArgs a = *args;
        // The root pass has replaced args->f_Time with its leftover, so each channel gets the
        // original time back.
        a.f_Time = t_in;
        if (args->b_Outgoing) {
            if (l->uc_BlendCounter & 0x1) a.f_Time = l->f_StoredFrameTime;
            a.f_Time = OutgoingTime(l, &c, a.f_Time);
        }
        // The bones play with the object where this channel alone would have put it; the averaged
        // placement returns after the loop.
        if (accumulate) *Placement(o) = outputs[i];
        {
            RootStandIn stand_in(o, args->b_Outgoing ? &l->st_Root : nullptr);
            ANI_PlayChannelBones(&c, &a);
        }
        // With channel 0 out of the mix, the first weighted channel sets the clock for the
        // outgoing layer.
        if (args->b_Outgoing && first && i != 0 && c.uw_Length) {
            ANI_SetChannelTimeRatio(&ch[0], TrackTime(&c, 0) * 60.0f / c.uw_Length);
        }
        running += c.f_Weight;
        // Each play overwrites the bones, and the blend then puts the mix so far back into them,
        // so the last channel leaves the finished pose. Weights of 0.5, 0.3 and 0.2 use factors 1,
        // 0.375 and 0.2.
        ANI_BlendGroupBones(o, d ? d->pst_Group : nullptr, buffer, first ? 1.0f : c.f_Weight / running, &started,
                            nullptr);
        first = false;
    }
    if (args->b_Outgoing) l->uc_BlendCounter &= static_cast<uint8_t>(~0x1);
    if (accumulate) *Placement(o) = saved;
    if (ended || (ch[0].uw_Flags & ANI_C_ChannelFlag_Restart)) {
        ANI_InitChannelTimes(l);
        // Set again after the reset, so that the next forward root pass empties the accumulators.
        ch[0].uw_Flags |= ANI_C_ChannelFlag_Restart;
    }
    args->f_Time = left;
    return ended;
}
