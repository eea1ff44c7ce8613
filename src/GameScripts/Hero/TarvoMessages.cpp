/*
 * Empties the hero's message box from a track and sends each message to a handler chosen by its
 * type. Control messages save the hero's state or start and end a cinematic, hurt messages go
 * through filters before damage is dealt, and event messages are passed on. The cinematic handlers
 * share a depth counter and the behaviour state, so starts and ends have to balance. After a hurt
 * that counts, the track also makes the hero give up the object he holds.
 */
#include "GameScripts/Hero/TarvoMessages.h"

#include <algorithm>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoEvents.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoHurts.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoProcedureSupport.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoTrapHits.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace tarvomove;

namespace {

// Indexes into kRefs and both caches, so the order here must match the rows of the table.
enum : int { kRefHeldModel, kRefHoldVisual, kRefSecondPart, kRefCinematicTrack, kRefLeverTrack, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Model, Tarvo_C_Obj_Model320000DC},
    {AI_REF_GameObject, Tarvo_C_Obj_EffectVisual},
    {AI_REF_GameObject, Tarvo_C_Obj_SecondWeaponPart},
    {AI_REF_Function, Tarvo_C_Obj_CinematicTrack},
    {AI_REF_Function, Tarvo_C_Key_trk_PushRotatingLever},
};
// The track's cache, and one for the procedures.
AI_tdst_RefCache<kRefCount> g_track{kRefs, {}};
AI_tdst_RefCache<kRefCount> g_proc{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

constexpr uint32_t kHidden = 0x200000;
constexpr int32_t kMsgControl = 7, kMsgHurt = 1, kMsgEvent = 2;

OBJ_tdst_GameObject* Obj(const AI_tdst_RefCache<kRefCount>& c, int i) { return Loaded(c.aul_Values[i]); }

// A function reference the loader bound to a loaded function (the
// cinematic idle track need not be one of the hero's model).
AI_Function* AnyFunction(uint32_t cached, uint32_t key) {
    // Rejects zero, all ones, a value still equal to its key, and anything below the engine
    // address base. None of these is a bound function, and converting one would give a bad
    // pointer.
    if (cached == 0 || cached == key || cached == 0xFFFFFFFFu || cached < plat::kEngineAddressBase) return nullptr;
    return static_cast<AI_Function*>(plat::FromEngineAddress(cached));
}

// Object references of a message: the sender's main-actor codes resolved.
uint32_t SenderOf(const AI_Message& m) { return AI_MainActorResolve(m.pst_Sender.address()); }

void Hide(OBJ_tdst_GameObject* o, bool hidden) {
    // The flags call takes bits to set, then bits to clear, so showing an object is the same mask
    // moved to the second place.
    if (o) AI_EvalFunc_OBJStatusFlagsSet_C(o, hidden ? kHidden : 0u, hidden ? 0u : kHidden);
}

// Weapons shown or hidden by the cinematic flags (bits 0x1 and 0x2).
void WeaponVisibility(OBJ_tdst_GameObject* me, int32_t flags) {
    // Each bit is inverted into its permission: flags 3 gives 0 for both and hides all three
    // objects, flags 0 gives 1 for both and shows them. A clear bit therefore actively shows a
    // weapon again.
    Int(Tarvo_mb_SwordDrawAllowed) = 1 - (flags & 1);
    Hide(AI_pst_LiveObject(Var<uint32_t>(Tarvo_mo_SecondWeapon)), flags & 1);
    Hide(Obj(g_proc, kRefSecondPart), flags & 1);
    Int(Tarvo_mb_SwordButtonAllowed) = 1 - ((flags >> 1) & 1);
    Hide(AI_pst_LiveObject(Var<uint32_t>(Tarvo_mo_Sword)), (flags >> 1) & 1);
    (void)me;
}

void LetGoOfUsedObject(OBJ_tdst_GameObject* me) {
    if (Int(Tarvo_mi_BehaviourState) != 25) return;
    // Read once before any release, so a release that changes the move id cannot trigger the
    // second test.
    const int32_t move = Int(Tarvo_mi_MoveId);
    if (move == 2501 || move == 2502) Tarvo_fn_ReleaseHeldObject(me);
    if (move == 2503) Tarvo_fn_ReleaseRotatingLever(me);
}

void CinematicStart(OBJ_tdst_GameObject* me, const AI_Message& m, int32_t* handled) {
    Tarvo_fn_SetPadInputEnabled(me, 0);
    Tarvo_fn_SetWeaponActivation(me, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(me, -1, 0);
    Tarvo_fn_ResetMovementState(me);
    // Parameter 1 stops here: depth, gravity, collision zone and track stay as they were.
    if (m.i_Param == 1) {
        Tarvo_fn_EndState23(me, 1);
        *handled = 1;
        return;
    }
    Tarvo_fn_EndState23(me, 0);
    Tarvo_SetupZde(me, 0);
    // Counts nested cinematics; CinematicEnd takes one off and carries on only when none is left.
    Int(Tarvo_mi_CinematicDepth) += 1;
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1 << 19);
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    // Speed and gravity are both zeroed, so the hero neither drifts nor falls until the end
    // message restores gravity.
    AI_EvalFunc_DYNSpeedSet_C(me, &zero);
    AI_EvalFunc_DYNGravitySet_C(me, &zero);
    // Has to come before the state becomes 17 below, because it acts only in state 25.
    LetGoOfUsedObject(me);
    // The flags are independent bits. For example 0x43 sets the first weapon of the table, then
    // hides both weapons, and does not snap the sword.
    const int32_t f = Int(Tarvo_mi_CinematicStartFlags);
    if (f & 0x40) Tarvo_fn_SetWeapon(me, AI_pst_LiveObject(Elem<uint32_t>(Tarvo_ao_SwordTable_Data, 0)), 0);
    WeaponVisibility(me, f);
    if (f & 0x8) Tarvo_fn_SnapSword(me, 0, 3);
    Int(Tarvo_mb_WalkToObject) = 0;
    Int(Tarvo_mb_WalkToDone) = 0;
    if (AI_EvalFunc_ACTCurrentActionGet_C(me) != 0) AI_EvalFunc_ACTActionSet_C(me, 1);
    Tarvo_fn_StartModeBlend(me, 0, -1.0f, 0.0f);
    Int(Tarvo_mi_BehaviourState) = 17;
    Int(Tarvo_mi_MoveId) = 1700;
    if (AI_Function* f2 = AnyFunction(g_proc.aul_Values[kRefCinematicTrack], Tarvo_C_Obj_CinematicTrack)) {
        AI_EvalFunc_AITrackSet_C(2, f2);
    }
    *handled = 1;
}

void CinematicEnd(OBJ_tdst_GameObject* me, const AI_Message& m, int32_t* handled) {
    int32_t& depth = Int(Tarvo_mi_CinematicDepth);
    // With two starts the depth is 2: the first end lowers it to 1 and returns, the second reaches
    // 0 and goes on. An end at depth 0 also goes on, which covers a start that never raised it.
    if (depth > 0) {
        --depth;
        if (depth != 0) return;
    }
    if (Int(Tarvo_mb_WeaponDrawn)) Float(Tarvo_mf_IdleStartTime) = Now();
    Int(Tarvo_mi_IdleLoopCount) = 0;
    Int(Tarvo_mi_IdleStage) = 0;
    Int(Tarvo_mb_IdleFlag) = 0;
    Float(Tarvo_mf_IdleDelay) = 10.0f;
    // Bit 2 is tested before bit 1, so a parameter of 3 acts like 2 and pad input is not switched
    // back on. Either bit skips the rest, leaving a pending outfit and the restore choice for a
    // later end.
    if (m.i_Param & 2) {
        *handled = 1;
        return;
    }
    Tarvo_fn_SetPadInputEnabled(me, 1);
    if (m.i_Param & 1) {
        *handled = 1;
        return;
    }
    if (OBJ_tdst_GameObject* outfit = AI_pst_KeptObject(&Var<uint32_t>(Tarvo_mo_PendingOutfit))) {
        Tarvo_fn_ApplyEquipmentState(me, outfit, 0);
        Var<uint32_t>(Tarvo_mo_PendingOutfit) = 0;
    }
    const int32_t f = Int(Tarvo_mi_CinematicEndFlags);
    WeaponVisibility(me, f);
    // The order matters when bits are combined: 0x24 first sets 3 charges of 4, then fills them to
    // 4, while 0x80 comes last and empties whatever was filled.
    if (f & 0x4) {
        Int(Tarvo_mi_TimeCharges) = 3;
        Int(Tarvo_mi_MaxTimeCharges) = 4;
    }
    if (f & 0x10) Int(Tarvo_mi_Life) = Int(Tarvo_mi_LifeMax);
    if (f & 0x20) {
        Int(Tarvo_mi_TimeCharges) = Int(Tarvo_mi_MaxTimeCharges);
        Int(Tarvo_mi_TimeUnits) = Int(Tarvo_mi_MaxTimeUnits);
    }
    if (f & 0x80) {
        Int(Tarvo_mi_TimeCharges) = 0;
        Int(Tarvo_mi_TimeUnits) = 0;
    }
    // Reverses the start's call by swapping the set and clear masks.
    AI_EvalFunc_COLZDEActiveSet_C(me, 1 << 19, 0);
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
    AI_EvalFunc_DYNGravitySet_C(me, &gravity);
    Tarvo_fn_StartModeBlend(me, 1, 1.0f, 0.0f);
    if (Int(Tarvo_mi_RestoreMove) == 2) {
        Tarvo_fn_EnterFight(me, 450);
    } else {
        Tarvo_fn_TransitionToMovement(me, 0, -2, 0, 0);
    }
    // Cleared once used, so the next cinematic returns to movement unless 2 is stored again.
    Int(Tarvo_mi_RestoreMove) = 0;
    *handled = 1;
}

}  // namespace

