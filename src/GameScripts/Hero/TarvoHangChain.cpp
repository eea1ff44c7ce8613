#include "GameScripts/Hero/TarvoHangChain.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoFeetEdge.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"

using namespace tarvoedge;

namespace {

// Indices into kChainRefs and into the caches built on it, so both lists must keep the same order.
enum : int { kRefGlobal, kRefHangTrack, kRefLedgeTrack, kRefCount };
const AI_tdst_KeyRef kChainRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_Function, Tarvo_C_Key_trk_Hang},
    {AI_REF_Function, Tarvo_C_Key_trk_LedgeShimmy},
};
AI_tdst_RefCache<kRefCount> g_chain{kChainRefs, {}};
// Same keys as g_chain but refreshed by Tarvo_trk_LedgeLanding alone, so neither track depends on
// the other having run. The ledge track is read from here, the Global object and the hang track
// from g_chain.
AI_tdst_RefCache<kRefCount> g_landing{kChainRefs, {}};

const AI_tdst_KeyRef kMarkerRefs[] = {{AI_REF_GameObject, Tarvo_C_Obj_MarkerDD}};
AI_tdst_RefCache<1> g_below{kMarkerRefs, {}};
uint32_t g_below_stamp = 0xFFFFFFFFu;

const AI_tdst_KeyRef kBumpRefs[] = {{AI_REF_SoundEvent, 0xF00F0011u}};
AI_tdst_RefCache<1> g_bump{kBumpRefs, {}};
uint32_t g_bump_stamp = 0xFFFFFFFFu;
// The two bump procedures share the g_bump cache but each refreshes it with a stamp of its own.
uint32_t g_stumble_stamp = 0xFFFFFFFFu;

// Bit 31, or'ed into an action number. The chain adds it just when the next action equals the
// running one (348 after 348), and both bumps add it to 399.
constexpr int32_t kForced = int32_t(0x80000000u);
constexpr int32_t kWallReport = 0x80;
constexpr float kQuarterPi = 0.785398f;

bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }

// The Global object's variables, when it is loaded.
AI_Instance* GlobalTables() {
    // Reads g_chain, so the track must refresh that cache before calling this.
    OBJ_tdst_GameObject* global = Loaded(g_chain.aul_Values[kRefGlobal]);
    AI_Instance* vars = global ? AI_pst_GetInstance(global) : nullptr;
    return vars && vars->pc_VarsBuffer ? vars : nullptr;
}

void FallWith(OBJ_tdst_GameObject* me, int32_t action) { Tarvo_fn_TransitionToJump(me, action, 0, 0, -2, 0, 0, 0); }

// The chain's next action by the current one (0: none).
int32_t ChainNext(int32_t action, bool held) {
    // With the button, 152 goes 349, 350, 348 and then repeats 348. Without it, 348 winds down
    // through 351 and 352 to 152, where 0 leaves the action as it is. Pressing during the
    // wind-down rejoins the upper part: 351 goes to 350, 352 to 349.
    switch (action) {
        case 348: return held ? 348 : 351;
        case 349: return 350;
        case 350: return 348;
        case 351: return held ? 350 : 352;
        case 352: return held ? 349 : 152;
        case 354: return held ? 0 : 152;
        case 355: return 348;
        case 152:
        case 353: return held ? 349 : 0;
        default: return 0;
    }
}

// The common end of the bumps: stopped, facing the wall, stamped.
void Bumped(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& d) {
    // Callers must have refreshed g_bump, whose sound event is played here. d points from the wall
    // towards the hero, hence the negation when he is turned.
    Vec(Tarvo_mv_DesiredDir) = V(0.0f, 0.0f, 0.0f);
    AI_EvalFunc_SNDEventPlay_C(me, 2, g_bump.aul_Values[0]);
    Stop(me);
    Face(me, Neg(d));
    Float(Tarvo_mf_WallBumpTime) = Now();
}
int32_t BumpTransition(OBJ_tdst_GameObject* me) {
    // Reads the action still running, so it has to be evaluated before 399 is set; both callers do
    // so by passing it as an argument of that very call.
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    return action == 391 || action == 394 || !AI_EvalFunc_ACTNextItemFlagsTest_C(me, 0x1000) ? 73 : 74;
}

}  // namespace

