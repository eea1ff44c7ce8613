// The moon-rod chamber on the lighthouse rock. With the lighthouse list in,
// the hero on the chamber's ledge with his pad live, a start message skips
// the opening to its end layout; then the shortest run of transfers and
// lever moves solves it (the handles' and the levers' messages sent as
// theirs, each lever's stop told the puzzle once the column stands still):
// the full moon's rod in at level 0, the new moon's at 1, a quarter turn
// back for the crescent's at 2, the turn undone, the half moon's at 3, and
// up to the top. The rods slide into the holder, and a foreign message
// starts the light: thirteen beams by the end.

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMtrigger.h"
#include "GameScripts/Companion/NALmodelLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/IO_PressurePlate.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/GP13_MoonRods.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "HarbourInProcess.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "SampleFolder.h"
#include "ScriptedHarbour.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

class SampleMoonRods : public ScriptedHarbour {
protected:
    template <typename X>
    X Var(int32_t offset) {
        X v{};
        const AI_Instance* ai = AI_pst_GetInstance(Loaded("MoonRods"));
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    int32_t Phase() { return Var<int32_t>(GP13_MoonRods_mi_Phase); }
    void Place(MATH_tdst_Vector at) {
        for (int i = 0; i < 3; ++i) {
            if (OBJ_tdst_GameObject* h = Loaded("Hero")) AI_EvalFunc_OBJPosSet_C(h, &at);
            Step();
        }
    }
    void Send(int32_t type, int32_t id, const char* sender) {
        AI_Message m = LevelObj_Message(type, id, Loaded(sender));
        AI_EvalFunc_MSGSend_C(Loaded("MoonRods"), &m);
    }
    bool Still() {
        const AI_Instance* ai = AI_pst_GetInstance(Loaded("MoonRods"));
        return !Var<int32_t>(GP13_MoonRods_mi_MoveRunning) && ai && !ai->apst_Tracks[2];
    }
    // A handle's use, up to the end of the transfer.
    void Transfer(const char* handle) {
        SCOPED_TRACE(handle);
        const int32_t before = Var<int32_t>(GP13_MoonRods_mi_RodsInColumn);
        Send(2, 206, handle);
        Step();
        EXPECT_TRUE(StepUntil(frame_ + 400, [&] { return Still(); }));
        EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_RodsInColumn), before + 1) << "the handle was out of line";
    }
    // A lever's start, the column's move, then the lever's stop.
    void Lever(const char* lever, int32_t id) {
        SCOPED_TRACE(lever);
        Send(2, id, lever);
        Step();
        EXPECT_NE(Var<int32_t>(GP13_MoonRods_mi_MoveRunning), 0) << "the move did not start";
        EXPECT_TRUE(StepUntil(frame_ + 400, [&] { return Still(); }));
        GP13_MoonRods_fn_OnLeverAtLimit(Loaded("MoonRods"), Loaded(lever));
        Step();
    }
    size_t Beams() {
        size_t n = 0;
        OBJ_tdst_GameObject* puzzle = Loaded("MoonRods");
        EffectRecord** list = AI_EffectListOfId(2048);
        for (EffectRecord* e = list ? *list : nullptr; e; e = e->pst_Next)
            if (e->uc_Type == 1 && e->pst_Owner == puzzle) ++n;
        return n;
    }
};

