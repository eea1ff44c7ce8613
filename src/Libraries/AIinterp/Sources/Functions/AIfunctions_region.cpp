// Object groups, regions and visibility.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_region.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/COLlision/COLview.h"
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Platform/Kernel/VirtualMemory.h"

using aiargs::TakeAddress;
using aiargs::TakeTarget;

// Keeps a registry of region objects and their members, and sets or clears status bits on the
// members of groups and regions. Both tables are packed arrays, and a member's extended data
// stores its region index and slot, so it is found without a search and a hole is filled from the
// end. Assignment places an object in the first region whose volume holds it; removal and
// unregistering repair the tables. The visibility pass gathers members, narrows the camera view
// blocker by blocker and marks the survivors. The node handlers at the end take arguments and call
// the matching _C bodies.
int32_t AI_gi_NbRegions;
OBJ_tdst_GameObject* AI_gapst_Regions[AI_C_MaxRegions];
int32_t AI_gai_RegionMemberCount[AI_C_MaxRegions];
// For region r, entries 0 to count - 1 are in use, and the entry at a member's slot must be that
// member. Table, count and the slots stored in the object have to change together.
OBJ_tdst_GameObject* AI_gapst_RegionMembers[AI_C_MaxRegions][AI_C_MaxRegionMembers];

namespace {

constexpr uint32_t kMarkedVisible = 0x20000;
constexpr uint32_t kNoRegionAssignment = 0x10000;
constexpr uint32_t kNoRegionSearch = 0x10000000;
constexpr uint32_t kNotDrawn = 0x200000;
constexpr float kBlockerMinCosine = 0.3f;

// Tests the identity flag before reading pst_Extended, so the slot and group helpers built on it
// accept null and objects without extended data.
OBJ_tdst_Extended* Ext(const OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
}

// The signed fields hold the 16 bits unchanged; the slot getters cast them back to unsigned.
// Without extended data nothing is stored.
void SetSlots(OBJ_tdst_GameObject* o, uint16_t region, uint16_t member) {
    if (OBJ_tdst_Extended* e = Ext(o)) {
        e->w_Index1 = static_cast<int16_t>(region);
        e->w_Index2 = static_cast<int16_t>(member);
    }
}

GRP_tdst_Group* GroupOf(const OBJ_tdst_GameObject* o) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Group)) return nullptr;
    const OBJ_tdst_Extended* e = Ext(o);
    return e ? e->pst_Group : nullptr;
}

