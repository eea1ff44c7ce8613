// The creatures of the warehouse end and the lighthouse rock. On the
// warehouse roof a thrower throws his spear in a curve at a point of the
// quay, where it sticks and stays. On the rock the gull keeps out of sight
// until the hero walks onto the landing, whose sector calls it in: it then
// flies its round of posts, banking into its turns. The komodo clings to
// the lighthouse's mast, its climb range the mast's length less 4 at either
// end; when the hero comes to the mast (his input script walks him there)
// it is spawned on its node; he takes hold of the mast and climbs it, and
// it climbs down toward him until it can bite.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ClimbNodeManager.h"
#include "GameScripts/Enemies/DrellKomodo.h"
#include "GameScripts/Enemies/ThrownWeapon.h"
#include "GameScripts/Enemies/WaypointFlyer.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

constexpr uint32_t kHidden = 0x200000u;
// Where the thrower aims: a point of the quay east of the guard's post.
constexpr MATH_tdst_Vector kSpearTarget{9.6f, -0.8f, 0.0f};
// The mast's axis and its two ends; the komodo's node and the side it
// clings to (its line event's direction points east).
constexpr float kMastX = -22.5f, kMastY = -2.0f, kMastBottom = 0.0f, kMastTop = 12.0f;
// The hero's behaviour on a column.
constexpr int32_t kOnColumn = 9;

class SampleCreatures : public ScriptedHarbour {
protected:
    static MATH_tdst_Vector Where(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    static float Apart(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
    static float Flat(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
        return std::hypot(a.x - b.x, a.y - b.y);
    }
    static bool Hidden(OBJ_tdst_GameObject* o) { return (o->ul_StatusFlags & kHidden) != 0; }
    // Whether the function of `key` runs on a track of an object's script.
    static bool OnTrack(OBJ_tdst_GameObject* o, int track, uint32_t key) {
        const AI_Instance* ai = AI_pst_GetInstance(o);
        const void* f = plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key));
        return ai && f && ai->apst_Tracks[track] == f;
    }
    static bool TrackEmpty(OBJ_tdst_GameObject* o, int track) {
        const AI_Instance* ai = AI_pst_GetInstance(o);
        return ai && !ai->apst_Tracks[track];
    }
    // The hero put at a place for three frames (a reload may make him anew).
    void Place(MATH_tdst_Vector at) {
        for (int i = 0; i < 3; ++i) {
            if (OBJ_tdst_GameObject* h = Loaded("Hero")) AI_EvalFunc_OBJPosSet_C(h, &at);
            Step();
        }
    }
    // The lighthouse list, taken through the way behind the sea gate.
    void ToTheRock() {
        StepTo(120);
        ASSERT_EQ(Loaded("RockGull"), nullptr) << "the rock comes with the lighthouse list";
        Place({-8.0f, 3.2f, 0.0f});
        ASSERT_TRUE(StepUntil(frame_ + 300, [&] { return Loaded("RockGull") != nullptr; })) << "the list never came";
        StepTo(frame_ + 30);
    }
};

