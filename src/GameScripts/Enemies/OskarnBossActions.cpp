// The boss drone's action tracks (one at a time on track 3), the blade's
// hit test with the attack message it sends the player, and the tracks that
// register a drone, arm it and remove it.

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Director/DroneCombatManager.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "GameScripts/Enemies/OskarnBossAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace oskarnboss;

namespace {

// Size of the collect buffer in the blade test, and so the most objects one test looks at.
constexpr int32_t kBladeHits = 5;

// Leaves the phase alone, so a track that stays in its last phase reports again on each run until
// the behaviour loop switches it away.
void Done(OBJ_tdst_GameObject* o) { SendSelf(o, Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone); }
void Action(OBJ_tdst_GameObject* o, int32_t action) { AI_EvalFunc_ACTActionSet_C(o, action); }
OBJ_tdst_GameObject* Master() { return Kept(Oskarn_Boss_mo_Master); }
float RandomWait(float low, float high) { return AI_EvalFunc_MATHRandFloat_C(low, high); }
// The start time and the random length belong together: a mark at 10.0 with a delay of 1.5 runs
// out at 11.5. A track that marks again restarts the wait.
void MarkTime(float low, float high) {
    Float(Oskarn_Boss_mf_TimeMark) = Now();
    Float(Oskarn_Boss_mf_WaitDelay) = RandomWait(low, high);
}
bool Hits(OBJ_tdst_GameObject* o) {
    int32_t hit = 0;
    Oskarn_Boss_fn_bWeaponHit(o, &hit);
    return hit != 0;
}
// The blade strikes while its window is open, the drone turns while it is shut.
void StrikeOrTurn(OBJ_tdst_GameObject* o) {
    // The result is not needed here: a hit shuts the window itself, so from the next run on the
    // drone turns again instead of striking twice.
    if (Int(Oskarn_Boss_mb_AttackWindow))
        Hits(o);
    else
        TurnToTarget(o, 1.0f);
}

// The combat manager's place for the drone when it has others to place;
// else the drone's own point of the mode.
MATH_tdst_Vector Destination(OBJ_tdst_GameObject* o, int32_t mode) {
    // The zero vector stands for no place. It remains when there is no manager, when this drone is
    // the only one counted, or when the manager gives nothing, and then the drone's own point is
    // asked for.
    MATH_tdst_Vector d{0.0f, 0.0f, 0.0f};
    if (OBJ_tdst_GameObject* manager = Kept(Oskarn_Boss_mo_CombatManager)) {
        int32_t count = 0;
        Oskarn_Combat_Manager_fn_iGetDroneCount(manager, &count);
        if (count > 1) Oskarn_Combat_Manager_fn_vGetDronePosition(manager, &d, o);
    }
    if (IsNull(d)) Oskarn_Boss_fn_vGetCombatPoint(o, &d, mode);
    // Stored even when it is zero, because the walk blend reads its goal from here and not from
    // the return value.
    Vec(Oskarn_Boss_mv_Destination) = d;
    return d;
}

// The first phase of every moving track: the walk, the blend starting
// from the sight.
void StartWalk(OBJ_tdst_GameObject* o) {
    Int(Oskarn_Boss_mi_ActionKind) = 32;
    Action(o, 54);
    Vec(Oskarn_Boss_mv_MoveDir) = Vec(Oskarn_Boss_mv_Sight);
    Float(Oskarn_Boss_mf_FreeDirTime) = 0.0f;
}

// Picks the action number of the next close attack. The forced cases come first, then the answer
// to a long guard, and only then the distance, so a drone standing close can still get 24 or 26
// from the earlier tests.
int32_t ChooseAttack() {
    const int32_t strength = Int(Oskarn_Boss_mi_PlayerStrength);
    if (Int(Oskarn_Boss_mi_AttackAction) == -10 || strength == 220 || strength == 230) return 24;
    // After 5 seconds of guarding, roughly one choice in three is 26, the one action that the
    // guard test in Oskarn_Boss_fn_bWeaponHit lets through.
    if (Int(Oskarn_Boss_mb_PlayerGuarding) && Now() - Float(Oskarn_Boss_mf_GuardSince) >= 5.0f &&
        AI_EvalFunc_MATHRandInt_C(0, 100) < 33)
        return 26;
    // The limits are squared: 2, 4 and 6 mean about 1.41, 2 and 2.45 units. A target 1.2 away
    // gives 1.44 and so action 21.
    const float d2 = TargetDist2();
    if (d2 < 2.0f) return 21;
    if (d2 < 4.0f) {
        const MATH_tdst_Vector s = Vec(Oskarn_Boss_mv_Sight);
        const MATH_tdst_Vector v = Sub(Vec(Oskarn_Boss_mv_Pos), Vec(Oskarn_Boss_mv_TargetPos));
        // The sign of the flat cross product tells the target's side. With the sight (1, 0) and
        // the target at (1, -1) from the drone, v is (-1, 1) and the result 1 picks 22; at (1, 1)
        // it is -1 and picks 23. A target dead ahead gives 0 and also 23.
        return s.x * v.y - s.y * v.x > 0.0f ? 22 : 23;
    }
    if (d2 < 6.0f) return AI_EvalFunc_MATHRandInt_C(23, 26);
    // Farther out the draw starts at 24, so 23 is left to the nearer ranges.
    return AI_EvalFunc_MATHRandInt_C(24, 26);
}

// A copy of the template fathered to the drone's bone, its matrix set.
OBJ_tdst_GameObject* Arm(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source, int32_t bone, int32_t copy_at,
                         int32_t bone_at, const MATH_tdst_Vector& x, const MATH_tdst_Vector& y,
                         const MATH_tdst_Vector& z) {
    const MATH_tdst_Vector here = enemybrain::Position(o);
    OBJ_tdst_GameObject* c = source ? AI_EvalFunc_OBJCreateCopy_C(source, &here, nullptr) : nullptr;
    OBJ_tdst_GameObject* b = AI_EvalFunc_ANIBoneObjectGet_C(o, bone);
    // Both references are written even when the copy or the bone is missing. A copy without a bone
    // is not fathered but is still kept, so Disarm can find and destroy it.
    Ref(copy_at) = RefOf(c);
    Ref(bone_at) = RefOf(b);
    if (c && b) {
        AI_EvalFunc_OBJFatherSet_C(c, b);
        const MATH_tdst_Vector origin{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJSetMatrix_C(c, &origin, &x, &y, &z);
    }
    return c;
}

// Detaches and destroys a copy; its code when the destroy fails (1000 on success).
int32_t Disarm(int32_t copy_at) {
    OBJ_tdst_GameObject* c = Kept(copy_at);
    // A missing copy counts as success, which lets the removal run again after a failure further
    // on.
    if (!c) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_OBJFatherDetach_C(c);
    const int32_t code = AI_EvalFunc_OBJDestroy_C(c);
    // On failure the reference stays, so that a later call can find the copy and try again.
    if (code != AI_C_CodeCompiledEnd) return code;
    Ref(copy_at) = 0;
    return code;
}

}  // namespace

// Phase 1 sets up the stance and the delay; phase 2 then holds, turning and reporting distance. It
// sends no done event: in between the two limits it stays silent.
int32_t Oskarn_Boss_trk_Wait() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    if (Phase() == 1) {
        Oskarn_Boss_fn_EnableReactions(o);
        Action(o, 3);
        Int(Oskarn_Boss_mi_ActionKind) = 0;
        MarkTime(0.0f, 2.0f);
        Phase() = 2;
    } else if (Phase() == 2) {
        TurnToTarget(o, 1.0f);
        const float d2 = TargetDist2();
        const int32_t cls = Int(Oskarn_Boss_mi_PlayerAttackClass);
        // Squared limits again: nearer than about 1.41 units counts as close, beyond about 3.87 as
        // far. With attack class 2 or 3 a close target sends nothing, since its distance cannot
        // pass the far test either.
        if (d2 < 2.0f && cls != 2 && cls != 3)
            SendSelf(o, Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdClose);
        else if (d2 > 15.0f)
            SendSelf(o, Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdFar);
    }
    return AI_C_CodeCompiledEnd;
}

