/*
 * Records the state of a game object into the data blocks of a ring of track events, and puts that
 * state back when those events are played. The preallocation functions come first: they give each
 * ring event a slice with a header, and the store functions and performers find their record by
 * that header and do nothing when it does not match. During a play, EVE_PlaySpecialEvent picks the
 * performer by record type and blends some kinds toward the next event. Recorded animations are
 * rebuilt by restarting the action and walking its items to the wanted time. The current track,
 * state and object come from EVE_gpst_Context.
 */
#include "Libraries/AIinterp/Sources/Events/EVEstate.h"

#include <algorithm>
#include <cstring>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "PCShell/PCtimer.h"

// Written when a weights event is played and read by EVE_ReplayAction. Weights played after an
// animation event therefore show only at the next replay.
EVE_tdst_WeightBlend EVE_gst_WeightBlend{};

namespace {

// Script, dynamics and father-link records are put back only while the state is at most this far
// into the event, so later steps do not drag the object back to the recorded values.
constexpr float kEarly = 0.001f;
constexpr uint16_t kVarsRecorded = 0x4000;
constexpr uint16_t kRecordShape = 0x80;
// The dynamics flags keep a three-bit mode in bits 18 to 20; the mask lets EVE_ReplayAction
// replace it without touching the other flags.
constexpr uint32_t kDynaModeShift = 18;
constexpr uint32_t kDynaModeBits = 0x7u << kDynaModeShift;
// Replay walks stop after this many whole repeats, whatever the times say.
constexpr uint32_t kMaxReplaySteps = 1u << 20;

// Slices are laid end to end: each keeps the alignment of its records.
uint64_t Rounded(uint64_t bytes) { return (bytes + 7u) & ~uint64_t{7}; }

// Gives the track one zeroed block of n slices in place of its old one. The new block is obtained
// before the old is released, so a failed allocation leaves the track as it was. Event data words
// that pointed into the old block are stale afterwards, which is why both callers rewrite them
// right away.
uint8_t* AllocSlices(EVE_Track* track, uint32_t n, uint64_t slice) {
    const uint64_t size = uint64_t{n} * slice;
    auto* p = static_cast<uint8_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(size)));
    std::memset(p, 0, size);
    FreeToOwner(track->p_DataBlock);
    track->p_DataBlock = p;
    return p;
}

// A data word with bit 0 set holds no address, so it must be filtered out here before anything
// reads a header through it.
EVE_EventData* Header(EVE_Event* e) {
    if (!e || !e->ul_Data || (e->ul_Data & 1)) return nullptr;
    return reinterpret_cast<EVE_EventData*>(e->ul_Data);
}

// The event's slice when it is a record of the kind; null otherwise.
template <typename T>
T* Slice(EVE_Event* e, uint16_t type) {
    // Type and size must both match. The size is that of the fixed record alone: variables, points
    // or saved states laid behind it are not counted, so a preallocation that added them to
    // uw_Size would make its own records unreadable.
    EVE_EventData* h = Header(e);
    if (!h || h->uw_Type != type || h->uw_Size != sizeof(T)) return nullptr;
    return reinterpret_cast<T*>(h);
}

// The identity flag is tested before the pointer is used; code here should reach the extended part
// through this helper and not through pst_Extended directly.
OBJ_tdst_Extended* Extended(OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
}

DYN_tdst_Dynamics* Dynamics(OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && o->pst_Base ? o->pst_Base->pst_Dyna : nullptr;
}

// Null when the object has no extended part, no modifier of the type, or a modifier without data.
// The type number is the only link to T, so the two must be paired correctly at each call.
template <typename T>
T* ModifierData(OBJ_tdst_GameObject* o, uint32_t type) {
    if (!Extended(o)) return nullptr;
    MDF_tdst_Modifier* m = MDF_FindModifier(o, type, 0, MDF_C_FindByPosition);
    return m ? static_cast<T*>(m->p_Data) : nullptr;
}

// Zero as soon as one link from the instance to its variable set is absent, which makes the
// callers copy nothing.
uint32_t VarSize(const AI_Instance* ai) {
    return ai && ai->pc_VarsBuffer && ai->pst_Model && ai->pst_Model->pst_VarSet ? ai->pst_Model->pst_VarSet->ul_SizeBufferInit
                                                                                 : 0;
}

// The header is left alone, so whoever resets a record that has none yet must write it as well. An
// action of -1 makes EVE_EventPlayAnim leave the object untouched.
void ResetAnim(EVE_tdst_AnimState* a) {
    a->l_Action = -1;
    a->uc_Item = 0xFF;
    a->uc_Repeats = 0xFF;
    a->uw_NextAction = 0xFFFF;
    a->uw_StartOffset = 0xFFFF;
    a->ul_Pending = 0xFFFF;
    a->f_Frequency = -1.0f;
}

// The event after the current one in the played track; with a looping
// track the last is followed by the first. Null when there is none.
EVE_Event* NextEvent() {
    // With 5 events and the state at index 4, next is 5: a looping track gives event 0, another
    // gives null. Callers pass the result straight to Slice, which accepts null, and then hold the
    // current record instead of blending.
    EVE_Track* t = EVE_gpst_Context->pst_CurrentTrack;
    EVE_TrackState* s = EVE_gpst_Context->pst_CurrentState;
    if (!t || !s || !t->pst_AllEvents || !t->uw_NumEvents) return nullptr;
    uint32_t next = s->uw_Index + 1u;
    if (next >= t->uw_NumEvents) {
        if (!(t->uw_Flags & EVE_C_Track_Loop)) return nullptr;
        next = 0;
    }
    return EVE_GetKeyEvent(t, s, next);
}

