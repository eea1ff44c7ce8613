// The moon-rod puzzle: its moves, the lever limits its zone words give, rod
// transfers with their comment lines, the solution and the sequences that
// follow it, saving and restoring the phase, the opening, the hints; and
// the two small models that act on the same levers and beams (the bone
// attach trigger, the beam carrier device).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/LevelContent/BeamCarrierDevice.h"
#include "GameScripts/LevelContent/BoneAttachTrigger.h"
#include "GameScripts/LevelContent/GP13_MoonRods.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using leveltest::Hex;
constexpr float kQuarter = 1.570796f;

// One spoken line as the voice hook received it. The tests compare whole sequences of these, so
// order and repeats count.
struct Line {
    int32_t line, mode;
    float delay;
    // Delays are compared exactly. That holds because the expected values, 0 and 1, have exact
    // float forms; a delay worked out at run time would need a tolerance.
    bool operator==(const Line& o) const { return line == o.line && mode == o.mode && delay == o.delay; }
};
// Lets gtest print a readable line when a comparison fails. It has to stay in the same namespace
// as Line, or argument-dependent lookup will not find it.
std::ostream& operator<<(std::ostream& os, const Line& l) {
    return os << "line " << l.line << " (mode " << l.mode << ", " << l.delay << ")";
}

// The log lives outside the fixture because the hook in SetUp is a lambda without captures and
// cannot reach a member. It outlasts a test, which is why SetUp clears it.
std::vector<Line>& Lines() {
    static std::vector<Line> lines;
    return lines;
}

// The vector starts at zero, so the result is defined even if the call leaves it untouched.
MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}

