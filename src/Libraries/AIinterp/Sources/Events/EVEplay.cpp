/*
 * Advances event tracks through time and performs the events they pass: scripts, position and
 * rotation keys, jumps, track-state changes and recorded actions. The world pass picks the live
 * objects, the list pass picks each object's running tracks, and the track pass splits the frame
 * time over events and hands each one to its performer. A track's position is an event index plus
 * seconds inside that event, with a Started bit telling the first step on an event from later
 * ones. Performers take their track, state and object from one shared context, so that context
 * must be filled before a track is played. The remaining functions move or query those positions
 * without performing anything.
 */
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"

#include "Libraries/AIinterp/Sources/Events/EVEstate.h"

#include <cmath>
#include <cstring>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// The one play context. EVE_RunScriptEvent and EVE_PlayKeyEvent read the track, state and played
// object from here rather than from arguments, so nested play has to put back what it overwrites.
EVE_tdst_Context g_context{};

// One frame at 60 per second. EVE_TrackSeek uses it as the distance within which a sought time
// snaps to an event's end.
constexpr float kFrame = 0.016666668f;
// A time remainder smaller than this counts as zero, so rounding residue does not push a backward
// step into one more event.
constexpr float kTiny = 1e-6f;
// Restart passes one list play may make: label-and-seek-all events that
// keep seeking back must not hold the frame.
constexpr int kMaxRestarts = 16;
constexpr uint32_t kDynaTracksMoved = 0x800000;
// As a track's uw_Gizmo this value means the track drives the object itself and not one of its
// bones.
constexpr uint16_t kNoBone = 0xFFFF;
// Key events leave a bone with this status bit alone while ENG_gb_EventTracksRunning is zero.
constexpr uint32_t kBoneStatus = 0x80000000u;

// Event lengths are stored in frames at 60 per second: 90 frames give 1.5 seconds.
float Seconds(const EVE_Event* e) { return static_cast<float>(e->uw_NumFrames) / 60.0f; }
// The event's type. Bit 0x1000 is also the low bit of the label number, so
// it names a recorded state only on an event of no other type: go-to events
// carry odd labels too.
uint16_t TypeOf(const EVE_Event* e) {
    const uint16_t others = e->uw_Flags & EVE_C_EventTypeMask & ~EVE_C_EventType_Recorded;
    return others ? others : (e->uw_Flags & EVE_C_EventType_Recorded);
}

// Null stands for an index past the end or a track without events, so callers test the result
// before they use it.
EVE_Event* EventAt(EVE_Track* t, const EVE_TrackState* s, uint32_t i) {
    if (!t->pst_AllEvents || i >= t->uw_NumEvents) return nullptr;
    return EVE_GetKeyEvent(t, s, i);
}

// The matrix a reference key captures and the player reads as the played
// object's current matrix: its local matrix under a hierarchy link.
MATH_tdst_Matrix* CurrentMatrix(OBJ_tdst_GameObject* o) {
    MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(o);
    return local ? local : OBJ_GetGlobalMatrixRef(o);
}

// The second matrix may be read only when the ExtraMatrix identity flag is set. A null result
// means "no reference captured" to the callers, and a null object is accepted.
MATH_tdst_Matrix* ReferenceOf(OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ? OBJ_GetSecondMatrix(o) : nullptr;
}

OBJ_tdst_GameObject* FatherOf(OBJ_tdst_GameObject* o) {
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link ? link->pst_Father : nullptr;
}

// Global matrix of an object through its father chain (its own without one).
MATH_tdst_Matrix ChainGlobal(OBJ_tdst_GameObject* o) {
    // Works on a copy, so the matrix stored in the object stays as it was.
    MATH_tdst_Matrix m = *OBJ_GetGlobalMatrixRef(o);
    if (FatherOf(o)) OBJ_ComputeGlobalFromChain(o, &m, 1);
    return m;
}

// local = global x inverse(father's global).
void LocalFrom(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix& global, const MATH_tdst_Matrix& father) {
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    if (!link) return;
    MATH_tdst_Matrix inverse;
    MATH_InvertMatrix(&inverse, &father);
    MATH_MulMatrixMatrix(&link->st_LocalMatrix, &global, &inverse);
}

// Hangs a bone under another father and then rederives its local matrix from the global one, so
// the bone keeps its place instead of jumping with the new father. With the father unchanged
// nothing is recomputed, which leaves the local matrix as the last key wrote it.
void SetFather(OBJ_tdst_GameObject* bone, OBJ_tdst_GameObject* father) {
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(bone);
    if (!link || link->pst_Father == father) return;
    link->pst_Father = father;
    OBJ_ComputeLocalFromGlobal(bone);
}

// Some track from the first up to the current one drives the object and
// begins with a reference key.
bool ReferenceTrackFor(OBJ_tdst_GameObject* o) {
    const EVE_tdst_Context& c = g_context;
    if (!c.pst_Data || !c.pst_Data->pst_AllTracks || !c.pst_CurrentTrack) return false;
    // The track's index comes from pointer distance. The range check below rejects a current track
    // that does not belong to the context's track array.
    const ptrdiff_t current = c.pst_CurrentTrack - c.pst_Data->pst_AllTracks;
    if (current < 0 || current >= c.pst_Data->uw_NumTracks) return false;
    for (ptrdiff_t i = 0; i <= current; ++i) {
        const EVE_Track& t = c.pst_Data->pst_AllTracks[i];
        // A track without an object of its own drives the owner. Because earlier tracks count too,
        // a reference key opening track 0 also makes track 3 play relative to the reference when
        // both drive the same object.
        OBJ_tdst_GameObject* driven = t.pst_GO ? t.pst_GO : c.pst_Owner;
        if (driven != o || !t.uw_NumEvents || !t.pst_AllEvents) continue;
        const EVE_Event& first = t.pst_AllEvents[0];
        if (TypeOf(&first) == EVE_C_EventType_Keys && (first.uw_Flags & EVE_C_EventFlag_ReferenceKey)) return true;
    }
    return false;
}

// Reads an event's rotation from the given matrix bytes or, when there are none, from the
// quaternion stored in the event. The bytes are copied into a local matrix first, so they need no
// particular alignment.
void Quaternion(MATH_tdst_Quaternion* q, const EVE_Track* t, const EVE_Event* e, const uint8_t* matrix) {
    if (matrix) {
        MATH_tdst_Matrix m;
        std::memcpy(&m, matrix, sizeof m);
        MATH_MatrixToQuaternion(q, &m);
    } else {
        float f[4];
        EVE_EventQuaternionGet(f, t, e);
        *q = {f[0], f[1], f[2], f[3]};
    }
    // Negating y and z gives the same rotation mirrored through the x = 0 plane, which matches the
    // negated x that Vector applies to positions. The two must change together or mirrored keys
    // would turn one way and move another.
    if (e->uw_Flags & EVE_C_EventFlag_Mirrored) {
        q->y = -q->y;
        q->z = -q->z;
    }
}

