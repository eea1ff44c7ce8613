// Vertex lighting: the ambient colour and its changes, the choice of lights,
// characters' light sets, software lights against a double-precision
// reference, hardware lights, and a single point lit by the display's list.

#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTvertex.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Meshes/DrawFixture.h"
#include "Source/PCGraphics/PCBufferMgr.h"

namespace lighttest {
namespace {

using drawtest::DrawTest;

// Shared fixture of the lighting tests. Each test starts with empty light and ambient-zone lists,
// no main actors and a reset shared ambient state, then builds its scene with Light and Target.
// Objects made through these helpers are kept in owned_ and removed in TearDown, so a test must
// not remove them itself.
class Lighting : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        LGT_gst_Shared = {0, 0, 0, 1.0f};
        LGT_ResetList(&display->st_LightList);
        LGT_ResetList(&display->st_AmbientZones);
        // The main actors are globals that influence which ambient source MESH_ComputeLighting
        // picks, so they are cleared on both sides of a test. A pointer left behind would name an
        // object that TearDown has removed.
        AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    }
    void TearDown() override {
        AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
        // The objects go before the base fixture is torn down, while the display they were used
        // with still exists.
        for (OBJ_tdst_GameObject* o : owned_) OBJ_GameObject_Remove(o, 0);
        DrawTest::TearDown();
    }
    OBJ_tdst_GameObject* Owned(uint32_t identity) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        owned_.push_back(o);
        return o;
    }
    // A light object at a position with its J axis given (the light looks
    // along -J); put into the display's list when listed.
    OBJ_tdst_GameObject* Light(uint32_t flags, MATH_tdst_Vector at, float near_radius, float far_radius, uint32_t colour,
                               bool listed = true, MATH_tdst_Vector j = {0, 0, 1}) {
        OBJ_tdst_GameObject* o = Owned(0x1000 | 0x2010 | 0x4000);
        o->pst_Extended->pst_Light =
            GOBJ_CallAddRef(&testsupport::NewTestLight(flags, near_radius, far_radius, colour)->st_Header);
        MATH_tdst_Matrix& m = o->pst_Matrices[0];
        MATH_SetIdentityMatrix(&m);
        // An orthonormal frame with the given J.
        const MATH_tdst_Vector k = std::fabs(j.z) < 0.9f ? MATH_tdst_Vector{0, 0, 1} : MATH_tdst_Vector{1, 0, 0};
        MATH_tdst_Vector i = {j.y * k.z - j.z * k.y, j.z * k.x - j.x * k.z, j.x * k.y - j.y * k.x};
        const float li = std::sqrt(i.x * i.x + i.y * i.y + i.z * i.z);
        i = {i.x / li, i.y / li, i.z / li};
        const MATH_tdst_Vector kk = {i.y * j.z - i.z * j.y, i.z * j.x - i.x * j.z, i.x * j.y - i.y * j.x};
        m.Ix = i.x, m.Iy = i.y, m.Iz = i.z;
        m.Jx = j.x, m.Jy = j.y, m.Jz = j.z;
        m.Kx = kk.x, m.Ky = kk.y, m.Kz = kk.z;
        m.T = at;
        m.ul_Type = MATH_Ci_TypeRotation | MATH_Ci_TypeTranslation;
        // Unlisted lights serve as ambient sources: a test hands them to the call directly, makes
        // them a father or puts them in the zone list, and they stay out of the choice of ordinary
        // lights.
        if (listed) LGT_AddToList(&display->st_LightList, o);
        return o;
    }
    // A lit object: box of half size h at the position.
    OBJ_tdst_GameObject* Target(MATH_tdst_Vector at, float h = 0.5f, uint32_t identity = 0x5000) {
        OBJ_tdst_GameObject* o = Owned(identity);
        o->pst_Matrices[0].T = at;
        o->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
        // The box is stored as three low coordinates followed by three high ones.
        float* bv = o->pst_BV;
        bv[0] = bv[1] = bv[2] = -h;
        bv[3] = bv[4] = bv[5] = h;
        return o;
    }
    std::vector<OBJ_tdst_GameObject*> owned_;
};

// ------------------------------------------------------------------ ambient colour

TEST_F(Lighting, AmbientComesFromTheReferenceObjectsLight) {
    OBJ_tdst_GameObject* source = Light(0x00200005, {0, 0, 0}, 2, 5, 0x00204060, false);
    OBJ_tdst_GameObject* o = Target({0, 0, 0});
    OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    OBJ_tdst_GameObject* lighting = nullptr;
    OBJ_tdst_GameObject* found = nullptr;
    EXPECT_EQ(MESH_ComputeLighting(o, &v->st_Ambient, source, 0x400000, &lighting, &found), 0x00204060u);
    EXPECT_EQ(found, source);
    EXPECT_EQ(lighting, o);
    EXPECT_TRUE(LGT_gst_Shared.b_AmbientFlag);  // visual flag 0x400000
    // Clearing FirstUse matters for later calls: while it is set a source's colour is taken at
    // once, and afterwards a change of source has to be blended in.
    EXPECT_EQ(v->st_Ambient.uc_State & OBJ_C_Ambient_FirstUse, 0);
    // Without a source or reference, the object's own state stays.
    EXPECT_EQ(MESH_ComputeLighting(o, &v->st_Ambient, nullptr, 0, &lighting, &found), 0x00204060u);
    EXPECT_EQ(found, nullptr);
}

