/*
 * Culls boxes, spheres and game objects against one shared view volume, and uses the same tests to
 * hide what a camera inside a room cannot see of the neighbouring worlds. COL_SetupFrustum must
 * have filled the volume for the current camera before the world-space tests or
 * COL_FindCameraVolumes run; they read it without checking. A test returns 1 only when the shape
 * lies wholly beyond one plane, and 0 when it may be in view or its input is missing. The registry
 * holds the volumes of worlds and the portals joining them. COL_FindCameraVolumes picks the volume
 * around the eye, hides the drawables of the worlds behind its portals, then shows again those
 * seen through a portal, narrowing the shared volume for each portal and restoring it afterwards.
 */
#include "Libraries/ENGine/Sources/COLlision/COLview.h"

#include <algorithm>
#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABlist.h"
#include "PCShell/PClog.h"

// Holds one camera's planes at a time, in world space. COL_SetupFrustum is the one writer here, so
// narrowing to a portal replaces the volume for every later test until it is set up again.
COL_tdst_ViewVolume COL_gst_ViewVolume;

namespace {

// The side planes are always tested in this order of the camera's normals
// (4, 3, 1, 2), by the world test and the portal narrowing alike.
constexpr int kSideOrder[4] = {3, 2, 0, 1};
// The local box test takes them as 4, 1, 3, 2.
constexpr int kLocalOrder[4] = {3, 0, 2, 1};

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The corner of the box farthest along n, and the nearest.
MATH_tdst_Vector Far(const MATH_tdst_Vector& n, const MATH_tdst_Vector& lo, const MATH_tdst_Vector& hi) {
    // A zero component of n takes the low side; it adds nothing to the dot product, so either side
    // would do.
    return {n.x > 0 ? hi.x : lo.x, n.y > 0 ? hi.y : lo.y, n.z > 0 ? hi.z : lo.z};
}
MATH_tdst_Vector Near(const MATH_tdst_Vector& n, const MATH_tdst_Vector& lo, const MATH_tdst_Vector& hi) {
    return {n.x > 0 ? lo.x : hi.x, n.y > 0 ? lo.y : hi.y, n.z > 0 ? lo.z : hi.z};
}
// The far corner chosen by the stored sign bytes of a plane (0 axis, 1-4 normals).
MATH_tdst_Vector FarBySign(int plane, const MATH_tdst_Vector& lo, const MATH_tdst_Vector& hi) {
    // The sign bytes are only right for the planes of the last COL_SetupFrustum, which stores them
    // with the same "greater than 0" rule that Far uses. Each plane has three bytes, so plane 2
    // starts at byte 6.
    const uint8_t* s = &COL_gst_ViewVolume.auc_Sign[3 * plane];
    return {s[0] ? hi.x : lo.x, s[1] ? hi.y : lo.y, s[2] ? hi.z : lo.z};
}

// Tests the axis plane first, then the four sides. If even the corner farthest along a normal is
// short of the offset, the whole box is outside. With clip given, the nearest corner is tested as
// well to learn whether the plane cuts the box: with the axis (0,0,1), the eye at the origin,
// offset 0 and a box from z -2 to 5, the far value 5 keeps it and the near value -2 sets
// COL_C_Clip_BehindEye.
int BoxTest(const MATH_tdst_Vector& lo, const MATH_tdst_Vector& hi, uint8_t* clip) {
    const COL_tdst_ViewVolume& v = COL_gst_ViewVolume;
    // Cleared before any plane is tested, so flags of an earlier frame do not survive. On a return
    // of 1 the byte holds just what was found up to the rejecting plane.
    if (clip) *clip = 0;
    const MATH_tdst_Vector* planes[5] = {&v.st_Axis, &v.ast_Normal[kSideOrder[0]], &v.ast_Normal[kSideOrder[1]],
                                         &v.ast_Normal[kSideOrder[2]], &v.ast_Normal[kSideOrder[3]]};
    for (int p = 0; p < 5; ++p) {
        const MATH_tdst_Vector& n = *planes[p];
        if (Dot(n, Sub(Far(n, lo, hi), v.st_Eye)) < v.f_Offset) return 1;
        if (!clip) continue;
        const bool crosses = Dot(n, Sub(Near(n, lo, hi), v.st_Eye)) < v.f_Offset;
        if (p == 0 && crosses) *clip |= COL_C_Clip_BehindEye;
        if (p != 0 && crosses && !(*clip & COL_C_Clip_Side)) *clip |= COL_C_Clip_Side;
    }
    return 0;
}

int ObjectTest(OBJ_tdst_GameObject* o, bool with_flags) {
    // An object without a bounding volume or matrix counts as not outside, so it is not culled.
    if (!o || !o->pst_BV || !o->pst_Matrices) return 0;
    const float* bv = o->pst_BV;
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    if (OBJ_BV_GetType(bv) == OBJ_C_BV_Sphere) {
        const MATH_tdst_Vector local = {bv[0], bv[1], bv[2]};
        MATH_tdst_Vector centre;
        // The centre goes through the full transform without scale, and the radius is used as
        // stored.
        MATH_TransformVertexNoScale(&centre, &m, &local);
        return COL_SphereOutsideView(&centre, bv[3]);
    }
    // Box volumes are stored minimum corner first, unlike COL_tdst_Box. Only the translation is
    // added: the box stays aligned to the world axes however the object is turned.
    const MATH_tdst_Vector lo = {bv[0] + m.T.x, bv[1] + m.T.y, bv[2] + m.T.z};
    const MATH_tdst_Vector hi = {bv[3] + m.T.x, bv[4] + m.T.y, bv[5] + m.T.z};
    // This path moves the box relative to the eye and uses the stored sign bytes; it leaves the
    // object's clip flags untouched.
    if (!with_flags) {
        const MATH_tdst_Vector& eye = COL_gst_ViewVolume.st_Eye;
        const MATH_tdst_Vector rlo = Sub(lo, eye), rhi = Sub(hi, eye);
        return COL_RelativeBoxOutsideView(&rlo, &rhi);
    }
    // The animation data takes precedence over the visual as the place for the clip flags. With
    // neither, the pointer stays null and BoxTest does only the outside test. Spheres have
    // returned by now, so their flags are not written.
    uint8_t* clip = nullptr;
    if (ANI_tdst_Data* a = OBJ_pst_GetAnimData(o))
        clip = &a->uc_ClipFlags;
    else if (OBJ_tdst_Visual* vis = OBJ_pst_GetVisual(o))
        clip = &vis->uc_ClipFlags;
    return BoxTest(lo, hi, clip);
}

}  // namespace

