/*
 * Opens and closes a gate by sliding it between two places or turning it between two sights. Setup
 * records the shut and open ends, Init restores the saved state and starts the message track, and
 * messages change mi_State or set flags that the main track acts on. The main track goes through 0
 * shut, 4 and 5 opening, 6 open, 1 and 2 closing, 3 just shut, then back to 0, where it clears
 * itself. mf_Start times the opening, the hold and the closing in turn, so a change of phase has
 * to set it.
 */
#include "GameScripts/LevelContent/IO_Gate.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_AckSent", IO_Gate_mi_AckSent, T::Int},
    {"mi_Released", IO_Gate_mi_Released, T::Int},
    {"mi_Disabled", IO_Gate_mi_Disabled, T::Int},
    {"mi_State", IO_Gate_mi_State, T::Int},
    {"mf_Start", IO_Gate_mf_Start, T::Float},
    {"mi_Restart", IO_Gate_mi_Restart, T::Int},
    {"mv_GridDirection", IO_Gate_mv_GridDirection, T::Vector},
    {"mi_ColOpen", IO_Gate_mi_ColOpen, T::Int},
    {"mi_ColOpening", IO_Gate_mi_ColOpening, T::Int},
    {"mf_Hold", IO_Gate_mf_Hold, T::Float},
    {"ms_Open", IO_Gate_ms_Open, T::SoundEvent},
    {"mi_SwitchCollision", IO_Gate_mi_SwitchCollision, T::Int},
    {"mi_GridClosing", IO_Gate_mi_GridClosing, T::Int},
    {"ms_Loop", IO_Gate_ms_Loop, T::SoundEvent},
    {"mh_ClosingStart", IO_Gate_mh_ClosingStart, T::Int, 0, 0, Init(-1)},
    {"ms_Start", IO_Gate_ms_Start, T::SoundEvent},
    {"mi_Event", IO_Gate_mi_Event, T::Int, 0, 0, Init(-1)},
    {"mi_TakesPart", IO_Gate_mi_TakesPart, T::Int, 0, 0, Init(1)},
    {"mh_Shut", IO_Gate_mh_Shut, T::Int, 0, 0, Init(-1)},
    {"mi_OpenAtStart", IO_Gate_mi_OpenAtStart, T::Int},
    {"mi_PlateActivated", IO_Gate_mi_PlateActivated, T::Int},
    {"mi_ColShut", IO_Gate_mi_ColShut, T::Int},
    {"mv_Axis", IO_Gate_mv_Axis, T::Vector},
    {"ms_ClosingStart", IO_Gate_ms_ClosingStart, T::SoundEvent},
    {"mi_ShutMode", IO_Gate_mi_ShutMode, T::Int},
    {"mv_Open", IO_Gate_mv_Open, T::Vector},
    {"mv_WorldOffset", IO_Gate_mv_WorldOffset, T::Vector},
    {"mi_OpenMode", IO_Gate_mi_OpenMode, T::Int},
    {"mf_Angle", IO_Gate_mf_Angle, T::Float},
    {"mi_GridMode", IO_Gate_mi_GridMode, T::Int},
    {"mh_ClosingLoop", IO_Gate_mh_ClosingLoop, T::Int, 0, 0, Init(-1)},
    {"mi_AckAfterHold", IO_Gate_mi_AckAfterHold, T::Int},
    {"mv_LocalOffset", IO_Gate_mv_LocalOffset, T::Vector},
    {"mf_GridHalfLength", IO_Gate_mf_GridHalfLength, T::Float},
    {"mi_GridOpening", IO_Gate_mi_GridOpening, T::Int},
    {"mo_Activators_0", IO_Gate_mo_Activators, T::Object},
    {"mo_Activators_1", IO_Gate_mo_Activators + 4, T::Object},
    {"mk_owner", IO_Gate_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mi_HeldOpen", IO_Gate_mi_HeldOpen, T::Int},
    {"mf_CloseDuration", IO_Gate_mf_CloseDuration, T::Float},
    {"mv_Shut", IO_Gate_mv_Shut, T::Vector},
    {"mi_Dust", IO_Gate_mi_Dust, T::Int},
    {"mi_ColClosing", IO_Gate_mi_ColClosing, T::Int},
    {"mi_ClosingStartMode", IO_Gate_mi_ClosingStartMode, T::Int},
    {"mf_OpenDuration", IO_Gate_mf_OpenDuration, T::Float},
    {"mv_GridMin", IO_Gate_mv_GridMin, T::Vector},
    {"mh_Open", IO_Gate_mh_Open, T::Int, 0, 0, Init(-1)},
    {"mv_GridMax", IO_Gate_mv_GridMax, T::Vector},
    {"mi_LoopMode", IO_Gate_mi_LoopMode, T::Int},
    {"mh_OpeningLoop", IO_Gate_mh_OpeningLoop, T::Int, 0, 0, Init(-1)},
    {"ms_Shut", IO_Gate_ms_Shut, T::SoundEvent},
    {"mi_StartMode", IO_Gate_mi_StartMode, T::Int},
    {"mh_Start", IO_Gate_mh_Start, T::Int, 0, 0, Init(-1)},
};
// clang-format on

