// The antagonist's set-up, enabling and disabling, his message track (the
// fight's set-up, the hero's blows, the animation's requests), drone
// spawning, and his answers to the actor director.

#include <algorithm>
#include <cmath>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "GameScripts/Enemies/OskarnAccess.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace oskarn;
using enemybrain::AngleAboutZ;
using enemybrain::Position;
using enemybrain::RefOf;
using enemybrain::Sub;

namespace {

constexpr int32_t kDynamicsFlag = 0x40000000;
// Half-widths of the frontal and side sectors of a blow, radians.
constexpr float kFrontal = 0.610865f;
// This is 135 degrees, and the frontal limit above is 35 degrees, both measured to either side of
// his sight.
constexpr float kSide = 2.356194f;
// Despite the unit one might expect, this is used as the share of the remaining angle turned per
// second, not as an angular speed; see Oskarn_fn_bTurnTo.
constexpr float kTurnRate = 2.356194f;
// One degree; a remaining angle below it counts as having arrived.
constexpr float kTurnDone = 0.017453f;
constexpr float kDropHeight = 1.0f;
// The ray starts kDropHeight above the drone, so it reaches 49 units below the drone's position.
constexpr float kDropLength = 50.0f;

// The engine flag has the opposite sense: 1 hides the object and 0 shows it. A null object is
// ignored, so callers can pass an optional one directly.
void Show(OBJ_tdst_GameObject* o, bool shown) {
    if (o) AI_EvalFunc_OBJStatusFlag200000Set_C(o, shown ? 0 : 1);
}

// Fathers the object to the bone with a matrix of translation 0 and the axes.
void Mount(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* bone, MATH_tdst_Vector a, MATH_tdst_Vector b,
           MATH_tdst_Vector c) {
    if (!o) return;
    // Without a bone the object keeps its father, but its matrix is still set and it is still
    // shown.
    if (bone) AI_EvalFunc_OBJFatherSet_C(o, bone);
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJSetMatrix_C(o, &zero, &a, &b, &c);
    Show(o, true);
}

// Gives him his second weapon and a blade, and his partner a weapon. The blade is a fresh copy
// made on each run, while the other two are bound objects that are only mounted, so SetupMessage
// calls this only at set-up step 0.
void TakeWeapons(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* weapon = BoundObject(kWeapon2);
    OBJ_tdst_GameObject* bone30 = AI_EvalFunc_ANIBoneObjectGet_C(me, 30);
    Ref(Oskarn_mo_Weapon2) = RefOf(weapon);
    Ref(Oskarn_mo_Weapon2Bone) = RefOf(bone30);
    Mount(weapon, bone30, {0, 0, 1}, {0, -1, 0}, {1, 0, 0});

    OBJ_tdst_GameObject* blade = nullptr;
    if (OBJ_tdst_GameObject* model = BoundObject(kBladeTemplate)) {
        const MATH_tdst_Vector at = Position(me);
        blade = AI_EvalFunc_OBJCreateCopy_C(model, &at, me);
    }
    OBJ_tdst_GameObject* bone10 = AI_EvalFunc_ANIBoneObjectGet_C(me, 10);
    Ref(Oskarn_mo_Blade) = RefOf(blade);
    Ref(Oskarn_mo_BladeBone) = RefOf(bone10);
    if (blade) {
        AI_EvalFunc_OBJFatherSet_C(blade, bone10);
        const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f}, x{1, 0, 0}, y{0, -1, 0}, z{0, 0, 1};
        AI_EvalFunc_OBJSetMatrix_C(blade, &zero, &x, &y, &z);
        AI_EvalFunc_MDFMotionTrailActivate_C(blade, 0, 0);
        AI_EvalFunc_MDFMotionTrailActivate_C(blade, 1, 0);
        Show(blade, true);
    }

    OBJ_tdst_GameObject* partner = Obj(Oskarn_mo_Partner);
    // With no partner there is no bone either, and Mount copes with that.
    OBJ_tdst_GameObject* partner30 = partner ? AI_EvalFunc_ANIBoneObjectGet_C(partner, 30) : nullptr;
    Ref(Oskarn_mo_PartnerBone30) = RefOf(partner30);
    Mount(BoundObject(kPartnerWeapon), partner30, {0, 0, 1}, {0, -1, 0}, {1, 0, 0});
}

// Dynamics flag 0x40000000 and collision zone 0 on.
void Wake(OBJ_tdst_GameObject* me) {
    AI_EvalFunc_DYNFlagsSet_C(me, kDynamicsFlag, 0);
    AI_EvalFunc_COLZDEActiveSet_C(me, 1, 0);
}

