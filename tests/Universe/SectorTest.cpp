#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "UniverseFixture.h"

namespace universetest {
namespace {

constexpr uint32_t kW1 = 0x00C10000u, kW2 = 0x00C20000u, kListA = 0x00B0000Au, kListB = 0x00B0000Bu;
constexpr uint32_t kO1 = 0x00D00001u, kO2 = 0x00D00002u;

// Portals of radius 5 with a box x -1..1, y -0.5..0.5 (y raised to -0.5..2
// by the registration), z 0..3; their far side is +y of their matrix.
class Sectors : public UniverseTest {
protected:
    void SetUp() override {
        UniverseTest::SetUp();
        world = WOR_World_Create();
        WOR_InitObjectTables(world, 4, 1);
        actor = Make({0, -1, 1});
    }
    void TearDown() override {
        if (actor) COL_FreeObjectCollision(actor);
        for (OBJ_tdst_GameObject* o : made) OBJ_GameObject_Remove(o, 0);
        WOR_World_Destroy(world);
        UniverseTest::TearDown();
    }

    OBJ_tdst_GameObject* Make(MATH_tdst_Vector at, uint32_t identity = OBJ_C_IdentityFlag_ExtendedObject) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        OBJ_SetPosition(o, &at);
        o->pst_World = world;
        made.push_back(o);
        return o;
    }
    OBJ_tdst_GameObject* Portal(MATH_tdst_Vector at, float box_min_y = -0.5f, float box_max_y = 0.5f,
                                uint32_t list = kListB, uint32_t target = kW2,
                                std::vector<OBJ_tdst_GameObject*> notified = {}) {
        OBJ_tdst_GameObject* p = Make(at, 0);
        float* bv = p->pst_BV;
        bv[3] = 5.0f;
        const float box[6] = {-1.0f, box_min_y, 0.0f, 1.0f, box_max_y, 3.0f};
        std::copy(box, box + 6, bv + 6);
        WOR_AddSectorObject(p, target, list, notified.data(), static_cast<int32_t>(notified.size()), 1);
        return p;
    }
    void Place(float x, float y, float z) {
        const MATH_tdst_Vector p = {x, y, z};
        OBJ_SetPosition(actor, &p);
    }
    // The actor's position before this frame (its collision data keeps it).
    void PlacePrevious(float x, float y, float z) {
        OBJ_tdst_Extended* ext = actor->pst_Extended;
        COL_CreateZoneSet(actor);
        ext->pst_Col->pst_ZoneSet->pst_PreviousMatrix->T = {x, y, z};
    }