int32_t Tarvo_trk_HangActionChain() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!me || !AI_gpst_CurrentInstance) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_chain);
    const int32_t pad = Int(Tarvo_mi_PadId);
    const bool pad_ok = pad >= 0 && pad < Global_C_PadCount;
    AI_Instance* global = GlobalTables();
    // Without the Global object or with a pad index out of range the magnitude is 0, which
    // switches off each stick test below, as they all ask for more than 0.25.
    const float m = global && pad_ok ? Elem<float>(global, Global_maf_StickMagnitude_Data, pad) : 0.0f;
    float raw = 0.0f;
    Tarvo_fn_fGetStickAngle(me, &raw, 0);
    // The sign is dropped, so left and right count alike and one range covers both sides.
    const float a = std::fabs(raw);
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, 3);
    const MATH_tdst_Vector b = bone ? Position(bone) : Position(me);
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    const int32_t item = AI_EvalFunc_ACTCurrentItemGet_C(me);
    const bool ended = AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0;
    // Item number at which a requested drop takes place, 1 or 2; -1 when none is pending. It lives
    // in the hero's variables because the wait spans several passes.
    int32_t& grab_ref = Int(Tarvo_mi_GrabRef);
    // 1. A drop waits for its item.
    if (grab_ref != -1) {
        // Item 1 drops with 356, item 2 with 357. The request is cleared before the fall so that
        // it can't fire again on a later visit to this track.
        if ((action == 348 || action == 351) && item == grab_ref) {
            const int32_t drop = grab_ref == 1 ? 356 : 357;
            grab_ref = -1;
            FallWith(me, drop);
            return EndFrame();
        }
        // The awaited item is only accepted in 348 or 351, so an ended item with flag 4 is led
        // into 348 while the request stays pending.
        if (ItemFlag(me, 4) && ended) {
            AI_EvalFunc_ACTActionSet_C(me, 348);
            return EndFrame();
        }
        // While a drop is pending, stick, buttons and chain are all ignored.
        return AI_C_CodeCompiledEnd;
    }
    // 2. The jump button, from the Global's press times.
    const float pressed = global && pad_ok
                              ? Elem<float>(global, Global_maf_ButtonPressTimes_Data, 0 + pad * Global_C_ButtonCount)
                              : -1000.0f;
    // A press counts for 0.3 s, so one made slightly early still works. Flags 4 and 0x10 postpone
    // the drop to item 1 or 2; flags 0x20 and 0x40 block the immediate jump, and the pass then
    // goes on to the stick.
    if (global && pad_ok && Now() - pressed < 0.3f) {
        if (ItemFlag(me, 4)) {
            grab_ref = 1;
            return AI_C_CodeCompiledEnd;
        }
        if (ItemFlag(me, 0x10)) {
            grab_ref = 2;
            return AI_C_CodeCompiledEnd;
        }
        if (!ItemFlag(me, 0x20) && !ItemFlag(me, 0x40)) {
            // The jump's direction is the movement of bone 3 since its position was last stored in
            // slot 0, which is why the chain step and step 9 both store it. The norm is left alone
            // when there was no movement.
            const MATH_tdst_Vector v = Sub(b, Elem<MATH_tdst_Vector>(Tarvo_mav_AnchorPositions_Data, 0));
            AI_EvalFunc_DYNSpeedSet_C(me, &v);
            const float n = FrameTime() * 1000.0f * Length(v);
            if (!AI_EvalFunc_MATHIsZero_C(n)) AI_EvalFunc_DYNSpeedNormSet_C(me, n);
            FallWith(me, 59);
            return EndFrame();
        }
    }
    // 3. The stick drops him off some items.
    if (m > 0.25f && item != Int(Tarvo_mi_LastBlendItem) && (action == 348 || action == 351)) {
        // For example, an angle of 0.5 on item 1 gives 356, and 1.5 on item 2 gives 357; the other
        // pairings do nothing.
        if (a < 0.785385f && item == 1) {
            FallWith(me, 356);
            return EndFrame();
        }
        if (a > 0.785385f && a < 2.356155f && item == 2) {
            FallWith(me, 357);
            return EndFrame();
        }
    }
    // 4.
    Int(Tarvo_mi_LastBlendItem) = item;
    if (ItemFlag(me, 0x20) && m > 0.25f) {
        AI_EvalFunc_ACTActionSet_C(me, 355);
        return EndFrame();
    }
    // 5.
    int32_t held = 0;
    Tarvo_fn_bIsButtonHeld(me, &held, pad, 3);
    // Latched, not copied: a short press in the middle of an item is remembered until the chain
    // spends it.
    if (held) Int(Tarvo_mb_HangButton5) = 1;
    // 6.
    if (!(!ended && ItemFlag(me, 1))) {
        // 7. Back to the hang, or the turn away.
        if (m > 0.25f && (action == 152 || action == 353)) {
            // Sideways, such as 1.57, returns to the hang track; backwards, such as 3.0, starts
            // 354. Within a quarter pi of straight ahead neither applies and the chain decides.
            if (a > kQuarterPi && a < 3.0f * kQuarterPi) {
                Tarvo_fn_GoToMove(me, ModelFunction(g_chain.aul_Values[kRefHangTrack]), 152, 7, 1073);
                // Both are shared with the hang track and are cleared so that it doesn't resume
                // with values from an earlier hang.
                Int(Tarvo_mi_ShimmyDirection) = 0;
                Int(Tarvo_mb_HangSettled) = 0;
                return EndFrame();
            }
            if (a > 3.0f * kQuarterPi) {
                AI_EvalFunc_ACTActionSet_C(me, 354);
                return EndFrame();
            }
        }
        // 8. The chain.
        if (ItemFlag(me, 0x20)) return AI_C_CodeCompiledEnd;
        const bool button = Int(Tarvo_mb_HangButton5) != 0;
        const int32_t next = ChainNext(action, button);
        if (next) {
            // The press is spent here and not on every step, so a single press at 152 carries
            // through 349 and 350 to 348. To repeat 348 the button must be held or pressed again,
            // since the latch is refilled above on each pass that finds it down.
            if (action == 350 || action == 355 || (action == 348 && button)) Int(Tarvo_mb_HangButton5) = 0;
            AI_EvalFunc_ACTActionSet_C(me, next == action ? next | kForced : next);
            // Needed here as well because the return skips step 9; a jump on the next pass
            // measures from this position.
            Elem<MATH_tdst_Vector>(Tarvo_mav_AnchorPositions_Data, 0) = b;
            return EndFrame();
        }
    }
    // 9.
    Elem<MATH_tdst_Vector>(Tarvo_mav_AnchorPositions_Data, 0) = b;
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_LedgeLanding() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!me || !AI_gpst_CurrentInstance) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_landing);
    if (!AI_EvalFunc_ANILayerEndFlagGet_C(me)) return AI_C_CodeCompiledEnd;
    // The landing has two stages. When 206 ends, the event flag picks 208 or 207 and is consumed;
    // when that follow-up ends, the code below finishes the landing.
    if (AI_EvalFunc_ACTCurrentActionGet_C(me) == 206) {
        AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mb_Event700) ? 208 : 207);
        Int(Tarvo_mb_Event700) = 0;
        return EndFrame();
    }
    Tarvo_fn_StartModeBlend(me, 1, -1.0f, 0.0f);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
    AI_EvalFunc_ACTActionSet_C(me, 197);
    Tarvo_fn_SetAttachedActionMode(me, 4, 0, 3.0f);
    const MATH_tdst_Vector pos = Position(me);
    const MATH_tdst_Vector probe = Add(Add(pos, V(0.0f, 0.0f, 0.5f)), Scale(Sight(me), 0.2f));
    Tarvo_fn_ProbeGroundMaterial(me, &probe, 1);
    Tarvo_fn_LandingDust(me, &pos, 1.5f);
    // The track changes only if the function resolves; the action has already been set to 197
    // either way.
    if (AI_Function* ledge = ModelFunction(g_landing.aul_Values[kRefLedgeTrack])) AI_EvalFunc_AITrackCurChange_C(ledge);
    return EndFrame();
}

