// The rewind recorder and the event-track players of the objects it tracks.
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"

#include <algorithm>
#include <cstring>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLzone.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/Events/EVEstate.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "PCShell/PCtimer.h"
#include "Libraries/ENGine/Sources/COLlision/COLstep.h"

// Records the recent past of tracked game objects and plays it backwards, so the world can be
// wound back and recording resumed from the point reached. AddObject builds one player per object
// with a track for each kind its flags ask for; Update then feeds frame time to the players, which
// close the newest event and append the next. A ring of slot lengths in milliseconds, shared
// through the manager, marks the moments at which the second group of tracks is stored.
// StartRewind closes the open events, WorldStep walks back slot by slot through RewindStep, and
// StopRewindPlayback sets the game clock back and picks the next state.
EventTrackPlayerManager* EventTrackPlayerManager_gpst = nullptr;

namespace {

using Mgr = EventTrackPlayerManager;
// A reference to the global pointer itself, so assigning M in Create and Destroy changes what
// other users of the global see.
Mgr*& M = EventTrackPlayerManager_gpst;

// Track kinds in table order: the first group, then the second.
struct Kind {
    uint32_t player_flag;
    uint16_t object_flag;
    uint16_t event_type;
    uint16_t parameter;  // key type or recorded sub-type
    // Ring size of this kind's track; the largest one within a group also goes to
    // EVE_AllocTrackList as that group's capacity.
    uint16_t capacity;
    bool needs_object;
};
// Row order matters. ac_Track is indexed by row, so it needs an entry for each row, and rows below
// kFirstGroup form the first group. Action stands before Graphics because the last rewind step
// uses the Graphics event left by the step before, and Position stands before Rotation so both are
// played when local data is recomputed.
constexpr Kind kKinds[] = {
    {EVE_C_Player_Action, 0x400, EVE_C_EventType_Recorded, 1, 4096, false},
    {EVE_C_Player_Shape, 0x80, EVE_C_EventType_Recorded, 7, 4096, false},
    {EVE_C_Player_Secondary, 0x2, EVE_C_EventType_Recorded, 8, 4096, false},
    {EVE_C_Player_Father, 0x1, EVE_C_EventType_Recorded, 9, 4096, false},
    {EVE_C_Player_Position, 0x100, EVE_C_EventType_Keys, 1, 128, false},
    {EVE_C_Player_Rotation, 0x200, EVE_C_EventType_Keys, 16, 128, false},
    {EVE_C_Player_Modifier29, 0x40, EVE_C_EventType_Recorded, 6, 4096, true},
    {EVE_C_Player_Graphics, 0x1000, EVE_C_EventType_Recorded, 2, 4096, true},
    {EVE_C_Player_ObjectRecord, 0x2000, EVE_C_EventType_Recorded, 3, 4096, false},
    {EVE_C_Player_FatherLink, 0x4000, EVE_C_EventType_Recorded, 4, 4096, false},
    {EVE_C_Player_TrackStates, 0x8000, EVE_C_EventType_TrackStates, 0, 256, true},
    {EVE_C_Player_Rope, 0x20, EVE_C_EventType_Recorded, 5, 4096, true},
    {EVE_C_Player_Modifier31, 0x20, EVE_C_EventType_Recorded, 16, 4096, true},
};
constexpr int kKindCount = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);
constexpr int kFirstGroup = 7;
// Exactly the union of the object_flag values in the table. A kind with a new flag must be added
// here too, or it will not cancel kScriptOnly in Init.
constexpr uint16_t kRewindMask = 0xF7E3;
constexpr uint16_t kScriptOnly = 0x800;
constexpr uint32_t kNoFather = 0xdeadbabe;
constexpr uint32_t kRopeModifier = 20, kModifier31 = 31;
constexpr uint32_t kDynaAfterRewind = 0x800000;
constexpr int kRewindEvent = 7;
constexpr uint32_t kKeepRing = 18;

uint64_t Now() { return TIM_gull_CurrentTime; }

// Microseconds to a stored duration (milliseconds in 16 bits).
uint16_t Duration(uint64_t from, uint64_t to) {
    // A reversed interval gives 0 instead of wrapping. With the unit of 1000 set in Create, 33,400
    // microseconds are stored as 33; the clip comes before the division so that long gaps are cut
    // down before the 16-bit cast.
    uint64_t us = to > from ? to - from : 0;
    if (us > Mgr::kDurationClip) us = Mgr::kDurationClip;
    return static_cast<uint16_t>(us / (M ? M->ul_StoredUnit : 1000));
}

// pst_Extended is read only when the identity flag says the object is an extended one; callers
// take null as "cannot be recorded".
OBJ_tdst_Extended* Extended(OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
}

OBJ_tdst_GameObject* FatherOf(OBJ_tdst_GameObject* o) {
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    // An object without a father yields a marker value instead of null. This code compares the
    // result with pst_LastFather and must not dereference it.
    return link && link->pst_Father ? link->pst_Father
                                    : reinterpret_cast<OBJ_tdst_GameObject*>(uintptr_t{kNoFather});
}

