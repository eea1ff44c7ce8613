// The event-track functions 15200-15216.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

// Lets scripts start, stop, pause, reset, time and query the event tracks of the target object. A
// handler pops its arguments, takes the target through TakeTarget, and reaches the track list
// through ListOf or a single track's state through StateOf. Both give null when the object has no
// such data, and most bodies pass that null straight on to the EVE functions. The running state
// and position live in the list's states, while the events themselves are read from the shared
// track data.
EVE_TrackList* ListOf(OBJ_tdst_GameObject* o) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Events) || !o->pst_Extended) return nullptr;
    return o->pst_Extended->pst_Events;
}

// The state of track n, null outside the list.
EVE_TrackState* StateOf(OBJ_tdst_GameObject* o, int32_t n) {
    EVE_TrackList* list = ListOf(o);
    // The sign is tested before the cast, since -1 as unsigned would be a huge index.
    if (!list || !list->p_States || n < 0 || static_cast<uint32_t>(n) >= list->ul_NbStates) return nullptr;
    return &list->p_States[n];
}

// Reads the target and resets it in one step, so the choice does not carry over to the next script
// call. Call it once per handler: a second call would read the reset target.
OBJ_tdst_GameObject* TakeTarget() {
    OBJ_tdst_GameObject* o = AI_gpst_TargetGameObject;
    AI_ResetTarget();
    return o;
}

}  // namespace

// ------------------------------------------------------------------ direct bodies
void EVE_TrackListRestart(OBJ_tdst_GameObject* o) { EVE_TrackListSetRunning(ListOf(o), 1); }
void EVE_TrackListStop(OBJ_tdst_GameObject* o) { EVE_TrackListSetRunning(ListOf(o), 0); }
void EVE_TrackStart(OBJ_tdst_GameObject* o, int32_t n) { EVE_TrackSetRunning(StateOf(o, n), 1); }
void EVE_TrackListRestartAll(OBJ_tdst_GameObject* o) { EVE_TrackListResetAll(ListOf(o)); }

// A track that does not exist counts as stopped and gives 1.
int32_t EVE_TrackIsStopped(OBJ_tdst_GameObject* o, int32_t n) {
    const EVE_TrackState* s = StateOf(o, n);
    return !s || !(s->uw_Flags & EVE_C_State_Running);
}

int32_t AI_EvalFunc_EVETracksEnded_C(OBJ_tdst_GameObject* o) {
    const EVE_TrackList* list = ListOf(o);
    const EVE_TrackData* data = list ? list->pst_SharedData : nullptr;
    // An object with no track data counts as ended, so a script waiting for the end does not wait
    // forever.
    if (!data || !data->pst_AllTracks || !list->p_States) return 1;
    // The tracks and their states are separate arrays with their own counts, so the loop stops at
    // the shorter one.
    for (uint32_t i = 0; i < data->uw_NumTracks && i < list->ul_NbStates; ++i) {
        // A track without events is passed over even when its running flag is set; otherwise it
        // could hold the result at 0.
        if (data->pst_AllTracks[i].uw_NumEvents && (list->p_States[i].uw_Flags & EVE_C_State_Running)) return 0;
    }
    return 1;
}

void AI_EvalFunc_EVETrackToEnd_C(OBJ_tdst_GameObject* o, int32_t n) {
    EVE_TrackState* s = StateOf(o, n);
    // A non-null state proves that ListOf found a list, so its result is used here without a test.
    const EVE_TrackData* data = s ? ListOf(o)->pst_SharedData : nullptr;
    // StateOf checked n against the number of states; the number of tracks is a separate limit.
    if (!data || !data->pst_AllTracks || n >= data->uw_NumTracks) return;
    const EVE_Track& t = data->pst_AllTracks[n];
    if (!t.uw_NumEvents || !t.pst_AllEvents) return;
    // Moves to the last event: with 5 events the index becomes 4. The running flag is left alone.
    s->uw_Index = static_cast<uint16_t>(t.uw_NumEvents - 1);
    // Frames become seconds at 60 per second, so a last event of 90 frames sets the time to 1.5.
    s->f_Time = static_cast<float>(t.pst_AllEvents[s->uw_Index].uw_NumFrames) / 60.0f;
}

float AI_EvalFunc_EVETrackTimeGet_C(OBJ_tdst_GameObject* o) {
    float time = 0;
    EVE_TrackListGetTime(ListOf(o), 0, &time, nullptr);
    return time;
}

void AI_EvalFunc_EVETracksTimeSetFromMusic_C(OBJ_tdst_GameObject* o, float offset) {
    // The music's position when it plays, else -1.
    float base = AI_ANIMusicTime();
    // Every negative position is brought to exactly -1 so that the sum below does not depend on
    // which negative value came back.
    if (base < 0) base = -1.0f;
    // A negative sum leaves the tracks untouched. With music at 10 and an offset of -2 the time
    // becomes 8; with no music an offset of 1.5 gives 0.5, and 0.5 changes nothing.
    if (base + offset >= 0) EVE_TrackListSetTime(ListOf(o), base + offset);
}

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_EVETracksStart(AI_Node* node) {
    EVE_TrackListRestart(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETracksStop(AI_Node* node) {
    EVE_TrackListStop(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETracksPause(AI_Node* node) {
    // Pausing uses its own flag call rather than the running call that stopping uses; resuming
    // makes the same call with 0.
    EVE_TrackListSetFlag2(ListOf(TakeTarget()), 1);
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETracksResume(AI_Node* node) {
    EVE_TrackListSetFlag2(ListOf(TakeTarget()), 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETrackStart(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    EVE_TrackStart(TakeTarget(), n);
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETrackStop(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    EVE_TrackSetRunning(StateOf(TakeTarget(), n), 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETrackPause(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    EVE_TrackSetFlag2(StateOf(TakeTarget(), n), 1);
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETrackResume(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    EVE_TrackSetFlag2(StateOf(TakeTarget(), n), 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETracksReset(AI_Node* node) {
    EVE_TrackListRestartAll(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETrackReset(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    OBJ_tdst_GameObject* o = TakeTarget();
    // Negative numbers are dropped before the cast to unsigned. The target has been taken by then,
    // so it is reset in either case.
    if (n >= 0) EVE_TrackReset(ListOf(o), static_cast<uint32_t>(n));
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETrackIsStopped(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    AI_PushInt(EVE_TrackIsStopped(TakeTarget(), n));
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETracksEnded(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_EVETracksEnded_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETrackToEnd(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    AI_EvalFunc_EVETrackToEnd_C(TakeTarget(), n);
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETracksTimeSet(AI_Node* node) {
    const float t = AI_TakeFloat();
    EVE_TrackListSetTime(ListOf(TakeTarget()), t);
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETrackDurationGet(AI_Node* node) {
    float duration = 0;
    // Asks for the duration alone by passing null for the time, the reverse of the time getter.
    EVE_TrackListGetTime(ListOf(TakeTarget()), 0, nullptr, &duration);
    AI_PushFloat(duration);
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETrackTimeGet(AI_Node* node) {
    AI_PushFloat(AI_EvalFunc_EVETrackTimeGet_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_EVETracksTimeSetFromMusic(AI_Node* node) {
    const float offset = AI_TakeFloat();
    AI_EvalFunc_EVETracksTimeSetFromMusic_C(TakeTarget(), offset);
    return node + 1;
}
