/*
 * Software sound device: 16-bit PCM buffers are resampled, panned or placed in 3D, and summed into
 * one stereo stream. CreateDevice makes a device whose Open picks a sink: an SDL callback, a 10 ms
 * clock thread when headless, or the stepped clock that Step drives. Each sink pulls its output
 * through Core::Mix, which runs the listed buffers under the core's lock and passes the result to
 * the capture file if there is one. Device and buffers share the Core, so a buffer may outlive its
 * device. UseSteppedClock must come before CreateDevice, because the sink is chosen once, in Open.
 */
#include "Platform/Audio/AudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Audio/MmTimer.h"
#include "Platform/Window/MessageBox.h"

namespace plat::audio {

const Guid kAlgorithmNoVirtualization = {0xC241333F, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
const Guid kAlgorithmHrtfFull = {0xC2413340, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};
const Guid kAlgorithmHrtfLight = {0xC2413342, 0x1C1B, 0x11D2, {0x94, 0xF5, 0x00, 0xC0, 0x4F, 0xC2, 0x8A, 0xCA}};

namespace {

constexpr uint32_t kClockPeriodFrames = kOutputRate / 100;  // 10 ms

std::atomic<bool> g_bFailOutput{false};
std::atomic<bool> g_bEaxLibrary{false};
std::atomic<bool> g_bStepped{false};
// The stepped clock's frames mixed so far (a multiple of the period).
std::atomic<uint64_t> g_ullSteppedMixed{0};

// ---------------------------------------------------------------- capture

// The mixed output as a WAV file: PCM, 16-bit, 2 channels, the output rate.
// The header's sizes are rewritten every second of output and at close, so a
// killed run leaves a readable file.
class CaptureFile {
public:
    explicit CaptureFile(const char* path) : f_(std::fopen(path, "wb")) {
        if (f_) WriteHeader();
    }
    ~CaptureFile() {
        if (!f_) return;
        WriteHeader();
        std::fclose(f_);
    }
    void Append(const int16_t* frames, uint32_t count) {
        if (!f_) return;
        // One frame is 4 bytes: a left and a right 16-bit sample.
        std::fwrite(frames, 4, count, f_);
        frames_ += count;
        since_header_ += count;
        if (since_header_ >= kOutputRate) {
            since_header_ = 0;
            WriteHeader();
        }
    }

private:
    static void Put32(uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
    static void Put16(uint8_t* p, uint16_t v) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    void WriteHeader() {
        uint8_t h[44];
        // The cap leaves room for the 36 added below, so the RIFF size cannot overflow 32 bits. 36
        // is the 44-byte header less its first 8 bytes, the tag and the size itself. For example,
        // 1000 frames give 4000 data bytes and a RIFF size of 4036.
        uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames_ * 4, 0xFFFFFFFFu - 36));
        std::memcpy(h, "RIFF", 4);
        Put32(h + 4, 36 + data);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        Put32(h + 16, 16);
        Put16(h + 20, 1);
        Put16(h + 22, 2);
        Put32(h + 24, kOutputRate);
        Put32(h + 28, kOutputRate * 4);
        Put16(h + 32, 4);
        Put16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        Put32(h + 40, data);
        long end = std::ftell(f_);
        std::fseek(f_, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, f_);
        // On the first call the position is still 0, so writing moves to byte 44, where the
        // samples start. Later calls return to where Append stopped; without that, new samples
        // would land on the earliest ones.
        std::fseek(f_, end < 44 ? 44 : end, SEEK_SET);
        std::fflush(f_);
    }

    std::FILE* f_;
    uint64_t frames_ = 0;
    uint32_t since_header_ = 0;
};

// ---------------------------------------------------------------- maths

struct V3 {
    float x = 0, y = 0, z = 0;
};
V3 FromVec(const Vector3& v) { return {v.x, v.y, v.z}; }
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(V3 a) { return std::sqrt(Dot(a, a)); }
// A vector too short to have a direction yields the fallback, which avoids dividing by zero when a
// caller passes a zero front or top vector.
V3 Normalised(V3 a, V3 fallback) {
    float l = Length(a);
    return l > 1e-12f ? V3{a.x / l, a.y / l, a.z / l} : fallback;
}

// Hundredths of a decibel to an amplitude factor.
float CentibelGain(int32_t hundredths) {
    if (hundredths <= kVolumeMin) return 0.0f;
    return std::pow(10.0f, static_cast<float>(hundredths) / 2000.0f);
}

struct ListenerState {
    V3 position, velocity;
    V3 front{0, 0, 1}, top{0, 1, 0};
    float doppler = 1.0f;
};

// By default a source is at full volume up to distance 1 and fades with distance from there, with
// a maximum so far off that it hardly ever matters.
struct Params3D {
    uint32_t mode = kMode3DNormal;
    float min_distance = 1.0f, max_distance = 1.0e9f;
    V3 position, velocity;
};

class DeviceImpl;
class BufferImpl;

// ---------------------------------------------------------------- core

// What the device and its buffers share: the buffer list, the listener, the
// mix and the sink. Guarded by `m` (the sink's thread mixes under it).
struct Core {
    std::mutex m;
    // Plain pointers that hold no reference: a buffer enters itself in its constructor and takes
    // itself out in its last Release, both under the lock, so the mixer never meets a freed one.
    std::vector<BufferImpl*> buffers;
    // The pending copy collects deferred changes and replaces the live listener at
    // CommitDeferredSettings; listener_dirty tells whether it holds anything.
    ListenerState listener, listener_pending;
    bool listener_dirty = false;
    std::unique_ptr<CaptureFile> capture;
    // Sums are kept in 32 bits so that several loud buffers can exceed the 16-bit range without
    // wrapping before the final clamp. It is a member so that its memory is reused from one mix to
    // the next.
    std::vector<int32_t> accumulator;
    bool closed = false;  // the device is gone: nothing more is mixed

    void MixLocked(int16_t* out, uint32_t frames);
    void Mix(int16_t* out, uint32_t frames) {
        std::lock_guard<std::mutex> g(m);
        // Buffers can keep the core alive after the device has closed. The output is then silence
        // and their cursors stand still.
        if (closed) {
            std::memset(out, 0, size_t{frames} * 4);
            return;
        }
        MixLocked(out, frames);
        if (capture) capture->Append(out, frames);
    }
};

std::mutex g_SteppedLock;
// Weak references, so the list does not keep a core alive; Step removes the expired ones.
std::vector<std::weak_ptr<Core>> g_SteppedCores;

// ---------------------------------------------------------------- buffers

class BufferImpl final : public SoundBuffer {
public:
    // The format is used unchecked here: CreateSoundBuffer has already refused a missing or
    // unsupported one. A primary buffer gets no data and ignores the format; it serves as the way
    // to the listener. Other buffers start zeroed, which is silence in 16-bit PCM.
    BufferImpl(std::shared_ptr<Core> core, const BufferDesc& desc) : core_(std::move(core)) {
        flags_ = desc.dwFlags;
        primary_ = (flags_ & kCapsPrimaryBuffer) != 0;
        if (!primary_) {
            const WaveFormat& f = *desc.lpwfxFormat;
            channels_ = f.nChannels;
            rate_ = frequency_ = f.nSamplesPerSec;
            data_.assign(desc.dwBufferBytes, 0);
        }
        std::lock_guard<std::mutex> g(core_->m);
        core_->buffers.push_back(this);
    }

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        uint32_t r = --refs_;
        if (r == 0) {
            {
                std::lock_guard<std::mutex> g(core_->m);
                auto& v = core_->buffers;
                v.erase(std::remove(v.begin(), v.end(), this), v.end());
            }
            delete this;
        }
        return r;
    }

    HResult QueryBuffer(SoundBuffer** out) override {
        if (!out) return kInvalidArg;
        AddRef();
        *out = this;
        return kOk;
    }
    HResult QueryBuffer3D(Buffer3D** out) override {
        if (!out) return kInvalidArg;
        // Only a secondary buffer created with the 3D flag has this interface. The pointer handed
        // out is a member of this buffer, so the reference taken below keeps the whole buffer
        // alive.
        if (primary_ || !(flags_ & kCapsCtrl3D)) return kNoInterface;
        AddRef();
        *out = &ext3d_;
        return kOk;
    }
    HResult QueryListener(Listener** out) override {
        if (!out) return kInvalidArg;
        // The listener is reached through a primary buffer, but its state lives in the core, so it
        // acts on the device's buffers as a whole.
        if (!primary_) return kNoInterface;
        AddRef();
        *out = &listener_;
        return kOk;
    }
    HResult QueryPropertySet(PropertySet** out) override {
        if (!out) return kInvalidArg;
        AddRef();
        *out = &properties_;
        return kOk;
    }

    // Gives access to a range that may wrap past the end. With 1000 bytes of data, offset 900 and
    // 300 bytes, the first part is 100 bytes and the second is 200 bytes from the buffer's start.
    // A wrapping request without the second pair of pointers is refused. The copy starts with the
    // current contents, so bytes the caller leaves alone keep their value. There is one copy per
    // buffer: another Lock replaces it and ends the use of the earlier pointers.
    HResult Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2,
                 uint32_t) override {
        if (primary_) return kInvalidCall;
        uint32_t size = static_cast<uint32_t>(data_.size());
        if (!p1 || !n1 || offset >= size || bytes == 0 || bytes > size) return kInvalidArg;
        uint32_t first = std::min(bytes, size - offset);
        if (first < bytes && (!p2 || !n2)) return kInvalidArg;
        // The caller writes into a copy, which Unlock moves in under the
        // device's lock, so the mixer never reads bytes being written.
        std::lock_guard<std::mutex> g(core_->m);
        lock_copy_.assign(data_.begin() + offset, data_.begin() + offset + first);
        lock_copy_.insert(lock_copy_.end(), data_.begin(), data_.begin() + (bytes - first));
        lock_offset_ = offset;
        *p1 = lock_copy_.data();
        *n1 = first;
        if (p2) *p2 = bytes > first ? lock_copy_.data() + first : nullptr;
        if (n2) *n2 = bytes - first;
        return kOk;
    }
    HResult Unlock(void* p1, uint32_t n1, void*, uint32_t n2) override {
        if (primary_) return kInvalidCall;
        std::lock_guard<std::mutex> g(core_->m);
        if (p1 != lock_copy_.data() || uint64_t{n1} + n2 > lock_copy_.size()) return kInvalidArg;
        std::memcpy(data_.data() + lock_offset_, lock_copy_.data(), n1);
        if (n2) std::memcpy(data_.data(), lock_copy_.data() + n1, n2);
        return kOk;
    }

