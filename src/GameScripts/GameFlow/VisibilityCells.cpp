/*
 * Runs the per-frame tracks that hide and show parts of the level. A room cell writes itself into
 * Global's current-cell word; the occlusion test reads that word and raises a hide counter in its
 * own cell, which rooms can raise too. The group track turns the counter into a flag on the
 * group's children and then clears it, so the counter carries votes from one group pass to the
 * next. Side switches and bone detail work apart from this, each on its own variables. The start
 * tracks change straight into their per-frame tracks.
 */
#include "GameScripts/GameFlow/VisibilityCells.h"

#include <algorithm>
#include <array>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_region.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kCellVars[] = {
    {"mi_Hide", VisibilityCell_mi_Hide, T::Int},
    {"mao_SeenFrom", VisibilityCell_mao_SeenFrom, T::Object, VisibilityCell_C_ListSize},
    {"mb_Forced", VisibilityCell_mb_Forced, T::Int},
    {"mo_Group", VisibilityCell_mo_Group, T::Object},
    {"mf_HideDistance", VisibilityCell_mf_HideDistance, T::Float},
    {"mi_Region", VisibilityCell_mi_Region, T::Int},
    {"mb_Frustum", VisibilityCell_mb_Frustum, T::Int},
    {"mo_Watched", VisibilityCell_mo_Watched, T::Object},
    {"mao_ForceVisible", VisibilityCell_mao_ForceVisible, T::Object, VisibilityCell_C_ListSize},
    {"mao_AlsoSeen", VisibilityCell_mao_AlsoSeen, T::Object, VisibilityCell_C_ListSize},
    {"mao_RaiseHide", VisibilityCell_mao_RaiseHide, T::Object, VisibilityCell_C_ListSize},
};
const AI_tdst_LayoutVar kSideVars[] = {
    {"mi_Volumes", SideSwitch_mi_Volumes, T::Int},
    {"mao_Volumes", SideSwitch_mao_Volumes, T::Object, SideSwitch_C_Volumes},
    {"mb_Inside", SideSwitch_mb_Inside, T::Int},
    {"mo_LastVolume", SideSwitch_mo_LastVolume, T::Object},
    {"mo_ShowTouch", SideSwitch_mo_ShowTouch, T::Object},
    {"mb_StartShown", SideSwitch_mb_StartShown, T::Int},
    {"mo_HideTouch", SideSwitch_mo_HideTouch, T::Object},
};
const AI_tdst_LayoutVar kDetailVars[] = {
    {"mi_Bones", BoneDetail_mi_Bones, T::Int},
    {"maf_Distances", BoneDetail_maf_Distances, T::Float, BoneDetail_C_Distances},
};
// clang-format on

enum : int { kGlobal, kRoom, kSideMain, kRefCount };
// The order must match the enum above, because the cached values are read by those indices.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Global_C_ObjectKey},
    {AI_REF_Function, VisibilityCell_C_Key_trk_Room},
    {AI_REF_Function, SideSwitch_C_Key_trk_Main},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cached references before it gives the variables, so a track calls this before it
// uses CurrentCell, ModelFunction or the variable accessors. A null result ends the calling track.
AI_Instance* Vars(uint32_t bytes) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(bytes);
}

// Status bit by which the occlusion test takes a listed cell as hidden.
constexpr uint32_t kHiddenStatus = 0x200000;
// Extended flag that both start tracks clear just before they change to their per-frame track.
constexpr uint32_t kWaitsForRoom = 0x800;
constexpr int32_t kView = 0;
constexpr float kSideDelay = 0.1f;
// Where a list of one cell's variables lies, past its dimension word.
constexpr int32_t Elements(int32_t list) { return list + 4; }

// The current room: Global's word, when Global is there.
uint32_t* CurrentCell() {
    // The pointer leads into Global's own buffer, so the room track writes the current room
    // through it and other cells read it there. Null means that Global is missing, which is
    // different from a word of 0 for no current room.
    AI_Instance* global = LevelObj_pst_VarsOf(AI_pst_LiveObject(g_refs.aul_Values[kGlobal]), Global_C_BufferSize);
    return global ? &aivars::Ref(global, Global_mo_CurrentCell) : nullptr;
}

// The objects of a list up to its first 0, at most its 20.
template <class Fn>
void ForEachListed(AI_Instance* cell, int32_t list, Fn fn) {
    // For mao_SeenFrom at 0x04 the objects start at 0x08 and end before 0x58, where mb_Forced
    // lies, so the bound of 20 keeps the walk inside the list. Entries after a 0 are not reached.
    for (int32_t i = 0; i < VisibilityCell_C_ListSize; ++i) {
        const uint32_t word = aivars::Elem<uint32_t>(cell, Elements(list), i);
        if (word == 0) return;
        fn(word);
    }
}

