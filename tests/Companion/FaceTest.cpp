// The companion's talking face, the head look's forced-run clock, parking
// and the saved state in her factory entry.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Companion/CompanionFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Companion/NALface.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

// Tests put this in her mi_SaveKey, and Saved and WriteEntry select the same key, so both sides
// meet in one entry. It is signed because SetInt stores it, and is cast for the factory calls.
constexpr int32_t kSaveKey = 0x0B1CF000;

// Her tracks stay empty here unless a test fills one, so the face, save and restore procedures run
// just when a test calls them.
class Face : public CompanionTest {
protected:
    void Start() {
        // The two objects that the fixed map's restore uses. They must be added before Build loads
        // the world, and they differ in y (2 and 8) so that a test can tell which one she was put
        // on.
        AddPlain("GoAndFace", {-8.0f, 2.0f, 0.0f}, Nalith_C_Obj_RestoreFace);
        AddPlain("GoTo", {-8.0f, 8.0f, 0.0f}, Nalith_C_Obj_RestoreGo);
        World w;
        w.orders = 1;
        ASSERT_NO_FATAL_FAILURE(Build(w));
        global = Object(Nalith_C_Obj_Global);
        RunFrames(1);
    }
    int FaceAction() const { return AI_EvalFunc_ACTCurrentActionGet_C(face); }
    MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(o, &p);
        return p;
    }
    // What her entry holds: false without one.
    bool Saved(int32_t* flags, MATH_tdst_Vector* place) {
        // The factory calls take no object, so they need her as the running procedure's object for
        // as long as this scope lasts.
        AI_ProcedureContext on_her(her);
        // Selecting comes first because the reads below work on the selected entry. Without an
        // entry both outputs keep the caller's values.
        if (!AI_EvalFunc_FACTSelect_C(uint32_t(kSaveKey))) return false;
        *flags = AI_EvalFunc_FACTIntGet_C();
        AI_EvalFunc_FACTPositionGet_C(place);
        return true;
    }
    void WriteEntry(int32_t flags, MATH_tdst_Vector place) {
        AI_ProcedureContext on_her(her);
        // Creates the entry or takes the one already there, so a second call in the same test
        // overwrites the first.
        AI_EvalFunc_FACTSelectOrCreate_C(uint32_t(kSaveKey));
        AI_EvalFunc_FACTIntSet_C(flags);
        AI_EvalFunc_FACTPositionSet_C(&place);
    }
    OBJ_tdst_GameObject* global = nullptr;
};

// At 60 frames a second the first talk lasts 60 frames. The second is asked for at frame 30 and
// would run to 3.5 s if it counted, so a face that is free again just after 1 s shows that it did
// not.
TEST_F(Face, ASecondTalkDoesNotProlongTheFirst) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Any face other than 22 and 9 would do; it makes both later changes visible.
    AI_EvalFunc_ACTActionSet_C(face, 7);
    Nalith_fn_StartTalkFace(her, 1.0f);
    EXPECT_EQ(FaceAction(), 22);
    const float end = GetFloat(her, "mf_TalkFaceEnd");
    RunFrames(30);
    Nalith_fn_StartTalkFace(her, 3.0f);
    EXPECT_EQ(GetFloat(her, "mf_TalkFaceEnd"), end);
    // A face asked for meanwhile waits for the talk's end.
    Nalith_fn_SetFaceAction(her, 9);
    EXPECT_EQ(FaceAction(), 22);
    RunFrames(20);
    // No track of hers runs this, so the test calls it by hand: here at frame 50, 0.83 s into the
    // talk.
    Nalith_fn_UpdateTalkFace(her);
    EXPECT_EQ(FaceAction(), 22) << "before the first talk's end";
    // Now 62 frames, or 1.03 s: just past the end. The face then shows the 9 asked for during the
    // talk, not the 7 from before it.
    RunFrames(12);
    Nalith_fn_UpdateTalkFace(her);
    EXPECT_EQ(FaceAction(), 9);
    EXPECT_EQ(GetFloat(her, "mf_TalkFaceEnd"), 0.0f);
}