MATH_tdst_Vector Vector(const float* p, bool mirrored) {
    MATH_tdst_Vector v{p[0], p[1], p[2]};
    if (mirrored) v.x = -v.x;
    return v;
}

// Writes a cut's position into the collision zone's previous matrix as well, so that matrix does
// not keep the position from before the jump. Objects without the zone flag, collision data, zone
// set or previous matrix are left alone.
void ApplyZoneTranslation(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& position) {
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDM) || !col || !col->pst_ZoneSet || !col->pst_ZoneSet->pst_PreviousMatrix) return;
    MATH_tdst_Vector p = position;
    // Under a hierarchy link the key position is relative to the father, while the zone matrix
    // receives a global position, so the father's global matrix is applied first.
    if (EVE_gb_BoneHierarchy && FatherOf(o)) {
        const MATH_tdst_Matrix father = ChainGlobal(FatherOf(o));
        MATH_TransformVertex(&p, &father, &position);
    }
    col->pst_ZoneSet->pst_PreviousMatrix->T = p;
    col->pst_ZoneSet->pst_PreviousMatrix->ul_Type |= MATH_Ci_TypeTranslation;
}

// Both paths end in a failed assertion, and the noreturn mark lets the play loop call this without
// handling a return.
[[noreturn]] void WaitFlagFatal(bool wait_false) {
    if (wait_false) {
        ERR_AssertFailed(0, "Events\\EVEplay", __LINE__, "!(pst_Current->uw_Flags & 0x0008)",
                         "EVE_C_EventFlag_WaitFalse no longer supported", nullptr, 1);
    }
    ERR_AssertFailed(0, "Events\\EVEplay", __LINE__, "!(pst_Current->uw_Flags & 0x0010)",
                     "EVE_C_EventFlag_WaitTrue no longer supported", nullptr, 1);
}


}  // namespace

// The pointer itself is constant while the fields behind it stay writable, which gives outside
// code access to the same context the player uses.
EVE_tdst_Context* const EVE_gpst_Context = &g_context;
// Zero keeps a reference key from overwriting the object's reference matrix when the key starts.
int EVE_gb_CaptureReferenceMatrix = 1;
// Nonzero makes a bone key with a father write the bone's local matrix. Zero makes it write the
// global one.
int EVE_gb_BoneHierarchy = 1;
// Zero makes play pass over track-state events without restoring anything.
int EVE_gb_TrackStateEvents = 1;
// Nonzero limits script events to tracks that carry the ScriptAlways flag.
int EVE_gb_ScriptTracksOnly = 0;
// One bit per bone number, 32 to a word. A set bit keeps that bone's track from performing its
// events, though its time still advances. Numbers up to 63 are looked up, so a mask needs two
// words; null means no mask.
uint32_t* EVE_gpst_BoneMask = nullptr;
// When set, receives the rotation of each rotation key played, taken before any reference matrix
// is applied. Bone keys write here too.
MATH_tdst_Quaternion* EVE_gpst_CaptureRotation = nullptr;
// When set, receives the key position of the played object itself, before the reference matrix is
// applied. Bone positions are not captured.
MATH_tdst_Vector* EVE_gpst_CapturePosition = nullptr;
// Nonzero suppresses one-shot events, while other events still play.
int EVE_gb_NonDominant = 0;
// Nonzero makes keys on the played object fill the capture targets without touching its matrix.
// Keys on its bones are still written.
int EVE_gb_CaptureOnly = 0;

// Owner, list, data and played object stay set. With the event cleared, EVE_GetPlayedEventData
// returns 0.
void EVE_ClearTrackContext() {
    g_context.pst_CurrentTrack = nullptr;
    g_context.pst_CurrentState = nullptr;
    g_context.pst_CurrentEvent = nullptr;
}

uint32_t EVE_GetPlayedEventData() {
    const EVE_Event* e = g_context.pst_CurrentEvent;
    if (!e || !e->ul_Data) return 0;
    // Inline descriptors (and references not resolved yet) are words
    // already; data blocks come from the engine allocators.
    const bool unresolved = (e->uw_Flags & EVE_C_EventFlag_Mirrored) &&
                            !(g_context.pst_Data && (g_context.pst_Data->uw_Flags & EVE_C_Data_Resolved));
    // Bit 0 tells an inline descriptor from a block pointer. Such a word must go back unchanged,
    // because converting it as if it were an address would corrupt it.
    if ((e->ul_Data & 1) || unresolved) return static_cast<uint32_t>(e->ul_Data);
    return plat::ToEngineAddress(reinterpret_cast<const void*>(e->ul_Data));
}

// ================================================================== playing
void EVE_PlayWorldTracks(WOR_tdst_World* world) {
    // Plays the event list of each live, active object in the world's event table, setting the
    // owner, list, data and reference in the context that EVE_PlayTrackList relies on.
    if (!world) return;
    TAB_tdst_PFTable& table = world->ast_FlagTables[WOR_Table_Events];
    const float frame_time = TIM_gf_FrameTime;
    // The table start and end are read again on every step, so the loop follows the table if a
    // played event changes it.
    for (ptrdiff_t i = 0; table.p_Table && i < table.p_NextElem - table.p_Table; ++i) {
        void* entry = table.p_Table[i].p_Pointer;
        if (!entry || TAB_IsFreeSlot(entry)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(entry);
        if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_Live) || (o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated)) continue;
        OBJ_tdst_Extended* ext = o->pst_Extended;
        if (!ext || !ext->pst_Events) continue;
        if ((ext->uw_CustomFlags & 0x0004) && o->uc_LOD == 0) continue;
        g_context.pst_Owner = o;
        g_context.pst_ListTracks = ext->pst_Events;
        g_context.pst_Data = ext->pst_Events->pst_SharedData;
        g_context.pst_ReferenceMatrix = ReferenceOf(o);
        EVE_PlayTrackList(ext->pst_Events, nullptr);
        // EVE_PlayTrackList multiplies the frame time by the owner's factor and leaves it scaled.
        // Without this reset the factors would pile up: two objects at 0.5 would get half and then
        // a quarter of the frame.
        TIM_gf_FrameTime = frame_time;
    }
    g_context.pst_CurrentTrack = nullptr;
    TIM_gf_FrameTime = frame_time;
}

