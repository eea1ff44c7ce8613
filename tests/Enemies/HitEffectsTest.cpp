// What a hit shows: the hit marks and their flash, the pelvis pulse, the
// screen distortion, the slice beam and the trail fades, read from the
// noise effects of the pelvis and the beam and the post-effect requests.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Enemies/DecisionFixture.h"
#include "Enemies/EnemyFixture.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using enemydecide::DecisionTest;

// Start() adds an object under each of these keys and fetches the pelvis and the beam back by
// them; the distortion test reaches the camera the same way.
constexpr uint32_t kPelvisKey = 0x0B1E0100u;
constexpr uint32_t kBeamKey = 0x32003524u;
constexpr uint32_t kCameraKey = 0xCC000403u;

// One call of the post-effect hook. The members stand in the order of the hook's arguments,
// because SetUp() fills the struct by position.
struct PostRequest {
    int32_t number, on, parameter;
    float value;
};
// It has to live outside the fixture: the hook is a plain function pointer, so its lambda can
// capture nothing and has no `this` to store into.
std::vector<PostRequest> g_post;

class HitEffects : public DecisionTest {
public:
    // The list outlives a single test, so it is emptied before the hook goes in; otherwise the
    // exact request counts checked below would include those of an earlier test.
    void SetUp() override {
        DecisionTest::SetUp();
        g_post.clear();
        AI_gpfn_PostEffectWatch = [](int32_t number, int32_t on, int32_t parameter, float value) {
            g_post.push_back({number, on, parameter, value});
        };
    }
    // The hook comes off before the base class tears down, so nothing done there can still add to
    // the list.
    void TearDown() override {
        AI_gpfn_PostEffectWatch = nullptr;
        DecisionTest::TearDown();
    }
    // Builds one manifest entry, with the key as eight hex digits. Text beyond 255 characters
    // would be cut off silently, so names and positions must stay short.
    static std::string Section(uint32_t key, const char* name, const char* position) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "[object 0x%08X]\nworld = 0x0B100003\nname = \"%s\"\nidentity = BaseObject ExtendedObject\n"
                      "position = %s\n",
                      key, name, position);
        return text;
    }
    // With `bones` the enemy has a skeleton whose last bone has the id 64.
    void Start(int bones = 0) {
        // The objects must be added before LoadEnemy(), since the lookups by key come right after
        // it. The pelvis height of 1 matters too: the pulse test expects its marker at z = 1.
        AddManifest(Section(kPelvisKey, "Pelvis", "0 0 1"));
        AddManifest(Section(kBeamKey, "Beam", "0 0 2"));
        AddPlain("Camera", {0.0f, 0.0f, 0.0f}, kCameraKey);
        AddPlain("Marker", {0.0f, 30.0f, 0.0f});
        Setup s;
        if (bones) s.fields = Skeleton(0x0B1E0200u, bones, 64);
        // A fatal failure inside a helper only returns from that helper. The wrapper passes it on,
        // which is also why the tests wrap their own call of Start().
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        pelvis = Object(kPelvisKey);
        beam = Object(kBeamKey);
        ASSERT_NE(pelvis, nullptr);
        ASSERT_NE(beam, nullptr);
        // Noise effects at the places their ids name: 0-8 on the pelvis,
        // 0 and 1 on the beam.
        for (uint32_t id = 0; id <= 8; ++id) Give(pelvis, id);
        for (uint32_t id = 0; id <= 1; ++id) Give(beam, id);
        // Object references are kept in integer variables of the brain, hence the cast; tests swap
        // the pelvis or take it away by writing this one variable.
        I(EnemyBrain_mk_Pelvis) = int32_t(Ref(pelvis));
        // Whatever loading reported is dropped, so that tests can compare the whole list of
        // reports with what they expect.
        Reports().clear();
    }
    // Adds one noise effect that starts inactive, so a later On() that is true proves the tested
    // code switched it on.
    static void Give(OBJ_tdst_GameObject* o, uint32_t id) {
        MDF_tdst_Modifier* m = enemytest::AppendModifier(o, MDF_C_Type_LightShafts);
        ASSERT_NE(m, nullptr);
        static_cast<MDF_tdst_LightShafts*>(m->p_Data)->ul_Id = id;
        m->ul_Flags |= MDF_C_Inactive;
    }
    static MDF_tdst_LightShafts* Noise(OBJ_tdst_GameObject* o, uint32_t id) { return MDF_FindNoiseEffect(o, id); }
    // The lookup by id yields the effect's data, but the inactive flag sits on the modifier that
    // owns the data. The list is therefore walked until a modifier with that data pointer turns
    // up; without a match the effect counts as off.
    static bool On(OBJ_tdst_GameObject* o, uint32_t id) {
        for (MDF_tdst_Modifier* m = o->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
            if (m->p_Data == Noise(o, id)) return !(m->ul_Flags & MDF_C_Inactive);
        return false;
    }
    // Slots go by the ids 2 to 7 while the arrays start at 0, so slot 4 is element 2. In the word
    // the low three bits are the flash state and 0x10 is the hit mark.
    int32_t& Slot(int id) { return E<int32_t>(EnemyBrain_mi_NoiseSlotState_Data, id - 2); }
    float& SlotTime(int id) { return E<float>(EnemyBrain_mf_NoiseSlotTime_Data, id - 2); }

    OBJ_tdst_GameObject* pelvis = nullptr;
    OBJ_tdst_GameObject* beam = nullptr;
};

