/*
 * Builds and drives the stage chains that play a resource as a voice: one decoder chain for a
 * sample, up to eight mixed ones for a multitrack, a bare counter for silence. In a multitrack the
 * data runs from the source through the reader, the track chains and their faders, then the mixer,
 * resampler, gain and final fader, and it is pulled from the last. Create must succeed before a
 * voice is used. QueueNext prepares the following part and SwitchTo makes it current, reusing the
 * stages; for samples and multitracks a failed switch releases them all.
 */
#include "ToolVoices.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "Managers/sndmanager.h"
#include "../sndldbin.h"
#include "../sndmaths.h"
#include "../sndmicro.h"
#include "../sndpc.h"

namespace {

// Clearing the pointer lets the release methods run twice and lets the null tests elsewhere treat
// the stage as gone.
template <class T>
void Destroy(T*& p) {
    delete p;
    p = nullptr;
}

// Levels are added in decibels and could sink below the lowest one the conversions are given, so
// they stop there.
SndReal ClampVolume(SndReal v) { return v < SND_C_MIN_DB ? SND_C_MIN_DB : v; }

// Mode 2 places the sound by angle; the other modes use the pan byte.
uint32_t PanOf(const SND_tdst_PrivSndPar& p) { return p.ulMode == 2 ? p.ulAngle : p.ucPan; }

}  // namespace

// Describes what comes out of the decoder, not what is stored: 16 bits whatever the coding, at the
// resource's own rate and channel count.
SoundFormat SND_fn_stDecodedFormat(const SND_tdst_BinRes* r) {
    return {1, 16, r->stSample.uwChannels, r->stSample.ulRate};
}

// ---------------------------------------------------------------- sample voice

bool SampleVoice::Create(const SND_tdst_SampleDescriptor* d, const SoundFormat* f, SND_tdst_BinRes* r,
                         const SND_tdst_SoundParams* p) {
    if (!SetFormat(f) || !d || !r) return false;
    // A rate or a channel count the chain cannot divide by fails the voice.
    if (!SND_fn_bIsPlayableLayout(r->stSample.ulRate, r->stSample.uwChannels)) return false;
    // The descriptor is copied because Build makes the source from it; the resource is only
    // pointed at and must outlive the voice.
    m_stDesc = *d;
    m_pResource = r;
    if (!Build()) return false;
    // Parameters can only follow Build, since SetParams does nothing without a chain.
    if (p) SetParams(p);
    return true;
}

void SampleVoice::Release() {
    Destroy(m_pSource);
    Destroy(m_pQueued);
    SND_fn_vDestroyVoiceChain(&m_pChain);
    m_lHandle = -1;
}

// Serves both Create and SwitchTo: it makes what is missing, keeps what is there and connects the
// two. On failure the voice is released whole, so no half-connected chain remains.
bool SampleVoice::Build() {
    if (!m_pSource && SND_fn_bCreateSource(&m_pSource, &m_stDesc, m_pResource) != 0) {
        Release();
        return false;
    }
    SoundFormat decoded = SND_fn_stDecodedFormat(m_pResource);
    // A chain that exists was already formatted by Rebuild in SwitchTo and only needs its stages
    // connected; a new one converts from the decoded format to the voice's.
    bool ok = m_pChain ? m_pChain->Build(m_pResource)
                       : SND_fn_bCreateVoiceChain(&m_pChain, &decoded, &m_stFormat,
                                                  static_cast<int32_t>(m_pResource->stSample.ulDecoderType),
                                                  m_pResource) == 0;
    if (ok) {
        m_lHandle = m_pChain->ConnectDecoder(m_pSource);
        // Only handle 0 counts as connected; any other result fails the build.
        ok = m_lHandle == 0;
    }
    if (!ok) Release();
    return ok;
}

