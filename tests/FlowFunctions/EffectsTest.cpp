// The graphic effect, overlay and post-effect script functions run as node
// lists on the fixture's world, which holds the three effect lists.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXoverlay.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "ScriptLibrary/LibraryFixture.h"
#include "Source/PCGraphics/PCScreenMgr.h"
#include "fixtures/RecordingDriver.h"

namespace flowtest {
namespace {

using libtest::LibraryTest;

// Runs the effect, overlay and post-effect functions as short scripts, with the fixture's object
// as the target, and then looks at the records they leave in the world's scene, screen and late
// lists. A script is text: the arguments in order, then the function's number, with the answer
// left on the interpreter's stack. The tests read that answer first and then the record behind it,
// so a wrong list or field shows even when the answer is right. Lists, display pointers and
// post-effect switches outlive a single script, so what a test changes must be put back before the
// next one.
class Effects : public LibraryTest {
protected:
    // The lists are emptied while the world still exists, so this comes before the base class's
    // TearDown. The post-effect switches take no world argument, which is why 4 and 17 are put
    // back by hand.
    void TearDown() override {
        GFX_RemoveAll(&world->pst_SceneEffects, 0);
        GFX_RemoveAll(&world->pst_ScreenEffects, 0);
        GFX_RemoveAll(&world->pst_LateEffects, 0);
        PCPostFX_Enable(4, false);
        PCPostFX_Enable(17, false);
        LibraryTest::TearDown();
    }
    // The effects of a list as (type, id), in list order.
    static std::vector<std::pair<int, int>> Listed(const EffectRecord* e) {
        // A null head gives an empty vector, so an emptied list can be compared like any other.
        std::vector<std::pair<int, int>> out;
        for (; e; e = e->pst_Next) out.emplace_back(e->uc_Type, e->uw_Id);
        return out;
    }
    // Only builds the script text, type first and then the wanted id. Running it through RunInt
    // gives the id back, or -1 when the creation is refused.
    static std::string Create(int type, int id) { return Int(type) + Int(id) + "func 15403\n"; }
};

// Follows one effect of the same type in each list through creation, parameter access and
// destruction. 15403 takes the id from the script, while 15400 and 15423 pick one themselves and
// return it.
TEST_F(Effects, CreationChoosesItsListAndRefusesTakenOrForeignIds) {
    EXPECT_EQ(RunInt(Create(25, 7)), 7);
    EXPECT_EQ(RunInt(Create(25, 7)), -1);     // taken
    EXPECT_EQ(RunInt(Create(25, 1024)), -1);  // not an id of the first list
    EXPECT_EQ(RunInt(Create(25, 66560)), -1);  // 1024 in its low 16 bits: still refused
    EXPECT_EQ(Listed(world->pst_ScreenEffects), (std::vector<std::pair<int, int>>{{25, 7}}));

    const int32_t scene = RunInt(Int(0x119) + "func 15400\n");  // type 25 from the low byte
    // The ids picked for the scene list lie in 1024 to 2047 and those for the late list start at
    // 2048. The id alone therefore tells which list to search.
    EXPECT_GE(scene, 1024);
    EXPECT_LT(scene, 2048);
    const int32_t late = RunInt(Int(25) + "func 15423\n");
    EXPECT_GE(late, 2048);
    EXPECT_EQ(Listed(world->pst_SceneEffects), (std::vector<std::pair<int, int>>{{25, scene}}));
    EXPECT_EQ(Listed(world->pst_LateEffects), (std::vector<std::pair<int, int>>{{25, late}}));
    EXPECT_EQ(world->pst_SceneEffects->pst_Owner, object);  // the target owns it

    // Whichever function takes an id finds it in the id's list.
    struct Case {
        int32_t id;
        float value;
    } cases[] = {{7, 0.25f}, {scene, 1.5f}, {late, 2.75f}};
    // 25001 is a float parameter, written by 15416 and read by 15415; 25100 is an integer one,
    // written by 15418 and read by 15417. Each effect gets its own values, 7 getting 21 for
    // instance, so a write that lands in another list is noticed.
    for (const Case& c : cases) {
        Run(object, Int(c.id) + Int(25001) + Float(c.value) + "func 15416\n");
        Run(object, Int(c.id) + Int(25001) + "func 15415\n");
        EXPECT_FLOAT_EQ(objtest::TopFloat(), c.value) << c.id;
        Run(object, Int(c.id) + Int(25100) + Int(c.id * 3) + "func 15418\n");
        EXPECT_EQ(RunInt(Int(c.id) + Int(25100) + "func 15417\n"), c.id * 3) << c.id;
    }
    // Looks past the getters at the stored data, where parameter 25001 of a type 25 effect is
    // f_Hold. The cast is valid only because these records were created with type 25.
    EXPECT_FLOAT_EQ(static_cast<ScreenFadeEffect*>(world->pst_SceneEffects->p_Data)->f_Hold, 1.5f);
    EXPECT_FLOAT_EQ(static_cast<ScreenFadeEffect*>(world->pst_LateEffects->p_Data)->f_Hold, 2.75f);
    // Absent effects and parameters read as 0.
    Run(object, Int(8) + Int(25001) + "func 15415\n");
    // Effect 8 was never created, while the next line asks an existing effect for parameter 99.
    // The two lines cover the two ways a lookup can miss.
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.0f);
    EXPECT_EQ(RunInt(Int(7) + Int(99) + "func 15417\n"), 0);