TEST_F(Face, NoFaceChangesDuringACinematic) {
    ASSERT_NO_FATAL_FAILURE(Start());
    AI_EvalFunc_ACTActionSet_C(face, 7);
    Global_fn_CinematicBegin(global);
    Nalith_fn_SetFaceAction(her, 9);
    Nalith_fn_StartTalkFace(her, 1.0f);
    EXPECT_EQ(FaceAction(), 7);
    Global_fn_CinematicEnd(global);
    // The same request as during the cinematic now takes effect, so it was the cinematic that held
    // it back.
    Nalith_fn_SetFaceAction(her, 9);
    EXPECT_EQ(FaceAction(), 9);
}

// The look track clears the flag by the time since mf_ForcedRunTime. The two checks bracket the
// limit: 85 frames are 1.42 s and 95 are 1.58 s.
TEST_F(Face, TheForcedRunEndsAfterOneAndAHalfSeconds) {
    ASSERT_NO_FATAL_FAILURE(Start());
    PutTrack(3, Nalith_C_Key_trk_Look);
    SetInt(her, "mi_Flags", Nalith_C_Flag_ForcedRun);
    // The clock has already run during Start, so the run has to begin at the present time and not
    // at 0.
    SetFloat(her, "mf_ForcedRunTime", float(AI_EvalFunc_TIMEGet_C()));
    RunFrames(85);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_ForcedRun, 0);
    RunFrames(10);
    EXPECT_EQ(GetInt(her, "mi_Flags") & Nalith_C_Flag_ForcedRun, 0);
}

// Her flags and where she is to come back: her goal while she walks to an
// object, else where she stands.
TEST_F(Face, TheSaveKeepsHerFlagsAndPlace) {
    ASSERT_NO_FATAL_FAILURE(Start());
    int32_t flags = -1;
    MATH_tdst_Vector place{};
    Nalith_fn_SaveState(her);
    EXPECT_FALSE(Saved(&flags, &place)) << "no key, no save";
    SetInt(her, "mi_SaveKey", kSaveKey);
    // Her own place and the target's differ in both x and y, so the saved place tells which of the
    // two was taken.
    Place(her, {1.0f, 2.0f, 0.0f});
    Place(target, {4.0f, 4.0f, 0.0f});
    // The saved number adds 1 for following, 2 for combat allowed and 4 for reactions enabled: the
    // third case has all three, 1 + 2 + 4 = 7. Having arrived is not kept as a flag, but it
    // decides the place: the second case saves 4 and where she stands, although her destination is
    // still the target.
    const struct {
        const char* what;
        OBJ_tdst_GameObject* destination;
        int32_t her_flags, combat, reactions;
        int32_t saved;
        MATH_tdst_Vector place;
    } cases[] = {
        {"walking to an object", target, 0, 1, 0, 2, {4.0f, 4.0f, 0.0f}},
        {"arrived there", target, Nalith_C_Flag_Arrived, 0, 1, 4, {1.0f, 2.0f, 0.0f}},
        {"following the player", player, Nalith_C_Flag_Following, 1, 1, 7, {1.0f, 2.0f, 0.0f}},
        {"no destination", nullptr, 0, 0, 0, 0, {1.0f, 2.0f, 0.0f}},
    };
    // Each case saves over the entry of the one before, so a place or flag left from the earlier
    // save would show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetObject(her, "mk_Destination", c.destination);
        SetInt(her, "mi_Flags", c.her_flags);
        SetInt(her, "mi_CombatAllowed", c.combat);
        SetInt(her, "mi_ReactionsEnabled", c.reactions);
        Nalith_fn_SaveState(her);
        ASSERT_TRUE(Saved(&flags, &place));
        EXPECT_EQ(flags, c.saved);
        EXPECT_NEAR(place.x, c.place.x, 1e-4f);
        EXPECT_NEAR(place.y, c.place.y, 1e-4f);
        int32_t kept = 0;
        Nalith_fn_bHasSavedStateOrBusy(her, &kept);
        EXPECT_EQ(kept, 1);
    }
}

