#pragma once
// Interim hooks, grouped by the subsystem that will replace them.

#include <cstdint>

struct WOR_tdst_World;
struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;

// ------------------------------------------------ engine core
extern float COL_gf_ScriptValue;


// ------------------------------------------------ sound
// The engine's sound layer, its managers and the sound engine's frame steps.
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"

// ------------------------------------------------ menus
void MNU_CMenuSystem_Create();
void MNU_CMenuSystem_Destroy();
bool MNU_CMenuSystem_Exists();
void MNU_CPageStack_Update(float frame_time);
void MNU_CPageStack_Draw();
void PCMenuManager_Create();
void PCMenuManager_Init();
void PCMenuManager_Destroy();
bool PCMenuManager_Exists();
bool PCMenuManager_HasPendingTextures();
void PCMenuManager_ReleaseTextures();
void ScriptMenuManager_Create();
void ScriptMenuManager_Destroy();
void ScriptMenuManager_Update();

// ------------------------------------------------ shell: window, movies, input
