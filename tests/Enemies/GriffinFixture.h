#pragma once
// Worlds of the griffin tests: one griffin ("Griffin") of the real model
// with a skeleton of the twelve bones its weapons follow, its twelve weapon
// objects at their keys (zone 3 a sphere of radius 0.5), its partner, two
// anchors, the hero, seven characters ("T0".."T6") a weapon may reach, the
// registry, the combat director, the global object and the creature that
// the registration lists. Everything starts out of reach of the weapons.

#include <cstdint>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"

namespace griffintest {

class GriffinTest : public enemytest::EnemyTest {
protected:
    // Describes and loads the world, then runs the griffin's set-up track
    // (unless `init` is false) and one frame.
    void Build(std::vector<std::string> values = {}, bool init = true);

    static AI_Function* Function(uint32_t key);
    // The griffin key of the function on the object's track (0 none, 1 one
    // of no griffin key).
    uint32_t TrackKey(int track) const;
    // Puts the griffin function of the key on its track (0 clears it).
    void SetTrack(int track, uint32_t key);
    int32_t Action() const;
    void Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector at);
    MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) const;
    MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) const;
    // The messages in the object's box, oldest first; the box is emptied.
    std::vector<AI_Message> Received(OBJ_tdst_GameObject* o);
    OBJ_tdst_GameObject* Weapon(int i) const { return weapons[i]; }
    OBJ_tdst_GameObject* Target(int i) const { return targets[i]; }
    // A character a weapon may hit (custom bit 1, its zone-2 user word).
    void Hittable(OBJ_tdst_GameObject* o, int32_t word = 1);

    OBJ_tdst_GameObject* griffin = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* partner = nullptr;
    OBJ_tdst_GameObject* anchor = nullptr;
    OBJ_tdst_GameObject* anchor2 = nullptr;
    OBJ_tdst_GameObject* global = nullptr;
    OBJ_tdst_GameObject* director = nullptr;
    OBJ_tdst_GameObject* registry = nullptr;
    OBJ_tdst_GameObject* creature = nullptr;
    std::vector<OBJ_tdst_GameObject*> weapons;
    std::vector<OBJ_tdst_GameObject*> bones;  // in the order of the weapons they carry
    std::vector<OBJ_tdst_GameObject*> targets;
};

// Every track key of the griffin's model.
const std::vector<uint32_t>& GriffinKeys();

}  // namespace griffintest
