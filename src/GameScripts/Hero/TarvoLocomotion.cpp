/*
 * Starts and ends the hero's special moves: letting go of columns, hangs, levers and pushed
 * objects, and entering a wall run, a beam, a push-pull or the use of an object. The functions set
 * the hero as context, refresh the shared reference cache through Enter where they need it, and
 * test the surroundings with rays and queries. An accepted entry then sets the behaviour state and
 * action id and hands over to a track, mostly through an orient-to-object transition that must be
 * sized, filled and started in that order. Functions that may refuse clear their result first and
 * set it once the move is under way. Ray hits and query record 0 are shared, so they must be read
 * before the next cast or query.
 */
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/Hero/TarvoLocomotion.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoDeath.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoGeometry.h"
#include "GameScripts/Hero/TarvoHangChain.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoProcedureSupport.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/LevelContent/SwingPole.h"
#include "GameScripts/LevelContent/IO_PickupCloud.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace tarvomove;

namespace {

// These indices name the rows of kRefs below, and the cached values are read by them. A new entry
// must go into the same place in both lists.
enum : int {
    kRefReleaseSound,
    kRefSwingPole,
    kRefRumble,
    kRefGroundFilter,
    kRefMarkerD9,
    kRefMarkerDA,
    kRefMarkerDB,
    kRefMarkerDC,
    kRefMarkerDD,
    kRefSpecialA,
    kRefSpecialB,
    kRefBoxModel,
    kRefBeamTrack,
    kRefWallRunTrack,
    kRefHeldEventTrack,
    kRefRegistry,
    kRefVcr,
    kRefCamera,
    kRefPushPullTrack,
    kRefHoldLeverTrack,
    kRefMovementTrack,
    kRefUseMusicA,
    kRefUseMusicB,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_SoundEvent, 0xF00300D7u},
    {AI_REF_Model, Tarvo_C_Obj_SwingPoleModel},
    {AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager},
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerD9},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDA},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDB},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDC},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_Model, Tarvo_C_Obj_SpecialModelA},
    {AI_REF_Model, Tarvo_C_Obj_SpecialModelB},
    {AI_REF_Model, Tarvo_C_Obj_PushedModel},
    {AI_REF_Function, Tarvo_C_Key_trk_Beam},
    {AI_REF_Function, Tarvo_C_Key_trk_WallRun},
    {AI_REF_Function, Tarvo_C_Key_trk_AnchorToHeldObject},
    {AI_REF_GameObject, Tarvo_C_Obj_ObjectRegistry},
    {AI_REF_GameObject, Tarvo_C_Obj_VcrManager},
    {AI_REF_GameObject, Tarvo_C_Obj_Camera},
    {AI_REF_Function, Tarvo_C_Key_trk_PushPull},
    {AI_REF_Function, Tarvo_C_Key_trk_HoldRotatingLever},
    {AI_REF_Function, Tarvo_C_Key_trk_Movement},
    {AI_REF_SoundEvent, 0xF00701AFu},
    {AI_REF_SoundEvent, 0xF00701B1u},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
// Starts at a value meant to differ from the current stamp, so that the first Enter fills the
// cache.
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cache; false when the object has no script variables, so
// that a call on the wrong object does nothing.
bool Enter() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_gpst_CurrentInstance != nullptr && AI_gpst_CurrentInstance->pc_VarsBuffer != nullptr;
}
OBJ_tdst_GameObject* Cached(int i) { return Loaded(g_refs.aul_Values[i]); }

const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};
// Stands for no point found or no point given. IsFar compares it exactly, so it must be passed on
// unchanged and not be used in arithmetic first.
const MATH_tdst_Vector kFar{100000.0f, 100000.0f, 100000.0f};
// The highest number of hits read from a query record; QueryHits cuts a larger count down to it,
// and further hits are ignored.
constexpr int32_t kQueryHitsMax = 10;
constexpr int32_t kStandingZones = 0x13;  // zones 0, 1 and 4
constexpr int32_t kWallFlag = 0x40000000;

bool IsFar(const MATH_tdst_Vector& v) { return v.x == kFar.x && v.y == kFar.y && v.z == kFar.z; }

// Moves a marker object to show a computed point. A missing marker is skipped, and the
// calculations here don't read the markers back.
void Place(int marker, const MATH_tdst_Vector& at) {
    if (OBJ_tdst_GameObject* o = Cached(marker)) AI_EvalFunc_OBJPosSet_C(o, &at);
}

// A held swing pole starts swinging and is forgotten.
void ReleaseSwingPole() {
    OBJ_tdst_GameObject* held = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject));
    // A held object of another model gets no call here, but its reference is cleared as well.
    if (held && tarvo::ModelIs(held, g_refs.aul_Values[kRefSwingPole])) SwingPole_fn_StartSwing(held);
    Ref(Tarvo_mo_HeldObject) = 0;
}

void BlendZonesBack(OBJ_tdst_GameObject* hero) { Tarvo_fn_StartZdeBlend(hero, &kNull, 0.2f); }

// The take-off of a drop from a hang is the hands' place.
void TakeOffFromHands(OBJ_tdst_GameObject* hero) {
    // Fall height is counted from the hands: a hero at 5.0 with a hand offset of 1.8 starts his
    // fall at 6.8. The set apex flag makes Tarvo_fn_bLandOnBeam use that height when he lands.
    const MATH_tdst_Vector p = Add(Position(hero), Vec(Tarvo_mv_HangHandOffset));
    Vec(Tarvo_mv_TakeOffPos) = p;
    Float(Tarvo_mf_FallStartHeight) = p.z;
    Int(Tarvo_mi_ApexPassed) = 1;
}

// Ground-filter ray that ignores the hero: the object hit, or null.
OBJ_tdst_GameObject* FilterRay(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray) {
    // Without the filter object a plain ray does the work, so callers get an answer either way,
    // though the filter's exclusions no longer apply.
    OBJ_tdst_GameObject* filter = Cached(kRefGroundFilter);
    if (!filter) return AI_EvalFunc_COLRayCast_C(hero, &from, &ray, -1, 0, 0, 1);
    return AI_EvalFunc_COLRayCastList_C(filter, &from, &ray, -1, 0, 0, 1, AI_EvalFunc_COLZDEFlagsGet_C(hero), hero);
}

