/*
 * Drives two timed level models. The cyclic system switches a list of objects, sounds and a camera
 * effect on and off in phases of random length; the staged reveal shows listed objects one by one,
 * each after its own delay. In both, a message track takes start, stop and save messages, and a
 * start puts the timed function on track 4, where each call compares the current time with times
 * kept in the instance buffer. The two share the reference cache, the show and hide helpers and
 * the load procedure, so a change to those affects both.
 */
#include "GameScripts/LevelContent/CyclicSystem.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kCyclicVars[] = {
    {"mf_TotalTime", CyclicSystem_mf_TotalTime, T::Float},
    {"mi_BeginOn", CyclicSystem_mi_BeginOn, T::Int},
    {"mi_RampArmed", CyclicSystem_mi_RampArmed, T::Int},
    {"mf_FirstDelay", CyclicSystem_mf_FirstDelay, T::Float},
    {"mi_On", CyclicSystem_mi_On, T::Int},
    {"mf_PhaseStart", CyclicSystem_mf_PhaseStart, T::Float},
    {"mf_ActivationTime", CyclicSystem_mf_ActivationTime, T::Float},
    {"mf_OffLength", CyclicSystem_mf_OffLength, T::Float},
    {"mi_Activated", CyclicSystem_mi_Activated, T::Int},
    {"mf_RampValue", CyclicSystem_mf_RampValue, T::Float},
    {"mf_OnLength", CyclicSystem_mf_OnLength, T::Float},
    {"mf_OnMin", CyclicSystem_mf_OnMin, T::Float},
    {"mi_SoundCount", CyclicSystem_mi_SoundCount, T::Int},
    {"mi_UseFirstDelay", CyclicSystem_mi_UseFirstDelay, T::Int},
    {"mf_FirstDelayMax", CyclicSystem_mf_FirstDelayMax, T::Float},
    {"mi_UseCamera", CyclicSystem_mi_UseCamera, T::Int},
    {"mf_OnMax", CyclicSystem_mf_OnMax, T::Float},
    {"mf_CameraJitter", CyclicSystem_mf_CameraJitter, T::Float},
    {"mo_List", CyclicSystem_mo_List - 4, T::Object, CyclicSystem_C_Slots},
    {"mi_LimitTotal", CyclicSystem_mi_LimitTotal, T::Int},
    {"ms_OnSounds", CyclicSystem_ms_OnSounds - 4, T::SoundEvent, CyclicSystem_C_Sounds},
    {"mi_RampLevel", CyclicSystem_mi_RampLevel, T::Int},
    {"mf_FirstDelayMin", CyclicSystem_mf_FirstDelayMin, T::Float},
    {"mk_owner", CyclicSystem_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_ShowHide", CyclicSystem_mi_ShowHide, T::Int},
    {"mf_RampUp", CyclicSystem_mf_RampUp, T::Float},
    {"mi_ListCount", CyclicSystem_mi_ListCount, T::Int},
    {"ms_OffSounds", CyclicSystem_ms_OffSounds - 4, T::SoundEvent, CyclicSystem_C_Sounds},
    {"mf_TotalMin", CyclicSystem_mf_TotalMin, T::Float},
    {"mf_TotalMax", CyclicSystem_mf_TotalMax, T::Float},
    {"mf_CameraMin", CyclicSystem_mf_CameraMin, T::Float},
    {"mf_OffMin", CyclicSystem_mf_OffMin, T::Float},
    {"mf_CameraRoll", CyclicSystem_mf_CameraRoll, T::Float},
    {"mi_StartAtOnce", CyclicSystem_mi_StartAtOnce, T::Int},
    {"mi_PlaySounds", CyclicSystem_mi_PlaySounds, T::Int},
    {"mf_RampDown", CyclicSystem_mf_RampDown, T::Float},
    {"mf_CameraMax", CyclicSystem_mf_CameraMax, T::Float},
    {"mi_UseRamp", CyclicSystem_mi_UseRamp, T::Int},
    {"mf_OffMax", CyclicSystem_mf_OffMax, T::Float},
    {"mi_SecondRamp", CyclicSystem_mi_SecondRamp, T::Int},
};
// The array constants point at the first element, as the Elem calls need, so the table takes 4 off
// to name the dimension word.
const AI_tdst_LayoutVar kRevealVars[] = {
    {"mi_PulsePending", StagedReveal_mi_PulsePending, T::Int},
    {"mf_ActivationTime", StagedReveal_mf_ActivationTime, T::Float},
    {"mi_Shown", StagedReveal_mi_Shown - 4, T::Int, CyclicSystem_C_Slots},
    {"mo_Objects", StagedReveal_mo_Objects - 4, T::Object, CyclicSystem_C_Slots},
    {"mf_Delays", StagedReveal_mf_Delays - 4, T::Float, CyclicSystem_C_Slots},
    {"mf_CameraJitter", StagedReveal_mf_CameraJitter, T::Float},
    {"mf_CameraRoll", StagedReveal_mf_CameraRoll, T::Float},
    {"mi_NoList", StagedReveal_mi_NoList, T::Int},
    {"mk_owner", StagedReveal_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mf_CameraRampIn", StagedReveal_mf_CameraRampIn, T::Float},
    {"mi_Count", StagedReveal_mi_Count, T::Int},
    {"mi_StillToShow", StagedReveal_mi_StillToShow, T::Int},
    {"mi_Started", StagedReveal_mi_Started, T::Int},
    {"mi_Restartable", StagedReveal_mi_Restartable, T::Int},
    {"mf_Duration", StagedReveal_mf_Duration, T::Float},
    {"mi_CameraPending", StagedReveal_mi_CameraPending, T::Int},
    {"mf_CameraRampOut", StagedReveal_mf_CameraRampOut, T::Float},
    {"mi_Strength", StagedReveal_mi_Strength, T::Int},
};
// clang-format on

constexpr const char* kNoOwner = "CyclicSystem : The owner key is not set for this object";
constexpr const char* kEmptySlot = "Invalid object!   Make sure that there is no empty slots in the system list";
// Sounds of both groups play in the effects family.
constexpr int32_t kEffectsFamily = 2;
// The most a pulse strength of the data may be; a set strength gets 100 more.
constexpr int32_t kStrengthMax = 155;
constexpr int32_t kStrengthBase = 100;

// Indices into kRefs and the cached values, for both models; the order must match the table below.
enum : int { kCamera, kRumble, kCycle, kReveal, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, CyclicSystem_C_CameraKey},
    {AI_REF_GameObject, StagedReveal_C_RumbleKey},
    {AI_REF_Function, CyclicSystem_C_Key_trk_Cycle},
    {AI_REF_Function, StagedReveal_C_Key_trk_Reveal},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Every cyclic entry point goes through here first: it refreshes the shared cache and gives null
// if the current object has no usable buffer.
AI_Instance* System() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(CyclicSystem_C_BufferSize);
}
// The same for the staged reveal, which differs only in the buffer size asked for.
AI_Instance* Reveal() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(StagedReveal_C_BufferSize);
}
OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }

