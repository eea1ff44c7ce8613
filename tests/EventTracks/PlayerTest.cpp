// The event-track player: stepping forwards and backwards, labels, the
// hold at the end, keys placing objects and bones, script events, the
// switches of the animation callers and the world pass.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "fixtures/CallTrace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "PCShell/PCtimer.h"
#include "ScriptRun/ScriptRunFixture.h"
#include "TrackBuilder.h"

namespace eventtest {
namespace {

using scriptrun::ScriptRunTest;

// Plays hand-built tracks for chosen frame times and checks what each step leaves behind: the
// event index, the time within that event, the flags, or the matrix the keys wrote. A test makes
// an object, builds track data from a list of events, attaches it and calls Step, which sets the
// frame time and the owner and plays the list. The player also reads global switches and pointers,
// for bone masks, captures and non-dominant plays. Tests set these around a step, and the fixture
// clears them afterwards so that none reaches the next test.
constexpr uint16_t K = EVE_C_EventType_Keys;
// Event lengths are given in frames of this size: 6 frames last 0.1 s and 60 frames 1 s.
constexpr float kF = 1.0f / 60.0f;

// Writes a 32-bit engine address as a literal for script source. The longest result is 10
// characters and the terminator, which fits the 16 bytes.
std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

// Owns the objects the tests create and puts back the global state that the player reads.
class Player : public ScriptRunTest {
protected:
    void SetUp() override {
        ScriptRunTest::SetUp();
        // Step overwrites the global frame time, so the old value is kept here for TearDown.
        saved_frame_ = TIM_gf_FrameTime;
        *EVE_gpst_Context = {};
    }
    void TearDown() override {
        // The objects go before the base fixture is torn down. A test that lent one the shared AI
        // instance has to detach it before it ends.
        for (OBJ_tdst_GameObject* o : owned_) OBJ_GameObject_Remove(o, 0);
        TIM_gf_FrameTime = saved_frame_;
        *EVE_gpst_Context = {};
        EVE_gb_NonDominant = EVE_gb_CaptureOnly = EVE_gb_ScriptTracksOnly = 0;
        EVE_gpst_BoneMask = nullptr;
        // A test may leave this pointing at one of its own locals, which no longer exists by now.
        EVE_gpst_CapturePosition = nullptr;
        EVE_gpst_CaptureRotation = nullptr;
        ENG_gb_EventTracksRunning = 0;
        ScriptRunTest::TearDown();
    }

    // Returns an object that can carry a track list; `identity` adds the flags a test needs, such
    // as animation or hierarchy. The fixture removes it in TearDown, so tests must not.
    OBJ_tdst_GameObject* NewObject(uint32_t identity = 0) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject |
                                                       OBJ_C_IdentityFlag_Events | identity);
        owned_.push_back(o);
        return o;
    }

    // Plays the object's list for one frame of dt as the animation code does.
    int Step(OBJ_tdst_GameObject* o, float dt, float* out = nullptr) {
        TIM_gf_FrameTime = dt;
        // The list play needs only the owner from here. A test that calls EVE_PlayTrack itself
        // also sets pst_GO.
        EVE_gpst_Context->pst_Owner = o;
        return EVE_PlayTrackList(o->pst_Extended->pst_Events, out);
    }

    // Refers to the live state, so a read after a step sees what that step changed.
    static EVE_TrackState& State(OBJ_tdst_GameObject* o, int n = 0) { return o->pst_Extended->pst_Events->p_States[n]; }

private:
    float saved_frame_ = 0;
    std::vector<OBJ_tdst_GameObject*> owned_;
};

// ------------------------------------------------------------------ stepping
struct StepCase {
    const char* name;
    // Bit 0 makes the track run from its reset; the loop and stop flags are added to it.
    uint16_t track_flags;
    std::vector<uint16_t> durations;
    // Played in order on the same object; a negative step plays backwards.
    std::vector<float> steps;
    uint16_t index;
    // Counted from the start of event `index`, not from the start of the track.
    float time;
    int result;
    bool running;
};

