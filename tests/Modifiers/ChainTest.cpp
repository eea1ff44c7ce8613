/*
 * Checks the modifier chain from both ends: its life as data, which is loading, copying,
 * searching, unlinking and reinit, and its runs through the apply and unapply passes. The Chain
 * tests build byte buffers from records, have them read into doubly linked modifiers and compare
 * types, links, flags and byte counts. The Passes tests put logging callbacks in the first four
 * entries of ModifierTypeTable, hang hand-made chains on objects and compare the order of the
 * logged calls. Those callbacks reach the running test's log through one global pointer, set in
 * SetUp and cleared in TearDown.
 */
#include <string>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "ModifiersFixture.h"

namespace mdftest {
namespace {

using namespace mdftools;

// With its 12-byte block in file form and 8 bytes of type and flags, such a record takes 20 bytes
// of a chain; the byte counts expected below build on that.
Record Mirror(uint32_t flags = 0) { return {MDF_C_Type_Mirror, flags, MirrorBlock({}, Form::File)}; }

using Chain = ModifiersTest;

// The record comes in with all 32 flag bits set, so a loader that copied the word unmasked would
// show at once. A single modifier must also have null links on both sides and no group.
TEST_F(Chain, OneRecordReportsItsBytesAndKeepsOnlyTheInactiveBit) {
    MDF_tdst_Modifier* m = nullptr;
    EXPECT_EQ(Load({Mirror(0xFFFFFFFFu)}, Form::File, &m), 8 + 12);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ul_Flags, MDF_C_Inactive);
    EXPECT_EQ(m->pst_Next, nullptr);
    EXPECT_EQ(m->pst_Prev, nullptr);
    EXPECT_EQ(m->pst_Group, nullptr);
    Free(m);
}

TEST_F(Chain, RecordsKeepFileOrderAndLinks) {
    MDF_tdst_Modifier* head = nullptr;
    const Record records[] = {Mirror(), {MDF_C_Type_NoiseWobble, 0, NoiseWobbleBlock({})}, Mirror()};
    // Three times 8 bytes of type and flags plus blocks of 12, 40 and 12 make 88. The middle block
    // differs in size, so a wrong measure of it would misplace the third record.
    EXPECT_EQ(Load({records[0], records[1], records[2]}, Form::File, &head), 3 * 8 + 12 + 40 + 12);
    EXPECT_EQ(Types(head), (std::vector<uint32_t>{12, 26, 12}));
    EXPECT_EQ(head->pst_Next->pst_Prev, head);
    EXPECT_EQ(head->pst_Next->pst_Next->pst_Prev, head->pst_Next);
    Free(head);
}

// A chain that fails part way must return -1, leave the head null and leave no reference waiting
// in the loader. In the first two cases a good mirror precedes the bad record, so what was already
// built has to be undone as well.
TEST_F(Chain, DamagedChainsKeepNothing) {
    const Bytes good = BuildChain(std::vector<Record>{Mirror()});
    struct Case {
        const char* what;
        // The 6-byte case holds the whole 4-byte type and half of the flags word.
        Bytes chain;
    } cases[] = {
        {"type 37", BuildChain(std::vector<Record>{Mirror(), {37, 0, {}}}, true)},
        {"a type whose block cannot be measured yet", BuildChain(std::vector<Record>{Mirror(), {4, 0, {}}}, true)},
        {"no end word", good},
        {"cut inside the flags", Bytes(good.begin(), good.begin() + 6)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MDF_tdst_Modifier* head = nullptr;
        // Taken anew for each case, since a reference left waiting would point into a modifier
        // that no longer exists when the loader resolves it.
        const int32_t refs = LOA_GetWaitingRefCount();
        EXPECT_EQ(MDF_LoadChain(&head, c.chain.data(), static_cast<uint32_t>(c.chain.size()), 1, owner), -1);
        EXPECT_EQ(head, nullptr);
        EXPECT_EQ(LOA_GetWaitingRefCount(), refs);
    }
}

// The fourth argument of MDF_LoadChain is 0 here. The buffer holds two records of 20 bytes, yet
// only the first is consumed, and the missing end word that fails a followed chain does not
// matter.
TEST_F(Chain, WithoutFollowOneRecordIsRead) {
    Bytes chain = BuildChain(std::vector<Record>{Mirror(), Mirror()});
    MDF_tdst_Modifier* head = nullptr;
    EXPECT_EQ(MDF_LoadChain(&head, chain.data(), static_cast<uint32_t>(chain.size()), 0, owner), 20);
    EXPECT_EQ(Types(head).size(), 1u);
    Free(head);
}

// Each record is 8 bytes plus a 28-byte block, so 36. The length is the point: one stack frame per
// record, in loading or in freeing, could exhaust the stack at 20000 records.
TEST_F(Chain, ALongChainIsReadWithoutRecursion) {
    std::vector<Record> records(20000, {MDF_C_Type_VertexWave, 0, VertexWaveBlock({})});
    MDF_tdst_Modifier* head = nullptr;
    EXPECT_EQ(Load(records, Form::File, &head), 20000 * 36);
    EXPECT_EQ(Types(head).size(), 20000u);
    Free(head);
}

// The target starts with two mirrors and must end with the source's three types in order, each in
// its own data block and bound to the target object.
TEST_F(Chain, CopyOfThreeOntoTwo) {
    OBJ_tdst_GameObject* source = OBJ_GameObject_Create(0x2000);
    MDF_tdst_Modifier* head = nullptr;
    PendulumDesc p;
    ASSERT_GT(Load({{MDF_C_Type_Pendulum, 0, PendulumBlock(p, Form::File)}, Mirror(MDF_C_Inactive),
                    {MDF_C_Type_VertexWave, 0, VertexWaveBlock({})}},
                   Form::File, &head),
              0);
    source->pst_Extended->pst_Modifiers = head;
    owner->pst_Extended->pst_Modifiers = MDF_Create(owner, MDF_C_Type_Mirror, nullptr);
    owner->pst_Extended->pst_Modifiers->pst_Next = MDF_Create(owner, MDF_C_Type_Mirror, nullptr);
    MDF_CopyChain(owner, head);
    MDF_tdst_Modifier* copy = owner->pst_Extended->pst_Modifiers;
    EXPECT_EQ(Types(copy), (std::vector<uint32_t>{22, 12, 1}));
    // Both chains are walked in step, which relies on the type list just compared having three
    // entries like the source.
    for (MDF_tdst_Modifier *c = copy, *s = head; c; c = c->pst_Next, s = s->pst_Next) {
        EXPECT_EQ(c->pst_GO, owner);
        EXPECT_NE(c->p_Data, s->p_Data);
    }
    // Flags come from the type's create, not from the source.
    EXPECT_EQ(copy->pst_Next->ul_Flags, 0u);
    auto* pc = static_cast<MDF_tdst_Pendulum*>(copy->p_Data);
    auto* ps = static_cast<MDF_tdst_Pendulum*>(head->p_Data);
    EXPECT_NE(pc->dst_Limits, ps->dst_Limits);
    EXPECT_EQ(pc->ul_LimitCount, 1u);
    // The limits are read after the source object is gone, so they hold only if the copy owns its
    // array and does not share the source's.
    OBJ_GameObject_Remove(source, 0);
    EXPECT_FLOAT_EQ(pc->dst_Limits[0].st_C.x, 1.0f);
    // Copying no chain empties the target.
    MDF_CopyChain(owner, nullptr);
    EXPECT_EQ(owner->pst_Extended->pst_Modifiers, nullptr);
}

// A position counts only modifiers of the wanted type, from zero. Position 1 of type 3 is
// therefore the third link of the chain, because the camera lock between the two matches is not
// counted, and position 2 finds nothing.
TEST_F(Chain, FindByPositionAndById) {
    MDF_tdst_Modifier* head = nullptr;
    LightShaftsDesc a, b;
    a.id = 5;
    b.id = 9;
    ASSERT_GT(Load({{MDF_C_Type_TwoBoneIK, 0, TwoBoneIKBlock({})},
                    {MDF_C_Type_CameraLock, 0, CameraLockBlock({})},
                    {MDF_C_Type_TwoBoneIK, 0, TwoBoneIKBlock({})},
                    {MDF_C_Type_LightShafts, 0, LightShaftsBlock(a, Form::File)},
                    {MDF_C_Type_LightShafts, 0, LightShaftsBlock(b, Form::File)}},
                   Form::File, &head),
              0);
    owner->pst_Extended->pst_Modifiers = head;
    EXPECT_EQ(MDF_FindModifier(owner, 3, 1, MDF_C_FindByPosition), head->pst_Next->pst_Next);
    EXPECT_EQ(MDF_FindModifier(owner, 3, 2, MDF_C_FindByPosition), nullptr);
    EXPECT_EQ(MDF_FindModifier(owner, 23, 9, MDF_C_FindById), head->pst_Next->pst_Next->pst_Next->pst_Next);
    EXPECT_EQ(MDF_FindModifier(owner, 23, 7, MDF_C_FindById), nullptr);
    // An object created with no identity flags has no chain to search, and the answer is null just
    // as for an id that is not there.
    OBJ_tdst_GameObject* plain = OBJ_GameObject_Create(0);
    EXPECT_EQ(MDF_FindModifier(plain, 23, 9, MDF_C_FindById), nullptr);
    OBJ_GameObject_Remove(plain, 0);
    // A search by id on type 3 ends the process. The death test runs the call in a child process,
    // so the chain in this one is untouched.
    EXPECT_DEATH(MDF_FindModifier(owner, 3, 0, MDF_C_FindById), "");
}

// Taking out the head must move the owner's pointer and clear the new head's back link; taking out
// a middle one must join its neighbours both ways. A modifier that is not in the chain must change
// nothing.
TEST_F(Chain, UnlinkHeadMiddleAndForeign) {
    MDF_tdst_Modifier* head = nullptr;
    ASSERT_GT(Load({Mirror(), Mirror(), Mirror(), Mirror()}, Form::File, &head), 0);
    owner->pst_Extended->pst_Modifiers = head;
    MDF_tdst_Modifier* second = head->pst_Next;
    MDF_tdst_Modifier* third = second->pst_Next;
    MDF_tdst_Modifier* fourth = third->pst_Next;
    MDF_tdst_Modifier* foreign = MDF_Create(owner, MDF_C_Type_Mirror, nullptr);

    MDF_Unlink(owner, head);
    EXPECT_EQ(owner->pst_Extended->pst_Modifiers, second);
    EXPECT_EQ(second->pst_Prev, nullptr);
    MDF_Unlink(owner, third);
    EXPECT_EQ(second->pst_Next, fourth);
    EXPECT_EQ(fourth->pst_Prev, second);
    MDF_Unlink(owner, foreign);
    EXPECT_EQ(owner->pst_Extended->pst_Modifiers, second);
    EXPECT_EQ(second->pst_Next, fourth);
    // Unlinking does not free, so the three that are outside the chain are deleted by hand. The
    // second and fourth stay with the owner.
    for (MDF_tdst_Modifier* m : {head, third, foreign}) MDF_Delete(m);
}

// Every record is loaded inactive, and the types differ in when that bit goes: two lose it at
// load, two at reinit, and the mirror keeps it throughout.
TEST_F(Chain, TypesThatWriteTheirWholeFlagsWordDropTheInactiveBit) {
    MDF_tdst_Modifier* head = nullptr;
    ASSERT_GT(Load({{MDF_C_Type_NoiseWobble, MDF_C_Inactive, NoiseWobbleBlock({})},
                    {MDF_C_Type_SoundGen, MDF_C_Inactive, SoundGenBlock(266, Form::File)},
                    {MDF_C_Type_ParamBlock16, MDF_C_Inactive, ParamBlock16Block({}, Form::File)},
                    {MDF_C_Type_SoundEvents, MDF_C_Inactive, SoundEventsBlock({})},
                    Mirror(MDF_C_Inactive)},
                   Form::File, &head),
              0);
    owner->pst_Extended->pst_Modifiers = head;
    MDF_tdst_Modifier* m = head;
    EXPECT_EQ(m->ul_Flags, MDF_C_DisplayPass);  // NoiseWobble: at load
    m = m->pst_Next;
    EXPECT_EQ(m->ul_Flags, MDF_C_WorldPass);  // SoundGen: at load
    m = m->pst_Next;
    EXPECT_EQ(m->ul_Flags, MDF_C_WorldPass | MDF_C_Inactive);  // ParamBlock16 keeps it until reinit
    m = m->pst_Next;
    EXPECT_EQ(m->ul_Flags, MDF_C_WorldPass | MDF_C_Inactive);
    // Bits are set by hand so that the reinit has something to clear; the zero expected afterwards
    // would otherwise prove little.
    static_cast<MDF_tdst_SoundEvents*>(m->p_Data)->ul_Flags |= 0x61;
    MDF_ReinitChain(owner);
    EXPECT_EQ(head->pst_Next->pst_Next->ul_Flags, MDF_C_WorldPass);
    EXPECT_EQ(static_cast<MDF_tdst_ParamBlock16*>(head->pst_Next->pst_Next->p_Data)->ul_State, 0u);
    EXPECT_EQ(m->ul_Flags, MDF_C_WorldPass);
    EXPECT_EQ(static_cast<MDF_tdst_SoundEvents*>(m->p_Data)->ul_Flags, 0u);
    EXPECT_EQ(m->pst_Next->ul_Flags, MDF_C_Inactive);  // a type without reinit keeps it
    // Destroy leaves SoundEvents inactive without data.
    m->pst_Type->pfn_Destroy(m);
    // The flags must equal the inactive bit exactly, so the world pass bit has gone too and later
    // passes skip a modifier that has no data.
    EXPECT_EQ(m->ul_Flags, MDF_C_Inactive);
    EXPECT_EQ(m->p_Data, nullptr);
}

// ------------------------------------------------------------------ passes

struct PassLog {
    std::vector<std::string> calls;
};
// Table callbacks are plain function pointers with no room for a context, so they find the current
// test's log here. It is null outside a Passes test.
PassLog* g_log = nullptr;

template <int Id>
void LogApply(MDF_tdst_Modifier* m, void* target) {
    // The text records whether a target was handed over and whether the modifier was frozen, for
    // example "apply 1 frozen" or "apply 0 T".
    g_log->calls.push_back("apply " + std::to_string(Id) + (target ? " T" : "") +
                           ((m->ul_Flags & MDF_C_Frozen) ? " frozen" : ""));
}
template <int Id>
void LogUnapply(MDF_tdst_Modifier*, void* target) {
    g_log->calls.push_back("unapply " + std::to_string(Id) + (target ? " T" : ""));
}
template <int Id>
void LogReinit(MDF_tdst_Modifier*) {
    g_log->calls.push_back("reinit " + std::to_string(Id));
}
template <int Id>
void LogMark(MDF_tdst_Modifier*, uint8_t* table) {
    table[Id] = 1;
}

class Passes : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        g_log = &log;
        // Types 0-3 log; 1 and 3 have no unapply, 2 has no reinit nor mark.
        Set<0>(true, true);
        Set<1>(false, true);
        Set<2>(true, false);
        Set<3>(false, true);
    }
    void TearDown() override {
        g_log = nullptr;
        ModifiersTest::TearDown();
    }
    // Overwrites one entry of the shared type table. The second argument governs both the reinit
    // and the mark callback, so a type has both or neither.
    template <int Id>
    void Set(bool unapply, bool reinit) {
        MDF_tdst_ModifierDesc& d = ModifierTypeTable[Id];
        d.pfn_Apply = LogApply<Id>;
        d.pfn_Unapply = unapply ? LogUnapply<Id> : nullptr;
        d.pfn_Reinit = reinit ? LogReinit<Id> : nullptr;
        d.pfn_MarkTextures = reinit ? LogMark<Id> : nullptr;
        d.pfn_Create = [](OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void*) { m->p_Data = nullptr; };
        d.pfn_Destroy = MDF_FreeData;
    }
    // A chain of the test types with the given flags, on the object.
    static void Give(OBJ_tdst_GameObject* o, std::vector<std::pair<uint32_t, uint32_t>> mods) {
        // Flags are written after MDF_Create, replacing what it set. The object needs its extended
        // part and should have no chain yet, because the head pointer is simply overwritten.
        MDF_tdst_Modifier* tail = nullptr;
        for (auto [type, flags] : mods) {
            MDF_tdst_Modifier* m = MDF_Create(o, type, nullptr);
            m->ul_Flags = flags;
            m->pst_Prev = tail;
            if (tail)
                tail->pst_Next = m;
            else
                o->pst_Extended->pst_Modifiers = m;
            tail = m;
        }
    }
    PassLog log;
};

