#pragma once
// The hero among edges: the script-model fixture's floor and the blocks the
// air, hang and edge tests need, each block a collision box whose top edges
// carry line events.
//
// - The ledge block: 3 <= x <= 4, -4 <= y <= 4, top 2.3 above the floor.
//   Its front top edge (x = 3) is a ledge (value 0x1000A) from (3, -4) to
//   (3, 4), facing -x; its side top edge (y = 4) is a second ledge of the
//   same value joined at (3, 4) at 90 degrees, facing +y.
// - The high-kit block: 3 <= x <= 4, -8 <= y <= -4, same height; its front
//   edge (value 0x80000) continues the ledge from (3, -8) to (3, -4).
// - The low wall: -6 <= x <= -5, -4 <= y <= 4, top 2.3; its edge at x = -5
//   (value 0x2403) faces +x.
// - The marker objects the scans place, and the object whose list the rays
//   of the hang test.

#include <string>
#include <vector>

#include "Hero/HeroMoveFixture.h"

namespace edgeworld {

constexpr float kLedgeTop = 2.3f;
constexpr float kLedgeX = 3.0f;      // the ledge's face
constexpr float kLowWallX = -5.0f;   // the low wall's face
constexpr uint32_t kLedgeValue = 0x1000Au;
constexpr uint32_t kHighKitValue = 0x80000u;
constexpr uint32_t kLowKitValue = 0x2403u;

// One extra block: a collision box from `min` to `max` with line events
// "x y z x y z value [dx dy dz [data [radius]]]" in its own section.
struct Block {
    std::string name;
    MATH_tdst_Vector min, max;
    std::vector<std::string> lines;
    // The object's volume when the lines lie outside the box (else the box).
    MATH_tdst_Vector bv_min{}, bv_max{};
    // The flags of the box's game material (0: the fixture's plain one).
    uint32_t material_flags = 0;
};

class EdgeWorldTest : public heromove::HeroTest {
protected:
    // The standard blocks, plus `extra` ones (before LoadEdgeHero).
    std::vector<Block> extra;
    // Describes the world's blocks and markers, the hero at `at` facing
    // `sight` (horizontal), loads, gives him his pull and runs a frame.
    void LoadEdgeHero(scriptmodel::ModelObject hero, MATH_tdst_Vector at, MATH_tdst_Vector sight = {0, 1, 0});

    // Puts him at a place facing a direction, standing still.
    void Place(MATH_tdst_Vector at, MATH_tdst_Vector sight);
    MATH_tdst_Vector Where() const;
    // The object of extra block `i` (in the order of `extra`).
    OBJ_tdst_GameObject* ExtraBlock(size_t i) const;
    // The script clock.
    float Now() const;
    // The ids of the messages the companion (main actor 1) holds.
    std::vector<int32_t> CompanionMessages() const;
    void TearDown() override;

    OBJ_tdst_GameObject* ledge = nullptr;
    OBJ_tdst_GameObject* companion = nullptr;

private:
    void AddBlock(const Block& b, uint32_t key);
};

}  // namespace edgeworld
