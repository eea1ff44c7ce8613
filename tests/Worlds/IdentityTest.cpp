/*
 * Checks what OBJ_ChangeIdentityFlags does to an existing object when its identity bits change:
 * which records appear or go, which asked bits are refused or added, and what must be carried
 * over. The tests create an object with a start set of bits, ask for a new complete set, then look
 * at the flags, the record pointers and the matrix block. The call takes the whole wanted set, not
 * a difference, so a bit left out is a bit removed. Where world tables or the broad phase are
 * involved, the world must first be made current, since the call has no world argument.
 */
#include "WorldsFixture.h"

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"

namespace worldtest {
namespace {

using IdentityChange = WorldsTest;

constexpr uint32_t kOwn = 0xFFFFFFFFu;

// Differs from the identity only in position and type, so a test can tell matrices apart by a
// single x value.
MATH_tdst_Matrix Translation(float x, float y, float z) {
    MATH_tdst_Matrix m = MATH_gst_IdentityMatrix;
    m.T = {x, y, z};
    m.ul_Type = MATH_Ci_TypeTranslation;
    return m;
}

// Starts from an object with no records, so setting one bit must also bring the base or extended
// record that holds the new one.
TEST_F(IdentityChange, SubRecordsComeAndGoBothWays) {
    // Each row: the flag, and whether the object then holds the record.
    struct Case {
        const char* what;
        uint32_t flag;
        // A plain function pointer is enough because the lambdas capture nothing. Each tests the
        // holding record before the pointer inside it, so it can also be asked when that record
        // does not exist.
        bool (*has)(const OBJ_tdst_GameObject*);
    } cases[] = {
        {"visual", 0x4000, [](const OBJ_tdst_GameObject* o) { return o->pst_Base && o->pst_Base->pst_Visual != nullptr; }},
        {"animation", 0x2, [](const OBJ_tdst_GameObject* o) { return o->pst_Base && o->pst_Base->pst_AnimData != nullptr; }},
        {"dynamics", 0x4, [](const OBJ_tdst_GameObject* o) { return o->pst_Base && o->pst_Base->pst_Dyna != nullptr; }},
        {"hierarchy", 0x400000,
         [](const OBJ_tdst_GameObject* o) { return o->pst_Base && o->pst_Base->pst_Hierarchy != nullptr; }},
        {"attached matrices", 0x200000,
         [](const OBJ_tdst_GameObject* o) { return o->pst_Base && o->pst_Base->pst_AddMatrix != nullptr; }},
        {"script parameters", 0x40,
         [](const OBJ_tdst_GameObject* o) { return o->pst_Extended && o->pst_Extended->pst_Design != nullptr; }},
        {"message box", 0x8000, [](const OBJ_tdst_GameObject* o) { return o->pst_Extended && o->pst_Extended->pst_Msg != nullptr; }},
        {"sound", 0x20000000,
         [](const OBJ_tdst_GameObject* o) { return o->pst_Extended && o->pst_Extended->pst_Sound != nullptr; }},
        {"waypoints", 0x40000,
         [](const OBJ_tdst_GameObject* o) { return o->pst_Extended && o->pst_Extended->pst_Links != nullptr; }},
        {"light", 0x10, [](const OBJ_tdst_GameObject* o) { return o->pst_Extended && o->pst_Extended->pst_Light != nullptr; }},
        {"event tracks", 0x2000000,
         [](const OBJ_tdst_GameObject* o) { return o->pst_Extended && o->pst_Extended->pst_Events != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0);
        // Zero means that the bounding volume need not be computed again; none of these bits
        // changes its size.
        EXPECT_EQ(OBJ_ChangeIdentityFlags(o, c.flag, kOwn), 0);
        EXPECT_TRUE(c.has(o));
        // Tests the one bit and not the whole value, since a change may add the bits of the
        // holding records too.
        EXPECT_NE(o->ul_IdentityFlags & c.flag, 0u);
        // Built from the present flags, so just this bit is withdrawn and bits that were added
        // along with it stay asked for.
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~c.flag, kOwn);
        EXPECT_FALSE(c.has(o));
        EXPECT_EQ(o->ul_IdentityFlags & c.flag, 0u);
        OBJ_GameObject_Remove(o, 0);
    }
}

// Attached objects (0x1000000) bring attached matrices (0x200000) and the base record (0x1000);
// sound (0x20000000) brings the extended record (0x2000). Two bits asked, five set.
TEST_F(IdentityChange, ImpliedFlagsBringTheirRecords) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0);
    OBJ_ChangeIdentityFlags(o, 0x1000000 | 0x20000000, kOwn);
    EXPECT_EQ(o->ul_IdentityFlags, 0x1000000u | 0x200000u | 0x1000u | 0x20000000u | 0x2000u);
    ASSERT_NE(o->pst_Base, nullptr);
    ASSERT_NE(o->pst_Extended, nullptr);
    // An extended record added later starts with the same script order as one made at creation.
    EXPECT_EQ(o->pst_Extended->uc_ScriptOrder, 127);
    OBJ_GameObject_Remove(o, 0);
}

