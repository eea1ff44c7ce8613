#pragma once
// The in-game menus (the interface object, key 0x0E0001F6): it builds the
// script menus of the pause, option, restart and save-slot pages and the
// message-box menus, pauses and resumes the game around them, answers the
// type-50 messages of the menus and of the shell's pages, restarts at the
// latest checkpoint or quits to the main menu, and runs the save boxes that
// the save points ask for. Procedures take the interface object first and
// give results through pointers; an object without the model's variables is
// left alone. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_TextRef;

constexpr uint32_t Menus_C_Key_trk_WireMenus = 0x0E000142u;
constexpr uint32_t Menus_C_Key_trk_WatchPause = 0x0E000144u;
constexpr uint32_t Menus_C_Key_trk_WaitSaveResult = 0x0B004F83u;
constexpr uint32_t Menus_C_Key_trk_Messages = 0x08000F2Bu;
constexpr uint32_t Menus_C_Key_trk_OpenSaveSlots = 0x0B004F81u;
constexpr uint32_t Menus_C_Key_trk_Cleanup = 0x0B004306u;
constexpr uint32_t Menus_C_Key_trk_Suspended = 0x0B004309u;
constexpr uint32_t Menus_C_Key_trk_BuildPages = 0x0B00432Bu;
constexpr uint32_t Menus_C_Key_trk_CycleMessageBoxes = 0x0B00A6E5u;
constexpr uint32_t Menus_C_Key_trk_WatchSaveSlots = 0x0B00B3A9u;
constexpr uint32_t Menus_C_Key_trk_CheckStorage = 0x0B00B896u;
constexpr uint32_t Menus_C_Key_trk_FadeOutAndResume = 0x0B01D628u;
constexpr uint32_t Menus_C_Key_trk_FadeInPauseMenu = 0x0B01D62Au;
constexpr uint32_t Menus_C_Key_trk_FadeInRestartMenu = 0x0B01D62Cu;

// The owner of the message-box menus.
constexpr uint32_t Menus_C_BoxOwnerKey = 0x0B0044F7u;
// The main menu's map, where quitting goes.
constexpr int32_t Menus_C_MainMenuMap = 0x0E00016C;

// ------------------------------------------------------------------ tracks
// Track 0 at start-up: builds every page (once).
int32_t Menus_trk_BuildPages();
// Track 2 at start-up: wires the pages, then becomes the pause watch and puts
// the message track on track 0.
int32_t Menus_trk_WireMenus();
int32_t Menus_trk_WatchPause();
int32_t Menus_trk_Suspended();
int32_t Menus_trk_Messages();
int32_t Menus_trk_Cleanup();
int32_t Menus_trk_FadeInPauseMenu();
int32_t Menus_trk_FadeInRestartMenu();
int32_t Menus_trk_FadeOutAndResume();
int32_t Menus_trk_WaitSaveResult();
int32_t Menus_trk_CheckStorage();
int32_t Menus_trk_OpenSaveSlots();
int32_t Menus_trk_WatchSaveSlots();
int32_t Menus_trk_CycleMessageBoxes();

// ------------------------------------------------------------------ page building
// A page with a title line (a text reference) at the first text slot, its
// fades and, by the legend flags, its legend lines and back action.
void Menus_fn_PageCreate(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner, const AI_TextRef* title,
                         int32_t first_slot, float x, float y, float spacing, int32_t legend);
// A page with an empty title for a message box.
void Menus_fn_PageCreateMessageBox(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner,
                                   int32_t first_slot, float x, float y, float spacing);
// An item on the next text line of the page, in item list 0 or 1; a null text
// makes an empty line.
void Menus_fn_PageAddFadableItem(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner, int32_t list,
                                 const AI_TextRef* text);
void Menus_fn_PageAddPlainItem(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner, int32_t list);
// A fadable item in list 0 that joins the page's focus ring (10 at most).
void Menus_fn_PageAddTogglableItem(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner,
                                   const AI_TextRef* text);
void Menus_fn_PageAddPlainToggle(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner);
// Links the page's toggles into a ring with up and down moves.
void Menus_fn_PageLinkToggles(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* owner);
// The action and the select sound on the select condition, attached to the item.
void Menus_fn_ItemAddSelectAction(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner,
                                  int32_t action, int32_t item);
// Two such lists on the two answer conditions; the second list's slot.
void Menus_fn_ItemAddAnswerActions(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner,
                                   int32_t action1, int32_t action2, int32_t item);

// ------------------------------------------------------------------ pause and resume
void Menus_fn_OpenInGameMenu(OBJ_tdst_GameObject* me);
void Menus_fn_PauseGame(OBJ_tdst_GameObject* me);
void Menus_fn_ResumeGame(OBJ_tdst_GameObject* me);
void Menus_fn_OpenPauseMenu(OBJ_tdst_GameObject* me);
void Menus_fn_ClosePauseMenu(OBJ_tdst_GameObject* me);
void Menus_fn_LeavePauseMenu(OBJ_tdst_GameObject* me);
void Menus_fn_UpdateMenuVisuals(OBJ_tdst_GameObject* me, int32_t jump);
void Menus_fn_PlayPauseHint(OBJ_tdst_GameObject* me);
void Menus_fn_GetPlayingVoice(OBJ_tdst_GameObject* me, int32_t* out);
void Menus_fn_StopPreviewSound(OBJ_tdst_GameObject* me);
void Menus_fn_StopPreviewVoice(OBJ_tdst_GameObject* me);
void Menus_fn_UpdateFrameStep(OBJ_tdst_GameObject* me);
// 1 while a pause, restart or save menu is up (0 for an object without the
// model's variables).
int32_t Menus_mi_MenuActive(OBJ_tdst_GameObject* me);

// ------------------------------------------------------------------ save boxes
// The save road's entry: a save point of group g, number m.
void SaveGameMessageBox(OBJ_tdst_GameObject* me, int32_t group, int32_t number);
void Menus_fn_OpenSaveBox(OBJ_tdst_GameObject* me);
void fn_SaveGameProcess(OBJ_tdst_GameObject* me);
void fn_ConfirmNoSaveMBProcess(OBJ_tdst_GameObject* me);
void fn_ConfirmQuitMBProcess(OBJ_tdst_GameObject* me);
// The save-box state machine, run by the message track after the messages.
// False when it started a wait (the track suspends for half a second).
bool Menus_StepSaveBox(OBJ_tdst_GameObject* me);
// Message 50/20: save into slot 0-9.
void Menus_SaveIntoSlot(OBJ_tdst_GameObject* me, int32_t slot);
// Message 50/7 for the save-slot page.
void Menus_LeaveSaveSlots(OBJ_tdst_GameObject* me);
