/*
 * Keeps a list of voice banks and a ring of voice requests, and moves both forward in Update.
 * PlayVoice turns a bank and an index into an event, QueueVoice gives it a ring slot, and Update
 * plays the request at l_Current and steps on once its sound has ended. From l_Tail to l_Write the
 * ring holds first the requests already handled, kept so that ResyncAfterRewind can go back to
 * them, then from l_Current on the waiting ones. l_Current equal to l_Write means that nothing
 * waits. All of it works on the single g_pVoices, which Create must have allocated.
 */
#include "cvoicemanager.h"

#include <cstdio>
#include <cstring>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"

namespace {

CVoiceManager* g_pVoices = nullptr;

constexpr int32_t N = VOICE_C_RingSize;
constexpr float kCutFade = 0.03f;
constexpr float kExpiry = 13.0f;

int32_t Next(int32_t i) { return (i + 1) % N; }
int32_t Prev(int32_t i) { return (i + N - 1) % N; }

// Requests kept, from tail up to write.
int32_t Used(const CVoiceManager* v) {
    if (v->l_Write == -1) return 0;
    // With tail 8 and write 1 the count is (1 - 8 + 10) % 10 = 3. A result of 0 means the write
    // position has come round to tail, so the ring is full; an empty ring was caught above by -1.
    int32_t n = (v->l_Write - v->l_Tail + N) % N;
    return n == 0 ? N : n;
}

void Empty(CVoiceManager* v) {
    v->l_Tail = 0;
    v->l_Write = -1;
    v->l_Current = -1;
}

// The start time set here counts from now. For a request that waits behind another, Update sets it
// again from f_Delay when the line before has ended.
void Fill(CVoiceManager* v, int32_t slot, OBJ_tdst_GameObject* o, uint32_t event, float delay) {
    const float now = TIM_gf_CurrentTime;
    v->ast_Requests[slot] = {o, event, -1, now + delay, delay, now};
}

void Play(CVoiceManager* v, int32_t slot) {
    VoiceRequest& r = v->ast_Requests[slot];
    // When no sound starts, for example behind a closed play gate, the instance stays -1, so
    // GetQueueState still gives 2 and Update tries again on its next call.
    r.l_Instance = RUXA_PlaySound(r.pst_Object, 1, r.ul_Event, 0);
    MusicManager::SetVoiceFlag(1);
}

// Moves the requests [from, write) one slot towards write (newest first),
// their start times now; write + 1.
void OpenSlot(CVoiceManager* v, int32_t from) {
    const float now = TIM_gf_CurrentTime;
    // The caller must ensure that `from` is not the write position and that the slot at write is
    // free. With from 2 and write 5, slot 4 goes to 5, 3 to 4 and 2 to 3; going the other way
    // would overwrite requests not yet moved.
    for (int32_t i = Prev(v->l_Write);; i = Prev(i)) {
        v->ast_Requests[Next(i)] = v->ast_Requests[i];
        v->ast_Requests[Next(i)].f_StartTime = now;
        if (i == from) break;
    }
    v->l_Write = Next(v->l_Write);
}

// Removes the request at `at`: the later ones move one slot back; write - 1.
void Drop(CVoiceManager* v, int32_t at) {
    // Dropping the last request left makes write equal to tail, which Used reads as a full ring,
    // so callers count the rest themselves and call Empty at zero.
    const int32_t last = Prev(v->l_Write);
    for (int32_t i = at; i != last; i = Next(i)) v->ast_Requests[i] = v->ast_Requests[Next(i)];
    v->l_Write = last;
}

// True when the event carries one of the two tested resource flags and at least two music slots
// are sounding; such a line is held back until fewer play.
bool Streamed(uint32_t event) { return RUXA_TestEventFlags(event) && MusicManager::CountPlaying() >= 2; }

// Gives the first entry with this id, and null also when there is no manager, which saves callers
// that test. The position is written only on a hit.
CVoiceBankEntry* FindBank(uint32_t bank, uint32_t* position = nullptr) {
    CVoiceManager* v = g_pVoices;
    if (!v) return nullptr;
    for (uint32_t i = 0; i < v->ul_BankCount; ++i)
        if (v->apst_Banks[i]->ul_BankId == bank) {
            if (position) *position = i;
            return v->apst_Banks[i];
        }
    return nullptr;
}

// Bank 42 becomes "VM_00042". The longest 32-bit id has ten digits, so 14 bytes with the end mark
// fit the callers' 16.
void BankSetName(char* out, size_t size, uint32_t bank) { std::snprintf(out, size, "VM_%05u", bank); }

void FreeBank(CVoiceBankEntry* b) {
    FreeToOwner(b->pul_Events);
    FreeToOwner(b);
}

}  // namespace

