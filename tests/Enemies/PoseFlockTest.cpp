// The pose-entry bat swarm: its entry list and the modifier entries that
// follow it, the regenerate and trigger rules, the motion against a wall,
// the blade and the swings, and the removed count kept in the factory.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/FlockManager.h"
#include "GameScripts/Enemies/PoseFlock.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFpose.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::EnemyTest;

// The flock's functions as the model declares them. Being listed makes a function known to the
// object; whether it also runs by itself each frame depends on the tracks given to Build, so a
// test can leave a track out and run it by hand with RunAs.
const std::vector<uint32_t> kKeys = {
    PoseFlock_C_Key_trk_Messages, PoseFlock_C_Key_trk_Init,   PoseFlock_C_Key_trk_Trigger,
    PoseFlock_C_Key_trk_Generate, PoseFlock_C_Key_trk_Attack, PoseFlock_C_Key_trk_Update,
    PoseFlock_C_Key_trk_Sound,
};
// Build writes this key into mk_SaveKey as a signed decimal. The save test later replaces it with
// -1 to see a load without a key.
constexpr uint32_t kSaveKey = 0x0B1E0042u;

// The engine clock that the flock's stored times are set against. Tests put such a time into the
// past by subtracting from it instead of running frames.
float Now() { return AI_EvalFunc_TIMEGet_C(); }

// Tests drive the flock in two ways: they call a function or track directly, which leaves the
// clock where it is, or they run frames, which runs the tracks given to Build. Results are read
// from the flock's own values and from the pose modifier's entries, as both have to agree.
class PoseFlock : public EnemyTest {
protected:
    // The player (the hero's model) at the origin with a sword, and the
    // flock with its modifier, its tracks and values.
    void Build(std::array<uint32_t, 5> tracks = {}, std::vector<std::string> values = {}) {
        scriptmodel::ModelObject hero;
        hero.name = "Player";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        // Without the box the player is just a point for the motion to aim at. With it he is also
        // an obstacle, from -0.5 to 0.5 across and 2 high.
        if (hero_body) hero.fields = AddCob(0x0B1E0070u, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 2.0f}, {});
        Add(hero);
        scriptmodel::ModelObject flock;
        flock.name = "Flock";
        flock.layout = "PoseFlock";
        flock.position = {0.0f, 0.0f, 1.0f};
        flock.functions = kKeys;
        // The index in this array is the track number that RunAs takes: messages 0, trigger 1,
        // update 2, attack 3. An entry of 0 leaves that track empty.
        flock.tracks = tracks;
        flock.fields = "identity+ = HasInitialMatrix\n";
        flock.values = std::move(values);
        flock.values.push_back("mk_SaveKey " + std::to_string(int32_t(kSaveKey)));
        Add(flock);
        scriptmodel::ModelObject sword;  // an object whose zones the test switches
        sword.name = "Sword";
        sword.layout = "Bat";
        sword.body = true;
        // The sword lies at chest height, where PoseSwarm places its bats, so the blade meets them
        // without being moved and a strike is just a matter of its zones.
        sword.position = {0.0f, 0.0f, 1.0f};
        Add(sword);
        // A fatal assertion in a helper ends that helper alone. The wrapper makes Build return as
        // well, before the lookups below use objects that were not loaded.
        ASSERT_NO_FATAL_FAILURE(Load());
        player = Object(Tarvo_C_Obj_Hero);
        // The local model description above has the same name and hides the member, hence the
        // explicit this.
        this->flock = Object("Flock");
        AI_EvalFunc_AIMainActorSet_C(player, 0);
        SetObject(player, "mo_Sword", Object("Sword"));
        // Slot 0 is the weapon that Strike switches, so the sword must stand here as well as in
        // mo_Sword.
        SetObject(player, "ao_WeaponZoneObjects", Object("Sword"), 0);
        MDF_tdst_Modifier* m = enemytest::AppendModifier(this->flock, 31);
        ASSERT_NE(m, nullptr);
        // The data pointer is cast without a check, so the type number above has to stay the one
        // whose data is a scripted pose.
        pose = static_cast<MDF_tdst_ScriptedPose*>(m->p_Data);
        ASSERT_NE(pose, nullptr);
        // The modifier gets its full number of entries before the first frame and before Entries
        // fills them. A later wave may lower the count.
        AI_EvalFunc_MDFScriptedPoseCountSet_C(this->flock, PoseFlock_C_Entries);
        // Tracks passed to Build are live from this frame on, while the flock still has no bats.
        RunFrames(1);
    }
    // Entries at the positions, each with its velocity and a slot 10 + i.
    void Entries(std::vector<MATH_tdst_Vector> at, std::vector<MATH_tdst_Vector> speed = {}) {
        // The live count starts at zero because PoseFlock_fn_AddBat raises it by one for each
        // entry. The generated count is set at once to the whole list.
        SetInt(flock, "mi_Count", 0);
        SetInt(flock, "mi_GeneratedCount", int32_t(at.size()));
        for (size_t i = 0; i < at.size(); ++i) {
            PoseFlock_fn_AddBat(flock, int32_t(i), &at[i]);
            // Position and velocity are written again after the add, so the tests start from
            // exactly the given numbers. An entry without a speed of its own gets zero.
            SetVector(flock, "mav_Positions", at[i], int(i));
            SetVector(flock, "mav_Velocities", i < speed.size() ? speed[i] : MATH_tdst_Vector{}, int(i));
            AI_EvalFunc_MDFScriptedPoseEntrySlotSet_C(flock, int32_t(i), 10 + int32_t(i));
        }
    }
    // Slot and Active read the modifier's entry, not the flock's arrays, and so show whether a
    // change in the flock reached the pose.
    int32_t Slot(int i) const { return pose->dst_Entries[i].l_Slot; }
    int32_t Active(int i) const { return pose->dst_Entries[i].l_Active; }
    // The blade switched as the hero's strikes switch it.
    void Strike(bool on) { Tarvo_fn_SetWeaponActivation(player, 0, on ? 1 : 0); }
    // Empties the player's box while counting: messages of other kinds are dropped too, and a
    // second call returns 0 unless something new was sent.
    int Bites() {
        int n = 0;
        AI_Message m{};
        while (AI_TakeNewestMessage(player, &m)) n += m.i_Id == FlockManager_C_MsgBite ? 1 : 0;
        return n;
    }

    // Build reads this once, so a test has to set it before calling Build.
    bool hero_body = false;  // the player with a box the probes meet
    OBJ_tdst_GameObject* player = nullptr;
    // Null until Build has run; PoseSwarm::Start uses that to build just once.
    OBJ_tdst_GameObject* flock = nullptr;
    MDF_tdst_ScriptedPose* pose = nullptr;
};

