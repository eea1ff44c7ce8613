/*
 * Turns sound events sent for objects into instances and keeps their voices in step until they
 * end. SND_fn_hPlayEvent builds an instance through StartEvent and links it in one global list; a
 * voice instance plays a resource, while switch and StopNGo instances hold a child that is not in
 * the list. Stops, pauses and resumes largely set fades, flags and counts, which SynchroSound
 * carries out on its next run, along with refreshing microphones, recomputing parameters and
 * destroying what has ended. SND_fn_bInitSound3D must come first, and one re-entrant lock guards
 * the shared list.
 */
#include "sound3d.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Platform/Kernel/VirtualMemory.h"
#include "ToolArch/sndxdtool.h"
#include "snddata.h"
#include "sndldbin.h"
#include "sndmaths.h"
#include "sndobjtp.h"
#include "sndpc.h"
#include "sndreal.h"
#include "sndres.h"
#include "sndthrd.h"

namespace {

constexpr char kFile[] = "sound3d";
constexpr int32_t SND_ERR_SYNCHRO = 3;
constexpr int32_t SND_ERR_INSTANCES = 21;
// Event references can name one another (a StopNGo's go event, a switch's
// list); the queries that follow them stop at this depth so that a cycle in
// the data cannot recurse without end.
constexpr int kMaxEventDepth = 16;
// The widest random pitch range (16.16, about 16384.0 either way, far past any
// audible pitch) whose double is still a 16.16 value.
constexpr SndReal kPitchRangeLimit = 0x3FFFFFFF;
// The stored flags of an event reached through an entry that does not resolve.
constexpr uint32_t kUnresolvedFlags = 0x4C4B400;

bool g_bStarted = false;
// Kept apart from g_bStarted, which is set even when the sound manager fails to start, so that
// closing then leaves the manager alone.
bool g_bManagerStarted = false;
bool g_bInSynchro = false;
int32_t g_lNextHandle = 1;

// Holds top-level instances; the child of a switch or StopNGo instance is reached through its
// parent and is not counted here.
struct InstanceList {
    SND_tdst_Instance* pHead = nullptr;
    SND_tdst_Instance* pTail = nullptr;
    uint32_t ulCount = 0;
};
InstanceList g_stList;

// Walks over the list that survive the destruction of any instance: an
// unlinked instance moves every cursor that points at it on to its next.
constexpr int kMaxCursors = 8;
// A stack of the walks in progress, innermost last. The first eight are registered; g_iCursors
// goes on counting past that so that the destructors still balance.
SND_tdst_Instance** g_apCursors[kMaxCursors];
int g_iCursors = 0;
struct Cursor {
    SND_tdst_Instance* next = nullptr;
    explicit Cursor(SND_tdst_Instance* first) : next(first) {
        if (g_iCursors < kMaxCursors) g_apCursors[g_iCursors] = &next;
        ++g_iCursors;
    }
    ~Cursor() { --g_iCursors; }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    // Steps on before handing the instance out, so the caller may destroy it at once.
    SND_tdst_Instance* Take() {
        SND_tdst_Instance* i = next;
        if (i) next = i->pNext;
        return i;
    }
};

// The node's address is the microphone handle given to callers and callbacks, so a node must not
// move while it is linked.
struct MicroNode {
    SND_tdst_Microphone* pId;
    MicroNode* pNext;
    MicroNode* pPrevious;
};
MicroNode* g_pMicroHead = nullptr;
uint32_t g_ulMicroCount = 0;

void DefaultZero(intptr_t, float* out) { out[0] = out[1] = out[2] = 0.0f; }
void DefaultFront(intptr_t, float* out) {
    out[0] = out[1] = 0.0f;
    out[2] = 1.0f;
}
void DefaultSide(intptr_t, float* out) {
    out[0] = 1.0f;
    out[1] = out[2] = 0.0f;
}
// In the order position, velocity, front, side, as SND_fn_vComputeMicroState reads them.
SND_tdpfnMicroCallback g_apfnMicro[4] = {DefaultZero, DefaultZero, DefaultFront, DefaultSide};

void Report(int32_t code, const char* text) { SND_fn_vDisplayError(code, text); }

// Holds the module lock for a scope and notes the line that took it. The section must allow
// re-entry by one thread: SND_fn_hPlayEvent holds it while a volume event calls SynchroSound,
// which takes it again.
struct Lock {
    explicit Lock(int line) {
        SND_fn_vEnterCriticalSectionThreadSnd_();
        SND_fn_vMouchardThreadsnd(kFile, line);
    }
    ~Lock() { SND_fn_vQuitCriticalSectionThreadSnd(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};
#define SND_M_LOCK Lock lock_(__LINE__)

uint32_t W(const SND_tdst_BinEvent* e, uint32_t at) { return SND_fn_ulEventWord(e, at); }
SndReal R(const SND_tdst_BinEvent* e, uint32_t at) { return static_cast<SndReal>(W(e, at)); }
// Events refer to other records by 32-bit engine addresses, which are turned into pointers at each
// use.
SND_tdst_BinEvent* EventAt(const SND_tdst_BinEvent* e, uint32_t at) {
    return static_cast<SND_tdst_BinEvent*>(plat::FromEngineAddress(W(e, at)));
}
SND_tdst_BinRes* ResAt(const SND_tdst_BinEvent* e, uint32_t at) {
    return static_cast<SND_tdst_BinRes*>(plat::FromEngineAddress(W(e, at)));
}
// Cuts toward zero: 1.5 gives 98304, and a fade shorter than 1/65536 s becomes 0, which FadeOut
// takes as an immediate stop.
SndReal ToReal(float seconds) { return static_cast<SndReal>(seconds * 65536.0f); }
// Adds in 64 bits so that two very low levels cannot wrap round to a loud one, then holds the
// result between SND_C_MIN_DB and INT32_MAX.
SndReal AddDb(SndReal a, SndReal b) {
    int64_t s = int64_t{a} + b;
    return s < SND_C_MIN_DB ? SND_C_MIN_DB : static_cast<SndReal>(s > INT32_MAX ? INT32_MAX : s);
}

int32_t TakeHandle() {
    int32_t h = g_lNextHandle++;
    // Restarting at 1 after -2 steps over -1 and 0; SND_fn_hPlayEvent returns 0 for a start that
    // failed.
    if (h == -2) g_lNextHandle = 1;
    return h;
}

// Leaves the record marked as having no timer, so a repeated call or one on an idle fade destroys
// nothing.
void DestroyTimer(SND_tdst_Fade& f) {
    if (f.hTimer != SND_C_NO_TIMER) SND_fn_vDestroyTimer(f.hTimer);
    f = {SND_C_NO_TIMER, 0, 0, 0};
}
void StartFade(SND_tdst_Fade& f, SndReal duration, uint32_t curve) {
    DestroyTimer(f);
    f.hTimer = SND_fn_lCreateTimer();
    f.rDuration = duration;
    f.rOffset = 0;
    f.ulCurve = curve;
}

// ------------------------------------------------------------ the list

void Link(SND_tdst_Instance* i) {
    // A new instance goes right after the first one with the same object and type, or at the tail,
    // which keeps such instances together. With A1, B1 listed, adding A2 gives A1, A2, B1, and A3
    // then gives A1, A3, A2, B1.
    SND_tdst_Instance* after = nullptr;
    for (SND_tdst_Instance* p = g_stList.pHead; p; p = p->pNext)
        if (p->lObject == i->lObject && p->lType == i->lType) {
            after = p;
            break;
        }
    if (!after) after = g_stList.pTail;
    i->pPrevious = after;
    i->pNext = after ? after->pNext : g_stList.pHead;
    if (i->pNext) i->pNext->pPrevious = i;
    else g_stList.pTail = i;
    if (after) after->pNext = i;
    else g_stList.pHead = i;
    i->pOwner = &g_stList;
    ++g_stList.ulCount;
}

void Unlink(SND_tdst_Instance* i) {
    // A child has no owner list, which makes this a no-op when Destroy reaches one.
    if (i->pOwner != &g_stList) return;
    // Done while i->pNext is still valid; otherwise a walk in progress would go on from freed
    // memory.
    for (int c = 0; c < g_iCursors && c < kMaxCursors; ++c)
        if (*g_apCursors[c] == i) *g_apCursors[c] = i->pNext;
    if (i->pPrevious) i->pPrevious->pNext = i->pNext;
    else g_stList.pHead = i->pNext;
    if (i->pNext) i->pNext->pPrevious = i->pPrevious;
    else g_stList.pTail = i->pPrevious;
    i->pNext = i->pPrevious = nullptr;
    i->pOwner = nullptr;
    --g_stList.ulCount;
}

SND_tdst_Instance* FindTop(SND_tdhInstance h) {
    for (SND_tdst_Instance* p = g_stList.pHead; p; p = p->pNext)
        if (p->hHandle == h) return p;
    return nullptr;
}

// The voice instance at the end of a chain; null for a missing child.
SND_tdst_Instance* EndOfChain(SND_tdst_Instance* i) {
    // The result is also null when the chain is deeper than the limit. A StopNGo instance that is
    // still waiting has no child and so no voice.
    for (int depth = 0; i && depth < kMaxEventDepth; ++depth) {
        if (i->ulKind == SND_C_INST_VOICE) return i;
        i = i->ulKind == SND_C_INST_SWITCH ? i->stSwitch.pChild : i->stStopNGo.pChild;
    }
    return nullptr;
}

// Meant for switch and StopNGo instances: a voice instance would be read as a StopNGo one. The
// reference lets callers set or clear the link.
SND_tdst_Instance*& ChildOf(SND_tdst_Instance* i) {
    return i->ulKind == SND_C_INST_SWITCH ? i->stSwitch.pChild : i->stStopNGo.pChild;
}

void Destroy(SND_tdst_Instance* i);

// Frees the nodes; the instances they name by handle are left alone.
void FreeWaitList(SND_tdst_Instance* i) {
    for (SND_tdst_WaitNode* n = i->stStopNGo.pHead; n;) {
        SND_tdst_WaitNode* next = n->pNext;
        SND_fn_vFreeSnd(n);
        n = next;
    }
    i->stStopNGo.pHead = i->stStopNGo.pTail = nullptr;
    i->stStopNGo.ulCount = 0;
}

// Stops the voice, takes children down and frees the instance, linked or not. A caller whose voice
// has already ended sets hVoice to SND_C_NO_VOICE first, so that no stop is sent for it. A parent
// that still points here must clear its own link.
void Destroy(SND_tdst_Instance* i) {
    if (!i) return;
    switch (i->ulKind) {
    case SND_C_INST_VOICE:
        if (i->stVoice.hVoice != SND_C_NO_VOICE) SND_fn_vStopVoice(i->stVoice.hVoice);
        i->stVoice.hVoice = SND_C_NO_VOICE;
        break;
    case SND_C_INST_SWITCH: {
        SND_tdst_Instance* c = i->stSwitch.pChild;
        i->stSwitch.pChild = nullptr;
        Destroy(c);
        break;
    }
    case SND_C_INST_STOPNGO: {
        // A StopNGo destroyed while waiting takes the instances it waited for with it. They are
        // looked up by handle, because one may have ended and been freed since.
        for (SND_tdst_WaitNode* n = i->stStopNGo.pHead; n; n = n->pNext)
            if (SND_tdst_Instance* w = FindTop(n->hInstance); w && w != i) Destroy(w);
        FreeWaitList(i);
        SND_tdst_Instance* c = i->stStopNGo.pChild;
        i->stStopNGo.pChild = nullptr;
        Destroy(c);
        break;
    }
    default: break;
    }
    DestroyTimer(i->stFadeIn);
    DestroyTimer(i->stStopFade);
    DestroyTimer(i->stPauseFade);
    Unlink(i);
    SND_fn_vFreeSnd(i);
}

// ------------------------------------------------------------ creation

int32_t VoiceGroupOf(SND_tdst_Instance* i) {
    if (i && i->ulKind == SND_C_INST_VOICE) return i->stVoice.lGroup;
    return -1;
}

// An event whose voice group word is 0 gets -1. Otherwise it shares the group of a listed voice
// with the same object and type whose event has that word set, or opens one above the largest in
// use: with 1 and 3 taken by other objects the result is 4, with none it is 1.
int32_t ChooseVoiceGroup(int32_t object, int32_t type, const SND_tdst_BinEvent* e) {
    if (W(e, SND_C_EV_VOICE_GROUP) == 0) return -1;
    int32_t largest = 0;
    for (SND_tdst_Instance* p = g_stList.pHead; p; p = p->pNext) {
        SND_tdst_Instance* v = EndOfChain(p);
        int32_t g = VoiceGroupOf(v);
        if (g == -1) continue;
        if (p->lObject == object && p->lType == type && W(v->pEvent, SND_C_EV_VOICE_GROUP) != 0) return g;
        if (g > largest) largest = g;
    }
    return largest + 1;
}

// Makes the record without linking it or starting a voice. SND_fn_hPlayEvent links the top-level
// one after a successful start; until then a failure must go through Destroy. The limit counts
// listed instances, so children do not add to it.
SND_tdst_Instance* CreateInstance(int32_t sub_key, int32_t object, int32_t type, SND_tdst_BinEvent* e) {
    if (g_stList.ulCount >= SND_C_MAX_INSTANCES) {
        Report(SND_ERR_INSTANCES, "");
        return nullptr;
    }
    auto* i = static_cast<SND_tdst_Instance*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_Instance)));
    if (!i) return nullptr;
    std::memset(i, 0, sizeof(*i));
    i->ulAlive = 1;
    i->pEvent = e;
    i->lSubKey = sub_key;
    i->lObject = object;
    i->lType = type;
    i->hHandle = TakeHandle();
    // SND_C_NO_TIMER marks a fade as idle, which the tests in FadeOut and UpdateVoice rely on.
    i->stFadeIn.hTimer = i->stStopFade.hTimer = i->stPauseFade.hTimer = SND_C_NO_TIMER;
    uint32_t kind = W(e, SND_C_EV_KIND);
    if (SND_fn_bIsVoiceEventKind(kind)) {
        i->ulKind = SND_C_INST_VOICE;
        i->stVoice.hVoice = SND_C_NO_VOICE;
        i->stVoice.lGroup = ChooseVoiceGroup(object, type, e);
        // The range comes from the data: a wider one than kPitchRangeLimit is
        // taken as that limit, and the offset (a value over twice the range,
        // less the range) is added to 1.0 last, so no step leaves 32 bits.
        const SndReal range = std::clamp(kind == 1 ? R(e, 12) : kind == 9 ? 0 : R(e, 20), -kPitchRangeLimit,
                                         kPitchRangeLimit);
        i->stVoice.rPitch = SND_C_ONE;
        // For a range of 0.25 (16384) the draw spans 0.5, and the pitch ends up between about 0.75
        // and 1.25.
        if (range != 0) i->stVoice.rPitch = SND_C_ONE + (SND_fn_rRandomReal(2 * range) - range);
        i->stVoice.pResource = ResAt(e, 8);
    } else if (kind == 4) {
        i->ulKind = SND_C_INST_STOPNGO;
    } else {
        i->ulKind = SND_C_INST_SWITCH;
        // A placeholder until StartEvent stores the value that the child was chosen for.
        i->stSwitch.lValue = -2;
    }
    return i;
}