// A start is either a plain message of type 110 or type 2 with id 206. The stop test below follows
// the same pattern with 111 and 207.
bool IsStart(const AI_Message& m) { return m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206); }
bool IsStop(const AI_Message& m) { return m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207); }

float Random(float a, float b) { return AI_EvalFunc_MATHRandFloat_C(a, b); }

// Resolves the slot's word first and then asks for the live object, so null can come back even
// from a slot that is not zero.
OBJ_tdst_GameObject* ListObject(int32_t list, int32_t i) {
    return AI_pst_LiveObject(AI_MainActorResolve(static_cast<uint32_t>(Elem<int32_t>(list, i))));
}

// Hidden as at set-up: visual hidden, first frame of animation kept off.
void HideAtSetUp(OBJ_tdst_GameObject* o) {
    AI_EvalFunc_OBJVisualFlagsSet_C(o, 0x40000, 64);
    AI_EvalFunc_OBJVisualFlags2Set_C(o, 8, 0);
}
// Passes the two masks of HideAtSetUp in exchanged order, which undoes that change; the second
// flag word is not touched.
void Show(OBJ_tdst_GameObject* o) { AI_EvalFunc_OBJVisualFlagsSet_C(o, 64, 0x40000); }
void Hide(OBJ_tdst_GameObject* o) {
    AI_EvalFunc_OBJVisualFlagsSet_C(o, 0x40000, 0);
    AI_EvalFunc_OBJVisualFlags2Set_C(o, 64, 0);
}

