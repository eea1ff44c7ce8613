// Themes: the theme resource (type 12) and its player, which turns a theme
// into a sequence of parts and plays it through one transition voice per
// theme slot, naming each next part when the voice asks for it.
#include <cstring>
#include <vector>

#include "sndmanager.h"
#include "../sndxdtool.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "../../sndldbin.h"
#include "../../sndpc.h"

namespace {

// The number passed with the theme error messages below.
constexpr int32_t kError29 = 29;

// Turns a 32-bit engine address, as stored in the part tables, back into a pointer; address 0
// stands for no resource and gives null.
SND_tdst_BinRes* Res(uint32_t address) {
    return address ? static_cast<SND_tdst_BinRes*>(plat::FromEngineAddress(address)) : nullptr;
}

// The three kinds a theme accepts as a part. SND_fn_bPrepareTheme refuses a theme whose loaded
// table entries are of another kind, such as a nested container.
bool IsPartType(const SND_tdst_BinRes* r) {
    return r->ulType == SND_C_TYPE_SAMPLE || r->ulType == SND_C_TYPE_MULTITRACK || r->ulType == SND_C_TYPE_SILENCE;
}

// One play request of a theme. Its address is the handle the game holds, so it has to stay
// allocated after it has ended, until a poll, a stop or a failed update removes it.
struct ThemeSequence {
    SND_tdst_BinRes* pTheme;
    const uint32_t* pEnding;
    // The play order after groups are expanded. The pointers lead into the theme's part table, so
    // one entry can appear several times and the resource's data must outlive the sequence.
    std::vector<const uint32_t*> parts;
    // Summed lengths of the parts already heard, or C_ENDED_POSITION once the theme is over. The
    // voice's own position is added on top when the game asks.
    SndReal rElapsed;
    bool bPlaying;
    // Index in parts of the part being heard, not of the one last handed to the voice; an aligned
    // switch counts from it.
    uint32_t ulIndex;
};

// One slot's player. A sequence sits in pCurrent, pQueued or finished and is deleted from there;
// pHeard and started merely refer to it. Anything that moves a sequence must clear the old place,
// or SND_fn_vCloseThemes would delete it twice.
struct ThemeInstance {
    uint32_t ulState = 1;  // 1 new, 2-5 the kind of the first choice, 6 ended
    SND_tdhVoice hVoice = SND_C_NO_VOICE;
    intptr_t lSlot = -1;
    // The sequence parts are being chosen from. It can run ahead of pHeard, because the voice asks
    // for a part before the previous one has ended.
    ThemeSequence* pCurrent = nullptr;
    ThemeSequence* pHeard = nullptr;
    ThemeSequence* pQueued = nullptr;
    std::vector<ThemeSequence*> finished;
    const uint32_t* pCurrentPart = nullptr;
    std::vector<std::pair<const uint32_t*, ThemeSequence*>> started;  // oldest first
    SndReal rStartOffset = 0;  // an aligned switch's skipped lengths
    bool bFadeArmed = false;
    // Set between MuteTracks and RestoreTracks, so that tracks are brought back just when a switch
    // really muted them.
    bool bTracksMuted = false;
    // Holds an armed fade back while the voice still has an already chosen part to play before the
    // switch; cleared when the voice asks for its next part.
    bool bTransitionPending = false;
    // What the mute faded, so that the same tracks come back.
    uint32_t ulMutedChannel = 0, ulMutedTracks = 0, ulMutedMask = 0, ulMutedCurve = 0;
    SndReal rMutedFadeIn = 0;
};

std::vector<ThemeInstance*>* g_pInstances = nullptr;

// Retires a sequence without deleting it, since the game may still hold its handle. Null is
// accepted so callers can pass an empty queue.
void Finish(ThemeInstance* t, ThemeSequence* s) {
    if (!s) return;
    s->bPlaying = false;
    t->finished.push_back(s);
}

// Repeat counts come from the bank file: a sequence that would expand past
// this many entries is refused rather than grown without bound.
constexpr size_t kMaxSequenceParts = 1u << 16;

// Expands the part table into a play order. An entry has five words: the resource, a group-begin
// flag, a group-end flag, a repeat count and one unused here. Returns null for an empty or too
// long result; otherwise the caller owns the sequence.
ThemeSequence* Build(SND_tdst_BinRes* theme) {
    const SND_tdst_ThemeRes& th = theme->stTheme;
    auto* s = new ThemeSequence{theme, th.pEnding, {}, 0, false, 0};
    uint32_t n = th.ulPartCount;
    bool tooLong = false;
    for (uint32_t i = 0; i < n && !tooLong; ++i) {
        const uint32_t* e = th.pParts + 5 * size_t{i};
        SND_tdst_BinRes* r = Res(e[0]);
        if (!r || !r->ulLoaded) continue;
        // An entry that opens no group is added once. This also covers the inner and closing
        // entries of a longer group, which give its last pass.
        if (!e[1]) {
            s->parts.push_back(e);
        } else if (e[2]) {
            // Both flags on one entry make a group of one, played exactly e[3] times; a count of 0
            // drops it. The subtraction can't wrap, because the check at the end of each round
            // keeps the size within the limit.
            if (e[3] > kMaxSequenceParts - s->parts.size()) tooLong = true;
            else
                for (uint32_t k = 0; k < e[3]; ++k) s->parts.push_back(e);
        } else {
            // A group without an end entry ends at the last entry.
            uint32_t end = i;
            while (end + 1 < n && !th.pParts[5 * size_t{end}+ 2]) ++end;
            if (end == i) end = n - 1;
            // At least 1, so the division below is well defined. Dividing the room left instead of
            // multiplying the count avoids overflow with huge counts.
            const size_t group = size_t{end} - i + 1;
            if (e[3] > (kMaxSequenceParts - s->parts.size()) / group) {
                tooLong = true;
            } else {
                // Adds e[3] whole passes; the opening entry after them and the normal walk over
                // the following entries make one more. With A opening, B closing and a count of 2,
                // the loops give A B A B, then A is added here and B by the next round: three
                // passes.
                for (uint32_t k = 0; k < e[3]; ++k)
                    for (uint32_t j = i; j <= end; ++j) s->parts.push_back(th.pParts + 5 * size_t{j});
                s->parts.push_back(e);
            }
        }
        // Catches the entries added singly, which aren't checked beforehand. Exactly 65536 parts
        // are still allowed.
        if (s->parts.size() > kMaxSequenceParts) tooLong = true;
    }
    if (tooLong || s->parts.empty()) {
        delete s;
        return nullptr;
    }
    return s;
}

// Compares entry addresses, not resources, so two table entries naming the same sound stay
// distinct. Gives -1 for a part outside the order, such as an ending part that is not in the
// table.
int32_t IndexOf(const ThemeSequence* s, const uint32_t* part) {
    for (size_t i = 0; i < s->parts.size(); ++i)
        if (s->parts[i] == part) return static_cast<int32_t>(i);
    return -1;
}

// Follows the order without looking at the queue. Past the last part it goes to the loop index, or
// gives null when the theme doesn't loop or the part isn't in the order; Choose then turns to the
// ending part.
const uint32_t* NextInSequence(const ThemeSequence* s, const uint32_t* part) {
    int32_t i = IndexOf(s, part);
    if (i < 0) return nullptr;
    if (static_cast<size_t>(i) + 1 < s->parts.size()) return s->parts[i + 1];
    const SND_tdst_ThemeRes& th = s->pTheme->stTheme;
    if (th.ulNoLoop) return nullptr;
    // The loop index counts in the expanded order. It was checked against the table's size, but
    // the order can be shorter when entries were dropped, hence the second check.
    return th.ulLoopIndex < s->parts.size() ? s->parts[th.ulLoopIndex] : nullptr;
}

// The next part and the kind of the choice (2 to 5), or null.
const uint32_t* Choose(ThemeInstance* t, uint32_t* kind) {
    // State 6 means the voice has no further part coming, so nothing more is chosen.
    if (t->ulState == 6 || !t->pCurrent) return nullptr;
    if (t->pQueued) {
        const SND_tdst_ThemeRes& th = t->pCurrent->pTheme->stTheme;
        // The outgoing theme decides how it is left. Its ending part comes first, with the new
        // theme still queued; at the next request the ending is the current part, so the choice
        // falls through to the queued theme.
        if (th.pEnding && t->pCurrentPart != th.pEnding && th.ulTransitionMode != 3) {
            *kind = 4;
            return th.pEnding;
        }
        if (th.ulTransitionMode == 3) {
            // Aligned: the queued theme goes on from the part after the one
            // heard now, its position counting the parts it skipped.
            *kind = 5;
            const size_t next = size_t{t->pCurrent->ulIndex} + 1;
            // The queued theme is too short to go on from that place, so it starts from its
            // beginning with no offset.
            if (next >= t->pQueued->parts.size()) {
                t->rStartOffset = 0;
                return t->pQueued->parts[0];
            }
            SndReal offset = 0;
            // With parts of 1000, 2000 and 1500 and a next index of 2, the offset is 3000.
            // SND_fn_vThemePartAudible gives it to the new theme once that is heard, so its
            // position starts there and not at 0.
            for (size_t k = 0; k < next; ++k) offset += SND_fn_lGetResourceLength(Res(t->pQueued->parts[k][0]));
            t->rStartOffset = offset;
            return t->pQueued->parts[next];
        }
        *kind = 3;
        return t->pQueued->parts[0];
    }
    *kind = 2;
    if (!t->pCurrentPart) return t->pCurrent->parts[0];
    const uint32_t* next = NextInSequence(t->pCurrent, t->pCurrentPart);
    // The order has run out without a loop: the ending part follows, or null if the theme has
    // none, which ends it.
    if (!next && IndexOf(t->pCurrent, t->pCurrentPart) >= 0) next = t->pCurrent->pEnding;
    // Once reached, the ending part follows itself until another theme is queued or the voice is
    // stopped.
    if (!next && t->pCurrentPart == t->pCurrent->pEnding) next = t->pCurrent->pEnding;
    return next;
}

// Deletes instances that hold no sequence any more. A caller's instance pointer may be gone
// afterwards, so this has to be the last step that touches it.
void PurgeInstances() {
    if (!g_pInstances) return;
    for (size_t i = 0; i < g_pInstances->size();) {
        ThemeInstance* t = (*g_pInstances)[i];
        if (!t->pCurrent && !t->pQueued && t->finished.empty()) {
            // The next instance moves into this index, so the index isn't advanced.
            g_pInstances->erase(g_pInstances->begin() + static_cast<std::ptrdiff_t>(i));
            delete t;
        } else {
            ++i;
        }
    }
}

// Finds the instance that holds a handle's sequence. The handle is only compared, not
// dereferenced, so a handle whose sequence has been deleted gives null instead of a read of freed
// memory.
ThemeInstance* Owner(const ThemeSequence* s) {
    if (!g_pInstances || !s) return nullptr;
    for (ThemeInstance* t : *g_pInstances) {
        if (t->pCurrent == s || t->pQueued == s) return t;
        for (ThemeSequence* f : t->finished)
            if (f == s) return t;
    }
    return nullptr;
}

// Deletes a sequence if it is in the finished list and does nothing otherwise; a current or queued
// one has to go through Finish first.
void DropFinished(ThemeInstance* t, ThemeSequence* s) {
    for (size_t i = 0; i < t->finished.size(); ++i) {
        if (t->finished[i] == s) {
            t->finished.erase(t->finished.begin() + static_cast<std::ptrdiff_t>(i));
            // pHeard may still point at the sequence, and the position query compares against it.
            if (t->pHeard == s) t->pHeard = nullptr;
            delete s;
            return;
        }
    }
}

// Applies the theme's own volume to a copy of the caller's parameters. It can only lower the
// level: zero or a positive volume is ignored. The sum is made in 64 bits and stops at
// SND_C_MIN_DB, so two low volumes can't wrap into a loud one.
SND_tdst_SoundParams ThemeParams(const SND_tdst_BinRes* theme, const SND_tdst_SoundParams* p) {
    SND_tdst_SoundParams n = *p;
    if (theme->rVolume < 0) {
        int64_t v = int64_t{n.rVolume} + theme->rVolume;
        n.rVolume = v < SND_C_MIN_DB ? SND_C_MIN_DB : static_cast<SndReal>(v);
    }
    return n;
}

// Track fades go to every voice of the part's multitrack channel; the channel
// keeps the level, so voices made later start at it.
void FadeTracks(uint32_t channel, uint32_t tracks, uint32_t mask, bool masked_only, SndReal target, SndReal masked_time,
                SndReal other_time, uint32_t curve) {
    // The mask has 32 bits, so tracks past that are left alone; shifting by 32 or more would be
    // undefined.
    for (uint32_t i = 0; i < tracks && i < 32; ++i) {
        const bool in_mask = (mask >> i) & 1u;
        if (masked_only && !in_mask) continue;
        SND_fn_vSetChannelValueTool(target, in_mask ? masked_time : other_time, curve, static_cast<int32_t>(i), channel);
    }
}

// The part the voice plays now: the oldest started part whose successor is
// not heard yet. The current part runs ahead of it once the voice has asked
// for its next part, which a streamed part does as soon as it starts.
const uint32_t* HeardPart(const ThemeInstance* t) {
    return t->started.empty() ? t->pCurrentPart : t->started.front().first;
}

// The multitrack part heard now, or null for another kind of part.
SND_tdst_BinRes* CurrentMultiTrack(const ThemeInstance* t) {
    // There may be no part at all before the first start, so null is checked before the resource
    // is read.
    const uint32_t* part = HeardPart(t);
    SND_tdst_BinRes* r = part ? Res(part[0]) : nullptr;
    return r && r->ulType == SND_C_TYPE_MULTITRACK ? r : nullptr;
}

// What is left of the part heard: its length minus the voice's position.
SndReal RemainingTime(const ThemeInstance* t) {
    // A negative answer is no position; it counts as 0, so the whole length is taken as left. The
    // instance must have a part, as the heard one is read without a check.
    SndReal position = t->hVoice != SND_C_NO_VOICE ? SND_fn_lGetTransitionValue(t->hVoice) : 0;
    if (position < 0) position = 0;
    return SND_fn_lGetResourceLength(Res(HeardPart(t)[0])) - position;
}

// Fades the masked tracks down and notes what was faded. The notes are needed because pCurrent
// will be the new theme when RestoreTracks runs, and its mask and times may differ. pCurrent must
// not be null.
void MuteTracks(ThemeInstance* t, SND_tdst_BinRes* part, SndReal duration) {
    const SND_tdst_ThemeRes& th = t->pCurrent->pTheme->stTheme;
    t->ulMutedChannel = part->stMulti.ulChannelId;
    t->ulMutedTracks = part->stMulti.ulTrackCount;
    t->ulMutedMask = th.ulTrackMask;
    t->ulMutedCurve = th.ulFadeOutCurve;
    t->rMutedFadeIn = th.rFadeIn;
    FadeTracks(t->ulMutedChannel, t->ulMutedTracks, t->ulMutedMask, true, SND_C_MIN_DB, duration, duration,
               th.ulFadeOutCurve);
    t->bTracksMuted = true;
}

// Decides when an aligned switch fades the outgoing tracks. It must run while pCurrent is still
// the outgoing theme, because mask and times are read from it.
void PrepareSwitchFade(ThemeInstance* t) {
    SND_tdst_BinRes* part = CurrentMultiTrack(t);
    if (!part || !t->pCurrent) return;
    const SND_tdst_ThemeRes& th = t->pCurrent->pTheme->stTheme;
    if (th.ulImmediateFade) {
        MuteTracks(t, part, th.rFadeOut);
        return;
    }
    const SndReal r = RemainingTime(t);
    // With a fade-out of 500 and 2000 left, the fade is only armed, and
    // SND_fn_vUpdateThemeInstance starts it near the end.
    if (th.rFadeOut < r) {
        t->bFadeArmed = true;
    } else if (t->started.size() > 1) {
        // The voice already holds a part after the one heard, so the switch comes one part later.
        // The fade waits until the next request clears the pending flag.
        t->bFadeArmed = true;
        t->bTransitionPending = true;
    } else {
        // Too little is left for the full fade, so it is shortened to fit: with 300 left and a
        // fade-out of 500, it takes 300.
        MuteTracks(t, part, r);
    }
}

// The tracks a switch muted come back: masked ones over the fade-in time,
// the others at once.
void RestoreTracks(ThemeInstance* t) {
    if (!t->bTracksMuted) return;
    FadeTracks(t->ulMutedChannel, t->ulMutedTracks, t->ulMutedMask, false, 0, t->rMutedFadeIn, 0, t->ulMutedCurve);
    t->bTracksMuted = false;
}

// Starts the first part on the instance's voice. On -1 the caller still has to unlink and delete
// its sequence; 0 means the sequence now belongs to the instance.
int32_t Start(ThemeInstance* t, const SND_tdst_SoundParams* p, intptr_t priority) {
    uint32_t kind = 2;
    const uint32_t* first = Choose(t, &kind);
    if (!first) return -1;
    t->ulState = kind;
    if (kind == 5) PrepareSwitchFade(t);
    if (kind == 3 || kind == 5) {
        t->pCurrent = t->pQueued;
        t->pQueued = nullptr;
    }
    SND_tdst_SoundParams n = ThemeParams(t->pCurrent->pTheme, p);
    if (t->hVoice == SND_C_NO_VOICE) {
        // The instance's address goes along as the owner; the two transition callbacks get it back
        // and find the instance that way.
        t->hVoice = SND_fn_hPlayTransitionVoice(Res(first[0]), nullptr, &n, priority, reinterpret_cast<intptr_t>(t));
        if (t->hVoice == SND_C_NO_VOICE) return -1;
    } else {
        if (!SND_fn_pStepTransition(t->hVoice, &n)) {
            t->hVoice = SND_C_NO_VOICE;
            return -1;
        }
        // The voice took the parameters but not the part. This still returns 0: the sequence is
        // moved to the finished list, so its handle stays valid until it is polled.
        if (!SetNextTransition(t->hVoice, Res(first[0]))) {
            Finish(t, t->pCurrent);
            t->pCurrent = nullptr;
            t->ulState = 6;
            return 0;
        }
    }
    // The first part counts as heard at once; later switches move pHeard in
    // SND_fn_vThemePartAudible.
    t->pHeard = t->pCurrent;
    t->pCurrent->bPlaying = true;
    t->started.push_back({first, t->pCurrent});
    t->pCurrentPart = first;
    return 0;
}

// Called by the transition voice when it wants its next part, usually while the previous one still
// sounds. It moves the choosing side on (pCurrent, pCurrentPart) and leaves pHeard and the
// positions alone.
void SND_fn_vThemeNextPartNeeded(void* owner) {
    auto* t = static_cast<ThemeInstance*>(owner);
    if (!g_pInstances || !t || t->hVoice == SND_C_NO_VOICE) return;
    uint32_t kind = 2;
    const uint32_t* part = Choose(t, &kind);
    if (part && kind == 5) {
        // Same index as in Choose, with the same fall back to 0. It must be worked out before the
        // swap below, since it comes from the outgoing theme.
        const size_t next = size_t{t->pCurrent->ulIndex} + 1;
        t->pQueued->ulIndex = next < t->pQueued->parts.size() ? static_cast<uint32_t>(next) : 0;
    }
    if (part && (kind == 3 || kind == 5)) {
        // The outgoing theme is retired but not deleted, because its last part is still in started
        // and its position is still being counted.
        Finish(t, t->pCurrent);
        t->pCurrent = t->pQueued;
        t->pQueued = nullptr;
    }
    if (!part || !SetNextTransition(t->hVoice, Res(part[0]))) {
        // Nothing follows. hVoice is kept, so the parts already handed over play out and the
        // playing query can see the voice end.
        Finish(t, t->pCurrent);
        t->pCurrent = nullptr;
        t->ulState = 6;
        return;
    }
    t->pCurrentPart = part;
    t->bTransitionPending = false;
    t->started.push_back({part, t->pCurrent});
}

// Called when the voice reaches a new part: the front of started is the part that has just ended,
// and the entry behind it is the one now heard. Books the ended part's length and detects a change
// of theme.
void SND_fn_vThemePartAudible(void* owner) {
    auto* t = static_cast<ThemeInstance*>(owner);
    if (!g_pInstances || !t || t->started.empty()) return;
    auto [part, seq] = t->started.front();
    t->started.erase(t->started.begin());
    if (!seq) return;
    const SND_tdst_ThemeRes& th = seq->pTheme->stTheme;
    int32_t i = IndexOf(seq, part);
    bool last = i >= 0 && static_cast<size_t>(i) + 1 == seq->parts.size();
    // The theme is over after its ending part, or after its last part if it neither loops nor has
    // an ending.
    if (part == seq->pEnding || (last && th.ulNoLoop && !seq->pEnding)) {
        seq->rElapsed = C_ENDED_POSITION;
    } else if (last && !th.ulNoLoop) {
        // The position jumps back to the loop point. With lengths 1000, 2000 and 3000 and a loop
        // index of 1, it becomes 1000 after the third part, not 6000.
        SndReal sum = 0;
        for (uint32_t k = 0; k < th.ulLoopIndex && k < seq->parts.size(); ++k)
            sum += SND_fn_lGetResourceLength(Res(seq->parts[k][0]));
        seq->rElapsed = sum;
        seq->ulIndex = th.ulLoopIndex;
    } else if (seq->rElapsed >= 0) {
        seq->rElapsed += SND_fn_lGetResourceLength(Res(part[0]));
        seq->ulIndex = static_cast<uint32_t>(i + 1);
    }
    if (!t->started.empty() && t->started.front().second != seq) {
        // The switch to another theme is heard now.
        RestoreTracks(t);
        seq->bPlaying = false;
        seq->rElapsed = C_ENDED_POSITION;
        t->pHeard = t->started.front().second;
        if (t->pHeard) {
            t->pHeard->bPlaying = true;
            // After an aligned switch the position begins with the lengths that were skipped, so
            // it matches the place in the new theme.
            if (t->rStartOffset != 0) t->pHeard->rElapsed = t->rStartOffset;
        }
        t->rStartOffset = 0;
    }
}

ThemeSequence* SeqOf(intptr_t h) { return reinterpret_cast<ThemeSequence*>(h); }

// The voice is shared by the slot, so pausing through any handle of the instance, even a queued
// one, pauses what is heard now.
void SND_fn_vPauseThemeSequence(intptr_t h) {
    ThemeInstance* t = Owner(SeqOf(h));
    if (t && t->hVoice != SND_C_NO_VOICE) SND_fn_vPauseTransition(t->hVoice);
}
void SND_fn_vResumeThemeSequence(intptr_t h) {
    ThemeInstance* t = Owner(SeqOf(h));
    if (t && t->hVoice != SND_C_NO_VOICE) SND_fn_vResumeTransition(t->hVoice);
}
// Stops the whole slot, whichever of its sequences the handle names. The others stay in the
// finished list until their own handles are polled or stopped.
void SND_fn_vStopThemeSequence(intptr_t h) {
    ThemeSequence* s = SeqOf(h);
    ThemeInstance* t = Owner(s);
    if (!t) return;
    if (t->hVoice != SND_C_NO_VOICE) SND_fn_vStopTransition(t->hVoice);
    t->hVoice = SND_C_NO_VOICE;
    t->pHeard = nullptr;
    Finish(t, t->pCurrent);
    Finish(t, t->pQueued);
    t->pCurrent = t->pQueued = nullptr;
    // Works only after the two Finish calls, which put a current or queued sequence into the list
    // searched here.
    DropFinished(t, s);
    t->started.clear();
    t->ulState = 6;
    PurgeInstances();
}
// Only the sequence being heard adds the voice's position: 3000 booked and 250 into the part gives
// 3250. A queued one answers its stored value, and an unknown handle SND_C_MINUS_ONE.
SndReal SND_fn_lGetThemeSequencePosition(intptr_t h) {
    ThemeSequence* s = SeqOf(h);
    ThemeInstance* t = Owner(s);
    if (!t) return SND_C_MINUS_ONE;
    if (t->pHeard != s || s->rElapsed < 0) return s->rElapsed;
    if (t->hVoice == SND_C_NO_VOICE) return SND_C_MINUS_ONE;
    SndReal v = SND_fn_lGetTransitionValue(t->hVoice);
    return v < 0 ? SND_C_MINUS_ONE : v + s->rElapsed;
}
// Besides answering, this poll frees what has ended. After a 0 the handle of a finished or current
// sequence is no longer known.
int32_t SND_fn_bIsThemeSequencePlaying(intptr_t h) {
    ThemeSequence* s = SeqOf(h);
    ThemeInstance* t = Owner(s);
    if (!t) return 0;
    int32_t answer = 1;
    // The sequence is in the finished list. It is kept while the voice still runs, since its last
    // part may not have been heard to the end.
    if (t->pCurrent != s && t->pQueued != s) {
        bool running = t->hVoice != SND_C_NO_VOICE && SND_fn_bIsVoiceStillPlaying(t->hVoice);
        if (!running) t->hVoice = SND_C_NO_VOICE;
        if (!running || s->rElapsed == C_ENDED_POSITION) {
            if (!running) {
                DropFinished(t, s);
                answer = 0;
            }
        }
    } else if (t->hVoice != SND_C_NO_VOICE && !SND_fn_bIsVoiceStillPlaying(t->hVoice)) {
        t->hVoice = SND_C_NO_VOICE;
        Finish(t, t->pCurrent);
        t->pCurrent = nullptr;
        DropFinished(t, s);
        answer = 0;
    }
    PurgeInstances();
    return answer;
}
int32_t SND_fn_lSetThemeSequenceParams(intptr_t h, const SND_tdst_SoundParams* p, const void*) {
    ThemeSequence* s = SeqOf(h);
    ThemeInstance* t = Owner(s);
    if (!t) return 0;
    // Parameters for a queued theme are accepted but not applied; the voice still plays the
    // outgoing theme and would take on the wrong volume.
    if (t->pQueued == s) return 1;
    int32_t answer = 0;
    if (t->hVoice != SND_C_NO_VOICE) {
        SND_tdst_SoundParams n = ThemeParams(s->pTheme, p);
        answer = SND_fn_pStepTransition(t->hVoice, &n);
    }
    if (!answer) {
        t->hVoice = SND_C_NO_VOICE;
        if (t->pCurrent == s) t->pCurrent = nullptr;
        DropFinished(t, s);
        if (t->pCurrent != s) {
            for (ThemeSequence* f : t->finished)
                if (f == s) f->bPlaying = false;
        }
    }
    PurgeInstances();
    return answer;
}

}  // namespace

