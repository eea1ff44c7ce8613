// Hint zones: switching on and arming, every simple zone's hint, condition
// and way out, the zones that keep the global hints 0 and 6 away, and the
// scripted lessons.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/AIkeytable.h"
#include "GameScripts/GameFlow/HintZones.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "HintWorld.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"

namespace {

using hinttest::HintWorld;

// Where the zone stands: its box spans 3..5 in x, -1..1 in y, 0..2 in z.
const MATH_tdst_Vector kZoneAt{4.0f, 0.0f, 0.0f};
// Inside on each axis: x 4 lies between 3 and 5, y 0 between -1 and 1, z 0.5 between 0 and 2.
const MATH_tdst_Vector kInside{4.0f, 0.0f, 0.5f};
// Only x differs from kInside. At -4 the hero is 7 m from the nearest face at x 3, so he is
// clearly outside without any other change.
const MATH_tdst_Vector kOutside{-4.0f, 0.0f, 0.5f};

// What track slot 0 of the zone holds shortly after the hero has gone out: still the active track
// (Stays), the arming track again (Leaves), or nothing (Ends).
enum class Out { Stays, Leaves, Ends };

// What the hero does.
struct HeroState {
    // The defaults are a hero at rest, unarmed and with full life, so a case names only the values
    // that differ.
    int32_t group = 0, move = 0, shimmy = 0, weapon = 0, life = 100;
    float sight_x = 0.0f;
};

// A test first calls Build, then sets the scene with Place, Act or Fight, lets frames pass and
// reads Track() and Requested(). The setters only write state; what the zone makes of it shows
// after RunFrames.
class HintZoneWorld : public HintWorld {
protected:
    // One zone with the active track `key`, armed only while the hero is
    // inside unless `inside_only` is 0.
    void Build(uint32_t key, int32_t on = 1, int32_t inside_only = 1, MATH_tdst_Vector at = kZoneAt,
               const std::string& box = "-1 -1 0 1 1 2") {
        // The order matters: Describe lays out the base world, Add puts the zone in, and Finish
        // loads it all. Objects can be looked up by name only after that, which is why zone,
        // active and arm are fetched at the end.
        Describe();
        scriptmodel::ModelObject z;
        z.name = "Zone";
        z.layout = "HintZone";
        z.position = at;
        z.fields = "box = " + box;
        // Slot 0 starts on the arming track, and it is the slot Track() reads. The active track is
        // in no slot yet; the zone knows it only through mk_Track.
        z.tracks[0] = HintZone_C_Key_trk_Arm;
        z.tracks[1] = HintZone_C_Key_trk_Messages;
        z.tracks[2] = HintZone_C_Key_trk_EnableMessages;
        // The active track is listed separately because none of the three slots names it, yet
        // mk_Track and the Fn(key) lookup below both need its key to resolve.
        z.functions = {key};
        const std::string bank = std::to_string(hinttest::kTextBank);
        // The four texts alternate between entries 0 and 1 of the one test bank, so two texts
        // serve all four fields.
        z.values = {"mb_On " + std::to_string(on), "mb_InsideOnly " + std::to_string(inside_only),
                    "mk_Track " + std::to_string(key), "mt_Text1 " + bank + " 0", "mt_Text2 " + bank + " 1",
                    "mt_Text3 " + bank + " 0", "mt_Text4 " + bank + " 1"};
        Add(z);
        // The last moment at which a case can still describe objects of its own, since Finish
        // loads the world.
        if (before_load) before_load();
        // A fatal gtest assertion leaves only the function it stands in. The wrapper stops Build
        // here, and each test wraps Build in the same way, or it would go on with null pointers.
        ASSERT_NO_FATAL_FAILURE(Finish());
        zone = Object("Zone");
        active = Fn(key);
        arm = Fn(HintZone_C_Key_trk_Arm);
        ASSERT_NE(active, nullptr);
        ASSERT_NE(arm, nullptr);
        // The zone's field holds an engine address, not a host pointer, so the pointer is
        // converted before comparing. This shows that the load turned the key in mk_Track into the
        // very function the tests compare with.
        ASSERT_EQ(GetReference(zone, "mk_Track"), plat::ToEngineAddress(active));
    }
    // Resolves a track key to its function. Address 0 means the key is unknown and becomes
    // nullptr, which Build's assertions then report.
    static AI_Function* Fn(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a ? static_cast<AI_Function*>(plat::FromEngineAddress(a)) : nullptr;
    }
    // Moves the hero at once, with no walk between, so the zone finds him at the new place in the
    // next frame it looks.
    void Place(MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(player, &p); }
    // Writes every field of the state, defaults included, so nothing from an earlier call remains.
    // After Fight(), even Act(kIdle) puts the weapon away and restores life to 100; tests that
    // need the weapon drawn must set mb_WeaponDrawn again afterwards.
    void Act(const HeroState& h) {
        Hero("mi_BehaviourState", h.group);
        Hero("mi_MoveId", h.move);
        Hero("mi_ShimmyDirection", h.shimmy);
        Hero("mb_WeaponDrawn", h.weapon);
        Hero("mi_Life", h.life);
        // Keeps the sight a unit vector for the values used: 1 gives (1, 0, 0), -1 gives (-1, 0,
        // 0), and 0 turns him along y as (0, 1, 0) instead of leaving a zero vector.
        const MATH_tdst_Vector sight{h.sight_x, h.sight_x == 0.0f ? 1.0f : 0.0f, 0.0f};
        AI_EvalFunc_OBJSightSet_C(player, &sight);
    }
    // The track now in slot 0: arm while the zone waits, active while it teaches, nullptr once a
    // track has ended for good.
    AI_Function* Track() { return InstanceOf(zone)->apst_Tracks[0]; }
    // A fight the hero is in with his weapon drawn: the combat alert.
    void Fight() {
        // The director must name the hero as target, have an attacker value and count an enemy.
        // Tests that want a fight without the drawn weapon set these three by hand.
        SetObject(director, "mk_Target0", player);
        SetInt(director, "mi_AttackerValue", 1);
        SetInt(director, "mi_FightCount", 1);
        Hero("mb_WeaponDrawn", 1);
    }

