// The prompt zone: the rotation relay, the question with its pause and
// silence and the two roads after it, the partner's save offer deciding
// whether it is asked, the first-use box under the game-state flag, and the
// hidden movie input after the first answer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/PromptZone.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "Menus/FrontEnd/PCScriptBridge.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Modifiers/SoundOn.h"
#include "PCShell/PCvideo.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/FlowFixture.h"
#include "fixtures/TextFile.h"

namespace {

using scriptmodel::ModelObject;

// Fixed keys and flag bits. The player's key is given to its model and used again to find the
// object after loading.
constexpr uint32_t kPlayerKey = 0xCC000431u;
constexpr int32_t kMap = 0x4D000124;
constexpr uint32_t kMenuTexts = 0x0B00411Fu;
// Bits of an object's ul_StatusFlags: the first is read to see whether an object is suspended, the
// second is set on the zone so that a pause passes it by.
constexpr uint32_t kSuspended = 0x4000000u;
constexpr uint32_t kKeepsRunning = 0x8000000u;
constexpr uint32_t kTune = 0x6601u;  // a long sound's editor id

// The zone's box spans 3..5 in x, -1..1 in y, 0..2 in z.
const MATH_tdst_Vector kZoneAt{4.0f, 0.0f, 0.0f};
// Both points share y and z and differ in x alone: 4 lies within the box's 3 to 5, and -4 does
// not.
const MATH_tdst_Vector kInside{4.0f, 0.0f, 0.5f};
const MATH_tdst_Vector kOutside{-4.0f, 0.0f, 0.5f};
// The two places look in different directions, so a move that carried the wrong place's sight
// would show.
const MATH_tdst_Vector kYesSight{0.0f, 1.0f, 0.0f};
const MATH_tdst_Vector kNoSight{-1.0f, 0.0f, 0.0f};

// The menus' text bank. The shell answers only the boxes it knows by
// their text: the question's and the first-use box's entries carry the
// save confirmation's text, so that the test answers them through the
// shell as a player would. Any other entry would never be answered.
const std::vector<std::string> kTexts = {"",  "", "", "", "", "", "", "", "Sure?", "", "", "No", "Yes", "", "", "",
                                         "Sure?", "", "Sure?"};

// What a test compares of a move message to the player: its param, the place in its second object
// and the sight in its second vector.
struct Move {
    int32_t param;
    OBJ_tdst_GameObject* place;
    MATH_tdst_Vector sight;
};

// Builds a world with one prompt zone and the objects it talks to. Track 0 of the zone relays
// rotations, track 1 takes the enable messages, and track 2 holds the function of the step the
// zone is in; the steps replace one another there, so the tests read Track2() as the zone's state.
// They drive it by placing the player, answering boxes and writing fields, then running frames.
class PromptZoneWorld : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The script menu manager may already exist when the test begins. It is created, and later
        // destroyed, by this fixture only if it was absent.
        if (!ScriptMenuManager::Exists()) {
            ScriptMenuManager::Create();
            own_menus_ = true;
        }
        PCMenuManager_Create();
    }
    void TearDown() override {
        // The sound and the texts are given up while the world still stands. The menu managers go
        // after the world, in the reverse of the order in which SetUp created them.
        sound_.reset();
        texts_.reset();
        FlowTest::TearDown();
        PCMenuManager_Destroy();
        if (own_menus_) ScriptMenuManager::Destroy();
    }

    struct Setup {
        bool partner = false;
        bool guard = false;
        bool rotator = false;
        // A key of 0 leaves track 2 empty, for tests that watch the check being put there.
        uint32_t track2 = PromptZone_C_Key_trk_Check;
        float first_use_delay = 0.5f;
    };
    // Adds all models, loads them, and only then links the zone to the others, because those
    // fields hold pointers to objects that exist once Load is done. The player starts outside the
    // box, so no question comes until a test moves it.
    void Build(const Setup& s) {
        AddGameState(kMap);
        ModelObject player;
        player.name = "Player";
        player.layout = "Tarvo";
        player.key = kPlayerKey;
        player.position = kOutside;
        Add(player);
        ModelObject menus;
        menus.name = "Menus";
        menus.layout = "Menus";
        menus.key = Menus_C_ObjectKey;
        menus.position = {0.0f, 12.0f, 0.0f};
        Add(menus);
        AddPlain("Bystander", {0.0f, -12.0f, 0.0f});
        AddPlain("YesPlace", {10.0f, 10.0f, 0.0f});
        AddPlain("NoPlace", {-10.0f, 10.0f, 0.0f});
        // Inert objects with message boxes: the receivers, the rotator and
        // the guard.
        for (const char* name : {"Target0", "Target1", "Target2", "FirstUse", "Rotator"}) Inert(name, "");
        // The guard gets a collision box of its own, since the first-use box depends on the
        // guard's collision flags. The other inert objects need none.
        if (s.guard) Inert("Guard", AddCob(0x0B1F2A00u, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, {}));
        if (s.partner) {
            ModelObject partner;
            partner.name = "Partner";
            // The partner is given no track here: the tests write its mi_State by hand to play its
            // progress.
            partner.layout = "DrellVisionCheckpoint";
            partner.position = {6.0f, -6.0f, 0.0f};
            Add(partner);
        }
        ModelObject z;
        z.name = "Zone";
        z.layout = "PromptZone";
        z.position = kZoneAt;
        // Relative to the zone's position: in x, 4 - 1 = 3 to 4 + 1 = 5.
        z.fields = "box = -1 -1 0 1 1 2";
        z.tracks[0] = PromptZone_C_Key_trk_RotationRelay;
        z.tracks[1] = EventChannel_C_Key_EnableMessages109;
        z.tracks[2] = s.track2;
        // The functions that the zone's steps are made of. They go in by key, and Fn looks up the
        // same keys to compare them with the track.
        z.functions = {PromptZone_C_Key_trk_StartCheck, PromptZone_C_Key_trk_Check,
                       PromptZone_C_Key_trk_AfterYes,   PromptZone_C_Key_trk_AfterNo,
                       PromptZone_C_Key_trk_Answer,     PromptZone_C_Key_trk_WaitPartner,
                       PromptZone_C_Key_trk_FirstUseBox};
        z.values = {"mf_FirstUseDelay " + std::to_string(s.first_use_delay)};
        Add(z);
        ASSERT_NO_FATAL_FAILURE(Load());
        texts_ = std::make_unique<TextFile>(kMenuTexts, kTexts);
        zone = Object("Zone");
        // The zone's data keeps it out of the world's suspension, so that it
        // goes on through the pause it asks for.
        zone->ul_StatusFlags |= kKeepsRunning;
        player_ = Object(kPlayerKey);
        menus_ = Object(Menus_C_ObjectKey);
        SetObject(zone, "mo_YesPlace", Object("YesPlace"));
        SetObject(zone, "mo_NoPlace", Object("NoPlace"));
        for (int i = 0; i < 3; ++i) SetObject(zone, "mo_RelayTargets", Object("Target" + std::to_string(i)), i);
        SetObject(zone, "mo_FirstUseTarget", Object("FirstUse"));
        // The Rotator object is in every world, but the zone is linked to it on request; the guard
        // and the partner exist and are linked only when asked for.
        if (s.rotator) SetObject(zone, "mo_Rotator", Object("Rotator"));
        if (s.guard) SetObject(zone, "mo_Guard", Object("Guard"));
        if (s.partner) SetObject(zone, "mo_Partner", Object("Partner"));
        AI_EvalFunc_OBJSightSet_C(Object("YesPlace"), &kYesSight);
        AI_EvalFunc_OBJSightSet_C(Object("NoPlace"), &kNoSight);
        // One frame lets the world settle; whatever reached the player during it is thrown away,
        // so that Moves() reports the test's own messages.
        RunFrames(1);
        Drain(player_);
    }
    void Inert(const std::string& name, const std::string& fields) {
        ModelObject o;
        o.name = name;
        o.layout = "ActionSequenceObject";
        // Each inert object gets its own place in a row at x = -6, two units apart in y: -8 for
        // the first, -6 for the second, up to 2 for a sixth. The row is far from the zone's box.
        o.position = {-6.0f, float(inert_++) * 2.0f - 8.0f, 0.0f};
        o.fields = fields;
        Add(o);
    }
    // Turns a key into the function's pointer as the tracks hold it, or null when the key does not
    // resolve.
    static AI_Function* Fn(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a ? static_cast<AI_Function*>(plat::FromEngineAddress(a)) : nullptr;
    }
    AI_Function* Track2() const { return InstanceOf(zone)->apst_Tracks[2]; }
    void Place(MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(player_, &p); }
    // Reads the Bystander because it takes no part in anything. The zone itself would not do, as
    // it is kept out of the suspension.
    bool Paused() const { return (Object("Bystander")->ul_StatusFlags & kSuspended) != 0; }
    // Hands the answer to the shell's box; the zone picks it up in a following frame, so callers
    // run one before they look.
    static void Answer(int32_t a) { PCMenu_SetScriptBoxAnswer(uint32_t(a)); }
    // The move messages the player was sent, oldest first.
    std::vector<Move> Moves() {
        std::vector<Move> out;
        // Messages come out newest first, so putting each at the front restores the order of
        // sending. Taking them empties the player's box: a second call reports just what came
        // since. A message that is not a move from the zone fails the test.
        std::vector<AI_Message> all;
        AI_Message m{};
        while (AI_TakeNewestMessage(player_, &m)) all.insert(all.begin(), m);
        for (const AI_Message& x : all) {
            EXPECT_EQ(x.i_Type, 2);
            EXPECT_EQ(x.i_Id, PromptZone_C_Msg_PlayerMove);
            EXPECT_EQ(x.pst_Sender.get(), zone);
            out.push_back({x.i_Param, x.pst_Object2.get(), x.st_Vector2});
        }
        return out;
    }
    // The place is given by name and compared as an object; the sight is compared within 1e-4 per
    // component.
    void ExpectMove(const Move& m, int32_t param, const char* place, MATH_tdst_Vector sight) {
        EXPECT_EQ(m.param, param);
        EXPECT_EQ(m.place, Object(place));
        EXPECT_NEAR(m.sight.x, sight.x, 1e-4f);
        EXPECT_NEAR(m.sight.y, sight.y, 1e-4f);
        EXPECT_NEAR(m.sight.z, sight.z, 1e-4f);
    }
    // Runs frames until the predicate holds; the frames it took (limit + 1
    // when it never did).
    template <typename F>
    int FramesUntil(F done, int limit = 120) {
        // The predicate is tested before each frame, so 0 means it held already. With the default
        // limit, a result of 121 means it did not hold in time.
        for (int i = 0; i <= limit; ++i) {
            if (done()) return i;
            RunFrames(1);
        }
        return limit + 1;
    }
    // Holds the button until the pad shows it down, then releases it until
    // it shows it up.
    void Press(int button) {
        // The pad shows a change some frames after HoldButton, so both halves wait for it, for 30
        // frames at most, so that a button that never arrives fails the test and does not hang it.
        // Waiting for the release matters too: without it the next press could merge with this
        // one.
        HoldButton(button, true);
        for (int i = 0; i < 30 && !AI_EvalFunc_INOButtonDown_C(0, button); ++i) RunFrames(1);
        ASSERT_TRUE(AI_EvalFunc_INOButtonDown_C(0, button));
        HoldButton(button, false);
        for (int i = 0; i < 30 && AI_EvalFunc_INOButtonDown_C(0, button); ++i) RunFrames(1);
        ASSERT_FALSE(AI_EvalFunc_INOButtonDown_C(0, button));
    }

    OBJ_tdst_GameObject* zone = nullptr;
    OBJ_tdst_GameObject* player_ = nullptr;
    OBJ_tdst_GameObject* menus_ = nullptr;
    std::unique_ptr<mdftest::SoundOn> sound_;

