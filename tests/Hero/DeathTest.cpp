// The hero's entry into death.

#include <algorithm>

#include "GameScripts/Hero/TarvoDeath.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using edgeworld::EdgeWorldTest;

struct DieCase {
    const char* what;
    // A transition of -2 stands for none, and the requested action 426 then plays directly; with
    // 400, that action plays first.
    int32_t state, force, transition;
    bool acts;
    int32_t action;  // the current action afterwards
};
class HeroDie : public EdgeWorldTest, public testing::WithParamInterface<DieCase> {
protected:
    // The function the hero's track runs, and the dying track's record.
    AI_Function* TrackOf(int track) const { return InstanceOf(hero)->apst_Tracks[track]; }
    // AI_ResolveKey hands back the key itself when it finds nothing, which becomes null here;
    // otherwise the result is an engine address that has to be converted.
    static AI_Function* Dying() {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, Tarvo_C_Key_trk_Dying);
        return a == Tarvo_C_Key_trk_Dying ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
};

TEST_P(HeroDie, EntersStateTwentyOneOnTheDeathTrack) {
    const DieCase& c = GetParam();
    scriptmodel::ModelObject d;
    d.name = "Director";
    d.layout = "ActorDirector";
    d.position = {-15, 14, 0};
    d.key = Tarvo_C_Obj_ActorDirector;
    Add(d);
    scriptmodel::ModelObject h = Hero({}, 440);
    // Loads the dying track with the hero, so that its key resolves and Dying() is not null.
    h.functions = {Tarvo_C_Key_trk_Dying};
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, {0, 0, 0}));
    SetInt(hero, "mi_BehaviourState", c.state);
    SetInt(hero, "mi_MoveId", 1031);
    ASSERT_NE(Dying(), nullptr);
    // Track 2 must start out different, or the check at the end would prove nothing.
    ASSERT_NE(TrackOf(2), Dying());
    // Life and invulnerability start nonzero so that their clearing shows.
    SetInt(hero, "mi_Life", 40);
    SetInt(hero, "mb_Invulnerable", 1);
    AI_EvalFunc_ACTActionSet_C(hero, 1);
    Tarvo_fn_Die(hero, 426, c.transition, 16, 2, 3.0f, c.force);
    // Checked before the branch, since a refused death has an expected action too: the 1 set
    // above.
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), c.action);
    const std::vector<int32_t> told = CompanionMessages();
    if (!c.acts) {
        EXPECT_EQ(GetInt(hero, "mi_Life"), 40);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1031);
        EXPECT_TRUE(told.empty());
        EXPECT_EQ(GetInt(Object("Director"), "mi_MusicHold"), 0);
        EXPECT_NE(TrackOf(2), Dying());
        return;
    }
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 21);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 2102);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 0);
    EXPECT_EQ(GetInt(hero, "mb_Invulnerable"), 0);
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_DeathDelay"), 3.0f);
    EXPECT_NEAR(GetFloat(hero, "mf_DeathTime"), Now(), 1e-4f);
    EXPECT_EQ(std::count(told.begin(), told.end(), 331), 1);
    // The director holds the combat music for the death.
    EXPECT_EQ(GetInt(Object("Director"), "mi_MusicHold"), 1);
    EXPECT_EQ(TrackOf(2), Dying());
}

// State 21 is the one a death enters, so a second call is refused unless forced. In the forced
// case the state is 21 beforehand, and the move id going from 1031 to 2102 is what shows that the
// call acted.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroDie,
    testing::Values(DieCase{"alive, plain action", 3, 0, -2, true, 426},
                    DieCase{"alive, through a transition", 4, 0, 400, true, 400},
                    DieCase{"already dead", 21, 0, -2, false, 1},
                    DieCase{"already dead, forced", 21, 1, -2, true, 426}));

}  // namespace
