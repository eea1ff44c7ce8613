/*
 * Drives the antagonist's scripts in a small model world and records what he says and what his
 * scripts report. SetUp hooks two global watches that append to static lists, and TearDown unhooks
 * them. Build adds the objects, loads them, looks them up by name and runs his Init and Disable
 * tracks, so it has to come after SetUp and before the helpers that act on oskarn. From there a
 * test sends messages into his queue and steps frames with RunUntil, which ends his animation
 * before a frame while layer_ends is set.
 */
#include "Enemies/OskarnFixture.h"

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace oskarntest {

namespace {

// The voice watch is a lambda without captures, so it reaches the list through this function
// instead of through the fixture object.
std::vector<Line>& Lines() {
    static std::vector<Line> lines;
    return lines;
}

// Objects that only need a script (a message box, a mode word) use the
// spawner's model, whose tracks stay empty here.
scriptmodel::ModelObject Receiver(const std::string& name, MATH_tdst_Vector at, uint32_t key = 0) {
    scriptmodel::ModelObject o;
    o.name = name;
    o.layout = "Spawner";
    o.position = at;
    o.key = key;
    return o;
}

}  // namespace

std::vector<std::string>& OskarnTest::Reports() {
    static std::vector<std::string> reports;
    return reports;
}

void OskarnTest::SetUp() {
    scriptmodel::ScriptModelTest::SetUp();
    // Both lists are static and outlive the fixture object, so lines from an earlier test in the
    // same process would otherwise still be here.
    Lines().clear();
    Reports().clear();
    Oskarn_gpfn_VoiceWatch = [](OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, int32_t mode, float delay) {
        // The bank is checked here and not stored in Line, so a wrong bank fails whichever test
        // made him speak.
        EXPECT_EQ(bank, Oskarn_C_VoiceBank);
        Lines().push_back({speaker, line, mode, delay});
    };
    AI_gpfn_DiagErrorWatch = [](const char* text) { Reports().push_back(text); };
}

void OskarnTest::TearDown() {
    // The watches are globals. Unhooking them before the base tears down keeps later calls from
    // adding to the lists of a finished test.
    Oskarn_gpfn_VoiceWatch = nullptr;
    AI_gpfn_DiagErrorWatch = nullptr;
    scriptmodel::ScriptModelTest::TearDown();
}

void OskarnTest::Build() {
    // A range-for over a braced list needs one common element type, so the four key constants must
    // share a type for this to compile.
    for (const auto& [name, layout, key] :
         {std::tuple{"GameState", "GameState", GameState_C_ObjectKey},
          std::tuple{"Director", "ActorDirector", ActorDirector_C_ObjectKey},
          std::tuple{"VCR", "VCR_Manager", VCR_Manager_C_ObjectKey},
          std::tuple{"Registry", "Actor_Manager", Actor_Manager_C_ObjectKey}}) {
        scriptmodel::ModelObject o;
        o.name = name;
        o.layout = layout;
        o.key = key;
        o.position = {-15.0f, -15.0f, 0.0f};
        Add(o);
    }
    scriptmodel::ModelObject h;
    h.name = "Hero";
    h.layout = "Tarvo";
    h.key = Tarvo_C_Obj_Hero;
    // The drone test works out its expected sight from this place and the spawn point's, (0, -4)
    // less (4, 4). Moving either one breaks it.
    h.position = {0.0f, -4.0f, 0.0f};
    Add(h);
    Add(Receiver("Partner", {-3.0f, 0.0f, 0.0f}, Oskarn_C_Obj_Partner));
    // The drone's template carries the drone's variables, with no tracks.
    scriptmodel::ModelObject drone = Receiver("DroneTemplate", {12.0f, 12.0f, 0.0f});
    // Replaces the layout Receiver chose, because the drone tests read the master and spawn index
    // words of this layout.
    drone.layout = "Oskarn_Boss";
    Add(drone);
    Add(Receiver("DefeatTarget", {-12.0f, 12.0f, 0.0f}));
    Add(Receiver("EndNotify", {-12.0f, 14.0f, 0.0f}));
    AddPlain("Shield", {0.0f, 12.0f, 0.0f}, Oskarn_C_Obj_Shield);
    AddPlain("Weapon2", {1.0f, 12.0f, 0.0f}, Oskarn_C_Obj_Weapon2);
    AddPlain("BladeTemplate", {2.0f, 12.0f, 0.0f}, Oskarn_C_Obj_BladeTemplate);
    AddPlain("PartnerWeapon", {3.0f, 12.0f, 0.0f}, Oskarn_C_Obj_PartnerWeapon);
    AddPlain("Glow1", {20.0f, 0.0f, 0.0f}, 0x87007E1Cu);
    AddPlain("Glow2", {21.0f, 0.0f, 0.0f}, 0x87007E1Eu);
    AddPlain("Anchor", {0.0f, 8.0f, 0.0f});
    AddPlain("SpawnPoint", {4.0f, 4.0f, 0.0f});
    scriptmodel::ModelObject o;
    o.name = "Oskarn";
    o.layout = "Oskarn";
    o.position = {6.0f, 10.0f, 0.0f};
    o.actions = 100;
    // Tracks 1 to 3 are left empty; the set-up messages fill them, and the arming test watches
    // that happen.
    o.tracks[0] = Oskarn_C_Key_trk_Messages;
    o.tracks[4] = Oskarn_C_Key_trk_Effects;
    o.functions = {Oskarn_C_Key_trk_Init,   Oskarn_C_Key_trk_Defeat, Oskarn_C_Key_trk_Disable,
                   Oskarn_C_Key_trk_React,  Oskarn_C_Key_trk_Phase6, Oskarn_C_Key_trk_SkipButton,
                   Oskarn_C_Key_trk_Intro,  Oskarn_C_Key_trk_State1, Oskarn_C_Key_trk_State2,
                   Oskarn_C_Key_trk_State3, Oskarn_C_Key_trk_State4, Oskarn_C_Key_trk_Phase5,
                   Oskarn_C_Key_trk_Frame};
    Add(o);
    Load();
    // Object also takes a numeric key elsewhere, so the explicit string_view picks the lookup by
    // name. The lookups come after Load.
    oskarn = Object(std::string_view("Oskarn"));
    hero = Object(std::string_view("Hero"));
    partner = Object(std::string_view("Partner"));
    director = Object(std::string_view("Director"));
    vcr = Object(std::string_view("VCR"));
    shield = Object(std::string_view("Shield"));
    weapon2 = Object(std::string_view("Weapon2"));
    drone_template = Object(std::string_view("DroneTemplate"));
    defeat_target = Object(std::string_view("DefeatTarget"));
    end_notify = Object(std::string_view("EndNotify"));
    anchor = Object(std::string_view("Anchor"));
    spawn_point = Object(std::string_view("SpawnPoint"));
    // A fatal failure here leaves Build only. When Build is called from SetUp, googletest then
    // skips the test body, so no test runs on a null oskarn.
    ASSERT_NE(oskarn, nullptr);
    AI_EvalFunc_AIMainActorSet_C(hero, 0);
    RunFrames(1);
    RunAs(oskarn, Oskarn_trk_Init, 4);
    // Disable follows Init, so a test begins with him hidden and mb_Active at 0.
    RunAs(oskarn, Oskarn_trk_Disable, 4);
    // These references are written after Init has run, so a test sees these values whatever Init
    // left there. Entry 0 is the one spawn point filled in.
    SetObject(oskarn, "mao_SpawnPoints", anchor, 0);
    SetObject(oskarn, "mo_SpawnPoint", spawn_point);
    SetObject(oskarn, "mo_DroneTemplate", drone_template);
    SetObject(oskarn, "mo_DefeatTarget", defeat_target);
    SetObject(oskarn, "mo_EndNotify", end_notify);
}

// The message goes into his queue and takes effect when his message track next runs, so a caller
// has to run a frame before looking at the result.
void OskarnTest::Send(int32_t type, int32_t id, int32_t param, float value, OBJ_tdst_GameObject* from) {
    AI_Message m{};
    m.pst_Sender = from;
    m.i_Type = type;
    m.i_Id = id;
    m.i_Param = param;
    m.f_Value1 = value;
    AI_EvalFunc_MSGSend_C(oskarn, &m);
}

void OskarnTest::Blow(int32_t category, int32_t variant) {
    AI_tdst_AttackId id;
    id.i_Category = category;
    id.i_Direction = variant;
    Send(AI_C_MsgTypeAttack, AI_i_PackAttackId(id), 0, 10.0f, hero);
}

// Each message gets a frame of its own, so he has handled the arming before the start arrives.
void OskarnTest::StartFight() {
    Send(7, 2);
    RunFrames(1);
    Send(7, 3);
    RunFrames(1);
}

void OskarnTest::EndLayer() {
    ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(oskarn), 0);
    ASSERT_NE(l0, nullptr);
    // Or-ing the flag in keeps the layer's other flags. No time passes here; his scripts notice
    // the end when they next run.
    l0->uw_Flags |= ANI_C_LayerEnded;
}

