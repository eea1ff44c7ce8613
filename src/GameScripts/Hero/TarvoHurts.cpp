/*
 * Turns a melee message into what it does to the hero. The entry point unpacks it into a Blow and
 * chooses by behaviour state: fighting states can counter, parry or deflect it, while a column,
 * hang or beam makes him let go or fall. Blows that hurt in the fighting states, on a column, on a
 * beam or in the default case go through Tarvo_fn_ApplyMeleeDamage, which takes the life and
 * starts either a death or a hurt move. The move id it leaves, with state 18, decides how the next
 * blow is taken, so state, move and track have to be changed together.
 */
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoHurts.h"

#include <cmath>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoDeath.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using namespace tarvomove;

namespace {

// Indexes into kRefs by position, so a new entry goes at the same place in both. The names give
// the use here, not the key: kRefHurtTrack is the crouch track and kRefCounterTrack the finishing
// strike.
enum : int {
    kRefDirector,
    kRefGlobal,
    kRefRumble,
    kRefCounterTrack,
    kRefFightTrack,
    kRefHitEffect,
    kRefHurtTrack,
    kRefRecoverTrack,
    kRefHangTrack,
    kRefAirTrack,
    kRefSoundCounter,
    kRefSoundDeflect,
    kRefSoundHit,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager},
    {AI_REF_Function, Tarvo_C_Key_trk_FinishingStrike},
    {AI_REF_Function, Tarvo_C_Key_trk_FightStance},
    {AI_REF_GameObject, Tarvo_C_Obj_HitEffect},
    {AI_REF_Function, Tarvo_C_Key_trk_Crouch},
    {AI_REF_Function, Tarvo_C_Key_trk_HurtRecover},
    {AI_REF_Function, Tarvo_C_Key_trk_Hang},
    {AI_REF_Function, Tarvo_C_Key_trk_Airborne},
    {AI_REF_SoundEvent, 0xF00300ECu},
    {AI_REF_SoundEvent, 0xF00300EBu},
    {AI_REF_SoundEvent, 0xF003010Au},
};
// The helpers below read this cache without refreshing it. A public function that reaches them has
// to call AI_ProcedureRefresh first.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Top bit added to an action number to force it. Strip it before comparing the number, as
// Tarvo_fn_ApplyMeleeDamage does.
constexpr int32_t kForced = int32_t(0x80000000u);
constexpr float kPi = 3.14159265f;
constexpr int32_t kWallFlag = 0x40000000;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

OBJ_tdst_GameObject* Obj(int i) { return Loaded(g_refs.aul_Values[i]); }
// Puts a track in slot 2, or does nothing when the key gives no function.
void Track2(int i) {
    if (AI_Function* f = ModelFunction(g_refs.aul_Values[i])) AI_EvalFunc_AITrackSet_C(2, f);
}
void Sound(OBJ_tdst_GameObject* me, int i) { AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[i]); }
// A short sword rumble: mode 0 then mode 1 of the same duration.
void ShortRumble(float seconds) {
    if (OBJ_tdst_GameObject* r = Obj(kRefRumble)) {
        PadRumbleManager_fn_AddPulse(r, 0, seconds, 140.0f, 140.0f);
        PadRumbleManager_fn_AddPulse(r, 1, seconds, 140.0f, 140.0f);
    }
}
bool BlockHeld(OBJ_tdst_GameObject* me) {
    int32_t v = 0;
    Tarvo_fn_bIsButtonHeld(me, &v, Int(Tarvo_mi_PadId), 5);
    return v != 0;
}
// Gives 0 without a director or an actor, so a blow whose sender is gone counts as no engagement.
int32_t Engagement(OBJ_tdst_GameObject* actor) {
    int32_t e = 0;
    if (OBJ_tdst_GameObject* d = Obj(kRefDirector); d && actor) ActorDirector_fn_iGetActorEngagement(d, &e, actor);
    return e;
}
void Interaction(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* other, int32_t kind) {
    int32_t r = 0;
    if (OBJ_tdst_GameObject* d = Obj(kRefDirector); d && other) ActorDirector_fn_iActorInteraction(d, &r, me, other, kind);
}
void Face(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& d) { AI_EvalFunc_OBJSightBankingSet_C(me, &d, &kUp); }
// Stored as an engine address with 0 for none. Readers go back through AI_pst_LiveObject, so the
// result has to be tested for null.
void SetTarget(OBJ_tdst_GameObject* o) { Var<uint32_t>(Tarvo_mo_TargetActor) = o ? plat::ToEngineAddress(o) : 0u; }

