/*
 * Answers two questions for creatures walking a waypoint network: which node comes after the
 * current one, and which flags a link carries. The start track stores the object's network as an
 * engine address. Both queries then go through Read, which gathers that word, the kind and the
 * straight choice into one Query for the engine's link functions. The queries change no variables,
 * so they can come in any order, and Read looks the network up itself when none is stored.
 */
#include "GameScripts/Director/NavigationNetwork.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mo_Network", NavigationNetwork_mo_Network, T::Object},
    {"mf_Radius", NavigationNetwork_mf_Radius, T::Float},
    {"mb_Straight", NavigationNetwork_mb_Straight, T::Int},
    {"mi_Kind", NavigationNetwork_mi_Kind, T::Int},
};

constexpr float kNoNetworkRadius = 8.0f;
constexpr int32_t kSortOrder = 64;
constexpr uint32_t kTakesMessages = 0x8000;
constexpr uint32_t kQuietFlag = 0x4000;
constexpr int32_t kModeAny = 1;
constexpr int32_t kModeWalk = 6;
// Bits of a link's flags, tested together: 1 alone ends the walk at the node, 1 with 4 (value 5)
// lets it go on over the link.
constexpr int32_t kLinkTaken = 1;
constexpr int32_t kLinkLoops = 4;

// A word below the engine address base, 0 included, cannot be an address and gives null.
NET_tdst_Network* NetworkOf(uint32_t word) {
    return word >= plat::kEngineAddressBase ? static_cast<NET_tdst_Network*>(plat::FromEngineAddress(word)) : nullptr;
}

// What a query reads of the network's object.
struct Query {
    NET_tdst_Network* network = nullptr;
    int32_t kind = 0;
    bool straight = false;
};

// Without variables the defaults of Query stand, so the object answers as kind 0, not straight.
Query Read(OBJ_tdst_GameObject* o) {
    Query q;
    if (AI_Instance* vars = LevelObj_pst_VarsOf(o, NavigationNetwork_C_VarBufferSize)) {
        q.network = NetworkOf(aivars::Ref(vars, NavigationNetwork_mo_Network));
        q.kind = aivars::Int(vars, NavigationNetwork_mi_Kind);
        q.straight = aivars::Int(vars, NavigationNetwork_mb_Straight) != 0;
    }
    // A network's object that has not started (or runs no script) still
    // belongs to its network.
    if (!q.network && o) q.network = AI_EvalFunc_NETOfWaypointGet_C(o);
    return q;
}

// Asks for the flags only once the link is known to exist. A null network, end or link gives 0,
// which callers read as no flag set.
int32_t LinkFlags(NET_tdst_Network* network, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to) {
    if (!network || !from || !to || !AI_EvalFunc_NETLinkExists_C(network, from, to)) return 0;
    return AI_EvalFunc_NETLinkFlagsGet_C(network, from, to);
}

}  // namespace

const AI_tdst_ModelLayout NavigationNetwork_gst_Layout = {"NavigationNetwork", 0, NavigationNetwork_C_VarBufferSize,
                                                          kVars};

int32_t NavigationNetwork_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* vars = LevelObj_pst_Vars(NavigationNetwork_C_VarBufferSize);
    if (!vars) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_AISortPrioritySet_C(me, kSortOrder);
    AI_EvalFunc_OBJIdentityFlagsSet_C(me, 0, kTakesMessages);
    // Kind 2 looks up no network and gets a radius of at least 8 instead: 5 becomes 8, 12 stays
    // 12.
    if (aivars::Int(vars, NavigationNetwork_mi_Kind) != NavigationNetwork_C_KindNone) {
        NET_tdst_Network* network = AI_EvalFunc_NETOfWaypointGet_C(me);
        aivars::Ref(vars, NavigationNetwork_mo_Network) = network ? plat::ToEngineAddress(network) : 0u;
    } else if (aivars::Float(vars, NavigationNetwork_mf_Radius) < kNoNetworkRadius) {
        aivars::Float(vars, NavigationNetwork_mf_Radius) = kNoNetworkRadius;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t NavigationNetwork_trk_Quiet() {
    AI_EvalFunc_OBJExtFlagsSet_C(AI_gpst_CurrentGameObject, kQuietFlag, 0);
    return AI_C_CodeCompiledEnd;
}

void fn_oGetNextNavigationNode(OBJ_tdst_GameObject* network_object, OBJ_tdst_GameObject** out,
                               OBJ_tdst_GameObject* node) {
    *out = nullptr;
    const Query q = Read(network_object);
    // The node itself is handed back, so the asker stays where it is instead of receiving null.
    if (q.kind == NavigationNetwork_C_KindNone) {
        AI_DiagError("AI Error: Invalid Navigation query");
        *out = node;
        return;
    }
    if (!node) AI_DiagError("AI Error: There should not be a NULL node");
    // The straight case returns this choice as it is; otherwise it is a probe, and the flags of
    // its link decide what follows.
    OBJ_tdst_GameObject* walk = AI_EvalFunc_NETLinkChoose_C(network_object, q.network, node, kModeWalk, 0);
    if (q.straight) {
        if (!walk) AI_DiagError("AI Error: Network Navigation hit a snag. Should loop");
        *out = walk;
        return;
    }
    const int32_t flags = LinkFlags(q.network, node, walk);
    if (flags & kLinkTaken) {
        if (!(flags & kLinkLoops)) {
            *out = node;
            return;
        }
        if (!walk) AI_DiagError("AI Error: Network Navigation hit a snag. The Network Should loop");
        *out = walk;
        return;
    }
    // Reached when bit 1 is clear, which includes finding no walk node, since LinkFlags gives 0
    // for null.
    OBJ_tdst_GameObject* next = AI_EvalFunc_NETLinkChoose_C(network_object, q.network, node, kModeAny, 0);
    // When nothing follows the node, the choice is repeated without a starting node; the result is
    // null only if that fails too.
    if (!next) next = AI_EvalFunc_NETLinkChoose_C(network_object, q.network, nullptr, kModeAny, 0);
    *out = next;
}

void NavigationNetwork_fn_iGetLinkFlags(OBJ_tdst_GameObject* network_object, int32_t* out, OBJ_tdst_GameObject* from,
                                        OBJ_tdst_GameObject* to) {
    *out = 0;
    const Query q = Read(network_object);
    // Stricter than the next-node query, which refuses kind 2 alone.
    if (q.kind != 0) return;
    *out = LinkFlags(q.network, from, to);
}
