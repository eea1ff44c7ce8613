// The hero's transitions, orienting, idle sequences and accessory actions,
// run on a loaded world: the hero with his kit and dynamics, the accessory
// object, and stand-ins for the tracks and procedures of others.

#include <cmath>
#include <initializer_list>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIkeytable.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "fixtures/GlobalFixture.h"
#include "fixtures/ScriptModelFixture.h"
#include "WeaponSlots.h"

namespace {

using scriptmodel::ModelObject;
using T = AI_LayoutType;

// One variable is enough here. The tests look at the accessory's action, position, father, flags
// and messages and never read a variable of its model, so this layout exists only to let the
// object load with a model of its own.
const AI_tdst_LayoutVar kAccessoryVars[] = {{"mi_Unused", 0, T::Int}};
const AI_tdst_ModelLayout kAccessory = {"TestAccessory", 0, 4, kAccessoryVars};
// The list carries no count, so the null entry marks its end. A new test layout goes before it.
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kAccessory, nullptr};

constexpr uint32_t kHeroKey = Tarvo_C_Obj_Hero;
constexpr uint32_t kAccessoryKey = Tarvo_C_Obj_Accessory;
constexpr uint32_t kMovement = Tarvo_C_Key_trk_Movement, kOrient = Tarvo_C_Key_trk_OrientToObject,
                   kAirborne = Tarvo_C_Key_trk_Airborne, kTakeOff = Tarvo_C_Key_trk_JumpTakeOff,
                   kFight = Tarvo_C_Key_trk_FightStance, kScripted = Tarvo_C_Key_trk_LifeUpgrade,
                   kWallRun = Tarvo_C_Key_trk_WallRun, kWalkToEnd = Tarvo_C_Key_trk_WalkToEnd;
// Given in all three coordinates, this stands for "no target" in an orienting step: a step to the
// far point leaves him where he stands. The orient tests pass it for whichever of point, sight and
// banking a step is not about.
constexpr float kFar = 100000.0f;

