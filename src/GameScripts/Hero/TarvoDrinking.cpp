/*
 * Starts and runs drinking, and runs the timed moves of a life upgrade. The start looks for water
 * under him, then for a source in front, stores the start, loop and end actions, and turns him
 * with one orient step that leads to the drinking track. That track acts at the end of each
 * animation: the item's flags tell it to sip, to finish or to return to movement. The source stays
 * in the held object from the start until that return. The upgrade track is separate and steps
 * through its moves by the time since the last one.
 */
#include "GameScripts/Hero/TarvoDrinking.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/LevelContent/IO_PickupCloud.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace tarvoedge;

namespace {

constexpr int32_t kGroundReport = 0x40;
constexpr int32_t kWaterElement = 53;
constexpr int32_t kSourceValue = 0x200000;
constexpr int32_t kHoldButton = 5;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

enum RefId { kCamera, kHoldEffect, kDrinkTrack, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Camera},
    {AI_REF_GameObject, Tarvo_C_Obj_EffectVisual},  // the hold effect
    {AI_REF_Function, Tarvo_C_Key_trk_Drinking},
};
AI_tdst_RefCache<kRefCount> g_start{kRefs, {}};
uint32_t g_start_stamp = 0xFFFFFFFFu;
// The track refreshes this cache through AI_TrackRefresh; g_start belongs to the start procedure
// and its stamp.
AI_tdst_RefCache<kRefCount> g_drink{kRefs, {}};

enum UpgradeRefId { kInterface, kVcr, kUpgradeCount };
const AI_tdst_KeyRef kUpgradeRefs[kUpgradeCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_GameInterfaceManager},
    {AI_REF_GameObject, Tarvo_C_Obj_VcrManager},
};
AI_tdst_RefCache<kUpgradeCount> g_upgrade{kUpgradeRefs, {}};

bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}

// A type-2 message to the camera: id, the hero as sender, the two vectors.
void TellCamera(uint32_t cached, OBJ_tdst_GameObject* hero, int32_t id, const MATH_tdst_Vector& a,
                const MATH_tdst_Vector& b) {
    if (OBJ_tdst_GameObject* camera = Loaded(cached))
        AI_EvalFunc_MSGSendFull_C(camera, 2, hero, nullptr, &a, &b, 0.0f, 0.0f, id, 0);
}

// One orient step to the place and sight, then the drinking track.
void TurnToDrink(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& at, const MATH_tdst_Vector& sight,
                 float duration, int32_t action, uint32_t track) {
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(hero, 0, &at, &sight, &kUp, duration, action, 0, ModelFunction(track), -2);
    Tarvo_fn_StartOrientToObject(hero, 0, 0);
}

bool StartAtWater(OBJ_tdst_GameObject* hero) {
    // The element is read only once the ground report is known to be there.
    if (!AI_EvalFunc_COLReportTest_C(hero, kGroundReport) ||
        AI_EvalFunc_COLReportElementShortGet_C(hero, kGroundReport) != kWaterElement)
        return false;
    // The track reads these three actions back, so the same code serves water and source.
    Int(Tarvo_mi_DrinkStartAction) = 378;
    Int(Tarvo_mi_DrinkLoopAction) = 379;
    Int(Tarvo_mi_DrinkEndAction) = 380;
    Int(Tarvo_mi_InteractionKind) = 1;
    Tarvo_fn_PutAwayWeapon(hero, 437);
    const MATH_tdst_Vector here = Position(hero);
    MATH_tdst_Vector facing = Sight(hero);
    // Something just ahead at head height: he drinks facing away from it.
    const MATH_tdst_Vector ahead = Add(Add(here, Scale(facing, 0.4f)), V(0.0f, 0.0f, 1.0f));
    // The five entries match the limit of 5 given to the search; change them together.
    uint32_t found[5] = {};
    if (AI_EvalFunc_COLObjectsSearch_C(hero, found, &ahead, 0.4f, -1, 0, 0, 2, 5) > 0) facing = Neg(facing);
    TurnToDrink(hero, here, facing, 0.4f, 378, g_start.aul_Values[kDrinkTrack]);
    TellCamera(g_start.aul_Values[kCamera], hero, 206, facing, here);
    return true;
}

