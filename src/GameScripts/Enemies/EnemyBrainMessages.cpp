/*
 * Empties the enemy's message box once per run and sends each message by its type to the handler
 * for hurts, events, cinematic control, camera shakes, orders or side steps. Handlers act through
 * the enemy's variables, and a weapon closing that must wait goes into a small kept list, which is
 * sent back only after the loop. The weapons are probed last, when the frame's openings and
 * closings are settled. A dead enemy has its box emptied and skips those last steps.
 */
#include <cmath>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Enemies/EnemyBrainArms.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainHurt.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainWeapons.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainTracks.h"
#include "GameScripts/Camera/CINmodel.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace enemybrain;

namespace {

enum : int { kWait, kDeath, kCamera, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Function, EnemyBrain_C_Key_trk_Wait},
    {AI_REF_Function, EnemyBrain_C_Key_trk_Corpse},
    {AI_REF_GameObject, EnemyBrain_C_Obj_CombatCamera},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};

// Bounds the copies held in Kept, whose count never passes it.
constexpr int32_t kKeptMax = 4;

// Messages put back into the box after the loop, for the next frame.
struct Kept {
    AI_Message messages[kKeptMax];
    int32_t count = 0;
    // Keeps a copy; a fifth does not fit and is reported (false).
    bool Keep(const AI_Message& m) {
        // The caller has to act on a false return, since the message is then stored nowhere; the
        // handlers below close the weapon windows at once.
        if (count >= kKeptMax) {
            AI_DiagError("EnemyBrain->trk_Messages : the kept list is full");
            return false;
        }
        std::memcpy(&messages[count++], &m, sizeof(AI_Message));
        return true;
    }
};

void CloseWindows(OBJ_tdst_GameObject* me) {
    EnemyBrain_fn_ClearHitHistory(me);
    EnemyBrain_fn_ClearWeaponActive(me);
}

// Sweeps each weapon that a swing holds out through what it meets: once a
// frame, after the frame's windows have opened or closed.
void ProbeWeapons(OBJ_tdst_GameObject* me) {
    for (int32_t i = 0; i < 3; ++i) {
        // Weapons that are not active, or whose object is no longer live, are passed over. The
        // probe starts at the weapon's own origin, and the count it returns is not used here.
        if (!Elem<int32_t>(EnemyBrain_mab_WeaponActive_Data, i)) continue;
        OBJ_tdst_GameObject* weapon = AI_pst_LiveObject(Elem<uint32_t>(EnemyBrain_mab_WeaponSlot_Data, i));
        if (!weapon) continue;
        const MATH_tdst_Vector at_hilt{0.0f, 0.0f, 0.0f};
        int32_t touched = 0;
        EnemyBrain_fn_ProbeWeaponHits(me, &touched, weapon, &at_hilt);
    }
}

// Takes the enemy out of the physics while a cinematic has it.
void Freeze(OBJ_tdst_GameObject* me) {
    // Gravity and speed are both zeroed, so the body neither falls nor drifts while it is held.
    // Thaw undoes this by passing the same flag and zone masks in the opposite arguments.
    const MATH_tdst_Vector null{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNGravitySet_C(me, &null);
    AI_EvalFunc_DYNSpeedSet_C(me, &null);
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000004);
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, -1);
}

void Thaw(OBJ_tdst_GameObject* me) {
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
    const MATH_tdst_Vector null{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000004, 0);
    AI_EvalFunc_COLZDEActiveSet_C(me, -1, 0);
    AI_EvalFunc_DYNGravitySet_C(me, &gravity);
    // Speed is zeroed again on release, so the enemy starts from rest under the restored gravity.
    AI_EvalFunc_DYNSpeedSet_C(me, &null);
}

void StartHold(OBJ_tdst_GameObject* me) {
    // A second start while already held changes nothing, so the timed cinematic is not begun anew.
    if (Int(EnemyBrain_mi_HeldByCinematic) == 0) EnemyBrain_fn_StartTimedCinematic(me);
}

// An integer of a float field, or `fallback` for one that holds none.
int32_t Whole(float f, bool round, int32_t fallback) {
    // Converting a float outside the range of int32_t is undefined in C++, so infinities, NaN and
    // magnitudes from 2.0e9 up take the fallback. Otherwise 2.6 gives 3 when rounded and 2 when
    // cut.
    if (!std::isfinite(f) || std::fabs(f) >= 2.0e9f) return fallback;
    return round ? static_cast<int32_t>(std::lround(f)) : static_cast<int32_t>(f);
}