// Each case sets up which slots are marked, adds one mark and then checks all six words, so a
// wrong slot shows up as well as a missing one.
TEST_F(HitEffects, AHitMarkTakesTheSlotOfItsTypeAndRestartsEveryFlash) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_NoiseEffects) = 1;
    const struct {
        const char* what;
        std::vector<int> marked;  // slot ids marked before
        int type;
        int newly;  // the slot id marked now, 0 for none
    } cases[] = {
        {"type 1 takes slot 6", {}, 1, 6},
        {"type 1 with 6 marked takes 2", {6}, 1, 2},
        {"type 1 with 6 and 2 takes 3", {6, 2}, 1, 3},
        {"type 1 with 6, 2, 3 takes 4", {6, 2, 3}, 1, 4},
        {"type 1 with 6, 2, 3, 4 takes 5", {6, 2, 3, 4}, 1, 5},
        {"type 1 with 6, 2, 3, 4, 5 takes none", {6, 2, 3, 4, 5}, 1, 0},
        {"type 2 takes slot 7", {}, 2, 7},
        {"type 2 with 7 marked follows rule A", {7, 2}, 2, 3},
        {"type 3 takes slot 2", {}, 3, 2},
        {"type 4 with 2 marked takes 3", {2}, 4, 3},
        {"type 5 with 2 and 3 marked takes 6", {2, 3}, 5, 6},
        {"type 5 with 2, 3, 6, 7 takes none", {2, 3, 6, 7}, 5, 0},
        {"type 6 takes slot 4", {}, 6, 4},
        {"type 6 with 4, 5 marked takes 6", {4, 5}, 6, 6},
        {"an unknown type takes none", {}, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All slots begin as 0x0D, that is state 5 with bit 0x8, and those marked before become
        // 0x1D. The call must put every flash back to state 1 and drop 0x8 but keep the marks,
        // which gives 0x01 or 0x11. This holds even when no slot is free for the new mark.
        for (int id = 2; id <= 7; ++id) Slot(id) = 5 | 0x8;
        for (int id : c.marked) Slot(id) |= 0x10;
        // The call uses up the pending flag, so it has to be set again for every case.
        I(EnemyBrain_mi_HitMarkPending) = 1;
        EnemyBrain_fn_AddHitMark(enemy, c.type);
        for (int id = 2; id <= 7; ++id) {
            // A `newly` of 0 matches no id from 2 to 7, so those cases expect just the earlier
            // marks.
            const bool marked = id == c.newly || std::find(c.marked.begin(), c.marked.end(), id) != c.marked.end();
            EXPECT_EQ(Slot(id), marked ? 0x11 : 0x01) << "slot " << id;
        }
        EXPECT_EQ(I(EnemyBrain_mi_HitMarkPending), 0);
    }
    // Without a pending mark nothing changes.
    Slot(2) = 5;
    // Type 3 would take slot 2 if a mark were pending. The last case left the flag at 0, so the
    // word must show neither a mark nor a restart.
    EnemyBrain_fn_AddHitMark(enemy, 3);
    EXPECT_EQ(Slot(2), 5);
}