bool StartAtSource(OBJ_tdst_GameObject* hero) {
    const MATH_tdst_Vector lo{-0.6f, -1.0f, 0.1f}, hi{0.6f, 0.0f, 1.5f};
    AI_EvalFunc_COLQueryBox_C(hero, 0, &lo, &hi);
    const MATH_tdst_Vector here = Position(hero);
    const MATH_tdst_Vector sight = Sight(hero);
    Hit best{0, -1};
    float best_distance = 10000.0f;
    MATH_tdst_Vector best_point{};
    // The smaller this angle, the more squarely he looks against the line's direction.
    const auto facing_angle = [&](const Hit& h) {
        const MATH_tdst_Vector reversed = Neg(h.Direction());
        return AI_EvalFunc_MATHVecAngle_C(&reversed, &sight);
    };
    for (int32_t i = 0; i < HitCount(0); ++i) {
        const Hit h{0, i};
        if (h.Kind() != 1 || h.Value() != kSourceValue) continue;
        const MATH_tdst_Vector c = h.ClosestTo(here);
        const float d = Length(Sub(c, here));
        // At the same distance the line that faces him more squarely wins.
        const bool tie = best.Valid() && AI_EvalFunc_MATHFloatEqual_C(d, best_distance, 0.01f);
        // With the best at 0.500, a line at 0.505 is a tie and wins only by a smaller angle, while
        // one at 0.480 wins on distance.
        if (tie ? facing_angle(h) < facing_angle(best) : d < best_distance) {
            best = h;
            best_distance = d;
            best_point = c;
        }
    }
    if (!best.Valid()) return false;
    OBJ_tdst_GameObject* source = best.Owner();
    source = source ? AI_pst_LiveObject(plat::ToEngineAddress(source)) : nullptr;
    if (!source) return false;
    Ref(Tarvo_mo_HeldObject) = plat::ToEngineAddress(source);
    float state = 0.0f;
    IO_PickupCloud_fn_fGetObjectState(source, &state);
    Int(Tarvo_mi_InteractionKind) = int32_t(std::lround(state));
    // Only state 0 is checked for a reserve. The held object is already set, so an empty source
    // has to clear it again before the refusal.
    if (Int(Tarvo_mi_InteractionKind) == 0) {
        float reserve = 0.0f;
        IO_PickupCloud_fn_fGetAmount(source, &reserve);
        if (reserve == 0.0f) {
            Ref(Tarvo_mo_HeldObject) = 0;
            return false;
        }
    }
    const MATH_tdst_Vector d = best.Direction();
    MATH_tdst_Vector at = NearestWithMargin(best_point, best.End(0), best.End(1), 0.5f);
    at.z = here.z;
    // He is put half a unit out from the line along its direction, at his own height, and looks
    // back against it: with direction (0, 1, 0) he stands 0.5 further in y with sight (0, -1, 0).
    at = Add(at, Scale(d, 0.5f));
    Int(Tarvo_mi_DrinkStartAction) = 375;
    Int(Tarvo_mi_DrinkLoopAction) = 376;
    Int(Tarvo_mi_DrinkEndAction) = 377;
    AI_EvalFunc_MSGSendId_C(source, 2, 206);
    Tarvo_fn_PutAwayWeapon(hero, 437);
    TurnToDrink(hero, at, Neg(d), 0.2f, 375, g_start.aul_Values[kDrinkTrack]);
    return true;
}

// A sip; whether he drinks on (the source not empty, life missing, the
// hold button held).
bool SipAndGoOn(OBJ_tdst_GameObject* me) {
    // The sip comes first, so letting go of the button does not cost him this one. The pad is not
    // asked when the source is empty or his life is full.
    int32_t empty = 0;
    Tarvo_fn_GainLifeFromObject(me, &empty);
    if (empty || Int(Tarvo_mi_Life) >= Int(Tarvo_mi_LifeMax)) return false;
    int32_t held = 0;
    Tarvo_fn_bIsButtonHeld(me, &held, Int(Tarvo_mi_PadId), kHoldButton);
    return held != 0;
}

