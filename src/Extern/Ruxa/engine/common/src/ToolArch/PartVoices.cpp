/*
 * Plays sound parts one after another without a gap, as an attack followed by its endless loop or
 * as a chain of parts that can grow while it plays. A sequencer pulls audio from one connected
 * tool voice and turns the voice's result codes into callbacks: prefetch, end of part, audible and
 * stop. The looping and transition voices own a sequencer and answer these callbacks, mostly by
 * queueing the next part early and then switching the input when a part ends. The callbacks run
 * inside the sequencer's GetData, so input changes there take effect within the same request.
 * Notices to the game go through the deferred call queue, and the sequencer counts renderer
 * latency so that positions and audible notices follow what is heard rather than what is fetched.
 */
#include "PartVoices.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "Managers/sndmanager.h"
#include "../sndpc.h"

namespace {

SND_tdpfn_PartNotice g_pfnNextPart = nullptr;
SND_tdpfn_PartNotice g_pfnPartAudible = nullptr;

// The global is read when the deferred call runs, not when it is queued, so a callback cleared in
// between is simply skipped.
void NextPartNotice(void* handle) {
    if (g_pfnNextPart) g_pfnNextPart(handle);
}
void PartAudibleNotice(void* handle) {
    if (g_pfnPartAudible) g_pfnPartAudible(handle);
}

// A part that ends with nothing more to give still lets its reader go on a
// few times (the next part starts in the same request); never for ever.
constexpr int kMaxPasses = 16;

}  // namespace

void SND_fn_vSetNextPartCallback(SND_tdpfn_PartNotice callback) { g_pfnNextPart = callback; }
void SND_fn_vSetPartAudibleCallback(SND_tdpfn_PartNotice callback) { g_pfnPartAudible = callback; }

// The result points into the resource itself, so it is valid only as long as the resource is. Null
// and resources that are neither sample nor multitrack give null.
const SND_tdst_SampleDescriptor* SND_fn_pPartDescriptor(const SND_tdst_BinRes* r) {
    if (!r) return nullptr;
    if (r->ulType == SND_C_TYPE_SAMPLE) return &r->stSample.stDesc;
    if (r->ulType == SND_C_TYPE_MULTITRACK) return &r->stMulti.stDesc;
    return nullptr;
}

// ---------------------------------------------------------------- sequencer

PartSequencer::PartSequencer() { m_rLatency = SND_fn_lGetRendererLatency(); }

// Latency is 16.16 fixed-point seconds; the 64-bit product avoids overflow before the shift. A
// latency of 0x4000 (0.25 s) at 48000 Hz gives 12000 frames.
int32_t PartSequencer::LatencyFrames() const {
    return m_bNoLatency ? 0 : static_cast<int32_t>((static_cast<int64_t>(m_rLatency) * m_stFormat.ulRate) >> 16);
}

bool PartSequencer::IsInputFormatSupported(const SoundFormat* f) {
    return f && f->ulKind == m_stFormat.ulKind && f->uwBits == m_stFormat.uwBits &&
           f->uwChannels == m_stFormat.uwChannels && f->ulRate == m_stFormat.ulRate;
}

// Takes one input at a time and converts nothing: the input must be kind 1 and match this stage's
// format exactly. Success returns 0, which the owners keep as their handle. The latency countdown
// is reloaded here, but whether it runs is decided by m_bLatencyActive.
int32_t PartSequencer::Connect(AudioStage* input) {
    if (!input) return -1;
    SoundFormat f{};
    input->GetFormat(&f);
    if (f.ulKind != 1 || !IsInputFormatSupported(&f)) return -1;
    m_pInput = input;
    m_ulInputCount = 1;
    m_lLatencyCountdown = LatencyFrames();
    return 0;
}

// The handle is ignored because there is only one input. The stage does not own that input; the
// voice behind it is destroyed by the owner, after this call.
int32_t PartSequencer::Disconnect(int32_t) {
    if (!m_pInput) return 0;
    m_pInput = nullptr;
    m_ulInputCount = 0;
    return 1;
}