TEST_F(Player, StepsWalkEventsForwardsAndBackwards) {
    // In the first row event 0 takes 2 of the 3 frames in 0.05 s, so event 1 gets the third. In
    // the second, 0.15 - 0.5 falls below zero and is held at the start. Tracks of 0.2 s given 0.5
    // s stay at 0.1 s in event 1, and the loop keeps 0.25 - 0.2 = 0.05 s in event 0. Backwards
    // from the start, the loop enters event 1 at its end: 0.1 - 0.05 = 0.05 s.
    const StepCase cases[] = {
        {"finishes an event, spends the rest in the next", 1, {2, 10}, {0.05f}, 1, 0.05f - 2 * kF, 0, true},
        {"backwards to event 0 holds there, running", 1, {6, 6}, {0.15f, -0.5f}, 0, 0.0f, 0, true},
        {"stop flag holds the end and stops", 1 | EVE_C_Track_StopAtEnd, {6, 6}, {0.5f}, 1, 0.1f, 0, false},
        {"neither loop nor stop holds the end, running", 1, {6, 6}, {0.5f}, 1, 0.1f, 0, true},
        {"a loop goes round", 1 | EVE_C_Track_Loop, {6, 6}, {0.25f}, 0, 0.05f, 0, true},
        {"a loop backwards goes to the last event's end", 1 | EVE_C_Track_Loop, {6, 6}, {-0.05f}, 1, 0.05f, 0, true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = NewObject();
        Tr t;
        t.flags = c.track_flags;
        for (uint16_t d : c.durations) t.events.push_back(Plain(d));
        Attach(o, Build({t}));
        // The return value is checked after each step, the state only after the last one.
        for (float dt : c.steps) EXPECT_EQ(Step(o, dt), c.result);
        EXPECT_EQ(State(o).uw_Index, c.index);
        EXPECT_NEAR(State(o).f_Time, c.time, 1e-5f);
        EXPECT_EQ((State(o).uw_Flags & EVE_C_State_Running) != 0, c.running);
    }
}

TEST_F(Player, LeftoverTimeOfAStepGoesOut) {
    OBJ_tdst_GameObject* o = NewObject();
    Tr t;
    t.events = {Plain(6)};
    Attach(o, Build({t}));
    // The track stands at its start, so a backward step can spend nothing and the whole -0.5 s has
    // to come back.
    TIM_gf_FrameTime = -0.5f;
    EVE_gpst_Context->pst_Owner = o;
    EVE_gpst_Context->pst_GO = o;
    // Starts at a value the call must not leave, which shows that the rest was written.
    float rest = 1;
    EXPECT_EQ(EVE_PlayTrack(&o->pst_Extended->pst_Events->pst_SharedData->pst_AllTracks[0], &State(o), 1, &rest), 0);
    EXPECT_NEAR(rest, -0.5f, 1e-6f);
}

TEST_F(Player, LoopingAnimationKeyTrackReportsItsWrap) {
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Anims);
    Tr t;
    t.flags = 1 | EVE_C_Track_Loop;
    // The events last 0.2 s and 0.1 s, so a step of 0.35 s passes the end by 0.05 s.
    t.events = {Key(12, 0x0001, {0, 0, 0}), Key(6, 0x0001, {1, 0, 0})};
    Attach(o, Build({t}));
    float rest = -1;
    // Unlike the loop of plain events, which spends the rest in event 0 and returns 0, this play
    // stops at the wrap, returns 1 and hands the 0.05 s to the caller.
    EXPECT_EQ(Step(o, 0.35f, &rest), 1);
    EXPECT_EQ(State(o).uw_Index, 1);
    EXPECT_NEAR(State(o).f_Time, 0.1f, 1e-6f);
    EXPECT_NEAR(rest, 0.05f, 1e-5f);
    // The next step resumes at event 0; the time stays as the wrap left it
    // (the animation code sets it from the time left over).
    EXPECT_EQ(Step(o, 0.05f), 0);
    EXPECT_EQ(State(o).uw_Index, 0);
    // The 0.1 s kept from the wrap plus this step's 0.05 s.
    EXPECT_NEAR(State(o).f_Time, 0.15f, 1e-6f);
}

// The label number sits in the bits from 0x1000 up. A go-to carries the number it looks for in the
// same bits as the event it jumps to.
TEST_F(Player, GoToLabelJumpsBackWithinTheStep) {
    OBJ_tdst_GameObject* o = NewObject();
    Tr t;
    // Event 0 carries label 1; event 2 goes to it.
    t.events = {Plain(6, 0x1000), Plain(6), Plain(0, EVE_C_EventType_GoTo | 0x1000)};
    Attach(o, Build({t}));
    Step(o, 0.25f);  // 0.1 + 0.1, the jump, 0.05 in event 0
    EXPECT_EQ(State(o).uw_Index, 0);
    EXPECT_NEAR(State(o).f_Time, 0.05f, 1e-5f);
}

