// The hero's feet and hands on the ground and on grips, and the two
// body-effect tracks that move them.

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoLimbs.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Hero/HeroBodyFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"

namespace {

using herobody::HeroBodyTest;
using herobody::HeroPosition;

// A step 0.3 high east of the hero (x from 0.55 to 2, clear of his body), in the list
// his foot rays test; the two foot targets, the two hand targets and the
// pelvis; the footprints' particles; and the hold effect with a particle
// generator to hide.
constexpr uint32_t kFoot1 = 0x0B4E0001u, kFoot2 = 0x0B4E0002u, kHand1 = 0x0B4E0003u, kHand2 = 0x0B4E0004u,
                   kPelvis = 0x0B4E0005u, kEffect = 0x2E005825u,
                   kFootprints = 0x3300014Au;
// The keys in this text must match the constants above: 0x3300014A is kFootprints and 0x2E005825
// is kEffect. The step's top at z = 0.3 is the number the foot tests build on: a foot animated at
// 0.1 ends at 0.1 + 0.3 = 0.4 over it.
constexpr const char* kWorld = R"(
[cob 0x0B4E0010]
box = 0.55 -1 -0.5 2 1 0.3
materials = 0x0B100018
material = 1

[cobset 0x0B4E0011]
cob = 0x0B4E0010

[object 0x0B4E0012]
world = 0x0B100003
name = "Step"
identity = BaseObject ExtendedObject ColMap
status = HasCobs
cobs = 0x0B4E0011
position = 0 0 0
box = 0.55 -1 -0.5 2 1 0.3

[particles 0x0B4E0020]
count = 4
flags = 0x40

[particles 0x0B4E0021]
count = 8
flags = 0x40

[object 0x3300014A]
world = 0x0B100003
name = "Footprints"
identity = BaseObject Visual
position = 0 0 0
graphic = 0x0B4E0021

[object 0x2E005825]
world = 0x0B100003
name = "HoldEffect"
identity = BaseObject Visual
position = 0 0 3
graphic = 0x0B4E0020
)";

// Builds one manifest section. The leading newline keeps it apart from the section before it, so
// results can be joined with +. ExtendedObject is needed because Start hangs modifiers on
// pst_Extended. The text is cut off at 299 characters, so names must stay short.
std::string Target(uint32_t key, const char* name, MATH_tdst_Vector at) {
    char text[300];
    std::snprintf(text, sizeof text,
                  "\n[object 0x%08X]\nworld = 0x0B100003\nname = \"%s\"\nidentity = BaseObject ExtendedObject\n"
                  "position = %g %g %g\n",
                  key, name, at.x, at.y, at.z);
    return text;
}

