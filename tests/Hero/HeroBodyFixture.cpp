/*
 * Builds a small world around the hero from text descriptions and loads it in one go. Objects and
 * skeletons are only queued as manifest text, so a test must add them, and set the hero's start
 * and tracks, before it calls LoadHero. That call adds the hero, his zones and the probe list,
 * loads everything, and only then fills in the object pointers. It finishes by giving him gravity
 * and running frames, so the test begins with a hero already in contact with his surroundings.
 */
#include "Hero/HeroBodyFixture.h"

#include <cstdio>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace herobody {

namespace {

// Fixed at eight digits; the ten characters and the terminator fit the buffer.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

}  // namespace

// The layout table is in place before the base set-up and is removed only after the base
// tear-down, so it covers the fixture's whole life.
void HeroBodyTest::SetUp() {
    AI_gppst_TestModelLayouts = kTestLayouts;
    ScriptModelTest::SetUp();
}

void HeroBodyTest::TearDown() {
    ScriptModelTest::TearDown();
    AI_gppst_TestModelLayouts = nullptr;
}

void HeroBodyTest::LoadHero(std::vector<std::string> values, std::string hero_fields) {
    scriptmodel::ModelObject h;
    h.name = "Hero";
    h.layout = "Tarvo";
    h.key = kHeroKey;
    h.body = true;
    h.position = hero_start;
    h.tracks = hero_tracks;
    h.zones = kHeroZoneSet;
    h.values = std::move(values);
    // His bounding box, which the broad phase pairs with what he may meet.
    h.fields = "box = -0.5 -0.5 0 0.5 0.5 1.8\n" + hero_fields;
    Add(h);
    // The zones are numbered by their order here, and the same text goes into both the definition
    // and the set. The first, the only one marked to collide, is centred at 0.5 with radius 0.5,
    // so it just reaches his feet.
    const std::string zones =
        "zone = sphere 0 0 0.5 0.5 collide\n"
        "zone = sphere 0 -0.1 1.6 0.3\n"
        "zone = box -0.3 -0.3 0 0.3 0.3 1.7\n"
        "zone = sphere 0 0 1 0.2\n"
        "zone = sphere 0 -0.1 1.2 0.3\n";
    AddManifest("[zonedef " + Hex(kHeroZoneDef) + "]\n" + zones + "\n" + "[zoneset " + Hex(kHeroZoneSet) +
                "]\ndefinition = " + Hex(kHeroZoneDef) + "\n" + zones + "\n" +
                "[cob " + Hex(kProbeCob) + "]\nbox = -0.1 -0.1 -50 0.1 0.1 -49.9\nmaterials = 0x0B100018\nmaterial = 1\n\n" +
                "[cobset " + Hex(kProbeCobSet) + "]\ncob = " + Hex(kProbeCob) + "\n\n" +
                "[object " + Hex(kProbeListKey) + "]\nworld = 0x0B100003\nname = \"RayList\"\n" +
                "identity = BaseObject ExtendedObject ColMap\nstatus = HasCobs KeepOverlap\nposition = 0 0 0\n" +
                "box = -20 -20 -2 20 20 6\ncobs = " + Hex(kProbeCobSet) + "\n");
    ASSERT_NO_FATAL_FAILURE(Load());
    RunFrames(1);
    hero = Object(kHeroKey);
    probe_list = Object(kProbeListKey);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(probe_list, nullptr);
    ASSERT_NE(InstanceOf(hero), nullptr);
    // Script code that looks for the main actor finds the hero in slot 0.
    AI_gpst_MainActors[0] = hero;
    // Gravity, as his set-up gives it: the collision pass then meets what
    // he stands on and against.
    DYN_tdst_Dynamics* dyna = OBJ_GetDynamics(hero);
    ASSERT_NE(dyna, nullptr);
    // The forces flag is added to those already set, and it comes before the gravity because that
    // is stored in the forces block checked next.
    DYN_ChangeFlags(dyna, dyna->ul_DynFlags | DYN_C_Flag_Forces, dyna->ul_DynFlags);
    ASSERT_NE(dyna->pst_Forces, nullptr);
    dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, -25.0f};
    RunFrames(2);
}

uint32_t HeroBodyTest::AddScripted(const std::string& name, const std::string& layout, MATH_tdst_Vector at,
                                   bool solid) {
    scriptmodel::ModelObject m;
    m.name = name;
    m.layout = layout;
    m.position = at;
    // Without solid, the object has only its name, layout and place, and no cobs to collide with.
    if (solid) {
        // Each solid object has cobs of its own: the fixture's tear-down frees
        // every object's set.
        const uint32_t cob = kSolidCob + 2 * solid_count_, set = cob + 1;
        // Counting up keeps the key pairs apart: the first object takes 0x0B1A0100 and 0x0B1A0101,
        // the second 0x0B1A0102 and 0x0B1A0103.
        ++solid_count_;
        m.fields = "identity+ = ColMap\nstatus = HasCobs\nbox = -0.4 -0.4 0 0.4 0.4 1.8\ncobs = " + Hex(set) + "\n";
        AddManifest("[cob " + Hex(cob) + "]\nbox = -0.4 -0.4 0 0.4 0.4 1.8\nmaterials = 0x0B100018\nmaterial = 1\n\n" +
                    "[cobset " + Hex(set) + "]\ncob = " + Hex(cob) + "\n");
    }
    return Add(m);
}

std::string HeroBodyTest::AddSkeleton(uint32_t first_key, int bones) {
    // A skeleton takes three keys plus one per bone, so four bones use first_key to first_key + 6.
    // Two skeletons in one test need ranges that do not overlap.
    const uint32_t group = first_key, list = first_key + 1, table = first_key + 2, models = first_key + 3;
    std::string text = "[group " + Hex(group) + "]\nlist = " + Hex(list) + "\nword = 0\n";
    for (int b = 0; b < bones; ++b) text += "member = " + Hex(models + b) + "\n";
    text += "\n[bonetable " + Hex(table) + "]\n";
    for (int b = 0; b < bones; ++b) text += "bone = " + std::to_string(b) + " " + std::to_string(b) + " 253\n";
    for (int b = 0; b < bones; ++b) {
        // The first key is part of the name, so bones of different skeletons do not share one.
        // Each bone sits 0.05 above the last, which puts bone 3 at 0.15.
        text += "\n[object " + Hex(models + b) + "]\nworld = 0x0B100003\nname = \"Bone" + Hex(first_key) + "_" +
                std::to_string(b) + "\"\nidentity = BaseObject ExtendedObject HasInitialMatrix\n"
                "status = HiddenAtLoad\nposition = 0 0 " + std::to_string(0.05 * b) + "\n";
    }
    AddManifest(text);
    return "skeleton = " + Hex(group) + "\nbones = " + Hex(table) + "\n";
}

MATH_tdst_Vector HeroPosition(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

}  // namespace herobody