private:
    std::unique_ptr<TextFile> texts_;
    bool own_menus_ = false;
    int inert_ = 0;
};

// Comparing with an empty list, and not just testing for emptiness, prints the faults when there
// are some. The game state's layout is checked as well because the zone keeps its first-use flag
// there.
TEST_F(PromptZoneWorld, ItsLayoutIsSoundAndListed) {
    EXPECT_EQ(AI_LayoutFaults(PromptZone_gst_Layout), std::vector<std::string>{});
    EXPECT_EQ(AI_pst_FindModelLayout("PromptZone"), &PromptZone_gst_Layout);
    EXPECT_EQ(AI_LayoutFaults(GameState_gst_Layout), std::vector<std::string>{});
}

// ------------------------------------------------------------------ rotation relay
TEST_F(PromptZoneWorld, TheRelaySendsByTheRotatorsAngleAndAHalfTurnStartsTheCheck) {
    // The angle arrives in radians in f_Value2. Three bands count, each 20 degrees to either side
    // of 0, 90 and 180 and open at both ends. Inside a band, the target of that number gets 206
    // and its direct neighbours get 207; between the bands nothing is sent.
    constexpr float kDeg = 3.14159265f / 180.0f;
    struct Relayed {
        int target, id;
    };
    // Angles are first brought into one turn: 450 - 360 = 90 falls in the second band, -90 + 360 =
    // 270 falls in none, and 350 counts as 10 degrees short of 0. The value 0.349 is about 19.996
    // degrees, just inside the first band, while 0.349066 is its edge and outside.
    const struct {
        const char* what;
        float angle;
        std::vector<Relayed> sent;  // target and id of each relayed message
        bool check;
    } cases[] = {
        {"0 degrees", 0.0f, {{0, 206}, {1, 207}}, false},
        {"just below 20 degrees", 0.349f, {{0, 206}, {1, 207}}, false},
        {"20 degrees exclusive", 0.349066f, {}, false},
        {"70 degrees exclusive", 1.22173f, {}, false},
        {"90 degrees", 90.0f * kDeg, {{1, 206}, {0, 207}, {2, 207}}, false},
        {"110 degrees exclusive", 1.919862f, {}, false},
        {"160 degrees exclusive", 2.792527f, {}, false},
        {"180 degrees", 180.0f * kDeg, {{2, 206}, {1, 207}}, true},
        {"200 degrees exclusive", 3.490659f, {}, false},
        {"340 degrees exclusive", 5.93412f, {}, false},
        {"350 degrees", 350.0f * kDeg, {{0, 206}, {1, 207}}, false},
        {"-90 degrees is 270", -90.0f * kDeg, {}, false},
        {"-180 degrees is 180", -180.0f * kDeg, {{2, 206}, {1, 207}}, true},
        {"450 degrees is 90", 450.0f * kDeg, {{1, 206}, {0, 207}, {2, 207}}, false},
    };
    // Track 2 starts empty, so a check found there later was put there by the relay.
    ASSERT_NO_FATAL_FAILURE(Build({.rotator = true, .track2 = 0}));
    OBJ_tdst_GameObject* rotator = Object("Rotator");
    OBJ_tdst_GameObject* targets[3] = {Object("Target0"), Object("Target1"), Object("Target2")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case: a half turn leaves the check on the track, and the next case
        // would find it there.
        InstanceOf(zone)->apst_Tracks[2] = nullptr;
        AI_Message m{};
        m.pst_Sender = rotator;
        m.i_Type = 2;
        m.i_Id = 206;
        m.f_Value2 = c.angle;
        AI_EvalFunc_MSGSend_C(zone, &m);
        RunFrames(1);
        // Each target's box, with the relayed messages in the order sent.
        std::vector<std::pair<int, flowtest::Seen>> seen;
        for (int t = 0; t < 3; ++t)
            for (const flowtest::Seen& s : Drain(targets[t])) seen.push_back({t, s});
        // The relayed messages carry the zone as sender, not the rotator that caused them.
        for (const auto& [t, s] : seen) {
            EXPECT_EQ(s.type, 2);
            EXPECT_EQ(s.param, 0);
            EXPECT_EQ(s.sender, zone);
            EXPECT_EQ(s.second, nullptr);
        }
        // Equal counts make the search below an exact match: with every expected message found,
        // there is no room for an extra one.
        ASSERT_EQ(seen.size(), c.sent.size());
        // A target gets one message at most: each expected one must be there.
        for (const Relayed& r : c.sent) {
            bool found = false;
            for (const auto& [t, s] : seen) found = found || (t == r.target && s.id == r.id);
            EXPECT_TRUE(found) << "target " << r.target << " id " << r.id;
        }
        EXPECT_EQ(Track2(), c.check ? Fn(PromptZone_C_Key_trk_Check) : nullptr);
    }
    // Only the rotator's own rotation messages are relayed.
    const struct {
        const char* what;
        OBJ_tdst_GameObject* sender;
        int32_t type, id;
    } others[] = {{"another sender", targets[0], 2, 206},
                  {"no sender", nullptr, 2, 206},
                  {"id 207", rotator, 2, 207},
                  {"type 3", rotator, 3, 206}};
    // Each entry differs in one point from a message that would be relayed. At angle 0 an accepted
    // one would reach Target0 and Target1, so empty boxes prove the refusal.
    for (const auto& o : others) {
        SCOPED_TRACE(o.what);
        AI_Message m{};
        m.pst_Sender = o.sender;
        m.i_Type = o.type;
        m.i_Id = o.id;
        m.f_Value2 = 0.0f;
        AI_EvalFunc_MSGSend_C(zone, &m);
        RunFrames(1);
        for (OBJ_tdst_GameObject* t : targets) EXPECT_TRUE(Drain(t).empty());
    }
}

