/*
 * Declares one abstract control interface for voices and three concrete players behind it. The
 * sample voice runs a source through a VoiceChain, the silence voice hands out its source
 * directly, and the multitrack voice joins a reader, track chains and a mixer into an output that
 * ends in a fader. ToolVoice adds the hand-over between parts, with a second source slot in the
 * sample and multitrack voices for the part that comes next. Stage pointers start out null, so
 * Create has to succeed before the controls have anything to act on.
 */
#pragma once
// Software voices: a voice plays one resource on the tool-mixed path. It owns
// the sources, decoders and stages that turn the resource's bytes into frames
// in the output format, and offers the sound manager one set of controls
// whatever the resource kind. Created, controlled and destroyed under the tool
// lock; the renderer's tick pulls GetOutput() under the same lock.

#include <cstdint>
#include <vector>

#include "MultiTrackReader.h"
#include "SoundSource.h"
#include "VoiceStages.h"
#include "../sndparams.h"
#include "../sndres.h"

class SoundVoice {
public:
    // Virtual because voices are held through base pointers: deleting a ToolVoice* must reach the
    // concrete destructor, which frees the stages.
    virtual ~SoundVoice() = default;
    // Accepts kind 1, 16-bit, mono or stereo, with a non-zero rate; a null pointer gives false.
    // The chain applies the same test to its formats.
    virtual bool IsFormatSupported(const SoundFormat* f) {
        return f && f->ulKind == 1 && f->uwBits == 16 && (f->uwChannels == 1 || f->uwChannels == 2) && f->ulRate;
    }
    // A rejected format returns 0 and leaves the stored one as it was. The check is a virtual
    // call, so an override of IsFormatSupported also changes what is accepted here.
    virtual int32_t SetFormat(const SoundFormat* f) {
        if (!IsFormatSupported(f)) return 0;
        m_stFormat = *f;
        return 1;
    }
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void SetPos(SndReal seconds) = 0;
    // The two trailing defaults belong to this declaration alone. The overrides repeat none, so a
    // call through a concrete voice type must pass all five arguments.
    virtual void Fade(SndReal duration, uint32_t curve, SndReal target, void* a = nullptr, void* b = nullptr) = 0;
    virtual void SetLevel(SndReal level) = 0;
    virtual SndReal GetPos() = 0;
    virtual void GetOutputGains(SndReal* left, SndReal* right) = 0;
    virtual AudioStage* GetOutput() = 0;
    // Asks the output stage whether it has ended. A voice without an output stage counts as not
    // ended, so code waiting for the end must not rely on this before the stages exist.
    virtual bool IsEnded() {
        AudioStage* o = GetOutput();
        return o ? o->IsEnded() : false;
    }
    virtual void SetParams(const SND_tdst_SoundParams* params) = 0;
    // Target comes before duration here, the reverse of Fade(). Both are SndReal, so the compiler
    // does not notice swapped arguments. Voices without tracks inherit these empty bodies and
    // ignore the call.
    virtual void FadeTrack(SndReal, SndReal, uint32_t, uint32_t, uint32_t) {}
    virtual void FadeTrackLevel(SndReal, SndReal, uint32_t, uint32_t, uint32_t) {}
    // The default writes nothing, so a caller that may hold a voice without fade state, such as
    // SilenceVoice, must initialise the structure itself before reading it.
    virtual void SaveFadeState(SND_tdst_FadeState*) {}
    virtual void RestoreFadeState(const SND_tdst_FadeState*) {}
    SND_tdst_BinRes* Resource() const { return m_pResource; }

protected:
    SND_tdst_BinRes* m_pResource = nullptr;
    SoundFormat m_stFormat{};
};

class ToolVoice : public SoundVoice {
public:
    // Prepares the next part; 1 or 0.
    virtual int32_t QueueNext(const SND_tdst_SampleDescriptor* descriptor, SND_tdst_BinRes* resource) = 0;
    // Continues with the next part; 1, or 0 after releasing everything.
    virtual int32_t SwitchTo(const SND_tdst_SampleDescriptor* descriptor, SND_tdst_BinRes* resource) = 0;
    int32_t m_lDolbyAngle = 0;
};

// Plays a single sample: m_pSource supplies the current part, m_pQueued holds the one prepared for
// later, and m_pChain carries the processing stages.
class SampleVoice final : public ToolVoice {
public:
    ~SampleVoice() override { Release(); }
    bool Create(const SND_tdst_SampleDescriptor* d, const SoundFormat* f, SND_tdst_BinRes* r,
                const SND_tdst_SoundParams* p);
    void Pause() override;
    void Resume() override;
    void SetPos(SndReal seconds) override;
    void Fade(SndReal duration, uint32_t curve, SndReal target, void*, void*) override;
    void SetLevel(SndReal level) override;
    SndReal GetPos() override;
    void GetOutputGains(SndReal* left, SndReal* right) override;
    AudioStage* GetOutput() override;
    void SetParams(const SND_tdst_SoundParams* params) override;
    void SaveFadeState(SND_tdst_FadeState* out) override;
    void RestoreFadeState(const SND_tdst_FadeState* in) override;
    int32_t QueueNext(const SND_tdst_SampleDescriptor* descriptor, SND_tdst_BinRes* resource) override;
    int32_t SwitchTo(const SND_tdst_SampleDescriptor* descriptor, SND_tdst_BinRes* resource) override;
    // These accessors lend raw pointers. They are null until the objects exist and must not be
    // kept across a release or a switch of parts.
    VoiceChain* Chain() const { return m_pChain; }
    SoundSource* Source() const { return m_pSource; }
    SoundSource* QueuedSource() const { return m_pQueued; }

private:
    bool Build();
    void Release();
    SND_tdst_SampleDescriptor m_stDesc{};
    int32_t m_lHandle = -1;
    SoundSource* m_pSource = nullptr;
    SoundSource* m_pQueued = nullptr;
    VoiceChain* m_pChain = nullptr;
};

