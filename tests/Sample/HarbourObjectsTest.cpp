// The harbour's interactive objects in play, under the sample's input
// script (crate-push.input): the hero walks into the loose crate, takes hold
// of it and pushes it west, and the crate crushes the first pot on its way;
// placed at the winch, he takes hold of its handle and pushes it round
// until it stops at a quarter turn, and its message rings the bell.

#include <cmath>
#include <cstring>

#include <SDL.h>

#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/IO_Breakable.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCwindow.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Platform/Input/InputScript.h"

namespace sampletest {
namespace {

class SampleObjects : public ScriptedHarbour {
protected:
    static MATH_tdst_Vector Where(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    // Puts the hero at a place facing a horizontal direction.
    void PlaceHero(MATH_tdst_Vector at, MATH_tdst_Vector facing) { PlaceAt(hero_, at, facing); }
    static bool Hidden(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJStatusFlagsGet_C(o) & 0x200000) != 0; }
    static int32_t Broken(OBJ_tdst_GameObject* o) {
        int32_t broken = -1;
        IO_Breakable_fn_bIsBroken(o, &broken);
        return broken;
    }

    OBJ_tdst_GameObject* hero_ = nullptr;
};

TEST_F(SampleObjects, TheCratePushedIntoAPotBreaksItAndTheWinchRingsTheBell) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    OBJ_tdst_GameObject* registry = Loaded("ObjectRegistry");
    OBJ_tdst_GameObject* crate = Loaded("DriftCrate");
    OBJ_tdst_GameObject* first_pot = Loaded("PotA");
    OBJ_tdst_GameObject* second_pot = Loaded("PotB");
    OBJ_tdst_GameObject* winch = Loaded("WinchPost");
    OBJ_tdst_GameObject* bell = Loaded("Bell");
    for (OBJ_tdst_GameObject* o : {hero_, registry, crate, first_pot, second_pot, winch, bell}) ASSERT_NE(o, nullptr);

    ASSERT_NO_FATAL_FAILURE(PlayInput("crate-push.input"));

    // Set up: the registry lists the crate (type 1), both pots (type 10)
    // and the winch (type 2).
    StepTo(100);
    const struct {
        OBJ_tdst_GameObject* object;
        int32_t type;
    } listed[] = {{crate, ObjectRegistry_C_Type_Box},
                  {first_pot, ObjectRegistry_C_Type_Breakable},
                  {second_pot, ObjectRegistry_C_Type_Breakable},
                  {winch, ObjectRegistry_C_Type_RotatingLever}};
    for (const auto& l : listed) {
        int32_t type = -1;
        ObjectRegistry_fn_iGetTypeOfObject(registry, l.object, &type);
        EXPECT_EQ(type, l.type);
    }

    // 1 m east of the crate, facing west: the quay's camera zone films him
    // from the south, and the script's A walks him west into the crate.
    const MATH_tdst_Vector crate_start = Where(crate);
    PlaceHero({crate_start.x + 1.0f, crate_start.y, 0.0f}, {-1.0f, 0.0f, 0.0f});
    StepTo(210);
    const MATH_tdst_Vector against = Where(hero_);
    EXPECT_LT(against.x, crate_start.x + 0.9f) << "he walked west";
    EXPECT_GT(against.x, crate_start.x + 0.5f) << "the crate stopped him";
    EXPECT_NEAR(against.y, crate_start.y, 0.2f);
    EXPECT_NEAR(Where(crate).x, crate_start.x, 0.05f);