TEST_F(Lighting, AmbientZoneTheObjectTouchesIsTheSource) {
    OBJ_tdst_GameObject* zone = Light(0x00200005, {0, 0, 0}, 2, 5, 0x00556677, false);
    // This light is named by a report but is not in the zone list. Its different colour would show
    // up at once if the wrong report were used.
    OBJ_tdst_GameObject* elsewhere = Light(0x00200005, {0, 0, 0}, 2, 5, 0x00111111, false);
    LGT_AddToList(&display->st_AmbientZones, zone);
    OBJ_tdst_GameObject* o = Target({0, 0, 0});
    auto* world = OBJ_New<WOR_tdst_World>();
    world->pst_Reports = OBJ_NewArray<COL_tdst_Report>(COL_C_NbReports);
    o->pst_World = world;
    // A report of the frame that carries the zone flags.
    world->ul_NbReports = 2;
    world->pst_Reports[0].pst_A = o;  // the second mask only: a later full match wins
    world->pst_Reports[0].pst_B = elsewhere;
    world->pst_Reports[0].ul_Flags = 0x80;
    // The object is on the B side here and on the A side in the first report, so the zone has to
    // be recognised with the pair in this order.
    world->pst_Reports[1].pst_A = zone;
    world->pst_Reports[1].pst_B = o;
    world->pst_Reports[1].ul_Flags = 0x40;
    OBJ_tdst_GameObject* found = nullptr;
    OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    EXPECT_EQ(MESH_ComputeLighting(o, &v->st_Ambient, nullptr, 0, nullptr, &found), 0x00556677u);
    EXPECT_EQ(found, zone);
    // Without the report nothing is found.
    world->ul_NbReports = 0;
    // The two reports are still in the array and only the count was reset, so this also checks
    // that the search stops at ul_NbReports.
    MESH_ComputeLighting(o, &v->st_Ambient, nullptr, 0, nullptr, &found);
    EXPECT_EQ(found, nullptr);
    // The object outlives this world, since it is removed only in TearDown. Its pointer is cleared
    // first so that it never refers to freed memory.
    o->pst_World = nullptr;
    OBJ_Free(world->pst_Reports);
    OBJ_Free(world);
}

TEST_F(Lighting, MainActorTakesItsFathersLight) {
    OBJ_tdst_GameObject* father = Light(0x00200005, {0, 0, 0}, 2, 5, 0x00300030, false);
    OBJ_tdst_GameObject* actor = Target({1, 0, 0}, 0.5f, 0x5000 | OBJ_C_IdentityFlag_Hierarchy);
    // The father is stored in the object's link, which has to exist before it can be written. The
    // hierarchy flag in the identity is there to provide it.
    ASSERT_NE(OBJ_pst_GetLink(actor), nullptr);
    OBJ_pst_GetLink(actor)->pst_Father = father;
    OBJ_tdst_Visual* v = actor->pst_Base->pst_Visual;
    OBJ_tdst_GameObject* found = nullptr;
    // Not yet a main actor: a hierarchy child climbs to its root, which has no source.
    MESH_ComputeLighting(actor, &v->st_Ambient, nullptr, 0, nullptr, &found);
    EXPECT_EQ(found, nullptr);
    AI_gpst_MainActors[0] = actor;
    // Setting FirstUse again makes the father's colour apply in the very next call. Without it the
    // new source would start a blend that advances only as the actor moves.
    v->st_Ambient.uc_State = OBJ_C_Ambient_FirstUse;
    EXPECT_EQ(MESH_ComputeLighting(actor, &v->st_Ambient, nullptr, 0, nullptr, &found), 0x00300030u);
    EXPECT_EQ(found, father);
    // The mode byte's bits do the same for another object.
    AI_gpst_MainActors[0] = nullptr;
    actor->uc_ControlFlags |= 0x2;
    MESH_ComputeLighting(actor, &v->st_Ambient, nullptr, 0, nullptr, &found);
    EXPECT_EQ(found, father);
}