// The walk has no early stop, so the result is gathered over the list. A word of 0 is not found,
// since the walk ends before it hands a 0 on.
bool Listed(AI_Instance* cell, int32_t list, uint32_t word) {
    bool found = false;
    ForEachListed(cell, list, [&](uint32_t w) { found = found || w == word; });
    return found;
}

// A room's lists of the cells seen from it.
bool SeenFromRoom(AI_Instance* room, uint32_t word) {
    return Listed(room, VisibilityCell_mao_SeenFrom, word) || Listed(room, VisibilityCell_mao_AlsoSeen, word);
}

// Null for a word without a live object or without cell variables; the callers test for it,
// because lists may name objects that are gone.
AI_Instance* CellVars(uint32_t word) {
    return LevelObj_pst_VarsOf(AI_pst_LiveObject(word), VisibilityCell_C_BufferSize);
}

// The camera or the watched object stands in the cell's volume.
bool Occupied(OBJ_tdst_GameObject* me) {
    // Reads mo_Watched from the running object's variables, so it holds just for the current cell
    // and after Vars. The camera is asked when the watched object is missing or outside.
    OBJ_tdst_GameObject* watched = AI_pst_KeptObject(&Ref(VisibilityCell_mo_Watched));
    if (watched && AI_EvalFunc_COLPosInBVTest_C(me, watched)) return true;
    OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWCameraGet_C(kView);
    return camera && AI_EvalFunc_COLPosInBVTest_C(me, camera);
}

}  // namespace

const AI_tdst_ModelLayout VisibilityCell_gst_Layout = {"VisibilityCell", 0, VisibilityCell_C_BufferSize, kCellVars};
const AI_tdst_ModelLayout SideSwitch_gst_Layout = {"SideSwitch", 0, SideSwitch_C_BufferSize, kSideVars};
const AI_tdst_ModelLayout BoneDetail_gst_Layout = {"BoneDetail", 0, BoneDetail_C_BufferSize, kDetailVars};

// Registers the cell only when it has a group; a plain room keeps its mi_Region as it was and goes
// on to the room track as well.
int32_t VisibilityCell_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(VisibilityCell_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* group = AI_pst_KeptObject(&Ref(VisibilityCell_mo_Group))) {
        AI_EvalFunc_OBJChildrenReset_C(group);
        // This index is handed back later with the group, when the children's flag is set and when
        // they are tested against the view.
        Int(VisibilityCell_mi_Region) = AI_EvalFunc_OBJRegister_C(me, 1);
    }
    AI_EvalFunc_OBJExtFlagsSet_C(me, kWaitsForRoom, 0);
    return AI_EvalFunc_AITrackCurChangeNow_C(ModelFunction(g_refs.aul_Values[kRoom]));
}

// Leaving clears the current room only while the word still names this cell. If the camera goes
// from A into B and B has already written itself, A finds B there and leaves it alone. Where two
// rooms overlap, the one that runs last wins.
int32_t VisibilityCell_trk_Room() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Vars(VisibilityCell_C_BufferSize);
    uint32_t* current = CurrentCell();
    if (!self || !current) return AI_C_CodeCompiledEnd;
    if (Occupied(me)) {
        *current = RefOf(me);
        // One vote for each frame and room; the group track asks only whether the sum is above 0,
        // so two rooms raising the same cell to 2 do no more than one.
        ForEachListed(self, VisibilityCell_mao_RaiseHide, [](uint32_t w) {
            if (AI_Instance* cell = CellVars(w)) ++aivars::Int(cell, VisibilityCell_mi_Hide);
        });
        // A force beats the votes above, because the group track sets the counter to 0 when it
        // finds this mark.
        ForEachListed(self, VisibilityCell_mao_ForceVisible, [](uint32_t w) {
            if (AI_Instance* cell = CellVars(w)) aivars::Int(cell, VisibilityCell_mb_Forced) = 1;
        });
    } else if (*current == RefOf(me)) {
        *current = 0;
    }
    return AI_C_CodeCompiledEnd;
}

