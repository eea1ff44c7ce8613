/*
 * Builds small collision scenes in memory and steps them, as the common base for the dynamics and
 * collision tests. Object makes a live object with a box volume and adds it to the fixture's
 * world; the other builders start from it and attach zones (Mover) or cobs (Triangles, ShapeCob).
 * A test then runs Frame for a whole step or Narrow for a single pair and reads the contacts
 * through Reports. World, timing and collision context are globals set in SetUp, so the builders
 * and steps work only between SetUp and TearDown.
 */
#pragma once
// Dynamics and collision tests: objects made in memory inside a full world,
// with sphere zones, shape cobs and small triangle cobs, stepped through the
// dynamics pass and the collision step.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <cstring>
#include <vector>

#include "Libraries/ENGine/Sources/COLlision/COLcob.h"
#include "Libraries/ENGine/Sources/COLlision/COLnarrow.h"
#include "Libraries/ENGine/Sources/COLlision/COLquery.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLsap.h"
#include "Libraries/ENGine/Sources/COLlision/COLstep.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNrigid.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "PCShell/PCtimer.h"
#include "Worlds/WorldsFixture.h"

namespace dyntest {

using V = MATH_tdst_Vector;

// The tolerance is absolute and applies to each component on its own, not to the distance between
// the points.
inline void ExpectNear(const V& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// One zone for Mover, relative to the object. For a shape other than the sphere Mover builds a
// box, and radius is then its half size on the three axes.
struct ZoneSpec {
    V centre;
    float radius;
    uint8_t flags = COL_C_Zone_Collides;
    uint8_t shape = COL_C_Shape_Sphere;
};

class DynamicsTest : public worldtest::WorldsTest {
protected:
    void SetUp() override {
        WorldsTest::SetUp();
        DYN_InitModule();
        COL_InitContext();
        world_ = FullWorld(64);
        // Code under test finds the world through this global, so it has to point at the new world
        // before objects are made or stepped.
        WOR_gpst_CurrentWorld = world_;
        // A fixed frame of 1/60 s at factor 1 keeps the results independent of the machine's real
        // timing.
        TIM_gf_FrameTime = 1.0f / 60.0f;
        TIM_gf_TimeFactor = 1.0f;
    }
    void TearDown() override {
        // The world and its objects go first, while the base fixture is still set up; the global
        // is cleared next so that it does not keep pointing at a destroyed world.
        DestroyWithObjects(world_);
        WOR_gpst_CurrentWorld = nullptr;
        TIM_gf_TimeFactor = 1.0f;
        WorldsTest::TearDown();
    }

    // An object of the world at a position; its volume is a box given
    // relative to the position.
    OBJ_tdst_GameObject* Object(uint32_t identity, V at, V lo = {-0.5f, -0.5f, -0.5f}, V hi = {0.5f, 0.5f, 0.5f}) {
        // The two flags are added for each object because the fixture relies on the parts they
        // bring, such as the base record and the volume that SetBox fills.
        identity |= OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        MATH_SetIdentityMatrix(&o->pst_Matrices[0]);
        o->pst_Matrices[0].T = at;
        o->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
        // The volume and the position are complete before the object enters the world.
        SetBox(o, lo, hi);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
        OBJ_AddToWorld(world_, o, identity);
        return o;
    }

    // The corners are relative to the object. The record holds the six floats twice, and both
    // copies are written so that they agree; pst_BV therefore needs room for 12 floats.
    static void SetBox(OBJ_tdst_GameObject* o, V lo, V hi) {
        const float box[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        std::memcpy(o->pst_BV, box, sizeof(box));
        std::memcpy(o->pst_BV + 6, box, sizeof(box));
    }

    // A dynamic object with sphere zones that keeps a partner list; its
    // previous matrix is its current one.
    OBJ_tdst_GameObject* Mover(V at, std::vector<ZoneSpec> zones, bool dynamics = true) {
        // Without dynamics the object still has its zones but no dynamics record, so Dyn and
        // Gravity are not for it.
        const uint32_t identity = OBJ_C_IdentityFlag_ZDM | (dynamics ? uint32_t{OBJ_C_IdentityFlag_Dyna} : 0u);
        // Half size of a cube around the object that encloses the zones: the largest centre
        // component plus the radius, at least 0.5. A zone at (1, 0, 0) with radius 0.5 gives 1.5,
        // hence a volume from -1.5 to 1.5 on each axis. Too small a volume would let the broad
        // phase miss pairs whose zones touch.
        float reach = 0.5f;
        for (const ZoneSpec& z : zones)
            reach = std::fmax(reach, std::fmax(std::fabs(z.centre.x), std::fmax(std::fabs(z.centre.y), std::fabs(z.centre.z))) + z.radius);
        OBJ_tdst_GameObject* o = Object(identity, at, {-reach, -reach, -reach}, {reach, reach, reach});
        COL_CreatePartnerList(o);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Overlap;
        COL_CreateZoneSet(o);
        COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
        COL_tdst_ZoneDefinition* def = COL_CreateZoneDefinition();
        def->uc_NbZones = static_cast<uint8_t>(zones.size());
        // The one reference is that of this object's zone set; the definition is not shared
        // between movers.
        def->uw_NbRefs = 1;
        def->dst_Zone = OBJ_NewArray<COL_tdst_Zone>(zones.size());
        set->uc_NbZones = def->uc_NbZones;
        // The slots run parallel to the definition's zones: slot i belongs to zone i, and both
        // counts have to stay equal.
        set->dpst_Slot = OBJ_NewArray<COL_tdst_ZoneSlot>(zones.size());
        for (size_t i = 0; i < zones.size(); ++i) {
            COL_tdst_Zone& z = def->dst_Zone[i];
            z.uc_Flags = zones[i].flags;
            z.uc_Shape = zones[i].shape;
            if (zones[i].shape == COL_C_Shape_Sphere) {
                auto* s = OBJ_New<COL_tdst_Sphere>();
                *s = {zones[i].centre, zones[i].radius};
                z.p_Shape = s;
            } else {
                // The upper corner comes first, then the lower one. Centre (0, 0, 1) with radius
                // 0.5 gives (0.5, 0.5, 1.5) and (-0.5, -0.5, 0.5).
                auto* b = OBJ_New<COL_tdst_Box>();
                const V c = zones[i].centre;
                const float r = zones[i].radius;
                *b = {{c.x + r, c.y + r, c.z + r}, {c.x - r, c.y - r, c.z - r}};
                z.p_Shape = b;
            }
            // A plain one-to-one mapping, so a test can use a zone's position in its list as the
            // index.
            def->puc_ZdeToZone[i] = static_cast<uint8_t>(i);
            // The slot points into the definition's array, so that array must not be moved or
            // freed while the set is in use.
            set->dpst_Slot[i].pst_Zone = &z;
        }
        // The matrix copy that follows takes in rotation and type as well as position, so the
        // mover starts without any recorded motion.
        set->pst_Definition = def;
        *set->pst_PreviousMatrix = o->pst_Matrices[0];
        return o;
    }

    static COL_tdst_CobSet* CobSet(OBJ_tdst_GameObject* o) { return COL_CreateCobSet(o); }

    // Appends by making an array one longer, copying the old pointers and freeing the old array,
    // so a pointer to the former array is stale afterwards. It relies on COL_CreateCobSet handing
    // back the set an object already has; otherwise earlier cobs would be lost.
    static COL_tdst_Cob* AddCob(OBJ_tdst_GameObject* o, COL_tdst_Cob* cob) {
        COL_tdst_CobSet* set = COL_CreateCobSet(o);
        COL_tdst_Cob** grown = OBJ_NewArray<COL_tdst_Cob*>(set->uc_NbCobs + 1u);
        if (set->dpst_Cob) std::memcpy(grown, set->dpst_Cob, set->uc_NbCobs * sizeof(COL_tdst_Cob*));
        OBJ_Free(set->dpst_Cob);
        set->dpst_Cob = grown;
        set->dpst_Cob[set->uc_NbCobs++] = cob;
        // The object's set holds the single reference to the cob.
        cob->uw_NbRefs = 1;
        return cob;
    }

    // Game materials {id, flags}, ascending ids.
    static void GiveMaterials(COL_tdst_Cob* cob, std::vector<std::pair<uint32_t, uint32_t>> materials) {
        auto* list = OBJ_New<COL_tdst_GameMaterialList>();
        list->ul_NbMaterials = static_cast<uint32_t>(materials.size());
        // Ids and materials are parallel arrays joined by index. The ids are stored in the order
        // given, so the caller has to pass them ascending.
        list->pul_Id = OBJ_NewArray<uint32_t>(materials.size());
        list->dst_Material = OBJ_NewArray<COL_tdst_GameMaterial>(materials.size());
        list->ul_NbRefs = 1;
        for (size_t i = 0; i < materials.size(); ++i) {
            list->pul_Id[i] = materials[i].first;
            list->dst_Material[i].ul_Flags = materials[i].second;
            // The contact type is derived from the id, 1 giving 11, so a test can tell from a
            // report's contact type which material was hit.
            list->dst_Material[i].uc_ContactType = static_cast<uint8_t>(materials[i].first + 10);
        }
        cob->pst_GameMaterials = list;
        // The flag and the list pointer belong together: the flag announces that the cob has
        // materials of its own.
        cob->uc_Flags |= COL_C_CobFlag_GameMaterials;
    }

    // A static object owning a triangle cob: the points and triangles given,
    // one element of material id 1, normals from the winding, neighbours
    // filled; cells when asked.
    OBJ_tdst_GameObject* Triangles(V at, std::vector<V> points, std::vector<std::array<uint16_t, 3>> triangles,
                                   bool cells = false) {
        // The volume is the tight box around the points, so there must be at least one point. A
        // flat floor gets a volume of no thickness, with both z values equal.
        V lo = points[0], hi = points[0];
        for (const V& p : points) {
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
        OBJ_tdst_GameObject* o = Object(OBJ_C_IdentityFlag_ColMap, at, lo, hi);
        auto* cob = OBJ_New<COL_tdst_Cob>();
        cob->uc_Kind = COL_C_Cob_Triangles;
        auto* g = OBJ_New<COL_tdst_CobGeometry>();
        g->l_NbPoints = static_cast<uint32_t>(points.size());
        g->l_NbFaces = static_cast<uint32_t>(triangles.size());
        g->l_NbElements = 1;
        g->dst_Point = OBJ_NewArray<V>(points.size());
        std::memcpy(g->dst_Point, points.data(), points.size() * sizeof(V));
        g->dst_FaceNormal = OBJ_NewArray<V>(triangles.size());
        g->dst_Element = OBJ_NewArray<COL_tdst_CobElement>(1);
        // A single element holds the triangles, so triangle t of the element also has face normal
        // t.
        g->dst_Element[0].uw_NbTriangles = static_cast<uint16_t>(triangles.size());
        g->dst_Element[0].ul_MaterialId = 1;
        g->dst_Element[0].dst_Triangle = OBJ_NewArray<COL_tdst_CobTriangle>(triangles.size());
        for (size_t t = 0; t < triangles.size(); ++t) {
            COL_tdst_CobTriangle& tri = g->dst_Element[0].dst_Triangle[t];
            for (int k = 0; k < 3; ++k) tri.auw_Point[k] = triangles[t][k];
            V e1, e2, n;
            // The normal is (p1 - p0) x (p2 - p0), so points listed counter-clockwise face the
            // viewer. For the floor's first triangle the edges (2s, 0, 0) and (2s, 2s, 0) give (0,
            // 0, 4s²), which normalizes to straight up. Reversing two indices turns the face over.
            MATH_SubVector(&e1, &points[triangles[t][1]], &points[triangles[t][0]]);
            MATH_SubVector(&e2, &points[triangles[t][2]], &points[triangles[t][0]]);
            MATH_CrossProduct(&n, &e1, &e2);
            MATH_NormalizeVector(&g->dst_FaceNormal[t], &n);
        }
        cob->p_Data = g;
        AddCob(o, cob);
        // Runs once points, triangles and normals are in place, as it works from them. The cells
        // come after that and are built through the object, so the cob must already be in its set.
        COL_PrepareCobElements(cob);
        if (cells) COL_BuildCobCells(o, 1, 1);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
        return o;
    }

    // A square floor of half size s at height 0 of the object, facing up.
    OBJ_tdst_GameObject* Floor(V at, float s, bool cells = false) {
        // Both triangles are wound counter-clockwise seen from above and share the diagonal from
        // point 0 to point 2, which makes that edge an inner one.
        return Triangles(at, {{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}}, {{0, 1, 2}, {0, 2, 3}}, cells);
    }

    // A floor of n x n quads over the square of half size s, at height 0 of
    // the object, facing up; the triangle of quad (x, y) below its diagonal
    // is number 2 (y n + x).
    OBJ_tdst_GameObject* GridFloor(V at, float s, int n, bool cells) {
        std::vector<V> points;
        std::vector<std::array<uint16_t, 3>> triangles;
        // Points go row by row, so point (x, y) has index y (n + 1) + x. With n = 2 and s = 1 the
        // coordinates are -1, 0 and 1, nine points in all. n must be at least 1, as it is the
        // divisor.
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
                points.push_back({-s + 2 * s * static_cast<float>(x) / static_cast<float>(n),
                                  -s + 2 * s * static_cast<float>(y) / static_cast<float>(n), 0.0f});
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // Corners of the quad counter-clockwise from its lowest x and y. With n = 2, quad
                // (1, 0) gives a = 1, b = 2, c = 5, d = 4. Indices are 16 bits wide, so (n + 1)²
                // may not exceed 65536, which allows n up to 255.
                const auto a = static_cast<uint16_t>(y * (n + 1) + x);
                const auto b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + n + 2),
                           d = static_cast<uint16_t>(a + n + 1);
                // The order of these two calls fixes the numbering tests rely on: quad (1, 0) with
                // n = 2 yields triangle 2 below the diagonal and triangle 3 above it.
                triangles.push_back({a, b, c});
                triangles.push_back({a, c, d});
            }
        }
        return Triangles(at, points, triangles, cells);
    }

    // A static object owning one shape cob (kind 1 box, 2 sphere, 3 cylinder).
    OBJ_tdst_GameObject* ShapeCob(V at, uint8_t kind, V centre, float size, float half_height = 0.0f) {
        // The volume is a cube of half size size + 1 around the object and takes no account of
        // centre or half_height. Size 2 gives -3 to 3, so the shape is covered as long as no
        // component of centre is beyond 1 and a cylinder is not taller than the cube.
        OBJ_tdst_GameObject* o = Object(OBJ_C_IdentityFlag_ColMap, at, {-size - 1, -size - 1, -size - 1},
                                        {size + 1, size + 1, size + 1});
        auto* cob = OBJ_New<COL_tdst_Cob>();
        cob->uc_Kind = kind;
        auto* shape = OBJ_New<COL_tdst_CobShape>();
        if (kind == COL_C_Cob_Sphere) {
            auto* s = OBJ_New<COL_tdst_Sphere>();
            *s = {centre, size};
            shape->p_Shape = s;
        } else if (kind == COL_C_Cob_Box) {
            auto* b = OBJ_New<COL_tdst_Box>();
            *b = {{centre.x + size, centre.y + size, centre.z + size}, {centre.x - size, centre.y - size, centre.z - size}};
            shape->p_Shape = b;
        } else {
            // Any kind that is neither sphere nor box ends up here, and only here is half_height
            // used; its default of 0 would give a flat disc.
            auto* c = OBJ_New<COL_tdst_Cylinder>();
            *c = {centre, size, half_height};
            shape->p_Shape = c;
        }
        // p_Data holds a shape record here but a geometry record in Triangles; uc_Kind is what
        // tells a reader which one to expect.
        cob->p_Data = shape;
        AddCob(o, cob);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
        return o;
    }

    static DYN_tdst_Dynamics* Dyn(OBJ_tdst_GameObject* o) { return o->pst_Base->pst_Dyna; }
    static V& Pos(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    static COL_tdst_ZoneSet* Zones(OBJ_tdst_GameObject* o) { return COL_pst_ZoneSet(o); }
    // Gravity through the forces record, as the dynamics script functions give it.
    static void Gravity(OBJ_tdst_GameObject* o, V g = {0.0f, 0.0f, -9.81f}) {
        // Passes the new flags and then the old ones. Turning on the forces flag has to come
        // first, because the forces record written on the next lines is expected to exist from
        // then on.
        DYN_ChangeFlags(Dyn(o), Dyn(o)->ul_DynFlags | DYN_C_Flag_Forces, Dyn(o)->ul_DynFlags);
        Dyn(o)->pst_Forces->st_Gravity = g;
        // With friction at 0 the motion a test measures comes from gravity without that damping.
        Dyn(o)->pst_Forces->f_Friction = 0.0f;
    }
    // Moves an object and its previous matrix together.
    static void Place(OBJ_tdst_GameObject* o, V at) {
        Pos(o) = at;
        // Only the translation is copied, so a difference in rotation between the two matrices
        // stays. Objects without a zone set have no previous matrix and are just moved.
        if (COL_tdst_ZoneSet* z = Zones(o)) z->pst_PreviousMatrix->T = at;
    }
    // A view into the world's own array, not a copy: a later Frame or ResetReports changes what
    // the entries and the count mean, so fetch it again after each step.
    std::span<COL_tdst_Report> Reports() { return {world_->pst_Reports, world_->ul_NbReports}; }

    // Runs the pair's narrow phase once, as the collision step does.
    void Narrow(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
        // The context is shared by the whole process, so the world and the pair have to be set
        // before the call. Report counts are not cleared here; call ResetReports for that.
        COL_gst_Context.pst_World = world_;
        COL_SetCurrentPair(a, b);
        COL_CollideZonesWithCobs(&COL_gst_Context);
    }
    void ResetReports() {
        COL_gst_Context.pst_World = world_;
        // The count is kept in the context and in the world, and both go back to 0 together;
        // clearing just one would leave them disagreeing about where the reports end.
        COL_gst_Context.ul_NbReports = 0;
        COL_gst_Context.l_FirstReport = 0;
        COL_gst_Context.b_FromFirst = 0;
        COL_gst_Context.uc_NbRequeue = 0;
        world_->ul_NbReports = 0;
    }

    // One world frame: dynamics, collision.
    void Frame() {
        // Dynamics goes first, so the collision step works with the positions of this frame and
        // not those of the one before.
        DYN_UpdateWorld(world_);
        COL_WorldCollisionStep(world_);
    }

    // Made in SetUp and destroyed with its objects in TearDown, so object pointers held by a test
    // end with it.
    WOR_tdst_World* world_ = nullptr;
};

}  // namespace dyntest