// A range given the wrong way round, or below 0, is made valid.
void ClampRange(int32_t min, int32_t max) {
    // The minimum is mended first because the maximum is measured against it: (5, 2) becomes (5,
    // 5) and (-3, -1) becomes (0, 0).
    Float(min) = std::max(Float(min), 0.0f);
    Float(max) = std::max(Float(max), Float(min));
}

// Must run before Prepare and trk_Cycle draw random values from these ranges.
void ClampRanges() {
    ClampRange(CyclicSystem_mf_FirstDelayMin, CyclicSystem_mf_FirstDelayMax);
    ClampRange(CyclicSystem_mf_OffMin, CyclicSystem_mf_OffMax);
    ClampRange(CyclicSystem_mf_OnMin, CyclicSystem_mf_OnMax);
    ClampRange(CyclicSystem_mf_TotalMin, CyclicSystem_mf_TotalMax);
    // A camera factor of 0 or less would cancel or reverse the effect, so it becomes 1, which
    // leaves roll and jitter unscaled. Written as a negated test, it also catches a value that is
    // not a number.
    if (!(Float(CyclicSystem_mf_CameraMin) > 0.0f)) Float(CyclicSystem_mf_CameraMin) = 1.0f;
    Float(CyclicSystem_mf_CameraMax) = std::max(Float(CyclicSystem_mf_CameraMax), Float(CyclicSystem_mf_CameraMin));
    Int(CyclicSystem_mi_SecondRamp) = std::max(Int(CyclicSystem_mi_SecondRamp), 0);
    Int(CyclicSystem_mi_RampLevel) = std::max(Int(CyclicSystem_mi_RampLevel), 0);
}

// Returns the system to a state in which the next cycle call begins an on phase. The list count is
// 0 afterwards, so ForListed reaches nothing until Prepare has counted again.
void ResetState() {
    Int(CyclicSystem_mi_ListCount) = 0;
    Float(CyclicSystem_mf_RampValue) = 0.0f;
    Int(CyclicSystem_mi_Activated) = 0;
    Int(CyclicSystem_mi_On) = 0;
    Int(CyclicSystem_mi_BeginOn) = 1;
}

// Counts the filled slots and draws the total time and first delay. It runs at set-up and again
// after each stop, so a restarted system gets newly drawn times.
void Prepare(OBJ_tdst_GameObject* me) {
    int32_t count = 0;
    for (int32_t i = 0; i < CyclicSystem_C_Slots; ++i)
        if (Elem<int32_t>(CyclicSystem_mo_List, i) != 0) ++count;
    int32_t sounds = 0;
    for (int32_t i = 0; i < CyclicSystem_C_Sounds; ++i)
        if (Elem<int32_t>(CyclicSystem_ms_OnSounds, i) != 0) ++sounds;
    // Taken from the on sounds alone; PlaySounds uses it as the number of slots to visit for
    // either group.
    Int(CyclicSystem_mi_SoundCount) = sounds;
    // A system with an empty list works on its own object. The reference is written into slot 0,
    // so later counts find it there.
    if (count == 0) {
        Elem<int32_t>(CyclicSystem_mo_List, 0) = static_cast<int32_t>(RefOf(me));
        count = 1;
    }
    Int(CyclicSystem_mi_ListCount) = count;
    Float(CyclicSystem_mf_TotalTime) = Random(Float(CyclicSystem_mf_TotalMin), Float(CyclicSystem_mf_TotalMax));
    // Without a first delay the value is -1, and trk_Cycle waits only for values above 0.
    Float(CyclicSystem_mf_FirstDelay) =
        Int(CyclicSystem_mi_UseFirstDelay)
            ? Random(Float(CyclicSystem_mf_FirstDelayMin), Float(CyclicSystem_mf_FirstDelayMax))
            : -1.0f;
}

