// The DrellBird's weapon hits, its hurts, its descent, its wound marks and
// the spawn messages it answers.

#include <algorithm>
#include <span>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Director/DrellBirdZone.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "GameScripts/Enemies/DrellBirdShared.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace drellbird;

namespace {

constexpr uint32_t kNoiseEffect = 23;     // the modifier type of the wound effects
constexpr int32_t kZone3Active = 8;
constexpr int32_t kZone2Active = 4;
constexpr int32_t kHitWord = 0x43;        // zone-2 user bits of what a strike may hit
constexpr int32_t kHitId = 20 + 0x4000;
constexpr int32_t kHitIdAction12 = 20 + 1280 + 0x4000;
constexpr int32_t kGuardValue = 70;
constexpr int32_t kCounterValue = 230;
constexpr uint16_t kWoundItemBit = 0x800;
constexpr uint32_t kHidden = 0x200000u;
constexpr int32_t kFallDynamics = 0x1004;  // gravity and friction
constexpr int32_t kSpawnerSlot = 128;      // the zone's reference to its own spawner

OBJ_tdst_GameObject* Pelvis() { return Live(Ref(DrellBird_mo_Pelvis)); }

// A slot's state runs 0 free, 1 asked for, 2 rising, 3 falling, 4 fading out, 5 spent. None of the
// functions here puts it back to 0, so a hit lights a slot once.
int32_t& WoundState(int32_t s) { return Elem<int32_t>(DrellBird_mai_WoundStates_Data, s); }
float& WoundTime(int32_t s) { return Elem<float>(DrellBird_maf_WoundTimes_Data, s); }

// Sets the bit of the value word of item 0 of the object's action: the
// wound and effect actions of the pelvis are switched on by it.
void MarkActionItem(OBJ_tdst_GameObject* o, int32_t action) {
    if (!o || !o->pst_Base || !o->pst_Base->pst_AnimData) return;
    ACT_tdst_ActionKit* kit = o->pst_Base->pst_AnimData->pst_ActionKit;
    ACT_tdst_Action* a = kit ? ACT_GetAction(kit, uint32_t(action)) : nullptr;
    if (a && a->dst_Items && a->uc_NbItems > 0) a->dst_Items[0].uw_Value |= kWoundItemBit;
}

void NoiseOn(OBJ_tdst_GameObject* pelvis, int32_t id, bool on) {
    // The flag means off, hence 0 for on. A null pelvis is skipped, which lets the wound phases
    // advance without one.
    if (pelvis) AI_EvalFunc_MDFFlagSet_C(pelvis, kNoiseEffect, id, on ? 0 : 1);
}
void NoiseParam(OBJ_tdst_GameObject* pelvis, int32_t id, int32_t index, float value) {
    if (pelvis) AI_EvalFunc_MDFNoiseEffectParamSet_C(pelvis, id, index, value);
}

// The pelvis's palette effect switched to its death look, with the hero's
// secondary weapon as its object.
void DeathPalette() {
    OBJ_tdst_GameObject* pelvis = Pelvis();
    if (!pelvis) return;
    AI_EvalFunc_MDFPaletteFxTrigger_C(pelvis, 0, 0);
    AI_EvalFunc_MDFPaletteFxObjectSet_C(pelvis, 0, 0, PlayerSecondWeapon());
}

// Object and variable change together: a creature double started by the bird reads its pace from
// the variable.
void SetTimeFactor(OBJ_tdst_GameObject* me, float f) {
    AI_EvalFunc_OBJTimeFactorSet_C(me, f);
    Float(DrellBird_mf_TimeFactor) = f;
}

void SetFallDynamics(OBJ_tdst_GameObject* me, float gravity) {
    AI_EvalFunc_DYNFlagsSet_C(me, kFallDynamics, 0);
    // Friction acts on x and y only, so it brakes the sideways drift and leaves the fall to
    // gravity, which is negative for down.
    const MATH_tdst_Vector friction{1.5f, 1.5f, 0.0f};
    AI_EvalFunc_DYNFrictionVectorSet_C(me, &friction);
    const MATH_tdst_Vector g{0.0f, 0.0f, gravity};
    AI_EvalFunc_DYNGravitySet_C(me, &g);
}

// The slow descent that ends in the fading track.
void Descend(OBJ_tdst_GameObject* me) {
    // Both callers have set state 4 already. The slow-motion flag and its start time are written
    // as a pair.
    Int(DrellBird_mi_Flags) |= DrellBird_C_FlagSlowed;
    Float(DrellBird_mf_SlowStartTime) = Now();
    SetAction(me, 26);
    SetFallDynamics(me, -10.0f);
    DeathPalette();
    // Clears the low sixteen zone bits and the low eight COB flags, so no zone in that range stays
    // active during the descent.
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0xFFFF);
    AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
    DrellBird_fn_ReleaseHandler(me);
    SetTrack2(kTrkFading);
}

