/*
 * Runs an object that loses points to hits, plays timed break effects in stages and then switches
 * itself off. Init restores points and look from the saved record and, when points are left,
 * starts the message track. That track lowers the points and starts the break track, which reads
 * them on each run and moves mi_State forward. The tracks meet in the instance variables, so Self
 * has to succeed before one is used. The broken look is separate from the points and is saved
 * beside them.
 */
#include "GameScripts/LevelContent/IO_Destructible.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }
constexpr AI_tdst_LayoutInit InitF(float f) { return {0, {f, 0.0f, 0.0f}}; }
constexpr uint16_t kP = IO_Destructible_C_Pieces, kS = IO_Destructible_C_Stages;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"maf_WaitStart", IO_Destructible_maf_WaitStart, T::Float, kP, kS},
    {"mi_Broken", IO_Destructible_mi_Broken, T::Int},
    {"mf_Points", IO_Destructible_mf_Points, T::Float, 0, 0, InitF(90.0f)},
    {"mi_State", IO_Destructible_mi_State, T::Int},
    {"mai_Played", IO_Destructible_mai_Played, T::Int, kP, kS},
    {"maf_Delays", IO_Destructible_maf_Delays, T::Float, kP, kS},
    {"ms_StageSound", IO_Destructible_ms_StageSound, T::SoundEvent},
    {"mi_MusicEvent", IO_Destructible_mi_MusicEvent, T::Int},
    {"mi_Event", IO_Destructible_mi_Event, T::Int, 0, 0, Init(-1)},
    {"mo_Debris_0", IO_Destructible_mo_Debris, T::Object},
    {"mo_Debris_1", IO_Destructible_mo_Debris + 4, T::Object},
    {"mo_Debris_2", IO_Destructible_mo_Debris + 8, T::Object},
    {"mi_UpgradeBit", IO_Destructible_mi_UpgradeBit, T::Int, 0, 0, Init(-1)},
    {"mao_Generators", IO_Destructible_mao_Generators, T::Object, kP, kS},
    {"mao_Markers", IO_Destructible_mao_Markers, T::Object, kP, kS},
    {"mo_Intact_0", IO_Destructible_mo_Intact, T::Object},
    {"mo_Intact_1", IO_Destructible_mo_Intact + 4, T::Object},
    {"mo_Intact_2", IO_Destructible_mo_Intact + 8, T::Object},
    {"mk_owner", IO_Destructible_mk_owner, T::Int, 0, 0, Init(-1)},
    {"ms_LastSound", IO_Destructible_ms_LastSound, T::SoundEvent},
    {"mi_MinWeapon", IO_Destructible_mi_MinWeapon, T::Int},
};
// clang-format on

constexpr float kFull = 90.0f;
// Three such hits use up the points: 90, 60, 30, 0. The break track's tests at 60 and 30 rest on
// these steps, so a change to kHit or kFull has to carry over to them.
constexpr float kHit = 30.0f;
constexpr int32_t kDone = 12;
constexpr uint32_t kHidden = 0x200000u;
constexpr uint32_t kIdle = 0x4000u;
constexpr uint32_t kRecorded = 0x1000u;
// Two-dimension tables: their elements follow two dimension words.
constexpr int32_t kTableHeader = 8;

// These names index both kRefs and g_refs.aul_Values, so a new entry must take the same place in
// the enum and in the table.
enum : int { kRumble, kPlayer, kCamera, kRegistry, kMessages, kBreak, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, 0x320031FAu},
    {AI_REF_GameObject, 0xCC000431u},
    {AI_REF_GameObject, 0xCC000403u},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_Function, IO_Destructible_C_Key_trk_Messages},
    {AI_REF_Function, IO_Destructible_C_Key_trk_Break},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

AI_Instance* Self() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_Destructible_C_BufferSize);
}

OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

// Reaches slot i of stage s past the dimension words. With 4-byte entries, slot 2 of stage 1 is
// entry 12, at byte 8 + 48 = 56; a whole table takes 8 + 120 = 128 bytes, the 0x80 from
// maf_WaitStart to mi_Broken.
template <typename X>
X& Piece(int32_t table, int32_t i, int32_t s) {
    return aivars::Elem2<X>(table + kTableHeader, IO_Destructible_C_Pieces, i, s);
}
OBJ_tdst_GameObject* Marker(int32_t i, int32_t s) {
    return AI_pst_LiveObject(Piece<uint32_t>(IO_Destructible_mao_Markers, i, s));
}
OBJ_tdst_GameObject* Listed(int32_t offset, int32_t i) { return AI_pst_LiveObject(Ref(offset + 4 * i)); }

bool BreakRunning() {
    AI_Function* f = Function(kBreak);
    return f && AI_EvalFunc_AITrackGet_C(2) == f;
}

