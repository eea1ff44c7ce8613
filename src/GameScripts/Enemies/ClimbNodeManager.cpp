/*
 * Keeps the spawn nodes of climbable columns near the player and records who occupies them. The
 * init track counts the columns and their nodes, measures each column's bottom and top, and stores
 * the network. The update track depends on those results: at the column the player stands by, it
 * moves the free nodes above and below him, or marks them occupied where the column is too short.
 * Both the update and outside callers go through one procedure for occupancy, so that the node's
 * flag, the flags on its links and the occupant table change together.
 */
#include "GameScripts/Enemies/ClimbNodeManager.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace enemybrain;

namespace {

constexpr int32_t kEnd = AI_C_CodeCompiledEnd;
constexpr int32_t kColumns = ClimbNodeManager_C_Columns;
constexpr int32_t kNodes = ClimbNodeManager_C_NodesPerColumn;
constexpr uint32_t kOccupied = 1;
constexpr float kNodeOffset = 2.5f;

// The single object looked up by key; the update track takes it as the player and does nothing
// while it is not live.
const AI_tdst_KeyRef kRefs[1] = {{AI_REF_GameObject, 0xcc000431u}};
AI_tdst_RefCache<1> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The size test comes first because the accessors below index the running object's variables by
// fixed offsets.
bool Enter() {
    if (!HasVarsOfSize(ClimbNodeManager_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}

uint32_t& NodeAt(int32_t i, int32_t j) { return aivars::Elem2<uint32_t>(ClimbNodeManager_maao_Nodes_Data, kColumns, i, j); }
uint32_t& OccupantAt(int32_t i, int32_t j) {
    return aivars::Elem2<uint32_t>(ClimbNodeManager_maao_Occupants_Data, kColumns, i, j);
}
float& Bottom(int32_t i) { return Elem<float>(ClimbNodeManager_maf_ColumnBottom_Data, i); }
float& Top(int32_t i) { return Elem<float>(ClimbNodeManager_maf_ColumnTop_Data, i); }
uint32_t& Column(int32_t i) { return Elem<uint32_t>(ClimbNodeManager_mao_Columns_Data, i); }
int32_t& NodeCount(int32_t i) { return Elem<int32_t>(ClimbNodeManager_mai_NodeCounts_Data, i); }

// The counts as the data may have left them, kept within the tables.
int32_t ColumnsRead() { return std::clamp(Int(ClimbNodeManager_mi_ColumnCount), 0, kColumns); }
// An index below this count stays inside the two-node rows even when the stored count does not.
int32_t NodesOf(int32_t i) { return std::clamp(NodeCount(i), 0, kNodes); }

// The network is kept as a 32-bit engine address; a word below the engine's base, such as 0 before
// init, gives null.
NET_tdst_Network* Network() {
    const uint32_t word = Ref(ClimbNodeManager_mo_Network);
    return word >= plat::kEngineAddressBase ? static_cast<NET_tdst_Network*>(plat::FromEngineAddress(word)) : nullptr;
}

}  // namespace

void ClimbNodeManager_fn_SetNodeOccupied(OBJ_tdst_GameObject* manager, NET_tdst_Network* network,
                                         OBJ_tdst_GameObject* node, int32_t occupied, OBJ_tdst_GameObject* occupant) {
    // Makes the manager the running object for this call, since the table accessors take no object
    // and a caller may be running as another one.
    AI_ProcedureContext context(manager);
    if (!Enter() || !node) return;
    uint32_t* place = nullptr;
    // The search covers both node places of a column whatever its node count says, and stops at
    // the first match.
    for (int32_t i = 0; i < ColumnsRead() && !place; ++i) {
        for (int32_t j = 0; j < kNodes && !place; ++j)
            if (NodeAt(i, j) == RefOf(node)) place = &OccupantAt(i, j);
    }
    // A node the table has no place for is none of the manager's.
    if (!place) return;
    // Only 1 and 0 have an effect: 1 gives set 1 and clear 0, 0 gives the reverse, and any other
    // value leaves flags and occupant unchanged.
    const uint32_t set = occupied == 1 ? kOccupied : 0u;
    const uint32_t clear = occupied == 0 ? kOccupied : 0u;
    AI_EvalFunc_OBJExtFlagsSet_C(node, set, clear);
    const int32_t links = AI_EvalFunc_NETLinkCountGet_C(network, node);
    for (int32_t i = 0; i < links; ++i) {
        OBJ_tdst_GameObject* neighbour = AI_EvalFunc_NETLinkChoose_C(node, network, node, 6, i);
        // The flag goes on the link that leads from the neighbour to this node, not on the one
        // leading away from it.
        if (neighbour) AI_EvalFunc_NETLinkFlagsSet_C(network, neighbour, node, int32_t(set), int32_t(clear));
    }
    if (occupied == 1) *place = RefOf(occupant);
    if (occupied == 0) *place = 0;
}

int32_t ClimbNodeManager_trk_Init() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_AISortPrioritySet_C(me, 100);
    int32_t read = 0;
    for (int32_t i = 0; i < kColumns; ++i) {
        OBJ_tdst_GameObject* column = AI_pst_LiveObject(Column(i));
        // The first column that is not live ends the list: with live objects in places 0, 1 and 3,
        // only two columns are counted.
        if (!column) break;
        int32_t nodes = 0;
        while (nodes < kNodes && NodeAt(i, nodes) != 0) ++nodes;
        NodeCount(i) = nodes;
        if (nodes < 1) AI_DiagError("ClimbNodeManager : a column without node");
        const MATH_tdst_Vector base = Position(column);
        const MATH_tdst_Vector at{base.x, base.y, base.z + 1.0f};
        // The probe is a sphere of radius 0.3 set 1 above the column's origin. When it finds
        // nothing, the bottom and top keep the values they had.
        if (AI_EvalFunc_COLQuerySphere_C(me, 0, &at, 0.3f)) {
            const int32_t hit = AI_EvalFunc_COLQueryNearestGet_C(0, &at, 1, 32);
            if (hit >= 0) {
                MATH_tdst_Vector e0{}, e1{};
                AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 0, &e0);
                AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 1, &e1);
                // The ends are taken in the order the query numbers them, without comparing
                // heights, so the shape's end 0 has to be its lower one.
                Bottom(i) = e0.z;
                Top(i) = e1.z;
            }
        }
        ++read;
    }
    Int(ClimbNodeManager_mi_ColumnCount) = read;
    if (read < 1) AI_DiagError("ClimbNodeManager : no column");
    Ref(ClimbNodeManager_mo_Network) = plat::ToEngineAddress(AI_EvalFunc_NETOfWaypointGet_C(me));
    return kEnd;
}

