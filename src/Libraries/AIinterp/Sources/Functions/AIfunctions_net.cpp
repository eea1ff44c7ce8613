// The waypoint network functions 9500-9515.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/Kernel.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"

namespace {

// Lets scripts query and change networks of waypoints, where each waypoint object lists its own
// outgoing links per network. Handlers take their arguments off the script stack, last one first,
// and pass them to the direct bodies, which do the lookups. Collecting waypoints and finding the
// nearest one share a depth-first walk over a global visited set, which has to be emptied before a
// walk starts. The shortest way does not use that set: it keeps its own open and closed lists and
// adds up link lengths as cost. Links are one-way, and only the weight functions also try the
// opposite direction.
const float kFar = [] {
    const uint32_t bits = 0x7F7FFFF8u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}();

// The reference points into the object's own matrix, so it follows the object if it moves. The
// object must have a global matrix, as the result is used without a test.
const MATH_tdst_Vector& PositionOf(const OBJ_tdst_GameObject* o) { return OBJ_GetGlobalMatrixRef(o)->T; }

// Looks only in the entry of from, so a link that only to lists is not found.
NET_tdst_Link* LinkOf(NET_tdst_Network* network, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to) {
    return network ? NET_FindLink(NET_FindWaypointNetwork(from, network), to) : nullptr;
}

// The link a -> b when a lists it in the network, else b -> a.
NET_tdst_Link* EitherWay(NET_tdst_Network* network, OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    if (NET_tdst_Link* l = LinkOf(network, a, b)) return l;
    return LinkOf(network, b, a);
}

// Gives null for an object without an extended record, so callers have one test for everything
// that is not a waypoint.
NET_tdst_Links* LinksOf(OBJ_tdst_GameObject* w) {
    return w && w->pst_Extended ? w->pst_Extended->pst_Links : nullptr;
}

// Calls f(link) for every link of every entry of w in the network, in order.
template <class F>
void ForEachLink(OBJ_tdst_GameObject* w, NET_tdst_Network* network, F&& f) {
    const NET_tdst_Links* links = LinksOf(w);
    if (!links || !links->dst_Entries) return;
    for (uint32_t e = 0; e < links->ul_NbEntries; ++e) {
        const NET_tdst_Entry& entry = links->dst_Entries[e];
        // A waypoint can belong to several networks, so entries of the others are passed over. The
        // callback has no way to end the loop early; one that is finished has to ignore the
        // remaining calls.
        if (entry.pst_Network != network || !entry.dst_Links) continue;
        for (uint32_t i = 0; i < entry.ul_NbLinks; ++i) f(entry.dst_Links[i]);
    }
}

// Depth-first walk in link order from w, each waypoint once (the visited set
// is the caller's to empty); visit(w) is called in pre-order. The walk keeps
// its own stack so that a long chain of waypoints cannot exhaust the thread's.
template <class Visit>
void Walk(NET_tdst_Network* network, OBJ_tdst_GameObject* start, Visit&& visit) {
    std::vector<OBJ_tdst_GameObject*> stack{start};
    while (!stack.empty()) {
        OBJ_tdst_GameObject* w = stack.back();
        stack.pop_back();
        // Tested when popped and not when pushed: a waypoint can lie on the stack several times,
        // and taking the first pop keeps the order depth-first. Null link targets are dropped here
        // too.
        if (!w || !NET_Visit(w)) continue;
        visit(w);
        // Pushed last first, so that the first link is walked first.
        const size_t mark = stack.size();
        ForEachLink(w, network, [&](const NET_tdst_Link& l) { stack.push_back(l.pst_Target); });
        // Only the links just added are turned round; what lies below waits its turn. Links to B
        // then C become C, B, so B is popped next, with everything under it, before C.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
}

// 0 for an object without flags, which in the shortest way search leaves it only the links that
// carry no flags.
uint16_t ExtendedFlags(const OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended
               ? o->pst_Extended->uw_CustomFlags
               : 0;
}

OBJ_tdst_GameObject* Nearest(OBJ_tdst_GameObject* o, NET_tdst_Network* network, int32_t any, int32_t none,
                             int32_t kind, const OBJ_tdst_GameObject* excluded) {
    // Emptied before the null test, so marks of an earlier walk are gone even when there is
    // nothing to search. The marks of this walk stay behind.
    NET_ClearVisited();
    if (!o || !network) return nullptr;
    const MATH_tdst_Vector position = PositionOf(o);
    OBJ_tdst_GameObject* nearest = nullptr;
    float best = 0.0f;
    Walk(network, network->pst_Root, [&](OBJ_tdst_GameObject* w) {
        // Returning here only passes over the waypoint as a candidate; the walk still goes on
        // through its links.
        if (w == excluded || !AI_ObjectFilterMatch(w, any, none, kind)) return;
        const float d = MATH_fDistance(&PositionOf(w), &position);
        // The first match is taken whatever its distance, as best means nothing until then. After
        // that only a smaller distance wins: with 5, 3, 3 the second waypoint is kept.
        if (!nearest || d < best) {
            nearest = w;
            best = d;
        }
    });
    return nearest;
}

NET_tdst_Network* TakeNetwork() { return static_cast<NET_tdst_Network*>(plat::FromEngineAddress(aiargs::TakeWord())); }

}  // namespace

// ------------------------------------------------------------------ direct bodies
OBJ_tdst_GameObject* AI_EvalFunc_NETRootGet_C(NET_tdst_Network* network) {
    return network ? network->pst_Root : nullptr;
}

NET_tdst_Network* AI_EvalFunc_NETOfWaypointGet_C(OBJ_tdst_GameObject* o) {
    const NET_tdst_Links* links = LinksOf(o);
    // A waypoint in several networks gives the one in its first entry.
    return links && links->dst_Entries && links->ul_NbEntries ? links->dst_Entries[0].pst_Network : nullptr;
}

int32_t AI_EvalFunc_NETLinkCountGet_C(NET_tdst_Network* network, OBJ_tdst_GameObject* waypoint) {
    const NET_tdst_Entry* e = network ? NET_FindWaypointNetwork(waypoint, network) : nullptr;
    return e ? static_cast<int32_t>(e->ul_NbLinks) : 0;
}

int32_t AI_EvalFunc_NETLinkExists_C(NET_tdst_Network* network, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to) {
    return LinkOf(network, from, to) ? 1 : 0;
}

void AI_EvalFunc_NETLinkFlagsSet_C(NET_tdst_Network* network, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to,
                                   int32_t set, int32_t clear) {
    if (NET_tdst_Link* l = LinkOf(network, from, to)) {
        // Clears first and sets second, so a bit in both masks ends up set. The result is cut to
        // 16 bits: a set mask of 0x10001 sets only bit 0.
        l->uw_Flags = static_cast<uint16_t>(static_cast<uint32_t>(set) | (l->uw_Flags & ~static_cast<uint32_t>(clear)));
    }
}

int32_t AI_EvalFunc_NETLinkFlagsGet_C(NET_tdst_Network* network, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to) {
    const NET_tdst_Link* l = LinkOf(network, from, to);
    return l ? l->uw_Flags : 0;
}

void AI_EvalFunc_NETLinkWeightSet_C(NET_tdst_Network* network, OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b,
                                    float weight) {
    // The weight is the link length that NETLinkChoose compares in mode 2 and that the shortest
    // way adds up. When both directions exist, only the one from a to b changes.
    if (NET_tdst_Link* l = EitherWay(network, a, b)) l->f_Length = weight;
}

float AI_EvalFunc_NETLinkWeightGet_C(NET_tdst_Network* network, OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    const NET_tdst_Link* l = EitherWay(network, a, b);
    // 0 also stands for no link, the same as a link whose weight is 0.
    return l ? l->f_Length : 0.0f;
}

OBJ_tdst_GameObject* AI_EvalFunc_NETLinkPrevGet_C(OBJ_tdst_GameObject*, NET_tdst_Network* network,
                                                  OBJ_tdst_GameObject* waypoint) {
    if (!network) return nullptr;
    // Without a waypoint the answer is the root, so a script can start from nothing; NETLinkChoose
    // does the same.
    if (!waypoint) return network->pst_Root;
    const NET_tdst_Entry* e = NET_FindWaypointNetwork(waypoint, network);
    if (!e || !e->dst_Links) return nullptr;
    for (uint32_t i = 0; i < e->ul_NbLinks; ++i) {
        if (e->dst_Links[i].pst_Target == waypoint) return i ? e->dst_Links[i - 1].pst_Target : nullptr;
    }
    return nullptr;
}

OBJ_tdst_GameObject* AI_EvalFunc_NETLinkChoose_C(OBJ_tdst_GameObject* o, NET_tdst_Network* network,
                                                 OBJ_tdst_GameObject* waypoint, int32_t mode, int32_t value) {
    if (!network) return nullptr;
    if (!waypoint) return network->pst_Root;
    const NET_tdst_Entry* e = NET_FindWaypointNetwork(waypoint, network);
    if (!e || !e->dst_Links) return nullptr;
    // Made signed so that it can be compared with a script value that may be negative.
    const int32_t c = static_cast<int32_t>(e->ul_NbLinks);
    const NET_tdst_Link* links = e->dst_Links;
    switch (mode) {
        case 0:
            return c ? links[0].pst_Target : nullptr;
        case 1:
            return c ? links[AI_EvalFunc_MATHRandInt_C(0, c)].pst_Target : nullptr;
        case 2: {
            if (!c) return nullptr;
            float best = kFar;
            // Starting at 0 means the first link is the answer even if no length is below kFar.
            // Equal lengths keep the earlier link: 4, 2, 2 chooses index 1.
            int32_t chosen = 0;
            for (int32_t i = 0; i < c; ++i) {
                if (links[i].f_Length < best) {
                    best = links[i].f_Length;
                    chosen = i;
                }
            }
            return links[chosen].pst_Target;
        }
        case 6:
            // Here the value is a link index, and one out of range gives null. In modes 3 to 5 it
            // is a mask of link flags.
            return value >= 0 && value < c ? links[value].pst_Target : nullptr;
        case 3:
        case 4:
        case 5: {
            // The acting object is needed to measure directions from.
            if (!o) return nullptr;
            MATH_tdst_Vector d = {0.0f, 0.0f, 0.0f};
            if (mode == 3 || mode == 4) {
                // Mode 3 takes the direction from the acting object's matrix and mode 4 from the
                // root's; both then measure from the acting object's position.
                const OBJ_tdst_GameObject* ref = mode == 3 ? o : network->pst_Root;
                if (!ref) return nullptr;
                const MATH_tdst_Matrix* m = OBJ_GetGlobalMatrixRef(ref);
                // The direction is the J axis of the matrix, reversed.
                d = {-m->Jx, -m->Jy, -m->Jz};
            } else {
                DYN_tdst_Dynamics* dyna =
                    (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && o->pst_Base ? o->pst_Base->pst_Dyna : nullptr;
                // Mode 5 goes by the current speed; without dynamics d stays the zero vector set
                // above.
                if (dyna) DYN_GetSpeed(dyna, &d);
                MATH_NormalizeVector(&d, &d);
            }
            // The dot product of two unit vectors lies between -1 and 1, so -2 lets even a link
            // pointing straight back be chosen when there is no better one.
            float best = -2.0f;
            OBJ_tdst_GameObject* chosen = nullptr;
            // A null target ends the loop, so links listed after it are not considered.
            for (int32_t i = 0; i < c && links[i].pst_Target; ++i) {
                // A mask of 0 accepts any link; otherwise one shared bit is enough. With value 6,
                // a link with flags 4 passes and one with flags 1 or 0 does not.
                if (value != 0 && !(value & links[i].uw_Flags)) continue;
                MATH_tdst_Vector v;
                MATH_SubVector(&v, &PositionOf(links[i].pst_Target), &PositionOf(o));
                MATH_NormalizeVector(&v, &v);
                const float score = MATH_fDotProduct(&v, &d);
                // A tie keeps the link listed first.
                if (score > best) {
                    best = score;
                    chosen = links[i].pst_Target;
                }
            }
            return chosen;
        }
        default:
            return nullptr;
    }
}

// Does not empty the visited set itself: a caller has to do so first, or waypoints marked by an
// earlier walk are left out along with what lies behind them.
int32_t AI_EvalFunc_NETWaypointsCollect_C(NET_tdst_Network* network, OBJ_tdst_GameObject* start, uint32_t* out,
                                          uint32_t room) {
    if (!network) return 0;
    if (!start) start = network->pst_Root;
    uint32_t k = 0;
    Walk(network, start, [&](OBJ_tdst_GameObject* w) {
        // The walk goes on when the array is full, but nothing more is written or counted. With
        // room for 2 and 5 waypoints the result is 2.
        if (k < room) out[k++] = plat::ToEngineAddress(w);
    });
    return static_cast<int32_t>(k);
}

OBJ_tdst_GameObject* AI_EvalFunc_NETNearestWaypointFind_C(OBJ_tdst_GameObject* o, NET_tdst_Network* network,
                                                          int32_t any_mask, int32_t none_mask, int32_t kind) {
    return Nearest(o, network, any_mask, none_mask, kind, nullptr);
}

// Dijkstra's search: the cheapest open entry is closed, then its links are opened or improved,
// until the goal is closed. Parents are indices into the closed list, which stay valid because
// that list only grows. The object o only lends its flags to decide which links may be used, and
// may be null. The result is the number of waypoints written, 0 when there is no way.
int32_t AI_EvalFunc_NETShortWay_C(OBJ_tdst_GameObject* o, NET_tdst_Network* network, uint32_t* out,
                                  OBJ_tdst_GameObject* start, OBJ_tdst_GameObject* goal, uint32_t room) {
    if (!network || !start) return 0;
    struct Entry {
        OBJ_tdst_GameObject* w;
        float cost;
        int32_t parent;
    };
    // The work area comes from the engine's allocator, as large as the
    // fixed lists, and goes back before the search returns.
    auto* open = static_cast<Entry*>(OBJ_p_Alloc(sizeof(Entry) * AI_C_NetShortWayRoom));
    auto* closed = static_cast<Entry*>(OBJ_p_Alloc(sizeof(Entry) * AI_C_NetShortWayRoom));
    int32_t nb_open = 1, nb_closed = 0;
    // A parent of -1 marks the start, where reading the way back ends.
    open[0] = {start, 0.0f, -1};
    const uint16_t allowed = ExtendedFlags(o);
    int32_t written = 0;
    for (;;) {
        // Slot 0 is the choice if no cost is below kFar, so each pass still closes one entry.
        int32_t at = 0;
        float best = kFar;
        for (int32_t i = 0; i < nb_open; ++i) {
            if (open[i].cost < best) {
                best = open[i].cost;
                at = i;
            }
        }
        // A full closed list ends the search without a way.
        if (nb_closed == AI_C_NetShortWayRoom) break;
        const int32_t j = nb_closed;
        closed[nb_closed++] = open[at];
        // The last open entry fills the gap; the open list has no order, since each pass scans it
        // whole.
        open[at] = open[--nb_open];
        const Entry taken = closed[j];
        // The way is read back from the goal's own entry: once closed, its
        // cost and parent are final, and entries closed after it would lead
        // elsewhere.
        if (taken.w == goal) {
            // Written from the goal back to the start: a way A, B, C comes out as C, B, A. When
            // room runs out, the start end is what is missing, so room for 2 gives C, B. A start
            // that is also the goal gives one waypoint.
            for (int32_t k = j; k != -1; k = closed[k].parent) {
                if (static_cast<uint32_t>(written) >= room) break;
                out[written++] = plat::ToEngineAddress(closed[k].w);
            }
            break;
        }
        bool full = false;
        ForEachLink(taken.w, network, [&](const NET_tdst_Link& l) {
            if (full) return;
            // A link without flags is open to everyone; one with flags needs at least one bit in
            // common with the object.
            if (l.uw_Flags && !(l.uw_Flags & allowed)) return;
            // A closed waypoint already has its lowest cost, so another route to it is ignored.
            // This holds as long as link lengths are not negative.
            for (int32_t i = 0; i < nb_closed; ++i) {
                if (closed[i].w == l.pst_Target) return;
            }
            const float c = taken.cost + l.f_Length;
            for (int32_t i = 0; i < nb_open; ++i) {
                if (open[i].w == l.pst_Target) {
                    // A cheaper route replaces cost and parent in place, so a waypoint is open at
                    // most once. An open cost of 10 gives way to 4 + 5 = 9; an equal cost keeps
                    // the older route.
                    if (c < open[i].cost) open[i] = {l.pst_Target, c, j};
                    return;
                }
            }
            if (nb_open == AI_C_NetShortWayRoom) {
                // The link loop cannot be stopped from here, so the flag makes its remaining calls
                // do nothing and then ends the search. Going on without this waypoint could give a
                // way that is not the shortest.
                full = true;
                return;
            }
            open[nb_open++] = {l.pst_Target, c, j};
        });
        if (full) break;
        // Everything that can be reached is closed and the goal was not among it. This has to be
        // tested before the next pass, which takes an open entry without asking whether there is
        // one.
        if (nb_open == 0) break;
    }
    // Each way out of the loop is a break that leads here, so both lists are freed whatever the
    // outcome; a return inside the loop would leak them.
    OBJ_Free(open);
    OBJ_Free(closed);
    return written;
}

// ------------------------------------------------------------------ table handlers
namespace {

// (network, from, to) off the stack.
struct LinkArgs {
    NET_tdst_Network* network;
    OBJ_tdst_GameObject* from;
    OBJ_tdst_GameObject* to;
};
LinkArgs TakeLinkArgs() {
    LinkArgs a;
    // Assigned one by one from the top of the stack down, the reverse of the order in which the
    // fields are declared.
    a.to = aiargs::TakeObject();
    a.from = aiargs::TakeObject();
    a.network = TakeNetwork();
    return a;
}

// A network is not a game object, so it goes back as a data word and not through PushObject.
void PushNetwork(const NET_tdst_Network* n) { AI_PushWord(plat::ToEngineAddress(n), AI_C_TypeIndex_Data); }

}  // namespace

AI_Node* AI_EvalFunc_NETRootGet(AI_Node* node) {
    aiargs::PushObject(AI_EvalFunc_NETRootGet_C(TakeNetwork()));
    return node + 1;
}

AI_Node* AI_EvalFunc_NETOfWaypointGet(AI_Node* node) {
    PushNetwork(AI_EvalFunc_NETOfWaypointGet_C(aiargs::TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_NETLinkCountGet(AI_Node* node) {
    // Taken in its own statement before the network, because the order of two takes inside one
    // call would not be fixed.
    OBJ_tdst_GameObject* w = aiargs::TakeObject();
    AI_PushInt(AI_EvalFunc_NETLinkCountGet_C(TakeNetwork(), w));
    return node + 1;
}

AI_Node* AI_EvalFunc_NETLinkExists(AI_Node* node) {
    const LinkArgs a = TakeLinkArgs();
    AI_PushInt(AI_EvalFunc_NETLinkExists_C(a.network, a.from, a.to));
    return node + 1;
}

AI_Node* AI_EvalFunc_NETLinkFlagsSet(AI_Node* node) {
    const int32_t clear = AI_TakeInt();
    const int32_t set = AI_TakeInt();
    const LinkArgs a = TakeLinkArgs();
    AI_EvalFunc_NETLinkFlagsSet_C(a.network, a.from, a.to, set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_NETLinkFlagsGet(AI_Node* node) {
    const LinkArgs a = TakeLinkArgs();
    AI_PushInt(AI_EvalFunc_NETLinkFlagsGet_C(a.network, a.from, a.to));
    return node + 1;
}

AI_Node* AI_EvalFunc_NETLinkByteSet(AI_Node* node) {
    const int32_t clear = AI_TakeInt();
    const int32_t set = AI_TakeInt();
    const LinkArgs a = TakeLinkArgs();
    if (NET_tdst_Link* l = LinkOf(a.network, a.from, a.to)) {
        // The same rule as for the link flags, cut to 8 bits: a bit in both masks ends up set.
        l->uc_Byte = static_cast<uint8_t>(static_cast<uint32_t>(set) | (l->uc_Byte & ~static_cast<uint32_t>(clear)));
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_NETLinkByteGet(AI_Node* node) {
    const LinkArgs a = TakeLinkArgs();
    const NET_tdst_Link* l = LinkOf(a.network, a.from, a.to);
    // The byte is read as signed, so a stored 200 comes out as -56 and 0xFF as -1.
    AI_PushInt(l ? static_cast<int8_t>(l->uc_Byte) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_NETLinkWeightSet(AI_Node* node) {
    const float weight = AI_TakeFloat();
    const LinkArgs a = TakeLinkArgs();
    AI_EvalFunc_NETLinkWeightSet_C(a.network, a.from, a.to, weight);
    return node + 1;
}

AI_Node* AI_EvalFunc_NETLinkWeightGet(AI_Node* node) {
    const LinkArgs a = TakeLinkArgs();
    AI_PushFloat(AI_EvalFunc_NETLinkWeightGet_C(a.network, a.from, a.to));
    return node + 1;
}

AI_Node* AI_EvalFunc_NETLinkPrevGet(AI_Node* node) {
    OBJ_tdst_GameObject* w = aiargs::TakeObject();
    NET_tdst_Network* network = TakeNetwork();
    // The target lies under the other arguments, so it is the last to be taken.
    aiargs::PushObject(AI_EvalFunc_NETLinkPrevGet_C(aiargs::TakeTarget(), network, w));
    return node + 1;
}

AI_Node* AI_EvalFunc_NETLinkChoose(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t mode = AI_TakeInt();
    OBJ_tdst_GameObject* w = aiargs::TakeObject();
    NET_tdst_Network* network = TakeNetwork();
    aiargs::PushObject(AI_EvalFunc_NETLinkChoose_C(aiargs::TakeTarget(), network, w, mode, value));
    return node + 1;
}

AI_Node* AI_EvalFunc_NETWaypointsCollect(AI_Node* node) {
    const AI_tdst_ArrayArg out = AI_TakeArray(4);
    OBJ_tdst_GameObject* start = aiargs::TakeObject();
    NET_tdst_Network* network = TakeNetwork();
    // Emptied before the walk so that old marks hide no waypoint, and again after it so that none
    // are left for the next user of the set.
    NET_ClearVisited();
    const int32_t n =
        AI_EvalFunc_NETWaypointsCollect_C(network, start, static_cast<uint32_t*>(out.p_First), out.ul_Capacity);
    NET_ClearVisited();
    AI_PushInt(n);
    return node + 1;
}

AI_Node* AI_EvalFunc_NETNearestWaypointFind(AI_Node* node) {
    const int32_t kind = AI_TakeInt();
    const int32_t none = AI_TakeInt();
    const int32_t any = AI_TakeInt();
    NET_tdst_Network* network = TakeNetwork();
    aiargs::PushObject(AI_EvalFunc_NETNearestWaypointFind_C(aiargs::TakeTarget(), network, any, none, kind));
    return node + 1;
}

AI_Node* AI_EvalFunc_NETNearestWaypointFind2(AI_Node* node) {
    const int32_t exclusions = AI_TakeInt();
    OBJ_tdst_GameObject* excluded = aiargs::TakeObject();
    const int32_t kind = AI_TakeInt();
    const int32_t none = AI_TakeInt();
    const int32_t any = AI_TakeInt();
    NET_tdst_Network* network = TakeNetwork();
    // One waypoint can be named, so any count from 1 up excludes it.
    OBJ_tdst_GameObject* skip = exclusions >= 1 ? excluded : nullptr;
    // The excluded waypoint cannot be the answer, but waypoints reached through it still can.
    aiargs::PushObject(Nearest(aiargs::TakeTarget(), network, any, none, kind, skip));
    return node + 1;
}

AI_Node* AI_EvalFunc_NETShortWay(AI_Node* node) {
    OBJ_tdst_GameObject* goal = aiargs::TakeObject();
    OBJ_tdst_GameObject* start = aiargs::TakeObject();
    // The array lies between the network and the two waypoints on the stack, so it has to be taken
    // at this point. Its capacity becomes the room that limits how much of the way is written.
    const AI_tdst_ArrayArg out = AI_TakeArray(4);
    NET_tdst_Network* network = TakeNetwork();
    AI_PushInt(AI_EvalFunc_NETShortWay_C(aiargs::TakeTarget(), network, static_cast<uint32_t*>(out.p_First), start,
                                         goal, out.ul_Capacity));
    return node + 1;
}
