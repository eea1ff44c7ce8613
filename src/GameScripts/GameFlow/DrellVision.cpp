/*
 * Runs a vision checkpoint's save sequence as tracks on one script object. trk_Start puts
 * trk_WaitTrigger on track 0, which compares incoming messages with the object's trigger word and
 * starts trk_Run on track 2. trk_Run moves mi_State from 1 to 9 over several frames, firing the
 * sector, waiting for the commit and opening the save box. The state stays at 9 until fn_Rearm
 * sets it back to 1, so a later trigger starts no second sequence before that.
 */
#include "GameScripts/GameFlow/DrellVision.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/GameFlow/DrellVisionLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/Sector.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

constexpr uint32_t kGlobalKey = 0x4E000254u;
constexpr uint32_t kMenusKey = 0x0E0001F6u;
constexpr uint32_t kIdleFlag = 0x4000u;

// The rows stand in the order of the enum below, which indexes both this table and the cached
// values; a new row needs its enum name at the same place.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kGlobalKey},
    {AI_REF_GameObject, kMenusKey},
    {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_Function, DrellVisionCheckpoint_C_Key_trk_WaitTrigger},
    {AI_REF_Function, DrellVisionCheckpoint_C_Key_trk_Run},
};
enum { kRefGlobal, kRefMenus, kRefVcr, kRefWait, kRefRun, kRefCount };
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

void Refresh() { AI_ProcedureRefresh(g_cache, g_stamp); }
OBJ_tdst_GameObject* Obj(int r) { return AI_pst_LiveObject(g_cache.aul_Values[r]); }
AI_Function* Function(int r) { return CAM_pst_FunctionRef(g_cache.aul_Values[r], kRefs[r].ul_Key); }

using aivars::Int;
using aivars::Ref;

// Gives null for a null object or one without a variable block of the model's size, so callers
// test the result before using an offset.
AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, DrellVisionCheckpoint_C_BufferSize) ? self : nullptr;
}

}  // namespace

int32_t DrellVisionCheckpoint_trk_WaitTrigger() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // The loop goes on without variables, so the message box is still emptied.
        if (!self) continue;
        // Unsigned, so that the shift brings in zeros: 0x00050032 waits for type 50 with id 5, and
        // 0x00000032 for type 50 with whatever id.
        const uint32_t trigger = uint32_t(Int(self, DrellVisionCheckpoint_mi_Trigger));
        const int32_t type = int32_t(trigger & 0xFFFFu);
        const int32_t id = int32_t(trigger >> 16);
        if (m.i_Type != type || (id != 0 && m.i_Id != id)) continue;
        if (AI_Function* run = Function(kRefRun)) AI_EvalFunc_AITrackSet_C(2, run);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t DrellVisionCheckpoint_trk_Sleep() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_OBJExtFlagsSet_C(me, kIdleFlag, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t DrellVisionCheckpoint_trk_Start() {
    Refresh();
    if (AI_Function* wait = Function(kRefWait)) AI_EvalFunc_AITrackSet_C(0, wait);
    return AI_C_CodeCompiledEnd;
}

int32_t DrellVisionCheckpoint_trk_Run() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    Refresh();
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    int32_t& state = Int(self, DrellVisionCheckpoint_mi_State);
    switch (state) {
    case 1:
        DrellVisionCheckpoint_fn_FireCheckpoint(me);
        // The lock and the step to state 2 follow even when fn_FireCheckpoint found no sector to
        // fire.
        if (OBJ_tdst_GameObject* vcr = Obj(kRefVcr)) VCR_Manager_fn_RaiseRewindLock(vcr, 1.0f);
        state = 2;
        return AI_C_CodeCompiledEnd;
    // States 2, 3 and 4 each let one run pass, so the commit is first asked about in the fourth
    // run after the one that fired.
    case 2: state = 3; return AI_C_CodeCompiledEnd;
    case 3: state = 4; return AI_C_CodeCompiledEnd;
    case 4: state = 8; return AI_C_CodeCompiledEnd;
    case 8: {
        // Stays 0 when the global object isn't live, which keeps the sequence waiting in state 8.
        int32_t done = 0;
        if (OBJ_tdst_GameObject* global = Obj(kRefGlobal)) Global_fn_bIsCommitDone(global, &done);
        if (done != 1) return AI_C_CodeCompiledEnd;
        DrellVisionCheckpoint_fn_OpenSaveBox(me);
        state = 9;
        [[fallthrough]];
    }
    // Reached in the same run as the save box, or directly when a trigger restarts the track while
    // the state is still 9; then it just ends the track again.
    case 9:
        AI_EvalFunc_OBJExtFlagsSet_C(me, kIdleFlag, 0);
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    default: return AI_C_CodeCompiledEnd;
    }
}

// Writes 0 for an object without the variables, so the caller gets a value in either case.
void DrellVisionCheckpoint_fn_bIsDone(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_Instance* self = Self(o);
    *out = self && Int(self, DrellVisionCheckpoint_mi_State) == 9 ? 1 : 0;
}

// Changes the state alone; the sequence starts with the next matching message.
void DrellVisionCheckpoint_fn_Rearm(OBJ_tdst_GameObject* o) {
    if (AI_Instance* self = Self(o)) Int(self, DrellVisionCheckpoint_mi_State) = 1;
}

void DrellVisionCheckpoint_fn_FireCheckpoint(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    Refresh();
    AI_Instance* self = Self(o);
    if (!self) return;
    OBJ_tdst_GameObject* sector = AI_MainActorObject(Ref(self, DrellVisionCheckpoint_mo_Sector));
    if (!sector) return;
    // A sector in another world is reported but still fired.
    if (AI_EvalFunc_OBJSameWorld_C(sector, o) != 1) {
        AI_DiagError("AI Error: The Checkpoint in the vision is not part of the same world as the DrellVision");
    }
    Sector_fn_Fire(sector);
}

void DrellVisionCheckpoint_fn_OpenSaveBox(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    Refresh();
    AI_Instance* self = Self(o);
    if (!self) return;
    if (OBJ_tdst_GameObject* global = Obj(kRefGlobal)) Global_fn_SavegameRequest(global);
    if (OBJ_tdst_GameObject* menus = Obj(kRefMenus)) {
        SaveGameMessageBox(menus, Int(self, DrellVisionCheckpoint_mi_Group), Int(self, DrellVisionCheckpoint_mi_Number));
    }
}
