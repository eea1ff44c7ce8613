/*
 * Follows world records from creation to closing and destruction: the sizes of their tables, their
 * views, the order of the visible list and what is let go at the end. A world comes from
 * WOR_World_Create plus WOR_InitObjectTables, or from the fixture's FullWorld, whose last argument
 * of 1 adds the active-object table and the broad phase. Drawn, Mesh and Material build objects
 * with a known place in the drawing order. Engine globals such as ENG_gpst_MainDisplay and
 * LOA_gb_DynamicLoading are shared, so a test that sets one resets it or expects the engine to
 * have cleared it.
 */
#include "fixtures/ScriptProbe.h"
#include "fixtures/RecordingDriver.h"
#include "WorldsFixture.h"

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "fixtures/MeshFiles.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "fixtures/Effects.h"

using testsupport::PushEffect;

namespace worldtest {
namespace {

using WorldRecord = WorldsTest;

TEST_F(WorldRecord, LoadedAndFullWorldsGetTheirTables) {
    for (uint32_t count : {0u, 1u, 7u}) {
        SCOPED_TRACE(count);
        WOR_tdst_World* w = WOR_World_Create();
        WOR_InitObjectTables(w, count, 0);
        EXPECT_EQ(w->ul_NbTotalGameObjects, count);
        const TAB_tdst_PFTable& all = w->st_AllWorldObjects;
        // p_LastPointer is the last slot itself, not one past it, hence the + 1. The table has at
        // least two slots: counts 0 and 1 both give 2, while 7 gives 7.
        EXPECT_EQ(all.p_LastPointer - all.p_Table + 1, count < 2 ? 2 : static_cast<int>(count));
        EXPECT_EQ(w->ul_NbViews, 1u);
        EXPECT_EQ(w->st_ActivObjects.p_Table, nullptr);
        EXPECT_EQ(w->pst_BroadPhase, nullptr);
        EXPECT_EQ(w->b_TablesChanged, 1u);
        WOR_World_Destroy(w);
    }
    WOR_tdst_World* full = FullWorld(3);
    // The size does not follow the requested count: a world asked for 3 objects still gets 1000
    // active slots.
    EXPECT_EQ(full->st_ActivObjects.p_LastPointer - full->st_ActivObjects.p_Table + 1, 1000);
    EXPECT_EQ(full->ast_FlagTables[WOR_Table_BoneChain].p_LastPointer - full->ast_FlagTables[WOR_Table_BoneChain].p_Table + 1,
              32);
    EXPECT_EQ(full->ast_FlagTables[WOR_Table_WorldPass].p_LastPointer -
                  full->ast_FlagTables[WOR_Table_WorldPass].p_Table + 1,
              150);
    ASSERT_NE(full->pst_BroadPhase, nullptr);
    EXPECT_NE(full->pst_BroadPhase->pst_Removal, nullptr);
    EXPECT_EQ(full->pst_BroadPhase->uw_NbEndPoints, 0);
    for (COL_tdst_SAPAxis* axis : full->pst_BroadPhase->apst_Axis) {
        ASSERT_NE(axis, nullptr);
        EXPECT_NE(axis->dst_EndPoints, nullptr);
        // Reads the last 32-bit word of the pair block, so a block that is too short or not zeroed
        // up to its end shows up here.
        EXPECT_EQ(axis->aul_Pairs[COL_C_SAPPairBytes / 4 - 1], 0u);
    }
    EXPECT_NE(full->pst_Reports, nullptr);
    EXPECT_EQ(full->st_VisibleList.pfn_Order, WOR_CompareVisible);
    WOR_World_Destroy(full);
    // A count beyond any world's needs only sizes the table at its cap.
    WOR_tdst_World* huge = WOR_World_Create();
    WOR_InitObjectTables(huge, 0xFFFFFFF0u, 0);
    EXPECT_EQ(huge->st_AllWorldObjects.p_LastPointer - huge->st_AllWorldObjects.p_Table + 1,
              static_cast<int>(WOR_C_MaxInitialObjects));
    WOR_World_Destroy(huge);
}

TEST_F(WorldRecord, ViewsAreAppendedAndReused) {
    testsupport::TestDisplay display;
    // Must be set before the world is built, because view 0 takes its display from this global.
    ENG_gpst_MainDisplay = display.get();
    WOR_tdst_World* w = FullWorld();
    EXPECT_FLOAT_EQ(w->pst_View[0].f_FieldOfView, 1.0f);
    EXPECT_EQ(w->pst_View[0].pst_Display, display.get());
    EXPECT_EQ(w->pst_View[0].uc_Flags, WOR_C_ViewFlag_Displayed);
    EXPECT_FLOAT_EQ(w->pst_View[0].af_Viewport[2], 1.0f);
    // A value other than the initial 1.0 shows that an appended view inherits the field of view
    // already in use: view 2 must report 0.75.
    w->pst_View[0].f_FieldOfView = 0.75f;
    EXPECT_EQ(WOR_AddView(w), 1u);
    EXPECT_EQ(WOR_AddView(w), 2u);
    EXPECT_EQ(w->ul_NbViews, 3u);
    EXPECT_FLOAT_EQ(w->pst_View[2].f_FieldOfView, 0.75f);
    // A view without a callback counts as a free slot. The next WOR_AddView hands out index 1
    // again, leaves the count at 3 and restores the default callback.
    w->pst_View[1].pfn_Callback = nullptr;
    EXPECT_EQ(WOR_AddView(w), 1u);
    EXPECT_EQ(w->ul_NbViews, 3u);
    EXPECT_EQ(w->pst_View[1].pfn_Callback, WOR_ViewFollowObject);

    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0);
    o->pst_Matrices[0].T = {1, 2, 3};
    w->pst_View[1].pst_Father = o;
    w->pst_View[1].pfn_Callback(&w->pst_View[1]);
    // The follow callback copies the father's first matrix whole, so the comparison covers every
    // byte and not just the translation set above.
    EXPECT_EQ(std::memcmp(&w->pst_View[1].st_CameraMatrix, &o->pst_Matrices[0], sizeof(MATH_tdst_Matrix)), 0);
    WOR_SetViewRect(&w->pst_View[1], 0.5f, 0, 0.5f, 1);
    EXPECT_FLOAT_EQ(w->pst_View[1].af_Viewport[0], 0.5f);
    WOR_SetViewDisplay(w, 2, nullptr);
    EXPECT_EQ(w->pst_View[2].pst_Display, nullptr);
    OBJ_GameObject_Remove(o, 0);
    WOR_World_Destroy(w);
    // The fixture's tear down does not reset this pointer, and the display it refers to ends with
    // this test.
    ENG_gpst_MainDisplay = nullptr;
}

// An object whose visual draws the given graphic object and material.
OBJ_tdst_GameObject* Drawn(GraphicObject* go, GraphicObject* material, uint8_t byte16 = 0, uint32_t flags = 0) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x5000);
    OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    // The visual takes references of its own. The material may be null, which the visible list
    // test uses for a mesh without one and for a light.
    v->pst_GO = GOBJ_CallAddRef(go);
    v->pst_Material = GOBJ_CallAddRef(material);
    v->uc_Byte16 = byte16;
    v->ul_DrawMask = flags;
    return o;
}

