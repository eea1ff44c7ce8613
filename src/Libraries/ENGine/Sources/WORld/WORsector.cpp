/*
 * Tests an actor against the portal records of its world and turns its position into world-list
 * requests and switches. Registration caches a portal's sphere, plane and box; the per-frame step
 * takes the nearest record whose sphere holds the actor, posts its list to the loader when dynamic
 * loading is on, and on a crossing notifies objects, switches lists and moves the actor to the
 * world beyond. WOR_gpst_CurrentSector carries the last approached record into the next frame, so
 * a portal passed in one jump is still tested. Removing a record must clear that pointer before
 * the memory goes.
 */
#include "Libraries/ENGine/Sources/WORld/WORsector.h"

#include <cstring>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "PCShell/PCtimer.h"

WOR_tdst_Sector* WOR_gpst_CurrentSector = nullptr;

namespace {

constexpr float kBoxFloor = -0.1f;
constexpr float kBoxHeight = 2.0f;
constexpr float kFarAway = 3.4028e38f;
constexpr int kPortalMessageValue = 2;
constexpr int kPortalMessageId = 206;

const MATH_tdst_Vector& Position(const OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }

// Compares addresses without reading the sector, so the pointer may belong to a record that has
// already been freed. A null world gives false.
bool InWorldSectors(const WOR_tdst_World* world, const WOR_tdst_Sector* sector) {
    for (uint32_t i = 0; world && i < world->ul_NbSectors; ++i) {
        if (world->dpst_Sectors[i] == sector) return true;
    }
    return false;
}

// Caches the portal's geometry as it stands at registration. The range and crossing tests read
// this copy, so a portal moved later keeps its old doorway until it is removed and added again.
// Without a bounding volume the radius stays 0 and WOR_Sector_InRange cannot succeed.
void Fill(WOR_tdst_Sector* s, OBJ_tdst_GameObject* portal) {
    const MATH_tdst_Matrix* m = &portal->pst_Matrices[0];
    const float* bv = portal->pst_BV;
    s->st_Position = m->T;
    MATH_tdst_Vector centre = {0, 0, 0};
    float radius = 0;
    MATH_tdst_Vector box_min = {0, 0, 0}, box_max = {0, 0, 0};
    if (bv) {
        MATH_InitVector(&centre, bv[0], bv[1], bv[2]);
        radius = bv[3];
        MATH_InitVector(&box_min, bv[6], bv[7], bv[8]);
        MATH_InitVector(&box_max, bv[9], bv[10], bv[11]);
    }
    MATH_TransformVertex(&s->st_Centre, m, &centre);
    s->st_Normal = MATH_GetRowJ(m);
    s->f_RadiusSquared = radius * radius;
    // The box stays in the portal's local space; the inverse matrix brings world points to it, so
    // a rotated doorway needs no other treatment.
    MATH_InvertMatrix(&s->st_InverseMatrix, m);
    // A flat doorway still gets a box a character can stand in.
    if (box_min.y > kBoxFloor) box_min.y = kBoxFloor;
    // Only bounds that are too tight are widened: y from 0 to 0 becomes -0.1 to 2, while y from
    // -0.5 to 3 is kept.
    if (box_max.y < kBoxHeight) box_max.y = kBoxHeight;
    s->st_BoxMin = box_min;
    s->st_BoxMax = box_max;
}

// Runs for a sector that is being approached or has just been passed. With switch_allowed at 0
// nothing is loaded or notified, but a crossing still changes the actor's world and clears the
// current sector.
void Handle(WOR_tdst_Sector* s, OBJ_tdst_GameObject* actor, int switch_allowed) {
    if (switch_allowed && LOA_gb_DynamicLoading && WOR_gpst_Loader) {
        // The request is written before the turn is given, so the loader can see it in this same
        // frame. It is posted again on each frame spent in the sphere.
        WOR_gpst_Loader->ul_RequestedKey = s->ul_ListKey;
        WOR_gpst_Loader->b_RemovalYieldsRequested = s->ul_RemovalYields;
        WOR_gpst_Loader->GiveTurn();
    }
    if (!WOR_Sector_Crossed(s, actor)) {
        WOR_gpst_CurrentSector = s;
        return;
    }
    if (switch_allowed) {
        // Objects are told before the switch, because changing lists can remove the worlds they
        // live in.
        WOR_Sector_NotifyObjects(s);
        if (LOA_gb_DynamicLoading && WOR_gpst_Loader) {
            WOR_gpst_Loader->SwitchList(s->ul_ListKey, 1);
        } else {
            WOR_LoadWorldList(s->ul_ListKey, 0);
        }
        // The time the switch took does not count as a frame.
        TIM_gb_ReuseFrameDelta = 1;
    }
    // Looked up after the switch, when the world beyond can be loaded. If it is not, the actor
    // keeps its old world; otherwise the next tracking step walks the new world's sectors.
    if (WOR_tdst_World* world = WOR_pst_GetLoadedWorld(s->ul_WorldKey)) actor->pst_World = world;
    WOR_gpst_CurrentSector = nullptr;
}

}  // namespace

