/*
 * Keeps the graphic effects in linked lists and runs them by type number. Creation picks an id,
 * asks the type's create function for its data and links a record that owns that data; removal
 * unlinks the record and frees both. Script parameters are numbered, and a table turns each number
 * into a byte offset in the data or sends it to a setter of the type. Once a pass, GFX_RenderAll
 * counts down lifetimes, removes what has ended and draws the rest. GFX_gpst_CurrentEffect is
 * shared by lookups and rendering, so whatever frees a record must also clear it.
 */
#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXredraw.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXspray.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXburst.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXsparkjet.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXlists.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "PCShell/PCtimer.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"

// The effect last found, created or drawn. Lookup tries it first, and render functions such as
// GFX_RenderPuffList read the owner through it.
EffectRecord* GFX_gpst_CurrentEffect = nullptr;
// Set at the start of GFX_RenderAll to the list being drawn, and left set afterwards.
EffectRecord** GFX_gppst_RenderList = nullptr;
// Where the search for a free scene id starts. It moves on after each creation, so a freed id is
// not handed out again until the counter has gone round.
uint16_t GFX_guw_NextSceneId = GFX_C_FirstSceneId;
uint16_t GFX_guw_NextLateId = GFX_C_FirstLateId;

namespace {

// ------------------------------------------------------------------ type table rows

template <class T, bool (*Render)(T*)>
bool RenderData(EffectRecord* e) {
    // The typed render function is a template argument, so each use in the type table gets its own
    // adapter with the signature that the table needs.
    return Render(static_cast<T*>(e->p_Data));
}

// These adapters give the create functions one common signature and drop the arguments that an
// effect does not use. A null result makes the creation fail.
void* CreateScreenFade(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateScreenFade(); }
void* CreateColourFade(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateColourFade(); }
void* CreateShutterWipe(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateShutterWipe(); }
void* CreateScreenFilter(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateScreenFilter(); }
void* CreateScreenPanel(OBJ_tdst_GameObject* owner, int32_t) { return GFX_CreateScreenPanel(owner); }
void* CreateOverlayHost(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateOverlayHost(); }
void* CreateMapDisplay(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateMapDisplay(); }
// CreateData passes variant 1 for type 5 and 0 for every other type, which is how the two flare
// types share one create function.
void* CreateFlare(OBJ_tdst_GameObject*, int32_t variant) { return GFX_CreateFlare(variant); }
void* CreateObjectRedraw(OBJ_tdst_GameObject* owner, int32_t) { return GFX_CreateObjectRedraw(owner); }
void* CreateTextCaption(OBJ_tdst_GameObject* owner, int32_t) { return GFX_CreateTextCaption(owner); }
void* CreateParticleSpray(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateParticleSpray(); }
void* CreateBurst(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateBurst(); }
void* CreateSparkJet(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateSparkJet(); }
void* CreatePuffList(OBJ_tdst_GameObject*, int32_t) { return GFX_CreatePuffList(); }
void* CreateSparkList(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateSparkList(); }
void* CreateWake(OBJ_tdst_GameObject* owner, int32_t) { return GFX_CreateWake(owner); }

// Needs its own adapter because the map is also drawn with the record's material and owner, which
// RenderData does not pass on.
bool RenderMap(EffectRecord* e) {
    return GFX_RenderMapDisplay(static_cast<MapDisplayEffect*>(e->p_Data), e->pst_Material, e->pst_Owner);
}
void FreeMap(EffectRecord* e) { GFX_FreeMapDisplay(static_cast<MapDisplayEffect*>(e->p_Data), e->pst_Material); }
void FreeFilter(EffectRecord* e) { GFX_FreeScreenFilter(static_cast<ScreenFilterEffect*>(e->p_Data)); }
void FreeHost(EffectRecord* e) { GFX_FreeOverlayHost(static_cast<OverlayHostEffect*>(e->p_Data)); }
void* CreateRibbonTrail(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateRibbonTrail(); }
void FreeRibbonTrail(EffectRecord* e) { GFX_FreeRibbonTrail(static_cast<RibbonTrailEffect*>(e->p_Data)); }
void* CreateBeam(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateBeam(); }
void* CreateShaft(OBJ_tdst_GameObject* owner, int32_t) { return GFX_CreateShaft(owner); }
void* CreateStreak(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateStreak(); }
void* CreateArc(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateArc(); }
void FreeArc(EffectRecord* e) { GFX_FreeArc(static_cast<ArcEffect*>(e->p_Data)); }
void* CreateScreenFrame(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateScreenFrame(); }
void* CreateCellGrid(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateCellGrid(); }
bool RenderBeam(EffectRecord* e) {
    // No end is reported from here: the adapter returns true on every call, so a beam is ended by
    // its lifetime or by a removal call.
    GFX_RenderBeam(static_cast<BeamEffect*>(e->p_Data));
    return true;
}
bool RenderObjectRedraw(EffectRecord* e) {
    GFX_RenderObjectRedraw(static_cast<ObjectRedrawEffect*>(e->p_Data));
    return true;
}
void FreePuffList(EffectRecord* e) { GFX_FreePuffList(static_cast<PuffListEffect*>(e->p_Data)); }
void FreeSparkList(EffectRecord* e) { GFX_FreeSparkList(static_cast<SparkListEffect*>(e->p_Data)); }
void FreeWake(EffectRecord* e) { GFX_FreeWake(static_cast<WakeEffect*>(e->p_Data)); }
bool RenderWake(EffectRecord* e) { return GFX_RenderWake(static_cast<WakeEffect*>(e->p_Data), e->pst_Owner); }
void FreeSparkJet(EffectRecord* e) { GFX_FreeSparkJet(static_cast<SparkJetEffect*>(e->p_Data)); }
void FreeBurst(EffectRecord* e) { GFX_FreeBurst(static_cast<BurstEffect*>(e->p_Data)); }
void FreeParticleSpray(EffectRecord* e) { GFX_FreeParticleSpray(static_cast<ParticleSprayEffect*>(e->p_Data)); }
void FreeTextCaption(EffectRecord* e) { GFX_FreeTextCaption(static_cast<TextCaptionEffect*>(e->p_Data)); }
void* CreateSunRays(OBJ_tdst_GameObject*, int32_t) { return GFX_CreateSunRays(); }
bool RenderFlare(EffectRecord* e) {
    GFX_RenderFlare(static_cast<FlareEffect*>(e->p_Data));
    return true;
}

// ------------------------------------------------------------------ parameter descriptors

template <size_t Offset>
constexpr uint16_t Field(uint16_t bits = 0) {
    // A descriptor packs the offset into the low 12 bits and the kind flags (own setter, byte,
    // word) above them. A larger offset would run into the flags, so it stops the build.
    static_assert(Offset <= GFX_C_Desc_OffsetMask, "a parameter field lies beyond 12 bits of offset");
    return static_cast<uint16_t>(Offset | bits);
}
// The optional argument holds the flag bits; without it the field is treated as a full 4-byte
// value.
#define GFX_FIELD(T, f, ...) Field<offsetof(T, f)>(__VA_ARGS__)
// Steps in units of 4 bytes, so it also serves arrays of 32-bit integers and the components of a
// vector. Element 2 lies 8 bytes after the start of the field.
#define GFX_ELEM(T, f, k) Field<offsetof(T, f) + (k) * sizeof(float)>()

// The place in each of these arrays is the parameter's number within its run, so reordering or
// inserting entries changes what scripts address. Here 11000 to 11004 are the phases and 11005 is
// the depth.
constexpr uint16_t kColourFadeFloats[] = {GFX_ELEM(ColourFadeEffect, af_Phase, 0), GFX_ELEM(ColourFadeEffect, af_Phase, 1),
                                          GFX_ELEM(ColourFadeEffect, af_Phase, 2), GFX_ELEM(ColourFadeEffect, af_Phase, 3),
                                          GFX_ELEM(ColourFadeEffect, af_Phase, 4), GFX_FIELD(ColourFadeEffect, f_Depth)};
constexpr uint16_t kColourFadeInts[] = {GFX_FIELD(ColourFadeEffect, ul_ColorA), GFX_FIELD(ColourFadeEffect, ul_ColorB)};
constexpr uint16_t kWipeFloats[] = {GFX_ELEM(ShutterWipeEffect, af_Phase, 0), GFX_ELEM(ShutterWipeEffect, af_Phase, 1),
                                    GFX_ELEM(ShutterWipeEffect, af_Phase, 2), GFX_ELEM(ShutterWipeEffect, af_Phase, 3)};
constexpr uint16_t kWipeInts[] = {GFX_FIELD(ShutterWipeEffect, ul_Color)};
constexpr uint16_t kMapFloats[] = {GFX_FIELD(MapDisplayEffect, f_Zoom), GFX_FIELD(MapDisplayEffect, f_BlinkPeriod),
                                   GFX_FIELD(MapDisplayEffect, f_OpenTime), GFX_FIELD(MapDisplayEffect, f_OpenLeft)};
// Indices 16100 to 16102 go to GFX_SetMapDisplayInt. The last two are single bytes and are read
// back with their sign.
constexpr uint16_t kMapInts[] = {GFX_C_Desc_Own,
                                 GFX_C_Desc_Own,
                                 GFX_C_Desc_Own,
                                 GFX_FIELD(MapDisplayEffect, ul_RegionMask),
                                 GFX_FIELD(MapDisplayEffect, c_FixedTurn, GFX_C_Desc_Byte),
                                 GFX_FIELD(MapDisplayEffect, c_PulseRegion, GFX_C_Desc_Byte)};
constexpr uint16_t kMapVectors[] = {GFX_FIELD(MapDisplayEffect, st_Corner0),      GFX_FIELD(MapDisplayEffect, st_Corner1),
                                    GFX_FIELD(MapDisplayEffect, st_WorldOrigin),  GFX_FIELD(MapDisplayEffect, st_WorldSize),
                                    GFX_FIELD(MapDisplayEffect, st_IconOffset),   GFX_FIELD(MapDisplayEffect, st_FixedCorner0),
                                    GFX_FIELD(MapDisplayEffect, st_FixedCorner1)};
constexpr uint16_t kPanelFloats[] = {GFX_FIELD(ScreenPanelEffect, f_X),     GFX_FIELD(ScreenPanelEffect, f_Y),
                                     GFX_FIELD(ScreenPanelEffect, f_W),     GFX_FIELD(ScreenPanelEffect, f_H),
                                     GFX_FIELD(ScreenPanelEffect, f_Level), GFX_FIELD(ScreenPanelEffect, f_Alpha)};
constexpr uint16_t kPanelInts[] = {GFX_FIELD(ScreenPanelEffect, i_Material), GFX_FIELD(ScreenPanelEffect, i_Mode)};
constexpr uint16_t kHostFloats[] = {GFX_FIELD(OverlayHostEffect, f_Param), GFX_FIELD(OverlayHostEffect, f_Alpha)};
constexpr uint16_t kHostVectors[] = {GFX_FIELD(OverlayHostEffect, st_Position)};
// Type 4 uses only the first three of these; type 5 uses all 21, with the ring sizes at 4012 to
// 4020.
constexpr uint16_t kFlareFloats[] = {
    GFX_FIELD(FlareEffect, f_Size), GFX_FIELD(FlareEffect, f_FadeTime), GFX_FIELD(FlareEffect, f_SampleRadius),
    GFX_ELEM(FlareEffect, af_Spare, 0), GFX_ELEM(FlareEffect, af_Spare, 1), GFX_ELEM(FlareEffect, af_Spare, 2),
    GFX_ELEM(FlareEffect, af_Spare, 3), GFX_ELEM(FlareEffect, af_Spare, 4), GFX_ELEM(FlareEffect, af_Spare, 5),
    GFX_ELEM(FlareEffect, af_Spare, 6), GFX_ELEM(FlareEffect, af_Spare, 7), GFX_ELEM(FlareEffect, af_Spare, 8),
    GFX_ELEM(FlareEffect, af_RingSize, 0), GFX_ELEM(FlareEffect, af_RingSize, 1), GFX_ELEM(FlareEffect, af_RingSize, 2),
    GFX_ELEM(FlareEffect, af_RingSize, 3), GFX_ELEM(FlareEffect, af_RingSize, 4), GFX_ELEM(FlareEffect, af_RingSize, 5),
    GFX_ELEM(FlareEffect, af_RingSize, 6), GFX_ELEM(FlareEffect, af_RingSize, 7), GFX_ELEM(FlareEffect, af_RingSize, 8)};
// Scripts set the mode's low 16 bits only; type 4 ends its run at the two colours.
constexpr uint16_t kFlareInts[] = {
    GFX_FIELD(FlareEffect, ul_Mode, GFX_C_Desc_Word), GFX_FIELD(FlareEffect, l_Material),
    GFX_FIELD(FlareEffect, ul_Color), GFX_FIELD(FlareEffect, ul_FadeColor)};
// Type 5 puts ring materials where type 4 has its colours: index 4102 is ul_Color for type 4 but
// the first ring material for type 5. The ring colours follow at 4111 to 4119.
constexpr uint16_t kRingInts[] = {
    GFX_FIELD(FlareEffect, ul_Mode, GFX_C_Desc_Word), GFX_FIELD(FlareEffect, l_Material),
    GFX_ELEM(FlareEffect, al_RingMaterial, 0), GFX_ELEM(FlareEffect, al_RingMaterial, 1),
    GFX_ELEM(FlareEffect, al_RingMaterial, 2), GFX_ELEM(FlareEffect, al_RingMaterial, 3),
    GFX_ELEM(FlareEffect, al_RingMaterial, 4), GFX_ELEM(FlareEffect, al_RingMaterial, 5),
    GFX_ELEM(FlareEffect, al_RingMaterial, 6), GFX_ELEM(FlareEffect, al_RingMaterial, 7),
    GFX_ELEM(FlareEffect, al_RingMaterial, 8), GFX_ELEM(FlareEffect, aul_RingColor, 0),
    GFX_ELEM(FlareEffect, aul_RingColor, 1), GFX_ELEM(FlareEffect, aul_RingColor, 2),
    GFX_ELEM(FlareEffect, aul_RingColor, 3), GFX_ELEM(FlareEffect, aul_RingColor, 4),
    GFX_ELEM(FlareEffect, aul_RingColor, 5), GFX_ELEM(FlareEffect, aul_RingColor, 6),
    GFX_ELEM(FlareEffect, aul_RingColor, 7), GFX_ELEM(FlareEffect, aul_RingColor, 8)};
constexpr uint16_t kFlareVectors[] = {GFX_FIELD(FlareEffect, st_Pos), GFX_FIELD(FlareEffect, st_Offset)};
constexpr uint16_t kSunRaysFloats[] = {
    GFX_FIELD(SunRaysEffect, f_LongJitter),    GFX_FIELD(SunRaysEffect, f_LongLenMin),
    GFX_FIELD(SunRaysEffect, f_LongLenMax),    GFX_FIELD(SunRaysEffect, f_LongWidthMin),
    GFX_FIELD(SunRaysEffect, f_LongWidthMax),  GFX_FIELD(SunRaysEffect, f_ShortJitter),
    GFX_FIELD(SunRaysEffect, f_ShortLenMin),   GFX_FIELD(SunRaysEffect, f_ShortLenMax),
    GFX_FIELD(SunRaysEffect, f_ShortWidthMin), GFX_FIELD(SunRaysEffect, f_ShortWidthMax),
    GFX_FIELD(SunRaysEffect, f_Reach),         GFX_FIELD(SunRaysEffect, f_SampleRadius),
    GFX_FIELD(SunRaysEffect, f_AdaptTime),     GFX_FIELD(SunRaysEffect, f_Distance)};
// Index 18100 goes to GFX_SetSunRaysInt; the others are written straight into the data.
constexpr uint16_t kSunRaysInts[] = {GFX_C_Desc_Own, GFX_FIELD(SunRaysEffect, l_Rays), GFX_FIELD(SunRaysEffect, ul_Color),
                                     GFX_FIELD(SunRaysEffect, ul_Mode),
                                     GFX_FIELD(SunRaysEffect, uc_ForceHidden, GFX_C_Desc_Byte)};
constexpr uint16_t kSunRaysVectors[] = {GFX_FIELD(SunRaysEffect, st_Pos)};
constexpr uint16_t kRedrawFloats[] = {GFX_FIELD(ObjectRedrawEffect, f_Param)};
constexpr uint16_t kRedrawVectors[] = {GFX_FIELD(ObjectRedrawEffect, st_Offset)};
// Index 19100 goes to GFX_SetTextCaptionEntry, while both colours are plain fields.
constexpr uint16_t kCaptionInts[] = {GFX_C_Desc_Own, GFX_FIELD(TextCaptionEffect, ul_TopColor),
                                     GFX_FIELD(TextCaptionEffect, ul_BottomColor)};
// Every parameter of the spray goes through its own setters.
constexpr uint16_t kOwnSix[] = {GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own,
                                GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own};
// Serves the int and vector runs of type 22, whose floats use kOwnSix.
constexpr uint16_t kOwnThree[] = {GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own};
// Types 12 and 13 use this for floats, ints and vectors alike. It only limits the index to 20
// numbers a kind; what each one does is up to the type's setters.
constexpr uint16_t kOwnTwenty[] = {GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own,
                                   GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own,
                                   GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own,
                                   GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own};
constexpr uint16_t kJetFloats[] = {
    GFX_FIELD(SparkJetEffect, f_Cone),     GFX_FIELD(SparkJetEffect, f_SpeedMin),   GFX_FIELD(SparkJetEffect, f_SpeedMax),
    GFX_FIELD(SparkJetEffect, f_Keep),     GFX_FIELD(SparkJetEffect, f_MaxWidth),   GFX_FIELD(SparkJetEffect, f_LifeMin),
    GFX_FIELD(SparkJetEffect, f_LifeMax),  GFX_FIELD(SparkJetEffect, f_TailFactor), GFX_FIELD(SparkJetEffect, f_EmitInterval),
    GFX_FIELD(SparkJetEffect, f_FadeMin),  GFX_FIELD(SparkJetEffect, f_FadeMax)};
constexpr uint16_t kJetInts[] = {GFX_FIELD(SparkJetEffect, l_Max), GFX_FIELD(SparkJetEffect, ul_Color),
                                 GFX_FIELD(SparkJetEffect, ul_Mode)};
constexpr uint16_t kJetVectors[] = {GFX_FIELD(SparkJetEffect, st_Pos), GFX_FIELD(SparkJetEffect, st_Dir),
                                    GFX_FIELD(SparkJetEffect, st_Accel)};
constexpr uint16_t kPuffFloats[] = {GFX_FIELD(PuffListEffect, f_Life), GFX_FIELD(PuffListEffect, f_Keep),
                                    GFX_FIELD(PuffListEffect, f_SizeStart), GFX_FIELD(PuffListEffect, f_SizeEnd)};
// The capacity (6100) and the adding of a puff (6103) need code, so they go to GFX_SetPuffListInt;
// the colours between them are plain fields.
constexpr uint16_t kPuffInts[] = {GFX_C_Desc_Own, GFX_FIELD(PuffListEffect, ul_ColorStart),
                                  GFX_FIELD(PuffListEffect, ul_ColorEnd), GFX_C_Desc_Own};
// These two are the values that the next added puff copies; puffs already in the list are not
// moved by them.
constexpr uint16_t kPuffVectors[] = {GFX_FIELD(PuffListEffect, st_Pos), GFX_FIELD(PuffListEffect, st_Velocity)};
// The spark list's own setters address its last entry.
constexpr uint16_t kSparkListFloats[] = {GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own, GFX_C_Desc_Own};
// Writing the capacity (10100) only stores it. The array follows when 10102 next adds a spark.
constexpr uint16_t kSparkListInts[] = {GFX_FIELD(SparkListEffect, l_Capacity), GFX_FIELD(SparkListEffect, l_Spare),
                                       GFX_C_Desc_Own, GFX_C_Desc_Own};
constexpr uint16_t kSparkListVectors[] = {GFX_C_Desc_Own, GFX_C_Desc_Own};
// Setting the interval (20002) to a negative value stops new squares, and 0 asks for a single one;
// see GFX_RenderWake.
constexpr uint16_t kWakeFloats[] = {GFX_FIELD(WakeEffect, f_Life), GFX_FIELD(WakeEffect, f_Grow),
                                    GFX_FIELD(WakeEffect, f_Interval), GFX_FIELD(WakeEffect, f_Drift)};
// Index 20100 sizes the square array or, with -1, stops the spawning, so it needs GFX_SetWakeInt.
constexpr uint16_t kWakeInts[] = {GFX_C_Desc_Own, GFX_FIELD(WakeEffect, ul_ColorBirth), GFX_FIELD(WakeEffect, ul_ColorEnd)};
constexpr uint16_t kWakeVectors[] = {GFX_FIELD(WakeEffect, st_Pos), GFX_FIELD(WakeEffect, st_Axis1),
                                     GFX_FIELD(WakeEffect, st_Axis2)};
constexpr uint16_t kFadeFloats[] = {GFX_FIELD(ScreenFadeEffect, f_FadeIn), GFX_FIELD(ScreenFadeEffect, f_Hold),
                                    GFX_FIELD(ScreenFadeEffect, f_FadeOut)};
constexpr uint16_t kFadeInts[] = {GFX_FIELD(ScreenFadeEffect, ul_Color)};
constexpr uint16_t kFilterFloats[] = {GFX_FIELD(ScreenFilterEffect, f_Intensity)};
constexpr uint16_t kFilterInts[] = {GFX_FIELD(ScreenFilterEffect, i_Command), GFX_FIELD(ScreenFilterEffect, i_Mode)};
// The second entry is written out because GFX_ELEM steps by 4 bytes, which would miss the second
// pointer wherever pointers are larger.
constexpr uint16_t kFilterObjects[] = {GFX_FIELD(ScreenFilterEffect, apst_Objects),
                                       Field<offsetof(ScreenFilterEffect, apst_Objects) + sizeof(void*)>()};

constexpr uint16_t kBeamFloats[] = {GFX_FIELD(BeamEffect, f_HalfWidth), GFX_FIELD(BeamEffect, f_Taper)};
constexpr uint16_t kBeamInts[] = {GFX_FIELD(BeamEffect, ul_Color)};
constexpr uint16_t kBeamVectors[] = {GFX_FIELD(BeamEffect, st_Start), GFX_FIELD(BeamEffect, st_End),
                                     GFX_FIELD(BeamEffect, st_Side)};
constexpr uint16_t kArcFloats[] = {GFX_FIELD(ArcEffect, f_Width),     GFX_FIELD(ArcEffect, f_Amplitude),
                                   GFX_FIELD(ArcEffect, f_Age),       GFX_FIELD(ArcEffect, f_GrowTime),
                                   GFX_FIELD(ArcEffect, f_FadeStart), GFX_FIELD(ArcEffect, f_EndTime)};
constexpr uint16_t kArcInts[] = {GFX_FIELD(ArcEffect, l_Points), GFX_FIELD(ArcEffect, ul_Flags),
                                 GFX_FIELD(ArcEffect, ul_Color)};
constexpr uint16_t kArcVectors[] = {GFX_FIELD(ArcEffect, st_Start), GFX_FIELD(ArcEffect, st_End),
                                    GFX_FIELD(ArcEffect, st_Ref)};
constexpr uint16_t kShaftFloats[] = {GFX_FIELD(ShaftEffect, f_Width), GFX_FIELD(ShaftEffect, f_MaxFactor),
                                     GFX_FIELD(ShaftEffect, f_Length)};
constexpr uint16_t kShaftInts[] = {GFX_FIELD(ShaftEffect, l_Spare1), GFX_FIELD(ShaftEffect, ul_Color),
                                   GFX_FIELD(ShaftEffect, l_Spare2)};
constexpr uint16_t kShaftVectors[] = {GFX_FIELD(ShaftEffect, st_Pos), GFX_FIELD(ShaftEffect, st_Axis)};
// The first three floats are the components of st_Pos, so a script sets the position one
// coordinate at a time.
constexpr uint16_t kStreakFloats[] = {GFX_ELEM(StreakEffect, st_Pos, 0), GFX_ELEM(StreakEffect, st_Pos, 1),
                                      GFX_ELEM(StreakEffect, st_Pos, 2), GFX_FIELD(StreakEffect, f_Time),
                                      GFX_FIELD(StreakEffect, f_Width)};
constexpr uint16_t kStreakInts[] = {GFX_FIELD(StreakEffect, ul_Color)};
constexpr uint16_t kStreakVectors[] = {GFX_FIELD(StreakEffect, st_Param)};
constexpr uint16_t kFrameFloats[] = {
    GFX_FIELD(ScreenFrameEffect, f_Left),          GFX_FIELD(ScreenFrameEffect, f_Top),
    GFX_FIELD(ScreenFrameEffect, f_Right),         GFX_FIELD(ScreenFrameEffect, f_Bottom),
    GFX_FIELD(ScreenFrameEffect, f_OpenDelay),     GFX_FIELD(ScreenFrameEffect, f_OpenTime),
    GFX_FIELD(ScreenFrameEffect, f_CloseTime),     GFX_FIELD(ScreenFrameEffect, f_BracketInsetX),
    GFX_FIELD(ScreenFrameEffect, f_BracketInsetY), GFX_FIELD(ScreenFrameEffect, f_BracketArmX),
    GFX_FIELD(ScreenFrameEffect, f_BracketArmY),   GFX_FIELD(ScreenFrameEffect, f_BracketThick)};
constexpr uint16_t kFrameInts[] = {GFX_FIELD(ScreenFrameEffect, ul_Mode), GFX_FIELD(ScreenFrameEffect, ul_BandColor),
                                   GFX_FIELD(ScreenFrameEffect, ul_BracketColor)};
// Mixes widths: one 16-bit field, two bytes, then eight full colours, at indices 7100 to 7110. The
// flags keep a write to a narrow field from spilling into its neighbours.
constexpr uint16_t kGridInts[] = {
    GFX_FIELD(CellGridEffect, uw_Spare, GFX_C_Desc_Word),  GFX_FIELD(CellGridEffect, c_Rows, GFX_C_Desc_Byte),
    GFX_FIELD(CellGridEffect, c_Columns, GFX_C_Desc_Byte), GFX_ELEM(CellGridEffect, aul_Colors, 0),
    GFX_ELEM(CellGridEffect, aul_Colors, 1),               GFX_ELEM(CellGridEffect, aul_Colors, 2),
    GFX_ELEM(CellGridEffect, aul_Colors, 3),               GFX_ELEM(CellGridEffect, aul_Colors, 4),
    GFX_ELEM(CellGridEffect, aul_Colors, 5),               GFX_ELEM(CellGridEffect, aul_Colors, 6),
    GFX_ELEM(CellGridEffect, aul_Colors, 7)};
// Only the origin (7200) is a plain field; 7201 to 7203 go to GFX_SetCellGridVector.
constexpr uint16_t kGridVectors[] = {GFX_FIELD(CellGridEffect, st_Origin), GFX_C_Desc_Own, GFX_C_Desc_Own,
                                     GFX_C_Desc_Own};
// The order matters twice: the value is the hundreds part of a parameter index and also the column
// in kRuns.
enum Kind { kFloat, kInt, kVector, kObject, kKinds };

// Per type and kind: the length of the run and its descriptors (null for the
// types whose records come later: their runs exist, their fields do not yet).
struct Run {
    // The count is one byte, so a run can have at most 255 parameters.
    uint8_t uc_Count;
    const uint16_t* puw_Desc;
};

// Takes the length from the array itself, so a run cannot disagree with its descriptors. It needs
// a real array, not a pointer.
#define GFX_RUN(a) {static_cast<uint8_t>(sizeof(a) / sizeof(a[0])), a}
// The row is the type number, so rows must stay in order; row 0 is empty because types start at 1.
// An empty cell has a count of 0 and rejects every index of that kind.
constexpr Run kRuns[GFX_C_NumberOfTypes + 1][kKinds] = {
    {},
    {GFX_RUN(kBeamFloats), GFX_RUN(kBeamInts), GFX_RUN(kBeamVectors), {}},  // 1
    {GFX_RUN(kArcFloats), GFX_RUN(kArcInts), GFX_RUN(kArcVectors), {}},  // 2
    {{7, nullptr}, {}, {1, nullptr}, {}},               // 3
    {{3, kFlareFloats}, GFX_RUN(kFlareInts), GFX_RUN(kFlareVectors), {}},  // 4
    {GFX_RUN(kFlareFloats), GFX_RUN(kRingInts), GFX_RUN(kFlareVectors), {}},  // 5
    {GFX_RUN(kPuffFloats), GFX_RUN(kPuffInts), GFX_RUN(kPuffVectors), {}},  // 6
    {{}, GFX_RUN(kGridInts), GFX_RUN(kGridVectors), {}},  // 7
    {GFX_RUN(kStreakFloats), GFX_RUN(kStreakInts), GFX_RUN(kStreakVectors), {}},  // 8
    {GFX_RUN(kJetFloats), GFX_RUN(kJetInts), GFX_RUN(kJetVectors), {}},  // 9
    {GFX_RUN(kSparkListFloats), GFX_RUN(kSparkListInts), GFX_RUN(kSparkListVectors), {}},  // 10
    {GFX_RUN(kColourFadeFloats), GFX_RUN(kColourFadeInts), {}, {}},  // 11
    {GFX_RUN(kOwnTwenty), GFX_RUN(kOwnTwenty), GFX_RUN(kOwnTwenty), {}},  // 12
    {GFX_RUN(kOwnTwenty), GFX_RUN(kOwnTwenty), GFX_RUN(kOwnTwenty), {}},  // 13
    {GFX_RUN(kFrameFloats), GFX_RUN(kFrameInts), {}, {}},  // 14
    {GFX_RUN(kWipeFloats), GFX_RUN(kWipeInts), {}, {}},  // 15
    {GFX_RUN(kMapFloats), GFX_RUN(kMapInts), GFX_RUN(kMapVectors), {}},  // 16
    {GFX_RUN(kRedrawFloats), {}, GFX_RUN(kRedrawVectors), {}},  // 17
    {GFX_RUN(kSunRaysFloats), GFX_RUN(kSunRaysInts), GFX_RUN(kSunRaysVectors), {}},  // 18
    {{}, GFX_RUN(kCaptionInts), {}, {}},                // 19
    {GFX_RUN(kWakeFloats), GFX_RUN(kWakeInts), GFX_RUN(kWakeVectors), {}},  // 20
    {GFX_RUN(kShaftFloats), GFX_RUN(kShaftInts), GFX_RUN(kShaftVectors), {}},  // 21
    {GFX_RUN(kOwnSix), GFX_RUN(kOwnThree), GFX_RUN(kOwnThree), {}},  // 22
    {GFX_RUN(kPanelFloats), GFX_RUN(kPanelInts), {}, {}},  // 23
    {GFX_RUN(kHostFloats), {}, GFX_RUN(kHostVectors), {}},  // 24
    {GFX_RUN(kFadeFloats), GFX_RUN(kFadeInts), {}, {}},  // 25
    {GFX_RUN(kFilterFloats), GFX_RUN(kFilterInts), {}, GFX_RUN(kFilterObjects)},  // 26
};
// Fixes the run lengths that scripts rely on; the division by 2 is the size of one descriptor.
static_assert(sizeof(kMapInts) / 2 == 6 && sizeof(kMapVectors) / 2 == 7 && sizeof(kFilterObjects) / 2 == 2);

// The descriptor of a parameter index for an effect, or -1 outside its run
// (or where the type has no field for it yet).
int32_t Descriptor(const EffectRecord* e, int32_t index, Kind kind) {
    // An index is type * 1000 + kind * 100 + place in the run. For a spark list, 10102 as an int
    // gives 10102 - 10100 = 2, the third entry of kSparkListInts.
    const uint32_t type = e->uc_Type;
    if (type < 1 || type > GFX_C_NumberOfTypes || !e->p_Data) return -1;
    const uint32_t run_type = type == 5 ? 4 : type;  // flares share the runs of type 4
    const int32_t k = index - static_cast<int32_t>(run_type * 1000 + static_cast<uint32_t>(kind) * 100);
    // The row still uses the real type, so type 5 takes the numbering of type 4 but keeps its own
    // longer runs.
    const Run& r = kRuns[type][kind];
    // The null test covers type 3, whose runs have a length but no descriptors.
    if (k < 0 || k >= r.uc_Count || !r.puw_Desc) return -1;
    return r.puw_Desc[k];
}

// Masks off the flag bits to get the byte offset. The descriptor must already be known not to be
// negative, since -1 would pass the mask as a large offset.
uint8_t* FieldOf(const EffectRecord* e, int32_t desc) {
    return static_cast<uint8_t*>(e->p_Data) + (static_cast<uint32_t>(desc) & GFX_C_Desc_OffsetMask);
}

// Finds an effect and makes it current, so a series of parameter calls on one id walks the list
// only once.
EffectRecord* Lookup(EffectRecord** list, int32_t id) {
    // Matches by id alone and does not look at the list. That relies on an id belonging to one
    // list, as the ranges in GFX_ListOfId arrange it.
    if (GFX_gpst_CurrentEffect && GFX_gpst_CurrentEffect->uw_Id == id) return GFX_gpst_CurrentEffect;
    for (EffectRecord* e = list ? *list : nullptr; e; e = e->pst_Next) {
        GFX_gpst_CurrentEffect = e;
        if (e->uw_Id == id) return e;
    }
    // After a miss the current effect would be the last one in the list, so it is cleared.
    GFX_gpst_CurrentEffect = nullptr;
    return nullptr;
}

// Leaves the current effect alone, unlike Lookup. The list pointer itself must not be null.
bool InList(EffectRecord* const* list, uint32_t id) {
    for (EffectRecord* e = *list; e; e = e->pst_Next) {
        if (e->uw_Id == id) return true;
    }
    return false;
}

// Type 3 is refused here because its table row has no functions.
bool Creatable(int32_t type) { return type >= 1 && type <= static_cast<int32_t>(GFX_C_NumberOfTypes) && type != 3; }

// The record takes over data, and GFX_FreeData later frees both. Linking the record is left to the
// caller, because the two ways of creating place it differently.
EffectRecord* NewEffect(int32_t type, uint16_t id, void* data, OBJ_tdst_GameObject* owner) {
    auto* e = OBJ_New<EffectRecord>();
    e->uc_Type = static_cast<uint8_t>(type);
    e->uw_Flags = GFX_gast_Types[type].uw_InitialFlags;
    e->uw_Id = id;
    e->p_Data = data;
    e->pst_Owner = owner;
    e->pst_Material = nullptr;
    uint32_t bits = GFX_C_EndlessLifeBits;
    // The constant is the bit pattern of a float, so it is copied byte by byte; a plain assignment
    // would convert the integer's value instead.
    std::memcpy(&e->f_LifeTime, &bits, sizeof bits);
    return e;
}

void* CreateData(int32_t type, OBJ_tdst_GameObject* owner) {
    const GFX_tdst_Type& t = GFX_gast_Types[type];
    return t.pfn_Create ? t.pfn_Create(owner, type == 5 ? 1 : 0) : nullptr;
}

// The next counter id of [low, high) that the list does not hold; -1 when
// every one is taken. A counter outside the range starts again at `low`, so
// scene ids never reach the late range an id-only caller would route them to.
int32_t NextCounterId(EffectRecord* const* list, uint16_t* counter, uint32_t low, uint32_t high) {
    // One try for each id in the range is enough to prove that it is full. The counter is left on
    // the id returned, and the caller moves it on once the effect exists.
    for (uint32_t tries = 0; tries < high - low; ++tries) {
        // Also handles the 16-bit wrap in the late range: after 65535 the counter becomes 0, which
        // is below low, and restarts at low.
        if (*counter < low || *counter >= high) *counter = static_cast<uint16_t>(low);
        if (!InList(list, *counter)) return *counter;
        *counter = static_cast<uint16_t>(*counter + 1);
    }
    return -1;
}

int32_t CreateFromCounter(EffectRecord** list, int32_t type, OBJ_tdst_GameObject* owner, uint16_t* counter,
                          uint32_t low, uint32_t high) {
    // A failure at any step returns -1 with nothing linked and the counter still on the free id,
    // so the next creation can use that id.
    if (!list) return -1;
    // The shared temporary object is made on the first creation, before the type is even checked,
    // so it exists by the time an effect is drawn.
    if (!GFX_gpst_TempObject) GFX_EnsureTempMesh(4, 4, 1, 2, 1);
    if (!Creatable(type) || GFX_gast_Types[type].b_ScreenListOnly) return -1;
    const int32_t id = NextCounterId(list, counter, low, high);
    if (id < 0) return -1;
    void* data = CreateData(type, owner);
    if (!data) return -1;
    EffectRecord* e = NewEffect(type, static_cast<uint16_t>(id), data, owner);
    // New effects go to the front, so this list is in order of creation with the newest first, and
    // GFX_RenderAll reaches the newest first.
    e->pst_Next = *list;
    *list = e;
    // Makes the parameter calls that usually follow a creation find the effect without a walk.
    GFX_gpst_CurrentEffect = e;
    *counter = static_cast<uint16_t>(*counter + 1);
    return id;
}

// Returns the flare only if it is of type 4 and its mode asks for a delayed removal. Type 5 flares
// and all other effects are removed at once.
FlareEffect* DeferredFlare(const EffectRecord* e) {
    if (e->uc_Type != 4 || !e->p_Data) return nullptr;
    auto* f = static_cast<FlareEffect*>(e->p_Data);
    return (f->ul_Mode & GFX_C_FlareMode_DeferredRemoval) ? f : nullptr;
}

// Only leaves a request in the flare's data; the record stays linked, and the flare goes on being
// drawn until it is taken out.
void AskFlareToEnd(FlareEffect* f) {
    f->ul_Mode |= GFX_C_FlareMode_RemovalRequested;
    f->l_RemoveMark = -1;
}

// The first three are bits of the display flags and the last one is a bit of the draw flags;
// GFX_RenderAll saves both words and puts them back.
constexpr uint32_t kStateAllInOrder = 0x4;
constexpr uint32_t kStateDrawNow = 0x8;
constexpr uint32_t kStateSceneAlt = 0x200;
constexpr uint32_t kDrawShadowBit = 0x10000;

}  // namespace

