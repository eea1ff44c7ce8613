/*
 * Chooses which music sounds, through four slots: the current one, two previous ones and an
 * overlay. PlayState and SetStateEvent ask for a change, Switch carries it out at once or defers
 * it, and PushState shifts the old music into the previous slots. Update then finishes what had to
 * wait: it releases a pending state after the overlay, falls back when music ends, and starts a
 * deferred event once the previous slots are silent. It must therefore be called regularly, or
 * deferred music stays silent.
 */
#include "musicmanager.h"

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

namespace {

MusicManager* g_pMusic = nullptr;

constexpr uint32_t kNone = 7;
constexpr float kSwitchFade = 1.0f;

void Clear(MusicSlot& s) { s = {kNone, 0, -1}; }

int32_t Play(uint32_t event) { return RUXA_PlaySound(nullptr, 0, event, 0); }

// Event ids are compared directly while editor ids are in use; otherwise the handle is resolved
// and its editor id compared. Event 0 stands for no event.
bool IsSpecial(uint32_t event) {
    if (event == 0) return false;
    if (RUXA_gb_UseEditorIds) return event == MUSIC_C_SpecialEditorId;
    const SND_tdst_BinEvent* e = RUXA_ResolveEvent(event);
    return e && static_cast<uint32_t>(SND_fn_lGetEventEditorId(e)) == MUSIC_C_SpecialEditorId;
}

// An overlay of this kind makes SetStateEvent raise ul_BlockingFlag, which holds back state
// changes until the overlay has ended or is stopped.
bool IsStopNGo(uint32_t event) {
    const SND_tdst_BinEvent* e = RUXA_ResolveEvent(event);
    if (!e) return false;
    SND_tdst_EventInfo info{};
    info.ulRequest = 1;
    SND_fn_vGetEventInfo(e, &info);
    return info.ulKind == 5;
}

// Plays the state's event now, or, deferred, fades the current music out and
// makes the state current without sound until the fade has ended.
int32_t Switch(MusicManager* m, uint32_t state, uint32_t event, bool deferred) {
    if (deferred) {
        // The fading handle moves to st_Previous1 through PushState, where Update watches it. The
        // new state is current at once, with instance -1 until then.
        RUXA_StopSound(m->st_Current.l_Instance, kSwitchFade);
        m->ul_RestartFlag = 1;
        MusicManager::PushState(state, event, -1);
        return -1;
    }
    int32_t h = Play(event);
    // A play that gave no handle leaves the slots as they were, so the old music stays current.
    if (h != -1) MusicManager::PushState(state, event, h);
    return h;
}

bool Holds3To5(uint32_t s) { return s >= 3 && s <= 5; }

}  // namespace

MusicManager* MusicManager::Create() {
    if (!g_pMusic) g_pMusic = static_cast<MusicManager*>(GetMainGameAllocator()->Malloc(sizeof(MusicManager)));
    // Unlike the voice manager's Create, a repeated call resets everything, the handles of
    // sounding music included.
    if (g_pMusic) Init();
    return g_pMusic;
}

MusicManager* MusicManager::Get() { return g_pMusic; }

void MusicManager::Destroy() {
    if (g_pMusic) FreeToOwner(g_pMusic);
    g_pMusic = nullptr;
}

void MusicManager::Init() {
    MusicManager* m = g_pMusic;
    if (!m) return;
    // Malloc gives no cleared memory, so each field has to be set here.
    m->ul_VoiceFlag = m->ul_RestartFlag = m->ul_BlockingFlag = 0;
    Clear(m->st_Current);
    Clear(m->st_Previous1);
    Clear(m->st_Previous2);
    Clear(m->st_Overlay);
    m->ul_Pending = kNone;
    for (uint32_t& e : m->aul_StateEvents) e = 0;
}

bool MusicManager::IsSlotPlaying(const MusicSlot& slot) {
    // State 7 counts as not playing whatever its handle says, which is the case for what
    // PlayOverlay puts into st_Previous1.
    return slot.ul_State < kNone && slot.l_Instance != -1 && RUXA_IsSoundPlaying(slot.l_Instance);
}

void MusicManager::SetVoiceFlag(uint32_t on) {
    if (g_pMusic) g_pMusic->ul_VoiceFlag = on;
}

int32_t MusicManager::CountPlaying() {
    MusicManager* m = g_pMusic;
    if (!m) return 0;
    int32_t n = 0;
    for (const MusicSlot* s : {&m->st_Overlay, &m->st_Current, &m->st_Previous1, &m->st_Previous2})
        n += IsSlotPlaying(*s) ? 1 : 0;
    return n;
}