void SampleVoice::SetParams(const SND_tdst_SoundParams* params) {
    if (!params || !m_pChain) return;
    SND_tdst_PrivSndPar priv{};
    SND_fn_vBestConvertionForSndParToPrivSndPar(params, &priv, static_cast<uint32_t>(SND_fn_lGetPanMode()),
                                                m_pResource->stSample.uwChannels, true,
                                                m_pResource->stSample.ulPanAllowed);
    // A streamed sample may be slowed but not sped up: a ratio of 1.5 is reported and played at
    // 1.0.
    if (m_pResource->stSample.stDesc.ulStreamed && priv.rPitch > SND_C_ONE) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Pitch factor cannot be greater than 1.0 for streamed resource 0x%x.\nPitch ratio will be clamp "
                      "to 1.0)",
                      static_cast<uint32_t>(m_pResource->lId));
        SND_fn_vDisplayErrorEx(29, text, 0);
        priv.rPitch = SND_C_ONE;
    }
    // Both levels are in decibels, so adding them multiplies the gains: -6 and -3 make -9.
    SndReal volume = ClampVolume(priv.rLevel + m_pResource->rVolume);
    m_pChain->SetParams(priv.rPitch, volume, priv.ulMode, PanOf(priv));
}

// The source is paused apart from the chain, so that a read reaching it also stops.
void SampleVoice::Pause() {
    if (m_pSource) m_pSource->Pause();
    if (m_pChain) m_pChain->Pause();
}

void SampleVoice::Resume() {
    if (m_pSource) m_pSource->Resume();
    if (m_pChain) m_pChain->Resume();
}

void SampleVoice::SetPos(SndReal seconds) {
    if (m_pChain) m_pChain->SetPos(seconds);
}

void SampleVoice::Fade(SndReal duration, uint32_t curve, SndReal target, void*, void*) {
    if (m_pChain) m_pChain->Fade(duration, curve, target);
}

void SampleVoice::SetLevel(SndReal level) {
    if (m_pChain) m_pChain->SetLevel(level);
}

// Without a chain there is no position to give, which differs from position zero.
SndReal SampleVoice::GetPos() { return m_pChain ? m_pChain->GetPos() : C_NO_POSITION; }

void SampleVoice::GetOutputGains(SndReal* left, SndReal* right) {
    if (m_pChain) {
        // The gains come from the chain; without one both sides report full gain.
        m_pChain->GetGains(left, right);
    } else {
        *left = *right = SND_C_ONE;
    }
}

AudioStage* SampleVoice::GetOutput() { return m_pChain ? m_pChain->GetOutput() : nullptr; }

void SampleVoice::SaveFadeState(SND_tdst_FadeState* out) {
    if (m_pChain) m_pChain->SaveFadeState(out);
}

void SampleVoice::RestoreFadeState(const SND_tdst_FadeState* in) {
    if (m_pChain) m_pChain->RestoreFadeState(in);
}

// A next part of the same kind, streamed or in memory, goes to the current source. A change of
// kind needs another source class, so a second source is made and waits in m_pQueued, replacing
// one that waited before.
int32_t SampleVoice::QueueNext(const SND_tdst_SampleDescriptor* d, SND_tdst_BinRes* r) {
    if (!m_pSource || !d) return 0;
    if ((d->ulStreamed != 0) == (m_stDesc.ulStreamed != 0)) return m_pSource->Queue(d);
    Destroy(m_pQueued);
    return SND_fn_bCreateSource(&m_pQueued, d, r) == 0;
}