// A running break track is left alone: it rereads the points on each run, so a second hit during a
// stage is picked up without setting the track again.
void StartBreak() {
    if (BreakRunning()) return;
    if (AI_Function* f = Function(kBreak)) AI_EvalFunc_AITrackSet_C(2, f);
}

// The second argument of these calls holds the bits to set and the third the bits to clear, so on
// and off swap the masks. Unlike Show, this changes the collision without testing the identity
// flag.
void Switch(OBJ_tdst_GameObject* o, bool on) {
    AI_EvalFunc_COLCobFlagsSet_C(o, on ? 255 : 0, on ? 0 : 255);
    AI_EvalFunc_COLZDEActiveSet_C(o, on ? -1 : 0, on ? 0 : -1);
    AI_EvalFunc_OBJStatusFlagsSet_C(o, on ? 0 : kHidden, on ? kHidden : 0);
}

// Shown or hidden, with its collision when its identity says it has some.
void Show(OBJ_tdst_GameObject* o, bool shown) {
    AI_EvalFunc_OBJStatusFlagsSet_C(o, shown ? 0 : kHidden, shown ? kHidden : 0);
    if (AI_EvalFunc_OBJIdentityFlagsTest_C(o, 0x100)) AI_EvalFunc_COLCobFlagsSet_C(o, shown ? 255 : 0, shown ? 0 : 255);
}

void IntactLook(OBJ_tdst_GameObject* me) {
    for (int32_t i = 0; i < 3; ++i) {
        if (OBJ_tdst_GameObject* d = Listed(IO_Destructible_mo_Debris, i)) Show(d, false);
        if (OBJ_tdst_GameObject* k = Listed(IO_Destructible_mo_Intact, i); k && k != me) Show(k, true);
    }
}

// Points and state are untouched, so an object with points left can still be hit and go through
// its stages afterwards. An entry that is the object itself is passed over, which leaves its own
// visibility to Switch.
void BrokenLook(OBJ_tdst_GameObject* me) {
    for (int32_t i = 0; i < 3; ++i) {
        if (OBJ_tdst_GameObject* d = Listed(IO_Destructible_mo_Debris, i); d && d != me) Show(d, true);
        if (OBJ_tdst_GameObject* k = Listed(IO_Destructible_mo_Intact, i); k && k != me) Show(k, false);
    }
    Int(IO_Destructible_mi_Broken) = 1;
    AI_EvalFunc_VCRPlayerRemove_C(me);
    AI_EvalFunc_OBJExtFlags2Set_C(me, 0, kRecorded);
}

// Stamps the moment from which PlayStage counts the delays. It must run once, on entering the
// stage; repeating it while pieces wait would push them back.
void StartStage(int32_t s) {
    for (int32_t i = 0; i < IO_Destructible_C_Pieces; ++i)
        if (Marker(i, s)) Piece<float>(IO_Destructible_maf_WaitStart, i, s) = Now();
}

// Clears the played marks, without which PlayStage would skip the pieces. Only Init calls it, so a
// piece plays at most once between two set-ups.
void ResetStage(int32_t s) {
    for (int32_t i = 0; i < IO_Destructible_C_Pieces; ++i) {
        if (!Marker(i, s)) continue;
        if (Piece<float>(IO_Destructible_maf_Delays, i, s) > 0.0f) Piece<float>(IO_Destructible_maf_WaitStart, i, s) = 0.0f;
        Piece<int32_t>(IO_Destructible_mai_Played, i, s) = 0;
    }
}

// Plays the pieces whose delay has passed; true when none waits.
bool PlayStage(int32_t s) {
    // Stays true when the stage has no live marker, so an empty stage ends on its first run. With
    // delays of 0, 0.5 and 1, a run 0.6 after the start plays the second piece, skips the first by
    // its played mark and returns false for the third.
    bool complete = true;
    const MATH_tdst_Vector origin{0.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < IO_Destructible_C_Pieces; ++i) {
        OBJ_tdst_GameObject* marker = Marker(i, s);
        if (!marker || Piece<int32_t>(IO_Destructible_mai_Played, i, s)) continue;
        if (!AI_EvalFunc_TIMEElapsed_C(Piece<float>(IO_Destructible_maf_WaitStart, i, s),
                                       Piece<float>(IO_Destructible_maf_Delays, i, s))) {
            complete = false;
            continue;
        }
        const MATH_tdst_Vector at = Position(marker);
        if (IsNull(at)) AI_DiagError("IO Destructible: a piece's marker stands at the origin");
        // A piece without a live generator adds no effect, yet it is marked as played below so
        // that it cannot hold the stage open.
        if (OBJ_tdst_GameObject* g = AI_pst_LiveObject(Piece<uint32_t>(IO_Destructible_mao_Generators, i, s)))
            AI_EvalFunc_OBJVisualEntryAdd_C(g, &origin, &x, &y, &z, marker);
        Piece<int32_t>(IO_Destructible_mai_Played, i, s) = 1;
    }
    return complete;
}