TEST_F(Lighting, AmbientChangeBlendsOverTwoUnitsAndHoldsWhileStill) {
    OBJ_tdst_GameObject* dark = Light(0x00200005, {0, 0, 0}, 2, 5, 0x00000000, false);
    OBJ_tdst_GameObject* bright = Light(0x00200005, {0, 0, 0}, 2, 5, 0x00FEFEFE, false);
    OBJ_tdst_GameObject* o = Target({0, 0, 0});
    OBJ_tdst_AmbientState& s = o->pst_Base->pst_Visual->st_Ambient;
    // The first call takes the dark colour directly and so fixes the starting point of the blend.
    EXPECT_EQ(MESH_ComputeLighting(o, &s, dark, 0, nullptr, nullptr), 0u);
    // The source changes: no movement yet, the old colour stays.
    EXPECT_EQ(MESH_ComputeLighting(o, &s, bright, 0, nullptr, nullptr), 0u);
    EXPECT_TRUE(s.uc_State & OBJ_C_Ambient_Changing);
    struct Step {
        float x;
        uint32_t colour;
    } steps[] = {
        {1.0f, MATH_BlendColor(0, 0x00FEFEFE, 0.5f)},   // half way
        {1.0f, MATH_BlendColor(0, 0x00FEFEFE, 0.5f)},   // standing still holds it
        {1.5f, MATH_BlendColor(0, 0x00FEFEFE, 0.75f)},
        {2.0f, 0x00FEFEFE},                              // done after 2 units
        {2.0f, 0x00FEFEFE},
    };
    // The steps share one ambient state and must run in this order. Progress follows the distance
    // moved and not the number of calls: x = 1 is 1/2 of the way, the repeated row adds nothing,
    // and x = 1.5 gives 1.5/2 = 0.75.
    for (const Step& step : steps) {
        o->pst_Matrices[0].T.x = step.x;
        EXPECT_EQ(MESH_ComputeLighting(o, &s, bright, 0, nullptr, nullptr), step.colour) << step.x;
    }
    EXPECT_FALSE(s.uc_State & OBJ_C_Ambient_Changing);
    // The expected steps are built with MATH_BlendColor itself, so one result is pinned to a
    // literal: 0xFE is 254, half of it is 127, or 0x7F in each channel.
    EXPECT_EQ(MATH_BlendColor(0, 0x00FEFEFE, 0.5f), 0x007F7F7Fu);
}

// ------------------------------------------------------------------ choosing lights

TEST_F(Lighting, CandidatesAndTheirStrength) {
    OBJ_tdst_GameObject* o = Target({0, 0, 0});
    // Omni at distance 3 of the object's position, radii 2 and 5: 2/3.
    OBJ_tdst_GameObject* near_omni = Light(0x00200200, {3, 0, 0}, 2, 5, 0x00FFFFFF);
    // Omni whose sphere misses the object's box.
    Light(0x00200200, {10, 0, 0}, 2, 5, 0x00FFFFFF);
    // Directional: strength of its colour.
    OBJ_tdst_GameObject* sun = Light(0x00200201, {0, 0, 50}, 2, 5, 0x00101010);
    OBJ_tdst_GameObject* kept_sun = Light(0x00208201, {0, 0, 50}, 2, 5, 0x00010101);
    // A light of group 3 while the object's mask has bit 3.
    Light(0x03200200, {1, 0, 0}, 2, 5, 0x00FFFFFF);

    LGT_tdst_Candidates c;
    // Candidates keep the order of the list. The omni light at x = 10 reaches only to x = 5, far
    // from the box that ends at 0.5. The group 3 light is close and bright but is dropped, because
    // a set bit in the mask excludes its group: 0x08 is 1 << 3.
    LGT_CollectCandidates(&display->st_LightList, o, nullptr, 0.0f, 0x08, false, &c);
    ASSERT_EQ(c.ul_Count, 3u);
    EXPECT_EQ(c.apst_Light[0], near_omni);
    // Strength is the sum of the colour channels times the distance falloff: white gives 3 * 255 =
    // 765, and (5 - 3) / (5 - 2) = 2/3 leaves 510. For directional lights the sum stands alone, so
    // 0x101010 gives 3 * 16 = 48.
    EXPECT_NEAR(c.af_Strength[0], 765.0f * 2.0f / 3.0f, 1e-3f);
    EXPECT_EQ(c.apst_Light[1], sun);
    EXPECT_FLOAT_EQ(c.af_Strength[1], 48.0f);
    EXPECT_FLOAT_EQ(c.af_Strength[2], 3.0f);
    // With the ambient flag set, directional lights count only with 0x8000.
    LGT_CollectCandidates(&display->st_LightList, o, nullptr, 0.0f, 0x08, true, &c);
    ASSERT_EQ(c.ul_Count, 2u);
    EXPECT_EQ(c.apst_Light[1], kept_sun);
    // A reference point and radius: the distance shrinks by the radius.
    const MATH_tdst_Vector point = {0, 0, 0};
    LGT_CollectCandidates(&display->st_LightList, o, &point, 1.5f, 0x08, true, &c);
    // The distance of 3 less the radius of 1.5 is 1.5, which is inside the near radius of 2, so
    // the light counts in full.
    EXPECT_FLOAT_EQ(c.af_Strength[0], 765.0f);
}

