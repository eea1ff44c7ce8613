// The mirror beam puzzle: reflection, the chain of beams from the source
// over two mirrors to a receptor in one frame or over two (by index order),
// the back of a mirror, a non-reflecting wall, the receptor's listeners,
// event, fade and going out, and the save record with its restore.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/MirrorBeams.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using leveltest::Hex;

constexpr uint32_t kMaterials = 0x0B1D0A00u;  // 1 plain, 2 reflecting
constexpr uint32_t kFirstObject = 0x0B1D0A10u;
constexpr uint32_t kOwner = 0x0B1D0A80u;
constexpr float kZ = 5.0f;  // above the fixture's wall
constexpr float kR2 = 0.70710678f;

std::vector<int32_t>& Fades() {
    static std::vector<int32_t> f;
    return f;
}

// Elements: the source S at (-10, 0), the mirror A at (0, 0) turning the
// beam from +x to +y, the mirror B at (0, 10) turning it from +y to +x, the
// receptor R at (10, 10); a plain wall block W at (0, -10). Element indices
// as a test orders them.
class Mirrors : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        Fades().clear();
        MirrorBeams_gpfn_FadeWatch = [](OBJ_tdst_GameObject*, int32_t v) { Fades().push_back(v); };
    }
    void TearDown() override {
        MirrorBeams_gpfn_FadeWatch = nullptr;
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        LevelTest::TearDown();
    }
    uint32_t Block(const std::string& name, float x, float y, int material) {
        const uint32_t cob = next_, key = next_ + 2;
        next_ += 3;
        AddManifest("[cob " + Hex(cob) + "]\nbox = -0.5 -0.5 -0.5 0.5 0.5 0.5\nmaterials = " + Hex(kMaterials) +
                    "\nmaterial = " + std::to_string(material) + "\n\n[cobset " + Hex(cob + 1) + "]\ncob = " +
                    Hex(cob) + "\n\n[object " + Hex(key) + "]\nworld = 0x0B100003\nname = \"" + name +
                    "\"\nidentity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\nposition = " +
                    leveltest::Num(x) + " " + leveltest::Num(y) + " " + leveltest::Num(kZ) +
                    "\nbox = -0.5 -0.5 -0.5 0.5 0.5 0.5\ncobs = " + Hex(cob + 1) + "\n");
        keys_[name] = key;
        return key;
    }
    // order: the element names by index.
    void Build(const std::vector<std::string>& order) {
        AddManifest("[materials " + Hex(kMaterials) + "]\nmaterial = 1 0 plain\nmaterial = 2 0x100000 mirror\n");
        AddGameState();
        AddRegistry();
        scriptmodel::ModelObject hero;
        hero.name = "Hero";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        hero.position = {-15.0f, -15.0f, 0.0f};
        Add(hero);
        Block("S", -10.0f, 0.0f, 2);
        Block("A", 0.0f, 0.0f, 2);
        Block("B", 0.0f, 10.0f, 2);
        Block("R", 10.0f, 10.0f, 1);
        Block("W", 0.0f, -10.0f, 1);
        for (const char* n : {"Listener", "Heard"}) {
            scriptmodel::ModelObject o;
            o.name = n;
            o.layout = "RegistryMarker";
            o.position = {-15.0f, 15.0f, 0.0f};
            Add(o);
        }
        scriptmodel::ModelObject p;
        p.name = "Puzzle";
        p.layout = "MirrorBeams";
        p.functions = {MirrorBeams_C_Key_trk_Init, MirrorBeams_C_Key_trk_Messages, MirrorBeams_C_Key_trk_Start,
                       MirrorBeams_C_Key_trk_SaveAndRemoveBeams, MirrorBeams_C_Key_trk_Main,
                       MirrorBeams_C_Key_trk_DrawBeams, MirrorBeams_C_Key_trk_Save};
        p.values = {"mk_owner " + std::to_string(kOwner), "mi_Sends[0] 1", "mi_Event[0] 31"};
        Add(p);
        Load();
        RunFrames(1);
        hero_ = Object(Tarvo_C_Obj_Hero);
        AI_EvalFunc_AIMainActorSet_C(hero_, 0);
        me = Object(std::string_view("Puzzle"));
        for (const char* n : {"Listener", "Heard"}) AI_EvalFunc_MSGBoxEnable_C(Object(std::string_view(n)));
        SetObject(Object(ObjectRegistry_C_ObjectKey), "mo_Listeners", Object(std::string_view("Heard")), 0);
        order_ = order;
        for (size_t k = 0; k < order.size(); ++k) SetObject(me, "mo_Elements", E(order[k]), int(k));
        SetObject(me, "mo_Source", E("S"));
        SetObject(me, "mo_Receptors", E("R"), 0);
        SetObject(me, "mo_Listeners", Object(std::string_view("Listener")), 0);  // (0, 0)
        SetInt(me, "mi_FadeMaterial", 1, 0);
        Face("S", {1.0f, 0.0f, 0.0f});
        Face("A", {-kR2, kR2, 0.0f});
        Face("B", {kR2, -kR2, 0.0f});
        RunAs(me, MirrorBeams_trk_Init, 1);
        // Beams start just outside their blocks, along where they leave.
        Offset("S", {0.8f, 0.0f, 0.0f});
        Offset("A", {0.0f, 0.8f, 0.0f});
        Offset("B", {0.8f, 0.0f, 0.0f});
        RunAs(me, MirrorBeams_trk_Start, 1);
    }
    OBJ_tdst_GameObject* E(const std::string& n) { return Object(keys_.at(n)); }
    int Index(const std::string& n) const {
        for (size_t k = 0; k < order_.size(); ++k)
            if (order_[k] == n) return int(k);
        return -1;
    }
    void Face(const std::string& n, MATH_tdst_Vector sight) {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJSightBankingSet_C(E(n), &sight, &up);
    }
    void Offset(const std::string& n, MATH_tdst_Vector v) { SetVector(me, "mv_Origin", v, Index(n)); }
    int32_t LitOf(const std::string& n) { return GetInt(me, "mi_Lit", Index(n)); }
    std::vector<int32_t> Heard(const char* who) {
        std::vector<int32_t> out;
        OBJ_tdst_GameObject* o = Object(std::string_view(who));
        while (AI_EvalFunc_MSGCount_C(o) > 0) {
            const AI_Message* m = AI_EvalFunc_MSGTakeLast_C(o);
            out.push_back(m->i_Type == 2 ? m->i_Param : m->i_Type);
        }
        return out;
    }
    // The start message, read in one frame; the beams' first frame.
    void Start() {
        AI_EvalFunc_MSGSendId_C(me, 110, 0);
        RunFrames(2);
    }
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* hero_ = nullptr;
    std::map<std::string, uint32_t> keys_;
    std::vector<std::string> order_;
    uint32_t next_ = kFirstObject;
};