int32_t Tarvo_trk_ProbeSideLanding() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!me || !AI_gpst_CurrentInstance) return AI_C_CodeCompiledEnd;
    MATH_tdst_Vector& result = Vec(Tarvo_mv_SideLandingPoint);
    // Cleared before any test, so a null vector tells the reader that no landing was found,
    // whichever ray failed.
    result = V(0.0f, 0.0f, 0.0f);
    const float x = Vec(Tarvo_mv_StickRaw).x;
    // A stick at rest points to neither side.
    if (x == 0.0f) return AI_C_CodeCompiledEnd;
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(me, &z);
    // The probe walks one unit up, one to the side, half a unit back, then up to 1.5 down. With
    // his axes along the world's and his origin at 0, it ends above (1, -0.5) and accepts a
    // surface between heights 1 and -0.5.
    MATH_tdst_Vector p = Add(Position(me), z);
    const MATH_tdst_Vector side = Normalised(Horizontal(ToWorld(me, V(x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f))));
    const MATH_tdst_Vector back = Scale(Normalised(Horizontal(ToWorld(me, V(0.0f, -0.5f, 0.0f)))), 0.5f);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.5f};
    // A direction without horizontal length can't be normalised, and a ray of no length would
    // prove nothing.
    if (IsNull(side) || IsNull(back)) return AI_C_CodeCompiledEnd;
    // This ray and the next must hit nothing: an obstacle on the way means he couldn't pass there.
    if (AI_EvalFunc_COLRayCast_C(me, &p, &side, -1, 0, 0, 1)) return AI_C_CodeCompiledEnd;
    p = Add(p, side);
    if (AI_EvalFunc_COLRayCast_C(me, &p, &back, -1, 0, 0, 1)) return AI_C_CodeCompiledEnd;
    p = Add(p, back);
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(me, &p, &down, -1, 0, 0, 1);
    // The object he is holding is no landing place, so a hit on it leaves the result null.
    if (hit && hit != AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject))) AI_EvalFunc_COLRayHitPointGet_C(me, &result);
    return AI_C_CodeCompiledEnd;
}

