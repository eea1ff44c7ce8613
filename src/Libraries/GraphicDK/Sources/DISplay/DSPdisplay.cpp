/*
 * Owns the display record and drives the renderer through the record's table of driver functions.
 * A record is created, its driver table filled, a window attached and then a world; after that
 * each frame runs between DSP_BeginFrame and DSP_EndFrame. CurrentDisplay is shared state: the
 * main calls set it to the display they work on, and the small services without a display argument
 * act on it, doing nothing when it is null. Changing the window goes through the same attach and
 * detach calls, with a flag that keeps the device and the world alive meanwhile.
 */
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/LOD/LODobject.h"

#include <algorithm>

#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPtextures.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCgamesettings.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"
#include "Source/PCGraphics/PCRender.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"

DisplayRecord* CurrentDisplay = nullptr;

namespace {

constexpr uint32_t kTextureCount = 500;
constexpr uint32_t kPaletteCount = 150;
constexpr uint32_t kUploadWord1 = 1024;
constexpr uint32_t kMainBudget = 0x1000000;  // 16 MB
constexpr uint32_t kAltBudget = 0x80000;     // 512 KB
constexpr int32_t kDefaultWidth = 800;
constexpr int32_t kDefaultHeight = 600;

// Raised by DSP_SetWindow while it attaches: a re-attach then keeps the device.
bool g_attaching = false;

// The slots the PC driver answers itself.
void* CreateData(DisplayRecord*) { return nullptr; }
void ReleaseData(void*) {}
int32_t WindowAttached(void*, DisplayRecord*) { return 0; }
int32_t AfterInit(DisplayRecord*, uint32_t, uint32_t) { return 0; }
int32_t TextureCreateAlt(DisplayRecord*, TextureListEntry*, TextureFileDesc*, int32_t) { return 0; }
// Fills a slot of the table so that it does not stay null.
void Reserved() {}

void FreeLineList(DisplayRecord* d) {
    // The list owns its points, so they go first. Clearing the pointer lets DSP_FreeLineList and
    // the destruction of the record both call this.
    if (!d->pst_LineList) return;
    OBJ_Free(d->pst_LineList->dst_Points);
    OBJ_Free(d->pst_LineList);
    d->pst_LineList = nullptr;
}

}  // namespace

// ------------------------------------------------------------------ modules

void DSP_InitModules() {
    MATH_InitFastInvTable();
    MATH_InitFastSqrtTable();
    MATH_InitFastInvSqrtTable();
    MATH_InitSinTable();
    GOBJ_InitTypeTable();
    MTL_InitModule();
    LGT_InitModule();
    MESH_InitModule();
    LOD_InitModule();
    GOBJ_InitType6();
    GOBJ_InitType7();
    TXO_InitModule();
    PART_InitModule();
    TEX_InitList();
    TEX_ProcInitKinds();
    RLIST_Init();
    GOBJ_InitType12();
    GOBJ_InitType13();
}

void DSP_CloseModules() {
    // The procedural textures go first and the texture list last, so the list is still open while
    // they are freed.
    TEX_ProcFreeForDisplay(nullptr);
    TXO_CloseModule();
    GFX_CloseModule();
    TEX_CloseList();
}

// ------------------------------------------------------------------ records

DisplayRecord* DSP_CreateDisplayData() {
    auto* d = OBJ_New<DisplayRecord>();
    d->ul_DefaultDrawFlags = DSP_C_DefaultDrawFlags;
    d->ul_CurrentDrawFlags = DSP_C_DefaultDrawFlags;
    DSP_ScreenFitInit(&d->st_ScreenFit);
    DSP_CameraInit(&d->st_Camera);
    DSP_MatrixStack_Create(&d->st_MatrixStack);
    LGT_InitList(&d->st_LightList, DSP_C_MaxLights);
    LGT_InitList(&d->st_AmbientZones, DSP_C_MaxAmbientZones);
    // Points into the record itself, as do the top of the matrix stack and, within the work
    // buffer, the colour pointer. A display record must therefore not be copied or moved by value:
    // the copy would still point into the old one.
    d->st_SelectedLights.dpst_Light = d->st_SelectedLights.apst_Table;
    d->aul_UploadSettings[0] = DSP_C_Upload_Base;
    d->aul_UploadSettings[1] = kUploadWord1;
    d->aul_UploadSettings[2] = kMainBudget;
    d->aul_UploadSettings[5] = kAltBudget;
    d->pst_WorkBuffer = OBJ_New<DSP_tdst_WorkBuffer>();
    d->pst_WorkBuffer->pul_Colors = d->pst_WorkBuffer->aul_Colors;
    return d;
}

void DSP_DestroyDisplayData(DisplayRecord* display) {
    if (!display) return;
    // The display is made current for the calls below, and afterwards none is current, even if
    // another one was before. Neither the window nor the driver is closed here, so
    // DSP_DetachWindow has to come first.
    CurrentDisplay = display;
    FreeLineList(display);
    DSP_MatrixStack_Close(&display->st_MatrixStack);
    LGT_FreeList(&display->st_LightList);
    LGT_FreeList(&display->st_AmbientZones);
    OBJ_Free(display->pst_WorkBuffer);
    OBJ_Free(display);
    CurrentDisplay = nullptr;
}

