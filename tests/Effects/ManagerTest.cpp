/*
 * Exercises the effect manager through its public calls on three list heads, screen, scene and
 * late, and then checks the linked records directly. A test creates effects, reaches them through
 * the cached current effect or by id, runs one or more passes and compares list order, flags and
 * recorded driver calls. The cache, the id counters, the type table and the temporary mesh are
 * globals shared by the calls, so several tests set them to known values first. The RenderModes
 * tests replace one row of the type table with a probe that logs what it sees during each render
 * into g_seen, while the flare tests link hand-made records to reach states directly.
 */
#include "EffectsFixture.h"

namespace fxtest {
namespace {

// Follows pst_Next from the head, so the result has list order and not creation order. A null list
// gives an empty vector.
std::vector<uint16_t> Ids(EffectRecord* list) {
    std::vector<uint16_t> out;
    for (EffectRecord* e = list; e; e = e->pst_Next) out.push_back(e->uw_Id);
    return out;
}

class Manager : public EffectsTest {};

TEST_F(Manager, ScreenIdsKeepTheListInDescendingOrder) {
    // The ids arrive as 5, 9, 7, so 9 has to go in front of the head and 7 between two existing
    // records. Appending or prepending alone would not give 9, 7, 5.
    EXPECT_EQ(GFX_CreateWithId(&screen, 25, 5, nullptr), 5);
    EXPECT_EQ(GFX_CreateWithId(&screen, 25, 9, nullptr), 9);
    EXPECT_EQ(GFX_CreateWithId(&screen, 25, 7, nullptr), 7);
    EXPECT_EQ(Ids(screen), (std::vector<uint16_t>{9, 7, 5}));
    // Three refusals with different causes: id 7 is taken even though the type differs, 1024 is
    // where the scene ids begin, and -1 is negative. None of them may change the list, which is
    // compared again afterwards.
    EXPECT_EQ(GFX_CreateWithId(&screen, 11, 7, nullptr), -1);
    EXPECT_EQ(GFX_CreateWithId(&screen, 25, 1024, nullptr), -1);
    EXPECT_EQ(GFX_CreateWithId(&screen, 25, -1, nullptr), -1);
    EXPECT_EQ(Ids(screen), (std::vector<uint16_t>{9, 7, 5}));
    // The new effect is the cached one; 7 is still type 25.
    EXPECT_EQ(GFX_SelectById(&screen, 7)->uc_Type, 25);
    // The first creation made the temporary mesh.
    ASSERT_NE(GFX_gpst_TempObject, nullptr);
    EXPECT_EQ(GFX_gpst_TempObject->ul_IdentityFlags, 0x5000u);
}

TEST_F(Manager, RefusedTypesGiveMinusOne) {
    struct Case {
        int type;
        bool screen_list;
    };
    // Type 3 is an empty slot, 23 and 24 live in the screen list only, a
    // shaft refuses to be made without an owner.
    for (const Case& c : {Case{3, true}, Case{3, false}, Case{23, false}, Case{24, false}, Case{0, true},
                          Case{27, true}, Case{21, true}}) {
        SCOPED_TRACE(c.type);
        const int32_t id = c.screen_list ? GFX_CreateWithId(&screen, c.type, 3, nullptr)
                                         : GFX_CreateInPool2(&scene, c.type, nullptr);
        EXPECT_EQ(id, -1);
    }
    // A refused creation must not leave a half-made record linked, so both heads are still null
    // after all the cases.
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(scene, nullptr);
    // Type 23 was refused above for the scene list; in the screen list it is accepted. It gets id
    // 3, which also shows that the refused screen creations with that id did not occupy it.
    EXPECT_EQ(GFX_CreateWithId(&screen, 23, 3, Owner(nullptr)), 3);
}

TEST_F(Manager, CounterIdsStartAtTheirRangesAndWrap) {
    // Zero lies below both ranges, so the first creation has to lift each counter to its start,
    // 1024 for the scene and 2048 for the late list.
    GFX_guw_NextSceneId = 0;
    GFX_guw_NextLateId = 0;
    EXPECT_EQ(GFX_CreateInPool2(&scene, 25, nullptr), 1024);
    EXPECT_EQ(GFX_CreateInPool2(&scene, 25, nullptr), 1025);
    EXPECT_EQ(GFX_CreateInPool3(&late, 25, nullptr), 2048);
    EXPECT_EQ(Ids(scene), (std::vector<uint16_t>{1025, 1024}));

    // After 2047 the scene counter comes back to 1024, skipping ids in use.
    GFX_guw_NextSceneId = 2047;
    EXPECT_EQ(GFX_CreateInPool2(&scene, 25, nullptr), 2047);
    // The counter has wrapped to 1024, but 1024 and 1025 are still linked from the start of the
    // test, so the first free id is 1026.
    EXPECT_EQ(GFX_CreateInPool2(&scene, 25, nullptr), 1026);
    // The late counter goes back to 2048 after 65535, skipping 2048.
    GFX_guw_NextLateId = 65535;
    EXPECT_EQ(GFX_CreateInPool3(&late, 25, nullptr), 65535);
    EXPECT_EQ(GFX_CreateInPool3(&late, 25, nullptr), 2049);
}

TEST_F(Manager, SceneCreationFailsWhenEveryIdIsInUse) {
    // The scene range 1024 to 2047 holds 1024 ids. Starting the counter at its lower end makes the
    // loop receive them in order, 1024 + i, until none is left.
    GFX_guw_NextSceneId = 1024;
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(GFX_CreateInPool2(&scene, 25, nullptr), 1024 + i);
    EXPECT_EQ(GFX_CreateInPool2(&scene, 25, nullptr), -1);
    // This opens a single gap in a full range. The next creation must search on from wherever the
    // counter stands until it finds 1500, and not give up after one taken id.
    GFX_Unlink(&scene, 1500);
    EXPECT_EQ(GFX_CreateInPool2(&scene, 25, nullptr), 1500);
}

TEST_F(Manager, LifetimeRunsOutOnTheFirstPassAfterIt) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 25, 1, nullptr), 1);
    GFX_SetFloatParam(&screen, 1, 25001, FloatBits(100.0f));  // held long after
    // The long hold keeps the fade from reporting its own end, so only the lifetime can remove it.
    // Three passes of 0.125 use up 0.375 of the 0.5 and the effect stays; the fourth reaches 0.5
    // and removes it. Both values are exact in binary, so no rounding shifts the pass on which it
    // happens.
    GFX_SelectById(&screen, 1)->f_LifeTime = 0.5f;
    TIM_gf_FrameTime = 0.125f;
    for (int i = 0; i < 3; ++i) GFX_RenderAll(&screen, 1);
    EXPECT_NE(screen, nullptr);
    GFX_RenderAll(&screen, 1);
    EXPECT_EQ(screen, nullptr);
    // The removed effect was the cached one. The cache has to be cleared with it, or the next
    // lookup of id 1 would return a freed record.
    EXPECT_EQ(GFX_gpst_CurrentEffect, nullptr);
}