// The network a waypoint belongs to, kept as its address word.
void TakeNetwork(OBJ_tdst_GameObject* w) {
    // No waypoint, or one without a network, keeps the network the bird already has.
    if (NET_tdst_Network* n = w ? AI_EvalFunc_NETOfWaypointGet_C(w) : nullptr)
        Ref(DrellBird_mo_Network) = plat::ToEngineAddress(n);
}

void AdoptSpawner(OBJ_tdst_GameObject* sender) {
    // The first sender stays the spawner; a later one is taken only after the slot has been
    // cleared, as DrellBird_fn_ForgetActor does.
    if (Ref(DrellBird_mo_Spawner) == 0) Ref(DrellBird_mo_Spawner) = RefOf(sender);
}

bool Track2Empty() { return AI_EvalFunc_AITrackGet_C(2) == nullptr; }

}  // namespace

// ------------------------------------------------------------------ weapon hits
void DrellBird_fn_ResetWeaponHits(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    // The collision check compares against every slot, whatever the count, so an entry left here
    // would spare that object in the next attack.
    for (int32_t i = 0; i < DrellBird_C_HitSlots; ++i) Elem<uint32_t>(DrellBird_mao_HitObjects_Data, i) = 0;
    Int(DrellBird_mi_HitCount) = 0;
}

void DrellBird_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* bird, int32_t* out) {
    AI_ProcedureContext context(bird);
    if (!Enter()) {
        *out = 0;
        return;
    }
    OBJ_tdst_GameObject* me = Me();
    // A reference into the variable block: the count and the list grow over the runs of one attack
    // until the reset.
    int32_t& count = Int(DrellBird_mi_HitCount);
    if (!(AI_EvalFunc_COLZDEActiveGet_C(me) & kZone3Active)) {
        *out = count;
        return;
    }
    if (OBJ_tdst_GameObject* player = Player()) {
        int32_t value = 0;
        Tarvo_fn_iGetActionValue(player, &value);
        if (value == 20) {
            // A grabbing hero is reached lower down.
            const MATH_tdst_Vector low{0.0f, -1.5f, 0.0f};
            AI_EvalFunc_COLZDECenterSet_C(me, 3, &low);
        }
    }
    uint32_t found[AI_C_MaxCollected] = {};
    // Clamped because it bounds the loop over the fixed array: a negative result becomes 0 and a
    // larger one stops at the array's size.
    const int32_t n =
        std::clamp(AI_EvalFunc_COLObjectsCollect_C(me, found, 3, 2, 1, 0, 1), 0, int32_t(AI_C_MaxCollected));
    // The centre goes back right after the collection on each run, so a lowered zone lasts for one
    // test only.
    const MATH_tdst_Vector normal{0.0f, -0.5f, 0.0f};
    AI_EvalFunc_COLZDECenterSet_C(me, 3, &normal);
    if (n > 0) {
        AI_Message hit{};
        hit.pst_Sender = me;
        hit.i_Type = AI_C_MsgTypeAttack;
        hit.i_Id = AI_EvalFunc_ACTCurrentActionGet_C(me) == 12 ? kHitIdAction12 : kHitId;
        hit.f_Value1 = float(Int(DrellBird_mi_HitValue));
        hit.st_Vector2 = SightOf(me);
        for (int32_t i = 0; i < n; ++i) {
            OBJ_tdst_GameObject* o = Live(found[i]);
            // 0x43 has bits 0, 1 and 6: a zone-2 value of 0x40 passes, while 0x3C shares no bit
            // and is left out.
            if (!o || o == me || !(AI_EvalFunc_COLZDEValueGet_C(o, 2) & kHitWord)) continue;
            bool listed = false;
            for (int32_t k = 0; k < DrellBird_C_HitSlots; ++k)
                listed = listed || Elem<uint32_t>(DrellBird_mao_HitObjects_Data, k) == RefOf(o);
            if (listed) continue;
            // An object that cannot be listed is not hit at all; hit unlisted, it could be hit
            // again on every later run.
            if (count >= DrellBird_C_HitSlots || count < 0) {
                AI_DiagError(
                    "DrellBird->fn_CheckForWeaponCollision : Too many objects hit during this attack. Ignoring "
                    "excedent ones");
                continue;
            }
            Elem<uint32_t>(DrellBird_mao_HitObjects_Data, count) = RefOf(o);
            ++count;
            // Each receiver gets its own copy, so a change made to one cannot carry into the next.
            AI_Message copy = hit;
            AI_EvalFunc_MSGSend_C(o, &copy);
            // Stays 0 without a director, which means no repulse. After a repulse the loop still
            // goes on to the remaining objects.
            int32_t value = 0;
            if (OBJ_tdst_GameObject* director = CachedObject(kDirector))
                ActorDirector_fn_iGetActorAttackValue(director, &value, o);
            if (value == kGuardValue || value == kCounterValue) DrellBird_fn_Repulse(me);
        }
    }
    *out = count;
}