// The hits of a query record that may be read.
int32_t QueryHits(int32_t query) {
    // A negative count becomes 0, so loops over the result simply don't run.
    const int32_t n = AI_EvalFunc_COLQueryCountGet_C(query);
    return n < 0 ? 0 : n > kQueryHitsMax ? kQueryHitsMax : n;
}

// The top of a wall (fn_vFindLedgeTop's body).
MATH_tdst_Vector FindLedgeTop(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& p, MATH_tdst_Vector d, float reach) {
    // A direction of no length can't span a window, so the search ends with the no-point value.
    d = Normalised(d);
    if (IsNull(d)) return kFar;
    // The upright window that starts 0.2 short of p and reaches one unit on
    // along d and `reach` up: a ledge along the wall's top crosses it. The
    // query takes the window's normal, its upward edge, and makes the other
    // edge the unit normal x up (here d).
    const MATH_tdst_Vector start = Sub(p, Scale(d, 0.2f));
    // The direction turned a quarter about the vertical, level even if d slopes. For d = (0, 1, 0)
    // it is (-1, 0, 0), and crossing that with up gives d again.
    const MATH_tdst_Vector across{-d.y, d.x, 0.0f};
    const MATH_tdst_Vector extent{0.0f, 0.0f, reach};
    AI_EvalFunc_COLQueryOrientedBox_C(hero, 0, &start, &across, &extent);
    const MATH_tdst_Vector sight = Sight(hero);
    // The plane through p that holds d's crossing with the vertical.
    const MATH_tdst_Vector normal = Normalised(V(d.y, -d.x, 0.0f));
    // A straight up or down direction has no level part and so gives no plane to cut the ledges
    // with.
    if (IsNull(normal)) return kFar;
    const int32_t hits = QueryHits(0);
    for (int32_t i = 0; i < hits; ++i) {
        if (AI_EvalFunc_COLQueryHitKindGet_C(0, i) != 1) continue;
        const int32_t value = AI_EvalFunc_COLQueryHitValueGet_C(0, i);
        MATH_tdst_Vector dir{};
        AI_EvalFunc_COLQueryDirectionGet_C(0, i, &dir);
        // A hit with one of these bits is taken whichever way it faces. Another one counts only if
        // its direction points against the hero's sight: a dot product of -0.8 passes, 0 doesn't.
        if (!(value & 0x4C1400) && !(Dot(dir, sight) < 0.0f)) continue;
        // The search writes to the hero as it goes. This action and the hang type below are set
        // before the crossing is tested, so they also change for a candidate that is then passed
        // over.
        Int(Tarvo_mi_ActLedgeHang) = -2;
        bool typed = false;
        // The first two kinds need the exact value, the others just one of their bits. So 0x2001
        // gives type 1 and 0x4004 type 2, while 0x1000 passes the test above but has no type and
        // is skipped.
        if (value == 0x40000) { Tarvo_fn_SetHangType(hero, 32); typed = true; }
        if (value == 1024) { Tarvo_fn_SetHangType(hero, 4); typed = true; }
        if (value & 0x2003) {
            Tarvo_fn_SetHangType(hero, 1);
            typed = true;
        } else if (value & 0x400C) {
            Tarvo_fn_SetHangType(hero, 2);
            typed = true;
        }
        if (!typed) continue;
        MATH_tdst_Vector a{}, b{}, cut{};
        AI_EvalFunc_COLQueryEndPointGet_C(0, i, 0, &a);
        AI_EvalFunc_COLQueryEndPointGet_C(0, i, 1, &b);
        Tarvo_fn_vIntersectSegmentPlane(hero, &cut, &p, &normal, &a, &b);
        if (IsFar(cut)) continue;
        const MATH_tdst_Vector off = Sub(cut, p);
        // The first hit that fits is the answer, not the nearest or highest. It must lie less than
        // `reach` above p and within 3 units of it on the level; there is no lower limit on its
        // height.
        if (off.z < reach && Length(Horizontal(off)) < 3.0f) {
            Place(kRefMarkerDD, cut);
            return cut;
        }
    }
    return kFar;
}

}  // namespace

// An action of -2 asks for the choice by the present action id; another value is passed to the
// transition as it is.
void Tarvo_fn_ReleaseFromColumn(OBJ_tdst_GameObject* hero, int32_t action) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    const int32_t id = Int(Tarvo_mi_ActionId);
    // Tested before anything is changed, so a refused call leaves the column, the sound and the
    // zones untouched.
    if (action == -2 && id != 1091 && id != 1093) {
        // Nothing to let go of: he stays where he is.
        AI_DiagError("Tarvo : Can't call fn_ReleaseFromColumn() in this context");
        return;
    }
    // -2 means that no loop is playing. It is stored after the stop so that the same handle isn't
    // stopped twice.
    int32_t& loop = Int(Tarvo_mi_ClimbLoopSound);
    if (loop != -2) RUXA_StopSound(loop, 0.0f);
    loop = -2;
    AI_EvalFunc_SNDEventPlay_C(hero, 2, g_refs.aul_Values[kRefReleaseSound]);
    AI_EvalFunc_OBJFatherDetach_C(hero);
    AI_EvalFunc_COLZDEFlagsSet_C(hero, 128, 8 | 2);
    AI_EvalFunc_COLZDEActiveSet_C(hero, kStandingZones, 0);
    Ref(Tarvo_mo_Rope) = 0;
    // On the column he may be tilted, so his sight is levelled and he is set upright. If he looks
    // straight up or down there is no level part, and his orientation stays.
    MATH_tdst_Vector sight = Normalised(Horizontal(Sight(hero)));
    if (!IsNull(sight)) AI_EvalFunc_OBJSightBankingSet_C(hero, &sight, &kUp);
    Tarvo_fn_SetLookOffset(hero, &kNull);
    Tarvo_fn_SetWeaponActivation(hero, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(hero, -1, 0);
    BlendZonesBack(hero);
    // Read after the levelling above, so the pending sight is the level one.
    Vec(Tarvo_mv_PendingSight) = Sight(hero);
    if (action == -2) {
        if (id == 1091) {
            Tarvo_fn_TransitionToAir(hero, 59, 0, 0, 237, 16, 4, 0);
        } else {
            Tarvo_fn_TransitionToAir(hero, 59, 0, 0, 312, 16, 8, 0);
        }
        return;
    }
    // Reached only with an action given by the caller; the sword is snapped in this case and not
    // on the two column exits above.
    Tarvo_fn_SnapSword(hero, 0, 3);
    Tarvo_fn_TransitionToAir(hero, action, 0, 0, -2, 0, 0, 0);
}