// Where the state stands in the event, 0 to 1; an event of no length is
// already at its end.
float Ratio(const EVE_Event* e, const EVE_TrackState* s) {
    // Event lengths are in sixtieths of a second. An event of 30 frames lasts 0.5 s, so a state at
    // 0.125 s gives 0.25.
    const float d = static_cast<float>(e->uw_NumFrames) / 60.0f;
    if (d <= 0.0f) return 1.0f;
    return std::clamp(s->f_Time / d, 0.0f, 1.0f);
}

// Attaches or detaches the object as recorded, changing the identity flags only when the hierarchy
// bit differs and keeping the other bits.
void ApplyFather(OBJ_tdst_GameObject* o, const EVE_tdst_FatherState* f) {
    const uint32_t flags = o->ul_IdentityFlags;
    // A detached record ends here, so its father and local matrix are not used.
    if (f->ul_NoLink) {
        if (flags & OBJ_C_IdentityFlag_Hierarchy) {
            OBJ_ChangeIdentityFlags(o, flags & ~uint32_t{OBJ_C_IdentityFlag_Hierarchy}, 0xFFFFFFFFu);
        }
        return;
    }
    if (!(flags & OBJ_C_IdentityFlag_Hierarchy)) {
        OBJ_ChangeIdentityFlags(o, flags | OBJ_C_IdentityFlag_Hierarchy, 0xFFFFFFFFu);
    }
    // Asked for only after the hierarchy flag is set, and still checked, since the father and the
    // local matrix have nowhere to go without a link.
    if (OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o)) {
        link->pst_Father = f->pst_Father;
        link->st_LocalMatrix = f->st_Local;
    }
}

void RestoreScript(OBJ_tdst_GameObject* o, const EVE_tdst_ScriptState* s) {
    OBJ_tdst_Extended* ext = Extended(o);
    AI_Instance* ai = ext ? ext->pst_Ai : nullptr;
    if (!ai) return;
    std::memcpy(ai->aul_NodeWords, s->aul_NodeWords, sizeof ai->aul_NodeWords);
    std::memcpy(ai->apst_Tracks, s->apst_Tracks, sizeof ai->apst_Tracks);
    // The smaller of the two sizes bounds the copy, because the instance's buffer may have another
    // size now than when the slice was made. Variables beyond it keep their present values.
    const uint32_t n = std::min(s->ul_VarSize, VarSize(ai));
    if (n && s->pc_Vars) std::memcpy(ai->pc_VarsBuffer, s->pc_Vars, n);
    ext->uw_CustomFlags &= static_cast<uint16_t>(~kVarsRecorded);
}

void RestoreDynamics(OBJ_tdst_GameObject* o, const EVE_tdst_DynamicsState* s) {
    // The mark distinguishes a record that was filled from a zeroed slice; without it an unfilled
    // record would clear the momentum, the limits and the inverse mass.
    if (DYN_tdst_Dynamics* dy = Dynamics(o); dy && s->uc_HasDynamics) {
        // The flags go first, so the force and rigid blocks below are looked up with the recorded
        // set in effect. Each block needs both its recorded flag and a present pointer.
        if (dy->ul_DynFlags != s->ul_DynFlags) DYN_ChangeFlags(dy, s->ul_DynFlags, dy->ul_DynFlags);
        dy->st_Momentum = s->st_Momentum;
        dy->st_Force = s->st_Force;
        if ((s->ul_DynFlags & DYN_C_Flag_Forces) && dy->pst_Forces) {
            dy->pst_Forces->st_Gravity = s->st_ForceFirst;
            dy->pst_Forces->st_Force3 = s->st_ForceLast;
        }
        if ((s->ul_DynFlags & DYN_C_Flag_Rigid) && dy->pst_Rigid) {
            dy->pst_Rigid->st_AngularMomentum = s->st_Angular;
            // Only the low byte was recorded; the upper bits stay as they are now. Flags of 0x1234
            // with a recorded 0x05 become 0x1205.
            dy->pst_Rigid->ul_Flags = (dy->pst_Rigid->ul_Flags & ~0xFFu) | s->uc_RigidFlags;
        }
        dy->f_InvMass = s->f_InvMass;
        dy->f_SpeedLimit = s->f_SpeedLimit;
        dy->f_VerticalSpeedLimit = s->f_VerticalSpeedLimit;
        dy->f_GroundLimit = s->f_GroundLimit;
    }
    // Collision masks are restored independently of the dynamics, each under its own mark, so an
    // object with zones but no dynamics still gets them back.
    if (COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o)) {
        if (col->pst_ZoneSet && s->uc_HasZones) {
            col->pst_ZoneSet->uw_ActiveMask = s->uw_ZoneActive;
            col->pst_ZoneSet->uw_IgnoreMask = s->uw_ZoneIgnore;
        }
        if (col->pst_CobSet && s->uc_HasCobs) col->pst_CobSet->uc_EnableMask = s->uc_CobEnable;
    }
}

void RestoreRope(OBJ_tdst_GameObject* o, const EVE_tdst_RopeState* s) {
    auto* r = ModifierData<MDF_tdst_Rope2D>(o, MDF_C_Type_Rope2D);
    if (!r) return;
    r->ul_Flags = s->ul_Flags;
    r->f_SegmentLength = s->f_SegmentLength;
    r->st_Acceleration = s->st_Acceleration;
    r->f_ParamA = s->f_ParamA;
    r->f_ParamB = s->f_ParamB;
    r->f_Damping = s->f_Damping;
    // Bounded by what was recorded, by what the rope has now and by the size of the record's
    // array, so a rope whose segment count changed since is written only where both sides have
    // data.
    const uint32_t n = std::min({s->ul_NbSegments, r->ul_SegmentCount, EVE_C_RopeSegments});
    for (uint32_t i = 0; r->dst_Segments && i < n; ++i) r->dst_Segments[i].ul_Kind = s->aul_Kinds[i];
}