TEST_F(SampleMoonRods, TheShortestRunSolvesThePuzzleAndLightsThirteenBeams) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("MoonRods") != nullptr; })) << "the list never came";
    StepTo(frame_ + 30);
    EXPECT_EQ(Phase(), 0);
    Place({35.0f, 2.0f, -64.4f});
    // His pad live: the opening goes straight to its end layout.
    Tarvo_fn_SetPadInputEnabled(Loaded("Hero"), 1);
    Send(110, 0, "MoonLeverA");
    ASSERT_TRUE(StepUntil(frame_ + 120, [&] { return Phase() == 2; }))
        << "the opening did not end: phase " << Phase() << " step " << Var<int32_t>(GP13_MoonRods_mi_Step);
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_Level), 0);
    EXPECT_NEAR(Loaded("MoonColumn")->pst_Matrices[0].T.z, -86.6422f, 1e-3f);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(Loaded("CrescentMoonRod")), Loaded("MoonPedestal1"));
    StepTo(frame_ + 10);

    Transfer("MoonHandle3");           // the full moon's rod, at level 0
    Lever("MoonLeverA", 239);          // up to 1
    Transfer("MoonHandle0");           // the new moon's
    Lever("MoonLeverA", 239);          // up to 2
    Lever("MoonLeverB", 239);          // a quarter turn back
    Transfer("MoonHandle1");           // the crescent's
    Lever("MoonLeverB", 240);          // and forward again
    Lever("MoonLeverA", 239);          // up to 3
    Transfer("MoonHandle2");           // the half moon's
    ASSERT_EQ(Var<int32_t>(GP13_MoonRods_mi_RodsInColumn), 4);
    Lever("MoonLeverA", 239);          // to the top: solved
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_Level), 5);
    ASSERT_EQ(Phase(), 3) << "the first socket does not face the holder's first bone";

    ASSERT_TRUE(StepUntil(frame_ + 600, [&] { return Phase() == 4; })) << "the rods did not slide";
    EXPECT_EQ(plat::ToEngineAddress(AI_EvalFunc_OBJFatherGetFast_C(Loaded("NewMoonRod"))),
              Var<uint32_t>(GP13_MoonRods_mo_Bone10))
        << "the new moon's rod hangs on the holder's bone 10";
    EXPECT_EQ(Beams(), 0u);

    // A message of no handle and no lever starts the light.
    StepTo(frame_ + 30);
    Send(2, 206, "MoonReceptor");
    ASSERT_TRUE(StepUntil(frame_ + 1200, [&] { return Phase() == 5; })) << "the beams did not end";
    EXPECT_EQ(Beams(), 13u);
    // A checkpoint now keeps the finished puzzle.
    Send(7, 1, "MoonReceptor");
    Step();
    EXPECT_EQ(Phase(), 5);
}

// The road into the chamber played by the keys (moon-rods.input): from the
// rock's landing north onto the slab, whose sector starts the opening and
// has the companion wait there (she stays on the rock, alive); his pad
// live, the opening goes to its end at once and sets him down on the ledge
// below, where he walks on over the full moon's plate (switched on by the
// opening: its rod goes into the column) to lever A, takes hold of it and
// turns it a quarter, which raises the column to level 1 and switches on
// the new moon's plate. Its arm's view takes his pad and gives it back;
// he walks onto that plate, which hands the new moon's rod in, pushes
// lever A on to level 2 and lever B a quarter back, and steps onto the
// crescent's plate once its view has given his pad back: three rods in.
// He takes lever B again from the side its handle now faces and turns it
// forward, turns lever A on to level 3 and steps onto the half moon's
// plate, turns lever A to the top (solved: the rods slide into the
// holder) and steps onto the receptor's step, which starts the light: its
// view holds his pad while the beams grow to thirteen.
class SampleMoonRodsPlayed : public SampleMoonRods {};