void Rumble(float duration) {
    if (OBJ_tdst_GameObject* pad = Cached(kRumble)) PadRumbleManager_fn_AddPulse(pad, 1, duration, 180.0f, 180.0f);
}

void Sound(OBJ_tdst_GameObject* me, int32_t offset) {
    if (const int32_t event = Int(offset); event != 0) AI_EvalFunc_SNDEventPlay_C(me, 2, static_cast<uint32_t>(event));
}

}  // namespace

const AI_tdst_ModelLayout IO_Destructible_gst_Layout = {"IO_Destructible", IO_Destructible_C_ModelKey,
                                                        IO_Destructible_C_BufferSize, kVars};

// Self and the variable accessors take no object, so the context for this one has to stand before
// they are called. The result is 0 when the variables cannot be had.
void IO_Destructible_fn_iGetMinWeapon(OBJ_tdst_GameObject* object, int32_t* out) {
    AI_ProcedureContext context(object);
    *out = Self() ? Int(IO_Destructible_mi_MinWeapon) : 0;
}

void IO_Destructible_fn_ExcludeFromRewind(OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(object);
    if (Self()) BrokenLook(object);
}

// Writes the points first, in the x of a vector, then the look; RestoreState reads them in that
// order. The state is not written: after a reload with 60 points it is 0 again, so the next
// ordinary hit, down to 30, plays stage 0 and then stage 1.
void IO_Destructible_fn_SaveState(OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(object);
    if (!Self()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_Destructible_mk_owner)), nullptr)) return;
    LevelObj_StorePosition({Float(IO_Destructible_mf_Points), 0.0f, 0.0f});
    LevelObj_StoreInt(Int(IO_Destructible_mi_Broken));
}

void IO_Destructible_fn_RestoreState(OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(object);
    if (!Self()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_Destructible_mk_owner)), nullptr)) {
        IntactLook(object);
        return;
    }
    MATH_tdst_Vector saved{};
    if (LevelObj_bReadPosition(&saved)) {
        // Points from a record are kept within 0..90; a value that is no
        // number leaves the object whole.
        float points = saved.x;
        // The test for NaN has to come first: std::clamp only compares, so it would hand a NaN
        // back as it is.
        points = std::isnan(points) ? kFull : std::clamp(points, 0.0f, kFull);
        Float(IO_Destructible_mf_Points) = points;
        // Zero points mean the object was broken before the save. It is switched off at once
        // without playing its stages, and the end state keeps the restore track from showing it
        // again.
        if (points == 0.0f) {
            Switch(object, false);
            AI_EvalFunc_VCRPlayerRemove_C(object);
            AI_EvalFunc_OBJExtFlags2Set_C(object, 0, kRecorded);
            Int(IO_Destructible_mi_State) = kDone;
        }
    }
    int32_t broken = 0;
    if (LevelObj_bReadInt(&broken) && broken == 1) {
        BrokenLook(object);
    } else {
        Int(IO_Destructible_mi_Broken) = 0;
        IntactLook(object);
    }
}