void BlendSurface(OBJ_tdst_GameObject* o, const EVE_tdst_SurfaceState* s, const EVE_tdst_SurfaceState* next, float r) {
    auto* ss = ModifierData<MDF_tdst_SpringSurface>(o, MDF_C_Type_SpringSurface);
    if (!ss || !ss->dst_Positions || !s->dst_Points) return;
    const uint32_t n = std::min(s->ul_Count, ss->ul_PointCount);
    for (uint32_t i = 0; i < n; ++i) {
        const MATH_tdst_Vector& a = s->dst_Points[i];
        // A point without a counterpart in the next record blends with itself and so stays at its
        // recorded place. This covers a missing next event as well as a shorter next record.
        const MATH_tdst_Vector& b = next && next->dst_Points && i < next->ul_Count ? next->dst_Points[i] : a;
        ss->dst_Positions[i] = {a.x + (b.x - a.x) * r, a.y + (b.y - a.y) * r, a.z + (b.z - a.z) * r};
    }
}

// Rotations are blended as quaternions and translations linearly, entry by entry.
void BlendPose(OBJ_tdst_GameObject* o, const EVE_tdst_PoseState* s, const EVE_tdst_PoseState* next, float r) {
    auto* p = ModifierData<MDF_tdst_ScriptedPose>(o, MDF_C_Type_ScriptedPose);
    if (!p) return;
    const int32_t room = p->dst_Entries ? std::max(p->l_Capacity, 0) : 0;
    const int32_t n = std::clamp(s->l_Count, 0, std::min(room, static_cast<int32_t>(EVE_C_PoseEntries)));
    // The count is written even when it is zero, so a record without entries empties the pose.
    p->l_Count = n;
    for (int32_t i = 0; i < n; ++i) {
        const EVE_tdst_PoseEntry& a = s->ast_Entries[i];
        // An entry is paired with the one at the same index in the next record, not with the one
        // of the same slot; past the end of the next record it is held.
        const EVE_tdst_PoseEntry& b = next && i < next->l_Count ? next->ast_Entries[i] : a;
        MATH_tdst_Quaternion qa, qb, q;
        MATH_MatrixToQuaternion(&qa, &a.st_Matrix);
        MATH_MatrixToQuaternion(&qb, &b.st_Matrix);
        MATH_QuaternionInterpolate(&q, r, &qa, &qb, 1);
        MATH_tdst_Matrix rotation;
        MATH_QuaternionToMatrix(&rotation, &q);
        MDF_tdst_ScriptedPoseEntry& e = p->dst_Entries[i];
        // The whole recorded matrix is copied first, so that what the blend does not replace comes
        // from the earlier record.
        e.st_Matrix = a.st_Matrix;
        MATH_CopyRotation(&e.st_Matrix, &rotation);
        const MATH_tdst_Vector& ta = a.st_Matrix.T;
        const MATH_tdst_Vector& tb = b.st_Matrix.T;
        e.st_Matrix.T = {ta.x + (tb.x - ta.x) * r, ta.y + (tb.y - ta.y) * r, ta.z + (tb.z - ta.z) * r};
        // The type bit has to announce the translation just written, since the copied matrix may
        // not have carried one.
        e.st_Matrix.ul_Type |= MATH_Ci_TypeTranslation;
        // Slot and activity cannot be blended; they hold the earlier record's values until the
        // next event is played.
        e.l_Slot = a.l_Slot;
        e.l_Active = a.l_Active;
    }
}

// Performs the recorded secondary action at the event's time, or ends the running one when the
// record has none.
void PlaySecondary(OBJ_tdst_GameObject* o, const EVE_tdst_SecondaryState* s, const EVE_TrackState* state) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    if (!d) return;
    if (s->l_Action < 0) {
        ACT_EndSecondaryAction(o);
        return;
    }
    if (!d->pst_Secondary) return;
    ACT_SetSecondaryAction(d->pst_Secondary, o, s->l_Action, 1);
    const float frame = TIM_gf_FrameTime;
    // The update reads the global frame time, so that is replaced by the time since the event
    // began and put back afterwards. With the fallback speed of about 16.67, a state time of 0.5
    // becomes 0.03.
    TIM_gf_FrameTime = state->f_Time / EVE_RecorderSpeed();
    ACT_UpdateSecondaryAction(d->pst_Secondary, o, d);
    TIM_gf_FrameTime = frame;
}

}  // namespace

float EVE_RecorderSpeed() {
    // The result is always positive, so callers divide by it without a check; without a manager,
    // or with a scale that is not positive, it is 1000/60.
    const EventTrackPlayerManager* m = EventTrackPlayerManager_gpst;
    return m && m->f_TrackTimeScale > 0.0f ? m->f_TrackTimeScale : 1000.0f / 60.0f;
}

