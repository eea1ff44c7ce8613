#pragma once
// Interim stand-ins for the sound layer as the object code uses it; the sound
// issue replaces this file.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct OBJ_tdst_SoundParams;

// Stops the object's sounds of a family and drops its per-object volume.
void RUXA_ForgetObject(OBJ_tdst_GameObject* o, int family);
// Frees an object's sound parameter record and clears the pointer.
void RUXA_FreeObjectSoundRecord(OBJ_tdst_SoundParams** record);
void CVoiceManager_RemoveObject(OBJ_tdst_GameObject* o);

// The sound event with an editor id; 0 when none has it.
uint32_t SND_fn_hGetSoundEventHandleFromEditorId(uint32_t editor_id);

// Whether events are named by editor ids (else by their loaded handles).
extern bool RUXA_gb_UseEditorIds;
// The voice manager's banks of an object: the manager keeps its own copy of
// the events; a bank beyond its 19th is refused. Tests read the registrations.
void CVoiceManager_AddBank(OBJ_tdst_GameObject* o, uint32_t bank, uint32_t count, const uint32_t* events,
                           int resident);
void CVoiceManager_RemoveBank(uint32_t bank);
struct Interim_tdst_VoiceBank {
    OBJ_tdst_GameObject* pst_Owner;
    uint32_t ul_Bank;
    uint32_t ul_Count;
    int i_Resident;
};
extern Interim_tdst_VoiceBank Interim_gast_VoiceBanks[19];
extern uint32_t Interim_gul_VoiceBankCount;