    // Null until Build has run; a test must not use them before.
    OBJ_tdst_GameObject* zone = nullptr;
    AI_Function* active = nullptr;
    AI_Function* arm = nullptr;
    // Further objects a case describes before the world loads.
    std::function<void()> before_load;
};

TEST(HintTables, TheLayoutsAreSoundAndTheCountsAndPrioritiesLieWhereTheyAreRead) {
    for (const AI_tdst_ModelLayout* l : {&HintManager_gst_Layout, &HintZone_gst_Layout, &GameState_gst_Layout}) {
        // An empty fault list means the layout is sound. The name is printed because the loop
        // covers three layouts.
        EXPECT_TRUE(AI_LayoutFaults(*l).empty()) << l->sz_Name;
    }
    const AI_tdst_LayoutVar* counts = AI_pst_LayoutFind(GameState_gst_Layout, "ma_HintCounts");
    ASSERT_NE(counts, nullptr);
    // The variable itself begins at 0x1c; the counts are read from 4 bytes further on, at 0x20.
    EXPECT_EQ(counts->i_Offset + 4, 0x20);
    // Twenty-eight counts, so valid hint numbers for SetCount and Count run from 0 to 27.
    EXPECT_EQ(counts->uw_Dim0, 28);
    const AI_tdst_LayoutVar* priorities = AI_pst_LayoutFind(HintManager_gst_Layout, "ma_Priority");
    ASSERT_NE(priorities, nullptr);
    EXPECT_EQ(priorities->i_Offset + 4, 0x48);
    // No 4 is added here, as the size is taken from the variable's own start: 0x44 plus 0x170
    // bytes ends at 0x1b4.
    EXPECT_EQ(priorities->i_Offset + int32_t(AI_ul_LayoutVarBytes(*priorities)), 0x1b4);
}

TEST(HintTables, EveryZoneTrackAndSharedTrackIsBoundOnceInTheGameTable) {
    std::vector<uint32_t> keys(std::begin(HintZone_gaul_TrackKeys), std::end(HintZone_gaul_TrackKeys));
    // adjacent_find compares neighbours only, so the keys are sorted first to bring equal ones
    // together.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    // A key without a native body yields null; it is printed in hex to match how keys are written
    // in the code.
    for (const uint32_t k : keys) EXPECT_NE(AI_pfn_FindNativeCode(k), nullptr) << std::hex << k;
    // The shared bodies: the message drop and the message box.
    EXPECT_EQ(AI_pfn_FindNativeCode(HintManager_C_Key_trk_DrainMessages), AI_pfn_FindNativeCode(0x33001417u));
    EXPECT_EQ(AI_pfn_FindNativeCode(HintZone_C_Key_trk_EnableMessages), AI_pfn_FindNativeCode(0x0600309Cu));
    // Two unbound keys would both yield null and pass as equal in the comparison above, so null is
    // excluded separately.
    EXPECT_NE(AI_pfn_FindNativeCode(HintZone_C_Key_trk_EnableMessages), nullptr);
}

// ------------------------------------------------------------------ switching on and arming

TEST_F(HintZoneWorld, MessageOneHundredTenSwitchesTheZoneOnAndItArmsOnlyWithTheHeroInside) {
    // The zone starts switched off, with its inside switch on.
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone41, 0));
    Place(kInside);
    // The hero already stands in the box, so being switched off is the only thing that holds the
    // zone back.
    RunFrames(5);
    EXPECT_EQ(Track(), arm) << "off: it waits";
    EXPECT_EQ(Requested(), -1);
    AI_Message m{};
    m.pst_Sender = hm;
    // A message of another type first: the zone must ignore it and keep mb_On at 0.
    m.i_Type = 109;
    AI_EvalFunc_MSGSend_C(zone, &m);
    RunFrames(3);
    EXPECT_EQ(GetInt(zone, "mb_On"), 0);
    // The same message with only its type changed, so the type alone makes the difference.
    m.i_Type = HintZone_C_SwitchOnMessage;
    AI_EvalFunc_MSGSend_C(zone, &m);
    RunFrames(5);
    // The hero has not moved since the zone was off. Switching on is enough; he does not have to
    // enter again.
    EXPECT_EQ(GetInt(zone, "mb_On"), 1);
    EXPECT_EQ(Track(), active);
    EXPECT_EQ(Requested(), 55);
    Place(kOutside);
    // Going out does two things: the arming track returns to slot 0, and the request is withdrawn,
    // back to -1.
    RunFrames(3);
    EXPECT_EQ(Track(), arm);
    EXPECT_EQ(Requested(), -1);
}

// With mb_InsideOnly at 0 the arming track starts the active one although the hero is outside. The
// active track then finds him outside and goes back, so the zone swings between the two.
TEST_F(HintZoneWorld, WithoutTheInsideSwitchItStartsWhereverTheHeroIsAndLeavesAgain) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone41, 1, 0));
    Place(kOutside);
    std::vector<AI_Function*> seen;
    // The track is noted after every single frame, as a look at the end could catch either one.
    // The test asks only that both occur within four frames, not in which frame.
    for (int i = 0; i < 4; ++i) {
        RunFrames(1);
        seen.push_back(Track());
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), active), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), arm), seen.end());
}

TEST_F(HintZoneWorld, ArmingClearsTheFlagsAndTheTimer) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone41));
    // 5 is neither the cleared value nor a likely start value, so a 0 read later must come from
    // the arming.
    for (const char* v : {"mi_State", "mi_FlagA", "mi_FlagB", "mi_FlagC"}) SetInt(zone, v, 5);
    SetFloat(zone, "mf_Timer", 3.0f);
    Place(kInside);
    // One frame with the hero inside is enough for the arming track to clear the fields.
    RunFrames(1);
    for (const char* v : {"mi_State", "mi_FlagA", "mi_FlagB", "mi_FlagC"}) EXPECT_EQ(GetInt(zone, v), 0) << v;
    EXPECT_FLOAT_EQ(GetFloat(zone, "mf_Timer"), 0.0f);
}

// ------------------------------------------------------------------ the simple zones

struct SimpleCase {
    // The active track under test; it goes to Build, which makes it the zone's mk_Track.
    uint32_t key;
    HeroState inside;   // what he does inside
    int32_t post;       // the hint requested after 40 frames inside (-1 none)
    HeroState outside;  // what he does once outside
    Out out;
};

// A hero in the given behaviour group and move, otherwise at rest. Zones look at the group, the
// move or both, so a case may leave the move at 0.
HeroState G(int32_t group, int32_t move = 0) {
    HeroState h;
    h.group = group;
    h.move = move;
    return h;
}
// The state in which the global hint 0 is requested when no zone prevents it. Several zones post
// under it, and others hold back under it.
HeroState G7() {
    HeroState h = G(7, 1072);
    h.shimmy = 1;
    return h;
}
// Half life, for the zone that posts hint 10 to a hurt hero and nothing at full life.
HeroState Hurt() {
    HeroState h;
    h.life = 50;
    return h;
}
// Builds on G7, so the hero is in group 7 as well as turned. A test that wants only the direction
// must reset the group afterwards.
HeroState Sight(float x) {
    HeroState h = G7();
    h.sight_x = x;
    return h;
}

// Gives the zone fixture a table row as parameter. Each row runs as its own test on a newly built
// world, so rows cannot affect one another.
class SimpleZones : public HintZoneWorld, public testing::WithParamInterface<SimpleCase> {};

