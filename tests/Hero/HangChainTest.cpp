// The hang action chain, the ledge landing, the side landing probe, the grab
// point below the hero and the bumps against a nearby edge.

#include <cmath>

#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoHang.h"
#include "GameScripts/Hero/TarvoHangChain.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

using edgeworld::Block;
using edgeworld::EdgeWorldTest;

constexpr float kFar = 100000.0f;

class HeroEdgeSearch : public EdgeWorldTest {
protected:
    void Load() { ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(Hero({}, 420), {-10, 0, 0}, {1, 0, 0})); }
};

// Standing on a tower's top at its edge, his back to the drop: the grab
// search below keeps the highest edge that faces him within the drop to the
// floor plus 0.1.
struct BelowCase {
    const char* what;
    float tower;                 // the tower's top
    std::vector<float> ledges;   // heights of edges on the tower's face
    float expected;              // the grab point's height, or kFar
};
class HeroGrabBelow : public HeroEdgeSearch, public testing::WithParamInterface<BelowCase> {};

TEST_P(HeroGrabBelow, KeepsTheHighestEdgeWithinTheDrop) {
    const BelowCase& c = GetParam();
    // The tower's face at x = -12 faces +x; he stands on it facing -x.
    Block tower{"Tower", {-14, -2, 0}, {-12, 2, c.tower}, {}};
    for (float z : c.ledges) {
        char line[96];
        std::snprintf(line, sizeof line, "-12 2 %g -12 -2 %g 0x1000A 1 0 0", z, z);
        tower.lines.push_back(line);
    }
    extra.push_back(tower);
    ASSERT_NO_FATAL_FAILURE(Load());
    Place({-11.9f, 0, c.tower}, {-1, 0, 0});
    int32_t value = -1;
    Tarvo_fn_iFindGrabPointBelow(hero, &value);
    const MATH_tdst_Vector g = GetVector(hero, "mv_GrabPoint");
    if (c.expected == kFar) {
        EXPECT_EQ(g.x, kFar);
        EXPECT_EQ(value, 0);
    } else {
        EXPECT_NEAR(g.z, c.expected, 1e-3f);
        EXPECT_NEAR(g.x, -12.0f, 1e-3f);
        EXPECT_EQ(value, 0x1000A);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeroGrabBelow,
    testing::Values(BelowCase{"the top edge itself", 4.0f, {4.0f}, 4.0f},
                    BelowCase{"the highest of two", 6.0f, {2.0f, 4.5f}, 4.5f},
                    BelowCase{"4.1 below after a 4-unit drop", 4.0f, {-0.1f + 0.0f}, -0.1f},
                    BelowCase{"4.2 below is beyond the drop", 4.0f, {-0.2f}, kFar},
                    BelowCase{"0.6 above his feet is too high", 4.0f, {4.6f}, kFar}));

TEST_F(HeroEdgeSearch, TheCornerPointOfTheLedgeAndItsSideLedge) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const MATH_tdst_Vector a{3, -4, 2.3f}, b{3, 4, 2.3f}, c0{3, 4, 2.3f}, c1{4, 4, 2.3f}, d{-1, 0, 0};
    const MATH_tdst_Vector hand{3, 1, 2.3f};
    MATH_tdst_Vector t{};
    Tarvo_fn_vGetCornerPoint(hero, &t, &a, &b, &c0, &c1, &hand, &d, 0.0f);
    EXPECT_NEAR(t.y, 4.0f, 1e-4f);
    // The margin keeps the hand off the corner (the side ledge runs away
    // from the held edge's side).
    Tarvo_fn_vGetCornerPoint(hero, &t, &a, &b, &c0, &c1, &hand, &d, 0.15f);
    EXPECT_NEAR(t.y, 4.15f, 1e-4f);
    EXPECT_NEAR(t.x, 3.0f, 1e-4f);
    // Parallel edges, and edges without a horizontal length, give B.
    const MATH_tdst_Vector p0{3, 4, 2.3f}, p1{3, 8, 2.3f}, up0{3, 4, 2.3f}, up1{3, 4, 4.0f};
    Tarvo_fn_vGetCornerPoint(hero, &t, &a, &b, &p0, &p1, &hand, &d, 0.15f);
    EXPECT_EQ(t.y, 4.0f);
    Tarvo_fn_vGetCornerPoint(hero, &t, &a, &b, &up0, &up1, &hand, &d, 0.15f);
    EXPECT_EQ(t.y, 4.0f);
    Tarvo_fn_vGetCornerPoint(hero, &t, &up0, &up1, &c0, &c1, &hand, &d, 0.15f);
    EXPECT_EQ(t.z, 4.0f);
}

