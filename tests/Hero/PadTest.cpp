// The hero's pad procedures and state queries: buttons through his pad
// switch, press windows from the global press-time table, gestures, the
// movement class of a stick magnitude, and what other models ask of him.

#include <array>
#include <cmath>

#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Hero/PadFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using heropad::HeroTest;

class Pad : public HeroTest {};

// LoadHero sets the thresholds 0, 0.25 and 0.99. The cases sit on and just under the upper two:
// 0.2499 stays in class 0 while 0.25 already gives 1, so reaching a threshold is enough. A ratio a
// little over one, 1.0002, stays in the last class.
TEST_F(Pad, MovementClassIsTheLastThresholdTheRatioReaches) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    const struct {
        float ratio;
        int32_t move_class;
    } cases[] = {{0.0f, 0}, {0.2499f, 0}, {0.25f, 1}, {0.98f, 1}, {0.99f, 2}, {1.0f, 2}, {1.0002f, 2}};
    for (const auto& c : cases) {
        // Starting from -1, which is none of the expected classes, shows up a procedure that
        // returns without writing its answer; tests below use the same start value.
        int32_t out = -1;
        Tarvo_fn_iGetMovementActionBasedOnJoy(hero, &out, c.ratio);
        EXPECT_EQ(out, c.move_class) << "ratio " << c.ratio;
    }
}

TEST_F(Pad, TheStickConeAndWorldDirection) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    V<float>(Tarvo_mf_StickMagnitude) = 0.5f;
    V<float>(Tarvo_mf_StickAngle) = -0.4f;
    V<float>(Tarvo_mf_StickMagnitudeSmooth) = 0.2f;
    V<float>(Tarvo_mf_StickAngleSmooth) = 0.1f;
    // With which 0 the plain pair is read, magnitude 0.5 at angle -0.4; with 1 the smoothed pair,
    // 0.2 at 0.1. Both limits are strict: an angle limit of 0.4 shuts out -0.4, whose size equals
    // it, and a least magnitude of 0.5 shuts out 0.5. The last case fails because the smoothed 0.2
    // is under 0.25.
    const struct {
        float max_angle, min_magnitude;
        int32_t which, inside;
    } cases[] = {
        {0.5f, 0.25f, 0, 1}, {0.4f, 0.25f, 0, 0}, {0.5f, 0.5f, 0, 0},
        {0.5f, 0.1f, 1, 1},  {0.1f, 0.1f, 1, 0},  {0.5f, 0.25f, 1, 0},
    };
    for (const auto& c : cases) {
        int32_t out = -1;
        Tarvo_fn_bIsStickInCone(hero, &out, c.max_angle, c.min_magnitude, c.which);
        EXPECT_EQ(out, c.inside) << c.max_angle << " " << c.min_magnitude << " stick " << c.which;
    }
    int32_t within = -1;
    Tarvo_fn_bIsStickWithin(hero, &within, 0.5f, 0.25f);
    EXPECT_EQ(within, 1);
    // Without a camera the world axes: the stick flattened and made unit.
    V<MATH_tdst_Vector>(Tarvo_mv_StickRaw) = {0.3f, -0.4f, 0.5f};
    MATH_tdst_Vector world{};
    // The height 0.5 has to go before the length is taken: (0.3, -0.4) has length 0.5 and gives
    // (0.6, -0.8), while with the height kept the length would be about 0.71 and x about 0.42.
    Tarvo_fn_vGetStickWorldDirection(hero, &world);
    EXPECT_NEAR(world.x, 0.6f, 1e-5f);
    EXPECT_NEAR(world.y, -0.8f, 1e-5f);
    EXPECT_EQ(world.z, 0.0f);
}