TEST_F(Manager, FinishedEffectsGoOnlyWithAutoRemove) {
    // A fade of zero durations draws one frame and then reports its end.
    for (int id : {1, 2}) {
        ASSERT_EQ(GFX_CreateWithId(&screen, 25, id, nullptr), id);
        EffectRecord* e = GFX_SelectById(&screen, id);
        // Moves the fade's clock past its zero durations, so the first pass skips the one drawn
        // frame and reports the end at once. That is why no rectangle is recorded at any point.
        static_cast<ScreenFadeEffect*>(e->p_Data)->f_Time = 1.0f;
    }
    GFX_SetFlag(&screen, 2, 3, 0);  // effect 2 without auto-remove
    // The pass in which an effect ends only marks it finished, and both records stay linked.
    // Removal is left to later passes, and there only effect 1, which still has auto-remove, goes.
    GFX_RenderAll(&screen, 1);
    EXPECT_EQ(Ids(screen), (std::vector<uint16_t>{2, 1}));
    for (EffectRecord* e = screen; e; e = e->pst_Next) EXPECT_TRUE(e->uw_Flags & GFX_Flag_Finished);
    EXPECT_TRUE(Rects().empty());
    GFX_RenderAll(&screen, 1);
    GFX_RenderAll(&screen, 1);
    EXPECT_EQ(Ids(screen), (std::vector<uint16_t>{2}));
    EXPECT_TRUE(Rects().empty());
}