int32_t Tarvo_PackProgressWord(const Tarvo_tdst_ProgressFields& f) {
    // Clamps to the field's width before shifting, so a large count saturates instead of spilling
    // into its neighbour: 20 charges are stored as 15, a negative as 0. The fields fill 31 bits,
    // so the word is never negative. With only 3 charges of 4 set it is 24 + 512 = 536.
    const auto place = [](int32_t v, int shift, int width) {
        const int32_t max = (1 << width) - 1;
        return uint32_t(std::clamp(v, 0, max)) << shift;
    };
    return int32_t(place(f.i_ChargeFill, 0, 3) | place(f.i_Charges, 3, 4) | place(f.i_MaxCharges, 7, 4) |
                   place(f.i_Units, 11, 5) | place(f.i_MaxUnits, 16, 5) | place(f.i_UnitFill, 21, 8) |
                   place(f.i_WeaponIndex, 29, 2));
}

void Tarvo_fn_SaveStateToFactory(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!hero || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    const uint32_t key = Var<uint32_t>(Tarvo_mk_FactoryKey);
    if (key == 0xFFFFFFFFu) return;
    // The value calls below name no key and write to the selected entry, so selection must come
    // first.
    if (!AI_EvalFunc_FACTSelect_C(key)) AI_EvalFunc_FACTSelectOrCreate_C(key);
    int32_t life = Int(Tarvo_mi_Life), max_life = Int(Tarvo_mi_LifeMax);
    // In state 24 the saved life is full and the maximum 15 higher, capped at 250: 100 becomes
    // 115, 240 becomes 250. Only the saved copies change, not the hero's variables.
    if (Int(Tarvo_mi_BehaviourState) == 24) life = max_life = std::min(max_life + 15, 250);
    AI_EvalFunc_FACTValueSet_C(0, life);
    AI_EvalFunc_FACTValueSet_C(1, max_life);
    Tarvo_tdst_ProgressFields f{Int(Tarvo_mi_TimeChargeFill), Int(Tarvo_mi_TimeCharges), Int(Tarvo_mi_MaxTimeCharges),
                                Int(Tarvo_mi_TimeUnits),      Int(Tarvo_mi_MaxTimeUnits), Int(Tarvo_mi_TimeUnitFill),
                                Int(Tarvo_mi_WeaponIndex)};
    AI_EvalFunc_FACTValueSet_C(2, Tarvo_PackProgressWord(f));
    AI_EvalFunc_FACTValueSet_C(3, Int(Tarvo_mi_FactoryValue3));
}

