/*
 * Turns hurt messages into remarks, dodges, lost life or death. The message handler splits the id
 * into two codes: some kill at once, while ordinary hits may bring a remark or set her on the
 * player before going to the hit reaction, which dodges, takes a life point or calls the death
 * function. That function sets state 4, which the handler, the reaction and the function itself
 * test, so that one death is not followed by a second. It also starts the closing track, which
 * waits five seconds and opens the menu.
 */
#include "GameScripts/Companion/NALlife.h"

#include <bit>
#include <cmath>

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALcombat.h"
#include "GameScripts/Companion/NALtransition.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Companion/NALface.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

using namespace nalith;

namespace {

constexpr float kQuarter = 0.785398f;
constexpr float kPi = 3.141593f;

// A null sender is not the player, even when there is no player object.
bool IsPlayer(OBJ_tdst_GameObject* o) { return o && o == Player(); }

// A free dodge direction: a ray from `from` along `ray` that meets nothing.
bool Free(const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray) {
    return AI_EvalFunc_COLRayCast_C(Me(), &from, &ray, -1, 0, 0, 1) == nullptr;
}

}  // namespace

void Nalith_ProcessHurtMessages(OBJ_tdst_GameObject* companion, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine() || !message) return;
    OBJ_tdst_GameObject* me = Me();
    // A wrong type is only reported; the message is still processed below.
    if (message->i_Type != 1) AI_DiagError("Nalith->ProcessHurtMessages : Message ID is not Hurt type.");
    if (Int(Nalith_mi_State) == 4) {
        *out = 1;
        return;
    }
    // The low four bits are the kind and the next four the sub-kind: 0x14 is kind 4, sub 1, an
    // ordinary hit, and 0xC1 is kind 1, sub 12, which kills at once.
    const int32_t kind = message->i_Id & 0xF;
    const int32_t sub = (message->i_Id >> 4) & 0xF;
    OBJ_tdst_GameObject* sender = AI_pst_LiveObject(plat::ToEngineAddress(message->pst_Sender.get()));
    if (kind == 1 && sub == 12) {
        Nalith_fn_Die(me, -2);
        AI_EvalFunc_DYNDeactivate_C(me);
        *out = 1;
        return;
    }
    if (kind == 1 && sub == 2 && sender) {
        // The source point rides in the vector when the first int field holds 2000.0.
        const int32_t marker = std::bit_cast<int32_t>(2000.0f);
        const MATH_tdst_Vector source = message->i_Param == marker ? message->st_Vector1 : Position(sender);
        AI_EvalFunc_AITrackClear_C(2);
        Nalith_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
        const MATH_tdst_Vector sight = Sight(me);
        const MATH_tdst_Vector here = Position(me);
        const MATH_tdst_Vector towards = Normalised(Horizontal(Sub(source, here)));
        // A source straight above or below leaves no horizontal direction, so she keeps her
        // present sight.
        const MATH_tdst_Vector target_sight = IsNull(towards) ? sight : towards;
        Nalith_fn_TransitionToBhv_OrientToObject(me, 0, &here, &target_sight, &kUp, 0.1f, 125, 0, nullptr, 126);
        Nalith_fn_StartTransition(me, 1, 1);
        // A negative action makes the death function set none, so the transition just started goes
        // on playing.
        Nalith_fn_Die(me, -1);
        return;
    }
    if ((kind == 4 || kind == 6) && sub == 1) {
        Float(Nalith_mf_AlertTime) = 1.0f;
        if (IsPlayer(sender)) {
            int32_t& hits = Int(Nalith_mi_HitsTaken);
            hits += 1;
            // From the player's third hit on she takes the player as her target and joins combat.
            if (hits > 2) {
                Ref(Nalith_mk_CombatTarget) = RefOf(sender);
                Nalith_fn_JoinCombat(me, 79);
            }
            const float now = Now();
            if (now - Float(Nalith_mf_LastLifeRemark) >= 2.0f) {
                // Chosen by the count after this hit: the first gives 18, the second 19, the third
                // 20, the fourth and fifth 21, and from the sixth on 18 again.
                const int32_t m = hits == 2 ? 19 : hits == 3 ? 20 : hits == 4 || hits == 5 ? 21 : 18;
                OBJ_tdst_GameObject* target = AI_pst_LiveObject(Ref(Nalith_mk_CombatTarget));
                // A one-in-four variant, used only while she has no target other than the sender.
                if ((!target || target == sender) && AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) < 0.25f) {
                    Say(23, 2, 0.0f, 1.5f);
                    AI_EvalFunc_SNDVoicePlay_C(me, Int(Nalith_mi_VoiceBank), m, 0, 0.1f);
                } else {
                    Say(m, 2, 0.1f, 1.0f);
                }
                Float(Nalith_mf_LastLifeRemark) = now;
            }
        }
        Nalith_fn_ReactToHit(me, message);
        *out = 1;
    }
}