TEST_F(SampleMoonRodsPlayed, TheHeroWalksInAndSolvesThePuzzleByTheLeversAndPlates) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_NO_FATAL_FAILURE(PlayInput("moon-rods.input"));
    ASSERT_TRUE(StepUntil(1400, [&] { return Loaded("MoonRods") != nullptr; })) << "the list never came";
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* lever = Loaded("MoonLeverA");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(lever, nullptr);
    auto word = [](OBJ_tdst_GameObject* o, int32_t offset) {
        int32_t v = 0;
        const AI_Instance* ai = o ? AI_pst_GetInstance(o) : nullptr;
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    };
    // On the landing the puzzle waits.
    StepTo(1500);
    EXPECT_EQ(Phase(), 0);
    EXPECT_NEAR(hero->pst_Matrices[0].T.z, 0.0f, 0.05f);
    // Into the slab's sector: the opening, cut short by his live pad.
    ASSERT_TRUE(StepUntil(1700, [&] { return Phase() == 2; }))
        << "the opening did not end: phase " << Phase() << " step " << Var<int32_t>(GP13_MoonRods_mi_Step);
    // Set down on the ledge, the slab above him notwithstanding, and he
    // stays there.
    StepTo(frame_ + 2);
    EXPECT_NEAR(hero->pst_Matrices[0].T.z, -64.4f, 0.05f) << "the slab held him back";
    StepTo(frame_ + 60);
    EXPECT_NEAR(hero->pst_Matrices[0].T.z, -64.4f, 0.05f);
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_Level), 0);
    // Over the full moon's plate: its rod goes into the column.
    ASSERT_TRUE(StepUntil(1900, [&] { return Var<int32_t>(GP13_MoonRods_mi_RodsInColumn) == 1; }))
        << "the plate never handed the rod over";
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(Loaded("FullMoonRod")), Loaded("MoonSocket3"));
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_RodFlags + 12), 0);
    // At lever A the action button takes hold of it.
    StepTo(1900);
    EXPECT_EQ(static_cast<uint32_t>(word(hero, Tarvo_mo_HeldObject)), plat::ToEngineAddress(lever));
    EXPECT_NE(word(lever, IO_RotatingLever_mi_Flags) & IO_RotatingLever_C_Held, 0);
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_MoveRunning), 0);
    // His turn starts the raise; the quarter turn and the column's rise end
    // at level 1, where the new moon's arm stands in line.
    ASSERT_TRUE(StepUntil(2000, [&] { return Var<int32_t>(GP13_MoonRods_mi_MoveRunning) != 0; }))
        << "his turn of the lever never reached the puzzle";
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_Step), 0) << "not a raise";
    ASSERT_TRUE(StepUntil(2300, [&] { return Var<int32_t>(GP13_MoonRods_mi_Level) == 1; })) << "the column did not rise";
    StepTo(frame_ + 10);
    float angle = 0.0f;
    if (const AI_Instance* ai = AI_pst_GetInstance(lever)) std::memcpy(&angle, ai->pc_VarsBuffer + IO_RotatingLever_mf_Angle, 4);
    EXPECT_NEAR(angle, 1.570796f, 1e-4f);
    EXPECT_NEAR(Loaded("MoonColumn")->pst_Matrices[0].T.z, -81.6422f, 1e-3f);
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_MoveRunning), 0);
    // The new moon's plate is switched on: it watches for him again.
    const AI_Instance* plate = AI_pst_GetInstance(Loaded("MoonHandle0"));
    ASSERT_TRUE(plate);
    EXPECT_EQ(word(Loaded("MoonHandle0"), IO_PressurePlate_mi_Disabled), 0);
    EXPECT_NE(plate->apst_Tracks[2], nullptr);
    EXPECT_EQ(word(Loaded("MoonHandle1"), IO_PressurePlate_mi_Disabled), 1);
    // The new moon's arm in line, its rod on its pedestal: the arm's view
    // holds his pad for a moment, then gives it back, and the game goes on.
    OBJ_tdst_GameObject* view = Loaded("MoonArmView");
    ASSERT_TRUE(StepUntil(frame_ + 30, [&] { return word(view, CameraTrigger_mi_State) == CameraTrigger_C_StateHeld; }))
        << "the arm's view never started";
    EXPECT_EQ(word(hero, Tarvo_mb_PadInputEnabled), 0);
    const float held_at = AI_EvalFunc_TIMEGet_C();
    ASSERT_TRUE(StepUntil(frame_ + 200, [&] { return word(hero, Tarvo_mb_PadInputEnabled) != 0; }))
        << "the arm's view kept his pad: state " << word(view, CameraTrigger_mi_State);
    EXPECT_GT(AI_EvalFunc_TIMEGet_C() - held_at, 1.0f) << "the game's clock stood still";
    EXPECT_EQ(word(view, CameraTrigger_mi_State), CameraTrigger_C_StateWaitStart);
    // Along the row of handles and onto the new moon's: its rod goes in.
    ASSERT_TRUE(StepUntil(2900, [&] { return Var<int32_t>(GP13_MoonRods_mi_RodsInColumn) == 2; }))
        << "the new moon's plate never handed its rod over; hero at " << hero->pst_Matrices[0].T.x << " "
        << hero->pst_Matrices[0].T.y;
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(Loaded("NewMoonRod")), Loaded("MoonSocket0"));
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_RodFlags), 0);
    auto turned = [](OBJ_tdst_GameObject* o) {
        float a = 0.0f;
        if (const AI_Instance* ai = AI_pst_GetInstance(o)) std::memcpy(&a, ai->pc_VarsBuffer + IO_RotatingLever_mf_Angle, 4);
        return a;
    };
    // Lever A pushed on a second quarter from its other side: level 2.
    ASSERT_TRUE(StepUntil(3500, [&] { return Var<int32_t>(GP13_MoonRods_mi_Level) == 2; })) << "the column stayed at 1";
    EXPECT_NEAR(turned(lever), 3.141593f, 1e-4f);
    EXPECT_NEAR(Loaded("MoonColumn")->pst_Matrices[0].T.z, -76.6422f, 1e-3f);
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_RodsInColumn), 2);
    // Lever B pushed a quarter: the column turns back, and the crescent's
    // arm comes into line, whose view holds his pad for a moment.
    OBJ_tdst_GameObject* lever_b = Loaded("MoonLeverB");
    ASSERT_TRUE(StepUntil(4300, [&] { return Var<int32_t>(GP13_MoonRods_mi_MoveRunning) != 0; }))
        << "his push of lever B never reached the puzzle";
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_Step), 3) << "not the turn back";
    ASSERT_TRUE(StepUntil(4400, [&] { return word(hero, Tarvo_mb_PadInputEnabled) == 0; }))
        << "the crescent's view never took his pad";
    EXPECT_FALSE(Var<int32_t>(GP13_MoonRods_mi_MoveRunning));
    EXPECT_NEAR(turned(lever_b), 1.570796f, 1e-4f);
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_Level), 2);
    ASSERT_TRUE(StepUntil(frame_ + 200, [&] { return word(hero, Tarvo_mb_PadInputEnabled) != 0; }))
        << "the crescent's view kept his pad";
    // South onto the crescent's handle: its rod goes in.
    ASSERT_TRUE(StepUntil(4900, [&] { return Var<int32_t>(GP13_MoonRods_mi_RodsInColumn) == 3; }))
        << "the crescent's plate never handed its rod over; hero at " << hero->pst_Matrices[0].T.x << " "
        << hero->pst_Matrices[0].T.y;
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(Loaded("CrescentMoonRod")), Loaded("MoonSocket1"));
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_RodFlags + 4), 0);
    // Lever B taken again from the side its handle now faces and turned a
    // quarter forward: the column turns forward.
    ASSERT_TRUE(StepUntil(5200, [&] { return Var<int32_t>(GP13_MoonRods_mi_MoveRunning) != 0; }))
        << "he did not turn lever B again; hero at " << hero->pst_Matrices[0].T.x << " " << hero->pst_Matrices[0].T.y;
    EXPECT_EQ(word(hero, Tarvo_mo_HeldObject), static_cast<int32_t>(plat::ToEngineAddress(lever_b)));
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_Step), 2) << "not the turn forward";
    ASSERT_TRUE(StepUntil(5400, [&] { return Still(); }));
    EXPECT_NEAR(turned(lever_b), 0.0f, 1e-4f);
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_Level), 2);
    // Lever A a third quarter on: level 3, the half moon's plate on.
    ASSERT_TRUE(StepUntil(5900, [&] { return Var<int32_t>(GP13_MoonRods_mi_Level) == 3; })) << "the column stayed at 2";
    EXPECT_NEAR(turned(lever), 4.712389f, 1e-4f);
    EXPECT_NEAR(Loaded("MoonColumn")->pst_Matrices[0].T.z, -71.6422f, 5e-3f);
    EXPECT_TRUE(StepUntil(frame_ + 30, [&] { return word(Loaded("MoonHandle2"), IO_PressurePlate_mi_Disabled) == 0; }))
        << "the half moon's plate stayed off";
    EXPECT_EQ(word(Loaded("MoonHandle1"), IO_PressurePlate_mi_Disabled), 1);
    // Onto it: the fourth rod goes in.
    ASSERT_TRUE(StepUntil(6700, [&] { return Var<int32_t>(GP13_MoonRods_mi_RodsInColumn) == 4; }))
        << "the half moon's plate never handed its rod over; hero at " << hero->pst_Matrices[0].T.x << " "
        << hero->pst_Matrices[0].T.y;
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(Loaded("HalfMoonRod")), Loaded("MoonSocket2"));
    // Lever A a last quarter on: the top, a double step, and the puzzle is
    // solved.
    ASSERT_TRUE(StepUntil(7400, [&] { return Phase() == 3; }))
        << "not solved: level " << Var<int32_t>(GP13_MoonRods_mi_Level) << " rods "
        << Var<int32_t>(GP13_MoonRods_mi_RodsInColumn);
    EXPECT_EQ(Var<int32_t>(GP13_MoonRods_mi_Level), 5);
    EXPECT_NEAR(turned(lever), 6.283185f, 1e-4f);
    EXPECT_NEAR(Loaded("MoonColumn")->pst_Matrices[0].T.z, -61.6422f, 5e-3f);
    // The rods slide into the holder's bones.
    ASSERT_TRUE(StepUntil(7700, [&] { return Phase() == 4; })) << "the rods did not slide";
    EXPECT_EQ(plat::ToEngineAddress(AI_EvalFunc_OBJFatherGetFast_C(Loaded("NewMoonRod"))),
              Var<uint32_t>(GP13_MoonRods_mo_Bone10));
    EXPECT_EQ(Beams(), 0u);
    // Onto the receptor's step: the light's view holds his pad while the
    // beams grow group by group, the last from the sockets to the holder,
    // up to thirteen at the end.
    ASSERT_TRUE(StepUntil(8100, [&] { return Var<int32_t>(GP13_MoonRods_mi_Step) > 40; }))
        << "the receptor's step did not start the light; hero at " << hero->pst_Matrices[0].T.x << " "
        << hero->pst_Matrices[0].T.y;
    ASSERT_TRUE(StepUntil(frame_ + 60, [&] { return word(hero, Tarvo_mb_PadInputEnabled) == 0; }))
        << "the light's view did not take his pad";
    ASSERT_TRUE(StepUntil(frame_ + 600, [&] { return Var<int32_t>(GP13_MoonRods_mi_Step) == 49; }))
        << "the sockets' beams never grew: step " << Var<int32_t>(GP13_MoonRods_mi_Step);
    EXPECT_EQ(Beams(), 9u) << "the sky's beam and the eight of the relays";
    Step();
    EXPECT_EQ(Beams(), 13u) << "the sockets' four";
    EXPECT_EQ(word(hero, Tarvo_mb_PadInputEnabled), 0);
    ASSERT_TRUE(StepUntil(frame_ + 300, [&] { return Phase() == 5; })) << "the beams did not end";
    EXPECT_EQ(Beams(), 13u);
    // The companion waited on the rock all along.
    OBJ_tdst_GameObject* companion = Loaded("Companion");
    ASSERT_NE(companion, nullptr);
    EXPECT_GT(companion->pst_Matrices[0].T.z, -1.0f) << "she fell off the rock";
    EXPECT_LT(companion->pst_Matrices[0].T.y, 15.0f);
    EXPECT_NE(word(companion, Nalith_mi_State), 4) << "she died";
}

