#pragma once
// Data records and operations of the world-space effect types drawn as bands
// and strips through the temporary mesh: beams, shafts and streaks, lightning
// arcs, ribbon trails, the screen frame and cell grid, and sun rays.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

// ------------------------------------------------------------------ ribbon trail (type 12)
struct RibbonSource {
    MATH_tdst_Vector st_Offset;
    MATH_tdst_Vector st_Velocity;
    MATH_tdst_Vector st_OffsetSpread;
    MATH_tdst_Vector st_VelocitySpread;
    float af_Accel[3];  // stays 0
    float f_Floor;
    uint32_t ul_Color;
    uint32_t ul_Spare;
};

struct RibbonStrip {
    uint16_t uw_PointA;
    uint16_t uw_PointB;
    uint16_t uw_Spare;
    float f_VA;
    float f_VB;
};

struct RibbonPoint {
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Velocity;
    MATH_tdst_Vector st_Normal;
    uint32_t ul_Color;
    float f_Floor;
};

struct RibbonTrailEffect {
    float f_Gravity;
    MATH_tdst_Vector st_Drag;
    int32_t l_Ready;
    float f_MinDist;
    int32_t l_UVRows;
    int32_t l_Sources;
    RibbonSource* dst_Source;
    int32_t l_Strips;
    RibbonStrip* dst_Strip;
    int32_t l_Ring;
    int32_t l_Current;
    int32_t* dl_Slot;  // 0 off, else 2 x (first mesh point) + 1
    RibbonPoint* dst_Point;
    int32_t l_Triangles, l_PointCount, l_UVCount;
    MATH_tdst_Vector st_AxisX, st_AxisY, st_AxisZ;
    MATH_tdst_Vector st_Base;
    int32_t l_SourceSel;
    int32_t l_StripSel;
    int32_t l_MergeNext;
};

void* GFX_CreateRibbonTrail();
bool GFX_RenderRibbonTrail(RibbonTrailEffect* data);
void GFX_FreeRibbonTrail(RibbonTrailEffect* data);
void GFX_SetRibbonFloat(void* data, int32_t index, uint32_t bits);
void GFX_SetRibbonInt(void* data, int32_t index, int32_t value);
void GFX_SetRibbonVector(void* data, int32_t index, const MATH_tdst_Vector* value);
void GFX_AllocRibbon(RibbonTrailEffect* data);
void GFX_SetRibbonSlot(RibbonTrailEffect* data, int32_t value);
void GFX_StepRibbon(RibbonTrailEffect* data, float dt);
void GFX_EmitRibbonSection(RibbonTrailEffect* data);
void GFX_CountRibbon(RibbonTrailEffect* data);

// ------------------------------------------------------------------ helpers shared by these types
// The display camera's world position (the origin without a display).
MATH_tdst_Vector GFX_CameraPosition();
// Side vector of a band from a to b facing the camera: the normalised cross
// product of the band with the view of its closest point, or `fallback` as
// given when that is the null vector; scaled by `half_width`.
MATH_tdst_Vector GFX_BandSide(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, const MATH_tdst_Vector& fallback,
                              float half_width);
// False when the drawn effect's owner has level of detail 0; an ownerless
// effect is shown.
bool GFX_OwnerShown();
// UVs (0,0), (1,0), (1,1), (0,1) and the quad's triangles (0,1,2), (2,3,0).
void GFX_SetQuadUVsAndTriangles(MeshRecord* m);

// ------------------------------------------------------------------ beam (type 1), shaft (21), streak (8)
struct BeamEffect {
    MATH_tdst_Vector st_Start;
    MATH_tdst_Vector st_End;
    MATH_tdst_Vector st_Side;  // used unchanged when the computed side is null
    float f_HalfWidth;
    uint32_t ul_Color;
    float f_Taper;
};

struct ShaftEffect {
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Axis;
    float f_Width;
    float f_MaxFactor;
    float f_Length;
    int32_t l_Spare1;
    uint32_t ul_Color;
    int32_t l_Spare2;
};

