/*
 * Puts worlds and their objects back to their loaded state. ENG_ReinitAllWorlds resets the shared
 * state and runs WOR_ReinitWorld on each world in the world table; that resets the world's own
 * objects, removes the generated ones, then restores grids, effects, collision and sound. Each
 * object goes through OBJ_ResetInWorld, which works on WOR_gpst_CurrentWorld, so the world reset
 * makes its own world current meanwhile. OBJ_Reinit, the part that restores matrices, visuals and
 * modifiers, is also used when an object is first loaded.
 */
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"

#include <cstring>
#include <vector>

#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_region.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORsector.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "PCShell/PCtimer.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

// Raised for the whole of WOR_ReinitWorld only; an OBJ_Reinit made by the loader leaves it at 0.
uint32_t WOR_gb_ReinitInProgress = 0;
// The object whose reset is running, null outside ReinitOne. While fathers are being reset it
// names the father, not the object asked for.
OBJ_tdst_GameObject* OBJ_gpst_ReinitObject = nullptr;

namespace {

constexpr uint32_t kMessageCountOffset = 260;  // five 52-byte messages, then the count
constexpr uint32_t kDesignWordMirror = 19;
constexpr uint32_t kDesignWordLoaded = 20;

// The used elements of the world's table of all objects, in table order:
// the resets below change the table while they walk it.
std::vector<OBJ_tdst_GameObject*> Snapshot(WOR_tdst_World* world) {
    std::vector<OBJ_tdst_GameObject*> objects;
    const TAB_tdst_PFTable& t = world->st_AllWorldObjects;
    if (!t.p_Table || t.i_NbElems <= 0) return objects;
    objects.reserve(static_cast<size_t>(t.i_NbElems));
    for (const TAB_tdst_PFElem* e = t.p_Table; e < t.p_NextElem; ++e) {
        if (!TAB_IsFreeSlot(e->p_Pointer)) objects.push_back(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
    }
    return objects;
}

// Removes the generated objects of a snapshot still in the world. An
// object is looked for in the table before it is read: an earlier removal
// may have freed it.
void RemoveGenerated(WOR_tdst_World* world, const std::vector<OBJ_tdst_GameObject*>& objects) {
    for (OBJ_tdst_GameObject* o : objects) {
        // Only the address is compared, so a pointer to a freed object is never followed here.
        if (!TAB_PFTableFind(&world->st_AllWorldObjects, o)) continue;
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) continue;
        OBJ_RemoveFromWorld(world, o);
        COL_SAP_RemoveObject(o, world);
        // A generated object can belong to another world than the one whose table listed it, and
        // must leave that one's tables too before it is destroyed.
        if (o->pst_World && o->pst_World != world) OBJ_RemoveFromWorld(o->pst_World, o);
        // Comes last, as the steps above still read the object.
        OBJ_GameObject_Remove(o, 0);
    }
}

// Steps of OBJ_Reinit for one object, its fathers done already.
void ReinitOne(OBJ_tdst_GameObject* o) {
    // Published before the first step so that code called from the resets below can tell which
    // object they are for.
    OBJ_gpst_ReinitObject = o;
    OBJ_RestoreInitialMatrix(o);
    if (o->pst_Base) o->pst_Base->pst_MaterialOverride = nullptr;
    if (OBJ_tdst_Visual* visual = OBJ_pst_GetVisual(o)) {
        if (visual->pst_GO) GOBJ_CallReset(visual->pst_GO);
        if (visual->pst_Material) GOBJ_CallReset(visual->pst_Material);
        visual->ul_RefFlags |= OBJ_C_VisualRefFlag_Default;
    }
    MDF_ReinitChain(o);
    if (o->pst_Extended) WindReceiver_Refresh(o->pst_Extended->pst_WindReceiver);
    OBJ_gpst_ReinitObject = nullptr;
}

void SetStatus(OBJ_tdst_GameObject* o, uint32_t bits, bool on) {
    if (on) {
        o->ul_StatusFlags |= bits;
    } else {
        o->ul_StatusFlags &= ~bits;
    }
}

}  // namespace