// Unapply runs in chain order, not in reverse. Type 1 is applied although frozen, but leaves no
// unapply entry because it has no such callback.
TEST_F(Passes, MeshPassSkipsPassBitsAndInactiveButNotFrozen) {
    Give(owner, {{0, 0}, {1, MDF_C_Frozen}, {2, MDF_C_Inactive}, {3, MDF_C_DisplayPass}, {2, 0}});
    MDF_ApplyChain(owner);
    MDF_UnapplyChain(owner);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"apply 0", "apply 1 frozen", "apply 2", "unapply 0",
                                                   "unapply 2"}));
}

// One matching bit of the mask is enough, so adding the late pass brings in type 1. The unapply
// takes no mask; its single entry for type 2 shows that the inactive one was skipped.
TEST_F(Passes, DisplayPassAndBonePassMasks) {
    Give(owner, {{0, MDF_C_DisplayPass}, {1, MDF_C_LatePass}, {2, MDF_C_DisplayPass | MDF_C_Inactive},
                 {3, MDF_C_WorldPass}, {2, MDF_C_DisplayPass}});
    MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
    MDF_UnapplyChainFlagged(owner);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"apply 0", "apply 2", "unapply 0", "unapply 2"}));
    log.calls.clear();
    MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass | MDF_C_LatePass);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"apply 0", "apply 1", "apply 2"}));
}

