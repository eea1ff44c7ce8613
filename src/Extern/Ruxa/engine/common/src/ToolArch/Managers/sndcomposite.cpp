// The composite resource types of the sound manager: sequence (4), switch (8),
// random (10) and multi-layer (14) containers, whose instances play their parts
// through the core's generic voice operations.
#include <cstdio>
#include <cstring>

#include "sndmanager.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "../../sndldbin.h"
#include "../../sndmaths.h"
#include "../../sndpc.h"
#include "../../sndreal.h"

namespace {

constexpr int32_t kError29 = 29, kError30 = 30;
// More layers than this are refused when the container is played, not when it is prepared.
constexpr uint32_t kMaxLayers = 16;

SND_tdst_BinRes* Res(uint32_t address) {
    return address ? static_cast<SND_tdst_BinRes*>(plat::FromEngineAddress(address)) : nullptr;
}

// Adds in 64 bits and stops at SND_C_MIN_DB, so that stacked containers with low volumes can't
// wrap around. There is no upper limit here.
SndReal AddVolume(SndReal volume, SndReal offset) {
    int64_t v = int64_t{volume} + offset;
    return v < SND_C_MIN_DB ? SND_C_MIN_DB : static_cast<SndReal>(v);
}

// A table of `count` entries of `words` words at `offset` of the data area; null
// when it does not lie inside it.
uint32_t* Table(SND_tdst_DataSpan area, uint32_t offset, uint32_t count, uint32_t words) {
    // Null stands for an empty table as well as a bad one, so callers that allow empty containers
    // check the count too.
    if (count == 0) return nullptr;
    // Three entries of seven words at offset 16 end at byte 100, so the area must have at least
    // 100 bytes. The 64-bit product keeps a huge count from wrapping.
    if (!area.pData || offset % 4 != 0 || uint64_t{offset} + uint64_t{count} * words * 4 > area.ulSize) return nullptr;
    return reinterpret_cast<uint32_t*>(area.pData + offset);
}

// Replaces a resource id by the engine address of its record (0 for none).
void Resolve(uint32_t* word) {
    // An id that isn't found ends up as 0, the same as the id -1 for none.
    int32_t id = static_cast<int32_t>(*word);
    SND_tdst_BinRes* r = id == -1 ? nullptr : SND_fn_pGetBinRes(id);
    *word = r ? plat::ToEngineAddress(r) : 0;
}

// The header words the four composite types have in common; the remaining offsets differ by type.
void Common(const SND_tdst_StoredRes* st, SND_tdst_BinRes* r) {
    r->lId = static_cast<int32_t>(SND_fn_ulStoredWord(st, 0));
    r->ulType = SND_fn_ulStoredWord(st, 4);
    r->rVolume = static_cast<SndReal>(SND_fn_ulStoredWord(st, 20));
}

template <class T>
T* New() {
    auto* p = static_cast<T*>(SND_fn_pvMallocSnd(sizeof(T)));
    if (p) std::memset(static_cast<void*>(p), 0, sizeof(T));
    return p;
}

// ---------------------------------------------------------------- sequence

struct SequenceInstance {
    SND_tdst_BinRes* pContainer;
    intptr_t hOwner;
    SND_tdhVoice hCurrent;
    uint32_t ulIndex;
    // Passes through the loop that have ended; stays 0 for an endless loop.
    uint32_t ulLoopsDone;
    uint32_t ulLoopFinished;
    // 0 once there is no element left or one failed to start. The instance is then freed by the
    // next poll or update.
    uint32_t ulActive;
    // The latest parameters with the container's volume already added, kept because later elements
    // start long after the play call.
    SND_tdst_SoundParams stParams;
};

// Starts the element at ulIndex. One that can't start ends the whole sequence instead of being
// skipped.
void PlaySequenceElement(SequenceInstance* s) {
    const SND_tdst_SequenceRes& q = s->pContainer->stSequence;
    SND_tdst_BinRes* part = Res(q.pElements[s->ulIndex]);
    s->hCurrent = SND_fn_hPlayResourceByType(part, s->hOwner, &s->stParams, s->hOwner, nullptr);
    if (s->hCurrent == SND_C_NO_VOICE) s->ulActive = 0;
}

// Moves to the next element, back to the loop start, or to the end. With four elements, loop 1 to
// 2 and a loop count of 1, the order is 0 1 2 1 2 3.
void AdvanceSequence(SequenceInstance* s) {
    const SND_tdst_SequenceRes& q = s->pContainer->stSequence;
    uint32_t old = s->ulIndex;
    s->ulIndex = old + 1;
    if (q.ulLoopEnabled && !s->ulLoopFinished && old == q.ulLoopEnd) {
        // A count of 0 leaves the counter at 0, which can't equal the limit of 1 below, so the
        // loop goes on until the sequence is stopped.
        if (q.ulLoopCount != 0) ++s->ulLoopsDone;
        if (s->ulLoopsDone != q.ulLoopCount + 1) s->ulIndex = q.ulLoopStart;
        else s->ulLoopFinished = 1;
    }
    // Past the last element: the handle is cleared and no element is started, so pElements isn't
    // read beyond its end.
    if (s->ulIndex >= q.ulToPlay) {
        s->ulActive = 0;
        s->hCurrent = SND_C_NO_VOICE;
        return;
    }
    PlaySequenceElement(s);
}

// The handle is the instance's address and is not checked. Once a poll or update has answered 0,
// or the sequence was stopped, the instance is freed and the handle must not be used again.
SequenceInstance* Seq(intptr_t h) { return reinterpret_cast<SequenceInstance*>(h); }

void SeqPause(intptr_t h) { SND_fn_vPauseVoice(Seq(h)->hCurrent); }
void SeqResume(intptr_t h) { SND_fn_vResumeVoice(Seq(h)->hCurrent); }
int32_t SeqPlaying(intptr_t h) {
    SequenceInstance* s = Seq(h);
    // Loops because the element just started may already be over or may have failed; in the second
    // case ulActive is 0 and the loop ends.
    while (s->ulActive) {
        if (SND_fn_bIsVoiceStillPlaying(s->hCurrent)) return 1;
        AdvanceSequence(s);
    }
    SND_fn_vFreeSnd(s);
    return 0;
}
int32_t SeqUpdate(intptr_t h, const SND_tdst_SoundParams* p, const void* extra) {
    SequenceInstance* s = Seq(h);
    if (!s->ulActive) {
        SND_fn_vFreeSnd(s);
        return 0;
    }
    SND_tdst_SoundParams n = *p;
    n.rVolume = AddVolume(p->rVolume, s->pContainer->rVolume);
    // An update without switch values keeps the ones given before. Otherwise a switch inside the
    // sequence that starts later would choose with an empty key.
    if (s->stParams.ulSwitchValuesSet && !n.ulSwitchValuesSet) {
        n.ulSwitchValuesSet = s->stParams.ulSwitchValuesSet;
        std::memcpy(n.aul_SwitchValues, s->stParams.aul_SwitchValues, sizeof n.aul_SwitchValues);
    }
    // Must be stored before AdvanceSequence, which starts the next element from stParams.
    s->stParams = n;
    // A refused update means the current element is over, so the next one starts at once and
    // doesn't wait for a poll.
    if (!SND_fn_lUpdateVoice(s->hCurrent, &s->stParams, extra)) AdvanceSequence(s);
    if (s->ulActive) return 1;
    SND_fn_vFreeSnd(s);
    return 0;
}
void SeqStop(intptr_t h) {
    SND_fn_vStopVoice(Seq(h)->hCurrent);
    SND_fn_vFreeSnd(Seq(h));
}
// Elements follow one another without a common time, so a sequence reports no position.
SndReal SeqValue(intptr_t) { return SND_C_MINUS_ONE; }

// ---------------------------------------------------------------- switch

struct SwitchInstance {
    SND_tdhVoice hSub;
    int32_t lElement;
    SND_tdst_BinRes* pContainer;
    intptr_t hOwner;
    // The container's volume, limited to the floor, added to the parameters of each update.
    SndReal rVolume;
    // Set when no element matched at the start. hSub is then no voice, so the handlers test this
    // flag before they use it.
    uint32_t ulEnded;
};

// Finds the element for the game's current value. An entry has two words, resource and key. With
// keys 3 and 7 and a default key of 7, the value 5 matches nothing and gives index 1. The first of
// equal keys wins, and -1 means no match.
int32_t ChooseSwitch(const SND_tdst_BinRes* r, const SND_tdst_SoundParams* p) {
    const SND_tdst_SwitchRes& w = r->stSwitch;
    // There are two switch values, and the mask keeps the index within them. Without parameters
    // the key is 0.
    uint32_t key = p ? p->aul_SwitchValues[w.ulSlot & 1] : 0;
    for (uint32_t i = 0; i < w.ulCount; ++i)
        if (w.pElements[2 * i + 1] == key) return static_cast<int32_t>(i);
    // 0xFFFFFFFF marks a switch without a default; it is not searched for as a key.
    if (w.ulDefaultKey != 0xFFFFFFFFu) {
        for (uint32_t i = 0; i < w.ulCount; ++i)
            if (w.pElements[2 * i + 1] == w.ulDefaultKey) return static_cast<int32_t>(i);
    }
    return -1;
}

// Works on a copy, so the caller's parameters stay free of the container's volume.
SND_tdhVoice PlayPart(SND_tdst_BinRes* part, intptr_t owner, const SND_tdst_SoundParams* p, SndReal volume,
                      const void* extra) {
    SND_tdst_SoundParams n = *p;
    n.rVolume = AddVolume(p->rVolume, volume);
    return SND_fn_hPlayResourceByType(part, owner, &n, owner, extra);
}

SwitchInstance* Sw(intptr_t h) { return reinterpret_cast<SwitchInstance*>(h); }
void SwPause(intptr_t h) {
    if (!Sw(h)->ulEnded) SND_fn_vPauseVoice(Sw(h)->hSub);
}
void SwResume(intptr_t h) {
    if (!Sw(h)->ulEnded) SND_fn_vResumeVoice(Sw(h)->hSub);
}
// Answers 0 once and frees the instance with it, including one that had no matching element.
int32_t SwPlaying(intptr_t h) {
    SwitchInstance* s = Sw(h);
    if (!s->ulEnded && SND_fn_bIsVoiceStillPlaying(s->hSub)) return 1;
    SND_fn_vFreeSnd(s);
    return 0;
}
int32_t SwUpdate(intptr_t h, const SND_tdst_SoundParams* p, const void* extra) {
    SwitchInstance* s = Sw(h);
    if (s->ulEnded) {
        SND_fn_vFreeSnd(s);
        return 0;
    }
    // A dynamic switch chooses again at each update; any other stays with the element it started
    // with.
    int32_t choice = s->pContainer->stSwitch.ulDynamic ? ChooseSwitch(s->pContainer, p) : s->lElement;
    if (choice == s->lElement) {
        SND_tdst_SoundParams n = *p;
        n.rVolume = AddVolume(p->rVolume, s->rVolume);
        if (SND_fn_lUpdateVoice(s->hSub, &n, extra)) return 1;
        SND_fn_vFreeSnd(s);
        return 0;
    }
    // The old element is stopped first, so the two don't overlap. If nothing matches now or the
    // new element can't start, the switch ends and is freed.
    SND_fn_vStopVoice(s->hSub);
    s->lElement = choice;
    s->hSub = choice < 0 ? SND_C_NO_VOICE
                         : PlayPart(Res(s->pContainer->stSwitch.pElements[2 * choice]), s->hOwner, p, s->rVolume, extra);
    if (s->hSub == SND_C_NO_VOICE) {
        SND_fn_vFreeSnd(s);
        return 0;
    }
    return 1;
}
void SwStop(intptr_t h) {
    if (!Sw(h)->ulEnded) SND_fn_vStopVoice(Sw(h)->hSub);
    SND_fn_vFreeSnd(Sw(h));
}
SndReal SwValue(intptr_t h) { return Sw(h)->ulEnded ? SND_C_MINUS_ONE : SND_fn_lGetVoiceValue(Sw(h)->hSub); }

// ---------------------------------------------------------------- random

struct RandomInstance {
    SND_tdhVoice hSub;
    SND_tdst_BinRes* pContainer;
    // Set when silence was drawn. The handle is valid but holds no voice, and the next poll or
    // update frees it.
    uint32_t ulSilent;
};

// Draws an element index, or -1 for silence. The memory of earlier draws is in the resource, so
// all plays of one container share it. An entry has three words: resource, weight and a flag that
// allows repeats.
int32_t ChooseRandom(SND_tdst_BinRes* r) {
    SND_tdst_RandomRes& x = r->stRandom;
    auto repeat = [&](int32_t i) { return x.pElements[3 * i + 2] != 0; };
    // lLast skips over silence, so an element that may not repeat is also barred when silence came
    // in between. -3 bars nothing.
    int32_t avoided = x.lLast >= 0 && !repeat(x.lLast) ? x.lLast : -3;
    int32_t previous = -3;
    // lCurrent also remembers silence as -1, which lets silence be barred from coming twice. Its
    // starting value of -2 sets neither rule.
    if (x.lCurrent >= 0 && !repeat(x.lCurrent)) previous = x.lCurrent;
    else if (x.lCurrent == -1 && !x.ulSilenceTwice) previous = -1;
    SndReal v = SND_fn_rRandomReal(SND_C_ONE);
    int32_t choice = -3;
    if (v < x.rSilenceWeight && previous != -1) {
        choice = -1;
    } else {
        // Walks the weights until the rest fits. With silence 10, weights 30 and 60 and a draw of
        // 55, the rest is 45, then 15, which gives element 1. In 64 bits, as the rest can go below
        // zero.
        int64_t rest = int64_t{v} - x.rSilenceWeight;
        for (uint32_t i = 0; i < x.ulCount; ++i) {
            auto weight = static_cast<SndReal>(x.pElements[3 * i + 1]);
            // A barred element is passed over but its weight is still taken off, so the next one
            // gets its share: with the same weights, a draw of 20 and element 0 barred, the rest
            // becomes -20 and element 1 is taken.
            if (rest <= weight && static_cast<int32_t>(i) != avoided) {
                choice = static_cast<int32_t>(i);
                break;
            }
            rest -= weight;
        }
        // No element was taken, for instance because the last one is barred. Element 0 stands in,
        // or silence if element 0 was the previous choice.
        if (choice == -3) choice = previous == 0 ? -1 : 0;
    }
    x.lCurrent = choice;
    if (choice >= 0) x.lLast = choice;
    return choice;
}

RandomInstance* Rnd(intptr_t h) { return reinterpret_cast<RandomInstance*>(h); }
void RndPause(intptr_t h) {
    if (!Rnd(h)->ulSilent) SND_fn_vPauseVoice(Rnd(h)->hSub);
}
void RndResume(intptr_t h) {
    if (!Rnd(h)->ulSilent) SND_fn_vResumeVoice(Rnd(h)->hSub);
}
int32_t RndPlaying(intptr_t h) {
    RandomInstance* s = Rnd(h);
    if (!s->ulSilent && SND_fn_bIsVoiceStillPlaying(s->hSub)) return 1;
    SND_fn_vFreeSnd(s);
    return 0;
}
// A silent instance and one whose voice refuses the update end the same way: freed, with 0
// returned.
int32_t RndUpdate(intptr_t h, const SND_tdst_SoundParams* p, const void* extra) {
    RandomInstance* s = Rnd(h);
    if (!s->ulSilent) {
        SND_tdst_SoundParams n = *p;
        n.rVolume = AddVolume(p->rVolume, s->pContainer->rVolume);
        if (SND_fn_lUpdateVoice(s->hSub, &n, extra)) return 1;
    }
    SND_fn_vFreeSnd(s);
    return 0;
}
void RndStop(intptr_t h) {
    if (!Rnd(h)->ulSilent) SND_fn_vStopVoice(Rnd(h)->hSub);
    SND_fn_vFreeSnd(Rnd(h));
}
SndReal RndValue(intptr_t h) { return Rnd(h)->ulSilent ? SND_C_MINUS_ONE : SND_fn_lGetVoiceValue(Rnd(h)->hSub); }

// ---------------------------------------------------------------- multi-layer

struct MultiLayerInstance {
    // One slot for each layer, in layer order. SND_C_NO_VOICE marks a layer that had no resource
    // or has ended.
    SND_tdhVoice* pHandles;
    SND_tdst_BinRes* pResource;
    intptr_t hOwner;
};

// A layer has seven words: resource, stored curve count and offset, condition bit, invert flag,
// and the curve table's address and count as filled in by the prepare function.
uint32_t* Layer(const SND_tdst_BinRes* r, uint32_t i) { return r->stMultiLayer.pLayers + 7 * size_t{i}; }

// Limits a game value to the range of its curve and reports it when it lies outside. The search in
// ModifyParams relies on this to stop inside the table.
bool CheckParam(int32_t* v, int32_t first, int32_t last) {
    if (*v < first) {
        SND_fn_vDisplayErrorEx(kError29,
                               "MULTILAYER : The parameter value you try to send is lower than the minimum range value "
                               "setted in the multilayer.\nThe sound designer should lower the minimum range in sound "
                               "editor or a programmer should fix the bug in the game.\n(Note : the current param value "
                               "will be set to the minimum range value to prevent a crash)",
                               3);
        *v = first;
    } else if (*v > last) {
        SND_fn_vDisplayErrorEx(kError29,
                               "MULTILAYER : The parameter value you try to send is higher than the maximum range value "
                               "setted in the multilayer.\nThe sound designer should higher the maximum range in sound "
                               "editor or a programmer should fix the bug in the game.\n(Note : the current param value "
                               "will be set to the maximum range value to prevent a crash)",
                               3);
        *v = last;
    }
    return true;
}

// Linear interpolation in 16.16 fixed point. The caller makes sure that x1 < v < x2, so the
// divisor isn't zero.
SndReal Interpolate(int32_t x1, SndReal y1, int32_t x2, SndReal y2, int32_t v, bool pan) {
    // Pan points are whole numbers, so they are scaled up first and shifted back at the end. From
    // (0, 0) to (10, 100), the value 5 gives a slope of 10 and a pan of 50.
    if (pan) {
        y1 = static_cast<SndReal>(int64_t{y1} * 65536);
        y2 = static_cast<SndReal>(int64_t{y2} * 65536);
    }
    SndReal slope = SND_fn_rDivRealRealSnd(y2 - y1, static_cast<SndReal>(int64_t{x2 - x1} * 65536));
    SndReal y = (y1 - SND_fn_rMulRealRealSnd(slope, static_cast<SndReal>(int64_t{x1} * 65536))) +
                SND_fn_rMulRealRealSnd(slope, static_cast<SndReal>(int64_t{v} * 65536));
    return pan ? y >> 16 : y;
}

// Applies a layer's curves to the parameters, one after another. On false the parameters may be
// partly changed, so callers must throw them away.
bool ModifyParams(const uint32_t* layer, SND_tdst_SoundParams* p, const SND_tdst_GameParams* game) {
    uint32_t curves = layer[6];
    if (curves == 0) return true;
    // Curves need the game's values; without them the layer can't be worked out.
    if (!game) return false;
    const uint32_t* table = static_cast<const uint32_t*>(layer[5] ? plat::FromEngineAddress(layer[5]) : nullptr);
    for (uint32_t c = 0; c < curves; ++c) {
        // A curve has six words: target, parameter id, stored point count and offset, then the
        // address and count that the prepare function filled in.
        const uint32_t* curve = table + 6 * size_t{c};
        uint32_t target = curve[0], id = curve[1], count = curve[5];
        // The id indexes the game's value array, so it is checked before it is used.
        if (id > 31) {
            SND_fn_vDisplayErrorEx(kError29, "fn_bModifyMultiLayerParams: Probleme with multilayer, Parameter id is to big",
                                   3);
            return false;
        }
        if (count < 2) {
            SND_fn_vDisplayErrorEx(kError30, "fn_bModifyMultiLayerParams: Number of coordinate should be 2 or greater", 3);
            return false;
        }
        const auto* points = static_cast<const int32_t*>(plat::FromEngineAddress(curve[4]));
        int32_t v = game->al_Values[id];
        CheckParam(&v, points[0], points[2 * (count - 1)]);
        // Finds the first point at or above the value. As the value is inside the range, this is
        // at most the last point.
        uint32_t k = 0;
        while (k < count - 1 && points[2 * k] < v) ++k;
        SndReal out;
        // At k = 0 there is no point before, so that test has to come first. A direct hit and a
        // flat segment take the point's value as it is, without a division.
        if (k == 0 || points[2 * k] == v || points[2 * k + 1] == points[2 * k - 1]) {
            out = points[2 * k + 1];
        } else {
            out = Interpolate(points[2 * k - 2], points[2 * k - 1], points[2 * k], points[2 * k + 1], v, target == 2);
        }
        // Volume adds to what is there and pitch multiplies, so several curves on one target build
        // up. Pan replaces the value and needs the 2D flag to be set with it.
        switch (target) {
        case 0: p->rVolume = AddVolume(p->rVolume, out); break;
        case 1: p->rPitch = SND_fn_rMulRealRealSnd(p->rPitch, out); break;
        case 2:
            p->ulPan = static_cast<uint32_t>(out);
            p->ulFlags |= SND_C_PARAM_2D;
            break;
        default: return false;
        }
    }
    return true;
}

// Tests one bit of the game's mask. Bit 3 with a mask of 8 counts as set; a non-zero fifth word
// turns the answer round. No game data, or a bit outside 0 to 31, lets the layer pass.
bool ConditionPasses(const uint32_t* layer, const SND_tdst_GameParams* game) {
    int32_t bit = static_cast<int32_t>(layer[3]);
    if (bit == -1 || !game || bit < 0 || bit > 31) return true;
    bool set = (game->ulMask >> bit) & 1;
    return layer[4] ? !set : set;
}

MultiLayerInstance* Ml(intptr_t h) { return reinterpret_cast<MultiLayerInstance*>(h); }

// Stops the remaining layers if asked, then frees. The handle array goes first, because its
// address is read from the instance.
void MlFree(MultiLayerInstance* m, bool stop) {
    for (uint32_t i = 0; i < m->pResource->stMultiLayer.ulCount; ++i) {
        if (stop && m->pHandles[i] != SND_C_NO_VOICE) SND_fn_vStopVoice(m->pHandles[i]);
    }
    SND_fn_vFreeSnd(m->pHandles);
    SND_fn_vFreeSnd(m);
}

void MlPause(intptr_t h) {
    MultiLayerInstance* m = Ml(h);
    for (uint32_t i = 0; i < m->pResource->stMultiLayer.ulCount; ++i)
        if (m->pHandles[i] != SND_C_NO_VOICE) SND_fn_vPauseVoice(m->pHandles[i]);
}
void MlResume(intptr_t h) {
    MultiLayerInstance* m = Ml(h);
    for (uint32_t i = 0; i < m->pResource->stMultiLayer.ulCount; ++i)
        if (m->pHandles[i] != SND_C_NO_VOICE) SND_fn_vResumeVoice(m->pHandles[i]);
}
int32_t MlPlaying(intptr_t h) {
    MultiLayerInstance* m = Ml(h);
    bool any = false;
    // Goes through all the layers without leaving early, so that each one that has ended loses its
    // handle and isn't asked again.
    for (uint32_t i = 0; i < m->pResource->stMultiLayer.ulCount; ++i) {
        if (m->pHandles[i] == SND_C_NO_VOICE) continue;
        if (SND_fn_bIsVoiceStillPlaying(m->pHandles[i])) any = true;
        else m->pHandles[i] = SND_C_NO_VOICE;
    }
    if (any) return 1;
    MlFree(m, true);
    return 0;
}
int32_t MlUpdate(intptr_t h, const SND_tdst_SoundParams* p, const void* extra) {
    MultiLayerInstance* m = Ml(h);
    const auto* game = static_cast<const SND_tdst_GameParams*>(extra);
    bool any = false;
    for (uint32_t i = 0; i < m->pResource->stMultiLayer.ulCount; ++i) {
        if (m->pHandles[i] == SND_C_NO_VOICE) continue;
        const uint32_t* layer = Layer(m->pResource, i);
        SND_tdst_SoundParams n = *p;
        n.rVolume = AddVolume(p->rVolume, m->pResource->rVolume);
        // A layer whose condition fails is turned down to the floor and not stopped, so it keeps
        // its place in time and can come back when the bit changes.
        if (!ConditionPasses(layer, game)) n.rVolume = SND_C_MIN_DB;
        else if (!ModifyParams(layer, &n, game)) n = *p;
        if (SND_fn_lUpdateVoice(m->pHandles[i], &n, game)) any = true;
        else m->pHandles[i] = SND_C_NO_VOICE;
    }
    // The container lasts as long as its longest layer; when none is left it is freed and the
    // handle is gone.
    if (any) return 1;
    MlFree(m, true);
    return 0;
}
void MlStop(intptr_t h) { MlFree(Ml(h), true); }
SndReal MlValue(intptr_t h) {
    MultiLayerInstance* m = Ml(h);
    // With several layers there is no single position to report.
    if (m->pResource->stMultiLayer.ulCount != 1) return SND_C_MINUS_ONE;
    return SND_fn_lGetVoiceValue(m->pHandles[0]);
}

}  // namespace