// Each entry has its own position, speed and slot, so a value that stayed behind or came from the
// wrong neighbour shows. After entry 0 goes, old entry 1 (x 2, speed 2, slot 11) must be entry 0
// in the flock and in the modifier alike.
TEST_F(PoseFlock, RemovingAnEntryMovesTheLaterOnesDownWithTheirSlots) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Entries({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}});
    // Starting at 4 tells an increment from a plain assignment: one removal with the flag set must
    // give 5.
    SetInt(flock, "mi_RemovedCount", 4);
    int32_t out = -1;
    PoseFlock_fn_RemoveBat(flock, &out, 0, 1);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 2);
    EXPECT_EQ(GetInt(flock, "mi_GeneratedCount"), 2);
    EXPECT_EQ(GetInt(flock, "mi_RemovedCount"), 5);
    EXPECT_EQ(GetVector(flock, "mav_Positions", 0).x, 2.0f);
    EXPECT_EQ(GetVector(flock, "mav_Positions", 1).x, 3.0f);
    EXPECT_EQ(GetVector(flock, "mav_Velocities", 0).y, 2.0f);
    EXPECT_EQ(GetVector(flock, "mav_Velocities", 1).y, 3.0f);
    EXPECT_EQ(Slot(0), 11);
    EXPECT_EQ(Slot(1), 12);
    EXPECT_EQ(Active(1), 1);
    // The place freed at the end has to be switched off in the modifier, or the pose would keep a
    // third bat that the flock no longer counts.
    EXPECT_EQ(Active(2), 0);
    // Without the flag the removed count stays; outside the live entries
    // nothing changes.
    for (int32_t index : {2, -1, 7}) PoseFlock_fn_RemoveBat(flock, &out, index, 1);
    // Index 2 was valid before the first removal; with two bats left the live entries are 0 and 1.
    EXPECT_EQ(GetInt(flock, "mi_Count"), 2);
    PoseFlock_fn_RemoveBat(flock, &out, 1, 0);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 1);
    // Still 5, which also covers the three refused calls: they carried the flag and would have
    // raised it.
    EXPECT_EQ(GetInt(flock, "mi_RemovedCount"), 5);
    EXPECT_EQ(GetVector(flock, "mav_Positions", 0).x, 2.0f);
}