// Indexed by type number, so the row order is fixed. A missing free function means that only the
// data block itself is freed, and a missing setter means that parameters marked for the type's own
// code are ignored. The initial flags are copied into each new record.
GFX_tdst_Type GFX_gast_Types[GFX_C_NumberOfTypes + 1] = {
    {},
    {CreateBeam, RenderBeam, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},  // 1 beam
    {CreateArc, RenderData<ArcEffect, GFX_RenderArc>, FreeArc, 0, 0, 1, nullptr, nullptr, nullptr},  // 2 lightning arc
    {nullptr, nullptr, nullptr, 0x0008, 0, 0, nullptr, nullptr, nullptr},  // 3: creation always fails
    {CreateFlare, RenderFlare, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},  // 4 flare
    {CreateFlare, RenderFlare, nullptr, 0, 0, 0, nullptr, nullptr, nullptr},  // 5 flare with rings
    {CreatePuffList, RenderData<PuffListEffect, GFX_RenderPuffList>, FreePuffList, 0x0008, 0, 1, nullptr,
     GFX_SetPuffListInt, nullptr},  // 6 puff list
    {CreateCellGrid, RenderData<CellGridEffect, GFX_RenderCellGrid>, nullptr, 0x0008, 0, 1, nullptr, nullptr,
     GFX_SetCellGridVector},  // 7 cell grid
    {CreateStreak, RenderData<StreakEffect, GFX_RenderStreak>, nullptr, 0x0008, 0, 1, nullptr, nullptr,
     nullptr},  // 8 streak
    {CreateSparkJet, RenderData<SparkJetEffect, GFX_RenderSparkJet>, FreeSparkJet, 0x0008, 0, 1, nullptr, nullptr,
     nullptr},  // 9 spark jet
    {CreateSparkList, RenderData<SparkListEffect, GFX_RenderSparkList>, FreeSparkList, 0x0008, 0, 1,
     GFX_SetSparkListFloat, GFX_SetSparkListInt, GFX_SetSparkListVector},  // 10 spark list
    {CreateColourFade, RenderData<ColourFadeEffect, GFX_RenderColourFade>, nullptr, 0x0008, 0, 1, nullptr, nullptr,
     nullptr},
    {CreateRibbonTrail, RenderData<RibbonTrailEffect, GFX_RenderRibbonTrail>, FreeRibbonTrail, 0, 0, 1,
     GFX_SetRibbonFloat, GFX_SetRibbonInt, GFX_SetRibbonVector},  // 12 ribbon trail
    {CreateBurst, RenderData<BurstEffect, GFX_RenderBurst>, FreeBurst, 0x0008, 0, 1, GFX_SetBurstFloat,
     GFX_SetBurstInt, GFX_SetBurstVector},  // 13 particle burst
    {CreateScreenFrame, RenderData<ScreenFrameEffect, GFX_RenderScreenFrame>, nullptr, 0x0008, 0, 1, nullptr, nullptr,
     nullptr},  // 14 screen frame
    {CreateShutterWipe, RenderData<ShutterWipeEffect, GFX_RenderShutterWipe>, nullptr, 0x0008, 0, 1, nullptr, nullptr,
     nullptr},
    {CreateMapDisplay, RenderMap, FreeMap, 0, 0, 1, nullptr, GFX_SetMapDisplayInt, nullptr},
    {CreateObjectRedraw, RenderObjectRedraw, nullptr, 0x0001, 0, 0, nullptr, nullptr, nullptr},  // 17 object redraw
    {CreateSunRays, RenderData<SunRaysEffect, GFX_RenderSunRays>, nullptr, 0x0001, 0, 0, nullptr, GFX_SetSunRaysInt,
     nullptr},  // 18 sun rays
    {CreateTextCaption, RenderData<TextCaptionEffect, GFX_RenderTextCaption>, FreeTextCaption, 0x0009, 0, 1, nullptr,
     GFX_SetTextCaptionEntry, nullptr},  // 19 text caption
    {CreateWake, RenderWake, FreeWake, 0x000D, 0, 1, nullptr, GFX_SetWakeInt, nullptr},  // 20 wake
    {CreateShaft, RenderData<ShaftEffect, GFX_RenderShaft>, nullptr, 0x000D, 0, 1, nullptr, nullptr,
     nullptr},  // 21 shaft
    {CreateParticleSpray, RenderData<ParticleSprayEffect, GFX_RenderParticleSpray>, FreeParticleSpray, 0x0008, 0, 1,
     GFX_SetParticleSprayFloat, GFX_SetParticleSprayInt, GFX_SetParticleSprayVector},  // 22 particle spray
    {CreateScreenPanel, RenderData<ScreenPanelEffect, GFX_RenderScreenPanel>, nullptr, 0, 1, 1, nullptr, nullptr,
     nullptr},
    {CreateOverlayHost, RenderData<OverlayHostEffect, GFX_RenderOverlayHost>, FreeHost, 0, 1, 1, nullptr, nullptr,
     nullptr},
    {CreateScreenFade, RenderData<ScreenFadeEffect, GFX_RenderScreenFade>, nullptr, 0x0009, 0, 1, nullptr, nullptr,
     nullptr},
    {CreateScreenFilter, RenderData<ScreenFilterEffect, GFX_RenderScreenFilter>, FreeFilter, 0x0009, 0, 1, nullptr,
     nullptr, nullptr},
};