// In each of the four tables the order is pause, resume, update, stop, value, playing. Three of
// the functions share one signature, so a swapped pair would compile and act wrongly.
const SND_tdst_ResTypeHandlers SND_gst_SequenceHandlers = {&SeqPause, &SeqResume, &SeqUpdate,
                                                           &SeqStop,  &SeqValue,  &SeqPlaying};
const SND_tdst_ResTypeHandlers SND_gst_SwitchHandlers = {&SwPause, &SwResume, &SwUpdate, &SwStop, &SwValue, &SwPlaying};
const SND_tdst_ResTypeHandlers SND_gst_RandomHandlers = {&RndPause, &RndResume, &RndUpdate,
                                                         &RndStop,  &RndValue,  &RndPlaying};
const SND_tdst_ResTypeHandlers SND_gst_MultiLayerHandlers = {&MlPause, &MlResume, &MlUpdate,
                                                             &MlStop,  &MlValue,  &MlPlaying};

// ---------------------------------------------------------------- prepare

uintptr_t SND_fn_bPrepareSequence(const SND_tdst_StoredRes* st, SND_tdst_BinRes* r, SND_tdst_DataSpan area) {
    auto w = [st](uint32_t at) { return SND_fn_ulStoredWord(st, at); };
    Common(st, r);
    SND_tdst_SequenceRes& q = r->stSequence;
    q.ulLoopEnabled = w(24);
    q.ulLoopStart = w(28);
    q.ulLoopEnd = w(32);
    q.ulLoopCount = w(36);
    q.ulCount = q.ulToPlay = w(40);
    q.rLength = static_cast<SndReal>(w(44));
    q.ulUnread = w(48);
    // Table gives null for a count of 0, so an empty sequence is refused here, unlike an empty
    // switch or random container.
    q.pElements = Table(area, w(12), q.ulCount, 1);
    // Loop indices outside the elements would play past the table.
    if (!q.pElements || (q.ulLoopEnabled && !(q.ulLoopStart <= q.ulLoopEnd && q.ulLoopEnd < q.ulCount))) return 0;
    for (uint32_t i = 0; i < q.ulCount; ++i) Resolve(&q.pElements[i]);
    return 1;
}

