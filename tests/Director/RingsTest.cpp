// The attack rings: building a ring (rays on their frames, reservations by
// the director, the grid walk of the markers, the 10-s release), the slot
// requests of enemies, and the grid cell each protagonist marks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Director/DirectorFixture.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace {

using directortest::DirectorTest;

constexpr float kPi = 3.1415927f;

// 16 x 16 cells of one unit over -8..8 (column = world x + 8); the
// fixture's wall (world x 5 to 6) is column 13.
constexpr const char* kGrid =
    "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\nwall = 13 0 13 15";

class Rings : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        for (int i = 0; i < 8; ++i) AddPlain("Marker" + std::to_string(i), {0.0f, 0.0f, -5.0f});
        SetWorldGrid(kGrid);
        // Four slots, radius 2 + 4 / 4 = 3, a still ring.
        Build(false, {"maf_SegmentLength[0] 4", "maf_BaseRadius[0] 2"});
        for (int i = 0; i < 8; ++i) SetObject(director, "mak_SlotMarkers", Object("Marker" + std::to_string(i)), i);
        AI_EvalFunc_OBJStatusFlagsSet_C(first, 0x40000, 0);
        for (OBJ_tdst_GameObject* a : actors) AI_EvalFunc_OBJStatusFlagsSet_C(a, 0x40000, 0);
        TakeReports();
    }
    static void Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector at) { AI_EvalFunc_OBJPosSet_C(o, &at); }
    static MATH_tdst_Vector At(OBJ_tdst_GameObject* o) {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(o, &p);
        return p;
    }
    // Ring 0 around the first target as a fight finds it: built over the 16
    // ray frames (the markers have no point before their rays ran, so the
    // director holds the slots), its reservations expired a second later,
    // and built again.
    void Ring(float angle = 0.0f, int slots = 4) {
        SetTarget(0, first);
        Build16(angle, slots);
        RunFrames(61);
        MatrixLayout_ExpireSlots(director, 0);
        Build16(angle, slots);
    }
    void Build16(float angle, int slots) {
        for (int frame = 0; frame < 16; ++frame) {
            SetInt(director, "mi_RayFrame", frame);
            MatrixLayout_BuildSegments(director, 0, 0, slots, 2.0f, 4.0f, angle);
        }
    }
    OBJ_tdst_GameObject* Marker(int s, int t = 0) const { return GetObject(director, "mak_SlotMarkers", s + 4 * t); }
    int32_t Ask(OBJ_tdst_GameObject* asker, int32_t flags = 0x3f) {
        SetInt(director, "mi_LayoutIndex", 7);
        MatrixLayout_ComputeLayout(director, first, asker, flags);
        return GetInt(director, "mi_LayoutIndex");
    }
    int HeldBy(OBJ_tdst_GameObject* o) const {
        for (int s = 0; s < 5; ++s)
            if (Holder(s, 0) == o) return s;
        return -1;
    }
};

TEST_F(Rings, AThirdProtagonistGetsNoRing) {
    int32_t index = 9;
    MatrixLayout_AddActor(director, &index, first);
    EXPECT_EQ(index, 0);
    MatrixLayout_AddActor(director, &index, second);
    EXPECT_EQ(index, 1);
    MatrixLayout_AddActor(director, &index, first);
    EXPECT_EQ(index, 0) << "one it has already";
    TakeReports();
    MatrixLayout_AddActor(director, &index, actors[0]);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"No more place in array"});
    EXPECT_EQ(GetObject(director, "mk_Target0"), first);
    EXPECT_EQ(GetObject(director, "mk_Target1"), second);
    // A ring is built as it is given: four slots, the level's radius and length.
    EXPECT_EQ(GetInt(director, "mi_SlotCount0"), 4);
    EXPECT_EQ(GetFloat(director, "mf_RadiusBuilt0"), 2.0f);
    EXPECT_EQ(GetFloat(director, "mf_SegmentBuilt0"), 4.0f);
}

