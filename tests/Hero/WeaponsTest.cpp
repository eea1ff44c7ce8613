// The hero's weapons in his hands or at his back, his equipment, his life
// and his time-power charges, the end of a time effect, the held box's
// sounds and the camera's look offset.

#include <cmath>

#include "fixtures/InterfaceWatch.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Hero/HeroBodyFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "WeaponSlots.h"

namespace {

using herobody::HeroBodyTest;

// LoadArmed names the first two keys in the hero's weapon variables. The third object is only
// added to the world, ready for the swap test to hand to him.
constexpr uint32_t kSword = 0x0B1A0030u, kSecond = 0x0B1A0031u, kOtherSword = 0x0B1A0032u;
constexpr uint32_t kHolder = 0x3F000E2Fu, kMarker = 0x130033FDu, kInterface = 0x0E00027Fu;
constexpr uint32_t kDirector = 0x08002717u, kCamera = 0xCC000403u, kGameState = 0xCC00008Eu;
constexpr uint32_t kFootZone = 0x33000A12u;
// Hidden means both status bits are set and shown means both are clear. That is why the tests
// compare the masked flags with the whole mask or with 0; a nonzero test would pass on one bit
// alone.
constexpr uint32_t kHidden = 0x200000u | 0x400000u;

// Builds a value line that points a hero variable at an object: Ref("mo_Sword", kSword) gives
// "mo_Sword 0x0B1A0030". The buffer holds a name of up to 52 characters besides the space, the 0x,
// eight digits and the terminator; snprintf cuts off a longer one.
std::string Ref(const char* name, uint32_t key) {
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%08X", name, key);
    return text;
}

// Shared base for the tests below: the hero with his two weapons, and around him the objects whose
// changes the tests read back. Equipment and Life derive from it and use the same load.
class Weapons : public HeroBodyTest {
protected:
    // LoadHero does the loading, so an object a test needs of its own has to be added before this
    // is called. The lines in more go after the default values. A fatal failure in here only
    // leaves this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void LoadArmed(std::vector<std::string> more = {}) {
        for (uint32_t key : {kSword, kSecond, kOtherSword, kMarker, kFootZone})
            AddPlain("Plain" + std::to_string(key), {0, 0, 3}, key);
        scriptmodel::ModelObject camera;
        camera.name = "Camera";
        camera.layout = "Camera";
        camera.key = kCamera;
        camera.position = {0, 0, 3};
        Add(camera);
        scriptmodel::ModelObject ui;
        ui.name = "Interface";
        ui.layout = "GameInterfaceManager";
        ui.key = kInterface;
        ui.position = {0, 0, 3};
        // Starts away from 0 so that the test that cancels time effects can see the mode return to
        // 0.
        ui.values = {"mi_EffectMode 2"};
        Add(ui);
        scriptmodel::ModelObject director;
        director.name = "Director";
        director.layout = "ActorDirector";
        director.key = kDirector;
        director.position = {0, 0, 3};
        Add(director);
        scriptmodel::ModelObject holder;
        holder.name = "Holder";
        holder.layout = "Other";
        holder.key = kHolder;
        // The swap test expects the holder to play the action numbered like the weapon kind, 2
        // there, so the holder needs actions that reach that far.
        holder.actions = 4;
        // One bone is enough, since the tests only ask the holder for bone 0. Its skeleton keys
        // start at another base than the hero's 24 bones, which keeps the two sets apart.
        holder.fields = AddSkeleton(0x0B1B0000u, 1);
        Add(holder);
        // Life starts 10 short of its maximum, so healing and regeneration have room to show. The
        // effect id -1 is the same value that cancelling leaves behind, meaning that no effect
        // runs.
        std::vector<std::string> values = {Ref("mo_Sword", kSword), Ref("mo_SecondWeapon", kSecond),
                                           "mi_SlowMotionEffectId -1", "mi_Life 90", "mi_LifeMax 100"};
        values.insert(values.end(), more.begin(), more.end());
        ASSERT_NO_FATAL_FAILURE(LoadHero(values, "identity+ = Anims\n" + AddSkeleton(0x0B1C0000u, 24)));
        // The pointers can only be looked up now that the load has created the objects.
        sword = Object(kSword);
        second = Object(kSecond);
        holder_object = Object(kHolder);
        // Bone 23 is the last of his 24. Without this check a missing skeleton could go unnoticed:
        // a null bone compared with a null father counts as equal, and the attachment checks would
        // pass with nothing attached.
        ASSERT_NE(AI_EvalFunc_ANIBoneObjectGet_C(hero, 23), nullptr) << "the hero has his bones";
        ASSERT_NE(AI_EvalFunc_ANIBoneObjectGet_C(holder_object, 0), nullptr) << "the holder has its bone";
    }
    OBJ_tdst_GameObject* Bone(int b) { return AI_EvalFunc_ANIBoneObjectGet_C(hero, b); }
    static OBJ_tdst_GameObject* Father(OBJ_tdst_GameObject* o) { return AI_EvalFunc_OBJFatherGetFast_C(o); }