void Tarvo_fn_DropFromHang(OBJ_tdst_GameObject* hero, int32_t action) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    // The pole is let go first, because the reference to the held object is cleared here as well.
    ReleaseSwingPole();
    BlendZonesBack(hero);
    if (action == -2) {
        if (Int(Tarvo_mi_HangKind) == 4096) {
            Tarvo_fn_iGetLeanAction(hero, &action);
        } else {
            int32_t below = 0;
            Tarvo_fn_iFindGrabPointBelow(hero, &below);
            // The ledge action 123 wins over whatever lies below. Otherwise 0x8005 goes before
            // 0x1000A: below = 0x2 picks the beam landing, 0x8002 picks 160, and 0 picks the plain
            // drop.
            if (Int(Tarvo_mi_ActLedgeHang) == 123 || (!(below & 0x8005) && (below & 0x1000A))) {
                action = Int(Tarvo_mi_ActBeamLand);
            } else if (below & 0x8005) {
                action = 160;
            } else {
                action = Int(Tarvo_mi_ActHangDrop);
            }
        }
    }
    Float(Tarvo_mf_DropTime) = Now();
    Vec(Tarvo_mv_PendingSight) = kNull;
    AI_EvalFunc_COLZDEActiveSet_C(hero, kStandingZones, 0);
    // A hair's breadth back along his sight parts him from the wall before he falls.
    // TakeOffFromHands below reads the position after this step.
    const MATH_tdst_Vector back = Sub(Position(hero), Scale(Sight(hero), 0.01f));
    AI_EvalFunc_OBJPosSet_C(hero, &back);
    Tarvo_fn_TransitionToAir(hero, action, 0, 0, -2, 0, 0, 0);
    // Called after the transition, so the take-off place and fall height written here are the ones
    // that remain.
    TakeOffFromHands(hero);
    Tarvo_fn_SetLookOffset(hero, &kNull);
    // Mode 0 lets the hand pass blend the hands from their grips back to the animation.
    Tarvo_fn_SetHandTargetMode(hero, 0, 5.0f);
}

void Tarvo_fn_DropOnHit(OBJ_tdst_GameObject* hero, float damage) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    const float now = Now();
    Int(Tarvo_mb_KnockedOff) = 1;
    Tarvo_fn_SnapSword(hero, 0, 3);
    BlendZonesBack(hero);
    // Off the hang: under the hang point, half a step back from the wall.
    if (Int(Tarvo_mi_HangKind) != 4096) {
        int32_t below = 0;
        Tarvo_fn_iFindGrabPointBelow(hero, &below);
        MATH_tdst_Vector at = Position(hero);
        const MATH_tdst_Vector hang = Vec(Tarvo_mv_HangPoint);
        // The hang point gives x and y while his own height is kept. With the point at (4, 2) and
        // a sight of (0, 1, 0) he ends at (4, 1.5). Without a hang point he steps back from where
        // he is.
        if (!IsFar(hang)) at = V(hang.x, hang.y, at.z);
        at = Sub(at, Scale(Sight(hero), 0.5f));
        AI_EvalFunc_OBJPosSet_C(hero, &at);
    }
    ReleaseSwingPole();
    Float(Tarvo_mf_DropTime) = now;
    Float(Tarvo_mf_HitTime) = now;
    Vec(Tarvo_mv_PendingSight) = kNull;
    int32_t& life = Int(Tarvo_mi_Life);
    // Life is stored whole and can't fall below 0: 10 less 2.4 is 7.6 and becomes 8. An
    // invulnerable hero keeps his life but is still knocked off.
    if (!Int(Tarvo_mi_Invulnerable)) life = int32_t(std::lround(std::fmax(0.0f, float(life) - damage)));
    if (OBJ_tdst_GameObject* rumble = Cached(kRefRumble)) PadRumbleManager_fn_AddPulse(rumble, 2, 0.2f, 60.0f, 40.0f);
    AI_EvalFunc_OBJFatherDetach_C(hero);
    AI_EvalFunc_COLZDEActiveSet_C(hero, kStandingZones, 0);
    Tarvo_fn_SetHandTargetMode(hero, 0, 5.0f);
    Tarvo_fn_SetFootIKMode(hero, 0, 5.0f, 0.0f);
    Tarvo_fn_SetWeaponActivation(hero, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(hero, -1, 0);
    // Decides on the life just stored. A survivor falls from the height of his hands; otherwise
    // the death actions are set before Tarvo_fn_Die is called.
    if (life > 0) {
        TakeOffFromHands(hero);
        Tarvo_fn_TransitionToAir(hero, 396, 0, 0, -2, 0, 0, 1);
        // The speed is cleared after the transition, so he starts the fall from rest; the pole
        // grab variables are cleared with it so that no pending grab carries over.
        AI_EvalFunc_DYNSpeedSet_C(hero, &kNull);
        Int(Tarvo_mi_PoleGrabArmed) = 0;
        Int(Tarvo_mi_PoleGrabLock) = 0;
        Int(Tarvo_mi_PoleGrabPending) = 0;
        return;
    }
    Int(Tarvo_mi_DeathAction) = 64;
    Int(Tarvo_mi_DeathActionB) = 65;
    Tarvo_fn_Die(hero, 59, 396, 16, 2, 4.0f, 0);
    // Written after the death call so that this id is the one that stands.
    Int(Tarvo_mi_ActionId) = 2101;
}

