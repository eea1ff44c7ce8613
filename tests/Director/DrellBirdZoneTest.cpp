// The bird attack zone: birds handed over by a spawner, sent in up to the
// limit while the hero stands in a trigger volume and held back otherwise,
// and handed back when they leave or the zone lets them all go.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/DrellBirdZone.h"
#include "GameScripts/Director/DrellBirdZoneLayout.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

// The number of birds the sending test holds. The world has one more, Bird0 to Bird5, which
// matches the mi_Alive 6 given to the spawner.
constexpr int kBirds = 5;
// Must stay equal to the object key in the manifest text of SetUp, since the volume is looked up
// by it.
constexpr uint32_t kVolumeKey = 0x0B1E0900u;
std::vector<std::string> g_reports;

// A world with one zone, six birds, a spawner, the hero and a trigger volume. Tests either write
// the zone's variables directly through Hold and call a single function, or pass it a message with
// Send, and only the track tests let frames run. Orders to the birds are read back from their
// message boxes.
class BirdZone : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override {
        ScriptModelTest::SetUp();
        scriptmodel::ModelObject z;
        z.name = "Zone";
        z.layout = "DrellBirdZone";
        z.position = {0.0f, 0.0f, 0.0f};
        z.functions = {DrellBirdZone_C_Key_trk_InitCallback, DrellBirdZone_C_Key_trk_Idle,
                       DrellBirdZone_C_Key_trk_Active,       DrellBirdZone_C_Key_trk_Waiting,
                       DrellBirdZone_C_Key_trk_Messages,     DrellBirdZone_C_Key_trk_OnRemove};
        // An attack limit of 2 is below the number of birds most tests hold, so there is someone
        // to hold back.
        z.values = {"mb_Enabled 1", "mi_BirdSlots 10", "mi_AttackLimit 2"};
        Add(z);
        for (int i = 0; i < kBirds + 1; ++i) {
            scriptmodel::ModelObject b;
            b.name = "Bird" + std::to_string(i);
            b.layout = "DrellBird";
            b.position = {float(i), 8.0f, 3.0f};
            Add(b);
        }
        scriptmodel::ModelObject s;
        s.name = "Spawner";
        s.layout = "Spawner";
        s.position = {0.0f, -12.0f, 0.0f};
        s.values = {"mi_Total 10", "mi_Alive 6"};
        Add(s);
        scriptmodel::ModelObject h;
        h.name = "Hero";
        h.layout = "Tarvo";
        // Well outside the volume, so the hero is not inside until a test moves him with Stand.
        h.position = {10.0f, 10.0f, 0.0f};
        Add(h);
        // A trigger volume: a box of half size 1 about (0, 0, 1).
        AddManifest("[object 0x0B1E0900]\nworld = 0x0B100003\nname = \"Volume\"\nidentity = BaseObject\n"
                    "position = 0 0 1\nbox = -1 -1 -1 1 1 1\n");
        // A fatal failure inside Load would only leave Load. The wrapper ends SetUp too, before
        // the lookups below use a world that is not there.
        ASSERT_NO_FATAL_FAILURE(Load());
        zone = Object("Zone");
        spawner = Object("Spawner");
        hero = Object("Hero");
        for (int i = 0; i < kBirds + 1; ++i) {
            birds.push_back(Object("Bird" + std::to_string(i)));
            // With its box enabled a bird keeps the zone's orders waiting there, which is what
            // Orders relies on.
            AI_EvalFunc_MSGBoxEnable_C(birds.back());
        }
        AI_EvalFunc_MSGBoxEnable_C(zone);
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        // The volume is put at index 2, with nothing set at 0 and 1, so the zone has to look past
        // empty entries to find it.
        SetObject(zone, "mao_Volumes", Object(kVolumeKey), 2);
        SetObject(zone, "mo_Watched", hero);
        g_reports.clear();
        AI_gpfn_DiagErrorWatch = [](const char* text) { g_reports.emplace_back(text); };
    }
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        // The main actor is set outside the fixture's own objects, so it is reset before the hero
        // disappears with the world.
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        ScriptModelTest::TearDown();
    }

    // The first `n` birds held in slots 0 to n-1, each in its state.
    void Hold(const std::vector<int32_t>& states) {
        for (size_t i = 0; i < states.size(); ++i) {
            // Writes the zone's side and the bird's state only. A test that needs the bird or the
            // spawner to know of the link sets mo_AttackAnchor, mo_Spawner or mak_Children itself.
            SetObject(zone, "mao_Birds", birds[i], int(i));
            SetInt(birds[i], "mi_State", states[i]);
        }
        SetInt(zone, "mi_HandedOver", int32_t(states.size()));
    }
    // The orders (550) waiting in the bird's box, taken out.
    static std::vector<float> Orders(OBJ_tdst_GameObject* bird) {
        // Messages are taken newest first, so each value is inserted at the front to restore the
        // order of sending. The box is emptied on the way, other messages included, so the next
        // call sees only what came after this one.
        std::vector<float> orders;
        AI_Message m{};
        while (AI_TakeNewestMessage(bird, &m))
            if (m.i_Type == 2 && m.i_Id == 550) orders.insert(orders.begin(), m.f_Value1);
        return orders;
    }
    // Collects the filled entries in order and skips the gaps, so a comparison checks who attacks
    // and in which order, not the exact index.
    std::vector<OBJ_tdst_GameObject*> AttackingList() const {
        std::vector<OBJ_tdst_GameObject*> out;
        for (int k = 0; k < DrellBirdZone_C_Birds; ++k)
            if (OBJ_tdst_GameObject* b = GetObject(zone, "mao_Attacking", k)) out.push_back(b);
        return out;
    }
    void Stand(MATH_tdst_Vector at) { AI_EvalFunc_OBJPosSet_C(hero, &at); }
    // Calls the zone's handler directly, without its box or its message track, so the effects are
    // there when the call returns.
    void Send(int32_t type, int32_t id, OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* second = nullptr) {
        AI_Message m = LevelObj_Message(type, id, sender);
        m.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>(second);
        DrellBirdZone_fn_HandleMessage(zone, &m);
    }
    // Names what runs on track 2 by comparing function addresses: the key of the active or the
    // waiting track, 0 when the track is empty, and 1 for a different function.
    uint32_t Track2Key() const {
        const AI_Function* f = InstanceOf(zone)->apst_Tracks[2];
        if (!f) return 0;
        for (uint32_t key : {DrellBirdZone_C_Key_trk_Active, DrellBirdZone_C_Key_trk_Waiting})
            if (f == plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key))) return key;
        return 1;
    }

    OBJ_tdst_GameObject* zone = nullptr;
    OBJ_tdst_GameObject* spawner = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    std::vector<OBJ_tdst_GameObject*> birds;
};