// Runs one row in two stages: inside, the requested hint is compared; outside, the track in slot 0
// is compared.
TEST_P(SimpleZones, PostItsHintUnderItsConditionAndGoItsWayOut) {
    const SimpleCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(c.key));
    // The state is set before the hero is placed, so the zone sees him already in his move on his
    // first frame inside.
    Act(c.inside);
    Place(kInside);
    RunFrames(40);
    EXPECT_EQ(Requested(), c.post);
    // State and place change together before any frame runs. The zone must decide on both at once:
    // with zone 19 an idle hero outside makes it leave, while one in move 1052 keeps it active.
    Act(c.outside);
    Place(kOutside);
    RunFrames(3);
    // Only slot 0 is compared here. The hint is not, because a zone that stays may still be
    // posting.
    switch (c.out) {
    case Out::Stays: EXPECT_EQ(Track(), active); break;
    case Out::Leaves: EXPECT_EQ(Track(), arm); break;
    case Out::Ends: EXPECT_EQ(Track(), nullptr); break;
    }
}

// Used for either stage when nothing but the hero's place should count.
const HeroState kIdle{};

// Rows for the same zone differ in one thing to pin its condition. Zone 32 stays for move 1056 but
// leaves for 1052; zone 49 posts 58 with the sight at x 1 and 57 at 0 or -1. A post of 0 is the
// global hint 0, which these zones let through; only -1 means that nothing is requested.
INSTANTIATE_TEST_SUITE_P(
    Table, SimpleZones,
    testing::Values(
        SimpleCase{HintZone_C_Key_trk_Zone17, kIdle, 28, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone19, kIdle, 30, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone19, kIdle, 30, G(5, 1052), Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone20, kIdle, 31, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone21, kIdle, 32, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone21, kIdle, 32, G(9, 1093), Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone22, kIdle, -1, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone22, Hurt(), 10, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone24, kIdle, 36, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone24, G7(), -1, G7(), Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone25, G(8), 37, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone25, kIdle, -1, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone26, G(8), 38, G(8), Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone26, G(8), 38, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone27, G7(), 39, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone28, G7(), 40, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone29, kIdle, 41, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone30, G(9, 1091), 42, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone31, G(9, 1091), 43, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone32, kIdle, 44, G(5, 1056), Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone32, kIdle, 44, G(5, 1052), Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone33, G(5, 1052), 45, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone33, kIdle, -1, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone34, kIdle, 46, G(5, 1052), Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone36, G(8), 51, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone39, kIdle, 53, G(5, 1052), Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone40, kIdle, 54, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone40, G7(), 0, G7(), Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone41, kIdle, 55, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone46, G7(), 60, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone47, kIdle, 59, G(5, 1056), Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone48, kIdle, 56, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone49, Sight(1.0f), 58, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone49, Sight(0.0f), 57, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone49, Sight(-1.0f), 57, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone50, kIdle, 61, G(5, 1052), Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone54, kIdle, -1, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone55, kIdle, 72, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone56, G7(), 87, G7(), Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone56, G7(), 87, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone57, kIdle, -1, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone58, kIdle, 86, G(0, 1501), Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone59, kIdle, 88, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone60, G(0, 1501), 90, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone61, G(9, 1092), 89, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone62, kIdle, 70, kIdle, Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone64, kIdle, 65, kIdle, Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone67, Sight(0.0f), 57, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone67, Sight(1.0f), 0, kIdle, Out::Leaves},
        SimpleCase{HintZone_C_Key_trk_Zone69, kIdle, 48, kIdle, Out::Ends},
        SimpleCase{HintZone_C_Key_trk_Zone70, kIdle, -1, kIdle, Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone71, kIdle, 73, kIdle, Out::Stays},
        SimpleCase{HintZone_C_Key_trk_Zone71, kIdle, 73, G(5, 1056), Out::Leaves}));

// Zones that leave with the hero inside once he stops (or starts) their move.
struct InsideCase {
    // The zone, the state in which it keeps running, and the state that must send it back to
    // arming.
    uint32_t key;
    HeroState posting, then;
};

// A second table for ways out that do not depend on the volume, so the hero is never moved out.
class LeavingInside : public HintZoneWorld, public testing::WithParamInterface<InsideCase> {};

TEST_P(LeavingInside, TheZoneLeavesWithTheHeroStillInside) {
    const InsideCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(c.key));
    Act(c.posting);
    Place(kInside);
    RunFrames(3);
    // Must be fatal: a zone that never became active would still have the arming track in its slot
    // and pass the last check.
    ASSERT_EQ(Track(), active);
    Act(c.then);
    // Exactly one frame. The hero is still inside, so the arming track may start the active one
    // again soon after, and a later look could miss the return.
    RunFrames(1);
    EXPECT_EQ(Track(), arm);
}

INSTANTIATE_TEST_SUITE_P(Table, LeavingInside,
                         testing::Values(InsideCase{HintZone_C_Key_trk_Zone59, kIdle, G7()},
                                         InsideCase{HintZone_C_Key_trk_Zone60, G(0, 1501), kIdle},
                                         InsideCase{HintZone_C_Key_trk_Zone61, G(9, 1092), kIdle},
                                         InsideCase{HintZone_C_Key_trk_Zone40, kIdle, G7()}));

// Entry 57 asks the object registry for a breakable within 3 m of the
// hero, its height from 0.3 m below his feet to 0.7 m above: hint 1 while
// it may be posted and his sword is away, else hint 47; nothing without
// one. The search looks all round him.
TEST_F(HintZoneWorld, Entry57PostsByTheBreakableTheRegistryFindsNearTheHero) {
    // Build calls this before it loads the world, because the registry and the two objects have to
    // be described by then.
    before_load = [this] {
        scriptmodel::ModelObject registry;
        registry.name = "Registry";
        registry.layout = "ObjectRegistry";
        registry.key = ObjectRegistry_C_ObjectKey;
        registry.position = {0.0f, -8.0f, 0.0f};
        Add(registry);
        AddPlain("Pot", {20.0f, 20.0f, 0.0f});
        AddPlain("Box", {20.0f, -20.0f, 0.0f});
    };
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone57));
    OBJ_tdst_GameObject* registry = Object(ObjectRegistry_C_ObjectKey);
    OBJ_tdst_GameObject* pot = Object("Pot");
    OBJ_tdst_GameObject* box = Object("Box");
    // Registration waits until after the load, as it needs the live objects. The pot gets the
    // breakable type and the box the next type number, so the box must never be found.
    ObjectRegistry_fn_AddTyped(registry, ObjectRegistry_C_Type_Breakable, pot);
    ObjectRegistry_fn_AddTyped(registry, ObjectRegistry_C_Type_Breakable + 1, box);
    Act(Sight(1.0f));
    // Sight(1.0f) also brings group 7 with it, so the group is put back to 0 and the direction
    // along x kept.
    Hero("mi_BehaviourState", 0);
    Place(kInside);  // (4, 0, 0.5), looking along x
    // Far out of reach: 16 m in x and 20 m in y from the hero, over 25 m in all.
    const MATH_tdst_Vector away{20.0f, 20.0f, 0.0f};
    // Each row gives both places, the sword, the count left for hint 1 and the hint expected, with
    // -1 for none.
    const struct {
        const char* what;
        MATH_tdst_Vector pot, box;
        int32_t weapon, count1, post;
    } kCases[] = {
        {"2 m ahead, the sword away", {6.0f, 0.0f, 0.5f}, away, 0, 3, 1},
        {"2 m behind him", {2.0f, 0.0f, 0.5f}, away, 0, 3, 1},
        {"a quarter metre below his feet", {4.5f, 1.0f, 0.25f}, away, 0, 3, 1},
        {"the sword drawn", {6.0f, 0.0f, 0.5f}, away, 1, 3, 47},
        {"hint 1 told out", {6.0f, 0.0f, 0.5f}, away, 0, 0, 47},
        {"3.5 m away", {7.5f, 0.0f, 0.5f}, away, 0, 3, -1},
        {"1 m above his feet", {5.0f, 0.0f, 1.5f}, away, 0, 3, -1},
        {"only an object of another type near", away, {5.0f, 0.0f, 0.5f}, 0, 3, -1},
    };
    // All rows run in the same world, so each sets everything it depends on. The reach is measured
    // from the hero at (4, 0, 0.5): the pot at (4.5, 1, 0.25) is about 1.12 m away and 0.25 m
    // down, so it is found; x 7.5 is 3.5 m away, and z 1.5 is 1 m up, so neither is.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        AI_EvalFunc_OBJPosSet_C(pot, &c.pot);
        AI_EvalFunc_OBJPosSet_C(box, &c.box);
        Hero("mb_WeaponDrawn", c.weapon);
        // With no count left, hint 1 may no longer be posted, and the zone falls back to hint 47
        // although the sword is away.
        SetCount(1, c.count1);
        RunFrames(3);
        EXPECT_EQ(Requested(), c.post);
        // Finding nothing near only withholds the hint; it is no reason for the zone to leave.
        EXPECT_EQ(Track(), active) << "he stays inside";
    }
}