constexpr int32_t kNone = -1;
constexpr float kGridStep = 0.2f;

constexpr uint32_t kDustSource = 0x870053E8u;

// Positions in kRefs and in g_refs.aul_Values; the enum and the table must keep the same order.
enum : int { kRegistry, kGameState, kDust, kPlateModel, kMessages, kMain, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, kDustSource},
    {AI_REF_Model, IO_Gate_C_Model_Plate},
    {AI_REF_Function, IO_Gate_C_Key_trk_Messages},
    {AI_REF_Function, IO_Gate_C_Key_trk_Main},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

AI_Instance* Gate() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_Gate_C_BufferSize);
}

OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }
uint32_t Activator(int32_t i) { return static_cast<uint32_t>(Elem<int32_t>(IO_Gate_mo_Activators, i)); }

// A gate with neither offset turns instead of sliding. This decides what mv_Shut and mv_Open hold:
// sights for a turning gate, positions for a sliding one.
bool Turning() { return IsNull(Vec(IO_Gate_mv_WorldOffset)) && IsNull(Vec(IO_Gate_mv_LocalOffset)); }

// A kept sound: its handle, or -1 when there is no event.
int32_t PlayKeep(OBJ_tdst_GameObject* me, int32_t mode, int32_t event) {
    if (event == 0) return kNone;
    return AI_EvalFunc_SNDEventPlayKeep_C(me, mode, static_cast<uint32_t>(event));
}

// The handle is forgotten even when sound is off, so a second Stop on the same variable does
// nothing.
void Stop(int32_t offset) {
    int32_t& handle = Int(offset);
    if (handle != kNone && RUXA_IsSoundOn()) RUXA_StopSound(handle, 0.0f);
    handle = kNone;
}

void StartMain() {
    if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
}

MATH_tdst_Vector Blend(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The vector turned about the unit axis by the angle.
MATH_tdst_Vector Rotated(const MATH_tdst_Vector& v, const MATH_tdst_Vector& k, float angle) {
    // Rodrigues' formula: v cos + (k x v) sin + k (k . v)(1 - cos), which holds for a k of length
    // 1. Turning (1, 0, 0) a quarter about (0, 0, 1) gives k x v = (0, 1, 0) and k . v = 0, so the
    // result is (0, 1, 0).
    const float c = std::cos(angle), s = std::sin(angle);
    const MATH_tdst_Vector kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    const float kv = Dot(k, v) * (1.0f - c);
    return {v.x * c + kxv.x * s + k.x * kv, v.y * c + kxv.y * s + k.y * kv, v.z * c + kxv.z * s + k.z * kv};
}

MATH_tdst_Vector WorldAxis(OBJ_tdst_GameObject* me) {
    const MATH_tdst_Vector local = Vec(IO_Gate_mv_Axis);
    MATH_tdst_Vector world{};
    AI_EvalFunc_MATHVecLocalToGlobal_C(me, &local, &world);
    // Rotated needs a unit axis, and the axis in the data need not be one.
    return Normalised(world);
}

// The placement at the fraction t from shut (0) to open (1).
void Place(OBJ_tdst_GameObject* me, float t) {
    if (!Turning()) {
        const MATH_tdst_Vector at = Blend(Vec(IO_Gate_mv_Shut), Vec(IO_Gate_mv_Open), t);
        AI_EvalFunc_OBJPosSet_C(me, &at);
        return;
    }
    // The turning gate's sights share the axis it was set up with: the
    // sight at t is the shut sight turned by t of the angle.
    const MATH_tdst_Vector shut = Vec(IO_Gate_mv_Shut);
    const MATH_tdst_Vector open = Vec(IO_Gate_mv_Open);
    MATH_tdst_Vector axis{shut.y * open.z - shut.z * open.y, shut.z * open.x - shut.x * open.z,
                          shut.x * open.y - shut.y * open.x};
    MATH_tdst_Vector sight = t >= 1.0f ? open : shut;
    // Parallel or opposite sights have a cross product near 0 and so no axis to normalise; the
    // shut sight then stands until t reaches 1.
    if (Length(axis) > 1e-6f && t > 0.0f && t < 1.0f) {
        // Rounding can take the dot product slightly past 1, where acos would give NaN.
        const float full = std::acos(std::clamp(Dot(Normalised(shut), Normalised(open)), -1.0f, 1.0f));
        sight = Rotated(shut, Normalised(axis), full * t);
    }
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &up);
}

