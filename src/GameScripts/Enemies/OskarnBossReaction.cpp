// The boss drone's answer to the player's attack and to the interaction
// requests of other models, and the small procedures its creator and the
// combat manager call.

#include <algorithm>
#include <cmath>
#include <string>

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "GameScripts/Enemies/OskarnBossAccess.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace oskarnboss;

namespace {

constexpr int32_t kDead = 64;
constexpr int32_t kTaunting = 512;
constexpr float kMaxStun = 2.0f;
// About 35 degrees to either side of the sight; kSide below is about 135 degrees.
constexpr float kFront = 0.610865f;
constexpr float kSide = 2.356194f;

// What iReactToAttack reports to its caller; kForced is the parry demanded through ParryNext or
// the message parameter, kPlain covers the other answers without damage.
enum : int32_t { kIgnored = 0, kHurt = 1, kPlain = 2, kForced = 4 };
// Values written to Oskarn_Boss_mi_Behaviour. kStateHeavy is the one set with the death track, and
// kStateGuardBreak is also read back to tell a second finishing blow from the first.
enum : int32_t { kStatePlain = 6, kStateHeavy = 7, kStateStagger = 9, kStateGuardBreak = 10 };

// Restarts the action and then replaces track 3. The track call takes no object, so the caller
// must already have opened the drone's context. If no function is found for the key, the old track
// stays.
void Put(OBJ_tdst_GameObject* drone, uint32_t key) {
    Oskarn_Boss_fn_RestartAction(drone);
    if (AI_Function* f = TrackFunction(key)) AI_EvalFunc_AITrackSet_C(3, f);
}

// The hurt action by the side the blow came from.
int32_t HurtAction(float h, int32_t strength) {
    // From the front the strength picks the action: 1 gives 42, 2 gives 41 and others 39. From the
    // sides the angle alone decides, so h = 1.0 gives 41 and h = -1.0 gives 42.
    if (h > -kFront && h < kFront) return strength == 1 ? 42 : strength == 2 ? 41 : 39;
    if (h > kFront && h < kSide) return 41;
    if (h > -kSide && h < -kFront) return 42;
    return 40;  // behind, and the boundaries
}

// The sum stops at kMaxStun: 1.5 and a step of 1 give 2, not 2.5.
void AddStun(int32_t step) { Float(Oskarn_Boss_mf_StunAccum) = std::min(kMaxStun, Float(Oskarn_Boss_mf_StunAccum) + Float(step)); }

}  // namespace

// Turns an attack message into a track, a behaviour value and a result. The checks are ordered: a
// dead or unreactive drone ignores the blow, other kinds than 4 are parried, then a pending forced
// parry wins, and only after that is damage weighed.
void Oskarn_Boss_fn_iReactToAttack(OBJ_tdst_GameObject* drone, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(drone);
    *out = kIgnored;
    if (!DroneVars() || !message) return;
    Refresh();
    const int32_t status = Int(Oskarn_Boss_mi_ActionKind);
    if (status == kDead || !Int(Oskarn_Boss_mi_ReactsToAttacks)) return;
    // The kind sits in the low four bits of the id and the strength in three bits from bit 12, so
    // 0x2004 would be kind 4 with strength 2.
    const int32_t kind = AI_EvalFunc_ARRBitFieldGet_C(message->i_Id, 0, 4);
    const int32_t strength = AI_EvalFunc_ARRBitFieldGet_C(message->i_Id, 12, 3);
    int32_t& state = Int(Oskarn_Boss_mi_Behaviour);
    if (kind != 4) {
        Put(drone, Oskarn_Boss_C_Key_trk_Parry);
        state = kStatePlain;
        *out = kPlain;
        return;
    }
    // The sender may be gone by the time the message is handled; the direction then falls back to
    // a zero vector.
    OBJ_tdst_GameObject* sender = AI_pst_LiveObject(AI_MainActorResolve(message->pst_Sender.address()));
    const MATH_tdst_Vector from =
        sender ? Sub(enemybrain::Position(sender), Vec(Oskarn_Boss_mv_Pos)) : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    const float h = enemybrain::AngleAboutZ(Vec(Oskarn_Boss_mv_Sight), from);
    Int(Oskarn_Boss_mi_HitAction) = HurtAction(h, strength);
    // Arms the flag that the next test consumes at once, so this message is parried itself. The
    // flag may also have been left by library_External_Call, in which case whatever blow of kind 4
    // comes next is parried.
    if (message->i_Param == 64) Int(Oskarn_Boss_mb_ParryNext) = 1;
    if (Int(Oskarn_Boss_mb_ParryNext)) {
        Put(drone, Oskarn_Boss_C_Key_trk_Parry);
        Int(Oskarn_Boss_mb_ParryNext) = 0;
        state = kStatePlain;
        *out = kForced;
        return;
    }
    // A taunting drone with no reaction yet in the window skips the damage and takes the stun
    // branch at the end.
    if (status != kTaunting || Int(Oskarn_Boss_mi_ReactionsInWindow) != 0) {
        const float damage = message->f_Value1;
        int32_t& points = Int(Oskarn_Boss_mi_HitPoints);
        if (float(points) - damage <= 0.0f) {
            Oskarn_Boss_fn_RestartAction(drone);
            // A drone has to be brought to zero twice. With 10 points, a blow of 12 staggers it
            // and leaves 1 point; another blow of at least 1 while the state is still
            // kStateGuardBreak plays the death track. If the state has changed in between, the
            // stagger comes again.
            if (state == kStateGuardBreak) {
                // The second blow after the guard broke: the rewind is held a while.
                int32_t blocked = 0;
                // Without a director blocked stays 0, so the rewind lock is raised.
                if (OBJ_tdst_GameObject* director = ActorDirector()) ActorDirector_fn_bIsActionBlocked(director, &blocked);
                if (!blocked)
                    if (OBJ_tdst_GameObject* vcr = VcrManager()) VCR_Manager_fn_RaiseRewindLock(vcr, 2.0f);
                Put(drone, Oskarn_Boss_C_Key_trk_Death);
                state = kStateHeavy;
            } else {
                Put(drone, Oskarn_Boss_C_Key_trk_Stagger);
                points = 1;
                state = kStateGuardBreak;
            }
        } else {
            // Points are whole numbers, so the damage is rounded: 20 points and a blow of 7.6
            // leave 12.
            points -= int32_t(std::lround(damage));
            Put(drone, Oskarn_Boss_C_Key_trk_HitReaction);
            state = kStateStagger;
            Int(Oskarn_Boss_mi_Staggered) = 1;
            Float(Oskarn_Boss_mf_ReactTime) = Now();
            AddStun(Oskarn_Boss_mf_StunStep);
            // Copied after AddStun, so a run of hits gives longer stuns up to the cap.
            Float(Oskarn_Boss_mf_StunTime) = Float(Oskarn_Boss_mf_StunAccum);
        }
        *out = kHurt;
        return;
    }
    // Adds to the stun total without touching the stun time or the hit points, and leaves the rest
    // to the message the drone sends itself.
    AddStun(Oskarn_Boss_mf_TauntStunStep);
    SendSelf(drone, Oskarn_Boss_C_EvHitWhileAttacking, Oskarn_Boss_C_IdHit);
    *out = kPlain;
}

