/*
 * Drives the software audio device through its public calls and checks what comes out: mixed
 * samples, cursors, lock regions and a captured WAV. The fixture turns on the stepped clock before
 * it creates the device, and tests then move playback on by pulling blocks through MixInto.
 * Buffers are filled with one constant sample, so the gain on a side can be read straight off the
 * output: 5000 from a buffer of 10000 is one half. The capture and output-failure tests stand
 * outside the fixture, create their own device and put the process-wide switches back themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "Platform/Audio/AudioDevice.h"
#include "fixtures/TestSupport.h"

namespace audio = plat::audio;

namespace {

class AudioDevice : public ::testing::Test {
protected:
    void SetUp() override {
        audio::UseSteppedClock(true);
        ASSERT_EQ(audio::CreateDevice(&device_), audio::kOk);
    }
    // Buffers go before the device that made them. Whatever is still in buffers_ loses one
    // reference here, so a test that releases a buffer itself must also take it off the list. The
    // null check covers a SetUp that stopped at its assertion, since TearDown still runs then.
    void TearDown() override {
        for (audio::SoundBuffer* b : buffers_) b->Release();
        if (device_) device_->Release();
        audio::UseSteppedClock(false);
    }
    // A buffer of `frames` frames holding `value` in every sample.
    audio::SoundBuffer* Make(uint32_t frames, uint16_t channels, uint32_t flags, int16_t value,
                             uint32_t rate = audio::kOutputRate) {
        // Byte rate and block size follow from 16-bit samples: two channels at 44100 give 176400
        // bytes a second and 4 bytes a frame. The format is a local, so its pointer in the
        // descriptor is good only until Make returns.
        audio::WaveFormat wf{1, channels, rate, rate * channels * 2u, static_cast<uint16_t>(channels * 2), 16, 0};
        audio::BufferDesc d{};
        d.dwSize = sizeof d;
        d.dwFlags = flags;
        d.dwBufferBytes = frames * channels * 2u;
        d.lpwfxFormat = &wf;
        audio::SoundBuffer* b = nullptr;
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value; the null check below does the early exit instead.
        EXPECT_EQ(device_->CreateSoundBuffer(&d, &b, nullptr), audio::kOk);
        if (!b) return nullptr;
        void *p1, *p2;
        uint32_t n1, n2;
        // Locking the whole buffer from offset 0 can't wrap, so the first region covers it and the
        // second needs no filling. n1 counts bytes, hence the halving to reach 16-bit samples.
        EXPECT_EQ(b->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0), audio::kOk);
        for (uint32_t i = 0; i < n1 / 2; ++i) static_cast<int16_t*>(p1)[i] = value;
        b->Unlock(p1, n1, p2, n2);
        buffers_.push_back(b);
        return b;
    }
    // Mixes `frames` and gives the last frame's left and right samples.
    std::pair<int, int> Mix(uint32_t frames = 64) {
        // Output is interleaved stereo: 64 frames make 128 samples, and the last frame sits at
        // indices 126 and 127. `frames` must be at least 1, or the indices below wrap around.
        std::vector<int16_t> out(frames * 2);
        audio::MixInto(device_, out.data(), frames);
        return {out[frames * 2 - 2], out[frames * 2 - 1]};
    }
    // Gives the caller a reference of its own, to be released at the end of the test. The primary
    // buffer is not put in buffers_, so TearDown knows nothing of it.
    audio::Listener* PrimaryListener() {
        audio::BufferDesc d{};
        d.dwFlags = audio::kCapsPrimaryBuffer | audio::kCapsCtrl3D;
        audio::SoundBuffer* primary = nullptr;
        EXPECT_EQ(device_->CreateSoundBuffer(&d, &primary, nullptr), audio::kOk);
        audio::Listener* l = nullptr;
        EXPECT_EQ(primary->QueryListener(&l), audio::kOk);
        primary->Release();  // the listener keeps the buffer alive
        return l;
    }

    audio::SoundDevice* device_ = nullptr;
    std::vector<audio::SoundBuffer*> buffers_;
};

TEST_F(AudioDevice, ThreeDGainFallsWithDistanceAndSidesFollowTheListener) {
    audio::SoundBuffer* b = Make(4410, 1, audio::kCapsCtrl3D, 10000);
    audio::Buffer3D* b3 = nullptr;
    ASSERT_EQ(b->QueryBuffer3D(&b3), audio::kOk);
    EXPECT_EQ(b->SetPan(100), audio::kControlUnavailable);  // 3D buffers take no pan
    ASSERT_EQ(b->Play(0, 0, audio::kPlayLooping), audio::kOk);
    // With these limits the gain is 1 / distance, held between distances 1 and 4. At 2 a centred
    // source comes out at 10000 x 0.5 x 0.7071 = 3535 on both sides.
    b3->SetMinDistance(1.0f, audio::kApplyImmediate);
    b3->SetMaxDistance(4.0f, audio::kApplyImmediate);
    struct Case {
        float x, z;
        int left, right;
    };
    // Constant-power pan: a centred source gets cos(45 degrees) on each side.
    const Case cases[] = {
        {0, 0.5f, 7071, 7071},   // inside the minimum distance: full gain
        {0, 2.0f, 3535, 3535},   // 1 / 2
        {0, 4.0f, 1767, 1767},
        {0, 40.0f, 1767, 1767},  // held at its value at the maximum distance
        {5.0f, 0, 0, 2500},      // right side (top x front is +x): 1 / 4 held, all right
        {-2.0f, 0, 5000, 0},
    };
    // The order of the cases matters at the end: the last one leaves the source at (-2, 0, 0),
    // which is where the deferred check below expects it still to be.
    for (const auto& c : cases) {
        b3->SetPosition(c.x, 0, c.z, audio::kApplyImmediate);
        auto [l, r] = Mix();
        EXPECT_NEAR(l, c.left, 2) << c.x << "," << c.z;
        EXPECT_NEAR(r, c.right, 2) << c.x << "," << c.z;
    }
    // Deferred settings wait for the commit; a listener turned around swaps
    // the sides.
    audio::Listener* listener = PrimaryListener();
    b3->SetPosition(2.0f, 0, 0, audio::kApplyDeferred);
    // The zeroed structure also puts the listener at the origin, so the distance to the source
    // stays 2 and the gain one half. Right is top x front: (0, 1, 0) x (0, 0, -1) = (-1, 0, 0),
    // which puts +x on the left.
    audio::Listener3D turned{};
    turned.vOrientFront = {0, 0, -1};
    turned.vOrientTop = {0, 1, 0};
    turned.flDopplerFactor = 1.0f;
    listener->SetAllParameters(&turned, audio::kApplyDeferred);
    auto before = Mix();
    EXPECT_NEAR(before.first, 5000, 2);  // still (-2, 0, 0), on the left, until the commit
    // One commit on the listener brings in both pending changes, its own orientation and the
    // source's new position.
    listener->CommitDeferredSettings();
    auto after = Mix();
    EXPECT_NEAR(after.first, 5000, 2);  // (2, 0, 0) is on the left of a listener facing -z
    EXPECT_NEAR(after.second, 0, 2);
    // With 3D off, neither the distance nor the pan law applies: the sample comes through at
    // 10000, not at 7071 a side.
    EXPECT_EQ(b3->SetMode(audio::kMode3DDisable, audio::kApplyImmediate), audio::kOk);
    auto flat = Mix();
    EXPECT_NEAR(flat.first, 10000, 2);
    listener->Release();
    b3->Release();
}

TEST_F(AudioDevice, DopplerRaisesTheRateOfAnApproachingSource) {
    // A ramp makes the rate visible: how far the buffer advanced in a period.
    audio::SoundBuffer* b = Make(44100, 1, audio::kCapsCtrl3D, 0);
    audio::Buffer3D* b3 = nullptr;
    b->QueryBuffer3D(&b3);
    audio::Listener* listener = PrimaryListener();
    b3->SetPosition(0, 0, 10.0f, audio::kApplyImmediate);
    b3->SetVelocity(0, 0, -34.3f, audio::kApplyImmediate);  // a tenth of the speed of sound, toward us
    b->Play(0, 0, audio::kPlayLooping);
    // The samples are all 0 here; the rate is read from the cursors. After a mix, play marks where
    // that period began and write where it ended, in bytes. The one-second buffer is long enough
    // that neither cursor wraps during the two periods.
    uint32_t play = 0, write = 0;
    Mix(441);
    b->GetCurrentPosition(&play, &write);
    // 441 / 0.9 is 490 source frames, so 980 bytes of 16-bit mono.
    EXPECT_NEAR(write - play, 2 * 441 / 0.9, 4);  // 441 frames at 343 / (343 - 34.3)
    // A factor of 0 switches the shift off though the source still has its velocity, and the
    // advance is exactly 882 bytes again.
    listener->SetDopplerFactor(0.0f, audio::kApplyImmediate);
    Mix(441);
    b->GetCurrentPosition(&play, &write);
    EXPECT_EQ(write - play, 2u * 441);
    EXPECT_EQ(listener->SetDopplerFactor(11.0f, audio::kApplyImmediate), audio::kInvalidArg);
    listener->Release();
    b3->Release();
}

TEST_F(AudioDevice, VolumePanAndFrequencyInHundredthsOfADecibel) {
    audio::SoundBuffer* b = Make(4410, 2, audio::kCapsCtrlVolume | audio::kCapsCtrlPan | audio::kCapsCtrlFrequency,
                                 10000);
    b->Play(0, 0, audio::kPlayLooping);
    struct Case {
        int32_t volume, pan;
        int left, right;
    };
    // -600 is -6 dB, a factor of 0.501. Pan only ever turns down the far side: 2000 takes 20 dB
    // off the left and leaves the right at 10000, and -600 does the reverse with 6 dB. At -10000
    // the result, 0.1, falls below one sample step.
    const Case cases[] = {{0, 0, 10000, 10000}, {-600, 0, 5011, 5011}, {0, 2000, 1000, 10000},
                          {0, -600, 10000, 5011}, {-10000, 0, 0, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(b->SetVolume(c.volume), audio::kOk);
        ASSERT_EQ(b->SetPan(c.pan), audio::kOk);
        auto [l, r] = Mix();
        EXPECT_NEAR(l, c.left, 2) << c.volume << "/" << c.pan;
        EXPECT_NEAR(r, c.right, 2) << c.volume << "/" << c.pan;
    }
    // Values just outside the limits are refused rather than clamped. Volume has no positive
    // range, so it can't amplify.
    EXPECT_EQ(b->SetVolume(-10001), audio::kInvalidArg);
    EXPECT_EQ(b->SetVolume(1), audio::kInvalidArg);
    EXPECT_EQ(b->SetPan(10001), audio::kInvalidArg);
    EXPECT_EQ(b->SetFrequency(99), audio::kInvalidArg);
    EXPECT_EQ(b->SetFrequency(200000), audio::kOk);
    EXPECT_EQ(b->SetFrequency(200001), audio::kInvalidArg);
}

TEST_F(AudioDevice, LockRegionsSplitAtTheEnd) {
    audio::SoundBuffer* b = Make(250, 2, 0, 0);  // 1000 bytes
    void *p1, *p2;
    uint32_t n1, n2;
    // 800 + 400 runs 200 bytes past the end, so the lock comes back as bytes 800 to 999 and then 0
    // to 199.
    ASSERT_EQ(b->Lock(800, 400, &p1, &n1, &p2, &n2, 0), audio::kOk);
    EXPECT_EQ(n1, 200u);
    EXPECT_EQ(n2, 200u);
    std::fill_n(static_cast<uint8_t*>(p1), n1, 1);
    std::fill_n(static_cast<uint8_t*>(p2), n2, 2);
    b->Unlock(p1, n1, p2, n2);
    // Reading the buffer back in one piece shows where the two writes landed: 2s at the start, 1s
    // from byte 800, and the bytes between untouched.
    ASSERT_EQ(b->Lock(0, 1000, &p1, &n1, &p2, &n2, 0), audio::kOk);
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(p1)[0], 2);
    EXPECT_EQ(static_cast<uint8_t*>(p1)[199], 2);
    EXPECT_EQ(static_cast<uint8_t*>(p1)[200], 0);
    EXPECT_EQ(static_cast<uint8_t*>(p1)[800], 1);
    b->Unlock(p1, n1, p2, n2);
    EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), audio::kInvalidArg);
    EXPECT_EQ(b->Lock(1000, 1, &p1, &n1, &p2, &n2, 0), audio::kInvalidArg);
    EXPECT_EQ(b->Lock(900, 200, &p1, &n1, nullptr, nullptr, 0), audio::kInvalidArg);  // no second region given
}

TEST_F(AudioDevice, OneShotBufferStopsAtItsEnd) {
    audio::SoundBuffer* b = Make(441, 1, 0, 1000);
    ASSERT_EQ(b->Play(0, 0, 0), audio::kOk);
    uint32_t status = 0;
    b->GetStatus(&status);
    // Masking both bits and comparing with Playing alone also proves that the looping bit is
    // clear.
    EXPECT_EQ(status & (audio::kStatusPlaying | audio::kStatusLooping), audio::kStatusPlaying);
    EXPECT_EQ(status & audio::kStatusLocHardware, 0u);
    auto first = Mix(441);
    EXPECT_EQ(first.first, 1000);
    // The first mix used up all 441 frames; the status is looked at after one more period, when
    // the buffer has stopped by itself and reports that it was terminated.
    Mix(441);
    b->GetStatus(&status);
    EXPECT_EQ(status & audio::kStatusPlaying, 0u);
    EXPECT_NE(status & audio::kStatusTerminated, 0u);
    EXPECT_EQ(Mix(10).first, 0);
    // Looping buffers wrap their cursors.
    audio::SoundBuffer* loop = Make(1000, 1, 0, 0);
    loop->Play(0, 0, audio::kPlayLooping);
    Mix(1500);
    uint32_t play = 0, write = 0;
    loop->GetCurrentPosition(&play, &write);
    // Cursors are in bytes, so frame 500 of a mono 16-bit buffer is 1000.
    EXPECT_EQ(write, 1000u);  // 1500 frames into a 1000-frame buffer: frame 500
    EXPECT_EQ(play, 0u);
    loop->Stop();
    Mix(100);
    loop->GetCurrentPosition(&play, &write);
    EXPECT_EQ(write, 1000u);  // Stop keeps the position
}

TEST_F(AudioDevice, PropertySetsSupportNothing) {
    audio::SoundBuffer* b = Make(100, 1, audio::kCapsCtrl3D, 0);
    audio::PropertySet* ps = nullptr;
    ASSERT_EQ(b->QueryPropertySet(&ps), audio::kOk);
    // Starts non-zero so that the 0 expected below must have been written by the call.
    uint32_t support = 7;
    EXPECT_EQ(ps->QuerySupport(audio::Guid{}, 1, &support), audio::kOk);
    EXPECT_EQ(support, 0u);
    // The buffer lives while an interface holds it.
    b->Release();
    // The test has just given up the fixture's reference, so the list is emptied to keep TearDown
    // from releasing the buffer a second time. From here the property set alone keeps it alive.
    buffers_.clear();
    EXPECT_EQ(ps->Set(audio::Guid{}, 1, nullptr, 0, nullptr, 0), audio::kNotImplemented);
    ps->Release();
}

TEST(AudioCapture, WritesAWavOfTheMix) {
    testsupport::TempDir dir;
    std::string path = dir / "capture.wav";
    setenv("QAR_AUDIO_CAPTURE", path.c_str(), 1);
    audio::UseSteppedClock(true);
    audio::SoundDevice* device = nullptr;
    ASSERT_EQ(audio::CreateDevice(&device), audio::kOk);
    // The variable is gone as soon as the device exists, so the path has to be picked up during
    // CreateDevice, and later tests don't capture by accident.
    unsetenv("QAR_AUDIO_CAPTURE");
    std::vector<int16_t> out(2 * 441);
    for (int i = 0; i < 150; ++i) audio::MixInto(device, out.data(), 441);  // a second and a half
    // Brought up to date after the first second, before the close.
    std::string mid = dir.Read("capture.wav");
    // Must be fatal: the copy below reads bytes 40 to 43 of the header.
    ASSERT_GE(mid.size(), 44u);
    uint32_t mid_data = 0;
    std::memcpy(&mid_data, mid.data() + 40, 4);
    // 66150 frames have been mixed, but the data size in the header still tells of the first full
    // second, 176400 bytes.
    EXPECT_EQ(mid_data, 44100u * 4);
    // The release closes the capture and completes the header, so the file is read again only
    // after it.
    device->Release();
    audio::UseSteppedClock(false);
    std::string wav = dir.Read("capture.wav");
    ASSERT_EQ(wav.size(), 44u + 150 * 441 * 4);
    // Copies bytes out instead of casting, as the offsets need not be aligned. The value is taken
    // in host byte order, which matches the file on a little-endian machine.
    auto word = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, wav.data() + at, 4);
        return v;
    };
    auto half = [&](size_t at) {
        uint16_t v = 0;
        std::memcpy(&v, wav.data() + at, 2);
        return v;
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own 8-byte chunk header: 264600 data bytes + 44 - 8 = 264636.
    EXPECT_EQ(word(4), 36u + 150 * 441 * 4);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(word(16), 16u);
    EXPECT_EQ(half(20), 1);
    EXPECT_EQ(half(22), 2);
    EXPECT_EQ(word(24), 44100u);
    EXPECT_EQ(word(28), 44100u * 4);
    EXPECT_EQ(half(32), 4);
    EXPECT_EQ(half(34), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(word(40), 150u * 441 * 4);
}

TEST(AudioOutput, FailingOutputRefusesTheDevice) {
    audio::SetOutputFailureForTests(true);
    audio::SoundDevice* device = nullptr;
    EXPECT_EQ(audio::CreateDevice(&device), audio::kNoDriver);
    EXPECT_EQ(device, nullptr);
    // The switch is process-wide. The checks above don't abort the test, so this line is reached
    // even when they fail and later tests get a working output.
    audio::SetOutputFailureForTests(false);
}

}  // namespace
