/*
 * Puts tests in front of the interpreter's calls, so that a caller gets false, null or zero where
 * a block, record or target is absent. For saves a select function has to answer true first, since
 * the integer and position functions act on whichever entry is selected at that moment. Variable
 * blocks of the running instance, of other objects and of the game state pass the same size test
 * in Holds.
 */
#include "GameScripts/LevelContent/LevelObjects.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Platform/Kernel/VirtualMemory.h"

const char* const LevelObj_sz_NoOwnerTrapeze = "The owner key is not set for this object [IO_TrapezeTrigger]";
const char* const LevelObj_sz_StackNotSaved = "The Direction & Current Stack Size is NOT Saved";
const char* const LevelObj_sz_NoOwnerTraps = "IO Traps: The owner key is not set for this object";
const char* const LevelObj_sz_NoOwnerPosition =
    "The Owner's Key is not set. The object will not be where it is currently, but will be replace to it's "
    "original position";
const char* const LevelObj_sz_NoOwnerBox = "IO Box: Object has no mk_owner to use to save it's data";

bool LevelObj_bSaveSelect(uint32_t owner, const char* text) {
    if (owner == LevelObj_C_NoOwner) {
        if (text) AI_DiagError(text);
        return false;
    }
    // True tells the caller that the key was set; the answer of the creating call is not looked
    // at.
    if (!AI_EvalFunc_FACTSelect_C(owner)) AI_EvalFunc_FACTSelectOrCreate_C(owner);
    return true;
}

bool LevelObj_bLoadSelect(uint32_t owner, const char* text) {
    if (owner == LevelObj_C_NoOwner) {
        if (text) AI_DiagError(text);
        return false;
    }
    return AI_EvalFunc_FACTSelect_C(owner) != 0;
}

bool LevelObj_bReadInt(int32_t* out) {
    // The integer read stops the program when the slot is empty.
    if (!AI_EvalFunc_FACTFlagTest_C(LevelObj_C_FactInt)) return false;
    *out = AI_EvalFunc_FACTIntGet_C();
    return true;
}

bool LevelObj_bReadPosition(MATH_tdst_Vector* out) {
    // Each slot has its own flag, so an entry may hold the integer, the position, both or neither.
    if (!AI_EvalFunc_FACTFlagTest_C(LevelObj_C_FactPosition)) return false;
    AI_EvalFunc_FACTPositionGet_C(out);
    return true;
}

void LevelObj_StoreInt(int32_t value) { AI_EvalFunc_FACTIntSet_C(value); }

void LevelObj_StorePosition(const MATH_tdst_Vector& value) { AI_EvalFunc_FACTPositionSet_C(&value); }

namespace {

// The size comes from the model's variable set, since the buffer pointer carries no length; a
// break anywhere in the chain from instance to variable set answers false.
bool Holds(const AI_Instance* instance, uint32_t bytes) {
    if (!instance || !instance->pc_VarsBuffer) return false;
    const AI_Model* model = instance->pst_Model;
    return model && model->pst_VarSet && model->pst_VarSet->ul_SizeBufferInit >= bytes;
}

}  // namespace

AI_Instance* LevelObj_pst_Vars(uint32_t bytes) {
    return Holds(AI_gpst_CurrentInstance, bytes) ? AI_gpst_CurrentInstance : nullptr;
}

AI_Instance* LevelObj_pst_VarsOf(OBJ_tdst_GameObject* o, uint32_t bytes) {
    AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    return Holds(instance, bytes) ? instance : nullptr;
}

bool LevelObj_bOnGrid(const MATH_tdst_Vector& position) {
    const GRID_tdst_Grid* grid = GRID_FindGridAtPosition(&position);
    int32_t x = 0, y = 0;
    // Finding a grid is not enough: the position must also convert to a cell of it. The cell
    // numbers themselves are dropped.
    return grid && GRID_PositionToWindowCell(grid, &position, &x, &y);
}

bool LevelObj_bModelIs(const OBJ_tdst_GameObject* o, uint32_t cached_model) {
    const AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    if (!instance || !instance->pst_Model || cached_model == 0) return false;
    // The cached reference is an engine address, so the model pointer is converted before the two
    // are compared.
    return plat::ToEngineAddress(instance->pst_Model) == cached_model;
}

namespace {

// The game-state block's instance when it is big enough to hold the flag.
AI_Instance* GameStateBlock(uint32_t game_state) {
    if (game_state == 0) return nullptr;
    AI_Instance* instance = nullptr;
    // The key may stand for the global instance, which is compared by address; otherwise it must
    // name a live object before its instance is resolved.
    if (AI_gpst_GlobalInstance && game_state == plat::ToEngineAddress(AI_gpst_GlobalInstance)) {
        instance = AI_gpst_GlobalInstance;
    } else {
        OBJ_tdst_GameObject* o = AI_pst_LiveObject(game_state);
        if (!o) return nullptr;
        instance = AI_MainActorInstanceResolve(game_state);
    }
    // The flag lies at 0x118, so the block must hold at least 280 + 4 = 284 bytes.
    return Holds(instance, uint32_t(GameState_mi_RegistryAlive) + 4u) ? instance : nullptr;
}

}  // namespace

int32_t LevelObj_iRegistryAlive(uint32_t game_state) {
    AI_Instance* block = GameStateBlock(game_state);
    if (!block) return 0;
    return *reinterpret_cast<int32_t*>(block->pc_VarsBuffer + GameState_mi_RegistryAlive);
}

void LevelObj_SetRegistryAlive(uint32_t game_state, int32_t value) {
    // Without a block the value is dropped, and the read above then goes on answering 0.
    if (AI_Instance* block = GameStateBlock(game_state))
        *reinterpret_cast<int32_t*>(block->pc_VarsBuffer + GameState_mi_RegistryAlive) = value;
}

AI_Message LevelObj_Message(int32_t type, int32_t id, const OBJ_tdst_GameObject* sender) {
    AI_Message m{};
    AI_EvalFunc_MSGClear_C(&m);
    m.i_Type = type;
    m.i_Id = id;
    m.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>(const_cast<OBJ_tdst_GameObject*>(sender));
    return m;
}

void LevelObj_Send(uint32_t target, const AI_Message& message, float delay) {
    OBJ_tdst_GameObject* o = AI_pst_LiveObject(target);
    if (!o) return;
    // The send calls get a local copy, so the caller's message stays as it was and can go to
    // several targets in turn.
    AI_Message copy = message;
    if (delay > 0.0f) AI_EvalFunc_MSGSendDelayed_C(o, &copy, delay);
    else AI_EvalFunc_MSGSend_C(o, &copy);
}

// Code 0x00030007 needs type 7 with id 3, code 7 takes type 7 with any id. The shift is unsigned,
// so an id of 0x8000 or more stays positive.
bool LevelObj_bCodeMatches(uint32_t code, const AI_Message& message) {
    const int32_t type = static_cast<int32_t>(code & 0xFFFFu);
    const int32_t id = static_cast<int32_t>(code >> 16);
    return message.i_Type == type && (id == 0 || message.i_Id == id);
}