int32_t SampleVoice::SwitchTo(const SND_tdst_SampleDescriptor* d, SND_tdst_BinRes* r) {
    // A part that cannot be played ends the voice: it is released rather than left on the old
    // part.
    if (!d || !r || !m_pChain || !SND_fn_bIsPlayableLayout(r->stSample.ulRate, r->stSample.uwChannels)) {
        Release();
        return 0;
    }
    // The decoder must let go of the source before that source may be deleted below.
    if (m_lHandle != -1) m_pChain->DisconnectDecoder(m_lHandle);
    m_lHandle = -1;
    if (m_pQueued) {
        Destroy(m_pSource);
        m_pSource = m_pQueued;
        m_pQueued = nullptr;
    }
    SoundFormat decoded = SND_fn_stDecodedFormat(r);
    // A memory source loads the new descriptor here, while a streamed one only accepts if its part
    // was queued before. So a streamed switch without an earlier QueueNext fails.
    if (!m_pSource || !m_pSource->Restart(d, r) ||
        !m_pChain->Rebuild(&decoded, &m_stFormat, static_cast<int32_t>(r->stSample.ulDecoderType), r)) {
        Release();
        return 0;
    }
    // Build reads both members, so they must name the new part before it runs.
    m_pResource = r;
    m_stDesc = *d;
    return Build() ? 1 : 0;
}

// ---------------------------------------------------------------- silence voice

bool SilenceVoice::Create(const SoundFormat* f, SND_tdst_BinRes* r) {
    if (!SetFormat(f) || !r) return false;
    m_pResource = r;
    return Build();
}

bool SilenceVoice::Build() {
    SoundFormat f{1, 16, m_stFormat.uwChannels, m_stFormat.ulRate};
    // Seconds in 16.16 become samples: 0x18000 (1.5 s) at 44100 gives 66150. A negative duration
    // counts as zero, and a length of zero is refused by the factory, so Build fails.
    uint32_t length = static_cast<uint32_t>(
        (static_cast<int64_t>(std::max<SndReal>(m_pResource->stSilence.rDuration, 0)) * m_stFormat.ulRate) >> 16);
    return SND_fn_bCreateSilenceSource(&m_pSource, &f, length, m_stFormat.ulRate) == 0;
}

void SilenceVoice::Pause() {
    if (m_pSource) m_pSource->PauseSilence();
}

void SilenceVoice::Resume() {
    if (m_pSource) m_pSource->ResumeSilence();
}

void SilenceVoice::SetPos(SndReal seconds) {
    if (m_pSource) m_pSource->SetPos(seconds);
}

// Silence has no level to fade; only the duration is kept, as a countdown that GetData runs down.
void SilenceVoice::Fade(SndReal duration, uint32_t, SndReal, void*, void*) {
    if (m_pSource) m_pSource->ArmCountdown(duration);
}

// Setting a level ends a running fade, so the countdown is dropped and the level itself ignored.
void SilenceVoice::SetLevel(SndReal) {
    if (m_pSource) m_pSource->DisarmCountdown();
}

SndReal SilenceVoice::GetPos() { return m_pSource ? m_pSource->GetPos() : C_NO_POSITION; }

int32_t SilenceVoice::SwitchTo(const SND_tdst_SampleDescriptor*, SND_tdst_BinRes* r) {
    // The old source has to go first, because the factory sets the holder to null on entry. With a
    // null resource the voice stays without a source and its calls do nothing.
    Destroy(m_pSource);
    if (!r) return 0;
    m_pResource = r;
    return Build() ? 1 : 0;
}

// ---------------------------------------------------------------- multitrack voice

bool MultiTrackVoice::Create(const SND_tdst_SampleDescriptor* d, const SoundFormat* f, SND_tdst_BinRes* r,
                             const SND_tdst_SoundParams* p) {
    if (!d || !r) return false;
    m_stDesc = *d;
    m_pResource = r;
    // Build uses the channel id to look up the starting levels of the tracks.
    m_ulChannelId = r->stMulti.ulChannelId;
    if (!SetFormat(f)) return false;
    if (!Build()) {
        Release();
        return false;
    }
    // Build has already set gains from the default parameters; the real ones replace them here and
    // add the pitch.
    if (p) ApplyParams(p);
    m_pFader->SetLevel(0);
    return true;
}

