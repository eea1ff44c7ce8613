/*
 * Runs five small object behaviours on per-object variable buffers: copying placement between
 * pairs, holding an object above a followed one, an animation that plays once and opens a passage,
 * two objects playing the same random actions, and a material layer that fades out. Set-up tracks
 * prepare the fields, message tracks turn messages into flags or track selections, and the working
 * tracks advance one step per call. The behaviours share no object state, only the helpers and the
 * key cache g_refs, which has to be refreshed before a function is looked up in it.
 */
#include "GameScripts/LevelContent/SmallAnimatedObjects.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kOneShotVars[] = {
    {"mo_Collision", OneShotAnimator_mo_Collision, T::Object},
    {"mi_Started", OneShotAnimator_mi_Started, T::Int},
    {"mi_MarkGrid", OneShotAnimator_mi_MarkGrid, T::Int},
    {"mk_owner", OneShotAnimator_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_Done", OneShotAnimator_mi_Done, T::Int},
    {"mv_BoxMin", OneShotAnimator_mv_BoxMin, T::Vector},
    {"mv_BoxMax", OneShotAnimator_mv_BoxMax, T::Vector},
    {"mi_GridValue", OneShotAnimator_mi_GridValue, T::Int},
};
// The -1 given for mi_LastItem is the value trk_Cycle reads as no item seen yet, which holds back
// a stop until A's item has been recorded once.
const AI_tdst_LayoutVar kCyclerVars[] = {
    {"mi_Running", PairedActionCycler_mi_Running, T::Int},
    {"mi_LastItem", PairedActionCycler_mi_LastItem, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_StopRequest", PairedActionCycler_mi_StopRequest, T::Int},
    {"mi_Finished", PairedActionCycler_mi_Finished, T::Int},
    {"mi_Action", PairedActionCycler_mi_Action, T::Int},
    {"mo_B", PairedActionCycler_mo_B, T::Object},
    {"mi_StartAtSetUp", PairedActionCycler_mi_StartAtSetUp, T::Int},
    {"mo_A", PairedActionCycler_mo_A, T::Object},
};
const AI_tdst_LayoutVar kFaderVars[] = {
    {"mf_Value", LayerFader_mf_Value, T::Float},
    {"mo_Object", LayerFader_mo_Object, T::Object},
    {"mi_State", LayerFader_mi_State, T::Int},
};
// Each list is declared 4 bytes before its element 0, where the dimension word sits, while the
// tracks index from element 0. Both offsets have to move together if the layout changes.
const AI_tdst_LayoutVar kCopierVars[] = {
    {"mo_Sources", PositionCopier_mo_Sources - 4, T::Object, PositionCopier_C_First},
    {"mo_MoreSources", PositionCopier_mo_MoreSources - 4, T::Object, PositionCopier_C_More},
    {"mo_Targets", PositionCopier_mo_Targets - 4, T::Object, PositionCopier_C_First},
    {"mo_MoreTargets", PositionCopier_mo_MoreTargets - 4, T::Object, PositionCopier_C_More},
};
const AI_tdst_LayoutVar kHoverVars[] = {
    {"mo_Objects", HoverFollower_mo_Objects - 4, T::Object, HoverFollower_C_Slots},
    {"mi_Values", HoverFollower_mi_Values - 4, T::Int, HoverFollower_C_Slots},
    {"mi_Count", HoverFollower_mi_Count, T::Int},
    {"mi_Percents", HoverFollower_mi_Percents - 4, T::Int, HoverFollower_C_Slots},
    {"mi_Value", HoverFollower_mi_Value, T::Int},
    {"mo_Followed", HoverFollower_mo_Followed, T::Object},
};
// clang-format on

enum : int { kFollow, kPlay, kOneShotMessages, kCycle, kCyclerMessages, kFaderMessages, kRefCount };
// The entries must stay in the order of the enum above, since SelectFunction and the hover
// follower index the resolved values by those names.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, HoverFollower_C_Key_trk_Follow},
    {AI_REF_Function, OneShotAnimator_C_Key_trk_Play},
    {AI_REF_Function, OneShotAnimator_C_Key_trk_Messages},
    {AI_REF_Function, PairedActionCycler_C_Key_trk_Cycle},
    {AI_REF_Function, PairedActionCycler_C_Key_trk_Messages},
    {AI_REF_Function, LayerFader_C_Key_trk_Messages},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Unlike ObjectVar, this looks the stored reference up directly, without the main actor step. The
// result can be null, so the caller tests it.
OBJ_tdst_GameObject* ObjectAt(int32_t list, int32_t i) {
    return AI_pst_LiveObject(static_cast<uint32_t>(Elem<int32_t>(list, i)));
}

// The target takes the source's place and sight, banking up.
void CopyPair(OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* target) {
    const MATH_tdst_Vector at = Position(source);
    AI_EvalFunc_OBJPosSet_C(target, &at);
    // Up is fixed to +z rather than read from the source, so a roll of the source is not passed on
    // to the target.
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    const MATH_tdst_Vector sight = Sight(source);
    AI_EvalFunc_OBJBankingSightSet_C(target, &up, &sight);
}

// Shared by the hover follower and the one-shot animator. The cycler tests for type 110 alone and
// the fader for type 2 with id 206 alone, so a change here does not reach them.
bool IsStart(const AI_Message& m) { return m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206); }