TEST_F(Manager, TheCacheAnswersWhateverListIsPassed) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 25, 4, nullptr), 4);
    EffectRecord* e = GFX_SelectById(&screen, 4);
    ASSERT_NE(e, nullptr);
    // The late list has no effect 4, but the id matches the cached effect, so that record is
    // returned without regard to the list. The float set through the late list below therefore
    // lands in the screen effect.
    EXPECT_EQ(GFX_SelectById(&late, 4), e);
    GFX_SetFloatParam(&late, 4, 25000, FloatBits(2.0f));
    EXPECT_EQ(GFX_GetFloatParam(&screen, 4, 25000), 2.0f);
    // A plain find neither reads nor fills the cache.
    EXPECT_EQ(GFX_FindById(&late, 4), nullptr);
    // With the cache emptied, the getter has to search the list it is given. The late list does
    // not hold id 4, so the answer is 0 and the failed search leaves the cache null.
    GFX_gpst_CurrentEffect = nullptr;
    EXPECT_EQ(GFX_GetFloatParam(&late, 4, 25000), 0.0f);
    EXPECT_EQ(GFX_gpst_CurrentEffect, nullptr);
    EXPECT_EQ(GFX_FindById(&screen, 4), e);
    EXPECT_EQ(GFX_gpst_CurrentEffect, nullptr);
}

TEST_F(Manager, ParametersByIndex) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 25, 1, nullptr), 1);
    // An index is the type number times 1000 plus an offset, where the hundreds pick the kind: 0
    // for floats, 100 for integers, 200 for references and 300 for objects. So 25001 is float
    // number 1 of type 25, which is f_Hold.
    GFX_SetFloatParam(&screen, 1, 25001, FloatBits(0.25f));
    EXPECT_EQ(GFX_GetFloatParam(&screen, 1, 25001), 0.25f);
    EXPECT_EQ(static_cast<ScreenFadeEffect*>(GFX_SelectById(&screen, 1)->p_Data)->f_Hold, 0.25f);
    GFX_SetIntParam(&screen, 1, 25100, 0x12345678);
    EXPECT_EQ(GFX_GetIntParam(&screen, 1, 25100), 0x12345678);
    // Outside the type's runs nothing changes and getters answer 0.
    const ScreenFadeEffect before = *static_cast<ScreenFadeEffect*>(GFX_SelectById(&screen, 1)->p_Data);
    // The indices sit just outside the runs of type 25: 24999 and 25003 around the floats, 25099
    // and 25101 around the single integer. 1000 and 1999 carry another type number, and 25200 and
    // 25300 ask for kinds this type does not have.
    for (int32_t index : {24999, 25003, 25101, 25099, 1000, 1999, 25200, 25300}) {
        SCOPED_TRACE(index);
        GFX_SetFloatParam(&screen, 1, index, FloatBits(9.0f));
        GFX_SetIntParam(&screen, 1, index, 9);
        const MATH_tdst_Vector v{9, 9, 9};
        GFX_SetRefParam(&screen, 1, index, &v);
        GFX_SetObjectParam(&screen, 1, index, objects_.empty() ? Owner(nullptr) : objects_[0]);
        EXPECT_EQ(GFX_GetFloatParam(&screen, 1, index), 0.0f);
        EXPECT_EQ(GFX_GetRefParam(&screen, 1, index), nullptr);
    }
    const auto* after = static_cast<ScreenFadeEffect*>(GFX_SelectById(&screen, 1)->p_Data);
    // Comparing the whole structure catches a stray write into any field, not just those that have
    // an index.
    EXPECT_EQ(std::memcmp(&before, after, sizeof before), 0);
    // An id no list holds.
    EXPECT_EQ(GFX_GetIntParam(&screen, 77, 25100), 0);
}