// Takes down the stages but not the sources, which Release destroys. Emptying the lists makes the
// track calls fail their bounds test and GetPos answer that there is no position.
void MultiTrackVoice::ReleaseStages() {
    for (VoiceChain*& c : m_Chains) SND_fn_vDestroyVoiceChain(&c);
    for (FaderStage*& f : m_TrackFaders) Destroy(f);
    m_Chains.clear();
    m_TrackFaders.clear();
    m_MixerHandles.clear();
    m_LevelsToApply.clear();
    Destroy(m_pMixer);
    Destroy(m_pResampler);
    Destroy(m_pGain);
    Destroy(m_pFader);
    Destroy(m_pReader);
}

void MultiTrackVoice::Release() {
    Destroy(m_pSource);
    Destroy(m_pQueued);
    ReleaseStages();
}

// Serves a first start and a switch alike: stages that exist are formatted and connected again,
// missing ones are made. It cleans nothing up on failure; the callers release the voice.
bool MultiTrackVoice::Build() {
    const SND_tdst_MultiTrackRes& mt = m_pResource->stMulti;
    const uint32_t n = mt.ulTrackCount;
    // The loops below index the records by track, so there must be at least as many records as
    // tracks.
    if (!mt.pTracks || mt.ulTrackRecordCount < n) return false;
    m_ulMixingRate = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const SND_tdst_TrackRecord& t = mt.pTracks[i];
        // Rates and channel counts the chains divide by are checked first.
        if (!SND_fn_bIsPlayableLayout(t.ulRate, t.uwChannels) || t.uwBits != 16) return false;
        // The highest track rate becomes the mixing rate: tracks at 22050 and 44100 are mixed at
        // 44100. The mixer needs one rate for all, and the resampler takes the result to the
        // voice's rate.
        m_ulMixingRate = std::max(m_ulMixingRate, t.ulRate);
    }
    m_ulTracks = n;
    // Tracks a shorter part does not have go; new ones start at their levels.
    for (size_t i = n; i < m_Chains.size(); ++i) {
        SND_fn_vDestroyVoiceChain(&m_Chains[i]);
        Destroy(m_TrackFaders[i]);
    }
    // Growing fills only the new places, so a kept track keeps its false entry in m_LevelsToApply
    // while a new one is marked true.
    m_Chains.resize(n, nullptr);
    m_TrackFaders.resize(n, nullptr);
    m_MixerHandles.resize(n, -1);
    m_LevelsToApply.resize(n, true);
    if (!m_pSource && SND_fn_bCreateSource(&m_pSource, &m_stDesc, m_pResource) != 0) return false;
    if (!m_pReader && SND_fn_bCreateMultiTrackReader(&m_pReader, n) != 0) return false;
    m_pReader->SetOwner(m_pResource);
    // All the tracks share one source; the reader takes its data and serves each decoder its own
    // track.
    if (m_pReader->Connect(m_pSource) != 0) return false;
    uint32_t needed = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const SND_tdst_TrackRecord& t = mt.pTracks[i];
        SoundFormat decoded{1, t.uwBits, t.uwChannels, t.ulRate};
        SoundFormat out{1, t.uwBits, m_stFormat.uwChannels, m_ulMixingRate};
        // A chain kept by a switch was formatted for this part already; its
        // stages are connected again.
        if (m_Chains[i] ? !m_Chains[i]->Build(m_pResource)
                        : SND_fn_bCreateVoiceChain(&m_Chains[i], &decoded, &out, static_cast<int32_t>(t.ulDecoderType),
                                                   m_pResource) != 0)
            return false;
        if (m_Chains[i]->ConnectDecoder(m_pReader) != 0) return false;
        // The fader takes the format the chain really puts out rather than the one requested.
        SoundFormat fader_format{};
        m_Chains[i]->GetOutput()->GetFormat(&fader_format);
        if (!m_TrackFaders[i]) {
            if (SND_fn_lCreateFaderStage(&m_TrackFaders[i], &fader_format) != 0) return false;
        } else if (!m_TrackFaders[i]->SetFormat(&fader_format)) {
            return false;
        }
        if (m_TrackFaders[i]->Connect(m_Chains[i]->GetOutput()) != 0) return false;
        needed = std::max(needed, m_Chains[i]->GetDecoderBytesNeeded());
    }
    // One setting serves all the tracks, so the hungriest decoder decides: needs of 512 and 2048
    // give 2056.
    m_pReader->SetDecodeAheadBytes(needed + 8);
    SoundFormat mix{1, 16, m_stFormat.uwChannels, m_ulMixingRate};
    if (m_pMixer ? !m_pMixer->SetFormat(&mix) : SND_fn_lCreateMixer(&m_pMixer, &mix) != 0) return false;
    for (uint32_t i = 0; i < n; ++i) {
        // The handles are kept because SwitchTo needs them to undo exactly these connections.
        m_MixerHandles[i] = m_pMixer->Connect(m_TrackFaders[i]);
        if (m_MixerHandles[i] == -1) return false;
    }
    if (m_pResampler ? !m_pResampler->SetFormat(&m_stFormat) : SND_fn_lCreateResampler(&m_pResampler, &m_stFormat) != 0)
        return false;
    if (m_pResampler->Connect(m_pMixer) != 0) return false;
    if (m_pGain ? !m_pGain->SetFormat(&m_stFormat) : SND_fn_lCreateGainStage(&m_pGain, &m_stFormat) != 0) return false;
    if (m_pGain->Connect(m_pResampler) != 0) return false;
    if (m_pFader ? !m_pFader->SetFormat(&m_stFormat) : SND_fn_lCreateFaderStage(&m_pFader, &m_stFormat) != 0) return false;
    if (m_pFader->Connect(m_pGain) != 0) return false;
    // Tells the reader which decoder pulls which track; SwitchTo dissolves these pairs before the
    // reader is set up again.
    for (uint32_t i = 0; i < n; ++i)
        if (!m_pReader->Associate(m_Chains[i]->pDecoder, i)) return false;
    // Levels: the global gain from the parameters, every track at its own
    // level and at its channel's.
    SndReal l = 0, r = 0;
    // Computed from the stored parameters, so a switch keeps the caller's volume and pan while
    // taking the new resource's own volume.
    SND_fn_vVolPanToVolLR(ClampVolume(m_stPriv.rLevel + m_pResource->rVolume), m_stPriv.ucPan,
                          m_stFormat.uwChannels == 1, &l, &r);
    m_pGain->SetGainsLR(SND_fn_rDbToAmplitude(l), SND_fn_rDbToAmplitude(r));
    for (uint32_t i = 0; i < n; ++i) {
        // Kept tracks are passed over, since setting a level here would overwrite the level or
        // fade they carry across the switch.
        if (m_LevelsToApply[i]) {
            // A new track starts at the level its channel holds for it.
            m_Chains[i]->SetLevel(SND_fn_rGetMttChannelValue(m_ulChannelId, i));
            m_TrackFaders[i]->SetLevel(0);
        }
        // The level from the track's record is part of the resource, so it is set for kept tracks
        // as well.
        m_Chains[i]->SetParams(SND_C_ONE, mt.pTracks[i].rLevel, 0, 64);
        m_LevelsToApply[i] = false;
    }
    return true;
}

