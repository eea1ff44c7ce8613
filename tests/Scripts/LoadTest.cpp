/*
 * Builds script files in memory, loads them through the engine's loaders and compares the
 * resulting records with known values. A typical test adds files by key, opens an archive or a
 * stream over them, loads an instance and follows it to its model, functions, variable set and
 * translation records. Others damage one field or pass a limit and expect a fatal message. The
 * loader tables, the stacks of noted nodes and the function table are global, so loops that load
 * again clear what the last pass left.
 */
#include <cstring>

#include "ScriptFixture.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

namespace scripttest {
namespace {

using scripttools::FunctionDesc;
using scripttools::ModelEntry;
using scripttools::TableRecord;
using scripttools::VarSetDesc;

constexpr uint32_t kInstance = 0x51000001;
constexpr uint32_t kModel = 0x51000002;
constexpr uint32_t kVars = 0x51000003;
constexpr uint32_t kTrack = 0x51000004;
constexpr uint32_t kEvent = 0x51000005;
constexpr uint32_t kTable = 0x51000006;
constexpr uint32_t kInstanceVars = 0x51000007;
constexpr uint32_t kInstance2 = 0x51000011;
constexpr uint32_t kModel2 = 0x51000012;

uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A track function: a string constant at offset 2 of its data, an integer,
// a function reference by key, a keyword jump inside the list, the end.
FunctionDesc TrackFunction() {
    FunctionDesc f;
    f.localSize = 16;
    // The value of the jump counts from the jump node itself: node 3 with 1 leads to node 4. The
    // string constant's value is an offset into the data, and the reference holds a key that
    // loading turns into an address.
    f.nodes = {N(1, 38, 2), N(1, 33, 7), N(1, 39, static_cast<int32_t>(kEvent)), N(2, 2300, 1), N(3, 4100), End()};
    f.nodes2 = {N(1, 33, 5), End()};
    // The length of 8 is given because a plain literal would stop at the first zero. "x" and its
    // zero fill bytes 0 and 1, so "hello" starts at 2.
    f.localData = scripttools::ToBytes(std::string("x\0hello\0", 8));
    f.trailerRecords = 2;
    return f;
}

VarSetDesc ModelVars() {
    VarSetDesc v;
    v.header = 0xABCD;
    // In the initial buffer these take 32 bytes: life at 0, speed at 4, next at 8, then the list's
    // dimension word at 12 and its four elements from 16 to 31. Tests read the buffer by these
    // offsets, so a change of order or type here moves them.
    v.vars = {scripttools::IntVar("life", 10), scripttools::FloatVar("speed", 2.5f),
              scripttools::KeyVar("next", 39, kTrack), scripttools::ArrayVar("list", 33, {1, 2, 3, 4})};
    // Tracks and events have slots by position, and a key of 0 leaves its slot empty. The event
    // function sits in slot 4, so the set has five event slots for one function.
    v.tracks = {kTrack, 0, 0, 0, 0};
    v.events = std::vector<uint32_t>{0, 0, 0, 0, kEvent};
    v.records = {{"alpha", ""}, {"", "beta"}};
    return v;
}

class ScriptLoading : public ScriptTest {
protected:
    // An instance of a model with a variable set, two functions and a
    // translation table, in the form given.
    void AddStandardScript(Form form) {
        Add(kInstance, scripttools::BuildInstance(kModel, 0));
        // The extension beside each key tells which loader the file gets. The two functions get
        // their places in the model from the order here: the track is 0, the event 1.
        Add(kModel, scripttools::BuildModel({{kVars, ".ova"}, {kTrack, ".ofc"}, {kEvent, ".ofc"}, {kTable, ".ttt"}}));
        Add(kVars, scripttools::BuildVarSet(ModelVars(), form));
        Add(kTrack, scripttools::BuildFunction(TrackFunction(), form));
        FunctionDesc event;
        event.nodes = {N(1, 33, 1), End()};
        Add(kEvent, scripttools::BuildFunction(event, form));
        TableRecord r;
        r.id = 77;
        r.modelKey = kModel;
        r.fileKey = kTrack;
        r.returnType = 33;
        r.params = {33, 34};
        Add(kTable, form == Form::File ? scripttools::ToBytes(scripttools::BuildTableText({r}))
                                       : scripttools::BuildTableStream({r}));
    }

    // What both forms load alike.
    void ExpectStandardScript(AI_Instance* i) {
        ASSERT_NE(i, nullptr);
        AI_Model* m = i->pst_Model;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->uc_Resolved, 1);
        // The game's key table holds compiled code: a model counts its
        // instances only.
        EXPECT_EQ(m->uw_NbRefs, 1);
        ASSERT_EQ(m->ul_NbFunctions, 2u);
        AI_Function* track = m->ppst_Functions[0];
        AI_Function* event = m->ppst_Functions[1];
        ASSERT_NE(track, nullptr);
        ASSERT_NE(event, nullptr);
        // Only the model's list counts as a reference. The variable set, the key variable and the
        // set's track slot also hold this function's address, but without adding to the count, so
        // they rely on the model keeping it alive.
        EXPECT_EQ(track->uw_NbRefs, 1);
        EXPECT_EQ(track->ul_SizeLocalStack, 16u);
        EXPECT_EQ(track->pfn_NativeCode, nullptr);