TEST_F(PromptZoneWorld, TheStartPutsTheCheckOnTrackTwo) {
    ASSERT_NO_FATAL_FAILURE(Build({.track2 = 0}));
    EXPECT_EQ(Track2(), nullptr);
    // With track 2 empty before, the check seen afterwards can come only from this step.
    RunAs(zone, PromptZone_trk_StartCheck, 3);
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_Check));
}

// ------------------------------------------------------------------ question
TEST_F(PromptZoneWorld, InsideTheVolumeTheGameAndItsSoundsPauseUntilTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    sound_ = std::make_unique<mdftest::SoundOn>(std::vector<uint32_t>{kTune});
    ASSERT_TRUE(sound_->Started());
    // A tune of the music family: the menus' pause leaves that family
    // alone, so only the zone's silencing pauses it.
    const int32_t handle = RUXA_PlaySoundById(Object("Bystander"), 0, kTune, 1);
    ASSERT_GT(handle, 0);
    // Finds the tune's pause count by its handle among the sound instances. The -1 for a tune that
    // is gone keeps an ended sound from passing as one that plays unpaused, which gives 0.
    auto tune_pauses = [&]() -> int {
        for (SND_tdst_Instance* i = SND_fn_pFirstInstance(); i; i = i->pNext)
            if (i->hHandle == handle) return int(i->ulPauseCount);
        return -1;
    };
    ASSERT_EQ(tune_pauses(), 0);
    RunFrames(20);
    EXPECT_FALSE(Paused()) << "outside: nothing";
    EXPECT_EQ(GetInt(zone, "mi_BoxHandle"), 0);
    Place(kInside);
    // A single frame is enough for the pause, the silencing, the box and the change to the answer
    // step.
    RunFrames(1);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(tune_pauses(), 1);
    EXPECT_NE(GetInt(zone, "mi_BoxHandle"), 0);
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_Answer));
    EXPECT_FLOAT_EQ(GetFloat(menus_, "mf_TimeScaleKept"), 1.0f);
    RunFrames(30);
    EXPECT_TRUE(Paused()) << "unanswered";
    EXPECT_TRUE(Moves().empty());
    Answer(2);
    RunFrames(1);
    EXPECT_FALSE(Paused());
    // The count is back at 0 after 30 unanswered frames, so the zone paused the sounds once and
    // resumed them once; pausing again in every waiting frame would have left a remainder.
    EXPECT_EQ(tune_pauses(), 0);
    EXPECT_EQ(GetInt(zone, "mi_BoxHandle"), 0);
}