MATH_tdst_Vector Sight(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}
MATH_tdst_Vector Position(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

// Gives the transition tests a loaded hero, his accessory and the actor registry. SetUp only
// prepares the layouts and the recorded tracks; each test calls LoadHero itself, because extra
// objects such as the enemy post or a sword have to be added before the load. After it, tests
// write the hero's variables by name, call one Tarvo function directly or run frames, then read
// back variables, action and track. Most tables of cases reuse one loaded hero, so every case has
// to set again whatever the case before may have changed.
class HeroTransitions : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override {
        // The layouts are handed over before the base set-up and taken away only after the base
        // tear-down, so they are there for as long as the base fixture works with the world.
        AI_gppst_TestModelLayouts = kTestLayouts;
        ScriptModelTest::SetUp();
        for (uint32_t k : {kMovement, kAirborne, kTakeOff, kFight, kScripted, kWallRun}) BindRecorder(k);
    }
    void TearDown() override {
        // The reverse of SetUp: the base fixture finishes first, and only then does the global
        // pointer to this file's layouts go back to null for the tests that follow.
        ScriptModelTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    // The hero (with a body when asked) and his accessory; the movement
    // table and the accessory tables filled as the set-up fills them.
    void LoadHero(bool body, std::vector<std::string> values = {}) {
        // The assertion on the load only leaves this helper, not the test. That is why callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE; without it a failed load would go on with null
        // object pointers.
        ModelObject h;
        h.name = "Hero";
        h.layout = "Tarvo";
        h.key = kHeroKey;
        h.actions = 600;
        h.body = body;
        // The function keys this hero knows. A track that a test sets through SetTrack or compares
        // through Function belongs in this list.
        h.functions = {kMovement, kOrient, kAirborne, kTakeOff, kFight, kScripted, kWallRun, kWalkToEnd};
        const int moves[3][3] = {{1, 2, 1}, {3, 3, 3}, {4, 5, 6}};  // [class][stance]
        // The table is stored with the class running fastest, at class + 3 * stance. Running
        // (class 2) with the sword (stance 1) lands at 2 + 3 = 5 and gets moves[2][1], which is
        // action 5.
        for (int c = 0; c < 3; ++c)
            for (int s = 0; s < 3; ++s)
                h.values.push_back("mai_MoveActions[" + std::to_string(c + 3 * s) + "] " + std::to_string(moves[c][s]));
        h.values.push_back("mi_Life 100");
        // The movement classes' stick thresholds, as the set-up gives them.
        h.values.push_back("maf_MoveThresholds[0] 0");
        // Together with the line after it this splits the stick into three classes: 0.3 lies above
        // 0.25 and below 0.99 and so means class 1, while a released stick means class 0.
        h.values.push_back("maf_MoveThresholds[1] 0.25");
        h.values.push_back("maf_MoveThresholds[2] 0.99");
        for (auto& v : values) h.values.push_back(v);
        tracks_ = h.tracks;
        extra_values_ = values;
        Add(h);
        // The actor registry, with empty lists.
        ModelObject registry;
        registry.name = "Actor_Manager";
        registry.layout = "Actor_Manager";
        registry.key = Tarvo_C_Obj_ActorManager;
        registry.position = {0, -10, 0};
        Add(registry);
        // The game flow's Global with its particle generators (its tables
        // filled after the load, no per-frame track).
        Add(globalfix::GlobalObject({0, -11, 0}));
        // The generators have to be loaded objects, since the dust test asks each of them by key
        // what it has emitted.
        AddManifest(globalfix::ParticleGenerators());
        ModelObject a;
        a.name = "Accessory";
        a.layout = "TestAccessory";
        a.key = kAccessoryKey;
        // Enough actions for number 24, which the test of the columns outside the tables uses as
        // its mark.
        a.actions = 25;
        Add(a);
        ASSERT_NO_FATAL_FAILURE(Load());
        globalfix::RunStartUp(Object(Tarvo_C_Obj_Global));
        // The objects can be looked up by key only once the load has made them, so these pointers
        // stay null until this point.
        hero = Object(kHeroKey);
        accessory = Object(kAccessoryKey);
        actor_manager = Object(Tarvo_C_Obj_ActorManager);
        // The game's own set-up functions fill the tables, so the accessory and idle tests check
        // against the real entries and not against copies written here.
        Tarvo_fn_InitWaitActionTables(hero);
        Tarvo_fn_InitIdleSequences(hero);
    }
    // AI_ResolveKey hands the key back unchanged when it finds nothing for it, which becomes null
    // here. Otherwise the result is an engine address and has to be turned into a pointer before
    // it can be compared with a track.
    static AI_Function* Function(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
    // Gives the hero's track the function, as his own code would.
    void SetTrack(int track, uint32_t key) {
        // AI_EvalFunc_AITrackSet_C takes no object; it works on the one whose code is running. The
        // context makes that the hero for the length of this call.
        AI_ProcedureContext context(hero);
        AI_EvalFunc_AITrackSet_C(track, Function(key));
    }
    // Layer 0 has played out, as the animation pass marks it.
    void EndLayer() {
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        // A failed assertion leaves only this helper. The idle tests call it just before
        // Tarvo_fn_UpdateIdleSequence, in place of running frames until the action is over.
        ASSERT_NE(l0, nullptr);
        l0->uw_Flags |= ANI_C_LayerEnded;
    }
    // Reads the instance's track table directly. Track 2 carries the behaviour that the
    // transitions switch; the walk to an object runs on track 1.
    AI_Function* TrackOf(int track) const { return InstanceOf(hero)->apst_Tracks[track]; }
    int32_t Action(OBJ_tdst_GameObject* o) const { return AI_EvalFunc_ACTCurrentActionGet_C(o); }
    // Before LoadHero: an enemy post (a body rays meet) at a place, not yet
    // listed in the registry.
    void AddEnemyPost(MATH_tdst_Vector at) {
        // The post is three linked entries: a collision box, a set that holds the box, and the
        // object that names the set. The box is 0.8 wide and 2 high, standing on the object's
        // position. The keys are fixed, so a test can have one post; tests that need other
        // distances move it after the load.
        std::string m =
            "[cob 0x0B1E0E01]\nbox = -0.4 -0.4 0 0.4 0.4 2\nmaterials = 0x0B100018\nmaterial = 1\n\n"
            "[cobset 0x0B1E0E02]\ncob = 0x0B1E0E01\n\n[object 0x0B1E0E03]\nworld = 0x0B100003\nname = \"Enemy\"\n"
            "identity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\ncobs = 0x0B1E0E02\n"
            "box = -0.4 -0.4 0 0.4 0.4 2\nposition = ";
        m += std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z) + "\n";
        AddManifest(m);
    }
    OBJ_tdst_GameObject* EnemyPost() const { return Object(0x0B1E0E03u); }
    // Lists the enemy post in a group of the registry, or in none (-1).
    void ListEnemy(int group) {
        // Taken out of both groups first, listed there or not, so the post ends up in one group at
        // most whatever the case before did. With -1 it stays in neither.
        Actor_Manager_fn_RemoveActor(actor_manager, 0, plat::ToEngineAddress(EnemyPost()));
        Actor_Manager_fn_RemoveActor(actor_manager, 1, plat::ToEngineAddress(EnemyPost()));
        if (group >= 0) Actor_Manager_fn_AddActor(actor_manager, group, plat::ToEngineAddress(EnemyPost()));
    }

    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* accessory = nullptr;
    OBJ_tdst_GameObject* actor_manager = nullptr;
    std::array<uint32_t, 5> tracks_{};
    std::vector<std::string> extra_values_;
};

// Each key must lead to the native function itself. The orient and walk tests only set the tracks
// and run frames, so they rest on this binding.
TEST_F(HeroTransitions, BothTracksAreBoundAtTheirKeys) {
    EXPECT_EQ(AI_pfn_FindNativeCode(kOrient), &Tarvo_trk_OrientToObject);
    EXPECT_EQ(AI_pfn_FindNativeCode(kWalkToEnd), &Tarvo_trk_WalkToEnd);
}

// ------------------------------------------------------------------ movement
TEST_F(HeroTransitions, BackToMovementTakesTheActionOfClassAndStance) {
    struct Case {
        const char* what;
        int32_t cls;
        float stick;
        int32_t sword, alternative, transition;
        int32_t action, stance, marker;
    };
    // The action comes from the table in LoadHero. The sword gives index 2 + 3 * 1 = 5 and action
    // 5, the alternative stance 2 + 3 * 2 = 8 and action 6, and it wins although the sword is
    // drawn too. Class 7 is cut to 2, which without a weapon is index 2 and action 4. A class of
    // -1 asks for the class to be taken from the stick.
    const Case cases[] = {
        {"class from a stick at 0.3", -1, 0.3f, 0, 0, -2, 3, 0, -2},
        {"class from a released stick", -1, 0.0f, 0, 0, -2, 1, 0, -2},
        {"run with the sword", 2, 0.3f, 1, 0, -2, 5, 1, -2},
        {"the sword after transition 23", 2, 0.3f, 1, 0, 23, 4, 0, 0},
        {"the alternative stance", 2, 0.3f, 1, 1, -2, 6, 2, -2},
        {"a class above the table runs", 7, 0.3f, 0, 0, -2, 4, 0, -2},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Action 20 is in no cell of the movement table, so an expected action cannot be one left
        // over from the case before. The state of 10 and idle stage of 4 set below do the same for
        // the 3 and 0 expected after the call.
        AI_EvalFunc_ACTActionSet_C(hero, 20);
        SetFloat(hero, "mf_StickMagnitude", c.stick);
        SetInt(hero, "mb_WeaponDrawn", c.sword);
        SetInt(hero, "mb_AltStance", c.alternative);
        SetInt(hero, "mi_BehaviourState", 10);
        SetInt(hero, "mi_IdleStage", 4);
        Tarvo_fn_TransitionToMovement(hero, c.cls, c.transition, 16, 10);
        EXPECT_EQ(GetInt(hero, "mi_MoveMode"), c.stance);
        EXPECT_EQ(GetInt(hero, "mi_MoveClass"), c.cls == -1 ? (c.stick > 0.25f ? 1 : 0) : std::min(c.cls, 2));
        // The previous class is left at -2 when no transition was asked for and at 0 after
        // transition 23. The action is compared only in the cases without a transition.
        EXPECT_EQ(GetInt(hero, "mi_PrevMoveClass"), c.marker);
        if (c.transition == -2) {
            EXPECT_EQ(Action(hero), c.action);
        }
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 3);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1031);
        EXPECT_EQ(GetInt(hero, "mi_IdleStage"), 0);
        EXPECT_EQ(TrackOf(2), Function(kMovement));
        // This bit is expected on after a return to movement and off after the fall in
        // TakeOffAndFall. Both tests load the hero with a body, as it belongs to his dynamics.
        EXPECT_NE(AI_EvalFunc_DYNFlagsGet_C(hero) & 0x40000000, 0);
    }
}

TEST_F(HeroTransitions, LandingPlaysTheAccessorysTableBAndStandingTableA) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    // A mark that no drawn row can equal, since rows run from 0 to 3. Still finding it after the
    // landing shows that table A was not touched.
    SetInt(hero, "mi_AccessoryRowA", -5);
    // State 4 is the one TransitionToAir sets, so the first call counts as a landing. That call
    // itself moves the state to 3, which is why the same call further down counts as coming from
    // the ground.
    SetInt(hero, "mi_BehaviourState", 4);
    // Three frames of 1/60 s move the clock on by 0.05, so a start time left at zero would miss
    // the margin of 0.02 below.
    RunFrames(3);
    Tarvo_fn_TransitionToMovement(hero, 0, -2, 0, 0);
    EXPECT_EQ(Action(accessory), 5) << "table B, column 0";
    EXPECT_EQ(GetFloat(hero, "mf_AccessoryTimeA"), -1.0f);
    EXPECT_EQ(GetInt(hero, "mi_AccessoryRowA"), -5) << "table A is not played on landing";
    EXPECT_NEAR(GetFloat(hero, "mf_AccessoryStartTime"), Seconds(), 0.02);
    EXPECT_EQ(GetFloat(hero, "mf_AccessoryTimeB"), 0.5f);
    // From the ground, table A's column 0 plays.
    Tarvo_fn_TransitionToMovement(hero, 0, -2, 0, 0);
    // The row is drawn at random among four, so only the range can be stated. The row that was
    // drawn is kept in mi_AccessoryRowA, and the check on it ties the two together.
    EXPECT_GE(Action(accessory), 0);
    EXPECT_LE(Action(accessory), 3);
    EXPECT_EQ(GetFloat(hero, "mf_AccessoryTimeA"), 1.0f);
    EXPECT_EQ(GetInt(hero, "mi_AccessoryRowA"), Action(accessory)) << "column 0 holds row r's action r";
}