TEST_F(Passes, ReinitAndMarkSkipAbsentCallbacksAndIgnoreInactive) {
    Give(owner, {{0, MDF_C_Inactive}, {2, 0}, {3, MDF_C_WorldPass}});
    MDF_ReinitChain(owner);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"reinit 0", "reinit 3"}));
    uint8_t table[4] = {};
    MDF_MarkChainMaterials(owner->pst_Extended->pst_Modifiers, table);
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[2], 0);
    EXPECT_EQ(table[3], 1);
}

// Freezing reaches inactive modifiers too, and unfreezing clears just its own bit, so the second
// one comes out inactive as it went in.
TEST_F(Passes, FreezeAndUnfreeze) {
    Give(owner, {{0, 0}, {1, MDF_C_Inactive}});
    MDF_FreezeObject(owner);
    for (MDF_tdst_Modifier* m = owner->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
        EXPECT_NE(m->ul_Flags & MDF_C_Frozen, 0u);
    MDF_UnfreezeObject(owner);
    EXPECT_EQ(owner->pst_Extended->pst_Modifiers->ul_Flags, 0u);
    EXPECT_EQ(owner->pst_Extended->pst_Modifiers->pst_Next->ul_Flags, MDF_C_Inactive);
}

// The chains are given before the objects enter the active tables, since the pass bits in the
// chains decide the lists. Object b has two world-pass modifiers but is listed once, and its
// inactive one never runs.
TEST_F(Passes, WorldAndLateListsFollowTheActiveTablesAndRunInFrameOrder) {
    WOR_tdst_World* w = FullWorld();
    OBJ_tdst_GameObject* a = OBJ_GameObject_Create(0x2000);
    OBJ_tdst_GameObject* b = OBJ_GameObject_Create(0x2000);
    Give(a, {{0, MDF_C_WorldPass}, {1, MDF_C_LatePass}});
    Give(b, {{2, MDF_C_WorldPass}, {3, MDF_C_WorldPass | MDF_C_Inactive}});
    for (OBJ_tdst_GameObject* o : {a, b}) {
        OBJ_AddToWorld(w, o, 0);
        OBJ_AddToActiveTables(o, w);
    }
    EXPECT_EQ(worldtest::Objects(w->ast_FlagTables[WOR_Table_WorldPass]).size(), 2u);
    EXPECT_EQ(worldtest::Objects(w->ast_FlagTables[WOR_Table_LatePass]), (std::vector<OBJ_tdst_GameObject*>{a}));

    MDF_WorldPassApplyAll(&w->ast_FlagTables[WOR_Table_WorldPass]);
    MDF_ApplyWorldModifiers(w);
    MDF_WorldPassUnapplyAll(&w->ast_FlagTables[WOR_Table_WorldPass]);
    // The world pass hands the object itself; type 2 has the only unapply.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"apply 0 T", "apply 2 T", "apply 1", "unapply 0 T",
                                                   "unapply 2 T"}));
    // A late-pass object whose status has 0x4 is passed over.
    log.calls.clear();
    a->ul_StatusFlags |= OBJ_C_StatusFlag_Looked;
    MDF_ApplyWorldModifiers(w);
    EXPECT_TRUE(log.calls.empty());

    // One removal takes the object out of both lists, while b keeps its place in the world list.
    OBJ_RemoveFromActiveTables(a, w);
    EXPECT_EQ(worldtest::Objects(w->ast_FlagTables[WOR_Table_WorldPass]), (std::vector<OBJ_tdst_GameObject*>{b}));
    EXPECT_TRUE(worldtest::Objects(w->ast_FlagTables[WOR_Table_LatePass]).empty());
    DestroyWithObjects(w);
}

}  // namespace
}  // namespace mdftest