void COL_SetupFrustum(const DisplayCamera* c) {
    if (!c) return;
    COL_tdst_ViewVolume& v = COL_gst_ViewVolume;
    // The camera's planes are in camera space; the camera matrix turns them into world directions.
    for (int i = 0; i < 4; ++i) MATH_TransformVector(&v.ast_Normal[i], &c->st_Matrix, &c->ast_Planes[i]);
    v.st_Eye = c->st_Matrix.T;
    v.st_Axis = MATH_GetRowK(&c->st_Matrix);
    // An orthographic view has no apex at the eye, so all five planes are pushed back along their
    // normals by size times scale. With 5 and 2 the offset is -10, and a point 8 units behind a
    // plane through the eye is still inside.
    v.f_Offset = (c->ul_Flags & DSP_C_CameraFlag_Perspective) ? 0.0f : -(c->f_OrthoSize * c->f_OrthoScale);
    const MATH_tdst_Vector* planes[5] = {&v.st_Axis, &v.ast_Normal[0], &v.ast_Normal[1], &v.ast_Normal[2],
                                         &v.ast_Normal[3]};
    for (int p = 0; p < 5; ++p) {
        v.auc_Sign[3 * p] = planes[p]->x > 0;
        v.auc_Sign[3 * p + 1] = planes[p]->y > 0;
        v.auc_Sign[3 * p + 2] = planes[p]->z > 0;
    }
}

int COL_BoxOutsideView(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max, uint8_t* clip) {
    if (!min || !max) return 0;
    return BoxTest(*min, *max, clip);
}

// The corners must already be relative to the eye, since it is not subtracted here. Otherwise the
// decision is that of BoxTest without clip flags.
int COL_RelativeBoxOutsideView(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max) {
    if (!min || !max) return 0;
    const COL_tdst_ViewVolume& v = COL_gst_ViewVolume;
    if (Dot(v.st_Axis, FarBySign(0, *min, *max)) < v.f_Offset) return 1;
    for (int i : kSideOrder) {
        if (Dot(v.ast_Normal[i], FarBySign(1 + i, *min, *max)) < v.f_Offset) return 1;
    }
    return 0;
}