// Phase 1 tells the master, 2 turns until the target is faced and picks the attack, 3 starts it, 4
// strikes while the window is open, 5 reports. The chosen number lives in mi_AttackAction, because
// the blade test and the recoil track read it too.
int32_t Oskarn_Boss_trk_CloseAttack() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    int32_t& attack = Int(Oskarn_Boss_mi_AttackAction);
    switch (Phase()) {
        case 1:
            Oskarn_Boss_fn_EnableReactions(o);
            if (OBJ_tdst_GameObject* master = Master()) Oskarn_fn_NotifyCloseAttack(master, o);
            Int(Oskarn_Boss_mi_ActionKind) = 16;
            Phase() = 2;
            break;
        case 2:
            // Beyond about 3.74 units the far event goes out only if the target is moving. It does
            // not stop the phase: the same run can still choose an attack, and the behaviour loop
            // decides what follows.
            if (TargetDist2() > 14.0f && !IsNull(Vec(Oskarn_Boss_mv_TargetMotion)))
                SendSelf(o, Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdFar);
            if (TurnToTarget(o, 10.0f)) {
                attack = ChooseAttack();
                Phase() = 3;
            }
            break;
        case 3:
            TurnToTarget(o, 5.0f);
            Action(o, attack);
            Phase() = 4;
            break;
        case 4:
            // The blade test must stay first in the condition below; behind the random draw it
            // would be skipped about half the time and hits would be lost.
            if (Int(Oskarn_Boss_mb_AttackWindow)) {
                // A hit with 22 or 23 may follow up at once (once a window: the hit shuts it).
                if (Hits(o) && AI_EvalFunc_MATHRandInt_C(0, 100) < 50 && (attack == 22 || attack == 23)) {
                    // About 40 of 100 follow-ups are 25 and the rest 24, so roughly a fifth of the
                    // hits with 22 or 23 lead to 25 and three tenths to 24. Neither number passes
                    // the test above, so the chain ends after one follow-up.
                    attack = AI_EvalFunc_MATHRandInt_C(0, 100) < 40 ? 25 : 24;
                    Action(o, attack);
                }
            } else {
                TurnToTarget(o, 1.0f);
            }
            if (LayerEnded(o)) {
                // The delay starts before the done event is sent, so it is already running when
                // the behaviour loop takes over.
                MarkTime(0.0f, 2.0f);
                Phase() = 5;
            }
            break;
        case 5: Done(o); break;
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}

