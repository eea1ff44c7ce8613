#pragma once
// The in-engine cinematic object: its set-up, start-up after a load, message
// track, removal callback and saved state (whether it was played, under its
// owner key), and the questions and requests other models put to it. The
// playback itself is CINplay.h. Track functions run on the cinematic object
// and return 1000; procedures take the cinematic object first and give their
// results through pointers. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;
struct AI_Instance;

// The model's key (the spawner and the director bind it under this key).
constexpr uint32_t Cinematic_C_ModelKey = 0x3200026Eu;

// Function keys (entries 758-763).
constexpr uint32_t Cinematic_C_Key_trk_Init = 0x32000269u;       // 758
constexpr uint32_t Cinematic_C_Key_trk_Load = 0x3200026Au;       // 759
constexpr uint32_t Cinematic_C_Key_trk_Messages = 0x3200026Bu;   // 760
constexpr uint32_t Cinematic_C_Key_trk_Play = 0x32000274u;       // 761
constexpr uint32_t Cinematic_C_Key_trk_OnRemoved = 0x03011BDBu;  // 762
constexpr uint32_t Cinematic_C_Key_trk_Save = 0x32043F13u;       // 763

// Bits of the saved word.
constexpr int32_t Cinematic_C_SavedToggle = 0x1;    // flips at every save that marks it played
constexpr int32_t Cinematic_C_SavedPlayed = 0x2;    // played (save modes 0 and 1)
constexpr int32_t Cinematic_C_SavedActive = 0x4;    // may start
constexpr int32_t Cinematic_C_SavedFinished = 0x200;  // finished (save modes 2-4); stays once set
// The saved word a restart leaves until the next save.
constexpr int32_t Cinematic_C_RestartFlags = 65;

// Texts handed to the diagnostic hook.
extern const char* const Cinematic_sz_NoOwnerKey;
extern const char* const Cinematic_sz_NoOwnerKeySave;
extern const char* const Cinematic_sz_BadIndex;

// The cinematic's variables when the object is one (its block spans the
// model's variables); null otherwise.
AI_Instance* Cinematic_pst_Vars(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ tracks
int32_t Cinematic_trk_Init();
int32_t Cinematic_trk_Load();
int32_t Cinematic_trk_Messages();
int32_t Cinematic_trk_OnRemoved();
int32_t Cinematic_trk_Save();

// ------------------------------------------------------------------ procedures
void Cinematic_fn_LoadState(OBJ_tdst_GameObject* cinematic);
void Cinematic_fn_ApplyEndState(OBJ_tdst_GameObject* cinematic);
void Cinematic_fn_Restart(OBJ_tdst_GameObject* cinematic);
// *out the position of start place n; left as it is for an index outside
// 0-9 or a slot without a place.
void Cinematic_fn_GetActorStartPos(OBJ_tdst_GameObject* cinematic, MATH_tdst_Vector* out, int32_t n);
// *out 1 when the object (1 and 2 resolved) is one of the actors; 0 for none.
void Cinematic_fn_bHasActor(OBJ_tdst_GameObject* cinematic, int32_t* out, OBJ_tdst_GameObject* actor);
// Actor slot n takes the object reference; an index outside 0-9 stores nothing.
void ScriptedPath_fn_SetPoint(OBJ_tdst_GameObject* cinematic, uint32_t actor, int32_t n);
// Marks the path done for the spawner (the word the auto start keeps).
void ScriptedPath_fn_SetDone(OBJ_tdst_GameObject* cinematic);
// Puts the object into the first empty of the first two listener slots;
// *out 1, or 0 when both are taken. The third slot stays the data's.
void Cinematic_fn_bAddListener(OBJ_tdst_GameObject* cinematic, int32_t* out, OBJ_tdst_GameObject* listener);

// ------------------------------------------------------------------ camera services
// Starts the cinematic for a trigger (null: none): nothing while a stop was
// requested; else it records itself with the camera manager and puts the
// playback on its track 2.
void Cinematic_fn_StartForTrigger(OBJ_tdst_GameObject* cinematic, OBJ_tdst_GameObject* trigger);
void Cinematic_fn_RequestStop(OBJ_tdst_GameObject* cinematic);
void Cinematic_fn_bHasStarted(OBJ_tdst_GameObject* cinematic, int32_t* started);
void Cinematic_fn_fGetCameraFov(OBJ_tdst_GameObject* cinematic, float* fov);
// Writes the saved word under the owner key; done non-zero marks a
// cinematic in progress as finished.
void Cinematic_fn_SaveState(OBJ_tdst_GameObject* cinematic, int32_t done);