// The leader index is the place the new bat takes. The first call has flag 1 and leaves it at -1;
// the second has flag 0 and makes entry 1 the leader.
TEST_F(PoseFlock, TheCountStopsAtFifteenAndOnlyFlagZeroMakesALeader) {
    ASSERT_NO_FATAL_FAILURE(Build());
    int32_t ok = 0;
    PoseFlock_fn_CountBat(flock, &ok, 1);
    EXPECT_EQ(GetInt(flock, "mi_LeaderIndex"), -1);
    PoseFlock_fn_CountBat(flock, &ok, 0);
    EXPECT_EQ(GetInt(flock, "mi_LeaderIndex"), 1);
    // Thirteen more calls on top of the two above give fifteen, the last one that is accepted.
    for (int i = 2; i < 15; ++i) PoseFlock_fn_CountBat(flock, &ok, 1);
    EXPECT_EQ(ok, 1);
    // The sixteenth call asks for a leader too, so a refusal that still touched the leader index
    // would show below.
    PoseFlock_fn_CountBat(flock, &ok, 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 15);
    EXPECT_EQ(GetInt(flock, "mi_LeaderIndex"), 1);
}

// The last argument caps one call. With 5 wanted and a cap of 3 the first call makes 3 and the
// second the remaining 2, continuing at entry 3 instead of overwriting the first ones.
TEST_F(PoseFlock, GenerationInTheVolumeFillsEntriesInOrderUpToTheWave) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(flock, "mi_WantedCount", 5);
    int32_t out = -1;
    PoseFlock_fn_iGenerateInVolume(flock, &out, 3);
    EXPECT_EQ(out, 3);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 3);
    // Set by hand so that the second call counts from three bats already made.
    SetInt(flock, "mi_GeneratedCount", 3);
    PoseFlock_fn_iGenerateInVolume(flock, &out, 3);
    EXPECT_EQ(out, 2);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 5);
    for (int i = 0; i < 5; ++i) {
        const MATH_tdst_Vector p = GetVector(flock, "mav_Positions", i);
        // The horizontal distance from the flock's origin may reach 1; the small margin is for
        // rounding.
        EXPECT_LE(std::hypot(p.x, p.y), 1.0f + 1e-4f) << i;
        EXPECT_EQ(Active(i), 1) << i;
        // The modifier's matrix must hold the new position as soon as the bat is made, without
        // waiting for an update.
        EXPECT_EQ(pose->dst_Entries[i].st_Matrix.T.x, p.x) << i;
    }
    EXPECT_EQ(Active(5), 0);
    // A wave beyond the fifteen entries stops at them.
    SetInt(flock, "mi_WantedCount", 40);
    SetInt(flock, "mi_GeneratedCount", 14);
    SetInt(flock, "mi_Count", 14);
    PoseFlock_fn_iGenerateInVolume(flock, &out, 3);
    // The cap allows 3 and the wave 26 more, but just one of the fifteen entries is free.
    EXPECT_EQ(out, 1);
}

