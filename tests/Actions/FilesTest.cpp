// Kit, action and bone-table files: their slots, items and transition tables
// in both stream forms, and damaged files refused before anything is read.
#include "ActionsFixture.h"

namespace acttest {
namespace {

using acttools::Action;
using acttools::BoneEntry;
using acttools::Item;
using acttools::Transition;

// One call of the load report handler, kept so that a test can check which file was refused and
// where.
struct Report {
    uint32_t key;
    std::string fault;
    uint32_t offset;
};
// Global because the handler is a plain function without a context argument. It outlives each
// test, so SetUp clears it.
std::vector<Report> g_reports;
// A null fault text is stored as an empty string, since a std::string must not be built from a
// null pointer.
void Collect(uint32_t key, const char* fault, uint32_t offset) { g_reports.push_back({key, fault ? fault : "", offset}); }

// Installs Collect for the length of each test and removes it again before the base TearDown, so
// that other fixtures do not report into g_reports.
class Files : public ActionsTest {
protected:
    void SetUp() override {
        ActionsTest::SetUp();
        g_reports.clear();
        ACT_SetLoadReportHandler(Collect);
    }
    void TearDown() override {
        ACT_SetLoadReportHandler(nullptr);
        ActionsTest::TearDown();
    }
};

// A kit file is a bare row of entries, 8 bytes each in archive form and 4 in stream form, so the
// slot count follows from the size: 24 / 8 and 12 / 4 both give 3. Keys 0 and 0xFFFFFFFF load
// nothing but still take a slot, which keeps the indices of later actions in place.
TEST_F(Files, KitSlotsInBothForms) {
    struct Case {
        const char* name;
        Form form;
        std::vector<uint32_t> keys;
        uint16_t slots;
    };
    const Case cases[] = {
        {"archive form, 24 bytes", Form::File, {0, 0xFFFFFFFFu, 0}, 3},
        {"stream form, 12 bytes", Form::Stream, {0, 0xFFFFFFFFu, 0}, 3},
        {"an empty file has room for 625", Form::File, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = acttools::BuildActionKit(c.keys, c.form);
        // The loader takes no form argument, so the form has to be set by this object before the
        // call and the object has to live through it.
        StreamForm stream(c.form == Form::Stream);
        ACT_tdst_ActionKit* kit = ACT_LoadActionKitFromBuffer(file.data(), static_cast<uint32_t>(file.size()), 7);
        ASSERT_NE(kit, nullptr);
        EXPECT_EQ(kit->uw_NbActions, c.slots);
        // Loading is not yet a use; the count rises only with ACT_AddKitUse.
        EXPECT_EQ(kit->uw_NbRefs, 0);
        for (uint16_t i = 0; i < c.slots; ++i) EXPECT_EQ(kit->dpst_Actions[i], nullptr);
        ACT_FreeActionKit(&kit, 0);
        EXPECT_EQ(kit, nullptr);
    }
}

TEST_F(Files, KitOfPartEntriesIsRefused) {
    for (Form form : {Form::File, Form::Stream}) {
        Bytes file = acttools::BuildActionKit({0x100, 0x200}, form);
        // One byte too many makes 17 bytes in archive form and 9 in stream form. The reported
        // offset is then 16 or 8, the end of the last whole entry.
        file.push_back(0);
        g_reports.clear();
        StreamForm stream(form == Form::Stream);
        EXPECT_EQ(ACT_LoadActionKitFromBuffer(file.data(), static_cast<uint32_t>(file.size()), 0x44), nullptr);
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_EQ(g_reports[0].key, 0x44u);
        EXPECT_EQ(g_reports[0].offset, file.size() - 1);
    }
}

// The first item fills its fields with distinct values so that a swapped or shifted read shows up;
// the second has no transitions and covers the null table. Each transition is given as key,
// action, flags and blend code, with the keys ascending because the lookup depends on their order.
Action TwoItems() {
    Action a;
    a.loopItem = 1;
    Item first;
    first.frequency = 30.0f;
    first.repeats = 0;  // reads as 1
    first.mode = 0x26;
    first.scriptFlags = 0x4;
    first.value = 0x1234;
    first.secondByte = 9;
    first.transitions = {{3, 3, 0x41, 0x05}, {0xFFFD, 0, 0, 0x45}, {0xFFFE, 0, 0, 0x83}};
    first.tableValue = 77;
    Item second;
    second.repeats = 4;
    a.items = {first, second};
    return a;
}

TEST_F(Files, ActionItemsAndTransitionsInBothForms) {
    for (Form form : {Form::File, Form::Stream}) {
        SCOPED_TRACE(form == Form::File ? "archive" : "stream");
        const Bytes file = acttools::BuildAction(TwoItems(), form);
        // The sums are 160 bytes in archive form and 134 in stream form. The table part is counted
        // once for two items, as only the first item has transitions.
        EXPECT_EQ(file.size(), form == Form::File ? 4u + 2 * 52 + 16 + 3 * 8 + 3 * 4 : 2u + 2 * 50 + 8 + 3 * 4 + 3 * 4);
        StreamForm stream(form == Form::Stream);
        ACT_tdst_Action* a = ACT_LoadActionFromBuffer(file.data(), static_cast<uint32_t>(file.size()), 1);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->uc_NbItems, 2);
        EXPECT_EQ(a->uc_LoopItem, 1);
        EXPECT_EQ(a->uw_NbUses, 0);
        const ACT_tdst_ActionItem& i0 = a->dst_Items[0];
        EXPECT_FLOAT_EQ(i0.f_Frequency, 30.0f);
        EXPECT_EQ(i0.uc_Repeats, 1);
        EXPECT_EQ(i0.uc_Mode, 0x26);
        EXPECT_EQ(i0.uc_ScriptFlags, 0x4);
        EXPECT_EQ(i0.uw_Value, 0x1234);
        EXPECT_EQ(i0.uc_SecondByte, 9);
        EXPECT_EQ(a->dst_Items[1].uc_Repeats, 4);
        EXPECT_EQ(a->dst_Items[1].pst_Transitions, nullptr);
        ASSERT_NE(i0.pst_Transitions, nullptr);
        EXPECT_EQ(i0.pst_Transitions->i_Count, 3);
        EXPECT_EQ(i0.pst_Transitions->i_GrowStep, 77);
        // Kit of one slot holding the action, to search it.
        KitBuilder k(4);
        // The action sits in slot 2 of four. Slot 1 stays empty for the lookup below, and 0xFFFF
        // lies past the last slot. Slot 3 is empty too, so a transition is found without its
        // target action being loaded.
        k.kit->dpst_Actions[2] = a;
        const ACT_tdst_Transition* t = ACT_FindTransition(k.kit, 2, 0, 3);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->uw_Action, 3);
        EXPECT_EQ(t->uc_Flags, 0x41);
        EXPECT_EQ(t->uc_BlendCode, 0x05);
        EXPECT_NE(ACT_FindTransition(k.kit, 2, 0, ACT_C_Key_FadeOut), nullptr);
        EXPECT_EQ(ACT_FindTransition(k.kit, 2, 1, 3), nullptr);   // no table
        EXPECT_EQ(ACT_FindTransition(k.kit, 2, 2, 3), nullptr);   // no such item
        EXPECT_EQ(ACT_FindTransition(k.kit, 0xFFFF, 0, 3), nullptr);
        EXPECT_EQ(ACT_FindTransition(k.kit, 1, 0, 3), nullptr);   // empty slot
        EXPECT_EQ(ACT_ActionAllowsLookAt(k.kit, 2), 1);
        // Freed through the slot, which is set to null; a and i0 must not be used after this.
        ACT_FreeAction(&k.kit->dpst_Actions[2], 0);
        EXPECT_EQ(k.kit->dpst_Actions[2], nullptr);
    }
}

// The loader accepts the table in file order and does not sort it, while the lookup expects
// ascending keys. A halving search that starts at 2, for example, looks for 9 only to the right,
// among 5 and 1, and misses it. A plain scan would find all four keys and fail the last check.
// Which keys are found is deliberately left open.
TEST_F(Files, UnsortedTableFindsOnlySomeKeys) {
    Action a;
    Item it;
    it.transitions = {{9, 9, 0, 0}, {2, 2, 0, 0}, {5, 5, 0, 0}, {1, 1, 0, 0}};
    a.items = {it};
    const Bytes file = acttools::BuildAction(a);
    KitBuilder k(10);
    k.kit->dpst_Actions[0] = ACT_LoadActionFromBuffer(file.data(), static_cast<uint32_t>(file.size()), 1);
    int found = 0;
    for (uint32_t key : {9u, 2u, 5u, 1u}) found += ACT_FindTransition(k.kit, 0, 0, key) != nullptr;
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 4);
}

