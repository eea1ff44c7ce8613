// The lighthouse rock's wave fights the hero. In a variant of the sample the
// wave's steps play (quickened by half at most), the rock's spots stand back
// from its north and south edges (a wave that circles its foe near an edge
// side-steps off the rock), the director's ring stands 1.5 from the hero,
// within their reach, and the hero has a speck at his hips that their look at
// him meets (as the harbour guard's strike case has it).
// The landing's sector brings the three in away from him; they close in,
// hold places of his ring, the fight music plays, and they strike him in
// turn, never more at once than the director's limit of two. The hero, at
// the keyboard, kills them with his sword: they stand off at the ring's
// places (its marker half a unit inside its free point), beyond his blade's
// reach, so he walks up to each before he draws and swings; the last death
// has their spawner end the fight music.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/CombatMusic.h"
#include "GameScripts/Director/SpawnerLayout.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Platform/Input/InputScript.h"
#include "PCShell/PCtimer.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "RockStrikeVariant.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

SampleFolder& FightingRockFolder() {
    static SampleFolder folder(&FightingRock);
    return folder;
}

std::vector<int32_t>& Played() {
    static std::vector<int32_t> played;
    return played;
}

class SampleRockStrike : public ScriptedHarbour {
protected:
    SampleRockStrike() : ScriptedHarbour(FightingRockFolder()) {}
    void SetUp() override {
        TestRecorder_Reset();
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ActorDirector_gpfn_MusicStateWatch = nullptr;
        ScriptedHarbour::TearDown();
        TestRecorder_Reset();
    }
    static MATH_tdst_Vector Where(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    static float Apart(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
        return std::hypot(a.x - b.x, a.y - b.y);
    }
    static bool Swinging(OBJ_tdst_GameObject* e) {
        const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(e);
        return a >= 10 && a <= 12;
    }
    static bool Dead(OBJ_tdst_GameObject* e) { return Var<int32_t>(e, EnemyBrain_mb_Dead) != 0; }
    void Place(MATH_tdst_Vector at) {
        for (int i = 0; i < 3; ++i) {
            if (OBJ_tdst_GameObject* h = Loaded("Hero")) AI_EvalFunc_OBJPosSet_C(h, &at);
            Step();
        }
    }
};

TEST_F(SampleRockStrike, TheWaveClosesInHoldsHisRingAndStrikesInTurn) {
    ASSERT_TRUE(FightingRockFolder().Built()) << FightingRockFolder().output();
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("RockSpawner") != nullptr; })) << "the list never came";
    StepTo(frame_ + 60);
    OBJ_tdst_GameObject* spawner = Loaded("RockSpawner");
    OBJ_tdst_GameObject* director = Loaded("ActorDirector");
    ASSERT_NE(spawner, nullptr);
    ASSERT_NE(director, nullptr);
    Played().clear();
    ActorDirector_gpfn_MusicStateWatch = [](int32_t state) { Played().push_back(state); };

    // On the landing the wave comes, away from him, and no music yet.
    Place({-12.5f, 2.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 30, [&] { return Var<int32_t>(spawner, Spawner_mi_Alive) == 3; })) << "no wave";
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_NE(hero, nullptr);
    std::vector<OBJ_tdst_GameObject*> wave;
    for (int i = 0; i < 3; ++i) {
        wave.push_back(AI_pst_LiveObject(Var<uint32_t>(spawner, Spawner_Elem(Spawner_mak_Children, i))));
        ASSERT_NE(wave.back(), nullptr);
        EXPECT_GT(Apart(Where(wave.back()), Where(hero)), 3.0f) << "too near him: " << i;
    }
    EXPECT_TRUE(Played().empty());
    const MATH_tdst_Vector start = Where(hero);

    // Every frame from here on: nowhere do more than the director's two
    // swing at once, and a blow that reaches him takes 10 of his life.
    const int32_t full = Var<int32_t>(hero, Tarvo_mi_Life);
    int32_t life = full;
    int most_swinging = 0, blows = 0, was_swinging = 0;
    auto watch = [&] {
        const int swinging = int(std::count_if(wave.begin(), wave.end(), [](OBJ_tdst_GameObject* e) {
            return !Dead(e) && Swinging(e);
        }));
        most_swinging = std::max(most_swinging, swinging);
        const int32_t now = Var<int32_t>(hero, Tarvo_mi_Life);
        if (now < life) {
            EXPECT_EQ(now, life - 10) << "a blow of theirs takes 10";
            EXPECT_GT(swinging + was_swinging, 0) << "a blow without a swing";
            ++blows;
        }
        life = now;
        was_swinging = swinging;
    };
    auto held = [&](OBJ_tdst_GameObject* e) {
        for (int sl = 0; sl < 4; ++sl)
            if (Var<uint32_t>(director, ActorDirector_SlotOffset(ActorDirector_mak_SlotHolder, sl, 0)) ==
                plat::ToEngineAddress(e))
                return true;
        return false;
    };

    // They walk in on the rock (from 3 m and more to within 2.5 of him),
    // each holding a place of his ring on arrival; engaged with him, they
    // have the director play the fight music.
    std::set<OBJ_tdst_GameObject*> arrived;
    ASSERT_TRUE(StepUntil(frame_ + 900, [&] {
        watch();
        for (OBJ_tdst_GameObject* e : wave) {
            EXPECT_NEAR(Where(e).z, 0.0f, 0.05f) << "off the rock";
            if (held(e) && Apart(Where(e), Where(hero)) < 2.5f) arrived.insert(e);
        }
        return arrived.size() == wave.size();
    })) << arrived.size() << " of them closed in";
    EXPECT_LT(Apart(Where(hero), start), 0.1f) << "he stood";
    ASSERT_FALSE(Played().empty()) << "no fight music";
    EXPECT_EQ(Played().front(), 3);

    // The holder of the ring's attacking place (slot 0) strikes: its blows
    // reach him, one swing at a time at most as the director allows two.
    ASSERT_TRUE(StepUntil(frame_ + 600, [&] {
        watch();
        return blows >= 2;
    })) << "their blows never reached him";
    EXPECT_GE(most_swinging, 1);
    EXPECT_LE(most_swinging, 2) << "more swung at once than the director lets";
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), full - 10 * blows);
    EXPECT_EQ(Played().front(), 3);
}