// Resets the object and its fathers, so resetting several children of one father resets that
// father several times. For an object with father F and grandfather G, the chain is gathered as
// object, F, G and run backwards, G first.
void OBJ_Reinit(OBJ_tdst_GameObject* o) {
    if (!o) return;
    // Fathers first, from the root down; walked without recursion and at
    // most so deep, so that a cycle of father links made by bad data ends.
    std::vector<OBJ_tdst_GameObject*> chain;
    for (OBJ_tdst_GameObject* c = o; c && chain.size() < OBJ_C_MaxHierarchyDepth;) {
        chain.push_back(c);
        const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(c);
        // A bone ends the climb: it is reset itself, but its father is not.
        c = (!(c->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) && link) ? link->pst_Father : nullptr;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) ReinitOne(*it);
}

// Resets one object against the current world, which may differ from the world the object belongs
// to. The identity flags are read once at entry, so the steps below follow what the object was
// when the reset began.
void OBJ_ResetInWorld(OBJ_tdst_GameObject* o, uint32_t reason) {
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    OBJ_tdst_Extended* ext = o->pst_Extended;
    const uint32_t id = o->ul_IdentityFlags;

    // This reason skips all of OBJ_Reinit, so visuals and modifiers keep their state along with
    // the matrices.
    if (reason != WOR_C_Reset_KeepMatrices) OBJ_Reinit(o);
    if (w) {
        // In a world reset the three masks are already zero here, because WOR_ReinitWorld clears
        // them before it touches any object.
        OBJ_SetControlBitsByMode(o, w->aul_ControlMasks[0], 0x20);
        OBJ_SetControlBitsByMode(o, w->aul_ControlMasks[1], 0x40);
        OBJ_SetControlBitsByMode(o, w->aul_ControlMasks[2], 0x80);
    }
    if ((id & OBJ_C_IdentityFlag_AI) && ext) AI_ReinitInstance(ext->pst_Ai, 0);
    if ((id & OBJ_C_IdentityFlag_DesignStruct) && ext && ext->pst_Design) {
        auto* words = reinterpret_cast<uint32_t*>(ext->pst_Design);
        // The live word takes back the value kept next to it, one word further on.
        words[kDesignWordMirror] = words[kDesignWordLoaded];
    }
    if ((id & OBJ_C_IdentityFlag_Events) && ext) EVE_TrackListResetAll(ext->pst_Events);
    if ((id & OBJ_C_IdentityFlag_Waypoints) && ext) NET_ResetLinks(ext->pst_Links);
    if ((id & OBJ_C_IdentityFlag_Msg) && ext && ext->pst_Msg) {
        // Clearing the count alone empties the queue; the old messages stay in memory behind it.
        std::memset(static_cast<uint8_t*>(ext->pst_Msg) + kMessageCountOffset, 0, sizeof(uint32_t));
    }
    if (!o->pst_BV) OBJ_UpdateBoundingVolume(o, 1, OBJ_C_BV_KeepKind);
    COL_ResetObjectCollision(o);

    if (o->pst_Base && o->pst_Base->pst_Hierarchy) {
        OBJ_tdst_HierarchyLink* link = o->pst_Base->pst_Hierarchy;
        // A link with an initial father returns to it. One without was made during play, so it is
        // freed, and the flag and the two flag tables that depend on it are cleared as well, or
        // they would still list the object as having a father.
        if (link->pst_FatherInit) {
            link->pst_Father = link->pst_FatherInit;
        } else {
            o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Hierarchy;
            OBJ_Free(link);
            o->pst_Base->pst_Hierarchy = nullptr;
            if (WOR_b_IsFull(w)) {
                TAB_PFTableRemove(&w->ast_FlagTables[WOR_Table_Hierarchy], o);
                TAB_PFTableRemove(&w->ast_FlagTables[WOR_Table_BoneChain], o);
            }
        }
    }
    if (id & OBJ_C_IdentityFlag_Anims) {
        ACT_ResetActionState(o);
        ANI_tdst_Data* anim = OBJ_pst_GetAnimData(o);
        if (anim && anim->pst_ActionKit) ACT_SetAction(o, 0, 0, nullptr);
    }
    if (id & OBJ_C_IdentityFlag_Dyna) {
        DYN_tdst_Dynamics* dyna = o->pst_Base ? o->pst_Base->pst_Dyna : nullptr;
        if (dyna) {
            const MATH_tdst_Vector zero = {0, 0, 0};
            // The body restarts at rest from the translation of the object's matrix, so this has
            // to follow OBJ_Reinit. When the matrices were kept, it restarts from where the object
            // is now.
            DYN_InitDynamics(dyna, DYN_C_Flag_ObjectDefault, 1.0f, DYN_C_DefaultLimit, DYN_C_DefaultLimit, &zero,
                             &o->pst_Matrices[0].T);
        }
    }
    // The flag is cleared before the object rejoins the active tables. A partial reset needs it to
    // stay, so WOR_ReinitWorld sets it again afterwards.
    if (o->ul_StatusFlags & OBJ_C_StatusFlag_CannotActivate) {
        o->ul_StatusFlags &= ~OBJ_C_StatusFlag_CannotActivate;
        if (w) OBJ_AddToActiveTables(o, w);
    }
    // The loaded values of bits 0x4 and 0x8 become bits 0x1 and 0x2 again.
    o->uc_ControlFlags = static_cast<uint8_t>((o->uc_ControlFlags & ~0x3) | ((o->uc_ControlFlags >> 2) & 0x3));
    if (ext) {
        ext->uw_RecorderFlags &= static_cast<uint16_t>(~0x8);
        ext->w_Index1 = -1;
        ext->w_Index2 = -1;
    }
    o->uc_ExtraFlags &= static_cast<uint8_t>(~OBJ_C_ExtraFlag_ListDropEvent);
    o->ul_StatusFlags &= ~(0x20000u | 0x80000000u);

    // Hiding only sets the bit, while showing must also put the object back in the visible list,
    // with the bit already cleared.
    const bool hidden_at_load = o->ul_StatusFlags & OBJ_C_StatusFlag_HiddenAtLoad;
    const bool hidden = o->ul_StatusFlags & OBJ_C_StatusFlag_Hidden;
    if (hidden_at_load && !hidden) {
        SetStatus(o, OBJ_C_StatusFlag_Hidden, true);
    } else if (!hidden_at_load && hidden) {
        SetStatus(o, OBJ_C_StatusFlag_Hidden, false);
        if (w) OBJ_AddToVisibleList(o, w);
    }
    // Same pattern as for hiding: only the way back to active needs the tables.
    const bool off_at_load = o->ul_StatusFlags & OBJ_C_StatusFlag_DeactivatedAtLoad;
    const bool off = o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated;
    if (off_at_load && !off) {
        SetStatus(o, OBJ_C_StatusFlag_Deactivated, true);
    } else if (!off_at_load && off) {
        SetStatus(o, OBJ_C_StatusFlag_Deactivated, false);
        if (w) OBJ_AddToActiveTables(o, w);
    }
    if (ext) ext->uw_CustomFlags = ext->uw_CustomFlagsLoaded;
}