// Has no chain: the source is itself an AudioStage and serves as the output, so there is no gain,
// pan or fade stage to control.
class SilenceVoice final : public ToolVoice {
public:
    ~SilenceVoice() override { delete m_pSource; }
    bool Create(const SoundFormat* f, SND_tdst_BinRes* r);
    void Pause() override;
    void Resume() override;
    void SetPos(SndReal seconds) override;
    void Fade(SndReal duration, uint32_t curve, SndReal target, void*, void*) override;
    void SetLevel(SndReal level) override;
    SndReal GetPos() override;
    // With no gain stage in the path, the gains are reported as unity on both sides.
    void GetOutputGains(SndReal* left, SndReal* right) override { *left = *right = SND_C_ONE; }
    AudioStage* GetOutput() override { return m_pSource; }
    void SetParams(const SND_tdst_SoundParams*) override {}
    // Silence needs nothing loaded ahead, so preparing the next part succeeds at once.
    int32_t QueueNext(const SND_tdst_SampleDescriptor*, SND_tdst_BinRes*) override { return 1; }
    int32_t SwitchTo(const SND_tdst_SampleDescriptor* descriptor, SND_tdst_BinRes* resource) override;
    SilenceSource* Source() const { return m_pSource; }

private:
    bool Build();
    SilenceSource* m_pSource = nullptr;
};

// Plays several tracks as one voice. Tracks can be faded one by one through their own chains,
// while m_pFader sits at the output of the whole mix.
class MultiTrackVoice final : public ToolVoice {
public:
    ~MultiTrackVoice() override { Release(); }
    bool Create(const SND_tdst_SampleDescriptor* d, const SoundFormat* f, SND_tdst_BinRes* r,
                const SND_tdst_SoundParams* p);
    void Pause() override;
    void Resume() override;
    // Seeking is not offered for multitrack playback; the request is ignored without an error.
    void SetPos(SndReal) override {}
    void Fade(SndReal duration, uint32_t curve, SndReal target, void*, void*) override;
    void SetLevel(SndReal level) override;
    SndReal GetPos() override;
    void GetOutputGains(SndReal* left, SndReal* right) override;
    AudioStage* GetOutput() override { return m_pFader; }
    void SetParams(const SND_tdst_SoundParams* params) override;
    void FadeTrack(SndReal target, SndReal duration, uint32_t curve, uint32_t track, uint32_t channel) override;
    void FadeTrackLevel(SndReal target, SndReal duration, uint32_t curve, uint32_t track,
                        uint32_t channel) override;
    void SaveFadeState(SND_tdst_FadeState* out) override;
    void RestoreFadeState(const SND_tdst_FadeState* in) override;
    int32_t QueueNext(const SND_tdst_SampleDescriptor* descriptor, SND_tdst_BinRes* resource) override;
    int32_t SwitchTo(const SND_tdst_SampleDescriptor* descriptor, SND_tdst_BinRes* resource) override;
    MultiTrackReader* Reader() const { return m_pReader; }
    uint32_t MixingRate() const { return m_ulMixingRate; }
    // The level a track's chain fader holds or fades to (tests).
    SndReal TrackLevel(uint32_t track) const {
        // The index, the chain slot and its fader are checked in that order, because slots may be
        // empty. Any miss gives SND_C_MINUS_ONE.
        return track < m_Chains.size() && m_Chains[track] && m_Chains[track]->pFader
                   ? m_Chains[track]->pFader->Target()
                   : SND_C_MINUS_ONE;
    }

private:
    bool Build();
    void ReleaseStages();
    void Release();
    void ApplyParams(const SND_tdst_SoundParams* params);

    SND_tdst_SampleDescriptor m_stDesc{};
    SoundSource* m_pSource = nullptr;
    SoundSource* m_pQueued = nullptr;
    MultiTrackReader* m_pReader = nullptr;
    Resampler* m_pResampler = nullptr;
    MixerSource* m_pMixer = nullptr;
    GainStage* m_pGain = nullptr;
    FaderStage* m_pFader = nullptr;
    // These vectors hold raw pointers. Clearing or destroying a vector does not delete the stages,
    // so they must be released explicitly first.
    std::vector<FaderStage*> m_TrackFaders;
    std::vector<VoiceChain*> m_Chains;
    std::vector<int32_t> m_MixerHandles;
    std::vector<bool> m_LevelsToApply;
    uint32_t m_ulTracks = 0;
    uint32_t m_ulMixingRate = 0;
    uint32_t m_ulChannelId = 0;
    SND_tdst_PrivSndPar m_stPriv{SND_C_ONE, 0, 0, 64, 0, 0};
};

// By resource kind: 1 sample, 13 multitrack (2 to 8 tracks), 15 silence. 0
// with the voice, or -1.
int32_t SND_fn_bCreateToolVoice(ToolVoice** out, const SND_tdst_SampleDescriptor* descriptor,
                                const SoundFormat* format, SND_tdst_BinRes* resource,
                                const SND_tdst_SoundParams* params);
void SND_fn_vDestroyToolVoice(ToolVoice** holder);

// The decoded format of a resource's samples.
SoundFormat SND_fn_stDecodedFormat(const SND_tdst_BinRes* resource);