// ================================================================== preallocation
void EVE_PreallocTrackStates(EVE_Track* track, EVE_TrackState* state, OBJ_tdst_GameObject* o) {
    const uint32_t n = state ? state->uw_RingSize : 0;
    if (!n || !track->pst_AllEvents) return;
    OBJ_tdst_Extended* ext = Extended(o);
    const EVE_TrackList* list = ext ? ext->pst_Events : nullptr;
    // An object without a track list still gets its slices, with room for zero states, so storing
    // and restoring find a valid record and copy nothing.
    const uint32_t tracks = list && list->pst_SharedData ? list->pst_SharedData->uw_NumTracks : 0;
    // Each slice is the record followed directly by its array of saved states. Rounding up to a
    // multiple of 8 keeps the next slice aligned: 52 bytes would take 56.
    const uint64_t b = Rounded(sizeof(EVE_tdst_TrackStatesData) + uint64_t{tracks} * sizeof(EVE_tdst_SavedTrackState));
    uint8_t* block = AllocSlices(track, n, b);
    for (uint32_t i = 0; i < n; ++i) {
        auto* s = reinterpret_cast<EVE_tdst_TrackStatesData*>(block + uint64_t{i} * b);
        s->st_Header = {sizeof(EVE_tdst_TrackStatesData), EVE_C_EventType_TrackStates};
        s->ul_NbStates = tracks;
        s->dst_States = reinterpret_cast<EVE_tdst_SavedTrackState*>(s + 1);
        // The flag word is replaced, not extended. Track states are marked one-shot, unlike the
        // other recorded kinds, which are performed over the whole length of their event.
        track->pst_AllEvents[i].uw_Flags = EVE_C_EventType_TrackStates | EVE_C_EventFlag_OneShot;
        track->pst_AllEvents[i].ul_Data = reinterpret_cast<uintptr_t>(s);
    }
}

// Works in two passes over the sub-type: the first finds the slice size, the second fills in the
// values that must not start as zero. A new kind needs a case in the first, and one in the second
// if zero is not its neutral value.
void EVE_PreallocSpecialEvent(EVE_Track* track, EVE_TrackState* state, uint16_t sub_type, OBJ_tdst_GameObject* o) {
    const uint32_t n = state ? state->uw_RingSize : 0;
    if (!n || !track || !track->pst_AllEvents) return;
    uint64_t record = 0, extra = 0;
    switch (sub_type) {
        case EVE_C_State_Animation: record = sizeof(EVE_tdst_AnimState); break;
        case EVE_C_State_Script: {
            record = sizeof(EVE_tdst_ScriptState);
            OBJ_tdst_Extended* ext = Extended(o);
            // The variable part is sized from the object as it is now; later stores are cut to
            // this room.
            extra = VarSize(ext ? ext->pst_Ai : nullptr);
            break;
        }
        case EVE_C_State_Dynamics: record = sizeof(EVE_tdst_DynamicsState); break;
        case EVE_C_State_FatherLink:
        case EVE_C_State_Father: record = sizeof(EVE_tdst_FatherState); break;
        case EVE_C_State_Rope: record = sizeof(EVE_tdst_RopeState); break;
        case EVE_C_State_Surface: {
            record = sizeof(EVE_tdst_SurfaceState);
            const auto* ss = ModifierData<MDF_tdst_SpringSurface>(o, MDF_C_Type_SpringSurface);
            extra = uint64_t{ss ? ss->ul_PointCount : 0} * sizeof(MATH_tdst_Vector);
            break;
        }
        case EVE_C_State_Weights: record = sizeof(EVE_tdst_WeightsState); break;
        case EVE_C_State_Secondary: record = sizeof(EVE_tdst_SecondaryState); break;
        case EVE_C_State_Pose: record = sizeof(EVE_tdst_PoseState); break;
        // An unknown sub-type leaves before the allocation, so the track keeps its old block and
        // events.
        default: return;
    }
    const uint64_t b = Rounded(record + extra);
    uint8_t* block = AllocSlices(track, n, b);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* slice = block + uint64_t{i} * b;
        auto* h = reinterpret_cast<EVE_EventData*>(slice);
        *h = {static_cast<uint16_t>(record), sub_type};
        switch (sub_type) {
            case EVE_C_State_Animation: ResetAnim(reinterpret_cast<EVE_tdst_AnimState*>(slice)); break;
            case EVE_C_State_Script: {
                auto* s = reinterpret_cast<EVE_tdst_ScriptState*>(slice);
                ResetAnim(&s->st_Action);
                // The nested animation record needs its own header, because the reset above does
                // not write one.
                s->st_Action.st_Header = {sizeof(EVE_tdst_AnimState), EVE_C_State_Animation};
                s->ul_VarSize = static_cast<uint32_t>(extra);
                s->pc_Vars = extra ? slice + record : nullptr;
                break;
            }
            case EVE_C_State_Surface: {
                auto* s = reinterpret_cast<EVE_tdst_SurfaceState*>(slice);
                // Turns the byte count back into the number of points: the room of the slice,
                // which later bounds both storing and blending.
                s->ul_Count = static_cast<uint32_t>(extra / sizeof(MATH_tdst_Vector));
                s->dst_Points = extra ? reinterpret_cast<MATH_tdst_Vector*>(slice + record) : nullptr;
                break;
            }
            case EVE_C_State_FatherLink:
            case EVE_C_State_Father:
                // Father records start as detached and secondary ones as having no action, so
                // playing a slice before anything was stored detaches the object or ends its
                // secondary action rather than using a zero father or action 0.
                reinterpret_cast<EVE_tdst_FatherState*>(slice)->ul_NoLink = 1;
                break;
            case EVE_C_State_Secondary: reinterpret_cast<EVE_tdst_SecondaryState*>(slice)->l_Action = -1; break;
            default: break;
        }
        track->pst_AllEvents[i].uw_Flags = EVE_C_EventType_Recorded;
        track->pst_AllEvents[i].ul_Data = reinterpret_cast<uintptr_t>(slice);
    }
}

