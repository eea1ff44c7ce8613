/*
 * Checks the dissolve mode of the palette effect. The cases call its track, glow and setter
 * functions directly, and the last one runs the whole modifier through the apply function of its
 * type. The data path is the same throughout: a track table is filled by hand, a start call claims
 * an entry in the dissolve's state array, and an advance call moves that entry to a given time,
 * leaving its position and value there to be read. The table must therefore exist before a start,
 * and the start must come before an advance. States persist between calls, so a test that repeats
 * a scenario clears them first.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFpalettefx.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"

namespace mdftest {
namespace {

// A dissolve over an object with three attached matrices at (0, 0, 0),
// (10, 0, 0) and (10, 10, 0); track k belongs to matrix k, and track values
// run from k to 10 + k in slot k.
class PaletteFx : public ModifiersTest {
protected:
    // The modifier is made for the carrier but not linked into its chain, so the tests reach it
    // through m, d and s, and TearDown deletes it by hand before removing the object.
    void SetUp() override {
        ModifiersTest::SetUp();
        carrier = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        OBJ_SetRecordFlags(carrier, 3, 0);
        auto* M = static_cast<MATH_tdst_Matrix*>(carrier->pst_Base->pst_AddMatrix->p_Entries);
        const MATH_tdst_Vector at[3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
        for (int i = 0; i < 3; ++i) {
            MATH_SetIdentityMatrix(&M[i]);
            M[i].T = at[i];
        }
        m = MDF_Create(carrier, MDF_C_Type_PaletteFx, nullptr);
        d = static_cast<MDF_tdst_PaletteFx*>(m->p_Data);
        s = &d->st_Dissolve;
    }
    void TearDown() override {
        MDF_Delete(m);
        OBJ_GameObject_Remove(carrier, 0);
        ModifiersTest::TearDown();
    }
    // Tracks {start time, end time, length, main successor, mask}.
    struct T {
        float start, end, length;
        uint8_t next, mask;
    };
    // Replaces the whole table, so a test may call it again for a second scenario. Values rise by
    // 10 over a track, which makes an expected value the slot number plus ten times the fraction
    // covered.
    void Tracks(std::initializer_list<T> tracks) {
        OBJ_Free(s->dst_Tracks);
        s->ul_TrackCount = static_cast<uint32_t>(tracks.size());
        s->dst_Tracks = OBJ_NewArray<MDF_tdst_PaletteFxTrack>(tracks.size());
        uint32_t k = 0;
        for (const T& t : tracks) {
            MDF_tdst_PaletteFxTrack& x = s->dst_Tracks[k++];
            for (int v = 0; v < 7; ++v) {
                x.af_Start[v] = static_cast<float>(v);
                x.af_End[v] = 10.0f + static_cast<float>(v);
                // All seven successor slots start empty. The list fills slot 0, the main chain; a
                // test that wants a branch writes another slot afterwards.
                x.auc_Next[v] = MDF_C_PaletteFxNoTrack;
            }
            x.f_StartTime = t.start;
            x.f_EndTime = t.end;
            x.f_Length = t.length;
            x.auc_Next[0] = t.next;
            x.uc_Mask = t.mask;
        }
    }
    // Bit 0 of the flags marks a state in use, so summing that bit counts the running ones.
    int Active() {
        int n = 0;
        for (const MDF_tdst_PaletteFxTrackState& st : s->ast_States) n += st.uc_Flags & 1;
        return n;
    }

    OBJ_tdst_GameObject* carrier = nullptr;
    MDF_tdst_Modifier* m = nullptr;
    MDF_tdst_PaletteFx* d = nullptr;
    MDF_tdst_PaletteFxDissolve* s = nullptr;
};

TEST_F(PaletteFx, AStateWalksItsTracksAndEndsAtTheLastOnesEnd) {
    // 0 -> 1 -> 2; track 2 runs 2 units along its matrix's J row.
    Tracks({{0, 0, 0, 1, 0x0F}, {1, 0, 0, 2, 0x0F}, {2, 4, 2, 255, 0x2F}});
    MDF_PaletteFx_StartTrack(d, carrier, 0, 0);
    ASSERT_EQ(Active(), 1);
    const MDF_tdst_PaletteFxTrackState& st = s->ast_States[0];
    const struct {
        float time;
        uint8_t current;
        float x, y, value;
    } steps[] = {
        {0.5f, 0, 5, 0, 5},     // halfway from matrix 0 to matrix 1
        {1.25f, 1, 10, 2.5f, 2.5f},
        {3.0f, 2, 10, 11, 5},   // along J for half its length
    };
    for (const auto& c : steps) {
        MDF_PaletteFx_AdvanceTracks(d, carrier, c.time);
        EXPECT_EQ(st.uc_Current, c.current) << c.time;
        EXPECT_FLOAT_EQ(st.st_Position.x, c.x) << c.time;
        EXPECT_FLOAT_EQ(st.st_Position.y, c.y) << c.time;
        EXPECT_FLOAT_EQ(st.f_Value, c.value) << c.time;
    }
    MDF_PaletteFx_AdvanceTracks(d, carrier, 4.5f);
    EXPECT_EQ(Active(), 0) << "a track without successor ends the state at its end time";
}

// In variant 3 the branch into track 2 still counts as a second state, while the last part of the
// test shows the same mask 0x04 ending a main chain in that variant. A branch start is thus not
// held to the mask in the way a main successor is.
TEST_F(PaletteFx, VariantsChooseTheTracksAndBranchesStartStates) {
    // Track 1 branches (slot 2) to track 2; track 2 is only in variant 1.
    Tracks({{0, 0, 0, 1, 0x0F}, {1, 5, 1, 255, 0x0F}, {1.5f, 5, 1, 255, 0x04}});
    s->dst_Tracks[1].auc_Next[2] = 2;
    struct Case {
        uint32_t variant;
        int active_after_start;
    } cases[] = {{0, 2}, {1, 2}, {3, 2}, {9, 1}};  // 9 lies outside the table: track 1 is not usable
    for (const Case& c : cases) {
        // Starts take free entries, so states left by the previous case would be added to this
        // count.
        for (MDF_tdst_PaletteFxTrackState& x : s->ast_States) x = {};
        MDF_PaletteFx_SetVariant(d, c.variant);
        MDF_PaletteFx_StartTrack(d, carrier, 0, 0);
        MDF_PaletteFx_AdvanceTracks(d, carrier, 1.2f);
        EXPECT_EQ(Active(), c.active_after_start) << c.variant;
    }
    // Main chain into a track the variant excludes: the state ends there.
    Tracks({{0, 0, 0, 1, 0x0F}, {1, 0, 0, 2, 0x0F}, {2, 4, 1, 255, 0x04}});
    for (MDF_tdst_PaletteFxTrackState& x : s->ast_States) x = {};
    MDF_PaletteFx_SetVariant(d, 3);
    MDF_PaletteFx_StartTrack(d, carrier, 0, 0);
    MDF_PaletteFx_AdvanceTracks(d, carrier, 1.5f);
    EXPECT_EQ(Active(), 0);
}

// Twenty starts meet fifteen entries, and the surplus ones are dropped without disturbing the
// others. Slot 1 is used, so a fresh state shows that slot's start value, 1.
TEST_F(PaletteFx, FifteenStatesAtMostAndTracksWithoutMatricesStartNothing) {
    Tracks({{0, 9, 1, 255, 0x0F}, {0, 9, 1, 255, 0x0F}, {0, 9, 1, 255, 0x0F}, {0, 9, 1, 255, 0x0F}});
    for (int i = 0; i < 20; ++i) MDF_PaletteFx_StartTrack(d, carrier, 0, 1);
    EXPECT_EQ(Active(), 15);
    EXPECT_FLOAT_EQ(s->ast_States[14].f_Value, 1.0f);
    for (MDF_tdst_PaletteFxTrackState& x : s->ast_States) x = {};
    MDF_PaletteFx_StartTrack(d, carrier, 3, 0);  // the object has three matrices
    MDF_PaletteFx_StartTrack(d, carrier, 7, 0);  // and four tracks
    EXPECT_EQ(Active(), 0);
}

// The direction is corrected before the phase moves: phase 0 heading down turns and becomes 1, and
// 60 heading up becomes 59. A phase already below the range, -0.5, also turns and reaches 0.5.
TEST_F(PaletteFx, TheGlowTurnsAtZeroAndSixty) {
    s->f_GlowSpeed = 1.0f;
    s->f_GlowAmplitude = 0.0f;
    struct Case {
        float phase, direction, want_phase, want_direction;
    } cases[] = {{0, -1, 1, 1}, {60, 1, 59, -1}, {30, -1, 29, -1}, {-0.5f, -1, 0.5f, 1}};
    for (const Case& c : cases) {
        s->f_GlowPhase = c.phase;
        s->f_GlowDirection = c.direction;
        MDF_PaletteFx_StepGlow(d, 1.0f, 0.5f);
        EXPECT_FLOAT_EQ(s->f_GlowPhase, c.want_phase) << c.phase;
        EXPECT_FLOAT_EQ(s->f_GlowDirection, c.want_direction) << c.phase;
        EXPECT_FLOAT_EQ(s->f_GlowValue, 0.5f) << "the fade weight, without amplitude";
    }
    // The done bit overrides the weight: even a full fade weight of 1 gives no glow.
    s->ul_Options |= MDF_C_PaletteFxDone;
    MDF_PaletteFx_StepGlow(d, 1.0f, 1.0f);
    EXPECT_EQ(s->f_GlowValue, 0.0f);
    // A reinit clears the done bit.
    m->pst_Type->pfn_Reinit(m);
    EXPECT_EQ(s->ul_Options & MDF_C_PaletteFxDone, 0u);
}

// Each index gets a different value, so a getter reading another index's field would fail. Index 5
// has no field: setting it is ignored and reading it gives 0.
TEST_F(PaletteFx, ScriptSettersReachTheirFields) {
    const float* fields[] = {&s->f_MainDuration, &s->f_EndDuration, &s->f_PaletteFade, &s->f_PaletteHold,
                             &s->f_SpareDuration, nullptr, &s->f_FadeOutDuration, &s->f_GlowSpeed,
                             &s->f_GlowAmplitude, &s->f_GlowPhaseOffset, &s->f_FadeInDuration, &s->f_PaletteRatio};
    for (int p = 0; p < 12; ++p) {
        MDF_PaletteFx_SetParam(d, p, 1.5f + static_cast<float>(p));
        if (fields[p]) {
            EXPECT_FLOAT_EQ(*fields[p], 1.5f + static_cast<float>(p)) << p;
        }
        EXPECT_FLOAT_EQ(MDF_PaletteFx_GetParam(d, p), fields[p] ? 1.5f + static_cast<float>(p) : 0.0f) << p;
    }
    MDF_PaletteFx_SetFlags(d, 0, 1);
    MDF_PaletteFx_SetFlags(d, 1, 1);
    MDF_PaletteFx_SetFlags(d, 2, 1);
    // Clearing flag 1 takes 0xB to 0x3, so that index stands for bit 0x8; the other two share the
    // low bits.
    EXPECT_EQ(s->ul_Options, 0xBu);
    MDF_PaletteFx_SetFlags(d, 1, 0);
    EXPECT_EQ(s->ul_Options, 0x3u);
    const struct {
        int which;
        uint32_t main, palette, fade;
    } triggers[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}, {3, 0, 0, 3}, {4, 0, 4, 0}};
    for (const auto& t : triggers) {
        // All three states are zeroed before each trigger, so the zeros in the table prove that a
        // trigger leaves the other two alone.
        s->ul_MainState = s->ul_PaletteState = s->ul_FadeState = 0;
        MDF_PaletteFx_Trigger(d, t.which);
        EXPECT_EQ(s->ul_MainState, t.main) << t.which;
        EXPECT_EQ(s->ul_PaletteState, t.palette) << t.which;
        EXPECT_EQ(s->ul_FadeState, t.fade) << t.which;
    }
    // Found by its key among the owner's type-28 modifiers.
    d->ul_Key = 7;
    MDF_tdst_Modifier* other = MDF_Create(carrier, MDF_C_Type_PaletteFx, nullptr);
    static_cast<MDF_tdst_PaletteFx*>(other->p_Data)->ul_Key = 5;
    carrier->pst_Extended->pst_Modifiers = other;
    other->pst_Next = m;
    EXPECT_EQ(MDF_PaletteFx_Find(carrier, 7), m);
    EXPECT_EQ(MDF_PaletteFx_Find(carrier, 5), other);
    EXPECT_EQ(MDF_PaletteFx_Find(carrier, 6), nullptr);
    // Both modifiers are deleted by hand, so the carrier must not still point at them when it is
    // removed.
    carrier->pst_Extended->pst_Modifiers = nullptr;
    other->pst_Next = nullptr;
    // A burst fires on any trigger; a dissolve's setters leave it alone.
    auto* burst = static_cast<MDF_tdst_PaletteFx*>(other->p_Data);
    burst->ul_Mode = 1;
    MDF_PaletteFx_Trigger(burst, 3);
    EXPECT_EQ(burst->st_Burst.ul_Trigger, 1u);
    MDF_PaletteFx_SetParam(burst, 0, 9.0f);
    EXPECT_EQ(MDF_PaletteFx_GetParam(burst, 0), 0.0f);
    MDF_Delete(other);
}

// A running dissolve steps and feeds its first generator at every track
// point: the emission follows the track's value, the particles its point.
TEST_F(PaletteFx, TheDissolveEmitsItsParticlesAlongTheRunningTracks) {
    // Track 0 runs toward track 1 (matrix 1, at x = 10), which begins at 128.
    Tracks({{0, 0, 0, 1, 0x0F}, {128, 255, 0, 255, 0x0F}});
    // Equal ends keep the value at 60 along the whole track, so the emission rate stays fixed
    // while the point moves.
    s->dst_Tracks[0].af_Start[0] = 60.0f;
    s->dst_Tracks[0].af_End[0] = 60.0f;
    s->ul_StartTrack = 0;
    s->f_MainDuration = 1.0f;
    s->f_EndDuration = 1.0f;
    PART_InitModule();
    OBJ_tdst_GameObject* sparks = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    MATH_SetIdentityMatrix(&sparks->pst_Matrices[0]);
    ParticleGenerator* g = PART_Create();
    g->ul_Flags = PART_C_Active | PART_C_NoStep;
    g->ul_NbParticles = 64;
    g->af_Param[12] = g->af_Param[13] = 10.0f;
    sparks->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&g->st_Header);
    PART_CreateInstance(sparks->pst_Base->pst_Visual);
    s->apst_Particles[0] = sparks;
    const float saved_time = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 0.1f;
    MDF_PaletteFx_Trigger(d, 0);
    // The first run is at time 0, so all six particles appear at matrix 0. The next frame adds 0.1
    // of the one-second duration, and the track clock spans 255 units, hence 25.5.
    m->pst_Type->pfn_Apply(m, nullptr);
    EXPECT_EQ(g->ul_Flags & PART_C_NoStep, 0u) << "the start hands the steps back";
    EXPECT_NE(g->ul_Flags & PART_C_NoEmission, 0u) << "only the tracks emit";
    ParticleSystem& sys = PART_GetInstance(sparks)->dst_System[0];
    ASSERT_EQ(sys.uw_NbParticles, 6) << "60 a second for 0.1 s";
    EXPECT_FLOAT_EQ(sys.dst_Particle[5].st_Pos.x, 0.0f);
    m->pst_Type->pfn_Apply(m, nullptr);  // time 25.5 of the 128 toward matrix 1
    ASSERT_EQ(sys.uw_NbParticles, 12);
    EXPECT_NEAR(sys.dst_Particle[11].st_Pos.x, 10.0f * 25.5f / 128.0f, 1e-4f);
    EXPECT_FLOAT_EQ(g->f_EmitRate, 60.0f);
    // The modifier outlives the generator object until TearDown, so its pointer is cleared before
    // that object goes.
    s->apst_Particles[0] = nullptr;
    OBJ_GameObject_Remove(sparks, 0);
    TIM_gf_FrameTime = saved_time;
}

}  // namespace
}  // namespace mdftest
