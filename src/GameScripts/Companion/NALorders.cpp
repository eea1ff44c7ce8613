/*
 * Decides which of her order slots she obeys and turns that order into a destination, an
 * interaction, a path or a track. Nalith_trk_Upkeep drives this: after the messages it releases
 * finished orders, selects the highest priority and applies it if the choice changed, then looks
 * after life, combat target and distance to the player. An order ends when its done variable
 * becomes 1; the next release empties its slot and forces a new choice. Orders of type 7 hand
 * track 2 to Nalith_trk_OrderAction, which sets that mark itself.
 */
#include "GameScripts/Companion/NALorders.h"

#include <algorithm>

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALcombat.h"
#include "GameScripts/Companion/NALfall.h"
#include "GameScripts/Companion/NALlife.h"
#include "GameScripts/Companion/NALmessages.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Companion/NALpath.h"
#include "GameScripts/Companion/NALtransition.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

using namespace nalith;

namespace {

uint32_t& Slot(int32_t i) { return Elem<uint32_t>(Nalith_Data(Nalith_mk_OrderSlot), i); }

// These three reach into the order object's own variables, not hers, so o must not be null and a
// write changes the order itself.
int32_t& OrderInt(AI_Instance* o, int32_t offset) { return aivars::Int(o, offset); }
float& OrderFloat(AI_Instance* o, int32_t offset) { return aivars::Float(o, offset); }
uint32_t& OrderRef(AI_Instance* o, int32_t offset) { return aivars::Ref(o, offset); }

void PlanTo(OBJ_tdst_GameObject* target) {
    if (!target) return;
    const MATH_tdst_Vector p = Position(target);
    Nalith_fn_PlanPathTo(Me(), &p);
}

OBJ_tdst_GameObject* Kept(int32_t offset) { return AI_pst_KeptObject(&Ref(offset)); }

}  // namespace

float Nalith_OrderTimeScale(int32_t mode, float f, float t, float p, float q) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (mode) {
        case 1: return f;
        case 2: return (1.0f - t) + t * f;
        case 3: {
            // Keeps p above 0, since the rising part divides by it.
            p = std::clamp(p, 0.01f, 0.99f);
            float s = 0.0f;
            if (t < p) {
                s = t / p;
            } else if (t == p) {
                s = 1.0f;
            } else if (t <= q) {
                s = q > p ? 1.0f - (t - p) / (q - p) : 0.0f;
            }
            return (1.0f - s) + s * f;
        }
        default: return 1.0f;
    }
}

void Nalith_fn_iSelectOrder(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = -1;
    if (!Mine()) return;
    int32_t best = 0;
    for (int32_t i = 0; i < Nalith_C_OrderSlots; ++i) {
        AI_Instance* o = OrderOf(i);
        if (!o) continue;
        const int32_t priority = OrderInt(o, NalithOrder_mi_OrderPriority);
        // The test for -1 lets the first order in whatever its priority, even a negative one.
        // After that only a strictly higher one wins, so ties go to the lower slot: priorities 3,
        // 7, 7 select slot 1.
        if (*out == -1 || priority > best) {
            *out = i;
            best = priority;
        }
    }
}

void Nalith_fn_ReleaseFinishedOrders(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine()) return;
    for (int32_t i = 0; i < Nalith_C_OrderSlots; ++i) {
        AI_Instance* o = OrderOf(i);
        if (!o || OrderInt(o, NalithOrder_mi_Done) != 1) continue;
        // Taken back so that the same order object can be given to her again.
        OrderInt(o, NalithOrder_mi_Done) = 0;
        Slot(i) = 0;
        if (Int(Nalith_mi_CurrentOrder) == i) {
            Int(Nalith_mi_CurrentOrder) = -1;
            // Needed when no order is left: the next selection is then -1, equal to the index just
            // stored, and Nalith_fn_ApplyOrder would return without making her follow the player.
            Int(Nalith_mi_ReapplyOrder) = 1;
        }
        *out = 1;
    }
}

void Nalith_fn_UpdateOrders(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    // Five slots can be released at most once each: the passes end.
    int32_t released = 1;
    for (int32_t pass = 0; released && pass <= Nalith_C_OrderSlots; ++pass)
        Nalith_fn_ReleaseFinishedOrders(companion, &released);
    int32_t index = -1;
    Nalith_fn_iSelectOrder(companion, &index);
    Nalith_fn_ApplyOrder(companion, index);
}