// ------------------------------------------------------------ fades and stops

void FadeOut(SND_tdst_Instance* i, SndReal time, uint32_t curve) {
    // Zero destroys the whole instance now; another time sets a fade on the voice at the end of
    // the chain, which UpdateVoice applies and finishes. Whether the event is interruptible is not
    // asked here; StopObject does that.
    if (time == 0) {
        Destroy(i);
        return;
    }
    SND_tdst_Instance* parent = nullptr;
    for (int depth = 0; i && i->ulKind != SND_C_INST_VOICE; ++depth) {
        if (depth >= kMaxEventDepth) return;
        SND_tdst_Instance* child = ChildOf(i);
        if (!child) {
            if (i->ulKind == SND_C_INST_STOPNGO) {
                // Still waiting for its stops: nothing of it sounds yet.
                if (parent) ChildOf(parent) = nullptr;
                // The parent's link is cleared before this, or it would point at freed memory.
                Destroy(i);
            }
            return;
        }
        parent = i;
        i = child;
    }
    if (!i) return;
    SND_tdst_Fade& f = i->stStopFade;
    if (f.hTimer == SND_C_NO_TIMER) {
        f.hTimer = SND_fn_lCreateTimer();
        f.rDuration = time;
        f.rOffset = 0;
    } else {
        // A running fade can be shortened but not lengthened. One second into a 4 s fade, a new
        // time of 2 s is less than the 3 s left and makes the duration 3 s, while 5 s leaves it at
        // 4 s. The curve is replaced either way.
        SndReal elapsed = SND_fn_rGetCurrentTime(f.hTimer);
        if (time < f.rDuration - elapsed) f.rDuration = elapsed + time;
    }
    f.ulCurve = curve;
}

