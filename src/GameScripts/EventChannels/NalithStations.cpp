/*
 * Lets pad 0 drive the companion through the station moves, with the object block holding the
 * state shared between passes. The start track stores both main actors there and places her at the
 * current station. While the active word is non-zero, each main pass reads those references back,
 * so the start has to run first, and then turns at most one button press into a placing or a run.
 * The two exported procedures reach the same steps from outside, setting the object context
 * beforehand because the helpers work on the current instance.
 */
#include "GameScripts/EventChannels/NalithStations.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mo_Interactions", NalithStations_mo_Interactions, T::Object, NalithStations_C_Interactions},
    {"mi_Active", NalithStations_mi_Active, T::Int},
    {"mi_Station", NalithStations_mi_Station, T::Int},
    {"mo_StationPlaces", NalithStations_mo_StationPlaces, T::Object, 2 * NalithStations_C_Stations},
    {"mo_Tarvo", NalithStations_mo_Tarvo, T::Object},
    {"mo_Nalith", NalithStations_mo_Nalith, T::Object},
};

constexpr int kHidden = int(sizeof NalithStations_C_HiddenKeys / sizeof NalithStations_C_HiddenKeys[0]);
// Indices into the reference table: the player first, then the hidden objects in key order. A key
// added to the header raises the count by itself but still needs its own row below.
enum : int { kPlayer, kHidden0, kRefCount = kHidden0 + kHidden };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, 0xCC000431u},
    {AI_REF_GameObject, NalithStations_C_HiddenKeys[0]},
    {AI_REF_GameObject, NalithStations_C_HiddenKeys[1]},
    {AI_REF_GameObject, NalithStations_C_HiddenKeys[2]},
    {AI_REF_GameObject, NalithStations_C_HiddenKeys[3]},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cache before reading it, so callers need no set-up; the result can be null and
// both callers test for it.
OBJ_tdst_GameObject* Cached(int which) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_pst_LiveObject(g_refs.aul_Values[which]);
}

bool HasBlock() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, NalithStations_C_BufferSize); }

OBJ_tdst_GameObject* RefAt(int32_t offset) { return AI_MainActorObject(aivars::Ref(offset)); }
OBJ_tdst_GameObject* Nalith() { return RefAt(NalithStations_mo_Nalith); }

// The station number comes from data and picks one of nine place pairs:
// any other value is taken as station 0.
int32_t Station(int32_t i) { return i >= 0 && i < NalithStations_C_Stations ? i : 0; }

// Which is 0 for the start and 1 for the destination. Station 8's destination is at 32 + 4 * 17 =
// 100, the last word before the hero reference at 104.
OBJ_tdst_GameObject* Place(int32_t station, int32_t which) {
    return RefAt(NalithStations_mo_StationPlaces_Data + 4 * (2 * Station(station) + which));
}

void SetRef(int32_t offset, OBJ_tdst_GameObject* o) { aivars::Ref(offset) = o ? plat::ToEngineAddress(o) : 0u; }

// Old orders and state are cleared before the new order is given, since clearing afterwards would
// take that order away too.
void PlaceAt(int32_t i) {
    OBJ_tdst_GameObject* nalith = Nalith();
    Nalith_fn_ClearOrders(nalith, 0);
    Nalith_fn_ResetState(nalith);
    Nalith_fn_GoToObjectAndFace(nalith, Place(i, 0));
    const MATH_tdst_Vector east{1.0f, 0.0f, 0.0f};
    if (nalith) AI_EvalFunc_OBJSightSet_C(nalith, &east);
}

void Run(int32_t i) {
    PlaceAt(i);
    const int32_t station = Station(i);
    // Stations 3 to 6 map to interaction words 0 to 3: station 6 reads offset 4 + 4 * 3 = 16, the
    // last one before the active word at 20.
    if (station >= 3 && station <= 6) {
        Nalith_fn_GoToInteraction(Nalith(), RefAt(NalithStations_mo_Interactions_Data + 4 * (station - 3)));
    } else {
        Nalith_fn_GoToObject(Nalith(), Place(station, 1));
    }
}

}  // namespace