TEST(DrellBirdZoneLayout, TableIsSoundAndTheHeroesReadTheirPlaces) {
    EXPECT_TRUE(AI_LayoutFaults(DrellBirdZone_gst_Layout).empty());
    EXPECT_EQ(DrellBirdZone_gst_Layout.ul_ModelKey, DrellBird_C_HandlerModelKey);
    // The hero's procedures read the attack slots' words and the watched actor.
    EXPECT_EQ(DrellBirdZone_mao_AttackSlots_Data, 0xc4);
    EXPECT_EQ(DrellBirdZone_mo_Watched, 0x13c);
}

// An order of 1 sends a bird in, 3 holds it back, and an empty list means it got none. In the
// third case birds 0 and 2 are passed over, so 1 and 3 fill the two places and 4 is held back. In
// the last, birds 0 and 1 have used up the limit before the attacking bird 2 is reached, which is
// then neither listed nor ordered.
TEST_F(BirdZone, SendingInOrdersUpToTheLimitAndHoldsTheRestBack) {
    const struct {
        const char* what;
        std::vector<int32_t> states;
        std::vector<std::vector<float>> orders;  // per bird
        std::vector<int> attacking;              // bird indices
    } cases[] = {
        {"five free birds", {0, 0, 0, 0, 0}, {{1.0f}, {1.0f}, {3.0f}, {3.0f}, {3.0f}}, {0, 1}},
        {"an attacking bird takes a place unasked", {3, 0, 0, 0, 0}, {{}, {1.0f}, {3.0f}, {3.0f}, {3.0f}}, {0, 1}},
        {"falling and dead birds are left out", {4, 0, 6, 0, 0}, {{}, {1.0f}, {}, {1.0f}, {3.0f}}, {1, 3}},
        {"a held-back attacker gets no order", {0, 0, 3, 0, 0}, {{1.0f}, {1.0f}, {}, {3.0f}, {3.0f}}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Bird 4 is in none of the expected lists, so this entry has to be gone after the call.
        SetObject(zone, "mao_Attacking", birds[4], 7);  // a stale entry
        Hold(c.states);
        int32_t n = -1;
        DrellBirdZone_fn_iSendChildrenIn(zone, &n);
        EXPECT_EQ(n, int32_t(c.attacking.size()));
        // Reading the orders also clears them for the next case, whose birds start with empty
        // boxes.
        for (int i = 0; i < kBirds; ++i) EXPECT_EQ(Orders(birds[i]), c.orders[i]) << "bird " << i;
        std::vector<OBJ_tdst_GameObject*> expected;
        for (int i : c.attacking) expected.push_back(birds[i]);
        EXPECT_EQ(AttackingList(), expected);
    }
}

// The next slot follows from the count already handed over, not from the first empty entry: with a
// count of 1 the bird goes to slot 1 although slot 0 is empty. It also receives that slot's value,
// 42, the zone's hit value, 5, and a life of 10. The second bird meets a count of 2 with 2 slots
// and is turned away.
TEST_F(BirdZone, AHandedOverBirdTakesTheNextSlotAndAFullZoneLetsItGo) {
    SetInt(zone, "mi_BirdValue", 5);
    SetInt(zone, "mai_SlotValues", 42, 1);
    SetInt(zone, "mi_HandedOver", 1);
    SetInt(zone, "mi_BirdSlots", 2);
    Send(2, 526, spawner, birds[0]);
    EXPECT_EQ(GetObject(zone, "mo_Spawner"), spawner);
    EXPECT_EQ(GetObject(zone, "mao_Birds", 1), birds[0]);
    EXPECT_EQ(GetInt(zone, "mi_HandedOver"), 2);
    EXPECT_EQ(GetObject(birds[0], "mo_AttackAnchor"), zone);
    EXPECT_EQ(GetInt(birds[0], "mi_HitValue"), 5);
    EXPECT_EQ(GetInt(birds[0], "mi_PerchSide"), 42);
    EXPECT_EQ(GetFloat(birds[0], "mf_Life"), 10.0f);
    EXPECT_EQ(Track2Key(), DrellBirdZone_C_Key_trk_Waiting);

    // No slot left: the bird no longer names the zone, the zone keeps its own.
    SetObject(birds[1], "mo_Spawner", zone);
    SetObject(birds[1], "mo_AttackAnchor", zone);
    // Different from the 10 an accepted bird gets, so an unchanged 3 proves that the refused bird
    // was not prepared for the zone.
    SetFloat(birds[1], "mf_Life", 3.0f);
    Send(2, 526, spawner, birds[1]);
    EXPECT_EQ(GetObject(birds[1], "mo_Spawner"), nullptr);
    EXPECT_EQ(GetObject(birds[1], "mo_AttackAnchor"), nullptr);
    EXPECT_EQ(GetFloat(birds[1], "mf_Life"), 3.0f);
    EXPECT_EQ(GetInt(zone, "mi_HandedOver"), 2);
    EXPECT_EQ(GetObject(zone, "mao_Birds", 0), nullptr);
    EXPECT_EQ(GetObject(zone, "mao_Birds", 1), birds[0]);
}

// Were 12 slots accepted, a count of 10 would place the bird at index 10, one past the end of the
// bird slots, and overwrite the first slot value. The 77 put there reveals such a write, both
// after the handover and after the sending.
TEST_F(BirdZone, MoreSlotsThanTheZoneHasAreReadAsTen) {
    SetInt(zone, "mi_BirdSlots", 12);
    SetInt(zone, "mi_HandedOver", 10);
    SetInt(zone, "mai_SlotValues", 77, 0);
    Send(2, 526, spawner, birds[0]);
    EXPECT_EQ(GetInt(zone, "mi_HandedOver"), 10);
    EXPECT_EQ(GetInt(zone, "mai_SlotValues", 0), 77) << "the word after the last slot is untouched";
    EXPECT_EQ(GetObject(birds[0], "mo_AttackAnchor"), nullptr);
    int32_t n = -1;
    DrellBirdZone_fn_iSendChildrenIn(zone, &n);
    // No bird was placed in a slot, so going through them must find nobody to send.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(GetInt(zone, "mai_SlotValues", 0), 77);
}

// The volume reaches from -1 to 1 in x, so 0.5 is in it and 1.5 is beside it. The third case
// repeats the first position with the zone disabled, which alone must turn the answer to 0.
TEST_F(BirdZone, TheHeroIsInsideOnlyInAVolumeOfAnEnabledZone) {
    const struct {
        const char* what;
        MATH_tdst_Vector at;
        int32_t enabled, inside;
    } cases[] = {
        {"in the volume", {0.5f, 0.0f, 1.0f}, 1, 1},
        {"beside it", {1.5f, 0.0f, 1.0f}, 1, 0},
        {"in it, the zone disabled", {0.5f, 0.0f, 1.0f}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stand(c.at);
        SetInt(zone, "mb_Enabled", c.enabled);
        int32_t out = -1;
        DrellBirdZone_fn_bIsHeroInside(zone, &out);
        EXPECT_EQ(out, c.inside);
    }
}

TEST_F(BirdZone, TheBirdsAttackWhileTheHeroIsInsideAndAreHeldBackWithinElevenFramesOfHisLeaving) {
    Hold({0, 0, 0});
    // Hold fills the slots without starting a track, so the waiting track is put on track 2 by
    // hand, where a handover would have left it.
    InstanceOf(zone)->apst_Tracks[2] =
        static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, DrellBirdZone_C_Key_trk_Waiting)));
    Stand({0.0f, 0.0f, 1.0f});
    RunFrames(11);
    EXPECT_EQ(Track2Key(), DrellBirdZone_C_Key_trk_Active);
    EXPECT_EQ(GetInt(zone, "mi_AttackingCount"), 2);
    EXPECT_EQ(Orders(birds[0]), std::vector<float>{1.0f});
    EXPECT_EQ(Orders(birds[1]), std::vector<float>{1.0f});
    EXPECT_EQ(Orders(birds[2]), std::vector<float>{3.0f});
    // The limit reached, later checks order nobody while he stays.
    RunFrames(11);
    // The orders of the first round were taken out above, so anything found now would be a new
    // one.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Orders(birds[i]).empty()) << "bird " << i;

    Stand({6.0f, 0.0f, 1.0f});
    RunFrames(11);
    EXPECT_EQ(Track2Key(), DrellBirdZone_C_Key_trk_Waiting);
    EXPECT_EQ(GetInt(zone, "mi_AttackingCount"), 0);
    EXPECT_TRUE(AttackingList().empty());
    // Bird 2 was already held back and still gets the order again: on the hero's leaving it goes
    // to all the held birds, not just to the two attackers.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Orders(birds[i]), std::vector<float>{3.0f}) << "bird " << i;
}

