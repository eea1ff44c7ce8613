#pragma once
// A world for the camera's shared procedures: the camera object, a player
// of the hero's model (only the variables the camera reads, at the hero's
// offsets), camera zones, the objects shown and hidden with the player,
// and cob blockers whose materials carry the element words the camera's
// ray filters read. The procedures are called directly, as the camera's
// tracks call them; the frame time is the test's.

#include <cstdint>
#include <string>
#include <vector>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "fixtures/ScriptModelFixture.h"

namespace camplace {

constexpr uint32_t kCameraKey = 0xcc000403u;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kDirectorKey = 0x08002717u;
constexpr uint32_t kAttachedItemKey = 0x130033fdu;
constexpr uint32_t kWithPlayerAKey = 0x330005ecu;
constexpr uint32_t kWithPlayerBKey = 0x3f000e2fu;
// The light on the player's second weapon, shown and hidden with it.
constexpr uint32_t kSecondWeaponLightKey = 0x2e010f40u;
// Functions the procedures put on or look for on track 2.
constexpr uint32_t kZoneCameraKey = 0xb6002512u;
constexpr uint32_t kCombatOrbitKey = 0x5500003eu;
constexpr uint32_t kTransitionKey = 0x55000040u;
constexpr uint32_t kExternalTrackKey = 0x5500011bu;
constexpr uint32_t kHoldKey = 0x32000451u;

// Element words of the blockers' materials.
enum : int32_t {
    kWordPlain = 0,
    kWordSeeThrough = 0x400,
    kWord20 = 0x20,
    kWordGroupE = 0xe,
};

class CameraProcedures : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // ------------------------------------------------------------ before Load
    // The camera at a position, with initial values ("NAME VALUE...").
    void AddCamera(MATH_tdst_Vector position, std::vector<std::string> values = {}, bool zones = false);
    void AddPlayer(MATH_tdst_Vector position, std::vector<std::string> values = {});
    uint32_t AddZone(const std::string& name, MATH_tdst_Vector position, std::vector<std::string> values = {});
    // A box blocker (world corners) whose cob's material has the word; with
    // `acting` it has an action kit, so that an action can play on it.
    uint32_t AddBlocker(const std::string& name, MATH_tdst_Vector min, MATH_tdst_Vector max, int32_t word,
                        bool acting = false);
    // Builds the world; the camera, the player (when added) and the view's
    // starting field of view are then at hand.
    void LoadWorld();

    // ------------------------------------------------------------ after Load
    void SetFrameTime(float seconds);
    void SetClock(float seconds);
    MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) const;
    void PutAt(OBJ_tdst_GameObject* o, MATH_tdst_Vector position);
    bool Hidden(OBJ_tdst_GameObject* o) const;
    // The error reports made since the test began (or the last clear).
    static std::vector<std::string>& Reports();

    OBJ_tdst_GameObject* camera = nullptr;
    OBJ_tdst_GameObject* player = nullptr;

private:
    uint32_t next_ = 0x0B200010u;
    bool materials_ = false;
};

float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);

}  // namespace camplace
