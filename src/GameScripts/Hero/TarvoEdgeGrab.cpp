/*
 * Decides whether the hero in the air can take hold of the nearest edge, and starts the move that
 * fits. The grab fills query record 0, picks one edge, then works from its kind bits, its height
 * above his feet and the side he faces. The cases run in a fixed order, from the missed grab
 * through beams and edges with their own hang to the remaining kinds, and the first that fits
 * wins. The room probes veto moves the body has no space for. A hold ends in an orient-to-object
 * transition that carries him to the target and names the track that takes over.
 */
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/Hero/TarvoEdgeGrab.h"
#include "GameScripts/Hero/TarvoColumnGrab.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoGeometry.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/LevelContent/SwingPole.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"

using namespace tarvoedge;

namespace {

// Indexes kGrabRefs and the cache alike, so both lists must keep the same order.
enum : int {
    kRefMarker,
    kRefMissSound,
    kRefRumble,
    kRefPushedModel,
    kRefPoleModel,
    kRefBeamTrack,
    kRefHangTrack,
    kRefWallClimbTrack,
    kRefCount
};
const AI_tdst_KeyRef kGrabRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_SoundEvent, 0xF00F0043u},
    {AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager},
    {AI_REF_Model, Tarvo_C_Obj_PushedModel},
    {AI_REF_Model, Tarvo_C_Obj_SwingPoleModel},
    {AI_REF_Function, Tarvo_C_Key_trk_BeamWalk},
    {AI_REF_Function, Tarvo_C_Key_trk_Hang},
    {AI_REF_Function, Tarvo_C_Key_trk_WallClimb},
};
AI_tdst_RefCache<kRefCount> g_grab{kGrabRefs, {}};
uint32_t g_grab_stamp = 0xFFFFFFFFu;

// The body probes: radius 0.48, any object, at most three.
bool Blocked(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& centre) {
    // The array size and the last argument of the search must stay equal, or the search could
    // write past the array.
    uint32_t found[3] = {};
    return AI_EvalFunc_COLObjectsSearch_C(hero, found, &centre, 0.48f, -1, 0, 0, 2, 3) > 0;
}
bool RayHits(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray) {
    return AI_EvalFunc_COLRayCast_C(hero, &from, &ray, -1, 0, 0, 1) != nullptr;
}
// Nothing on the top behind the edge, where the body stands after a climb.
bool TopFree(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& p, const MATH_tdst_Vector& d) {
    // d points away from the wall, so subtracting it moves onto the top. The spheres at 0.6 and
    // 1.3 overlap and together cover heights 0.12 to 1.78.
    const MATH_tdst_Vector behind = Sub(p, Scale(Normalised(Horizontal(d)), 0.68f));
    return !Blocked(hero, Add(behind, V(0.0f, 0.0f, 0.6f))) && !Blocked(hero, Add(behind, V(0.0f, 0.0f, 1.3f)));
}

void Rumble(float seconds, int32_t left, int32_t right) {
    if (OBJ_tdst_GameObject* r = Loaded(g_grab.aul_Values[kRefRumble]))
        PadRumbleManager_fn_AddPulse(r, 1, seconds, left, right);
}

AI_Function* Track(int i) { return ModelFunction(g_grab.aul_Values[i]); }

bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }

}  // namespace

void Tarvo_fn_bHasRoomAt(OBJ_tdst_GameObject* hero, int32_t* out, const MATH_tdst_Vector* point,
                         const MATH_tdst_Vector* direction, float height) {
    AI_ProcedureContext context(hero);
    *out = 0;
    if (!hero) return;
    const MATH_tdst_Vector c = Add(*point, Scale(*direction, 0.68f));
    const float z1 = point->z + 0.68f * direction->z - 0.28f;
    // The lowest sphere just reaches `height` below the point. With the point at 10, a level
    // direction and height 1.5, the centres lie at 9.72, 8.98 and 9.35, and the last sphere
    // reaches down to 8.5.
    const float z2 = point->z - (height - 0.48f);
    const float z3 = z2 + std::fabs(z1 - z2) / 2.0f;
    for (float z : {z1, z2, z3})
        if (Blocked(hero, V(c.x, c.y, z))) return;
    *out = 1;
}