TEST(MirrorReflection, AboutTheNormal) {
    const struct {
        MATH_tdst_Vector d, n, out;
    } cases[] = {
        {{1, 0, 0}, {-kR2, kR2, 0}, {0, 1, 0}},
        {{0, 2, 0}, {kR2, -kR2, 0}, {1, 0, 0}},  // the incoming direction is normalised
        {{0, 0, -1}, {0, 0, 1}, {0, 0, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}},  // no incoming beam: along the normal
    };
    for (const auto& c : cases) {
        const MATH_tdst_Vector r = MirrorBeams_Reflect(c.d, c.n);
        EXPECT_NEAR(r.x, c.out.x, 1e-5f);
        EXPECT_NEAR(r.y, c.out.y, 1e-5f);
        EXPECT_NEAR(r.z, c.out.z, 1e-5f);
    }
}

TEST_F(Mirrors, ABeamRunsFromTheSourceOverBothMirrorsToTheReceptorInOneFrame) {
    ASSERT_NO_FATAL_FAILURE(Build({"S", "A", "B"}));
    EXPECT_EQ(LitOf("S"), 1);
    EXPECT_EQ(LitOf("A"), 0);
    Start();
    EXPECT_EQ(LitOf("A"), 1);
    EXPECT_EQ(LitOf("B"), 1);
    EXPECT_EQ(GetInt(me, "mi_Target", Index("S")), Index("A"));
    EXPECT_EQ(GetInt(me, "mi_Target", Index("A")), Index("B"));
    EXPECT_EQ(GetInt(me, "mi_Active", 0), 1);
    EXPECT_EQ(Heard("Listener"), std::vector<int32_t>{110});
    EXPECT_EQ(Heard("Heard"), std::vector<int32_t>{31});
    // Hit on and on: the listeners heard it once.
    RunFrames(20);
    EXPECT_TRUE(Heard("Listener").empty());
    EXPECT_TRUE(Heard("Heard").empty());
    EXPECT_EQ(GetInt(me, "mi_Active", 0), 1);
    EXPECT_EQ(ReportsOf("Math Error"), 0);
}

