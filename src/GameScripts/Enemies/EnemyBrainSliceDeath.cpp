/*
 * Plays out an enemy's death by a cutting blow as a series of steps, one or more calls to each.
 * The first call picks the cut kind and builds the second half, the next hides bones on both
 * halves and starts the cut actions, and later calls wait for the dissolve before handing over to
 * EnemyBrain_fn_Die. The steps pass their results on through the enemy's variables, and each looks
 * its objects up again by reference, so the order has to hold.
 */
#include "GameScripts/Enemies/EnemyBrainSliceDeath.h"

#include <cmath>

#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

// The order must match the rows of kRefs, since each name is an index into the resolved values;
// kRefCount stays last as their number.
enum : int { kDirector, kVcr, kCamera, kSound, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_ActorDirector},
    {AI_REF_GameObject, EnemyBrain_C_Obj_VcrManager},
    {AI_REF_GameObject, EnemyBrain_C_Obj_CombatCamera},
    {AI_REF_SoundEvent, EnemyBrain_C_Snd_Slice},
};
// One cache for every enemy that runs this code; what belongs to a single enemy lives in its own
// variables.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
bool BrainVars() { return HasVarsOfSize(EnemyBrain_C_VarBufferSize); }
OBJ_tdst_GameObject* Obj(int32_t offset) { return AI_pst_LiveObject(Ref(offset)); }

// Modifier types switched off at the cut: the NoiseEffects, and type 24.
constexpr uint32_t kNoiseEffects = 23;
constexpr uint32_t kType24 = 24;

// What a cut kind selects: the shape-table selections of the own body and
// of the second half, their actions and their PaletteFx values.
struct Cut {
    // A selection or action of -1 means none; Split tests for it before using the number.
    int32_t own_selection, half_selection, own_action, half_action, own_fx, half_fx;
};
// Kinds 3 and 5 hide the same bones and differ only in their actions. An unknown kind still fills
// the struct, with -1 and 0, so the caller can go on with it.
bool CutOf(int32_t kind, Cut* cut) {
    switch (kind) {
        case 3: *cut = {3, 2, 76, 3, 4, 3}; return true;
        case 5: *cut = {3, 2, 74, 1, 4, 3}; return true;
        case 1: case 2: *cut = {1, 0, 75, 2, 2, 1}; return true;
        default: *cut = {-1, -1, -1, -1, 0, 0}; return false;
    }
}

// The cut kind: 3 for the actions that always cut one way, else by how the
// blow's direction meets the facing: straight on 5, from either side 1 or 2.
int32_t CutKind() {
    const int32_t action = Int(EnemyBrain_mi_Action) & 0xffff;
    if (action == 25 || action == 76 || (action >= 120 && action <= 122)) return 3;
    const float d = Dot(Vec(EnemyBrain_mv_Facing), Vec(EnemyBrain_mv_SliceDirection));
    // 0.866025 is the cosine of 30 degrees, so with unit vectors a blow within 30 degrees of the
    // facing line counts as straight on, from the front or the back. A product of -0.9 gives 5,
    // -0.5 gives 1 and 0.5 gives 2.
    if (std::fabs(d) > 0.866025f) return 5;
    return d < 0.0f ? 1 : 2;
}