void Tarvo_fn_vFindLedgeTop(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* result, const MATH_tdst_Vector* p,
                            const MATH_tdst_Vector* d, float reach) {
    // The result is set before p and d are read, so it must not be the same vector as either of
    // them.
    AI_ProcedureContext context(hero);
    *result = kFar;
    if (!Enter()) return;
    *result = FindLedgeTop(hero, *p, *d, reach);
}

// Refuses step by step, from the cheapest test to the ledge search, and answers 1 only when the
// orient transition has been started.
void Tarvo_fn_GotoWallingEntry(OBJ_tdst_GameObject* hero, int32_t* started) {
    AI_ProcedureContext context(hero);
    *started = 0;
    if (!Enter()) return;
    if (Float(Tarvo_mf_StickMagnitude) < 0.9f) return;
    if (AI_EvalFunc_COLReportTest_C(hero, 128) && (AI_EvalFunc_COLReportElementWordGet_C(hero, 128) & 0x10000)) return;
    const MATH_tdst_Vector s = Sight(hero);
    const MATH_tdst_Vector position = Position(hero);
    const MATH_tdst_Vector raised = Add(position, kUp);
    // Two units of reach, cast from one unit above his position, so low obstacles under that
    // height don't count as walls.
    const MATH_tdst_Vector ray = Scale(s, 2.0f);
    // The centre, then a point to each side and back.
    const MATH_tdst_Vector sides[2] = {V(1.2f, -1.3f, 0.0f), V(-1.2f, -1.3f, 0.0f)};
    OBJ_tdst_GameObject* wall = FilterRay(hero, raised, ray);
    for (int k = 0; !wall && k < 2; ++k) {
        MATH_tdst_Vector offset{};
        AI_EvalFunc_MATHVecLocalToGlobal_C(hero, &sides[k], &offset);
        wall = FilterRay(hero, Add(raised, offset), ray);
    }
    if (!wall) return;
    MATH_tdst_Vector p{}, n{};
    // No object is named, so this reads the hit of the last ray, the one that found the wall.
    // Another cast before these two lines would replace it.
    AI_EvalFunc_COLRayHitPointGet_C(nullptr, &p);
    AI_EvalFunc_COLRayHitNormalGet_C(nullptr, &n);
    n = Normalised(n);
    const MATH_tdst_Vector flat_n = Normalised(Horizontal(n));
    // A wall steep enough, and not one he runs straight into nor along.
    if (IsNull(flat_n)) return;
    // The arc cosine gives the normal's angle from the vertical, which must be at least 70
    // degrees. A normal with z of 0.3 gives 1.27 and passes; 0.4 gives 1.16 and is refused.
    if (std::acos(Clamp(std::fabs(n.z), 0.0f, 1.0f)) < 1.22171f) return;
    const MATH_tdst_Vector flat_s = Normalised(Horizontal(s));
    // An angle of pi means heading straight at the wall and half of pi along it. A heading within
    // 70 degrees of the outward normal leads away from the wall and is refused.
    if (std::acos(Clamp(Dot(flat_n, flat_s), -1.0f, 1.0f)) < 1.22171f) return;
    const int32_t word = AI_EvalFunc_COLReportElementWordGet_C(hero, 128);

    MATH_tdst_Vector entry_sight{}, entry{};
    int32_t entry_action = 0;
    // Within 30 degrees of straight at the wall he runs up it, unless the touched element forbids
    // it; otherwise the branch below tries a run along the wall.
    if (-Dot(s, n) > 0.866025f && !(word & 0x10000)) {
        Int(Tarvo_mi_WallNormalFromSight) = 1;
        entry_action = 76;
        entry_sight = Scale(n, -1.0f);
        // The ray began one unit up, so for a level sight this point, 0.49 out from the wall, is
        // half a unit above his position.
        entry = Sub(Add(p, Scale(n, 0.49f)), V(0.0f, 0.0f, 0.5f));
    } else if (!(word & 0x20000)) {
        Int(Tarvo_mi_WallNormalFromSight) = 0;
        // The side on which the wall lies, taken from the sign of the angle, picks the left or
        // right version of the run.
        entry_action = AngleAboutZ(n, Scale(s, -1.0f)) < 0.0f ? 92 : 91;
        // Takes the part along the normal out of his sight, leaving the direction along the wall.
        // For s = (0.6, 0.8, 0) and n = (0, -1, 0) that is (1, 0, 0).
        entry_sight = Normalised(Sub(s, Scale(n, Dot(s, n))));
        // The hero's waist moved onto the wall plane, out by 0.49, on by W.
        const MATH_tdst_Vector waist = Add(position, V(0.0f, 0.0f, 0.5f));
        const MATH_tdst_Vector on_plane = Sub(waist, Scale(n, Dot(Sub(waist, p), n)));
        entry = Add(Add(on_plane, Scale(n, 0.49f)), entry_sight);
        Float(Tarvo_mf_WallEntryTime) = Now();
    } else {
        return;
    }
    // Seen from the wall, the top must be at least 2.5 above him; a vertical
    // run with no top found needs the wall to go on upwards.
    const MATH_tdst_Vector out = Add(p, Scale(n, 0.5f));
    const MATH_tdst_Vector top = FindLedgeTop(hero, out, Scale(n, -1.0f), 5.0f);
    if (!IsFar(top)) {
        if (top.z <= position.z) {
            AI_DiagError("Tarvo->fn_GotoWallingEntry : HangPoint found is lower than current position. Bad detection");
        }
        // This also refuses a top at or below his feet, after the message above. With the hero at
        // 1.0, a top at 3.5 is just high enough.
        if (top.z - position.z < 2.5f) return;
    } else if (entry_action == 76) {
        const MATH_tdst_Vector back = Scale(n, -1.0f);
        for (int k = 0; k < 3; ++k) {
            // The rays start 0.5, 1.0 and 1.5 above that point and reach 1.0, 1.3 and 1.6 towards
            // the wall. One miss ends the entry; a run along the wall needs no such test.
            const MATH_tdst_Vector from = Add(out, V(0.0f, 0.0f, 0.5f * float(k + 1)));
            const MATH_tdst_Vector r = Scale(back, 1.0f + 0.3f * float(k));
            OBJ_tdst_GameObject* hit =
                k < 2 ? FilterRay(hero, from, r) : AI_EvalFunc_COLRayCast_C(hero, &from, &r, -1, 0, 0, 1);
            if (!hit) return;
        }
    }
    // From here on nothing refuses the entry. The fall height is counted from where he leaves the
    // ground.
    Int(Tarvo_mi_ApexPassed) = 1;
    Vec(Tarvo_mv_TakeOffPos) = position;
    Float(Tarvo_mf_FallStartHeight) = position.z;
    // Forgets an earlier ledge, because Tarvo_fn_DropOnHit would move him to a stored hang point.
    Vec(Tarvo_mv_HangPoint) = kFar;

    float travel = 0.0f;
    // The distance is measured from half a unit above his position, the height at which the entry
    // points are built. At speed 7, a distance of 1.4 takes 0.2.
    Tarvo_fn_fGetTimeToTravelAtSpeed(hero, &travel, Length(Sub(entry, Add(position, V(0.0f, 0.0f, 0.5f)))), 7.0f);
    Place(kRefMarkerDD, entry);
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(hero, &speed);
    AI_Function* wall_run = ModelFunction(g_refs.aul_Values[kRefWallRunTrack]);
    int32_t step = 0;
    // A hero slower than 2 on the level gets an extra first step with action 47 and no target. The
    // number of transitions must be set to match: two with that step, one without, and `step` is
    // then the slot of the wall entry.
    if (Length(Horizontal(speed)) < 2.0f) {
        Tarvo_fn_SetFootIKMode(hero, 0, 10.0f, 0.0f);
        Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 2);
        Tarvo_fn_TransitionToBhv_OrientToObject(hero, 0, &kFar, &kFar, &kFar, 0.1f, 47, 1, wall_run, -2);
        step = 1;
    } else {
        Tarvo_fn_SetFootIKMode(hero, 0, -1.0f, 0.0f);
        Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    }
    Tarvo_fn_TransitionToBhv_OrientToObject(hero, step, &entry, &entry_sight, &kUp, travel, entry_action, 1, wall_run,
                                            -2);
    AI_EvalFunc_DYNFlagsSet_C(hero, kWallFlag, 0);
    // The dynamics get a vector pointing into the wall, opposite to its normal, together with the
    // wall flag.
    const MATH_tdst_Vector into = Scale(n, -1.0f);
    AI_EvalFunc_DYNScriptVectorSet_C(hero, &into);
    AI_EvalFunc_DYNScriptValueSet_C(hero, 0.1f);
    // Started only when every step has been filled in, and before the state and action id are set.
    Tarvo_fn_StartOrientToObject(hero, 0, 0);
    Int(Tarvo_mi_BhvState) = 5;
    Int(Tarvo_mi_ActionId) = 1051;
    Tarvo_fn_PlayAccessoryActionB(hero, 0, 2.0f);
    *started = 1;
}