TEST_F(Manager, OwnSettersAndNarrowFields) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 16, 1, nullptr), 1);
    auto* map = static_cast<MapDisplayEffect*>(GFX_SelectById(&screen, 1)->p_Data);
    // This index has a setter of its own, so the 1 is not kept where the getter reads. The getter
    // still answers 0, and the change shows up in ul_MapFlags instead.
    GFX_SetIntParam(&screen, 1, 16100, 1);
    EXPECT_EQ(GFX_GetIntParam(&screen, 1, 16100), 0);
    EXPECT_TRUE(map->ul_MapFlags & GFX_C_Map_Opening);  // the own setter ran
    // Signed bytes: stored as a byte, read back sign-extended.
    GFX_SetIntParam(&screen, 1, 16104, 0x1FF);
    // Only the low byte 0xFF of 0x1FF is kept, and as a signed byte that is -1. A wider store
    // would spill the 0x01 into the next field.
    EXPECT_EQ(map->c_FixedTurn, -1);
    EXPECT_EQ(GFX_GetIntParam(&screen, 1, 16104), -1);
    EXPECT_EQ(map->c_PulseRegion, -1);  // the neighbouring byte is untouched
    const MATH_tdst_Vector v{1, 2, 3};
    GFX_SetRefParam(&screen, 1, 16206, &v);
    ASSERT_NE(GFX_GetRefParam(&screen, 1, 16206), nullptr);
    // The getter returns the address of the field inside the effect's data, not a copy, so the
    // pointer is good only as long as the effect lives. The setter, in contrast, copied the
    // vector's contents.
    EXPECT_EQ(GFX_GetRefParam(&screen, 1, 16206), &map->st_FixedCorner1);
    EXPECT_EQ(map->st_FixedCorner1.z, 3.0f);
}

TEST_F(Manager, FilterObjectParametersHaveFieldsOfTheirOwn) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 26, 1, nullptr), 1);
    auto* f = static_cast<ScreenFilterEffect*>(GFX_SelectById(&screen, 1)->p_Data);
    // Known values go into the neighbouring fields first, so an object pointer stored over them
    // would be noticed in the last two checks.
    f->ul_Pulses = 3;
    f->f_PulseTime = 0.125f;
    OBJ_tdst_GameObject* a = Owner(nullptr);
    OBJ_tdst_GameObject* b = Owner(nullptr);
    GFX_SetObjectParam(&screen, 1, 26300, a);
    GFX_SetObjectParam(&screen, 1, 26301, b);
    EXPECT_EQ(f->apst_Objects[0], a);
    EXPECT_EQ(f->apst_Objects[1], b);
    EXPECT_EQ(f->ul_Pulses, 3u);
    EXPECT_EQ(f->f_PulseTime, 0.125f);
}

TEST_F(Manager, RemoveAllWithMode20KeepsOwnersThatStay) {
    OBJ_tdst_GameObject* stays = Owner(nullptr);
    OBJ_tdst_GameObject* goes = Owner(nullptr);
    goes->ul_StatusFlags |= OBJ_C_StatusFlag_CannotActivate;
    ASSERT_EQ(GFX_CreateWithId(&screen, 25, 1, nullptr), 1);
    ASSERT_EQ(GFX_CreateWithId(&screen, 25, 2, stays), 2);
    ASSERT_EQ(GFX_CreateWithId(&screen, 25, 3, goes), 3);
    // Mode 20 keeps an effect only if it has an owner and that owner may stay. Effect 1 has no
    // owner and the owner of effect 3 carries the status flag, so just effect 2 survives; mode 0
    // below removes it as well.
    GFX_RemoveAll(&screen, 20);
    EXPECT_EQ(Ids(screen), (std::vector<uint16_t>{2}));
    // The cache is empty after the sweep even though an effect remains in the list.
    EXPECT_EQ(GFX_gpst_CurrentEffect, nullptr);
    GFX_RemoveAll(&screen, 0);
    EXPECT_EQ(screen, nullptr);
}

TEST_F(Manager, SetFlagAndMaterial) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 11, 1, nullptr), 1);
    EXPECT_EQ(GFX_SelectById(&screen, 1)->uw_Flags, 0x0008);
    // GFX_SetFlag takes a bit number, not a mask. Setting bit 0 turns 0x0008 into 0x0009, and
    // clearing bit 3, the auto-remove bit, leaves 0x0001.
    EffectRecord* e = GFX_SetFlag(&screen, 1, 0, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->uw_Flags, 0x0009);
    GFX_SetFlag(&screen, 1, 3, 0);
    EXPECT_EQ(e->uw_Flags, 0x0001);
    GraphicObject* m = MTL_CreateSingle();
    GFX_SetTextureFromObject(&screen, 1, m);
    EXPECT_EQ(e->pst_Material, m);
    EXPECT_EQ(GFX_SetFlag(&screen, 99, 0, 1), nullptr);
    GOBJ_CallRelease(m);
}