// A crouched block costs no life and leaves the state and move id as they were, so the following
// blow is judged by the same move.
void BlockRecoil(OBJ_tdst_GameObject* me) {
    Tarvo_fn_PlayAttachedRandomAction(me, 3, 0.5f);
    ShortRumble(0.1f);
    Float(Tarvo_mf_CrouchBlockLean) = 0.0f;
    AI_EvalFunc_ACTActionSetWithTransition_C(me, 423 | kForced, 424, 0, 16);
}

// Counter sparks or block sparks at the sword's point.
void Sparks(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* sword = AI_pst_LiveObject(Var<uint32_t>(Tarvo_mo_Sword));
    OBJ_tdst_GameObject* global = Obj(kRefGlobal);
    if (!sword || !global) return;
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(sword, &z);
    // The sparks start 0.7 along the sword's own Z axis from its position and are given the
    // direction opposite to the hero's sight.
    const MATH_tdst_Vector at = Add(Position(sword), Scale(z, 0.7f));
    const MATH_tdst_Vector back = Scale(Sight(me), -1.0f);
    Global_fn_GenerateFootStepParticles(global, 1, 64, &at, &back);
}

// One blow, unpacked once and then only read. The attacker may be null; d is then the hero's
// sight, so the angle and the facing still have a direction to work with.
struct Blow {
    OBJ_tdst_GameObject* attacker;
    float damage;
    int32_t strength, direction, block;
    MATH_tdst_Vector d;  // toward the attacker, horizontal
    float a;             // its angle from the sight
    int32_t hurt;        // the hurt action
};

// Strengths 3 to 5 are those Tarvo_HurtAction turns into 417 to 419 whatever the angle. The hero
// is turned to face such a blow before it is applied.
bool Knockdown(int32_t s) { return s >= 3 && s <= 5; }

void TakeHit(OBJ_tdst_GameObject* me, const Blow& b) {
    Tarvo_fn_ApplyMeleeDamage(me, b.damage, b.hurt | kForced, 402);
}

