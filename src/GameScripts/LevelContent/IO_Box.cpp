/*
 * Runs a box that the hero holds, drags, nudges and lets fall. Track 0 takes the messages, while
 * track 2 holds one routine at a time: hold, fall, land or delayed drop. They share the state
 * word: 0 is at rest or held, 1 has lost support but still touches something, 2 is in the air, and
 * 3 has touched down and waits to come to rest. Init must run first, because it records the axes
 * and positions that the contact slots, drag marks and distance checks measure against. The held
 * box can also mark its footprint on the grid and save its place.
 */
#include "GameScripts/LevelContent/IO_Box.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// The initial value of a float variable sits in the first of the three floats; the leading int
// stays 0.
constexpr AI_tdst_LayoutInit One(float f) { return {0, {f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_HoldLength", IO_Box_mf_HoldLength, T::Float},
    {"mo_DistanceTarget", IO_Box_mo_DistanceTarget, T::Object},
    {"mv_SetupPosition", IO_Box_mv_SetupPosition, T::Vector},
    {"mi_State", IO_Box_mi_State, T::Int},
    {"mv_SetupSight", IO_Box_mv_SetupSight, T::Vector},
    {"mi_Settled", IO_Box_mi_Settled, T::Int},
    {"mo_ContactPlusS", IO_Box_mo_Contacts, T::Object},
    {"mo_ContactMinusS", IO_Box_mo_Contacts + 4, T::Object},
    {"mo_ContactPlusX", IO_Box_mo_Contacts + 8, T::Object},
    {"mo_ContactMinusX", IO_Box_mo_Contacts + 12, T::Object},
    {"mo_ContactPlusZ", IO_Box_mo_Contacts + 16, T::Object},
    {"mo_ContactMinusZ", IO_Box_mo_Contacts + 20, T::Object},
    {"mf_DropStart", IO_Box_mf_DropStart, T::Float},
    {"mv_LastPosition", IO_Box_mv_LastPosition, T::Vector},
    {"mv_SetupSight2", IO_Box_mv_SetupSight2, T::Vector},
    {"mf_EventObject_Length_A", IO_Box_mf_EventObject_Length_A, T::Float, 0, 0, One(1.0f)},
    {"mv_SetupSight3", IO_Box_mv_SetupSight3, T::Vector},
    {"mf_EventObject_Length_B", IO_Box_mf_EventObject_Length_B, T::Float, 0, 0, One(1.0f)},
    {"mf_NudgeStep", IO_Box_mf_NudgeStep, T::Float},
    {"ms_Release", IO_Box_ms_Release, T::SoundEvent},
    {"mv_LocalMax", IO_Box_mv_LocalMax, T::Vector},
    {"mi_Id", IO_Box_mi_Id, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"ms_HoldStart", IO_Box_ms_HoldStart, T::SoundEvent},
    {"mi_LoseWhenFar", IO_Box_mi_LoseWhenFar, T::Int},
    {"mf_LoseDistance", IO_Box_mf_LoseDistance, T::Float},
    {"mi_FootprintShape", IO_Box_mi_FootprintShape, T::Int},
    {"mf_SettleTime", IO_Box_mf_SettleTime, T::Float},
    {"mi_MarksGrid", IO_Box_mi_MarksGrid, T::Int},
    {"mi_Tipping", IO_Box_mi_Tipping, T::Int},
    {"mv_GridPosition", IO_Box_mv_GridPosition, T::Vector},
    {"mv_NudgeDirection", IO_Box_mv_NudgeDirection, T::Vector},
    {"mi_GrabValue", IO_Box_mi_GrabValue, T::Int},
    {"mo_DustCopy", IO_Box_mo_DustCopy, T::Object},
    {"mo_LinkedA", IO_Box_mo_Linked, T::Object},
    {"mo_LinkedB", IO_Box_mo_Linked + 4, T::Object},
    {"mk_owner", IO_Box_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_Nudging", IO_Box_mi_Nudging, T::Int},
    {"mi_DistanceSense", IO_Box_mi_DistanceSense, T::Int},
    {"mv_InitialPosition", IO_Box_mv_InitialPosition, T::Vector},
    {"mf_DropDelay", IO_Box_mf_DropDelay, T::Float},
    {"mf_NudgeCovered", IO_Box_mf_NudgeCovered, T::Float},
    {"mf_DistanceThreshold", IO_Box_mf_DistanceThreshold, T::Float},
    {"mv_GridCornerA", IO_Box_mv_GridCornerA, T::Vector},
    {"ms_HoldLoop", IO_Box_ms_HoldLoop, T::SoundEvent},
    {"mv_GridCornerB", IO_Box_mv_GridCornerB, T::Vector},
    {"mi_GridValue", IO_Box_mi_GridValue, T::Int},
};
// clang-format on

constexpr uint32_t kHeroKey = 0xCC000431u;
constexpr uint32_t kDragMarkKey = 0x870053F4u;
constexpr uint32_t kDustSourceKey = 0x2E005B8Bu;
constexpr uint32_t kSplashKey = 0x33000D47u;
constexpr uint32_t kGlobalKey = 0x4E000254u;
constexpr uint32_t kLandingSound = 0xF0060047u;

// These names index the resolved values, so their order must match the rows of kRefs exactly; a
// new entry goes into both at the same place.
enum : int {
    kHero, kRegistry, kGameState, kDragMark, kDustSource, kSplash, kGlobal, kActors, kLanding,
    kMessages, kHold, kFall, kLand, kDelayedDrop, kScripted105, kInit, kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, kHeroKey},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, kDragMarkKey},
    {AI_REF_GameObject, kDustSourceKey},
    {AI_REF_GameObject, kSplashKey},
    {AI_REF_GameObject, kGlobalKey},
    {AI_REF_GameObject, Actor_Manager_C_ObjectKey},
    {AI_REF_SoundEvent, kLandingSound},
    {AI_REF_Function, IO_Box_C_Key_trk_Messages},
    {AI_REF_Function, IO_Box_C_Key_trk_Hold},
    {AI_REF_Function, IO_Box_C_Key_trk_Fall},
    {AI_REF_Function, IO_Box_C_Key_trk_Land},
    {AI_REF_Function, IO_Box_C_Key_trk_DelayedDrop},
    {AI_REF_Function, IO_Box_C_Key_Scripted105},
    {AI_REF_Function, IO_Box_C_Key_trk_Init},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Collision report selectors.
constexpr int32_t kTouching = 64;
constexpr int32_t kPushing = 128;
constexpr int32_t kZones013 = 0x13;

// Refreshes the cached references before it looks up the current object's variables. Code that
// uses Cached, Function or a field accessor therefore calls this first and stops when it gives
// null.
AI_Instance* Box() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_Box_C_BufferSize);
}

