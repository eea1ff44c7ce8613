// The world display pass: fog volumes, display levels, views, the fade
// threshold and the order of its passes.

#include "fixtures/Effects.h"
#include "fixtures/MenuProbe.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include <algorithm>
#include <string>

#include "Display/DisplayFixture.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/WORld/WORdisplay.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/TABles/TABlist.h"
#include "PCShell/PCgamesettings.h"
#include "fixtures/TestKinds.h"

namespace displaytest {
namespace {

using Names = std::vector<std::string>;

class DisplayPass : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        world = WOR_World_Create();
        WOR_InitObjectTables(world, 64, 1);
        world->pst_View[0].pst_Display = display.get();
        world->l_FadeThreshold = -1;
        WOR_gi_CurrentFogVolume = -1;
        WOR_gi_FogVolumeCount = 0;
        // The camera looks along +y (its sight, the second row negated),
        // towards the objects.
        MATH_tdst_Matrix& m = world->pst_View[0].st_CameraMatrix;
        m.Ix = -1.0f, m.Jy = -1.0f;
        m.ul_Type |= MATH_Ci_TypeRotation;
        // The first frame gives the camera its viewport: focal lengths from
        // the second on.
        Frame();
        RecordingDriver::Clear();
    }
    void TearDown() override {
        // The objects are the test's: the world only lists them.
        TAB_FreeTable(&world->st_VisibleLights);
        TAB_PFTableInit(&world->st_VisibleLights, 1, 0.1f);
        LST_FreeList(&world->st_VisibleList);
        WOR_World_Destroy(world);
        DisplayTest::TearDown();
    }
    void Frame() {
        DSP_BeginFrame(display.get());
        WOR_DisplayWorld(world, display.get());
        DSP_EndFrame(display.get());
    }
    void PlaceCamera(float x, float y, float z) {
        world->pst_View[0].st_CameraMatrix.T = {x, y, z};
        world->pst_View[0].st_CameraMatrix.ul_Type |= MATH_Ci_TypeTranslation;
    }
    // A fog volume (light kind 3, on) with a box of half size h around `at`.
    OBJ_tdst_GameObject* FogVolume(MATH_tdst_Vector at, float h, float start = 10.0f, uint32_t extra = 0) {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Lights);
        if (!o->pst_Extended->pst_Light) {
            o->pst_Extended->pst_Light = GOBJ_CallAddRef(GOBJ_CallCreate(GOBJ_C_Type_Light));
        }
        LightRecord* l = Light(o);
        l->ul_Flags = LGT_C_Kind_Fog | LGT_C_Flag_On | extra;
        l->f_Near = start;
        l->f_Far = start + 100.0f;
        l->ul_Color = 0x000000FF;
        l->f_ParamA = 1.0f;
        o->pst_Matrices[0].T = at;
        float* bv = o->pst_BV;
        bv[0] = bv[1] = bv[2] = -h;
        bv[3] = bv[4] = bv[5] = h;
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        TAB_PushPair(&world->st_VisibleLights, o, 0);
        objects_.push_back(o);
        return o;
    }
    LightRecord* Light(OBJ_tdst_GameObject* o) { return LGT_GetLight(o); }
    // A visible mesh with a box of half size h.
    OBJ_tdst_GameObject* Shown(MATH_tdst_Vector at, float h) {
        OBJ_tdst_GameObject* o = Visual(GOBJ_C_Type_Geometry, at);
        float* bv = o->pst_BV;
        bv[0] = bv[1] = bv[2] = -h;
        bv[3] = bv[4] = bv[5] = h;
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        LST_InsertSorted(&world->st_VisibleList, o);
        return o;
    }
    int32_t IndexOf(OBJ_tdst_GameObject* o) {
        for (uint32_t i = 0; i < WOR_gi_FogVolumeCount; ++i) {
            if (WOR_gapst_FogVolumes[i] == o) return static_cast<int32_t>(i);
        }
        return -1;
    }

    WOR_tdst_World* world = nullptr;
};

