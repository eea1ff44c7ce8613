// The flyers of the lighthouse rock, with the lighthouse list in and the
// hero walked by the sample's input scripts. The bats under the rock's
// shelf: the sector about the shelf starts the flock, which hangs its six
// bats under it, three a frame; under the shelf he wakes them, they leave
// the ceiling and swarm round him, and his sword, drawn and swung, kills
// them, each death leaving the flock's list one shorter. The bird on the
// lighthouse railing: the sector at the lighthouse's foot has the bird
// handed the fight; it takes off, dives at him, strikes and hovers off.

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/BatLayout.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "GameScripts/Enemies/FlockManager.h"
#include "GameScripts/Enemies/PoseFlock.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFpose.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "PCShell/PCtimer.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// The input layer times a press by the program's clock: here the stepped one.
const uint64_t* g_bat_clock = nullptr;
float BatClockSeconds() { return g_bat_clock ? float(double(*g_bat_clock) * 1e-6) : 0.0f; }

class SampleRockFlyers : public ScriptedHarbour {
protected:
    void SetUp() override {
        ScriptedHarbour::SetUp();
        g_bat_clock = &clock_;
        PC_SetTimeSource(&BatClockSeconds);
    }
    void TearDown() override {
        PC_SetTimeSource(nullptr);
        g_bat_clock = nullptr;
        ScriptedHarbour::TearDown();
    }
    static MATH_tdst_Vector Where(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    void Place(MATH_tdst_Vector at) {
        for (int i = 0; i < 3; ++i) {
            if (OBJ_tdst_GameObject* h = Loaded("Hero")) AI_EvalFunc_OBJPosSet_C(h, &at);
            Step();
        }
    }
    int32_t Flock(int32_t offset) { return Var<int32_t>(Loaded("BatFlock"), offset); }
    int32_t Members() { return Flock(FlockManager_mi_MemberCount); }
    OBJ_tdst_GameObject* Member(int32_t i) {
        return AI_pst_LiveObject(Var<uint32_t>(Loaded("BatFlock"), FlockManager_mao_Members_Data + 4 * i));
    }
};

TEST_F(SampleRockFlyers, TheHeroWakesTheBatsUnderTheShelfAndHisSwordKillsThem) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("BatFlock") != nullptr; })) << "the list never came";
    StepTo(frame_ + 30);
    // Its set-up ran: no bats until the hero comes.
    EXPECT_EQ(Flock(FlockManager_mb_Dissolved), 1);
    EXPECT_EQ(Members(), 0);

    // East of the shelf, outside its sector, once the arrival's pad lock
    // has run out.
    Place({-14.0f, 5.0f, 0.0f});
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_TRUE(StepUntil(frame_ + 400, [&] { return Var<int32_t>(hero, Tarvo_mb_PadInputEnabled) == 1; }))
        << "his pad never came back";
    ASSERT_NO_FATAL_FAILURE(PlayInput("rock-bats.input"));

    // Into the sector: the flock hangs its bats, three a frame, up to the
    // six it wants, under the shelf above its roost.
    std::vector<int32_t> counts;
    ASSERT_TRUE(StepUntil(frame_ + 400, [&] {
        if (Members() > 0) counts.push_back(Members());
        return Members() == 6;
    })) << "no flock; the hero stands at x " << Where(hero).x;
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 6}));
    EXPECT_EQ(Flock(FlockManager_mi_GeneratedCount), 6);
    EXPECT_EQ(Flock(FlockManager_mb_Dissolved), 0);
    EXPECT_EQ(Flock(FlockManager_mi_WakeFlags) & 1, 0) << "he is not under it yet";
    const MATH_tdst_Vector roost = Where(Loaded("BatRoost"));
    std::vector<OBJ_tdst_GameObject*> bats;
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        OBJ_tdst_GameObject* bat = Member(i);
        ASSERT_NE(bat, nullptr);
        ASSERT_NE(bat, Loaded("BatTemplate"));
        bats.push_back(bat);
        EXPECT_NEAR(Where(bat).z, 2.6f, 0.01f) << "on the shelf's underside";
        EXPECT_LE(std::hypot(Where(bat).x - roost.x, Where(bat).y - roost.y), 1.5f + 1e-3f);
        EXPECT_EQ(Var<int32_t>(bat, Bat_mi_State), Bat_C_StateNew) << "hanging, waiting for the wake";
        EXPECT_EQ(Var<uint32_t>(bat, Bat_mo_Flock), plat::ToEngineAddress(Loaded("BatFlock")));
        EXPECT_EQ(Var<uint32_t>(bat, Bat_mi_Flags) & Bat_C_FlagSetUp, Bat_C_FlagSetUp);
    }
    EXPECT_EQ(std::set<OBJ_tdst_GameObject*>(bats.begin(), bats.end()).size(), 6u);

    // Under the shelf he wakes them: every one swarms, and they leave the
    // ceiling for him.
    ASSERT_TRUE(StepUntil(frame_ + 400, [&] { return Flock(FlockManager_mi_WakeFlags) & 1; })) << "never woken";
    const MATH_tdst_Vector at = Where(hero);
    const MATH_tdst_Vector flock = Where(Loaded("BatFlock"));
    EXPECT_LT(std::hypot(at.x - flock.x, at.y - flock.y), 2.0f);
    StepTo(frame_ + 30);
    for (OBJ_tdst_GameObject* bat : bats) {
        EXPECT_EQ(Var<int32_t>(bat, Bat_mi_StateCode), 500);
        EXPECT_EQ(Var<int32_t>(bat, Bat_mb_Awake), 1);
        EXPECT_LT(Where(bat).z, 2.55f) << "still on the ceiling";
    }
    EXPECT_EQ(Members(), 6);
    // They swarm round his chest.
    int32_t round_him = 0;
    EXPECT_TRUE(StepUntil(frame_ + 180, [&] {
        MATH_tdst_Vector chest = Where(hero);
        chest.z += 1.0f;
        round_him = 0;
        for (OBJ_tdst_GameObject* bat : bats) {
            const MATH_tdst_Vector p = Where(bat);
            if (std::hypot(p.x - chest.x, p.y - chest.y, p.z - chest.z) < 2.0f) ++round_him;
        }
        return round_him >= 4;
    })) << round_him << " of the six near him";

    // His sword, drawn and swung: the list only ever shrinks, a bat for each
    // one the blade killed or that flew off. Their bites hurt him and he
    // gets up again to swing; each strike of his blade (the bit his weapon
    // switch raises on the sword) drives them off, nothing before it.
    int32_t last = Members();
    bool shrank_only = true;
    int first_strike = -1, first_driven_off = -1;
    ASSERT_TRUE(StepUntil(frame_ + 600, [&] {
        shrank_only = shrank_only && Members() <= last;
        last = Members();
        if (first_strike < 0 && Var<int32_t>(hero, Tarvo_ab_WeaponActive_Data) == 1) first_strike = frame_;
        if (first_driven_off < 0 && (Flock(FlockManager_mi_SwarmFlags) & 1)) first_driven_off = frame_;
        return Var<int32_t>(hero, Tarvo_mb_WeaponDrawn) == 1 && Members() <= 4 && first_driven_off >= 0;
    })) << "the sword killed " << 6 - Members() << " bats; strike at frame " << first_strike
        << ", driven off at " << first_driven_off;
    EXPECT_TRUE(shrank_only);
    EXPECT_GE(first_strike, 0) << "he never swung";
    EXPECT_GE(first_driven_off, first_strike) << "driven off by a sword at rest";
    EXPECT_LT(Var<int32_t>(hero, Tarvo_mi_Life), 100) << "never bitten";
    StepTo(frame_ + 200);
    int32_t dead = 0, flown = 0;
    for (OBJ_tdst_GameObject* bat : bats) {
        bool listed = false;
        for (int32_t i = 0; i < Members(); ++i) listed = listed || Member(i) == bat;
        if (listed) continue;
        // Gone from the list by its death (no life, fallen or vanished
        // since), or flown off out of the swarm (its leaving code), which
        // the swarm's own timing may bring about as well.
        if (AI_pst_LiveObject(plat::ToEngineAddress(bat)) != bat) {
            ++dead;
            continue;
        }
        const int32_t code = Var<int32_t>(bat, Bat_mi_StateCode);
        if (code == 700) {
            ++flown;
            continue;
        }
        ++dead;
        EXPECT_EQ(Var<float>(bat, Bat_mf_Life), 0.0f);
        EXPECT_TRUE(code == 401 || code == 402 || code == 600) << code;
    }
    EXPECT_EQ(dead + flown, 6 - Members());
    EXPECT_GE(dead, 2) << "the sword killed too few";
    EXPECT_EQ(Flock(FlockManager_mi_GeneratedCount), Members());

    // The swarm ends as its bats fall below a quarter of the six: the
    // flock lets the rest go, its list empty, and they leave him.
    std::vector<OBJ_tdst_GameObject*> left;
    ASSERT_TRUE(StepUntil(frame_ + 1800, [&] {
        if (Flock(FlockManager_mb_Dissolved) == 1) return true;
        left.clear();
        for (int32_t i = 0; i < Members(); ++i) left.push_back(Member(i));
        return false;
    })) << "the swarm never ends: " << Members() << " bats in it";
    EXPECT_LE(left.size(), 1u) << "let go with a quarter or more left";
    EXPECT_EQ(Members(), 0);
    EXPECT_EQ(Flock(FlockManager_mi_GeneratedCount), 0);
    EXPECT_EQ(Flock(FlockManager_mi_LeaderIndex), -1);
    const AI_Instance* flock_ai = AI_pst_GetInstance(Loaded("BatFlock"));
    ASSERT_NE(flock_ai, nullptr);
    EXPECT_EQ(flock_ai->apst_Tracks[2], nullptr) << "its attack goes on";
    StepTo(frame_ + 600);
    for (OBJ_tdst_GameObject* bat : left) {
        if (AI_pst_LiveObject(plat::ToEngineAddress(bat)) != bat) continue;  // vanished
        EXPECT_NE(Var<int32_t>(bat, Bat_mi_StateCode), 500) << "still swarming round him";
    }
}