void Tarvo_fn_ProcessControlMessage(OBJ_tdst_GameObject* hero, int32_t* handled, const AI_Message* message) {
    AI_ProcedureContext context(hero);
    // Cleared before the checks, so a caller gets 0 even when nothing can run.
    if (handled) *handled = 0;
    if (!hero || !handled || !message || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    AI_ProcedureRefresh(g_proc, g_stamp);
    const AI_Message m = *message;
    switch (m.i_Id) {
        case 5: *handled = 1; return;
        case 1:
            Tarvo_fn_SaveStateToFactory(hero);
            *handled = 1;
            return;
        case 2: CinematicStart(hero, m, handled); return;
        case 3: CinematicEnd(hero, m, handled); return;
        default: return;
    }
}

void Tarvo_ProcessHurtMessages(OBJ_tdst_GameObject* hero, int32_t* hurt, const AI_Message* message) {
    AI_ProcedureContext context(hero);
    if (hurt) *hurt = 0;
    if (!hero || !hurt || !message || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    AI_ProcedureRefresh(g_proc, g_stamp);
    const AI_Message m = *message;
    const int32_t action = Int(Tarvo_mi_CurrentAction);
    AI_Function* lever = ModelFunction(g_proc.aul_Values[kRefLeverTrack]);
    // Returning with hurt 0 means the hit is dropped entirely, and the track leaves the held
    // object alone.
    if (action == 382 || action == 383 || !Int(Tarvo_mb_PadInputEnabled) ||
        (lever && AI_EvalFunc_AITrackIs_C(2, lever))) {
        return;
    }
    if (m.i_Type != kMsgHurt) AI_DiagError("Tarvo->ProcessHurtMessages : Message ID is not Hurt type.");
    const AI_tdst_AttackId id = AI_st_UnpackAttackId(m.i_Id);
    // Traps come before the state test below, so they can still hurt in states 1, 21 and 23.
    if (id.i_Category == 1) {
        int32_t took = 0;
        Tarvo_fn_bProcessTrapMessages(hero, &took, &m);
        if (took) {
            Tarvo_fn_StopSecondaryAction222(hero);
            Tarvo_fn_SetOverlayFade(hero, 0, 0.5f);
            *hurt = 1;
            return;
        }
    }
    const int32_t state = Int(Tarvo_mi_BehaviourState);
    // These states take no damage here, yet report 1, so the track still makes the hero lose what
    // he holds.
    if (state == 1 || state == 21 || state == 23) {
        *hurt = 1;
        return;
    }
    if ((id.i_Category == 4 || id.i_Category == 6) && id.i_SubKind == 1) {
        LetGoOfUsedObject(hero);
        Tarvo_fn_ProcessMeeleeWeaponHits(hero, &m);
        Tarvo_fn_StopSecondaryAction222(hero);
        Tarvo_fn_SetOverlayFade(hero, 0, 0.5f);
        Tarvo_fn_SendMessageToCompanion(hero, 338, AI_pst_LiveObject(SenderOf(m)));
        *hurt = 1;
        return;
    }
    // Category 5, and 4 or 6 with another sub-kind, are ignored silently; what remains is reported
    // as an error.
    if (id.i_Category == 4 || id.i_Category == 6 || id.i_Category == 5) return;
    AI_DiagError("Tarvo->fn_bProcessHurtMessages : Invalid or untreated hurt type.");
}

int32_t Tarvo_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_track);
    AI_Message m{};
    // Messages are taken newest first. The limit also counts re-sent pairs and ignored hurts, so
    // messages sent during the loop cannot keep it running forever.
    for (int32_t handled_count = 0; handled_count < Tarvo_C_MaxMessagesPerFrame && AI_TakeNewestMessage(me, &m);
         ++handled_count) {
        if (m.i_Type == kMsgControl) {
            if (m.i_Id == 3) {
                // A start from the same sender still waiting in the box runs
                // first: both are sent again, the start last (newest).
                const uint32_t sender = SenderOf(m);
                bool paired = false;
                for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(me); ++i) {
                    const AI_Message* other = AI_EvalFunc_MSGGet_C(me, i);
                    if (!other || other->i_Id != 2 || SenderOf(*other) != sender) continue;
                    // Copied before the removal, since the pointer refers to an entry of the box.
                    // The end is already out of the box, so only the start is removed. On the next
                    // turns the start is taken, then the end, which no longer finds a waiting
                    // start and is processed.
                    AI_Message start = *other;
                    AI_EvalFunc_MSGRemove_C(me, i);
                    AI_EvalFunc_MSGSend_C(me, &m);
                    AI_EvalFunc_MSGSend_C(me, &start);
                    paired = true;
                    break;
                }
                if (paired) continue;
            }
            int32_t handled = 0;
            Tarvo_fn_ProcessControlMessage(me, &handled, &m);
        } else if (m.i_Type == kMsgHurt) {
            int32_t hurt = 0;
            Tarvo_ProcessHurtMessages(me, &hurt, &m);
            if (!hurt) continue;
            if (OBJ_tdst_GameObject* held = AI_pst_KeptObject(&Var<uint32_t>(Tarvo_mo_HeldObject))) {
                if (tarvo::ModelIs(held, g_track.aul_Values[kRefHeldModel])) {
                    if (AI_Instance* inst = AI_pst_GetInstance(held); inst && inst->pc_VarsBuffer) {
                        Var<int32_t>(inst, 4) = 0;
                    }
                    AI_EvalFunc_MSGSendId_C(held, kMsgEvent, 207);
                }
            }
            // Forgotten whatever its model; only the one special model is reset and sent event 207
            // first.
            Var<uint32_t>(Tarvo_mo_HeldObject) = 0;
            if (OBJ_tdst_GameObject* visual = Obj(g_track, kRefHoldVisual)) {
                AI_EvalFunc_OBJVisualFlagsSet_C(visual, 0x40000, 0);
            }
        } else if (m.i_Type == kMsgEvent) {
            int32_t handled = 0;
            Tarvo_ProcessEventMessages(me, &handled, &m);
        }
    }
    return AI_C_CodeCompiledEnd;
}