void Tarvo_fn_bLandOnBeam(OBJ_tdst_GameObject* hero, int32_t* landed) {
    AI_ProcedureContext context(hero);
    *landed = 0;
    if (!Enter()) return;
    const MATH_tdst_Vector position = Position(hero);
    // Looks for edges within 0.3 of his own position; the mask is that of the narrow ledges and
    // beams.
    AI_EvalFunc_COLQueryLocalSphere_C(hero, 0, &kNull, 0.3f);
    const int32_t i = AI_EvalFunc_COLQueryNearestGet_C(0, &position, 1, 0x1000A);
    // A negative index means nothing was found. One beyond the readable hits is refused too, so
    // the getters below aren't called with it.
    if (i < 0 || i >= QueryHits(0)) return;
    MATH_tdst_Vector k{}, b{};
    AI_EvalFunc_COLQueryClosestPointGet_C(0, i, &position, &k);
    AI_EvalFunc_COLQueryDirectionGet_C(0, i, &b);
    b = Normalised(b);
    Float(Tarvo_mf_BeamTime) = Now();
    if (Int(Tarvo_mi_BhvState) == 4) {
        // Without a passed apex there was no measured fall, so the dust gets 0. From a start of
        // 6.8 down to 4.3 it gets 2.5.
        const float fall = Int(Tarvo_mi_ApexPassed) ? Float(Tarvo_mf_FallStartHeight) - position.z : 0.0f;
        // The material is probed from half a unit above the edge and 0.2 to the inner side of it,
        // so that the ray meets the surface and not the edge itself.
        const MATH_tdst_Vector probe = Sub(Add(k, V(0.0f, 0.0f, 0.5f)), Scale(b, 0.2f));
        Tarvo_fn_ProbeGroundMaterial(hero, &probe, 1);
        Tarvo_fn_EmitFootstepDust(hero, &k, fall);
    }
    Int(Tarvo_mi_BhvState) = 8;
    Int(Tarvo_mi_ActionId) = 1081;
    AI_EvalFunc_COLZDEActiveSet_C(hero, kStandingZones, 0);
    // The sign of the stick's angle chooses between the two mirrored actions; an angle of exactly
    // 0 takes 197.
    const int32_t action = Float(Tarvo_mf_StickAngle) > 0.0f ? 198 : 197;
    const MATH_tdst_Vector facing = Scale(b, -1.0f);
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(hero, 0, &k, &facing, &kUp, 0.2f, action, 0,
                                            ModelFunction(g_refs.aul_Values[kRefBeamTrack]), -2);
    Tarvo_fn_StartOrientToObject(hero, 0, 0);
    Tarvo_fn_PlayAccessoryActionA(hero, 4, 1, 1.0f);
    *landed = 1;
}