    WOR_tdst_World* world = nullptr;
    OBJ_tdst_GameObject* actor = nullptr;
    std::vector<OBJ_tdst_GameObject*> made;
};

TEST_F(Sectors, APortalIsPassedOnlyOnItsFarSideInsideItsBox) {
    Portal({0, 0, 0});
    Portal({0, 20, 0}, 0.0f, 0.0f);  // a flat doorway
    ASSERT_EQ(world->ul_NbSectors, 2u);
    const WOR_tdst_Sector* s = world->dpst_Sectors[0];
    const WOR_tdst_Sector* flat = world->dpst_Sectors[1];
    EXPECT_FLOAT_EQ(s->f_RadiusSquared, 25.0f);
    EXPECT_FLOAT_EQ(flat->st_BoxMin.y, -0.1f);
    EXPECT_FLOAT_EQ(flat->st_BoxMax.y, 2.0f);
    struct Case {
        const WOR_tdst_Sector* sector;
        MATH_tdst_Vector at;
        int in_range;
        int crossed;
    } cases[] = {
        {s, {0, -1, 1}, 1, 0},    // near side
        {s, {0, 0, 1}, 1, 0},     // on the plane itself
        {s, {0, 0.5f, 1}, 1, 1},  // through, inside the box
        {s, {0, 1.9f, 1}, 1, 1},  // the box reaches y 2 at least
        {s, {0, 3, 1}, 1, 0},     // far side, past the box, no previous place
        {s, {4, 4, 0}, 0, 0},     // outside the sphere
        {flat, {0, 21.5f, 1}, 1, 1},
    };
    for (const Case& c : cases) {
        Place(c.at.x, c.at.y, c.at.z);
        EXPECT_EQ(WOR_Sector_InRange(c.sector, actor, nullptr), c.in_range) << c.at.x << "," << c.at.y;
        EXPECT_EQ(WOR_Sector_Crossed(c.sector, actor), c.crossed) << c.at.x << "," << c.at.y;
    }

    // A fast player who jumps past the portal within one frame.
    PlacePrevious(0, -3, 1);
    Place(0, 4, 1);
    EXPECT_EQ(WOR_Sector_Crossed(s, actor), 1);
    PlacePrevious(3, -3, 1);  // passing beside the doorway
    Place(3, 4, 1);
    EXPECT_EQ(WOR_Sector_Crossed(s, actor), 0);
}

TEST_F(Sectors, TheNearestSectorIsTrackedAndTheFirstOfEqualOnesWins) {
    Portal({0, 0, 0}, -0.5f, 0.5f, kListA);
    Portal({0, 0, 0}, -0.5f, 0.5f, kListB);  // same place, registered second
    OBJ_tdst_GameObject* near = Portal({0, -1.5f, 0});
    // Registering a portal twice keeps one record.
    WOR_AddSectorObject(near, kW2, kListB, nullptr, 0, 1);
    ASSERT_EQ(world->ul_NbSectors, 3u);

    Place(0, -2, 1);  // nearest to the third, on its near side
    WOR_TrackSector(actor, 1);
    EXPECT_EQ(WOR_gpst_CurrentSector, world->dpst_Sectors[2]);
    Place(0, 3, 1);  // nearer to the first two, which are equal
    WOR_TrackSector(actor, 1);
    EXPECT_EQ(WOR_gpst_CurrentSector, world->dpst_Sectors[0]);
    // Leaving every sphere forgets the sector.
    Place(0, 30, 0);
    WOR_TrackSector(actor, 1);
    EXPECT_EQ(WOR_gpst_CurrentSector, nullptr);

    // A removed portal is forgotten, also as the current sector.
    Place(0, -2, 1);
    WOR_TrackSector(actor, 1);
    ASSERT_EQ(WOR_gpst_CurrentSector, world->dpst_Sectors[2]);
    WOR_RemoveSectorObject(near);
    EXPECT_EQ(world->ul_NbSectors, 2u);
    EXPECT_EQ(WOR_gpst_CurrentSector, nullptr);
}

TEST_F(Sectors, PassingAPortalSwitchesListsOnlyWhenSwitchingIsAllowed) {
    AddWorld(kW1, {kO1});
    AddWorld(kW2, {kO2});
    AddList(kListA, {World(kW1)});
    AddList(kListB, {World(kW1), World(kW2)});
    Open();
    WOR_LoadUniverse(kUniverseKey);
    WOR_LoadWorldList(kListA, 0);
    WOR_tdst_World* w1 = WOR_pst_GetLoadedWorld(kW1);
    ASSERT_NE(w1, nullptr);
    OBJ_tdst_GameObject* told = Make({9, 9, 9}, OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Msg);
    told->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
    actor->pst_World = w1;
    OBJ_tdst_GameObject* portal = Make({0, 0, 0}, 0);
    portal->pst_World = w1;
    portal->pst_BV[3] = 5.0f;
    portal->pst_BV[10] = 0.5f;
    portal->pst_BV[11] = 3.0f;
    portal->pst_BV[6] = -1.0f;
    portal->pst_BV[9] = 1.0f;
    OBJ_tdst_GameObject* notified[2] = {told, nullptr};
    WOR_AddSectorObject(portal, kW2, kListB, notified, 2, 1);

    // Not allowed: the world follows the portal, nothing is loaded or told.
    Place(0, 0.5f, 1);
    TestTrace_Log().clear();
    WOR_TrackSector(actor, 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(told), 0);
    EXPECT_EQ(WOR_pst_GetLoadedWorld(kW2), nullptr);
    EXPECT_EQ(actor->pst_World, w1);  // W2 is not loaded: the world stays
    EXPECT_EQ(WOR_gpst_CurrentSector, nullptr);

    // Allowed: without dynamic loading the list loads here.
    WOR_TrackSector(actor, 1);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(told), 1);
    const AI_Message* told_message = AI_EvalFunc_MSGGet_C(told, 0);
    EXPECT_EQ(told_message->i_Type, 2);
    EXPECT_EQ(told_message->i_Id, 206);
    EXPECT_EQ(static_cast<uint32_t>(told_message->i_Param), kListB);
    ASSERT_NE(WOR_pst_GetLoadedWorld(kW2), nullptr);
    EXPECT_EQ(actor->pst_World, WOR_pst_GetLoadedWorld(kW2));
    EXPECT_EQ(TIM_gb_ReuseFrameDelta, 1u);
    EXPECT_EQ(WOR_gul_MainWorldKey, kW2);
    actor->pst_World = world;
    portal->pst_World = world;
}

}  // namespace
}  // namespace universetest