// Compares axis by axis with non-fatal checks, so one failure reports each axis that is off and
// the test goes on.
void ExpectNear(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class Limbs : public HeroBodyTest {
protected:
    // Each modifier is unlinked from its object's list before it is deleted, so that the list
    // never points at freed memory. This comes before the base TearDown because MDF_Unlink is
    // handed the object through m->pst_GO.
    void TearDown() override {
        for (MDF_tdst_Modifier* m : modifiers_) {
            MDF_Unlink(m->pst_GO, m);
            MDF_Delete(m);
        }
        modifiers_.clear();
        HeroBodyTest::TearDown();
    }
    // The hero (facing +y) at the origin, his limb targets where their
    // animation would put them; `chains` false leaves the first foot
    // without its chain.
    void Start(bool chains = true) {
        // The feet stand 1.2 apart in x: 0.6 lies over the step, which begins at 0.55, and -0.6
        // lies clear of it. The manifest has to be added before LoadHero, since the objects are
        // looked up by key right after it.
        AddManifest(std::string(kWorld) + Target(kFoot1, "Foot1", {0.6f, 0, 0.1f}) +
                    Target(kFoot2, "Foot2", {-0.6f, 0, 0.1f}) + Target(kHand1, "Hand1", {0.2f, 0, 1.5f}) +
                    Target(kHand2, "Hand2", {-0.2f, 0, 1.5f}) + Target(kPelvis, "Pelvis", {0, 0, 1.0f}));
        const std::string skeleton = AddSkeleton(0x0B4E0100u, 5);
        // A fatal failure only leaves the function it happens in. This wrapper ends Start when
        // LoadHero fails, and the tests wrap Start in the same way.
        ASSERT_NO_FATAL_FAILURE(
            LoadHero({"mb_FootIKEnabled 1", "mb_HandTargetEnabled 1"}, "identity+ = Anims\n" + skeleton));
        MDF_InitTypeTable();
        for (uint32_t key : {kFoot1, kFoot2, kHand1, kHand2}) {
            if (key == kFoot1 && !chains) continue;
            OBJ_tdst_GameObject* o = Object(key);
            ASSERT_NE(o, nullptr);
            ASSERT_NE(o->pst_Extended, nullptr);
            MDF_tdst_Modifier* m = MDF_Create(o, MDF_C_Type_TwoBoneIKLimited, nullptr);
            m->pst_GO = o;
            // Puts the modifier at the head of a doubly linked list. Modifiers already there stay
            // linked behind it, and the old head's back pointer is set before the head is
            // replaced.
            m->pst_Next = o->pst_Extended->pst_Modifiers;
            if (m->pst_Next) m->pst_Next->pst_Prev = m;
            o->pst_Extended->pst_Modifiers = m;
            // Kept so that TearDown can unlink and delete it, and so that SetAnimated can find the
            // chain by its object.
            modifiers_.push_back(m);
            // The chain's end pose: where the animation puts the limb.
            static_cast<MDF_tdst_TwoBoneIKLimited*>(m->p_Data)->st_EndPose.T = HeroPosition(o);
        }
        SetObject(hero, "mo_LeftFootBone", Object(kFoot1));
        SetObject(hero, "mo_RightFootBone", Object(kFoot2));
        SetObject(hero, "mo_SecondWeaponPoint", Object(kHand1));
        SetObject(hero, "mo_SwordPoint", Object(kHand2));
        SetObject(hero, "mo_EffectAnchor", Object(kPelvis));
    }
    // Changes the pose the chain reports, not the object's own position; Place does the opposite.
    // A key without a chain, such as kFoot1 after Start(false), is passed over silently.
    void SetAnimated(uint32_t key, MATH_tdst_Vector at) {
        for (MDF_tdst_Modifier* m : modifiers_)
            if (m->pst_GO == Object(key)) static_cast<MDF_tdst_TwoBoneIKLimited*>(m->p_Data)->st_EndPose.T = at;
    }
    MATH_tdst_Vector At(uint32_t key) const { return HeroPosition(Object(key)); }
    void Place(uint32_t key, MATH_tdst_Vector at) { AI_EvalFunc_OBJPosSet_C(Object(key), &at); }
    std::vector<MDF_tdst_Modifier*> modifiers_;
};

TEST_F(Limbs, AFootModeWaitsForItsDelayThenSetsTheFeetOnTheStep) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Tarvo_fn_SetFootIKMode(hero, 1, -1.0f, 0.2f);
    // This first call falls inside the 0.2 s delay, so the target must stay where the manifest put
    // it.
    Tarvo_fn_UpdateFootTargets(hero);
    ExpectNear(At(kFoot1), {0.6f, 0, 0.1f});
    RunFrames(6);
    Tarvo_fn_UpdateFootTargets(hero);
    ExpectNear(At(kFoot1), {0.6f, 0, 0.1f});  // 0.1 s: still waiting
    // 6 + 7 = 13 frames of 1/60 s make about 0.217 s, just past the delay. Twelve frames would
    // land right on the 0.2 s limit, where rounding could decide the result.
    RunFrames(7);
    Tarvo_fn_UpdateFootTargets(hero);
    // The first foot over the step stands 0.3 higher than the second.
    EXPECT_NEAR(At(kFoot1).z, 0.4f, 5e-3f);
    EXPECT_NEAR(At(kFoot2).z, 0.1f, 5e-3f);
    // The ground point lies 0.1 along +y from the foot, the way the hero faces, and at the height
    // of the step's top.
    ExpectNear(GetVector(hero, "mv_Foot1Ground"), {0.6f, 0.1f, 0.3f});
    ExpectNear(GetVector(hero, "mv_Foot1Normal"), {0, 0, 1});
    // The pelvis drops towards half the height the feet make, at ten times
    // the frame time.
    const float goal = 0.5f * 0.3f / std::sqrt(1.2f * 1.2f + 0.3f * 0.3f);
    // The offset counts downwards: goal is 0.15 / 1.237, about 0.121, and one frame at 10/60
    // covers a sixth of it, about 0.020. The pelvis therefore stands at 1.0 minus the offset.
    const float first = GetVector(hero, "mv_PelvisOffset").z;
    EXPECT_NEAR(first, goal * 10.0f / 60.0f, 2e-3f);
    EXPECT_NEAR(At(kPelvis).z, 1.0f - first, 1e-3f);
    // Closing a sixth of the remaining gap per frame leaves (5/6)^61 of it after these updates,
    // far below the tolerance of 1e-3.
    for (int i = 0; i < 60; ++i) {
        RunFrames(1);
        Tarvo_fn_UpdateFootTargets(hero);
    }
    EXPECT_NEAR(GetVector(hero, "mv_PelvisOffset").z, goal, 1e-3f);
    // Where they stand about him is kept.
    ExpectNear(GetVector(hero, "mv_Foot1Last"), {0.6f, 0, 0.4f});
}