const AI_tdst_ModelLayout NalithStations_gst_Layout = {"NalithStations", 0, NalithStations_C_BufferSize, kVars};

void NalithStations_fn_PlaceAtStation(OBJ_tdst_GameObject* stand, int32_t i) {
    AI_ProcedureContext context(stand);
    if (HasBlock()) PlaceAt(i);
}

void NalithStations_fn_RunStation(OBJ_tdst_GameObject* stand, int32_t i) {
    AI_ProcedureContext context(stand);
    if (HasBlock()) Run(i);
}

int32_t NalithStations_trk_Start() {
    OBJ_tdst_GameObject* stand = AI_gpst_CurrentGameObject;
    if (!stand || !HasBlock()) return AI_C_CodeCompiledEnd;
    // Both references are stored before the placing, which looks her up through the block. It
    // happens even while the stand is switched off.
    SetRef(NalithStations_mo_Tarvo, AI_EvalFunc_AIMainActorGet_C(0));
    SetRef(NalithStations_mo_Nalith, AI_EvalFunc_AIMainActorGet_C(1));
    PlaceAt(aivars::Int(NalithStations_mi_Station));
    return AI_C_CodeCompiledEnd;
}

int32_t NalithStations_trk_Main() {
    OBJ_tdst_GameObject* stand = AI_gpst_CurrentGameObject;
    if (!stand || !HasBlock() || aivars::Int(NalithStations_mi_Active) == 0) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* tarvo = RefAt(NalithStations_mo_Tarvo);
    if (tarvo) AI_EvalFunc_OBJStatusFlag200000Set_C(tarvo, 1);
    for (int k = 0; k < kHidden; ++k) {
        if (OBJ_tdst_GameObject* o = Cached(kHidden0 + k)) AI_EvalFunc_OBJStatusFlag200000Set_C(o, 1);
    }
    // The hero stands where she stands, looking her way.
    if (OBJ_tdst_GameObject* nalith = Nalith()) {
        MATH_tdst_Vector at{}, sight{};
        AI_EvalFunc_OBJPosGet_C(nalith, &at);
        AI_EvalFunc_OBJSightGet_C(nalith, &sight);
        // The object moved here comes from a fixed key, whereas the one flagged above is the
        // stored main actor 0.
        if (OBJ_tdst_GameObject* player = Cached(kPlayer)) Tarvo_fn_PlaceAt(player, &at, &sight);
    }
    AI_Message m = LevelObj_Message(2, 0, stand);
    m.pst_Object2 = stand;
    LevelObj_Send(aivars::Ref(NalithStations_mo_Tarvo), m);
    // A reference into the block, so a newly picked station is kept for the next pass.
    int32_t& station = aivars::Int(NalithStations_mi_Station);
    // The chain allows one action per pass: if several buttons go down together, the first one
    // tested wins.
    if (AI_EvalFunc_INOButtonJustPressed_C(0, 0)) {
        Run(station);
    } else if (AI_EvalFunc_INOButtonJustPressed_C(0, 2)) {
        // Wraps from 8 to 0. The old value is brought into range first, so a stored 12 counts as 0
        // and steps to 1.
        station = Station(station) == NalithStations_C_Stations - 1 ? 0 : Station(station) + 1;
        PlaceAt(station);
    } else if (AI_EvalFunc_INOButtonJustPressed_C(0, 1)) {
        PlaceAt(station);
    } else if (AI_EvalFunc_INOButtonJustPressed_C(0, 3)) {
        // The same backwards, from 0 to 8.
        station = Station(station) == 0 ? NalithStations_C_Stations - 1 : Station(station) - 1;
        PlaceAt(station);
    }
    return AI_C_CodeCompiledEnd;
}