// Resets one world for the given reason. Globals and views go first, then objects, then what
// depends on them; the current world is put back at the end.
void WOR_ReinitWorld(WOR_tdst_World* world, uint32_t reason) {
    if (!world) return;
    WOR_gb_ReinitInProgress = 1;
    // The objects go back into this world's tables, whichever world the
    // update left current.
    WOR_tdst_World* previous = WOR_gpst_CurrentWorld;
    WOR_gpst_CurrentWorld = world;

    TIM_gf_TimeFactor = 1.0f;
    world->aul_ControlMasks[0] = world->aul_ControlMasks[1] = world->aul_ControlMasks[2] = 0;
    // Cleared before the generated objects are destroyed, so that neither entry is left pointing
    // at one of them.
    AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    COL_gb_RefreshBroadPhase = 1;
    AI_gul_GridGlobalA = AI_gul_GridGlobalB = 0;
    AI_ResetContext();
    AI_DestroyedListReset();
    AI_RegionRegistryClear();
    // Reports hold object pointers, so none may outlive the removal of generated objects below.
    world->ul_NbReports = 0;
    world->ul_NbPassThrough = 0;

    if (world->pst_View && world->ul_NbViews) {
        // Only view 0 survives. The others lose their display flag and callback before the count
        // drops, since loops over the count no longer reach them afterwards.
        for (uint32_t i = 1; i < world->ul_NbViews; ++i) {
            world->pst_View[i].uc_Flags &= static_cast<uint8_t>(~WOR_C_ViewFlag_Displayed);
            world->pst_View[i].pfn_Callback = nullptr;
        }
        world->ul_NbViews = 1;
        world->pst_View[0].pst_Father = nullptr;
    }

    const std::vector<OBJ_tdst_GameObject*> objects = Snapshot(world);
    for (OBJ_tdst_GameObject* o : objects) {
        if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) continue;
        // A partial reset touches only objects that may not be activated. For example, a collected
        // object goes back to its loaded state but stays out of play, because the flag its reset
        // removed is set again.
        if (reason == WOR_C_Reset_Partial) {
            if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_CannotActivate)) continue;
            OBJ_ResetInWorld(o, reason);
            o->ul_StatusFlags |= OBJ_C_StatusFlag_CannotActivate;
        } else {
            OBJ_ResetInWorld(o, reason);
        }
    }
    RemoveGenerated(world, objects);

    NET_ComputeWorldLinkLengths(world);
    if (auto* grids = static_cast<GRID_tdst_GridList*>(world->pst_AllGrids)) {
        for (uint32_t i = 0; grids->ppst_AllGrids && i < grids->ul_NbGrids; ++i) {
            if (grids->ppst_AllGrids[i]) GRID_ResetWindow(grids->ppst_AllGrids[i]);
        }
    }
    // The SuperWorld holds no grid list of its own: the grids of its merged
    // worlds are the ones in play. Their cells go back to the loaded ones, or
    // the marks the enemies left would outlive the brains that remember them,
    // and each would find its own cell taken after a reload.
    for (uint32_t i = 0; i < GRID_guc_AllGrids_Count; ++i) {
        if (GRID_gapst_AllGrids[i]) GRID_ResetWindow(GRID_gapst_AllGrids[i]);
    }
    for (EffectRecord** list : {&world->pst_SceneEffects, &world->pst_ScreenEffects, &world->pst_LateEffects})
        GFX_RemoveAll(list, reason);
    COL_SAP_Reset(world);
    AI_gf_Epsilon = AI_C_DefaultEpsilon;
    ENG_ResetInputGlobals();
    // The count is 1 by now if the world had views, so this marks the main view alone.
    for (uint32_t i = 0; world->pst_View && i < world->ul_NbViews; ++i) {
        world->pst_View[i].uc_Flags |= WOR_C_ViewFlag_Reset;
    }
    // Sounds stop even when sound is switched off; the managers are restarted only when it is on.
    RUXA_StopAllSounds();
    if (RUXA_IsSoundOn()) {
        MusicManager::Init();
        RUXA_ResetEmitterSlots();
        CVoiceManager::Reset();
    }
    RUXA_StartPitchBlend(1.0f, 0.0f);

    // Put back only after every step above, since the object resets and removals ran with this
    // world current.
    WOR_gpst_CurrentWorld = previous;
    WOR_gb_ReinitInProgress = 0;
}