// How far the gate stands from shut to open, 0 to 1.
float Progress(OBJ_tdst_GameObject* me) {
    if (!Turning()) {
        // Share of the straight way already covered: 1 unit from shut on a span of 4 gives 0.25.
        // Without a span the gate counts as open, which also avoids a division by 0.
        const float span = Length(Sub(Vec(IO_Gate_mv_Open), Vec(IO_Gate_mv_Shut)));
        if (span <= 0.0f) return 1.0f;
        return std::clamp(Length(Sub(Position(me), Vec(IO_Gate_mv_Shut))) / span, 0.0f, 1.0f);
    }
    // A turning gate without an angle counts as all the way (no division
    // by a zero angle).
    const float angle = Float(IO_Gate_mf_Angle);
    if (angle == 0.0f) return 1.0f;
    // acos gives the turn without its sign, so it is divided by the size of the angle: 0.5 radians
    // from shut with an angle of -2 gives 0.25.
    const float c = std::clamp(Dot(Normalised(Sight(me)), Normalised(Vec(IO_Gate_mv_Shut))), -1.0f, 1.0f);
    return std::clamp(std::acos(c) / std::fabs(angle), 0.0f, 1.0f);
}

// Fraction of the phase since mf_Start, held at 1 once it is over: a start at 10, a duration of 4
// and the time 11 give 0.25. A duration of 0 or less ends the phase on its first run.
float Elapsed(float duration) {
    if (duration <= 0.0f) return 1.0f;
    return std::clamp((Now() - Float(IO_Gate_mf_Start)) / duration, 0.0f, 1.0f);
}

void TellActivators(int32_t id) {
    const AI_Message m = LevelObj_Message(2, id, AI_gpst_CurrentGameObject);
    for (int32_t i = 0; i < 2; ++i)
        if (Activator(i) != 0) LevelObj_Send(Activator(i), m);
}

void Collision(OBJ_tdst_GameObject* me, int32_t flag_offset) { IO_Gate_fn_SetCollision(me, Int(flag_offset)); }

void Activate(const AI_Message& m) {
    const uint32_t sender = RefOf(m.pst_Sender.get());
    // A sender already in a slot is not entered twice, so TellActivators does not send it two
    // messages. A third sender is reported and not kept, but the gate still opens for it.
    if (sender != 0 && Activator(0) != sender && Activator(1) != sender) {
        if (Activator(0) == 0)
            Elem<int32_t>(IO_Gate_mo_Activators, 0) = static_cast<int32_t>(sender);
        else if (Activator(1) == 0)
            Elem<int32_t>(IO_Gate_mo_Activators, 1) = static_cast<int32_t>(sender);
        else
            AI_DiagError("IO Gate: a third activator is not kept");
    }
    // With this flag the open state does not wait for a release, and after the hold it sends
    // message 252 instead of closing by itself.
    if (LevelObj_bModelIs(m.pst_Sender.get(), g_refs.aul_Values[kPlateModel])) Int(IO_Gate_mi_PlateActivated) = 1;
    if (Int(IO_Gate_mi_State) == 3) Int(IO_Gate_mi_State) = 0;
    // A running main track is told through mi_Restart, which it turns into an opening from where
    // the gate stands. Otherwise the track is started and goes on from the present state.
    if (AI_Function* main = Function(kMain); main && AI_EvalFunc_AITrackGet_C(2) == main)
        Int(IO_Gate_mi_Restart) = 1;
    else
        StartMain();
}

// The flag matters only to a held gate; another one closes by its hold time.
void Release() {
    if (Int(IO_Gate_mi_HeldOpen)) Int(IO_Gate_mi_Released) = 1;
}

// Puts a sliding gate straight at the fraction r from shut (0) to open (1), without going through
// the states. A target further from shut than the present place counts as opening. New sounds
// start only in state 6.
void LeverDrive(OBJ_tdst_GameObject* me, float r) {
    const MATH_tdst_Vector target = Blend(Vec(IO_Gate_mv_Shut), Vec(IO_Gate_mv_Open), r);
    const MATH_tdst_Vector here = Position(me);
    int32_t& loop = Int(IO_Gate_mh_ClosingLoop);
    // Starts the loop once and keeps its handle in mh_ClosingLoop; while that is set, further
    // lever messages do not start another.
    auto lever_loop = [&] {
        if (Int(IO_Gate_mi_State) == 6 && loop == kNone && Int(IO_Gate_ms_Open) != 0)
            loop = PlayKeep(me, Int(IO_Gate_mi_LoopMode), Int(IO_Gate_ms_Loop));
    };
    if (AI_VecEqual(&here, &target)) {
        Stop(IO_Gate_mh_OpeningLoop);
        Stop(IO_Gate_mh_ClosingLoop);
        return;
    }
    const MATH_tdst_Vector shut = Vec(IO_Gate_mv_Shut);
    if (Length(Sub(target, shut)) > Length(Sub(here, shut))) {
        if (r != 0.0f && r != 1.0f) lever_loop();
    } else {
        Int(IO_Gate_mh_OpeningLoop) = kNone;
        if (Int(IO_Gate_mi_State) == 6) {
            if (r == 1.0f)
                Int(IO_Gate_mh_ClosingStart) =
                    PlayKeep(me, Int(IO_Gate_mi_ClosingStartMode), Int(IO_Gate_ms_ClosingStart));
            else if (r == 0.0f)
                Int(IO_Gate_mh_Shut) = PlayKeep(me, Int(IO_Gate_mi_ShutMode), Int(IO_Gate_ms_Shut));
            else
                lever_loop();
        }
    }
    AI_EvalFunc_OBJPosSet_C(me, &target);
}

}  // namespace

