// Ray casts over bounding volumes, meshes and cobs, and sphere searches.

#include "Dynamics/DynamicsFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLray.h"
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "fixtures/MeshFiles.h"

namespace dyntest {
namespace {

// Places volumes, cobs and meshes at known spots in the test world, sends rays or search spheres
// at them, and checks which object comes back. Cob and visual casts leave their point, normal,
// material and triangle in the world's st_RayResult, which the next cast may overwrite, so checks
// directly follow their cast. The volume tests call COL_RayFirstHit on the list of active objects,
// while the cob and visual tests first pass their objects through Live. Distances are chosen so
// that each expected result can be worked out by hand.
constexpr uint32_t kCrossable = 0x1000000;
constexpr int32_t kAll = 0x1000;  // every test object has the base-object identity flag

class Rays : public DynamicsTest {
protected:
    // Starts each test with an empty ray record, so a value found there later was put there during
    // that test.
    void SetUp() override {
        DynamicsTest::SetUp();
        world_->st_RayResult = {};
    }
    // Adds two status bits and keeps the others, so it may be called before or after kCrossable is
    // set.
    static void Live(OBJ_tdst_GameObject* o) { o->ul_StatusFlags |= OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Live; }
    // Shortens the cob cast to the arguments these tests vary; the three material filters at the
    // end stay 0. Origin and direction are taken by value so that literals can be passed and still
    // have an address for the call. When blocked is given, the answer comes through it and the
    // returned pointer is null for a hit as well as a miss.
    OBJ_tdst_GameObject* Cast(V origin, V dir, float length, int* blocked = nullptr, int record = 0,
                              OBJ_tdst_GameObject* caster = nullptr) {
        return COL_RayCastCobs(world_, caster, &origin, &dir, length, kAll, 0, 0, blocked, record, 0, 0, 0);
    }
    // Rewrites the object's volume in place. The centre is relative to the object, so {0, 0, 0}
    // follows it wherever it stands. The marker says how the floats are to be read, so both have
    // to change together.
    static void Sphere(OBJ_tdst_GameObject* o, V c, float r) {
        float* v = o->pst_BV;
        v[0] = c.x, v[1] = c.y, v[2] = c.z, v[3] = r;
        OBJ_BV_SetMarker(v, OBJ_C_BV_Sphere);
    }
    // As for the sphere, with a fifth float for half the height: 0.5 gives a cylinder one unit
    // tall.
    static void Cylinder(OBJ_tdst_GameObject* o, V c, float r, float half) {
        float* v = o->pst_BV;
        v[0] = c.x, v[1] = c.y, v[2] = c.z, v[3] = r, v[4] = half;
        OBJ_BV_SetMarker(v, OBJ_C_BV_Cylinder);
    }
};

TEST_F(Rays, FirstHitByVolumes) {
    OBJ_tdst_GameObject* box = Object(0, {5, 0, 0});
    OBJ_tdst_GameObject* sphere = Object(0, {3, 0, 0});
    Sphere(sphere, {0, 0, 0}, 0.5f);
    const V dir = {1, 0, 0};
    V from = {0, 0, 0};
    // The box was created first but the sphere wins, as its surface is met at x = 3 - 0.5 = 2.5,
    // so distance decides and not list order.
    EXPECT_EQ(COL_RayFirstHit(&world_->st_ActivObjects, &from, &dir, 10, kAll, 0, 0, 0), sphere);
    // Inside the sphere: not a first hit; the box behind is.
    from = {3, 0, 0};
    EXPECT_EQ(COL_RayFirstHit(&world_->st_ActivObjects, &from, &dir, 10, kAll, 0, 0, 0), box);
    // Too short.
    from = {0, 0, 0};
    // The nearest surface starts at 2.5, half a unit beyond the ray's end.
    EXPECT_EQ(COL_RayFirstHit(&world_->st_ActivObjects, &from, &dir, 2, kAll, 0, 0, 0), nullptr);
    // A cylinder volume is met as a cylinder: beside its box corner the ray misses.
    OBJ_tdst_GameObject* cyl = Object(0, {1.5f, 0, 0});
    Cylinder(cyl, {0, 0, 0}, 0.5f, 0.5f);
    // The ray clips the corner of the cylinder's box, 0.67 from its axis.
    from = {0, -0.55f, 0};
    const V slant = {0.70710678f, 0.70710678f, 0};
    // The ray follows y = x - 0.55. At x = 1 it is at y = 0.45, inside the box that encloses the
    // cylinder, but its distance from the axis at x = 1.5 is 0.95 * 0.7071 = 0.67, more than the
    // radius 0.5. The sphere and the box further on are missed too.
    EXPECT_EQ(COL_RayFirstHit(&world_->st_ActivObjects, &from, &slant, 10, kAll, 0, 0, 0), nullptr);
    from = {0, 0, 0};
    // The cylinder's near side is at x = 1, ahead of the sphere's 2.5.
    EXPECT_EQ(COL_RayFirstHit(&world_->st_ActivObjects, &from, &dir, 10, kAll, 0, 0, 0), cyl);
    // Skipped as crossable.
    cyl->ul_StatusFlags |= kCrossable;
    // The last argument turns on the skipping of crossable objects, so the sphere behind the
    // cylinder is the first hit again.
    EXPECT_EQ(COL_RayFirstHit(&world_->st_ActivObjects, &from, &dir, 10, kAll, 0, 0, 1), sphere);
}

TEST_F(Rays, CylinderPreTestFromInsideItsCircle) {
    OBJ_tdst_GameObject* cyl = Object(0, {0, 0, 0});
    Cylinder(cyl, {0, 0, 0}, 1, 0.5f);
    const V up = {0, 0, 1}, side = {1, 0, 0};
    V in = {0.5f, 0, 10};  // far above, yet inside the circle
    // The cylinder ends at z = 0.5 and this ray climbs away from z = 10, yet the answer is 1. With
    // the origin inside the circle the height isn't judged, so a pass here doesn't mean that the
    // ray hits.
    EXPECT_EQ(COL_RayCylinderPreTest(&in, &up, cyl, 1), 1);
    V out = {-3, 0, 0};
    // The circle begins at x = -1, two units from the origin of the ray: a length of 10 reaches it
    // and a length of 1 does not.
    EXPECT_EQ(COL_RayCylinderPreTest(&out, &side, cyl, 10), 1);
    EXPECT_EQ(COL_RayCylinderPreTest(&out, &side, cyl, 1), 0);
}

TEST_F(Rays, CobCastsHitFrontFacesWithTheirMaterial) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
    Live(floor);
    COL_tdst_Cob* cob = OBJ_pst_GetCollision(floor)->pst_CobSet->dpst_Cob[0];
    // Pairs material id 1 with the flags 0x40. Finding 0x40 in the hit material below shows that
    // the hit element was traced to this entry.
    GiveMaterials(cob, {{1, 0x40}});
    // Neither outcome writes -1, so a cast that left the output alone would show.
    int blocked = -1;
    EXPECT_EQ(Cast({1, 2, 3}, {0, 0, -1}, 10), floor);
    ExpectNear(world_->st_RayResult.st_HitPoint, 1, 2, 0);
    ExpectNear(world_->st_RayResult.st_HitNormal, 0, 0, 1);
    EXPECT_EQ(world_->st_RayResult.pst_HitObject, floor);
    ASSERT_NE(world_->st_RayResult.pst_HitMaterial, nullptr);
    EXPECT_EQ(world_->st_RayResult.pst_HitMaterial->ul_Flags, 0x40u);
    EXPECT_EQ(world_->st_RayResult.l_HitElement, 0);
    EXPECT_EQ(world_->st_RayResult.l_HitTriangle, 1);  // (1, 2) lies above the diagonal
    // From below: a back face, never hit; the result stays.
    world_->st_RayResult.pst_HitObject = nullptr;
    // The floor is 3 units away and the ray is 10 long, so the facing alone turns this hit down.
    // The hit object was cleared just before, so it would show if the cast had recorded anything.
    EXPECT_EQ(Cast({1, 2, -3}, {0, 0, 1}, 10), nullptr);
    EXPECT_EQ(world_->st_RayResult.pst_HitObject, nullptr);
    // Edge-on: missed.
    EXPECT_EQ(Cast({-10, 0, 0}, {1, 0, 0}, 20), nullptr);
    // The blocked output: 1 when free, 0 when something is in the way; null both times.
    EXPECT_EQ(Cast({1, 2, 3}, {0, 0, -1}, 2, &blocked), nullptr);
    // The floor lies 3 below the start, out of reach for a length of 2 and within reach for the
    // length of 10 used next.
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(Cast({1, 2, 3}, {0, 0, -1}, 10, &blocked), nullptr);
    EXPECT_EQ(blocked, 0);
    // The caster is skipped.
    EXPECT_EQ(Cast({1, 2, 3}, {0, 0, -1}, 10, nullptr, 0, floor), nullptr);
}

TEST_F(Rays, CellsFindTheSameHits) {
    // Both floors are built from the same grid values and differ in height and in having cells, so
    // their triangle numbers can be compared directly.
    OBJ_tdst_GameObject* plain = GridFloor({0, 0, 0}, 10, 12, false);
    OBJ_tdst_GameObject* celled = GridFloor({0, 0, 5}, 10, 12, true);
    Live(plain);
    Live(celled);
    // Without cells on this floor, both casts would take the same path and the comparison would
    // prove nothing.
    ASSERT_NE(COL_pst_Geometry(OBJ_pst_GetCollision(celled)->pst_CobSet->dpst_Cob[0])->pst_Cells, nullptr);
    for (V at : {V{1.3f, -4.2f, 0}, V{-9.5f, 9.1f, 0}, V{0.1f, 0.2f, 0}}) {
        // From z = 20 the celled floor is 15 away and the plain one 20. Both are within the length
        // of 30, so the nearer must win.
        EXPECT_EQ(Cast({at.x, at.y, 20}, {0, 0, -1}, 30), celled);
        // Kept in a local because the next cast writes its own triangle into the record.
        const int32_t celled_triangle = world_->st_RayResult.l_HitTriangle;
        ExpectNear(world_->st_RayResult.st_HitPoint, at.x, at.y, 5, 1e-4f);
        // Starting at z = 2, below the celled floor, leaves the plain one as the floor ahead.
        EXPECT_EQ(Cast({at.x, at.y, 2}, {0, 0, -1}, 30), plain);
        EXPECT_EQ(world_->st_RayResult.l_HitTriangle, celled_triangle);
    }
}

TEST_F(Rays, ShapeCobs) {
    OBJ_tdst_GameObject* box = ShapeCob({0, 0, 0}, COL_C_Cob_Box, {0, 0, 0}, 1);
    Live(box);
    // From outside: the entry face and its outward normal.
    EXPECT_EQ(Cast({-5, 0.5f, 0}, {1, 0, 0}, 10), box);
    ExpectNear(world_->st_RayResult.st_HitPoint, -1, 0.5f, 0);
    ExpectNear(world_->st_RayResult.st_HitNormal, -1, 0, 0);
    // A shape cob has no triangles to number, which the record shows as -1.
    EXPECT_EQ(world_->st_RayResult.l_HitTriangle, -1);
    // From inside: hit at -1 with the origin; nothing later can be nearer.
    OBJ_tdst_GameObject* behind = ShapeCob({3, 0, 0}, COL_C_Cob_Box, {0, 0, 0}, 1);
    Live(behind);
    // The second box begins at x = 2, only 1.8 ahead and well within reach, but the box around the
    // origin still wins.
    EXPECT_EQ(Cast({0.2f, 0.3f, 0}, {1, 0, 0}, 10), box);
    ExpectNear(world_->st_RayResult.st_HitPoint, 0.2f, 0.3f, 0);

    // A sphere cob entered from inside gives the origin, never an unset point.
    OBJ_tdst_GameObject* ball = ShapeCob({0, 10, 0}, COL_C_Cob_Sphere, {0, 0, 0}, 1);
    Live(ball);
    // A point no cast here could produce, so a hit that failed to write its point would be
    // noticed.
    world_->st_RayResult.st_HitPoint = {99, 99, 99};
    // The origin is 0.2 from the centre of a sphere of radius 1, so the cast starts inside.
    EXPECT_EQ(Cast({0, 10.2f, 0}, {0, 0, 1}, 10), ball);
    ExpectNear(world_->st_RayResult.st_HitPoint, 0, 10.2f, 0);
    EXPECT_EQ(Cast({0, 10, -5}, {0, 0, 1}, 10), ball);
    ExpectNear(world_->st_RayResult.st_HitPoint, 0, 10, -1);
    ExpectNear(world_->st_RayResult.st_HitNormal, 0, 0, 1);
}

TEST_F(Rays, CrossableObjectsAreRecordedAndPassed) {
    std::vector<OBJ_tdst_GameObject*> veils;
    for (int i = 0; i < 18; ++i) {
        // Centres run from x = 0 to 1.7 in steps of 0.1 and each box reaches 0.5 to either side,
        // so the veils overlap and share a top at z = 5.5.
        OBJ_tdst_GameObject* v = ShapeCob({static_cast<float>(i) * 0.1f, 0, 5}, COL_C_Cob_Box, {0, 0, 0}, 0.5f);
        Live(v);
        v->ul_StatusFlags |= kCrossable;
        veils.push_back(v);
    }
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
    Live(floor);
    // With recording on, the cast goes through the veils and returns the floor below them.
    EXPECT_EQ(Cast({0.55f, 0.2f, 10}, {0, 0, -1}, 20, nullptr, 1), floor);
    // Eighteen veils compete for 16 slots. The first 15 keep their places, and numbers 15, 16 and
    // 17 are written to the last slot in turn, while the count stays at 16.
    ASSERT_EQ(world_->ul_NbPassThrough, 16u);
    // This veil ends at x = 0.5 and the ray runs at 0.55, yet it is listed. An entry therefore
    // doesn't prove that the ray met that object's cob.
    EXPECT_EQ(world_->apst_PassThrough[0], veils[0]);
    EXPECT_EQ(world_->apst_PassThrough[14], veils[14]);
    EXPECT_EQ(world_->apst_PassThrough[15], veils[17]);  // the last slot overwritten
    // Without recording, a crossable object is tested like any other.
    OBJ_tdst_GameObject* hit = Cast({0.55f, 0.2f, 10}, {0, 0, -1}, 20, nullptr, 0);
    // Veils 1 to 10 all cover x = 0.55 at the same height, so the test doesn't say which of them
    // is returned.
    EXPECT_NE(hit, floor);
    EXPECT_NE(hit, veils[0]);  // 0.55 lies beside the first one
    ExpectNear(world_->st_RayResult.st_HitPoint, 0.55f, 0.2f, 5.5f);
    // A cast without recording also leaves the count at zero, so the list of the cast before
    // doesn't linger.
    EXPECT_EQ(world_->ul_NbPassThrough, 0u);
}

TEST_F(Rays, PartnerListCastSkipsTheOwnerAndTheSkippedObject) {
    OBJ_tdst_GameObject* owner = Mover({0, 0, 10}, {{{0, 0, 0}, 0.5f}});
    OBJ_tdst_GameObject* near = Floor({0, 0, 5}, 5);
    OBJ_tdst_GameObject* far = Floor({0, 0, 0}, 5);
    // At z = 7 this floor would be the first one met from z = 9, so it would show if the cast
    // looked beyond the list.
    OBJ_tdst_GameObject* unlisted = Floor({0, 0, 7}, 5);
    for (OBJ_tdst_GameObject* o : {owner, near, far, unlisted}) Live(o);
    COL_tdst_PartnerList* list = OBJ_pst_GetCollision(owner)->pst_Partners;
    // The entries go straight into the array, which must have room for both. The far floor is
    // added first so that list order can't pass for nearness.
    list->dpst_Object[list->ul_NbObjects++] = far;
    list->dpst_Object[list->ul_NbObjects++] = near;
    const V from = {1, 2, 9}, down = {0, 0, -1};
    // The near floor is 4 units down and the far one 9. In the second call the near floor is
    // passed as the object to skip, which leaves the far one.
    EXPECT_EQ(COL_RayCastObjectList(world_, owner, &from, &down, 20, kAll, 0, 0, 0, nullptr, nullptr, 0, 0, 0, 0), near);
    EXPECT_EQ(COL_RayCastObjectList(world_, owner, &from, &down, 20, kAll, 0, 0, 0, near, nullptr, 0, 0, 0, 0), far);
}

TEST_F(Rays, MaterialFiltersSkipElements) {
    OBJ_tdst_GameObject* top = Floor({0, 0, 1}, 5);
    OBJ_tdst_GameObject* bottom = Floor({0, 0, 0}, 5);
    Live(top);
    Live(bottom);
    // The upper floor carries all three filtered bits at once; each case below switches on at most
    // one filter, so each bit is checked separately.
    GiveMaterials(OBJ_pst_GetCollision(top)->pst_CobSet->dpst_Cob[0], {{1, 0x1000 | 0x200000 | 0x4}});
    OBJ_tdst_GameObject* caster = Mover({0, 0, 10}, {{{0, 0, 0}, 0.5f}});
    // The mask belongs to the caster, so the ignore filter needs a caster with zones. It matches
    // the 0x4 given to the upper floor.
    Zones(caster)->uw_IgnoreMask = 0x4;
    const V from = {1, 2, 5}, down = {0, 0, -1};
    // One switch for the caster's ignore mask and one each for material bits 0x1000 and 0x200000.
    // With all of them off the upper floor is hit in spite of its bits.
    struct Case {
        int ignore, s1000, s200000;
        OBJ_tdst_GameObject* expected;
    } cases[] = {{0, 0, 0, top}, {1, 0, 0, bottom}, {0, 1, 0, bottom}, {0, 0, 1, bottom}};
    for (const Case& c : cases)
        EXPECT_EQ(COL_RayCastCobs(world_, caster, &from, &down, 20, kAll, 0, 0, nullptr, 0, c.ignore, c.s1000, c.s200000),
                  c.expected);
}

TEST_F(Rays, SphereSearchCountsEveryTouchButWritesOnlyTheCapacity) {
    // Five triangles meeting at the origin.
    std::vector<V> points = {{0, 0, 0}};
    std::vector<std::array<uint16_t, 3>> tris;
    for (int i = 0; i < 5; ++i) {
        // The step is a fifth of a full turn, 72 degrees.
        const float a = static_cast<float>(i) * 1.2566371f, b = static_cast<float>(i + 1) * 1.2566371f;
        points.push_back({std::cos(a), std::sin(a), 0});
        points.push_back({std::cos(b), std::sin(b), 0});
        // Each triangle has two outer points of its own and shares point 0 with the rest: i = 1
        // uses points 0, 3 and 4. Neighbours repeat a position instead of sharing an index.
        tris.push_back({0, static_cast<uint16_t>(2 * i + 1), static_cast<uint16_t>(2 * i + 2)});
    }
    OBJ_tdst_GameObject* fan = Triangles({0, 0, 0}, points, tris);
    Live(fan);
    // The third slot lies beyond the capacity of 2 passed below and must stay null.
    OBJ_tdst_GameObject* out[3] = {};
    const V centre = {0, 0, 0.1f};
    // The sphere's centre is 0.1 above the common corner and its radius is 0.2, so it touches all
    // five triangles. The count goes on past the capacity, so a caller must not use it as the
    // number of entries written.
    EXPECT_EQ(COL_SphereVsObjectCobs(world_, nullptr, &centre, 0.2f, kAll, 0, 0, 0, out, 2), 5u);
    EXPECT_EQ(out[0], fan);
    EXPECT_EQ(out[1], fan);
    EXPECT_EQ(out[2], nullptr);
    // Skipped, or too far: nothing.
    EXPECT_EQ(COL_SphereVsObjectCobs(world_, fan, &centre, 0.2f, kAll, 0, 0, 0, out, 2), 0u);
    const V high = {0, 0, 3};
    EXPECT_EQ(COL_SphereVsObjectCobs(world_, nullptr, &high, 0.2f, kAll, 0, 0, 0, out, 2), 0u);
    // Shape cobs count once each.
    OBJ_tdst_GameObject* ball = ShapeCob({10, 0, 0}, COL_C_Cob_Sphere, {0, 0, 0}, 1);
    Live(ball);
    const V by = {11.5f, 0, 0};
    // The ball ends at x = 11 and the search sphere reaches back to 11.5 - 0.6 = 10.9, an overlap
    // of 0.1.
    EXPECT_EQ(COL_SphereVsObjectCobs(world_, nullptr, &by, 0.6f, kAll, 0, 0, 0, out, 2), 1u);
    EXPECT_EQ(out[0], ball);
}


TEST_F(Rays, VisualCastsHitFrontFacesOfMeshesThatAskForIt) {
    MeshRecord* mesh = testsupport::LoadTestMesh({{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}});
    ASSERT_NE(mesh, nullptr);
    OBJ_tdst_GameObject* o = Object(OBJ_C_IdentityFlag_Visual, {0, 0, 1});
    Live(o);
    OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
    ASSERT_NE(v, nullptr);
    // The object's own graphic is remembered because the test mesh is lent to it only for the
    // casts.
    GraphicObject* before = v->pst_GO;
    v->pst_GO = &mesh->st_Header;
    const V down = {0, 0, -1}, up = {0, 0, 1};
    V from = {0.2f, 0.1f, 5};
    // An address that stands for no material. It is there to be overwritten: a visual hit must
    // replace it with null.
    world_->st_RayResult.pst_HitMaterial = reinterpret_cast<COL_tdst_GameMaterial*>(&from);
    // Cleared explicitly, so the miss below doesn't depend on the mask the object was created
    // with.
    v->ul_DrawMask &= ~0x08u;
    EXPECT_EQ(COL_RayCastVisuals(world_, nullptr, &from, &down, 10, kAll, 0, 0, nullptr, 0), nullptr);  // no flag 0x08
    v->ul_DrawMask |= 0x08;
    EXPECT_EQ(COL_RayCastVisuals(world_, nullptr, &from, &down, 10, kAll, 0, 0, nullptr, 0), o);
    // The mesh lies at z = 0 in its own space and the object stands at z = 1, so the hit is at 1.
    ExpectNear(world_->st_RayResult.st_HitPoint, 0.2f, 0.1f, 1);
    ExpectNear(world_->st_RayResult.st_HitNormal, 0, 0, 1);
    EXPECT_EQ(world_->st_RayResult.pst_HitMaterial, nullptr);
    // The caster is skipped; a back face is never hit.
    EXPECT_EQ(COL_RayCastVisuals(world_, o, &from, &down, 10, kAll, 0, 0, nullptr, 0), nullptr);
    V below = {0.2f, 0.1f, -5};
    EXPECT_EQ(COL_RayCastVisuals(world_, nullptr, &below, &up, 10, kAll, 0, 0, nullptr, 0), nullptr);
    // Scaled by 2: the distance is measured in the world.
    MATH_SetUniformScale(&o->pst_Matrices[0], 2.0f);
    // The matrix type has to be brought up to date after the scale is changed by hand.
    MATH_UpdateMatrixType(&o->pst_Matrices[0]);
    int blocked = -1;
    // The plane is 5 - 1 = 4 units away in the world but only 2 in the space of the doubled mesh.
    // Lengths of 3.9 and 4.1 fall either side of 4, so a length measured in mesh space would fail
    // the first check.
    EXPECT_EQ(COL_RayCastVisuals(world_, nullptr, &from, &down, 3.9f, kAll, 0, 0, &blocked, 0), nullptr);
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(COL_RayCastVisuals(world_, nullptr, &from, &down, 4.1f, kAll, 0, 0, &blocked, 0), nullptr);
    EXPECT_EQ(blocked, 0);
    // The old graphic goes back before the mesh is released, so the visual isn't left pointing at
    // it.
    v->pst_GO = before;
    GOBJ_CallRelease(&mesh->st_Header);
}

}  // namespace
}  // namespace dyntest
