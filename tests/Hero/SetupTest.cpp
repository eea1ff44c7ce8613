// The hero's set-up and start as the world loads: starting values and
// tables, the progress of his factory entry, the equipment of the game
// state, the registrations, and the tracks he is left running.

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoSetup.h"
#include "HeroMoveFixture.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Runs the hero's own set-up and start tracks in a small world of weapons and managers, then reads
// back what they left in him and in the managers. Start builds that world and loads it, but the
// tracks do their work only in the first frame, so a test can still fill a factory entry between
// Start and RunFrames. The tests vary the inputs: the hero's starting variables, the equipment
// word and the state of the factory entry. The last test needs no world and checks the unpacking
// of the time power word on its own.
constexpr uint32_t kFactoryKey = 0x0B1F0001u;

class HeroSetup : public heromove::HeroTest {
protected:
    // The hero set up and started by his own two tracks; `equipment` is the
    // game state's equipment word (-1: no game state at all).
    void Start(std::vector<std::string> values = {}, int32_t equipment = 3) {
        // The five entries are his track slots: set-up goes into slot 0 and start into slot 2, and
        // the others begin empty. The tests later read the same slots through the instance.
        scriptmodel::ModelObject h = Hero({Tarvo_C_Key_trk_ModelSetup, 0, Tarvo_C_Key_trk_Start, 0, 0});
        // Movement and upkeep are not started here, only made available, so that the start track
        // can find them when it puts them into slots 2 and 3.
        h.functions = {Tarvo_C_Key_trk_Movement, Tarvo_C_Key_trk_Upkeep};
        h.values = std::move(values);
        // The weapons are plain objects that the hero finds by key. The low 16 bits of the key
        // only serve to give each one a name.
        for (uint32_t key : {Tarvo_C_Obj_SwordA, Tarvo_C_Obj_SwordB, Tarvo_C_Obj_SwordC, Tarvo_C_Obj_SwordD,
                             Tarvo_C_Obj_SecondWeapon, Tarvo_C_Obj_WeaponZoneC, Tarvo_C_Obj_SecondWeaponPart})
            AddPlain("Weapon" + std::to_string(key & 0xFFFF), {0.0f, 0.0f, 0.0f}, key);
        {
            scriptmodel::ModelObject sectors;
            sectors.name = "Manager" + std::to_string(Tarvo_C_Obj_SectorManager & 0xFFFF);
            sectors.layout = "Sector_Manager";
            sectors.key = Tarvo_C_Obj_SectorManager;
            Add(sectors);
        }
        {
            scriptmodel::ModelObject d;
            d.name = "Manager" + std::to_string(Tarvo_C_Obj_ActorDirector & 0xFFFF);
            d.layout = "ActorDirector";
            d.key = Tarvo_C_Obj_ActorDirector;
            Add(d);
        }
        {
            scriptmodel::ModelObject v;
            v.name = "Manager" + std::to_string(Tarvo_C_Obj_VcrManager & 0xFFFF);
            v.layout = "VCR_Manager";
            v.position = {0.0f, 0.0f, 0.0f};
            v.key = Tarvo_C_Obj_VcrManager;
            Add(v);
        }
        scriptmodel::ModelObject actors;
        actors.name = "Actors";
        actors.layout = "Actor_Manager";
        actors.key = Tarvo_C_Obj_ActorManager;
        Add(actors);
        // Zero is a real equipment word, meaning no weapons, so only a negative value leaves the
        // game state object out of the world.
        if (equipment >= 0) {
            scriptmodel::ModelObject state;
            state.name = "GameState";
            state.layout = "GameState";
            state.key = GameState_C_ObjectKey;
            state.values = {"mi_EquipmentWord " + std::to_string(equipment)};
            Add(state);
        }
        // Loading comes after every Add, so the world is complete when the hero's tracks first
        // look for the weapons and managers. A fatal failure here only leaves Start, which is why
        // the tests wrap their call to it in the same macro.
        ASSERT_NO_FATAL_FAILURE(LoadHero(h));
    }
    AI_Function* Function(uint32_t key) const {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    bool Hidden(uint32_t key) const { return Object(key)->ul_StatusFlags & OBJ_C_StatusFlag_Hidden; }
    // The actors the registry lists in a group, as stored.
    std::vector<uint32_t> Registered(int group) {
        OBJ_tdst_GameObject* manager = Object(Tarvo_C_Obj_ActorManager);
        std::vector<uint32_t> listed;
        for (int i = 0; i < GetInt(manager, "mi_ActiveCount", group); ++i)
            listed.push_back(GetReference(manager, "mk_ActiveActors", i + 50 * group));
        return listed;
    }
};

TEST_F(HeroSetup, StartsWithItsValuesTablesAndRunningTracks) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 100);
    EXPECT_EQ(GetInt(hero, "mi_LifeMax"), 100);
    EXPECT_EQ(GetInt(hero, "mi_TimeCharges"), 0);
    EXPECT_EQ(GetInt(hero, "mi_MaxTimeCharges"), 4);
    // Tables: [class][mode] of the movement actions, the thresholds, the
    // quick turns, the damage and the attack rows.
    const int32_t moves[3][3] = {{1, 2, 1}, {3, 3, 3}, {4, 5, 6}};
    // Two-dimensional script tables are flat with the first index running fastest. Class 2 in mode
    // 1 is therefore at 2 + 3 * 1 = 5 and must hold 5.
    for (int c = 0; c < 3; ++c)
        for (int m = 0; m < 3; ++m) EXPECT_EQ(GetInt(hero, "mai_MoveActions", c + 3 * m), moves[c][m]) << c << m;
    EXPECT_EQ(GetFloat(hero, "maf_MoveThresholds", 1), 0.25f);
    EXPECT_EQ(GetFloat(hero, "maf_MoveThresholds", 2), 0.99f);
    EXPECT_EQ(GetInt(hero, "mai_QuickTurnActions", 2), 11);
    // Four rows make the step between columns 4: row 1, column 3 is at index 13, and the next line
    // reads row 3, column 2 at index 11.
    EXPECT_EQ(GetInt(hero, "ai_StrikeDamage", 1 + 4 * 3), 45);
    EXPECT_EQ(GetInt(hero, "ai_StrikeDamage", 3 + 4 * 2), 1000);
    EXPECT_EQ(GetInt(hero, "ai_WallingAttackActions", 1 + 4 * 2), 490);
    EXPECT_EQ(GetInt(hero, "ai_WallAttackActions", 1 + 2 * 3), 519);
    EXPECT_EQ(GetInt(hero, "ai_ComboActions", 5), 603);
    EXPECT_EQ(GetObject(hero, "mo_Sword"), Object(Tarvo_C_Obj_SwordA));
    EXPECT_EQ(GetObject(hero, "mo_SecondWeapon"), Object(Tarvo_C_Obj_SecondWeapon));
    // Every code ends with -1 within its eight entries.
    for (int s = 0; s < 5; ++s) {
        // Five codes share the table, so entry e of code s is at s + 5 * e. A code without -1
        // among its eight entries would have no end for a reader to stop at.
        bool ended = false;
        for (int e = 0; e < 8; ++e) ended = ended || GetInt(hero, "ai_ButtonSequences", s + 5 * e) == -1;
        EXPECT_TRUE(ended) << s;
    }
    // Movement and upkeep run; the stick track is not loaded here, so its
    // track is empty rather than the set-up again.
    AI_Instance* instance = InstanceOf(hero);
    // Slot 0 held the set-up track when he was loaded. Null shows that it gave way even though the
    // track meant to follow it could not be found.
    EXPECT_EQ(instance->apst_Tracks[0], nullptr);
    EXPECT_EQ(instance->apst_Tracks[2], Function(Tarvo_C_Key_trk_Movement));
    EXPECT_EQ(instance->apst_Tracks[3], Function(Tarvo_C_Key_trk_Upkeep));
    EXPECT_EQ(AI_gpst_MainActors[0], hero);
    // Registered with the director (list 2), the actors (group 0), the sectors.
    OBJ_tdst_GameObject* director = Object(Tarvo_C_Obj_ActorDirector);
    EXPECT_EQ(GetObject(director, "mk_Protagonist0"), hero);
    EXPECT_EQ(GetReference(director, "mk_Protagonist1"), 0u) << "listed once";
    EXPECT_EQ(GetReference(director, "mk_Enemy0"), 0u);
    EXPECT_EQ(GetObject(director, "mk_Target0"), hero) << "a protagonist owns a ring";
    // Comparing the whole list also proves that he was registered just once and that nobody else
    // is in the group.
    EXPECT_EQ(Registered(0), std::vector<uint32_t>{plat::ToEngineAddress(hero)});
    EXPECT_TRUE(Registered(1).empty());
    OBJ_tdst_GameObject* sectors = Object(Tarvo_C_Obj_SectorManager);
    EXPECT_EQ(GetObject(sectors, "mo_Actors", 0), hero);
    EXPECT_EQ(GetReference(sectors, "mo_Actors", 1), 0u) << "listed once";
    EXPECT_EQ(GetInt(sectors, "mi_ActorCount"), 1);
    EXPECT_FLOAT_EQ(GetFloat(Object(Tarvo_C_Obj_VcrManager), "mf_RewindLock"), 0.25f);
    // The next frame moves him on the ground.
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 3);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1031);
}

