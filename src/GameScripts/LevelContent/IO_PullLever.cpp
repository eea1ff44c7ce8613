/*
 * Keeps a draggable handle's distance from its home position and turns it into sounds, messages
 * and a saved state. The message procedure switches the motion procedure on, and that one runs
 * each frame: it measures the handle while something holds it, or slides it home once a return has
 * been allowed, and hands the ratio of distance to full distance to the reporting step. That step
 * compares it with the ratio of the frame before, fires once at full pull and keeps the loop
 * sounds going. All of them share one variable block, fetched and checked for null before it is
 * touched, and the initial variables must be set before the saved state is restored over them.
 */
#include "GameScripts/LevelContent/IO_PullLever.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// Gives a variable an integer start value with the vector part zero. It serves the words where 0
// would mean something: an event number of -1 is none, and a loop handle of -2 is free.
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// Describes five words in a row, element i at offset + 4 i, because the code below reads them as
// lists through Word and WordRef. The last entry has no comma after it, so the user of the macro
// supplies one. mo_Driven at 0x150, for example, runs to 0x160.
#define PULL_FIVE(name, offset, type, init)                                                                \
    {name "_0", offset, type, 0, 0, init}, {name "_1", offset + 4, type, 0, 0, init},                      \
        {name "_2", offset + 8, type, 0, 0, init}, {name "_3", offset + 12, type, 0, 0, init},             \
    {                                                                                                       \
        name "_4", offset + 16, type, 0, 0, init                                                            \
    }
// Five rows of 20 bytes each. For mo_Targets at 0x80 the last element is at 0x80 + 80 + 16 = 0xE0,
// and SendToTargets walks them as one list of 25.
#define PULL_TWENTY_FIVE(name, offset)                                                                     \
    PULL_FIVE(name "0", offset, T::Object, {}), PULL_FIVE(name "1", offset + 20, T::Object, {}),           \
        PULL_FIVE(name "2", offset + 40, T::Object, {}), PULL_FIVE(name "3", offset + 60, T::Object, {}),  \
        PULL_FIVE(name "4", offset + 80, T::Object, {})

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_ReturnSpeed", IO_PullLever_mf_ReturnSpeed, T::Float},
    {"mi_ReturnEnabled", IO_PullLever_mi_ReturnEnabled, T::Int},
    {"mi_Active", IO_PullLever_mi_Active, T::Int},
    {"mv_Cleared0", IO_PullLever_mv_Cleared0, T::Vector},
    {"mi_SwitchedOff", IO_PullLever_mi_SwitchedOff, T::Int},
    {"mf_PreviousRatio", IO_PullLever_mf_PreviousRatio, T::Float},
    {"mi_Fired", IO_PullLever_mi_Fired, T::Int},
    {"mv_Cleared1", IO_PullLever_mv_Cleared1, T::Vector},
    {"mi_State", IO_PullLever_mi_State, T::Int},
    {"mi_Six", IO_PullLever_mi_Six, T::Int},
    {"mf_ReturnDelayStart", IO_PullLever_mf_ReturnDelayStart, T::Float},
    {"mf_LastHeld", IO_PullLever_mf_LastHeld, T::Float},
    {"mo_Grabber", IO_PullLever_mo_Grabber, T::Object},
    PULL_FIVE("mi_Actions", IO_PullLever_mi_Actions, T::Int, {}),
    {"mi_Actions_5", IO_PullLever_mi_Actions + 20, T::Int},
    {"mi_NoLock", IO_PullLever_mi_NoLock, T::Int},
    PULL_FIVE("ms_RatioLoop", IO_PullLever_ms_RatioLoop, T::SoundEvent, {}),
    PULL_TWENTY_FIVE("mo_Targets", IO_PullLever_mo_Targets),
    {"mi_EventNumber", IO_PullLever_mi_EventNumber, T::Int, 0, 0, Init(-1)},
    PULL_FIVE("mi_LoopFamily", IO_PullLever_mi_LoopFamily, T::Int, {}),
    {"mi_RestrictActions", IO_PullLever_mi_RestrictActions, T::Int},
    {"ms_StartMove", IO_PullLever_ms_StartMove, T::SoundEvent},
    {"mi_RestartDelay", IO_PullLever_mi_RestartDelay, T::Int},
    {"mf_ReturnDelay", IO_PullLever_mf_ReturnDelay, T::Float},
    {"ms_StopAtFull", IO_PullLever_ms_StopAtFull, T::SoundEvent},
    {"mi_GrabValue", IO_PullLever_mi_GrabValue, T::Int},
    {"mk_owner", IO_PullLever_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mf_FullDistance", IO_PullLever_mf_FullDistance, T::Float},
    PULL_FIVE("mi_FullFamily", IO_PullLever_mi_FullFamily, T::Int, {}),
    PULL_FIVE("mo_Driven", IO_PullLever_mo_Driven, T::Object, {}),
    {"ms_LeverLoop", IO_PullLever_ms_LeverLoop, T::SoundEvent},
    PULL_FIVE("ms_HomeSound", IO_PullLever_ms_HomeSound, T::SoundEvent, {}),
    {"mf_ReturnDuration", IO_PullLever_mf_ReturnDuration, T::Float},
    {"mv_Home", IO_PullLever_mv_Home, T::Vector},
    PULL_FIVE("mi_HomeFamily", IO_PullLever_mi_HomeFamily, T::Int, {}),
    PULL_FIVE("mi_LoopHandles", IO_PullLever_mi_LoopHandles, T::Int, Init(-2)),
    {"mi_LeverLoopHandle", IO_PullLever_mi_LeverLoopHandle, T::Int, 0, 0, Init(-2)},
    {"mf_FullRatio", IO_PullLever_mf_FullRatio, T::Float},
    PULL_FIVE("ms_FullSound", IO_PullLever_ms_FullSound, T::SoundEvent, {}),
};
// clang-format on
#undef PULL_TWENTY_FIVE
#undef PULL_FIVE

