/*
 * Picks the nearest column, pole or rope out of a collision query, decides at which height and on
 * which side he takes it, and starts one timed orient step that ends on the climb or the hold
 * track. Both grabs take the same path: choose a query record, take the nearest fitting hit,
 * refuse what does not suit, then store the held object, state 9 and the move. His behaviour state
 * on entry picks the entry action and its duration. Both share one reference cache, which each
 * refreshes before reading it.
 */
#include "GameScripts/Hero/TarvoColumnGrab.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoGeometry.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_rope.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace tarvoedge;

namespace {

// These index kColumnRefs and g_column.aul_Values, so their order and the table's have to stay the
// same.
enum : int { kRefMarker, kRefRumble, kRefRayList, kRefHero, kRefColumnTrack, kRefHoldTrack, kRefCount };
const AI_tdst_KeyRef kColumnRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager},
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_Function, Tarvo_C_Key_trk_ClimbPipe},
    {AI_REF_Function, Tarvo_C_Key_trk_HangColumnRope},
};
AI_tdst_RefCache<kRefCount> g_column{kColumnRefs, {}};
uint32_t g_column_stamp = 0xFFFFFFFFu;

// The first two name collision reports, the last three are line values tested on query hits.
// kGroundReport and kRope are both 0x40 but go to different functions, so they must not be
// interchanged.
constexpr int32_t kWallReport = 0x80;
constexpr int32_t kGroundReport = 0x40;
constexpr int32_t kColumn = 0x10;
constexpr int32_t kPole = 0x20;
constexpr int32_t kRope = 0x40;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

bool ReportMaterial(OBJ_tdst_GameObject* me, int32_t flag) {
    return AI_EvalFunc_COLReportIndexFind_C(me, kWallReport, flag) != -1 ||
           AI_EvalFunc_COLReportIndexFind_C(me, kGroundReport, flag) != -1;
}

void Rumble() {
    if (OBJ_tdst_GameObject* r = Loaded(g_column.aul_Values[kRefRumble]))
        PadRumbleManager_fn_AddPulse(r, 1, 0.1f, 140, 140);
}

float ItemDuration(OBJ_tdst_GameObject* me, int32_t action) { return AI_EvalFunc_ACTItemDurationGet_C(me, action, 0); }

// A two-unit ray down the column's side from above its top: free when it
// meets nothing but the hero.
bool SideFree(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& from, const MATH_tdst_Vector& axis) {
    // With the ray list not loaded the side counts as free, and the grab goes ahead untested.
    OBJ_tdst_GameObject* list = Loaded(g_column.aul_Values[kRefRayList]);
    if (!list) return true;
    const MATH_tdst_Vector ray = Scale(axis, -2.0f);
    OBJ_tdst_GameObject* skip = Loaded(g_column.aul_Values[kRefHero]);
    return AI_EvalFunc_COLRayCastList_C(list, &from, &ray, -1, 0, 0, 2, AI_EvalFunc_COLZDEFlagsGet_C(me),
                                        skip ? skip : me) == nullptr;
}

// The ray below a column's foot starts inside the column's own body, which
// does not count.
bool NothingBelow(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray,
                  OBJ_tdst_GameObject* column) {
    if (OBJ_tdst_GameObject* list = Loaded(g_column.aul_Values[kRefRayList]))
        return AI_EvalFunc_COLRayCastList_C(list, &from, &ray, -1, 0, 0, 2, AI_EvalFunc_COLZDEFlagsGet_C(me),
                                            column) == nullptr;
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 2);
    return !hit || hit == column;
}

// The side of the column he takes: a free one along or against d, as a unit
// horizontal vector (null when both sides are blocked).
MATH_tdst_Vector GrabSide(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& c, MATH_tdst_Vector d,
                          const MATH_tdst_Vector& axis) {
    // The caller takes his sight from this side, so a null side ends in a null sight and the grab
    // is refused.
    MATH_tdst_Vector side{};
    Tarvo_fn_vGetColumnGrabSide(me, &side, &c, &d, &axis);
    return Normalised(Horizontal(side));
}

void SetSoundParam(OBJ_tdst_GameObject* me, const Hit& hit) {
    if (me->pst_Extended && me->pst_Extended->pst_Sound) RUXA_SetObjectSoundParam(me, uint32_t(hit.Data()));
}