TEST_F(HeroEdgeSearch, TheNextEdgeIsTheOneJoinedAtEndOne) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The ledge and its side ledge around the corner at (3, 4).
    const MATH_tdst_Vector centre{3, 3, 2.3f};
    ASSERT_TRUE(AI_EvalFunc_COLQuerySphere_C(hero, 0, &centre, 1.5f));
    const MATH_tdst_Vector at{3, 3, 2.3f};
    const int32_t held = AI_EvalFunc_COLQueryNearestGet_C(0, &at, 1, 0x4FF40F);
    ASSERT_GE(held, 0);
    const MATH_tdst_Vector toward_corner{0, 1, 0};
    AI_EvalFunc_COLQueryHitOrient_C(0, held, &toward_corner);
    int32_t next = -2;
    Tarvo_fn_iFindNextEdge(hero, &next, 0, held);
    ASSERT_GE(next, 0);
    ASSERT_NE(next, held);
    MATH_tdst_Vector e0{}, e1{};
    AI_EvalFunc_COLQueryEndPointGet_C(0, next, 0, &e0);
    AI_EvalFunc_COLQueryEndPointGet_C(0, next, 1, &e1);
    EXPECT_NEAR(e0.x, 3.0f, 1e-4f) << "end 0 is the joined end";
    EXPECT_NEAR(e1.x, 4.0f, 1e-4f);
    // Toward the other end nothing joins the ledge but the high-kit edge;
    // a held index outside the record finds nothing.
    const MATH_tdst_Vector away{0, -1, 0};
    AI_EvalFunc_COLQueryHitOrient_C(0, held, &away);
    Tarvo_fn_iFindNextEdge(hero, &next, 0, held);
    EXPECT_EQ(next, -1) << "only the ledge itself within the query";
    Tarvo_fn_iFindNextEdge(hero, &next, 0, 10);
    EXPECT_EQ(next, -1);
    Tarvo_fn_iFindNextEdge(hero, &next, 0, -1);
    EXPECT_EQ(next, -1);
}

TEST_F(HeroEdgeSearch, TheBumpNearAnEdgeFacesItAndStopsHim) {
    ASSERT_NO_FATAL_FAILURE(Load());
    int32_t r = -1;
    Tarvo_fn_bBumpNearEdge(hero, &r);
    EXPECT_EQ(r, 0);
    Place({2.7f, 0, 2.1f}, {0, 1, 0});
    const MATH_tdst_Vector moving{0, 3, 0};
    AI_EvalFunc_DYNSpeedSet_C(hero, &moving);
    Tarvo_fn_bBumpNearEdge(hero, &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), 73) << "the transition into 399";
    MATH_tdst_Vector v{}, sight{};
    AI_EvalFunc_DYNSpeedGet_C(hero, &v);
    EXPECT_EQ(v.y, 0.0f);
    AI_EvalFunc_OBJSightGet_C(hero, &sight);
    EXPECT_NEAR(sight.x, 1.0f, 1e-4f);
    EXPECT_NEAR(GetFloat(hero, "mf_WallBumpTime"), Now(), 1e-4f);
}

// A ground report on a material of the 0x80000 kind under him stumbles him
// off it; any other ground does not.
TEST_F(HeroEdgeSearch, HeStumblesOnlyOnGroundOfTheEdgeKind) {
    ASSERT_NO_FATAL_FAILURE(Load());
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->pst_Reports, nullptr);
    COL_tdst_GameMaterial edge{}, plain{};
    edge.ul_Flags = 0x80000;
    plain.ul_Flags = 0x100;
    const struct {
        const char* what;
        uint32_t flags;
        COL_tdst_GameMaterial* material;
        int32_t stumbles;
    } cases[] = {
        {"ground of the edge kind", COL_C_Report_Ground, &edge, 1},
        {"plain ground", COL_C_Report_Ground, &plain, 0},
        {"a wall of the edge kind", COL_C_Report_Wall, &edge, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place({-10, 0, 0}, {1, 0, 0});
        world->ul_NbReports = 1;
        COL_tdst_Report& r = world->pst_Reports[0];
        r = {};
        r.pst_A = hero;
        r.st_Normal = {0.0f, 0.0f, 1.0f};
        r.ul_Flags = c.flags;
        r.pst_Material = c.material;
        int32_t out = -1;
        Tarvo_fn_bStumbleOnEdge(hero, &out);
        world->ul_NbReports = 0;
        EXPECT_EQ(out, c.stumbles);
        EXPECT_EQ(GetFloat(hero, "mf_WallBumpTime") == Now(), c.stumbles == 1);
        SetFloat(hero, "mf_WallBumpTime", -100.0f);
    }
}

}  // namespace

