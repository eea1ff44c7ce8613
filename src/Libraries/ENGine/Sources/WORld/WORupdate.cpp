/*
 * Runs one engine frame over the world table: the global script first, then any pending list
 * change or restart, then the active worlds one by one. This order lets a request raised by the
 * global script take effect before the worlds move. Each world goes through a fixed chain from
 * modifiers and scripts to dynamics, collision, skeletons and views, with the hierarchy updated
 * again after steps that can move objects. Post-load events go to every world in the table, active
 * or not.
 */
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"

#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/COLlision/COLcontact.h"
#include "Libraries/ENGine/Sources/COLlision/COLstep.h"
#include "Libraries/ENGine/Sources/COLlision/COLzone.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"

uint32_t ENG_gb_EventTracksRunning = 0;
uint32_t ENG_gb_ScriptsRunning = 0;

namespace {

constexpr int kWorldEvent = 2;
constexpr int kPostLoadFirstEvent = 5;
constexpr int kPostLoadSecondEvent = 4;

// Walks a table by position, reading the table again at every step: the
// callback may add or remove objects, and the walk goes on from the same
// position in the possibly moved table.
template <class Fn>
void WalkByPosition(TAB_tdst_PFTable* table, Fn fn) {
    // The end is read again too, so objects appended by the callback are visited in the same walk.
    // Free slots are skipped.
    for (ptrdiff_t i = 0; table->p_Table && i < table->p_NextElem - table->p_Table; ++i) {
        void* p = table->p_Table[i].p_Pointer;
        if (!TAB_IsFreeSlot(p)) fn(static_cast<OBJ_tdst_GameObject*>(p));
    }
}

template <class Fn>
void ForEachWorld(Fn fn) {
    TAB_tdst_PFTable* t = &WOR_gst_WorldTable;
    for (ptrdiff_t i = 0; t->p_Table && i < t->p_NextElem - t->p_Table; ++i) {
        // The entry is copied before the call, so the callback gets consistent values even if it
        // changes the table.
        const TAB_tdst_PFElem e = t->p_Table[i];
        if (!TAB_IsFreeSlot(e.p_Pointer)) fn(static_cast<WOR_tdst_World*>(e.p_Pointer), e.ul_Flags);
    }
}

}  // namespace

void ENG_UpdateWorlds() {
    if (AI_gpst_GlobalInstance) {
        AI_gpst_CurrentInstance = AI_gpst_GlobalInstance;
        AI_gpst_TargetInstance = AI_gpst_GlobalInstance;
        ENG_gb_ScriptsRunning = 1;
        AI_RunInstance(AI_gpst_GlobalInstance);
        ENG_gb_ScriptsRunning = 0;
    }

    if (WOR_gb_ListChanged) {
        // A restart runs the post-load events itself.
        if (ENG_gb_RestartRequest) {
            ENG_ReinitAllWorlds();
        } else {
            WOR_RunPostLoadEvents();
        }
        // Both requests are cleared only after the work, since WOR_RunPostLoadEvents returns at
        // once when neither is set.
        WOR_gb_ListChanged = 0;
        ENG_gb_RestartRequest = 0;
    } else if (ENG_gb_RestartRequest) {
        ENG_ReinitAllWorlds();
        WOR_gb_ListChanged = 0;
        ENG_gb_RestartRequest = 0;
    }

    ForEachWorld([](WOR_tdst_World* world, uint32_t flags) {
        if (flags & WOR_C_WorldTableActive) WOR_UpdateWorld(world);
    });

    AI_DestroyedListReset();
    // Cleared after the loop so that each active world sees the same refresh request.
    COL_gb_RefreshBroadPhase = 0;
}