TEST_F(DisplayPass, SmallerVolumeHoldingTheCameraAppliesAndStaysWhileLit) {
    OBJ_tdst_GameObject* big = FogVolume({0, 0, 0}, 10.0f);
    OBJ_tdst_GameObject* small = FogVolume({0, 0, 0}, 1.0f);
    Frame();
    ASSERT_EQ(WOR_gi_FogVolumeCount, 2u);
    EXPECT_EQ(WOR_gi_CurrentFogVolume, IndexOf(small));
    EXPECT_EQ(Light(big)->uc_FogState & 1, 1);
    EXPECT_EQ(Light(small)->uc_FogState & 1, 1);
    EXPECT_EQ(Light(small)->uc_FogSlot, IndexOf(small));

    // The camera leaves both: the last volume stays while it is lit.
    PlaceCamera(500, 0, 0);
    Frame();
    EXPECT_EQ(WOR_gi_CurrentFogVolume, IndexOf(small));
    EXPECT_EQ(Light(small)->uc_FogState & 1, 0);
    // Once it is no longer lit, no volume applies.
    small->ul_StatusFlags &= ~OBJ_C_StatusFlag_Live;
    Frame();
    EXPECT_EQ(WOR_gi_CurrentFogVolume, -1);
    EXPECT_EQ(WOR_gi_FogVolumeCount, 1u);
}

TEST_F(DisplayPass, ExclusiveVolumeKeepsItsFogOthersBlendTowardTheCurrent) {
    OBJ_tdst_GameObject* current = FogVolume({0, 0, 0}, 5.0f, 10.0f);
    OBJ_tdst_GameObject* exclusive = FogVolume({300, 0, 0}, 5.0f, 20.0f, LGT_C_Flag_Exclusive);
    // The other volume's box begins 60 ahead of the camera, along its sight.
    Frame();
    const MATH_tdst_Vector k = MATH_GetRowK(&display->st_Camera.st_Matrix);
    const MATH_tdst_Vector eye = display->st_Camera.st_Matrix.T;
    OBJ_tdst_GameObject* other = FogVolume({eye.x + 65 * k.x, eye.y + 65 * k.y, eye.z + 65 * k.z}, 5.0f, 20.0f);
    Light(current)->ul_Color = 0x0000FF00;
    Frame();
    ASSERT_FLOAT_EQ(LGT_TestBoxInfluence(&display->st_Camera, other), 60.0f);
    ASSERT_EQ(WOR_gi_CurrentFogVolume, IndexOf(current));
    const DSP_tdst_FogRecord& ex = WOR_gast_FogRecords[IndexOf(exclusive)];
    EXPECT_EQ(ex.uc_Flags, 5);
    EXPECT_FLOAT_EQ(ex.f_Start, 20.0f);
    EXPECT_FLOAT_EQ(ex.f_End, 120.0f);
    EXPECT_EQ(ex.ul_Color, 0x000000FFu);
    // d = 60 beyond the current start 10: f = (60 - 10) / (100 / 1) = 0.5,
    // w = 1: the other volume takes the current one's colour and density,
    // then moves back by f x 100 / 1 + 10 = 60.
    const DSP_tdst_FogRecord& o = WOR_gast_FogRecords[IndexOf(other)];
    EXPECT_EQ(o.uc_Flags, 1);
    EXPECT_EQ(o.ul_Color, 0x0000FF00u);
    EXPECT_FLOAT_EQ(o.f_Start, 20.0f + 60.0f - 60.0f);
    EXPECT_FLOAT_EQ(o.f_End, 120.0f + 60.0f - 60.0f);
    // Without a current volume every other volume just moves by its
    // influence, here 100 from 40 behind the origin.
    PlaceCamera(eye.x - 40 * k.x, eye.y - 40 * k.y, eye.z - 40 * k.z);
    current->ul_StatusFlags &= ~OBJ_C_StatusFlag_Live;
    Frame();
    EXPECT_EQ(WOR_gi_CurrentFogVolume, -1);
    EXPECT_FLOAT_EQ(WOR_gast_FogRecords[IndexOf(other)].f_Start, 120.0f);
    EXPECT_FLOAT_EQ(WOR_gast_FogRecords[IndexOf(exclusive)].f_Start, 20.0f);
}