// Fixture for the puzzle. Build makes the world, PlayingLayout puts it into the state where rods
// can be handed over, Send, Transfer and LeverMove drive it, and the readers (LimitsOf, Beams,
// Types, Lines) show what came of it. Build must come first: p is null until it has loaded the
// world.
class MoonRods : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        Lines().clear();
        // The bank is checked on each call, so a line from a wrong bank fails whichever test is
        // running. The log then needs to keep just the number, mode and delay.
        GP13_MoonRods_gpfn_VoiceWatch = [](OBJ_tdst_GameObject*, int32_t bank, int32_t line, int32_t mode, float delay) {
            EXPECT_EQ(bank, GP13_MoonRods_C_VoiceBank);
            Lines().push_back({line, mode, delay});
        };
    }
    void TearDown() override {
        // The hook is a global and would otherwise go on recording for tests of other fixtures.
        GP13_MoonRods_gpfn_VoiceWatch = nullptr;
        // Undoes the fixed 0.02 step that the move test sets, using the value Build stored, so
        // later tests run at the usual frame time.
        TIM_gf_FrameTime = saved_frame_time_;
        LevelTest::TearDown();
    }

    // An object with its own zone 2 (a tested sphere of the radius), so that
    // rods find the zone objects under them.
    uint32_t AddZoned(const std::string& name, MATH_tdst_Vector at, float radius) {
        // Three keys in a row are taken for the zone definition, the zone set and the object, and
        // the counter moves on by three so that the next call cannot reuse them.
        const uint32_t def = next_cob_key, set = next_cob_key + 1, key = next_cob_key + 2;
        next_cob_key += 3;
        const std::string r = leveltest::Num(radius);
        // Zones count from 0 in the order written, so the first two spheres are fillers that bring
        // the wanted one to index 2. It alone is marked as tested and has the given radius.
        const std::string zones = "zone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 " + r +
                                  " tested\n";
        // The zone lines are written twice, once in the definition and once in the set that refers
        // to it, so both describe the same three spheres.
        AddManifest("[zonedef " + Hex(def) + "]\n" + zones + "\n[zoneset " + Hex(set) + "]\ndefinition = " + Hex(def) +
                    "\n" + zones + "\n[object " + Hex(key) + "]\nworld = 0x0B100003\nname = \"" + name +
                    "\"\nidentity = BaseObject ExtendedObject ZDM ZDE\nposition = " + leveltest::Num(at.x) + " " +
                    leveltest::Num(at.y) + " " + leveltest::Num(at.z) + "\nzones = " + Hex(set) +
                    "\nbox = -1 -1 -1 1 1 1\n");
        // Remembers the key under the name, because O finds these objects by key and the rest by
        // name.
        zoned_[name] = key;
        return key;
    }

    // The puzzle's world: a column at the origin with four sockets, four
    // pedestals level with them, four rods on their zones, handles, second
    // and notified objects, the two turn levers, the holder's four bones
    // at the top level, the receptor and its four relays, the speaker and
    // the hero.
    void Build(std::vector<std::string> values = {}) {
        // Everything up to Load merely describes the world. The puzzle's object variables can be
        // filled only afterwards, when the objects exist and can be looked up.
        AddGameState();
        scriptmodel::ModelObject vcr;
        vcr.name = "VCR";
        vcr.layout = "VCR_Manager";
        vcr.key = VCR_Manager_C_ObjectKey;
        Add(vcr);
        scriptmodel::ModelObject hero;
        hero.name = "Hero";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        hero.position = {0.0f, -10.0f, 0.0f};
        Add(hero);
        AddPlain("Column", {0.0f, 0.0f, 0.0f});
        // Arm k stands at x = 10k, with its socket at y 18 and its pedestal at y 20. The arms are
        // far enough apart that a rod meets the zone of its own arm alone.
        for (int k = 0; k < 4; ++k) {
            const float x = 10.0f * float(k);
            const std::string n = std::to_string(k);
            AddPlain("Socket" + n, {x, 18.0f, 0.0f});
            AddPlain("Pedestal" + n, {x, 20.0f, 0.0f});
            AddPlain("Handle" + n, {x, 22.0f, 0.0f});
            AddPlain("Second" + n, {x, 23.0f, 0.0f});
            AddPlain("Notified" + n, {x, 24.0f, 0.0f});
            // The bones stand at z 25, the height the column reaches at level 5, so the solved
            // rods and the holder are level.
            AddPlain("Bone1" + std::to_string(k), {x + 50.0f, 50.0f, 25.0f});
            // The rod starts at the pedestal, 2 away from the zone at the socket. The radii 0.3
            // and 0.5 add up to 0.8, so it misses the zone there and meets it once moved to y 18.
            AddZoned("Rod" + n, {x, 20.0f, 0.0f}, 0.3f);
            AddZoned("Zone" + n, {x, 18.0f, 0.0f}, 0.5f);
        }
        // Arm 2 has two further zones. They are parked at y 100, far from the rods, so they never
        // turn up in a zone search but can still have their words read.
        AddZoned("Zone2b", {100.0f, 100.0f, 0.0f}, 0.1f);
        AddZoned("Zone2c", {110.0f, 100.0f, 0.0f}, 0.1f);
        AddPlain("Receptor", {0.0f, -30.0f, 0.0f});
        // The relays stand 10 away from the receptor on its four sides. Their height of 7.25 puts
        // the end of a receptor beam, 2.25 lower, at exactly z 5, which the solution test looks
        // for.
        const float relay[4][2] = {{10.0f, -30.0f}, {-10.0f, -30.0f}, {0.0f, -40.0f}, {0.0f, -20.0f}};
        for (int i = 0; i < 4; ++i) AddPlain("Relay" + std::to_string(i), {relay[i][0], relay[i][1], 7.25f});
        // These share one spot because the tests care about the messages they get or send, not
        // about where they are.
        for (const char* n : {"Door", "Starter", "Commenter", "Heckler", "OnSolved", "OnBeams", "FinalA", "FinalB",
                              "OnOpening"})
            AddPlain(n, {60.0f, -60.0f, 0.0f});
        scriptmodel::ModelObject speaker;  // a small model only to carry an action kit
        speaker.name = "Speaker";
        speaker.layout = "BoneAttachTrigger";
        speaker.position = {-20.0f, 0.0f, 0.0f};
        speaker.actions = 14;
        Add(speaker);
        for (const char* n : {"LeverA", "LeverB"}) {
            scriptmodel::ModelObject lever;
            lever.name = n;
            lever.layout = "IO_RotatingLever";
            // Character 5 is the letter after "Lever", so LeverA goes to y 5 and LeverB to y -5.
            lever.position = {-30.0f, n[5] == 'A' ? 5.0f : -5.0f, 0.0f};
            Add(lever);
        }
        scriptmodel::ModelObject puzzle;
        puzzle.name = "Puzzle";
        puzzle.layout = "GP13_MoonRods";
        puzzle.position = {-40.0f, 0.0f, 0.0f};
        // The message track gets a slot of its own here; the other tracks are listed as functions,
        // for the puzzle to start when a message or a step calls for them.
        puzzle.tracks[0] = GP13_MoonRods_C_Key_trk_Messages;
        puzzle.functions = {GP13_MoonRods_C_Key_trk_Init,
                            GP13_MoonRods_C_Key_trk_Intro,
                            GP13_MoonRods_C_Key_trk_SlideRods,
                            GP13_MoonRods_C_Key_trk_Beams,
                            GP13_MoonRods_C_Key_trk_Move,
                            GP13_MoonRods_C_Key_trk_SpeakerActions,
                            GP13_MoonRods_C_Key_trk_Restore,
                            GP13_MoonRods_C_Key_trk_FinishWhenInputBack,
                            GP13_MoonRods_C_Key_trk_Hints,
                            GP13_MoonRods_C_Key_trk_StopLoopSound,
                            GP13_MoonRods_C_Key_trk_DestroyBeams};
        // Extra start values written as "name value", for instance "mf_SlideDelay 0.5", let a test
        // shorten waits or give an owner key before the world loads.
        puzzle.values = std::move(values);
        Add(puzzle);
        Load();
        p = Object(std::string_view("Puzzle"));
        // The columns follow the order of the objects array below, entry for entry. Arm 2 is the
        // exception in naming: its variable is mo_Zone2a, while the object is plain Zone2.
        static const char* const kArmNames[4][7] = {
            {"mo_Rod0", "mo_Socket0", "mo_Pedestal0", "mo_Handle0", "mo_Second0", "mo_Notified0", "mo_Zone0"},
            {"mo_Rod1", "mo_Socket1", "mo_Pedestal1", "mo_Handle1", "mo_Second1", "mo_Notified1", "mo_Zone1"},
            {"mo_Rod2", "mo_Socket2", "mo_Pedestal2", "mo_Handle2", "mo_Second2", "mo_Notified2", "mo_Zone2a"},
            {"mo_Rod3", "mo_Socket3", "mo_Pedestal3", "mo_Handle3", "mo_Second3", "mo_Notified3", "mo_Zone3"},
        };
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k);
            const std::string objects[7] = {"Rod" + n,    "Socket" + n, "Pedestal" + n, "Handle" + n,
                                            "Second" + n, "Notified" + n, "Zone" + n};
            for (int j = 0; j < 7; ++j) Set(kArmNames[k][j], objects[j]);
            Set(("mo_Bone1" + n).c_str(), "Bone1" + n);
        }
        for (auto [var, name] : std::vector<std::pair<const char*, const char*>>{
                 {"mo_Zone2b", "Zone2b"}, {"mo_Zone2c", "Zone2c"}, {"mo_Column", "Column"},
                 {"mo_Receptor", "Receptor"}, {"mo_Relay0", "Relay0"}, {"mo_Relay1", "Relay1"},
                 {"mo_Relay2", "Relay2"}, {"mo_Relay3", "Relay3"}, {"mo_Door", "Door"},
                 {"mo_Commenter", "Commenter"}, {"mo_Heckler", "Heckler"}, {"mo_OnSolved", "OnSolved"},
                 {"mo_OnBeams", "OnBeams"}, {"mo_FinalA", "FinalA"}, {"mo_FinalB", "FinalB"},
                 {"mo_OnOpening", "OnOpening"}, {"mo_Speaker", "Speaker"}, {"mo_LeverA", "LeverA"},
                 {"mo_LeverB", "LeverB"}, {"mo_Hero", "Hero"}})
            Set(var, name);
        // Message boxes are switched on for the objects whose mail the tests read through Types,
        // among others. An object added to such a check belongs in this list as well.
        for (const char* n : {"Door", "Starter", "OnSolved", "OnBeams", "FinalA", "FinalB", "OnOpening", "Handle0",
                              "Handle1", "Handle2", "Handle3", "Second0", "Notified0", "Notified1"})
            AI_EvalFunc_MSGBoxEnable_C(Object(std::string_view(n)));
        // The puzzle needs its own box too, since Send delivers to it.
        AI_EvalFunc_MSGBoxEnable_C(p);
        // Taken before a test can change the frame time; TearDown puts it back.
        saved_frame_time_ = TIM_gf_FrameTime;
    }
    void Set(const char* var, const std::string& name) { SetObject(p, var, O(name)); }
    // Finds an object by its plain name whichever way it was added: by the stored key if it came
    // from AddZoned, by name otherwise.
    OBJ_tdst_GameObject* O(const std::string& name) {
        const auto z = zoned_.find(name);
        return z != zoned_.end() ? Object(z->second) : Object(std::string_view(name));
    }
    int32_t I(const char* var) { return GetInt(p, var); }

    // Rods 0 and 3 onto their pedestals as the set-up leaves them, the
    // other two too, as the opening does, and the puzzle in phase 2.
    void PlayingLayout() {
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k);
            // The rod hangs on its pedestal and the socket on the column, so raising or turning
            // the column carries the sockets and leaves the pedestals and their rods behind.
            AI_EvalFunc_OBJFatherSet_C(O("Rod" + n), O("Pedestal" + n));
            AI_EvalFunc_OBJFatherSet_C(O("Socket" + n), O("Column"));
            // Flag 1 means the rod is on its pedestal, 0 that it is in its socket on the column; a
            // transfer flips it.
            SetInt(p, ("mi_RodFlags_" + n).c_str(), 1);
        }
        // Phase 2 is the playing phase, the one the opening ends in. Setting it by hand spares the
        // tests the whole opening.
        SetInt(p, "mi_Phase", 2);
        SetInt(p, "mi_Level", 0);
        SetInt(p, "mi_ReleaseAllowed", 0);
    }
    // This just puts the message in the puzzle's box. The puzzle reads it on the next frame, so
    // callers run at least one frame before they look for an effect.
    void Send(int32_t type, int32_t id, OBJ_tdst_GameObject* sender) {
        AI_Message m = LevelObj_Message(type, id, sender);
        AI_EvalFunc_MSGSend_C(p, &m);
    }
    // Frames until the move track has ended (at most `limit`).
    int RunUntilStill(int limit = 600) {
        // Both signs are watched, the puzzle's own flag and the track in slot 2, and the wait goes
        // on while either is set. On reaching the limit it returns without failing, so a stuck
        // move shows up in the caller's checks.
        int n = 0;
        while (n < limit && (I("mi_MoveRunning") || InstanceOf(p)->apst_Tracks[2])) {
            RunFrames(1);
            ++n;
        }
        return n;
    }
    // A handle's request; runs the transfer to its end.
    void Transfer(int k) {
        // Type 2 with id 206 is a handle's request, and the sender tells the puzzle which arm is
        // meant. The single frame afterwards is needed: without it no move would have begun and
        // RunUntilStill would return at once.
        Send(2, 206, O("Handle" + std::to_string(k)));
        RunFrames(1);
        RunUntilStill();
    }
    // A lever's turn message, and the lever's own arrival at its limit
    // once the column has stopped.
    void LeverMove(const char* lever, int32_t id) {
        Send(2, id, O(lever));
        RunFrames(1);
        RunUntilStill();
        // The levers get no tracks in this world, so nothing would report their arrival. The call
        // is made by hand after the column has stopped, the opposite order to the early-lever
        // test.
        GP13_MoonRods_fn_OnLeverAtLimit(p, O(lever));
    }
    std::tuple<float, float, int32_t> LimitsOf(const char* lever) {
        // Gives the first limit, the second limit and the flag word in that order. A blocked side
        // shows up twice: its limit equals the lever's angle and its flag is set.
        OBJ_tdst_GameObject* o = O(lever);
        return {GetFloat(o, "mf_FirstLimit"), GetFloat(o, "mf_SecondLimit"), GetInt(o, "mi_Flags")};
    }
    // Type-1 effects the puzzle owns in the third list.
    std::vector<BeamEffect*> Beams() {
        std::vector<BeamEffect*> out;
        // Both the list and its head can be null when there are no effects, and the result is then
        // empty. The pointers lead into the engine's own records, so read them before running more
        // frames.
        EffectRecord** list = AI_EffectListOfId(2048);
        for (EffectRecord* e = list ? *list : nullptr; e; e = e->pst_Next)
            if (e->uc_Type == 1 && e->pst_Owner == p) out.push_back(static_cast<BeamEffect*>(e->p_Data));
        return out;
    }
    // Reads the types of the waiting messages in order and then empties the box, so the next call
    // sees newer ones only. Some tests call it and drop the result just to clear the box.
    std::vector<int32_t> Types(const char* name) {
        std::vector<int32_t> out;
        OBJ_tdst_GameObject* o = O(name);
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) out.push_back(AI_EvalFunc_MSGGet_C(o, i)->i_Type);
        AI_EvalFunc_MSGBoxEmpty_C(o);
        return out;
    }

    OBJ_tdst_GameObject* p = nullptr;
    float saved_frame_time_ = 0.0f;
    std::map<std::string, uint32_t> zoned_;
};

