/*
 * Chooses and starts the hero's attacks from recent button presses, the stick angle and the actors
 * around him. Tarvo_fn_bSelectAttack is the broadest entry: it tries a directional attack on a new
 * actor, then the jump button, the follow-up of a dodge, the secondary weapon and last the combo.
 * The procedures work together through the hero's variables, above all the target actor, the move
 * id and the combo index, so a target stored by one steers the leap of another. Those variables
 * are reached through the context opened on the hero, which therefore comes before the first read.
 */
#include "GameScripts/Hero/TarvoFight.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoProcedureSupport.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using namespace tarvomove;

namespace {

constexpr int32_t kWallFlag = 0x40000000;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kPi = 3.1415927f;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

// The keys every procedure of this unit may name; one cache, one stamp per
// procedure.
enum : int { kRefManager, kRefDirector, kRefWalling, kRefWallAttack, kRefInteraction, kRefRegistry, kRefBirdModel, kRefCount };
// The entries are positional: each must stand at the index of its name in the enum above, because
// aul_Values is read with those names. A new key needs both an enum name before kRefCount and an
// entry here in the same place.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_Function, Tarvo_C_Key_trk_WallingAttack},
    {AI_REF_Function, Tarvo_C_Key_trk_WallAttack},
    {AI_REF_Function, Tarvo_C_Key_trk_FinishingStrike},
    {AI_REF_GameObject, Tarvo_C_Obj_ObjectRegistry},
    {AI_REF_Model, 0x33000908u},  // the flying creatures, struck by the combo at any distance
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

// The stamp is a static of the calling procedure and starts at 0xFFFFFFFF. A procedure that reads
// aul_Values, directly or through BestActor, ActorStatus, Accepts or SwitchTrack, has to call this
// first.
void Refresh(uint32_t& stamp) { AI_ProcedureRefresh(g_refs, stamp); }

int32_t Pad() { return Int(Tarvo_mi_PadId); }
bool JustPressed(OBJ_tdst_GameObject* me, int32_t button) {
    int32_t v = 0;
    Tarvo_fn_bIsButtonJustPressed(me, &v, Pad(), button);
    return v != 0;
}
bool Held(OBJ_tdst_GameObject* me, int32_t button) {
    int32_t v = 0;
    Tarvo_fn_bIsButtonHeld(me, &v, Pad(), button);
    return v != 0;
}
bool PressedWithin(OBJ_tdst_GameObject* me, int32_t button, float seconds) {
    int32_t v = 0;
    Tarvo_fn_bWasButtonPressedWithin(me, &v, Pad(), button, seconds);
    return v != 0;
}

// The best actor of group 1 for the hero in a direction.
OBJ_tdst_GameObject* BestActor(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& dir, float cone, float range,
                               int32_t mode) {
    OBJ_tdst_GameObject* manager = Loaded(g_refs.aul_Values[kRefManager]);
    OBJ_tdst_GameObject* best = nullptr;
    // Without a loaded manager the answer is the same as for no actor found, so callers need one
    // null test. The mode is handed on unchanged; the directional attack passes its attack kind
    // there.
    if (!manager) return nullptr;
    Actor_Manager_fno_GetBestActorForMultiTarget(manager, &best, 1, me, nullptr, &dir, cone, range, mode);
    return best;
}
// A missing director or a null actor gives 0, which matches none of the values the callers test
// (1, 2, 256 or the bits 0xC0), so the plain attack is taken.
int32_t ActorStatus(OBJ_tdst_GameObject* actor) {
    OBJ_tdst_GameObject* director = Loaded(g_refs.aul_Values[kRefDirector]);
    int32_t status = 0;
    if (director && actor) ActorDirector_fn_iGetActorStatus(director, &status, actor);
    return status;
}

// The stick angle of an attack: the angle kept at the last change of
// quarter when that came within 0.3 s, else the stick's own when it is
// pushed; `fallback` otherwise.
bool AttackAngle(OBJ_tdst_GameObject* me, float* angle) {
    // The change of quarter is asked first, so a short flick still aims the attack after the stick
    // has come back to rest.
    int32_t entered = 0;
    Tarvo_fn_bStickEnteredQuarterWithin(me, &entered, -1, 0.3f);
    if (entered) {
        *angle = Float(Tarvo_mf_StickQuarterAngle);
        return true;
    }
    if (Float(Tarvo_mf_StickMagnitude) > 0.25f) {
        *angle = Float(Tarvo_mf_StickAngle);
        return true;
    }
    // The angle is left untouched here, so the caller's own start value stands. The block attack
    // starts from 0 and thus aims along his sight, while the directional attack gives up on false.
    return false;
}

// The horizontal leap target: the offset lengthened by 0.5 (none when it
// has no length).
MATH_tdst_Vector LeapOffset(const MATH_tdst_Vector& offset) {
    const MATH_tdst_Vector h = Horizontal(offset);
    const float n = Length(h);
    // Guards the division below. For an offset of (3, 4, 1) the horizontal part is (3, 4, 0) with
    // length 5, the factor is 5.5 / 5 = 1.1, and the result is (3.3, 4.4, 0).
    if (!(n > 0.0f)) return V(0.0f, 0.0f, 0.0f);
    return Scale(h, (n + 0.5f) / n);
}

void SwitchTrack(uint32_t cached) {
    if (AI_Function* f = ModelFunction(cached)) AI_EvalFunc_AITrackCurChange_C(f);
}

// Slots of one call: -1 the three, 0-2 one; false for another slot.
bool SlotRange(int32_t slot, int32_t* first, int32_t* last) {
    // -1 gives 0 to 2 and 1 gives 1 to 1. For 3 or -2 the bounds are not written, so a caller must
    // leave on false.
    if (slot > 2 || slot < -1) {
        AI_DiagError("Tarvo->fn_SetWeaponActivation : Invalid weapon index.");
        return false;
    }
    *first = slot < 0 ? 0 : slot;
    *last = slot < 0 ? 2 : slot;
    return true;
}

}  // namespace

