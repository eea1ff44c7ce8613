/*
 * Holds the registry of object types, with their callbacks, their volumes and fades, and the
 * volumes of single objects, and builds a sound's parameters from it. SND_fn_vComputeBaseParams
 * first fills a record from the type's callbacks; SND_fn_vApplyEventParams then adds the event's
 * roll-off, flags, pitch, pan and layers to it. The volume is a sum in decibels of the type's
 * line, the type, the object and the event. Fades are not stepped in the background: their value
 * is worked out from a timer when it is asked for, and that call also ends a finished fade.
 */
#include "sndobjtp.h"

#include <cstring>

#include "Platform/Kernel/VirtualMemory.h"
#include "ToolArch/sndxdtool.h"
#include "sndmaths.h"
#include "sndpc.h"
#include "sndreal.h"
#include "sndthrd.h"
#include "sound3d.h"

namespace {

constexpr char kFile[] = "sndobjtp";
constexpr int32_t SND_ERR_MULTILAYER = 29;

// The array may move when a type is registered, so a type is named by its index and a pointer into
// the array must not be kept across a registration.
SND_tdst_ObjectType* g_pTypes = nullptr;
int32_t g_lTypeCount = 0;
struct LineList {
    SND_tdst_VolumeLine* pHead = nullptr;
    SND_tdst_VolumeLine* pTail = nullptr;
};
LineList g_stLines;
bool g_bLinesCleared = false;
bool g_bDoppler = true;
// One table serves all instances. Each event with layer masks overwrites it, so it has to be read
// before the next one is applied.
SND_tdst_MultiLayerTable g_stLayers;

// Taken again by nested calls, for instance when ChangeVolumeForObjectWithFade calls
// SND_fn_vSetObjectVolumeNow, so the critical section must allow re-entry by the same thread.
struct Lock {
    explicit Lock(int line) {
        SND_fn_vEnterCriticalSectionThreadSnd_();
        SND_fn_vMouchardThreadsnd(kFile, line);
    }
    ~Lock() { SND_fn_vQuitCriticalSectionThreadSnd(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};
// A macro, so that __LINE__ is the line of the function taking the lock. The fixed variable name
// allows one lock per scope.
#define SND_M_LOCK Lock lock_(__LINE__)

// Defaults for callbacks that a type leaves null, which lets the rest of the code call them
// without a test. The extra inputs default to 1, so that a x input + b becomes a + b.
void Zero(int32_t, float* out) { out[0] = out[1] = out[2] = 0.0f; }
void ExtraOnes(int32_t, const SND_tdst_BinEvent*, float* pitch, float* pan, float* volume) {
    if (pitch) *pitch = 1.0f;
    if (pan) *pan = 1.0f;
    if (volume) *volume = 1.0f;
}
int32_t Nought(int32_t, uint32_t) { return 0; }
int32_t NoughtLayer(int32_t, uint32_t, uint32_t) { return 0; }
int32_t Audible(int32_t, intptr_t) { return 1; }
void SubZero(int32_t, int32_t, float* out) { out[0] = out[1] = out[2] = 0.0f; }
int32_t Exists(int32_t, int32_t) { return 1; }

// Cuts toward zero instead of rounding. The value must lie within the 16.16 range of about -32768
// to 32768.
SndReal Fix(float v) { return static_cast<SndReal>(v * 65536.0f); }
SND_tdst_Vector FixVector(const float* f) { return {Fix(f[0]), Fix(f[1]), Fix(f[2])}; }
SndReal AddDb(SndReal a, SndReal b) {
    int64_t s = int64_t{a} + b;
    return s < SND_C_MIN_DB ? SND_C_MIN_DB : static_cast<SndReal>(s > INT32_MAX ? INT32_MAX : s);
}
// Coefficients come from bank data: a x input + b saturates rather than wraps.
SndReal AddSat(SndReal a, SndReal b) {
    int64_t s = int64_t{a} + b;
    return static_cast<SndReal>(s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : s);
}
// A fade without a positive length counts as complete, which also avoids a division by zero.
SndReal Ratio(SndReal part, SndReal whole) { return whole <= 0 ? SND_C_ONE : SND_fn_rDivRealRealSnd(part, whole); }

// Resets the caller's handle as well, so a second call does nothing.
void Destroy(intptr_t& timer) {
    if (timer != SND_C_NO_TIMER) SND_fn_vDestroyTimer(timer);
    timer = SND_C_NO_TIMER;
}

// A null result means that the object plays at 0 dB, as no entry is kept for that volume.
SND_tdst_ObjectVolume* FindVolume(SND_tdst_ObjectType* t, int32_t object) {
    for (SND_tdst_ObjectVolume* v = t->pHead; v; v = v->pNext)
        if (v->lObject == object) return v;
    return nullptr;
}

void RemoveVolume(SND_tdst_ObjectType* t, SND_tdst_ObjectVolume* v) {
    // The timer goes first, since its handle is lost with the entry. Pointers to v are dead after
    // this call.
    Destroy(v->hTimer);
    if (v->pPrevious) v->pPrevious->pNext = v->pNext;
    else t->pHead = v->pNext;
    if (v->pNext) v->pNext->pPrevious = v->pPrevious;
    else t->pTail = v->pPrevious;
    --t->ulCount;
    SND_fn_vFreeSnd(v);
}

// The caller must have checked that the object has no entry yet: FindVolume stops at the first
// match and would hide a second one.
SND_tdst_ObjectVolume* AppendVolume(SND_tdst_ObjectType* t, int32_t object) {
    auto* v = static_cast<SND_tdst_ObjectVolume*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_ObjectVolume)));
    if (!v) return nullptr;
    std::memset(v, 0, sizeof *v);
    v->lObject = object;
    // Needed because the getters treat a handle other than SND_C_NO_TIMER as a running fade.
    v->hTimer = SND_C_NO_TIMER;
    v->pPrevious = t->pTail;
    v->pOwner = t;
    if (t->pTail) t->pTail->pNext = v;
    else t->pHead = v;
    t->pTail = v;
    ++t->ulCount;
    return v;
}

