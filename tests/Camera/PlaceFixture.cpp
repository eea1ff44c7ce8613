/*
 * Builds small worlds for the camera's procedures and gives the tests access to them. The Add
 * functions describe a camera, a player, zones and blocking boxes, either as model objects or as
 * manifest text, and LoadWorld then loads them all and looks up the camera and the player. SetUp
 * and TearDown install and remove two global hooks, one that collects error reports and one that
 * supplies the test player's layout. Everything must therefore be added between SetUp and
 * LoadWorld, and objects can be moved or queried only afterwards.
 */
#include "PlaceFixture.h"

#include <cmath>
#include <cstdio>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "PCShell/PCtimer.h"

namespace camplace {
namespace {

using T = AI_LayoutType;

// The hero's variables the camera reads, at the hero's own offsets, in a
// set of the hero's model key: the camera tells the player's model by it.
const AI_tdst_LayoutVar kPlayerVars[] = {
    {"mf_MoveSpeed", Tarvo_mf_MoveSpeed, T::Float},
    {"mi_MoveState", Tarvo_mi_MoveState, T::Int},
    {"mi_BehaviourState", Tarvo_mi_BehaviourState, T::Int},
    {"mi_AttachedItemLevel", Tarvo_mi_AttachedItemLevel, T::Int},
    {"mi_HasCarriedItemA", Tarvo_mi_HasCarriedItemA, T::Int},
    {"mk_CarriedItemA", Tarvo_mk_CarriedItemA, T::Object},
    {"mi_HasCarriedItemB", Tarvo_mi_HasCarriedItemB, T::Int},
    {"mk_CarriedItemB", Tarvo_mk_CarriedItemB, T::Object},
    // What his own show and hide and his camera point read.
    {"mo_Sword", Tarvo_mo_Sword, T::Object},
    {"mo_SecondWeapon", Tarvo_mo_SecondWeapon, T::Object},
    {"mb_SwordButtonAllowed", Tarvo_mb_SwordButtonAllowed, T::Int},
    {"mb_SwordDrawAllowed", Tarvo_mb_SwordDrawAllowed, T::Int},
    {"mv_LookOffset", Tarvo_mv_LookOffset, T::Vector},
};
// The buffer has the hero's full size although few variables are named, because their offsets are
// his own and may lie anywhere in it.
const AI_tdst_ModelLayout kPlayer = {"CameraTestPlayer", 0xcc000230u, Tarvo_C_VarBufferSize, kPlayerVars};
// The null entry ends the list.
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kPlayer, nullptr};

constexpr uint32_t kWorld = 0x0B100003u;
// Key of the one material section that the blockers share; AddBlocker writes it once and each cob
// refers to it.
constexpr uint32_t kMaterials = 0x0B200000u;

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Writes a box as its minimum and then its maximum corner. %g keeps six significant digits, so
// finer coordinates are rounded; six such numbers fit well within the buffer.
std::string Floats(MATH_tdst_Vector a, MATH_tdst_Vector b) {
    char text[128];
    std::snprintf(text, sizeof text, "%g %g %g %g %g %g", a.x, a.y, a.z, b.x, b.y, b.z);
    return text;
}

// Material ids of the blockers' words.
int MaterialOf(int32_t word) {
    // The ids are those of the material lines in AddBlocker, so a new word needs a case here and a
    // line there. A word without a case gets material 1, whose word is 0.
    switch (word) {
        case kWordSeeThrough: return 2;
        case kWord20: return 3;
        case kWordGroupE: return 4;
        case kWord20 | 0x1: return 5;
        default: return 1;
    }
}

}  // namespace

// A static inside a function, because the error hook is a plain function pointer and cannot carry
// the fixture. The list outlives each test, so SetUp empties it.
std::vector<std::string>& CameraProcedures::Reports() {
    static std::vector<std::string> reports;
    return reports;
}

void CameraProcedures::SetUp() {
    Reports().clear();
    // The lambda must capture nothing, or it would not convert to the function pointer.
    AI_gpfn_DiagErrorWatch = [](const char* text) { Reports().push_back(text); };
    // Installed before the base set-up and removed after the base tear-down, so the layouts are
    // there for as long as the base class works.
    AI_gppst_TestModelLayouts = kTestLayouts;
    ScriptModelTest::SetUp();
    for (uint32_t key : {kZoneCameraKey, kCombatOrbitKey, kTransitionKey, kExternalTrackKey}) BindRecorder(key);
    TIM_gf_FrameTime = 1.0f / 60.0f;
}

void CameraProcedures::TearDown() {
    ScriptModelTest::TearDown();
    AI_gppst_TestModelLayouts = nullptr;
    AI_gpfn_DiagErrorWatch = nullptr;
}

