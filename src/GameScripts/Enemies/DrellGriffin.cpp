// The DrellGriffin: set-up, the watch tracks, the action setter, the
// partner's binding and settings, and its registration.

#include "GameScripts/Enemies/DrellGriffin.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/DrellGriffinShared.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace drellgriffin;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_CurrentAction", DrellGriffin_mi_CurrentAction, T::Int},
    {"mf_StartTime", DrellGriffin_mf_StartTime, T::Float},
    {"mf_HoldStart", DrellGriffin_mf_HoldStart, T::Float},
    {"mi_ButtonHeld", DrellGriffin_mi_ButtonHeld, T::Int},
    {"mo_Player", DrellGriffin_mo_Player, T::Object},
    {"mi_WeaponActive", DrellGriffin_mi_WeaponActive, T::Int, DrellGriffin_C_Weapons},
    {"mi_PrevAction", DrellGriffin_mi_PrevAction, T::Int},
    {"mf_WindStrength", DrellGriffin_mf_WindStrength, T::Float},
    {"mf_StartTime2", DrellGriffin_mf_StartTime2, T::Float},
    {"mf_ActionTime", DrellGriffin_mf_ActionTime, T::Float},
    {"mi_Step", DrellGriffin_mi_Step, T::Int},
    {"mk_HitList", DrellGriffin_mk_HitList, T::Object, DrellGriffin_C_HitSlots},
    {"mv_Anchor", DrellGriffin_mv_Anchor, T::Vector},
    {"mi_HitCount", DrellGriffin_mi_HitCount, T::Int},
    {"mf_HeadTurn", DrellGriffin_mf_HeadTurn, T::Float},
    {"mv_HomePoint", DrellGriffin_mv_HomePoint, T::Vector},
    {"mo_Anchor", DrellGriffin_mo_Anchor, T::Object},
    {"mv_HomeDirection", DrellGriffin_mv_HomeDirection, T::Vector},
    {"mk_WeaponBone", DrellGriffin_mk_WeaponBone, T::Object, DrellGriffin_C_Weapons},
    {"mk_Weapon", DrellGriffin_mk_Weapon, T::Object, DrellGriffin_C_Weapons},
    {"mk_Partner", DrellGriffin_mk_Partner, T::Object},
};
// Offsets count from the start of the partner's own 16-byte block, so mo_Anchor at 4 is not the
// griffin's word at 4 and has to be read through the partner's instance.
const AI_tdst_LayoutVar kPartnerVars[] = {
    {"mk_Griffin", GriffinPartner_mk_Griffin, T::Object},
    {"mo_Anchor", GriffinPartner_mo_Anchor, T::Object},
    {"mi_Setting", GriffinPartner_mi_Setting, T::Int},
    {"mi_Value", GriffinPartner_mi_Value, T::Int},
};
// clang-format on

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
constexpr float kFrontHalfAngle = 0.523599f;  // 30 degrees
// Compared with a difference that has not been through Horizontal, unlike the bearing, and
// strictly: a player at exactly 5 draws no reaction.
constexpr float kReactDistance = 5.0f;
constexpr int32_t kRest = 2;
constexpr int32_t kJump = 4;

// The reaction to a player near the home point, by his bearing.
int32_t ReactionFor(float a) {
    // The front sector is tested first, or small bearings would fall through to 7 or 8. In
    // radians, 0.3 gives 6, -1.0 gives 7, 1.0 gives 8, -2.0 gives 9 and 2.0 gives 10; exactly a
    // quarter turn still counts as 7 or 8.
    if (std::fabs(a) <= kFrontHalfAngle) return 6;
    if (a < -kHalfPi) return 9;
    if (a > kHalfPi) return 10;
    return a < 0.0f ? 7 : 8;
}