// One answer and what must follow: the param, place and sight of the player's move, and the
// function that track 2 holds next.
struct AnswerCase {
    const char* name;
    int32_t answer;
    int32_t param;
    const char* place;
    MATH_tdst_Vector sight;
    uint32_t after;
};
// Answer 1 sends the player to YesPlace with param 2. Every other answer tried here takes the road
// of the second, to NoPlace with param 0.
const AnswerCase kAnswerCases[] = {
    {"First", 1, 2, "YesPlace", kYesSight, PromptZone_C_Key_trk_AfterYes},
    {"Second", 2, 0, "NoPlace", kNoSight, PromptZone_C_Key_trk_AfterNo},
    {"AnyOther", 3, 0, "NoPlace", kNoSight, PromptZone_C_Key_trk_AfterNo},
};

class PromptZoneAnswers : public PromptZoneWorld, public testing::WithParamInterface<AnswerCase> {};

// Runs one answer through to the end of its road. The moved player is not really carried anywhere
// here, so it still stands in the box when the road is over; that is what shows whether the zone
// would ask again.
TEST_P(PromptZoneAnswers, TheAnswerPicksTheRoadAndOnlyTheFirstEndsTheZone) {
    const AnswerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Place(kInside);
    RunFrames(1);
    ASSERT_TRUE(Paused());
    // Marking the player as busy holds the road at its step, so that the switched-off pad and the
    // new function on track 2 can be checked.
    SetInt(player_, "mi_FreeToAct", 0);
    Answer(c.answer);
    RunFrames(1);
    EXPECT_FALSE(Paused());
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 0);
    const std::vector<Move> moves = Moves();
    ASSERT_EQ(moves.size(), 1u);
    ExpectMove(moves[0], c.param, c.place, c.sight);
    EXPECT_EQ(Track2(), Fn(c.after));
    // Nothing more while the player is busy.
    RunFrames(30);
    EXPECT_EQ(Track2(), Fn(c.after));
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 0);
    SetInt(player_, "mi_FreeToAct", 1);
    // Within two frames of the player being free, the road after a refusal gives back the pad and
    // returns to the check, which asks again at once.
    RunFrames(2);
    if (c.answer == 1) {
        EXPECT_EQ(Track2(), nullptr) << "the first answer ends the zone";
        EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 0) << "its road gives the pad back itself";
        RunFrames(30);
        EXPECT_FALSE(Paused()) << "still inside, never asked again";
        EXPECT_EQ(GetInt(zone, "mi_BoxHandle"), 0);
    } else {
        EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 1);
        EXPECT_TRUE(Paused()) << "still inside: asked again";
        EXPECT_NE(GetInt(zone, "mi_BoxHandle"), 0);
        EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_Answer));
        // Closes the second question, so that the test does not end with the game paused.
        Answer(2);
        RunFrames(1);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, PromptZoneAnswers, testing::ValuesIn(kAnswerCases),
                         [](const testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.name); });