// The input layer times a press of the attack button by the program's clock:
// here that clock is the stepped one, as in a game that keeps up.
const uint64_t* g_stepped_clock = nullptr;
float SteppedSeconds() { return g_stepped_clock ? float(double(*g_stepped_clock) * 1e-6) : 0.0f; }

std::vector<int>& PlayedAt() {
    static std::vector<int> at;
    return at;
}
int* g_frame = nullptr;

// The hero fights the wave at the keyboard, as a player would: with his sword
// drawn (E) he swings (a left click) at whoever stands within his blade's
// reach; when none does, he puts it away (C), walks up to the nearest (W, A,
// S, D as the view turns them) and draws it again there.
class SampleRockKills : public SampleRockStrike {
protected:
    void SetUp() override {
        SampleRockStrike::SetUp();
        g_stepped_clock = &clock_;
        PC_SetTimeSource(&SteppedSeconds);
        g_frame = &frame_;
    }
    void TearDown() override {
        PC_SetTimeSource(nullptr);
        g_stepped_clock = nullptr;
        g_frame = nullptr;
        SampleRockStrike::TearDown();
    }
    // Input events of the next frames.
    void Keys(const std::string& lines) {
        plat::input::InputScript script = plat::input::ParseInputScript(lines, "player");
        ASSERT_TRUE(script.notes.empty()) << lines;
        plat::input::PlayInputScript(std::move(script));
    }
    // The walking keys toward `to`: W away from the view, D to its right.
    static std::string KeysToward(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to) {
        OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWCameraGet_C(0);
        const MATH_tdst_Vector c = camera ? Where(camera) : MATH_tdst_Vector{from.x, from.y - 1.0f, from.z};
        float fx = from.x - c.x, fy = from.y - c.y;
        const float fl = std::hypot(fx, fy);
        if (fl < 1e-3f) return "W";
        fx /= fl, fy /= fl;
        const float dx = to.x - from.x, dy = to.y - from.y, dl = std::hypot(dx, dy);
        const float ahead = (dx * fx + dy * fy) / dl, right = (dx * fy - dy * fx) / dl;
        std::string keys;
        if (ahead > 0.38f) keys += "W";
        if (ahead < -0.38f) keys += "S";
        if (right > 0.38f) keys += "D";
        if (right < -0.38f) keys += "A";
        return keys;
    }
};