TEST_F(Rings, WithOneTargetAndFourSlotsTheRaysRunOnTheirOwnFramesOnly) {
    SetTarget(0, first);
    const MATH_tdst_Vector unset{99.0f, 99.0f, 99.0f};
    for (int frame = 0; frame < 16; ++frame) {
        for (int i = 0; i < 10; ++i) SetVector(director, "mav_RayPoint", unset, i);
        SetInt(director, "mi_RayFrame", frame);
        MatrixLayout_BuildSegments(director, 0, 0, 4, 2.0f, 4.0f, 0.0f);
        // Element (ray k, slot j) is k + 2j; its frame is 4j + k.
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 2; ++k) {
                const bool cast = GetVector(director, "mav_RayPoint", k + 2 * j).x != 99.0f;
                EXPECT_EQ(cast, frame == 4 * j + k) << "frame " << frame << " slot " << j << " ray " << k;
            }
        }
    }
}

TEST_F(Rings, ASlotWhosePointLiesBeyondANearWallIsReservedWithItsMarkerAboveTheRing) {
    // Slot 0 points along +x (angle -pi/4 puts its middle there).
    const struct {
        float x;             // the target's place
        bool reserved;       // slot 0 taken by the director
    } cases[] = {
        {4.0f, true},    // the wall 1 unit away
        {-3.0f, false},  // open ground all round
    };
    for (const auto& c : cases) {
        SetHolder(0, 0, nullptr);
        Place(first, {c.x, 0.0f, 0.0f});
        Ring(-kPi / 4.0f + 2.0f * kPi);
        const MATH_tdst_Vector m = At(Marker(0));
        if (c.reserved) {
            EXPECT_EQ(Holder(0, 0), director) << c.x;
            EXPECT_NEAR(m.x, c.x + 3.0f, 1e-4f) << c.x;
            EXPECT_NEAR(m.z, 4.0f, 1e-4f) << "3 above the ring at 1 above the ground";
        } else {
            EXPECT_EQ(Holder(0, 0), nullptr) << c.x;
            EXPECT_NEAR(m.z, 0.0f, 1e-4f) << "on the ground the down ray found";
            EXPECT_NEAR(m.x, c.x + 2.5f, 1e-4f) << "pulled 0.5 in by the grid walk";
        }
        // The other slots lie on open ground either way.
        for (int s = 1; s < 4; ++s) EXPECT_EQ(Holder(s, 0), nullptr) << c.x << " slot " << s;
    }
}

TEST_F(Rings, AnEnemyAskingAgainWithinFiveSecondsKeepsItsSlotThenIsPlacedAnew) {
    Ring();
    // North-east of the target: slot 0 (0 to 90 degrees).
    EXPECT_EQ(Ask(actors[0]), 0);
    EXPECT_EQ(HeldBy(actors[0]), 0);
    EXPECT_FLOAT_EQ(GetFloat(director, "mf_EngagedTime0"), AI_EvalFunc_TIMEGet_C()) << "the first claim";
    const MATH_tdst_Vector slot = GetVector(director, "mv_ChosenSlot");
    EXPECT_EQ(slot.x, At(Marker(0)).x) << "the slot's point is its marker";
    EXPECT_EQ(GetInt(director, "mi_FirstSlot"), 0);
    EXPECT_EQ(GetInt(director, "mi_NextSlot"), 1);
    // Moved round to the west: slot 1 is nearer, but a claim under 5 s old stays.
    Place(actors[0], {-3.0f, 0.5f, 0.0f});
    RunFrames(60);
    EXPECT_EQ(Ask(actors[0]), 0);
    EXPECT_EQ(HeldBy(actors[0]), 0);
    RunFrames(250);
    EXPECT_EQ(Ask(actors[0]), 0);
    EXPECT_EQ(HeldBy(actors[0]), 1);
    EXPECT_EQ(Holder(0, 0), nullptr);
}

