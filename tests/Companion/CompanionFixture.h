#pragma once
// A world for the companion: her object (her layout, a body, an action kit)
// beside the player, GameState, Global, the actor registry and director,
// the camera object that takes her death message, the in-game menu object
// and order objects of the order layout. Her error reports are kept for the
// test to read. Procedures are called on her directly; tracks run when the
// test puts them on her tracks.

#include <array>
#include <string>
#include <vector>

#include "GameScripts/Companion/NALmodelLayout.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "fixtures/ScriptModelFixture.h"

struct OBJ_tdst_GameObject;
struct AI_Function;

namespace companiontest {

constexpr uint32_t kMenuKey = 0x0e0001f6u;

struct World {
    // Lines of a "[grid]" section; empty: the world has no grid.
    std::string grid;
    // Her tracks 0-4 (keys), her initial values, her place.
    std::array<uint32_t, 5> tracks{};
    std::vector<std::string> values;
    MATH_tdst_Vector at{0.0f, 0.0f, 0.0f};
    MATH_tdst_Vector player_at{3.0f, 0.0f, 0.0f};
    int orders = 3;
    // GameState's initial values.
    std::vector<std::string> state;
    // Further lines of her object (a skeleton).
    std::string fields;
    // A collision box of her own (rays meet her: the player's line of sight).
    bool cob = false;
};

class CompanionTest : public scriptmodel::ScriptModelTest {
protected:
    void Build(const World& world = {});
    void TearDown() override;

    OBJ_tdst_GameObject* her = nullptr;
    OBJ_tdst_GameObject* player = nullptr;
    OBJ_tdst_GameObject* camera = nullptr;
    OBJ_tdst_GameObject* state = nullptr;
    OBJ_tdst_GameObject* registry = nullptr;
    std::vector<OBJ_tdst_GameObject*> orders;
    // A plain object to walk to.
    OBJ_tdst_GameObject* target = nullptr;
    // Her face object (an action kit; her mk_FaceObject).
    OBJ_tdst_GameObject* face = nullptr;

    // Whether she started talking since the last call (her face shows
    // action 22); the talk is taken back so that the next one shows. The
    // seconds the talk was to last go to *seconds.
    bool TakeTalk(float* seconds = nullptr);

    // Stands her (and her kept position) at a place.
    void Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector p);
    // Fills order slot i with the order object (null empties it).
    void SetSlot(int i, OBJ_tdst_GameObject* order);
    OBJ_tdst_GameObject* Slot(int i) const { return GetObject(her, "mk_OrderSlot", i); }
    // A message as a sender would put it in her box.
    void Send(int32_t type, int32_t id, OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* second = nullptr,
              int32_t param = 0);
    int Action() const;
    // Her model's function bound to the key, and a track of hers given it
    // (null clears the track).
    static AI_Function* Fn(uint32_t key);
    void PutTrack(int track, uint32_t key);
    AI_Function* TrackOf(int track) const;
    // Messages of the type waiting in an object's box.
    static int Waiting(OBJ_tdst_GameObject* o, int32_t type);
    // The reports since the last call.
    static std::vector<std::string> TakeReports();
    static bool Reported(const std::string& text);
};

}  // namespace companiontest