TEST_F(Lighting, StrongestThreeFirstOnTies) {
    LGT_tdst_Candidates c{};
    // Only the addresses of these objects are used, as the selection compares the strengths stored
    // beside them. They need no light of their own.
    std::vector<OBJ_tdst_GameObject> lights(5);
    const float strengths[] = {10, 30, 30, 5, 30};
    for (uint32_t i = 0; i < 5; ++i) {
        c.apst_Light[i] = &lights[i];
        c.af_Strength[i] = strengths[i];
    }
    c.ul_Count = 5;
    OBJ_tdst_GameObject* out[3] = {};
    ASSERT_EQ(LGT_SelectStrongest(&c, out, nullptr), 3u);
    // The three strengths of 30 win over 10 and 5, and among equals the one met first stays ahead.
    // Without a fixed order for ties the chosen lights could swap slots between frames.
    EXPECT_EQ(out[0], &lights[1]);
    EXPECT_EQ(out[1], &lights[2]);
    EXPECT_EQ(out[2], &lights[4]);
    // Two candidates give two.
    c.ul_Count = 2;
    // Entries 2 to 4 still hold 30, 5 and 30 beyond the count, so reading past it would put
    // lights[2] first. The second strength is zero, yet that candidate is still returned.
    c.af_Strength[0] = 1;
    c.af_Strength[1] = 0;
    EXPECT_EQ(LGT_SelectStrongest(&c, out, nullptr), 2u);
    EXPECT_EQ(out[0], &lights[0]);
}

TEST_F(Lighting, ObjectWithoutASetGetsTheThreeStrongest) {
    OBJ_tdst_GameObject* o = Target({0, 0, 0});
    std::vector<OBJ_tdst_GameObject*> lights;
    // With a near radius of 1, the lights at 0, 0.5 and 1 all have full strength and tie, so list
    // order decides among them. The ones at 1.5 and 2 fall to 3.5/4 and 3/4 and lose.
    for (int i = 0; i < 5; ++i) lights.push_back(Light(0x00200200, {float(i) * 0.5f, 0, 0}, 1, 5, 0x00FFFFFF));
    // dpst_Light starts out null here, so the selection itself has to point it at the chosen
    // lights.
    DSP_tdst_SelectedLights selected{};
    LGT_SelectForObject(&display->st_LightList, o, &selected);
    ASSERT_EQ(selected.l_Count, 3);
    EXPECT_EQ(selected.dpst_Light[0], lights[0]);
    EXPECT_EQ(selected.dpst_Light[1], lights[1]);
    EXPECT_EQ(selected.dpst_Light[2], lights[2]);
}

// ------------------------------------------------------------------ light sets

TEST_F(Lighting, SetTakesItsFirstLightsFullAndFadesLaterOnesIn) {
    OBJ_tdst_GameObject* o = Target({0, 0, 0});
    OBJ_tdst_GameObject* first = Light(0x00200200, {1, 0, 0}, 2, 5, 0x00FFFFFF);
    LGT_tdst_LightSet set{};
    set.uc_Flags = LGT_C_Set_Dynamic;
    // The set has only the Dynamic flag and no lights, so this is its first fill. Those lights
    // start at full weight, since a character that has just appeared should not brighten slowly.
    LGT_UpdateLightSet(&set, &display->st_LightList, o, nullptr, 0.0f, 0);
    ASSERT_EQ(set.uw_NbLights, 1u);
    EXPECT_EQ(set.auc_Fade[0], LGT_C_Fade_Full);
    EXPECT_FLOAT_EQ(set.af_Weight[0], 1.0f);

    OBJ_tdst_GameObject* second = Light(0x00200200, {0, 1, 0}, 2, 5, 0x00FFFFFF);
    LGT_UpdateLightSet(&set, &display->st_LightList, o, nullptr, 0.0f, 0);
    ASSERT_EQ(set.uw_NbLights, 2u);
    EXPECT_EQ(set.apst_Light[1], second);
    EXPECT_EQ(set.auc_Fade[1], LGT_C_Fade_In);
    EXPECT_FLOAT_EQ(set.af_Weight[1], 0.0f);
    // The update that adds a light leaves its weight at 0, and each later one adds 0.05. These 19
    // calls bring it to 0.95, still fading in, and the twentieth reaches 1 and changes the state
    // to Full.
    for (int i = 1; i < 20; ++i) LGT_UpdateLightSet(&set, &display->st_LightList, o, nullptr, 0.0f, 0);
    EXPECT_EQ(set.auc_Fade[1], LGT_C_Fade_In);
    EXPECT_NEAR(set.af_Weight[1], 0.95f, 1e-4f);
    LGT_UpdateLightSet(&set, &display->st_LightList, o, nullptr, 0.0f, 0);
    EXPECT_EQ(set.auc_Fade[1], LGT_C_Fade_Full);
    EXPECT_FLOAT_EQ(set.af_Weight[1], 1.0f);

    // A light that leaves the list fades out, then leaves the set.
    LGT_ResetList(&display->st_LightList);
    LGT_AddToList(&display->st_LightList, second);
    LGT_UpdateLightSet(&set, &display->st_LightList, o, nullptr, 0.0f, 0);
    // The light that is leaving keeps its slot and handle while it fades, so the other light stays
    // at index 1 for now.
    ASSERT_EQ(set.apst_Light[0], first);
    EXPECT_EQ(set.auc_Fade[0], LGT_C_Fade_Out);
    // The loop ends as soon as the set shrinks. The bound of 21 keeps the test finite if the light
    // were never dropped.
    for (int i = 0; i < 21 && set.uw_NbLights == 2; ++i) LGT_UpdateLightSet(&set, &display->st_LightList, o, nullptr, 0.0f, 0);
    ASSERT_EQ(set.uw_NbLights, 1u);
    // Removing an entry closes the gap, so the remaining light moves down to slot 0. An index into
    // the set is therefore not stable across updates.
    EXPECT_EQ(set.apst_Light[0], second);
    // The set is a local variable, so the handles it still holds must be released by hand, one for
    // each remaining light.
    for (uint32_t i = 0; i < set.uw_NbLights; ++i) LOA_ReleaseHandle(set.apst_Handle[i]);
}