TEST_F(Player, ZeroTimeLabelChainsEndTheStep) {
    OBJ_tdst_GameObject* o = NewObject();
    Tr t;
    // A go-to that lands on itself through label 2 on an empty event.
    t.flags = 1 | EVE_C_Track_Loop;
    // Neither event lasts any time, so the jumps spend none of the 0.1 s and only a limit on their
    // number can end the step.
    t.events = {Plain(0, 0x2000), Plain(0, EVE_C_EventType_GoTo | 0x2000)};
    Attach(o, Build({t}));
    Step(o, 0.1f);
    // Held on the go-to after as many jumps as the track has events.
    EXPECT_EQ(State(o).uw_Index, 1);
    EXPECT_TRUE(State(o).uw_Flags & EVE_C_State_Running);
    Tr empty;
    empty.flags = 1 | EVE_C_Track_Loop;
    // The same danger without a go-to: here the loop flag alone leads round and round.
    empty.events = {Plain(0), Plain(0)};
    OBJ_tdst_GameObject* p = NewObject();
    Attach(p, Build({empty}));
    Step(p, 0.1f);  // returns: a loop of empty events spends nothing
    EXPECT_EQ(State(p).f_Time, 0.0f);
    EXPECT_TRUE(State(p).uw_Flags & EVE_C_State_Running);
}

TEST_F(Player, PausedAndStoppedTracksStay) {
    OBJ_tdst_GameObject* o = NewObject();
    Tr t;
    t.events = {Plain(6), Plain(6)};
    Tr idle = t;
    idle.flags = 0;  // not running at reset
    Attach(o, Build({t, idle}));
    // Pauses track 0 only; the other track stays put because it is not running.
    EVE_TrackSetFlag2(&State(o, 0), 1);
    Step(o, 0.15f);
    EXPECT_EQ(State(o, 0).f_Time, 0.0f);
    EXPECT_EQ(State(o, 1).f_Time, 0.0f);
    // Clears the pause on the whole list. That does not start a stopped track, so only track 0
    // moves, 0.15 s into the track and thus into event 1.
    EVE_TrackListSetFlag2(o->pst_Extended->pst_Events, 0);
    Step(o, 0.15f);
    EXPECT_EQ(State(o, 0).uw_Index, 1);
    EXPECT_FALSE(State(o, 1).uw_Flags & EVE_C_State_Running);
}

TEST_F(Player, LabelAndSeekAllMovesEveryTrackAndReplays) {
    OBJ_tdst_GameObject* o = NewObject();
    Tr a;
    // The label lies 0.1 s into the track and the seek event 1.0 s later.
    a.events = {Plain(6), Plain(60, 0x3000), Plain(30, EVE_C_EventType_GoToSeek | 0x3000)};
    Tr b;
    b.events = {Plain(30), Plain(30)};
    Attach(o, Build({a, b}));
    // Leaves track 0 at 0.95 s in event 1, just short of the seek, and track 1 at 0.55 s in event
    // 1.
    Step(o, 1.05f);
    EXPECT_EQ(State(o, 1).uw_Index, 1);
    // Track 0 reaches the seek at 1.1 s: both tracks go to the label's 0.1 s
    // and the frame plays again from there.
    Step(o, 0.1f);
    EXPECT_EQ(State(o, 0).uw_Index, 1);
    // The replay spends the whole 0.1 s frame from the label, not just the 0.05 s left after the
    // seek was reached.
    EXPECT_NEAR(State(o, 0).f_Time, 0.1f, 1e-5f);
    EXPECT_EQ(State(o, 1).uw_Index, 0);
    // Track 1 was sent to 0.1 s as well and then played the same frame: 0.1 + 0.1 = 0.2 s, inside
    // its first event of 0.5 s.
    EXPECT_NEAR(State(o, 1).f_Time, 0.2f, 1e-5f);
}

TEST_F(Player, SeekNearAnEventsEndTakesTheNext) {
    Tr t;
    // The boundary is at 0.1 s. A seek to 0.09 s is near enough to count as the start of event 1,
    // and 0.19 s, with no event to follow, becomes the end of event 1. Times past the end, such as
    // 5 s, are held there too.
    t.events = {Plain(6), Plain(6)};
    EVE_TrackData* d = Build({t});
    const EVE_Track* track = &d->pst_AllTracks[0];
    struct {
        float in;
        int index;
        float out;
    } cases[] = {{0.05f, 0, 0.05f}, {0.09f, 1, 0.0f}, {0.19f, 1, 0.1f}, {5.0f, 1, 0.1f}, {0.0f, 0, 0.0f}};
    for (auto c : cases) {
        // The seek takes a time within the track and writes back the time within the event it
        // found, so it works on a copy.
        float time = c.in;
        EXPECT_EQ(EVE_TrackSeek(track, &time), c.index) << c.in;
        EXPECT_NEAR(time, c.out, 1e-5f) << c.in;
    }
    // This data was never attached to an object, so the test frees it itself.
    EVE_FreeTrackData(d);
}