void WOR_UpdateWorld(WOR_tdst_World* world) {
    WOR_gpst_CurrentWorld = world;
    TAB_tdst_PFTable* tables = world->ast_FlagTables;

    // Sorted ahead of AI_MainCall below, so this frame's scripts already run in the new order.
    if (world->b_ScriptSortRequest) {
        HIE_SortWorldByHierarchy(&tables[WOR_Table_AI]);
        world->b_ScriptSortRequest = 0;
    }
    if (COL_gb_RefreshBroadPhase) COL_SAP_Update(world->pst_BroadPhase, 0);

    // Stays in force until the matching unapply at the end, so simulation, skeletons and view
    // callbacks all see the modified state. An early return in between would leave the modifiers
    // applied.
    MDF_WorldPassApplyAll(&tables[WOR_Table_WorldPass]);

    // Tested after the world-pass modifiers, so a table change they flag reaches the broad phase
    // before collision runs.
    if (world->b_TablesChanged) {
        COL_SAP_Rebuild(world->pst_BroadPhase, &world->st_ActivObjects);
        world->b_TablesChanged = 0;
    }

    if (EventTrackPlayerManager::IsRewinding()) {
        // Playback replaces the simulation; the hierarchy is rebuilt from
        // what the recorder placed.
        EventTrackPlayerManager::WorldStep(world);
        // The hierarchy table must be collected before the bone-chain children are built and the
        // matrices updated.
        HIE_CollectByFlags(&tables[WOR_Table_Hierarchy], OBJ_C_IdentityFlag_Hierarchy, &world->st_ActivObjects);
        HIE_BuildBoneChainChildren(world);
        HIE_UpdateWorldHierarchy(world);
    } else {
        ENG_gb_EventTracksRunning = 1;
        EVE_PlayWorldTracks(world);
        ENG_gb_EventTracksRunning = 0;

        ANI_UpdateWorld(world);

        ENG_gb_ScriptsRunning = 1;
        AI_MainCall(world);
        ENG_gb_ScriptsRunning = 0;

        // Brings children in line with what tracks, animations and scripts moved, before dynamics
        // and collision use them.
        HIE_UpdateWorldHierarchy(world);
        DYN_UpdateWorld(world);
        COL_WorldCollisionStep(world);
        COL_ZonePass(world);
        COL_ResolveContacts(world, 0);
        // Dynamics and contact resolution may have moved fathers again. The event that follows
        // costs a third update only when it reports a non-zero result.
        HIE_UpdateWorldHierarchy(world);
        if (AI_SendEventToWorld(world, kWorldEvent)) HIE_UpdateWorldHierarchy(world);
    }

    MDF_ApplyWorldModifiers(world);
    ANI_UpdateWorldSkeletons(world);
    HIE_UpdateBoneChainChildren(world);

    for (uint32_t i = 0; world->pst_View && i < world->ul_NbViews; ++i) {
        WOR_tdst_View* view = &world->pst_View[i];
        // A view lacking either a display or a callback is skipped.
        if (view->pst_Display && view->pfn_Callback) view->pfn_Callback(view);
    }

    MDF_WorldPassUnapplyAll(&tables[WOR_Table_WorldPass]);
}

// Does nothing unless a list change or a restart is pending, so callers must leave those flags set
// until it returns.
void WOR_RunPostLoadEvents() {
    if (!WOR_gb_ListChanged && !ENG_gb_RestartRequest) return;
    AI_ResolveDynAINodes();
    AI_ClearDynAINodeStacks();
    const uint32_t in_main_loop = ENG_gb_InMainLoop;
    // The callbacks run as if inside the main loop; the previous value is put back at the end,
    // because the call may come from either state.
    ENG_gb_InMainLoop = 1;

    // The first event reaches all worlds before the second starts: with worlds A and B the order
    // is 5 to A, 5 to B, 4 to A, 4 to B. A second-event handler can thus rely on the first having
    // run everywhere.
    ForEachWorld([](WOR_tdst_World* world, uint32_t) {
        WalkByPosition(&world->st_AllWorldObjects, [](OBJ_tdst_GameObject* o) {
            if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) AI_RunEventCallbacks(o, kPostLoadFirstEvent);
        });
    });
    ForEachWorld([](WOR_tdst_World* world, uint32_t) {
        WalkByPosition(&world->st_AllWorldObjects, [](OBJ_tdst_GameObject* o) {
            if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) AI_RunEventCallbacks(o, kPostLoadSecondEvent);
            // Outside the AI test: objects without scripts are handed to the track player as well.
            EventTrackPlayerManager::AddObject(o);
        });
    });

    ENG_gb_InMainLoop = in_main_loop;
}