// Plays one frame of a list for the owner already set in the context. Returns 1 when some track
// reported a wrap. The frame time is left scaled by the owner's time factor, so the caller must
// save and restore it. Missing data or states give 0 and leave *out untouched.
int EVE_PlayTrackList(EVE_TrackList* list, float* out) {
    if (!list || !list->pst_SharedData || !list->p_States) return 0;
    EVE_TrackData* data = list->pst_SharedData;
    // An event may start another list while this one plays, so the context fields saved here go
    // back to the outer list's values at the end.
    EVE_Track* const saved_track = g_context.pst_CurrentTrack;
    EVE_TrackState* const saved_state = g_context.pst_CurrentState;
    OBJ_tdst_GameObject* const saved_go = g_context.pst_GO;
    EVE_TrackList* const saved_list = g_context.pst_ListTracks;
    EVE_TrackData* const saved_data = g_context.pst_Data;
    g_context.pst_ListTracks = list;
    g_context.pst_Data = data;

    OBJ_tdst_GameObject* owner = g_context.pst_Owner;
    const float factor = owner && owner->pst_Extended ? owner->pst_Extended->f_TimeFactor : 1.0f;
    TIM_gf_FrameTime *= factor;

    int result = 0;
    float left = 0.0f;
    int restarts = 0;
    // Track data is shared while states belong to the list, and the two counts can differ. Taking
    // the smaller one keeps both arrays in range.
    const uint32_t count = data->uw_NumTracks < list->ul_NbStates ? data->uw_NumTracks : list->ul_NbStates;
    for (uint32_t i = 0; data->pst_AllTracks && i < count; ++i) {
        EVE_Track* track = &data->pst_AllTracks[i];
        EVE_TrackState* state = &list->p_States[i];
        // While the tracks-running flag is down, tracks from index 2 on that begin with a key are
        // skipped, unless the owner's status has bit 0x2 set and 0x4 clear. Tracks 0 and 1, and
        // tracks that begin with something else such as a script, still play.
        if (!ENG_gb_EventTracksRunning && i >= 2 && owner) {
            const bool shown = (owner->ul_StatusFlags & 0x2) && !(owner->ul_StatusFlags & 0x4);
            const bool keys = track->uw_NumEvents && track->pst_AllEvents &&
                              TypeOf(&track->pst_AllEvents[0]) == EVE_C_EventType_Keys;
            if (!shown && keys) {
                if (ANI_tdst_Data* anim = OBJ_pst_GetAnimData(owner)) anim->uw_Flags &= ~uint16_t{1};
                continue;
            }
        }
        if (!(state->uw_Flags & EVE_C_State_Running) || (state->uw_Flags & EVE_C_State_Paused)) continue;

        g_context.pst_CurrentTrack = track;
        g_context.pst_CurrentState = state;
        g_context.pst_GO = track->pst_GO ? track->pst_GO : owner;
        g_context.pst_ReferenceMatrix = ReferenceOf(g_context.pst_GO);
        // Cleared before each track, so that after the call it tells whether this very track asked
        // for a restart.
        g_context.b_RestartPass = 0;
        float rest = 0.0f;
        if (EVE_PlayTrack(track, state, 1, &rest) == 1) {
            result = 1;
            // Only the first track's unspent time is handed to the caller, whichever track
            // reported the wrap.
            if (i == 0) left = rest;
        }
        OBJ_tdst_GameObject* played = g_context.pst_GO;
        if (ENG_gb_EventTracksRunning && played) {
            if (played->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) {
                // The pose is refreshed with the tracks-running flag down, and the flag is raised
                // again for the tracks that follow.
                ENG_gb_EventTracksRunning = 0;
                ANI_RefreshPose(played, 0);
                ENG_gb_EventTracksRunning = 1;
            }
            if ((played->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && played->pst_Base && played->pst_Base->pst_Dyna) {
                played->pst_Base->pst_Dyna->ul_DynFlags |= kDynaTracksMoved;
            }
        }
        g_context.pst_ReferenceMatrix = ReferenceOf(owner);
        // A seek has moved the tracks of the list, including ones already played in this pass, so
        // the pass begins again at track 0. After the last allowed restart the loop simply goes on
        // to the next track.
        if (g_context.b_RestartPass && restarts < kMaxRestarts) {
            g_context.b_RestartPass = 0;
            ++restarts;
            // The largest unsigned value wraps to 0 when the loop increments it.
            i = static_cast<uint32_t>(-1);
        }
    }

    g_context.pst_CurrentTrack = saved_track;
    g_context.pst_CurrentState = saved_state;
    g_context.pst_GO = saved_go;
    g_context.pst_ListTracks = saved_list;
    g_context.pst_Data = saved_data;
    // The remainder was measured in scaled time. Dividing by the factor turns it back into the
    // caller's time: 0.01 left at factor 0.5 is 0.02. A zero factor cannot be divided by, so the
    // remainder is passed on as it is.
    if (out) *out = factor != 0.0f ? left / factor : left;
    return result;
}

// Plays a single track, not a list, for the given time, which may be negative to go backward. The
// time is not scaled by the owner's factor, and wraps are not reported.
int EVE_PlayTrackListForObject(OBJ_tdst_GameObject* owner, EVE_TrackData* data, EVE_TrackState* state,
                               EVE_Track* track, float time) {
    if (!track || !state) return 0;
    const float frame_time = TIM_gf_FrameTime;
    g_context.pst_Owner = owner;
    g_context.pst_Data = data;
    g_context.pst_CurrentTrack = track;
    g_context.pst_CurrentState = state;
    g_context.pst_GO = track->pst_GO ? track->pst_GO : owner;
    g_context.pst_ReferenceMatrix = ReferenceOf(g_context.pst_GO);
    g_context.b_SingleTrack = 1;
    // EVE_PlayTrack takes its time from this global, so the caller's value is swapped in and the
    // old one put back afterwards.
    TIM_gf_FrameTime = time;
    const int result = EVE_PlayTrack(track, state, 0, nullptr);
    TIM_gf_FrameTime = frame_time;
    g_context.b_SingleTrack = 0;
    // No list pass is there to act on a restart request, so it is dropped here rather than left
    // for a later one.
    g_context.b_RestartPass = 0;
    g_context.pst_CurrentTrack = nullptr;
    return result;
}

int EVE_PlayTrack(EVE_Track* track, EVE_TrackState* state, int report_wrap, float* out) {
    if (out) *out = 0.0f;
    if (!track || !state || !track->uw_NumEvents || !track->pst_AllEvents) return 0;
    const float frame = TIM_gf_FrameTime;
    float r = frame;
    const uint32_t last = track->uw_NumEvents - 1u;
    const bool loop = track->uw_Flags & EVE_C_Track_Loop;
    auto finish = [&](int result) {
        if (out) *out = r;
        return result;
    };

    // A reported wrap leaves the position at the exact end of the last event, so that the final
    // pose is seen. The next forward frame then starts from event 0. The exact float comparison
    // holds because the wrap stored the same Seconds value.
    if (report_wrap && frame > 0 && state->uw_Index == last && loop) {
        const EVE_Event* e = EventAt(track, state, last);
        if (e && state->f_Time == Seconds(e)) {
            state->uw_Index = 0;
            state->uw_Flags &= ~EVE_C_State_Started;
        }
    }

    OBJ_tdst_GameObject* owner = g_context.pst_Owner;
    // Steps that spend no time: bounded, so that chains of labels or of
    // empty events cannot hold the frame.
    uint32_t jumps = 0, idle = 0;
    // Room for about two passes over the track without spending time. More than that means the
    // events go round in a circle.
    const uint32_t idle_limit = 2u * track->uw_NumEvents + 2u;
    for (;;) {
        // A stored index beyond the track's last event is pulled back to it.
        if (state->uw_Index > last) state->uw_Index = static_cast<uint16_t>(last);
        EVE_Event* e = EventAt(track, state, state->uw_Index);
        if (!e) return finish(0);
        g_context.pst_CurrentEvent = e;
        // Time this call has already used on earlier events.
        g_context.f_TimeConsumed = frame - r;
        const float d = Seconds(e);
        const float t = state->f_Time + r;
        float spent;
        // The frame reaches past this event: spend what is left of it and keep the rest in r.
        // Landing exactly on the end takes the last branch instead, so the position rests there
        // and the next frame spends nothing here before moving on.
        if (t > d) {
            spent = d - state->f_Time;
            r -= spent;
            state->f_Time = d;
        } else if (t < 0) {
            spent = -state->f_Time;
            state->f_Time = 0;
            r -= spent;
            if (std::fabs(r) < kTiny) r = 0;
        } else {
            spent = r;
            state->f_Time = t;
            r = 0;
        }
        g_context.f_TimeSpent = spent;
        // Progress in time resets both guards. They count only consecutive steps that spent
        // nothing.
        if (spent != 0.0f) {
            jumps = 0;
            idle = 0;
        } else if (++idle > idle_limit) {
            return finish(0);
        }

        // Read before the event is performed, since the bit is set further down. It marks the
        // first step on the event.
        const bool started = state->uw_Flags & EVE_C_State_Started;
        OBJ_tdst_GameObject* played = g_context.pst_GO;
        // The reference is captured once, on the first step into the key and before the key is
        // performed, so the key's values apply relative to where the object stood. Backward play
        // does not capture, which keeps the existing reference.
        if ((e->uw_Flags & EVE_C_EventFlag_ReferenceKey) && !started && g_context.pst_Data &&
            !(g_context.pst_Data->uw_Flags & EVE_C_Data_NoReference) && frame >= 0 && EVE_gb_CaptureReferenceMatrix &&
            played) {
            MATH_tdst_Matrix* current = CurrentMatrix(played);
            MATH_tdst_Matrix* reference = ReferenceOf(played);
            if (!reference) {
                EVE_StoreReferenceMatrix(played, current);
            } else if (reference != current) {
                *reference = *current;
            }
            // Fetched again because storing the matrix may have just created it.
            g_context.pst_ReferenceMatrix = ReferenceOf(played);
        }

        const bool one_shot = e->uw_Flags & EVE_C_EventFlag_OneShot;
        // A one-shot event is performed on its first step only; later frames inside it just pass
        // time.
        bool perform = !(one_shot && (started || EVE_gb_NonDominant));
        // Bone 37, for example, is bit 5 of word 1. The limit of 64 also keeps tracks without a
        // bone, whose number is 0xFFFF, out of the lookup.
        if (track->uw_Gizmo < 64 && EVE_gpst_BoneMask &&
            (EVE_gpst_BoneMask[track->uw_Gizmo >> 5] & (1u << (track->uw_Gizmo & 31)))) {
            perform = false;
        }
        const uint16_t type = TypeOf(e);
        if (perform) {
            switch (type) {
                // The top four flag bits hold the label. The unspent time is kept, so play goes on
                // from the label within the same frame. More jumps in a row than the track has
                // events means a loop that spends no time. With no matching label the event just
                // passes.
                case EVE_C_EventType_GoTo: {
                    const int to = EVE_TrackFindLabel(track, e->uw_Flags & 0xF000, nullptr);
                    if (to >= 0) {
                        if (++jumps > track->uw_NumEvents) return finish(0);
                        state->uw_Index = static_cast<uint16_t>(to);
                        state->f_Time = 0;
                        state->uw_Flags &= ~EVE_C_State_Started;
                        continue;
                    }
                    break;
                }
                case EVE_C_EventType_Nodes:
                    // Scripts are not run while rewinding.
                    if (!EventTrackPlayerManager::IsRewinding()) {
                        if (e->uw_Flags & EVE_C_EventFlag_WaitFalse) WaitFlagFatal(true);
                        if (e->uw_Flags & EVE_C_EventFlag_WaitTrue) WaitFlagFatal(false);
                        EVE_RunScriptEvent(e);
                    }
                    break;
                case EVE_C_EventType_Keys:
                    // A key that the frame runs straight through would be overwritten by the next
                    // one, so only the key where the time ends is applied. The last event is
                    // applied in any case, because play may stop or wrap there with time left.
                    if (r == 0 || state->uw_Index == last) EVE_PlayKeyEvent(e);
                    break;
                case EVE_C_EventType_TrackStates:
                    if (EVE_gb_TrackStateEvents) EVE_EventRestoreTrackStates(e);
                    break;
                // Unlike a plain go-to, this moves the tracks of the whole list to the label's
                // start time. This track's own state has changed as well, so the function returns
                // at once and lets the list pass start over.
                case EVE_C_EventType_GoToSeek: {
                    float start = 0;
                    if (EVE_TrackFindLabel(track, e->uw_Flags & 0xF000, &start) >= 0) {
                        EVE_TrackListSeek(start);
                        g_context.b_RestartPass = 1;
                        return finish(0);
                    }
                    break;
                }
                case EVE_C_EventType_Recorded:
                    EVE_PlaySpecialEvent(e, state);
                    break;
                default:
                    break;
            }
        }
        // A recorded event of kind 4 is not marked here, so its Started bit remains under the
        // control of its own performer.
        if (!(type == EVE_C_EventType_Recorded && EVE_EventTypeGet(track, e) == 4)) {
            state->uw_Flags |= EVE_C_State_Started;
        }
        // A rewind that comes to rest on a one-shot event unmarks it, so the event fires again
        // when play goes forward from there.
        if (EventTrackPlayerManager::IsRewinding() && one_shot && std::fabs(r) < kTiny) {
            state->uw_Flags &= ~EVE_C_State_Started;
        }
        // Either the frame is used up, or it was zero from the start, in which case the current
        // event was performed without moving.
        if (r == 0 || frame == 0) return finish(0);

        // Wrap reports are for the key tracks of an owner with animation data.
        auto wraps = [&](const EVE_Event* left) {
            return report_wrap && played && played == owner && (owner->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) &&
                   left && TypeOf(left) == EVE_C_EventType_Keys;
        };
        // Going backward enters the previous event at its end. At event 0 a looping track
        // continues from the end of its last event, and another one stops at its start.
        if (frame < 0) {
            if (state->uw_Index > 0) {
                state->uw_Flags &= ~EVE_C_State_Started;
                state->uw_Index -= 1;
                const EVE_Event* previous = EventAt(track, state, state->uw_Index);
                state->f_Time = previous ? Seconds(previous) : 0.0f;
                continue;
            }
            if (!loop) return finish(0);
            state->uw_Flags &= ~EVE_C_State_Started;
            state->uw_Index = static_cast<uint16_t>(last);
            const EVE_Event* end = EventAt(track, state, last);
            state->f_Time = end ? Seconds(end) : 0.0f;
            if (wraps(end)) return finish(1);
            continue;
        }
        if (state->uw_Index >= last) {
            // Tested before the loop flag, so a track with both flags stops. The position stays at
            // the end of the last event.
            if (track->uw_Flags & EVE_C_Track_StopAtEnd) {
                state->f_Time = d;
                state->uw_Flags &= ~EVE_C_State_Running;
                return finish(0);
            }
            if (loop) {
                state->uw_Flags &= ~EVE_C_State_Started;
                state->uw_Index = 0;
                state->f_Time = 0;
            }
            // The position goes back to the end of the last event so that the caller sees the
            // final pose, and the unspent time is returned instead of being played. A looping
            // track already has Started cleared here. A non-looping one reports as well.
            if (wraps(e)) {
                state->f_Time = d;
                state->uw_Index = static_cast<uint16_t>(last);
                return finish(1);
            }
            if (!loop) {
                // Neither loop nor stop: held at the end of the last event.
                state->f_Time = d;
                return finish(0);
            }
            continue;
        }
        // Started belongs to the event being left. If it stayed set, one-shot events and reference
        // captures in the next event would be skipped.
        state->uw_Flags &= ~EVE_C_State_Started;
        state->uw_Index += 1;
        state->f_Time = 0;
    }
}

// ================================================================== performers
void EVE_RunScriptEvent(EVE_Event* event) {
    EVE_Track* track = g_context.pst_CurrentTrack;
    if (!event || !track) return;
    if (EVE_gb_ScriptTracksOnly && !(track->uw_Flags & EVE_C_Track_ScriptAlways)) return;
    uint16_t size = 0;
    const uint8_t* block = EVE_EventBlock(track, event, &size);
    // The nodes begin 4 bytes into the block, so it must hold those bytes and at least one node.
    // An odd data word is an inline descriptor and has no block to run.
    if (!block || (event->ul_Data & 1) || size < 4 + sizeof(AI_Node)) return;

    OBJ_tdst_GameObject* o = g_context.pst_GO;
    if (track->uw_Gizmo != kNoBone) o = o ? ANI_GetBoneObject(o, track->uw_Gizmo) : nullptr;
    if (!o) return;

    // The interpreter works through globals, and an event may be played while another script is
    // running. All of them are put back after the walk so that the outer script resumes unchanged.
    AI_Function* const saved_function = AI_gpst_CurrentFunction;
    AI_Instance* const saved_current = AI_gpst_CurrentInstance;
    AI_Instance* const saved_target = AI_gpst_TargetInstance;
    OBJ_tdst_GameObject* const saved_object = AI_gpst_CurrentGameObject;
    OBJ_tdst_GameObject* const saved_target_object = AI_gpst_TargetGameObject;
    uintptr_t* const saved_holder = AI_gpul_CurrentNodeHolder;
    const uint32_t saved_top = AI_gul_StackTop;
    const int32_t saved_level = AI_gi_StackLevel;

    // The walk gets a stack region of its own above whatever the caller had.
    AI_gul_StackTop += 128 * AI_C_SlotSize;
    // The level counts slots while the stack top moves by slot size, so both must advance by the
    // same 128 slots.
    AI_gi_StackLevel += 128;
    AI_gpst_CurrentFunction = nullptr;
    AI_gpst_CurrentInstance = nullptr;
    AI_gpst_TargetInstance = nullptr;
    // The nodes run without a function or instance, with the event's object as both current object
    // and target.
    AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject = o;
    AI_RunNodeList(reinterpret_cast<AI_Node*>(const_cast<uint8_t*>(block) + 4));

    AI_gpst_CurrentFunction = saved_function;
    AI_gpst_CurrentInstance = saved_current;
    AI_gpst_TargetInstance = saved_target;
    AI_gpst_CurrentGameObject = saved_object;
    AI_gpst_TargetGameObject = saved_target_object;
    AI_gpul_CurrentNodeHolder = saved_holder;
    AI_gul_StackTop = saved_top;
    AI_gi_StackLevel = saved_level;
}

// Applies the current key at the state's time: finds the matrix to write, looks up the key to
// interpolate toward, computes position and then rotation, and carries both through the reference
// matrix where one applies. A bone key may finish by solving a two-bone chain. Parts the key does
// not hold are left untouched in the matrix.
void EVE_PlayKeyEvent(EVE_Event* event) {
    EVE_Track* track = g_context.pst_CurrentTrack;
    EVE_TrackState* state = g_context.pst_CurrentState;
    OBJ_tdst_GameObject* o = g_context.pst_GO;
    if (!event || !track || !state || !o) return;
    const uint16_t w = EVE_EventTypeGet(track, event);
    if (w == 0xFFFF) return;

    // The target: the played object or one of its bones.
    const bool is_bone = track->uw_Gizmo != kNoBone;
    OBJ_tdst_GameObject* target = is_bone ? ANI_GetBoneObject(o, track->uw_Gizmo) : o;
    if (!target) return;
    if (is_bone && !ENG_gb_EventTracksRunning && (target->ul_StatusFlags & kBoneStatus)) return;
    OBJ_tdst_HierarchyLink* link = is_bone ? OBJ_pst_GetLink(target) : nullptr;
    const bool local = EVE_gb_BoneHierarchy && link && link->pst_Father;
    MATH_tdst_Matrix* m = local ? &link->st_LocalMatrix : OBJ_GetGlobalMatrixRef(target);
    // Keys flagged Bones are relative to the played object, and other bone keys to the bone's
    // initial father. The father is switched before any value is written, and the next line
    // depends on the result.
    if (local) SetFather(target, (w & EVE_C_Key_Bones) ? o : link->pst_FatherInit);
    const bool under_played = local && link->pst_Father == o;

    // The next key.
    const uint32_t last = track->uw_NumEvents - 1u;
    const ptrdiff_t index = state->uw_Index;
    const EVE_Event* next = event;
    // The last key of a looping track blends toward event 0. Without a loop there is no next key
    // and the value is held.
    if (index < static_cast<ptrdiff_t>(last)) {
        next = EventAt(track, state, static_cast<uint32_t>(index + 1));
    } else if (track->uw_Flags & EVE_C_Track_Loop) {
        next = EventAt(track, state, 0);
    }
    // A next event that is no key has nothing to interpolate toward.
    uint16_t n = 0;
    if (next && next != event && TypeOf(next) == EVE_C_EventType_Keys) n = EVE_EventTypeGet(track, next);
    // 0xFFFF is the failure value. Left as it is, its set bits would claim that the next event has
    // every kind of data.
    if (n == 0xFFFF) n = 0;

    const float d = Seconds(event);
    float e = state->f_Time;
    // The curve replaces the elapsed time for interpolation only; the state's own time is
    // unchanged.
    if (w & EVE_C_Key_TimeCurve) e = EVE_EventTimeWarp(track, event, e);
    const bool cut = event->uw_Flags & EVE_C_EventFlag_Cut;
    const bool mirrored = event->uw_Flags & EVE_C_EventFlag_Mirrored;
    const bool captures_only = EVE_gb_CaptureOnly && target == o;

    // The product that carries a bone under the played object into the
    // reference frame.
    MATH_tdst_Matrix* reference = ReferenceOf(o);
    MATH_tdst_Matrix product;
    // The key is relative to the captured reference, but the bone's matrix is relative to the
    // played object where it is now. The reference leads out of the one frame and the inverse
    // leads into the other. If the object has not moved since the capture, the product is the
    // identity and the key applies as stored.
    if (under_played && reference) {
        MATH_tdst_Matrix inverse;
        MATH_InvertMatrix(&inverse, CurrentMatrix(o));
        MATH_MulMatrixMatrix(&product, reference, &inverse);
    }
    const bool referenced = target == o && reference && ReferenceTrackFor(o);

    if (const float* v = (w & EVE_C_Key_Vectors) ? EVE_EventDataGet(track, event) : nullptr) {
        MATH_tdst_Vector p = Vector(v, mirrored);
        // Blending needs a next key with a position, even if this event brings its own end value.
        // The length test also keeps the division by d below from dividing by zero, and a cut
        // holds the start value.
        if ((n & EVE_C_Key_Vectors) && event->uw_NumFrames && !cut) {
            const float* end = nullptr;
            bool end_mirrored = mirrored;
            // An end value stored in this event is mirrored by this event's flag, and a value from
            // the next key by that key's flag.
            if (w & EVE_C_Key_EndValue) {
                end = reinterpret_cast<const float*>(EVE_EventEndValueGet(track, event));
            } else {
                end = EVE_EventDataGet(track, next);
                end_mirrored = next->uw_Flags & EVE_C_EventFlag_Mirrored;
            }
            if (end) {
                const MATH_tdst_Vector p1 = Vector(end, end_mirrored);
                // At or past the end the end point is taken as it is, without rounding from the
                // weights.
                if (e >= d) {
                    p = p1;
                } else {
                    const float t = e / d, u = 1.0f - t;
                    // The number of stored vectors selects the curve: one is a straight line, two
                    // a quadratic with one control point, and more a cubic with two. At 0.125 s
                    // into 0.5 s, t is 0.25, so the line mixes three quarters of the start with a
                    // quarter of the end. At t = 0.5 the cubic weights are 0.125, 0.375, 0.375 and
                    // 0.125.
                    const uint32_t count = w & EVE_C_Key_Vectors;
                    MATH_tdst_Vector r{};
                    if (count == 1) {
                        r = {u * p.x + t * p1.x, u * p.y + t * p1.y, u * p.z + t * p1.z};
                    } else if (count == 2) {
                        const MATH_tdst_Vector c1 = Vector(v + 3, mirrored);
                        const float a = u * u, b = 2 * u * t, c = t * t;
                        r = {a * p.x + b * c1.x + c * p1.x, a * p.y + b * c1.y + c * p1.y,
                             a * p.z + b * c1.z + c * p1.z};
                    } else {
                        const MATH_tdst_Vector c1 = Vector(v + 3, mirrored), c2 = Vector(v + 6, mirrored);
                        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, f = t * t * t;
                        r = {a * p.x + b * c1.x + c * c2.x + f * p1.x, a * p.y + b * c1.y + c * c2.y + f * p1.y,
                             a * p.z + b * c1.z + c * c2.z + f * p1.z};
                    }
                    p = r;
                }
            }
        }
        if (under_played && reference) {
            MATH_TransformVertex(&p, &product, &p);
        } else if (target == o) {
            // Captured before the reference is applied, so the receiver gets the position in the
            // key's own frame.
            if (EVE_gpst_CapturePosition) *EVE_gpst_CapturePosition = p;
            if (referenced) MATH_TransformVertex(&p, reference, &p);
        }
        if (!captures_only) {
            m->T = p;
            m->ul_Type |= MATH_Ci_TypeTranslation;
            // ApplyZoneTranslation expects the position in the same frame as the matrix just
            // written, so it follows the reference transform.
            if (cut && target == o) ApplyZoneTranslation(o, p);
        }
    }

    if (w & (EVE_C_Key_Matrix | EVE_C_Key_Rotation)) {
        const uint8_t* own_matrix = (w & EVE_C_Key_Matrix) ? EVE_EventMatrixGet(track, event) : nullptr;
        // A key that announces a matrix but yields none leaves the rotation untouched.
        if (!(w & EVE_C_Key_Matrix) || own_matrix) {
            // The end rotation: the event's own end value, or the next key's.
            const EVE_Event* end_event = nullptr;
            const uint8_t* end_matrix = nullptr;
            MATH_tdst_Quaternion q1{};
            bool has_end = false;
            if (w & EVE_C_Key_EndValue) {
                const uint8_t* end = EVE_EventEndValueGet(track, event);
                if (end && (w & EVE_C_Key_Matrix)) {
                    MATH_tdst_Matrix em;
                    std::memcpy(&em, end, sizeof em);
                    MATH_MatrixToQuaternion(&q1, &em);
                    // If the key also holds vectors, its end value is the position read above. It
                    // then offers no end rotation, and the key holds its own.
                    has_end = true;
                } else if (end && !(w & EVE_C_Key_Vectors)) {
                    // Stored like the primary rotation, after it.
                    if (w & EVE_C_Key_Rot16) {
                        // Each component is a signed 16-bit fraction of 32767, so 32767 reads as
                        // 1.0 and 16384 as about 0.5.
                        int16_t s[4];
                        std::memcpy(s, end, 8);
                        q1 = {s[0] / 32767.0f, s[1] / 32767.0f, s[2] / 32767.0f, s[3] / 32767.0f};
                    } else {
                        std::memcpy(&q1, end, 16);
                    }
                    has_end = true;
                }
                // Needed only for an end value read here. A rotation taken from the next key is
                // mirrored inside Quaternion.
                if (has_end && mirrored) {
                    q1.y = -q1.y;
                    q1.z = -q1.z;
                }
            } else if (n & (EVE_C_Key_Matrix | EVE_C_Key_Rotation)) {
                end_event = next;
                end_matrix = (n & EVE_C_Key_Matrix) ? EVE_EventMatrixGet(track, next) : nullptr;
                if (!(n & EVE_C_Key_Matrix) || end_matrix) {
                    Quaternion(&q1, track, next, end_matrix);
                    has_end = true;
                }
            }
            MATH_tdst_Matrix rotation;
            MATH_SetIdentityMatrix(&rotation);
            MATH_tdst_Quaternion result{};
            // The same conditions as for positions: something to blend toward, a nonzero length to
            // divide by, and no cut.
            const bool usable = has_end && event->uw_NumFrames && !cut;
            if (usable && e < d) {
                MATH_tdst_Quaternion q0;
                Quaternion(&q0, track, event, own_matrix);
                MATH_QuaternionInterpolate(&result, e / d, &q0, &q1, 1);
                MATH_QuaternionToMatrix(&rotation, &result);
            } else if (usable) {
                result = q1;
                // An unmirrored end matrix is copied whole rather than rebuilt from its
                // quaternion, which would lose whatever a quaternion cannot hold. A mirrored one
                // has to be rebuilt, because the mirroring was done on the quaternion.
                if (end_event && end_matrix && !(end_event->uw_Flags & EVE_C_EventFlag_Mirrored)) {
                    std::memcpy(&rotation, end_matrix, sizeof rotation);
                } else {
                    MATH_QuaternionToMatrix(&rotation, &result);
                }
            } else if (own_matrix && !mirrored) {
                std::memcpy(&rotation, own_matrix, sizeof rotation);
                MATH_MatrixToQuaternion(&result, &rotation);
            } else {
                Quaternion(&result, track, event, own_matrix);
                MATH_QuaternionToMatrix(&rotation, &result);
            }
            // Like the position, the rotation is captured before the reference turns it.
            if (EVE_gpst_CaptureRotation) *EVE_gpst_CaptureRotation = result;
            if (under_played && reference) {
                // The rotation goes through the same frame change as the position, so the two stay
                // consistent.
                MATH_Mul33MatrixMatrix(&rotation, &rotation, &product, 1);
            } else if (referenced) {
                MATH_Mul33MatrixMatrix(&rotation, &rotation, reference, 1);
            }
            if (!captures_only) {
                MATH_CopyRotation(m, &rotation);
                m->ul_Type |= MATH_Ci_TypeRotation;
            }
        }
    }

    // A bone key with a position places its two-bone chain.
    if (is_bone && (w & EVE_C_Key_Bones) && (w & EVE_C_Key_Vectors) && link && link->pst_Father) {
        // The chain is the bone, its initial father and that one's initial father. The initial
        // links are used because a Bones key has hung the bone directly under the played object.
        OBJ_tdst_GameObject* f = link->pst_FatherInit;
        OBJ_tdst_HierarchyLink* flink = f ? OBJ_pst_GetLink(f) : nullptr;
        OBJ_tdst_GameObject* g = flink ? flink->pst_FatherInit : nullptr;
        if (f && flink && flink->pst_Father && g) {
            MATH_tdst_Matrix gm = ChainGlobal(g), fm = ChainGlobal(f), bm = ChainGlobal(target);
            const float f_length = MATH_fNormVector(&CurrentMatrix(f)->T);
            const float b_length = MATH_fNormVector(&m->T);
            ANI_TwoBoneSolve(&gm, &fm, &bm, f_length, b_length);
            // The solver's global matrices are turned back into local ones from the top of the
            // chain down. The target comes last because its father's global matrix is computed
            // through links that may have just changed.
            if (OBJ_tdst_GameObject* gf = FatherOf(g)) LocalFrom(g, gm, ChainGlobal(gf));
            LocalFrom(f, fm, gm);
            LocalFrom(target, bm, ChainGlobal(link->pst_Father));
        }
    }
}

// Sets the object's reference matrix, first adding the room for it if the object has none. That
// can move the object's data, so matrix pointers taken before the call should be fetched again.
void EVE_StoreReferenceMatrix(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m) {
    const MATH_tdst_Matrix copy = *m;  // the source may move when the block grows
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix)) {
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_ExtraMatrix, 0xFFFFFFFFu);
    }
    *OBJ_GetSecondMatrix(o) = copy;
}