// Walks the live table up to p_NextElem and skips free slots, so fn must not add or remove members
// of this group.
template <class Fn>
void ForEachMember(GRP_tdst_Group* g, Fn fn) {
    if (!g || !g->pst_AllObjects) return;
    TAB_tdst_PFTable* t = g->pst_AllObjects;
    for (TAB_tdst_PFElem* e = t->p_Table; e && e < t->p_NextElem; ++e) {
        if (!TAB_IsFreeSlot(e->p_Pointer)) fn(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
    }
}

// Rejects -1 and also 0xFFFF, its 16-bit unsigned form, before the range test. Callers may then
// index the tables directly.
bool IsRegionIndex(int32_t region) {
    return region != 0xFFFF && region != -1 && region >= 0 && region < AI_gi_NbRegions;
}

// The object's slots name it in region r.
bool IsMemberOf(const OBJ_tdst_GameObject* o, int32_t r) {
    const uint16_t slot = AI_MemberSlotOf(o);
    return AI_RegionSlotOf(o) == r && slot < AI_gai_RegionMemberCount[r] && AI_gapst_RegionMembers[r][slot] == o;
}

// Takes the object out in constant time by moving the last member into its slot: with 3 members,
// leaving slot 0 moves entry 2 there and the count becomes 2. The object's own slots are not
// reset, so callers must overwrite them afterwards.
void LeaveRegion(OBJ_tdst_GameObject* o) {
    const uint16_t r = AI_RegionSlotOf(o);
    if (r == AI_C_NoRegion || r >= AI_gi_NbRegions || AI_gai_RegionMemberCount[r] == 0) return;
    const uint16_t slot = AI_MemberSlotOf(o);
    int32_t& count = AI_gai_RegionMemberCount[r];
    OBJ_tdst_GameObject* last = AI_gapst_RegionMembers[r][count - 1];
    // A slot that does not name the object is stale: nothing to take out.
    if (slot >= count || AI_gapst_RegionMembers[r][slot] != o) return;
    AI_gapst_RegionMembers[r][slot] = last;
    SetSlots(last, r, slot);
    // Cleared after the move, so the case where the object is itself the last entry also ends with
    // an empty slot.
    AI_gapst_RegionMembers[r][--count] = nullptr;
}

// The eight corners of the object's bounding box moved by its position.
bool Corners(const OBJ_tdst_GameObject* b, MATH_tdst_Vector out[8]) {
    if (!b->pst_BV) return false;
    const float* bv = b->pst_BV;
    int32_t kind;
    // The sixth value is either the box's upper z or a kind tag, told apart by its raw bits. As
    // floats, the bit patterns of -1 and -2 are NaN, so an ordinary coordinate cannot be mistaken
    // for a tag.
    std::memcpy(&kind, &bv[5], 4);
    MATH_tdst_Vector lo, hi;
    if (kind == -1 || kind == -2) {
        // A sphere (or cylinder) gives the box around it.
        const float r = bv[3];
        // A cylinder has its own half height in bv[4]; a sphere uses its radius. Centre (1, 2, 3)
        // with radius 2 gives a box from (-1, 0, 1) to (3, 4, 5).
        const float h = kind == -2 ? bv[4] : r;
        lo = {bv[0] - r, bv[1] - r, bv[2] - h};
        hi = {bv[0] + r, bv[1] + r, bv[2] + h};
    } else {
        lo = {bv[0], bv[1], bv[2]};
        hi = {bv[3], bv[4], bv[5]};
    }
    // Just the translation is applied, so the box stays aligned with the world axes whatever the
    // object's rotation.
    const MATH_tdst_Vector p = OBJ_GetGlobalMatrixRef(b)->T;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the high side in x, y and z: corner 5 is high x, low y, high
        // z.
        out[i] = {p.x + ((i & 1) ? hi.x : lo.x), p.y + ((i & 2) ? hi.y : lo.y), p.z + ((i & 4) ? hi.z : lo.z)};
    }
    return true;
}

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const MATH_tdst_Vector& a) { return std::sqrt(Dot(a, a)); }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

bool InsideCurrentView(OBJ_tdst_GameObject* o) { return !COL_ObjectOutsideViewNoFlag(o); }

}  // namespace

uint16_t AI_RegionSlotOf(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Extended* e = Ext(o);
    return e ? static_cast<uint16_t>(e->w_Index1) : AI_C_NoRegion;
}

uint16_t AI_MemberSlotOf(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Extended* e = Ext(o);
    return e ? static_cast<uint16_t>(e->w_Index2) : AI_C_NoRegion;
}

// Member pointers and the slots stored in objects stay as they were. The zero counts make those
// old slots fail the checks in IsMemberOf and LeaveRegion.
void AI_RegionRegistryClear() {
    AI_gi_NbRegions = 0;
    std::memset(AI_gapst_Regions, 0, sizeof AI_gapst_Regions);
    std::memset(AI_gai_RegionMemberCount, 0, sizeof AI_gai_RegionMemberCount);
}

void AI_ObjectRegistryRemove(OBJ_tdst_GameObject* o) {
    // A region going away must not stay in the table the next assignment reads.
    AI_EvalFunc_OBJUnregister_C(o);
    if (!Ext(o)) return;
    // Unregistering may have renumbered regions and rewritten this object's slots, so they are
    // read here afterwards. The tables hold plain pointers, so this must run before the object's
    // memory is released.
    LeaveRegion(o);
    SetSlots(o, AI_C_NoRegion, AI_C_NoRegion);
}