TEST_F(HeroTransitions, AccessoryColumnsOutsideTheTablesPlayNothing) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    AI_EvalFunc_ACTActionSet_C(accessory, 24);
    // Table A has columns 0 to 8 and table B columns 0 to 4, so 9 and 5 are the first ones beyond
    // each end. Action 24 was set before as a mark and has to survive every one of these calls.
    for (int32_t column : {-1, 9, 100}) Tarvo_fn_PlayAccessoryActionA(hero, column, 1, 1.0f);
    for (int32_t column : {-1, 5, 100}) Tarvo_fn_PlayAccessoryActionB(hero, column, 1.0f);
    // A column emptied by hand has nothing to draw either.
    for (int r = 0; r < 4; ++r) SetInt(hero, "mai_AccessoryTableA", -2, r + 4 * 8);
    Tarvo_fn_PlayAccessoryActionA(hero, 8, 1, 1.0f);
    EXPECT_EQ(Action(accessory), 24);
    // A column with entries still plays after all the refusals. Column 6 can draw either of two
    // actions, so both 6 and 7 are accepted.
    Tarvo_fn_PlayAccessoryActionA(hero, 6, 1, 1.0f);
    EXPECT_TRUE(Action(accessory) == 6 || Action(accessory) == 7) << Action(accessory);
}

// ------------------------------------------------------------------ air
TEST_F(HeroTransitions, TakeOffAndFall) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(true));
    // The hero has to be on the movement track for the jump to turn him. The second half of the
    // test leaves from the take-off track and shows the other side.
    SetTrack(2, kMovement);
    // Jumping from movement turns to the stick, or to what the scan finds.
    SetFloat(hero, "mf_StickAngle", 1.5707964f);
    // Kept before the jump, since the expected direction is worked out from it. A quarter turn
    // clockwise takes (x, y) to (y, -x), so a sight of (0, 1) would give (1, 0).
    const MATH_tdst_Vector sight = Sight(hero);
    Tarvo_fn_TransitionToAir(hero, 48, 1, 0, -2, 0, 0, 2);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 4);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1041);
    EXPECT_EQ(GetInt(hero, "mb_HitTaken"), 1);
    EXPECT_EQ(TrackOf(2), Function(kTakeOff));
    EXPECT_EQ(Action(hero), 48);
    const MATH_tdst_Vector pending = GetVector(hero, "mv_DesiredDir");
    // Minus the angle about the vertical: a quarter turn clockwise.
    EXPECT_NEAR(pending.x, sight.y, 1e-5f);
    EXPECT_NEAR(pending.y, -sight.x, 1e-5f);

    // A fall off another track: no turn, the airborne track, no wall flag.
    SetVector(hero, "mv_DesiredDir", {0.5f, 0.5f, 0.0f});
    SetVector(hero, "mv_WallingStartPos", {9, 9, 9});
    Tarvo_fn_TransitionToAir(hero, 59, 0, 3, -2, 0, 0, 1);
    // The fall has a move of its own, 1042 where the jump had 1041, and hands its parameter 3 on
    // in mi_AirborneParam. The desired direction and the take-off point were marked before the
    // call so that a change to either could be seen.
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1042);
    EXPECT_EQ(TrackOf(2), Function(kAirborne));
    EXPECT_EQ(GetInt(hero, "mi_AirborneParam"), 3);
    EXPECT_EQ(GetVector(hero, "mv_WallingStartPos").x, 9.0f) << "options bit 0 keeps the take-off point";
    EXPECT_EQ(AI_EvalFunc_DYNFlagsGet_C(hero) & 0x40000000, 0);
    EXPECT_EQ(Action(hero), 59);
}

// ------------------------------------------------------------------ fight
TEST_F(HeroTransitions, EnteringTheFightByTargetAndSpeed) {
    // The registry's choice for a fight entered without a target: an enemy
    // of group 1 in his sight's half-turn within 6.
    struct Case {
        const char* what;
        int group;  // the enemy's registry group, -1 unlisted
        float at;   // the enemy's distance along x
        float speed;
        int32_t action, move_id, close;
        bool target;
    };
    // The distances stand on both sides of two limits: 5 is inside the reach of 6 and 7 is beyond
    // it, while 3 counts as close and 5 does not. Speeds 4 and 2 separate the two swings at a
    // close target, 455 and 454. Without a close target the action handed in, 450, is played as it
    // is, even when a target was chosen.
    const Case cases[] = {
        {"no enemy listed", -1, 3.0f, 4.0f, 450, 1106, 0, false},
        {"an enemy 3 away at speed 4", 1, 3.0f, 4.0f, 455, 1101, 1, true},
        {"an enemy 3 away at speed 2", 1, 3.0f, 2.0f, 454, 1101, 1, true},
        {"an enemy 5 away: a target, not a close one", 1, 5.0f, 4.0f, 450, 1106, 0, true},
        {"an enemy 7 away is out of reach", 1, 7.0f, 4.0f, 450, 1106, 0, false},
        {"a main actor is not an enemy", 0, 3.0f, 4.0f, 450, 1106, 0, false},
    };
    // The place given here is only where the post starts; each case moves it along x and lists it
    // anew.
    AddEnemyPost({3.0f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(LoadHero(true));
    OBJ_tdst_GameObject* enemy = EnemyPost();
    ASSERT_NE(enemy, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        ListEnemy(c.group);
        // Both are cleared for every case. A sword already drawn would keep the registry from
        // being asked, and a target kept from the case before would make the choice needless.
        SetInt(hero, "mb_WeaponDrawn", 0);
        SetInt(hero, "mo_TargetActor", 0);
        const MATH_tdst_Vector e{c.at, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(enemy, &e);
        // Four objects hit, with a mark in the last of the four places. A swing has to clear both
        // the count and the entry, and any other way into the fight has to leave both alone.
        SetInt(hero, "mi_HitCount", 4);
        SetInt(hero, "ao_HitObjects", 77, 3);
        // What the last fight left of its attack chain.
        SetInt(hero, "mb_ChainOpen", 1);
        SetInt(hero, "mi_HitStreak", 3);
        SetFloat(hero, "mf_AttackPressWindow", 2.0f);
        SetFloat(hero, "mf_ComboResetTime", -50.0f);
        SetInt(hero, "mb_AttackFlag", 1);
        SetInt(hero, "mi_AttackStep", 4);
        // Back to x = 0, so that the enemy's x is his distance. The height he stands at is kept,
        // which leaves him on the ground.
        MATH_tdst_Vector p{0, 0, Position(hero).z};
        AI_EvalFunc_OBJPosSet_C(hero, &p);
        const MATH_tdst_Vector v{c.speed, 0.0f, 0.0f};
        AI_EvalFunc_DYNSpeedSet_C(hero, &v);
        Tarvo_fn_EnterFight(hero, 450);
        EXPECT_EQ(Action(hero), c.action);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), c.move_id);
        EXPECT_EQ(GetInt(hero, "mb_CloseTarget"), c.close);
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 10);
        EXPECT_EQ(GetInt(hero, "mb_WeaponDrawn"), 1);
        EXPECT_EQ(TrackOf(2), Function(kFight));
        // A close target starts a swing: the list of objects hit is emptied.
        EXPECT_EQ(GetInt(hero, "mi_HitCount"), c.close ? 0 : 4);
        EXPECT_EQ(GetInt(hero, "ao_HitObjects", 3), c.close ? 0 : 77);
        // The chain starts afresh; a swing at a close target is its first step.
        EXPECT_EQ(GetInt(hero, "mb_ChainOpen"), 0);
        // The chain variables were all given values that differ from a fresh chain, so each of
        // these checks shows a write. The press window goes to 0.3 and not to zero, and the reset
        // time goes to the present.
        EXPECT_EQ(GetInt(hero, "mi_HitStreak"), 0);
        EXPECT_EQ(GetFloat(hero, "mf_AttackPressWindow"), 0.3f);
        EXPECT_NEAR(GetFloat(hero, "mf_ComboResetTime"), Seconds(), 0.02);
        EXPECT_EQ(GetInt(hero, "mb_AttackFlag"), c.close ? 1 : 0);
        EXPECT_EQ(GetInt(hero, "mi_AttackStep"), c.close ? 0 : -1);
        EXPECT_EQ(GetObject(hero, "mo_TargetActor"), c.target ? enemy : nullptr);
    }
}