bool HasKind(OBJ_tdst_GameObject* o, const Kind& k, uint16_t flags) {
    if (!(flags & k.object_flag)) return false;
    // Shape and secondary tracks go with the action track, so their own flag is ignored unless the
    // action flag 0x400 is set as well.
    if ((k.player_flag == EVE_C_Player_Shape || k.player_flag == EVE_C_Player_Secondary) && !(flags & 0x400)) return false;
    // Rope and Modifier31 share object flag 0x20, so the modifiers on the object decide. Modifier
    // 20 wins, and an object never gets both tracks.
    if (k.player_flag == EVE_C_Player_Rope) return MDF_FindModifier(o, kRopeModifier, 0, 0) != nullptr;
    if (k.player_flag == EVE_C_Player_Modifier31) {
        return !MDF_FindModifier(o, kRopeModifier, 0, 0) && MDF_FindModifier(o, kModifier31, 0, 0);
    }
    return true;
}

}  // namespace

// ================================================================== players
int EventTrackPlayer::Track(uint32_t kind) const {
    // Returns the index into the track list, or -1 when this player has no such track; the helpers
    // below accept -1 and do nothing.
    for (int i = 0; i < kKindCount; ++i) {
        if (kKinds[i].player_flag == kind) return ac_Track[i];
    }
    return -1;
}

// Turns the object's recorder flags into a track list. Null means there is nothing to record, and
// the caller still owns p and must free it. Kind flags are or-ed into ul_Flags, which is not
// cleared here, so p must arrive with that field zero.
EventTrackPlayer* EventTrackPlayer::Init(EventTrackPlayer* p, OBJ_tdst_GameObject* o) {
    OBJ_tdst_Extended* ext = Extended(o);
    if (!ext) return nullptr;
    const uint64_t now = Now();
    p->ull_LastSample = p->ull_ActionStart = p->ull_SecondaryStart = p->ull_FatherStart = now;
    p->pst_Object = o;
    std::memset(p->ac_Track, -1, sizeof p->ac_Track);
    // Script-only gives way to real tracks: flags 0xC00 become 0x400, and the change is written
    // back to the object.
    if ((ext->uw_RecorderFlags & kScriptOnly) && (ext->uw_RecorderFlags & kRewindMask & ~kScriptOnly)) {
        ext->uw_RecorderFlags &= static_cast<uint16_t>(~kScriptOnly);
    }
    if (ext->uw_RecorderFlags & kScriptOnly) {
        // A script-only player has no track list. Its ac_Track entries all stay -1, so the
        // sampling calls on it fall through.
        p->ul_Flags = EVE_C_Player_ScriptOnly;
        return p;
    }
    uint32_t count_a = 0, count_b = 0;
    uint32_t cap_a = 0, cap_b = 0;
    for (int i = 0; i < kKindCount; ++i) {
        if (!HasKind(o, kKinds[i], ext->uw_RecorderFlags)) continue;
        p->ul_Flags |= kKinds[i].player_flag;
        if (i < kFirstGroup) {
            p->ac_Track[i] = static_cast<int8_t>(count_a++);
            if (kKinds[i].capacity > cap_a) cap_a = kKinds[i].capacity;
        } else {
            p->ac_Track[i] = static_cast<int8_t>(count_b++);
            if (kKinds[i].capacity > cap_b) cap_b = kKinds[i].capacity;
        }
    }
    if (!count_a && !count_b) return nullptr;
    // Second-group numbers were counted from 0 and are now shifted behind the first group. With
    // flags 0x1500, Action gets 0 and Position 1, while Graphics goes from 0 to 0 + 2 = 2.
    for (int i = kFirstGroup; i < kKindCount; ++i) {
        if (p->ac_Track[i] >= 0) p->ac_Track[i] = static_cast<int8_t>(p->ac_Track[i] + count_a);
    }
    p->pst_Tracks = EVE_AllocTrackList(count_a, cap_a, count_b, cap_b);
    EVE_TrackData* data = p->pst_Tracks->pst_SharedData;
    for (int i = 0; i < kKindCount; ++i) {
        if (p->ac_Track[i] < 0) continue;
        EVE_Track* t = &data->pst_AllTracks[p->ac_Track[i]];
        EVE_TrackState* s = &p->pst_Tracks->p_States[p->ac_Track[i]];
        s->uw_RingSize = kKinds[i].capacity;
        EVE_PreallocTrackEvent(t, s, kKinds[i].event_type, kKinds[i].parameter, kKinds[i].needs_object ? o : nullptr);
    }
    return p;
}

// Releases the track events and clears the player, but not the memory of p itself, which the
// caller passes to OBJ_Free afterwards.
void EventTrackPlayer::Free(EventTrackPlayer* p) {
    if (!p) return;
    if (!(p->ul_Flags & EVE_C_Player_ScriptOnly)) EVE_FreeTrackListEvents(p->pst_Tracks);
    *p = {};
}

