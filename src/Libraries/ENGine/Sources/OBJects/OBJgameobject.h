#pragma once
// Creation, duplication and removal of game objects. Objects are made and
// removed on the main thread and on the loader thread, never both at once;
// OBJ_GameObject_Remove is the only operation here that gives the loader
// thread yield points.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

// A new object with the sub-records its flags name, in no world. Flags that
// need the base (0x1000) or extended (0x2000) record name nothing without it.
// Animation data and a visual share one word: with both 0x2 and 0x4000 asked
// for, the object gets the animation data only.
OBJ_tdst_GameObject* OBJ_GameObject_Create(uint32_t identity);

// A generated copy (identity 0x20000) of a loaded object. With the callback
// flag the copy goes through the world's set-up step (tables, references);
// `keep` keeps the source's load-time visibility bits; a given position
// replaces the translation of every matrix of the copy.
OBJ_tdst_GameObject* OBJ_GameObject_Duplicate(WOR_tdst_World* world, OBJ_tdst_GameObject* source,
                                              int callback, int keep, const MATH_tdst_Vector* position);

// Frees an object that has already left its worlds' tables.
void OBJ_GameObject_Remove(OBJ_tdst_GameObject* o, int allow_yields);

// A fresh extended record (script order 127, time factor 1.0) with identity
// 0x2000 set; nothing when the object has one.
void OBJ_CreateExtended(OBJ_tdst_GameObject* o);
// The same record without touching the identity flags.
OBJ_tdst_Extended* OBJ_AllocExtended(OBJ_tdst_GameObject* o);

// Replaces the attached-matrix record by `count` zeroed entries (object
// links or matrices).
void OBJ_SetRecordFlags(OBJ_tdst_GameObject* o, uint32_t count, int object_links);

// After a load: resolves and reinitialises the script instance and the event
// tracks and loads the shared tracks of the animations.
void OBJ_ReinitScriptAndTracks(OBJ_tdst_GameObject* o);

GraphicObject* OBJ_GetVisualGraphicObject(const OBJ_tdst_GameObject* o);
int OBJ_HasFather(const OBJ_tdst_GameObject* o);

// True while an object removal with deferred visual frees is under way.
extern uint32_t OBJ_gb_RemovalUnderWay;
