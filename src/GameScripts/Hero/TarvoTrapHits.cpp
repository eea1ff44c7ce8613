/*
 * Turns a trap message sent to the hero into a hurt, a drop, a jump or a death.
 * Tarvo_fn_bProcessTrapMessages decodes the trap type, ignores hits his state rules out, and
 * gathers the outcome in a Reaction before acting on it. Fall traps leave early through FallTrap,
 * which kills regardless of damage. The rest pass through a branch chosen by his behaviour state,
 * and unless he is hanging they end in Tarvo_fn_ApplyTrapDamage, which spends life and then starts
 * the hurt or calls Tarvo_fn_Die. Both share the reference cache g_trap and must refresh it before
 * any lookup.
 */
#include "GameScripts/Hero/TarvoTrapHits.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/Hero/TarvoDeath.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace tarvoedge;

namespace {

// These are indices into both kTrapRefs and the resolved values of g_trap, so an entry added here
// needs its key at the same position in the table.
enum : int {
    kRefFallSound,
    kRefHitSound,
    kRefCamera,
    kRefFight,
    kRefDirector,
    kRefEffect,
    kRefRumble,
    kRefHurt,
    kRefRecovery,
    kRefCount
};
// The index names tell how a reference is used, not what it points at: kRefHurt resolves to the
// crouch track and kRefRecovery to the track that ends an anchored move.
const AI_tdst_KeyRef kTrapRefs[kRefCount] = {
    {AI_REF_SoundEvent, 0xF00F0010u},
    {AI_REF_SoundEvent, 0xF00F0011u},
    {AI_REF_GameObject, Tarvo_C_Obj_Camera},
    {AI_REF_Function, Tarvo_C_Key_trk_FightStance},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_GameObject, Tarvo_C_Obj_HitEffect},
    {AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager},
    {AI_REF_Function, Tarvo_C_Key_trk_Crouch},
    {AI_REF_Function, Tarvo_C_Key_trk_AnchoredMoveEnd},
};
AI_tdst_RefCache<kRefCount> g_trap{kTrapRefs, {}};
uint32_t g_trap_stamp = 0xFFFFFFFFu;

constexpr int32_t kDead = 21;
// Bit 31 rides on top of the action number in a hurt value. It has to be masked off before the
// number is compared, yet it is left on when the action is set.
constexpr uint32_t kForced = 0x80000000u;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