// Matches the signature of the table's create functions but yields no data, so a type that uses it
// cannot be created.
void* GFX_CreateNone(OBJ_tdst_GameObject*, int32_t) { return nullptr; }

// The ids are split into three ranges, lowest first: screen, scene, late. A negative id falls into
// the screen range.
EffectRecord** GFX_ListOfId(EffectRecord** scene, EffectRecord** screen, EffectRecord** late, int32_t id) {
    if (id < GFX_C_FirstSceneId) return screen;
    return id < GFX_C_FirstLateId ? scene : late;
}

// ------------------------------------------------------------------ creation and removal

int32_t GFX_CreateWithId(EffectRecord** list, int32_t type, int32_t id, OBJ_tdst_GameObject* owner) {
    // For callers that choose the id themselves. It returns the id, or -1 if the id is out of
    // range or taken, the type cannot be created or its create function fails. Types reserved for
    // the screen list are accepted here, unlike in CreateFromCounter.
    if (!list) return -1;
    if (!GFX_gpst_TempObject) GFX_EnsureTempMesh(4, 4, 1, 2, 1);
    const auto wanted = static_cast<uint16_t>(id);
    // The id was cut to 16 bits first, so -1 becomes 65535 and is refused here. Ids from the
    // counter ranges are not accepted.
    if (wanted >= GFX_C_FirstSceneId) return -1;
    EffectRecord** link = list;
    // The list is kept in falling id order, so the walk stops at the first smaller id. Adding 4 to
    // 9, 5, 2 stops at 2 and links the new effect between 5 and 2. Higher ids are therefore drawn
    // earlier.
    while (*link && (*link)->uw_Id >= wanted) {
        if ((*link)->uw_Id == wanted) return -1;
        link = &(*link)->pst_Next;
    }
    if (!Creatable(type)) return -1;
    void* data = CreateData(type, owner);
    if (!data) return -1;
    EffectRecord* e = NewEffect(type, wanted, data, owner);
    // link points at the pointer to change, be it the list head or some pst_Next, so the front and
    // the end need no special case.
    e->pst_Next = *link;
    *link = e;
    GFX_gpst_CurrentEffect = e;
    return wanted;
}

