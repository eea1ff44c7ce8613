/*
 * Checks two modifiers through a recording display: one draws slot objects at a list of placed
 * entries, the other blends target offsets into the points of a mesh. For the first, the fixture
 * swaps in its own render callback, which collects bone positions in a global list that the tests
 * compare. For the second, a draw helper sets a channel position, runs the modifier and returns
 * the points the display then names. Both fixtures set the global display pointer in SetUp and
 * clear it in TearDown.
 */
#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFpose.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"
#include "fixtures/RecordingDriver.h"

namespace mdftest {
namespace {

// ------------------------------------------------------------------ ScriptedPose

// The drawn bones' global positions, in draw order.
std::vector<MATH_tdst_Vector> g_drawn;
// Reports 1 without looking at the visual or the flags, so whether a bone is recorded depends on
// the modifier alone.
uint32_t PrepareAlways(OBJ_tdst_Visual*, uint32_t*) { return 1; }
// Keeps the translation at the moment of the draw. It must be read here because the modifier puts
// the object's matrix back afterwards.
void RecordDraw(OBJ_tdst_GameObject* o) { g_drawn.push_back(o->pst_Matrices[0].T); }

// Slot objects are animated objects of one bone each; the bone carries two
// matrices, so it is drawn at its owner's matrix (the entry's).
class ScriptedPose : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        CurrentDisplay = display_.get();
        testsupport::RecordingDriver::Install(CurrentDisplay);
        // Works on a copy of the table entry, so replacing the two callbacks leaves the shared
        // type table as it was.
        type_ = GraphicObjectTypeTable[0];
        type_.pfn_Prepare = PrepareAlways;
        type_.pfn_Render = RecordDraw;
        shape_.pst_Type = &type_;
        // The list is global and outlives each fixture, so positions from an earlier test would
        // otherwise count here.
        g_drawn.clear();
        m = MDF_Create(owner, MDF_C_Type_ScriptedPose, nullptr);
    }
    // Unhooks what the fixture owns before removing the objects that refer to it: shape_ is a
    // plain member and the groups are freed here, after the objects.
    void TearDown() override {
        MDF_Delete(m);
        for (OBJ_tdst_GameObject* b : bones_) {
            b->pst_Base->pst_Visual->pst_GO = nullptr;
            OBJ_GameObject_Remove(b, 0);
        }
        for (OBJ_tdst_GameObject* o : animated_) {
            // An object made without animation data has no group to detach, hence the null test.
            if (ANI_tdst_Data* a = OBJ_pst_GetAnimData(o)) a->pst_Group = nullptr;
            OBJ_GameObject_Remove(o, 0);
        }
        for (GRP_tdst_Group* g : groups_) GRP_Free(g);
        CurrentDisplay = nullptr;
        ModifiersTest::TearDown();
    }
    // Makes an object and one visible bone. Without animations it returns early, so the bone is
    // kept for cleanup but no group links it to the object.
    OBJ_tdst_GameObject* Animated(bool with_anims = true) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject |
                                                       (with_anims ? uint32_t{OBJ_C_IdentityFlag_Anims} : 0u));
        animated_.push_back(o);
        OBJ_tdst_GameObject* b = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        bones_.push_back(b);
        OBJ_SetRecordFlags(b, 2, 0);
        b->pst_Base->pst_Visual->pst_GO = &shape_;
        if (!with_anims) return o;
        GRP_tdst_Group* g = GRP_CreateGroup();
        groups_.push_back(g);
        GRP_AddObject(g, b);
        OBJ_pst_GetAnimData(o)->pst_Group = g;
        return o;
    }
    MDF_tdst_ScriptedPose* D() { return static_cast<MDF_tdst_ScriptedPose*>(m->p_Data); }
    // Writes one entry through the public setters, unrotated and moved along x only. The count
    // must already cover index i, since writes past it are ignored.
    void Place(int32_t i, float x, int32_t slot, int32_t active) {
        const MATH_tdst_Vector p = {x, 0, 0}, I = {1, 0, 0}, J = {0, 1, 0}, K = {0, 0, 1};
        MDF_ScriptedPose_SetEntry(m, i, &p, &I, &J, &K);
        MDF_ScriptedPose_SetEntrySlot(m, i, slot);
        MDF_ScriptedPose_SetEntryActive(m, i, active);
    }
    std::vector<float> DrawnX() {
        std::vector<float> out;
        for (const MATH_tdst_Vector& v : g_drawn) out.push_back(v.x);
        return out;
    }

    testsupport::TestDisplay display_;
    GraphicObjectType type_{};
    GraphicObject shape_{};
    MDF_tdst_Modifier* m = nullptr;
    std::vector<OBJ_tdst_GameObject*> animated_, bones_;
    std::vector<GRP_tdst_Group*> groups_;
};