int32_t ClimbNodeManager_trk_UpdateNodes() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_refs.aul_Values[0]);
    if (!player) return kEnd;
    const MATH_tdst_Vector p = Position(player);
    NET_tdst_Network* network = Network();
    for (int32_t i = 0; i < ColumnsRead(); ++i) {
        OBJ_tdst_GameObject* column = AI_pst_LiveObject(Column(i));
        if (!column) continue;
        const MATH_tdst_Vector c = Position(column);
        const float dx = c.x - p.x, dy = c.y - p.y;
        // The limit is on the squared horizontal distance, so the player must be within about 1.22
        // of the column's axis; height plays no part.
        if (!(dx * dx + dy * dy < 1.5f)) continue;
        const float z = p.z + 1.0f;
        // The first free node gets the side with more room. With bottom 0, top 10 and the player
        // at height 3, z is 4: 6 above against 4 below, so the nodes go to 6.5 and 1.5.
        bool above = !(Top(i) - z < z - Bottom(i));
        for (int32_t j = 0; j < NodesOf(i); ++j) {
            // An occupied node stays where it is and does not use up a side. The test is on the
            // occupant, not the flag, so a node marked below for lack of room is looked at again
            // and can be freed.
            if (OccupantAt(i, j) != 0) continue;
            OBJ_tdst_GameObject* node = AI_pst_LiveObject(NodeAt(i, j));
            if (!node) continue;
            const float room = above ? Top(i) - z : z - Bottom(i);
            const bool marked = AI_EvalFunc_OBJExtFlagsTest_C(node, kOccupied) != 0;
            if (room > kNodeOffset) {
                // There is room again, so the mark set for lack of it is taken off the node and
                // its links as the node is moved.
                if (marked) ClimbNodeManager_fn_SetNodeOccupied(me, network, node, 0, nullptr);
                const MATH_tdst_Vector at{c.x, c.y, above ? z + kNodeOffset : z - kNodeOffset};
                AI_EvalFunc_OBJPosSet_C(node, &at);
            } else if (!marked) {
                ClimbNodeManager_fn_SetNodeOccupied(me, network, node, 1, nullptr);
            }
            // The next free node of the column takes the other side.
            above = !above;
        }
    }
    return kEnd;
}