int32_t GFX_CreateInPool2(EffectRecord** list, int32_t type, OBJ_tdst_GameObject* owner) {
    // The upper bound is exclusive: scene ids stop just before the first late id.
    return CreateFromCounter(list, type, owner, &GFX_guw_NextSceneId, GFX_C_FirstSceneId, GFX_C_FirstLateId);
}

int32_t GFX_CreateInPool3(EffectRecord** list, int32_t type, OBJ_tdst_GameObject* owner) {
    // The bound 0x10000 is one past the largest 16-bit id, so the late range runs up to 65535.
    return CreateFromCounter(list, type, owner, &GFX_guw_NextLateId, GFX_C_FirstLateId, 0x10000);
}

// A plain search that leaves the current effect unchanged, for callers that must not disturb it;
// GFX_SelectById is the one that changes it.
EffectRecord* GFX_FindById(EffectRecord** list, int32_t id) {
    for (EffectRecord* e = list ? *list : nullptr; e; e = e->pst_Next) {
        if (e->uw_Id == id) return e;
    }
    return nullptr;
}

// Makes the effect current, or clears the current effect if the id is not found.
EffectRecord* GFX_SelectById(EffectRecord** list, int32_t id) { return Lookup(list, id); }

// The record must already be out of its list. The type's own free function runs first, because it
// still needs the data block to reach the arrays inside it.
void GFX_FreeData(EffectRecord* e) {
    if (!e) return;
    if (e->uc_Type >= 1 && e->uc_Type <= GFX_C_NumberOfTypes) {
        const GFX_tdst_Type& t = GFX_gast_Types[e->uc_Type];
        if (t.pfn_Free && e->p_Data) t.pfn_Free(e);
    }
    OBJ_Free(e->p_Data);
    OBJ_Free(e);
}

