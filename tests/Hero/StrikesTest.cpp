// The hero's weapon strikes on the fight fixture: his slot-0 hit zone is on
// his own object, and actors with a body zone (ZDE 2) stand in its reach;
// the director hands each blow to their model: the first struck actor's
// model has no handler of its own and reads the blow from its box, the
// second is a boss drone, whose answer decides his recoil.

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/Hero/TarvoStrikes.h"
#include "Hero/FightFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "fixtures/GlobalFixture.h"

namespace {

// Load raises its copy of kActorZones before each use, so the three actors' zone sets get the keys
// from 0x0B1700A2 to 0x0B1700A4, all built on the one definition.
constexpr uint32_t kActorZones = 0x0B1700A1u, kActorZoneDef = 0x0B1700A0u;

const AI_tdst_LayoutVar kBoxVars[] = {{"mi_Word", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kBox = {"BoxProbe", 0x3300116du, 4, kBoxVars};
const AI_tdst_ModelLayout* const kStrikeLayouts[] = {&kBox, nullptr};

// A test loads the world, places actors and runs a frame, sets the hero's fields, arms slot 0 with
// Swing and calls Strike. No frame runs between Swing and that Strike, so the blows, move, action
// and slot read afterwards come from the one call. The fields are set after the frame, so that
// nothing run in it can change them.
class Strikes : public herofight::FightTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kStrikeLayouts;
        FightTest::SetUp();
    }
    // The blows actor `o`'s box holds.
    static std::vector<AI_Message> Blows(OBJ_tdst_GameObject* o) {
        std::vector<AI_Message> out;
        // Copies the messages and leaves them in the box, so a test can look again, but a loop
        // over cases has to empty the box itself.
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) out.push_back(*AI_EvalFunc_MSGGet_C(o, i));
        return out;
    }
    // The manifests and the actors have to be given before LoadFight; the objects can be looked up
    // by key after it.
    void Load() {
        // Three zones; ZDE 2 is the body a blade meets.
        AddManifest("[zonedef " + Hex(kActorZoneDef) + "]\nzone = sphere 0 0 0.5 0.2\nzone = sphere 0 0 0.5 0.2\n"
                    "zone = sphere 0 0 0.5 0.5 tested\n");
        // The blade's rays go through the partners of the ray list object,
        // which stands in the fixture's wall (x 5 to 6).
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
        uint32_t zones = kActorZones;
        for (const char* name : {"Blade", "Struck 1", "Struck 2"}) {
            // Struck 1 alone gets the layout with no handler. Blade and Struck 2 share the other
            // one, though the blade serves merely as a zone object.
            const bool boxed = std::string(name) == "Struck 1";
            // A zone set of its own for each (sets are not shared).
            AddManifest("[zoneset " + Hex(++zones) + "]\ndefinition = " + Hex(kActorZoneDef) + "\n");
            scriptmodel::ModelObject a;
            a.name = name;
            a.layout = boxed ? "BoxProbe" : "FoeProbe";
            a.body = true;
            a.zones = zones;
            a.fields = "identity+ = ZDE\n";
            a.position = {0.0f, -30.0f, 0.0f};
            struck.push_back(Add(a));
        }
        ASSERT_NO_FATAL_FAILURE(LoadFight());
        for (uint32_t& k : struck) {
            OBJ_tdst_GameObject* o = Object(k);
            // Zone 2 gets value 1, which shares a bit with 0x43; with a value such as 4 the actors
            // would not be struck.
            AI_EvalFunc_COLZDEValueSet_C(o, 2, 1);
            objects.push_back(o);
        }
        // Slot 0's zone object is the blade at his feet, his axes; sword 2 in hand.
        blade = objects[0];
        // From here on objects[0] is Struck 1 and objects[1] is Struck 2, while struck still holds
        // three keys, the blade's first.
        objects.erase(objects.begin());
        AI_EvalFunc_OBJPosSet_C(blade, &kOrigin);
        E<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, 0) = plat::ToEngineAddress(blade);
        V<int32_t>(Tarvo_mi_WeaponIndex) = 2;
        V<int32_t>(Tarvo_mi_BehaviourState) = 10;
        V<int32_t>(Tarvo_mi_MoveId) = 1101;
        V<int32_t>(Tarvo_mi_HitCount) = 0;
    }
    static std::string Hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", v);
        return text;
    }
    // A swing of action `action` whose next item carries `value`.
    void Swing(int32_t action, int32_t value) {
        ACT_tdst_ActionKit* kit = OBJ_pst_GetAnimData(hero)->pst_ActionKit;
        ASSERT_NE(kit, nullptr);
        // Item 0 is both the one playing and the one that follows, so writing it alone sets the
        // next item's value. The kit is changed in place: the value stays for later swings of the
        // action until it is written again.
        kit->dpst_Actions[action]->dst_Items[0].uw_Value = uint16_t(value);  // loops on itself
        AI_EvalFunc_ACTActionSet_C(hero, action);
        V<int32_t>(Tarvo_mi_CurrentAction) = action;
        E<int32_t>(Tarvo_ab_WeaponActive_Data, 0) = 1;
    }
    void Strike() {
        // Calls the procedure as his track 2 would: in his context and with 2 as the current
        // track. The old track number is put back, since it is a global that outlives this call.
        AI_ProcedureContext context(hero);
        const int32_t track = AI_gi_CurrentTrack;
        AI_gi_CurrentTrack = 2;
        Tarvo_fn_ProcessWeaponStrikes(hero);
        AI_gi_CurrentTrack = track;
    }
    std::vector<uint32_t> struck;
    std::vector<OBJ_tdst_GameObject*> objects;
    OBJ_tdst_GameObject* blade = nullptr;
    static constexpr MATH_tdst_Vector kOrigin{0.0f, 0.0f, 0.0f};
};

