#pragma once
// Groups: reference-counted lists of game objects. A group member (identity
// 0x800000) holds its group in its extended record; an animated object's
// skeleton is a group of bone objects. Groups are loaded by key and shared;
// members that the group owns carry identity 0x1, and releasing the last
// reference removes them.
//
// The object list of a group is a pointer/flags table whose entries are
// (object, flags); removed entries stay as free slots, so that indexes hold.
// Group files and object-list files are read on whichever thread loads;
// everything else runs on the main thread. Nothing is locked.

#include <cstdint>

#include "Libraries/Sdk/Sources/TABles/TABptr.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

struct GRP_tdst_Group {
    TAB_tdst_PFTable* pst_AllObjects;  // null while a loaded group's list key named no file
    uint32_t ul_Flags;                 // the group word of the file; copied to duplicates
    uint32_t ul_NbUses;                // references; 0 when loaded or created
};

// Room for a group file: the object-list key and the group word.
constexpr uint32_t GRP_C_FileSize = 8;

// ------------------------------------------------------------ object lists
// Frees the group's object list and the group record; both are forgotten by
// the loader tables. Null is ignored.
void GRP_Free(GRP_tdst_Group* group);
// Appends (object, 0) to the group's list (a group without one gets one).
void GRP_AddObject(GRP_tdst_Group* group, OBJ_tdst_GameObject* object);
// The object of entry n, counting every entry from the first; null for a null
// group, an index at or past the end, or a free slot.
OBJ_tdst_GameObject* GRP_GetObjectByIndex(const GRP_tdst_Group* group, uint32_t n);
// The number of entries, free slots included (the first index past the end).
uint32_t GRP_ul_GetNbEntries(const GRP_tdst_Group* group);
// Loader callback of an object-list file: 8-byte entries (4 in speed-mode
// streams), each an object key queued for the game-object loader. Returns the
// new table; a length that is not a whole number of entries is reported and
// only its whole entries are read.
void* GRP_ul_CallbackLoadObjectList(uint32_t locator);
// The same from bytes in memory (tests, fuzzing).
void* GRP_LoadObjectListFromBuffer(const uint8_t* data, uint32_t length);

// ------------------------------------------------------------ groups
// A new empty group (table of no entries, word 0, no reference).
GRP_tdst_Group* GRP_CreateGroup();
// Loader callback of a group file: the object-list key, then the group word.
// The list is queued for GRP_ul_CallbackLoadObjectList into the group's
// first word. A file shorter than 8 bytes gives null.
void* GRP_ul_CallbackLoadGroup(uint32_t locator);
void* GRP_LoadGroupFromBuffer(const uint8_t* data, uint32_t length);

// One more reference (an object of a world, a skeleton use).
void GRP_AddUse(GRP_tdst_Group* group);
// Moves the object into the group (null: out of any), counting a reference;
// the object gets an extended record when it has none. Returns the group.
GRP_tdst_Group* GRP_SetObjectGroup(OBJ_tdst_GameObject* o, GRP_tdst_Group* group);
// Drops the object's reference on its group; the last one frees the group,
// after removing its owned members when the object itself is owned (0x1).
// `yield` lets the loader thread hand the turn back meanwhile.
void GRP_ObjDetachGroup(OBJ_tdst_GameObject* o, int yield);
// Drops a skeleton's reference; the last one removes the owned members and
// frees the group (also forgotten by the loader, so no later load hands it out).
void GRP_ReleaseSkeleton(GRP_tdst_Group* group, int yield);
// Fills `copy` with duplicates of the source's members in the world, then
// gives the copies the fathers the sources had, mapped into the copy.
void GRP_DuplicateGroup(WOR_tdst_World* world, GRP_tdst_Group* source, GRP_tdst_Group* copy);
void GRP_RemapFathers(GRP_tdst_Group* source, GRP_tdst_Group* copy);
// The copy at the object's position in the source; 1 and 2 (special father
// values) come back as they are; null for an object outside the source.
OBJ_tdst_GameObject* GRP_MapToCopy(GRP_tdst_Group* source, GRP_tdst_Group* copy, OBJ_tdst_GameObject* o);
// Activates in the world every member not yet in it (identity 0x1 set), and
// the members of members' groups likewise.
void GRP_AddMembersToWorld(GRP_tdst_Group* group, WOR_tdst_World* world);
