/*
 * Runs the camera's action shots as a small state machine kept in the camera instance's variables.
 * While armed, the per-frame update watches the player's move and action. The first trigger that
 * matches goes to Fire, which decides whether the shot is taken, has a candidate chosen and places
 * the camera there. The type then stays in mi_ActionShot until the move ends, when the return
 * placement is computed and the transition requested. A refused trigger waits out its move in the
 * same way, with mi_ShotRefused set and the camera left where it is.
 */
#include "GameScripts/Camera/CAMactionShot.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMfreecam.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMservices.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

using namespace camaccess;

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kDirectorKey = 0x08002717u;
constexpr int32_t kUncached = -1, kMaskCandidate = 0x61;
// The director's status of an actor that is attacking.
constexpr int32_t kStatusAttacking = 16;
// Compared with a strict less-than: a target at exactly 3 does not count as near.
constexpr float kAttackerRange = 3.0f;
// In these two behaviours the end of a shot still requests the transition, but does not set its
// track.
constexpr int32_t kBehaviourHandOverA = 20, kBehaviourHandOverB = 21;
constexpr float kSlowMotion = 0.25f;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_GameObject, kDirectorKey},
    {AI_REF_Function, Camera_C_Key_trk_Transition},
};
// Indexes into the cache's values, so the order must stay that of kRefs.
enum { kPlayer, kGameState, kDirector, kTransition, kRefCount };
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

OBJ_tdst_GameObject* Player() { return AI_pst_LiveObject(g_cache.aul_Values[kPlayer]); }
OBJ_tdst_GameObject* Director() { return AI_pst_LiveObject(g_cache.aul_Values[kDirector]); }
int32_t* GameStateWord(int32_t offset) { return CAM_pi_GameStateWord(g_cache.aul_Values[kGameState], offset); }
// A game state word that cannot be reached counts as not set.
bool Set(int32_t offset) {
    const int32_t* w = GameStateWord(offset);
    return w && *w != 0;
}
bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
float Length(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// What the triggers read of the player in one frame. Without a player the action stays -1, which
// lies outside the action ranges tested below.
struct PlayerNow {
    int32_t move = 0, behaviour = 0, action = -1;
};
PlayerNow ReadPlayer() {
    PlayerNow now;
    OBJ_tdst_GameObject* player = Player();
    PlayerInt(player, Tarvo_mi_MoveState, &now.move);
    PlayerInt(player, Tarvo_mi_BehaviourState, &now.behaviour);
    if (player) now.action = AI_EvalFunc_ACTCurrentActionGet_C(player);
    return now;
}

// Tells whether the move behind a shot is still going on. The states that keep a shot can be wider
// than those that start it: type 1 starts in move 1143 alone but lasts through 1145, and type 6
// starts at 2204 but lasts over 2200 to 2204. An unknown type does not hold, so it ends at once.
bool Holds(AI_Instance* cam, int32_t type, const PlayerNow& p, float dt) {
    switch (type) {
        case 1: return InRange(p.move, 1143, 1145);
        case 2: {
            // A short grace: the shot lasts until the move has been away
            // from its states for more than 0.5 s in all.
            float& grace = Float(cam, Camera_mf_ShotTimerA);
            // The timer is the one trigger 1 uses for its hold. It starts from 0 here because
            // trigger 2 needs move 1144 or 1145, and the armed update zeroes the timer in any move
            // but 1143.
            if (!InRange(p.move, 1143, 1145)) grace += dt;
            return !(grace > Camera_C_ShotHold);
        }
        case 3: return InRange(p.move, 1601, 1603) || p.move == 1042;
        case 4: return InRange(p.action, 565, 568);
        case 6: return InRange(p.move, 2200, 2204);
        default: return false;
    }
}

// A trigger fired: draws the chance, and cuts to the shot when taken.
void Fire(OBJ_tdst_GameObject* camera, AI_Instance* cam, int32_t type, bool near) {
    // The type is stored before the draw, so a refused trigger is remembered too. The update then
    // waits for this move to end, which gives one draw per move and not one per frame.
    Int(cam, Camera_mi_ActionShot) = type;
    const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    const bool plain = type == 1 || type == 2 || type == 4;
    // These defaults let the shot through when there is no live director.
    float time_effect = 0.0f;
    int32_t blocked = 0;
    if (OBJ_tdst_GameObject* director = Director()) {
        ActorDirector_fn_fGetTimeEffect(director, &time_effect);
        ActorDirector_fn_bIsActionBlocked(director, &blocked);
    }
    bool accept;
    // A force flag replaces only the random draw. A near attacker, a time effect or a blocked
    // action still refuses these types.
    if (plain) {
        accept = (r < Float(cam, Camera_mf_LevelThresholdA) || Int(cam, Camera_mi_ForceShot) ||
                  Set(GameState_mi_ForceActionShotA)) &&
                 !near && time_effect == 0.0f && blocked != 1;
    } else if (type == 3) {
        // An attacker close by does not stop type 3. With a threshold of 0.3, a draw of 0.2 passes
        // and one of 0.3 does not.
        accept = (r < Float(cam, Camera_mf_LevelThresholdB) || Set(GameState_mi_ForceActionShotB)) &&
                 time_effect == 0.0f && blocked != 1;
    } else {
        accept = r < Float(cam, Camera_mf_LevelThresholdB);
    }
    int32_t ok = 0;
    if (accept) {
        // Kept before the cut, because the wider views below are measured from it.
        Float(cam, Camera_mf_SavedFov) = AI_EvalFunc_VIEWFovGet_C(0);
        Camera_fn_bChooseActionShot(camera, type, &ok);
    }
    // Covers both a failed draw and a choice that found no free candidate. The force flags are
    // left set in that case, so they still count for a later trigger.
    if (!ok) {
        Int(cam, Camera_mi_ShotRefused) = 1;
        return;
    }
    // Types 1, 2 and 4 answer to flag A and type 3 to flag B; type 6 has none, hence -1.
    const int32_t force = plain ? GameState_mi_ForceActionShotA : type == 3 ? GameState_mi_ForceActionShotB : -1;
    if (force >= 0) {
        // Slow motion comes only with a shot whose flag is set, and the flag is spent with it.
        // This must follow the choice of the shot, which reads flag B to leave out one of its
        // candidates.
        if (int32_t* w = GameStateWord(force); w && *w) {
            Camera_fn_SetTimeScale(camera, kSlowMotion, 0);
            *w = 0;
        }
    }
    const MATH_tdst_Vector at = Vec(cam, Camera_mv_ShotPosition);
    Camera_fn_PlaceAt(camera, &at);
    MATH_tdst_Vector& sight = Vec(cam, Camera_mv_Sight);
    sight = Vec(cam, Camera_mv_ShotSight);
    AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
    // Added to the saved value, not to the current one: from 1.0, type 1 goes to 1.2 and type 3 to
    // 1.4. Types 2, 4 and 6 keep the field of view.
    if (type == 1) AI_EvalFunc_VIEWFovSet_C(0, Float(cam, Camera_mf_SavedFov) + 0.2f);
    if (type == 3) AI_EvalFunc_VIEWFovSet_C(0, Float(cam, Camera_mf_SavedFov) + 0.4f);
    if (plain) Int(cam, Camera_mi_ForceShot) = 0;
}

}  // namespace