// The entries go by position: pause, resume, set parameters, stop, position, playing. Pause,
// resume and stop share one signature, so swapping them would still compile.
const SND_tdst_ResTypeHandlers SND_gst_ThemeHandlers = {
    &SND_fn_vPauseThemeSequence, &SND_fn_vResumeThemeSequence,      &SND_fn_lSetThemeSequenceParams,
    &SND_fn_vStopThemeSequence,  &SND_fn_lGetThemeSequencePosition, &SND_fn_bIsThemeSequencePlaying};

// Fills the record from its stored words and resolves the part table in place, so the data area
// must stay allocated as long as the resource and must not be prepared twice. Returns 0 to refuse
// the theme.
uintptr_t SND_fn_bPrepareTheme(const SND_tdst_StoredRes* st, SND_tdst_BinRes* r, SND_tdst_DataSpan area) {
    auto w = [st](uint32_t at) { return SND_fn_ulStoredWord(st, at); };
    r->lId = static_cast<int32_t>(w(0));
    r->ulType = SND_C_TYPE_THEME;
    r->rVolume = static_cast<SndReal>(w(20));
    SND_tdst_ThemeRes& th = r->stTheme;
    th.ulOne = 1;
    th.ulLoopIndex = w(24);
    th.ulNoLoop = w(28);
    th.rLength = static_cast<SndReal>(w(32));
    th.ulUnread = w(36);
    th.ulPartCount = th.ulPartCount2 = w(40);
    th.rFadeIn = static_cast<SndReal>(w(48));
    th.ulFadeInCurve = w(52);
    th.rFadeOut = static_cast<SndReal>(w(56));
    th.ulFadeOutCurve = w(60);
    th.ulImmediateFade = w(64);
    th.ulTrackMask = w(68);
    th.ulTransitionMode = w(72);
    // SND_C_MINUS_ONE asks for the engine's default, which replaces time and curve together: pair
    // 0 for the fade-in, pair 1 for the fade-out.
    if (th.rFadeIn == SND_C_MINUS_ONE) {
        th.rFadeIn = static_cast<SndReal>(SND_fn_ulGetDefaultPairFirst(0));
        th.ulFadeInCurve = SND_fn_ulGetDefaultPairSecond(0);
    }
    if (th.rFadeOut == SND_C_MINUS_ONE) {
        th.rFadeOut = static_cast<SndReal>(SND_fn_ulGetDefaultPairFirst(1));
        th.ulFadeOutCurve = SND_fn_ulGetDefaultPairSecond(1);
    }
    if (th.ulPartCount == 0) {
        SND_fn_vDisplayErrorEx(kError29, "\nThe Theme have no part\n", 3);
        return 0;
    }
    uint32_t offset = w(12);
    // An entry takes 20 bytes, so three parts at offset 64 need an area of at least 124. The sum
    // is made in 64 bits so that a huge count can't wrap past the check.
    if (!area.pData || offset % 4 || uint64_t{offset} + uint64_t{th.ulPartCount} * 20 > area.ulSize) return 0;
    th.pParts = reinterpret_cast<uint32_t*>(area.pData + offset);
    uint32_t ending = w(44);
    th.pEnding = nullptr;
    if (ending != 0xFFFFFFFFu) {
        // The ending part counts from the part table and must lie inside the area.
        if (ending % 4 || uint64_t{offset} + ending + 20 > area.ulSize) return 0;
        th.pEnding = reinterpret_cast<uint32_t*>(area.pData + offset + ending);
    }
    if (th.ulLoopIndex >= th.ulPartCount) return 0;
    for (uint32_t i = 0; i < th.ulPartCount; ++i) {
        uint32_t* e = th.pParts + 5 * size_t{i};
        // An entry shared with the ending part is resolved once.
        if (e != th.pEnding) {
            int32_t id = static_cast<int32_t>(e[0]);
            SND_tdst_BinRes* part = id == -1 ? nullptr : SND_fn_pGetBinRes(id);
            // Ids become engine addresses, which fit the 32-bit words. An id without a resource
            // becomes 0, and the theme can't be played while that lasts.
            e[0] = part ? plat::ToEngineAddress(part) : 0;
        }
    }
    if (th.pEnding) {
        int32_t id = static_cast<int32_t>(th.pEnding[0]);
        SND_tdst_BinRes* part = id == -1 ? nullptr : SND_fn_pGetBinRes(id);
        th.pEnding[0] = part ? plat::ToEngineAddress(part) : 0;
    }
    // Groups can't nest, close before they open or stay open at the end. An entry with both flags
    // goes to 1 and back to 0 and is accepted.
    int32_t depth = 0;
    for (uint32_t i = 0; i < th.ulPartCount; ++i) {
        const uint32_t* e = th.pParts + 5 * size_t{i};
        SND_tdst_BinRes* part = Res(e[0]);
        if (!part || !part->ulLoaded) continue;
        if (!IsPartType(part)) {
            SND_fn_vDisplayErrorEx(
                kError29, "\nTheme resource only accept TYPE_SAMPLE, TYPE_MULTITRACK or TYPE_SILENCE as a part.", 3);
            return 0;
        }
        if (e[1] && ++depth > 1) return 0;
        if (e[2] && --depth < 0) return 0;
    }
    if (depth != 0) return 0;
    if (th.pEnding) {
        SND_tdst_BinRes* part = Res(th.pEnding[0]);
        if (part && part->ulLoaded && !IsPartType(part))
            SND_fn_vDisplayErrorEx(
                kError29, "\nTheme resource only accept TYPE_SAMPLE, TYPE_MULTITRACK or TYPE_SILENCE as a part.", 3);
    }
    return 1;
}

