/*
 * Empties her message box and hands each message by its type to the hurt, command or hold handler.
 * Commands do not move her directly: they mainly set the flags, destination, interaction and
 * arrival distance that the main track acts on, and plan a path where one is needed. Events may
 * make her speak, subject to the voice queue, her distance to the player and the time since the
 * last remark. A hold clears track 2 and its release starts her walking again, so these two
 * messages must stay paired.
 */
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "GameScripts/Companion/NALmessages.h"

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALlife.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Companion/NALpath.h"
#include "GameScripts/Companion/NALtransition.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Companion/NALface.h"
#include "GameScripts/Companion/NALreactions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

using namespace nalith;

namespace {

bool QueueEmpty() { return AI_EvalFunc_SNDVoiceQueueIsEmpty_C() != 0; }

bool CanTalk(float distance, float eye) {
    int32_t can = 0;
    Nalith_fn_bCanTalkToTarvo(Me(), &can, distance, 1, eye);
    return can != 0;
}

// Without a player the distance is huge, so every test for being near fails and message 340 takes
// its far branch.
float PlayerDistance() {
    OBJ_tdst_GameObject* p = Player();
    return p ? Length(Sub(Position(p), Position(Me()))) : 1e30f;
}

// The previous collision position is moved together with the object. Otherwise her old place would
// remain as the point she came from, and the jump would look like one long movement.
void PlaceAt(OBJ_tdst_GameObject* sender) {
    if (!sender) return;
    const MATH_tdst_Vector p = Position(sender);
    AI_EvalFunc_OBJPosSet_C(Me(), &p);
    AI_EvalFunc_COLPrevMatrixPosSet_C(Me(), &p);
}

// Clearing Arrived makes the main track leave its arrival branch, and clearing the interaction
// keeps an older one from starting at the new destination. No path is planned here; callers that
// need one do it themselves.
void Follow(OBJ_tdst_GameObject* sender) {
    Int(Nalith_mi_Flags) |= Nalith_C_Flag_Following;
    Int(Nalith_mi_Flags) &= ~Nalith_C_Flag_Arrived;
    Ref(Nalith_mk_Destination) = RefOf(sender);
    Ref(Nalith_mk_Interaction) = 0;
}

void PlanTo(OBJ_tdst_GameObject* o) {
    if (!o) return;
    const MATH_tdst_Vector p = Position(o);
    Nalith_fn_PlanPathTo(Me(), &p);
}

// Freezes her for a hold: gravity and speed go to null, and clearing track 2 stops the code that
// would pick her next action. Grab message 3 relies on that empty track to know that she must be
// set walking again.
void Hold() {
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1);
    AI_EvalFunc_DYNGravitySet_C(me, &kNull);
    AI_EvalFunc_DYNSpeedSet_C(me, &kNull);
    Int(Nalith_mi_State) = 6;
    Int(Nalith_mi_SubState) = 6000;
    AI_EvalFunc_AITrackClear_C(2);
    if (OBJ_tdst_GameObject* face = AI_pst_KeptObject(&Ref(Nalith_mk_FaceObject))) AI_EvalFunc_ACTActionSet_C(face, 0);
}

void HandPoses() {
    Nalith_fn_SetHandPoseA(Me());
    Nalith_fn_SetHandPoseB(Me());
}

// The first row is a small offset and the other three are the axes. A bone without an object is
// skipped.
void SetPose(int32_t bone, const MATH_tdst_Vector (&m)[4]) {
    if (OBJ_tdst_GameObject* o = AI_EvalFunc_ANIBoneObjectGet_C(Me(), bone))
        AI_EvalFunc_OBJSetMatrix_C(o, &m[0], &m[1], &m[2], &m[3]);
}

}  // namespace

int32_t Nalith_trk_Messages() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Message m{};
    // Taking the newest first matters to the grab handler, which looks for the partner of a
    // message among those still waiting. The handled result is not used here, and a message of
    // another type is simply dropped.
    while (AI_TakeNewestMessage(me, &m)) {
        int32_t handled = 0;
        switch (m.i_Type) {
            case 7: Nalith_fn_ProcessGrabMessages(me, &handled, &m); break;
            case 1: Nalith_ProcessHurtMessages(me, &handled, &m); break;
            case 2: Nalith_fn_ProcessMessages(me, &handled, &m); break;
            default: break;
        }
    }
    return AI_C_CodeCompiledEnd;
}

