/*
 * Gives the byte offsets through which the menu code reaches its variables: a function fetches the
 * object's instance, then passes an offset to an accessor such as Int, Elem or Text. The option
 * messages, the save boxes and the script tracks work together through these words, one leaving a
 * handle or a state that another picks up on a later call. The offsets share one buffer of 0x360
 * bytes, so a moved or added field must keep clear of its neighbours, array header words included.
 */
#pragma once
// The variables of the in-game menus' object (key 0x0E0001F6): the slots of
// the pages, items, conditions, actions and effects it builds, the page
// builder's state, the pause and save-box state and the text references.
// Slots are -1 until built; times are script times. An array's constant
// names its first element (its header word is just before).

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr int32_t Menus_mo_TutorialTarget = 0x0;
// A text reference takes 8 bytes, a key and a first index, so this one ends at 0x10, where the
// next field starts.
constexpr int32_t Menus_mt_SlotFirstLine = 0x8;
constexpr int32_t Menus_mi_PadItem = 0x10;
constexpr int32_t Menus_mi_CameraItem = 0x14;
constexpr int32_t Menus_mi_CloseSelectList = 0x18;
constexpr int32_t Menus_mb_VisualsOn = 0x1c;
constexpr int32_t Menus_mi_ResumeItem = 0x20;
// The header word is at 0x24 and the next field at 0x38, which leaves (0x38 - 0x28) / 4 = 4
// elements.
constexpr int32_t Menus_ai_Sliders = 0x28;
constexpr int32_t Menus_mi_CameraLevelItem = 0x38;
constexpr int32_t Menus_mi_CameraLevelVisual = 0x3c;
constexpr int32_t Menus_mi_Page = 0x40;
constexpr int32_t Menus_mi_TutorialLabelOn = 0x48;
constexpr int32_t Menus_mi_TutorialLabelOff = 0x4c;
constexpr int32_t Menus_ai_LanguageItems = 0x54;
constexpr int32_t Menus_mi_RestartQuitItem = 0x68;
constexpr int32_t Menus_mi_MoveSound = 0x6c;
constexpr int32_t Menus_mb_Diagnostic = 0x70;
constexpr int32_t Menus_mt_OptionTexts = 0x74;
constexpr int32_t Menus_mi_CameraPage = 0x7c;
constexpr int32_t Menus_mi_PadPage = 0x80;
constexpr int32_t Menus_mi_CloseAction = 0x84;
constexpr int32_t Menus_mi_MenuEffect = 0x88;
constexpr int32_t Menus_mi_DebugItemB = 0x8c;
constexpr int32_t Menus_mi_ToggleCount = 0x90;
constexpr int32_t Menus_mi_LastItem = 0x94;
constexpr int32_t Menus_mi_Box5TextSlot = 0x98;
constexpr int32_t Menus_mf_FrameStepTime = 0x9c;
// Index of the next box the cycling track opens; option 1003 sets it back to 0 before starting
// that track.
constexpr int32_t Menus_mi_CycleIndex = 0xa0;
constexpr int32_t Menus_mi_BoxBackdrop = 0xa4;
constexpr int32_t Menus_mi_OptionsPage = 0xa8;
constexpr int32_t Menus_ao_EffectObjects = 0xb0;
constexpr int32_t Menus_mi_DebugItemC = 0xc4;
constexpr int32_t Menus_mi_Box5Page = 0xc8;
// Zero makes the save road show the no-storage box instead of the slot page.
constexpr int32_t Menus_mi_StorageState = 0xcc;
constexpr int32_t Menus_mi_DebugOpenItem = 0xd0;
// Handle of the box that confirms a refused save; cleared to 0 as soon as its answer has been
// read.
constexpr int32_t Menus_mi_ConfirmBox = 0xd4;
constexpr int32_t Menus_mi_DebugCycleItem = 0xe4;
constexpr int32_t Menus_mi_Box5Item = 0xe8;
constexpr int32_t Menus_mi_HintHandle = 0xec;
constexpr int32_t Menus_mi_LookItem = 0x104;
constexpr int32_t Menus_mi_NavItem = 0x108;
constexpr int32_t Menus_mi_CameraBar = 0x10c;
constexpr int32_t Menus_mi_PadToggleItem = 0x110;
constexpr int32_t Menus_mi_RestartItem = 0x114;
constexpr int32_t Menus_mt_DebugTexts = 0x11c;
constexpr int32_t Menus_mi_TutorialsItem = 0x130;
constexpr int32_t Menus_mb_RestartMenu = 0x138;
constexpr int32_t Menus_mi_LastVisual = 0x13c;
constexpr int32_t Menus_mv_TextOffset = 0x140;
constexpr int32_t Menus_mi_TutorialsPage = 0x14c;
constexpr int32_t Menus_mi_BackdropEffect = 0x15c;
constexpr int32_t Menus_mi_DebugPage = 0x160;
constexpr int32_t Menus_mi_TitleItem = 0x170;
constexpr int32_t Menus_mi_TextSlot = 0x174;
constexpr int32_t Menus_mi_OwnerEffect = 0x178;
constexpr int32_t Menus_mi_MusicPreview = 0x17c;
// Handle of the sample voice started by a volume change, kept so that the sound can be found again
// later.
constexpr int32_t Menus_mi_VoicePreview = 0x180;
constexpr int32_t Menus_mi_QuitItem = 0x184;
// Holds two things: above 0 the handle of the open save box, below 0 a step of the fade sequence
// (-1 to -7). At 0 there is nothing to step.
constexpr int32_t Menus_mi_SaveBox = 0x188;
// Ten elements, 0x190 to 0x1b8, one for each save slot 0-9.
constexpr int32_t Menus_ai_SlotVisuals = 0x190;
constexpr int32_t Menus_mi_SelectSound = 0x1b8;
constexpr int32_t Menus_mi_SoundPage = 0x1bc;
constexpr int32_t Menus_mi_TitleStyle = 0x1cc;
constexpr int32_t Menus_mb_FrameStepRequest = 0x1d0;
constexpr int32_t Menus_mb_RecorderHeld = 0x1d4;
constexpr int32_t Menus_mt_MenuTexts = 0x1d8;
constexpr int32_t Menus_mi_OptionsItem = 0x1e0;
constexpr int32_t Menus_mi_LanguageItem = 0x1e4;
constexpr int32_t Menus_mi_TutorialToggle = 0x1f8;
constexpr int32_t Menus_mi_TutorialToggleB = 0x1fc;
constexpr int32_t Menus_mi_TitleVisual = 0x200;
constexpr int32_t Menus_mf_FrameStepRequestTime = 0x204;
constexpr int32_t Menus_mt_PadTexts = 0x208;
constexpr int32_t Menus_mi_TutorialSelectItem = 0x210;
constexpr int32_t Menus_mi_RestartPage = 0x228;
constexpr int32_t Menus_ai_Toggles = 0x230;
constexpr int32_t Menus_mi_TitleTextSlot = 0x258;
constexpr int32_t Menus_mb_FrameStepDone = 0x25c;
constexpr int32_t Menus_mf_FrameTime = 0x260;
constexpr int32_t Menus_mt_SoundTexts = 0x264;
constexpr int32_t Menus_mt_CameraTexts = 0x26c;
constexpr int32_t Menus_mi_QuitBox = 0x274;
constexpr int32_t Menus_mo_HintCompanion = 0x278;
constexpr int32_t Menus_ai_SlotItems = 0x280;
constexpr int32_t Menus_mi_SelectCondition = 0x2ac;
constexpr int32_t Menus_mi_BackCondition = 0x2b0;
constexpr int32_t Menus_mi_UpButton = 0x2b4;
constexpr int32_t Menus_mi_UpStick = 0x2b8;
constexpr int32_t Menus_mi_DownButton = 0x2bc;
constexpr int32_t Menus_mi_DownStick = 0x2c0;
constexpr int32_t Menus_mi_LeftButton = 0x2c4;
constexpr int32_t Menus_mi_LeftStick = 0x2c8;
constexpr int32_t Menus_mi_RightButton = 0x2cc;
constexpr int32_t Menus_mi_RightStick = 0x2d0;
constexpr int32_t Menus_mi_PauseCondition = 0x2d4;
constexpr int32_t Menus_mi_CancelCondition = 0x2d8;
constexpr int32_t Menus_mi_AnswerConditionA = 0x2e0;
constexpr int32_t Menus_mi_AnswerConditionB = 0x2e4;
constexpr int32_t Menus_mi_DebugToggleItem = 0x2f4;
constexpr int32_t Menus_mf_Spacing = 0x2f8;
constexpr int32_t Menus_mb_MenuOpen = 0x2fc;
// Set to 15 when the game resumes from the save road.
constexpr int32_t Menus_mi_InputLock = 0x300;
constexpr int32_t Menus_mf_TimeScaleKept = 0x304;
constexpr int32_t Menus_mi_PausePage = 0x308;
// Three elements, indexed by sound family 0-2; the next field follows directly at 0x31c.
constexpr int32_t Menus_ai_VolumeBars = 0x310;
constexpr int32_t Menus_mi_SlotPage = 0x31c;
// 1 while the title scene shows its menus.
constexpr int32_t Menus_mb_InFrontEnd = 0x324;
constexpr int32_t Menus_mt_LegendTexts = 0x328;
constexpr int32_t Menus_mi_SoundItem = 0x330;
constexpr int32_t Menus_mi_LanguagePage = 0x334;
// Number of the save point, 10 * group + number: group 3 and number 2 give 32.
constexpr int32_t Menus_mi_SavePoint = 0x338;
// 1 from the moment the save is offered, then 2 after a successful write, or 0 after a refusal or
// a failed write.
constexpr int32_t Menus_mi_SavePointState = 0x33c;
constexpr int32_t Menus_mv_TextPosition = 0x340;
constexpr int32_t Menus_mi_TextFlags = 0x34c;
constexpr int32_t Menus_mb_FrameStepSuppressed = 0x350;
constexpr int32_t Menus_mt_BoxTexts = 0x358;
// The last field, an 8-byte text reference at 0x358, ends exactly here; a field added after it
// must raise this size.
constexpr uint32_t Menus_C_BufferSize = 0x360;

// The words the prompt zones read, under their names: the text bank of
// their question, the save road's state (0 while no save box works) and
// how the latest save offer ended (2 saved, 0 refused).
constexpr int32_t Menus_mt_Texts = Menus_mt_MenuTexts;
// An alias of the same word, so a reader also meets the negative fade steps here, not just box
// handles.
constexpr int32_t Menus_mi_SaveBoxHandle = Menus_mi_SaveBox;
constexpr int32_t Menus_mi_PromptMode = Menus_mi_SavePointState;

constexpr uint32_t Menus_C_ObjectKey = 0x0E0001F6u;

extern const AI_tdst_ModelLayout Menus_gst_Layout;