// Must run before a window is attached, because DSP_AttachWindow calls the table's functions
// without a test for null. Both world matrix slots get the same function.
int32_t Xbox_FillDriverTable(DisplayRecord* display, void*) {
    DisplayDriverTable& t = display->st_Driver;
    t.pfn_CreateData = CreateData;
    t.pfn_ReleaseData = ReleaseData;
    t.pfn_Init = Xbox_l_Init;
    t.pfn_Close = Xbox_l_Close;
    t.pfn_WindowAttached = WindowAttached;
    t.pfn_Clear = Xbox_v_Clear;
    t.pfn_DrawRect2D = Xbox_v_DrawRect2D;
    t.pfn_Flip = Xbox_v_Flip;
    t.pfn_SetWorldMatrix = Xbox_v_SetWorldMatrix;
    t.pfn_SetCamera = Xbox_v_SetCamera;
    t.pfn_DrawElement = Xbox_l_DrawElement;
    t.pfn_Request = Xbox_l_Request;
    t.pfn_SetBlendMode = Xbox_v_SetBlendMode;
    t.pfn_DrawSprites = Xbox_l_DrawSprites;
    t.pfn_AfterInit = AfterInit;
    t.pfn_TextureCreate = Xbox_l_TextureCreate;
    t.pfn_TextureCreateAlt = TextureCreateAlt;
    t.pfn_PaletteSet = Xbox_l_PaletteSet;
    t.pfn_TextureSetPalette = Xbox_l_TextureSetPalette;
    t.pfn_Reserved = Reserved;
    t.pfn_TextureDelete = Xbox_l_TextureDelete;
    t.pfn_PaletteDelete = Xbox_l_PaletteDelete;
    t.pfn_SetRenderTarget = Xbox_v_SetRenderTarget;
    t.pfn_SetWorldMatrix2 = Xbox_v_SetWorldMatrix;
    return 1;
}

// ------------------------------------------------------------------ window

int32_t DSP_AttachWindow(DisplayRecord* display, void* window) {
    CurrentDisplay = display;
    bool reattach = false;
    // An old window is released first. Whether that also closes the device depends on g_attaching,
    // which DSP_DetachWindow tests.
    if (display->h_Window) {
        DSP_DetachWindow(display);
        reattach = true;
    }
    display->h_Window = window;
    int32_t width = kDefaultWidth, height = kDefaultHeight;
    // Without game settings the picture is 800 x 600; the size is not asked from the window.
    if (GameSettingsMgr* settings = PC_GetGameSettings()) {
        width = settings->m.st_Video.l_Width;
        height = settings->m.st_Video.l_Height;
    }
    display->l_Width = width;
    display->l_Height = height;
    const int32_t larger = std::max(width, height);
    // Maps the larger side to 255: at 800 x 600 the scale is 255 / 800 = 0.31875. A size of 0
    // gives 0 instead of a division by zero.
    display->f_ScreenScale = larger > 0 ? 255.0f / static_cast<float>(larger) : 0.0f;
    DSP_CameraSetupScreen(&display->st_ScreenFit, &display->st_Camera, width, height);
    // A window swap keeps the running device, so the driver is not initialised again. A first
    // window still goes on to the initialisation, even when it comes through DSP_SetWindow.
    if (reattach && g_attaching) return 1;
    const int32_t status = display->st_Driver.pfn_Init(window, display);
    // Runs whatever the initialisation returned; the caller gets the status of the initialisation
    // only.
    display->st_Driver.pfn_AfterInit(display, kTextureCount, kPaletteCount);
    return status;
}

int32_t DSP_DetachWindow(DisplayRecord* display) {
    CurrentDisplay = display;
    display->h_Window = nullptr;
    // During a swap only the handle is forgotten. Otherwise the world is detached before the
    // driver closes, so its procedural textures are freed while the device still exists.
    if (g_attaching) return 1;
    DSP_DetachWorld(display);
    return display->st_Driver.pfn_Close(display);
}

int32_t DSP_SetWindow(DisplayRecord* display, void* window) {
    CurrentDisplay = display;
    g_attaching = true;
    DSP_AttachWindow(display, window);
    g_attaching = false;
    // The world is still attached here because the raised flag made DSP_DetachWindow return early.
    // It is kept in a local, as the detach below clears the field.
    WOR_tdst_World* world = display->pst_AttachedWorld;
    DSP_DetachWorld(display);
    // The world comes back only when the driver answers with something other than 0; after a 0 the
    // display has no world.
    if (!display->st_Driver.pfn_WindowAttached(window, display)) return 0;
    DSP_AttachWorld(display, world);
    return 1;
}

// ------------------------------------------------------------------ world

