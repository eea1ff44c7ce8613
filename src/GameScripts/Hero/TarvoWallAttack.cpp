/*
 * Runs the hero's attack off a wall as a chain of moves, one step per frame, picked by the move
 * id. Flight (2201) waits for the wall, and OnTheWall (2202) waits for the landing animation
 * before it chooses a sword leap (2204), a vault over an actor (2203) or a plain fall. Vault hands
 * over to the walling attack track, while JumpOff and a ground contact go over to the jump. A jump
 * press is remembered from any of these moves, so it can come before the moment of choice.
 */
#include "GameScripts/Hero/TarvoWallAttack.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using namespace tarvomove;

namespace {

// Indices into kRefs and the resolved values; keep both in the same order.
enum : int { kRefGlobal, kRefManager, kRefDirector, kRefWalling, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_Function, Tarvo_C_Key_trk_WallingAttack},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

constexpr int32_t kGroundReport = 0x40, kWallReport = 0x80;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

// Used on the paths that hand the hero over to a jump or to another track. Steps that stay within
// this attack return the plain end code instead.
int32_t EndFrame() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
bool PressedWithin(OBJ_tdst_GameObject* me, int32_t button, float seconds) {
    int32_t v = 0;
    Tarvo_fn_bWasButtonPressedWithin(me, &v, Int(Tarvo_mi_PadId), button, seconds);
    return v != 0;
}
bool AnimEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }

// The best actor in front for a leap off the wall (a half-turn cone, 6 away).
OBJ_tdst_GameObject* BestActorInFront(OBJ_tdst_GameObject* me) {
    // Without a manager the search is skipped and the result is null, which callers treat as "no
    // target".
    OBJ_tdst_GameObject* manager = Loaded(g_refs.aul_Values[kRefManager]);
    OBJ_tdst_GameObject* best = nullptr;
    const MATH_tdst_Vector sight = Sight(me);
    if (manager) Actor_Manager_fno_GetBestActorForMultiTarget(manager, &best, 1, me, nullptr, &sight, 3.1415929f, 6.0f, 1);
    return best;
}

void FaceHorizontally(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& v) {
    const MATH_tdst_Vector h = Normalised(Horizontal(v));
    // Straight above or below there is no level direction to turn to, so the facing stays.
    if (IsNull(h)) return;
    AI_EvalFunc_OBJSightBankingSet_C(me, &h, &kUp);
}