// Only the four side planes are tested, against 0. The point tested is a corner of the cube around
// the sphere, not the sphere's own farthest point, so the test errs towards keeping: for n = (0.6,
// 0, 0.8) and r = 10 it allows 14 units beyond the plane instead of 10.
int COL_SphereOutsideView(const MATH_tdst_Vector* centre, float r) {
    if (!centre) return 0;
    const COL_tdst_ViewVolume& v = COL_gst_ViewVolume;
    for (int i : kSideOrder) {
        const MATH_tdst_Vector& n = v.ast_Normal[i];
        const MATH_tdst_Vector far = {centre->x + (n.x > 0 ? r : -r), centre->y + (n.y > 0 ? r : -r),
                                      centre->z + (n.z > 0 ? r : -r)};
        if (Dot(n, Sub(far, v.st_Eye)) < 0.0f) return 1;
    }
    return 0;
}

int COL_ObjectOutsideView(OBJ_tdst_GameObject* o) { return ObjectTest(o, true); }

int COL_ObjectOutsideViewNoFlag(OBJ_tdst_GameObject* o) { return ObjectTest(o, false); }

// Works from the given camera alone and does not read the shared volume, so narrowing to a portal
// does not affect it. The box is carried into camera space, which lets it turn with the object.
int COL_LocalBoxOutsideView(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Matrix* object,
                            const DisplayCamera* c) {
    if (!a || !b || !object || !c) return 0;
    MATH_tdst_Matrix to_camera;
    MATH_MulMatrixMatrix(&to_camera, object, &c->st_ViewMatrix);
    MATH_tdst_Vector corners[8];
    // The seed only has to be negative, because nothing but the sign of the maximum is used.
    float max_z = -10000.0f;
    for (int i = 0; i < 8; ++i) {
        // All eight combinations are built, so a and b may be any two opposite corners, in either
        // order.
        const MATH_tdst_Vector p = {(i & 1) ? a->x : b->x, (i & 2) ? a->y : b->y, (i & 4) ? a->z : b->z};
        MATH_TransformVertexNoScale(&corners[i], &to_camera, &p);
        max_z = std::max(max_z, corners[i].z);
    }
    // Camera space looks along +z, so a negative maximum means that every corner is behind the
    // eye.
    if (max_z < 0.0f) return 1;
    for (int k : kLocalOrder) {
        float best = -10000.0f;
        for (const MATH_tdst_Vector& p : corners) best = std::max(best, Dot(c->ast_Planes[k], p));
        if (best < 0.0f) return 1;
    }
    return 0;
}

// ------------------------------------------------------------------ portals

COL_tdst_VolumeRegistry COL_gst_VolumeRegistry;