// Answers an interaction request with 1 for accepted and 0 for refused. Accepted requests are left
// as an attack class that UpdatePlayerState picks up on its next run.
void library_External_Call(OBJ_tdst_GameObject* drone, int32_t* out, int32_t code) {
    AI_ProcedureContext context(drone);
    *out = 0;
    if (!DroneVars()) return;
    auto store = [&](int32_t request) {
        Int(Oskarn_Boss_mi_PlayerAttackClass) = request;
        // UpdatePlayerState would wipe the class on its next run if the reaction still counted as
        // used.
        Int(Oskarn_Boss_mb_ReactionUsed) = 0;
    };
    switch (code) {
        case 1:
            store(5);
            *out = 1;
            break;
        case 2:
            store(2);
            *out = 1;
            break;
        case 9:
            store(3);
            *out = 1;
            break;
        case 7:
            // Stored, and refused: the drone parries the finishing move instead.
            store(4);
            // Consumed by iReactToAttack at the next blow of kind 4, which then costs no hit
            // points.
            Int(Oskarn_Boss_mb_ParryNext) = 1;
            Int(Oskarn_Boss_mb_ReactionsEnabled) = 0;
            break;
        // Refused like an unknown code, but without the diagnostics.
        case 6: break;
        default: {
            AI_DiagError(std::to_string(code).c_str());
            AI_DiagError(std::to_string(RefOf(drone)).c_str());
            AI_DiagError("Oskarn_Boss : library_External_Call : fni_Action_ActionInterraction(...) : "
                         "Unsupported interraction type");
            break;
        }
    }
}

// ------------------------------------------------------------------ small procedures

void Oskarn_Boss_fn_SetCreator(OBJ_tdst_GameObject* drone, uint32_t creator) {
    AI_ProcedureContext context(drone);
    if (DroneVars()) Ref(Oskarn_Boss_mo_Master) = creator;
}

// Master and creator are one variable, so the later of the two calls wins.
void Oskarn_Boss_fn_SetMaster(OBJ_tdst_GameObject* drone, uint32_t master) { Oskarn_Boss_fn_SetCreator(drone, master); }

void Oskarn_Boss_fn_SetCreatorParam(OBJ_tdst_GameObject* drone, int32_t value) {
    AI_ProcedureContext context(drone);
    if (DroneVars()) Int(Oskarn_Boss_mi_CreatorParam) = value;
}

void Oskarn_Boss_fn_SetSpawnIndex(OBJ_tdst_GameObject* drone, int32_t index) {
    AI_ProcedureContext context(drone);
    if (DroneVars()) Int(Oskarn_Boss_mi_SpawnIndex) = index;
}

void Oskarn_Boss_fn_oGetWeapon2(OBJ_tdst_GameObject* drone, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext context(drone);
    *out = DroneVars() ? Kept(Oskarn_Boss_mo_Weapon2) : nullptr;
}

void Oskarn_Boss_fn_oGetAttachedObject(OBJ_tdst_GameObject* drone, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext context(drone);
    *out = DroneVars() ? Kept(Oskarn_Boss_mo_AttachedObject) : nullptr;
}

void Oskarn_Boss_fn_bIsPlayerTarget(OBJ_tdst_GameObject* drone, int32_t* out) {
    // The value is the one from the last perception run, not a fresh test of the player's target.
    AI_ProcedureContext context(drone);
    *out = DroneVars() ? Int(Oskarn_Boss_mb_IsPlayerTarget) : 0;
}