// The second half: a hidden copy of the template in the enemy's place and
// pose, made part of the default world.
OBJ_tdst_GameObject* MakeSecondHalf(OBJ_tdst_GameObject* o) {
    if (Ref(EnemyBrain_mk_SecondHalf)) {
        AI_DiagError("AI Error: The second half already exists");
        // The old half would be lost with nothing left to destroy it.
        if (OBJ_tdst_GameObject* old = Obj(EnemyBrain_mk_SecondHalf)) AI_EvalFunc_OBJDestroy_C(old);
        Ref(EnemyBrain_mk_SecondHalf) = 0;
        Ref(EnemyBrain_mk_SecondHalfBone) = 0;
    }
    OBJ_tdst_GameObject* source = Obj(EnemyBrain_mk_SecondHalfTemplate);
    const MATH_tdst_Vector at = Vec(EnemyBrain_mv_Position);
    OBJ_tdst_GameObject* half = source ? AI_EvalFunc_OBJCreateCopy_C(source, &at, Obj(EnemyBrain_mk_Self)) : nullptr;
    Ref(EnemyBrain_mk_SecondHalf) = RefOf(half);
    if (!half) return nullptr;
    AI_EvalFunc_OBJMatrixCopy_C(half, o);
    AI_EvalFunc_COLPrevMatrixPosSet_C(half, &at);
    // Hidden until Split has taken the surplus bones off it; before that two whole bodies would
    // show in one place.
    AI_EvalFunc_OBJStatusFlag200000Set_C(half, 1);
    AI_EvalFunc_OBJWorldReset_C(half);
    AI_EvalFunc_OBJCustomBitsSet_C(half, 2, 0);
    return half;
}

// The last line moves the step on, so the kill is counted and the sound played once. The kind is
// stored for Split because it depends on the action the blow found, which Split replaces. If no
// half could be made, the work on it is passed over and the enemy goes on alone.
void SetUp(OBJ_tdst_GameObject* o) {
    Int(EnemyBrain_mi_ActionBit) = 64;
    if (OBJ_tdst_GameObject* director = Cached(kDirector)) ActorDirector_fn_IncrementKillCounters(director);
    const int32_t kind = CutKind();
    Int(EnemyBrain_mi_BlowKind) = kind;
    OBJ_tdst_GameObject* half = MakeSecondHalf(o);
    OBJ_tdst_GameObject* bone = half ? AI_EvalFunc_ANIBoneObjectGet_C(half, 3) : nullptr;
    Ref(EnemyBrain_mk_SecondHalfBone) = RefOf(bone);
    OBJ_tdst_GameObject* pelvis = Obj(EnemyBrain_mk_Pelvis);
    if (bone) EnemyBrain_fn_StartHitPaletteEffect(o, bone);
    EnemyBrain_fn_StartSliceBeam(o, kind);
    if (bone) {
        float remaining = 0.0f;
        // The effect on the half gets the slow motion time that is left, written before the
        // trigger below.
        EnemyBrain_fn_fGetSlowMotionRemaining(o, &remaining);
        AI_EvalFunc_MDFPaletteFxParamSet_C(bone, 0, 11, 0.0f);
        AI_EvalFunc_MDFPaletteFxParamSet_C(bone, 0, 3, remaining);
        AI_EvalFunc_MDFPaletteFxParamSet_C(bone, 0, 2, 0.0f);
        AI_EvalFunc_MDFPaletteFxValueSet_C(bone, 0, 0, 0);
        AI_EvalFunc_MDFPaletteFxTrigger_C(bone, 0, 1);
        // The half is lit as the body it was cut from.
        if (pelvis) AI_EvalFunc_OBJRefObjectFind_C(bone, pelvis);
        AI_EvalFunc_MDFFlagSet_C(bone, kNoiseEffects, -1, 1);
    }
    if (pelvis) AI_EvalFunc_MDFFlagSet_C(pelvis, kNoiseEffects, -1, 1);
    AI_EvalFunc_VCRPlayerRemove_C(o);
    int32_t blocked = 0;
    if (OBJ_tdst_GameObject* director = Cached(kDirector)) ActorDirector_fn_bIsActionBlocked(director, &blocked);
    // Without a director the answer stays 0, so the rewind lock is raised.
    if (!blocked)
        if (OBJ_tdst_GameObject* vcr = Cached(kVcr)) VCR_Manager_fn_RaiseRewindLock(vcr, 2.0f);
    AI_EvalFunc_SNDEventPlay_C(o, 2, g_refs.aul_Values[kSound]);
    AI_EvalFunc_MDFFlagSet_C(o, kType24, -1, 1);
    if (bone && pelvis) {
        AI_EvalFunc_OBJVisualDataCopy_C(bone, pelvis);
        AI_EvalFunc_OBJVisualCopy_C(bone);
    }
    if (half) EnemyBrain_fn_ApplyShapeChannels(o, half, bone);
    if (OBJ_tdst_GameObject* group = Obj(EnemyBrain_mk_Director)) {
        int32_t remaining = 0;
        ActorDirector_fn_iGetRemainingCount(group, &remaining);
        if (remaining == 1)
            if (OBJ_tdst_GameObject* camera = Cached(kCamera)) Camera_fn_ForceNextShot(camera);
    }
    if (half) {
        AI_EvalFunc_ACTActionSet_C(half, 0);
        // The half starts on the frame the body has reached and runs at its time factor, so the
        // two match until they are split.
        AI_EvalFunc_ANIFrameSet_C(half, 0, AI_EvalFunc_ANIFrameGet_C(o, 0), 3);
        AI_EvalFunc_OBJTimeFactorSet_C(half, Float(EnemyBrain_mf_TimeFactor));
    }
    Int(EnemyBrain_mi_SliceStep) = 2;
}