struct StreakEffect {
    MATH_tdst_Vector st_Pos;
    float f_Time;
    float f_Width;
    uint32_t ul_Color;
    MATH_tdst_Vector st_PrevCam;  // first word 0xFFFFFFFF: none yet
    // Vector parameter 8200 has a field of its own, apart from the colour and
    // the previous camera position; nothing reads it.
    MATH_tdst_Vector st_Param;
};
constexpr uint32_t GFX_C_StreakNoPrevious = 0xFFFFFFFFu;

void* GFX_CreateBeam();
void* GFX_CreateShaft(OBJ_tdst_GameObject* owner);
void* GFX_CreateStreak();
void GFX_RenderBeam(BeamEffect* data);
void GFX_RenderTaperedBeam(BeamEffect* data);
bool GFX_RenderShaft(ShaftEffect* data);
bool GFX_RenderStreak(StreakEffect* data);

// ------------------------------------------------------------------ lightning arc (type 2)
struct ArcPoint {
    float f_Angle;   // radians around the line
    float f_Radius;  // distance from the line
    float f_T;       // 0 at the start, 1 at the end
};

struct ArcEffect {
    MATH_tdst_Vector st_Start;
    MATH_tdst_Vector st_End;
    MATH_tdst_Vector st_Ref;  // displacement reference (unnormalised) and fallback side
    float f_Width;
    float f_Amplitude;
    float f_Age;
    float f_GrowTime;
    float f_FadeStart;
    float f_EndTime;
    int32_t l_Points;
    uint32_t ul_Flags;  // 0x2: one UV pair per cross-section
    int32_t l_Allocated;
    uint32_t ul_Color;
    ArcPoint* dst_Point;
};
// The most intermediate points: the sections' 16-bit mesh indices must hold 2n + 4 points.
constexpr int32_t GFX_C_ArcMaxPoints = 16383;

void* GFX_CreateArc();
bool GFX_RenderArc(ArcEffect* data);
void GFX_FreeArc(ArcEffect* data);
void GFX_ResizeArc(ArcEffect* data);
void GFX_ResetArcPoints(ArcEffect* data);
void GFX_JitterArc(ArcEffect* data);

// ------------------------------------------------------------------ screen frame (type 14) and cell grid (type 7)
enum : uint32_t {
    GFX_C_Frame_Centred = 0x01,
    GFX_C_Frame_Fractions = 0x02,
    GFX_C_Frame_Brackets = 0x10,
    GFX_C_Frame_Opening = 0x100,
    GFX_C_Frame_Closing = 0x200,
};

struct ScreenFrameEffect {
    uint32_t ul_Mode;
    uint32_t ul_BandColor;
    uint32_t ul_BracketColor;
    float f_Left, f_Top, f_Right, f_Bottom;
    float f_OpenDelay;
    float f_OpenTime;
    float f_CloseTime;
    float f_Timer;
    float f_BracketInsetX, f_BracketInsetY;
    float f_BracketArmX, f_BracketArmY;
    float f_BracketThick;
};

constexpr int32_t GFX_C_GridSize = 8;
struct CellGridEffect {
    uint16_t uw_Spare;
    int8_t c_Rows;
    int8_t c_Columns;
    uint32_t aul_Colors[8];
    MATH_tdst_Vector st_Origin;  // x, y fractions of the viewport; z the camera depth
    float af_RowHeight[GFX_C_GridSize];
    float af_ColumnWidth[GFX_C_GridSize];
    uint8_t ac_Cell[GFX_C_GridSize * GFX_C_GridSize];  // colour index of (row r, column c) at r x 8 + c
};

void* GFX_CreateScreenFrame();
void* GFX_CreateCellGrid();
bool GFX_RenderScreenFrame(ScreenFrameEffect* data);
bool GFX_RenderCellGrid(CellGridEffect* data);
void GFX_SetCellGridVector(void* data, int32_t index, const MATH_tdst_Vector* value);
