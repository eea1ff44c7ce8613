#pragma once
// Line events of cobs (ledges, bars, edges to grab) and the queries that
// find them: a sphere, an oriented box or a rectangle is tested against the
// line events of the objects with cobs; the hits go to one of the world's two
// query records, where the scripts read their ends, directions, closest
// points, and how they chain into one another. Also the placing of a resting
// body's movable line events and the rest test. Main thread only.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"

class LineEvt;
struct LineEvt_tdst_List;
struct WOR_tdst_World;

constexpr uint32_t COL_C_MaxQueryHits = 10;

struct COL_tdst_QueryHit {
    uint32_t ul_Flags;  // bit 0: read from the end to the start
    OBJ_tdst_GameObject* pst_Object;
    LineEvt* pst_LineEvt;
};

struct COL_QueryResult {
    enum : uint32_t { Shape_Box = 1, Shape_Sphere = 2, Shape_Rectangle = 6 };

    OBJ_tdst_GameObject* pst_Object;
    uint32_t ul_Shape;
    union {
        INT_tdst_Sphere st_Sphere;
        INT_tdst_OrientedBox st_Box;
        INT_tdst_Rectangle st_Rectangle;
    };
    uint32_t ul_NbHits;
    COL_tdst_QueryHit ast_Hit[COL_C_MaxQueryHits];

    void ResetSphere(OBJ_tdst_GameObject* o, const INT_tdst_Sphere* s);
    void ResetB(OBJ_tdst_GameObject* o, const INT_tdst_OrientedBox* b);
    void ResetC(OBJ_tdst_GameObject* o, const INT_tdst_Rectangle* r);
    uint32_t GetCount() const { return ul_NbHits; }
    OBJ_tdst_GameObject* GetHitObject(uint32_t i) const;
    int GetHitKind(uint32_t i) const;
    uint32_t GetHitValue(uint32_t i) const;
    float GetHitRadius(uint32_t i) const;
    uint32_t GetHitData(uint32_t i) const;
    int GetHitPoint(uint32_t i, MATH_tdst_Vector* out) const;
    int GetHitClosestPoint(uint32_t i, const MATH_tdst_Vector* point, MATH_tdst_Vector* out) const;
    int GetHitEnd(uint32_t i, int which, MATH_tdst_Vector* out) const;
    int GetHitEnds(uint32_t i, MATH_tdst_Vector* start, MATH_tdst_Vector* end) const;
    int GetHitDirection(uint32_t i, MATH_tdst_Vector* out) const;
    int GetHitOrientation(uint32_t i, MATH_tdst_Vector* out) const;
    int32_t FindNearestHit(const MATH_tdst_Vector* point, int kind, uint32_t mask) const;
    void OrientHit(uint32_t i, const MATH_tdst_Vector* direction);
    void ChainHit(uint32_t i, uint32_t j);
    int IsHitConnected(const MATH_tdst_Vector* r0, const MATH_tdst_Vector* r1, uint32_t j, int kind, uint32_t mask,
                       int side);
    int32_t FindConnectedHit(uint32_t i, int kind, uint32_t mask, int side);
    int32_t FindConnectedHitAlong(uint32_t i, int kind, uint32_t mask, const MATH_tdst_Vector* direction, int side);
    uint32_t SphereCrossings(const MATH_tdst_Vector* centre, float radius, int kind, uint32_t mask,
                             uint32_t* indices, MATH_tdst_Vector* points, uint32_t capacity) const;
    uint32_t LocalSphereCrossings(const MATH_tdst_Vector* centre, float radius, int kind, uint32_t mask,
                                  uint32_t* indices, MATH_tdst_Vector* points, uint32_t capacity) const;
};

// 0 when 10 hits are held.
int COL_AddQueryHit(COL_QueryResult* q, OBJ_tdst_GameObject* o, LineEvt* e);
// The world's record n (0 or 1), null for another index.
COL_QueryResult* COL_GetQueryResult(WOR_tdst_World* world, uint32_t n);

int COL_QueryLineEventsSphere(uint32_t n, OBJ_tdst_GameObject* o, const INT_tdst_Sphere* s);
int COL_QueryLineEventsB(uint32_t n, OBJ_tdst_GameObject* o, const INT_tdst_OrientedBox* b);
int COL_QueryLineEventsC(uint32_t n, OBJ_tdst_GameObject* o, const INT_tdst_Rectangle* r);
int COL_QueryAroundObject(uint32_t n, OBJ_tdst_GameObject* o, const INT_tdst_Sphere* local);
int COL_QueryAroundObjectB(uint32_t n, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
int COL_QueryAroundObjectC(uint32_t n, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* corner, float b, float c);
int COL_IsObjectAtRest(OBJ_tdst_GameObject* o);

LineEvt_tdst_List* COL_GetCobLineEvents(OBJ_tdst_GameObject* o);
void COL_ResetLineEvents(LineEvt_tdst_List* list);
void COL_PlaceLineEvents(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* centre);
// Frees the line events and the array; the list record stays, empty.
void COL_FreeList(LineEvt_tdst_List* list);
int COL_QueryObjectLineEventsSphere(COL_QueryResult* q, const INT_tdst_Sphere* s, OBJ_tdst_GameObject* o);
int COL_QueryObjectLineEventsBox(COL_QueryResult* q, const INT_tdst_OrientedBox* b, OBJ_tdst_GameObject* o);
int COL_QueryObjectLineEventsRect(COL_QueryResult* q, const INT_tdst_Rectangle* r, OBJ_tdst_GameObject* o);