// ================================================================== controls
void EVE_TrackReset(EVE_TrackList* list, uint32_t n) {
    if (!list || !list->p_States || n >= list->ul_NbStates) return;
    EVE_TrackState& s = list->p_States[n];
    s.uw_Flags &= ~(EVE_C_State_Running | EVE_C_State_Paused | EVE_C_State_Started);
    s.f_Time = 0;
    s.uw_Index = 0;
    const EVE_TrackData* data = list->pst_SharedData;
    if (data && data->pst_AllTracks && n < data->uw_NumTracks &&
        (data->pst_AllTracks[n].uw_Flags & EVE_C_Track_RunningInit)) {
        s.uw_Flags |= EVE_C_State_Running;
    }
}

void EVE_TrackListResetAll(EVE_TrackList* list) {
    if (!list || !list->p_States) return;
    for (uint32_t i = 0; i < list->ul_NbStates; ++i) EVE_TrackReset(list, i);
}

// Switching on rewinds a stopped track but leaves a running one alone, even if it is paused, so
// repeated calls do not restart it. Switching off keeps the position until the next start.
void EVE_TrackSetRunning(EVE_TrackState* state, int on) {
    if (!state) return;
    if (!on) {
        state->uw_Flags &= ~EVE_C_State_Running;
        return;
    }
    if (state->uw_Flags & EVE_C_State_Running) return;
    state->f_Time = 0;
    state->uw_Index = 0;
    state->uw_Flags &= ~(EVE_C_State_Paused | EVE_C_State_Started);
    state->uw_Flags |= EVE_C_State_Running;
}