// Waits for a contact. The wall is tested first and the ground after it, even in the same frame,
// so touching the ground leads into the jump although the wall was just reached.
int32_t Flight(OBJ_tdst_GameObject* me) {
    if (AI_EvalFunc_COLReportTest_C(me, kWallReport)) {
        const int32_t material = AI_EvalFunc_COLReportElementByteGet_C(me, kWallReport);
        OBJ_tdst_GameObject* global = Loaded(g_refs.aul_Values[kRefGlobal]);
        // Particles need both a known material and the loaded global object; the attack goes on
        // without them.
        if (material != -1 && global) {
            const MATH_tdst_Vector pos = Position(me);
            const MATH_tdst_Vector x = AxisX(me);
            Global_fn_GenerateFootStepParticles(global, 0, material, &pos, &x);
        }
        const int32_t column = Int(Tarvo_mi_WallingQuarterIndex);
        // Guards the table lookup. An index outside 0 to 3 keeps the current action, but the move
        // still advances to 2202.
        if (column >= 0 && column < 4) {
            AI_EvalFunc_ACTActionSet_C(me, Elem2<int32_t>(Tarvo_ai_WallAttackActions_Data, 2, 1, column));
        }
        Int(Tarvo_mi_MoveId) = 2202;
    }
    if (AI_EvalFunc_COLReportTest_C(me, kGroundReport)) {
        Tarvo_fn_TransitionToJump(me, 59, 0, 0, 59, 16, 10, 1);
        return EndFrame();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t OnTheWall(OBJ_tdst_GameObject* me) {
    // Nothing is decided until the landing animation has ended, which is why the presses below are
    // looked up over the last 0.3 instead of on this frame alone.
    if (!AnimEnded(me)) return AI_C_CodeCompiledEnd;
    const bool sword = PressedWithin(me, 2, 0.3f);
    // Button 2 wins when both were pressed, giving action 523. Button 3 counts just while drawing
    // the sword is allowed and gives 524.
    if (sword || (Int(Tarvo_mb_SwordDrawAllowed) && PressedWithin(me, 3, 0.3f))) {
        // The jump-off attack at the best actor in front.
        OBJ_tdst_GameObject* target = BestActorInFront(me);
        // Stored as 0 when nobody is in reach, so no earlier target carries over; the leap is made
        // all the same.
        Ref(Tarvo_mo_TargetActor) = target ? plat::ToEngineAddress(target) : 0u;
        if (target) FaceHorizontally(me, Sub(Position(target), Position(me)));
        const MATH_tdst_Vector away{0.0f, -0.1f, 0.0f};
        AI_EvalFunc_OBJMove_C(me, &away);
        AI_EvalFunc_ACTActionSet_C(me, sword ? 523 : 524);
        Int(Tarvo_mi_MoveId) = 2204;
        return AI_C_CodeCompiledEnd;
    }
    // With neither an attack nor a remembered jump press he drops off the wall through action 520,
    // with no wanted direction left over.
    if (!Int(Tarvo_mb_WallAttackJump)) {
        Vec(Tarvo_mv_DesiredDir) = kZero;
        Tarvo_fn_TransitionToJump(me, 520, 0, 0, -2, 0, 0, 0);
        return EndFrame();
    }
    // The vault over the best actor: the blend follows its distance.
    float blend = 0.5f;
    // Cleared first because Vault reads both: without a target the rise stays 0 and the vault
    // keeps its height.
    Float(Tarvo_mf_WallAttackRise) = 0.0f;
    Float(Tarvo_mf_WallAttackRisen) = 0.0f;
    OBJ_tdst_GameObject* target = BestActorInFront(me);
    OBJ_tdst_GameObject* director = Loaded(g_refs.aul_Values[kRefDirector]);
    if (target && director) {
        int32_t engagement = 0;
        ActorDirector_fn_iGetActorEngagement(director, &engagement, target);
        // An actor with engagement 3 is not vaulted over. The vault still runs, with no target and
        // the middle blend of 0.5.
        if (engagement == 3) target = nullptr;
    }
    Ref(Tarvo_mo_TargetActor) = target ? plat::ToEngineAddress(target) : 0u;
    if (target) {
        const MATH_tdst_Vector pos = Position(me);
        const MATH_tdst_Vector to = Position(target);
        const MATH_tdst_Vector v = Horizontal(Sub(to, pos));
        // Ends half a unit above the target's origin: with the target at height 2 and the hero at
        // 3 the rise is -0.5, a descent.
        Float(Tarvo_mf_WallAttackRise) = to.z - pos.z + 0.5f;
        blend = Tarvo_WallAttackVaultBlend(Length(v));
        FaceHorizontally(me, v);
        if (director) {
            int32_t accepted = 0;
            // The director's answer is not read, so the vault goes ahead either way.
            ActorDirector_fn_iActorInteraction(director, &accepted, me, target, 9);
        }
    }
    AI_EvalFunc_ACTActionSet_C(me, 521);
    AI_EvalFunc_ANIBlendReset_C(me);
    AI_EvalFunc_ANIBlendWeightSet_C(me, 1, blend);
    AI_EvalFunc_ANIBlendChannelFlagsSet_C(me, 1, 1, 1);
    // Empties both slots, so that the presses gathered during the vault start from a clean buffer.
    Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0) = -1;
    Elem<int32_t>(Tarvo_mai_BufferedAttacks_Data, 1) = -1;
    Vec(Tarvo_mv_WallingStartPos) = Position(me);
    Int(Tarvo_mi_MoveId) = 2203;
    return AI_C_CodeCompiledEnd;
}

int32_t Vault(OBJ_tdst_GameObject* me) {
    // Called on each frame of the vault, before the animation check, so a press on its last frame
    // is still collected.
    Tarvo_fn_BufferAttackPresses(me);
    const float rise = Float(Tarvo_mf_WallAttackRise);
    float& risen = Float(Tarvo_mf_WallAttackRisen);
    const float s = rise < 0.0f ? -1.0f : 1.0f;
    // Moves towards the rise at 3 units per second, up or down, without passing it. With a rise of
    // 0.5 and frames of 0.02 the steps are 0.06 up to 0.48, then a last one of 0.02.
    float h = s * FrameTime() * 3.0f + risen;
    h = s > 0.0f ? std::fmin(h, rise) : std::fmax(h, rise);
    const float step = h - risen;
    risen += step;
    if (step != 0.0f) {
        const MATH_tdst_Vector up{0.0f, 0.0f, step};
        AI_EvalFunc_OBJMove_C(me, &up);
    }
    // The end of the animation finishes the vault, whether or not the whole rise has been covered.
    if (!AnimEnded(me)) return AI_C_CodeCompiledEnd;
    Int(Tarvo_mi_WallingQuarterIndex) = 0;
    AI_EvalFunc_ACTActionSet_C(me, 522);
    Int(Tarvo_mi_BehaviourState) = 16;
    Int(Tarvo_mi_MoveId) = 1603;
    // The action, state 16 and move 1603 are set before the track changes, so the walling track
    // finds them in place. If it cannot be resolved, the current track stays.
    if (AI_Function* walling = ModelFunction(g_refs.aul_Values[kRefWalling])) AI_EvalFunc_AITrackCurChange_C(walling);
    return EndFrame();
}

int32_t JumpOff(OBJ_tdst_GameObject* me) {
    // The leap stays with its animation up to and including frame 6; after that the jump takes
    // over.
    if (!(AI_EvalFunc_ANIFrameGet_C(me, 0) > 6.0f)) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector pos = Position(me);
    // Notes where and how high he left the wall, the same three values a trap hit records.
    Vec(Tarvo_mv_WallingStartPos) = pos;
    Int(Tarvo_mb_HitTaken) = 1;
    Float(Tarvo_mf_HitHeight) = pos.z;
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000);
    Vec(Tarvo_mv_DesiredDir) = kZero;
    Tarvo_fn_TransitionToJump(me, -2, 0, 0, -2, 0, 0, 1);
    return EndFrame();
}

}  // namespace

float Tarvo_WallAttackVaultBlend(float distance) { return (Clamp(distance - 0.5f, 1.27f, 4.67f) - 1.27f) / 3.4f; }

int32_t Tarvo_trk_WallAttack() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_refs);
    int32_t jump = 0;
    Tarvo_fn_bIsButtonJustPressed(me, &jump, Int(Tarvo_mi_PadId), 0);
    // Set here and not cleared again in this track, so a press during the flight still counts when
    // OnTheWall decides.
    if (jump) Int(Tarvo_mb_WallAttackJump) = 1;
    switch (Int(Tarvo_mi_MoveId)) {
        case 2201: return Flight(me);
        case 2202: return OnTheWall(me);
        case 2203: return Vault(me);
        case 2204: return JumpOff(me);
        default: return AI_C_CodeCompiledEnd;
    }
}