// Takes a fresh snapshot, as each removal changes the table being walked.
void WOR_RemoveGeneratedObjects(WOR_tdst_World* world) {
    if (!world) return;
    RemoveGenerated(world, Snapshot(world));
}

// Restarts every world in the world table. The loader must finish first, or it could still be
// adding objects to a world while that world is being reset.
void ENG_ReinitAllWorlds() {
    if (WOR_gpst_Loader) WOR_gpst_Loader->WaitUntilLoaded();
    EventTrackPlayerManager::Restart();
    WOR_ForgetCurrentSector();
    AI_ReinitInstance(AI_gpst_GlobalInstance, 0);
    AI_FACTRestoreAll();
    // Raised both before and after the resets, so a value remembered from before differs from the
    // one seen during them and from the one after.
    ++WOR_gul_LoadCounter;
    TAB_tdst_PFTable* t = &WOR_gst_WorldTable;
    // The table is read again at each step, so a change to it during a reset can't leave a stale
    // pointer here.
    for (ptrdiff_t i = 0; t->p_Table && i < t->p_NextElem - t->p_Table; ++i) {
        void* p = t->p_Table[i].p_Pointer;
        if (!TAB_IsFreeSlot(p)) WOR_ReinitWorld(static_cast<WOR_tdst_World*>(p), WOR_C_Reset_Restart);
    }
    ++WOR_gul_LoadCounter;
    if (g_pScriptMenuManager) g_pScriptMenuManager->PurgeOwner(0);
    // Outside the main loop the events are not run from here.
    if (ENG_gb_InMainLoop) WOR_RunPostLoadEvents();
}