TEST_F(Pad, ButtonsReadThroughThePadSwitch) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    auto read = [&](int32_t button) {
        int32_t held = -1, just = -1, released = -1;
        Tarvo_fn_bIsButtonHeld(hero, &held, 0, button);
        Tarvo_fn_bIsButtonJustPressed(hero, &just, 0, button);
        Tarvo_fn_bIsButtonJustReleased(hero, &released, 0, button);
        return std::array<int32_t, 3>{held, just, released};
    };
    RunFrames(1);
    HoldButton(3, true);
    RunFrames(1);
    EXPECT_EQ(read(3), (std::array<int32_t, 3>{255, 1, 0})) << "the held value is 255";
    EXPECT_EQ(read(2), (std::array<int32_t, 3>{0, 0, 0}));
    RunFrames(1);
    EXPECT_EQ(read(3), (std::array<int32_t, 3>{255, 0, 0}));
    // No frame runs between this and the last read, so the change to zeros comes from the hero's
    // switch and not from the pad.
    Tarvo_fn_SetPadInputEnabled(hero, 0);
    EXPECT_EQ(read(3), (std::array<int32_t, 3>{0, 0, 0})) << "held on the pad, off for the hero";
    HoldButton(3, false);
    RunFrames(1);
    EXPECT_EQ(read(3), (std::array<int32_t, 3>{0, 0, 0}));
    // The release happened while the switch was off, yet it shows once the switch is back on in
    // the same frame: the switch hides the pad's edges when they are read and does not use them
    // up.
    Tarvo_fn_SetPadInputEnabled(hero, 1);
    EXPECT_EQ(read(3), (std::array<int32_t, 3>{0, 0, 1}));
    int32_t other_pad = -1;
    Tarvo_fn_bIsButtonJustReleased(hero, &other_pad, 1, 3);
    EXPECT_EQ(other_pad, 0) << "only pad 0 has buttons";
}

TEST_F(Pad, PressWindowsComeFromTheGlobalPressTimes) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    RunFrames(2);
    HoldButton(0, true);
    RunFrames(1);
    HoldButton(0, false);
    RunFrames(9);  // 0.15 s since the press
    // The button is up again by now, so the window counts from the press: 9 frames of a sixtieth
    // of a second make 0.15 s, inside 0.2 and outside 0.14. The 100 s windows leave the index, not
    // the age, to decide.
    const struct {
        int32_t pad, button;
        float seconds;
        int32_t within;
    } cases[] = {
        {0, 0, 0.2f, 1}, {0, 0, 0.14f, 0}, {0, 1, 0.1f, 0},
        // Outside the table: never pressed, and nothing read past it.
        {0, 16, 100.0f, 0}, {0, -1, 100.0f, 0}, {2, 0, 100.0f, 0},
    };
    for (const auto& c : cases) {
        int32_t out = -1;
        Tarvo_fn_bWasButtonPressedWithin(hero, &out, c.pad, c.button, c.seconds);
        EXPECT_EQ(out, c.within) << "pad " << c.pad << " button " << c.button << " within " << c.seconds;
    }
    Tarvo_fn_SetPadInputEnabled(hero, 0);
    int32_t off = -1;
    Tarvo_fn_bWasButtonPressedWithin(hero, &off, 0, 0, 0.2f);
    EXPECT_EQ(off, 0);
}