void GFX_Unlink(EffectRecord** list, int32_t id) {
    // Cleared before the search, and even if the id is not found, so the pointer cannot outlive a
    // record freed here.
    GFX_gpst_CurrentEffect = nullptr;
    if (!list) return;
    for (EffectRecord** link = list; *link; link = &(*link)->pst_Next) {
        if ((*link)->uw_Id != id) continue;
        EffectRecord* e = *link;
        *link = e->pst_Next;
        GFX_FreeData(e);
        return;
    }
}

// Returns 1 if a flare was only asked to end and is still in the list, and 0 if the effect was
// unlinked or there was none.
int32_t GFX_Destroy(EffectRecord** list, EffectRecord* effect) {
    if (!effect) return 0;
    if (FlareEffect* f = DeferredFlare(effect)) {
        AskFlareToEnd(f);
        return 1;
    }
    GFX_gpst_CurrentEffect = effect;
    GFX_Unlink(list, effect->uw_Id);
    return 0;
}

// Mode 20 keeps the effects whose owner does not carry the CannotActivate flag; effects without an
// owner go. Any other mode empties the list. Flares are freed at once here, even those that ask
// for a delayed removal.
void GFX_RemoveAll(EffectRecord** list, uint32_t mode) {
    if (list) {
        for (EffectRecord** link = list; *link;) {
            EffectRecord* e = *link;
            const bool keep = mode == 20 && e->pst_Owner && !(e->pst_Owner->ul_StatusFlags & OBJ_C_StatusFlag_CannotActivate);
            if (keep) {
                // Moves on only when an effect is kept. After a removal link already points at the
                // following effect.
                link = &e->pst_Next;
                continue;
            }
            *link = e->pst_Next;
            GFX_FreeData(e);
        }
    }
    GFX_gpst_CurrentEffect = nullptr;
}