// Returns the value of the chosen edge and leaves its grab point in Tarvo_mv_GrabPoint, which
// becomes the far point when no edge qualifies. Without a hero or a current instance the grab
// point keeps its old content.
void Tarvo_fn_iFindGrabPointBelow(OBJ_tdst_GameObject* hero, int32_t* value) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_below, g_below_stamp);
    *value = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    const MATH_tdst_Vector pos = Position(hero);
    const MATH_tdst_Vector sight = Sight(hero);
    // 1. How far down the floor lies.
    float below = 9.0f;
    const MATH_tdst_Vector from = Add(pos, ToWorld(hero, V(0.0f, 0.1f, 0.0f)));
    const MATH_tdst_Vector ray{0.0f, 0.0f, -9.0f};
    if (AI_EvalFunc_COLRayCast_C(hero, &from, &ray, -1, 0, 0, 1)) {
        MATH_tdst_Vector hit{};
        AI_EvalFunc_COLRayHitPointGet_C(hero, &hit);
        // The 0.1 is slack for edges level with the floor: at height 10 with a floor at 7, below
        // is 3.1, so a grab point at 6.95 passes and one at 6.8 does not. With no floor hit, the
        // limit stays 9.
        below = pos.z - hit.z + 0.1f;
    }
    // 2. The highest edge within it that faces him.
    const MATH_tdst_Vector lo{-0.1f, -0.7f, -9.5f}, hi{0.1f, 0.5f, 0.5f};
    // A narrow column, 0.2 wide, reaching from half a unit above him to below the longest drop
    // considered.
    AI_EvalFunc_COLQueryBox_C(hero, 0, &lo, &hi);
    MATH_tdst_Vector best = FarPoint();
    int32_t best_value = 0;
    for (int32_t i = 0; i < HitCount(0); ++i) {
        const Hit h{0, i};
        if (h.Kind() != 1) continue;
        const int32_t v = h.Value();
        const MATH_tdst_Vector e0 = h.End(0), e1 = h.End(1);
        MATH_tdst_Vector c{};
        Tarvo_fn_vGetEdgeGrabPoint(hero, &c, &e0, &e1);
        if (IsFar(c)) continue;
        const MATH_tdst_Vector local = ToLocal(hero, Sub(c, pos));
        PlaceMarker(g_below.aul_Values[0], c);
        if (!(c.z < pos.z + 0.5f) || pos.z - c.z > below) continue;
        // Strictly higher, so of two edges at equal height the first one reported is kept.
        if (!IsFar(best) && !(c.z > best.z)) continue;
        // A two-sided edge can be taken from either side, so it is given the direction that passes
        // the facing test; others must point against his sight.
        const MATH_tdst_Vector facing = (v & kTwoSided) ? Neg(sight) : h.Direction();
        if (!(Dot(facing, Neg(sight)) > 0.0f)) continue;
        // Edges with any of the 0x3003 bits may lie up to 0.7 behind him, the others 0.3; ahead
        // the limit is 0.3 for both, tighter than the query box.
        const float near_side = (v & 0x3003) ? -0.7f : -0.3f;
        if (local.y < near_side || local.y > 0.3f) continue;
        best = c;
        best_value = v;
    }
    // The loop moves the marker to rejected candidates too, so it is put back on the winner.
    if (!IsFar(best)) PlaceMarker(g_below.aul_Values[0], best);
    Vec(Tarvo_mv_GrabPoint) = best;
    *value = best_value;
}