TEST_F(HeroSetup, WithoutActionButtonsHeIsOnlyRegisteredAndStill) {
    // Each string names a variable and the value it is loaded with, so the flag is already 0 when
    // the set-up track first runs.
    ASSERT_NO_FATAL_FAILURE(Start({"mb_ActionButtonsEnabled 0"}));
    RunFrames(1);
    AI_Instance* instance = InstanceOf(hero);
    // All five slots are empty, including 0 and 2, which held set-up and start: nothing is left
    // that could move him.
    for (int t = 0; t < 5; ++t) EXPECT_EQ(instance->apst_Tracks[t], nullptr) << t;
    // He goes into group 1 here, where the hero with action buttons goes into group 0, and the
    // director does not list him as a protagonist.
    EXPECT_EQ(Registered(1), std::vector<uint32_t>{plat::ToEngineAddress(hero)});
    EXPECT_TRUE(Registered(0).empty());
    EXPECT_EQ(GetReference(Object(Tarvo_C_Obj_ActorDirector), "mk_Protagonist0"), 0u);
}

// Each equipment word loads a world of its own.
TEST_F(HeroSetup, EquipmentWordZeroHidesBothWeaponsAndAllowsNeither) {
    ASSERT_NO_FATAL_FAILURE(Start({}, 0));
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mb_SwordDrawAllowed"), 0);
    EXPECT_EQ(GetInt(hero, "mb_SwordButtonAllowed"), 0);
    EXPECT_TRUE(Hidden(Tarvo_C_Obj_SwordA));
    EXPECT_TRUE(Hidden(Tarvo_C_Obj_SecondWeapon));
    EXPECT_TRUE(Hidden(Tarvo_C_Obj_SecondWeaponPart));
}