// Plays a theme in a slot, or queues it behind the one running there. Returns the sequence as a
// handle, or -1.
intptr_t SND_fn_hPlayThemeSequence(intptr_t slot, SND_tdst_BinRes* r, const SND_tdst_SoundParams* p,
                                   intptr_t priority) {
    const SND_tdst_ThemeRes& th = r->stTheme;
    for (uint32_t i = 0; i < th.ulPartCount; ++i) {
        SND_tdst_BinRes* part = Res(th.pParts[5 * size_t{i}]);
        if (!part || !part->ulLoaded) {
            SND_fn_vDisplayError(SND_ERR_WARNING, "One or more parts of Theme is not loaded.");
            return -1;
        }
    }
    if (!g_pInstances) return -1;
    ThemeInstance* t = nullptr;
    // Slot -1 is not searched for, so such a theme gets an instance of its own and plays alongside
    // the others.
    if (slot != -1) {
        for (ThemeInstance* i : *g_pInstances)
            if (i->lSlot == slot) t = i;
    }
    bool created = !t;
    if (!t) {
        t = new ThemeInstance;
        t->lSlot = slot;
        g_pInstances->insert(g_pInstances->begin(), t);
    }
    ThemeSequence* s = Build(r);
    if (!s) {
        if (created) {
            // The new instance was inserted at the front, so the first entry is the one to take
            // back.
            g_pInstances->erase(g_pInstances->begin());
            delete t;
        }
        return -1;
    }
    if (t->pCurrent) {
        // At most one theme waits: a newer request replaces the one queued before, which goes to
        // the finished list unheard.
        Finish(t, t->pQueued);
        t->pQueued = s;
        if (t->pCurrent->pTheme->stTheme.ulTransitionMode == 3 && t->ulState != 1 && t->ulState != 6)
            PrepareSwitchFade(t);
    } else {
        t->pCurrent = s;
    }
    if (t->ulState == 1 || t->ulState == 6) {
        t->pCurrentPart = nullptr;
        if (Start(t, p, priority) == -1) {
            // The references have to go before the delete, or PurgeInstances would keep an
            // instance that points at a freed sequence.
            if (t->pCurrent == s) t->pCurrent = nullptr;
            if (t->pQueued == s) t->pQueued = nullptr;
            delete s;
            PurgeInstances();
            return -1;
        }
    }
    return reinterpret_cast<intptr_t>(s);
}