void EVE_TrackListSetRunning(EVE_TrackList* list, int on) {
    if (!list || !list->p_States) return;
    for (uint32_t i = 0; i < list->ul_NbStates; ++i) EVE_TrackSetRunning(&list->p_States[i], on);
}

// Flag 2 is the pause bit. Position and Running stay as they are, so clearing it resumes from the
// same point.
void EVE_TrackSetFlag2(EVE_TrackState* state, int on) {
    if (!state) return;
    if (on) {
        state->uw_Flags |= EVE_C_State_Paused;
    } else {
        state->uw_Flags &= ~EVE_C_State_Paused;
    }
}

void EVE_TrackListSetFlag2(EVE_TrackList* list, int on) {
    if (!list || !list->p_States) return;
    for (uint32_t i = 0; i < list->ul_NbStates; ++i) EVE_TrackSetFlag2(&list->p_States[i], on);
}

// Length in frames, summed in 16 bits, so it wraps at 65536: 40000 plus 30000 gives 4464.
// EVE_TrackListGetTime sums in 32 bits.
uint16_t EVE_TrackDurationGet(const EVE_TrackData* data, uint32_t n) {
    if (!data || !data->pst_AllTracks || n >= data->uw_NumTracks) return 0;
    const EVE_Track& t = data->pst_AllTracks[n];
    uint16_t sum = 0;
    for (uint32_t i = 0; t.pst_AllEvents && i < t.uw_NumEvents; ++i) sum = uint16_t(sum + t.pst_AllEvents[i].uw_NumFrames);
    return sum;
}