// The leaving bird sends message 525 itself. It sits at a different index in each list (1 in the
// zone, 3 at the spawner, 0 among the attackers, 2 in the attack slots), so each entry has to be
// found by the bird and not by a shared index.
TEST_F(BirdZone, ALeavingBirdIsClearedEverywhereItsSpawnerToldAndItDescends) {
    Hold({0, 0});
    SetObject(spawner, "mak_Children", birds[1], 3);
    SetObject(zone, "mo_Spawner", spawner);
    SetObject(zone, "mao_Attacking", birds[1], 0);
    SetObject(zone, "mao_AttackSlots", birds[1], 2);
    SetInt(zone, "mi_AttackingCount", 1);
    SetObject(birds[1], "mo_AttackAnchor", zone);
    // With this set, leaving the zone also puts the bird into state 4, which is checked below.
    SetInt(birds[1], "mb_DescentOnDeath", 1);
    Send(2, 525, birds[1]);
    EXPECT_EQ(GetObject(zone, "mao_Birds", 1), nullptr);
    EXPECT_EQ(GetObject(zone, "mao_Birds", 0), birds[0]);
    EXPECT_EQ(GetObject(zone, "mao_Attacking", 0), nullptr);
    EXPECT_EQ(GetObject(zone, "mao_AttackSlots", 2), nullptr);
    EXPECT_EQ(GetInt(zone, "mi_AttackingCount"), 0);
    EXPECT_EQ(GetObject(spawner, "mak_Children", 3), nullptr) << "the spawner let go of its child";
    EXPECT_EQ(GetObject(birds[1], "mo_AttackAnchor"), nullptr);
    EXPECT_EQ(GetInt(birds[1], "mi_State"), 4) << "descending";

    int32_t found = -1;
    // A second removal of the same bird has to answer 0, so callers can tell that nothing was
    // found.
    DrellBirdZone_fn_bRemoveChild(zone, &found, birds[1], 0);
    EXPECT_EQ(found, 0) << "no longer held";
}