CVoiceManager* CVoiceManager::Create() {
    if (!g_pVoices) {
        g_pVoices = static_cast<CVoiceManager*>(GetMainGameAllocator()->Malloc(sizeof(CVoiceManager)));
        if (!g_pVoices) return nullptr;
        std::memset(g_pVoices, 0, sizeof(CVoiceManager));
    }
    // A second Create only empties the ring; the registered banks and the pause flag stay.
    Empty(g_pVoices);
    return g_pVoices;
}

CVoiceManager* CVoiceManager::Get() { return g_pVoices; }

void CVoiceManager::Destroy() {
    if (!g_pVoices) return;
    FreeBanks();
    FreeToOwner(g_pVoices);
    g_pVoices = nullptr;
}

// Leaves ul_BankCount as it is, with null entries below it. FindBank and Update read each entry
// below the count, so the caller must then zero the count, as Reset does, or free the manager, as
// Destroy does.
void CVoiceManager::FreeBanks() {
    CVoiceManager* v = g_pVoices;
    if (!v) return;
    for (uint32_t i = 0; i < v->ul_BankCount; ++i) {
        FreeBank(v->apst_Banks[i]);
        v->apst_Banks[i] = nullptr;
    }
}

void CVoiceManager::Reset() {
    CVoiceManager* v = g_pVoices;
    if (!v) return;
    FreeBanks();
    v->ul_BankCount = 0;
    Empty(v);
    v->ul_Paused = 0;
}

void CVoiceManager::SetPaused(uint32_t paused) {
    if (g_pVoices) g_pVoices->ul_Paused = paused;
}

uint32_t CVoiceManager::AddBank(OBJ_tdst_GameObject* owner, uint32_t bank, uint32_t count, const uint32_t* events,
                                int32_t resident) {
    CVoiceManager* v = g_pVoices;
    if (!v) return 0;
    // The full list is reported as 20, which no real count can reach, since the count stops at 19.
    // A failed allocation gives the old count back instead of a raised one.
    if (v->ul_BankCount >= VOICE_C_MaxBanks) return VOICE_C_MaxBanks + 1;
    auto* b = static_cast<CVoiceBankEntry*>(GetMainGameAllocator()->Malloc(sizeof(CVoiceBankEntry)));
    // An empty list still gets four bytes, so that a null pointer can only mean a failed
    // allocation.
    auto* list = static_cast<uint32_t*>(GetMainGameAllocator()->Malloc(count ? count * 4 : 4));
    if (!b || !list) {
        FreeToOwner(b);
        FreeToOwner(list);
        return v->ul_BankCount;
    }
    if (count) std::memcpy(list, events, size_t{count} * 4);
    *b = {owner, bank, count, list, resident ? 0u : 1u, nullptr};
    v->apst_Banks[v->ul_BankCount++] = b;
    return v->ul_BankCount;
}

void CVoiceManager::RemoveBank(uint32_t bank) {
    CVoiceManager* v = g_pVoices;
    uint32_t at = 0;
    CVoiceBankEntry* b = FindBank(bank, &at);
    if (!b) return;
    FreeBank(b);
    // The last entry fills the gap, so positions in apst_Banks are not stable across a removal.
    v->apst_Banks[at] = v->apst_Banks[v->ul_BankCount - 1];
    v->apst_Banks[--v->ul_BankCount] = nullptr;
}