// A mark flags the first item of the pelvis action named by its slot's id,
// and only that one.
TEST_F(HitEffects, AMarkFlagsTheFirstItemOfItsSlotsPelvisAction) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_NoiseEffects) = 1;
    // The enemy is its own pelvis here, so that the pelvis has a kit.
    I(EnemyBrain_mk_Pelvis) = int32_t(Ref(enemy));
    ACT_tdst_ActionKit* kit = OBJ_pst_GetAnimData(enemy)->pst_ActionKit;
    ASSERT_NE(kit, nullptr);
    for (int a = 2; a <= 7; ++a) {
        ASSERT_NE(ACT_GetAction(kit, uint32_t(a)), nullptr) << a;
        // A bit that is already set shows that the flag is added to the word: 0x001 becomes 0x801,
        // not 0x800.
        ACT_GetAction(kit, uint32_t(a))->dst_Items[0].uw_Value = 0x001;
    }
    I(EnemyBrain_mi_HitMarkPending) = 1;
    EnemyBrain_fn_AddHitMark(enemy, 6);  // slot 4
    // The first call cleared the pending flag; without setting it again the second mark would be
    // ignored.
    I(EnemyBrain_mi_HitMarkPending) = 1;
    EnemyBrain_fn_AddHitMark(enemy, 2);  // slot 7
    for (int a = 2; a <= 7; ++a)
        EXPECT_EQ(ACT_GetAction(kit, uint32_t(a))->dst_Items[0].uw_Value, a == 4 || a == 7 ? 0x801 : 0x001) << a;
}

// Time stands still here: each case writes a state and a start time in the past, runs a single
// update and compares the word, the two effect values and the on/off flag.
TEST_F(HitEffects, TheFlashRisesFallsAndEndsByTheSlotsMark) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_NoiseEffects) = 1;
    const struct {
        const char* what;
        // Strong means that the slot carries the hit mark 0x10. It changes the curve, and the bit
        // must survive every change of state.
        bool strong;
        int state;
        float elapsed;
        int state_after;
        float p0, p10;
        bool on;
    } cases[] = {
        {"a start switches on and rises", false, 1, 0.0f, 2, 0.0f, 0.0f, true},
        {"a weak rise half way", false, 2, 0.15f, 2, 1.0f, 0.3f, true},
        {"a strong rise a quarter way", true, 2, 0.075f, 2, 0.625f, 0.3f, true},
        {"a strong rise past its end falls at once", true, 2, 0.31f, 3, 1.875f, 0.6f, true},
        {"a weak fall", false, 3, 0.375f, 3, 0.5f, 0.3f, true},
        {"a fall past 0.5625 s ends", false, 3, 0.6f, 5, 0.0f, 0.0f, false},
        {"an end", true, 4, 0.0f, 5, 0.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Slot(3) = c.state | (c.strong ? 0x10 : 0);
        // Moving the start back sets the age of the state exactly, without running frames: a start
        // 0.15 s before now is a rise 0.15 s old.
        SlotTime(3) = Now() - c.elapsed;
        // State 1 has to switch the effect on by itself, so it gets no help. The other states need
        // the effect on beforehand: the last case follows one that ended switched off and would
        // otherwise pass without the update doing anything.
        if (c.state != 1) AI_EvalFunc_MDFFlagSet_C(pelvis, MDF_C_Type_LightShafts, 3, 0);
        EnemyBrain_fn_UpdateHitMarks(enemy);
        EXPECT_EQ(Slot(3), c.state_after | (c.strong ? 0x10 : 0));
        EXPECT_NEAR(Noise(pelvis, 3)->f_Length, c.p0, 1e-4f);
        EXPECT_NEAR(Noise(pelvis, 3)->f_Alpha, c.p10, 1e-4f);
        EXPECT_EQ(On(pelvis, 3), c.on);
    }
    // Idle, ended and the two unused states keep their words and noise.
    for (int state : {0, 5, 6, 7}) {
        SCOPED_TRACE(state);
        // Both upper bits are set to see which survive. States 0 and 5 leave the word whole, while
        // 6 and 7 lose 0x8 and keep the mark, so 0x1E becomes 0x16.
        Slot(4) = state | 0x18;
        // None of the flash cases yields 9, so any write to the length would be noticed.
        Noise(pelvis, 4)->f_Length = 9.0f;
        EnemyBrain_fn_UpdateHitMarks(enemy);
        EXPECT_EQ(Slot(4), state == 6 || state == 7 ? state | 0x10 : state | 0x18);
        EXPECT_EQ(Noise(pelvis, 4)->f_Length, 9.0f);
    }
    // Without a pelvis it is reported, and the slots still run.
    I(EnemyBrain_mk_Pelvis) = 0;
    Slot(5) = 1;
    EnemyBrain_fn_UpdateHitMarks(enemy);
    EXPECT_EQ(Slot(5), 2);
    // The list was emptied in Start(), so this also shows that the update reports the lost pelvis
    // once and that the calls before it reported nothing.
    EXPECT_EQ(Reports(), std::vector<std::string>{"Graphic object (Pelvis) is invalid"});
}