TEST_F(PromptZoneWorld, TheRoadWaitsAFifthOfASecondBeforeItsNextStep) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Place(kInside);
    RunFrames(1);
    // The player leaves before the answer; still inside, it would be asked again, and track 2
    // would show the answer step in place of the check.
    Place(kOutside);
    Answer(2);
    RunFrames(1);
    ASSERT_EQ(Track2(), Fn(PromptZone_C_Key_trk_AfterNo));
    const int frames = FramesUntil([&] { return GetInt(player_, "mb_PadInputEnabled") == 1; });
    // A fifth of a second is 12 frames at 60 a second; two frames either way are allowed.
    EXPECT_NEAR(frames, 12, 2);
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_Check));
}

// ------------------------------------------------------------------ partner
struct PartnerCase {
    const char* name;
    int32_t mode;
    bool asked;
    bool moved;
    uint32_t after;
};
// Mode 2 lets the question come, 0 and 3 send the player to NoPlace as a refusal would, and 1
// leaves the zone waiting.
const PartnerCase kPartnerCases[] = {
    {"SavedAsks", 2, true, false, PromptZone_C_Key_trk_Answer},
    {"RefusedSendsAway", 0, false, true, PromptZone_C_Key_trk_AfterNo},
    {"Mode3SendsAway", 3, false, true, PromptZone_C_Key_trk_AfterNo},
    {"StillOfferingWaitsOn", 1, false, false, PromptZone_C_Key_trk_WaitPartner},
};

