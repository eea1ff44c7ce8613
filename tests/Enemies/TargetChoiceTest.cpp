// The registry's target choices: the multi-target attack's best actor, the
// nearest visible actor, the nearest actor in a cone and the companion's
// target, over actors with bodies that rays meet, the fixture's wall
// between some of them; the actors are enemies whose status (per actor),
// engagement and life the director reads.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BrainStatus.h"
#include "EnemyFixture.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::EnemyTest;

// Angles are given to the registry in radians, so the kPi / 4 of the cone cases is 45 degrees.
constexpr float kPi = 3.141593f;
// No case places more than three actors, so A3 stays unlisted and can serve as a stale value in
// the output slot. Index() also uses this count as its code for the companion.
constexpr int kActors = 4;

// A post 0.8 wide and 2 high that rays from chest height meet; each actor
// has its own (cobs belong to one object).
std::string BodyCob(int i) {
    // The number is appended as two decimal digits that then read as hex: actor 0 gets cob
    // 0x0B1E0110 and cob set 0x0B1E0111, actor 3 gets 0x0B1E0116 and 0x0B1E0117. The step of two
    // keeps the actors' keys from overlapping.
    const std::string cob = "0x0B1E01" + std::to_string(10 + 2 * i);
    const std::string set = "0x0B1E01" + std::to_string(11 + 2 * i);
    std::string m;
    m += "[cob " + cob + "]\nbox = -0.4 -0.4 0 0.4 0.4 2\nmaterials = 0x0B100018\nmaterial = 1\n\n";
    // The set's key must stay the one Build() writes into the `cobs` field of the same actor; the
    // two expressions have to change together.
    m += "[cobset " + set + "]\ncob = " + cob + "\n";
    return m;
}

// A place on the ground plane (z is 0) and the status bits given to the director. The cases use 0
// for a free actor, 2 for a busy one, and 4, 64 and 128 for bits that some of the choices pass
// over.
struct Placed {
    float x, y;
    int32_t status;
};

// Build() registers the director under this key; Place() and the companion's test find it again by
// the same key.
constexpr uint32_t kDirectorKey = 0x08002717u;