TEST_F(Limbs, AFootWithoutGroundKeepsAnUpNormalAndAFootWithoutItsChainIsSkipped) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    // Only the chain's pose is raised, while the object still stands at 0.1. Finding it at 5.0
    // afterwards shows that the update takes the foot's place from the chain.
    SetAnimated(kFoot2, {-0.6f, 0, 5.0f});  // a foot high above everything
    Tarvo_fn_SetFootIKMode(hero, 1, -1.0f, 0.0f);
    // Starts from a slanted normal, so that the upright one expected below must have been written
    // by the update.
    SetVector(hero, "mv_Foot2Normal", {0.5f, 0, 0.5f});
    Tarvo_fn_UpdateFootTargets(hero);
    ExpectNear(GetVector(hero, "mv_Foot2Normal"), {0, 0, 1});
    ExpectNear(GetVector(hero, "mv_Foot2Ground"), {0, 0, 0});
    ExpectNear(At(kFoot2), {-0.6f, 0, 5.0f});
    ExpectNear(At(kFoot1), {0.6f, 0, 0.1f});  // no chain: left alone
    ExpectNear(GetVector(hero, "mv_Foot1Ground"), {0, 0, 0});
}

TEST_F(Limbs, FootprintBitsLeaveAPrintUnderEachFoot) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ParticleInstance* prints = PART_GetInstance(Object(kFootprints));
    ASSERT_NE(prints, nullptr);
    ASSERT_NE(prints->dst_System, nullptr);
    Tarvo_fn_SetFootIKMode(hero, 1, -1.0f, 0.0f);
    // Bit 1 asks for the first foot and bit 2 for the second. The heights are the ground plus
    // 0.005: 0.3 + 0.005 on the step and 0 + 0.005 on the floor. The second foot's print carries
    // state bit 16.
    const struct {
        int32_t bits;
        std::vector<float> heights;  // of the prints added, first foot first
        std::vector<uint32_t> flags;
    } cases[] = {{0, {}, {}}, {1, {0.305f}, {0}}, {2, {0.005f}, {16}}, {3, {0.305f, 0.005f}, {0, 16}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        // Prints stay from one case to the next, so each case counts from here. The four cases add
        // 0 + 1 + 1 + 2 = 4 prints, within the 8 the manifest gives the system.
        const uint16_t before = prints->dst_System[0].uw_NbParticles;
        SetInt(hero, "mi_FootMarks", c.bits);
        Tarvo_fn_UpdateFootTargets(hero);
        // Fatal, because the loop below indexes the particles that should have been added.
        ASSERT_EQ(prints->dst_System[0].uw_NbParticles, before + c.heights.size());
        for (size_t i = 0; i < c.heights.size(); ++i) {
            const Particle& p = prints->dst_System[0].dst_Particle[before + i];
            EXPECT_NEAR(p.st_Pos.z, c.heights[i], 5e-3f);
            EXPECT_EQ(p.ul_State & 16u, c.flags[i]);
        }
    }
}

TEST_F(Limbs, WithoutAModeTheFeetBlendBackToTheirAnimation) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Tarvo_fn_SetFootIKMode(hero, 1, -1.0f, 0.0f);
    Tarvo_fn_UpdateFootTargets(hero);
    ASSERT_NEAR(At(kFoot1).z, 0.4f, 1e-3f);
    // Back to no mode at 6 a second: the animation puts the foot at 0.1 again.
    Tarvo_fn_SetFootIKMode(hero, 0, 6.0f, 0.0f);
    // Stands in for the animation, which would write the foot's place again before each update.
    // Without it the blend would start from the result of the last update.
    Place(kFoot1, {0.6f, 0, 0.1f});
    Tarvo_fn_UpdateFootTargets(hero);
    // One frame at 6 a second gives 6/60 = 0.1, so the foot has come a tenth of the way from 0.4
    // to 0.1, which is 0.37.
    EXPECT_NEAR(GetFloat(hero, "mf_FootIKBlend"), 0.1f, 1e-3f);
    EXPECT_NEAR(At(kFoot1).z, 0.4f - 0.3f * 0.1f, 1e-3f);
    // With the first update this makes 13 steps of 0.1. The sum would pass 1, so the exact
    // comparison below also checks that the blend stops there.
    for (int i = 0; i < 12; ++i) {
        RunFrames(1);
        Place(kFoot1, {0.6f, 0, 0.1f});
        Tarvo_fn_UpdateFootTargets(hero);
    }
    EXPECT_EQ(GetFloat(hero, "mf_FootIKBlend"), 1.0f);
    EXPECT_NEAR(At(kFoot1).z, 0.1f, 1e-3f);
}

