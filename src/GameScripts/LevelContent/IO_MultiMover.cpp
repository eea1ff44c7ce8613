/*
 * Moves or turns a set of objects together when a switch message arrives. Init prepares each slot,
 * then Start loads the saved state and sets the message track; that order matters, because loading
 * uses the directions and angles Init computes. A switch stamps one start time for all slots and
 * sets track 2, where each slot goes from start to moving to arrived at its own duration. When all
 * are done the track clears itself, and a repeatable mover can then be switched again from where
 * it stands.
 */
#include "GameScripts/LevelContent/IO_MultiMover.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"

using namespace enemybrain;

// Optional hook, told of each sound after it has been started; null means nobody listens.
void (*IO_MultiMover_gpfn_SoundWatch)(OBJ_tdst_GameObject*, int32_t, uint32_t) = nullptr;

namespace {

using T = AI_LayoutType;
constexpr int32_t kN = IO_MultiMover_C_Slots;
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }
// A float default goes in the first of the three floats, not in the integer.
constexpr AI_tdst_LayoutInit InitF(float f) { return {0, {f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_Progress", IO_MultiMover_mf_Progress, T::Float, kN},
    {"mf_StartTime", IO_MultiMover_mf_StartTime, T::Float},
    {"mi_Done", IO_MultiMover_mi_Done, T::Int},
    {"mi_State", IO_MultiMover_mi_State - 4, T::Int, kN, 0, Init(2)},
    {"mi_MoveCount", IO_MultiMover_mi_MoveCount, T::Int},
    {"mi_Mode", IO_MultiMover_mi_Mode - 4, T::Int, kN},
    {"mi_GridFlagA", IO_MultiMover_mi_GridFlagA - 4, T::Int, kN},
    {"mi_GridValueB", IO_MultiMover_mi_GridValueB - 4, T::Int, kN},
    {"mf_Duration", IO_MultiMover_mf_Duration, T::Float, kN, 0, InitF(1.0f)},
    {"mi_EndFamily", IO_MultiMover_mi_EndFamily - 4, T::Int, kN},
    {"mi_Axis", IO_MultiMover_mi_Axis - 4, T::Int, kN, 0, Init(1)},
    {"mf_Distance", IO_MultiMover_mf_Distance, T::Float, kN},
    {"mo_Objects", IO_MultiMover_mo_Objects - 4, T::Object, kN},
    {"mi_GridFlagB", IO_MultiMover_mi_GridFlagB - 4, T::Int, kN},
    {"mi_Repeatable", IO_MultiMover_mi_Repeatable, T::Int},
    {"mf_Angle", IO_MultiMover_mf_Angle, T::Float, kN},
    {"ms_Start2", IO_MultiMover_ms_Start2, T::SoundEvent, kN},
    {"ms_End", IO_MultiMover_ms_End, T::SoundEvent, kN},
    {"mk_owner", IO_MultiMover_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mi_StartFamily", IO_MultiMover_mi_StartFamily - 4, T::Int, kN},
    {"mi_GridValueA", IO_MultiMover_mi_GridValueA - 4, T::Int, kN},
    {"ms_Start", IO_MultiMover_ms_Start, T::SoundEvent, kN},
    {"mv_Origin", IO_MultiMover_mv_Origin, T::Vector, kN},
    {"mi_Start2Family", IO_MultiMover_mi_Start2Family - 4, T::Int, kN},
    {"mi_CollideWhileMoving", IO_MultiMover_mi_CollideWhileMoving - 4, T::Int, kN},
    {"mv_Direction", IO_MultiMover_mv_Direction, T::Vector, kN},
    {"mi_KeepPlacementOnLoad", IO_MultiMover_mi_KeepPlacementOnLoad, T::Int},
};
// clang-format on

constexpr float kDegToRad = 0.017453f;
// A slot goes from kStart to kMoving to kArrived. The numbers do not rise in that order, so
// compare them for equality only.
constexpr int32_t kStart = 2, kMoving = 16, kArrived = 8;

// The order must match kRefs, as these values index the resolved references.
enum : int { kMessages, kMove, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, IO_MultiMover_C_Key_trk_Messages},
    {AI_REF_Function, IO_MultiMover_C_Key_trk_Move},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Has to succeed before any accessor below is used, since they all read the current object's
// variables.
AI_Instance* Mover() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_MultiMover_C_BufferSize);
}
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

// Takes the offset of element 0. The tables used with it have constants that already point there,
// which is why their entries in kVars subtract 4; the float and vector tables go through their
// _Data offsets instead.
int32_t& Word(int32_t table, int32_t i) { return Int(table + 4 * i); }
// Null for a slot without a live object; the loops skip such slots, so gaps in the list are
// allowed.
OBJ_tdst_GameObject* Moved(int32_t i) { return AI_pst_LiveObject(Ref(IO_MultiMover_mo_Objects + 4 * i)); }
int32_t& State(int32_t i) { return Word(IO_MultiMover_mi_State, i); }
float& Progress(int32_t i) { return Elem<float>(IO_MultiMover_mf_Progress_Data, i); }
float& Angle(int32_t i) { return Elem<float>(IO_MultiMover_mf_Angle_Data, i); }
float Distance(int32_t i) { return Elem<float>(IO_MultiMover_mf_Distance_Data, i); }
MATH_tdst_Vector& Origin(int32_t i) { return Elem<MATH_tdst_Vector>(IO_MultiMover_mv_Origin_Data, i); }
MATH_tdst_Vector& Direction(int32_t i) { return Elem<MATH_tdst_Vector>(IO_MultiMover_mv_Direction_Data, i); }

// Track 2 doubles as the "is moving" flag. An unresolved move function counts as not running.
bool MoveTrackRuns() {
    AI_Function* move = Function(kMove);
    return move && AI_EvalFunc_AITrackIs_C(2, move);
}

// Takes the offsets of a sound table and of its family table, both read at the same slot. Sound 0
// means none, and then the hook is not called either.
void Play(OBJ_tdst_GameObject* o, int32_t sounds_data, int32_t families, int32_t i) {
    const uint32_t sound = Elem<uint32_t>(sounds_data, i);
    if (sound == 0) return;
    AI_EvalFunc_SNDEventPlay_C(o, Word(families, i), sound);
    if (IO_MultiMover_gpfn_SoundWatch) IO_MultiMover_gpfn_SoundWatch(o, Word(families, i), sound);
}

// Adds the value to the grid cells under the object's bounding volume.
void MarkGrid(OBJ_tdst_GameObject* o, int32_t value) {
    MATH_tdst_Vector min{}, max{};
    AI_EvalFunc_COLBVLocalMinGet_C(o, &min);
    AI_EvalFunc_COLBVLocalMaxGet_C(o, &max);
    const MATH_tdst_Vector at = Position(o);
    const MATH_tdst_Vector a{at.x + min.x, at.y + min.y, at.z + min.z};
    const MATH_tdst_Vector b{at.x + max.x, at.y + max.y, at.z + max.z};
    // An object whose low corner lies off the grid marks nothing.
    if (!LevelObj_bOnGrid(a)) return;
    AI_EvalFunc_GRIDLineTest_C(&a, &b, value);
}

// Does nothing once the move is done or while it runs, so a second switch cannot restart the clock
// halfway. A repeatable mover must have its done flag cleared before this call.
void StartMove() {
    if (Int(IO_MultiMover_mi_Done) || MoveTrackRuns()) return;
    Float(IO_MultiMover_mf_StartTime) = Now();
    for (int32_t i = 0; i < kN; ++i) {
        OBJ_tdst_GameObject* o = Moved(i);
        // Passes the flags the other way round from Init, undoing what was set there for these
        // slots.
        if (o && Word(IO_MultiMover_mi_CollideWhileMoving, i)) AI_EvalFunc_COLCobFlagsSet_C(o, 255, 0);
    }
    if (AI_Function* move = Function(kMove)) AI_EvalFunc_AITrackSet_C(2, move);
}

}  // namespace