TEST_F(HintZoneWorld, Entry35ShowsHint50UntilRequestedOnceThenSwitchesItselfOff) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone35));
    Place(kInside);
    RunFrames(3);
    // The request outlives the track that made it: the zone is already off and back on its arming
    // track while hint 50 is still requested.
    EXPECT_EQ(Requested(), 50);
    EXPECT_EQ(GetInt(zone, "mb_On"), 0);
    EXPECT_EQ(Track(), arm);
    // Its 5 s of display, then nothing: the zone stays off with the hero inside.
    RunFrames(6 * 60);
    EXPECT_EQ(Requested(), -1);
    EXPECT_EQ(Track(), arm);
}

// The hero is outside and the inside switch is off. Zone 41 goes back and forth in that position;
// this one still posts its hint.
TEST_F(HintZoneWorld, Entry35NeverLooksAtTheVolume) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone35, 1, 0));
    Place(kOutside);
    RunFrames(3);
    EXPECT_EQ(Requested(), 50);
}

TEST_F(HintZoneWorld, ZonesClearingCountSixKeepTheGlobalHintSixAway) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone29));
    // Group 9 with move 1091 calls up the global hint 6. Showing this outside first proves that
    // the zone, not a missing condition, removes it later.
    Act(G(9, 1091));
    Place(kOutside);
    RunFrames(3);
    EXPECT_EQ(Requested(), 6) << "the global hint without the zone";
    Place(kInside);
    RunFrames(3);
    EXPECT_EQ(Count(6), 0);
    // Nothing at all is requested: the global hint has no count left, and the zone's own hint 41,
    // which it posts for an idle hero, does not come in this move either.
    EXPECT_EQ(Requested(), -1);
}

TEST_F(HintZoneWorld, ZonesClearingCountZeroKeepTheGlobalHintZeroAway) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone24));
    // The state for the global hint 0, shown outside first as a control. Inside, zone 24 clears
    // the count and holds back its own hint 36.
    Act(G7());
    Place(kOutside);
    RunFrames(3);
    EXPECT_EQ(Requested(), 0) << "the global hint without the zone";
    Place(kInside);
    RunFrames(3);
    EXPECT_EQ(Count(0), 0);
    EXPECT_EQ(Requested(), -1);
}

TEST_F(HintZoneWorld, Entry54PostsInACombatAlertUntilBothActionCountsReachTwo) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone54));
    Place(kInside);
    Fight();
    RunFrames(3);
    EXPECT_EQ(Requested(), 82);
    // One count at 2 and the other at 1 must not stop the hint; it goes only when both have
    // reached 2.
    SetInt(hm, "mi_Action523Count", 2);
    SetInt(hm, "mi_Action521Count", 1);
    RunFrames(2);
    EXPECT_EQ(Requested(), 82);
    SetInt(hm, "mi_Action521Count", 2);
    RunFrames(2);
    // Only this hint has to be gone. The fight goes on, so another hint may be requested in its
    // place.
    EXPECT_NE(Requested(), 82);
}

// ------------------------------------------------------------------ scripted zones

TEST_F(HintZoneWorld, Entry52BlocksHintsOneToFiveForGoodAndEnds) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone52));
    Place(kInside);
    RunFrames(3);
    // The zone sets a flag on the hint manager and its own track ends at once.
    EXPECT_EQ(GetInt(hm, "mb_BlockHints"), 1);
    EXPECT_EQ(Track(), nullptr);
    // The counts are refilled after the zone's track has ended, so it is the flag left behind that
    // clears them again one frame later.
    for (const int n : {1, 2, 3, 5}) SetCount(n, 3);
    RunFrames(1);
    for (const int n : {1, 2, 3, 5}) EXPECT_EQ(Count(n), 0) << n;
    // Hint 4 is the exception: the block passes over it, and its count keeps its 3.
    EXPECT_EQ(Count(4), 3);
}

TEST_F(HintZoneWorld, Entry53PostsTenSecondsIntoTheAlertForFiveThenEveryThirty) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone53));
    Place(kInside);
    RunFrames(3);
    EXPECT_EQ(Requested(), -1);
    Fight();
    // The clock starts with the alert and not with the hero's entry, which came some frames
    // earlier.
    const double start = Seconds();
    std::vector<std::pair<double, double>> shown;  // from, to
    bool on = false;
    // 80 s are enough for three showings, expected at about 10 to 15, 40 to 45 and 70 to 75 s.
    for (int i = 0; i < 80 * 60; ++i) {
        RunFrames(1);
        const bool now = Requested() == 81;
        // A showing begins when the hint is requested now but was not in the frame before; its end
        // is unknown and stays 0 until the request goes. The next line fills it in on the opposite
        // change.
        if (now && !on) shown.push_back({Seconds() - start, 0.0});
        if (!now && on) shown.back().second = Seconds() - start;
        on = now;
    }
    // Fatal, because the checks below index the first three showings.
    ASSERT_GE(shown.size(), 3u);
    // The tolerance of 0.1 s is six frames, room for the frames the zone needs to notice and post.
    EXPECT_NEAR(shown[0].first, 10.0, 0.1);
    EXPECT_NEAR(shown[0].second - shown[0].first, 5.0, 0.1);
    EXPECT_NEAR(shown[1].first - shown[0].first, 30.0, 0.1);
    EXPECT_NEAR(shown[2].first - shown[1].first, 30.0, 0.1);
}