// The zones argument decides whether the camera object gets a body.
void CameraProcedures::AddCamera(MATH_tdst_Vector position, std::vector<std::string> values, bool zones) {
    scriptmodel::ModelObject o;
    o.name = "Camera";
    o.layout = "Camera";
    o.key = kCameraKey;
    o.position = position;
    o.values = std::move(values);
    // SetUp has bound recorders for the first four of these keys, so the tests see them put on a
    // track without their code running.
    o.functions = {kZoneCameraKey, kCombatOrbitKey, kTransitionKey, kExternalTrackKey, kHoldKey};
    o.body = zones;
    Add(o);
}

// The name matters: LoadWorld finds the player by it. The layout is the reduced one above, which
// answers to the hero's model key.
void CameraProcedures::AddPlayer(MATH_tdst_Vector position, std::vector<std::string> values) {
    scriptmodel::ModelObject o;
    o.name = "Player";
    o.layout = "CameraTestPlayer";
    o.key = kPlayerKey;
    o.position = position;
    o.values = std::move(values);
    Add(o);
}

uint32_t CameraProcedures::AddZone(const std::string& name, MATH_tdst_Vector position,
                                   std::vector<std::string> values) {
    scriptmodel::ModelObject o;
    o.name = name;
    o.layout = "CameraZone";
    o.position = position;
    o.values = std::move(values);
    return Add(o);
}

// Writes the blocker as manifest text: an object, its cobset and a single cob filling the same
// box. The object stands at the origin, so min and max are world coordinates. Returns the object's
// key.
uint32_t CameraProcedures::AddBlocker(const std::string& name, MATH_tdst_Vector min, MATH_tdst_Vector max,
                                      int32_t word, bool acting) {
    if (!materials_) {
        AddManifest("[materials " + Hex(kMaterials) +
                    "]\nmaterial = 1 0 plain\nmaterial = 2 0x400 seethrough\nmaterial = 3 0x20 soft\n"
                    "material = 4 0xe group\nmaterial = 5 0x21 masked\n");
        materials_ = true;
    }
    // Fresh keys from a running counter, so several blockers in one world do not collide.
    const uint32_t object = next_++, cob = next_++, set = next_++;
    const std::string box = Floats(min, max);
    std::string text = "[object " + Hex(object) + "]\nworld = " + Hex(kWorld) + "\nname = \"" + name +
                       "\"\nidentity = BaseObject ExtendedObject ColMap" + (acting ? " Anims" : "") +
                       "\nstatus = HasCobs\ncobs = " + Hex(set) + "\nposition = 0 0 0\nbox = " + box + "\n";
    // An acting blocker also needs a chain of kit, action and track list, each naming the next by
    // key. The actions line belongs to the object's section, so it must come before the first new
    // section header.
    if (acting) {
        const uint32_t kit = next_++, action = next_++, animation = next_++;
        text += "actions = " + Hex(kit) + "\n\n[actionkit " + Hex(kit) + "]\naction = " + Hex(action) +
                "\n\n[action " + Hex(action) + "]\nloop = 0\nitem = " + Hex(animation) + "\n\n[tracklist " +
                Hex(animation) + "]\ntrack = running loop\nwait = 60\n";
    }
    text += "\n[cob " + Hex(cob) + "]\nbox = " + box + "\nmaterials = " + Hex(kMaterials) +
            "\nmaterial = " + std::to_string(MaterialOf(word)) + "\n\n[cobset " + Hex(set) + "]\ncob = " + Hex(cob) +
            "\n";
    AddManifest(text);
    return object;
}

// The camera is required, the player is not. A failed assertion only leaves this function, so
// callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
void CameraProcedures::LoadWorld() {
    ASSERT_NO_FATAL_FAILURE(Load());
    camera = Object(kCameraKey);
    ASSERT_NE(camera, nullptr);
    player = Object("Player");
    // Frames of the test's own length: the procedures read the frame time.
    TIM_gf_FrameTime = 1.0f / 60.0f;
}

void CameraProcedures::SetFrameTime(float seconds) { TIM_gf_FrameTime = seconds; }

void CameraProcedures::SetClock(float seconds) { TIM_gf_CurrentTime = seconds; }

MATH_tdst_Vector CameraProcedures::PositionOf(OBJ_tdst_GameObject* o) const {
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

void CameraProcedures::PutAt(OBJ_tdst_GameObject* o, MATH_tdst_Vector position) {
    AI_EvalFunc_OBJPosSet_C(o, &position);
}

// A null object counts as not hidden.
bool CameraProcedures::Hidden(OBJ_tdst_GameObject* o) const {
    return o && (o->ul_StatusFlags & OBJ_C_StatusFlag_Hidden);
}

float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace camplace
