// What a hurt shows and how an enemy appears: the hit marks turned by the
// hurt's side, the ground particles of an impact, the pelvis modifiers and
// palette effect, the end of the palette, and the appearance.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Enemies/DecisionFixture.h"
#include "Enemies/EnemyFixture.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "fixtures/GlobalFixture.h"

namespace {

using enemydecide::DecisionTest;
using enemydecide::VisualEntriesOf;

// Used in the manifest section and again for the lookup after loading; both have to name the same
// object.
constexpr uint32_t kPelvisKey = 0x0B1E0100u;

// An enemy with a separate pelvis object that carries the noise modifiers. The tests set the
// enemy's values, call one presentation function and look at what it left: marks, particles,
// modifier flags or reports. No frames are run, so values such as position and facing stay as the
// test wrote them.
class Presentation : public DecisionTest {
protected:
    // With `bones` the enemy has a skeleton of that many bones (ids 0 on).
    void Start(int bones = 0) {
        // snprintf cuts a longer section at 255 characters without failing, so the buffer has to
        // grow with the text.
        char pelvis_section[256];
        std::snprintf(pelvis_section, sizeof pelvis_section,
                      "[object 0x%08X]\nworld = 0x0B100003\nname = \"Pelvis\"\n"
                      "identity = BaseObject ExtendedObject\nposition = 0 0 1\n",
                      kPelvisKey);
        // The sections have to be added before LoadEnemy, which builds the world from them. The
        // later two bring the mark and particle objects that the tests look up by key.
        AddManifest(pelvis_section);
        AddManifest(enemydecide::HitMarkObjects());
        AddManifest(globalfix::ParticleGenerators());
        Setup setup;
        // The bones take keys from 0x0B1E0200 on, clear of the pelvis key. With no bones the enemy
        // gets no extra fields.
        if (bones) setup.fields = Skeleton(0x0B1E0200u, bones);
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(setup));
        globalfix::RunStartUp(global);
        pelvis = Object(kPelvisKey);
        ASSERT_NE(pelvis, nullptr);
        // Eleven noise effects (type 23 modifiers 0-10), all switched on.
        for (int i = 0; i < 11; ++i) {
            MDF_tdst_Modifier* m = enemytest::AppendModifier(pelvis, MDF_C_Type_LightShafts);
            ASSERT_NE(m, nullptr);
            // Kept in the order they were appended, so the index here is the number by which the
            // code under test names the modifier.
            noise.push_back(m);
        }
        I(EnemyBrain_mk_Pelvis) = int32_t(Ref(pelvis));
        // Drops whatever loading reported, so a test can compare the whole list with what its own
        // call produced.
        Reports().clear();
    }
    // Gives 1 for a modifier that is switched off and 0 for one that is on, in the order asked.
    // The ids index the list unchecked and must stay below 11.
    std::vector<int> Off(std::initializer_list<int> ids) const {
        std::vector<int> v;
        for (int id : ids) v.push_back((noise[size_t(id)]->ul_Flags & MDF_C_Inactive) ? 1 : 0);
        return v;
    }

    OBJ_tdst_GameObject* pelvis = nullptr;
    std::vector<MDF_tdst_Modifier*> noise;
};