namespace {

COL_tdst_VolumeRegistry& R() { return COL_gst_VolumeRegistry; }

// Recomputes the portal list of each volume from scratch. Links are portal indices held in a byte,
// so they go stale as soon as a portal changes slot, and a portal index must stay below 256.
// Worlds are matched by handle pointer; a portal with the same world on both sides is linked once.
void RebuildLinks() {
    for (int32_t v = 0; v < R().l_NbVolumes; ++v) {
        COL_tdst_WorldVolume& vol = R().ast_Volume[v];
        vol.uc_NbLinks = 0;
        for (int32_t p = 0; p < R().l_NbPortals; ++p) {
            const COL_tdst_PortalVolume& portal = R().ast_Portal[p];
            if (portal.pst_HandleA != vol.pst_Handle && portal.pst_HandleB != vol.pst_Handle) continue;
            if (vol.uc_NbLinks >= COL_C_MaxVolumeLinks) {
                PC_DebugPrintf("COL_VolumeRegistry: volume %d links more than %d portals; portal %d is left out\n", v,
                               COL_C_MaxVolumeLinks, p);
                continue;
            }
            vol.auc_Link[vol.uc_NbLinks++] = static_cast<uint8_t>(p);
        }
    }
}

// The pointer leads into the object's matrix, so a registered entry follows its owner without
// being updated. The entry must therefore be removed before the matrices go away.
const MATH_tdst_Vector* PositionOf(OBJ_tdst_GameObject* o) { return o && o->pst_Matrices ? &o->pst_Matrices[0].T : nullptr; }

// The box of an entry in world space.
bool EntryBox(const float* bv, const MATH_tdst_Vector* at, MATH_tdst_Vector* lo, MATH_tdst_Vector* hi) {
    if (!bv || !at) return false;
    *lo = {bv[0] + at->x, bv[1] + at->y, bv[2] + at->z};
    *hi = {bv[3] + at->x, bv[4] + at->y, bv[5] + at->z};
    return true;
}

WOR_tdst_World* WorldOf(LOA_tdst_Handle* h) {
    // Starts null so that a null handle yields a null world, which Drawables accepts.
    void* address = nullptr;
    if (h) LOA_GetHandleAddress(h, &address);
    return static_cast<WOR_tdst_World*>(address);
}

// Returns the world's cached list of objects that can be drawn, building it at the first call.
// Objects added to the world after that are not in the list, and the list keeps plain pointers to
// its objects.
COL_tdst_DrawableList* Drawables(WOR_tdst_World* w) {
    if (!w) return nullptr;
    if (w->pst_Volumes) return static_cast<COL_tdst_DrawableList*>(w->pst_Volumes);
    auto* list = OBJ_New<COL_tdst_DrawableList>();
    TAB_tdst_PFTable& all = w->st_AllWorldObjects;
    int32_t n = 0;
    // Counts free slots too, which gives an upper bound for the array.
    for (TAB_tdst_PFElem* e = all.p_Table; e && e < all.p_NextElem; ++e) ++n;
    list->dpst_Object = OBJ_NewArray<OBJ_tdst_GameObject*>(static_cast<size_t>(n));
    for (TAB_tdst_PFElem* e = all.p_Table; e && e < all.p_NextElem; ++e) {
        if (TAB_IsFreeSlot(e->p_Pointer)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        const uint32_t id = o->ul_IdentityFlags;
        // Takes objects with animation or a visual, but leaves out generated ones, so portal
        // culling does not touch their hidden flag.
        if ((id & (OBJ_C_IdentityFlag_Anims | OBJ_C_IdentityFlag_Visual)) && !(id & OBJ_C_IdentityFlag_Generated))
            list->dpst_Object[list->l_NbObjects++] = o;
    }
    w->pst_Volumes = list;
    return list;
}

void SetHidden(COL_tdst_DrawableList* list, bool hidden) {
    for (int32_t i = 0; list && i < list->l_NbObjects; ++i) {
        if (hidden)
            list->dpst_Object[i]->ul_StatusFlags |= COL_C_StatusFlag_Hidden;
        else
            list->dpst_Object[i]->ul_StatusFlags &= ~COL_C_StatusFlag_Hidden;
    }
}

// A zero vector is returned as it is instead of being divided by zero.
MATH_tdst_Vector Unit(const MATH_tdst_Vector& v) {
    const float l = std::sqrt(Dot(v, v));
    return l > 0.0f ? MATH_tdst_Vector{v.x / l, v.y / l, v.z / l} : v;
}

// Narrows the view volume to a portal's box: each side plane that does not
// already cut a corner off is turned to pass through the box's outermost
// corner. A box not wholly in front of the camera leaves the volume as it is.
void NarrowToPortal(const DisplayCamera* camera, const MATH_tdst_Vector& lo, const MATH_tdst_Vector& hi) {
    // Works on a copy, so the caller's camera keeps its planes; only the shared volume changes.
    DisplayCamera c = *camera;
    const MATH_tdst_Vector eye = c.st_Matrix.T, axis = MATH_GetRowK(&c.st_Matrix);
    MATH_tdst_Vector corners[8];
    for (int i = 0; i < 8; ++i) {
        const MATH_tdst_Vector p = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        // 0.3 is a cosine: one corner more than about 72 degrees off the view axis stops the
        // narrowing. Near or behind the eye the projected corners would no longer give usable side
        // planes.
        if (Dot(Unit(Sub(p, eye)), axis) < 0.3f) return;
        MATH_TransformVertex(&corners[i], &c.st_ViewMatrix, &p);
    }
    // Maps the steps to plane slots: steps 0 and 2 handle the planes across x, steps 1 and 3 those
    // across y. Each step seeks the corner farthest towards -x, -y, +x and +y in turn.
    constexpr int kNormal[4] = {3, 0, 2, 1};
    for (int k = 0; k < 4; ++k) {
        MATH_tdst_Vector& n = c.ast_Planes[kNormal[k]];
        const bool xz = k == 0 || k == 2;
        bool cuts = false;
        int best = 0;
        float best_value = 0.0f;
        for (int i = 0; i < 8; ++i) {
            // The axis this plane ignores is dropped before normalising, so corners are compared
            // by their angle in the plane's own cross-section.
            const MATH_tdst_Vector q = Unit(xz ? MATH_tdst_Vector{corners[i].x, 0, corners[i].z}
                                               : MATH_tdst_Vector{0, corners[i].y, corners[i].z});
            if (Dot(q, n) < 0.0f) cuts = true;
            const float value = k == 0 ? -q.x : k == 1 ? -q.y : k == 2 ? q.x : q.y;
            if (i == 0 || value > best_value) best = i, best_value = value;
        }
        // A corner already beyond this plane means the camera's view is tighter than the portal on
        // that side. Turning the plane out to that corner would widen the volume.
        if (cuts) continue;
        // The new normal is perpendicular to the corner's direction, so the plane holds both the
        // eye and the corner. For a corner at (-3, 0, 4), w is (-0.6, 0, 0.8) and step 0 gives n =
        // (0.8, 0, 0.6): the corner scores 0, a point straight ahead is positive and one far to
        // the -x side is negative.
        const MATH_tdst_Vector w = Unit(corners[best]);
        if (k == 0) n = {w.z, 0, -w.x};
        if (k == 1) n = {0, w.z, -w.y};
        if (k == 2) n = {-w.z, 0, w.x};
        if (k == 3) n = {0, -w.z, w.y};
    }
    COL_SetupFrustum(&c);
}

}  // namespace

// Takes one handle reference by key, which COL_VolumeRegistry_Remove gives back. The owner's
// bounding volume and position are kept as pointers taken now; an owner lacking either leaves an
// entry that the camera search skips.
void COL_VolumeRegistry_Add(uint32_t key, OBJ_tdst_GameObject* owner) {
    if (R().l_NbVolumes >= COL_C_MaxVolumes) {
        PC_DebugPrintf("COL_VolumeRegistry_Add: more than %d volumes; 0x%08X is refused\n", COL_C_MaxVolumes, key);
        return;
    }
    COL_tdst_WorldVolume& v = R().ast_Volume[R().l_NbVolumes++];
    // The slot may still hold a removed entry, whose links and pointers must not leak into the new
    // one.
    v = {};
    v.pst_Handle = LOA_GetHandleByKey(key);
    v.pst_BV = owner ? owner->pst_BV : nullptr;
    v.pst_Position = PositionOf(owner);
    v.pst_Owner = owner;
    // Links are rebuilt on each addition, so volumes and portals may be registered in any order.
    RebuildLinks();
}

void COL_VolumeRegistry_AddPair(uint32_t key_a, uint32_t key_b, OBJ_tdst_GameObject* owner) {
    if (R().l_NbPortals >= COL_C_MaxPortals) {
        PC_DebugPrintf("COL_VolumeRegistry_AddPair: more than %d portals; 0x%08X-0x%08X is refused\n", COL_C_MaxPortals,
                       key_a, key_b);
        return;
    }
    COL_tdst_PortalVolume& p = R().ast_Portal[R().l_NbPortals++];
    p = {LOA_GetHandleByKey(key_a), LOA_GetHandleByKey(key_b), owner ? owner->pst_BV : nullptr, PositionOf(owner), owner};
    // The new portal has to appear in the link lists of the volumes on both its sides.
    RebuildLinks();
}

// Removes the first entry that matches both key and owner; without a match nothing happens.
void COL_VolumeRegistry_Remove(uint32_t key, OBJ_tdst_GameObject* owner) {
    for (int32_t i = 0; i < R().l_NbVolumes; ++i) {
        COL_tdst_WorldVolume& v = R().ast_Volume[i];
        if (v.pst_Owner != owner || LOA_GetHandleKey(v.pst_Handle) != key) continue;
        // Done before the handle is released, so the current room does not keep a handle the
        // registry has given up.
        if (R().pst_CurrentRoom == v.pst_Handle) R().pst_CurrentRoom = nullptr;
        LOA_ReleaseHandle(v.pst_Handle);
        // The last entry fills the gap, so the order of volumes is not kept. Its link list moves
        // with it and portal indices are unchanged, so no rebuild is needed.
        v = R().ast_Volume[--R().l_NbVolumes];
        return;
    }
}

// The two keys must come in the order used when adding; a swapped pair does not match.
void COL_VolumeRegistry_RemovePair(uint32_t key_a, uint32_t key_b, OBJ_tdst_GameObject* owner) {
    for (int32_t i = 0; i < R().l_NbPortals; ++i) {
        COL_tdst_PortalVolume& p = R().ast_Portal[i];
        if (p.pst_Owner != owner || LOA_GetHandleKey(p.pst_HandleA) != key_a || LOA_GetHandleKey(p.pst_HandleB) != key_b)
            continue;
        LOA_ReleaseHandle(p.pst_HandleA);
        LOA_ReleaseHandle(p.pst_HandleB);
        p = R().ast_Portal[--R().l_NbPortals];
        // The last portal has moved into this slot, so links naming its old index would be wrong
        // without a rebuild.
        RebuildLinks();
        return;
    }
}

void COL_VolumeRegistry_Reset() {
    // Passing entry 0's own key and owner guarantees a match, so each round shrinks the count and
    // the loop ends. The owner is only compared, not dereferenced.
    while (R().l_NbVolumes) {
        COL_tdst_WorldVolume& v = R().ast_Volume[0];
        COL_VolumeRegistry_Remove(LOA_GetHandleKey(v.pst_Handle), v.pst_Owner);
    }
    while (R().l_NbPortals) {
        COL_tdst_PortalVolume& p = R().ast_Portal[0];
        COL_VolumeRegistry_RemovePair(LOA_GetHandleKey(p.pst_HandleA), LOA_GetHandleKey(p.pst_HandleB), p.pst_Owner);
    }
    R().pst_CurrentRoom = nullptr;
}

// The shared volume must already match this camera, as the portal boxes are tested against it
// before any narrowing.
void COL_FindCameraVolumes(DisplayCamera* camera, WOR_tdst_World* world) {
    if (!camera) return;
    const MATH_tdst_Vector eye = camera->st_Matrix.T;
    // inside keeps the last match only, so it is meaningful just when count is 1.
    int32_t inside = -1, count = 0;
    for (int32_t i = 0; i < R().l_NbVolumes; ++i) {
        const COL_tdst_WorldVolume& v = R().ast_Volume[i];
        if (!v.pst_BV || !v.pst_Position) continue;
        // Bounding boxes are relative to the owner's position, so the eye is moved into that
        // frame; the owner's rotation plays no part.
        const MATH_tdst_Vector rel = Sub(eye, *v.pst_Position);
        const MATH_tdst_Vector lo = {v.pst_BV[0], v.pst_BV[1], v.pst_BV[2]}, hi = {v.pst_BV[3], v.pst_BV[4], v.pst_BV[5]};
        if (INT_PointInBox(&lo, &hi, &rel)) inside = i, ++count;
    }
    if (count != 1) {
        // Outside every volume, or inside several: what the last room hid
        // is shown again.
        if (R().pst_CurrentRoom && world) {
            for (LST_tdst_Node* n = world->st_VisibleList.pst_First; n; n = n->pst_Next) {
                if (auto* o = static_cast<OBJ_tdst_GameObject*>(n->p_Data)) o->ul_StatusFlags &= ~COL_C_StatusFlag_Hidden;
            }
        }
        // Forgetting the room also keeps later calls outside any room from walking the visible
        // list again.
        R().pst_CurrentRoom = nullptr;
        return;
    }
    const COL_tdst_WorldVolume& room = R().ast_Volume[inside];
    R().pst_CurrentRoom = room.pst_Handle;
    WOR_tdst_World* here = WorldOf(room.pst_Handle);
    if (!here) return;
    COL_tdst_DrawableList* own = Drawables(here);

    // Portals are grouped by the world they lead to, because its objects must be hidden once and
    // then shown through any of its portals. Hiding them per portal would undo what an earlier
    // portal had shown.
    struct Neighbour {
        LOA_tdst_Handle* handle;
        int32_t portals[COL_C_MaxNeighbourPortals];
        bool in_view[COL_C_MaxNeighbourPortals];
        int32_t count;
        bool visible;
    } neighbours[COL_C_MaxNeighbours] = {};
    int32_t nb = 0;
    for (int32_t l = 0; l < room.uc_NbLinks; ++l) {
        const int32_t p = room.auc_Link[l];
        const COL_tdst_PortalVolume& portal = R().ast_Portal[p];
        // The portal was linked because one side is this room, so the other handle is the
        // neighbour.
        LOA_tdst_Handle* other = portal.pst_HandleA == room.pst_Handle ? portal.pst_HandleB : portal.pst_HandleA;
        Drawables(WorldOf(portal.pst_HandleA));
        Drawables(WorldOf(portal.pst_HandleB));
        int32_t k = 0;
        while (k < nb && neighbours[k].handle != other) ++k;
        if (k == nb) {
            if (nb >= COL_C_MaxNeighbours) {
                PC_DebugPrintf("COL_FindCameraVolumes: more than %d neighbouring worlds; portal %d is left out\n",
                               COL_C_MaxNeighbours, p);
                continue;
            }
            neighbours[nb++].handle = other;
        }
        Neighbour& n = neighbours[k];
        if (n.count >= COL_C_MaxNeighbourPortals) {
            PC_DebugPrintf("COL_FindCameraVolumes: more than %d portals towards one world; portal %d is left out\n",
                           COL_C_MaxNeighbourPortals, p);
            continue;
        }
        MATH_tdst_Vector lo{}, hi{};
        // A portal without a box or position counts as out of view and shows nothing.
        const bool in_view = EntryBox(portal.pst_BV, portal.pst_Position, &lo, &hi) && !COL_BoxOutsideView(&lo, &hi, nullptr);
        n.portals[n.count] = p;
        n.in_view[n.count++] = in_view;
        n.visible |= in_view;
    }
    for (int32_t k = 0; k < nb; ++k) {
        COL_tdst_DrawableList* list = Drawables(WorldOf(neighbours[k].handle));
        if (!list) continue;
        // Everything in the neighbour starts hidden; if none of its portals is in view, it stays
        // so.
        SetHidden(list, true);
        if (!neighbours[k].visible) continue;
        for (int32_t j = 0; j < neighbours[k].count; ++j) {
            if (!neighbours[k].in_view[j]) continue;
            const COL_tdst_PortalVolume& portal = R().ast_Portal[neighbours[k].portals[j]];
            MATH_tdst_Vector lo{}, hi{};
            if (!EntryBox(portal.pst_BV, portal.pst_Position, &lo, &hi)) continue;
            const DisplayCamera saved = *camera;
            NarrowToPortal(camera, lo, hi);
            for (int32_t i = 0; i < list->l_NbObjects; ++i) {
                OBJ_tdst_GameObject* o = list->dpst_Object[i];
                // Objects already shown through an earlier portal are skipped, so the portals of
                // one world add up. The test also rewrites the object's clip flags, measured
                // against the narrowed volume.
                if ((o->ul_StatusFlags & COL_C_StatusFlag_Hidden) && !COL_ObjectOutsideView(o))
                    o->ul_StatusFlags &= ~COL_C_StatusFlag_Hidden;
            }
            *camera = saved;
            // Puts the full camera's planes back; otherwise the next portal and all later tests
            // would see only through this one.
            COL_SetupFrustum(camera);
        }
    }
    // Done last, so the room's own objects end up shown even if a portal has this same world on
    // both sides.
    SetHidden(own, false);
}

// Frees the object array and leaves the record as an empty list; the record itself is not freed
// here. Drawables reuses any non-null list, so a world is scanned again only once its pst_Volumes
// is null.
void COL_FreeWorldDrawables(COL_tdst_DrawableList* list) {
    if (!list) return;
    OBJ_Free(list->dpst_Object);
    list->dpst_Object = nullptr;
    list->l_NbObjects = 0;
}
