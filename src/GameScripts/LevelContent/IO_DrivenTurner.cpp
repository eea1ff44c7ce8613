/*
 * Turns an object about the vertical by an angle that drive messages change. Init records the
 * starting sight as angle 0, converts the limits to radians and restores the saved angle. Each
 * drive message then changes the angle, clamps it, updates the flags and turns the object. The
 * stored angle is the master value and the sight is worked out from it. Saving happens on request
 * and on removal.
 */
#include "GameScripts/LevelContent/IO_DrivenTurner.h"

#include <algorithm>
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

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mv_ZeroSight", IO_DrivenTurner_mv_ZeroSight, T::Vector},
    {"mi_Flags", IO_DrivenTurner_mi_Flags, T::Int},
    {"mf_Angle", IO_DrivenTurner_mf_Angle, T::Float},
    {"mf_Maximum", IO_DrivenTurner_mf_Maximum, T::Float},
    {"mi_Gain", IO_DrivenTurner_mi_Gain, T::Int},
    {"mf_Minimum", IO_DrivenTurner_mf_Minimum, T::Float},
    {"mk_owner", IO_DrivenTurner_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
};
// clang-format on

constexpr float kDegree = 0.017453f;

enum : int { kRegistry, kGameState, kRemove, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_Function, IO_DrivenTurner_C_Key_trk_Remove},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

AI_Instance* Turner() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_DrivenTurner_C_BufferSize);
}

int32_t& Flags() { return Int(IO_DrivenTurner_mi_Flags); }
float& Angle() { return Float(IO_DrivenTurner_mf_Angle); }
float Maximum() { return Float(IO_DrivenTurner_mf_Maximum); }
float Minimum() { return Float(IO_DrivenTurner_mf_Minimum); }

void SetFlag(int32_t flag, bool on) { Flags() = on ? (Flags() | flag) : (Flags() & ~flag); }

// Limits that are both 0 leave the angle free and the limit flags as they were.
void ClampToLimits() {
    if (Maximum() == 0.0f && Minimum() == 0.0f) return;
    // std::clamp needs a lower bound that is not above the upper one, so a minimum above the
    // maximum is replaced by the maximum.
    Angle() = std::clamp(Angle(), std::min(Minimum(), Maximum()), Maximum());
    // A limit of 0 never counts as reached: with a range of 0 to 1.5, the angle 0 sets no flag and
    // 1.5 sets AtMaximum.
    SetFlag(IO_DrivenTurner_C_AtMaximum, Maximum() > 0.0f && Angle() >= Maximum());
    SetFlag(IO_DrivenTurner_C_AtMinimum, Minimum() < 0.0f && Angle() <= Minimum());
}

// The zero-angle sight turned about the vertical by -angle, banking up.
void FaceAngle(OBJ_tdst_GameObject* me) {
    // Starts from the stored zero sight and not the present one, so rounding does not pile up over
    // many small steps and equal angles give equal sights.
    const MATH_tdst_Vector zero = Vec(IO_DrivenTurner_mv_ZeroSight);
    MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    MATH_tdst_Vector sight{};
    AI_EvalFunc_MATHVecRotateAround_C(&zero, &up, -Angle(), &sight);
    const MATH_tdst_Vector banking{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &banking);
}

}  // namespace

const AI_tdst_ModelLayout IO_DrivenTurner_gst_Layout = {"IO_DrivenTurner", 0, IO_DrivenTurner_C_BufferSize, kVars};

void IO_DrivenTurner_fn_Drive(OBJ_tdst_GameObject* turner, int32_t id, float value) {
    AI_ProcedureContext context(turner);
    if (!Turner()) return;
    // The gain scales the step or the target before the clamp. With limits 0 and 1.5 and a gain of
    // 2, the ratio 0.5 gives d = 0.75 and an angle of 1.5, which is at the maximum.
    const float gain = static_cast<float>(Int(IO_DrivenTurner_mi_Gain));
    float d = 0.0f;
    if (id == 3) {
        d = value;
        Angle() += gain * value;
    } else if (id == 1) {
        // minimum + value x (maximum - minimum), written so that the ratios 0
        // and 1 land exactly on the limits (and set their flags).
        d = (1.0f - value) * Minimum() + value * Maximum();
        Angle() = gain * d;
    } else {
        // d stays 0, so an unknown id adds nothing to the angle and clears the Moving flag.
        AI_DiagError("IO_DrivenTurner : Unknown drive message");
    }
    ClampToLimits();
    // Read after the clamp, so a step that runs into a limit ends with Moving off.
    const bool at_limit = (Flags() & (IO_DrivenTurner_C_AtMaximum | IO_DrivenTurner_C_AtMinimum)) != 0;
    SetFlag(IO_DrivenTurner_C_Moving, d != 0.0f && !at_limit);
    FaceAngle(turner);
}