// ------------------------------------------------------------------ moves

TEST_F(MoonRods, MovesEndOnTheirFrameAtTheirExactEnds) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // A fixed step makes the frame counts below exact: 158 frames of 0.02 s are 3.16 s of
    // movement.
    TIM_gf_FrameTime = 0.02f;
    OBJ_tdst_GameObject* column = O("Column");
    // Lifts: (up, distance, factor, frames).
    const struct {
        // Twice the distance at factor 2 takes the same 158 frames as one level at factor 1, so
        // the factor scales the speed and a long lift lasts no longer than a short one.
        const char* what;
        int up;
        float distance, factor;
        int frames;
    } lifts[] = {
        {"raise one level", 1, 5.0f, 1.0f, 158},
        {"raise from 3 to 5", 1, 10.0f, 2.0f, 158},
        {"lower from 5 to 3", 0, 10.0f, 2.0f, 158},
    };
    for (const auto& c : lifts) {
        SCOPED_TRACE(c.what);
        // mf_Progress carries the distance covered from frame to frame. Without the reset, a lift
        // would start from what the previous one left there and end too early.
        SetFloat(p, "mf_Progress", 0.0f);
        const float z0 = Pos(column).z;
        int frames = 0, done = 0;
        // The cap lets a move that never reports its end fail on the frame count instead of
        // hanging the test run.
        while (!done && frames < 400) {
            GP13_MoonRods_fn_bLiftColumn(p, &done, c.up, c.distance, c.factor);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_NEAR(Pos(column).z - z0, c.up ? c.distance : -c.distance, 1e-4f);
    }
    // A quarter turn ends exactly at its limit.
    SetFloat(p, "mf_TurnDone", 0.0f);
    // Sights are compared by their dot product, which is 0 for perpendicular directions. It shows
    // the size of the turn but not which way it went.
    const MATH_tdst_Vector before = SightOf(column);
    int frames = 0, done = 0;
    while (!done && frames < 400) {
        GP13_MoonRods_fn_bTurnColumn(p, &done, 1, kQuarter);
        ++frames;
    }
    EXPECT_EQ(frames, 158);
    const MATH_tdst_Vector after = SightOf(column);
    EXPECT_NEAR(before.x * after.x + before.y * after.y, 0.0f, 1e-4f) << "a quarter turn leaves the sight square";
    // The running sum holds the turn less the last step, which the limit
    // takes exactly.
    EXPECT_LT(GetFloat(p, "mf_TurnDone"), kQuarter);
    // An arm stroke: 1.64 in steps of 0.02, the last one short.
    SetFloat(p, "mf_Progress", 0.0f);
    // PlayingLayout is not used here, so the socket does not hang on the column and the quarter
    // turn above has not swung its sight.
    OBJ_tdst_GameObject* socket = O("Socket0");
    OBJ_tdst_GameObject* pedestal = O("Pedestal0");
    const MATH_tdst_Vector s0 = Pos(socket), p0 = Pos(pedestal), sight = SightOf(socket);
    frames = 0;
    done = 0;
    while (!done && frames < 200) {
        GP13_MoonRods_fn_bStepArm(p, &done, 0, 6);
        ++frames;
    }
    // 1.64 / 0.02 is 82, but a sum of float steps can fall a hair short of 1.64 and then needs one
    // more tiny step, so 83 is accepted as well.
    EXPECT_TRUE(frames == 82 || frames == 83) << frames;
    const MATH_tdst_Vector s1 = Pos(socket), p1 = Pos(pedestal);
    // The socket moves back along its sight, the pedestal forward along its.
    EXPECT_NEAR((s1.x - s0.x) * sight.x + (s1.y - s0.y) * sight.y + (s1.z - s0.z) * sight.z, -1.64f, 1e-4f);
    // The pedestal is measured along the socket's sight too. Both stand unturned in this world, so
    // the two sights agree.
    EXPECT_NEAR((p1.x - p0.x) * sight.x + (p1.y - p0.y) * sight.y + (p1.z - p0.z) * sight.z, 1.64f, 1e-4f);
}

TEST_F(MoonRods, SparksComeAtMostEveryFiftiethOfASecond) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Any object will do as the spark source, as only the time stamp is checked.
    Set("mo_Sparks", "Door");
    // A stamp of -1 lies before the clock's zero, so the first burst is due even if no time has
    // passed since loading.
    SetFloat(p, "mf_LastSparks", -1.0f);
    GP13_MoonRods_fn_EmitSparks(p);
    const float first = GetFloat(p, "mf_LastSparks");
    EXPECT_GE(first, 0.0f) << "the first burst is due at once";
    GP13_MoonRods_fn_EmitSparks(p);
    EXPECT_EQ(GetFloat(p, "mf_LastSparks"), first) << "a second burst in the same frame waits";
    RunFrames(4);  // 4/60 s > 0.05 s
    GP13_MoonRods_fn_EmitSparks(p);
    EXPECT_GT(GetFloat(p, "mf_LastSparks"), first);
    // Without a spark object nothing is stamped.
    SetObject(p, "mo_Sparks", nullptr);
    // Enough time passes for a burst to be due again, so an unchanged stamp can be put down to the
    // missing object and not to the waiting time.
    RunFrames(4);
    const float last = GetFloat(p, "mf_LastSparks");
    GP13_MoonRods_fn_EmitSparks(p);
    EXPECT_EQ(GetFloat(p, "mf_LastSparks"), last);
}

// ------------------------------------------------------------------ lever limits