// Message 2 stops him at any step and arms him at step 0. Message 3 moves the set-up on: the first
// starts the fight (step 0 to 1), the second brings up the shield and starts the defeat track
// (step 1 to 2). A further message 3 changes nothing and is answered with 0.
void SetupMessage(OBJ_tdst_GameObject* me, int32_t* out, int32_t id) {
    *out = 0;
    int32_t& step = Int(Oskarn_mi_SetupStep);
    if (id == 2) {
        if (step == 0) TakeWeapons(me);
        Oskarn_fn_Halt(me);
        *out = 1;
    } else if (id == 3) {
        if (step == 0) {
            Wake(me);
            step = 1;
            int32_t started = 0;
            Oskarn_fn_iStartFight(me, &started);
            *out = 1;
        } else if (step == 1) {
            if (OBJ_tdst_GameObject* shield = Obj(Oskarn_mo_Shield)) {
                Show(shield, true);
                // Puts back collision flags that Oskarn_trk_Init cleared, so the shield is solid
                // again as it becomes visible.
                AI_EvalFunc_COLCobFlagsSet_C(shield, 255, 0);
            }
            Wake(me);
            step = 2;
            // Reset before the track is set, so the defeat sequence begins at its first step.
            Int(Oskarn_mi_DefeatStep) = 0;
            SetTrack(2, kFnDefeat);
            *out = 1;
        }
    }
}

// The hit action of a category-4 blow by where it came from.
int32_t HitAction(OBJ_tdst_GameObject* sender, int32_t id) {
    MATH_tdst_Vector from = sender ? Sub(Position(sender), Vec(Oskarn_mv_Pos)) : MATH_tdst_Vector{0, 0, 0};
    // Uses the position and sight stored by the frame track, so the angle is that of his last
    // update, not of the moment the blow was sent.
    const float a = AngleAboutZ(Vec(Oskarn_mv_Sight), from);
    // Inside 35 degrees either way, a field of the blow's id picks the action. Outside, the side
    // decides: 60 degrees gives 41, while -60 or 170 degrees gives 42.
    if (a > -kFrontal && a < kFrontal) return AI_EvalFunc_ARRBitFieldGet_C(id, 12, 3) == 1 ? 42 : 41;
    if (a > kFrontal && a < kSide) return 41;
    return 42;
}

void ReceiveAttack(OBJ_tdst_GameObject* me, int32_t* out, const AI_Message& m) {
    // Comes before the test for state 6, so even in the vulnerable state a blow needs
    // Oskarn_mb_Active to be set. A blow turned away is answered with 2, starts effect 11 and is
    // not counted.
    if (Int(Oskarn_mb_Active) == 0) {
        *out = 2;
        Oskarn_fn_StartEffect11(me);
        return;
    }
    *out = 1;
    // Here a single blow is enough. Oskarn_trk_Phase6 picks up the flag and ends the fight, and
    // the hit count is not touched.
    if (Int(Oskarn_mi_State) == 6) {
        Lock(2.0f);
        Int(Oskarn_mb_FinalHit) = 1;
        return;
    }
    // Only blows of category 4 play a hit action; blows of other categories are still counted
    // below.
    if (AI_EvalFunc_ARRBitFieldGet_C(m.i_Id, 0, 4) == 4)
        AI_EvalFunc_ACTActionSet_C(me, HitAction(AI_pst_LiveObject(m.pst_Sender.address()), m.i_Id));
    // Counted after the increment: blows 1 and 2 change nothing more, blow 3 sets status 8, and
    // blow 4 also raises the final-hit flag and takes the hero's pad input away.
    const int32_t hits = ++Int(Oskarn_mi_HitCount);
    if (hits > 2) Int(Oskarn_mi_Status) = 8;
    if (hits > 3) {
        Int(Oskarn_mb_FinalHit) = 1;
        if (OBJ_tdst_GameObject* player = Obj(Oskarn_mo_Player)) Tarvo_fn_SetPadInputEnabled(player, 0);
    }
}