// The first counted list objects, an empty one reported and skipped.
template <typename F>
void ForListed(F f) {
    // The clamp keeps the index inside the array whatever the buffer holds.
    const int32_t count = std::clamp(Int(CyclicSystem_mi_ListCount), 0, CyclicSystem_C_Slots);
    for (int32_t i = 0; i < count; ++i) {
        if (Elem<int32_t>(CyclicSystem_mo_List, i) == 0) {
            AI_DiagError(kEmptySlot);
            continue;
        }
        // A set slot without a live object is skipped without a report, unlike an empty one.
        if (OBJ_tdst_GameObject* o = ListObject(CyclicSystem_mo_List, i)) f(o);
    }
}

void PlaySounds(OBJ_tdst_GameObject* me, int32_t group) {
    const int32_t count = std::clamp(Int(CyclicSystem_mi_SoundCount), 0, CyclicSystem_C_Sounds);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t event = static_cast<uint32_t>(Elem<int32_t>(group, i));
        // An empty slot within the counted range is passed over.
        if (event != 0) AI_EvalFunc_SNDEventPlay_C(me, kEffectsFamily, event);
    }
}

// Does nothing if the camera object is not live, so callers need no test of their own.
void CameraCall(float duration, float roll, float jitter, float ramp_in, float ramp_out) {
    if (OBJ_tdst_GameObject* camera = Cached(kCamera))
        CAM_Manager_fn_RegisterCombatTarget(camera, duration, roll, jitter, 1, ramp_in, ramp_out);
}
// Ends the effect through the same call with a duration of 0, leaving only the ramp-down time to
// fade it out.
void CameraOff() {
    CameraCall(0.0f, Float(CyclicSystem_mf_CameraRoll), Float(CyclicSystem_mf_CameraJitter), 0.0f,
               Float(CyclicSystem_mf_RampDown));
}

// Arms the ramp only for a level above 0 with a ramp-up time other than 0. The second ramp is only
// reported in the trace.
void StartRamp() {
    if (Int(CyclicSystem_mi_RampLevel) > 0) {
        if (Float(CyclicSystem_mf_RampUp) != 0.0f)
            Int(CyclicSystem_mi_RampArmed) = 1;
        else
            AI_DiagTrace(Int(CyclicSystem_mi_RampLevel), "CyclicSystem : ramp without ramp-up time");
    }
    if (Int(CyclicSystem_mi_SecondRamp) > 0) AI_DiagTrace(Int(CyclicSystem_mi_SecondRamp), "CyclicSystem : second ramp");
}
// Writes a trace line and changes no state.
void CheckRampOff() {
    if (Int(CyclicSystem_mi_RampLevel) > 0 || Int(CyclicSystem_mi_SecondRamp) > 0)
        AI_DiagTrace(0, "CyclicSystem : ramp off");
}

void SelectFunction(int which, int32_t track) {
    if (AI_Function* f = ModelFunction(g_refs.aul_Values[which])) AI_EvalFunc_AITrackSet_C(track, f);
}
// True only if this very function is on the track; another function there does not count. The save
// procedures use it to tell whether the model is running.
bool TrackRuns(int which, int32_t track) {
    AI_Function* f = ModelFunction(g_refs.aul_Values[which]);
    return f && AI_EvalFunc_AITrackIs_C(track, f);
}

}  // namespace

const AI_tdst_ModelLayout CyclicSystem_gst_Layout = {"CyclicSystem", 0, CyclicSystem_C_BufferSize, kCyclicVars};
const AI_tdst_ModelLayout StagedReveal_gst_Layout = {"StagedReveal", 0, StagedReveal_C_BufferSize, kRevealVars};