bool IsInterruptible(SND_tdst_Instance* i) {
    SND_tdst_Instance* v = EndOfChain(i);
    // With no voice at the end of the chain there is nothing to protect from a cut.
    if (!v) return true;
    return W(v->pEvent, SND_C_EV_INTERRUPTIBLE) != 0;
}

// A null event stands for all events of the object and type. The cursor matters here, because a
// stop may destroy the instance and, for a waiting StopNGo, others in the list as well.
void StopObject(int32_t object, int32_t type, const SND_tdst_BinEvent* event, SndReal time, uint32_t curve) {
    Cursor c(g_stList.pHead);
    while (SND_tdst_Instance* i = c.Take()) {
        if (i->lObject != object || i->lType != type) continue;
        if (event && i->pEvent != event) continue;
        if (IsInterruptible(i)) {
            FadeOut(i, time, curve);
        } else if (i->ulPauseCount > 0) {
            // Held by a pause, it would not reach its end by itself, so it is stopped although its
            // event is not interruptible.
            if (event) FadeOut(i, time, curve);
            else Destroy(i);
        } else {
            // Left to finish: it gets no more updates, pause and resume ignore it, and
            // SynchroSound destroys it once its voice has stopped.
            i->ulAlive = 0;
            i->ulRunOut = 1;
        }
    }
}

void StopObjectInstances(int32_t object, int32_t type, SndReal time, uint32_t curve) {
    StopObject(object, type, nullptr, time, curve);
}
void StopObjectEventInstances(int32_t object, int32_t type, const SND_tdst_BinEvent* e, SndReal time,
                              uint32_t curve) {
    // An event that did not resolve names no instance.
    if (e) StopObject(object, type, e, time, curve);
}

// ------------------------------------------------------------ sending

bool StartEvent(int32_t sub_key, int32_t object, int32_t type, SND_tdst_BinEvent* e, float extra,
                const SND_tdst_SoundParams* params, SND_tdst_Instance** out, int depth);

void ReportNotLoaded(const SND_tdst_BinEvent* e) {
    char text[96];
    std::snprintf(text, sizeof text, "Sound3D cannot play event 0x%x; event is not loaded.", W(e, 0));
    Report(SND_ERR_WARNING, text);
}

// A caller's time above zero replaces the event's own and uses curve 0; 0.5 gives 32768. Otherwise
// the event's time holds, and its curve counts only when that time is not 0.
SndReal TimeOrExtra(float extra, SndReal time, SndReal curve_word, uint32_t* curve) {
    if (extra > 0.0f) {
        *curve = 0;
        return ToReal(extra);
    }
    *curve = time != 0 ? static_cast<uint32_t>(curve_word) : 0;
    return time;
}

bool StartResourceEvent(int32_t sub_key, int32_t object, int32_t type, SND_tdst_BinEvent* e, float extra,
                        const SND_tdst_SoundParams* given, SND_tdst_Instance** out) {
    SND_tdst_BinRes* res = ResAt(e, 8);
    if (!res) return false;
    SND_tdst_Instance* i = CreateInstance(sub_key, object, type, e);
    if (!i) return false;
    uint32_t kind = W(e, SND_C_EV_KIND);
    uint32_t curve = 0;
    // Kind 1 keeps its fade-in time and curve at offsets 20 and 24, the other voice kinds at 40
    // and 44.
    SndReal time = kind == 1 ? TimeOrExtra(extra, R(e, 20), R(e, 24), &curve)
                             : TimeOrExtra(extra, R(e, 40), R(e, 44), &curve);
    SND_tdst_SoundParams p;
    if (given) {
        p = *given;
    } else {
        std::memset(&p, 0, sizeof p);
        p.ulMicroCount = g_ulMicroCount;
        SND_fn_vComputeBaseParams(&p, object, sub_key, type);
    }
    SND_fn_vApplyEventParams(i, &p);
    // -1.0 asks for the default fade-in, which is looked up at each update. The voice starts at
    // the lowest volume and UpdateVoice raises it from there.
    if (time > 0 || time == SND_C_MINUS_ONE) {
        StartFade(i->stFadeIn, time, curve);
        p.rVolume = SND_C_MIN_DB;
    }
    if (snd::g_pfnVoiceParams) snd::g_pfnVoiceParams(i, &p);
    i->stVoice.hVoice = SND_fn_hPlayResourceByType(res, i->stVoice.lGroup, &p, W(e, 48), SND_fn_pGetMultiLayerTable());
    if (i->stVoice.hVoice == SND_C_NO_VOICE) {
        Destroy(i);
        return false;
    }
    // A value of 0 means that the voice has not advanced yet. The fade is held so that its time is
    // not spent in silence; UpdateVoice lets the timer run again.
    if (i->stFadeIn.hTimer != SND_C_NO_TIMER && SND_fn_lGetVoiceValue(i->stVoice.hVoice) == 0) {
        SND_fn_vPauseTimer(i->stFadeIn.hTimer);
        i->ulFadeInHeld = 1;
    }
    *out = i;
    return true;
}

// Entries are 8 bytes, an editor id and then the value it serves, so entry 1 has its value at byte
// 12. The first match decides; if its event cannot be found, or nothing matches, the event at
// offset 16 is used.
SND_tdst_BinEvent* ChooseSwitchEvent(const SND_tdst_BinEvent* e, int32_t value) {
    uint32_t count = W(e, 24);
    auto* list = static_cast<const uint8_t*>(plat::FromEngineAddress(W(e, 20)));
    for (uint32_t k = 0; list && k < count; ++k) {
        if (static_cast<int32_t>(SND_fn_ulStoredWord(list, k * 8 + 4)) != value) continue;
        auto* chosen = static_cast<SND_tdst_BinEvent*>(
            plat::FromEngineAddress(SND_fn_hGetSoundEventHandleFromEditorId(SND_fn_ulStoredWord(list, k * 8))));
        if (chosen) return chosen;
        break;
    }
    return EventAt(e, 16);
}

int32_t SwitchValue(int32_t type, int32_t object, uint32_t index) {
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    return t ? t->stCallbacks.pfn_lSwitchValue(object, index) : 0;
}

// Stops either the target event or everything on the object, and plays the go event at once or
// after a wait. In the waiting case it returns true with no child, and UpdateStopNGo starts the go
// event later.
bool StartStopNGoEvent(int32_t sub_key, int32_t object, int32_t type, SND_tdst_BinEvent* e, float extra,
                       const SND_tdst_SoundParams* params, SND_tdst_Instance** out, int depth) {
    SndReal time = R(e, 16);
    bool no_wait = W(e, 24) != 0, stop_all = W(e, 28) != 0;
    SND_tdst_BinEvent* target = EventAt(e, 8);
    bool at_once;
    // For -1.0 the default time alone decides. Otherwise a target that is not interruptible also
    // rules out waiting, so that the go event does not have to wait for it to play to its end.
    if (time == SND_C_MINUS_ONE) at_once = SND_fn_ulGetDefaultPairFirst(4) == 0;
    else at_once = time == 0 || no_wait || (!stop_all && target && W(target, SND_C_EV_INTERRUPTIBLE) == 0);
    SND_tdst_Instance* i = CreateInstance(sub_key, object, type, e);
    if (!i) return false;
    auto stops = [&] {
        uint32_t curve = 0;
        SndReal t = TimeOrExtra(extra, time, R(e, 20), &curve);
        if (stop_all) StopObjectInstances(object, type, t, curve);
        else StopObjectEventInstances(object, type, target, t, curve);
    };
    if (!at_once) {
        // Waits on the matching instances by handle. The new instance is not linked yet, so it
        // cannot find itself; with no match, the go event starts straight away.
        for (SND_tdst_Instance* p = g_stList.pHead; p; p = p->pNext) {
            if (p->lObject != object || p->lType != type) continue;
            if (!stop_all && (!target || p->pEvent != target)) continue;
            auto* n = static_cast<SND_tdst_WaitNode*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_WaitNode)));
            if (!n) {
                // Emptying the list brings its count to 0, so control falls through to the
                // immediate start.
                FreeWaitList(i);
                Report(SND_ERR_MEMORY, "Cannot launch StopNGo event correctly, out of memory.");
                break;
            }
            *n = {p->hHandle, nullptr, i->stStopNGo.pTail, i};
            if (i->stStopNGo.pTail) i->stStopNGo.pTail->pNext = n;
            else i->stStopNGo.pHead = n;
            i->stStopNGo.pTail = n;
            ++i->stStopNGo.ulCount;
        }
        if (i->stStopNGo.ulCount != 0) {
            stops();
            *out = i;
            return true;
        }
    }
    // These stops stand even if the go event then fails to start.
    stops();
    SND_tdst_Instance* child = nullptr;
    if (!StartEvent(sub_key, object, type, EventAt(e, 12), extra, params, &child, depth + 1)) {
        Destroy(i);
        return false;
    }
    i->stStopNGo.pChild = child;
    *out = i;
    return true;
}