// Each test calls Build() once, then Place() for each case to rewrite the registry's lists and the
// actors' state, calls a choice function and turns the answer into a number with Index(). The
// loaded objects are shared by the cases of a test, so whatever Place() does not reset, such as
// mi_Life, carries over to the next case.
class TargetChoice : public EnemyTest {
protected:
    // The registry, the game state, the chooser "Me" at the origin, the
    // actors A0-A3 with bodies (placed per case), and for the companion's
    // choice the player (main actor 0, of the hero's model) and the
    // companion (main actor 1).
    void Build() {
        AddRegistry();
        AddGameState();
        AddPlain("Me", {0.0f, 0.0f, 0.0f});
        for (int i = 0; i < kActors; ++i) {
            scriptmodel::ModelObject o;
            // The name is the handle for the lookup after Load(), where the same "A" + index fills
            // actors[i].
            o.name = "A" + std::to_string(i);
            o.layout = "EnemyBrain";
            o.position = {-15.0f, -15.0f + 2.0f * float(i), 0.0f};
            AddManifest(BodyCob(i));
            o.fields = "identity+ = ColMap\nstatus = HasCobs\ncobs = 0x0B1E01" + std::to_string(11 + 2 * i) +
                       "\nbox = -0.4 -0.4 0 0.4 0.4 2";
            Add(o);
        }
        scriptmodel::ModelObject player;
        player.name = "Player";
        player.layout = "Tarvo";
        player.position = {0.0f, -6.0f, 0.0f};
        Add(player);
        AddPlain("Companion", {0.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject director_object;
        director_object.name = "Director";
        director_object.layout = "ActorDirector";
        director_object.key = kDirectorKey;
        Add(director_object);
        Load();
        // The pointers are looked up only after Load(), since until then the objects exist just as
        // model descriptions.
        manager = Object(Actor_Manager_C_ObjectKey);
        me = Object("Me");
        for (int i = 0; i < kActors; ++i) actors[i] = Object("A" + std::to_string(i));
        player_object = Object("Player");
        companion = Object("Companion");
    }

    // Lists the placed actors in group 1 in order (slot i = actor i), the
    // others parked far away and unlisted; gives each its status.
    void Place(const std::vector<Placed>& placed, int32_t group = 1) {
        // Empties all three groups, counts and entries alike, so that a case cannot choose an
        // actor listed by the one before. The entries are one flat array of 50 per group: slot i
        // of group g is i + 50 * g, so group 1 starts at 50.
        for (int g = 0; g < 3; ++g) {
            SetInt(manager, "mi_ActiveCount", 0, g);
            for (int i = 0; i < 50; ++i) SetInt(manager, "mk_ActiveActors", 0, i + 50 * g);
        }
        // The reports are dropped here because the tests count them per case.
        TestRecorder_Reset();
        Reports().clear();
        for (int i = 0; i < kActors; ++i) {
            const bool used = i < int(placed.size());
            MATH_tdst_Vector p{-15.0f, -15.0f + 2.0f * float(i), 0.0f};
            if (used) p = {placed[i].x, placed[i].y, 0.0f};
            // Unused actors are moved as well, or one left from an earlier case could still stand
            // between the chooser and a placed actor and block the ray.
            AI_EvalFunc_OBJPosSet_C(actors[i], &p);
            // Not engaged elsewhere; its life all in its life word.
            aivars::Var<int32_t>(AI_pst_GetInstance(actors[i]), 0x880) = 0;
            SetInt(actors[i], "mi_KnockHits", 0);
            if (!used) continue;
            // Adding in index order to an emptied group is what makes slot and actor index the
            // same, which the tie cases depend on.
            Actor_Manager_fn_AddActor(manager, group, Word(actors[i]));
            enemytest::SetBrainStatus(actors[i], Object(kDirectorKey), placed[i].status);
        }
    }
    // The registry takes its actors as 32-bit engine addresses, not as host pointers.
    static uint32_t Word(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }
    // The chosen actor's index, -1 for none, kActors for the companion.
    int Index(OBJ_tdst_GameObject* chosen) const {
        if (!chosen) return -1;
        // One past the last actor index, so it cannot be mistaken for an actor.
        if (chosen == companion) return kActors;
        for (int i = 0; i < kActors; ++i)
            if (chosen == actors[i]) return i;
        // Some other object, such as the player. It gets its own code so that a wrong choice does
        // not pass for "none".
        return -2;
    }

    OBJ_tdst_GameObject* manager = nullptr;
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* actors[kActors] = {};
    OBJ_tdst_GameObject* player_object = nullptr;
    OBJ_tdst_GameObject* companion = nullptr;
};

// In context 1 the angle ranks the actors and the distance only limits them: (1, 1) is 45 degrees
// off at 1.41 units, (3, 0.2) about 4 degrees off at 3.01, and the second wins. The mirrored pairs
// are both 26.6 degrees off, so the slot order settles them.
TEST_F(TargetChoice, MultiTargetTakesTheSmallestAngleAmongEligibleVisibleActors) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // In the busy case of context 3, slot 0 is 18.4 degrees off at 3.16 units and slot 1 is 26.6
    // degrees off at 3.35. Slot 1 is worse on both counts, so its win comes from flag 2 alone.
    const struct {
        const char* what;
        std::vector<Placed> placed;
        float max_angle, max_distance;
        int32_t context;
        std::vector<int32_t> engagement;  // per actor, context 4
        int chosen;
    } cases[] = {
        {"equal angles: the lower slot wins", {{2, -1, 0}, {2, 1, 0}}, kPi, 6, 1, {}, 0},
        {"equal angles, slots swapped", {{2, 1, 0}, {2, -1, 0}}, kPi, 6, 1, {}, 0},
        {"the smaller angle wins over the nearer actor", {{1, 1, 0}, {3, 0.2f, 0}}, kPi, 6, 1, {}, 1},
        {"behind the wall, however straight ahead", {{7, 0, 0}, {2, 2, 0}}, kPi, 15, 1, {}, 1},
        {"outside the cone", {{0, 3, 0}}, kPi / 4, 6, 1, {}, -1},
        {"beyond the distance", {{-4, 0, 0}, {3, 3, 0}}, kPi, 4, 1, {}, -1},
        {"context 1 passes over flag 2", {{2, 0, 2}, {2, 2, 0}}, kPi, 6, 1, {}, 1},
        {"context 5 passes over flag 64", {{2, 0, 64}}, kPi, 6, 5, {}, -1},
        {"context 3 takes flag 2", {{2, 0, 2}}, kPi, 6, 3, {}, 0},
        {"context 3 passes over flag 4", {{2, 0, 4}}, kPi, 6, 3, {}, -1},
        {"context 3: a busy actor is favoured by its distance",
         {{3, 1, 0}, {3, -1.5f, 2}}, kPi, 4, 3, {}, 1},
        {"context 4 passes over flag 128", {{2, 0, 128}}, kPi, 6, 4, {}, -1},
        {"context 4 passes over engagement 2", {{2, 0, 0}}, kPi, 6, 4, {2}, -1},
        {"context 4 passes over engagement 3", {{2, 0, 0}, {2, 2, 0}}, kPi, 6, 4, {3, 1}, 1},
        {"context 4 takes engagement 1", {{2, 0, 0}}, kPi, 6, 4, {1}, 0},
        {"context 0 chooses nothing", {{2, 0, 0}}, kPi, 6, 0, {}, -1},
        {"an unknown context excludes every actor", {{2, 0, 0}}, kPi, 6, 9, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(c.placed);
        // This has to follow Place(), which sets every actor's engagement back to 0; actors beyond
        // the list keep that 0.
        for (size_t i = 0; i < c.engagement.size(); ++i)
            aivars::Var<int32_t>(AI_pst_GetInstance(actors[i]), 0x880) = c.engagement[i];
        // The output starts as an actor that is not listed, so a case expecting -1 passes only if
        // the call itself writes null.
        OBJ_tdst_GameObject* chosen = actors[3];
        const MATH_tdst_Vector ahead{1.0f, 0.0f, 0.0f};
        Actor_Manager_fno_GetBestActorForMultiTarget(manager, &chosen, 1, me, nullptr, &ahead, c.max_angle,
                                                     c.max_distance, c.context);
        EXPECT_EQ(Index(chosen), c.chosen);
        // The unknown context is reported once per listed actor, not once per call; context 0
        // chooses nothing either, but without a report.
        EXPECT_EQ(ReportsOf("Actor Manager->fno_GetBestActorForMultiTarget() : Unknown MultiAttack Context"),
                  c.context == 9 ? int(c.placed.size()) : 0);
    }
}

TEST_F(TargetChoice, MultiTargetPassesOverTheExcludedActor) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The attacker is a listed actor itself (slot 2).
    Place({{2, -3, 0}, {3, -2, 0}, {0, -3, 0}});
    // Seen from slot 2 at (0, -3), slot 0 lies straight ahead and slot 1 is 18.4 degrees off. Slot
    // 2 is in the searched group and must not choose itself.
    const MATH_tdst_Vector ahead{1.0f, 0.0f, 0.0f};
    OBJ_tdst_GameObject* chosen = nullptr;
    Actor_Manager_fno_GetBestActorForMultiTarget(manager, &chosen, 1, actors[2], nullptr, &ahead, kPi, 6, 1);
    EXPECT_EQ(Index(chosen), 0);
    // With slot 0 excluded the next best angle wins. `chosen` still holds slot 0 from the first
    // call, so the answer must have been written anew.
    Actor_Manager_fno_GetBestActorForMultiTarget(manager, &chosen, 1, actors[2], actors[0], &ahead, kPi, 6, 1);
    EXPECT_EQ(Index(chosen), 1);
}

// No direction is passed, so only distance, status and sight count. A free actor already held is
// kept against a nearer busy one (4 units against 2), while a busy one held yields to anything
// nearer. In the wall case the visible actor at 8 units beats the hidden one at 7.
TEST_F(TargetChoice, NearestVisibleKeepsFreeActorsAndNeverLooksTenAway) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        const char* what;
        std::vector<Placed> placed;
        float max_distance;
        int chosen;
    } cases[] = {
        {"the nearer of two", {{0, 4, 0}, {0, -3, 0}}, 15, 1},
        {"a free actor held passes over a nearer busy one", {{0, 4, 0}, {0, -2, 2}}, 15, 0},
        {"a busy actor found first gives way to a nearer free one", {{0, 4, 2}, {0, -2, 0}}, 15, 1},
        {"a busy actor found first gives way to a nearer busy one", {{0, 4, 2}, {0, -2, 2}}, 15, 1},
        {"flags 4 and 64 are never chosen", {{0, 2, 4}, {0, -2, 64}, {-3, 0, 0}}, 15, 2},
        {"range 15 still ignores 10 and more", {{-10.5f, 0, 0}}, 15, -1},
        {"just under 10", {{-9.5f, 0, 0}}, 15, 0},
        {"the range asked", {{-5, 0, 0}}, 4, -1},
        {"a wall between", {{7, 0, 0}, {0, -8, 0}}, 15, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(c.placed);
        OBJ_tdst_GameObject* chosen = actors[3];
        Actor_Manager_fno_GetNearestVisibleActor(manager, &chosen, 1, me, c.max_distance);
        EXPECT_EQ(Index(chosen), c.chosen);
    }
}