void CVoiceManager::LoadBank(uint32_t bank) {
    CVoiceBankEntry* b = FindBank(bank);
    // State 3 is accepted too, so a load can be asked for while the unload still runs; the new
    // request then replaces the one being watched. Resident banks, state 0, are left alone.
    if (!b || (b->ul_State != 1 && b->ul_State != 3)) return;
    char name[16];
    BankSetName(name, sizeof name, bank);
    b->pst_Request = SND_fn_pRequestBankSetLoad(name, 0);
    b->ul_State = 2;
}

void CVoiceManager::UnloadBank(uint32_t bank) {
    CVoiceBankEntry* b = FindBank(bank);
    if (!b || b->ul_State != 4) return;
    char name[16];
    BankSetName(name, sizeof name, bank);
    b->pst_Request = SND_fn_pRequestBankSetUnload(name, 0);
    b->ul_State = 3;
}

// Asks for the unload of every other loaded bank, then for the load of the wanted one, and commits
// the requests together at the end. Banks still loading are not touched.
void CVoiceManager::SwitchBank(uint32_t bank) {
    CVoiceManager* v = g_pVoices;
    if (!v) return;
    char name[16];
    for (uint32_t i = 0; i < v->ul_BankCount; ++i) {
        CVoiceBankEntry* b = v->apst_Banks[i];
        if (b->ul_BankId == bank || b->ul_State != 4) continue;
        BankSetName(name, sizeof name, b->ul_BankId);
        b->pst_Request = SND_fn_pRequestBankSetUnload(name, 1);
        b->ul_State = 3;
    }
    CVoiceBankEntry* b = FindBank(bank);
    // Only states 1 and 3 remain here: the bank is unloaded or on its way out.
    if (b && b->ul_State != 0 && b->ul_State != 2 && b->ul_State != 4) {
        BankSetName(name, sizeof name, bank);
        b->pst_Request = SND_fn_pRequestBankSetLoad(name, 1);
        b->ul_State = 2;
    }
    SND_fn_vCommitBankSetRequests();
}

int32_t CVoiceManager::IsBankReady(uint32_t bank) {
    CVoiceBankEntry* b = FindBank(bank);
    return b && (b->ul_State == 0 || b->ul_State == 4) ? 1 : 0;
}

void CVoiceManager::PlayVoice(OBJ_tdst_GameObject* o, uint32_t bank, uint32_t index, int32_t mode, float delay) {
    uint32_t at = 0;
    CVoiceBankEntry* b = FindBank(bank, &at);
    if (!b) return;
    if (b->ul_State >= 1 && b->ul_State <= 3) {
        char message[96];
        // The number reported is the bank's position in apst_Banks, not its id. Nothing returns
        // after the report, so the line is still queued if the call comes back.
        std::snprintf(message, sizeof message, "CVoiceManager::PlayVoice: Bank %d is not loaded.", static_cast<int>(at));
        ERR_AssertFailed(0, "Libraries\\ENGine\\Sources\\Ruxa\\cvoicemanager", __LINE__, "0", message, nullptr, 1);
    }
    if (index >= b->ul_Count || b->pul_Events[index] == 0) return;
    QueueVoice(o, b->pul_Events[index], mode, delay);
}

// Derives the state of the request at l_Current anew on each call: 0 nothing waits, 1 sounding, 2
// may start now, 3 held by its delay or by Streamed, 4 its sound has ended.
int32_t CVoiceManager::GetQueueState() {
    const CVoiceManager* v = g_pVoices;
    if (!v || v->l_Write == -1 || v->l_Current == -1 || v->l_Current == v->l_Write) return 0;
    const VoiceRequest& r = v->ast_Requests[v->l_Current];
    if (r.l_Instance != -1) return RUXA_IsSoundPlaying(r.l_Instance) ? 1 : 4;
    if (r.f_StartTime > TIM_gf_CurrentTime || Streamed(r.ul_Event)) return 3;
    return 2;
}