// ------------------------------------------------------------------ hurts
void DrellBird_fn_ProcessHurtMessage(OBJ_tdst_GameObject* bird, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(bird);
    *out = 0;
    // The cases below are tried in order and the first that applies ends the call. Categories 2
    // and 6 and the modes 256 and 8 return before the damage step, so they cost no life.
    if (!Enter() || !message || message->i_Param == 64) return;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 32);
    const AI_tdst_AttackId id = AI_st_UnpackAttackId(message->i_Id);
    const int32_t side = id.i_Direction;
    DrellBird_fn_MarkWound(me, side);
    DrellBird_fn_SpawnHitEffects(me, side);
    int32_t& mode = Int(DrellBird_mi_HurtMode);
    if (id.i_Category == 2) {
        Int(DrellBird_mi_Flags) |= DrellBird_C_FlagSlowed;
        Float(DrellBird_mf_SlowStartTime) = Now();
        return;
    }
    // Mode 256 comes from a category 6 hit further down; while it lasts, the next hit, unless of
    // category 2, hands the bird to the remains track.
    if (mode == 256) {
        DrellBird_fn_ReleaseHandler(me);
        SetTrack2(kTrkLeaveRemains);
        return;
    }
    if (id.i_Category == 6) {
        mode = 256;
        Int(DrellBird_mi_Flags) |= DrellBird_C_FlagSlowed;
        Float(DrellBird_mf_SlowStartTime) = Now();
        if (OBJ_tdst_GameObject* pelvis = Pelvis()) AI_EvalFunc_MDFPaletteFxTrigger_C(pelvis, 0, 1);
        SetAction(me, 16);
        SetTrack2(kTrkRecoverAtAnimEnd);
        *out = 1;
        return;
    }
    if (mode == 8) {
        *out = 1;
        return;
    }
    float& life = Float(DrellBird_mf_Life);
    // Life never goes below 0: 30 less a damage of 45 gives 0, which counts as dead.
    life = std::max(life - AI_f_AttackDamage(*message), 0.0f);
    const bool dead = !(life > 0.0f);
    int32_t& state = Int(DrellBird_mi_State);
    // Tested before the state 4 check, so a hit of strength 3 also acts on a bird already in that
    // state, where weaker ones stop.
    if (id.i_Strength == 3) {
        state = 4;
        Int(DrellBird_mi_StateCode) = 401;
        SetTimeFactor(me, 1.0f);
        Int(DrellBird_mi_Flags) &= ~DrellBird_C_FlagSlowed;
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJBankingSet_C(me, &up);
        SetAction(me, 7);
        Float(DrellBird_mf_ArrivalTime) = Now();
        PutOnGround(me, 50.0f);
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, kZone2Active);
        if (dead) {
            RaiseRewindLock(2.0f);
            Float(DrellBird_mf_SlowStartTime) = Now();
            mode = 64;
            DeathPalette();
            AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0xFFFF);
            AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
            SetTrack2(kTrkFading);
        } else {
            mode = 2;
            // Replaces the action 7 set above, which therefore stays only on a dead bird.
            SetAction(me, 18);
            SetTrack2(kTrkStunned);
        }
        *out = 1;
        return;
    }
    if (state == 4) return;
    if (dead) {
        RaiseRewindLock(2.0f);
        Int(DrellBird_mi_StateCode) = 401;
        state = 4;
        // The descent sets its own dynamics, collision and track, so the fall below is for birds
        // without that flag.
        if (Int(DrellBird_mb_DescentOnDeath)) {
            Descend(me);
            return;
        }
        SetTimeFactor(me, 1.0f);
        Int(DrellBird_mi_Flags) &= ~DrellBird_C_FlagSlowed;
        if (Int(DrellBird_mb_Registered)) LeaveLists(me);
        Float(DrellBird_mf_FallStartTime) = Now();
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, kZone2Active);
        SetFallDynamics(me, -20.0f);
        SetAction(me, 26);
        DrellBird_fn_ReleaseHandler(me);
        SetTrack2(kTrkFall);
        *out = 1;
        return;
    }
    MATH_tdst_Vector f = Vec(DrellBird_mv_Sight);
    MATH_tdst_Vector h = Sub(PositionOf(Player()), Vec(DrellBird_mv_Position));
    f.z = 0.0f;
    h.z = 0.0f;
    f = Normalised(f);
    h = Normalised(h);
    // Below -0.5 the hero is more than 120 degrees off the bird's sight, so behind it: sight (1,
    // 0) and hero (-0.8, 0.6) give -0.8 and action 21, while hero (0, 1) gives 0 and the other
    // branch.
    if (Dot(h, f) < -0.5f) {
        SetAction(me, 21);
    } else {
        // The call may put the bird on the ground, and its result picks the action; it is not made
        // when the hero is behind.
        SetAction(me, PutOnGround(me, 3.0f) ? 22 : 5);
    }
    SetTrack2(kTrkHurtEnd);
}