// Tries four answers in order, and the first that fits ends the call. Action, move and state are
// read once at the top, so the tests judge the hero as he was when struck, even after a branch has
// written new values.
void FightingStates(OBJ_tdst_GameObject* me, const Blow& b, int32_t engagement) {
    const int32_t action = Int(Tarvo_mi_CurrentAction);
    const int32_t move = Int(Tarvo_mi_MoveId);
    const int32_t state = Int(Tarvo_mi_BehaviourState);
    OBJ_tdst_GameObject* target = AI_pst_LiveObject(Var<uint32_t>(Tarvo_mo_TargetActor));

    // 1. The counter.
    if ((!(action == 582 || action == 583) || engagement != 3) && engagement != 2 &&
        AI_EvalFunc_ACTNextItemFlagsTest_C(me, 0x400) && b.attacker && target == b.attacker) {
        Tarvo_fn_ClearHitList(me);
        Int(Tarvo_mb_AttackStillHeld) = 0;
        SetTarget(b.attacker);
        Interaction(me, b.attacker, 1);
        Sound(me, kRefSoundCounter);
        Sparks(me);
        // Direction picks the transition: 1, 2 and 3 to 6 give 586, 585 and 584 here, or 590, 589
        // and 588 in the other branch. Outside 1 to 6 the call ends with an error and no damage.
        const int32_t r = b.direction;
        if (r < 1 || r > 6) {
            AI_DiagError("Tarvo -> fn_ProcessMeeleeWeaponHits : Invalid attack direction in counter");
            return;
        }
        // From actions 580 and 581 the counter stays on the present track as move 1124. From
        // elsewhere it becomes move 1143 on the counter track, which step 4 has to undo if a blow
        // lands during it.
        if (action == 580 || action == 581) {
            AI_EvalFunc_ACTActionSetWithTransition_C(me, 587 | kForced, r == 1 ? 586 : r == 2 ? 585 : 584, 2, 16);
            ShortRumble(0.15f);
            Int(Tarvo_mi_MoveId) = 1124;
        } else {
            AI_EvalFunc_ACTActionSetWithTransition_C(me, 591, r == 1 ? 590 : r == 2 ? 589 : 588, 0, 16);
            ShortRumble(0.15f);
            Int(Tarvo_mi_MoveId) = 1143;
            Track2(kRefCounterTrack);
        }
        return;
    }
    // 2. The hurt moves.
    if (state == 18 && move != 1801 && move != 1802) {
        if (move == 1803 || move == 1804) {
            Tarvo_fn_ApplyMeleeDamage(me, b.damage, 425 | kForced, 402);
        } else if (move == 1806 || (move == 1805 && Int(Tarvo_mb_SwordButtonAllowed) && BlockHeld(me))) {
            BlockRecoil(me);
        } else if (move == 1805) {
            Tarvo_fn_ApplyMeleeDamage(me, b.damage, 425, 402);
        } else {
            TakeHit(me, b);
        }
        return;
    }
    // 3. Blocking.
    const bool blocking = move == 1103 || move == 1107 || move == 1120 ||
                          (Int(Tarvo_mb_WeaponDrawn) && (move == 1801 || move == 1802) &&
                           Int(Tarvo_mb_SwordButtonAllowed) && BlockHeld(me)) ||
                          (action == 619 && BlockHeld(me));
    if (blocking) {
        // The attack's own block type decides what a block is worth: 0 is parried, 1 is deflected
        // with the hero turned to the attacker, and 2 goes through and hurts as if unblocked.
        switch (b.block) {
            case 0: {
                Int(Tarvo_mi_BehaviourState) = 10;
                Int(Tarvo_mi_MoveId) = 1120;
                int32_t parry = -1;
                // In front the attack direction picks the parry, elsewhere the quadrant does.
                // Direction 5 at 0.5 radians is inside 0.785 and gives 445; at 2.0 it lies between
                // 0.785 and 2.356 and gives 447, at -2.0 it gives 448, and at 3.0 it gives 449.
                if (std::fabs(b.a) < kPi / 4) {
                    parry = b.direction == 1 ? 448 : b.direction == 2 ? 447 : b.direction == 3 ? 446
                          : b.direction >= 4 && b.direction <= 6 ? 445 : -1;
                    if (parry < 0) AI_DiagError("Tarvo -> fn_ProcessMeeleeWeaponHits : Invalid attack direction in block");
                } else if (b.a >= kPi / 4 && b.a < 3 * kPi / 4) {
                    parry = 447;
                } else if (b.a > -3 * kPi / 4 && b.a <= -kPi / 4) {
                    parry = 448;
                } else {
                    parry = 449;
                }
                // With no valid parry the current action goes on, but the blow still counts as
                // blocked: the move, the target and the fight track are set and no life is lost.
                if (parry >= 0) AI_EvalFunc_ACTActionSet_C(me, parry | kForced);
                Tarvo_fn_PlayAttachedRandomAction(me, 3, 0.5f);
                ShortRumble(0.1f);
                SetTarget(b.attacker);
                Track2(kRefFightTrack);
                return;
            }
            case 1:
                SetTarget(b.attacker);
                Face(me, b.d);
                ShortRumble(0.15f);
                Sound(me, kRefSoundDeflect);
                Int(Tarvo_mb_AttackStillHeld) = 0;
                Int(Tarvo_mi_BehaviourState) = 10;
                Int(Tarvo_mi_MoveId) = 1121;
                Tarvo_fn_PlayAttachedRandomAction(me, 3, 0.5f);
                AI_EvalFunc_ACTActionSet_C(me, 444);
                Track2(kRefFightTrack);
                return;
            case 2:
                Int(Tarvo_mb_AttackStillHeld) = 0;
                if (Knockdown(b.strength)) {
                    SetTarget(b.attacker);
                    Face(me, b.d);
                }
                TakeHit(me, b);
                return;
            default:
                AI_DiagError("Tarvo : Invalid block type");
                return;
        }
    }
    // 4. Not blocking.
    if (move == 1142) Track2(kRefFightTrack);
    if (move >= 1143 && move <= 1145) {
        // The director is told about the target, who need not be the one who struck. Kind 8 goes
        // with action 591, the one a counter plays as it enters move 1143.
        Interaction(me, target, action == 591 ? 8 : 5);
        Track2(kRefFightTrack);
    }
    Sound(me, kRefSoundHit);
    if (move == 1601 || move == 1602) {
        AI_EvalFunc_DYNFlagsSet_C(me, kWallFlag, 0);
        Track2(kRefFightTrack);
    }
    Int(Tarvo_mb_AttackStillHeld) = 0;
    if (Knockdown(b.strength)) {
        SetTarget(b.attacker);
        Face(me, b.d);
    }
    TakeHit(me, b);
}