// The same parting begun from the bird's side: no message is sent by the test, yet the zone's slot
// and the bird's mo_Spawner must both be cleared. The other bird keeps its slot.
TEST_F(BirdZone, ABirdLettingGoOfItsHandlerLeavesTheZone) {
    Hold({0, 0});
    SetObject(birds[0], "mo_Spawner", zone);
    DrellBird_fn_ReleaseHandler(birds[0]);
    EXPECT_EQ(GetObject(zone, "mao_Birds", 0), nullptr);
    EXPECT_EQ(GetObject(zone, "mao_Birds", 1), birds[1]);
    EXPECT_EQ(GetObject(birds[0], "mo_Spawner"), nullptr);
}

TEST_F(BirdZone, ReleasingAllHandsEveryBirdBackAndEndsTheTrack) {
    Hold({0, 0, 0});
    SetObject(zone, "mo_Spawner", spawner);
    for (int i = 0; i < 3; ++i) {
        SetObject(spawner, "mak_Children", birds[i], i);
        SetObject(birds[i], "mo_AttackAnchor", zone);
    }
    int32_t n = 0;
    DrellBirdZone_fn_iSendChildrenIn(zone, &n);
    // The sending function only returns the number of attackers; called outside the track, it
    // leaves storing the count to the test.
    SetInt(zone, "mi_AttackingCount", n);
    SetObject(zone, "mao_AttackSlots", birds[2], 0);
    InstanceOf(zone)->apst_Tracks[2] =
        static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, DrellBirdZone_C_Key_trk_Active)));
    Send(111, 0, spawner);
    // 0 means that nothing is left on track 2, neither the active nor the waiting track.
    EXPECT_EQ(Track2Key(), 0u);
    EXPECT_EQ(GetInt(zone, "mi_AttackingCount"), 0);
    EXPECT_EQ(GetInt(zone, "mi_HandedOver"), 0);
    EXPECT_TRUE(AttackingList().empty());
    EXPECT_EQ(GetObject(zone, "mao_AttackSlots", 0), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetObject(zone, "mao_Birds", i), nullptr);
        EXPECT_EQ(GetObject(spawner, "mak_Children", i), nullptr) << "bird " << i << " handed back";
        EXPECT_EQ(GetObject(birds[i], "mo_AttackAnchor"), nullptr);
    }
    // The message is built only when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(g_reports.empty()) << g_reports.front();
}

