#pragma once
// A world with the actor director (its own key, a block of its layout),
// two protagonist stand-ins for the rings' targets, a few objects to hold
// slots, be listed and take messages, and an enemy brain. The director's error reports are
// kept for the test to read.

#include <string>
#include <vector>

#include "fixtures/ScriptModelFixture.h"

struct OBJ_tdst_GameObject;

namespace directortest {

class DirectorTest : public scriptmodel::ScriptModelTest {
protected:
    // Builds the world; `main_track`: the director runs its main track on
    // track 0. `values`: initial values of the director's variables.
    void Build(bool main_track = false, std::vector<std::string> values = {});
    void TearDown() override;

    // The two targets (as a ring keeps them) and five actors.
    OBJ_tdst_GameObject* director = nullptr;
    OBJ_tdst_GameObject* first = nullptr;
    OBJ_tdst_GameObject* second = nullptr;
    std::vector<OBJ_tdst_GameObject*> actors;
    // Further objects a test adds to the world before Build loads it.
    std::vector<scriptmodel::ModelObject> more;
    // An object of the enemy brain's model.
    OBJ_tdst_GameObject* brain_ = nullptr;

    // Target t is the object; holder of slot s of target t.
    void SetTarget(int t, OBJ_tdst_GameObject* o);
    void SetHolder(int s, int t, OBJ_tdst_GameObject* o);
    OBJ_tdst_GameObject* Holder(int s, int t) const;
    static int Slot(int s, int t) { return s + 5 * t; }

    // The reports since the last call.
    static std::vector<std::string> TakeReports();
};

}  // namespace directortest