// ------------------------------------------------------------------ keys
TEST_F(Player, KeysInterpolatePositions) {
    struct {
        const char* name;
        uint16_t key;
        // The key's own position, followed by its control points: none for linear, one for
        // quadratic, two for cubic.
        std::vector<float> first;
        float t;
        MATH_tdst_Vector want;
    } cases[] = {
        {"linear", 0x0001, {0, 0, 0}, 0.25f, {1, 0, 0}},
        // u^2 P0 + 2ut C1 + t^2 P1 at t = 0.5: 0.25*0 + 0.5*C1 + 0.25*P1
        {"quadratic", 0x0002, {0, 0, 0, 0, 8, 0}, 0.5f, {1, 4, 0}},
        // t = 0.5: (P0 + 3 C1 + 3 C2 + P1) / 8
        {"cubic", 0x0003, {0, 0, 0, 0, 8, 0, 4, 8, 0}, 0.5f, {2, 6, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = NewObject();
        Tr t;
        // The first key lasts 1 s, so the step in seconds is also the curve parameter. The segment
        // ends at the next key's position, P1 = (4, 0, 0); linear at 0.25 gives x = 1.
        t.events = {Key(60, c.key, c.first), Key(60, 0x0001, {4, 0, 0})};
        Attach(o, Build({t}));
        Step(o, c.t);
        const MATH_tdst_Vector& p = OBJ_GetGlobalMatrixRef(o)->T;
        EXPECT_NEAR(p.x, c.want.x, 1e-5f);
        EXPECT_NEAR(p.y, c.want.y, 1e-5f);
        EXPECT_NEAR(p.z, c.want.z, 1e-5f);
        // The matrix must also be marked as holding a translation, not just have its numbers
        // changed.
        EXPECT_TRUE(OBJ_GetGlobalMatrixRef(o)->ul_Type & MATH_Ci_TypeTranslation);
    }
}

TEST_F(Player, MirroredCutAndEndValueKeys) {
    OBJ_tdst_GameObject* o = NewObject();
    Tr t;
    t.flags = 1;
    // Mirrored: x negated on both ends of the segment.
    t.events = {Key(60, 0x0001, {2, 1, 0}, K | EVE_C_EventFlag_Mirrored), Key(60, 0x0001, {4, 3, 0})};
    Attach(o, Build({t}));
    Step(o, 0.5f);
    // The flagged key's x of 2 counts as -2 and the second key's 4 is taken as stored, which gives
    // 1. The y values are not negated: (1 + 3) / 2 = 2.
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(o)->T.x, (-2 + 4) / 2.0f, 1e-5f);
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(o)->T.y, 2.0f, 1e-5f);

    OBJ_tdst_GameObject* c = NewObject();
    Tr cut;
    cut.events = {Key(60, 0x0001, {2, 1, 0}, K | EVE_C_EventFlag_Cut), Key(60, 0x0001, {4, 3, 0})};
    Attach(c, Build({cut}));
    Step(c, 0.5f);
    // A cut holds the first key's value for the length of the event; interpolation would give 3
    // here.
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(c)->T.x, 2.0f, 1e-6f);

    OBJ_tdst_GameObject* e = NewObject();
    Tr end;
    // With this flag the payload brings its own end, (0, 10, 0), and the next key's position is
    // not used. A quarter of the way gives y = 2.5 and x = 0, where the next key would have pulled
    // x to 1.
    end.events = {Key(60, 0x0001 | EVE_C_Key_EndValue, {0, 0, 0, 0, 10, 0}), Key(60, 0x0001, {4, 3, 0})};
    Attach(e, Build({end}));
    Step(e, 0.25f);
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(e)->T.y, 2.5f, 1e-5f);
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(e)->T.x, 0.0f, 1e-6f);
}

TEST_F(Player, TimeCurveWarpsTheKeyTime) {
    OBJ_tdst_GameObject* o = NewObject();
    Tr t;
    // Curve: count 2, (0, rate 0.5), (0.5, rate 1.5): at 0.75 s spent the
    // key reads 0.25 + 0.375 = 0.625 s of its 1 s.
    std::vector<float> payload = {0, 0, 0};
    uint32_t count = 2;
    float c;
    // The count is an integer in the middle of a float payload, so its bits are copied; a
    // conversion would store 2.0f instead.
    std::memcpy(&c, &count, 4);
    payload.insert(payload.end(), {c, 0.5f, 0.5f, 1.5f});
    t.events = {Key(60, 0x0001 | EVE_C_Key_TimeCurve, payload), Key(60, 0x0001, {8, 0, 0})};
    Attach(o, Build({t}));
    Step(o, 0.75f);
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(o)->T.x, 8 * 0.625f, 1e-4f);
}