TEST_F(HeroSetup, EquipmentWordOneGivesTheSecondWeaponOnly) {
    // Word 1 already allows drawing, but the sword button stays at 0 and the sword hidden. Word 3
    // adds the sword, and the button value becomes 2, not 1.
    ASSERT_NO_FATAL_FAILURE(Start({}, 1));
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mb_SwordDrawAllowed"), 1);
    EXPECT_EQ(GetInt(hero, "mb_SwordButtonAllowed"), 0);
    EXPECT_TRUE(Hidden(Tarvo_C_Obj_SwordA));
    EXPECT_FALSE(Hidden(Tarvo_C_Obj_SecondWeapon));
}

TEST_F(HeroSetup, EquipmentWordThreeGivesBoth) {
    ASSERT_NO_FATAL_FAILURE(Start({}, 3));
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mb_SwordDrawAllowed"), 1);
    EXPECT_EQ(GetInt(hero, "mb_SwordButtonAllowed"), 2);
    EXPECT_FALSE(Hidden(Tarvo_C_Obj_SwordA));
    EXPECT_FALSE(Hidden(Tarvo_C_Obj_SecondWeapon));
}

TEST_F(HeroSetup, FactoryEntryGivesLifeTimePowersAndSword) {
    char key[40];
    std::snprintf(key, sizeof key, "mk_FactoryKey 0x%08X", kFactoryKey);
    ASSERT_NO_FATAL_FAILURE(Start({key}));
    {
        // The factory calls run in the hero's script context. The braces end that context before
        // the frame runs his own tracks.
        AI_ProcedureContext context(hero);
        // The entry is made after loading but before the first frame, since the set-up track reads
        // it during that frame.
        AI_EvalFunc_FACTSelectOrCreate_C(kFactoryKey);
        AI_EvalFunc_FACTValueSet_C(0, 80);
        AI_EvalFunc_FACTValueSet_C(1, 120);
        // Slot 2 packs several fields into one word: 3 charges from bit 3, a maximum of 4 from bit
        // 7, 6 units from bit 11 and weapon 2 from bit 29. All lie within their limits, so they
        // must arrive unchanged.
        AI_EvalFunc_FACTValueSet_C(2, (3 << 3) | (4 << 7) | (6 << 11) | (2 << 29));
        AI_EvalFunc_FACTValueSet_C(3, 7);
    }
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 80);
    EXPECT_EQ(GetInt(hero, "mi_LifeMax"), 120);
    EXPECT_EQ(GetInt(hero, "mi_TimeCharges"), 3);
    EXPECT_EQ(GetInt(hero, "mi_MaxTimeCharges"), 4);
    EXPECT_EQ(GetInt(hero, "mi_TimeUnits"), 6);
    EXPECT_EQ(GetInt(hero, "mi_WeaponIndex"), 2);
    // The weapon index picks the sword object: 2 gives SwordC, while the starting index 0 gives
    // SwordA.
    EXPECT_EQ(GetObject(hero, "mo_Sword"), Object(Tarvo_C_Obj_SwordC));
    EXPECT_EQ(GetInt(hero, "mi_FactoryValue3"), 7);
    // Empties the factory so that this entry cannot reach a later test.
    AI_EvalFunc_FACTClearAll_C();
}