// Gives the position and the full length in seconds. With events of 30 and 60 frames, index 1 and
// 0.25 s inside it, the results are 0.75 and 1.5. A track without a state has time 0 but still a
// length, and an unknown track gives zero for both. Either output may be null.
void EVE_TrackListGetTime(const EVE_TrackList* list, uint32_t n, float* time, float* duration) {
    float t = 0, all = 0;
    const EVE_TrackData* data = list ? list->pst_SharedData : nullptr;
    if (data && data->pst_AllTracks && n < data->uw_NumTracks) {
        const EVE_Track& track = data->pst_AllTracks[n];
        const EVE_TrackState* s = list->p_States && n < list->ul_NbStates ? &list->p_States[n] : nullptr;
        uint32_t before = 0, total = 0;
        for (uint32_t i = 0; track.pst_AllEvents && i < track.uw_NumEvents; ++i) {
            total += track.pst_AllEvents[i].uw_NumFrames;
            if (s && i < s->uw_Index) before += track.pst_AllEvents[i].uw_NumFrames;
        }
        t = static_cast<float>(before) / 60.0f + (s ? s->f_Time : 0.0f);
        all = static_cast<float>(total) / 60.0f;
    }
    if (time) *time = t;
    if (duration) *duration = all;
}

void EVE_TrackListSetTime(EVE_TrackList* list, float t) {
    const EVE_TrackData* data = list ? list->pst_SharedData : nullptr;
    if (!data || !data->pst_AllTracks || !list->p_States) return;
    const uint32_t count = data->uw_NumTracks < list->ul_NbStates ? data->uw_NumTracks : list->ul_NbStates;
    for (uint32_t k = 0; k < count; ++k) {
        const EVE_Track& track = data->pst_AllTracks[k];
        if (!track.uw_NumEvents || !track.pst_AllEvents) continue;
        EVE_TrackState& s = list->p_States[k];
        float left = t;
        uint32_t i = 0;
        for (; i < track.uw_NumEvents; ++i) {
            // Subtracts whole events until the rest fits into one: 1.0 s over events of 30 and 60
            // frames lands 0.5 s into event 1. A time exactly on a boundary goes to the start of
            // the following event.
            const float d = Seconds(&track.pst_AllEvents[i]);
            if (d > left) break;
            left -= d;
        }
        if (i == track.uw_NumEvents) {
            s.uw_Index = static_cast<uint16_t>(track.uw_NumEvents - 1);
            s.f_Time = 0;
        } else {
            s.uw_Index = static_cast<uint16_t>(i);
            s.f_Time = left;
        }
        // Marks the event as already begun, so one-shot events and reference captures do not fire
        // when play resumes. EVE_TrackListSeek does the opposite.
        s.uw_Flags |= EVE_C_State_Started;
    }
}