TEST_F(PoseFlock, RegenerateIsRefusedWithThreeOrFewerLeftAndTheBoxWaits) {
    ASSERT_NO_FATAL_FAILURE(Build({PoseFlock_C_Key_trk_Messages}, {"mi_TotalBats 10", "mi_WaveSize 6", "mi_Mode 2"}));
    // The box has to be enabled before the sends below, since the test depends on both messages
    // waiting in it.
    AI_EvalFunc_MSGBoxEnable_C(flock);
    AI_Message start{};
    start.i_Type = 110;
    AI_Message later{};
    later.i_Type = 2;
    later.i_Id = 999;
    // 10 in total less 8 removed leaves 2, below the four that a new wave needs.
    SetInt(flock, "mi_RemovedCount", 8);
    AI_EvalFunc_MSGSend_C(flock, &later);
    AI_EvalFunc_MSGSend_C(flock, &start);  // the newest, read first
    ASSERT_EQ(RunAs(flock, PoseFlock_trk_Messages, 0), AI_C_CodeCompiledEnd);
    // Mode and wanted count are unchanged: a refused start leaves no half-begun wave.
    EXPECT_EQ(GetInt(flock, "mi_Mode"), 2);
    EXPECT_EQ(GetInt(flock, "mi_WantedCount"), 0);
    AI_Message left{};
    // One run of the track takes one message. The older one is still in the box, so it is handled
    // by a later run and not lost.
    ASSERT_TRUE(AI_TakeNewestMessage(flock, &left));
    EXPECT_EQ(left.i_Id, 999);
    // With 7 left the wave is the smaller of its size and what is left.
    for (AI_Message drop{}; AI_TakeNewestMessage(flock, &drop);) {
    }
    SetInt(flock, "mi_RemovedCount", 3);
    AI_EvalFunc_MSGSend_C(flock, &start);
    RunFrames(1);
    EXPECT_EQ(GetInt(flock, "mi_Mode"), 0);
    EXPECT_EQ(GetInt(flock, "mi_WantedCount"), 6);
    // The modifier's entry count follows the wave, down from the full number set in Build.
    EXPECT_EQ(pose->l_Count, 6);
    // 7 in total less 3 removed leaves 4, the smallest number that is not refused. It is also
    // below the wave size of 6, so it becomes the wave.
    SetInt(flock, "mi_TotalBats", 7);
    // The start before this one left the mode at 0; both earlier starts were sent in mode 2.
    SetInt(flock, "mi_Mode", 2);
    AI_EvalFunc_MSGSend_C(flock, &start);
    RunFrames(1);
    EXPECT_EQ(GetInt(flock, "mi_WantedCount"), 4);
}