// Both watch tracks: they differ only in how far along -X from the anchor
// the jump puts the griffin.
int32_t Watch(float offset) {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* player = CachedObject(kPlayer);
    Ref(DrellGriffin_mo_Player) = RefOf(player);
    // The home point stands in for a missing player so that the vector steps have an operand. The
    // distance would then be 0, which is why the reaction test below checks the player again.
    const MATH_tdst_Vector at = player ? Position(player) : Vec(DrellGriffin_mv_HomePoint);
    const MATH_tdst_Vector d = Normalised(Horizontal(Sub(at, Vec(DrellGriffin_mv_HomePoint))));
    const float a = AngleAboutZ(Vec(DrellGriffin_mv_HomeDirection), d);
    // Only the stored head turn is clamped: 0.785 becomes about 0.5 and 2.5 becomes 1. The raw
    // bearing is kept for ReactionFor, which needs values past a quarter turn to reach 9 and 10.
    Float(DrellGriffin_mf_HeadTurn) = std::clamp(a, -kHalfPi, kHalfPi) / kHalfPi;

    // A new action is chosen only when the flag test fails or the layer reports its end; until
    // then a running reaction is left alone, even if the player moves to another sector.
    if (!AI_EvalFunc_ACTItemFlagsTest_C(me, 1) || AI_EvalFunc_ANILayerEndFlagGet_C(me)) {
        if (player && Length(Sub(at, Vec(DrellGriffin_mv_HomePoint))) < kReactDistance) {
            DrellGriffin_fn_React(me, ReactionFor(a));
        } else {
            DrellGriffin_fn_SetAction(me, kRest);
        }
    }

    // This reads the action after the choice above, so a reaction begun in this pass already skips
    // the head blend. Weights are passed as magnitudes: a turn of -0.5 gives entry 1 a weight of
    // 0.5, and 0.5 gives it to entry 2.
    if (Int(DrellGriffin_mi_CurrentAction) == kRest) {
        const float turn = Float(DrellGriffin_mf_HeadTurn);
        AI_EvalFunc_ANIBlendReset_C(me);
        if (turn < 0.0f) {
            AI_EvalFunc_ANIBlendWeightSet_C(me, 1, -turn);
        } else {
            AI_EvalFunc_ANIBlendWeightSet_C(me, 2, turn);
        }
        AI_EvalFunc_ANIBlendFlagSet_C(me, 1);
        AI_EvalFunc_ANIPoseRefresh_C(me);
    }

    if (AI_EvalFunc_INOButtonJustPressed_C(0, 1)) {
        // Has to come before the anchor is read, since it may replace mo_Anchor with the
        // partner's. If the partner's setting is not 0, the jump uses the anchor already held.
        DrellGriffin_fn_PublishController(Live(Ref(DrellGriffin_mo_Controller)), me);
        OBJ_tdst_GameObject* anchor = Live(Ref(DrellGriffin_mo_Anchor));
        MATH_tdst_Vector spot = Position(anchor);
        // With the anchor at x = 100 and an offset of 16 the griffin lands at x = 84, and the +X
        // sight set below turns it toward the anchor.
        spot.x -= offset;
        AI_EvalFunc_OBJPosSet_C(me, &spot);
        // The collision's previous position moves with the object, so the two agree after the jump
        // instead of lying the whole jump apart.
        AI_EvalFunc_COLPrevMatrixPosSet_C(me, &spot);
        const MATH_tdst_Vector sight{1.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &up);
        // The plain setter is used here, so unlike a reaction the jump leaves the hit list and its
        // count as they were.
        DrellGriffin_fn_SetAction(me, kJump);
        Int(DrellGriffin_mi_GriffinStep) = 0;
        Float(DrellGriffin_mf_StartTime) = Now();
        Float(DrellGriffin_mf_StartTime2) = Now();
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1);
        AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
        // If the lookup yields no function, the current track is not changed, though the jump
        // itself has already been made.
        if (AI_Function* wind = CachedFunction(kTrkWindAttack)) AI_EvalFunc_AITrackCurChange_C(wind);
    }
    return kEnd;
}

}  // namespace

const AI_tdst_ModelLayout DrellGriffin_gst_Layout = {"DrellGriffin", 0, DrellGriffin_C_VarBufferSize, kVars};
const AI_tdst_ModelLayout GriffinPartner_gst_Layout = {"GriffinPartner", 0, GriffinPartner_C_VarBufferSize,
                                                       kPartnerVars};

// ------------------------------------------------------------------ procedures
void DrellGriffin_fn_SetAction(OBJ_tdst_GameObject* griffin, int32_t action) {
    // The accessors below take no object; they work on the current one, so the griffin is made
    // current whoever the caller is.
    AI_ProcedureContext context(griffin);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    // Saved before the current action is overwritten. Setting the same action twice leaves both
    // variables equal, so this is the last request's action, not the last different one.
    Int(DrellGriffin_mi_PrevGriffinAction) = Int(DrellGriffin_mi_CurrentAction);
    Float(DrellGriffin_mf_ActionTime) = Now();
    AI_EvalFunc_ACTActionSet_C(me, action);
    // Asked after the set call, so that a transition started by this very request is seen.
    const int32_t played = AI_EvalFunc_ACTIsInTransition_C(me) ? AI_EvalFunc_ACTBlendActionGet_C(me) : action;
    // Clearing bit 31 turns 0x80000004 into 4, which keeps comparisons with plain action numbers
    // such as kRest valid.
    Int(DrellGriffin_mi_CurrentAction) = played & 0x7FFFFFFF;
}

