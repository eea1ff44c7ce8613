/*
 * Places a few pooled objects on whichever marker spots the camera sees. The set-up track counts
 * the filled references and marks everything unplaced, the message track starts or stops the work,
 * and the update track first frees objects out of view and then fills visible spots. Placement is
 * kept as a two-way link: when SpotOf(g, j) is s, ObjectAt(g, s) is j, and both ends must change
 * together.
 */
#include "GameScripts/LevelContent/ViewSpotPool.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;
constexpr int32_t kGroups = ViewSpotPool_C_Groups;
constexpr int32_t kObjects = ViewSpotPool_C_Objects;
constexpr int32_t kSpots = ViewSpotPool_C_Spots;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_Distances", ViewSpotPool_mf_Distances - 4, T::Float, kObjects},
    {"mi_SpotOf", ViewSpotPool_mi_SpotOf - 8, T::Int, kGroups, kObjects},
    {"mi_SpotCount", ViewSpotPool_mi_SpotCount - 4, T::Int, kGroups},
    {"mi_Groups", ViewSpotPool_mi_Groups, T::Int},
    {"mi_Started", ViewSpotPool_mi_Started, T::Int},
    {"mi_ObjectCount", ViewSpotPool_mi_ObjectCount - 4, T::Int, kGroups},
    {"mi_ObjectAt", ViewSpotPool_mi_ObjectAt - 8, T::Int, kGroups, kSpots},
    {"mo_Objects", ViewSpotPool_mo_Objects - 8, T::Object, kGroups, kObjects},
    {"mo_Spots", ViewSpotPool_mo_Spots - 8, T::Object, kGroups, kSpots},
    {"mi_StartAtSetUp", ViewSpotPool_mi_StartAtSetUp, T::Int},
};
// clang-format on

enum : int { kCamera, kUpdate, kRefCount };
// Same order as the enum above, which indexes the resolved values.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, ViewSpotPool_C_CameraKey},
    {AI_REF_Function, ViewSpotPool_C_Key_trk_Update},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Also refreshes g_refs, so the tracks call it first and stop on null before reading a variable or
// a reference.
AI_Instance* Pool() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(ViewSpotPool_C_BufferSize);
}

// The group varies fastest: SpotOf(2, 3) is element 2 + 5 * 3 = 17.
int32_t& SpotOf(int32_t g, int32_t j) { return aivars::Elem2<int32_t>(ViewSpotPool_mi_SpotOf, kGroups, g, j); }
int32_t& ObjectAt(int32_t g, int32_t s) { return aivars::Elem2<int32_t>(ViewSpotPool_mi_ObjectAt, kGroups, g, s); }
// The raw reference tells whether a slot is filled in at all; Pooled can still give null for a
// filled slot, so its users test the result.
uint32_t PooledRef(int32_t g, int32_t j) {
    return aivars::Elem2<uint32_t>(ViewSpotPool_mo_Objects, kGroups, g, j);
}
OBJ_tdst_GameObject* Pooled(int32_t g, int32_t j) { return AI_pst_LiveObject(AI_MainActorResolve(PooledRef(g, j))); }
uint32_t SpotRef(int32_t g, int32_t s) { return aivars::Elem2<uint32_t>(ViewSpotPool_mo_Spots, kGroups, g, s); }
OBJ_tdst_GameObject* Spot(int32_t g, int32_t s) { return AI_pst_LiveObject(AI_MainActorResolve(SpotRef(g, s))); }

// The stored counts are clamped at each use, so a value out of range cannot lead past the arrays.
int32_t Groups() { return std::clamp(Int(ViewSpotPool_mi_Groups), 0, kGroups); }
int32_t Objects(int32_t g) { return std::clamp(Elem<int32_t>(ViewSpotPool_mi_ObjectCount, g), 0, kObjects); }
int32_t Spots(int32_t g) { return std::clamp(Elem<int32_t>(ViewSpotPool_mi_SpotCount, g), 0, kSpots); }

// The cosine of 0.7 is about 45 degrees to either side of the sight; without a camera nothing is
// in view.
bool InView(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector& at) {
    return camera && AI_EvalFunc_OBJSightAngleTo_C(camera, &at, ViewSpotPool_C_Cosine, ViewSpotPool_C_Range, 1) != 0.0f;
}

// The pooled object takes the spot's place and sight.
void MoveTo(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* spot) {
    const MATH_tdst_Vector at = Position(spot);
    AI_EvalFunc_OBJPosSet_C(o, &at);
    // The previous position is set as well, so that it agrees with the new place after the jump.
    AI_EvalFunc_COLPrevMatrixPosSet_C(o, &at);
    const MATH_tdst_Vector sight = Sight(spot);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    // A spot with a null sight gives no direction, so the object keeps the one it has.
    if (!IsNull(sight)) AI_EvalFunc_OBJSightBankingSet_C(o, &sight, &up);
}

bool IsStart(const AI_Message& m) { return m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206); }
bool IsStop(const AI_Message& m) { return m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207); }

void Start() {
    // The message track tests this flag before calling; the set-up track calls without testing it.
    Int(ViewSpotPool_mi_Started) = 1;
    if (AI_Function* update = ModelFunction(g_refs.aul_Values[kUpdate])) AI_EvalFunc_AITrackSet_C(4, update);
}

}  // namespace

// kVars gives the start of each array, which lies 4 bytes before element 0 for one dimension and 8
// for two. So mf_Distances starts at 0x00, its five floats end at 0x18, and mi_SpotOf starts there
// with element 0 at 0x20.
const AI_tdst_ModelLayout ViewSpotPool_gst_Layout = {"ViewSpotPool", 0, ViewSpotPool_C_BufferSize, kVars};