// Marks a handle word as free. It must stay equal to the start value the layout gives the handles,
// since any other value is taken for a sound that can be stopped.
constexpr int32_t kNoSound = -2;
// Two ratios closer than this count as no movement. At a full distance of 2 that is a move of less
// than 0.00001 units in a frame.
constexpr float kStill = 5e-6f;

// These name the slots of kRefs and of the cached values alike, so the two lists must keep the
// same order.
enum : int { kRegistry, kGameState, kMessages, kMotion, kRemove, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_Function, IO_PullLever_C_Key_trk_Messages},
    {AI_REF_Function, IO_PullLever_C_Key_trk_Motion},
    {AI_REF_Function, IO_PullLever_C_Key_trk_Remove},
};
// One cache serves all levers, as it holds only the fixed references and nothing that belongs to a
// single lever.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cached references and then fetches the running object's block. Cached and Function
// read that cache, so a procedure calls this before either of them, and quits when it returns
// null.
AI_Instance* Lever() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_PullLever_C_BufferSize);
}

// The value is looked up again at each use, and callers test the result, since the object may no
// longer be alive.
OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }
// Word gives a copy for reading; WordRef gives the word itself, for handles that are written back.
int32_t Word(int32_t list, int32_t i) { return Elem<int32_t>(list, i); }
int32_t& WordRef(int32_t list, int32_t i) { return Elem<int32_t>(list, i); }

// A missing object or an empty sound word gives kNoSound, so the result can go straight into a
// handle word and leaves it free when nothing was played.
int32_t PlayOn(OBJ_tdst_GameObject* o, int32_t family, int32_t sound) {
    if (!o || sound == 0) return kNoSound;
    return AI_EvalFunc_SNDEventPlay_C(o, family, static_cast<uint32_t>(sound));
}

// Stops the sound a handle word keeps and marks it free.
void StopHandle(int32_t& handle) {
    // With sound switched off nothing is stopped, but the word is still freed; otherwise the loop
    // could not start again later, as a start needs a free handle.
    if (handle != kNoSound && RUXA_IsSoundOn()) RUXA_StopSound(handle, 0.0f);
    handle = kNoSound;
}

