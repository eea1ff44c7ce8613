#pragma once
// Light shafts: rays between two triangles of the owner's mesh (or listed,
// or skinned points facing away from a source), each drawn as a
// camera-facing quad with optional caps. The unapply after each draw of the
// owner's mesh rebuilds the quads and queues the modifier with the display's
// matrix; the world display draws the queue once a frame.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

struct MeshRecord;

enum : uint32_t {
    MDF_C_ShaftsCaps = 0x1,
    MDF_C_ShaftsCapsLit = 0x4,
    MDF_C_ShaftsOneCap = 0x8,
    MDF_C_ShaftsWidthAnim = 0x20,
    MDF_C_ShaftsLengthAnim = 0x40,
    MDF_C_ShaftsPositionAnim = 0x80,
    MDF_C_ShaftsDirectionAnim = 0x100,
    MDF_C_ShaftsAlphaAnim = 0x200,
    MDF_C_ShaftsCapsFaceCamera = 0x400,
    MDF_C_ShaftsCapFixedSize = 0x800,
    MDF_C_ShaftsAxisFade = 0x1000,
    MDF_C_ShaftsObjectCamera = 0x4000,
};

constexpr uint32_t MDF_C_ShaftsQueue = 128;
// Vertex indices are 16-bit: at most this many rays are built (eight
// vertices each with caps).
constexpr uint32_t MDF_C_ShaftsMaxRays = 8191;

// The quads last built: an embedded mesh over the positions and texture
// corners, with the colours beside it.
struct MDF_tdst_LightShaftsBuild {
    MeshRecord* pst_Mesh;
    uint32_t* pul_Colors;
    uint32_t ul_Rays;  // the rays the buffers were made for
};

void MDF_LightShafts_Unapply(MDF_tdst_Modifier* m, void* geometry);
void MDF_LightShafts_MarkTextures(MDF_tdst_Modifier* m, uint8_t* table);
// Draws the queued shafts with their saved matrices, advances the shafts
// clock and empties the queue.
void MDF_LightShafts_DrawQueued();

// The steps, open to tests.
void MDF_LightShafts_BuildRays(MDF_tdst_LightShafts* d, MeshRecord* mesh, float t, OBJ_tdst_GameObject* owner);
void MDF_LightShafts_AllocBuffers(MDF_tdst_LightShafts* d);
void MDF_LightShafts_BuildQuads(MDF_tdst_LightShafts* d, float t, OBJ_tdst_GameObject* owner);
void MDF_LightShafts_FreeBuffers(MDF_tdst_LightShafts* d);
// Drops every queue entry of the modifier (its destroy).
void MDF_LightShafts_Unqueue(const MDF_tdst_Modifier* m);

uint32_t MDF_LightShafts_QueueCount();
float MDF_LightShafts_Clock();
void MDF_LightShafts_SetClock(float t);

void MDF_FillShaftsTypeEntries(MDF_tdst_ModifierDesc* table);