TEST_F(HintZoneWorld, Entry66PostsForTenSecondsOfEachTwentyFiveAndEndsWhenTheFightDoes) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone66));
    Place(kInside);
    // All counts from 0 to 22 are filled first, so a 0 found afterwards is the zone's work.
    for (int n = 0; n < 23; ++n) SetCount(n, 3);
    SetObject(director, "mk_Target0", player);
    SetInt(director, "mi_AttackerValue", 1);
    // Attacked with no enemy counted: the answer -1 counts as a fight.
    SetInt(director, "mi_FightCount", 0);
    RunFrames(3);
    EXPECT_EQ(Requested(), 71);
    // Hint 5 is spared while its neighbours are cleared.
    for (const int n : {1, 2, 3, 4, 21, 22}) EXPECT_EQ(Count(n), 0) << n;
    EXPECT_EQ(Count(5), 3);
    // 11 s takes the time past the ten seconds of display. The next 15 s make 26 in all, past the
    // period of 25, so the hint is back.
    RunFrames(11 * 60);
    EXPECT_EQ(Requested(), -1);
    RunFrames(15 * 60);
    EXPECT_EQ(Requested(), 71);
    EXPECT_EQ(GetInt(zone, "mi_FlagA"), 1);
    // Without an attacker value the fight is over, and the track ends instead of returning to the
    // arming track.
    SetInt(director, "mi_AttackerValue", 0);
    RunFrames(2);
    EXPECT_EQ(Track(), nullptr);
}

TEST_F(HintZoneWorld, Entry51TeachesByCombatAndWeapon) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone51));
    Place(kInside);
    // Fight() is not used because it would also draw the weapon, and the first check needs the
    // fight without it.
    SetObject(director, "mk_Target0", player);
    SetInt(director, "mi_AttackerValue", 1);
    SetInt(director, "mi_FightCount", 1);
    RunFrames(3);
    EXPECT_EQ(Requested(), 1) << "in a fight without the weapon";
    Hero("mb_WeaponDrawn", 1);
    RunFrames(3);
    EXPECT_EQ(Requested(), 2) << "in a fight with it";
    SetInt(hm, "mb_Alternate", 1);
    // The zone's state is put back to 0 by hand so that the alternating lesson starts from its
    // beginning.
    SetInt(zone, "mi_State", 0);
    RunFrames(3);
    EXPECT_EQ(Requested(), 5);
    // Each step is 8 s, half of the 16 s cycle: hint 5 at the start, hint 2 in the second half,
    // and hint 5 again when the cycle begins anew.
    RunFrames(8 * 60);
    EXPECT_EQ(Requested(), 2);
    RunFrames(8 * 60);
    EXPECT_EQ(Requested(), 5) << "the timer restarts after 16 s";
    SetInt(director, "mi_AttackerValue", 0);
    SetInt(hm, "mb_FightBegun", 1);
    RunFrames(3);
    EXPECT_EQ(Requested(), 3) << "after the fight with the weapon still drawn";
    // The end of the fight changes the hint but does not end the lesson.
    EXPECT_EQ(Track(), active);
}

TEST_F(HintZoneWorld, Entry45CountsTheDirectorsEventsAndQueuesItsVoiceEventAtTwo) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone45));
    Place(kInside);
    SetCount(14, 4);
    RunFrames(3);
    // The zone keeps the event counter it started from in mi_State. It is read before any event
    // comes, and the later counter values are given relative to it.
    const int32_t base = GetInt(zone, "mi_State");
    SetInt(director, "mi_EventCounterB", base + 1);
    RunFrames(1);
    EXPECT_EQ(Count(14), 3);
    EXPECT_TRUE(hinttest::g_voices.empty());
    // The second event lowers the count from 3 to 2, and that is the moment the voice event is
    // queued.
    SetInt(director, "mi_EventCounterB", base + 2);
    RunFrames(1);
    EXPECT_EQ(Count(14), 2);
    ASSERT_EQ(hinttest::g_voices.size(), 1u);
    EXPECT_EQ(hinttest::g_voices[0].event, 0xF00B0003u);
    EXPECT_EQ(hinttest::g_voices[0].speaker, zone);
    // The counter jumps by two at once. Both events are taken off the count, which goes from 2 to
    // 0 and ends the track.
    SetInt(director, "mi_EventCounterB", base + 4);
    RunFrames(3);
    EXPECT_EQ(Count(14), 0);
    EXPECT_EQ(hinttest::g_voices.size(), 1u) << "state bit 19 keeps it to once";
    EXPECT_EQ(Track(), nullptr);
}

TEST_F(HintZoneWorld, Entry23TeachesTheJumpThenTheHang) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone23));
    Place(kInside);
    RunFrames(3);
    EXPECT_EQ(Requested(), 33);
    // The zone has moved on to waiting for the jump, which comes next as group 5 with move 1052.
    EXPECT_EQ(GetInt(zone, "mi_State"), 1);
    Act(G(5, 1052));
    RunFrames(2);
    EXPECT_EQ(Requested(), 34);
    // Hint 34 stays its 5 s, then the jump's hint again.
    Act(kIdle);
    // With the two frames before, this is just over 4 s into hint 34, so it must still stand. The
    // 65 frames that follow bring it past 5 s.
    RunFrames(4 * 60);
    EXPECT_EQ(Requested(), 34);
    RunFrames(60 + 5);
    EXPECT_EQ(Requested(), 33);
    Place(kOutside);
    RunFrames(2);
    EXPECT_EQ(Track(), arm);
}

TEST_F(HintZoneWorld, Entry43PostsUntilTheHeroLeavesOrMakesTheMoveThenWaitsASecondAndAHalf) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone43));
    Place(kInside);
    RunFrames(3);
    EXPECT_EQ(Requested(), 74);
    // Group 25 with move 2501 is the move taught here. Hint 74 stays requested through the wait
    // that follows.
    Act(G(25, 2501));
    RunFrames(80);
    EXPECT_EQ(Track(), active) << "1.33 s after the move";
    EXPECT_EQ(Requested(), 74);
    // 80 and 12 frames make 92, about 1.53 s, just beyond the second and a half.
    RunFrames(12);
    EXPECT_EQ(Track(), nullptr) << "the move ends the lesson";
}

// The same wait as after the move but with another outcome: walking out returns the zone to
// arming, so it can teach again, while the move ends the track.
TEST_F(HintZoneWorld, Entry43LeavesOneAndAHalfSecondsAfterTheHeroWalkedOut) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone43));
    Place(kInside);
    RunFrames(3);
    Place(kOutside);
    RunFrames(80);
    EXPECT_EQ(Track(), active);
    RunFrames(12);
    EXPECT_EQ(Track(), arm);
}

