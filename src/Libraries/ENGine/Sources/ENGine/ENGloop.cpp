/*
 * Runs the game's main loop and the fixed order of work inside one frame. ENG_MainLoop first
 * carries out a pending world change, then calls ENG_OneFrame, which goes through pause entry,
 * messages, timer, input, update, display, sound, loader turn and clean-up, with pause exit last.
 * Input, update and display are reached through function pointers, and a null one is skipped.
 * Visuals taken from game objects are not freed at once but wait in a ring, stamped with a display
 * frame, until a later frame's flush finds them due.
 */
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"

#include <cstdlib>
#include <cstring>

#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/ENGine/Sources/WORld/WORdisplay.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Libraries/ENGine/Sources/WORld/WORsector.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "PCShell/PCexit.h"
#include "PCShell/PCtimer.h"
#include "Platform/Window/Window.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"
#include "PCShell/PCvideo.h"
#include "PCShell/PCvideoplayer.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"

uint32_t ENG_gb_Quit = 0;
uint32_t ENG_gb_Paused = 0;
uint8_t ENG_gb_PauseEntered = 0;
uint32_t ENG_gb_RecorderHeld = 0;
uint32_t ENG_gb_InMainLoop = 0;
uint32_t ENG_gb_RestartRequest = 0;
uint8_t WOR_guc_PendingWorldChange = 0;
void (*ENG_pfn_Input)() = nullptr;
void (*ENG_pfn_EngineUpdate)() = nullptr;
void (*ENG_pfn_Display)(void*, DisplayRecord*) = nullptr;
void* ENG_gh_MainWindow = nullptr;
DisplayRecord* ENG_gpst_MainDisplay = nullptr;
WOR_tdst_World* WOR_gpst_DisplayWorld = nullptr;
// One-shot request: the next attach goes ahead even if world and name are unchanged, and clears
// the flag.
uint32_t ENG_gb_ForceDisplayAttach = 0;
uint64_t ENG_gul_NextTableCompaction = 60000000ull;
OBJ_tdst_DeferredFreeRing OBJ_gst_DeferredFreeRing = {};
uint8_t OBJ_gb_DeferredFreeOn = 1;

namespace {

constexpr uint64_t kTableCompactionPeriod = 60000000ull;
constexpr uint32_t kDeferredFrames = 4;
char g_last_attached_world[60] = {};
uint32_t g_frame_limit = 0;

}  // namespace

void ENG_SetFrameLimit(uint32_t frames) {
    g_frame_limit = frames;
}

void ENG_PumpMessages() {
    plat::PumpMessages();
}

void ENG_CallInputManager() {
    INO_UpdateButtons();
}

// Attaches only on a change, since this runs on every displayed frame. The name is compared as
// well as the pointer, so a different world that sits at the old address is still attached.
void ENG_AttachWorldToDisplay(DisplayRecord* display) {
    WOR_tdst_World* world = WOR_gpst_DisplayWorld;
    if (!world) return;
    const char* name = WOR_GetWorldName(world);
    if (display->pst_AttachedWorld == world &&
        std::strncmp(name, g_last_attached_world, sizeof g_last_attached_world) == 0 &&
        !ENG_gb_ForceDisplayAttach) {
        return;
    }
    ENG_gb_ForceDisplayAttach = 0;
    // Copies at most 59 characters; the last byte of the zero-initialised buffer is not written,
    // so the stored name stays terminated.
    std::strncpy(g_last_attached_world, name, sizeof g_last_attached_world - 1);
    DSP_AttachWorld(display, world);
    display->pst_AttachedWorld = world;
}

void ENG_DisplayCallback(void*, DisplayRecord* display) {
    ENG_AttachWorldToDisplay(display);
    DSP_BeginFrame(display);
    // With no display world this stores null, so the next world shown fails the pointer test in
    // ENG_AttachWorldToDisplay and is attached again.
    display->pst_AttachedWorld = WOR_gpst_DisplayWorld;
    if (WOR_gpst_DisplayWorld) {
        WOR_SetViewDisplay(WOR_gpst_DisplayWorld, 0, display);
        WOR_DisplayWorld(WOR_gpst_DisplayWorld, display);
    }
    DSP_EndFrame(display);
}

// Reads 0 without a main display. An entry queued then is stamped 4 and waits until a display has
// counted that far or a flush is forced.
static uint32_t CurrentDisplayFrame() {
    return ENG_gpst_MainDisplay ? ENG_gpst_MainDisplay->ul_FrameCounter : 0;
}