void DrellGriffin_fn_PublishController(OBJ_tdst_GameObject* controller, OBJ_tdst_GameObject* griffin) {
    AI_Instance* from = VarsOf(controller);
    if (!AI_b_InstanceHasBlock(from, GriffinPartner_C_VarBufferSize)) return;
    AI_ProcedureContext context(griffin);
    if (!Enter()) return;
    AI_Instance* global = CachedInstance(Cached(kGlobal));
    // The block must reach the end of the word at 172, that is 176 bytes, which covers the word at
    // 140 too. A smaller block is treated as absent, and the anchor can still be handed over.
    if (!AI_b_InstanceHasBlock(global, DrellGriffin_C_GlobalValue + 4)) global = nullptr;
    const int32_t setting = Int(from, GriffinPartner_mi_Setting);
    if (global) Int(global, DrellGriffin_C_GlobalSetting) = setting;
    // A setting other than 0 is published alone: the global value and the griffin's anchor keep
    // their old contents.
    if (setting != 0) return;
    if (global) Int(global, DrellGriffin_C_GlobalValue) = Int(from, GriffinPartner_mi_Value);
    Ref(DrellGriffin_mo_Anchor) = Ref(from, GriffinPartner_mo_Anchor);
}

void DrellGriffin_fn_ClearHits(OBJ_tdst_GameObject* griffin) {
    AI_ProcedureContext context(griffin);
    if (!Enter()) return;
    Int(DrellGriffin_mi_HitCount) = 0;
    for (int32_t i = 0; i < DrellGriffin_C_HitSlots; ++i) Elem<uint32_t>(DrellGriffin_mk_HitList_Data, i) = 0;
}

void DrellGriffin_fn_SetActionClearHits(OBJ_tdst_GameObject* griffin, int32_t action) {
    // Cleared before the action starts, so that objects hit during the previous action can be hit
    // again in the new one.
    DrellGriffin_fn_ClearHits(griffin);
    DrellGriffin_fn_SetAction(griffin, action);
}

// ------------------------------------------------------------------ tracks
int32_t GriffinPartner_trk_BindGriffin() {
    if (!AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, GriffinPartner_C_VarBufferSize)) return kEnd;
    OBJ_tdst_GameObject* griffin = Live(Ref(GriffinPartner_mk_Griffin));
    // Only a griffin has its partner's slot.
    if (!IsGriffin(griffin)) return kEnd;
    // Written through the griffin's instance, because offset 284 lies far outside the partner's
    // own block. Watch reads the same slot as mo_Controller when the button is pressed.
    Ref(VarsOf(griffin), DrellGriffin_mk_Partner) = RefOf(Me());
    return kEnd;
}

int32_t DrellGriffin_trk_Init() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_DYNActivate_C(me);
    AI_EvalFunc_DYNFlagsSet_C(me, 4, 0);
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
    AI_EvalFunc_DYNGravitySet_C(me, &gravity);
    // Weapons and bones are paired by index, so the kWeapon0 cache entries must be consecutive and
    // in the same order as the bone ids.
    for (int32_t i = 0; i < DrellGriffin_C_Weapons; ++i) {
        Elem<uint32_t>(DrellGriffin_mk_Weapon_Data, i) = Cached(Key(kWeapon0 + i));
        Elem<uint32_t>(DrellGriffin_mk_WeaponBone_Data, i) =
            RefOf(AI_EvalFunc_ANIBoneObjectGet_C(me, DrellGriffin_gai_WeaponBoneIds[i]));
    }
    DrellGriffin_fn_SetWeaponActivation(me, -1, 0);
    DrellGriffin_fn_SetAction(me, kRest);
    AI_EvalFunc_OBJTimeFactorSet_C(me, 1.0f);
    // The set-up starts the 16-unit watch; the 15-unit one is not started from here.
    if (AI_Function* watch = CachedFunction(kTrkWatch16)) AI_EvalFunc_AITrackSet_C(2, watch);
    return kEnd;
}

int32_t DrellGriffin_trk_Watch16() { return Watch(16.0f); }
int32_t DrellGriffin_trk_Watch15() { return Watch(15.0f); }

int32_t DrellGriffin_trk_Register() {
    if (!Enter()) return kEnd;
    // The creature is looked up by its own key and need not be the object running this track.
    OBJ_tdst_GameObject* creature = CachedObject(kRegistered);
    if (!creature) return kEnd;
    if (OBJ_tdst_GameObject* director = CachedObject(kDirector)) {
        int32_t added = 0;
        ActorDirector_fn_bAddActor(director, &added, 1, creature);
    }
    // Independent of the director: if either one is missing, the creature is still added to the
    // other.
    if (OBJ_tdst_GameObject* manager = CachedObject(kActorManager))
        Actor_Manager_fn_AddActor(manager, 1, RefOf(creature));
    return kEnd;
}