// Six entries over three slots show which combinations draw. Slot 0 takes entries 1 and 3, slot 1
// takes entry 0, and the others fall out for being inactive, naming an empty slot or naming an
// object without animation data.
TEST_F(ScriptedPose, EachSlotObjectIsDrawnAtItsActiveEntriesAndPutBack) {
    OBJ_tdst_GameObject* a = Animated();
    OBJ_tdst_GameObject* b = Animated();
    OBJ_tdst_GameObject* still = Animated(false);  // no animation data: never drawn
    a->pst_Matrices[0].T = {-7, 0, 0};
    D()->apst_Slots[0] = a;
    D()->apst_Slots[1] = b;
    D()->apst_Slots[2] = still;
    MDF_ScriptedPose_SetCount(m, 6);
    Place(0, 1, 1, 1);
    Place(1, 2, 0, 1);
    Place(2, 3, 0, 0);  // inactive
    // Active is not limited to 0 and 1: the value 5 draws as well.
    Place(3, 4, 0, 5);
    Place(4, 5, 5, 1);  // slot 5 names no object
    Place(5, 6, 2, 1);
    EXPECT_EQ(m->ul_Flags, MDF_C_DisplayPass);
    m->pst_Type->pfn_Apply(m, nullptr);
    // The order goes slot by slot, then by entry within a slot: x 2 and 4 for slot 0, then 1 for
    // slot 1.
    EXPECT_EQ(DrawnX(), (std::vector<float>{2, 4, 1}));
    EXPECT_EQ(a->pst_Matrices[0].T.x, -7.0f) << "the object's own matrix comes back";
    // Counts non-zero active values only, so entries 4 and 5 are included although neither draws.
    EXPECT_EQ(MDF_ScriptedPose_CountActive(m), 5);
    EXPECT_EQ(MDF_ScriptedPose_GetEntrySlot(m, 4), 5) << "kept in the list";
    EXPECT_EQ(D()->dst_Entries[1].st_Matrix.ul_Type, 6u);

    // Frozen, or with no entries, nothing is drawn.
    g_drawn.clear();
    m->ul_Flags |= MDF_C_Frozen;
    m->pst_Type->pfn_Apply(m, nullptr);
    // The flag has to go before the next apply, or the empty result would come from freezing and
    // not from the zero count.
    m->ul_Flags &= ~MDF_C_Frozen;
    MDF_ScriptedPose_SetCount(m, 0);
    m->pst_Type->pfn_Apply(m, nullptr);
    EXPECT_TRUE(g_drawn.empty());
}