class PromptZonePartner : public PromptZoneWorld, public testing::WithParamInterface<PartnerCase> {};

// With a partner, entering the box does not ask at once: the zone messages the partner, waits
// until the partner's state is 9 and the save box is gone, and then reads the outcome of the save.
TEST_P(PromptZonePartner, ThePartnersSaveOfferDecidesWhetherTheQuestionComes) {
    const PartnerCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build({.partner = true}));
    OBJ_tdst_GameObject* partner = Object("Partner");
    // A state other than 9, so the zone has to wait; ten frames later its ready mark is still 0.
    SetInt(partner, "mi_State", 4);
    Place(kInside);
    RunFrames(1);
    const std::vector<flowtest::Seen> told = Drain(partner);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].type, PromptZone_C_MsgType_Checkpoint);
    EXPECT_EQ(told[0].id, 0);
    EXPECT_EQ(told[0].sender, zone);
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_WaitPartner));
    EXPECT_FALSE(Paused()) << "the partner's own road runs";
    RunFrames(10);
    EXPECT_EQ(GetInt(zone, "mi_PartnerReady"), 0);
    // The partner is done and its save box is up: the zone holds.
    SetInt(partner, "mi_State", 9);
    SetInt(menus_, "mi_SaveBox", 5);
    RunFrames(10);
    // The zone notes that the partner is done even while the save box keeps it from going on.
    EXPECT_EQ(GetInt(zone, "mi_PartnerReady"), 1);
    EXPECT_EQ(GetInt(partner, "mi_State"), 9) << "not rearmed while the save box is up";
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_WaitPartner));
    // The mode and the closed box are both in place before the next frame, so the zone decides on
    // this outcome in a single step.
    SetInt(menus_, "mi_SavePointState", c.mode);
    SetInt(menus_, "mi_SaveBox", 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(partner, "mi_State"), 1) << "rearmed";
    EXPECT_EQ(Paused(), c.asked);
    EXPECT_EQ(GetInt(zone, "mi_BoxHandle") != 0, c.asked);
    EXPECT_EQ(Track2(), Fn(c.after));
    const std::vector<Move> moves = Moves();
    ASSERT_EQ(moves.size(), c.moved ? 1u : 0u);
    if (c.moved) ExpectMove(moves[0], 0, "NoPlace", kNoSight);
    if (c.asked) {
        // The ready mark is cleared along with asking, so a later visit has to wait for the
        // partner anew.
        EXPECT_EQ(GetInt(zone, "mi_PartnerReady"), 0);
        Answer(2);
        RunFrames(1);
    }
    // Entering the box sent one message and nothing followed, not even where the zone goes on
    // waiting.
    EXPECT_TRUE(Drain(partner).empty());
}