// Starts a fade from current and replaces a running one. The caller must work out current
// beforehand, as this destroys the timer it depends on. The target itself is stored by the caller.
void FadeOf(intptr_t& timer, SndReal& from, SndReal target, uint32_t& direction, SndReal& duration, SndReal& offset,
            uint32_t& curve, SndReal current, SndReal time, uint32_t new_curve) {
    from = current;
    Destroy(timer);
    direction = from < target ? 1 : 2;
    duration = time;
    offset = 0;
    curve = new_curve;
    timer = SND_fn_lCreateTimer();
}

// The roll-off that a type's callback gives for an object.
void TypeRollOff(SND_tdst_SoundParams* p, const SND_tdst_ObjectType* t, int32_t object) {
    p->ulFlags &= ~uint32_t{SND_C_PARAM_ROLL_OFF};
    // -2 marks a word as not set; whatever is still at -2 at the end takes the default's value.
    p->stRollOff = {-2, -2, -2, -2};
    float f[4];
    if (t->pfn_bRollOff && t->pfn_bRollOff(object, f) == 1) {
        SND_tdst_RollOff& r = p->stRollOff;
        if (f[0] == -1.0f) {
            SND_fn_vDisplayError(SND_ERR_WARNING,
                                 "Invalid RollOff parameter received: fDistSatur cannot be disabled.");
            r.rDistSatur = 0;
        } else {
            r.rDistSatur = Fix(f[0]);
        }
        // The callback says "off" with -1.0, the engine with the raw word -1. Fix would turn -1.0
        // into -65536, so the test must come before the conversion.
        r.rClamp = f[1] == -1.0f ? -1 : Fix(f[1]);
        // The two distances of the linear part work as a pair: both off, or both on with the
        // inaudible one farther. A pair that breaks this is reported and switched off as a whole.
        bool transit_off = f[2] == -1.0f, inaudible_off = f[3] == -1.0f;
        if (transit_off && inaudible_off) {
            r.rTransitLinear = r.rDistInaudible = -1;
        } else if (transit_off != inaudible_off) {
            SND_fn_vDisplayError(SND_ERR_WARNING,
                                 "Invalid RollOff parameter received: Transition and inaudible distances are not "
                                 "in phase.");
            r.rTransitLinear = r.rDistInaudible = -1;
        } else if (f[3] <= f[2]) {
            SND_fn_vDisplayError(SND_ERR_WARNING,
                                 "Invalid RollOff parameter received: Inaudible distance must be greater than "
                                 "transition distance.");
            r.rTransitLinear = r.rDistInaudible = -1;
        } else {
            r.rTransitLinear = Fix(f[2]);
            r.rDistInaudible = Fix(f[3]);
        }
        p->ulFlags |= SND_C_PARAM_ROLL_OFF;
    }
    // Without a roll-off from the callback the words are filled here but the flag stays clear, so
    // the conversion in sndmicro.cpp goes by the default in force at that time.
    SND_tdst_RollOff d;
    SND_fn_vGetDefaultRollOff(&d);
    SND_tdst_RollOff& r = p->stRollOff;
    if (r.rDistSatur == -2) r.rDistSatur = d.rDistSatur;
    if (r.rClamp == -2) r.rClamp = d.rClamp;
    if (r.rTransitLinear == -2) r.rTransitLinear = d.rTransitLinear;
    if (r.rDistInaudible == -2) r.rDistInaudible = d.rDistInaudible;
}

