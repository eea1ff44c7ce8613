#pragma once
// Interim stand-ins for the graphic object kinds (meshes, materials, lights,
// level-of-detail selectors, 2D texts, particles, effects) as the world,
// object and display code uses them. The kinds are registered in the real
// type table by the interim module starts; each object is the header and the
// few values those callers read, which tests set. The graphics issues
// replace this file.

#include <cstdint>
#include <vector>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct WOR_tdst_World;
struct DisplayRecord;
struct DisplayCamera;

// ------------------------------------------------------------------ visual parts
// The shared record's own release.
void GOBJ_ReleaseSharedRecord(void* record);

// ------------------------------------------------------------------ kinds


// ------------------------------------------------------------------ test support
// Interim graphic objects of the kinds above (not meshes or materials) that
// tests build: a header of a type with a reference count of 0 and the values
// the callers above read.
GraphicObject* Interim_GOBJ_Create(uint32_t type);
int32_t Interim_GOBJ_RefCount(const GraphicObject* go);
void Interim_GOBJ_SetKindFirstWord(GraphicObject* go, uint32_t word);
// What the prepare slot answers (1 at creation).
void Interim_GOBJ_SetPrepare(GraphicObject* go, uint32_t answer);
// The render slot defers the object into the render lists (as transparent
// meshes are) instead of drawing it.
void Interim_GOBJ_SetDeferred(GraphicObject* go, bool deferred);
// The textures the mark slot marks.
void Interim_GOBJ_SetTextures(GraphicObject* go, const int16_t* textures, uint32_t count);
// The objects the interim render slots drew, in order (flush: drawn by the
// render-list flush).
struct Interim_tdst_Drawn {
    OBJ_tdst_GameObject* pst_Object;
    bool b_FromFlush;
};
std::vector<Interim_tdst_Drawn>& Interim_DrawnObjects();

