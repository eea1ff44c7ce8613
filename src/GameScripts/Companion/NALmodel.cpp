/*
 * Sets the companion up, brings her back to a known state, parks her, and carries out the commands
 * other models give her. Nearly everything works by writing variables in her own block, which her
 * tracks and the order code then act on. Procedures that need her as the running object usually
 * open an AI_ProcedureContext and stop if Mine() fails; many small getters and setters use HerVars
 * instead and give zero or do nothing without it. Start-up goes through
 * Nalith_fn_RestoreDefaultOrders into Nalith_fn_ResetState, which also registers her, and parking
 * takes that registration back.
 */
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "GameScripts/Companion/NALmodel.h"

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALorders.h"
#include "GameScripts/Companion/NALpath.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Companion/NALface.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace nalith;

namespace {

// The pull is along negative Z. Nalith_fn_Park swaps it for a zero vector and Nalith_fn_ResetState
// puts it back.
constexpr MATH_tdst_Vector kGravity{0.0f, 0.0f, -25.0f};

void ClearFlags(int32_t bits) { Int(Nalith_mi_Flags) &= ~bits; }
void SetFlags(int32_t bits) { Int(Nalith_mi_Flags) |= bits; }

void PlanTo(OBJ_tdst_GameObject* target) {
    if (!target) return;
    const MATH_tdst_Vector p = Position(target);
    Nalith_fn_PlanPathTo(Me(), &p);
}

// Her registration with the actor registry and the sectors.
void Register() {
    if (OBJ_tdst_GameObject* registry = ActorManager()) Actor_Manager_fn_AddActor(registry, 0, RefOf(Me()));
    if (OBJ_tdst_GameObject* sectors = SectorManager()) Sector_Manager_fn_AddObject(sectors, Me());
}


}  // namespace

// ------------------------------------------------------------------ start-up
int32_t Nalith_trk_Init() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    SetBoneObjectFlags(2, true);
    if (OBJ_tdst_GameObject* missile = MissileTemplate()) AI_EvalFunc_OBJStatusFlagsSet_C(missile, 0x200000u, 0);
    AI_EvalFunc_AISortPrioritySet_C(me, 200);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_MSGBoxEmpty_C(me);
    AI_EvalFunc_DYNActivate_C(me);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40021004, 0);
    AI_EvalFunc_DYNGravitySet_C(me, &kGravity);
    AI_EvalFunc_DYNFrictionVectorSet_C(me, &kNull);
    AI_EvalFunc_DYNMassSet_C(me, 1.0f);
    AI_EvalFunc_DYNScriptValueSet_C(me, 0.3f);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    AI_EvalFunc_COLZDEValueSet_C(me, 2, 1);
    AI_EvalFunc_OBJCustomBitsSet_C(me, 0x1, 0);
    SetAction(1);
    AI_EvalFunc_AIMainActorSet_C(me, 1);
    SetFlags(Nalith_C_Flag_Initialised);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0x1c40, 0);
    Ref(Nalith_mk_HeadObject) = RefOf(AI_EvalFunc_ANIBoneObjectGet_C(me, 3));
    Ref(Nalith_mk_BoneObject4) = RefOf(AI_EvalFunc_ANIBoneObjectGet_C(me, 4));
    Ref(Nalith_mk_BoneObject5) = RefOf(AI_EvalFunc_ANIBoneObjectGet_C(me, 5));
    Float(Nalith_mf_StartTime) = Now();
    // Comes last because it goes on into Nalith_fn_ResetState, which sets tracks 2 and 3 and
    // registers her; the flags, dynamics and bone references above are in place by then.
    Nalith_fn_RestoreDefaultOrders(me);
    return AI_C_CodeCompiledEnd;
}

int32_t Nalith_trk_Register() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    Nalith_fn_RestoreState(Me());
    Register();
    Nalith_fn_SetHandObjectHidden(Me(), 0);
    Float(Nalith_mf_StartTime) = Now();
    return AI_C_CodeCompiledEnd;
}

// Leaves her in action 1 without destination, interaction or target, and reverses the collision,
// gravity, dynamics and track changes of Nalith_fn_Park. The order slots, the current order index
// and the active flag are not touched, so a caller that needs them changed does it separately.
void Nalith_fn_ResetState(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    // Just these two bits go; the initialised bit set by Nalith_trk_Init has to survive a reset.
    ClearFlags(Nalith_C_Flag_Following | Nalith_C_Flag_Arrived);
    Ref(Nalith_mk_Destination) = 0;
    Ref(Nalith_mk_Interaction) = 0;
    Ref(Nalith_mk_CombatTarget) = 0;
    Float(Nalith_mf_ArrivalDistance) = 0.5f;
    Int(Nalith_mi_PathStep) = -1;
    Int(Nalith_mi_NoPath) = 0;
    Int(Nalith_mi_State) = 1;
    Int(Nalith_mi_SubState) = 1000;
    AI_EvalFunc_COLCobFlagsSet_C(me, 255, 0);
    AI_EvalFunc_COLZDEActiveSet_C(me, 1, 0);
    AI_EvalFunc_DYNGravitySet_C(me, &kGravity);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
    SetAction(1);
    SetTrack(2, Nalith_C_Key_trk_Main);
    SetTrack(3, Nalith_C_Key_trk_Look);
    AI_EvalFunc_OBJStatusFlagsSet_C(me, 0, 0x200000u);
    Register();
    // This is full life: Nalith_trk_Upkeep gives points back only up to 5, and Nalith_fn_bIsBusy
    // answers 0 at 5.
    Int(Nalith_mi_Life) = 5;
}