// Only 16-bit samples pass, which is why a frame is two bytes per channel, so 4 bytes for stereo.
// GetData uses this size to step through the output buffer.
int32_t PartSequencer::SetFormat(const SoundFormat* format) {
    if (!AudioStage::SetFormat(format) || format->uwBits != 16) return 0;
    m_ulBytesPerFrame = format->uwChannels * 2u;
    return 1;
}

// Position within the part being heard, in 16.16 seconds: 24000 frames at 48000 Hz give 0x8000,
// half a second. In no-latency mode there is no position, and a zero rate is caught before the
// division.
SndReal PartSequencer::GetPos() {
    if (m_bNoLatency || !m_stFormat.ulRate) return C_NO_POSITION;
    return static_cast<SndReal>((static_cast<int64_t>(std::max(m_lFramesHeard, 0)) << 16) / m_stFormat.ulRate);
}

// Turns the duration into frames, so 0x20000 (2 s) at 48000 Hz becomes 96000. Arming again
// restarts the count from zero.
void PartSequencer::ArmStop(SndReal seconds) {
    m_bStopArmed = true;
    m_lStopCounter = 0;
    m_lStopLength = static_cast<int32_t>((static_cast<int64_t>(seconds) * m_stFormat.ulRate) >> 16);
}

// Fills one request, possibly from several parts, then moves the latency, transition and stop
// counters on. The final return reads a member after the callbacks have run, so no callback may
// destroy the sequencer.
int32_t PartSequencer::GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    *delivered = 0;
    // In these two states the state itself is the result code, nothing is delivered and none of
    // the counters below move.
    if (m_lState == 2 || m_lState == 1) return m_lState;
    const uint32_t n = request->ulCount;
    uint32_t d = 0;
    int32_t code = C_ENDED;
    // m_pInput is tested again on each pass because the end-of-part callback may have replaced or
    // removed it.
    for (int pass = 0; n != 0 && pass < kMaxPasses && !m_bInputEnded && m_pInput; ++pass) {
        const uint32_t asked = n - d;
        AudioRequest r{asked, static_cast<uint8_t*>(request->pBuffer) + d * m_ulBytesPerFrame};
        uint32_t got = 0;
        code = m_pInput->GetData(&r, &got, this);
        // The cap keeps d from passing n, so the next write offset stays inside the caller's
        // buffer.
        got = std::min(got, asked);
        switch (code) {
        case C_ENDED:
            m_bInputEnded = true;
            // During a transition the previous part may still be audible, so state 2 is put off
            // until the transition count runs out below.
            if (!m_bInTransition) m_lState = 2;
            break;
        case C_END_OF_STREAM:
        case C_END_OF_SILENCE:
            // The voice switches this stage's input to the next part at once.
            m_EndOfPart();
            // Set after the callback, so a Reset made by the owner inside it cannot undo the
            // transition.
            m_bInTransition = true;
            m_lTransitionFrames = LatencyFrames();
            break;
        case C_PREFETCH:
        case C_PREFETCH_SILENCE:
            if (m_bNoLatency) {
                m_bInTransition = false;
                m_Prefetch();
            } else if (m_bInTransition) {
                // The part asking for its successor is not audible yet. The request is held back
                // until the transition ends, so that the audible callback for this part comes
                // before its prefetch callback.
                m_bPrefetchDeferred = true;
                code = C_OK;
            } else {
                m_Prefetch();
            }
            break;
        default: break;
        }
        d += got;
        if (code == C_ERROR || code == C_NOT_READY || got == asked) break;
        // Nothing came and no part ended: asking again would get nothing more.
        if (got == 0 && code != C_END_OF_STREAM && code != C_END_OF_SILENCE) break;
    }
    // Start-up latency is counted first, in delivered frames, and a transition waits behind it.
    // With 12000 frames of latency and 4800 delivered per call, the third call leaves -2400, so
    // 2400 frames count as heard.
    if (m_bLatencyActive) {
        m_lLatencyCountdown -= static_cast<int32_t>(d);
        if (m_lLatencyCountdown <= 0) {
            m_bLatencyActive = false;
            m_lFramesHeard = -m_lLatencyCountdown;
        }
    } else if (m_bInTransition) {
        // Counts requested frames, not delivered ones, so the old part's tail runs out even when
        // the input gives nothing. Until then the position keeps growing on the old part;
        // afterwards it restarts at the overshoot, for example 2400 frames when a count of 2400
        // meets a request of 4800. With no latency the count starts at 0 and the transition ends
        // in the same call.
        m_lTransitionFrames -= static_cast<int32_t>(n);
        if (m_lTransitionFrames > 0) {
            m_lFramesHeard += static_cast<int32_t>(n);
        } else {
            m_Audible();
            if (m_bPrefetchDeferred) {
                m_bPrefetchDeferred = false;
                m_Prefetch();
            }
            // No input is left to follow the part just finished, either because it ended or
            // because the owner connected none, so later calls return the ended state.
            if (m_bInputEnded || !m_pInput) m_lState = 2;
            m_bInTransition = false;
            m_lFramesHeard = -m_lTransitionFrames;
        }
    } else {
        m_lFramesHeard += static_cast<int32_t>(d);
    }
    // The stop also counts requested frames, and it completes early when there is no input left to
    // fade. The sequencer's own fields are put back to their starting values before the callback
    // runs.
    if (m_bStopArmed) {
        m_lStopCounter += static_cast<int32_t>(n);
        if (m_lStopCounter >= m_lStopLength || !m_pInput) {
            m_bStopArmed = false;
            m_bInTransition = false;
            m_bInputEnded = false;
            m_lFramesHeard = 0;
            m_lLatencyCountdown = LatencyFrames();
            m_bLatencyActive = true;
            m_Stop();
        }
    }
    *delivered = d;
    // An input that has ended while a transition is still counting is reported as not ready,
    // because the end has not been heard yet.
    return code == C_ENDED && m_bInTransition ? C_NOT_READY : code;
}

