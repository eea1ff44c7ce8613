#include "GameScripts/LevelContent/SmallAnimatedObjects.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kCopierVars[] = {
    {"mo_Sources", PositionCopier_mo_Sources - 4, T::Object, PositionCopier_C_First},
    {"mo_MoreSources", PositionCopier_mo_MoreSources - 4, T::Object, PositionCopier_C_More},
    {"mo_Targets", PositionCopier_mo_Targets - 4, T::Object, PositionCopier_C_First},
    {"mo_MoreTargets", PositionCopier_mo_MoreTargets - 4, T::Object, PositionCopier_C_More},
};
const AI_tdst_LayoutVar kHoverVars[] = {
    {"mo_Objects", HoverFollower_mo_Objects - 4, T::Object, HoverFollower_C_Slots},
    {"mi_Values", HoverFollower_mi_Values - 4, T::Int, HoverFollower_C_Slots},
    {"mi_Count", HoverFollower_mi_Count, T::Int},
    {"mi_Percents", HoverFollower_mi_Percents - 4, T::Int, HoverFollower_C_Slots},
    {"mi_Value", HoverFollower_mi_Value, T::Int},
    {"mo_Followed", HoverFollower_mo_Followed, T::Object},
};
// clang-format on

enum : int { kFollow, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, HoverFollower_C_Key_trk_Follow},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

OBJ_tdst_GameObject* ObjectAt(int32_t list, int32_t i) {
    return AI_pst_LiveObject(static_cast<uint32_t>(Elem<int32_t>(list, i)));
}

// The target takes the source's place and sight, banking up.
void CopyPair(OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* target) {
    const MATH_tdst_Vector at = Position(source);
    AI_EvalFunc_OBJPosSet_C(target, &at);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    const MATH_tdst_Vector sight = Sight(source);
    AI_EvalFunc_OBJBankingSightSet_C(target, &up, &sight);
}

bool IsStart(const AI_Message& m) { return m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206); }
bool IsStop(const AI_Message& m) { return m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207); }

}  // namespace

const AI_tdst_ModelLayout PositionCopier_gst_Layout = {"PositionCopier", 0, PositionCopier_C_BufferSize,
                                                       kCopierVars};
const AI_tdst_ModelLayout HoverFollower_gst_Layout = {"HoverFollower", 0, HoverFollower_C_BufferSize, kHoverVars};

int32_t PositionCopier_trk_Copy() {
    if (!LevelObj_pst_Vars(PositionCopier_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // The data fills the first ten pairs; an empty one among them is skipped
    // rather than moving nothing onto somewhere.
    for (int32_t i = 0; i < PositionCopier_C_First; ++i) {
        OBJ_tdst_GameObject* source = ObjectAt(PositionCopier_mo_Sources, i);
        OBJ_tdst_GameObject* target = ObjectAt(PositionCopier_mo_Targets, i);
        if (source && target) CopyPair(source, target);
    }
    for (int32_t i = 0; i < PositionCopier_C_More; ++i) {
        OBJ_tdst_GameObject* target = ObjectAt(PositionCopier_mo_MoreTargets, i);
        OBJ_tdst_GameObject* source = ObjectAt(PositionCopier_mo_MoreSources, i);
        if (target && source) CopyPair(source, target);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t HoverFollower_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(HoverFollower_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    int32_t count = 0;
    for (int32_t i = 0; i < HoverFollower_C_Slots; ++i)
        if (Elem<int32_t>(HoverFollower_mo_Objects, i) != 0) ++count;
    if (count == 0) {
        Elem<int32_t>(HoverFollower_mo_Objects, 0) = static_cast<int32_t>(RefOf(me));
        count = 1;
    }
    Int(HoverFollower_mi_Count) = count;
    Int(HoverFollower_mi_Value) = std::max(Int(HoverFollower_mi_Value), 0);
    for (int32_t i = 0; i < count; ++i) {
        int32_t& percent = Elem<int32_t>(HoverFollower_mi_Percents, i);
        percent = std::clamp(percent, 0, 100);
        int32_t& value = Elem<int32_t>(HoverFollower_mi_Values, i);
        value = std::max(value, 0);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t HoverFollower_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(HoverFollower_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (IsStart(m)) {
            if (AI_Function* follow = ModelFunction(g_refs.aul_Values[kFollow])) AI_EvalFunc_AITrackSet_C(4, follow);
        } else if (IsStop(m)) {
            AI_EvalFunc_AITrackClear_C(4);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t HoverFollower_trk_Follow() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!LevelObj_pst_Vars(HoverFollower_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* followed = AI_pst_LiveObject(static_cast<uint32_t>(Ref(HoverFollower_mo_Followed)));
    if (!followed) return AI_C_CodeCompiledEnd;
    MATH_tdst_Vector at = Position(followed);
    at.z += HoverFollower_C_Height;
    AI_EvalFunc_OBJPosSet_C(me, &at);
    return AI_C_CodeCompiledEnd;
}