// Gives null when the object cannot be had at the moment, so callers test the result each time and
// do not keep it.
OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }
int32_t& State() { return Int(IO_Box_mi_State); }
bool Tipping() { return Int(IO_Box_mi_Tipping) != 0; }
// Slots 0 to 5 stand for +S, -S, +X, -X, +Z and -Z, four bytes apart; 0 in a slot means nothing is
// known on that side.
uint32_t& Contact(int32_t i) { return Ref(IO_Box_mo_Contacts + 4 * i); }
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// When the function cannot be resolved, track 2 keeps running what it had.
void SetTrack2(int which) {
    if (AI_Function* f = Function(which)) AI_EvalFunc_AITrackSet_C(2, f);
}

// Physics and collision zones are switched together here and in DynamicsOn, so that a resting box
// has neither left on by itself.
void DynamicsOff(OBJ_tdst_GameObject* me) {
    AI_EvalFunc_DYNDeactivate_C(me);
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, kZones013);
}

// Passes -1, all bits set, where DynamicsOff names only the kZones013 mask. The tracks call it on
// every run, so it has to bear being repeated.
void DynamicsOn(OBJ_tdst_GameObject* me) {
    AI_EvalFunc_DYNActivate_C(me);
    AI_EvalFunc_COLZDEActiveSet_C(me, -1, 0);
}

// The axes of the box's initial matrix: its sight, the vertical, and the
// side axis they give.
MATH_tdst_Vector AxisS() { return Vec(IO_Box_mv_SetupSight); }
// The sight turned a quarter turn clockwise seen from above: a sight of (0, 1, 0) gives (1, 0, 0).
// It has unit length only while the sight is horizontal.
MATH_tdst_Vector AxisX() {
    const MATH_tdst_Vector s = AxisS();
    return {s.y, -s.x, 0.0f};
}

// The contact slot (0-5) that faces a unit direction.
int32_t SlotFacing(const MATH_tdst_Vector& d) {
    // 0.707 is the cosine of 45 degrees, so each axis owns the directions within 45 degrees of it,
    // the vertical being asked first. With a sight of (0, 1, 0), the direction (0.6, 0.8, 0) gives
    // a dot product of 0.8 and so slot 0. What fits neither test falls to the side axis, and a
    // null vector ends in slot 2.
    if (std::fabs(d.z) >= 0.707f) return d.z >= 0.0f ? 4 : 5;
    const float s = Dot(d, AxisS());
    if (std::fabs(s) >= 0.707f) return s >= 0.0f ? 0 : 1;
    return Dot(d, AxisX()) >= 0.0f ? 2 : 3;
}

// Setting bit 0x40000 hides the object and clearing it shows it again.
void Hide(OBJ_tdst_GameObject* o) {
    if (o) AI_EvalFunc_OBJVisualFlagsSet_C(o, 0x40000, 0);
}
void Show(OBJ_tdst_GameObject* o) {
    if (o) AI_EvalFunc_OBJVisualFlagsSet_C(o, 0, 0x40000);
}
// The drag mark is one object found by its key, whereas the dust is this box's own copy made in
// trk_Init.
void HideMarks() {
    Hide(Cached(kDragMark));
    Hide(AI_pst_KeptObject(&Ref(IO_Box_mo_DustCopy)));
}

// The box lost its support while held, nudged or released: it starts to
// tip and the hero lets go.
void StartFalling(OBJ_tdst_GameObject* me) {
    // Only a box attached to a father is being dragged by someone and can have marks to hide.
    if (AI_EvalFunc_OBJFatherGetFast_C(me)) HideMarks();
    IO_Box_fn_ClearContacts(me);
    IO_Box_fn_NotifyMoved(me);
    Int(IO_Box_mi_Nudging) = 0;
    Float(IO_Box_mf_SettleTime) = 0.0f;
    // The state must leave 0 before the hero lets go: OnReleased does nothing in another state, so
    // a release that comes back to the box cannot clear track 2 or switch its physics off.
    State() = 1;
    if (OBJ_tdst_GameObject* hero = Cached(kHero)) Tarvo_fn_ReleaseHeldObject(hero);
    // trk_Fall sets this value back to 0 once the box no longer touches anything.
    AI_EvalFunc_DYNScriptValueSet_C(me, 1.0f);
    // Track 2 (where the hold runs) falls from here on.
    SetTrack2(kFall);
}

bool LostSupport(OBJ_tdst_GameObject* me) {
    const float frame = AI_EvalFunc_TIMEFrameGet_C();
    if (!(frame > 0.0f)) return false;
    return AI_EvalFunc_COLSegmentSearch_C(me, 0.08f / frame, 1.7f / frame) != 0;
}