// Here distance ranks and the angle only limits, the reverse of the multi-target choice. In the
// first case (0, 2) is nearest but 90 degrees off, so (2, 0.5), at 2.06 units and 14 degrees,
// beats (3, 0). Widening the limit to a full turn lets (0, 2) win.
TEST_F(TargetChoice, NearestInConeWithinAngleAndDistance) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        const char* what;
        std::vector<Placed> placed;
        float max_angle, max_distance;
        int chosen;
    } cases[] = {
        {"the nearest of those in the cone", {{0, 2, 0}, {3, 0, 0}, {2, 0.5f, 0}}, kPi / 4, 6, 2},
        {"a full turn takes the nearest", {{0, 2, 0}, {3, 0, 0}}, 6.283185f, 6, 0},
        {"flag 4 or 64 is passed over", {{2, 0, 64}, {3, -1, 0}}, kPi / 4, 6, 1},
        {"flag 2 is not", {{2, 0, 2}}, kPi / 4, 6, 0},
        {"beyond the distance", {{4, 0, 0}}, kPi / 4, 3, -1},
        {"a wall between", {{7, 0, 0}}, kPi / 4, 15, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(c.placed);
        OBJ_tdst_GameObject* chosen = actors[3];
        const MATH_tdst_Vector ahead{1.0f, 0.0f, 0.0f};
        Actor_Manager_fno_GetNearestActorInCone(manager, &chosen, 1, me, &ahead, c.max_angle, c.max_distance);
        EXPECT_EQ(Index(chosen), c.chosen);
    }
}