// Clearing the hit marks takes the mark off each of the six slots and
// leaves their flash states; with the noise effects off nothing changes.
TEST_F(HitEffects, ClearingTheHitMarksKeepsTheFlashes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The words pair the mark with different flash states, and two slots have no mark at all. With
    // noise effects on, 0x13 has to become 0x03, the same state without the mark.
    const int before[6] = {0x10, 0x11, 0x02, 0x13, 0x15, 0x00};
    const int after[6] = {0x00, 0x01, 0x02, 0x03, 0x05, 0x00};
    for (int noise : {0, 1}) {
        SCOPED_TRACE(noise);
        I(EnemyBrain_mi_NoiseEffects) = noise;
        for (int id = 2; id <= 7; ++id) Slot(id) = before[id - 2];
        EnemyBrain_fn_ClearHitMarks(enemy);
        for (int id = 2; id <= 7; ++id) EXPECT_EQ(Slot(id), noise ? after[id - 2] : before[id - 2]) << "slot " << id;
    }
}

// Ending the effect fade leaves it over, its progress at the end.
TEST_F(HitEffects, EndingTheEffectFadeLeavesItOver) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mb_EffectFadeOn) = 1;
    // A value short of the end, so that the 0.5 found afterwards must come from the call.
    F(EnemyBrain_mf_EffectFadeTime) = 0.2f;
    EnemyBrain_fn_EndEffectFade(enemy);
    EXPECT_EQ(I(EnemyBrain_mb_EffectFadeOn), 0);
    EXPECT_EQ(F(EnemyBrain_mf_EffectFadeTime), 0.5f);
}

// Stopping and resetting are two steps: the first moves running slots to state 5 and silences
// them, the second takes state 5 back to 0. The hit mark passes through both.
TEST_F(HitEffects, StoppingEndsTheFlashingSlotsOnly) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_NoiseEffects) = 1;
    // States 0 and 5 are at rest and stay as they are. The others, 6 included, go to 5 with their
    // mark kept, so 0x12 becomes 0x15.
    const int before[6] = {0, 1, 0x12, 3, 0x15, 6};
    const int after[6] = {0, 5, 0x15, 5, 0x15, 5};
    for (int id = 2; id <= 7; ++id) {
        Slot(id) = before[id - 2];
        Noise(pelvis, id)->f_Length = 1.0f;
    }
    EnemyBrain_fn_StopNoiseSlots(enemy);
    for (int id = 2; id <= 7; ++id) {
        EXPECT_EQ(Slot(id), after[id - 2]) << id;
        // Slots whose word does not change must not have their effect touched either: their length
        // stays at 1, while a stopped slot's goes to 0.
        const bool stopped = before[id - 2] != after[id - 2];
        EXPECT_EQ(Noise(pelvis, id)->f_Length, stopped ? 0.0f : 1.0f) << id;
    }
    // This relies on the state 5 left by the stop above: 0x15 becomes 0x10 and a plain 5 becomes
    // 0.
    EnemyBrain_fn_ResetEndingNoiseSlots(enemy);
    const int reset[6] = {0, 0, 0x10, 0, 0x10, 0};
    for (int id = 2; id <= 7; ++id) EXPECT_EQ(Slot(id), reset[id - 2]) << id;
}

