/*
 * Sets up and clears what the level-object tests share, and describes their objects to the base
 * fixture as models or manifest text. Diagnostic errors pass through a global hook into one static
 * list, which is emptied at the start of each test. The add helpers return keys, by which a test
 * finds its objects after loading.
 */
#include "LevelFixture.h"

#include <algorithm>
#include <cstdio>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"

namespace leveltest {

std::vector<std::string>& LevelTest::Reports() {
    static std::vector<std::string> reports;
    return reports;
}

int LevelTest::ReportsOf(const std::string& text) {
    return static_cast<int>(std::count(Reports().begin(), Reports().end(), text));
}

void LevelTest::SetUp() {
    Reports().clear();
    // Set before the base set-up, so reports made during it are kept too. The lambda captures
    // nothing and can still reach the list because Reports is static.
    AI_gpfn_DiagErrorWatch = [](const char* text) { Reports().push_back(text); };
    ScriptModelTest::SetUp();
    // Factory entries outlive worlds: each test starts without any.
    AI_EvalFunc_FACTClearAll_C();
}

void LevelTest::TearDown() {
    // Runs while the hook is still in place, so errors reported as the world goes down do not lose
    // their receiver.
    ScriptModelTest::TearDown();
    AI_EvalFunc_FACTClearAll_C();
    AI_gppst_TestModelLayouts = nullptr;
    AI_gpfn_DiagErrorWatch = nullptr;
}

uint32_t LevelTest::AddGameState() {
    scriptmodel::ModelObject o;
    o.name = "GameState";
    o.layout = "GameState";
    o.key = GameState_C_ObjectKey;
    return Add(o);
}

uint32_t LevelTest::AddRegistry(bool init) {
    scriptmodel::ModelObject o;
    o.name = "Registry";
    o.layout = "ObjectRegistry";
    o.key = ObjectRegistry_C_ObjectKey;
    if (init) o.tracks[0] = ObjectRegistry_C_Key_trk_Init;
    o.functions = {ObjectRegistry_C_Key_trk_Relay, ObjectRegistry_C_Key_trk_OnRemoved, ObjectRegistry_C_Key_trk_Init};
    return Add(o);
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

std::string Num(float v) {
    char text[32];
    // Seven significant digits: 0.70710678 is written as 0.7071068.
    std::snprintf(text, sizeof text, "%.7g", v);
    return text;
}

namespace {

std::string Box(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return Num(a.x) + " " + Num(a.y) + " " + Num(a.z) + " " + Num(b.x) + " " + Num(b.y) + " " + Num(b.z);
}

}  // namespace

uint32_t LevelTest::AddCobObject(const std::string& name, MATH_tdst_Vector min, MATH_tdst_Vector max,
                                 const std::vector<std::string>& lines) {
    // Each call uses three keys in a row. The first gives 0x0B1D0001 to the cob, names 0x0B1D0002
    // in the object's cobs line and returns 0x0B1D0003; the next starts at 0x0B1D0004.
    const uint32_t cob = next_cob_key;
    const uint32_t key = next_cob_key + 2;
    next_cob_key += 3;
    AddCob(cob, min, max, lines);
    std::string text = "[object " + Hex(key) + "]\nworld = 0x0B100003\nname = \"" + name +
                       "\"\nidentity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\nposition = 0 0 0\nbox = " +
                       Box(min, max) + "\ncobs = " + Hex(cob + 1) + "\n";
    AddManifest(text);
    return key;
}

}  // namespace leveltest
