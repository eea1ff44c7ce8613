// The hero's event messages on the fight fixture: the weapon zone and trail
// switches with their slot rule, the streak cleared after a miss, the
// charge refill, the life upgrade, equipment wear, the held object's end,
// the sheathing, the hand-contact particles, the effect visuals and a few
// flags.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Hero/TarvoEvents.h"
#include "Hero/FightFixture.h"
#include "Hero/WeaponSlots.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "fixtures/InterfaceWatch.h"
#include "fixtures/GlobalFixture.h"

namespace {

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Gives the tests a loaded fight world and a way to hand the hero one event message at a time,
// plus access to his three weapon slots.
class Events : public herofight::FightTest {
protected:
    // Track 0 is emptied after the load. A test that needs the hero to meet the ground has to put
    // a track back first, as the landing test does.
    void Load() {
        ASSERT_NO_FATAL_FAILURE(LoadFight());
        SetTrack(0, 0);
    }
    // The message goes straight into the handler, with no message box and no frame in between, so
    // its effects can be checked as soon as this returns. The answer starts at -1, which tells a
    // handler that wrote 0 from one that wrote nothing. The hero is his own sender here; events
    // that look at the sender need a message built by hand.
    int32_t Send(int32_t id, int32_t parameter = 0, int32_t word1 = 0) {
        AI_Message m{};
        m.pst_Sender = hero;
        m.i_Type = 2;
        m.i_Id = id;
        m.i_Param = parameter;
        AI_SetMessageWord1(m, word1);
        int32_t handled = -1;
        Tarvo_ProcessEventMessages(hero, &handled, &m);
        return handled;
    }
    // Returns a copy of the three slots, so that one comparison checks the slot that should be on
    // and also the ones that should stay off.
    std::vector<int32_t> Slots() {
        const int32_t* s = heroslots::WeaponSlots(hero);
        return {s[0], s[1], s[2]};
    }
    void SlotsOff() {
        for (int i = 0; i < 3; ++i) heroslots::WeaponSlots(hero)[i] = 0;
    }
};

// The parameter is not the slot number: 0 switches slot 0, 1 and 2 both switch slot 2, 3 switches
// slot 1, and -1 switches all three. The slots are cleared before each case, so nothing is carried
// over from the case before.
TEST_F(Events, TheZoneEventsSwitchTheSlotOfTheirParameter) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t move, parameter;
        std::vector<int32_t> on;
    } const cases[] = {
        {1101, 0, {1, 0, 0}},
        {1101, 1, {0, 0, 1}},   // a foot: slot 2
        {1101, 2, {0, 0, 1}},
        {1101, 3, {0, 1, 0}},
        {1101, -1, {1, 1, 1}},  // every slot
        {1140, 1, {0, 0, 0}},   // move 1140 blocks it
        {1101, 4, {0, 0, 0}},   // no such slot: nothing
        {1101, 9, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move << " " << c.parameter);
        SlotsOff();
        V<int32_t>(Tarvo_mi_MoveId) = c.move;
        // A count other than 0 goes in first, so that an emptied hit list can be told from one
        // left alone.
        V<int32_t>(Tarvo_mi_HitCount) = 2;
        Send(213, c.parameter);
        EXPECT_EQ(Slots(), c.on);
        // Whether the hit list must be emptied follows from the expected slots: a blocked move or
        // an unknown parameter leaves the slots off and the count at 2.
        const bool switched = c.on != std::vector<int32_t>{0, 0, 0};
        EXPECT_EQ(V<int32_t>(Tarvo_mi_HitCount), switched ? 0 : 2) << "the hit list emptied with the switch";
        // 214 with the same parameter switches it off again.
        if (switched) {
            Send(214, c.parameter);
            EXPECT_EQ(Slots(), (std::vector<int32_t>{0, 0, 0}));
        }
    }
    // 214 with a parameter naming no slot leaves the slots and the hit list.
    heroslots::ArmWeaponSlots(hero);
    // All slots are on and one hit is recorded, so a 214 that wrongly acted on parameter 7 would
    // show in either value.
    V<int32_t>(Tarvo_mi_HitCount) = 1;
    Send(214, 7);
    EXPECT_EQ(Slots(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_HitCount), 1);
}

