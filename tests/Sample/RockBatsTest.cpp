// The bats under the lighthouse rock's overhang. With the lighthouse list
// in, the hero walks (the sample's input script) into the sector about the
// shelf, which starts the flock: it hangs its six bats under the shelf,
// three a frame. Under the shelf he wakes them; they leave the ceiling and
// swarm round his chest, and his sword, drawn and swung, kills them one by
// one, each death leaving the flock's list one shorter.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/BatLayout.h"
#include "GameScripts/Enemies/FlockManager.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

const uint64_t* g_bat_clock = nullptr;
float BatClockSeconds() { return g_bat_clock ? float(double(*g_bat_clock) * 1e-6) : 0.0f; }

class SampleRockBats : public ScriptedHarbour {
protected:
    void SetUp() override {
        ScriptedHarbour::SetUp();
        g_bat_clock = &clock_;
        PC_SetTimeSource(&BatClockSeconds);
    }
    void TearDown() override {
        PC_SetTimeSource(nullptr);
        g_bat_clock = nullptr;
        ScriptedHarbour::TearDown();
    }
    template <typename X>
    static X Var(OBJ_tdst_GameObject* o, int32_t offset) {
        X v{};
        const AI_Instance* ai = o ? AI_pst_GetInstance(o) : nullptr;
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static MATH_tdst_Vector Where(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    void Place(MATH_tdst_Vector at) {
        for (int i = 0; i < 3; ++i) {
            if (OBJ_tdst_GameObject* h = Loaded("Hero")) AI_EvalFunc_OBJPosSet_C(h, &at);
            Step();
        }
    }
    int32_t Members() { return Var<int32_t>(Loaded("BatFlock"), FlockManager_mi_MemberCount); }
    OBJ_tdst_GameObject* Member(int32_t i) {
        return AI_pst_LiveObject(Var<uint32_t>(Loaded("BatFlock"), FlockManager_mao_Members_Data + 4 * i));
    }
};

TEST_F(SampleRockBats, Explore) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("BatFlock") != nullptr; })) << "the list never came";
    StepTo(frame_ + 30);
    Place({-14.0f, 5.0f, 0.0f});
    {
        AI_Instance* ai = AI_pst_GetInstance(Loaded("Hero"));
        *reinterpret_cast<int32_t*>(ai->pc_VarsBuffer + Tarvo_mi_Life) = 100;
    }
    Tarvo_fn_SetPadInputEnabled(Loaded("Hero"), 1);
    std::printf("play at %d\n", frame_);
    ASSERT_NO_FATAL_FAILURE(PlayInput("rock-bats.input"));
    for (int i = 0; i < 900; ++i) {
        Step();
        OBJ_tdst_GameObject* hero = Loaded("Hero");
        MATH_tdst_Vector h = Where(hero);
        if (frame_ % 10 == 0) {
            std::printf("f %d hero %.2f %.2f %.2f members %d gen %d dis %d state %d life %d beh %d act %d\n", frame_, h.x, h.y, h.z,
                        Members(), Var<int32_t>(Loaded("BatFlock"), FlockManager_mi_GeneratedCount),
                        Var<int32_t>(Loaded("BatFlock"), FlockManager_mb_Dissolved),
                        Members() > 0 ? Var<int32_t>(Member(0), Bat_mi_StateCode) : -1,
                        Var<int32_t>(hero, Tarvo_mi_Life), Var<int32_t>(hero, Tarvo_mi_BehaviourState),
                        Var<int32_t>(hero, Tarvo_mi_CurrentAction));
            for (int k = 0; k < Members(); ++k) {
                OBJ_tdst_GameObject* b = Member(k);
                if (!b) continue;
                MATH_tdst_Vector p = Where(b);
                std::printf("   bat %d %.2f %.2f %.2f life %.1f code %d\n", k, p.x, p.y, p.z, Var<float>(b, Bat_mf_Life),
                            Var<int32_t>(b, Bat_mi_StateCode));
            }
        }
    }
}

}  // namespace
}  // namespace sampletest
