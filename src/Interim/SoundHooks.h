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
