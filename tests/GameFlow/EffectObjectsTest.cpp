// The short-lived effect (rise, fade, self-removal of a generated object;
// any other switched off) and the frame counters.

#include <string>

#include "GameScripts/GameFlow/EffectObjects.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

class EffectObjects : public flowtest::FlowTest {
protected:
    // A generated effect and one loaded with the world, both started once as
    // their start-up event would; the counters on track 0.
    void Build() {
        for (bool generated : {true, false}) {
            ModelObject e;
            e.name = generated ? "Generated" : "Loaded";
            e.layout = "ShortLivedEffect";
            e.position = {generated ? 1.0f : 2.0f, 0.0f, 0.0f};
            e.functions = {ShortLivedEffect_C_Key_trk_Start, ShortLivedEffect_C_Key_trk_Rise,
                           ShortLivedEffect_C_Key_trk_Fade};
            e.values = {"mf_Life 0.5"};
            Add(e);
        }
        ModelObject c;
        c.name = "Counters";
        c.layout = "FrameCounters";
        c.tracks[0] = FrameCounters_C_Key_trk_Count;
        c.values = {"mi_Counter15 7"};
        Add(c);
        Load();
        generated_ = Object("Generated");
        loaded_ = Object("Loaded");
        // As a copy made while the game runs is marked.
        generated_->ul_IdentityFlags |= OBJ_C_IdentityFlag_Generated;
        RunAs(generated_, ShortLivedEffect_trk_Start, 1);
        RunAs(loaded_, ShortLivedEffect_trk_Start, 1);
    }
    OBJ_tdst_GameObject* generated_ = nullptr;
    OBJ_tdst_GameObject* loaded_ = nullptr;
};

TEST_F(EffectObjects, AGeneratedEffectRisesFadesAndRemovesItselfAnotherIsSwitchedOff) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_NE(generated_->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated, 0u);
    EXPECT_EQ(loaded_->ul_StatusFlags & 0x600000u, 0x600000u);
    EXPECT_NE(InstanceOf(generated_)->apst_Tracks[2], nullptr) << "rising";
    EXPECT_EQ(generated_->ul_StatusFlags & 0x600000u, 0u);
    // 4 a second: 1 after 15 frames of rise.
    RunFrames(15);
    EXPECT_NEAR(GetFloat(generated_, "mf_Level"), 1.0f, 0.07f);
    EXPECT_FLOAT_EQ(GetFloat(generated_, "mf_Life"), 0.5f) << "the life runs down only while fading";
    RunFrames(2);
    const float life = GetFloat(generated_, "mf_Life");
    EXPECT_LT(life, 0.5f);
    // 5 a second: half a second of life lasts six frames.
    RunFrames(8);
    EXPECT_EQ(Object("Generated"), nullptr) << "removed";
}

TEST_F(EffectObjects, EachRunAddsOneToEveryCounter) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunFrames(3);
    OBJ_tdst_GameObject* c = Object("Counters");
    EXPECT_EQ(GetInt(c, "mi_Counter0"), 3);
    EXPECT_EQ(GetInt(c, "mi_Counter7"), 3);
    EXPECT_EQ(GetInt(c, "mi_Counter15"), 10);
}

}  // namespace