TEST_F(MoonRods, LeverLimitsFollowTheZoneWordsUnderTheRodsInTheColumn) {
    // Each case sets up rods, zone words and level, calls the update directly and reads the result
    // off both levers. In the word, 0x1 opens lowering and 0x2 raising on lever A, while 0x4 and
    // 0x8 open the first and second side of lever B.
    ASSERT_NO_FATAL_FAILURE(Build());
    PlayingLayout();
    const float q = kQuarter;
    const struct {
        const char* what;
        // The level decides only the two rows without rods. There the word is -1, with all bits
        // set, yet level 0 still blocks lowering while level 2 leaves it open. With a rod in the
        // column the word alone opens it, even at level 0, as the 0x1 row shows.
        int level;
        std::vector<int> in_column;  // rods moved into their sockets
        int zone_word;               // written into every zone object
        float a1, a2, b1, b2;        // -1: blocked at the current angle
        // The word expected in mi_LeverWord. It starts with all bits set, and each rod in the
        // column can only clear some, so with no rod it stays -1.
        int32_t word;
    } cases[] = {
        {"no rod in the column, level 0", 0, {}, 0, q, -1, q, q, -1},
        {"no rod in the column, level 2", 2, {}, 0, q, q, q, q, -1},
        {"a rod over a word 0x1: lower only", 0, {3}, 0x1, -1, q, -1, -1, 0x1},
        {"0x2: raise only", 0, {3}, 0x2, q, -1, -1, -1, 0x2},
        {"0x4: turn to the first limit", 0, {3}, 0x4, -1, -1, q, -1, 0x4},
        {"0x8: turn to the second limit", 0, {3}, 0x8, -1, -1, -1, q, 0x8},
        {"two rods AND their words", 0, {0, 3}, 0xF, q, q, q, q, 0xF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k);
            const bool in = std::find(c.in_column.begin(), c.in_column.end(), k) != c.in_column.end();
            // All four arms are set again for each case, so a rod left in the column by one row
            // cannot clear bits in the next.
            SetInt(p, ("mi_RodFlags_" + n).c_str(), in ? 0 : 1);
            // PlayingLayout or an earlier row may have hung the rod on something, so it is set
            // free before it is placed.
            AI_EvalFunc_OBJFatherDetach_C(O("Rod" + n));
            // At y 18 the rod is over its zone, at y 20 it is 2 away and out of reach. Rod 3 in
            // the column, for example, goes to (30, 18, 0), right on Zone3.
            const MATH_tdst_Vector at{10.0f * float(k), in ? 18.0f : 20.0f, 0.0f};
            AI_EvalFunc_OBJPosSet_C(O("Rod" + n), &at);
            AI_EvalFunc_COLZDEValueSet_C(O("Zone" + n), 2, c.zone_word);
        }
        SetInt(p, "mi_Level", c.level);
        // One frame lets the engine take in the moved rods before the zones under them are looked
        // up.
        RunFrames(1);
        GP13_MoonRods_fn_UpdateLeverLimits(p);
        EXPECT_EQ(I("mi_LeverWord"), c.word);
        const auto expect = [](std::tuple<float, float, int32_t> got, float first, float second) {
            // The levers stand at angle 0: a blocked side is the angle itself
            // with its flag; a quarter turn is +q on the first side, -q on
            // the second.
            EXPECT_FLOAT_EQ(std::get<0>(got), first < 0 ? 0.0f : first);
            EXPECT_EQ((std::get<2>(got) & IO_RotatingLever_C_AtFirst) != 0, first < 0);
            EXPECT_FLOAT_EQ(std::get<1>(got), second < 0 ? 0.0f : -second);
            EXPECT_EQ((std::get<2>(got) & IO_RotatingLever_C_AtSecond) != 0, second < 0);
        };
        // For the row 0x1, lever A must have its first limit at 0 with the flag set and its second
        // at -1.570796 with the flag clear, while lever B is blocked on both sides.
        expect(LimitsOf("LeverA"), c.a1, c.a2);
        expect(LimitsOf("LeverB"), c.b1, c.b2);
    }
    // With the second word AND-ed the other rod decides: 0xF & 0x6.
    AI_EvalFunc_COLZDEValueSet_C(O("Zone0"), 2, 0x6);
    // Rods 0 and 3 are still in the column from the last row, and Zone3 still holds 0xF, so
    // changing one zone word is enough to see the AND at work.
    GP13_MoonRods_fn_UpdateLeverLimits(p);
    EXPECT_EQ(I("mi_LeverWord"), 0x6);
}

TEST_F(MoonRods, AtTheTopOnlyLoweringIsLeftUnlessSolved) {
    ASSERT_NO_FATAL_FAILURE(Build());
    PlayingLayout();
    // Level 5 is the top. The rods are still on their pedestals, so the position is no solution
    // and the phase must stay 2.
    SetInt(p, "mi_Level", 5);
    GP13_MoonRods_fn_UpdateLeverLimits(p);
    auto [a1, a2, af] = LimitsOf("LeverA");
    auto [b1, b2, bf] = LimitsOf("LeverB");
    // Lever B is blocked on both sides: the column cannot turn at the top. Of lever A's sides only
    // the second, lowering, stays open.
    EXPECT_EQ(bf & (IO_RotatingLever_C_AtFirst | IO_RotatingLever_C_AtSecond),
              IO_RotatingLever_C_AtFirst | IO_RotatingLever_C_AtSecond);
    EXPECT_NE(af & IO_RotatingLever_C_AtFirst, 0);
    EXPECT_EQ(af & IO_RotatingLever_C_AtSecond, 0);
    EXPECT_FLOAT_EQ(a2, -kQuarter);
    EXPECT_EQ(I("mi_Phase"), 2);
    (void)a1, (void)b1, (void)b2;
}

TEST_F(MoonRods, ARodOverNoZoneIsReportedAndAddsNothing) {
    ASSERT_NO_FATAL_FAILURE(Build());
    PlayingLayout();
    for (int k : {0, 3}) {
        const std::string n = std::to_string(k);
        SetInt(p, ("mi_RodFlags_" + n).c_str(), 0);
        AI_EvalFunc_OBJFatherDetach_C(O("Rod" + n));
    }
    // Rod 3 goes right over its zone, and rod 0 to a place without one, so a single update meets
    // both a good and a lost rod.
    const MATH_tdst_Vector over{30.0f, 18.0f, 0.0f}, nowhere{-70.0f, 70.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(O("Rod3"), &over);
    AI_EvalFunc_OBJPosSet_C(O("Rod0"), &nowhere);
    AI_EvalFunc_COLZDEValueSet_C(O("Zone3"), 2, 0x2);
    RunFrames(1);
    GP13_MoonRods_fn_UpdateLeverLimits(p);
    // Exactly one report, for rod 0. Rod 3 found its zone, and rods 1 and 2 are on their pedestals
    // and are not searched for.
    EXPECT_EQ(ReportsOf(GP13_MoonRods_sz_NoZone[0]), 1);
    EXPECT_EQ(I("mi_LeverWord"), 0x2) << "the lost rod leaves the word as the others make it";
}

// ------------------------------------------------------------------ transfers

TEST_F(MoonRods, AHandleOutOfLineHandsNothingOverAndReleasesAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Build());
    PlayingLayout();
    // Arm 1's rod in its socket, its pedestal a level away.
    SetInt(p, "mi_RodFlags_1", 0);
    // The socket stays at z 0 and the pedestal goes to z 5, the height of one level, which is
    // enough to put the two out of line.
    const MATH_tdst_Vector up{10.0f, 20.0f, 5.0f};
    AI_EvalFunc_OBJPosSet_C(O("Pedestal1"), &up);
    Send(2, 206, O("Handle1"));
    RunFrames(1);
    EXPECT_EQ(InstanceOf(p)->apst_Tracks[2], nullptr) << "no transfer";
    EXPECT_EQ(Lines(), (std::vector<Line>{{25, 2, 1.0f}}));
    // With no transfer to wait for, the handle may be let go straight away.
    EXPECT_EQ(I("mi_ReleaseAllowed"), 1);
    // Clears what the request may have left in the handle's box, so the next read shows the answer
    // to the release and nothing else.
    Types("Handle1");
    // Id 250 asks for the release and 207 grants it. Both release flags are back at 0 afterwards,
    // so the next request starts from a clean state.
    Send(2, 250, O("Handle1"));
    RunFrames(1);
    EXPECT_EQ(Types("Handle1"), std::vector<int32_t>{207});
    EXPECT_EQ(I("mi_ReleaseAllowed"), 0);
    EXPECT_EQ(I("mi_ReleaseAsked"), 0);
    // A rod on its pedestal gets no line.
    Lines().clear();
    // The pedestal is still out of line here. What changes is the rod's place, so the spoken line
    // depends on the rod being stuck in the column.
    SetInt(p, "mi_RodFlags_1", 1);
    Send(2, 206, O("Handle1"));
    RunFrames(1);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MoonRods, ATransferHandsTheRodOverAndBack) {
    ASSERT_NO_FATAL_FAILURE(Build());
    PlayingLayout();
    // Empties the box so that the two messages checked below can come only from the transfer.
    Types("Notified0");
    Transfer(0);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(O("Rod0")), O("Socket0"));
    // The socket must hang on the column again once the stroke is over, or the next lift would
    // leave it and its rod behind.
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(O("Socket0")), O("Column"));
    EXPECT_EQ(I("mi_RodFlags_0"), 0);
    EXPECT_EQ(I("mi_RodsInColumn"), 1);
    EXPECT_EQ(Types("Notified0"), (std::vector<int32_t>{110, 111}));
    // The socket is back where it started.
    EXPECT_NEAR(Pos(O("Socket0")).y, 18.0f, 1e-3f);
    EXPECT_EQ(AI_EvalFunc_COLZDEValueGet_C(O("Zone0"), 2), 13) << "the column word of arm 0";
    Transfer(0);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(O("Rod0")), O("Pedestal0"));
    EXPECT_EQ(I("mi_RodsInColumn"), 0);
    EXPECT_EQ(I("mi_RodFlags_0"), 1);
    EXPECT_EQ(AI_EvalFunc_COLZDEValueGet_C(O("Zone0"), 2), 12) << "the pedestal word of arm 0";
    // A release asked for during the transfer is answered at its end.
    Types("Handle0");
    Send(2, 206, O("Handle0"));
    RunFrames(1);
    // The flag is set directly while the move runs, without a 250 message, which singles out what
    // the end of the transfer does with a pending release.
    SetInt(p, "mi_ReleaseAsked", 1);
    RunUntilStill();
    EXPECT_EQ(Types("Handle0"), std::vector<int32_t>{207});
}