// ================================================================== store
void EVE_EventStoreTrackStates(EVE_Event* event, OBJ_tdst_GameObject* o) {
    auto* s = Slice<EVE_tdst_TrackStatesData>(event, EVE_C_EventType_TrackStates);
    OBJ_tdst_Extended* ext = Extended(o);
    const EVE_TrackList* list = ext ? ext->pst_Events : nullptr;
    if (!s || !list || !list->p_States) return;
    // The list may have another number of states than when the slice was made, so only the common
    // part is copied.
    const uint32_t n = std::min(s->ul_NbStates, list->ul_NbStates);
    for (uint32_t i = 0; i < n; ++i) {
        const EVE_TrackState& from = list->p_States[i];
        s->dst_States[i] = {from.f_Time, from.uw_Index, from.uw_Flags};
    }
}

void EVE_EventStoreAnimation(EVE_Event* event, ANI_tdst_Data* data) {
    auto* a = Slice<EVE_tdst_AnimState>(event, EVE_C_State_Animation);
    if (!a || !data) return;
    const ANI_tdst_Layer* l0 = ANI_Layer(data, 0);
    // Both the action number and its pointer must be present; otherwise -1 is kept, which later
    // makes playback skip the record.
    a->l_Action = data->uw_CurrentAction == ANI_C_NoAction || !data->pst_CurrentAction ? -1 : data->uw_CurrentAction;
    a->uc_Item = data->uc_CurrentItem;
    a->uc_Repeats = data->uc_RepeatsLeft;
    a->uw_NextAction = data->uw_NextAction;
    a->uw_StartOffset = data->uw_StartOffset;
    a->ul_Pending = data->ul_PendingTransition;
    a->f_Frequency = l0 ? l0->f_Frequency : -1.0f;
}

void EVE_EventResetAnim(EVE_Event* event) {
    if (auto* a = Slice<EVE_tdst_AnimState>(event, EVE_C_State_Animation)) ResetAnim(a);
}

// Takes node words, tracks and variables, plus the action that was open at that moment and how
// long it had been running, so that the animation can be rebuilt from this one event.
void EVE_EventStoreScriptState(EVE_Event* event, OBJ_tdst_GameObject* o, EVE_Event* action_event, uint64_t start) {
    auto* s = Slice<EVE_tdst_ScriptState>(event, EVE_C_State_Script);
    OBJ_tdst_Extended* ext = Extended(o);
    if (!s || !ext) return;
    if (AI_Instance* ai = ext->pst_Ai) {
        std::memcpy(s->aul_NodeWords, ai->aul_NodeWords, sizeof s->aul_NodeWords);
        std::memcpy(s->apst_Tracks, ai->apst_Tracks, sizeof s->apst_Tracks);
        // The copy has the room the slice was made with: a buffer that grew
        // since keeps its first bytes only.
        const uint32_t n = std::min(s->ul_VarSize, VarSize(ai));
        if (n && s->pc_Vars) std::memcpy(s->pc_Vars, ai->pc_VarsBuffer, n);
    }
    // The action comes from the given animation event when it really holds an animation record; a
    // null or foreign event gives the reset values.
    if (const auto* a = Slice<EVE_tdst_AnimState>(action_event, EVE_C_State_Animation)) {
        s->st_Action = *a;
    } else {
        ResetAnim(&s->st_Action);
        s->st_Action.st_Header = {sizeof(EVE_tdst_AnimState), EVE_C_State_Animation};
    }
    const uint64_t now = TIM_gull_CurrentTime;
    // Times are in microseconds: a difference of 2500000 gives 2.5 s. The comparison comes first
    // because the unsigned subtraction would wrap for a start in the future, and the scaling is
    // done in double to keep precision over long spans.
    s->f_Seconds = now > start ? static_cast<float>(static_cast<double>(now - start) * 1e-6) : 0.0f;
}

// Fills the dynamics and the collision part separately and marks what it filled; RestoreDynamics
// relies on these marks.
void EVE_EventStoreObjectRecord(EVE_Event* event, OBJ_tdst_GameObject* o) {
    auto* s = Slice<EVE_tdst_DynamicsState>(event, EVE_C_State_Dynamics);
    if (!s || !o) return;
    if (const DYN_tdst_Dynamics* dy = Dynamics(o)) {
        s->uc_HasDynamics = 1;
        s->st_Momentum = dy->st_Momentum;
        s->st_Force = dy->st_Force;
        // The block is read only when its flag is set as well as its pointer, the same pair of
        // tests the restore makes.
        if ((dy->ul_DynFlags & DYN_C_Flag_Forces) && dy->pst_Forces) {
            s->st_ForceFirst = dy->pst_Forces->st_Gravity;
            s->st_ForceLast = dy->pst_Forces->st_Force3;
        }
        if ((dy->ul_DynFlags & DYN_C_Flag_Rigid) && dy->pst_Rigid) {
            s->st_Angular = dy->pst_Rigid->st_AngularMomentum;
            s->uc_RigidFlags = static_cast<uint8_t>(dy->pst_Rigid->ul_Flags);
        }
        s->f_InvMass = dy->f_InvMass;
        s->f_SpeedLimit = dy->f_SpeedLimit;
        s->f_VerticalSpeedLimit = dy->f_VerticalSpeedLimit;
        s->f_GroundLimit = dy->f_GroundLimit;
        s->ul_DynFlags = dy->ul_DynFlags;
    }
    if (const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o)) {
        if (col->pst_ZoneSet) {
            s->uc_HasZones = 1;
            s->uw_ZoneActive = col->pst_ZoneSet->uw_ActiveMask;
            s->uw_ZoneIgnore = col->pst_ZoneSet->uw_IgnoreMask;
        }
        if (col->pst_CobSet) {
            s->uc_HasCobs = 1;
            s->uc_CobEnable = col->pst_CobSet->uc_EnableMask;
        }
    }
}