    OBJ_tdst_GameObject* sword = nullptr;
    OBJ_tdst_GameObject* second = nullptr;
    OBJ_tdst_GameObject* holder_object = nullptr;
};

// The rows run in order on one hero, and each expects what the earlier ones left. Bit 1 of the
// flags moves the weapon between hand bone 20 and the holder; bit 2 moves the second one between
// bones 10 and 18. In row five, 6 keeps only its bit 2, so the second weapon joins the one already
// in hand and the attached flags go from 1 to 3. The last row takes bit 1 away again and leaves 2.
// The drawn flag follows bit 1 alone.
TEST_F(Weapons, SnapSwordPutsTheWeaponsInHisHandsOrAwayAndRefusesOtherPositions) {
    ASSERT_NO_FATAL_FAILURE(LoadArmed());
    OBJ_tdst_GameObject* holder_bone = AI_EvalFunc_ANIBoneObjectGet_C(holder_object, 0);
    const struct {
        const char* name;
        int32_t position, flags;
        OBJ_tdst_GameObject *sword_father, *second_father;
        int32_t drawn, attached;
    } cases[] = {
        {"both in hand", 1, 3, Bone(20), Bone(10), 1, 3},
        {"both away", 0, 3, holder_bone, Bone(18), 0, 0},
        {"only the weapon in hand", 1, 1, Bone(20), Bone(18), 1, 1},
        {"a bad position attaches nothing", 2, 2, Bone(20), Bone(18), 1, 1},
        {"a bad draw type goes on with its bits", 1, 6, Bone(20), Bone(10), 1, 3},
        {"the weapon away", 0, 1, holder_bone, Bone(10), 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecorder_Reset();
        // Armed again before each call, because the call before has switched them off. Only then
        // does a count of 0 show that this call, even one with a refused position, did it.
        heroslots::ArmWeaponSlots(hero);
        Tarvo_fn_SnapSword(hero, c.position, c.flags);
        EXPECT_EQ(Father(sword), c.sword_father);
        EXPECT_EQ(Father(second), c.second_father);
        EXPECT_EQ(GetInt(hero, "mb_WeaponDrawn"), c.drawn);
        EXPECT_EQ(GetInt(hero, "mi_WeaponAttachFlags"), c.attached);
        // Every trail goes off first, whatever the position.
        EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 0);
    }
    // Put away, the weapon sits on the holder's bone at its origin.
    const MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(sword);
    // The local matrix is relative to the father, so this check relies on the last row having put
    // the weapon on the holder.
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->T.x, 0.0f);
    EXPECT_EQ(local->T.z, 0.0f);
}