// ------------------------------------------------------------------ cyclic system
void CyclicSystem_fn_Activate(OBJ_tdst_GameObject* system) {
    AI_ProcedureContext context(system);
    if (!System()) return;
    Float(CyclicSystem_mf_PhaseStart) = Float(CyclicSystem_mf_ActivationTime) = Now();
    SelectFunction(kCycle, 4);
}

// Switches everything off and prepares the next activation. It leaves track 4 alone, so each
// caller clears the track itself.
void CyclicSystem_fn_Stop(OBJ_tdst_GameObject* system) {
    AI_ProcedureContext context(system);
    if (!System()) return;
    // Has to come before ResetState, which sets the list count to 0 and would leave the objects
    // showing.
    ForListed(Hide);
    PlaySounds(system, CyclicSystem_ms_OffSounds);
    ResetState();
    // Counts the list again and draws new times, since ResetState has just wiped the count.
    Prepare(system);
    CheckRampOff();
    CameraOff();
}

// Stores a single integer, 1 while the cycle function is on track 4 and 0 otherwise. If no entry
// can be selected, nothing may be written.
void CyclicSystem_fn_Save(OBJ_tdst_GameObject* system) {
    AI_ProcedureContext context(system);
    if (!System()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(CyclicSystem_mk_owner)), nullptr)) return;
    LevelObj_StoreInt(TrackRuns(kCycle, 4) ? 1 : 0);
}

// Restarts a model that was running when saved. It sends a start message instead of calling
// Activate, so each model starts through its own message handler.
void CyclicSystem_fn_Load(OBJ_tdst_GameObject* system) {
    AI_ProcedureContext context(system);
    AI_ProcedureRefresh(g_refs, g_stamp);
    // The staged reveal loads through here: only the shared slot is read.
    if (!LevelObj_pst_Vars(CyclicSystem_mk_owner + 4)) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(CyclicSystem_mk_owner)), nullptr)) return;
    int32_t saved = 0;
    // Only bit 0 decides, and a value that cannot be read leaves the model stopped.
    if (LevelObj_bReadInt(&saved) && (saved & 1)) AI_EvalFunc_MSGSendId_C(system, 110, 0);
}

int32_t CyclicSystem_trk_RewindProbe() {
    (void)AI_EvalFunc_VCRIsRewinding_C();
    return AI_C_CodeCompiledEnd;
}

int32_t CyclicSystem_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!System()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (IsStart(m)) {
            // A repeated start is ignored, so it cannot restart the clocks; ResetState, called by
            // a stop, makes the system ready for the next one.
            if (Int(CyclicSystem_mi_Activated)) continue;
            Int(CyclicSystem_mi_Activated) = 1;
            CyclicSystem_fn_Activate(me);
        } else if (IsStop(m)) {
            CyclicSystem_fn_Stop(me);
            // Stop has already reset the state; the cycle must leave the track too, or its next
            // call would begin a new on phase.
            AI_EvalFunc_AITrackClear_C(4);
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            CyclicSystem_fn_Save(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CyclicSystem_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!System()) return AI_C_CodeCompiledEnd;
    ResetState();
    // The ranges are mended before Prepare draws from them.
    ClampRanges();
    Prepare(me);
    // Visits all slots and not just the counted ones. Prepare has run already, so with an empty
    // list the system's own object is in slot 0 and is hidden as well.
    for (int32_t i = 0; i < CyclicSystem_C_Slots; ++i)
        if (OBJ_tdst_GameObject* o = ListObject(CyclicSystem_mo_List, i)) HideAtSetUp(o);
    if (static_cast<uint32_t>(Int(CyclicSystem_mk_owner)) == LevelObj_C_NoOwner) AI_DiagError(kNoOwner);
    CyclicSystem_fn_Load(me);
    if (Int(CyclicSystem_mi_StartAtOnce))
        CyclicSystem_fn_Activate(me);
    else
        AI_EvalFunc_MSGBoxEnable_C(me);
    return AI_C_CodeCompiledEnd;
}