// The script bit 0x20 is not kept when the object has no script instance, but the overlap part of
// the request is still carried out: the status bit is set and the partner list exists.
TEST_F(IdentityChange, ScriptWithoutInstanceGivesOnlyTheOverlapList) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2000);
    OBJ_ChangeIdentityFlags(o, 0x2020, kOwn);
    EXPECT_EQ(o->ul_IdentityFlags & 0x20, 0u);
    EXPECT_NE(o->ul_StatusFlags & OBJ_C_StatusFlag_Overlap, 0u);
    ASSERT_NE(o->pst_Extended->pst_Col, nullptr);
    EXPECT_NE(o->pst_Extended->pst_Col->pst_Partners, nullptr);
    OBJ_GameObject_Remove(o, 0);
}

// A refused bit is dropped silently while the rest of the request stands. In the first row 0x2200
// asks for 0x200 on top of 0x2000, and 0x2000 is what remains.
TEST_F(IdentityChange, RefusedFlagsAreDropped) {
    struct Case {
        const char* what;
        uint32_t start, asked, result;
    } cases[] = {
        {"zones cannot be added", 0x2000, 0x2200, 0x2000},
        {"group cannot be added", 0x2000, 0x802000, 0x2000},
        {"file-only flag cannot be added", 0x2000, 0x8002000, 0x2000},
        {"cob set needs a visual", 0x2000, 0x2100, 0x2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(c.start);
        // Set by hand so that the cob row can show the bit being cleared; without this it would be
        // clear from the start and the check would prove nothing.
        o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
        OBJ_ChangeIdentityFlags(o, c.asked, kOwn);
        EXPECT_EQ(o->ul_IdentityFlags, c.result);
        if (c.asked & 0x100) {
            EXPECT_EQ(o->ul_StatusFlags & OBJ_C_StatusFlag_HasCobs, 0u);
            // Either outcome is accepted: no collision record at all, or one that holds no cob
            // set.
            EXPECT_TRUE(!o->pst_Extended->pst_Col || !o->pst_Extended->pst_Col->pst_CobSet);
        }
        OBJ_GameObject_Remove(o, 0);
    }
}

// The same 0x100 that is refused without a visual is accepted here, because 0x7000 contains the
// visual bit 0x4000.
TEST_F(IdentityChange, CobSetOnAVisualJoinsTheBroadPhase) {
    WOR_tdst_World* w = FullWorld();
    // The broad phase the object joins is the one of this global world.
    WOR_gpst_CurrentWorld = w;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x7000);
    OBJ_ChangeIdentityFlags(o, 0x7100, kOwn);
    EXPECT_EQ(o->ul_IdentityFlags, 0x7100u);
    EXPECT_NE(o->ul_StatusFlags & OBJ_C_StatusFlag_HasCobs, 0u);
    ASSERT_NE(o->pst_Extended->pst_Col->pst_CobSet, nullptr);
    EXPECT_EQ(o->pst_Extended->pst_Col->pst_CobSet->uc_EnableMask, 255);
    // -1 stands for an object outside the broad phase; any other value is its index in the slot
    // array, which must point back at the object.
    EXPECT_NE(o->w_SAPIndex, -1);
    EXPECT_EQ(w->pst_BroadPhase->apst_Slots[o->w_SAPIndex], o);
    // One object adds a lower and an upper end point, so two in total shows it was entered exactly
    // once.
    EXPECT_EQ(w->pst_BroadPhase->uw_NbEndPoints, 2);
    OBJ_ChangeIdentityFlags(o, 0x7000, kOwn);
    EXPECT_EQ(o->pst_Extended->pst_Col->pst_CobSet, nullptr);
    // The object goes before the world here, while the broad phase it was entered in still exists.
    OBJ_GameObject_Remove(o, 0);
    WOR_World_Destroy(w);
}