// Seven bats are split into groups of three with the rest in the last: entries 0 to 2 get slot 1,
// entries 3 to 5 slot 2 and entry 6 slot 3. Entries gave them slots 10 to 16, so one that was
// passed over would show.
TEST_F(PoseFlock, TheTriggerGivesThePoseSlotsInThirds) {
    ASSERT_NO_FATAL_FAILURE(Build({}, {"mb_TriggerNow 1"}));
    Entries({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    ASSERT_EQ(RunAs(flock, PoseFlock_trk_Trigger, 1), AI_C_CodeCompiledEnd);
    const int32_t slots[7] = {1, 1, 1, 2, 2, 2, 3};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Slot(i), slots[i]) << i;
    EXPECT_EQ(GetInt(flock, "mi_Status"), 1);
    EXPECT_EQ(GetFloat(flock, "mf_SeparationRadiusSq"), 9.0f);
    EXPECT_EQ(GetInt(flock, "mi_Flags") & 1, 1);
}

// The radius is compared squared and strictly: at 2.0 the square is 4, not less than 4, and the
// flock waits; at 1.9 it is 3.61 and the flock starts. Both heights are 0, so height adds nothing
// to the distance.
TEST_F(PoseFlock, TheTriggerWaitsForThePlayerInsideItsRadius) {
    ASSERT_NO_FATAL_FAILURE(Build({}, {"mf_TriggerRadiusSq 4"}));
    Entries({{0, 0, 0}});
    const MATH_tdst_Vector far{0.0f, 2.0f, 0.0f}, near{0.0f, 1.9f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(flock, &far);
    ASSERT_EQ(RunAs(flock, PoseFlock_trk_Trigger, 1), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetInt(flock, "mi_Status"), 0);
    AI_EvalFunc_OBJPosSet_C(flock, &near);
    ASSERT_EQ(RunAs(flock, PoseFlock_trk_Trigger, 1), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetInt(flock, "mi_Status"), 1);
}

TEST_F(PoseFlock, AnEntryFlyingIntoTheWallTurnsAlongItsNormalAtHalfSpeed) {
    // The speed limits of 0.1 and 10 lie well outside the speeds used here, so the expected values
    // are not clamped.
    ASSERT_NO_FATAL_FAILURE(Build({}, {"mf_MinSpeed 0.1", "mf_MaxSpeed 10", "mf_SteerLimit 1", "mi_Mode 2",
                                       "mf_CruiseSpeed 10", "mf_BrakeRadius 0", "mf_MinCruiseSpeed 0"}));
    // The pull toward the player's chest (0, 0, 1) takes 0.25 off each
    // speed: entry 0 flies at 2.75 toward the wall (x = 5), entry 1 rises
    // straight up at 2.75.
    Entries({{4.7f, 0.0f, 1.0f}, {0.0f, 0.0f, 3.0f}}, {{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}});
    const MATH_tdst_Vector matrix_before = pose->dst_Entries[1].st_Matrix.T;
    ASSERT_EQ(RunAs(flock, PoseFlock_trk_Update, 2), AI_C_CodeCompiledEnd);
    const MATH_tdst_Vector v = GetVector(flock, "mav_Velocities", 0);
    // 2.75 halved and turned to the wall's side gives -1.375. The wall is 0.3 away while one
    // frame's step is 2.75 / 60, about 0.046, so the turn comes from looking ahead and not from
    // having arrived.
    EXPECT_NEAR(v.x, -1.375f, 1e-3f);
    EXPECT_NEAR(v.y, 0.0f, 1e-3f);
    EXPECT_NEAR(GetVector(flock, "mav_Velocities", 1).z, 2.75f, 1e-3f);
    // Straight up: it moves, its matrix stays.
    EXPECT_NEAR(GetVector(flock, "mav_Positions", 1).z, 3.0f + 2.75f / 60.0f, 1e-3f);
    // The position has risen by about 0.046 while the matrix keeps its old height, so here the two
    // differ on purpose.
    EXPECT_EQ(pose->dst_Entries[1].st_Matrix.T.z, matrix_before.z);
    // The flock follows its first entry.
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(flock, &at);
    EXPECT_EQ(at.x, GetVector(flock, "mav_Positions", 0).x);
}

TEST_F(PoseFlock, AnEntryFlyingIntoThePlayerSlowsToSeventyPercent) {
    hero_body = true;
    ASSERT_NO_FATAL_FAILURE(Build({}, {"mf_MinSpeed 0.1", "mf_MaxSpeed 10", "mf_SteerLimit 1", "mi_Mode 2",
                                       "mf_CruiseSpeed 10", "mf_BrakeRadius 0", "mf_MinCruiseSpeed 0"}));
    // 3 toward the player, plus 0.25 of pull toward his chest: 3.25, then
    // the probe meets his box at x = -0.5.
    Entries({{-1.0f, 0.0f, 1.0f}}, {{3.0f, 0.0f, 0.0f}});
    ASSERT_EQ(RunAs(flock, PoseFlock_trk_Update, 2), AI_C_CodeCompiledEnd);
    // 3.25 times 0.7 is 2.275, still toward the player: unlike at the wall, the bat is slowed and
    // not turned back.
    EXPECT_NEAR(GetVector(flock, "mav_Velocities", 0).x, 3.25f * 0.7f, 1e-3f);
}

TEST_F(PoseFlock, LeavingBatsAreRemovedAsTheyLeaveTheTopOfViewZero) {
    // Update is in the third place, track 2, so RunFrames moves the bats and this test needs no
    // RunAs.
    ASSERT_NO_FATAL_FAILURE(Build({0, 0, PoseFlock_C_Key_trk_Update},
                                  {"mi_Mode 1", "mi_Status 1", "mf_MinSpeed 0.1", "mf_MaxSpeed 10",
                                   "mf_CruiseSpeed 1", "mf_BrakeRadius 0", "mf_SteerLimit 1"}));
    // View 0's camera 20 m north of the bats, looking south at them (the
    // display camera's unturned way).
    WOR_tdst_View* v = AI_ViewOfIndex(0);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->pst_Display, nullptr);
    MATH_tdst_Matrix placement;
    MATH_SetIdentityMatrix(&placement);
    // The camera is at the bats' own height, so a bat at z = 1 falls on the middle line of the
    // screen.
    placement.T = {0.0f, 20.0f, 1.0f};
    DisplayCamera& camera = v->pst_Display->st_Camera;
    // A perspective 640 x 480 screen, 300 pixels per unit at depth 1.
    camera.ul_Flags |= 1;
    camera.f_FocalX = camera.f_FocalY = 300.0f;
    camera.f_CenterX = 320.0f;
    camera.f_CenterY = 240.0f;
    camera.f_Width = 640.0f;
    camera.f_Height = 480.0f;
    // The placement goes in before the view is computed, and the projections below need the
    // computed view.
    DSP_CameraSetFromMatrix(&v->pst_Display->st_Camera, &placement);
    DSP_CameraComputeView(&v->pst_Display->st_Camera);
    MATH_tdst_Vector middle{}, s{}, above{};
    const MATH_tdst_Vector centre{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_VIEWScreenProject_C(0, &centre, &s);
    // This check and the one below guard the setup: with a camera turned elsewhere, the removals
    // would prove nothing about the top of the view.
    ASSERT_NEAR(s.y, 0.5f, 0.01f) << "the bats face the camera";
    above = {0.0f, 0.0f, 40.0f};
    AI_EvalFunc_VIEWScreenProject_C(0, &above, &s);
    // Screen heights run from 0 at the top to 1 at the bottom. The point is 39 above the camera at
    // depth 20, so 300 * 39 / 20 = 585 pixels above the centre line at 240, or about -0.72.
    ASSERT_LT(s.y, 0.0f) << "above the top of the view";
    middle = centre;
    // The bat out of view is in the middle, so its removal also has to move the last one down to
    // entry 1.
    Entries({middle, above, middle}, {{0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.5f}});
    RunFrames(1);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 2);
    // A bat that flies away is not counted as removed and stays available for a later wave.
    EXPECT_EQ(GetInt(flock, "mi_RemovedCount"), 0);
    EXPECT_NEAR(GetVector(flock, "mav_Positions", 1).z, middle.z, 0.1f);
    EXPECT_EQ(GetInt(flock, "mi_Status"), 1);
    // The last ones out end the flock.
    SetVector(flock, "mav_Positions", above, 0);
    SetVector(flock, "mav_Positions", above, 1);
    RunFrames(1);
    // Both bats are above the view, yet one frame takes away just one; the second goes in the next
    // frame.
    EXPECT_EQ(GetInt(flock, "mi_Count"), 1);
    EXPECT_EQ(GetInt(flock, "mi_Status"), 1);
    RunFrames(1);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 0);
    EXPECT_EQ(GetInt(flock, "mi_Status"), 0);
    // Status 0 with mode 2 is the ended state, the same one in which the regenerate test sends its
    // start.
    EXPECT_EQ(GetInt(flock, "mi_Mode"), 2);
}