// Works in one of two ways each frame. With a shot running, a refusal pending or the cooldown not
// yet over, it only waits or cleans up; otherwise it is armed and tests the triggers in a fixed
// order, the first match ending the call. *switched becomes 1 only in the frame in which a shot
// that was really shown ends.
void Camera_fn_bUpdateActionShot(OBJ_tdst_GameObject* camera, int32_t* switched) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_cache, g_stamp);
    *switched = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    float dt = 0.0f;
    Camera_fn_fGetRealFrameTime(camera, &dt);
    float& cooldown = Float(cam, Camera_mf_ShotCooldown);
    // Counts during a shot as well, but is set back to 0 when the shot ends, so the wait is
    // measured from the end.
    cooldown += dt;
    int32_t& shot = Int(cam, Camera_mi_ActionShot);
    int32_t& refused = Int(cam, Camera_mi_ShotRefused);
    const PlayerNow p = ReadPlayer();

    if (shot != 0 || refused != 0 || cooldown < Camera_C_ShotCooldown) {
        // Nothing to end: only the cooldown is still running.
        if (shot == 0) return;
        if (Holds(cam, shot, p, dt)) return;
        // Types 1 and 2 share this timer. Left as it is, it would carry the old hold or grace time
        // into the next trigger.
        if (shot == 1 || shot == 2) Float(cam, Camera_mf_ShotTimerA) = 0.0f;
        if (shot == 4) Float(cam, Camera_mf_ShotTimerB) = 0.0f;
        if (refused == 0) {
            cooldown = 0.0f;
            Camera_fn_SetTimeScale(camera, 1.0f, 0);
            // Needs the type, so it runs before the type is cleared.
            Camera_fn_ComputeReturnPlacement(camera, shot);
            shot = 0;
            Int(cam, Camera_mi_TransitionType) = Camera_C_Trans_CombatReturn;
            // The request is written even when the track is not set below, and *switched reports
            // the hand-over in both cases.
            Int(cam, Camera_mi_TransitionRequested) = 1;
            AI_Function* transition = FunctionRef(g_cache.aul_Values[kTransition], Camera_C_Key_trk_Transition);
            if (p.behaviour != kBehaviourHandOverA && p.behaviour != kBehaviourHandOverB && transition)
                AI_EvalFunc_AITrackSet_C(2, transition);
            *switched = 1;
            return;
        }
        // A refused trigger ends without touching the cooldown. That was already full when the
        // trigger fired, so the next frame is armed again.
        shot = 0;
        refused = 0;
        return;
    }

    // Armed: look for a trigger.
    cooldown = Camera_C_ShotCooldown;
    int32_t near = 0;
    Camera_fn_bIsAttackerNear(camera, &near);
    float& timer_a = Float(cam, Camera_mf_ShotTimerA);
    // The hold must be unbroken: one frame outside these states starts it again from 0. With
    // frames of 0.25 s the timer reads 0.25, 0.5 and 0.75, and the shot fires on the third, since
    // 0.5 is not above the limit.
    if (p.move == 1143 && InRange(p.action, 606, 617))
        timer_a += dt;
    else
        timer_a = 0.0f;
    if (timer_a > Camera_C_ShotHold) return Fire(camera, cam, 1, near);
    if ((p.move == 1144 || p.move == 1145) && p.action == 591) return Fire(camera, cam, 2, near);
    if (p.move == 1601) return Fire(camera, cam, 3, near);
    float& timer_b = Float(cam, Camera_mf_ShotTimerB);
    // This hold looks at the action alone, whatever the move is. It can therefore fall together
    // with move 2204, and is then tested first.
    if (InRange(p.action, 565, 568))
        timer_b += dt;
    else
        timer_b = 0.0f;
    if (timer_b > Camera_C_ShotHold) return Fire(camera, cam, 4, near);
    if (p.move == 2204) return Fire(camera, cam, 6, near);
}