int32_t DSP_AttachWorld(DisplayRecord* display, WOR_tdst_World* world) {
    if (!display) return 0;
    // The old world is detached even if it is the same one, which frees the display's procedural
    // textures. A null world is accepted and leaves the display empty.
    if (display->pst_AttachedWorld) DSP_DetachWorld(display);
    CurrentDisplay = display;
    display->pst_AttachedWorld = world;
    if (world) {
        // Textures are loaded only when the texture list reports a change, so attaching a world
        // again can skip the load.
        if (TEX_HasChanged()) DSP_LoadWorldTextures(display, world);
        WOR_ClearEffectObjects(world);
    }
    return 1;
}

int32_t DSP_DetachWorld(DisplayRecord* display) {
    CurrentDisplay = display;
    TEX_ProcFreeForDisplay(display);
    display->pst_AttachedWorld = nullptr;
    return 1;
}

// ------------------------------------------------------------------ frames

void DSP_BeginFrame(DisplayRecord* display) {
    CurrentDisplay = display;
    DisplayDriverTable& drv = display->st_Driver;
    // With this flag nothing is cleared, the fog is not sent and the frame is not counted, but
    // camera, matrix stack and lights are still prepared.
    if (!(display->ul_GlobalFlags & DSP_C_GlobalFlag_NoFrames)) {
        const uint32_t color = display->pst_AttachedWorld ? display->pst_AttachedWorld->ul_BackgroundColor : 0;
        if (display->ul_GlobalFlags & DSP_C_GlobalFlag_DepthClearOnly) {
            // The flag holds for one frame: it is dropped as soon as it is used, and the next
            // frame clears with 3 again.
            display->ul_GlobalFlags &= ~DSP_C_GlobalFlag_DepthClearOnly;
            drv.pfn_Clear(2, color);
        } else {
            drv.pfn_Clear(3, color);
        }
        drv.pfn_Request(1, reinterpret_cast<uintptr_t>(&display->st_Fog));
        ++display->ul_FrameCounter;
    }
    // The order matters: the driver needs the focal lengths computed here, and the stack copies
    // the view matrix, so that must be computed before DSP_MatrixStack_Init.
    DSP_CameraSetupScreen(&display->st_ScreenFit, &display->st_Camera, display->l_Width, display->l_Height);
    drv.pfn_SetCamera(&display->st_Camera);
    DSP_CameraComputeView(&display->st_Camera);
    DSP_MatrixStack_Init(&display->st_MatrixStack, &display->st_Camera.st_ViewMatrix);
    // Both lists start empty in each frame, so lights have to be added after this call.
    LGT_ResetList(&display->st_LightList);
    LGT_ResetList(&display->st_AmbientZones);
}

void DSP_EndFrame(DisplayRecord* display) {
    CurrentDisplay = display;
    // Comes before the flip so that its result belongs to this frame, and also runs when no flip
    // follows.
    if ((display->ul_GlobalFlags & DSP_C_GlobalFlag_EffectPostPass) && display->pst_AttachedWorld) {
        GFX_PostPass(&display->pst_AttachedWorld->pst_SceneEffects);
    }
    if (display->ul_GlobalFlags & (DSP_C_GlobalFlag_NoFrames | DSP_C_GlobalFlag_SkipFlip)) {
        // Skipping the flip holds for one frame, while the flag against frames stays until someone
        // else clears it.
        display->ul_GlobalFlags &= ~DSP_C_GlobalFlag_SkipFlip;
        return;
    }
    display->st_Driver.pfn_Flip();
}

// ------------------------------------------------------------------ small services

uint32_t DSP_DriverRequest(DisplayRecord* display, uint32_t request, uintptr_t parameter) {
    // A 0 can mean that there is no display or no driver function, or be the driver's own answer.
    if (!display || !display->st_Driver.pfn_Request) return 0;
    return display->st_Driver.pfn_Request(request, parameter);
}

void DSP_ResetLineList() {
    // Only the count goes back to 0; the buffers stay for the next lines.
    if (CurrentDisplay && CurrentDisplay->pst_LineList) CurrentDisplay->pst_LineList->ul_Count = 0;
}

void DSP_FreeLineList() {
    if (CurrentDisplay) FreeLineList(CurrentDisplay);
}

void DSP_SetCurrentObject(OBJ_tdst_GameObject* object) {
    if (CurrentDisplay) CurrentDisplay->pst_CurrentGO = object;
}

void DSP_SetShadowFlag(int on) {
    if (CurrentDisplay) CurrentDisplay->uc_ShadowFlag = on ? 1 : 0;
}

uint32_t DSP_GetFrameCounter() { return CurrentDisplay ? CurrentDisplay->ul_FrameCounter : 0; }

void DSP_ResetWorkBufferColors() {
    if (CurrentDisplay && CurrentDisplay->pst_WorkBuffer) {
        // Points the colours back at the buffer's own array. Whatever the pointer named before is
        // not freed.
        CurrentDisplay->pst_WorkBuffer->pul_Colors = CurrentDisplay->pst_WorkBuffer->aul_Colors;
    }
}

void DSP_ResetWorldTexturePass(DisplayRecord* display) {
    if (!display) return;
    display->al_UploadedCounts[0] = 0;
    display->al_UploadedCounts[1] = 0;
}