        AI_VarSet* set = m->pst_VarSet;
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->ul_Header, 0xABCDu);
        ASSERT_EQ(set->ul_NbVars, 4u);
        EXPECT_EQ(set->apst_Tracks[0], track);
        EXPECT_EQ(set->apst_Tracks[1], nullptr);
        ASSERT_EQ(set->i_NbEventFunctions, 5);
        EXPECT_EQ(set->ppst_EventFunctions[4], event);
        EXPECT_EQ(set->ppst_EventFunctions[0], nullptr);
        EXPECT_EQ(set->pst_NameHashes[1].ul_Hash, scripttools::NameHash("speed"));
        // Types became indexes; the key variable holds the function's address.
        EXPECT_EQ(set->pst_VarsDes[0].w_Type, AI_C_TypeIndex_Int);
        EXPECT_EQ(set->pst_VarsDes[2].w_Type, AI_C_TypeIndex_Function);
        // The top two bits hold the number of dimensions and the lower 30 the number of elements,
        // here 1 and 4.
        EXPECT_EQ(set->pst_VarsDes[3].ul_CountWord, (1u << 30) | 4u);
        const uint8_t* init = set->pc_BufferInit;
        EXPECT_EQ(Word(init + 0), 10u);
        float speed;
        std::memcpy(&speed, init + 4, 4);
        EXPECT_EQ(speed, 2.5f);
        EXPECT_EQ(Word(init + 8), plat::ToEngineAddress(track));
        EXPECT_EQ(Word(init + 12), 4u);  // the dimension word
        // The fourth element, at 16 + 12 = 28; it ends at 32, which is the size checked next.
        EXPECT_EQ(Word(init + 16 + 12), 4u);
        ASSERT_EQ(set->ul_SizeBufferInit, 32u);

        // The instance starts from the model's values.
        ASSERT_NE(i->pc_VarsBufferInit, nullptr);
        ASSERT_NE(i->pc_VarsBuffer, nullptr);
        EXPECT_EQ(std::memcmp(i->pc_VarsBufferInit, init, 32), 0);

        // Nodes: categories are indexes; a string points into the data.
        ASSERT_NE(track->pst_Nodes, nullptr);
        ASSERT_EQ(track->ul_NbNodes, 6u);
        const AI_Node* n = track->pst_Nodes;
        EXPECT_NE(n[0].uc_Flags & AI_C_NodeFlag_Resolved, 0);
        EXPECT_EQ(n[0].uc_Category, 0);
        // The offset 2 from the file has become an engine address, so the data block has to stay
        // where it is for as long as the nodes are used.
        EXPECT_EQ(static_cast<uint32_t>(n[0].l_Value), plat::ToEngineAddress(track->pc_LocalData) + 2);
        EXPECT_STREQ(static_cast<const char*>(plat::FromEngineAddress(static_cast<uint32_t>(n[0].l_Value))), "hello");
        EXPECT_EQ(n[1].l_Value, 7);
        // The file names this function by key although the track is listed before it, so the
        // reference can only be bound once the later file has been loaded too.
        EXPECT_EQ(static_cast<uint32_t>(n[2].l_Value), plat::ToEngineAddress(event));
        EXPECT_EQ(n[3].uc_Category, 1);
        EXPECT_EQ(n[4].uc_Category, 2);
        // A function node keeps no id after loading: 4100 has been replaced by the index that the
        // map gives for it.
        EXPECT_EQ(n[4].w_Param, AI_gaw_IdToIndex[4100]);
        EXPECT_EQ(n[5].uc_Category, 31);  // the end node stays

        // The translation record.
        const AI_DynAIFunctionTT* r = AI_FindDynAIFunction(77);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->ul_ModelKey, kModel);
        EXPECT_EQ(r->ul_FileKey, kTrack);
        EXPECT_EQ(r->i_NbParams, 2);
        // Type numbers in translation records stay as the file gives them, unlike those of
        // variables, which have become indexes by now.
        EXPECT_EQ(r->i_ReturnType, 33);
        EXPECT_EQ(r->ai_ParamTypes[1], 34);
    }
};

TEST_F(ScriptLoading, ArchiveFormLoadsAndResolves) {
    AddStandardScript(Form::File);
    Open();
    ExpectStandardScript(Load(kInstance));
}

TEST_F(ScriptLoading, SpeedModeStreamLoadsTheSame) {
    AddStandardScript(Form::Stream);
    // The loader asks for the files in this order.
    Open({kInstance, kModel, kVars, kTrack, kEvent, kTable});
    ExpectStandardScript(LoadStreamed(kInstance));
}

TEST_F(ScriptLoading, ExtensionsInCapitalsLoadLikeLowerCase) {
    AddStandardScript(Form::File);
    // Takes the place of the model file added above under the same key. Only the case of the
    // extensions differs.
    Add(kModel, scripttools::BuildModel({{kVars, ".OVA"}, {kTrack, ".Ofc"}, {kEvent, ".OFC"}, {kTable, ".TtT"}}));
    Open();
    ExpectStandardScript(Load(kInstance));
}