// Runs the on and off phases as a small state machine with one branch per call: begin the on
// phase, stay in it, or wait out the off phase. With an on length of 2 and an off length of 3
// begun at time 10, the objects go off on the first call after 12, and the first call after 15
// asks for a new on phase.
int32_t CyclicSystem_trk_Cycle() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!System()) return AI_C_CodeCompiledEnd;
    const float t = Now();
    // Tested before anything else, so the total time also runs during the first delay and can end
    // the system in either phase.
    if (Int(CyclicSystem_mi_LimitTotal) &&
        t > Float(CyclicSystem_mf_ActivationTime) + Float(CyclicSystem_mf_TotalTime)) {
        CyclicSystem_fn_Stop(me);
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    if (Float(CyclicSystem_mf_FirstDelay) > 0.0f) {
        if (t < Float(CyclicSystem_mf_ActivationTime) + Float(CyclicSystem_mf_FirstDelay)) return AI_C_CodeCompiledEnd;
        // Marks the delay as used, so it is waited for once per activation and not before each
        // phase.
        Float(CyclicSystem_mf_FirstDelay) = -1.0f;
    }
    if (Int(CyclicSystem_mi_BeginOn)) {
        Float(CyclicSystem_mf_PhaseStart) = t;
        // Both lengths are drawn at the start of each on phase, so no two rounds need to be
        // equally long.
        Float(CyclicSystem_mf_OffLength) = Random(Float(CyclicSystem_mf_OffMin), Float(CyclicSystem_mf_OffMax));
        Float(CyclicSystem_mf_OnLength) = Random(Float(CyclicSystem_mf_OnMin), Float(CyclicSystem_mf_OnMax));
        if (Int(CyclicSystem_mi_ShowHide)) ForListed(Show);
        if (Int(CyclicSystem_mi_PlaySounds)) PlaySounds(me, CyclicSystem_ms_OnSounds);
        if (Int(CyclicSystem_mi_UseCamera)) {
            // One random factor scales roll and jitter together, which keeps their proportion.
            const float x = Random(Float(CyclicSystem_mf_CameraMin), Float(CyclicSystem_mf_CameraMax));
            CameraCall(Float(CyclicSystem_mf_OnLength), x * Float(CyclicSystem_mf_CameraRoll),
                       x * Float(CyclicSystem_mf_CameraJitter), Float(CyclicSystem_mf_RampUp),
                       Float(CyclicSystem_mf_RampDown));
        }
        if (Int(CyclicSystem_mi_UseRamp)) StartRamp();
        Int(CyclicSystem_mi_On) = 1;
        Int(CyclicSystem_mi_BeginOn) = 0;
    } else if (Int(CyclicSystem_mi_On)) {
        if (t > Float(CyclicSystem_mf_PhaseStart) + Float(CyclicSystem_mf_OnLength)) {
            Int(CyclicSystem_mi_On) = 0;
            if (Int(CyclicSystem_mi_ShowHide)) ForListed(Hide);
            if (Int(CyclicSystem_mi_PlaySounds)) PlaySounds(me, CyclicSystem_ms_OffSounds);
            if (Int(CyclicSystem_mi_UseCamera)) CameraOff();
            if (Int(CyclicSystem_mi_UseRamp)) CheckRampOff();
            // The off phase is measured from here, the moment the end was noticed, and not from
            // the computed end of the on phase.
            Float(CyclicSystem_mf_PhaseStart) = t;
        }
        if (Int(CyclicSystem_mi_RampArmed)) {
            const float level = static_cast<float>(Int(CyclicSystem_mi_RampLevel));
            const float start = Float(CyclicSystem_mf_PhaseStart);
            const float up = Float(CyclicSystem_mf_RampUp);
            const float down = Float(CyclicSystem_mf_RampDown);
            const float end = start + Float(CyclicSystem_mf_OnLength);
            float value = level;
            // The value climbs from 0 to the level, holds, and falls before the phase ends. With
            // level 100, start 10, length 4, up 1 and down 2, it is 50 at 10.5, 100 at 11.5 and 50
            // at 13. The climb is tested first, so it wins if the two slopes overlap.
            if (up > 0.0f && t < start + up)
                value = level * (t - start) / up;
            else if (down > 0.0f && t > end - down)
                value = level - level * (t - (end - down)) / down;
            Float(CyclicSystem_mf_RampValue) = value;
            AI_DiagTrace(static_cast<int32_t>(std::lround(value)), "CyclicSystem : ramp");
        }
    } else if (t > Float(CyclicSystem_mf_PhaseStart) + Float(CyclicSystem_mf_OffLength)) {
        // Only sets the flag; the on phase itself begins on the next call.
        Int(CyclicSystem_mi_BeginOn) = 1;
    }
    return AI_C_CodeCompiledEnd;
}