void EventMessage(OBJ_tdst_GameObject* me, int32_t* out, const AI_Message& m) {
    *out = 0;
    if (m.i_Id == 550) {
        // Exact comparison works here because 1, 3 and 4 are represented exactly as floats.
        const float v = m.f_Value1;
        *out = v == 1.0f || v == 3.0f || v == 4.0f ? 1 : 0;
        return;
    }
    if (m.i_Id != 1) return;
    // The parameter is not the effect's number: 1 starts effect 5, 2 starts effect 1, 5 starts
    // effect 2 and 6 starts effect 4. Only 3 matches. These cases leave the answer at 0.
    switch (m.i_Param) {
    case 1: Oskarn_fn_StartEffect5(me); break;
    case 2: Oskarn_fn_StartEffect1(me); break;
    case 3: Oskarn_fn_StartEffect3(me); break;
    case 5: Oskarn_fn_StartEffect2(me); break;
    case 6: Oskarn_fn_StartEffect4(me); break;
    case 4: {
        // The count is passed before it goes up, so the drones get the indexes 0, 1, 2 and then 3.
        // The cap below keeps it at 3 for every drone after that.
        Oskarn_fn_SpawnDrone(me, Obj(Oskarn_mo_SpawnPoint), Int(Oskarn_mi_DronesSpawned));
        Lock(2.0f);
        Int(Oskarn_mi_DronesSpawned) = std::min(Int(Oskarn_mi_DronesSpawned) + 1, 3);
        break;
    }
    default: break;
    }
}

}  // namespace

// Stores the hero and the partner and puts the message track on track 0, but starts no fight: that
// waits for the set-up messages. The shield is hidden and its collision flags cleared until the
// second step of the set-up.
int32_t Oskarn_trk_Init() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    Ref(Oskarn_mo_Player) = RefOf(AI_EvalFunc_AIMainActorGet_C(0));
    Ref(Oskarn_mo_Partner) = Bound(kPartner);
    SetTrack(0, kFnMessages);
    Oskarn_fn_SetupEffects(me);
    OBJ_tdst_GameObject* shield = BoundObject(kShield);
    Ref(Oskarn_mo_Shield) = RefOf(shield);
    if (shield) {
        Show(shield, false);
        AI_EvalFunc_COLCobFlagsSet_C(shield, 0, -1);
    }
    return AI_C_CodeCompiledEnd;
}

// Takes him out of view and out of the fight's bookkeeping and makes him inactive, while his
// message box is enabled so that messages can still be received.
int32_t Oskarn_trk_Disable() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_MSGBoxEnable_C(me);
    Oskarn_fn_SetEnabled(me, 0);
    Oskarn_fn_SetActive(me, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t Oskarn_trk_Messages() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Message m{};
    // Empties the box in one run, so several blows or requests that arrive between two runs are
    // all handled. Messages of other types are taken out and dropped.
    while (AI_TakeNewestMessage(me, &m)) {
        int32_t handled = 0;
        switch (m.i_Type) {
        case 7: Oskarn_fn_iProcessSetupMessage(me, &handled, &m); break;
        case AI_C_MsgTypeAttack: Oskarn_fn_iReceiveAttack(me, &handled, &m); break;
        case 2: Oskarn_fn_iProcessEventMessage(me, &handled, &m); break;
        default: break;
        }
    }
    return AI_C_CodeCompiledEnd;
}

// The context makes this object the current instance, which the accessors and Mine() depend on.
// The answer is set to 0 first, so the caller gets a defined value even when the instance or the
// message is refused. The two procedures below follow the same pattern.
void Oskarn_fn_iProcessSetupMessage(OBJ_tdst_GameObject* oskarn, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(oskarn);
    *out = 0;
    if (Mine() && message) SetupMessage(oskarn, out, message->i_Id);
}

void Oskarn_fn_iReceiveAttack(OBJ_tdst_GameObject* oskarn, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(oskarn);
    *out = 0;
    if (Mine() && message) ReceiveAttack(oskarn, out, *message);
}

void Oskarn_fn_iProcessEventMessage(OBJ_tdst_GameObject* oskarn, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(oskarn);
    *out = 0;
    if (Mine() && message) EventMessage(oskarn, out, *message);
}

// Reverses Wake by swapping the set and clear arguments, stops his motion and clears tracks 1 and
// 3. Track 0 is left running, so message 3 can still reach him and start the fight.
void Oskarn_fn_Halt(OBJ_tdst_GameObject* oskarn) {
    AI_ProcedureContext context(oskarn);
    AI_EvalFunc_COLZDEActiveSet_C(oskarn, 0, 1);
    AI_EvalFunc_DYNFlagsSet_C(oskarn, 0, kDynamicsFlag);
    const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNSpeedSet_C(oskarn, &still);
    AI_EvalFunc_AITrackClear_C(1);
    AI_EvalFunc_AITrackClear_C(3);
}

void Oskarn_fn_iStartFight(OBJ_tdst_GameObject* oskarn, int32_t* out) {
    AI_ProcedureContext context(oskarn);
    *out = 1;
    if (!Mine()) return;
    SetTrack(1, kFnFrame);
    SetTrack(3, kFnIntro);
    // State and phase go to 0 because Oskarn_trk_Intro checks for state 0 and does its preparation
    // in phase 0.
    Int(Oskarn_mi_State) = 0;
    Int(Oskarn_mi_Phase) = 0;
}