// Stores the flags first and the angle second, the order in which RestoreState reads them.
void IO_DrivenTurner_fn_SaveState(OBJ_tdst_GameObject* turner) {
    AI_ProcedureContext context(turner);
    if (!Turner()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_DrivenTurner_mk_owner)),
                              "IO_DrivenTurner : The owner key is not set for this object"))
        return;
    LevelObj_StoreInt(Flags());
    LevelObj_StorePosition({Angle(), 0.0f, 0.0f});
}

// The limits must be in radians by now, as the angle is clamped to them. The sight is not touched,
// so the caller has to turn the object afterwards. Without a record the present values stay.
void IO_DrivenTurner_fn_RestoreState(OBJ_tdst_GameObject* turner) {
    AI_ProcedureContext context(turner);
    if (!Turner()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_DrivenTurner_mk_owner)),
                              "IO_DrivenTurner : The owner key is not set for this object"))
        return;
    int32_t flags = 0;
    if (!LevelObj_bReadInt(&flags)) return;
    Flags() = flags;
    MATH_tdst_Vector saved{};
    if (!LevelObj_bReadPosition(&saved)) return;
    // A damaged record must not leave the object facing nowhere.
    Angle() = std::isfinite(saved.x) ? saved.x : 0.0f;
    if (Maximum() != 0.0f || Minimum() != 0.0f)
        Angle() = std::clamp(Angle(), std::min(Minimum(), Maximum()), Maximum());
}

int32_t IO_DrivenTurner_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Turner()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 213) {
            IO_DrivenTurner_fn_Drive(me, m.i_Id, m.f_Value1);
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            IO_DrivenTurner_fn_SaveState(me);
        } else if (m.i_Type == 7 && m.i_Id == 5) {
            AI_Function* remove = ModelFunction(g_refs.aul_Values[kRemove]);
            if (!remove) continue;
            // The callback goes first, so that event 6 does not run the removal a second time
            // after the direct run below.
            AI_EvalFunc_AIEventCallbackRemove_C(me, me, 6, remove);
            const int32_t code = AI_EvalFunc_AIExecute_C(remove);
            // A code other than the normal end is passed on at once, before further messages are
            // taken.
            if (code != AI_C_CodeCompiledEnd) return code;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_DrivenTurner_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Turner()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    // Must be read before FaceAngle turns the object, since the angle is measured from this sight.
    Vec(IO_DrivenTurner_mv_ZeroSight) = Sight(me);
    if (Maximum() < 0.0f) AI_DiagError("IO_DrivenTurner : The maximum angle is below 0");
    if (Minimum() > 0.0f) AI_DiagError("IO_DrivenTurner : The minimum angle is above 0");
    // Converted in place, so this must happen once for freshly loaded limits, and ahead of the
    // restore that clamps to them. A maximum of 90 becomes about 1.571.
    Float(IO_DrivenTurner_mf_Maximum) = Maximum() * kDegree;
    Float(IO_DrivenTurner_mf_Minimum) = Minimum() * kDegree;
    IO_DrivenTurner_fn_RestoreState(me);
    FaceAngle(me);
    if (AI_Function* remove = ModelFunction(g_refs.aul_Values[kRemove]))
        AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, remove);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_DrivenTurner_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Turner()) return AI_C_CodeCompiledEnd;
    // The registry is used only when the game state passes this test; the save below happens
    // either way.
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = AI_pst_LiveObject(g_refs.aul_Values[kRegistry])) {
            // It never joins the type table itself; only an entry someone
            // made for it is taken out.
            int32_t type = 0;
            ObjectRegistry_fn_iGetTypeOfObject(registry, me, &type);
            if (type != 0) ObjectRegistry_fn_RemoveTyped(registry, type, me);
        }
    }
    IO_DrivenTurner_fn_SaveState(me);
    return AI_C_CodeCompiledEnd;
}