    // Does not rewind: after Stop, playback goes on from the kept position, while a one-shot that
    // ran out was already set back to frame 0 by the mixer. Looping is decided anew by each call.
    HResult Play(uint32_t, uint32_t, uint32_t flags) override {
        std::lock_guard<std::mutex> g(core_->m);
        playing_ = true;
        looping_ = (flags & kPlayLooping) != 0;
        terminated_ = false;
        return kOk;
    }
    HResult Stop() override {
        std::lock_guard<std::mutex> g(core_->m);
        playing_ = false;
        return kOk;
    }
    HResult SetCurrentPosition(uint32_t offset) override {
        std::lock_guard<std::mutex> g(core_->m);
        if (primary_ || offset >= data_.size()) return kInvalidArg;
        // The byte offset is rounded down to a whole frame and becomes the integer half of the
        // 32.32 position. In a stereo buffer offset 10 means frame 2, since a frame takes 4 bytes.
        // Clearing last_taken_ makes the play and write cursors equal until the next mix.
        pos_ = uint64_t{offset / BlockAlign()} << 32;
        last_taken_ = 0;
        return kOk;
    }
    HResult GetCurrentPosition(uint32_t* play, uint32_t* write) override {
        std::lock_guard<std::mutex> g(core_->m);
        if (primary_) {
            if (play) *play = 0;
            if (write) *write = 0;
            return kOk;
        }
        uint32_t size = static_cast<uint32_t>(data_.size());
        // The write cursor is the next byte to be mixed; the modulo matters when the position
        // rests exactly on the end, which then reads as 0.
        uint32_t w = static_cast<uint32_t>((pos_ >> 32) * BlockAlign()) % size;
        if (write) *write = w;
        // The play cursor trails by what the last mix took, as that part is taken to be sounding
        // now. Adding size first keeps the unsigned subtraction from going below zero: with size
        // 1000, write cursor 100 and 400 bytes taken, the result is 700.
        if (play) *play = (w + size - last_taken_ % size) % size;
        return kOk;
    }
    HResult GetStatus(uint32_t* status) override {
        if (!status) return kInvalidArg;
        std::lock_guard<std::mutex> g(core_->m);
        uint32_t s = 0;
        if (playing_) s |= kStatusPlaying | kStatusLocSoftware;
        if (playing_ && looping_) s |= kStatusLooping;
        if (terminated_) s |= kStatusTerminated;
        *status = s;
        return kOk;
    }
    HResult SetVolume(int32_t volume) override {
        if (volume < kVolumeMin || volume > kVolumeMax) return kInvalidArg;
        std::lock_guard<std::mutex> g(core_->m);
        volume_ = volume;
        return kOk;
    }
    HResult SetPan(int32_t pan) override {
        if (pan < kPanLeft || pan > kPanRight) return kInvalidArg;
        // A 3D buffer gets its left and right balance from its position, so a pan is refused even
        // while its 3D mode is disabled.
        if (flags_ & kCapsCtrl3D) return kControlUnavailable;
        std::lock_guard<std::mutex> g(core_->m);
        pan_ = pan;
        return kOk;
    }
    HResult SetFrequency(uint32_t hz) override {
        if (primary_) return kInvalidCall;
        if (hz < kFrequencyMin || hz > kFrequencyMax) return kInvalidArg;
        std::lock_guard<std::mutex> g(core_->m);
        frequency_ = hz;
        return kOk;
    }
    HResult SetFormat(const WaveFormat* format) override {
        if (!format) return kInvalidArg;
        // Accepted for the primary buffer but without effect: the mix stays 16-bit stereo at
        // kOutputRate.
        return primary_ ? kOk : kInvalidCall;
    }
    HResult AcquireResources(uint32_t, uint32_t, void*) override { return kOk; }
    HResult Restore() override { return kOk; }