// True with out left null means that the event acted at once, as stops, reverb and volume do. When
// out is set, the caller owns the instance and must link it, attach it to a parent or destroy it.
bool StartEvent(int32_t sub_key, int32_t object, int32_t type, SND_tdst_BinEvent* e, float extra,
                const SND_tdst_SoundParams* params, SND_tdst_Instance** out, int depth) {
    *out = nullptr;
    if (!e || depth >= kMaxEventDepth) return false;
    if (W(e, SND_C_EV_INITIALISED) == 0) {
        ReportNotLoaded(e);
        return false;
    }
    uint32_t kind = W(e, SND_C_EV_KIND);
    switch (kind) {
    // These must stay the same kinds as in SND_fn_bIsVoiceEventKind, by which CreateInstance
    // decides to make a voice instance.
    case 1: case 5: case 6: case 7: case 9:
        return StartResourceEvent(sub_key, object, type, e, extra, params, out);
    case 2:
        StopObjectEventInstances(object, type, EventAt(e, 8), R(e, 12), W(e, 16));
        return true;
    case 3:
        StopObjectInstances(object, type, R(e, 8), W(e, 12));
        return true;
    case 4:
        return StartStopNGoEvent(sub_key, object, type, e, extra, params, out, depth);
    case 8:
        SND_fn_vSetReverbTool(W(e, 8));
        return true;
    case 10: {
        SndReal time = R(e, 16);
        uint32_t curve = W(e, 20);
        if (time == SND_C_MINUS_ONE) {
            time = static_cast<SndReal>(SND_fn_ulGetDefaultPairFirst(5));
            curve = SND_fn_ulGetDefaultPairSecond(5);
        }
        // A channel number other than -1 comes first, then the word at offset 8 for the whole
        // type, and last the single object. The last two run a synchro so that playing voices get
        // the new volume now.
        if (static_cast<int32_t>(W(e, 24)) != -1) {
            SND_fn_vSetChannelValueTool(R(e, 12), time, curve, static_cast<int32_t>(W(e, 24)), W(e, 28));
        } else if (W(e, 8) != 0) {
            SND_fn_vSetTypeVolumeWithFade(type, R(e, 12), time, curve);
            SynchroSound();
        } else {
            ChangeVolumeForObjectWithFade(type, object, R(e, 12), time, curve);
            SynchroSound();
        }
        return true;
    }
    case 11: {
        int32_t value = SwitchValue(type, object, W(e, 12));
        SND_tdst_BinEvent* chosen = ChooseSwitchEvent(e, value);
        // Having no event for this value is a success that plays nothing and makes no instance.
        if (!chosen) return true;
        SND_tdst_Instance* i = CreateInstance(sub_key, object, type, e);
        if (!i) return false;
        i->stSwitch.lValue = value;
        SND_tdst_Instance* child = nullptr;
        if (!StartEvent(sub_key, object, type, chosen, extra, params, &child, depth + 1)) {
            Destroy(i);
            return false;
        }
        i->stSwitch.pChild = child;
        *out = i;
        return true;
    }
    default:
        Report(SND_ERR_EVENT_KIND, "");
        return false;
    }
}

// ------------------------------------------------------------ updates

SndReal Ratio(SndReal part, SndReal whole) { return whole <= 0 ? SND_C_ONE : SND_fn_rDivRealRealSnd(part, whole); }

// The fade of a record with -1.0 standing for a default pair.
void Effective(const SND_tdst_Fade& f, uint32_t pair, SndReal* duration, uint32_t* curve) {
    *duration = f.rDuration;
    *curve = f.ulCurve;
    // Looked up at every update, so a changed default also reaches fades that are already running.
    // Fade-ins use pair 3 and stops pair 4.
    if (f.rDuration == SND_C_MINUS_ONE) {
        *duration = static_cast<SndReal>(SND_fn_ulGetDefaultPairFirst(pair));
        *curve = SND_fn_ulGetDefaultPairSecond(pair);
    }
}

bool IsHeldPaused(const SND_tdst_Instance* owner) {
    return owner->ulPauseCount >= 1 && owner->stPauseFade.hTimer == SND_C_NO_TIMER;
}

// The owner is the top-level instance whose pause and resume fades apply.
bool UpdateVoice(SND_tdst_Instance* i, const SND_tdst_SoundParams* base, SND_tdst_Instance* owner) {
    // Works on a copy, as SynchroSound may pass the same base to the next instance. False means
    // that this instance has been destroyed and a parent must drop its link.
    SND_tdst_SoundParams p = *base;
    SND_fn_vApplyEventParams(i, &p);
    if (i->stStopFade.hTimer != SND_C_NO_TIMER) {
        SndReal duration;
        uint32_t curve;
        Effective(i->stStopFade, 4, &duration, &curve);
        SndReal elapsed = SND_fn_rGetCurrentTime(i->stStopFade.hTimer);
        if (elapsed >= duration) {
            Destroy(i);
            return false;
        }
        // The part still left drives the curve: 1 s into 4 s gives 0.75, where a fade-in at the
        // same point gives 0.25. Levels are added, so fades that overlap combine.
        p.rVolume = AddDb(p.rVolume, SND_fn_rGetCurveDb(Ratio(duration - elapsed, duration), curve));
    }
    if (i->stFadeIn.hTimer != SND_C_NO_TIMER) {
        if (i->ulFadeInHeld) {
            SndReal pos = SND_fn_lGetVoiceValue(i->stVoice.hVoice);
            // The voice has advanced or reports -1.0, so the held fade may run.
            if (pos == SND_C_MINUS_ONE || pos >= 1) {
                SND_fn_vResumeTimer(i->stFadeIn.hTimer);
                i->ulFadeInHeld = 0;
            }
        }
        SndReal duration;
        uint32_t curve;
        Effective(i->stFadeIn, 3, &duration, &curve);
        SndReal elapsed = SND_fn_rGetCurrentTime(i->stFadeIn.hTimer) + i->stFadeIn.rOffset;
        if (elapsed >= duration) DestroyTimer(i->stFadeIn);
        else p.rVolume = AddDb(p.rVolume, SND_fn_rGetCurveDb(Ratio(elapsed, duration), curve));
    }
    // This is the fade of a resume; its record lives on the top-level instance while the volume
    // change goes to the voice.
    if (owner->ulPauseFadeState == 1 && owner->stPauseFade.hTimer != SND_C_NO_TIMER) {
        SND_tdst_Fade& f = owner->stPauseFade;
        SndReal elapsed = SND_fn_rGetCurrentTime(f.hTimer) + f.rOffset;
        if (elapsed >= f.rDuration) {
            owner->ulPauseFadeState = 0;
            DestroyTimer(f);
        } else {
            p.rVolume = AddDb(p.rVolume, SND_fn_rGetCurveDb(Ratio(elapsed, f.rDuration), f.ulCurve));
        }
    }
    // A held voice gets no new parameters, but a stop fade has been checked above and can end it
    // even while paused.
    if (!IsHeldPaused(owner)) {
        if (snd::g_pfnVoiceParams) snd::g_pfnVoiceParams(i, &p);
        if (!SND_fn_lUpdateVoice(i->stVoice.hVoice, &p, SND_fn_pGetMultiLayerTable())) {
            // The renderer has ended the voice, so Destroy must not stop it.
            i->stVoice.hVoice = SND_C_NO_VOICE;
            Destroy(i);
            return false;
        }
        // Resumed after the update so that the voice comes back with its new parameters, including
        // the low start of a resume fade.
        if (owner->ulResumePending) {
            SND_fn_vResumeVoice(i->stVoice.hVoice);
            owner->ulResumePending = 0;
        }
    }
    return true;
}

