/*
 * Writes the edge world as manifest text and loads the hero into it. LoadEdgeHero lists the
 * standard blocks, appends the test's extra ones, adds the markers, the companion and the ray
 * list, then loads, places the hero and runs a frame. Blocks get their keys by position in that
 * list, and ExtraBlock computes the same keys again, so both must agree on the order and the
 * spacing. A test fills the extra blocks before loading; placing and the queries need the hero
 * loaded first.
 */
#include "Hero/EdgeWorld.h"

#include <cstdio>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace edgeworld {

namespace {

// Each block takes three keys in a row from here: object, collision box, box set. The ledge has
// 0x0B1C0001 to 0x0B1C0003, the high kit starts at 0x0B1C0004, the low wall at 0x0B1C0007 and the
// first extra block at 0x0B1C000A.
constexpr uint32_t kFirstKey = 0x0B1C0001u;
constexpr uint32_t kMarkers[] = {0xBB0000D9u, 0xBB0000DAu, 0xBB0000DBu, 0xBB0000DCu, 0xBB0000DDu};
constexpr uint32_t kRayList = 0x330057FDu;
// Must equal the number of blocks LoadEdgeHero lists itself, or ExtraBlock returns the wrong
// objects.
constexpr size_t kStandardBlocks = 3;  // ledge, high kit, low wall

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Six significant digits, so 2.3f is written as 2.3 and not with its binary rounding tail.
std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string Box(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return Num(a.x) + " " + Num(a.y) + " " + Num(a.z) + " " + Num(b.x) + " " + Num(b.y) + " " + Num(b.z);
}

}  // namespace

void EdgeWorldTest::AddBlock(const Block& b, uint32_t key) {
    const uint32_t cob = key + 1, set = key + 2;
    std::string materials = "0x0B100018";
    std::string text;
    // A block with its own flags gets its own material list. Setting bit 16 moves that key away
    // from the block keys: 0x0B1C0001 gives 0x0B1D0001.
    if (b.material_flags) {
        materials = Hex(key | 0x00010000u);
        text = "[materials " + materials + "]\nmaterial = 1 " + std::to_string(b.material_flags) + " own\n\n";
    }
    text += "[cob " + Hex(cob) + "]\nbox = " + Box(b.min, b.max) + "\nmaterials = " + materials + "\nmaterial = 1\n";
    for (const std::string& l : b.lines) text += "line = " + l + "\n";
    text += "\n[cobset " + Hex(set) + "]\ncob = " + Hex(cob) + "\n\n";
    // Only the x values of the volume are compared: left at zero they are equal, and the collision
    // box serves as the object's volume too.
    text += "[object " + Hex(key) + "]\nworld = 0x0B100003\nname = \"" + b.name +
            "\"\nidentity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\nposition = 0 0 0\nbox = " +
            (b.bv_min.x == b.bv_max.x ? Box(b.min, b.max) : Box(b.bv_min, b.bv_max)) + "\ncobs = " + Hex(set) + "\n";
    AddManifest(text);
}

void EdgeWorldTest::LoadEdgeHero(scriptmodel::ModelObject hero, MATH_tdst_Vector at, MATH_tdst_Vector sight) {
    const std::string top = Num(kLedgeTop);
    std::vector<Block> blocks = {
        {"Ledge", {3, -4, 0}, {4, 4, kLedgeTop},
         {"3 -4 " + top + " 3 4 " + top + " 0x1000A -1 0 0 7", "3 4 " + top + " 4 4 " + top + " 0x1000A 0 1 0 7"}},
        {"HighKit", {3, -8, 0}, {4, -4, kLedgeTop}, {"3 -8 " + top + " 3 -4 " + top + " 0x80000 -1 0 0"}},
        {"LowWall", {-6, -4, 0}, {-5, 4, kLedgeTop}, {"-5 4 " + top + " -5 -4 " + top + " 0x2403 1 0 0"}},
    };
    // The extra blocks go last, so the standard ones keep their keys whatever a test adds.
    blocks.insert(blocks.end(), extra.begin(), extra.end());
    uint32_t key = kFirstKey;
    for (const Block& b : blocks) {
        AddBlock(b, key);
        key += 3;
    }
    for (uint32_t m : kMarkers) AddPlain("Marker" + Hex(m), {0, 0, -10}, m);
    const uint32_t companion_key = AddPlain("Companion", {-15, -15, 0});
    // The ray list's own cob lies far below; its box over the floor takes
    // the blocks into its partner list.
    AddManifest("[cob " + Hex(key + 1) + "]\nbox = -0.1 -0.1 -50 0.1 0.1 -49.9\nmaterials = 0x0B100018\nmaterial = 1\n\n" +
                "[cobset " + Hex(key + 2) + "]\ncob = " + Hex(key + 1) + "\n\n" + "[object " + Hex(kRayList) +
                "]\nworld = 0x0B100003\nname = \"RayList\"\nidentity = BaseObject ExtendedObject ColMap\n"
                "status = HasCobs KeepOverlap\nposition = 0 0 0\nbox = -20 -20 -2 20 20 6\ncobs = " +
                Hex(key + 2) + "\n");
    hero.position = at;
    ASSERT_NO_FATAL_FAILURE(LoadHero(hero));
    ledge = Object(kFirstKey);
    ASSERT_NE(ledge, nullptr);
    companion = Object(companion_key);
    ASSERT_NE(companion, nullptr);
    // The message box and main actor slot 1 need the loaded companion, so they are set only now;
    // TearDown clears the slot again.
    AI_EvalFunc_MSGBoxEnable_C(companion);
    AI_EvalFunc_AIMainActorSet_C(companion, 1);
    ASSERT_NO_FATAL_FAILURE(Gravity());
    Place(at, sight);
    RunFrames(1);
}

void EdgeWorldTest::Place(MATH_tdst_Vector at, MATH_tdst_Vector sight) {
    AI_EvalFunc_OBJPosSet_C(hero, &at);
    // Not swept from where he was: the collision pass starts here.
    AI_EvalFunc_COLPrevMatrixPosSet_C(hero, &at);
    const MATH_tdst_Vector up{0, 0, 1};
    AI_EvalFunc_OBJBankingSightSet_C(hero, &up, &sight);
    const MATH_tdst_Vector zero{0, 0, 0};
    AI_EvalFunc_DYNSpeedSet_C(hero, &zero);
}

std::vector<int32_t> EdgeWorldTest::CompanionMessages() const {
    std::vector<int32_t> ids;
    const int32_t n = AI_EvalFunc_MSGCount_C(companion);
    for (int32_t i = 0; i < n; ++i) ids.push_back(AI_EvalFunc_MSGGet_C(companion, i)->i_Id);
    return ids;
}

// The slot is released before the base class takes the world down, so it does not go on naming
// this test's companion.
void EdgeWorldTest::TearDown() {
    AI_EvalFunc_AIMainActorClear_C(1);
    HeroTest::TearDown();
}

// Extra block 1 is the fifth block, so its object lies 3 * (3 + 1) = 12 keys after the first, at
// 0x0B1C000D.
OBJ_tdst_GameObject* EdgeWorldTest::ExtraBlock(size_t i) const {
    return Object(kFirstKey + 3u * uint32_t(kStandardBlocks + i));
}

float EdgeWorldTest::Now() const { return AI_EvalFunc_TIMEGet_C(); }

MATH_tdst_Vector EdgeWorldTest::Where() const {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(hero, &p);
    return p;
}

}  // namespace edgeworld