void Nalith_fn_RestoreDefaultOrders(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    Nalith_fn_ResetState(companion);
    // Nalith_Data skips the dimension word in front of each array. The slots begin at 292 + 4 =
    // 296 and the fifth ends at 316, exactly where the default-order array starts, so a larger
    // Nalith_C_OrderSlots needs a new layout too.
    for (int32_t i = 0; i < Nalith_C_OrderSlots; ++i)
        Elem<uint32_t>(Nalith_Data(Nalith_mk_OrderSlot), i) = Elem<uint32_t>(Nalith_Data(Nalith_mk_DefaultOrder), i);
}

// A removal is tried only when the game state marks that manager as present and its object is
// found. Nothing here records that she was removed, so a repeated call asks again.
void Nalith_fn_Unregister(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    if (GameStateInt(GameState_mi_ActorDirectorPresent) != 0) {
        if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_RemoveActor(director, 2, Me());
    }
    if (GameStateInt(GameState_mi_ActorManagerPresent) != 0) {
        if (OBJ_tdst_GameObject* registry = ActorManager()) Actor_Manager_fn_RemoveActor(registry, 0, RefOf(Me()));
    }
    if (GameStateInt(GameState_mi_SectorManagerPresent) != 0) {
        if (OBJ_tdst_GameObject* sectors = SectorManager()) Sector_Manager_fn_RemoveObject(sectors, Me());
    }
}

void Nalith_fn_Park(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    Nalith_fn_Unregister(companion);
    // The removals above run on every call, the rest only while she is active. A second pass would
    // overwrite the saved action with 1 and the saved track with 0, since the first pass leaves
    // those behind.
    if (Int(Nalith_mi_Active) == 0) return;
    OBJ_tdst_GameObject* me = Me();
    Ref(Nalith_mk_CombatTarget) = 0;
    AI_EvalFunc_COLCobFlagsSet_C(me, 0, 255);
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1);
    AI_EvalFunc_DYNGravitySet_C(me, &kNull);
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
    Int(Nalith_mi_ParkedAction) = Action();
    SetAction(1);
    // Track 2 is kept as an engine address, 0 when it was empty, and must be read before the
    // clearing below. Track 3 is not kept.
    AI_Function* track2 = AI_EvalFunc_AITrackGet_C(2);
    Ref(Nalith_mk_ParkedTrack) = track2 ? plat::ToEngineAddress(track2) : 0u;
    AI_EvalFunc_AITrackClear_C(2);
    AI_EvalFunc_AITrackClear_C(3);
    Int(Nalith_mi_Active) = 0;
}

// ------------------------------------------------------------------ orders
void Nalith_fn_GoToObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    ClearFlags(Nalith_C_Flag_Following | Nalith_C_Flag_Arrived);
    Float(Nalith_mf_ArrivalDistance) = 0.5f;
    Ref(Nalith_mk_Destination) = RefOf(target);
    Ref(Nalith_mk_Interaction) = 0;
    PlanTo(AI_MainActorObject(RefOf(target)));
}

void Nalith_fn_FollowTarvo(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    SetFlags(Nalith_C_Flag_Following);
    ClearFlags(Nalith_C_Flag_Arrived);
    Float(Nalith_mf_ArrivalDistance) = 1.0f;
    OBJ_tdst_GameObject* player = Player();
    Ref(Nalith_mk_Destination) = RefOf(player);
    Ref(Nalith_mk_Interaction) = 0;
    PlanTo(player);
}