// Follows one pulse through its states: 1 starts it, 2 rises, 3 holds, 4 starts the fade, 5 fades
// and 7 is over. The test writes 1 and 4 itself; the updates make the other changes.
TEST_F(HitEffects, ThePelvisPulseRisesHoldsAndFadesFrameByFrame) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_PelvisPulseOn) = 1;
    // Chosen to fall between two frames: at 60 frames a second five frames are 0.083 s and six are
    // 0.1 s, so rounding cannot shift the count of six.
    F(EnemyBrain_mf_PelvisPulseRise) = 0.09f;
    F(EnemyBrain_mf_PelvisPulseFade) = 0.5f;
    I(EnemyBrain_mk_PelvisPulseObject) = int32_t(Ref(Object("Marker")));
    Vc(EnemyBrain_mv_Facing) = {0.0f, 1.0f, 0.0f};
    I(EnemyBrain_mi_PelvisPulseState) = 1;
    EnemyBrain_fn_UpdatePelvisPulse(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_PelvisPulseState), 2);
    EXPECT_TRUE(On(pelvis, 8));
    EXPECT_EQ(Noise(pelvis, 8)->f_Length, 5.0f);
    EXPECT_EQ(Noise(pelvis, 8)->f_Alpha, 0.5f);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(Object("Marker"), &at);
    // The marker began at y = 30. The first update puts it 5 units from the pelvis along the
    // facing: 0 + 5 in y, with the pelvis height of 1 in z.
    EXPECT_NEAR(at.y, 5.0f, 1e-4f);
    EXPECT_NEAR(at.z, 1.0f, 1e-4f);
    // The rise of 0.09 s ends at the sixth frame.
    int frames = 0;
    // The limit of 30 frames turns a rise that never ends into a failed check instead of an
    // endless loop.
    while (I(EnemyBrain_mi_PelvisPulseState) == 2 && frames < 30) {
        RunFrames(1);
        ++frames;
        EnemyBrain_fn_UpdatePelvisPulse(enemy);
    }
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(I(EnemyBrain_mi_PelvisPulseState), 3);
    // A full second is longer than rise and fade together, so state 3 cannot be running on a
    // timer.
    RunFrames(60);
    EnemyBrain_fn_UpdatePelvisPulse(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_PelvisPulseState), 3) << "held until restarted";
    I(EnemyBrain_mi_PelvisPulseState) = 4;
    EnemyBrain_fn_UpdatePelvisPulse(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_PelvisPulseState), 5);
    EXPECT_EQ(Noise(pelvis, 8)->f_Alpha, 1.0f);
    EXPECT_EQ(Noise(pelvis, 8)->f_Length, 5.0f);
    // 0.45 s into the 0.5 s fade: e = 0.1, both parameters 0.5.
    RunFrames(27);
    EnemyBrain_fn_UpdatePelvisPulse(enemy);
    EXPECT_NEAR(Noise(pelvis, 8)->f_Length, 0.5f, 1e-3f);
    EXPECT_NEAR(Noise(pelvis, 8)->f_Alpha, 0.5f, 1e-3f);
    // With the 27 frames before, this makes 31, or about 0.517 s, just past the fade of 0.5 s.
    RunFrames(4);
    EnemyBrain_fn_UpdatePelvisPulse(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_PelvisPulseState), 7);
    EXPECT_FALSE(On(pelvis, 8));
    EXPECT_EQ(Noise(pelvis, 8)->f_Alpha, 0.0f);
    // A stop in the middle of a rise.
    I(EnemyBrain_mi_PelvisPulseState) = 1;
    // This update starts the pulse and switches the effect on, so the stop below has something to
    // switch off.
    EnemyBrain_fn_UpdatePelvisPulse(enemy);
    EnemyBrain_fn_StopPelvisPulse(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_PelvisPulseState), 7);
    EXPECT_FALSE(On(pelvis, 8));
}

