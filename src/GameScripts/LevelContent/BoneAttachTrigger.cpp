/*
 * Reacts to an on message by rearranging a small group of objects named in the instance's data.
 * The init function writes the bone numbers, opens the message box and installs the message
 * function on track 0; that function drains the box and calls OnMessage for each message that
 * counts as on. References may be empty or dead, and each one is tested on its own, so one missing
 * object does not stop the rest.
 */
#include "GameScripts/LevelContent/BoneAttachTrigger.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mo_Skeleton", BoneAttachTrigger_mo_Skeleton, T::Object},
    {"mo_Levers_0", BoneAttachTrigger_mo_Levers, T::Object},
    {"mo_Levers_1", BoneAttachTrigger_mo_Levers + 4, T::Object},
    {"mi_Bones_0", BoneAttachTrigger_mi_Bones, T::Int},
    {"mi_Bones_1", BoneAttachTrigger_mi_Bones + 4, T::Int},
    {"mo_Turned", BoneAttachTrigger_mo_Turned, T::Object},
    {"mo_SwitchedOn", BoneAttachTrigger_mo_SwitchedOn, T::Object},
    {"mo_Hung_0", BoneAttachTrigger_mo_Hung, T::Object},
    {"mo_Hung_1", BoneAttachTrigger_mo_Hung + 4, T::Object},
};
// clang-format on

const AI_tdst_KeyRef kRefs[1] = {{AI_REF_Function, BoneAttachTrigger_C_Key_trk_Messages}};
AI_tdst_RefCache<1> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

OBJ_tdst_GameObject* Obj(int32_t offset) { return AI_pst_LiveObject(Ref(offset)); }

// Sends type 110, which trk_Messages here also accepts as on, with the current object as sender.
void SwitchOn(OBJ_tdst_GameObject* target) {
    if (!target) return;
    AI_Message m = LevelObj_Message(110, 0, AI_gpst_CurrentGameObject);
    AI_EvalFunc_MSGSend_C(target, &m);
}

// Does the whole job in one call. The objects are hung on the bones before the skeleton itself is
// switched on.
void OnMessage() {
    OBJ_tdst_GameObject* skeleton = Obj(BoneAttachTrigger_mo_Skeleton);
    for (int32_t i = 0; i < 2; ++i) {
        OBJ_tdst_GameObject* hung = Obj(BoneAttachTrigger_mo_Hung + 4 * i);
        // Without a live skeleton there is no bone to ask for, and the hung object keeps its
        // present father.
        OBJ_tdst_GameObject* bone =
            skeleton ? AI_EvalFunc_ANIBoneObjectGet_C(skeleton, Int(BoneAttachTrigger_mi_Bones + 4 * i)) : nullptr;
        if (hung && bone) AI_EvalFunc_OBJFatherSet_C(hung, bone);
    }
    // The angle is in radians and is applied afresh for each message, so two on messages add up to
    // a full turn.
    if (OBJ_tdst_GameObject* turned = Obj(BoneAttachTrigger_mo_Turned)) AI_EvalFunc_OBJRotateWorldZ_C(turned, 3.141593f);
    SwitchOn(Obj(BoneAttachTrigger_mo_SwitchedOn));
    SwitchOn(skeleton);
    for (int32_t i = 0; i < 2; ++i) {
        const uint32_t lever = Ref(BoneAttachTrigger_mo_Levers + 4 * i);
        // An empty slot ends the list, while a set slot whose object is no longer live is only
        // passed over.
        if (lever == 0) break;
        if (OBJ_tdst_GameObject* o = AI_pst_LiveObject(lever)) IO_RotatingLever_fn_SetTurnLimits(o, -1.0f, -1.0f);
    }
}

}  // namespace

const AI_tdst_ModelLayout BoneAttachTrigger_gst_Layout = {"BoneAttachTrigger", 0, BoneAttachTrigger_C_BufferSize,
                                                          kVars};

int32_t BoneAttachTrigger_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(BoneAttachTrigger_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // The bone numbers are fixed here and replace whatever the data held: hung object 0 goes to
    // bone 3 and object 1 to bone 2.
    Int(BoneAttachTrigger_mi_Bones) = 3;
    Int(BoneAttachTrigger_mi_Bones + 4) = 2;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (AI_Function* messages = ModelFunction(g_refs.aul_Values[0])) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

int32_t BoneAttachTrigger_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!LevelObj_pst_Vars(BoneAttachTrigger_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // Several on messages waiting in the box each run OnMessage.
        if (m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206)) OnMessage();
    }
    return AI_C_CodeCompiledEnd;
}