void Oskarn_fn_SpawnDrone(OBJ_tdst_GameObject* oskarn, OBJ_tdst_GameObject* point, int32_t index) {
    AI_ProcedureContext context(oskarn);
    if (!Mine()) return;
    OBJ_tdst_GameObject* drone = nullptr;
    if (OBJ_tdst_GameObject* model = Obj(Oskarn_mo_DroneTemplate)) {
        const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
        drone = AI_EvalFunc_OBJCreateCopy_C(model, &zero, oskarn);
    }
    if (drone) {
        OBJ_tdst_GameObject* player = Obj(Oskarn_mo_Player);
        const MATH_tdst_Vector from = point ? Position(point) : MATH_tdst_Vector{0, 0, 0};
        const MATH_tdst_Vector sight = player ? Sub(Position(player), from) : MATH_tdst_Vector{0, 0, 0};
        // Without a hero, or with the hero exactly at the start point, there is no direction to
        // face and the copy keeps its own orientation.
        if (!enemybrain::IsNull(sight)) {
            const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
            AI_EvalFunc_OBJBankingSightSet_C(drone, &up, &sight);
        }
        // The drone is told its master and its index so that it can be linked to this fight.
        Oskarn_Boss_fn_SetMaster(drone, plat::ToEngineAddress(oskarn));
        Oskarn_Boss_fn_SetSpawnIndex(drone, index);
        // Clears the death of the previous drone. Left set, it would end the new drone's fight as
        // soon as reactions are allowed.
        Int(Oskarn_mb_DroneKilled) = 0;
        MATH_tdst_Vector origin = Position(drone);
        origin.z += kDropHeight;
        const MATH_tdst_Vector down{0.0f, 0.0f, -kDropLength};
        if (AI_EvalFunc_COLRayCast_C(drone, &origin, &down, -1, 0, 0, 1)) {
            MATH_tdst_Vector hit{};
            AI_EvalFunc_COLRayHitPointGet_C(nullptr, &hit);
            AI_EvalFunc_OBJPosSet_C(drone, &hit);
            // The collision's previous position is moved along with the object, so the drop to the
            // ground does not count as movement through what lies between.
            AI_EvalFunc_COLPrevMatrixPosSet_C(drone, &hit);
        }
    }
    // Written even when no copy was made, so a reference to an earlier drone does not stay behind.
    Ref(Oskarn_mo_Drone) = RefOf(drone);
}

void Oskarn_fn_SetEnabled(OBJ_tdst_GameObject* oskarn, int32_t on) {
    AI_ProcedureContext context(oskarn);
    if (!Mine()) return;
    Show(oskarn, on != 0);
    // Until TakeWeapons has stored the second weapon, neither weapon is touched.
    if (OBJ_tdst_GameObject* weapon = Obj(Oskarn_mo_Weapon2)) {
        Show(weapon, on != 0);
        Show(Obj(Oskarn_mo_Blade), on != 0);
    }
    OBJ_tdst_GameObject* manager = BoundObject(kActorManager);
    OBJ_tdst_GameObject* director = BoundObject(kDirector);
    if (on) {
        if (manager) Actor_Manager_fn_AddActor(manager, 1, RefOf(oskarn));
        if (director) ActorDirector_fn_AddDamage(director, 1);
        return;
    }
    // The count stays 0 without a director, so the removal below never runs with a null one. It
    // also means that disabling him when no enemy is counted removes nothing.
    int32_t count = 0;
    if (director) ActorDirector_fn_iGetCombatEnemyCount(director, &count);
    if (count > 0) {
        if (manager) Actor_Manager_fn_RemoveActor(manager, 1, RefOf(oskarn));
        ActorDirector_fn_RemoveCombatEnemies(director, 1);
    }
}

// This value decides whether ReceiveAttack counts a blow or turns it away.
void Oskarn_fn_SetActive(OBJ_tdst_GameObject* oskarn, int32_t value) {
    AI_ProcedureContext context(oskarn);
    if (Mine()) Int(Oskarn_mb_Active) = value;
}

void Oskarn_fn_PlaceAtPoint(OBJ_tdst_GameObject* oskarn, int32_t index) {
    AI_ProcedureContext context(oskarn);
    // An index outside 0 to 2 is ignored. Only the object moves: the stored position follows at
    // the next run of the frame track.
    if (!Mine() || index < 0 || index >= Oskarn_C_SpawnPoints) return;
    if (OBJ_tdst_GameObject* point = Obj(Oskarn_SpawnPoint(index))) {
        const MATH_tdst_Vector at = Position(point);
        AI_EvalFunc_OBJPosSet_C(oskarn, &at);
    }
}