void Nalith_fn_ApplyOrder(OBJ_tdst_GameObject* companion, int32_t index) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    if (index == Int(Nalith_mi_CurrentOrder) && !Int(Nalith_mi_ReapplyOrder)) return;
    Int(Nalith_mi_ReapplyOrder) = 0;
    if (index == -1) {
        Nalith_fn_FollowTarvo(companion);
    } else if (AI_Instance* o = OrderOf(index)) {
        // An empty track 2 gets the main track before the order is applied; type 7 then replaces
        // it with its own.
        if (!AI_EvalFunc_AITrackGet_C(2)) SetTrack(2, Nalith_C_Key_trk_Main);
        switch (OrderInt(o, NalithOrder_mi_OrderType)) {
            case 0: Nalith_fn_ApplyGoToOrder(companion, index); break;
            case 1: Nalith_fn_ApplyInteractionOrder(companion, index); break;
            case 2: Nalith_fn_ApplyFollowOrder(companion, index); break;
            case 5: Nalith_fn_ApplyGoAndFaceOrder(companion, index); break;
            case 6: Nalith_fn_ClearOrders(companion, 0); break;
            case 7: Nalith_fn_ApplyActionOrder(companion, index); break;
            default: break;
        }
    }
    // Stored even when the slot gave no order or the type is unknown, so the same index is not
    // tried again on each pass. After type 6 it differs from the -1 of the emptied slots, which
    // brings her back to following.
    Int(Nalith_mi_CurrentOrder) = index;
}

void Nalith_fn_ApplyGoToOrder(OBJ_tdst_GameObject* companion, int32_t index) {
    AI_ProcedureContext context(companion);
    AI_Instance* o = Mine() ? OrderOf(index) : nullptr;
    if (!o) return;
    Int(Nalith_mi_Flags) &= ~(Nalith_C_Flag_Following | Nalith_C_Flag_Arrived);
    Float(Nalith_mf_ArrivalDistance) = 0.5f;
    Ref(Nalith_mk_Destination) = OrderRef(o, NalithOrder_mk_OrderDestination);
    Ref(Nalith_mk_Interaction) = 0;
    PlanTo(Kept(Nalith_mk_Destination));
}

void Nalith_fn_ApplyInteractionOrder(OBJ_tdst_GameObject* companion, int32_t index) {
    AI_ProcedureContext context(companion);
    AI_Instance* o = Mine() ? OrderOf(index) : nullptr;
    if (!o) return;
    Int(Nalith_mi_Flags) &= ~(Nalith_C_Flag_Following | Nalith_C_Flag_Arrived);
    Ref(Nalith_mk_Destination) = OrderRef(o, NalithOrder_mk_OrderDestination);
    Float(Nalith_mf_ArrivalDistance) = 0.5f;
    Ref(Nalith_mk_Interaction) = 0;
    const uint32_t interaction = OrderRef(o, NalithOrder_mk_OrderInteraction);
    if (interaction) {
        // An unsupported interaction is reported but does not stop the order; the interaction
        // stays 0 and the destination from the order still stands.
        if (IsInteraction(AI_pst_LiveObject(interaction))) {
            Ref(Nalith_mk_Interaction) = interaction;
        } else {
            AI_DiagError("Nalith : Unknown interaction type");
        }
    }
    if (!Kept(Nalith_mk_Destination)) Ref(Nalith_mk_Destination) = Ref(Nalith_mk_Interaction);
    // The path leads to the interaction even when the order names a separate destination.
    PlanTo(Kept(Nalith_mk_Interaction));
    Int(Nalith_mi_CurrentOrder) = index;
}

// She follows whatever the order names, which need not be the player, although the far check in
// Nalith_trk_Upkeep still measures to the player.
void Nalith_fn_ApplyFollowOrder(OBJ_tdst_GameObject* companion, int32_t index) {
    AI_ProcedureContext context(companion);
    AI_Instance* o = Mine() ? OrderOf(index) : nullptr;
    if (!o) return;
    Int(Nalith_mi_Flags) |= Nalith_C_Flag_Following;
    Int(Nalith_mi_Flags) &= ~Nalith_C_Flag_Arrived;
    Float(Nalith_mf_ArrivalDistance) = 1.0f;
    Ref(Nalith_mk_Destination) = OrderRef(o, NalithOrder_mk_OrderDestination);
    Ref(Nalith_mk_Interaction) = 0;
    PlanTo(Kept(Nalith_mk_Destination));
}