    // Destroy by id, in the id's list; an unknown id changes nothing.
    Run(object, Int(scene) + "func 15401\n" + Int(999) + "func 15401\n");
    // The scene effect was alone in its list, so the head itself must become null. 999 lies in the
    // first list's id range, yet effect 7 there has to survive.
    EXPECT_EQ(world->pst_SceneEffects, nullptr);
    EXPECT_EQ(Listed(world->pst_ScreenEffects).size(), 1u);
}

TEST_F(Effects, FlagsValueAndEmptyCreate) {
    ASSERT_EQ(RunInt(Create(25, 3)), 3);
    EffectRecord* e = world->pst_ScreenEffects;
    Run(object, Int(3) + Int(5) + Int(1) + "func 15410\n");
    // The second argument is a bit number and not a mask: 5 sets 1 << 5, which is 0x20. The third
    // switches the bit on or off.
    EXPECT_NE(e->uw_Flags & 0x20, 0);
    Run(object, Int(3) + Int(0) + Int(0) + "func 15410\n");
    EXPECT_EQ(e->uw_Flags & 0x1, 0);
    // Id 4 does not exist, so its 9.0 must be dropped and not reach effect 3, whose lifetime stays
    // at 4.5.
    Run(object, Int(3) + Float(4.5f) + "func 15422\n" + Int(4) + Float(9.0f) + "func 15422\n");
    EXPECT_FLOAT_EQ(e->f_LifeTime, 4.5f);
    // Its four arguments are taken: the value below them is next on the stack.
    EXPECT_EQ(RunInt(Int(77) + Int(25) + Int(1) + Int(2) + Int(3) + "func 15414\n"), 0);
    // The answer is the top entry, at level - 1, and the 77 lies under it at level - 2. With fewer
    // than two entries that index would be out of range, hence the assert. Had 15414 left one of
    // its arguments behind, that argument would be found here in place of 77.
    ASSERT_GE(AI_gi_StackLevel, 2);
    int32_t below;
    std::memcpy(&below, AI_gast_StackTypes[AI_gi_StackLevel - 2].p_Value, 4);
    EXPECT_EQ(below, 77);
    // The arguments of 15414 begin like a creation of type 25, but effect 3 must still be the only
    // one.
    EXPECT_EQ(Listed(world->pst_ScreenEffects).size(), 1u);
}

// The script gives only the colour and the three times; the id is a constant of the function. A
// second fade therefore meets a taken id, and unlike 15403, which answers -1, it takes the first
// one's place.
TEST_F(Effects, ScreenFadeWithTheFixedIdIsReplaced) {
    Run(object, Int(1) + Float(0.5f) + Float(1.0f) + Float(2.0f) + "func 15516\n");
    Run(object, Int(2) + Float(0.25f) + Float(0.75f) + Float(1.25f) + "func 15516\n");
    ASSERT_EQ(Listed(world->pst_ScreenEffects), (std::vector<std::pair<int, int>>{{25, AI_C_ScreenFadeEffectId}}));
    const EffectRecord* e = world->pst_ScreenEffects;
    // A screen fade belongs to no object, although the script ran on one.
    EXPECT_EQ(e->pst_Owner, nullptr);
    const auto* fade = static_cast<const ScreenFadeEffect*>(e->p_Data);
    EXPECT_EQ(fade->ul_Color, 2u);
    EXPECT_FLOAT_EQ(fade->f_FadeIn, 0.25f);
    EXPECT_FLOAT_EQ(fade->f_Hold, 0.75f);
    EXPECT_FLOAT_EQ(fade->f_FadeOut, 1.25f);
}

// The clear works by type and by list: type 26 goes from the scene and late lists, type 25 stays,
// and the first list is not touched. The scene list shrinks from 41 effects to one and the late
// list from two to one.
TEST_F(Effects, PostEffectsClearRemovesEveryScreenFilterAndSwitchesTwoOff) {
    // More screen filters in one list than a fixed table of 32 would keep.
    for (int i = 0; i < 40; ++i) Run(object, Int(26) + "func 15400\n");
    Run(object, Int(25) + "func 15400\n" + Int(26) + "func 15423\n" + Int(25) + "func 15423\n");
    ASSERT_EQ(RunInt(Create(26, 5)), 5);  // the first list is left alone
    PCPostFX_Enable(17, true);
    PCPostFX_Enable(4, true);
    // Number 2 is the control: it must still be on after the clear. TearDown does not reset it, so
    // the test's last line does.
    PCPostFX_Enable(2, true);
    // Makes sure the switch really went on, otherwise finding it off later would prove nothing.
    ASSERT_TRUE(PCPostFX_IsEnabled(17));
    Run(object, "func 15425\n");
    ASSERT_EQ(Listed(world->pst_SceneEffects).size(), 1u);
    EXPECT_EQ(world->pst_SceneEffects->uc_Type, 25);
    ASSERT_EQ(Listed(world->pst_LateEffects).size(), 1u);
    EXPECT_EQ(world->pst_LateEffects->uc_Type, 25);
    EXPECT_EQ(Listed(world->pst_ScreenEffects), (std::vector<std::pair<int, int>>{{26, 5}}));
    EXPECT_FALSE(PCPostFX_IsEnabled(17));
    EXPECT_FALSE(PCPostFX_IsEnabled(4));
    EXPECT_TRUE(PCPostFX_IsEnabled(2));
    PCPostFX_Enable(2, false);
}

// 24 is still accepted and 25 is the first number refused, so the pair marks the upper bound; -1
// checks the lower side.
TEST_F(Effects, PostEffectNumbersOutsideTheRenderersAreRefused) {
    struct Case {
        int32_t number;
        bool exists;
    } cases[] = {{2, true}, {24, true}, {25, false}, {-1, false}, {1000, false}};
    for (const Case& c : cases) {
        // The second argument switches the effect on or off. A refused number must leave 15602
        // answering 0 even after being switched on.
        Run(object, Int(c.number) + Int(1) + Int(0) + Float(0.0f) + "func 15600\n");
        EXPECT_EQ(RunInt(Int(c.number) + "func 15602\n"), c.exists ? 1 : 0) << c.number;
        // The value set above was 0.0, so an accepted number reads 0 here just as a refused one
        // does.
        Run(object, Int(c.number) + Int(0) + "func 15601\n");
        EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.0f);
        // Switches the effect off again, so that no pass leaves one enabled for a later test.
        Run(object, Int(c.number) + Int(0) + Int(0) + Float(0.0f) + "func 15600\n");
        EXPECT_EQ(RunInt(Int(c.number) + "func 15602\n"), 0) << c.number;
    }
}