TEST_F(ScriptLoading, TwoModelsShareOneFunctionRecord) {
    AddStandardScript(Form::File);
    Add(kInstance2, scripttools::BuildInstance(kModel2, 0));
    Add(kModel2, scripttools::BuildModel({{kTrack, ".ofc"}}));
    Open();
    // With compiled code present a model lives as long as its instances.
    static const AI_tdst_KeyToNativeCode table[] = {{kModel2, CompiledB}, {AI_C_NativeKeyEnd, nullptr}};
    AI_gpst_TestKeyToNativeCode = table;
    // Both in one pass, and a second model loaded later.
    for (bool same_pass : {true, false}) {
        AI_Instance* a = nullptr;
        AI_Instance* b = nullptr;
        if (same_pass) {
            // The request only notes where to write the pointer; a and b are filled by
            // LOA_Resolve, so they must not be read before it. With both in one pass, the shared
            // function is asked for twice while loading is still under way.
            LOA_MakeFileRef(kInstance, reinterpret_cast<void**>(&a), AI_ul_CallbackLoadInstance, LOA_C_MustExist);
            LOA_MakeFileRef(kInstance2, reinterpret_cast<void**>(&b), AI_ul_CallbackLoadInstance, LOA_C_MustExist);
            LOA_Resolve();
            AI_ResolveInstance(a);
            AI_ResolveInstance(b);
        } else {
            a = AI_pst_LoadInstance(kInstance);
            b = AI_pst_LoadInstance(kInstance2);
        }
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        AI_Function* shared = a->pst_Model->ppst_Functions[0];
        EXPECT_EQ(b->pst_Model->ppst_Functions[0], shared) << same_pass;
        EXPECT_EQ(shared->uw_NbRefs, 2) << same_pass;
        // The first model to go leaves the function to the other.
        AI_FreeInstance(a, 0);
        EXPECT_EQ(shared->uw_NbRefs, 1);
        EXPECT_EQ(b->pst_Model->ppst_Functions[0]->ul_SizeLocalStack, 16u);
        AI_FreeInstance(b, 0);
        AI_ResetDynAIFunctions();
    }
}

// Compiled entries bind by key; a node list is kept where no entry exists,
// and dropped from a stream only for a function that has one.
TEST_F(ScriptLoading, CompiledEntriesBindByKeyAndNodesStayWhereNoneExists) {
    struct Case {
        const char* name;
        bool compiled;
        Form form;
        bool nodes;
    } cases[] = {
        {"archive, no entry", false, Form::File, true},
        {"archive, entry", true, Form::File, true},
        {"stream, no entry", false, Form::Stream, true},
        {"stream, entry", true, Form::Stream, false},
    };
    static const AI_tdst_KeyToNativeCode table[] = {{kTrack, CompiledA}, {kModel2, CompiledB}, {AI_C_NativeKeyEnd, nullptr}};
    for (const Case& c : cases) {
        files_.clear();
        AddStandardScript(c.form);
        AI_gpst_TestKeyToNativeCode = c.compiled ? table : nullptr;
        if (c.form == Form::File) {
            Open();
        } else {
            // The instance isn't listed, because the model is loaded directly here and is the
            // first file the stream is asked for.
            Open({kModel, kVars, kTrack, kEvent, kTable});
            // The flag and speed mode are switched on just for this load and off again below, so
            // that the next case can use an archive.
            LOA_gb_DynamicLoading = 1;
            LOA_BeginSpeedMode(kModel, 0);
        }
        AI_Model* m = LoadFile<AI_Model>(kModel, AI_ul_CallbackLoadModel);
        if (c.form == Form::Stream) {
            LOA_EndSpeedMode();
            LOA_gb_DynamicLoading = 0;
        }
        ASSERT_NE(m, nullptr) << c.name;
        // The game's key table holds compiled code whatever the test table
        // holds: a model starts with no reference of its own.
        EXPECT_EQ(m->uw_NbRefs, 0) << c.name;
        AI_Function* track = m->ppst_Functions[0];
        ASSERT_NE(track, nullptr) << c.name;
        EXPECT_EQ(track->pfn_NativeCode, c.compiled ? CompiledA : nullptr) << c.name;
        EXPECT_EQ(track->pst_Nodes != nullptr, c.nodes) << c.name;
        // The event function has no entry in either table: it walks nodes.
        EXPECT_EQ(m->ppst_Functions[1]->pfn_NativeCode, nullptr) << c.name;
        EXPECT_NE(m->ppst_Functions[1]->pst_Nodes, nullptr) << c.name;
        EXPECT_EQ(track->ul_SizeLocalData, 8u) << c.name;
        // The translation table is read in both forms whatever the key table holds.
        EXPECT_NE(AI_FindDynAIFunction(77), nullptr) << c.name;
        AI_FreeModel(m, 0);
        BIG_Close();
        // A case must leave no loaded addresses or function records behind, because the next one
        // loads other files under the same keys.
        LOA_InitTables();
        AI_ResetDynAIFunctions();
    }
}