// Two independent tests, each adding at most 1. The counter is not cleared here, so a cell that
// runs this track keeps its votes until something else resets them.
int32_t VisibilityCell_trk_Occlusion() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Vars(VisibilityCell_C_BufferSize);
    if (!self) return AI_C_CodeCompiledEnd;
    const float far = Float(VisibilityCell_mf_HideDistance);
    // A distance of 0 turns the test off. With 50, a camera at exactly 50 leaves the counter alone
    // and one at 51 raises it.
    if (far != 0.0f) {
        OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWCameraGet_C(kView);
        if (camera && Length(Sub(Position(camera), Position(me))) > far) ++Int(VisibilityCell_mi_Hide);
    }
    const uint32_t* current = CurrentCell();
    OBJ_tdst_GameObject* room_object = current ? AI_pst_LiveObject(*current) : nullptr;
    // The second test needs a current room other than this cell; a cell that is itself the current
    // room is not hidden by its own list.
    AI_Instance* room = room_object && room_object != me ? CellVars(*current) : nullptr;
    if (!room) return AI_C_CodeCompiledEnd;
    // Every listed cell counts; one that the room sees keeps this cell as it
    // is, unless it is hidden or in view itself.
    int32_t counted = 0;
    bool seen = false;
    ForEachListed(self, VisibilityCell_mao_SeenFrom, [&](uint32_t w) {
        if (seen) return;
        ++counted;
        OBJ_tdst_GameObject* o = AI_pst_LiveObject(w);
        // Such a cell has been counted but cannot keep this one visible. With the list A, B, where
        // A is hidden and B is in the room's lists, B sets seen and no vote is added; with A
        // alone, one cell is counted, none is seen and the counter rises.
        if (o && ((o->ul_StatusFlags & kHiddenStatus) || AI_EvalFunc_VIEWIsObjectVisible_C(o, kView))) return;
        seen = SeenFromRoom(room, w);
    });
    if (seen) return AI_C_CodeCompiledEnd;
    // A cell with an empty list counts 0 and so is not hidden by the room test.
    if (counted > 0) ++Int(VisibilityCell_mi_Hide);
    return AI_C_CodeCompiledEnd;
}

// The order matters: the votes are gathered first, then being occupied or forced overrules them,
// then the flag is set, and the counter is cleared at the end.
int32_t VisibilityCell_trk_Group() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const int32_t code = VisibilityCell_trk_Occlusion();
    if (code != AI_C_CodeCompiledEnd) return code;
    AI_Instance* self = Vars(VisibilityCell_C_BufferSize);
    if (!self) return AI_C_CodeCompiledEnd;
    int32_t& hide = Int(VisibilityCell_mi_Hide);
    const bool occupied = Occupied(me);
    if (occupied) hide = 0;
    if (Int(VisibilityCell_mb_Forced)) hide = 0;
    // Cleared on each pass, used or not, so a room has to renew the force every frame for it to
    // last.
    Int(VisibilityCell_mb_Forced) = 0;
    OBJ_tdst_GameObject* group = AI_pst_KeptObject(&Ref(VisibilityCell_mo_Group));
    const int32_t region = Int(VisibilityCell_mi_Region);
    // Written in both directions each frame, so the children come back as soon as the votes stop.
    if (group) AI_EvalFunc_OBJChildrenFlagSet_C(group, region, hide > 0 ? 1 : 0);
    const uint32_t* current = CurrentCell();
    AI_Instance* room = current && *current ? CellVars(*current) : nullptr;
    if (group && hide == 0 && !occupied && room) {
        // The cells the room sees that this cell lists too, ended by 0.
        std::array<uint32_t, 2 * VisibilityCell_C_ListSize + 1> shared{};
        size_t n = 0;
        // A cell that stands in both of the room's lists is stored twice. Two lists of 20 give at
        // most 40 entries, so the 41st element stays 0 and ends the list.
        const auto collect = [&](uint32_t w) {
            if (Listed(self, VisibilityCell_mao_SeenFrom, w)) shared[n++] = w;
        };
        ForEachListed(room, VisibilityCell_mao_SeenFrom, collect);
        ForEachListed(room, VisibilityCell_mao_AlsoSeen, collect);
        if (n > 0 && Int(VisibilityCell_mb_Frustum))
            AI_EvalFunc_OBJChildrenVisible_C(group, shared.data(), static_cast<int32_t>(shared.size()), kView, region);
    }
    // Votes that rooms cast after this point are kept and count in the next pass.
    hide = 0;
    return AI_C_CodeCompiledEnd;
}