// Growing from 2 to 4 must carry the old entries over, and an out-of-range index or a negative
// slot must change nothing.
TEST_F(ScriptedPose, CountsSlotsAndEntriesOutsideTheList) {
    MDF_ScriptedPose_SetCount(m, 2);
    Place(0, 1, 3, 1);
    Place(1, 2, 4, 9);
    MDF_ScriptedPose_SetEntrySlot(m, 1, -1);  // ignored
    MDF_ScriptedPose_SetCount(m, 4);
    EXPECT_EQ(D()->l_Capacity, 4);
    EXPECT_EQ(MDF_ScriptedPose_GetEntrySlot(m, 0), 3);
    EXPECT_EQ(MDF_ScriptedPose_GetEntryActive(m, 1), 9);
    EXPECT_EQ(MDF_ScriptedPose_GetEntrySlot(m, 1), 4);
    EXPECT_EQ(D()->dst_Entries[0].st_Matrix.T.x, 1.0f);
    for (int i : {2, 3}) {
        EXPECT_EQ(MDF_ScriptedPose_GetEntrySlot(m, i), 0);
        EXPECT_EQ(D()->dst_Entries[i].st_Matrix.T.x, 0.0f) << "grown entries are zeroed";
    }
    // Past the count: ignored, reads give 0.
    MDF_ScriptedPose_SetEntryActive(m, 4, 1);
    MDF_ScriptedPose_SetEntrySlot(m, -1, 1);
    EXPECT_EQ(MDF_ScriptedPose_GetEntryActive(m, 4), 0);
    // Entries 0 and 1 hold 1 and 9. The two grown entries are zero and the write to index 4 was
    // dropped, so the count stays 2.
    EXPECT_EQ(MDF_ScriptedPose_CountActive(m), 2);
    EXPECT_EQ(MDF_ScriptedPose_GetObject(m, 5), nullptr);
    EXPECT_EQ(MDF_ScriptedPose_GetObject(m, -1), nullptr);
    // A zero count leaves no array at all, so counting has to cope with a null entry pointer.
    MDF_ScriptedPose_SetCount(m, 0);
    EXPECT_EQ(D()->dst_Entries, nullptr);
    EXPECT_EQ(MDF_ScriptedPose_CountActive(m), 0);

    // Found through the chain of an object.
    EXPECT_EQ(MDF_ScriptedPose_Find(owner), nullptr);
    owner->pst_Extended->pst_Modifiers = m;
    EXPECT_EQ(MDF_ScriptedPose_Find(owner), m);
    // TearDown deletes the modifier itself, so the owner must not be left pointing at it.
    owner->pst_Extended->pst_Modifiers = nullptr;
}

// ------------------------------------------------------------------ Morph

// A mesh of three points and a morph of three targets (each moves one or two
// points) in one channel listing targets 0, 1, 2.
class Morph : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        CurrentDisplay = display_.get();
        // The frame delta is a global that one test overwrites; TearDown writes this value back.
        saved_delta_ = TIM_gull_FrameDelta;
        mesh = MESH_Create(3, 0, 0, 0);
        for (int i = 0; i < 3; ++i) mesh->dst_Point[i] = {static_cast<float>(i), 0, 0};
        m = MDF_Create(owner, MDF_C_Type_Morph, nullptr);
        d = static_cast<MDF_tdst_Morph*>(m->p_Data);
        d->ul_VertexCount = 3;
        d->l_TargetCount = 3;
        d->dst_Targets = OBJ_NewArray<MDF_tdst_MorphTarget>(3);
        Target(0, {0}, {{0, 1, 0}});
        Target(1, {0, 2}, {{0, 0, 1}, {0, 4, 0}});
        Target(2, {1, 9}, {{0, 8, 0}, {5, 5, 5}});  // vertex 9 is not in the mesh
        Channel({0, 1, 2}, 1.0f);
    }
    void TearDown() override {
        MDF_Delete(m);
        MESH_Release(&mesh->st_Header);
        TIM_gull_FrameDelta = saved_delta_;
        CurrentDisplay = nullptr;
        ModifiersTest::TearDown();
    }
    // Fills two parallel arrays: offset k belongs to the vertex named by index k, so both lists
    // need the same length.
    void Target(int i, std::vector<uint32_t> indices, std::vector<MATH_tdst_Vector> offsets) {
        MDF_tdst_MorphTarget& t = d->dst_Targets[i];
        t.l_Count = static_cast<int32_t>(indices.size());
        t.pul_Indices = OBJ_NewArray<uint32_t>(indices.size());
        t.dst_Offsets = OBJ_NewArray<MATH_tdst_Vector>(indices.size());
        for (size_t k = 0; k < indices.size(); ++k) {
            t.pul_Indices[k] = indices[k];
            t.dst_Offsets[k] = offsets[k];
        }
    }
    // Replaces the single channel. The target list is freed first because its pointer lives inside
    // the channel array; the null test covers the call made before a channel exists.
    void Channel(std::vector<uint32_t> targets, float weight) {
        OBJ_Free(d->dst_Channels ? d->dst_Channels[0].pul_Targets : nullptr);
        OBJ_Free(d->dst_Channels);
        d->l_ChannelCount = 1;
        d->dst_Channels = OBJ_NewArray<MDF_tdst_MorphChannel>(1);
        d->dst_Channels[0].l_Count = static_cast<int32_t>(targets.size());
        d->dst_Channels[0].pul_Targets = OBJ_NewArray<uint32_t>(targets.size());
        for (size_t k = 0; k < targets.size(); ++k) d->dst_Channels[0].pul_Targets[k] = targets[k];
        d->dst_Channels[0].f_Weight = weight;
    }
    // One draw at a channel position; the drawn points.
    std::vector<MATH_tdst_Vector> Draw(float position) {
        d->dst_Channels[0].f_Position = position;
        CurrentDisplay->ul_DisplayFlags &= ~0x400u;
        // Each draw starts again from the mesh's own points, so offsets from an earlier draw
        // cannot add up.
        CurrentDisplay->pst_CurrentPoints = mesh->dst_Point;
        m->pst_Type->pfn_Apply(m, &mesh->st_Header);
        return {CurrentDisplay->pst_CurrentPoints, CurrentDisplay->pst_CurrentPoints + 3};
    }

    testsupport::TestDisplay display_;
    MeshRecord* mesh = nullptr;
    MDF_tdst_Modifier* m = nullptr;
    MDF_tdst_Morph* d = nullptr;
    uint64_t saved_delta_ = 0;
};