// One nudge frame; true once the nudge has run out.
bool StepNudge(OBJ_tdst_GameObject* me) {
    // A nudge has two phases, told apart by the settle time. While that is not positive the box
    // moves at 2 units a second; once the step is covered it becomes 2 seconds and counts down,
    // and the nudge ends when it drops below zero.
    if (!Int(IO_Box_mi_Nudging)) return false;
    const float frame = AI_EvalFunc_TIMEFrameGet_C();
    float& settle = Float(IO_Box_mf_SettleTime);
    if (!(settle > 0.0f)) {
        float& covered = Float(IO_Box_mf_NudgeCovered);
        const float step = Float(IO_Box_mf_NudgeStep);
        float grow = 2.0f * frame;
        // The last move is cut so that the sum is exactly the step. With a step of 0.3 and frames
        // of 0.1 seconds the box moves 0.2 and then 0.1.
        if (covered + grow >= step) {
            grow = step - covered;
            covered = step;
            settle = 2.0f;
        } else {
            covered += grow;
        }
        const MATH_tdst_Vector move = Scale(Vec(IO_Box_mv_NudgeDirection), grow);
        AI_EvalFunc_OBJTranslate_C(me, &move);
        return false;
    }
    settle -= frame;
    if (settle < 0.0f) {
        Int(IO_Box_mi_Nudging) = 0;
        return true;
    }
    return false;
}

// Refreshes the six contact slots from this frame's collision reports, then deals with a small
// object in the way. It measures motion against the last position, so that field must be updated
// only after this call.
void UpdateContacts(OBJ_tdst_GameObject* me) {
    const MATH_tdst_Vector motion = Horizontal(Sub(Position(me), Vec(IO_Box_mv_LastPosition)));
    if (Length(motion) > 0.01f) {
        // Once the box has moved more than 0.01, what it touched on the other sides may be left
        // behind, so only the side facing the motion keeps its old entry.
        const int32_t keep = SlotFacing(Normalised(motion));
        for (int32_t i = 0; i < 6; ++i)
            if (i != keep) Contact(i) = 0;
    }
    const MATH_tdst_Vector s = AxisS(), x = AxisX();
    // The order must be that of the contact slots, since the index is used for both.
    const MATH_tdst_Vector directions[6] = {s, Scale(s, -1.0f), x, Scale(x, -1.0f), {0, 0, 1}, {0, 0, -1}};
    OBJ_tdst_GameObject* hero = Cached(kHero);
    for (int32_t i = 0; i < 6; ++i) {
        int32_t number = -1;
        OBJ_tdst_GameObject* other = AI_EvalFunc_COLReportNearestObjectGet_C(me, &directions[i], 0.707f, &number);
        // The hero is left out because he stands against the box while holding it; otherwise his
        // own side would read as blocked in bIsSideFree. Without a report the slot keeps what it
        // had.
        if (other && other != hero) Contact(i) = RefOf(other);
    }
    // The object the box runs into; a small one takes the crush hit.
    // The finder answers a report selector (the index with bit 31 set), or
    // -1 for none.
    constexpr int32_t kNone = -1;
    // A pushing report is preferred; a plain touch is looked at only when there is none.
    int32_t report = AI_EvalFunc_COLReportIndexFind_C(me, kPushing, 512);
    if (report == kNone) report = AI_EvalFunc_COLReportIndexFind_C(me, kTouching, 512);
    if (report == kNone) return;
    OBJ_tdst_GameObject* other =
        AI_EvalFunc_COLReportOtherObjectGet_C(me, static_cast<int32_t>(0x80000000u | uint32_t(report)));
    // An object without a zone 2 has no size to compare.
    if (!other || !AI_EvalFunc_COLZDEExists_C(other, 2) || !(AI_EvalFunc_COLZDESizeGet_C(other, 2) < 1.0f)) return;
    AI_Message hit = LevelObj_Message(1, 20, me);
    LevelObj_Send(RefOf(other), hit);
    // The object just hit is forgotten at once, so a side that only it blocked reads as free
    // again.
    for (int32_t i = 0; i < 6; ++i)
        if (Contact(i) == RefOf(other)) Contact(i) = 0;
}

// Puts dust or a drag mark at the trailing edge of the moving box, depending on the ground.
// Without contact or horizontal motion both are hidden.
void UpdateDragMark(OBJ_tdst_GameObject* me) {
    if (!AI_EvalFunc_COLReportTest_C(me, kTouching)) {
        HideMarks();
        return;
    }
    MATH_tdst_Vector p = Position(me);
    // The position of a tipping box need not be near its underside, so the ground point is taken
    // from zone 0 as its centre lowered by its size: a centre at height 3 with size 1 gives 2.
    if (Tipping() && AI_EvalFunc_COLZDEExists_C(me, 0)) {
        AI_EvalFunc_COLZDECenterGet_C(me, 0, &p);
        p.z -= AI_EvalFunc_COLZDESizeGet_C(me, 0);
    }
    OBJ_tdst_GameObject* hero = Cached(kHero);
    const MATH_tdst_Vector h = hero ? Normalised(Horizontal(Sub(Position(hero), p))) : MATH_tdst_Vector{0, 0, 0};
    const MATH_tdst_Vector motion = Horizontal(Sub(Position(me), Vec(IO_Box_mv_LastPosition)));
    if (IsNull(motion)) {
        HideMarks();
        return;
    }
    const MATH_tdst_Vector e = Normalised(motion);
    const float hold = Float(IO_Box_mf_HoldLength);
    float other = 0.0f;
    IO_Box_fn_fGetOtherLength(me, hold, &other);
    // The motion counts as straight when it lies within 45 degrees of the line to the hero,
    // towards or away from him. The held edge then lies across the motion. With a held length of 2
    // and another of 3, a straight pull gives width 2 and length 3, a sideways one the reverse.
    // Without a hero the dot product is 0 and the sideways case applies.
    const bool straight = std::fabs(Dot(e, h)) > 0.707107f;
    const float width = straight ? hold : other;
    const float length = straight ? other : hold;
    // Half the length back from the centre is the edge the box drags behind it.
    MATH_tdst_Vector t = Sub(p, Scale(e, length * 0.5f));
    const int32_t material = AI_EvalFunc_COLReportElementWordGet_C(me, kTouching);
    // Bit 0x10 of the touched element picks the dust copy instead of the flat mark; trk_Land reads
    // the same bit to choose its splash.
    if (material & 0x10) {
        if (OBJ_tdst_GameObject* dust = AI_pst_KeptObject(&Ref(IO_Box_mo_DustCopy))) {
            t.z += 0.5f;
            Show(dust);
            AI_EvalFunc_OBJPosSet_C(dust, &t);
        }
        return;
    }
    OBJ_tdst_GameObject* mark = Cached(kDragMark);
    if (!mark) return;
    t.z += 0.1f;
    Show(mark);
    AI_EvalFunc_OBJVisualParamSet_C(mark, 1, width * 0.4f);
    AI_EvalFunc_OBJVisualParamSet_C(mark, 2, 0.1f);
    AI_EvalFunc_OBJPosSet_C(mark, &t);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    // The mark is turned along the motion, not along the box, so it also fits a box pulled
    // sideways.
    AI_EvalFunc_OBJSightBankingSet_C(mark, &e, &up);
}