// A good candidate stands in group 1 in each case, so an empty answer comes from the bad argument
// and not from an empty list.
TEST_F(TargetChoice, ABadGroupOrAMissingChooserChoosesNothing) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const MATH_tdst_Vector ahead{1.0f, 0.0f, 0.0f};
    const struct {
        const char* what;
        int32_t group;
        bool chooser;
        int reports;
    } cases[] = {
        {"group 3", 3, true, 1},
        {"group -1", -1, true, 0},
        {"no chooser", 1, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place({{2, 0, 0}});
        OBJ_tdst_GameObject* who = c.chooser ? me : nullptr;
        // One stale slot per function: all three must be overwritten with null.
        OBJ_tdst_GameObject* chosen[3] = {actors[3], actors[3], actors[3]};
        Actor_Manager_fno_GetBestActorForMultiTarget(manager, &chosen[0], c.group, who, nullptr, &ahead, kPi, 6, 1);
        Actor_Manager_fno_GetNearestVisibleActor(manager, &chosen[1], c.group, who, 6);
        Actor_Manager_fno_GetNearestActorInCone(manager, &chosen[2], c.group, who, &ahead, kPi, 6);
        for (OBJ_tdst_GameObject* o : chosen) EXPECT_EQ(o, nullptr);
        // The three functions share the message, so a case with a report gives three, one from
        // each call. Group 3 reports even with a valid chooser, group -1 stays silent.
        EXPECT_EQ(ReportsOf("Cannot check for a NULL actor"), 3 * c.reports);
    }
    // The same group in range does choose.
    Place({{2, 0, 0}});
    OBJ_tdst_GameObject* chosen = nullptr;
    Actor_Manager_fno_GetNearestVisibleActor(manager, &chosen, 1, me, 6);
    EXPECT_EQ(Index(chosen), 0);
}