// Does not leave the track: the end action is started here, and he returns to movement only when
// an item with flag 8 has ended.
void Finish(OBJ_tdst_GameObject* me) {
    if (OBJ_tdst_GameObject* effect = Loaded(g_drink.aul_Values[kHoldEffect]))
        AI_EvalFunc_OBJVisualFlagsSet_C(effect, 0x40000u, 0u);
    AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_DrinkEndAction));
    TellCamera(g_drink.aul_Values[kCamera], me, 207, V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 0.0f));
}

}  // namespace

// Water goes first; the source is searched only when the ground under him is not water.
void Tarvo_fn_bStartDrinking(OBJ_tdst_GameObject* hero, int32_t* started) {
    *started = 0;
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_start, g_start_stamp);
    if (!hero || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    *started = (StartAtWater(hero) || StartAtSource(hero)) ? 1 : 0;
}

int32_t Tarvo_trk_Drinking() {
    AI_TrackRefresh(g_drink);
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // Nothing is decided until the current animation has ended.
    if (!AI_EvalFunc_ANILayerEndFlagGet_C(me)) return AI_C_CodeCompiledEnd;
    const int32_t flags = AI_EvalFunc_ACTItemFlagsGet_C(me);
    // The order of the tests matters: 2 without 1 finishes with no sip, 1 or 4 takes a sip, and 8
    // is reached only with none of the others set. So flags 3 sip and flags 6 finish.
    if (flags & 2 && !(flags & 1)) {
        Finish(me);
    } else if (flags & (1 | 4)) {
        if (SipAndGoOn(me))
            AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_DrinkLoopAction));
        else
            Finish(me);
    } else if (flags & 8) {
        // The source may be gone by now, so it gets 207 only if it can still be found. The
        // reference is cleared either way.
        if (OBJ_tdst_GameObject* source = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject)))
            AI_EvalFunc_MSGSendId_C(source, 2, 207);
        Ref(Tarvo_mo_HeldObject) = 0;
        Tarvo_fn_TransitionToMovement(me, 0, -2, 0, 0);
        return EndFrame();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_LifeUpgrade() {
    AI_TrackRefresh(g_upgrade);
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // The first two moves restart this clock when they end, so each limit below counts from its
    // own move.
    const float since = Now() - Float(Tarvo_mf_LifeUpTime);
    switch (Int(Tarvo_mi_MoveId)) {
        case 2401:
            if (since < 1.0f) break;
            Float(Tarvo_mf_LifeUpTime) = Now();
            // He is first filled up to the old maximum; the raise waits for the next move.
            Int(Tarvo_mi_Life) = Int(Tarvo_mi_LifeMax);
            if (OBJ_tdst_GameObject* gim = Loaded(g_upgrade.aul_Values[kInterface])) {
                GameInterfaceManager_fn_Refresh(gim, 1);
                GameInterfaceManager_fn_StartFadeIn(gim, 0.5f);
            }
            Int(Tarvo_mi_MoveId) = 2402;
            break;
        case 2402:
            if (since < 2.0f) break;
            // A maximum of 200 becomes 215, while 240 becomes 250, as the cap cuts the last 5.
            // Life is then filled to the new maximum.
            Int(Tarvo_mi_LifeMax) = std::min(Int(Tarvo_mi_LifeMax) + 15, 250);
            Int(Tarvo_mi_Life) = Int(Tarvo_mi_LifeMax);
            Float(Tarvo_mf_LifeUpTime) = Now();
            Int(Tarvo_mi_MoveId) = 2403;
            break;
        case 2403:
            if (since < 1.5f) break;
            if (OBJ_tdst_GameObject* vcr = Loaded(g_upgrade.aul_Values[kVcr])) VCR_Manager_fn_SetRewindLock(vcr, 0.5f);
            // Pad input is switched on before the change to movement, in the same pass.
            Int(Tarvo_mb_PadInputEnabled) = 1;
            Tarvo_fn_TransitionToMovement(me, 0, -2, 0, 0);
            return EndFrame();
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}