// Puts the tracks at the end of their last event and leaves the state flags as they are, so a
// stopped track stays stopped.
void EVE_TrackListSetToEnd(EVE_TrackList* list) {
    const EVE_TrackData* data = list ? list->pst_SharedData : nullptr;
    if (!data || !data->pst_AllTracks || !list->p_States) return;
    const uint32_t count = data->uw_NumTracks < list->ul_NbStates ? data->uw_NumTracks : list->ul_NbStates;
    for (uint32_t k = 0; k < count; ++k) {
        const EVE_Track& track = data->pst_AllTracks[k];
        if (!track.uw_NumEvents || !track.pst_AllEvents) continue;
        EVE_TrackState& s = list->p_States[k];
        s.uw_Index = static_cast<uint16_t>(track.uw_NumEvents - 1);
        s.f_Time = Seconds(EventAt(const_cast<EVE_Track*>(&track), &s, s.uw_Index));
    }
}

// Finds the first event with the label and gives the time before it: after events of 30 and 60
// frames, *start is 1.5. The label is compared in place, as the top four flag bits. Without a
// match the result is -1 and *start is not written.
int EVE_TrackFindLabel(const EVE_Track* track, uint16_t label, float* start) {
    if (!track || !track->pst_AllEvents) return -1;
    uint32_t frames = 0;
    for (uint32_t i = 0; i < track->uw_NumEvents; ++i) {
        const EVE_Event& e = track->pst_AllEvents[i];
        const uint16_t type = TypeOf(&e);
        // Go-to events carry the label they look for in the same bits, so without this test they
        // would find themselves.
        if ((e.uw_Flags & 0xF000) == label && type != EVE_C_EventType_GoTo && type != EVE_C_EventType_GoToSeek) {
            if (start) *start = static_cast<float>(frames) / 60.0f;
            return static_cast<int>(i);
        }
        frames += e.uw_NumFrames;
    }
    return -1;
}