    // Mixes `frames` output frames of this buffer into the accumulator (core
    // lock held). The buffer's cursors move by what it took.
    void MixLocked(int32_t* acc, uint32_t frames) {
        if (primary_ || !playing_) return;
        uint32_t block = BlockAlign();
        uint32_t total = static_cast<uint32_t>(data_.size() / block);
        if (total == 0) {
            playing_ = false;
            return;
        }
        float gl, gr, doppler;
        // Gains and pitch are worked out once per call and hold for the whole run of frames, so a
        // moving source changes in steps of one mix.
        Gains(&gl, &gr, &doppler);
        // 16.16 fixed point: a gain of 0.5 becomes 32768, and a sample of 1000 times that, shifted
        // right by 16, gives 500.
        int64_t il = static_cast<int64_t>(gl * 65536.0f), ir = static_cast<int64_t>(gr * 65536.0f);
        // Source frames to advance per output frame, in 32.32 fixed point. A buffer at half the
        // output rate without Doppler steps by 2^31, so each pair of output frames uses up one
        // source frame.
        uint64_t step = static_cast<uint64_t>(static_cast<double>(frequency_) * doppler / kOutputRate *
                                              4294967296.0);
        const int16_t* s = reinterpret_cast<const int16_t*>(data_.data());
        uint64_t start = pos_ >> 32;
        uint64_t consumed_frames = 0;
        for (uint32_t i = 0; i < frames; ++i) {
            uint64_t f = pos_ >> 32;
            // The end is noticed when the next frame is wanted, not when the last one is mixed. A
            // one-shot that ends exactly with a period therefore still reports playing until the
            // following mix. Its position returns to 0, and the rest of the accumulator is left to
            // the other buffers.
            if (f >= total) {
                if (!looping_) {
                    playing_ = false;
                    terminated_ = true;
                    pos_ = 0;
                    break;
                }
                pos_ -= uint64_t{total} << 32;
                f -= total;
            }
            // The neighbour to blend with: a loop joins its last frame to its first, while a
            // one-shot repeats its last frame rather than read beyond the data.
            uint64_t next = f + 1 < total ? f + 1 : (looping_ ? 0 : f);
            int64_t frac = static_cast<int64_t>(pos_ & 0xFFFFFFFFu);
            for (uint32_t c = 0; c < 2; ++c) {
                // A mono buffer feeds its single channel to both sides; only the gains tell them
                // apart.
                uint32_t ch = channels_ == 1 ? 0 : c;
                int64_t a = s[f * channels_ + ch], b = s[next * channels_ + ch];
                // Linear interpolation. With a = 100, b = 200 and a fraction of one quarter
                // (2^30), the result is 125. The 64-bit type is needed because the product exceeds
                // 32 bits.
                int64_t v = a + (((b - a) * frac) >> 32);
                acc[2 * i + c] += static_cast<int32_t>((v * (c == 0 ? il : ir)) >> 16);
            }
            pos_ += step;
        }
        uint64_t end = pos_ >> 32;
        // A position that ended lower than it began has passed the end: from frame 900 to 100 in a
        // buffer of 1000 makes 200 frames. A one-shot that just finished has position 0, which
        // gives exactly the frames that were left.
        consumed_frames = end >= start ? end - start : end + total - start;
        last_taken_ = static_cast<uint32_t>(consumed_frames * block);
    }

private:
    uint32_t BlockAlign() const { return channels_ * 2u; }

