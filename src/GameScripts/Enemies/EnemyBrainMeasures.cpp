/*
 * Turns what the enemy knows of its target and surroundings into the smoothed or banded values
 * kept in its variables. The two averages share Shift, which moves a five-sample history on by
 * one. UpdateLayoutSlot has the director compute a layout, then ReadLayoutPlace copies the result
 * and SetLayoutBands sorts it; the bands read the ratios just copied, so that order matters. The
 * enemy functions open a context on the enemy and check its variables before touching them;
 * ReadLayoutPlace does neither and relies on its caller for both.
 */
#include "GameScripts/Enemies/EnemyBrainMeasures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"

using namespace enemybrain;

namespace {

bool BrainVars() { return HasVarsOfSize(EnemyBrain_C_VarBufferSize); }

constexpr int32_t kHistory = 5;
constexpr int32_t kAllies = 20;

// Shifts the history down (oldest first) and keeps the newest at the end;
// returns the sum of the four older samples.
MATH_tdst_Vector Shift(int32_t data, const MATH_tdst_Vector& newest) {
    // Each slot is overwritten before it is added, so the oldest sample is already gone from the
    // sum. With x values 1, 2, 3, 4, 5 and a newest of 6, the history becomes 2, 3, 4, 5, 6 and
    // the sum is 14.
    MATH_tdst_Vector sum{0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < kHistory - 1; ++i) {
        MATH_tdst_Vector& slot = Elem<MATH_tdst_Vector>(data, i);
        slot = Elem<MATH_tdst_Vector>(data, i + 1);
        sum = {sum.x + slot.x, sum.y + slot.y, sum.z + slot.z};
    }
    Elem<MATH_tdst_Vector>(data, kHistory - 1) = newest;
    return sum;
}

}  // namespace

void EnemyBrain_fn_AverageTargetOffset(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* offset) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !offset) return;
    // Height is dropped before Shift stores the sample, so the history, the mean and the caller's
    // own vector are all flat.
    offset->z = 0.0f;
    const MATH_tdst_Vector older = Shift(EnemyBrain_mav_TargetOffsetHistory_Data, *offset);
    const MATH_tdst_Vector sum{older.x + offset->x, older.y + offset->y, older.z + offset->z};
    // The factor is one over kHistory, written out, so a change of the history's length must
    // change it here and in AverageTargetSpeed. An older sum of 14 and a newest 6 give a mean of
    // 4.
    Vec(EnemyBrain_mv_MeanTargetOffset) = Scale(sum, 0.2f);
    // This is the length of the mean, not the mean of the lengths: offsets on opposite sides of
    // the enemy cancel out.
    Float(EnemyBrain_mf_MeanTargetDistance) = Length(Vec(EnemyBrain_mv_MeanTargetOffset));
}

void EnemyBrain_fn_AverageTargetSpeed(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* speed) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !speed) return;
    // The newest sample is kept but not counted: a fifth of the four before.
    Vec(EnemyBrain_mv_MeanTargetSpeed) = Scale(Shift(EnemyBrain_mav_TargetSpeedHistory_Data, *speed), 0.2f);
}

void enemybrain::ReadLayoutPlace(OBJ_tdst_GameObject* director) {
    MATH_tdst_Vector at{}, origin{};
    ActorDirector_fn_vGetLayoutTargetPos(director, &at);
    ActorDirector_fn_vGetLayoutOrigin(director, &origin);
    // The destination is the midpoint between the layout's target position and its origin.
    Vec(EnemyBrain_mv_LayoutDestination) = Scale({at.x + origin.x, at.y + origin.y, at.z + origin.z}, 0.5f);
    float lateral = 0.0f, depth = 0.0f, extra = 0.0f;
    ActorDirector_fn_fGetLayoutLateralRatio(director, &lateral);
    ActorDirector_fn_fGetLayoutDepthRatio(director, &depth);
    ActorDirector_fn_fGetLayoutExtra(director, &extra);
    Float(EnemyBrain_mf_LayoutLateral) = lateral;
    // The ratio is re-centred so that 0.5 becomes 0: a ratio of 0.1 is kept as -0.4. Its sign then
    // goes onto the distance below, which tells the two sides of the middle apart.
    Float(EnemyBrain_mf_LayoutDepth) = depth - 0.5f;
    const float distance = Length(Sub(Vec(EnemyBrain_mv_Position), Vec(EnemyBrain_mv_LayoutDestination)));
    Float(EnemyBrain_mf_LayoutSignedDistance) = AI_EvalFunc_MATHSign_C(Float(EnemyBrain_mf_LayoutDepth)) * distance;
    Float(EnemyBrain_mf_LayoutExtra) = extra;
}