TEST_F(Lighting, StaticSetTurnsDynamicBeyondTenUnits) {
    OBJ_tdst_GameObject* o = Target({0, 0, 0}, 0.5f, 0x1000 | OBJ_C_IdentityFlag_Anims);
    ANI_tdst_Data* a = OBJ_pst_GetAnimData(o);
    ASSERT_NE(a, nullptr);
    // The far radius of 50 keeps the light in reach after the moves below, so the change to a
    // dynamic set is caused by the distance moved and not by losing the light.
    Light(0x00200200, {1, 0, 0}, 2, 50, 0x00FFFFFF);
    MESH_PrepareColors(o, nullptr);
    ASSERT_NE(a->pst_LightSet, nullptr);
    EXPECT_EQ(a->pst_LightSet->uc_Flags & (LGT_C_Set_Static | LGT_C_Set_Dynamic), LGT_C_Set_Static);
    EXPECT_EQ(a->pst_LightSet->uw_NbLights, 1u);
    EXPECT_EQ(MESH_GetReadyLightSet(o), a->pst_LightSet);
    o->pst_Matrices[0].T = {10, 0, 0};  // exactly 10: still static
    MESH_PrepareColors(o, nullptr);
    EXPECT_EQ(a->pst_LightSet->uc_Flags & (LGT_C_Set_Static | LGT_C_Set_Dynamic), LGT_C_Set_Static);
    o->pst_Matrices[0].T = {10.1f, 0, 0};
    // This position is only 0.1 away from the last one, so the ten units cannot be counted from
    // the previous call. Small steps add up until the limit is passed.
    MESH_PrepareColors(o, nullptr);
    EXPECT_EQ(a->pst_LightSet->uc_Flags & (LGT_C_Set_Static | LGT_C_Set_Dynamic), LGT_C_Set_Dynamic);
    // A light that was already in the static set carries on at full weight instead of fading in
    // again, which would make the character flicker at the switch.
    EXPECT_EQ(a->pst_LightSet->auc_Fade[0], LGT_C_Fade_Full);
    // Another display frame: the set is no longer ready until prepared again.
    ++display->ul_FrameCounter;
    EXPECT_EQ(MESH_GetReadyLightSet(o), nullptr);
}

// ------------------------------------------------------------------ applying lights

// A mesh of the points with the given normals (one triangle).
MeshRecord* MeshWithNormals(const std::vector<MATH_tdst_Vector>& points, const std::vector<MATH_tdst_Vector>& normals) {
    meshtools::MeshDesc d;
    for (const MATH_tdst_Vector& p : points) d.points.push_back({p.x, p.y, p.z});
    for (const MATH_tdst_Vector& n : normals) d.normals.push_back({n.x, n.y, n.z});
    d.elements.resize(1);
    // The triangle uses points 0, 1 and 1, so it has no area and two points are enough for a valid
    // mesh. The tests look at vertex colours, not at drawn pixels. Callers must pass at least two
    // points.
    d.elements[0].triangles.push_back({{0, 1, 1}, {0, 0, 0}, 0});
    return reinterpret_cast<MeshRecord*>(testsupport::LoadGraphicObjectFile(meshtools::BuildMesh(d)));
}

// A mesh of points on a sphere of radius 1 around the origin, normals outwards.
struct Ball {
    std::vector<MATH_tdst_Vector> points;
    MeshRecord* mesh = nullptr;
    explicit Ball(int n) {
        for (int i = 0; i < n; ++i) {
            // Heights are spaced evenly from pole to pole while the angle turns by a fixed step.
            // The half offset keeps points off the poles themselves: with n = 200 the first z is 1
            // - 2 * 0.5 / 200 = 0.995 and the last is -0.995.
            const float t = std::acos(1.0f - 2.0f * (i + 0.5f) / n), p = 2.399963f * i;
            points.push_back({std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)});
        }
        // On a unit sphere around the origin a point equals its outward normal, so the same list
        // serves for both. The reference below relies on this too.
        mesh = MeshWithNormals(points, points);
    }
};

// Channel 0 is the lowest byte: for 0x00F0A050 the channels 0, 1 and 2 are 0x50, 0xA0 and 0xF0.
uint32_t Channel(uint32_t c, int k) { return (c >> (8 * k)) & 0xFF; }

