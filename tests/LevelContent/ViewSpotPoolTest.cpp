// The view spot pool: what the camera sees, the filling of spots with free
// objects, the farthest object moving to a nearer spot, the freeing of
// objects whose spot left the view, the group count, start and stop.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/ViewSpotPool.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

class Pool : public leveltest::LevelTest {
protected:
    // The camera at the origin looking along +x; pooled objects B0..B5 and
    // spots X0..X7 far behind it.
    void Build(std::vector<std::string> values = {}) {
        AddPlain("Camera", {0.0f, 0.0f, 0.0f}, ViewSpotPool_C_CameraKey);
        // At x -300 and -200 they fail both view limits, distance and direction, so nothing is in
        // view until a test moves a spot. The y of i keeps their places distinct.
        for (int i = 0; i < 6; ++i) AddPlain("B" + std::to_string(i), {-300.0f, float(i), 0.0f});
        for (int i = 0; i < 8; ++i) AddPlain("X" + std::to_string(i), {-200.0f, float(i), 0.0f});
        scriptmodel::ModelObject p;
        p.name = "Pool";
        p.layout = "ViewSpotPool";
        p.tracks[0] = ViewSpotPool_C_Key_trk_Messages;
        p.functions = {ViewSpotPool_C_Key_trk_Init, ViewSpotPool_C_Key_trk_Update};
        // The values have to be in place before Load, since the object is created from this
        // description.
        p.values = std::move(values);
        Add(p);
        Load();
        RunFrames(1);
        me = Object(std::string_view("Pool"));
        camera = Object(ViewSpotPool_C_CameraKey);
        Look({1.0f, 0.0f, 0.0f});
    }
    void Look(MATH_tdst_Vector sight) {
        const MATH_tdst_Vector up{0, 0, 1};
        AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &up);
    }
    OBJ_tdst_GameObject* B(int i) { return Object(std::string_view("B" + std::to_string(i))); }
    OBJ_tdst_GameObject* X(int i) { return Object(std::string_view("X" + std::to_string(i))); }
    void Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector at) { AI_EvalFunc_OBJPosSet_C(o, &at); }
    // Group g: objects and spots by index.
    void Group(int g, std::vector<int> objects, std::vector<int> spots) {
        // The tables are flat with a stride of 5: entry j of group g sits at g + 5 * j, so object
        // 1 of group 2 is element 7. A g of 5 would land on entry 1 of group 0.
        for (size_t j = 0; j < objects.size(); ++j) SetObject(me, "mo_Objects", B(objects[j]), g + 5 * int(j));
        for (size_t s = 0; s < spots.size(); ++s) SetObject(me, "mo_Spots", X(spots[s]), g + 5 * int(s));
    }
    void Init() { RunAs(me, ViewSpotPool_trk_Init, 1); }
    void Start() {
        // 110 is the start message; the frames after it let the pool take it from its box and do a
        // first pass.
        AI_EvalFunc_MSGSendId_C(me, 110, 0);
        RunFrames(2);
    }
    // Gives the index of the spot that object j holds, or -1 while it is free; ObjectAt is the
    // reverse lookup, and a move has to change both.
    int SpotOf(int g, int j) { return GetInt(me, "mi_SpotOf", g + 5 * j); }
    int ObjectAt(int g, int s) { return GetInt(me, "mi_ObjectAt", g + 5 * s); }
    bool Hidden(OBJ_tdst_GameObject* o) {
        // Compares with the whole mask, so an object with just one of the two flags does not count
        // as hidden.
        return (o->ul_StatusFlags & (OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_Deactivated)) ==
               (OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_Deactivated);
    }
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* camera = nullptr;
};

TEST_F(Pool, ASpotIsInViewWithinAHundredAndACosineAboveSevenTenths) {
    const struct {
        MATH_tdst_Vector at;
        bool seen;
    } cases[] = {
        {{100.0f, 0.0f, 0.0f}, true},
        {{100.1f, 0.0f, 0.0f}, false},
        {{60.0f, 0.0f, 400.0f}, true},  // only the horizontal distance counts
        {{50.0f * 0.701f, 50.0f * std::sqrt(1.0f - 0.701f * 0.701f), 0.0f}, true},
        {{50.0f * 0.699f, 50.0f * std::sqrt(1.0f - 0.699f * 0.699f), 0.0f}, false},
        {{-20.0f, 0.0f, 0.0f}, false},
    };
    ASSERT_NO_FATAL_FAILURE(Build());
    Group(0, {0}, {0});
    Init();
    Start();
    // One pool runs through every row, so each row must end with the object free again or the next
    // would start from a stale assignment.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + " " + std::to_string(c.at.y));
        Place(X(0), c.at);
        RunFrames(1);
        EXPECT_EQ(ObjectAt(0, 0), c.seen ? 0 : -1);
        if (c.seen) {
            const MATH_tdst_Vector p = Pos(B(0));
            EXPECT_FLOAT_EQ(p.x, c.at.x);
            // The height is copied to the object even though it plays no part in the view test:
            // the third row puts it at z 400.
            EXPECT_FLOAT_EQ(p.z, c.at.z);
            EXPECT_EQ(B(0)->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
        }
        // Out of sight again: freed and hidden.
        Place(X(0), {-200.0f, 0.0f, 0.0f});
        // The object is taken behind the camera along with its spot. It also means the position
        // checks of a later seen row pass only if the pool really moved it.
        Place(B(0), {-200.0f, 0.0f, 0.0f});
        RunFrames(1);
        EXPECT_EQ(SpotOf(0, 0), -1);
        if (c.seen) {
            EXPECT_TRUE(Hidden(B(0)));
        }
    }
}