// If the key gives no function, the track keeps whatever it had.
void SelectFunction(int which, int32_t track) {
    if (AI_Function* f = ModelFunction(g_refs.aul_Values[which])) AI_EvalFunc_AITrackSet_C(track, f);
}
// The reference passes through the main actor step before the live lookup, and an unset or dead
// object comes back as null for the caller to test.
OBJ_tdst_GameObject* ObjectVar(int32_t offset) {
    return AI_pst_LiveObject(AI_MainActorResolve(static_cast<uint32_t>(Ref(offset))));
}

// The one-shot animator's collision object: all its bits while closed.
void BlockingCollision(bool closed) {
    // Closed passes 0xFF and 0, open passes 0 and 0xFF, so each call sets the whole byte one way.
    // An animator with no collision object simply skips this.
    if (OBJ_tdst_GameObject* col = ObjectVar(OneShotAnimator_mo_Collision))
        AI_EvalFunc_COLCobFlagsSet_C(col, closed ? 0xFF : 0, closed ? 0 : 0xFF);
}
constexpr const char* kOneShotNoOwner = "OneShotAnimator : The owner key is not set for this object";
// The recorder-tracking flags an animated door must carry.
constexpr uint32_t kOneShotTracking = 0x1000u | 0x400u;

// The fader's layer: layer 0 of sub-material 1.
constexpr uint32_t kFaderMaterial = 1;
constexpr int32_t kFaderLayer = 0;
// The cast drops the fraction, so 99.6 is written as 99. The caller keeps the exact float in
// mf_Value; reading the byte back instead would distort a fade made of small steps.
void FaderLayerValue(OBJ_tdst_GameObject* o, float value) {
    AI_EvalFunc_MTLLayerByteSet_C(o, kFaderMaterial, kFaderLayer, static_cast<int32_t>(value));
}
bool IsStop(const AI_Message& m) { return m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207); }

}  // namespace

// The size in each layout is the same constant its tracks pass to LevelObj_pst_Vars; a field added
// at the end has to raise it for both.
const AI_tdst_ModelLayout OneShotAnimator_gst_Layout = {"OneShotAnimator", 0, OneShotAnimator_C_BufferSize,
                                                        kOneShotVars};
const AI_tdst_ModelLayout PairedActionCycler_gst_Layout = {"PairedActionCycler", 0, PairedActionCycler_C_BufferSize,
                                                           kCyclerVars};