// Covers the lever's own loop and those on the driven objects. Motion calls it once the handle is
// home, where it returns before Report could stop them.
void StopAllLoops() {
    StopHandle(Int(IO_PullLever_mi_LeverLoopHandle));
    for (int32_t i = 0; i < IO_PullLever_C_DrivenCount; ++i) StopHandle(WordRef(IO_PullLever_mi_LoopHandles, i));
}

// The lever itself is the sender. Empty slots are skipped rather than ending the list, so targets
// may be set with gaps between them.
void SendToTargets(int32_t type, int32_t id) {
    const AI_Message m = LevelObj_Message(type, id, AI_gpst_CurrentGameObject);
    for (int32_t i = 0; i < IO_PullLever_C_TargetCount; ++i) {
        const uint32_t target = static_cast<uint32_t>(Word(IO_PullLever_mo_Targets, i));
        if (target != 0) LevelObj_Send(target, m);
    }
}

// Same rule for gaps as SendToTargets, but over the five driven objects, which also receive the
// ratio from Report.
void SendToDriven(int32_t type, int32_t id) {
    const AI_Message m = LevelObj_Message(type, id, AI_gpst_CurrentGameObject);
    for (int32_t i = 0; i < IO_PullLever_C_DrivenCount; ++i) {
        const uint32_t driven = static_cast<uint32_t>(Word(IO_PullLever_mo_Driven, i));
        if (driven != 0) LevelObj_Send(driven, m);
    }
}

// Clears the track that is running, so it may be called only from the motion procedure. The call
// in progress still runs to its end, which Motion relies on when the lever locks.
void EndMotion(OBJ_tdst_GameObject* me) {
    AI_EvalFunc_AITrackCurClear_C();
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
}

// A straight-line distance, so the direction of the pull does not matter: 3 units to either side
// of home both give 3.
float DistanceFromHome(OBJ_tdst_GameObject* me) { return Length(Sub(Vec(IO_PullLever_mv_Home), Position(me))); }