TEST_F(HintZoneWorld, Entry37SaysItsLinesOfBothBanksWithTheirDelays) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone37));
    Hero("mb_SwordDrawAllowed", 1);
    // Gives the hero pad 0, so that the button held below counts as his.
    Hero("mi_PadId", 0);
    Place(kInside);
    SetCount(11, 3);
    SetCount(12, 3);
    RunFrames(3);
    ASSERT_EQ(Track(), active);
    // No charge left: the rewind button posts 12 and, at count 3, the hero's line 1.
    HoldButton(4, true);
    // Held for one frame and released for one, so the zone sees a single press.
    RunFrames(1);
    HoldButton(4, false);
    RunFrames(1);
    ASSERT_EQ(hinttest::g_voices.size(), 1u);
    EXPECT_EQ(hinttest::g_voices[0].speaker, player);
    EXPECT_EQ(hinttest::g_voices[0].bank, 20101);
    EXPECT_EQ(hinttest::g_voices[0].line, 1);
    EXPECT_FLOAT_EQ(hinttest::g_voices[0].delay, 0.1f);
    EXPECT_EQ(GetInt(zone, "mi_FlagA"), 1);
    // A rewind seen while dead, over once he lives: at count 2 of hint 11, line 0.
    hinttest::g_voices.clear();
    SetCount(11, 2);
    // The state is written by hand to stand for a rewind that began while the hero was dead; he is
    // alive here, so the next frame treats it as over.
    SetInt(zone, "mi_State", 1);
    RunFrames(1);
    ASSERT_EQ(hinttest::g_voices.size(), 1u);
    EXPECT_EQ(hinttest::g_voices[0].bank, 20101);
    EXPECT_EQ(hinttest::g_voices[0].line, 0);
    EXPECT_EQ(GetInt(zone, "mi_State"), 0);
    // In state 3, 10 s after the rewind press, in a fight on the rewind map
    // with life below 50: the companion, the hero and the companion again.
    hinttest::g_voices.clear();
    OBJ_tdst_GameObject* companion = Object("Global");
    // The zone reaches the companion as main actor 1, so an object has to be entered there before
    // he can speak.
    AI_EvalFunc_AIMainActorSet_C(companion, 1);
    SetInt(state, "mk_CurrentMap", 0x4D0006E2);
    SetObject(director, "mk_Target0", player);
    SetInt(director, "mi_AttackerValue", 1);
    SetInt(director, "mi_FightCount", 1);
    Hero("mi_Life", 40);
    // One charge is given here, unlike the first part, where the hero had none left.
    Hero("mi_TimeCharges", 1);
    SetInt(zone, "mi_FlagC", 3);
    // The press is dated 9.5 s back, which leaves 0.5 s, or 30 frames. After one frame it is too
    // early; after 31 more, about 10.03 s have passed.
    SetFloat(zone, "mf_Timer", AI_EvalFunc_TIMEGet_C() - 9.5f);
    RunFrames(1);
    EXPECT_TRUE(hinttest::g_voices.empty()) << "not yet 10 s";
    RunFrames(31);
    ASSERT_EQ(hinttest::g_voices.size(), 3u);
    // The three voices are expected in this order, each with its own speaker and delay, all from
    // the second bank.
    const int lines[] = {3, 5, 6};
    const float delays[] = {0.1f, 0.5f, 0.5f};
    OBJ_tdst_GameObject* speakers[] = {companion, player, companion};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hinttest::g_voices[i].bank, 110101) << i;
        EXPECT_EQ(hinttest::g_voices[i].line, lines[i]) << i;
        EXPECT_FLOAT_EQ(hinttest::g_voices[i].delay, delays[i]) << i;
        EXPECT_EQ(hinttest::g_voices[i].speaker, speakers[i]) << i;
    }
    // The step from 3 to 4 marks these lines as said. Another second in the same conditions adds
    // no fourth voice.
    EXPECT_EQ(GetInt(zone, "mi_FlagC"), 4);
    RunFrames(60);
    EXPECT_EQ(hinttest::g_voices.size(), 3u);
    // Both counts spent: the lesson ends.
    SetCount(11, 0);
    SetCount(12, 0);
    RunFrames(1);
    EXPECT_EQ(Track(), nullptr);
}

TEST_F(HintZoneWorld, Entry42PostsTheGuardHintsByTheButtonAndEndsAfterFourReleases) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone42));
    Hero("mi_PadId", 0);
    Place(kInside);
    Fight();
    RunFrames(3);
    // Hint 79 is for the button up, and hint 80 replaces it while the button is held.
    EXPECT_EQ(Requested(), 79);
    HoldButton(5, true);
    RunFrames(2);
    EXPECT_EQ(Requested(), 80);
    HoldButton(5, false);
    RunFrames(3);
    // mi_FlagB counts the releases; the press itself does not change the goal of four.
    EXPECT_EQ(GetInt(zone, "mi_FlagB"), 1);
    // The release frame posts it once more; then not for 5 s.
    EXPECT_EQ(Requested(), -1);
    RunFrames(4 * 60);
    EXPECT_EQ(Requested(), -1);
    RunFrames(60);
    EXPECT_EQ(Requested(), 79);
    // Three more rounds, making four releases with the one above. Each waits 302 frames, just past
    // the 5 s pause, before the next press.
    for (int i = 0; i < 3; ++i) {
        HoldButton(5, true);
        RunFrames(2);
        HoldButton(5, false);
        RunFrames(5 * 60 + 2);
    }
    EXPECT_EQ(GetInt(zone, "mi_FlagB"), 4);
    EXPECT_EQ(Track(), nullptr);
}

// There is no fight and no button here, so a spent count by itself is seen to end the track.
TEST_F(HintZoneWorld, Entry42EndsWithoutCountNineteen) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone42));
    Place(kInside);
    SetCount(19, 0);
    RunFrames(3);
    EXPECT_EQ(Track(), nullptr);
}

TEST_F(HintZoneWorld, Entry44CountsTheDodgesAndTheLastOneGetsTheLine) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone44));
    Place(kInside);
    SetCount(13, 2);
    RunFrames(3);
    // Each dodge is held for three frames but must take only one from the count: 2, then 1, then
    // 0. The idle frames in between separate one dodge from the next.
    for (int dodge = 0; dodge < 2; ++dodge) {
        Act(G(11, 1144));
        RunFrames(3);
        Act(kIdle);
        RunFrames(3);
    }
    EXPECT_EQ(Count(13), 0);
    // Two dodges but one voice: the first passes in silence, and only the one that brings the
    // count to 0 gets the line.
    ASSERT_EQ(hinttest::g_voices.size(), 1u);
    EXPECT_EQ(hinttest::g_voices[0].speaker, player);
    EXPECT_EQ(hinttest::g_voices[0].bank, 110101);
    EXPECT_EQ(hinttest::g_voices[0].line, 8);
    EXPECT_FLOAT_EQ(hinttest::g_voices[0].delay, 1.0f);
    // The game state's word +0xb4 remembers the line.
    int32_t said = 0;
    // The word is read by its byte offset in the object's variable buffer; copying the bytes
    // avoids casting the buffer to an integer pointer.
    std::memcpy(&said, InstanceOf(state)->pc_VarsBuffer + 0xb4, 4);
    EXPECT_EQ(said, 1);
}

