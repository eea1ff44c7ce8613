// The world-load resolution: game objects with zone sets and cob sets loaded
// from an archive, then resolved as the world load resolves them.
#include "CollisionFixture.h"

#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "MeshWriter.h"
#include "fixtures/MeshFiles.h"

namespace coltest {
namespace {

using coltools::CobDesc;

constexpr uint32_t kObjA = 0x3C000001, kObjB = 0x3C000002;
constexpr uint32_t kCobSetA = 0x3C000010, kCobSetB = 0x3C000011;
constexpr uint32_t kTriCob = 0x3C000020, kBoxCob = 0x3C000021, kBigCob = 0x3C000022, kBadCob = 0x3C000023;
constexpr uint32_t kMaterials = 0x3C000030;
constexpr uint32_t kDef = 0x3C000040, kZoneSetA = 0x3C000041, kZoneSetB = 0x3C000042;
constexpr uint32_t kMesh = 0x3C000050;

class Resolution : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        if (GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Load != MESH_Load) MESH_InitModule();
    }
    void AddObject(uint32_t key, uint32_t identity, uint32_t cob_set, uint32_t zone_set = coltools::kNoKey,
                   worldtools::Matrix m = {}) {
        worldtools::GaoDesc d;
        d.identity = identity | 0x2000;
        d.cobSetKey = cob_set;
        d.collisionKey = zone_set;
        d.matrix = m;
        if (identity & 0x4000) {
            d.identity |= 0x1000;  // the base record holds the visual
            d.visual.graphicKey = kMesh;
        }
        AddGao(key, d);
    }
    static COL_tdst_CollisionData* Col(OBJ_tdst_GameObject* o) { return o->pst_Extended->pst_Col; }
    OBJ_tdst_GameObject* Resolved(uint32_t key) {
        OBJ_tdst_GameObject* o = LoadObject(key);
        EXPECT_NE(o, nullptr);
        if (o) COL_CreateObjectCobs(o);
        return o;
    }
};

// A grid mesh cob of 2 n^2 triangles over `size` units, wrong neighbours in
// the file.
CobDesc GridCob(float size, uint32_t n, Form form) {
    CobDesc d = coltools::CobFromMesh(meshtools::GridMesh(size, n));
    d.materialsKey = kMaterials;
    size_t total = 0;
    for (const auto& e : d.elements) total += e.triangles.size();
    d.neighbours = std::vector<std::array<uint16_t, 3>>(total, {0xFFFF, 0xFFFF, 0xFFFF});
    (void)form;
    return d;
}

class CobResolution : public Resolution, public testing::WithParamInterface<Form> {};

TEST_P(CobResolution, CobsAreCountedPreparedAndCelledByForm) {
    const Form form = GetParam();
    {
        CobDesc box;
        box.kind = 1;
        box.materialsKey = kMaterials;
        box.shape = {1, 1, 1, 0, 0, 0};
        Add(kTriCob, coltools::BuildCob(GridCob(10, 10, form)));  // 200 triangles over 10 units
        Add(kBigCob, coltools::BuildCob(GridCob(10, 10, form)));
        Add(kBoxCob, coltools::BuildCob(box));
        Add(kMaterials, coltools::BuildGameMaterials({{.id = 0}}));
        Add(kCobSetA, coltools::BuildCobSet({kTriCob, kBoxCob, kBigCob}));
        Add(kCobSetB, coltools::BuildCobSet({kTriCob}));
        AddObject(kObjA, 0x100, kCobSetA);
        AddObject(kObjB, 0x100, kCobSetB);
        Open();
        // The files are read in their archive form; the resolution of a
        // stream-form load trusts the neighbours the files bring.
        OBJ_tdst_GameObject* a = LoadObject(kObjA);
        OBJ_tdst_GameObject* b = LoadObject(kObjB);
        ASSERT_TRUE(a && b);
        {
            StreamForm stream(form == Form::Stream);
            COL_CreateObjectCobs(a);
            COL_CreateObjectCobs(b);
        }
        COL_tdst_Cob* tri = Col(a)->pst_CobSet->dpst_Cob[0];
        COL_tdst_Cob* big = Col(a)->pst_CobSet->dpst_Cob[2];
        EXPECT_EQ(Col(b)->pst_CobSet->dpst_Cob[0], tri);
        EXPECT_EQ(tri->uw_NbRefs, 2);
        EXPECT_EQ(Col(a)->pst_CobSet->dpst_Cob[1]->uw_NbRefs, 1);
        // One reference per cob using the list, however many objects share the cob.
        ASSERT_NE(tri->pst_GameMaterials, nullptr);
        EXPECT_EQ(tri->pst_GameMaterials->ul_NbRefs, 3u);
        // The archive's neighbours are recomputed; the stream's are the file's.
        const COL_tdst_CobTriangle& t0 = COL_pst_Geometry(tri)->dst_Element[0].dst_Triangle[0];
        if (form == Form::File)
            EXPECT_NE(t0.auw_Neighbour[0] & t0.auw_Neighbour[1] & t0.auw_Neighbour[2], 0xFFFF);
        else
            EXPECT_EQ(t0.auw_Neighbour[0] & t0.auw_Neighbour[1] & t0.auw_Neighbour[2], 0xFFFF);
        // Cells for the first cob only.
        EXPECT_NE(COL_pst_Geometry(tri)->pst_Cells, nullptr);
        EXPECT_NE(tri->uc_Flags & COL_C_CobFlag_Cells, 0);
        EXPECT_EQ(COL_pst_Geometry(big)->pst_Cells, nullptr);
        OBJ_GameObject_Remove(b, 0);
        EXPECT_EQ(tri->uw_NbRefs, 1);
        OBJ_GameObject_Remove(a, 0);
        EXPECT_EQ(OBJ_p_LoadedForKey(kTriCob), nullptr);  // freed and forgotten
    }
}
INSTANTIATE_TEST_SUITE_P(Forms, CobResolution, testing::Values(Form::File, Form::Stream));