// Entry i is reached in full at position i + 1. At 2.5 the second and third entries get half each:
// vertex 0 has z 0.5 x 1, vertex 1 has y 0.5 x 8 = 4, vertex 2 has y 0.5 x 4 = 2.
TEST_F(Morph, ThePositionBlendsNeighbouringTargets) {
    struct Case {
        float position;
        float y0, z0, y1, y2;
    } cases[] = {
        {0.0f, 0, 0, 0, 0},      // nothing
        {-0.5f, 0, 0, 0, 0},     // nothing
        {0.5f, 0.5f, 0, 0, 0},   // the first target at half weight
        {1.0f, 1, 0, 0, 0},      // the first fully
        {1.5f, 0.5f, 0.5f, 0, 2},  // first and second at half weight each
        {2.5f, 0, 0.5f, 4, 2},   // second and third at half weight
        {3.0f, 0, 0, 8, 0},      // past the last entry: the last, fully
        {7.0f, 0, 0, 8, 0},
    };
    for (const Case& c : cases) {
        const std::vector<MATH_tdst_Vector> v = Draw(c.position);
        EXPECT_FLOAT_EQ(v[0].y, c.y0) << c.position;
        EXPECT_FLOAT_EQ(v[0].z, c.z0) << c.position;
        EXPECT_FLOAT_EQ(v[1].y, c.y1) << c.position;
        EXPECT_FLOAT_EQ(v[2].y, c.y2) << c.position;
        // No valid offset has an x part, so a change here would mean the offset for vertex 9 had
        // landed on a real vertex.
        EXPECT_FLOAT_EQ(v[2].x, 2.0f) << c.position;
    }
    EXPECT_FLOAT_EQ(mesh->dst_Point[0].y, 0.0f) << "the mesh keeps its own points";
}