void PaletteOf(OBJ_tdst_GameObject* part, int32_t value) {
    if (!part) return;
    const MATH_tdst_Vector at = Position(part);
    const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_MDFPaletteFxVectorsSet_C(part, 0, 0, &at, &x, &y, &z);
    AI_EvalFunc_MDFPaletteFxValueSet_C(part, 0, 0, value);
    AI_EvalFunc_MDFPaletteFxFlagsSet_C(part, 0, 2, 1);
    AI_EvalFunc_MDFPaletteFxTrigger_C(part, 0, 0);
}

// Turns one body into two: each half hides its own selection of bones and then starts its own
// action. A bad kind is reported but doesn't stop the death: no bones are hidden and no action is
// set, yet the step still becomes 3.
void Split(OBJ_tdst_GameObject* o) {
    Cut cut{};
    if (!CutOf(Int(EnemyBrain_mi_BlowKind), &cut)) AI_DiagError("AI Error: Invalid cut kind");
    OBJ_tdst_GameObject* half = Obj(EnemyBrain_mk_SecondHalf);
    if (cut.own_selection >= 0) {
        EnemyBrain_fn_HideShapeBones(o, cut.own_selection, Ref(EnemyBrain_mk_Self));
        if (half) EnemyBrain_fn_HideShapeBones(o, cut.half_selection, Ref(EnemyBrain_mk_SecondHalf));
    }
    // The halves' cut actions lose flag 0x800 of their first item.
    OBJ_tdst_GameObject* pelvis = Obj(EnemyBrain_mk_Pelvis);
    OBJ_tdst_GameObject* bone = Obj(EnemyBrain_mk_SecondHalfBone);
    const int32_t kind = Int(EnemyBrain_mi_BlowKind);
    if (kind == 1 || kind == 2) {
        for (int32_t a : {11, 12}) AI_EvalFunc_ACTItemFlagSet_C(pelvis, a, 0, 0);
        for (int32_t a : {9, 10}) AI_EvalFunc_ACTItemFlagSet_C(bone, a, 0, 0);
    } else if (kind == 3 || kind == 5) {
        for (int32_t a : {11, 9}) AI_EvalFunc_ACTItemFlagSet_C(pelvis, a, 0, 0);
        for (int32_t a : {12, 10}) AI_EvalFunc_ACTItemFlagSet_C(bone, a, 0, 0);
    }
    if (cut.own_action >= 0) EnemyBrain_fn_SetAction(o, cut.own_action);
    if (half && cut.half_action >= 0) AI_EvalFunc_ACTActionSet_C(half, cut.half_action);
    Float(EnemyBrain_mf_DeathTime) = Now();
    if (Int(EnemyBrain_mi_PaletteFx)) {
        PaletteOf(pelvis, cut.own_fx);
        PaletteOf(bone, cut.half_fx);
    }
    if (half) AI_EvalFunc_OBJStatusFlag200000Set_C(half, 0);
    Int(EnemyBrain_mi_SliceStep) = 3;
}