    void Gains(float* gl, float* gr, float* doppler) const {
        float g = CentibelGain(volume_);
        *doppler = 1.0f;
        // Without 3D only volume and pan count. A pan of -600 keeps the left side and brings the
        // right to about half. Neither case alters the pitch.
        if (!(flags_ & kCapsCtrl3D) || p3d_.mode == kMode3DDisable) {
            // Pan takes hundredths of a decibel off the far side.
            *gl = g * (pan_ > 0 ? CentibelGain(-pan_) : 1.0f);
            *gr = g * (pan_ < 0 ? CentibelGain(pan_) : 1.0f);
            return;
        }
        const ListenerState& l = core_->listener;
        V3 front = Normalised(l.front, {0, 0, 1});
        V3 top = Normalised(l.top, {0, 1, 0});
        // Left-handed axes: the right vector is top x front (+x by default).
        V3 right = Normalised(Cross(top, front), {1, 0, 0});
        // A head-relative position is already an offset from the listener, so the listener's
        // position is not subtracted and its orientation is replaced by the plain x axis.
        V3 d = p3d_.mode == kMode3DHeadRelative ? p3d_.position : Sub(p3d_.position, l.position);
        if (p3d_.mode == kMode3DHeadRelative) right = {1, 0, 0};
        float dist = Length(d);
        float held = std::min(dist, p3d_.max_distance);
        // Full volume within the minimum distance, then inverse to the distance: a minimum of 2 at
        // distance 8 gives 0.25. Past the maximum the gain stays at its last value and does not
        // fall to silence.
        float distance_gain = held <= p3d_.min_distance || held <= 0.0f ? 1.0f : p3d_.min_distance / held;
        // 1 is fully right, -1 fully left. A source at the listener's own place has no direction
        // and is centred. Only the right vector counts, so front and back sound the same.
        float side = dist > 1e-6f ? Dot(d, right) / dist : 0.0f;
        side = std::clamp(side, -1.0f, 1.0f);
        // Constant-power pan law: a quarter turn from full left to full right,
        // so the two gains' squares always sum to 1 (-3 dB each at centre).
        float angle = (side + 1.0f) * 0.25f * 3.14159265f;
        *gl = g * distance_gain * std::cos(angle);
        *gr = g * distance_gain * std::sin(angle);
        if (l.doppler > 0.0f && dist > 1e-6f && p3d_.mode != kMode3DHeadRelative) {
            V3 u{d.x / dist, d.y / dist, d.z / dist};
            // The unit vector u points from listener to source. The listener's speed along it
            // raises the pitch; the source's speed is negated, as it approaches by moving against
            // u. The factor scales both speeds, and a factor of 0 skips the whole step.
            float toward_source = Dot(l.velocity, u) * l.doppler;
            float toward_listener = -Dot(p3d_.velocity, u) * l.doppler;
            float c = kSpeedOfSound;
            // Each speed is held to half the speed of sound, which keeps the divisor at c/2 or
            // more. The pitch factor thus stays between 1/3 (0.5c / 1.5c) and 3 (1.5c / 0.5c).
            toward_source = std::clamp(toward_source, -0.5f * c, 0.5f * c);
            toward_listener = std::clamp(toward_listener, -0.5f * c, 0.5f * c);
            *doppler = (c + toward_source) / (c - toward_listener);
        }
    }