// The same road played by the launcher, pictured from the chamber's view and
// heard. The pictures: the beams of the receptor and the relays in, the
// sockets' not yet (8390), the sockets' beams growing towards the holder's
// bones (8398, the light's step 49, as the played test above counts
// frames), drawn in full (8399), and the finished light (8600).
constexpr int kRelaysLit = 0, kSocketsGrowing = 1, kSocketsLit = 2, kFinished = 3;

// Where a point falls in a picture of the chamber's view: the camera at its
// zone's waypoint, looking at the holder 4 below it, 1 radian across.
std::array<double, 2> ChamberPixel(const std::array<double, 3>& p) {
    using V = std::array<double, 3>;
    auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto unit = [&](const V& a) {
        const double n = std::sqrt(dot(a, a));
        return V{a[0] / n, a[1] / n, a[2] / n};
    };
    auto cross = [](const V& a, const V& b) {
        return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const V eye{35.0, 4.0, -32.0}, at{35.0, 44.0, -45.1422};
    const V forward = unit({at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]});
    const V right = unit(cross(forward, {0.0, 0.0, 1.0})), down = cross(forward, right);
    const V d{p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
    const double focal = 1.0 / std::tan(0.5), z = dot(d, forward);
    return {400.0 * (1.0 + focal * dot(d, right) / z), 300.0 * (1.0 + focal / 0.75 * dot(d, down) / z)};
}

// The pixels that differ clearly between two pictures, every second of
// every second row, split by their distance to the nearest of `points`:
// near (within `radius`) each point, and far from all of them.
struct Changes {
    std::vector<int> near;
    int far = 0;
};
Changes ChangesAround(const Screenshot& a, const Screenshot& b, const std::vector<std::array<double, 2>>& points,
                      double radius) {
    Changes c;
    c.near.assign(points.size(), 0);
    for (uint32_t y = 0; y < 600; y += 2) {
        for (uint32_t x = 0; x < 800; x += 2) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) <= 30) continue;
            bool near = false;
            for (size_t i = 0; i < points.size(); ++i) {
                const double dx = x - points[i][0], dy = y - points[i][1];
                if (dx * dx + dy * dy <= radius * radius) {
                    ++c.near[i];
                    near = true;
                }
            }
            if (!near) ++c.far;
        }
    }
    return c;
}