// The third argument of 15515 is the mode: 1 adds a pair of object and value, -1 removes the pair
// with that object, and 0 writes pair 0.
TEST_F(Effects, MapMarkerListKeepsSixteenAndIgnoresAbsentKeys) {
    ASSERT_EQ(RunInt(Create(16, 9)), 9);
    const auto* map = static_cast<const MapDisplayEffect*>(world->pst_ScreenEffects->p_Data);
    // One object more than the list can hold; the last serves as the key that does not fit.
    OBJ_tdst_GameObject* keys[17];
    for (int i = 0; i < 17; ++i) keys[i] = Make(0);
    auto entry = [&](int key, int mode, int value) {
        Run(object, Int(9) + ObjVar(keys[key], 1) + Int(mode) + Int(value) + "func 15515\n");
    };
    for (int i = 0; i < 16; ++i) entry(i, 1, 100 + i);
    ASSERT_EQ(map->l_MarkerCount, 16);
    entry(16, 1, 999);  // full
    EXPECT_EQ(map->l_MarkerCount, 16);
    // A full list drops the new pair and does not overwrite its last one.
    EXPECT_EQ(map->apst_Markers[15], keys[15]);
    // keys[16] was turned away above, so removing it finds nothing and the count stays.
    entry(16, -1, 0);  // absent
    EXPECT_EQ(map->l_MarkerCount, 16);
    entry(3, -1, 0);  // the last pair moves into its place
    EXPECT_EQ(map->l_MarkerCount, 15);
    // Removal fills the gap with the last pair, so the order of the list is not kept. Pair 15 held
    // keys[15] and 100 + 15, which is why 115 now stands at index 3.
    EXPECT_EQ(map->apst_Markers[3], keys[15]);
    EXPECT_EQ(map->al_MarkerValues[3], 115);
    entry(16, 0, 7);  // mode 0 sets pair 0
    EXPECT_EQ(map->apst_Markers[0], keys[16]);
    EXPECT_EQ(map->al_MarkerValues[0], 7);
}