void Tarvo_fn_SetWeaponActivation(OBJ_tdst_GameObject* hero, int32_t slot, int32_t on) {
    AI_ProcedureContext context(hero);
    int32_t first = 0, last = 0;
    if (!hero || !SlotRange(slot, &first, &last)) return;
    for (int32_t i = first; i <= last; ++i) {
        if (OBJ_tdst_GameObject* zone = AI_pst_LiveObject(Elem<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, i))) {
            // The zone mask goes in the first argument to switch on and in the second to switch
            // off, with 0 in the other, so one call does either.
            AI_EvalFunc_COLZDEActiveSet_C(zone, on ? Tarvo_C_WeaponStrikingZones : 0, on ? 0 : Tarvo_C_WeaponStrikingZones);
        }
        // Written even when the slot has no live zone object, so the flag records what was asked
        // for and not whether a zone was switched.
        Elem<int32_t>(Tarvo_ab_WeaponActive_Data, i) = on;
    }
}

void Tarvo_fn_SetWeaponTrailActivation(OBJ_tdst_GameObject* hero, int32_t slot, int32_t on) {
    AI_ProcedureContext context(hero);
    int32_t first = 0, last = 0;
    if (!hero || !SlotRange(slot, &first, &last)) return;
    for (int32_t i = first; i <= last; ++i) {
        // Trails keep no flag of their own, unlike the striking zones, and a slot without a live
        // trail object is passed over.
        if (OBJ_tdst_GameObject* trail = AI_pst_LiveObject(Elem<uint32_t>(Tarvo_ao_WeaponTrailObjects_Data, i))) {
            AI_EvalFunc_MDFMotionTrailActivate_C(trail, 0, on);
        }
    }
}

void Tarvo_fn_ClearHitList(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!hero) return;
    // The count and the ten entries are cleared together, so neither a count nor a scan of the
    // array can bring back an object from the previous attack. The 10 has to stay in step with the
    // size of the array.
    Int(Tarvo_mi_HitCount) = 0;
    for (int32_t i = 0; i < 10; ++i) Elem<uint32_t>(Tarvo_ao_HitObjects_Data, i) = 0;
}

void Tarvo_fn_ResetAttackState(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!hero) return;
    Int(Tarvo_mb_ChainOpen) = 0;
    Int(Tarvo_mi_HitStreak) = 0;
    Float(Tarvo_mf_ComboResetTime) = Now();
    // This is the time window Tarvo_fn_bSelectAttack allows for the combo press, put back to 0.3
    // s.
    Float(Tarvo_mf_AttackPressWindow) = 0.3f;
    Int(Tarvo_mb_WallingFinisherHit) = 0;
}

void Tarvo_fn_ResetAttackChain(OBJ_tdst_GameObject* hero) {
    // The shared reset opens a context of its own, so it runs before this procedure opens one. The
    // step then goes to -1, where the reset above leaves it alone.
    Tarvo_fn_ResetAttackState(hero);
    AI_ProcedureContext context(hero);
    if (!hero || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    Int(Tarvo_mb_AttackFlag) = 0;
    Int(Tarvo_mi_AttackStep) = -1;
}

// Starts the leap at the stored target actor; the caller must have set that target and the side
// variables beforehand. The quarter runs from 1 to 4, and another value is reported before a hero
// variable changes.
void Tarvo_fn_StartWallingAttack(OBJ_tdst_GameObject* hero, int32_t quarter) {
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(hero);
    if (!hero) return;
    Refresh(stamp);
    if (quarter < 1 || quarter > 4) {
        AI_DiagError("Invalid quarter for walling attack");
        return;
    }
    Int(Tarvo_mi_WallingQuarterIndex) = quarter - 1;
    Tarvo_fn_SetWeaponTrailActivation(hero, -1, 0);
    Tarvo_fn_StartModeBlend(hero, 0, 10.0f, 0.0f);
    AI_EvalFunc_DYNFlagsSet_C(hero, 0, kWallFlag);
    // The quarter counts from 1 and the table from 0: quarter 3 reads index 2.
    AI_EvalFunc_ACTActionSet_C(hero, Elem2<int32_t>(Tarvo_ai_WallingAttackActions_Data, 4, 0, quarter - 1));

    const MATH_tdst_Vector pos = Position(hero);
    MATH_tdst_Vector offset = V(0.0f, 0.0f, 0.0f);
    // Without a target the offset stays null and the jump is computed to his own position. With
    // one 4 units away horizontally the landing point is 4.5 away, at his own height.
    if (OBJ_tdst_GameObject* target = AI_pst_KeptObject(&Ref(Tarvo_mo_TargetActor))) {
        offset = LeapOffset(Sub(Position(target), pos));
    }
    const MATH_tdst_Vector to = Add(pos, offset);
    AI_EvalFunc_DYNJumpCompute_C(hero, &to, 0.6f);

    // Besides naming the behaviour, the value 16 makes Tarvo_fn_ForgetActor keep the target for as
    // long as the state lasts.
    Int(Tarvo_mi_BehaviourState) = 16;
    Int(Tarvo_mi_MoveId) = 1601;
    // -1 marks a free slot for Tarvo_fn_BufferAttackPresses, so both are emptied and presses made
    // before the leap do not count in it.
    Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0) = -1;
    Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, 1) = -1;
    Vec(Tarvo_mv_WallingStartPos) = pos;
    SwitchTrack(g_refs.aul_Values[kRefWalling]);
}