// The condition is tested before a frame runs, so one that already holds returns 0 with no frame
// run, and one that first holds after the third frame returns 3.
int OskarnTest::RunUntil(const std::function<bool()>& holds, int limit) {
    for (int n = 0; n <= limit; ++n) {
        if (holds()) return n;
        // Done ahead of the frame so that a script waiting for the animation's end can move on
        // within that same frame.
        if (layer_ends) EndLayer();
        RunFrames(1);
    }
    return -1;
}

int OskarnTest::RunToState(int32_t state, int32_t phase, int limit) {
    // A negative phase accepts any phase. The result is RunUntil's: frames run, or -1.
    return RunUntil([&] { return State() == state && (phase < 0 || Phase() == phase); }, limit);
}

int32_t OskarnTest::CurrentAction() const { return AI_EvalFunc_ACTCurrentActionGet_C(oskarn); }

std::vector<Line> OskarnTest::TakeLines() {
    std::vector<Line> taken;
    // The swap hands over the recorded lines and leaves the shared list empty, so the next call
    // returns newer lines alone.
    taken.swap(Lines());
    return taken;
}

// Filters a batch already taken and keeps its order, so one batch can be split by several
// speakers.
std::vector<int32_t> OskarnTest::LinesOf(const std::vector<Line>& lines, OBJ_tdst_GameObject* speaker) {
    std::vector<int32_t> out;
    for (const Line& l : lines)
        if (l.speaker == speaker) out.push_back(l.line);
    return out;
}

}  // namespace oskarntest