struct CommentCase {
    // One order of handing rods to the column and the numbers of the lines it brings. The capital
    // names stand for arms: FULL is 3, NEW is 0, HALF is 2 and CRESCENT is 1.
    const char* what;
    std::vector<int> arms;  // into the column, in order (a repeat takes it out first)
    std::vector<int32_t> lines;
};
const CommentCase kCommentCases[] = {
    {"FULL first", {3}, {6, 28}},
    {"NEW first", {0}, {22, 28}},
    {"FULL, NEW, HALF, CRESCENT in order", {3, 0, 2, 1}, {6, 28, 7, 8, 9}},
    {"NEW first twice", {0, 0}, {22, 28, 26}},
    {"HALF first", {2}, {22, 28}},
    {"CRESCENT second after FULL", {3, 1}, {6, 28, 26}},
};

class MoonRodsComments : public MoonRods, public testing::WithParamInterface<CommentCase> {};

TEST_P(MoonRodsComments, CommentLinesFollowTheOrderOfTheRods) {
    const CommentCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build());
    PlayingLayout();
    for (size_t i = 0; i < c.arms.size(); ++i) {
        const int k = c.arms[i];
        // A handle works both ways, so repeating an arm takes two transfers. {0, 0} runs three in
        // all: in, out and in again.
        if (i > 0 && c.arms[i - 1] == k) Transfer(k);  // out again
        Transfer(k);
    }
    // Only the numbers are compared; mode and delay are left to the other tests.
    std::vector<int32_t> got;
    for (const Line& l : Lines()) got.push_back(l.line);
    EXPECT_EQ(got, c.lines) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Orders, MoonRodsComments, testing::ValuesIn(kCommentCases));

TEST_F(MoonRods, MessagesDuringAMoveAreLostAndAnEarlyLeverLocksUntilTheColumnStops) {
    ASSERT_NO_FATAL_FAILURE(Build());
    PlayingLayout();
    // Id 239 from lever A raises the column by one level.
    Send(2, 239, O("LeverA"));
    RunFrames(1);
    EXPECT_EQ(I("mi_Step"), 0);
    EXPECT_EQ(I("mi_MoveRunning"), 1);
    // The lever reaches its limit first: both levers lock.
    GP13_MoonRods_fn_OnLeverAtLimit(p, O("LeverA"));
    EXPECT_EQ(I("mi_LeverTurning"), 0);
    EXPECT_NE(std::get<2>(LimitsOf("LeverA")) & IO_RotatingLever_C_Locked, 0);
    EXPECT_NE(std::get<2>(LimitsOf("LeverB")) & IO_RotatingLever_C_Locked, 0);
    // A handle's request in the middle of the move is lost.
    Send(2, 206, O("Handle0"));
    RunFrames(1);
    // The step has not changed, so the request did not disturb the lift. The empty box below shows
    // that the message was read and dropped, not kept for later.
    EXPECT_EQ(I("mi_Step"), 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(p), 0);
    RunUntilStill();
    EXPECT_EQ(I("mi_Level"), 1);
    EXPECT_NEAR(Pos(O("Column")).z, 5.0f, 1e-3f);
    EXPECT_EQ(std::get<2>(LimitsOf("LeverA")) & IO_RotatingLever_C_Locked, 0) << "the column's stop unlocks them";
    EXPECT_EQ(std::get<2>(LimitsOf("LeverB")) & IO_RotatingLever_C_Locked, 0);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines()[0], (Line{5, 0, 0.0f})) << "the first lever turn gets its line";
}

// ------------------------------------------------------------------ the solution and its sequences

TEST_F(MoonRods, TheSolutionSlidesTheRodsAndRunsTheBeamsToTheEnd) {
    // Short delays and a quick charge keep the sequences well inside the 600 and 1200 frames that
    // the loops below allow.
    ASSERT_NO_FATAL_FAILURE(Build({"mf_SlideDelay 0.5", "mf_SlideInterval 0.25", "mf_FinalDelay 0.5",
                                   "mi_FullCharge 40", "mf_ChargeRate 200"}));
    PlayingLayout();
    // This is the right order from the comment cases, and it leaves all four rods in the column.
    for (int k : {3, 0, 2, 1}) Transfer(k);
    ASSERT_EQ(I("mi_RodsInColumn"), 4);
    // Four turns are enough for level 5, because the step from 3 goes straight to 5. The heights
    // are 5, 10, 15 and then 25.
    for (int i = 0; i < 4; ++i) LeverMove("LeverA", 239);
    ASSERT_EQ(I("mi_Level"), 5);
    EXPECT_NEAR(Pos(O("Column")).z, 25.0f, 1e-3f);
    EXPECT_EQ(I("mi_Phase"), 3) << "all rods in, the top level, socket 0 facing bone 10";
    EXPECT_EQ(Types("OnSolved"), std::vector<int32_t>{110});
    // Taken before the slide begins, while the rod is still in the column, so the difference later
    // is the slide alone.
    const MATH_tdst_Vector rod0 = Pos(O("Rod0")), sight0 = SightOf(O("Rod0"));
    int frames = 0;
    while (I("mi_Phase") == 3 && frames < 600) {
        RunFrames(1);
        ++frames;
    }
    ASSERT_EQ(I("mi_Phase"), 4);
    EXPECT_EQ(I("mi_Step"), 40);
    // Each rod slid 1.9 against its sight; they hang on the holder's bones.
    const MATH_tdst_Vector rod1 = Pos(O("Rod0"));
    // Measured in the horizontal plane along the sight the rod had before the slide; the minus
    // sign means it moves backwards.
    EXPECT_NEAR((rod1.x - rod0.x) * sight0.x + (rod1.y - rod0.y) * sight0.y, -1.9f, 1e-3f);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(O("Rod0")), O("Bone10"));
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(O("Rod3")), O("Bone13"));
    EXPECT_FLOAT_EQ(GetFloat(O("VCR"), "mf_RewindLock"), 1.0f);
    EXPECT_EQ(Types("Door"), (std::vector<int32_t>{2}));
    // Levers and handles do not start the beams; type 110 never does.
    Send(2, 206, O("Handle0"));
    Send(2, 239, O("LeverA"));
    Send(110, 0, O("Starter"));
    RunFrames(2);
    // Slot 2 holds the running sequence; if it is empty, none of the three messages has started
    // one.
    EXPECT_EQ(InstanceOf(p)->apst_Tracks[2], nullptr);
    // The hero's pad input stays off, so the beams run their course.
    SetInt(O("Hero"), "mb_PadInputEnabled", 0);
    Send(2, 206, O("Starter"));
    RunFrames(1);
    EXPECT_NE(InstanceOf(p)->apst_Tracks[2], nullptr);
    EXPECT_EQ(Types("OnBeams"), std::vector<int32_t>{110});
    // The sky beam comes down and the groups grow until all thirteen stand.
    bool saw_growing_sky = false;
    frames = 0;
    while (I("mi_Phase") == 4 && frames < 1200) {
        RunFrames(1);
        ++frames;
        // The length must be seen below 20 during step 44 at least once. A beam that appeared at
        // full length would pass the final checks but not this one.
        if (I("mi_Step") == 44 && GetFloat(p, "mf_BeamLength") < 20.0f) saw_growing_sky = true;
    }
    EXPECT_TRUE(saw_growing_sky);
    ASSERT_EQ(I("mi_Phase"), 5);
    const std::vector<BeamEffect*> beams = Beams();
    EXPECT_EQ(beams.size(), 13u);
    // The count above goes through the engine's effect list; this loop checks the ids that the
    // puzzle itself keeps, which it needs to reach its beams later.
    for (int b = 0; b < GP13_MoonRods_C_NbBeams; ++b)
        EXPECT_NE(GetInt(p, ("mi_Beam_" + std::to_string(b)).c_str()), -1) << b;
    // The sky beam reaches the receptor; a receptor beam ends 2.25 below its relay.
    const MATH_tdst_Vector receptor = Pos(O("Receptor"));
    bool sky = false, relay = false;
    for (BeamEffect* e : beams) {
        if (std::fabs(e->st_End.x - receptor.x) < 1e-3f && std::fabs(e->st_End.z - receptor.z) < 1e-3f &&
            std::fabs(e->st_End.y - receptor.y) < 1e-3f)
            sky = true;
        // Relay0 stands at x 10 and z 7.25, and 7.25 - 2.25 = 5.
        if (std::fabs(e->st_End.x - 10.0f) < 1e-3f && std::fabs(e->st_End.z - 5.0f) < 1e-3f) relay = true;
    }
    EXPECT_TRUE(sky);
    EXPECT_TRUE(relay);
    EXPECT_EQ(Types("FinalA"), std::vector<int32_t>{110});
    EXPECT_EQ(Types("FinalB"), std::vector<int32_t>{110});
    // Phase 5 drops everything but keeps its phase at a checkpoint.
    SetInt(p, "mk_owner", 0x0B0C0001);
    Send(7, 1, O("Starter"));
    RunFrames(1);
    // Starts at -1, which is not a phase, so a read that changes nothing cannot pass for a saved
    // value.
    int32_t stored = -1;
    ASSERT_TRUE(LevelObj_bLoadSelect(0x0B0C0001u, nullptr));
    ASSERT_TRUE(LevelObj_bReadInt(&stored));
    EXPECT_EQ(stored, 5);
}