// ------------------------------------------------------------------ descent and hand-over
void DrellBird_fn_StartDescent(OBJ_tdst_GameObject* bird, int32_t raise_lock) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    if (raise_lock) RaiseRewindLock(2.0f);
    // Tested after the lock, which is therefore raised even for a bird that may not descend.
    if (!Int(DrellBird_mb_DescentOnDeath)) return;
    // State 4 makes DrellBird_fn_ProcessHurtMessage stop ordinary hits before they start a
    // reaction that would replace the fading track.
    Int(DrellBird_mi_State) = 4;
    Int(DrellBird_mi_StateCode) = 401;
    Descend(Me());
}

void DrellBird_fn_ForgetActor(OBJ_tdst_GameObject* bird, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(bird);
    if (!Enter() || !actor) return;
    const uint32_t word = RefOf(actor);
    if (Ref(DrellBird_mo_Spawner) == word) Ref(DrellBird_mo_Spawner) = 0;
    if (Ref(DrellBird_mo_AttackAnchor) == word) Ref(DrellBird_mo_AttackAnchor) = 0;
}

void DrellBird_fn_ReleaseSpawner(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* spawner = Live(Ref(DrellBird_mo_Spawner));
    // The block has to span 132 bytes for the word at 128 to lie inside it.
    AI_Instance* vars = spawner ? AI_pst_GetInstance(spawner) : nullptr;
    // Only a holder with a variable at that place is written.
    if (AI_b_InstanceHasBlock(vars, kSpawnerSlot + 4)) aivars::Ref(vars, kSpawnerSlot) = 0;
}

void DrellBird_fn_bWantsCombatMusic(OBJ_tdst_GameObject* bird, int32_t* out) {
    AI_ProcedureContext context(bird);
    *out = 0;
    if (!Enter()) return;
    if (OBJ_tdst_GameObject* zone = Live(Ref(DrellBird_mo_AttackAnchor))) DrellBirdZone_fn_bIsHeroInside(zone, out);
}

