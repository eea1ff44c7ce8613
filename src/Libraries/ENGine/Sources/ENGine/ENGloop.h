#pragma once
// The main loop and the frame step. Everything here runs on the main thread.

#include <cstdint>

struct WOR_tdst_World;
struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct DisplayRecord;

extern uint32_t ENG_gb_Quit;
extern uint32_t ENG_gb_Paused;
extern uint8_t ENG_gb_PauseEntered;
extern uint32_t ENG_gb_RecorderHeld;
extern uint32_t ENG_gb_InMainLoop;
extern uint32_t ENG_gb_RestartRequest;
extern uint8_t WOR_guc_PendingWorldChange;
extern void (*ENG_pfn_Input)();
extern void (*ENG_pfn_EngineUpdate)();
extern void (*ENG_pfn_Display)(void* window, DisplayRecord* display);
extern void* ENG_gh_MainWindow;
extern DisplayRecord* ENG_gpst_MainDisplay;
extern WOR_tdst_World* WOR_gpst_DisplayWorld;
extern uint32_t ENG_gb_ForceDisplayAttach;
extern uint64_t ENG_gul_NextTableCompaction;

// Visual records of removed objects wait here until the display has moved on.
constexpr uint32_t OBJ_C_DeferredFreeRingSize = 512;
struct OBJ_tdst_DeferredFree {
    OBJ_tdst_Visual* pst_Visual;
    uint32_t ul_FrameStamp;
};
struct OBJ_tdst_DeferredFreeRing {
    OBJ_tdst_DeferredFree ast_Entries[OBJ_C_DeferredFreeRingSize];
    uint32_t ul_Read;
    uint32_t ul_Write;
};
extern OBJ_tdst_DeferredFreeRing OBJ_gst_DeferredFreeRing;
extern uint8_t OBJ_gb_DeferredFreeOn;

// Runs frames until a quit request or a non-zero exit code.
void ENG_MainLoop();
// One frame; called by ENG_MainLoop.
void ENG_OneFrame();
// Dispatches every queued window message without blocking.
void ENG_PumpMessages();
void ENG_CallInputManager();
void ENG_DisplayCallback(void* window, DisplayRecord* display);
// The frame's sound step, with sound on: music, the voice queue, pitch
// blends, the sound thread's sync and the effect log's trim.
void ENG_UpdateSound();
void ENG_AttachWorldToDisplay(DisplayRecord* display);

// Hands the visual record of an object being removed to the ring; when the
// ring is full the object keeps identity 0x4000 and the caller frees at once.
void OBJ_QueueVisualFree(OBJ_tdst_GameObject* object);
void WOR_SetDeferredFree(uint8_t on);
// Frees the queued records whose time has come, or all when force is non-zero.
void OBJ_FlushDeferredFrees(int force);
uint32_t OBJ_DeferredFreeCount();

// Harness: with no display, QAR_FRAMES=N ends the loop after N frames.
void ENG_SetFrameLimit(uint32_t frames);