const AI_tdst_ModelLayout IO_Gate_gst_Layout = {"IO_Gate", 0, IO_Gate_C_BufferSize, kVars};

// Does nothing unless the gate's data asks for switching and the identity flags show a collision
// map. The masks are bits to set, then bits to clear, so -1 in the first place turns all bits on
// and in the second turns them off.
void IO_Gate_fn_SetCollision(OBJ_tdst_GameObject* gate, int32_t on) {
    AI_ProcedureContext context(gate);
    if (!Gate() || !Int(IO_Gate_mi_SwitchCollision)) return;
    if (!(gate->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) return;
    if (on)
        AI_EvalFunc_COLCobFlagsSet_C(gate, -1, 0);
    else
        AI_EvalFunc_COLCobFlagsSet_C(gate, 0, -1);
}

// Writes value into the grid every 0.2 along the line. A length of 1 gives floor(5.0001) + 1 = 6
// marks, from 0 to 1; the small addition keeps a quotient just under 5 from losing the last one. A
// zero vector gives one mark, at the start.
void IO_Gate_fn_MarkGridLine(OBJ_tdst_GameObject* gate, const MATH_tdst_Vector* start, const MATH_tdst_Vector* vector,
                             int32_t value) {
    AI_ProcedureContext context(gate);
    if (!start || !vector || AI_EvalFunc_GRIDCountGet_C() == 0) return;
    const float length = Length(*vector);
    const MATH_tdst_Vector unit = length > 0.0f ? Scale(*vector, 1.0f / length) : MATH_tdst_Vector{0, 0, 0};
    // A bounded count of marks: the last one no further than the line's end.
    const int32_t marks = static_cast<int32_t>(std::floor(length / kGridStep + 1e-4f)) + 1;
    for (int32_t i = 0; i < marks; ++i) {
        const float along = kGridStep * static_cast<float>(i);
        const MATH_tdst_Vector p = {start->x + unit.x * along, start->y + unit.y * along, start->z + unit.z * along};
        if (LevelObj_bOnGrid(p)) AI_EvalFunc_GRIDCellSet_C(&p, value);
    }
}

namespace {

void MarkGrid(OBJ_tdst_GameObject* gate, int32_t value) {
    const int32_t mode = Int(IO_Gate_mi_GridMode);
    if (mode == 1) {
        // The line is centred on the gate: it starts a half length back and runs for two. The
        // direction is normalised first, so only mf_GridHalfLength sets the reach; 1 gives a line
        // of 2 with 11 marks.
        const MATH_tdst_Vector local = Vec(IO_Gate_mv_GridDirection);
        MATH_tdst_Vector world{};
        AI_EvalFunc_MATHVecLocalToGlobal_C(gate, &local, &world);
        const MATH_tdst_Vector direction = Scale(Normalised(world), Float(IO_Gate_mf_GridHalfLength));
        const MATH_tdst_Vector start = Sub(Position(gate), direction);
        const MATH_tdst_Vector line = Scale(direction, 2.0f);
        IO_Gate_fn_MarkGridLine(gate, &start, &line, value);
    } else if (mode == 2 && AI_EvalFunc_GRIDCountGet_C() != 0) {
        const MATH_tdst_Vector a = Vec(IO_Gate_mv_GridMin), b = Vec(IO_Gate_mv_GridMax);
        AI_EvalFunc_GRIDLineTest_C(&a, &b, Int(IO_Gate_mi_GridOpening));
    }
}

}  // namespace

void IO_Gate_fn_MarkGridOpening(OBJ_tdst_GameObject* gate) {
    AI_ProcedureContext context(gate);
    if (Gate()) MarkGrid(gate, Int(IO_Gate_mi_GridOpening));
}

void IO_Gate_fn_MarkGridClosing(OBJ_tdst_GameObject* gate) {
    AI_ProcedureContext context(gate);
    if (Gate()) MarkGrid(gate, Int(IO_Gate_mi_GridClosing));
}

void IO_Gate_fn_SaveState(OBJ_tdst_GameObject* gate) {
    AI_ProcedureContext context(gate);
    if (!Gate()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_Gate_mk_owner)), nullptr)) return;
    int32_t state = Int(IO_Gate_mi_State);
    // The record holds no position, so a moving gate is stored as having arrived: closing as 3,
    // opening as 6.
    if (state == 1 || state == 2)
        state = 3;
    else if (state == 4 || state == 5)
        state = 6;
    if (Int(IO_Gate_mi_PlateActivated)) state = 3;
    // The low four bits hold the state and six single bits the flags. An open gate that is held
    // open gives 6 | 0x200 = 0x206, which RestoreState takes apart again.
    int32_t packed = state & 0xF;
    if (Int(IO_Gate_mi_Released)) packed |= 0x10;
    if (Int(IO_Gate_mi_Restart)) packed |= 0x20;
    if (Int(IO_Gate_mi_Disabled)) packed |= 0x40;
    if (Int(IO_Gate_mi_AckSent)) packed |= 0x80;
    if (Int(IO_Gate_mi_PlateActivated)) packed |= 0x100;
    if (Int(IO_Gate_mi_HeldOpen)) packed |= 0x200;
    LevelObj_StoreInt(packed);
}

