// Layout tables: the check every model's table passes, and the variable set
// the data tools write from a table, loaded by the engine's own loader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "GameScripts/AIlayout.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "ScriptRun/ScriptRunFixture.h"
#include "SampleGame.h"
#include "ScriptWriter.h"
#include "archive/ArchiveWriter.h"
#include "fixtures/TestSupport.h"

namespace {

using V = AI_tdst_LayoutVar;
using T = AI_LayoutType;

// Int, Flt and Vec each fill one part of the initial value and leave the rest zero. Object and
// Function entries take theirs from the integer part too, which is why mo_Target below is given
// Int(1).
AI_tdst_LayoutInit Int(int32_t i) { return {i, {0, 0, 0}}; }
AI_tdst_LayoutInit Flt(float f) { return {0, {f, 0, 0}}; }
AI_tdst_LayoutInit Vec(float x, float y, float z) { return {0, {x, y, z}}; }

// A small model with a hole in its layout, an array of each shape, a
// reference of each kind and the flags.
const V kVars[] = {
    {"mi_Life", 0, T::Int, 0, 0, Int(100), AI_C_VarFlag_Saved},
    {"mf_Speed", 4, T::Float, 0, 0, Flt(2.5f)},
    {"mv_Home", 12, T::Vector, 0, 0, Vec(1, -2, 3)},  // 8..11 left free
    {"mo_Target", 24, T::Object, 0, 0, Int(1)},
    {"mai_Table", 28, T::Int, 3, 0, Int(-7)},          // header + 3 elements: 28..43
    {"maf_Grid", 44, T::Float, 2, 2, Flt(0.5f)},        // 2 headers + 4 elements: 44..67
    {"mk_Next", 68, T::Function, 0, 0, Int(0)},
    {"mv_Points", 76, T::Vector, 2, 0, Vec(0, 0, 1)},   // 72..75 free; header + 2 vectors: 76..103
};
// The buffer is larger than its content: mv_Points ends at byte 103, so bytes 104..111 belong to
// no variable.
const AI_tdst_ModelLayout kLayout = {"Tester", 0, 112, kVars};

// Checks a throwaway table. The list is copied into a named vector so that the entries stay alive
// while AI_LayoutFaults reads them. The model is called "Case", which the prefix check in
// EachKindOfFaultIsNamed relies on, and the default size of 64 is what makes a vector at +60 (it
// would end at 72) run past the buffer.
std::vector<std::string> FaultsOf(std::initializer_list<V> vars, uint32_t size = 64) {
    const std::vector<V> list(vars);
    return AI_LayoutFaults({"Case", 0, size, list});
}

TEST(Layout, ASoundTableHasNoFault) {
    EXPECT_EQ(AI_LayoutFaults(kLayout), std::vector<std::string>{});
    // Every table the game lists is sound too.
    for (const AI_tdst_ModelLayout* l : AI_ModelLayouts()) {
        SCOPED_TRACE(l->sz_Name);
        EXPECT_EQ(AI_LayoutFaults(*l), std::vector<std::string>{});
    }
}

// The offsets sit right on the limits. A vector covers 0..11, so b at 8 shares its last word. An
// array has a header word before its elements: arr with 4 ints covers 0..19, so x at 16 hits the
// last element, and w with 8 ints covers 0..35, so both p at 8 and q at 32 lie inside it.
TEST(Layout, EachKindOfFaultIsNamed) {
    const struct {
        const char* what;
        std::vector<std::string> faults;
        const char* expected;  // part of the one fault
    } cases[] = {
        {"overlap by one word", FaultsOf({{"a", 0, T::Vector}, {"b", 8, T::Int}}), "b at +8 overlaps a at +0"},
        {"an array over the next", FaultsOf({{"arr", 0, T::Int, 4}, {"x", 16, T::Int}}), "x at +16 overlaps arr"},
        {"a wide one over two later", FaultsOf({{"w", 0, T::Int, 8}, {"p", 8, T::Int}, {"q", 32, T::Int}}), "q at +32 overlaps w"},
        {"a message's last word", FaultsOf({{"m", 0, T::Message}, {"x", 48, T::Int}}), "x at +48 overlaps m"},
        {"the same offset", FaultsOf({{"a", 4, T::Int}, {"b", 4, T::Float}}), "overlaps"},
        {"past the buffer", FaultsOf({{"end", 60, T::Vector}}), "end at +60 does not lie"},
        {"negative", FaultsOf({{"neg", -4, T::Int}}), "neg at +-4"},
        {"off a word", FaultsOf({{"odd", 2, T::Int}}), "odd at +2"},
        {"a name twice", FaultsOf({{"twice", 0, T::Int}, {"twice", 4, T::Int}}), "twice is named twice"},
        {"a name too long", FaultsOf({{"mi_ThisNameIsLongerThanTwentyNine", 0, T::Int}}), "is not a name"},
        {"no name", FaultsOf({{"", 0, T::Int}}), "is not a name"},
        {"second dimension alone", FaultsOf({{"d", 0, T::Int, 0, 3}}), "second dimension"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two faults only where p and q both fall inside w.
        ASSERT_EQ(c.faults.size(), std::string(c.what) == "a wide one over two later" ? 2u : 1u);
        // The last fault is the one compared. For the wide array that is q's, which shows that q
        // is checked against w although p, its direct neighbour, ends at 12 and does not touch it.
        EXPECT_NE(c.faults.back().find(c.expected), std::string::npos) << c.faults.back();
        // rfind with position 0 can match only at the start of the string, so this is a prefix
        // test.
        EXPECT_EQ(c.faults[0].rfind("Case: ", 0), 0u) << "names its model";
    }
    // Neighbours that touch are no fault.
    EXPECT_TRUE(FaultsOf({{"a", 0, T::Vector}, {"b", 12, T::Int, 2}, {"c", 24, T::Text}, {"d", 32, T::Int}}, 36).empty());
}

TEST(Layout, EntrySizesAreTheEngineTypeSizes) {
    // What a table reserves for an element is what the interpreter moves for
    // a value of its type.
    for (T t : {T::Int, T::Float, T::Vector, T::Object, T::Function, T::Model, T::Text, T::SoundEvent}) {
        // The size lookup takes an index, not the type number, so a number the interpreter does
        // not know has to stop the test here before it is used.
        const int index = AI_i_TypeIndexFromNumber(AI_w_LayoutTypeNumber(t));
        ASSERT_GE(index, 0);
        EXPECT_EQ(AI_ul_LayoutElemSize(t), AI_ul_TypeSize(index)) << AI_w_LayoutTypeNumber(t);
    }
    // An array costs one header word for each dimension plus its elements: 5 ints take 4 + 20 = 24
    // bytes, a 2 by 3 float grid 8 + 24 = 32, two vectors 4 + 24 = 28, and 16 by 2 objects 8 + 128
    // = 136.
    const struct {
        V v;
        uint32_t bytes;
    } cases[] = {
        {{"i", 0, T::Int}, 4},         {{"v", 0, T::Vector}, 12},         {{"t", 0, T::Text}, 8},
        {{"a", 0, T::Int, 5}, 24},     {{"g", 0, T::Float, 2, 3}, 32},    {{"p", 0, T::Vector, 2}, 28},
        {{"o", 0, T::Object, 16, 2}, 136},
    };
    for (const auto& c : cases) EXPECT_EQ(AI_ul_LayoutVarBytes(c.v), c.bytes) << c.v.sz_Name;
}

TEST(Layout, TablesAreFoundByNameTheTestTablesAfterTheGames) {
    EXPECT_EQ(AI_pst_FindModelLayout("Tester"), nullptr);
    // The list of test tables ends with a null pointer. It is a local, so the global has to be set
    // back to null before the test returns.
    const AI_tdst_ModelLayout* const tables[] = {&kLayout, nullptr};
    AI_gppst_TestModelLayouts = tables;
    EXPECT_EQ(AI_pst_FindModelLayout("Tester"), &kLayout);
    // The whole name must match; a leading part of it finds nothing.
    EXPECT_EQ(AI_pst_FindModelLayout("Teste"), nullptr);
    AI_gppst_TestModelLayouts = nullptr;
    EXPECT_EQ(AI_pst_FindModelLayout("Tester"), nullptr);
}

// The engine's variable-set loader over an archive holding the written set.
class LayoutVarSet : public scriptrun::ScriptRunTest {
protected:
    // The reader, the load tables and the key registry must exist before Load opens an archive and
    // asks for a key. TearDown takes them down again after the set is freed.
    void SetUp() override {
        ScriptRunTest::SetUp();
        BIG_CreateStreamReader();
        LOA_InitTables();
        TAB_InitRegistry();
        LOA_SetRedirectIndex(4);
    }
    void TearDown() override {
        if (set_) AI_FreeVarSet(set_);
        LOA_InitKeyIndexTable(0);
        BIG_Close();
        // The quit flag is raised just for the freeing of the global buffers and lowered at once,
        // so that the remaining steps and the next test see 0.
        ENG_gb_Quit = 1;
        BIG_FreeGlobalBuffers();
        ENG_gb_Quit = 0;
        LOA_FreeTables();
        TAB_CloseRegistry();
        ScriptRunTest::TearDown();
    }
    // Builds an archive with the set as its single file, opens it and asks the loader for the key.
    // The loader writes the result through the address of set_, so the pointer is read back after
    // LOA_Resolve. TearDown frees what set_ holds, so a test loads one set.
    AI_VarSet* Load(const scripttools::VarSetDesc& d) {
        constexpr uint32_t kKey = 0x0B200001u;
        archive::ArchiveWriter writer;
        writer.AddFile(kKey, scripttools::BuildVarSet(d));
        dir_.Write("vars.bf", writer.Build());
        BIG_Open((dir_ / "vars.bf").c_str());
        LOA_MakeFileRef(kKey, reinterpret_cast<void**>(&set_), AI_ul_CallbackLoadVars, LOA_C_MustExist);
        LOA_Resolve();
        return set_;
    }
    template <typename X>
    X At(uint32_t offset) const {
        // Copied out byte by byte, so the offset needs no alignment for X. It is not checked:
        // offset plus the size of X must stay within the initial buffer.
        X x;
        std::memcpy(&x, set_->pc_BufferInit + offset, sizeof x);
        return x;
    }

    AI_VarSet* set_ = nullptr;
    testsupport::TempDir dir_;
};

TEST_F(LayoutVarSet, AWrittenSetLoadsWithTheTableValuesAtTheTableOffsets) {
    uint32_t half;
    const float h = 0.25f;
    // Overrides carry raw 32-bit words, so a float has to be passed as its bit pattern.
    std::memcpy(&half, &h, 4);
    // The element index counts through both dimensions in one run: index 3 of the 2 by 2 grid is
    // element (1, 1), at 44 + 8 header bytes + 3 * 4 = 64. Index 1 of mai_Table is at 28 + 4 + 4 =
    // 36.
    const scripttools::VarSetDesc d =
        scripttools::VarSetFromLayout(kLayout, {{"mi_Life", std::nullopt, {80}},
                                                {"mai_Table", 1u, {42}},
                                                {"maf_Grid", 3u, {half}}});
    AI_VarSet* set = Load(d);
    ASSERT_NE(set, nullptr);
    // Fatal on a mismatch, because the reads below go up to the last word at 108 and rely on a
    // buffer of 112 bytes.
    ASSERT_EQ(set->ul_SizeBufferInit, kLayout.ul_BufferSize);

    // Each table variable's descriptor is at its table offset, with its type,
    // count word and flags, and its name's hash.
    for (const V& v : kLayout.vars) {
        SCOPED_TRACE(v.sz_Name);
        const AI_VarDes* des = nullptr;
        // A loaded set knows its variables by hash, and the test assumes no order. Entry i of the
        // hashes and entry i of the descriptors describe the same variable.
        const uint32_t hash = scripttools::NameHash(v.sz_Name);
        for (uint32_t i = 0; i < set->ul_NbVars; ++i)
            if (set->pst_NameHashes[i].ul_Hash == hash) des = &set->pst_VarsDes[i];
        ASSERT_NE(des, nullptr);
        EXPECT_EQ(des->i_Offset, v.i_Offset);
        EXPECT_EQ(des->w_Type, AI_w_LayoutTypeNumber(v.e_Type));
        EXPECT_EQ(des->uw_Flags, v.uw_Flags);
        const uint32_t dims = v.uw_Dim0 ? (v.uw_Dim1 ? 2u : 1u) : 0u;
        EXPECT_EQ(AI_ul_DimCount(des->ul_CountWord), dims);
    }
    // The values, where the table puts them.
    EXPECT_EQ(At<int32_t>(0), 80);  // overridden
    EXPECT_EQ(At<float>(4), 2.5f);
    EXPECT_EQ(At<float>(12), 1.0f);
    EXPECT_EQ(At<float>(16), -2.0f);
    EXPECT_EQ(At<float>(20), 3.0f);
    EXPECT_EQ(At<uint32_t>(24), 1u);
    EXPECT_EQ(At<uint32_t>(28), 3u);  // the dimension word
    EXPECT_EQ(At<int32_t>(32), -7);
    EXPECT_EQ(At<int32_t>(36), 42);  // element 1 alone
    EXPECT_EQ(At<int32_t>(40), -7);
    EXPECT_EQ(At<uint32_t>(44), 2u);
    EXPECT_EQ(At<uint32_t>(48), 2u);
    EXPECT_EQ(At<float>(52), 0.5f);
    EXPECT_EQ(At<float>(64), 0.25f);  // element (1, 1)
    EXPECT_EQ(At<uint32_t>(76), 2u);
    EXPECT_EQ(At<float>(88), 1.0f);  // z of element 0
    EXPECT_EQ(At<float>(100), 1.0f);  // z of element 1
    // The holes hold zeros.
    EXPECT_EQ(At<uint32_t>(8), 0u);
    EXPECT_EQ(At<uint32_t>(72), 0u);
    // After the last variable, but still inside the buffer.
    EXPECT_EQ(At<uint32_t>(108), 0u);
}

TEST(LayoutWriter, OverridesAndLayoutsThatCannotBeWrittenAreRefused) {
    // Each case breaks one rule of an override: the name must exist, the words must fill the
    // element (three for a vector), and an index needs an array and must be below its count, so 3
    // is the first one refused for mai_Table.
    const struct {
        const char* what;
        scripttools::LayoutOverride o;
    } cases[] = {
        {"no such variable", {"mi_Nothing", std::nullopt, {1}}},
        {"a vector given one word", {"mv_Home", std::nullopt, {1}}},
        {"an element past the end", {"mai_Table", 3u, {1}}},
        {"an element of a scalar", {"mi_Life", 1u, {1}}},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(scripttools::VarSetFromLayout(kLayout, {c.o}), std::invalid_argument) << c.what;
    }
    // Both entries fit in the 16 bytes, so the overlap alone is the reason for the refusal.
    const V overlapping[] = {{"a", 0, T::Vector}, {"b", 4, T::Int}};
    EXPECT_THROW(scripttools::VarSetFromLayout({"Bad", 0, 16, overlapping}), std::invalid_argument);
}

}  // namespace

// The sample manifests write a compiled model's variable set from its
// layout, and refuse what would give the game a set or a function it cannot
// bind, naming the line.
TEST(LayoutManifest, MistakesNameTheirLine) {
    // The manifests find "Tester" through this list, so it must be in place before the first one
    // is built.
    const AI_tdst_ModelLayout* const tables[] = {&kLayout, nullptr};
    AI_gppst_TestModelLayouts = tables;
    const std::string head = "[universe 0x0B400001]\n\n[varset 0x0B400002]\n";
    const struct {
        const char* what;
        std::string body;  // after the head: line 4 on
        int line;
        const char* says;
    } cases[] = {
        {"an unknown layout", "layout = Nobody\n", 4, "no layout table is named \"Nobody\""},
        {"a variable the layout lacks", "layout = Tester\nset = mi_Death 1\n", 5, "has no variable mi_Death"},
        {"an element past the end", "layout = Tester\nset = mai_Table[3] 1\n", 3, "has no element 3"},
        {"a value of the wrong size", "layout = Tester\nset = mv_Home 1 2\n", 3, "takes 3 words"},
        {"set without a layout", "set = mi_Life 1\n", 3, "overrides the values of a layout"},
        {"vars and a layout", "layout = Tester\nvar = int x 1\n", 3, "from a layout or from vars"},
        {"a compiled function of no key", "\n[compiled 0x0B400003]\n", 5, "no compiled function has the key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Parsing and building share the try block, so a case passes whichever of the two
            // steps refuses the manifest.
            samplegame::BuildEngineArchive(samplegame::ParseManifest(head + c.body, "m.txt"));
            ADD_FAILURE() << "accepted";
        } catch (const samplegame::ManifestError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("m.txt:" + std::to_string(c.line) + ":"), std::string::npos) << m;
            EXPECT_NE(m.find(c.says), std::string::npos) << m;
        }
    }
    AI_gppst_TestModelLayouts = nullptr;
}