// Looks for a wall where the stick points and, if one is found, starts a leap at it. The tests
// come first and change no hero variable, so after a 0 the caller can go on to another move.
void Tarvo_fn_bTryWallAttack(OBJ_tdst_GameObject* hero, int32_t* started) {
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(hero);
    if (started) *started = 0;
    if (!hero || !started) return;
    Refresh(stamp);

    // The game state is the global script's instance.
    if (AI_Instance* gs = AI_gpst_GlobalInstance) {
        // On this one map the wall attack is refused before a ray is cast.
        if (gs->pc_VarsBuffer && Var<uint32_t>(gs, GameState_mk_CurrentMap) == 0x0E00016Cu) return;
    }
    const int32_t quarter = Int(Tarvo_mi_StickQuarter);
    if (quarter < 1 || quarter > 4) return;

    const MATH_tdst_Vector origin = Add(Position(hero), V(0.0f, 0.0f, 0.9f));
    // The stick angle is relative to his sight and runs opposite to the turn about Z, hence the
    // minus. The ray starts 0.9 above his position and reaches 2.5.
    const MATH_tdst_Vector dir = Normalised(TurnAboutZ(Sight(hero), -Float(Tarvo_mf_StickAngle)));
    const MATH_tdst_Vector ray = Scale(dir, 2.5f);
    if (!AI_EvalFunc_COLRayCast_C(hero, &origin, &ray, -1, 0, 0, 1)) return;
    const WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    const COL_tdst_GameMaterial* material = world ? world->st_RayResult.pst_HitMaterial : nullptr;
    // A material with this bit refuses the attack; a hit without a material goes on to the angle
    // tests.
    if (material && (material->ul_Flags & 0x20u)) return;
    MATH_tdst_Vector normal{}, hit{};
    AI_EvalFunc_COLRayHitNormalGet_C(hero, &normal);
    AI_EvalFunc_COLRayHitPointGet_C(hero, &hit);
    const MATH_tdst_Vector flat = Normalised(Horizontal(normal));
    // The dot product is the cosine of the wall's tilt. A unit normal whose horizontal part is 0.9
    // passes; one with 0.8 horizontal and 0.6 vertical leans too far.
    if (!(Dot(flat, normal) > 0.866025f)) return;   // within 30 degrees of a vertical wall
    if (!(Dot(dir, flat) < -0.707107f)) return;     // facing it within 45 degrees

    Tarvo_fn_SetWeaponTrailActivation(hero, -1, 0);
    Tarvo_fn_StartModeBlend(hero, 0, 10.0f, 0.0f);
    Int(Tarvo_mi_WallingQuarterIndex) = quarter - 1;
    // Changes only his facing, not the path: the wall ends up in front for quarter 1, behind for 2
    // and at one side for 3 and 4, as the action of that quarter is chosen by the same number.
    MATH_tdst_Vector leap = dir;
    if (quarter == 2) leap = Scale(dir, -1.0f);
    if (quarter == 3) leap = TurnAboutZ(dir, -kQuarterTurn);
    if (quarter == 4) leap = TurnAboutZ(dir, kQuarterTurn);
    AI_EvalFunc_OBJSightBankingSet_C(hero, &leap, &kUp);
    AI_EvalFunc_DYNFlagsSet_C(hero, 0, kWallFlag);
    AI_EvalFunc_ACTActionSet_C(hero, Elem2<int32_t>(Tarvo_ai_WallAttackActions_Data, 2, 0, quarter - 1));

    const MATH_tdst_Vector pos = Position(hero);
    // The hit is measured from the raised ray origin, but LeapOffset drops the height, so the
    // offset can be added to his position. A wall 2 away gives a jump computed to 2.5.
    const MATH_tdst_Vector to = Add(pos, LeapOffset(Sub(hit, origin)));
    AI_EvalFunc_DYNJumpCompute_C(hero, &to, 0.6f);

    Vec(Tarvo_mv_WallingStartPos) = pos;
    Int(Tarvo_mb_WallAttackJump) = 0;
    Int(Tarvo_mb_WallingFinisherHit) = 0;
    Int(Tarvo_mi_AttackSide) = 0;
    Int(Tarvo_mi_BehaviourState) = 22;
    Int(Tarvo_mi_MoveId) = 2201;
    SwitchTrack(g_refs.aul_Values[kRefWallAttack]);
    *started = 1;
}