TEST_F(SampleCreatures, TheThrowerOnTheRoofSticksHisSpearInTheQuay) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* spear = Loaded("Spear");
    ASSERT_NE(spear, nullptr);
    const MATH_tdst_Vector held = Where(spear);

    // Out of sight by his side for three seconds, while he stands seen on
    // the roof.
    StepTo(150);
    EXPECT_FALSE(Hidden(Loaded("SpearThrower")));
    EXPECT_TRUE(Hidden(spear));
    EXPECT_LT(Apart(Where(spear), held), 1e-4f);
    EXPECT_EQ(Var<float>(spear, ThrownWeapon_mf_ImpactTime), 0.0f);
    EXPECT_TRUE(TrackEmpty(spear, 2));

    // Then the curve: it leaves the roof, comes down on the quay in front of
    // the warehouse and stops where it meets the stones.
    bool flew = false;
    float lowest_in_flight = held.z;
    ASSERT_TRUE(StepUntil(450, [&] {
        if (OnTrack(spear, 2, ThrownWeapon_C_Key_trk_Flight)) {
            flew = true;
            lowest_in_flight = std::min(lowest_in_flight, Where(spear).z);
        }
        return Var<float>(spear, ThrownWeapon_mf_ImpactTime) > 0.0f;
    })) << "the spear never struck";
    EXPECT_TRUE(flew);
    EXPECT_FALSE(Hidden(spear)) << "the launch shows it";
    EXPECT_GE(lowest_in_flight, 0.0f) << "never under the quay";
    EXPECT_EQ(Var<int32_t>(spear, ThrownWeapon_mi_FlightMode), ThrownWeapon_C_Curve);
    EXPECT_EQ(Var<uint32_t>(spear, ThrownWeapon_mo_Thrower), plat::ToEngineAddress(Loaded("SpearThrower")));
    const MATH_tdst_Vector end = Where(spear);
    EXPECT_LT(Flat(end, kSpearTarget), 0.15f) << end.x << " " << end.y;
    EXPECT_GE(end.z, 0.0f);
    EXPECT_LT(end.z, 0.15f) << "its point in the stones";
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(spear), 0) << "nothing more to meet";
    StepTo(frame_ + 2);
    EXPECT_TRUE(OnTrack(spear, 2, ThrownWeapon_C_Key_trk_Expire));

    // It stays, seen: a throw of the thrower's kind is not cleared away.
    StepTo(frame_ + 20 * 60);
    ASSERT_EQ(Loaded("Spear"), spear);
    EXPECT_NE(spear->ul_StatusFlags & OBJ_C_StatusFlag_Live, 0u);
    EXPECT_FALSE(Hidden(spear));
    EXPECT_LT(Apart(Where(spear), end), 1e-4f);
}

TEST_F(SampleCreatures, TheLandingCallsTheGullInAndItFliesItsRoundBanking) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_NO_FATAL_FAILURE(ToTheRock());
    OBJ_tdst_GameObject* gull = Loaded("RockGull");
    ASSERT_NE(gull, nullptr);
    const std::set<OBJ_tdst_GameObject*> posts = {Loaded("RockGullPost0"), Loaded("RockGullPost1"),
                                                  Loaded("RockGullPost2"), Loaded("RockGullPost3")};

    // Away until the hero comes.
    EXPECT_TRUE(Hidden(gull));
    EXPECT_TRUE(TrackEmpty(gull, 2));
    const MATH_tdst_Vector parked = Where(gull);
    StepTo(frame_ + 60);
    EXPECT_TRUE(Hidden(gull));
    EXPECT_LT(Apart(Where(gull), parked), 1e-4f);

    // On the landing: called in, shown, flying in the round's network.
    Place({-12.0f, 2.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 30, [&] { return !Hidden(gull); })) << "the gull never came";
    EXPECT_TRUE(OnTrack(gull, 2, WaypointFlyer_C_Key_trk_Fly));
    EXPECT_NE(Var<uint32_t>(gull, WaypointFlyer_mo_Network), 0u);
    EXPECT_EQ(posts.count(AI_pst_LiveObject(Var<uint32_t>(gull, WaypointFlyer_mo_Waypoint))), 1u);

    // Ten seconds of its flight: at its speeds, from post to post, banking
    // into the turns and never past the steepest bank.
    std::set<OBJ_tdst_GameObject*> made_for;
    float steepest = 0.0f;
    MATH_tdst_Vector last = Where(gull);
    for (int f = 0; f < 600; ++f) {
        Step();
        SCOPED_TRACE(frame_);
        const MATH_tdst_Vector at = Where(gull);
        ASSERT_FALSE(Hidden(gull));
        const float speed = Apart(at, last) * 60.0f;
        ASSERT_GE(speed, 4.0f - 0.05f);
        ASSERT_LE(speed, 6.0f + 0.05f);
        last = at;
        const float bank = Var<float>(gull, WaypointFlyer_mf_Bank);
        ASSERT_LE(std::fabs(bank), 0.7854f);
        steepest = std::max(steepest, std::fabs(bank));
        OBJ_tdst_GameObject* post = AI_pst_LiveObject(Var<uint32_t>(gull, WaypointFlyer_mo_Waypoint));
        ASSERT_EQ(posts.count(post), 1u);
        made_for.insert(post);
    }
    EXPECT_GE(made_for.size(), 3u) << "it keeps to one post";
    EXPECT_GT(steepest, 0.2f) << "it never banks";
}