    // The 3D extension and the listener share the buffer's count.
    struct Ext3D final : Buffer3D {
        BufferImpl* b;
        explicit Ext3D(BufferImpl* owner) : b(owner) {}
        uint32_t AddRef() override { return b->AddRef(); }
        uint32_t Release() override { return b->Release(); }
        template <class F>
        HResult Apply(uint32_t apply, F f) {
            std::lock_guard<std::mutex> g(b->core_->m);
            if (apply == kApplyDeferred) {
                // The first deferred change starts from a copy of the live values, so that the
                // commit does not overwrite settings nobody touched. Further ones add to the same
                // copy.
                if (!b->pending_) b->p3d_pending_ = b->p3d_;
                b->pending_ = true;
                f(b->p3d_pending_);
            } else {
                f(b->p3d_);
                // An immediate change also goes into a waiting copy; otherwise the next commit
                // would bring the old value back.
                if (b->pending_) f(b->p3d_pending_);
            }
            return kOk;
        }
        HResult SetMode(uint32_t mode, uint32_t apply) override {
            if (mode > kMode3DDisable) return kInvalidArg;
            return Apply(apply, [&](Params3D& p) { p.mode = mode; });
        }
        HResult SetMinDistance(float d, uint32_t apply) override {
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // distances.
            if (!(d > 0.0f)) return kInvalidArg;
            return Apply(apply, [&](Params3D& p) { p.min_distance = d; });
        }
        HResult SetMaxDistance(float d, uint32_t apply) override {
            if (!(d > 0.0f)) return kInvalidArg;
            return Apply(apply, [&](Params3D& p) { p.max_distance = d; });
        }
        HResult SetPosition(float x, float y, float z, uint32_t apply) override {
            return Apply(apply, [&](Params3D& p) { p.position = {x, y, z}; });
        }
        HResult SetVelocity(float x, float y, float z, uint32_t apply) override {
            return Apply(apply, [&](Params3D& p) { p.velocity = {x, y, z}; });
        }
    };