const AI_tdst_ModelLayout IO_MultiMover_gst_Layout = {"IO_MultiMover", 0, IO_MultiMover_C_BufferSize, kVars};

// The size of the code picks the axis and its sign the direction: -3 gives (0, 0, -1). For 0 or
// anything beyond 3 the output is left untouched.
bool IO_MultiMover_bAxisVector(int32_t code, MATH_tdst_Vector* out) {
    const float s = code < 0 ? -1.0f : 1.0f;
    switch (code < 0 ? -code : code) {
        case 1: *out = {s, 0.0f, 0.0f}; return true;
        case 2: *out = {0.0f, s, 0.0f}; return true;
        case 3: *out = {0.0f, 0.0f, s}; return true;
        default: return false;
    }
}

void IO_MultiMover_fn_Save(OBJ_tdst_GameObject* mover) {
    AI_ProcedureContext context(mover);
    if (!Mover()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_MultiMover_mk_owner)), nullptr)) return;
    int32_t value = 0;
    // Slot 0 uses bit 5, slot 1 bit 4 and so on, so slots 0 and 2 give 32 + 8 = 40. A slot still
    // moving is saved like an arrived one and will be restored at its end.
    for (int32_t i = 0; i < kN; ++i)
        if (Moved(i) && State(i) != kStart) value |= 1 << (5 - i);
    if (Int(IO_MultiMover_mi_MoveCount) == 1) value |= 0x20000000;
    if (Int(IO_MultiMover_mi_MoveCount) == 2) value |= 0x10000000;
    if (Int(IO_MultiMover_mi_Done)) value |= 0x40000000;
    LevelObj_StoreInt(value);
}