// The two zone bits 0x200 and 0x400 stand or fall together: asking for 0x2400 keeps one of them,
// yet both are gone afterwards.
TEST_F(IdentityChange, LosingOneZoneBitLosesBothAndTheData) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2600);
    // Makes sure there is zone data to lose, so the null check below has a meaning.
    COL_CreateZoneSet(o);
    OBJ_ChangeIdentityFlags(o, 0x2400, kOwn);
    EXPECT_EQ(o->ul_IdentityFlags, 0x2000u);
    EXPECT_EQ(o->pst_Extended->pst_Col->pst_ZoneSet, nullptr);
    OBJ_GameObject_Remove(o, 0);
}

// The block holds the current matrix first, then the initial one if 0x10000 is set, then the extra
// one if 0x4000000 is set. A change must keep each surviving matrix and move it to its new slot.
TEST_F(IdentityChange, MatrixBlockFollowsTheMatrixFlags) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x10000 | 0x4000000);
    // The x values 1, 2 and 3 name the slots, so a later check shows which matrix ended up where.
    o->pst_Matrices[0] = Translation(1, 0, 0);
    o->pst_Matrices[1] = Translation(2, 0, 0);
    o->pst_Matrices[2] = Translation(3, 0, 0);
    // Initial matrix off: the extra matrix moves to the second slot.
    OBJ_ChangeIdentityFlags(o, 0x4000000, kOwn);
    EXPECT_FLOAT_EQ(o->pst_Matrices[0].T.x, 1.0f);
    EXPECT_FLOAT_EQ(OBJ_GetSecondMatrix(o)->T.x, 3.0f);
    // With the initial matrix gone the extra one sits directly behind the current one, so its
    // index depends on the flags and should be asked for, not assumed.
    EXPECT_EQ(OBJ_GetSecondMatrix(o), &o->pst_Matrices[1]);
    // Initial matrix on again: it starts as the current matrix.
    OBJ_ChangeIdentityFlags(o, 0x4010000, kOwn);
    // 1 is the current matrix; the former initial value 2 was lost when its bit was taken away.
    EXPECT_FLOAT_EQ(OBJ_GetInitialMatrix(o)->T.x, 1.0f);
    EXPECT_EQ(OBJ_GetSecondMatrix(o), &o->pst_Matrices[2]);
    // Extra matrix off, then on: a fresh identity last.
    OBJ_ChangeIdentityFlags(o, 0x10000, kOwn);
    EXPECT_EQ(OBJ_GetSecondMatrix(o), nullptr);
    OBJ_ChangeIdentityFlags(o, 0x4010000, kOwn);
    // Zero and not 3: the extra matrix does not remember what it held before it was switched off.
    EXPECT_FLOAT_EQ(OBJ_GetSecondMatrix(o)->T.x, 0.0f);
    EXPECT_FLOAT_EQ(OBJ_GetInitialMatrix(o)->T.x, 1.0f);
    OBJ_GameObject_Remove(o, 0);
}