void MultiTrackVoice::ApplyParams(const SND_tdst_SoundParams* params) {
    SND_fn_vBestConvertionForSndParToPrivSndPar(params, &m_stPriv, static_cast<uint32_t>(SND_fn_lGetPanMode()), 2,
                                                false, 0);
    // The same limit as for streamed samples, but here it holds for multitracks in memory too.
    if (m_stPriv.rPitch > SND_C_ONE) {
        SND_fn_vDisplayErrorEx(
            29, "Pitch factor cannot be greater than 1.0 for MultiTrack resources.\nPitch ratio will be clamp to 1.0)",
            0);
        m_stPriv.rPitch = SND_C_ONE;
    }
    // The pitch acts on the finished mix, so the tracks cannot drift apart.
    if (m_pResampler) m_pResampler->SetDynamicPitch(m_stPriv.rPitch);
    if (m_pGain) {
        SndReal l = 0, r = 0;
        SND_fn_vVolPanToVolLR(ClampVolume(m_stPriv.rLevel + m_pResource->rVolume), m_stPriv.ucPan,
                              m_stFormat.uwChannels == 1, &l, &r);
        m_pGain->SetGainsLR(SND_fn_rDbToAmplitude(l), SND_fn_rDbToAmplitude(r));
    }
}

void MultiTrackVoice::SetParams(const SND_tdst_SoundParams* params) {
    if (params) ApplyParams(params);
}