// The event's own roll-off, -2 for the values it does not set; false when it
// has none.
bool EventRollOff(const SND_tdst_BinEvent* e, SND_tdst_RollOff* out) {
    uint32_t kind = SND_fn_ulEventWord(e, 4);
    // The four words start at 28 in events of kind 1 and at 24 in kinds 5, 6, 7 and 9. Other kinds
    // carry none, which 0 stands for.
    uint32_t at = kind == 1 ? 28 : (kind == 5 || kind == 6 || kind == 7 || kind == 9) ? 24 : 0;
    if (at == 0) return false;
    SndReal v[4];
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        v[k] = static_cast<SndReal>(SND_fn_ulEventWord(e, at + 4 * k));
        any |= v[k] != -2;
    }
    // Four words of -2 mean that the event leaves the roll-off alone; out is then not written.
    if (!any) return false;
    // One set word is enough to count: an event that sets just the clamp yields that clamp with
    // the current default's other three values.
    SND_tdst_RollOff d;
    SND_fn_vGetDefaultRollOff(&d);
    *out = {v[0] == -2 ? d.rDistSatur : v[0], v[1] == -2 ? d.rClamp : v[1], v[2] == -2 ? d.rTransitLinear : v[2],
            v[3] == -2 ? d.rDistInaudible : v[3]};
    return true;
}

}  // namespace

// ---------------------------------------------------------------- registration

SND_tdst_VolumeLine* SND_fn_pCreateVolumeLine() {
    SND_M_LOCK;
    if (!g_bLinesCleared) {
        g_stLines = {};
        g_bLinesCleared = true;
    }
    // The line belongs to this list, not to the caller, and lives until SND_fn_vFreeObjectTypes
    // frees them all together.
    auto* l = static_cast<SND_tdst_VolumeLine*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_VolumeLine)));
    if (!l) return nullptr;
    *l = {0, nullptr, g_stLines.pTail, &g_stLines};
    if (g_stLines.pTail) g_stLines.pTail->pNext = l;
    else g_stLines.pHead = l;
    g_stLines.pTail = l;
    return l;
}

// Returns the index of the new type, or -1 when memory runs out. The line is stored as a pointer,
// so it must outlive the type; null means no line.
int32_t SND_fn_lRegisterObjectType(const SND_tdst_ObjectTypeCallbacks* callbacks, SND_tdst_VolumeLine* line) {
    SND_M_LOCK;
    auto* grown = static_cast<SND_tdst_ObjectType*>(
        SND_fn_pvReAllocSnd(g_pTypes, static_cast<uint32_t>((g_lTypeCount + 1) * sizeof(SND_tdst_ObjectType))));
    // g_pTypes is replaced after this test, so a failed growth leaves the earlier types usable.
    if (!grown) return -1;
    g_pTypes = grown;
    SND_tdst_ObjectType& t = g_pTypes[g_lTypeCount];
    std::memset(&t, 0, sizeof t);
    if (callbacks) t.stCallbacks = *callbacks;
    SND_tdst_ObjectTypeCallbacks& c = t.stCallbacks;
    // From here on the callbacks tested are non-null. The name and roll-off callbacks have no
    // default and stay null until set.
    if (!c.pfn_vPosition) c.pfn_vPosition = Zero;
    if (!c.pfn_vVelocity) c.pfn_vVelocity = Zero;
    if (!c.pfn_vExtraInputs) c.pfn_vExtraInputs = ExtraOnes;
    if (!c.pfn_lSwitchValue) c.pfn_lSwitchValue = Nought;
    if (!c.pfn_lMultiLayer) c.pfn_lMultiLayer = NoughtLayer;
    if (!c.pfn_bAudible) c.pfn_bAudible = Audible;
    if (!c.pfn_vRow0) c.pfn_vRow0 = Zero;
    if (!c.pfn_vRow1) c.pfn_vRow1 = Zero;
    if (!c.pfn_vRow2) c.pfn_vRow2 = Zero;
    t.stSubKey = {SubZero, SubZero, Exists, 1};
    t.pLine = line;
    t.hTimer = SND_C_NO_TIMER;
    // The count goes up last, so SND_fn_pGetObjectType cannot hand out the slot before it is
    // filled.
    return g_lTypeCount++;
}