void StartOrient(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& p, const MATH_tdst_Vector& g, float duration,
                 int32_t action, int track) {
    Tarvo_fn_StopSecondaryAction222(me);
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &p, &g, &kUp, duration, action, 0,
                                            ModelFunction(g_column.aul_Values[track]), -2);
    Tarvo_fn_StartOrientToObject(me, 1, 1);
    Tarvo_fn_StartModeBlend(me, 0, 10.0f, 0.0f);
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
}

// The record to read: its own query when the surface under or beside him
// says so, else the caller's record (-1 and -2: none).
int32_t QueryRecord(OBJ_tdst_GameObject* me, bool own, float radius, int32_t record) {
    // His own query overwrites record 0, even when the caller filled it. A result of -1 means
    // there is nothing to read; callers test it before asking for the hit count.
    if (own) {
        const MATH_tdst_Vector centre{0.0f, 0.0f, 0.8f};
        AI_EvalFunc_COLQueryLocalSphere_C(me, 0, &centre, radius);
        return 0;
    }
    return record == 0 || record == 1 ? record : -1;
}

}  // namespace

// The vectors: e0 and e1 are the column's foot and top, c its point nearest to him, h the height
// above the foot, d the side he will be on and g the sight he ends with. The state branches only
// adjust h, d, g, the action and the duration; the common end turns them into the place p. A
// return before that end leaves *out at 0.
void Tarvo_fn_bGrabNearbyColumn(OBJ_tdst_GameObject* hero, int32_t* out, int32_t record) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_column, g_column_stamp);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    OBJ_tdst_GameObject* me = hero;
    // 1-2. The nearest column.
    const int32_t n = QueryRecord(me, ReportMaterial(me, 8), 1.2f, record);
    if (n < 0 || HitCount(n) == 0) return;
    const MATH_tdst_Vector pos = Position(me);
    Hit hit = Nearest(n, pos, kColumn);
    if (!hit.Valid()) return;
    OBJ_tdst_GameObject* object = hit.Owner();
    const int32_t state = Int(Tarvo_mi_BehaviourState);
    // In state 4 the column he still has as held object is refused, and no farther one is tried.
    if (state == 4 && object && plat::ToEngineAddress(object) == Ref(Tarvo_mo_HeldObject)) return;
    // Orienting the hit along up makes end 0 the foot and end 1 the top; the heights below depend
    // on it.
    AI_EvalFunc_COLQueryHitOrient_C(n, hit.i, &kUp);
    const MATH_tdst_Vector e0 = hit.End(0), e1 = hit.End(1);
    const float length = Length(Sub(e1, e0));
    const MATH_tdst_Vector axis = Normalised(Sub(e1, e0));
    const MATH_tdst_Vector c = hit.ClosestTo(pos);
    const float radius = AI_EvalFunc_COLQueryRadiusGet_C(n, hit.i);
    // 3. Nothing between his chest and the column.
    const MATH_tdst_Vector chest = Add(pos, kUp);
    // The ray runs from one unit above his position to 0.2 above the nearest point. Meeting the
    // column's own object does not block him.
    const MATH_tdst_Vector ray = Sub(Add(c, V(0.0f, 0.0f, 0.2f)), chest);
    OBJ_tdst_GameObject* blocker = AI_EvalFunc_COLRayCast_C(me, &chest, &ray, -1, 0, 0, 1);
    if (blocker && blocker != object) return;
    // 4.
    float h = std::round(Length(Sub(c, e0)) / 0.5f) * 0.5f;
    const MATH_tdst_Vector facing = Normalised(Horizontal(Sight(me)));
    MATH_tdst_Vector t = Normalised(Horizontal(Sub(c, pos)));
    const bool in_front = Dot(t, facing) >= 0.0f;
    MATH_tdst_Vector d = Normalised(Horizontal(hit.Direction()));
    // A line without a horizontal direction gives no side, so the direction from the column to him
    // is used. The next test turns d to his side of the column.
    if (IsNull(d)) d = Neg(t);
    if (Dot(d, Sub(pos, c)) < 0.0f) d = Neg(d);
    // h is in half-unit steps by now. On a column 5 long, 3.2 above the foot became 3.0 and is not
    // near the top, while 3.3 became 3.5 and is.
    const bool near_top = h > length - 2.0f;
    MATH_tdst_Vector g = Neg(d);
    // 5.
    int32_t action = 306;
    float duration = 0.1f;
    if (state == 7) {
        if (!(Float(Tarvo_mf_StickMagnitude) > 0.25f)) return;
        const MATH_tdst_Vector r = TurnAboutZ(facing, -Float(Tarvo_mf_StickAngle));
        if (Dot(t, r) < 0.0f) return;
        // g must lie within 45 degrees of his facing or of its opposite; at 90 degrees the column
        // is refused.
        const float a = Angle(facing, g);
        if (a > kPi / 4.0f && a < 3.0f * kPi / 4.0f) return;
        if (!(Length(Sub(c, pos)) < 1.0f)) return;
        // The sign of the dot product turns g to the half he already faces: at 150 degrees it is
        // about -0.87, so g is reversed, and d follows to the other side.
        g = Normalised(Scale(g, Dot(facing, g)));
        d = Neg(g);
        if (Int(Tarvo_mi_HangIdleAction) == 152) h += 0.5f;
    } else if (state == 4 || state == 5) {
        // The foot goes before the top: on a column 2.2 long, h 0.5 counts as near the top but
        // still takes the branch for the foot.
        if (h > 0.5f && near_top) {
            const bool near_free = SideFree(me, Add(e1, Scale(d, 0.5f)), axis);
            const bool far_free = SideFree(me, Sub(e1, Scale(d, 0.5f)), axis);
            if (!near_free && !far_free) {
                AI_DiagError("No room in front or in back... panicking!!!");
                return;
            }
            if (in_front) {
                if (near_free) {
                    h = length - 2.0f;
                    duration = 0.2f;
                } else {
                    h = length - 0.5f;
                    // Only d is reversed. With action 295 d and g are the same vector in each
                    // branch, so his sight points away from the column; with the other actions
                    // they are opposite.
                    d = Neg(d);
                    action = 295;
                    duration = ItemDuration(me, action);
                }
            } else {
                if (!near_free) return;
                h = length - 0.5f;
                g = Neg(g);
                action = 295;
                duration = ItemDuration(me, action);
            }
        } else {
            if (!(h > 0.5f)) {
                const MATH_tdst_Vector from = Add(e0, V(0.0f, 0.0f, 0.5f));
                const MATH_tdst_Vector down{0.0f, 0.0f, -1.5f};
                const bool free = NothingBelow(me, from, down, object);
                // After the rounding h is 0 or 0.5 here: state 4 accepts both, state 5 only 0. He
                // then goes one unit below the foot.
                if (free && (state == 4 || h <= 0.1f)) {
                    h = -1.0f;
                    action = 310;
                }
            }
            d = GrabSide(me, c, d, axis);
            g = Neg(d);
        }
        Rumble();
    } else {
        // Without button 0 the stick must be pushed at least a quarter, within 45 degrees of
        // straight ahead, and the column must lie within 45 degrees of his facing. Pressing the
        // button widens that last limit to 80 degrees (cosine 0.173648) and leaves the stick out.
        if (!tarvobuttons::JustPressed(me, 0)) {
            if (!(Float(Tarvo_mf_StickMagnitudeSmooth) >= 0.25f) || !(Dot(t, facing) >= 0.707107f) ||
                !(std::fabs(Float(Tarvo_mf_StickAngleSmooth)) <= kPi / 4.0f))
                return;
        } else if (!(Dot(t, facing) >= 0.173648f)) {
            return;
        }
        if (!near_top) {
            action = 305;
            PlaceMarker(g_column.aul_Values[kRefMarker], c);
            d = GrabSide(me, c, d, axis);
            g = Neg(d);
        } else {
            h = length - 0.5f;
            action = 295;
            d = Neg(d);
        }
        // The orient step lasts as long as the entry action, so both end together.
        duration = ItemDuration(me, action);
    }
    // 6.
    if (IsNull(g)) return;
    // No return follows, so the grab is certain from here and his variables may change.
    Ref(Tarvo_mo_HeldObject) = plat::ToEngineAddress(object);
    // With h 3.0 and radius 0.25 on an upright column he is placed 3 units above the foot and 0.75
    // from the axis.
    const MATH_tdst_Vector p = Add(Add(e0, Scale(axis, h)), Scale(d, radius + 0.5f));
    PlaceMarker(g_column.aul_Values[kRefMarker], p);
    Ref(Tarvo_mo_RopeObject) = 0;
    Int(Tarvo_mi_PoleGrip) = 0;
    Int(Tarvo_mi_BehaviourState) = 9;
    Int(Tarvo_mi_MoveId) = 1093;
    // A column that moves carries him; a fixed one stays no father of his.
    Tarvo_fn_FollowGroundObject(me, object);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0xC, 0x200);
    SetSoundParam(me, hit);
    Tarvo_fn_SetFocusVector(me, &c);
    StartOrient(me, p, g, duration, action, kRefColumnTrack);
    *out = 1;
}