// Event 214 reads the hit count at the end of an attack: with 0 hits the streak of 3 falls to 0,
// with 1 hit it stays 3. The count has to be set before the event is sent.
TEST_F(Events, TheStreakEndsOnlyAfterAnAttackThatHitNothing) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (int32_t hits : {0, 1}) {
        SCOPED_TRACE(hits);
        V<int32_t>(Tarvo_mi_HitStreak) = 3;
        V<int32_t>(Tarvo_mi_HitCount) = hits;
        Send(214, 0);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_HitStreak), hits ? 3 : 0);
    }
}

// The refill needs interaction kind 2. A fill of 7 with a maximum of 4 reaches eight, so the
// maximum becomes 5, the fill starts again at 0 and the charges go to the new 5. A fill of 3 only
// moves to 4, and the charges go to the old maximum. At a maximum of 10 the fill no longer counts
// and stays 5.
TEST_F(Events, TheChargeRefillGrowsTheMaximumEveryEighthTime) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t kind, fill, max, charges_after, max_after, fill_after, element;
    } const cases[] = {
        {2, 7, 4, 5, 5, 0, 2},
        {2, 3, 4, 4, 4, 4, 1},
        {2, 5, 10, 10, 10, 5, -1},  // at ten: only the refill
        {1, 7, 4, 0, 4, 7, -1},     // another interaction: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fill << " " << c.max);
        // A new watch for each case, so that the elements taken below belong to this one event.
        interfacewatch::Watch watch;
        V<int32_t>(Tarvo_mi_InteractionKind) = c.kind;
        V<int32_t>(Tarvo_mi_TimeChargeFill) = c.fill;
        V<int32_t>(Tarvo_mi_MaxTimeCharges) = c.max;
        // Charges and units start below their maximums, since a refill would not show on full
        // ones.
        V<int32_t>(Tarvo_mi_TimeCharges) = 0;
        V<int32_t>(Tarvo_mi_MaxTimeUnits) = 8;
        V<int32_t>(Tarvo_mi_TimeUnits) = 1;
        Send(217);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeCharges), c.charges_after);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MaxTimeCharges), c.max_after);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeChargeFill), c.fill_after);
        // The units fill from 1 to 8 with kind 2 even when the maximum number of charges does not
        // grow.
        EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), c.kind == 2 ? 8 : 1);
        const std::vector<int32_t> shown = watch.Take();
        // An element of -1 in the table means that the interface must show nothing; otherwise
        // exactly one element is expected, 2 when the maximum grew and 1 when only the fill did.
        if (c.element < 0) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], c.element);
        }
    }
}

// Each upgrade adds 15 and is cut off at 250: 235 gives exactly 250, and 245 gives 250 instead of
// 260. At 250 the maximum stays, but the life is still filled from 20.
TEST_F(Events, TheLifeUpgradeStopsAt250AndFillsTheLife) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t max, max_after;
    } const cases[] = {{100, 115}, {235, 250}, {245, 250}, {250, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        V<int32_t>(Tarvo_mi_LifeMax) = c.max;
        V<int32_t>(Tarvo_mi_Life) = 20;
        Send(249);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_LifeMax), c.max_after);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), c.max_after);
    }
}

// The parameter names a group of equipment slots: 0 lowers slots 2 and 4, 1 lowers 0 and 3, 2
// lowers 5 and 3 lowers 1. Parameters 4 and -1 name no group and lower nothing.
TEST_F(Events, WearLowersTheSlotsOfItsParameter) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t parameter;
        std::vector<int32_t> worn;  // slots lowered by the amount
    } const cases[] = {{0, {2, 4}}, {1, {0, 3}}, {2, {5}}, {3, {1}}, {4, {}}, {-1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        // All six slots start from the same value in every case, so wear from an earlier parameter
        // cannot pass for wear from this one.
        for (int i = 0; i < 6; ++i) E<float>(Tarvo_af_EquipmentWear_Data, i) = 50.0f;
        Send(245, c.parameter, 20);
        for (int i = 0; i < 6; ++i) {
            bool worn = false;
            for (int32_t s : c.worn) worn = worn || s == i;
            if (worn) {
                // Only the direction is checked: the test does not fix how much wear an amount of
                // 20 takes off.
                EXPECT_LT(E<float>(Tarvo_af_EquipmentWear_Data, i), 50.0f) << i;
            } else {
                EXPECT_EQ(E<float>(Tarvo_af_EquipmentWear_Data, i), 50.0f) << i;
            }
        }
    }
}