namespace {

EVE_Track* TrackOf(EventTrackPlayer* p, int index) {
    return index >= 0 && p->pst_Tracks ? &p->pst_Tracks->pst_SharedData->pst_AllTracks[index] : nullptr;
}
EVE_TrackState* StateOf(EventTrackPlayer* p, int index) {
    return index >= 0 && p->pst_Tracks ? &p->pst_Tracks->p_States[index] : nullptr;
}

// The newest event of a track, or null if there is none. It counts as open because its length is
// known only when the next sample closes it.
EVE_Event* Open(EventTrackPlayer* p, int index) {
    EVE_Track* t = TrackOf(p, index);
    if (!t || !t->uw_NumEvents) return nullptr;
    return EVE_GetKeyEvent(t, StateOf(p, index), t->uw_NumEvents - 1u);
}

void CloseEvent(EventTrackPlayer* p, int index, uint16_t frames) {
    if (EVE_Event* e = Open(p, index)) e->uw_NumFrames = frames;
}

// The length given here is provisional; a later CloseEvent overwrites it with the time that really
// passed. Null comes back when the track is absent or no event could be added.
EVE_Event* Append(EventTrackPlayer* p, int index, uint16_t frames) {
    EVE_Track* t = TrackOf(p, index);
    if (!t) return nullptr;
    EVE_Event* e = EVE_AddKeyEvent(t, StateOf(p, index), t->uw_NumEvents);
    if (e) e->uw_NumFrames = frames;
    return e;
}

float* Payload(EVE_Event* e) {
    // A zero data word or one with bit 0 set is not treated as a pointer. Otherwise the float
    // values begin 4 bytes into the data.
    if (!e || !e->ul_Data || (e->ul_Data & 1)) return nullptr;
    return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(e->ul_Data) + 4);
}

void Key(EventTrackPlayer* p, int index, bool rotation, uint16_t frames) {
    EVE_Event* e = Append(p, index, frames);
    float* f = Payload(e);
    if (!f) return;
    const MATH_tdst_Matrix& m = p->pst_Object->pst_Matrices[0];
    if (rotation) {
        MATH_tdst_Quaternion q;
        MATH_MatrixToQuaternion(&q, &m);
        f[0] = q.x;
        f[1] = q.y;
        f[2] = q.z;
        f[3] = q.w;
    } else {
        f[0] = m.T.x;
        f[1] = m.T.y;
        f[2] = m.T.z;
    }
}

// A copy of the last key with no length: nothing is interpolated across it.
void Cut(EventTrackPlayer* p, int index) {
    EVE_Event* last = Open(p, index);
    if (!last) return;
    const float* from = Payload(last);
    // The values pass through a local array, so they do not depend on the last event staying put
    // while Append adds another one.
    float copy[4] = {};
    if (from) std::memcpy(copy, from, sizeof copy);
    EVE_Event* e = Append(p, index, 0);
    if (float* to = Payload(e); to && from) std::memcpy(to, copy, sizeof copy);
}

void StoreSecondGroup(EventTrackPlayer* p, int kind_index, EVE_Event* e) {
    OBJ_tdst_GameObject* o = p->pst_Object;
    switch (kKinds[kind_index].player_flag) {
        case EVE_C_Player_Graphics:
            // The action event still open at this moment and its start time go into the script
            // state, so the action track must be sampled before this group.
            EVE_EventStoreScriptState(e, o, Open(p, p->Track(EVE_C_Player_Action)), p->ull_ActionStart);
            break;
        case EVE_C_Player_ObjectRecord:
            EVE_EventStoreObjectRecord(e, o);
            break;
        case EVE_C_Player_FatherLink:
            EVE_EventStoreFather(e, o);
            break;
        case EVE_C_Player_TrackStates:
            EVE_EventStoreTrackStates(e, o);
            break;
        case EVE_C_Player_Rope:
            EVE_EventStoreLink20(e, o);
            break;
        default:
            EVE_EventStoreModifier31(e, o);
            break;
    }
}

}  // namespace

// Ends the running action and opens a new one, dated back by offset seconds. An offset of 0.5 puts
// the change 500,000 microseconds before now; if that is earlier than the running action's start,
// its length becomes 0.
void EventTrackPlayer::SampleAction(float offset) {
    const int t = Track(EVE_C_Player_Action);
    if (t < 0) return;
    const uint64_t back = static_cast<uint64_t>(offset > 0.0f ? offset * 1e6f : 0.0f);
    const uint64_t at = Now() > back ? Now() - back : 0;
    CloseEvent(this, t, Duration(ull_ActionStart, at));
    ull_ActionStart = at;
    EVE_EventStoreAnimation(Append(this, t, 0), OBJ_pst_GetAnimData(pst_Object));
    // Makes the next Sample take position and rotation keys at once, with a cut in front, instead
    // of waiting for the period.
    ul_SampleNow = 1;
}

void EventTrackPlayer::SampleSecondary(float offset) {
    const int t = Track(EVE_C_Player_Secondary);
    if (t < 0) return;
    const uint64_t back = static_cast<uint64_t>(offset > 0.0f ? offset * 1e6f : 0.0f);
    const uint64_t at = Now() > back ? Now() - back : 0;
    CloseEvent(this, t, Duration(ull_SecondaryStart, at));
    ull_SecondaryStart = at;
    EVE_EventStoreSecondaryAction(Append(this, t, 0), pst_Object);
}

void EventTrackPlayer::SampleFather() {
    const int t = Track(EVE_C_Player_Father);
    if (t < 0) return;
    CloseEvent(this, t, Duration(ull_FatherStart, Now()));
    ull_FatherStart = Now();
    // Remembering the father lets Sample notice the next change by a plain comparison.
    pst_LastFather = FatherOf(pst_Object);
    EVE_EventStoreFather(Append(this, t, 1), pst_Object);
}