// Returns 0 with the sequencer, or -1 with a null result when allocation fails or the format is
// refused.
int32_t SND_fn_bCreatePartSequencer(PartSequencer** out, const SoundFormat* format) {
    *out = nullptr;
    auto* s = new (std::nothrow) PartSequencer;
    if (!s) return -1;
    if (!s->SetFormat(format)) {
        delete s;
        return -1;
    }
    *out = s;
    return 0;
}

// ---------------------------------------------------------------- looping voice

LoopingVoice::~LoopingVoice() {
    SND_fn_vDestroyToolVoice(&m_pInner);
    delete m_pSequencer;
}

// Splits the sample at its loop start into an attack part and a loop part, then builds the
// sequencer and the inner voice. On failure it returns false with whatever was built still held,
// and the destructor releases it when the factory deletes the object.
bool LoopingVoice::Create(const SND_tdst_SampleDescriptor* d, const SoundFormat* f, SND_tdst_BinRes* r,
                          const SND_tdst_SoundParams* p) {
    if (!d || !r || !SetFormat(f)) return false;
    m_pResource = r;
    m_stLoop = *d;
    m_stAttack = *d;
    if (r->ulType == SND_C_TYPE_SAMPLE) {
        const SND_tdst_SampleRes& s = r->stSample;
        // Both starts are capped to the sample so the unsigned subtractions below cannot wrap.
        // With 40000 bytes and 10000 frames, a loop start of 16000 bytes and 4000 frames gives an
        // attack of 16000 bytes and a loop of 24000 bytes and 6000 frames. At 32000 Hz
        // m_rLoopStart is then 0x2000, or 0.125 s.
        uint32_t start_bytes = std::min(s.ulLoopStartBytes, d->ulSize);
        uint32_t start_frames = std::min(s.ulLoopStartFrames, d->ulLength);
        // A streamed sample is moved by its file offset, one in memory by its data pointer.
        if (d->ulStreamed) m_stLoop.ulOffset += start_bytes;
        else if (m_stLoop.pData) m_stLoop.pData += start_bytes;
        m_stLoop.ulSize = d->ulSize - start_bytes;
        m_stLoop.ulLength = d->ulLength - start_frames;
        m_stAttack.ulSize = start_bytes;
        m_stAttack.ulLength = start_frames;
        m_rLoopStart = s.ulRate ? static_cast<SndReal>((static_cast<int64_t>(start_frames) << 16) / s.ulRate) : 0;
    } else {
        // Other resources have no attack and loop as a whole.
        m_stAttack.ulSize = m_stAttack.ulLength = 0;
        m_rLoopStart = 0;
    }
    if (SND_fn_bCreatePartSequencer(&m_pSequencer, &m_stFormat) != 0) return false;
    m_pSequencer->SetPrefetchCallback(&OnPrefetch, this);
    m_pSequencer->SetEndOfPartCallback(&OnEndOfPart, this);
    m_bInLoop = m_stAttack.ulSize == 0;
    const SND_tdst_SampleDescriptor* first = m_bInLoop ? &m_stLoop : &m_stAttack;
    m_stParams = p ? *p : SND_tdst_SoundParams{SND_C_ONE, 0, 64, {}, {}, SND_C_PARAM_2D, 0, {}, {}, 0, {}};
    if (SND_fn_bCreateToolVoice(&m_pInner, first, &m_stFormat, r, &m_stParams) != 0) return false;
    m_lHandle = m_pSequencer->Connect(m_pInner->GetOutput());
    if (m_lHandle != 0) return false;
    m_pSequencer->SetNoLatency(true);
    // Run again after creation because SetParams applies the pitch limit for streamed resources.
    SetParams(&m_stParams);
    return true;
}