void Tarvo_fn_bBumpNearEdge(OBJ_tdst_GameObject* hero, int32_t* out) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_bump, g_bump_stamp);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    const MATH_tdst_Vector pos = Position(hero);
    AI_EvalFunc_COLQuerySphere_C(hero, 0, &pos, 0.5f);
    const Hit edge = Nearest(0, pos, kGrabbable);
    if (!edge.Valid()) return;
    const MATH_tdst_Vector d = edge.Direction();
    MATH_tdst_Vector normal{};
    // A wall report whose normal lies near the edge's direction cancels the bump, except for edges
    // with one of the 0x1000A bits, where the report isn't consulted.
    if (!(edge.Value() & 0x1000A) && AI_EvalFunc_COLReportNormalNearGet_C(hero, kWallReport, &d, 0.5f, &normal)) return;
    AI_EvalFunc_ACTActionSetWithTransition_C(hero, 399 | kForced, BumpTransition(hero), 16, 4);
    AI_EvalFunc_DYNFlagsSet_C(hero, 0, 0x40000000);
    Bumped(hero, d);
    *out = 1;
}

void Tarvo_fn_bStumbleOnEdge(OBJ_tdst_GameObject* hero, int32_t* out) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_bump, g_stumble_stamp);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    // The finder marks a found report with bit 31; only -1 means none.
    if (AI_EvalFunc_COLReportIndexFind_C(hero, 0x40, 0x80000) == -1) return;
    // The wall direction is invented: opposite his sight, turned by up to a quarter pi either way.
    // As Bumped faces him against it, an offset of 0.5 leaves him turned 0.5 from where he looked.
    const MATH_tdst_Vector d = TurnAboutZ(Neg(Sight(hero)), AI_EvalFunc_MATHRandFloat_C(-kQuarterPi, kQuarterPi));
    MATH_tdst_Vector normal{};
    // Tests the same random direction that is used below, so near a wall the outcome can differ
    // from one call to the next.
    if (AI_EvalFunc_COLReportNormalNearGet_C(hero, kWallReport, &d, 0.5f, &normal)) return;
    Tarvo_fn_TransitionToJump(hero, 399 | kForced, 0, 0, BumpTransition(hero), 16, 4, 0);
    Bumped(hero, d);
    *out = 1;
}