int32_t CVoiceManager::StopCurrent(int32_t stop) {
    // The state returned is the one before the stop. State 1 also proves that g_pVoices is not
    // null.
    int32_t state = GetQueueState();
    if (state == 1 && stop) RUXA_StopSound(g_pVoices->ast_Requests[g_pVoices->l_Current].l_Instance, kCutFade);
    return state;
}

int32_t CVoiceManager::SkipCurrent(int32_t stop) {
    CVoiceManager* v = g_pVoices;
    int32_t state = StopCurrent(stop);
    // A sounding line keeps its slot so that Update can still see it end; only the lines after it
    // go. In the other states the current request goes as well.
    if (state == 1) v->l_Write = Next(v->l_Current);
    else if (state != 0) v->l_Write = v->l_Current;
    return state;
}

int32_t CVoiceManager::TakeRequest() {
    CVoiceManager* v = g_pVoices;
    if (!v) return -1;
    // Nothing waits, so the ring starts again at tail and the handled requests kept there are
    // given up. This test must come before the full test, because a ring of handled requests can
    // have write equal to tail.
    if (v->l_Write == v->l_Current) {
        v->l_Current = v->l_Tail;
        v->l_Write = Next(v->l_Tail);
        return v->l_Tail;
    }
    if (v->l_Write == v->l_Tail) return -1;
    int32_t slot = v->l_Write;
    v->l_Write = Next(v->l_Write);
    return slot;
}

// Mode 0 appends. Mode 1 cuts a sounding line and puts the new one next, ahead of those waiting.
// Mode 2 cuts it and drops the waiting lines, while mode 3 lets it finish and drops the waiting
// lines. Other modes are ignored, and so is a request that finds no free slot.
void CVoiceManager::QueueVoice(OBJ_tdst_GameObject* o, uint32_t event, int32_t mode, float delay) {
    CVoiceManager* v = g_pVoices;
    if (!v || mode < 0 || mode > 3) return;
    int32_t slot = -1;
    if (mode == 1) {
        int32_t state = StopCurrent(1);
        if (state == 0) {
            v->l_Current = v->l_Tail;
            v->l_Write = Next(v->l_Tail);
            slot = v->l_Tail;
        } else {
            if (v->l_Write == v->l_Tail) return;
            // A line that speaks goes on; one that waits comes after the new one.
            int32_t from = state == 1 ? Next(v->l_Current) : v->l_Current;
            if (from != v->l_Write) OpenSlot(v, from);
            else v->l_Write = Next(v->l_Write);
            slot = from;
        }
    } else {
        if (mode == 2) SkipCurrent(1);
        if (mode == 3) {
            int32_t state = GetQueueState();
            if (state == 1) v->l_Write = Next(v->l_Current);
            else if (state != 0) v->l_Write = v->l_Current;
        }
        slot = TakeRequest();
    }
    if (slot != -1) Fill(v, slot, o, event, delay);
}

