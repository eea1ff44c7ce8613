/*
 * Brings the engine modules up and down in two stages each way. ENG_InitModules clears the window,
 * world and display pointers and sets up what needs none of them; ENG_InitEngine then installs the
 * update callback and starts sound, menus, timer and input. Closing runs ENG_CloseEngine, then
 * ENG_CloseInterface. WOR_guc_PendingWorldChange links this start-up to the main loop: the 254
 * left in it makes the loop's first pass load the universe.
 */
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"

#include <cstring>

#include "Extern/Base/common/src/base/streamreader.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PClog.h"
#include "PCShell/PCexit.h"
#include "PCShell/PCtimer.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

uint32_t COL_gb_RefreshBroadPhase = 0;
int8_t ENG_gc_EngineMode = 0;

void ENG_InitInterpreterGlobals() {
    AI_InitTables();
    AI_gpst_MainActors[0] = nullptr;
    AI_gpst_MainActors[1] = nullptr;
    AI_ClearSaveBuffer();
    AI_ResetScriptClock();
    AI_CreateTimedMessageList();
}

void ENG_CloseInterpreterGlobals() {
    AI_ResetDynAIFunctions();
    AI_FACTFreeAll(1);
    AI_DestroyTimedMessageList();
}

void ENG_InitModules() {
    // Clears the handle, so the main window must be made after this call and its handle stored
    // before ENG_InitEngine passes it to INO_InitInput.
    ENG_gh_MainWindow = nullptr;
    WOR_gpst_DisplayWorld = nullptr;
    ENG_gpst_MainDisplay = nullptr;
    LOA_InitTables();
    ENG_InitInterpreterGlobals();
    NET_InitModule();
    MATH_InitModule();
    TAB_InitRegistry();
    DSP_InitModules();
    MDF_InitTypeTable();
    DYN_InitModule();
    COL_InitContext();
    TEXT_InitLanguage();
    COL_gf_ScriptValue = 0.5f;
    WOR_InitModule();
    // Not the idle value: the main loop takes 255 as nothing to do and would hand 0 to
    // WOR_ReinitWorld, so ENG_InitEngine replaces it.
    WOR_guc_PendingWorldChange = 0;
    EventTrackPlayerManager::Create();
    WindList_Init();
    ScriptMenuManager::Create();
    BIG_CreateStreamReader();
    LOA_InitKeyIndexTable(0);
}

void ENG_InitEngine() {
    ENG_pfn_EngineUpdate = ENG_UpdateWorlds;
    COL_gb_RefreshBroadPhase = 1;
    RUXA_InitSound();
    g_pMenuSystem = new MNU_CMenuSystem;
    PCMenuManager_Create();
    PCMenuManager_Init();
    ENG_InitClockGlobals();
    PCTimer_Init();
    INO_InitInput(static_cast<plat::WindowHandle>(ENG_gh_MainWindow));
    WOR_guc_PendingWorldChange = 254;
}

// Worlds close first, while tables, archive buffers, interpreter and sound are still up. The order
// is not the mirror of ENG_InitModules.
void ENG_CloseEngine() {
    WOR_CloseModule();
    TEXT_FreeAllBanks(1);
    WindList_Free();
    ScriptMenuManager::Destroy();
    PC_CloseLog();
    LOA_FreeTables();
    BIG_FreeGlobalBuffers();
    ENG_CloseInterpreterGlobals();
    TAB_CloseRegistry();
    DSP_CloseModules();
    NET_CloseModule();
    RUXA_CloseSound();
    EventTrackPlayerManager::Destroy();
}

// Takes the menus down in reverse of ENG_InitEngine, the manager before the menu system. The
// pointer is nulled because ENG_OneFrame tests it before updating the page stack.
void ENG_CloseInterface() {
    PCMenuManager_Destroy();
    delete g_pMenuSystem;
    g_pMenuSystem = nullptr;
    INO_CloseInput();
}

void ENG_ResetInputGlobals() {
    INO_gul_EnableMask = 0xFFFFFFFFu;
}

// Compares only the low byte, read as signed: 0x102 matches mode 2, and 0xFF matches mode -1.
int ENG_IsEngineMode(uint32_t value) {
    return static_cast<int8_t>(value & 0xFF) == ENG_gc_EngineMode ? 1 : 0;
}