TEST_F(HeroTransitions, AKeptTargetThatIsGoneIsForgottenBeforeTheFight) {
    AddEnemyPost({3.0f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(LoadHero(true));
    // The enemy is listed before the fight so that there is something to choose once the stale
    // address is dropped. Without it, a forgotten target and a failed choice would look the same.
    ListEnemy(1);
    // An address that names no loaded object (an enemy removed since).
    SetInt(hero, "mo_TargetActor", 0x00123450);
    Tarvo_fn_EnterFight(hero, 450);
    // The gone target is dropped and the registry chooses again.
    EXPECT_EQ(GetObject(hero, "mo_TargetActor"), EnemyPost());
    // 1101 is the move for a close target, so the new choice was made early enough to decide how
    // the fight opens.
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1101);
}

TEST_F(HeroTransitions, TakingUpAWeaponRaisesItsDust) {
    // AddPlain gives only the key, because the object does not exist before the load; mo_Sword is
    // filled from that key afterwards.
    const uint32_t sword_key = AddPlain("Sword", {1.0f, 2.0f, 3.0f});
    AddEnemyPost({3.0f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(LoadHero(true));
    // An enemy within reach is listed on purpose. That the target is still empty at the end then
    // shows that no choice was made, not that there was nothing to choose.
    ListEnemy(1);
    SetObject(hero, "mo_Sword", Object(sword_key));
    SetInt(hero, "mb_WeaponDrawn", 1);
    Tarvo_fn_EnterFight(hero, 593);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1139);
    EXPECT_EQ(Action(hero), 593);
    // A weapon hit of index 4: both of its generators emit at the sword.
    for (uint32_t generator : {0x2e005831u, 0x2e005836u}) {
        const auto dust = globalfix::EmissionsSinceLoad(Object(generator));
        ASSERT_EQ(dust.size(), 1u) << std::hex << generator;
        EXPECT_NEAR(dust[0].x, 1.0f, 1e-5f);
        EXPECT_NEAR(dust[0].y, 2.0f, 1e-5f);
        // The sword lies at a height of 3, so the dust starts 0.5 above it, while x and y are the
        // sword's own.
        EXPECT_NEAR(dust[0].z, 3.5f, 1e-5f);
    }
    EXPECT_EQ(GetInt(hero, "mo_TargetActor"), 0) << "the sword was drawn: no enemy is chosen";
    // Without a second weapon object there is no dust, and no fault.
    TestRecorder_Reset();
    SetInt(hero, "mo_SecondWeapon", 0);
    Tarvo_fn_EnterFight(hero, 594);
    // The emissions are counted from the load on, so the single one found here is the dust of the
    // first entry. A second burst would make it two.
    EXPECT_EQ(globalfix::EmissionsSinceLoad(Object(0x2e005831u)).size(), 1u);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1139);
}

TEST_F(HeroTransitions, TheCompanionHearsOnlyWhenThereIsOne) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    // The box is opened before anything is sent, so that the empty box after the first call means
    // nothing was delivered.
    AI_EvalFunc_MSGBoxEnable_C(accessory);
    AI_EvalFunc_AIMainActorClear_C(1);
    // With main actor 1 cleared there is no companion. The accessory is passed here only as the
    // object the message is about, which must not make it the receiver.
    Tarvo_fn_SendMessageToCompanion(hero, 337, accessory);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(accessory), 0);
    AI_EvalFunc_AIMainActorSet_C(accessory, 1);
    Tarvo_fn_SendMessageToCompanion(hero, 337, ground);
    // Asserted and not merely expected, since the lines below read message 0 through its pointer.
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(accessory), 1);
    const AI_Message* m = AI_EvalFunc_MSGGet_C(accessory, 0);
    EXPECT_EQ(m->i_Id, 337);
    EXPECT_EQ(m->i_Type, 2);
    EXPECT_EQ(m->pst_Sender.get(), hero);
    EXPECT_EQ(m->pst_Object2.get(), ground);
    AI_EvalFunc_AIMainActorClear_C(1);
}

TEST_F(HeroTransitions, OnlyAMovableSupportBecomesTheFather) {
    struct Case {
        const char* what;
        uint32_t flags;
        bool object, father;
    };
    // Bit 1 makes a support movable and bit 16 holds it fixed, so 17 carries both and is refused.
    // A missing support is refused in the same way.
    const Case cases[] = {
        {"movable", 1, true, true},
        {"movable but fixed", 17, true, false},
        {"not movable", 0, true, false},
        {"none", 0, false, false},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with the ground as father. A refused support therefore has to clear the
        // father and not just leave the old one.
        AI_EvalFunc_OBJFatherSet_C(hero, ground);
        // The last argument clears what the case does not set. For flags 1 that is 0x10, for 17
        // nothing and for 0 both bits, so no bit stays on from the case before.
        AI_EvalFunc_OBJExtFlagsSet_C(accessory, c.flags, ~c.flags & 0x11);
        Tarvo_fn_FollowGroundObject(hero, c.object ? accessory : nullptr);
        EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero), c.father ? accessory : nullptr);
    }
}