// Edge cases of variable sets and translation tables, one file each.
TEST_F(ScriptLoading, VariableSetAndTableEdgeCases) {
    // Each case changes a small standard set of files through add, and check then looks at the
    // loaded variable set or at the global function table.
    struct Case {
        const char* name;
        std::function<void(ScriptLoading&)> add;
        std::function<void(AI_VarSet*)> check;
    } cases[] = {
        {"a set that ends after the track keys has no event functions",
         [](ScriptLoading& t) {
             VarSetDesc v = ModelVars();
             // Removes the field altogether, count included, which differs from a count of 0. The
             // loader has to take the end of the file as no events.
             v.events.reset();
             t.Add(kVars, scripttools::BuildVarSet(v));
         },
         [](AI_VarSet* s) {
             EXPECT_EQ(s->i_NbEventFunctions, 0);
             EXPECT_EQ(s->ppst_EventFunctions, nullptr);
         }},
        {"an array of type 50 keeps three 64-bit values one after the other",
         [](ScriptLoading& t) {
             VarSetDesc v;
             scripttools::Var a;
             a.name = "wide";
             a.type = 50;
             a.dims = {3};
             a.elementCount = 3;
             worldtools::ByteWriter w;
             // Each value is written low word first. For i = 1 the words 0x10000000 and 1 read
             // back as the 64-bit value 0x110000000, so swapped halves would show.
             for (uint32_t i = 1; i <= 3; ++i) {
                 w.U32(0x10000000u * i);
                 w.U32(i);
             }
             a.elements = w.take();
             v.vars = {scripttools::IntVar("before", 5), a, scripttools::IntVar("after", 6)};
             t.Add(kVars, scripttools::BuildVarSet(v));
         },
         [](AI_VarSet* s) {
             // The first variable, the dimension word, three values of 8 bytes and the last
             // variable: 36 bytes. The values start at 8 and "after" follows at 32.
             ASSERT_EQ(s->ul_SizeBufferInit, 4u + 4u + 24u + 4u);
             const uint8_t* b = s->pc_BufferInit;
             EXPECT_EQ(Word(b + 4), 3u);
             for (uint32_t i = 0; i < 3; ++i) {
                 uint64_t v;
                 std::memcpy(&v, b + 8 + 8 * i, 8);
                 EXPECT_EQ(v, (uint64_t{i + 1} << 32) | (0x10000000u * (i + 1)));
             }
             EXPECT_EQ(Word(b + 32), 6u);
             EXPECT_EQ(s->pst_VarsDes[1].w_Type, AI_C_TypeIndex_Long64);
         }},
        {"a record without parameters has only its return type line",
         [](ScriptLoading& t) {
             t.Add(kTable, scripttools::ToBytes("Version #1\nID=5\nfn\nMODEL=10\nFile=abc\nNBParam=0\nReturnType=2\n"
                                                "ID=6\nfn\nMODEL=0\nFile=0\nNBParam=1\nReturnType=1\nParamType=9\n"));
         },
         [](AI_VarSet*) {
             const AI_DynAIFunctionTT* r = AI_FindDynAIFunction(5);
             ASSERT_NE(r, nullptr);
             // Keys in the table are read as hexadecimal without a prefix, so MODEL=10 is 0x10 and
             // not ten.
             EXPECT_EQ(r->ul_ModelKey, 0x10u);
             EXPECT_EQ(r->ul_FileKey, 0xABCu);
             EXPECT_EQ(r->i_ReturnType, 2);
             ASSERT_NE(AI_FindDynAIFunction(6), nullptr);
             EXPECT_EQ(AI_FindDynAIFunction(6)->ai_ParamTypes[0], 9);
             // Indexes follow the order of the records, counted from 0, and not their ids.
             EXPECT_EQ(AI_FindDynAIFunction(6)->i_Index, 1);
         }},
        {"a record met again is overwritten in place",
         [](ScriptLoading& t) {
             // The blanks, line end and tab before the second ID have to be skipped. The id is
             // already known, so its record takes the new values and the count stays at 1.
             t.Add(kTable, scripttools::ToBytes(
                               "Version #1\nID=5\nfn\nMODEL=1\nFile=1\nNBParam=0\nReturnType=2\n"
                               "  \r\n\tID=5\nfn\nMODEL=2\nFile=3\nNBParam=0\nReturnType=4\n"));
         },
         [](AI_VarSet*) {
             EXPECT_EQ(AI_i_DynAIFunctionTTLevel, 1);
             EXPECT_EQ(AI_FindDynAIFunction(5)->ul_ModelKey, 2u);
             EXPECT_EQ(AI_FindDynAIFunction(5)->i_ReturnType, 4);
         }},
        {"another version is not read",
         [](ScriptLoading& t) {
             t.Add(kTable, scripttools::ToBytes("Version #2\nID=5\nfn\nMODEL=1\nFile=1\nNBParam=0\nReturnType=2\n"));
         },
         [](AI_VarSet*) { EXPECT_EQ(AI_i_DynAIFunctionTTLevel, 0); }},
        {"fewer than two lines after the first are not read",
         [](ScriptLoading& t) { t.Add(kTable, scripttools::ToBytes("Version #1\nID=5\n")); },
         [](AI_VarSet*) { EXPECT_EQ(AI_i_DynAIFunctionTTLevel, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files_.clear();
        Add(kInstance, scripttools::BuildInstance(kModel, 0));
        Add(kModel, scripttools::BuildModel({{kVars, ".ova"}, {kTable, ".ttt"}}));
        Add(kVars, scripttools::BuildVarSet(VarSetDesc{}));
        // The version line alone is a table without records. These plain files are added first so
        // that the case can replace the one it is about.
        Add(kTable, scripttools::ToBytes("Version #1\n"));
        c.add(*this);
        Open();
        AI_Instance* i = AI_pst_LoadInstance(kInstance);
        ASSERT_NE(i, nullptr);
        ASSERT_NE(i->pst_Model->pst_VarSet, nullptr);
        c.check(i->pst_Model->pst_VarSet);
        AI_FreeInstance(i, 0);
        BIG_Close();
        LOA_InitTables();
        AI_ResetDynAIFunctions();
    }
}

// An instance set names variables of the model: their values replace the
// model's; an array with fewer elements keeps the model's for the rest.
TEST_F(ScriptLoading, InstanceSetOverridesTheModelsValues) {
    AddStandardScript(Form::File);
    Add(kInstance, scripttools::BuildInstance(kModel, kInstanceVars));
    VarSetDesc own;
    // The names come in another order than in the model, so matching goes by name and not by
    // place. "list" brings two of four elements, and "unknown" matches nothing in the model and is
    // passed over.
    own.vars = {scripttools::ArrayVar("list", 33, {70, 80}), scripttools::IntVar("life", 99),
                scripttools::IntVar("unknown", 5)};
    Add(kInstanceVars, scripttools::BuildVarSet(own));
    Open();
    AI_Instance* i = Load(kInstance);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->pst_InstanceVars, nullptr);  // applied and freed
    const uint8_t* b = i->pc_VarsBufferInit;
    EXPECT_EQ(Word(b + 0), 99u);
    EXPECT_EQ(Word(b + 12), 4u);  // the model's dimension word
    EXPECT_EQ(Word(b + 16), 70u);
    EXPECT_EQ(Word(b + 20), 80u);
    EXPECT_EQ(Word(b + 24), 3u);
    EXPECT_EQ(Word(b + 28), 4u);
    // The model's own values are untouched.
    EXPECT_EQ(Word(i->pst_Model->pst_VarSet->pc_BufferInit), 10u);
    // The set's file is no longer registered either, so no later load can be given the address of
    // the freed set.
    EXPECT_EQ(LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(kInstanceVars)), BIG_C_InvalidKey);
}

// A variable of the instance set whose storage is smaller than what the
// model's type asks for is not copied: the copy would read past the set.
TEST_F(ScriptLoading, InstanceValueTooSmallForTheModelsTypeIsLeft) {
    AddStandardScript(Form::File);
    VarSetDesc model = ModelVars();
    // Type 37 holds three floats, so two elements take 24 bytes, and with the dimension word "pos"
    // fills 28 bytes from offset 32. The instance offers one integer of 4 bytes under the same
    // name.
    scripttools::Var pos;
    pos.name = "pos";
    pos.type = 37;
    pos.dims = {2};
    pos.elementCount = 2;
    worldtools::ByteWriter w;
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) w.F32(f);
    pos.elements = w.take();
    model.vars.push_back(pos);
    Add(kVars, scripttools::BuildVarSet(model));
    Add(kInstance, scripttools::BuildInstance(kModel, kInstanceVars));
    VarSetDesc own;
    own.vars = {scripttools::IntVar("life", 99), scripttools::ArrayVar("pos", 33, {9})};
    Add(kInstanceVars, scripttools::BuildVarSet(own));
    Open();
    AI_Instance* i = Load(kInstance);
    ASSERT_NE(i, nullptr);
    const uint8_t* b = i->pc_VarsBufferInit;
    EXPECT_EQ(Word(b), 99u);  // the other variable still applies
    float first;
    std::memcpy(&first, b + 32 + 4, 4);
    EXPECT_EQ(first, 1.0f);
    EXPECT_EQ(std::memcmp(b + 32, i->pst_Model->pst_VarSet->pc_BufferInit + 32, 28), 0);
}