// Setup must have run before, as mv_Shut and mv_Open are needed to place an open gate. Without a
// record the gate stays as it is.
void IO_Gate_fn_RestoreState(OBJ_tdst_GameObject* gate) {
    AI_ProcedureContext context(gate);
    if (!Gate()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_Gate_mk_owner)), "The owner key is not set for this object"))
        return;
    int32_t packed = 0;
    if (!LevelObj_bReadInt(&packed)) return;
    Int(IO_Gate_mi_Released) = (packed >> 4) & 1;
    Int(IO_Gate_mi_Restart) = (packed >> 5) & 1;
    Int(IO_Gate_mi_Disabled) = (packed >> 6) & 1;
    Int(IO_Gate_mi_AckSent) = (packed >> 7) & 1;
    Int(IO_Gate_mi_PlateActivated) = (packed >> 8) & 1;
    Int(IO_Gate_mi_HeldOpen) = (packed >> 9) & 1;
    // Only the states a save writes come back; anything else is shut.
    const int32_t state = packed & 0xF;
    Int(IO_Gate_mi_State) = state == 3 || state == 6 ? state : 0;
    if (Int(IO_Gate_mi_State) == 0) return;
    // From state 3 the main track runs the steps after closing once more and so tells the
    // activators; from state 6 it goes on with the hold.
    StartMain();
    if (Int(IO_Gate_mi_State) == 6) {
        Place(gate, 1.0f);
        if (!Turning()) {
            const MATH_tdst_Vector open = Vec(IO_Gate_mv_Open);
            AI_EvalFunc_COLPrevMatrixPosSet_C(gate, &open);
        }
        // The hold starts over, as the time already spent open is not in the record.
        Float(IO_Gate_mf_Start) = Now();
    }
}

