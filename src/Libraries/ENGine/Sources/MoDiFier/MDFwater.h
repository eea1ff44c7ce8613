#pragma once
// The water surface modifier's simulation and drawing: the owner's grid mesh
// cut into tiles of height and velocity fields that spring, damp, take drops
// and impacts and pass waves across their borders; the renderer's special
// pass draws the tiles as small meshes.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

struct MeshRecord;

constexpr uint32_t MDF_C_WaterMaxImpacts = 20;
constexpr uint32_t MDF_C_WaterMaxSamples = 4096;
constexpr uint32_t MDF_C_WaterCulled = 0x1;
constexpr uint32_t MDF_C_WaterCalm = 0x2;

struct MDF_tdst_WaterTile {
    float x0, x1, y0, y1;  // the cell in the owner's space
    float af_Heights[4];   // the mesh at (x0, y0), (x0, y1), (x1, y0), (x1, y1)
    float wx0, wx1, wy0, wy1;
    int8_t c_DropSign;
    float aaf_Impacts[MDF_C_WaterMaxImpacts][3];  // x, y, strength
    uint8_t uc_ImpactCount;
    float f_ForcePeak;
    float f_DropClock;
    uint8_t uc_Nx, uc_Ny;
    float* pf_Velocity;
    float* pf_Height;
    uint32_t ul_Flags;
    MeshRecord* pst_Mesh;  // the interior samples, drawn from strips
};

extern MDF_tdst_WaterRipples* MDF_gpst_WaterList;
extern float MDF_gf_WaterStep;

void MDF_WaterRipples_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_WaterRipples_Destroy(MDF_tdst_Modifier* m);
// Clears the frame marks of every surface and the special pass's list.
void MDF_WaterRipples_BeginFrame();
// Draws the owner's water once a frame, after its update of the frame.
void MDF_WaterRipples_Render(OBJ_tdst_GameObject* owner);
MDF_tdst_WaterRipples* MDF_WaterRipples_FindSurface(OBJ_tdst_GameObject* owner);
// Impacts of points (world space) on every built surface; each point that
// lands adds 1000 to its strength.
void MDF_WaterRipples_AddImpacts(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* points, float* strengths,
                                 uint32_t count);
// The tile at grid column c, row r, or null.
MDF_tdst_WaterTile* MDF_WaterRipples_GetTile(MDF_tdst_WaterRipples* d, int32_t c, int32_t r);
void MDF_WaterRipples_Update(MDF_tdst_WaterRipples* d);
void MDF_WaterRipples_StepTile(MDF_tdst_WaterRipples* d, MDF_tdst_WaterTile* t);
// Type 24: the first display makes the point arrays; later ones hand the
// owner's motion over as impacts.
void MDF_WaterDisturber_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_WaterDisturber_Unapply(MDF_tdst_Modifier* m, void* target);
// The texture and colour the special pass draws the surface with: those of
// the owner's material (no texture and white without one).
int32_t MDF_WaterRipples_GetTexture(const MDF_tdst_WaterRipples* d);
uint32_t MDF_WaterRipples_GetColour(const MDF_tdst_WaterRipples* d);