void AI_RegionAssign(OBJ_tdst_GameObject* o) {
    if (!Ext(o)) return;
    // With this bit set the search is skipped and the object ends up in no region.
    if (!(o->ul_StatusFlags & kNoRegionSearch)) {
        for (int32_t i = 0; i < AI_gi_NbRegions; ++i) {
            OBJ_tdst_GameObject* region = AI_gapst_Regions[i];
            if (!region || !COL_IsPositionInBV(region, o, 0)) continue;
            // Tested before the capacity check, so a member of a full region stays in it. Its
            // visible mark is kept too, as nothing changed.
            if (IsMemberOf(o, i)) return;
            // A full region leaves the object outside it, as if no region held it.
            if (AI_gai_RegionMemberCount[i] >= AI_C_MaxRegionMembers) break;
            // Must come before SetSlots, because the old entry is found through the slots about to
            // be overwritten.
            LeaveRegion(o);
            const int32_t slot = AI_gai_RegionMemberCount[i]++;
            AI_gapst_RegionMembers[i][slot] = o;
            SetSlots(o, static_cast<uint16_t>(i), static_cast<uint16_t>(slot));
            o->ul_StatusFlags &= ~kMarkedVisible;
            return;
        }
    }
    LeaveRegion(o);
    SetSlots(o, AI_C_NoRegion, AI_C_NoRegion);
    o->ul_StatusFlags &= ~kMarkedVisible;
}

// ================================================================== direct bodies
void AI_EvalFunc_OBJChildrenStatusSet_C(OBJ_tdst_GameObject* o, int32_t on) {
    ForEachMember(GroupOf(o), [on](OBJ_tdst_GameObject* m) { AI_EvalFunc_OBJStatusFlag200000Set_C(m, on); });
}

void AI_EvalFunc_OBJChildrenStatus400000Set_C(OBJ_tdst_GameObject* o, int32_t on) {
    ForEachMember(GroupOf(o), [on](OBJ_tdst_GameObject* m) { AI_EvalFunc_OBJStatusFlag400000Set_C(m, on); });
}

void AI_EvalFunc_OBJChildrenFlagSet_C(OBJ_tdst_GameObject* o, int32_t region, int32_t on) {
    GRP_tdst_Group* g = GroupOf(o);
    // Without a group the call ends here, and the region's members are left untouched as well.
    if (!g) return;
    auto mark = [on](OBJ_tdst_GameObject* m) {
        if (on) {
            m->ul_StatusFlags |= kMarkedVisible;
        } else {
            m->ul_StatusFlags &= ~kMarkedVisible;
        }
    };
    ForEachMember(g, mark);
    if (!IsRegionIndex(region)) return;
    for (int32_t i = 0; i < AI_gai_RegionMemberCount[region]; ++i) mark(AI_gapst_RegionMembers[region][i]);
}

// Returns the new region's index, or -1 when flag is zero or the table is full. The index lasts
// until an unregister moves the region.
int32_t AI_EvalFunc_OBJRegister_C(OBJ_tdst_GameObject* o, int32_t flag) {
    if (!flag || AI_gi_NbRegions >= AI_C_MaxRegions) return -1;
    const int32_t i = AI_gi_NbRegions++;
    AI_gapst_Regions[i] = o;
    AI_gai_RegionMemberCount[i] = 0;
    return i;
}

int32_t AI_EvalFunc_OBJRegistryFind_C(const OBJ_tdst_GameObject* o) {
    for (int32_t i = 0; o && i < AI_gi_NbRegions; ++i)
        if (AI_gapst_Regions[i] == o) return i;
    return -1;
}

void AI_EvalFunc_OBJChildrenReset_C(OBJ_tdst_GameObject* o) {
    ForEachMember(GroupOf(o), [](OBJ_tdst_GameObject* m) { m->ul_StatusFlags |= kNoRegionAssignment; });
}

