#pragma once
// The antagonist's arena: his object with an action kit and his tracks,
// the hero as main actor 0, the actor director, the rewind manager and the
// actor registry at their keys, the partner (a small model whose mode word
// keeps its drone reference), the objects he binds by key, a drone template
// two objects that take his end messages and the two glow objects. The voice lines he plays and
// the diagnostic reports are kept in order.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "fixtures/ScriptModelFixture.h"

struct OBJ_tdst_GameObject;

namespace oskarntest {

struct Line {
    OBJ_tdst_GameObject* speaker;
    int32_t line, mode;
    float delay;
};

class OskarnTest : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and loads the arena; he runs his set-up and is disabled, as
    // his data does before the fight.
    void Build();

    // A message of the type and id (parameter, first value) to him from the
    // sender (null: nobody).
    void Send(int32_t type, int32_t id, int32_t param = 0, float value = 0.0f, OBJ_tdst_GameObject* from = nullptr);
    // The hero's blow: category 4 and the variant in bits 12-14.
    void Blow(int32_t category = 4, int32_t variant = 0);
    // Arms him (type 7 id 2) and starts the fight (type 7 id 3).
    void StartFight();
    // His current animation ends now (the flag stays until his next action).
    void EndLayer();
    // Runs frames until the test holds (at most `limit`); the frames run,
    // or -1 when it never held. With `layer_ends` every animation of his
    // ends at once.
    int RunUntil(const std::function<bool()>& holds, int limit = 2000);
    bool layer_ends = true;
    // Runs until he is in the state at its phase.
    int RunToState(int32_t state, int32_t phase = -1, int limit = 2000);
    int32_t State() const { return GetInt(oskarn, "mi_State"); }
    int32_t Phase() const { return GetInt(oskarn, "mi_Phase"); }
    int32_t CurrentAction() const;
    // The lines since the last call; the lines of one speaker.
    std::vector<Line> TakeLines();
    static std::vector<int32_t> LinesOf(const std::vector<Line>& lines, OBJ_tdst_GameObject* speaker);
    static std::vector<std::string>& Reports();

    OBJ_tdst_GameObject* oskarn = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* partner = nullptr;
    OBJ_tdst_GameObject* director = nullptr;
    OBJ_tdst_GameObject* vcr = nullptr;
    OBJ_tdst_GameObject* shield = nullptr;
    OBJ_tdst_GameObject* weapon2 = nullptr;
    OBJ_tdst_GameObject* drone_template = nullptr;
    OBJ_tdst_GameObject* defeat_target = nullptr;
    OBJ_tdst_GameObject* end_notify = nullptr;
    OBJ_tdst_GameObject* anchor = nullptr;
    OBJ_tdst_GameObject* spawn_point = nullptr;
};

}  // namespace oskarntest