// Runs once per player from each recording Update. It counts the frame even for script-only
// players, then samples the first group when due and the second group only together with a ring
// slot.
void EventTrackPlayer::Sample(bool ring_sample, uint32_t ring_ms) {
    ll_RecordedTime += static_cast<int64_t>(TIM_gull_FrameDelta);
    if (ul_Flags & EVE_C_Player_ScriptOnly) return;
    const uint64_t now = Now();
    // A ring sample forces the first group as well, so both groups have an event at the slot
    // boundary where a rewind can stop.
    const bool s = now >= ull_LastSample + Mgr::kPlayerPeriod || ul_SampleNow || ring_sample;
    uint16_t d = 0;
    if (s) {
        d = Duration(ull_LastSample, now);
        ull_LastSample = now;
    }
    if (Track(EVE_C_Player_Action) >= 0) {
        const int shape = Track(EVE_C_Player_Shape);
        if (s && shape >= 0) {
            CloseEvent(this, shape, d);
            EVE_EventStoreShape(Append(this, shape, 1), pst_Object);
        }
        // Renewing the event after 30 seconds keeps its length near 30,000 units, which fits in 16
        // bits. The father event below is renewed after 5 seconds in the same way.
        if (Track(EVE_C_Player_Secondary) >= 0 && now - ull_SecondaryStart > 30000000) SampleSecondary(0.0f);
    }
    bool f = false;
    if (const int father = Track(EVE_C_Player_Father); father >= 0) {
        if (FatherOf(pst_Object) != pst_LastFather || now - ull_FatherStart > 5000000) {
            SampleFather();
            f = true;
        }
    }
    for (const bool rotation : {false, true}) {
        const int t = Track(rotation ? EVE_C_Player_Rotation : EVE_C_Player_Position);
        // A new father also forces keys. If the period has not passed, d is still 0: the old key
        // closes with no length, and since ull_LastSample has not moved, the new key's length
        // later covers the whole span.
        if (t < 0 || !(s || f)) continue;
        CloseEvent(this, t, d);
        // On a forced sample the order is close, cut, key. A key at A closes with, say, 16 ms, a
        // copy of A follows with length 0, then the key at B, so playback jumps from A to B
        // instead of sliding.
        if (ul_SampleNow) Cut(this, t);
        Key(this, t, rotation, 1);
    }
    // Cleared only here, because the sample test and both passes of the key loop above read it.
    ul_SampleNow = 0;
    if (const int t = Track(EVE_C_Player_Modifier29); t >= 0 && s) {
        CloseEvent(this, t, d);
        EVE_EventStoreModifier29(Append(this, t, 1), pst_Object);
    }
    if (!ring_sample) return;
    for (int i = kFirstGroup; i < kKindCount; ++i) {
        if (ac_Track[i] < 0) continue;
        // The length comes from the manager, so second-group events match the ring slot for each
        // player, whatever the player's own clocks say.
        CloseEvent(this, ac_Track[i], static_cast<uint16_t>(ring_ms));
        StoreSecondGroup(this, i, Append(this, ac_Track[i], 1));
    }
}

// Gives the open events their real length before a rewind or a stop. Without it they would keep
// the provisional 0 or 1.
void EventTrackPlayer::Close(uint32_t ring_ms) {
    const uint64_t now = Now();
    const uint16_t d = Duration(ull_LastSample, now);
    CloseEvent(this, Track(EVE_C_Player_Action), Duration(ull_ActionStart, now));
    CloseEvent(this, Track(EVE_C_Player_Shape), d);
    CloseEvent(this, Track(EVE_C_Player_Secondary), Duration(ull_SecondaryStart, now));
    ull_LastSample = now;
    ul_SampleNow = 0;
    CloseEvent(this, Track(EVE_C_Player_Father), Duration(ull_FatherStart, now));
    for (const bool rotation : {false, true}) {
        const int t = Track(rotation ? EVE_C_Player_Rotation : EVE_C_Player_Position);
        if (t < 0) continue;
        CloseEvent(this, t, d);
        // An extra key at the current pose gives backward playback its exact starting point, even
        // if the last regular key is some frames old.
        Key(this, t, rotation, 1);
    }
    CloseEvent(this, Track(EVE_C_Player_Modifier29), d);
    for (int i = kFirstGroup; i < kKindCount; ++i) {
        if (ac_Track[i] >= 0) CloseEvent(this, ac_Track[i], static_cast<uint16_t>(ring_ms));
    }
}

// Moves each track by a signed time; RewindStep passes negative seconds. With the scale from
// Create, -0.016 s becomes -0.016 * 16.667, about -0.267 track units.
void EventTrackPlayer::PlayBackwards(float seconds) {
    if (!pst_Tracks) return;
    EVE_TrackData* data = pst_Tracks->pst_SharedData;
    const float t = seconds * (M ? M->f_TrackTimeScale : 1.0f);
    const int saved = EVE_gb_BoneHierarchy;
    for (int i = 0; i < kKindCount; ++i) {
        const int k = ac_Track[i];
        if (k < 0) continue;
        // A global switch read outside this function: 1 for second-group tracks, 0 for the first.
        // It is put back after the loop so that other playback is not affected.
        EVE_gb_BoneHierarchy = i >= kFirstGroup ? 1 : 0;
        EVE_Track* track = &data->pst_AllTracks[k];
        EVE_TrackState* state = &pst_Tracks->p_States[k];
        // State 5 is the last step of a rewind. The animation is then taken from the Graphics
        // event remembered in the previous step, and the action track itself is not played.
        if (kKinds[i].player_flag == EVE_C_Player_Action && M && M->ul_State == 5 && pst_LastGraphics) {
            EVE_EventPlayAnim(pst_LastGraphics, pst_Object, t);
            continue;
        }
        EVE_PlayTrackListForObject(pst_Object, data, state, track, t);
        if (kKinds[i].player_flag == EVE_C_Player_Graphics) pst_LastGraphics = EVE_GetKeyEvent(track, state, state->uw_Index);
        if (kKinds[i].player_flag == EVE_C_Player_Rotation && pst_Object == AI_gpst_MainActors[0]) {
            OBJ_ComputeLocalFromGlobal(pst_Object);
        }
    }
    EVE_gb_BoneHierarchy = saved;
}