// Starts a counter strike out of a block: button 5 held or recently pressed, together with a fresh
// press of button 2 or 3. It also runs the lockout for early presses, so it has effects even when
// it returns 0.
void Tarvo_fn_bTryBlockAttack(OBJ_tdst_GameObject* hero, int32_t* started) {
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(hero);
    if (started) *started = 0;
    if (!hero || !started) return;
    Refresh(stamp);
    const float now = Now();
    const int32_t move = Int(Tarvo_mi_MoveId);

    if (move == 1139 && Int(Tarvo_mb_BlockAttackArmed)) {
        // A strike press during move 1139 stamps the time, and the test below then refuses until
        // 0.5 s have passed. A press at 10.0 keeps the counter shut until 10.5, and pressing again
        // while still armed moves that on.
        if (Held(hero, 5) && (JustPressed(hero, 2) || JustPressed(hero, 3))) Float(Tarvo_mf_BlockAttackPressTime) = now;
    } else if (move != 1139) {
        Int(Tarvo_mb_BlockAttackArmed) = 0;
    }
    if (!(now - Float(Tarvo_mf_BlockAttackPressTime) >= 0.5f)) return;

    const bool recent = now - Float(Tarvo_mf_LastAttackTime) < 0.2f || move == 1107 || move == 1103;
    const bool block = PressedWithin(hero, 5, 0.2f) || Held(hero, 5);
    if (!recent || !block) return;
    int32_t weapon = 0;
    // Button 2 wins when both were pressed. Button 3 counts only while the sword may be drawn, and
    // marks the attack as secondary.
    if (PressedWithin(hero, 2, 0.2f)) {
        weapon = 1;
    } else if (Int(Tarvo_mb_SwordDrawAllowed) && PressedWithin(hero, 3, 0.2f)) {
        weapon = 2;
        Int(Tarvo_mb_SecondaryAttack) = 1;
    } else {
        return;
    }

    float angle = 0.0f;
    AttackAngle(hero, &angle);
    const MATH_tdst_Vector sight = Sight(hero);
    OBJ_tdst_GameObject* best = BestActor(hero, TurnAboutZ(sight, -angle), 1.047198f, 6.0f, 1);
    bool behind = false;
    if (best) {
        Ref(Tarvo_mo_TargetActor) = plat::ToEngineAddress(best);
        const float s = AngleAboutZ(sight, Sub(Position(best), Position(hero)));
        // Beyond 135 degrees to either side counts as behind: an actor at 150 degrees (2.618)
        // takes 581 or 583. With no actor found the front strike plays and the stored target is
        // kept.
        behind = std::fabs(s) > 2.356194f;
    }
    AI_EvalFunc_ACTActionSet_C(hero, behind ? (weapon == 1 ? 581 : 583) : (weapon == 1 ? 580 : 582));
    Int(Tarvo_mi_MoveId) = 1124;
    *started = 1;
}

// True when the best actor ahead, within 3 units, is the one already targeted. It leaves the
// target alone, so it can be asked before choosing a move.
void Tarvo_fn_bIsTargetInFront(OBJ_tdst_GameObject* hero, int32_t* result) {
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(hero);
    if (result) *result = 0;
    if (!hero || !result) return;
    Refresh(stamp);
    OBJ_tdst_GameObject* best = BestActor(hero, Sight(hero), 0.785398f, 3.0f, 4);
    // Returning on null first keeps an empty search from matching an empty target. An actor with
    // either status bit of 0xC0 does not count.
    if (!best || (ActorStatus(best) & 0xC0)) return;
    *result = best == AI_MainActorObject(Ref(Tarvo_mo_TargetActor)) ? 1 : 0;
}

void Tarvo_fn_BufferAttackPresses(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!hero) return;
    int32_t button = -1;
    if (JustPressed(hero, 2)) button = 2;
    else if (JustPressed(hero, 3)) button = 3;
    if (button < 0) return;
    // The first free slot takes the press and its time. For presses 2, 3, 2 the slots hold 2 and 3
    // and the last one is dropped. Button 2 wins if both come in the same frame.
    for (int32_t i = 0; i < 2; ++i) {
        if (Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, i) != -1) continue;
        Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, i) = button;
        Elem<float>(Tarvo_maf_BufferedAttackTimes_Data, i) = Now();
        return;
    }
}