// The post-effect timer doubles as the state: 0.5 means idle, a start sets it to 0, and it returns
// to 0.5 when the pulse is over.
TEST_F(HitEffects, TheDistortionPulsesForAFifteenthOfASecondInView) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_DistortionOn) = 1;
    OBJ_tdst_GameObject* camera = Object(kCameraKey);
    MATH_tdst_Vector sight{};
    // The points below are built from the camera's own sight, so the test does not depend on which
    // way the camera happens to look.
    AI_EvalFunc_OBJSightGet_C(camera, &sight);
    // Idle (as the start-up leaves it): switched off in every frame.
    F(EnemyBrain_mf_PostEffectTimer) = 0.5f;
    for (int i = 0; i < 3; ++i) EnemyBrain_fn_UpdateDistortion(enemy);
    // One request per idle update. The exact count also shows that Start() itself sent none.
    ASSERT_EQ(g_post.size(), 3u);
    for (const PostRequest& r : g_post) EXPECT_EQ(r.on, 0);
    // Behind the camera: nothing starts.
    Vc(EnemyBrain_mv_DistortionPoint) = {0.5f - 10.0f * sight.x, 0.5f - 10.0f * sight.y, 0.0f};
    g_post.clear();
    EnemyBrain_fn_StartDistortion(enemy);
    EXPECT_TRUE(g_post.empty());
    EXPECT_EQ(F(EnemyBrain_mf_PostEffectTimer), 0.5f);
    // In front: on, with the point less the half screen.
    Vc(EnemyBrain_mv_DistortionPoint) = {0.5f + 10.0f * sight.x, 0.5f + 10.0f * sight.y, 0.0f};
    EnemyBrain_fn_StartDistortion(enemy);
    EXPECT_EQ(F(EnemyBrain_mf_PostEffectTimer), 0.0f);
    // A start sends nine requests. Their place in the list is not the parameter number: the last
    // one, at index 8, sets parameter 9.
    ASSERT_EQ(g_post.size(), 9u);
    EXPECT_EQ(g_post[0].number, 17);
    EXPECT_EQ(g_post[0].on, 1);
    EXPECT_EQ(g_post[0].value, 10.0f);
    EXPECT_EQ(g_post[3].parameter, 3);
    EXPECT_NEAR(g_post[3].value, 10.0f * sight.x, 1e-4f);
    EXPECT_EQ(g_post[8].parameter, 9);
    EXPECT_EQ(g_post[8].value, 255.0f);
    // Frame by frame: parameter 5 down to -0.5 at 0.1 s and back, then off
    // once the timer, grown by the frame time, reaches 0.15 s.
    int expected_frames = 0;
    // The count is found by adding the frame time in floats, as the timer does. Nine frames at 60
    // a second land right on 0.15 s, where rounding decides between nine and ten, so a fixed
    // number would be fragile.
    for (float t = 0.0f; t < 0.15f; t += AI_EvalFunc_TIMEFrameGet_C()) ++expected_frames;
    std::vector<float> p5;
    int frames = 0;
    while (F(EnemyBrain_mf_PostEffectTimer) < 0.5f && frames < 30) {
        // Emptying the list every frame lets the check below demand exactly one request, and
        // leaves the last frame's request for the final check.
        g_post.clear();
        RunFrames(1);
        EnemyBrain_fn_UpdateDistortion(enemy);
        ++frames;
        ASSERT_EQ(g_post.size(), 1u);
        if (g_post[0].on) p5.push_back(g_post[0].value);
    }
    EXPECT_EQ(frames, expected_frames);
    EXPECT_GE(frames, 9);
    // The last frame sends the switch-off, which carries no value for the curve, hence one value
    // fewer than frames.
    ASSERT_EQ(p5.size(), size_t(frames - 1));
    // Index i holds the value after i + 1 frames. One frame is a sixth of the way to 0.1 s, giving
    // -0.083; six frames reach -0.5; eight frames, 0.133 s, are two thirds of the way back, giving
    // about -0.167.
    EXPECT_NEAR(p5[0], -0.5f / 6.0f, 1e-3f);
    EXPECT_NEAR(p5[5], -0.5f, 1e-3f);
    EXPECT_NEAR(p5[7], -0.5f * (1.0f - (8.0f / 60.0f - 0.1f) / 0.05f), 1e-3f);
    EXPECT_EQ(g_post[0].on, 0);
}