// Starts with kind 1 and the weapon drawn, so that a refused call has something to spoil and the
// accepted one has a hand to put the new weapon in.
TEST_F(Weapons, SetWeaponSwapsTheSwordAndRefusesAKindOutsideItsTables) {
    ASSERT_NO_FATAL_FAILURE(LoadArmed({"mb_WeaponDrawn 1", "mi_WeaponIndex 1"}));
    OBJ_tdst_GameObject* other = Object(kOtherSword);
    // No weapon, or a kind past the four columns: nothing changes.
    heroslots::ArmWeaponSlots(hero);
    // The kind is valid here, so only the missing object can be the reason for refusing. The next
    // two calls pass a good object with the nearest kinds outside 0 to 3.
    Tarvo_fn_SetWeapon(hero, nullptr, 2);
    Tarvo_fn_SetWeapon(hero, other, 4);
    Tarvo_fn_SetWeapon(hero, other, -1);
    EXPECT_EQ(GetInt(hero, "mi_WeaponIndex"), 1);
    EXPECT_EQ(GetObject(hero, "mo_Sword"), sword);
    // All three switches still on shows that a refusal comes before the trails are turned off.
    EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 3);

    Tarvo_fn_SetWeapon(hero, other, 2);
    EXPECT_EQ(GetInt(hero, "mi_WeaponIndex"), 2);
    EXPECT_EQ(GetObject(hero, "mo_Sword"), other);
    // The sword is also held in the first entry of the zone and trail lists. If a swap left either
    // one behind, hits or trails would still belong to the hidden sword.
    EXPECT_EQ(GetObject(hero, "ao_WeaponZoneObjects", 0), other);
    EXPECT_EQ(GetObject(hero, "ao_WeaponTrailObjects", 0), other);
    EXPECT_EQ(sword->ul_StatusFlags & kHidden, kHidden) << "the old sword is hidden";
    EXPECT_EQ(other->ul_StatusFlags & kHidden, 0u) << "the new one shown";
    EXPECT_EQ(Father(other), Bone(20)) << "drawn, it goes to his hand";
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(holder_object), 2) << "the holder shows the kind";
}

TEST_F(Weapons, AWeaponWhoseObjectIsNotLoadedIsLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(LoadArmed());
    // A reference that names no live object (a destroyed sword).
    SetInt(hero, "mo_Sword", 0x7FFF0000);
    // Flags 3 ask for both weapons, so the call has to step over the dead reference and still
    // carry on to the second.
    Tarvo_fn_SnapSword(hero, 1, 3);
    // Compares the stored word itself, since there is no object to compare. The reference must be
    // neither cleared nor replaced.
    EXPECT_EQ(GetReference(hero, "mo_Sword"), 0x7FFF0000u);
    EXPECT_EQ(Father(second), Bone(10)) << "the second object still goes to his hand";
}

// Foot 1 uses bone 13 and other numbers fall to bone 14. The second row for foot 1 brings the zone
// back to 13, so the 3 after it has to move the zone rather than find it already there.
TEST_F(Weapons, TheFootZoneGoesOnFootOneOrElseOnFootTwo) {
    ASSERT_NO_FATAL_FAILURE(LoadArmed());
    OBJ_tdst_GameObject* zone = Object(kFootZone);
    const struct {
        int32_t foot, bone;
    } cases[] = {{1, 13}, {2, 14}, {1, 13}, {3, 14}, {0, 14}};
    for (const auto& c : cases) {
        Tarvo_fn_SnapFootZDE(hero, c.foot);
        EXPECT_EQ(Father(zone), Bone(c.bone)) << "foot " << c.foot;
        const MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(zone);
        ASSERT_NE(local, nullptr);
        // The zone is not at the bone's origin but 0.3 along the bone's own x axis, and the offset
        // must be the same on either foot.
        EXPECT_NEAR(local->T.x, 0.3f, 1e-6f);
    }
}

class Equipment : public Weapons {
protected:
    // The state travels in the outfit's variable mi_W7, which the hero's code reads from the
    // source object. The outfit is added first because LoadArmed does the loading.
    void LoadWithOutfit(int32_t state) {
        scriptmodel::ModelObject outfit;
        outfit.name = "Outfit";
        outfit.layout = "Outfit";
        outfit.values = {"mi_W7 " + std::to_string(state)};
        Add(outfit);
        ASSERT_NO_FATAL_FAILURE(LoadArmed());
        marker = Object(kMarker);
        source = Object("Outfit");
    }
    OBJ_tdst_GameObject* marker = nullptr;
    OBJ_tdst_GameObject* source = nullptr;
};