TEST_F(Mirrors, EachListenerHearsItsKindAfterItsDelay) {
    ASSERT_NO_FATAL_FAILURE(Build({"S", "A", "B"}));
    // Listener 1 (the registry's listener object here): kind 1, half a second late.
    SetObject(me, "mo_Listeners", Object(std::string_view("Heard")), 1);
    SetInt(me, "mi_MessageKind", 1, 1);
    SetFloat(me, "mf_Delay", 0.5f, 1);
    Start();
    EXPECT_EQ(Heard("Listener"), std::vector<int32_t>{110});
    EXPECT_EQ(Heard("Heard"), std::vector<int32_t>{31});  // only the registry's event yet
    RunFrames(32);
    EXPECT_EQ(Heard("Heard"), std::vector<int32_t>{111});
}

TEST_F(Mirrors, AMirrorLitByAHigherIndexEmitsFromTheNextFrame) {
    ASSERT_NO_FATAL_FAILURE(Build({"B", "S", "A"}));
    Start();
    // S (1) lights A (2) in the same frame; A lights B (0) too, but B comes
    // first in the order: its beam leaves in the next frame.
    EXPECT_EQ(LitOf("A"), 1);
    EXPECT_EQ(LitOf("B"), 1);
    EXPECT_EQ(GetInt(me, "mi_Active", 0), 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Active", 0), 1);
}

TEST_F(Mirrors, TheBackOfAMirrorChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Build({"S", "A", "B"}));
    Face("A", {kR2, -kR2, 0.0f});  // its back to the source
    Start();
    RunFrames(2);
    EXPECT_EQ(LitOf("A"), 0);
    EXPECT_EQ(GetInt(me, "mi_Target", Index("S")), -1);
    // Lit from the front (the source sees A's new normal a frame later),
    // then turned away: the source keeps its target lit.
    Face("A", {-kR2, kR2, 0.0f});
    RunFrames(2);
    ASSERT_EQ(LitOf("A"), 1);
    Face("A", {kR2, -kR2, 0.0f});
    RunFrames(2);
    EXPECT_EQ(LitOf("A"), 1);
    EXPECT_EQ(GetInt(me, "mi_Target", Index("S")), Index("A"));
}

TEST_F(Mirrors, ABeamMovingOffAMirrorUnlightsIt) {
    ASSERT_NO_FATAL_FAILURE(Build({"S", "A", "B"}));
    Start();
    ASSERT_EQ(LitOf("B"), 1);
    // A now sends the beam up past B: B goes dark; the source stays lit.
    Face("A", {-0.8944272f, 0.4472136f, 0.0f});
    RunFrames(1);
    EXPECT_EQ(LitOf("A"), 1);
    EXPECT_EQ(LitOf("B"), 0);
    EXPECT_EQ(LitOf("S"), 1);
}