// Tests the handles directly instead of through IsSlotPlaying, so a sound from PlayOverlay that
// still has its handle is stopped as well. The stop has no fade.
void MusicManager::StopPrevious() {
    MusicManager* m = g_pMusic;
    if (!m) return;
    for (MusicSlot* s : {&m->st_Previous1, &m->st_Previous2})
        if (s->l_Instance != -1 && RUXA_IsSoundPlaying(s->l_Instance)) RUXA_StopSound(s->l_Instance, 0.0f);
}

void MusicManager::PushState(uint32_t state, uint32_t event, int32_t instance) {
    MusicManager* m = g_pMusic;
    if (!m) return;
    // The older slot must be filled first, before st_Previous1 is overwritten.
    m->st_Previous2 = m->st_Previous1;
    uint32_t old = m->st_Current.ul_State;
    // The old event is read from aul_StateEvents, not from the slot, so callers that change a
    // state's event must do so after the push.
    m->st_Previous1 = {old, old < kNone ? m->aul_StateEvents[old] : 0, m->st_Current.l_Instance};
    m->st_Current = {state, event, instance};
}

// Returns the handle only for a switch made at once. -1 covers a refusal, a state kept in
// ul_Pending and a deferred switch alike.
int32_t MusicManager::PlayState(uint32_t s) {
    MusicManager* m = g_pMusic;
    if (!m || s >= kNone) return -1;
    if (m->ul_BlockingFlag) {
        m->ul_Pending = s;
        return -1;
    }
    bool overlay = IsSlotPlaying(m->st_Overlay);
    if (overlay && Holds3To5(s)) {
        m->ul_Pending = s;
        return -1;
    }
    if (IsSpecial(m->st_Current.ul_Event) && Holds3To5(s)) return -1;
    bool current = IsSlotPlaying(m->st_Current);
    // States 4 and 5 are not cut short by a return to state 0; Update handles the end of their
    // music.
    if (s == 0 && (m->st_Current.ul_State == 4 || m->st_Current.ul_State == 5) && current) return -1;
    uint32_t e = m->aul_StateEvents[s];
    if (e == 0) return -1;
    if (e == m->st_Current.ul_Event && current) return -1;
    StopPrevious();
    // Three cases wait for a fade: an overlay is sounding, state 0 follows the sounding music of
    // state 3, or a voice line is on and the music would change under it. States 4 and 5 do not
    // wait for the voice.
    bool deferred = overlay || (s == 0 && m->st_Current.ul_State == 3 && current) ||
                    (m->ul_VoiceFlag && s != 4 && s != 5 && current);
    return Switch(m, s, e, deferred);
}

int32_t MusicManager::SetStateEvent(uint32_t s, uint32_t e) {
    MusicManager* m = g_pMusic;
    if (!m || s >= kNone) return -1;
    // State 6 is the overlay: its event plays at once and is not stored in aul_StateEvents. A
    // second one is refused while the first sounds.
    if (s == 6) {
        if (IsSlotPlaying(m->st_Overlay)) return -1;
        StopPrevious();
        m->st_Overlay = {6, e, Play(e)};
        if (IsStopNGo(e)) m->ul_BlockingFlag = 1;
        return m->st_Overlay.l_Instance;
    }
    int32_t h = -1;
    const MusicSlot& cur = m->st_Current;
    // Only state 0 can change the music from here, when no state is current, when its own event
    // changes, or when the special event arrives. For other states the event is just stored for
    // later.
    if (!m->ul_BlockingFlag && s == 0 &&
        (cur.ul_State == kNone || (cur.ul_State == 0 && e != m->aul_StateEvents[0]) ||
         (IsSpecial(e) && e != cur.ul_Event))) {
        StopPrevious();
        if (EventTrackPlayerManager::IsRewinding()) {
            // During a rewind the state becomes current without sound; EnsureStatePlaying can
            // start it afterwards.
            PushState(0, e, -1);
        } else {
            bool deferred = IsSlotPlaying(cur) && (m->ul_VoiceFlag == 1 || IsSlotPlaying(m->st_Overlay));
            h = Switch(m, 0, e, deferred);
        }
    }
    // Stored last, because PushState above still needs the old event of state 0.
    m->aul_StateEvents[s] = e;
    return h;
}

