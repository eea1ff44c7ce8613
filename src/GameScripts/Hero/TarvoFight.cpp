#include "GameScripts/Hero/TarvoFight.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Interim/DirectorHooks.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

using namespace tarvomove;

namespace {

constexpr int32_t kWallFlag = 0x40000000;
constexpr int32_t kWeaponZoneBit = 1 << 8;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kPi = 3.1415927f;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

// The keys every procedure of this unit may name; one cache, one stamp per
// procedure.
enum : int { kRefManager, kRefDirector, kRefWalling, kRefWallAttack, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_Function, Tarvo_C_Key_trk_WallingAttack},
    {AI_REF_Function, Tarvo_C_Key_trk_WallAttack},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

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
    if (!manager) return nullptr;
    Actor_Manager_fno_GetBestActorForMultiTarget(manager, &best, 1, me, nullptr, &dir, cone, range, mode);
    return best;
}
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
    return false;
}

// The horizontal leap target: the offset lengthened by 0.5 (none when it
// has no length).
MATH_tdst_Vector LeapOffset(const MATH_tdst_Vector& offset) {
    const MATH_tdst_Vector h = Horizontal(offset);
    const float n = Length(h);
    if (!(n > 0.0f)) return V(0.0f, 0.0f, 0.0f);
    return Scale(h, (n + 0.5f) / n);
}

void SwitchTrack(uint32_t cached) {
    if (AI_Function* f = ModelFunction(cached)) AI_EvalFunc_AITrackCurChange_C(f);
}

// Slots of one call: -1 the three, 0-2 one; false for another slot.
bool SlotRange(int32_t slot, int32_t* first, int32_t* last) {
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
            AI_EvalFunc_COLZDEActiveSet_C(zone, on ? kWeaponZoneBit : 0, on ? 0 : kWeaponZoneBit);
        }
        Elem<int32_t>(Tarvo_ab_WeaponActive_Data, i) = on;
    }
}

void Tarvo_fn_SetWeaponTrailActivation(OBJ_tdst_GameObject* hero, int32_t slot, int32_t on) {
    AI_ProcedureContext context(hero);
    int32_t first = 0, last = 0;
    if (!hero || !SlotRange(slot, &first, &last)) return;
    for (int32_t i = first; i <= last; ++i) {
        if (OBJ_tdst_GameObject* trail = AI_pst_LiveObject(Elem<uint32_t>(Tarvo_ao_WeaponTrailObjects_Data, i))) {
            AI_EvalFunc_MDFMotionTrailActivate_C(trail, 0, on);
        }
    }
}

void Tarvo_fn_ClearHitList(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!hero) return;
    Int(Tarvo_mi_HitCount) = 0;
    for (int32_t i = 0; i < 10; ++i) Elem<uint32_t>(Tarvo_ao_HitObjects_Data, i) = 0;
}

void Tarvo_fn_ResetAttackState(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!hero) return;
    Int(Tarvo_mb_ChainOpen) = 0;
    Int(Tarvo_mi_HitStreak) = 0;
    Float(Tarvo_mf_ComboResetTime) = Now();
    Float(Tarvo_mf_AttackPressWindow) = 0.3f;
    Int(Tarvo_mb_WallingFinisherHit) = 0;
}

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
    AI_EvalFunc_ACTActionSet_C(hero, Elem2<int32_t>(Tarvo_ai_WallingAttackActions_Data, 4, 0, quarter - 1));

    const MATH_tdst_Vector pos = Position(hero);
    MATH_tdst_Vector offset = V(0.0f, 0.0f, 0.0f);
    if (OBJ_tdst_GameObject* target = AI_pst_KeptObject(&Ref(Tarvo_mo_TargetActor))) {
        offset = LeapOffset(Sub(Position(target), pos));
    }
    const MATH_tdst_Vector to = Add(pos, offset);
    AI_EvalFunc_DYNJumpCompute_C(hero, &to, 0.6f);

    Int(Tarvo_mi_BehaviourState) = 16;
    Int(Tarvo_mi_MoveId) = 1601;
    Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0) = -1;
    Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, 1) = -1;
    Vec(Tarvo_mv_WallingStartPos) = pos;
    SwitchTrack(g_refs.aul_Values[kRefWalling]);
}