// The stages differ in type, hence the casts to the common base. A source waiting in m_pQueued is
// not paused.
void MultiTrackVoice::Pause() {
    for (AudioStage* s : {static_cast<AudioStage*>(m_pSource), static_cast<AudioStage*>(m_pReader),
                          static_cast<AudioStage*>(m_pMixer), static_cast<AudioStage*>(m_pResampler),
                          static_cast<AudioStage*>(m_pGain), static_cast<AudioStage*>(m_pFader)})
        if (s) s->Pause();
    for (VoiceChain* c : m_Chains)
        if (c) c->Pause();
    for (FaderStage* f : m_TrackFaders)
        if (f) f->Pause();
}

void MultiTrackVoice::Resume() {
    for (AudioStage* s : {static_cast<AudioStage*>(m_pSource), static_cast<AudioStage*>(m_pReader),
                          static_cast<AudioStage*>(m_pMixer), static_cast<AudioStage*>(m_pResampler),
                          static_cast<AudioStage*>(m_pGain), static_cast<AudioStage*>(m_pFader)})
        if (s) s->Resume();
    for (VoiceChain* c : m_Chains)
        if (c) c->Resume();
    for (FaderStage* f : m_TrackFaders)
        if (f) f->Resume();
}

// Fades the whole mix on the last stage, on top of whatever the single tracks are doing.
void MultiTrackVoice::Fade(SndReal duration, uint32_t curve, SndReal target, void*, void*) {
    if (m_pFader) m_pFader->Fade(duration, curve, target);
}

void MultiTrackVoice::SetLevel(SndReal level) {
    if (m_pFader) m_pFader->SetLevel(level);
}

// The first track speaks for all of them.
SndReal MultiTrackVoice::GetPos() { return m_Chains.empty() || !m_Chains[0] ? C_NO_POSITION : m_Chains[0]->GetPos(); }

// Gives the mean of the track gains times the global gain. Tracks at 0x10000 and 0x8000 average
// 0xC000; with a global gain of 0x8000 the result is 0x6000, or 0.375.
void MultiTrackVoice::GetOutputGains(SndReal* left, SndReal* right) {
    int64_t l = 0, r = 0;
    for (VoiceChain* c : m_Chains) {
        SndReal a = SND_C_ONE, b = SND_C_ONE;
        if (c) c->GetGains(&a, &b);
        l += a;
        r += b;
    }
    SndReal gl = SND_C_ONE, gr = SND_C_ONE;
    if (m_pGain) m_pGain->GetEffectiveGains(&gl, &gr);
    // At least 1, so that a voice without chains does not divide by zero.
    const int64_t n = std::max<int64_t>(1, static_cast<int64_t>(m_Chains.size()));
    *left = static_cast<SndReal>((l / n * gl) >> 16);
    *right = static_cast<SndReal>((r / n * gr) >> 16);
}

// Calls for another channel or an absent track are ignored. This moves the level inside the
// track's chain, the one Build takes from the channel; FadeTrackLevel moves the separate fader
// behind it, so both can run at once.
void MultiTrackVoice::FadeTrack(SndReal target, SndReal duration, uint32_t curve, uint32_t track, uint32_t channel) {
    if (channel != m_ulChannelId || track >= m_Chains.size() || !m_Chains[track]) return;
    m_Chains[track]->Fade(duration, curve, target);
}