TEST_F(Face, TheRestoreBringsBackHerPlaceAndFlags) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(her, "mi_SaveKey", kSaveKey);
    // Starts at -1 so that the 0 below must have been written by the call.
    int32_t kept = -1;
    Nalith_fn_bHasSavedStateOrBusy(her, &kept);
    EXPECT_EQ(kept, 0) << "no entry and no busy listener";
    // 7 asks for all three flags. She is then moved elsewhere with combat and reactions off, so
    // each value checked after the restore must have come from the entry.
    WriteEntry(7, {-2.0f, 3.0f, 0.0f});
    Place(her, {1.0f, 1.0f, 0.0f});
    SetInt(her, "mi_CombatAllowed", 0);
    SetInt(her, "mi_ReactionsEnabled", 0);
    Nalith_fn_RestoreState(her);
    const MATH_tdst_Vector at = Pos(her);
    EXPECT_NEAR(at.x, -2.0f, 1e-4f);
    EXPECT_NEAR(at.y, 3.0f, 1e-4f);
    EXPECT_EQ(GetInt(her, "mi_CombatAllowed"), 1);
    EXPECT_EQ(GetInt(her, "mi_ReactionsEnabled"), 1);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_Following, 0);
    // Following is restored with its goal: the player becomes her destination.
    EXPECT_EQ(GetObject(her, "mk_Destination"), player);
    // A damaged place is refused: she stays; the flags still apply.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 2 is combat without reactions. Reactions were left on by the first restore, so seeing them
    // off shows that the flags were applied even though the place was not.
    WriteEntry(2, {nan, 0.0f, 0.0f});
    Place(her, {1.0f, 1.0f, 0.0f});
    Nalith_fn_RestoreState(her);
    EXPECT_NEAR(Pos(her).x, 1.0f, 1e-4f);
    EXPECT_EQ(GetInt(her, "mi_ReactionsEnabled"), 0);
}

// On the one map the entry is ignored: to the two fixed objects, reactions
// on, no fighting, not following.
TEST_F(Face, OnTheFixedMapSheGoesToItsTwoObjects) {
    // The entry holds 3, following and combat without reactions, and a place of its own. That is
    // the opposite of what this map gives on every point, so anything taken from the entry would
    // fail a check.
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(her, "mi_SaveKey", kSaveKey);
    WriteEntry(3, {-2.0f, 3.0f, 0.0f});
    SetInt(state, "mk_CurrentMap", int32_t(Nalith_C_Map_FixedRestore));
    SetInt(her, "mi_CombatAllowed", 1);
    SetInt(her, "mi_ReactionsEnabled", 0);
    Nalith_fn_RestoreState(her);
    const MATH_tdst_Vector at = Pos(her);
    EXPECT_NEAR(at.x, -8.0f, 1e-4f) << "put on the object she faces";
    EXPECT_NEAR(at.y, 2.0f, 1e-4f);
    EXPECT_EQ(GetObject(her, "mk_Destination"), Object("GoTo"));
    EXPECT_EQ(GetInt(her, "mi_CombatAllowed"), 0);
    EXPECT_EQ(GetInt(her, "mi_ReactionsEnabled"), 1);
    EXPECT_EQ(GetInt(her, "mi_Flags") & Nalith_C_Flag_Following, 0);
}

// Both runs take her out of play, but only the second may write. The save key is set from the
// start, so the missing entry after the first run is due to the map alone.
TEST_F(Face, ParkingSavesUnlessOnTheMenuMap) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(her, "mi_SaveKey", kSaveKey);
    SetInt(state, "mk_CurrentMap", int32_t(Nalith_C_Map_NoSave));
    // Runs the track's function directly as her, without putting it on one of her tracks.
    RunAs(her, Nalith_trk_Parked);
    EXPECT_EQ(AI_EvalFunc_AIMainActorGet_C(1), nullptr);
    EXPECT_EQ(GetInt(her, "mi_Active"), 0);
    int32_t flags = 0;
    MATH_tdst_Vector place{};
    EXPECT_FALSE(Saved(&flags, &place));
    // Any other map will do. She is already inactive by now, and parking her again still saves.
    SetInt(state, "mk_CurrentMap", 0x0B000001);
    RunAs(her, Nalith_trk_Parked);
    EXPECT_TRUE(Saved(&flags, &place));
}

}  // namespace