int32_t ViewSpotPool_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Pool()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // The loop empties the box; a message that neither starts nor stops is taken and dropped.
    while (AI_TakeNewestMessage(me, &m)) {
        if (IsStart(m)) {
            if (!Int(ViewSpotPool_mi_Started)) Start();
        } else if (IsStop(m)) {
            // Started stays set: a stopped pool is not started again.
            AI_EvalFunc_AITrackClear_C(4);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ViewSpotPool_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Pool()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_VCRPlayerFlagSet_C(me);
    Int(ViewSpotPool_mi_Groups) = 0;
    for (int32_t g = 0; g < kGroups; ++g) {
        // All five groups are cleared first, so those beyond the counted ones read as empty.
        Elem<int32_t>(ViewSpotPool_mi_ObjectCount, g) = 0;
        Elem<int32_t>(ViewSpotPool_mi_SpotCount, g) = 0;
    }
    // Groups count from group 0 while its object 0 is set.
    int32_t groups = 0;
    // The first gap ends the count: with groups 0 and 2 filled but not 1, only group 0 is used.
    // Objects and spots are counted the same way.
    while (groups < kGroups && PooledRef(groups, 0) != 0) {
        int32_t objects = 0;
        while (objects < kObjects && PooledRef(groups, objects) != 0) SpotOf(groups, objects++) = -1;
        Elem<int32_t>(ViewSpotPool_mi_ObjectCount, groups) = objects;
        ++groups;
    }
    Int(ViewSpotPool_mi_Groups) = groups;
    for (int32_t g = 0; g < groups; ++g) {
        int32_t spots = 0;
        while (spots < kSpots && SpotRef(g, spots) != 0) ObjectAt(g, spots++) = -1;
        Elem<int32_t>(ViewSpotPool_mi_SpotCount, g) = spots;
    }
    // The counts and links must be ready before the update track can run on them.
    if (Int(ViewSpotPool_mi_StartAtSetUp)) Start();
    AI_EvalFunc_MSGBoxEnable_C(me);
    return AI_C_CodeCompiledEnd;
}

int32_t ViewSpotPool_trk_Update() {
    if (!Pool()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* camera = AI_pst_LiveObject(g_refs.aul_Values[kCamera]);
    if (!camera) return AI_C_CodeCompiledEnd;
    const int32_t groups = Groups();
    // Free the objects whose spot has left the view.
    for (int32_t g = 0; g < groups; ++g) {
        for (int32_t j = 0; j < Objects(g); ++j) {
            const int32_t s = SpotOf(g, j);
            // Skips objects that are not placed (-1).
            if (s < 0 || s >= Spots(g)) continue;
            OBJ_tdst_GameObject* o = Pooled(g, j);
            // The test uses the object's own position, not its spot's, so one that has moved since
            // is judged by where it stands.
            if (!o || InView(camera, Position(o))) continue;
            AI_EvalFunc_OBJStatusFlag400000Set_C(o, 1);
            AI_EvalFunc_OBJStatusFlag200000Set_C(o, 1);
            // Both ends of the link go back to -1, which makes the spot fillable and the object
            // free for the pass below, in this same frame.
            ObjectAt(g, s) = -1;
            SpotOf(g, j) = -1;
        }
    }
    // Fill the spots in view.
    const MATH_tdst_Vector eye = Position(camera);
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t objects = Objects(g);
        for (int32_t s = 0; s < Spots(g); ++s) {
            if (ObjectAt(g, s) != -1) continue;
            OBJ_tdst_GameObject* spot = Spot(g, s);
            if (!spot || !InView(camera, Position(spot))) continue;
            // Takes the lowest free index; the loop ends as soon as one is found.
            int32_t free = -1;
            for (int32_t j = 0; j < objects && free < 0; ++j)
                if (SpotOf(g, j) == -1) free = j;
            if (free >= 0) {
                OBJ_tdst_GameObject* o = Pooled(g, free);
                if (!o) continue;
                MoveTo(o, spot);
                AI_EvalFunc_OBJStatusFlag400000Set_C(o, 0);
                AI_EvalFunc_OBJStatusFlag200000Set_C(o, 0);
                SpotOf(g, free) = s;
                ObjectAt(g, s) = free;
                continue;
            }
            // Every object is placed: the farthest (the first on a tie)
            // moves over when the spot is nearer.
            int32_t far = -1;
            // Starting below zero lets even an object exactly at the camera be chosen.
            float far_d = -1.0f;
            for (int32_t j = 0; j < objects; ++j) {
                OBJ_tdst_GameObject* o = Pooled(g, j);
                const MATH_tdst_Vector d = o ? Sub(Position(o), eye) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
                const float d2 = Dot(d, d);
                // Distances are squared, so 30 away is stored as 900. The array is shared by the
                // groups and overwritten by each search; an object that is not live gets 0 but is
                // never picked.
                Elem<float>(ViewSpotPool_mf_Distances, j) = d2;
                if (o && d2 > far_d) {
                    far_d = d2;
                    far = j;
                }
            }
            if (far < 0) continue;
            const MATH_tdst_Vector to_spot = Sub(Position(spot), eye);
            // The spot must be strictly nearer: with the farthest object at 900, a spot at 400
            // takes it and one at 900 does not, so equal distances cause no swapping.
            if (!(Dot(to_spot, to_spot) < far_d)) continue;
            MoveTo(Pooled(g, far), spot);
            // The old spot must be read before SpotOf is overwritten and its link cleared, or it
            // would count as taken and not be filled again. The hidden flags need no change, as
            // the object was already placed.
            const int32_t old = SpotOf(g, far);
            if (old >= 0 && old < kSpots) ObjectAt(g, old) = -1;
            SpotOf(g, far) = s;
            ObjectAt(g, s) = far;
        }
    }
    return AI_C_CodeCompiledEnd;
}