TEST_F(HeroSetup, AMissingFactoryEntryKeepsTheStartingValues) {
    char key[40];
    // A key of its own, for which this test creates no entry, so the lookup has nothing to find.
    std::snprintf(key, sizeof key, "mk_FactoryKey 0x%08X", kFactoryKey + 1);
    ASSERT_NO_FATAL_FAILURE(Start({key}));
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 100);
    EXPECT_EQ(GetInt(hero, "mi_MaxTimeCharges"), 4);
}

// An entry that came back empty (never committed before a reload) holds no
// state: he keeps his starting life and powers instead of coming back dead.
TEST_F(HeroSetup, AnEmptyFactoryEntryKeepsTheStartingValues) {
    char key[40];
    std::snprintf(key, sizeof key, "mk_FactoryKey 0x%08X", kFactoryKey + 2);
    ASSERT_NO_FATAL_FAILURE(Start({key}));
    {
        AI_ProcedureContext context(hero);
        AI_EvalFunc_FACTSelectOrCreate_C(kFactoryKey + 2);
        // Only the power word is filled, while life and maximum life are never set. The word alone
        // would give 3 charges and weapon 2, so the zeros expected below show that the entry is
        // passed over as a whole, not just its life.
        AI_EvalFunc_FACTValueSet_C(2, (3 << 3) | (4 << 7) | (2 << 29));
    }
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 100);
    EXPECT_EQ(GetInt(hero, "mi_LifeMax"), 100);
    EXPECT_EQ(GetInt(hero, "mi_TimeCharges"), 0);
    EXPECT_EQ(GetInt(hero, "mi_WeaponIndex"), 0);
    AI_EvalFunc_FACTClearAll_C();
}

// The unpacking depends on nothing but the word, so this is a plain TEST without the hero's
// fixture. In the second row 9 charges still fit the four bits from 3 to 6 and 31 units the five
// from 11 to 15, so both are read whole and then held to 4 and 8, not cut off by their widths.
TEST(HeroTimePowerWord, FieldsAreReadAtTheirWidthsAndHeldInRange) {
    struct Case {
        int32_t word;
        Tarvo_tdst_TimePowerWord expected;
    };
    const Case cases[] = {
        {(3 << 3) | (4 << 7) | (6 << 11), {0, 3, 4, 6, 0, 0, 0}},
        // More charges than the maximum, more units than two per charge.
        {(9 << 3) | (4 << 7) | (31 << 11), {0, 4, 4, 8, 0, 0, 0}},
        // The unit fill takes eight bits, the weapon the two above them.
        {(200 << 21) | (3 << 29) | 7 | (10 << 16), {7, 0, 0, 0, 10, 200, 3}},
        // The top bit is no weapon bit.
        {int32_t(0x80000000u), {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Tarvo_tdst_TimePowerWord w = Tarvo_UnpackTimePowerWord(c.word);
        EXPECT_EQ(w.i_ChargeFill, c.expected.i_ChargeFill) << c.word;
        EXPECT_EQ(w.i_Charges, c.expected.i_Charges) << c.word;
        EXPECT_EQ(w.i_MaxCharges, c.expected.i_MaxCharges) << c.word;
        EXPECT_EQ(w.i_Units, c.expected.i_Units) << c.word;
        EXPECT_EQ(w.i_MaxUnits, c.expected.i_MaxUnits) << c.word;
        EXPECT_EQ(w.i_UnitFill, c.expected.i_UnitFill) << c.word;
        EXPECT_EQ(w.i_WeaponIndex, c.expected.i_WeaponIndex) << c.word;
    }
}

}  // namespace