TEST_F(BirdZone, RemovingTheZoneHandsBackItsBirdsAndReportsAnythingElse) {
    Hold({0});
    // Put in a bird slot to show that removal clears an entry of another model too, and reports
    // it.
    SetObject(zone, "mao_Birds", spawner, 1);  // not a bird
    SetObject(zone, "mo_Spawner", spawner);
    SetObject(spawner, "mak_Children", birds[0], 0);
    SetObject(birds[0], "mo_AttackAnchor", zone);
    RunAs(zone, DrellBirdZone_trk_OnRemove, 0);
    EXPECT_EQ(GetObject(zone, "mao_Birds", 0), nullptr);
    EXPECT_EQ(GetObject(zone, "mao_Birds", 1), nullptr);
    EXPECT_EQ(GetObject(spawner, "mak_Children", 0), nullptr);
    EXPECT_EQ(GetObject(birds[0], "mo_AttackAnchor"), nullptr);
    // Stops the test if nothing was reported, because back() on an empty vector is undefined.
    ASSERT_FALSE(g_reports.empty());
    EXPECT_NE(g_reports.back().find("not a DrellBird"), std::string::npos);
}

// Message 107 goes through the zone's box, which SetUp enabled, and is picked up by the message
// track run once by hand. The zone starts disabled and watching nobody, so both changes come from
// that one message. The watched object is the main actor set in SetUp.
TEST_F(BirdZone, TheMessageTrackEnablesAndWatchesTheHero) {
    SetInt(zone, "mb_Enabled", 0);
    SetObject(zone, "mo_Watched", nullptr);
    AI_EvalFunc_MSGSendId_C(zone, 107, 0);
    RunAs(zone, DrellBirdZone_trk_Messages, 0);
    EXPECT_EQ(GetInt(zone, "mb_Enabled"), 1);
    EXPECT_EQ(GetObject(zone, "mo_Watched"), hero);
}

}  // namespace