// Offers the same save as the type 7 message, for use as a track function.
int32_t CyclicSystem_trk_Save() {
    CyclicSystem_fn_Save(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// In rewind state 5 it runs the cycle function directly and passes on its result; in other states,
// or if the function cannot be found, it does nothing.
int32_t CyclicSystem_trk_RewindStep() {
    if (!System()) return AI_C_CodeCompiledEnd;
    if (!AI_EvalFunc_VCRIsRewindState5_C()) return AI_C_CodeCompiledEnd;
    AI_Function* cycle = ModelFunction(g_refs.aul_Values[kCycle]);
    if (!cycle) return AI_C_CodeCompiledEnd;
    return AI_EvalFunc_AIExecute_C(cycle);
}

// ------------------------------------------------------------------ staged reveal
void StagedReveal_fn_Hide(OBJ_tdst_GameObject* reveal, OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(reveal);
    if (!Reveal() || !o) return;
    Hide(o);
}

// Shows one object and, with the first one after a start, fires the camera effect and the pad
// pulse. A null object returns before the pending flags are read, so the effects wait for the next
// object that can be shown.
void StagedReveal_fn_Show(OBJ_tdst_GameObject* reveal, OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(reveal);
    if (!Reveal() || !o) return;
    Show(o);
    if (Int(StagedReveal_mi_CameraPending)) {
        CameraCall(Float(StagedReveal_mf_Duration), Float(StagedReveal_mf_CameraRoll),
                   Float(StagedReveal_mf_CameraJitter), Float(StagedReveal_mf_CameraRampIn),
                   Float(StagedReveal_mf_CameraRampOut));
        // Cleared after use, so the later objects of the same activation appear without another
        // camera effect.
        Int(StagedReveal_mi_CameraPending) = 0;
    }
    // With strength 0 there is no pulse. Otherwise the flag is cleared even if the rumble object
    // is not live, so the pulse is not made up for later.
    if (Int(StagedReveal_mi_PulsePending) && Int(StagedReveal_mi_Strength) > 0) {
        const float strength = static_cast<float>(Int(StagedReveal_mi_Strength));
        if (OBJ_tdst_GameObject* rumble = Cached(kRumble))
            PadRumbleManager_fn_AddPulse(rumble, 1, Float(StagedReveal_mf_Duration), strength, strength);
        Int(StagedReveal_mi_PulsePending) = 0;
    }
}

// Mirrors the cyclic save, with the reveal function on track 4 as the sign of running.
// CyclicSystem_fn_Load reads the value back.
void StagedReveal_fn_Save(OBJ_tdst_GameObject* reveal) {
    AI_ProcedureContext context(reveal);
    if (!Reveal()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(StagedReveal_mk_owner)), nullptr)) return;
    LevelObj_StoreInt(TrackRuns(kReveal, 4) ? 1 : 0);
}