// The colour scaled by the exact factor with the packed arithmetic, each
// channel within one step of its five-bit factor (a factor that falls on the
// other side of a step's edge in single precision).
void ExpectNear(uint32_t got, uint32_t colour, double factor, const std::string& what) {
    const uint32_t want = MATH_ScaleColor(colour, static_cast<float>(std::clamp(factor, 0.0, 1.0)));
    for (int k = 0; k < 3; ++k) {
        // One step of the factor changes a channel by 1/32 of its full value, and one more unit is
        // allowed on top. For 0xF0 the tolerance is 240 / 32 + 1 = 8.5.
        const double step = Channel(colour, k) / 32.0 + 1.0;
        EXPECT_NEAR(double(Channel(got, k)), double(Channel(want, k)), step) << what << " channel " << k;
    }
}

class SoftwareLights : public Lighting {
protected:
    // Applies the given lights to the mesh. The colours are cleared first, so whatever is in the
    // work buffer afterwards was added by this call. An empty light list is allowed and leaves
    // l_Count at 0.
    void Draw(OBJ_tdst_GameObject* o, MeshRecord* m, const std::vector<OBJ_tdst_GameObject*>& lights) {
        display->pst_CurrentGraphicObject = &m->st_Header;
        display->pst_CurrentPoints = m->dst_Point;
        std::fill_n(display->pst_WorkBuffer->aul_Colors, m->l_NbPoints, 0u);
        DSP_tdst_SelectedLights selected{};
        selected.dpst_Light = selected.apst_Table;
        for (OBJ_tdst_GameObject* l : lights) selected.apst_Table[selected.l_Count++] = l;
        MESH_ApplyLights(&selected, o);
    }
};

