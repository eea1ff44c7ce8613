// Dynamics functions on engine-made dynamic objects: speed and mass, flag
// changes and their sub-records, gravity-relative speeds, jumps, frictions,
// the rotation record and the upright position.

#include <cmath>
#include <cstring>
#include <functional>

#include "CollisionWriter.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "ScriptLibrary/LibraryFixture.h"

namespace libtest {
namespace {

using objtest::kBase;

// Each axis has its own absolute tolerance. A failed check is reported at these lines, not at the
// caller, so the table-driven tests set a SCOPED_TRACE with the case's name before calling this.
void ExpectVec(const MATH_tdst_Vector& v, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Every helper that runs a function goes the same way: it builds a small script text of the
// arguments followed by a line "func" with the id, runs it on the object, and takes the result
// from the script stack. The tests then compare that result, or the record reached through D, with
// values worked out by hand.
class Dynamics : public LibraryTest {
protected:
    // The dynamics flag is what sets these objects apart from the plain ones made with kBase
    // alone, which the tests use for the case without dynamics.
    OBJ_tdst_GameObject* Body(MATH_tdst_Vector at = {0, 0, 0}) {
        return Make(kBase | objtest::kExt | OBJ_C_IdentityFlag_Dyna, at);
    }
    // Neither pointer on the way is checked, so this is for objects from Body, not for the plain
    // ones. Sub-records must exist too before a test reads through them.
    static DYN_tdst_Dynamics* D(OBJ_tdst_GameObject* o) { return o->pst_Base->pst_Dyna; }
    // Runs one function on o and returns what it left on the stack.
    int32_t Int(OBJ_tdst_GameObject* o, const std::string& args, int id) {
        Run(o, args + "func " + std::to_string(id) + "\n");
        return objtest::TopInt();
    }
    // Shares its name with the inherited Float that writes an argument as script text. The
    // argument lists tell the two apart, and the using lines below keep the inherited ones
    // visible, since a member declared here would otherwise hide them. Int works the same way.
    float Float(OBJ_tdst_GameObject* o, int id) {
        Run(o, "func " + std::to_string(id) + "\n");
        return objtest::TopFloat();
    }
    MATH_tdst_Vector Vector(OBJ_tdst_GameObject* o, int id) {
        Run(o, "func " + std::to_string(id) + "\n");
        return TopVector();
    }
    void Call(OBJ_tdst_GameObject* o, const std::string& args, int id) {
        Run(o, args + "func " + std::to_string(id) + "\n");
    }
    // The first mask is set and the second cleared. The casts only change the type to the signed
    // integer of the script, the bits stay the same. The new flag word that 10003 returns is
    // dropped here.
    void Flags(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear) {
        Call(o, Int(static_cast<int32_t>(set)) + Int(static_cast<int32_t>(clear)), 10003);
    }
    using LibraryTest::Int;
    using LibraryTest::Float;
    // Sphere zones from a tool-built zone definition, every zone in a slot.
    static void GiveZones(OBJ_tdst_GameObject* o, const std::vector<coltools::ZoneDesc>& zones) {
        coltools::ZoneDefinitionDesc desc;
        desc.zones = zones;
        // Slot i leads to zone i. The index is stored in one byte, so the list must stay short.
        for (size_t i = 0; i < zones.size(); ++i) desc.zdeToZone[i] = static_cast<uint8_t>(i);
        const coltools::Bytes bytes = coltools::BuildZoneDefinition(desc);
        COL_tdst_ZoneDefinition* def = COL_LoadZoneDefinitionFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // A failed ASSERT leaves this helper only, not the test that called it, which then goes on
        // without zones.
        ASSERT_NE(def, nullptr);
        // One reference for the zone set that takes the definition below.
        def->uw_NbRefs = 1;
        COL_CreateZoneSet(o);
        COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
        set->pst_Definition = def;
        // Both counts take the definition's number of zones, and the slot array below is made to
        // the same length, so count and array agree.
        set->uc_NbZones = set->uc_NbShared = def->uc_NbZones;
        set->dpst_Slot = OBJ_NewArray<COL_tdst_ZoneSlot>(def->uc_NbZones);
        // The slots point into the definition's own zone array rather than at copies, so the
        // definition has to live as long as the set does.
        for (uint32_t i = 0; i < def->uc_NbZones; ++i) set->dpst_Slot[i].pst_Zone = &def->dst_Zone[i];
    }
};

TEST_F(Dynamics, SpeedIsTheFactorTimesTheMomentum) {
    OBJ_tdst_GameObject* o = Body();
    // A mass of 2 is kept as its inverse, 0.5, and 10023 turns it back into 2.
    EXPECT_EQ(Int(o, Float(2.0f), 10022), 1);
    EXPECT_FLOAT_EQ(D(o)->f_InvMass, 0.5f);
    EXPECT_FLOAT_EQ(Float(o, 10023), 2.0f);
    // The record keeps momentum, not speed: speed 1 at mass 2 is stored as 2, and reading it back
    // multiplies by the inverse mass, 2 x 0.5 = 1. With a mass of 1 the two could not be told
    // apart, which is why the mass is set first.
    EXPECT_EQ(Int(o, Vec(1, 0, 0), 10001), 1);
    ExpectVec(D(o)->st_Momentum, 2, 0, 0);
    ExpectVec(Vector(o, 10002), 1, 0, 0);
    EXPECT_FLOAT_EQ(Float(o, 10011), 1.0f);
    // Sets the length of the speed and keeps its direction: from (1, 0, 0) to (3, 0, 0), so the
    // momentum becomes 3 x 2 = 6.
    Call(o, Float(3.0f), 10012);
    ExpectVec(Vector(o, 10002), 3, 0, 0);
    ExpectVec(D(o)->st_Momentum, 6, 0, 0);
    // A null speed has no direction to scale along.
    Call(o, Vec(0, 0, 0), 10001);
    // The result must stay exactly at rest instead of coming from a division by a zero length.
    Call(o, Float(3.0f), 10012);
    ExpectVec(Vector(o, 10002), 0, 0, 0);
    // The speed follows the sight (minus the second axis), keeping its length.
    Call(o, Vec(3, 4, 0), 10001);
    // The length of (3, 4, 0) is 5. The object is not turned, so its second axis is (0, 1, 0) and
    // the sight is (0, -1, 0), which gives (0, -5, 0).
    Call(o, "", 10049);
    ExpectVec(Vector(o, 10002), 0, -5, 0);
}

TEST_F(Dynamics, FlagChangesCreateAndFreeSubRecords) {
    // One call of 10003 and the state expected after it. The four record columns tell whether the
    // pointer is set, and bit1 is the flag of value 0x1, which the function works out itself.
    struct Case {
        const char* what;
        uint32_t set, clear;
        bool forces, rigid, param, constraint, bit1;
    };
    // The rows run in order on one object and each starts from the flags the row before left, so
    // moving or inserting a row changes what the later ones must expect. After the fourth row the
    // word is 0x230004; the fifth drops 0x4, so only the forces go. In these rows 0x1 ends up set
    // just when neither 0x2 nor 0x4 is.
    const Case cases[] = {
        {"forces made, bit 1 cleared", 0x4, 0, true, false, false, false, false},
        {"rotation record made", 0x10000, 0, true, true, false, false, false},
        {"extra values made", 0x20000, 0, true, true, true, false, false},
        {"constraint made", 0x200000, 0, true, true, true, true, false},
        {"forces freed, bit 1 set", 0, 0x4, false, true, true, true, true},
        {"the rest freed", 0, 0x230000, false, false, false, false, true},
        {"constant force alone clears bit 1", 0x2, 0, false, false, false, false, false},
    };
    OBJ_tdst_GameObject* o = Body();
    // Starts the chain from a known word, so that the first row depends on nothing the object was
    // made with.
    D(o)->ul_DynFlags = 0;
    for (const Case& c : cases) {
        // Has to be read before the call, which overwrites the word.
        const uint32_t old = D(o)->ul_DynFlags;
        const int32_t result = Int(o, Int(static_cast<int32_t>(c.set)) + Int(static_cast<int32_t>(c.clear)), 10003);
        const DYN_tdst_Dynamics* d = D(o);
        EXPECT_EQ(static_cast<uint32_t>(result), d->ul_DynFlags) << c.what;
        // Clearing comes before setting, so a bit named in both masks ends up set. Bit 0x1 is
        // masked out on both sides because it does not follow the masks; it is checked on its own
        // below.
        EXPECT_EQ(d->ul_DynFlags & ~0x1u, (c.set | (old & ~c.clear)) & ~0x1u) << c.what;
        EXPECT_EQ(d->pst_Forces != nullptr, c.forces) << c.what;
        EXPECT_EQ(d->pst_Rigid != nullptr, c.rigid) << c.what;
        EXPECT_EQ(d->pst_Param != nullptr, c.param) << c.what;
        EXPECT_EQ(d->pst_Constraint != nullptr, c.constraint) << c.what;
        EXPECT_EQ((d->ul_DynFlags & 0x1) != 0, c.bit1) << c.what;
    }
    // What the new records hold at creation.
    Flags(o, 0x230004, 0);
    const DYN_tdst_Dynamics* d = D(o);
    ASSERT_TRUE(d->pst_Forces && d->pst_Rigid && d->pst_Param);
    EXPECT_FLOAT_EQ(Float(o, 10021), 1.0f);
    ExpectVec(Vector(o, 10057), 0, 0, 0);
    EXPECT_FLOAT_EQ(Float(o, 10030), DYN_C_DefaultLimit);
    // In the order of the fields f_Bounce, f_Slide, f_Floor and f_Fourth; the getter ids are not
    // in rising order. The values in extra_start pair up with them by index.
    const int extra_gets[] = {10034, 10032, 10038, 10036};
    const float extra_start[] = {0.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Float(o, extra_gets[i]), extra_start[i]) << i;
    // Without dynamics 0, without object -1.
    OBJ_tdst_GameObject* plain = Make(kBase);
    EXPECT_EQ(Int(plain, Int(0x4) + Int(0), 10003), 0);
    // Called directly, because a script always runs on some object and could not pass a null one.
    EXPECT_EQ(AI_EvalFunc_DYNFlagsSet_C(nullptr, 0x4, 0), -1);
}

TEST_F(Dynamics, TheRotationRecordWeighsTheCollidingSphereZones) {
    // The mass and the zones are in place before flag 0x10000 makes the rotation record, since the
    // values checked below are those the record holds right after its creation.
    OBJ_tdst_GameObject* o = Body();
    // Two colliding spheres along z and one that does not collide.
    GiveZones(o, {{.flags = 1, .shape = 2, .data = {0, 0, 1, 0.5f}},
                  {.flags = 1, .shape = 2, .data = {0, 0, -1, 0.5f}},
                  {.flags = 0, .shape = 2, .data = {5, 5, 5, 1}}});
    // With a mass of 3 the factor mass / 3 is 1, so the expected inertia is the bare sum of the
    // squared extents.
    Call(o, Float(3.0f), 10022);
    Flags(o, 0x10000, 0);
    const DYN_tdst_Rigid* r = D(o)->pst_Rigid;
    ASSERT_NE(r, nullptr);
    // The spheres at z = 1 and z = -1 balance at the origin. Had the third one, at (5, 5, 5), been
    // counted, the centre would have moved away.
    ExpectVec(r->st_CentreOfMass, 0, 0, 0);
    // Extents 1, 1, 3: (1 + 9, 9 + 1, 1 + 1) x mass / 3.
    EXPECT_NEAR(r->st_Inertia.Ix, 10.0f, 1e-4f);
    EXPECT_NEAR(r->st_Inertia.Jy, 10.0f, 1e-4f);
    EXPECT_NEAR(r->st_Inertia.Kz, 2.0f, 1e-4f);
    EXPECT_NEAR(r->st_InvInertia.Kz, 0.5f, 1e-4f);
}

TEST_F(Dynamics, HorizontalSpeedDropsThePartAlongAppliedGravity) {
    struct Case {
        const char* what;
        uint32_t flags;  // set on top of the forces record
        MATH_tdst_Vector gravity;
        MATH_tdst_Vector expected;
    };
    // The speed given is (3, 4, 5) in each row. What is dropped is the part along the gravity
    // vector, whatever its axis: gravity along x takes out the 3 and leaves (0, 4, 5). Flag
    // 0x40000 or a null gravity gives no direction to drop, so the speed stays whole.
    const Case cases[] = {
        {"gravity down", 0, {0, 0, -9.81f}, {3, 4, 0}},
        {"gravity along x", 0, {-2, 0, 0}, {0, 4, 5}},
        {"gravity left out", 0x40000, {0, 0, -9.81f}, {3, 4, 5}},
        {"null gravity", 0, {0, 0, 0}, {3, 4, 5}},
    };
    for (const Case& c : cases) {
        OBJ_tdst_GameObject* o = Body();
        // The mass differs from 1 so that a mix-up of speed and momentum would show.
        Call(o, Float(2.0f), 10022);
        // The forces record must exist before 10006, which stores the gravity in it.
        Flags(o, 0x4 | c.flags, 0);
        Call(o, Vec(c.gravity.x, c.gravity.y, c.gravity.z), 10006);
        Call(o, Vec(3, 4, 5), 10043);
        SCOPED_TRACE(c.what);
        ExpectVec(Vector(o, 10002), c.expected.x, c.expected.y, c.expected.z);
    }
    // Without a forces record the speed is stored whole.
    OBJ_tdst_GameObject* bare = Body();
    Call(bare, Vec(3, 4, 5), 10043);
    ExpectVec(Vector(bare, 10002), 3, 4, 5);
}

TEST_F(Dynamics, AJumpReachesItsTargetOverItsApex) {
    struct Case {
        const char* what;
        MATH_tdst_Vector gravity, from, to;
        float height;
        MATH_tdst_Vector expected;
    };
    // With gravity 8 and height 1 the upward speed is sqrt(2 x 8 x 1) = 4: half a second up, half
    // a second down, so 4 units across need a speed of 4. Onto the step the apex is 1 above the
    // target, 2 in all: sqrt(32) = 5.656854 upwards, 0.7071 + 0.5 seconds, and 4 / 1.2071 =
    // 3.313708 across. Without height the object just falls 1 unit in 0.5 seconds, so it needs 8
    // across. "Up" is against gravity, not along z.
    const Case cases[] = {
        {"level jump, one second", {0, 0, -8}, {0, 0, 0}, {4, 0, 0}, 1, {4, 0, 4}},
        {"onto a step: the apex is above the target", {0, 0, -8}, {0, 0, 0}, {4, 0, 1}, 1, {3.313708f, 0, 5.656854f}},
        {"a negative height counts as none", {0, 0, -8}, {0, 0, 0}, {4, 0, -1}, -3, {8, 0, 0}},
        {"gravity along -x", {-8, 0, 0}, {0, 0, 0}, {0, 0, 4}, 1, {4, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = Body(c.from);
        Flags(o, 0x4, 0);
        DYN_tdst_Forces* f = D(o)->pst_Forces;
        f->st_Gravity = c.gravity;
        // The second force, the frictions and the limits are given values that would bend or cut
        // the arc. The jump must reset them, as the checks after the call demand; starting from
        // zero would prove nothing.
        f->st_Force2 = {1, 1, 1};
        f->f_Friction = f->f_FrictionY = f->f_FrictionZ = 0.5f;
        D(o)->f_SpeedLimit = D(o)->f_VerticalSpeedLimit = 2.0f;
        Call(o, Vec(c.to.x, c.to.y, c.to.z) + Float(c.height), 10024);
        ExpectVec(Vector(o, 10002), c.expected.x, c.expected.y, c.expected.z);
        ExpectVec(f->st_Force2, 0, 0, 0);
        ExpectVec(Vector(o, 10020), 0, 0, 0);
        // An exact comparison, as the constant is stored as it is.
        EXPECT_EQ(D(o)->f_SpeedLimit, DYN_C_DefaultLimit);
        EXPECT_EQ(D(o)->f_VerticalSpeedLimit, DYN_C_DefaultLimit);
    }
    // No forces record: nothing changes; no gravity: the speed stays.
    OBJ_tdst_GameObject* bare = Body();
    Call(bare, Vec(1, 2, 3), 10001);
    Call(bare, Vec(4, 0, 0) + Float(1), 10024);
    ExpectVec(Vector(bare, 10002), 1, 2, 3);
    OBJ_tdst_GameObject* weightless = Body();
    // A new forces record starts with a null gravity, so there is no arc to work out and the given
    // speed must survive.
    Flags(weightless, 0x4, 0);
    Call(weightless, Vec(1, 2, 3), 10001);
    Call(weightless, Vec(4, 0, 0) + Float(1), 10024);
    const MATH_tdst_Vector v = Vector(weightless, 10002);
    ExpectVec(v, 1, 2, 3);
}

TEST_F(Dynamics, FrictionsFromForcesAndTargetSpeeds) {
    OBJ_tdst_GameObject* o = Body();
    // Without the record there is nowhere to store a friction, and the function answers 0. The
    // same calls return 1 further down, once the flag has made it.
    EXPECT_EQ(Int(o, Float(5), 10009), 0);  // no forces record yet
    EXPECT_EQ(Int(o, Vec(2, 0, 0) + Float(1), 10000), 0);
    Flags(o, 0x4, 0);
    Call(o, Vec(6, 8, 0), 10007);
    ExpectVec(D(o)->pst_Forces->st_Force2, 6, 8, 0);
    // The friction that balances the force at the given speed: the force (6, 8, 0) has length 10,
    // and 10 / 5 = 2.
    EXPECT_EQ(Int(o, Float(5), 10009), 1);
    EXPECT_FLOAT_EQ(Float(o, 10021), 2.0f);
    // From rest towards (2, 0, 0) in one second: friction ln 11, force along
    // the target of 2 ln 11.
    EXPECT_EQ(Int(o, Vec(2, 0, 0) + Float(1), 10000), 1);
    // Dividing the expected force 2 ln 11 by the friction ln 11 gives back the target speed of 2,
    // the same balance that 10009 keeps.
    EXPECT_NEAR(Float(o, 10021), std::log(11.0f), 1e-4f);
    ExpectVec(D(o)->pst_Forces->st_Force2, 2 * std::log(11.0f), 0, 0);
    // 10010 sets the scalar; 10019 the three axes, the first being the scalar.
    EXPECT_EQ(Int(o, Float(0.25f), 10010), 1);
    EXPECT_FLOAT_EQ(Float(o, 10021), 0.25f);
    EXPECT_EQ(Int(o, Vec(1, 2, 3), 10019), 1);
    EXPECT_FLOAT_EQ(Float(o, 10021), 1.0f);
    ExpectVec(Vector(o, 10020), 1, 2, 3);
    OBJ_tdst_GameObject* bare = Body();
    EXPECT_EQ(Int(bare, Vec(1, 2, 3), 10019), 0);
}

// Each setter writes its own field of the record and its getter reads it.
TEST_F(Dynamics, SettersWriteTheirOwnFields) {
    // One setter call and a test of the record after it. The test is a function because the fields
    // lie in different records and have different types.
    struct Case {
        const char* what;
        std::string args;
        int set;
        std::function<bool(const DYN_tdst_Dynamics&)> holds;
    };
    // Exact comparison is right here: the setters store the values unchanged, with no arithmetic
    // in between.
    const auto eq = [](const MATH_tdst_Vector& v, float x, float y, float z) {
        return v.x == x && v.y == y && v.z == z;
    };
    // Some rows also check that a neighbour is left alone: the second limit must not write the
    // first, nor the first force the second. Two rows check a conversion: the integer 3 is stored
    // as the float 3.0, and extra value 4 keeps the raw bits of its float, 0x3F800000 for 1.0.
    const Case cases[] = {
        {"first limit", Float(7), 10040, [](const DYN_tdst_Dynamics& d) { return d.f_SpeedLimit == 7.0f; }},
        {"second limit", Float(8), 10042,
         [](const DYN_tdst_Dynamics& d) { return d.f_VerticalSpeedLimit == 8.0f && d.f_SpeedLimit != 8.0f; }},
        {"both limits", Float(9), 10014,
         [](const DYN_tdst_Dynamics& d) { return d.f_VerticalSpeedLimit == 9.0f && d.f_SpeedLimit == 9.0f; }},
        {"stop point", Vec(1, 2, 3), 10048, [&](const DYN_tdst_Dynamics& d) { return eq(d.st_Target, 1, 2, 3); }},
        {"collision value", Int(3), 10047, [](const DYN_tdst_Dynamics& d) { return d.f_GroundLimit == 3.0f; }},
        {"script value", Float(0.3f), 10051, [](const DYN_tdst_Dynamics& d) { return d.f_ProbeLength == 0.3f; }},
        {"script vector", Vec(0, 0, -1), 10052, [&](const DYN_tdst_Dynamics& d) { return eq(d.st_ProbeDir, 0, 0, -1); }},
        {"force", Vec(1, 0, 0), 10007,
         [&](const DYN_tdst_Dynamics& d) { return eq(d.pst_Forces->st_Force2, 1, 0, 0) && eq(d.pst_Forces->st_Force3, 0, 0, 0); }},
        {"force 2", Vec(0, 1, 0), 10008, [&](const DYN_tdst_Dynamics& d) { return eq(d.pst_Forces->st_Force3, 0, 1, 0); }},
        {"gravity", Vec(0, 0, -2), 10006, [&](const DYN_tdst_Dynamics& d) { return eq(d.pst_Forces->st_Gravity, 0, 0, -2); }},
        {"angular vector", Vec(1, 2, 3), 10027,
         [&](const DYN_tdst_Dynamics& d) { return eq(d.pst_Rigid->st_AngularMomentum, 1, 2, 3); }},
        {"angular accumulator", Vec(4, 5, 6), 10025,
         [&](const DYN_tdst_Dynamics& d) { return eq(d.pst_Rigid->st_Torque, 4, 5, 6); }},
        {"angular speed limit", Float(12), 10029,
         [](const DYN_tdst_Dynamics& d) { return d.pst_Rigid->f_MaxAngularMomentum == 12.0f; }},
        {"extra value 0", Float(0.5f), 10033, [](const DYN_tdst_Dynamics& d) { return d.pst_Param->f_Bounce == 0.5f; }},
        {"extra value 1", Float(0.6f), 10031, [](const DYN_tdst_Dynamics& d) { return d.pst_Param->f_Slide == 0.6f; }},
        {"extra value 2", Float(0.7f), 10037, [](const DYN_tdst_Dynamics& d) { return d.pst_Param->f_Floor == 0.7f; }},
        {"extra value 3", Float(0.8f), 10035, [](const DYN_tdst_Dynamics& d) { return d.pst_Param->f_Fourth == 0.8f; }},
        {"extra value 4", Float(1.0f), 10046,
         [](const DYN_tdst_Dynamics& d) { return d.pst_Param->ul_Word == 0x3F800000u; }},
    };
    for (const Case& c : cases) {
        OBJ_tdst_GameObject* o = Body();
        // Makes the forces, rotation, extra value and constraint records at once; the tests in the
        // table follow those pointers without checking them.
        Flags(o, 0x230004, 0);
        Call(o, c.args, c.set);
        EXPECT_TRUE(c.holds(*D(o))) << c.what;
        // On an object without the records nothing happens.
        OBJ_tdst_GameObject* plain = Make(kBase);
        // There is nothing to compare; the call only has to return without touching a missing
        // record.
        Call(plain, c.args, c.set);
    }
    // The getters read back.
    OBJ_tdst_GameObject* o = Body();
    Flags(o, 0x230004, 0);
    // Pairs of setter and getter. 10040 stands twice because two getters, 10013 and 10039, read
    // the first limit.
    const std::pair<int, int> floats[] = {{10040, 10013}, {10040, 10039}, {10042, 10041}, {10051, 10053},
                                          {10029, 10030}, {10033, 10034}, {10031, 10032}, {10037, 10038},
                                          {10035, 10036}};
    // The value grows with each pair and is never reused, so a getter that reads another pair's
    // field returns an older number and fails.
    float value = 20.0f;
    for (auto [set, get] : floats) {
        Call(o, Float(value), set);
        EXPECT_FLOAT_EQ(Float(o, get), value) << get;
        value += 1.0f;
    }
    const std::pair<int, int> vectors[] = {{10052, 10054}, {10027, 10028}, {10025, 10026}, {10006, 10057},
                                           {10008, 10050}};
    for (auto [set, get] : vectors) {
        // Three different components, the first time (29, -29, 1), so swapped axes or a lost sign
        // show up.
        Call(o, Vec(value, -value, 1), set);
        ExpectVec(Vector(o, get), value, -value, 1);
        value += 1.0f;
    }
}

TEST_F(Dynamics, FlagWordsActivationAndRates) {
    OBJ_tdst_GameObject* o = Body();
    EXPECT_EQ(Int(o, "", 10005), 1);
    EXPECT_EQ(D(o)->ul_DynFlags & DYN_C_Flag_Active, 0u);
    EXPECT_EQ(Int(o, "", 10004), 1);
    EXPECT_EQ(static_cast<uint32_t>(Int(o, "", 10055)), D(o)->ul_DynFlags);
    EXPECT_NE(D(o)->ul_DynFlags & DYN_C_Flag_Active, 0u);
    // Taken after the activation, so that the two rate checks below compare against the active
    // word.
    const uint32_t before = D(o)->ul_DynFlags;
    // Only the bits 0xC00 of the argument get through; the others must not reach the flag word.
    Call(o, Int(0xFFFF), 10016);
    EXPECT_EQ(D(o)->ul_DynFlags, before | 0xC00u);
    // The two bits are replaced, not added: 0x400 also clears the 0x800 set by the call before.
    Call(o, Int(0x400), 10016);
    EXPECT_EQ(D(o)->ul_DynFlags, (before & ~0xC00u) | 0x400u);
    EXPECT_EQ(Int(o, "", 10015), 0x400);
    OBJ_tdst_GameObject* plain = Make(kBase);
    // Without dynamics switching on reports 0, while switching off still reports 1. The getters
    // answer with zeros.
    EXPECT_EQ(Int(plain, "", 10004), 0);
    EXPECT_EQ(Int(plain, "", 10005), 1);
    EXPECT_EQ(Int(plain, "", 10055), 0);
    ExpectVec(Vector(plain, 10002), 0, 0, 0);
    EXPECT_FLOAT_EQ(Float(plain, 10023), 0.0f);
}

TEST_F(Dynamics, ConstraintsAndRotationFlags) {
    OBJ_tdst_GameObject* o = Body();
    // Flag 0x200000 makes the constraint and 0x10000 the rotation record, both of which are used
    // below.
    Flags(o, 0x210000, 0);
    Call(o, Vec(1, 0, 0) + Vec(2, 0, 0) + Vec(3, 1, 0) + Float(0.5f), 10018);
    const DYN_tdst_Constraint* c = D(o)->pst_Constraint;
    EXPECT_EQ(c->uc_Type, DYN_C_Constraint_Parabola);
    ExpectVec(c->st_C, 3, 1, 0);
    EXPECT_FLOAT_EQ(c->f_Param, 0.5f);
    // The segment comes after the parabola on purpose: the third point and the parameter still
    // hold (3, 1, 0) and 0.5, and the call has to clear them. The record is reused, so c stays
    // valid.
    Call(o, Vec(1, 1, 1) + Vec(2, 2, 2), 10017);
    EXPECT_EQ(c->uc_Type, DYN_C_Constraint_Segment);
    ExpectVec(c->st_A, 1, 1, 1);
    ExpectVec(c->st_B, 2, 2, 2);
    ExpectVec(c->st_C, 0, 0, 0);
    EXPECT_FLOAT_EQ(c->f_Param, 0.0f);
    D(o)->pst_Constraint->st_Tangent = {0, 1, 0};
    ExpectVec(Vector(o, 10045), 0, 1, 0);
    // Set then clear, as with the dynamics flags: 0x5 without 0x4 is 0x1, and with 0x2 added 0x3.
    D(o)->pst_Rigid->ul_Flags = 0x5;
    Call(o, Int(0x2) + Int(0x4), 10058);
    EXPECT_EQ(D(o)->pst_Rigid->ul_Flags, 0x3u);
}

TEST_F(Dynamics, AngularImpulsesTurnWithTheObject) {
    struct Case {
        const char* what;
        bool turned;  // a quarter turn about z
        MATH_tdst_Vector point, force, expected;
    };
    // The expected value is arm x force, with the arm turned by the object and the force left in
    // world axes. Upright, (1, 0, 0) x (0, 1, 0) = (0, 0, 1). After the quarter turn the arm is
    // (0, 1, 0): a force along y has no lever, and one along x gives (0, 0, -1).
    const Case cases[] = {
        {"upright", false, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"turned: the arm points along y", true, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}},
        {"turned, force along x", true, {1, 0, 0}, {1, 0, 0}, {0, 0, -1}},
        {"at the pivot", false, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        OBJ_tdst_GameObject* o = Body();
        Flags(o, 0x10000, 0);
        D(o)->pst_Rigid->st_CentreOfMass = {0, 0, 1};
        // Starts from zero, so what is read afterwards comes from this one call.
        D(o)->pst_Rigid->st_AngularMomentum = {0, 0, 0};
        if (c.turned) {
            MATH_tdst_Matrix& m = M(o);
            // The first row becomes the world y axis and the second the negative x axis. The type
            // bit has to go with them, as the matrix also records what kind of transform it holds.
            m.Ix = 0, m.Iy = 1, m.Iz = 0;
            m.Jx = -1, m.Jy = 0, m.Jz = 0;
            m.ul_Type |= MATH_Ci_TypeRotation;
        }
        // The points in the table are relative to the pivot, which lies at (0, 0, 1) in the
        // object, so 1 is added to z to get the local position.
        const MATH_tdst_Vector arm = {c.point.x, c.point.y, c.point.z + 1};
        Call(o, Vec(arm.x, arm.y, arm.z) + Vec(c.force.x, c.force.y, c.force.z), 10056);
        SCOPED_TRACE(c.what);
        ExpectVec(D(o)->pst_Rigid->st_AngularMomentum, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST_F(Dynamics, TheUprightPositionKeepsThePivotInPlace) {
    struct Case {
        const char* what;
        MATH_tdst_Vector i, j, k;  // the matrix rows
    };
    // Each row has a different axis, or its opposite, pointing up, and each triple is a
    // right-handed rotation.
    const Case cases[] = {
        {"upright", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"upside down", {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {"first axis up", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {"first axis down", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"second axis up", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"second axis down", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    };
    // Set off the third axis by 0.5, so that the horizontal distance checked below is not zero.
    const MATH_tdst_Vector pivot = {0.5f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = Body({5, 0, 0});
        MATH_tdst_Matrix& m = M(o);
        MATH_SetRowI(&m, &c.i);
        MATH_SetRowJ(&m, &c.j);
        MATH_SetRowK(&m, &c.k);
        m.ul_Type |= MATH_Ci_TypeRotation;
        // Without a rotation record: the position.
        ExpectVec(Vector(o, 11189), 5, 0, 0);
        Flags(o, 0x10000, 0);
        D(o)->pst_Rigid->st_CentreOfMass = pivot;
        // Upright about the pivot: the pivot stays where it is, and the
        // object stands on its third axis under it.
        MATH_tdst_Vector world_pivot;
        MATH_TransformVertex(&world_pivot, &m, &pivot);
        const MATH_tdst_Vector p = Vector(o, 11189);
        // Worked through for "upside down": the pivot lies at (5.5, 0, -1) in the world, so the
        // upright object must sit 1 lower, at z = -2. Sideways it must be 0.5 from the pivot. Only
        // the distance is checked, which leaves the heading of the upright object open.
        EXPECT_NEAR(p.z, world_pivot.z - pivot.z, 1e-4f);
        EXPECT_NEAR(std::hypot(p.x - world_pivot.x, p.y - world_pivot.y), std::hypot(pivot.x, pivot.y), 1e-4f);
    }
}

}  // namespace
}  // namespace libtest