// Plays three actions one after another: 27 from phase 1, 44 when it ends in phase 2, and 2 when
// that ends in phase 3. The end of the last moves phase 4 to 5, and the next run reports.
int32_t Oskarn_Boss_trk_ActionChain() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    int32_t& phase = Phase();
    if (phase == 1) {
        Oskarn_Boss_fn_EnableReactions(o);
        Int(Oskarn_Boss_mi_ActionKind) = 512;
        Action(o, 27);
        phase = 2;
        return AI_C_CodeCompiledEnd;
    }
    // Tested before the turn and the layer check, so the phase stops counting at 5 while the
    // report repeats.
    if (phase >= 5) {
        Done(o);
        return AI_C_CodeCompiledEnd;
    }
    TurnToTarget(o, 0.75f);
    if (!LayerEnded(o)) return AI_C_CodeCompiledEnd;
    if (phase == 2) Action(o, 44);
    if (phase == 3) Action(o, 2);
    ++phase;
    return AI_C_CodeCompiledEnd;
}

// The trails are on only for the length of the dodge. If another track cuts in before the layer
// ends they stay on, which is why the hit reaction, dodge follow, stagger and death tracks shut
// them in their first phase.
int32_t Oskarn_Boss_trk_Dodge() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    if (Phase() == 1) {
        Oskarn_Boss_fn_EnableReactions(o);
        if (OBJ_tdst_GameObject* master = Master()) Oskarn_fn_NotifySpecial(master, o);
        Action(o, 35);
        Trails(1);
        Int(Oskarn_Boss_mi_ActionKind) = 512;
        TurnToTarget(o, 2.0f);
        Phase() = 2;
    } else if (Phase() == 2) {
        TurnToTarget(o, 1.0f);
        if (LayerEnded(o)) {
            Trails(0);
            Done(o);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Action 30 is not stored in mi_AttackAction, so the blade test's guard check still sees the
// number of an earlier attack.
int32_t Oskarn_Boss_trk_Counter() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    if (Phase() == 1) {
        Oskarn_Boss_fn_EnableReactions(o);
        if (OBJ_tdst_GameObject* master = Master()) Oskarn_fn_NotifySpecial(master, o);
        Int(Oskarn_Boss_mi_ActionKind) = 512;
        Action(o, 30);
        Phase() = 2;
    } else if (Phase() == 2) {
        StrikeOrTurn(o);
        if (LayerEnded(o)) Done(o);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_Boss_trk_Parry() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    if (Phase() == 1) {
        Oskarn_Boss_fn_EnableReactions(o);
        Int(Oskarn_Boss_mi_ActionKind) = 512;
        Action(o, 29);
        // Stored for the blade test and the recoil track: 29 is not 26, so a guarding player turns
        // it into a guarded event, and a recoil after it plays 32.
        Int(Oskarn_Boss_mi_AttackAction) = 29;
        TurnToTarget(o, 5.0f);
        Phase() = 2;
    } else if (Phase() == 2) {
        StrikeOrTurn(o);
        if (LayerEnded(o)) Done(o);
    }
    return AI_C_CodeCompiledEnd;
}

// Sets no action of its own; it waits for the layer that is already playing when the track takes
// over.
int32_t Oskarn_Boss_trk_DodgeFollow() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    switch (Phase()) {
        case 1:
            Oskarn_Boss_fn_EnableReactions(o);
            // Written after the call above so that zero is the value that stands while this track
            // runs.
            Int(Oskarn_Boss_mb_ReactionsEnabled) = 0;
            Trails(0);
            Int(Oskarn_Boss_mi_ActionKind) = 512;
            Phase() = 2;
            break;
        // Spends one run without looking at the layer, so its end is first tested on the third
        // run.
        case 2: Phase() = 3; break;
        case 3:
            // The running action plays out.
            TurnToTarget(o, 1.0f);
            if (LayerEnded(o)) Done(o);
            break;
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}

// Plays 88 to its end, then holds 43 for a time. The clock starts with the second action, so the
// length of the first does not shorten the hold.
int32_t Oskarn_Boss_trk_Stagger() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    switch (Phase()) {
        case 1:
            Oskarn_Boss_fn_EnableReactions(o);
            Trails(0);
            Int(Oskarn_Boss_mi_ActionKind) = 1;
            Action(o, 88);
            Phase() = 2;
            break;
        case 2:
            if (LayerEnded(o)) {
                Action(o, 43);
                Float(Oskarn_Boss_mf_StaggerStart) = Now();
                Float(Oskarn_Boss_mf_StaggerWait) = 3.0f;
                Phase() = 3;
            }
            break;
        case 3:
            // Both must hold. With a start at 20.0, an action that ends at 21.2 still waits until
            // the time has passed 23.0, and one that lasts until 24.0 is not cut off.
            if (LayerEnded(o) && Now() - Float(Oskarn_Boss_mf_StaggerStart) > Float(Oskarn_Boss_mf_StaggerWait))
                Done(o);
            break;
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}

// After the first phase the track alternates: one run finds the destination, the next blends the
// walk toward it, so each happens every second run.
int32_t Oskarn_Boss_trk_Strafe() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    switch (Phase()) {
        case 1:
            Oskarn_Boss_fn_EnableReactions(o);
            StartWalk(o);
            FaceTarget(o);
            MarkTime(0.0f, 2.0f);
            Phase() = 2;
            break;
        case 2: {
            TurnToTarget(o, 5.0f);
            const MATH_tdst_Vector d = Destination(o, 4);
            // No point, or one less than 1 unit away, counts as arrived. The phase moves on
            // regardless, so the drone keeps walking until the behaviour loop answers.
            if (IsNull(d) || Dist2XY(d, Vec(Oskarn_Boss_mv_Pos)) < 1.0f) Done(o);
            Phase() = 3;
            break;
        }
        case 3:
            TurnToTarget(o, 5.0f);
            Oskarn_Boss_fn_BlendWalk(o, 0.5f);
            Phase() = 2;
            break;
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}

// Phase 1 changes the collision settings and tells the master, 2 turns the drone and starts the
// fall, 3 waits for its end, 4 keeps the body for a while and then destroys it. The phase advances
// in the run that notifies, so the master hears of the death once.
int32_t Oskarn_Boss_trk_Death() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    switch (Phase()) {
        case 1:
            Oskarn_Boss_fn_EnableReactions(o);
            AI_EvalFunc_COLCobFlagsSet_C(o, 0, 255);
            AI_EvalFunc_COLZDEActiveSet_C(o, 0, -1);
            if (OBJ_tdst_GameObject* master = Master()) Oskarn_fn_NotifyDroneKilled(master, o);
            Trails(0);
            Int(Oskarn_Boss_mi_ActionKind) = 64;
            Phase() = 2;
            break;
        case 2: {
            const MATH_tdst_Vector target = Vec(Oskarn_Boss_mv_TargetPos);
            const MATH_tdst_Vector pos = Vec(Oskarn_Boss_mv_Pos);
            // The sight becomes target minus position, so the drone faces the target before the
            // fall starts.
            Oskarn_Boss_fn_FaceFromTo(o, o, &target, &pos);
            const int32_t cls = Int(Oskarn_Boss_mi_PlayerAttackClass);
            // The class of the player's attack decides the fall: 2 or 3 gives 45, the others 51.
            Action(o, cls == 2 || cls == 3 ? 45 : 51);
            Phase() = 3;
            break;
        }
        case 3:
            if (LayerEnded(o)) {
                // Perception, the behaviour loop and the set-up track go here, so the loop can no
                // longer replace this track. Track 3 must stay, since it still has to time the
                // removal, and message intake stays with it until then.
                AI_EvalFunc_AITrackClear_C(0);
                AI_EvalFunc_AITrackClear_C(2);
                AI_EvalFunc_AITrackClear_C(4);
                Action(o, 52);
                Float(Oskarn_Boss_mf_TimeMark) = Now();
                Phase() = 4;
            }
            break;
        case 4:
            // The mark is used without the random delay: the body lies for 5 seconds after the
            // fall has ended.
            if (Now() - Float(Oskarn_Boss_mf_TimeMark) >= 5.0f) {
                AI_EvalFunc_AITrackClear_C(3);
                AI_EvalFunc_AITrackClear_C(1);
                const int32_t code = AI_EvalFunc_OBJDestroy_C(o);
                // A failed destroy hands its code on with the phase still at 4. After a success
                // nothing of the drone is read any more.
                if (code != AI_C_CodeCompiledEnd) return code;
            }
            break;
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ the shorter action tracks

int32_t Oskarn_Boss_trk_IdleStatus() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    // Only sets the action kind and then holds: no action is started and no event sent, so another
    // track has to be set to end it.
    if (Phase() == 1) {
        Oskarn_Boss_fn_EnableReactions(o);
        Int(Oskarn_Boss_mi_ActionKind) = 0;
        Phase() = 2;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_Boss_trk_Guard() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    // Holds like the idle status track, but with the action kind 32 that the walking tracks use.
    if (Phase() == 1) {
        Oskarn_Boss_fn_EnableReactions(o);
        Int(Oskarn_Boss_mi_ActionKind) = 32;
        Phase() = 2;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_Boss_trk_Idle() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    if (Phase() == 1) {
        Oskarn_Boss_fn_EnableReactions(o);
        Int(Oskarn_Boss_mi_ActionKind) = 0;
        // This is the track the function itself runs on, so it does not come round again and the
        // phase can stay at 1. The rest of this run is still carried out, which is how action 2
        // gets started.
        AI_EvalFunc_AITrackClear_C(3);
        Action(o, 2);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_Boss_trk_HitReaction() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    if (Phase() == 1) {
        Oskarn_Boss_fn_EnableReactions(o);
        Int(Oskarn_Boss_mi_ReactionsInWindow) = 0;
        Trails(0);
        Int(Oskarn_Boss_mi_ActionKind) = 0;
        if (OBJ_tdst_GameObject* master = Master()) Oskarn_fn_NotifyDroneHurt(master, o);
        // The number must be in mi_HitAction before the switch to this track; it is read once,
        // here.
        Action(o, Int(Oskarn_Boss_mi_HitAction));
        Phase() = 2;
    } else if (Phase() == 2) {
        if (LayerEnded(o)) Done(o);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_Boss_trk_Recoil() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    if (Phase() == 1) {
        Oskarn_Boss_fn_EnableReactions(o);
        if (OBJ_tdst_GameObject* master = Master()) Oskarn_fn_StartEffect7(master);
        Int(Oskarn_Boss_mi_ActionKind) = 512;
        // The recoil depends on the last stored attack: 25 is answered by 33, the others by 32. A
        // follow-up chosen in the close attack counts, because it overwrites the first choice.
        Action(o, Int(Oskarn_Boss_mi_AttackAction) == 25 ? 33 : 32);
        Phase() = 2;
    } else if (Phase() == 2) {
        TurnToTarget(o, 1.0f);
        if (LayerEnded(o)) Done(o);
    }
    return AI_C_CodeCompiledEnd;
}

// Alternates between finding a side point and walking like the strafe track, but reports through
// its own event type and waits between 2 and 3 seconds.
int32_t Oskarn_Boss_trk_Sidestep() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    switch (Phase()) {
        case 1:
            Oskarn_Boss_fn_EnableReactions(o);
            StartWalk(o);
            TurnToTarget(o, 1.0f);
            MarkTime(2.0f, 3.0f);
            Phase() = 2;
            break;
        case 2: {
            TurnToTarget(o, 1.0f);
            const MATH_tdst_Vector d = Destination(o, 2);
            // A moving target goes before a missing point, so one run sends at most one of the
            // two. A point equal to the drone's own place counts as missing, since it leaves no
            // way to go.
            if (!IsNull(Vec(Oskarn_Boss_mv_TargetMotion)))
                SendSelf(o, Oskarn_Boss_C_EvSidestep, Oskarn_Boss_C_IdTargetMoves);
            else if (IsNull(d) || AI_VecEqual(&d, &Vec(Oskarn_Boss_mv_Pos)))
                SendSelf(o, Oskarn_Boss_C_EvSidestep, Oskarn_Boss_C_IdNoPoint);
            Phase() = 3;
            break;
        }
        case 3:
            TurnToTarget(o, 1.0f);
            Oskarn_Boss_fn_BlendWalk(o, 0.5f);
            Phase() = 2;
            break;
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}

// Walks toward the intercept point until the target is less than 3 units away (9 squared), and
// asks for grid navigation when the direct way is not free.
int32_t Oskarn_Boss_trk_Reposition() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    switch (Phase()) {
        case 1:
            Oskarn_Boss_fn_EnableReactions(o);
            StartWalk(o);
            TurnToTarget(o, 1.0f);
            Phase() = 2;
            break;
        case 2: {
            TurnToTarget(o, 1.5f);
            const float d2 = TargetDist2();
            // Standing exactly on the target's place is no arrival.
            if (d2 > 0.0f && d2 < 9.0f) {
                Done(o);
                // A weak blend toward the destination of an earlier run, as no new one is computed
                // here. The phase stays at 2, so the arrival is reported again on each run.
                Oskarn_Boss_fn_BlendWalk(o, 0.2f);
                break;
            }
            // The returned point is not needed: the call also stores it in mv_Destination, where
            // the blend in phase 3 picks it up.
            Destination(o, 1);
            // Only bit 0x100 matters: 0x0FF sends the request, 0x100 or 0x1FF does not. The walk
            // goes on either way until the loop reacts.
            if (!(Int(Oskarn_Boss_mi_FreeDirections) & 0x100))
                SendSelf(o, Oskarn_Boss_C_EvBlocked, Oskarn_Boss_C_IdNavigate);
            Phase() = 3;
            break;
        }
        case 3:
            TurnToTarget(o, 1.5f);
            Oskarn_Boss_fn_BlendWalk(o, 0.7f);
            Phase() = 2;
            break;
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ the blade

void Oskarn_Boss_fn_BuildAttackMessage(OBJ_tdst_GameObject* drone, AI_Message* out) {
    AI_ProcedureContext context(drone);
    AI_EvalFunc_MSGClear_C(out);
    const int32_t next = AI_EvalFunc_ACTNextItemFlagsTest_C(drone, -1);
    const int32_t flags = AI_EvalFunc_ACTItemFlagsGet_C(drone);
    // Packs five small fields at bits 0, 4, 7, 9 and 12; bit 3 stays free. Field values 5, 2, 1, 3
    // and 0 give 5 + 32 + 128 + 1536 = 1701 (0x6A5), and the id built from it below is 0x6A514.
    const int32_t descriptor = AI_EvalFunc_ARRBitFieldGet_C(next, 4, 3) |
                               (AI_EvalFunc_ARRBitFieldGet_C(flags, 3, 3) << 4) |
                               (AI_EvalFunc_ARRBitFieldGet_C(flags, 1, 2) << 7) |
                               (AI_EvalFunc_ARRBitFieldGet_C(next, 7, 3) << 9) |
                               (AI_EvalFunc_ARRBitFieldGet_C(next, 10, 2) << 12);
    out->pst_Sender = drone;
    out->st_Vector1 = {1.0f, 1.0f, 1.0f};
    out->f_Value1 = 10.0f;
    out->i_Id = (descriptor << 8) | 0x14;  // a melee hit
    out->i_Type = 1;
}

// Collects what lies on a segment through the blade and sends the attack message to the first
// object of the player's model. The result stays 0 for a guarded hit although the message is sent,
// so the close attack does not follow up on it.
void Oskarn_Boss_fn_bWeaponHit(OBJ_tdst_GameObject* drone, int32_t* out) {
    AI_ProcedureContext context(drone);
    *out = 0;
    if (!DroneVars()) return;
    Refresh();
    OBJ_tdst_GameObject* blade = Kept(Oskarn_Boss_mo_Weapon);
    if (!blade) return;
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(blade, &z);
    // The segment P - Z .. P + Z in the blade's own frame.
    const MATH_tdst_Vector minus = Scale(z, -1.0f);
    MATH_tdst_Vector a{}, b{};
    AI_EvalFunc_MATHVecGlobalToLocal_C(blade, &minus, &a);
    AI_EvalFunc_MATHVecGlobalToLocal_C(blade, &z, &b);
    uint32_t found[kBladeHits] = {};
    int32_t n = AI_EvalFunc_COLObjectsOnSegmentCollect_C(blade, found, kBladeHits, &a, &b, 2, -1, 0, 1);
    // A negative count becomes 0 and a larger one is cut to the buffer size, so the loop stays
    // inside the array.
    n = n < 0 ? 0 : (n > kBladeHits ? kBladeHits : n);
    const AI_Model* player_model = PlayerModel();
    int32_t hit = 0;
    // The window is tested on each pass because a hit shuts it: a second match in the same
    // collection gets no message, and with the window shut from the start nothing is hit.
    for (int32_t i = 0; i < n && Int(Oskarn_Boss_mb_AttackWindow); ++i) {
        OBJ_tdst_GameObject* victim = AI_pst_LiveObject(found[i]);
        if (!victim || !player_model || !AI_EvalFunc_AIModelIs_C(victim, player_model)) continue;
        hit = 1;
        // The event goes through ms_Event as well, so it has to be sent before the attack message
        // is built in that buffer. Action 26 skips this and counts as a full hit.
        if (Int(Oskarn_Boss_mb_PlayerGuarding) && Int(Oskarn_Boss_mi_AttackAction) != 26) {
            SendSelf(drone, Oskarn_Boss_C_EvGuarded, Oskarn_Boss_C_IdHit);
            hit = 0;
        }
        if (OBJ_tdst_GameObject* master = Master()) Oskarn_fn_NotifyDroneHit(master, drone);
        AI_Message& m = Msg(Oskarn_Boss_ms_Event);
        Oskarn_Boss_fn_BuildAttackMessage(drone, &m);
        AI_EvalFunc_MSGSend_C(victim, &m);
        // One message per window; the next strike needs the window to be opened again.
        Int(Oskarn_Boss_mb_AttackWindow) = 0;
    }
    *out = hit;
}

// ------------------------------------------------------------------ set-up and removal

int32_t Oskarn_Boss_trk_Register() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    // Each partner is optional, so a drone without one of them still registers with the rest.
    // Oskarn_Boss_trk_Remove later signs off from the same three.
    if (OBJ_tdst_GameObject* manager = Kept(Oskarn_Boss_mo_CombatManager))
        Oskarn_Combat_Manager_fn_RegisterDrone(manager, o);
    if (OBJ_tdst_GameObject* actors = ActorManager()) Actor_Manager_fn_AddActor(actors, 1, RefOf(o));
    if (OBJ_tdst_GameObject* director = ActorDirector()) ActorDirector_fn_AddDamage(director, 1);
    // Track 4 moves on to the set-up, or is cleared when there is none; left in place, this
    // function would register the drone again on the next run.
    if (AI_Function* f = TrackFunction(Oskarn_Boss_C_Key_trk_Setup))
        AI_EvalFunc_AITrackSet_C(4, f);
    else
        AI_EvalFunc_AITrackClear_C(4);
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_Boss_trk_Setup() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    // The second blade's X and Z axes are exchanged and Y is turned round. The flipped Y keeps the
    // matrix a rotation; with the exchange alone it would mirror the model. The main blade below
    // gets the identity.
    Arm(o, SecondBladeTemplate(), 30, Oskarn_Boss_mo_Weapon2, Oskarn_Boss_mo_Weapon2Bone, {0.0f, 0.0f, 1.0f},
        {0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    Arm(o, BladeTemplate(), 10, Oskarn_Boss_mo_Weapon, Oskarn_Boss_mo_WeaponBone, {1.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    // Needs the main blade's reference, so it comes after the arming.
    Trails(0);
    if (Int(Oskarn_Boss_mb_StartAtOnce)) Oskarn_Boss_fn_StartFight(o);
    if (AI_Function* f = TrackFunction(Oskarn_Boss_C_Key_trk_Messages)) AI_EvalFunc_AITrackSet_C(1, f);
    // Opened only after track 1 has its intake function, so there is something to read the
    // messages that arrive.
    AI_EvalFunc_MSGBoxEnable_C(o);
    // The set-up runs once; another pass would create two more blades and overwrite the references
    // to the first pair.
    AI_EvalFunc_AITrackClear_C(4);
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_Boss_trk_Remove() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    // The blades go first because they can fail: an early return leaves the drone registered, and
    // a repeated run skips a blade already gone. Signing off is therefore reached only once both
    // are away.
    int32_t code = Disarm(Oskarn_Boss_mo_Weapon2);
    if (code != AI_C_CodeCompiledEnd) return code;
    code = Disarm(Oskarn_Boss_mo_Weapon);
    if (code != AI_C_CodeCompiledEnd) return code;
    if (OBJ_tdst_GameObject* manager = Kept(Oskarn_Boss_mo_CombatManager))
        Oskarn_Combat_Manager_fn_UnregisterDrone(manager, o);
    if (OBJ_tdst_GameObject* actors = ActorManager()) Actor_Manager_fn_RemoveActor(actors, 1, RefOf(o));
    if (OBJ_tdst_GameObject* director = ActorDirector()) {
        int32_t enemies = 0;
        ActorDirector_fn_iGetCombatEnemyCount(director, &enemies);
        // Takes one enemy off only while the count is above zero, so a count of 0 is left as it
        // is.
        if (enemies > 0) ActorDirector_fn_RemoveCombatEnemies(director, 1);
    }
    // One pass: the removal is not repeated every frame.
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_Boss_trk_Init() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    // The working counts start from their initial values, which stay unchanged and can serve
    // again.
    Int(Oskarn_Boss_mi_HitPoints) = Int(Oskarn_Boss_mi_HitPointsInit);
    Int(Oskarn_Boss_mi_SecondCount) = Int(Oskarn_Boss_mi_SecondCountInit);
    AI_EvalFunc_MSGClear_C(&Msg(Oskarn_Boss_ms_Order));
    AI_EvalFunc_MSGClear_C(&Msg(Oskarn_Boss_ms_Event));
    Int(Oskarn_Boss_mi_ReactToRequest) = 0;
    // Starts with no path: no waypoint is current, and the squared distance is larger than one
    // measured within about 31,600 units, so it cannot pass for a near waypoint.
    Int(Oskarn_Boss_mi_WaypointIndex) = -1;
    Int(Oskarn_Boss_mb_PathActive) = 0;
    Float(Oskarn_Boss_mf_WaypointDist2) = 1.0e9f;
    Int(Oskarn_Boss_mi_PathFlags) = 0;
    Int(Oskarn_Boss_mi_PathResult) = 0;
    // Z points up, so gravity pulls along negative Z; the friction vector is zero on all three
    // axes.
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
    const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    AI_EvalFunc_DYNActivate_C(o);
    AI_EvalFunc_DYNFlagsSet_C(o, 0x40021004, 0);
    AI_EvalFunc_DYNGravitySet_C(o, &gravity);
    AI_EvalFunc_DYNFrictionVectorSet_C(o, &none);
    AI_EvalFunc_DYNMassSet_C(o, 1.0f);
    AI_EvalFunc_DYNScriptValueSet_C(o, 0.3f);
    AI_EvalFunc_DYNScriptVectorSet_C(o, &down);
    AI_EvalFunc_COLZDEFlagsSet_C(o, 2048, 0);
    Oskarn_Boss_fn_SetupBone3(o);
    return AI_C_CodeCompiledEnd;
}

void Oskarn_Boss_fn_SetupBone3(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    // No key refresh is needed, because this procedure uses none of the cached words. The
    // reference is written even when the bone is missing, replacing an older one.
    if (!DroneVars()) return;
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(drone, 3);
    if (bone) AI_EvalFunc_MDFFlagSet_C(bone, 23, -1, 1);
    Ref(Oskarn_Boss_mo_Bone3) = RefOf(bone);
}