void Tarvo_fn_bHasRoomOnTop(OBJ_tdst_GameObject* hero, int32_t* out, const MATH_tdst_Vector* point,
                            const MATH_tdst_Vector* direction) {
    AI_ProcedureContext context(hero);
    *out = hero && TopFree(hero, *point, *direction) ? 1 : 0;
}

void Tarvo_fn_bHasRoomToClimb(OBJ_tdst_GameObject* hero, int32_t* out, const MATH_tdst_Vector* point,
                              const MATH_tdst_Vector* direction) {
    AI_ProcedureContext context(hero);
    *out = 0;
    if (!hero || !TopFree(hero, *point, *direction)) return;
    // The way over the edge, just above it.
    const MATH_tdst_Vector d = Normalised(Horizontal(*direction));
    // Starts on the open side, so that something standing right at the edge is met as well.
    const MATH_tdst_Vector from = Add(Add(*point, Scale(d, 0.3f)), V(0.0f, 0.0f, 0.3f));
    if (RayHits(hero, from, Scale(d, -1.0f))) return;
    *out = 1;
}

void Tarvo_fn_bHasRoomAhead(OBJ_tdst_GameObject* hero, int32_t* out, const MATH_tdst_Vector* point,
                            const MATH_tdst_Vector* direction) {
    AI_ProcedureContext context(hero);
    *out = 0;
    if (!hero) return;
    const MATH_tdst_Vector d = Normalised(Horizontal(*direction));
    // One sphere covers heights 0.42 to 1.38 above the edge. The ray below passes at 0.5, higher
    // than the one for a climb.
    if (Blocked(hero, Add(Sub(*point, Scale(d, 0.68f)), V(0.0f, 0.0f, 0.9f)))) return;
    const MATH_tdst_Vector from = Add(Add(*point, Scale(d, 0.3f)), V(0.0f, 0.0f, 0.5f));
    if (RayHits(hero, from, Scale(d, -1.0f))) return;
    *out = 1;
}

