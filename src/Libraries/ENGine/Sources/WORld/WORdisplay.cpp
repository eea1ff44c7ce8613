/*
 * Draws a world into a display, one view at a time. For each displayed view, WOR_DisplayWorld
 * loads the camera, then CollectLights rebuilds the light lists and fog tables and BlendFog
 * adjusts the collected fogs to the camera's position. WOR_DrawVisibleObjects next draws what
 * WOR_ComputeVisibility left unmarked, and queued elements, effects, screen passes and menus
 * follow. The fog tables are globals refilled for each view, and the index of the current volume
 * carries over from one view or frame to the next. Helpers that take no display argument read
 * CurrentDisplay, so it has to be set before they run.
 */
#include "Libraries/ENGine/Sources/WORld/WORdisplay.h"

#include <bit>
#include <cmath>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCGraphics/PCGlowQueue.h"
#include "Source/PCGraphics/PCOverlayBatchMgr.h"
#include "Source/ShadowMgr/ShadowMgr.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"
#include "Libraries/ENGine/Sources/COLlision/COLview.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFripple.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFshafts.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFtrail.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwater.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJskeleton.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCgamesettings.h"

uint32_t WOR_gi_FogVolumeCount = 0;
// Index into both fog tables, or -1 for none. Its old value is still needed when CollectLights
// starts, to find which object held the camera last time.
int32_t WOR_gi_CurrentFogVolume = -1;
// Shares its indices with WOR_gast_FogRecords: entry i is the object whose fog settings are in
// record i. Entries below WOR_gi_FogVolumeCount are the current ones.
OBJ_tdst_GameObject* WOR_gapst_FogVolumes[WOR_C_MaxFogVolumes];
DSP_tdst_FogRecord WOR_gast_FogRecords[WOR_C_MaxFogVolumes];