    struct ListenerImpl final : Listener {
        BufferImpl* b;
        explicit ListenerImpl(BufferImpl* owner) : b(owner) {}
        uint32_t AddRef() override { return b->AddRef(); }
        uint32_t Release() override { return b->Release(); }
        // Picks the state a setter writes to, so the caller must hold the core's lock until it has
        // finished writing. The first deferred call copies the live listener, so that fields left
        // alone survive the commit.
        ListenerState& Target(uint32_t apply) {
            Core& c = *b->core_;
            if (apply == kApplyDeferred) {
                if (!c.listener_dirty) c.listener_pending = c.listener;
                c.listener_dirty = true;
                return c.listener_pending;
            }
            return c.listener;
        }
        HResult SetAllParameters(const Listener3D* p, uint32_t apply) override {
            if (!p) return kInvalidArg;
            std::lock_guard<std::mutex> g(b->core_->m);
            ListenerState& l = Target(apply);
            l.position = FromVec(p->vPosition);
            l.velocity = FromVec(p->vVelocity);
            l.front = FromVec(p->vOrientFront);
            l.top = FromVec(p->vOrientTop);
            l.doppler = p->flDopplerFactor;
            return kOk;
        }
        HResult SetDopplerFactor(float factor, uint32_t apply) override {
            if (!(factor >= 0.0f && factor <= 10.0f)) return kInvalidArg;
            std::lock_guard<std::mutex> g(b->core_->m);
            Target(apply).doppler = factor;
            return kOk;
        }
        // Puts the listener and the waiting 3D settings of the core's buffers in force under a
        // single lock, so the mixer hears them all change in the same period and never a
        // half-moved scene.
        HResult CommitDeferredSettings() override {
            std::lock_guard<std::mutex> g(b->core_->m);
            Core& c = *b->core_;
            if (c.listener_dirty) c.listener = c.listener_pending;
            c.listener_dirty = false;
            for (BufferImpl* other : c.buffers) {
                if (other->pending_) other->p3d_ = other->p3d_pending_;
                other->pending_ = false;
            }
            return kOk;
        }
    };

    // Nothing is supported: the reverb of the listener stays off.
    struct PropertiesImpl final : PropertySet {
        BufferImpl* b;
        explicit PropertiesImpl(BufferImpl* owner) : b(owner) {}
        uint32_t AddRef() override { return b->AddRef(); }
        uint32_t Release() override { return b->Release(); }
        HResult QuerySupport(const Guid&, uint32_t, uint32_t* support) override {
            if (!support) return kInvalidArg;
            *support = 0;
            return kOk;
        }
        HResult Set(const Guid&, uint32_t, void*, uint32_t, void*, uint32_t) override { return kNotImplemented; }
    };

    ~BufferImpl() = default;

    std::shared_ptr<Core> core_;
    std::atomic<uint32_t> refs_{1};
    uint32_t flags_ = 0;
    bool primary_ = false;
    uint32_t channels_ = 2, rate_ = kOutputRate, frequency_ = kOutputRate;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> lock_copy_;
    uint32_t lock_offset_ = 0;
    bool playing_ = false, looping_ = false, terminated_ = false;
    uint64_t pos_ = 0;  // 32.32 frames: the next frame to mix
    uint32_t last_taken_ = 0;  // bytes taken by the last period
    int32_t volume_ = 0, pan_ = 0;
    Params3D p3d_, p3d_pending_;
    bool pending_ = false;
    Ext3D ext3d_{this};
    ListenerImpl listener_{this};
    PropertiesImpl properties_{this};
};

// Adds up the buffers, then clamps once at the end: two samples of 20000 sum to 40000 and leave as
// 32767. Clamping after each buffer would make the result depend on their order. The caller holds
// the lock.
void Core::MixLocked(int16_t* out, uint32_t frames) {
    accumulator.assign(size_t{frames} * 2, 0);
    for (BufferImpl* b : buffers) b->MixLocked(accumulator.data(), frames);
    for (size_t i = 0; i < accumulator.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(accumulator[i], -32768, 32767));
}