// Turns the place where playback stopped into the new end of the recording, so that sampling can
// go on as if the undone part had never happened.
void EventTrackPlayer::ResumeAfterRewind() {
    if (!pst_Tracks) return;
    EVE_TrackData* data = pst_Tracks->pst_SharedData;
    const uint64_t now = Now();
    const float scale = M ? M->f_TrackTimeScale : 1.0f;
    auto spent = [&](int k) -> uint64_t {
        if (k < 0) return 0;
        // Undoes the scaling done in PlayBackwards: a track time of 8.333 at scale 16.667 is 0.5
        // s, or 500,000 microseconds into the event.
        return static_cast<uint64_t>(pst_Tracks->p_States[k].f_Time / scale * 1e6f);
    };
    for (uint32_t k = 0; k < data->uw_NumTracks; ++k) {
        EVE_Track& t = data->pst_AllTracks[k];
        // The event playback stopped in is kept and becomes the open one; later ones are dropped.
        // With index 41 of 60 events, 42 remain.
        const uint32_t keep = pst_Tracks->p_States[k].uw_Index + 1u;
        if (keep < t.uw_NumEvents) t.uw_NumEvents = static_cast<uint16_t>(keep);
    }
    // Start times are set back by the part of the event already spent, so its next close counts
    // that part too. An action 0.5 s in that runs one more second closes at 1,500 ms. The min
    // stops the subtraction from wrapping below zero.
    auto back = [&](int k) { return now - std::min<uint64_t>(now, spent(k)); };
    ull_ActionStart = back(Track(EVE_C_Player_Action));
    ull_SecondaryStart = back(Track(EVE_C_Player_Secondary));
    ull_FatherStart = back(Track(EVE_C_Player_Father));
    if (ul_Flags & (EVE_C_Player_Shape | EVE_C_Player_Position | EVE_C_Player_Rotation)) {
        const int shape = Track(EVE_C_Player_Shape);
        ull_LastSample = shape >= 0 ? back(shape) : now;
    }
}

void EventTrackPlayer::Restart() {
    if (!pst_Tracks) return;
    EVE_TrackData* data = pst_Tracks->pst_SharedData;
    for (uint32_t k = 0; k < data->uw_NumTracks; ++k) {
        data->pst_AllTracks[k].uw_NumEvents = 0;
        pst_Tracks->p_States[k].uw_RingStart = 0;
        pst_Tracks->p_States[k].uw_Index = 0;
        pst_Tracks->p_States[k].f_Time = 0.0f;
    }
    ll_RecordedTime = 0;
    ull_LastSample = ull_ActionStart = ull_SecondaryStart = ull_FatherStart = Now();
    // The tracks are empty now, so these calls close nothing and simply open the first events of
    // the new recording.
    SampleAction(0.0f);
    SampleSecondary(0.0f);
}

// ================================================================== the recorder
bool EventTrackPlayerManager::Create() {
    if (M) return true;
    M = new EventTrackPlayerManager{};
    M->pul_Ring = OBJ_NewArray<uint32_t>(kRingSlots);
    M->f_Speed = 1.0f;
    M->ll_RewindStep = 16666;
    M->f_TrackTimeScale = 1000.0f / 60.0f;
    M->ul_StoredUnit = 1000;
    M->players.reserve(20);
    return true;
}

void EventTrackPlayerManager::Destroy() {
    if (!M) return;
    // Must come before the delete, because ClearPlayers works through M and the list owns the
    // players.
    ClearPlayers();
    OBJ_Free(M->pul_Ring);
    delete M;
    M = nullptr;
}

bool EventTrackPlayerManager::Exists() { return M != nullptr; }
bool EventTrackPlayerManager::IsRecording() { return M && M->ul_State == 1; }
// States as used here: 0 idle, 1 recording, 3 rewinding, 4 asked to stop at the next slot
// boundary, 5 in the last step, 6 holding.
bool EventTrackPlayerManager::IsRewinding() { return M && M->ul_State >= 3 && M->ul_State <= 5; }
bool EventTrackPlayerManager::IsHolding() { return M && M->ul_State == 6; }

void EventTrackPlayerManager::ClearPlayers() {
    if (!M) return;
    M->ul_State = 0;
    for (EventTrackPlayer* p : M->players) {
        EventTrackPlayer::Free(p);
        OBJ_Free(p);
    }
    M->players.clear();
}

EventTrackPlayer* EventTrackPlayerManager::FindPlayer(const OBJ_tdst_GameObject* o) {
    if (!M) return nullptr;
    for (EventTrackPlayer* p : M->players) {
        if (p->pst_Object == o) return p;
    }
    return nullptr;
}

void EventTrackPlayerManager::SetTimeOffset(float seconds) {
    if (M) M->f_TimeOffset = seconds;
}

