// The companion's call when the hero looks at her: she stands idle at his
// start, sent there by her own go-to order so that she stays when he goes;
// he stands some way east of her and F (pad button 7) takes the camera to
// his head. Looked at from within 8 m, her head in the middle of the
// picture, for 5 s, she calls: line 1 of her own bank (1, which the
// harbour's bank object registers) goes into the voice queue on her. From
// 9 m, or with him looking away, the same wait gives nothing.
//
// The steps are whole frames, drawn and heard as the game's are: her head
// is projected through the display's camera where view 0 films from, and
// the voice queue moves on (the harbour's opening line ends before she
// calls).

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMnalith.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Companion/NALmodelLayout.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Platform/Audio/AudioDevice.h"
#include "SoundOnHarbour.h"
#include "Sound/SoundTestSupport.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

class SampleCompanionCallOut : public SoundOnHarbour {
protected:
    // Lines queued on the voice manager play and end on the steps' clock.
    SampleCompanionCallOut() : SoundOnHarbour(SoundClock::Steps) {}

    // Her call in the voice queue, waiting or speaking; null without it.
    const VoiceRequest* QueuedCall() const {
        const CVoiceManager* v = CVoiceManager::Get();
        if (!v || v->l_Write == -1) return nullptr;
        for (int32_t i = v->l_Current; i != v->l_Write; i = (i + 1) % VOICE_C_RingSize) {
            const VoiceRequest& r = v->ast_Requests[i];
            if (r.pst_Object == her_ && r.ul_Event == qartools::kVoiceEventCompanionCall) return &r;
        }
        return nullptr;
    }
    bool OnScreen() const {
        int32_t out = 0;
        Camera_fn_bIsNalithOnScreen(camera_, &out);
        return out != 0;
    }
    bool StandsIdle() const {
        return AI_EvalFunc_ACTCurrentActionGet_C(her_) == 1 && Var<int32_t>(her_, Nalith_mi_PathStep) == -1;
    }

    OBJ_tdst_GameObject* her_ = nullptr;
    OBJ_tdst_GameObject* hero_ = nullptr;
    OBJ_tdst_GameObject* camera_ = nullptr;
};

struct Look {
    const char* name;
    float apart;  // east of her
    bool facing_her;
    bool seen, calls;
};

void PrintTo(const Look& l, std::ostream* os) { *os << l.name; }

class SampleCompanionLook : public SampleCompanionCallOut, public testing::WithParamInterface<Look> {};

TEST_P(SampleCompanionLook, LookedAtFor5SecondsFromCloseSheCalls) {
    const Look& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_NO_FATAL_FAILURE(PlayWholeFrames());
    her_ = Loaded("Companion");
    hero_ = Loaded("Hero");
    camera_ = Loaded("HarbourCamera");
    OBJ_tdst_GameObject* start = Loaded("HeroStart");
    ASSERT_TRUE(her_ && hero_ && camera_ && start);
    ASSERT_EQ(Var<int32_t>(her_, Nalith_mi_VoiceBank), 1);
    ASSERT_TRUE(CVoiceManager::IsBankReady(1)) << "her bank is not registered";

    // She comes to him and stands; he goes east and she is sent to his start.
    ASSERT_TRUE(StepUntil(400, [&] { return StandsIdle(); })) << "she does not come to stand by him";
    PlaceAt(hero_, {7.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    Nalith_fn_GoToObject(her_, start);
    Step();
    ASSERT_TRUE(StepUntil(frame_ + 600, [&] { return StandsIdle(); })) << "she does not stand at his start";
    const MATH_tdst_Vector at = her_->pst_Matrices[0].T;
    PlaceAt(hero_, {at.x + c.apart, at.y, at.z}, {c.facing_her ? -1.0f : 1.0f, 0.0f, 0.0f});

    // F, and the close view at his head.
    ASSERT_NO_FATAL_FAILURE(PlayInput("companion-callout.input"));
    const int pressed = frame_;
    ASSERT_TRUE(StepUntil(pressed + 60, [&] { return Var<int32_t>(camera_, Camera_mi_SubMode) == 1; }));
    // The script times at which she was first on the screen and at which
    // her call was first queued, and whether it was heard.
    std::optional<float> seen_from, called_at;
    bool heard = false;
    const auto note = [&] {
        if (!seen_from && OnScreen()) seen_from = AI_EvalFunc_TIMEGet_C();
        const VoiceRequest* call = QueuedCall();
        if (call && !called_at) called_at = AI_EvalFunc_TIMEGet_C();
        heard = heard || (call && call->l_Instance != -1 && RUXA_IsSoundPlaying(call->l_Instance));
        return false;
    };
    note();
    StepUntil(pressed + 480, note);
    EXPECT_EQ(Var<int32_t>(camera_, Camera_mi_SubMode), 1) << "the close view ended";
    EXPECT_TRUE(StandsIdle()) << "she moved";
    const MATH_tdst_Vector& h = hero_->pst_Matrices[0].T;
    const MATH_tdst_Vector& n = her_->pst_Matrices[0].T;
    EXPECT_NEAR(std::hypot(h.x - n.x, h.y - n.y), c.apart, 0.1f);
    EXPECT_EQ(seen_from.has_value(), c.seen);
    EXPECT_EQ(called_at.has_value(), c.calls);
    EXPECT_EQ(heard, c.calls);
    EXPECT_EQ(Var<int32_t>(her_, Nalith_mi_CallOutState), c.calls ? 1 : 0);
    if (seen_from && called_at) {
        // After 5 s seen close, counted from the frame that first found her
        // on the screen.
        EXPECT_NEAR(*called_at - *seen_from, 5.0f, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, SampleCompanionLook,
                         testing::Values(Look{"From7m", 7.0f, true, true, true}, Look{"From9m", 9.0f, true, true, false},
                                         Look{"LookingAway", 7.0f, false, false, false}),
                         [](const testing::TestParamInfo<Look>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sampletest
