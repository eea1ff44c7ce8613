/*
 * Runs waves of copied objects as a small state machine over one variable buffer that the tracks
 * and procedures share. Init puts the tuning ranges in order, draws the number of waves and starts
 * CreateCopies, which fills the copy slots and then hands its track to Run. Run calls LaunchBatch
 * until the wave is out, then Fly until the flight time is up, then either stops or suspends for a
 * pause. LaunchBatch leaves a start point, a heading and two speeds for each copy it places, and
 * Fly works out positions from these and the common flight clock.
 */
#include "GameScripts/LevelContent/BallisticVolley.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;
// The buffer offsets have this count built in: 50 vectors of 12 bytes from 0x1A4 end at 0x3FC,
// where mf_FlightStart begins. Another count means moving the offsets and the buffer size as well.
constexpr int32_t kMax = BallisticVolley_C_MaxCopies;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Launching", BallisticVolley_mi_Launching, T::Int},
    {"mi_NextCopy", BallisticVolley_mi_NextCopy, T::Int},
    {"mf_Speeds", BallisticVolley_mf_Speeds - 8, T::Float, kMax, 2},
    {"mv_Directions", BallisticVolley_mv_Directions - 4, T::Vector, kMax},
    {"mf_FlightStart", BallisticVolley_mf_FlightStart, T::Float},
    {"mi_Flying", BallisticVolley_mi_Flying, T::Int},
    {"mi_WavesDone", BallisticVolley_mi_WavesDone, T::Int},
    {"mi_WavesToDo", BallisticVolley_mi_WavesToDo, T::Int},
    {"mv_Launch", BallisticVolley_mv_Launch - 4, T::Vector, kMax},
    {"mi_WavesMax", BallisticVolley_mi_WavesMax, T::Int},
    {"mi_Copies", BallisticVolley_mi_Copies, T::Int},
    {"ms_FlightOver", BallisticVolley_ms_FlightOver, T::SoundEvent},
    {"ms_SetOut", BallisticVolley_ms_SetOut, T::SoundEvent},
    {"mf_PauseMin", BallisticVolley_mf_PauseMin, T::Float},
    {"mf_FlightTime", BallisticVolley_mf_FlightTime, T::Float},
    {"mf_SpeedMin", BallisticVolley_mf_SpeedMin, T::Float},
    {"mf_SpeedMax", BallisticVolley_mf_SpeedMax, T::Float},
    {"mo_Template", BallisticVolley_mo_Template, T::Object},
    {"mf_PauseMax", BallisticVolley_mf_PauseMax, T::Float},
    {"mf_TiltMax", BallisticVolley_mf_TiltMax, T::Float},
    {"mf_TurnMin", BallisticVolley_mf_TurnMin, T::Float},
    {"mf_LineMin", BallisticVolley_mf_LineMin, T::Float},
    {"mf_LineMax", BallisticVolley_mf_LineMax, T::Float},
    {"mi_WavesMin", BallisticVolley_mi_WavesMin, T::Int},
    {"mo_Copies", BallisticVolley_mo_Copies - 4, T::Object, kMax},
    {"mf_TurnMax", BallisticVolley_mf_TurnMax, T::Float},
    {"mf_TiltMin", BallisticVolley_mf_TiltMin, T::Float},
    {"mf_Gravity", BallisticVolley_mf_Gravity, T::Float},
    {"mi_Endless", BallisticVolley_mi_Endless, T::Int},
};
// clang-format on

constexpr float kDegree = 0.017453f;
constexpr float kGravity = 9.81f;
constexpr int32_t kSoundFamily = 2;
// The resume number of the pause between waves.
constexpr uintptr_t kWoken = 7;

// These number the entries of kRefs and of the cached values, so both lists must keep the same
// order.
enum : int { kRun, kRemove, kCreate, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, BallisticVolley_C_Key_trk_Run},
    {AI_REF_Function, BallisticVolley_C_Key_trk_Remove},
    {AI_REF_Function, BallisticVolley_C_Key_trk_CreateCopies},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the function references before it returns the variables, so code that reads g_refs
// calls this first. Callers stop when it returns null.
AI_Instance* Volley() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(BallisticVolley_C_BufferSize);
}