TEST_F(DisplayPass, LinkTowardTheCurrentVolumeGivesTheDistance) {
    OBJ_tdst_GameObject* current = FogVolume({0, 0, 0}, 5.0f, 10.0f);
    OBJ_tdst_GameObject* next = FogVolume({300, 0, 0}, 5.0f, 20.0f);
    // The camera looks along its K row; a link point 40 ahead at depth 5.
    Frame();
    const MATH_tdst_Vector sight = MATH_GetRowK(&display->st_Camera.st_Matrix);
    auto* links = OBJ_New<LGT_tdst_FogObjectList>();
    links->ul_Count = 1;
    links->apst_Handle[0] = LOA_GetHandleByAddress(current);
    links->ast_Point[0] = {40 * sight.x, 40 * sight.y, 40 * sight.z};
    links->af_Depth[0] = 5.0f;
    Light(next)->pst_ObjectList = links;  // freed with the light
    Light(current)->ul_Color = 0x0000FF00;
    Frame();
    // d = 40 - 5 = 35: f = 0.25, w = 0.75; start 20 + 35 - (0.25 x 100 / density + 10).
    const DSP_tdst_FogRecord& r = WOR_gast_FogRecords[IndexOf(next)];
    const float density = 1.0f;  // both volumes have density 1
    EXPECT_NEAR(r.f_Start, 20.0f + 35.0f - (0.25f * 100.0f / density + 10.0f), 1e-3f);
    // Three quarters of the way to the current volume's colour, in the packed
    // blend's seven bits: 0xFF at 0.75 gives 0xBE, at 0.25 gives 0x39.
    EXPECT_EQ(r.ul_Color, 0x0000BE39u);
}