TEST_F(Rings, TheNearestFreeSlotWinsAndTheSecondAskerMeasuresItselfAgainstTheOthers) {
    Ring();
    SetHolder(0, 0, actors[1]);
    // actors[0] north-east of the target: its slot 0 is taken, 1 and 3 are one
    // step away each; slot 1's start direction (0, 1) is nearer to (1, 1).
    EXPECT_EQ(Ask(actors[0]), 0);
    EXPECT_EQ(HeldBy(actors[0]), 1);
    // With fewer than two others the angular results are 0.
    EXPECT_EQ(GetFloat(director, "mf_SlotAngle"), 0.0f);
    EXPECT_EQ(GetFloat(director, "mf_SlotOffset"), 0.0f);
    SetHolder(3, 0, actors[2]);
    SetHolder(1, 0, nullptr);
    EXPECT_EQ(Ask(actors[0]), 0);
    EXPECT_NEAR(GetFloat(director, "mf_SlotAngle"), 0.5f, 1e-5f) << "45 degrees into a 90-degree slot";
}

TEST_F(Rings, WithEverySlotHeldThereIsNoLayoutAndNothingChanges) {
    Ring();
    for (int s = 0; s < 4; ++s) SetHolder(s, 0, actors[s + 1]);
    int32_t best = 9;
    GetBestLayoutFromActor(director, &best, 0, actors[0]);
    EXPECT_EQ(best, -1);
    EXPECT_EQ(Ask(actors[0]), -1);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Holder(s, 0), actors[s + 1]);
    // Not full for one that holds a slot itself.
    GetBestLayoutFromActor(director, &best, 0, actors[2]);
    EXPECT_EQ(best, 0);
    // Without bit 0x10 the index is left as it was.
    EXPECT_EQ(Ask(actors[0], 0x0f), 7);
    // A target without a ring.
    SetInt(director, "mi_LayoutIndex", 7);
    MatrixLayout_ComputeLayout(director, second, actors[0], 0x10);
    EXPECT_EQ(GetInt(director, "mi_LayoutIndex"), -1);
    int32_t slot = 9;
    ActorDirector_fn_iGetLayoutSlot(director, &slot);
    EXPECT_EQ(slot, -1) << "a failed request gives no slot";
}

TEST_F(Rings, ASlotHeldTenSecondsOnUsableGroundIsFreedWhoeverHoldsIt) {
    Ring();
    ASSERT_EQ(Ask(actors[0]), 0);
    ASSERT_EQ(HeldBy(actors[0]), 0);
    // (No expiry runs here: it would free an enemy's slot after 5 s.)
    RunFrames(590);
    Build16(0.0f, 4);
    EXPECT_EQ(HeldBy(actors[0]), 0) << "under 10 s";
    RunFrames(15);
    Build16(0.0f, 4);
    EXPECT_EQ(HeldBy(actors[0]), -1);
}

TEST_F(Rings, ExpiryFreesTheDirectorsReservationsAfterOneSecondAndEnemiesAfterFive) {
    Ring();
    SetHolder(0, 0, director);
    SetHolder(1, 0, actors[0]);
    const float now = AI_EvalFunc_TIMEGet_C();
    SetFloat(director, "maf_SlotClaimTime", now, 0);
    SetFloat(director, "maf_SlotClaimTime", now, 1);
    RunFrames(61);
    MatrixLayout_ExpireSlots(director, 0);
    EXPECT_EQ(Holder(0, 0), nullptr);
    EXPECT_EQ(Holder(1, 0), actors[0]);
    RunFrames(240);
    MatrixLayout_ExpireSlots(director, 0);
    EXPECT_EQ(Holder(1, 0), nullptr);
}

