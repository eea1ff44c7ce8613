// Global's per-frame track: the two stick arrays the camera reads, filled
// from the pads.

#include <cmath>

#include "GameScripts/GameFlow/Global.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

// The object is registered and later fetched under this one key.
constexpr uint32_t kGlobalKey = 0x4E000254u;

class GlobalSticks : public scriptmodel::ScriptModelTest {};

// Only the movement stick is shortened: (1, 1) has length 1.41 and arrives as about (-0.71,
// -0.71), while the camera stick's (-1, 1) is just as long and arrives as (1, -1).
TEST_F(GlobalSticks, SticksAreNegatedAndTheMovementStickLimitedToOne) {
    scriptmodel::ModelObject global;
    global.name = "Global";
    global.layout = "Global";
    global.key = kGlobalKey;
    global.tracks[1] = Global_C_Key_trk_Main;
    Add(global);
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* g = Object(kGlobalKey);
    const struct {
        float move_x, move_y, cam_x, cam_y;
    } cases[] = {{0.5f, -0.25f, 1.0f, 0.0f}, {1.0f, 1.0f, -1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move_x << " " << c.move_y << " " << c.cam_x << " " << c.cam_y);
        // The first argument picks the stick, 0 for movement and 1 for the camera; the index
        // passed to GetVector below picks the pad.
        SetStick(0, c.move_x, c.move_y);
        SetStick(1, c.cam_x, c.cam_y);
        RunFrames(2);
        const float length = std::hypot(c.move_x, c.move_y);
        // A push inside the unit circle keeps its length, such as (0.5, -0.25) at about 0.56; a
        // resting stick also takes this branch, which avoids dividing by 0.
        const float limit = length > 1.0f ? 1.0f / length : 1.0f;
        const MATH_tdst_Vector move = GetVector(g, "mv_MoveStick", 0);
        const MATH_tdst_Vector cam = GetVector(g, "mv_CamStick", 0);
        EXPECT_NEAR(move.x, -c.move_x * limit, 1e-3f);
        EXPECT_NEAR(move.y, -c.move_y * limit, 1e-3f);
        EXPECT_NEAR(cam.x, -c.cam_x, 1e-3f);
        EXPECT_NEAR(cam.y, -c.cam_y, 1e-3f);
        // Pad 1 is not touched by the test: it rests.
        EXPECT_EQ(GetVector(g, "mv_MoveStick", 1).x, 0.0f);
    }
}

}  // namespace