namespace {

// The hero on the hang action chain, with the Global object's pad tables.
class HeroChain : public edgeworld::EdgeWorldTest {
protected:
    void Load(int32_t action) {
        scriptmodel::ModelObject global;
        global.name = "Global";
        global.layout = "Global";
        global.key = Global_C_ObjectKey;
        global.position = {-15, 12, 0};
        Add(global);
        scriptmodel::ModelObject h = Hero({0, 0, Tarvo_C_Key_trk_HangActionChain, 0, 0}, 420);
        // 349: one item with flag 4; 348 and 351: two plain items.
        h.action_items = {{349, {4}}, {348, {0, 0}}, {351, {0, 0}}, {352, {0, 0}}};
        h.values = {"mb_PadInputEnabled 1", "mi_GrabRef -1"};
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, {-10, 0, 0}, {1, 0, 0}));
        global_ = Object(Global_C_ObjectKey);
        ASSERT_NE(global_, nullptr);
        SetFloat(global_, "maf_ButtonPressTimes", -100.0f, 0);
        SetInt(hero, "mi_BehaviourState", 7);
        AI_EvalFunc_ACTActionSet_C(hero, action);
    }
    // Button 0 of pad 0 pressed `ago` seconds before the next frame.
    void JumpPressed(float ago) { SetFloat(global_, "maf_ButtonPressTimes", Now() + 1.0f / 60.0f - ago, 0); }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    int32_t Item() const { return AI_EvalFunc_ACTCurrentItemGet_C(hero); }
    // The action's next item, as its animation's end would bring.
    void NextItem() { ACT_NextItem(hero, OBJ_pst_GetAnimData(hero)); }
    OBJ_tdst_GameObject* global_ = nullptr;
};

TEST_F(HeroChain, AJumpPressArmsTheDropWhichWaitsForItsItem) {
    ASSERT_NO_FATAL_FAILURE(Load(349));
    JumpPressed(0.2f);
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_GrabRef"), 1) << "armed by the item with flag 4";
    EXPECT_EQ(Action(), 349);
    // In 348 at item 0 nothing happens; at item 1 he drops with 356.
    AI_EvalFunc_ACTActionSet_C(hero, 348);
    JumpPressed(5.0f);
    RunFrames(1);
    EXPECT_EQ(Action(), 348);
    EXPECT_EQ(GetInt(hero, "mi_GrabRef"), 1);
    NextItem();
    ASSERT_EQ(Item(), 1);
    RunFrames(1);
    EXPECT_EQ(Action(), 356);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1042);
    EXPECT_EQ(GetInt(hero, "mi_GrabRef"), -1);
}

TEST_F(HeroChain, TheDropWaitsInAnyOtherAction) {
    ASSERT_NO_FATAL_FAILURE(Load(352));
    SetInt(hero, "mi_GrabRef", 1);
    NextItem();
    RunFrames(3);
    EXPECT_EQ(Item(), 1);
    EXPECT_EQ(Action(), 352);
    EXPECT_EQ(GetInt(hero, "mi_GrabRef"), 1);
}

TEST_F(HeroChain, AJumpPressTooOldDoesNotArmIt) {
    ASSERT_NO_FATAL_FAILURE(Load(349));
    JumpPressed(0.4f);
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_GrabRef"), -1);
    EXPECT_EQ(Action(), 350) << "the chain goes on";
}

// The chain's table: button 3 held sends 351 to 350 instead of 352.
struct ChainCase {
    int32_t action;
    bool held;
    int32_t next;
    int32_t button_after;
};
class HeroChainTable : public HeroChain, public testing::WithParamInterface<ChainCase> {};

