// Bounding-volume and zone tests between objects, the object filter and the
// collections built on them.

#include "Dynamics/DynamicsFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"

namespace dyntest {
namespace {

// Sets up objects whose volumes or zones are just close enough or just too far apart, and compares
// each test's answer with one worked out by hand. Plain gives an object with a volume and Zoned
// adds zones; both set the Active status bit, without which the position and zone tests answer 0.
// Many pairs are tested a second time with the arguments exchanged, to show that the order makes
// no difference. The last tests collect objects from the whole world, so there everything created
// earlier in the same test is a possible candidate.
class Volumes : public DynamicsTest {
protected:
    // The volume stays as Object made it, a box, unless the test replaces it.
    OBJ_tdst_GameObject* Plain(V at, uint32_t identity = 0) {
        OBJ_tdst_GameObject* o = Object(identity, at);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
        return o;
    }
    // Centre and radius are in the object's own space; the marker makes the tests read the floats
    // as a sphere instead of a box.
    static void Sphere(OBJ_tdst_GameObject* o, V c, float r) {
        float* v = o->pst_BV;
        v[0] = c.x, v[1] = c.y, v[2] = c.z, v[3] = r;
        OBJ_BV_SetMarker(v, OBJ_C_BV_Sphere);
    }
    // The fifth float is half the height, measured along z from the centre.
    static void Cylinder(OBJ_tdst_GameObject* o, V c, float r, float half) {
        float* v = o->pst_BV;
        v[0] = c.x, v[1] = c.y, v[2] = c.z, v[3] = r, v[4] = half;
        OBJ_BV_SetMarker(v, OBJ_C_BV_Cylinder);
    }
    // An object with zones: ZDE n names zone n; all tested (flag 0x04).
    OBJ_tdst_GameObject* Zoned(V at, std::vector<ZoneSpec> zones, uint32_t identity = OBJ_C_IdentityFlag_ZDE) {
        // The list is a copy, so adding the flag leaves the caller's zones alone and keeps any
        // flag already given.
        for (ZoneSpec& z : zones) z.flags |= COL_C_Zone_Tested;
        OBJ_tdst_GameObject* o = Mover(at, zones, false);
        // The identity bit and the entry in the flag table belong together, so both are added
        // here. An object that already has the bit is left alone, which avoids a second entry.
        if ((identity & OBJ_C_IdentityFlag_ZDE) && !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDE)) {
            o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDE;
            TAB_PushPair(&world_->ast_FlagTables[WOR_Table_ZDE], o, 0);
        }
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
        return o;
    }
    // For a box the second number is half the side, so 1 gives a box from -1 to 1.
    static ZoneSpec BoxZone(V c, float half, uint8_t flags = 0) { return {c, half, flags, COL_C_Shape_Box}; }
    static ZoneSpec SphereZone(V c, float r, uint8_t flags = 0) { return {c, r, flags, COL_C_Shape_Sphere}; }
    // The type is worked out again because the matrix has just gained a scale.
    static void Scale(OBJ_tdst_GameObject* o, float s) {
        MATH_SetUniformScale(&o->pst_Matrices[0], s);
        MATH_UpdateMatrixType(&o->pst_Matrices[0]);
    }
};

TEST_F(Volumes, IntersectBVKindByKind) {
    // Touching counts for boxes, 0.5 + 0.5 = 1, but not for spheres, 1 + 1 = 2. A box meets a
    // sphere by growing 1 on each axis, to 1.5: the centre at (1.4, 1.4) is then inside, though it
    // is 1.27 from the real corner. Cylinders compare radii and heights separately, so 1.9 passes
    // on both while 2.1 on one axis is enough to fail.
    struct Case {
        const char* name;
        int kind_a, kind_b;  // 0 box (unit half size), 1 sphere r 1, 2 cylinder r 1 half height 1
        V b_at;
        int expected;
    } cases[] = {
        {"boxes touching faces", 0, 0, {1, 0, 0}, 1},
        {"boxes apart", 0, 0, {1.01f, 0, 0}, 0},
        {"box and sphere near a corner (grown per axis)", 0, 1, {1.4f, 1.4f, 0}, 1},
        {"box and sphere apart", 0, 1, {1.6f, 0, 0}, 0},
        {"box and cylinder", 0, 2, {1.4f, 0, 0}, 1},
        {"box and cylinder above", 0, 2, {0, 0, 2.1f}, 0},
        {"spheres touching", 1, 1, {2, 0, 0}, 0},
        {"spheres overlapping", 1, 1, {1.9f, 0, 0}, 1},
        {"sphere and cylinder", 1, 2, {0, 1.9f, 0}, 1},
        {"sphere and cylinder apart", 1, 2, {0, 0, 2.1f}, 0},
        {"cylinders", 2, 2, {1.9f, 0, 1.9f}, 1},
        {"cylinders apart", 2, 2, {2.1f, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both objects are new in each case, and the call names its pair, so those left from
        // earlier cases don't matter.
        OBJ_tdst_GameObject* o[2] = {Plain({0, 0, 0}), Plain(c.b_at)};
        const int kinds[2] = {c.kind_a, c.kind_b};
        for (int i = 0; i < 2; ++i) {
            if (kinds[i] == 0) SetBox(o[i], {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
            if (kinds[i] == 1) Sphere(o[i], {0, 0, 0}, 1);
            if (kinds[i] == 2) Cylinder(o[i], {0, 0, 0}, 1, 1);
        }
        EXPECT_EQ(COL_IntersectBV(o[0], o[1]), c.expected);
        EXPECT_EQ(COL_IntersectBV(o[1], o[0]), c.expected);  // A and B exchanged
    }
}

TEST_F(Volumes, PositionsInsideVolumes) {
    // Lying exactly on the boundary is outside for the box, the sphere and the cylinder's ends,
    // but inside for the cylinder's rim.
    struct Case {
        const char* name;
        int kind;
        V at;
        int expected;
    } cases[] = {
        {"inside the box", 0, {0.4f, 0, 0}, 1},
        {"on a box face", 0, {0.5f, 0, 0}, 0},
        {"inside the sphere", 1, {0.9f, 0, 0}, 1},
        {"on the sphere", 1, {1, 0, 0}, 0},
        {"on the cylinder rim", 2, {1, 0, 0.5f}, 1},
        {"at the half height", 2, {0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Standing at x = 10, the volume would give wrong answers if its own space and the world
        // were mixed up. Kind 0 keeps the default box, whose face is 0.5 from the centre.
        OBJ_tdst_GameObject* vol = Plain({10, 0, 0});
        if (c.kind == 1) Sphere(vol, {0, 0, 0}, 1);
        if (c.kind == 2) Cylinder(vol, {0, 0, 0}, 1, 1);
        OBJ_tdst_GameObject* p = Plain({10 + c.at.x, c.at.y, c.at.z});
        EXPECT_EQ(COL_IsPositionInBV(vol, p, 0), c.expected);
        // The last argument says which of the two objects supplies the volume: 0 for the first, 1
        // for the second.
        EXPECT_EQ(COL_IsPositionInBV(p, vol, 1), c.expected);
        const V w = p->pst_Matrices[0].T;
        // This form takes a world position, so the position is read from the object's matrix.
        EXPECT_EQ(COL_IsPointInObjectBV(vol, &w), c.expected);
        // Without the active status bit nothing is inside.
        p->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
        // It is the object being located that loses the bit here; the volume's owner still has it.
        EXPECT_EQ(COL_IsPositionInBV(vol, p, 0), 0);
    }
    // Flat boxes and zero radii hold nothing.
    OBJ_tdst_GameObject* flat = Plain({0, 0, 0});
    // The box has no width along x, though it is 2 wide on the other axes.
    SetBox(flat, {0, -1, -1}, {0, 1, 1});
    OBJ_tdst_GameObject* zero = Plain({0, 0, 0});
    Sphere(zero, {0, 0, 0}, 0);
    OBJ_tdst_GameObject* p = Plain({0, 0, 0});
    // The position lies at the centre of both volumes, so nothing but their empty size can give
    // the 0.
    EXPECT_EQ(COL_IsPositionInBV(flat, p, 0), 0);
    EXPECT_EQ(COL_IsPositionInBV(zero, p, 0), 0);
}

TEST_F(Volumes, TheBroadPhaseSwitchUsesPairBitsOnlyWhenBothHaveSlots) {
    OBJ_tdst_GameObject* a = Plain({0, 0, 0});
    OBJ_tdst_GameObject* b = Plain({5, 0, 0});  // volumes apart
    // The 0x20 bit goes to A alone, which the exchanged call further down relies on.
    a->ul_StatusFlags |= OBJ_C_StatusFlag_Overlap;
    // The switch is on, but neither object has been put in the broad phase yet, so the volumes
    // decide and they are 5 apart.
    EXPECT_EQ(COL_TestObjectsBV(a, b, 0, 0, 1), 0);
    // Both in the broad phase with their pair set on every axis: judged by the bits.
    if (!world_->pst_BroadPhase) world_->pst_BroadPhase = COL_SAP_Alloc();
    COL_SAP_AddObject(a, world_->pst_BroadPhase);
    COL_SAP_AddObject(b, world_->pst_BroadPhase);
    // The index is used for the pair bits below, and a negative one would mean there is no slot.
    ASSERT_GE(a->w_SAPIndex, 0);
    ASSERT_GE(b->w_SAPIndex, 0);
    a->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
    b->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
    // Sets the pair on each axis by hand, although the volumes don't meet. The bits and the
    // volumes now disagree, so each answer shows which of them was asked. The word and bit outputs
    // aren't needed here.
    for (COL_tdst_SAPAxis* axis : world_->pst_BroadPhase->apst_Axis) {
        uint32_t word = 0, bit = 0;
        COL_SAP_WritePair(axis, a->w_SAPIndex, b->w_SAPIndex, 1, &word, &bit);
    }
    EXPECT_EQ(COL_TestObjectsBV(a, b, 0, 0, 1), 1);
    EXPECT_EQ(COL_TestObjectsBV(b, a, 0, 0, 1), 1);  // only A has 0x20: exchanged
    EXPECT_EQ(COL_TestObjectsBV(a, b, 0, 0, 0), 0);  // without the switch the volumes decide
    // Out of the broad phase (status 0x80 clear): the volumes decide.
    b->ul_StatusFlags &= ~OBJ_C_StatusFlag_HasCobs;
    EXPECT_EQ(COL_TestObjectsBV(a, b, 0, 0, 1), 0);
    // Objects that the test added by hand are also taken out by hand, while the world still
    // exists.
    COL_SAP_RemoveObject(a, world_);
    COL_SAP_RemoveObject(b, world_);
}

TEST_F(Volumes, ZoneLookupsThatFail) {
    // Both zones have radius 2 and the position is 0.5 from their centre, so geometry can't
    // explain any of the zeros below.
    OBJ_tdst_GameObject* z = Zoned({0, 0, 0}, {SphereZone({0, 0, 0}, 2), SphereZone({0, 0, 0}, 2, 0)});
    OBJ_tdst_GameObject* p = Plain({0.5f, 0, 0});
    EXPECT_EQ(COL_TestZone250(z, 0, p, 0), 1);
    // With a last argument of 1 the zone's owner is the second object, while the ZDE number still
    // refers to that owner.
    EXPECT_EQ(COL_TestZone250(p, 0, z, 1), 1);
    EXPECT_EQ(COL_TestZone250(z, 5, p, 0), 0);  // entry 0xFF
    // Changes the definition of the second zone; zone 0 keeps its flag for the checks after this
    // one.
    Zones(z)->pst_Definition->dst_Zone[1].uc_Flags &= ~COL_C_Zone_Tested;
    EXPECT_EQ(COL_TestZone250(z, 1, p, 0), 0);  // no flag 0x04
    // Bit n of the mask stands for ZDE n, so 0xFFFE switches off number 0 alone.
    Zones(z)->uw_ActiveMask = 0xFFFE;
    EXPECT_EQ(COL_TestZone250(z, 0, p, 0), 0);  // inactive ZDE
    // The mask is restored first, so the last failure can only come from the status bit.
    Zones(z)->uw_ActiveMask = 0xFFFF;
    z->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
    EXPECT_EQ(COL_TestZone250(z, 0, p, 0), 0);
}

TEST_F(Volumes, PointsInZonesAndTheOwnersScale) {
    // At scale 2 the position 1.5 lies between the plain size 1 and the doubled size 2, so one
    // position is enough to show whether the scale was applied.
    struct Case {
        const char* name;
        ZoneSpec zone;
        float scale;
        V at;
        int expected;
    } cases[] = {
        {"on a box face", BoxZone({0, 0, 0}, 1), 1, {1, 0, 0}, 0},
        {"inside a box", BoxZone({0, 0, 0}, 1), 1, {0.9f, 0, 0}, 1},
        // Box zones: the owner's scale applies only with flag 0x08.
        {"scaled box without 0x08", BoxZone({0, 0, 0}, 1), 2, {1.5f, 0, 0}, 0},
        {"scaled box with 0x08", BoxZone({0, 0, 0}, 1, COL_C_Zone_KeepSize), 2, {1.5f, 0, 0}, 1},
        // Sphere zones: without flag 0x08 the radius doubles.
        {"scaled sphere without 0x08", SphereZone({0, 0, 0}, 1), 2, {1.5f, 0, 0}, 1},
        {"scaled sphere with 0x08", SphereZone({0, 0, 0}, 1, COL_C_Zone_KeepSize), 2, {1.5f, 0, 0}, 0},
        {"cylinder zones never pass", {{0, 0, 0}, 1, 0, COL_C_Shape_Cylinder}, 1, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* z = Zoned({0, 0, 0}, {c.zone});
        if (c.scale != 1) Scale(z, c.scale);
        OBJ_tdst_GameObject* p = Plain(c.at);
        // The box is even on both sides, so its centre falls on the object's position. That is why
        // the test by position and the test by volume centre can share one expected value.
        SetBox(p, {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
        EXPECT_EQ(COL_TestZone250(z, 0, p, 0), c.expected);
        EXPECT_EQ(COL_TestZone238(z, 0, p, 0), c.expected);  // the volume's centre is its position here
        z->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
    }
}

TEST_F(Volumes, ZonesAgainstVolumesAndZones) {
    // The index in this list is the ZDE number used in the cases: 0 box, 1 sphere, 2 cylinder.
    OBJ_tdst_GameObject* z = Zoned({0, 0, 0}, {BoxZone({0, 0, 0}, 1), SphereZone({0, 0, 0}, 1),
                                               {{0, 0, 0}, 1, 0, COL_C_Shape_Cylinder}});
    // A zone reaches 1 and the other volume 0.5, which makes 1.5 the limit on an axis: 1.4
    // overlaps and 1.6 does not. The cylinder zone gives 0 even with both centres in one place.
    struct Case {
        const char* name;
        uint32_t zde;
        int kind;  // of the other object's volume: 0 box (half 0.5), 1 sphere r 0.5, 2 cylinder r 0.5 half 0.5
        V at;
        int expected;
    } cases[] = {
        {"box zone, box", 0, 0, {1.4f, 0, 0}, 1},
        {"box zone, box apart", 0, 0, {1.6f, 0, 0}, 0},
        {"box zone, sphere", 0, 1, {1.4f, 0, 0}, 1},
        {"box zone, sphere apart", 0, 1, {1.6f, 0, 0}, 0},
        {"box zone, cylinder", 0, 2, {0, 0, 1.4f}, 1},
        {"sphere zone, box", 1, 0, {1.4f, 0, 0}, 1},
        {"sphere zone, sphere apart", 1, 1, {1.6f, 0, 0}, 0},
        {"sphere zone, cylinder", 1, 2, {0, 1.4f, 0}, 1},
        {"cylinder zone", 2, 0, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = Plain(c.at);
        if (c.kind == 1) Sphere(o, {0, 0, 0}, 0.5f);
        if (c.kind == 2) Cylinder(o, {0, 0, 0}, 0.5f, 0.5f);
        EXPECT_EQ(COL_ObjectBVsOverlap(z, c.zde, o, 0), c.expected);
        // The zone number belongs to the zone's owner in both calls, whichever place the owner
        // takes.
        EXPECT_EQ(COL_ObjectBVsOverlap(o, c.zde, z, 1), c.expected);
        o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
    }

    // At x = 1.8 the box zones need less than 1 + 1 = 2 and touch, while the small sphere needs
    // less than 1 + 0.5 = 1.5 and doesn't.
    OBJ_tdst_GameObject* other = Zoned({1.8f, 0, 0}, {BoxZone({0, 0, 0}, 1), SphereZone({0, 0, 0}, 0.5f),
                                                     {{0, 0, 0}, 1, 0, COL_C_Shape_Cylinder}});
    EXPECT_EQ(COL_ZonesTouch(z, 0, 0, other), 1);  // boxes 0.2 into each other
    EXPECT_EQ(COL_ZonesTouch(z, 0, 1, other), 0);  // sphere 0.3 beyond the box
    // The second argument picks the zone of the first object and the third that of the other. Here
    // a sphere reaching x = 1 meets a box that begins at 0.8.
    EXPECT_EQ(COL_ZonesTouch(z, 1, 0, other), 1);
    EXPECT_EQ(COL_ZonesTouch(z, 1, 1, other), 0);
    EXPECT_EQ(COL_ZonesTouch(z, 2, 0, other), 0);  // cylinders never
    Place(other, {1.2f, 0, 0});
    // At 1.2 the distance is below the small sphere's limit of 1.5, so both pairs that failed
    // before now touch.
    EXPECT_EQ(COL_ZonesTouch(z, 0, 1, other), 1);
    EXPECT_EQ(COL_ZonesTouch(z, 1, 1, other), 1);
}

TEST_F(Volumes, ASegmentSweepsAZoneBetweenTwoMatrices) {
    OBJ_tdst_GameObject* target = Zoned({0, 0, 0}, {SphereZone({0, 0, 0}, 0.5f), BoxZone({0, 0, 0}, 0.5f)});
    OBJ_tdst_GameObject* mover = Zoned({-3, 0, 0}, {SphereZone({0, 0, 0}, 0.1f)});
    // A segment from the mover up 1: at both matrices it is 3 away from the zone.
    Zones(mover)->pst_PreviousMatrix->T = {-3, 0, 0};
    // The previous matrix has the mover at x = -3 and the current one at x = 3, so the target at
    // the origin is met only by the path in between.
    Pos(mover) = {3, 0, 0};
    // Both ends are in the mover's own space, so the segment travels along with it.
    const V s = {0, 0, -0.5f}, e = {0, 0, 0.5f};
    // The last argument selects the target's zone: the sphere first, then the box.
    EXPECT_EQ(COL_TestObjectZones(mover, &s, &e, target, 0), 1);
    EXPECT_EQ(COL_TestObjectZones(mover, &s, &e, target, 1), 1);
    // Not moving: never crosses.
    Zones(mover)->pst_PreviousMatrix->T = {3, 0, 0};
    // With both matrices at x = 3 nothing is swept, and the segment itself stays well clear of the
    // zone.
    EXPECT_EQ(COL_TestObjectZones(mover, &s, &e, target, 0), 0);
    EXPECT_EQ(COL_TestObjectZones(mover, &s, &e, target, 1), 0);
}

TEST_F(Volumes, ObjectFilterTruthTable) {
    OBJ_tdst_GameObject* o = Plain({0, 0, 0});
    // Type 10 wants every included bit, so ColMap alone fails 0x300 and ColMap with ZDM passes.
    // One excluded bit is enough to refuse an object that the include mask accepts. Type 11 looks
    // at the custom bits: against 0xFF, a value of 0x0F fails and 0xFF passes. In the last row,
    // type 7 refuses an identity and mask that type 0 accepts.
    struct Case {
        uint32_t identity;
        uint8_t custom;
        int32_t type, include, exclude;
        int expected;
    } cases[] = {
        {OBJ_C_IdentityFlag_ColMap, 0, 0, 0x100, 0, 1},
        {OBJ_C_IdentityFlag_ColMap, 0, 10, 0x300, 0, 0},
        {OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_ZDM, 0, 10, 0x300, 0, 1},
        {OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_ZDM, 0, 0, 0x100, 0x200, 0},
        {0, 0, 1, -1, 0, 1},
        {0, 0x04, 1, -1, 0, 1},
        {0, 0, 11, -1, 0, 1},
        {0, 0x0F, 11, -1, 0, 0},
        {0, 0x0F, 11, 0xFF, 0, 0},
        {0, 0xFF, 11, 0xFF, 0, 1},
        {OBJ_C_IdentityFlag_ColMap, 0xFF, 7, 0x100, 0, 0},
    };
    // The collision bits are taken out once, so each row starts from the same identity and adds
    // just its own.
    const uint32_t base = o->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Collision;
    for (const Case& c : cases) {
        o->ul_IdentityFlags = base | c.identity;
        o->uc_CustomBits = c.custom;
        // The custom bits are turned into an int because a uint8_t would be printed as a
        // character.
        EXPECT_EQ(AI_ObjectFilterMatch(o, c.include, c.exclude, c.type), c.expected)
            << std::hex << c.identity << " " << int{c.custom} << " type " << std::dec << c.type;
    }
    // Puts the object's identity back to the base value, so no row's bits stay behind.
    o->ul_IdentityFlags = base;
    EXPECT_EQ(AI_ObjectFilterMatch(nullptr, -1, 0, 0), 0);
}

TEST_F(Volumes, CollectionsNeverHoldTheCallerOrInactiveObjectsAndStopAtTheCapacity) {
    OBJ_tdst_GameObject* x = Plain({0, 0, 0});
    // The box holds its own object as well, which makes X a candidate that has to be left out.
    SetBox(x, {-2, -2, -2}, {2, 2, 2});
    std::vector<OBJ_tdst_GameObject*> inside;
    // The positions are x = -0.75, -0.25, 0.25 and 0.75, all well within the box.
    for (int i = 0; i < 4; ++i) inside.push_back(Plain({0.5f * static_cast<float>(i) - 0.75f, 0, 0}));
    // Here inactive means that the Live bit is missing; the Active bit that Plain sets stays on.
    inside[2]->ul_StatusFlags &= ~OBJ_C_StatusFlag_Live;  // inactive
    Plain({5, 0, 0});                                     // outside
    OBJ_tdst_GameObject* out[8] = {};
    // Kind 253: the candidate's position lies in X's volume.
    ASSERT_EQ(COL_CollectObjects(x, 0, 0x1000, 0, 0, world_, out, 253, 8), 3u);
    EXPECT_EQ(out[0], inside[0]);
    EXPECT_EQ(out[1], inside[1]);
    EXPECT_EQ(out[2], inside[3]);
    // The caller's capacity bounds the writes.
    OBJ_tdst_GameObject* two[3] = {};
    // Three objects qualify but there is room for two. The count returned here stops at the
    // capacity, and the spare slot shows that nothing was written past it.
    EXPECT_EQ(COL_CollectObjects(x, 0, 0x1000, 0, 0, world_, two, 253, 2), 2u);
    EXPECT_EQ(two[2], nullptr);
    // A zone kind without identity 0x400 on the caller gives nothing.
    EXPECT_EQ(COL_CollectObjects(x, 0, 0x1000, 0, 0, world_, out, 12, 8), 0u);

    // The search reaches 0.1, while X at the origin is 0.25 away and the nearest neighbour in the
    // row 0.5.
    EXPECT_EQ(COL_FindObjectNear(world_, &inside[1]->pst_Matrices[0].T, 0.1f, 0, 0x1000, 0), inside[1]);
    const V far = {100, 0, 0};
    // Nothing stands anywhere near x = 100, so the search gives null.
    EXPECT_EQ(COL_FindObjectNear(world_, &far, 1, 0, 0x1000, 0), nullptr);
}

TEST_F(Volumes, ZoneCollections) {
    // Each object has a sphere as zone 0 and a box as zone 1, so a mix-up of the two numbers
    // changes the shape being tested.
    OBJ_tdst_GameObject* x = Zoned({0, 0, 0}, {SphereZone({0, 0, 0}, 1), BoxZone({0, 0, 0}, 1)});
    OBJ_tdst_GameObject* near = Zoned({1.5f, 0, 0}, {SphereZone({0, 0, 0}, 1), BoxZone({0, 0, 0}, 1)});
    Zoned({5, 0, 0}, {SphereZone({0, 0, 0}, 1), BoxZone({0, 0, 0}, 1)});
    OBJ_tdst_GameObject* out[4] = {};
    // Kind 1: X's sphere zone 0 against the candidates' box zone 1.
    ASSERT_EQ(COL_CollectObjects(x, 0, 0x400, 0, 0, world_, out, 1, 4), 1u);
    EXPECT_EQ(out[0], near);
    // Kind 251: the candidate's position in X's zone 1 (a box of half size 1).
    EXPECT_EQ(COL_CollectObjects(x, 0, 0x400, 0, 1, world_, out, 251, 4), 0u);
    Place(near, {0.5f, 0, 0});
    // Moved to x = 0.5 the position is inside, and the same call now finds the object.
    EXPECT_EQ(COL_CollectObjects(x, 0, 0x400, 0, 1, world_, out, 251, 4), 1u);
}

}  // namespace
}  // namespace dyntest