// Every cell of the rectangle (steps of 0.95) on the grid that does not hold
// the value yet takes it.
void FillGridRect(OBJ_tdst_GameObject* me) {
    const MATH_tdst_Vector a = Vec(IO_Box_mv_GridCornerA), b = Vec(IO_Box_mv_GridCornerB);
    const int32_t value = Int(IO_Box_mi_GridValue);
    const float z = Position(me).z;
    // Either corner may be the lower one, so the bounds are sorted first. The negated comparisons
    // below also turn away a width that is no number, which a plain test for too large would let
    // through.
    const float x0 = std::fmin(a.x, b.x), x1 = std::fmax(a.x, b.x);
    const float y0 = std::fmin(a.y, b.y), y1 = std::fmax(a.y, b.y);
    // A corrupt rectangle walks no further than a grid could be wide.
    if (!(x1 - x0 < 1000.0f) || !(y1 - y0 < 1000.0f)) return;
    for (float x = x0; x <= x1; x += 0.95f) {
        for (float y = y0; y <= y1; y += 0.95f) {
            const MATH_tdst_Vector cell{x, y, z};
            // Part of the rectangle may hang over the edge of the grid; those cells are skipped
            // one by one.
            if (!LevelObj_bOnGrid(cell)) continue;
            if (AI_EvalFunc_GRIDCellGet_C(&cell) != value) AI_EvalFunc_GRIDCellSet_C(&cell, value);
        }
    }
}

// A zero vector stands for a corner that has not been computed yet, which is how trk_Init leaves
// both.
bool CornerSet(const MATH_tdst_Vector& v) { return !IsNull(v); }

// Adds `delta` to the cells of the rectangle when it lies on a grid.
void AddToRect(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, int32_t delta) {
    // Corner a alone decides whether the rectangle counts as lying on a grid.
    if (!LevelObj_bOnGrid(a)) return;
    AI_EvalFunc_GRIDLineTest_C(&a, &b, delta);
}

}  // namespace

const AI_tdst_ModelLayout IO_Box_gst_Layout = {"IO_Box", IO_Box_C_ModelKey, IO_Box_C_BufferSize, kVars};

// Begins a hold: it puts the box in state 0, ends a running nudge, starts the hold track and finds
// which of the two edge lengths was grabbed. The length kept is the box's own value and not the
// measured one, which lets fGetOtherLength compare it exactly.
void IO_Box_fn_CheckLength(OBJ_tdst_GameObject* box, float* out) {
    // The context makes the box the current object for the length of the call, so the field
    // accessors reach its variables and not the caller's.
    AI_ProcedureContext context(box);
    *out = 0.0f;
    if (!Box()) return;
    State() = 0;
    Int(IO_Box_mi_Nudging) = 0;
    SetTrack2(kHold);
    float edge = 0.0f;
    if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) ObjectRegistry_fn_fGetEdgeLength(registry, &edge);
    const float a = Float(IO_Box_mf_EventObject_Length_A), b = Float(IO_Box_mf_EventObject_Length_B);
    // With lengths 1.5 and 2, a measured edge of 2.005 is taken as 2. When neither is within 0.01,
    // the earlier hold length stays and is the one handed out.
    if (std::fabs(edge - a) <= 0.01f) {
        Float(IO_Box_mf_HoldLength) = a;
    } else if (std::fabs(edge - b) <= 0.01f) {
        Float(IO_Box_mf_HoldLength) = b;
    } else {
        AI_DiagError("Bad event object length. It does not match the one entered in mf_EventObject_Length_A or "
                     "mf_EventObject_Length_B.");
    }
    *out = Float(IO_Box_mf_HoldLength);
}

// Only a tipping box that is falling or landing refuses the grab; a box that does not tip answers
// 1 in each state.
void IO_Box_fn_bCanBeGrabbed(OBJ_tdst_GameObject* box, int32_t* out) {
    AI_ProcedureContext context(box);
    *out = 1;
    if (Box() && Tipping() && State() != 0) *out = 0;
}

// Gives the length of the edge that is not held. With A as 1 and B as 2, a length of 1 gives 2 and
// 2 gives 1; a value equal to neither gives B.
void IO_Box_fn_fGetOtherLength(OBJ_tdst_GameObject* box, float length, float* out) {
    AI_ProcedureContext context(box);
    *out = 0.0f;
    if (!Box()) return;
    const float a = Float(IO_Box_mf_EventObject_Length_A), b = Float(IO_Box_mf_EventObject_Length_B);
    *out = length == b ? a : b;
}

// Answers from the contact slots, which are refreshed only while the hold track runs, so the
// result is as old as its last frame. A null direction counts as blocked.
void IO_Box_fn_bIsSideFree(OBJ_tdst_GameObject* box, const MATH_tdst_Vector* direction, int32_t* out) {
    AI_ProcedureContext context(box);
    *out = 0;
    if (!Box() || !direction) return;
    *out = Contact(SlotFacing(Normalised(*direction))) == 0 ? 1 : 0;
}