// Queues the loop part once per part, however often the prefetch code arrives; OnEndOfPart clears
// the flag for the next round.
void LoopingVoice::OnPrefetch(void* self) {
    auto* v = static_cast<LoopingVoice*>(self);
    if (v->m_bNotified) return;
    v->m_bNotified = true;
    v->m_pInner->QueueNext(&v->m_stLoop, nullptr);
}

// Runs at the end of the attack and again at the end of each loop round, always going on to the
// loop part. If the switch fails, the sequencer stays without input and GetData ends playback once
// its transition count runs out.
void LoopingVoice::OnEndOfPart(void* self) {
    auto* v = static_cast<LoopingVoice*>(self);
    v->m_pSequencer->Disconnect(v->m_lHandle);
    if (!v->m_pInner->SwitchTo(&v->m_stLoop, v->m_pResource)) return;
    v->m_pSequencer->Reset();
    v->m_lHandle = v->m_pSequencer->Connect(v->m_pInner->GetOutput());
    v->m_bNotified = false;
    v->m_bInLoop = true;
}

void LoopingVoice::Pause() {
    if (m_pSequencer) m_pSequencer->Pause();
    if (m_pInner) m_pInner->Pause();
}

void LoopingVoice::Resume() {
    if (m_pSequencer) m_pSequencer->Resume();
    if (m_pInner) m_pInner->Resume();
}

void LoopingVoice::SetPos(SndReal seconds) {
    // The inner voice counts from the start of its own part, so inside the loop the loop start is
    // taken off: 0.5 s with a loop start of 0.125 s becomes 0.375 s. GetPos adds it back.
    if (m_pInner) m_pInner->SetPos(m_bInLoop ? seconds - m_rLoopStart : seconds);
}

SndReal LoopingVoice::GetPos() {
    if (!m_pInner) return C_NO_POSITION;
    SndReal p = m_pInner->GetPos();
    // A negative value is passed on unshifted, so it is not turned into a time within the sound.
    if (p >= 0 && m_bInLoop) p += m_rLoopStart;
    return p;
}

void LoopingVoice::GetOutputGains(SndReal* left, SndReal* right) {
    if (m_pInner) {
        m_pInner->GetOutputGains(left, right);
    } else {
        *left = *right = SND_C_ONE;
    }
}