// The nearest point of the segment to p, kept `margin` from its ends.
MATH_tdst_Vector NearestWithMargin(const MATH_tdst_Vector& p, const MATH_tdst_Vector& e0, const MATH_tdst_Vector& e1,
                                   float margin) {
    // On an edge 4 long a margin of 0.7 is a fraction of 0.175, so t stays within 0.175 and 0.825.
    // An edge 1.2 long gives 0.583, which leaves no room between the margins, and the middle is
    // taken. An edge without length returns its first end and avoids the division.
    const MATH_tdst_Vector e = Sub(e1, e0);
    const float len2 = Dot(e, e);
    if (!(len2 > 0.0f)) return e0;
    const float len = std::sqrt(len2);
    float t = Dot(Sub(p, e0), e) / len2;
    const float m = margin / len;
    t = m < 0.5f ? Clamp(t, m, 1.0f - m) : 0.5f;
    return Add(e0, Scale(e, t));
}

}  // namespace

// Strengths 3 to 5 win over everything else. Otherwise, with strength 1 and direction 2, an angle
// of 0.3 is in front and gives 411 by direction, while 2.5 is past 2.356, thus behind, and gives
// 415. The results are also what Tarvo_fn_ApplyMeleeDamage tests to turn the effect and choose the
// move.
int32_t Tarvo_HurtAction(int32_t strength, int32_t direction, float a) {
    if (strength == 3) return 417;
    if (strength == 4) return 418;
    if (strength == 5) return 419;
    if (std::fabs(a) < kPi / 4) return direction == 1 ? 413 : direction == 2 ? 411 : 409;
    if (a >= kPi / 4 && a < 3 * kPi / 4) return 411;
    if (a > -3 * kPi / 4 && a <= -kPi / 4) return 413;
    return 415;
}

void Tarvo_fn_PurgeSwingEvents(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!hero) return;
    // A removal brings the next message into slot i, so i moves on only when a message is kept.
    // The count is read again each turn because it shrinks.
    for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(hero);) {
        const AI_Message* m = AI_EvalFunc_MSGGet_C(hero, i);
        if (m && m->i_Type == 2 && m->i_Id == 213) {
            AI_EvalFunc_MSGRemove_C(hero, i);
        } else {
            ++i;
        }
    }
}

