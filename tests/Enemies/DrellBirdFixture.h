#pragma once
// Worlds of the DrellBird tests: one bird ("Bird") of the real model with a
// zone set (zone 2 its body, zone 3 its weapon, a sphere of radius 1.5 in
// front of it), the hero (a Tarvo object at the hero's key, body zones), a
// second character ("Target") that the weapon may reach, the registry, the
// rewind manager, the combat director's key as a plain object, and a
// waypoint network of two linked waypoints W0 and W1.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"

namespace birdtest {

class BirdTest : public enemytest::EnemyTest {
protected:
    // Describes the world; `more` adds further objects before the load.
    void Build(MATH_tdst_Vector bird_at = {0.0f, 0.0f, 0.0f}, std::vector<std::string> values = {},
               MATH_tdst_Vector hero_at = {0.0f, -3.0f, 0.0f});
    // A second bird ("Bird2") is added by the next Build when asked first.
    void WithSecondBird(MATH_tdst_Vector at) {
        second_ = true;
        second_at_ = at;
    }

    // The key of the function on the bird's track (0 when none of the bird's).
    uint32_t TrackKey(OBJ_tdst_GameObject* o, int track) const;
    static AI_Function* Function(uint32_t key);
    // Puts the bird function of the key on the object's track (0 clears it).
    static void SetTrack(OBJ_tdst_GameObject* o, int track, uint32_t key);
    // Runs a track function as the bird's track 2 would.
    void Run(int32_t (*track)(), OBJ_tdst_GameObject* o = nullptr) { RunAs(o ? o : bird, track, 2); }
    int32_t Action(OBJ_tdst_GameObject* o = nullptr) const;
    void SetAction(int32_t action, OBJ_tdst_GameObject* o = nullptr);
    // The current animation ends (as its last frame would make it).
    void EndAnimation(OBJ_tdst_GameObject* o = nullptr);
    void Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector at);
    void Behaviour(int32_t state);
    // A hurt message of the category, power and side, with the damage.
    AI_Message Hurt(int32_t category, int32_t power, int32_t side, float damage, int32_t param = 0) const;
    // The bird's hurt handling of the message; its answer.
    int32_t TakeHurt(const AI_Message& m);
    float RewindLock() const;
    bool Hidden(OBJ_tdst_GameObject* o = nullptr) const;

    OBJ_tdst_GameObject* bird = nullptr;
    OBJ_tdst_GameObject* bird2 = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* target = nullptr;

private:
    bool second_ = false;
    MATH_tdst_Vector second_at_{};
};

// Every track key of the model, in key-table order.
const std::vector<uint32_t>& BirdKeys();

}  // namespace birdtest