TEST_F(HeroTransitions, HeightOnTheHeldObjectRoundsToHalves) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    const MATH_tdst_Vector pole{2.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJPosSet_C(accessory, &pole);
    SetObject(hero, "mo_HeldObject", accessory);
    const MATH_tdst_Vector p{2.5f, 0.0f, 2.7f};
    AI_EvalFunc_OBJPosSet_C(hero, &p);
    Tarvo_fn_SnapHeightOnSupport(hero);
    // 2.7 lies 0.2 above 2.5 and 0.3 below 3.0, so it goes down to 2.5. Only the height is
    // rounded; x stays where it was.
    EXPECT_NEAR(Position(hero).z, 2.5f, 1e-5f);
    EXPECT_NEAR(Position(hero).x, 2.5f, 1e-5f);
    // A held object that has gone is forgotten, and nothing moves.
    SetInt(hero, "mo_HeldObject", 0x00123450);
    Tarvo_fn_SnapHeightOnSupport(hero);
    // Read as a plain number, because the object lookup could not tell a cleared variable from an
    // address that names nothing.
    EXPECT_EQ(GetInt(hero, "mo_HeldObject"), 0);
    EXPECT_NEAR(Position(hero).z, 2.5f, 1e-5f);
}

TEST_F(HeroTransitions, ARandomPushKeepsItsSpeeds) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(true));
    // The direction is random, so only the upward speed and the length of the level part are
    // fixed. The same values after each of the four pushes show that a push replaces the speed and
    // does not add to it.
    for (int i = 0; i < 4; ++i) {
        Tarvo_fn_PushRandomly(hero, 3.0f, 2.0f);
        MATH_tdst_Vector v{};
        AI_EvalFunc_DYNSpeedGet_C(hero, &v);
        EXPECT_FLOAT_EQ(v.z, 3.0f);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 2.0f, 1e-5f);
    }
}

TEST_F(HeroTransitions, LeavingALedgeRealignsAndRestartsTheStance) {
    struct Case {
        int32_t state;
        float stick;
        int32_t restarted;
        float sight_x, sight_y;
    };
    // The frame direction (3, 4, 5) flattens to (0.6, 0.8); a held stick at
    // a smoothed angle of 90 degrees turns that a quarter clockwise.
    const Case cases[] = {
        {3, 0.0f, 1, 0.6f, 0.8f},
        {10, 0.0f, 0, 0.6f, 0.8f},
        {3, 0.5f, 1, 0.8f, -0.6f},
        {7, 0.0f, 0, 0.0f, 1.0f},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    const MATH_tdst_Vector ahead{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f}, frame{3.0f, 4.0f, 5.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Each case begins facing (0, 1), which is also what the case of state 7 expects to find
        // unchanged.
        AI_EvalFunc_OBJSightBankingSet_C(hero, &ahead, &up);
        SetInt(hero, "mi_BehaviourState", c.state);
        SetFloat(hero, "mf_StickMagnitude", c.stick);
        SetFloat(hero, "mf_StickAngleSmooth", 1.5707964f);
        SetInt(hero, "mi_IdleStage", 5);
        SetInt(hero, "mi_MoveClass", 2);
        // Begins at neither possible answer, so the call has to write the result even when it
        // restarts nothing.
        int32_t restarted = -1;
        Tarvo_fn_LeaveLedgeState(hero, &frame, &restarted);
        EXPECT_EQ(restarted, c.restarted);
        EXPECT_NEAR(Sight(hero).x, c.sight_x, 1e-4f);
        EXPECT_NEAR(Sight(hero).y, c.sight_y, 1e-4f);
        EXPECT_EQ(GetInt(hero, "mi_IdleStage"), c.restarted ? 0 : 5);
        // A restart goes to class 0 even in the case with the stick at 0.5, which is above the
        // threshold of class 1. The action is therefore 1 in both restarting cases.
        EXPECT_EQ(GetInt(hero, "mi_MoveClass"), c.restarted ? 0 : 2);
        if (c.restarted) {
            EXPECT_EQ(Action(hero), 1);
        }
    }
}

TEST_F(HeroTransitions, ResettingMovementClearsTheStickAndItsGestures) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    // Half a second on the clock, so a reset time left at zero would not pass for the present
    // time.
    RunFrames(30);
    for (const char* v : {"mv_StickRaw", "mv_StickSmooth", "mv_PrevStickSmooth", "mv_StickLatchDir"})
        SetVector(hero, v, {0.3f, 0.4f, 0.0f});
    for (const char* f : {"mf_StickMagnitude", "mf_StickAngleSmooth", "mf_LastStickAngle", "mf_Stick2QuarterTime"})
        SetFloat(hero, f, 0.7f);
    for (const char* i : {"mi_StickQuarterEntered", "mi_Stick2QuarterEntered", "mi_StickQuarter", "mb_StickHeld"})
        SetInt(hero, i, 3);
    // The time of one quarter is marked inside its array, to show that the reset reaches the
    // array's entries too.
    SetFloat(hero, "af_StickQuarterTimes", 0.2f, 1);
    SetFloat(hero, "mf_TurnRamp", 0.0f);
    Tarvo_fn_ResetMovementState(hero);
    for (const char* v : {"mv_StickRaw", "mv_StickSmooth", "mv_PrevStickSmooth", "mv_StickLatchDir"})
        EXPECT_EQ(GetVector(hero, v).y, 0.0f) << v;
    for (const char* f : {"mf_StickMagnitude", "mf_StickAngleSmooth", "mf_LastStickAngle", "mf_Stick2QuarterTime"})
        EXPECT_EQ(GetFloat(hero, f), 0.0f) << f;
    for (const char* i : {"mi_StickQuarterEntered", "mi_Stick2QuarterEntered", "mi_StickQuarter", "mb_StickHeld"})
        EXPECT_EQ(GetInt(hero, i), 0) << i;
    EXPECT_EQ(GetFloat(hero, "af_StickQuarterTimes", 1), 0.0f);
    // The turn ramp is the one value here that goes back to 1 and not to zero, so it was set to 0
    // beforehand.
    EXPECT_EQ(GetFloat(hero, "mf_TurnRamp"), 1.0f);
    EXPECT_NEAR(GetFloat(hero, "mf_MoveResetTime"), Seconds(), 0.02);
}

TEST_F(HeroTransitions, ScriptedStateAndActionWithTrack) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    // Switched on first, so that the 0 below shows the scripted state taking the pad away.
    SetInt(hero, "mb_PadInputEnabled", 1);
    Tarvo_fn_EnterScriptedState(hero);
    EXPECT_EQ(GetInt(hero, "mb_PadInputEnabled"), 0);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 24);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 2401);
    EXPECT_EQ(TrackOf(2), Function(kScripted));
}