INSTANTIATE_TEST_SUITE_P(Offers, PromptZonePartner, testing::ValuesIn(kPartnerCases),
                         [](const testing::TestParamInfo<PartnerCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------------ first use
TEST_F(PromptZoneWorld, TheFirstUseBoxComesOnceWhenTheGuardsCobFlagsAreClear) {
    ASSERT_NO_FATAL_FAILURE(Build({.guard = true, .first_use_delay = 0.5f}));
    OBJ_tdst_GameObject* guard = Object("Guard");
    OBJ_tdst_GameObject* target = Object("FirstUse");
    // The guard must start with flags set, or the ten frames below would prove nothing.
    ASSERT_NE(AI_EvalFunc_COLCobFlagsGet_C(guard), 0);
    RunFrames(10);
    EXPECT_EQ(GetInt(Object(GameState_C_ObjectKey), "mi_Flags"), 0) << "the guard's flags are set";
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_Check));
    AI_EvalFunc_COLCobFlagsSet_C(guard, 0, 0xFF);
    ASSERT_EQ(AI_EvalFunc_COLCobFlagsGet_C(guard), 0);
    RunFrames(1);
    // The flag is set in the same frame as the first message, before the box is even up, not when
    // it is answered.
    EXPECT_EQ(GetInt(Object(GameState_C_ObjectKey), "mi_Flags"), PromptZone_C_FirstUseFlag);
    std::vector<flowtest::Seen> told = Drain(target);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].type, PromptZone_C_MsgType_Checkpoint);
    EXPECT_EQ(told[0].sender, zone);
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_FirstUseBox));
    // The box waits for the count-down.
    const int frames = FramesUntil([&] { return GetInt(zone, "mi_BoxHandle") != 0; });
    // The delay of 0.5 seconds is 30 frames at 60 a second, with three frames allowed either way.
    EXPECT_NEAR(frames, 30, 3);
    RunFrames(20);
    EXPECT_TRUE(Drain(target).empty()) << "unanswered";
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_FirstUseBox));
    Answer(1);
    RunFrames(1);
    EXPECT_EQ(GetInt(zone, "mi_BoxHandle"), 0);
    told = Drain(target);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].type, PromptZone_C_MsgType_FirstUseDone);
    EXPECT_EQ(told[0].id, 0);
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_Check));
    // Once: the flag is set, the clear guard is passed by.
    RunFrames(40);
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_Check));
    EXPECT_TRUE(Drain(target).empty());
    EXPECT_EQ(GetInt(zone, "mi_BoxHandle"), 0);
}