// Pushes the box 0.3 units along the direction, whatever that vector's length, as it is
// normalised. The call only prepares the fields; the hold track makes the moves, and ends itself
// afterwards if nobody holds the box. A box that is falling or landing ignores the call.
void IO_Box_fn_Nudge(OBJ_tdst_GameObject* box, const MATH_tdst_Vector* direction) {
    AI_ProcedureContext context(box);
    if (!Box() || !direction || State() != 0) return;
    Int(IO_Box_mi_Nudging) = 1;
    Float(IO_Box_mf_NudgeCovered) = 0.0f;
    Float(IO_Box_mf_NudgeStep) = 0.3f;
    Vec(IO_Box_mv_NudgeDirection) = Normalised(*direction);
    // A settle time left over from an earlier nudge would make StepNudge skip the move and only
    // count down.
    Float(IO_Box_mf_SettleTime) = 0.0f;
    State() = 0;
    SetTrack2(kHold);
}

// Ends a hold. A state other than 0 means a fall or landing already owns track 2, which must not
// be cleared from here.
void IO_Box_fn_OnReleased(OBJ_tdst_GameObject* box) {
    AI_ProcedureContext context(box);
    if (!Box() || State() != 0) return;
    // Let go over an edge, the box has to fall and not freeze in place, so this is tested before
    // the track is cleared and physics stops.
    if (Tipping() && LostSupport(box)) {
        StartFalling(box);
        return;
    }
    AI_EvalFunc_AITrackClear_C(2);
    HideMarks();
    if (Tipping()) {
        MATH_tdst_Vector turn{};
        AI_EvalFunc_DYNRotationVectorGet_C(box, &turn);
        // A tipping box that is still turning keeps its physics, so that the movement can play
        // out.
        if (!IsNull(turn)) return;
        DynamicsOff(box);
        IO_Box_fn_ClearContacts(box);
        return;
    }
    DynamicsOff(box);
}

// This and the two getters below answer 0 when the box has no variables.
void IO_Box_fn_iGetHoldSound(OBJ_tdst_GameObject* box, int32_t* out) {
    AI_ProcedureContext context(box);
    *out = Box() ? Int(IO_Box_ms_HoldStart) : 0;
}

void IO_Box_fn_iGetHoldLoopSound(OBJ_tdst_GameObject* box, int32_t* out) {
    AI_ProcedureContext context(box);
    *out = Box() ? Int(IO_Box_ms_HoldLoop) : 0;
}

void IO_Box_fn_iGetReleaseSound(OBJ_tdst_GameObject* box, int32_t* out) {
    AI_ProcedureContext context(box);
    *out = Box() ? Int(IO_Box_ms_Release) : 0;
}

// The owner's record has to be selected before the position is stored, and nothing is written when
// that fails.
void IO_Box_fn_SavePosition(OBJ_tdst_GameObject* box) {
    AI_ProcedureContext context(box);
    if (!Box()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_Box_mk_owner)), nullptr)) return;
    MATH_tdst_Vector place = Position(box);
    // A tipping box may be lying at an angle, so its upright position is stored instead of its
    // present one.
    if (Tipping()) AI_EvalFunc_DYNUprightPositionGet_C(box, &place);
    LevelObj_StorePosition(place);
}

void IO_Box_fn_RestorePosition(OBJ_tdst_GameObject* box) {
    AI_ProcedureContext context(box);
    if (!Box()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_Box_mk_owner)), LevelObj_sz_NoOwnerBox)) return;
    MATH_tdst_Vector place{};
    if (!LevelObj_bReadPosition(&place)) return;
    // The record may come from a saved game: a position that is no number
    // leaves the box where its data puts it.
    if (!std::isfinite(place.x) || !std::isfinite(place.y) || !std::isfinite(place.z)) return;
    AI_EvalFunc_OBJPosSet_C(box, &place);
    // The previous matrix is moved as well, so that the jump to the restored place does not look
    // like motion to the collision code.
    AI_EvalFunc_COLPrevMatrixPosSet_C(box, &place);
}

// Tells both linked objects with message 206, then the registry's listeners with message 352,
// which carries the box's id so that they can tell boxes apart.
void IO_Box_fn_NotifyMoved(OBJ_tdst_GameObject* box) {
    AI_ProcedureContext context(box);
    if (!Box()) return;
    const AI_Message moved = LevelObj_Message(2, 206, box);
    for (int32_t i = 0; i < 2; ++i)
        if (Ref(IO_Box_mo_Linked + 4 * i) != 0) LevelObj_Send(Ref(IO_Box_mo_Linked + 4 * i), moved);
    AI_Message event = LevelObj_Message(2, 352, box);
    event.i_Param = Int(IO_Box_mi_Id);
    if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) ObjectRegistry_fn_NotifyListeners(registry, &event);
}

// After this each side reads as free until the hold track finds contacts again.
void IO_Box_fn_ClearContacts(OBJ_tdst_GameObject* box) {
    AI_ProcedureContext context(box);
    if (!Box()) return;
    for (int32_t i = 0; i < 6; ++i) Contact(i) = 0;
}

void IO_Box_fn_ScaleSplash(OBJ_tdst_GameObject* splash, float factor) {
    AI_ProcedureContext context(splash);
    // The splash's vector array: five vectors behind their header at +0x38.
    constexpr int32_t kArray = 0x38, kCount = 5;
    // The last vector ends at 0x38 + 4 + 5 * 12, which is 120 bytes, and the block must reach that
    // far. The context is the splash here, so these are its variables and not the box's.
    if (!LevelObj_pst_Vars(kArray + 4 + kCount * 12)) return;
    for (int32_t i = 0; i < kCount; ++i) {
        MATH_tdst_Vector& v = Elem<MATH_tdst_Vector>(kArray + 4, i);
        // The vectors are scaled in place, so a second call multiplies again; trk_Land calls it
        // once on a fresh copy.
        v = Scale(v, factor);
    }
}