// Tries the numbered placements in order and stops at the first usable one, then derives the goal
// and the sight from mv_Position. If none is usable, it goes on with what mv_Position holds.
void Camera_fn_ComputeReturnPlacement(OBJ_tdst_GameObject* camera, int32_t type) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_cache, g_stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    MATH_tdst_Vector p{};
    Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &p);
    const MATH_tdst_Vector anchor_offset = Vec(cam, Camera_mv_AnchorOffset);
    p = Add(p, anchor_offset);
    int32_t start = 0;
    OBJ_tdst_GameObject* player = Player();
    if (type != 0 && player) {
        // Looking against the player, the place straight behind him would
        // swing the view right round.
        const MATH_tdst_Vector mine = SightOf(camera), his = SightOf(player);
        const float a = AI_EvalFunc_MATHVecAngleSigned_C(&mine, &his, &kUp);
        // More than a quarter turn apart, either way, skips candidate 0: an angle of 2.0 starts at
        // 1, while -1.0 still starts at 0.
        if (a > 1.570796f || a < -1.570796f) start = 1;
    }
    for (int32_t i = start; i < Camera_C_PlacementCandidates; ++i) {
        int32_t usable = 0;
        Camera_fn_bTryPlacement(camera, i, 1, 1, &usable);
        if (usable) break;
    }
    const MATH_tdst_Vector position = Vec(cam, Camera_mv_Position);
    MATH_tdst_Vector goal = position;
    float shift = 0.0f;
    Camera_fnf_ComputeZShift(camera, goal.z, Camera_C_ZShift_Own, &shift);
    // Only the goal takes the height shift; the return position below keeps the unshifted height.
    goal.z += shift;
    Vec(cam, Camera_mv_GoalPosition) = goal;
    Vec(cam, Camera_mv_ReturnPosition) = position;
    // The anchor offset was added to p above and comes off again here, so the sight runs from the
    // shifted goal to the actor's bare point, raised by the distance height.
    MATH_tdst_Vector v = Sub(Sub(p, goal), anchor_offset);
    float height = 0.0f;
    Camera_fn_fGetDistanceHeight(camera, &height, &kNull);
    v.z += height;
    Vec(cam, Camera_mv_ReturnSight) = ScaledTo(v, 1.0f);
}

