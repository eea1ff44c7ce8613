/*
 * Turns an activation message into a record in the sector list and keeps that state as one saved
 * bit. The init track loads the bit, then adds the record again or removes it. The message track
 * adds the record on activation and stores the bit on a save message. The remove track stores the
 * bit once more and takes the record out if the switch was set up unactivated. Each of these steps
 * first gets the object's variables through Switch().
 */
#include "GameScripts/LevelContent/SectorRecordSwitch.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Activated", SectorRecordSwitch_mi_Activated, T::Int},
    {"mi_ActivatedAtSetUp", SectorRecordSwitch_mi_ActivatedAtSetUp, T::Int},
    {"mi_Link", SectorRecordSwitch_mi_Link, T::Int},
    {"mi_WorldKey", SectorRecordSwitch_mi_WorldKey, T::Int},
    {"mo_Objects", SectorRecordSwitch_mo_Objects - 4, T::Object, SectorRecordSwitch_C_Objects},
    {"mk_owner", SectorRecordSwitch_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_ListKey", SectorRecordSwitch_mi_ListKey, T::Int},
};
// clang-format on

enum : int { kGlobal, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, SectorRecordSwitch_C_GlobalKey},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The key cache is refreshed first because AddRecord reads the global object from g_refs right
// after this call. On null the callers return before they touch a field.
AI_Instance* Switch() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(SectorRecordSwitch_C_BufferSize);
}

bool IsActivation(const AI_Message& m) { return m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206); }

}  // namespace

const AI_tdst_ModelLayout SectorRecordSwitch_gst_Layout = {"SectorRecordSwitch", 0, SectorRecordSwitch_C_BufferSize,
                                                           kVars};

void SectorRecordSwitch_fn_AddRecord(OBJ_tdst_GameObject* sw) {
    AI_ProcedureContext context(sw);
    if (!Switch()) return;
    // Engine words, as the record's list holds them.
    int32_t list[SectorRecordSwitch_C_Objects + 1];
    // The eight data objects go to list[0] to list[7] and the global object to list[8], so nine
    // words are passed on.
    for (int32_t i = 0; i < SectorRecordSwitch_C_Objects; ++i)
        list[i] = static_cast<int32_t>(AI_MainActorResolve(static_cast<uint32_t>(Elem<int32_t>(SectorRecordSwitch_mo_Objects, i))));
    list[SectorRecordSwitch_C_Objects] = static_cast<int32_t>(g_refs.aul_Values[kGlobal]);
    AI_EvalFunc_AddPortal_C(sw, static_cast<uint32_t>(Int(SectorRecordSwitch_mi_WorldKey)),
                            static_cast<uint32_t>(Int(SectorRecordSwitch_mi_ListKey)), list,
                            SectorRecordSwitch_C_Objects + 1, static_cast<uint32_t>(Int(SectorRecordSwitch_mi_Link)));
    // This runs for a fresh activation and for one restored by the init track, so both end in the
    // same state.
    AI_EvalFunc_AITrackClear_C(0);
    AI_EvalFunc_OBJIdentityFlagsSet_C(sw, 0, 0x8000);
}

// Load can raise the activated field but never lowers it. A saved 3 has bit 0 set and activates; a
// saved 2, or no record, leaves the field as it was.
void SectorRecordSwitch_fn_Load(OBJ_tdst_GameObject* sw) {
    AI_ProcedureContext context(sw);
    if (!Switch()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(SectorRecordSwitch_mk_owner)), nullptr)) return;
    int32_t saved = 0;
    // Only bit 0 says activated, whatever else the record holds.
    if (LevelObj_bReadInt(&saved) && (saved & 1)) Int(SectorRecordSwitch_mi_Activated) = 1;
}

void SectorRecordSwitch_fn_Save(OBJ_tdst_GameObject* sw) {
    AI_ProcedureContext context(sw);
    if (!Switch()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(SectorRecordSwitch_mk_owner)), nullptr)) return;
    // Stored as exactly 0 or 1 to suit the bit 0 test in Load; a field value of 2 written raw
    // would read back as not activated.
    LevelObj_StoreInt(Int(SectorRecordSwitch_mi_Activated) ? 1 : 0);
}

int32_t SectorRecordSwitch_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Switch()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    SectorRecordSwitch_fn_Load(me);
    // Must follow the load and precede any message, because the remove track uses this copy to
    // tell a restored activation from a new one.
    Int(SectorRecordSwitch_mi_ActivatedAtSetUp) = Int(SectorRecordSwitch_mi_Activated);
    if (Int(SectorRecordSwitch_mi_Activated))
        SectorRecordSwitch_fn_AddRecord(me);
    else
        AI_EvalFunc_RemovePortal_C(me);
    return AI_C_CodeCompiledEnd;
}

int32_t SectorRecordSwitch_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Switch()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (IsActivation(m)) {
            // Set before the record is added, so a save message taken later in this loop already
            // stores 1.
            Int(SectorRecordSwitch_mi_Activated) = 1;
            SectorRecordSwitch_fn_AddRecord(me);
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            SectorRecordSwitch_fn_Save(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t SectorRecordSwitch_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Switch()) return AI_C_CodeCompiledEnd;
    SectorRecordSwitch_fn_Save(me);
    // A switch activated since set-up has 0 here: its record is removed, but the 1 just saved lets
    // the next init add it again.
    if (Int(SectorRecordSwitch_mi_ActivatedAtSetUp) == 0) AI_EvalFunc_RemovePortal_C(me);
    return AI_C_CodeCompiledEnd;
}