TEST_F(Morph, EntriesNamingNoTargetAreSkippedAndNothingRunsWithoutVertexCount) {
    // Entry 1 names target 7, which does not exist: 1.5 blends entries 0 and 2.
    Channel({0, 7, 2}, 2.0f);
    std::vector<MATH_tdst_Vector> v = Draw(1.5f);
    // t = (1.5 - 0 - 1) / (2 - 0) = 0.25: target 2 at 0.5, target 0 at 1.5.
    EXPECT_FLOAT_EQ(v[1].y, 0.25f * 2 * 8);
    // The channel weight of 2 scales both shares, so target 0 gives 0.75 x 2 x 1 = 1.5, more than
    // its own full offset.
    EXPECT_FLOAT_EQ(v[0].y, 0.75f * 2 * 1);
    // Past the end with an invalid last entry: the last valid one.
    Channel({0, 7}, 1.0f);
    // Position 5 lies beyond both entries. Entry 1 names no target, so entry 0 applies in full: 1
    // x weight 1.
    v = Draw(5.0f);
    EXPECT_FLOAT_EQ(v[0].y, 1.0f);
    // Only invalid entries: nothing.
    Channel({5}, 1.0f);
    v = Draw(1.0f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
    // No vertex count: the modifier is off.
    Channel({0}, 1.0f);
    d->ul_VertexCount = 0;
    CurrentDisplay->ul_DisplayFlags &= ~0x400u;
    CurrentDisplay->pst_CurrentPoints = mesh->dst_Point;
    v = Draw(1.0f);
    // Draw cleared this bit just before the apply, so finding it clear means the modifier did not
    // set it.
    EXPECT_EQ(CurrentDisplay->ul_DisplayFlags & 0x400u, 0u);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
}

// Covers both ways the modifier moves a channel by itself: a non-zero sweep duration runs the
// sweep, and with it at zero the period bounds drive the timed channel. Each caps a long frame at
// its own limit.
TEST_F(Morph, SweepAndTimedChannelStepAtTheirCaps) {
    // A frame of 0.05 s: the sweep counts 0.033 s, the timed channel 0.0333 s.
    TIM_gull_FrameDelta = 50000;
    d->f_SweepDuration = 10.0f;
    Draw(0.0f);
    EXPECT_FLOAT_EQ(d->f_Time, 0.033f);
    // One channel, softness 0: m = 2 x 1 x 0.033 / 10 lies in the soft step.
    const float mm = 2.0f * 0.033f / 10.0f;
    // A sine ease from 0 to 1. Here mm is 0.0066, which gives about 0.000107, so the check below
    // needs its tight tolerance.
    const float S = static_cast<float>((std::sin(mm * 3.141592654 - 1.570796327) + 1.0) / 2.0);
    // Fade in sets S(m), then m - 1 < 0 = -s ends the fade out.
    EXPECT_NEAR(d->dst_Channels[0].f_Position, S, 1e-6f);

    d->f_SweepDuration = 0.0f;
    // Drops the 0.033 s left by the sweep, so the next time read is one timed step alone.
    d->f_Time = 0.0f;
    d->f_MinPeriod = 1.0f;
    d->f_MaxPeriod = 2.0f;
    Draw(0.0f);
    EXPECT_FLOAT_EQ(d->f_Time, 0.0333f);
    EXPECT_FLOAT_EQ(d->f_Period, 1.0f) << "the first period is the minimum";
    // The apply overwrites the position 0 passed to Draw: with a period of 1 it becomes 3 x 0.0333
    // = 0.0999.
    EXPECT_FLOAT_EQ(d->dst_Channels[0].f_Position, 3 * 0.0333f);
    // Past the period: the time wraps and the period stays within its bounds.
    d->f_Time = 0.99f;
    // The time reaches 1.0233, passes the period of 1 and wraps to 0.0233. Only bounds are checked
    // for the next period, as its value is not fixed.
    Draw(0.0f);
    EXPECT_NEAR(d->f_Time, 0.99f + 0.0333f - 1.0f, 1e-5f);
    EXPECT_GE(d->f_Period, 1.0f);
    EXPECT_LE(d->f_Period, 2.0f);
    // The position comes from the time before the wrap and the old period: 3 x 1.0233 - 3 =
    // 0.0699, whatever the new period is.
    EXPECT_NEAR(d->dst_Channels[0].f_Position, 3 * (0.99f + 0.0333f) - 3, 1e-4f);
}

// The result is the modifier's own data block, not a copy, and it is null while the owner's chain
// does not hold the morph.
TEST_F(Morph, GetDataFindsTheFirstMorphOfAnObject) {
    EXPECT_EQ(MDF_Morph_GetData(owner), nullptr);
    owner->pst_Extended->pst_Modifiers = m;
    EXPECT_EQ(MDF_Morph_GetData(owner), d);
    owner->pst_Extended->pst_Modifiers = nullptr;
}

}  // namespace
}  // namespace mdftest