TEST_F(Mirrors, TheReceptorFadesInAndWithoutItsFlagStaysActive) {
    ASSERT_NO_FATAL_FAILURE(Build({"S", "A", "B"}));
    Start();
    RunFrames(20);
    // Over 0.25 s up to 115, never down.
    ASSERT_GE(Fades().size(), 10u);
    EXPECT_EQ(Fades().front(), 0);
    EXPECT_EQ(Fades().back(), 115);
    for (size_t i = 1; i < Fades().size(); ++i) EXPECT_LE(Fades()[i - 1], Fades()[i]);
    EXPECT_EQ(GetInt(me, "mi_FadeState", 0), 3);
    Heard("Listener");
    Face("B", {kR2, kR2, 0.0f});  // the beam leaves the receptor
    RunFrames(40);
    EXPECT_EQ(GetInt(me, "mi_Active", 0), 1);
    EXPECT_TRUE(Heard("Listener").empty());
}

TEST_F(Mirrors, AReceptorWithTheFlagGoesOutAQuarterSecondAfterTheLastHit) {
    ASSERT_NO_FATAL_FAILURE(Build({"S", "A", "B"}));
    SetInt(me, "mi_GoesOut", 1, 0);
    Start();
    RunFrames(20);
    Heard("Listener");
    Face("B", {kR2, kR2, 0.0f});
    RunFrames(14);
    EXPECT_EQ(GetInt(me, "mi_Active", 0), 1);
    RunFrames(3);
    EXPECT_EQ(GetInt(me, "mi_Active", 0), 0);
    EXPECT_EQ(Heard("Listener"), std::vector<int32_t>{111});
    RunFrames(20);
    EXPECT_EQ(Fades().back(), 0);
}

TEST_F(Mirrors, AFadeInInterruptedByAFadeOutStartsFrom115) {
    ASSERT_NO_FATAL_FAILURE(Build({"S", "A", "B"}));
    MirrorBeams_fn_StartReceptorFade(me, 0, 1);
    MirrorBeams_fn_UpdateReceptorFade(me, 0);
    RunFrames(5);
    MirrorBeams_fn_UpdateReceptorFade(me, 0);
    ASSERT_LT(Fades().back(), 115);
    ASSERT_GT(Fades().back(), 0);
    Fades().clear();
    MirrorBeams_fn_StartReceptorFade(me, 0, 0);
    MirrorBeams_fn_UpdateReceptorFade(me, 0);
    EXPECT_EQ(Fades(), std::vector<int32_t>{115});
    EXPECT_EQ(GetInt(me, "mi_FadeState", 0), 5);
}

TEST_F(Mirrors, TheSaveIntegerAndItsRestore) {
    ASSERT_NO_FATAL_FAILURE(Build({"S", "A", "B"}));
    Start();
    AI_EvalFunc_MSGSendId_C(me, 111, 0);
    RunFrames(1);
    AI_EvalFunc_MSGSendId_C(me, 7, 1);
    RunFrames(1);
    int32_t saved = 0;
    {
        AI_ProcedureContext context(me);
        ASSERT_TRUE(LevelObj_bLoadSelect(kOwner, nullptr));
        ASSERT_TRUE(LevelObj_bReadInt(&saved));
    }
    // Started, stop requested, elements 0-2 lit, receptor 0 hit and active.
    EXPECT_EQ(uint32_t(saved), 0x80000000u | 0x40000000u | (7u << 19) | 0x80u | 0x8u);
    // Restored into a fresh state: the flags come back, the receptor fades in again.
    for (int k = 0; k < 3; ++k) SetInt(me, "mi_Lit", 0, k);
    SetInt(me, "mi_Active", 0, 0);
    SetInt(me, "mi_Started", 0);
    SetInt(me, "mi_FadeState", 3, 0);
    MirrorBeams_fn_LoadState(me);
    EXPECT_EQ(GetInt(me, "mi_Started"), 1);
    EXPECT_EQ(GetInt(me, "mi_StopRequested"), 1);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(GetInt(me, "mi_Lit", k), 1) << k;
    EXPECT_EQ(GetInt(me, "mi_Active", 0), 1);
    EXPECT_EQ(GetInt(me, "mi_FadeState", 0), 1);
}

}  // namespace