TEST_F(Strikes, ASwordStrikeCarriesItsSideWeaponAndItem) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Place(objects[0], {0.0f, 0.4f, 0.0f});
    RunFrames(1);
    V<int32_t>(Tarvo_mi_AttackSide) = 1;
    Swing(523, 0xA5);
    Strike();
    const std::vector<AI_Message> blows = Blows(objects[0]);
    ASSERT_EQ(blows.size(), 1u);
    EXPECT_EQ(blows[0].pst_Sender.address(), plat::ToEngineAddress(hero));
    EXPECT_EQ(blows[0].i_Id, 0x00105514);
    EXPECT_EQ(blows[0].i_Param, 33);
    EXPECT_EQ(blows[0].f_Value1, 50.0f);
    EXPECT_EQ(blows[0].i_Type, 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_HitCount), 1);
    // The list of struck objects, its count and this entry, is what keeps the second Strike below
    // from adding a blow: that one runs without a new Swing and with the count left at 1.
    EXPECT_EQ(E<uint32_t>(Tarvo_ao_HitObjects_Data, 0), plat::ToEngineAddress(objects[0]));
    // The same actor in the next frames of the attack is not hit again.
    RunFrames(1);
    Strike();
    EXPECT_EQ(Blows(objects[0]).size(), 1u);
}

TEST_F(Strikes, TheAnswerDecidesTheRecoil) {
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* drone = objects[1];
    // Struck 1 is moved out of reach so that the drone's answer alone decides.
    Place(objects[0], {0.0f, -20.0f, 0.0f});
    Place(drone, {0.0f, 0.4f, 0.0f});
    RunFrames(1);
    // The drone's answer: 4 with a parry armed, 2 while it attacks, 1 for a hurt.
    struct Case {
        const char* what;
        int32_t parry, status;
        int32_t armed, move, action;
        float press_time;
    };
    // A case sets how the drone will answer and what must come of it for the hero. Answers 4 and 2
    // throw him back into move 1139 and action 593, but of these 4 alone arms the block attack and
    // sets the press time to -1. With 1 he stays in the swing, 523.
    const Case cases[] = {
        {"countered: he is thrown back into the stance", 1, 0, 1, 1139, 593, -1.0f},
        {"a blow on an attacking drone", 0, 512, 0, 1139, 593, 5.0f},
        {"a hurt", 0, 0, 0, 1101, 523, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(drone, "mb_ParryNext", c.parry);
        SetInt(drone, "mi_ActionKind", c.status);
        SetInt(drone, "mi_ReactionsInWindow", 0);
        SetInt(drone, "mi_HitPoints", 1000);
        V<int32_t>(Tarvo_mi_HitCount) = 0;
        V<int32_t>(Tarvo_mi_BehaviourState) = 10;
        V<int32_t>(Tarvo_mi_MoveId) = 1101;
        V<int32_t>(Tarvo_mb_BlockAttackArmed) = 0;
        V<float>(Tarvo_mf_BlockAttackPressTime) = 5.0f;
        Swing(523, 0xA5);
        Strike();
        // The swing's own action stands for the accepted blow: the drone loses hit points in that
        // case and keeps all 1000 in the other two.
        if (c.action == 523)
            EXPECT_LT(GetInt(drone, "mi_HitPoints"), 1000) << "the drone took the blow";
        else
            EXPECT_EQ(GetInt(drone, "mi_HitPoints"), 1000);
        EXPECT_EQ(V<int32_t>(Tarvo_mb_BlockAttackArmed), c.armed);
        EXPECT_EQ(V<float>(Tarvo_mf_BlockAttackPressTime), c.press_time);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), c.move);
        EXPECT_EQ(Action(), c.action);
        const bool thrown = c.action == 593;
        EXPECT_EQ(E<int32_t>(Tarvo_ab_WeaponActive_Data, 0), thrown ? 0 : 1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_HitCount), thrown ? 0 : 1) << "a thrown-back swing empties its list";
    }
}