TEST_F(Equipment, ASourceDressesHimAndOnlyItsOwnStateOrMinusOneUndressesHim) {
    ASSERT_NO_FATAL_FAILURE(LoadWithOutfit(5));
    // The second argument is the bits to set and the third the bits to clear. Hiding the marker
    // first makes sure that the call below is what shows it.
    AI_EvalFunc_OBJStatusFlagsSet_C(marker, kHidden, 0);
    // The stored state becomes the source's 5 and not the 0 passed last. That last number only
    // matters when there is no source, where it names the state to remove.
    Tarvo_fn_ApplyEquipmentState(hero, source, 0);
    EXPECT_EQ(GetInt(hero, "mi_EquipmentState"), 5);
    EXPECT_EQ(marker->ul_StatusFlags & kHidden, 0u) << "a state above 0 shows the marker";
    // Another state to remove leaves him dressed.
    Tarvo_fn_ApplyEquipmentState(hero, nullptr, 3);
    EXPECT_EQ(marker->ul_StatusFlags & kHidden, 0u);
    Tarvo_fn_ApplyEquipmentState(hero, nullptr, 5);
    EXPECT_EQ(marker->ul_StatusFlags & kHidden, kHidden);
    EXPECT_EQ(GetInt(hero, "mi_EquipmentState"), 5) << "undressing keeps the stored state";
    // A source with no variable block of equipment words changes nothing.
    AI_EvalFunc_OBJStatusFlagsSet_C(marker, 0, kHidden);
    Tarvo_fn_ApplyEquipmentState(hero, sword, 0);
    EXPECT_EQ(marker->ul_StatusFlags & kHidden, 0u);
}

// The hero's state is set to 1 beforehand, so reading 0 afterwards proves that it was copied from
// the outfit. A source with state 0 therefore hides the marker, where one above 0 shows it.
TEST_F(Equipment, StateZeroHidesTheMarker) {
    ASSERT_NO_FATAL_FAILURE(LoadWithOutfit(0));
    SetInt(hero, "mi_EquipmentState", 1);
    Tarvo_fn_ApplyEquipmentState(hero, source, 0);
    EXPECT_EQ(GetInt(hero, "mi_EquipmentState"), 0);
    EXPECT_EQ(marker->ul_StatusFlags & kHidden, kHidden);
    TestRecorder_Reset();
}

// Adds nothing to the fixture; it only groups the tests under their own suite name.
class Life : public Weapons {};

// A sip gives 30 points. Kind 1 is water: 90 + 30 stops at 100 and the fountain keeps its 40.
// Otherwise the held source pays: with 12 left it gives 12, ends at 0 and reports itself
// exhausted; with 40 it gives 30 and keeps 10. With no source held he still gains 30 and the
// fountain is not touched.
TEST_F(Life, ASipHealsThirtyOrWhatTheSourceGivesUpToTheMaximum) {
    // The source: a pickup cloud whose amount the sip draws on.
    scriptmodel::ModelObject cloud;
    cloud.name = "Fountain";
    cloud.layout = "IO_PickupCloud";
    const uint32_t fountain_key = Add(cloud);
    ASSERT_NO_FATAL_FAILURE(LoadArmed({"mb_Invulnerable 1"}));
    OBJ_tdst_GameObject* fountain = Object(fountain_key);
    const struct {
        const char* name;
        int32_t life, kind;
        OBJ_tdst_GameObject* source;
        float amount, left;
        int32_t healed, exhausted;
    } cases[] = {
        {"water", 90, 1, fountain, 40, 40, 100, 0},
        {"a source holding 12", 50, 0, fountain, 12, 0, 62, 1},
        {"a source with more", 50, 0, fountain, 40, 10, 80, 0},
        {"no source held", 50, 0, nullptr, 40, 40, 80, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetInt(hero, "mi_Life", c.life);
        SetInt(hero, "mi_InteractionKind", c.kind);
        SetObject(hero, "mo_HeldObject", c.source);
        SetFloat(fountain, "mf_Amount", c.amount);
        // The -1 is neither answer, so a call that forgot to write the result would fail the
        // check.
        int32_t exhausted = -1;
        Tarvo_fn_TakeHealFromObject(hero, &exhausted);
        EXPECT_EQ(GetInt(hero, "mi_Life"), c.healed);
        EXPECT_EQ(exhausted, c.exhausted);
        EXPECT_EQ(GetInt(hero, "mb_Invulnerable"), 0);
        EXPECT_FLOAT_EQ(GetFloat(fountain, "mf_Amount"), c.left);
    }
}

// The last regeneration time of -10 lies more than a second back, so the first call with the
// switch on may add a point at once. Frames last a sixtieth of a second: after 30 only half a
// second has gone, and 31 more make 61, just past the full second.
TEST_F(Life, LifeComesBackOnePointASecondWhileTheGameStateAllowsIt) {
    scriptmodel::ModelObject state;
    state.name = "GameState";
    state.layout = "GameState";
    state.key = kGameState;
    Add(state);
    ASSERT_NO_FATAL_FAILURE(LoadArmed({"mf_RegenTime -10"}));
    OBJ_tdst_GameObject* game_state = Object(kGameState);
    Tarvo_fn_RegenerateLife(hero);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 90) << "regeneration off";
    SetInt(game_state, "mb_LifeRegeneration", 1);
    Tarvo_fn_RegenerateLife(hero);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 91);
    RunFrames(30);
    Tarvo_fn_RegenerateLife(hero);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 91) << "within the second";
    RunFrames(31);
    Tarvo_fn_RegenerateLife(hero);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 92);
    SetInt(hero, "mi_Life", 100);
    RunFrames(61);
    Tarvo_fn_RegenerateLife(hero);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 100) << "not past the maximum";
}