void Tarvo_fn_bTryWallAttack(OBJ_tdst_GameObject* hero, int32_t* started) {
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(hero);
    if (started) *started = 0;
    if (!hero || !started) return;
    Refresh(stamp);

    // The game state is the global script's instance.
    if (AI_Instance* gs = AI_gpst_GlobalInstance) {
        if (gs->pc_VarsBuffer && Var<uint32_t>(gs, GameState_mk_CurrentMap) == 0x0E00016Cu) return;
    }
    const int32_t quarter = Int(Tarvo_mi_StickQuarter);
    if (quarter < 1 || quarter > 4) return;

    const MATH_tdst_Vector origin = Add(Position(hero), V(0.0f, 0.0f, 0.9f));
    const MATH_tdst_Vector dir = Normalised(TurnAboutZ(Sight(hero), -Float(Tarvo_mf_StickAngle)));
    const MATH_tdst_Vector ray = Scale(dir, 2.5f);
    if (!AI_EvalFunc_COLRayCast_C(hero, &origin, &ray, -1, 0, 0, 1)) return;
    const WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    const COL_tdst_GameMaterial* material = world ? world->st_RayResult.pst_HitMaterial : nullptr;
    if (material && (material->ul_Flags & 0x20u)) return;
    MATH_tdst_Vector normal{}, hit{};
    AI_EvalFunc_COLRayHitNormalGet_C(hero, &normal);
    AI_EvalFunc_COLRayHitPointGet_C(hero, &hit);
    const MATH_tdst_Vector flat = Normalised(Horizontal(normal));
    if (!(Dot(flat, normal) > 0.866025f)) return;   // within 30 degrees of a vertical wall
    if (!(Dot(dir, flat) < -0.707107f)) return;     // facing it within 45 degrees

    Tarvo_fn_SetWeaponTrailActivation(hero, -1, 0);
    Tarvo_fn_StartModeBlend(hero, 0, 10.0f, 0.0f);
    Int(Tarvo_mi_WallingQuarterIndex) = quarter - 1;
    MATH_tdst_Vector leap = dir;
    if (quarter == 2) leap = Scale(dir, -1.0f);
    if (quarter == 3) leap = TurnAboutZ(dir, -kQuarterTurn);
    if (quarter == 4) leap = TurnAboutZ(dir, kQuarterTurn);
    AI_EvalFunc_OBJSightBankingSet_C(hero, &leap, &kUp);
    AI_EvalFunc_DYNFlagsSet_C(hero, 0, kWallFlag);
    AI_EvalFunc_ACTActionSet_C(hero, Elem2<int32_t>(Tarvo_ai_WallAttackActions_Data, 2, 0, quarter - 1));

    const MATH_tdst_Vector pos = Position(hero);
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

void Tarvo_fn_bTryBlockAttack(OBJ_tdst_GameObject* hero, int32_t* started) {
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(hero);
    if (started) *started = 0;
    if (!hero || !started) return;
    Refresh(stamp);
    const float now = Now();
    const int32_t move = Int(Tarvo_mi_MoveId);

    if (move == 1139 && Int(Tarvo_mb_BlockAttackArmed)) {
        if (Held(hero, 5) && (JustPressed(hero, 2) || JustPressed(hero, 3))) Float(Tarvo_mf_BlockAttackPressTime) = now;
    } else if (move != 1139) {
        Int(Tarvo_mb_BlockAttackArmed) = 0;
    }
    if (!(now - Float(Tarvo_mf_BlockAttackPressTime) >= 0.5f)) return;

    const bool recent = now - Float(Tarvo_mf_LastAttackTime) < 0.2f || move == 1107 || move == 1103;
    const bool block = PressedWithin(hero, 5, 0.2f) || Held(hero, 5);
    if (!recent || !block) return;
    int32_t weapon = 0;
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
        behind = std::fabs(s) > 2.356194f;
    }
    AI_EvalFunc_ACTActionSet_C(hero, behind ? (weapon == 1 ? 581 : 583) : (weapon == 1 ? 580 : 582));
    Int(Tarvo_mi_MoveId) = 1124;
    *started = 1;
}

void Tarvo_fn_bIsTargetInFront(OBJ_tdst_GameObject* hero, int32_t* result) {
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(hero);
    if (result) *result = 0;
    if (!hero || !result) return;
    Refresh(stamp);
    OBJ_tdst_GameObject* best = BestActor(hero, Sight(hero), 0.785398f, 3.0f, 4);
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
    if (Int(Tarvo_mi_BehaviourState) == 16) return;
    // Only the address is compared: the actor may be on its way out.
    const uint32_t target = AI_MainActorResolve(Ref(Tarvo_mo_TargetActor));
    if (actor && target == plat::ToEngineAddress(actor)) Ref(Tarvo_mo_TargetActor) = 0;
}