TEST_F(Strikes, OnlyObjectsInFrontWithABodyZoneAreStruck) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        MATH_tdst_Vector at;
        int32_t zone_value;
        int32_t state;
        size_t hits;
    };
    // 0x43 is binary 0100 0011: a zone value of 1 shares a bit with it, 4 (0100) shares none. The
    // two cases behind him differ in the state alone: 10 applies the facing test, 9 does not.
    const Case cases[] = {
        {"in front", {0.0f, 0.4f, 0.0f}, 1, 10, 1},
        {"behind", {0.0f, -0.4f, 0.0f}, 1, 10, 0},
        {"behind, hanging (no facing test)", {0.0f, -0.4f, 0.0f}, 1, 9, 1},
        {"a zone value without 0x43", {0.0f, 0.4f, 0.0f}, 4, 10, 0},
        {"out of reach", {0.0f, 1.2f, 0.0f}, 1, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AI_EvalFunc_MSGBoxEmpty_C(objects[0]);
        Place(objects[0], c.at);
        AI_EvalFunc_COLZDEValueSet_C(objects[0], 2, c.zone_value);
        RunFrames(1);
        // The cases share one actor, and the first leaves him in the hit list. Without the reset
        // the hanging case would find him already struck and give 0 instead of 1.
        V<int32_t>(Tarvo_mi_HitCount) = 0;
        V<int32_t>(Tarvo_mi_BehaviourState) = c.state;
        Swing(523, 0xA5);
        Strike();
        EXPECT_EQ(Blows(objects[0]).size(), c.hits);
    }
}

TEST_F(Strikes, ABladeMeetingAWallReboundsUnlessTheTargetIsNear) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        MATH_tdst_Vector blade_z;  // the blade's own Z axis
        float target_x;            // 0: no target
        int32_t hits_before;
        bool rebounds;
    };
    // The wall begins at x 5 and he stands at 4.4. A target at x 0.2 is 4.4 - 0.2 = 4.2 away and
    // does not hold the rebound back; one at 0.6 does. A hit already counted in the attack holds
    // it back too.
    const Case cases[] = {
        {"pointing at the wall", {1.0f, 0.0f, 0.0f}, 0.0f, 0, true},
        {"pointing backwards: reversed first", {-1.0f, 0.0f, 0.0f}, 0.0f, 0, true},
        {"a target 3.9 away", {1.0f, 0.0f, 0.0f}, 0.6f, 0, false},
        {"a target 4.2 away", {1.0f, 0.0f, 0.0f}, 0.2f, 0, true},
        {"after a hit in this attack", {1.0f, 0.0f, 0.0f}, 0.0f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(hero, {4.4f, 0.0f, 0.0f});
        Face({1.0f, 0.0f, 0.0f});
        Place(blade, {4.4f, 0.0f, 1.0f});
        // The sight is kept at right angles to the Z axis given with it, and its sign turns along
        // with the blade's.
        const MATH_tdst_Vector sight{0.0f, 0.0f, c.blade_z.x > 0.0f ? 1.0f : -1.0f};
        AI_EvalFunc_OBJSightBankingSet_C(blade, &sight, &c.blade_z);
        Place(objects[0], {c.target_x == 0.0f ? -20.0f : c.target_x, 0.0f, 0.0f});
        V<uint32_t>(Tarvo_mo_TargetActor) = c.target_x == 0.0f ? 0u : plat::ToEngineAddress(objects[0]);
        RunFrames(1);
        V<int32_t>(Tarvo_mi_HitCount) = c.hits_before;
        V<int32_t>(Tarvo_mi_BehaviourState) = 10;
        V<int32_t>(Tarvo_mi_MoveId) = 1101;
        V<int32_t>(Tarvo_mi_ComboIndex) = 3;
        Swing(523, 0xA5);
        Strike();
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), c.rebounds ? 1139 : 1101);
        EXPECT_EQ(Action(), c.rebounds ? 593 : 523);
        EXPECT_EQ(E<int32_t>(Tarvo_ab_WeaponActive_Data, 0), c.rebounds ? 0 : 1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ComboIndex), 3) << "slot 0 keeps the combo";
    }
}

