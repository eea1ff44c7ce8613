/*
 * Sets up the world that the companion tests run in and gives them the means to drive and read
 * her. Build describes the objects, loads them in one go, looks them up again by name and makes
 * the player and her the main actors. From then on the helpers act on those pointers: they place
 * objects, put messages in her box, swap the functions on her tracks and take back what her face
 * shows. Error reports go to one store shared by the whole process, filled through a global watch
 * that Build installs and TearDown removes, so a test that skips Build collects none.
 */
#include "Companion/CompanionFixture.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "fixtures/GlobalFixture.h"

namespace companiontest {

namespace {
// Held in a function static because the watch is a plain function pointer and its lambda can
// capture nothing. The store outlives each fixture, which is why Build empties it.
std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
}

// Build binds these to her object as its functions. Being listed starts none of them: her tracks
// begin with what World::tracks names, and PutTrack puts one on later.
constexpr uint32_t kOwnTracks[] = {
    Nalith_C_Key_trk_Init,      Nalith_C_Key_trk_Register,    Nalith_C_Key_trk_Main,
    Nalith_C_Key_trk_ClimbObstacle, Nalith_C_Key_trk_Upkeep,  Nalith_C_Key_trk_Messages,
    Nalith_C_Key_trk_Transition, Nalith_C_Key_trk_Jump,       Nalith_C_Key_trk_Fall,
    Nalith_C_Key_trk_OrderAction, Nalith_C_Key_trk_Dead,      Nalith_C_Key_trk_Parked,
    Nalith_C_Key_trk_Look,      Nalith_C_Key_trk_Combat,      Nalith_C_Key_trk_Climb,
    Nalith_C_Key_trk_Ladder,    Nalith_C_Key_trk_LadderExit,  Nalith_C_Key_trk_StartRemarkWindow,
    Nalith_C_Key_trk_UseInteraction, Nalith_C_Key_trk_EndInteraction, Nalith_C_Key_trk_InteractionWait,
    Nalith_C_Key_trk_ClimbSpot,
};
}  // namespace

// Objects of a test's own have to be added before this call, since it ends the description by
// loading it. A failed assertion returns from here only, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE.
void CompanionTest::Build(const World& world) {
    if (!world.grid.empty()) SetWorldGrid(world.grid);
    scriptmodel::ModelObject gs;
    gs.name = "GameState";
    gs.layout = "GameState";
    gs.key = GameState_C_ObjectKey;
    gs.values = world.state;
    Add(gs);
    Add(globalfix::GlobalObject({0.0f, -15.0f, 0.0f}));
    scriptmodel::ModelObject am;
    am.name = "ActorManager";
    am.layout = "Actor_Manager";
    am.key = Nalith_C_Obj_ActorManager;
    am.functions = {Actor_Manager_C_Key_trk_Messages, Actor_Manager_C_Key_trk_OnRemoved};
    Add(am);
    scriptmodel::ModelObject d;
    d.name = "Director";
    d.layout = "ActorDirector";
    d.key = Nalith_C_Obj_ActorDirector;
    Add(d);
    scriptmodel::ModelObject cam;
    cam.name = "Camera";
    cam.layout = "Camera";
    cam.key = Nalith_C_Obj_Camera;
    cam.position = {0.0f, -12.0f, 3.0f};
    Add(cam);
    scriptmodel::ModelObject menus;
    menus.name = "Menus";
    menus.layout = "Menus";
    menus.key = kMenuKey;
    menus.position = {6.0f, -14.0f, 0.0f};
    Add(menus);
    scriptmodel::ModelObject sectors;
    sectors.name = "Sectors";
    sectors.layout = "Sector_Manager";
    sectors.key = Nalith_C_Obj_SectorManager;
    sectors.position = {7.0f, -14.0f, 0.0f};
    Add(sectors);
    AddPlain("Player", world.player_at, Nalith_C_Obj_Player);
    AddPlain("Target", {4.0f, 4.0f, 0.0f});
    scriptmodel::ModelObject face_object;
    face_object.name = "Face";
    face_object.layout = "NalithOrder";
    face_object.position = {-6.0f, -6.0f, 0.0f};
    face_object.actions = 30;
    Add(face_object);
    scriptmodel::ModelObject n;
    n.name = "Nalith";
    n.layout = "Nalith";
    n.position = world.at;
    n.tracks = world.tracks;
    n.functions.assign(std::begin(kOwnTracks), std::end(kOwnTracks));
    n.values = world.values;
    n.actions = 130;
    n.body = true;
    n.fields = world.fields;
    if (world.cob) {
        // Her body's bounds stay the object's box.
        std::string cob = AddCob(0x0B1C0F00u, {-0.3f, -0.3f, 0.2f}, {0.3f, 0.3f, 1.7f}, {});
        // Cuts the whole "box" line with its newline: in "a\nbox = 1\nb" it starts at 2 and the
        // newline is at 9, so 9 + 1 - 2 = 8 characters go. The line must be there, as erase throws
        // when given npos.
        const size_t box = cob.find("box = ");
        cob.erase(box, cob.find('\n', box) + 1 - box);
        n.fields += cob;
    }
    Add(n);
    // The orders stand in a row at x = -4, one metre apart: three of them get y = 0, 1 and 2.
    // Their names carry the index, by which they are found again after the load.
    for (int i = 0; i < world.orders; ++i) {
        scriptmodel::ModelObject o;
        o.name = "Order" + std::to_string(i);
        o.layout = "NalithOrder";
        o.position = {-4.0f, float(i), 0.0f};
        Add(o);
    }
    Load();
    her = Object("Nalith");
    player = Object("Player");
    camera = Object("Camera");
    state = Object("GameState");
    registry = Object("ActorManager");
    target = Object("Target");
    face = Object("Face");
    SetObject(her, "mk_FaceObject", face);
    for (int i = 0; i < world.orders; ++i) orders.push_back(Object("Order" + std::to_string(i)));
    ASSERT_NE(her, nullptr);
    // Main actor 0 is the player and 1 is the companion; the parking test reads index 1 to see
    // that she has left.
    AI_EvalFunc_AIMainActorSet_C(player, 0);
    AI_EvalFunc_AIMainActorSet_C(her, 1);
    Place(her, world.at);
    // Emptied before the watch goes on, so a test sees neither an earlier test's reports nor those
    // of its own loading.
    Reports().clear();
    AI_gpfn_DiagErrorWatch = [](const char* text) { Reports().push_back(text); };
}