void Nalith_fn_ApplyGoAndFaceOrder(OBJ_tdst_GameObject* companion, int32_t index) {
    AI_ProcedureContext context(companion);
    AI_Instance* o = Mine() ? OrderOf(index) : nullptr;
    if (!o) return;
    Int(Nalith_mi_Flags) |= Nalith_C_Flag_Following;
    Int(Nalith_mi_Flags) &= ~Nalith_C_Flag_Arrived;
    Ref(Nalith_mk_Destination) = OrderRef(o, NalithOrder_mk_OrderDestination);
    Ref(Nalith_mk_Interaction) = 0;
    Int(Nalith_mi_PathStep) = -1;
    Float(Nalith_mf_AlertTime) = 0.0f;
    Nalith_PutOnObject(Kept(Nalith_mk_Destination));
    // The placement is immediate, so the order is finished as soon as it is applied; the next
    // Nalith_fn_UpdateOrders releases it and chooses again.
    OrderInt(o, NalithOrder_mi_Done) = 1;
    Int(Nalith_mi_SkipFrame) = 1;
}

void Nalith_fn_ApplyActionOrder(OBJ_tdst_GameObject* companion, int32_t index) {
    AI_ProcedureContext context(companion);
    if (!Mine() || !OrderOf(index)) return;
    SetTrack(2, Nalith_C_Key_trk_OrderAction);
}

void Nalith_fn_DropOrderObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(companion);
    if (!Mine() || !o) return;
    const uint32_t word = RefOf(o);
    for (int32_t i = 0; i < Nalith_C_OrderSlots; ++i) {
        if (Slot(i) != word) continue;
        Slot(i) = 0;
        // Losing the current order resets her entirely, which also puts her life back to 5 and
        // track 2 back to the main track. Losing a waiting one just empties its slot. The loop
        // goes on, so an object held in two slots leaves both.
        if (Int(Nalith_mi_CurrentOrder) == i) {
            Nalith_fn_ResetState(companion);
            Int(Nalith_mi_CurrentOrder) = -1;
        }
    }
}