// Sets every bit of ul_WrittenMask in each map display of the list; other types are left alone.
void GFX_ClearType16Refs(EffectRecord** list) {
    for (EffectRecord* e = list ? *list : nullptr; e; e = e->pst_Next) {
        if (e->uc_Type == 16 && e->p_Data) static_cast<MapDisplayEffect*>(e->p_Data)->ul_WrittenMask = 0xFFFFFFFFu;
    }
}

// Sets or clears one of the 16 flag bits. A bit number outside 0 to 15 changes nothing, but the
// effect is still returned; null means that the id was not found.
EffectRecord* GFX_SetFlag(EffectRecord** list, int32_t id, int32_t bit, int32_t on) {
    EffectRecord* e = Lookup(list, id);
    if (!e || bit < 0 || bit > 15) return e;
    const auto mask = static_cast<uint16_t>(1u << bit);
    e->uw_Flags = on ? static_cast<uint16_t>(e->uw_Flags | mask) : static_cast<uint16_t>(e->uw_Flags & ~mask);
    return e;
}

void GFX_SetTextureFromObject(EffectRecord** list, int32_t id, GraphicObject* material) {
    // Only stores the pointer. GFX_RenderAll puts it on the temporary object just before the
    // effect is drawn.
    if (EffectRecord* e = Lookup(list, id)) e->pst_Material = material;
}

