#pragma once
// Action kits and actions: their files (shared by key), use counts and
// freeing, the transition tables, and the switching of an object's action
// with its transitions and blends. Kits, actions and bone tables load on
// whichever thread runs the loader; switching runs on the main thread.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/Sdk/Sources/TABles/TABkey.h"

struct ACT_tdst_Transition {
    uint16_t uw_Action;   // what plays next: the target or an intermediate action
    uint8_t uc_Flags;
    uint8_t uc_BlendCode; // (code & 0x3f) + 1 frames, 0 no blend; 0x40, 0x80 curve
};
static_assert(sizeof(ACT_tdst_Transition) == 4);
constexpr uint8_t ACT_C_Transition_KeepRatio = 0x1;
constexpr uint8_t ACT_C_Transition_InverseRatio = 0x2;
constexpr uint8_t ACT_C_Transition_FreezeOutgoing = 0x4;
constexpr uint8_t ACT_C_Transition_CarryRoot = 0x8;
constexpr uint8_t ACT_C_Transition_Entry = 0x10;
constexpr uint8_t ACT_C_Transition_Reentry = 0x40;
// Special keys of a transition table: the secondary fade in and out codes.
constexpr uint32_t ACT_C_Key_FadeIn = 0xFFFE;
constexpr uint32_t ACT_C_Key_FadeOut = 0xFFFD;

struct ACT_tdst_ActionItem {
    EVE_TrackData* apst_Animations[8];
    float f_Frequency;
    TAB_tdst_KeyArray* pst_Transitions;  // values: engine addresses of transition records
    ANI_tdst_BoneTable* pst_BoneTable;
    uint8_t uc_Repeats;
    uint8_t uc_SecondByte;
    uint8_t uc_Mode;         // bits 0-3 play mode, 4-6 dynamics bits 18-20
    uint8_t uc_ScriptFlags;  // 0x4: the look-at may follow
    uint16_t uw_Value;
    uint8_t uc_LastByte;
};

struct ACT_tdst_Action {
    uint8_t uc_NbItems;
    uint8_t uc_LoopItem;     // 255: ends on its last item
    uint16_t uw_NbUses;
    ACT_tdst_ActionItem* dst_Items;
};

struct ACT_tdst_ActionKit {
    uint16_t uw_NbActions;
    uint16_t uw_NbRefs;
    ACT_tdst_Action** dpst_InitActions;  // saved before scripts change the kit
    ACT_tdst_Action** dpst_Actions;
};

// The file formats' sizes.
constexpr uint32_t ACT_C_KitEntry = 8, ACT_C_KitEntrySpeed = 4;
constexpr uint32_t ACT_C_ItemSize = 52, ACT_C_ItemSizeSpeed = 50;
constexpr uint32_t ACT_C_EmptyKitSlots = 625;
constexpr uint32_t ACT_C_EmptyActionItems = 16;

// ------------------------------------------------------------------ files
// Loader callbacks (the reference being resolved names the file). A damaged
// file is reported with its key and the offset of the fault and gives null.
void* ACT_ul_CallbackLoadActionKit(uint32_t locator);
void* ACT_ul_CallbackLoadAction(uint32_t locator);
void* ANI_ul_CallbackLoadBoneTable(uint32_t locator);
// The same from bytes in memory (tests, fuzzing); the key names the file in
// reports. They queue their references like the callbacks.
ACT_tdst_ActionKit* ACT_LoadActionKitFromBuffer(const uint8_t* data, uint32_t length, uint32_t key);
ACT_tdst_Action* ACT_LoadActionFromBuffer(const uint8_t* data, uint32_t length, uint32_t key);
ANI_tdst_BoneTable* ANI_LoadBoneTableFromBuffer(const uint8_t* data, uint32_t length, uint32_t key);
// Reports of damaged files go to the debugger output; tests install a handler.
using ACT_tdpfnv_LoadReport = void (*)(uint32_t key, const char* fault, uint32_t offset);
void ACT_SetLoadReportHandler(ACT_tdpfnv_LoadReport handler);

// ------------------------------------------------------------------ uses
void AI_EvalFunc_ACTKitUseCount_C(ACT_tdst_Action* action);
// One more reference of the kit and one more use of each of its actions.
void ACT_AddKitUse(ACT_tdst_ActionKit* kit);
// Resolves the shared event tracks of every animation of the kit.
void ACT_KitLoadSharedTracks(ACT_tdst_ActionKit* kit);
void ACT_ExpandActionList(ACT_tdst_ActionKit* kit);
void ACT_ActionRestoreInit(ACT_tdst_ActionKit* kit, int yield);
void ACT_FreeAction(ACT_tdst_Action** slot, int yield);
void ACT_FreeActionKit(ACT_tdst_ActionKit** slot, int yield);

// ------------------------------------------------------------------ switching
extern int ACT_gb_UseTransitions;
ACT_tdst_Transition* ACT_FindTransition(ACT_tdst_ActionKit* kit, uint32_t action, uint32_t item, uint32_t key);
// Changes the object's action; a negative index forces it. Returns 0.
int ACT_SetAction(OBJ_tdst_GameObject* o, int action, int force, const ACT_tdst_Transition* transition);
void ACT_NextItem(OBJ_tdst_GameObject* o, ANI_tdst_Data* data);
void ANI_EndBlend(OBJ_tdst_GameObject* o);
void ANI_SwapChannelBlock(ANI_tdst_Layer* layer0, ANI_tdst_Channel* spare);
void ANI_BlendCurve(float* t, int ease_in, int ease_out);
// Bit 0x4 of the script flags of item 0 of the kit's action.
int ACT_ActionAllowsLookAt(ACT_tdst_ActionKit* kit, uint32_t action);
// The kit's action of an index, null when none.
ACT_tdst_Action* ACT_GetAction(const ACT_tdst_ActionKit* kit, uint32_t action);
