/*
 * Checks the script value types: the number, size and copy routine behind each table index, and
 * the copy of object references. The size test walks a list of expected values and runs each copy
 * between two pattern-filled buffers. The object test points the global pair of main actors at two
 * fresh objects in turn, because the copy reads that pair at the moment it runs. The last test
 * checks which type numbers count as keys.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace {

// Every type copies exactly its declared size: a copy into a variable never
// reaches its neighbours (type 132 declares 4 bytes and copies 4).
TEST(ScriptTypes, EachTypeCopiesItsSizeAndNoMore) {
    const struct {
        int index;
        int number;
        uint32_t size;
    } expected[] = {{0, 32, 4},   {1, 33, 4},   {2, 34, 4},   {3, 37, 12},  {4, 38, 4},   {5, 39, 4},   {7, 41, 52},
                    {8, 42, 4},   {9, 43, 4},   {10, 44, 8},  {11, 45, 4},  {12, 46, 4},  {13, 47, 4},  {14, 48, 4},
                    {15, 50, 8},  {16, 124, 12}, {23, 131, 12}, {24, 132, 4}, {25, 133, 12}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.number);
        EXPECT_EQ(AI_w_TypeNumber(e.index), e.number);
        EXPECT_EQ(AI_ul_TypeSize(e.index), e.size);
        EXPECT_EQ(AI_i_TypeIndexFromNumber(e.number), e.index);
        // The source holds 1 to 64 and the destination 0xCC (204), so a stray copied byte always
        // differs from the fill. 64 bytes leave 12 to watch behind the largest listed type, 52.
        std::array<uint8_t, 64> source{}, destination{};
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i + 1);
        destination.fill(0xCC);
        AI_gast_Types[e.index].pfn_Copy(source.data(), destination.data());
        EXPECT_EQ(std::memcmp(destination.data(), source.data(), e.size), 0);
        for (size_t i = e.size; i < destination.size(); ++i) ASSERT_EQ(destination[i], 0xCC) << i;
    }
    // 49 lies between the listed numbers 48 and 50 but has no type; an unknown number gives -1,
    // not a neighbour's index.
    EXPECT_EQ(AI_i_TypeIndexFromNumber(49), -1);
}

// An object value 1 or 2 means whichever objects are main actors when it is
// read; 0 and other values copy unchanged.
TEST(ScriptTypes, ObjectCopyResolvesTheMainActorsOfTheMoment) {
    OBJ_tdst_GameObject* hero = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* other = OBJ_GameObject_Create(0);
    const uint32_t hero_address = plat::ToEngineAddress(hero);
    const uint32_t other_address = plat::ToEngineAddress(other);
    const struct {
        uint32_t value;
        OBJ_tdst_GameObject* actor0;
        OBJ_tdst_GameObject* actor1;
        uint32_t expected;
    } cases[] = {
        {1, hero, other, hero_address}, {2, hero, other, other_address}, {1, other, hero, other_address},
        {2, nullptr, nullptr, 0},       {0, hero, other, 0},             {hero_address, other, other, hero_address},
    };
    for (const auto& c : cases) {
        AI_gpst_MainActors[0] = c.actor0;
        AI_gpst_MainActors[1] = c.actor1;
        // Starts as neither 0 nor a small value, so the cases that expect 0 pass only if the copy
        // really writes it.
        uint32_t out = 0xDEADBEEF;
        AI_gast_Types[AI_C_TypeIndex_GameObject].pfn_Copy(&c.value, &out);
        EXPECT_EQ(out, c.expected) << c.value;
    }
    // The pair is global, so it is cleared before the objects it points to are removed.
    AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    OBJ_GameObject_Remove(hero, 0);
    OBJ_GameObject_Remove(other, 0);
}

TEST(ScriptTypes, KeyTypesAreTheFiveThatHoldKeys) {
    for (int n = 0; n < 140; ++n) EXPECT_EQ(AI_IsKeyType(n), n == 39 || n == 40 || n == 42 || n == 43 || n == 47) << n;
}

}  // namespace