void Nalith_fn_ReactToHit(OBJ_tdst_GameObject* companion, const AI_Message* message) {
    AI_ProcedureContext context(companion);
    if (!Mine() || !message) return;
    OBJ_tdst_GameObject* me = Me();
    if (OBJ_tdst_GameObject* bone2 = AI_EvalFunc_ANIBoneObjectGet_C(me, 2))
        AI_EvalFunc_OBJStatusFlagsSet_C(bone2, 0x200000u, 0);
    if (Int(Nalith_mi_State) == 4) return;
    OBJ_tdst_GameObject* sender = AI_pst_LiveObject(plat::ToEngineAddress(message->pst_Sender.get()));
    const MATH_tdst_Vector here = Position(me);
    const MATH_tdst_Vector sight = Sight(me);
    // Without a sender her own sight is used, so the hit counts as coming from the front.
    const MATH_tdst_Vector towards = sender ? Horizontal(Sub(Position(sender), here)) : sight;
    const float a = AngleAboutZ(sight, towards);
    const float now = Now();
    int32_t& life = Int(Nalith_mi_Life);
    if (life > 0) {
        if (!IsPlayer(sender) && now - Float(Nalith_mf_LastLifeRemark) >= 1.0f) {
            // Life is read before the hit is taken off. At 1 nothing is said, yet the time below
            // is still renewed.
            if (life >= 2) Say(life == 5 ? 34 : life == 4 ? 35 : 36, 2, 1.0f);
            Float(Nalith_mf_LastLifeRemark) = now;
        }
        // With life at 3 or less, about half the hits from others than the player are dodged,
        // provided reactions are enabled.
        if (life <= 3 && AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) > 0.5f && Int(Nalith_mi_ReactionsEnabled) &&
            !IsPlayer(sender)) {
            const MATH_tdst_Vector raised = Add(here, kUp);
            const MATH_tdst_Vector side = Normalised(Cross(kUp, sight));
            int32_t dodge = 0;
            // The directions are tried in a fixed order, behind her first and then either side,
            // and the first free one wins. Each ray starts 0.5 out and runs 2 further.
            if (Free(Sub(raised, Scale(sight, 0.5f)), Scale(sight, -2.0f))) {
                dodge = 71;
            } else if (Free(Add(raised, Scale(side, 0.5f)), Scale(side, 2.0f))) {
                dodge = 72;
            } else if (Free(Sub(raised, Scale(side, 0.5f)), Scale(side, -2.0f))) {
                dodge = 73;
            }
            // Nowhere to go: the hit is neither dodged nor taken.
            if (dodge == 0) return;
            SetAction(dodge);
            Int(Nalith_mi_SubState) = 5006;
            return;
        }
        life -= 1;
        Float(Nalith_mf_LifeChangeTime) = now;
        const float m = std::fabs(a);
        // Within 45 degrees of straight ahead or straight behind gives 33; otherwise the sign
        // picks the side. An angle of 0.5 or 3.0 gives 33, 1.2 gives 34 and -1.2 gives 35.
        SetAction(m < kQuarter || m + kQuarter > kPi ? 33 : a > 0.0f ? 34 : 35);
        Float(Nalith_mf_AlertTime) = 1.0f;
        Int(Nalith_mi_SubState) = 5006;
        return;
    }
    // Reached only when life was already used up: the hit that takes the last point does not kill,
    // the next one does.
    if (IsPlayer(sender)) PlayerSays(26, 2, 3.0f);
    Nalith_fn_Die(me, 75);
}

void Nalith_fn_Die(OBJ_tdst_GameObject* companion, int32_t action) {
    AI_ProcedureContext context(companion);
    if (!Mine() || Int(Nalith_mi_State) == 4) return;
    OBJ_tdst_GameObject* me = Me();
    if (OBJ_tdst_GameObject* camera = Camera()) {
        const MATH_tdst_Vector here = Position(me);
        const MATH_tdst_Vector sight = Sight(me);
        // The camera gets her place and sight as they are now, and a 1 only for the -2 death.
        AI_EvalFunc_MSGSendFull_C(camera, 120, me, nullptr, &here, &sight, 0.0f, 0.0f, action == -2 ? 1 : 0, 0);
    }
    if (GameStateInt(GameState_mi_ActorDirectorPresent) != 0) {
        if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_RemoveActor(director, 2, me);
    }
    Float(Nalith_mf_DeathTime) = Now();
    Int(Nalith_mi_State) = 4;
    // Callers pass a negative value when no death action should replace what is playing.
    if (action >= 0) SetAction(action);
    SetTrack(2, Nalith_C_Key_trk_Dead);
    AI_EvalFunc_SNDVoiceStop_C();
}

int32_t Nalith_trk_Dead() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    Nalith_fn_SetFaceAction(Me(), 8);
    // Repeated each frame, so a voice line started after her death is cut off as well.
    AI_EvalFunc_SNDVoiceStop_C();
    if (Now() - Float(Nalith_mf_DeathTime) >= 5.0f) {
        if (OBJ_tdst_GameObject* global = Global()) Global_fn_OpenInterfaceMenu(global);
        // Ending the track keeps the menu from being opened again on the next frame.
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}