void ExpectVector(const MATH_tdst_Vector& got, const MATH_tdst_Vector& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST_F(Presentation, HitMarksAreTurnedByTheHurtsSideAndTakeTheArmouredPresentation) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The enemy faces +y; its own X axis is then x and its Z axis up.
    const MATH_tdst_Vector facing{0.0f, 1.0f, 0.0f};
    AI_EvalFunc_OBJSightSet_C(enemy, &facing);
    MATH_tdst_Vector x{}, z{};
    // The axes are read back from the engine instead of being written down, so the expected
    // vectors follow its own handedness.
    AI_EvalFunc_OBJAxisXGet_C(enemy, &x);
    AI_EvalFunc_OBJAxisZGet_C(enemy, &z);
    Vc(EnemyBrain_mv_Facing) = facing;
    // The marks are placed from these stored values, not from the object, so the test sets them
    // itself.
    Vc(EnemyBrain_mv_Position) = {2.0f, 3.0f, 4.0f};
    const MATH_tdst_Vector mx{-x.x, -x.y, -x.z}, mf{0.0f, -1.0f, 0.0f};
    // The axes of the mark by action: 23 and 3 give X then facing; 24, 124 and 125 give both
    // negated, a half turn; 27 and 28 put the facing axis first, plain for 27 and negated for 28.
    const struct {
        int32_t action;
        MATH_tdst_Vector first, second;
    } cases[] = {
        {23, x, facing}, {3, x, facing}, {24, mx, mf}, {124, mx, mf}, {125, mx, mf}, {27, facing, x}, {28, mf, mx},
    };
    // Marks pile up on the object, so the count grows by one per case and the newest mark is the
    // one checked.
    size_t plain = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        F(EnemyBrain_mf_Armour) = 0.0f;
        EnemyBrain_fn_AddHurtVisuals(enemy, c.action);
        const auto marks = VisualEntriesOf(Object(0x33000baau));
        ASSERT_EQ(marks.size(), ++plain);
        ExpectVector(marks.back().at, {2.0f, 3.0f, 5.0f}, "1 above the enemy");
        ExpectVector(marks.back().first, c.first, "first axis");
        ExpectVector(marks.back().second, c.second, "second axis");
        ExpectVector(marks.back().third, z, "third axis");
    }
    // None of the unarmoured cases may have touched the armoured presentation; its count of 1
    // further down depends on that too.
    EXPECT_TRUE(VisualEntriesOf(Object(0x2e004ed2u)).empty());
    // With armour the two marks of the palette presentation, not the plain one.
    F(EnemyBrain_mf_Armour) = 2.0f;
    // Action 27 again, so the first axis is the facing one as in the table, and just the armour
    // differs.
    EnemyBrain_fn_AddHurtVisuals(enemy, 27);
    EXPECT_EQ(VisualEntriesOf(Object(0x33000baau)).size(), plain);
    for (uint32_t key : {0x2e004ed2u, 0x2e004edbu}) {
        const auto marks = VisualEntriesOf(Object(key));
        ASSERT_EQ(marks.size(), 1u);
        ExpectVector(marks[0].first, facing, "first axis");
    }
}

TEST_F(Presentation, AnImpactThrowsMoreBurstsTheStrongerItIs) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Vc(EnemyBrain_mv_Position) = {1.0f, 1.0f, 0.0f};
    // The number of bursts steps up at strengths 2, 5 and 8: 1, 3, 5, then 7. The reach is 0.4,
    // 0.6 or 0.8 times the spread, so strength 8 with spread 2.5 reaches 2.0. A single burst stays
    // at the feet.
    const struct {
        float strength, spread;
        size_t bursts;
        float reach;
    } cases[] = {{1.9f, 1.0f, 1, 0.0f}, {2.0f, 1.0f, 3, 0.4f}, {4.9f, 2.0f, 3, 0.8f},
                 {5.0f, 1.0f, 5, 0.6f}, {8.0f, 1.0f, 7, 0.8f}, {8.0f, 2.5f, 7, 2.0f}};
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strength);
        // The particles depend on a ground contact among the world's reports, so each case adds
        // its own.
        enemydecide::AddGroundReport(enemy, 2);
        EnemyBrain_fn_GroundImpactParticles(enemy, c.strength, c.spread);
        // The list holds every emission since loading; those before `seen` belong to earlier
        // cases.
        const auto dust = globalfix::EmissionsSinceLoad(Object(0x2e004f59u));
        ASSERT_EQ(dust.size(), seen + c.bursts);
        EXPECT_FLOAT_EQ(dust[seen].x, 1.0f) << "the first at the feet";
        for (size_t i = seen; i < dust.size(); ++i) {
            // The reach bounds x and y separately, so a burst may land in the corner of the
            // square, further out than the reach itself.
            EXPECT_LE(std::fabs(dust[i].x - 1.0f), c.reach + 1e-5f);
            EXPECT_LE(std::fabs(dust[i].y - 1.0f), c.reach + 1e-5f);
            EXPECT_FLOAT_EQ(dust[i].z, 0.0f);
        }
        seen = dust.size();
        // Clearing the reports keeps one contact per case and leaves none for the last call below.
        WOR_gpst_CurrentWorld->ul_NbReports = 0;
    }
    // Without ground contact nothing is thrown.
    EnemyBrain_fn_GroundImpactParticles(enemy, 8.0f, 1.0f);
    EXPECT_EQ(globalfix::EmissionsSinceLoad(Object(0x2e004f59u)).size(), seen);
}