TEST_F(HintZoneWorld, Entry63PostsByCountTwentyAndEndsAtZero) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone63));
    Place(kInside);
    SetCount(20, 2);
    RunFrames(3);
    // The count alone picks the hint: 67 at 2, 68 at 1, and at 0 the track ends.
    EXPECT_EQ(Requested(), 67);
    SetCount(20, 1);
    RunFrames(2);
    EXPECT_EQ(Requested(), 68);
    SetCount(20, 0);
    RunFrames(1);
    EXPECT_EQ(Track(), nullptr);
}

// Entry 44 asks the director for each actor of the actor manager's group 1
// in turn: one whose attack value is 2 (an enemy striking) has it post hint
// 13, and the first such frame after a quiet one has the companion say the
// next of his lines 0 to 2 (later ones are counted, not said); without a
// companion the track stops there for the frame, the line still to come.
TEST_F(HintZoneWorld, Entry44PostsWhileAnyActorOfTheGroupStrikesAndTheCompanionSaysHisLines) {
    before_load = [this] {
        scriptmodel::ModelObject actors;
        actors.name = "Actors";
        actors.layout = "Actor_Manager";
        actors.key = 0x080003B6u;
        actors.position = {0.0f, -10.0f, 0.0f};
        Add(actors);
        for (const char* name : {"Calm", "Striker"}) {
            scriptmodel::ModelObject enemy;
            enemy.name = name;
            enemy.layout = "EnemyBrain";
            // Sets the two actors apart by the first letter of the name: Calm at y 5 and Striker
            // at y -5.
            enemy.position = {10.0f, name[0] == 'C' ? 5.0f : -5.0f, 0.0f};
            enemy.values = {"mb_Hurtable 1", "mi_InCombat 1", "mi_Mode 2"};
            Add(enemy);
        }
    };
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone44));
    OBJ_tdst_GameObject* actors = Object(0x080003B6u);
    OBJ_tdst_GameObject* calm = Object("Calm");
    OBJ_tdst_GameObject* striker = Object("Striker");
    for (OBJ_tdst_GameObject* e : {calm, striker}) SetObject(e, "mo_Spawner", director);
    // The list is flat with 50 places for each group, so group 1 starts at index 50: Calm takes 50
    // and Striker 51. The number in use is kept separately, at index 1 of mi_ActiveCount.
    SetObject(actors, "mk_ActiveActors", calm, 0 + 50 * 1);
    SetObject(actors, "mk_ActiveActors", striker, 1 + 50 * 1);
    SetInt(actors, "mi_ActiveCount", 2, 1);
    OBJ_tdst_GameObject* companion = Object("Global");
    AI_EvalFunc_AIMainActorSet_C(companion, 1);
    SetCount(13, 3);
    Place(kInside);
    Fight();
    Hero("mb_SwordDrawAllowed", 1);
    // Only the second actor ever strikes, so the zone has to go on past the first to notice it.
    const auto strikes = [&](bool on) { SetInt(striker, "mi_BehaviorKind", on ? 256 : 0); };
    strikes(false);
    RunFrames(3);
    // Compared with 13 only, since the fight may call up another hint while nobody strikes.
    EXPECT_NE(Requested(), 13) << "nobody strikes";
    // A quiet frame sets this flag, and it is what allows the next strike to bring a line.
    EXPECT_EQ(GetInt(zone, "mb_Seq0"), 1);
    EXPECT_TRUE(hinttest::g_voices.empty());
    // Each strike after a quiet frame: hint 13 and the companion's next line.
    for (int strike = 0; strike < 4; ++strike) {
        SCOPED_TRACE(strike);
        hinttest::g_voices.clear();
        strikes(true);
        // The strike lasts three frames but brings one line, since no quiet frame comes between
        // them.
        RunFrames(3);
        EXPECT_EQ(Requested(), 13) << "the second actor strikes";
        EXPECT_EQ(GetInt(zone, "mi_Seq1"), strike + 1);
        if (strike < 3) {
            ASSERT_EQ(hinttest::g_voices.size(), 1u) << "once a strike";
            EXPECT_EQ(hinttest::g_voices[0].speaker, companion);
            EXPECT_EQ(hinttest::g_voices[0].bank, 110101);
            EXPECT_EQ(hinttest::g_voices[0].line, strike);
            EXPECT_FLOAT_EQ(hinttest::g_voices[0].delay, 0.1f);
        } else {
            EXPECT_TRUE(hinttest::g_voices.empty()) << "lines 0 to 2 only";
        }
        // The quiet frames that make the next round count as a new strike.
        strikes(false);
        RunFrames(2);
    }
    // Without a companion the line waits: nothing said, nothing counted.
    hinttest::g_voices.clear();
    AI_EvalFunc_AIMainActorClear_C(1);
    strikes(true);
    RunFrames(3);
    EXPECT_EQ(GetInt(zone, "mi_Seq1"), 4);
    EXPECT_EQ(GetInt(zone, "mb_Seq0"), 1);
    EXPECT_TRUE(hinttest::g_voices.empty());
    // The group emptied: nobody is asked.
    AI_EvalFunc_AIMainActorSet_C(companion, 1);
    // Both actors stay in the list and one still strikes; only the number in use drops to 0, and
    // the zone must go by that number.
    SetInt(actors, "mi_ActiveCount", 0, 1);
    RunFrames(3);
    EXPECT_NE(Requested(), 13);
    EXPECT_EQ(GetInt(zone, "mi_Seq1"), 4);
}