void Control(OBJ_tdst_GameObject* me, const AI_Message& m) {
    switch (m.i_Id) {
        case 2: {
            // The flag stays 0 when the sender is no longer live, which leads to the plain start.
            // Only a cinematic that lists this enemy as an actor puts it on the timed hold.
            int32_t has = 0;
            if (OBJ_tdst_GameObject* cinematic = AI_pst_LiveObject(m.pst_Sender.address()))
                Cinematic_fn_bHasActor(cinematic, &has, AI_pst_LiveObject(Ref(EnemyBrain_mk_Self)));
            if (has) {
                StartHold(me);
            } else {
                EnemyBrain_fn_StartCinematic(me);
            }
            Freeze(me);
            break;
        }
        case 3:
            // A held enemy with a cinematic code is not ended here: the request is only noted, and
            // the next run of this track clears it. The body and the physics are restored in
            // either case.
            if (Int(EnemyBrain_mi_CinematicCode) != -1 && Int(EnemyBrain_mi_HeldByCinematic)) {
                Int(EnemyBrain_mi_ReleaseRequested) = 1;
            } else {
                EnemyBrain_fn_EndCinematic(me);
            }
            if (Int(EnemyBrain_mi_BodyState) != 2) EnemyBrain_fn_RestoreNormalBody(me);
            Thaw(me);
            break;
        case 9:
            EnemyBrain_fn_StoreCinematicRequest(me, &m);
            break;
        case 10:
            // The start carries no parameters of its own, so it is refused with a diagnostic until
            // they have been set.
            if (Int(EnemyBrain_mi_CinematicParamsSet)) {
                StartHold(me);
            } else {
                AI_DiagError("EnemyBrain->trk_Messages : a cinematic start without its parameters");
            }
            break;
        default:
            break;
    }
}

void Event(OBJ_tdst_GameObject* me, const AI_Message& m, Kept& kept) {
    const float f1 = m.f_Value1;
    switch (m.i_Id) {
        case 213:
            if (const int32_t at = AI_EvalFunc_MSGFind_C(me, 2, 214); at >= 0) {
                if (const AI_Message* close = AI_EvalFunc_MSGGet_C(me, at); close && !kept.Keep(*close))
                    CloseWindows(me);
            }
            // The hit history is emptied before the weapon flags are updated, so an opening begins
            // with no hits recorded.
            EnemyBrain_fn_ClearHitHistory(me);
            EnemyBrain_fn_UpdateWeaponActive(me);
            break;
        case 214:
            // An opening still in the box comes first: the closing waits a
            // frame. Without room to wait it closes now.
            if (!AI_EvalFunc_MSGHas_C(me, 2, 213) || !kept.Keep(m)) CloseWindows(me);
            break;
        case 224:
        case 225: {
            int32_t slot = -1;
            EnemyBrain_fn_iGetWeaponChannel(me, &slot, m.i_Param);
            // No slot, no trail to switch.
            if (slot >= 0) EnemyBrain_fn_SetTrailMode(me, slot, m.i_Id == 224 ? 1 : 2);
            break;
        }
        case 236:
        case 551:
            Ref(EnemyBrain_mk_Director) = m.pst_Object2.address();
            break;
        case 527:
            EnemyBrain_fn_HoldByActor(me, m.i_Param);
            break;
        case 528:
            EnemyBrain_fn_ReleaseByActor(me, m.i_Param);
            break;
        case 550:
            EnemyBrain_fn_ProcessSpawnerMessage(me, &m);
            break;
        case 552: {
            // The time is divided by the animation speed: 0.6 at speed 1.5 gives a turn time of
            // 0.4. The negated comparisons also turn away NaN, which a plain test for 0 or less
            // would let through.
            const float speed = Float(EnemyBrain_mf_AnimSpeed);
            // A factor that is not above 0 would make no time of it.
            if (!(f1 > 0.0f) || !(speed > 0.0f)) {
                AI_DiagError("EnemyBrain->trk_Messages : a turn time or speed factor not above 0");
                break;
            }
            EnemyBrain_fn_SetTurnTime(me, f1 / speed);
            break;
        }
        case 556: {
            // A value such as 0.4 rounds to 0 and NaN falls back to 0, so both are refused and the
            // old life stays. An accepted value sets life and maximum together.
            const int32_t life = Whole(f1, true, 0);
            if (life == 0) {
                AI_DiagError("EnemyBrain->trk_Messages : life 0");
                break;
            }
            Int(EnemyBrain_mi_Life) = life;
            Int(EnemyBrain_mi_LifeMax) = life;
            break;
        }
        case 558:
        case 559:
            EnemyBrain_fn_CheckTrailMessages(me, &m);
            break;
        default:
            break;
    }
}