TEST_F(Events, FlagsAndHandledAnswers) {
    ASSERT_NO_FATAL_FAILURE(Load());
    V<int32_t>(Tarvo_mb_Event700) = 0;
    V<int32_t>(Tarvo_mb_Event266) = 0;
    // The flag is set although the answer is 0: setting it does not count as handling the message.
    EXPECT_EQ(Send(700), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_Event700), 1);
    Send(266);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_Event266), 1);
    Send(236, 42);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Event236Value), 42);
    Send(255);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_FootEffectMode), 2);
    Send(256);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_FootEffectMode), 0);
    // The strike object is forgotten only by its own notice.
    V<uint32_t>(Tarvo_mo_StrikeObject) = plat::ToEngineAddress(actor_a);
    // Send names the hero as the sender, and he is not the strike object, so the reference has to
    // survive this one.
    Send(242);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_StrikeObject), plat::ToEngineAddress(actor_a));
    // The same event, now sent by the strike object itself, clears the reference. The message is
    // used again below for the walk, so its sender and type stay as set here.
    AI_Message m{};
    m.pst_Sender = actor_a;
    m.i_Type = 2;
    m.i_Id = 242;
    int32_t handled = -1;
    Tarvo_ProcessEventMessages(hero, &handled, &m);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_StrikeObject), 0u);
    EXPECT_EQ(handled, 0);
    // The walk to an object answers handled and takes the pad away.
    V<int32_t>(Tarvo_mi_BehaviourState) = 3;
    // The pad is switched on first, so that the 0 expected at the end can only come from the
    // event.
    V<int32_t>(Tarvo_mb_PadInputEnabled) = 1;
    m.i_Id = 241;
    m.i_Param = 19;
    m.pst_Object2 = actor_b;
    m.st_Vector2 = {0.0f, -1.0f, 0.0f};
    Tarvo_ProcessEventMessages(hero, &handled, &m);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_WalkToObject), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_WalkToFlags), 19);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), plat::ToEngineAddress(actor_b));
    // The vector sent points along -y while the wanted direction comes out along -x, so the
    // handler turns it by a quarter and does not store it as sent.
    EXPECT_NEAR(V<MATH_tdst_Vector>(Tarvo_mv_DesiredDir).x, -1.0f, 1e-4);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_PadInputEnabled), 0);
}

// The events that make particles and visual entries, with the ground
// generators in Global's tables and the two visual objects the events name.
class EventEffects : public Events {
protected:
    // Hides the base class's Load, so these tests get the generators and visuals as well. The
    // manifest text has to be added before the world is loaded; the start-up of Global and the
    // object lookups come after, as they need the loaded objects.
    void Load() {
        AddManifest(globalfix::ParticleGenerators());
        std::string visuals;
        uint32_t graphic = 0x0B1E6F80u;
        // Each visual object gets its own particle graphic with the next key, from 0x0B1E6F80 to
        // 0x0B1E6F82.
        for (uint32_t key : {Tarvo_C_Obj_EffectVisual, Tarvo_C_Obj_Event269Visual, Tarvo_C_Obj_SwordOnGround53}) {
            // One entry takes about 175 characters. A text longer than 255 would be cut off by
            // snprintf without an error, so the buffer has to grow with the format.
            char text[256];
            std::snprintf(text, sizeof text,
                          "[particles 0x%08X]\ncount = 4\nflags = 0\n\n[object 0x%08X]\nworld = 0x0B100003\n"
                          "name = \"Visual%08X\"\nidentity = BaseObject Visual\nposition = 0 0 0\ngraphic = 0x%08X\n\n",
                          graphic, key, key, graphic);
            visuals += text;
            ++graphic;
        }
        AddManifest(visuals);
        ASSERT_NO_FATAL_FAILURE(Events::Load());
        globalfix::RunStartUp(global);
        effect = Object(Tarvo_C_Obj_EffectVisual);
        event269 = Object(Tarvo_C_Obj_Event269Visual);
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(event269, nullptr);
    }
    // Every emission the ground generators received since the load.
    std::vector<MATH_tdst_Vector> Particles() const {
        // Joins the emissions of all ground generators, so a test can look for a particle without
        // knowing which generator the material chose.
        std::vector<MATH_tdst_Vector> all;
        for (uint32_t key : globalfix::ParticleGeneratorKeys())
            for (const MATH_tdst_Vector& p : globalfix::EmissionsSinceLoad(Object(key))) all.push_back(p);
        return all;
    }
    OBJ_tdst_GameObject* effect = nullptr;
    OBJ_tdst_GameObject* event269 = nullptr;
};