// Fills the gap with the last region to keep the table packed. With 4 regions, removing index 1
// moves region 3 to index 1, so an index kept from registration can go out of date;
// AI_EvalFunc_OBJRegistryFind_C gives the current one.
void AI_EvalFunc_OBJUnregister_C(OBJ_tdst_GameObject* o) {
    int32_t i = 0;
    while (i < AI_gi_NbRegions && AI_gapst_Regions[i] != o) ++i;
    if (!o || i == AI_gi_NbRegions) return;
    const int32_t last = AI_gi_NbRegions - 1;
    AI_gapst_Regions[i] = AI_gapst_Regions[last];
    AI_gapst_Regions[last] = nullptr;
    AI_gi_NbRegions = last;
    // The old members must be released before the count and row are overwritten, since these are
    // the sole list of whom to reset.
    for (int32_t k = 0; k < AI_gai_RegionMemberCount[i]; ++k) {
        OBJ_tdst_GameObject* m = AI_gapst_RegionMembers[i][k];
        SetSlots(m, AI_C_NoRegion, AI_C_NoRegion);
        m->ul_StatusFlags &= ~kMarkedVisible;
    }
    AI_gai_RegionMemberCount[i] = AI_gai_RegionMemberCount[last];
    if (i != last) {
        std::memcpy(AI_gapst_RegionMembers[i], AI_gapst_RegionMembers[last], sizeof AI_gapst_RegionMembers[i]);
        for (int32_t k = 0; k < AI_gai_RegionMemberCount[i]; ++k) {
            OBJ_tdst_GameObject* m = AI_gapst_RegionMembers[i][k];
            // Only the region index changes; the row was copied in order, so member slots still
            // match.
            SetSlots(m, static_cast<uint16_t>(i), AI_MemberSlotOf(m));
        }
    }
    AI_gai_RegionMemberCount[last] = 0;
}

void AI_EvalFunc_OBJChildrenVisible_C(OBJ_tdst_GameObject* o, const uint32_t* blockers, int32_t room, int32_t view,
                                      int32_t region) {
    GRP_tdst_Group* g = GroupOf(o);
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!g || !w || view < 0 || static_cast<uint32_t>(view) >= w->ul_NbViews || !w->pst_View) return;
    WOR_tdst_View* v = &w->pst_View[view];
    if (!v->pst_Display) return;
    DisplayCamera* camera = &v->pst_Display->st_Camera;
    // Runs before the camera is set, so changes it makes to the view's matrix are picked up below.
    if (v->pfn_Callback) v->pfn_Callback(v);
    DSP_CameraSetFromMatrix(camera, &v->st_CameraMatrix);
    COL_SetupFrustum(camera);
    DisplayCamera narrowed = *camera;
    // A copy, so that corners of each blocker are measured against the same normals even after
    // COL_SetupFrustum runs on a narrowed camera.
    const COL_tdst_ViewVolume own = COL_gst_ViewVolume;

    std::vector<OBJ_tdst_GameObject*> candidates;
    // An object in both the group and the region is listed twice, which is harmless because
    // setting or clearing the mark twice gives the same result.
    ForEachMember(g, [&](OBJ_tdst_GameObject* m) { candidates.push_back(m); });
    if (IsRegionIndex(region)) {
        for (int32_t i = 0; i < AI_gai_RegionMemberCount[region]; ++i) {
            candidates.push_back(AI_gapst_RegionMembers[region][i]);
        }
    }
    std::vector<OBJ_tdst_GameObject*> blocking;
    // The list ends at a zero entry or after room entries, whichever comes first.
    for (int32_t i = 0; blockers && i < room && blockers[i]; ++i) {
        auto* b = static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(blockers[i]));
        if (b && !InsideCurrentView(b) && !(b->ul_StatusFlags & kNotDrawn)) blocking.push_back(b);
    }

    const MATH_tdst_Vector eye = camera->st_Matrix.T;
    const MATH_tdst_Vector sight = MATH_GetRowK(&camera->st_Matrix);
    const MATH_tdst_Vector side_axis[2] = {{1, 0, 0}, {0, 1, 0}};
    // Blockers are taken in turn, and candidates dropped by one are not tested again. A candidate
    // must therefore pass the narrowed view of each blocker handled; with none, the whole list is
    // marked.
    for (OBJ_tdst_GameObject* b : blocking) {
        MATH_tdst_Vector corner[8];
        if (!Corners(b, corner)) continue;
        for (const MATH_tdst_Vector& c : corner) {
            const MATH_tdst_Vector d = Sub(c, eye);
            const float len = Length(d);
            // A blocker reaching far beside the sight would narrow the view
            // to nothing: the marking gives up and changes no flag.
            if (len <= 0.0f || Dot(d, sight) / len < kBlockerMinCosine) return;
        }
        // For each of the four side planes, finds the corner with the smallest cosine to the
        // plane's normal, the one nearest to or furthest beyond that plane. The start value 10
        // exceeds any cosine.
        for (int k = 0; k < 4; ++k) {
            float best = 10.0f;
            int chosen = -1;
            bool outside = false;
            for (int i = 0; i < 8; ++i) {
                const MATH_tdst_Vector d = Sub(corner[i], eye);
                // The division relies on the loop above having returned for a corner lying at the
                // eye.
                const float value = Dot(d, own.ast_Normal[k]) / Length(d);
                if (value < 0.0f) outside = true;
                if (value < best) {
                    best = value;
                    chosen = i;
                }
            }
            // A blocker crossing this plane cannot narrow the view on that side, so the camera's
            // own plane is used. Writing it back also removes the plane left by the previous
            // blocker.
            if (outside || chosen < 0) {
                narrowed.ast_Planes[k] = camera->ast_Planes[k];
                continue;
            }
            // The plane through the eye and the chosen corner, in camera space.
            const MATH_tdst_Vector d = Sub(corner[chosen], eye);
            const MATH_tdst_Matrix& cm = camera->st_Matrix;
            MATH_tdst_Vector local{Dot(d, MATH_GetRowI(&cm)), Dot(d, MATH_GetRowJ(&cm)), Dot(d, MATH_GetRowK(&cm))}, n;
            MATH_NormalizeVector(&local, &local);
            const MATH_tdst_Vector& axis = (k == 1 || k == 3) ? side_axis[0] : side_axis[1];
            // The normal is perpendicular to both the corner direction and a camera axis: y for
            // planes 0 and 2, x for 1 and 3. Direction (0.6, 0, 0.8) with the y axis gives a
            // normal along (0.8, 0, -0.6), in one sign or the other; the next line flips planes 0
            // and 3.
            MATH_CrossProduct(&n, &local, &axis);
            if (k == 0 || k == 3) n = {-n.x, -n.y, -n.z};
            narrowed.ast_Planes[k] = n;
        }
        COL_SetupFrustum(&narrowed);
        std::erase_if(candidates, [](OBJ_tdst_GameObject* m) {
            if (InsideCurrentView(m)) return false;
            m->ul_StatusFlags &= ~kMarkedVisible;
            return true;
        });
    }
    for (OBJ_tdst_GameObject* m : candidates) m->ul_StatusFlags |= kMarkedVisible;
}