// The clamp keeps loops inside the 50 slots whatever the stored number is: 60 counts as 50, and -3
// as 0.
int32_t Count() { return std::clamp(Int(BallisticVolley_mi_Copies), 0, kMax); }
// Slots hold references, not pointers, and are resolved anew at each use. Callers must skip a slot
// that gives null.
OBJ_tdst_GameObject* Copy(int32_t i) {
    return AI_pst_LiveObject(static_cast<uint32_t>(Elem<int32_t>(BallisticVolley_mo_Copies, i)));
}
float& Speed(int32_t i, int32_t row) { return aivars::Elem2<float>(BallisticVolley_mf_Speeds, kMax, i, row); }
MATH_tdst_Vector& Direction(int32_t i) { return Elem<MATH_tdst_Vector>(BallisticVolley_mv_Directions, i); }
MATH_tdst_Vector& Launch(int32_t i) { return Elem<MATH_tdst_Vector>(BallisticVolley_mv_Launch, i); }

// An event of 0 means that no sound is set, and nothing is played.
void Sound(OBJ_tdst_GameObject* me, int32_t offset) {
    const uint32_t event = static_cast<uint32_t>(Int(offset));
    if (event != 0) AI_EvalFunc_SNDEventPlay_C(me, kSoundFamily, event);
}

// The minimum is settled first because the maximum is then raised to it: -5 and -2 become 0 and 0,
// while 4 and 1 become 4 and 4.
void ClampRange(int32_t min, int32_t max) {
    Float(min) = std::max(Float(min), 0.0f);
    Float(max) = std::max(Float(max), Float(min));
}

MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

const AI_tdst_ModelLayout BallisticVolley_gst_Layout = {"BallisticVolley", 0, BallisticVolley_C_BufferSize, kVars};

// Places up to five copies, starting at mi_NextCopy. Twelve copies take three calls (5, 5, 2), and
// the third starts the flight. A count that divides by five needs one more call, which places
// nothing and only starts the flight: with ten copies that is the third.
void BallisticVolley_fn_LaunchBatch(OBJ_tdst_GameObject* volley) {
    AI_ProcedureContext context(volley);
    if (!Volley()) return;
    const int32_t count = Count();
    const int32_t next = std::clamp(Int(BallisticVolley_mi_NextCopy), 0, count);
    int32_t batch = BallisticVolley_C_Batch;
    if (count - next < BallisticVolley_C_Batch) {
        // The rest (none included) is the wave's last batch: its flight starts.
        batch = count - next;
        Int(BallisticVolley_mi_Launching) = 0;
        // One start time serves the whole wave, so copies placed in earlier batches do not get
        // ahead of the last ones.
        Float(BallisticVolley_mf_FlightStart) = Now();
        Int(BallisticVolley_mi_Flying) = 1;
        Sound(volley, BallisticVolley_ms_SetOut);
    }
    // Drawn anew at each call, so the batches of one wave can be spaced differently unless the two
    // limits are equal.
    const float length =
        AI_EvalFunc_MATHRandFloat_C(Float(BallisticVolley_mf_LineMin), Float(BallisticVolley_mf_LineMax));
    MATH_tdst_Vector x_axis{};
    const MATH_tdst_Vector unit_x{1.0f, 0.0f, 0.0f};
    AI_EvalFunc_MATHVecLocalToGlobal_C(volley, &unit_x, &x_axis);
    // A one-copy volley puts its copy at its own position rather than divide
    // the line by no gaps.
    const float spacing = count > 1 ? length / static_cast<float>(count - 1) : 0.0f;
    MATH_tdst_Vector start = Position(volley);
    // Moves back half the length so that the line is centred on the volley: five copies on a
    // length of 8 stand at -4, -2, 0, 2 and 4 along its X axis.
    if (count > 1) start = Sub(start, Scale(x_axis, length * 0.5f));
    const MATH_tdst_Vector sight = Sight(volley);
    // The angle from the sight's horizontal part up to the sight.
    const MATH_tdst_Vector flat = Normalised(Horizontal(sight));
    const float pitch = std::atan2(Length(Cross(flat, sight)), Dot(flat, sight));
    MATH_tdst_Vector banking{};
    AI_EvalFunc_OBJAxisZGet_C(volley, &banking);
    for (int32_t i = next; i < next + batch; ++i) {
        OBJ_tdst_GameObject* copy = Copy(i);
        if (!copy) continue;
        // The turns below are local and add to the present orientation. A reused copy still faces
        // the way its last flight left it, so it must first be lined up with the volley.
        AI_EvalFunc_OBJSightBankingSet_C(copy, &sight, &banking);
        const MATH_tdst_Vector at = {start.x + x_axis.x * (i * spacing), start.y + x_axis.y * (i * spacing),
                                     start.z + x_axis.z * (i * spacing)};
        AI_EvalFunc_OBJPosSet_C(copy, &at);
        // Kept as the origin of the path, since Fly measures from here and not from the copy's
        // current position.
        Launch(i) = at;
        const float turn =
            AI_EvalFunc_MATHRandFloat_C(Float(BallisticVolley_mf_TurnMin), Float(BallisticVolley_mf_TurnMax));
        AI_EvalFunc_OBJRotateLocalZ_C(copy, turn * kDegree);
        // The heading is read after the turn but before the tilt, so it is purely horizontal. The
        // climb goes into the vertical speed instead.
        Direction(i) = Normalised(Horizontal(Sight(copy)));
        const float tilt =
            AI_EvalFunc_MATHRandFloat_C(Float(BallisticVolley_mf_TiltMin), Float(BallisticVolley_mf_TiltMax)) *
            kDegree;
        AI_EvalFunc_OBJRotateLocalX_C(copy, tilt);
        const float v =
            AI_EvalFunc_MATHRandFloat_C(Float(BallisticVolley_mf_SpeedMin), Float(BallisticVolley_mf_SpeedMax));
        // Splits the speed by the total climb angle, the volley's own pitch plus the tilt. At 10
        // units per second with a pitch of 10 degrees and a tilt of 20, this gives about 8.66
        // horizontal and 5 vertical.
        Speed(i, 0) = std::cos(tilt + pitch) * v;
        Speed(i, 1) = std::sin(tilt + pitch) * v;
    }
    // Slots without a live copy count as done too, so an empty slot cannot hold up the wave.
    Int(BallisticVolley_mi_NextCopy) = next + batch;
}