void LoopingVoice::SetParams(const SND_tdst_SoundParams* params) {
    if (!params) return;
    m_stParams = *params;
    const SND_tdst_SampleDescriptor* d = SND_fn_pPartDescriptor(m_pResource);
    // The limit is written into the stored copy, so the inner voice gets the clamped pitch; the
    // caller's structure is left as it was.
    if (d && d->ulStreamed && m_stParams.rPitch > SND_C_ONE) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Pitch factor cannot be greater than 1.0 for streamed resources 0x%x.\nPitch ratio will be "
                      "clamp to 1.0)",
                      static_cast<uint32_t>(m_pResource->lId));
        SND_fn_vDisplayErrorEx(29, text, 0);
        m_stParams.rPitch = SND_C_ONE;
    }
    if (m_pInner) m_pInner->SetParams(&m_stParams);
}

void LoopingVoice::FadeTrack(SndReal target, SndReal duration, uint32_t curve, uint32_t track, uint32_t channel) {
    if (m_pInner && m_pResource->ulType == SND_C_TYPE_MULTITRACK)
        m_pInner->FadeTrack(target, duration, curve, track, channel);
}

void LoopingVoice::FadeTrackLevel(SndReal target, SndReal duration, uint32_t curve, uint32_t track,
                                  uint32_t channel) {
    if (m_pInner && m_pResource->ulType == SND_C_TYPE_MULTITRACK)
        m_pInner->FadeTrackLevel(target, duration, curve, track, channel);
}

int32_t SND_fn_bCreateLoopingVoice(LoopingVoice** out, const SND_tdst_SampleDescriptor* descriptor,
                                   const SoundFormat* format, SND_tdst_BinRes* resource,
                                   const SND_tdst_SoundParams* params) {
    *out = nullptr;
    auto* v = new (std::nothrow) LoopingVoice;
    if (!v) return -1;
    if (!v->Create(descriptor, format, resource, params)) {
        delete v;
        return -1;
    }
    *out = v;
    return 0;
}

void SND_fn_vDestroyLoopingVoice(LoopingVoice** holder) {
    if (!holder || !*holder) return;
    delete *holder;
    *holder = nullptr;
}

// ---------------------------------------------------------------- transition voice

TransitionVoice::~TransitionVoice() {
    SND_fn_vDestroyToolVoice(&m_pVoice);
    SND_fn_vDestroyToolVoice(&m_pNextVoice);
    delete m_pSequencer;
}

bool TransitionVoice::ConnectVoice() {
    m_lHandle = m_pSequencer->Connect(m_pVoice->GetOutput());
    return m_lHandle == 0;
}

// Only the first part gets a voice here. The next one, which may be null, waits in m_pNext until
// OnPrefetch queues it.
bool TransitionVoice::Create(const SoundFormat* f, SND_tdst_BinRes* first, SND_tdst_BinRes* next,
                             const SND_tdst_SoundParams* p) {
    if (!SetFormat(f) || !first) return false;
    m_pCurrent = first;
    m_pResource = first;
    m_pNext = next;
    m_stParams = p ? *p : SND_tdst_SoundParams{SND_C_ONE, 0, 64, {}, {}, SND_C_PARAM_2D, 0, {}, {}, 0, {}};
    if (SND_fn_bCreatePartSequencer(&m_pSequencer, &m_stFormat) != 0) return false;
    m_pSequencer->SetPrefetchCallback(&OnPrefetch, this);
    m_pSequencer->SetEndOfPartCallback(&OnEndOfPart, this);
    m_pSequencer->SetAudibleCallback(&OnAudible, this);
    m_pSequencer->SetStopCallback(&OnStop, this);
    if (SND_fn_bCreateToolVoice(&m_pVoice, SND_fn_pPartDescriptor(first), &m_stFormat, first, &m_stParams) != 0)
        return false;
    if (!ConnectVoice()) return false;
    SetParams(&m_stParams);
    return true;
}