void Nalith_fn_ProcessMessages(OBJ_tdst_GameObject* companion, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine() || !message) return;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* sender = AI_pst_LiveObject(plat::ToEngineAddress(message->pst_Sender.get()));
    OBJ_tdst_GameObject* second = AI_pst_LiveObject(plat::ToEngineAddress(message->pst_Object2.get()));
    // A missing sender is reported, but the message is still processed. PlaceAt and PlanTo return
    // early on null, so she is neither moved nor given a path.
    if (!sender) AI_DiagError("Nalith : message sender is NULL");
    const int32_t id = message->i_Id;
    const int32_t state = Int(Nalith_mi_State);
    const float now = Now();
    switch (id) {
        case 218:
        case 219: {
            // In state 3 the particles come from her own position along her sight, with the fixed
            // material 5. In state 1 they come from the foot that the message names, 218 or 219,
            // and take the material of the surface in her collision report. The report's -1 means
            // no material and gives no particles.
            if (state == 3) {
                const MATH_tdst_Vector here = Position(me);
                const MATH_tdst_Vector sight = Sight(me);
                if (OBJ_tdst_GameObject* global = Global()) Global_fn_GenerateFootStepParticles(global, 0, 5, &here, &sight);
                *out = 1;
                return;
            }
            if (state == 1 && AI_EvalFunc_COLReportTest_C(me, 64)) {
                const int32_t material = AI_EvalFunc_COLReportElementShortGet_C(me, 64);
                OBJ_tdst_GameObject* foot = AI_pst_KeptObject(&Ref(id == 218 ? Nalith_mk_BoneObject4 : Nalith_mk_BoneObject5));
                if (material != -1 && foot) {
                    const MATH_tdst_Vector at = Position(foot);
                    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
                    if (OBJ_tdst_GameObject* global = Global())
                        Global_fn_GenerateFootStepParticles(global, 0, material, &at, &down);
                }
            }
            return;
        }
        case 110: Nalith_fn_ResetState(me); break;
        case 111:
            // Takes her out of play: the target, gravity and tracks 2 and 3 go, and she leaves
            // both the actor registry and the sector's objects. A manager that does not exist is
            // passed over.
            Ref(Nalith_mk_CombatTarget) = 0;
            AI_EvalFunc_COLCobFlagsSet_C(me, 0, 255);
            AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1);
            AI_EvalFunc_DYNGravitySet_C(me, &kNull);
            AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
            SetAction(1);
            AI_EvalFunc_AITrackClear_C(2);
            AI_EvalFunc_AITrackClear_C(3);
            AI_EvalFunc_OBJStatusFlagsSet_C(me, 0x200000u, 0);
            if (OBJ_tdst_GameObject* registry = ActorManager()) Actor_Manager_fn_RemoveActor(registry, 0, RefOf(me));
            if (OBJ_tdst_GameObject* sectors = SectorManager()) Sector_Manager_fn_RemoveObject(sectors, me);
            break;
        case 300:
            // An order to go somewhere, unlike following, is not taken up again after arrival,
            // because the main track restarts a path only while Following is set. The arrival
            // distance is therefore half that of message 301, and the second object, if it is an
            // interaction, is what she does there.
            Int(Nalith_mi_Flags) &= ~(Nalith_C_Flag_Following | Nalith_C_Flag_Arrived);
            Ref(Nalith_mk_Destination) = RefOf(sender);
            Float(Nalith_mf_ArrivalDistance) = 0.5f;
            if (message->i_Param == 1000) {
                Int(Nalith_mi_Flags) |= Nalith_C_Flag_ForcedRun;
                Float(Nalith_mf_ForcedRunTime) = now;
            }
            Ref(Nalith_mk_Interaction) = 0;
            if (second) {
                if (IsInteraction(second)) {
                    Ref(Nalith_mk_Interaction) = RefOf(second);
                } else {
                    AI_DiagError("Nalith : Unknow interaction type");
                }
            }
            PlanTo(sender);
            break;
        case 301:
            Follow(sender);
            Float(Nalith_mf_ArrivalDistance) = 1.0f;
            PlanTo(sender);
            break;
        case 303:
            Follow(sender);
            PlaceAt(sender);
            break;
        case 304:
            // The reset comes first so that it cannot undo the new flags and destination. Unlike
            // 303, this message also plans a path.
            Nalith_fn_ResetState(me);
            Follow(sender);
            PlaceAt(sender);
            PlanTo(sender);
            break;
        case 320:
            if (OBJ_tdst_GameObject* bone2 = AI_EvalFunc_ANIBoneObjectGet_C(me, 2))
                AI_EvalFunc_OBJStatusFlagsSet_C(bone2, 0, 0x200000u);
            break;
        case 330: {
            if (state == 4 || Ref(Nalith_mk_CombatTarget) != 0) break;
            OBJ_tdst_GameObject* player = Player();
            const bool follows_player = (Int(Nalith_mi_Flags) & Nalith_C_Flag_Following) && player &&
                                        AI_pst_LiveObject(Ref(Nalith_mk_Destination)) == player;
            if (!follows_player) break;
            float& first = Float(Nalith_mf_PlayerRemarkFirst);
            float& last = Float(Nalith_mf_PlayerRemarkLast);
            // Say the first event comes at 100: she may speak, and both times become 100. One at
            // 140 is 40 later, so she may speak again, and the times become 100 and 140. One at
            // 150 is then only 10 after the last and is ignored. The times move on even when the
            // voice queue or the distance keeps her silent.
            if (first == 0.0f || now - first >= 30.0f) {
                if (last != 0.0f && now - last < 30.0f) break;
                if (QueueEmpty() && CanTalk(40.0f, 1.5f)) Say(13, 2, 0.0f);
                first = last != 0.0f ? last : now;
                last = now;
            } else {
                // A second event so soon after the first: neither is remarked on.
                first = 0.0f;
                last = 0.0f;
            }
            Float(Nalith_mf_LastPlayerEventTime) = now;
            break;
        }
        case 331:
            if (state == 4) break;
            // She is to come closer even if she cannot talk now, so the distance is set before
            // that test.
            Float(Nalith_mf_ArrivalDistance) = 0.5f;
            if (CanTalk(40.0f, 1.5f)) Say(8, 2, 1.0f);
            break;
        case 333: break;
        case 336:
            // The time is stored only when she speaks. An attempt that fails because of the queue
            // or the distance therefore does not start the 15 s pause. Messages 341, 353 and 354
            // work in the same way with 45 and 25 s.
            if (QueueEmpty() && now - Float(Nalith_mf_LastCheerTime) >= 15.0f && CanTalk(40.0f, 1.5f)) {
                Say(31, 2, 0.1f);
                Float(Nalith_mf_LastCheerTime) = now;
            }
            break;
        case 337:
            if (QueueEmpty()) Say(15, 0, 0.1f);
            break;
        case 338:
            if (!second) break;
            if (ModelIs(second, Nalith_C_Model_TalkPartner)) {
                Nalith_fn_StartTalkFace(me, 1.0f);
                PlayerSays(24, 2, 0.1f);
                AI_EvalFunc_SNDVoicePlay_C(me, Int(Nalith_mi_VoiceBank), 25, 0, 0.1f);
            } else {
                // A chance of one in four keeps the remark rare, and as it is drawn first, the
                // queue and distance are looked at only if it succeeds.
                if (AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) < 0.25f && QueueEmpty() && CanTalk(40.0f, 1.5f))
                    Say(5, 2, 0.1f);
                // Keeps the times of the last two events, older first, whether or not she spoke.
                // After events at 50 and 60, one at 75 leaves 60 and 75.
                float* times = &Elem<float>(Nalith_Data(Nalith_mf_EventTimes), 0);
                times[0] = times[1];
                times[1] = now;
            }
            break;
        case 339:
            // She moves out of the way only together with the remark. If the voice queue is busy
            // she stays where she is.
            if (PlayerDistance() < 2.0f && QueueEmpty() && CanTalk(2.0f, 1.5f)) {
                Say(29, 0, 2.0f);
                PlayerSays(16, 0, 0.1f);
                int32_t ignored = 0;
                Nalith_fn_StepAside(me, &ignored);
            }
            break;
        case 340:
            if (!QueueEmpty()) break;
            if (PlayerDistance() < 8.0f) {
                if (CanTalk(40.0f, 1.5f)) {
                    Say(10, 2, 2.0f);
                    PlayerSays(9, 0, 0.1f);
                }
            } else if (CanTalk(40.0f, 1.5f)) {
                Say(11, 0, 0.1f);
            }
            break;
        case 341:
            if (QueueEmpty() && now - Float(Nalith_mf_LastRemarkTime) >= 45.0f && CanTalk(40.0f, 1.5f)) {
                Say(32, 0, 1.5f);
                Float(Nalith_mf_LastRemarkTime) = now;
            }
            break;
        case 353:
        case 354:
            if (state != 4 && now - Float(Nalith_mf_LastCombatRemark) >= 25.0f && QueueEmpty() &&
                CanTalk(20.0f, 3.0f)) {
                Say(5, 0, 0.5f);
                Float(Nalith_mf_LastCombatRemark) = now;
            }
            break;
        // An unknown id leaves *out at 0, while a known one counts as handled even when its
        // conditions kept it from doing anything.
        default: return;
    }
    *out = 1;
}