void Tarvo_fn_ProcessMeeleeWeaponHits(OBJ_tdst_GameObject* hero, const AI_Message* message) {
    AI_ProcedureContext context(hero);
    if (!hero || !message || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    AI_ProcedureRefresh(g_refs, g_stamp);
    const AI_Message m = *message;  // the purge below may move the box's records
    // Pending activations go before the weapon and its trail are switched off; one left in the box
    // could start the interrupted swing's weapon again.
    Tarvo_fn_PurgeSwingEvents(hero);
    Tarvo_fn_SetWeaponActivation(hero, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(hero, -1, 0);

    const AI_tdst_AttackId id = AI_st_UnpackAttackId(m.i_Id);
    Blow b{};
    // A sender that has gone since it sent counts as none: the hero's sight
    // stands for its direction.
    b.attacker = AI_pst_LiveObject(m.pst_Sender.address());
    b.damage = AI_f_AttackDamage(m);
    b.strength = id.i_Strength;
    b.direction = id.i_Direction;
    b.block = id.i_BlockType;
    const MATH_tdst_Vector sight = Sight(hero);
    b.d = b.attacker ? Normalised(Horizontal(Sub(Position(b.attacker), Position(hero)))) : V(0.0f, 0.0f, 0.0f);
    if (IsNull(b.d)) b.d = sight;
    b.a = AngleAboutZ(sight, b.d);
    b.hurt = Tarvo_HurtAction(b.strength, b.direction, b.a);
    const int32_t engagement = Engagement(b.attacker);

    Tarvo_fn_SetFocusVector(hero, &kZero);
    Tarvo_fn_SnapSword(hero, Int(Tarvo_mb_WeaponDrawn), 3);

    // The order matters. The fighting states and the column come before the flags, so a hero there
    // is not dropped by them, while the flags come before state 15, so a flagged hero on a beam
    // drops instead of going through Tarvo_fn_FallFromBeam.
    const int32_t state = Int(Tarvo_mi_BehaviourState);
    if (state == 10 || state == 16 || state == 18 || state == 19) {
        FightingStates(hero, b, engagement);
    } else if (state == 9) {
        Tarvo_fn_ReleaseFromColumn(hero, 396);
        Float(Tarvo_mf_ReleaseTime) = Now();
        // Pushes him away from the attacker at speed 3, because b.d points toward the attacker.
        const MATH_tdst_Vector push = Scale(b.d, -3.0f);
        AI_EvalFunc_DYNSpeedSet_C(hero, &push);
        // With -2 only the damage is applied: no hurt action, no state 18 and no change to the
        // push just given.
        Tarvo_fn_ApplyMeleeDamage(hero, b.damage, -2, 402);
        Int(Tarvo_mi_HitKind) = 0;
        // On a kill Tarvo_fn_ApplyMeleeDamage has already called Tarvo_fn_Die, so this comes after
        // it and sets move 2101 with action 399, as a death on the beam does.
        if (Int(Tarvo_mi_Life) < 1) {
            Int(Tarvo_mi_MoveId) = 2101;
            AI_EvalFunc_ACTActionSetWithTransition_C(hero, 399, 73, 4, 16);
        }
    } else if (state == 7 || state == 8 || Int(Tarvo_mb_NoHurtReaction) || Int(Tarvo_mb_FallingFromHang) ||
               Int(Tarvo_mi_CurrentAction) == Int(Tarvo_mi_HangAction)) {
        Int(Tarvo_mi_HitKind) = 0;
        Tarvo_fn_DropOnHit(hero, b.damage);
    } else if (state == 15) {
        Int(Tarvo_mi_HitKind) = 0;
        Tarvo_fn_FallFromBeam(hero, b.a, b.damage);
    } else {
        if (Knockdown(b.strength)) Face(hero, b.d);
        TakeHit(hero, b);
    }
}

// Applies one blow in a fixed order: effect, life, records, then death, or the hurt action with
// its state, move and track. A caller that wants another state or track has to write it after this
// returns, as Tarvo_fn_FallFromBeam does.
void Tarvo_fn_ApplyMeleeDamage(OBJ_tdst_GameObject* hero, float damage, int32_t hurt_action, int32_t death_action) {
    AI_ProcedureContext context(hero);
    if (!hero || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    AI_ProcedureRefresh(g_refs, g_stamp);
    // The -2 is tested first because it is negative too: masking off its top bit would turn it
    // into a large action number.
    const int32_t h = hurt_action == -2 ? -2 : (hurt_action & 0x7FFFFFFF);
    Tarvo_fn_SetWeaponActivation(hero, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(hero, -1, 0);

    // The hit effect at the effect anchor, turned by where the blow came from.
    if (OBJ_tdst_GameObject* effect = Obj(kRefHitEffect)) {
        OBJ_tdst_GameObject* anchor = AI_pst_LiveObject(Var<uint32_t>(Tarvo_mo_EffectAnchor));
        const MATH_tdst_Vector p = Add(anchor ? Position(anchor) : Position(hero), V(0.0f, 0.0f, 0.4f));
        const MATH_tdst_Vector x = AxisX(hero), s = Sight(hero);
        MATH_tdst_Vector z{};
        AI_EvalFunc_OBJAxisZGet_C(hero, &z);
        // The axes as they stand serve a blow from the front. Hurt 415 turns them half round, and
        // 411 and 413 swap them for the two sides.
        MATH_tdst_Vector u = x, v = s;
        if (h == 415) u = Scale(x, -1.0f), v = Scale(s, -1.0f);
        else if (h == 411) u = s, v = x;
        else if (h == 413) u = Scale(s, -1.0f), v = Scale(x, -1.0f);
        AI_EvalFunc_OBJVisualEntryAdd_C(effect, &p, &u, &v, &z, nullptr);
    }
    // An invulnerable hero keeps his life but still gets the effect, the rumble and the hurt
    // action.
    if (!Int(Tarvo_mb_Invulnerable)) {
        // Life is held at 0 and rounded to a whole number. With 30 left, damage of 29.6 leaves
        // 0.4, which rounds to 0 and kills, while 29.5 leaves 0.5, which rounds to 1.
        const float life = float(Int(Tarvo_mi_Life)) - damage;
        Int(Tarvo_mi_Life) = int32_t(std::lround(life > 0.0f ? life : 0.0f));
    }
    if (OBJ_tdst_GameObject* r = Obj(kRefRumble)) PadRumbleManager_fn_AddPulse(r, 2, 0.2f, 60.0f, 40.0f);
    const MATH_tdst_Vector pos = Position(hero);
    // Recorded before the returns below, so a death and a call with -2 leave these values as well.
    Vec(Tarvo_mv_WallingStartPos) = pos;
    Int(Tarvo_mb_HitTaken) = 1;
    Float(Tarvo_mf_HitHeight) = pos.z;

    if (Int(Tarvo_mi_Life) <= 0) {
        Int(Tarvo_mi_HitKind) = 0;
        // A death from a knockdown, from action 425 or on the beam (346) goes through action 426
        // and ends in 429 and 430. Other deaths play the caller's action and end in 427 and 428.
        const bool heavy = (h >= 417 && h <= 419) || h == 425;
        if (death_action != 346 && !heavy) {
            Int(Tarvo_mi_DeathLandAction) = 427;
            Int(Tarvo_mi_DeathEndAction) = 428;
            Tarvo_fn_Die(hero, death_action, -2, 0, 0, 4.0f, 0);
        } else {
            Int(Tarvo_mi_DeathLandAction) = 429;
            Int(Tarvo_mi_DeathEndAction) = 430;
            Tarvo_fn_Die(hero, 426, h, 2, 16, 4.0f, 0);
            Tarvo_fn_StartModeBlend(hero, 0, 5.0f, 0.0f);
        }
        return;
    }
    if (hurt_action == -2) return;
    const float d = Clamp(damage, 5.0f, 20.0f);
    // Damage from 5 to 20 maps to a blend of 0 to 1: 12.5 gives 0.5, and 30 is held at 20 and
    // gives 1.
    Float(Tarvo_mf_HurtBlend) = (d - 5.0f) / 15.0f;
    // The number goes in as received, with its force bit; h is only for comparisons.
    AI_EvalFunc_ACTActionSet_C(hero, hurt_action);
    Int(Tarvo_mi_BehaviourState) = 18;
    Int(Tarvo_mi_MoveClass) = 2;
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(hero, &speed);
    // Only the vertical speed is cleared, so he keeps his horizontal motion through the hurt.
    speed.z = 0.0f;
    AI_EvalFunc_DYNSpeedSet_C(hero, &speed);
    if (h >= 417 && h <= 419) {
        Var<uint32_t>(Tarvo_mo_TargetActor) = 0;
        Var<uint32_t>(Tarvo_mo_StrikeObject) = 0;
        Int(Tarvo_mi_MoveId) = 1803;
        Tarvo_fn_StartModeBlend(hero, 0, 5.0f, 0.0f);
        Tarvo_fn_PlayAttachedRandomAction(hero, 3, 1.5f);
        Track2(kRefHurtTrack);
    } else if (h == 425) {
        Tarvo_fn_PlayAttachedRandomAction(hero, 3, 0.7f);
        Int(Tarvo_mi_MoveId) = 1805;
    } else {
        Tarvo_fn_PlayAttachedRandomAction(hero, 3, 0.5f);
        Int(Tarvo_mi_MoveId) = 1801;
        Track2(kRefRecoverTrack);
    }
}

void Tarvo_fn_FallFromBeam(OBJ_tdst_GameObject* hero, float angle, float damage) {
    AI_ProcedureContext context(hero);
    if (!hero || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    AI_ProcedureRefresh(g_refs, g_stamp);
    // Has to come first. It leaves a survivor in state 18, move 1801 and on the recover track, all
    // of which the branches below replace.
    Tarvo_fn_ApplyMeleeDamage(hero, damage, 346, 346);

    const MATH_tdst_Vector pos = Position(hero);
    const bool found = AI_EvalFunc_COLQuerySphere_C(hero, 0, &pos, 1.0f) != 0;
    // The index stays -1 when the sphere of radius 1 touches nothing, so one test below covers
    // both no contact and no fitting edge.
    const int32_t n = found ? AI_EvalFunc_COLQueryNearestGet_C(0, &pos, 1, 0x80400) : -1;
    if (Int(Tarvo_mi_Life) < 1 || n < 0) {
        // Dead, or no beam edge within reach to catch: he falls off the beam
        // (state 4 when alive) instead of reading a hit that is not there.
        const bool alive = Int(Tarvo_mi_Life) >= 1;
        if (alive) {
            AI_DiagError("No edge detected while beam walking !");
            Int(Tarvo_mi_BehaviourState) = 4;
            Int(Tarvo_mi_MoveId) = 1042;
            Track2(kRefAirTrack);
        } else {
            Int(Tarvo_mi_MoveId) = 2101;
        }
        AI_EvalFunc_DYNFlagsSet_C(hero, 0, kWallFlag);
        const MATH_tdst_Vector up{0.0f, 0.0f, 0.1f};
        AI_EvalFunc_OBJMove_C(hero, &up);
        const MATH_tdst_Vector turned = TurnAboutZ(Sight(hero), kPi / 2);
        Face(hero, turned);
        AI_EvalFunc_ACTActionSetWithTransition_C(hero, 399, 346, 4, 16);
        return;
    }
    MATH_tdst_Vector e0{}, e1{};
    AI_EvalFunc_COLQueryEndPointGet_C(0, n, 0, &e0);
    AI_EvalFunc_COLQueryEndPointGet_C(0, n, 1, &e1);
    const int32_t value = AI_EvalFunc_COLQueryHitValueGet_C(0, n);
    AI_EvalFunc_COLZDEActiveSet_C(hero, 0, 1 << 19);
    // A hit value of 1024 gives hang kind 4 and another value kind 8. The action chosen further
    // down splits on the same test, so the two have to stay in step.
    Tarvo_fn_SetHangKind(hero, value == 1024 ? 4 : 8);
    // Keeps the point he catches 0.7 from either end of the edge, or at its middle when the edge
    // is too short for that.
    const MATH_tdst_Vector t = NearestWithMargin(pos, e0, e1, 0.7f);
    const MATH_tdst_Vector e = Normalised(Horizontal(Sub(e1, e0)));

    AI_EvalFunc_DYNFlagsSet_C(hero, 0, kWallFlag);
    Tarvo_fn_SnapSword(hero, 0, 3);
    Tarvo_fn_StartModeBlend(hero, 0, 5.0f, 0.0f);
    const MATH_tdst_Vector offset{0.0f, 0.3f, 0.0f};
    Tarvo_fn_StoreZoneCentres(hero, &offset, 0.2f);
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    // The side of the blow picks one of a pair: with value 1024, an angle of 0.6 gives 142 and
    // -0.6 gives 143. An angle of exactly 0 takes the second.
    const int32_t action = (value == 1024 ? 142 : 174) + (angle <= 0.0f ? 1 : 0);
    Tarvo_fn_TransitionToBhv_OrientToObject(hero, 0, &t, &e, &kUp, 0.1f, action, 0,
                                            ModelFunction(g_refs.aul_Values[kRefHangTrack]), -2);
    Tarvo_fn_StartOrientToObject(hero, 1, 1);
    Float(Tarvo_mf_FallEdgeTime) = Now();
    Int(Tarvo_mi_ShimmyDirection) = 0;
    Int(Tarvo_mb_HangSettled) = 0;
    // Replaces the state 18 and move 1801 left by the damage call. In state 7 a further blow goes
    // to Tarvo_fn_DropOnHit.
    Int(Tarvo_mi_BehaviourState) = 7;
    Int(Tarvo_mi_MoveId) = 1073;
}
