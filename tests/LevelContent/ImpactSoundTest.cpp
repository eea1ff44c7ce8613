// The impact sound: one sound per contact of the point-dynamics modifier, a
// new one after the contact ended, none below the threshold, and none while
// the previous impact still plays.

#include <gtest/gtest.h>

#include <string>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_ImpactSound.h"
#include "LevelFixture.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Modifiers/SoundOn.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr uint32_t kKnock = 0x5151;

class Impact : public leveltest::LevelTest {
protected:
    // A lantern with the impact model (threshold 100) and a point-dynamics
    // modifier of one free point whose step the test sets; a post it hits.
    void Build() {
        AddPlain("Post", {1.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject lantern;
        lantern.name = "Lantern";
        lantern.layout = "IO_ImpactSound";
        lantern.functions = {IO_ImpactSound_C_Key_trk_Main, IO_ImpactSound_C_Key_trk_Init};
        lantern.values = {"ms_Impact " + std::to_string(kKnock), "mf_Threshold 100"};
        Add(lantern);
        Load();
        RunFrames(1);
        me = Object(std::string_view("Lantern"));
        post = Object(std::string_view("Post"));
        ASSERT_NE(me->pst_Extended, nullptr);
        modifier = MDF_Create(me, MDF_C_Type_PointDynamics, nullptr);
        ASSERT_NE(modifier, nullptr);
        kept = me->pst_Extended->pst_Modifiers;
        modifier->pst_Next = nullptr;
        me->pst_Extended->pst_Modifiers = modifier;
        d = static_cast<MDF_tdst_PointDynamics*>(modifier->p_Data);
        d->ul_PointCount = 1;
        d->dst_Points = OBJ_NewArray<MDF_tdst_PointDynamicsPoint>(1);
        d->dst_Points[0].pst_Source = &source;
        RunAs(me, IO_ImpactSound_trk_Init);
    }
    void TearDown() override {
        if (modifier) {
            me->pst_Extended->pst_Modifiers = kept;
            MDF_Delete(modifier);
        }
        leveltest::LevelTest::TearDown();
    }
    // One frame of the model: the contact (null: none) and a step that makes
    // the accumulated value `value` (the step over the squared frame time).
    void Frame(OBJ_tdst_GameObject* contact, float value) {
        d->pst_Collided = contact;
        const float dt = TIM_gf_FrameTime;
        source = {value * dt * dt, 0.0f, 0.0f};
        d->dst_Points[0].st_Previous = {};
        RunAs(me, IO_ImpactSound_trk_Main, 2);
    }
    int32_t Handle() { return GetInt(me, "mi_Handle"); }

    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* post = nullptr;
    MDF_tdst_Modifier* modifier = nullptr;
    MDF_tdst_Modifier* kept = nullptr;
    MDF_tdst_PointDynamics* d = nullptr;
    MATH_tdst_Vector source{};
};

TEST_F(Impact, TheSetUpWaitsForAContact) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(Handle(), IO_ImpactSound_C_NoHandle);
    EXPECT_EQ(GetInt(me, "mi_Sounded"), 0);
}

TEST_F(Impact, EachContactSoundsOnceWhileSoundIsOff) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Sound off: a play answers -1, which never plays on.
    Frame(post, 500.0f);
    EXPECT_EQ(Handle(), -1);
    EXPECT_NE(GetInt(me, "mi_Sounded"), 0);
    SetInt(me, "mi_Handle", 77);
    for (int i = 0; i < 5; ++i) Frame(post, 500.0f);
    EXPECT_EQ(Handle(), 77) << "the same contact sounds once";
    Frame(nullptr, 500.0f);
    EXPECT_EQ(GetInt(me, "mi_Sounded"), 0);
    Frame(post, 500.0f);
    EXPECT_EQ(Handle(), -1) << "a new contact sounds again";
}

TEST_F(Impact, AContactBelowTheThresholdWaitsForAStrongerStep) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frame(post, 100.0f);
    Frame(post, 50.0f);
    EXPECT_EQ(Handle(), IO_ImpactSound_C_NoHandle);
    EXPECT_EQ(GetInt(me, "mi_Sounded"), 0);
    Frame(post, 101.0f);
    EXPECT_EQ(Handle(), -1);
}

TEST_F(Impact, NoSecondImpactStartsWhileTheFirstPlays) {
    ASSERT_NO_FATAL_FAILURE(Build());
    mdftest::SoundOn sound({kKnock});
    ASSERT_TRUE(sound.Started());
    const size_t before = ruxa::EffectLogCount();
    Frame(post, 500.0f);
    const int32_t first = Handle();
    ASSERT_GE(first, 0);
    EXPECT_TRUE(RUXA_IsSoundPlaying(first));
    EXPECT_EQ(ruxa::EffectLogCount(), before + 1);
    // The contact ends and a new one comes while the knock plays: not remembered.
    Frame(nullptr, 0.0f);
    for (int i = 0; i < 3; ++i) Frame(post, 500.0f);
    EXPECT_EQ(ruxa::EffectLogCount(), before + 1);
    EXPECT_EQ(GetInt(me, "mi_Sounded"), 0);
    EXPECT_EQ(Handle(), first);
    // Once the knock has ended it sounds, the value still above the threshold.
    RUXA_StopSound(first, 0.0f);
    mdftest::SoundOn::Advance(100);
    ASSERT_FALSE(RUXA_IsSoundPlaying(first));
    Frame(post, 500.0f);
    EXPECT_EQ(ruxa::EffectLogCount(), before + 2);
    EXPECT_NE(Handle(), first);
    EXPECT_NE(GetInt(me, "mi_Sounded"), 0);
}

}  // namespace