TEST_F(SampleRockFlyers, TheBirdLeavesTheRailingForTheHeroDivesAtHimAndHovers) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("RailingBird") != nullptr; })) << "the list never came";
    StepTo(frame_ + 30);
    // The keeper perched it on the railing: on the railing's top, its
    // network taken from the railing's waypoint, out of the fight.
    OBJ_tdst_GameObject* bird = Loaded("RailingBird");
    const MATH_tdst_Vector perch = Where(Loaded("RailingPerch"));
    EXPECT_EQ(Var<int32_t>(bird, DrellBird_mi_State), 1);
    EXPECT_NEAR(Where(bird).x, perch.x, 1e-3f);
    EXPECT_NEAR(Where(bird).y, perch.y, 1e-3f);
    EXPECT_NEAR(Where(bird).z, 5.6f, 0.01f) << "on the railing, not the gallery's floor";
    EXPECT_NE(Var<uint32_t>(bird, DrellBird_mo_Network), 0u);
    EXPECT_EQ(Var<int32_t>(bird, DrellBird_mb_InActorManager), 0);

    // East of the lighthouse, outside its sector, it stays there.
    Place({-15.0f, -3.0f, 0.0f});
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_TRUE(StepUntil(frame_ + 400, [&] { return Var<int32_t>(hero, Tarvo_mb_PadInputEnabled) == 1; }))
        << "his pad never came back";
    ASSERT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 100);
    ASSERT_NO_FATAL_FAILURE(PlayInput("rock-bird.input"));
    StepTo(frame_ + 150);
    EXPECT_EQ(Var<int32_t>(bird, DrellBird_mi_State), 1);
    EXPECT_NEAR(Where(bird).z, 5.6f, 0.01f);

    // He walks into the sector: the bird is handed the fight and takes off
    // (200); alert, it comes for him and dives at him (301); its blow lands
    // as it meets him (302); then it hovers off to come again (300).
    std::vector<int32_t> codes;
    float nearest_at_strike = 100.0f;
    bool left_perch_by_takeoff = false;
    ASSERT_TRUE(StepUntil(frame_ + 1200, [&] {
        const int32_t code = Var<int32_t>(bird, DrellBird_mi_StateCode);
        if (code != 0 && (codes.empty() || codes.back() != code)) {
            codes.push_back(code);
            if (code == 302) {
                const MATH_tdst_Vector b = Where(bird), h = Where(hero);
                nearest_at_strike = std::hypot(b.x - h.x, b.y - h.y);
            }
        }
        if (codes.size() == 1 && std::fabs(Where(bird).z - 5.6f) > 0.2f) left_perch_by_takeoff = true;
        return codes.size() >= 4;
    })) << "codes seen: " << codes.size();
    EXPECT_EQ(Var<int32_t>(bird, DrellBird_mb_InActorManager), 1);
    EXPECT_EQ(codes, (std::vector<int32_t>{200, 301, 302, 300}));
    EXPECT_TRUE(left_perch_by_takeoff) << "it left the railing in its flight";
    EXPECT_LT(nearest_at_strike, 1.5f) << "its strike began away from him";
    EXPECT_LT(Var<int32_t>(hero, Tarvo_mi_Life), 100) << "its dive never struck him";
    EXPECT_GT(Where(bird).z, 1.0f) << "hovering, off the ground";
}