// Turns a track time into an event index and replaces *time with the time inside that event. For
// two events of 30 frames, 0.75 gives index 1 and 0.25. A time past the end gives the end of the
// last event, and an empty track gives -1 with *time unchanged.
int EVE_TrackSeek(const EVE_Track* track, float* time) {
    if (!track || !track->pst_AllEvents || !track->uw_NumEvents) return -1;
    const uint32_t last = track->uw_NumEvents - 1u;
    float at = 0;
    for (uint32_t i = 0; i <= last; ++i) {
        const float d = Seconds(&track->pst_AllEvents[i]);
        const float end = at + d;
        if (end >= *time) {
            // Less than a frame before an event's end counts as the start of the next: 0.49 in
            // those two events gives index 1 and time 0. The last event has no successor, so it
            // snaps to its own end.
            if (end - *time < kFrame) {
                if (i < last) {
                    *time = 0;
                    return static_cast<int>(i + 1);
                }
                *time = d;
                return static_cast<int>(i);
            }
            *time -= at;
            return static_cast<int>(i);
        }
        at = end;
    }
    *time = Seconds(&track->pst_AllEvents[last]);
    return static_cast<int>(last);
}

// Moves the tracks of the context's current list to one time, so it is meaningful only while the
// context names a list and its data. Running and Paused are unchanged.
void EVE_TrackListSeek(float time) {
    EVE_TrackData* data = g_context.pst_Data;
    EVE_TrackList* list = g_context.pst_ListTracks;
    if (!data || !data->pst_AllTracks || !list || !list->p_States) return;
    const uint32_t count = data->uw_NumTracks < list->ul_NbStates ? data->uw_NumTracks : list->ul_NbStates;
    for (uint32_t k = 0; k < count; ++k) {
        // Each track needs a fresh copy, because EVE_TrackSeek overwrites the time it is given.
        float t = time;
        const int index = EVE_TrackSeek(&data->pst_AllTracks[k], &t);
        if (index < 0) continue;
        EVE_TrackState& s = list->p_States[k];
        s.uw_Index = static_cast<uint16_t>(index);
        s.f_Time = t;
        // The event landed on counts as new, so its one-shot action or reference capture takes
        // place on the next play.
        s.uw_Flags &= ~EVE_C_State_Started;
    }
}

// ================================================================== in-memory tracks
void EVE_PreallocTrackEvent(EVE_Track* track, EVE_TrackState* state, uint16_t type, uint16_t flags,
                            OBJ_tdst_GameObject* object) {
    switch (type) {
        case EVE_C_EventType_Keys:
            EVE_AllocEventData(track, state, type, flags);
            return;
        case EVE_C_EventType_TrackStates:
            EVE_PreallocTrackStates(track, state, object);
            return;
        case EVE_C_EventType_Recorded:
            EVE_PreallocSpecialEvent(track, state, flags, object);
            return;
        case EVE_C_EventType_Nodes:
        case EVE_C_EventType_GoTo:
        case EVE_C_EventType_GoToSeek:
            ERR_AssertFailed(0, "Events\\EVEinit", __LINE__, "0", "Unsupported event type in EVE_PreallocTrackEvent",
                             nullptr, 1);
        default:
            ERR_AssertFailed(0, "Events\\EVEinit", __LINE__, "0", "Unknown Event type in EVE_PreallocTrackEvent",
                             nullptr, 1);
    }
}