void CompanionTest::TearDown() {
    // Taken off before the base class takes the world down, so that errors raised meanwhile are
    // not recorded.
    AI_gpfn_DiagErrorWatch = nullptr;
    scriptmodel::ScriptModelTest::TearDown();
}

// The seconds are what is left at the time of the call, so they equal the talk's full length only
// if no frame has run since it began. Without a talk *seconds is left untouched.
bool CompanionTest::TakeTalk(float* seconds) {
    if (AI_EvalFunc_ACTCurrentActionGet_C(face) != 22) return false;
    if (seconds) *seconds = GetFloat(her, "mf_TalkFaceEnd") - AI_EvalFunc_TIMEGet_C();
    AI_EvalFunc_ACTActionSet_C(face, 0);
    // Zero is also what the end time reads once a talk has run out, so the next talk starts as if
    // none were going on.
    SetFloat(her, "mf_TalkFaceEnd", 0.0f);
    return true;
}

void CompanionTest::Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector p) {
    AI_EvalFunc_OBJPosSet_C(o, &p);
    // Her script keeps a copy of her position; moving only the object would leave the two apart.
    if (o == her) SetVector(her, "mv_Position", p);
}

void CompanionTest::SetSlot(int i, OBJ_tdst_GameObject* order) { SetObject(her, "mk_OrderSlot", order, i); }

void CompanionTest::Send(int32_t type, int32_t id, OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* second,
                         int32_t param) {
    // Zeroed first, so the vectors and values a test does not give are 0.
    AI_Message m{};
    m.pst_Sender = sender;
    m.pst_Object2 = second;
    m.i_Type = type;
    m.i_Id = id;
    m.i_Param = param;
    AI_EvalFunc_MSGSend_C(her, &m);
}

// Null when the key resolves to nothing; otherwise the word is an engine address that has to be
// turned into a host pointer.
AI_Function* CompanionTest::Fn(uint32_t key) {
    const uint32_t word = AI_ResolveKey(AI_REF_Function, key);
    return word ? static_cast<AI_Function*>(plat::FromEngineAddress(word)) : nullptr;
}

// The function and its node word are set as a pair, and both are cleared for key 0. Any other key
// should be one that Fn can resolve.
void CompanionTest::PutTrack(int track, uint32_t key) {
    AI_Instance* i = InstanceOf(her);
    i->apst_Tracks[track] = key ? Fn(key) : nullptr;
    i->aul_NodeWords[track] = key ? AI_C_NodeWord_Native : 0;
}

AI_Function* CompanionTest::TrackOf(int track) const { return InstanceOf(her)->apst_Tracks[track]; }

int CompanionTest::Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(her); }

// Tests that expect one new message compare the count before and after, as others may be waiting
// already.
int CompanionTest::Waiting(OBJ_tdst_GameObject* o, int32_t type) {
    int n = 0;
    for (int i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i)
        if (AI_EvalFunc_MSGGet_C(o, i)->i_Type == type) ++n;
    return n;
}

std::vector<std::string> CompanionTest::TakeReports() {
    std::vector<std::string> taken;
    // The swap hands over the strings and leaves the store empty for the next call.
    taken.swap(Reports());
    return taken;
}

// Matches a report's whole text, not a part of it, and leaves it in the store. Reports already
// fetched with TakeReports are no longer found.
bool CompanionTest::Reported(const std::string& text) {
    return std::find(Reports().begin(), Reports().end(), text) != Reports().end();
}

}  // namespace companiontest