TEST_F(Pool, TheFarthestObjectMovesToANearerSpotOnly) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Two objects for three spots, so with spots 0 and 1 filled, spot 2 can only be served by
    // taking an object from another spot.
    Group(0, {0, 1}, {0, 1, 2});
    Place(X(0), {50.0f, 0.0f, 0.0f});
    Place(X(1), {80.0f, 0.0f, 0.0f});
    Init();
    Start();
    ASSERT_EQ(ObjectAt(0, 0), 0);
    ASSERT_EQ(ObjectAt(0, 1), 1);
    // A farther spot comes into view: nothing changes.
    Place(X(2), {90.0f, 5.0f, 0.0f});
    // Spot 2 is about 90.1 away, inside the limit of 100, so it is refused for being farther than
    // the 80 of object 1 and not for being out of view.
    RunFrames(1);
    EXPECT_EQ(ObjectAt(0, 2), -1);
    EXPECT_EQ(SpotOf(0, 1), 1);
    // A nearer one: the object at 80 moves over at once.
    Place(X(2), {30.0f, 5.0f, 0.0f});
    // Now it is about 30.4 away. Object 1 at 80 is farther out than object 0 at 50, so it is the
    // one that moves.
    RunFrames(1);
    EXPECT_EQ(ObjectAt(0, 2), 1);
    EXPECT_EQ(SpotOf(0, 1), 2);
    EXPECT_EQ(ObjectAt(0, 1), -1);
    EXPECT_FLOAT_EQ(Pos(B(1)).x, 30.0f);
    EXPECT_FLOAT_EQ(Pos(B(1)).y, 5.0f);
    // The spot it left is farther than both: it stays empty.
    RunFrames(2);
    EXPECT_EQ(ObjectAt(0, 1), -1);
    EXPECT_FLOAT_EQ(Pos(B(0)).x, 50.0f);
}

TEST_F(Pool, GroupsCountWhileTheirFirstObjectIsSet) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Group(0, {0, 1}, {0, 1});
    // Element 6 is object 1 of group 1, while element 1, its object 0, stays empty; that ends the
    // count at one group although group 2 is filled in.
    SetObject(me, "mo_Objects", B(2), 1 + 5 * 1);  // group 1: object 0 empty
    SetObject(me, "mo_Spots", X(2), 1);
    Group(2, {3}, {3});
    SetObject(me, "mo_Spots", X(5), 2 + 5 * 2);  // spot 1 of group 2 empty, spot 2 set
    Init();
    EXPECT_EQ(GetInt(me, "mi_Groups"), 1);
    EXPECT_EQ(GetInt(me, "mi_ObjectCount", 0), 2);
    EXPECT_EQ(GetInt(me, "mi_SpotCount", 0), 2);
    // Later groups are ignored.
    Place(X(2), {20.0f, 0.0f, 0.0f});
    Place(X(3), {25.0f, 0.0f, 0.0f});
    Start();
    // Their spots at 20 and 25 are well in view, so staying at the x of -300 given by Build shows
    // that these groups are not served.
    EXPECT_FLOAT_EQ(Pos(B(2)).x, -300.0f);
    EXPECT_FLOAT_EQ(Pos(B(3)).x, -300.0f);
}

TEST_F(Pool, ItStartsOnceAndAStopIsFinal) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Group(0, {0}, {0});
    Place(X(0), {20.0f, 0.0f, 0.0f});
    Init();
    RunFrames(2);
    EXPECT_EQ(ObjectAt(0, 0), -1) << "not started";
    Start();
    EXPECT_EQ(ObjectAt(0, 0), 0);
    AI_EvalFunc_MSGSendId_C(me, 2, 207);
    RunFrames(1);
    // Track 4 is empty after the stop, and the second 110 below must not fill it again.
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[4], nullptr);
    Start();
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[4], nullptr);
}

TEST_F(Pool, AStartAtSetUpRunsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_StartAtSetUp 1"}));
    Group(0, {0}, {0});
    Place(X(0), {20.0f, 0.0f, 0.0f});
    // No 110 is sent here: the value given to Build makes Init start the pool, and one frame is
    // enough to fill the spot.
    Init();
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Started"), 1);
    EXPECT_EQ(ObjectAt(0, 0), 0);
}

}  // namespace