TEST_F(Life, TheFountainHealsOnlyAHurtHeroWhoseInteractionStarts) {
    // On the dry ground of the fixture, with no source about him: hurt or
    // not, drinking does not start (the drinking tests start it in water).
    ASSERT_NO_FATAL_FAILURE(LoadArmed());
    // Full life and hurt life are both tried. The -7 is a value no start would leave, so finding
    // it again shows that the drinking action was never chosen.
    for (const int32_t life : {100, 40}) {
        SCOPED_TRACE(life);
        int32_t r = -1;
        SetInt(hero, "mi_Life", life);
        SetInt(hero, "mi_DrinkStartAction", -7);
        Tarvo_fn_bTryHealAtFountain(hero, &r);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(GetInt(hero, "mi_DrinkStartAction"), -7);
    }
}

// Type 0 fills life and type 1 fills charges and units. Type 2 raises life and its maximum to 250.
// Type 3 raises charges to 10 and units to 20 and clears the fill count. Type 4 does both 2 and 3,
// and without powers still does the life part and answers 1. Types 1 and 3 answer 0 without
// powers, and so does the unknown type 5. The starting values are set again for each row, so rows
// do not depend on one another.
TEST_F(Life, RefillsByType) {
    ASSERT_NO_FATAL_FAILURE(LoadArmed());
    const struct {
        int32_t type, powers, result;
        int32_t life, life_max, charges, charges_max, units, units_max, fill;
    } cases[] = {
        {0, 0, 1, 100, 100, 1, 3, 2, 6, 5},
        {1, 0, 0, 40, 100, 1, 3, 2, 6, 5},  // no powers: nothing
        {1, 1, 1, 40, 100, 3, 3, 6, 6, 5},
        {2, 0, 1, 250, 250, 1, 3, 2, 6, 5},
        {3, 0, 0, 40, 100, 1, 3, 2, 6, 5},
        {3, 1, 1, 40, 100, 10, 10, 20, 20, 0},
        {4, 0, 1, 250, 250, 1, 3, 2, 6, 5},
        {4, 1, 1, 250, 250, 10, 10, 20, 20, 0},
        {5, 1, 0, 40, 100, 1, 3, 2, 6, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " powers " << c.powers);
        SetInt(hero, "mi_Life", 40);
        SetInt(hero, "mi_LifeMax", 100);
        SetInt(hero, "mi_TimeCharges", 1);
        SetInt(hero, "mi_MaxTimeCharges", 3);
        SetInt(hero, "mi_TimeUnits", 2);
        SetInt(hero, "mi_MaxTimeUnits", 6);
        SetInt(hero, "mi_TimeUnitFill", 5);
        SetInt(hero, "mb_SwordDrawAllowed", c.powers);
        int32_t r = -1;
        Tarvo_fn_bRefill(hero, &r, c.type);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(GetInt(hero, "mi_Life"), c.life);
        EXPECT_EQ(GetInt(hero, "mi_LifeMax"), c.life_max);
        EXPECT_EQ(GetInt(hero, "mi_TimeCharges"), c.charges);
        EXPECT_EQ(GetInt(hero, "mi_MaxTimeCharges"), c.charges_max);
        EXPECT_EQ(GetInt(hero, "mi_TimeUnits"), c.units);
        EXPECT_EQ(GetInt(hero, "mi_MaxTimeUnits"), c.units_max);
        EXPECT_EQ(GetInt(hero, "mi_TimeUnitFill"), c.fill);
    }
}