TEST_F(HitEffects, TheSliceBeamGrowsAndFadesWithinItsLife) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A kind that names no beam, none set before: nothing addressed.
    const float width = Noise(beam, 0)->f_Width;
    // The start below writes a width of 0.2. If the effect already had that width, the check that
    // nothing was addressed would prove nothing.
    ASSERT_NE(width, 0.2f);
    EnemyBrain_fn_StartSliceBeam(enemy, 4);
    EXPECT_EQ(I(EnemyBrain_mk_SliceBeam), 0);
    EXPECT_EQ(Noise(beam, 0)->f_Width, width) << "no beam addressed";
    EXPECT_FALSE(On(beam, 0));
    EnemyBrain_fn_StartSliceBeam(enemy, 1);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mk_SliceBeam)), Ref(beam));
    EXPECT_FLOAT_EQ(Noise(beam, 0)->f_Width, 0.2f);
    EXPECT_TRUE(On(beam, 0));
    EXPECT_TRUE(On(beam, 1));
    // Ages and the values expected at them. After 0.3 s the alpha falls by 2.5 a second and the
    // width grows by 5 a second: from 0.35 to 0.449 s that is 0.125 - 0.2475 = -0.1225 and 0.45 +
    // 0.495 = 0.945. The alpha is thus expected to drop below zero shortly before the end, without
    // a clamp.
    const struct {
        float x;
        float p0, p10, p3;
    } cases[] = {
        {0.075f, 1.0f, 0.125f, 0.2f}, {0.175f, 2.0f, 0.25f, 0.2f},  {0.25f, 2.5f, 0.25f, 0.2f},
        {0.35f, 3.5f, 0.125f, 0.45f}, {0.449f, 4.49f, -0.1225f, 0.945f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        F(EnemyBrain_mf_SliceBeamStart) = Now() - c.x;
        EnemyBrain_fn_UpdateSliceBeam(enemy);
        EXPECT_NEAR(Noise(beam, 0)->f_Length, c.p0, 1e-3f);
        EXPECT_NEAR(Noise(beam, 0)->f_Alpha, c.p10, 1e-3f);
        EXPECT_NEAR(Noise(beam, 0)->f_Width, c.p3, 1e-3f);
    }
    // The life ends at 0.45 s, while the last case at 0.449 s still ran. The end sets the start
    // time to 0 and switches the effect off.
    F(EnemyBrain_mf_SliceBeamStart) = Now() - 0.45f;
    EnemyBrain_fn_UpdateSliceBeam(enemy);
    EXPECT_EQ(F(EnemyBrain_mf_SliceBeamStart), 0.0f);
    EXPECT_FALSE(On(beam, 0));
    // A second beam reuses the first, reported.
    EnemyBrain_fn_StartSliceBeam(enemy, 4);
    // The end of a beam's life does not clear the stored beam. That is why this start finds one,
    // although kind 4 names none.
    EXPECT_EQ(uint32_t(I(EnemyBrain_mk_SliceBeam)), Ref(beam));
    // A single report in the list means that the very first start with kind 4, when no beam was
    // stored, passed without one.
    EXPECT_EQ(Reports(), std::vector<std::string>{"AI Error: Slice Beam already used"});
    EnemyBrain_fn_StopSliceBeam(enemy);
    EXPECT_EQ(F(EnemyBrain_mf_SliceBeamStart), 0.0f);
    EXPECT_FALSE(On(beam, 0));
}