// A mesh's first word is its point count.
GraphicObject* Mesh(uint32_t first_word) {
    return &testsupport::LoadTestMesh(std::vector<MATH_tdst_Vector>(first_word))->st_Header;
}

// Materials whose flags hold 0 (no layer: 0x10), 0x40 (a first layer that
// blends) or 0x200 (a depth-biased material).
GraphicObject* Material(uint32_t flags) {
    GraphicObject* m = nullptr;
    if (flags == 0x40) m = &testsupport::LoadTestMaterial(0x40)->st_Header;
    if (flags == 0x200) m = &testsupport::LoadTestMaterial(0x10, 0xFFFFFFFF, 0x40)->st_Header;
    // Reached for 0 and for any value not listed above.
    if (!m) m = &testsupport::LoadTestMaterial()->st_Header;
    // The mask adds 0x240 so that unwanted bits are caught too: for 0x40 the result must be
    // exactly 0x40, which also proves 0x200 is clear. EXPECT is used because a fatal ASSERT cannot
    // appear in a function that returns a value.
    EXPECT_EQ(MTL_GetRenderFlags(m, 0) & (flags | 0x240), flags);
    return m;
}

TEST_F(WorldRecord, VisibleListIsKeptInDrawingOrder) {
    WOR_tdst_World* w = FullWorld();
    OBJ_tdst_GameObject* transparent = Drawn(Mesh(1), Material(0x40));          // category 5
    OBJ_tdst_GameObject* bare = Drawn(Mesh(9), nullptr);                        // no material: after meshes
    OBJ_tdst_GameObject* opaque_small = Drawn(Mesh(2), Material(0));            // category 0
    OBJ_tdst_GameObject* opaque_big = Drawn(Mesh(8), Material(0));              // category 0, larger word first
    OBJ_tdst_GameObject* additive = Drawn(Mesh(3), Material(0x200));            // category 2
    OBJ_tdst_GameObject* forced = Drawn(Mesh(4), Material(0), 0x4);             // visual byte override: 4
    OBJ_tdst_GameObject* flagged = Drawn(Mesh(5), Material(0x200), 0, 0x10000000);  // visual flag override: 0
    OBJ_tdst_GameObject* light = Drawn(&testsupport::NewTestLight(0)->st_Header, nullptr);  // type 2 after type 1
    OBJ_tdst_GameObject* blind = OBJ_GameObject_Create(0x1002);                           // nothing to draw: last
    // Added out of drawing order on purpose: transparent goes in first but must come out sixth.
    for (OBJ_tdst_GameObject* o : {transparent, bare, blind, opaque_small, light, additive, forced, opaque_big, flagged})
        OBJ_AddToWorld(w, o, 0);
    const auto order = Objects(w->st_VisibleList);
    // Category decides first, then the larger first word. In category 0 that gives 8, 5, 2, with
    // flagged (5) there only through its override. Categories 2, 4 and 5 follow. The bare mesh has
    // the largest word, 9, yet still comes after every mesh with a material.
    const std::vector<OBJ_tdst_GameObject*> expected = {opaque_big, flagged, opaque_small, additive, forced,
                                                        transparent, bare, light, blind};
    EXPECT_EQ(order, expected);
    DestroyWithObjects(w);
}