// ------------------------------------------------------------------ spawn messages
void DrellBird_fn_ProcessSpawnMessage(OBJ_tdst_GameObject* bird, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(bird);
    *out = 0;
    if (!Enter() || !message || message->i_Type != 2) return;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* sender = message->pst_Sender;
    OBJ_tdst_GameObject* w = message->pst_Object2;
    const float value = message->f_Value1;
    if (message->i_Id == 550 && value == 4.0f) {
        AdoptSpawner(sender);
        Int(DrellBird_mi_State) = 1;
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1);
        if (w) {
            TakeNetwork(w);
            Ref(DrellBird_mo_SpawnWaypoint) = RefOf(w);
            const MATH_tdst_Vector at = PositionOf(w);
            AI_EvalFunc_OBJPosSet_C(me, &at);
        }
        PutOnGround(me, 5.0f);
        const int32_t side = Int(DrellBird_mi_PerchSide);
        // The two sides swap actions A and B: side 1 gives 32 and 33, side 2 gives 33 and 32. Any
        // other side keeps the actions already stored.
        if (side == 1 || side == 2) {
            Int(DrellBird_mi_PerchActionC) = side == 1 ? 30 : 34;
            Int(DrellBird_mi_PerchActionA) = side == 1 ? 32 : 33;
            Int(DrellBird_mi_PerchActionB) = side == 1 ? 33 : 32;
        }
        Float(DrellBird_mf_IdleStartTime) = Now();
        Float(DrellBird_mf_IdleDuration) = AI_EvalFunc_MATHRandFloat_C(2.0f, 4.0f);
        SetAction(me, 0);
        SetTrack2(kTrkPerchIdle);
    } else if (message->i_Id == 550 && value == 3.0f) {
        Int(DrellBird_mb_InActorManager) = 0;
        const int32_t state = Int(DrellBird_mi_State);
        // Leaves before the spawner and network are taken, though the manager flag is already
        // cleared.
        if (state == 4 || state == 6) return;
        AdoptSpawner(sender);
        TakeNetwork(w);
        // A bird in state 1 is roused from its perch; one busy otherwise keeps its track and just
        // takes the new network, if any.
        if (Track2Empty() || Int(DrellBird_mi_State) == 1) DrellBird_fn_TakeOff(me);
    } else if (message->i_Id == 550 && value == 1.0f) {
        AdoptSpawner(sender);
        TakeNetwork(w);
        Int(DrellBird_mb_InActorManager) = 1;
        if (OBJ_tdst_GameObject* manager = CachedObject(kActorManager)) Actor_Manager_fn_AddActor(manager, 1, RefOf(me));
        // Stricter than the case above: a waypoint is required, and a perched bird, whose track 2
        // is in use, is not roused.
        if (w && Track2Empty()) DrellBird_fn_TakeOff(me);
    } else if (message->i_Id == 527 && sender && Ref(DrellBird_mo_Spawner) == RefOf(sender)) {
        // Only the bird's own spawner can remove it this way. The test for a null sender keeps it
        // from matching an empty spawner slot.
        AI_EvalFunc_OBJStatusFlagsSet_C(me, kHidden, 0);
        DrellBird_fn_Die(me);
    }
}

// ------------------------------------------------------------------ wound marks and hit effects
void DrellBird_fn_MarkWound(OBJ_tdst_GameObject* bird, int32_t side) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    // Slots are tried in the listed order and a hit takes one: side 1 lights 4 first, then 0, 1,
    // 2, 3. Sides share slots, so hits on one side can use up another's.
    static constexpr int32_t kSide1[] = {4, 0, 1, 2, 3};
    static constexpr int32_t kSide2[] = {5, 0, 1, 2, 3};
    static constexpr int32_t kSide5[] = {0, 1, 4, 5};
    static constexpr int32_t kSide6[] = {2, 3, 4, 5};
    std::span<const int32_t> slots;
    switch (side) {
        case 1: slots = kSide1; break;
        case 2: slots = kSide2; break;
        case 5: slots = kSide5; break;
        case 6: slots = kSide6; break;
        default: return;
    }
    for (int32_t s : slots) {
        if (WoundState(s) != 0) continue;
        // Slot s uses action s + 2, the number its noise effect has too: slot 4 is 6.
        MarkActionItem(Pelvis(), s + 2);
        WoundState(s) = 1;
        return;
    }
}

