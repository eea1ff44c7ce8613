/*
 * Plays events from one in-memory bank and checks the instances, volumes, pitches and positions
 * that come of them. Each test starts the engine with that bank and two known objects, sends
 * events by index, and then looks at the instance behind the returned handle, the parameters
 * recorded for its voice or the error log. Time moves in two ways: most tests step frames in
 * milliseconds, which also runs the updates, while the volume fades are read after pushing the
 * tick counter by hand. Object state is shared with the fixture, so a test sets it before the send
 * or frame that should see it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "Extern/Ruxa/engine/common/src/sndmaths.h"
#include "Extern/Ruxa/engine/common/src/sndreal.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "SoundEvents/SoundEventsSupport.h"

using evtest::Events;
using evtest::FakeObject;
using evtest::Objects;
using qartools::SoundBank;

namespace {

// The instance limit test sends on kObject + 0 to kObject + 64, which ends at 0x10140, so the gap
// up to kOther keeps those ids apart from it.
constexpr int32_t kObject = 0x10100;
constexpr int32_t kOther = 0x10200;

// Resources: a looping tone, a quarter-second one-shot tone, ten seconds of
// silence.
enum : uint32_t { kLoop = 0, kShot = 1, kSilence = 2 };
// Events by index; editor id = 0x100 + index.
enum : uint32_t {
    // The order is part of the tests: an index becomes an editor id, and two expected log texts
    // spell ids out, 0x100 for ePlayLoop and 0x10e for eBadKind at index 14. Put new events just
    // before eCount, or those texts no longer match.
    ePlayLoop,
    ePlayShot,
    ePlayShotFixed,  // not interruptible
    eStopLoop,
    eStopAll,
    eStopNGoNow,
    eStopNGoWait,
    eSwitch,
    eTypeVolume,
    eObjectVolume,
    eChannel,
    eExtraPitch,
    ePlayLoopUnwatched,  // without the update flag
    ePlaySilence,
    eBadKind,
    eSwitchNoDefault,
    eSwitchDynamic,
    eReverb,
    ePitchNarrow,    // a random pitch range of 0.25
    ePitchHighest,   // the largest range a word holds
    ePitchLowest,    // the smallest (negative) one
    ePanPastTop,     // extra pan whose a x input + b passes the top of a word
    ePanPastBottom,  // and the bottom
    eCount
};
constexpr uint32_t Id(uint32_t event) { return 0x100 + event; }

// Durations, decibels and coefficients are in 16.16 fixed point, so 0x10000 is 1.0, 0x8000 is a
// half and 0x4000 a quarter. Events refer to each other by index in some arguments and by editor
// id in others, as the switch cases do with Id().
SoundBank TestBank() {
    SoundBank b;
    std::vector<uint8_t> loop = qartools::ToneBytes(evtest::kRate / 2, 1, 440, evtest::kRate, 8000);
    std::vector<uint8_t> shot = qartools::ToneBytes(evtest::kRate / 4, 1, 660, evtest::kRate, 8000);
    qartools::StoredSampleSpec l;
    l.id = kLoop;
    l.loop = true;
    l.loop_bytes = static_cast<uint32_t>(loop.size());
    b.resources.push_back(qartools::StoredSample(l));
    qartools::StoredSampleSpec s;
    s.id = kShot;
    // Both tones share one sub-block, the loop first, so the shot starts where the loop's bytes
    // end. This offset and the order in which the block is joined below must change together.
    s.offset = static_cast<uint32_t>(loop.size());
    s.attack_bytes = static_cast<uint32_t>(shot.size());
    b.resources.push_back(qartools::StoredSample(s));
    b.resources.push_back(qartools::StoredSilence(kSilence, 10 * 0x10000));
    std::vector<uint8_t> block = loop;
    block.insert(block.end(), shot.begin(), shot.end());
    b.sub_blocks.push_back({0, block});

    auto play = [](uint32_t event, uint32_t resource, bool interruptible, bool update) {
        qartools::PlayEventSpec e;
        e.editor_id = Id(event);
        e.resource = resource;
        e.interruptible = interruptible;
        e.update = update;
        return qartools::PlayEvent(e);
    };
    // The list takes its full size first, so each event can be stored at its enumerator's index
    // whatever the order of the lines below.
    b.events.resize(eCount);
    b.events[ePlayLoop] = play(ePlayLoop, kLoop, true, true);
    b.events[ePlayShot] = play(ePlayShot, kShot, true, true);
    b.events[ePlayShotFixed] = play(ePlayShotFixed, kShot, false, true);
    b.events[eStopLoop] = qartools::StopEvent(Id(eStopLoop), ePlayLoop, 0, 0);
    b.events[eStopAll] = qartools::StopAllEvent(Id(eStopAll), 0, 0);
    // A fade of 0 here and 0x8000, half a second, in the next event are what separate the two
    // stop-and-go tests: one starts its go event within the send, the other has to wait for the
    // loop to fade out.
    b.events[eStopNGoNow] = qartools::StopNGoEvent(Id(eStopNGoNow), ePlayLoop, ePlayShot, 0, false, false);
    b.events[eStopNGoWait] =
        qartools::StopNGoEvent(Id(eStopNGoWait), ePlayLoop, ePlayShot, 0x8000, false, false);
    // Value 5 of switch index 1 plays the loop; anything else the shot.
    b.events[eSwitch] = qartools::SwitchEvent(b, Id(eSwitch), 1, ePlayShot, false, {{Id(ePlayLoop), 5}});
    // The flag chooses whose volume changes: true sets the type's, false the object's. The values
    // are decibels, here -20.
    b.events[eTypeVolume] = qartools::VolumeEvent(Id(eTypeVolume), true, -20 * 0x10000, 0, -1);
    b.events[eObjectVolume] = qartools::VolumeEvent(Id(eObjectVolume), false, -10 * 0x10000, 0, -1);
    b.events[eChannel] = qartools::VolumeEvent(Id(eChannel), false, 0x8000, 0, 3);
    // The coefficients are a = 1.0 and b = 0, so the pitch equals the object's input and a test
    // can read it back directly.
    b.events[eExtraPitch] = qartools::ExtraEvent(Id(eExtraPitch), 5, kLoop, 0x10000, 0);
    b.events[ePlayLoopUnwatched] = play(ePlayLoopUnwatched, kLoop, true, false);
    b.events[ePlaySilence] = play(ePlaySilence, kSilence, true, true);
    // This kind is one the loader refuses, which leaves an index whose event can't be played. The
    // other events of the bank still load.
    b.events[eBadKind] = qartools::SoundEvent(Id(eBadKind), 12, {});
    b.events[eSwitchNoDefault] =
        qartools::SwitchEvent(b, Id(eSwitchNoDefault), 1, 0xFFFFFFFFu, false, {{Id(ePlayLoop), 5}});
    b.events[eSwitchDynamic] =
        qartools::SwitchEvent(b, Id(eSwitchDynamic), 1, ePlayShot, true, {{Id(ePlayLoop), 5}});
    b.events[eReverb] = qartools::SoundEvent(Id(eReverb), 8, {{8, 7}});
    auto pitched = [](uint32_t event, int32_t range) {
        qartools::PlayEventSpec e;
        e.editor_id = Id(event);
        e.resource = kSilence;
        e.random_pitch = range;
        return qartools::PlayEvent(e);
    };
    // A range of 0x4000 allows pitches from 0.75 to 1.25. The next two ranges can't be doubled
    // within 32 bits, and INT32_MIN can't even be negated there.
    b.events[ePitchNarrow] = pitched(ePitchNarrow, 0x4000);
    b.events[ePitchHighest] = pitched(ePitchHighest, INT32_MAX);
    b.events[ePitchLowest] = pitched(ePitchLowest, INT32_MIN);
    // With an input of 1.0 the sum is 0x7FFFFFFF + 0x10000, which would wrap to the negative
    // 0x8000FFFF. In the next event -0x7FFFFFFF - 0x20000 would wrap to the positive 0x7FFE0001,
    // so a lost clamp flips the sign in both.
    b.events[ePanPastTop] = qartools::ExtraEvent(Id(ePanPastTop), 7, kLoop, INT32_MAX, 0x10000);
    b.events[ePanPastBottom] = qartools::ExtraEvent(Id(ePanPastBottom), 7, kLoop, -INT32_MAX, -0x20000);
    return b;
}

// The event played at the end of an instance's chain.
uint32_t PlayedEvent(SND_tdhInstance h) {
    SND_tdst_Instance* i = SND_fn_pFindInstance(h);
    // Follows switch and stop-and-go instances down to the voice, at most 8 levels, so a chain
    // that loops back can't hang the test. A link without a child, such as a stop-and-go still
    // waiting, ends the walk with null and gives 0, as does a handle that names nothing.
    for (int d = 0; i && i->ulKind != SND_C_INST_VOICE && d < 8; ++d)
        i = i->ulKind == SND_C_INST_SWITCH ? i->stSwitch.pChild : i->stStopNGo.pChild;
    return i ? SND_fn_ulEventWord(i->pEvent, 0) : 0;
}

// Builds the bank and resets both objects for each test, so switch values, inputs or roll-offs set
// by one test don't leak into the next.
class SoundEvents : public Events {
protected:
    void SetUp() override {
        Start(TestBank());
        Objects()[kObject] = FakeObject{};
        Objects()[kOther] = FakeObject{};
    }
    // Returns the handle as the engine gives it: -1 for an event that isn't loaded, 0 when no
    // instance is free, and otherwise a number, even for events that leave nothing playing.
    SND_tdhInstance Send(uint32_t event, int32_t object = kObject) {
        return SND_fn_hSendEvent(object, type_, Ev(event), 0.0f);
    }
};

TEST_F(SoundEvents, EachKindAnswersWithItsHandle) {
    struct Case {
        uint32_t event;
        bool plays;     // an instance stays listed
        uint32_t sound;  // the event it sounds, 0 none
    };
    const Case cases[] = {
        {ePlayLoop, true, Id(ePlayLoop)},   {eStopLoop, false, 0},      {eStopAll, false, 0},
        {eStopNGoNow, true, Id(ePlayShot)}, {eSwitch, true, Id(ePlayShot)}, {eTypeVolume, false, 0},
        {eObjectVolume, false, 0},          {eChannel, false, 0},        {eReverb, false, 0},
        {eExtraPitch, true, Id(eExtraPitch)},
    };
    // Each case starts with nothing playing, as the instances are stopped at the end of the loop.
    // The stop-and-go therefore finds no loop to stop and goes straight to the shot, and the
    // switch falls to its default because the object's value isn't 5.
    for (const Case& c : cases) {
        SND_tdhInstance h = Send(c.event, kOther);
        EXPECT_NE(h, 0) << c.event;
        EXPECT_NE(h, -1) << c.event;
        EXPECT_EQ(SND_fn_bIsInstancePlaying(h), c.plays) << c.event;
        EXPECT_EQ(PlayedEvent(h), c.sound) << c.event;
        SND_fn_vStopAllInstancesNow();
    }
    // The last event sent on the type is remembered, whatever it did.
    EXPECT_EQ(SND_fn_lGetObjectTypeLastEvent(type_), Ev(eExtraPitch));
    // A kind the loader refused is not loaded: -1 and the report.
    EXPECT_EQ(Send(eBadKind), -1);
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING, "Sound3D cannot play event 0x10e; event is not loaded."));
}

TEST_F(SoundEvents, StopEventStopsTheTargetOnItsObjectOnly) {
    SND_tdhInstance mine = Send(ePlayLoop), other = Send(ePlayLoop, kOther), shot = Send(ePlaySilence);
    // The stop event gets a handle of its own, but no instance stays behind it. It ends one event
    // on kObject, while the stop-all sent later ends what else plays there; neither touches
    // kOther.
    SND_tdhInstance stop = Send(eStopLoop);
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(stop));
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(mine));
    EXPECT_TRUE(SND_fn_bIsInstancePlaying(other));
    EXPECT_TRUE(SND_fn_bIsInstancePlaying(shot));  // another event on the object
    Send(eStopAll);
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(shot));
    EXPECT_TRUE(SND_fn_bIsInstancePlaying(other));
}

TEST_F(SoundEvents, AFadeOutIsShortenedButNeverLengthened) {
    SND_tdhInstance a = Send(ePlaySilence), b = Send(ePlaySilence, kOther);
    // The fades have to differ in length so that after the same 0.8 s one has less than the new
    // 0.5 s left and the other has more.
    SND_fn_vStopSoundInstance(a, 1.0f, 0);
    SND_fn_vStopSoundInstance(b, 2.0f, 0);
    Frame(800);
    // a: 0.2 s left, a stop of 0.5 s keeps it; b: 1.2 s left, shortened to 0.5 s from now.
    SND_fn_vStopSoundInstance(a, 0.5f, 0);
    SND_fn_vStopSoundInstance(b, 0.5f, 0);
    EXPECT_EQ(Instance(a)->stStopFade.rDuration, SND_C_ONE);
    // The duration still counts from the start of the first stop: 0.8 s gone plus 0.5 s to go
    // makes 1.3 s. The tolerance of 2 is for fixed-point rounding.
    EXPECT_NEAR(Instance(b)->stStopFade.rDuration, SndRealFrom(1.3), 2);
    // This brings both to 1.1 s after their first stop, past the 1.0 s of a and 0.2 s short of the
    // 1.3 s of b.
    Frame(300);
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(a));
    ASSERT_TRUE(SND_fn_bIsInstancePlaying(b));
    // With 0.2 s of its 1.3 s left, the voice is given the curve's level for that share.
    const SND_tdst_SoundParams* p = LastSeen(Id(ePlaySilence));
    ASSERT_NE(p, nullptr);
    SndReal ratio = SND_fn_rDivRealRealSnd(SndRealFrom(0.2), SndRealFrom(1.3));
    EXPECT_NEAR(p->rVolume, SND_fn_rGetCurveDb(ratio, 0), 0x400);
    // The share left is 0.2 / 1.3, about 0.15. Had the fade restarted with a length of 0.5 s, it
    // would be 0.2 / 0.5 = 0.4 and the voice would be louder.
    EXPECT_LT(p->rVolume, SND_fn_rGetCurveDb(SndRealFrom(0.4), 0));  // not the share of a 0.5 s fade
    Frame(300);
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(b));
}

TEST_F(SoundEvents, ANonInterruptibleSoundRunsOutAndIgnoresPauses) {
    SND_tdhInstance h = Send(ePlayShotFixed);
    Send(eStopAll);
    ASSERT_TRUE(SND_fn_bIsInstancePlaying(h));
    // The stop leaves the instance listed but no longer alive: it runs out, and the pause below
    // doesn't count for it. The shot lasts 0.25 s, so it still sounds after 100 ms and has ended
    // after 500 ms.
    EXPECT_EQ(Instance(h)->ulRunOut, 1u);
    EXPECT_EQ(Instance(h)->ulAlive, 0u);
    SND_fn_vPauseAllInstances();
    EXPECT_EQ(Instance(h)->ulPauseCount, 0u);
    Frame(100);
    EXPECT_TRUE(SND_fn_bIsInstancePlaying(h));  // still sounding
    Frame(400);
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(h));  // ended on its own
}

TEST_F(SoundEvents, StopNGoWithoutFadeStartsItsGoEventInTheSameSend) {
    SND_tdhInstance loop = Send(ePlayLoop);
    SND_tdhInstance h = Send(eStopNGoNow);
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(loop));
    ASSERT_TRUE(SND_fn_bIsInstancePlaying(h));
    EXPECT_EQ(PlayedEvent(h), Id(ePlayShot));
}

TEST_F(SoundEvents, StopNGoWaitsForAStoppedSoundToEnd) {
    SND_tdhInstance loop = Send(ePlayLoop);
    SND_tdhInstance h = Send(eStopNGoWait);
    ASSERT_TRUE(SND_fn_bIsInstancePlaying(h));
    // The waiting instance keeps a list of the sounds it stopped, here just the loop. It counts as
    // playing although it has no child yet, so its handle stays valid through the half-second
    // fade.
    EXPECT_EQ(Instance(h)->stStopNGo.ulCount, 1u);
    EXPECT_EQ(Instance(h)->stStopNGo.pHead->hInstance, loop);
    EXPECT_EQ(SND_fn_rGetInstancePosition(h), 0.0f);  // nothing of it sounds yet
    Frame(300);
    EXPECT_TRUE(SND_fn_bIsInstancePlaying(loop));  // fading
    EXPECT_EQ(PlayedEvent(h), 0u);
    // At 600 ms the fade of 0.5 s is over. The loop has ended, the list is empty and the same
    // handle now leads to the shot.
    Frame(300);
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(loop));
    EXPECT_EQ(PlayedEvent(h), Id(ePlayShot));
    EXPECT_EQ(Instance(h)->stStopNGo.pHead, nullptr);
}

TEST_F(SoundEvents, SwitchesChooseByTheObjectsValue) {
    struct Case {
        uint32_t event;
        int32_t value;
        uint32_t sound;
    };
    const Case cases[] = {
        {eSwitch, 5, Id(ePlayLoop)},
        {eSwitch, 7, Id(ePlayShot)},
        {eSwitchNoDefault, 5, Id(ePlayLoop)},
        {eSwitchNoDefault, 7, 0},  // nothing chosen: a handle that names nothing
    };
    for (const Case& c : cases) {
        // The value has to be in place before the send, as that is when the choice is made. Slot 1
        // is the switch index the bank's switch events were built with.
        Objects()[kObject].switch_values[1] = c.value;
        SND_tdhInstance h = Send(c.event);
        EXPECT_NE(h, 0);
        EXPECT_EQ(PlayedEvent(h), c.sound) << c.event << " " << c.value;
        EXPECT_EQ(SND_fn_bIsInstancePlaying(h), c.sound != 0);
        SND_fn_vStopAllInstancesNow();
    }
    // A dynamic switch follows the value at each update.
    Objects()[kObject].switch_values[1] = 5;
    SND_tdhInstance h = Send(eSwitchDynamic);
    EXPECT_EQ(PlayedEvent(h), Id(ePlayLoop));
    Objects()[kObject].switch_values[1] = 1;
    // One frame is enough for the dynamic switch to replace its child. The handle stays the same,
    // and the instance remembers the value it last chose by.
    Frame(10);
    EXPECT_EQ(PlayedEvent(h), Id(ePlayShot));
    EXPECT_EQ(Instance(h)->stSwitch.lValue, 1);
    // A non-dynamic one keeps its choice.
    Objects()[kObject].switch_values[1] = 5;
    SND_tdhInstance fixed = Send(eSwitch);
    Objects()[kObject].switch_values[1] = 1;
    Frame(10);
    EXPECT_EQ(PlayedEvent(fixed), Id(ePlayLoop));
}

TEST_F(SoundEvents, VolumeEventsChangeTheTypeOrTheObject) {
    Send(eTypeVolume);
    EXPECT_EQ(SND_fn_rGetTypeVolume(type_), -20.0f);
    Send(eObjectVolume);
    EXPECT_EQ(SND_fn_rGetObjectVolume(kObject, type_), -10.0f);
    EXPECT_EQ(SND_fn_rGetObjectVolume(kOther, type_), 0.0f);
    // Both reach the voices of the object, with the line's value.
    SND_fn_vSetVolumeLine(line_, -3.0f);
    Send(ePlaySilence);
    const SND_tdst_SoundParams* p = evtest::Events::LastSeen(Id(ePlaySilence));
    ASSERT_NE(p, nullptr);
    // Volumes add up in decibels: -20 from the type, -10 from the object and -3 from the line make
    // -33.
    EXPECT_EQ(p->rVolume, -33 * SND_C_ONE);
    // A stop of the type brings its volume back to 0 dB.
    SND_fn_vStopObjectTypeNow(type_);
    EXPECT_EQ(SND_fn_rGetTypeVolume(type_), 0.0f);
}

TEST_F(SoundEvents, HandlesSkipZeroAndMinusOne) {
    // After -2 the counter would come to -1 and then 0, both of which Send's callers read as
    // failures, so the next handle is 1.
    snd::SetNextInstanceHandle(-2);
    EXPECT_EQ(Send(ePlaySilence), -2);
    EXPECT_EQ(Send(ePlaySilence), 1);
    EXPECT_EQ(Send(eStopLoop), 2);  // a handle naming nothing takes its number too
}

TEST_F(SoundEvents, TheSixtyFifthInstanceIsRefused) {
    // Handles for i from 0 to 64 are all given out, which makes 65 instances. The next send
    // returns 0, adds nothing to the count and reports code 21. Ten seconds of silence keep every
    // instance listed meanwhile.
    for (int i = 0; i < 65; ++i) ASSERT_GT(Send(ePlaySilence, kObject + i), 0) << i;
    EXPECT_EQ(snd::InstanceCount(), 65u);
    EXPECT_EQ(Send(ePlaySilence), 0);
    EXPECT_EQ(snd::InstanceCount(), 65u);
    EXPECT_TRUE(log_.Has(21, ""));
    // Events without an instance still pass.
    EXPECT_GT(Send(eStopLoop), 0);
}

// A play event's pitch is 1.0 plus a random value within its range either
// way. The range comes from the data: one whose double leaves 32 bits is
// taken as the widest that does not, so the pitches still spread to both
// sides of 1.0 and none wraps around.
TEST_F(SoundEvents, ARandomPitchStaysWithinItsRangeUpToTheLimitsOfAWord) {
    const struct {
        uint32_t event;
        int64_t range;  // as taken
    } cases[] = {{ePitchNarrow, 0x4000}, {ePitchHighest, 0x3FFFFFFF}, {ePitchLowest, 0x3FFFFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // A fixed seed makes the forty draws the same in each run, so the check of their spread
        // below can't fail by chance on one run and pass on another.
        MATH_srand(1);
        int64_t low = INT64_MAX, high = INT64_MIN;
        for (int n = 0; n < 40; ++n) {
            SND_tdst_Instance* i = SND_fn_pFindInstance(Send(c.event));
            ASSERT_NE(i, nullptr);
            ASSERT_EQ(i->ulKind, SND_C_INST_VOICE);
            const int64_t pitch = i->stVoice.rPitch;
            EXPECT_GE(pitch, SND_C_ONE - c.range);
            EXPECT_LE(pitch, SND_C_ONE + c.range);
            low = std::min(low, pitch);
            high = std::max(high, pitch);
        }
        // Bounds alone would also pass if each pitch were 1.0, so the draws must reach past half
        // the range on both sides. For 0x4000 that means one below 0xE000 and one above 0x12000.
        EXPECT_LT(low, SND_C_ONE - c.range / 2);
        EXPECT_GT(high, SND_C_ONE + c.range / 2);
        // The forty silences would otherwise stay listed, and the second case would run into the
        // limit of 65 instances.
        SND_fn_vStopAllInstancesNow();
        SynchroSound();
    }
}

TEST_F(SoundEvents, VersionAndQueries) {
    int32_t major = -1, minor = -1, patch = -1;
    SND_fn_vGetVersion(&major, &minor, &patch);
    EXPECT_EQ(major, 10);
    EXPECT_EQ(minor, 4);
    EXPECT_EQ(patch, 2);
    // The two failures differ: handle -1 gives -1, while a number that names no instance gives -2.
    // A waiting stop-and-go gives 0 instead, as its own test shows.
    EXPECT_EQ(SND_fn_rGetInstancePosition(-1), -1.0f);
    EXPECT_EQ(SND_fn_rGetInstancePosition(12345), -2.0f);
    EXPECT_EQ(SND_fn_rGetEventLength(Ev(eStopLoop)), -1.0f);
    EXPECT_NEAR(SND_fn_rGetEventLength(Ev(ePlayShot)), 0.25f, 0.001f);
    EXPECT_EQ(SND_fn_lGetEventEditorId(Ev(eSwitch)), static_cast<int32_t>(Id(eSwitch)));
    EXPECT_EQ(SND_fn_lGetEventEditorId(nullptr), -1);
    SND_tdst_EventInfo info{};
    info.ulRequest = 1 | 2 | 4;
    SND_fn_vGetEventInfo(Ev(ePlayLoop), &info);
    EXPECT_EQ(info.ulKind, 2u);
    EXPECT_EQ(info.ulLoopKind, 2u);
    EXPECT_EQ(info.ulMode, 1u);
    // The same struct goes in again, so this call and the next rely on the request bits set before
    // the first one.
    SND_fn_vGetEventInfo(Ev(eStopNGoNow), &info);
    EXPECT_EQ(info.ulKind, 5u);
    EXPECT_EQ(info.ulLoopKind, 1u);  // its go event plays once
    SND_fn_vGetEventInfo(Ev(eSwitch), &info);
    EXPECT_EQ(info.ulLoopKind, 2u);  // one of its choices loops
}

// ------------------------------------------------------------ pausing

TEST_F(SoundEvents, PausesNestAndTheLastResumeLetsTheVoiceSoundAgain) {
    SND_tdhInstance h = Send(ePlaySilence);
    SND_fn_vPauseAllInstances();
    SND_fn_vPauseAllInstances();
    SND_fn_vResumeAllInstances();
    // Clearing the record first makes the null check below cover just the frame that runs while
    // one of the two pauses still holds.
    evtest::SeenParams().clear();
    Frame(10);
    EXPECT_EQ(Instance(h)->ulPauseCount, 1u);
    EXPECT_EQ(evtest::Events::LastSeen(Id(ePlaySilence)), nullptr);  // held: no update reaches the voice
    SND_fn_vResumeAllInstances();
    // The last resume doesn't reach the voice by itself. It leaves a mark that the next frame's
    // update clears, and parameters flow again from then on.
    EXPECT_EQ(Instance(h)->ulResumePending, 1u);
    Frame(10);
    EXPECT_EQ(Instance(h)->ulResumePending, 0u);
    EXPECT_NE(evtest::Events::LastSeen(Id(ePlaySilence)), nullptr);
}

TEST_F(SoundEvents, AResumeWithFadeRisesAlongItsCurve) {
    constexpr uint32_t kCurve = 3;
    SND_tdhInstance h = Send(ePlaySilence);
    SND_fn_vPauseAllInstances();
    Frame(10);
    SND_fn_vResumeAllInstancesWithFade(1.0f, kCurve);
    struct Step {
        uint32_t ms;
        SndReal ratio;  // where on the curve, -1 for no fade
    };
    // The waits add up to 0, 0.5, 0.75 and 1.05 s of a fade of 1 s. The last step lies past the
    // end, where the volume is back at 0 dB and the fade's state and timer are released.
    const Step steps[] = {{0, 0}, {500, SND_C_ONE / 2}, {250, SND_C_ONE * 3 / 4}, {300, -1}};
    for (const Step& s : steps) {
        Frame(s.ms);
        const SND_tdst_SoundParams* p = evtest::Events::LastSeen(Id(ePlaySilence));
        ASSERT_NE(p, nullptr);
        SndReal expected = s.ratio < 0 ? 0 : SND_fn_rGetCurveDb(s.ratio, kCurve);
        EXPECT_NEAR(p->rVolume, expected, 0x400) << s.ms;
    }
    EXPECT_EQ(Instance(h)->ulPauseFadeState, 0u);
    EXPECT_EQ(Instance(h)->stPauseFade.hTimer, SND_C_NO_TIMER);
}

TEST_F(SoundEvents, AnInstanceWithoutTheUpdateFlagIsNotResumed) {
    SND_tdhInstance h = Send(ePlayLoopUnwatched);
    SND_fn_vPauseAllInstances();
    SND_fn_vResumeAllInstances();
    Frame(50);
    ASSERT_TRUE(SND_fn_bIsInstancePlaying(h));
    // The pending mark is cleared by an update, and this instance gets none, so it stays set
    // however many frames pass.
    EXPECT_EQ(Instance(h)->ulResumePending, 1u);
    // Only its start was seen: no update reached it.
    size_t updates = 0;
    for (const auto& s : evtest::SeenParams()) updates += s.editor_id == Id(ePlayLoopUnwatched);
    EXPECT_EQ(updates, 1u);
}

TEST_F(SoundEvents, AVanishedObjectsSoundIsOnlyWatchedForItsEnd) {
    SND_tdhInstance h = Send(ePlayShot);
    Objects()[kObject].exists = 0;
    evtest::SeenParams().clear();
    Frame(10);
    ASSERT_TRUE(SND_fn_bIsInstancePlaying(h));
    // With its object gone, the instance gets no new parameters but stays listed until the shot's
    // quarter second is over, so its handle still answers for the sound that plays on.
    EXPECT_EQ(Instance(h)->ulAlive, 0u);
    EXPECT_EQ(evtest::Events::LastSeen(Id(ePlayShot)), nullptr);
    Frame(400);
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(h));
}

TEST_F(SoundEvents, ANestedSynchroSoundIsReported) {
    Send(ePlaySilence);
    evtest::ExistsHook() = [] {
        // The hook removes itself before it calls in again. Left in place, it would be run by the
        // nested pass too and recurse without end.
        evtest::ExistsHook() = nullptr;
        SynchroSound();
    };
    Frame(10);
    EXPECT_TRUE(log_.Has(3, "in SynchroSound"));
    Frame(10);
    EXPECT_EQ(log_.Count("in SynchroSound"), 1u);  // an outer pass alone reports nothing
}

// ------------------------------------------------------------ types and volumes

TEST_F(SoundEvents, ATypeVolumeFadesOnItsCurve) {
    constexpr uint32_t kCurve = 2;
    SND_fn_vSetTypeVolume(type_, -20.0f);
    SND_fn_vSetTypeVolumeWithFade(type_, 0, 2 * SND_C_ONE, kCurve);
    EXPECT_EQ(SND_fn_rGetTypeVolume(type_), 0.0f);  // the target
    EXPECT_NEAR(SND_fn_lGetTypeVolumeNow(type_, true), -20 * SND_C_ONE, 0x100);  // the start, at once
    // 65536 ticks make one second, so this is the middle of the two-second fade. No frame runs
    // here: the volume is worked out from the tick counter when it is read.
    evtest::Ticks() += 65536;
    EXPECT_EQ(SND_fn_lGetTypeVolumeNow(type_, true),
              SND_fn_rBlendDbOnCurve(SND_C_ONE / 2, kCurve, -20 * SND_C_ONE, 0));
    evtest::Ticks() += 65536;
    EXPECT_EQ(SND_fn_lGetTypeVolumeNow(type_, true), 0);
    EXPECT_EQ(SND_fn_pGetObjectType(type_)->hTimer, SND_C_NO_TIMER);
}

TEST_F(SoundEvents, AnObjectVolumeOfZeroDecibelsRemovesItsEntry) {
    SND_fn_vSetObjectVolume(kObject, type_, -6.0f);
    // An entry exists just for an object whose volume differs from 0 dB, so setting 0 takes it
    // away and the getter falls back to 0.
    EXPECT_EQ(SND_fn_pGetObjectType(type_)->ulCount, 1u);
    SND_fn_vSetObjectVolume(kObject, type_, 0.0f);
    EXPECT_EQ(SND_fn_pGetObjectType(type_)->ulCount, 0u);
    EXPECT_EQ(SND_fn_rGetObjectVolume(kObject, type_), 0.0f);
    // A fade back to 0 dB removes it at its end.
    SND_fn_vSetObjectVolume(kObject, type_, -6.0f);
    ChangeVolumeForObjectWithFade(type_, kObject, 0, SND_C_ONE, 0);
    // The target is already 0 dB, but the entry must outlive the call because it carries the
    // running fade. Reading the volume after the fade's end is what drops it.
    EXPECT_EQ(SND_fn_pGetObjectType(type_)->ulCount, 1u);
    evtest::Ticks() += 2 * 65536;
    EXPECT_EQ(SND_fn_lGetObjectVolumeNow(kObject, type_, true), 0);
    EXPECT_EQ(SND_fn_pGetObjectType(type_)->ulCount, 0u);
    // An object's removal drops its entry too.
    SND_fn_vSetObjectVolume(kOther, type_, -6.0f);
    SND_fn_vObjectRemoved(kOther, type_);
    EXPECT_EQ(SND_fn_pGetObjectType(type_)->ulCount, 0u);
}

TEST_F(SoundEvents, RollOffCallbacksAreCheckedInPhase) {
    SND_tdst_RollOff defaults;
    SND_fn_vGetDefaultRollOff(&defaults);
    struct Case {
        float in[4];
        SND_tdst_RollOff out;
        const char* report;
    };
    // The four inputs are saturation, clamp, transition and inaudible distance, and -1 disables
    // one. Transition and inaudible distance stand or fall together: one without the other, or an
    // inaudible distance of 10 against a transition of 20, disables both. Saturation can't be
    // disabled, so its -1 becomes 0. The other distances keep the values given.
    const Case cases[] = {
        {{2, 3, 10, 20}, {2 * SND_C_ONE, 3 * SND_C_ONE, 10 * SND_C_ONE, 20 * SND_C_ONE}, nullptr},
        {{2, -1, -1, -1}, {2 * SND_C_ONE, -1, -1, -1}, nullptr},
        {{2, 3, 10, -1},
         {2 * SND_C_ONE, 3 * SND_C_ONE, -1, -1},
         "Invalid RollOff parameter received: Transition and inaudible distances are not in phase."},
        {{2, 3, 20, 10},
         {2 * SND_C_ONE, 3 * SND_C_ONE, -1, -1},
         "Invalid RollOff parameter received: Inaudible distance must be greater than transition distance."},
        {{-1, 3, -1, -1},
         {0, 3 * SND_C_ONE, -1, -1},
         "Invalid RollOff parameter received: fDistSatur cannot be disabled."},
    };
    for (const Case& c : cases) {
        // The log is emptied for each case, so a valid one after a faulty one can still be checked
        // for silence.
        log_.entries.clear();
        FakeObject& o = Objects()[kObject];
        o.roll_off = true;
        for (int k = 0; k < 4; ++k) o.roll[k] = c.in[k];
        SND_tdst_SoundParams p{};
        SND_fn_vComputeBaseParams(&p, kObject, -1, type_);
        EXPECT_EQ(p.ulFlags & SND_C_PARAM_ROLL_OFF, SND_C_PARAM_ROLL_OFF);
        EXPECT_EQ(p.stRollOff.rDistSatur, c.out.rDistSatur);
        EXPECT_EQ(p.stRollOff.rClamp, c.out.rClamp);
        EXPECT_EQ(p.stRollOff.rTransitLinear, c.out.rTransitLinear);
        EXPECT_EQ(p.stRollOff.rDistInaudible, c.out.rDistInaudible);
        if (c.report) EXPECT_TRUE(log_.Has(SND_ERR_WARNING, c.report)) << c.report;
        else EXPECT_TRUE(log_.entries.empty());
    }
    // Without an answer the defaults hold.
    Objects()[kObject].roll_off = false;
    SND_tdst_SoundParams p{};
    SND_fn_vComputeBaseParams(&p, kObject, -1, type_);
    EXPECT_EQ(p.ulFlags & SND_C_PARAM_ROLL_OFF, 0u);
    EXPECT_EQ(p.stRollOff.rDistSatur, defaults.rDistSatur);
}

TEST_F(SoundEvents, AnExtraPitchEventFollowsItsInput) {
    Objects()[kObject].pitch_input = 0.5f;
    Send(eExtraPitch);
    const SND_tdst_SoundParams* p = evtest::Events::LastSeen(Id(eExtraPitch));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rPitch, SND_C_ONE / 2);
    Objects()[kObject].pitch_input = 0.0f;
    Frame(10);
    p = evtest::Events::LastSeen(Id(eExtraPitch));
    // An input of 0 gives a pitch of 0, which isn't used: the voice falls back to 1.0 and a
    // warning is logged.
    EXPECT_EQ(p->rPitch, SND_C_ONE);
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING,
                         "The resulting pitch of the Extra_Pitch event callback was below 0. Verify Coefficient A "
                         "and B of the Extra Pitch (or Extra All) event"));
}

TEST_F(SoundEvents, ExtraCoefficientsPastAWordHoldAtItsEnd) {
    // The pan input is 1.0, so a x input + b overflows: held, the pan is full
    // right above and full left below; wrapped, the two would swap.
    const struct {
        int event;
        uint32_t pan;
    } cases[] = {{ePanPastTop, 128}, {ePanPastBottom, 0}};
    for (const auto& c : cases) {
        Send(c.event);
        const SND_tdst_SoundParams* p = evtest::Events::LastSeen(Id(c.event));
        ASSERT_NE(p, nullptr) << c.event;
        EXPECT_EQ(p->ulPan, c.pan) << c.event;
    }
}

TEST_F(SoundEvents, ASubKeyPositionFollowsItsObject) {
    FakeObject& o = Objects()[kObject];
    o.local[0] = 2.0f;  // two metres along the object's first row
    SND_tdhInstance h = SND_fn_hSendEventAt(2, kObject, type_, Ev(ePlaySilence), 0.0f);
    ASSERT_TRUE(SND_fn_bIsInstancePlaying(h));
    const SND_tdst_SoundParams* p = evtest::Events::LastSeen(Id(ePlaySilence));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->stPosition.x, 2 * SND_C_ONE);
    EXPECT_EQ(p->stPosition.y, 0);
    // The object turns a quarter about z and moves: the sound goes with it.
    o.rows[0][0] = 0, o.rows[0][1] = 1;
    o.rows[1][0] = -1, o.rows[1][1] = 0;
    // The local offset of 2 follows the first row, now (0, 1), to (0, 2). Adding the position (5,
    // 0) gives (5, 2), the values expected below.
    o.position[0] = 5;
    Frame(10);
    p = evtest::Events::LastSeen(Id(ePlaySilence));
    EXPECT_EQ(p->stPosition.x, 5 * SND_C_ONE);
    EXPECT_EQ(p->stPosition.y, 2 * SND_C_ONE);
}

}  // namespace

namespace {

TEST_F(SoundEvents, UnloadingABankStopsTheInstancesOfItsEvents) {
    SND_tdhInstance h = Send(ePlayLoop);
    // This makes an event of the set the type's last one, so the unload has two references to
    // clear: the playing instance and the remembered event.
    Send(eTypeVolume);
    ASSERT_TRUE(SND_fn_bIsInstancePlaying(h));
    ASSERT_TRUE(SND_fn_bUnloadBankSetSync("set"));
    EXPECT_FALSE(SND_fn_bIsInstancePlaying(h));
    EXPECT_EQ(snd::InstanceCount(), 0u);
    EXPECT_TRUE(log_.Has(SND_ERR_WARNING,
                         "WARNING: Event 0x100 needed to be stopped because it is beign unloaded. The gamedata "
                         "should be modified so that never happens again."));
    // The type forgot the unloaded event it last sent.
    EXPECT_EQ(SND_fn_lGetObjectTypeLastEvent(type_), nullptr);
}

}  // namespace