namespace {

constexpr uint32_t kStatusHideByScript = 0x20000;   // never drawn
constexpr uint32_t kStatusAlwaysLOD = 0x10000000;   // drawn whatever the view volume says
// Starting value for the smallest-volume search, so that the first volume holding the camera is
// accepted.
constexpr float kLargest = 3.4028e38f;
constexpr float kLinkRadius = 1.0f;
// Once the best link point is nearer than this, DistanceToward lets a still nearer one replace it
// even when both are in view.
constexpr float kNearLink = 2.5f;
constexpr uint32_t kGlowCaps = 0x10000000;
constexpr uint32_t kOverlayCaps = 0x800000;
constexpr uint32_t kSpecialCaps = 0x3;

LightRecord* LightOf(OBJ_tdst_GameObject* o) { return LGT_GetLight(o); }

MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The box of a volume relative to the object: its current box, or its
// reference box when the current volume is a sphere or a cylinder.
const float* BoxOf(const OBJ_tdst_GameObject* o) {
    if (!o->pst_BV) return nullptr;
    return OBJ_BV_GetType(o->pst_BV) == OBJ_C_BV_AABBox ? o->pst_BV : o->pst_BV + 6;
}

// A box list, when it has entries, decides alone: a camera outside all of its boxes is outside the
// volume, whatever the object's own box says. Without a list, the object's box is used, and an
// object with no bounding volume never holds the camera.
bool CameraInVolume(const OBJ_tdst_GameObject* o, const LightRecord* light, const MATH_tdst_Vector& camera) {
    if (const LGT_tdst_FogBoxList* boxes = light->pst_BoxList; boxes && boxes->ul_Count) {
        // The slot limit keeps the index inside the fixed arrays if the stored count is larger.
        for (uint32_t i = 0; i < boxes->ul_Count && i < LGT_C_FogListSlots; ++i) {
            MATH_tdst_Vector p;
            // Each box has its own matrix, which brings the camera into that box's space before
            // the corner test.
            MATH_TransformVertex(&p, &boxes->ast_Matrix[i], &camera);
            if (INT_PointInBox(&boxes->ast_Corner[i][0], &boxes->ast_Corner[i][1], &p)) return true;
        }
        return false;
    }
    const float* box = BoxOf(o);
    if (!box) return false;
    // Subtracting just the position is enough because the box is tested along the world axes; the
    // object's rotation plays no part.
    const MATH_tdst_Vector rel = Sub(camera, o->pst_Matrices[0].T);
    const MATH_tdst_Vector mn = {box[0], box[1], box[2]}, mx = {box[3], box[4], box[5]};
    return INT_PointInBox(&mn, &mx, &rel);
}

// Gives 0 for an object with no bounding volume, which makes it win the smallest-volume choice if
// its box list holds the camera.
float VolumeOf(const OBJ_tdst_GameObject* o) {
    const float* box = BoxOf(o);
    return box ? (box[3] - box[0]) * (box[4] - box[1]) * (box[5] - box[2]) : 0.0f;
}

// Refills the fog tables and appends to the display's light lists, which the caller must have
// reset. Among the fog volumes holding the camera the smallest becomes current, so a room inside a
// larger zone shows its own fog.
void CollectLights(WOR_tdst_World* world, DisplayRecord* d) {
    // Remembered as an object and not as an index, because the table is refilled below and the
    // same volume may land in another slot. The pointer is later compared but never dereferenced.
    OBJ_tdst_GameObject* previous =
        WOR_gi_CurrentFogVolume >= 0 && static_cast<uint32_t>(WOR_gi_CurrentFogVolume) < WOR_gi_FogVolumeCount
            ? WOR_gapst_FogVolumes[WOR_gi_CurrentFogVolume]
            : nullptr;
    WOR_gi_CurrentFogVolume = -1;
    WOR_gi_FogVolumeCount = 0;
    float smallest = kLargest;
    const MATH_tdst_Vector camera = d->st_Camera.st_Matrix.T;

    TAB_tdst_PFTable& lights = world->st_VisibleLights;
    for (TAB_tdst_PFElem* e = lights.p_Table; e && e < lights.p_NextElem; ++e) {
        if (TAB_IsFreeSlot(e->p_Pointer)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_Live)) continue;
        LightRecord* light = LightOf(o);
        if (!light) continue;
        const uint32_t kind = light->ul_Flags & 0xF;
        const bool on = light->ul_Flags & LGT_C_Flag_On;
        if (kind == LGT_C_Kind_Fog && on) {
            // The tables hold 16 volumes; further ones light the frame
            // without fog.
            if (WOR_gi_FogVolumeCount >= WOR_C_MaxFogVolumes) {
                light->uc_FogSlot = 0;
                continue;
            }
            const uint32_t index = WOR_gi_FogVolumeCount;
            DSP_tdst_FogRecord& fog = WOR_gast_FogRecords[index];
            fog = {};
            // Bit 0x4, set here for exclusive fogs, makes BlendFog leave the record as it is.
            fog.uc_Flags = (light->ul_Flags & LGT_C_Flag_Exclusive) ? 5 : 1;
            fog.f_Start = light->f_Near;
            fog.f_End = light->f_Far;
            fog.ul_Color = light->ul_Color;
            fog.f_Density = light->f_ParamA;
            if (CameraInVolume(o, light, camera)) {
                // DistanceToward reads this bit to learn whether the camera is also inside a
                // volume that is not the current one.
                light->uc_FogState |= 1;
                const float volume = VolumeOf(o);
                // With volumes of 1000 and 125 both holding the camera, the 125 one is chosen in
                // either order. On a tie the one collected first stays.
                if (volume < smallest) {
                    smallest = volume;
                    WOR_gi_CurrentFogVolume = static_cast<int32_t>(index);
                }
            } else {
                light->uc_FogState &= static_cast<uint8_t>(~1u);
            }
            light->uc_FogSlot = static_cast<uint8_t>(index);
            WOR_gapst_FogVolumes[index] = o;
            ++WOR_gi_FogVolumeCount;
        } else if (on && (light->ul_Flags & LGT_C_Flag_Paint) && kind != LGT_C_Kind_5 &&
                   !(o->ul_StatusFlags & kStatusHideByScript)) {
            LGT_AddToList(&d->st_LightList, o);
        } else if (kind == LGT_C_Kind_Fog && !on) {
            light->uc_FogSlot = 0;
        }
        // Switched-on ambient lights are the sources the vertex lighting
        // looks for around the objects it lights.
        if (on && kind == LGT_C_Kind_5) LGT_AddToList(&d->st_AmbientZones, o);
    }
    // When the camera is in no volume, the previous one stays current as long as it was collected
    // again. Its fog thus persists after the camera leaves, until another volume takes over or
    // this one drops out of the visible lights.
    if (WOR_gi_CurrentFogVolume < 0 && previous) {
        for (uint32_t i = 0; i < WOR_gi_FogVolumeCount; ++i) {
            if (WOR_gapst_FogVolumes[i] == previous) WOR_gi_CurrentFogVolume = static_cast<int32_t>(i);
        }
    }
}