bool UpdateAny(SND_tdst_Instance* i, const SND_tdst_SoundParams* base, SND_tdst_Instance* owner, int depth);

// Updates the child of a switch or StopNGo instance; when the child ends the
// parent is destroyed.
bool UpdateChild(SND_tdst_Instance* i, const SND_tdst_SoundParams* base, SND_tdst_Instance* owner, int depth) {
    SND_tdst_Instance*& child = ChildOf(i);
    if (!child) return true;
    if (!UpdateAny(child, base, owner, depth + 1)) {
        // The child has already been freed; without this, Destroy would free it again.
        child = nullptr;
        Destroy(i);
        return false;
    }
    return true;
}

bool UpdateSwitch(SND_tdst_Instance* i, const SND_tdst_SoundParams* base, SND_tdst_Instance* owner, int depth) {
    const SND_tdst_BinEvent* e = i->pEvent;
    // When the word at offset 8 is 0, the choice made at the start stands. Otherwise the value is
    // read at each update, and a change cuts the old child off without a fade.
    if (W(e, 8) != 0) {
        int32_t value = SwitchValue(i->lType, i->lObject, W(e, 12));
        if (value != i->stSwitch.lValue) {
            SND_tdst_Instance* old = i->stSwitch.pChild;
            i->stSwitch.pChild = nullptr;
            Destroy(old);
            // lValue keeps the old value here, so an update after the pause still sees the
            // difference and starts the new child.
            if (IsHeldPaused(owner)) return true;
            SND_tdst_BinEvent* chosen = ChooseSwitchEvent(e, value);
            SND_tdst_Instance* child = nullptr;
            if (!chosen || !StartEvent(i->lSubKey, i->lObject, i->lType, chosen, 0.0f, nullptr, &child, depth + 1)) {
                Destroy(i);
                return false;
            }
            i->stSwitch.lValue = value;
            i->stSwitch.pChild = child;
            return true;
        }
    }
    return UpdateChild(i, base, owner, depth);
}

bool UpdateStopNGo(SND_tdst_Instance* i, const SND_tdst_SoundParams* base, SND_tdst_Instance* owner, int depth) {
    if (i->stStopNGo.pChild) return UpdateChild(i, base, owner, depth);
    if (owner->ulPauseCount > 0) return true;
    bool ended = false;
    // One waited-for instance leaving the list is enough to start the go event; the others carry
    // on with their own stops.
    for (SND_tdst_WaitNode* n = i->stStopNGo.pHead; n && !ended; n = n->pNext) ended = FindTop(n->hInstance) == nullptr;
    if (!ended) return true;
    FreeWaitList(i);
    SND_tdst_Instance* child = nullptr;
    if (!StartEvent(i->lSubKey, i->lObject, i->lType, EventAt(i->pEvent, 12), 0.0f, nullptr, &child, depth + 1)) {
        Destroy(i);
        return false;
    }
    i->stStopNGo.pChild = child;
    return true;
}

bool UpdateAny(SND_tdst_Instance* i, const SND_tdst_SoundParams* base, SND_tdst_Instance* owner, int depth) {
    // Too deep counts as still alive, which leaves such a chain untouched.
    if (depth >= kMaxEventDepth) return true;
    switch (i->ulKind) {
    case SND_C_INST_VOICE: return UpdateVoice(i, base, owner);
    case SND_C_INST_SWITCH: return UpdateSwitch(i, base, owner, depth);
    default: return UpdateStopNGo(i, base, owner, depth);
    }
}

void ObjectVanished(int32_t sub_key, int32_t object, int32_t type) {
    // Marks the first match in the list; SynchroSound itself clears the flag of the instance it is
    // visiting.
    for (SND_tdst_Instance* p = g_stList.pHead; p; p = p->pNext)
        if (p->lSubKey == sub_key && p->lObject == object && p->lType == type) {
            p->ulAlive = 0;
            return;
        }
}

// ------------------------------------------------------------ loop kinds, flags

int32_t LoopKind(const SND_tdst_BinEvent* e, int depth) {
    if (!e || depth >= kMaxEventDepth) return 0;
    uint32_t kind = W(e, SND_C_EV_KIND);
    if (SND_fn_bIsVoiceEventKind(kind)) return SND_fn_lGetResourceLoopKind(ResAt(e, 8));
    if (kind == 4) return LoopKind(EventAt(e, 12), depth + 1);
    if (kind != 11) return 0;
    // A switch yields 2 as soon as one candidate is 2, 1 when none differs from 1, and 0
    // otherwise: entries 1, 0 with a default of 1 give 0, while 1, 0, 2 give 2. An entry that
    // cannot be resolved counts as mixed.
    bool mixed = false;
    auto* list = static_cast<const uint8_t*>(plat::FromEngineAddress(W(e, 20)));
    for (uint32_t k = 0; list && k < W(e, 24); ++k) {
        auto* ev = static_cast<SND_tdst_BinEvent*>(
            plat::FromEngineAddress(SND_fn_hGetSoundEventHandleFromEditorId(SND_fn_ulStoredWord(list, k * 8))));
        int32_t lk = ev ? LoopKind(ev, depth + 1) : 0;
        if (ev && lk == 1) continue;
        if (ev && lk == 2) return 2;
        mixed = true;
    }
    if (const SND_tdst_BinEvent* d = EventAt(e, 16)) {
        int32_t lk = LoopKind(d, depth + 1);
        if (lk != 1) return lk == 2 ? 2 : 0;
    }
    return mixed ? 0 : 1;
}

// Gathers flags by OR, so the caller must start from 0. A StopNGo contributes its go event, a
// switch its entries and its default.
void ResourceFlags(const SND_tdst_BinEvent* e, uint32_t* flags, int depth) {
    if (!e || depth >= kMaxEventDepth) return;
    uint32_t kind = W(e, SND_C_EV_KIND);
    if (SND_fn_bIsVoiceEventKind(kind)) {
        uint32_t f = 0;
        SND_fn_vGetResourceFlags(ResAt(e, 8), &f);
        *flags |= f;
    } else if (kind == 4) {
        ResourceFlags(EventAt(e, 12), flags, depth + 1);
    } else if (kind == 11) {
        auto* list = static_cast<const uint8_t*>(plat::FromEngineAddress(W(e, 20)));
        for (uint32_t k = 0; list && k < W(e, 24); ++k) {
            auto* ev = static_cast<SND_tdst_BinEvent*>(
                plat::FromEngineAddress(SND_fn_hGetSoundEventHandleFromEditorId(SND_fn_ulStoredWord(list, k * 8))));
            if (ev) ResourceFlags(ev, flags, depth + 1);
            else *flags |= kUnresolvedFlags;
        }
        ResourceFlags(EventAt(e, 16), flags, depth + 1);
    } else if (kind >= 12) {
        *flags |= kUnresolvedFlags;
    }
}

}  // namespace

uint32_t SND_fn_ulEventWord(const SND_tdst_BinEvent* event, uint32_t offset) {
    // Offsets are in bytes, and 96 is the last one allowed, so up to 100 bytes are read. A null
    // event or a larger offset reads as 0; copying the word allows an unaligned record.
    if (!event || offset > 96) return 0;
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const uint8_t*>(event) + offset, 4);
    return w;
}

bool SND_fn_bIsVoiceEventKind(uint32_t kind) {
    return kind == 1 || kind == 5 || kind == 6 || kind == 7 || kind == 9;
}

