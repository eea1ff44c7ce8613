/*
 * Plays two finishing moves of the hero as per-frame tracks, each a small state machine on the
 * action id. The vault goes from 1601, the leap, to 1602, the carried rise onto the enemy, and
 * 1603, the way down, which ends in an air transition with or without an attack. The strike goes
 * from 1143, the blow, to 1144, the hold, which ends kept or broken and returns the hero to the
 * fight. Both work on the same fight target and tell the actor director what happened through
 * numbered interactions. The starting id must be set beforehand, as an unknown id does nothing.
 */
#include "GameScripts/Hero/TarvoFinishers.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Hero/TarvoMovement.h"

using namespace tarvomove;

namespace {

// The order must match kRefs below, as the values index both the table and the refreshed cache.
enum : int { kRefDirector, kRefManager, kRefHero, kRefRumble, kRefStrikeSound, kRefBreakSound, kRefFight, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager},
    {AI_REF_SoundEvent, 0xF00300EDu},
    {AI_REF_SoundEvent, 0xF003010Au},
    {AI_REF_Function, Tarvo_C_Key_trk_Fight},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

constexpr int32_t kGroundReport = 0x40, kWallReport = 0x80;
constexpr int32_t kVaultRows = 4;  // rows of the vault table (0 the leap, 1-3 played here)
const MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

// Must hold before the references are refreshed or a hero variable is touched; both tracks test it
// first.
bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
int32_t EndFrame() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
OBJ_tdst_GameObject* Director() { return Loaded(g_refs.aul_Values[kRefDirector]); }
OBJ_tdst_GameObject* Target() { return AI_pst_LiveObject(Ref(Tarvo_mo_FightTarget)); }
// Reports an event to the director and returns its answer, 0 without a director. The kinds used
// here are 2 for the vault's contact, 3 or 7 for the blow, 12 for the beat after it, 11 or 10 for
// a hold kept and 5 or 8 for one broken. The second of each pair belongs to action 591. Only the
// answer to 7 is used.
int32_t Interaction(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* target, int32_t kind) {
    int32_t accepted = 0;
    if (OBJ_tdst_GameObject* director = Director())
        ActorDirector_fn_iActorInteraction(director, &accepted, me, target, kind);
    return accepted;
}
void Rumble(int32_t mode, float seconds, float strength) {
    if (OBJ_tdst_GameObject* r = Loaded(g_refs.aul_Values[kRefRumble]))
        PadRumbleManager_fn_AddPulse(r, mode, seconds, strength, strength);
}

// The vault table's action of a row (1-3) for the variant; -1 for a
// variant the table does not have.
int32_t VaultAction(int32_t row) {
    // The variant is tested before it indexes the table; the row is not, so callers must pass 1 to
    // 3. On -1 the first two stages keep the running action and still move on, and the last one
    // passes -2 to the air transition.
    const int32_t variant = Int(Tarvo_mi_VaultVariant);
    if (variant < 0 || variant >= 4) return -1;
    return Elem2<int32_t>(Tarvo_ai_WallingAttackActions_Data, kVaultRows, row, variant);
}
int32_t Airborne(OBJ_tdst_GameObject* me, int32_t action) {
    Tarvo_fn_TransitionToAir(me, action, 0, 0, -2, 0, 0, 0);
    return EndFrame();
}

// Waits in the leap until the hero touches something or lands. The position at the touch is kept,
// because OverTheEnemy measures its whole path from it.
int32_t TakeOff(OBJ_tdst_GameObject* me) {
    if (AI_EvalFunc_COLReportTest_C(me, kWallReport)) {
        Interaction(me, Target(), 2);
        Vec(Tarvo_mv_VaultStart) = Position(me);
        const int32_t action = VaultAction(1);
        if (action >= 0) AI_EvalFunc_ACTActionSet_C(me, action);
        Int(Tarvo_mi_ActionId) = 1602;
    }
    if (AI_EvalFunc_COLReportTest_C(me, kGroundReport)) {
        Tarvo_fn_TransitionToAir(me, 59, 0, 0, 59, 16, 10, 1);
        return EndFrame();
    }
    return AI_C_CodeCompiledEnd;
}

// Carries the hero by setting his position instead of leaving him to his speed. The end point is
// worked out anew each frame, so it follows a moving target. Without a target he is not carried,
// but the stage still ends with its animation.
int32_t OverTheEnemy(OBJ_tdst_GameObject* me) {
    if (OBJ_tdst_GameObject* target = Target()) {
        const MATH_tdst_Vector d = TurnAboutZ(Sight(me), -Float(Tarvo_mf_VaultTurn));
        const MATH_tdst_Vector at = Position(target);
        // The end lies 1.25 short of the target along the vault direction and 1.62 above it. With
        // the target at (4, 0, 0), a direction of (1, 0, 0) and a start at the origin, it is
        // (2.75, 0, 1.62); at frame 10 of 40 the hero is a quarter of the way, at about (0.69, 0,
        // 0.41).
        MATH_tdst_Vector end = Sub(at, Scale(d, 1.25f));
        end.z = at.z + 1.62f;
        const int32_t count = AI_EvalFunc_ANIFrameCountGet_C(me, 0);
        // An animation without frames counts as finished, which also avoids a division by zero.
        const float t = count > 0 ? Clamp(AI_EvalFunc_ANIFrameGet_C(me, 0) / float(count), 0.0f, 1.0f) : 1.0f;
        const MATH_tdst_Vector start = Vec(Tarvo_mv_VaultStart);
        const MATH_tdst_Vector p = Add(start, Scale(Sub(end, start), t));
        AI_EvalFunc_OBJPosSet_C(me, &p);
    }
    if (AI_EvalFunc_ANILayerEndFlagGet_C(me)) {
        const int32_t action = VaultAction(2);
        if (action >= 0) AI_EvalFunc_ACTActionSet_C(me, action);
        // Any speed left from the leap would otherwise carry on into the way down, now that the
        // position is no longer set by hand.
        AI_EvalFunc_DYNSpeedSet_C(me, &kZero);
        Int(Tarvo_mi_ActionId) = 1603;
    }
    return AI_C_CodeCompiledEnd;
}

// While the hero touches something, the actor manager is told to repulse at his position. Attacks
// out of the vault are open from the second item of the action, or at any time during action 522.
int32_t ComingDown(OBJ_tdst_GameObject* me) {
    if (AI_EvalFunc_COLReportTest_C(me, kWallReport)) {
        OBJ_tdst_GameObject* manager = Loaded(g_refs.aul_Values[kRefManager]);
        OBJ_tdst_GameObject* hero = Loaded(g_refs.aul_Values[kRefHero]);
        if (manager && hero) {
            const MATH_tdst_Vector at = Position(hero);
            Actor_Manager_fn_Repulse_At(manager, plat::ToEngineAddress(hero), &at, 1.3f, 0.1f, 100.0f, -3.0f, 3.0f);
        }
    }
    if (AI_EvalFunc_ACTCurrentItemGet_C(me) == 1 || AI_EvalFunc_ACTCurrentActionGet_C(me) == 522) {
        // A buffered press of button 2 goes before button 3, which also needs the power enabled
        // and a press within the last 0.3 s.
        if (Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0) == 2) {
            Vec(Tarvo_mv_PendingSight) = kZero;
            return Airborne(me, 506);
        }
        if (Int(Tarvo_mi_PowerEnabled) && tarvobuttons::PressedWithin(me, 3, 0.3f)) {
            int32_t status = 0;
            if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_iGetActorStatus(director, &status, Target());
            // The status must be exactly 2 for action 508; it is compared as a whole, not as a
            // bit.
            return Airborne(me, status == 2 ? 508 : 507);
        }
    }
    if (AI_EvalFunc_ANILayerEndFlagGet_C(me)) {
        Vec(Tarvo_mv_PendingSight) = kZero;
        return Airborne(me, VaultAction(3) >= 0 ? VaultAction(3) : -2);
    }
    return AI_C_CodeCompiledEnd;
}