// The distance of volume i's fog from the camera toward the current volume c.
float DistanceToward(DisplayRecord* d, uint32_t i, uint32_t c) {
    // Looks through volume i's links for points leading to volume c. The first match sets the
    // distance, measured along the line of sight; with no match, the result comes from the
    // influence tests at the end.
    DisplayCamera* cam = &d->st_Camera;
    const MATH_tdst_Vector eye = cam->st_Matrix.T;
    const MATH_tdst_Vector sight = MATH_GetRowK(&cam->st_Matrix);
    OBJ_tdst_GameObject* vi = WOR_gapst_FogVolumes[i];
    OBJ_tdst_GameObject* vc = WOR_gapst_FogVolumes[c];
    const LightRecord* li = LightOf(vi);
    const LGT_tdst_FogObjectList* links = li ? li->pst_ObjectList : nullptr;
    bool found = false, best_hidden = false;
    float best = 0.0f, d_value = 0.0f;
    for (uint32_t k = 0; links && k < links->ul_Count && k < LGT_C_FogListSlots; ++k) {
        void* linked = nullptr;
        LOA_GetHandleAddress(links->apst_Handle[k], &linked);
        // A volume can link to several others, and to the same one at several points; entries for
        // other volumes or with an unresolved handle are passed over.
        if (!linked || linked != vc) continue;
        const MATH_tdst_Vector& point = links->ast_Point[k];
        const MATH_tdst_Vector to = Sub(point, eye);
        const float distance = std::sqrt(Dot(to, to));
        const bool hidden = COL_SphereOutsideView(&point, kLinkRadius) != 0;
        if (!found) {
            found = true;
            d_value = Dot(to, sight) - links->af_Depth[k];
            best = distance;
            best_hidden = hidden;
            continue;
        }
        if (distance >= best) continue;
        // A nearer point replaces the best one if either is out of view or the best is already
        // close. Otherwise two visible points keep the earlier choice.
        if (hidden || best_hidden || best < kNearLink) {
            d_value = Dot(to, sight);
            best = distance;
            best_hidden = hidden;
        }
    }
    if (found) return d_value;
    const LightRecord* light = LightOf(vi);
    if (light && (light->uc_FogState & 1)) return LGT_TestSphereInfluence(cam, vc);
    return LGT_TestBoxInfluence(cam, vi);
}

// Changes the records in place, adding distances to their starts and ends, so it must run once
// after each CollectLights. The current volume's record stays untouched, and the view's fog is
// then copied from it.
void BlendFog(DisplayRecord* d) {
    const int32_t current = WOR_gi_CurrentFogVolume;
    for (uint32_t i = 0; i < WOR_gi_FogVolumeCount; ++i) {
        if (static_cast<int32_t>(i) == current) continue;
        DSP_tdst_FogRecord& fog = WOR_gast_FogRecords[i];
        if (fog.uc_Flags & 0x4) continue;
        // With no current fog to mix in, each fog is simply pushed away by the distance to its
        // volume.
        if (current < 0) {
            const float dist = LGT_TestBoxInfluence(&d->st_Camera, WOR_gapst_FogVolumes[i]);
            fog.f_Start += dist;
            fog.f_End += dist;
            continue;
        }
        const DSP_tdst_FogRecord& c = WOR_gast_FogRecords[current];
        const float dist = DistanceToward(d, i, static_cast<uint32_t>(current));
        // Up to this distance the current fog has not begun, so the other record keeps its own
        // settings.
        if (dist <= c.f_Start) continue;
        fog.f_Start += dist;
        fog.f_End += dist;
        // Distance over which the current fog would climb from 0 to 1. With start 10, end 110 and
        // density 0.5 it is 200, so at dist 50 f is 40 / 200 = 0.2 and w is 0.6. A zero density or
        // length gives f = 0 instead of a division by zero.
        const float span = c.f_Density > 0.0f ? (c.f_End - c.f_Start) / c.f_Density : 0.0f;
        float f = span != 0.0f ? (dist - c.f_Start) / span : 0.0f;
        if (f > c.f_Density) f = c.f_Density;
        // The mix reaches the current fog's colour and density in full once f is one third, well
        // before f reaches 1.
        float w = 3.0f * f;
        if (w > 1.0f) w = 1.0f;
        fog.ul_Color = MATH_BlendColor(fog.ul_Color, c.ul_Color, w);
        fog.f_Density = fog.f_Density + (c.f_Density - fog.f_Density) * w;
        // Pulls the ramp back so that it continues from what the current fog has built up. Going
        // on with f = 0.2 and dist 50, a fog from 10 to 50 of blended density 0.4 was moved to
        // 60..100; s is 0.2 * 40 / 0.4 + 10 = 30, giving 30..70. At 50 that ramp has risen to half
        // of 0.4, which is f again.
        const float s = (fog.f_Density != 0.0f ? f * (fog.f_End - fog.f_Start) / fog.f_Density : 0.0f) + c.f_Start;
        fog.f_Start -= s;
        fog.f_End -= s;
    }
}