TEST_F(Rings, TheMarkerWalksTheGridUntilACellTheEnemiesMayNotCross) {
    OBJ_tdst_GameObject* marker = Object("Marker0");
    const MATH_tdst_Vector origin{0.5f, 0.5f, 0.0f};
    const MATH_tdst_Vector cell{2.5f, 0.5f, 0.0f};  // on the way, 2 out
    const struct {
        int32_t value;
        float x;  // where the marker ends
    } cases[] = {
        {0, 3.0f},        // to half a unit short of its point
        {8, 3.0f},
        {14, 3.0f},
        {0x10, 1.915f},   // stopped at the last good sample, half a unit back
        {0x18, 1.915f},
        {0x20, 1.915f},
    };
    for (const auto& c : cases) {
        AI_EvalFunc_GRIDCellSet_C(&cell, c.value);
        Place(marker, {3.5f, 0.5f, 0.0f});
        EXPECT_EQ(MatrixLayout_bPlaceMarker(director, &origin, marker), 1) << c.value;
        EXPECT_NEAR(At(marker).x, c.x, 1e-4f) << c.value;
    }
    AI_EvalFunc_GRIDCellSet_C(&cell, 0);
    // Not usable: a first sample on a closed cell, a restricted origin, a
    // point off the grid or on the origin, a near point on a wall cell.
    const MATH_tdst_Vector first_sample{1.5f, 0.5f, 0.0f};
    AI_EvalFunc_GRIDCellSet_C(&first_sample, 0x20);
    Place(marker, {3.5f, 0.5f, 0.0f});
    EXPECT_EQ(MatrixLayout_bPlaceMarker(director, &origin, marker), 0);
    EXPECT_EQ(At(marker).x, 3.5f) << "left where it was";
    Place(marker, {1.6f, 0.5f, 0.0f});
    EXPECT_EQ(MatrixLayout_bPlaceMarker(director, &origin, marker), 0) << "put at 0.6 out, on the wall cell";
    AI_EvalFunc_GRIDCellSet_C(&first_sample, 0);
    AI_EvalFunc_GRIDCellSet_C(&origin, 0x18);
    Place(marker, {3.5f, 0.5f, 0.0f});
    EXPECT_EQ(MatrixLayout_bPlaceMarker(director, &origin, marker), 0);
    AI_EvalFunc_GRIDCellSet_C(&origin, 0);
    Place(marker, {30.0f, 0.5f, 0.0f});
    EXPECT_EQ(MatrixLayout_bPlaceMarker(director, &origin, marker), 0);
    Place(marker, origin);
    EXPECT_EQ(MatrixLayout_bPlaceMarker(director, &origin, marker), 0);
    // A far point: the walk stops after the sample at 4 units.
    Place(marker, {7.4f, 0.5f, 0.0f});
    EXPECT_EQ(MatrixLayout_bPlaceMarker(director, &origin, marker), 1);
    EXPECT_NEAR(At(marker).x, 0.5f + 4.415f - 0.5f, 1e-4f);
}

TEST_F(Rings, SlotCountsOutsideOneToFourAreReportedAndClamped) {
    SetTarget(0, first);
    const MATH_tdst_Vector below{0.0f, 0.0f, -5.0f};
    MatrixLayout_BuildSegments(director, 0, 0, 5, 2.0f, 4.0f, 0.0f);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Were busting the array"});
    EXPECT_EQ(GetInt(director, "mi_SlotCount0"), 4);
    EXPECT_EQ(At(Object("Marker4")).z, below.z) << "the other ring's first marker is not a fifth slot";
    EXPECT_EQ(GetVector(director, "mav_SlotDirection", 4).x, 0.0f);
    Ring(0.0f, 0);
    const std::vector<std::string> reports = TakeReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports, std::vector<std::string>(reports.size(), "Invalid slot count"));
    EXPECT_EQ(GetInt(director, "mi_SlotCount0"), 1);
    const MATH_tdst_Vector d = GetVector(director, "mav_SlotDirection", 0);
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
    EXPECT_EQ(Ask(actors[0]), 0) << "a ring of one slot still gives it";
    // A zero segment length leaves the ring unusable.
    MatrixLayout_BuildSegments(director, 0, 0, 4, 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Invalid Segment length"});
    EXPECT_EQ(Ask(actors[1]), -1);
}