// Computes positions directly from the time since the flight began instead of adding up steps, so
// the path does not depend on the frame rate and no error builds up.
void BallisticVolley_fn_Fly(OBJ_tdst_GameObject* volley) {
    AI_ProcedureContext context(volley);
    if (!Volley()) return;
    const float e = Now() - Float(BallisticVolley_mf_FlightStart);
    // The fall is half of g times the time squared: with a gravity factor of 1 it is 19.62 after 2
    // seconds.
    const float drop = Float(BallisticVolley_mf_Gravity) * kGravity * e * e * 0.5f;
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) {
        OBJ_tdst_GameObject* copy = Copy(i);
        if (!copy) continue;
        const MATH_tdst_Vector from = Position(copy);
        const MATH_tdst_Vector& launch = Launch(i);
        const MATH_tdst_Vector& d = Direction(i);
        const float h = e * Speed(i, 0);
        const MATH_tdst_Vector at{launch.x + d.x * h, launch.y + d.y * h, launch.z + e * Speed(i, 1) - drop};
        AI_EvalFunc_OBJPosSet_C(copy, &at);
        const MATH_tdst_Vector moved = Sub(at, from);
        // A copy that has not moved gives no direction to face, so it keeps its orientation.
        if (!IsNull(moved)) {
            const MATH_tdst_Vector sight = Normalised(moved);
            const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
            if (!IsNull(sight)) AI_EvalFunc_OBJSightBankingSet_C(copy, &sight, &up);
        }
    }
}

int32_t BallisticVolley_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Volley()) return AI_C_CodeCompiledEnd;
    Int(BallisticVolley_mi_WavesDone) = 0;
    Int(BallisticVolley_mi_NextCopy) = 0;
    ClampRange(BallisticVolley_mf_LineMin, BallisticVolley_mf_LineMax);
    Int(BallisticVolley_mi_WavesMin) = std::max(Int(BallisticVolley_mi_WavesMin), 0);
    Int(BallisticVolley_mi_WavesMax) = std::max(Int(BallisticVolley_mi_WavesMax), Int(BallisticVolley_mi_WavesMin));
    ClampRange(BallisticVolley_mf_PauseMin, BallisticVolley_mf_PauseMax);
    ClampRange(BallisticVolley_mf_SpeedMin, BallisticVolley_mf_SpeedMax);
    ClampRange(BallisticVolley_mf_TurnMin, BallisticVolley_mf_TurnMax);
    ClampRange(BallisticVolley_mf_TiltMin, BallisticVolley_mf_TiltMax);
    // The draw comes after the limits are put in order. Endless volleys store -1, which Run does
    // not compare.
    Int(BallisticVolley_mi_WavesToDo) =
        Int(BallisticVolley_mi_Endless)
            ? -1
            : AI_EvalFunc_MATHRandInt_C(Int(BallisticVolley_mi_WavesMin), Int(BallisticVolley_mi_WavesMax));
    Int(BallisticVolley_mi_Launching) = 1;
    // Has no effect while mi_Launching is set, because Run tests that flag first.
    Int(BallisticVolley_mi_Flying) = 1;
    if (Int(BallisticVolley_mi_Copies) < 1) AI_DiagError("BallisticVolley : The number of copies is below 1");
    if (AI_Function* remove = ModelFunction(g_refs.aul_Values[kRemove]))
        AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, remove);
    // Copies must exist before the first wave, so the track begins with CreateCopies and not with
    // Run.
    if (AI_Function* create = ModelFunction(g_refs.aul_Values[kCreate])) AI_EvalFunc_AITrackSet_C(2, create);
    return AI_C_CodeCompiledEnd;
}