bool Between(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
// May give null when the object is not loaded, which is why callers test the result before using
// it.
OBJ_tdst_GameObject* Cached(int ref) { return Loaded(g_trap.aul_Values[ref]); }
AI_Function* Track(int ref) { return ModelFunction(g_trap.aul_Values[ref]); }
void WeaponsOff(OBJ_tdst_GameObject* me) {
    Tarvo_fn_SetWeaponActivation(me, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(me, -1, 0);
}
// A track that cannot be resolved leaves track 2 as it was.
void SetTrack2(AI_Function* f) {
    if (f) AI_EvalFunc_AITrackSet_C(2, f);
}

// What a trap type leads to.
struct Reaction {
    // Plain action numbers without bit 31; the hurt gets it just before the damage is applied.
    // Death 405 marks the special type 2 hit and is tested again further on.
    int32_t hurt = 0, death = 0;
    int32_t kind = -1;           // mi_HitKind (-1: unchanged)
    bool ends = true;            // land 397 / end 398
    MATH_tdst_Vector face{};     // zero: keep the facing
    MATH_tdst_Vector place{};    // zero: stay
    OBJ_tdst_GameObject* father = nullptr;
};

// Types 6 and 11: pushed away from the trap, turned by at least a quarter
// of a half turn from the push.
MATH_tdst_Vector PushedFacing(OBJ_tdst_GameObject* me, AI_Message& m, bool replace) {
    // The push runs level from the trap's point to the hero, so a difference in height does not
    // tilt him.
    const MATH_tdst_Vector d = Normalised(Horizontal(Sub(Position(me), m.st_Vector1)));
    // With replace, the vector and the push coincide: the angle is 0, counts as positive, and the
    // turn becomes a fixed 45 degrees. This writes into the caller's working copy, not into the
    // message that was sent.
    if (replace) m.st_Vector2 = d;
    const float a = AngleAboutZ(m.st_Vector2, d);
    // The sign of the angle is kept and its size held between 45 and 135 degrees: 10 degrees
    // becomes 45, and -170 becomes -135.
    const float turn = (a < 0.0f ? -1.0f : 1.0f) * Clamp(std::fabs(a), kPi / 4.0f, 3.0f * kPi / 4.0f);
    const MATH_tdst_Vector r = TurnAboutZ(m.st_Vector2, turn);
    const int32_t state = Int(Tarvo_mi_BehaviourState);
    // A null result makes PlaceAndFace keep his facing. This applies in states 7 and 8 outside
    // actions 202 to 205, nearly the same test that later counts him as hanging.
    if ((state == 7 || state == 8) && !Between(Int(Tarvo_mi_CurrentAction), 202, 205)) return kNull;
    return Neg(r);
}

void PlaceAndFace(OBJ_tdst_GameObject* me, const Reaction& r) {
    // A null vector means "not set" for both fields, so a reaction that fills in neither leaves
    // him exactly where and how he stands.
    if (!IsNull(r.place)) AI_EvalFunc_OBJPosSet_C(me, &r.place);
    if (!IsNull(r.face)) {
        const MATH_tdst_Vector face = Normalised(r.face);
        AI_EvalFunc_OBJSightBankingSet_C(me, &face, &kUp);
    }
}

// Kills through a fall trap. The message's damage is not read, so his remaining life makes no
// difference. It may also run when he is already dead: the timers and flags are then set again,
// but the death itself is not restarted.
int32_t FallTrap(OBJ_tdst_GameObject* me, const AI_Message& m) {
    Int(Tarvo_mb_FallingFromHang) = 0;
    // The caller checks this flag for a dead hero, so further fall messages are dropped once one
    // has been handled.
    Int(Tarvo_mb_FallTrapHit) = 1;
    if (!Int(Tarvo_mb_SkipTrapVoice)) {
        AI_EvalFunc_SNDVoiceStop_C();
        AI_EvalFunc_SNDEventPlay_C(me, 2, g_trap.aul_Values[kRefFallSound]);
    }
    Int(Tarvo_mb_RewindRequested) = 0;
    Int(Tarvo_mi_TimePowerState) = 0;
    Float(Tarvo_mf_SlowMotionTime) = 0.0f;
    Float(Tarvo_mf_TimeScaleSaved) = 1.0f;
    Float(Tarvo_mf_DeathTime) = Now();
    // The delay grows with the recorded ratio: 0.5 gives 5, a full 1.0 gives 10. It is read before
    // the rewind is stopped below.
    Float(Tarvo_mf_DeathDelay) = 10.0f * AI_EvalFunc_VCRRecordedRatioGet_C();
    if (AI_EvalFunc_VCRIsRecording_C()) AI_EvalFunc_VCRRewindStop_C();
    if (Int(Tarvo_mi_BehaviourState) != kDead) {
        // These fields are written after Tarvo_fn_Die, so the fall's own move, hit kind and land
        // and end actions are the values that stand when this function returns.
        Tarvo_fn_Die(me, 59, -2, 0, 0, 0.3f, 1);
        Int(Tarvo_mi_MoveId) = 2101;
        Int(Tarvo_mi_HitKind) = 1;
        Int(Tarvo_mi_DeathLandAction) = 64;
        Int(Tarvo_mi_DeathEndAction) = 65;
    }
    if (m.i_Param != 0) {
        if (OBJ_tdst_GameObject* camera = Cached(kRefCamera)) Camera_fn_RequestSequence(camera, 10);
    }
    return 1;
}

}  // namespace

void Tarvo_fn_bProcessTrapMessages(OBJ_tdst_GameObject* hero, int32_t* taken, const AI_Message* message) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_trap, g_trap_stamp);
    *taken = 0;
    // Int, Float, Vec and Ref reach into the running instance's variable buffer, so none of them
    // may be used before this test has passed.
    if (!hero || !message || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    OBJ_tdst_GameObject* me = hero;
    // A working copy, because type 11 overwrites its second vector.
    AI_Message m = *message;
    // The trap type sits in bits 4 to 7 of the id: an id of 0xC5 gives 12, the fall trap.
    const int32_t type = (m.i_Id >> 4) & 0xF;
    const float damage = m.f_Value1;
    // A type 2 hit with exactly 2000 damage is a variant of its own: it can reach a hero who is
    // already dead, asks for a camera sequence and uses death 405.
    const bool special = type == 2 && damage == 2000.0f;
    const int32_t state = Int(Tarvo_mi_BehaviourState);
    const int32_t action = Int(Tarvo_mi_CurrentAction);
    // 1.
    if (state == kDead) {
        // Two hits still count on a dead hero: the first fall trap, and the special type 2 hit
        // unless he is already in actions 405 to 407.
        const bool fall = type == 12 && !Int(Tarvo_mb_FallTrapHit);
        const bool forced = special && !Between(action, 405, 407);
        if (!fall && !forced) return;
    }
    if (state == 1 || state == 23) return;
    if (type == 5 && !Between(m.i_Param, 1, 3)) return;
    // 2.
    Tarvo_fn_ResetZoneCentres(me);
    AI_EvalFunc_COLZDEActiveSet_C(me, 1 << 19, 0);
    if (type != 10) AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 0x208);
    // Handled before the table below, which has no entry for type 12.
    if (type == 12) {
        *taken = FallTrap(me, m);
        return;
    }
    // 3.
    Reaction r;
    switch (type) {
        case 2:
            r.hurt = 385;
            r.death = special ? 405 : 387;
            r.kind = 2;
            // Cleared before the hanging test further down reads it, so a type 2 hit is not turned
            // into a drop because of this flag.
            Int(Tarvo_mb_FallingFromHang) = 0;
            if (special) {
                if (OBJ_tdst_GameObject* camera = Cached(kRefCamera)) Camera_fn_RequestSequence(camera, 9);
                // The special hit takes its orientation point from the message, the ordinary one
                // from the sender's position. If the sender is gone, the earlier point stays.
                Elem<MATH_tdst_Vector>(Tarvo_mav_OrientTargetPos_Data, 0) = m.st_Vector1;
            } else if (OBJ_tdst_GameObject* trap = m.pst_Sender.get()) {
                Elem<MATH_tdst_Vector>(Tarvo_mav_OrientTargetPos_Data, 0) = Position(trap);
            }
            break;
        case 3:
            r.hurt = 391, r.death = 393, r.kind = 3;
            // The second vector is used reversed for parameter 3 and as it is for 1. Otherwise he
            // turns level towards the message's point.
            if (m.i_Param == 3)
                r.face = Neg(m.st_Vector2);
            else if (m.i_Param == 1)
                r.face = m.st_Vector2;
            else
                r.face = Normalised(Horizontal(Sub(m.st_Vector1, Position(me))));
            break;
        case 4:
            r.hurt = 391, r.death = 393, r.kind = 3, r.face = m.st_Vector2;
            break;
        case 5:
            r.kind = 2;
            if (m.i_Param == 1) {
                r.hurt = 388, r.death = 390;
                if (OBJ_tdst_GameObject* o = m.pst_Object2.get()) {
                    const MATH_tdst_Vector q = Position(o);
                    const MATH_tdst_Vector s = Normalised(Sight(o));
                    MATH_tdst_Vector i{};
                    // Drops the hero's position along the object's sight onto the plane through
                    // the object. If no crossing is found, his own position serves instead.
                    if (!LinePlane(Position(me), s, q, s, &i)) i = Position(me);
                    // Half a unit in front of that plane and one below the object's origin. With
                    // the object at (0, 0, 5) looking along x and the hero at (3, 2, 4), the
                    // crossing is (0, 2, 4) and the place (0.5, 2, 4).
                    r.place = V(i.x + s.x / 2.0f, i.y + s.y / 2.0f, q.z - 1.0f);
                    r.father = o;
                    // He keeps to the side he already looks towards, along the object's sight or
                    // against it; at a right angle he faces against it.
                    r.face = Dot(Sight(me), s) > 0.0f ? s : Neg(s);
                }
            } else if (m.i_Param == 3) {
                r.hurt = 391, r.death = 393, r.face = m.st_Vector2;
            } else {
                r.hurt = 409, r.death = 393;
            }
            break;
        case 6:
        case 11:
            r.hurt = 391, r.death = 393, r.kind = type == 6 ? 2 : 3;
            r.face = PushedFacing(me, m, type == 11);
            break;
        case 7:
            r.hurt = 409, r.death = 403;
            break;
        case 8:
            r.hurt = 394, r.death = 395, r.kind = 2, r.face = m.st_Vector2;
            break;
        case 13:
            // Hurt 419 falls in the 417 to 419 range that ApplyTrapDamage treats apart, with state
            // 18 instead of 19.
            r.hurt = 419, r.death = 419, r.ends = false;
            break;
        default:
            AI_DiagError("Tarvo->fn_bProcessTrapMessages() : Unhandled trap type");
            r.ends = false;
            break;
    }
    if (r.kind != -1) Int(Tarvo_mi_HitKind) = r.kind;
    // Stored before the damage, since ApplyTrapDamage checks the end action for 407 when it places
    // the effect. A type that clears ends leaves earlier values there.
    if (r.ends) {
        Int(Tarvo_mi_DeathLandAction) = 397;
        Int(Tarvo_mi_DeathEndAction) = 398;
    }
    if (r.father) AI_EvalFunc_OBJFatherSet_C(me, r.father);
    // 5.
    WeaponsOff(me);
    AI_EvalFunc_SNDEventPlay_C(me, 2, g_trap.aul_Values[kRefHitSound]);
    const int32_t forced_hurt = int32_t(uint32_t(r.hurt) | kForced);
    int32_t died = 0;
    const int32_t move = Int(Tarvo_mi_MoveId);
    // In these cases the reaction's facing and death are dropped and Tarvo_fn_DropOnHit gets just
    // the damage. The four states tested first below take precedence, so Tarvo_mb_NoHurtReaction
    // has no say in them.
    const bool hanging = state == 7 || (state == 8 && !Between(action, 202, 205)) || Int(Tarvo_mb_NoHurtReaction) ||
                         Int(Tarvo_mb_FallingFromHang) || action == Int(Tarvo_mi_HangAction);
    // Includes 18 and 19, the states a survived hurt puts him in, so a second trap hit during the
    // reaction comes through here as well.
    if (state == 10 || state == 16 || state == 18 || state == 19) {
        if (move == 1142) {
            SetTrack2(Track(kRefFight));
        } else if (Between(move, 1143, 1145)) {
            // The director must hear of the broken interaction while the target reference is still
            // set; ApplyTrapDamage clears it for hurts 417 to 419.
            if (OBJ_tdst_GameObject* director = Cached(kRefDirector)) {
                int32_t result = 0;
                ActorDirector_fn_iActorInteraction(director, &result, me,
                                                   AI_pst_LiveObject(Ref(Tarvo_mo_TargetActor)),
                                                   action == 591 ? 8 : 5);
            }
            SetTrack2(Track(kRefFight));
        } else if (move == 1601 || move == 1602) {
            AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
            SetTrack2(Track(kRefFight));
        }
        PlaceAndFace(me, r);
        Tarvo_fn_ApplyTrapDamage(me, &died, damage, forced_hurt, r.death);
    } else if (hanging) {
        Tarvo_fn_DropOnHit(me, damage);
    } else if (state == 9) {
        PlaceAndFace(me, r);
        Float(Tarvo_mf_ReleaseTime) = Now();
        // Thrown backwards at speed 3, against the facing just applied.
        const MATH_tdst_Vector push = Scale(Normalised(r.face), -3.0f);
        AI_EvalFunc_DYNSpeedSet_C(me, &push);
        Tarvo_fn_TransitionToJump(me, 396, 0, 0, -2, 0, 0, 0);
        // With -2 the damage is taken without a hurt action, so the jump started above is not
        // replaced.
        Tarvo_fn_ApplyTrapDamage(me, &died, damage, -2, r.death);
    } else {
        PlaceAndFace(me, r);
        // Movement is halted for every death action but 405.
        if (r.death != 405) Stop(me);
        Tarvo_fn_ApplyTrapDamage(me, &died, damage, forced_hurt, r.death);
    }
    *taken = 1;
}