// Entry 63 times the rewinds seen while the game state's word +0xb4 is 3:
// the first rewinding frame raises count[20] by one (hint 68 becomes 67),
// the time is summed while the recorder rewinds and for two frames after,
// then on from there; 10 s on the hint stops. Without the word at 3 a
// rewind counts for nothing. The world runs no scripts while the recorder
// rewinds: the rewinding frames run the zone's track by itself.
TEST_F(HintZoneWorld, Entry63CountsTheRewindAndTimesItsLesson) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone63));
    // Checked before the pointer is dereferenced on the next line.
    ASSERT_TRUE(EventTrackPlayerManager::Exists());
    EventTrackPlayerManager& recorder = *EventTrackPlayerManager_gpst;
    // Writes the game state's word directly by its byte offset.
    const auto lessons = [&](int32_t value) { std::memcpy(InstanceOf(state)->pc_VarsBuffer + 0xb4, &value, 4); };
    const auto rewinding = [&](int frames) {
        recorder.ul_State = 3;
        OBJ_tdst_GameObject* const running = AI_gpst_CurrentGameObject;
        // The track takes no argument and works on the current game object, so the zone is put
        // there for the calls and the former one restored. The recorder's state also goes back to
        // 0, or the next RunFrames would run no scripts.
        AI_gpst_CurrentGameObject = zone;
        for (int i = 0; i < frames; ++i) HintZone_trk_Zone63();
        AI_gpst_CurrentGameObject = running;
        recorder.ul_State = 0;
    };
    Place(kInside);
    SetCount(20, 1);
    // One short of the value 3 that this lesson needs.
    lessons(2);
    RunFrames(3);
    ASSERT_EQ(Track(), active);
    EXPECT_EQ(Requested(), 68);
    const float frame = AI_EvalFunc_TIMEFrameGet_C();
    // The frame time is a divisor further down, so it must not be 0.
    ASSERT_GT(frame, 0.0f);
    // A rewind before the lessons reach 3 is not this one's.
    rewinding(10);
    EXPECT_EQ(Count(20), 1);
    EXPECT_EQ(GetInt(zone, "mi_State"), 0);

    lessons(3);
    rewinding(1);
    EXPECT_EQ(Count(20), 2) << "the first rewinding frame";
    EXPECT_EQ(GetInt(zone, "mi_State"), 1);
    // The first rewinding frame already adds its own time.
    EXPECT_FLOAT_EQ(GetFloat(zone, "mf_Timer"), frame);
    rewinding(29);
    EXPECT_EQ(Count(20), 2) << "once per rewind";
    EXPECT_EQ(GetInt(zone, "mi_State"), 2);
    // 1 and 29 frames make 30 in all. The sum is built up frame by frame, so a small rounding
    // error is allowed.
    EXPECT_NEAR(GetFloat(zone, "mf_Timer"), 30 * frame, 1e-4f);
    RunFrames(1);
    // The two frames after the rewind step the state from 2 to 3 and then to 4, where it stays
    // while the rest of the time runs.
    EXPECT_EQ(GetInt(zone, "mi_State"), 3);
    RunFrames(1);
    EXPECT_EQ(GetInt(zone, "mi_State"), 4);
    EXPECT_EQ(Requested(), 67);
    // The time runs on: the lesson's hint until 10 s in all.
    const float left = 10.0f - GetFloat(zone, "mf_Timer");
    // Stops two frames early to allow for the cut to a whole number and for rounding in the sum;
    // the four frames after the checks then surely cross 10 s.
    RunFrames(int(left / frame) - 2);
    EXPECT_EQ(GetInt(zone, "mi_State"), 4);
    EXPECT_EQ(Requested(), 67);
    RunFrames(4);
    EXPECT_EQ(GetInt(zone, "mi_State"), 0);
    // The count is still 2, so it is the time that took hint 67 away and not a spent count.
    EXPECT_EQ(Requested(), -1);
    // The next rewind starts the time again.
    rewinding(2);
    EXPECT_EQ(Count(20), 3);
    // Two frames' worth and not 10 s more: the new rewind cleared the old sum before adding.
    EXPECT_NEAR(GetFloat(zone, "mf_Timer"), 2 * frame, 1e-4f);
    EXPECT_EQ(Track(), active);
}

TEST_F(HintZoneWorld, Entry65Posts62ThenTheCounterHintAndShowsTheCounterWhenMade) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone65));
    Place(kInside);
    Fight();
    RunFrames(3);
    EXPECT_EQ(Requested(), 62);
    // Past the first 8 s of a 16 s cycle, hint 62 gives way to the counter's hint 22.
    RunFrames(8 * 60);
    EXPECT_EQ(Requested(), 22);
    Act(G(16, 1602));
    // Act has just put the weapon away, so it must be drawn again after it; the same holds for the
    // idle state below.
    Hero("mb_WeaponDrawn", 1);
    RunFrames(2);
    EXPECT_EQ(Requested(), 63);
    Act(kIdle);
    Hero("mb_WeaponDrawn", 1);
    // 75 frames are 1.25 s, after which the display of hint 63 is over.
    RunFrames(75);
    EXPECT_NE(Requested(), 63) << "1.2 s";
    EXPECT_NE(Requested(), 22) << "not again while the counter is remembered";
    // 1040 frames since the fight began make about 17.3 s, so the cycle has started again with its
    // first hint.
    RunFrames(8 * 60);
    EXPECT_EQ(Requested(), 62) << "the timer restarts after 16 s";
}

TEST_F(HintZoneWorld, Entry68BlocksTheFirstHintsAndCountsTheFinisherOnce) {
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone68));
    Place(kInside);
    for (int n = 0; n < 23; ++n) SetCount(n, 3);
    Fight();
    RunFrames(3);
    EXPECT_EQ(GetInt(hm, "mb_BlockHints"), 1);
    // Hint 4 is cleared here too, unlike in the test of entry 52.
    for (const int n : {1, 2, 3, 4, 5}) EXPECT_EQ(Count(n), 0) << n;
    EXPECT_EQ(Requested(), 21);
    Hero("mb_WallingFinisherHit", 1);
    // The hit flag stays set for five frames, yet the count only falls from 3 to 2.
    RunFrames(5);
    EXPECT_EQ(Count(21), 2);
    Hero("mb_WallingFinisherHit", 0);
    // The flag must be seen down for a frame before the next hit counts, which then takes the
    // count from 2 to 1.
    RunFrames(1);
    Hero("mb_WallingFinisherHit", 1);
    RunFrames(1);
    EXPECT_EQ(Count(21), 1);
    Act(G(16, 1601));
    // Drawn again after Act, which cleared it; the move 1601 then brings up hint 49.
    Hero("mb_WeaponDrawn", 1);
    RunFrames(2);
    EXPECT_EQ(Requested(), 49);
}

TEST_F(HintZoneWorld, Entry23TeachesTheDropOnlyWellBelowTheZone) {
    // The zone stands 3 m up, its box reaching down to the ground.
    ASSERT_NO_FATAL_FAILURE(Build(HintZone_C_Key_trk_Zone23, 1, 1, {4.0f, 0.0f, 3.0f}, "-1 -1 -3 1 1 2"));
    // The box spans 0 to 5 in height here, so each hero height below is still inside the zone.
    struct Case {
        float hero_z;
        int32_t after;
    };
    // 35 when the zone's height less 2.5 is above his; exactly level is not.
    const Case cases[] = {{0.3f, 35}, {0.5f, 33}, {1.0f, 33}};
    for (const Case& c : cases) {
        // The previous case left this flag set, and the cases share one world.
        SetInt(zone, "mi_FlagA", 0);
        Act(kIdle);
        Place({4.0f, 0.0f, c.hero_z});
        // Four seconds let whatever the previous case posted pass, so every case starts from hint
        // 33.
        RunFrames(4 * 60);
        ASSERT_EQ(Requested(), 33) << c.hero_z;
        Act(G(5, 1056));
        RunFrames(1);
        // The move is noticed at any height. The height matters afterwards: 3 less 2.5 is 0.5, so
        // the hero at 0.3 gets hint 35, while at 0.5 and 1.0 hint 33 comes again.
        EXPECT_EQ(GetInt(zone, "mi_FlagA"), 1);
        Act(kIdle);
        RunFrames(2);
        EXPECT_EQ(Requested(), c.after) << c.hero_z;
    }
}

}  // namespace