void SND_fn_vSetObjectTypeCallbacks(int32_t type, const SND_tdst_SubKeyCallbacks* callbacks) {
    SND_M_LOCK;
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    if (!t || !callbacks) return;
    // Replaces the whole set, including ulAbsolute, which decides how the sub-key's position is
    // read.
    t->stSubKey = *callbacks;
    if (!t->stSubKey.pfn_vPosition) t->stSubKey.pfn_vPosition = SubZero;
    if (!t->stSubKey.pfn_vVelocity) t->stSubKey.pfn_vVelocity = SubZero;
    if (!t->stSubKey.pfn_bExists) t->stSubKey.pfn_bExists = Exists;
}

void SND_fn_vSetObjectTypeNameCallback(int32_t type, void (*callback)(int32_t, char*, uint32_t)) {
    SND_M_LOCK;
    // Type 0, the fallback for unknown types, is refused here.
    if (type >= 1 && type < g_lTypeCount) g_pTypes[type].pfn_vName = callback;
}

void SND_fn_vSetObjectTypeCallback(int32_t type, int32_t (*roll_off)(int32_t, float*)) {
    SND_M_LOCK;
    if (type >= 1 && type < g_lTypeCount) g_pTypes[type].pfn_bRollOff = roll_off;
}

int32_t SND_fn_lGetObjectTypeCount() { return g_lTypeCount; }

// Takes no lock. The pointer is good until the next registration or SND_fn_vFreeObjectTypes.
SND_tdst_ObjectType* SND_fn_pGetObjectType(int32_t type) {
    return type >= 0 && type < g_lTypeCount ? &g_pTypes[type] : nullptr;
}

// Frees each type's timers and object volumes before the array that leads to them, and the lines
// after the types that point to them. It takes no lock, so the caller must see to it that nobody
// else is using the registry. Registration can start afresh afterwards.
void SND_fn_vFreeObjectTypes() {
    for (int32_t k = 0; k < g_lTypeCount; ++k) {
        Destroy(g_pTypes[k].hTimer);
        while (g_pTypes[k].pHead) RemoveVolume(&g_pTypes[k], g_pTypes[k].pHead);
    }
    if (g_pTypes) SND_fn_vFreeSnd(g_pTypes);
    g_pTypes = nullptr;
    g_lTypeCount = 0;
    while (SND_tdst_VolumeLine* l = g_stLines.pHead) {
        g_stLines.pHead = l->pNext;
        SND_fn_vFreeSnd(l);
    }
    g_stLines = {};
    g_bLinesCleared = false;
}

// ---------------------------------------------------------------- volumes

float SND_fn_rGetVolumeLine(const SND_tdst_VolumeLine* line) {
    return line ? static_cast<float>(line->rValue / 65536.0) : 0.0f;
}

void SND_fn_vSetVolumeLine(SND_tdst_VolumeLine* line, float db) {
    {
        SND_M_LOCK;
        if (line) line->rValue = Fix(db);
    }
    SynchroSound();
}

float SND_fn_rGetTypeVolume(int32_t type) {
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    // rVolume is the target, so during a fade this is where the volume is heading, not what is
    // heard.
    return t ? static_cast<float>(t->rVolume / 65536.0) : 0.0f;
}

// Jumps to the value and drops a running fade. It takes no lock; both callers in this file hold
// it.
void SND_fn_vResetTypeVolume(int32_t type, SndReal value) {
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    if (!t) return;
    Destroy(t->hTimer);
    t->ulDirection = 0;
    t->rDuration = t->rOffset = 0;
    t->ulCurve = t->ulReserved = 0;
    t->rVolumeFrom = t->rVolume = value;
}

void SND_fn_vSetTypeVolume(int32_t type, float db) {
    {
        SND_M_LOCK;
        SND_fn_vResetTypeVolume(type, Fix(db));
    }
    SynchroSound();
}

void SND_fn_vSetTypeVolumeWithFade(int32_t type, SndReal target, SndReal time, uint32_t curve) {
    SND_M_LOCK;
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    if (!t) return;
    if (time == 0) {
        SND_fn_vResetTypeVolume(type, target);
        return;
    }
    // Read before rVolume is overwritten, because it depends on the old target and the old timer.
    // A fade that interrupts another thus starts from the level reached so far.
    SndReal from = SND_fn_lGetTypeVolumeNow(type, true);
    t->rVolume = target;
    FadeOf(t->hTimer, t->rVolumeFrom, target, t->ulDirection, t->rDuration, t->rOffset, t->ulCurve, from, time, curve);
}