    // F held: he takes hold of the crate's east side, a hold of its 0.8
    // side; A with it pushes the crate west until A is let go, and on the
    // way it runs into the first pot, which breaks.
    StepTo(260);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_BhvState), 25);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_ActionId), 2501);
    EXPECT_EQ(Var<uint32_t>(hero_, Tarvo_mo_HeldObject), plat::ToEngineAddress(crate));
    EXPECT_FLOAT_EQ(Var<float>(hero_, Tarvo_mf_GrabLength), 0.8f);
    int first_broken_at = 0;
    bool pushed_on = false;
    while (frame_ < 410) {
        Step();
        if (!first_broken_at && Broken(first_pot) == 1) first_broken_at = frame_;
        if (Var<int32_t>(hero_, Tarvo_mi_PushDirection) == 4) pushed_on = true;
    }
    EXPECT_TRUE(pushed_on) << "he never pushed";
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(crate), hero_) << "it follows him while he holds it";
    const float pushed = crate_start.x - Where(crate).x;
    EXPECT_GE(pushed, 2.0f);
    EXPECT_LT(pushed, 3.0f);
    EXPECT_NEAR(Where(crate).y, crate_start.y, 0.05f);
    ASSERT_NE(first_broken_at, 0) << "the crate never broke the first pot";
    EXPECT_EQ(Broken(second_pot), 0);
    // F let go: he lets go of it, and it stays where he left it.
    StepTo(450);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_BhvState), 3);
    EXPECT_EQ(Var<uint32_t>(hero_, Tarvo_mo_HeldObject), 0u);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(crate), nullptr);
    // 3 s after breaking the pot is hidden; the other stays.
    StepTo(first_broken_at + 175);
    EXPECT_FALSE(Hidden(first_pot));
    StepTo(first_broken_at + 185);
    EXPECT_TRUE(Hidden(first_pot));
    EXPECT_FALSE(Hidden(second_pot));

    // The winch: put south of its handle, facing it, he holds the action
    // button (he takes hold: it sets him beside the handle, facing across
    // it) and D (the quay's camera looks at him from the north-west: he
    // pulls it round): it turns until it stops at a quarter turn.
    const MATH_tdst_Vector post = Where(winch);
    StepTo(600);
    PlaceHero({post.x - 0.2f, post.y - 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(Var<int32_t>(bell, 0), 0) << "not rung yet";
    StepTo(640);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_BhvState), 25);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_ActionId), 2503);
    EXPECT_NE(Var<int32_t>(winch, IO_RotatingLever_mi_Flags) & IO_RotatingLever_C_Held, 0);
    int started = 0, turns = 0;
    while (frame_ < 900 && !(Var<int32_t>(winch, IO_RotatingLever_mi_Flags) & IO_RotatingLever_C_QuarterStop)) {
        Step();
        if (Var<float>(winch, IO_RotatingLever_mf_Angle) != 0.0f) {
            if (!started) started = frame_;
            ++turns;
        }
    }
    ASSERT_NE(started, 0) << "the winch never turned";
    // A quarter turn takes him two or three seconds. It stops at its first
    // limit, 90 degrees as its set-up converts them, a hair short of the
    // quarter turn's own target.
    const float limit = 90.0f * 0.017453f;
    EXPECT_GT(turns, 100);
    EXPECT_LT(turns, 195);
    EXPECT_EQ(Var<float>(winch, IO_RotatingLever_mf_FirstLimit), limit);
    EXPECT_EQ(Var<float>(winch, IO_RotatingLever_mf_Angle), limit);
    EXPECT_NE(Var<int32_t>(winch, IO_RotatingLever_mi_Flags) & IO_RotatingLever_C_AtFirst, 0);
    // Pushing on at the limit turns it no further.
    StepTo(frame_ + 10);
    EXPECT_EQ(Var<float>(winch, IO_RotatingLever_mf_Angle), limit);
    // Its limit message reached the bell, which rang once.
    StepTo(frame_ + 2);
    EXPECT_EQ(Var<int32_t>(bell, 0), 1);
    // F let go: he lets go of the handle.
    StepTo(930);
    EXPECT_EQ(Var<int32_t>(winch, IO_RotatingLever_mi_Flags) & IO_RotatingLever_C_Held, 0);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_BhvState), 3);
}

// The whole way by the keys alone, from his start (harbour-objects.input,
// the script a played run takes): to the crate, which he pushes west into
// the first pot, then to the winch, which he turns to its limit.
TEST_F(SampleObjects, FromHisStartThePlayerPushesTheCrateAndTurnsTheWinch) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    OBJ_tdst_GameObject* crate = Loaded("DriftCrate");
    OBJ_tdst_GameObject* first_pot = Loaded("PotA");
    OBJ_tdst_GameObject* winch = Loaded("WinchPost");
    OBJ_tdst_GameObject* bell = Loaded("Bell");
    for (OBJ_tdst_GameObject* o : {hero_, crate, first_pot, winch, bell}) ASSERT_NE(o, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("harbour-objects.input"));

    const MATH_tdst_Vector crate_start = Where(crate);
    StepTo(560);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_ActionId), 2501) << "he holds the crate";
    StepTo(760);
    EXPECT_GE(crate_start.x - Where(crate).x, 2.0f) << "pushed west";
    EXPECT_NEAR(Where(crate).y, crate_start.y, 0.05f);
    EXPECT_EQ(Broken(first_pot), 1);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_BhvState), 3) << "let go";
    StepTo(1300);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_ActionId), 2503) << "he holds the winch";
    StepTo(1530);
    EXPECT_EQ(Var<float>(winch, IO_RotatingLever_mf_Angle), 90.0f * 0.017453f);
    EXPECT_EQ(Var<int32_t>(bell, 0), 1);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_BhvState), 3) << "let go";
}

}  // namespace
}  // namespace sampletest