// A probe in place of type 1's row: records what the pass sets around each render.
struct Seen {
    uint16_t id;
    // Both flag words are copied during the render because the pass puts the display's own values
    // back afterwards, when they could no longer be observed.
    uint32_t state;
    uint32_t draw;
    bool deferred;
    GraphicObject* material;
};
std::vector<Seen> g_seen;
// The answer the probe gives to the pass; false reports that the effect has ended.
bool g_answer = true;
void* ProbeCreate(OBJ_tdst_GameObject*, int32_t) { return OBJ_New<uint32_t>(); }
bool ProbeRender(EffectRecord* e) {
    // A refused insertion tells that the render lists' defer flag is set.
    const bool deferred = RLIST_InsertByDepth(1.0f) == nullptr;
    // The trial insertion may have succeeded, so the render lists are reset to keep the probe's
    // entry from staying behind.
    RLIST_Reset();
    g_seen.push_back({e->uw_Id, CurrentDisplay->ul_DisplayFlags, CurrentDisplay->ul_CurrentDrawFlags, deferred,
                      GFX_gpst_TempObject->pst_Base->pst_Visual->pst_Material});
    // While an effect renders, the pass must have made it the cached one.
    EXPECT_EQ(GFX_gpst_CurrentEffect, e);
    return g_answer;
}

class RenderModes : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // The type table is global, so the real row is kept and put back in TearDown for the tests
        // that follow.
        saved_ = GFX_gast_Types[1];
        GFX_gast_Types[1] = {ProbeCreate, ProbeRender, nullptr, 0x0001, 0, 1, nullptr, nullptr, nullptr};
        g_seen.clear();
        g_answer = true;
    }
    void TearDown() override {
        // The base teardown runs while the probe row is still installed, so whatever it does with
        // leftover type 1 effects goes through the row that created them.
        EffectsTest::TearDown();
        GFX_gast_Types[1] = saved_;
    }
    GFX_tdst_Type saved_{};
};

TEST_F(RenderModes, StateWordsAndTheDeferFlag) {
    constexpr uint32_t kState = 0x10000 | 0x2;
    display->ul_DisplayFlags = kState;
    display->ul_DefaultDrawFlags = 0x0D23557F;
    // A value unlike the default draw flags: the probe must see the word built from the default,
    // and 0x1234 must be back once the pass is over.
    display->ul_CurrentDrawFlags = 0x1234;
    // Scene effects by their selector bits (2, 1): clear -> without 0x200,
    // 2 only -> with 0x200, both -> with 0x4.
    ASSERT_NE(GFX_CreateInPool2(&scene, 1, nullptr), -1);
    // Creation leaves the new effect in the cache, so its id and flags are reached there. The
    // flags are then assigned as a whole, which drops those given at creation and fixes the
    // selector bits exactly.
    const uint16_t plain = GFX_gpst_CurrentEffect->uw_Id;
    GFX_gpst_CurrentEffect->uw_Flags = GFX_Flag_Active;
    GFX_CreateInPool2(&scene, 1, nullptr);
    const uint16_t select = GFX_gpst_CurrentEffect->uw_Id;
    GFX_gpst_CurrentEffect->uw_Flags = GFX_Flag_Active | GFX_Flag_DrawSelect;
    GFX_CreateInPool2(&scene, 1, nullptr);
    const uint16_t both = GFX_gpst_CurrentEffect->uw_Id;
    GFX_gpst_CurrentEffect->uw_Flags = GFX_Flag_Active | GFX_Flag_DrawSelect | GFX_Flag_DrawAlt;
    GraphicObject* material = MTL_CreateSingle();
    GFX_gpst_CurrentEffect->pst_Material = material;
    // With 0x200 already set, the clear case has something to remove. The base is 0x1020A, so the
    // expected words are 0x1000A for plain, 0x1020A for select and 0x1020E for both.
    display->ul_DisplayFlags = kState | 0x200;
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(g_seen.size(), 3u);
    const uint32_t base = kState | 0x200 | 0x8;
    for (const Seen& s : g_seen) {
        SCOPED_TRACE(s.id);
        const uint32_t want = s.id == plain ? base & ~0x200u : s.id == select ? base | 0x200 : base | 0x4;
        EXPECT_EQ(s.state, want);
        EXPECT_EQ(s.draw, 0x0D22557Fu);  // the base draw flags without 0x10000
        EXPECT_FALSE(s.deferred);
        EXPECT_EQ(s.material, s.id == both ? material : nullptr);
    }
    EXPECT_EQ(display->ul_DisplayFlags, kState | 0x200);
    EXPECT_EQ(display->ul_CurrentDrawFlags, 0x1234u);

    // Screen: defer flag set for the pass, 0x4 on the saved word; late: no defer flag.
    ASSERT_EQ(GFX_CreateWithId(&screen, 1, 5, nullptr), 5);
    ASSERT_NE(GFX_CreateInPool3(&late, 1, nullptr), -1);
    // The 0x200 is taken out again, so the expected word in both passes is 0x10002 with 0x4, or
    // 0x10006. The 0x8 of the scene pass must not appear here.
    display->ul_DisplayFlags = kState;
    g_seen.clear();
    GFX_RenderAll(&screen, 1);
    GFX_RenderAll(&late, 2);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].state, kState | 0x4);
    EXPECT_TRUE(g_seen[0].deferred);
    EXPECT_EQ(g_seen[1].state, kState | 0x4);
    EXPECT_FALSE(g_seen[1].deferred);
    EXPECT_NE(RLIST_InsertByDepth(1.0f), nullptr);  // cleared after the screen pass
    GOBJ_CallRelease(material);
}