// ---------------------------------------------------------------- device

enum class SinkKind { Sdl, Clock, Stepped };

// Owns the sink and one reference to the core. Apart from its creation and end it takes no part in
// the mixing, which runs between the sink and the core.
class DeviceImpl final : public SoundDevice {
public:
    DeviceImpl() : core_(std::make_shared<Core>()) {
        // Capturing is chosen by an environment variable that holds the file's path; unset or
        // empty means no capture.
        if (const char* path = std::getenv("QAR_AUDIO_CAPTURE"); path && *path)
            core_->capture = std::make_unique<CaptureFile>(path);
    }

    HResult Open() {
        if (g_bFailOutput.load()) return kNoDriver;
        // Tested before the headless case, so the stepped clock wins when both apply and no thread
        // is started: time then moves only through Step.
        if (g_bStepped.load()) {
            kind_ = SinkKind::Stepped;
            std::lock_guard<std::mutex> g(g_SteppedLock);
            g_SteppedCores.push_back(core_);
            return kOk;
        }
        if (IsHeadless()) {
            kind_ = SinkKind::Clock;
            stop_ = false;
            clock_ = std::thread([this] { RunClock(); });
            return kOk;
        }
        kind_ = SinkKind::Sdl;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return kNoDriver;
        SDL_AudioSpec want{}, have{};
        want.freq = static_cast<int>(kOutputRate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 512;
        want.callback = [](void* user, Uint8* stream, int len) {
            // SDL gives the length in bytes, and a stereo 16-bit frame has 4.
            static_cast<Core*>(user)->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len / 4));
        };
        want.userdata = core_.get();
        // The 0 for allowed changes makes SDL convert to the hardware's format itself, so the
        // callback gets exactly the rate, sample type and channels asked for.
        sdl_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (sdl_ == 0) {
            // Undone here because Close shuts the subsystem down only when a device was opened.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return kNoDriver;
        }
        // SDL opens a device paused; the callback starts with this call.
        SDL_PauseAudioDevice(sdl_, 0);
        return kOk;
    }

    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        uint32_t r = --refs_;
        if (r == 0) {
            Close();
            delete this;
        }
        return r;
    }

    HResult SetCooperativeLevel(void*, uint32_t) override { return kOk; }

    HResult CreateSoundBuffer(const BufferDesc* desc, SoundBuffer** out, void* outer) override {
        if (outer) return kNoAggregation;
        if (!desc || !out) return kInvalidArg;
        *out = nullptr;
        if (!(desc->dwFlags & kCapsPrimaryBuffer)) {
            const WaveFormat* f = desc->lpwfxFormat;
            if (!f || f->wFormatTag != 1 || f->wBitsPerSample != 16 || (f->nChannels != 1 && f->nChannels != 2) ||
                f->nSamplesPerSec < kFrequencyMin || f->nSamplesPerSec > kFrequencyMax)
                return kBadFormat;
            // The data must consist of whole frames: 1002 bytes suit a mono buffer but not a
            // stereo one, as 1002 leaves 2 when divided by 4.
            if (desc->dwBufferBytes == 0 || desc->dwBufferBytes % (f->nChannels * 2u) != 0) return kInvalidArg;
            // A 3D buffer has to be mono, as its two output sides come from its position.
            if ((desc->dwFlags & kCapsCtrl3D) && f->nChannels != 1) return kInvalidArg;
        }
        *out = new BufferImpl(core_, *desc);
        return kOk;
    }

    Core& core() { return *core_; }

private:
    // Stops the sink before taking the lock. Its callback or thread needs the same lock inside
    // Mix, so waiting for it while holding the lock would deadlock. Resetting the capture writes
    // the final header, and the closed flag silences a core that buffers still hold. After a
    // failed Open the tests on sdl_ and clock_ skip what was never started.
    void Close() {
        if (kind_ == SinkKind::Sdl && sdl_) {
            SDL_CloseAudioDevice(sdl_);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            sdl_ = 0;
        }
        if (kind_ == SinkKind::Clock && clock_.joinable()) {
            stop_ = true;
            clock_.join();
        }
        std::lock_guard<std::mutex> g(core_->m);
        core_->capture.reset();
        core_->closed = true;
    }

    // Consumes the output at its rate on the monotonic clock, 10 ms a period.
    void RunClock() {
        using C = std::chrono::steady_clock;
        std::vector<int16_t> period(kClockPeriodFrames * 2);
        auto next = C::now();
        while (!stop_.load()) {
            // The wake-up time advances by a fixed 10 ms from the previous one and not from now,
            // so delays do not add up: after a late turn the next ones come sooner until the clock
            // has caught up. The mixed samples are dropped, but mixing still moves the cursors and
            // feeds the capture.
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            core_->Mix(period.data(), kClockPeriodFrames);
        }
    }

    ~DeviceImpl() = default;

    std::shared_ptr<Core> core_;
    std::atomic<uint32_t> refs_{1};
    SinkKind kind_ = SinkKind::Clock;
    SDL_AudioDeviceID sdl_ = 0;
    std::thread clock_;
    std::atomic<bool> stop_{false};
};

}  // namespace