// Sounds and messages of a frame at this ratio (steps 6 to 8).
void Report(OBJ_tdst_GameObject* me, float ratio) {
    // The ratio of the last frame reported. Everything below compares against it, so it is
    // replaced only at the very end.
    const float previous = Float(IO_PullLever_mf_PreviousRatio);
    // Needs exactly 0 in both frames. The frame in which the handle lands, say from 0.1 to 0, does
    // not count as home yet.
    const bool both_home = ratio == 0.0f && previous == 0.0f;
    const bool still = std::fabs(ratio - previous) < kStill;
    int32_t& loop = Int(IO_PullLever_mi_LeverLoopHandle);
    if (!both_home) {
        if (!still) {
            // The start sound and the loop never begin in the same frame. Going 0, 0.1, 0.2, the
            // second frame plays the start sound, the third starts the loop, and a further frame
            // at 0.2 stops it.
            if (ratio > 0.0f && previous == 0.0f) {
                PlayOn(me, 2, Int(IO_PullLever_ms_StartMove));
            } else if (ratio != 0.0f && ratio != Float(IO_PullLever_mf_FullRatio) && loop == kNoSound) {
                loop = PlayOn(me, 2, Int(IO_PullLever_ms_LeverLoop));
            }
        } else if (loop != kNoSound) {
            // The exact comparison works because Motion stores distance / full in mf_FullRatio and
            // passes the result of the same division here.
            if (ratio == Float(IO_PullLever_mf_FullRatio)) PlayOn(me, 2, Int(IO_PullLever_ms_StopAtFull));
            StopHandle(loop);
        }
    }
    OBJ_tdst_GameObject* registry = Cached(kRegistry);
    // Firing is decided inside this loop, so it takes at least one live driven object to get
    // there.
    for (int32_t i = 0; i < IO_PullLever_C_DrivenCount; ++i) {
        OBJ_tdst_GameObject* driven = AI_pst_LiveObject(static_cast<uint32_t>(Word(IO_PullLever_mo_Driven, i)));
        if (!driven) continue;
        if (both_home) PlayOn(driven, Word(IO_PullLever_mi_HomeFamily, i), Word(IO_PullLever_ms_HomeSound, i));
        // mi_Fired is set further down, so the frame that fires sends no ratio yet; the next one
        // does. The ratio can pass 1 on a lever that does not lock.
        if (Float(IO_PullLever_mf_FullDistance) > 0.0f && Int(IO_PullLever_mi_Fired)) {
            AI_Message m = LevelObj_Message(213, 1, me);
            m.f_Value1 = ratio;
            LevelObj_Send(RefOf(driven), m);
            const int32_t event = Int(IO_PullLever_mi_EventNumber);
            // An event number of -1 means that no listener is told. Being inside the loop, the
            // notice goes out once for each live driven object.
            if (event != -1 && registry) {
                AI_Message n = LevelObj_Message(2, 352, me);
                n.i_Param = event;
                n.f_Value1 = ratio;
                n.f_Value2 = previous;
                ObjectRegistry_fn_NotifyListeners(registry, &n);
            }
        }
        int32_t& handle = WordRef(IO_PullLever_mi_LoopHandles, i);
        // The loop on a driven object follows the movement: it starts when the lever moves and its
        // handle is free, and stops in the first still frame.
        if (still) {
            StopHandle(handle);
        } else if (Word(IO_PullLever_ms_RatioLoop, i) != 0 && handle == kNoSound) {
            handle = PlayOn(driven, Word(IO_PullLever_mi_LoopFamily, i), Word(IO_PullLever_ms_RatioLoop, i));
        }
        // Asking for a growing ratio keeps a lever held at full pull from repeating this: 0.8 to
        // 1.05 passes, 1.05 to 1.05 does not.
        if (ratio >= 1.0f && ratio > previous) {
            PlayOn(driven, Word(IO_PullLever_mi_FullFamily, i), Word(IO_PullLever_ms_FullSound, i));
            StopHandle(handle);
            // Fires once for each pull; Motion clears the mark when the lever is home again.
            if (!Int(IO_PullLever_mi_Fired)) {
                SendToTargets(110, 0);
                SendToDriven(2, 206);
                Int(IO_PullLever_mi_Fired) = 1;
                // Both sends above have already gone through their whole lists. Leaving here only
                // ends this frame's sound work for the remaining driven objects, and the ratio
                // below is still stored.
                break;
            }
        }
    }
    // Also read by IO_PullLever_fn_iFilterAction, which refuses actions from a ratio of 1 on.
    Float(IO_PullLever_mf_PreviousRatio) = ratio;
}

}  // namespace

// The last variable, ms_FullSound_4 at 0x1DC, ends exactly at the buffer size of 0x1E0, so a
// variable added behind it needs a larger size.
const AI_tdst_ModelLayout IO_PullLever_gst_Layout = {"IO_PullLever", 0, IO_PullLever_C_BufferSize, kVars};

void IO_PullLever_fn_iGetGrabValue(OBJ_tdst_GameObject* lever, int32_t* out) {
    // Makes the lever the running object for this call, so that the accessors read its block and
    // not the caller's.
    AI_ProcedureContext context(lever);
    *out = Lever() ? Int(IO_PullLever_mi_GrabValue) : 0;
}

// The fallback is written first, so each early return leaves it in place and only an allowed
// action replaces it.
void IO_PullLever_fn_iFilterAction(OBJ_tdst_GameObject* lever, int32_t* out, int32_t wanted, int32_t fallback) {
    AI_ProcedureContext context(lever);
    *out = fallback;
    if (!Lever()) return;
    if (Float(IO_PullLever_mf_PreviousRatio) >= 1.0f || Int(IO_PullLever_mi_State) == 8) return;
    if (!Int(IO_PullLever_mi_RestrictActions)) {
        *out = wanted;
        return;
    }
    // Six words: the five from the macro and mi_Actions_5, which stands directly behind them.
    for (int32_t i = 0; i < 6; ++i) {
        if (Word(IO_PullLever_mi_Actions, i) == wanted) {
            *out = wanted;
            return;
        }
    }
}