// The dynamics record keeps a pointer to the position inside the matrix block. Adding two matrices
// changes the block, so the pointer must be aimed at the new one or it would refer to memory no
// longer in use.
TEST_F(IdentityChange, DynamicsFollowTheMovedMatrixBlock) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x1004);
    OBJ_ChangeIdentityFlags(o, 0x4011004, kOwn);
    EXPECT_EQ(o->pst_Base->pst_Dyna->pst_Position, &o->pst_Matrices[0].T);
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(IdentityChange, LeavingDynamicsLeavesTheWorldsDynamicsTable) {
    WOR_tdst_World* w = FullWorld();
    WOR_gpst_CurrentWorld = w;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x1004);
    // Enters the object in the world's tables according to its flags, which puts it in the
    // dynamics table as the next line requires.
    OBJ_AddToWorld(w, o, 0);
    ASSERT_TRUE(InTable(w->ast_FlagTables[WOR_Table_Dyna], o));
    OBJ_ChangeIdentityFlags(o, 0x1000, kOwn);
    EXPECT_FALSE(InTable(w->ast_FlagTables[WOR_Table_Dyna], o));
    // Losing one ability takes the object out of that table alone; it stays an active object of
    // the world.
    EXPECT_TRUE(InTable(w->st_ActivObjects, o));
    // Dynamics back: the parity comes from the world's dynamics frame.
    w->ul_DynamicsFrame = 3;
    OBJ_ChangeIdentityFlags(o, 0x1004, kOwn);
    // Frame 3 is odd, so the parity bit must be set on the object.
    EXPECT_NE(o->uc_ControlFlags & OBJ_C_ControlFlag_DynaParity, 0);
    // The object was added to the world, so it is taken down together with it and not removed
    // separately.
    DestroyWithObjects(w);
}

// Slot 1 is the initial matrix of all three objects. Their current matrices stay at identity, so a
// result built from those would not reach 111.
TEST_F(IdentityChange, LeavingAHierarchyMakesTheInitialMatrixGlobal) {
    OBJ_tdst_GameObject* grand = OBJ_GameObject_Create(0x10000);
    OBJ_tdst_GameObject* father = OBJ_GameObject_Create(0x411000);
    OBJ_tdst_GameObject* child = OBJ_GameObject_Create(0x411000);
    grand->pst_Matrices[1] = Translation(100, 0, 0);
    father->pst_Matrices[1] = Translation(10, 0, 0);
    father->pst_Base->pst_Hierarchy->pst_FatherInit = grand;
    child->pst_Matrices[1] = Translation(1, 0, 0);
    // Only the initial father is linked and the current father stays null, so the conversion has
    // to follow the chain of initial fathers.
    child->pst_Base->pst_Hierarchy->pst_FatherInit = father;
    OBJ_ChangeIdentityFlags(child, 0x11000, kOwn);
    EXPECT_EQ(child->pst_Base->pst_Hierarchy, nullptr);
    // 1 + 10 + 100 = 111: the offset from the father becomes a global place, and the whole chain
    // counts, not just the nearest father.
    EXPECT_FLOAT_EQ(OBJ_GetInitialMatrix(child)->T.x, 111.0f);
    for (OBJ_tdst_GameObject* o : {child, father, grand}) OBJ_GameObject_Remove(o, 0);
}

// Turning the entries from matrices into objects and back keeps their number, but each change
// starts the entries afresh: null objects one way, identity matrices the other.
TEST_F(IdentityChange, AttachedEntriesChangeKind) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x1000);
    OBJ_SetRecordFlags(o, 2, 0);
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | 0x1000000, kOwn);
    const OBJ_tdst_AttachedMatrices* r = o->pst_Base->pst_AddMatrix;
    EXPECT_EQ(r->ul_Count, 2u);
    EXPECT_EQ(static_cast<const OBJ_tdst_AttachedObject*>(r->p_Entries)[1].pst_Object, nullptr);
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~0x1000000u, kOwn);
    // Fetched again through the object, because the change may have replaced the record that r
    // points to.
    const auto* m = static_cast<const MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrix->p_Entries);
    EXPECT_EQ(std::memcmp(&m[1], &MATH_gst_IdentityMatrix, sizeof(MATH_tdst_Matrix)), 0);
    OBJ_GameObject_Remove(o, 0);
}