// ------------------------------------------------------------------ kits
TEST_F(HeroTransitions, HangTypesSelectKitAndHandOffset) {
    // Both kits follow the order of the slots below, entry i for slot i, and not the order of the
    // numbers: the last three run 141, 139, 140 and 173, 171, 172. Sorting them would break the
    // pairing.
    const int32_t low[15] = {123, 124, 125, 128, 129, 130, 131, 134, 135, 136, 137, 138, 141, 139, 140};
    const int32_t high[15] = {152, 153, 154, 157, 158, 159, 161, 166, 167, 168, 169, 170, 173, 171, 172};
    const char* slots[15] = {"mi_HangIdleAction",    "mi_HangShimmyLeftAction", "mi_HangShimmyRightAction",
                             "mi_HangClimbUpAction", "mi_HangClimbFailAction",  "mi_ActHangDrop",
                             "mi_HangAction",       "mi_HangCornerLeftA",      "mi_HangCornerLeftB",
                             "mi_HangCornerRightA",  "mi_HangCornerRightB",     "mi_HangAttackAction",
                             "mi_HangSheathTransition",        "mi_HangSwordIdleAction",           "mi_HangSwordAttackAction"};
    struct Case {
        int32_t type;
        const int32_t* kit;  // null: the slots keep their marks
        float offset_y, offset_z;  // the offset kept when it is the mark (-9)
    };
    // Types 1, 4 and 5 share the low kit, 2 and 16 the high one. The hand offset is chosen apart
    // from the kit: 4 and 16 differ from 1 and 2 in y alone, and 5 takes the low kit but leaves
    // the offset of the call before. Type 64 selects neither.
    const Case cases[] = {
        {1, low, -0.5f, 1.4f}, {4, low, -0.65f, 1.4f}, {5, low, -9.0f, -9.0f},
        {2, high, 0.0f, 2.4f}, {16, high, -0.05f, 2.4f}, {64, nullptr, -9.0f, -9.0f},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Slots and offset are marked afresh for each type. Otherwise a kit left by the case
        // before would look like one chosen now.
        for (const char* s : slots) SetInt(hero, s, -1);
        SetVector(hero, "mv_HangHandOffset", {-9.0f, -9.0f, -9.0f});
        Tarvo_fn_SetHangKind(hero, c.type);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(GetInt(hero, slots[i]), c.kit ? c.kit[i] : -1) << slots[i];
        const MATH_tdst_Vector o = GetVector(hero, "mv_HangHandOffset");
        EXPECT_FLOAT_EQ(o.y, c.offset_y);
        EXPECT_FLOAT_EQ(o.z, c.offset_z);
        // The type is stored even when it has no kit, as 64 shows.
        EXPECT_EQ(GetInt(hero, "mi_GrabKind"), c.type);
    }
}

TEST_F(HeroTransitions, ClimbSubtypesSelectTheirKit) {
    const char* slots[12] = {"mi_HoldReturnAction", "mi_ActSlideDown", "mi_ActClimbUp",   "mi_ActTurnRight",
                             "mi_ActTurnLeft",      "mi_ActClimbSlot6",  "mi_ActLandHard",  "mi_ActLandSoft",
                             "mi_ActDrawSword",     "mi_ActClimbSlot10",  "mi_ActClimbSlot11", "mi_ActClimbSlot12"};
    struct Case {
        int32_t subtype;
        int32_t actions[12];  // -1: the slot keeps its mark
    };
    // Subtype 64 fills only ten of the twelve slots and leaves the two landing actions as they
    // were. Whoever changes subtype therefore keeps the landing actions of the one before. Subtype
    // 65 has no kit, and yet it is stored as the current subtype.
    const Case cases[] = {
        {32, {228, 231, 232, 229, 230, 236, 234, 235, 238, 239, 241, 243}},
        {64, {253, 256, 257, 254, 255, 59, -1, -1, 272, 273, 274, 275}},
        {65, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype);
        for (const char* s : slots) SetInt(hero, s, -1);
        Tarvo_fn_SetClimbSubtype(hero, c.subtype);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(GetInt(hero, slots[i]), c.actions[i]) << slots[i];
        EXPECT_EQ(GetInt(hero, "mi_ClimbSubtype"), c.subtype);
    }
}

// ------------------------------------------------------------------ idle
TEST_F(HeroTransitions, OnlySequencesOneToTenAreSelected) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    SetInt(hero, "mi_IdleSequence", 4);
    // The first numbers outside on either side, and a negative one. A refused choice must leave
    // the running sequence and its stage both as they were.
    for (int32_t s : {0, 11, -1}) {
        SetInt(hero, "mi_IdleStage", 3);
        Tarvo_fn_SelectIdleSequence(hero, s);
        EXPECT_EQ(GetInt(hero, "mi_IdleSequence"), 4) << s;
        EXPECT_EQ(GetInt(hero, "mi_IdleStage"), 3) << s;
    }
    // The upper end is still accepted, and a new sequence begins at stage 0.
    Tarvo_fn_SelectIdleSequence(hero, 10);
    EXPECT_EQ(GetInt(hero, "mi_IdleSequence"), 10);
    EXPECT_EQ(GetInt(hero, "mi_IdleStage"), 0);
}

TEST_F(HeroTransitions, TheFirstStepChangeOfAWoundedHeroJumpsToTheTiredStep) {
    struct Case {
        int32_t life, step, action;
        float frequency;
    };
    // At a life of 20 the first change goes past step 1 straight to step 2 and its action 29; at
    // 100 it goes to step 1 and action 24. A frequency of -1 means that the row makes no claim
    // about it.
    const Case cases[] = {{20, 2, 29, -1.0f}, {100, 1, 24, 10.0f}};
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        SetInt(hero, "mi_Life", c.life);
        // Selecting the sequence also puts the stage back to 0, which each case needs, as only the
        // change away from the first step makes the jump.
        Tarvo_fn_SelectIdleSequence(hero, 1);
        // No frame runs between these lines, so the variable and the action are both set by hand
        // to agree with each other.
        SetInt(hero, "mi_CurrentAction", 1);
        AI_EvalFunc_ACTActionSet_C(hero, 1);
        EndLayer();
        Tarvo_fn_UpdateIdleSequence(hero);
        EXPECT_EQ(GetInt(hero, "mi_IdleStage"), c.step);
        EXPECT_EQ(GetInt(hero, "mb_IdleFlag"), 1);
        EXPECT_EQ(Action(hero), c.action);
        if (c.frequency > 0) {
            EXPECT_FLOAT_EQ(AI_EvalFunc_ANILayerFrequencyGet_C(hero, 0), c.frequency);
        }
    }
}