TEST_F(RenderModes, WorldMatricesAroundThePass) {
    MATH_tdst_Matrix base, pushed;
    MATH_SetIdentityMatrix(&base);
    base.T = {1, 2, 3};
    MATH_SetIdentityMatrix(&pushed);
    pushed.T = {10, 0, 0};
    pushed.ul_Type |= MATH_Ci_TypeTranslation;
    DSP_MatrixStack_Init(&display->st_MatrixStack, &base);
    DSP_MatrixStack_Push(&display->st_MatrixStack, &pushed);
    // The top is read from the stack and not computed, so the test does not depend on how a push
    // combines the two matrices.
    const MATH_tdst_Vector top = display->st_MatrixStack.pst_Top->T;
    ASSERT_EQ(GFX_CreateWithId(&screen, 1, 5, nullptr), 5);
    RecordingDriver::Clear();
    GFX_RenderAll(&screen, 1);
    std::vector<DriverCall> matrices;
    for (const DriverCall& c : RecordingDriver::Calls()) {
        if (c.slot == 8) matrices.push_back(c);
    }
    ASSERT_EQ(matrices.size(), 2u);
    // The pass first sends the matrix at the bottom of the stack for its effects and afterwards
    // the top one again, so later drawing continues with the matrix it had. The stack depth must
    // not change.
    EXPECT_EQ(matrices[0].args, (std::vector<uint64_t>{Bits(1), Bits(2), Bits(3)}));
    EXPECT_EQ(matrices[1].args, (std::vector<uint64_t>{Bits(top.x), Bits(top.y), Bits(top.z)}));
    EXPECT_EQ(display->st_MatrixStack.uw_Depth, 1);
}

TEST_F(RenderModes, AFalseAnswerFinishesTheEffect) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 1, 5, nullptr), 5);
    g_answer = false;
    GFX_RenderAll(&screen, 1);
    EXPECT_TRUE(screen->uw_Flags & GFX_Flag_Finished);
    GFX_RenderAll(&screen, 1);
    EXPECT_EQ(g_seen.size(), 1u);  // finished effects are not drawn
    EXPECT_NE(screen, nullptr);    // and stay without auto-remove
}