// With advance false it returns the target and changes nothing. With advance true it evaluates the
// fade and ends it once its time is over, so the caller needs the lock.
SndReal SND_fn_lGetTypeVolumeNow(int32_t type, bool advance) {
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    if (!t) return 0;
    if (t->hTimer == SND_C_NO_TIMER || !advance) return t->rVolume;
    // A fade from 0 to -96 dB that has run 1.0 of 2.0 has a ratio of 0.5, and on curve 0 gives
    // about -5.9 dB.
    SndReal elapsed = SND_fn_rGetCurrentTime(t->hTimer) + t->rOffset;
    if (elapsed < t->rDuration)
        return SND_fn_rBlendDbOnCurve(Ratio(elapsed, t->rDuration), t->ulCurve, t->rVolumeFrom, t->rVolume);
    Destroy(t->hTimer);
    t->ulDirection = 0;
    t->rDuration = t->rOffset = 0;
    t->rVolumeFrom = t->rVolume;
    return t->rVolume;
}

float SND_fn_rGetObjectVolume(int32_t object, int32_t type) {
    SND_M_LOCK;
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    SND_tdst_ObjectVolume* v = t ? FindVolume(t, object) : nullptr;
    return v ? static_cast<float>(v->rTarget / 65536.0) : 0.0f;
}

void SND_fn_vSetObjectVolume(int32_t object, int32_t type, float db) {
    SND_fn_vSetObjectVolumeNow(type, object, Fix(db));
    SynchroSound();
}

// Takes the type first, whereas SND_fn_vSetObjectVolume and the getters take the object first.
// Both are int32_t, so the compiler does not notice a swap.
void SND_fn_vSetObjectVolumeNow(int32_t type, int32_t object, SndReal value) {
    SND_M_LOCK;
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    if (!t) return;
    SND_tdst_ObjectVolume* v = FindVolume(t, object);
    // 0 dB is stored as the absence of an entry, which keeps the list down to the objects that
    // differ.
    if (value == 0) {
        if (v) RemoveVolume(t, v);
        return;
    }
    if (!v) v = AppendVolume(t, object);
    if (!v) {
        SND_fn_vDisplayError(SND_ERR_MEMORY, "Cannot change volume for object, out of memory.");
        return;
    }
    Destroy(v->hTimer);
    v->ulDirection = 0;
    v->rDuration = v->rOffset = 0;
    v->rFrom = v->rTarget = value;
}

void ChangeVolumeForObjectWithFade(int32_t type, int32_t object, SndReal target, SndReal time, uint32_t curve) {
    SND_M_LOCK;
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    if (!t) return;
    SND_tdst_ObjectVolume* v = FindVolume(t, object);
    // Asking again for the target of a running fade ends that fade at once and jumps to the
    // target.
    if (time == 0 || (v && v->rTarget == target)) {
        SND_fn_vSetObjectVolumeNow(type, object, target);
        return;
    }
    SndReal from = SND_fn_lGetObjectVolumeNow(object, type, true);
    // Searched again because the call above removes the entry when an earlier fade to 0 dB has
    // just finished, which would leave v dangling.
    v = FindVolume(t, object);
    if (!v) v = AppendVolume(t, object);
    if (!v) {
        SND_fn_vDisplayError(SND_ERR_MEMORY,
                             "ChangeVolumeForObjectWithFade> Cannot change volume for object, out of memory.");
        return;
    }
    v->rTarget = target;
    FadeOf(v->hTimer, v->rFrom, target, v->ulDirection, v->rDuration, v->rOffset, v->ulCurve, from, time, curve);
}

void SND_fn_vRemoveObjectVolume(int32_t type, int32_t object) {
    SND_M_LOCK;
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    if (!t) return;
    if (SND_tdst_ObjectVolume* v = FindVolume(t, object)) RemoveVolume(t, v);
}

// Works like SND_fn_lGetTypeVolumeNow for one object, but with advance true it may also remove the
// entry, so pointers to it must not be kept across the call.
SndReal SND_fn_lGetObjectVolumeNow(int32_t object, int32_t type, bool advance) {
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    SND_tdst_ObjectVolume* v = t ? FindVolume(t, object) : nullptr;
    if (!v) return 0;
    if (v->hTimer == SND_C_NO_TIMER || !advance) return v->rTarget;
    SndReal elapsed = SND_fn_rGetCurrentTime(v->hTimer) + v->rOffset;
    if (elapsed < v->rDuration)
        return SND_fn_rBlendDbOnCurve(Ratio(elapsed, v->rDuration), v->ulCurve, v->rFrom, v->rTarget);
    Destroy(v->hTimer);
    v->ulDirection = 0;
    v->rFrom = v->rTarget;
    // A fade down to or up to 0 dB needs its entry while it runs; once it is over the entry goes,
    // as 0 dB means no entry.
    if (v->rTarget == 0) {
        RemoveVolume(t, v);
        return 0;
    }
    return v->rTarget;
}

// ---------------------------------------------------------------- roll-off, Doppler, channels