uintptr_t SND_fn_bPrepareSwitch(const SND_tdst_StoredRes* st, SND_tdst_BinRes* r, SND_tdst_DataSpan area) {
    auto w = [st](uint32_t at) { return SND_fn_ulStoredWord(st, at); };
    Common(st, r);
    SND_tdst_SwitchRes& x = r->stSwitch;
    x.ulCount = x.ulCount2 = w(24);
    x.ulSlot = w(28);
    x.ulDefaultKey = w(32);
    x.ulDynamic = w(36);
    x.pElements = Table(area, w(12), x.ulCount, 2);
    // An empty switch is accepted: ChooseSwitch then finds nothing, and playing it gives an
    // instance that has already ended.
    if (x.ulCount && !x.pElements) return 0;
    for (uint32_t i = 0; i < x.ulCount; ++i) Resolve(&x.pElements[2 * i]);
    return 1;
}

uintptr_t SND_fn_bPrepareRandom(const SND_tdst_StoredRes* st, SND_tdst_BinRes* r, SND_tdst_DataSpan area) {
    auto w = [st](uint32_t at) { return SND_fn_ulStoredWord(st, at); };
    Common(st, r);
    SND_tdst_RandomRes& x = r->stRandom;
    x.ulCount = x.ulCount2 = w(24);
    x.rSilenceWeight = static_cast<SndReal>(w(28));
    x.ulSilenceTwice = w(32);
    // -2 means nothing has been drawn yet, which differs from silence (-1) and from any index, so
    // the first draw has no restriction.
    x.lCurrent = x.lLast = -2;
    x.pElements = Table(area, w(12), x.ulCount, 3);
    if (x.ulCount && !x.pElements) return 0;
    for (uint32_t i = 0; i < x.ulCount; ++i) Resolve(&x.pElements[3 * i]);
    return 1;
}