// Rebuilds the placement by applying the finished moves again. It needs the directions and the
// angles in radians, so Init must have run first.
void IO_MultiMover_fn_Load(OBJ_tdst_GameObject* mover) {
    AI_ProcedureContext context(mover);
    if (!Mover()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_MultiMover_mk_owner)), nullptr)) return;
    int32_t saved = 0;
    if (!LevelObj_bReadInt(&saved)) return;
    Int(IO_MultiMover_mi_Done) = (saved & 0x40000000) ? 1 : 0;
    // One count bit gives 1 or 2; both or none restore no repeat.
    const bool once = (saved & 0x20000000) != 0, twice = (saved & 0x10000000) != 0;
    Int(IO_MultiMover_mi_MoveCount) = once && !twice ? 1 : twice && !once ? 2 : 0;
    // With no slot bit set, no object has moved and every placement is left alone, even when the
    // flags above were restored.
    if (!(saved & 0x3FFF)) return;
    const int32_t count = Int(IO_MultiMover_mi_MoveCount);
    for (int32_t i = kN - 1; i >= 0; --i) {
        OBJ_tdst_GameObject* o = Moved(i);
        if (!o) continue;
        // Going back to the initial matrix makes the offset below count from the starting place.
        // It happens for each live object, also those without a saved bit.
        if (!Int(IO_MultiMover_mi_KeepPlacementOnLoad)) OBJ_RestoreInitialMatrix(o);
        if (!(saved & (1 << (5 - i)))) continue;
        const MATH_tdst_Vector d = Direction(i);
        if (Word(IO_MultiMover_mi_Mode, i) == 0) {
            // The count holds the repeats after the first move, so a count of 2 with distance 3
            // shifts the object by 9.
            const MATH_tdst_Vector step = Scale(d, Distance(i) * float(count + 1));
            AI_EvalFunc_OBJMove_C(o, &step);
        } else if (Word(IO_MultiMover_mi_Mode, i) == 1 && !IsNull(d)) {
            AI_EvalFunc_OBJRotateAxis_C(o, &d, Angle(i));
        }
        // The mover is ready for another switch, so its next move must start from the restored
        // place.
        if (Int(IO_MultiMover_mi_Repeatable) && Int(IO_MultiMover_mi_Done)) {
            Origin(i) = Position(o);
            Progress(i) = 0.0f;
        }
        // The move track skips arrived slots, so an object restored here is not moved a second
        // time when the others still have to go.
        State(i) = kArrived;
        if (Word(IO_MultiMover_mi_CollideWhileMoving, i)) AI_EvalFunc_COLCobFlagsSet_C(o, 255, 0);
    }
}