void EVE_EventStoreFather(EVE_Event* event, OBJ_tdst_GameObject* o) {
    EVE_EventData* h = Header(event);
    // Slice cannot be used, since two types share this record; the size and both types are
    // therefore checked by hand.
    if (!h || !o || h->uw_Size != sizeof(EVE_tdst_FatherState)) return;
    if (h->uw_Type != EVE_C_State_FatherLink && h->uw_Type != EVE_C_State_Father) return;
    auto* f = reinterpret_cast<EVE_tdst_FatherState*>(h);
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    // A link without a father counts as detached. The local matrix is copied whenever a link
    // exists, though playback ignores it for a detached record.
    f->ul_NoLink = !link || !link->pst_Father;
    f->pst_Father = f->ul_NoLink ? nullptr : link->pst_Father;
    if (link) f->st_Local = link->st_LocalMatrix;
}

void EVE_EventStoreLink20(EVE_Event* event, OBJ_tdst_GameObject* o) {
    auto* s = Slice<EVE_tdst_RopeState>(event, EVE_C_State_Rope);
    const auto* r = ModifierData<MDF_tdst_Rope2D>(o, MDF_C_Type_Rope2D);
    if (!s || !r) return;
    s->ul_Flags = r->ul_Flags;
    s->f_SegmentLength = r->f_SegmentLength;
    s->st_Acceleration = r->st_Acceleration;
    s->f_ParamA = r->f_ParamA;
    s->f_ParamB = r->f_ParamB;
    s->f_Damping = r->f_Damping;
    // A rope without a segment array is recorded as having no segments, and a longer one is cut to
    // the record's fixed array.
    s->ul_NbSegments = r->dst_Segments ? std::min(r->ul_SegmentCount, EVE_C_RopeSegments) : 0;
    for (uint32_t i = 0; i < s->ul_NbSegments; ++i) s->aul_Kinds[i] = r->dst_Segments[i].ul_Kind;
}

void EVE_EventStoreModifier29(EVE_Event* event, OBJ_tdst_GameObject* o) {
    auto* s = Slice<EVE_tdst_SurfaceState>(event, EVE_C_State_Surface);
    const auto* ss = ModifierData<MDF_tdst_SpringSurface>(o, MDF_C_Type_SpringSurface);
    if (!s || !ss || !ss->dst_Positions || !s->dst_Points) return;
    // The record's count stays the room given at preallocation; it is not lowered when the surface
    // has fewer points.
    const uint32_t n = std::min(s->ul_Count, ss->ul_PointCount);
    std::memcpy(s->dst_Points, ss->dst_Positions, uint64_t{n} * sizeof(MATH_tdst_Vector));
}

void EVE_EventStoreShape(EVE_Event* event, OBJ_tdst_GameObject* o) {
    auto* s = Slice<EVE_tdst_WeightsState>(event, EVE_C_State_Weights);
    const ANI_tdst_Layer* l0 = o ? ANI_Layer(OBJ_pst_GetAnimData(o), 0) : nullptr;
    if (!s || !l0) return;
    const int n = ANI_GetBlendChannelCount(l0);
    // Channel 0 is not recorded. Channels the layer lacks are stored as 0, so a ring slice used
    // again keeps no weight from an earlier store.
    for (int i = 1; i < 8; ++i) s->af_Weights[i] = i < n ? l0->dst_Channels[i].f_Weight : 0.0f;
}

void EVE_EventStoreSecondaryAction(EVE_Event* event, OBJ_tdst_GameObject* o) {
    auto* s = Slice<EVE_tdst_SecondaryState>(event, EVE_C_State_Secondary);
    const ANI_tdst_Data* d = o ? OBJ_pst_GetAnimData(o) : nullptr;
    if (!s || !d) return;
    // Storing -1 is what makes playback end a secondary action at the point where the recording
    // had none.
    s->l_Action = ANI_HasSecondaryAction(d) && d->pst_Secondary ? d->pst_Secondary->uw_BlendAction : -1;
}

void EVE_EventStoreModifier31(EVE_Event* event, OBJ_tdst_GameObject* o) {
    auto* s = Slice<EVE_tdst_PoseState>(event, EVE_C_State_Pose);
    const auto* p = ModifierData<MDF_tdst_ScriptedPose>(o, MDF_C_Type_ScriptedPose);
    if (!s || !p) return;
    s->l_Capacity = p->l_Capacity;
    // Entries past the slice's room are not kept; a count beyond the
    // modifier's own room is not trusted either.
    const int32_t room = p->dst_Entries ? std::max(p->l_Capacity, 0) : 0;
    s->l_Count = std::clamp(p->l_Count, 0, std::min(room, static_cast<int32_t>(EVE_C_PoseEntries)));
    for (int32_t i = 0; i < s->l_Count; ++i) {
        const MDF_tdst_ScriptedPoseEntry& e = p->dst_Entries[i];
        s->ast_Entries[i] = {e.st_Matrix, e.l_Slot, e.l_Active};
    }
}

// ================================================================== performers
void EVE_EventRestoreTrackStates(EVE_Event* event) {
    auto* s = Slice<EVE_tdst_TrackStatesData>(event, EVE_C_EventType_TrackStates);
    OBJ_tdst_Extended* ext = Extended(EVE_gpst_Context->pst_GO);
    EVE_TrackList* list = ext ? ext->pst_Events : nullptr;
    if (!s || !list || !list->p_States) return;
    const uint32_t n = std::min(s->ul_NbStates, list->ul_NbStates);
    for (uint32_t i = 0; i < n; ++i) {
        EVE_TrackState& to = list->p_States[i];
        to.f_Time = s->dst_States[i].f_Time;
        to.uw_Index = s->dst_States[i].uw_Index;
        to.uw_Flags = s->dst_States[i].uw_Flags;
    }
}