// The hold ends: kept to the end, or broken by the target's move.
int32_t EndHold(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* target, bool broken) {
    // Read before action 450 is set below, since the interaction kinds depend on which action was
    // held.
    const bool held591 = AI_EvalFunc_ACTCurrentActionGet_C(me) == 591;
    if (broken) {
        Interaction(me, target, held591 ? 8 : 5);
        AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kRefBreakSound]);
    } else {
        // Only a hold kept to its end earns the power unit.
        Tarvo_fn_AddPowerUnit(me);
        Interaction(me, target, held591 ? 10 : 11);
    }
    Tarvo_fn_SetAuraEffect(me, 0, -1.0f);
    Tarvo_fn_PlayAccessoryActionA(me, 6, 1, 5.0f);
    // Action 450, id 1106 and the value 15 are also what the fight stance uses when it enters its
    // unguarded rest.
    AI_EvalFunc_ACTActionSet_C(me, 450);
    Int(Tarvo_mi_FightIndex) = -1;
    Float(Tarvo_mf_FightValue) = 15.0f;
    Tarvo_fn_ResetAttackState(me);
    Int(Tarvo_mi_ActionId) = 1106;
    if (AI_Function* fight = ModelFunction(g_refs.aul_Values[kRefFight])) AI_EvalFunc_AITrackCurChange_C(fight);
    return EndFrame();
}