TEST_F(SoftwareLights, AgainstADoublePrecisionReference) {
    Ball ball(200);
    OBJ_tdst_GameObject* o = Target({5, 0, 0});
    // The object is turned a quarter about z and scaled by 2: points and
    // normals are in its own space.
    MATH_tdst_Matrix& om = o->pst_Matrices[0];
    // The rotation is made first and its type is kept by the |= that adds the translation; the
    // scale goes on last. All three are needed for the object-space conversion to be tested.
    MATH_MakeRotationMatrixZ(&om, 1.5707964f, 1);
    om.T = {5, 0, 0};
    om.ul_Type |= MATH_Ci_TypeTranslation;
    const MATH_tdst_Vector two = {2, 2, 2};
    MATH_SetScale(&om, &two);

    struct Case {
        const char* name;
        uint32_t flags;
        MATH_tdst_Vector at, j;
        float near_radius, far_radius, a, b;
    } cases[] = {
        {"directional", 0x00200201, {0, 0, 0}, {0.6f, 0, 0.8f}, 1, 2, 0, 0},
        {"omni", 0x00200200, {5, 2.5f, 0.5f}, {0, 0, 1}, 1.0f, 4.0f, 0, 0},
        {"omni from the object", 0x00300200, {5, 2.5f, 0.5f}, {0, 0, 1}, 1.0f, 4.0f, 0, 0},
        {"spot", 0x00200202, {5, 0, 3.5f}, {0, 0, 1}, 1.0f, 6.0f, 0.3f, 0.6f},
        {"subtracting omni", 0x00200280, {5, 2.5f, 0.5f}, {0, 0, 1}, 1.0f, 4.0f, 0, 0},
        {"omni ignoring the surface", 0x00200210, {5, 2.5f, 0.5f}, {0, 0, 1}, 1.0f, 4.0f, 0, 0},
    };
    const uint32_t colour = 0x00F0A050;
    for (const Case& c : cases) {
        LGT_ResetList(&display->st_LightList);
        OBJ_tdst_GameObject* lo = Light(c.flags, c.at, c.near_radius, c.far_radius, colour, true, c.j);
        LightRecord* l = LGT_GetLight(lo);
        l->f_ParamA = c.a;
        l->f_ParamB = c.b;
        const bool subtract = c.flags & 0x80;
        // A subtracting light needs something to take away from: on a black buffer the result
        // would clamp to 0 and hide every error. The other cases start from black.
        if (subtract) std::fill_n(display->pst_WorkBuffer->aul_Colors, ball.points.size(), 0x00FFFFFFu);
        display->pst_CurrentGraphicObject = &ball.mesh->st_Header;
        display->pst_CurrentPoints = ball.mesh->dst_Point;
        if (!subtract) std::fill_n(display->pst_WorkBuffer->aul_Colors, ball.points.size(), 0u);
        DSP_tdst_SelectedLights selected{};
        selected.dpst_Light = selected.apst_Table;
        selected.apst_Table[selected.l_Count++] = lo;
        MESH_ApplyLights(&selected, o);

        int lit = 0;
        for (size_t i = 0; i < ball.points.size(); ++i) {
            // World point and normal, in double precision from there.
            MATH_tdst_Vector wp, wn;
            MATH_TransformVertex(&wp, &om, &ball.points[i]);
            // The ball point is used here as its own normal. The scale is left out, and the length
            // is divided out again in double precision so that rounding in the matrix does not
            // reach the reference.
            MATH_TransformVectorNoScale(&wn, &om, &ball.points[i]);
            const double wx = wp.x, wy = wp.y, wz = wp.z;
            const double nl = std::sqrt(double(wn.x) * wn.x + double(wn.y) * wn.y + double(wn.z) * wn.z);
            const double nx = wn.x / nl, ny = wn.y / nl, nz = wn.z / nl;
            double f = 0.0;
            const double jx = c.j.x, jy = c.j.y, jz = c.j.z;
            const double jl = std::sqrt(jx * jx + jy * jy + jz * jz);
            if ((c.flags & 0xF) == 1) {
                // The light looks along -J, so J points towards it and a normal along J is fully
                // lit.
                f = std::max(0.0, (nx * jx + ny * jy + nz * jz) / jl);
            } else {
                double vx = wx - c.at.x, vy = wy - c.at.y, vz = wz - c.at.z;
                // With this flag the direction and distance are those of the object's position (5,
                // 0, 0), the same for every point. Only the normal still varies over the ball.
                if (c.flags & 0x100000) vx = 5.0 - c.at.x, vy = -c.at.y, vz = -c.at.z;
                const double d = std::sqrt(vx * vx + vy * vy + vz * vz);
                // v runs from the light to the surface, hence the minus sign: a normal that points
                // back at the light gives a positive value. The flag 0x10 replaces this factor by
                // 1.
                const double facing = (c.flags & 0x10) ? 1.0 : std::max(0.0, -(nx * vx + ny * vy + nz * vz) / d);
                if ((c.flags & 0xF) == 0) {
                    // World radii: the object's scale of 2 is undone by the rule.
                    const double k = 0.333 * 1.5 * 2.0;
                    // k is 0.999, so the radii 1 and 4 become 0.999 and 3.996. The falloff between
                    // them is linear: at d = 2.5 it is (3.996 - 2.5) / 2.997, about 0.5.
                    const double n = c.near_radius * k, fa = c.far_radius * k;
                    f = d > fa ? 0.0 : (d <= n ? 1.0 : (fa - d) / (fa - n)) * facing;
                } else {
                    // The spot's radii are compared in the object's space.
                    const double ds = d / 2.0;
                    // The spot fades with the squared distance, unlike the omni light. At d = 3
                    // the object-space distance is 1.5, and (36 - 2.25) / (36 - 1) gives about
                    // 0.96.
                    const double f2 = double(c.far_radius) * c.far_radius, n2 = double(c.near_radius) * c.near_radius;
                    const double along = (vx * jx + vy * jy + vz * jz) / jl;
                    // s is the sine of the angle off the axis. The max guards the root against a
                    // slightly negative value from rounding when the point lies on the axis.
                    const double s = std::sqrt(std::max(0.0, 1.0 - (along / d) * (along / d)));
                    // Points in front of the light have along <= 0, because it looks along -J.
                    // Without this test the sine alone would also accept the cone behind it.
                    if (along <= 0.0 && ds * ds <= f2 && s <= std::sin(c.b)) {
                        f = (ds * ds > n2 ? (f2 - ds * ds) / (f2 - n2) : 1.0) * facing;
                        // Between the two angles the light fades linearly in the sine, not in the
                        // angle: with sin(0.3) = 0.296 and sin(0.6) = 0.565, s = 0.43 gives about
                        // one half.
                        if (s > std::sin(c.a)) f *= (std::sin(c.b) - s) / (std::sin(c.b) - std::sin(c.a));
                    }
                }
            }
            const uint32_t got = display->pst_WorkBuffer->aul_Colors[i];
            if (subtract) {
                // The buffer began as white, so the inverted result is the amount removed: a
                // channel that lost 0xF0 holds 0x0F, and ~0x0F is 0xF0 again. The mask drops the
                // top byte.
                ExpectNear(~got & 0x00FFFFFF, colour, f, std::string(c.name) + " point " + std::to_string(i));
            } else {
                ExpectNear(got, colour, f, std::string(c.name) + " point " + std::to_string(i));
            }
            lit += f > 0.1;
        }
        EXPECT_GT(lit, 10) << c.name << ": the case lights some points";
        // Even the omni light that ignores the surface leaves points dark, through its range: the
        // far side of the scaled ball is up to 4.55 from it, beyond 3.996.
        EXPECT_LT(lit, int(ball.points.size())) << c.name << ": and leaves others";
    }
}