void EventTrackPlayerManager::StartRecording() {
    if (!M) return;
    if (M->players.empty()) {
        M->ul_State = 0;
        return;
    }
    M->ul_State = 1;
    M->ull_LastRingTime = Now();
    for (EventTrackPlayer* p : M->players) {
        // Moving these clocks to now keeps the time spent not recording out of the lengths that
        // are measured from them.
        p->ull_LastSample = p->ull_ActionStart = p->ull_FatherStart = Now();
        p->SampleAction(0.0f);
        p->SampleSecondary(0.0f);
    }
}

int EventTrackPlayerManager::StartHold() {
    if (!M) return 0;
    if (M->players.empty()) {
        M->ul_State = 0;
        return 0;
    }
    M->ull_HoldTime = Now();
    M->ul_State = 6;
    return 1;
}

void EventTrackPlayerManager::ResumeRecording() {
    if (!M) return;
    if (M->players.empty()) {
        M->ul_State = 0;
        return;
    }
    M->ul_State = 1;
    // The ring, sample, action and father clocks move forward by the length of the hold, so held
    // time is not counted. An action begun 300 ms before a 2 s hold still measures 300 ms on
    // return.
    const uint64_t h = Now() > M->ull_HoldTime ? Now() - M->ull_HoldTime : 0;
    M->ull_LastRingTime += h;
    for (EventTrackPlayer* p : M->players) {
        p->ull_LastSample += h;
        p->ull_ActionStart += h;
        p->ull_FatherStart += h;
    }
}

void EventTrackPlayerManager::Update() {
    if (!IsRecording()) return;
    // Time that can be rewound grows by the frame, up to kStoredCap. A frame is left out when
    // ul_Accumulate was cleared, or when nothing is stored yet and a fresh sample is pending,
    // since that sample is where the history starts.
    if (M->ul_Accumulate && (M->ll_StoredTime > 0 || !M->ul_SampleNow)) {
        M->ll_StoredTime += static_cast<int64_t>(TIM_gull_FrameDelta);
        if (M->ll_StoredTime > kStoredCap) M->ll_StoredTime = kStoredCap;
    } else {
        M->ul_Accumulate = 1;
    }
    bool ring = false;
    uint32_t written = 0;
    if (Now() >= M->ull_LastRingTime + kRingPeriod || M->ul_SampleNow) {
        // Whole milliseconds since the last slot: 250,400 microseconds give 250. The same number
        // is handed to the players as their second-group length, which keeps ring and tracks in
        // step.
        written = static_cast<uint32_t>((Now() - M->ull_LastRingTime) / 1000);
        M->pul_Ring[M->ul_RingIndex] = written;
        M->ull_LastRingTime = Now();
        M->ul_SampleNow = 0;
        M->ul_RingIndex = (M->ul_RingIndex + 1) % kRingSlots;
        ring = true;
    }
    for (EventTrackPlayer* p : M->players) p->Sample(ring, written);
}

void EventTrackPlayerManager::CloseSamples() {
    if (!M) return;
    // Fills the open slot without advancing the index, as StartRewind reads that same slot next.
    // The min covers a last ring time ahead of now, as Reset leaves it, and yields 0.
    M->pul_Ring[M->ul_RingIndex] = static_cast<uint32_t>((Now() - std::min(Now(), M->ull_LastRingTime)) / 1000);
    M->ull_LastRingTime = Now();
    for (EventTrackPlayer* p : M->players) {
        if (!(p->ul_Flags & EVE_C_Player_ScriptOnly)) p->Close(M->pul_Ring[M->ul_RingIndex]);
    }
}

void EventTrackPlayerManager::StartRewind() {
    if (!M || M->players.empty() || static_cast<int32_t>(M->pul_Ring[M->ul_RingIndex]) < 0 || M->ll_StoredTime <= 0) {
        return;
    }
    RUXA_gb_PlayGate = 0;
    // Must come before ul_State changes, both for the IsRecording test and so that the state saved
    // below is the one to return to. After StopRecording the samples are already closed.
    if (IsRecording()) CloseSamples();
    M->ul_SavedState = M->ul_State;
    M->ul_State = 3;
    if (M->ll_StoredTime >= kStoredCap) M->ll_StoredTime = kRestartPoint + M->pul_Ring[M->ul_RingIndex] / 60;
    // The slot's length moves from the ring into a countdown in microseconds, so 120 ms becomes
    // 120,000, and the ring entry is cleared.
    M->ll_SlotTimeLeft = int64_t{1000} * M->pul_Ring[M->ul_RingIndex];
    M->pul_Ring[M->ul_RingIndex] = 0;
    for (EventTrackPlayer* p : M->players) {
        if (p->ul_Flags & EVE_C_Player_ScriptOnly) continue;
        EVE_TrackListSetRunning(p->pst_Tracks, 1);
        EVE_TrackListSetToEnd(p->pst_Tracks);
    }
}

void EventTrackPlayerManager::AdvanceRewindPhase() {
    // Only asks for the end. WorldStep goes on rewinding until the current slot is used up,
    // because second-group events exist only at slot boundaries.
    if (M && M->ul_State == 3) M->ul_State = 4;
}