TEST_F(MoonRods, AGroupWhoseFirstPairMeetsIsDrawnInFullAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(p, "mi_Phase", 4);
    // The first relay stands on its handle: the relay-to-handle group has
    // nothing to grow over.
    const MATH_tdst_Vector at = Pos(O("Handle0"));
    // The beam ends 2.25 below its relay, so with the relay exactly that far above the handle its
    // two ends coincide and the length is 0.
    const MATH_tdst_Vector relay{at.x, at.y, at.z + 2.25f};
    AI_EvalFunc_OBJPosSet_C(O("Relay0"), &relay);
    SetInt(p, "mi_Step", 47);
    SetFloat(p, "mf_BeamLength", 0.0f);
    SetFloat(p, "mf_TargetLength", 0.0f);
    // Run directly in slot 2, just once: a group with nothing to grow over must be finished, and
    // the step moved on, within that single run.
    RunAs(p, GP13_MoonRods_trk_Beams, 2);
    EXPECT_EQ(I("mi_Step"), 48);
    for (BeamEffect* e : Beams()) {
        // A direction taken between two equal points would be 0 / 0, which is NaN, and it would
        // spread to the beam's end. These checks would catch it.
        EXPECT_TRUE(std::isfinite(e->st_End.x) && std::isfinite(e->st_End.y) && std::isfinite(e->st_End.z));
    }
    EXPECT_EQ(Beams().size(), 4u);
}

// ------------------------------------------------------------------ saving and restoring

struct RestoreCase {
    // A phase as found in the save and what restoring makes of it: the phase, the number of beams
    // standing, and whether the rods hang on the holder's bones.
    const char* what;
    int32_t saved;
    int32_t phase;
    size_t beams;
    bool rods_solved;
};
// Phases 4 and 5 come after the slide, so the rods must be put on the bones without playing it,
// and phase 5 needs its thirteen beams as well. Values outside 0 to 5 fall back to phase 0.
const RestoreCase kRestoreCases[] = {
    {"phase 0", 0, 0, 0, false}, {"phase 2", 2, 2, 0, false}, {"phase 3", 3, 3, 0, false},
    {"phase 4", 4, 4, 0, true},  {"phase 5", 5, 5, 13, true}, {"phase 9 from a bad save", 9, 0, 0, false},
    {"phase -2", -2, 0, 0, false},
};

class MoonRodsRestore : public MoonRods, public testing::WithParamInterface<RestoreCase> {};

TEST_P(MoonRodsRestore, RestoresItsPhaseFromTheOwnerKey) {
    const RestoreCase& c = GetParam();
    SCOPED_TRACE(c.what);
    // 184549377 is 0x0B000001 written in decimal.
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner 184549377"}));
    // The record as a checkpoint (or a saved game) left it.
    SetInt(p, "mi_Phase", c.saved);
    GP13_MoonRods_fn_SaveState(p);
    // Init runs first and Restore second, so Restore has to move the rods of a solved puzzle away
    // from the places Init gave them.
    RunAs(p, GP13_MoonRods_trk_Init);
    RunAs(p, GP13_MoonRods_trk_Restore);
    EXPECT_EQ(I("mi_Phase"), c.phase);
    EXPECT_EQ(Beams().size(), c.beams);
    const bool on_bone = AI_EvalFunc_OBJFatherGetFast_C(O("Rod0")) == O("Bone10");
    EXPECT_EQ(on_bone, c.rods_solved);
    if (c.rods_solved) {
        // Bone10 stands at x 50 and z 25. The rod ends 3.1429 short of it in x and at the same
        // height.
        EXPECT_NEAR(Pos(O("Rod0")).x, 46.8571f, 1e-3f);
        EXPECT_NEAR(Pos(O("Rod0")).z, 25.0f, 1e-3f);
        // The lock is held in phase 4, while the beams are still to come, and is off in phase 5,
        // when the puzzle is over.
        EXPECT_FLOAT_EQ(GetFloat(O("VCR"), "mf_RewindLock"), c.phase == 4 ? 1.0f : 0.0f);
    }
    if (c.phase == 4) {
        EXPECT_EQ(I("mi_Step"), 40);
    }
    if (c.phase == 5) {
        EXPECT_EQ(I("mi_Beam_0"), -1) << "the final beams' ids are not kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, MoonRodsRestore, testing::ValuesIn(kRestoreCases));

TEST_F(MoonRods, WithoutAnOwnerKeyNothingIsSavedOrRestored) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(p, "mi_Phase", 2);
    Send(7, 1, O("Starter"));
    RunFrames(1);
    // A save without a key is reported and dropped. Restoring without one, below, does the same
    // and must leave the phase as it was.
    EXPECT_EQ(ReportsOf(GP13_MoonRods_sz_NoKeySave), 1);
    RunAs(p, GP13_MoonRods_trk_Restore);
    EXPECT_EQ(ReportsOf(GP13_MoonRods_sz_NoKeyLoad), 1);
    EXPECT_EQ(I("mi_Phase"), 2);
    // With a key the phase goes into its entry.
    SetInt(p, "mk_owner", 0x0B0C0002);
    Send(7, 1, O("Starter"));
    RunFrames(1);
    int32_t stored = -1;
    ASSERT_TRUE(LevelObj_bLoadSelect(0x0B0C0002u, nullptr));
    ASSERT_TRUE(LevelObj_bReadInt(&stored));
    EXPECT_EQ(stored, 2);
}

// ------------------------------------------------------------------ the opening and the hints

TEST_F(MoonRods, TheOpeningEndsInThePlayingLayout) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunAs(p, GP13_MoonRods_trk_Init);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(O("Rod3")), O("Pedestal3"));
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(O("Rod0")), O("Pedestal0"));
    // The hero's pad input stays off for the whole opening.
    SetInt(O("Hero"), "mb_PadInputEnabled", 0);
    // A type 110 message starts the opening in phase 0, although the same type does nothing once
    // the puzzle is solved.
    Send(110, 0, O("Starter"));
    RunFrames(1);
    EXPECT_EQ(I("mi_Phase"), 1);
    int frames = 0, waited = 0;
    while (I("mi_Phase") == 1 && frames < 6000) {
        // The speaker's animations end a few frames after the opening
        // waits for them.
        if ((I("mi_Step") == 3 || I("mi_Step") == 7) && ++waited % 5 == 0) {
            ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(O("Speaker")), 0);
            ASSERT_NE(l0, nullptr);
            // No animation plays out here, so the flag that marks its end is set by hand.
            l0->uw_Flags |= ANI_C_LayerEnded;
            // The track is run at once, so it sees the flag before the next engine frame can
            // change the layer.
            RunAs(p, GP13_MoonRods_trk_Intro, 2);
        }
        RunFrames(1);
        ++frames;
    }
    ASSERT_EQ(I("mi_Phase"), 2) << "step " << I("mi_Step");
    EXPECT_GT(waited, 8) << "it waited for both animations";
    EXPECT_EQ(I("mi_Level"), 0);
    for (int k = 0; k < 4; ++k) {
        const std::string n = std::to_string(k);
        EXPECT_EQ(GetInt(p, ("mi_RodFlags_" + n).c_str()), 1);
        EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(O("Rod" + n)), O("Pedestal" + n)) << k;
    }
    // Down 10, a quarter back, down 5, up 5, a quarter on, down 15: 25 down.
    EXPECT_NEAR(Pos(O("Column")).z, -25.0f, 1e-3f);
    EXPECT_EQ(Types("OnOpening"), std::vector<int32_t>{110});
    EXPECT_EQ(AI_EvalFunc_COLZDEValueGet_C(O("Zone0"), 2), 12);
    EXPECT_EQ(AI_EvalFunc_COLZDEValueGet_C(O("Zone2b"), 2), 11);
    // With no rod in the column at level 0, lever A gets the same limits as in the first row of
    // the limits table.
    auto [a1, a2, af] = LimitsOf("LeverA");
    EXPECT_FLOAT_EQ(a1, kQuarter);
    EXPECT_NE(af & IO_RotatingLever_C_AtSecond, 0) << "lever A raises only";
    EXPECT_EQ(af & IO_RotatingLever_C_Locked, 0);
    (void)a2;
    EXPECT_FLOAT_EQ(GetFloat(O("VCR"), "mf_RewindLock"), 1.0f);
    std::vector<int32_t> got;
    for (const Line& l : Lines()) got.push_back(l.line);
    // The played opening speaks its five lines once each and in order.
    EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(MoonRods, PadInputBackJumpsTheOpeningToItsEnd) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunAs(p, GP13_MoonRods_trk_Init);
    // Input is on from the start, so the opening is cut short as soon as it looks for it.
    SetInt(O("Hero"), "mb_PadInputEnabled", 1);
    Send(110, 0, O("Starter"));
    int frames = 0;
    while (I("mi_Phase") != 2 && frames < 120) {
        RunFrames(1);
        ++frames;
    }
    ASSERT_EQ(I("mi_Phase"), 2);
    // 0.5 s is 30 frames at 60 a second, so 50 leaves some room and is still far below the length
    // of the played opening.
    EXPECT_LT(frames, 50) << "0.5 s of step 0 and two frames more";
    // The jump sets the column to a fixed height of its own. The played opening moves it by steps
    // and ends at -25 in this world, because the column starts at 0.
    EXPECT_NEAR(Pos(O("Column")).z, -86.6422f, 1e-3f);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(O("Rod1")), O("Pedestal1"));
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(O("Rod2")), O("Pedestal2"));
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(), (Line{4, 2, 1.0f}));
}