void SND_fn_vSetDefaultRollOffParams(float dist_satur, float clamp, float transit_linear, float dist_inaudible) {
    // Written as a negation so that a NaN is refused along with 0 and negative values, -1
    // included.
    if (!(dist_satur > 0.0f)) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "DistSatur must be greater than 0.");
        return;
    }
    if (transit_linear != -1.0f && dist_inaudible != -1.0f && dist_inaudible < transit_linear) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "DistInaudible must be greater than TransitLinear.");
        return;
    }
    // Maps the float -1.0 to the raw word -1 that marks a distance as off.
    auto real = [](float v) { return v == -1.0f ? SndReal{-1} : Fix(v); };
    SND_tdst_RollOff r{real(dist_satur), real(clamp), real(transit_linear), real(dist_inaudible)};
    SND_fn_vSetDefaultRollOffAll(&r);
}

bool SND_fn_bGetRollOffStaticParameter(const SND_tdst_BinEvent* event, float* out) {
    if (!event || !out) return false;
    SND_tdst_RollOff r;
    if (!EventRollOff(event, &r)) return false;
    const SndReal v[4] = {r.rDistSatur, r.rClamp, r.rTransitLinear, r.rDistInaudible};
    // Turns the raw word -1 back into -1.0; a plain division would give a tiny negative number
    // instead of the mark.
    for (int k = 0; k < 4; ++k) out[k] = v[k] == -1 ? -1.0f : static_cast<float>(v[k] / 65536.0);
    return true;
}

void SND_fn_vSetDopplerFactorReal(float factor) {
    // The flag marks later records of whole objects as free of Doppler, while the factor itself
    // goes to the sound maths and to the tool layer.
    g_bDoppler = factor != 0.0f;
    SND_fn_vSetDopplerFactor(Fix(factor));
    SND_fn_vSetDopplerFactorTool(Fix(factor));
}

bool SND_fn_bGetDopplerFlag() { return g_bDoppler; }

void SND_fn_vSetChannelValueReal(float value, float time, uint32_t curve, int32_t channel, uint32_t extra) {
    SND_fn_vSetChannelValueTool(Fix(value), Fix(time), curve, channel, extra);
}

// ---------------------------------------------------------------- parameters

void SND_fn_vComputeBaseParams(SND_tdst_SoundParams* p, int32_t object, int32_t sub_key, int32_t type) {
    p->ulFlags = 0;
    p->ulSwitchValuesSet = 0;
    p->aul_SwitchValues[0] = p->aul_SwitchValues[1] = 0;
    p->rVolume = 0;
    p->ulPan = 64;
    p->rPitch = SND_C_ONE;
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(type);
    // An unknown type borrows type 0. With no type registered at all, the position, roll-off and
    // microphone entries keep their earlier contents.
    if (!t) t = SND_fn_pGetObjectType(0);
    if (!t) return;
    const SND_tdst_ObjectTypeCallbacks& c = t->stCallbacks;
    if (sub_key != -1) {
        float pos[3], vel[3];
        t->stSubKey.pfn_vPosition(object, sub_key, pos);
        t->stSubKey.pfn_vVelocity(object, sub_key, vel);
        if (t->stSubKey.ulAbsolute) {
            p->stPosition = FixVector(pos);
            p->stVelocity = FixVector(vel);
        } else {
            float r0[3], r1[3], r2[3], origin[3], speed[3];
            c.pfn_vRow0(object, r0);
            c.pfn_vRow1(object, r1);
            c.pfn_vRow2(object, r2);
            c.pfn_vPosition(object, origin);
            c.pfn_vVelocity(object, speed);
            float wp[3], wv[3];
            for (int k = 0; k < 3; ++k) {
                // The three rows are the object's axes in world space and turn the sub-key's local
                // position. With origin (10, 0, 0), rows (0, 1, 0) and (-1, 0, 0) and a local
                // position of (1, 2, 0), the result is (8, 1, 0). The velocity is turned alike and
                // added to the object's own.
                wp[k] = origin[k] + pos[0] * r0[k] + pos[1] * r1[k] + pos[2] * r2[k];
                wv[k] = speed[k] + vel[0] * r0[k] + vel[1] * r1[k] + vel[2] * r2[k];
            }
            p->stPosition = FixVector(wp);
            p->stVelocity = FixVector(wv);
        }
    } else if (object == -1) {
        // -1 means that there is no object, so the sound has no place in the world and plays by
        // its pan and volume alone.
        p->ulFlags = SND_C_PARAM_2D | SND_C_PARAM_NO_DOPPLER;
        p->stPosition = p->stVelocity = {0, 0, 0};
    } else {
        float pos[3], vel[3];
        c.pfn_vPosition(object, pos);
        c.pfn_vVelocity(object, vel);
        p->stPosition = FixVector(pos);
        p->stVelocity = FixVector(vel);
        if (!g_bDoppler) p->ulFlags |= SND_C_PARAM_NO_DOPPLER;
    }
    if (object != -1) TypeRollOff(p, t, object);
    else p->stRollOff = {-2, -2, -2, -2};
    // The record holds two microphone entries, whatever the count says.
    uint32_t count = p->ulMicroCount > 2 ? 2 : p->ulMicroCount;
    for (uint32_t k = 0; k < count; ++k) {
        SND_tdst_Microphone* id = nullptr;
        intptr_t m = SND_fn_lGetMicrophoneAt(k, &id);
        p->ast_Micro[k].ulMicrophone = id ? plat::ToEngineAddress(id) : 0;
        // Without an object there is nobody to ask, so the microphone is simply enabled. The
        // conversion in sndmicro.cpp matches these address and enabled pairs.
        p->ast_Micro[k].ulEnabled = object == -1 ? 1 : static_cast<uint32_t>(c.pfn_bAudible(object, m));
    }
}

