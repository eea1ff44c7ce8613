#pragma once
// The title scene (the front end's map): its object keeps the player's
// settings across a reset of the global script state, fills the table of the
// load-map pages, builds its script menu pages with the interface object's
// page procedures and wires their items to menu messages; then it fades in
// from black, shows the start page, watches for input, answers the menu
// messages (new game, credits, load map, load a saved game, options,
// cinematic replay) and watches for a hidden button code. Procedures take
// the front end's object first and give results through pointers; an object
// without the model's variables is left alone. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_TextRef;

constexpr uint32_t FrontEnd_C_Key_trk_Messages = 0x0B0044D6u;
constexpr uint32_t FrontEnd_C_Key_trk_InitTables = 0x0B0044D9u;
constexpr uint32_t FrontEnd_C_Key_trk_BuildPages = 0x0B0044DAu;
constexpr uint32_t FrontEnd_C_Key_trk_OnRemove = 0x0B0044DBu;
constexpr uint32_t FrontEnd_C_Key_trk_BuildMainMenu = 0x0B0044DCu;
constexpr uint32_t FrontEnd_C_Key_trk_WatchIdle = 0x0B0044E2u;
constexpr uint32_t FrontEnd_C_Key_trk_NoStorage = 0x0B00B398u;
constexpr uint32_t FrontEnd_C_Key_trk_FadeIn = 0x0B004509u;
constexpr uint32_t FrontEnd_C_Key_trk_RefreshSaveSlots = 0x0B004F85u;
constexpr uint32_t FrontEnd_C_Key_trk_WaitLoad = 0x0B004F87u;

// The front end's own map, the credits' map and the button code's target.
constexpr int32_t FrontEnd_C_Map = 0x0E00016C;
constexpr int32_t FrontEnd_C_CreditsMap = 0x0B00A848;
constexpr int32_t FrontEnd_C_CodeMap = 0x310424B6;
constexpr int32_t FrontEnd_C_CodeStart = 0x31042501;
constexpr uint32_t FrontEnd_C_TitleMusic = 0xF0070070u;

// ------------------------------------------------------------------ construction
// Start-up functions, in this order, then the first current track.
int32_t FrontEnd_trk_InitTables();
int32_t FrontEnd_trk_BuildPages();
int32_t FrontEnd_trk_BuildMainMenu();
int32_t FrontEnd_trk_OnRemove();
// The load-map pages of maps 0 to n-1, thirty a page in two columns; the
// first page (-1 for no map).
void FrontEnd_fn_BuildLoadMapPages(OBJ_tdst_GameObject* me, int32_t* out, int32_t count, const AI_TextRef* title,
                                   int32_t first_slot, float top, float step);
// The item of map i and its visual; the visual.
void FrontEnd_fn_AddMapItem(OBJ_tdst_GameObject* me, int32_t* out, int32_t map);
// The name of map i of the table ("" for an entry without a map).
const char* FrontEnd_MapName(OBJ_tdst_GameObject* me, int32_t map);

// ------------------------------------------------------------------ running
int32_t FrontEnd_trk_FadeIn();
int32_t FrontEnd_trk_WatchIdle();
int32_t FrontEnd_trk_Messages();
int32_t FrontEnd_trk_NoStorage();
int32_t FrontEnd_trk_RefreshSaveSlots();
int32_t FrontEnd_trk_WaitLoad();
void FrontEnd_fn_CheckButtonCode(OBJ_tdst_GameObject* me);
void FrontEnd_fn_ShowSlotIcon(OBJ_tdst_GameObject* me, int32_t k, int32_t m);
// One type-50 message as the message track answers it; the cinematic
// replay (id 31), which suspends the track, is the track's own.
void FrontEnd_Message(OBJ_tdst_GameObject* me, int32_t id, int32_t param);