void TransitionVoice::QueueNextPart() {
    if (!m_pNext || !m_pVoice) return;
    // A part of another kind needs a voice of its own, even when it comes
    // after the notice (a theme names its parts in answer to the notice): the
    // current voice cannot switch to it.
    if (m_pNext->ulType == m_pCurrent->ulType) {
        m_pVoice->QueueNext(SND_fn_pPartDescriptor(m_pNext), m_pNext);
    } else {
        // This can run more than once before the switch, so a voice prepared earlier is released
        // before its pointer is overwritten.
        SND_fn_vDestroyToolVoice(&m_pNextVoice);
        SND_fn_bCreateToolVoice(&m_pNextVoice, SND_fn_pPartDescriptor(m_pNext), &m_stFormat, m_pNext, &m_stParams);
    }
}

// Sends one next-part notice for each part. Once m_bNotified is set, AddPart knows that the
// prefetch point has passed and must queue a late part itself.
void TransitionVoice::OnPrefetch(void* self) {
    auto* v = static_cast<TransitionVoice*>(self);
    if (v->m_pNext) v->QueueNextPart();
    if (!v->m_bNotified) SND_fn_vQueueDeferredCall(&NextPartNotice, v->m_pOwnerHandle);
    v->m_bNotified = true;
}

// Moves the chain on by one: next becomes current and following becomes next. The sequencer is
// disconnected first because it holds the output of a voice that may be destroyed here. With no
// next part, or a failed switch, it is left without input and finishes after its transition count.
void TransitionVoice::OnEndOfPart(void* self) {
    auto* v = static_cast<TransitionVoice*>(self);
    if (v->m_pNext) {
        v->m_pSequencer->Disconnect(v->m_lHandle);
        if (v->m_pNextVoice) {
            // A stop fade in progress is copied to the new voice, so the fade carries on across
            // the change of voice.
            if (v->m_bStopArmed) {
                SND_tdst_FadeState fade{};
                v->m_pVoice->SaveFadeState(&fade);
                v->m_pNextVoice->RestoreFadeState(&fade);
            }
            v->m_pNextVoice->m_lDolbyAngle = v->m_pVoice->m_lDolbyAngle;
            SND_fn_vDestroyToolVoice(&v->m_pVoice);
            v->m_pVoice = v->m_pNextVoice;
            v->m_pNextVoice = nullptr;
        }
        v->m_pCurrent = v->m_pNext;
        v->m_pResource = v->m_pCurrent;
        v->m_pNext = v->m_pFollowing;
        v->m_pFollowing = nullptr;
        if (v->m_pVoice->SwitchTo(SND_fn_pPartDescriptor(v->m_pCurrent), v->m_pCurrent)) {
            v->m_pSequencer->Reset();
            v->ConnectVoice();
            // Parameters set since the next voice was built reach it here, as SetParams only
            // updates the current voice.
            v->m_pVoice->SetParams(&v->m_stParams);
        } else {
            SND_fn_vDestroyToolVoice(&v->m_pVoice);
        }
    } else {
        v->m_pCurrent = v->m_pFollowing = nullptr;
        v->m_pSequencer->Disconnect(v->m_lHandle);
        SND_fn_vDestroyToolVoice(&v->m_pVoice);
    }
    v->m_bNotified = false;
}

void TransitionVoice::OnAudible(void* self) {
    SND_fn_vQueueDeferredCall(&PartAudibleNotice, static_cast<TransitionVoice*>(self)->m_pOwnerHandle);
}

// Reached when the sequencer's armed stop runs out. The end callback comes last, when the parts
// and flags are already cleared, so it sees a voice with nothing left to play.
void TransitionVoice::OnStop(void* self) {
    auto* v = static_cast<TransitionVoice*>(self);
    v->m_bNotified = false;
    v->m_bStopArmed = false;
    v->m_pSequencer->Disconnect(v->m_lHandle);
    SND_fn_vDestroyToolVoice(&v->m_pVoice);
    SND_fn_vDestroyToolVoice(&v->m_pNextVoice);
    v->m_pCurrent = v->m_pNext = v->m_pFollowing = nullptr;
    if (v->m_pfnEnd) v->m_pfnEnd(v->m_pEndArgument);
}