// Answers 0 for no joint, 1 for a steep or sharp one, 2 for a turn between 45 and about 90
// degrees, and 3 for a gentler turn. Only segment j is tested for steepness; i is just tested for
// being vertical.
void Tarvo_fn_iClassifyLedgeJoint(OBJ_tdst_GameObject* hero, int32_t* type, int32_t query, int32_t i, int32_t j) {
    AI_ProcedureContext context(hero);
    *type = 0;
    if (!Enter()) return;
    // No joined segment, or an index the record does not hold: no joint.
    const int32_t hits = QueryHits(query);
    if (j < 0 || i < 0 || i >= hits || j >= hits) return;
    MATH_tdst_Vector a0{}, a1{}, b0{}, b1{};
    AI_EvalFunc_COLQueryEndPointGet_C(query, i, 0, &a0);
    AI_EvalFunc_COLQueryEndPointGet_C(query, i, 1, &a1);
    AI_EvalFunc_COLQueryEndPointGet_C(query, j, 0, &b0);
    AI_EvalFunc_COLQueryEndPointGet_C(query, j, 1, &b1);
    Place(kRefMarkerD9, a0);
    Place(kRefMarkerDA, a1);
    Place(kRefMarkerDB, b0);
    Place(kRefMarkerDC, b1);
    const MATH_tdst_Vector dj = Sub(b1, b0);
    const double flat_j = std::hypot(double(dj.x), double(dj.y));
    // A vertical segment first: it would otherwise count as a steep rise.
    if (flat_j < 0.0001) {
        AI_DiagError("Detected a fully vertical edge. This is not alowed");
        return;
    }
    // Segment j may rise by about 30 degrees at most. A rise of 0.5 over a run of 1 passes, 0.6
    // gives type 1.
    if (std::atan2(std::fabs(double(dj.z)), flat_j) > 0.52369905) {
        *type = 1;
        return;
    }
    const MATH_tdst_Vector di = Sub(a1, a0);
    const double flat_i = std::hypot(double(di.x), double(di.y));
    if (flat_i < 0.0001) {
        *type = 1;
        return;
    }
    // The angle lies between the directions from end 0 to end 1, so the order of the ends matters.
    // With i along (1, 0), a j along (2, 1) gives 0.46 and type 3, (1, 2) gives 1.11 and type 2,
    // and (-1, 1) gives 2.36 and type 1.
    const double cosine = (double(di.x) * dj.x + double(di.y) * dj.y) / (flat_i * flat_j);
    // Rounding can push the cosine slightly past 1, where acos has no result, so it is clamped
    // first.
    const float angle = float(std::acos(cosine < -1.0 ? -1.0 : cosine > 1.0 ? 1.0 : cosine));
    *type = angle > 1.580796f ? 1 : angle < 0.785398f ? 3 : 2;
}

// Pushes the hero away from the first touched object of either special model and ends there;
// further contacts in the list aren't handled in the same call.
void Tarvo_fn_bTouchSpecialObject(OBJ_tdst_GameObject* hero, int32_t* pushed, int32_t mask) {
    AI_ProcedureContext context(hero);
    *pushed = 0;
    if (!Enter()) return;
    uint32_t objects[5] = {};
    int32_t count = AI_EvalFunc_COLReportObjectsList_C(hero, objects, 5, mask);
    // The list holds five entries, so a larger count must not be used to walk it.
    if (count > 5) count = 5;
    const MATH_tdst_Vector position = Position(hero);
    for (int32_t k = 0; k < count; ++k) {
        OBJ_tdst_GameObject* o = AI_pst_LiveObject(objects[k]);
        if (!o) continue;
        MATH_tdst_Vector axis{};
        if (tarvo::ModelIs(o, g_refs.aul_Values[kRefSpecialA])) {
            axis = AxisX(o);
        } else if (tarvo::ModelIs(o, g_refs.aul_Values[kRefSpecialB])) {
            axis = Sight(o);
        } else {
            continue;
        }
        // The point of the object's line nearest to the hero.
        const MATH_tdst_Vector base = Position(o);
        axis = Normalised(axis);
        // For a base at the origin, an axis of (1, 0, 0) and the hero at (3, 0.5, 0), the nearest
        // point is (3, 0, 0), and he is pushed along (0, 1, 0).
        const MATH_tdst_Vector nearest = Add(base, Scale(axis, Dot(Sub(position, base), axis)));
        MATH_tdst_Vector away = Normalised(Horizontal(Sub(position, nearest)));
        // Straight above or on the line there is no level way out, so his own sight gives the
        // direction.
        if (IsNull(away)) away = Normalised(Horizontal(Sight(hero)));
        MATH_tdst_Vector speed{};
        AI_EvalFunc_DYNSpeedGet_C(hero, &speed);
        // Added to his present speed, not set, so repeated calls during a contact add up.
        speed = Add(speed, Scale(away, 2.0f));
        AI_EvalFunc_DYNSpeedSet_C(hero, &speed);
        const MATH_tdst_Vector friction{0.3f, 0.3f, 0.0f};
        AI_EvalFunc_DYNFrictionVectorSet_C(hero, &friction);
        *pushed = 1;
        return;
    }
}

void Tarvo_fn_bSupportIsMovable(OBJ_tdst_GameObject* hero, int32_t* movable) {
    AI_ProcedureContext context(hero);
    // Enter isn't needed, since neither the cache nor his variables are read. A hero with no
    // father has no movable support.
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJFatherGetFast_C(hero);
    *movable = father && AI_EvalFunc_OBJExtFlagsTest_C(father, 1) ? 1 : 0;
}

// p is where the hero would stand and d the way he would face. d is used as it is, so it should be
// a level unit vector for the distances to hold.
void Tarvo_fn_bHasRoomBehind(OBJ_tdst_GameObject* hero, int32_t* room, const MATH_tdst_Vector* p,
                             const MATH_tdst_Vector* d) {
    AI_ProcedureContext context(hero);
    *room = 0;
    if (!Enter()) return;
    const MATH_tdst_Vector side = Normalised(V(-d->y, d->x, 0.0f));
    const MATH_tdst_Vector ray = Scale(*d, -0.95f);
    // The two rays run at 0.4 to each side, half a unit up, from 0.64 in front of p to 0.31 behind
    // it. One hit is enough to refuse.
    const MATH_tdst_Vector base = Add(Add(*p, Scale(*d, 0.64f)), V(0.0f, 0.0f, 0.5f));
    for (float s : {0.4f, -0.4f}) {
        if (FilterRay(hero, Add(base, Scale(side, s)), ray)) return;
    }
    // Then a sphere of radius 0.4 around his body must be free of objects; it catches what lies
    // between the two rays.
    const MATH_tdst_Vector centre = Add(Add(*p, Scale(*d, 0.1f)), V(0.0f, 0.0f, 0.7f));
    uint32_t found[3] = {};
    if (AI_EvalFunc_COLObjectsSearch_C(hero, found, &centre, 0.4f, -1, 0, 0, 2, 3) > 0) return;
    *room = 1;
}