TEST_F(SampleCreatures, TheKomodoClingsToTheMastAndClimbsTowardTheHeroThere) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_NO_FATAL_FAILURE(ToTheRock());
    OBJ_tdst_GameObject* komodo = Loaded("MastKomodo");
    OBJ_tdst_GameObject* manager = Loaded("MastNodes");
    OBJ_tdst_GameObject* node0 = Loaded("MastNode0");
    OBJ_tdst_GameObject* node1 = Loaded("MastNode1");
    ASSERT_TRUE(komodo && manager && node0 && node1);

    // The manager reads the mast by its rungs: one column, its two ends.
    EXPECT_EQ(Var<int32_t>(manager, ClimbNodeManager_mi_ColumnCount), 1);
    EXPECT_FLOAT_EQ(Var<float>(manager, ClimbNodeManager_maf_ColumnBottom_Data), kMastBottom);
    EXPECT_FLOAT_EQ(Var<float>(manager, ClimbNodeManager_maf_ColumnTop_Data), kMastTop);
    EXPECT_EQ(Var<int32_t>(manager, ClimbNodeManager_mai_NodeCounts_Data), 2);
    // Nothing calls the komodo while the hero is away.
    EXPECT_TRUE(TrackEmpty(komodo, 2));
    const float start_height = Where(komodo).z;

    // The hero south of the mast, his pad live and his life back after the
    // list's reload; his input walks him north to the mast's foot.
    Place({kMastX, kMastY - 1.3f, 0.0f});
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    Tarvo_fn_SetPadInputEnabled(hero, 1);
    aivars::Int(AI_pst_GetInstance(hero), Tarvo_mi_Life) = 100;
    ASSERT_NO_FATAL_FAILURE(PlayInput("rock-mast.input"));
    ASSERT_TRUE(StepUntil(frame_ + 300, [&] { return !TrackEmpty(komodo, 2); })) << "never spawned";
    EXPECT_LT(Flat(Where(hero), {kMastX, kMastY, 0.0f}), 1.0f);

    // Spawned on its node, it clings 0.55 off the mast's axis on its west
    // side, and climbs between 4 above the foot and 4 below the top.
    EXPECT_EQ(AI_pst_LiveObject(Var<uint32_t>(komodo, DrellKomodo_mo_SpawnNode)), node0);
    EXPECT_EQ(Var<int32_t>(komodo, DrellKomodo_mi_ClimbKind), 1) << "a column";
    EXPECT_FLOAT_EQ(Var<float>(komodo, DrellKomodo_mf_ClimbBottom), kMastBottom + 4.0f);
    EXPECT_FLOAT_EQ(Var<float>(komodo, DrellKomodo_mf_ClimbTop), kMastTop - 4.0f);
    EXPECT_NEAR(Where(komodo).x, kMastX - 0.55f, 1e-3f);
    EXPECT_NEAR(Where(komodo).y, kMastY, 1e-3f);
    EXPECT_EQ(aivars::Elem2<uint32_t>(AI_pst_GetInstance(manager), ClimbNodeManager_maao_Occupants_Data,
                                      ClimbNodeManager_C_Columns, 0, 0),
              plat::ToEngineAddress(komodo))
        << "its node taken";

    // The free node waits 2.5 above his chest, and he counts as near.
    Step();
    EXPECT_NEAR(Where(node1).z, Where(hero).z + 1.0f + 2.5f, 1e-3f);
    EXPECT_LT(Flat(Where(node1), {kMastX, kMastY, 0.0f}), 1e-3f);
    // He takes hold of the mast and, the key held, climbs it; the komodo
    // climbs down toward him, never up, until it can bite.
    float height = Where(komodo).z, climbed = 0.0f;
    bool held = false;
    ASSERT_TRUE(StepUntil(frame_ + 400, [&] {
        const float now = Where(komodo).z;
        EXPECT_LE(now, height + 1e-4f) << "frame " << frame_;
        height = now;
        held = held || Var<int32_t>(hero, Tarvo_mi_BehaviourState) == kOnColumn;
        climbed = std::max(climbed, Where(hero).z);
        return OnTrack(komodo, 2, DrellKomodo_C_Key_trk_Attack);
    })) << "it never came within reach; at " << Where(komodo).z;
    EXPECT_TRUE(held) << "he never took hold of the mast";
    EXPECT_GT(climbed, 1.0f) << "he never climbed";
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_BehaviourState), kOnColumn);
    EXPECT_LT(Flat(Where(hero), {kMastX, kMastY, 0.0f}), 1.0f) << "on the mast";
    EXPECT_LT(Where(komodo).z, start_height - 1.0f);
    MATH_tdst_Vector chest = Where(hero);
    chest.z += 1.0f;
    EXPECT_LT(Apart(Where(komodo), chest), 3.5f);
    EXPECT_EQ(Var<int32_t>(komodo, DrellKomodo_mi_SubState), DrellKomodo_C_StateAttacking);
    EXPECT_NEAR(Where(komodo).x, kMastX - 0.55f, 1e-3f) << "still on the mast";
}

