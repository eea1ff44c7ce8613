#pragma once
// The hero on the script-model fixture, for the tests of his zones, probes,
// weapons and body effects: his object (key 0xCC000431, model 0xCC000230)
// on a body with five detection zones, the object list his probe rays test
// (key 0x330057FD), and plain objects the procedures name by key.

#include <array>
#include <string>
#include <vector>

#include "Hero/HeroBodyLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "fixtures/ScriptModelFixture.h"

namespace herobody {

constexpr uint32_t kHeroKey = 0xCC000431u;
constexpr uint32_t kProbeListKey = 0x330057FDu;
// The hero's zone set: zones 0 to 4, small spheres about him.
constexpr uint32_t kHeroZoneDef = 0x0B1A0001u, kHeroZoneSet = 0x0B1A0002u;
// The probe list's cob, far below: its bounding box over the quay takes the
// ground and the walls into its partner list.
constexpr uint32_t kProbeCob = 0x0B1A0003u, kProbeCobSet = 0x0B1A0004u;
// Cobs of solid test objects: two keys each from here.
constexpr uint32_t kSolidCob = 0x0B1A0100u;

class HeroBodyTest : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Describes the hero (his initial values other than the table's), the
    // probe list and `plain` objects named by key, loads, and runs a first
    // frame so that the post-load events have run.
    void LoadHero(std::vector<std::string> values = {}, std::string hero_fields = {});

    // A scripted object of a test layout ("BrainNew" and "BrainOld": the
    // enemy brain's two model keys; "Other": another model) at the place;
    // solid: with a box of cobs the hero's body meets. Before LoadHero.
    uint32_t AddScripted(const std::string& name, const std::string& layout, MATH_tdst_Vector at, bool solid);

    // Describes a skeleton of `bones` bones (each bone a hidden copy of a
    // model of its own), its group and its bone table at keys from
    // `first_key` on; returns the lines that give an object that skeleton.
    std::string AddSkeleton(uint32_t first_key, int bones);

    // Where the hero starts (before LoadHero).
    MATH_tdst_Vector hero_start{0.0f, 0.0f, 0.0f};
    // The functions his five tracks run (0: none), by key (before LoadHero).
    std::array<uint32_t, 5> hero_tracks{};

    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* probe_list = nullptr;

private:
    uint32_t solid_count_ = 0;
};

MATH_tdst_Vector HeroPosition(OBJ_tdst_GameObject* o);

}  // namespace herobody
