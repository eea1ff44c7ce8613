/*
 * Builds the small world that the drone tests share and gives them direct control over it.
 * LoadDrone describes the objects, loads them and only then fills the drone, foe and master
 * pointers, so it has to succeed before any other helper that uses them. The placing helpers write
 * each position twice, to the engine object and to the drone's script variables, because script
 * code may work from either. The rest choose the action track, steer the random generator and read
 * or clear the drone's message box.
 */
#include "Enemies/DroneFixture.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace dronetest {

namespace {
// LoadDrone hands these keys to the drone's model, and Function later turns such a key into the
// loaded function for comparing or setting tracks.
const uint32_t kTracks[] = {
    Oskarn_Boss_C_Key_trk_Messages,    Oskarn_Boss_C_Key_trk_Init,        Oskarn_Boss_C_Key_trk_Register,
    Oskarn_Boss_C_Key_trk_Remove,      Oskarn_Boss_C_Key_trk_Wait,        Oskarn_Boss_C_Key_trk_CloseAttack,
    Oskarn_Boss_C_Key_trk_ActionChain, Oskarn_Boss_C_Key_trk_Dodge,       Oskarn_Boss_C_Key_trk_Death,
    Oskarn_Boss_C_Key_trk_NavToTarget, Oskarn_Boss_C_Key_trk_IdleStatus,  Oskarn_Boss_C_Key_trk_Sidestep,
    Oskarn_Boss_C_Key_trk_Counter,     Oskarn_Boss_C_Key_trk_Guard,       Oskarn_Boss_C_Key_trk_HitReaction,
    Oskarn_Boss_C_Key_trk_Behaviour,   Oskarn_Boss_C_Key_trk_Strafe,      Oskarn_Boss_C_Key_trk_Perception,
    Oskarn_Boss_C_Key_trk_Reposition,  Oskarn_Boss_C_Key_trk_DodgeFollow, Oskarn_Boss_C_Key_trk_Recoil,
    Oskarn_Boss_C_Key_trk_Setup,       Oskarn_Boss_C_Key_trk_Idle,        Oskarn_Boss_C_Key_trk_Parry,
    Oskarn_Boss_C_Key_trk_Stagger,
};
}  // namespace

void DroneTest::LoadDrone(const std::string& grid, bool director) {
    if (!grid.empty()) SetWorldGrid(grid);
    scriptmodel::ModelObject d;
    d.name = "Drone";
    d.layout = "Oskarn_Boss";
    d.position = {0.0f, 0.0f, 0.0f};
    d.actions = 100;
    d.functions.assign(std::begin(kTracks), std::end(kTracks));
    Add(d);
    AddPlain("Foe", {0.0f, 2.0f, 0.0f});
    scriptmodel::ModelObject m;
    m.name = "Master";
    m.layout = "Oskarn";
    m.position = {0.0f, 30.0f, 0.0f};
    Add(m);
    // These two objects get fixed keys as well as names, since the drone's script refers to them
    // by key.
    if (director) {
        scriptmodel::ModelObject a;
        a.name = "Director";
        a.layout = "ActorDirector";
        a.key = Oskarn_Boss_C_Obj_ActorDirector;
        a.position = {0.0f, -15.0f, 0.0f};
        Add(a);
        scriptmodel::ModelObject v;
        v.name = "Vcr";
        v.layout = "VCR_Manager";
        v.key = Oskarn_Boss_C_Obj_VcrManager;
        v.position = {0.0f, -16.0f, 0.0f};
        Add(v);
    }
    // The last chance for a test to describe objects of its own: everything has to be described
    // before Load.
    AddMore();
    // On failure this returns from LoadDrone only, with the pointers still null, so callers wrap
    // LoadDrone in the same macro to stop the test.
    ASSERT_NO_FATAL_FAILURE(Load());
    drone = Object("Drone");
    foe = Object("Foe");
    master = Object("Master");
    AI_EvalFunc_MSGBoxEnable_C(drone);
    SetObject(drone, "mo_Target", foe);
    // The positions repeat those described above, but these calls also fill the script's kept
    // copies and the drone's sight.
    PlaceDrone({0.0f, 0.0f, 0.0f});
    PlaceFoe({0.0f, 2.0f, 0.0f});
}

void DroneTest::PlaceDrone(MATH_tdst_Vector at, MATH_tdst_Vector sight) {
    AI_EvalFunc_OBJPosSet_C(drone, &at);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJBankingSightSet_C(drone, &up, &sight);
    SetVector(drone, "mv_Pos", at);
    SetVector(drone, "mv_Sight", sight);
}

void DroneTest::PlaceFoe(MATH_tdst_Vector at) {
    AI_EvalFunc_OBJPosSet_C(foe, &at);
    // The copy belongs to the drone, not the foe. A test can thus call a single script function
    // without first running a track that refreshes it.
    SetVector(drone, "mv_TargetPos", at);
}

AI_Function* DroneTest::Function(uint32_t key) {
    return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
}

AI_Function* DroneTest::Track(int track) const { return InstanceOf(drone)->apst_Tracks[track]; }

void DroneTest::PutAction(uint32_t key) {
    // This only installs the track at phase 1. It neither runs it nor touches mi_Behaviour, which
    // a test sets itself where it matters.
    InstanceOf(drone)->apst_Tracks[3] = Function(key);
    SetInt(drone, "mi_ActionPhase", 1);
}

// Tries seeds in turn until the first draw from 0 to 100 falls in the range; low is included and
// high is not. A chance of 30 is thus met by 0..30 and missed by 30..100.
void DroneTest::NextDrawIn(int low, int high) {
    for (uint32_t seed = 1; seed < 100000; ++seed) {
        MATH_srand(seed);
        const int r = AI_EvalFunc_MATHRandInt_C(0, 100);
        if (r >= low && r < high) {
            // The trial used up the draw, so the same seed is set again and the code under test
            // receives that very number.
            MATH_srand(seed);
            return;
        }
    }
    // This failure does not stop the test, which goes on with an unsuitable draw.
    ADD_FAILURE() << "no seed draws in " << low << ".." << high;
}

std::vector<std::pair<int32_t, int32_t>> DroneTest::Box() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    const int32_t n = AI_EvalFunc_MSGCount_C(drone);
    // Messages are read by index and left in the box, so a test may call this repeatedly.
    for (int32_t i = 0; i < n; ++i)
        if (const AI_Message* m = AI_EvalFunc_MSGGet_C(drone, i)) out.emplace_back(m->i_Type, m->i_Id);
    return out;
}

void DroneTest::EmptyBox() { AI_EvalFunc_MSGBoxEmpty_C(drone); }

int32_t DroneTest::CurrentAction() const { return AI_EvalFunc_ACTCurrentActionGet_C(drone); }

void DroneTest::SetLayerEnded(bool ended) {
    ANI_tdst_Layer* layer = ANI_Layer(OBJ_pst_GetAnimData(drone), 0);
    // The assertion leaves this helper only; the calling test continues.
    ASSERT_NE(layer, nullptr);
    if (ended)
        layer->uw_Flags |= ANI_C_LayerEnded;
    else
        layer->uw_Flags &= uint16_t(~ANI_C_LayerEnded);
}

}  // namespace dronetest
