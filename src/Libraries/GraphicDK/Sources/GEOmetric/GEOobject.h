#pragma once
// The mesh (graphic object type 1): indexed triangle geometry with optional
// normals, vertex colours, texture coordinates, elements (one per
// sub-material) as triangles or strips, sprite lists, a skin and prebuilt
// vertex and index buffers. Collision, ray casts and modifiers read the
// points and triangles directly. Loader and engine threads (never both at
// once); drawing on the engine thread only.

#include <cstddef>
#include <cstdint>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_Visual;
struct OBJ_tdst_GameObject;
class PCVertexBuffer;
class PCIndexBufferRef;

struct MeshTriangle {
    uint16_t auw_Index[3];  // points
    uint16_t auw_UV[3];
    uint32_t ul_SmoothingGroup;  // -1 in the terminator
};

// One strip: its (point, UV) pairs lie in the strip set's shared block.
struct MeshStrip {
    int32_t l_NbVertices;
    uint16_t (*dauw_Pairs)[2];
};

struct MeshStripSet {
    uint32_t ul_Flags;
    int32_t l_NbStrips;
    MeshStrip* dst_Strip;
    uint16_t (*pst_Vertices)[2];  // the pairs of all strips, first strip first
    uint32_t aul_Spare[3];
};

struct MeshElement {
    int32_t l_NbTriangles;
    int32_t l_MaterialId;
    MeshTriangle* dst_Triangle;  // l_NbTriangles + 1 entries, or null
    MeshStripSet* pst_Strip;
    // The renderer's index buffer of the prebuilt data (engine memory), or null.
    PCIndexBufferRef* pst_IndexBuffer;
};

struct MeshSpriteList {
    int32_t l_NbSprites;
    int32_t l_MaterialId;
    // Low half: the sprite's point index; the whole word read as a float: its
    // size factor.
    uint32_t* pst_Sprites;
    float f_Size;
    float f_Ratio;
};

struct MeshBone {
    uint16_t uw_BoneId;
    MATH_tdst_Matrix st_Matrix;
    uint16_t uw_NbWeights;
    // Low 16 bits: point index; the whole word read as a float: the weight.
    // Four zero words follow the weights.
    uint32_t* pul_Weights;
};

struct MeshSkin {
    uint16_t uw_Flags;
    uint16_t uw_NbBones;
    MeshBone** dpst_Bones;  // the first bone of the file in the last slot
};

// Attached at run time by other modules; freed with the mesh.
struct MeshElementExtraEntry {
    uint32_t aul_Words[6];  // the first word counts in GEO_CountElementEntries
    uint32_t ul_NbPairs;
    uint32_t (*dpul_Pairs)[2];  // second word of each pair: an owned block (engine address)
};
struct MeshElementExtra {
    uint32_t ul_Count;
    MeshElementExtraEntry* dst_Entries;
};

struct MeshRecord {
    GraphicObject st_Header;
    int32_t l_NbPoints;
    MATH_tdst_Vector* dst_Point;
    MATH_tdst_Vector* dst_PointNormal;  // or null
    // Points at the count word of a block {3 reserved words, count, colours}.
    uint32_t* dul_PointColors;
    int32_t l_NbUVs;
    float (*dst_UV)[2];
    int32_t l_NbElements;
    MeshElement* dst_Element;
    // Which sub-material of a multi-material the object chose by script;
    // 0 after create and load.
    int32_t l_SubMaterialSelector;
    MeshSkin* pst_Skin;
    uint32_t ul_Flags;  // bit 0: elements stored as strips
    uint32_t ul_Zero2;
    int32_t l_NbSpriteLists;
    MeshSpriteList* dst_SpriteList;
    MeshElementExtra* pst_ElementExtra;
    uint32_t ul_DisplayFlags;
    int32_t l_VertexKind;  // 0 plain, 3 hardware-skinned
    // The renderer's buffer of the prebuilt vertex data, or null.
    PCVertexBuffer* pst_VertexBuffer;
    int32_t b_NoVertexBuffer;
    // The bounding volume last computed from the mesh (the object code's).
    float* pst_LastVolume;
    // The colour count that MESH_AllocArrays gives the colour block.
    int32_t l_NbColors;
    // A mesh drawn beyond the work areas is reported once.
    uint8_t b_OversizeReported;
};

constexpr uint32_t MESH_C_SkinMarker = 0xC0DE2002;
constexpr uint32_t MESH_C_MaxSpriteLists = 255;

// Graphic object loader callback: reads the file of the reference being
// resolved and calls its type's load slot; null for a file that cannot be
// read or is damaged (reported on the debugger output).
void* GOBJ_LoadFromKey(uint32_t locator);

void MESH_InitModule();
MeshRecord* MESH_Create(int32_t points, int32_t uvs, int32_t elements, int32_t colors);
void MESH_AllocArrays(MeshRecord* mesh, int with_normals);
void MESH_InitElements(MeshElement* element);
void MESH_FreeElement(MeshElement* element);
void MESH_FreeContent(MeshRecord* mesh);
// Type-1 slots.
GraphicObject* MESH_Load(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t world,
                         uint32_t version);
int32_t MESH_Release(GraphicObject* mesh);
uint32_t MESH_Prepare(OBJ_tdst_Visual* visual, uint32_t* out);
void MESH_MarkUsedTextures(GraphicObject* mesh, uint8_t* table, GraphicObject* material);
// Prebuilt vertex and index data: inline at the cursor in speed mode (never
// read past end), else from the file of the key. False for damaged data.
bool MESH_LoadPrebuiltData(MeshRecord* mesh, const uint8_t** cursor, const uint8_t* end, uint32_t key,
                           int with_elements);
// The visual's own vertex buffer, read as the prebuilt vertex data.
void MESH_LoadExtraData(OBJ_tdst_Visual* visual, const uint8_t** cursor, const uint8_t* end, uint32_t key);

// The mesh's counts and points for other modules (0 and null for anything
// that is not a mesh).
uint32_t MESH_GetElementCount(const GraphicObject* mesh);
const MATH_tdst_Vector* MESH_GetPoints(const GraphicObject* mesh, uint32_t* count);
void MESH_SetLastVolume(GraphicObject* mesh, float* volume);
const float* MESH_GetLastVolume(const GraphicObject* mesh);
// The point normals of a mesh (the renderer's element drawing reads them),
// null for anything else or a mesh without normals.
MATH_tdst_Vector* MESH_GetPointNormals(GraphicObject* object);
// The sum of the first words of the mesh's element entries; 0 for null.
uint32_t GEO_CountElementEntries(const GraphicObject* object);

// Shared texture references of visuals, one global list in creation order.
struct SharedTexture {
    uint32_t ul_Key;
    int16_t w_Texture;  // -1 for an entry made without texture
    uint16_t uw_RefCount;
    SharedTexture* pst_Next;
};
SharedTexture* GOBJ_AddSharedTexture(uint32_t key, int create, int add_reference, int without_texture);
void GOBJ_ReleaseSharedTexture(void* reference);
void GOBJ_MarkSharedTextures(uint8_t* table);
// The head of the list (tests walk it).
SharedTexture* GOBJ_GetSharedTextures();