TEST_F(PromptZoneWorld, WithTheFlagSetTheCheckGoesOnToTheVolumeTest) {
    ASSERT_NO_FATAL_FAILURE(Build({.guard = true}));
    OBJ_tdst_GameObject* gs = Object(GameState_C_ObjectKey);
    // The guard is clear, so the flag alone holds back the first-use box. The extra bits 0x3 show
    // that other flags do not disturb the zone's test and are left as they were.
    SetInt(gs, "mi_Flags", PromptZone_C_FirstUseFlag | 0x3);
    AI_EvalFunc_COLCobFlagsSet_C(Object("Guard"), 0, 0xFF);
    Place(kInside);
    RunFrames(1);
    EXPECT_EQ(GetInt(gs, "mi_Flags"), PromptZone_C_FirstUseFlag | 0x3);
    EXPECT_TRUE(Drain(Object("FirstUse")).empty());
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_Answer)) << "asked at once";
    Answer(2);
    RunFrames(1);
}

TEST_F(PromptZoneWorld, TheFirstUseFlagIsKeptWithTheSavedGame) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    OBJ_tdst_GameObject* gs = Object(GameState_C_ObjectKey);
    // The store and the restore work on the variables of the global instance, so the game state is
    // made that instance for both and the pointer is cleared afterwards.
    AI_gpst_GlobalInstance = InstanceOf(gs);
    SetInt(gs, "mi_Flags", PromptZone_C_FirstUseFlag);
    AI_EvalFunc_SAVVarsStore_C();
    // Zeroed in between, so that the flag found at the end must come from the store.
    SetInt(gs, "mi_Flags", 0);
    AI_EvalFunc_SAVRestoreVars_C();
    AI_gpst_GlobalInstance = nullptr;
    EXPECT_EQ(GetInt(gs, "mi_Flags"), PromptZone_C_FirstUseFlag);
}

// ------------------------------------------------------------------ hidden movie
TEST_F(PromptZoneWorld, ElevenPressesWithBothButtonsHeldStartTheMovieTenDoNot) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    Place(kInside);
    RunFrames(1);
    // A busy player keeps the road after the first answer on track 2, which is where the presses
    // are counted; once free, the zone would end.
    SetInt(player_, "mi_FreeToAct", 0);
    Answer(1);
    RunFrames(1);
    ASSERT_EQ(Track2(), Fn(PromptZone_C_Key_trk_AfterYes));
    // Past the road's fifth of a second.
    RunFrames(15);
    // Buttons 14 and 15 stay down while button 0 is pressed again and again; a press counts while
    // both are held.
    HoldButton(14, true);
    HoldButton(15, true);
    RunFrames(2);
    for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(Press(0));
    EXPECT_EQ(GetInt(zone, "mi_HiddenPresses"), 10);
    EXPECT_STREQ(VIDEO_RequestedName(), "");
    // Letting go of either button starts the count again.
    HoldButton(14, false);
    RunFrames(2);
    EXPECT_EQ(GetInt(zone, "mi_HiddenPresses"), 0);
    HoldButton(14, true);
    RunFrames(2);
    // Had the count gone on from 10, the first press of this second row would have been the
    // eleventh and started the movie.
    for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(Press(0));
    EXPECT_STREQ(VIDEO_RequestedName(), "");
    // The eleventh: no frame runs once the movie is asked for (the player
    // would take over the frame).
    HoldButton(0, true);
    for (int i = 0; i < 30 && !AI_EvalFunc_INOButtonDown_C(0, 0); ++i) RunFrames(1);
    EXPECT_STREQ(VIDEO_RequestedName(), PromptZone_C_HiddenMovie);
    // Starting the movie resets the count, while the road itself stays on the track.
    EXPECT_EQ(GetInt(zone, "mi_HiddenPresses"), 0);
    EXPECT_EQ(Track2(), Fn(PromptZone_C_Key_trk_AfterYes));
}

}  // namespace