// Takes no lock, although reading the volumes can end fades and remove an object's entry, so the
// caller should hold it.
void SND_fn_vApplyEventParams(SND_tdst_Instance* instance, SND_tdst_SoundParams* p) {
    const SND_tdst_BinEvent* e = instance->pEvent;
    uint32_t kind = SND_fn_ulEventWord(e, SND_C_EV_KIND);
    SND_tdst_ObjectType* t = SND_fn_pGetObjectType(instance->lType);
    int32_t object = instance->lObject;
    SND_tdst_RollOff r;
    // The event's roll-off takes precedence over the one that the type's callback gave.
    if (EventRollOff(e, &r)) {
        p->stRollOff = r;
        p->ulFlags |= SND_C_PARAM_ROLL_OFF;
    }
    if (SND_fn_ulEventWord(e, SND_C_EV_DOPPLER) == 0) p->ulFlags |= SND_C_PARAM_NO_DOPPLER;
    if (SND_fn_ulEventWord(e, SND_C_EV_3D) == 0) p->ulFlags |= SND_C_PARAM_2D;
    if (t && t->pLine) p->rVolume = AddDb(p->rVolume, t->pLine->rValue);
    SndReal tv = SND_fn_lGetTypeVolumeNow(instance->lType, true);
    SndReal ov = SND_fn_lGetObjectVolumeNow(object, instance->lType, true);
    if (tv != 0 || ov != 0) p->rVolume = AddDb(p->rVolume, AddDb(tv, ov));
    // Sets the pitch afresh, discarding the value in the record; the event's factors then multiply
    // it.
    p->rPitch = instance->ulKind == SND_C_INST_VOICE ? instance->stVoice.rPitch : SND_C_ONE;
    if (kind == 1) {
        SndReal factor = static_cast<SndReal>(SND_fn_ulEventWord(e, 16));
        if (factor != SND_C_ONE) p->rPitch = SND_fn_rMulRealRealSnd(factor, p->rPitch);
    }
    if (t && (kind == 5 || kind == 6 || kind == 7 || kind == 9)) {
        // Each quantity in use is worked out as a x input + b. Kinds 5, 6 and 7 carry one pair, a
        // at 12 and b at 16, for pitch, volume and pan in turn. Kind 9 packs three pairs into the
        // words at 12, 16 and 20, where a zero word means that the quantity is not used.
        SndReal a[3] = {0, 0, 0}, b[3] = {0, 0, 0};  // pitch, volume, pan
        bool use[3] = {kind == 5, kind == 6, kind == 7};
        if (kind == 9) {
            for (int k = 0; k < 3; ++k) {
                SndRealTwin twin = SND_fn_ulEventWord(e, 12 + 4 * k);
                use[k] = twin != 0;
                if (use[k]) SND_fn_vSndRealTwinToSndReal(twin, &a[k], &b[k]);
            }
        } else {
            int k = kind - 5;
            a[k] = static_cast<SndReal>(SND_fn_ulEventWord(e, 12));
            b[k] = static_cast<SndReal>(SND_fn_ulEventWord(e, 16));
        }
        // Set to 1 in case the callback leaves an input alone. The callback takes pitch, pan,
        // volume, while the arrays run pitch, volume, pan, hence index 2 before index 1. A null
        // pointer tells it which inputs are not wanted.
        float in[3] = {1.0f, 1.0f, 1.0f};
        t->stCallbacks.pfn_vExtraInputs(object, e, use[0] ? &in[0] : nullptr, use[2] ? &in[2] : nullptr,
                                        use[1] ? &in[1] : nullptr);
        if (use[0]) {
            // With a = 0.5, an input of 2.0 and b = 0.25 the pitch is multiplied by 1.25.
            SndReal coefficient = AddSat(SND_fn_rMulRealRealSnd(a[0], Fix(in[0])), b[0]);
            SndReal pitch = SND_fn_rMulRealRealSnd(coefficient, p->rPitch);
            // Below one raw word means zero or negative, which cannot serve as a pitch, so 1.0 is
            // used in its place.
            if (pitch < 1) {
                SND_fn_vDisplayError(SND_ERR_WARNING,
                                     "The resulting pitch of the Extra_Pitch event callback was below 0. Verify "
                                     "Coefficient A and B of the Extra Pitch (or Extra All) event");
                pitch = SND_C_ONE;
            }
            p->rPitch = pitch;
        }
        if (use[1]) {
            // The result is in decibels. From -96 to 0 it is added to the volume gathered so far;
            // outside that range it replaces the sum with the nearer limit.
            SndReal v = AddSat(SND_fn_rMulRealRealSnd(a[1], Fix(in[1])), b[1]);
            if (v < SND_C_MIN_DB) p->rVolume = SND_C_MIN_DB;
            else if (v >= 1) p->rVolume = 0;
            else p->rVolume = AddDb(p->rVolume, v);
        }
        if (use[2]) {
            SndReal v = AddSat(SND_fn_rMulRealRealSnd(a[2], Fix(in[2])), b[2]);
            // The whole part is the pan on the 0..128 scale: a = 64, an input of 1.5 and b = 0
            // give 96.
            p->ulPan = v < 0 ? 0 : (v >> 16) > 128 ? 128 : static_cast<uint32_t>(v >> 16);
            // The conversion to private parameters reads ulPan for 2D records, so without this
            // flag the computed pan would be ignored.
            p->ulFlags |= SND_C_PARAM_2D;
        }
    }
    if (t && SND_fn_ulEventWord(e, SND_C_EV_SWITCH_VALUES) != 0 && !p->ulSwitchValuesSet) {
        // An instance uses one mask the first time and another from then on, so the mask has to be
        // chosen before ulSwitchValuesAsked is set. Values outside the mask keep what the record
        // holds.
        uint32_t mask = SND_fn_ulEventWord(e, instance->ulSwitchValuesAsked ? SND_C_EV_SWITCH_MASK_LATER
                                                                           : SND_C_EV_SWITCH_MASK_FIRST);
        instance->ulSwitchValuesAsked = 1;
        for (uint32_t k = 0; k < 2; ++k)
            if (mask & (1u << k))
                p->aul_SwitchValues[k] = static_cast<uint32_t>(t->stCallbacks.pfn_lSwitchValue(object, k));
        p->ulSwitchValuesSet = 1;
    }
    uint32_t mask_a = SND_fn_ulEventWord(e, SND_C_EV_LAYER_MASK_A);
    uint32_t mask_b = SND_fn_ulEventWord(e, SND_C_EV_LAYER_MASK_B);
    if (t && (mask_a != 0 || mask_b != 0)) {
        const char* invalid = "The parameter returned for this MultiLayer resource is invalid (default value was "
                              "returned).";
        // Goes through all 32 layers, not just those in the mask, so that no value of an earlier
        // event stays in the shared table.
        for (uint32_t k = 0; k < 32; ++k) {
            int32_t v = 0;
            if (mask_a & (1u << k)) v = t->stCallbacks.pfn_lMultiLayer(object, k, 0);
            // The callback returns -1 for an invalid layer; it is reported and counts as 0.
            if (v == -1) {
                SND_fn_vDisplayError(SND_ERR_MULTILAYER, invalid);
                v = 0;
            }
            g_stLayers.al_Values[k] = v;
        }
        g_stLayers.ulFlags = 0;
        for (uint32_t k = 0; k < 32; ++k) {
            if (!(mask_b & (1u << k))) continue;
            // A last argument of 1 asks for the layer's on/off state, where 0 above asked for its
            // value; a non-zero answer sets the layer's bit.
            int32_t v = t->stCallbacks.pfn_lMultiLayer(object, k, 1);
            if (v == -1) {
                SND_fn_vDisplayError(SND_ERR_MULTILAYER, invalid);
                v = 0;
            }
            if (v) g_stLayers.ulFlags |= 1u << k;
        }
    }
}

const SND_tdst_MultiLayerTable* SND_fn_pGetMultiLayerTable() { return &g_stLayers; }

namespace snd {
// Also frees the registered types and lines, so pointers and type indices obtained earlier are
// invalid afterwards.
void ResetObjectTypesForTests() {
    SND_fn_vFreeObjectTypes();
    g_bDoppler = true;
    g_stLayers = {};
}
}  // namespace snd