int32_t Strike(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* target) {
    Float(Tarvo_mf_StrikeTime) = Now();
    if (AI_EvalFunc_ACTCurrentActionGet_C(me) == 591) {
        if (!Interaction(me, target, 7)) {
            Tarvo_fn_EnterFight(me, 594);
            return EndFrame();
        }
    } else {
        Interaction(me, target, 3);
    }
    AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kRefStrikeSound]);
    Tarvo_fn_SetAuraEffect(me, 1, -1.0f);
    Tarvo_fn_PlayAccessoryActionB(me, 1, 0.0f);
    Rumble(0, 0.1f, 140.0f);
    Int(Tarvo_mi_ActionId) = 1144;
    return AI_C_CodeCompiledEnd;
}

// Keeps the hold going until it breaks or its animation ends. Without a target it cannot break and
// simply runs out.
int32_t Hold(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* target) {
    bool broken = false;
    if (target) {
        const int32_t count = AI_EvalFunc_ANIFrameCountGet_C(me, 0);
        const float progress = count > 0 ? Clamp(AI_EvalFunc_ANIFrameGet_C(me, 0) / float(count), 0.0f, 1.0f) : 1.0f;
        // The strength climbs from 80 to 160 and is 120 halfway. The pulse is short and renewed
        // each frame, so it dies away soon after the hold ends.
        Rumble(1, 0.05f, 80.0f + 80.0f * progress);
        const MATH_tdst_Vector d = Sub(Position(target), Position(me));
        // Broken when the target is more than 2 away on the level or more than 1 in height.
        // Offsets of 1.5 on both level axes give 4.5, above 4, and so break it.
        broken = d.x * d.x + d.y * d.y > 4.0f || std::fabs(d.z) > 1.0f;
    }
    const float struck = Float(Tarvo_mf_StrikeTime);
    // The beat is reported once, 0.3 s after the blow; the -1 written afterwards marks it as done.
    if (!broken && struck >= 0.0f && Now() - struck >= 0.3f) {
        Interaction(me, target, 12);
        Float(Tarvo_mf_StrikeTime) = -1.0f;
    }
    // Tested before the end of the animation, so a break in the last frame still counts as broken
    // and earns nothing.
    if (broken) return EndHold(me, target, true);
    if (AI_EvalFunc_ANILayerEndFlagGet_C(me)) return EndHold(me, target, false);
    return AI_C_CodeCompiledEnd;
}

}  // namespace

int32_t Tarvo_trk_VaultOverEnemy() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_refs);
    // Runs before the stage, so that a press made in this frame is already in the buffer when
    // ComingDown reads it.
    Tarvo_fn_BufferAttackPresses(me);
    switch (Int(Tarvo_mi_ActionId)) {
        case 1601: return TakeOff(me);
        case 1602: return OverTheEnemy(me);
        case 1603: return ComingDown(me);
        default: return AI_C_CodeCompiledEnd;
    }
}

int32_t Tarvo_trk_FinishingStrike() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_TrackRefresh(g_refs);
    OBJ_tdst_GameObject* target = Target();
    if (target && !AI_EvalFunc_ACTItemFlagsTest_C(me, 4)) {
        const MATH_tdst_Vector to = Normalised(Horizontal(Sub(Position(target), Position(me))));
        if (!IsNull(to)) {
            const MATH_tdst_Vector sight = Sight(me);
            MATH_tdst_Vector turned{};
            // Turns three tenths of the remaining angle per frame whatever its length, leaving
            // about 3 percent after ten frames. Item flag 4 stops the turning, and the null tests
            // keep the old sight when the hero stands right on the target's spot.
            AI_EvalFunc_MATHVecSlerp_C(&sight, &to, 0.3f, &turned);
            if (!IsNull(turned)) AI_EvalFunc_OBJSightBankingSet_C(me, &turned, &kUp);
        }
    }
    int32_t fell = 0;
    Tarvo_fn_bFallOffUnstableSupport(me, &fell, 0);
    if (fell) {
        // A fall ends the strike with the same kinds as a broken hold, so the target is let go in
        // either case.
        Interaction(me, target, AI_EvalFunc_ACTCurrentActionGet_C(me) == 591 ? 8 : 5);
        return EndFrame();
    }
    // While the animation still blends, the stages wait, but the turning and the fall test above
    // have already run.
    if (AI_EvalFunc_ACTIsInTransition_C(me)) return AI_C_CodeCompiledEnd;
    switch (Int(Tarvo_mi_ActionId)) {
        case 1143: return Strike(me, target);
        case 1144: return Hold(me, target);
        default: return AI_C_CodeCompiledEnd;
    }
}