// Both hand contacts need the hang (state 7) and a probed material other than -1. The two hands
// stand at different actors, so a particle at the wrong hand shows as well as a missing one.
TEST_F(EventEffects, HandContactsMakeParticlesOnlyInAHangOnAProbedMaterial) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The second weapon's hand at actor A, the sword's at actor B.
    V<uint32_t>(Tarvo_mo_SecondWeaponPoint) = plat::ToEngineAddress(actor_a);
    V<uint32_t>(Tarvo_mo_SwordPoint) = plat::ToEngineAddress(actor_b);
    struct Case {
        const char* what;
        int32_t id, state, material;
        OBJ_tdst_GameObject* at;  // null: no particles
    } const cases[] = {
        {"258 in a hang: the second weapon's hand", 258, 7, 1, actor_a},
        {"259 in a hang: the sword's hand", 259, 7, 1, actor_b},
        {"not hanging", 259, 3, 1, nullptr},
        {"no material probed", 258, 7, -1, nullptr},
    };
    // Emissions placed at a point (old ones may be recycled, so a case
    // counts those at its points rather than all of them).
    auto at = [&](OBJ_tdst_GameObject* o) {
        const MATH_tdst_Vector want = Pos(o);
        size_t n = 0;
        for (const MATH_tdst_Vector& p : Particles())
            n += std::fabs(p.x - want.x) < 1e-4f && std::fabs(p.y - want.y) < 1e-4f && std::fabs(p.z - want.z) < 1e-4f;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts at both points are taken before the event, because emissions from earlier
        // cases may still be there; only a rise counts.
        const size_t at_a = at(actor_a), at_b = at(actor_b);
        V<int32_t>(Tarvo_mi_BehaviourState) = c.state;
        V<int32_t>(Tarvo_mi_ProbedMaterial) = c.material;
        Send(c.id);
        // With a null point both right-hand sides are false, so neither count may rise.
        EXPECT_EQ(at(actor_a) > at_a, c.at == actor_a);
        EXPECT_EQ(at(actor_b) > at_b, c.at == actor_b);
    }
}

TEST_F(EventEffects, TheEffectVisualsTakeTheHeroHeightAndTheirPoint) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Place(hero, {0.0f, 0.0f, 2.0f});
    // 265: 1 sets the visual flag; another parameter clears it and puts the
    // visual over the hero, higher off the wet ground.
    Send(265, 1);
    // The flag is set first, so that the first pass of the loop below really sees it cleared.
    EXPECT_NE(AI_EvalFunc_OBJVisualFlagsGet_C(effect) & 0x40000u, 0u);
    for (const int32_t wet : {1, 0}) {
        SCOPED_TRACE(wet);
        V<int32_t>(Tarvo_mb_OnGround53) = wet;
        Send(265, 0);
        EXPECT_EQ(AI_EvalFunc_OBJVisualFlagsGet_C(effect) & 0x40000u, 0u);
        // The height is the hero's 2.0 plus 0.3 on wet ground, or plus 0.65 off it.
        EXPECT_NEAR(AI_EvalFunc_OBJVisualParamGet_C(effect, 23), wet ? 2.3f : 2.65f, 1e-5f);
    }
    // 269: an entry at effect point A for parameter 0, B for another.
    V<uint32_t>(Tarvo_mo_EffectPointA) = plat::ToEngineAddress(actor_a);
    V<uint32_t>(Tarvo_mo_EffectPointB) = plat::ToEngineAddress(actor_b);
    for (const int32_t parameter : {0, 3}) {
        SCOPED_TRACE(parameter);
        const size_t before = globalfix::EmissionsSinceLoad(event269).size();
        Send(269, parameter);
        const std::vector<MATH_tdst_Vector> entries = globalfix::EmissionsSinceLoad(event269);
        ASSERT_EQ(entries.size(), before + 1);
        // Only x and y come from the effect point. The height is again the hero's 2.0 plus 0.3,
        // here with the wet flag still 0 from the loop above.
        const MATH_tdst_Vector want = Pos(parameter == 0 ? actor_a : actor_b);
        EXPECT_NEAR(entries.back().x, want.x, 1e-5f);
        EXPECT_NEAR(entries.back().y, want.y, 1e-5f);
        EXPECT_NEAR(AI_EvalFunc_OBJVisualParamGet_C(event269, 23), 2.3f, 1e-5f);
        EXPECT_NEAR(AI_EvalFunc_OBJVisualParamGet_C(event269, 1), 0.15f, 1e-6f);
    }
}