TEST_F(Strikes, AReboundRaisesTheWeaponHitParticlesOfTheWallsMaterialByte) {
    AddManifest(globalfix::ParticleGenerators());
    ASSERT_NO_FATAL_FAILURE(Load());
    globalfix::RunStartUp(global);
    // The wall's game material, found by the blade's own ray.
    const MATH_tdst_Vector start{4.4f, 0.0f, 1.0f}, ray{2.0f, 0.0f, 0.0f};
    // Goes from x 4.4 to 6.4 and so crosses the wall's face at 5. The hit is read from the world's
    // ray result, so the material pointer is taken at once, before another ray is cast.
    ASSERT_NE(AI_EvalFunc_COLRayCastList_C(Object(0x330057FDu), &start, &ray, -1, 0, 0, 1, 672, hero), nullptr);
    COL_tdst_GameMaterial* wall = WOR_gpst_CurrentWorld->st_RayResult.pst_HitMaterial;
    ASSERT_NE(wall, nullptr);
    // Clears the low eight bits, so that a case can put its own there while the upper ones stay as
    // loaded.
    const uint32_t flags = wall->ul_Flags & ~0xFFu;
    // 0x20 holds the 2 in its upper four bits. The second case has 0x10 in the flag word instead
    // and must raise nothing: the byte is what counts.
    struct Case {
        const char* what;
        uint8_t byte;
        uint32_t low_flags;  // bits the ray does not filter on
        bool particles;
    } const cases[] = {
        {"weapon-hit particles 2 in the material byte", 0x20, 0, true},
        {"none in the byte, whatever the flag word holds", 0x00, 0x10, false},
    };
    // Counts the emission points lying on the wall's face, over all generators. They add up since
    // the load, so a case compares the count before and after its strike and not the count itself.
    auto at_wall = [&] {
        size_t n = 0;
        for (uint32_t key : globalfix::ParticleGeneratorKeys())
            for (const MATH_tdst_Vector& p : globalfix::EmissionsSinceLoad(Object(key)))
                n += std::fabs(p.x - 5.0f) < 1e-3f;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wall->uc_Extra = c.byte;
        wall->ul_Flags = flags | c.low_flags;
        Place(hero, {4.4f, 0.0f, 0.0f});
        Face({1.0f, 0.0f, 0.0f});
        Place(blade, {4.4f, 0.0f, 1.0f});
        const MATH_tdst_Vector sight{0.0f, 0.0f, 1.0f}, blade_z{1.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJSightBankingSet_C(blade, &sight, &blade_z);
        Place(objects[0], {-20.0f, 0.0f, 0.0f});
        V<uint32_t>(Tarvo_mo_TargetActor) = 0;
        RunFrames(1);
        V<int32_t>(Tarvo_mi_HitCount) = 0;
        V<int32_t>(Tarvo_mi_BehaviourState) = 10;
        V<int32_t>(Tarvo_mi_MoveId) = 1101;
        Swing(523, 0xA5);
        const size_t before = at_wall();
        Strike();
        // Without a rebound the second case would pass for the wrong reason, having raised no
        // particles.
        ASSERT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1139) << "rebounds";
        EXPECT_EQ(at_wall() > before, c.particles);
    }
}

}  // namespace