// ---------------------------------------------------------------- start, close

bool SND_fn_bInitSound3D(const SND_tdst_StartRecord* start) {
    SND_fn_vInitThreadSnd();
    QuitCriticalSectionTool();
    SND_fn_vSetSoftDirectory(start && start->szSoftDirectory ? start->szSoftDirectory : "");
    SND_fn_vInitErrorSnd(nullptr);
    if (!SND_fn_bInitMallocSnd()) {
        SND_fn_vDesInitErrorSnd();
        SND_fn_vDesInitThreadSnd();
        return false;
    }
    SND_fn_bReadOptionsIni();
    snd::ResetObjectTypesForTests();
    SND_fn_lRegisterObjectType(nullptr, nullptr);
    g_pMicroHead = nullptr;
    g_ulMicroCount = 0;
    // Callbacks set before the start are lost here, so SND_fn_vSetMicrophoneCallbacks belongs
    // after it.
    g_apfnMicro[0] = g_apfnMicro[1] = DefaultZero;
    g_apfnMicro[2] = DefaultFront;
    g_apfnMicro[3] = DefaultSide;
    g_stList = {};
    int32_t manager = SND_fn_lInitSoundManager(start ? start->pWindow : nullptr);
    SND_fn_vSeedRandom();
    SND_fn_bInitSndToc();
    // Set even when the manager failed and the call returns false, so SND_fn_vDesInitSound3D still
    // undoes the rest.
    g_bStarted = true;
    g_bManagerStarted = manager == 1;
    SND_fn_vQuitCriticalSectionThreadSnd();
    return manager == 1;
}

void SND_fn_vDesInitSound3D() {
    if (!g_bStarted) return;
    // Cleared first: a second close does nothing, and SND_fn_hPlayEvent, SynchroSound and ForEach
    // refuse work from here on.
    g_bStarted = false;
    SND_fn_vDestroyAllMicrophones();
    // Entered by hand instead of with a Lock, whose destructor would leave the section after
    // SND_fn_vDesInitThreadSnd has run.
    SND_fn_vEnterCriticalSectionThreadSnd_();
    SND_fn_vMouchardThreadsnd(kFile, __LINE__);
    while (g_stList.pHead) Destroy(g_stList.pHead);
    // The instances went first, since destroying one may stop a voice, which has to happen before
    // the manager closes.
    SND_fn_vFreeObjectTypes();
    SND_fn_bUnloadProject();
    if (g_bManagerStarted) {
        SND_fn_vFreeSndToc();
        SND_fn_vDesInitSoundManager();
    }
    g_bManagerStarted = false;
    SND_fn_vDesInitThreadSnd();
    SND_fn_vDesInitErrorSnd();
    SND_fn_vDesInitErrorSnd();
    SND_fn_vFreeDebugModule();
}

bool SND_fn_bIsSound3DStarted() { return g_bStarted; }

// Drops a leading M, splits at the dots and builds up to three decimal numbers, ignoring other
// characters: M2.10.3 would give 2, 10 and 3. The output pointers may be null.
void SND_fn_vGetVersion(int32_t* major, int32_t* minor, int32_t* patch) {
    int32_t parts[3] = {0, 0, 0};
    char text[16];
    const char* s = SND_C_VERSION_STRING;
    if (*s == 'M') ++s;
    SND_fn_vStrncpy(text, s, sizeof text);
    int part = 0;
    for (const char* c = text; *c && part < 3; ++c) {
        if (*c == '.') ++part;
        else if (*c >= '0' && *c <= '9') parts[part] = parts[part] * 10 + (*c - '0');
    }
    if (major) *major = parts[0];
    if (minor) *minor = parts[1];
    if (patch) *patch = parts[2];
}

// ---------------------------------------------------------------- send, stop

SND_tdhInstance SND_fn_hSendEvent(int32_t object, int32_t type, SND_tdst_BinEvent* event, float extra) {
    return SND_fn_hPlayEvent(-1, object, type, event, extra);
}

SND_tdhInstance SND_fn_hSendEventAt(int32_t sub_key, int32_t object, int32_t type, SND_tdst_BinEvent* event,
                                    float extra) {
    return SND_fn_hPlayEvent(sub_key, object, type, event, extra);
}

// SND_C_NO_INSTANCE means that no start was tried, 0 that the start failed. Linking comes after
// the start, so a StopNGo event does not stop or wait for itself.
SND_tdhInstance SND_fn_hPlayEvent(int32_t sub_key, int32_t object, int32_t type, SND_tdst_BinEvent* event,
                                  float extra) {
    if (!g_bStarted || !event) return SND_C_NO_INSTANCE;
    SND_M_LOCK;
    if (W(event, SND_C_EV_INITIALISED) == 0) {
        ReportNotLoaded(event);
        return SND_C_NO_INSTANCE;
    }
    SND_tdst_Instance* i = nullptr;
    SND_tdhInstance result = 0;
    if (StartEvent(sub_key, object, type, event, extra, nullptr, &i, 0)) {
        if (i) {
            Link(i);
            result = i->hHandle;
        } else {
            // The event acted at once and left nothing to follow. The fresh handle tells success
            // from 0, but no listed instance carries it.
            result = TakeHandle();
        }
    }
    // Recorded even when the start failed.
    if (SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type)) t->pLastEvent = event;
    return result;
}

// An unknown handle is ignored, so stopping an instance that has already ended does nothing. An
// event that is not interruptible is stopped here too.
void SND_fn_vStopSoundInstance(SND_tdhInstance handle, float fade, uint32_t curve) {
    SND_M_LOCK;
    if (SND_tdst_Instance* i = FindTop(handle)) FadeOut(i, ToReal(fade), curve);
}
void SND_fn_vStopInstanceWithFade(SND_tdhInstance handle, float fade, uint32_t curve) {
    SND_fn_vStopSoundInstance(handle, fade, curve);
}
void SND_fn_vStopSoundInstanceNow(SND_tdhInstance handle) { SND_fn_vStopSoundInstance(handle, 0.0f, 0); }

void SND_fn_vStopAllInstances(float fade, uint32_t curve) {
    SND_M_LOCK;
    Cursor c(g_stList.pHead);
    while (SND_tdst_Instance* i = c.Take()) FadeOut(i, ToReal(fade), curve);
    for (int32_t t = 0; t < SND_fn_lGetObjectTypeCount(); ++t) SND_fn_vResetTypeVolume(t, 0);
}
void SND_fn_vStopAllInstancesWrap(float fade, uint32_t curve) { SND_fn_vStopAllInstances(fade, curve); }
void SND_fn_vStopAllInstancesNow() { SND_fn_vStopAllInstances(0.0f, 0); }

void SND_fn_vStopObjectType(int32_t type, float fade, uint32_t curve) {
    SND_M_LOCK;
    Cursor c(g_stList.pHead);
    while (SND_tdst_Instance* i = c.Take())
        if (i->lType == type) FadeOut(i, ToReal(fade), curve);
    SND_fn_vResetTypeVolume(type, 0);
}
void SND_fn_vStopObjectTypeWrap(int32_t type, float fade, uint32_t curve) { SND_fn_vStopObjectType(type, fade, curve); }
void SND_fn_vStopObjectTypeNow(int32_t type) { SND_fn_vStopObjectType(type, 0.0f, 0); }

void SND_fn_vObjectRemoved(int32_t object, int32_t type) {
    SND_M_LOCK;
    // A voice that is neither interruptible nor paused still plays to its end after the object has
    // gone.
    StopObjectInstances(object, type, 0, 0);
    SND_fn_vRemoveObjectVolume(type, object);
}

// Matches the event that an instance was sent with, not the one its child plays.
void SND_fn_vStopInstancesOfResource(SND_tdst_BinEvent* event) {
    SND_M_LOCK;
    Cursor c(g_stList.pHead);
    while (SND_tdst_Instance* i = c.Take()) {
        if (i->pEvent != event) continue;
        char text[192];
        std::snprintf(text, sizeof text,
                      "WARNING: Event 0x%x needed to be stopped because it is beign unloaded. The gamedata should be "
                      "modified so that never happens again.",
                      W(event, 0));
        Report(SND_ERR_WARNING, text);
        Destroy(i);
    }
    // The event is being unloaded, so no type may keep a pointer to it.
    for (int32_t t = 0; t < SND_fn_lGetObjectTypeCount(); ++t)
        if (SND_tdst_ObjectType* r = SND_fn_pGetObjectType(t); r->pLastEvent == event) r->pLastEvent = nullptr;
}