// Type 2 carries requests by id: 206 activates, 207 and 251 close a fully open gate, 250 releases
// a held one and 253 goes to the steps after closing. Type 110 orders opening, 111 closing, 213
// with id 1 carries a lever's fraction and 7 with id 1 saves. The main track acts on the new state
// when it next runs.
int32_t IO_Gate_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Gate()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        int32_t& state = Int(IO_Gate_mi_State);
        switch (m.i_Type) {
            case 2:
                if (m.i_Id == 206)
                    Activate(m);
                else if ((m.i_Id == 207 || m.i_Id == 251) && state == 6)
                    state = 1;
                else if (m.i_Id == 250)
                    Int(IO_Gate_mi_Released) = 1;
                else if (m.i_Id == 253)
                    state = 3;
                break;
            // In state 1 the closing has not begun to move the gate, so it returns to open; in
            // state 2 it changes over to opening. In state 0 neither branch applies and the main
            // track opens the gate from the start.
            case 110:
                if (state == 1) {
                    Float(IO_Gate_mf_Start) = Now();  // the hold starts over
                    Stop(IO_Gate_mh_Open);
                    Stop(IO_Gate_mh_ClosingStart);
                    if (Int(IO_Gate_mi_HeldOpen)) Int(IO_Gate_mi_Released) = 0;
                    state = 6;
                } else if (state == 2) {
                    if (Turning()) {
                        AI_DiagError("IO Gate: a turning gate cannot turn back while it moves");
                    } else {
                        // Back-dates the start so that the opening goes on from the present place:
                        // 0.75 open with a duration of 2 puts the start 1.5 back, and Elapsed
                        // gives 0.75.
                        Float(IO_Gate_mf_Start) = Now() - Progress(me) * Float(IO_Gate_mf_OpenDuration);
                        if (Int(IO_Gate_mi_HeldOpen)) Int(IO_Gate_mi_Released) = 0;
                    }
                    state = 5;
                }
                StartMain();
                break;
            // In state 0 the order bars the gate: mi_Disabled makes the main track clear itself
            // before it does anything else. In state 4 the opening has not begun to move it, so it
            // goes to the steps after closing. The last branch includes state 6, where the release
            // lets a held gate close.
            case 111:
                if (state == 0) {
                    Int(IO_Gate_mi_Disabled) = 1;
                } else if (state == 4) {
                    Float(IO_Gate_mf_Start) = Now();
                    Stop(IO_Gate_mh_OpeningLoop);
                    Stop(IO_Gate_mh_Open);
                    Release();
                    state = 3;
                } else if (state == 5) {
                    if (Turning()) {
                        AI_DiagError("IO Gate: a turning gate cannot turn back while it moves");
                    } else {
                        // Closing runs the fraction backwards, so the part already done is 1 -
                        // Progress: 0.25 open with a duration of 4 puts the start 3 back, Elapsed
                        // gives 0.75 and the gate is placed at 0.25.
                        Float(IO_Gate_mf_Start) = Now() - (1.0f - Progress(me)) * Float(IO_Gate_mf_CloseDuration);
                        Release();
                    }
                    state = 2;
                } else {
                    Int(IO_Gate_mi_Released) = 1;
                }
                break;
            case 213:
                if (m.i_Id == 1) LeverDrive(me, m.f_Value1);
                break;
            case 7:
                if (m.i_Id == 1) IO_Gate_fn_SaveState(me);
                break;
            default:
                break;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Gate_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Gate()) return AI_C_CodeCompiledEnd;
    if (Int(IO_Gate_mi_Disabled)) {
        AI_EvalFunc_AITrackClear_C(2);
        return AI_C_CodeCompiledEnd;
    }
    int32_t& state = Int(IO_Gate_mi_State);
    // A request that came while the track ran. A gate in state 4 or 5 is opening already and just
    // drops it; otherwise the start is back-dated by the present progress, so the gate opens from
    // where it stands without a jump.
    if (Int(IO_Gate_mi_Restart)) {
        if (state != 4 && state != 5) {
            Float(IO_Gate_mf_Start) = Now() - Progress(me) * Float(IO_Gate_mf_OpenDuration);
            state = 5;
        }
        Int(IO_Gate_mi_Restart) = 0;
    }
    // One state is handled per run, so a shut gate needs two runs, in 0 and 4, before state 5
    // begins to move it.
    switch (state) {
        case 0:
            Int(IO_Gate_mh_Start) = PlayKeep(me, Int(IO_Gate_mi_StartMode), Int(IO_Gate_ms_Start));
            Collision(me, IO_Gate_mi_ColOpening);
            state = 4;
            break;
        case 4:
            Float(IO_Gate_mf_Start) = Now();
            IO_Gate_fn_MarkGridOpening(me);
            Int(IO_Gate_mh_OpeningLoop) = PlayKeep(me, Int(IO_Gate_mi_LoopMode), Int(IO_Gate_ms_Loop));
            state = 5;
            break;
        case 5: {
            const float t = Elapsed(Float(IO_Gate_mf_OpenDuration));
            Place(me, t);
            if (t >= 1.0f) {
                // From here mf_Start times the hold.
                Float(IO_Gate_mf_Start) = Now();
                Int(IO_Gate_mh_Open) = PlayKeep(me, Int(IO_Gate_mi_OpenMode), Int(IO_Gate_ms_Open));
                if (Int(IO_Gate_mi_Event) != -1) {
                    if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
                        AI_Message n = LevelObj_Message(2, 352, me);
                        n.i_Param = Int(IO_Gate_mi_Event);
                        ObjectRegistry_fn_NotifyListeners(registry, &n);
                    }
                }
                Collision(me, IO_Gate_mi_ColOpen);
                state = 6;
            }
            break;
        }
        case 6: {
            // While the gate is held, the start moves along with the clock, so mf_Hold counts from
            // the release and not from the opening. A plate skips this.
            if (Int(IO_Gate_mi_HeldOpen) && !Int(IO_Gate_mi_Released) && !Int(IO_Gate_mi_PlateActivated)) {
                Float(IO_Gate_mf_Start) = Now();
                break;
            }
            if (!AI_EvalFunc_TIMEElapsed_C(Float(IO_Gate_mf_Start), Float(IO_Gate_mf_Hold))) break;
            // Such a gate does not close on its own. It sends 252 once, to the first activator it
            // has, and stays in state 6 until a message such as 207 or 251 moves it on.
            if (Int(IO_Gate_mi_AckAfterHold) || Int(IO_Gate_mi_PlateActivated)) {
                if (!Int(IO_Gate_mi_AckSent)) {
                    const uint32_t first = Activator(0) != 0 ? Activator(0) : Activator(1);
                    if (first != 0) LevelObj_Send(first, LevelObj_Message(2, 252, me));
                    Int(IO_Gate_mi_AckSent) = 1;
                }
                break;
            }
            state = 1;
            break;
        }
        case 1:
            Int(IO_Gate_mi_AckSent) = 0;
            Float(IO_Gate_mf_Start) = Now();
            IO_Gate_fn_MarkGridClosing(me);
            Collision(me, IO_Gate_mi_ColClosing);
            Int(IO_Gate_mh_ClosingLoop) = PlayKeep(me, Int(IO_Gate_mi_LoopMode), Int(IO_Gate_ms_Loop));
            Int(IO_Gate_mh_ClosingStart) = PlayKeep(me, Int(IO_Gate_mi_ClosingStartMode), Int(IO_Gate_ms_ClosingStart));
            state = 2;
            break;
        case 2: {
            const float t = Elapsed(Float(IO_Gate_mf_CloseDuration));
            // Closing is the opening run backwards: a quarter of the way through, the gate is
            // placed at 0.75.
            Place(me, 1.0f - t);
            if (t >= 1.0f) {
                Int(IO_Gate_mh_Shut) = PlayKeep(me, Int(IO_Gate_mi_ShutMode), Int(IO_Gate_ms_Shut));
                // The effect stands 0.1 in front of the gate along its sight, with its axes turned
                // a quarter about x so that its y points down.
                if (Int(IO_Gate_mi_Dust)) {
                    if (OBJ_tdst_GameObject* dust = Cached(kDust)) {
                        const MATH_tdst_Vector sight = Sight(me), here = Position(me);
                        const MATH_tdst_Vector at{here.x + 0.1f * sight.x, here.y + 0.1f * sight.y,
                                                  here.z + 0.1f * sight.z};
                        const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 0.0f, -1.0f}, z{0.0f, 1.0f, 0.0f};
                        AI_EvalFunc_OBJVisualEntryAdd_C(dust, &at, &x, &y, &z, nullptr);
                    }
                }
                state = 3;
            }
            break;
        }
        // Steps after closing: the activators hear 207, the flags of this opening are cleared and
        // the track removes itself until StartMain sets it again.
        case 3:
            TellActivators(207);
            Collision(me, IO_Gate_mi_ColShut);
            Int(IO_Gate_mi_Released) = 0;
            Int(IO_Gate_mi_Restart) = 0;
            Int(IO_Gate_mi_AckSent) = 0;
            state = 0;
            AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
            AI_EvalFunc_AITrackClear_C(2);
            // Forgets the handle without stopping the sound, so Refresh in state 0 finds nothing
            // to cut and the shut sound can play out.
            Int(IO_Gate_mh_Shut) = kNone;
            break;
        default:
            state = 0;
            break;
    }
    return AI_C_CodeCompiledEnd;
}

