/*
 * Keeps her face, head look and saved state. A face change asked for during speech is held as
 * pending, and the look track gives it back when the talk time is up. Parking packs her flags and
 * place into a factory entry, and restoring unpacks them through the same bit layout, so both flag
 * functions must change together. The factory calls work on the currently selected entry, so
 * selecting must come before reading or writing.
 */
#include "GameScripts/Companion/NALface.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

using namespace nalith;

namespace {

// The face playing this action is the whole talking state; no separate flag records it.
constexpr int32_t kTalkAction = 22;

OBJ_tdst_GameObject* Face() { return AI_pst_LiveObject(Ref(Nalith_mk_FaceObject)); }

int32_t FaceAction(OBJ_tdst_GameObject* face) { return AI_EvalFunc_ACTCurrentActionGet_C(face); }

bool AnyListenerBusy() {
    int32_t busy = 0;
    // Without a registry no listener counts as busy.
    if (OBJ_tdst_GameObject* registry = Registry()) ObjectRegistry_fn_bAnyListenerBusy(registry, &busy);
    return busy != 0;
}

// Her entry selected (on her instance) and holding its integer.
bool SavedEntry() {
    const int32_t key = Int(Nalith_mi_SaveKey);
    // A key of -1 means she has none. On success the entry stays selected, and RestoreState relies
    // on that for its reads.
    if (key == -1 || !AI_EvalFunc_FACTSelect_C(uint32_t(key))) return false;
    return AI_EvalFunc_FACTFlagTest_C(LevelObj_C_FactInt) != 0;
}

}  // namespace

void Nalith_fn_SetFaceAction(OBJ_tdst_GameObject* companion, int32_t action) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* face = Face();
    if (!face || CinematicRunning()) return;
    if (FaceAction(face) == kTalkAction) {
        // Only the latest request is kept; an earlier pending one is overwritten.
        Int(Nalith_mi_PendingFaceAction) = action;
    } else {
        AI_EvalFunc_ACTActionSet_C(face, action);
    }
}

void Nalith_fn_StartTalkFace(OBJ_tdst_GameObject* companion, float seconds) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* face = Face();
    if (!face || CinematicRunning() || FaceAction(face) == kTalkAction) return;
    // Must be read before the talking action is set. Otherwise the pending action would be 22
    // itself and the talk would never end.
    Int(Nalith_mi_PendingFaceAction) = FaceAction(face);
    AI_EvalFunc_ACTActionSet_C(face, kTalkAction);
    Float(Nalith_mf_TalkFaceEnd) = Now() + seconds;
}

void Nalith_fn_UpdateTalkFace(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* face = Face();
    // A cinematic leaves the talk untouched even when its time is up; the face returns on the
    // first update after it.
    if (!face || CinematicRunning() || FaceAction(face) != kTalkAction) return;
    if (Now() < Float(Nalith_mf_TalkFaceEnd)) return;
    AI_EvalFunc_ACTActionSet_C(face, Int(Nalith_mi_PendingFaceAction));
    Float(Nalith_mf_TalkFaceEnd) = 0.0f;
}

void Nalith_fn_iGetSavedFlags(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine()) return;
    // Following with reactions on but fighting not allowed gives 1 + 4 = 5.
    if (Int(Nalith_mi_Flags) & Nalith_C_Flag_Following) *out |= 1;
    if (Int(Nalith_mi_CombatAllowed) != 0) *out |= 2;
    if (Int(Nalith_mi_ReactionsEnabled) != 0) *out |= 4;
}

void Nalith_fn_ApplySavedFlags(OBJ_tdst_GameObject* companion, int32_t flags) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    // A clear bit 0 does not stop her from following, while bits 1 and 2 switch their settings
    // both on and off. The value 5 makes her follow, forbids fighting and turns reactions on.
    if (flags & 1) {
        // Old orders go first, so that clearing them cannot remove the following started next.
        Nalith_fn_ClearOrders(me, 0);
        Nalith_fn_FollowTarvo(me);
    }
    Nalith_fn_SetCombatAllowed(me, (flags >> 1) & 1);
    Nalith_fn_SetActionReactionsEnabled(me, (flags >> 2) & 1);
}

void Nalith_fn_SaveState(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    const int32_t key = Int(Nalith_mi_SaveKey);
    if (key == -1) return;
    // Creates the entry on the first save; later saves overwrite its integer and position.
    if (!AI_EvalFunc_FACTSelect_C(uint32_t(key))) AI_EvalFunc_FACTSelectOrCreate_C(uint32_t(key));
    int32_t flags = 0;
    Nalith_fn_iGetSavedFlags(Me(), &flags);
    AI_EvalFunc_FACTIntSet_C(flags);
    // Only words go to the entry: where she walks to an object, the place is
    // that object's, so that she comes back at her goal.
    OBJ_tdst_GameObject* destination = AI_pst_LiveObject(Ref(Nalith_mk_Destination));
    const bool arrived = (Int(Nalith_mi_Flags) & Nalith_C_Flag_Arrived) != 0;
    // The player as destination, or a goal already reached, saves the spot where she stands.
    const MATH_tdst_Vector place =
        !destination || destination == Player() || arrived ? Position(Me()) : Position(destination);
    AI_EvalFunc_FACTPositionSet_C(&place);
}