TEST_F(EventEffects, TheLandingContactMakesParticlesOfTheGroundReportAtHisFeet) {
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_NO_FATAL_FAILURE(Gravity());
    // The stick-and-powers track back: his zones meet the ground only with it.
    SetTrack(0, Tarvo_C_Key_trk_InputAndTimePowers);
    // He starts a little above the floor and falls onto it. The loop stops at the first frame with
    // a ground report and gives up after 40 frames, so a hero who never lands fails the test
    // instead of hanging it.
    Place(hero, {0.0f, 0.0f, 0.6f});
    bool landed = false;
    for (int frame = 0; frame < 40 && !landed; ++frame) {
        RunFrames(1);
        landed = AI_EvalFunc_COLReportTest_C(hero, 0x40) != 0;
    }
    ASSERT_TRUE(landed);
    // Footstep particles 2 (generator 0x2e004f59) in the ground he met.
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // The byte is written into the materials of the hero's own reports, so the event reads it
    // through the contact he really made. The check that follows makes sure the script function
    // sees the 2 before anything is sent.
    for (uint32_t i = 0; i < w->ul_NbReports; ++i)
        if (w->pst_Reports[i].pst_A == hero && w->pst_Reports[i].pst_Material) w->pst_Reports[i].pst_Material->uc_Extra = 2;
    ASSERT_EQ(AI_EvalFunc_COLReportElementByteGet_C(hero, 0x40), 2);
    OBJ_tdst_GameObject* dust = Object(0x2e004f59u);
    const size_t before = globalfix::EmissionsSinceLoad(dust).size();
    Send(257);
    const std::vector<MATH_tdst_Vector> after = globalfix::EmissionsSinceLoad(dust);
    ASSERT_EQ(after.size(), before + 1);
    const MATH_tdst_Vector feet = Pos(hero);
    EXPECT_NEAR(after.back().x, feet.x, 1e-4f);
    EXPECT_NEAR(after.back().y, feet.y, 1e-4f);
    EXPECT_NEAR(after.back().z, feet.z, 1e-4f);
    // Without a ground report: nothing.
    Place(hero, {0.0f, 0.0f, 5.0f});
    // Two frames at height 5 let the old ground report go; the check below confirms it, or the
    // unchanged count would prove nothing.
    RunFrames(2);
    ASSERT_EQ(AI_EvalFunc_COLReportTest_C(hero, 0x40), 0);
    Send(257);
    EXPECT_EQ(globalfix::EmissionsSinceLoad(dust).size(), before + 1);
}