TEST_F(WorldRecord, CloseRemovesObjectsOnlyWithDynamicLoading) {
    struct Case {
        uint32_t dynamic_loading;
        bool removed;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dynamic_loading);
        WOR_tdst_World* w = FullWorld();
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2000);
        scripttest::AttachProbe(o);
        // Drops whatever was recorded so far, so the count checked after closing covers only this
        // case.
        scripttest::ClearProbes();
        OBJ_tdst_GameObject* bone = OBJ_GameObject_Create(0x1);
        OBJ_AddToWorld(w, o, 0);
        OBJ_AddToWorld(w, bone, 0);
        WOR_gpst_DisplayWorld = w;
        LOA_gb_DynamicLoading = c.dynamic_loading;
        // Each list gets one effect, otherwise the null checks after closing would pass on lists
        // that were empty all along.
        PushEffect(&w->pst_SceneEffects, 25, 1024, sizeof(ScreenFadeEffect));
        PushEffect(&w->pst_ScreenEffects, 25, 1, sizeof(ScreenFadeEffect));
        PushEffect(&w->pst_LateEffects, 25, 2048, sizeof(ScreenFadeEffect));
        TestTrace_Log().clear();
        EXPECT_EQ(WOR_World_Close(w), 0);
        LOA_gb_DynamicLoading = 0;
        // The removal event runs once for the removed object; a bone stays.
        EXPECT_EQ(scripttest::Events().size(), c.removed ? 1u : 0u);
        // Closing empties the record but does not free it: its fields are still read here, and
        // WOR_World_Destroy comes afterwards.
        EXPECT_EQ(w->st_AllWorldObjects.p_Table, nullptr);
        EXPECT_EQ(w->pst_View, nullptr);
        EXPECT_EQ(w->pst_BroadPhase, nullptr);
        EXPECT_EQ(WOR_gpst_DisplayWorld, nullptr);
        // Every effect of the three lists is gone.
        EXPECT_EQ(w->pst_SceneEffects, nullptr);
        EXPECT_EQ(w->pst_ScreenEffects, nullptr);
        EXPECT_EQ(w->pst_LateEffects, nullptr);
        // With dynamic loading the close has already freed this object, so the pointer must not be
        // used again. Without it the object still belongs to the test. The bone survives both
        // cases and is freed either way.
        if (!c.removed) OBJ_GameObject_Remove(o, 0);
        OBJ_GameObject_Remove(bone, 0);
        EXPECT_EQ(WOR_World_Destroy(w), 0);
    }
    EXPECT_EQ(WOR_World_Close(nullptr), 0);
    EXPECT_EQ(WOR_World_Destroy(nullptr), 0);
}