void IO_PullLever_fn_SaveState(OBJ_tdst_GameObject* lever) {
    AI_ProcedureContext context(lever);
    if (!Lever()) return;
    // Nothing is stored when no record can be selected for this owner.
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_PullLever_mk_owner)), nullptr)) return;
    // The state takes the low byte and the flags start at 0x100. State 8, fired and with the
    // return enabled, gives 8 + 0x200 + 0x400 = 0x608.
    int32_t packed = Int(IO_PullLever_mi_State);
    if (Int(IO_PullLever_mi_Active)) packed += 0x100;
    if (Int(IO_PullLever_mi_Fired)) packed += 0x200;
    if (Int(IO_PullLever_mi_ReturnEnabled)) packed += 0x400;
    if (Int(IO_PullLever_mi_SwitchedOff)) packed += 0x800;
    if (Int(IO_PullLever_mi_RestartDelay)) packed += 0x1000;
    LevelObj_StoreInt(packed);
    const float full = Float(IO_PullLever_mf_FullDistance);
    // A full distance of 0 stores a ratio of 0 instead of dividing by it.
    const float ratio = full != 0.0f ? DistanceFromHome(lever) / full : 0.0f;
    LevelObj_StorePosition({Float(IO_PullLever_mf_LastHeld), Float(IO_PullLever_mf_ReturnDelayStart), ratio});
}

// The integer and the vector are read separately, and a part that is absent leaves its variables
// as InitVars or the level set them.
void IO_PullLever_fn_RestoreState(OBJ_tdst_GameObject* lever) {
    AI_ProcedureContext context(lever);
    if (!Lever()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_PullLever_mk_owner)), LevelObj_sz_NoOwnerPosition)) return;
    int32_t packed = 0;
    if (LevelObj_bReadInt(&packed)) {
        // The record may come from a saved game: a state the lever never
        // takes restores as idle.
        const int32_t state = packed & 0xFF;
        Int(IO_PullLever_mi_State) = state == 7 || state == 8 ? state : 0;
        Int(IO_PullLever_mi_Active) = (packed & 0x100) ? 1 : 0;
        Int(IO_PullLever_mi_Fired) = (packed & 0x200) ? 1 : 0;
        Int(IO_PullLever_mi_ReturnEnabled) = (packed & 0x400) ? 1 : 0;
        Int(IO_PullLever_mi_SwitchedOff) = (packed & 0x800) ? 1 : 0;
        Int(IO_PullLever_mi_RestartDelay) = (packed & 0x1000) ? 1 : 0;
    }
    MATH_tdst_Vector saved{};
    if (LevelObj_bReadPosition(&saved)) {
        // A value that is not finite is dropped and the current time stays, since both fields are
        // start times for the waits in Motion.
        if (std::isfinite(saved.x)) Float(IO_PullLever_mf_LastHeld) = saved.x;
        if (std::isfinite(saved.y)) Float(IO_PullLever_mf_ReturnDelayStart) = saved.y;
    }
    // The handle itself comes back home (the record holds no direction for
    // it): a lever that was fired runs its way home from there, one locked
    // at full pull stays locked.
    if (Int(IO_PullLever_mi_State) != 7 && (Int(IO_PullLever_mi_Fired) || Int(IO_PullLever_mi_Active))) {
        // The record holds no running track, so the motion has to be put back on track 2 here.
        if (AI_Function* motion = Function(kMotion)) AI_EvalFunc_AITrackSet_C(2, motion);
    }
}