// A copied set has its own arrays: freeing both frees each once.
TEST_F(ScriptLoading, CopiedVariableSetOwnsItsEventFunctions) {
    AddStandardScript(Form::File);
    Open();
    AI_VarSet* set = LoadFile<AI_VarSet>(kVars, AI_ul_CallbackLoadVars);
    ASSERT_NE(set, nullptr);
    AI_VarSet* copy = AI_CopyVarSet(set);
    ASSERT_NE(copy, nullptr);
    // The arrays must differ, or the two frees below would release the same memory twice. The
    // functions they point to are shared, which the comparison of slot 4 shows.
    EXPECT_NE(copy->ppst_EventFunctions, set->ppst_EventFunctions);
    EXPECT_NE(copy->pc_BufferInit, set->pc_BufferInit);
    EXPECT_NE(copy->pst_VarsDes, set->pst_VarsDes);
    EXPECT_EQ(copy->ppst_EventFunctions[4], set->ppst_EventFunctions[4]);
    EXPECT_EQ(std::memcmp(copy->pc_BufferInit, set->pc_BufferInit, set->ul_SizeBufferInit), 0);
    AI_FreeVarSet(set);
    AI_FreeVarSet(copy);
}

// At most 5999 call nodes of script-defined functions per world load.
TEST_F(ScriptLoading, CallNodesUpTo5999PerLoad) {
    // The limit is tested from both sides: 5999 calls load and are all counted, one more ends in
    // the fatal error.
    for (int calls : {5999, 6000}) {
        files_.clear();
        FunctionDesc f;
        // Category 27 is a call node; each one is noted at load to be bound later, and the notes
        // fill the limited stack.
        f.nodes.assign(static_cast<size_t>(calls), N(27, 0));
        f.nodes.push_back(End());
        Add(kInstance, scripttools::BuildInstance(kModel, 0));
        Add(kModel, scripttools::BuildModel({{kTrack, ".ofc"}}));
        Add(kTrack, scripttools::BuildFunction(f));
        Open();
        const std::string fatal = FatalOf([&] { Load(kInstance); });
        if (calls == 5999) {
            EXPECT_EQ(fatal, "");
            EXPECT_EQ(AI_gi_DynAINodeLevel[1], 5999);
        } else {
            EXPECT_EQ(fatal, "Too Many functions called. See an engineer.");
        }
        // The calls are never bound in this test, so the notes have to be cleared by hand, or the
        // second pass would start with 5999 already there.
        AI_ClearDynAINodeStacks();
        BIG_Close();
        LOA_InitTables();
    }
}