TEST_F(EventEffects, TheSwordTipRaisesTheParticlesOfTheMaterialByteItMeets) {
    // The sword's ray goes through the partners of the ray list object,
    // which stands in the fixture's wall (x 5 to 6, top at 3).
    AddManifest(R"(
[zonedef 0x0B1700B0]
zone = sphere 0 0 0.5 0.5 collide

[zoneset 0x0B1700B1]
definition = 0x0B1700B0

[object 0x330057FD]
world = 0x0B100003
name = "RayList"
identity = BaseObject ExtendedObject ZDM
status = KeepOverlap
position = 5.3 0 0.5
zones = 0x0B1700B1
)");
    const uint32_t sword_key = AddPlain("Sword", {0.0f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Load());
    // Without this frame the list has no partners yet, and the ray below would have nothing to
    // hit.
    RunFrames(1);  // the list object meets its partners
    OBJ_tdst_GameObject* sword = Object(sword_key);
    V<uint32_t>(Tarvo_mo_Sword) = plat::ToEngineAddress(sword);
    // The wall's game material, found by the same ray as the sword's.
    const MATH_tdst_Vector start{5.5f, 0.0f, 3.3f}, down{0.0f, 0.0f, -0.5f};
    // The ray starts at 3.3 and reaches down to 2.8, so it crosses the wall's top at 3. The
    // material is then read from the world's ray result, which the next ray may overwrite, so the
    // pointer is taken at once.
    ASSERT_NE(AI_EvalFunc_COLRayCastList_C(Object(Tarvo_C_Obj_RayList), &start, &down, -1, 0, 0, 1,
                                           AI_EvalFunc_COLZDEFlagsGet_C(hero), hero),
              nullptr);
    COL_tdst_GameMaterial* wall = WOR_gpst_CurrentWorld->st_RayResult.pst_HitMaterial;
    ASSERT_NE(wall, nullptr);
    OBJ_tdst_GameObject* wet = Object(Tarvo_C_Obj_SwordOnGround53);
    auto dust = [&] {
        std::vector<MATH_tdst_Vector> all;
        for (uint32_t key : globalfix::ParticleGeneratorKeys())
            for (const MATH_tdst_Vector& p : globalfix::EmissionsSinceLoad(Object(key))) all.push_back(p);
        return all;
    };
    // Counts by x and z only; y is left out of the comparison.
    auto count_at = [](const std::vector<MATH_tdst_Vector>& all, float x, float z) {
        size_t n = 0;
        for (const MATH_tdst_Vector& p : all) n += std::fabs(p.x - x) < 1e-3f && std::fabs(p.z - z) < 1e-3f;
        return n;
    };
    struct Case {
        const char* what;
        float x, top;  // where the sword stands, the surface's height below its tip
        uint8_t wall_byte;
        bool particles;
    } const cases[] = {
        {"the wall: weapon-hit particles 2 of its byte", 5.5f, 3.0f, 0x20, true},
        {"a byte without particles", 5.5f, 3.0f, 0x00, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases differ only in this byte: 0x20 has 2 in its upper four bits and gives
        // particles, 0x00 gives none at the same place.
        wall->uc_Extra = c.wall_byte;
        Place(sword, {c.x, 0.0f, c.top - 0.2f});
        // The marks of the wet-ground object are looked for 0.25 above the surface, at 3.25, and
        // the material's particles on the surface itself, at 3.0. Both are counted beforehand, as
        // the cases share the same place.
        const size_t marks = count_at(globalfix::EmissionsSinceLoad(wet), c.x, c.top + 0.25f);
        const size_t raised = count_at(dust(), c.x, c.top);
        Send(268);
        EXPECT_EQ(count_at(globalfix::EmissionsSinceLoad(wet), c.x, c.top + 0.25f), marks) << "not wet ground";
        EXPECT_EQ(count_at(dust(), c.x, c.top) > raised, c.particles);
    }
    wall->uc_Extra = 0;
}

TEST_F(Events, TheHeldObjectGoesIntoTheHandBoneUpsideDown) {
    // Five bones, each a plain object of the skeleton's group.
    std::string bones = "[group 0x0B1D0000]\nlist = 0x0B1D0001\nword = 0\n";
    for (int b = 0; b < 5; ++b) bones += "member = " + Hex(0x0B1D0003u + b) + "\n";
    bones += "\n[bonetable 0x0B1D0002]\n";
    for (int b = 0; b < 5; ++b) bones += "bone = " + std::to_string(b) + " " + std::to_string(b) + " 253\n";
    for (int b = 0; b < 5; ++b)
        bones += "\n[object " + Hex(0x0B1D0003u + b) + "]\nworld = 0x0B100003\nname = \"Bone" + std::to_string(b) +
                 "\"\nidentity = BaseObject ExtendedObject HasInitialMatrix\nstatus = HiddenAtLoad\nposition = 0 0 1\n";
    AddManifest(bones);
    // The skeleton and bone table have to be in the hero's description before the load, or he has
    // no bone for the object to hang on.
    hero_fields = "skeleton = 0x0B1D0000\nbones = 0x0B1D0002\n";
    const uint32_t cup_key = AddPlain("Cup", {1.0f, 1.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Load());
    // Bone 4 is the last of the five, the object with key 0x0B1D0007.
    OBJ_tdst_GameObject* hand = AI_EvalFunc_ANIBoneObjectGet_C(hero, 4);
    ASSERT_NE(hand, nullptr);
    OBJ_tdst_GameObject* cup = Object(cup_key);
    V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(cup);
    Send(215);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(cup), hand);
    // The offsets checked are local to the hand bone, so they do not depend on where the hero
    // stands.
    const MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(cup);
    ASSERT_NE(local, nullptr);
    EXPECT_NEAR(local->T.x, 0.0409f, 1e-6f);
    EXPECT_NEAR(local->T.y, 0.0377f, 1e-6f);
    EXPECT_NEAR(local->T.z, 0.27f, 1e-6f);
    const MATH_tdst_Vector x = MATH_GetRowI(local), y = MATH_GetRowJ(local), z = MATH_GetRowK(local);
    // A half turn about his hand's X axis: the object hangs upside down.
    EXPECT_EQ(x.x, 1.0f);
    EXPECT_EQ(y.y, -1.0f);
    EXPECT_EQ(z.z, -1.0f);
}

TEST_F(Events, TheHeldObjectIsDestroyedAndForgotten) {
    const uint32_t cup_key = AddPlain("Cup", {1.0f, 1.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* cup = Object(cup_key);
    V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(cup);
    Send(216);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), 0u);
    // The object's memory is still readable after the event; the hidden status is what shows that
    // it was destroyed.
    EXPECT_NE(cup->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u) << "destroyed";
    // With nothing held it only clears the reference.
    Send(216);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), 0u);
}

