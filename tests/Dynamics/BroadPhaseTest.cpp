// The sweep-and-prune broad phase: pair bits, partnerships as boxes meet and
// part, its limits, and reset with rebuild.

#include <algorithm>

#include "DynamicsFixture.h"

namespace dyntest {
namespace {

// Drives the sweep-and-prune structure of the fixture's world with small boxes and spheres and
// checks the partner lists, pair bits and endpoint arrays that result. An object added to the
// broad phase puts two endpoints on each of the three axes and gets a slot number in w_SAPIndex. A
// test then moves objects by writing their matrix and calls COL_SAP_Update before it looks at
// partners again, since writing a position alone changes no list. Pair bits are kept per axis, and
// two objects become partners when the three axes agree.
class BroadPhase : public DynamicsTest {
protected:
    CollisionBroadPhase* Bp() { return world_->pst_BroadPhase; }
    // A unit box object that keeps a partner list.
    OBJ_tdst_GameObject* Box(V at, bool keeps_list = true) {
        // Identity 0 is enough, as Object adds the base and extended flags itself. Its default
        // volume reaches 0.5 each way, so two of these boxes overlap on an axis while their
        // positions differ by less than 1.
        OBJ_tdst_GameObject* o = Object(0, at);
        // With keeps_list false the object still takes part in the sweep but has no list of its
        // own; the other object's list can still name it.
        if (keeps_list) {
            COL_CreatePartnerList(o);
            o->ul_StatusFlags |= OBJ_C_StatusFlag_Overlap;
        }
        return o;
    }
    // Reads the list made by COL_CreatePartnerList, so it is meant for boxes made with keeps_list.
    // The result is a copy and does not follow later updates.
    static std::vector<OBJ_tdst_GameObject*> Partners(OBJ_tdst_GameObject* o) {
        const COL_tdst_PartnerList* l = OBJ_pst_GetCollision(o)->pst_Partners;
        return {l->dpst_Object, l->dpst_Object + l->ul_NbObjects};
    }
    // Partnership has to be mutual: if just one of the lists names the other object the
    // expectation fails here, whatever answer the calling test wanted. Both objects therefore need
    // a list.
    static bool PartnersOf(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
        const auto pa = Partners(a), pb = Partners(b);
        const bool ab = std::find(pa.begin(), pa.end(), b) != pa.end();
        const bool ba = std::find(pb.begin(), pb.end(), a) != pb.end();
        EXPECT_EQ(ab, ba);
        return ab;
    }
};

// For i < j among 1024 indices the pair's number is i (2047 - i) / 2 + j - i - 1. Pair (1, 2)
// gives 1023 + 0 = 1023, right after (0, 1023) at 1022. Swapped arguments must give the same
// number, or one pair would own two bits.
TEST(BroadPhasePairs, PairIndexIsClosedFormAndSymmetric) {
    struct Case {
        uint32_t i, j, index;
    } cases[] = {{0, 1, 0}, {1, 0, 0}, {0, 2, 1}, {1, 2, 1023}, {1022, 1023, 523775}, {1023, 1022, 523775},
                 {0, 1023, 1022}};
    for (const Case& c : cases) EXPECT_EQ(COL_SAP_PairIndex(c.i, c.j), c.index) << c.i << " " << c.j;
    // The highest pair number, 523775, falls in 32-bit word 16367, which has to lie inside the
    // pair table.
    EXPECT_LT(COL_SAP_PairIndex(1022, 1023) / 32, COL_C_SAPPairBytes / 4);
}

TEST_F(BroadPhase, PartnersWhileTheBoxesOverlapOnAllThreeAxes) {
    OBJ_tdst_GameObject* a = Box({0, 0, 0});
    OBJ_tdst_GameObject* b = Box({0.5f, 0.5f, 3.0f});  // x and y overlap, z does not
    COL_SAP_AddObject(a, Bp());
    COL_SAP_AddObject(b, Bp());
    EXPECT_EQ(Bp()->uw_NbEndPoints, 4);
    COL_SAP_Update(Bp(), 0);
    EXPECT_FALSE(PartnersOf(a, b));
    // The axes are read apart: x already has its bit set, while z has not, because b spans 2.5 to
    // 3.5 there and a ends at 0.5.
    EXPECT_TRUE(COL_SAP_TestPair(Bp()->apst_Axis[0], a->w_SAPIndex, b->w_SAPIndex));
    EXPECT_FALSE(COL_SAP_TestPair(Bp()->apst_Axis[2], a->w_SAPIndex, b->w_SAPIndex));
    Pos(b).z = 0.5f;
    COL_SAP_Update(Bp(), 0);
    EXPECT_TRUE(PartnersOf(a, b));
    Pos(b).z = 0.8f;  // still overlapping: nothing changes
    COL_SAP_Update(Bp(), 0);
    EXPECT_EQ(Partners(a).size(), 1u);
    Pos(b).x = 5.0f;
    COL_SAP_Update(Bp(), 0);
    EXPECT_FALSE(PartnersOf(a, b));
    // Each axis list stays sorted.
    for (COL_tdst_SAPAxis* axis : Bp()->apst_Axis)
        for (uint32_t i = 1; i < Bp()->uw_NbEndPoints; ++i)
            EXPECT_LE(axis->dst_EndPoints[i - 1].f_Value, axis->dst_EndPoints[i].f_Value + COL_C_SAPTolerance);
}

// The tolerance works as hysteresis: a pair changes state when its endpoints have crossed by more
// than the tolerance. An overlap of 0.0005 does not join the boxes and a gap of 0.0005 does not
// part them, while 0.002 and 0.003 do, so resting contacts do not flicker.
TEST_F(BroadPhase, EndpointsWithinTheToleranceKeepTheirOrder) {
    OBJ_tdst_GameObject* a = Box({0, 0, 0});      // x up to 0.5
    OBJ_tdst_GameObject* b = Box({1.002f, 0, 0});  // x from 0.502
    COL_SAP_AddObject(a, Bp());
    COL_SAP_AddObject(b, Bp());
    COL_SAP_Update(Bp(), 0);
    EXPECT_FALSE(PartnersOf(a, b));
    Pos(b).x = 0.9995f;  // overlaps by 0.0005: within the tolerance
    COL_SAP_Update(Bp(), 0);
    EXPECT_FALSE(PartnersOf(a, b));
    Pos(b).x = 0.998f;
    COL_SAP_Update(Bp(), 0);
    EXPECT_TRUE(PartnersOf(a, b));
    Pos(b).x = 1.0005f;  // apart by 0.0005: still counted as overlapping
    COL_SAP_Update(Bp(), 0);
    EXPECT_TRUE(PartnersOf(a, b));
    Pos(b).x = 1.003f;
    COL_SAP_Update(Bp(), 0);
    EXPECT_FALSE(PartnersOf(a, b));
}

TEST_F(BroadPhase, The513thObjectIsRefusedUntilOneLeaves) {
    std::vector<OBJ_tdst_GameObject*> all;
    // Boxes 1 wide stand 3 apart, so none of them overlap and the test is about slots and endpoint
    // counts alone: 512 objects with two endpoints each fill the 1024.
    for (int i = 0; i < 513; ++i) all.push_back(Box({static_cast<float>(i) * 3.0f, 0, 0}, false));
    for (OBJ_tdst_GameObject* o : all) COL_SAP_AddObject(o, Bp());
    EXPECT_EQ(Bp()->uw_NbEndPoints, 1024);
    EXPECT_EQ(all[511]->w_SAPIndex, 511);
    EXPECT_EQ(all[512]->w_SAPIndex, -1);
    COL_SAP_Update(Bp(), 0);
    COL_SAP_RemoveObject(all[7], world_);
    EXPECT_EQ(all[7]->w_SAPIndex, -1);
    EXPECT_EQ(Bp()->uw_NbEndPoints, 1022);
    for (COL_tdst_SAPAxis* axis : Bp()->apst_Axis)
        for (uint32_t i = 0; i < Bp()->uw_NbEndPoints; ++i) EXPECT_NE(axis->dst_EndPoints[i].pst_Object, all[7]);
    // The freed slot is reused: the object refused before now gets index 7. A slot number thus
    // identifies an object just until its removal.
    COL_SAP_AddObject(all[512], Bp());
    EXPECT_EQ(all[512]->w_SAPIndex, 7);
    EXPECT_EQ(Bp()->apst_Slots[7], all[512]);
    // Removing an absent object changes nothing.
    COL_SAP_RemoveObject(all[7], world_);
    EXPECT_EQ(Bp()->uw_NbEndPoints, 1024);
}

TEST_F(BroadPhase, RemovalBreaksThePartnerships) {
    OBJ_tdst_GameObject* a = Box({0, 0, 0});
    OBJ_tdst_GameObject* b = Box({0.2f, 0, 0});
    OBJ_tdst_GameObject* c = Box({0, 0.2f, 0}, false);
    for (OBJ_tdst_GameObject* o : {a, b, c}) COL_SAP_AddObject(o, Bp());
    COL_SAP_Update(Bp(), 0);
    ASSERT_TRUE(PartnersOf(a, b));
    // The two partners of a are b and c. c is named in a's list although it keeps none itself.
    EXPECT_EQ(Partners(a).size(), 2u);
    COL_SAP_RemoveObject(c, world_);  // keeps no list: found through the bits
    EXPECT_EQ(Partners(a), std::vector<OBJ_tdst_GameObject*>{b});
    COL_SAP_RemoveObject(a, world_);
    EXPECT_TRUE(Partners(b).empty());
    EXPECT_EQ(Bp()->uw_NbEndPoints, 2);
}

TEST_F(BroadPhase, APartnerListGrowsPastItsFirstRoom) {
    OBJ_tdst_GameObject* hub = Box({0, 0, 0});
    hub->pst_BV[3] = hub->pst_BV[4] = hub->pst_BV[5] = 100.0f;
    hub->pst_BV[0] = hub->pst_BV[1] = hub->pst_BV[2] = -100.0f;
    COL_SAP_AddObject(hub, Bp());
    std::vector<OBJ_tdst_GameObject*> others;
    // The 120 boxes stand in a grid of 10 by 12 at whole coordinates, up to (9, 11), well within
    // the hub's reach of 100. The hub alone keeps a list, so its growth is what gets tested, and
    // the search below checks that no early entry was lost.
    for (int i = 0; i < 120; ++i) {
        others.push_back(Box({static_cast<float>(i % 10), static_cast<float>(i / 10), 0}, false));
        COL_SAP_AddObject(others.back(), Bp());
    }
    COL_SAP_Update(Bp(), 0);
    const std::vector<OBJ_tdst_GameObject*> p = Partners(hub);
    ASSERT_EQ(p.size(), 120u);
    for (OBJ_tdst_GameObject* o : others) EXPECT_NE(std::find(p.begin(), p.end(), o), p.end());
}

TEST_F(BroadPhase, SphereAndBoxForms) {
    OBJ_tdst_GameObject* s = Box({1, 2, 3});
    OBJ_BV_SetMarker(s->pst_BV, OBJ_C_BV_Sphere);
    s->pst_BV[0] = 0.5f, s->pst_BV[1] = 0, s->pst_BV[2] = 0, s->pst_BV[3] = 2.0f;  // centre (0.5, 0, 0), radius 2
    MATH_MakeRotationMatrixZ(&s->pst_Matrices[0], 1.5707964f, 0);  // the centre turns to (0, 0.5, 0)
    OBJ_tdst_GameObject* b = Box({10, 0, 0});
    COL_SAP_AddObject(s, Bp());
    COL_SAP_AddObject(b, Bp());
    // No update has run, so the endpoints still stand in the order of insertion: 0 and 1 belong to
    // the sphere, 2 and 3 to the box. Sorted on y, the box's lower end at -0.5 would come first.
    const COL_tdst_SAPEndPoint* y = Bp()->apst_Axis[1]->dst_EndPoints;
    // The two ends of the sphere share 0x08 and those of the box 0x10; the lower end adds 0x01,
    // the upper end 0x02.
    EXPECT_EQ(y[0].uc_Flags, 0x09);
    EXPECT_EQ(y[1].uc_Flags, 0x0A);
    // The object's y of 2 plus the turned centre's 0.5 gives 2.5, so the sphere spans 0.5 to 4.5.
    // Without the rotation it would span 0 to 4.
    EXPECT_NEAR(y[0].f_Value, 2.5f - 2.0f, 1e-5f);
    EXPECT_NEAR(y[1].f_Value, 2.5f + 2.0f, 1e-5f);
    EXPECT_EQ(y[2].uc_Flags, 0x11);
    EXPECT_EQ(y[3].uc_Flags, 0x12);
    EXPECT_FLOAT_EQ(Bp()->apst_Axis[0]->dst_EndPoints[2].f_Value, 9.5f);
    EXPECT_FLOAT_EQ(Bp()->apst_Axis[0]->dst_EndPoints[3].f_Value, 10.5f);
}

TEST_F(BroadPhase, ResetEmptiesAndTheRebuildAddsEveryObjectAgain) {
    std::vector<OBJ_tdst_GameObject*> all;
    for (int i = 0; i < 5; ++i) {
        all.push_back(Box({static_cast<float>(i) * 0.5f, 0, 0}));
        // The rebuild goes through the world's active objects, not through former slots. This flag
        // sets the five apart from the box below, which has a partner list as well but is expected
        // to be passed over.
        all.back()->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
        COL_SAP_AddObject(all.back(), Bp());
    }
    OBJ_tdst_GameObject* never = Box({0, 0, 0});  // never entered (no status 0x80)
    COL_SAP_Update(Bp(), 0);
    ASSERT_FALSE(Partners(all[0]).empty());
    // Cleared first, so that the 1 read after the reset can only have been set by the reset.
    world_->b_TablesChanged = 0;
    COL_SAP_Reset(world_);
    EXPECT_EQ(Bp()->uw_NbEndPoints, 0);
    EXPECT_EQ(world_->b_TablesChanged, 1u);
    for (OBJ_tdst_GameObject* o : all) EXPECT_EQ(o->w_SAPIndex, -1);
    for (OBJ_tdst_GameObject* slot : Bp()->apst_Slots) EXPECT_EQ(slot, nullptr);
    COL_SAP_Rebuild(Bp(), &world_->st_ActivObjects);
    EXPECT_EQ(Bp()->uw_NbEndPoints, 10);
    for (OBJ_tdst_GameObject* o : all) EXPECT_NE(o->w_SAPIndex, -1);
    EXPECT_EQ(never->w_SAPIndex, -1);
}

}  // namespace
}  // namespace dyntest