// Definitions and calls bind to their records by id or record index.
TEST_F(ScriptLoading, CallsAndDefinitionsBindToTheirRecords) {
    FunctionDesc f;
    // A definition of id 41, a call by id 41, a call by record index 0.
    f.nodes = {N(28, 41), N(1, 33, 1), N(29), N(27, 41), N(16), N(27, 0), N(16), End()};
    Add(kInstance, scripttools::BuildInstance(kModel, 0));
    Add(kModel, scripttools::BuildModel({{kTable, ".ttt"}, {kTrack, ".ofc"}}));
    Add(kTrack, scripttools::BuildFunction(f));
    TableRecord a, b;
    a.id = 12;
    b.id = 41;
    Add(kTable, scripttools::ToBytes(scripttools::BuildTableText({a, b})));
    Open();
    AI_Instance* i = Load(kInstance);
    ASSERT_NE(i, nullptr);
    // Loading only notes the nodes: slot 0 counts definitions and slot 1 calls. Binding comes
    // afterwards in AI_ResolveDynAINodes, which empties both, since a call can name a function
    // whose record or definition loads later.
    EXPECT_EQ(AI_gi_DynAINodeLevel[0], 1);
    EXPECT_EQ(AI_gi_DynAINodeLevel[1], 2);
    AI_ResolveDynAINodes();
    const AI_Node* n = i->pst_Model->ppst_Functions[0]->pst_Nodes;
    // The record points at the definition node itself, so it is good only while the function's
    // node list lives.
    EXPECT_EQ(AI_FindDynAIFunction(41)->pst_Definition, &n[0]);
    EXPECT_EQ(n[3].w_Param, 1);  // id 41 is record 1
    EXPECT_EQ(n[5].w_Param, 0);  // record 0 stays record 0
    EXPECT_EQ(AI_gi_DynAINodeLevel[0], 0);
    EXPECT_EQ(AI_gi_DynAINodeLevel[1], 0);
}