TEST_F(Limbs, HandsGoToTheirGripsRaisedForHighEdgesAndNotAtAll) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetVector(hero, "mv_SecondPointEdgePoint", {0.2f, 0.5f, 2.0f});
    SetVector(hero, "mv_SwordPointEdgePoint", {-0.2f, 0.5f, 2.0f});
    SetVector(hero, "mv_SecondPointEdgeDir", {0, -1, 0});
    SetVector(hero, "mv_SwordPointEdgeDir", {0, -1, 0});
    Tarvo_fn_SetHandTargetMode(hero, 1, -1.0f);
    // Off: nothing moves.
    SetFloat(hero, "mf_HandReachHeight", -100000.0f);
    Tarvo_fn_UpdateHandTargets(hero);
    ExpectNear(At(kHand1), {0.2f, 0, 1.5f});
    SetFloat(hero, "mf_HandReachHeight", 0.0f);
    // Kinds 0x400 and 0x80000 add 0.15 to the usual 0.06, so the hand ends at y = 0.71 instead of
    // 0.56. The last row shows that another non-zero kind, 0x1000, gets no such extra.
    const struct {
        int32_t kind;
        float along;  // along his own y axis (the world's y here), from the grip
    } cases[] = {{0, 0.06f}, {0x400, 0.21f}, {0x80000, 0.21f}, {0x1000, 0.06f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        SetInt(hero, "mi_EdgeKind", c.kind);
        // Puts the hand back at its start, so that the result of the case before cannot pass for
        // this one's.
        Place(kHand1, {0.2f, 0, 1.5f});
        Tarvo_fn_UpdateHandTargets(hero);
        // The hand's offset is turned with him.
        EXPECT_NEAR(At(kHand1).x, 0.2f, 1e-3f);
        EXPECT_NEAR(At(kHand1).y, 0.5f + c.along, 1e-3f);
    }
}

TEST_F(Limbs, TheCosmeticsTrackKeepsTheHoldEffectOnBoneFourWhileItShows) {
    // The track has to be in the list before Start, which loads the hero.
    hero_tracks[1] = Tarvo_C_Key_trk_Cosmetics;
    ASSERT_NO_FATAL_FAILURE(Start());
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(hero, 4);
    ASSERT_NE(bone, nullptr);
    OBJ_tdst_GameObject* effect = Object(kEffect);
    RunFrames(1);
    ExpectNear(HeroPosition(effect), HeroPosition(bone));
    const MATH_tdst_Vector away{3, 3, 3};
    AI_EvalFunc_OBJPosSet_C(effect, &away);
    // The effect is moved away first and hidden second, with no frame between. If the track still
    // followed the bone, the next two frames would pull it back from 3 3 3.
    AI_EvalFunc_OBJVisualFlagsSet_C(effect, 0x40000u, 0u);
    RunFrames(2);
    ExpectNear(HeroPosition(effect), away);
}

TEST_F(Limbs, TheHandTargetTrackBlendsInOverOneSecond) {
    hero_tracks[4] = Tarvo_C_Key_trk_HandTargets;
    ASSERT_NO_FATAL_FAILURE(Start());
    SetFloat(hero, "mf_HandTrackBlend", 0.0f);
    // 30 frames are half a second, and the tolerance of 0.02 leaves room for one frame of 1/60.
    // The 31 frames after it bring the total past one second, where the blend must stop at exactly
    // 1.
    RunFrames(30);
    EXPECT_NEAR(GetFloat(hero, "mf_HandTrackBlend"), 0.5f, 0.02f);
    RunFrames(31);
    EXPECT_EQ(GetFloat(hero, "mf_HandTrackBlend"), 1.0f);
}

}  // namespace
