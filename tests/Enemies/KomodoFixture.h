#pragma once
// Worlds of the DrellKomodo tests: a column (a post carrying a line event
// of value 16 from z 0 to 12 at x 3) and a ladder (value 32, z 0 to 10 at
// x -3), one creature ("Komodo") of the real model with a zone set (zone 2
// its body, zone 3 its weapon), the hero (a Tarvo object at the hero's key
// with a body zone), the registry, the combat director, the climb-node
// manager ("Nodes") and a network of three linked nodes: N0 (2.45, 0, 2)
// and N1 (2.45, 0, 8) by the column, N2 (-3, 0, 5) by the ladder.

#include <cstdint>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"

struct NET_tdst_Network;

namespace komodotest {

constexpr float kColumnX = 3.0f;
constexpr float kLadderX = -3.0f;

class KomodoTest : public enemytest::EnemyTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Describes and loads the world.
    void Build();

    // The key of the creature function on its track (0 when empty, 1 for a
    // function of no creature key).
    uint32_t TrackKey(int track = 2, OBJ_tdst_GameObject* o = nullptr) const;
    // Runs a track function as the creature's track 2 would.
    void Run(int32_t (*track)(), OBJ_tdst_GameObject* o = nullptr) { RunAs(o ? o : komodo, track, 2); }
    // Empties the creature's track.
    void ClearTrack(int track = 2);
    int32_t Action() const;
    void SetAction(int32_t action);
    void EndAnimation();
    // Puts the creature there, its mv_Reference with it.
    void Put(MATH_tdst_Vector at);
    void Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector at);
    void Look(OBJ_tdst_GameObject* o, MATH_tdst_Vector sight);
    // A collision report of the flags for the creature, as this frame's
    // collision step would have left it.
    void Report(uint32_t flags);
    // The creature's occupation marks: the node's own flag 1 and that of the
    // link from `from` to it.
    static bool Marked(OBJ_tdst_GameObject* node);
    int32_t LinkFlags(OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to) const;
    NET_tdst_Network* Network() const;
    // The manager's column 0 is the column post with N0 and N1; its
    // network word is the nodes' network.
    void SetUpManager();

    OBJ_tdst_GameObject* komodo = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* column = nullptr;
    OBJ_tdst_GameObject* ladder = nullptr;
    OBJ_tdst_GameObject* manager = nullptr;
    OBJ_tdst_GameObject* node[3] = {};
};

// Every track key of the creature, in key-table order.
const std::vector<uint32_t>& KomodoKeys();

}  // namespace komodotest