// Follows parameter 12 of the pelvis's palette effect. From 0.75 the time factors go back to
// normal, and clearing mi_PaletteFx keeps that from being repeated on later calls. At 1 the step
// becomes 4. The end of the animation layer does the same, so the death also finishes without a
// pelvis.
void Dissolve(OBJ_tdst_GameObject* o) {
    if (OBJ_tdst_GameObject* pelvis = Obj(EnemyBrain_mk_Pelvis)) {
        const float v = AI_EvalFunc_MDFPaletteFxParamGet_C(pelvis, 0, 12);
        if (Int(EnemyBrain_mi_PaletteFx) && v >= 0.75f) {
            EnemyBrain_fn_ResetTimeFactorsToNormal(o);
            Int(EnemyBrain_mi_PaletteFx) = 0;
        }
        if (v == 1.0f) {
            AI_EvalFunc_COLZDEFlagsSet_C(o, 0x20, 0);
            Int(EnemyBrain_mi_SliceStep) = 4;
        }
    }
    if (ebd::LayerEnded(o)) Int(EnemyBrain_mi_SliceStep) = 4;
}

}  // namespace

// The context makes the table come from the enemy's variables, while the bones are looked up on
// the body passed in, which may be the second half. Both inputs are checked before returning, so
// each bad one is reported.
void EnemyBrain_fn_HideShapeBones(OBJ_tdst_GameObject* enemy, int32_t selection, uint32_t body) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    bool valid = true;
    if (selection < 0 || selection >= EnemyBrain_C_ShapeSelections) {
        AI_DiagError("AI Error: Invalid Shape Selection");
        valid = false;
    }
    OBJ_tdst_GameObject* b = AI_pst_LiveObject(body);
    if (!b) {
        AI_DiagError("AI Error: Invalid Source Object");
        valid = false;
    }
    // The table has six selections: another one names no entries of it.
    if (!valid) return;
    for (int32_t i = 0; i < EnemyBrain_C_ShapeEntries; ++i) {
        // The table is flat, with the entries of a selection side by side: at four to a selection,
        // selection 3 reads indices 12 to 15. Entries of 0 or below are passed over.
        const int32_t bone = Elem<int32_t>(EnemyBrain_mi_ShapeBones_Data, i + selection * EnemyBrain_C_ShapeEntries);
        if (bone <= 0) continue;
        OBJ_tdst_GameObject* part = AI_EvalFunc_ANIBoneObjectGet_C(b, bone);
        if (!part) {
            AI_DiagError("AI Error: The Shape doed not owned the channel wanted");
            continue;
        }
        AI_EvalFunc_OBJStatusFlag200000Set_C(part, 1);
    }
}

// A step set by SetUp or Split is taken up on the next call, because the branch is already chosen
// by then. Step 4 is tested apart, so the enemy dies in the same call in which Dissolve ends.
int32_t EnemyBrain_trk_SliceDeath() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!o || !BrainVars()) return AI_C_CodeCompiledEnd;
    AI_ProcedureRefresh(g_refs, g_stamp);
    Int(EnemyBrain_mi_ActionDone) = 0;
    int32_t& step = Int(EnemyBrain_mi_SliceStep);
    if (step == 0) step = 1;
    if (step == 1) {
        SetUp(o);
    } else if (step == 2) {
        Split(o);
    } else if (step == 3) {
        Dissolve(o);
    }
    // Die also clears track 3, the one this function runs on.
    if (step == 4) EnemyBrain_fn_Die(o, 0);
    return AI_C_CodeCompiledEnd;
}