TEST_F(HeroTransitions, IdleWaitsOutItsDelayAndLoopsBack) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    RunFrames(2);
    Tarvo_fn_SelectIdleSequence(hero, 2);  // 1, 24, then back to step 0
    Tarvo_fn_RestartIdleSequence(hero);
    // Two frames have passed since the load, far short of ten seconds, so the wait is still on at
    // both updates.
    SetFloat(hero, "mf_IdleDelay", 10.0f);
    SetInt(hero, "mb_IdleFlag", 1);
    // In action 24 nothing happens before the wait.
    SetInt(hero, "mi_CurrentAction", 24);
    SetInt(hero, "mi_IdleStage", 1);
    // One loop of step 1 is already counted. The first update must leave it at 1. The second makes
    // it two, which ends the step; the next entry is -1, so the stage and the count both go back
    // to 0 and action 1 plays.
    SetInt(hero, "mi_IdleLoopCount", 1);
    EndLayer();
    Tarvo_fn_UpdateIdleSequence(hero);
    EXPECT_EQ(GetInt(hero, "mi_IdleLoopCount"), 1);
    // In action 1 the loop counts: two loops of 24 end the step, -1 loops back.
    SetInt(hero, "mi_CurrentAction", 1);
    EndLayer();
    Tarvo_fn_UpdateIdleSequence(hero);
    EXPECT_EQ(GetInt(hero, "mi_IdleStage"), 0);
    EXPECT_EQ(GetInt(hero, "mi_IdleLoopCount"), 0);
    EXPECT_EQ(Action(hero), 1);
}

// ------------------------------------------------------------------ orient
class HeroOrient : public HeroTransitions {
protected:
    // One step to the point, sight and banking over the duration.
    void Step(int32_t i, MATH_tdst_Vector p, MATH_tdst_Vector sight, float time, int32_t start, int32_t end,
              uint32_t track = kMovement) {
        // The banking is left out of each step in this way; only the point and the sight vary
        // between tests.
        const MATH_tdst_Vector far{kFar, kFar, kFar};
        Tarvo_fn_TransitionToBhv_OrientToObject(hero, i, &p, &sight, &far, time, start, 0, Function(track), end);
    }
};

TEST_F(HeroOrient, AStepToTheFarPointTurnsInPlace) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    const MATH_tdst_Vector start = Position(hero);
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Step(0, {kFar, kFar, kFar}, {1, 0, 0}, 0.5f, -2, -2);
    const MATH_tdst_Vector s0 = Sight(hero);
    Tarvo_fn_StartOrientToObject(hero, 1, 0);
    EXPECT_EQ(TrackOf(2), Function(kOrient));
    // 15 frames are 0.25 s, half of the step. A quarter turn half done has an x of about 0.71, and
    // the wide bounds only ask that he is under way and not there yet. The 20 frames after that
    // carry him past the end at 0.5 s.
    RunFrames(15);
    const MATH_tdst_Vector half = Sight(hero);
    EXPECT_GT(half.x, 0.3f);
    EXPECT_LT(half.x, 0.95f);
    RunFrames(20);
    const MATH_tdst_Vector end = Position(hero);
    EXPECT_NEAR(end.x, start.x, 1e-4f);
    EXPECT_NEAR(end.y, start.y, 1e-4f);
    EXPECT_NEAR(Sight(hero).x, 1.0f, 1e-3f) << "from " << s0.x << " " << s0.y;
    EXPECT_EQ(TrackOf(2), Function(kMovement));
}

TEST_F(HeroOrient, ATurningFatherTurnsTheTargetWithHim) {
    const uint32_t raft_key = AddPlain("Raft", {1.0f, 1.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    OBJ_tdst_GameObject* raft = Object(raft_key);
    // The father is set before the step is stored, because storing it turns the point into the
    // father's own space: (3, 1) in the world less the raft's (1, 1) is the (2, 0) checked below.
    AI_EvalFunc_OBJFatherSet_C(hero, raft);
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    // Two ahead of the raft along x, given in the world.
    Step(0, {3.0f, 1.0f, 0.0f}, {kFar, kFar, kFar}, 1.0f, -2, -2);
    const MATH_tdst_Vector stored = GetVector(hero, "mav_OrientTargetPos", 0);
    EXPECT_FLOAT_EQ(stored.x, 2.0f);
    EXPECT_FLOAT_EQ(stored.y, 0.0f);
    Tarvo_fn_StartOrientToObject(hero, 0, 1);
    // The raft turns in the middle of the step, after 0.5 s of the 1 s. A quarter turn takes the
    // stored (2, 0) to (0, 2), and with the raft at (1, 1) that is the (1, 3) expected at the end.
    // The 40 frames after the turn are enough to finish.
    RunFrames(30);
    AI_EvalFunc_OBJRotateWorldZ_C(raft, 1.5707964f);
    RunFrames(40);
    const MATH_tdst_Vector p = Position(hero);
    EXPECT_NEAR(p.x, 1.0f, 1e-3f);
    EXPECT_NEAR(p.y, 3.0f, 1e-3f);
    EXPECT_EQ(TrackOf(2), Function(kMovement));
}

TEST_F(HeroOrient, TwoStepsHandOverOnlyAfterTheSecond) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    const MATH_tdst_Vector far{kFar, kFar, kFar};
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 2);
    // The two steps name different end tracks, so it would show if the first one handed over by
    // itself.
    Step(0, far, far, 0.25f, 7, 11, kFight);
    Step(1, far, far, 0.25f, 9, 14, kWallRun);
    Tarvo_fn_StartOrientToObject(hero, 0, 0);
    EXPECT_EQ(Action(hero), 7);
    // 16 frames are about 0.27 s, just past the 0.25 s of one step. Action 11 was set in that same
    // frame and at once replaced by 9, so only the 9 can be seen.
    RunFrames(16);
    // Step 0's end action, then step 1's start action in the same frame.
    EXPECT_EQ(GetInt(hero, "mi_OrientStep"), 1);
    EXPECT_EQ(Action(hero), 9);
    EXPECT_EQ(TrackOf(2), Function(kOrient));
    RunFrames(16);
    EXPECT_EQ(Action(hero), 14);
    EXPECT_EQ(TrackOf(2), Function(kWallRun)) << "the last step's end track";
}

TEST_F(HeroOrient, StepsOutsideTheStoredOnesEndOnTheEndTrack) {
    struct Case {
        const char* what;
        int32_t count, step;
        int32_t end_action;
        float stick;
        int32_t action;
        uint32_t track;
    };
    // A count of 5 is held to the two stored steps, so the end comes from step 1 and its wall run
    // track. A step of -3 ends on step 0's track. End action -2 leaves action 20 alone, while -1
    // decides by the stick: 0 when released and 1 at 0.5. These are not the movement table's
    // entries, which would be 1 and 3.
    const Case cases[] = {
        {"a count above two runs two", 5, 2, -2, 0.0f, 20, kWallRun},
        {"a step below zero", 1, -3, -2, 0.0f, 20, kFight},
        {"end action -1 with the stick released", 1, 0, -1, 0.0f, 0, kFight},
        {"end action -1 at a walk", 1, 0, -1, 0.5f, 1, kFight},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    const MATH_tdst_Vector far{kFar, kFar, kFar};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AI_EvalFunc_ACTActionSet_C(hero, 20);
        Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, c.count);
        // With a duration of zero each step is over in the one frame that is run.
        Step(0, far, far, 0.0f, -2, c.end_action, kFight);
        Step(1, far, far, 0.0f, -2, c.end_action, kWallRun);
        Tarvo_fn_StartOrientToObject(hero, 0, 0);
        // Written after the start, so that the track itself meets the step outside the stored ones
        // in its next frame.
        SetInt(hero, "mi_OrientStep", c.step);
        SetFloat(hero, "mf_StickMagnitude", c.stick);
        RunFrames(1);
        EXPECT_EQ(TrackOf(2), Function(c.track));
        EXPECT_EQ(Action(hero), c.action);
    }
}