// Two empty answers are told apart: null when there is no fight or nobody is in sight, her own
// object when an enemy is seen but none may be taken. In the widest case the player lies along -y
// from her, so the actors are 45, 180 and 90 degrees away from him and slot 1 wins.
TEST_F(TargetChoice, TheCompanionTakesTheWidestLivingEnemyThatIsNotThePlayers) {
    ASSERT_NO_FATAL_FAILURE(Build());
    AI_EvalFunc_AIMainActorSet_C(player_object, 0);
    AI_EvalFunc_AIMainActorSet_C(companion, 1);
    // She stands at the origin looking along +x; the player stands at (0, -6).
    const struct {
        const char* what;
        std::vector<Placed> placed;
        std::vector<int32_t> life;
        int players_target;  // actor index, -1 none
        int32_t fighting, blocked, story_step;
        int chosen;  // kActors: her own object
    } cases[] = {
        {"no fight", {{0, 4, 0}}, {5}, -1, 0, 0, 0, -1},
        {"the widest from the player's direction", {{4, -4, 0}, {0, 4, 0}, {4, 0, 0}}, {5, 5, 5}, -1, 3, 0, 0, 1},
        {"the player's target is left to him", {{0, 4, 0}, {4, 0, 0}}, {5, 5}, 0, 2, 0, 0, 1},
        {"every visible enemy is his or dead", {{0, 4, 0}, {4, 0, 0}}, {5, 0}, 0, 2, 0, 0, kActors},
        {"a living enemy within 3 comes first", {{0, 4, 0}, {-2, 0, 0}}, {5, 5}, -1, 2, 0, 0, 1},
        {"a dead one within 3 is only seen", {{-2, 0, 0}}, {0}, -1, 1, 0, 0, kActors},
        {"story step 7 with one enemy", {{0, 4, 0}}, {5}, -1, 1, 0, 7, kActors},
        {"story step 7 with two enemies", {{0, 4, 0}, {4, 0, 0}}, {5, 5}, -1, 2, 0, 7, 0},
        {"actions blocked", {{0, 4, 0}}, {5}, -1, 1, 1, 0, kActors},
        {"nothing in sight", {{7, 0, 0}}, {5}, -1, 1, 0, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place(c.placed);
        // Place() leaves mi_Life alone, so each case must list a life for every actor it places,
        // or a 0 from an earlier case would remain.
        for (size_t i = 0; i < c.life.size(); ++i)
            SetInt(actors[i], "mi_Life", c.life[i]);
        // The fight count is set by hand and not derived from the placed actors; a new case has to
        // keep the two in step.
        SetInt(Object(kDirectorKey), "mi_FightCount", c.fighting);
        SetInt(Object(kDirectorKey), "mi_ActionBlock", c.blocked);
        SetInt(Object(0xCC00008Eu), "mi_StoryStep", c.story_step);
        // Null is written for -1 as well, which clears the target of the case before.
        SetObject(player_object, "mo_TargetActor", c.players_target >= 0 ? actors[c.players_target] : nullptr);
        OBJ_tdst_GameObject* chosen = actors[3];
        Actor_Manager_fno_GetCompanionTarget(manager, &chosen);
        EXPECT_EQ(Index(chosen), c.chosen);
    }
}

}  // namespace
