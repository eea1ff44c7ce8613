#pragma once
// The world record: the container of a level's game objects with the tables
// that the per-frame passes walk. Worlds loaded from .wow files carry only
// their table of all objects and one view; full worlds (the SuperWorld, or a
// world used directly) carry every table.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLline.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLsap.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/TABles/TABlist.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

struct OBJ_tdst_GameObject;
struct DisplayRecord;
struct WOR_tdst_World;
struct EffectRecord;

struct WOR_tdst_View {
    MATH_tdst_Matrix st_CameraMatrix;
    MATH_tdst_Matrix st_SecondMatrix;
    OBJ_tdst_GameObject* pst_Father;  // followed object
    uint8_t uc_Flags;                 // 0x1 displayed; 0x2 set on view 0 by a world reset
    uint8_t auc_Pad[3];
    DisplayRecord* pst_Display;
    float f_FieldOfView;
    float af_Viewport[4];  // x, y, width, height, normalised
    // Run by the world update for every view with a display; null marks a free record.
    void (*pfn_Callback)(WOR_tdst_View* view);
};

enum : uint8_t {
    WOR_C_ViewFlag_Displayed = 0x1,
    WOR_C_ViewFlag_Reset = 0x2,
};

// Portal sector records (sector tracking owns their use).
struct WOR_tdst_Sector {
    MATH_tdst_Vector st_Position;
    MATH_tdst_Vector st_Centre;
    MATH_tdst_Vector st_Normal;
    float f_RadiusSquared;
    OBJ_tdst_GameObject** dpst_Notified;
    int32_t i_NbNotified;
    OBJ_tdst_GameObject* pst_Portal;
    MATH_tdst_Matrix st_InverseMatrix;
    MATH_tdst_Vector st_BoxMin;
    MATH_tdst_Vector st_BoxMax;
    uint32_t ul_ListKey;
    uint32_t ul_WorldKey;
    uint32_t ul_RemovalYields;
};

// A world's sorted key list {count, keys}.
struct WOR_tdst_KeyList {
    uint32_t ul_Count;
    uint32_t* pul_Keys;
};

// The eleven tables of active objects by identity flag, in order.
enum WOR_tden_FlagTable {
    WOR_Table_Anims,       // 0x2, 500
    WOR_Table_Dyna,        // 0x4, 500
    WOR_Table_AI,          // 0x20, 500
    WOR_Table_ColMap,      // 0x100, 500
    WOR_Table_ZDM,         // 0x200, 500
    WOR_Table_ZDE,         // 0x400, 500
    WOR_Table_Events,      // 0x2000000, 500
    WOR_Table_Hierarchy,   // 0x400000, 500
    WOR_Table_BoneChain,   // hierarchy children under a bone, 32
    WOR_Table_WorldPass,   // objects with a world-pass modifier (0x4000000), 150
    WOR_Table_LatePass,    // objects with a late-pass modifier (0x8000000), 32
    WOR_Table_Count
};

constexpr uint32_t WOR_C_NameLength = 60;
// Room made at first in a world's table of all objects, whatever its file says.
constexpr uint32_t WOR_C_MaxInitialObjects = 65536;
constexpr uint32_t WOR_C_MaxPassThrough = 16;

struct WOR_tdst_World {
    uint32_t ul_NbTotalGameObjects;
    uint32_t ul_NbViews;
    uint32_t b_ScriptSortRequest;
    uint32_t b_TablesChanged;
    TAB_tdst_PFTable st_AllWorldObjects;
    CollisionBroadPhase* pst_BroadPhase;
    WOR_tdst_View* pst_View;
    WOR_tdst_View* pst_CurrentView;
    LST_tdst_List st_VisibleList;
    TAB_tdst_PFTable st_ActivObjects;
    TAB_tdst_PFTable st_VisibleLights;
    TAB_tdst_PFTable st_VisibleSpecial;  // the second display table
    TAB_tdst_PFTable ast_FlagTables[WOR_Table_Count];
    uint32_t ul_BackgroundColor;
    void* pst_Networks;
    char sz_Name[WOR_C_NameLength];
    void* pst_AllGrids;
    MATH_tdst_Matrix st_Matrix;
    uint32_t ul_NbReports;
    OBJ_tdst_GameObject* apst_PassThrough[WOR_C_MaxPassThrough];
    uint32_t ul_NbPassThrough;
    COL_tdst_Report* pst_Reports;
    void* pst_DefaultGameMaterial;
    COL_QueryResult ast_QueryResults[2];
    uint32_t aul_ControlMasks[3];
    // Effect lists by id range: 1024-2047, 0-1023, 2048 and above.
    EffectRecord* pst_SceneEffects;
    EffectRecord* pst_ScreenEffects;
    EffectRecord* pst_LateEffects;
    int32_t l_FadeThreshold;
    uint32_t ul_NbSectors;
    WOR_tdst_Sector** dpst_Sectors;
    WOR_tdst_KeyList* pst_KeyList;
    uint32_t h_Key;
    uint32_t h_TextKey;
    void* pst_Volumes;  // the portal pass's drawable list (COL_tdst_DrawableList), or null
    uint32_t ul_HierarchyPass;  // parity of the hierarchy pass
    uint32_t ul_DynamicsFrame;  // bit 0 gives new dynamics objects their parity
    COL_tdst_RayResult st_RayResult;
};

// The world being updated or loaded.
extern WOR_tdst_World* WOR_gpst_CurrentWorld;
// The world that the world-list loader designates; objects removed from it
// also lose their links and table places.
extern WOR_tdst_World* WOR_gpst_DefaultWorld;
// The world whose .wow callback ran last.
extern WOR_tdst_World* WOR_gpst_WorldBeingLoaded;

// True for a world with the active tables (a full world).
inline bool WOR_b_IsFull(const WOR_tdst_World* w) { return w && w->st_ActivObjects.p_Table; }