int32_t StagedReveal_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Reveal()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (IsStart(m)) {
            // Only a restartable reveal accepts a second start, which then clears the shown marks
            // and takes a new activation time.
            if (Int(StagedReveal_mi_Started) && !Int(StagedReveal_mi_Restartable)) continue;
            for (int32_t i = 0; i < CyclicSystem_C_Slots; ++i) Elem<int32_t>(StagedReveal_mi_Shown, i) = 0;
            Int(StagedReveal_mi_Started) = 1;
            // Works on a copy, so mi_Count still holds the full number for a restart.
            Int(StagedReveal_mi_StillToShow) = Int(StagedReveal_mi_Count);
            Float(StagedReveal_mf_ActivationTime) = Now();
            SelectFunction(kReveal, 4);
            // Camera effect and pulse both last for this duration, so neither is made pending
            // without one.
            if (Float(StagedReveal_mf_Duration) > 0.0f) {
                Int(StagedReveal_mi_CameraPending) = 1;
                Int(StagedReveal_mi_PulsePending) = 1;
            }
        } else if (IsStop(m)) {
            if (!Int(StagedReveal_mi_Started)) continue;
            // Every set slot, wherever it lies in the list.
            for (int32_t i = 0; i < CyclicSystem_C_Slots; ++i)
                if (OBJ_tdst_GameObject* o = ListObject(StagedReveal_mo_Objects, i)) StagedReveal_fn_Hide(me, o);
            AI_EvalFunc_AITrackClear_C(4);
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            StagedReveal_fn_Save(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t StagedReveal_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Reveal()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    Int(StagedReveal_mi_NoList) = 1;
    Float(StagedReveal_mf_ActivationTime) = 0.0f;
    Int(StagedReveal_mi_Count) = 0;
    Int(StagedReveal_mi_StillToShow) = 0;
    Int(StagedReveal_mi_Started) = 0;
    int32_t& strength = Int(StagedReveal_mi_Strength);
    // The data gives 0 to 155, and any strength above 0 is then raised by 100: 1 becomes 101, 155
    // or more becomes 255, and 0 stays 0, which means no pulse. This changes the stored word, so
    // it must be done once only.
    strength = std::clamp(strength, 0, kStrengthMax);
    if (strength > 0) strength += kStrengthBase;
    for (int32_t i = 0; i < CyclicSystem_C_Slots; ++i) {
        if (Elem<int32_t>(StagedReveal_mo_Objects, i) == 0) continue;
        if (OBJ_tdst_GameObject* o = ListObject(StagedReveal_mo_Objects, i)) HideAtSetUp(o);
        // Counts each set slot, live or not, because trk_Reveal also takes one off for each set
        // slot.
        ++Int(StagedReveal_mi_Count);
        Int(StagedReveal_mi_NoList) = 0;
    }
    if (static_cast<uint32_t>(Int(StagedReveal_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("StagedReveal : The owner key is not set for this object");
    // Comes after the count is complete, since the start message it may send copies that count.
    CyclicSystem_fn_Load(me);
    return AI_C_CodeCompiledEnd;
}

// Shows each listed object once its delay since activation has passed, then leaves the track.
// Activated at 30 with delays 0, 0.5 and 2, the objects appear on the first calls at or after 30,
// 30.5 and 32. The delays are independent, so the list need not be sorted by time.
int32_t StagedReveal_trk_Reveal() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Reveal()) return AI_C_CodeCompiledEnd;
    // Without a list the reveal shows its own object at once and is finished.
    if (Int(StagedReveal_mi_NoList)) {
        StagedReveal_fn_Show(me, me);
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    const float now = Now();
    // All ten slots, empty ones skipped: a gap in the list hides nothing
    // behind it and hands no empty slot to the show.
    for (int32_t i = 0; i < CyclicSystem_C_Slots; ++i) {
        if (Elem<int32_t>(StagedReveal_mi_Shown, i) || Elem<int32_t>(StagedReveal_mo_Objects, i) == 0) continue;
        if (now < Float(StagedReveal_mf_ActivationTime) + Elem<float>(StagedReveal_mf_Delays, i)) continue;
        StagedReveal_fn_Show(me, ListObject(StagedReveal_mo_Objects, i));
        // The slot is counted and marked even if its object was not live and nothing was shown,
        // otherwise the count would not reach 0 and the track would go on running.
        --Int(StagedReveal_mi_StillToShow);
        Elem<int32_t>(StagedReveal_mi_Shown, i) = 1;
    }
    // Clears the current track after the last object, so a save made later stores 0.
    if (Int(StagedReveal_mi_StillToShow) <= 0) AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

// Gives the save procedure the form of a track function, acting on the current object.
int32_t StagedReveal_trk_Save() {
    StagedReveal_fn_Save(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
