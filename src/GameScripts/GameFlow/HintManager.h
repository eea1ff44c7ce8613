#pragma once
// The tutorial hint manager (object key 0x0B004619): every frame the hint
// zones, its own condition track and some event channels post hints; it
// keeps the posted hint of the highest priority, shows it as a two-line 2D
// text with a fade, limits how often hints 0 to 27 appear (their counts in
// the game state) and hides it after its display time. Procedures take the
// manager's object first and answer through out-parameters; an object
// without the manager's variables answers 0 and is left alone. Main thread
// only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t HintManager_C_Key_trk_DrainMessages = 0x0B00460Fu;
constexpr uint32_t HintManager_C_Key_trk_SetPriorities = 0x0B004612u;
constexpr uint32_t HintManager_C_Key_trk_Init = 0x0B004618u;
constexpr uint32_t HintManager_C_Key_trk_Main = 0x0B004622u;
constexpr uint32_t HintManager_C_Key_trk_GlobalHints = 0x0B004778u;
constexpr uint32_t HintManager_C_Key_trk_BlockHints = 0x0B004779u;
constexpr uint32_t HintManager_C_Key_trk_FadeIn = 0x0B009752u;
constexpr uint32_t HintManager_C_Key_trk_FadeOut = 0x0B009753u;

// The text display: a 2D-text effect of this id on the manager.
constexpr int32_t HintManager_C_TextEffect = 111;
constexpr uint32_t HintManager_C_ShadowColour = 0xFF000000u;
constexpr uint32_t HintManager_C_TextColour = 0xFF5F7078u;
// The pulsing text effect of the pulsing hints.
constexpr uint32_t HintManager_C_PulseKind = 2;
constexpr uint32_t HintManager_C_PulseColourA = 0xFF6F787Cu;
constexpr uint32_t HintManager_C_PulseColourB = 0xC04F6C74u;

// Writes the priority table, every frame.
int32_t HintManager_trk_SetPriorities();
// Creates the text display, then becomes the main track.
int32_t HintManager_trk_Init();
// Per frame: the conditions, the display decision, the text's visibility.
int32_t HintManager_trk_Main();
// The conditions that need no zone (a sub-call of the main track).
int32_t HintManager_trk_GlobalHints();
// Clears the counts of hints 1, 2, 3 and 5 (a sub-call of the main track).
int32_t HintManager_trk_BlockHints();
// Track 4: fades the shown hint's text in.
int32_t HintManager_trk_FadeIn();
// Track 4: fades the old text out, then fades the shown hint in or stops.
int32_t HintManager_trk_FadeOut();

// 1 when hint n may be posted now: its count allows it (hints 28 and above
// have none) and it outranks this frame's posted hint (a tie keeps the
// first). A hint outside 0-90 never may.
void HintManager_fn_bCanPostHint(OBJ_tdst_GameObject* manager, int32_t* out, int32_t n);
void HintManager_fn_PostHint(OBJ_tdst_GameObject* manager, int32_t n, const AI_TextRef* text);
// The display decision of the frame for the hint requested (-1 none).
void HintManager_fn_ShowHint(OBJ_tdst_GameObject* manager, int32_t n);
// Seconds; -1 unlimited.
void HintManager_fn_fGetHintDuration(OBJ_tdst_GameObject* manager, float* out, int32_t n);
void HintManager_fn_bIsPulsingHint(OBJ_tdst_GameObject* manager, int32_t* out, int32_t n);
// The count of hint n (0-27) in the game state; null for other hints.
int32_t* HintManager_pi_HintCount(int32_t n);

// What the player does (the hero's variables), for the manager and the zones.
void HintManager_fn_bIsPlayerInMove1042(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_iGetPlayerMoveKind5(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerInMove1091(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerInMove1092(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerInMove1093(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerInMove1501(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerInMove2501(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerInMoves1601To1603(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerInMoves1803To1806(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerInGroup8(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_iGetMoveGroup7State(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerInAction42(OBJ_tdst_GameObject* manager, int32_t* out);
// The current action is 382 or 383.
void HintManager_fn_bIsPlayerInAction382(OBJ_tdst_GameObject* manager, int32_t* out);
// The same test under the name the event channels give it.
void SequenceMachine_fn_bIsPlayerInAction382Or383(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerUnhurt(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsPlayerFlagSet(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_iGetPlayerStateA(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_iGetPlayerStateB(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_iGetPlayerStateC(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_iGetPlayerStateD(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bPlayerStatesMatch(OBJ_tdst_GameObject* manager, int32_t* out);
// Once a frame: 1 in a fight, 0 not; -1 when the hero was attacked with no
// combat enemy counted (callers take it as true).
void HintManager_fn_bIsInCombat(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsCombatAlert(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsRegistryObjectAhead(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsTimeEffectOwner(OBJ_tdst_GameObject* manager, int32_t* out);
void HintManager_fn_bIsActionBlocked(OBJ_tdst_GameObject* manager, int32_t* out);

// Voice lines and voice events of the manager and the zones go through here.
// Event 0 plays line `line` of `bank`; any other event is queued.
void HintManager_Say(OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, uint32_t event, int32_t mode,
                     float delay);
// Tests may watch the voice lines and events (the voice layer keeps nothing
// of a line it cannot play): while set, each is handed to it. Null (the
// default) for none; the game never sets it.
extern void (*HintManager_gpfn_VoiceWatch)(OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, uint32_t event,
                                           int32_t mode, float delay);