TEST_F(MoonRods, HintLineThirtyOnceAndThirtyOneAfterComingBack) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* hero = O("Hero");
    // The behaviour state stays at 3 for the whole test, so the changes in the lines come from the
    // action alone.
    SetInt(hero, "mi_BehaviourState", 3);
    const struct {
        int32_t action;
        std::vector<int32_t> lines;  // said so far
    } steps[] = {
        {0, {}}, {20, {30}}, {20, {30}}, {5, {30}}, {20, {30, 31}}, {5, {30, 31}}, {20, {30, 31}},
    };
    for (const auto& s : steps) {
        SetInt(hero, "mi_CurrentAction", s.action);
        RunAs(p, GP13_MoonRods_trk_Hints);
        std::vector<int32_t> got;
        for (const Line& l : Lines()) got.push_back(l.line);
        EXPECT_EQ(got, s.lines) << "action " << s.action;
    }
    EXPECT_EQ(Lines()[1], (Line{31, 1, 0.0f}));
}

// ------------------------------------------------------------------ bone attach trigger

class BoneTrigger : public leveltest::LevelTest {};

TEST_F(BoneTrigger, HangsTurnsSwitchesOnAndBlocksTheLevers) {
    // The keys are laid out in a row: the group at ...0, its list at ...1, the bone table at ...2
    // and the four bone objects from ...3 on. The member lines and the object sections must use
    // the same numbers.
    std::string bones = "[group 0x0B1E0000]\nlist = 0x0B1E0001\nword = 0\n";
    for (int b = 0; b < 4; ++b) bones += "member = " + Hex(0x0B1E0003u + b) + "\n";
    bones += "\n[bonetable 0x0B1E0002]\n";
    for (int b = 0; b < 4; ++b) bones += "bone = " + std::to_string(b) + " " + std::to_string(b) + " 253\n";
    for (int b = 0; b < 4; ++b)
        bones += "\n[object " + Hex(0x0B1E0003u + b) + "]\nworld = 0x0B100003\nname = \"Bone" + std::to_string(b) +
                 "\"\nidentity = BaseObject ExtendedObject HasInitialMatrix\nstatus = HiddenAtLoad\nposition = 0 0 1\n";
    AddManifest(bones);
    scriptmodel::ModelObject trigger;
    trigger.name = "Trigger";
    trigger.layout = "BoneAttachTrigger";
    trigger.functions = {BoneAttachTrigger_C_Key_trk_Messages, BoneAttachTrigger_C_Key_trk_Init};
    Add(trigger);
    scriptmodel::ModelObject skeleton;  // carries the skeleton; no track runs it
    skeleton.name = "Skeleton";
    skeleton.layout = "BoneAttachTrigger";
    skeleton.fields = "identity+ = Anims\nskeleton = 0x0B1E0000\nbones = 0x0B1E0002\n";
    Add(skeleton);
    for (const char* n : {"Turned", "On", "Hung0", "Hung1"}) AddPlain(n, {2.0f, 2.0f, 0.0f});
    scriptmodel::ModelObject lever;
    lever.name = "Lever";
    lever.layout = "IO_RotatingLever";
    Add(lever);
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* t = Object(std::string_view("Trigger"));
    OBJ_tdst_GameObject* sk = Object(std::string_view("Skeleton"));
    auto o = [&](const char* n) { return Object(std::string_view(n)); };
    // Only the skeleton is set first: with no lever nothing is blocked.
    SetObject(t, "mo_Skeleton", sk);
    SetObject(t, "mo_SwitchedOn", o("On"));
    SetObject(t, "mo_Turned", o("Turned"));
    SetObject(t, "mo_Hung_0", o("Hung0"));
    SetObject(t, "mo_Hung_1", o("Hung1"));
    for (const char* n : {"On", "Skeleton"}) AI_EvalFunc_MSGBoxEnable_C(o(n));
    RunAs(t, BoneAttachTrigger_trk_Init);
    // The test never sets these two, so they show the bones an untouched trigger uses: 3 for the
    // first hung object and 2 for the second.
    EXPECT_EQ(GetInt(t, "mi_Bones_0"), 3);
    EXPECT_EQ(GetInt(t, "mi_Bones_1"), 2);
    ASSERT_NE(InstanceOf(t)->apst_Tracks[0], nullptr);
    // Both sides are opened by a quarter turn first, so that blocking them later is a visible
    // change.
    IO_RotatingLever_fn_SetTurnLimits(o("Lever"), kQuarter, kQuarter);
    const int32_t lever_flags = GetInt(o("Lever"), "mi_Flags");
    const MATH_tdst_Vector sight0 = SightOf(o("Turned"));
    AI_EvalFunc_MSGSendId_C(t, 110, 0);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(o("Hung0")), AI_EvalFunc_ANIBoneObjectGet_C(sk, 3));
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(o("Hung1")), AI_EvalFunc_ANIBoneObjectGet_C(sk, 2));
    // Without this check the two comparisons above could pass with null on both sides, that is,
    // with nothing hung at all.
    EXPECT_NE(AI_EvalFunc_ANIBoneObjectGet_C(sk, 3), nullptr);
    const MATH_tdst_Vector sight1 = SightOf(o("Turned"));
    // Both horizontal parts of the sight change sign, which is a half turn.
    EXPECT_NEAR(sight1.x, -sight0.x, 1e-5f);
    EXPECT_NEAR(sight1.y, -sight0.y, 1e-5f);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(o("On")), 1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(o("Skeleton")), 1);
    EXPECT_EQ(AI_EvalFunc_MSGGet_C(o("On"), 0)->pst_Sender.get(), t);
    EXPECT_EQ(GetInt(o("Lever"), "mi_Flags"), lever_flags) << "no lever in the list";
    // With the lever, a second on message (type 2 id 206) turns back and
    // blocks it at its angle on both sides.
    SetObject(t, "mo_Levers_0", o("Lever"));
    AI_EvalFunc_MSGSendId_C(t, 2, 206);
    // Sent in the same frame as the on message. Had it counted too, the sight would have turned
    // once more and the boxes would hold three messages, not two.
    AI_EvalFunc_MSGSendId_C(t, 2, 207);  // not an on message
    RunFrames(1);
    const MATH_tdst_Vector sight2 = SightOf(o("Turned"));
    // Two half turns make a full one, so the sight is back at its first direction.
    EXPECT_NEAR(sight2.x, sight0.x, 1e-5f);
    EXPECT_NEAR(sight2.y, sight0.y, 1e-5f);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(o("On")), 2);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(o("Skeleton")), 2);
    const int32_t flags = GetInt(o("Lever"), "mi_Flags");
    EXPECT_EQ(flags & (IO_RotatingLever_C_AtFirst | IO_RotatingLever_C_AtSecond),
              IO_RotatingLever_C_AtFirst | IO_RotatingLever_C_AtSecond);
    EXPECT_FLOAT_EQ(GetFloat(o("Lever"), "mf_FirstLimit"), GetFloat(o("Lever"), "mf_Angle"));
}

