// The registration track: the registry and director enrolment, the rest
// action and the removal callback.

#include <string>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainActionTracks.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Enemies/EnemyFixture.h"

namespace {

using enemydecide::DecisionTest;

class RegisterTrack : public DecisionTest {
public:
    // The enemy with its registration track on track 0, a registry and a
    // body object, loaded but not yet run.
    void Load(int32_t team = 2) {
        scriptmodel::ModelObject r;
        r.name = "Actors";
        r.layout = "Actor_Manager";
        r.key = Actor_Manager_C_ObjectKey;
        r.functions = {Actor_Manager_C_Key_trk_Messages, Actor_Manager_C_Key_trk_OnRemoved};
        Add(r);
        // A body that can carry modifiers (an extended object).
        AddManifest("[object 0x0B1E0300]\nworld = 0x0B100003\nname = \"Body\"\n"
                    "identity = BaseObject ExtendedObject\nposition = 0 0 1\n");
        Setup s;
        s.tracks = {EnemyBrain_C_Key_trk_Register, 0, 0, 0, 0};
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        registry = Object(Actor_Manager_C_ObjectKey);
        body = Object(0x0B1E0300u);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(registry, nullptr);
        I(EnemyBrain_mi_Team) = team;
        I(EnemyBrain_mo_Body) = int32_t(Ref(body));
        // Something other than both rest actions, to see which one is set.
        AI_EvalFunc_ACTActionSet_C(enemy, 40);
    }
    int32_t& RegistryInt(int32_t offset) {
        return *reinterpret_cast<int32_t*>(InstanceOf(registry)->pc_VarsBuffer + offset);
    }
    int32_t ActiveCount(int group) { return RegistryInt(Actor_Manager_mi_ActiveCount_Data + 4 * group); }
    uint32_t ActiveSlot(int group, int slot) {
        return uint32_t(RegistryInt(Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, group, slot)));
    }

    OBJ_tdst_GameObject* registry = nullptr;
    OBJ_tdst_GameObject* body = nullptr;
};

TEST_F(RegisterTrack, EnrolsTheEnemyInGroupOneAndWithTheDirectorAsItsTeam) {
    ASSERT_NO_FATAL_FAILURE(Load(1));
    ASSERT_NO_FATAL_FAILURE(enemytest::GivePaletteFx(body));
    I(EnemyBrain_mi_PaletteFx) = 1;
    RunFrames(1);
    EXPECT_EQ(ActiveCount(1), 1);
    EXPECT_EQ(ActiveSlot(1, 0), Ref(enemy));
    EXPECT_EQ(ActiveCount(0), 0);
    EXPECT_EQ(ActiveCount(2), 0);
    // The director lists it among the enemies (type 1), not the protagonists.
    EXPECT_EQ(GetObject(director, "mk_Enemy0"), enemy);
    EXPECT_EQ(GetReference(director, "mk_Protagonist0"), 0u);
    EXPECT_TRUE(Reports().empty());
    // The body's palette effect is set up (its fixed parameters).
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 1), 10.0f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 11), 2.5f);
}

// Enrolment happens once: the track leaves itself, so later frames neither
// list the enemy again (which the registry would report) nor add another
// removal callback.
TEST_F(RegisterTrack, RunsOnceAndLeavesItsTrack) {
    ASSERT_NO_FATAL_FAILURE(Load(1));
    RunFrames(1);
    EXPECT_EQ(Track(0), nullptr);
    const int32_t callbacks = InstanceOf(enemy)->i_NbCallbacks;
    EXPECT_EQ(callbacks, 1);
    AI_EvalFunc_ACTActionSet_C(enemy, 40);
    RunFrames(3);
    EXPECT_EQ(ActiveCount(1), 1);
    EXPECT_EQ(InstanceOf(enemy)->i_NbCallbacks, callbacks);
    EXPECT_EQ(KitAction(), 40) << "the rest action is not set again";
    EXPECT_TRUE(Reports().empty());
}

// With re-evaluation on, registering shows the stance on the body's noise
// modifiers 9 and 10: out of it, 9 set and 10 clear; engaged, the reverse.
class RegisterStance : public RegisterTrack, public testing::WithParamInterface<int32_t> {};

TEST_P(RegisterStance, TheBodyShowsTheStanceOnItsNoiseModifiers) {
    const int32_t engaged = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(1));
    for (int i = 0; i < 11; ++i) ASSERT_NE(enemytest::AppendModifier(body, MDF_C_Type_LightShafts), nullptr);
    I(EnemyBrain_mb_ReevaluateOn) = 1;
    I(EnemyBrain_mb_Engaged) = engaged;
    RunFrames(1);
    auto flag = [&](uint32_t i) {
        MDF_tdst_Modifier* m = MDF_FindModifier(body, MDF_C_Type_LightShafts, i, MDF_C_FindByPosition);
        return m && (m->ul_Flags & MDF_C_Inactive) != 0;
    };
    EXPECT_EQ(flag(9), engaged == 0);
    EXPECT_EQ(flag(10), engaged == 1);
    EXPECT_FALSE(flag(8)) << "the other modifiers are left alone";
}

INSTANTIATE_TEST_SUITE_P(Stances, RegisterStance, testing::Values(0, 1));

TEST_F(RegisterTrack, ADirectorRefusalIsReported) {
    ASSERT_NO_FATAL_FAILURE(Load(2));
    // Every protagonist place taken: the director refuses a sixth.
    for (int i = 0; i < 5; ++i) SetObject(director, "mk_Protagonist" + std::to_string(i), director);
    RunFrames(1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetObject(director, "mk_Protagonist" + std::to_string(i)), director);
    bool reported = false;
    for (const std::string& r : Reports()) reported |= r.find("refused") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(ActiveCount(1), 1) << "the registry keeps it all the same";
}

struct RestCase {
    int32_t director_state;
    int32_t link_wait;
    int32_t action;
};

class RegisterRest : public RegisterTrack, public testing::WithParamInterface<RestCase> {};

TEST_P(RegisterRest, TheRestActionFollowsTheDirectorStateAndTheLinkWait) {
    const RestCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load());
    SetInt(director, "mi_MusicRunning", c.director_state);
    // A link of flag 0x400 holds the enemy 2 s from when it was taken.
    I(EnemyBrain_mb_LinkWait) = c.link_wait;
    I(EnemyBrain_mi_LinkFlags) = 0x400;
    F(EnemyBrain_mf_LinkTime) = Now() - 1.0f;
    RunFrames(1);
    EXPECT_EQ(KitAction(), c.action);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegisterRest,
                         testing::Values(RestCase{0, 0, 0}, RestCase{3, 0, 16}, RestCase{0, 1, 16},
                                         RestCase{1, 1, 16}));

TEST_F(RegisterTrack, RemovalFromTheWorldRunsTheRemovalTrackAsTheEnemy) {
    ASSERT_NO_FATAL_FAILURE(Load());
    AI_RunEventCallbacks(enemy, 6);
    ASSERT_EQ(I(EnemyBrain_mb_Dead), 0) << "no callback before registration";
    RunFrames(1);
    AI_RunEventCallbacks(enemy, 6);
    EXPECT_EQ(I(EnemyBrain_mb_Dead), 1);
}

}  // namespace