uintptr_t SND_fn_bPrepareMultiLayer(const SND_tdst_StoredRes* st, SND_tdst_BinRes* r, SND_tdst_DataSpan area) {
    auto w = [st](uint32_t at) { return SND_fn_ulStoredWord(st, at); };
    Common(st, r);
    SND_tdst_MultiLayerRes& m = r->stMultiLayer;
    m.ulCount = m.ulCount2 = w(24);
    m.pLayers = Table(area, w(12), m.ulCount, 7);
    if (m.ulCount && !m.pLayers) return 0;
    // Three levels of tables are followed: layers, their curves and the curves' points. Offsets
    // count from the start of the same area and each table is checked before it is read.
    for (uint32_t i = 0; i < m.ulCount; ++i) {
        uint32_t* layer = m.pLayers + 7 * size_t{i};
        Resolve(&layer[0]);
        uint32_t* curves = Table(area, layer[2], layer[1], 6);
        if (layer[1] && !curves) return 0;
        for (uint32_t c = 0; c < layer[1]; ++c) {
            uint32_t* curve = curves + 6 * size_t{c};
            uint32_t* points = Table(area, curve[3], curve[2], 2);
            if (curve[2] && !points) return 0;
            // Address and count go into spare words beside the stored offset, so playing doesn't
            // need the area any more. A curve without points gets 0, and ModifyParams refuses it
            // by its count before the address is used.
            curve[4] = points ? plat::ToEngineAddress(points) : 0;
            curve[5] = curve[2];
        }
        layer[5] = curves ? plat::ToEngineAddress(curves) : 0;
        layer[6] = layer[1];
    }
    return 1;
}