void Tarvo_fn_ForgetActor(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(hero);
    if (!hero || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    // During the walling attack the target is kept even when its actor asks to be forgotten.
    if (Int(Tarvo_mi_BehaviourState) == 16) return;
    // Only the address is compared: the actor may be on its way out.
    const uint32_t target = AI_MainActorResolve(Ref(Tarvo_mo_TargetActor));
    if (actor && target == plat::ToEngineAddress(actor)) Ref(Tarvo_mo_TargetActor) = 0;
}

namespace {

float HorizontalDistance(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* o) {
    // Height is left out, so the distance bands of the attacks are measured on the ground plane.
    return Length(Horizontal(Sub(Position(o), Position(me))));
}
bool Accepts(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* o, int32_t kind) {
    OBJ_tdst_GameObject* director = Loaded(g_refs.aul_Values[kRefDirector]);
    int32_t accepted = 0;
    // With no director or no actor the result stays 0, which callers treat as a refusal and answer
    // with an ordinary strike.
    if (director && o) ActorDirector_fn_iActorInteraction(director, &accepted, me, o, kind);
    return accepted != 0;
}
// Sets the top bit of the action number. The transition call in case 6 adds the same bit by hand
// because it does not go through here.
void Forced(OBJ_tdst_GameObject* me, int32_t action) { AI_EvalFunc_ACTActionSet_C(me, action | int32_t(0x80000000u)); }
void FaceHorizontally(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& v) {
    const MATH_tdst_Vector h = Normalised(Horizontal(v));
    // A target straight above or below gives no horizontal direction; his facing is then left as
    // it is.
    if (!IsNull(h)) AI_EvalFunc_OBJSightBankingSet_C(me, &h, &kUp);
}

// The table of the directional attacks: [row][sector] with the sectors
// front, positive side, negative side, back.
enum Sector : int { kFront, kPositive, kNegative, kBack };

}  // namespace

// Attacks an actor in the stick's direction that is not yet the target. The button and the crouch
// choose the kind, the actor's angle to his sight the sector, and status and distance the action.
// Once the actor is stored as target, an attack starts in every case.
void Tarvo_fn_bTryDirectionalAttack(OBJ_tdst_GameObject* hero, int32_t* started) {
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(hero);
    if (started) *started = 0;
    if (!hero || !started || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    Refresh(stamp);
    float angle = 0.0f;
    // Without a stick direction there is no attack here, and Tarvo_fn_bSelectAttack goes on to its
    // later steps.
    if (!AttackAngle(hero, &angle)) return;
    const bool crouch = Int(Tarvo_mi_MoveId) == 1804;
    int32_t kind = 0;
    float range = 6.0f;
    // Buttons are tested in the order 2, 3, 0, so an attack button wins over the jump. Move 1804
    // turns kind 1 into 5 and kind 3 into 6.
    if (PressedWithin(hero, 2, 0.3f)) {
        kind = crouch ? 5 : 1;
    } else if (Int(Tarvo_mb_SwordDrawAllowed) && PressedWithin(hero, 3, 0.3f)) {
        kind = crouch ? 6 : 3;
    } else if (PressedWithin(hero, 0, 0.3f)) {
        kind = 4;
    } else {
        return;
    }
    if (kind == 5 || kind == 6 || kind == 4) range = 3.0f;
    // This stops just kind 4, the jump button, since a crouch has already turned the other two
    // into 5 and 6.
    if (crouch && kind != 5 && kind != 6) return;

    const MATH_tdst_Vector sight = Sight(hero);
    OBJ_tdst_GameObject* actor = BestActor(hero, TurnAboutZ(sight, -angle), 1.047198f, range, kind);
    // An actor already targeted is left to the combo, so pushing the stick toward him does not
    // restart a directional attack.
    if (!actor || actor == AI_MainActorObject(Ref(Tarvo_mo_TargetActor))) return;
    const MATH_tdst_Vector to = Horizontal(Sub(Position(actor), Position(hero)));
    const float s = AngleAboutZ(sight, to);
    const float d = Length(to);
    Ref(Tarvo_mo_TargetActor) = plat::ToEngineAddress(actor);

    // Back is the start value and takes what the tests leave over. An angle of 0.5 is front, 1.2
    // positive with a turn of -1.57, -2.0 negative with 1.57, and 2.5 back with a turn of pi.
    Sector sector = kBack;
    float turn = kPi;
    if (std::fabs(s) < 0.785398f) {
        sector = kFront, turn = 0.0f;
        Int(Tarvo_mi_AttackSide) = 0;
    } else if (s >= 0.785398f && s < 2.356194f) {
        sector = kPositive, turn = -kQuarterTurn;
        Int(Tarvo_mi_AttackSide) = 2;
    } else if (s > -2.356194f && s <= -0.785398f) {
        sector = kNegative, turn = kQuarterTurn;
        Int(Tarvo_mi_AttackSide) = 1;
    } else {
        Int(Tarvo_mi_AttackSide) = 2;
    }
    const int32_t status = ActorStatus(actor);
    // The sight of an interaction attack: toward the actor, turned by the sector.
    const auto turn_sight = [&] {
        // He faces the actor directly only in the front sector. Otherwise the direction is turned
        // so that the actor stands squarely at his side or back, where the sector's action
        // strikes: an actor at 70 degrees is brought to 90.
        const MATH_tdst_Vector dir = Normalised(to);
        if (!IsNull(dir)) {
            const MATH_tdst_Vector v = TurnAboutZ(dir, sector == kFront ? 0.0f : sector == kPositive ? -kQuarterTurn
                                                                          : sector == kNegative ? kQuarterTurn : kPi);
            AI_EvalFunc_OBJSightBankingSet_C(hero, &v, &kUp);
        }
    };
    const auto interaction_track = [&] {
        // Callers return right after this, because the shared ending of the switch would overwrite
        // 1143 with 1136.
        Int(Tarvo_mi_MoveId) = 1143;
        SwitchTrack(g_refs.aul_Values[kRefInteraction]);
        *started = 1;
    };

    switch (kind) {
        case 1: {
            static constexpr int32_t kStatus256[4] = {565, 567, 568, 566};
            static constexpr int32_t kNear6[4] = {557, 559, 560, 558}, kFar6[4] = {561, 563, 564, 562};
            static constexpr int32_t kNear1[4] = {546, 544, 545, 546}, kFar1[4] = {547, 549, 550, 548};
            static constexpr int32_t kNear[4] = {536, 534, 535, 536}, kMid[4] = {597, 537, 538, 539},
                                     kFar[4] = {540, 542, 543, 541};
            // The order is a priority: status 256, then accepted interaction 6, then status 1,
            // then the plain strikes by distance. A plain actor 3.2 away in the positive sector
            // takes kMid[1], action 537.
            if (status == 256) {
                AI_EvalFunc_ACTActionSet_C(hero, kStatus256[sector]);
            } else if (Accepts(hero, actor, 6)) {
                Forced(hero, d < 2.5f ? kNear6[sector] : kFar6[sector]);
            } else if (status == 1) {
                Forced(hero, d < 3.0f ? kNear1[sector] : kFar1[sector]);
            } else {
                Forced(hero, d < 2.5f ? kNear[sector] : d < 4.5f ? kMid[sector] : kFar[sector]);
            }
            break;
        }
        case 3: {
            static constexpr int32_t kNear4[4] = {605, 608, 609, 607}, kMid4[4] = {610, 613, 614, 612},
                                     kFar4[4] = {615, 617, 618, 616};
            static constexpr int32_t kNear[4] = {569, 571, 572, 570}, kFar[4] = {573, 575, 576, 574};
            // Both conditions must hold for the interaction strike, which passes to its own track.
            // Otherwise the plain strike runs on to the shared ending.
            if (status == 2 && Accepts(hero, actor, 4)) {
                Forced(hero, d < 2.0f ? kNear4[sector] : d < 4.0f ? kMid4[sector] : kFar4[sector]);
                turn_sight();
                interaction_track();
                return;
            }
            Forced(hero, d < 3.0f ? kNear[sector] : kFar[sector]);
            break;
        }
        case 4: {
            // Sectors and quarters number the directions differently: back is index 3 here but
            // quarter 2. The leap goes to the new actor because the target was stored before the
            // switch.
            static constexpr int32_t kQuarter[4] = {1, 3, 4, 2};
            Tarvo_fn_StartWallingAttack(hero, kQuarter[sector]);
            turn_sight();
            Float(Tarvo_mf_AttackTurnAngle) = turn;
            *started = 1;
            return;
        }
        case 5: {
            static constexpr int32_t kActions[4] = {551, 553, 554, 552};
            Forced(hero, kActions[sector]);
            // From a crouch, front and back both record half a turn; the side sectors keep their
            // quarter turn.
            if (sector == kFront) turn = kPi;
            break;
        }
        case 6: {
            if (status == 2 && Accepts(hero, actor, 4)) {
                // From behind, action 434 is set directly. The other sectors reach the common
                // action 435 through an entry action of their own, 431 to 433.
                if (sector == kBack) {
                    AI_EvalFunc_ACTActionSet_C(hero, 434);
                } else {
                    const int32_t via = sector == kFront ? 431 : sector == kPositive ? 432 : 433;
                    AI_EvalFunc_ACTActionSetWithTransition_C(hero, 435 | int32_t(0x80000000u), via, 0x50, 10);
                }
                interaction_track();
                return;
            }
            // There are just two actions here: the sides share 555 with the front, and so their
            // recorded turn goes back to 0.
            Forced(hero, sector == kBack ? 556 : 555);
            turn = sector == kBack ? kPi : 0.0f;
            break;
        }
        default: return;
    }
    Float(Tarvo_mf_AttackTurnAngle) = turn;
    Int(Tarvo_mi_MoveId) = 1136;
    *started = 1;
}

// Runs the numbered steps in order of priority. abs_angle must be the absolute value of the hero's
// current stick angle, since step 6 compares both. A 0 does not mean that nothing happened: the
// moves 1131, 1111, 1110 and 1112 set an action and still return 0.
void Tarvo_fn_bSelectAttack(OBJ_tdst_GameObject* hero, int32_t* started, float /*stick magnitude*/, float abs_angle) {
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(hero);
    if (started) *started = 0;
    if (!hero || !started || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    Refresh(stamp);
    const float now = Now();
    const int32_t move = Int(Tarvo_mi_MoveId);
    const auto flag = [hero](int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(hero, mask) != 0; };

    // 1-2. A new attack press ends the guard.
    const bool guarding = move == 1107 || move == 1103;
    if (!guarding && JustPressed(hero, 2) && move != 1120) {
        Int(Tarvo_mb_Guarding) = 0;
        Int(Tarvo_mb_AttackStillHeld) = 0;
    }
    // 3. An action that cannot be left yet.
    const bool chainable = flag(32) && flag(128) && now - Float(Tarvo_mf_LastAttackTime) >= 0.65f;
    if (flag(1) && !flag(2) && !chainable) return;
    // 4. A directional attack on a new actor.
    if (!guarding) {
        int32_t directional = 0;
        Tarvo_fn_bTryDirectionalAttack(hero, &directional);
        if (directional) {
            // The new attack starts with an empty hit list, so objects struck by the last one do
            // not stay recorded for it.
            Tarvo_fn_ClearHitList(hero);
            Float(Tarvo_mf_AttackPressWindow) = 0.3f;
            *started = 1;
            return;
        }
    }
    // 5.
    if (!flag(64)) Int(Tarvo_mi_HitStreak) = 0;
    // 6. The jump button: a leap, a dodge, a wall or walling attack.
    if (now - Float(Tarvo_mf_WeaponToggleTime) >= 0.5f && PressedWithin(hero, 0, 0.2f)) {
        // With the stick at rest the button means a plain jump; the directional moves below need
        // an angle.
        if (!(Float(Tarvo_mf_StickMagnitude) > 0.25f)) {
            Tarvo_fn_TransitionToJump(hero, 479, 1, 0, -2, 0, 0, 0);
            Tarvo_fn_StartModeBlend(hero, 0, 5.0f, 0.0f);
            *started = 1;
            return;
        }
        Int(Tarvo_mb_Guarding) = 0;
        Int(Tarvo_mb_AttackStillHeld) = 0;
        int32_t wall = 0;
        // The wall comes before the dodges, so a wall within reach in the stick's direction turns
        // the dodge into a wall attack.
        Tarvo_fn_bTryWallAttack(hero, &wall);
        if (wall) {
            *started = 1;
            return;
        }
        const float stick = Float(Tarvo_mf_StickAngle);
        // Forward means under 45 degrees. A target close ahead is leapt at; without one he makes
        // move 1131 instead.
        if (abs_angle < 0.785398f) {
            int32_t in_front = 0;
            Tarvo_fn_bIsTargetInFront(hero, &in_front);
            if (in_front) {
                Int(Tarvo_mi_AttackSide) = 0;
                Float(Tarvo_mf_AttackTurnAngle) = 0.0f;
                Int(Tarvo_mb_WallingFinisherHit) = 0;
                Tarvo_fn_StartWallingAttack(hero, 1);
                *started = 1;
                return;
            }
            Int(Tarvo_mi_MoveId) = 1131;
            AI_EvalFunc_ACTActionSet_C(hero, 460);
            return;
        }
        // Angles under 45 degrees have returned above, so this covers 45 to 135 degrees on one
        // side: 1.0 gives move 1111, -1.0 gives 1110, and 2.5 falls to 1112.
        if (stick > 0.0f && stick < 2.356194f) {
            Int(Tarvo_mi_MoveId) = 1111;
            AI_EvalFunc_ACTActionSet_C(hero, 474);
            return;
        }
        if (stick < 0.0f && stick > -2.356194f) {
            Int(Tarvo_mi_MoveId) = 1110;
            AI_EvalFunc_ACTActionSet_C(hero, 469);
            return;
        }
        if (abs_angle >= 2.356194f) {
            Int(Tarvo_mi_MoveId) = 1112;
            AI_EvalFunc_ACTActionSet_C(hero, 466);
            Tarvo_fn_StartModeBlend(hero, 0, 5.0f, 0.0f);
            return;
        }
    }
    // 7. The follow-up of a side dodge.
    if (PressedWithin(hero, 2, 0.5f)) {
        // Either the running action or the move id is enough to recognise the dodge, so the press
        // still counts when just one of the two shows it. The 0.5 s window is wider than the usual
        // one for the combo press.
        const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(hero);
        const bool left = action == 470 || action == 471 || move == 1110;
        const bool right = action == 475 || action == 476 || move == 1111;
        if (left || right) {
            Tarvo_fn_ClearHitList(hero);
            Int(Tarvo_mi_MoveId) = left ? 1128 : 1129;
            Int(Tarvo_mi_AttackSide) = 0;
            AI_EvalFunc_ACTActionSet_C(hero, left ? 472 : 477);
            *started = 1;
            return;
        }
    }
    OBJ_tdst_GameObject* target = AI_pst_KeptObject(&Ref(Tarvo_mo_TargetActor));
    // 8. The secondary weapon.
    if (Int(Tarvo_mb_SwordDrawAllowed) && PressedWithin(hero, 3, 0.2f)) {
        if (!target) {
            Forced(hero, 569);
        } else {
            const float d = HorizontalDistance(hero, target);
            if (d < 6.0f) {
                // The next combo press adds one before it picks its action, so -1 makes it begin
                // at entry 0.
                Int(Tarvo_mi_ComboIndex) = -1;
                if (ActorStatus(target) == 2 && Accepts(hero, target, 4)) {
                    // Picks between two strikes in the near and middle bands; from 4 units on 615
                    // is used either way.
                    const int32_t r = AI_EvalFunc_MATHRandInt_C(0, 1);
                    Forced(hero, d < 2.0f ? (r ? 606 : 605) : d < 4.0f ? (r ? 611 : 610) : 615);
                    FaceHorizontally(hero, Sub(Position(target), Position(hero)));
                    Int(Tarvo_mi_MoveId) = 1143;
                    SwitchTrack(g_refs.aul_Values[kRefInteraction]);
                    *started = 1;
                    return;
                }
                Forced(hero, d < 3.0f ? 569 : 573);
            }
        }
        Int(Tarvo_mi_MoveId) = 1101;
        *started = 1;
        return;
    }
    // 9. The combo press.
    if (!PressedWithin(hero, 2, Float(Tarvo_mf_AttackPressWindow))) {
        // No press came within the window. If action 598 has ended with button 2 still down, the
        // hold is recorded for other code, but no attack starts.
        if (AI_EvalFunc_ANILayerEndFlagGet_C(hero) && AI_EvalFunc_ACTCurrentActionGet_C(hero) == 598 && Held(hero, 2)) {
            Int(Tarvo_mb_Guarding) = 0;
            Int(Tarvo_mb_AttackStillHeld) = 1;
        }
        return;
    }
    // 10.
    int32_t& combo = Int(Tarvo_mi_ComboIndex);
    combo = combo + 1 > 5 ? 0 : combo + 1;
    if (!target) {
        // 11. A breakable object in front, the companion's remark, the combo.
        const MATH_tdst_Vector pos = Position(hero);
        const MATH_tdst_Vector sight = Sight(hero);
        if (!Int(Tarvo_mb_NoStrikeObjectSearch)) {
            OBJ_tdst_GameObject* found = nullptr;
            if (OBJ_tdst_GameObject* registry = Loaded(g_refs.aul_Values[kRefRegistry])) {
                // The search is limited in height from 0.3 below his position to 0.7 above it.
                // With no registry loaded, found stays null and the stored object is cleared.
                ObjectRegistry_fn_oFindBest(registry, &found, 38, ObjectRegistry_C_Type_Breakable, &pos, &sight, 3.0f,
                                            0.0f, pos.z - 0.3f, pos.z + 0.7f);
            }
            Ref(Tarvo_mo_StrikeObject) = found ? plat::ToEngineAddress(found) : 0u;
        }
        if (Ref(Tarvo_mo_StrikeObject) != 0) {
            Float(Tarvo_mf_StrikeObjectTime) = now;
            // Against an object just entries 2 and 5 are used, in turn: after 2 the index steps to
            // 3 and becomes 5, after 5 it wraps to 0 and becomes 2.
            combo = combo == 3 ? 5 : 2;
        } else if (OBJ_tdst_GameObject* companion = AI_MainActorObject(2)) {
            const MATH_tdst_Vector to = Sub(Position(companion), pos);
            const float h = Length(Horizontal(to));
            // The companion must be 0.1 to 3 away, less than 1.5 apart in height and within 80
            // degrees of his sight (cosine 0.173648). The lower bound keeps a near-zero vector out
            // of the normalising. The strike goes on regardless of the message.
            if (h > 0.1f && h < 3.0f && std::fabs(to.z) < 1.5f && Dot(Normalised(Horizontal(to)), sight) > 0.173648f) {
                Tarvo_fn_SendMessageToCompanion(hero, 337, nullptr);
            }
        }
        Forced(hero, Elem<int32_t>(Tarvo_ai_ComboActions_Data, combo));
    } else {
        // 12.
        const float d = HorizontalDistance(hero, target);
        const int32_t status = ActorStatus(target);
        int32_t tapped = 0;
        // The double tap is asked only when none of the cases ranked above it applies; it then
        // selects the same actions as status 1.
        if (status != 256 && !Accepts(hero, target, 6) && status != 1) {
            Tarvo_fn_bStickDoubleTapped(hero, &tapped, 0.3f, 0.3f, 1);
        }
        if (status == 256) {
            AI_EvalFunc_ACTActionSet_C(hero, 565);
        } else if (Accepts(hero, target, 6)) {
            AI_EvalFunc_ACTActionSet_C(hero, d < 2.5f ? 557 : 561);
        } else if (status == 1 || tapped) {
            AI_EvalFunc_ACTActionSet_C(hero, d < 3.0f ? 604 : 547);
        } else if (tarvo::ModelIs(target, g_refs.aul_Values[kRefBirdModel]) || d <= 3.0f) {
            Forced(hero, Elem<int32_t>(Tarvo_ai_ComboActions_Data, combo));
        } else {
            AI_EvalFunc_ACTActionSet_C(hero, 597);
            // A target beyond 3 units gets the approaching strike 597 in place of the combo entry.
            // Setting the index to 0 makes the next press continue with entry 1.
            combo = 0;
        }
    }
    // 13.
    Int(Tarvo_mi_AttackSide) = 0;
    Int(Tarvo_mi_MoveId) = 1101;
    *started = 1;
}
