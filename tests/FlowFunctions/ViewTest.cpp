// The world-view functions on the fixture's world: view 0 shows the world
// through a recording display whose camera stands at (0, 10, 0) looking
// along -y (a camera looks where its placement's second axis points away).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "ScriptLibrary/LibraryFixture.h"
#include "fixtures/RecordingDriver.h"

namespace flowtest {
namespace {

using libtest::LibraryTest;
using objtest::V;

// Runs the view functions on view 0, whose display records driver calls, and compares the answers
// with positions that can be worked out by hand. SetUp gives the view and its display the same
// camera placement, so projection, field of view and visibility start from a known state. This
// counter, raised by the view's callback and zeroed in SetUp, shows how often a function updated
// the view.
int g_updates = 0;
void CountUpdate(WOR_tdst_View*) { ++g_updates; }

class Views : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Needed before the camera calls below, since projection reads the table filled here.
        MATH_InitModule();  // the projection's reciprocal table
        // A world may already come with a view, and the tests need just view 0 to exist.
        if (world->ul_NbViews == 0) WOR_AddView(world);
        testsupport::RecordingDriver::Install(display.get());
        testsupport::RecordingDriver::Clear();
        DisplayRecord* d = display.get();
        d->l_Width = 320;
        d->l_Height = 240;
        MATH_tdst_Matrix placement;
        MATH_SetIdentityMatrix(&placement);
        placement.T = V(0.0f, 10.0f, 0.0f);
        DSP_CameraSetFromMatrix(&d->st_Camera, &placement);
        DSP_CameraComputeView(&d->st_Camera);
        d->st_Camera.f_ViewportScaleX = d->st_Camera.f_ViewportScaleY = 1.0f;
        // Comes last of the camera steps, as it works from the viewport scales and the display
        // size set above.
        DSP_CameraSetupScreen(&d->st_ScreenFit, &d->st_Camera, d->l_Width, d->l_Height);
        WOR_tdst_View& v = world->pst_View[0];
        v.pst_Display = d;
        v.st_CameraMatrix = placement;
        v.pfn_Callback = CountUpdate;
        // The starting value matters: the field of view test sets 1.0 again and expects nothing to
        // happen.
        v.f_FieldOfView = 1.0f;
        g_updates = 0;
    }
    void TearDown() override {
        // Unhooks the test's display, so the world is taken down with no view pointing at it.
        world->pst_View[0].pst_Display = nullptr;
        LibraryTest::TearDown();
    }
    MATH_tdst_Vector RunVector(const std::string& text) {
        Run(object, text);
        return TopVector();
    }
    testsupport::TestDisplay display;
};

// Screen positions run from 0 to 1 with the centre at 0.5, and z carries the depth along the
// viewing direction. The origin lies 10 in front of a camera at y = 10.
TEST_F(Views, ProjectionOfTheTargetBehindAndBack) {
    const MATH_tdst_Vector middle = RunVector(Int(0) + objtest::Vec(0, 0, 0) + "func 12511\n");
    EXPECT_NEAR(middle.x, 0.5f, 1e-4f);
    EXPECT_NEAR(middle.y, 0.5f, 1e-4f);
    EXPECT_NEAR(middle.z, 10.0f, 1e-3f);

    const MATH_tdst_Vector behind = RunVector(Int(0) + objtest::Vec(1, 20, 2) + "func 12511\n");
    // y = 20 is 10 behind the camera. Such a point gets 2^31 in all three components, not a
    // mirrored position.
    EXPECT_EQ(behind.x, 2147483648.0f);
    EXPECT_EQ(behind.y, 2147483648.0f);
    EXPECT_EQ(behind.z, 2147483648.0f);

    // Above the target is up on the screen (y grows downwards).
    const MATH_tdst_Vector p = RunVector(Int(0) + objtest::Vec(1.5f, 2.0f, 0.75f) + "func 12511\n");
    EXPECT_LT(p.y, 0.5f);
    // Depth is counted from the camera: 10 - 2 = 8.
    EXPECT_NEAR(p.z, 8.0f, 1e-3f);
    // 12517 is the inverse and needs the depth as its third component, so the projected point goes
    // back in unchanged.
    const MATH_tdst_Vector back = RunVector(Int(0) + objtest::Vec(p.x, p.y, p.z) + "func 12517\n");
    EXPECT_NEAR(back.x, 1.5f, 2e-3f);
    EXPECT_NEAR(back.y, 2.0f, 2e-3f);
    EXPECT_NEAR(back.z, 0.75f, 2e-3f);

    // A view without a display gives the null vector both ways.
    world->pst_View[0].pst_Display = nullptr;
    const MATH_tdst_Vector none = RunVector(Int(0) + objtest::Vec(0, 0, 0) + "func 12511\n");
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.z, 0.0f);
    EXPECT_EQ(RunInt(Int(0) + "func 12512\n"), 0);
}

