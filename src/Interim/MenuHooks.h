#pragma once
#include <cstdint>

// ------------------------------------------------ script menu manager
// Stand-in of the script-driven menu manager and of the front end's
// script-menu hand-over, until both exist. It keeps the manager's six tables
// (slots reused lowest first), the owners, the open-menu stack and the
// message-box state, completes every transition at once, and records each
// operation in Interim_MenuCalls(). The elements are opaque to callers; a
// lookup gives null for a slot that names nothing in that table.
#include <string>
#include <vector>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct AI_Message;
struct ScriptMenu;
struct ScriptMenuItem;
struct ScriptMenuAction;
struct ScriptMenuCondition;
struct ScriptMenuFade;
struct ScriptMenuVisual;

constexpr int32_t ScriptMenu_C_StackSize = 32;
constexpr int32_t ScriptMenu_C_BoxTypes = 6;
// Menu kinds.
constexpr int32_t ScriptMenu_C_Plain = 0;
constexpr int32_t ScriptMenu_C_Grid = 1;
constexpr int32_t ScriptMenu_C_List = 2;

struct Interim_MenuCall {
    std::string name;
    std::vector<int64_t> args;
    std::string text;
};
std::vector<Interim_MenuCall>& Interim_MenuCalls();

// Lookups by slot.
ScriptMenu* ScriptMenuManager_GetMenu(int32_t slot);
ScriptMenuItem* ScriptMenuManager_GetItem(int32_t slot);
ScriptMenuAction* ScriptMenuManager_GetAction(int32_t slot);
ScriptMenuCondition* ScriptMenuManager_GetCondition(int32_t slot);
ScriptMenuFade* ScriptMenuManager_GetFade(int32_t slot);
ScriptMenuVisual* ScriptMenuManager_GetVisual(int32_t slot);

// Factories: the owner is the creating object's engine word; each returns
// the new slot. Slot arguments must name elements (callers check).
int32_t ScriptMenuManager_CreateMenu(uint32_t owner);
int32_t ScriptMenuManager_CreateListMenu(uint32_t owner);
int32_t ScriptMenuManager_CreateGridMenu(uint32_t owner, int32_t rows, int32_t columns);
int32_t ScriptMenuManager_CreateItem(uint32_t owner);
int32_t ScriptMenuManager_CreateVisual(uint32_t owner);
// Kinds other than 0 and 1 leave the slot empty.
int32_t ScriptMenuManager_CreateFade(uint32_t owner, int32_t kind, int32_t start, int32_t end, float duration,
                                     float delay, float end_time);
int32_t ScriptMenuManager_CreateButtonPressedCondition(uint32_t owner, int32_t input_off, int32_t button);
int32_t ScriptMenuManager_CreateButtonReleasedCondition(uint32_t owner, int32_t input_off, int32_t button);
int32_t ScriptMenuManager_CreateStickCondition(uint32_t owner, int32_t input_off, int32_t stick, int32_t direction);
int32_t ScriptMenuManager_CreateActionList(uint32_t owner, int32_t action_a, int32_t action_b);
int32_t ScriptMenuManager_CreateFocusAction(uint32_t owner, int32_t item);
int32_t ScriptMenuManager_CreateNavigateAction(uint32_t owner);
int32_t ScriptMenuManager_CreateCloseMenuAction(uint32_t owner, int32_t chain, int32_t next_menu, int32_t value);
int32_t ScriptMenuManager_CreateOpenMenuAction(uint32_t owner, int32_t menu, int32_t reset_focus, int32_t mode);
int32_t ScriptMenuManager_CreateSendMessageAction(uint32_t owner, const AI_Message* message);
int32_t ScriptMenuManager_CreatePlaySoundAction(uint32_t owner, int32_t family, uint32_t sound);
int32_t ScriptMenuManager_CreateSetAnswerAction(uint32_t owner, int32_t answer);

// The stack and the message boxes.
ScriptMenu* ScriptMenuManager_GetTopMenu();
int32_t ScriptMenuManager_GetFocusedItemSlot(int32_t menu);
void ScriptMenuManager_SetMessageBoxMenu(int32_t type, int32_t menu);
uint16_t ScriptMenuManager_OpenMessageBox(const char* message, int32_t type, int32_t default_choice,
                                          const char* choice1, const char* choice2, const char* choice3);
int32_t ScriptMenuManager_CloseMessageBox(int32_t id);
int32_t ScriptMenuManager_GetMessageBoxAnswer();