// Acts on the context's object and takes the kind from the record header, not from the event
// flags. Names starting with EVE_C_State_ serve two purposes here: the cases are record types,
// while Started is a bit of the track state's flags.
void EVE_PlaySpecialEvent(EVE_Event* event, EVE_TrackState* state) {
    EVE_EventData* h = Header(event);
    OBJ_tdst_GameObject* o = EVE_gpst_Context->pst_GO;
    if (!h || !state || !o) return;
    // Script, dynamics and father-link records need both conditions, the rope only the switch, and
    // the remaining kinds neither: those are performed on every call.
    const bool early = state->f_Time <= kEarly;
    const bool states_on = EVE_gb_TrackStateEvents != 0;
    switch (h->uw_Type) {
        case EVE_C_State_Animation:
            EVE_EventPlayAnim(event, o, state->f_Time);
            break;
        case EVE_C_State_Script:
            if (auto* s = Slice<EVE_tdst_ScriptState>(event, EVE_C_State_Script); s && states_on && early) {
                RestoreScript(o, s);
            }
            break;
        case EVE_C_State_Dynamics:
            if (auto* s = Slice<EVE_tdst_DynamicsState>(event, EVE_C_State_Dynamics); s && states_on && early) {
                RestoreDynamics(o, s);
            }
            break;
        case EVE_C_State_FatherLink:
            if (auto* s = Slice<EVE_tdst_FatherState>(event, EVE_C_State_FatherLink); s && states_on && early) {
                ApplyFather(o, s);
                state->uw_Flags |= EVE_C_State_Started;
            }
            break;
        case EVE_C_State_Father:
            // Unlike the father-link case above, this one reapplies the father and local matrix at
            // each call, so the object follows the recording throughout the event.
            if (auto* s = Slice<EVE_tdst_FatherState>(event, EVE_C_State_Father)) {
                ApplyFather(o, s);
                state->uw_Flags |= EVE_C_State_Started;
            }
            break;
        case EVE_C_State_Rope:
            if (auto* s = Slice<EVE_tdst_RopeState>(event, EVE_C_State_Rope); s && states_on) {
                RestoreRope(o, s);
                state->uw_Flags |= EVE_C_State_Started;
            }
            break;
        case EVE_C_State_Surface:
            if (auto* s = Slice<EVE_tdst_SurfaceState>(event, EVE_C_State_Surface)) {
                BlendSurface(o, s, Slice<EVE_tdst_SurfaceState>(NextEvent(), EVE_C_State_Surface), Ratio(event, state));
            }
            break;
        case EVE_C_State_Weights:
            if (auto* s = Slice<EVE_tdst_WeightsState>(event, EVE_C_State_Weights)) {
                const auto* next = Slice<EVE_tdst_WeightsState>(NextEvent(), EVE_C_State_Weights);
                std::memcpy(EVE_gst_WeightBlend.af_This, s->af_Weights, sizeof s->af_Weights);
                // Without a next weights event both sides are the same, so the blend holds the
                // recorded weights whatever the factor is.
                std::memcpy(EVE_gst_WeightBlend.af_Next, (next ? next : s)->af_Weights, sizeof s->af_Weights);
                const float d = static_cast<float>(event->uw_NumFrames) / 60.0f;
                // This is the share of the current record, the reverse of Ratio: 0.125 s into an
                // event of 0.5 s gives 0.75. An event of no length gives 0 and so goes fully to
                // the next weights.
                EVE_gst_WeightBlend.f_A = d > 0.0f ? (d - state->f_Time) / d : 0.0f;
                state->uw_Flags |= EVE_C_State_Started;
            }
            break;
        case EVE_C_State_Secondary:
            if (auto* s = Slice<EVE_tdst_SecondaryState>(event, EVE_C_State_Secondary)) PlaySecondary(o, s, state);
            break;
        case EVE_C_State_Pose:
            if (auto* s = Slice<EVE_tdst_PoseState>(event, EVE_C_State_Pose)) {
                BlendPose(o, s, Slice<EVE_tdst_PoseState>(NextEvent(), EVE_C_State_Pose), Ratio(event, state));
            }
            break;
        default:
            break;
    }
}

// Rebuilds the recorded animation from its start at each call instead of advancing it, so the same
// event time gives the same pose whether the track runs forwards or backwards.
void EVE_EventPlayAnim(EVE_Event* event, OBJ_tdst_GameObject* o, float time) {
    const EVE_tdst_AnimState* a = Slice<EVE_tdst_AnimState>(event, EVE_C_State_Animation);
    // Event time is divided by the recorder speed to give the position in the action: 1.0 at the
    // fallback speed becomes 0.06 s.
    float position = std::max(time, 0.0f) / EVE_RecorderSpeed();
    if (!a) {
        // A script-state event carries the action open when it was taken.
        const auto* s = Slice<EVE_tdst_ScriptState>(event, EVE_C_State_Script);
        if (!s) return;
        a = &s->st_Action;
        // Added after the division because it is already in seconds.
        position += s->f_Seconds;
    }
    ANI_tdst_Data* d = o ? OBJ_pst_GetAnimData(o) : nullptr;
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    if (a->l_Action < 0 || !l0) return;
    // Without an action kit there is no action to restart, so the layer just advances by the
    // normal frame time.
    if (!d->pst_ActionKit) {
        ANI_tdst_PlayArgs args{o, d, l0, TIM_gf_FrameTime, 0};
        ANI_AdvanceLayer(l0, &args);
        return;
    }
    const int transitions = ACT_gb_UseTransitions;
    // Transitions are switched off around the change so that the recorded action itself starts,
    // not a transition into it; the caller's setting is put back directly after.
    ACT_gb_UseTransitions = 0;
    ACT_SetAction(o, a->l_Action, 1, nullptr);
    ACT_gb_UseTransitions = transitions;
    // The replay advances by the position within the item, so the layer has to start from zero.
    ANI_SetLayerTime(l0, 0.0f);
    AI_EvalFunc_ANIParamSet_C(l0, a->f_Frequency);
    EVE_ReplayAction(o, d, position);
    d->uw_Flags |= ANI_C_Flag_FirstLayerSetUp;
    // The walk placed the item and its repeats; the rest comes back as taken.
    d->uw_NextAction = a->uw_NextAction;
    d->uw_StartOffset = a->uw_StartOffset;
    d->ul_PendingTransition = a->ul_Pending;
}