TEST_F(Player, RotationsSlerpForEachStoredForm) {
    const float s = std::sqrt(0.5f);
    // Half way from identity to 90 degrees about z: 45 degrees.
    const float want_x = std::cos(0.25f * 3.14159265f), want_y = std::sin(0.25f * 3.14159265f);
    // Packs each component as a 16-bit integer scaled by 32767, low byte first. Adding 0.5 before
    // the cast rounds to nearest for the non-negative values used here: 0.7071 becomes 23170,
    // stored as 0x82, 0x5A.
    auto shorts = [](std::initializer_list<float> q) {
        std::vector<uint8_t> b;
        for (float f : q) {
            const int16_t v = static_cast<int16_t>(static_cast<int32_t>(f * 32767.0f + 0.5f));
            b.push_back(uint8_t(v & 0xFF));
            b.push_back(uint8_t((v >> 8) & 0xFF));
        }
        return b;
    };
    MATH_tdst_Matrix rz;
    MATH_SetIdentityMatrix(&rz);
    MATH_MakeRotationMatrixZ(&rz, 3.14159265f / 2, 1);
    MATH_tdst_Matrix id;
    MATH_SetIdentityMatrix(&id);
    // 17 floats are the 68 bytes copied from each matrix.
    std::vector<float> m0(17), m1(17);
    std::memcpy(m0.data(), &id, 68);
    std::memcpy(m1.data(), &rz, 68);
    struct {
        const char* name;
        uint16_t key;
        // A case fills either the float payloads or the byte payloads and leaves the other pair
        // empty.
        std::vector<float> a, b;
        std::vector<uint8_t> ab, bb;
    } cases[] = {
        {"floats", 0x0010, {0, 0, 0, 1}, {0, 0, s, s}, {}, {}},
        {"shorts", 0x0010 | EVE_C_Key_Rot16, {}, {}, shorts({0, 0, 0, 1}), shorts({0, 0, s, s})},
        {"matrices", 0x0004, m0, m1, {}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = NewObject();
        Ev a = Key(60, c.key, c.a), b = Key(60, c.key, c.b);
        a.bytes = c.ab;
        b.bytes = c.bb;
        Tr t;
        t.events = {a, b};
        Attach(o, Build({t}));
        MATH_tdst_Quaternion captured{};
        EVE_gpst_CaptureRotation = &captured;
        Step(o, 0.5f);
        // `captured` lives for one pass of the loop, so the global pointer is cleared before it
        // goes out of scope.
        EVE_gpst_CaptureRotation = nullptr;
        const MATH_tdst_Matrix* m = OBJ_GetGlobalMatrixRef(o);
        EXPECT_NEAR(m->Ix, want_x, 2e-3f);
        // Only the size is compared, so a turn in either sense passes.
        EXPECT_NEAR(std::fabs(m->Iy), want_y, 2e-3f);
        EXPECT_TRUE(m->ul_Type & MATH_Ci_TypeRotation);
        // A turn of 45 degrees has sin(22.5 degrees), about 0.383, as its z component. The sign is
        // dropped because q and -q are the same rotation.
        EXPECT_NEAR(std::fabs(captured.z), std::sin(3.14159265f / 8), 2e-3f);
    }
}

TEST_F(Player, ReferenceKeyCapturesAndCarriesTheKeys) {
    OBJ_tdst_GameObject* o = NewObject();
    MATH_tdst_Vector at{10, 0, 0};
    OBJ_SetPosition(o, &at);
    Tr t;
    t.events = {Key(60, 0x0001, {0, 0, 0}, K | EVE_C_EventFlag_ReferenceKey), Key(60, 0x0001, {0, 4, 0})};
    Attach(o, Build({t}));
    Step(o, 0.5f);
    // Asserted, because the next line reads the second matrix, which the object has only with this
    // flag.
    ASSERT_TRUE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix);
    EXPECT_NEAR(OBJ_GetSecondMatrix(o)->T.x, 10, 1e-6f);
    // The key's position is carried by the reference matrix.
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(o)->T.x, 10, 1e-5f);
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(o)->T.y, 2, 1e-5f);
    // Data flag 0x0001: no capture.
    OBJ_tdst_GameObject* n = NewObject();
    // Built anew so that the flag does not reach the first object's data, and set before the first
    // play, which is when the reference would be captured.
    EVE_TrackData* d = Build({t});
    d->uw_Flags |= EVE_C_Data_NoReference;
    Attach(n, d);
    Step(n, 0.5f);
    EXPECT_FALSE(n->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix);
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(n)->T.y, 2, 1e-5f);
}

