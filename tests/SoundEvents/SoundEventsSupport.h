/*
 * Start writes a project, boots the engine and registers an object type whose callbacks are
 * captureless lambdas, so they answer from function-local statics instead of the fixture. A test
 * fills Objects() by object id, plays events found with Ev(), moves time on with Frame() and reads
 * what the voices were given through LastSeen(). Start has to run before Ev(), which reads the
 * bank it stores. The tables outlive a test, so TearDown empties them and takes the hooks out.
 */
#pragma once
// The sound event tests' fixture: the sound engine started through its 3D
// layer on the stepped audio clock and a hand-moved timer counter, a "BANK"
// project with one bank set, and an object type whose callbacks answer from a
// table of fake objects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sndobjtp.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Sound/SoundTestSupport.h"
#include "SoundBankWriter.h"
#include "SoundProjectWriter.h"
#include "fixtures/SoundStage.h"

namespace evtest {
namespace audio = plat::audio;
using qartools::SoundBank;

constexpr uint32_t kRate = 22050;

// The defaults equal what the callbacks answer for an id that is not in the table: at the origin,
// still, unrotated and existing.
struct FakeObject {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float rows[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float local[3] = {0, 0, 0};  // its sub-key position
    // An unknown id also answers 1, so a vanished object needs an entry with 0 here; erasing the
    // entry is not enough.
    int32_t exists = 1;
    int32_t switch_values[2] = {0, 0};
    float pitch_input = 1.0f;
    // Roll-off answered, when `roll_off` is set.
    bool roll_off = false;
    float roll[4] = {0, 0, 0, 0};
};

// Holds a copy of the parameter struct, so it can be read after the voice callback has returned.
struct Seen {
    uint32_t editor_id;
    SND_tdst_SoundParams params;
};

using soundstage::Ticks;
inline std::map<int32_t, FakeObject>& Objects() {
    static std::map<int32_t, FakeObject> objects;
    return objects;
}
inline std::vector<Seen>& SeenParams() {
    static std::vector<Seen> seen;
    return seen;
}
// Called by the exists callback for the object it names (re-entry tests).
inline void (*&ExistsHook())() {
    // Returned by reference, so a test installs a hook with ExistsHook() = fn.
    static void (*hook)() = nullptr;
    return hook;
}

// Unlike Objects()[o], this does not insert a default object for an unknown id.
inline FakeObject* Find(int32_t o) {
    auto it = Objects().find(o);
    return it == Objects().end() ? nullptr : &it->second;
}
inline void Copy(const float* from, float* out) {
    for (int k = 0; k < 3; ++k) out[k] = from[k];
}

class Events : public ::testing::Test {
protected:
    // Loads `bank` as the only bank of the bank set "set".
    void Start(const SoundBank& bank) {
        soundstage::WriteProject(folder_, {{"set", {"b"}}}, bank);
        soundstage::TakeClocks();
        SND_tdst_StartRecord start{nullptr, nullptr, "Sound/"};
        ASSERT_TRUE(SND_fn_bInitSound3D(&start));
        // Set after the engine has come up, so TearDown does not shut down an engine that failed
        // to start. A failed ASSERT leaves Start but not the calling test.
        started_ = true;
        // Polls for up to about two seconds until a timer event is pending, since everything after
        // relies on the timer.
        for (int i = 0; i < 2000 && audio::PendingTimerEvents() == 0; ++i) plat::SleepMs(1);
        SND_fn_vSetMasterDirectory("sound/");
        ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
        ASSERT_TRUE(SND_fn_bLoadBankSetSync("set"));
        bank_ = SND_fn_pFindOrCreateBank("b", false);
        ASSERT_NE(bank_, nullptr);
        SND_tdst_ObjectTypeCallbacks c{};
        c.pfn_vPosition = [](int32_t o, float* out) {
            if (FakeObject* f = Find(o)) Copy(f->position, out);
            else out[0] = out[1] = out[2] = 0;
        };
        c.pfn_vVelocity = [](int32_t o, float* out) {
            if (FakeObject* f = Find(o)) Copy(f->velocity, out);
            else out[0] = out[1] = out[2] = 0;
        };
        c.pfn_vExtraInputs = [](int32_t o, const SND_tdst_BinEvent*, float* pitch, float* pan, float* volume) {
            FakeObject* f = Find(o);
            if (pitch) *pitch = f ? f->pitch_input : 1.0f;
            if (pan) *pan = 1.0f;
            if (volume) *volume = 1.0f;
        };
        c.pfn_lSwitchValue = [](int32_t o, uint32_t i) {
            FakeObject* f = Find(o);
            return f && i < 2 ? f->switch_values[i] : 0;
        };
        // The temporary FakeObject lives until the end of the full expression, which covers the
        // Copy.
        c.pfn_vRow0 = [](int32_t o, float* out) { Copy(Find(o) ? Find(o)->rows[0] : FakeObject{}.rows[0], out); };
        c.pfn_vRow1 = [](int32_t o, float* out) { Copy(Find(o) ? Find(o)->rows[1] : FakeObject{}.rows[1], out); };
        c.pfn_vRow2 = [](int32_t o, float* out) { Copy(Find(o) ? Find(o)->rows[2] : FakeObject{}.rows[2], out); };
        line_ = SND_fn_pCreateVolumeLine();
        type_ = SND_fn_lRegisterObjectType(&c, line_);
        SND_tdst_SubKeyCallbacks s{};
        s.pfn_vPosition = [](int32_t o, int32_t, float* out) {
            if (FakeObject* f = Find(o)) Copy(f->local, out);
            else out[0] = out[1] = out[2] = 0;
        };
        s.pfn_bExists = [](int32_t o, int32_t) {
            // The hook runs before the lookup, so an object it changes or erases is already seen
            // so in this answer.
            if (ExistsHook()) ExistsHook()();
            FakeObject* f = Find(o);
            return f ? f->exists : 1;
        };
        s.ulAbsolute = 0;
        SND_fn_vSetObjectTypeCallbacks(type_, &s);
        SND_fn_vSetObjectTypeCallback(type_, [](int32_t o, float* out) {
            FakeObject* f = Find(o);
            if (!f || !f->roll_off) return 0;
            for (int k = 0; k < 4; ++k) out[k] = f->roll[k];
            return 1;
        });
        snd::g_pfnVoiceParams = [](const SND_tdst_Instance* i, const SND_tdst_SoundParams* p) {
            SeenParams().push_back({SND_fn_ulEventWord(i->pEvent, 0), *p});
        };
    }
    void TearDown() override {
        // Unhooked before the engine stops, so that shutting down records nothing more.
        snd::g_pfnVoiceParams = nullptr;
        ExistsHook() = nullptr;
        if (started_) SND_fn_vDesInitSound3D();
        soundstage::GiveClocksBack();
        Objects().clear();
        SeenParams().clear();
    }
    // Steps by the record size in bytes, without a range check: Ev(2) lies 2 *
    // SND_C_BIN_EVENT_SIZE past the first event.
    SND_tdst_BinEvent* Ev(uint32_t index) {
        return reinterpret_cast<SND_tdst_BinEvent*>(reinterpret_cast<uint8_t*>(bank_->pEvents) +
                                                    size_t{index} * SND_C_BIN_EVENT_SIZE);
    }
    // Moves the timers and the audio clock on by `ms`, then synchronises.
    static void Frame(uint32_t ms) {
        // The widening keeps the product from overflowing at 65536 ms and above. Frame(100) adds
        // 6553 ticks, all at once, then runs ten audio steps; a remainder below 10 ms moves the
        // ticks without a step.
        Ticks() += uint64_t{ms} * 65536 / 1000;
        for (uint32_t i = 0; i < ms / 10; ++i) {
            SND_fn_vSynchroTool();
            audio::Step(441);
        }
        SynchroSound();
    }
    // The last parameters the event's voice was given; null when none.
    static const SND_tdst_SoundParams* LastSeen(uint32_t editor_id) {
        // Searches from the newest record back. The pointer goes into a vector that grows with
        // later callbacks, so read it before the next Frame.
        for (auto it = SeenParams().rbegin(); it != SeenParams().rend(); ++it)
            if (it->editor_id == editor_id) return &it->params;
        return nullptr;
    }
    static SND_tdst_Instance* Instance(SND_tdhInstance h) { return SND_fn_pFindInstance(h); }

    soundtest::SoundFolder folder_;
    soundtest::ErrorLog log_;
    SND_tdst_Bank* bank_ = nullptr;
    SND_tdst_VolumeLine* line_ = nullptr;
    int32_t type_ = -1;
    bool started_ = false;
};

}  // namespace evtest