int32_t RegistryProbe_trk_Main() {
    AI_EvalFunc_OBJRegistryFind_C(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// Counts the distances the camera has passed and gives the bones that count less 1. With 10, 20, 0
// a camera at 5 gives -1, at 15 gives 0 and at 30 gives 1, where the closing 0 stops the walk.
int32_t BoneDetail_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(BoneDetail_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWCameraGet_C(kView);
    if (!camera) return AI_C_CodeCompiledEnd;
    const float distance = Length(Sub(Position(camera), Position(me)));
    int32_t passed = 0;
    for (; passed < BoneDetail_C_Distances; ++passed) {
        const float step = Elem<float>(BoneDetail_maf_Distances + 4, passed);
        if (step == 0.0f || distance < step) break;
    }
    // No more bones than the skeleton has.
    const ANI_tdst_Data* anim = OBJ_pst_GetAnimData(me);
    const int32_t skeleton = anim ? static_cast<int32_t>(GRP_ul_GetNbEntries(anim->pst_Group)) : 0;
    // Without animation data the skeleton counts 0 bones and the loop does nothing; a negative
    // mi_Bones has the same result.
    const int32_t bones = std::min(Int(BoneDetail_mi_Bones), skeleton);
    for (int32_t j = 0; j < bones; ++j) AI_EvalFunc_ANIBoneGeometrySet_C(me, j, passed - 1);
    return AI_C_CodeCompiledEnd;
}

int32_t SideSwitch_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(SideSwitch_C_BufferSize)) return AI_C_CodeCompiledEnd;
    uintptr_t* mark = AI_gpul_CurrentNodeHolder;
    // The first pass finds the mark set, clears it and asks for the delay; the next one finds 0
    // and goes on to the start state. Without a holder there is no wait.
    if (mark && *mark != 0) {
        *mark = 0;
        AI_EvalFunc_AITrackDelaySet_C(kSideDelay);
        return 0;
    }
    bool shown = Int(SideSwitch_mb_StartShown) != 0;
    if (OBJ_tdst_GameObject* hero = AI_EvalFunc_AIMainActorGet_C(0)) {
        OBJ_tdst_GameObject* show = AI_pst_KeptObject(&Ref(SideSwitch_mo_ShowTouch));
        OBJ_tdst_GameObject* hide = AI_pst_KeptObject(&Ref(SideSwitch_mo_HideTouch));
        // A touch on the show object wins over one on the hide object; with neither, or without a
        // hero, mb_StartShown decides.
        if (show && AI_EvalFunc_COLObjectsTouch_C(hero, show)) {
            shown = true;
        } else if (hide && AI_EvalFunc_COLObjectsTouch_C(hero, hide)) {
            shown = false;
        }
    }
    AI_EvalFunc_OBJChildrenStatusSet_C(me, shown ? 0 : 1);
    AI_EvalFunc_OBJExtFlagsSet_C(me, kWaitsForRoom, 0);
    return AI_EvalFunc_AITrackCurChangeNow_C(ModelFunction(g_refs.aul_Values[kSideMain]));
}

// While the hero is inside a volume only that volume is remembered; the children are switched
// once, in the first frame in which he is inside none of them.
int32_t SideSwitch_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(SideSwitch_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIMainActorGet_C(0);
    if (!hero) return AI_C_CodeCompiledEnd;
    // The count is level data: no more volumes than the list holds.
    const int32_t count = std::clamp(Int(SideSwitch_mi_Volumes), 0, SideSwitch_C_Volumes);
    for (int32_t i = 0; i < count; ++i) {
        OBJ_tdst_GameObject* volume = AI_pst_LiveObject(Elem<uint32_t>(SideSwitch_mao_Volumes + 4, i));
        if (volume && AI_EvalFunc_COLPosInBVTest_C(volume, hero)) {
            Ref(SideSwitch_mo_LastVolume) = RefOf(volume);
            Int(SideSwitch_mb_Inside) = 1;
            return AI_C_CodeCompiledEnd;
        }
    }
    if (!Int(SideSwitch_mb_Inside)) return AI_C_CodeCompiledEnd;
    // Cleared before the volume is looked up, so a volume that has gone meanwhile drops the switch
    // for good instead of leaving it pending.
    Int(SideSwitch_mb_Inside) = 0;
    OBJ_tdst_GameObject* left = AI_pst_KeptObject(&Ref(SideSwitch_mo_LastVolume));
    if (!left) return AI_C_CodeCompiledEnd;
    // For a volume looking along +y, a hero who leaves towards -y gives a dot product of -1 and
    // hides the children; one who leaves towards +y gives 1 and shows them. Exactly sideways gives
    // 0, which shows them.
    const MATH_tdst_Vector d = Normalised(Sub(Position(hero), Position(left)));
    AI_EvalFunc_OBJChildrenStatusSet_C(me, Dot(Sight(left), d) < 0.0f ? 1 : 0);
    return AI_C_CodeCompiledEnd;
}