// ------------------------------------------------------------------ upkeep
int32_t Nalith_trk_Upkeep() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    Vec(Nalith_mv_Position) = Position(me);
    Vec(Nalith_mv_Sight) = Sight(me);
    const float frame = AI_EvalFunc_TIMEFrameGet_C();
    Float(Nalith_mf_FrameTime) = frame;
    OBJ_tdst_GameObject* player = Player();
    if (player && !AI_EvalFunc_OBJSameWorld_C(me, player)) AI_EvalFunc_OBJWorldCopy_C(me, player);
    if (AI_EvalFunc_COLReportTest_C(me, 64)) {
        Nalith_fn_AttachToSupport(me, AI_EvalFunc_COLReportOtherObjectGet_C(me, 64));
    } else if (OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(me)) {
        // Once report 64 is gone she lets go of her father object, except a climb spot, which
        // keeps her attached.
        if (!ModelIs(father, Nalith_C_Model_ClimbSpotA) && !ModelIs(father, Nalith_C_Model_ClimbSpotB))
            AI_EvalFunc_OBJFatherDetach_C(me);
    }
    const int32_t code = Nalith_trk_Messages();
    // Any other code from the messages ends this pass at once, so orders, life and targeting wait
    // for a later one.
    if (code != AI_C_CodeCompiledEnd) return code;
    if (Int(Nalith_mi_State) != 6) Nalith_fn_UpdateOrders(me);
    if (Int(Nalith_mi_State) == 4) return EndFrame();
    const int32_t action = Action();
    if (action == 1 || action == 2) {
        float& alert = Float(Nalith_mf_AlertTime);
        if (alert > 0.0f) alert -= frame;
        if (action == 1) {
            Float(Nalith_mf_IdleTime) += frame;
        } else {
            Float(Nalith_mf_IdleTime) = 0.0f;
        }
    }
    // Life: drained one point every 5 s while the drain runs, back one
    // point per 30 s without it.
    const float now = Now();
    float& drain = Float(Nalith_mf_LifeDrainTime);
    int32_t& life = Int(Nalith_mi_Life);
    // The drain variable is the due time of the next point. Started at 20 with life 5, it takes
    // points at about 20, 25, 30, 35 and 40, leaving 0; the one at 45 makes it -1, and only then
    // does she die.
    if (drain != -1.0f && now >= drain) {
        drain = now + 5.0f;
        if (now - Float(Nalith_mf_LastLifeRemark) >= 1.0f) {
            const int32_t line = life == 5 ? 34 : life == 4 ? 35 : 36;
            if (life >= 2) Say(line, 0, 1.0f);
            Float(Nalith_mf_LastLifeRemark) = now;
        }
        life -= 1;
        Float(Nalith_mf_LifeChangeTime) = now;
        if (life < 0) {
            Nalith_fn_Die(me, 75);
            drain = -1.0f;
        }
    } else if (drain == -1.0f && now - Float(Nalith_mf_LifeChangeTime) >= 30.0f && life < 5) {
        // The 30 s count from the last change in either direction, so a recent loss delays
        // recovery.
        life += 1;
        Int(Nalith_mi_HitsTaken) = std::max(Int(Nalith_mi_HitsTaken) - 1, 0);
        Float(Nalith_mf_LifeChangeTime) = now;
    }
    if (AI_EvalFunc_AIFrameSlot11_C(me) && AI_EvalFunc_AIFrameParity_C(me)) {
        uint32_t& target = Ref(Nalith_mk_CombatTarget);
        // A target that resolves to the player is kept; any other is replaced by the registry's
        // choice, or cleared when it has none.
        if (AI_MainActorResolve(target) != RefOf(player) || !player) {
            OBJ_tdst_GameObject* chosen = nullptr;
            if (OBJ_tdst_GameObject* registry = ActorManager()) Actor_Manager_fno_GetCompanionTarget(registry, &chosen);
            target = RefOf(chosen);
        }
        if (OBJ_tdst_GameObject* t = AI_pst_LiveObject(target)) {
            MATH_tdst_Vector offset{};
            Nalith_fn_GetAimOffset(me, &offset, t);
            Vec(Nalith_mv_AimOffset) = offset;
        }
    }
    // Two limits keep the mark from flickering. At distance 12 she counts as far if she did on the
    // last pass, since 12 > 10, but not if she was near, since 12 < 15.
    const float limit = Int(Nalith_mi_TarvoFar) ? 10.0f : 15.0f;
    Int(Nalith_mi_TarvoFar) = 0;
    if ((Int(Nalith_mi_Flags) & Nalith_C_Flag_Following) && player &&
        Length(Sub(Position(player), Vec(Nalith_mv_Position))) > limit)
        Int(Nalith_mi_TarvoFar) = 1;
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ order action
int32_t Nalith_trk_OrderAction() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Instance* o = CurrentOrder();
    const float now = Now();
    if (o) {
        float& wait = OrderFloat(o, NalithOrder_mf_WaitTime);
        // The countdown is stored in the order object and she idles meanwhile, in action 2 while
        // the alert lasts, otherwise 1.
        if (wait > 0.0f) {
            const int32_t idle = Float(Nalith_mf_AlertTime) > 0.0f ? 2 : 1;
            SetAction(idle);
            Int(Nalith_mi_MoveAction) = idle;
            wait -= Float(Nalith_mf_FrameTime);
            return AI_C_CodeCompiledEnd;
        }
        float& param = OrderFloat(o, NalithOrder_mf_OrderParam);
        // -1.0 marks the action as already started. Without writing it back below, the action and
        // its start time would be set anew on every pass.
        if (param != -1.0f) {
            const int32_t action = static_cast<int32_t>(param);
            SetAction(action);
            Float(Nalith_mf_OrderActionStart) = now;
            Float(Nalith_mf_OrderActionLength) = AI_EvalFunc_ACTActionDurationGet_C(me, action);
            param = -1.0f;
        }
        const int32_t mode = OrderInt(o, NalithOrder_mi_TimeScaleMode);
        const float length = Float(Nalith_mf_OrderActionLength);
        // Mode 2 is skipped for an action of zero length, as it has no time to slide over; other
        // modes then use t = 1. A percent of 40 becomes f = 0.4.
        if (mode != 0 && !(mode == 2 && length == 0.0f)) {
            const float f = float(OrderInt(o, NalithOrder_mi_TimeScalePercent)) / 100.0f;
            const float t = length > 0.0f ? (now - Float(Nalith_mf_OrderActionStart)) / length : 1.0f;
            AI_EvalFunc_TIMEScaleSet_C(Nalith_OrderTimeScale(mode, f, t, OrderFloat(o, NalithOrder_mf_TimeScalePeak),
                                                             OrderFloat(o, NalithOrder_mf_TimeScaleEnd)));
        }
    }
    if (LayerEnded() && o) {
        OrderInt(o, NalithOrder_mi_Done) = 1;
        // Modes 1 and 2 finish at f, not at 1, so normal speed has to be put back by hand.
        AI_EvalFunc_TIMEScaleSet_C(1.0f);
        Nalith_fn_BackToWalk(me, 1);
    }
    return AI_C_CodeCompiledEnd;
}