void Tarvo_fn_ReleaseRotatingLever(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    // The lever may be gone by now. The reference is then just cleared, and he returns to movement
    // all the same.
    if (OBJ_tdst_GameObject* lever = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject))) {
        int32_t released = 0;
        IO_RotatingLever_fn_Release(lever, &released);
    }
    Ref(Tarvo_mo_HeldObject) = 0;
    Tarvo_fn_TransitionToMovement(hero, 0, -2, 0, 0);
}

void Tarvo_fn_ReleaseHeldObject(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    // -1 means that no push is under way; the grab in Tarvo_fn_bUseObjectUnderfoot sets it too.
    Int(Tarvo_mi_PushState) = -1;
    if (OBJ_tdst_GameObject* held = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject))) {
        AI_EvalFunc_OBJFatherDetach_C(held);
        if (tarvo::ModelIs(held, g_refs.aul_Values[kRefBoxModel])) {
            Tarvo_fn_PlayHeldObjectStartSound(hero);
            IO_Box_fn_OnReleased(held);
        } else {
            // An object of another model is told of its release by a message to itself, with the
            // hero as second object.
            AI_Message m{};
            m.pst_Sender = held;
            m.pst_Object2 = hero;
            m.i_Type = 103;
            m.i_Id = 0;
            AI_EvalFunc_MSGSend_C(held, &m);
            if (Int(Tarvo_mi_HeldKind) == 9) {
                // Put down on what lies below it.
                const MATH_tdst_Vector from = Position(held);
                const MATH_tdst_Vector down{0.0f, 0.0f, -10.0f};
                // If nothing lies within 10 units below, the object stays at the height where it
                // was let go.
                if (AI_EvalFunc_COLRayCast_C(held, &from, &down, -1, 0, 0, 1)) {
                    MATH_tdst_Vector hit{};
                    AI_EvalFunc_COLRayHitPointGet_C(nullptr, &hit);
                    AI_EvalFunc_OBJPosSet_C(held, &hit);
                }
            }
        }
    }
    Ref(Tarvo_mo_HeldObject) = 0;
    if (AI_Function* f = ModelFunction(g_refs.aul_Values[kRefHeldEventTrack])) {
        // Undoes the callback that the grab of a kind 1 object adds. It is removed whatever was
        // held, so it can't outlive the grab.
        AI_EvalFunc_AIEventCallbackRemove_C(hero, hero, 2, f);
    }
    Tarvo_fn_TransitionToMovement(hero, 0, -2, 0, 0);
}

void Tarvo_fn_bUseObjectUnderfoot(OBJ_tdst_GameObject* hero, int32_t* used) {
    AI_ProcedureContext context(hero);
    *used = 0;
    if (!Enter()) return;
    // Water or a source to drink from goes before the registry's objects.
    Tarvo_fn_bTryHealAtFountain(hero, used);
    if (*used) return;
    OBJ_tdst_GameObject* registry = Cached(kRefRegistry);
    OBJ_tdst_GameObject* found = nullptr;
    if (registry) ObjectRegistry_fn_oFindGrabTarget(registry, &found, hero, 0.6f);
    // The registry's answer is checked again as a live object. Without a registry it stays null,
    // and the return below comes before the registry is asked for a type.
    found = found ? AI_pst_LiveObject(plat::ToEngineAddress(found)) : nullptr;
    // Stored before the kind is known, so each refusal further down has to clear it again.
    Ref(Tarvo_mo_HeldObject) = plat::ToEngineAddress(found);
    if (!found) return;
    int32_t kind = 0;
    ObjectRegistry_fn_iGetTypeOfObject(registry, found, &kind);
    Int(Tarvo_mi_HeldKind) = kind;
    if (kind == 14) {
        AI_DiagError("Unknown Pushpull type.");
        Ref(Tarvo_mo_HeldObject) = 0;
        return;
    }
    if (kind == 1 || kind == 9) {
        // A push-pull object, taken only with room behind the hero: a
        // refused grab leaves him as he was and forgets the object.
        MATH_tdst_Vector point{}, direction{};
        ObjectRegistry_fn_GetGrabPoint(registry, &point);
        ObjectRegistry_fn_GetGrabNormal(registry, &direction);
        int32_t room = 0;
        Tarvo_fn_bHasRoomBehind(hero, &room, &point, &direction);
        if (!room) {
            Ref(Tarvo_mo_HeldObject) = 0;
            return;
        }
        Int(Tarvo_mi_BhvState) = 25;
        if (kind == 1) {
            float length = 0.0f;
            IO_Box_fn_CheckLength(found, &length);
            Float(Tarvo_mf_GrabLength) = length;
            Int(Tarvo_mi_ActionId) = 2501;
            if (AI_Function* f = ModelFunction(g_refs.aul_Values[kRefHeldEventTrack])) {
                AI_EvalFunc_AIEventCallbackAdd_C(hero, hero, 2, f);
            }
        } else {
            AI_Message m{};
            m.pst_Sender = found;
            m.pst_Object2 = hero;
            m.i_Type = 213;
            m.i_Id = Int(Tarvo_mi_PadIndex);
            AI_EvalFunc_MSGSend_C(found, &m);
            Int(Tarvo_mi_ActionId) = 2502;
        }
        // His present position is kept here, before the transition carries him to the grab point.
        Vec(Tarvo_mv_GrabPoint) = Position(hero);
        Int(Tarvo_mi_PushState) = -1;
        Float(Tarvo_mf_PushRumble) = 1.0f;  // the push's speed factor
        Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
        Tarvo_fn_TransitionToBhv_OrientToObject(hero, 0, &point, &direction, &kUp, 0.25f, 277, 0,
                                                ModelFunction(g_refs.aul_Values[kRefPushPullTrack]), -2);
        Tarvo_fn_StartOrientToObject(hero, 1, 1);
        *used = 1;
        return;
    }
    if (kind == 2) {
        // A rotating lever: held from its side, at the hero's height.
        float factor = 0.0f;
        IO_Lever_fn_fGetSpeedFactor(found, &factor);
        Float(Tarvo_mf_PushRumble) = factor;
        MATH_tdst_Vector direction{};
        ObjectRegistry_fn_GetGrabNormal(registry, &direction);
        const MATH_tdst_Vector lever = Position(found);
        // The place is `factor` out along the lever's sight and 0.8 to the side: with a factor of
        // 1.5 he stands 1.5 out and 0.8 beside the arm, turned towards it. The same factor also
        // becomes the push factor.
        MATH_tdst_Vector grab = Add(Add(lever, Scale(Sight(found), factor)), Scale(direction, 0.8f));
        grab.z = Position(hero).z;
        const MATH_tdst_Vector back = Scale(direction, -1.0f);
        int32_t room = 0, grabbed = 0;
        Tarvo_fn_bHasRoomBehind(hero, &room, &grab, &back);
        // The lever is grabbed only after the room test, so a refusal for lack of room leaves no
        // grab to undo.
        if (room) IO_RotatingLever_fn_bGrab(found, &grabbed);
        if (!room || !grabbed) {
            Ref(Tarvo_mo_HeldObject) = 0;
            return;
        }
        Vec(Tarvo_mv_GrabPoint) = grab;
        Int(Tarvo_mi_BhvState) = 25;
        Int(Tarvo_mi_ActionId) = 2503;
        if (AI_Function* f = ModelFunction(g_refs.aul_Values[kRefHoldLeverTrack])) AI_EvalFunc_AITrackCurChange_C(f);
        *used = 1;
        return;
    }
    // Other kinds can't be used this way: the object is forgotten and the result stays 0.
    Ref(Tarvo_mo_HeldObject) = 0;
}