TEST_F(Files, DamagedActionsAreRefusedBeforeAllocation) {
    struct Case {
        const char* name;
        Action action;
        size_t cut;  // bytes taken off the end
    };
    Action many = TwoItems();
    many.itemCount = 200;
    Action pairs = TwoItems();
    // Large enough to wrap: at 8 bytes a pair the size is 0x200000000 and at 4 bytes 0x100000000,
    // both 0 when cut to 32 bits. A size check done in 32 bits would let this count through.
    pairs.items[0].pairCount = 0x40000000u;
    Action shortened = TwoItems();
    // The cut case loses 3 bytes, leaving 157 of 160 in archive form and 131 of 134 in stream
    // form, so the last 4-byte record is incomplete.
    const Case cases[] = {
        {"item count past the file", many, 0},
        {"pair count past the file", pairs, 0},
        {"table cut short", shortened, 3},
    };
    for (Form form : {Form::File, Form::Stream}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Bytes file = acttools::BuildAction(c.action, form);
            file.resize(file.size() - c.cut);
            g_reports.clear();
            StreamForm stream(form == Form::Stream);
            EXPECT_EQ(ACT_LoadActionFromBuffer(file.data(), static_cast<uint32_t>(file.size()), 0x99), nullptr);
            // One damaged file gives exactly one report, under the key passed to the loader and
            // with an offset no further than the end of the shortened file.
            ASSERT_EQ(g_reports.size(), 1u);
            EXPECT_EQ(g_reports[0].key, 0x99u);
            EXPECT_LE(g_reports[0].offset, file.size());
        }
    }
}