// Flares: a removal of a type-4 flare with deferred removal only asks it to end.
EffectRecord* LinkFlare(EffectRecord** list, uint16_t id, uint8_t type, uint32_t mode) {
    // The record is linked by hand, without the id checks and ordering of the create calls. It
    // goes in front of the head, so callers pass rising ids to keep the list descending.
    auto* f = OBJ_New<FlareEffect>();
    f->ul_Mode = mode;
    auto* e = OBJ_New<EffectRecord>();
    e->uc_Type = type;
    e->uw_Id = id;
    e->uw_Flags = GFX_Flag_Active;
    e->p_Data = f;
    // Long enough that no pass in these tests ends the flare unless a test shortens it.
    e->f_LifeTime = 1.0e30f;
    e->pst_Next = *list;
    *list = e;
    return e;
}

TEST_F(Manager, FlaresWithDeferredRemovalAreToldToEnd) {
    // The first two modes differ only in bit 0x20, which defers the removal. The third flare has
    // that bit too but is of type 5, so it is removed at once.
    EffectRecord* deferred = LinkFlare(&scene, 1030, 4, 0x0100002E);
    EffectRecord* plain = LinkFlare(&scene, 1031, 4, 0x0100000E);
    EffectRecord* ringed = LinkFlare(&scene, 1032, 5, 0x0300002E);
    // A result of 1 means the record is still linked and its data still valid, which is why f can
    // be read below; 0 means nothing was kept waiting.
    EXPECT_EQ(GFX_Destroy(&scene, deferred), 1);
    auto* f = static_cast<FlareEffect*>(deferred->p_Data);
    EXPECT_EQ(f->ul_Mode, 0x0100002Eu | GFX_C_FlareMode_RemovalRequested);
    EXPECT_EQ(f->l_RemoveMark, -1);
    EXPECT_EQ(GFX_Destroy(&scene, plain), 0);
    EXPECT_EQ(GFX_Destroy(&scene, ringed), 0);  // only type 4 waits
    EXPECT_EQ(Ids(scene), (std::vector<uint16_t>{1030}));
    EXPECT_EQ(GFX_Destroy(&scene, nullptr), 0);

    // At the end of its lifetime the same: asked to end, kept in the list.
    f->ul_Mode = 0x0100002E;
    // Takes back the request made by GFX_Destroy, so that the checks after the pass can only be
    // met by the lifetime path.
    f->l_RemoveMark = 0;
    deferred->f_LifeTime = 0.01f;
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(Ids(scene), (std::vector<uint16_t>{1030}));
    EXPECT_TRUE(f->ul_Mode & GFX_C_FlareMode_RemovalRequested);
    EXPECT_EQ(f->l_RemoveMark, -1);
}

TEST_F(Manager, ThePostPassTestsActiveUnfinishedFlares) {
    // Every flare stands in front of the camera with the occlusion test on:
    // with the scene depth at 0 the test marks the ones it visits hidden.
    MATH_SetIdentityMatrix(&display->st_Camera.st_ViewMatrix);
    const uint32_t mode = GFX_C_FlareMode_Occlusion | GFX_C_FlareMode_NoJumpTest;
    std::vector<EffectRecord*> flares = {LinkFlare(&scene, 1030, 4, mode), LinkFlare(&scene, 1031, 5, mode),
                                         LinkFlare(&scene, 1032, 4, mode), LinkFlare(&scene, 1033, 5, mode),
                                         LinkFlare(&scene, 1034, 4, GFX_C_FlareMode_NoJumpTest)};
    // One flare is inactive, one is active but finished, and the last one was made without the
    // occlusion bit. These three must keep their mode, while the two remaining ones cover types 4
    // and 5.
    flares[2]->uw_Flags = 0;
    flares[3]->uw_Flags = GFX_Flag_Active | GFX_Flag_Finished;
    for (EffectRecord* e : flares) static_cast<FlareEffect*>(e->p_Data)->st_Pos = {0.0f, 0.0f, 5.0f};
    // An effect of another type in the same list: its data is not a flare, so the post pass has to
    // skip it.
    ASSERT_NE(GFX_CreateInPool2(&scene, 25, nullptr), -1);
    GFX_PostPass(&scene);
    const std::vector<bool> tested = {true, true, false, false, false};
    for (size_t i = 0; i < flares.size(); ++i) {
        SCOPED_TRACE(i);
        const uint32_t m = static_cast<FlareEffect*>(flares[i]->p_Data)->ul_Mode;
        EXPECT_EQ((m & GFX_C_FlareMode_PostHidden) != 0, tested[i]);
    }
    int requests = 0;
    // The slot is compared first, so at(0) is reached only for calls of slot 11. Each match adds
    // 1, and the two tested flares must give two requests.
    for (const DriverCall& c : RecordingDriver::Calls()) requests += c.slot == 11 && c.args.at(0) == 27;
    EXPECT_EQ(requests, 2);
}