TEST_P(HeroChainTable, TheNextAction) {
    const ChainCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(c.action));
    HoldButton(3, c.held);
    RunFrames(1);
    EXPECT_EQ(Action(), c.next);
    EXPECT_EQ(GetInt(hero, "mb_HangButton5"), c.button_after);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroChainTable,
                         testing::Values(ChainCase{351, false, 352, 0}, ChainCase{351, true, 350, 1},
                                         ChainCase{348, false, 351, 0}, ChainCase{348, true, 348, 0},
                                         ChainCase{352, true, 349, 1}, ChainCase{350, true, 348, 0}));

}  // namespace

namespace {

class HeroLedgeTracks : public edgeworld::EdgeWorldTest {
protected:
    void Load(uint32_t track, MATH_tdst_Vector at, MATH_tdst_Vector sight) {
        scriptmodel::ModelObject h = Hero({0, 0, track, 0, 0}, 420);
        h.functions = {Tarvo_C_Key_trk_LedgeShimmy};
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, at, sight));
    }
    bool OnLedgeTrack() const {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, Tarvo_C_Key_trk_LedgeShimmy);
        return a != Tarvo_C_Key_trk_LedgeShimmy && InstanceOf(hero)->apst_Tracks[2] == plat::FromEngineAddress(a);
    }
    void EndLayer() {
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        ASSERT_NE(l0, nullptr);
        l0->uw_Flags |= ANI_C_LayerEnded;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
};

// At the end of its animation the ledge landing plays 207 after 206 (208
// after event 700), and hands any other landing to the ledge track.
struct LedgeLandingCase {
    int32_t action;
    int32_t event700;
    int32_t next;
    bool to_ledge;
};
class HeroLedgeLanding : public HeroLedgeTracks, public testing::WithParamInterface<LedgeLandingCase> {};

TEST_P(HeroLedgeLanding, AtTheEndOfTheAnimation) {
    const LedgeLandingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(Tarvo_C_Key_trk_LedgeLanding, {-10, 0, 0}, {1, 0, 0}));
    AI_EvalFunc_ACTActionSet_C(hero, c.action);
    SetInt(hero, "mb_Event700", c.event700);
    RunFrames(1);
    EXPECT_EQ(Action(), c.action) << "nothing before the end";
    EndLayer();
    RunFrames(1);
    EXPECT_EQ(Action(), c.next);
    EXPECT_EQ(GetInt(hero, "mb_Event700"), c.to_ledge ? c.event700 : 0);
    EXPECT_EQ(OnLedgeTrack(), c.to_ledge);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroLedgeLanding,
                         testing::Values(LedgeLandingCase{206, 0, 207, false}, LedgeLandingCase{206, 1, 208, false},
                                         LedgeLandingCase{207, 0, 197, true}));

// The side probe: 1 to the side of the stick, 0.5 along his local -y (his
// sight), then 1.5 down from a unit above his feet: onto the ledge block's
// top, or over the drop.
struct SideCase {
    const char* what;
    MATH_tdst_Vector sight;
    float stick_x;
    bool found;
};
class HeroSideProbe : public HeroLedgeTracks, public testing::WithParamInterface<SideCase> {};

TEST_P(HeroSideProbe, FindsTheLandingPoint) {
    const SideCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(Tarvo_C_Key_trk_ProbeSideLanding, {3.2f, 0, 2.3f}, c.sight));
    Place({3.2f, 0, 2.3f}, c.sight);
    SetVector(hero, "mv_SideLandingPoint", {9, 9, 9});
    SetVector(hero, "mv_StickRaw", {c.stick_x, 0, 0});
    RunFrames(1);
    const MATH_tdst_Vector p = GetVector(hero, "mv_SideLandingPoint");
    if (c.found) {
        EXPECT_NEAR(p.z, 2.3f, 1e-3f);
        EXPECT_NEAR(p.x, 3.7f, 1e-3f);
        EXPECT_NEAR(std::fabs(p.y), 1.0f, 1e-3f);
    } else {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroSideProbe,
                         testing::Values(SideCase{"onto the top", {1, 0, 0}, 1.0f, true},
                                         SideCase{"the other side", {1, 0, 0}, -1.0f, true},
                                         SideCase{"over the drop", {-1, 0, 0}, 1.0f, false},
                                         SideCase{"the stick at rest", {1, 0, 0}, 0.0f, false}));

}  // namespace