void EnemyBrain_fn_UpdateLayoutSlot(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    OBJ_tdst_GameObject* target = AI_pst_LiveObject(Ref(EnemyBrain_mo_Target));
    if (!target) return;
    OBJ_tdst_GameObject* director = ebd::Director();
    MatrixLayout_ComputeLayout(director, target, AI_pst_LiveObject(Ref(EnemyBrain_mo_Me)), 63);
    int32_t slot = -1;
    ActorDirector_fn_iGetLayoutSlot(director, &slot);
    Int(EnemyBrain_mi_LayoutSlot) = slot;
    // Without a slot the destination is the enemy's own position, moved by 0.0001 of the away
    // vector. The ratios and bands keep their values from the last layout that gave a slot.
    if (slot == -1) {
        Vec(EnemyBrain_mv_LayoutDestination) =
            Sub(Vec(EnemyBrain_mv_Position), Scale(Vec(EnemyBrain_mv_AwayFromTarget), -0.0001f));
        return;
    }
    enemybrain::ReadLayoutPlace(director);
    EnemyBrain_fn_SetLayoutBands(enemy);
}

void EnemyBrain_fn_SetLayoutBands(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    // A band is the upper limit of the range the ratio falls in, and -1 means none. The limits are
    // exclusive, so a depth of exactly 0.2 gets band 0.35.
    float depth_band = -1.0f, lateral_band = -1.0f;
    const float depth = std::fabs(Float(EnemyBrain_mf_LayoutDepth));
    if (depth < 0.2f) {
        depth_band = 0.2f;
    } else if (depth < 0.35f) {
        depth_band = 0.35f;
    } else if (depth < 9999.0f) {
        depth_band = 9999.0f;
    }
    const float lateral = std::fabs(Float(EnemyBrain_mf_LayoutLateral));
    // The lateral band depends on the depth band found above. A lateral of 0.1 gets 0.2 only
    // beside depth band 0.2 and on a non-zero draw. A lateral of 0.25 gets 0.35 outright beside
    // depth band 0.2, on a draw beside 0.35, and -1 beside 9999.
    if (lateral < 0.2f) {
        if (depth_band == 0.2f && AI_EvalFunc_MATHRandInt_C(0, 2) != 0) lateral_band = 0.2f;
    } else if (lateral < 0.35f) {
        if (depth_band == 0.2f || (depth_band == 0.35f && AI_EvalFunc_MATHRandInt_C(0, 2) != 0)) lateral_band = 0.35f;
    } else if (lateral < 9999.0f) {
        lateral_band = 9999.0f;
    }
    Float(EnemyBrain_mf_DepthBand) = depth_band;
    Float(EnemyBrain_mf_LateralBand) = lateral_band;
}

void EnemyBrain_fn_CollectAllies(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    Int(EnemyBrain_mi_AllyAtOwnPosition) = 0;
    const int32_t before = std::clamp(Int(EnemyBrain_mi_AllyCount), 0, kAllies);
    // The old entries are wiped first, so a shorter new list leaves no stale references behind its
    // end. The clamp keeps a bad count from writing outside the list.
    for (int32_t i = 0; i < before; ++i) Elem<uint32_t>(EnemyBrain_mao_Allies_Data, i) = 0;
    const int32_t ally_bit = Int(EnemyBrain_mi_Team) == 1 ? 2 : 1;
    // The collection may find more than the list holds: it fills a buffer
    // of its own, and the 20 nearest go into the list.
    std::vector<uint32_t> found(AI_C_MaxCollected);
    const int32_t n = std::clamp(AI_EvalFunc_COLObjectsCollectZDE_C(enemy, found.data(), 2, ally_bit, 0, 1), 0,
                                 int32_t(AI_C_MaxCollected));
    if (n >= kAllies) AI_DiagError("Communication Stack is too small for the current number of allied");
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    const uint32_t self = RefOf(enemy);
    std::vector<std::pair<float, uint32_t>> allies;
    for (int32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* o = AI_pst_LiveObject(found[i]);
        if (!o || found[i] == self) continue;
        const MATH_tdst_Vector d = Sub(Position(o), here);
        allies.push_back({Dot(d, d), found[i]});
    }
    // Squared distances order the same way as distances, so no root is needed. Up to 20 allies
    // stay in the order they were collected; the list is sorted only when some must be dropped.
    if (int32_t(allies.size()) > kAllies) {
        std::stable_sort(allies.begin(), allies.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        allies.resize(kAllies);
    }
    const int32_t count = int32_t(allies.size());
    Int(EnemyBrain_mi_AllyCount) = count;
    int32_t at_own = 0;
    for (int32_t i = 0; i < count; ++i) {
        Elem<uint32_t>(EnemyBrain_mao_Allies_Data, i) = allies[i].second;
        Elem<int32_t>(EnemyBrain_mab_AllyFlags_Data, i) = 1;
        Elem<float>(EnemyBrain_maf_AllySeenTime_Data, i) = Now();
        const MATH_tdst_Vector p = Position(AI_pst_LiveObject(allies[i].second));
        if (AI_VecEqual(&p, &here)) ++at_own;
    }
    if (at_own > 0) Int(EnemyBrain_mi_AllyAtOwnPosition) = 1;
}