// The inner block ends the context before the effect is started, and the return inside it means
// that no effect starts for an instance that is not his.
void Oskarn_fn_SetStateFlagsA(OBJ_tdst_GameObject* oskarn) {
    {
        AI_ProcedureContext context(oskarn);
        if (!Mine()) return;
        Int(Oskarn_mb_Exposed) = 1;
        Int(Oskarn_mb_Guarded) = 0;
    }
    Oskarn_fn_StartEffect10(oskarn);
}

// The counterpart of Oskarn_fn_SetStateFlagsA, with the two flags swapped and effect 9 in place of
// 10. The intro calls it, and so does the end of the vulnerable window.
void Oskarn_fn_SetStateFlagsB(OBJ_tdst_GameObject* oskarn) {
    {
        AI_ProcedureContext context(oskarn);
        if (!Mine()) return;
        Int(Oskarn_mb_Guarded) = 1;
        Int(Oskarn_mb_Exposed) = 0;
    }
    Oskarn_fn_StartEffect9(oskarn);
}

void Oskarn_fn_iGetStatus(OBJ_tdst_GameObject* oskarn, int32_t* out) {
    AI_ProcedureContext context(oskarn);
    *out = Mine() ? Int(Oskarn_mi_Status) : 0;
}

// Codes 1, 2 and 9 are granted and 7 is refused. Code 6 depends on the status being 8, which is
// set from the third counted blow or on entering state 6. An unknown code is refused and reported.
void Oskarn_fni_Action_ActionInterraction(OBJ_tdst_GameObject* oskarn, int32_t* out, int32_t code) {
    AI_ProcedureContext context(oskarn);
    switch (code) {
    case 1:
    case 2:
    case 9:
        *out = 1;
        return;
    case 6:
        *out = Mine() && Int(Oskarn_mi_Status) == 8 ? 1 : 0;
        return;
    case 7:
        *out = 0;
        return;
    default:
        *out = 0;
        AI_DiagError("Oskarn : _Oskarn_Function : fni_Action_ActionInterraction(...) : Unsupported interraction type");
        return;
    }
}

void Oskarn_fn_bTurnTo(OBJ_tdst_GameObject* oskarn, int32_t* out, const MATH_tdst_Vector* point, float factor) {
    AI_ProcedureContext context(oskarn);
    *out = 0;
    if (!Mine() || !point) return;
    // Height is dropped, so he turns about the vertical only and never tilts towards a higher or
    // lower point.
    const MATH_tdst_Vector d = enemybrain::Normalised(enemybrain::Horizontal(Sub(*point, Vec(Oskarn_mv_Pos))));
    // A point where he stands leaves nothing to turn to.
    if (enemybrain::IsNull(d)) {
        *out = 1;
        return;
    }
    const MATH_tdst_Vector s = enemybrain::Normalised(enemybrain::Horizontal(Vec(Oskarn_mv_Sight)));
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    // Straight behind, the vertical stays the axis: atan2 gives pi, never NaN.
    // A sight with no horizontal part (or a broken one) snaps to the point.
    const float angle = enemybrain::IsNull(s) ? 0.0f : AngleAboutZ(s, d);
    // A share of the angle still left, so the turn slows as it nears the point. At 0.02 s and
    // factor 1 the share is about 0.047, and 1 radian shrinks to about 0.953. The limit of 1 stops
    // a long frame from overshooting: 0.5 s would give 1.18.
    const float share = std::min(1.0f, AI_EvalFunc_TIMEFrameGet_C() * kTurnRate * factor);
    const float turned = angle * share;
    const float c = std::cos(turned), sn = std::sin(turned);
    const MATH_tdst_Vector next{s.x * c - s.y * sn, s.x * sn + s.y * c, 0.0f};
    // Turning by shares would close in without quite arriving, so the last degree is skipped and
    // the sight set exactly to the target direction.
    if (enemybrain::IsNull(s) || std::fabs(angle - turned) < kTurnDone) {
        AI_EvalFunc_OBJBankingSightSet_C(oskarn, &up, &d);
        Vec(Oskarn_mv_Sight) = d;
        *out = 1;
        return;
    }
    AI_EvalFunc_OBJBankingSightSet_C(oskarn, &up, &next);
    // The stored sight is updated as well, so a further turn or a hit test before the next frame
    // update starts from the new direction. The answer stays 0 until he has arrived.
    Vec(Oskarn_mv_Sight) = next;
}
