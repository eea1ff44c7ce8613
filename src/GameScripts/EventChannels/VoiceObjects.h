#pragma once
// Small objects beside the channels: the voice bank that registers its
// lines with the voice manager (so that the channels' lines of its id can
// play) and hands small ids to the companion, the reminder that plays a
// sound when a prompt starts and another every 5 s the hero stands idle,
// and the game-flag setter.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t VoiceBank_C_Key_trk_Register = 0x640008B7u;
constexpr uint32_t VoiceBank_C_Key_trk_Unregister = 0x640008B8u;
constexpr uint32_t GameFlagSetter_C_Key_trk_Set = 0x3200E5C5u;
constexpr uint32_t VoiceReminder_C_Key_trk_Messages = 0x7000049Du;
constexpr uint32_t VoiceReminder_C_Key_trk_Init = 0x700004A0u;
constexpr uint32_t VoiceReminder_C_Key_trk_KeepPlayer = 0x700004A8u;
constexpr uint32_t VoiceReminder_C_Key_trk_Remind = 0x700004A6u;

// The bank id, then the array of its 60 sound-event ids (its dimension
// word, then the elements).
constexpr int32_t VoiceBank_mi_BankId = 0;
constexpr int32_t VoiceBank_mi_BankEvents = 4;
constexpr int32_t VoiceBank_mi_BankEvents_Data = VoiceBank_mi_BankEvents + 4;
constexpr int32_t VoiceBank_C_EventCount = 60;
constexpr uint32_t VoiceBank_C_BufferSize = VoiceBank_mi_BankEvents_Data + 4 * VoiceBank_C_EventCount;
// Ids below this are also the companion's own bank.
constexpr int32_t VoiceBank_C_CompanionIdLimit = 1000;

extern const AI_tdst_ModelLayout VoiceBank_gst_Layout;

constexpr int32_t VoiceReminder_mi_ReminderEvent = 0;
constexpr int32_t VoiceReminder_mi_Running = 4;
constexpr int32_t VoiceReminder_mf_LastReminder = 8;
constexpr int32_t VoiceReminder_mo_Speaker = 12;
constexpr int32_t VoiceReminder_mi_StartEvent = 16;
constexpr uint32_t VoiceReminder_C_BufferSize = 20;
// Seconds of idleness between two reminders.
constexpr float VoiceReminder_C_Wait = 5.0f;

extern const AI_tdst_ModelLayout VoiceReminder_gst_Layout;

// Registers the bank: its lines up to the last non-zero id (none: nothing
// registered); the companion takes an id of 0 to 999 first. Returns 1000.
int32_t VoiceBank_trk_Register();
// Removes the bank from the voice manager. Returns 1000.
int32_t VoiceBank_trk_Unregister();
// The reminder: idle (track 4 empty), its messages on track 0 and the
// message box given by the set-up; the speaker kept; the per-frame wait on
// track 4 while it runs. Each returns 1000.
int32_t VoiceReminder_trk_Init();
int32_t VoiceReminder_trk_KeepPlayer();
int32_t VoiceReminder_trk_Messages();
int32_t VoiceReminder_trk_Remind();
// Sets the lowest game flag. Returns 1000.
int32_t GameFlagSetter_trk_Set();

// Tests watch the banks handed to the voice manager: while set, each
// registration is handed to it as well. Null for none; the game never sets
// it.
extern void (*VoiceBank_gpfn_AddWatch)(OBJ_tdst_GameObject* owner, int32_t bank, int32_t count,
                                       const uint32_t* events);
// Tests watch the reminder's sounds: while set, each sound it plays is
// handed to it as well. Null for none; the game never sets it.
extern void (*VoiceReminder_gpfn_SoundWatch)(OBJ_tdst_GameObject* speaker, uint32_t event);