// Keeps the box's value on the grid cells below it by taking the old rectangle off and adding the
// new one. It does nothing for boxes that do not mark the grid or when there is no grid.
void IO_Box_fn_UpdateGridFootprint(OBJ_tdst_GameObject* box) {
    AI_ProcedureContext context(box);
    if (!Box() || !Int(IO_Box_mi_MarksGrid) || AI_EvalFunc_GRIDCountGet_C() == 0) return;
    const MATH_tdst_Vector p = Position(box);
    MATH_tdst_Vector& a = Vec(IO_Box_mv_GridCornerA);
    MATH_tdst_Vector& b = Vec(IO_Box_mv_GridCornerB);
    const int32_t value = Int(IO_Box_mi_GridValue);
    // A box that has not moved only repairs its cells, and only on the frames that its slot
    // allows.
    if (AI_VecEqual(&p, &Vec(IO_Box_mv_GridPosition))) {
        if (AI_EvalFunc_AIFrameSlot11_C(box) && value != 0 && CornerSet(a) && CornerSet(b)) FillGridRect(box);
        return;
    }
    // The old rectangle must come off before the corners are overwritten, or its value would stay
    // on the grid. On the first pass the corners are zero and there is nothing to take off.
    if (CornerSet(a) && CornerSet(b)) AddToRect(a, b, -value);
    const int32_t shape = Int(IO_Box_mi_FootprintShape);
    // Shapes 0 to 2 use the local bounding box, added to the position without any turn. Shape 3 is
    // a square of 1.5 units: at (10, 4) it runs from (9.25, 3.25) to (10.75, 4.75).
    if (shape >= 0 && shape <= 2) {
        MATH_tdst_Vector low{}, high{};
        AI_EvalFunc_COLBVLocalMinGet_C(box, &low);
        AI_EvalFunc_COLBVLocalMaxGet_C(box, &high);
        a = Add(p, low);
        b = Add(p, high);
    } else if (shape == 3) {
        a = Sub(p, {0.75f, 0.75f, 0.0f});
        b = Add(p, {0.75f, 0.75f, 0.0f});
    }
    // Remembering the position is what lets the next call see that the box stood still.
    Vec(IO_Box_mv_GridPosition) = p;
    AddToRect(a, b, value);
}

// Sets the box up at rest with its physics off, restores its saved place, records the reference
// positions and axes, and registers it. Message 107 runs it again, so its steps must bear being
// repeated.
int32_t IO_Box_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!Box()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_DYNDeactivate_C(me);
    State() = 0;
    IO_Box_fn_ClearContacts(me);
    // A tipping box gets the additional flag 0x10000, and the rotation flag below.
    AI_EvalFunc_DYNFlagsSet_C(me, Tipping() ? 0x30004 : 0x20004, 0);
    if (Tipping()) AI_EvalFunc_DYNRotationFlagsSet_C(me, 2, 0);
    if (static_cast<uint32_t>(Int(IO_Box_mk_owner)) == LevelObj_C_NoOwner) AI_DiagError(LevelObj_sz_NoOwnerBox);
    AI_EvalFunc_DYNMassSet_C(me, 1.0f);
    AI_EvalFunc_DYNScriptValueSet_C(me, 0.0f);
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
    AI_EvalFunc_DYNGravitySet_C(me, &gravity);
    DynamicsOff(me);
    AI_EvalFunc_OBJCustomBitsSet_C(me, 0x80, 0);
    // The dust copy is made only when there is none, so that a second run does not leave an extra
    // one behind.
    if (Ref(IO_Box_mo_DustCopy) == 0) {
        if (OBJ_tdst_GameObject* source = Cached(kDustSource)) {
            const MATH_tdst_Vector at = Position(me);
            if (OBJ_tdst_GameObject* dust = AI_EvalFunc_OBJCreateCopy_C(source, &at, nullptr)) {
                Ref(IO_Box_mo_DustCopy) = RefOf(dust);
                AI_EvalFunc_OBJWorldReset_C(dust);
                Hide(dust);
            }
        }
    }
    // The restore comes before the positions are recorded. Otherwise the first hold frame would
    // take the jump for motion, and the lose distance would be measured from the wrong place.
    IO_Box_fn_RestorePosition(me);
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
    AI_EvalFunc_COLBVLocalMaxGet_C(me, &Vec(IO_Box_mv_LocalMax));
    const MATH_tdst_Vector p = Position(me), s = Sight(me);
    Vec(IO_Box_mv_InitialPosition) = p;
    Vec(IO_Box_mv_SetupPosition) = p;
    Vec(IO_Box_mv_LastPosition) = p;
    Vec(IO_Box_mv_SetupSight3) = s;
    Vec(IO_Box_mv_SetupSight2) = s;
    // The contact slots use this sight as their fixed axis; they do not follow the box when it
    // turns later.
    Vec(IO_Box_mv_SetupSight) = s;
    AI_EvalFunc_COLZDEValueSet_C(me, 2, 64);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0x3C00, 0);
    Int(IO_Box_mi_Settled) = 0;
    if (Float(IO_Box_mf_EventObject_Length_A) < 1.0f) AI_DiagError("IO Box: mf_EventObject_Length_A is below 1");
    if (Float(IO_Box_mf_EventObject_Length_B) < 1.0f) AI_DiagError("IO Box: mf_EventObject_Length_B is below 1");
    // The registry is used only while the game state object is alive; trk_Remove makes the same
    // test.
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
            ObjectRegistry_fn_AddTyped(registry, ObjectRegistry_C_Type_Box, me);
            ObjectRegistry_fn_AddWithId(registry, me, Int(IO_Box_mi_Id));
        }
    }
    // Zero corners mark the footprint as not computed, so the first update adds the value without
    // taking any off.
    Vec(IO_Box_mv_GridCornerA) = {0.0f, 0.0f, 0.0f};
    Vec(IO_Box_mv_GridCornerB) = {0.0f, 0.0f, 0.0f};
    Vec(IO_Box_mv_GridPosition) = {0.0f, 0.0f, 0.0f};
    // The message track starts last, when the fields its handlers use are filled in.
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