TEST_F(Views, FieldOfViewSetOnlyWhenItChanges) {
    Run(object, Int(0) + Float(1.0f) + "func 12505\n");
    // Setting the value the view already has must neither call the callback nor reach the driver.
    EXPECT_EQ(g_updates, 0);
    EXPECT_TRUE(testsupport::RecordingDriver::Slots().empty());
    Run(object, Int(0) + Float(0.8f) + "func 12505\n");
    EXPECT_EQ(g_updates, 1);
    EXPECT_FLOAT_EQ(world->pst_View[0].f_FieldOfView, 0.8f);
    EXPECT_FLOAT_EQ(display.get()->st_Camera.f_FieldOfView, 0.8f);
    // A real change updates both the view and the display's camera, and sends the camera to the
    // driver once.
    EXPECT_EQ(testsupport::RecordingDriver::Slots(), (std::vector<int>{9}));
    EXPECT_EQ(CurrentDisplay, display.get());
    Run(object, Int(0) + "func 12506\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.8f);
    // Outside an event track the blend takes its second value.
    Run(object, Int(0) + Float(0.2f) + Float(0.6f) + "func 12518\n");
    EXPECT_FLOAT_EQ(world->pst_View[0].f_FieldOfView, 0.6f);
    EXPECT_EQ(g_updates, 2);
    // From an event of 30 frames, a quarter of a second in: 0.2 + 0.5 x 0.4.
    EVE_Event event{};
    // The expected blend puts the middle of the event at 0.25 seconds, so 30 frames last half a
    // second, at 60 frames a second.
    event.uw_NumFrames = 30;
    EVE_gpst_Context->pst_CurrentEvent = &event;
    EVE_gpst_Context->f_TimeSpent = 0.25f;
    // The blend looks at the current event only while this is set, so the event, the time and this
    // flag are all needed.
    ENG_gb_EventTracksRunning = 1;
    Run(object, Int(0) + Float(0.2f) + Float(0.6f) + "func 12518\n");
    EXPECT_FLOAT_EQ(world->pst_View[0].f_FieldOfView, 0.4f);
    // There is no length to divide the time by, so the blend goes straight to its end value.
    event.uw_NumFrames = 0;  // an event without length: the second value
    Run(object, Int(0) + Float(0.2f) + Float(0.9f) + "func 12518\n");
    EXPECT_FLOAT_EQ(world->pst_View[0].f_FieldOfView, 0.9f);
    // The event is a local of this test, so the context must not keep it.
    ENG_gb_EventTracksRunning = 0;
    EVE_gpst_Context->pst_CurrentEvent = nullptr;
    EVE_gpst_Context->f_TimeSpent = 0.0f;
}

TEST_F(Views, ViewportCameraAndViewsReused) {
    // The 9.0 is there to be ignored: position and size both read back with z = 0.
    Run(object, Int(0) + objtest::Vec(0.25f, 0.5f, 9.0f) + "func 12507\n");
    Run(object, Int(0) + objtest::Vec(0.5f, 0.25f, 9.0f) + "func 12509\n");
    const MATH_tdst_Vector pos = RunVector(Int(0) + "func 12508\n");
    const MATH_tdst_Vector size = RunVector(Int(0) + "func 12510\n");
    EXPECT_EQ(std::vector<float>({pos.x, pos.y, pos.z, size.x, size.y, size.z}),
              (std::vector<float>{0.25f, 0.5f, 0.0f, 0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(RunInt(Int(0) + "func 12513\n"), 320);

    OBJ_tdst_GameObject* camera = Make(0);
    world->pst_View[0].pst_Father = nullptr;
    // Run on the camera object, because the function makes its target the camera of the view and
    // answers with the one before.
    Run(camera, Int(0) + "func 12500\n");
    EXPECT_EQ(objtest::TopInt(), 0);  // no camera before
    EXPECT_EQ(world->pst_View[0].pst_Father, camera);
    Run(object, Int(0) + "func 12504\n");
    // The object comes back as a 32-bit script word, so it is compared with Word(camera).
    EXPECT_EQ(static_cast<uint32_t>(objtest::TopInt()), Word(camera));
    world->pst_View[0].pst_Father = nullptr;

    const std::string create = Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + "func 12501\n";
    const int32_t added = RunInt(create);
    EXPECT_GE(added, 1);
    Run(object, Int(added) + "func 12502\n");
    // A removed view keeps its place in the array and only loses its flag and callback, which lets
    // the next creation return the same index.
    EXPECT_EQ(world->pst_View[added].uc_Flags & 1, 0);
    EXPECT_EQ(world->pst_View[added].pfn_Callback, nullptr);
    EXPECT_EQ(RunInt(create), added);
    // An index past the views answers as no view.
    EXPECT_EQ(RunInt(Int(99) + "func 12512\n"), 0);
    // A negative index is treated like one past the end and reads as 0.
    Run(object, Int(-1) + "func 12506\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.0f);
}

// The first object is 10 in front of the camera and the second, at y = 30, is 20 behind it.
TEST_F(Views, VisibilityNeedsADisplay) {
    OBJ_tdst_GameObject* o = Make(0, V(0, 0, 0));
    OBJ_tdst_GameObject* behind = Make(0, V(0, 30, 0));
    Run(o, Int(0) + "func 12516\n");
    EXPECT_EQ(objtest::TopInt(), 1);
    // The visibility test itself updates the view, once for this call.
    EXPECT_EQ(g_updates, 1);
    Run(behind, Int(0) + "func 12516\n");
    EXPECT_EQ(objtest::TopInt(), 0);
    // The object seen a moment ago now counts as not visible, so the missing display alone
    // decides.
    world->pst_View[0].pst_Display = nullptr;
    Run(o, Int(0) + "func 12516\n");
    EXPECT_EQ(objtest::TopInt(), 0);
}

}  // namespace
}  // namespace flowtest