// There are three trail entries. Mode 2 is a running fade, which falls to 0 once its time is up.
TEST_F(HitEffects, TrailsFadeOutAndSwitchOffAfterAFifthOfASecond) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_TrailsEnabled) = 1;
    E<uint32_t>(EnemyBrain_mk_TrailObject_Data, 0) = Ref(Object("Marker"));
    E<uint32_t>(EnemyBrain_mk_TrailObject_Data, 2) = Ref(beam);
    // Entry 1 gets mode 1 and no object, and must come through both the start and the update
    // unchanged.
    E<int32_t>(EnemyBrain_mi_TrailMode_Data, 1) = 1;
    EnemyBrain_fn_StartTrailFades(enemy);
    const int started[3] = {2, 1, 2};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(E<int32_t>(EnemyBrain_mi_TrailMode_Data, i), started[i]) << i;
    // One fade is given an age below the limit of 0.2 s and the other an age above it, so a single
    // update has to keep entry 0 and end entry 2.
    E<float>(EnemyBrain_mf_TrailTime_Data, 0) = Now() - 0.1f;
    E<float>(EnemyBrain_mf_TrailTime_Data, 2) = Now() - 0.25f;
    EnemyBrain_fn_UpdateTrailFades(enemy);
    const int updated[3] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(E<int32_t>(EnemyBrain_mi_TrailMode_Data, i), updated[i]) << i;
    // Fades switched off: nothing moves.
    I(EnemyBrain_mi_TrailFadesOff) = 1;
    // A second is well past the limit, so only the switch can keep the entry in mode 2.
    E<float>(EnemyBrain_mf_TrailTime_Data, 0) = Now() - 1.0f;
    EnemyBrain_fn_UpdateTrailFades(enemy);
    EXPECT_EQ(E<int32_t>(EnemyBrain_mi_TrailMode_Data, 0), 2);
}

// Each case writes a speed and an offset, runs one update and compares the new offset, the new
// speed and how far the bone really moved.
TEST_F(HitEffects, Bone64WigglesWithinAQuarterAndTurnsAtTheEnds) {
    ASSERT_NO_FATAL_FAILURE(Start(4));
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(enemy, 64);
    ASSERT_NE(bone, nullptr);
    I(EnemyBrain_mi_PelvisModifiers) = 1;
    // The step depends on the frame time, so a frame must have run before it is read.
    RunFrames(1);
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    ASSERT_GT(dt, 0.0f);
    // The step is the speed times 1000 times the frame time, held to 0.22. At a sixtieth of a
    // second a speed of 0.1 would give 1.67, so 0.22 is used: 0.1 + 0.22 = 0.32 is cut to 0.25 and
    // the speed turns round. A speed of 0.0006 gives 0.01 and stays below the limit.
    const struct {
        const char* what;
        float speed, offset;
        float offset_after, speed_after;
    } cases[] = {
        {"a step limited to 0.22 reaches the end and turns", 0.1f, 0.1f, 0.25f, -0.1f},
        {"back from the end, 0.22 at most", -0.1f, 0.25f, 0.03f, -0.1f},
        {"a slow step", 0.0006f, 0.0f, 0.6f * dt, 0.0006f},
        {"no speed counts as forward: back within the end", 0.0f, 0.3f, 0.25f, -0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        I(EnemyBrain_mi_AltActionSet) = 1;
        F(EnemyBrain_mf_WiggleSpeed) = c.speed;
        F(EnemyBrain_mf_WiggleOffset) = c.offset;
        // The bone's own matrix, which the move shifts.
        const MATH_tdst_Vector before = OBJ_GetGlobalMatrixRef(bone)->T;
        EnemyBrain_fn_UpdateBoneWiggle(enemy);
        const MATH_tdst_Vector after = OBJ_GetGlobalMatrixRef(bone)->T;
        EXPECT_NEAR(F(EnemyBrain_mf_WiggleOffset), c.offset_after, 1e-5f);
        // The comparison treats 0 and -0 as equal, so the last case checks only that the speed
        // stays zero, not its sign.
        EXPECT_FLOAT_EQ(F(EnemyBrain_mf_WiggleSpeed), c.speed_after);
        // The bone moves by the whole new offset, not by the step: in the second case the offset
        // changes by 0.22, but the bone moves 0.03. Only the distance is compared, not the
        // direction.
        const MATH_tdst_Vector d{after.x - before.x, after.y - before.y, after.z - before.z};
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), std::fabs(c.offset_after), 1e-4f)
            << "moved by the offset";
    }
    // Outside the alternative action set nothing moves.
    I(EnemyBrain_mi_AltActionSet) = 0;
    // With this speed an active update would take the offset from 0 to 0.22, so an offset still at
    // 0 shows that the action set held it back.
    F(EnemyBrain_mf_WiggleSpeed) = 0.1f;
    F(EnemyBrain_mf_WiggleOffset) = 0.0f;
    EnemyBrain_fn_UpdateBoneWiggle(enemy);
    EXPECT_EQ(F(EnemyBrain_mf_WiggleOffset), 0.0f);
}

}  // namespace