TEST_F(Rings, TheTargetMarksItsCellWithEightAndClearsTheOneItLeft) {
    SetTarget(0, first);
    const MATH_tdst_Vector a{0.5f, 0.5f, 0.0f}, b{2.5f, 0.5f, 0.0f}, wall{5.5f, 0.5f, 0.0f};
    AI_EvalFunc_GRIDCellSet_C(&b, 14);
    const struct {
        MATH_tdst_Vector at;
        int32_t value;   // the value kept for the target
        int32_t a, b;    // the two cells afterwards
    } steps[] = {
        {a, 0, 8, 14},
        {b, 14, 0, 8},
        {wall, 0x20, 0, 0},
        {{30.0f, 0.0f, 0.0f}, 0x20, 0, 0},  // off the grid
    };
    for (const auto& s : steps) {
        Place(first, s.at);
        ActorDirector_fn_TrackTargetCell(director, 0, 0);
        EXPECT_EQ(GetInt(director, "mi_TargetCellValue0"), s.value) << s.at.x;
        EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&a), s.a) << s.at.x;
        EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&b), s.b) << s.at.x;
        int32_t asked = -1;
        ActorDirector_fn_iGetTargetCellValue(director, &asked, first);
        EXPECT_EQ(asked, s.value);
    }
    EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&wall), 0x20) << "a wall cell is never written";
}

// The director's fight frames with the first target as the hero.
class RingsInAFight : public Rings {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        for (int i = 0; i < 8; ++i) AddPlain("Marker" + std::to_string(i), {0.0f, 0.0f, -5.0f});
        SetWorldGrid(kGrid);
        Build(true, {"maf_SegmentLength[0] 4", "maf_BaseRadius[0] 2", "mi_FightCount 1"});
        for (int i = 0; i < 8; ++i) SetObject(director, "mak_SlotMarkers", Object("Marker" + std::to_string(i)), i);
        AI_EvalFunc_OBJStatusFlagsSet_C(first, 0x40000, 0);
        AI_gpst_MainActors[0] = first;
    }
    void TearDown() override {
        AI_gpst_MainActors[0] = nullptr;
        Rings::TearDown();
    }
};

TEST_F(RingsInAFight, EachFrameBuildsTheRingOnTheGridWithoutTheEnemiesOwnMarks) {
    // A listed enemy brain holds the cell that slot 0's walk crosses first
    // (slot 0 of a still ring lies north-east of the target).
    const MATH_tdst_Vector held{1.5f, 1.5f, 0.0f};
    SetInt(brain_, "mi_GridMarking", 1);
    SetInt(brain_, "mi_HoldsGridCell", 1);
    SetVector(brain_, "mv_HeldCell", held);
    SetInt(brain_, "mi_SavedCell", 0);
    AI_EvalFunc_GRIDCellSet_C(&held, 0x20);
    int32_t added = 0;
    ActorDirector_fn_bAddActor(director, &added, 1, brain_);
    ActorDirector_fn_bAddActor(director, &added, 2, first);
    ASSERT_EQ(GetObject(director, "mk_Target0"), first);
    // Every ray has run and the reservations the first builds made have expired.
    RunFrames(90);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Holder(s, 0), nullptr);
        const MATH_tdst_Vector m = At(Marker(s));
        EXPECT_NEAR(std::hypot(m.x, m.y), 2.5f, 1e-3f) << "on the ground half a unit inside the ring";
        EXPECT_NEAR(m.z, 0.0f, 1e-4f);
    }
    EXPECT_GT(At(Marker(0)).x, 0.0f);
    EXPECT_GT(At(Marker(0)).y, 0.0f);
    EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&held), 0x20) << "the enemy's mark is back after the frame";
    // The target marks its own cell.
    const MATH_tdst_Vector under{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&under), 8);
    // An enemy's slot lapses 5 s after its claim unless it asks again.
    ASSERT_EQ(Ask(actors[0]), 0);
    const int slot = HeldBy(actors[0]);
    ASSERT_GE(slot, 0);
    RunFrames(240);
    EXPECT_EQ(HeldBy(actors[0]), slot);
    RunFrames(70);
    EXPECT_EQ(HeldBy(actors[0]), -1);
}

}  // namespace