// The swarm under the shelf draws each of its bats with the one-bone bat of
// its pose slots: the bone, with matrices of its own, is drawn at the
// entry's matrix, not where it stands. Started by the shelf's sector, its
// entries are the drawn ones.
TEST_F(SampleRockFlyers, TheSwarmDrawsItsBatsWithTheBatOfItsPoseSlots) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("BatSwarm") != nullptr; })) << "the list never came";
    StepTo(frame_ + 30);
    OBJ_tdst_GameObject* swarm = Loaded("BatSwarm");
    OBJ_tdst_GameObject* pose = Loaded("SwarmBatPose");
    ASSERT_TRUE(swarm && pose);
    MDF_tdst_Modifier* m = MDF_ScriptedPose_Find(swarm);
    ASSERT_NE(m, nullptr);
    for (int32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(MDF_ScriptedPose_GetObject(m, slot), pose) << slot;
    EXPECT_EQ(MDF_ScriptedPose_GetObject(m, 4), nullptr);
    const ANI_tdst_Data* anim = OBJ_pst_GetAnimData(pose);
    ASSERT_NE(anim, nullptr);
    // Its bone, the pose's own copy of the bat's body.
    OBJ_tdst_GameObject* body = GRP_GetObjectByIndex(anim->pst_Group, 0);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->pst_Base->pst_AddMatrix, nullptr);
    EXPECT_GT(body->pst_Base->pst_AddMatrix->ul_Count, 1u) << "drawn where it stands";
    EXPECT_NE(OBJ_pst_GetVisual(body), nullptr);
    EXPECT_EQ(body->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    // Its three hit marks are on the rock for the blade's kills.
    for (const char* mark : {"SwarmHitA", "SwarmHitB", "SwarmHitC"}) EXPECT_NE(Loaded(mark), nullptr) << mark;

    // Into the shelf's sector: eight bats, each an active entry drawn by
    // the bat of slot 0.
    Place({-17.0f, 5.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 120, [&] { return MDF_ScriptedPose_CountActive(m) == 8; }))
        << MDF_ScriptedPose_CountActive(m) << " entries";
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(MDF_ScriptedPose_GetEntrySlot(m, i), 0) << i;
}

