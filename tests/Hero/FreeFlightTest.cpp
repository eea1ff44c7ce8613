// Free flight, the developer's mode: the sticks and buttons 5 and 7 fly the
// hero; button 10 lands him, but not the press that started the flight.

#include <cmath>
#include <vector>

#include "Hero/AirFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

constexpr uint32_t kFreeFlight = Tarvo_C_Key_trk_FreeFlight;
constexpr uint32_t kMovement = Tarvo_C_Key_trk_Movement;

class HeroFreeFlight : public heroair::HeroTest {
protected:
    void Fly() {
        ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 10.0f}, {kFreeFlight}));
        SetTrack(2, kFreeFlight);
    }
    // The movement stick as the stick track leaves it: forward (the
    // world's +y without a camera), at the magnitude.
    void Stick(float magnitude) {
        V<MATH_tdst_Vector>(Tarvo_mv_StickRaw) = {0.0f, magnitude, 0.0f};
        V<float>(Tarvo_mf_StickMagnitude) = magnitude;
    }
    float HorizontalSpeed() const {
        MATH_tdst_Vector v{};
        AI_EvalFunc_DYNSpeedGet_C(hero, &v);
        return std::hypot(v.x, v.y);
    }
};

TEST_F(HeroFreeFlight, TheStickAndButtonsFiveAndSevenSetTheSpeed) {
    const struct {
        float stick;
        bool five, seven;
        float speed;
    } cases[] = {
        {0.2f, true, true, 0.0f},   {0.625f, false, false, 2.5f}, {1.0f, false, false, 5.0f},
        {1.0f, true, false, 15.0f}, {1.0f, false, true, 50.0f},   {1.0f, true, true, 150.0f},
    };
    ASSERT_NO_FATAL_FAILURE(Fly());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Stick(c.stick);
        HoldButton(5, c.five);
        HoldButton(7, c.seven);
        RunFrames(2);
        EXPECT_NEAR(HorizontalSpeed(), c.speed, c.speed * 1e-5f + 1e-5f);
    }
}

TEST_F(HeroFreeFlight, ThePressThatStartedTheFlightDoesNotEndIt) {
    ASSERT_NO_FATAL_FAILURE(Fly());
    // The debug reset that started the flight on this press set the guard.
    V<int32_t>(Tarvo_mb_FreeFlightGuard) = 1;
    HoldButton(10, true);
    RunFrames(1);
    EXPECT_EQ(TrackOf(2), Function(kFreeFlight));
    EXPECT_EQ(V<int32_t>(Tarvo_mb_FreeFlightGuard), 0);
    HoldButton(10, false);
    RunFrames(2);
    EXPECT_EQ(TrackOf(2), Function(kFreeFlight));
    // The next press lands him: movement, the actor lists again.
    HoldButton(10, true);
    RunFrames(1);
    EXPECT_EQ(TrackOf(2), Function(kMovement));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1031);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 3);
    EXPECT_EQ(Registered(0), std::vector<uint32_t>{plat::ToEngineAddress(hero)});
}

}  // namespace