void MusicManager::StopState(uint32_t s) {
    MusicManager* m = g_pMusic;
    if (!m) return;
    if (s == 6) {
        if (m->st_Overlay.ul_State >= kNone || m->st_Overlay.l_Instance == -1) return;
        if (IsSlotPlaying(m->st_Overlay)) {
            RUXA_StopSound(m->st_Overlay.l_Instance, kSwitchFade);
            // The block is lifted as the fade begins; the slot itself is cleared by Update once
            // the sound has ended.
            m->ul_BlockingFlag = 0;
        }
        return;
    }
    if (s == m->st_Current.ul_State && s < kNone && IsSlotPlaying(m->st_Current))
        RUXA_StopSound(m->st_Current.l_Instance, kSwitchFade);
}

// Does not use st_Overlay: the sound goes into st_Previous1 with state 7, so it neither counts in
// CountPlaying nor holds back a deferred start.
int32_t MusicManager::PlayOverlay(uint32_t e) {
    MusicManager* m = g_pMusic;
    if (!m) return -1;
    StopPrevious();
    m->st_Previous2 = m->st_Previous1;
    m->st_Previous1 = {kNone, 0, Play(e)};
    return m->st_Previous1.l_Instance;
}

// Catches up when the event of the current state was changed without a switch. The sound interface
// calls it after music is resumed.
void MusicManager::ApplyStateEvent() {
    MusicManager* m = g_pMusic;
    if (!m || m->st_Current.ul_State >= kNone) return;
    uint32_t s = m->st_Current.ul_State, e = m->aul_StateEvents[s];
    if (m->st_Current.ul_Event == e) return;
    StopPrevious();
    int32_t h = Play(e);
    if (h != -1) PushState(s, e, h);
}

void MusicManager::EnsureStatePlaying() {
    MusicManager* m = g_pMusic;
    if (!m || m->st_Current.ul_State != 0) return;
    int32_t h = m->st_Current.l_Instance;
    if (h != -1 && RUXA_IsSoundPlaying(h)) return;
    // The last argument forces the play, so it passes even when RUXA_gb_PlayGate is 0.
    m->st_Current.l_Instance = RUXA_PlaySound(nullptr, 0, m->st_Current.ul_Event, 1);
}

void MusicManager::Update() {
    MusicManager* m = g_pMusic;
    if (!m) return;
    MusicSlot& cur = m->st_Current;
    // 1. An overlay that has ended releases the state asked for meanwhile.
    if (m->st_Overlay.ul_Event != 0 && !IsSlotPlaying(m->st_Overlay)) {
        Clear(m->st_Overlay);
        m->ul_BlockingFlag = 0;
        uint32_t p = m->ul_Pending;
        // Only states 3 to 5 are taken up from ul_Pending. Otherwise state 0 is started again if
        // states 0 or 3 have fallen silent under the overlay.
        if (Holds3To5(p)) {
            uint32_t e = m->aul_StateEvents[p];
            if (!IsSpecial(cur.ul_Event) && e != 0 && (e != cur.ul_Event || !IsSlotPlaying(cur))) {
                StopPrevious();
                Switch(m, p, e, p == 3 && m->ul_VoiceFlag && IsSlotPlaying(cur));
            }
        } else if ((cur.ul_State == 0 || cur.ul_State == 3) && !IsSlotPlaying(cur) && m->aul_StateEvents[0] != 0) {
            StopPrevious();
            Switch(m, 0, m->aul_StateEvents[0], false);
        }
        m->ul_Pending = kNone;
    }
    if (m->ul_BlockingFlag) return;
    // 3. The music of states 3 and 4 falls back to state 0 when it ends.
    if ((cur.ul_State == 3 || cur.ul_State == 4) && cur.l_Instance != -1 && !RUXA_IsSoundPlaying(cur.l_Instance)) {
        if (m->aul_StateEvents[0] != 0) {
            StopPrevious();
            Switch(m, 0, m->aul_StateEvents[0], IsSlotPlaying(m->st_Overlay));
        }
    }
    // 4. State 5 falls back to none.
    if (cur.ul_State == 5 && cur.l_Instance != -1 && !RUXA_IsSoundPlaying(cur.l_Instance)) Clear(cur);
    // 5. A deferred switch starts once the previous music has faded out.
    bool previous_playing = false;
    for (MusicSlot* s : {&m->st_Previous1, &m->st_Previous2}) {
        if (IsSlotPlaying(*s)) previous_playing = true;
        else s->l_Instance = -1;
    }
    // Both previous slots must be silent first. The flag is cleared after one attempt, whether or
    // not the play gives a handle.
    if (m->ul_RestartFlag && cur.ul_State < kNone && !previous_playing &&
        !(cur.l_Instance != -1 && RUXA_IsSoundPlaying(cur.l_Instance))) {
        cur.l_Instance = Play(cur.ul_Event);
        m->ul_RestartFlag = 0;
    }
}
