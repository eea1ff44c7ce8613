#pragma once
// The byte sources at the far end of a pull chain: SMemory reads a resource
// loaded in memory, SStream a resource streamed from the sound packs, part
// after part; and the silence source that stands for a resource of kind
// silence. Created and controlled under the tool lock, read on the renderer's
// tick, which holds it too.

#include <cstdint>

#include "AudioStage.h"
#include "../sndres.h"

// The resource id and the file name the messages of a stage name.
int32_t SND_fn_lOwnerResId(const void* owner);
const char* SND_fn_szOwnerFileName(const void* owner);

class SoundSource : public AudioStage {
public:
    int32_t Connect(AudioStage*) override { return -1; }
    int32_t Reconnect(AudioStage*, int32_t) override { return 0; }
    int32_t Disconnect(int32_t) override { return 0; }
    bool IsInputFormatSupported(const SoundFormat*) override { return false; }
    // Prepares the part that follows the current one; 1 or 0.
    virtual int32_t Queue(const SND_tdst_SampleDescriptor* descriptor) = 0;
    // Continues with a new part; 1 or 0.
    virtual int32_t Restart(const SND_tdst_SampleDescriptor* descriptor, void* owner) = 0;
};

class SMemory final : public SoundSource {
public:
    void SetPosByte(uint32_t position) override;
    SndReal GetPosByte() override;
    int32_t GetDataByte(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;
    int32_t Queue(const SND_tdst_SampleDescriptor*) override { return 1; }
    int32_t Restart(const SND_tdst_SampleDescriptor* descriptor, void* owner) override;

private:
    uint32_t m_ulPosition = 0;
    SND_tdst_SampleDescriptor m_stDesc{};
    bool m_bNotified = false;
    uint32_t m_ulThreshold = 0;
};

class SStream final : public SoundSource {
public:
    SStream();
    ~SStream() override;
    SndReal GetPosByte() override;
    int32_t GetDataByte(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;
    int32_t Queue(const SND_tdst_SampleDescriptor* descriptor) override;
    int32_t Restart(const SND_tdst_SampleDescriptor* descriptor, void* owner) override;

private:
    int32_t EndPart();

    intptr_t m_hPending = -1;
    intptr_t m_hActive = -1;
    uint32_t m_ulDelivered = 0;
    bool m_bRestartPosition = false;
    uint32_t m_ulPendingLength = 0;
    uint32_t m_ulActiveLength = 0;
    uint32_t m_ulPendingToRead = 0;
    uint32_t m_ulActiveToRead = 0;
    bool m_bCounted = false;
    char m_szFileName[40] = {};
};

// Makes an SStream for a streamed descriptor, else an SMemory; 0 or -1.
int32_t SND_fn_bCreateSource(SoundSource** out, const SND_tdst_SampleDescriptor* descriptor, void* owner);

class SilenceSource final : public AudioStage {
public:
    int32_t Connect(AudioStage*) override { return -1; }
    int32_t Reconnect(AudioStage*, int32_t) override { return 0; }
    int32_t Disconnect(int32_t) override { return 0; }
    bool IsInputFormatSupported(const SoundFormat*) override { return false; }
    void SetPos(SndReal seconds) override;
    SndReal GetPos() override;
    int32_t GetData(AudioRequest* request, uint32_t* delivered, AudioStage* caller) override;
    // Refused (0) once ended; else 1.
    int32_t PauseSilence();
    int32_t ResumeSilence();
    void ArmCountdown(SndReal seconds);
    void DisarmCountdown();
    bool CountdownArmed() const { return m_bArmed; }

private:
    friend int32_t SND_fn_bCreateSilenceSource(SilenceSource** out, const SoundFormat* format, uint32_t length,
                                               uint32_t rate);
    bool m_bArmed = false;
    bool m_bNotified = false;
    SndReal m_rCountdown = 0;
    uint32_t m_ulLength = 0;
    SndReal m_rDuration = 0;
    SndReal m_rPosition = 0;
    uint32_t m_ulRate = 0;
    SndReal m_rPrefetchLead = 0x8000;
};

// 0 with the source, or -1 (no format, no length, no rate).
int32_t SND_fn_bCreateSilenceSource(SilenceSource** out, const SoundFormat* format, uint32_t length, uint32_t rate);

// The stream service, started after each project load.
bool SND_fn_bInitStreamService();
void SND_fn_vDesInitStreamService();
void SND_fn_vEmptyModuleHook();

// Exports that answer a constant in this engine.
uint32_t SND_fn_ulGetEditorIdFromSoundEventName(uint32_t);
uint32_t SND_fn_hGetSoundEventHandleFromSectionName(uint32_t);
uint32_t SND_fn_ulGetNumberOfSoundEventInGroup(uint32_t);
SndReal SND_fn_rSqrtRealSnd(SndReal);
uint32_t SND_fn_ulGetListOfSoundEventGroupName(uint32_t, uint32_t);

namespace snd {
// The streams counted toward the cap and the registry's status line (tests).
uint32_t StreamCount();
const int32_t* StreamRegistry();
const char* StreamStatusLine();
void ResetStreamsForTests();
}  // namespace snd