void Tarvo_fn_bUseSpecialObject(OBJ_tdst_GameObject* hero, int32_t* used) {
    AI_ProcedureContext context(hero);
    *used = 0;
    if (!Enter()) return;
    // Water or a source to drink from goes before the registry's objects.
    Tarvo_fn_bTryHealAtFountain(hero, used);
    if (*used) return;
    OBJ_tdst_GameObject* registry = Cached(kRefRegistry);
    if (!registry) return;
    const MATH_tdst_Vector position = Position(hero);
    const MATH_tdst_Vector sight = Sight(hero);
    OBJ_tdst_GameObject* best = nullptr;
    // Limits the search to 2 units and to heights from 0.3 below to 2.0 above his position: at 5.0
    // that is 4.7 to 7.0.
    ObjectRegistry_fn_oFindBest(registry, &best, 38, 12, &position, &sight, 2.0f, 0.0f, position.z - 0.3f,
                                position.z + 2.0f);
    best = best ? AI_pst_LiveObject(plat::ToEngineAddress(best)) : nullptr;
    Ref(Tarvo_mo_HeldObject) = plat::ToEngineAddress(best);
    if (!best) return;
    float state = 0.0f;
    IO_PickupCloud_fn_fGetObjectState(best, &state);
    // The state comes as a float and is rounded, so 1.9 still counts as 2. In another state the
    // object is forgotten without being woken.
    if (std::lround(state) != 2) {
        Ref(Tarvo_mo_HeldObject) = 0;
        return;
    }
    IO_PickupCloud_fn_Wake(best);
    MATH_tdst_Vector direction = Normalised(Horizontal(Sub(Position(best), position)));
    // An object right above or below him gives no level direction, so he keeps the way he faces.
    if (IsNull(direction)) direction = Normalised(Horizontal(sight));
    // He stops 0.8 short of the object and at his own height: for one 2 units ahead he moves 1.2.
    MATH_tdst_Vector target = Sub(Position(best), Scale(direction, 0.8f));
    target.z = position.z;
    const bool first_kind = Int(Tarvo_mi_ObjectUseKind) == 7;
    const int32_t action = first_kind ? 383 : 382;
    const int32_t music = AI_EvalFunc_SNDMusicStateGet_C();
    // In these music states the present music goes on; the use itself isn't affected.
    if (music != 3 && music != 4 && music != 5) {
        AI_EvalFunc_SNDMusicStateEventSet_C(6, g_refs.aul_Values[first_kind ? kRefUseMusicA : kRefUseMusicB]);
    }
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &direction, &kUp, 0.2f, action, 0,
                                            ModelFunction(g_refs.aul_Values[kRefMovementTrack]), -2);
    Tarvo_fn_StartOrientToObject(hero, 1, 1);
    Int(Tarvo_mi_LandMoveClass) = 0;
    Int(Tarvo_mi_PrevMoveClass) = -2;
    Vec(Tarvo_mv_SightFrom) = direction;
    Int(Tarvo_mi_BhvState) = 3;
    Int(Tarvo_mi_ActionId) = 1031;
    // The rewind lock and the camera message are extras: if either manager is missing, the use
    // goes ahead without it.
    if (OBJ_tdst_GameObject* vcr = Cached(kRefVcr)) VCR_Manager_fn_RaiseRewindLock(vcr, 4.0f);
    if (OBJ_tdst_GameObject* camera = Cached(kRefCamera)) {
        AI_Message m{};
        m.pst_Sender = hero;
        m.i_Type = 2;
        m.i_Id = 217;
        // Tells the camera which of the two kinds of use has begun, along with his facing and the
        // spot he moves to.
        m.i_Param = first_kind ? 1 : 0;
        m.st_Vector1 = direction;
        m.st_Vector2 = target;
        AI_EvalFunc_MSGSend_C(camera, &m);
    }
    *used = 1;
}