// A missing charge comes first: 2 of 3 becomes 3 and the reserve stays. With charges full the unit
// goes to the reserve, and while the reserve maximum is below twice the charges it also counts
// towards growth. At 15 + 1 = 16 the maximum grows by 2, from 4 to 6, the reserve is filled and
// the count returns to 0. In the last row 3 + 2 would be 5, but twice 2 charges caps it at 4.
TEST_F(Life, APowerUnitFillsAChargeThenTheReserveAndGrowsTheReserveEverySixteen) {
    ASSERT_NO_FATAL_FAILURE(LoadArmed());
    const struct {
        const char* name;
        int32_t charges, charges_max, units, units_max, fill;
        int32_t charges_after, units_after, units_max_after, fill_after;
        std::vector<double> elements;
    } cases[] = {
        {"3 of 3, reserve 5 of 6", 3, 3, 5, 6, 4, 3, 6, 6, 4, {8}},
        {"a charge short", 2, 3, 5, 6, 4, 3, 5, 6, 4, {4}},
        {"counting towards growth", 3, 3, 1, 4, 7, 3, 2, 4, 8, {8, 5}},
        {"the sixteenth unit grows the reserve", 3, 3, 4, 4, 15, 3, 6, 6, 0, {8, 6}},
        {"growth stops at twice the charges", 2, 2, 3, 3, 15, 2, 4, 4, 0, {8, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new watch for each row, so that it gathers only the interface elements asked for by
        // this row's call.
        interfacewatch::Watch watch;
        SetInt(hero, "mi_TimeCharges", c.charges);
        SetInt(hero, "mi_MaxTimeCharges", c.charges_max);
        SetInt(hero, "mi_TimeUnits", c.units);
        SetInt(hero, "mi_MaxTimeUnits", c.units_max);
        SetInt(hero, "mi_TimeUnitFill", c.fill);
        Tarvo_fn_AddPowerUnit(hero);
        EXPECT_EQ(GetInt(hero, "mi_TimeCharges"), c.charges_after);
        EXPECT_EQ(GetInt(hero, "mi_TimeUnits"), c.units_after);
        EXPECT_EQ(GetInt(hero, "mi_MaxTimeUnits"), c.units_max_after);
        EXPECT_EQ(GetInt(hero, "mi_TimeUnitFill"), c.fill_after);
        for (OBJ_tdst_GameObject* o : watch.Objects()) EXPECT_EQ(o, Object(kInterface));
        const std::vector<int32_t> shown = watch.Take();
        EXPECT_EQ(std::vector<double>(shown.begin(), shown.end()), c.elements);
    }
}

// The slowed state is spread over the hero, the engine's time scale and the director, and one call
// has to undo it in all three. The effect id is still -1 in the first call, so that pass also
// covers cancelling when no effect is running.
TEST_F(Life, CancellingTimeEffectsPutsTimeBackAndEndsTheRunningEffect) {
    ASSERT_NO_FATAL_FAILURE(LoadArmed({"mi_TimePowerState 2", "mf_TimeScaleSaved 0.4"}));
    AI_EvalFunc_TIMEScaleSet_C(0.4f);
    SetFloat(Object(kDirector), "mf_TimeEffectLevel", 1.0f);
    Tarvo_fn_CancelTimeEffects(hero, 1);
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 1.0f);
    EXPECT_EQ(GetInt(hero, "mi_TimePowerState"), 0);
    EXPECT_EQ(GetFloat(hero, "mf_TimeScaleSaved"), 1.0f);
    EXPECT_EQ(GetInt(hero, "mi_SlowMotionEffectId"), -1);
    EXPECT_EQ(GetInt(Object(kInterface), "mi_EffectMode"), 0) << "the interface shows the recorder again";
    // The director's time effect is over; the hero named as its owner.
    EXPECT_EQ(GetFloat(Object(kDirector), "mf_TimeEffectLevel"), 0.0f);
    EXPECT_EQ(GetObject(Object(kDirector), "mk_TimeEffectOwner"), hero);
    // A running effect is ended.
    SetInt(hero, "mi_SlowMotionEffectId", 3);
    Tarvo_fn_CancelTimeEffects(hero, 0);
    EXPECT_EQ(GetInt(hero, "mi_SlowMotionEffectId"), -1);
}

TEST_F(Life, TheHeldBoxGivesItsSoundsAndTheLookOffsetReachesTheCamera) {
    // A box with a hold-start and a release sound but, at first, no loop.
    scriptmodel::ModelObject crate;
    crate.name = "Crate";
    crate.layout = "IO_Box";
    crate.position = {0, 2, 0};
    crate.values = {"ms_HoldStart 0xF0060001", "ms_Release 0xF0060002", "ms_HoldLoop 0"};
    const uint32_t crate_key = Add(crate);
    ASSERT_NO_FATAL_FAILURE(LoadArmed({"mi_HeldLoopSound 0"}));
    OBJ_tdst_GameObject* box = Object(crate_key);
    // Nothing held: nothing plays and the loop handle stays.
    SetInt(hero, "mi_HeldObjectType", 1);
    Tarvo_fn_PlayHeldObjectStartSound(hero);
    EXPECT_EQ(GetInt(hero, "mi_HeldLoopSound"), 0);
    SetObject(hero, "mo_HeldObject", box);
    // Starting the hold sets the loop handle to -2 although the box's loop sound is 0. A handle
    // still at 0 would mean that the start was skipped, as it was with nothing held.
    Tarvo_fn_PlayHeldObjectStartSound(hero);
    EXPECT_EQ(GetInt(hero, "mi_HeldLoopSound"), -2);
    // The box's loop is asked for only while a box is held: a box without
    // one keeps the handle, one with a loop sound replaces it.
    SetInt(hero, "mi_HeldLoopSound", 0);
    SetInt(hero, "mi_HeldObjectType", 2);
    // Each step changes one condition: first a loop sound but the wrong held type, then the right
    // type without a loop sound, and last both together. Only the last may change the handle, and
    // its exact value is not fixed, so the test just asks for something other than 0.
    SetInt(box, "ms_HoldLoop", int32_t(0xF0060003u));
    Tarvo_fn_UpdateHeldObjectLoopSound(hero);
    EXPECT_EQ(GetInt(hero, "mi_HeldLoopSound"), 0);
    SetInt(hero, "mi_HeldObjectType", 1);
    SetInt(box, "ms_HoldLoop", 0);
    Tarvo_fn_UpdateHeldObjectLoopSound(hero);
    EXPECT_EQ(GetInt(hero, "mi_HeldLoopSound"), 0);
    SetInt(box, "ms_HoldLoop", int32_t(0xF0060003u));
    Tarvo_fn_UpdateHeldObjectLoopSound(hero);
    EXPECT_NE(GetInt(hero, "mi_HeldLoopSound"), 0);

    // A look offset makes the camera aim at the hero's point; the null
    // vector (a negative zero too) hands it back to his position. Each
    // change restarts the camera's blend from where it stands.
    OBJ_tdst_GameObject* camera = Object(kCamera);
    // Negative zero equals zero when compared as a number but differs in its bits. Testing the
    // vector bit by bit would take it for a real offset and leave the camera on the hero's point.
    const MATH_tdst_Vector offset = {0, 0.5f, 0}, none = {0, -0.0f, 0};
    Tarvo_fn_SetLookOffset(hero, &offset);
    EXPECT_EQ(GetInt(camera, "mi_UsePlayerPoint"), 1);
    MATH_tdst_Vector point{9, 9, 9};
    Tarvo_fn_GetCameraPoint(hero, &point);
    EXPECT_EQ(point.y, 0.5f) << "the camera's point is the look offset";
    EXPECT_EQ(GetInt(camera, "mi_BlendActive"), 1);
    // Progress 0.7 marks a blend under way. The same offset keeps the camera's flag at 1, so 0.7
    // must survive; the null offset turns the flag to 0, and that change puts progress back to
    // 0.1.
    SetInt(camera, "mi_BlendActive", 0);
    SetFloat(camera, "mf_BlendProgress", 0.7f);
    Tarvo_fn_SetLookOffset(hero, &offset);
    EXPECT_EQ(GetFloat(camera, "mf_BlendProgress"), 0.7f) << "the same flag again restarts nothing";
    Tarvo_fn_SetLookOffset(hero, &none);
    EXPECT_EQ(GetInt(camera, "mi_UsePlayerPoint"), 0);
    EXPECT_EQ(GetFloat(camera, "mf_BlendProgress"), 0.1f);
    MATH_tdst_Vector back{9, 9, 9};
    Tarvo_fn_vGetLookOffset(hero, &back);
    EXPECT_EQ(back.y, -0.0f);
}

}  // namespace