TEST_F(Effects, TextureFromAMultiMaterialTakesTheIndexModuloItsCount) {
    GraphicObjectType multi_type{};
    // The type in the header is what marks the material as a multi-material, so it has to be set
    // before the cases run.
    multi_type.ul_Type = GOBJ_C_Type_MultiMaterial;
    GraphicObject subs[3] = {};
    GraphicObject* table[3] = {&subs[0], &subs[1], &subs[2]};
    MultiMaterial multi{};
    multi.st_Header.pst_Type = &multi_type;
    // Must match the length of the table, since the index is reduced by this count: 5 % 3 picks
    // subs[2] and 3 % 3 picks subs[0].
    multi.l_NumberOfSubMaterials = 3;
    multi.dpst_SubMaterial = table;
    OBJ_tdst_GameObject* source = Make(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    ASSERT_NE(OBJ_pst_GetVisual(source), nullptr);
    OBJ_pst_GetVisual(source)->pst_Material = &multi.st_Header;
    OBJ_tdst_GameObject* plain = Make(0);
    ASSERT_EQ(RunInt(Create(25, 4)), 4);
    EffectRecord* e = world->pst_ScreenEffects;
    struct Case {
        OBJ_tdst_GameObject* source;
        int32_t index;
        // The value put in the effect before the call. The plain object's case starts from
        // &subs[1], so "unchanged" can be told from "set to null".
        GraphicObject* before;
        GraphicObject* after;
    } cases[] = {
        {source, 5, nullptr, &subs[2]},
        {source, 3, nullptr, &subs[0]},
        {source, -1, nullptr, &multi.st_Header},  // a negative index keeps the whole material
        {plain, 0, &subs[1], &subs[1]},           // no visual: unchanged
    };
    for (const Case& c : cases) {
        e->pst_Material = c.before;
        Run(object, Int(4) + ObjVar(c.source, 1) + Int(c.index) + "func 15412\n");
        EXPECT_EQ(e->pst_Material, c.after) << c.index;
    }
    // The object lives until the fixture takes it down, but the material is a local of this test,
    // so the visual must not keep pointing at it.
    OBJ_pst_GetVisual(source)->pst_Material = nullptr;
}

// 15514: four bursts in the scene list, owned by the target, with the
// material of the source's visual; a source without a graphic object in its
// visual makes none.
TEST_F(Effects, AFlashIsFourBurstsWithTheSourcesMaterial) {
    // Zeroed records are enough, as the test compares only their addresses.
    GraphicObject geometry{}, material{};
    OBJ_tdst_GameObject* source = Make(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    ASSERT_NE(OBJ_pst_GetVisual(source), nullptr);
    OBJ_pst_GetVisual(source)->pst_Material = &material;
    Run(object, Int(2) + Float(0.5f) + objtest::Vec(1.0f, 2.0f, 3.0f) + ObjVar(source, 1) + "func 15514\n");
    EXPECT_EQ(world->pst_SceneEffects, nullptr) << "a visual without a graphic object";
    // The script below is the same as the one above; only this pointer differs, so it alone
    // decides whether bursts are made.
    OBJ_pst_GetVisual(source)->pst_GO = &geometry;
    Run(object, Int(2) + Float(0.5f) + objtest::Vec(1.0f, 2.0f, 3.0f) + ObjVar(source, 1) + "func 15514\n");
    int bursts = 0;
    // The kind, owner and material are checked on each record and the number afterwards, so an
    // extra or missing burst is reported separately from a wrong one.
    for (EffectRecord* e = world->pst_SceneEffects; e; e = e->pst_Next) {
        EXPECT_EQ(e->uc_Type, 13);
        EXPECT_EQ(e->pst_Owner, object);
        EXPECT_EQ(e->pst_Material, &material);
        ++bursts;
    }
    EXPECT_EQ(bursts, 4);
    EXPECT_EQ(world->pst_ScreenEffects, nullptr);
    // Both pointers lead to locals of this test and are taken back before the fixture removes the
    // object.
    OBJ_pst_GetVisual(source)->pst_GO = nullptr;
    OBJ_pst_GetVisual(source)->pst_Material = nullptr;
}

// An element is found by three things together: the owning object, the id of its host effect of
// type 24, and the slot.
TEST_F(Effects, OverlayElementsByHostAndSlot) {
    ASSERT_EQ(RunInt(Create(24, 10)), 10);
    // A panel element of the first kind in slot 3, shown.
    Run(object, Int(10) + Int(3) + Int(1) + Float(0.1f) + Float(0.2f) + Float(0.3f) + Float(0.4f) + Int(0x102) +
                    Int(1) + "func 15454\n");
    OverlayElement* e = GFX_OverlayElementAt(object, 10, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(RunInt(Int(10) + Int(3) + "func 15444\n"), 1);
    Run(object, Int(10) + Int(3) + Int(0x20) + Int(0x1) + "func 15445\n");
    // Compared as a whole word: 0x20 must be set, and the 0x1 the element was shown with must be
    // gone.
    EXPECT_EQ(e->ul_Flags, 0x20u);
    Run(object, Int(10) + Int(3) + Float(0.75f) + "func 15447\n" + Int(10) + Int(3) + "func 15446\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.75f);
    // Numbers read as floats and truncated; the level clamped to 0-255.
    Run(object, Int(10) + Int(3) + Float(2.7f) + Float(300.0f) + Float(-1.0f) + "func 15459\n");
    EXPECT_EQ(e->c_FlashMaterial, 2);
    // Clamped and not wrapped: in eight bits 300 would become 44, and the -5 further down would
    // become 251.
    EXPECT_EQ(e->uc_Level, 255);
    EXPECT_EQ(e->c_HighlightMaterial, -1);
    Run(object, Int(10) + Int(3) + Float(0.0f) + Float(-5.0f) + Float(0.0f) + "func 15459\n");
    EXPECT_EQ(e->uc_Level, 0);
    // An empty slot, a host of another type and an absent host read as 0.
    ASSERT_EQ(RunInt(Create(25, 11)), 11);
    struct Case {
        // The last pair asks the right host for slot 64, where nothing was created either, and
        // must also read as 0.
        int32_t id, slot;
    } empty[] = {{10, 4}, {11, 3}, {12, 3}, {10, 64}};
    for (const Case& c : empty) {
        EXPECT_EQ(RunInt(Int(c.id) + Int(c.slot) + "func 15444\n"), 0) << c.id << " " << c.slot;
        Run(object, Int(c.id) + Int(c.slot) + "func 15462\n");
        EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.0f);
    }
}

// The answer is -1 with and without a display, so it cannot show whether the request worked. The
// driver calls and the display's flag do.
TEST_F(Effects, ScreenFadeRequestAnswersMinusOneAndFlagsTheMainDisplay) {
    EXPECT_EQ(RunInt(Int(0) + Int(128) + "func 15402\n"), -1);  // no display
    testsupport::TestDisplay display;
    testsupport::RecordingDriver::Install(display.get());
    // Drops earlier calls, so the list compared below holds just those of the request.
    testsupport::RecordingDriver::Clear();
    ENG_gpst_MainDisplay = display.get();
    // Starts from zero, so the 0x400000 bit can only come from the request.
    display.get()->ul_GlobalFlags = 0;
    EXPECT_EQ(RunInt(Int(0) + Int(128) + "func 15402\n"), -1);
    // Camera, identity world matrix, then request 23 once a triangle.
    EXPECT_EQ(testsupport::RecordingDriver::Slots(), (std::vector<int>{9, 8, 11, 11}));
    for (const testsupport::DriverCall& c : testsupport::RecordingDriver::Calls()) {
        if (c.slot == 11) {
            EXPECT_EQ(c.args.at(0), 23u);
        }
    }
    EXPECT_NE(display.get()->ul_GlobalFlags & 0x400000u, 0u);
    // The global would otherwise point at a display that ends with this test.
    ENG_gpst_MainDisplay = nullptr;
}

TEST_F(Effects, CinematicBarsAreTheCurrentDisplaysFadeValue) {
    testsupport::TestDisplay display;
    // CurrentDisplay is global, so it is kept here and put back before the local display goes
    // away.
    DisplayRecord* saved = CurrentDisplay;
    CurrentDisplay = display.get();
    // 8028 sets the value and 8029 reads it back within the same script; the next checks compare
    // both the stack and the display's own field.
    Run(object, Float(0.1f) + "func 8028\nfunc 8029\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.1f);
    EXPECT_FLOAT_EQ(display.get()->f_FadeValue, 0.1f);
    Run(object, Float(0.0f) + "func 8028\n");
    EXPECT_FLOAT_EQ(display.get()->f_FadeValue, 0.0f);
    CurrentDisplay = saved;
}

}  // namespace
}  // namespace flowtest