TEST_F(Resolution, ACobThatDidNotLoadDropsTheSet) {
    CobDesc odd;
    odd.kind = 4;
    Add(kBadCob, coltools::BuildCob(odd));
    CobDesc box;
    box.shape = {1, 1, 1, 0, 0, 0};
    Add(kBoxCob, coltools::BuildCob(box));
    Add(kCobSetA, coltools::BuildCobSet({kBoxCob, kBadCob}));
    AddObject(kObjA, 0x100, kCobSetA);
    Open();
    OBJ_tdst_GameObject* o = Resolved(kObjA);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ul_IdentityFlags & 0x100, 0u);
    EXPECT_EQ(Col(o)->pst_CobSet, nullptr);
    EXPECT_EQ(OBJ_p_LoadedForKey(kCobSetA), nullptr);
    // The box cob counted before the gap is uncounted again.
    auto* kept = static_cast<COL_tdst_Cob*>(OBJ_p_LoadedForKey(kBoxCob));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->uw_NbRefs, 0);
    OBJ_GameObject_Remove(o, 0);
    COL_FreeCob(kept);
}

TEST_F(Resolution, AnEmptyCobSetGetsATriangleCobFromTheScaledMesh) {
    Add(kMesh, meshtools::BuildMesh(meshtools::BoxMesh(1, 2, 3)));
    worldtools::Matrix scaled;
    scaled.f[3] = 2.0f;  // I row scale
    scaled.f[7] = 3.0f;  // J row scale
    scaled.f[11] = 0.5f;
    scaled.type = 0x8;
    // No cob-set key: the set is missing until the resolution makes it.
    AddObject(kObjA, 0x4100, coltools::kNoKey, coltools::kNoKey, scaled);
    AddObject(kObjB, 0x100, coltools::kNoKey);  // no visual: no geometry, no cob
    Open();
    OBJ_tdst_GameObject* o = Resolved(kObjA);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->pst_Base->pst_Visual->pst_GO, nullptr);
    const COL_tdst_CobSet* set = Col(o)->pst_CobSet;
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->uc_NbCobs, 1);
    EXPECT_EQ(set->uc_EnableMask, 255);
    const COL_tdst_CobGeometry* g = COL_pst_Geometry(set->dpst_Cob[0]);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(set->dpst_Cob[0]->uw_NbRefs, 1);
    EXPECT_EQ(g->l_NbPoints, 8u);
    EXPECT_EQ(g->l_NbFaces, 12u);
    float mx = 0, my = 0, mz = 0;
    for (uint32_t i = 0; i < g->l_NbPoints; ++i) {
        mx = std::max(mx, g->dst_Point[i].x);
        my = std::max(my, g->dst_Point[i].y);
        mz = std::max(mz, g->dst_Point[i].z);
    }
    EXPECT_FLOAT_EQ(mx, 2.0f);
    EXPECT_FLOAT_EQ(my, 6.0f);
    EXPECT_FLOAT_EQ(mz, 1.5f);
    // Neighbours were made: every edge of a closed box has one.
    for (uint32_t t = 0; t < 12; ++t)
        for (uint16_t n : g->dst_Element[0].dst_Triangle[t].auw_Neighbour) EXPECT_NE(n, 0xFFFF) << t;
    OBJ_tdst_GameObject* bare = Resolved(kObjB);
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(Col(bare)->pst_CobSet, nullptr);
    EXPECT_EQ(Col(bare)->pst_CobSet->uc_NbCobs, 0);
    OBJ_GameObject_Remove(bare, 0);
    OBJ_GameObject_Remove(o, 0);
}