int32_t IO_MultiMover_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Mover()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_AISortPrioritySet_C(me, 64);
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (static_cast<uint32_t>(Int(IO_MultiMover_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("IO_MultiMover : mk_owner is not set");
    for (int32_t i = 0; i < kN; ++i) {
        OBJ_tdst_GameObject* o = Moved(i);
        if (!o) continue;
        State(i) = kStart;
        Progress(i) = 0.0f;
        // An unknown axis code leaves the direction as it was.
        IO_MultiMover_bAxisVector(Word(IO_MultiMover_mi_Axis, i), &Direction(i));
        Origin(i) = Position(o);
        // Converted in place: 90 becomes about 1.571, and all later code reads radians. This must
        // run once on fresh variables, or the angle would be scaled again.
        Angle(i) *= kDegToRad;
        if (Word(IO_MultiMover_mi_CollideWhileMoving, i)) AI_EvalFunc_COLCobFlagsSet_C(o, 0, 255);
        if (Word(IO_MultiMover_mi_GridFlagA, i) == 1) MarkGrid(o, Word(IO_MultiMover_mi_GridValueA, i));
    }
    // Cleared before Start loads the state, which may set it again.
    Int(IO_MultiMover_mi_MoveCount) = 0;
    Float(IO_MultiMover_mf_StartTime) = 0.0f;
    return AI_C_CodeCompiledEnd;
}

int32_t IO_MultiMover_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Mover()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
    IO_MultiMover_fn_Load(me);
    // Set after the load, so switch messages are judged against the restored done flag and count.
    if (AI_Function* f = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, f);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_MultiMover_trk_Save() {
    IO_MultiMover_fn_Save(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_MultiMover_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Mover()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // All three messages mean the same here: start a move. There is no separate way back for
        // an "off".
        if (m.i_Type == 110 || (m.i_Type == 2 && (m.i_Id == 206 || m.i_Id == 207))) {
            if (Int(IO_MultiMover_mi_Repeatable)) {
                // Still moving: this switch is dropped, the others wait.
                if (MoveTrackRuns()) return AI_C_CodeCompiledEnd;
                // Prepares the next leg: each object starts again from where it now stands, and
                // the leg is counted for the save. The done flag has to be cleared, or StartMove
                // would refuse.
                if (Int(IO_MultiMover_mi_Done)) {
                    for (int32_t i = 0; i < kN; ++i) {
                        OBJ_tdst_GameObject* o = Moved(i);
                        if (!o) continue;
                        State(i) = kStart;
                        Progress(i) = 0.0f;
                        Origin(i) = Position(o);
                    }
                    ++Int(IO_MultiMover_mi_MoveCount);
                    Int(IO_MultiMover_mi_Done) = 0;
                }
            }
            // Also reached by a mover that is not repeatable; there StartMove itself ignores the
            // switch once the move is done or under way.
            StartMove();
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            IO_MultiMover_fn_Save(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_MultiMover_trk_Move() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Mover()) return AI_C_CodeCompiledEnd;
    // Stays true unless a slot still has work. Empty and arrived slots do not clear it, so a mover
    // with no live objects finishes on its first run.
    bool all = true;
    const float now = Now();
    for (int32_t i = 0; i < kN; ++i) {
        OBJ_tdst_GameObject* o = Moved(i);
        if (!o) continue;
        int32_t& state = State(i);
        // The first run plays the start sounds and moves nothing. The clock has been running since
        // StartMove, so the next run also covers the time spent here.
        if (state == kStart) {
            Play(o, IO_MultiMover_ms_Start_Data, IO_MultiMover_mi_StartFamily, i);
            Play(o, IO_MultiMover_ms_Start2_Data, IO_MultiMover_mi_Start2Family, i);
            state = kMoving;
            all = false;
            continue;
        }
        if (state == kArrived) continue;
        const float duration = Elem<float>(IO_MultiMover_mf_Duration_Data, i);
        // No time to take: the object is at its end at once.
        float t = duration > 0.0f ? (now - Float(IO_MultiMover_mf_StartTime)) / duration : 1.0f;
        // Started at 10 with a duration of 4, a time of 11 gives 0.25. The upper limit makes the
        // object stop exactly at its end after a long frame.
        t = std::clamp(t, 0.0f, 1.0f);
        const MATH_tdst_Vector d = Direction(i);
        const int32_t mode = Word(IO_MultiMover_mi_Mode, i);
        if (mode == 0) {
            // The direction is in the object's own axes. The place is worked out from the origin
            // each time rather than added to the last one, so errors do not build up: at 0.25 with
            // distance 8 the object is 2 units out.
            const MATH_tdst_Vector local = Scale(d, t * Distance(i));
            MATH_tdst_Vector world{};
            AI_EvalFunc_MATHVecLocalToGlobal_C(o, &local, &world);
            const MATH_tdst_Vector& origin = Origin(i);
            const MATH_tdst_Vector at{origin.x + world.x, origin.y + world.y, origin.z + world.z};
            AI_EvalFunc_OBJPosSet_C(o, &at);
            AI_EvalFunc_COLPrevMatrixPosSet_C(o, &at);
        } else if (mode == 1) {
            // Rotation is applied in steps, so only the share since the last run is turned. From
            // 0.25 to 0.5 of an angle of 1.571 that is about 0.393, and the steps add up to the
            // full angle.
            if (!IsNull(d)) AI_EvalFunc_OBJRotateAxis_C(o, &d, (t - Progress(i)) * Angle(i));
        } else {
            // The slot still runs through its time and arrives, so an unknown mode cannot keep the
            // mover from finishing.
            AI_DiagTrace(0, "IO_MultiMover : unknown mode");
        }
        // Must follow the rotation, which needs the previous share.
        Progress(i) = t;
        if (t >= 1.0f) {
            Play(o, IO_MultiMover_ms_End_Data, IO_MultiMover_mi_EndFamily, i);
            // The object is now at its end, so these marks fall on the cells there, while the one
            // made in Init was at the starting place.
            if (Word(IO_MultiMover_mi_GridFlagA, i) == 1) MarkGrid(o, Word(IO_MultiMover_mi_GridValueA, i));
            if (Word(IO_MultiMover_mi_GridFlagB, i) == 1) MarkGrid(o, Word(IO_MultiMover_mi_GridValueB, i));
            state = kArrived;
        } else {
            all = false;
        }
    }
    // Reached in the same run in which the last slot arrives. Clearing track 2 also makes
    // MoveTrackRuns false, which lets a repeatable mover accept its next switch.
    if (all) {
        Int(IO_MultiMover_mi_Done) = 1;
        AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
        AI_EvalFunc_AITrackClear_C(2);
    }
    return AI_C_CodeCompiledEnd;
}