TEST_F(SampleRockKills, HisSwordKillsTheWaveWhoseLastDeathEndsTheFightMusic) {
    ASSERT_TRUE(FightingRockFolder().Built()) << FightingRockFolder().output();
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("RockSpawner") != nullptr; })) << "the list never came";
    StepTo(frame_ + 64);
    OBJ_tdst_GameObject* spawner = Loaded("RockSpawner");
    Played().clear();
    PlayedAt().clear();
    ActorDirector_gpfn_MusicStateWatch = [](int32_t state) {
        Played().push_back(state);
        PlayedAt().push_back(*g_frame + 1);  // the frame being stepped
    };
    Place({-12.5f, 2.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 30, [&] { return Var<int32_t>(spawner, Spawner_mi_Alive) == 3; })) << "no wave";
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_NE(hero, nullptr);
    // The copies go with their corpses: they are looked up by reference.
    std::vector<uint32_t> wave;
    for (int i = 0; i < 3; ++i) wave.push_back(Var<uint32_t>(spawner, Spawner_Elem(Spawner_mak_Children, i)));
    std::vector<int32_t> last_life(3, 30);
    std::vector<bool> died(3, false);

    std::string held;    // the walking keys down
    int wait_until = 0;  // no new decision before this frame
    int swings = 0, most_swinging = 0;
    auto release = [&] {
        std::string lines;
        for (char k : held) lines += std::string("1 key up ") + k + "\n";
        held.clear();
        return lines;
    };
    ASSERT_TRUE(StepUntil(frame_ + 60 * 60, [&] {
        // Each of them: its life only ever falls, by his blows, to its death.
        OBJ_tdst_GameObject* near = nullptr;
        float d = 1e9f;
        int swinging = 0;
        for (int i = 0; i < 3; ++i) {
            OBJ_tdst_GameObject* e = AI_pst_LiveObject(wave[i]);
            if (!e) {
                EXPECT_TRUE(died[i]) << "gone alive: " << i;
                continue;
            }
            const int32_t life = Var<int32_t>(e, EnemyBrain_mi_Life);
            EXPECT_LE(life, last_life[i]);
            last_life[i] = life;
            if (Dead(e)) {
                died[i] = true;
                continue;
            }
            swinging += Swinging(e);
            const float de = Apart(Where(e), Where(hero));
            if (de < d) d = de, near = e;
        }
        most_swinging = std::max(most_swinging, swinging);
        if (Var<int32_t>(spawner, Spawner_mi_Killed) == 3) return true;
        if (Var<int32_t>(hero, Tarvo_mi_Life) <= 0 || !near || frame_ < wait_until) return false;
        const bool drawn = Var<int32_t>(hero, Tarvo_mb_WeaponDrawn) != 0;
        // A hurt (409-419 and its recovery) drops a swing begun in it: he
        // waits it out, then swings again as soon as his last swing is over.
        const int32_t his = AI_EvalFunc_ACTCurrentActionGet_C(hero);
        if (drawn && d < 0.9f && his >= 409 && his <= 420) {
            wait_until = frame_ + 2;
        } else if (drawn && d < 0.9f) {
            Keys("1 mouse button 0 down\n4 mouse button 0 up\n");
            ++swings;
            wait_until = frame_ + 20;
        } else if (drawn) {
            Keys("1 key down C\n3 key up C\n");
            wait_until = frame_ + 30;
        } else if (d > 0.85f) {
            const std::string keys = KeysToward(Where(hero), Where(near));
            if (keys != held) {
                std::string lines = release();
                for (char k : keys) lines += std::string("1 key down ") + k + "\n";
                held = keys;
                Keys(lines);
            }
            wait_until = frame_ + 3;
        } else {
            Keys(release() + "2 key down E\n4 key up E\n");
            wait_until = frame_ + 20;
        }
        return false;
    })) << "he did not kill them: " << Var<int32_t>(spawner, Spawner_mi_Killed) << " in " << swings
        << " swings, his life " << Var<int32_t>(hero, Tarvo_mi_Life);
    const int last_death = frame_;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(died[i]) << i;
        EXPECT_EQ(last_life[i], 0) << i;
    }
    // Two blows of his sword (20 each) to each of the three.
    EXPECT_GE(swings, 6);
    EXPECT_LE(most_swinging, 2) << "more of them swung at once than the director lets";
    EXPECT_EQ(Var<int32_t>(spawner, Spawner_mi_Alive), 0);
    EXPECT_GT(Var<int32_t>(hero, Tarvo_mi_Life), 0);

    // The fight music started as they engaged him; the last death has the
    // spawner ask for its end, which the director's next pass plays (state
    // 4, the rock's calm), and nothing after it.
    EXPECT_EQ(Played().size(), 1u) << "the music changed before the last death";
    StepUntil(frame_ + 2, [&] { return Played().size() > 1; });
    ASSERT_EQ(Played().size(), 2u);
    EXPECT_EQ(Played()[0], CombatMusic_C_Fight);
    EXPECT_EQ(Played()[1], CombatMusic_C_EndOnRequest);
    EXPECT_EQ(PlayedAt()[1], last_death + 1);
    StepTo(frame_ + 60 * 12);
    EXPECT_EQ(Played().size(), 2u) << "the music changed again";
}

}  // namespace
}  // namespace sampletest