void Nalith_fn_RestoreState(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    // While a listener is busy nothing is restored, neither the place nor the flags.
    if (!Mine() || AnyListenerBusy()) return;
    OBJ_tdst_GameObject* me = Me();
    // On this map the saved entry is ignored and she is sent to a fixed object.
    if (uint32_t(GameStateInt(GameState_mk_CurrentMap)) == Nalith_C_Map_FixedRestore) {
        if (OBJ_tdst_GameObject* face = RestoreFaceObject()) Nalith_fn_GoToObjectAndFace(me, face);
        Nalith_fn_ClearOrders(me, 0);
        if (OBJ_tdst_GameObject* go = RestoreGoObject()) Nalith_fn_GoToObject(me, go);
        // 4 turns reactions on and fighting off. Bit 0 must stay clear here: it would clear the
        // order just given and make her follow.
        Nalith_fn_ApplySavedFlags(me, 4);
        return;
    }
    if (!SavedEntry()) return;
    const int32_t flags = AI_EvalFunc_FACTIntGet_C();
    MATH_tdst_Vector place{};
    if (LevelObj_bReadPosition(&place)) {
        // A damaged place is not taken: she stays where her data put her.
        if (std::isfinite(place.x) && std::isfinite(place.y) && std::isfinite(place.z)) {
            AI_EvalFunc_OBJPosSet_C(me, &place);
            // The previous collision position moves along, so the two agree after the jump.
            AI_EvalFunc_COLPrevMatrixPosSet_C(me, &place);
        }
    }
    // The flags are applied even when the place was missing or damaged.
    Nalith_fn_ApplySavedFlags(me, flags);
}

void Nalith_fn_bHasSavedStateOrBusy(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine()) return;
    *out = SavedEntry() || AnyListenerBusy() ? 1 : 0;
}

int32_t Nalith_trk_Look() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    int32_t& flags = Int(Nalith_mi_Flags);
    // The forced run expires after 1.5 seconds. This stands before the cinematic test, so it ends
    // on time during one too.
    if ((flags & Nalith_C_Flag_ForcedRun) && Now() - Float(Nalith_mf_ForcedRunTime) >= 1.5f)
        flags &= ~Nalith_C_Flag_ForcedRun;
    if (CinematicRunning()) return AI_C_CodeCompiledEnd;
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    float& look = Float(Nalith_mf_LookTime);
    // Serves as the blend weight as well as a time: 1 during action 1, then down to 0 over one
    // second, so 0.75 a quarter second after.
    look = Action() == 1 ? 1.0f : std::max(look - dt, 0.0f);
    if (OBJ_tdst_GameObject* head = AI_pst_LiveObject(Ref(Nalith_mk_HeadObject))) {
        const MATH_tdst_Vector s = Sight(head);
        MATH_tdst_Vector z{};
        AI_EvalFunc_OBJAxisZGet_C(head, &z);
        MATH_tdst_Vector& head_sight = Vec(Nalith_mv_HeadSight);
        MATH_tdst_Vector& head_up = Vec(Nalith_mv_HeadUp);
        // Taken from the stored sight before it turns below, and flattened to give a heading for
        // the up vector and the banking.
        const MATH_tdst_Vector f{head_sight.x, head_sight.y, 0.0f};
        const MATH_tdst_Vector r = Cross(f, kUp);
        // A 0.02 s frame gives 0.14; the cap keeps a long frame from overshooting.
        const float rate = std::min(7.0f * dt, 1.0f);
        head_sight = TurnTowards(head_sight, Vec(Nalith_mv_LookDir), rate);
        head_up = TurnTowards(head_up, r, rate);
        // The head's own pose stands where she does not look: the look's
        // weight blends from it.
        const MATH_tdst_Vector rest_sight = Scale(s, -1.0f), rest_up = Scale(z, -1.0f);
        head_sight = TurnTowards(rest_sight, head_sight, look);
        head_up = TurnTowards(rest_up, head_up, look);
        // A look straight up or down has no heading, so the head is left alone for that frame.
        if (!IsNull(head_sight) && !IsNull(f)) {
            const MATH_tdst_Vector banking = Scale(head_up, -1.0f);
            AI_EvalFunc_OBJBankingSightSet_C(head, &banking, &f);
            const MATH_tdst_Vector sight = Scale(head_sight, -1.0f);
            AI_EvalFunc_OBJSightSet_C(head, &sight);
        }
    }
    Nalith_fn_UpdateTalkFace(me);
    return AI_C_CodeCompiledEnd;
}

int32_t Nalith_trk_Parked() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_AIMainActorClear_C(1);
    // Parking comes before the save, so the save reads her flags and destination as parking leaves
    // them.
    Nalith_fn_Park(me);
    if (uint32_t(GameStateInt(GameState_mk_CurrentMap)) != Nalith_C_Map_NoSave) Nalith_fn_SaveState(me);
    if (OBJ_tdst_GameObject* face = Face()) AI_EvalFunc_OBJFatherDetach_C(face);
    return AI_C_CodeCompiledEnd;
}
