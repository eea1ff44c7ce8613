#pragma once
// An enemy brain on the script-model fixture for the decision tests: its
// object with an action kit, the director, global and rewind-manager
// objects it names by key, a foe to target, and the tracks a test asks
// for. Functions the model only switches to are recorders.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "fixtures/ScriptModelFixture.h"

namespace enemydecide {

// The foe's model: a creature of a model the director knows by key, whose
// life (a float) it reads at its place, so that a test gives the foe a life.
// A test with test layouts of its own lists this one among them.
extern const AI_tdst_ModelLayout kFoeLayout;

class DecisionTest : public scriptmodel::ScriptModelTest {
public:
    using ScriptModelTest::Answer;
    using ScriptModelTest::CallsOf;
    using ScriptModelTest::RunFrames;

protected:
    void SetUp() override;
    void TearDown() override;

public:

    struct Setup {
        std::array<uint32_t, 5> tracks{};
        std::vector<std::string> values;
        int actions = 170;
        // Further lines of the enemy's object section (its bounds...).
        std::string fields;
        // Actions of the kit made of several items (action -> item flags).
        std::map<int, std::vector<int>> action_items;
        // Two waypoints of one network, "WpA" and "WpB", linked both ways.
        bool network = false;
    };
    // Adds the enemy (at the origin), its foe at (3, 0, 0) (a creature of
    // life 0 until a test gives it one) and the objects
    // named by key, and loads.
    void LoadEnemy(const Setup& setup);
    void LoadEnemy() { LoadEnemy(Setup{}); }
    // Adds another object of the enemy brain's model (before LoadEnemy),
    // knowing the same functions, with further lines of its section.
    void AddOtherBrain(const std::string& name, MATH_tdst_Vector at, const std::string& fields = {});

    // The enemy's variable at a layout offset (arrays from their _Data).
    template <typename T>
    T& V(int32_t offset) {
        return *reinterpret_cast<T*>(InstanceOf(enemy)->pc_VarsBuffer + offset);
    }
    template <typename T>
    T& E(int32_t data, int32_t i) {
        return *reinterpret_cast<T*>(InstanceOf(enemy)->pc_VarsBuffer + data + i * int32_t(sizeof(T)));
    }
    int32_t& I(int32_t offset) { return V<int32_t>(offset); }
    // The director's variable by its layout name.
    void SetDirectorInt(std::string_view name, int32_t value) { SetInt(director, name, value); }
    float& F(int32_t offset) { return V<float>(offset); }
    MATH_tdst_Vector& Vc(int32_t offset) { return V<MATH_tdst_Vector>(offset); }

    // Wait actions, attack actions (with reach and flag words), then the
    // action list built from them.
    void SetActions(std::vector<int32_t> waits, std::vector<int32_t> attacks, std::vector<float> reach = {},
                    std::vector<int32_t> flags = {});
    // The engine address of an object, as references are stored.
    static uint32_t Ref(const OBJ_tdst_GameObject* o);
    void TargetFoe();
    // The foe's life as the director reads it.
    void SetFoeLife(float life);
    // The director gives the foe a ring (so that its target choice may pick
    // it) and the foe is active; the enemy's selection flags become
    // `select_flags` (the foe has no collision body for a sight ray to meet).
    void RingFoe(int32_t select_flags);
    // The foe is given a ring and the enemy holds its slot 0 with this
    // ready flag; the flag and its time as the director keeps them.
    // The enemy (active) stands by waypoint WpA, whose network's next node
    // is WpB: a go-to-node order the director gives leads there.
    void NodeOrders();
    OBJ_tdst_GameObject* Waypoint(const char* name) const { return Object(name); }
    void FreeFoeSlots();
    void HoldFoeSlot(int32_t ready) { HoldSlotOn(foe, ready); }
    // The same on another target, the only one of the director's layout.
    void HoldSlotOn(OBJ_tdst_GameObject* target, int32_t ready);
    // The director lets its first target be attacked now.
    void AllowAttacksOnTarget0();
    // Puts the target (the foe when none is set) within the enemy's attack
    // reach by the mean of its offset (`in`), or out of it: the reach 3 and
    // a mean distance of 1 or 4, no zone, a node (the foe when none is set)
    // whose height band holds the enemy. The layout slot is the test's.
    void PlaceInAttackRange(bool in);
    int32_t FoeSlotReady() const;
    float FoeSlotReadyTime() const;
    // The function a key names in the loaded data.
    static AI_Function* FunctionOf(uint32_t key);
    AI_Function* Track(int n) const { return InstanceOf(enemy)->apst_Tracks[n]; }
    // The end flag of the kit's first animation layer.
    void SetLayerEnded(bool ended);
    // The value word of every item of the kit's current action (so of the
    // item that follows the current one).
    void SetItemValues(uint16_t value);
    int32_t KitAction() const;
    float Now() const;

    // A skeleton of `bones` bones, bone b at (0, b, 1) with the id b (the
    // last one `last_id` when it is given), described from the key on; the
    // answer is the lines of the enemy's section that give it.
    std::string Skeleton(uint32_t first_key, int bones, int last_id = -1,
                         const char* identity = "BaseObject ExtendedObject HasInitialMatrix");

    // What the diagnostic hook was told since the last clear.
    static std::vector<std::string>& Reports();

    OBJ_tdst_GameObject* enemy = nullptr;
    OBJ_tdst_GameObject* foe = nullptr;
    OBJ_tdst_GameObject* director = nullptr;
    OBJ_tdst_GameObject* global = nullptr;
};

// Manifest sections of the three hit-mark objects (0x2e004ed2, 0x2e004edb
// and 0x33000baa), each with a particle visual that keeps its entries.
std::string HitMarkObjects();
// The entries an effect object was given since the load (position and
// axes of each), oldest first.
struct VisualEntry {
    MATH_tdst_Vector at, first, second, third;
};
std::vector<VisualEntry> VisualEntriesOf(const OBJ_tdst_GameObject* effect);

// The object touches ground of the material byte in this frame: a ground
// report (flag 64) is added to the current world's reports.
void AddGroundReport(OBJ_tdst_GameObject* o, uint8_t material_byte);

// Keys of the model's functions that are not compiled here: recorders.
extern const uint32_t kRecordedTrackKeys[];
extern const size_t kRecordedTrackKeyCount;

}  // namespace enemydecide
