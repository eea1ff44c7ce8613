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

// The sound event with an editor id comes from the project's lookups.
#include "Extern/Ruxa/engine/common/src/sndldbin.h"

// ---- sound maps, as the project load and its lookups call them. Without
// a sound manager no maps are loaded.
struct SND_tdst_BinEvent;
struct SND_tdst_BinRes;
bool SND_fn_bInitMapMode();
bool SND_fn_bUnloadProjectMaps();
void SND_fn_vReloadLocalisedMapData();
SND_tdst_BinEvent* SND_fn_pGetMapEvent(int32_t id);
SND_tdst_BinRes* SND_fn_pGetMapRes(int32_t id);
SND_tdst_BinEvent* SND_fn_pFindMapEventByEditorId(uint32_t editor_id);
// The 3D layer: instances, SynchroSound, object types and roll-off.
#include "Extern/Ruxa/engine/common/src/sndobjtp.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"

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

// ---- the music manager as the event functions read it: its play state
// (7: none), its current music instance (-1: none), and the play position
// of an instance in seconds (-1 without sound, -2 when nothing plays it).
// The stand-in has no music; tests set its answers.
int MusicManager_PlayStateGet();
int32_t MusicManager_CurrentInstanceGet();
float SND_fn_rQueryObjectInstance(int32_t instance);
struct Interim_tdst_Music {
    int i_PlayState = 7;
    int32_t l_Instance = -1;
    float f_Position = -2.0f;
};
extern Interim_tdst_Music Interim_gst_Music;
// The sound layer as the rewind recorder reaches it: the play gate (plays
// without the force flag are refused while it is 0), and what a rewind's end
// tells it. Sound is off, so they do nothing.
extern uint32_t RUXA_gb_PlayGate;
void RUXA_StopEffectsAfterRewind();
void CVoiceManager_ResyncAfterRewind();
void MusicManager_EnsureStatePlaying();

// The sound layer's four emitter slots (null until it has them) and the
// floor sounds of particles played through them: 1 when played, 0 when no
// slot is free.
struct RUXA_tdst_EmitterSlot;
struct MATH_tdst_Vector;
RUXA_tdst_EmitterSlot* RUXA_GetEmitterSlots();
int32_t RUXA_UpdateEmitterSlot(RUXA_tdst_EmitterSlot* slots, uint32_t sound, OBJ_tdst_GameObject* o,
                               const MATH_tdst_Vector* position);