// No data at all is a valid, empty action and not a damaged one: the loader returns an object that
// has to be freed like any other.
TEST_F(Files, EmptyActionHasRoomAndNoItems) {
    ACT_tdst_Action* a = ACT_LoadActionFromBuffer(nullptr, 0, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->uc_NbItems, 0);
    ACT_FreeAction(&a, 0);
    EXPECT_EQ(a, nullptr);
}

TEST_F(Files, BoneTables) {
    // Each entry is a bone index, an id and a geometry: {2, 7, 3} puts id 7 and geometry 3 at
    // index 2. The count is that of the file's entries, 70 included, and an index without an entry
    // reads 255.
    const Bytes file = acttools::BuildBoneTable({{2, 7, 3}, {70, 1, 1}, {63, 4, 5}});
    ANI_tdst_BoneTable* t = ANI_LoadBoneTableFromBuffer(file.data(), static_cast<uint32_t>(file.size()), 5);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->uw_Count, 3);
    EXPECT_EQ(t->uw_NbRefs, 0);
    EXPECT_EQ(t->auc_Ids[2], 7);
    EXPECT_EQ(t->auc_Geometries[2], 3);
    EXPECT_EQ(t->auc_Ids[63], 4);
    EXPECT_EQ(t->auc_Ids[0], 255);  // no entry, no geometry
    OBJ_Free(t);
    const Bytes cut = acttools::BuildBoneTable({{2, 7, 3}}, 5);
    EXPECT_EQ(ANI_LoadBoneTableFromBuffer(cut.data(), static_cast<uint32_t>(cut.size()), 6), nullptr);
    // One report also shows that the good table loaded above, under key 5, left none.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].key, 6u);
}