// ================================================================== table handlers
AI_Node* AI_EvalFunc_OBJChildrenStatusSet(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    AI_EvalFunc_OBJChildrenStatusSet_C(TakeTarget(), on);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJChildrenStatus400000Set(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    AI_EvalFunc_OBJChildrenStatus400000Set_C(TakeTarget(), on);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJChildrenFlagSet(AI_Node* node) {
    // Taken in separate statements because C++ leaves the evaluation order of call arguments
    // unspecified, and the order of takes decides which value is which. The target comes last.
    const int32_t on = AI_TakeInt();
    const int32_t region = AI_TakeInt();
    AI_EvalFunc_OBJChildrenFlagSet_C(TakeTarget(), region, on);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRegister(AI_Node* node) {
    const uint32_t flag = aiargs::TakeWord();
    OBJ_tdst_GameObject* o = TakeTarget();
    // Any nonzero word counts as 1. The pushed result is the region index, or -1 if nothing was
    // registered.
    AI_PushInt(AI_EvalFunc_OBJRegister_C(o, flag != 0 ? 1 : 0));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJChildrenVisible(AI_Node* node) {
    const int32_t region = AI_TakeInt();
    const int32_t view = AI_TakeInt();
    void* array = TakeAddress();
    // Turns the bytes available from the array's address into a count of 4-byte entries, capped to
    // fit int32_t. This bounds the blocker scan when no zero entry ends the list: 40 bytes allow
    // 10 entries.
    const auto room = static_cast<int32_t>(std::min<uint64_t>(AI_RoomAt(array) / 4, 0x7FFFFFFF));
    AI_EvalFunc_OBJChildrenVisible_C(TakeTarget(), static_cast<const uint32_t*>(array), room, view, region);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJChildrenReset(AI_Node* node) {
    AI_EvalFunc_OBJChildrenReset_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJUnregister(AI_Node* node) {
    AI_EvalFunc_OBJUnregister_C(TakeTarget());
    return node + 1;
}
