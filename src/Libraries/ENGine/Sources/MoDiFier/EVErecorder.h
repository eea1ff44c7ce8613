#pragma once
// The rewind recorder: while it records, each tracked object's player writes
// the object's state into event tracks of its own, and a ring of 26 sample
// durations keeps the recorded time (at most 9 s). A rewind steps time back,
// plays the players' tracks in reverse, then sets the engine clock back and
// takes up recording again. Main thread only.

#include <cstdint>
#include <vector>

#include "Libraries/AIinterp/Sources/Events/EVEinit.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

// Player flags, one per track kind.
enum : uint32_t {
    EVE_C_Player_Position = 0x1,
    EVE_C_Player_Rotation = 0x2,
    EVE_C_Player_Action = 0x4,
    EVE_C_Player_Graphics = 0x8,
    EVE_C_Player_ObjectRecord = 0x10,
    EVE_C_Player_FatherLink = 0x20,
    EVE_C_Player_TrackStates = 0x40,
    EVE_C_Player_ScriptOnly = 0x80,
    EVE_C_Player_Rope = 0x100,
    EVE_C_Player_Modifier29 = 0x200,
    EVE_C_Player_Shape = 0x400,
    EVE_C_Player_Secondary = 0x800,
    EVE_C_Player_Father = 0x1000,
    EVE_C_Player_Modifier31 = 0x2000,
};

struct EventTrackPlayer {
    int64_t ll_RecordedTime;
    uint64_t ull_LastSample;
    uint64_t ull_ActionStart;
    uint64_t ull_SecondaryStart;
    uint64_t ull_FatherStart;
    OBJ_tdst_GameObject* pst_Object;
    EVE_TrackList* pst_Tracks;
    uint32_t ul_Flags;
    EVE_Event* pst_LastGraphics;
    uint32_t ul_SampleNow;
    // The track of each kind (its index in the list), -1 when absent.
    int8_t ac_Track[14];
    OBJ_tdst_GameObject* pst_LastFather;

    static EventTrackPlayer* Init(EventTrackPlayer* p, OBJ_tdst_GameObject* o);
    static void Free(EventTrackPlayer* p);
    void SampleAction(float offset);
    void SampleSecondary(float offset);
    void SampleFather();
    void Sample(bool ring_sample, uint32_t ring_ms);
    void Close(uint32_t ring_ms);
    void PlayBackwards(float seconds);
    void ResumeAfterRewind();
    void Restart();
    int Track(uint32_t kind) const;
};

class EventTrackPlayerManager {
public:
    static constexpr uint32_t kRingSlots = 26;
    static constexpr uint64_t kRingPeriod = 500000;
    static constexpr int64_t kStoredCap = 9000000;
    static constexpr int64_t kRestartPoint = 8500000;
    static constexpr uint64_t kPlayerPeriod = 100000;
    static constexpr uint64_t kDurationClip = 65000000;

    static bool Create();
    static void Destroy();
    static bool Exists();
    static bool IsRecording();
    static bool IsRewinding();
    static bool IsHolding();
    static void StartRecording();
    static int StartHold();
    static void ResumeRecording();
    static void Update();
    static void StartRewind();
    static void AdvanceRewindPhase();
    static void WorldStep(WOR_tdst_World* world);
    static void StopRecording();
    static void Reset();
    static void SpendTime(int64_t microseconds);
    static void Restart();
    static void AddObject(OBJ_tdst_GameObject* o);
    static void RemoveObject(OBJ_tdst_GameObject* o);
    static void FlagObject(OBJ_tdst_GameObject* o);
    static void RecordAction(OBJ_tdst_GameObject* o);
    static void RecordSecondary(OBJ_tdst_GameObject* o);
    static void CloseSamples();
    static void RewindStep(float seconds);
    static void RewindFinish();
    static void StopRewindPlayback();
    static void ClearPlayers();
    // Seconds taken off "now" by the next action sample (an item ended inside the frame).
    static void SetTimeOffset(float seconds);
    static EventTrackPlayer* FindPlayer(const OBJ_tdst_GameObject* o);

    // The record, open to tests and the script functions.
    uint64_t ull_LastRingTime;
    uint64_t ull_HoldTime;
    uint32_t* pul_Ring;
    uint32_t ul_RingIndex;
    int64_t ll_SlotTimeLeft;
    float f_Speed;
    float f_TimeOffset;
    int64_t ll_RewindStep;
    int64_t ll_StoredTime;
    float f_TrackTimeScale;
    uint32_t ul_StoredUnit;
    uint32_t ul_SampleNow;
    uint32_t ul_Accumulate;
    uint32_t ul_State;
    uint32_t ul_SavedState;
    std::vector<EventTrackPlayer*> players;
};
extern EventTrackPlayerManager* EventTrackPlayerManager_gpst;