// Each optional pass needs both the player's setting and the matching capability; the special pass
// needs both of its capability bits. The fade is drawn even when there are no settings.
void RendererPasses(DisplayRecord* d) {
    GameSettingsMgr* settings = PC_GetGameSettings();
    if (settings) {
        const GameSettingsVideo& video = settings->m.st_Video;
        const uint32_t caps = settings->m.ul_Capabilities;
        if (video.al_Option[GSM_OPT_COLOR_DIFFUSION] && (caps & kGlowCaps)) PCGlowQueue_RenderMask();
        if (video.al_Option[GSM_OPT_HALO_OCCLUSION] && (caps & kOverlayCaps)) PCOverlayBatchMgr_Render();
        if (video.al_Option[GSM_OPT_SPECIAL_PASS] && (caps & kSpecialCaps) == kSpecialCaps) PCSpecialPassMgr_Render();
    }
    PCGraphics_DrawFade(d);
}

void ScreenEffects(WOR_tdst_World* world, DisplayRecord* d) {
    if ((d->ul_GlobalFlags & DSP_C_GlobalFlag_NoScreenEffects) || !world->pst_ScreenEffects) return;
    DisplayDriverTable& drv = d->st_Driver;
    drv.pfn_Request(31, 0);
    if (!(d->ul_GlobalFlags & DSP_C_GlobalFlag_EffectPostPass)) drv.pfn_Clear(6, 0);
    // The effects are drawn with an identity camera, so the view's camera is kept here and put
    // back afterwards. Restoring it changes the record alone; WOR_DisplayWorld later reloads the
    // driver and matrix stack through WOR_SetCameraFromView.
    const DisplayCamera saved = d->st_Camera;
    MATH_SetIdentityMatrix(&d->st_Camera.st_Matrix);
    drv.pfn_SetCamera(&d->st_Camera);
    DSP_CameraComputeView(&d->st_Camera);
    DSP_MatrixStack_Init(&d->st_MatrixStack, &d->st_Camera.st_ViewMatrix);
    d->ul_DisplayFlags |= DSP_C_DisplayFlag_ScreenEffects;
    GFX_RenderAll(&world->pst_ScreenEffects, 1);
    d->ul_DisplayFlags &= ~DSP_C_DisplayFlag_ScreenEffects;
    d->st_Camera = saved;
    drv.pfn_Request(32, 0);
}

}  // namespace

// Works on CurrentDisplay and does nothing without one. The view matrix has to be computed before
// the matrix stack is initialised, since the stack starts from it.
void WOR_SetCameraFromView(WOR_tdst_View* view) {
    DisplayRecord* d = CurrentDisplay;
    if (!d || !view) return;
    DisplayCamera& cam = d->st_Camera;
    DSP_CameraSetFromMatrix(&cam, &view->st_CameraMatrix);
    cam.f_FieldOfView = view->f_FieldOfView;
    cam.f_ViewportOffsetX = view->af_Viewport[0];
    cam.f_ViewportOffsetY = view->af_Viewport[1];
    cam.f_ViewportScaleX = view->af_Viewport[2];
    cam.f_ViewportScaleY = view->af_Viewport[3];
    d->st_Driver.pfn_SetCamera(&cam);
    DSP_CameraComputeView(&cam);
    DSP_MatrixStack_Init(&d->st_MatrixStack, &cam.st_ViewMatrix);
}