void Nalith_fn_ProcessGrabMessages(OBJ_tdst_GameObject* companion, int32_t* out, const AI_Message* message) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine() || !message) return;
    OBJ_tdst_GameObject* me = Me();
    switch (message->i_Id) {
        case 2:
        case 8:
            // Held only while both halves of the hold wait in the box.
            if (AI_EvalFunc_MSGFind_C(me, 7, message->i_Id == 2 ? 8 : 2) >= 0) Hold();
            if (message->i_Id == 2) Int(Nalith_mi_GrabCount) += 1;
            HandPoses();
            break;
        case 3:
            // She is set walking only if track 2 is empty, as a hold leaves it, and she is active.
            // If the track still runs, nothing needs restarting and only the hands and the count
            // change.
            if (!AI_EvalFunc_AITrackGet_C(2) && Int(Nalith_mi_Active)) {
                AI_EvalFunc_COLZDEActiveSet_C(me, 1, 0);
                Nalith_fn_BackToWalk(me, 1);
                if (OBJ_tdst_GameObject* face = AI_pst_KeptObject(&Ref(Nalith_mk_FaceObject)))
                    AI_EvalFunc_ACTActionSet_C(face, 0);
            }
            HandPoses();
            Int(Nalith_mi_GrabCount) -= 1;
            break;
        case 1: Nalith_fn_SaveState(me); break;
        default: return;
    }
    *out = 1;
}

void Nalith_fn_SetHandPoseA(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    // The last three rows have length 1 and stand at right angles to each other. Edited values
    // must keep to that, or the hand would be stretched or skewed.
    static constexpr MATH_tdst_Vector kPose[4] = {{-0.037798f, 0.007401f, 0.005474f},
                                                  {0.97604f, 0.072798f, 0.205054f},
                                                  {0.075725f, -0.997108f, -0.00645f},
                                                  {0.203991f, 0.021823f, -0.978729f}};
    SetPose(8, kPose);
}

void Nalith_fn_SetHandPoseB(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    // The axes are a turn of 10 degrees about y, with cosine 0.984806 and sine close to 0.17366,
    // so the middle axis stays (0, 1, 0).
    static constexpr MATH_tdst_Vector kPose[4] = {
        {0.034144f, 0.001292f, 0.006549f}, {0.984806f, 0.0f, -0.17366f}, {0.0f, 1.0f, 0.0f}, {0.17366f, 0.0f, 0.984806f}};
    SetPose(7, kPose);
}
