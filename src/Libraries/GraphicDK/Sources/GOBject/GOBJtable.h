#pragma once
// Graphic objects: every drawable resource starts with this header, and code
// that does not know an object's kind reaches it only through the type table.

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct WOR_tdst_World;
struct DisplayRecord;
struct GraphicObjectType;

struct GraphicObject {
    GraphicObjectType* pst_Type;
    int32_t l_RefCount;  // 0 for a new object
};

enum : uint32_t {
    GOBJ_C_Type_Mesh = 1,
    GOBJ_C_Type_Light = 2,
    GOBJ_C_Type_MultiMaterial = 4,
    GOBJ_C_Type_SingleMaterial = 5,
    GOBJ_C_Type_6 = 6,
    GOBJ_C_Type_7 = 7,
    GOBJ_C_Type_LOD = 8,
    GOBJ_C_Type_Text = 10,
    GOBJ_C_Type_Particles = 11,
    GOBJ_C_Type_Geometry = 12,
    GOBJ_C_Type_Surface = 13,
    GOBJ_C_NumberOfTypes = 14,
};

// One entry per type; the defaults fill every slot a kind leaves alone.
struct GraphicObjectType {
    uint32_t ul_Type;
    // Returns a new object of the type.
    GraphicObject* (*pfn_Create)(uint32_t type);
    // Reads the kind's record at *cursor (never past end), advances the
    // cursor and returns the new object. The header holds what the file's
    // header said.
    GraphicObject* (*pfn_Load)(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t context,
                               uint32_t version);
    // A copy, or null.
    GraphicObject* (*pfn_Duplicate)(GraphicObject* object);
    // Drops one reference; at zero the object is freed. Returns the new count
    // while it stays positive.
    int32_t (*pfn_Release)(GraphicObject* object);
    // Writes 1 into the byte of every texture the object needs (null: none).
    void (*pfn_MarkUsedTextures)(GraphicObject* object, uint8_t* table, GraphicObject* material);
    // Non-zero when the object is drawn this frame; writes a per-draw word.
    uint32_t (*pfn_Prepare)(OBJ_tdst_Visual* visual, uint32_t* out);
    // Draws the object with the display's current matrix and state (null:
    // objects of the type are never drawn).
    void (*pfn_Render)(OBJ_tdst_GameObject* object);
    GraphicObject* (*pfn_AddRef)(GraphicObject* object);
    void (*pfn_Reset)(GraphicObject* object);
    // The material's flag byte for a sub-material; 0x40 and 0x80 put it in the
    // transparent pass.
    uint32_t (*pfn_MaterialFlags)(GraphicObject* object, int32_t element);
};

extern GraphicObjectType GraphicObjectTypeTable[GOBJ_C_NumberOfTypes];

// Every entry gets its type number and the defaults.
void GOBJ_InitTypeTable();
// Points the header at the type's entry (type 0 for an unknown number), count 0.
GraphicObject* GOBJ_InitHeader(GraphicObject* header, uint32_t type);
GraphicObject* GOBJ_CallCreate(uint32_t type);
// Reads the 8-byte file header: type (14 and above read as 0) and version.
// Returns the bytes read: 8, or 0 when fewer than 8 bytes are given (the
// header is then of type 0 with version 0).
uint32_t GOBJ_ReadHeader(GraphicObject* header, const uint8_t* data, size_t size, uint32_t* version);

// Defaults.
GraphicObject* GOBJ_CreateDefault(uint32_t type);
int32_t GOBJ_Release(GraphicObject* object);
GraphicObject* GOBJ_AddRef(GraphicObject* object);

// Calls through the object's type (null objects are ignored).
uint32_t GOBJ_GetTypeNumber(const GraphicObject* object);
GraphicObject* GOBJ_CallAddRef(GraphicObject* object);
void GOBJ_CallRelease(GraphicObject* object);
void GOBJ_CallReset(GraphicObject* object);
// The first word of the kind's own record (the visible-list order compares it).
uint32_t GOBJ_GetKindFirstWord(const GraphicObject* object);

// Frees the visual's word array, shared texture reference and shared record,
// clearing each word; the graphic object and material stay.
void GOBJ_FreeVisualParts(OBJ_tdst_Visual* visual);
// Makes the destination a copy of the source holding references of its own.
void GOBJ_CopyVisualParts(const OBJ_tdst_Visual* source, OBJ_tdst_Visual* destination);
// A record that the copies of a visual share (the visual's word 8): each copy
// adds a use, and a visual lets go of it through the record's own release,
// its first virtual operation, which decides when the record goes.
class GOBJ_SharedRecord {
public:
    virtual void Release() = 0;
    uint32_t ul_UseCount = 0;

protected:
    ~GOBJ_SharedRecord() = default;
};
// The shared record of a visual gains one use (null: nothing).
void GOBJ_SharedRecordAddUse(GOBJ_SharedRecord* record);
// A visual lets go of its shared record (null: nothing).
void GOBJ_ReleaseSharedRecord(GOBJ_SharedRecord* record);
constexpr uint32_t GOBJ_C_UsedTableSize = 65536;
// A new byte table of `count` bytes (at least GOBJ_C_UsedTableSize, so that
// any 16-bit index a mark slot writes lies inside) from the main game allocator, 1 for every
// texture the world uses. The caller frees it.
uint8_t* GOBJ_CollectUsedTextures(DisplayRecord* display, uint32_t count, WOR_tdst_World* world);