// A run at the wall with move 1051: the wall faced within 30 degrees
// starts the wall run when the check is "away", and never otherwise.
class HeroWallCheck : public HeroOrient, public testing::WithParamInterface<int32_t> {};

TEST_P(HeroWallCheck, ARunAtAWallStartsTheWallRunOnlyWhenFacingItEnough) {
    const int32_t away = GetParam();
    ASSERT_NO_FATAL_FAILURE(LoadHero(true));
    const MATH_tdst_Vector near_wall{scriptmodel::kWallX - 0.7f, 0.0f, 0.05f};
    AI_EvalFunc_OBJPosSet_C(hero, &near_wall);
    const MATH_tdst_Vector far{kFar, kFar, kFar};
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    // The step lasts 0.3 s and the walk into the wall only 12 frames, or 0.2 s. A change of track
    // during the walk can therefore not come from the step running out. The end track differs from
    // the wall run so that the two ways out can be told apart.
    Step(0, far, far, 0.3f, -2, -2, kFight);
    Tarvo_fn_StartOrientToObject(hero, 0, 0);
    SetInt(hero, "mi_MoveId", 1051);
    SetInt(hero, "mb_WallCheckAway", away);
    SetVector(hero, "mv_WallCheckDir", {1.0f, 0.0f, 0.0f});
    SetFloat(hero, "mf_WallCheckTime", -5.0f);  // the check counts from long ago
    SetFloat(hero, "mf_WetFeetTime", -15.0f);    // never waded, as his set-up says
    // He is walked into the wall a little each frame; the contacts push him
    // back out and report the wall.
    int walls = 0;
    // 12 pushes of 0.1 make 1.2, more than the 0.7 he starts away from the wall, so he is sure to
    // be pressed against it.
    for (int f = 0; f < 12; ++f) {
        MATH_tdst_Vector p = Position(hero);
        p.x += 0.1f;
        AI_EvalFunc_OBJPosSet_C(hero, &p);
        RunFrames(1);
        walls += AI_EvalFunc_COLReportTest_C(hero, 0x80) != 0;
    }
    // Without this the case that expects no wall run would pass even if he had never touched the
    // wall.
    ASSERT_GT(walls, 0) << "the hero met the wall; x = " << Position(hero).x;
    EXPECT_EQ(TrackOf(2) == Function(kWallRun), away == 1);
    // Its first frame ran in the same frame: the move is one of the run's
    // own (facing along the wall, he runs along it).
    EXPECT_EQ(GetInt(hero, "mi_MoveId") == 1056, away == 1) << "the wall run starts in the same frame";
    // With the first 12 this makes 32 frames, about 0.53 s, so the step of 0.3 s is over. When no
    // wall run took him, he has to be on the step's own end track.
    RunFrames(20);
    if (away == 0) {
        EXPECT_EQ(TrackOf(2), Function(kFight));
    }
}
INSTANTIATE_TEST_SUITE_P(Senses, HeroWallCheck, testing::Values(1, 0));

TEST_F(HeroOrient, FittingAnActionToADuration) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    AI_EvalFunc_ACTActionSet_C(hero, 3);
    RunFrames(1);
    const float base = AI_EvalFunc_ANILayerFrequencyGet_C(hero, 0);
    const float item = AI_EvalFunc_ACTItemDurationGet_C(hero, 3, 0);
    // The expected frequency below is worked out from this duration, so a zero would make the
    // comparison empty.
    ASSERT_GT(item, 0.0f);
    Tarvo_fn_FitActionToDuration(hero, 0, 2.0f);
    // The frequency scales with how much shorter the new duration is: an item of 1 s stretched to
    // 2 s would play at half the base rate.
    EXPECT_NEAR(AI_EvalFunc_ANILayerFrequencyGet_C(hero, 0), base * item / 2.0f, 1e-3f);
    // Durations of zero or below and one too small to use all end at the same top rate of 255, so
    // nothing is divided down to an endless or negative frequency.
    for (float d : {0.0f, -1.0f, 1e-6f}) {
        Tarvo_fn_FitActionToDuration(hero, 0, d);
        EXPECT_EQ(AI_EvalFunc_ANILayerFrequencyGet_C(hero, 0), 255.0f) << d;
    }
}

TEST_F(HeroOrient, PullingToTheAnchorDuringTheFirstItem) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    RunFrames(1);
    const MATH_tdst_Vector far{kFar, kFar, kFar};
    // Stores the anchor the pull goes to; the step itself is never started.
    Step(0, {6.0f, 3.0f, 2.0f}, far, 1.0f, -2, -2);
    const MATH_tdst_Vector start = Position(hero);
    struct Case {
        int32_t action;
        bool z_moves;
    };
    // Action 3 pulls only on the level, action 405 in height as well. He is put back at the start
    // each time, so both cases are measured over the same way.
    for (const Case c : {Case{3, false}, Case{405, true}}) {
        SCOPED_TRACE(c.action);
        AI_EvalFunc_OBJPosSet_C(hero, &start);
        SetInt(hero, "mi_CurrentAction", c.action);
        // A rate of 30 per second over a 1/60 s frame moves half way.
        Tarvo_fn_PullToAnchor(hero, 30.0f);
        const MATH_tdst_Vector p = Position(hero);
        EXPECT_NEAR(p.x, start.x + 0.5f * (6.0f - start.x), 2e-3f);
        EXPECT_NEAR(p.y, start.y + 0.5f * (3.0f - start.y), 2e-3f);
        EXPECT_NEAR(p.z, c.z_moves ? start.z + 0.5f * (2.0f - start.z) : start.z, 2e-3f);
    }
}

TEST_F(HeroOrient, TheWalkToAnObjectEnds) {
    // 18 is 0x10 with 2 added, and 0x10 is the flag that puts the sword away at the end.
    ASSERT_NO_FATAL_FAILURE(LoadHero(true, {"mi_WalkToFlags 18", "mb_WalkToObject 1"}));
    SetTrack(1, kWalkToEnd);
    SetObject(hero, "mo_HeldObject", accessory);
    SetInt(hero, "mb_WeaponDrawn", 1);
    // The trails are switched on here, so that finding none on at the end shows they were turned
    // off.
    heroslots::ArmWeaponSlots(hero);
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mb_WalkToObject"), 0);
    EXPECT_EQ(GetInt(hero, "mb_WalkToDone"), 1);
    EXPECT_EQ(GetInt(hero, "mo_HeldObject"), 0);
    // The track takes itself off once the walk is done, so one frame is enough and the slot is
    // empty after it.
    EXPECT_EQ(TrackOf(1), nullptr);
    EXPECT_EQ(Action(hero), 1);
    // Flag 0x10 put the sword away, its trails off first.
    EXPECT_EQ(GetInt(hero, "mb_WeaponDrawn"), 0);
    EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 0);
}

}  // namespace