// ------------------------------------------------------------------ parameters

float GFX_GetFloatParam(EffectRecord** list, int32_t id, int32_t index) {
    const EffectRecord* e = Lookup(list, id);
    const int32_t desc = e ? Descriptor(e, index, kFloat) : -1;
    if (desc < 0 || (desc & GFX_C_Desc_Own)) return 0.0f;
    float f;
    std::memcpy(&f, FieldOf(e, desc), sizeof f);
    return f;
}

// Takes the float as raw bits and stores them unchanged, without any conversion.
void GFX_SetFloatParam(EffectRecord** list, int32_t id, int32_t index, uint32_t bits) {
    const EffectRecord* e = Lookup(list, id);
    const int32_t desc = e ? Descriptor(e, index, kFloat) : -1;
    if (desc < 0) return;
    if (desc & GFX_C_Desc_Own) {
        // The setter gets the full index, such as 10003, not the place in the run.
        if (auto set = GFX_gast_Types[e->uc_Type].pfn_SetFloat) set(e->p_Data, index, bits);
        return;
    }
    std::memcpy(FieldOf(e, desc), &bits, sizeof bits);
}

int32_t GFX_GetIntParam(EffectRecord** list, int32_t id, int32_t index) {
    const EffectRecord* e = Lookup(list, id);
    const int32_t desc = e ? Descriptor(e, index, kInt) : -1;
    if (desc < 0 || (desc & GFX_C_Desc_Own)) return 0;
    const uint8_t* p = FieldOf(e, desc);
    // Narrow fields are read with their sign: a byte of 0xFF comes back as -1, not 255.
    if (desc & GFX_C_Desc_Byte) return static_cast<int8_t>(*p);
    if (desc & GFX_C_Desc_Word) {
        int16_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    int32_t l;
    std::memcpy(&l, p, sizeof l);
    return l;
}

// Narrow fields keep only the low bits of value: 300 written to a byte leaves 44.
void GFX_SetIntParam(EffectRecord** list, int32_t id, int32_t index, int32_t value) {
    const EffectRecord* e = Lookup(list, id);
    const int32_t desc = e ? Descriptor(e, index, kInt) : -1;
    if (desc < 0) return;
    if (desc & GFX_C_Desc_Own) {
        if (auto set = GFX_gast_Types[e->uc_Type].pfn_SetInt) set(e->p_Data, index, value);
        return;
    }
    uint8_t* p = FieldOf(e, desc);
    if (desc & GFX_C_Desc_Byte) {
        *p = static_cast<uint8_t>(value);
    } else if (desc & GFX_C_Desc_Word) {
        const auto w = static_cast<int16_t>(value);
        std::memcpy(p, &w, sizeof w);
    } else {
        std::memcpy(p, &value, sizeof value);
    }
}

// Returns a pointer into the effect's own data, so writing through it changes the effect, and it
// is valid only until the effect is freed. A vector with its own setter has no such address and
// gives null.
MATH_tdst_Vector* GFX_GetRefParam(EffectRecord** list, int32_t id, int32_t index) {
    const EffectRecord* e = Lookup(list, id);
    const int32_t desc = e ? Descriptor(e, index, kVector) : -1;
    if (desc < 0 || (desc & GFX_C_Desc_Own)) return nullptr;
    return reinterpret_cast<MATH_tdst_Vector*>(FieldOf(e, desc));
}

// Copies the vector into the data, or hands it to the type's setter; a null value is ignored.
void GFX_SetRefParam(EffectRecord** list, int32_t id, int32_t index, const MATH_tdst_Vector* value) {
    const EffectRecord* e = Lookup(list, id);
    const int32_t desc = e ? Descriptor(e, index, kVector) : -1;
    if (desc < 0 || !value) return;
    if (desc & GFX_C_Desc_Own) {
        if (auto set = GFX_gast_Types[e->uc_Type].pfn_SetVector) set(e->p_Data, index, value);
        return;
    }
    std::memcpy(FieldOf(e, desc), value, sizeof(MATH_tdst_Vector));
}

// Stores the pointer, not the object. The own-setter flag needs no test, because the only object
// run, that of type 26, consists of plain fields.
void GFX_SetObjectParam(EffectRecord** list, int32_t id, int32_t index, OBJ_tdst_GameObject* object) {
    const EffectRecord* e = Lookup(list, id);
    const int32_t desc = e ? Descriptor(e, index, kObject) : -1;
    if (desc < 0) return;
    std::memcpy(FieldOf(e, desc), &object, sizeof object);
}

// ------------------------------------------------------------------ frame passes

void GFX_RenderAll(EffectRecord** list, int32_t mode) {
    // Draws one list, with mode deciding the display flags. The stack is suspended and the flags
    // are changed along the way, so there must be no early return between here and the restoring
    // code at the end.
    DisplayRecord* d = CurrentDisplay;
    if (!list || !*list || !d) return;
    GFX_gppst_RenderList = list;
    const uint32_t saved_state = d->ul_DisplayFlags;
    const uint32_t saved_draw = d->ul_CurrentDrawFlags;
    // Starts from the default draw flags with the shadow bit off, for the length of this pass
    // only.
    d->ul_CurrentDrawFlags = d->ul_DefaultDrawFlags & ~kDrawShadowBit;

    DSP_tdst_MatrixStack* stack = &d->st_MatrixStack;
    DSP_MatrixStack_Suspend(stack);
    d->st_Driver.pfn_SetWorldMatrix(stack->pst_Top);
    d->pst_CurrentGO = GFX_gpst_TempObject;
    d->pst_OverlayMaterial = nullptr;

    // With saved flags of 0x1, mode 0 ends up with a base of 0x9 and every other mode with 0x5.
    // Mode 1 also sets the defer flag, which is cleared again at the end.
    uint32_t base = saved_state | kStateAllInOrder;
    if (mode == 1) {
        RLIST_SetDeferFlag();
    } else if (mode == 0) {
        d->ul_DisplayFlags |= kStateDrawNow;
        base = d->ul_DisplayFlags;
    }
    g_RenderStateMgr.ResetStateBits();

    for (EffectRecord* e = *list; e;) {
        // Read first, because e may be freed below or during its own drawing.
        EffectRecord* next = e->pst_Next;
        // Counts down for every effect in the list, including inactive ones that are not drawn.
        e->f_LifeTime -= TIM_gf_FrameTime;
        if (e->f_LifeTime <= 0.0f) {
            if (FlareEffect* f = DeferredFlare(e)) {
                // The flare is not unlinked, so it carries on to the drawing code below and can
                // end in its own way.
                AskFlareToEnd(f);
            } else {
                GFX_gpst_CurrentEffect = e;
                GFX_Unlink(list, e->uw_Id);
                e = next;
                continue;
            }
        }
        // An effect that is finished but lacks the auto-remove flag stays in the list undrawn
        // until it is removed by a call.
        if ((e->uw_Flags & GFX_Flag_Finished) && (e->uw_Flags & GFX_Flag_AutoRemove)) {
            GFX_gpst_CurrentEffect = e;
            GFX_Unlink(list, e->uw_Id);
            e = next;
            continue;
        }
        if ((e->uw_Flags & GFX_Flag_Active) && !(e->uw_Flags & GFX_Flag_Finished)) {
            // The effects draw through the one temporary object, so its material has to be changed
            // for each of them.
            if (GFX_gpst_TempObject) GFX_gpst_TempObject->pst_Base->pst_Visual->pst_Material = e->pst_Material;
            if (mode != 0) {
                // Set afresh from base for each effect, so one effect's choice does not carry over
                // to the next.
                d->ul_DisplayFlags = base;
            } else if (!(e->uw_Flags & GFX_Flag_DrawSelect)) {
                // In mode 0 two flags pick the bits: without DrawSelect 0x200 is off, with
                // DrawSelect alone it is on, and with both it stays as it was saved while 0x4 is
                // added.
                d->ul_DisplayFlags = base & ~kStateSceneAlt;
            } else if (!(e->uw_Flags & GFX_Flag_DrawAlt)) {
                d->ul_DisplayFlags = base | kStateSceneAlt;
            } else {
                d->ul_DisplayFlags = base | kStateAllInOrder;
            }
            GFX_gpst_CurrentEffect = e;
            // A type number beyond the table falls back to row 0, which has no render function, so
            // nothing is drawn.
            const GFX_tdst_Type& t = GFX_gast_Types[e->uc_Type <= GFX_C_NumberOfTypes ? e->uc_Type : 0];
            // Copied before the render call, since e may no longer exist when the type is tested
            // after it.
            const uint8_t type = e->uc_Type;
            if (t.pfn_Render) {
                // A flare may unlink itself while it draws: nothing of e is read after a false-free render.
                const bool running = t.pfn_Render(e);
                // The flag takes effect in the next pass, which removes or skips the effect.
                // Flares do not use the result, so e is not touched after they draw.
                if (!running && t.b_ResultUsed) e->uw_Flags |= GFX_Flag_Finished;
            }
            // Sets the world matrix again after an object redraw, so the next effect starts from
            // the first matrix of the stack.
            if (type == 17) d->st_Driver.pfn_SetWorldMatrix(&stack->ast_Matrix[0]);
        }
        e = next;
    }

    // Puts back the flags saved at the top, then resumes the stack before its top matrix is read
    // for the driver.
    d->ul_CurrentDrawFlags = saved_draw;
    d->ul_DisplayFlags = saved_state;
    DSP_MatrixStack_Resume(stack);
    d->st_Driver.pfn_SetWorldMatrix(stack->pst_Top);
    if (mode == 1) RLIST_ClearDeferFlag();
}

void GFX_PostPass(EffectRecord** list) {
    DisplayRecord* d = CurrentDisplay;
    if (!list || !d) return;
    DSP_tdst_MatrixStack* stack = &d->st_MatrixStack;
    DSP_MatrixStack_Suspend(stack);
    // The shared pointer is itself the loop variable, so each flare is tested as the current
    // effect, and it is null when the loop ends. Code called from here must not change it, or the
    // walk would jump.
    for (GFX_gpst_CurrentEffect = *list; GFX_gpst_CurrentEffect;
         GFX_gpst_CurrentEffect = GFX_gpst_CurrentEffect->pst_Next) {
        EffectRecord* e = GFX_gpst_CurrentEffect;
        // Only flares of types 4 and 5 that are active and not finished are tested.
        if ((e->uc_Type == 4 || e->uc_Type == 5) && (e->uw_Flags & GFX_Flag_Active) &&
            !(e->uw_Flags & GFX_Flag_Finished) && e->p_Data)
            GFX_FlarePostTest(static_cast<FlareEffect*>(e->p_Data));
    }
    DSP_MatrixStack_Resume(stack);
}

// ------------------------------------------------------------------ screen helpers

GFX_tdst_Screen GFX_GetScreen() {
    // Gives the size first and then the viewport's corner, or all zeros while there is no display,
    // so callers that divide by the size need to check it.
    const DisplayRecord* d = CurrentDisplay;
    if (!d) return {0.0f, 0.0f, 0.0f, 0.0f};
    const DisplayCamera& c = d->st_Camera;
    return {c.f_Width, c.f_Height, static_cast<float>(c.l_ViewportX), static_cast<float>(c.l_ViewportY)};
}

uint32_t GFX_AlphaByte(float alpha) {
    if (alpha <= 0.0f) return 0;
    if (alpha >= 1.0f) return 255;
    return static_cast<uint32_t>(alpha * 255.0f);
}