// Estimates the object's size on screen as a level from 1 to 255, larger meaning bigger or nearer.
// Zero is never returned, because WOR_ComputeVisibility stores 0 for objects it rejects. An object
// with no bounding volume gets 1.
uint8_t WOR_ComputeLOD(OBJ_tdst_GameObject* object, WOR_tdst_View*, float squared_distance) {
    DisplayRecord* d = CurrentDisplay;
    if (squared_distance == 0.0f || !d) return 255;
    const float* bv = object->pst_BV;
    const float focal = d->st_Camera.f_FocalX;
    float size = 0.0f;
    if (bv) {
        if (OBJ_BV_GetType(bv) == OBJ_C_BV_Sphere) {
            const float r = focal * bv[3];
            size = r * r;
        } else {
            const float* box = (object->ul_IdentityFlags & OBJ_C_IdentityFlag_LargeVolume) ? bv + 12 : bv;
            const MATH_tdst_Vector diag = {box[3] - box[0], box[4] - box[1], box[5] - box[2]};
            size = focal * focal * Dot(diag, diag);
        }
    }
    const float larger = static_cast<float>(d->l_Width > d->l_Height ? d->l_Width : d->l_Height);
    const float scale = larger > 0.0f ? 255.0f / larger : 0.0f;
    // With focal 500, a box diagonal of 2, distance 20 and a larger screen side of 1000, the root
    // is 50 and the level about 12.75, stored as 12.
    float level = MATH_fFastSqrt(size / squared_distance) * scale;
    // Written as a negated test so that a NaN also becomes 255 before the conversion to an
    // integer.
    if (!(level <= 255.0f)) level = 255.0f;
    const uint32_t n = static_cast<uint32_t>(level);
    return (n & 0xFF) == 0 ? 1 : static_cast<uint8_t>(n);
}

// Decides what gets drawn through the Looked flag: it is set on every listed object first and
// cleared on those that pass, and WOR_DrawVisibleObjects skips any that still carry it. Distances
// are taken from view 0, while the outside-view test depends on the frustum set up for the view
// being drawn.
void WOR_ComputeVisibility(WOR_tdst_World* world, DisplayRecord*) {
    WOR_tdst_View* view0 = world->ul_NbViews ? &world->pst_View[0] : nullptr;
    const MATH_tdst_Vector eye = view0 ? view0->st_CameraMatrix.T : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    for (LST_tdst_Node* n = world->st_VisibleList.pst_First; n; n = n->pst_Next) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(n->p_Data);
        if (!o) continue;
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Looked;
        if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_Live) || (o->uc_ExtraFlags & OBJ_C_ExtraFlag_SkipDisplay)) continue;
        if (o->ul_StatusFlags & kStatusHideByScript) {
            o->uc_LOD = 0;
            continue;
        }
        const MATH_tdst_Vector p = Sub(o->pst_Matrices[0].T, eye);
        const float d2 = Dot(p, p);
        if (o->ul_StatusFlags & kStatusAlwaysLOD) {
            o->uc_LOD = WOR_ComputeLOD(o, view0, d2);
            o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Looked;
            continue;
        }
        const OBJ_tdst_Extended* ext =
            (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
        // An object with its own visibility distance skips the threshold and view tests. The value
        // is compared with the squared distance, so 2500 shows the object within 50 units. Values
        // below 1 count as not set.
        if (ext && ext->f_VisibilityDistance >= 1.0f &&
            std::bit_cast<int32_t>(ext->f_VisibilityDistance) != -1) {
            if (ext->f_VisibilityDistance > d2) {
                o->uc_LOD = WOR_ComputeLOD(o, view0, d2);
                o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Looked;
            } else {
                o->uc_LOD = 0;
            }
            continue;
        }
        // Uses the level left by the previous pass. With a threshold of 10, an object rejected
        // earlier has level 0; if it now measures 40 it is still held back once, then goes on to
        // the view test. One that keeps measuring below 10 is never drawn by this path, and -1
        // turns the check off.
        if (world->l_FadeThreshold != -1 && static_cast<int32_t>(o->uc_LOD) < world->l_FadeThreshold) {
            // Recomputed, but drawn from the next frame on.
            o->uc_LOD = WOR_ComputeLOD(o, view0, d2);
            continue;
        }
        if (COL_ObjectOutsideViewNoFlag(o)) {
            o->uc_LOD = 0;
            continue;
        }
        o->uc_LOD = WOR_ComputeLOD(o, view0, d2);
        o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Looked;
    }
}

