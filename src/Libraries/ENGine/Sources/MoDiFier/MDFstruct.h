#pragma once
// The modifier framework: the modifier record, the table of the 37 modifier
// types and their callbacks, the chain of an object (load, copy, lookup,
// unlink, delete) and the passes that call the callbacks. The framework never
// looks inside a type's data; each type supplies its callbacks.
//
// Loading runs on whichever thread runs the loader (which never runs beside
// the main thread); every pass runs on the main thread. Nothing is locked.

#include <cstdint>

#include "Libraries/Sdk/Sources/TABles/TABptr.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;
struct GRP_tdst_Group;
struct GraphicObject;
struct MDF_tdst_ModifierDesc;

// The lower 24 bits belong to the types.
enum : uint32_t {
    MDF_C_DisplayPass = 0x01000000,  // around the whole object while it is displayed
    MDF_C_Inactive = 0x02000000,     // skipped by every pass but reinit and texture marking
    MDF_C_WorldPass = 0x04000000,    // at the start and the end of the owner world's frame
    MDF_C_LatePass = 0x08000000,     // after the frame's simulation, before the skeletons
    MDF_C_Frozen = 0x10000000,       // the owner is suspended; simulating types then rest
    MDF_C_PassMask = 0x0F000000,     // none of these: the mesh pass
};

constexpr uint32_t MDF_C_NbTypes = 37;
constexpr uint32_t MDF_C_ChainEnd = 0xFFFFFFFFu;

struct MDF_tdst_Modifier {
    MDF_tdst_ModifierDesc* pst_Type;
    uint32_t ul_Flags;
    void* p_Data;  // owned by the type's callbacks
    MDF_tdst_Modifier* pst_Next;
    MDF_tdst_Modifier* pst_Prev;
    OBJ_tdst_GameObject* pst_GO;
    GRP_tdst_Group* pst_Group;  // works on this group instead of the owner's; none by default
};

// A load reads the type data from at most `size` bytes and returns the bytes
// it consumed, or -1 when the data is damaged (its block would run past the
// end, or a count does not fit what is left).
using MDF_tdpfn_Create = void (*)(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source);
using MDF_tdpfn_Destroy = void (*)(MDF_tdst_Modifier* m);
using MDF_tdpfn_Apply = void (*)(MDF_tdst_Modifier* m, void* target);
using MDF_tdpfn_Load = int32_t (*)(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size);
using MDF_tdpfn_Reinit = void (*)(MDF_tdst_Modifier* m);
using MDF_tdpfn_Mark = void (*)(MDF_tdst_Modifier* m, uint8_t* used_textures);

struct MDF_tdst_ModifierDesc {
    uint32_t ul_Type;
    MDF_tdpfn_Create pfn_Create;    // present for every built type
    MDF_tdpfn_Destroy pfn_Destroy;  // always present
    MDF_tdpfn_Apply pfn_Apply;      // always present (called without a test)
    MDF_tdpfn_Apply pfn_Unapply;    // may be absent
    MDF_tdpfn_Load pfn_Load;        // present for every built type
    MDF_tdpfn_Reinit pfn_Reinit;    // may be absent
    MDF_tdpfn_Mark pfn_MarkTextures;  // may be absent
};

extern MDF_tdst_ModifierDesc ModifierTypeTable[MDF_C_NbTypes];

// Fills the table (engine start, once).
void MDF_InitTypeTable();

// A new modifier of a type (0-36) for the owner, its data made by the type's
// create from the source data or with defaults. Throws the allocator's memory
// exception when memory runs out.
MDF_tdst_Modifier* MDF_Create(OBJ_tdst_GameObject* owner, uint32_t type, void* source);
// Calls the type's destroy and frees the record; does not unlink.
void MDF_Delete(MDF_tdst_Modifier* m);

// Loads a chain from at most `size` bytes: one record, or with `follow` set
// every record up to the end word -1. Returns the bytes of the records (the
// end word not counted), or -1 when the chain is damaged (a type id outside
// 0-36, a block that runs past the end, no end word): then nothing that the
// load made is kept, the references it queued are withdrawn and *head is
// null. Records are read in a loop, never recursively.
int32_t MDF_LoadChain(MDF_tdst_Modifier** head, const uint8_t* buffer, uint32_t size, int follow,
                      OBJ_tdst_GameObject* owner);
// Replaces the target's chain by fresh modifiers made from the source chain's
// data; nothing happens when the target has no extended record.
void MDF_CopyChain(OBJ_tdst_GameObject* target, MDF_tdst_Modifier* source);
// Removes the modifier from the object's chain; a foreign modifier leaves it
// unchanged.
void MDF_Unlink(OBJ_tdst_GameObject* o, MDF_tdst_Modifier* m);

constexpr int MDF_C_FindByPosition = 0;
constexpr int MDF_C_FindById = 1;
// The n-th modifier of the type (by position), or the type-23 modifier whose
// instance id is n (by id; a fatal assertion for any other type).
MDF_tdst_Modifier* MDF_FindModifier(OBJ_tdst_GameObject* o, uint32_t type, uint32_t n, int by_id);
// The group override, else the owner's group, else none.
GRP_tdst_Group* MDF_GetGroup(const MDF_tdst_Modifier* m);
// The material of a type-23 modifier; null for every other type.
GraphicObject* MDF_GetGraphicObject(MDF_tdst_Modifier* m);

// Reinit of every modifier of the object's chain that has one (inactive too).
void MDF_ReinitChain(OBJ_tdst_GameObject* o);
// Marks the textures of every modifier of the chain that has a mark callback.
void MDF_MarkChainMaterials(MDF_tdst_Modifier* chain, uint8_t* used_textures);

// Mesh pass: modifiers with none of the pass bits (nor the inactive bit).
void MDF_ApplyChain(OBJ_tdst_GameObject* o);
void MDF_UnapplyChain(OBJ_tdst_GameObject* o);
// Display pass (mask MDF_C_DisplayPass), late pass (MDF_C_LatePass) and bone
// pass (both).
void MDF_ApplyChainFlagged(OBJ_tdst_GameObject* o, uint32_t mask);
void MDF_UnapplyChainFlagged(OBJ_tdst_GameObject* o);
// World pass, over one object or over a world's world-pass list.
void MDF_WorldPassApply(OBJ_tdst_GameObject* o);
void MDF_WorldPassUnapply(OBJ_tdst_GameObject* o);
void MDF_WorldPassApplyAll(TAB_tdst_PFTable* list);
void MDF_WorldPassUnapplyAll(TAB_tdst_PFTable* list);
// Late pass over a world's late-pass list.
void MDF_ApplyWorldModifiers(WOR_tdst_World* world);

// Set or clear MDF_C_Frozen on the object's chain, and with `bones` on the
// chains of its skeleton's bones.
void MDF_FreezeObject(OBJ_tdst_GameObject* o, int bones = 0);
void MDF_UnfreezeObject(OBJ_tdst_GameObject* o, int bones = 0);

// The chain head of an object, null without an extended record.
MDF_tdst_Modifier* MDF_GetChain(const OBJ_tdst_GameObject* o);

// The apply slot of the types whose work is not done here: does nothing.
void MDF_ApplyNone(MDF_tdst_Modifier* m, void* target);
// The shared destroy of the types whose data is one flat block: frees it.
void MDF_FreeData(MDF_tdst_Modifier* m);