void Tarvo_fn_ApplyTrapDamage(OBJ_tdst_GameObject* hero, int32_t* died, float damage, int32_t hurt, int32_t death) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_trap, g_trap_stamp);
    *died = 0;
    if (!hero || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    OBJ_tdst_GameObject* me = hero;
    // -2 has bit 31 set too, so it is tested first; masking it would give 2147483646 instead of
    // "none".
    const int32_t h = hurt == -2 ? -2 : int32_t(uint32_t(hurt) & ~kForced);
    // 1-2.
    WeaponsOff(me);
    if (OBJ_tdst_GameObject* effect = Cached(kRefEffect)) {
        OBJ_tdst_GameObject* anchor = AI_pst_LiveObject(Ref(Tarvo_mo_EffectAnchor));
        // Without a live anchor the hero's own position stands in, and the relative offset worked
        // out further down becomes just (0, 0, 0.4).
        const MATH_tdst_Vector a = anchor ? Position(anchor) : Position(me);
        const MATH_tdst_Vector p = Add(a, V(0.0f, 0.0f, 0.4f));
        const MATH_tdst_Vector x = AxisX(me), s = Sight(me), z = ToWorld(me, kUp);
        if (Int(Tarvo_mi_DeathEndAction) == 407) {
            AI_EvalFunc_OBJVisualEntryAdd_C(effect, &kNull, &kNull, &kNull, &kNull, anchor);
        } else if (h == 409) {
            // Hurts 409, 415, 411 and 413 place the effect in the world with explicit axes: side
            // and sight as they are, both reversed, swapped, then swapped and reversed. Other
            // hurts use an offset from the hero and null axes.
            AI_EvalFunc_OBJVisualEntryAdd_C(effect, &p, &x, &s, &z, me);
        } else if (h == 415) {
            const MATH_tdst_Vector nx = Neg(x), ns = Neg(s);
            AI_EvalFunc_OBJVisualEntryAdd_C(effect, &p, &nx, &ns, &z, me);
        } else if (h == 411) {
            AI_EvalFunc_OBJVisualEntryAdd_C(effect, &p, &s, &x, &z, me);
        } else if (h == 413) {
            const MATH_tdst_Vector nx = Neg(x), ns = Neg(s);
            AI_EvalFunc_OBJVisualEntryAdd_C(effect, &p, &ns, &nx, &z, me);
        } else {
            const MATH_tdst_Vector rel = Add(Sub(a, Position(me)), V(0.0f, 0.0f, 0.4f));
            AI_EvalFunc_OBJVisualEntryAdd_C(effect, &rel, &kNull, &kNull, &kNull, anchor);
        }
    }
    // 3.
    int32_t& life = Int(Tarvo_mi_Life);
    // Life stops at 0 and is rounded to the nearest whole number: 10 less 3.5 leaves 7, while 3
    // less 2.6 leaves 0 and kills. Invulnerability spares the life, but the effect, rumble and
    // hurt still follow.
    if (!Int(Tarvo_mb_Invulnerable)) life = int32_t(std::lround(std::fmax(float(life) - damage, 0.0f)));
    // 4-5.
    if (OBJ_tdst_GameObject* rumble = Cached(kRefRumble)) PadRumbleManager_fn_AddPulse(rumble, 2, 0.2f, 60, 40);
    const MATH_tdst_Vector pos = Position(me);
    // Recorded before life is checked, so these values are set for a death as well as for a hurt.
    Vec(Tarvo_mv_WallingStartPos) = pos;
    Int(Tarvo_mb_HitTaken) = 1;
    Float(Tarvo_mf_HitHeight) = pos.z;
    // 6-7.
    if (life != 0) {
        // With -2 he survives without a new action, state or track; the effect, the damage and the
        // rumble have already happened.
        if (hurt != -2) {
            Tarvo_fn_PlayAttachedRandomAction(me, 3, 0.7f);
            Tarvo_fn_SendMessageToCompanion(me, 340, nullptr);
            // Passed with bit 31 still on, while h serves for the comparisons.
            AI_EvalFunc_ACTActionSet_C(me, hurt);
            if (Between(h, 417, 419)) {
                // This reaction lets go of whatever he was fighting, so both references are
                // emptied before the state changes.
                Ref(Tarvo_mo_TargetActor) = 0;
                Ref(Tarvo_mo_StrikeObject) = 0;
                Int(Tarvo_mi_BehaviourState) = 18;
                Int(Tarvo_mi_MoveId) = 1803;
                Tarvo_fn_StartModeBlend(me, 0, 5.0f, 0.0f);
                SetTrack2(Track(kRefHurt));
            } else {
                AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
                Int(Tarvo_mi_MoveClass) = 2;
                Int(Tarvo_mi_BehaviourState) = 19;
                Int(Tarvo_mi_MoveId) = 1900;
                SetTrack2(Track(kRefRecovery));
            }
        }
        return;
    }
    // The last argument is 1 for death 405, as it is for the fall trap, and 0 for the others.
    Tarvo_fn_Die(me, death, -2, 0, 0, 4.0f, death == 405 ? 1 : 0);
    *died = 1;
}