void Tarvo_fn_bGrabNearbyPole(OBJ_tdst_GameObject* hero, int32_t* out, int32_t record) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_column, g_column_stamp);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    OBJ_tdst_GameObject* me = hero;
    // 1. The surface says how far to look.
    int32_t k = 0;
    if (ReportMaterial(me, 2))
        k = 2;
    else if (AI_EvalFunc_COLReportTest_C(me, 0x2000))
        k = AI_EvalFunc_COLReportElementWordGet_C(me, 0x2000);
    // A set bit of value 2 gives his own query a radius of 1.2, exactly 4 gives 3.0. So 6 still
    // uses 1.2, and 1 reads the caller's record.
    const bool own = (k & 2) || k == 4;
    const int32_t n = QueryRecord(me, own, (k & 2) ? 1.2f : 3.0f, record);
    // 2.
    if (n < 0 || HitCount(n) == 0) return;
    const MATH_tdst_Vector pos = Position(me);
    Hit hit = Nearest(n, pos, kPole | kRope);
    if (!hit.Valid()) return;
    const uint32_t held = Ref(Tarvo_mo_HeldObject);
    OBJ_tdst_GameObject* object = hit.Owner();
    if (object && plat::ToEngineAddress(object) == held) return;
    const bool rope = (hit.Value() & kRope) != 0;
    if (rope) {
        // For a rope the object kept as held is the one obtained here, not the hit's owner, so the
        // test against the held object is repeated on it.
        object = object ? AI_EvalFunc_MDFRope2DSegmentValueGet_C(object) : nullptr;
        if (!object || plat::ToEngineAddress(object) == held) return;
    }
    // 3.
    AI_EvalFunc_COLQueryHitOrient_C(n, hit.i, &kUp);
    const MATH_tdst_Vector e0 = hit.End(0), e1 = hit.End(1);
    const float length = Length(Sub(e1, e0));
    const MATH_tdst_Vector axis = Normalised(Sub(e1, e0));
    const MATH_tdst_Vector c = hit.ClosestTo(pos);
    const float radius = AI_EvalFunc_COLQueryRadiusGet_C(n, hit.i);
    float h = Length(Sub(c, e0));
    const MATH_tdst_Vector facing = Normalised(Horizontal(Sight(me)));
    // u keeps its vertical part, while v is flat and serves the facing test. When he is exactly on
    // the line both are null, and his facing replaces them.
    MATH_tdst_Vector u = Normalised(Sub(pos, c));
    if (IsNull(u)) u = facing;
    MATH_tdst_Vector v = Normalised(Horizontal(Sub(c, pos)));
    if (IsNull(v)) v = facing;
    // A pole that another one continues has no top (or foot) there.
    const bool near_top = h > length - 2.0f && AI_EvalFunc_COLQueryNextHitFind_C(n, hit.i, 1, 0x70, 1) < 0;
    // 0x70 is the column, pole and rope values together, so a continuation of any of these kinds
    // counts.
    const bool at_bottom = h <= 0.5f && AI_EvalFunc_COLQueryNextHitFind_C(n, hit.i, 1, 0x70, 0) < 0;
    MATH_tdst_Vector g = Neg(u);
    const int32_t value = rope ? kRope : kPole;
    // 4-5.
    int32_t action;
    float duration;
    if (Int(Tarvo_mi_BehaviourState) == 4) {
        duration = 0.1f;
        if (at_bottom) {
            h = 0.0f;
        } else if (near_top) {
            h = length - 2.0f;
            duration = 0.2f;
        }
        action = rope ? 263 : 248;
        Rumble();
    } else {
        if (!(Dot(v, facing) >= 0.707107f)) return;
        if (near_top) {
            h = length - 0.5f;
            action = 226;
        } else if (rope) {
            action = 251;
        } else {
            h += 0.5f;
            action = 226;
        }
        duration = ItemDuration(me, action);
    }
    // 6.
    Ref(Tarvo_mo_HeldObject) = plat::ToEngineAddress(object);
    Ref(Tarvo_mo_RopeObject) = 0;
    Int(Tarvo_mi_BehaviourState) = 9;
    Int(Tarvo_mi_MoveId) = rope ? 1092 : 1091;
    if (rope)
        AI_EvalFunc_OBJFatherSet_C(me, object);
    else
        Tarvo_fn_FollowGroundObject(me, object);
    // A rope takes his facing as the sight, and this has to be settled before the snap. A null
    // snap leaves g as it was.
    if (rope) g = facing;
    MATH_tdst_Vector snapped{};
    Tarvo_fn_vSnapToQuarter(me, &snapped, object, &g);
    if (!IsNull(snapped)) g = Normalised(Horizontal(snapped));
    Vec(Tarvo_mv_PoleGrabDir) = g;
    MATH_tdst_Vector p = Add(e0, Scale(axis, h));
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    Vec(Tarvo_mv_GrabSpeed) = speed;
    Int(Tarvo_mb_RopeSwingEntry) = 0;
    Int(Tarvo_mi_PoleGrip) = 0;
    if (!rope) {
        Tarvo_SetupZde(me, 3);
        Tarvo_fn_SetFocusVector(me, &c);
        // A pole keeps him off its axis by its radius and half a unit, against the final g; a rope
        // leaves p on the axis.
        p = Sub(p, Scale(g, radius + 0.5f));
        AI_EvalFunc_COLZDEFlagsSet_C(me, 6, 0x280);
    } else {
        // Only horizontal speed counts: 0.8 and 0.7 make about 1.06 and set the flag, a straight
        // fall does not.
        if (Length(Horizontal(speed)) > 1.0f) Int(Tarvo_mb_RopeSwingEntry) = 1;
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x13);
    }
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 0x200);
    SetSoundParam(me, hit);
    PlaceMarker(g_column.aul_Values[kRefMarker], p);
    Tarvo_fn_StopSecondaryAction222(me);
    Tarvo_fn_SetClimbSubtype(me, value);
    Tarvo_fn_SnapSword(me, 0, 3);
    Tarvo_fn_SetAttachedActionMode(me, 2, 0, 2.0f);
    Tarvo_fn_PlayAttachedRandomAction(me, 0, 0.5f);
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &p, &g, &kUp, duration, action, 0,
                                            ModelFunction(g_column.aul_Values[kRefHoldTrack]), -2);
    Tarvo_fn_StartOrientToObject(me, 1, 1);
    Tarvo_fn_StartModeBlend(me, 0, 10.0f, 0.0f);
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
    *out = 1;
}

