#pragma once
// A boss drone ("Drone", its model's track functions loaded and an action
// kit) and a plain object it fights ("Foe"), on the enemy tests' world; the
// drone's kept positions, the random draws its choices take, and its
// messages to itself.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Enemies/EnemyFixture.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"

namespace dronetest {

class DroneTest : public enemytest::EnemyTest {
protected:
    // Describes the drone (and, with `director`, the ActorDirector and the
    // VCR manager it names), then loads. `grid` gives the world its grid.
    void LoadDrone(const std::string& grid = "", bool director = false);
    // Further objects of a test, described before the world loads.
    virtual void AddMore() {}

    // Stands the drone (object and kept position) and the foe (object and
    // kept target position); the drone looks along `sight`.
    void PlaceDrone(MATH_tdst_Vector at, MATH_tdst_Vector sight = {0.0f, 1.0f, 0.0f});
    void PlaceFoe(MATH_tdst_Vector at);

    static AI_Function* Function(uint32_t key);
    AI_Function* Track(int track) const;
    // Track 3 takes the action track of the key at its first phase.
    void PutAction(uint32_t key);
    // Runs the function as the drone's track 3.
    int32_t RunTrack(int32_t (*function)(), int track = 3) { return RunAs(drone, function, track); }

    // The next draw of a random integer from 0 to 100 is within [low, high).
    static void NextDrawIn(int low, int high);

    // The messages in the drone's box, as (type, id), oldest first; and
    // the box emptied.
    std::vector<std::pair<int32_t, int32_t>> Box() const;
    void EmptyBox();
    int32_t CurrentAction() const;
    void SetLayerEnded(bool ended);

    OBJ_tdst_GameObject* drone = nullptr;
    OBJ_tdst_GameObject* foe = nullptr;
    // An antagonist of his own model, for the drone to tell what befalls it.
    OBJ_tdst_GameObject* master = nullptr;
};

}  // namespace dronetest