TEST_F(Presentation, ShapeChannelsNamingNoBoneAreReportedAndSkipped) {
    ASSERT_NO_FATAL_FAILURE(Start(4));
    // Four bones have ids 0 to 3. Bone 3 is checked first, so a missing skeleton cannot be
    // mistaken for the skipping of bad channels.
    ASSERT_NE(AI_EvalFunc_ANIBoneObjectGet_C(enemy, 3), nullptr);
    const int32_t channels[] = {3, 0, -1, 40, 2, 41};
    // All 25 places are written; the unused ones hold 0, which names no channel.
    for (int i = 0; i < 25; ++i) E<int32_t>(EnemyBrain_mi_ShapeChannels_Data, i) = i < 6 ? channels[i] : 0;
    EnemyBrain_fn_ApplyShapeChannels(enemy, enemy, pelvis);
    // The text is compared letter by letter and the whole list at once, so a third report would
    // fail as well.
    EXPECT_EQ(Reports(), std::vector<std::string>(2, "AI Error: The Shape doed not owned the channel wanted"))
        << "bones 40 and 41 are missing; 0 and -1 name no channel";
}

// The alternative action set turns modifiers 9 and 10 on and the normal set turns them off, once
// the pelvis switch is set. Modifier 8 is read as a neighbour that must not change.
TEST_F(Presentation, PelvisModifiersFollowTheSwitchAndTheActionSet) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EnemyBrain_fn_SetPelvisModifiers(enemy);
    EXPECT_EQ(Off({9, 10}), (std::vector<int>{0, 0})) << "without pelvis modifiers nothing changes";
    I(EnemyBrain_mi_PelvisModifiers) = 1;
    EnemyBrain_fn_SetPelvisModifiers(enemy);
    EXPECT_EQ(Off({8, 9, 10}), (std::vector<int>{0, 1, 1}));
    I(EnemyBrain_mi_AltActionSet) = 1;
    EnemyBrain_fn_SwitchPelvisModifiers(enemy);
    EXPECT_EQ(Off({9, 10}), (std::vector<int>{0, 0}));
    I(EnemyBrain_mi_AltActionSet) = 0;
    EnemyBrain_fn_SwitchPelvisModifiers(enemy);
    EXPECT_EQ(Off({9, 10}), (std::vector<int>{1, 1}));
}