void Tarvo_fn_bGrabColumnOrPole(OBJ_tdst_GameObject* hero, int32_t* out, int32_t record) {
    AI_ProcedureContext context(hero);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    if (Now() - Float(Tarvo_mf_ReleaseTime) < 0.4f) return;
    // With -2 one query of radius 2.0 serves both grabs, unless the surface makes one of them run
    // its own.
    if (record == -2) {
        const MATH_tdst_Vector centre{0.0f, 0.0f, 0.8f};
        AI_EvalFunc_COLQueryLocalSphere_C(hero, 0, &centre, 2.0f);
        record = 0;
    }
    Tarvo_fn_bGrabNearbyColumn(hero, out, record);
    if (!*out) Tarvo_fn_bGrabNearbyPole(hero, out, record);
}

void Tarvo_fn_bGrabColumnInFront(OBJ_tdst_GameObject* hero, int32_t* out) {
    AI_ProcedureContext context(hero);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    // The box is 1.2 wide, 0.7 deep and 2 high, with negative y ahead of him. It fills record 1,
    // so record 0 survives unless the column grab runs its own query.
    const MATH_tdst_Vector lo{-0.6f, -0.7f, 0.0f}, hi{0.6f, 0.0f, 2.0f};
    AI_EvalFunc_COLQueryBox_C(hero, 1, &lo, &hi);
    Tarvo_fn_bGrabNearbyColumn(hero, out, 1);
}