TEST_F(Manager, TheTemporaryMeshOnlyGrows) {
    struct Step {
        int32_t points, uvs, elements, triangles, colors;
    };
    int32_t max_points = 0, max_uvs = 0, max_tris = 0, max_colors = 0;
    for (const Step& s : {Step{4, 4, 1, 2, 1}, Step{32, 4, 1, 16, 1}, Step{8, 8, 2, 2, 0}, Step{768, 768, 1, 256, 0},
                          Step{12, 12, 1, 10, 1}, Step{0, 0, 1, 0, 1}}) {
        // The mesh reports the counts just asked for while the capacities keep the largest seen.
        // After the step with 12 points the mesh has 12, but the point capacity is still 768.
        GFX_EnsureTempMesh(s.points, s.uvs, s.elements, s.triangles, s.colors);
        if (s.points == 0) continue;  // nothing happens
        max_points = std::max(max_points, s.points);
        max_uvs = std::max(max_uvs, s.uvs);
        max_tris = std::max(max_tris, s.triangles);
        // Colours have a capacity of their own that grows only when colours are asked for. The
        // step with 768 points asks for none, so the colour capacity stays at 32 from the second
        // step.
        if (s.colors) max_colors = std::max(max_colors, s.points);
        const MeshRecord* m = GFX_gpst_TempMesh;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->l_NbPoints, s.points);
        EXPECT_EQ(m->l_NbUVs, s.uvs);
        EXPECT_EQ(m->l_NbElements, s.elements);
        EXPECT_EQ(m->dst_Element[0].l_NbTriangles, s.triangles);
        EXPECT_EQ(GFX_gst_TempCapacity.l_Points, max_points);
        EXPECT_EQ(GFX_gst_TempCapacity.l_UVs, max_uvs);
        EXPECT_EQ(GFX_gst_TempCapacity.al_Triangles[0], max_tris);
        EXPECT_EQ(GFX_gst_TempCapacity.l_Colors, max_colors);
        // Without colours the mesh's pointer is null although the capacity is kept, so an earlier
        // mesh's colours are not used for this one.
        EXPECT_EQ(m->dul_PointColors != nullptr, s.colors != 0);
        if (s.colors) {
            // The first word of the colour array holds the number of points.
            EXPECT_EQ(m->dul_PointColors[0], static_cast<uint32_t>(s.points));
        }
        // Every asked array is writable to its count (the sanitizer build checks).
        for (int32_t i = 0; i < s.points; ++i) m->dst_Point[i] = {1, 2, 3};
        for (int32_t i = 0; i < s.triangles; ++i) m->dst_Element[0].dst_Triangle[i] = {};
        if (s.colors) GFX_TempColors()[s.points - 1] = 0xFFFFFFFFu;
    }
    // A second element grows on its own; indices beyond the count are ignored.
    GFX_EnsureTempMesh(4, 4, 3, 2, 0);
    // Three elements allow indices 0 to 2. Index 2 takes the 5 triangles and its capacity grows
    // with it; index 3 is past the end and its capacity stays 0.
    GFX_SetTempElement(2, 5);
    GFX_SetTempElement(3, 5);
    EXPECT_EQ(GFX_gpst_TempMesh->dst_Element[2].l_NbTriangles, 5);
    EXPECT_EQ(GFX_gst_TempCapacity.al_Triangles[2], 5);
    EXPECT_EQ(GFX_gst_TempCapacity.al_Triangles[3], 0);
    // The capacities must be cleared together with the mesh. Otherwise a later request would find
    // enough room recorded for arrays that no longer exist.
    GFX_CloseModule();
    EXPECT_EQ(GFX_gpst_TempObject, nullptr);
    EXPECT_EQ(GFX_gpst_TempMesh, nullptr);
    EXPECT_EQ(GFX_gst_TempCapacity.l_Colors, 0);
}

}  // namespace
}  // namespace fxtest