void WOR_ForgetCurrentSector() { WOR_gpst_CurrentSector = nullptr; }

int32_t WOR_AddSectorObject(OBJ_tdst_GameObject* portal, uint32_t world_key, uint32_t list_key,
                            OBJ_tdst_GameObject* const* objects, int32_t count, uint32_t removal_yields) {
    WOR_tdst_World* world = portal ? portal->pst_World : nullptr;
    if (!world) return -1;
    // A portal that is already registered keeps its record unchanged: the new keys and object list
    // are ignored and the existing index is returned.
    for (uint32_t i = 0; i < world->ul_NbSectors; ++i) {
        if (world->dpst_Sectors[i]->pst_Portal == portal) return static_cast<int32_t>(i);
    }
    const size_t bytes = (world->ul_NbSectors + 1) * sizeof(WOR_tdst_Sector*);
    world->dpst_Sectors = static_cast<WOR_tdst_Sector**>(world->dpst_Sectors ? OBJ_p_Realloc(world->dpst_Sectors, bytes)
                                                                               : OBJ_p_Alloc(bytes));
    auto* s = OBJ_New<WOR_tdst_Sector>();
    Fill(s, portal);
    s->pst_Portal = portal;
    s->ul_WorldKey = world_key;
    s->ul_ListKey = list_key;
    s->ul_RemovalYields = removal_yields;
    if (count > 0 && objects) {
        s->dpst_Notified = OBJ_Duplicate(objects, static_cast<size_t>(count));
        s->i_NbNotified = count;
    }
    world->dpst_Sectors[world->ul_NbSectors++] = s;
    return static_cast<int32_t>(world->ul_NbSectors - 1);
}

void WOR_RemoveSectorObject(OBJ_tdst_GameObject* portal) {
    WOR_tdst_World* world = portal ? portal->pst_World : nullptr;
    if (!world) return;
    for (uint32_t i = 0; i < world->ul_NbSectors; ++i) {
        WOR_tdst_Sector* s = world->dpst_Sectors[i];
        if (s->pst_Portal != portal) continue;
        // Cleared before the free so that tracking is not left with a dangling pointer.
        if (WOR_gpst_CurrentSector == s) WOR_gpst_CurrentSector = nullptr;
        OBJ_Free(s->dpst_Notified);
        OBJ_Free(s);
        // The last record fills the hole, so indices returned earlier can change: removing index 1
        // of 4 moves record 3 to index 1.
        world->dpst_Sectors[i] = world->dpst_Sectors[--world->ul_NbSectors];
        if (world->ul_NbSectors) {
            world->dpst_Sectors = static_cast<WOR_tdst_Sector**>(
                OBJ_p_Realloc(world->dpst_Sectors, world->ul_NbSectors * sizeof(WOR_tdst_Sector*)));
        } else {
            OBJ_Free(world->dpst_Sectors);
            // The null pointer makes the next registration allocate a table instead of
            // reallocating a freed one.
            world->dpst_Sectors = nullptr;
        }
        return;
    }
}