void Tarvo_fn_bTryGrabEdge(OBJ_tdst_GameObject* hero, int32_t* out) {
    AI_ProcedureContext context(hero);
    // Must run before the cached objects, models and tracks are used further down.
    AI_ProcedureRefresh(g_grab, g_grab_stamp);
    *out = 0;
    if (!hero || !AI_gpst_CurrentInstance) return;
    OBJ_tdst_GameObject* me = hero;
    const float now = Now();
    // 1. Not just after letting go of a hold.
    if (now - Float(Tarvo_mf_ReleaseTime) < 0.35f) return;
    // 2. The nearest edge around the body.
    const MATH_tdst_Vector lo{-0.3f, -0.7f, -0.1f}, hi{0.3f, 0.5f, 2.5f};
    // Fills record 0, which the edge chosen below keeps pointing into.
    if (!AI_EvalFunc_COLQueryBox_C(me, 0, &lo, &hi)) return;
    const MATH_tdst_Vector pos = Position(me);
    const Hit edge = Nearest(0, pos, kGrabbable);
    if (!edge.Valid()) return;
    // 3.
    const float fall = Int(Tarvo_mb_HitTaken) ? Float(Tarvo_mf_HitHeight) - pos.z : 0.0f;
    MATH_tdst_Vector d = edge.Direction();
    const int32_t k = edge.Value();
    const MATH_tdst_Vector sight = Sight(me);
    // He must not look the same way as the edge points, which would put the wall at his back.
    // Two-sided edges pass from either side.
    const bool reachable = (k & kTwoSided) || !(Dot(d, sight) > 0.0f);
    // 4.
    MATH_tdst_Vector g = edge.ClosestTo(Add(pos, V(0.0f, 0.0f, 1.0f)));
    PlaceMarker(g_grab.aul_Values[kRefMarker], g);
    const MATH_tdst_Vector local = ToLocal(me, Sub(g, pos));
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    // 5.
    if (k == 0x1000 && (action == 356 || action == 357) && AI_EvalFunc_ACTCurrentItemGet_C(me) == 0 &&
        AI_EvalFunc_ANIFrameGet_C(me, 0) < 3.0f)
        return;
    // Ahead is negative local y: an edge at -0.5 is in front, one at 0 is not. For kind 0x1000 the
    // limit is 0.1, so one level with him still counts.
    const bool in_front = !(local.y > (k == 0x1000 ? 0.1f : -0.2f));
    // A low edge behind him may go on, because the backward grabs in step 12 need it.
    if (!in_front && local.z > 0.2f) return;
    // 6.
    if (k & kTwoSided) {
        // A two-sided edge has no fixed outer side, so d is turned towards the side he is on.
        // Straight above or below him there is no horizontal way to it, and his sight decides.
        MATH_tdst_Vector to = Normalised(Horizontal(Sub(g, pos)));
        if (IsNull(to)) to = sight;
        if (Dot(d, to) > 0.0f) d = Neg(d);
    }
    const MATH_tdst_Vector a = edge.End(0), b = edge.End(1);
    const float axis_angle = Angle(Sub(b, a), sight);
    // Within 20 degrees of the edge's line, in either sense, since the order of the two ends
    // carries no meaning here.
    const bool parallel = axis_angle < 0.349066f || axis_angle > 2.792527f;
    // Stays 0.5 away from both ends, so the hold does not end up on a corner.
    g = NearestWithMargin(g, a, b, 0.5f);
    PlaceMarker(g_grab.aul_Values[kRefMarker], g);
    Vec(Tarvo_mv_GrabNormal) = d;
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(me, &speed);
    // The floor of 2 keeps the travel time in step 13 bounded when he hardly moves.
    const float s = Length(speed) < 2.0f ? 2.0f : Length(speed);
    const float vz = speed.z;
    // The edge's height above his feet, on which the choices below depend.
    const float h = g.z - pos.z;
    // 7. Too high a fall to hold on.
    if (fall > 7.0f) {
        // Nothing is held here, yet the result is 1 because a move has started. He is stopped and
        // turned to the wall, and no hang or beam state is set.
        AI_EvalFunc_SNDEventPlay_C(me, 2, g_grab.aul_Values[kRefMissSound]);
        Int(Tarvo_mb_SkipTrapVoice) = 0;
        Float(Tarvo_mf_WallBumpTime) = now;
        if (OBJ_tdst_GameObject* r = Loaded(g_grab.aul_Values[kRefRumble]))
            PadRumbleManager_fn_AddPulse(r, 1, 0.15f, 180, 180);
        AI_EvalFunc_ACTActionSetWithTransition_C(me, 399, 73, 16, 4);
        Stop(me);
        Face(me, Neg(d));
        *out = 1;
        return;
    }
    // 8.
    if (h > 2.0f && action != 150) return;
    if (h < 0.1f && action == Int(Tarvo_mi_HangAction)) return;
    // While he still rises, an edge near his feet is left alone, so a jump is not caught by the
    // edge it passes.
    if (h < 0.2f && vz > 0.0f) return;
    if (h > 1.2f && now - Float(Tarvo_mf_DropTime) < 0.3f) return;
    // 9.
    OBJ_tdst_GameObject* owner = edge.Owner();
    if (owner && AI_EvalFunc_OBJExtFlagsTest_C(owner, 8)) return;
    // Used for wall kinds only; the others ask for 2.5.
    const float room_height = ModelIs(owner, g_grab.aul_Values[kRefPushedModel]) ? 2.0f : 1.5f;
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    const bool pole = owner && ModelIs(owner, g_grab.aul_Values[kRefPoleModel]);
    // 10. Beams.
    if (k & 0x80400) {
        if (ItemFlag(me, 8)) return;
        // He lands on a beam only when he looks along it and his feet are practically at its
        // height or above. Otherwise the later cases may still hang him from it.
        if (parallel && h < 0.02f) {
            const MATH_tdst_Vector probe = Add(g, V(0.0f, 0.0f, 0.5f));
            Tarvo_fn_ProbeGroundMaterial(me, &probe, 1);
            Tarvo_fn_LandingDust(me, &g, fall);
            Tarvo_fn_StopSecondaryAction222(me);
            Tarvo_fn_FollowGroundObject(me, owner);
            MATH_tdst_Vector axis = Normalised(Horizontal(Sub(b, a)));
            // Picks the sense of the beam closer to his sight, so he does not turn round on
            // landing.
            if (Dot(axis, sight) < 0.0f) axis = Neg(axis);
            int32_t landing = 335;
            // Action 333 has its own landing. Otherwise a fall below 3 takes the light one, and a
            // longer fall keeps 335 and tells the companion.
            if (action == 333)
                landing = 323;
            else if (fall < 3.0f)
                landing = 334;
            else
                Tarvo_fn_SendMessageToCompanion(me, 354, nullptr);
            Rumble(0.1f, 140, 140);
            Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
            Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &g, &axis, &up, 0.1f, landing, 0, Track(kRefBeamTrack), -2);
            Tarvo_fn_StartOrientToObject(me, 1, 1);
            Tarvo_fn_StartModeBlend(me, 1, 10.0f, 0.0f);
            Tarvo_fn_SetAttachedActionMode(me, 3, 0, 1.0f);
            Tarvo_fn_PlayAttachedRandomAction(me, 0, 1.0f);
            AI_EvalFunc_COLZDEFlagsSet_C(me, 0x20, 0x200);
            AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
            const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
            AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
            Int(Tarvo_mi_BehaviourState) = 15;
            Int(Tarvo_mi_MoveId) = 1501;
            Ref(Tarvo_mo_HeldObject) = 0;
            Float(Tarvo_mf_BeamBalance) = 0.0f;
            *out = 1;
            return;
        }
    }
    // 11. Edges with a hang of their own.
    if ((k & 0x1000) && !(k & 0x442403)) {
        if (ItemFlag(me, 8)) return;
        Tarvo_fn_FollowGroundObject(me, owner);
        Tarvo_fn_SetHangKind(me, 16);
        // d is turned along his sight here because this case passes it on as the facing itself;
        // step 12 passes its negative.
        if (Dot(d, sight) < 0.0f) d = Neg(d);
        const int32_t idle = Int(Tarvo_mi_HangIdleAction);
        int32_t act = idle;
        bool wall_climb = false;
        if (action == 150 || action == 48) {
            Int(Tarvo_mi_ShimmyDirection) = 0;
            Int(Tarvo_mb_HangSettled) = 0;
        } else {
            // The speed towards the edge picks the entry: 1.5 starts the wall climb, 0.7 gives
            // action 181, and 0.5 or less gives 180.
            const float along = Dot(Horizontal(speed), d);
            if (along > 1.0f) {
                act = 359;
                wall_climb = true;
            } else {
                act = along > 0.5f ? 181 : 180;
            }
        }
        Vec(Tarvo_mv_HangHandOffset) = V(0.0f, -0.05f, 2.4f);
        Int(Tarvo_mi_MoveId) = 1073;
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x13);
        AI_EvalFunc_COLZDEFlagsSet_C(me, 0x20, 0x200);
        // Moves the target from the hands to the body's origin. With the hands 2.4 up and an
        // upright body, an edge at height 10 puts the origin at 7.6.
        g = Sub(g, ToWorld(me, Vec(Tarvo_mv_HangHandOffset)));
        Int(Tarvo_mi_GrabRef) = -1;
        Int(Tarvo_mb_HangButton5) = 1;
        Int(Tarvo_mi_LastBlendItem) = 0;
        Int(Tarvo_mb_ClimbJumpArmed) = 0;
        Int(Tarvo_mi_HangClimbMark) = 0;
        Float(Tarvo_mf_MoveBlend) = 0.0f;
        AI_EvalFunc_ANIBlendReset_C(me);
        Tarvo_fn_StopSecondaryAction222(me);
        Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
        if (wall_climb) {
            Int(Tarvo_mb_HangClimbArmed) = 0;
            Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &g, &d, &up, 0.1f, act, 0, Track(kRefWallClimbTrack), 348);
        } else {
            Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &g, &d, &up, 0.1f, act, 0, Track(kRefHangTrack), -2);
        }
        Tarvo_fn_StartOrientToObject(me, 1, 1);
        if (act == idle) AI_EvalFunc_ACTActionSetWithTransition_C(me, idle | int32_t(0x80000000u), 151, 16, 4);
        // Only a pole is remembered as held and told how it was grabbed; for other owners an
        // earlier reference is cleared.
        if (pole) {
            Ref(Tarvo_mo_HeldObject) = plat::ToEngineAddress(owner);
            SwingPole_fn_SetGrabType(owner, wall_climb ? 1 : 2);
        } else {
            Ref(Tarvo_mo_HeldObject) = 0;
        }
        Rumble(0.1f, 140, 140);
        if (fall > 3.0f) Tarvo_fn_SendMessageToCompanion(me, 354, nullptr);
        Int(Tarvo_mi_BehaviourState) = 7;
        *out = 1;
        return;
    }
    // 12. The other kinds: kit, action and hand offset.
    const bool wall = (k & 0x442403) != 0;
    Tarvo_fn_SetHangKind(me, wall ? 1 : 2);
    const int32_t e2 = k & 0x1000A;
    // Kinds with a bit of 0x1000A depend on reachable alone. The rest need the edge in front, or a
    // fall that began less than 0.4 ago.
    const bool front = (e2 == 0 || reachable) && (e2 != 0 || in_front || now - Float(Tarvo_mf_FallStartTime) < 0.4f);
    int32_t act = -1;
    int32_t id = 1073;
    bool short_time = false;
    MATH_tdst_Vector hand{0.0f, 0.0f, 2.4f};
    const MATH_tdst_Vector wall_hand{0.0f, -0.5f, 1.4f};
    int32_t room = 0;
    if (front) {
        const bool low_wall_any = wall && (k & 0x442000);
        // Amounts to a height of at least 0.2, or any height for wall kinds with a bit of
        // 0x442000. Such a wall at -0.1 is therefore still hung from with action 182.
        if (h >= 1.4f || (h >= 0.2f) || (low_wall_any && h < 1.4f)) {
            if (!reachable) return;
            Tarvo_fn_bHasRoomAt(me, &room, &g, &d, wall ? room_height : 2.5f);
            if (!room) return;
            if (wall) {
                act = h >= 1.4f ? 179 : 182;
                hand = wall_hand;
            } else {
                act = h >= 1.4f ? ((k & 0x4F9400) ? 181 : 180) : 183;
            }
        } else {
            Tarvo_fn_bHasRoomAhead(me, &room, &g, &d);
            if (!room || !reachable) return;
            int32_t climb = 0;
            // After a fall above 3.1, or during action 396, the climb is not even probed and he
            // hangs instead.
            if (!(fall > 3.1f) && action != 396) Tarvo_fn_bHasRoomToClimb(me, &climb, &g, &d);
            if (!climb) {
                // Hangs as for an edge 0.2 to 1.4 above the feet.
                if (wall) {
                    act = 182;
                    hand = wall_hand;
                } else {
                    act = 183;
                    short_time = true;
                }
            } else {
                if (!in_front && !e2 && !(k & 0x80400)) return;
                act = e2 ? 185 : 184;
                // A zero offset makes the edge point itself the target, so he ends up standing on
                // it instead of hanging below.
                hand = V(0.0f, 0.0f, 0.0f);
                id = 1071;
            }
        }
    } else {
        // The edge is at his back: he keeps looking away from it and takes hold backwards. The
        // next test refuses edges that the forward grab should have handled.
        if (Dot(d, sight) < 0.0f) d = Neg(d);
        if ((k & kTwoSided) ? in_front : reachable) return;
        Tarvo_fn_bHasRoomAt(me, &room, &g, &d, wall ? room_height : 2.5f);
        if (!room) return;
        if (wall) {
            act = 186;
            hand = wall_hand;
        } else {
            act = (k & 0x4F9400) ? 188 : 187;
        }
    }
    Vec(Tarvo_mv_HangHandOffset) = hand;
    Int(Tarvo_mi_MoveId) = id;
    if (id == 1073) {
        const MATH_tdst_Vector centre{0.0f, 0.3f, 0.0f};
        Tarvo_fn_StoreZoneCentres(me, &centre, 0.5f);
    }
    if (!wall) {
        // A more negative y puts the body farther from the edge, because the target is moved out
        // along d by -hand.y.
        if (k == 0x80000) Vec(Tarvo_mv_HangHandOffset).y -= 0.15f;
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x12);
    } else if (k & 0x400400) {
        Vec(Tarvo_mv_HangHandOffset).y -= 0.15f;
    }
    // 13. Finish: a column or pole near the grab point wins.
    AI_EvalFunc_COLQuerySphere_C(me, 0, &g, 0.7f);
    bool column = false;
    for (int32_t i = 0; i < HitCount(0); ++i)
        if (Hit{0, i}.Value() & 0x10) column = true;
    if (column) {
        int32_t grabbed = 0;
        // When the column refuses, the edge grab prepared above simply goes on.
        Tarvo_fn_bGrabColumnOrPole(me, &grabbed, 0);
        if (grabbed) {
            Tarvo_fn_SnapSword(me, 0, 3);
            Tarvo_fn_SetWeaponActivation(me, 0, 0);
            const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
            // Replaces the centre that was stored for a hang just before.
            Tarvo_fn_StoreZoneCentres(me, &zero, 0.5f);
            *out = 1;
            return;
        }
    }
    if (!(owner && AI_EvalFunc_OBJExtFlagsTest_C(owner, 0x20))) Tarvo_fn_FollowGroundObject(me, owner);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0x20, 0x200);
    // Read again because the 0.15 correction went into the stored offset only.
    hand = Vec(Tarvo_mv_HangHandOffset);
    float t = 0.2f;
    if (short_time) {
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x13);
    } else if (action != 268) {
        // The speed handed over is twice his own and at least 4, so a fast fall is caught quickly.
        // Action 268 and the short hang keep 0.2.
        Tarvo_fn_fGetTimeToTravelAtSpeed(me, &t, Length(Sub(g, Add(pos, hand))), 2.0f * s);
    }
    if (t < 0.05f) t = 0.05f;
    // Looks at the top surface, slightly behind the edge; the wall probe below starts in front of
    // the face, under the edge, and looks back at it.
    const MATH_tdst_Vector ground_probe = Sub(Add(g, V(0.0f, 0.0f, 0.5f)), Scale(d, 0.1f));
    Tarvo_fn_ProbeGroundMaterial(me, &ground_probe, 1);
    Tarvo_fn_LandingDust(me, &g, fall);
    const MATH_tdst_Vector wall_probe = Add(Add(g, V(0.0f, 0.0f, -1.0f)), Scale(d, 0.5f));
    const MATH_tdst_Vector back = Neg(d);
    Tarvo_fn_ProbeWallMaterial(me, &wall_probe, &back, 1);
    MATH_tdst_Vector target{};
    int32_t fit = 1;
    if (act == 186 || act == 187 || act == 188) {
        // d is turned against his sight so that the negated facing below leaves him looking the
        // way he already does. The target stays at the edge's height, 0.5 or 0.65 ahead of it.
        if (Dot(d, sight) > 0.0f) d = Neg(d);
        const float shift = act == 186 ? -hand.y : 0.5f - hand.y;
        target = Sub(g, Scale(d, shift));
        t = 0.1f;
        fit = 0;
    } else {
        // For a plain wall offset of -0.5 and 1.4, an edge at height 10 puts the origin 0.5 out
        // from the wall at 8.6.
        target = Sub(Add(g, Scale(d, -hand.y)), V(0.0f, 0.0f, hand.z));
    }
    Tarvo_fn_StopSecondaryAction222(me);
    Tarvo_fn_SnapSword(me, 0, 3);
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    const MATH_tdst_Vector facing = Neg(d);
    // Climbs and hangs share this track; the move id set earlier, 1071 or 1073, tells them apart.
    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &target, &facing, &up, t, act, fit, Track(kRefHangTrack), -2);
    Tarvo_fn_StartOrientToObject(me, 1, 1);
    Rumble(0.1f, 140, 140);
    Tarvo_fn_SendMessageToCompanion(me, 354, nullptr);
    Ref(Tarvo_mo_HeldObject) = 0;
    Int(Tarvo_mi_ShimmyDirection) = 0;
    Int(Tarvo_mb_HangSettled) = 0;
    // The same behaviour state as in step 11, while a beam landing uses 15.
    Int(Tarvo_mi_BehaviourState) = 7;
    *out = 1;
}