TEST_F(SoftwareLights, HardwareLightsAreHandedToTheRenderer) {
    Ball ball(20);
    // A prebuilt vertex buffer: the mesh is lit by the renderer.
    ball.mesh->pst_VertexBuffer = g_BufferMgr.CreateVertexBuffer(1, 32, 0);
    OBJ_tdst_GameObject* o = Target({0, 0, 0});
    OBJ_tdst_GameObject* omni = Light(0x00200200, {1, 0, 0}, 2, 5, 0x00FFFFFF);
    OBJ_tdst_GameObject* spot = Light(0x00200202, {0, 0, 2}, 2, 5, 0x00FFFFFF);
    OBJ_tdst_GameObject* sun = Light(0x00200201, {0, 0, 9}, 2, 5, 0x00808080);
    g_RenderStateMgr.SetWorldMatrix(PCMatrix4_Identity());
    // Lighting is switched off and on again before the draw, because the checks below expect
    // exactly the three lights of this test in the first slots.
    g_RenderStateMgr.SetLighting(false);
    g_RenderStateMgr.SetLighting(true);
    Draw(o, ball.mesh, {omni, spot, sun});
    // Slots in order: omni (3), spot (4), directional (1).
    const uint32_t state = g_RenderStateMgr.GetStateWord();
    std::vector<uint32_t> types;
    // The state word holds three bits per light, one after another from RSM_LIGHT_SHIFT, so the
    // third light sits six bits above the first.
    for (int i = 0; i < g_RenderStateMgr.GetLightCount(); ++i) types.push_back((state >> (RSM_LIGHT_SHIFT + 3 * i)) & 7);
    EXPECT_EQ(types, (std::vector<uint32_t>{3, 4, 1}));
    // The omni light's position (world space) and colour.
    const float* position = g_RenderStateMgr.GetRegister(RSM_REG_LIGHTS);
    EXPECT_FLOAT_EQ(position[0], 1.0f);
    EXPECT_FLOAT_EQ(position[1], 0.0f);
    EXPECT_FLOAT_EQ(position[2], 0.0f);
    EXPECT_FLOAT_EQ(g_RenderStateMgr.GetRegister(RSM_REG_LIGHTS + 2)[0], 1.0f);
    EXPECT_FLOAT_EQ(g_RenderStateMgr.GetRegister(RSM_REG_LIGHTS + 3)[0], 5.0f);  // far
    // The software path must leave the colours alone, or these vertices would be lit twice.
    for (size_t i = 0; i < ball.points.size(); ++i) EXPECT_EQ(display->pst_WorkBuffer->aul_Colors[i], 0u);
    g_RenderStateMgr.SetLighting(false);
    ball.mesh->pst_VertexBuffer->Release();
    // The pointer is cleared after the release so that the mesh does not keep a buffer it no
    // longer holds a reference to.
    ball.mesh->pst_VertexBuffer = nullptr;
}

TEST_F(SoftwareLights, DynamicSetAddsTheFillLightFromBehindTheCamera) {
    // Points with normals along +x and -x; the camera looks from -x.
    MeshRecord* m = MeshWithNormals({{1, 0, 0}, {-1, 0, 0}}, {{1, 0, 0}, {-1, 0, 0}});
    OBJ_tdst_GameObject* o = Target({0, 0, 0}, 0.5f, 0x1000 | OBJ_C_IdentityFlag_Anims);
    ANI_tdst_Data* a = OBJ_pst_GetAnimData(o);
    a->pst_LightSet = OBJ_New<LGT_tdst_LightSet>();
    // The set is marked as initialised but has no lights, and Draw is called with none either. Any
    // colour in the buffer can then come only from the fill light.
    a->pst_LightSet->uc_Flags = LGT_C_Set_Dynamic | LGT_C_Set_Initialised;
    display->st_Camera.st_Matrix.T = {-10, 0, 0};
    Draw(o, m, {});
    // The fill light comes from the camera's side and from high above: its
    // horizontal part is sin(0.3) of its length.
    const uint32_t* lit = display->pst_WorkBuffer->aul_Colors;
    // Point 1 has its normal along -x, towards the camera, and receives the horizontal part. Point
    // 0 faces away and stays black.
    EXPECT_EQ(lit[1], MATH_ScaleColor(0x40404040, std::sin(0.3f)));
    EXPECT_EQ(lit[0], 0u);
}

TEST_F(Lighting, SinglePointLitByTheList) {
    Light(0x00200200, {0, 0, 0}, 2, 4, 0x00404040);   // omni
    Light(0x00200201, {0, 0, 0}, 2, 4, 0x00020202);   // directional: only outdoors
    Light(0x01200200, {0, 0, 0}, 2, 4, 0x00100000);   // group 1
    struct Case {
        MATH_tdst_Vector at;
        int outdoor;
        uint8_t mask;
        uint32_t want;
    } cases[] = {
        {{1, 0, 0}, 0, 0, 0x20504040},
        {{1, 0, 0}, 0, 0x02, 0x20404040},
        {{1, 0, 0}, 1, 0x02, 0x20424242},
        {{3, 0, 0}, 0, 0x02, MATH_AddColorSat(0x20000000, MATH_ScaleColor(0x00404040, (16.0f - 9.0f) / (16.0f - 4.0f)))},
        {{5, 0, 0}, 0, 0x02, 0x20000000},
    };
    // Inside the near radius the colours add up in full: 0x404040 plus 0x100000 is 0x504040, and
    // the mask 0x02 removes group 1. At distance 3 the falloff uses squares, (16 - 9) / (16 - 4) =
    // 7/12, where a linear one would give 1/2. Beyond the far radius of 4 only the base colour
    // remains, and its top byte 0x20 is kept throughout.
    for (const Case& c : cases) {
        EXPECT_EQ(MESH_ApplyLightToColors(&c.at, nullptr, 0x20000000, c.outdoor, c.mask), c.want) << c.at.x;
    }
}

}  // namespace
}  // namespace lighttest
