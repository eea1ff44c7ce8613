#include "LevelFixture.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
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
    AI_gpfn_DiagErrorWatch = [](const char* text) { Reports().push_back(text); };
    ScriptModelTest::SetUp();
    // Factory entries outlive worlds: each test starts without any.
    AI_EvalFunc_FACTClearAll_C();
}

void LevelTest::TearDown() {
    ScriptModelTest::TearDown();
    AI_EvalFunc_FACTClearAll_C();
    AI_gpfn_DiagErrorWatch = nullptr;
}

uint32_t LevelTest::AddGameState() {
    scriptmodel::ModelObject o;
    o.name = "GameState";
    o.layout = "GameState";
    o.key = GameState_C_ObjectKey;
    return Add(o);
}

}  // namespace leveltest