// Consumes t item by item, pass by pass, then sets the layer to what remains. With two passes of
// 0.5 s in item 0 and one of 1 s in item 1, t = 1.3 leaves item 0 after 1.0 and lands 0.3 s into
// item 1. The layer time must be zero on entry.
void EVE_ReplayAction(OBJ_tdst_GameObject* o, ANI_tdst_Data* d, float t) {
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    const ACT_tdst_Action* a = d ? d->pst_CurrentAction : nullptr;
    if (!o || !l0 || !a || !a->uc_NbItems || !a->dst_Items) return;
    const uint32_t n = a->uc_NbItems;
    uint32_t item = 0, loops = 0, done = 0;
    float dur = 0.0f;
    // The step count also rises for each item visited, so an action that loops over items with
    // zero repeats still ends.
    for (uint32_t step = 0;; ++step) {
        const ACT_tdst_ActionItem& it = a->dst_Items[item];
        const EVE_TrackData* anim = it.apst_Animations[0];
        const float frames = static_cast<float>(EVE_TrackDurationGet(anim, 0));
        // Duration in frames divided by frames per second: 30 frames at 60 last 0.5 s. A missing
        // animation has 0 frames and a frequency of zero or less is not divided by; both make an
        // item without length, where the walk stops.
        dur = it.f_Frequency > 0.0f ? frames / it.f_Frequency : 0.0f;
        const uint32_t repeats = it.uc_Repeats;
        done = 0;
        // An item of no length holds the position: nothing is passed in it.
        while (done < repeats && dur > 0.0f && t >= dur && step < kMaxReplaySteps) {
            t -= dur;
            ++done;
            ++step;
        }
        if (done < repeats || dur <= 0.0f || step >= kMaxReplaySteps) break;
        if (item + 1 < n) {
            ++item;
            continue;
        }
        // 255 means the action does not loop: it is held at the end of the last pass of its last
        // item. With 2 repeats, done is 1 and t is the full duration.
        if (a->uc_LoopItem == 255) {
            done = repeats ? repeats - 1u : 0u;
            t = dur;
            break;
        }
        // A loop item beyond the last is brought back to the last, which keeps the index inside
        // the array.
        item = std::min<uint32_t>(a->uc_LoopItem, n - 1);
        ++loops;
    }
    const ACT_tdst_ActionItem& it = a->dst_Items[item];
    // The comparison needs the item that was current before the replay, so uc_CurrentItem may be
    // updated only after this call.
    ANI_SetLayerAnimations(l0, o, it.apst_Animations, 0, item == d->uc_CurrentItem, 0);
    OBJ_tdst_Extended* ext = Extended(o);
    if (ext && (ext->uw_RecorderFlags & kRecordShape)) {
        const float w = EVE_gst_WeightBlend.f_A;
        for (int i = ANI_GetBlendChannelCount(l0) - 1; i >= 1; --i) {
            // The two weights add up to 1: with w at 0.75, recorded weights of 0.8 and 0.4 give
            // 0.7. Channel 0 is left alone, as in the recording.
            ANI_SetChannelWeight(l0, i, w * EVE_gst_WeightBlend.af_This[i] + (1.0f - w) * EVE_gst_WeightBlend.af_Next[i]);
        }
    }
    d->uc_CurrentItem = static_cast<uint8_t>(item);
    ANI_ApplyBoneGeometrySet(o, it.pst_BoneTable);
    const float frame = TIM_gf_FrameTime;
    // The global frame time and the one in the arguments must agree for this single large step;
    // the global is restored for the rest of the frame.
    TIM_gf_FrameTime = t;
    ANI_tdst_PlayArgs args{o, d, l0, t, 0};
    ANI_AdvanceLayer(l0, &args);
    TIM_gf_FrameTime = frame;
    // Before any loop of the action this is the item's repeats less those passed: 3 repeats with 1
    // done leave 2.
    d->uc_RepeatsLeft = static_cast<uint8_t>(it.uc_Repeats + loops - done);
    if (DYN_tdst_Dynamics* dy = Dynamics(o)) {
        // Bits 4 to 6 of the item's mode become the dynamics mode. A mode of 0x35 gives 3, stored
        // as 0xC0000.
        dy->ul_DynFlags = (dy->ul_DynFlags & ~kDynaModeBits) | (((it.uc_Mode >> 4) & 0x7u) << kDynaModeShift);
    }
    // The low four bits of the mode replace those of the layer, and bit 7 is cleared. Flags of
    // 0xF2 with mode 0x35 become 0x75.
    l0->uw_Flags = static_cast<uint16_t>((l0->uw_Flags & ~0x8Fu) | (it.uc_Mode & 0xFu));
}