// ---------------------------------------------------------------- play

intptr_t SND_fn_hPlaySequence(SND_tdst_BinRes* r, const SND_tdst_SoundParams* p, intptr_t owner) {
    if (!r->stSequence.ulCount) return -1;
    auto* s = New<SequenceInstance>();
    if (!s) return -1;
    s->pContainer = r;
    s->hOwner = owner;
    s->ulActive = 1;
    s->stParams = *p;
    // The container's volume goes in once here; PlaySequenceElement passes these parameters on
    // unchanged.
    s->stParams.rVolume = AddVolume(p->rVolume, r->rVolume);
    PlaySequenceElement(s);
    // The first element failed, so the caller gets -1 at once and no handle to an ended sequence.
    if (!s->ulActive) {
        SND_fn_vFreeSnd(s);
        return -1;
    }
    return reinterpret_cast<intptr_t>(s);
}

intptr_t SND_fn_hPlaySwitch(intptr_t owner, SND_tdst_BinRes* r, const SND_tdst_SoundParams* p, intptr_t,
                            const void* extra) {
    auto* s = New<SwitchInstance>();
    if (!s) return -1;
    s->pContainer = r;
    s->hOwner = owner;
    s->lElement = ChooseSwitch(r, p);
    s->rVolume = AddVolume(0, r->rVolume);
    s->hSub = SND_C_NO_VOICE;
    // No match is not a failure: the caller gets a valid handle that ends at its next poll. -1 is
    // left for lack of memory or an element that can't start.
    if (s->lElement < 0) {
        s->ulEnded = 1;
        return reinterpret_cast<intptr_t>(s);
    }
    s->hSub = PlayPart(Res(r->stSwitch.pElements[2 * s->lElement]), owner, p, r->rVolume, extra);
    if (s->hSub == SND_C_NO_VOICE) {
        SND_fn_vFreeSnd(s);
        return -1;
    }
    return reinterpret_cast<intptr_t>(s);
}