void Shake(const AI_Message& m) {
    // A hit kind of 70 cancels the shake and is used up by doing so. The loop does not stop at the
    // first, so one message clears every such entry among the five.
    bool skipped = false;
    for (int32_t i = 0; i < 5; ++i) {
        int32_t& kind = Elem<int32_t>(EnemyBrain_mi_HitKinds_Data, i);
        if (kind != 70) continue;
        kind = 0;
        skipped = true;
    }
    if (skipped) return;
    OBJ_tdst_GameObject* camera = AI_pst_LiveObject(g_refs.aul_Values[kCamera]);
    if (!camera) return;
    CAM_Manager_fn_RegisterCombatTarget(camera, m.st_Vector1.x, m.st_Vector1.y, m.st_Vector1.z,
                                        Whole(m.st_Vector2.x, false, 0), m.st_Vector2.y, m.st_Vector2.z);
}

}  // namespace

int32_t EnemyBrain_trk_Messages() {
    AI_TrackRefresh(g_refs);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!HasVars()) return AI_C_CodeCompiledEnd;
    // Cleared before the loop, so a release request seen after it came from this run's messages.
    Int(EnemyBrain_mi_ReleaseRequested) = 0;
    Kept kept;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // Tested for each message because a handler may have ended the enemy; the message just
        // taken is dropped with the rest.
        if (Int(EnemyBrain_mi_Dead) == 1) {
            AI_EvalFunc_MSGBoxEmpty_C(me);
            return AI_C_CodeCompiledEnd;
        }
        switch (m.i_Type) {
            case 1: {
                int32_t outcome = 0;
                EnemyBrain_fn_iProcessHurtMessage(me, &outcome, &m);
                break;
            }
            case 2:
                Event(me, m, kept);
                break;
            case 7:
                Control(me, m);
                break;
            case 115:
                Shake(m);
                break;
            case 2048: {
                // The order is queued before the next one is taken, so it can be chosen at once.
                // If the enemy still has no current order, the wait track goes into slot 2.
                EnemyBrain_fn_QueueOrder(me, &m);
                EnemyBrain_fn_TakeNextOrder(me, 0, 1);
                int32_t current = 0;
                EnemyBrain_fn_bHasCurrentOrder(me, &current);
                if (!current) {
                    if (AI_Function* wait = ModelFunction(g_refs.aul_Values[kWait])) AI_EvalFunc_AITrackSet_C(2, wait);
                }
                break;
            }
            case 9345:
                if (m.i_Id == 6235) EnemyBrain_fn_StoreSideStepRequest(me, &m);
                break;
            default:
                break;
        }
    }
    // A handler that ended the enemy leaves nothing to keep.
    if (Int(EnemyBrain_mi_Dead) == 1) {
        AI_EvalFunc_MSGBoxEmpty_C(me);
        return AI_C_CodeCompiledEnd;
    }
    // Sending inside the loop would put a message back into the box being emptied, and it could be
    // taken again in the same frame.
    for (int32_t i = 0; i < kept.count; ++i) AI_EvalFunc_MSGSend_C(me, &kept.messages[i]);
    ProbeWeapons(me);
    AI_Instance* self = AI_gpst_CurrentInstance;
    AI_Function* death = ModelFunction(g_refs.aul_Values[kDeath]);
    // Only a report: nothing is changed. It fires when slot 2 runs something other than the death
    // track while slot 3 is empty and the action is not done.
    if (Int(EnemyBrain_mi_ActionDone) == 0 && self->apst_Tracks[2] && self->apst_Tracks[2] != death &&
        !self->apst_Tracks[3])
        AI_DiagError("EnemyBrain->trk_Messages : a behaviour without its action track");
    return AI_C_CodeCompiledEnd;
}