void DrellBird_fn_UpdateWoundEffects(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* pelvis = Pelvis();
    if (!pelvis) AI_DiagError("Graphic object (Pelvis) is invalid");
    const float now = Now();
    // The phases are separate tests, not a chain of else, so a slot can pass into its next phase
    // within one call; start is set to now on entering each timed phase, so that the phase begins
    // at its first value.
    for (int32_t s = 0; s < DrellBird_C_WoundSlots; ++s) {
        const int32_t id = s + 2;
        int32_t& state = WoundState(s);
        float& start = WoundTime(s);
        if (state == 1) {
            NoiseOn(pelvis, id, true);
            start = now;
            NoiseParam(pelvis, id, 10, 1.0f);
            state = 2;
        }
        if (state == 2) {
            // Rises from 0 to 1 in half a second: 0.2 s gives 0.4.
            const float v = std::min((now - start) / 0.5f, 1.0f);
            NoiseParam(pelvis, id, 0, v);
            if (v >= 1.0f) {
                start = now;
                state = 3;
            }
        }
        if (state == 3) {
            // Starts at 0.5 and reaches its floor of 0.1 after 0.2 s, as 0.5 - 0.2 / 0.5 = 0.1.
            const float v = std::max(0.5f - (now - start) / 0.5f, 0.1f);
            NoiseParam(pelvis, id, 0, v);
            if (v <= 0.1f) {
                start = now;
                state = 4;
            }
        }
        if (state == 4) {
            // Parameter 10 falls from 1 to 0 in one second, and only then is the effect switched
            // off.
            const float v = std::max(1.0f - (now - start), 0.0f);
            NoiseParam(pelvis, id, 10, v);
            if (v <= 0.0f) {
                NoiseOn(pelvis, id, false);
                state = 5;
            }
        }
    }
}

void DrellBird_fn_SetupPelvisEffects(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* pelvis = Pelvis();
    if (!pelvis) return;
    AI_EvalFunc_MDFFlagSet_C(pelvis, kNoiseEffect, -1, 1);
    NoiseOn(pelvis, 1, true);
    MarkActionItem(pelvis, 6);
    NoiseParam(pelvis, 2, 10, 1.0f);
    // Slot 4 is lit without a hit, so the first hit on side 1 after this takes slot 0 if it is
    // free.
    WoundState(4) = 1;
    static constexpr struct {
        int32_t param;
        float value;
    } kPalette[] = {{7, 1.8f}, {8, 2.7f}, {9, -1.0f}, {0, 1.5f}, {1, 10.0f}, {6, 3.0f},
                    {5, 7.0f}, {10, 0.3f}, {11, 0.5f}, {3, 10.0f}, {4, 0.1f},  {2, 0.1f}};
    for (const auto& p : kPalette) {
        // The table's -1 for parameter 9 is not used: a fresh value from 0 to 2 is drawn at each
        // setup.
        const float v = p.param == 9 ? AI_EvalFunc_MATHRandFloat_C(0.0f, 2.0f) : p.value;
        AI_EvalFunc_MDFPaletteFxParamSet_C(pelvis, 0, p.param, v);
    }
    MarkActionItem(pelvis, 1);
    AI_EvalFunc_MDFPaletteFxFlagsSet_C(pelvis, 0, 1, 1);
}

void DrellBird_fn_SpawnHitEffects(OBJ_tdst_GameObject* bird, int32_t side) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    MATH_tdst_Vector x{}, z{};
    AI_EvalFunc_OBJAxisXGet_C(me, &x);
    AI_EvalFunc_OBJAxisZGet_C(me, &z);
    const MATH_tdst_Vector s = SightOf(me);
    // The first two axes by the side (x then sight for any other side).
    MATH_tdst_Vector a = x, b = s;
    // Side 2 is side 1 turned half round about z, and side 6 is the same for the default: both
    // axes change sign together and z stays.
    if (side == 1) {
        a = s;
        b = x;
    } else if (side == 2) {
        a = Scale(s, -1.0f);
        b = Scale(x, -1.0f);
    } else if (side == 6) {
        a = Scale(x, -1.0f);
        b = Scale(s, -1.0f);
    }
    const MATH_tdst_Vector at = Add(PositionOf(me), {0.0f, 0.0f, 1.0f});
    OBJ_tdst_GameObject* effects[] = {CachedObject(kHitEffectA), CachedObject(kHitEffectB),
                                      Live(Ref(DrellBird_mo_HitEffect))};
    for (OBJ_tdst_GameObject* e : effects)
        if (e) AI_EvalFunc_OBJVisualEntryAdd_C(e, &at, &a, &b, &z, nullptr);
}