// Where a part goes depends on the notice. Before it, the part replaces m_pNext, so adding B and
// then C while A plays leads from A to C. After it, B may already be queued, so C goes to
// m_pFollowing, and a further D would replace C. With no voice and no notice pending, the part
// starts at once.
int32_t TransitionVoice::AddPart(SND_tdst_BinRes* resource) {
    if (m_bNotified) {
        if (m_pNext) {
            m_pFollowing = resource;
        } else {
            m_pNext = resource;
            QueueNextPart();
        }
        return 1;
    }
    if (!m_pVoice) {
        if (SND_fn_bCreateToolVoice(&m_pVoice, SND_fn_pPartDescriptor(resource), &m_stFormat, resource, &m_stParams) !=
            0)
            return 0;
        // Reset comes before the connection, as in OnEndOfPart, so the latency countdown loaded by
        // Connect is left standing.
        m_pSequencer->Reset();
        if (!ConnectVoice()) return 0;
        m_pCurrent = resource;
        m_pResource = resource;
        return 1;
    }
    m_pNext = resource;
    return 1;
}

void TransitionVoice::Pause() {
    if (m_pVoice) m_pVoice->Pause();
    if (m_pSequencer) m_pSequencer->Pause();
}

void TransitionVoice::Resume() {
    if (m_pVoice) m_pVoice->Resume();
    if (m_pSequencer) m_pSequencer->Resume();
}

void TransitionVoice::SetPos(SndReal seconds) {
    if (m_pVoice) m_pVoice->SetPos(seconds);
}

// The voice does the fading while the sequencer counts the same duration and then calls OnStop.
// Playback therefore stops at the end whatever the target level is. The end callback arrives as an
// untyped pointer and must really have the EndCallback signature.
void TransitionVoice::Fade(SndReal duration, uint32_t curve, SndReal target, void* end_callback, void* end_argument) {
    m_pfnEnd = reinterpret_cast<EndCallback>(end_callback);
    m_pEndArgument = end_argument;
    m_bStopArmed = true;
    if (m_pVoice) m_pVoice->Fade(duration, curve, target);
    if (m_pSequencer) m_pSequencer->ArmStop(duration);
}

void TransitionVoice::GetOutputGains(SndReal* left, SndReal* right) {
    if (m_pVoice) {
        m_pVoice->GetOutputGains(left, right);
    } else {
        *left = *right = 0;
    }
}

void TransitionVoice::SetParams(const SND_tdst_SoundParams* params) {
    if (!params) return;
    m_stParams = *params;
    if (m_pVoice) m_pVoice->SetParams(&m_stParams);
}

void TransitionVoice::FadeTrack(SndReal target, SndReal duration, uint32_t curve, uint32_t track, uint32_t channel) {
    // A next voice that is already prepared gets the fade too, so its track levels do not lag
    // behind when it takes over.
    for (ToolVoice* v : {m_pVoice, m_pNextVoice})
        if (v) v->FadeTrack(target, duration, curve, track, channel);
}

void TransitionVoice::FadeTrackLevel(SndReal target, SndReal duration, uint32_t curve, uint32_t track,
                                     uint32_t channel) {
    for (ToolVoice* v : {m_pVoice, m_pNextVoice})
        if (v) v->FadeTrackLevel(target, duration, curve, track, channel);
}

// Returns 0 with the voice, or -1 with a null result; a half-built voice is deleted here. The next
// part and the parameters may be null, the first part may not.
int32_t SND_fn_bCreateTransitionVoice(TransitionVoice** out, const SoundFormat* format, SND_tdst_BinRes* first,
                                      SND_tdst_BinRes* next, const SND_tdst_SoundParams* params) {
    *out = nullptr;
    auto* v = new (std::nothrow) TransitionVoice;
    if (!v) return -1;
    if (!v->Create(format, first, next, params)) {
        delete v;
        return -1;
    }
    *out = v;
    return 0;
}

void SND_fn_vDestroyTransitionVoice(TransitionVoice** holder) {
    if (!holder || !*holder) return;
    delete *holder;
    *holder = nullptr;
}