// Menus.
int32_t ScriptMenu_GetKind(const ScriptMenu* m);
int32_t ScriptMenu_GetState(const ScriptMenu* m);
uint32_t ScriptMenu_GetOwner(const ScriptMenu* m);
bool ScriptMenu_IsOpen(const ScriptMenu* m);
bool ScriptMenu_IsActive(const ScriptMenu* m, bool include_suspended);
ScriptMenuItem* ScriptMenu_GetFocusedItem(const ScriptMenu* m);
void ScriptMenu_Open(ScriptMenu* m, int32_t reset_focus, int32_t mode, ScriptMenu* parent);
void ScriptMenu_Close(ScriptMenu* m, int32_t chain, ScriptMenu* next, int32_t value);
void ScriptMenu_SetFocus(ScriptMenu* m, ScriptMenuItem* item);
void ScriptMenu_AddItem(ScriptMenu* m, int32_t item, int32_t list, int32_t is_default);
void ScriptMenu_AddAction(ScriptMenu* m, int32_t action);
void ScriptMenu_AddFade(ScriptMenu* m, int32_t fade, int32_t transition);

// Items.
void ScriptMenuItem_AddAction(ScriptMenuItem* item, int32_t action);
void ScriptMenuItem_AddFade(ScriptMenuItem* item, int32_t fade, int32_t state);
void ScriptMenuItem_SetVisual(ScriptMenuItem* item, int32_t visual);
void ScriptMenuItem_SetSecondVisual(ScriptMenuItem* item, int32_t visual);
ScriptMenuVisual* ScriptMenuItem_GetVisual(const ScriptMenuItem* item);
bool ScriptMenuItem_IsHighlighted(const ScriptMenuItem* item);
void ScriptMenuItem_Focus(ScriptMenuItem* item, int32_t box);
void ScriptMenuItem_Unfocus(ScriptMenuItem* item, int32_t box);
void ScriptMenuItem_SetColour(ScriptMenuItem* item, uint32_t colour);

// Actions (the action list keeps added actions, other kinds ignore them).
void ScriptMenuAction_Add(ScriptMenuAction* a, int32_t action);
void ScriptMenuAction_AddCondition(ScriptMenuAction* a, int32_t condition);

// Visuals. A text reference is a text-file key and an entry index.
void ScriptMenuVisual_AddTextElement(ScriptMenuVisual* v, uint32_t object, const char* text, int32_t entry,
                                     int32_t style, uint32_t flags, uint32_t colour, uint32_t highlight,
                                     const MATH_tdst_Vector* position, const MATH_tdst_Vector* size);
void ScriptMenuVisual_AddTextRefElement(ScriptMenuVisual* v, uint32_t object, uint32_t key, uint32_t index,
                                        int32_t entry, int32_t style, uint32_t flags, uint32_t colour,
                                        uint32_t highlight, const MATH_tdst_Vector* position,
                                        const MATH_tdst_Vector* size);
void ScriptMenuVisual_AddEffectId(ScriptMenuVisual* v, uint16_t id);
// Number of elements, and element i's text (null when none).
int32_t ScriptMenuVisual_GetElementCount(const ScriptMenuVisual* v);
const char* ScriptMenuVisual_GetElementText(const ScriptMenuVisual* v, int32_t i);
void ScriptMenuVisual_SetElementText(ScriptMenuVisual* v, int32_t i, const char* text);
void ScriptMenuVisual_SetLastTextRef(ScriptMenuVisual* v, uint32_t key, uint32_t index);

// List menus (kind 2): entries are copied.
void ScriptListMenu_AddEntry(ScriptMenu* m, const char* text);
void ScriptListMenu_RemoveEntry(ScriptMenu* m, const char* text);
void ScriptListMenu_Clear(ScriptMenu* m);
void ScriptListMenu_RefreshRows(ScriptMenu* m);
int32_t ScriptListMenu_GetCount(const ScriptMenu* m);
int32_t ScriptListMenu_GetSelectedIndex(const ScriptMenu* m);
int32_t ScriptListMenu_GetTopIndex(const ScriptMenu* m);
const char* ScriptListMenu_GetSelectedText(const ScriptMenu* m);
// Grid menus (kind 1): a cell outside the grid is not stored.
void ScriptGridMenu_SetCell(ScriptMenu* m, int32_t item, int32_t is_default, int32_t x, int32_t y);
// The item slot in cell (x, y), -1 when empty or outside.
int32_t ScriptGridMenu_GetCell(const ScriptMenu* m, int32_t x, int32_t y);

// The front end's answer to the top menu's box (recorded).
void ScriptMenuManager_SetMessageBoxAnswer(ScriptMenu* m, int32_t answer);
bool ScriptMenuManager_Exists();
// Destroys everything of one owner (0: of every owner).
void ScriptMenuManager_PurgeOwner(uint32_t owner);
// Back to a fresh manager: tables, stack, box state and the call log.
void Interim_ScriptMenuReset();
