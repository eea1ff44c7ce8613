#pragma once
// Interim stand-ins for the neighbours that the universe, the world update,
// the loader thread, sectors, resets, texts and the skeleton glue call:
// script interpreter, animation and modifiers, collision and dynamics,
// graphics, sound and settings. Each records its call (Trace.h) and does the
// least its callers rely on; the neighbour's issue replaces it.

#include <cstdint>

#include "Libraries/Sdk/Sources/TABles/TABptr.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;
struct DisplayRecord;
struct AI_Instance;
struct CollisionBroadPhase;
struct EVE_TrackList;
struct GraphicObject;
struct GRP_tdst_Group;

// ------------------------------------------------ recorder
// Moves the rewind's start time on by a span of microseconds (a script pause ended).
void EventTrackPlayerManager_ShiftStartTime(int64_t span);

// ------------------------------------------------ collision, dynamics, grids
void COL_ZonePass(WOR_tdst_World* world);
void COL_ResolveContacts(WOR_tdst_World* world, int index);
// Frees a world's registered collision volumes and their record.
void COL_FreeWorldVolumes(void* volumes);
// A plane: points p with normal . p = distance.
struct INT_tdst_Plane {
    float f_Nx, f_Ny, f_Nz;
    float f_Distance;
};
// The segment from start along dir against the plane: the hit parameter in
// 0..1, or -1 when the segment does not reach the plane.
float INT_SegmentPlane(const struct MATH_tdst_Vector* start, const struct MATH_tdst_Vector* dir,
                       const INT_tdst_Plane* plane);

// ------------------------------------------------ sound
// The engine's stand-ins until the engine's sound layer switches the world
// list over to the sound engine's bank sets, which carry the same names.
namespace interim {
struct SND_tdst_BankSet {
    uint32_t ul_LoadState;    // 2 while loading
    uint32_t ul_UnloadState;  // 1 while unloading
};
}  // namespace interim
using interim::SND_tdst_BankSet;
void RUXA_SetLanguage(int language);
void RUXA_ResetEmitterSlots();
void RUXA_FadeMasterVolume(float target, float duration);
void MusicManager_Init();
void CVoiceManager_Reset();
SND_tdst_BankSet* SND_fn_pRequestBankSetLoad(const char* name);
SND_tdst_BankSet* SND_fn_pRequestBankSetUnload(const char* name);
void SND_fn_vCommitBankRequests();
static inline int SND_fn_bIsBankManagerBusy() { return 0; }

// ------------------------------------------------ menus
bool ScriptMenuManager_Exists();
void ScriptMenuManager_PurgeOwner(uint32_t owner);