const AI_tdst_ModelLayout LayerFader_gst_Layout = {"LayerFader", 0, LayerFader_C_BufferSize, kFaderVars};
const AI_tdst_ModelLayout PositionCopier_gst_Layout = {"PositionCopier", 0, PositionCopier_C_BufferSize,
                                                       kCopierVars};
const AI_tdst_ModelLayout HoverFollower_gst_Layout = {"HoverFollower", 0, HoverFollower_C_BufferSize, kHoverVars};

// Pairs are copied in index order, the first list before the second. An object that is a target in
// one pair and a source in a later one is therefore read after it has been moved.
int32_t PositionCopier_trk_Copy() {
    if (!LevelObj_pst_Vars(PositionCopier_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // The data fills the first ten pairs; an empty one among them is skipped
    // rather than moving nothing onto somewhere.
    for (int32_t i = 0; i < PositionCopier_C_First; ++i) {
        OBJ_tdst_GameObject* source = ObjectAt(PositionCopier_mo_Sources, i);
        OBJ_tdst_GameObject* target = ObjectAt(PositionCopier_mo_Targets, i);
        if (source && target) CopyPair(source, target);
    }
    for (int32_t i = 0; i < PositionCopier_C_More; ++i) {
        OBJ_tdst_GameObject* target = ObjectAt(PositionCopier_mo_MoreTargets, i);
        OBJ_tdst_GameObject* source = ObjectAt(PositionCopier_mo_MoreSources, i);
        if (target && source) CopyPair(source, target);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t HoverFollower_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(HoverFollower_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    // Counts the filled slots. The loop below uses the count as an index bound, which fits a list
    // filled from slot 0 without gaps.
    int32_t count = 0;
    for (int32_t i = 0; i < HoverFollower_C_Slots; ++i)
        if (Elem<int32_t>(HoverFollower_mo_Objects, i) != 0) ++count;
    // With nothing listed the object itself takes slot 0, so the count is at least 1 from here on.
    if (count == 0) {
        Elem<int32_t>(HoverFollower_mo_Objects, 0) = static_cast<int32_t>(RefOf(me));
        count = 1;
    }
    Int(HoverFollower_mi_Count) = count;
    Int(HoverFollower_mi_Value) = std::max(Int(HoverFollower_mi_Value), 0);
    for (int32_t i = 0; i < count; ++i) {
        int32_t& percent = Elem<int32_t>(HoverFollower_mi_Percents, i);
        // Percentages are held to 0 to 100, so 130 becomes 100 and -5 becomes 0. The values below
        // have only a lower bound of 0.
        percent = std::clamp(percent, 0, 100);
        int32_t& value = Elem<int32_t>(HoverFollower_mi_Values, i);
        value = std::max(value, 0);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t HoverFollower_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(HoverFollower_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (IsStart(m)) {
            if (AI_Function* follow = ModelFunction(g_refs.aul_Values[kFollow])) AI_EvalFunc_AITrackSet_C(4, follow);
        } else if (IsStop(m)) {
            // Stopping only clears the track; the object stays where the last follow step put it,
            // and a later start selects the function again.
            AI_EvalFunc_AITrackClear_C(4);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t HoverFollower_trk_Follow() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!LevelObj_pst_Vars(HoverFollower_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* followed = AI_pst_LiveObject(static_cast<uint32_t>(Ref(HoverFollower_mo_Followed)));
    // The track is not cleared here, so following resumes by itself if the reference becomes live
    // again. Until then the object keeps its last place.
    if (!followed) return AI_C_CodeCompiledEnd;
    // The place is worked out afresh from the followed object on each call, so the height is added
    // once and does not build up. Only the position is set, not the sight.
    MATH_tdst_Vector at = Position(followed);
    at.z += HoverFollower_C_Height;
    AI_EvalFunc_OBJPosSet_C(me, &at);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ one-shot animator
void OneShotAnimator_fn_Load(OBJ_tdst_GameObject* animator) {
    AI_ProcedureContext context(animator);
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(OneShotAnimator_C_BufferSize)) return;
    // Each early return leaves the closed state that trk_Init has just set, so an animator without
    // a record starts closed.
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(OneShotAnimator_mk_owner)), nullptr)) return;
    int32_t saved = 0;
    if (!LevelObj_bReadInt(&saved)) return;
    // Only bit 0 says open, whatever else the record holds.
    Int(OneShotAnimator_mi_Done) = saved & 1;
    // An animator saved as done goes straight to action 2, where trk_Play ends, without playing
    // action 1 again. Its collision has to be opened here too, because trk_Play will not run for
    // it.
    if (Int(OneShotAnimator_mi_Done)) {
        AI_EvalFunc_ACTActionSet_C(animator, 2);
        BlockingCollision(false);
    }
}

void OneShotAnimator_fn_Save(OBJ_tdst_GameObject* animator) {
    AI_ProcedureContext context(animator);
    if (!LevelObj_pst_Vars(OneShotAnimator_C_BufferSize)) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(OneShotAnimator_mk_owner)), nullptr)) return;
    // Only the finished state is stored. While action 1 is still playing mi_Done is 0, so a save
    // made then records the animator as closed.
    LevelObj_StoreInt(Int(OneShotAnimator_mi_Done));
}

int32_t OneShotAnimator_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(OneShotAnimator_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (IsStart(m)) {
            // Both flags are needed: mi_Started blocks a second start while the animation plays,
            // and mi_Done blocks one after a load that restored the open state without any start.
            // The loop goes on, so a save message still waiting is handled.
            if (Int(OneShotAnimator_mi_Started) || Int(OneShotAnimator_mi_Done)) continue;
            Int(OneShotAnimator_mi_Started) = 1;
            SelectFunction(kPlay, 2);
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            OneShotAnimator_fn_Save(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t OneShotAnimator_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(OneShotAnimator_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!AI_EvalFunc_OBJExtFlags2Test_C(me, kOneShotTracking))
        AI_DiagError("OneShotAnimator : The object must be recorded with flags 0x1000 and 0x400");
    if (static_cast<uint32_t>(Int(OneShotAnimator_mk_owner)) == LevelObj_C_NoOwner) AI_DiagError(kOneShotNoOwner);
    // The closed state comes first and the load second, because the load may replace it with the
    // open one. In the other order action 0 would overwrite a restored action 2.
    AI_EvalFunc_ACTActionSet_C(me, 0);
    BlockingCollision(Int(OneShotAnimator_mi_Done) == 0);
    OneShotAnimator_fn_Load(me);
    return AI_C_CodeCompiledEnd;
}

int32_t OneShotAnimator_trk_GridMark() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(OneShotAnimator_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (Int(OneShotAnimator_mi_MarkGrid)) {
        const MATH_tdst_Vector at = Position(me);
        MATH_tdst_Vector lo{}, hi{};
        AI_EvalFunc_COLBVLocalMinGet_C(me, &lo);
        AI_EvalFunc_COLBVLocalMaxGet_C(me, &hi);
        MATH_tdst_Vector& min = Vec(OneShotAnimator_mv_BoxMin);
        MATH_tdst_Vector& max = Vec(OneShotAnimator_mv_BoxMax);
        // The local box is shifted by the object's place with no turn applied: a place of x 10
        // with local bounds -2 and 3 gives 8 to 13. The results go straight into the object's
        // variables.
        min = {at.x + lo.x, at.y + lo.y, at.z + lo.z};
        max = {at.x + hi.x, at.y + hi.y, at.z + hi.z};
        // The grid functions stop the program for a position on no grid.
        if (LevelObj_bOnGrid(min))
            AI_EvalFunc_GRIDLineTest_C(&min, &max, Int(OneShotAnimator_mi_GridValue));
        else
            AI_DiagError("Current world has no grid");
    }
    // Message handling is selected here rather than in trk_Init, and it happens whether or not the
    // grid is marked.
    SelectFunction(kOneShotMessages, 0);
    return AI_C_CodeCompiledEnd;
}

// Moves one step per call, using the current action as its state. Action 0 is changed to 1; action
// 1 waits for its end flag and is changed to 2; the next call finds 2, opens the collision, sets
// mi_Done and clears its own track. The way therefore opens one call after action 2 is set, not
// when the start message arrives.
int32_t OneShotAnimator_trk_Play() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(OneShotAnimator_C_BufferSize)) return AI_C_CodeCompiledEnd;
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    if (action == 0) {
        AI_EvalFunc_ACTActionSet_C(me, 1);
    } else if (action == 1) {
        if (AI_EvalFunc_ANILayerEndFlagGet_C(me)) AI_EvalFunc_ACTActionSet_C(me, 2);
    } else {
        // Any action other than 0 or 1 also lands here, so an object already past the animation
        // finishes at once.
        BlockingCollision(false);
        Int(OneShotAnimator_mi_Done) = 1;
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t OneShotAnimator_trk_Save() {
    OneShotAnimator_fn_Save(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ paired action cycler
int32_t PairedActionCycler_trk_Init() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(PairedActionCycler_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (Int(PairedActionCycler_mi_StartAtSetUp)) {
        if (OBJ_tdst_GameObject* a = ObjectVar(PairedActionCycler_mo_A)) AI_EvalFunc_ACTActionSet_C(a, 0);
        if (OBJ_tdst_GameObject* b = ObjectVar(PairedActionCycler_mo_B)) AI_EvalFunc_ACTActionSet_C(b, 0);
        // Matches the action just given to both objects, so the first random pick in trk_Cycle
        // differs from 0.
        Int(PairedActionCycler_mi_Action) = 0;
        // Marks the cycle as running so that a start message does not select it again, and so that
        // a stop message is accepted.
        Int(PairedActionCycler_mi_Running) = 1;
        SelectFunction(kCycle, 2);
    }
    SelectFunction(kCyclerMessages, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t PairedActionCycler_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(PairedActionCycler_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 110) {
            // mi_Finished makes a stop final: once the cycler has ended, later start messages are
            // passed over.
            if (Int(PairedActionCycler_mi_Running) || Int(PairedActionCycler_mi_Finished)) continue;
            Int(PairedActionCycler_mi_Running) = 1;
            SelectFunction(kCycle, 2);
        } else if (m.i_Type == 111) {
            // A stop that arrives while nothing runs is dropped; kept, it would end a later start
            // almost at once.
            if (Int(PairedActionCycler_mi_Running)) Int(PairedActionCycler_mi_StopRequest) = 1;
        } else if (m.i_Type == 7 && (m.i_Id == 2 || m.i_Id == 3)) {
            // Throws away whatever is still waiting in the box, including starts and stops not yet
            // read.
            AI_EvalFunc_MSGBoxEmpty_C(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// A leads and B follows: only A's item and end flag are read, and each action chosen is given to
// both so that they stay paired. The stop is tested before the next random pick, so a requested
// stop takes precedence when both are due.
int32_t PairedActionCycler_trk_Cycle() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!LevelObj_pst_Vars(PairedActionCycler_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* a = ObjectVar(PairedActionCycler_mo_A);
    OBJ_tdst_GameObject* b = ObjectVar(PairedActionCycler_mo_B);
    if (!a || !b) {
        AI_DiagError("PairedActionCycler : Object A or B is missing");
        return AI_C_CodeCompiledEnd;
    }
    const int32_t item = AI_EvalFunc_ACTCurrentItemGet_C(a);
    const int32_t last = Int(PairedActionCycler_mi_LastItem);
    // A stop waits for A's next item, so that no item is cut short.
    if (last != -1 && item != last && Int(PairedActionCycler_mi_StopRequest)) {
        AI_EvalFunc_ACTActionSet_C(a, 4);
        AI_EvalFunc_ACTActionSet_C(b, 4);
        // Track 2 holds this cycle and track 0 the messages, as trk_Init selected them, so a
        // finished cycler neither cycles nor listens any more.
        AI_EvalFunc_AITrackClear_C(2);
        AI_EvalFunc_AITrackClear_C(0);
        AI_EvalFunc_OBJIdentityFlagsSet_C(me, 0, 0x8000);
        Int(PairedActionCycler_mi_Action) = 4;
        Int(PairedActionCycler_mi_Running) = 0;
        Int(PairedActionCycler_mi_StopRequest) = 0;
        Int(PairedActionCycler_mi_Finished) = 1;
        // Leaving here keeps the code below from replacing action 4 with a random one.
        return AI_C_CodeCompiledEnd;
    }
    if (AI_EvalFunc_ANILayerEndFlagGet_C(a)) {
        // Starting from the current action makes the loop draw at least once, and it draws again
        // until the result differs. With action 2 playing, draws of 2, 2, 3 give 3, so the pair
        // does not repeat an action back to back.
        int32_t next = Int(PairedActionCycler_mi_Action);
        while (next == Int(PairedActionCycler_mi_Action)) next = AI_EvalFunc_MATHRandInt_C(0, 4);
        AI_EvalFunc_ACTActionSet_C(a, next);
        AI_EvalFunc_ACTActionSet_C(b, next);
        Int(PairedActionCycler_mi_Action) = next;
    }
    // Read again instead of reusing item, because a new action may have changed A's item above.
    // With the old value, that change would look like A's next item on the following call and
    // could let a stop cut the new action short.
    Int(PairedActionCycler_mi_LastItem) = AI_EvalFunc_ACTCurrentItemGet_C(a);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ layer fader
int32_t LayerFader_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (!LevelObj_pst_Vars(LayerFader_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (OBJ_tdst_GameObject* o = ObjectVar(LayerFader_mo_Object)) {
        // The field and the layer start from the same value, so the first fade step continues from
        // what is shown.
        Float(LayerFader_mf_Value) = LayerFader_C_Start;
        FaderLayerValue(o, LayerFader_C_Start);
        AI_EvalFunc_MTLLayerOffSet_C(o, kFaderMaterial, kFaderLayer, 0);
    }
    // Selected even when there is no object, since trk_Messages tests for one itself.
    SelectFunction(kFaderMessages, 0);
    return AI_C_CodeCompiledEnd;
}

// Handles the messages and then advances the fade in the same call, so this track has to keep
// running until the fade is over.
int32_t LayerFader_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!LevelObj_pst_Vars(LayerFader_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* o = ObjectVar(LayerFader_mo_Object);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 2 && m.i_Id == 206) {
            if (o) AI_EvalFunc_MTLLayerOffSet_C(o, kFaderMaterial, kFaderLayer, 1);
            // State 2 means fading. The value is not reset here, so a repeated message during a
            // fade lets it go on from where it is.
            Int(LayerFader_mi_State) = 2;
        }
    }
    if (Int(LayerFader_mi_State) == 2) {
        float& value = Float(LayerFader_mf_Value);
        // The step is scaled by the frame time, so the fade takes the same time at any frame rate.
        // The lower bound matters on a long frame: 3 less a step of 5 gives 0, not -2.
        value = std::max(value - LayerFader_C_Rate * AI_EvalFunc_TIMEFrameGet_C(), 0.0f);
        // Written before the stop test, so the layer keeps the final value once the state returns
        // to 0. Without an object the field still counts down and the fade still ends.
        if (o) FaderLayerValue(o, value);
        if (value < LayerFader_C_Stop) Int(LayerFader_mi_State) = 0;
    }
    return AI_C_CodeCompiledEnd;
}