TEST_F(Player, CaptureSwitches) {
    OBJ_tdst_GameObject* o = NewObject();
    Tr t;
    t.events = {Key(60, 0x0001, {0, 0, 0}), Key(60, 0x0001, {4, 0, 0})};
    Attach(o, Build({t}));
    MATH_tdst_Vector captured{};
    EVE_gpst_CapturePosition = &captured;
    EVE_gb_CaptureOnly = 1;
    Step(o, 0.5f);
    EXPECT_NEAR(captured.x, 2, 1e-5f);
    // With capture only, the value goes to the pointer and the object stays where it was.
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(o)->T.x, 0, 1e-6f);
    EVE_gb_CaptureOnly = 0;
    // The capture-only step still advanced the track, so this one reaches 0.75 s and x = 3, now
    // written to both places.
    Step(o, 0.25f);
    EXPECT_NEAR(captured.x, 3, 1e-5f);
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(o)->T.x, 3, 1e-5f);
}

// ------------------------------------------------------------------ bones
TEST_F(Player, BoneKeysParentTheBoneAndSolveTheChain) {
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Anims);
    // A chain g -> f -> bone, the bone being entry 2 of the skeleton.
    OBJ_tdst_GameObject* bones[3];
    for (auto& b : bones) b = NewObject(OBJ_C_IdentityFlag_Hierarchy | OBJ_C_IdentityFlag_Bone);
    OBJ_tdst_GameObject* root = NewObject();
    // Sets the current and the initial father alike, so that a later return to the initial father
    // can be told from a change made by a track. The child is placed x along its father's axis.
    auto link = [](OBJ_tdst_GameObject* c, OBJ_tdst_GameObject* f, float x) {
        OBJ_tdst_HierarchyLink* l = OBJ_pst_GetLink(c);
        l->pst_Father = l->pst_FatherInit = f;
        MATH_SetIdentityMatrix(&l->st_LocalMatrix);
        l->st_LocalMatrix.T = {x, 0, 0};
        l->st_LocalMatrix.ul_Type |= MATH_Ci_TypeTranslation;
    };
    // The joints start on one straight line with offsets 1, 2 and 3, so a bend shows up as y or z
    // in the middle joint.
    link(bones[0], root, 1);
    link(bones[1], bones[0], 2);
    link(bones[2], bones[1], 3);
    OBJ_UpdateHierarchyRecursive(bones[2]);
    GRP_tdst_Group& group = *GRP_CreateGroup();
    for (OBJ_tdst_GameObject* b : bones) GRP_AddObject(&group, b);
    ANI_tdst_Data* anim = OBJ_pst_GetAnimData(o);
    ASSERT_NE(anim, nullptr);
    anim->pst_Group = &group;
    // Tracks name bones by id: here the id of each slot is its index.
    ANI_tdst_BoneTable table{};
    // 255 fills the slots that name no bone; the loop then enters the three that do.
    std::memset(table.auc_Ids, 255, sizeof table.auc_Ids);
    for (uint8_t i = 0; i < 3; ++i) table.auc_Ids[i] = i;
    anim->pst_CurrentBoneTable = &table;

    Tr t;
    t.bone = 2;
    // A lone key has no segment to move along, so its position holds from the first step.
    t.events = {Key(60, 0x0001 | EVE_C_Key_Bones, {0, 5, 0})};
    Attach(o, Build({t}));
    // Step does not raise this switch, so the tests with bones set it around the play.
    ENG_gb_EventTracksRunning = 1;
    Step(o, 0.1f);
    ENG_gb_EventTracksRunning = 0;
    // The bone now hangs from the animated object itself, and the key's position is its local
    // offset there.
    EXPECT_EQ(OBJ_pst_GetLink(bones[2])->pst_Father, o);
    EXPECT_NEAR(OBJ_pst_GetLink(bones[2])->st_LocalMatrix.T.y, 5, 1e-5f);
    // The chain was solved: the middle joint left the line of the rest
    // pose and kept its bone length.
    const MATH_tdst_Vector& middle = OBJ_pst_GetLink(bones[1])->st_LocalMatrix.T;
    // 2 is the offset the middle joint was linked with.
    EXPECT_NEAR(MATH_fNormVector(&middle), 2, 1e-3f);
    EXPECT_GT(std::fabs(middle.y) + std::fabs(middle.z), 0.5f);

    // Without bit 0x0020 the initial father comes back.
    Tr back;
    back.bone = 2;
    back.events = {Key(60, 0x0001, {0, 1, 0})};
    // Another object over the same group and table, so the bone is still under the first object
    // when this track plays.
    OBJ_tdst_GameObject* p = NewObject(OBJ_C_IdentityFlag_Anims);
    OBJ_pst_GetAnimData(p)->pst_Group = &group;
    OBJ_pst_GetAnimData(p)->pst_CurrentBoneTable = &table;
    Attach(p, Build({back}));
    ENG_gb_EventTracksRunning = 1;
    Step(p, 0.1f);
    ENG_gb_EventTracksRunning = 0;
    EXPECT_EQ(OBJ_pst_GetLink(bones[2])->pst_Father, bones[1]);
    // The table is a local and the group is freed below, so both objects must let go of them
    // before TearDown removes the objects.
    anim->pst_Group = nullptr;
    anim->pst_CurrentBoneTable = nullptr;
    OBJ_pst_GetAnimData(p)->pst_Group = nullptr;
    OBJ_pst_GetAnimData(p)->pst_CurrentBoneTable = nullptr;
    GRP_Free(&group);
}