// Setting 0x10000000 gives the layers channel blocks marked with the eight-channel flag, and
// clearing it takes them back. The change must handle a layer with a block, one without, and a
// slot that holds no layer.
TEST_F(IdentityChange, BlendingChangesEveryLayersChannelBlock) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x1002);
    ANI_tdst_Data* data = o->pst_Base->pst_AnimData;
    data->apst_Layers[0] = OBJ_New<ANI_tdst_Layer>();
    // A block of one channel, the form used without blending.
    data->apst_Layers[0]->dst_Channels = OBJ_NewArray<ANI_tdst_Channel>(1);
    data->apst_Layers[2] = OBJ_New<ANI_tdst_Layer>();  // a layer without block gets one
    // Here -1 marks an empty slot just as null does, so the value must be tested before it is
    // followed.
    data->apst_Layers[3] = reinterpret_cast<ANI_tdst_Layer*>(-1);  // no layer
    OBJ_ChangeIdentityFlags(o, 0x10001002, kOwn);
    EXPECT_EQ(data->apst_Layers[0]->dst_Channels[0].uw_Flags & ANI_C_ChannelFlag_Eight, ANI_C_ChannelFlag_Eight);
    ASSERT_NE(data->apst_Layers[2]->dst_Channels, nullptr);
    EXPECT_EQ(data->apst_Layers[2]->dst_Channels[0].uw_Flags & ANI_C_ChannelFlag_Eight, ANI_C_ChannelFlag_Eight);
    // Track data held by the channel and by one other owner.
    auto* tracks = OBJ_New<EVE_TrackData>();
    tracks->l_NbRefs = 2;
    // Slot 5 lies beyond the one-channel block given above, so it can be used only because that
    // block was replaced by a larger one.
    data->apst_Layers[0]->dst_Channels[5].p_Animation = tracks;
    OBJ_ChangeIdentityFlags(o, 0x1002, kOwn);
    EXPECT_EQ(data->apst_Layers[0]->dst_Channels[0].uw_Flags & ANI_C_ChannelFlag_Eight, 0);
    EXPECT_EQ(data->apst_Layers[2]->dst_Channels[0].uw_Flags & ANI_C_ChannelFlag_Eight, 0);
    // The count falls from 2 to 1. Without the release it would stay at 2 and the data would
    // outlive its last user.
    EXPECT_EQ(tracks->l_NbRefs, 1);  // no action kit: the channel's reference released
    EVE_FreeTrackData(tracks);
    // Puts a real null in place of the marker before the object and its layers are removed.
    data->apst_Layers[3] = nullptr;
    OBJ_GameObject_Remove(o, 0);
}

// The return value tells the caller whether the volume has to be computed again: 1 when the large
// volume bit 0x80000 comes or goes, 0 for other changes and for a null object.
TEST_F(IdentityChange, OnlyALargeVolumeChangeRecomputesTheVolume) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x80);
    EXPECT_EQ(OBJ_ChangeIdentityFlags(o, 0x2080, kOwn), 0);
    EXPECT_TRUE(OBJ_BV_IsNull(o));
    EXPECT_EQ(OBJ_ChangeIdentityFlags(o, 0x82080, kOwn), 1);
    // The large form has another word count, so the array is replaced and filled with unit values
    // until the real volume is computed.
    EXPECT_EQ(OBJ_BV_WordCount(o), OBJ_C_BV_LargeWords);
    EXPECT_FLOAT_EQ(o->pst_BV[15], 1.0f);  // unit third box
    EXPECT_EQ(OBJ_ChangeIdentityFlags(o, 0x2080, kOwn), 1);
    // Going back restores the small size, and the volume again starts as a unit box instead of
    // keeping numbers from the large form.
    EXPECT_EQ(OBJ_BV_WordCount(o), OBJ_C_BV_Words);
    EXPECT_FLOAT_EQ(o->pst_BV[3], 1.0f);  // unit box
    EXPECT_EQ(OBJ_ChangeIdentityFlags(nullptr, 0x2080, kOwn), 0);
    OBJ_GameObject_Remove(o, 0);
}

}  // namespace
}  // namespace worldtest