// ------------------------------------------------------------------ beam carrier device

class Carrier : public leveltest::LevelTest {
protected:
    // Set by each test after loading. Beams compares owners with it, so calling that earlier would
    // look for effects without an owner.
    OBJ_tdst_GameObject* d = nullptr;
    std::vector<BeamEffect*> Beams() {
        std::vector<BeamEffect*> out;
        EffectRecord** list = AI_EffectListOfId(2048);
        for (EffectRecord* e = list ? *list : nullptr; e; e = e->pst_Next)
            if (e->uc_Type == 1 && e->pst_Owner == d) out.push_back(static_cast<BeamEffect*>(e->p_Data));
        return out;
    }
};

TEST_F(Carrier, LightsTheCrossTwoSecondsOnAndRunsEachCarrierOutAndBack) {
    AddPlain("Centre", {1.0f, 2.0f, 3.0f});
    for (int i = 0; i < 4; ++i)
        for (const char* r : {"Carrier", "Load", "Lit", "Sender"}) AddPlain(r + std::to_string(i), {4.0f, 4.0f, 0.0f});
    scriptmodel::ModelObject device;
    device.name = "Device";
    device.layout = "BeamCarrierDevice";
    device.functions = {BeamCarrierDevice_C_Key_trk_Messages, BeamCarrierDevice_C_Key_trk_Init,
                        BeamCarrierDevice_C_Key_trk_Start, BeamCarrierDevice_C_Key_trk_Run};
    // The key is 0x0B000003 in decimal; giving one keeps the missing-key report of the next test
    // out of this one.
    device.values = {"mi_RunOnStart 1", "mk_owner 184549379"};
    Add(device);
    ASSERT_NO_FATAL_FAILURE(Load());
    d = Object(std::string_view("Device"));
    SetObject(d, "mo_Centre", Object(std::string_view("Centre")));
    // mo_Carriers is one flat array with four entries for each carrier, in this order. Entry r + 4
    // * i is role r of carrier i, so Load2 is at 1 + 8 = 9.
    const char* const rows[4] = {"Carrier", "Load", "Lit", "Sender"};
    for (int i = 0; i < 4; ++i)
        for (int r = 0; r < 4; ++r)
            SetObject(d, "mo_Carriers", Object(std::string_view(rows[r] + std::to_string(i))), r + 4 * i);
    RunAs(d, BeamCarrierDevice_trk_Init);
    EXPECT_NE(InstanceOf(d)->apst_Tracks[0], nullptr);
    // The cross is due 2 s after this stamp, so setting it to the present starts the wait here.
    SetFloat(d, "mf_LightFrom", AI_EvalFunc_TIMEGet_C());
    RunAs(d, BeamCarrierDevice_trk_Start);
    ASSERT_NE(InstanceOf(d)->apst_Tracks[2], nullptr);
    RunFrames(1);
    EXPECT_TRUE(Beams().empty()) << "not before 2 s";
    // Carriers without event tracks end each track at once: 0 -> 1 -> 2.
    EXPECT_EQ(GetInt(d, "mi_States_0"), 1);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(Object(std::string_view("Load0"))), Object(std::string_view("Carrier0")));
    RunFrames(1);
    // State 2 means the carrier is on its way back, and its load has been let go.
    EXPECT_EQ(GetInt(d, "mi_States_3"), 2);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(Object(std::string_view("Load0"))), nullptr);
    RunFrames(1);
    EXPECT_EQ(InstanceOf(d)->apst_Tracks[2], nullptr) << "carrier 3 is back: the run ends";
    // The run over, the cross is still due: run the track by hand past 2 s.
    RunFrames(120);
    RunAs(d, BeamCarrierDevice_trk_Run, 2);
    const std::vector<BeamEffect*> beams = Beams();
    ASSERT_EQ(beams.size(), 9u);
    int down = 0, up = 0;
    // The four downward beams are recognised by a drop of 15, the upward one by its start at the
    // centre's height of 3 and its end 10 higher. The remaining four are covered by the total of
    // nine.
    for (BeamEffect* b : beams) {
        if (std::fabs(b->st_End.z - (b->st_Start.z - 15.0f)) < 1e-4f) ++down;
        if (std::fabs(b->st_End.z - 13.0f) < 1e-4f && std::fabs(b->st_Start.z - 3.0f) < 1e-4f) ++up;
    }
    EXPECT_EQ(down, 4);
    EXPECT_EQ(up, 1);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(d, GetInt(d, "mi_Beams_0"), 1000), 1.0f);
    // Beam 0 has the full value and the eight others a quarter of it, so the order in which the
    // beams are made matters.
    for (int b = 1; b < 9; ++b)
        EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(d, GetInt(d, ("mi_Beams_" + std::to_string(b)).c_str()), 1000),
                        0.25f);
    // The time is still past the mark in this second run, so the device has to remember that the
    // cross already stands.
    RunAs(d, BeamCarrierDevice_trk_Run, 2);
    EXPECT_EQ(Beams().size(), 9u) << "made once";
}

TEST_F(Carrier, WithoutAnOwnerKeyItSaysSoAtSetUp) {
    scriptmodel::ModelObject device;
    device.name = "Device";
    device.layout = "BeamCarrierDevice";
    device.functions = {BeamCarrierDevice_C_Key_trk_Messages, BeamCarrierDevice_C_Key_trk_Init};
    Add(device);
    ASSERT_NO_FATAL_FAILURE(Load());
    d = Object(std::string_view("Device"));
    // This keeps Init from starting the message track, which the empty slot 0 confirms. The
    // missing key must be reported all the same.
    SetInt(d, "mi_NoMessageTrack", 1);
    RunAs(d, BeamCarrierDevice_trk_Init);
    EXPECT_EQ(ReportsOf(LevelObj_sz_NoOwnerPosition), 1);
    EXPECT_EQ(InstanceOf(d)->apst_Tracks[0], nullptr);
}

}  // namespace