TEST_F(Player, BoneMaskSilencesTracks) {
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_Anims);
    OBJ_tdst_GameObject* bone = NewObject();
    OBJ_tdst_GameObject* bones[1] = {bone};
    GRP_tdst_Group& group = *GRP_CreateGroup();
    GRP_AddObject(&group, bones[0]);
    OBJ_pst_GetAnimData(o)->pst_Group = &group;
    ANI_tdst_BoneTable table{};
    std::memset(table.auc_Ids, 255, sizeof table.auc_Ids);
    table.auc_Ids[0] = 0;
    OBJ_pst_GetAnimData(o)->pst_CurrentBoneTable = &table;
    Tr t;
    t.bone = 0;
    t.events = {Key(60, 0x0001, {0, 7, 0})};
    Attach(o, Build({t}));
    // Bit 0 of the first word stands for bone 0, the one this track moves; a set bit silences the
    // track.
    uint32_t mask[2] = {1, 0};
    EVE_gpst_BoneMask = mask;
    ENG_gb_EventTracksRunning = 1;
    Step(o, 0.1f);
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(bone)->T.y, 0, 1e-6f);
    // With no mask the same track reaches the bone, which shows that the mask alone had held it
    // back.
    EVE_gpst_BoneMask = nullptr;
    Step(o, 0.1f);
    ENG_gb_EventTracksRunning = 0;
    EXPECT_NEAR(OBJ_GetGlobalMatrixRef(bone)->T.y, 7, 1e-6f);
    OBJ_pst_GetAnimData(o)->pst_Group = nullptr;
    OBJ_pst_GetAnimData(o)->pst_CurrentBoneTable = nullptr;
    GRP_Free(&group);
}

// ------------------------------------------------------------------ script events
TEST_F(Player, ScriptEventsRunOnTheTrackObjectWithTheStackSaved) {
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_AI);
    o->pst_Extended->pst_Ai = instance;
    // Pushes the object by its address and adds one to its variable at offset 8, so the variable
    // counts how often a script event ran.
    const std::string count = "const int " + Hex(plat::ToEngineAddress(o)) +
                              "\nkw dot\nvar int 8\nkw inc\n";
    Tr t;
    t.events = {Script(6, count), Plain(6), Script(6, count, EVE_C_EventType_Nodes | EVE_C_EventFlag_OneShot),
                Plain(60)};
    Attach(o, Build({t}));
    // Pretends that a script is in the middle of its work with three slots in use. The event
    // scripts have to leave the depth and the current object as they found them.
    AI_gul_StackTop = 3 * AI_C_SlotSize;
    AI_gi_StackLevel = 3;
    AI_gpst_CurrentGameObject = object;
    Step(o, 0.05f);  // event 0 runs
    Step(o, 0.05f);  // event 0 again (not one-shot)
    Step(o, 0.15f);  // event 0 at its end, then event 2 (one-shot)
    Step(o, 0.01f);  // still in event 2: not again
    // One run for each of the first two steps and two in the third, which spends 0.1 s in event 1
    // and ends 0.05 s into event 2.
    EXPECT_EQ(VarInt(instance, 8), 4);
    EXPECT_EQ(AI_gul_StackTop, 3 * AI_C_SlotSize);
    EXPECT_EQ(AI_gi_StackLevel, 3);
    EXPECT_EQ(AI_gpst_CurrentGameObject, object);
    // Non-dominant plays skip the one-shot event; script-tracks-only skips all.
    EVE_gb_NonDominant = 1;
    EVE_TrackListResetAll(o->pst_Extended->pst_Events);
    Step(o, 0.25f);
    // The reset rewinds the track but not the variable: event 0 adds one to the 4, and event 2,
    // though reached, adds nothing.
    EXPECT_EQ(VarInt(instance, 8), 5);
    EVE_gb_NonDominant = 0;
    EVE_gb_ScriptTracksOnly = 1;
    EVE_TrackListResetAll(o->pst_Extended->pst_Events);
    Step(o, 0.25f);
    EXPECT_EQ(VarInt(instance, 8), 5);
    // The instance belongs to the base fixture, so the object gives it up before TearDown removes
    // it.
    o->pst_Extended->pst_Ai = nullptr;
    AI_gul_StackTop = 0;
    AI_gi_StackLevel = 0;
}