// The swarm under the shelf from its start to its end: the shelf's sector
// starts it, the hero under it sets it on him, and a send-away (111, as a
// level object sends it) has its bats fly up past the camera and leave the
// view once he is out in the open; the last one gone ends it, while its sound track, on a track of its
// own, keeps running. A new start (110) brings a new swarm.
TEST_F(SampleRockFlyers, TheSwarmSentAwayLeavesTheViewAndEnds) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("BatSwarm") != nullptr; })) << "the list never came";
    StepTo(frame_ + 30);
    OBJ_tdst_GameObject* swarm = Loaded("BatSwarm");
    AI_Instance* ai = AI_pst_GetInstance(swarm);
    ASSERT_NE(ai, nullptr);
    auto runs = [&](int track, AI_tdpfi_NativeCode code) {
        return ai->apst_Tracks[track] && ai->apst_Tracks[track]->pfn_NativeCode == code;
    };
    auto var = [&](int32_t offset) { return Var<int32_t>(swarm, offset); };
    auto send = [&](int32_t type) {
        AI_Message m{};
        m.i_Type = type;
        AI_EvalFunc_MSGSend_C(swarm, &m);
    };
    EXPECT_TRUE(runs(4, PoseFlock_trk_Sound)) << "its sound track runs on no track";
    EXPECT_EQ(var(PoseFlock_mi_Status), 0);

    // Into the sector: eight bats; under the shelf, on him.
    Place({-17.0f, 5.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 120, [&] { return var(PoseFlock_mi_Count) == 8; })) << var(PoseFlock_mi_Count);
    const MATH_tdst_Vector at = Where(swarm);
    Place({at.x, at.y, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 120, [&] { return var(PoseFlock_mi_Status) == 1; })) << "never risen";
    EXPECT_TRUE(runs(2, PoseFlock_trk_Update));
    EXPECT_TRUE(runs(3, PoseFlock_trk_Attack));
    StepTo(frame_ + 60);
    ASSERT_EQ(var(PoseFlock_mi_Mode), 0);

    // Sent away, with him out from under the shelf (whose underside keeps
    // bats rising toward a camera beneath it from the top of the view): the
    // bats leave one by one, none taken.
    send(111);
    Place({-8.0f, 3.2f, 0.0f});
    int32_t last = var(PoseFlock_mi_Count);
    bool fewer_only = true;
    ASSERT_TRUE(StepUntil(frame_ + 900, [&] {
        fewer_only = fewer_only && var(PoseFlock_mi_Count) <= last;
        last = var(PoseFlock_mi_Count);
        return var(PoseFlock_mi_Mode) == 2;
    })) << "the swarm never ends: mode " << var(PoseFlock_mi_Mode) << ", " << var(PoseFlock_mi_Count) << " bats left";
    EXPECT_TRUE(fewer_only);
    EXPECT_EQ(var(PoseFlock_mi_Count), 0);
    EXPECT_EQ(var(PoseFlock_mi_Status), 0);
    EXPECT_EQ(var(PoseFlock_mi_RemovedCount), 0) << "flown off, not taken";
    EXPECT_EQ(ai->apst_Tracks[2], nullptr);
    EXPECT_EQ(ai->apst_Tracks[3], nullptr);
    EXPECT_TRUE(runs(4, PoseFlock_trk_Sound)) << "its sound track went with the swarm";
    EXPECT_EQ(MDF_ScriptedPose_CountActive(MDF_ScriptedPose_Find(swarm)), 0);

    // Started again: a new swarm of eight.
    send(110);
    EXPECT_TRUE(StepUntil(frame_ + 120, [&] { return var(PoseFlock_mi_Count) == 8; })) << var(PoseFlock_mi_Count);
    EXPECT_EQ(var(PoseFlock_mi_Mode), 0);
}

}  // namespace
}  // namespace sampletest