// The same climb played from the harbour's start by the input alone: the
// road to the rock, the walk across it to the mast, which he takes hold of
// as he comes to it, and up it; the komodo, spawned as he comes, climbs
// down toward him within its range on the mast and comes within reach.
TEST_F(SampleCreatures, PlayedFromTheHarbourHeClimbsTheMastAndTheKomodoComesDownToHim) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    // The script counts the run's pictures; here the harbour's first frame
    // (the run's picture 76) is frame 0.
    {
        plat::input::InputScript script;
        ASSERT_TRUE(plat::input::LoadInputScript(ManifestDir() + "/rock-mast-climb.input", script));
        ASSERT_TRUE(script.notes.empty());
        for (plat::input::ScriptEvent& e : script.events) {
            ASSERT_GE(e.frame, 76u);
            e.frame -= 76;
        }
        plat::input::PlayInputScript(std::move(script));
        PCTimer_UpdateWithMeasured(clock_);
    }
    ASSERT_TRUE(StepUntil(1100, [&] { return Loaded("MastKomodo") != nullptr; })) << "never on the rock";
    OBJ_tdst_GameObject* komodo = Loaded("MastKomodo");
    const float start_height = Where(komodo).z;
    EXPECT_TRUE(TrackEmpty(komodo, 2));

    // Across the rock to the mast: the komodo is called as he comes, and he
    // takes hold of the mast, never having been put anywhere.
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(StepUntil(2300, [&] { return Var<int32_t>(hero, Tarvo_mi_BehaviourState) == kOnColumn; }))
        << "he never took hold of the mast; he is at " << Where(hero).x << " " << Where(hero).y;
    EXPECT_LT(Flat(Where(hero), {kMastX, kMastY, 0.0f}), 1.0f) << "on the mast";
    EXPECT_FALSE(TrackEmpty(komodo, 2)) << "never spawned";
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 100);

    // Its range on the mast: 4 above the foot to 4 below the top (its node
    // is above it, where it comes from).
    EXPECT_FLOAT_EQ(Var<float>(komodo, DrellKomodo_mf_ClimbBottom), kMastBottom + 4.0f);
    EXPECT_FLOAT_EQ(Var<float>(komodo, DrellKomodo_mf_ClimbTop), kMastTop - 4.0f);
    // He climbs; it climbs down toward him, never up, and never below its
    // range, until it can bite, inside its range.
    float height = Where(komodo).z, climbed = 0.0f;
    ASSERT_TRUE(StepUntil(frame_ + 400, [&] {
        const float now = Where(komodo).z;
        EXPECT_LE(now, height + 1e-4f) << "frame " << frame_;
        EXPECT_GE(now, kMastBottom + 4.0f - 1e-3f) << "frame " << frame_;
        height = now;
        climbed = std::max(climbed, Where(hero).z);
        return OnTrack(komodo, 2, DrellKomodo_C_Key_trk_Attack);
    })) << "it never came within reach; at " << Where(komodo).z << ", he at " << Where(hero).z;
    EXPECT_GT(climbed, 1.0f) << "he never climbed";
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_BehaviourState), kOnColumn) << "off the mast";
    EXPECT_LT(Where(komodo).z, start_height - 1.0f) << "it never came down";
    EXPECT_LE(Where(komodo).z, kMastTop - 4.0f + 1e-3f) << "above its range";
    MATH_tdst_Vector chest = Where(hero);
    chest.z += 1.0f;
    EXPECT_LT(Apart(Where(komodo), chest), 3.5f);
    EXPECT_EQ(Var<int32_t>(komodo, DrellKomodo_mi_SubState), DrellKomodo_C_StateAttacking);
    EXPECT_NEAR(Where(komodo).x, kMastX - 0.55f, 1e-3f) << "still on the mast";
}

}  // namespace
}  // namespace sampletest