void MultiTrackVoice::FadeTrackLevel(SndReal target, SndReal duration, uint32_t curve, uint32_t track,
                                     uint32_t channel) {
    if (channel != m_ulChannelId || track >= m_TrackFaders.size() || !m_TrackFaders[track]) return;
    m_TrackFaders[track]->Fade(duration, curve, target);
}

// Covers the final fader only; fades of single tracks are not part of the saved state.
void MultiTrackVoice::SaveFadeState(SND_tdst_FadeState* out) {
    if (m_pFader) m_pFader->SaveFadeState(out);
}

void MultiTrackVoice::RestoreFadeState(const SND_tdst_FadeState* in) {
    if (m_pFader) m_pFader->RestoreFadeState(in);
}

// Works as in SampleVoice: the current source queues a part of its own kind, and a change of kind
// makes a second source that waits for SwitchTo.
int32_t MultiTrackVoice::QueueNext(const SND_tdst_SampleDescriptor* d, SND_tdst_BinRes* r) {
    if (!m_pSource || !d) return 0;
    if ((d->ulStreamed != 0) == (m_stDesc.ulStreamed != 0)) return m_pSource->Queue(d);
    Destroy(m_pQueued);
    return SND_fn_bCreateSource(&m_pQueued, d, r) == 0;
}

int32_t MultiTrackVoice::SwitchTo(const SND_tdst_SampleDescriptor* d, SND_tdst_BinRes* r) {
    // Only the connections are undone: the stages stay, with their levels and
    // fades, and are formatted again for the next part.
    auto fail = [this] {
        // By the time most steps fail the stages are partly disconnected and could not play the
        // old part, so the whole voice is released.
        Release();
        return 0;
    };
    // The same bounds of 2 to 8 tracks as in the factory, checked before any connection is
    // touched.
    if (!d || !r || r->ulType != SND_C_TYPE_MULTITRACK || r->stMulti.ulTrackCount < 2 || r->stMulti.ulTrackCount > 8)
        return fail();
    if (!m_pSource || !m_pReader || !m_pMixer || !m_pResampler || !m_pGain || !m_pFader || !m_pReader->Disconnect(0))
        return fail();
    // Runs over the old part's tracks, as m_ulTracks changes only in Build.
    for (uint32_t i = 0; i < m_ulTracks; ++i) {
        if (!m_Chains[i] || !m_TrackFaders[i] || !m_Chains[i]->DisconnectDecoder(0) ||
            !m_TrackFaders[i]->Disconnect(0) || !m_pMixer->Disconnect(m_MixerHandles[i]))
            return fail();
        m_MixerHandles[i] = -1;
    }
    if (!m_pResampler->Disconnect(0) || !m_pGain->Disconnect(0) || !m_pFader->Disconnect(0)) return fail();
    for (AudioStage* s : {static_cast<AudioStage*>(m_pReader), static_cast<AudioStage*>(m_pMixer),
                          static_cast<AudioStage*>(m_pResampler), static_cast<AudioStage*>(m_pGain),
                          static_cast<AudioStage*>(m_pFader)}) {
        s->Reset();
        s->SetOwner(r);
    }
    for (VoiceChain* c : m_Chains) m_pReader->Dissociate(c->pDecoder);
    if (m_pQueued) {
        // The reader was disconnected above, so nothing reads from the old source any more and it
        // can be deleted.
        Destroy(m_pSource);
        m_pSource = m_pQueued;
        m_pQueued = nullptr;
    }
    const SND_tdst_MultiTrackRes& mt = r->stMulti;
    if (!m_pSource->Restart(d, r) || !m_pReader->Reinit(std::max<uint32_t>(mt.ulTrackCount, 2)) || !mt.pTracks ||
        mt.ulTrackRecordCount < mt.ulTrackCount)
        return fail();
    // Kept chains are rebuilt before Build makes its own checks, so their records are checked
    // here; tracks beyond the old count are left to Build.
    for (uint32_t i = 0; i < mt.ulTrackCount && i < m_ulTracks; ++i) {
        const SND_tdst_TrackRecord& t = mt.pTracks[i];
        if (!SND_fn_bIsPlayableLayout(t.ulRate, t.uwChannels) || t.uwBits != 16) return fail();
    }
    m_ulMixingRate = 0;
    // Takes in all the new tracks, also those without a chain yet, because the kept chains must
    // already put out the final mixing rate.
    for (uint32_t i = 0; i < mt.ulTrackCount; ++i) m_ulMixingRate = std::max(m_ulMixingRate, mt.pTracks[i].ulRate);
    // Only tracks found in both parts are rebuilt. Going from 4 to 2 rebuilds two and Build
    // removes the others; going from 2 to 4 rebuilds two and Build adds two.
    for (uint32_t i = 0; i < mt.ulTrackCount && i < m_ulTracks; ++i) {
        const SND_tdst_TrackRecord& t = mt.pTracks[i];
        SoundFormat decoded{1, t.uwBits, t.uwChannels, t.ulRate};
        SoundFormat out{1, t.uwBits, m_stFormat.uwChannels, m_ulMixingRate};
        if (!m_Chains[i]->Rebuild(&decoded, &out, static_cast<int32_t>(t.ulDecoderType), r)) return fail();
        m_TrackFaders[i]->Reset();
    }
    // Build works from these members, so they change only now, after the old part has been taken
    // apart and before the new one is connected.
    m_pResource = r;
    m_stDesc = *d;
    m_ulChannelId = mt.ulChannelId;
    if (!Build()) return fail();
    // Build renews the gains but not the pitch, so the last pitch asked for is passed on here.
    m_pResampler->SetDynamicPitch(m_stPriv.rPitch);
    return 1;
}