void Nalith_fn_GoToInteraction(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    ClearFlags(Nalith_C_Flag_Following | Nalith_C_Flag_Arrived);
    Ref(Nalith_mk_Destination) = RefOf(target);
    Float(Nalith_mf_ArrivalDistance) = 0.5f;
    Ref(Nalith_mk_Interaction) = 0;
    OBJ_tdst_GameObject* resolved = AI_MainActorObject(RefOf(target));
    if (target) {
        // An unsupported target ends the call here, with the destination already set, no
        // interaction and no path planned.
        if (!IsInteraction(resolved)) {
            AI_DiagError("Nalith : Unknown interaction type");
            return;
        }
        Ref(Nalith_mk_Interaction) = RefOf(target);
    }
    // When the destination yields no object, the interaction takes its place, so both variables
    // name the same thing.
    if (!AI_pst_KeptObject(&Ref(Nalith_mk_Destination))) Ref(Nalith_mk_Destination) = Ref(Nalith_mk_Interaction);
    if (OBJ_tdst_GameObject* interaction = AI_pst_KeptObject(&Ref(Nalith_mk_Interaction))) PlanTo(interaction);
}

void Nalith_PutOnObject(OBJ_tdst_GameObject* target) {
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_ACTActionSetWithTransition_C(me, 1, 1, 0x50, 0);
    if (!target) return;
    const MATH_tdst_Vector p = Position(target);
    AI_EvalFunc_OBJPosSet_C(me, &p);
    // The previous collision position moves along with her, so the jump does not read as one long
    // step from the old place.
    AI_EvalFunc_COLPrevMatrixPosSet_C(me, &p);
    Vec(Nalith_mv_Position) = p;
    SetSightBanking(Sight(target), kUp);
}

// Puts her on the object at once instead of walking her there. The old path step is dropped first,
// and planning waits until she has been moved.
void Nalith_fn_GoToObjectAndFace(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* target) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    ClearFlags(Nalith_C_Flag_Following | Nalith_C_Flag_Arrived);
    Ref(Nalith_mk_Destination) = RefOf(target);
    Ref(Nalith_mk_Interaction) = 0;
    Int(Nalith_mi_PathStep) = -1;
    Float(Nalith_mf_AlertTime) = 0.0f;
    OBJ_tdst_GameObject* resolved = AI_MainActorObject(RefOf(target));
    Nalith_PutOnObject(resolved);
    Int(Nalith_mi_SkipFrame) = 1;
    PlanTo(resolved);
}

void Nalith_fn_ClearOrders(OBJ_tdst_GameObject* companion, int32_t) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    for (int32_t i = 0; i < Nalith_C_OrderSlots; ++i) Elem<uint32_t>(Nalith_Data(Nalith_mk_OrderSlot), i) = 0;
    int32_t released = 0;
    Nalith_fn_ReleaseFinishedOrders(companion, &released);
}

// ------------------------------------------------------------------ getters and setters
void Nalith_fn_SetCombatAllowed(OBJ_tdst_GameObject* companion, int32_t value) {
    if (AI_Instance* i = HerVars(companion)) aivars::Int(i, Nalith_mi_CombatAllowed) = value;
}

void Nalith_fn_SetActionReactionsEnabled(OBJ_tdst_GameObject* companion, int32_t value) {
    if (AI_Instance* i = HerVars(companion)) aivars::Int(i, Nalith_mi_ReactionsEnabled) = value;
}

void Nalith_fn_ForgetActor(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* actor) {
    AI_Instance* i = HerVars(companion);
    if (!i) return;
    uint32_t& target = aivars::Ref(i, Nalith_mk_CombatTarget);
    if (AI_MainActorResolve(target) == AI_MainActorResolve(RefOf(actor))) target = 0;
}

// Compares the stored words directly, without the resolving that Nalith_fn_ForgetActor does, so
// only the identical reference is forgotten.
void Nalith_fn_ForgetOrderTarget(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o) {
    AI_Instance* i = HerVars(companion);
    if (!i) return;
    const uint32_t word = RefOf(o);
    if (aivars::Ref(i, Nalith_mk_Destination) == word) aivars::Ref(i, Nalith_mk_Destination) = 0;
    if (aivars::Ref(i, Nalith_mk_Interaction) == word) aivars::Ref(i, Nalith_mk_Interaction) = 0;
}

void Nalith_fn_ForgetActorAll(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o) {
    Nalith_fn_ForgetOrderTarget(companion, o);
    Nalith_fn_ForgetActor(companion, o);
}

// The timer holds the time at which the next life point is due, with -1.0 for stopped. Starting it
// at the current time makes Nalith_trk_Upkeep take the first point on its next full pass, not 5 s
// later.
void Nalith_fn_SetStatusTimer(OBJ_tdst_GameObject* companion, int32_t* out, int32_t status) {
    AI_ProcedureContext context(companion);
    *out = status;
    if (!Mine()) return;
    float& drain = Float(Nalith_mf_LifeDrainTime);
    if (status == 0) {
        drain = -1.0f;
    } else if (drain == -1.0f) {
        drain = Now();
    }
}

// The value handed back is her life. Without her variables it is 0, which looks the same as a life
// of 0.
void Nalith_fn_iGetMode(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_Instance* i = HerVars(companion);
    *out = i ? aivars::Int(i, Nalith_mi_Life) : 0;
}