// The body's noise modifiers 9 and 10 show the stance while re-evaluation
// is on: 9 off and 10 on while engaged, the reverse out of it.
TEST_F(Presentation, TheEngagedStanceShowsOnTheBodysModifiers) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mo_Body) = int32_t(Ref(pelvis));
    const struct {
        int reevaluate, engaged;
        std::vector<int> off;  // modifiers 8, 9, 10 after, from all on
    } cases[] = {
        {1, 1, {0, 0, 1}},
        {1, 0, {0, 1, 0}},
        {0, 1, {0, 0, 0}},
        {0, 0, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "reevaluate " << c.reevaluate << " engaged " << c.engaged);
        // All on again before each case, so the rows with re-evaluation off show that nothing was
        // switched, not what the last row left.
        for (MDF_tdst_Modifier* m : noise) m->ul_Flags &= ~MDF_C_Inactive;
        I(EnemyBrain_mb_ReevaluateOn) = c.reevaluate;
        I(EnemyBrain_mb_Engaged) = c.engaged;
        EnemyBrain_fn_UpdateEngagedModifiers(enemy);
        EXPECT_EQ(Off({8, 9, 10}), c.off);
    }
    // Without a body nothing is switched.
    I(EnemyBrain_mo_Body) = 0;
    I(EnemyBrain_mb_ReevaluateOn) = 1;
    EnemyBrain_fn_UpdateEngagedModifiers(enemy);
    EXPECT_EQ(Off({9, 10}), (std::vector<int>{0, 0}));
}

TEST_F(Presentation, TheHitPaletteEffectSetsItsParametersAndTheNoiseRange) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The pelvis needs a palette effect before its parameters can be set and read back.
    enemytest::GivePaletteFx(pelvis);
    I(EnemyBrain_mi_NoiseEffects) = 1;
    I(EnemyBrain_mi_NoiseFirst) = 2;
    I(EnemyBrain_mi_NoiseLast) = 4;
    // Off beforehand, yet on in the check after the range 2 to 4: the effects inside the range go
    // off and those outside it are switched on.
    noise[0]->ul_Flags |= MDF_C_Inactive;
    // An empty range switches nothing.
    I(EnemyBrain_mi_NoiseLast) = 1;
    EnemyBrain_fn_StartHitPaletteEffect(enemy, pelvis);
    EXPECT_EQ(Off({1, 2, 3, 4, 5}), (std::vector<int>{0, 0, 0, 0, 0}));
    // Parameter 1 is 10 once the palette part has run, so 0 shows that this call left it out.
    EXPECT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(pelvis, 0, 1), 0.0f) << "no palette without mi_PaletteFx";
    I(EnemyBrain_mi_NoiseLast) = 4;
    I(EnemyBrain_mi_PaletteFx) = 1;
    EnemyBrain_fn_StartHitPaletteEffect(enemy, pelvis);
    EXPECT_EQ(Off({0, 1, 2, 3, 4, 5}), (std::vector<int>{0, 0, 1, 1, 1, 0}));
    const struct {
        int32_t parameter;
        float value;
    } fixed[] = {{0, 0.5f}, {1, 10.0f}, {6, 3.0f}, {7, 1.8f}, {8, 2.7f}, {10, 0.3f}, {11, 2.5f}};
    for (const auto& p : fixed) EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(pelvis, 0, p.parameter), p.value);
    // Parameter 9 is drawn at random, so just its range from 0 to 2 can be checked.
    const float drawn = AI_EvalFunc_MDFPaletteFxParamGet_C(pelvis, 0, 9);
    EXPECT_GE(drawn, 0.0f);
    EXPECT_LE(drawn, 2.0f);
    // The fade runs 10.2 s: fade-in, hold, fade-out.
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(pelvis, 0, 2) + AI_EvalFunc_MDFPaletteFxParamGet_C(pelvis, 0, 3) +
                        AI_EvalFunc_MDFPaletteFxParamGet_C(pelvis, 0, 4),
                    10.2f);
    // A target with a kit gets flag 0x800 on its action 1's first item.
    ACT_tdst_ActionKit* kit = OBJ_pst_GetAnimData(enemy)->pst_ActionKit;
    ASSERT_NE(kit, nullptr);
    ASSERT_NE(ACT_GetAction(kit, 1u), nullptr);
    // Starting from 1 shows that the new flag is added to the value already there: 1 with 0x800
    // gives 0x801.
    ACT_GetAction(kit, 1u)->dst_Items[0].uw_Value = 0x001;
    ASSERT_NO_FATAL_FAILURE(enemytest::GivePaletteFx(enemy));
    // This time the enemy is its own target, since the kit that gets the flag is the enemy's.
    EnemyBrain_fn_StartHitPaletteEffect(enemy, enemy);
    EXPECT_EQ(ACT_GetAction(kit, 1u)->dst_Items[0].uw_Value, 0x801);
}