int32_t BallisticVolley_trk_CreateCopies() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Volley()) return AI_C_CodeCompiledEnd;
    if (Int(BallisticVolley_mi_Copies) > kMax) {
        AI_DiagError("BallisticVolley : More than 50 copies");
        Int(BallisticVolley_mi_Copies) = kMax;
    }
    // All 50 slots are emptied, not just those in use, so a missing template or a failed copy
    // leaves 0 rather than an old reference.
    for (int32_t i = 0; i < kMax; ++i) Elem<int32_t>(BallisticVolley_mo_Copies, i) = 0;
    OBJ_tdst_GameObject* model =
        AI_pst_LiveObject(AI_MainActorResolve(static_cast<uint32_t>(Ref(BallisticVolley_mo_Template))));
    if (model) {
        const MATH_tdst_Vector sight = Sight(me);
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJSightBankingSet_C(model, &sight, &up);
        const MATH_tdst_Vector at = Position(model);
        const int32_t count = Count();
        for (int32_t i = 0; i < count; ++i) {
            OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(model, &at, nullptr);
            if (!copy) continue;
            AI_EvalFunc_OBJWorldReset_C(copy);
            Elem<int32_t>(BallisticVolley_mo_Copies, i) = static_cast<int32_t>(RefOf(copy));
        }
    }
    // Run starts even when no copy was made; the waves then pass with empty slots.
    if (AI_Function* run = ModelFunction(g_refs.aul_Values[kRun])) AI_EvalFunc_AITrackCurChange_C(run);
    return AI_C_CodeCompiledEnd;
}

int32_t BallisticVolley_trk_Run() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Volley()) return AI_C_CodeCompiledEnd;
    uintptr_t* mark = AI_gpul_CurrentNodeHolder;
    // The mark tells the pass that follows a pause from an ordinary one. It is cleared at once, or
    // the next pass would start the wave over again.
    if (mark && *mark == kWoken) {
        *mark = 0;
        Int(BallisticVolley_mi_Launching) = 1;
        Int(BallisticVolley_mi_NextCopy) = 0;
    }
    // The copies set out wait at their places until the whole wave is out.
    if (Int(BallisticVolley_mi_Launching)) {
        BallisticVolley_fn_LaunchBatch(me);
        return AI_C_CodeCompiledEnd;
    }
    if (Int(BallisticVolley_mi_Flying)) {
        if (Now() < Float(BallisticVolley_mf_FlightStart) + Float(BallisticVolley_mf_FlightTime)) {
            BallisticVolley_fn_Fly(me);
            return AI_C_CodeCompiledEnd;
        }
        // Cleared before the pause so that the end of the flight is handled once. Nothing here
        // moves the copies again until the next wave puts them back on the line.
        Int(BallisticVolley_mi_Flying) = 0;
        Sound(me, BallisticVolley_ms_FlightOver);
    }
    if (!Int(BallisticVolley_mi_Endless)) {
        // At least one wave, and exactly the drawn number when it is 1 or more.
        if (++Int(BallisticVolley_mi_WavesDone) >= Int(BallisticVolley_mi_WavesToDo)) {
            // Ends the track but leaves the copies in place; destroying them is left to Remove.
            AI_EvalFunc_AITrackCurClear_C();
            return AI_C_CodeCompiledEnd;
        }
    }
    // Set before suspending, so that the resumed pass launches a new wave from copy 0.
    if (mark) *mark = kWoken;
    AI_EvalFunc_AITrackDelaySet_C(
        AI_EvalFunc_MATHRandFloat_C(Float(BallisticVolley_mf_PauseMin), Float(BallisticVolley_mf_PauseMax)));
    return AI_C_CodeSuspend;
}

int32_t BallisticVolley_trk_Remove() {
    if (!Volley()) return AI_C_CodeCompiledEnd;
    const int32_t count = Count();
    for (int32_t i = 0; i < count; ++i) {
        OBJ_tdst_GameObject* copy = Copy(i);
        if (!copy) continue;
        // The slot is emptied before the destroy call because that call's code may end this
        // function early. A further call then passes over this slot and goes on with the next
        // copy.
        Elem<int32_t>(BallisticVolley_mo_Copies, i) = 0;
        const int32_t code = AI_EvalFunc_OBJDestroy_C(copy);
        if (code != AI_C_CodeCompiledEnd) return code;
    }
    return AI_C_CodeCompiledEnd;
}