// The keys form a chain: kit 0x100 names action 0x200 in two slots, and the action names animation
// 0x300 and bone table 0x400. Resolving the kit's reference must bring in all of them.
TEST_F(Files, KitThroughTheArchiveLoadsActionsAnimationsAndTables) {
    tracktools::TrackList list;
    tracktools::Track track;
    tracktools::Event key;
    key.duration = 30;
    key.flags = EVE_C_EventType_Keys;
    key.keyType = 0x0001;
    key.payload = tracktools::Floats({1, 2, 3});
    track.events = {key};
    list.tracks = {track};
    Add(0x300, tracktools::BuildTrackList(list));
    Add(0x400, acttools::BuildBoneTable({{0, 0, 1}}));
    Action a;
    Item it;
    it.animations[0] = 0x300;
    it.animations[1] = 0xFFFFFFFFu;
    it.boneTable = 0x400;
    a.items = {it};
    Add(0x200, acttools::BuildAction(a));
    Add(0x100, acttools::BuildActionKit({0, 0x200, 0x200}));
    Open();
    ACT_tdst_ActionKit* kit = nullptr;
    LOA_MakeFileRef(0x100, reinterpret_cast<void**>(&kit), ACT_ul_CallbackLoadActionKit, LOA_C_MustExist);
    // The pointer is looked at only after this call, which works off the reference made above and
    // those that the loaded files make in turn.
    LOA_Resolve();
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(kit->uw_NbActions, 3);
    EXPECT_EQ(kit->dpst_Actions[0], nullptr);
    ASSERT_NE(kit->dpst_Actions[1], nullptr);
    EXPECT_EQ(kit->dpst_Actions[1], kit->dpst_Actions[2]);  // shared by key
    const ACT_tdst_ActionItem& item = kit->dpst_Actions[1]->dst_Items[0];
    ASSERT_NE(item.apst_Animations[0], nullptr);
    EXPECT_EQ(EVE_TrackDurationGet(item.apst_Animations[0], 0), 30);
    EXPECT_EQ(item.apst_Animations[1], nullptr);
    ASSERT_NE(item.pst_BoneTable, nullptr);
    // A use of the kit counts the action, its animations and its table once
    // per slot; freeing the kit gives them back.
    ACT_AddKitUse(kit);
    EXPECT_EQ(kit->uw_NbRefs, 1);
    EXPECT_EQ(kit->dpst_Actions[1]->uw_NbUses, 2);
    EXPECT_EQ(item.pst_BoneTable->uw_NbRefs, 2);
    // Expanding keeps a saved list beside the working one, and both hold a use for each slot.
    // Slots 1 and 2 share the action, so its count goes from 2 to 4, and restoring drops one list
    // and returns it to 2.
    ACT_ExpandActionList(kit);
    EXPECT_EQ(kit->dpst_Actions[1]->uw_NbUses, 4);
    ACT_ActionRestoreInit(kit, 0);
    EXPECT_EQ(kit->dpst_InitActions, nullptr);
    EXPECT_EQ(kit->dpst_Actions[1]->uw_NbUses, 2);
    ACT_ActionRestoreInit(kit, 0);  // nothing saved: nothing happens
    EXPECT_EQ(kit->dpst_Actions[1]->uw_NbUses, 2);
    ACT_FreeActionKit(&kit, 0);
    EXPECT_EQ(kit, nullptr);
}

}  // namespace
}  // namespace acttest