// Stops kept sounds from other phases and sets the collision of the present one. It changes no
// state, so it can run at different moments.
int32_t IO_Gate_trk_Refresh() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Gate()) return AI_C_CodeCompiledEnd;
    switch (Int(IO_Gate_mi_State)) {
        case 0:
        case 3:
            if (Int(IO_Gate_mi_State) == 0) Stop(IO_Gate_mh_Shut);
            for (int32_t h : {IO_Gate_mh_OpeningLoop, IO_Gate_mh_Start, IO_Gate_mh_Open, IO_Gate_mh_ClosingStart,
                              IO_Gate_mh_ClosingLoop})
                Stop(h);
            Collision(me, IO_Gate_mi_ColShut);
            break;
        case 4:
        case 5:
            // In state 5 the loop that state 4 started must go on; in state 4 an older one is
            // stopped before a new handle replaces it.
            if (Int(IO_Gate_mi_State) == 4) Stop(IO_Gate_mh_OpeningLoop);
            for (int32_t h : {IO_Gate_mh_Open, IO_Gate_mh_ClosingStart, IO_Gate_mh_ClosingLoop, IO_Gate_mh_Shut})
                Stop(h);
            Collision(me, IO_Gate_mi_ColOpening);
            break;
        case 6:
            // The closing loop and closing start are left alone, since LeverDrive plays into both
            // in state 6.
            for (int32_t h : {IO_Gate_mh_OpeningLoop, IO_Gate_mh_Start, IO_Gate_mh_Shut}) Stop(h);
            Collision(me, IO_Gate_mi_ColOpen);
            break;
        case 1:
        case 2:
            if (Int(IO_Gate_mi_State) == 1) Stop(IO_Gate_mh_OpeningLoop);
            Stop(IO_Gate_mh_Open);
            Stop(IO_Gate_mh_Shut);
            Collision(me, IO_Gate_mi_ColClosing);
            break;
        default:
            break;
    }
    return AI_C_CodeCompiledEnd;
}

