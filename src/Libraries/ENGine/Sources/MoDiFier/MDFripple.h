#pragma once
// Ripple textures: a two-dimensional wave on two 16-bit height fields of a
// texture's size, turned into colours through the slope palette and sent to
// the display driver once a frame. Meshes drawn close to the textured
// rectangle stamp impulses into the heights. Main thread, inside a display
// frame.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

struct MeshRecord;
struct MaterialLayer;

// State flags of a record.
enum : uint32_t {
    MDF_C_RippleDrawn = 0x08,      // drawn since the last update
    MDF_C_RippleSimulated = 0x10,  // simulated at least once
    MDF_C_RippleListed = 0x20,     // in the ripple list
    MDF_C_RippleKnown = 0x40,      // its texture is in the texture list
};

// Heights are clamped to this magnitude after each step.
constexpr int32_t MDF_C_RippleMaxHeight = 8192;

// Head of the records drawn since the last update.
extern MDF_tdst_RippleTexture* MDF_gpst_RippleList;

// After each draw of the owner's mesh: joins the list, marks the record drawn
// and finds its layer, rectangle and textures.
void MDF_RippleTexture_Unapply(MDF_tdst_Modifier* m, void* target);
// Once a display frame: updates every record drawn since the last update and
// drops the others from the list.
void MDF_RippleTexture_UpdateAll();
// A mesh just drawn for `drawn` disturbs every other surface it touches.
void MDF_RippleTexture_Disturb(OBJ_tdst_GameObject* drawn, MeshRecord* mesh);
// Whether any record waits in the list (the mesh drawing asks before it
// disturbs).
inline bool MDF_RippleTexture_Listed() { return MDF_gpst_RippleList != nullptr; }

// The steps, open to tests.
void MDF_RippleTexture_Setup(MDF_tdst_RippleTexture* d);
void MDF_RippleTexture_ComputeRect(MDF_tdst_RippleTexture* d, MaterialLayer* layer);
void MDF_RippleTexture_ApplyUVTransform(MDF_tdst_RippleTexture* d, MaterialLayer* layer);
void MDF_RippleTexture_Update(MDF_tdst_RippleTexture* d);
void MDF_RippleTexture_ApplyMask(MDF_tdst_RippleTexture* d);
void MDF_RippleTexture_Step(MDF_tdst_RippleTexture* d);
// Four squares of sides 3, 5, 7 and 9 centred on texel (x, y), wrapping.
void MDF_RippleTexture_Stamp(MDF_tdst_RippleTexture* d, int32_t x, int32_t y);
// Takes the record out of the list (its destroy).
void MDF_RippleTexture_Unlist(MDF_tdst_RippleTexture* d);

void MDF_FillRippleTypeEntries(MDF_tdst_ModifierDesc* table);