// ---------------------------------------------------------------- queries

bool SND_fn_bIsInstancePlaying(SND_tdhInstance handle) {
    if (handle == SND_C_NO_INSTANCE) return false;
    SND_M_LOCK;
    // Paused and waiting instances are listed too, so they count as playing although nothing
    // sounds.
    return FindTop(handle) != nullptr;
}

// Negative results are codes: -2.0 for a handle that is not listed, -1.0 for no handle or a switch
// without a child. The voice's own -1.0 and -2.0 pass through, and a StopNGo that is still waiting
// gives 0.0.
float SND_fn_rGetInstancePosition(SND_tdhInstance handle) {
    if (handle == SND_C_NO_INSTANCE) return -1.0f;
    SND_M_LOCK;
    SND_tdst_Instance* i = FindTop(handle);
    if (!i) return -2.0f;
    for (int depth = 0; i->ulKind != SND_C_INST_VOICE; ++depth) {
        SND_tdst_Instance* child = ChildOf(i);
        if (!child || depth >= kMaxEventDepth) return i->ulKind == SND_C_INST_SWITCH ? -1.0f : 0.0f;
        i = child;
    }
    SndReal v = SND_fn_lGetVoiceValue(i->stVoice.hVoice);
    if (v == SND_C_MINUS_ONE) return -1.0f;
    if (v == -2 * SND_C_ONE) return -2.0f;
    return static_cast<float>(v / 65536.0);
}

float SND_fn_rGetEventLength(const SND_tdst_BinEvent* event) {
    if (!event) return -1.0f;
    SND_M_LOCK;
    uint32_t kind = W(event, SND_C_EV_KIND);
    if (SND_fn_bIsVoiceEventKind(kind))
        return static_cast<float>(SND_fn_lGetResourceLength(ResAt(event, 8)) / 65536.0);
    if (kind > 11) Report(SND_ERR_EVENT_KIND, "Invalid sound event type.");
    return -1.0f;
}

// The caller sets ulRequest to choose the answers: 1 kind, 2 loop kind, 4 mode, 8 resource flags.
// The first three get fixed values when not asked for; ulResourceFlags is then left as it was.
void SND_fn_vGetEventInfo(const SND_tdst_BinEvent* event, SND_tdst_EventInfo* info) {
    if (!info) return;
    info->ulKind = 1;
    info->ulLoopKind = 0;
    info->ulMode = 0;
    if (!event) return;
    SND_M_LOCK;
    uint32_t kind = W(event, SND_C_EV_KIND);
    // Reported kinds are one above the stored ones: 4 becomes 5, while 0 stays 0 and a kind over
    // 11 becomes 1.
    if (info->ulRequest & 1) info->ulKind = kind == 0 ? 0 : kind <= 11 ? kind + 1 : 1;
    if (info->ulRequest & 4)
        info->ulMode = SND_fn_bIsVoiceEventKind(kind) ? (W(event, SND_C_EV_INFO) != 0 ? 2 : 1) : 0;
    if (info->ulRequest & 2) info->ulLoopKind = static_cast<uint32_t>(LoopKind(event, 0));
    if (info->ulRequest & 8) {
        info->ulResourceFlags = 0;
        ResourceFlags(event, &info->ulResourceFlags, 0);
    }
}

int32_t SND_fn_lGetEventEditorId(const SND_tdst_BinEvent* event) {
    return event ? static_cast<int32_t>(W(event, SND_C_EV_EDITOR_ID)) : -1;
}

SND_tdst_BinEvent* SND_fn_lGetObjectTypeLastEvent(int32_t type) {
    SND_M_LOCK;
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    return t ? t->pLastEvent : nullptr;
}

// ---------------------------------------------------------------- synchro

void SynchroSound() {
    // Before the start (or after the close) there is nothing to follow.
    if (!g_bStarted) return;
    SND_M_LOCK;
    // A nested call, as when an updated switch starts a volume event, is reported but runs in
    // full; the flag is cleared by the outermost call.
    if (g_bInSynchro) Report(SND_ERR_SYNCHRO, "in SynchroSound");
    bool outer = !g_bInSynchro;
    g_bInSynchro = true;
    // Microphones go first, so the renderer has their new state before the voices are updated.
    for (MicroNode* m = g_pMicroHead; m; m = m->pNext) {
        SND_tdst_MicroVectors state;
        SND_fn_vComputeMicroState(reinterpret_cast<intptr_t>(m), &state);
        SND_fn_vSetMicroTool(m->pId, &state);
    }
    SND_tdst_SoundParams base;
    bool have_base = false;
    int32_t last_object = 0, last_sub_key = 0, last_type = 0;
    Cursor c(g_stList.pHead);
    while (SND_tdst_Instance* i = c.Take()) {
        // Object -1 is exempt from the existence test.
        if (i->ulAlive && i->lObject != -1) {
            SND_tdst_ObjectType* t = SND_fn_pGetObjectType(i->lType);
            int32_t exists = t ? t->stSubKey.pfn_bExists(i->lObject, i->lSubKey) : 1;
            if (!exists) ObjectVanished(i->lSubKey, i->lObject, i->lType);
            i->ulAlive = exists ? 1 : 0;
        }
        SND_tdst_Instance* end = EndOfChain(i);
        // A live instance is updated when its voice's event asks for it. A chain without a voice
        // is updated as well, or a waiting StopNGo would not start its go event.
        bool update = i->ulAlive &&
                      (i->ulKind == SND_C_INST_VOICE
                           ? W(i->pEvent, SND_C_EV_UPDATE) != 0
                           : !end || (end->ulAlive && W(end->pEvent, SND_C_EV_UPDATE) != 0));
        if (update) {
            // Reused while object, sub-key and type stay the same from one instance to the next;
            // the order kept by Link favours such runs.
            if (!have_base || last_object != i->lObject || last_sub_key != i->lSubKey || last_type != i->lType) {
                std::memset(&base, 0, sizeof base);
                base.ulMicroCount = g_ulMicroCount;
                SND_fn_vComputeBaseParams(&base, i->lObject, i->lSubKey, i->lType);
                have_base = true;
                last_object = i->lObject;
                last_sub_key = i->lSubKey;
                last_type = i->lType;
            }
            // This may free the instance, so i is not touched afterwards; the cursor is already
            // past it.
            UpdateAny(i, &base, i, 0);
        } else if (!end) {
            Destroy(i);
        } else if (!SND_fn_bIsVoiceStillPlaying(end->stVoice.hVoice)) {
            // Instances that get no updates end here, once their voice is no longer playing.
            end->stVoice.hVoice = SND_C_NO_VOICE;
            Destroy(i);
        }
    }
    SND_fn_vSynchroTool();
    if (outer) g_bInSynchro = false;
}

// ---------------------------------------------------------------- pause

void SND_fn_vPauseInstance(SND_tdst_Instance* i) {
    // Pauses are counted, so two of them need two resumes. An instance left to run out is skipped,
    // as a paused voice would not reach its end.
    if (!i || i->ulRunOut) return;
    uint32_t was = i->ulPauseCount++;
    if (was > 0 && i->stPauseFade.hTimer == SND_C_NO_TIMER) return;
    // Cancels a resume that is pending or still fading in, so that the next update does not bring
    // the voice back.
    DestroyTimer(i->stPauseFade);
    i->ulPauseFadeState = 0;
    i->ulPauseFadeValue = 0;
    i->ulResumePending = 0;
    if (SND_tdst_Instance* v = EndOfChain(i); v && v->stVoice.hVoice != SND_C_NO_VOICE)
        SND_fn_vPauseVoice(v->stVoice.hVoice);
}

void SND_fn_vResumeInstance(SND_tdst_Instance* i) {
    if (!i || i->ulRunOut || i->ulPauseCount == 0) return;
    if (--i->ulPauseCount != 0) return;
    // The voice itself is resumed by UpdateVoice, after it has received current parameters.
    i->ulResumePending = 1;
    DestroyTimer(i->stPauseFade);
    i->ulPauseFadeState = 0;
    i->ulPauseFadeValue = 0;
}