// Equal indices mean an empty ring. When the write index has wrapped, the ring size is added:
// write 2 and read 5 give the size minus 3.
uint32_t OBJ_DeferredFreeCount() {
    auto& ring = OBJ_gst_DeferredFreeRing;
    return ring.ul_Write >= ring.ul_Read ? ring.ul_Write - ring.ul_Read
                                         : ring.ul_Write + OBJ_C_DeferredFreeRingSize - ring.ul_Read;
}

// Moves the visual from the object to the ring, which then owns it; flag and pointer are cleared
// so that the object no longer refers to a record about to be freed.
void OBJ_QueueVisualFree(OBJ_tdst_GameObject* object) {
    auto& ring = OBJ_gst_DeferredFreeRing;
    if (!(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual)) return;
    if (!object->pst_Base || !object->pst_Base->pst_Visual) return;
    // One slot stays unused, because a completely filled ring would look empty. When no slot is
    // left the object keeps its visual and its flag, which is how a caller can tell that nothing
    // was queued.
    if ((ring.ul_Write + 1) % OBJ_C_DeferredFreeRingSize == ring.ul_Read) return;
    ring.ast_Entries[ring.ul_Write] = {object->pst_Base->pst_Visual,
                                       CurrentDisplayFrame() + kDeferredFrames};
    object->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Visual;
    object->pst_Base->pst_Visual = nullptr;
    ring.ul_Write = (ring.ul_Write + 1) % OBJ_C_DeferredFreeRingSize;
}

// Only stores the flag; entries already in the ring stay there, and flushes go on freeing them.
void WOR_SetDeferredFree(uint8_t on) {
    OBJ_gb_DeferredFreeOn = on;
}

// Frees entries from the oldest on and stops at the first that is not due, which becomes the new
// read index. A visual queued at display frame 100 is stamped 104, so it stays while the counter
// is 103 and goes at 104. A nonzero force ignores the stamps and empties the ring.
void OBJ_FlushDeferredFrees(int force) {
    auto& ring = OBJ_gst_DeferredFreeRing;
    uint32_t n = OBJ_DeferredFreeCount();
    uint32_t frame = CurrentDisplayFrame();
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t index = (ring.ul_Read + i) % OBJ_C_DeferredFreeRingSize;
        OBJ_tdst_DeferredFree& entry = ring.ast_Entries[index];
        if (entry.ul_FrameStamp > frame && !force) {
            ring.ul_Read = index;
            return;
        }
        OBJ_FreeVisualRecord(entry.pst_Visual);
        entry.pst_Visual = nullptr;
    }
    ring.ul_Read = 0;
    ring.ul_Write = 0;
}

void ENG_UpdateSound() {
    if (!RUXA_IsSoundOn()) return;
    MusicManager::Update();
    CVoiceManager::Update();
    RUXA_UpdatePitchBlend();
    SynchroSound();
    RUXA_TrimEffectLog();
}