// Damaged files stop with the loaders' fatal error naming the fault, the key
// and the field, and read nothing outside the file.
TEST_F(ScriptLoading, DamagedFilesStopWithTheirMessage) {
    // Both helpers start from a description that loads correctly and change a single thing, so the
    // message can be traced to that change and not to another damaged field.
    auto vars = [](const std::function<void(VarSetDesc&)>& damage) {
        VarSetDesc v = ModelVars();
        damage(v);
        return scripttools::BuildVarSet(v);
    };
    auto function = [](const std::function<void(FunctionDesc&)>& damage) {
        FunctionDesc f = TrackFunction();
        damage(f);
        return scripttools::BuildFunction(f);
    };
    // Shortens a finished file, for a fault in which a field simply stops instead of holding a
    // wrong value.
    auto cut = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    // Several values sit right at a limit. The track list has nodes 0 to 5 and its jump is node 3,
    // so 3 leads to node 6 and -4 to node -1, both just outside. A string offset of 8 is one past
    // the last byte of the 8-byte data. NBParam allows 16, so 17 is the first count refused.
    struct Case {
        const char* name;
        uint32_t key;
        Bytes file;
        const char* message;
    } cases[] = {
        {"instance shorter than its two keys", kInstance, Bytes{1, 0, 0, 0}, "file ends inside a field (key 0x51000001, variable set key)"},
        {"D not a multiple of 12", kVars, vars([](VarSetDesc& v) { v.d = 13; }), "not a multiple of 12 (key 0x51000003, D)"},
        {"D past the file", kVars, vars([](VarSetDesc& v) { v.d = 0x7FFFFFF8; }), "past the end of the file (key 0x51000003, D)"},
        {"H not the variable count", kVars, vars([](VarSetDesc& v) { v.h = 3; }), "differs from the variable count (key 0x51000003, H)"},
        {"S past the file", kVars, vars([](VarSetDesc& v) { v.s = 0xFFFFFFF0u; }), "past the end of the file (key 0x51000003, S)"},
        {"packed values past S", kVars, vars([](VarSetDesc& v) { v.s = 20; }), "(key 0x51000003, "},
        {"a descriptor's storage outside S", kVars, vars([](VarSetDesc& v) { v.vars[1].offset = 30; }),
         "variable storage outside the initial buffer"},
        {"a negative offset", kVars, vars([](VarSetDesc& v) { v.vars[0].offset = -4; }), "variable storage outside the initial buffer"},
        {"element count past S", kVars, vars([](VarSetDesc& v) { v.vars[3].countWord = (1u << 30) | 0x3FFFFFFFu; }),
         "(key 0x51000003, "},
        {"a 12-byte type", kVars, vars([](VarSetDesc& v) { v.vars[0].type = 124; }), "AI_ul_CallbackLoadVars: Unsupported type"},
        {"event count past the file", kVars, vars([](VarSetDesc& v) { v.e = 1000; }), "past the end of the file (key 0x51000003, E)"},
        {"a skipped text without its end", kVars, cut(vars([](VarSetDesc& v) { v.vars.clear(); }), 8 + 4 + 8 + 2 * 24 + 3),
         "text runs past the end of the file"},
        {"N1 not a multiple of 8", kTrack, function([](FunctionDesc& f) { f.n1 = 12; }), "not a multiple of 8 (key 0x51000004, N1)"},
        {"N1 past the file", kTrack, function([](FunctionDesc& f) { f.n1 = 0x10000000; }), "past the end of the file (key 0x51000004, N1)"},
        {"N2 not a multiple of 8", kTrack, function([](FunctionDesc& f) { f.n2 = 4; }), "not a multiple of 8 (key 0x51000004, N2)"},
        {"L past the file", kTrack, function([](FunctionDesc& f) { f.l = 100; }), "past the end of the file (key 0x51000004, L)"},
        {"M past the file", kTrack, function([](FunctionDesc& f) { f.m = 400; }), "past the end of the file (key 0x51000004, M)"},
        {"a list without its end node", kTrack, function([](FunctionDesc& f) { f.nodes.pop_back(); }), "no end node"},
        {"a string outside the data", kTrack, function([](FunctionDesc& f) { f.nodes[0].value = 8; }), "Invalid AI Node"},
        {"a function id outside the map", kTrack, function([](FunctionDesc& f) { f.nodes[4].param = -3; }), "Invalid AI Node"},
        {"a category no table holds", kTrack, function([](FunctionDesc& f) { f.nodes[4].category = 12; }), "Invalid AI Node"},
        {"a jump out of the list", kTrack, function([](FunctionDesc& f) { f.nodes[3].value = 3; }), "Invalid AI Node"},
        {"a jump back before the list", kTrack, function([](FunctionDesc& f) { f.nodes[3].value = -4; }), "Invalid AI Node"},
        {"a definition without its end", kTrack, function([](FunctionDesc& f) { f.nodes[4] = N(28); }), "Invalid AI Node"},
        {"a call with a negative parameter", kTrack, function([](FunctionDesc& f) { f.nodes[4] = N(27, -1); }), "Invalid AI Node"},
        {"NBParam above 16", kTable,
         scripttools::ToBytes("Version #1\nID=5\nfn\nMODEL=1\nFile=1\nNBParam=17\nReturnType=2\n"),
         "The Translation table is corupt. Remove all engine AI reference from AI menu (key 0x51000006)"},
        {"a record without its last line end", kTable,
         scripttools::ToBytes("Version #1\nID=5\nfn\nMODEL=1\nFile=1\nNBParam=0\nReturnType=2"), "The Translation table is corupt"},
        {"a record cut short", kTable, scripttools::ToBytes("Version #1\nID=5\nfn\nMODEL=1\n"), "The Translation table is corupt"},
        {"a line that does not parse", kTable,
         scripttools::ToBytes("Version #1\nID=5\nfn\nMODEL=zz\nFile=1\nNBParam=0\nReturnType=2\n"), "The Translation table is corupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files_.clear();
        AddStandardScript(Form::File);
        // Puts the damaged file in place of the good one; the rest of the script stays whole, so
        // loading gets as far as the fault.
        Add(c.key, c.file);
        Open();
        const std::string fatal = FatalOf([&] { Load(kInstance); });
        EXPECT_NE(fatal.find(c.message), std::string::npos) << fatal;
        BIG_Close();
        LOA_InitTables();
        // The fatal error stops the load part of the way, so nodes and records noted before it can
        // still be in the global tables.
        AI_ClearDynAINodeStacks();
        AI_ResetDynAIFunctions();
    }
}

// The stream form of a table holds records of 22 words; one with more than
// 16 parameters is corrupt.
TEST_F(ScriptLoading, StreamTableWithTooManyParametersIsCorrupt) {
    AddStandardScript(Form::Stream);
    TableRecord r;
    r.id = 3;
    // Sets the count in the record without giving any parameters, because the count alone has to
    // be refused.
    r.nbParam = 17;
    Add(kTable, scripttools::BuildTableStream({r}));
    Open({kInstance, kModel, kVars, kTrack, kEvent, kTable});
    EXPECT_NE(FatalOf([&] { LoadStreamed(kInstance); }).find("corupt"), std::string::npos);
}

// The tables of a load hold at most 4096 script-defined functions.
TEST_F(ScriptLoading, TablesHoldAtMost4096Functions) {
    struct Case {
        Form form;
        int records;
        const char* fatal;
    } cases[] = {
        {Form::File, 4096, ""},
        {Form::File, 4097,
         "AI Engine Error: DynAIFunction:The maximum number of AI function is obtained. Please make the buffer bigger"},
        {Form::Stream, 4097, "AI Engine Error: Too many Function defined"},
        {Form::Stream, 4096, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        SCOPED_TRACE(c.form == Form::File ? "text" : "stream");
        files_.clear();
        streamed_.clear();
        std::vector<TableRecord> records(static_cast<size_t>(c.records));
        // Ids have to differ, since a record with a known id would overwrite the earlier one and
        // the table would never fill.
        for (int i = 0; i < c.records; ++i) records[static_cast<size_t>(i)].id = 1000 + i;
        Add(kInstance, scripttools::BuildInstance(kModel, 0));
        Add(kModel, scripttools::BuildModel({{kTable, ".ttt"}}));
        Add(kTable, scripttools::ToBytes(scripttools::BuildTableText(records)));
        streamed_[kTable] = scripttools::BuildTableStream(records);
        std::string fatal;
        if (c.form == Form::File) {
            Open();
            fatal = FatalOf([&] { Load(kInstance); });
        } else {
            Open({kInstance, kModel, kTable});
            fatal = FatalOf([&] { LoadStreamed(kInstance); });
        }
        EXPECT_EQ(fatal, c.fatal);
        // Holds for 4097 records as well: the error comes before the extra one is stored, and the
        // last record kept is the one with id 1000 + 4095 = 5095 at index 4095.
        EXPECT_EQ(AI_i_DynAIFunctionTTLevel, 4096);
        const AI_DynAIFunctionTT* last = AI_FindDynAIFunction(1000 + 4095);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->i_Index, 4095);
        AI_ResetDynAIFunctions();
        // A stream load that ends in the fatal error may not reach its own closing steps, so the
        // stream key and key index table are reset here.
        LOA_gul_CurrentStreamKey = 0;
        LOA_InitKeyIndexTable(0);
        BIG_Close();
        LOA_InitTables();
    }
}

// A call node whose id no record holds cannot run: the table is corrupt.
TEST_F(ScriptLoading, CallWithoutARecordIsACorruptTable) {
    FunctionDesc f;
    // 55 is the id of no record, as the model lists no table at all.
    f.nodes = {N(27, 55), N(16), End()};
    Add(kInstance, scripttools::BuildInstance(kModel, 0));
    Add(kModel, scripttools::BuildModel({{kTrack, ".ofc"}}));
    Add(kTrack, scripttools::BuildFunction(f));
    Open();
    // The load itself succeeds, because the call is only noted; the missing record shows when the
    // nodes are bound.
    ASSERT_NE(Load(kInstance), nullptr);
    EXPECT_NE(FatalOf([] { AI_ResolveDynAINodes(); }).find("corupt"), std::string::npos);
    AI_ClearDynAINodeStacks();
}

// Key-holding values resolve to what is loaded for them.
TEST_F(ScriptLoading, KeysResolveToLoadedRecords) {
    AddStandardScript(Form::File);
    Open();
    AI_Instance* i = Load(kInstance);
    ASSERT_NE(i, nullptr);
    // Both flags default to false, so the plain key cases run with sound off. The sound cases name
    // them, as the result depends on the pair.
    struct Case {
        int type;
        uint32_t value;
        uint32_t expected;
        bool sound_on = false;
        bool by_editor_id = false;
    } cases[] = {
        {39, 0, 0},
        {40, 1, 1},
        {40, 2, 2},
        {39, kTrack, plat::ToEngineAddress(i->pst_Model->ppst_Functions[0])},
        {42, kModel, plat::ToEngineAddress(i->pst_Model)},
        {43, 0x5100FFFF, BIG_C_InvalidKey},  // nothing is loaded for it
        {33, kTrack, kTrack},                // not a key type
        // Sound events: kept while sound is off, addressed by editor id once
        // streams are read, else by the handle the sound layer gives (none).
        {47, 0xF0000012, 0xF0000012, false, true},
        {47, 0xF0000012, 0x12, true, true},
        {47, 0xF0000012, 0xF0000012, true, false},
        {47, 0xFFFFFFFF, 0, true, true},
        {47, 0x10000012, 0x10000012, true, true},
    };
    const uint8_t sound_on = RUXA_gb_SoundOn;
    const uint32_t by_editor_id = RUXA_gb_UseEditorIds;
    for (const Case& c : cases) {
        RUXA_gb_SoundOn = c.sound_on;
        RUXA_gb_UseEditorIds = c.by_editor_id;
        // With sound on and editor ids in use, a value with 0xF in its top four bits loses them,
        // as 0xF0000012 becomes 0x12. 0x10000012 has other top bits and stays whole, while
        // 0xFFFFFFFF is treated apart and gives 0.
        EXPECT_EQ(AI_ResolveKeyByType(c.type, c.value), c.expected) << c.type << " " << std::hex << c.value;
    }
    RUXA_gb_SoundOn = sound_on;
    RUXA_gb_UseEditorIds = by_editor_id;
}

}  // namespace
}  // namespace scripttest
