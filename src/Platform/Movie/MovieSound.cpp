#include "Platform/Movie/MovieSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Audio/AudioDevice.h"

namespace plat {

namespace {

constexpr uint32_t kBytesPerFrame = kMovieSoundChannels * 2;
// One second of sound: the decoder runs at most a few pictures ahead of it.
constexpr uint32_t kStreamBytes = kMovieSoundRate * kBytesPerFrame;
// More than this waiting means the device ran past what we wrote (or the
// decoder raced ahead): we start again just ahead of the device.
constexpr uint32_t kMaxPending = kStreamBytes / 2;
// Where writing starts again after the device ran dry: about 20 ms ahead.
constexpr uint32_t kRestartLead = 882 * kBytesPerFrame;

// 32768 is full volume; the device takes hundredths of a decibel.
int32_t DeviceVolume(int32_t volume) {
    if (volume <= 0) return audio::kVolumeMin;
    const double db = 2000.0 * std::log10(static_cast<double>(volume) / kMovieFullVolume);
    return std::clamp(static_cast<int32_t>(std::lround(db)), audio::kVolumeMin, audio::kVolumeMax);
}

// A looping buffer of the movie's own on the device, written just ahead of
// the device's mix. Everything outside what waits to be heard is kept
// silent, so a stalled or paused movie falls quiet instead of repeating its
// last second.
class DeviceStream final : public MovieSoundOutput {
public:
    explicit DeviceStream(audio::SoundDevice* device) : device_(device) { device_->AddRef(); }
    ~DeviceStream() override {
        if (buffer_) {
            buffer_->Stop();
            buffer_->Release();
        }
        device_->Release();
    }

    void Play(uint32_t, int32_t volume, const int16_t* samples, uint32_t frames) override {
        if (!samples || frames == 0 || !Ready()) return;
        if (volume != volume_) {
            buffer_->SetVolume(DeviceVolume(volume));
            volume_ = volume;
        }
        uint32_t mixed = 0;
        buffer_->GetCurrentPosition(nullptr, &mixed);
        uint32_t pending = (write_ + kStreamBytes - mixed) % kStreamBytes;
        if (pending > kMaxPending) {
            write_ = (mixed + kRestartLead) % kStreamBytes;
            pending = kRestartLead;
        }
        const uint32_t bytes = std::min(frames * kBytesPerFrame, kMaxPending - pending);
        Write(write_, reinterpret_cast<const uint8_t*>(samples), bytes);
        write_ = (write_ + bytes) % kStreamBytes;
        // Silence from the end of what waits up to where the device mixes next.
        Write(write_, nullptr, (mixed + kStreamBytes - write_) % kStreamBytes);
        if (!playing_) {
            buffer_->Play(0, 0, audio::kPlayLooping);
            playing_ = true;
        }
    }

private:
    bool Ready() {
        if (buffer_) return true;
        if (failed_) return false;
        audio::WaveFormat format{1, kMovieSoundChannels, kMovieSoundRate, kMovieSoundRate * kBytesPerFrame,
                                 kBytesPerFrame, 16, 0};
        audio::BufferDesc desc{sizeof(audio::BufferDesc),
                               audio::kCapsCtrlVolume | audio::kCapsGlobalFocus | audio::kCapsLocSoftware,
                               kStreamBytes, 0, &format, audio::kAlgorithmNoVirtualization};
        if (device_->CreateSoundBuffer(&desc, &buffer_, nullptr) != audio::kOk || !buffer_) {
            buffer_ = nullptr;
            failed_ = true;
            return false;
        }
        buffer_->SetCurrentPosition(0);
        write_ = 0;
        return true;
    }

    // Null data writes silence.
    void Write(uint32_t offset, const uint8_t* data, uint32_t bytes) {
        if (bytes == 0) return;
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t n1 = 0, n2 = 0;
        if (buffer_->Lock(offset, bytes, &p1, &n1, &p2, &n2, 0) != audio::kOk) return;
        if (data) {
            std::memcpy(p1, data, n1);
            if (n2) std::memcpy(p2, data + n1, n2);
        } else {
            std::memset(p1, 0, n1);
            if (n2) std::memset(p2, 0, n2);
        }
        buffer_->Unlock(p1, n1, p2, n2);
    }

    audio::SoundDevice* device_;
    audio::SoundBuffer* buffer_ = nullptr;
    bool failed_ = false;
    bool playing_ = false;
    uint32_t write_ = 0;
    int32_t volume_ = -1;
};

}  // namespace

std::unique_ptr<MovieSoundOutput> MakeDeviceSoundOutput(audio::SoundDevice* device) {
    if (!device) return nullptr;
    return std::make_unique<DeviceStream>(device);
}

}  // namespace plat