void Nalith_fn_bIsBusy(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    // Full life outranks the rest: at 5 the answer is 0 even with the drain running or the combat
    // track on. At 4 either of those gives 1.
    if (!Mine() || Int(Nalith_mi_Life) == 5) return;
    *out = Float(Nalith_mf_LifeDrainTime) != -1.0f || TrackRuns(2, Nalith_C_Key_trk_Combat) ? 1 : 0;
}

void Nalith_fn_SetHandObjectHidden(OBJ_tdst_GameObject* companion, int32_t hidden) {
    AI_ProcedureContext context(companion);
    // The callers' word is the opposite of the flags' state.
    SetBoneObjectFlags(10, hidden == 0);
}

void Nalith_fn_SetFlags7_2_9(OBJ_tdst_GameObject* companion, int32_t hidden) {
    AI_ProcedureContext context(companion);
    for (int32_t bone : {7, 2, 9}) SetBoneObjectFlags(bone, hidden == 0);
}

void Nalith_fn_SetVoiceBank(OBJ_tdst_GameObject* companion, int32_t bank) {
    if (AI_Instance* i = HerVars(companion)) aivars::Int(i, Nalith_mi_VoiceBank) = bank;
}

void Nalith_fn_SetDialogueValue(OBJ_tdst_GameObject* companion, int32_t value) {
    if (AI_Instance* i = HerVars(companion)) aivars::Int(i, Nalith_mi_DialogueValue) = value;
}

void Nalith_fn_SetFaceObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o) {
    if (AI_Instance* i = HerVars(companion)) aivars::Ref(i, Nalith_mk_FaceObject) = RefOf(o);
}

// The zero vector is written first, so the caller gets a defined position even without a face
// object.
void Nalith_fn_GetFaceObjectPosition(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out) {
    *out = kNull;
    AI_Instance* i = HerVars(companion);
    if (!i) return;
    if (OBJ_tdst_GameObject* face = AI_pst_KeptObject(&aivars::Ref(i, Nalith_mk_FaceObject))) *out = Position(face);
}

void Nalith_fn_oGetHeadObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out) {
    AI_Instance* i = HerVars(companion);
    *out = i ? AI_pst_LiveObject(aivars::Ref(i, Nalith_mk_HeadObject)) : nullptr;
}

void Nalith_fn_bIsOutOfPlay(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_Instance* i = HerVars(companion);
    *out = i && aivars::Int(i, Nalith_mi_State) == 4 ? 1 : 0;
}

void Nalith_fn_bIsDodgeAction(OBJ_tdst_GameObject* companion, int32_t* out) {
    const int32_t a = companion ? AI_EvalFunc_ACTCurrentActionGet_C(companion) : 0;
    *out = a == 71 || a == 72 || a == 73 ? 1 : 0;
}

// Gives 0 outside state 5. Within it, action 72 gives 110 because it counts as a dodge, and action
// 1 gives 50.
void Nalith_fn_iGetAttackValue(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_Instance* i = HerVars(companion);
    *out = 0;
    if (!i || aivars::Int(i, Nalith_mi_State) != 5) return;
    int32_t dodge = 0;
    Nalith_fn_bIsDodgeAction(companion, &dodge);
    *out = dodge ? 110 : 50;
}

void Nalith_fn_iSetBit(OBJ_tdst_GameObject*, int32_t* out, int32_t value, int32_t bit, int32_t set) {
    // The bit number wraps at 32, because shifting a 32-bit value by 32 or more is undefined: bit
    // 33 acts as bit 1. With value 5, setting bit 1 gives 7 and clearing bit 0 gives 4.
    const uint32_t mask = 1u << (uint32_t(bit) & 31u);
    *out = static_cast<int32_t>(set ? uint32_t(value) | mask : uint32_t(value) & ~mask);
}

// Gives the masked bit itself, not 0 or 1: value 6 with bit 2 gives 4, and a set bit 31 gives a
// negative number.
void Nalith_fn_iTestBit(OBJ_tdst_GameObject*, int32_t* out, int32_t value, int32_t bit) {
    *out = static_cast<int32_t>(uint32_t(value) & (1u << (uint32_t(bit) & 31u)));
}

void Nalith_fn_SetFreeToAct(OBJ_tdst_GameObject* companion, int32_t value) {
    // Stored as exactly 0 or 1. While it is 0, Nalith_fn_Park does no more than unregister her.
    if (AI_Instance* i = HerVars(companion)) aivars::Int(i, Nalith_mi_Active) = value ? 1 : 0;
}

void Nalith_fn_vGetAimPosition(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out) {
    *out = kNull;
    AI_Instance* i = HerVars(companion);
    if (!i) return;
    if (OBJ_tdst_GameObject* target = AI_pst_LiveObject(aivars::Ref(i, Nalith_mk_CombatTarget))) *out = Position(target);
}