// The runs of consecutive tenths in a list of tenths (a sound heard once
// each).
std::vector<size_t> Starts(const std::vector<size_t>& tenths) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < tenths.size(); ++i)
        if (i == 0 || tenths[i] > tenths[i - 1] + 1) starts.push_back(tenths[i]);
    return starts;
}

TEST(SampleMoonRodsRun, TheSocketsBeamsGrowToTheHolderInViewAndThePuzzleIsHeard) {
    SampleFolder& game = SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    const std::vector<int> pictures = {8390, 8398, 8399, 8600};
    testsupport::TempDir runtime;
    std::vector<Screenshot> shots;
    const testsupport::ProcessResult r = PlayShared("moon-rods.input", 8700, pictures, runtime, shots, true);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(shots.size(), pictures.size());

    // The holder's four bones, as the manifest places the holder and them.
    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const std::vector<float> holder = Floats(*ObjectNamed(manifest, "MoonHolder"), "position", 3);
    std::vector<std::array<double, 2>> bones;
    for (const char* name : {"MoonHolderBone10", "MoonHolderBone11", "MoonHolderBone12", "MoonHolderBone13"}) {
        const std::vector<float> b = Floats(*ObjectNamed(manifest, name), "position", 3);
        bones.push_back(ChamberPixel({holder[0] + b[0], holder[1] + b[1], holder[2] + b[2]}));
    }
    constexpr double kNear = 60.0;
    // At step 49 a beam grows at each bone, and nothing else changes.
    const Changes growing = ChangesAround(shots[kRelaysLit], shots[kSocketsGrowing], bones, kNear);
    for (size_t i = 0; i < bones.size(); ++i) EXPECT_GT(growing.near[i], 3) << "no beam at bone " << 10 + i;
    EXPECT_EQ(growing.far, 0);
    // A frame later they reach the bones: longer, and still only there.
    const Changes full = ChangesAround(shots[kRelaysLit], shots[kSocketsLit], bones, kNear);
    for (size_t i = 0; i < bones.size(); ++i) EXPECT_GT(full.near[i], growing.near[i]) << "bone " << 10 + i;
    EXPECT_EQ(full.far, 0);
    // And they stay lit once the light is done.
    const Changes finished = ChangesAround(shots[kSocketsLit], shots[kFinished], bones, kNear);
    for (size_t i = 0; i < bones.size(); ++i) EXPECT_LT(finished.near[i], full.near[i] / 4) << "bone " << 10 + i;

    // The sound: a grind and a thud for each of the six lever moves, a
    // rod's start and end for each of the four transfers, then the light's
    // call, its first beam and its end, in that order.
    const std::vector<int16_t> sound = WavFrames(runtime.Read("run.wav"));
    ASSERT_GT(sound.size(), 2u * 4410 * 1400) << "no capture";
    auto heard = [&](double hz) { return Starts(TenthsWithTone(sound, hz, hz - 60)); };
    const std::vector<size_t> grinds = heard(qartools::kMoonMoveStartHz), thuds = heard(qartools::kMoonMoveStopHz);
    ASSERT_EQ(grinds.size(), 6u);
    ASSERT_EQ(thuds.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_LT(grinds[i], thuds[i]) << "move " << i;
        if (i + 1 < 6) {
            EXPECT_LT(thuds[i], grinds[i + 1]) << "move " << i;
        }
    }
    const std::vector<size_t> outs = heard(qartools::kMoonTransferStartHz), ins = heard(qartools::kMoonTransferEndHz);
    ASSERT_EQ(outs.size(), 4u);
    ASSERT_EQ(ins.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_LT(outs[i], ins[i]) << "transfer " << i;
        if (i + 1 < 4) {
            EXPECT_LT(ins[i], outs[i + 1]) << "transfer " << i;
        }
    }
    // Played as the manifest's road goes: the full moon's rod before the
    // first move, the half moon's between the fifth and the sixth.
    EXPECT_LT(ins[0], grinds[0]);
    EXPECT_GT(outs[3], thuds[4]);
    EXPECT_LT(ins[3], grinds[5]);
    const std::vector<size_t> call = heard(qartools::kMoonLightStartHz), first = heard(qartools::kMoonFirstBeamHz),
                              end = heard(qartools::kMoonBeamsEndHz);
    ASSERT_EQ(call.size(), 1u);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_GT(call[0], thuds[5]);
    EXPECT_GT(first[0], call[0]);
    EXPECT_GT(end[0], first[0]);
}

}  // namespace
}  // namespace sampletest
