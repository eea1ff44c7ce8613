// The companion fighting in the harbour: allowed to fight, she follows the
// hero up to the harbour guard and, once he stands before it with his sword
// drawn, shoots with her missile weapon (a copy of her missile template
// told its flight by a launch message) at the other guard, in the quay's
// south-east corner: the guard before him is his own target, which she
// leaves to him. The quay's practice post, a training dummy she would
// otherwise choose first (it stands farthest aside from the hero), is given
// a model the director does not know, as a plain post, so that the guards
// are the only enemies she can shoot at.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GameScripts/Companion/NALmodelLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

bool PlainPost(std::string& tarvo) {
    return Change(tarvo, "[instance 0x04000F01]", "model = 0x3300116D", "model = 0x04000F02") &&
           Change(tarvo, "[instance 0x04000F01]", "[model 0x3300116D]", "[model 0x04000F02]");
}

SampleFolder& HarbourWithoutDummy() {
    static SampleFolder folder(&PlainPost);
    return folder;
}

class SampleCompanionFight : public ScriptedHarbour {
protected:
    SampleCompanionFight() : ScriptedHarbour(HarbourWithoutDummy()) {}
    template <typename T>
    T Var(int32_t offset) const {
        T v{};
        const AI_Instance* ai = AI_pst_GetInstance(her_);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    template <typename T>
    void SetVar(int32_t offset, T value) {
        AI_Instance* ai = AI_pst_GetInstance(her_);
        ASSERT_TRUE(ai && ai->pc_VarsBuffer);
        std::memcpy(ai->pc_VarsBuffer + offset, &value, sizeof value);
    }
    // The launch messages waiting in the generated objects of the world.
    static std::vector<AI_Message> Launches() {
        std::vector<AI_Message> found;
        WOR_tdst_World* w = WOR_gpst_CurrentWorld;
        if (!w) return found;
        for (TAB_tdst_PFElem* e = w->st_AllWorldObjects.p_Table; e < w->st_AllWorldObjects.p_NextElem; ++e) {
            auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
            if (TAB_IsFreeSlot(o) || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) continue;
            for (int i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) {
                const AI_Message* m = AI_EvalFunc_MSGGet_C(o, i);
                if (m->i_Type == 2 && m->i_Id == 500) found.push_back(*m);
            }
        }
        return found;
    }
    OBJ_tdst_GameObject* her_ = nullptr;
};

TEST_F(SampleCompanionFight, SheShootsAtTheGuardBeforeTheHero) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    her_ = Loaded("Companion");
    OBJ_tdst_GameObject* his_guard = Guard();
    OBJ_tdst_GameObject* guard = Loaded("SecondGuard");
    ASSERT_NE(her_, nullptr);
    ASSERT_NE(his_guard, nullptr);
    ASSERT_NE(guard, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("companion-fight.input"));
    StepTo(10);
    ASSERT_NO_FATAL_FAILURE(SetVar<int32_t>(Nalith_mi_CombatAllowed, 1));

    StepTo(602);
    int joined = 0;
    const bool shot = StepUntil(602 + 600, [&] {
        if (!joined && Var<int32_t>(Nalith_mi_State) == 5) joined = frame_;
        return !Launches().empty();
    });
    ASSERT_TRUE(shot) << "no missile within 10 s; state " << Var<int32_t>(Nalith_mi_State) << " sub "
                      << Var<int32_t>(Nalith_mi_SubState) << " target " << Var<uint32_t>(Nalith_mk_CombatTarget);
    EXPECT_GT(joined, 0) << "she joined the fight";
    const AI_Message m = Launches().front();
    EXPECT_EQ(m.pst_Sender, her_);
    EXPECT_EQ(HarbourInProcess::Var<uint32_t>(Loaded("Hero"), Tarvo_mo_TargetActor), plat::ToEngineAddress(his_guard));
    EXPECT_EQ(Var<uint32_t>(Nalith_mk_CombatTarget), plat::ToEngineAddress(guard));
    EXPECT_EQ(m.pst_Object2, guard);
    EXPECT_EQ(m.st_Vector1.y, 25.0f);
    EXPECT_EQ(m.st_Vector1.z, 15.0f);
    const float d = std::hypot(guard->pst_Matrices[0].T.x - her_->pst_Matrices[0].T.x,
                               guard->pst_Matrices[0].T.y - her_->pst_Matrices[0].T.y);
    EXPECT_GE(m.st_Vector1.x, 10.0f) << "a missile speed by distance (" << d << " m)";
}

}  // namespace
}  // namespace sampletest