// ---------------------------------------------------------------- factory

int32_t SND_fn_bCreateToolVoice(ToolVoice** out, const SND_tdst_SampleDescriptor* descriptor,
                                const SoundFormat* format, SND_tdst_BinRes* resource,
                                const SND_tdst_SoundParams* params) {
    *out = nullptr;
    if (!resource) return -1;
    switch (resource->ulType) {
    case SND_C_TYPE_SAMPLE: {
        auto* v = new (std::nothrow) SampleVoice;
        // The caller gets a voice only when it is complete; one that fails is deleted here, and
        // deleting null after a failed allocation does no harm.
        if (v && v->Create(descriptor, format, resource, params)) {
            *out = v;
            return 0;
        }
        delete v;
        return -1;
    }
    case SND_C_TYPE_MULTITRACK: {
        uint32_t tracks = resource->stMulti.ulTrackCount;
        // Refused before anything is allocated; SwitchTo holds later parts to the same bounds.
        if (tracks < 2 || tracks > 8) return -1;
        auto* v = new (std::nothrow) MultiTrackVoice;
        if (v && v->Create(descriptor, format, resource, params)) {
            *out = v;
            return 0;
        }
        delete v;
        return -1;
    }
    case SND_C_TYPE_SILENCE: {
        auto* v = new (std::nothrow) SilenceVoice;
        // Silence needs neither the descriptor nor the parameters; its length comes from the
        // resource.
        if (v && v->Create(format, resource)) {
            *out = v;
            return 0;
        }
        delete v;
        return -1;
    }
    default: return -1;
    }
}

void SND_fn_vDestroyToolVoice(ToolVoice** holder) {
    // Accepts a null holder or an empty one. The holder is cleared after the delete, so a second
    // call does nothing.
    if (!holder || !*holder) return;
    delete *holder;
    *holder = nullptr;
}