// Can be called again without losing running themes. The first callback asks for the next part,
// the second reports that one has become audible.
void SND_fn_vInitThemes() {
    if (!g_pInstances) g_pInstances = new std::vector<ThemeInstance*>;
    SND_fn_vSetTransitionNotifyTool(&SND_fn_vThemeNextPartNeeded);
    SND_fn_vSetTransitionNotify2Tool(&SND_fn_vThemePartAudible);
}

// Voices are not stopped here. The null list makes a late callback return before it touches its
// deleted instance.
void SND_fn_vCloseThemes() {
    if (!g_pInstances) return;
    for (ThemeInstance* t : *g_pInstances) {
        delete t->pCurrent;
        delete t->pQueued;
        for (ThemeSequence* f : t->finished) delete f;
        delete t;
    }
    delete g_pInstances;
    g_pInstances = nullptr;
}

// Starts an armed fade once the time left has come down to the fade-out time. With a fade-out of
// 500, a tick at 520 left does nothing and one at 480 fades over 480, so the tracks are down when
// the part ends.
void SND_fn_vUpdateThemeInstance(void* instance) {
    auto* t = static_cast<ThemeInstance*>(instance);
    if (!t || !t->bFadeArmed || t->bTransitionPending || !t->pCurrent || !t->pCurrentPart) return;
    SND_tdst_BinRes* part = CurrentMultiTrack(t);
    const SndReal r = RemainingTime(t);
    if (r > t->pCurrent->pTheme->stTheme.rFadeOut) return;
    if (part) MuteTracks(t, part, r);
    t->bFadeArmed = false;
}

// Has to run regularly: an armed fade starts at the first call inside its window, so rare calls
// shorten it.
void SND_fn_vUpdateThemes() {
    if (!g_pInstances) return;
    for (ThemeInstance* t : *g_pInstances) SND_fn_vUpdateThemeInstance(t);
}

namespace snd {
// Gives the expanded order as table indices, without playing anything. Entries are five words
// apart, so the pointer difference is divided by 5. Empty when the theme can't be built.
std::vector<uint32_t> ThemePartOrder(SND_tdst_BinRes* theme) {
    std::vector<uint32_t> order;
    ThemeSequence* s = Build(theme);
    if (!s) return order;
    for (const uint32_t* e : s->parts)
        order.push_back(static_cast<uint32_t>((e - theme->stTheme.pParts) / 5));
    delete s;
    return order;
}
}  // namespace snd