void WOR_DrawVisibleObjects(WOR_tdst_World* world, DisplayRecord* display) {
    WOR_ComputeVisibility(world, display);
    for (LST_tdst_Node* n = world->st_VisibleList.pst_First; n;) {
        // Read before the modifiers and callbacks run, so the walk does not depend on this node
        // afterwards.
        LST_tdst_Node* next = n->pst_Next;
        auto* o = static_cast<OBJ_tdst_GameObject*>(n->p_Data);
        n = next;
        if (!o || (o->ul_StatusFlags & OBJ_C_StatusFlag_Looked)) continue;
        // Applied before the visual and animation data are fetched, and undone after drawing, so
        // each object's modifiers cover just its own draw.
        MDF_ApplyChainFlagged(o, MDF_C_DisplayPass);
        OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
        ANI_tdst_Data* anim = OBJ_pst_GetAnimData(o);
        // A visual with geometry takes precedence; the skeleton is drawn for objects without one,
        // between the two event callbacks.
        if (v && v->pst_GO) {
            display->p_CurrentObjectWord = o->pst_Base->pst_MaterialOverride;
            DSP_DrawObject(o);
        } else if (anim && anim->pst_ActionKit) {
            display->p_CurrentObjectWord = o->pst_Base->pst_MaterialOverride;
            AI_RunEventCallbacks(o, 0);
            ANI_DrawSkeletonBones(o);
            AI_RunEventCallbacks(o, 1);
        }
        MDF_UnapplyChainFlagged(o);
        display->p_CurrentObjectWord = nullptr;
        display->ul_GlobalFlags &= ~DSP_C_GlobalFlag_ClearBits;
    }
}

void WOR_DisplayWorld(WOR_tdst_World* world, DisplayRecord* display) {
    // Set even when display is null, which clears the main display before the early return.
    ENG_gpst_MainDisplay = display;
    if (!display) return;
    CurrentDisplay = display;
    DisplayDriverTable& drv = display->st_Driver;
    for (uint32_t i = 0; world && world->pst_View && i < world->ul_NbViews; ++i) {
        WOR_tdst_View* view = &world->pst_View[i];
        if (!(view->uc_Flags & WOR_C_ViewFlag_Displayed) || view->pst_Display != display) continue;
        world->pst_CurrentView = view;
        WOR_SetCameraFromView(view);
        // The frustum comes from the camera just loaded, and COL_SetupFrustum must follow it so
        // that the visibility tests work with this view.
        DSP_CameraComputeFrustum(&display->st_Camera);
        COL_SetupFrustum(&display->st_Camera);
        if (i != 0) drv.pfn_Clear(2, 0);
        // CollectLights appends to these lists, so without the reset lights from an earlier view
        // would remain in them.
        LGT_ResetList(&display->st_LightList);
        LGT_ResetList(&display->st_AmbientZones);
        CollectLights(world, display);
        BlendFog(display);
        // The view's fog: the zone holding the camera, or none.
        display->st_Fog = WOR_gi_CurrentFogVolume >= 0 ? WOR_gast_FogRecords[WOR_gi_CurrentFogVolume] : DSP_tdst_FogRecord{};

        COL_FindCameraVolumes(&display->st_Camera, world);
        MDF_Shadow_SubmitAll();
        MDF_RippleTexture_UpdateAll();
        MDF_WaterRipples_BeginFrame();

        display->uc_WorldDrawing = 1;
        WOR_DrawVisibleObjects(world, display);

        // Runs after the object loop, so the queued elements are drawn over a scene whose objects
        // are already in place.
        ShadowMgr_RenderReceivers();
        DSP_DrawQueuedSpecialElements();
        GFX_RenderAll(&world->pst_SceneEffects, 0);
        MDF_DrawMotionTrails();
        RLIST_FlushAll();
        GFX_RenderAll(&world->pst_LateEffects, 2);
        g_RenderStateMgr.ResetStateBits();
        MDF_LightShafts_DrawQueued();

        // Screen-wide passes come after all world drawing, and the menus last, so that they end up
        // on top.
        RendererPasses(display);
        ScreenEffects(world, display);
        if (g_pMenuSystem) g_pMenuSystem->m_PageStack.Draw();
    }
    // Leaves the display with view 0's camera, whichever view was drawn last. It has to come
    // before CurrentDisplay is cleared, or the call would do nothing.
    if (world && world->pst_View && world->ul_NbViews) WOR_SetCameraFromView(&world->pst_View[0]);
    CurrentDisplay = nullptr;
}