// Takes the object's present place or sight as the shut end, so the gate must stand shut when this
// runs, before Init restores an open one.
int32_t IO_Gate_trk_Setup() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_AISortPrioritySet_C(me, 64);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_OBJExtFlagsSet_C(me, 1, 0);
    if (!Gate()) return AI_C_CodeCompiledEnd;
    if (!AI_EvalFunc_OBJExtFlags2Test_C(me, 0x1000)) AI_DiagError("IO Gate: the rewind flag 0x1000 is not set");
    if (static_cast<uint32_t>(Int(IO_Gate_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("IO Gate: The owner key is not set for this object");
    Int(IO_Gate_mi_Disabled) = 0;
    Int(IO_Gate_mi_Released) = 0;
    Int(IO_Gate_mi_Restart) = 0;
    const MATH_tdst_Vector here = Position(me);
    const MATH_tdst_Vector world_offset = Vec(IO_Gate_mv_WorldOffset);
    const MATH_tdst_Vector local_offset = Vec(IO_Gate_mv_LocalOffset);
    // The world offset wins over the local one, and with neither the gate turns, the same split
    // that Turning makes.
    if (!IsNull(world_offset)) {
        Vec(IO_Gate_mv_Shut) = here;
        Vec(IO_Gate_mv_Open) = {here.x + world_offset.x, here.y + world_offset.y, here.z + world_offset.z};
        if (!AI_EvalFunc_OBJExtFlags2Test_C(me, 0x100)) AI_DiagError("IO Gate: the rewind flag 0x100 is not set");
    } else if (IsNull(local_offset)) {
        const MATH_tdst_Vector sight = Sight(me);
        Vec(IO_Gate_mv_Shut) = sight;
        // The angle goes into cos and sin as it is, so mf_Angle is in radians.
        Vec(IO_Gate_mv_Open) = Rotated(sight, WorldAxis(me), Float(IO_Gate_mf_Angle));
        if (!AI_EvalFunc_OBJExtFlags2Test_C(me, 0x200)) AI_DiagError("IO Gate: the rewind flag 0x200 is not set");
    } else {
        Vec(IO_Gate_mv_Shut) = here;
        MATH_tdst_Vector world{};
        AI_EvalFunc_MATHVecLocalToGlobal_C(me, &local_offset, &world);
        Vec(IO_Gate_mv_Open) = {here.x + world.x, here.y + world.y, here.z + world.z};
        if (!AI_EvalFunc_OBJExtFlags2Test_C(me, 0x100)) AI_DiagError("IO Gate: the rewind flag 0x100 is not set");
    }
    if (Int(IO_Gate_mi_GridMode) != 0) {
        MATH_tdst_Vector lo{}, hi{};
        AI_EvalFunc_COLBVLocalMinGet_C(me, &lo);
        AI_EvalFunc_COLBVLocalMaxGet_C(me, &hi);
        Vec(IO_Gate_mv_GridMin) = {here.x + lo.x, here.y + lo.y, here.z + lo.z};
        Vec(IO_Gate_mv_GridMax) = {here.x + hi.x, here.y + hi.y, here.z + hi.z};
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Gate_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Gate()) return AI_C_CodeCompiledEnd;
    IO_Gate_fn_RestoreState(me);
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    // Shut is only the first setting; Refresh then picks the collision for the state that was
    // restored.
    IO_Gate_fn_SetCollision(me, Int(IO_Gate_mi_ColShut));
    IO_Gate_trk_Refresh();
    IO_Gate_fn_MarkGridClosing(me);
    // Such a gate still has its message track from above, but it does not enter the registry or
    // open at the start.
    if (!Int(IO_Gate_mi_TakesPart)) {
        AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
        return AI_C_CodeCompiledEnd;
    }
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry))
            ObjectRegistry_fn_AddWithId(registry, me, Int(IO_Gate_mi_Event));
    }
    if (Int(IO_Gate_mi_OpenAtStart)) {
        // Starting at 4 passes over state 0, and so over its start sound and its change of
        // collision.
        Int(IO_Gate_mi_State) = 4;
        StartMain();
    } else {
        AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
    }
    return AI_C_CodeCompiledEnd;
}

// The save comes first and does not depend on the game state; only leaving the registry does.
int32_t IO_Gate_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Gate()) return AI_C_CodeCompiledEnd;
    IO_Gate_fn_SaveState(me);
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) ObjectRegistry_fn_RemoveWithId(registry, me);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Gate_trk_Save() {
    IO_Gate_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