coltools::ZoneDefinitionDesc TwoZones() {
    coltools::ZoneDefinitionDesc d;
    d.zones = {{.flags = 1, .shape = 2, .data = {0, 0, 0, 1}}, {.shape = 1, .data = {1, 1, 1, 0, 0, 0}}};
    d.zdeToZone[0] = 0;
    d.zdeToZone[1] = 1;
    return d;
}

TEST_F(Resolution, ZoneSlotsBecomeZonePointers) {
    Add(kDef, coltools::BuildZoneDefinition(TwoZones()));
    coltools::ZoneSetDesc own{.definitionKey = kDef, .slots = {1, 0}, .ownZones = {{.shape = 3, .data = {0, 0, 0, 1, 2}}}};
    own.ownMask = 0x2;
    Add(kZoneSetA, coltools::BuildZoneSet(own));
    Add(kZoneSetB, coltools::BuildZoneSet({.definitionKey = kDef, .shortForm = true}));
    worldtools::Matrix at = worldtools::Matrix::Translation(4, 5, 6);
    AddObject(kObjA, 0x200, coltools::kNoKey, kZoneSetA, at);
    AddObject(kObjB, 0x400, coltools::kNoKey, kZoneSetB);
    Open();
    OBJ_tdst_GameObject* a = Resolved(kObjA);
    OBJ_tdst_GameObject* b = Resolved(kObjB);
    ASSERT_TRUE(a && b);
    const COL_tdst_ZoneSet* sa = Col(a)->pst_ZoneSet;
    const COL_tdst_ZoneDefinition* def = sa->pst_Definition;
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->uw_NbRefs, 2);
    EXPECT_EQ(a->ul_IdentityFlags & 0x200, 0x200u);
    EXPECT_EQ(sa->dpst_Slot[0].pst_Zone, &def->dst_Zone[1]);
    EXPECT_EQ(sa->dpst_Slot[1].pst_Zone, &sa->dst_OwnZone[0]);
    EXPECT_FLOAT_EQ(sa->pst_PreviousMatrix->T.y, 5.0f);
    // The short form takes every zone of its definition, slot i zone i.
    const COL_tdst_ZoneSet* sb = Col(b)->pst_ZoneSet;
    ASSERT_EQ(sb->uc_NbZones, 2);
    EXPECT_EQ(sb->uc_NbShared, 2);
    EXPECT_EQ(sb->dpst_Slot[0].pst_Zone, &def->dst_Zone[0]);
    EXPECT_EQ(sb->dpst_Slot[1].pst_Zone, &def->dst_Zone[1]);
    EXPECT_EQ(b->ul_IdentityFlags & 0x400, 0x400u);
    OBJ_GameObject_Remove(a, 0);
    EXPECT_EQ(def->uw_NbRefs, 1);
    OBJ_GameObject_Remove(b, 0);
}

TEST_F(Resolution, ZoneSetsThatCannotResolveDropTheZoneFlags) {
    Add(kDef, coltools::BuildZoneDefinition(TwoZones()));
    // Slot 1 names own zone 1 of one.
    coltools::ZoneSetDesc bad{.definitionKey = kDef, .slots = {0, 1}, .ownZones = {{.shape = 2, .data = {0, 0, 0, 1}}}};
    bad.ownMask = 0x2;
    Add(kZoneSetA, coltools::BuildZoneSet(bad));
    Add(kZoneSetB, coltools::BuildZoneSet({.shortForm = true}));  // no definition
    AddObject(kObjA, 0x600, coltools::kNoKey, kZoneSetA);
    AddObject(kObjB, 0x600, coltools::kNoKey, kZoneSetB);
    Open();
    for (uint32_t key : {kObjA, kObjB}) {
        OBJ_tdst_GameObject* o = Resolved(key);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ul_IdentityFlags & 0x600, 0u) << key;
        EXPECT_NE(Col(o)->pst_ZoneSet, nullptr);  // the record stays
        OBJ_GameObject_Remove(o, 0);
    }
}

