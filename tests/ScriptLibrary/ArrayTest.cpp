// Array searches, object filters and bit arrays, through the table handlers
// on script arrays and through the direct bodies.

#include <bit>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "LibraryFixture.h"

namespace libtest {
namespace {

using Arrays = LibraryTest;

// A search compares raw 32-bit words, so Float(2.0f), whose bits are 0x40000000, does not match
// the stored integer 2 unless the handler converts the value first. A miss gives -1, and of two
// equal elements the lower index is the answer.
TEST_F(Arrays, FindComparesBitsUnlessTheValueIsConvertedFirst) {
    struct Case {
        const char* what;
        std::string value;
        int id;
        int32_t count;
        int32_t expected;
    };
    const Case cases[] = {
        {"float 2.0 is not the integer 2", Float(2.0f), 10506, 4, -1},
        {"the integer 2 is found", Int(2), 10506, 4, 2},
        {"converted first, 2.0 finds 2", Float(2.0f), 10523, 4, 2},
        {"10525 is the same handler", Float(2.0f), 10525, 4, 2},
        {"the count limits the search", Int(2), 10506, 2, -1},
        {"a count beyond the array stops at its end", Int(99), 10506, 50, -1},
    };
    for (const Case& c : cases) {
        // The text has to be built before the size is patched, because Array also sets the size
        // word that sits in front of the elements. Patching it from 5 to 4 leaves 99 in memory but
        // outside the array, so finding it would mean the search had trusted the count of 50.
        const std::string text = Array(0, {7, 5, 2, 2, 99}) + "";
        // Element 4 (99) lies past a four-element array's end.
        std::memcpy(instance->pc_VarsBuffer, "\4\0\0\0", 4);
        EXPECT_EQ(RunInt(text + Int(c.count) + c.value + "func " + std::to_string(c.id) + "\n"), c.expected)
            << c.what;
    }
    // The masked search compares element & mask with the value: 0xF1 & 0xF0 is 0xF0, a miss, and
    // 0x30 & 0xF0 is 0x30, so index 1. With mask 0 and value 0 the first element already matches.
    EXPECT_EQ(RunInt(Array(0, {0xF1, 0x30}) + Int(2) + Int(0xF0) + Int(0x30) + "func 10524\n"), 1);
    EXPECT_EQ(RunInt(Array(0, {0xF1, 0x30}) + Int(2) + Int(0) + Int(0) + "func 10524\n"), 0);
    EXPECT_EQ(RunInt(Array(0, {0xF1, 0x30}) + Int(2) + Int(0xF) + Int(2) + "func 10524\n"), -1);
}

TEST_F(Arrays, BitFieldsTakeCountBitsFromTheShift) {
    struct Case {
        int32_t value, shift, count, expected;
    };
    // The result is the shifted value cut to count bits: 0x12345678 >> 8 ends in 0x56. Where shift
    // plus count reaches 32, as in {0, 32} and {16, 16}, the expected answer is 0, while {4, 27}
    // stops one bit short and yields 27 ones.
    const Case cases[] = {
        {0x12345678, 8, 8, 0x56}, {0x12345678, 0, 32, 0}, {0x12345678, 16, 16, 0},
        {0x12345678, 0, 4, 0x8},  {0x12345678, 28, 3, 0x1}, {-1, 4, 27, 0x7FFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunInt(Int(c.value) + Int(c.shift) + Int(c.count) + "func 10522\n"), c.expected)
            << c.shift << " " << c.count;
        // The direct body gets the same rows as the table handler, so the two cannot drift apart
        // unnoticed.
        EXPECT_EQ(AI_EvalFunc_ARRBitFieldGet_C(c.value, c.shift, c.count), c.expected);
    }
}

TEST_F(Arrays, NearestSkipsEmptyEntriesAndKeepsTheLowestIndexOnTies) {
    OBJ_tdst_GameObject* a = Make(objtest::kBase, V(3, 0, 0));
    OBJ_tdst_GameObject* b = Make(objtest::kBase, V(-3, 0, 0));
    OBJ_tdst_GameObject* c = Make(objtest::kBase, V(0, 2, 0));
    // Both 0 and 0xFFFFFFFF count as empty entries. The objects at indices 1 and 3 are each 3 away
    // from the origin, and the tie goes to index 1.
    EXPECT_EQ(RunInt(Array(0, {0, Word(a), 0xFFFFFFFFu, Word(b)}) + Int(4) + Vec(0, 0, 0) + "func 10500\n"), 1);
    EXPECT_EQ(RunInt(Array(0, {Word(a), Word(b), Word(c)}) + Int(3) + Vec(0, 0, 0) + "func 10500\n"), 2);
    EXPECT_EQ(RunInt(Array(0, {0, 0xFFFFFFFFu}) + Int(2) + Vec(0, 0, 0) + "func 10500\n"), -1);
    EXPECT_EQ(RunInt(Array(0, {}) + Int(0) + Vec(0, 0, 0) + "func 10500\n"), -1);
    const uint32_t words[] = {Word(a), Word(b), Word(c)};
    const MATH_tdst_Vector p = V(-2, 0, 0);
    // From (-2, 0, 0) the distances are 5, 1 and about 2.8, so index 1 wins.
    EXPECT_EQ(AI_EvalFunc_ARRNearestObjectFind_C(words, 3, &p), 1);
}

TEST_F(Arrays, BestAlignedScansDownwardsAndWeighsDistance) {
    OBJ_tdst_GameObject* near = Make(objtest::kBase, V(2, 1, 0));
    OBJ_tdst_GameObject* far = Make(objtest::kBase, V(4, 2, 0));
    OBJ_tdst_GameObject* ahead = Make(objtest::kBase, V(10, 0, 0));
    OBJ_tdst_GameObject* at_origin = Make(objtest::kBase, V(0, 0, 0));
    // The second vector is 5 long, so these calls also cover a direction that is not of unit
    // length.
    const std::string along_x = Vec(0, 0, 0) + Vec(5, 0, 0);
    // Equally aligned: the higher index.
    EXPECT_EQ(RunInt(Array(0, {Word(near), Word(far)}) + Int(2) + along_x + Float(0) + "func 10505\n"), 1);
    // Every entry skipped: count - 1.
    EXPECT_EQ(RunInt(Array(0, {0, 0}) + Int(2) + along_x + Float(0) + "func 10505\n"), 1);
    // An object standing exactly at the origin has no direction to compare, so it ends like the
    // skipped entries: count - 1, here 1. The same rule gives -1 for a count of 0, so a
    // non-negative answer does not prove that a candidate was found.
    EXPECT_EQ(RunInt(Array(0, {Word(at_origin), 0}) + Int(2) + along_x + Float(0) + "func 10505\n"), 1);
    EXPECT_EQ(RunInt(Array(0, {}) + Int(0) + along_x + Float(0) + "func 10505\n"), -1);
    // Without a weight distance does not matter: the object 10 away has cosine 1 and beats the
    // near one at about 0.89, even though the downward scan meets it last.
    EXPECT_EQ(RunInt(Array(0, {Word(ahead), Word(near)}) + Int(2) + along_x + Float(0) + "func 10505\n"), 0);
    // A weight makes the nearer of two slightly less aligned objects win.
    EXPECT_EQ(RunInt(Array(0, {Word(near), Word(ahead)}) + Int(2) + along_x + Float(1.0f) + "func 10505\n"), 0);
}

TEST_F(Arrays, BestAlignedByVolumeNormalisesTheCallersDirection) {
    OBJ_tdst_GameObject* a = Make(objtest::kBase, V(0, 5, 0));
    OBJ_tdst_GameObject* b = Make(objtest::kBase, V(5, 0, 0));
    const uint32_t words[] = {Word(a), Word(b)};
    MATH_tdst_Vector direction = V(0, 4, 0);
    const MATH_tdst_Vector origin = V(0, 0, 0);
    EXPECT_EQ(AI_EvalFunc_ARRBestAlignedBVFind_C(words, 2, &origin, &direction, 0.0f), 0);
    // The body writes through the direction pointer, turning (0, 4, 0) into (0, 1, 0). A caller
    // that needs the original length must keep its own copy.
    EXPECT_FLOAT_EQ(direction.y, 1.0f);
}

TEST_F(Arrays, FiltersKeepPassingObjects) {
    OBJ_tdst_GameObject* dyn = Make(objtest::kBase | OBJ_C_IdentityFlag_Dyna);
    OBJ_tdst_GameObject* plain = Make(objtest::kBase);
    OBJ_tdst_GameObject* lit = Make(objtest::kBase | OBJ_C_IdentityFlag_Lights);
    // By identity flags, in order, packed at the front; the rest untouched.
    EXPECT_EQ(RunInt(Int(0) + Array(0, {Word(plain), Word(dyn), 0, Word(lit)}) + Int(4) + Int(0x10) +
                     Int(OBJ_C_IdentityFlag_Dyna | OBJ_C_IdentityFlag_Lights) + "func 10502\n"),
              1);
    // The one passing object is copied from slot 1 to slot 0, and slot 1 keeps its old word. After
    // this filter the returned count, not the array's contents, tells how many entries are valid.
    EXPECT_EQ(Element(0, 0), Word(dyn));
    EXPECT_EQ(Element(0, 1), Word(dyn));
    EXPECT_EQ(Element(0, 3), Word(lit));
    // Two zero masks let nothing through; they do not mean "no filter".
    EXPECT_EQ(RunInt(Int(0) + Array(0, {Word(plain), Word(dyn)}) + Int(2) + Int(0) + Int(0) + "func 10502\n"), 0);
    // By status flags, masks limited to 0xFF00.
    plain->ul_StatusFlags |= 0x0200;
    // Of 0x10200 the limit leaves 0x0200, the status bit just given to the plain object.
    EXPECT_EQ(RunInt(Int(0) + Array(0, {Word(dyn), Word(plain)}) + Int(2) + Int(0) + Int(0x10200) + "func 10504\n"),
              1);
    EXPECT_EQ(Element(0, 0), Word(plain));
    // The object filter: failures (a null entry among them) move behind the count.
    EXPECT_EQ(RunInt(Array(0, {Word(plain), 0, Word(dyn), Word(lit)}) + Int(4) + Int(OBJ_C_IdentityFlag_Dyna) +
                     Int(0) + Int(0) + "func 10521\n"),
              1);
    EXPECT_EQ(Element(0, 0), Word(dyn));
    // Kind 10 wants every bit of the include mask.
    uint32_t words[] = {Word(dyn), Word(plain)};
    // The plain object shares the base bits but lacks Dyna, so a test for any common bit would
    // return 2 here.
    EXPECT_EQ(AI_EvalFunc_ARRObjectsFilter_C(words, 2, objtest::kBase | OBJ_C_IdentityFlag_Dyna, 0, 10), 1);
    EXPECT_EQ(words[0], Word(dyn));
}

TEST_F(Arrays, BitsSetClearToggleAndTest) {
    const std::string bits = Array(0, {0, 0});
    // Bit n lives in word n / 32 at position n % 32: bit 33 is bit 1 of word 1, which reads as 2.
    Run(object, bits + Int(33) + "func 10507\n");
    EXPECT_EQ(Element(0, 1), 2u);
    // Ref names the array already in the variables, so the bits left by the previous run survive.
    // Toggling 33 clears it, and toggling 0 sets it.
    Run(object, Ref("int", 0) + Int(33) + "func 10512\n" + Ref("int", 0) + Int(0) + "func 10512\n");
    EXPECT_EQ(Element(0, 0), 1u);
    EXPECT_EQ(Element(0, 1), 0u);
    EXPECT_EQ(RunInt(Ref("int", 0) + Int(0) + "func 10511\n"), 1);
    Run(object, Ref("int", 0) + Int(0) + "func 10508\n");
    EXPECT_EQ(RunInt(Ref("int", 0) + Int(0) + "func 10511\n"), 0);
    // Bits beyond the array, or negative, are refused: the word after the
    // array keeps its value.
    std::memset(instance->pc_VarsBuffer + 12, 0, 4);
    Run(object, Ref("int", 0) + Int(64) + "func 10507\n" + Ref("int", 0) + Int(-1) + "func 10507\n");
    EXPECT_EQ(Element(0, 2), 0u);
    EXPECT_EQ(RunInt(Ref("int", 0) + Int(64) + "func 10511\n"), 0);
    const uint32_t raw[] = {0, 0x10};
    // The direct test receives bare words and no size, so the caller must keep the bit number in
    // range. Bit 36 is bit 4 of word 1 (0x10), and the answer is 1, not the mask.
    EXPECT_EQ(AI_EvalFunc_ARRBitTest_C(raw, 36), 1);
}

TEST_F(Arrays, BitRangesCrossElements) {
    struct Case {
        int id;
        uint32_t start[3];
        int32_t from, to;
        uint32_t expected[3];
    };
    // Both ends of a range are included: 30 to 33 covers the top two bits of word 0 and the low
    // two of word 1. In 16 to 80 the last word gets bits 0 to 16, hence 0x1FFFF. 10509 sets bits
    // and 10510 clears them.
    const Case cases[] = {
        {10509, {0, 0, 0}, 30, 33, {0xC0000000u, 0x3u, 0}},
        {10509, {0, 0, 0}, 4, 7, {0xF0u, 0, 0}},
        {10509, {0, 0, 0}, 16, 80, {0xFFFF0000u, 0xFFFFFFFFu, 0x1FFFFu}},
        {10510, {~0u, ~0u, ~0u}, 30, 33, {0x3FFFFFFFu, ~0x3u, ~0u}},
        // Beyond the array's 96 bits nothing is written.
        {10509, {0, 0, 0}, 90, 200, {0, 0, 0xFC000000u}},
        // Reversed ranges change nothing.
        {10509, {0, 0, 0}, 40, 3, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Offset 16 is the word right after the size and three elements. Its pattern is renewed
        // for every case, so a write past the end shows up as a changed Element(0, 3).
        std::memset(instance->pc_VarsBuffer + 16, 0x55, 4);
        Run(object, Array(0, {c.start[0], c.start[1], c.start[2]}) + Int(c.from) + Int(c.to) + "func " +
                        std::to_string(c.id) + "\n");
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Element(0, i), c.expected[i]) << c.from << "-" << c.to << " " << i;
        EXPECT_EQ(Element(0, 3), 0x55555555u);
    }
}

TEST_F(Arrays, WantedBitLists) {
    // Bits 1 and 5 set.
    const uint32_t set = 0x22;
    struct Case {
        std::vector<uint32_t> numbers, wanted;
        int32_t skip, all, any;
    };
    // A wanted 1 asks for a set bit and a wanted 0 for a clear one, so {1, 2} with {1, 0} matches
    // fully against 0x22. Entries whose number equals skip are left out, and if none remain even
    // the "all" form answers 0.
    const Case cases[] = {
        {{1, 5}, {1, 1}, -1, 1, 1},
        {{1, 2}, {1, 0}, -1, 1, 1},
        {{1, 2}, {1, 1}, -1, 0, 1},
        {{2, 3}, {1, 1}, -1, 0, 0},
        {{9, 9}, {0, 1}, 9, 0, 0},  // every entry skipped
        {{9, 2}, {1, 1}, 9, 0, 0},
        {{1, 9}, {1, 0}, 9, 1, 1},
    };
    for (const Case& c : cases) {
        for (int id : {10513, 10514}) {
            // The offsets 0, 8 and 24 keep the three arrays apart; the two-element lists take 12
            // bytes each with their size word.
            const std::string text = Array(0, {set}) + Array(8, c.numbers) + Array(24, c.wanted) + Int(2) +
                                     Int(c.skip) + "func " + std::to_string(id) + "\n";
            EXPECT_EQ(RunInt(text), id == 10513 ? c.all : c.any) << id << " " << c.numbers[0] << "," << c.numbers[1];
        }
        const int32_t numbers[] = {static_cast<int32_t>(c.numbers[0]), static_cast<int32_t>(c.numbers[1])};
        const int32_t wanted[] = {static_cast<int32_t>(c.wanted[0]), static_cast<int32_t>(c.wanted[1])};
        EXPECT_EQ(AI_EvalFunc_ARRBitsMatchAll_C(&set, numbers, wanted, 2, c.skip), c.all);
        EXPECT_EQ(AI_EvalFunc_ARRBitsMatchAny_C(&set, numbers, wanted, 2, c.skip), c.any);
    }
}

TEST_F(Arrays, BitConditions) {
    for (uint32_t bits : {0u, 1u << 5, 1u << 7, (1u << 5) | (1u << 7)}) {
        // Argument 5 demands that bit 5 is set, and 10007 that bit 7 (10007 - 10000) is clear. The
        // argument 0 demands nothing: the passing word has bit 0 clear.
        const int32_t expected = bits == (1u << 5) ? 1 : 0;
        EXPECT_EQ(RunInt(Array(0, {bits}) + Int(5) + Int(10007) + Int(0) + Int(10000) + "func 10515\n"), expected)
            << bits;
        EXPECT_EQ(AI_EvalFunc_ARRBitConditionsTest_C(&bits, 5, 10007, 0, 10000), expected);
    }
    EXPECT_EQ(AI_EvalFunc_ARRBitConditionsTest_C(nullptr, 0, 0, 10000, 0), 1);
}

TEST_F(Arrays, TheGlobalBitArrayIsTheScriptsArray) {
    // The pointer and size are program-wide, so they are emptied first; otherwise an array named
    // earlier could accept the bit below.
    ARR_gpl_GlobalBitArray = nullptr;
    ARR_gul_GlobalBitArraySize = 0;
    // Before a script names it, the global bits are refused.
    Run(object, Int(3) + "func 10518\n");
    EXPECT_EQ(RunInt(Int(3) + "func 10520\n"), 0);
    Run(object, Array(40, {0, 0}) + "func 10517\n");
    // Bit 35 is bit 3 of word 1, giving 8, and bit 2 of word 0 gives 4.
    Run(object, Int(35) + "func 10518\n" + Int(2) + "func 10518\n");
    EXPECT_EQ(Element(40, 1), 8u);
    EXPECT_EQ(Element(40, 0), 4u);
    EXPECT_EQ(RunInt(Int(35) + "func 10520\n"), 1);
    // Two words hold bits 0 to 63, so setting 64 is refused.
    Run(object, Int(35) + "func 10519\n" + Int(64) + "func 10518\n");
    EXPECT_EQ(Element(40, 1), 0u);
    EXPECT_EQ(RunInt(Int(64) + "func 10520\n"), 0);
    // Emptied again so that no later test reaches this instance's variables. The EXPECT checks
    // above do not return on failure, so this is still reached.
    ARR_gpl_GlobalBitArray = nullptr;
    ARR_gul_GlobalBitArraySize = 0;
}

TEST_F(Arrays, CopyOverlapsAndStaysInsideTheArrays) {
    // A count beyond the destination's size writes only its elements.
    std::memset(instance->pc_VarsBuffer + 60, 0x77, 4);
    // The destination's two elements end at offset 60, where the 0x77 guard lies before the source
    // array at 64. Copying all four words would overwrite it.
    Run(object, Array(48, {0, 0}) + Array(64, {5, 6, 7, 8}) + Int(4) + "func 10501\n");
    EXPECT_EQ(Element(48, 0), 5u);
    EXPECT_EQ(Element(48, 1), 6u);
    EXPECT_EQ(Element(48, 2), 0x77777777u);
    uint32_t a[3] = {1, 2, 3};
    // Source and destination overlap by one word; the 3 must be read before it could be
    // overwritten, leaving 2, 3.
    AI_EvalFunc_ARRCopy_C(a, a + 1, 2);
    EXPECT_EQ(a[0], 2u);
    EXPECT_EQ(a[1], 3u);
}

}  // namespace
}  // namespace libtest