void EventTrackPlayerManager::WorldStep(WOR_tdst_World*) {
    if (!IsRewinding()) return;
    int64_t step = -static_cast<int64_t>(static_cast<double>(TIM_gull_FrameDelta) * M->f_Speed);
    // Rounds to the nearest millisecond and goes back by at least one. A frame of 16,667 at speed
    // 1 gives (-16,167 / 1000) * 1000 - 1000 = -17,000, and a frame of 300 gives -1,000.
    step = ((step + 500) / 1000) * 1000 - 1000;
    const int64_t before = M->ll_SlotTimeLeft;
    M->ll_SlotTimeLeft += step;
    if (M->ll_SlotTimeLeft <= 0) {
        M->ul_RingIndex = (M->ul_RingIndex + kRingSlots - 1) % kRingSlots;
        if (M->ul_State == 4 || M->ll_StoredTime <= 0) {
            // The last step is cut to what was left of the slot, so with 10,000 left a step of
            // -17,000 becomes -10,000. The index then returns to the slot just emptied, which
            // recording will fill next.
            step = -before;
            M->ul_RingIndex = (M->ul_RingIndex + 1) % kRingSlots;
            M->ul_State = 5;
        } else {
            // The overshoot is charged to the older slot: 10,000 - 17,000 = -7,000, and a slot of
            // 250 ms leaves 243,000.
            M->ll_SlotTimeLeft += int64_t{1000} * M->pul_Ring[M->ul_RingIndex];
            M->pul_Ring[M->ul_RingIndex] = 0;
        }
    }
    M->ll_RewindStep = step;
    // While rewinding, this serves as the clock of the time reached; StopRewindPlayback copies it
    // into the game clock.
    M->ull_LastRingTime = static_cast<uint64_t>(static_cast<int64_t>(M->ull_LastRingTime) + step);
    if (step < 0) RewindStep(static_cast<float>(step) * 0.000001f);
    if (M->ul_State == 5) StopRewindPlayback();
}

// Moves the world back by x seconds, which is negative. Objects are played back first, then the
// ones that no longer exist are removed, and rewind callbacks run last, on objects already moved.
void EventTrackPlayerManager::RewindStep(float x) {
    const int64_t a = static_cast<int64_t>(static_cast<double>(x) * 1000000.0);
    M->ll_StoredTime += a;
    if (M->ll_StoredTime < 0) M->ll_StoredTime = 0;
    if (WOR_gpst_CurrentWorld) WOR_gpst_CurrentWorld->ul_NbReports = 0;
    // Removal waits until the loop is over, because RemoveObject swaps the last player into the
    // freed place and would make the loop skip it.
    std::vector<OBJ_tdst_GameObject*> spent;
    for (size_t i = 0; i < M->players.size(); ++i) {
        EventTrackPlayer* p = M->players[i];
        OBJ_tdst_GameObject* o = p->pst_Object;
        if (p->ul_Flags & EVE_C_Player_ScriptOnly) {
            OBJ_tdst_Extended* ext = Extended(o);
            if (ext && ext->pst_Ai && (o->ul_StatusFlags & OBJ_C_StatusFlag_Live) &&
                !(o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated)) {
                AI_gpst_TargetGameObject = o;
                if (!AI_RunInstance(ext->pst_Ai)) break;
                if (IsRewinding()) AI_RunEventCallbacks(o, kRewindEvent);
            }
            continue;
        }
        // A player is played only if its recording covers the whole step. With 50,000 microseconds
        // recorded and a step of 17,000 it plays and keeps about 33,000; with 10,000 it does not,
        // and the object is removed if it was generated.
        if (p->ll_RecordedTime >= -a) {
            p->ll_RecordedTime += a;
            p->PlayBackwards(x);
        } else if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) {
            spent.push_back(o);
        }
    }
    // Objects generated after the time reached are gone again.
    for (OBJ_tdst_GameObject* o : spent) {
        if (WOR_gpst_CurrentWorld) OBJ_RemoveFromWorld(WOR_gpst_CurrentWorld, o);
        if (WOR_gpst_DefaultWorld && WOR_gpst_DefaultWorld != WOR_gpst_CurrentWorld) {
            OBJ_RemoveFromWorld(WOR_gpst_DefaultWorld, o);
        }
        COL_SAP_RemoveObject(o, WOR_gpst_CurrentWorld);
        OBJ_GameObject_Remove(o, 0);
        RemoveObject(o);
    }
    for (EventTrackPlayer* p : M->players) {
        // Objects that have a hierarchy link but no father track get their local data recomputed
        // from the global pose just played.
        if (!(p->ul_Flags & EVE_C_Player_Father) && OBJ_pst_GetLink(p->pst_Object)) OBJ_ComputeLocalFromGlobal(p->pst_Object);
        if (IsRewinding()) AI_RunEventCallbacks(p->pst_Object, kRewindEvent);
    }
}

void EventTrackPlayerManager::RewindFinish() {
    // Runs as a separate pass before the track lists are reset below, because ResumeAfterRewind
    // reads the index and time where playback stopped.
    for (EventTrackPlayer* p : M->players) {
        if (!(p->ul_Flags & EVE_C_Player_ScriptOnly)) p->ResumeAfterRewind();
    }
    for (EventTrackPlayer* p : M->players) {
        OBJ_tdst_GameObject* o = p->pst_Object;
        if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ANI_RefreshPose(o, 3);
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && o->pst_Base && o->pst_Base->pst_Dyna) {
            o->pst_Base->pst_Dyna->ul_DynFlags |= kDynaAfterRewind;
        }
        if (!(p->ul_Flags & EVE_C_Player_ScriptOnly)) EVE_TrackListResetAll(p->pst_Tracks);
    }
    // Collision runs once the poses are refreshed, so it works on the positions the rewind ended
    // with.
    COL_WorldCollisionStep(WOR_gpst_CurrentWorld);
    COL_ZonePass(WOR_gpst_CurrentWorld);
    if (RUXA_IsSoundOn()) {
        RUXA_StopEffectsAfterRewind();
        RUXA_ResumeAllSounds();
        CVoiceManager::ResyncAfterRewind();
        MusicManager::EnsureStatePlaying();
    }
    M->ul_State = 0;
}