TEST_F(Pad, GestureCodesAndTheirTimes) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    // Thirty frames take the clock at least half a second on, so the times set below, up to 0.3 s
    // back, do not fall before zero.
    RunFrames(30);
    const float now = Now();
    // Last gesture 3 entered 0.1 s ago, the one before it 3 too, 0.3 s ago;
    // the screen quarter 2 came 0.2 s ago; the third slot holds 0.
    V<int32_t>(Tarvo_mi_StickQuarterEntered) = 3;
    V<int32_t>(Tarvo_mi_PrevStickQuarterEntered) = 3;
    E<float>(Tarvo_af_StickQuarterTimes_Data, 0) = now - 0.1f;
    E<float>(Tarvo_af_StickQuarterTimes_Data, 1) = now - 0.3f;
    V<int32_t>(Tarvo_mi_Stick2QuarterEntered) = 2;
    V<float>(Tarvo_mf_Stick2QuarterTime) = now - 0.2f;
    V<int32_t>(Tarvo_mi_StickQuarter) = 0;
    using P = void (*)(HeroTest*, OBJ_tdst_GameObject*, int32_t*);
    // The double gesture takes the largest gap between the two entries, then the largest age of
    // the later one. Here the gap is 0.3 - 0.1 = 0.2 s and the age 0.1 s, so limits of 0.25 and
    // 0.15 pass, while a gap limit of 0.15 or an age limit of 0.05 fails. Code 5 matches the
    // quarters 2 and 3 but not 0. Tarvo_fn_bStickEnteredQuarterWithin takes the quarter before the
    // time, the other way round from Tarvo_fn_bIsGestureWithin.
    const struct {
        const char* what;
        P call;
        int32_t expected;
    } cases[] = {
        {"within 0.15 of 3", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsGestureWithin(h, o, 0.15f, 3); }, 1},
        {"within 0.05 of 3", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsGestureWithin(h, o, 0.05f, 3); }, 0},
        {"within 0.15 of 5", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsGestureWithin(h, o, 0.15f, 5); }, 1},
        {"within 0.15 of 4", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsGestureWithin(h, o, 0.15f, 4); }, 0},
        {"any quarter, other name", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bStickEnteredQuarterWithin(h, o, -1, 0.15f); }, 1},
        {"double 3 gap 0.25", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsDoubleGesture(h, o, 0.25f, 0.15f, 3); }, 1},
        {"double gap 0.15", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsDoubleGesture(h, o, 0.15f, 0.15f, 3); }, 0},
        {"double age 0.05", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsDoubleGesture(h, o, 0.25f, 0.05f, 3); }, 0},
        {"double of 5", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bStickDoubleTapped(h, o, 0.25f, 0.15f, 5); }, 1},
        {"second slot 2", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsGesture2(h, o, 2); }, 1},
        {"second slot 5", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsStick2InQuarter(h, o, 5); }, 1},
        {"second slot recent 0.3", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsGesture2Recent(h, o, 0.3f, 2); }, 1},
        {"second slot recent 0.1", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsGesture2Recent(h, o, 0.1f, 2); }, 0},
        {"second slot this frame", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsGesture2Recent(h, o, 0.0f, 2); }, 0},
        {"third slot 5 against 0", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsGesture3(h, o, 5); }, 0},
        {"third slot 0 against 0", [](HeroTest*, OBJ_tdst_GameObject* h, int32_t* o) { Tarvo_fn_bIsStickInQuarter(h, o, 0); }, 1},
    };
    for (const auto& c : cases) {
        int32_t out = -1;
        c.call(this, hero, &out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
    V<int32_t>(Tarvo_mi_StickQuarter) = 3;
    int32_t any = -1, other = -1;
    Tarvo_fn_bIsGesture3(hero, &any, 5);
    Tarvo_fn_bIsGesture3(hero, &other, 4);
    EXPECT_EQ(any, 1) << "5 matches code 3";
    EXPECT_EQ(other, 0);
    // Pad input off: every gesture reads 0.
    Tarvo_fn_SetPadInputEnabled(hero, 0);
    // The third slot now holds 3, so the case of 5 against 0 would give 1 with input on; its 0
    // here is the switch's doing.
    for (const auto& c : cases) {
        int32_t out = -1;
        c.call(this, hero, &out);
        EXPECT_EQ(out, 0) << c.what << " with pad input off";
    }
}

TEST_F(Pad, TheScreenQuarterIsRecentOnlyInItsOwnFrame) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    RunFrames(2);
    SetStick(0, 0.0f, 1.0f);  // read negated: (0, -1), the screen's quarter 1
    RunFrames(1);
    int32_t now = -1, later = -1, within = -1;
    // A window of zero still matches in the frame of the entry, so the age is compared
    // inclusively. One frame later the age is about 0.017 s, too old for zero but well within 0.1.
    Tarvo_fn_bIsGesture2Recent(hero, &now, 0.0f, 1);
    EXPECT_EQ(now, 1);
    RunFrames(1);
    Tarvo_fn_bIsGesture2Recent(hero, &later, 0.0f, 1);
    Tarvo_fn_bIsGesture2Recent(hero, &within, 0.1f, 1);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(within, 1);
}

TEST_F(Pad, AvailabilityAndFreedom) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    const struct {
        int32_t state, action, life, available;
    } cases[] = {
        {3, 1, 100, 1}, {3, 1, 0, 0}, {10, 1, 0, 0}, {4, 1, 100, 0}, {21, 1, 100, 0}, {3, 59, 100, 0}, {9, 5, 1, 1},
    };
    for (const auto& c : cases) {
        V<int32_t>(Tarvo_mi_BehaviourState) = c.state;
        V<int32_t>(Tarvo_mi_CurrentAction) = c.action;
        V<int32_t>(Tarvo_mi_Life) = c.life;
        int32_t out = -1;
        Tarvo_fn_bIsAvailable(hero, &out);
        EXPECT_EQ(out, c.available) << "state " << c.state << " action " << c.action << " life " << c.life;
    }
    // The last two columns are answers of the "not in" procedures, so 1 means he is clear. State 4
    // counts as a counter action even with action 1, which passes in state 3, but does not affect
    // the answer about action 89.
    const struct {
        int32_t state, action, counter, not89;
    } actions[] = {{3, 523, 0, 1}, {3, 524, 0, 1}, {3, 89, 1, 0}, {4, 1, 0, 1}, {3, 1, 1, 1}};
    for (const auto& c : actions) {
        V<int32_t>(Tarvo_mi_BehaviourState) = c.state;
        V<int32_t>(Tarvo_mi_CurrentAction) = c.action;
        int32_t counter = -1, not89 = -1;
        Tarvo_fn_bIsNotInCounterAction(hero, &counter);
        Tarvo_fn_bIsNotInAction89(hero, &not89);
        EXPECT_EQ(counter, c.counter) << "state " << c.state << " action " << c.action;
        EXPECT_EQ(not89, c.not89) << "action " << c.action;
    }
}