void SND_fn_vResumeInstanceWithFade(SND_tdst_Instance* i, float fade, uint32_t curve) {
    if (!i || i->ulRunOut) return;
    if (fade == 0.0f) {
        SND_fn_vResumeInstance(i);
        return;
    }
    // The fade starts when the last pause is lifted: with a count of 2, this call brings it to 1
    // and does nothing else.
    if (i->ulPauseCount == 0) return;
    if (--i->ulPauseCount != 0) return;
    StartFade(i->stPauseFade, ToReal(fade), curve);
    i->ulResumePending = 1;
    i->ulPauseFadeState = 1;
}

namespace {
// Takes the lock once for the whole walk, so a pause or resume of many instances is not
// interleaved with a synchro from another thread.
template <class Match, class Act>
void ForEach(Match match, Act act) {
    if (!g_bStarted) return;
    SND_M_LOCK;
    Cursor c(g_stList.pHead);
    while (SND_tdst_Instance* i = c.Take())
        if (match(i)) act(i);
}
bool Any(const SND_tdst_Instance*) { return true; }
}  // namespace

void SND_fn_vPauseAllInstances() { ForEach(Any, SND_fn_vPauseInstance); }
void SND_fn_vResumeAllInstances() { ForEach(Any, SND_fn_vResumeInstance); }
void SND_fn_vResumeAllInstancesWithFade(float fade, uint32_t curve) {
    ForEach(Any, [&](SND_tdst_Instance* i) { SND_fn_vResumeInstanceWithFade(i, fade, curve); });
}
void SND_fn_vPauseObjectTypeInstances(int32_t type) {
    ForEach([&](const SND_tdst_Instance* i) { return i->lType == type; }, SND_fn_vPauseInstance);
}
void SND_fn_vResumeObjectTypeInstances(int32_t type) {
    ForEach([&](const SND_tdst_Instance* i) { return i->lType == type; }, SND_fn_vResumeInstance);
}
void SND_fn_vPauseAllButObjectType(int32_t type) {
    ForEach([&](const SND_tdst_Instance* i) { return i->lType != type; }, SND_fn_vPauseInstance);
}
void SND_fn_vResumeAllButObjectType(int32_t type) {
    ForEach([&](const SND_tdst_Instance* i) { return i->lType != type; }, SND_fn_vResumeInstance);
}
void SND_fn_vPauseObjectInstances(int32_t object, int32_t type) {
    ForEach([&](const SND_tdst_Instance* i) { return i->lObject == object && i->lType == type; },
            SND_fn_vPauseInstance);
}
void SND_fn_vResumeObjectInstances(int32_t object, int32_t type) {
    ForEach([&](const SND_tdst_Instance* i) { return i->lObject == object && i->lType == type; },
            SND_fn_vResumeInstance);
}

// Neither this nor SND_fn_pFindInstance takes the lock; the caller must hold it for as long as it
// uses the pointer.
SND_tdst_Instance* SND_fn_pFirstInstance() { return g_stList.pHead; }
SND_tdst_Instance* SND_fn_pFindInstance(SND_tdhInstance handle) { return FindTop(handle); }

// ---------------------------------------------------------------- microphones

void SND_fn_vSetMicrophoneCallbacks(const SND_tdpfnMicroCallback callbacks[4]) {
    // The four are later called without a null test, so each must be set.
    SND_M_LOCK;
    for (int k = 0; k < 4; ++k) g_apfnMicro[k] = callbacks[k];
}

intptr_t SND_fn_lCreateMicrophone() {
    SND_M_LOCK;
    if (g_ulMicroCount >= 2) {
        Report(SND_ERR_WARNING, "Too many microphone");
        return -1;
    }
    auto* n = static_cast<MicroNode*>(SND_fn_pvMallocSnd(sizeof(MicroNode)));
    *n = {nullptr, nullptr, nullptr};
    SND_tdst_MicroVectors state;
    // The callbacks get the node's address here, before the caller knows it as a handle, so they
    // must cope with one they have not seen.
    SND_fn_vComputeMicroState(reinterpret_cast<intptr_t>(n), &state);
    n->pId = SND_fn_hCreateMicroTool(&state);
    ++g_ulMicroCount;
    // Appended at the tail, so earlier microphones keep their index in SND_fn_lGetMicrophoneAt.
    MicroNode** at = &g_pMicroHead;
    MicroNode* previous = nullptr;
    while (*at) {
        previous = *at;
        at = &(*at)->pNext;
    }
    n->pPrevious = previous;
    *at = n;
    return reinterpret_cast<intptr_t>(n);
}

void SND_fn_vDestroyAllMicrophones() {
    SND_M_LOCK;
    g_ulMicroCount = 0;
    while (MicroNode* n = g_pMicroHead) {
        g_pMicroHead = n->pNext;
        if (n->pId) SND_fn_vDeleteMicroTool(n->pId);
        SND_fn_vFreeSnd(n);
    }
}

void SND_fn_vComputeMicroState(intptr_t microphone, SND_tdst_MicroVectors* out) {
    float v[4][3];
    for (int k = 0; k < 4; ++k) g_apfnMicro[k](microphone, v[k]);
    // 16.16 fixed point; a camera far out or cut across the world in one
    // frame (its velocity) saturates instead of wrapping, and NaN is 0.
    auto one = [](float f) {
        // Double holds the product exactly: 1.5 gives 98304, and 40000.0 gives 2621440000, which
        // is over the 32-bit limit and is held at 2147483647.
        const double v = double(f) * 65536.0;
        if (!(v == v)) return SndReal{0};
        if (v >= double(INT32_MAX)) return SndReal{INT32_MAX};
        if (v <= double(INT32_MIN)) return SndReal{INT32_MIN};
        return static_cast<SndReal>(v);
    };
    auto fix = [&one](const float* f) { return SND_tdst_Vector{one(f[0]), one(f[1]), one(f[2])}; };
    out->stPosition = fix(v[0]);
    out->stVelocity = fix(v[1]);
    out->stFront = fix(v[2]);
    out->stSide = fix(v[3]);
    // A zero vector has no direction, so a unit axis replaces it: x for the front and y for the
    // side.
    if (out->stFront.x == 0 && out->stFront.y == 0 && out->stFront.z == 0) out->stFront.x = SND_C_ONE;
    if (out->stSide.x == 0 && out->stSide.y == 0 && out->stSide.z == 0) out->stSide.y = SND_C_ONE;
}

uint32_t SND_fn_ulGetMicrophoneCount() { return g_ulMicroCount; }

// The microphone of a list position and its renderer record (parameters).
intptr_t SND_fn_lGetMicrophoneAt(uint32_t index, SND_tdst_Microphone** id) {
    // An index past the end gives 0 and a null record.
    MicroNode* n = g_pMicroHead;
    for (uint32_t k = 0; n && k < index; ++k) n = n->pNext;
    if (id) *id = n ? n->pId : nullptr;
    return reinterpret_cast<intptr_t>(n);
}

// ---------------------------------------------------------------- constant exports

void SND_fn_vSynchroTimer() {}
void SND_fn_vDesInitErrorSnd() {}
void SND_fn_vDesInitMallocSnd() {}
void SND_fn_vDesInitStreamAsyncSnd() {}
void SND_fn_vInitErrorSnd(const void*) {}
bool SND_fn_bInitMallocSnd() { return true; }
uint32_t SND_fn_ulGetNumberOfSoundEventGroup() { return 0; }
bool SND_fn_bIsScriptModeUsed() { return false; }
bool SND_fn_bGetSoundEventNameFromEditorId(uint32_t, char*, uint32_t) { return false; }
uint32_t SND_fn_ulGetListOfSoundEventNameInGroup(uint32_t, char*, uint32_t) { return 0; }

namespace snd {
// Optional hook, called with the final parameters just before they go to the renderer, at the
// start and at each update.
void (*g_pfnVoiceParams)(const SND_tdst_Instance*, const SND_tdst_SoundParams*) = nullptr;
void SetNextInstanceHandle(int32_t handle) { g_lNextHandle = handle; }
// Counts top-level instances; children are left out.
uint32_t InstanceCount() { return g_stList.ulCount; }
}  // namespace snd