intptr_t SND_fn_hPlayRandom(intptr_t owner, SND_tdst_BinRes* r, const SND_tdst_SoundParams* p, intptr_t,
                            const void* extra) {
    auto* s = New<RandomInstance>();
    if (!s) return -1;
    s->pContainer = r;
    s->hSub = SND_C_NO_VOICE;
    // An empty container counts as silence, so ChooseRandom isn't run without elements, where it
    // could fall back to index 0.
    int32_t choice = r->stRandom.ulCount ? ChooseRandom(r) : -1;
    if (choice < 0) {
        s->ulSilent = 1;
        return reinterpret_cast<intptr_t>(s);
    }
    s->hSub = PlayPart(Res(r->stRandom.pElements[3 * choice]), owner, p, r->rVolume, extra);
    if (s->hSub == SND_C_NO_VOICE) {
        SND_fn_vFreeSnd(s);
        return -1;
    }
    return reinterpret_cast<intptr_t>(s);
}

intptr_t SND_fn_hPlayMultiLayer(SND_tdst_BinRes* r, const SND_tdst_SoundParams* p, intptr_t owner,
                                const void* extra) {
    if (!r || r->ulType != SND_C_TYPE_MULTILAYER) return -1;
    uint32_t count = r->stMultiLayer.ulCount;
    if (count == 0) {
        SND_fn_vDisplayErrorEx(kError30, "\nMULTILAYER : Trying to play a MultiLayer with no layer.\n)", 3);
        return -1;
    }
    if (count > kMaxLayers) return -1;
    auto* m = New<MultiLayerInstance>();
    auto* handles = static_cast<SND_tdhVoice*>(SND_fn_pvMallocSnd(count * sizeof(SND_tdhVoice)));
    if (!m || !handles) {
        SND_fn_vFreeSnd(m);
        SND_fn_vFreeSnd(handles);
        SND_fn_vDisplayError(SND_ERR_MEMORY, "\nMULTILAYER: Cannot allocate memory for multilayer.\n");
        return -1;
    }
    // This memory isn't zeroed, and MlFree stops whatever isn't SND_C_NO_VOICE, so the slots must
    // be set before a failing layer can lead there.
    for (uint32_t i = 0; i < count; ++i) handles[i] = SND_C_NO_VOICE;
    m->pHandles = handles;
    m->pResource = r;
    m->hOwner = owner;
    const auto* game = static_cast<const SND_tdst_GameParams*>(extra);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* layer = Layer(r, i);
        SND_tdst_BinRes* part = Res(layer[0]);
        // A layer without a resource is left out and the others still play.
        if (!part) continue;
        SND_tdst_SoundParams n = *p;
        n.rVolume = AddVolume(p->rVolume, r->rVolume);
        // The layer starts even when its condition fails, but at the floor level, so a later
        // update can bring it in at the right place.
        if (!ConditionPasses(layer, game)) n.rVolume = SND_C_MIN_DB;
        else if (!ModifyParams(layer, &n, game)) {
            MlFree(m, true);
            return -1;
        }
        handles[i] = SND_fn_hPlayResourceByType(part, owner, &n, owner, extra);
        // All or nothing: one layer that can't start stops those already running.
        if (handles[i] == SND_C_NO_VOICE) {
            MlFree(m, true);
            return -1;
        }
    }
    return reinterpret_cast<intptr_t>(m);
}

