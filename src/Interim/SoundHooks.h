#pragma once
// Interim stand-ins for the sound layer as the object code uses it; the sound
// issue replaces this file.

#include <cstdint>
#include <vector>

struct OBJ_tdst_GameObject;
struct OBJ_tdst_SoundParams;

// The engine's sound layer and its managers.
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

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
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
// The world code's audibility test of a world key (-1: no world): every world
// is heard until the world's sound data is read.
int32_t WOR_IsWorldKeyAudible(int32_t key);
// The SubMap switch until the sound maps exist: no map is loaded, so no
// SubMap can be changed to.
bool RUXA_ChangeSubMap(int32_t sub_map);