// Takes messages until none is left. Type 1 is a hit, 110 breaks the object outright, 104 gives it
// the broken look and 7 with id 1 saves it. points is a reference, so the break track's next run
// sees each change.
int32_t IO_Destructible_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        float& points = Float(IO_Destructible_mf_Points);
        const bool done = Int(IO_Destructible_mi_State) == kDone;
        if (m.i_Type == 1) {
            if (done || points <= 0.0f) continue;
            // Bits 4 to 7 of the parameter give the strength: 0x10 gives 1 and takes 30 points,
            // 0x20 gives 2 and takes them all, 0x05 gives 0 and is ignored.
            const int32_t k = (m.i_Param >> 4) & 0xF;
            if (k == 0) continue;
            points = k == 1 ? std::max(points - kHit, 0.0f) : 0.0f;
            StartBreak();
        } else if (m.i_Type == 110) {
            if (done) continue;
            if (points > 0.0f) {
                points = 0.0f;
                StartBreak();
            } else {
                AI_EvalFunc_OBJExtFlagsSet_C(me, kIdle, 0);
            }
        } else if (m.i_Type == 104) {
            BrokenLook(me);
        } else if (m.i_Type == 7) {
            if (m.i_Id == 1) IO_Destructible_fn_SaveState(me);
            if (!BreakRunning()) AI_EvalFunc_OBJExtFlagsSet_C(me, kIdle, 0);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// States 1 to 3 play stage 0, 5 to 7 stage 1 and 9 to 11 stage 2; 0, 4 and 8 wait for the points
// to fall to 60, 30 and 0. With no points left, 0 and 4 jump straight to 9, so one strong hit on a
// whole object plays just the last stage. state is a reference into the instance, so the next run
// resumes where this one returned.
int32_t IO_Destructible_trk_Break() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self()) return AI_C_CodeCompiledEnd;
    int32_t& state = Int(IO_Destructible_mi_State);
    const float points = Float(IO_Destructible_mf_Points);
    // Several steps may follow each other in one frame; each wait returns.
    for (int guard = 0; guard < 16; ++guard) {
        // The points are read once per run, so the longest chain is nine passes, from 0 to the
        // wait in 8, and the limit of 16 is not reached.
        switch (state) {
            case 0:
                if (points > 60.0f) return AI_C_CodeCompiledEnd;
                state = points == 0.0f ? 9 : 1;
                break;
            case 1:
            case 5:
                StartStage(state == 1 ? 0 : 1);
                Sound(me, IO_Destructible_ms_StageSound);
                Rumble(0.1f);
                state += 1;
                break;
            case 2:
            case 6:
                if (!PlayStage(state == 2 ? 0 : 1)) return AI_C_CodeCompiledEnd;
                state += 1;
                break;
            case 3:
            case 7:
                state += 1;
                break;
            case 4:
                if (points > 30.0f) return AI_C_CodeCompiledEnd;
                state = points == 0.0f ? 9 : 5;
                break;
            case 8:
                if (points > 0.0f) return AI_C_CodeCompiledEnd;
                state = 9;
                break;
            // The state moves to 10 in the same pass, so waiting for the last pieces does not
            // repeat these effects. A music event of 0 and an upgrade bit of -1 mean none; bit 0
            // is a real value.
            case 9:
                StartStage(2);
                Sound(me, IO_Destructible_ms_LastSound);
                if (Int(IO_Destructible_mi_MusicEvent) != 0)
                    AI_EvalFunc_SNDMusicStateEventSet_C(6, static_cast<uint32_t>(Int(IO_Destructible_mi_MusicEvent)));
                if (Int(IO_Destructible_mi_UpgradeBit) != -1) {
                    if (OBJ_tdst_GameObject* player = Cached(kPlayer))
                        Tarvo_fn_SetGameStateBit(player, Int(IO_Destructible_mi_UpgradeBit));
                }
                Rumble(0.3f);
                state = 10;
                break;
            case 10:
                if (!PlayStage(2)) return AI_C_CodeCompiledEnd;
                if (OBJ_tdst_GameObject* camera = Cached(kCamera))
                    CAM_Manager_fn_RegisterCombatTarget(camera, 0.5f, 0.2f, 0.4f, 0, 0.0f, 0.0f);
                state = 11;
                break;
            case 11:
                state = kDone;
                break;
            // Clearing track 2 ends the break; if it stayed set, this state would run again and
            // announce the event again.
            case kDone:
                Switch(me, false);
                AI_EvalFunc_OBJExtFlagsSet_C(me, kIdle, 0);
                AI_EvalFunc_AITrackClear_C(2);
                if (Int(IO_Destructible_mi_Event) != -1) {
                    if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
                        AI_Message n = LevelObj_Message(2, 352, me);
                        n.i_Param = Int(IO_Destructible_mi_Event);
                        ObjectRegistry_fn_NotifyListeners(registry, &n);
                    }
                }
                return AI_C_CodeCompiledEnd;
            default:
                state = 0;
                return AI_C_CodeCompiledEnd;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Destructible_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!Self()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_OBJExtFlags2Set_C(me, kRecorded, 0);
    // These defaults must come before RestoreState, which leaves them in place when it finds no
    // record and overwrites them when it does.
    Float(IO_Destructible_mf_Points) = kFull;
    Int(IO_Destructible_mi_State) = 0;
    for (int32_t s = 0; s < IO_Destructible_C_Stages; ++s) ResetStage(s);
    AI_EvalFunc_COLZDEValueSet_C(me, 2, 2);
    AI_EvalFunc_OBJStatusFlagsSet_C(me, 0, kHidden);
    AI_EvalFunc_OBJCustomBitsSet_C(me, 2, 0);
    AI_EvalFunc_OBJExtFlagsSet_C(me, kIdle, 0);
    Switch(me, true);
    if (static_cast<uint32_t>(Int(IO_Destructible_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("IO Destructible: The owner key is not set for this object");
    IO_Destructible_fn_RestoreState(me);
    // An object restored with 0 points is not given the message track here, so a later hit does
    // not set off its stages again.
    if (Float(IO_Destructible_mf_Points) > 0.0f) {
        if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Destructible_trk_Save() {
    IO_Destructible_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Destructible_trk_Restore() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self() || Int(IO_Destructible_mi_State) == kDone) return AI_C_CodeCompiledEnd;
    Switch(me, true);
    IntactLook(me);
    return AI_C_CodeCompiledEnd;
}