void CVoiceManager::Update() {
    CVoiceManager* v = g_pVoices;
    if (!v) return;
    for (uint32_t i = 0; i < v->ul_BankCount; ++i) {
        CVoiceBankEntry* b = v->apst_Banks[i];
        if (b->ul_State == 2 && SND_fn_lGetBankSetLoadState(b->pst_Request) == 3) b->ul_State = 4;
        else if (b->ul_State == 3 && SND_fn_lGetBankSetUnloadState(b->pst_Request) == 2) b->ul_State = 1;
    }
    // The pause holds only the queue; bank loads and unloads above are still followed.
    if (v->ul_Paused) return;
    const float now = TIM_gf_CurrentTime;
    switch (GetQueueState()) {
    case 2:
        Play(v, v->l_Current);
        break;
    case 4:
        // Clearing the handle lets the line play again if a rewind makes it current; an old handle
        // would read as state 4 and the line would be skipped.
        v->ast_Requests[v->l_Current].l_Instance = -1;
        v->l_Current = Next(v->l_Current);
        MusicManager::SetVoiceFlag(0);
        if (v->l_Current == v->l_Write) break;
        // The delay counts from the end of the line before.
        v->ast_Requests[v->l_Current].f_StartTime = now + v->ast_Requests[v->l_Current].f_Delay;
        // Without a delay the next line starts in this same call. With a delay of 0.5 and an end
        // at 20.0 it waits until 20.5.
        if (GetQueueState() == 2) Play(v, v->l_Current);
        break;
    default:
        break;
    }
    // On an empty ring l_Current is -1, which the loop below could never reach. The return after
    // Empty inside the loop is needed for the same reason.
    if (v->l_Write == -1) return;
    for (int32_t i = v->l_Tail; i != v->l_Current; i = Next(i)) {
        // Only handled requests, those before l_Current, can expire. At 18.5 the limit is 5.5, so
        // one queued at 5.0 goes.
        if (v->ast_Requests[i].f_QueueTime >= now - kExpiry) continue;
        v->l_Tail = Next(v->l_Tail);
        if (v->l_Tail == v->l_Write) {
            Empty(v);
            return;
        }
    }
}

void CVoiceManager::RemoveObject(OBJ_tdst_GameObject* o) {
    CVoiceManager* v = g_pVoices;
    if (!v || v->l_Write == -1) return;
    int32_t n = Used(v);
    // Positions from tail; current's is n when there is none.
    int32_t current = v->l_Current == v->l_Write ? n : (v->l_Current - v->l_Tail + N) % N;
    for (int32_t k = 0; k < n;) {
        int32_t at = (v->l_Tail + k) % N;
        if (v->ast_Requests[at].pst_Object != o) {
            ++k;
            continue;
        }
        // The later requests slide back, so the next one now stands at position k and k must not
        // advance.
        Drop(v, at);
        --n;
        // A removal before current shifts current back with its request: with tail 0, current 2
        // and write 4, dropping position 0 leaves current 1 and write 3. A removal at current
        // makes the next request current.
        if (k < current) {
            --current;
            v->l_Current = Prev(v->l_Current);
        }
    }
    if (n == 0) Empty(v);
}

void CVoiceManager::ResyncAfterRewind() {
    CVoiceManager* v = g_pVoices;
    if (!v || v->l_Write == -1) return;
    const float now = static_cast<float>(static_cast<double>(TIM_gull_CurrentTime) * 1e-6);
    int32_t n = Used(v);
    // Drops what was queued after the time the clock went back to. Going from newest to oldest
    // keeps the positions still to be tested unchanged by Drop.
    for (int32_t k = n - 1; k >= 0; --k) {
        int32_t at = (v->l_Tail + k) % N;
        if (v->ast_Requests[at].f_QueueTime > now) {
            Drop(v, at);
            --n;
        }
    }
    if (n == 0) {
        Empty(v);
        return;
    }
    // Stands for nothing waiting, unless the search from the oldest request finds one to take up.
    v->l_Current = v->l_Write;
    for (int32_t k = 0; k < n; ++k) {
        int32_t at = (v->l_Tail + k) % N;
        VoiceRequest& r = v->ast_Requests[at];
        if (r.f_StartTime > now) {
            v->l_Current = at;
            return;
        }
        // A line is played anew only if the clock is still in the first 80 percent of its length:
        // one of 5 seconds started at 10.0 plays again before 14.0, and later counts as spoken.
        if (now < r.f_StartTime + 0.8f * RUXA_GetEventLength(r.ul_Event)) {
            v->l_Current = at;
            if (!Streamed(r.ul_Event)) Play(v, at);
            return;
        }
    }
}