TEST_F(DisplayPass, MoreThanSixteenVolumesNeverOverflow) {
    std::vector<OBJ_tdst_GameObject*> volumes;
    for (int i = 0; i < 18; ++i) volumes.push_back(FogVolume({1000.0f + 50.0f * i, 0, 0}, 1.0f));
    for (OBJ_tdst_GameObject* v : volumes) Light(v)->uc_FogSlot = 77;
    Frame();
    EXPECT_EQ(WOR_gi_FogVolumeCount, 16u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(WOR_gapst_FogVolumes[i], volumes[i]);
    // The further ones light the frame without fog.
    EXPECT_EQ(Light(volumes[16])->uc_FogSlot, 0);
    EXPECT_EQ(Light(volumes[17])->uc_FogSlot, 0);
    EXPECT_EQ(IndexOf(volumes[17]), -1);
}

TEST_F(DisplayPass, LightsOfTheFrameGoToTheDisplayList) {
    OBJ_tdst_GameObject* lamp = FogVolume({0, 0, 0}, 1.0f);
    Light(lamp)->ul_Flags = 1 | LGT_C_Flag_On | LGT_C_Flag_Paint;
    OBJ_tdst_GameObject* off = FogVolume({0, 0, 0}, 1.0f);
    Light(off)->ul_Flags = LGT_C_Kind_Fog;  // a fog light switched off
    Light(off)->uc_FogSlot = 9;
    OBJ_tdst_GameObject* hidden = FogVolume({0, 0, 0}, 1.0f);
    Light(hidden)->ul_Flags = 1 | LGT_C_Flag_On | LGT_C_Flag_Paint;
    hidden->ul_StatusFlags |= 0x20000;
    DSP_BeginFrame(display.get());
    WOR_DisplayWorld(world, display.get());
    ASSERT_EQ(display->st_LightList.l_Count, 1);
    EXPECT_EQ(display->st_LightList.dpst_Object[0], lamp);
    EXPECT_EQ(Light(off)->uc_FogSlot, 0);
    EXPECT_EQ(WOR_gi_FogVolumeCount, 0u);
}

TEST_F(DisplayPass, DisplayLevels) {
    display->st_Camera.f_FieldOfView = 1.5707964f;
    DSP_BeginFrame(display.get());  // focal 400 on 800 x 600
    EXPECT_FLOAT_EQ(display->st_Camera.f_FocalX, 400.0f);
    OBJ_tdst_GameObject* o = Visual(GOBJ_C_Type_Geometry);
    float* bv = o->pst_BV;
    struct Case {
        const char* what;
        float half, d2;
        uint8_t level;
    } cases[] = {
        {"at the camera", 1.0f, 0.0f, 255},
        // diagonal 2 sqrt 3 at distance 2 sqrt 3 x 1.0: 400 x 255 / 800 = 127
        {"half the screen", 1.0f, 12.0f, 127},
        {"filling the screen", 1.0f, 3.0f, 255},
        {"tiny and far: 1, never 0", 0.0005f, 1.0e6f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bv[0] = bv[1] = bv[2] = -c.half;
        bv[3] = bv[4] = bv[5] = c.half;
        EXPECT_EQ(WOR_ComputeLOD(o, nullptr, c.d2), c.level);
    }
    // A sphere uses its radius: focal x radius over the distance.
    OBJ_BV_SetMarker(bv, OBJ_C_BV_Sphere);
    bv[3] = 1.0f;
    EXPECT_EQ(WOR_ComputeLOD(o, nullptr, 4.0f), 63);
    CurrentDisplay = nullptr;
    EXPECT_EQ(WOR_ComputeLOD(o, nullptr, 4.0f), 255);
}

TEST_F(DisplayPass, VisibleObjectsAreDrawnUnlessHiddenOrOutsideTheView) {
    PlaceCamera(0, -10, 0);
    OBJ_tdst_GameObject* seen = Shown({0, 0, 0}, 1.0f);
    OBJ_tdst_GameObject* hidden = Shown({1, 0, 0}, 1.0f);
    hidden->ul_StatusFlags |= 0x20000;
    OBJ_tdst_GameObject* skipped = Shown({2, 0, 0}, 1.0f);
    skipped->uc_ExtraFlags |= OBJ_C_ExtraFlag_SkipDisplay;
    Frame();
    EXPECT_EQ(Drawn(), (std::vector<OBJ_tdst_GameObject*>{seen}));
    EXPECT_GT(seen->uc_LOD, 0);
    EXPECT_EQ(hidden->uc_LOD, 0);
    EXPECT_NE(skipped->ul_StatusFlags & OBJ_C_StatusFlag_Looked, 0u);
    // Behind the camera, outside the view volume: level 0, not drawn.
    seen->pst_Matrices[0].T = {0, -20, 0};
    TestKind_DrawnObjects().clear();
    Frame();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(seen->uc_LOD, 0);
}

TEST_F(DisplayPass, ObjectBelowTheFadeThresholdDisappearsForOneFrame) {
    PlaceCamera(0, -10, 0);
    world->l_FadeThreshold = 10;
    OBJ_tdst_GameObject* o = Shown({0, 0, 0}, 1.0f);
    o->uc_LOD = 0;
    Frame();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_GE(o->uc_LOD, 10);  // recomputed meanwhile
    Frame();
    EXPECT_EQ(Drawn(), (std::vector<OBJ_tdst_GameObject*>{o}));
}

TEST_F(DisplayPass, DeferredObjectsAreDrawnAfterTheOthersByTheFlush) {
    PlaceCamera(0, -10, 0);
    OBJ_tdst_GameObject* glass = Shown({0, 0, 0}, 1.0f);
    TestKind_SetDeferred(GO(glass), true);
    OBJ_tdst_GameObject* wall = Shown({0, 5, 0}, 1.0f);
    Frame();
    ASSERT_EQ(Drawn(), (std::vector<OBJ_tdst_GameObject*>{wall, glass}));
    EXPECT_FALSE(TestKind_DrawnObjects()[0].b_FromFlush);
    EXPECT_TRUE(TestKind_DrawnObjects()[1].b_FromFlush);
}

TEST_F(DisplayPass, SecondViewClearsDepthAndStencilOnly) {
    const uint32_t second = WOR_AddView(world);
    world->pst_View[second].pst_Display = display.get();
    world->pst_View[second].uc_Flags |= WOR_C_ViewFlag_Displayed;
    world->ul_BackgroundColor = 0x123456;
    Frame();
    std::vector<DriverCall> clears;
    for (const DriverCall& c : RecordingDriver::Calls()) {
        if (c.slot == 5) clears.push_back(c);
    }
    EXPECT_EQ(clears, (Calls{{5, {3, 0}}, {5, {2, 0}}}));
    // A view of another display is not drawn here.
    world->pst_View[second].pst_Display = nullptr;
    RecordingDriver::Clear();
    Frame();
    EXPECT_EQ(std::count_if(RecordingDriver::Calls().begin(), RecordingDriver::Calls().end(),
                            [](const DriverCall& c) { return c.slot == 5; }),
              1);
}

TEST_F(DisplayPass, PassesRunInOrder) {
    PC_CreateGameSettings();
    GameSettingsMgr* settings = PC_GetGameSettings();
    settings->m.st_Video.al_Option[GSM_OPT_COLOR_DIFFUSION] = 1;
    settings->m.st_Video.al_Option[GSM_OPT_HALO_OCCLUSION] = 1;
    settings->m.st_Video.al_Option[GSM_OPT_SPECIAL_PASS] = 1;
    settings->m.ul_Capabilities = 0x10000000 | 0x800000 | 0x1;  // the special pass lacks bit 0x2
    // A fade in the screen list: the screen pass runs and draws its rectangle.
    testsupport::PushEffect(&world->pst_ScreenEffects, 25, 1, sizeof(ScreenFadeEffect));
    PlaceCamera(0, -10, 0);
    Shown({0, 0, 0}, 1.0f);
    DSP_BeginFrame(display.get());
    RecordingDriver::Clear();
    // A shown menu page is drawn after the world and its effects.
    menuprobe::Probe menu;
    menu.Show();
    TestTrace_Enable(true);
    WOR_DisplayWorld(world, display.get());
    const Names expected = {"GOBJ_Render", "menu page draw"};
    EXPECT_EQ(TestTrace_Log(), expected);
    // Screen effects: request 31, a clear of flags 6, the identity camera,
    // the fade's opaque black rectangle, request 32; then the camera of view 0 again.
    const uint64_t camera = P(&display->st_Camera);
    std::vector<DriverCall> calls = RecordingDriver::Calls();
    calls.erase(std::remove_if(calls.begin(), calls.end(), [](const DriverCall& c) { return c.slot == 8; }),
                calls.end());
    const uint64_t one = Bits(1.0f), zero = Bits(0.0f);
    EXPECT_EQ(calls, (Calls{{9, {camera}},
                            {11, {31, 0}},
                            {5, {6, 0}},
                            {9, {camera}},
                            {6, {zero, zero, one, one, 0xFF000000u, 1}},
                            {11, {32, 0}},
                            {9, {camera}}}));
    GFX_RemoveAll(&world->pst_ScreenEffects, 0);
    EXPECT_EQ(CurrentDisplay, nullptr);
    EXPECT_EQ(ENG_gpst_MainDisplay, display.get());
    ENG_gpst_MainDisplay = nullptr;
    PC_DestroyGameSettings();
}

}  // namespace
}  // namespace displaytest
