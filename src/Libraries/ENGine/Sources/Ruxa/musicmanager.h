#pragma once
// The game's music in states 0 to 6: each state has a music event; switching
// states plays the new event on the music family, keeps the two previous
// states' handles so they can be stopped, defers a switch while a voice line
// or an overlay plays, falls back to state 0 when the music of states 3 and 4
// ends. Main thread; every caller tests that sound is on first.

#include <cstdint>

struct MusicSlot {
    uint32_t ul_State;  // 0..6, 7 none
    uint32_t ul_Event;  // editor id or event handle, as RUXA_PlaySound takes it
    int32_t l_Instance;  // -1 none
};

struct MusicManager {
    uint32_t ul_VoiceFlag;
    uint32_t ul_RestartFlag;
    uint32_t ul_BlockingFlag;
    MusicSlot st_Current;
    MusicSlot st_Previous1;
    MusicSlot st_Previous2;
    MusicSlot st_Overlay;
    uint32_t ul_Pending;
    uint32_t aul_StateEvents[7];

    static MusicManager* Create();
    static MusicManager* Get();
    static void Destroy();
    static void Init();
    static int32_t PlayState(uint32_t state);
    static int32_t SetStateEvent(uint32_t state, uint32_t event);
    static void StopState(uint32_t state);
    static int32_t PlayOverlay(uint32_t event);
    static void ApplyStateEvent();
    static void EnsureStatePlaying();
    static int32_t CountPlaying();
    static void StopPrevious();
    static void PushState(uint32_t state, uint32_t event, int32_t instance);
    static void Update();
    static bool IsSlotPlaying(const MusicSlot& slot);
    // The voice manager's flag: a line it started has not finished.
    static void SetVoiceFlag(uint32_t on);
};

// The music event that holds states 3 to 5 back while it is current.
constexpr uint32_t MUSIC_C_SpecialEditorId = 459056;