void ENG_OneFrame() {
    // 1. Pause entry.
    if (ENG_gb_Paused == 1 && !ENG_gb_PauseEntered) {
        RUXA_PauseAllSounds();
        SynchroSound();
        if (AI_EvalFunc_TIMEPause_C() == 1) {
            AI_EvalFunc_WORObjectsDeactivate_C(0, 0xFFFFFFFFu);
            if (EventTrackPlayerManager::IsRecording() && !EventTrackPlayerManager::IsHolding()) {
                EventTrackPlayerManager::StartHold();
                // Remembers that this pause started the hold, so the pause exit resumes the
                // recorder only in that case.
                ENG_gb_RecorderHeld = 1;
            }
        }
        // Latches the entry so that it runs once per pause, even when AI_EvalFunc_TIMEPause_C did
        // not return 1.
        ENG_gb_PauseEntered = 1;
    }

    // 2-3. Window messages and the timer.
    ENG_PumpMessages();
    PCTimer_Update();

    // 4-5. Restart and input.
    if (ENG_gb_RestartRequest) ENG_ReinitAllWorlds();
    // Cleared after the reinitialisation, so a request raised while it runs is dropped as well.
    ENG_gb_RestartRequest = 0;
    if (ENG_pfn_Input) ENG_pfn_Input();

    // 6. Menus and the engine update, unless a movie plays under this frame.
    bool movie = VIDEO_gb_MoviePlaying != 0;
    // A movie without its own thread is advanced here in place of menus and engine. With the
    // thread running, the other branch keeps both going under the movie.
    if (movie && !PCVideoPlayer_IsThreadRunning()) {
        VIDEO_Update();
    } else {
        if (g_pMenuSystem) g_pMenuSystem->m_PageStack.Update(TIM_gf_FrameTime);
        if (g_pPCMenuManager && g_pPCMenuManager->HasPendingRelease()) g_pPCMenuManager->ReleasePendingPackages();
        if (g_pScriptMenuManager) g_pScriptMenuManager->Update();
        // A pause stops only this update; messages, input, menus and display go on, so the pause
        // can still be ended.
        if (ENG_pfn_EngineUpdate && !ENG_gb_Paused) ENG_pfn_EngineUpdate();
    }

    // 7. Display.
    if (ENG_pfn_Display && ENG_gpst_MainDisplay && !VIDEO_gb_MoviePlaying) {
        ENG_pfn_Display(ENG_gh_MainWindow, ENG_gpst_MainDisplay);
    }

    // 8. Rewind recorder.
    if (EventTrackPlayerManager::IsRecording()) EventTrackPlayerManager::Update();

    // 9. Sound and textures.
    if (ENG_gpst_MainDisplay && !VIDEO_gb_MoviePlaying) {
        ENG_UpdateSound();
        TEX_ProcUpdateAll(ENG_gpst_MainDisplay);
        TEX_AnimatedUpdateAll();
    }

    // 10. Sector tracking, which also gives the loader thread its turn.
    if (AI_gpst_MainActors[0]) WOR_TrackSector(AI_gpst_MainActors[0], 1);

    // 11-12. Sound banks and deferred frees.
    SND_fn_vUpdateBankManager();
    OBJ_FlushDeferredFrees(0);

    // 13. Table compaction, only while the loader is idle.
    if (LOA_gb_DynamicLoading && cLoader_IsIdle() &&
        TIM_gull_CurrentTime >= ENG_gul_NextTableCompaction) {
        TAB_CompactAllTables();
        // Counted from now, not from the missed deadline: if the loader is first idle at 75000000,
        // the next compaction is due at 135000000.
        ENG_gul_NextTableCompaction = TIM_gull_CurrentTime + kTableCompactionPeriod;
    }

    // 14. Pause exit.
    if (!ENG_gb_Paused && ENG_gb_PauseEntered) {
        if (AI_EvalFunc_TIMEResume_C() == 0) {
            AI_EvalFunc_WORObjectsActivate_C(0, 0xFFFFFFFFu);
            if (ENG_gb_RecorderHeld) {
                EventTrackPlayerManager::ResumeRecording();
                ENG_gb_RecorderHeld = 0;
            }
        }
        SynchroSound();
        RUXA_ResumeAllSounds();
        ENG_gb_PauseEntered = 0;
    }
}

// Quit and pause are cleared on entry, so a request made earlier has no effect, whereas a nonzero
// exit code prevents even the first frame.
void ENG_MainLoop() {
    ENG_gb_InMainLoop = 1;
    ENG_gb_Quit = 0;
    ENG_gb_Paused = 0;
    uint32_t frames = 0;
    while (!ENG_gb_Quit && PC_GetExitCode() == 0) {
        // Set again on each pass, so a replacement installed during a frame lasts only until the
        // next one.
        ENG_pfn_Display = ENG_DisplayCallback;
        ENG_pfn_Input = ENG_CallInputManager;

        uint8_t change = WOR_guc_PendingWorldChange;
        if (change == 254) {
            AI_ResetContext();
            WOR_LoadUniverse(BIG_gst.st_ToSave.ul_UniverseKey);
            WOR_guc_PendingWorldChange = 255;
        } else if (change != 255) {
            // Any code other than 254 and 255 is passed on to WOR_ReinitWorld. Storing 255
            // afterwards keeps the next pass from repeating the work.
            AI_ReinitGlobalInstance();
            WOR_ReinitWorld(WOR_gpst_DisplayWorld, change);
            WOR_guc_PendingWorldChange = 255;
        }

        ENG_OneFrame();
        // A limit of 0 means no limit. With 3, the count reaches 3 after the third frame and the
        // loop ends there.
        if (g_frame_limit && ++frames >= g_frame_limit) ENG_gb_Quit = 1;
    }
    RUXA_StopAllSounds();
    AI_FACTRestoreAll();
    ENG_gb_InMainLoop = 0;
}