void EventTrackPlayerManager::StopRewindPlayback() {
    if (M->players.empty()) {
        M->ul_State = 0;
        RUXA_gb_PlayGate = 1;
        return;
    }
    EVE_gb_TrackStateEvents = 1;
    // The game clock must be set back before RewindFinish, because ResumeAfterRewind computes the
    // new start times from Now().
    TIM_gull_CurrentTime = M->ull_LastRingTime;
    RewindFinish();
    // RewindFinish has left the state at 0. Recording resumes if the rewind began from a state
    // other than 0, or if it went back to or past the last hold or stop: stopped at 10 s and
    // rewound to 9 s, it records again.
    if (M->ul_SavedState != 0 || M->ull_HoldTime >= TIM_gull_CurrentTime) {
        M->ul_State = 1;
        // With the stored time used up, the first frame after the rewind is not counted as
        // rewindable.
        if (M->ll_StoredTime <= 0) M->ul_Accumulate = 0;
    } else {
        M->ul_State = 0;
    }
    RUXA_gb_PlayGate = 1;
}

void EventTrackPlayerManager::StopRecording() {
    if (!M) return;
    CloseSamples();
    M->ull_HoldTime = Now();
    M->ul_State = 0;
}

void EventTrackPlayerManager::Reset() {
    if (!M) return;
    // No stored time means StartRewind refuses until Update has counted new frames; the flag below
    // makes the next Update write a slot at once.
    M->ll_StoredTime = 0;
    M->ul_SampleNow = 1;
    M->ull_LastRingTime = Now() + 1000;
    for (uint32_t i = 0; i < kKeepRing; ++i) M->pul_Ring[i] = 0;
}

// Takes time off what can still be rewound, not below zero. The recorded events themselves are not
// touched.
void EventTrackPlayerManager::SpendTime(int64_t us) {
    if (!M) return;
    M->ll_StoredTime -= us;
    if (M->ll_StoredTime < 0) M->ll_StoredTime = 0;
    if (IsRecording()) M->ul_SampleNow = 1;
}

void EventTrackPlayerManager::Restart() {
    if (!M) return;
    if (M->players.empty()) {
        M->ul_State = 0;
        return;
    }
    if (IsHolding()) ResumeRecording();
    for (uint32_t i = 0; i < kKeepRing; ++i) M->pul_Ring[i] = 0;
    M->ll_StoredTime = 0;
    M->f_TimeOffset = 0.0f;
    M->ull_LastRingTime = Now();
    for (EventTrackPlayer* p : M->players) {
        if (!(p->ul_Flags & EVE_C_Player_ScriptOnly)) p->Restart();
    }
}

void EventTrackPlayerManager::AddObject(OBJ_tdst_GameObject* o) {
    OBJ_tdst_Extended* ext = Extended(o);
    // The mask is kRewindMask plus kScriptOnly, so an object with none of those flags is ignored.
    if (!M || !ext || !(ext->uw_RecorderFlags & 0xFFE3)) return;
    const uint32_t both = OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_Deactivated;
    // An object is skipped when it is both hidden and deactivated, not for one of the two. The
    // lookup keeps it to one player per object, which FindPlayer and RemoveObject rely on.
    if ((o->ul_StatusFlags & both) == both || FindPlayer(o)) return;
    auto* p = OBJ_New<EventTrackPlayer>();
    if (!EventTrackPlayer::Init(p, o)) {
        OBJ_Free(p);
        return;
    }
    M->players.push_back(p);
    p->SampleAction(0.0f);
    p->SampleSecondary(0.0f);
    p->SampleFather();
    // Forces a ring slot in the next recording Update, so the new player's second-group tracks get
    // their first events without waiting for the ring period.
    M->ul_SampleNow = 1;
}

void EventTrackPlayerManager::RemoveObject(OBJ_tdst_GameObject* o) {
    if (!M) return;
    for (size_t i = 0; i < M->players.size(); ++i) {
        if (M->players[i]->pst_Object != o) continue;
        EventTrackPlayer::Free(M->players[i]);
        OBJ_Free(M->players[i]);
        // The last player takes the freed place, so the order of players is not kept and indexes
        // or iterators held across this call go stale.
        M->players[i] = M->players.back();
        M->players.pop_back();
        return;
    }
}

void EventTrackPlayerManager::FlagObject(OBJ_tdst_GameObject* o) {
    // The next Sample takes keys early and puts a cut before them, so a sudden change of place is
    // not interpolated.
    if (EventTrackPlayer* p = FindPlayer(o)) p->ul_SampleNow = 1;
}

void EventTrackPlayerManager::RecordAction(OBJ_tdst_GameObject* o) {
    if (EventTrackPlayer* p = FindPlayer(o)) p->SampleAction(M->f_TimeOffset);
    // The offset applies to one call and is cleared even if the object has no player, so it cannot
    // carry over to another object's action.
    if (M) M->f_TimeOffset = 0.0f;
}

void EventTrackPlayerManager::RecordSecondary(OBJ_tdst_GameObject* o) {
    if (EventTrackPlayer* p = FindPlayer(o)) p->SampleSecondary(0.0f);
}