// Runs on track 0: it first brings the grid footprint up to date, then empties the message box.
// Most handlers only change the state and choose what track 2 runs next.
int32_t IO_Box_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Box()) return AI_C_CodeCompiledEnd;
    IO_Box_fn_UpdateGridFootprint(me);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        switch (m.i_Type) {
        case 7:
            if (m.i_Id == 1) IO_Box_fn_SavePosition(me);
            break;
        case 103:
            IO_Box_fn_OnReleased(me);
            break;
        case 105:
            SetTrack2(kScripted105);
            break;
        case 106: {
            if (!Tipping()) break;
            // The box drops from rest: spin and speed it had before must not carry over.
            const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
            AI_EvalFunc_DYNRotationVectorSet_C(me, &zero);
            AI_EvalFunc_DYNSpeedSet_C(me, &zero);
            AI_EvalFunc_COLLineEventsPlace_C(me);
            // trk_Land expects state 2 and plays its landing effects only from there, so this is
            // set before either track is chosen.
            State() = 2;
            IO_Box_fn_ClearContacts(me);
            // With a delay the box hangs with its physics off until trk_DelayedDrop releases it.
            if (Float(IO_Box_mf_DropDelay) > 0.0f) {
                DynamicsOff(me);
                Float(IO_Box_mf_DropStart) = Now();
                SetTrack2(kDelayedDrop);
            } else {
                DynamicsOn(me);
                SetTrack2(kLand);
            }
            break;
        }
        case 107:
            SetTrack2(kInit);
            break;
        // The box leaves play: it comes off the typed list and both tracks stop, but its place is
        // still saved.
        case 109:
        case 111: {
            if (OBJ_tdst_GameObject* registry = Cached(kRegistry))
                ObjectRegistry_fn_RemoveTyped(registry, ObjectRegistry_C_Type_Box, me);
            AI_EvalFunc_OBJIdentityFlagsSet_C(me, 0, 0x8000);
            AI_EvalFunc_AITrackClear_C(2);
            AI_EvalFunc_AITrackClear_C(0);
            IO_Box_fn_SavePosition(me);
            // The box has no message box any more: nothing else can come.
            return AI_C_CodeCompiledEnd;
        }
        // Starts the hold track as CheckLength does, but without choosing a hold length.
        case 213:
            State() = 0;
            Int(IO_Box_mi_Nudging) = 0;
            SetTrack2(kHold);
            break;
        default:
            break;
        }
    }
    return AI_C_CodeCompiledEnd;
}