int32_t IO_PullLever_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lever()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        switch (m.i_Type) {
        case 110:
            // A second 110 while active is ignored, so it does not set the track again.
            if (Int(IO_PullLever_mi_Active)) break;
            Int(IO_PullLever_mi_Active) = 1;
            if (AI_Function* motion = Function(kMotion)) AI_EvalFunc_AITrackSet_C(2, motion);
            break;
        case 111:
            if (!Int(IO_PullLever_mi_Active)) break;
            // Only the marks change; a motion already on track 2 goes on.
            Int(IO_PullLever_mi_Active) = 0;
            Int(IO_PullLever_mi_SwitchedOff) = 1;
            break;
        case 213:
            // A lever locked at full pull cannot be taken again.
            if (Int(IO_PullLever_mi_State) == 7) break;
            Ref(IO_PullLever_mo_Grabber) = m.pst_Object2.address();
            // Starts the half-second wait in Motion from this moment, even if the lever has no
            // father yet by then.
            Float(IO_PullLever_mf_LastHeld) = Now();
            if (AI_Function* motion = Function(kMotion)) AI_EvalFunc_AITrackSet_C(2, motion);
            break;
        case 252:
            // Without this message a released lever stays where it was let go. Motion clears the
            // mark at home, so each return needs a new one.
            Int(IO_PullLever_mi_ReturnEnabled) = 1;
            break;
        case 7:
            if (m.i_Id == 1) IO_PullLever_fn_SaveState(me);
            break;
        default:
            break;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PullLever_trk_Motion() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lever()) return AI_C_CodeCompiledEnd;
    const float full = Float(IO_PullLever_mf_FullDistance);
    const MATH_tdst_Vector home = Vec(IO_PullLever_mv_Home);
    float distance = 0.0f;
    // While it has a father the handle is moved from outside, and this branch only measures it.
    if (AI_EvalFunc_OBJFatherGetFast_C(me)) {
        // Renewed in each held frame, so the wait in the other branch counts from the release and
        // not from the grab.
        Float(IO_PullLever_mf_LastHeld) = Now();
        distance = DistanceFromHome(me);
        if (full > 0.0f && distance >= full) {
            Float(IO_PullLever_mf_FullRatio) = distance / full;
            // Locking ends the track, yet control still goes on to Report, so this last frame can
            // fire. With a full distance of 2 and a pull of 2.1 the ratio reported is 1.05.
            if (Int(IO_PullLever_mi_NoLock) == 0) {
                Int(IO_PullLever_mi_State) = 7;
                EndMotion(me);
            }
        }
    } else {
        // A moment after being let go before anything moves.
        if (!AI_EvalFunc_TIMEElapsed_C(Float(IO_PullLever_mf_LastHeld), 0.5f)) return AI_C_CodeCompiledEnd;
        Ref(IO_PullLever_mo_Grabber) = 0;
        MATH_tdst_Vector at = Position(me);
        if (AI_VecEqual(&at, &home)) {
            StopAllLoops();
            if (Int(IO_PullLever_mi_Fired)) {
                Int(IO_PullLever_mi_State) = 8;
                // The mark is cleared as the clock is started. If it stayed set, each frame would
                // start the wait anew and a positive delay would never run out.
                if (Int(IO_PullLever_mi_RestartDelay)) {
                    Int(IO_PullLever_mi_RestartDelay) = 0;
                    Float(IO_PullLever_mf_ReturnDelayStart) = Now();
                }
                SendToTargets(111, 0);
                SendToDriven(2, 253);
                // Until the delay has passed the track stays on and comes through here again next
                // frame, sending both messages each time.
                if (!AI_EvalFunc_TIMEElapsed_C(Float(IO_PullLever_mf_ReturnDelayStart),
                                               Float(IO_PullLever_mf_ReturnDelay)))
                    return AI_C_CodeCompiledEnd;
            }
            // Makes the lever ready for a new pull: it can fire again, and it needs a new 252
            // before it slides back.
            Int(IO_PullLever_mi_ReturnEnabled) = 0;
            Int(IO_PullLever_mi_Fired) = 0;
            Int(IO_PullLever_mi_State) = 0;
            EndMotion(me);
            return AI_C_CodeCompiledEnd;
        }
        if (!Int(IO_PullLever_mi_ReturnEnabled)) {
            StopHandle(Int(IO_PullLever_mi_LeverLoopHandle));
            return AI_C_CodeCompiledEnd;
        }
        // The frame's step is capped, so that a long frame cannot fling it.
        const float frame = std::fmin(AI_EvalFunc_TIMEFrameGet_C(), 0.05f);
        const MATH_tdst_Vector towards = Normalised(Sub(home, at));
        MATH_tdst_Vector local{};
        // The speed is in units per second. At 0.5 and the longest frame of 0.05 s, the step is
        // 0.025 units.
        const MATH_tdst_Vector step = Scale(towards, frame * Float(IO_PullLever_mf_ReturnSpeed));
        // The move is given in the object's own axes, so the world step is converted first.
        AI_EvalFunc_MATHVecGlobalToLocal_C(me, &step, &local);
        AI_EvalFunc_OBJMove_C(me, &local);
        const MATH_tdst_Vector now = Position(me);
        // The handle has passed home when home and the old position lie on the same side of the
        // new one. With home 0, from 0.02 to -0.005, the product is 0.005 * 0.025, above 0; from
        // 0.05 to 0.025 it is negative.
        if (AI_VecEqual(&now, &home)) {
            distance = 0.0f;
        } else if (Dot(Sub(home, now), Sub(at, now)) > 0.0f) {
            // Past home: it lands exactly there.
            AI_EvalFunc_OBJPosSet_C(me, &home);
            distance = 0.0f;
        } else {
            distance = DistanceFromHome(me);
            // Report tests for exactly 0, so a tiny remainder is rounded down to it.
            if (distance < 0.00001f) distance = 0.0f;
        }
    }
    // A lever without a positive full distance reports 0 and so never fires.
    Report(me, full > 0.0f ? distance / full : 0.0f);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PullLever_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lever()) return AI_C_CodeCompiledEnd;
    // The registry is touched only while this check on the game state passes; the state is saved
    // either way.
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
            ObjectRegistry_fn_RemoveTyped(registry, ObjectRegistry_C_Type_PullLever, me);
            ObjectRegistry_fn_RemoveWithId(registry, me);
        }
    }
    IO_PullLever_fn_SaveState(me);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PullLever_trk_InitVars() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_AISortPrioritySet_C(me, 64);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
    if (!Lever()) return AI_C_CodeCompiledEnd;
    Int(IO_PullLever_mi_SwitchedOff) = 0;
    Int(IO_PullLever_mi_Six) = 6;
    // The reference for all later distances, so the handle must still be at its resting place when
    // this runs.
    Vec(IO_PullLever_mv_Home) = Position(me);
    Float(IO_PullLever_mf_LastHeld) = Now();
    Vec(IO_PullLever_mv_Cleared0) = {0.0f, 0.0f, 0.0f};
    Vec(IO_PullLever_mv_Cleared1) = {0.0f, 0.0f, 0.0f};
    const float full = Float(IO_PullLever_mf_FullDistance);
    const float duration = Float(IO_PullLever_mf_ReturnDuration);
    // Covers the full distance in the given duration: 3 units in 2 s give 1.5. A duration of 0
    // gives the full distance per second.
    Float(IO_PullLever_mf_ReturnSpeed) = duration != 0.0f ? full / duration : full;
    // A handle of 0 would be taken for a playing sound, so the free mark is written explicitly.
    for (int32_t i = 0; i < IO_PullLever_C_DrivenCount; ++i) WordRef(IO_PullLever_mi_LoopHandles, i) = kNoSound;
    return AI_C_CodeCompiledEnd;
}

int32_t IO_PullLever_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Lever()) return AI_C_CodeCompiledEnd;
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
            ObjectRegistry_fn_AddTyped(registry, ObjectRegistry_C_Type_PullLever, me);
            ObjectRegistry_fn_AddWithId(registry, me, Int(IO_PullLever_mi_EventNumber));
        }
    }
    // Must come after InitVars, which would otherwise overwrite the restored hold time and
    // switched-off mark. It may already put the motion on track 2.
    IO_PullLever_fn_RestoreState(me);
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    // On event 6 the removal procedure takes the lever out of the registry and saves it.
    if (AI_Function* remove = Function(kRemove)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, remove);
    return AI_C_CodeCompiledEnd;
}