// A zone set that fails its slot check still holds its definition: it counts
// its reference, so that removing the objects in either order frees the
// shared definition once, after the last of them.
TEST_F(Resolution, ASharedDefinitionOutlivesEveryZoneSetNamingIt) {
    Add(kDef, coltools::BuildZoneDefinition(TwoZones()));
    Add(kZoneSetA, coltools::BuildZoneSet({.definitionKey = kDef, .slots = {0, 5}}));  // zone 5 is not there
    Add(kZoneSetB, coltools::BuildZoneSet({.definitionKey = kDef, .shortForm = true}));
    AddObject(kObjA, 0x200, coltools::kNoKey, kZoneSetA);
    AddObject(kObjB, 0x200, coltools::kNoKey, kZoneSetB);
    Open();
    for (bool failed_first : {true, false}) {
        SCOPED_TRACE(failed_first ? "failed set removed first" : "resolved set removed first");
        OBJ_tdst_GameObject* a = Resolved(kObjA);
        OBJ_tdst_GameObject* b = Resolved(kObjB);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->ul_IdentityFlags & 0x200, 0u);
        EXPECT_EQ(b->ul_IdentityFlags & 0x200, 0x200u);
        const COL_tdst_ZoneDefinition* def = Col(b)->pst_ZoneSet->pst_Definition;
        ASSERT_EQ(Col(a)->pst_ZoneSet->pst_Definition, def);
        EXPECT_EQ(def->uw_NbRefs, 2);
        OBJ_GameObject_Remove(failed_first ? a : b, 0);
        EXPECT_EQ(def->uw_NbRefs, 1);
        OBJ_tdst_GameObject* kept = failed_first ? b : a;
        EXPECT_EQ(Col(kept)->pst_ZoneSet->pst_Definition->uc_NbZones, 2);
        OBJ_GameObject_Remove(kept, 0);
    }
}

// A zone set counts its definition as soon as the loader hands it over,
// resolved or not (objects loaded but never activated are never resolved):
// the shared definition is freed once, after the last set holding it goes,
// in either order, and a resolution counts nothing more.
TEST_F(Resolution, EveryZoneSetHoldingADefinitionCountsItResolvedOrNot) {
    Add(kDef, coltools::BuildZoneDefinition(TwoZones()));
    Add(kZoneSetA, coltools::BuildZoneSet({.definitionKey = kDef, .slots = {0, 1}}));
    Add(kZoneSetB, coltools::BuildZoneSet({.definitionKey = kDef, .shortForm = true}));
    AddObject(kObjA, 0x200, coltools::kNoKey, kZoneSetA);
    AddObject(kObjB, 0x400, coltools::kNoKey, kZoneSetB);
    Open();
    const struct {
        const char* name;
        bool resolve_a, resolve_b, a_first;
    } cases[] = {
        {"neither resolved, A removed first", false, false, true},
        {"neither resolved, B removed first", false, false, false},
        {"A resolved, A removed first", true, false, true},
        {"A resolved, B removed first", true, false, false},
        {"both resolved", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* a = LoadObject(kObjA);
        OBJ_tdst_GameObject* b = LoadObject(kObjB);
        ASSERT_TRUE(a && b);
        const COL_tdst_ZoneDefinition* def = Col(a)->pst_ZoneSet->pst_Definition;
        ASSERT_NE(def, nullptr);
        ASSERT_EQ(Col(b)->pst_ZoneSet->pst_Definition, def);
        EXPECT_EQ(def->uw_NbRefs, 2);
        if (c.resolve_a) COL_CreateObjectCobs(a);
        if (c.resolve_b) COL_CreateObjectCobs(b);
        EXPECT_EQ(def->uw_NbRefs, 2);
        OBJ_GameObject_Remove(c.a_first ? a : b, 0);
        EXPECT_EQ(def->uw_NbRefs, 1);
        OBJ_tdst_GameObject* kept = c.a_first ? b : a;
        EXPECT_EQ(Col(kept)->pst_ZoneSet->pst_Definition->uc_NbZones, 2);
        OBJ_GameObject_Remove(kept, 0);
        // Freed with the last set, and forgotten: the next load reads it again.
        EXPECT_EQ(LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(kDef)), BIG_C_InvalidKey);
    }
}

}  // namespace
}  // namespace coltest
