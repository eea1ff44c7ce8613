// Bodily contact on the perception track: two enemies that bump into each
// other both step aside, away from the contact point and along their own
// sight; a player-side character whose attack value is 8192 moves nobody.

#include <gtest/gtest.h>

#include <cmath>

#include "EnemyFixture.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainPerceptionTrack.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::BrainTest;

class Contact : public BrainTest {
protected:

    // Two enemies 0.8 apart on the x axis facing each other (bodies of
    // radius 0.5), both running the perception track; with `hero`, a
    // player-side character instead of the second enemy.
    void Start(bool hero) {
        hero_ = hero;
        // Each body has its own zone set and a sphere cob that the other's
        // zone meets.
        AddManifest("[cob 0x0B1000C1]\nsphere = 0 0 0.5 0.45\nmaterials = 0x0B100018\nmaterial = 1\n\n"
                    "[cobset 0x0B1000C2]\ncob = 0x0B1000C1\n\n"
                    "[cob 0x0B1000C3]\nsphere = 0 0 0.5 0.45\nmaterials = 0x0B100018\nmaterial = 1\n\n"
                    "[cobset 0x0B1000C4]\ncob = 0x0B1000C3\n\n"
                    "[zonedef 0x0B1000C5]\nzone = sphere 0 0 0.5 0.5 collide\n\n"
                    "[zoneset 0x0B1000C6]\ndefinition = 0x0B1000C5\n\n"
                    "[zonedef 0x0B1000C7]\nzone = sphere 0 0 0.5 0.5 collide\n\n"
                    "[zoneset 0x0B1000C8]\ndefinition = 0x0B1000C7\n");
        const std::string cob = "identity+ = ColMap\nstatus = HasCobs\ncobs = 0x0B1000C2";
        const std::string cob2 = "identity+ = ColMap\nstatus = HasCobs\ncobs = 0x0B1000C4";
        scriptmodel::ModelObject g;
        g.name = "Guard";
        g.layout = "EnemyBrain";
        g.tracks = {EnemyBrain_C_Key_trk_Perception, 0, 0, 0, 0};
        g.actions = 10;
        g.body = true;
        g.fields = cob + "\nbox = -0.5 -0.5 0 0.5 0.5 1";
        g.zones = 0x0B1000C6;
        g.functions = RecordedTracks();
        Add(g);
        scriptmodel::ModelObject other;
        other.fields = cob2 + "\nbox = -0.5 -0.5 0 0.5 0.5 1";
        other.zones = 0x0B1000C8;
        other.name = "Other";
        other.layout = hero ? "Tarvo" : "EnemyBrain";
        other.position = {0.8f, 0.0f, 0.0f};
        other.body = true;
        other.actions = 10;
        Add(other);
        AddPlain("Global", {0.0f, -15.0f, 0.0f}, EnemyBrain_C_Obj_Global);
        AddPlain("Director", {0.0f, -17.0f, 0.0f}, EnemyBrain_C_Obj_ActorDirector);
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        this->other = Object("Other");
        ASSERT_NE(this->other, nullptr);
        Face(guard, 1.0f);
        Face(this->other, -1.0f);
        for (OBJ_tdst_GameObject* o : {guard, this->other}) {
            // Characters: the enemies' own custom bit, the hero's bit 2.
            AI_EvalFunc_OBJCustomBitsSet_C(o, o == this->other && hero ? 2u : 1u, 0u);
            if (o == this->other && hero) continue;
            SetInt(o, "mb_Started", 1);
            SetInt(o, "mi_Mode", 2);
        }
    }
    // Sight along +x (1) or -x (-1): the sight is minus the Y axis.
    static void Face(OBJ_tdst_GameObject* o, float x) {
        MATH_tdst_Vector sight{x, 0.0f, 0.0f};
        AI_EvalFunc_OBJSightSet_C(o, &sight);
    }
    // One frame; the ground clocks are kept fresh (the ground is not what
    // these tests watch).
    void Frame() {
        SetFloat(guard, "mf_GroundTime", float(AI_EvalFunc_TIMEGet_C()));
        if (!hero_) SetFloat(other, "mf_GroundTime", float(AI_EvalFunc_TIMEGet_C()));
        RunFrames(1);
    }
    // The push the enemy asked for, against what its contact gives.
    void ExpectAvoidMove(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* partner) {
        SCOPED_TRACE(o == guard ? "guard" : "other");
        ASSERT_EQ(GetInt(o, "mi_Pushing"), 1);
        EXPECT_EQ(GetFloat(o, "mf_PushSpeed"), 15.0f);
        EXPECT_LE(GetFloat(o, "mf_PushTimeLeft"), 0.2f);
        EXPECT_EQ(GetReference(o, "mo_LastBrainContact"), Word(partner));
        const MATH_tdst_Vector p = GetVector(o, "mv_Position");
        const MATH_tdst_Vector c = GetVector(o, "mv_BrainContactPoint");
        const MATH_tdst_Vector s = GetVector(o, "mv_Sight");
        MATH_tdst_Vector away{p.x - c.x, p.y - c.y, p.z - c.z};
        const float n = std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
        ASSERT_GT(n, 0.0f);
        MATH_tdst_Vector d{away.x / n + 2.5f * s.x, away.y / n + 2.5f * s.y, 0.0f};
        const float m = std::sqrt(d.x * d.x + d.y * d.y);
        const MATH_tdst_Vector pushed = GetVector(o, "mv_PushDirection");
        EXPECT_NEAR(pushed.x, d.x / m, 1e-5f);
        EXPECT_NEAR(pushed.y, d.y / m, 1e-5f);
        EXPECT_EQ(pushed.z, 0.0f);
        // Along its own sight, though pushed back a little by the contact.
        EXPECT_GT(pushed.x * s.x, 0.0f);
    }
    static uint32_t Word(const OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }

    OBJ_tdst_GameObject* other = nullptr;
    bool hero_ = false;
};

TEST_F(Contact, TwoEnemiesBumpingBothStepAside) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    for (int frame = 0; frame < 10 && (!GetInt(guard, "mi_Pushing") || !GetInt(other, "mi_Pushing")); ++frame)
        Frame();
    ExpectAvoidMove(guard, other);
    ExpectAvoidMove(other, guard);
}

struct PlayerSideCase {
    int32_t move;  // the hero's move, which gives the director his attack value
    int32_t attack_value;
    bool pushed;
};

class PlayerSideContact : public Contact, public testing::WithParamInterface<PlayerSideCase> {};

// Facing each other, the hero makes the enemy step aside (at speed 10),
// whatever the value of his action (only 8192 would spare it, which no
// move of his is worth).
TEST_P(PlayerSideContact, StepsAsideUnlessTheAttackValueIs8192) {
    const PlayerSideCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(true));
    SetInt(other, "mi_MoveId", c.move);
    int32_t value = -1;
    ActorDirector_fn_iGetActorAttackValue(Object(EnemyBrain_C_Obj_ActorDirector), &value, other);
    ASSERT_EQ(value, c.attack_value);
    for (int frame = 0; frame < 10 && !GetInt(guard, "mi_Pushing"); ++frame) Frame();
    ASSERT_EQ(GetReference(guard, "mo_LastBrainContact"), 0u) << "not taken for an enemy";
    EXPECT_EQ(GetInt(guard, "mi_Pushing"), c.pushed ? 1 : 0);
    EXPECT_EQ(GetFloat(guard, "mf_PushSpeed"), c.pushed ? 10.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerSideContact,
                         testing::Values(PlayerSideCase{1101, 50, true}, PlayerSideCase{1806, 230, true},
                                         PlayerSideCase{0, 0, true}));

}  // namespace