TEST_F(Pad, PlainReadersGiveTheirVariables) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    // Each variable gets a value of its own, so a reader that took another's would be caught.
    // Tarvo_fn_iGetDeathFall reads the hit kind.
    V<int32_t>(Tarvo_mi_FreeToAct) = 1;
    V<int32_t>(Tarvo_mi_HitKind) = 2;
    V<int32_t>(Tarvo_mi_WeaponIndex) = 3;
    V<int32_t>(Tarvo_mi_Life) = 42;
    int32_t free = -1, fall = -1, weapon = -1, alias = -1, life = -1;
    Tarvo_fn_bIsFreeToAct(hero, &free);
    Tarvo_fn_iGetDeathFall(hero, &fall);
    Tarvo_fn_iGetWeaponKind(hero, &weapon);
    Tarvo_fn_iGetWeapon(hero, &alias);
    Tarvo_fn_iGetLife(hero, &life);
    EXPECT_EQ(free, 1);
    EXPECT_EQ(fall, 2);
    EXPECT_EQ(weapon, 3);
    EXPECT_EQ(alias, 3);
    EXPECT_EQ(life, 42);
    // Without a skeleton the linked position is his own.
    MATH_tdst_Vector linked{-1, -1, -1}, own;
    Tarvo_fn_vGetLinkedObjectPosition(hero, &linked);
    AI_EvalFunc_OBJPosGet_C(hero, &own);
    EXPECT_EQ(linked.x, own.x);
    EXPECT_EQ(linked.y, own.y);
    EXPECT_EQ(linked.z, own.z);
    // Asked of an object without his variables: nothing is read.
    Tarvo_fn_iGetLife(Object("VCR_Manager"), &life);
    // The variable still held 42 from the read above, so the call itself wrote the 0.
    EXPECT_EQ(life, 0);
}

TEST_F(Pad, StrengthAndValueOfTheCurrentMove) {
    // Some ids need more than the id. 1106 has strength 131 during action 523 and 0 during action
    // 1; 1125 has 50 with secondary action 99 and 0 without, while its value stays 190. In state 9
    // the value is 20 for both ids tried, and 1806 keeps its strength of 230 there.
    const struct {
        int32_t id, current, secondary, state, strength, value;
    } cases[] = {
        {1101, 1, -1, 10, 50, 50},     {1106, 523, -1, 10, 131, 0}, {1106, 1, -1, 10, 0, 0},
        {1125, 1, 99, 10, 50, 190},    {1125, 1, -1, 10, 0, 190},   {1126, 482, -1, 10, 50, 50},
        {1128, 1, -1, 10, 50, 110},    {1132, 1, -1, 10, 50, 0},    {1107, 1, -1, 10, 70, 70},
        {1112, 1, -1, 10, 110, 0},     {1124, 1, -1, 10, 190, 190}, {1140, 1, -1, 10, 156, 156},
        {1143, 524, -1, 10, 50, 211},  {1603, 1, 100, 10, 50, 211}, {1805, 1, -1, 18, 220, 220},
        {1806, 1, -1, 18, 230, 230},   {1031, 481, -1, 3, 50, 0},   {1806, 1, -1, 9, 230, 20},
        {1091, 1, -1, 9, 0, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tarvo::ActionStrength(c.id, c.current, c.secondary), c.strength) << "id " << c.id;
        EXPECT_EQ(tarvo::ActionValue(c.id, c.state), c.value) << "id " << c.id << " state " << c.state;
    }
    // Through the procedures, from his variables.
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    V<int32_t>(Tarvo_mi_MoveId) = 1106;
    V<int32_t>(Tarvo_mi_CurrentAction) = 523;
    V<int32_t>(Tarvo_mi_BehaviourState) = 9;
    int32_t strength = -1, value = -1;
    Tarvo_fn_iGetActionStrength(hero, &strength);
    Tarvo_fn_iGetActionValue(hero, &value);
    EXPECT_EQ(strength, 131);
    EXPECT_EQ(value, 20);
}