TEST_F(Events, TheDynamicsFlagAndTheSheathingByState) {
    // The hero needs a secondary action slot for the sheathing, which is checked through secondary
    // action 437 below.
    hero_fields = "identity+ = SecondaryAction\n";
    ASSERT_NO_FATAL_FAILURE(Load());
    Send(267, 1);
    EXPECT_NE(AI_EvalFunc_DYNFlagsGet_C(hero) & 0x40000, 0);
    Send(267, 0);
    EXPECT_EQ(AI_EvalFunc_DYNFlagsGet_C(hero) & 0x40000, 0);
    // 263 in movement: the sword goes, the move action of his class and mode.
    V<int32_t>(Tarvo_mi_BehaviourState) = 3;
    V<int32_t>(Tarvo_mb_WeaponDrawn) = 1;
    V<int32_t>(Tarvo_mb_OnGround53) = 1;
    V<int32_t>(Tarvo_mi_MoveClass) = 1;
    // The entry for state 3, class 1 and mode 2 gets a value of its own, so that action 17 shows
    // that all three indices were used. Mode 2 is the one the event picks here, with the
    // wet-ground flag set.
    tarvo::Elem2<int32_t>(InstanceOf(hero), Tarvo_mai_MoveActions_Data, 3, 1, 2) = 17;
    // The idle stage and loop count start above 0 to show that sheathing resets both.
    V<int32_t>(Tarvo_mi_IdleStage) = 2;
    V<int32_t>(Tarvo_mi_IdleLoopCount) = 4;
    Send(263);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_WeaponDrawn), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveMode), 2);
    EXPECT_EQ(Action(), 17);
    EXPECT_EQ(AI_EvalFunc_ACTSecondaryActionGet_C(hero), 437);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_IdleStage), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_IdleLoopCount), 0);
    // In the fight stance: target and class forgotten, back to movement.
    V<int32_t>(Tarvo_mi_BehaviourState) = 10;
    // Both references are filled first, each with a different actor, so their clearing can be
    // seen. The move class is still 1 from the part above and has to fall to 0.
    V<uint32_t>(Tarvo_mo_TargetActor) = plat::ToEngineAddress(actor_a);
    V<uint32_t>(Tarvo_mo_StrikeObject) = plat::ToEngineAddress(actor_b);
    Send(263);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_TargetActor), 0u);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_StrikeObject), 0u);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveClass), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 3);
}

}  // namespace