// One frame of a held or nudged box. The nudge moves it first, so that contacts and marks are
// worked out for the place it now has.
int32_t IO_Box_trk_Hold() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Box()) return AI_C_CodeCompiledEnd;
    DynamicsOn(me);
    const bool done = StepNudge(me);
    UpdateContacts(me);
    UpdateDragMark(me);
    // Saved only after the contacts and the drag mark have used the old value; any earlier and
    // both would see no motion.
    Vec(IO_Box_mv_LastPosition) = Position(me);
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(me);
    if (Tipping() && LostSupport(me)) {
        StartFalling(me);
        // The fall track starts from its beginning.
        if (AI_gpul_CurrentNodeHolder) *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
        return AI_C_CodeCompiledEnd;
    }
    // A finished nudge with nobody holding the box puts it back to rest and ends this track. A
    // held box carries on.
    if (done && !father) {
        DynamicsOff(me);
        State() = 0;
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    if (!father) return AI_C_CodeCompiledEnd;
    if (Int(IO_Box_mi_LoseWhenFar) &&
        Length(Sub(Position(me), Vec(IO_Box_mv_InitialPosition))) >= Float(IO_Box_mf_LoseDistance)) {
        // The holder is told while the box is still attached, then the link is cut.
        LevelObj_Send(RefOf(father), LevelObj_Message(2, 202, me));
        AI_EvalFunc_OBJFatherDetach_C(me);
        IO_Box_fn_ClearContacts(me);
        IO_Box_fn_NotifyMoved(me);
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    if (OBJ_tdst_GameObject* target = AI_pst_KeptObject(&Ref(IO_Box_mo_DistanceTarget))) {
        const float d = Length(Sub(Position(me), Position(target)));
        const float threshold = Float(IO_Box_mf_DistanceThreshold);
        // Sense 0 fires when the box comes closer than the threshold, any other value when it gets
        // farther away. With a threshold of 5 and a distance of 4, only sense 0 fires.
        const bool fires = Int(IO_Box_mi_DistanceSense) == 0 ? d < threshold : d > threshold;
        if (fires) {
            IO_Box_fn_NotifyMoved(me);
            // Clearing the target makes this happen once; otherwise the listeners would be told on
            // every frame.
            Ref(IO_Box_mo_DistanceTarget) = 0;
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Follows the box from losing its support until it lands. State 1 is tipping while still in
// contact, state 2 is free fall, and the box can go back from 2 to 1 when it catches on an edge.
int32_t IO_Box_trk_Fall() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Box()) return AI_C_CodeCompiledEnd;
    if (State() != 1 && State() != 2) {
        AI_DiagError("IO Box: trk_Fall entered in a wrong state");
        return AI_C_CodeCompiledEnd;
    }
    DynamicsOn(me);
    const bool touching = AI_EvalFunc_COLReportTest_C(me, kTouching) != 0;
    if (State() == 1) {
        if (!touching) {
            AI_EvalFunc_DYNScriptValueSet_C(me, 0.0f);
            State() = 2;
            return AI_C_CodeCompiledEnd;
        }
        MATH_tdst_Vector speed{}, turn{};
        AI_EvalFunc_DYNSpeedGet_C(me, &speed);
        AI_EvalFunc_DYNRotationVectorGet_C(me, &turn);
        // The box may come to rest without ever leaving the ground. It must also have support,
        // since a box can stand still for a moment while balanced on an edge.
        if (IsNull(speed) && IsNull(turn) && !LostSupport(me)) {
            State() = 0;
            AI_EvalFunc_AITrackCurClear_C();
        }
        return AI_C_CodeCompiledEnd;
    }
    OBJ_tdst_GameObject* other = touching ? AI_EvalFunc_COLReportOtherObjectGet_C(me, kTouching) : nullptr;
    if (!other) return AI_C_CodeCompiledEnd;
    if (LostSupport(me)) {
        State() = 1;
    } else if (AI_EvalFunc_OBJCustomBitsGet_C(other) & 2) {
        if (OBJ_tdst_GameObject* actors = Cached(kActors)) {
            const MATH_tdst_Vector at = Position(me);
            Actor_Manager_fn_Repulse_At(actors, g_refs.aul_Values[kHero], &at, 1.3f, 0.1f, 100.0f, -3.0f, 3.0f);
        }
    } else {
        AI_EvalFunc_COLUpAxisTest_C(me);
        // The state is still 2 here, which makes trk_Land play the landing effects.
        SetTrack2(kLand);
    }
    return AI_C_CodeCompiledEnd;
}

// Waits for the first contact, plays the landing effects once, then waits for the box to come to
// rest and switches its physics off.
int32_t IO_Box_trk_Land() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Box()) return AI_C_CodeCompiledEnd;
    if (State() != 2 && State() != 3) AI_DiagError("IO Box: trk_Land entered in a wrong state");
    if (AI_EvalFunc_OBJFatherGetFast_C(me)) AI_DiagError("IO Box: a landing box has a father");
    DynamicsOn(me);
    AI_EvalFunc_COLUpAxisTest_C(me);
    if (!AI_EvalFunc_COLReportTest_C(me, kTouching)) return AI_C_CodeCompiledEnd;
    // Only the first contact finds state 2. It becomes 3 below, so later frames do not repeat the
    // sound and particles.
    if (State() == 2) {
        if (Tipping() && AI_EvalFunc_COLZDEExists_C(me, 0)) {
            MATH_tdst_Vector ground{};
            AI_EvalFunc_COLZDECenterGet_C(me, 0, &ground);
            ground.z -= AI_EvalFunc_COLZDESizeGet_C(me, 0);
            // Ground with bit 0x10 gets a splash a little above the contact point, scaled to
            // double; other ground gets four puffs spread up to 1.2 units each way.
            if (AI_EvalFunc_COLReportElementWordGet_C(me, kTouching) & 0x10) {
                if (OBJ_tdst_GameObject* source = Cached(kSplash)) {
                    const MATH_tdst_Vector at{ground.x, ground.y, ground.z + 0.25f};
                    if (OBJ_tdst_GameObject* splash = AI_EvalFunc_OBJCreateCopy_C(source, &at, nullptr))
                        IO_Box_fn_ScaleSplash(splash, 2.0f);
                }
            } else if (OBJ_tdst_GameObject* global = Cached(kGlobal)) {
                const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
                for (int i = 0; i < 4; ++i) {
                    const MATH_tdst_Vector at{ground.x + AI_EvalFunc_MATHRandFloat_C(-1.2f, 1.2f),
                                              ground.y + AI_EvalFunc_MATHRandFloat_C(-1.2f, 1.2f), ground.z};
                    Global_fn_GenerateFootStepParticles(global, 0, 1, &at, &down);
                }
            }
        }
        const uint32_t landing = g_refs.aul_Values[kLanding];
        if (landing != 0) AI_EvalFunc_SNDEventPlay_C(me, 2, landing);
    }
    State() = 3;
    // Until the box rests this track runs again each time in state 3; at rest it returns to state
    // 0 and can be grabbed again.
    if (AI_EvalFunc_COLIsAtRest_C(me)) {
        DynamicsOff(me);
        Int(IO_Box_mi_Settled) = 0;
        State() = 0;
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}

// Undoes what trk_Init set up: the two registry entries and the dust copy, and it saves the place
// at the end.
int32_t IO_Box_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Box()) return AI_C_CodeCompiledEnd;
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
            ObjectRegistry_fn_RemoveTyped(registry, ObjectRegistry_C_Type_Box, me);
            ObjectRegistry_fn_RemoveWithId(registry, me);
        }
    }
    if (OBJ_tdst_GameObject* dust = AI_pst_KeptObject(&Ref(IO_Box_mo_DustCopy))) {
        const int32_t code = AI_EvalFunc_OBJDestroy_C(dust);
        // Any other code goes straight back to the engine. The dust reference is then still set
        // and the position not yet saved.
        if (code != AI_C_CodeCompiledEnd) return code;
    }
    Ref(IO_Box_mo_DustCopy) = 0;
    IO_Box_fn_SavePosition(me);
    return AI_C_CodeCompiledEnd;
}

// Places the line events only for a tipping box that has stopped turning.
int32_t IO_Box_trk_PlaceLineEvents() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Box() || !Tipping()) return AI_C_CodeCompiledEnd;
    MATH_tdst_Vector turn{};
    AI_EvalFunc_DYNRotationVectorGet_C(me, &turn);
    if (IsNull(turn)) AI_EvalFunc_COLLineEventsPlace_C(me);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Box_trk_DelayedDrop() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Box()) return AI_C_CodeCompiledEnd;
    // With a start of 12.0 and a delay of 0.5, the drop begins on the first run after 12.5.
    // Physics was switched off by message 106, so it has to come back on before the landing.
    if (Now() > Float(IO_Box_mf_DropStart) + Float(IO_Box_mf_DropDelay)) {
        DynamicsOn(me);
        SetTrack2(kLand);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Box_trk_Save() {
    if (Box()) IO_Box_fn_SavePosition(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