TEST_F(WorldRecord, DestroyFreesSectorsAndForgetsTheWorld) {
    testsupport::TestDisplay display;
    ENG_gpst_MainDisplay = display.get();
    WOR_tdst_World* w = FullWorld();
    display->pst_AttachedWorld = w;
    WOR_gpst_DisplayWorld = w;
    w->ul_NbSectors = 2;
    // The array, both sectors and their notified lists come from the engine's allocator and pass
    // to the world; the test frees none of them itself. ul_NbSectors has to match the number of
    // entries filled in.
    w->dpst_Sectors = static_cast<WOR_tdst_Sector**>(OBJ_p_AllocZero(2 * sizeof(WOR_tdst_Sector*)));
    for (int i = 0; i < 2; ++i) {
        w->dpst_Sectors[i] = static_cast<WOR_tdst_Sector*>(OBJ_p_AllocZero(sizeof(WOR_tdst_Sector)));
        w->dpst_Sectors[i]->dpst_Notified = static_cast<OBJ_tdst_GameObject**>(OBJ_p_AllocZero(8));
    }
    WOR_World_Destroy(w);
    EXPECT_EQ(display->pst_AttachedWorld, nullptr);
    EXPECT_EQ(WOR_gpst_DisplayWorld, nullptr);
    ENG_gpst_MainDisplay = nullptr;

    WOR_tdst_World* named = WOR_World_Create();
    std::strcpy(named->sz_Name, "Harbour");
    EXPECT_STREQ(WOR_GetWorldName(named), "Harbour");
    EXPECT_STREQ(WOR_GetWorldName(nullptr), "");
    // Map effects of every list are asked to write their palettes again.
    std::vector<MapDisplayEffect*> maps;
    for (EffectRecord** list : {&named->pst_SceneEffects, &named->pst_ScreenEffects, &named->pst_LateEffects}) {
        EffectRecord* e = PushEffect(list, 16, 7, sizeof(MapDisplayEffect));
        maps.push_back(static_cast<MapDisplayEffect*>(e->p_Data));
        // Any start value other than all ones would do; it makes the change to 0xFFFFFFFF visible.
        maps.back()->ul_WrittenMask = 5;
    }
    WOR_ClearEffectObjects(named);
    // WOR_ClearEffectObjects leaves the effects in their lists, so the saved data pointers can
    // still be read, but only until the world is destroyed below.
    for (MapDisplayEffect* m : maps) EXPECT_EQ(m->ul_WrittenMask, 0xFFFFFFFFu);
    WOR_World_Destroy(named);
}

}  // namespace
}  // namespace worldtest
