// Display records, window attachment and the frame brackets, checked as the
// calls the driver receives.

#include "fixtures/Effects.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include <algorithm>

#include "Display/DisplayFixture.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

namespace displaytest {
namespace {

using Frame = DisplayTest;

// Reads the record before any frame or window call. SetUp writes only the 800 x 600 size and the
// recording driver into it, so the other values are the ones the record starts with.
TEST_F(Frame, NewRecordHoldsItsInitialValues) {
    DisplayRecord* d = display.get();
    EXPECT_EQ(d->ul_DefaultDrawFlags, 0x0D22557Fu);
    EXPECT_EQ(d->ul_CurrentDrawFlags, 0x0D22557Fu);
    EXPECT_EQ(d->st_MatrixStack.uw_Capacity, 16);
    EXPECT_EQ(d->st_LightList.l_Max, 100);
    // Only the bits of the mask are required here; further bits in this word do not fail the test.
    EXPECT_EQ(d->aul_UploadSettings[0] & 0x0090710Du, 0x0090710Du);
    EXPECT_EQ(d->aul_UploadSettings[1], 1024u);
    EXPECT_EQ(d->aul_UploadSettings[2], 0x1000000u);
    EXPECT_EQ(d->aul_UploadSettings[5], 0x80000u);
    ASSERT_NE(d->pst_WorkBuffer, nullptr);
    // The colour pointer refers to the array inside the same work buffer, so a plain copy of the
    // buffer would still point into the first one.
    EXPECT_EQ(d->pst_WorkBuffer->pul_Colors, d->pst_WorkBuffer->aul_Colors);
    EXPECT_EQ(d->st_ScreenFit.l_AspectIndex, 2);
    EXPECT_EQ(d->st_Camera.ul_Flags, 1u);
    EXPECT_FLOAT_EQ(d->st_Camera.f_Far, 500000.0f);
    EXPECT_FLOAT_EQ(d->st_Camera.st_Matrix.T.y, -20.0f);
    EXPECT_EQ(d->st_Camera.st_Matrix.ul_Type, 6u);
    EXPECT_EQ(d->ul_GlobalFlags, 0u);
    EXPECT_EQ(d->pst_AttachedWorld, nullptr);
}

// Each case sets the flags once and then runs two frames, so a flag that acts for one frame shows
// as a difference between the two call lists. A full frame gives clear, request 1 with the fog
// record, camera and flip, in that order.
TEST_F(Frame, GlobalFlagsDecideClearCountAndFlip) {
    WOR_tdst_World* world = WOR_World_Create();
    world->ul_BackgroundColor = 0x00304060;
    const uint64_t fog = P(&display->st_Fog), camera = P(&display->st_Camera);
    // The recorder keeps pointers as integers, so these entries match only when the driver gets
    // the display's own fog and camera records, not copies.
    const DriverCall flip = {7, {}}, cam = {9, {camera}}, request = {11, {1, fog}};
    struct Case {
        const char* what;
        uint32_t flags;
        bool world;
        Calls first, second;  // two frames in a row
        uint32_t counted;     // frames counted over the two
    } cases[] = {
        {"plain", 0, true, {{5, {3, 0x00304060}}, request, cam, flip}, {{5, {3, 0x00304060}}, request, cam, flip}, 2},
        {"no world: colour 0", 0, false, {{5, {3, 0}}, request, cam, flip}, {{5, {3, 0}}, request, cam, flip}, 2},
        {"0x80: no clear, count or flip", 0x80, true, {cam}, {cam}, 0},
        {"0x200000 skips one flip", 0x200000, true, {{5, {3, 0x00304060}}, request, cam},
         {{5, {3, 0x00304060}}, request, cam, flip}, 2},
        {"0x400000 clears depth once", 0x400000, true, {{5, {2, 0x00304060}}, request, cam, flip},
         {{5, {3, 0x00304060}}, request, cam, flip}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        display->pst_AttachedWorld = c.world ? world : nullptr;
        // Not set again between the two frames: with 0x200000 the flip is missing from the first
        // list and back in the second, because the frame uses the flag up.
        display->ul_GlobalFlags = c.flags;
        display->ul_FrameCounter = 0;
        for (const Calls* expected : {&c.first, &c.second}) {
            // Cleared for every frame, so each comparison covers exactly one begin and end pair.
            RecordingDriver::Clear();
            DSP_BeginFrame(display.get());
            DSP_EndFrame(display.get());
            EXPECT_EQ(RecordingDriver::Calls(), *expected);
            EXPECT_EQ(CurrentDisplay, display.get());
        }
        // The counter was zeroed for this case: two ordinary frames give 2, and a skipped flip
        // still counts, while 0x80 leaves it at 0.
        EXPECT_EQ(display->ul_FrameCounter, c.counted);
        // 0x600000 is 0x200000 and 0x400000 together, the two flags that last one frame. 0x80 is
        // not part of it, since that case skips the clear and flip in its second frame as well.
        EXPECT_EQ(display->ul_GlobalFlags & 0x600000u, 0u);
    }
    // Detached before the world is destroyed, or the display would keep a pointer to freed memory
    // into TearDown.
    display->pst_AttachedWorld = nullptr;
    WOR_World_Destroy(world);
}

// Starts from leftovers, seven lights and a pushed matrix, to show that beginning a frame resets
// both without relying on the previous frame to have tidied up.
TEST_F(Frame, BeginFrameMakesTheViewTheStackBaseAndEmptiesTheLights) {
    display->st_LightList.l_Count = 7;
    DSP_MatrixStack_Push(&display->st_MatrixStack, &MATH_gst_IdentityMatrix);
    DSP_BeginFrame(display.get());
    EXPECT_EQ(display->st_LightList.l_Count, 0);
    EXPECT_EQ(display->st_MatrixStack.uw_Depth, 0);
    // The default camera sits at (0, -20, 2): the view takes it to the origin.
    MATH_tdst_Vector eye = display->st_Camera.st_Matrix.T, at;
    MATH_TransformVertex(&at, &display->st_MatrixStack.ast_Matrix[0], &eye);
    EXPECT_NEAR(at.x, 0.0f, 1e-5f);
    EXPECT_NEAR(at.y, 0.0f, 1e-5f);
    EXPECT_NEAR(at.z, 0.0f, 1e-5f);
    // The recording camera slot took the whole picture: 800 x 600 fits.
    EXPECT_FLOAT_EQ(display->st_Camera.f_ViewportScaleX, 1.0f);
    // The focal length needs a second begin, because it is worked out from the viewport that the
    // first frame's camera call stored. 400 is half the width of 800, as a field of view of 90
    // degrees gives.
    DSP_BeginFrame(display.get());
    EXPECT_FLOAT_EQ(display->st_Camera.f_FocalX, 400.0f);
}

// Ends the frame twice with the same flare and flags; the attached world is the only thing changed
// in between, so it alone decides whether the post pass runs.
TEST_F(Frame, EndFrameRunsThePostPassOnlyWithAWorld) {
    WOR_tdst_World* world = WOR_World_Create();
    // An active flare of the scene list takes the post pass's occlusion test.
    // Its point (the origin) lies in front of the default camera, so with the
    // scene depth at 0 the test finds it hidden and marks it so.
    EffectRecord* e = testsupport::PushEffect(&world->pst_SceneEffects, 4, 1024, sizeof(FlareEffect));
    auto* flare = static_cast<FlareEffect*>(e->p_Data);
    // Assigns the whole mode instead of adding bits, so the hidden mark is known to be clear
    // before the first check.
    flare->ul_Mode = GFX_C_FlareMode_Occlusion | GFX_C_FlareMode_NoJumpTest;
    display->ul_GlobalFlags = 0x20000000;
    DSP_BeginFrame(display.get());
    DSP_EndFrame(display.get());
    EXPECT_EQ(flare->ul_Mode & GFX_C_FlareMode_PostHidden, 0u);
    display->pst_AttachedWorld = world;
    // Drops the calls of the first begin and end. No frame is begun again, so the list below holds
    // only what the second end sends: the depth request and the flip.
    RecordingDriver::Clear();
    DSP_EndFrame(display.get());
    EXPECT_EQ(flare->ul_Mode & GFX_C_FlareMode_PostHidden, GFX_C_FlareMode_PostHidden);
    // The one sample asked the driver for the depth at its screen point.
    EXPECT_EQ(RecordingDriver::Slots(), (std::vector<int>{11, 7}));
    // The first argument of slot 11 is the request number. The checked access throws on an empty
    // list instead of reading past it.
    EXPECT_EQ(RecordingDriver::Calls().at(0).args.at(0), 27u);
    display->pst_AttachedWorld = nullptr;
    WOR_World_Destroy(world);
}

// The answer of driver slot 4 becomes the result and decides whether the world is attached
// afterwards. The window handle is stored in both cases, even when the driver refuses it.
TEST_F(Frame, SetWindowLeavesTheWorldDetachedUnlessTheDriverTakesTheWindow) {
    WOR_tdst_World* world = WOR_World_Create();
    int marker = 0;
    void* window = &marker;
    struct Case {
        int32_t answer;
        int32_t result;
        WOR_tdst_World* attached;
    } cases[] = {{0, 0, nullptr}, {1, 1, world}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        display->pst_AttachedWorld = world;
        // Without this reset the second case would find the window already set and take the short
        // path tested at the end of the loop, slot 4 alone.
        display->h_Window = nullptr;
        RecordingDriver::window_attached = c.answer;
        RecordingDriver::Clear();
        EXPECT_EQ(DSP_SetWindow(display.get(), window), c.result);
        EXPECT_EQ(display->pst_AttachedWorld, c.attached);
        EXPECT_EQ(display->h_Window, window);
        // The device opens once, with the list capacities after it.
        EXPECT_EQ(RecordingDriver::Calls(),
                  (Calls{{2, {P(window), P(display.get())}}, {14, {P(display.get()), 500, 150}},
                         {4, {P(window), P(display.get())}}}));
        // Setting the window again keeps the device: no close, no init.
        RecordingDriver::Clear();
        DSP_SetWindow(display.get(), window);
        EXPECT_EQ(RecordingDriver::Slots(), (std::vector<int>{4}));
    }
    // The factor that brings the 800 pixel width to 255, about 0.319. Display levels use the same
    // ratio: a focal length of 400 gives 400 x 255 / 800 = 127.
    EXPECT_FLOAT_EQ(display->f_ScreenScale, 255.0f / 800.0f);
    display->pst_AttachedWorld = nullptr;
    WOR_World_Destroy(world);
}

// The status of the driver's init is handed back unchanged, negative values included.
TEST_F(Frame, AttachAndDetachWindowReportTheDriverStatus) {
    int marker = 0;
    RecordingDriver::init_status = -5;
    EXPECT_EQ(DSP_AttachWindow(display.get(), &marker), -5);
    // Attaching again closes the device first.
    RecordingDriver::init_status = 0;
    RecordingDriver::Clear();
    EXPECT_EQ(DSP_AttachWindow(display.get(), &marker), 0);
    // The close in slot 3 comes first although the earlier attach reported -5: a failed init still
    // leaves the display with a window to close.
    EXPECT_EQ(RecordingDriver::Slots(), (std::vector<int>{3, 2, 14}));
    RecordingDriver::Clear();
    EXPECT_EQ(DSP_DetachWindow(display.get()), 0);
    EXPECT_EQ(RecordingDriver::Slots(), (std::vector<int>{3}));
    EXPECT_EQ(display->h_Window, nullptr);
}

// Attaching reports 1, or 0 when there is no display to attach to.
TEST_F(Frame, AttachWorldNeedsADisplay) {
    WOR_tdst_World* world = WOR_World_Create();
    EXPECT_EQ(DSP_AttachWorld(nullptr, world), 0);
    EXPECT_EQ(DSP_AttachWorld(display.get(), world), 1);
    EXPECT_EQ(display->pst_AttachedWorld, world);
    EXPECT_EQ(DSP_DetachWorld(display.get()), 1);
    EXPECT_EQ(display->pst_AttachedWorld, nullptr);
    // The texture pass runs only when the texture list has new textures:
    // the pass marks a shared texture waiting in the list as used.
    SharedTexture* waiting = GOBJ_AddSharedTexture(0x00E00001u, 1, 1, 0);
    // Fetched once and read after both attaches, so the entry must stay in place in the texture
    // list meanwhile.
    const TextureListEntry* entry = TEX_GetTexture(waiting->w_Texture);
    ASSERT_NE(entry, nullptr);
    // The unchanged round has to come first: nothing here clears the mark between rounds, so one
    // set by the changed round could make the other fail.
    for (uint32_t changed : {0u, 1u}) {
        // Written by hand so that each round starts from a known value, whatever adding the shared
        // texture left in it.
        TEX_gst_GlobalTexList.b_Changed = changed;
        DSP_AttachWorld(display.get(), world);
        EXPECT_EQ((entry->ul_State & TEX_C_Marked) != 0, changed != 0) << changed;
        // The flag is down after both rounds, so one attach uses up the change and a later one
        // does not repeat the pass.
        EXPECT_FALSE(TEX_HasChanged());
    }
    GOBJ_ReleaseSharedTexture(waiting);
    // The texture list is global and outlives this test, so its flag is put back for the tests
    // that follow.
    TEX_gst_GlobalTexList.b_Changed = 0;
    DSP_DetachWorld(display.get());
    WOR_World_Destroy(world);
}

TEST_F(Frame, DriverRequestGoesToSlotElevenOfTheGivenDisplay) {
    EXPECT_EQ(DSP_DriverRequest(display.get(), 35, 0), 0u);
    EXPECT_EQ(RecordingDriver::Calls(), (Calls{{11, {35, 0}}}));
    // A null display also gives 0, which a caller cannot tell from a driver that answers 0.
    EXPECT_EQ(DSP_DriverRequest(nullptr, 35, 0), 0u);
}

}  // namespace
}  // namespace displaytest