// Works on squared values to avoid a root. The limit is exclusive: with radius 5, an actor at
// offset (3, 4, 0) gives 25 > 25 and is outside. The distance is written in either case.
int WOR_Sector_InRange(const WOR_tdst_Sector* sector, const OBJ_tdst_GameObject* actor, float* out_distance) {
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &Position(actor), &sector->st_Centre);
    const float distance = MATH_fSqrNormVector(&d);
    if (out_distance) *out_distance = distance;
    return sector->f_RadiusSquared > distance ? 1 : 0;
}

int WOR_Sector_Crossed(const WOR_tdst_Sector* sector, const OBJ_tdst_GameObject* actor) {
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &Position(actor), &sector->st_Position);
    // The actor must be strictly on the side the normal points to; a point exactly on the plane
    // has not crossed.
    if (!(MATH_fDotProduct(&d, &sector->st_Normal) > 0.0f)) return 0;
    if (INT_PointInTransformedBox(&sector->st_BoxMin, &sector->st_BoxMax, &Position(actor),
                                  &sector->st_InverseMatrix)) {
        return 1;
    }
    // A fast actor may have jumped past the portal within one frame.
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(actor);
    const MATH_tdst_Matrix* previous = col && col->pst_ZoneSet ? col->pst_ZoneSet->pst_PreviousMatrix : nullptr;
    if (!previous) return 0;
    MATH_tdst_Vector path, hit;
    MATH_SubVector(&path, &Position(actor), &previous->T);
    // The path runs from last frame's position to the present one, and the point where it meets
    // the portal's plane must lie in the box. Passing beside the doorway therefore does not count.
    if (!INT_SegmentPlaneHit(&previous->T, &path, &sector->st_Position, &sector->st_Normal, &hit)) return 0;
    return INT_PointInTransformedBox(&sector->st_BoxMin, &sector->st_BoxMax, &hit, &sector->st_InverseMatrix);
}

void WOR_Sector_NotifyObjects(const WOR_tdst_Sector* sector) {
    for (int32_t i = 0; sector->dpst_Notified && i < sector->i_NbNotified; ++i) {
        if (sector->dpst_Notified[i]) {
            AI_EvalFunc_MSGSendId2_C(sector->dpst_Notified[i], kPortalMessageValue, kPortalMessageId,
                                     sector->ul_ListKey);
        }
    }
}

void WOR_TrackSector(OBJ_tdst_GameObject* actor, int switch_allowed) {
    WOR_tdst_World* world = actor ? actor->pst_World : nullptr;
    WOR_tdst_Sector* nearest = nullptr;
    float best = kFarAway;
    for (uint32_t i = 0; world && i < world->ul_NbSectors; ++i) {
        float distance;
        WOR_tdst_Sector* s = world->dpst_Sectors[i];
        // The distance is compared only among spheres that hold the actor. On a tie the earlier
        // record wins.
        if (WOR_Sector_InRange(s, actor, &distance) && distance < best) {
            best = distance;
            nearest = s;
        }
    }
    if (nearest) {
        Handle(nearest, actor, switch_allowed);
        return;
    }
    // The sector is looked for in the world before it is read: it may have
    // been removed since the last frame.
    WOR_tdst_Sector* current = WOR_gpst_CurrentSector;
    // Reached when no sphere holds the actor. A remembered sector that was passed in the last step
    // is handled as a crossing; one that was merely left, or that belongs to another world, is
    // forgotten.
    if (current && actor && InWorldSectors(world, current) && WOR_Sector_Crossed(current, actor)) {
        Handle(current, actor, switch_allowed);
    } else {
        WOR_gpst_CurrentSector = nullptr;
    }
    if (LOA_gb_DynamicLoading && WOR_gpst_Loader) WOR_gpst_Loader->GiveTurn();
}