TEST_F(Pad, WhetherHeMayStartAnAction) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    RunFrames(1);
    // The rows after the first change only the pad switch or the state. State 10 alone does not
    // bar him: id 1103 may start there and 1101 may not.
    const struct {
        int32_t pad, state, id, remembered, can;
    } cases[] = {
        {1, 3, 1031, -1, 1}, {0, 3, 1031, -1, 0}, {1, 4, 1031, -1, 0}, {1, 19, 1031, -1, 0},
        {1, 10, 1101, -1, 0}, {1, 7, 1074, -1, 0}, {1, 10, 1103, -1, 1},
        // The current action (the kit's action 0) remembered for the interaction.
        {1, 3, 1031, 0, 0},
    };
    for (const auto& c : cases) {
        V<int32_t>(Tarvo_mb_PadInputEnabled) = c.pad;
        V<int32_t>(Tarvo_mi_BehaviourState) = c.state;
        V<int32_t>(Tarvo_mi_MoveId) = c.id;
        // The match is put in the second of the three entries, the others keeping the -1 from
        // LoadHero, so a check of the first entry alone would miss it. Rows with -1 also clear
        // what an earlier row left.
        E<int32_t>(Tarvo_mai_InteractionActions_Data, 1) = c.remembered;
        int32_t out = -1;
        Tarvo_fn_bCanStartAction(hero, &out);
        EXPECT_EQ(out, c.can) << "pad " << c.pad << " state " << c.state << " id " << c.id;
    }
}

TEST_F(Pad, NearAnActiveObjectAsksTheRegistry) {
    scriptmodel::ModelObject registry_object;
    registry_object.name = "Registry";
    registry_object.layout = "ObjectRegistry";
    registry_object.key = Tarvo_C_Obj_ObjectRegistry;
    // Objects have to be added before LoadHero, which loads the world; the keys returned here find
    // them afterwards.
    const uint32_t registry_key = Add(registry_object);
    // Pickup clouds: the mode is the state the hero asks for.
    scriptmodel::ModelObject cloud;
    cloud.name = "Lamp";
    cloud.layout = "IO_PickupCloud";
    cloud.position = {0, -2, 0};
    const uint32_t lamp_key = Add(cloud);
    // The same description serves twice. LoadHero gives the hero no position, so the lamps lie 2
    // and 3.5 from the origin, either side of the limit of 3.
    cloud.name = "FarLamp";
    cloud.position = {0, -3.5f, 0};
    const uint32_t far_key = Add(cloud);
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    OBJ_tdst_GameObject* registry = Object(registry_key);
    OBJ_tdst_GameObject* lamp = Object(lamp_key);
    int32_t out = -1;
    Tarvo_fn_bIsNearActiveObject(hero, &out);
    EXPECT_EQ(out, 0) << "nothing registered";
    // Only an active object (type 12) within 3 of him counts.
    SetInt(lamp, "mi_Mode", 1);
    SetInt(Object(far_key), "mi_Mode", 1);
    // Each lamp misses on one point only: the near one is active but listed under type 11, the far
    // one is active and of type 12 but out of reach.
    ObjectRegistry_fn_AddTyped(registry, 11, lamp);
    ObjectRegistry_fn_AddTyped(registry, 12, Object(far_key));
    Tarvo_fn_bIsNearActiveObject(hero, &out);
    EXPECT_EQ(out, 0) << "another type, or too far";
    ObjectRegistry_fn_RemoveTyped(registry, 11, lamp);
    ObjectRegistry_fn_AddTyped(registry, 12, lamp);
    // Mode 2 is refused like 0, so the mode must equal 1 and not just be set.
    const struct {
        float state;
        int32_t near;
    } states[] = {{0.0f, 0}, {2.0f, 0}, {1.0f, 1}};
    for (const auto& s : states) {
        // Only the near lamp's mode decides: the far one stays active.
        SetInt(lamp, "mi_Mode", static_cast<int32_t>(s.state));
        Tarvo_fn_bIsNearActiveObject(hero, &out);
        EXPECT_EQ(out, s.near) << "state " << s.state;
    }
    // With both lamps taken off the list none of type 12 is left, so the 1 can only come from the
    // stance.
    V<int32_t>(Tarvo_mb_AltStance) = 1;
    ObjectRegistry_fn_RemoveTyped(registry, 12, lamp);
    ObjectRegistry_fn_RemoveTyped(registry, 12, Object(far_key));
    Tarvo_fn_bIsNearActiveObject(hero, &out);
    EXPECT_EQ(out, 1) << "the alternative stance is always near";
}

}  // namespace