HResult CreateDevice(SoundDevice** out) {
    if (!out) return kInvalidArg;
    *out = nullptr;
    auto* d = new DeviceImpl;
    HResult r = d->Open();
    if (r != kOk) {
        // Drops the only reference, which closes and frees the half-opened device; the caller is
        // left with null.
        d->Release();
        return r;
    }
    *out = d;
    return kOk;
}

HResult CreateDeviceEax(SoundDevice** out) {
    if (!g_bEaxLibrary.load()) {
        if (out) *out = nullptr;
        return kNotImplemented;
    }
    return CreateDevice(out);
}

bool OutputAvailable() {
    if (g_bFailOutput.load()) return false;
    if (g_bStepped.load() || IsHeadless()) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // SDL returns -1 when it cannot list the devices, which does not mean there are none, so only
    // a plain 0 counts as no output.
    bool ok = SDL_GetNumAudioDevices(0) != 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return ok;
}

void SetOutputFailureForTests(bool fail) { g_bFailOutput = fail; }

void SetEaxLibraryForTests(bool present) { g_bEaxLibrary = present; }

void UseSteppedClock(bool on) {
    g_bStepped = on;
    // Turning it on restarts time and the mixed count together, since Step relies on the two
    // agreeing. Turning it off leaves both as they are.
    if (on) {
        detail::SetSteppedNow(0);
        g_ullSteppedMixed = 0;
    }
}

bool SteppedClockOn() { return g_bStepped.load(); }

// Moves the stepped time on by the given frames, firing timers and mixing whole periods in order
// of time. A remainder carries over: with a period of 480, Step(1000) from 0 mixes at 480 and 960
// and stops at 1000, and a later Step(440) mixes at 1440.
void Step(uint32_t frames) {
    uint64_t now = detail::SteppedNow();
    uint64_t target = now + frames;
    std::vector<int16_t> period(kClockPeriodFrames * 2);
    for (;;) {
        uint64_t next_period = g_ullSteppedMixed.load() + kClockPeriodFrames;
        uint64_t due = 0;
        bool timer = detail::NextSteppedDue(&due);
        // A timer that is already overdue fires at the present time, so the clock never runs
        // backwards.
        if (timer && due <= now) due = now;
        // Events due at a period's end fire before the period is mixed.
        if (timer && due <= next_period && due <= target) {
            now = due;
            detail::SetSteppedNow(now);
            detail::FireOneStepped(now);
            // One event at a time: the next due time is asked for again, because a callback may
            // have changed the timers.
            continue;
        }
        if (next_period > target) break;
        now = next_period;
        g_ullSteppedMixed = next_period;
        detail::SetSteppedNow(now);
        // Strong references are gathered under the list's lock and mixed after it is released. No
        // core can vanish during its mix, and Open, which needs the same lock, is not held up by
        // mixing.
        std::vector<std::shared_ptr<Core>> cores;
        {
            std::lock_guard<std::mutex> g(g_SteppedLock);
            for (auto it = g_SteppedCores.begin(); it != g_SteppedCores.end();) {
                if (auto c = it->lock()) {
                    cores.push_back(c);
                    ++it;
                } else {
                    it = g_SteppedCores.erase(it);
                }
            }
        }
        for (auto& c : cores) c->Mix(period.data(), kClockPeriodFrames);
    }
    detail::SetSteppedNow(target);
}

// Mixes straight into the caller's memory, just as a sink would, so it also moves the buffers'
// cursors and feeds the capture. The device must come from CreateDevice, as the cast is not
// checked, and the output needs room for two samples per frame.
void MixInto(SoundDevice* device, int16_t* out, uint32_t frames) {
    static_cast<DeviceImpl*>(device)->core().Mix(out, frames);
}

}  // namespace plat::audio