TEST_F(Player, PlayedEventDataReachesScripts) {
    OBJ_tdst_GameObject* o = NewObject(OBJ_C_IdentityFlag_AI);
    o->pst_Extended->pst_Ai = instance;
    const std::string store = "const int " + Hex(plat::ToEngineAddress(o)) +
                              "\nkw dot\nvar int 12\nevent int\nkw assign\n";
    Tr t;
    t.events = {Script(6, store)};
    EVE_TrackData* d = Build({t});
    Attach(o, d);
    Step(o, 0.01f);
    // The script sees the event's data as a 32-bit engine address, so the pointer is converted the
    // same way before the comparison.
    EXPECT_EQ(static_cast<uint32_t>(VarInt(instance, 12)),
              plat::ToEngineAddress(reinterpret_cast<void*>(d->pst_AllTracks[0].pst_AllEvents[0].ul_Data)));
    EVE_ClearTrackContext();
    EXPECT_EQ(EVE_GetPlayedEventData(), 0u);
    o->pst_Extended->pst_Ai = nullptr;
}

TEST_F(Player, WaitFlagsAreFatal) {
    OBJ_tdst_GameObject* o = NewObject();
    Tr t;
    t.events = {Script(6, "kw skip\n", EVE_C_EventType_Nodes | EVE_C_EventFlag_WaitTrue)};
    Tr f;
    f.events = {Script(6, "kw skip\n", EVE_C_EventType_Nodes | EVE_C_EventFlag_WaitFalse)};
    Attach(o, Build({t}));
    // EXPECT_EXIT runs the step in a child process, so the exit does not end the test and this
    // process keeps its state. It also matches the message on stderr.
    EXPECT_EXIT(Step(o, 0.01f), testing::ExitedWithCode(255), "EVE_C_EventFlag_WaitTrue no longer supported");
    OBJ_tdst_GameObject* p = NewObject();
    Attach(p, Build({f}));
    EXPECT_EXIT(Step(p, 0.01f), testing::ExitedWithCode(255), "EVE_C_EventFlag_WaitFalse no longer supported");
}

// ------------------------------------------------------------------ world pass
TEST_F(Player, WorldPassScalesRestoresAndMarks) {
    WOR_tdst_World world{};
    TAB_tdst_PFElem elems[3] = {};
    TAB_tdst_PFTable& table = world.ast_FlagTables[WOR_Table_Events];
    table.p_Table = elems;
    // One past the last entry, so the pass covers three: a live object, an empty slot it has to
    // skip, and a deactivated object.
    table.p_NextElem = elems + 3;
    OBJ_tdst_GameObject* a = NewObject(OBJ_C_IdentityFlag_Dyna);
    OBJ_tdst_GameObject* off = NewObject();
    a->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
    off->ul_StatusFlags |= OBJ_C_StatusFlag_Live | OBJ_C_StatusFlag_Deactivated;
    elems[0].p_Pointer = a;
    elems[1].p_Pointer = nullptr;
    elems[2].p_Pointer = off;
    // Time runs twice as fast for this object: the 0.25 s frame advances its track by 0.5 s.
    a->pst_Extended->f_TimeFactor = 2.0f;
    Tr t;
    t.events = {Key(60, 0x0001, {0, 0, 0}, K | EVE_C_EventFlag_ReferenceKey), Key(60, 0x0001, {6, 0, 0})};
    Attach(a, Build({t}));
    Attach(off, Build({t}));
    TestTrace_Enable(true);
    TestTrace_Log().clear();
    TIM_gf_FrameTime = 0.25f;
    ENG_gb_EventTracksRunning = 1;
    EVE_PlayWorldTracks(&world);
    ENG_gb_EventTracksRunning = 0;
    // The scaling must not outlast the object it was made for, so the global frame time is back at
    // its own value.
    EXPECT_EQ(TIM_gf_FrameTime, 0.25f);
    EXPECT_NEAR(State(a).f_Time, 0.5f, 1e-6f);
    EXPECT_NEAR(State(off).f_Time, 0.0f, 1e-6f);
    ASSERT_NE(a->pst_Base->pst_Dyna, nullptr);
    // The pass marks the dynamics of an object whose tracks it played.
    EXPECT_TRUE(a->pst_Base->pst_Dyna->ul_DynFlags & 0x800000);
    // After the pass the context no longer points at a track.
    EXPECT_EQ(EVE_gpst_Context->pst_CurrentTrack, nullptr);
    TestTrace_Enable(false);
}

}  // namespace
}  // namespace eventtest