// Walks the camera's target slots and stops at the first attacker in range. Without a live
// director or player the answer stays 0.
void Camera_fn_bIsAttackerNear(OBJ_tdst_GameObject* camera, int32_t* near) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_cache, g_stamp);
    *near = 0;
    AI_Instance* cam = Camera(camera);
    OBJ_tdst_GameObject* director = Director();
    OBJ_tdst_GameObject* player = Player();
    if (!cam || !director || !player) return;
    const MATH_tdst_Vector at = PositionOf(player);
    for (int32_t k = 0; k < Camera_mk_Targets_Count; ++k) {
        OBJ_tdst_GameObject* t = AI_pst_LiveObject(At<uint32_t>(cam, Camera_mk_Targets, k));
        if (!t) continue;
        int32_t status = 0;
        ActorDirector_fn_iGetActorStatus(director, &status, t);
        if (status == kStatusAttacking && Length(Sub(PositionOf(t), at)) < kAttackerRange) {
            *near = 1;
            return;
        }
    }
}

// Builds up to four pairs of a place c and a look vector l for the type, drops those whose view is
// blocked, and takes the one nearest to the camera's present place. A null place marks an unused
// or dropped entry in all the steps.
void Camera_fn_bChooseActionShot(OBJ_tdst_GameObject* camera, int32_t type, int32_t* found) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_cache, g_stamp);
    *found = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    MATH_tdst_Vector c[4]{}, l[4]{};

    // 2. The candidates of the type. A player who aims at nothing, or at an
    // object that has gone, gives none.
    OBJ_tdst_GameObject* player = Player();
    int32_t interaction = 0;
    OBJ_tdst_GameObject* target =
        PlayerInt(player, Tarvo_mk_InteractionObject, &interaction) ? AI_pst_LiveObject(uint32_t(interaction)) : nullptr;
    if (target) {
        MATH_tdst_Vector a{};
        Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &a);
        const MATH_tdst_Vector s = SightOf(player);
        const MATH_tdst_Vector t = PositionOf(target);
        const MATH_tdst_Vector n = Vec(cam, Camera_mv_ActorAnchor);
        auto up = [](float z) { return MATH_tdst_Vector{0.0f, 0.0f, z}; };
        // The player's sight turned about the vertical and scaled, to step away from him at an
        // angle.
        auto rz = [&](float angle, float length) { return Scale(TurnAboutZ(s, angle), length); };
        // Reads c[i], so the place must be set before the look.
        auto look_at = [&](int i, const MATH_tdst_Vector& x) { l[i] = Sub(x, c[i]); };
        switch (type) {
            case 1:
                // A quarter turn from his sight, 1.5 out and 1 up; the other three stand at other
                // angles, and all look at a point 0.5 above the target.
                c[0] = Add(Add(a, up(1.0f)), rz(-1.57077f, 1.5f));
                c[1] = Add(Add(Add(a, up(2.0f)), Scale(s, 0.5f)), rz(-0.785385f, 0.625f));
                c[2] = Add(Add(a, up(0.55f)), rz(-0.52359f, 2.5f));
                c[3] = Add(Add(a, up(0.55f)), rz(0.436325f, 2.25f));
                for (int i = 0; i < 4; ++i) look_at(i, Add(t, up(0.5f)));
                break;
            case 2: {
                // In front of the player and looking back at him at the same height. The other two
                // stand about 75 degrees to either side and look at the middle between him and the
                // target.
                c[0] = Add(Add(a, up(1.25f)), Scale(s, 2.25f));
                look_at(0, Add(a, up(1.25f)));
                c[1] = Add(Add(a, up(0.55f)), rz(-1.308975f, 2.0f));
                c[2] = Add(Add(a, up(0.55f)), rz(1.308975f, 2.0f));
                const MATH_tdst_Vector middle = Add(Add(a, Scale(Sub(t, a), 0.5f)), up(0.75f));
                look_at(1, middle);
                look_at(2, middle);
                break;
            }
            case 3: {
                // Points from the target towards the actor's anchor, so that a quarter turn each
                // way gives a place on either side of the target.
                const MATH_tdst_Vector v = ScaledTo(Add(Sub(n, t), up(0.55f)), 2.5f);
                c[0] = Add(t, TurnAboutZ(v, -1.57077f));
                c[1] = Add(t, TurnAboutZ(v, 1.57077f));
                l[0] = Add(Sub(t, c[0]), up(1.5f));
                l[1] = Add(Sub(t, c[1]), up(1.5f));
                if (!Set(GameState_mi_ForceActionShotB)) {
                    // The small x and y offsets keep this view from above from being exactly
                    // vertical.
                    c[2] = Add(t, {0.1f, 0.1f, 5.5f});
                    look_at(2, t);
                }
                break;
            }
            case 4:
                c[0] = Add(a, up(4.0f));
                // Looks past the target by half the distance: with the anchor at 0 and the target
                // at 4, the point is at 6.
                look_at(0, Add(n, Scale(Sub(t, n), 1.5f)));
                c[1] = Add(Add(a, up(0.55f)), Scale(s, 3.0f));
                l[1] = Add(Sub(a, c[1]), up(1.75f));
                c[2] = Add(Add(a, up(3.0f)), rz(2.356155f, 2.0f));
                c[3] = Add(Add(a, up(2.0f)), rz(-1.91983f, 1.75f));
                look_at(2, Add(t, up(0.5f)));
                look_at(3, Add(t, up(0.5f)));
                break;
            case 6: {
                c[0] = Add(a, up(4.0f));
                look_at(0, Add(n, Scale(Sub(t, n), 0.75f)));
                const MATH_tdst_Vector above = Add(t, up(3.0f));
                // On the line from the player's point through the place above the target, twice as
                // far again beyond it: from 0 through 2, the camera stands at 6 and looks back.
                c[1] = Sub(above, Scale(Sub(a, above), 2.0f));
                l[1] = Sub(a, above);
                const MATH_tdst_Vector m = Scale(Sub(t, n), 0.5f);
                const MATH_tdst_Vector base = Add(Add(n, m), up(0.55f));
                // Since m is half the way to the target, twice m sideways is the whole distance:
                // with the target 4 away, the camera stands 4 to the side of the midpoint.
                c[2] = Add(Add(base, Scale(TurnAboutZ(m, 1.570796f), 2.0f)), up(1.5f));
                c[3] = Add(Add(base, Scale(TurnAboutZ(m, -1.570796f), 2.0f)), up(1.5f));
                const MATH_tdst_Vector ahead = Add(Add(n, Scale(m, 1.5f)), up(1.5f));
                look_at(2, ahead);
                look_at(3, ahead);
                break;
            }
            default: break;  // no shot of its own
        }
    }

    // 3. A candidate whose view is blocked drops out.
    for (int i = 0; i < 4; ++i) {
        if (AI_VecEqual(&c[i], &kNull)) continue;
        // The ray runs from the end of the look vector back to the candidate, so it tests just the
        // length of l.
        const MATH_tdst_Vector from = Add(c[i], l[i]);
        const MATH_tdst_Vector back = Scale(l[i], -1.0f);
        int32_t hit = 0;
        Camera_fn_bCastRayCached(camera, kUncached, &from, &back, -1, 0, 0, kMaskCandidate, &hit);
        if (hit) c[i] = l[i] = kNull;
    }
    for (int i = 0; i < 4; ++i) {
        // All four entries are written, dropped ones as null, so nothing of an earlier choice
        // remains.
        At<MATH_tdst_Vector>(cam, Camera_mv_ShotCandidates, i) = c[i];
        At<MATH_tdst_Vector>(cam, Camera_mv_ShotLooks, i) = l[i];
    }

    // 4-6. The nearest free one; a tie keeps the lower index.
    const MATH_tdst_Vector here = PositionOf(camera);
    int chosen = -1;
    float best = 0.0f;
    for (int i = 0; i < 4; ++i) {
        if (AI_VecEqual(&c[i], &kNull)) continue;
        const float d = Length(Sub(c[i], here));
        if (chosen < 0 || d < best) {
            chosen = i;
            best = d;
        }
    }
    // The shot position and sight keep their former values here; they count only when *found is 1.
    if (chosen < 0) return;
    Vec(cam, Camera_mv_ShotPosition) = c[chosen];
    Vec(cam, Camera_mv_ShotSight) = ScaledTo(l[chosen], 1.0f);
    *found = 1;
}