TEST_F(PoseFlock, TheTakeAllMessageRemovesEveryEntry) {
    ASSERT_NO_FATAL_FAILURE(Build({PoseFlock_C_Key_trk_Messages}, {"mi_Mode 0", "mi_Status 1"}));
    Entries({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    AI_EvalFunc_MSGBoxEnable_C(flock);
    AI_Message all{};
    all.i_Type = 2;
    all.i_Id = 527;
    all.i_Param = 0x32000000;
    AI_EvalFunc_MSGSend_C(flock, &all);
    RunFrames(1);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 0);
    // Unlike bats that leave the view, bats taken by this message count as removed.
    EXPECT_EQ(GetInt(flock, "mi_RemovedCount"), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Active(i), 0) << i;
    // The flock ends in the same state as after its last bat has flown off.
    EXPECT_EQ(GetInt(flock, "mi_Status"), 0);
    EXPECT_EQ(GetInt(flock, "mi_Mode"), 2);
}

// Each case is a round trip: save a count, spoil it, load it back. With a total of 10, 25 comes
// back as 10 and -3 as 0, so a bad saved value can leave neither a negative number of bats nor
// more removed than exist.
TEST_F(PoseFlock, TheRemovedCountIsSavedAndLoadedWithinTheTotal) {
    ASSERT_NO_FATAL_FAILURE(Build({}, {"mi_TotalBats 10"}));
    const struct {
        int32_t saved;
        int32_t loaded;
    } cases[] = {{4, 4}, {25, 10}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        SetInt(flock, "mi_RemovedCount", c.saved);
        PoseFlock_fn_SaveRemovedCount(flock);
        // 99 is none of the expected results, so a load that did nothing cannot pass.
        SetInt(flock, "mi_RemovedCount", 99);
        PoseFlock_fn_LoadRemovedCount(flock);
        EXPECT_EQ(GetInt(flock, "mi_RemovedCount"), c.loaded);
    }
    SetInt(flock, "mk_SaveKey", -1);
    SetInt(flock, "mi_RemovedCount", 7);
    PoseFlock_fn_LoadRemovedCount(flock);
    // With the key at -1 the load leaves the present count alone and does not reset it to zero.
    EXPECT_EQ(GetInt(flock, "mi_RemovedCount"), 7);
}

// Tests of the attack track, which they run by hand. Between two Attack calls no time passes
// unless a test runs frames or moves a stored time back, so the time limits can be met exactly.
class PoseSwarm : public PoseFlock {
protected:
    // Five bats on the player's chest, the swarm on him, the flag that keeps
    // it there raised.
    void Start(int32_t behaviour) {
        // A test may call Start once per case; the world is built the first time and just the bats
        // and values are set again after that.
        if (!flock) {
            ASSERT_NO_FATAL_FAILURE(Build());
        }
        Entries({{0, 0, 1}, {0.1f, 0, 1}, {0.2f, 0, 1}, {0, 0.1f, 1}, {0, 0.2f, 1}});
        SetInt(flock, "mi_SwarmFlags", 2);
        SetInt(player, "mb_NoStrikeObjectSearch", 1);
        SetInt(player, "mi_BehaviourState", behaviour);
        // The last kill is put far into the past so that the wait between kills does not block a
        // first strike.
        SetFloat(flock, "mf_LastKillTime", -100.0f);
        // The bites are read from the player's box, so it has to be open before the first attack.
        AI_EvalFunc_MSGBoxEnable_C(player);
    }
    int32_t Attack() { return RunAs(flock, PoseFlock_trk_Attack, 3); }
    // One swing: the blade out for a frame, then 0.8 s later the swarm looks again.
    void Swing() {
        // A swing is seen as the blade going on and then off, so the track must run once in each
        // state. Moving the swing time back by 0.8 s stands in for the wait, and the third run
        // judges the result.
        Strike(true);
        Attack();
        Strike(false);
        Attack();
        SetFloat(flock, "mf_SwingTime", Now() - 0.8f);
        Attack();
    }
    // Back on the player, as set up.
    void Reset() {
        // Clears what a swing leaves behind. Bat positions and the kill time are not touched here;
        // Start sets those again.
        SetInt(flock, "mi_SwarmFlags", 0);
        SetInt(flock, "mi_SwingCount", 0);
        SetInt(flock, "mi_SwingActive", 0);
        SetFloat(flock, "mf_SeparationRadiusSq", 0.0f);
    }
};

TEST_F(PoseSwarm, TheBladeKillsAtMostOneBatAFrameAndOneEveryTwentiethOfASecond) {
    ASSERT_NO_FATAL_FAILURE(Start(3));
    Strike(true);
    ASSERT_EQ(Attack(), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 4);
    EXPECT_EQ(GetInt(flock, "mi_RemovedCount"), 1);
    ASSERT_EQ(Attack(), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 4);  // within 0.05 s
    // Four frames are about 0.067 s, past the 0.05 s limit; three would land right on it.
    RunFrames(4);
    ASSERT_EQ(Attack(), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 3);
    // Three left: the swarm stops without killing them.
    EXPECT_EQ(GetInt(flock, "mi_SwarmResult"), 1);
}

// A sword as it loads, every zone on, is no strike until the hero's switch
// has it strike: neither a kill nor a swing before.
TEST_F(PoseSwarm, OnlyTheHerosStrikeBitMakesTheBladeStrike) {
    ASSERT_NO_FATAL_FAILURE(Start(3));
    OBJ_tdst_GameObject* sword = Object("Sword");
    // All zones on, as after loading; the hero's switch then clears its own bit, and the check
    // below makes sure that other zones are left on to mislead the blade test.
    AI_EvalFunc_COLZDEActiveSet_C(sword, 0xFFFF, 0);
    Strike(false);
    ASSERT_NE(AI_EvalFunc_COLZDEActiveGet_C(sword), 0) << "its other zones stay on";
    ASSERT_EQ(Attack(), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetInt(flock, "mi_Count"), 5);
    // With the flags at 0 the same blade is tried as a swing instead of a kill.
    SetInt(flock, "mi_SwarmFlags", 0);
    Attack();
    EXPECT_EQ(GetInt(flock, "mi_SwingCount"), 0);
    EXPECT_EQ(GetInt(flock, "mi_SwingActive"), 0);
    // The switch on: the blade takes a bat.
    SetInt(flock, "mi_SwarmFlags", 2);
    Strike(true);
    Attack();
    EXPECT_EQ(GetInt(flock, "mi_Count"), 4);
    EXPECT_EQ(GetInt(flock, "mi_RemovedCount"), 1);
}

// Swings against a swarm on the player; whether it is driven off after one
// swing and after two.
TEST_F(PoseSwarm, OneSwingDrivesItOffWhileThePlayerIsHardToReach) {
    for (int32_t state : {8, 15}) {
        SCOPED_TRACE(state);
        ASSERT_NO_FATAL_FAILURE(Start(state));
        SetInt(flock, "mi_SwarmFlags", 0);  // on the player, not yet killable
        Swing();
        EXPECT_EQ(GetInt(flock, "mi_SwarmFlags") & 1, 1);
        // The same separation that the trigger sets when the flock starts, so the bats spread out
        // again.
        EXPECT_EQ(GetFloat(flock, "mf_SeparationRadiusSq"), 9.0f);
        // Puts the separation radius and the swing count back, so the second state cannot pass on
        // what the first one left.
        Reset();
    }
}

TEST_F(PoseSwarm, OtherwiseTwoSwingsWithinThreeSecondsAreNeeded) {
    ASSERT_NO_FATAL_FAILURE(Start(3));
    SetInt(flock, "mi_SwarmFlags", 0);
    Swing();
    // In this state the first swing is just counted; the second, made while the first is still
    // fresh, raises the bit.
    EXPECT_EQ(GetInt(flock, "mi_SwarmFlags") & 1, 0);
    EXPECT_EQ(GetInt(flock, "mi_SwingCount"), 1);
    Swing();
    EXPECT_EQ(GetInt(flock, "mi_SwarmFlags") & 1, 1);
    // A first swing more than 3 s old counts for nothing.
    SetInt(flock, "mi_SwarmFlags", 0);
    SetInt(flock, "mi_SwingCount", 0);
    Swing();
    // 3.1 s is just past the limit. The next run drops the count to 0, so the swing after it is a
    // first one again and does not drive the swarm off.
    SetFloat(flock, "mf_SwingTime", Now() - 3.1f);
    Attack();
    EXPECT_EQ(GetInt(flock, "mi_SwingCount"), 0);
    Swing();
    EXPECT_EQ(GetInt(flock, "mi_SwarmFlags") & 1, 0);
}

TEST_F(PoseSwarm, BitesComeWhileABatIsOnTheChestAndCarryTheBatsLeft) {
    ASSERT_NO_FATAL_FAILURE(Start(3));
    SetInt(flock, "mi_SwarmFlags", 0);
    // The last bite was 5 s ago and the interval is 2 s, so a bite is due in the next run.
    SetFloat(flock, "mf_LastBiteTime", Now() - 5.0f);
    SetFloat(flock, "mf_BiteInterval", 2.0f);
    Attack();
    AI_Message m{};
    ASSERT_TRUE(AI_TakeNewestMessage(player, &m));
    EXPECT_EQ(m.i_Id, FlockManager_C_MsgBite);
    // This 5 is the number of bats left, not the five seconds above.
    EXPECT_EQ(m.f_Value1, 5.0f);
    // Each bite shortens the wait for the next by 0.25 s: 2 becomes 1.75.
    EXPECT_FLOAT_EQ(GetFloat(flock, "mf_BiteInterval"), 1.75f);
    // No bat near the chest: the timer restarts at 2 s.
    for (int i = 0; i < 5; ++i) SetVector(flock, "mav_Positions", {9.0f, 0.0f, 1.0f}, i);
    // The wait is over here as well, so the distance alone keeps the bite back.
    SetFloat(flock, "mf_LastBiteTime", Now() - 5.0f);
    Attack();
    EXPECT_EQ(Bites(), 0);
    EXPECT_EQ(GetFloat(flock, "mf_BiteInterval"), 2.0f);
}

}  // namespace