// ---------------------------------------------------------------- queries

int32_t SND_fn_lCompositeLoopKind(const SND_tdst_BinRes* r) {
    uint32_t count = 0;
    const uint32_t* table = nullptr;
    uint32_t stride = 1;
    switch (r->ulType) {
    case SND_C_TYPE_SWITCH: count = r->stSwitch.ulCount, table = r->stSwitch.pElements, stride = 2; break;
    case SND_C_TYPE_RANDOM: count = r->stRandom.ulCount, table = r->stRandom.pElements, stride = 3; break;
    case SND_C_TYPE_MULTILAYER: count = r->stMultiLayer.ulCount, table = r->stMultiLayer.pLayers, stride = 7; break;
    default: return 0;
    }
    bool other = false;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t k = SND_fn_lGetResourceLoopKind(Res(table[stride * i]));
        if (k == 2) return 2;
        if (k != 1) other = true;
    }
    return other ? 0 : 1;
}

// Collects the flags of the direct parts into the caller's word, which must be set beforehand. The
// stride is the entry size in words, with the resource in the first word; entries without one are
// skipped.
void SND_fn_vCompositeFlags(const SND_tdst_BinRes* r, uint32_t* flags) {
    uint32_t count = 0, stride = 1;
    const uint32_t* table = nullptr;
    switch (r->ulType) {
    case SND_C_TYPE_SEQUENCE: count = r->stSequence.ulCount, table = r->stSequence.pElements; break;
    case SND_C_TYPE_SWITCH: count = r->stSwitch.ulCount, table = r->stSwitch.pElements, stride = 2; break;
    case SND_C_TYPE_RANDOM: count = r->stRandom.ulCount, table = r->stRandom.pElements, stride = 3; break;
    case SND_C_TYPE_THEME: count = r->stTheme.ulPartCount, table = r->stTheme.pParts, stride = 5; break;
    case SND_C_TYPE_MULTILAYER: count = r->stMultiLayer.ulCount, table = r->stMultiLayer.pLayers, stride = 7; break;
    default: return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (SND_tdst_BinRes* part = Res(table[stride * i])) SND_fn_vGetResourceFlags(part, flags);
    }
}

// Null for another type or a layer out of range, but also for a layer whose resource wasn't found.
SND_tdst_BinRes* SND_fn_pLayerResource(const SND_tdst_BinRes* r, uint32_t layer) {
    if (!r || r->ulType != SND_C_TYPE_MULTILAYER || layer >= r->stMultiLayer.ulCount) return nullptr;
    return Res(Layer(r, layer)[0]);
}

// Nothing to set up: each play allocates its own instance and no list of them is kept.
void SND_fn_vInitMultiLayers() {}