TEST_F(Presentation, ANoiseRangeFromBadDataSwitchesOnlyTheEffectsItNames) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_NoiseEffects) = 1;
    // A first index of -1 would name every noise effect of the chain.
    I(EnemyBrain_mi_NoiseFirst) = -1;
    I(EnemyBrain_mi_NoiseLast) = 1;
    EnemyBrain_fn_StartHitPaletteEffect(enemy, pelvis);
    // The range is cut to start at 0: effects 0 and 1 go off while 2 and 10 stay on.
    EXPECT_EQ(Off({0, 1, 2, 10}), (std::vector<int>{1, 1, 0, 0}));
    // A last index far past the chain ends with it.
    I(EnemyBrain_mi_NoiseFirst) = 9;
    // The largest 32-bit number: a loop that counted up to and including it would overflow, so the
    // walk has to stop at the end of the chain, here modifier 10.
    I(EnemyBrain_mi_NoiseLast) = 0x7FFFFFFF;
    EnemyBrain_fn_StartHitPaletteEffect(enemy, pelvis);
    EXPECT_EQ(Off({2, 8, 9, 10}), (std::vector<int>{0, 0, 1, 1}));
}

TEST_F(Presentation, ResettingThePaletteShapeBringsTheTimeBack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A slow-down to 0.1 for 5 s, the state the reset has to undo.
    EnemyBrain_fn_PushTimeFactor(enemy, 5.0f, 0.1f);
    EnemyBrain_fn_ResetPaletteShape(enemy);
    EXPECT_FLOAT_EQ(E<float>(EnemyBrain_mf_TimeFactorValue_Data, 0), 0.1f) << "nothing without the palette";
    I(EnemyBrain_mi_PaletteFx) = 1;
    EnemyBrain_fn_ResetPaletteShape(enemy);
    // Only the glide back to normal speed is left on the stack.
    EXPECT_EQ(I(EnemyBrain_mi_TimeFactorCount), 1);
    // The slowed value 0.1 is gone from the bottom of the stack; in its place stands normal speed,
    // reached over 0.1 s instead of the 5 s pushed before.
    EXPECT_FLOAT_EQ(E<float>(EnemyBrain_mf_TimeFactorValue_Data, 0), 1.0f);
    EXPECT_FLOAT_EQ(E<float>(EnemyBrain_mf_TimeFactorDuration_Data, 0), 0.1f);
}

TEST_F(Presentation, AnArmouredEnemyAppearsByItsActionAnotherIsShown) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetActions({61}, {100});
    // This hides the enemy, so the first call has something to undo.
    AI_EvalFunc_OBJStatusFlag200000Set_C(enemy, 1);
    EnemyBrain_fn_Appear(enemy);
    EXPECT_FALSE(enemy->ul_StatusFlags & OBJ_C_StatusFlag_Hidden);
    // Hidden again, since the unarmoured call above has just shown it.
    AI_EvalFunc_OBJStatusFlag200000Set_C(enemy, 1);
    F(EnemyBrain_mf_Armour) = 1.0f;
    EnemyBrain_fn_Appear(enemy);
    EXPECT_TRUE(enemy->ul_StatusFlags & OBJ_C_StatusFlag_Hidden) << "the action shows it";
    // The action number is in the low 16 bits of the request; the rest is masked off. The enemy is
    // still hidden here because the action has been requested but has not run.
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest) & 0xFFFF, 94);
}

}  // namespace
