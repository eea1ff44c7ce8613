/*
 * Plays a short scripted shot as a state machine of three phases: save the present view and cut to
 * a new one, hold it, then give the old view back. The track function drives it and moves the
 * phase on by each procedure's result, so one call can pass through several phases. The kind of
 * shot selects the branch in each phase, and helpers place the views, testing some of them with a
 * ray. Progress, clock and saved view live in the camera's variables and so last from call to
 * call; the globals here hold resolved references, which a procedure refreshes before it reads
 * them.
 */
#include "GameScripts/Camera/CAMsequence.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Camera/CAMsupervisor.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace camaccess;

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kFlashSound = 0xf006009cu;
constexpr int32_t kSoundFamily = 2;
constexpr int32_t kPostEffect = 4;
constexpr int32_t kWhite = 0xffffff;

constexpr int32_t kBlow = 1, kBlowFromAbove = 2, kOverview = 7, kLedge = 8, kTrap = 10;
// The player's behaviour state that ends the overview.
constexpr int32_t kBehaviourOverviewOver = 21;
// The message the ledge move tells the player its moment came by.
constexpr int32_t kLedgeMessageType = 2, kLedgeMessageId = 263;
// Ray modes: the blow's test and the one of the point-to-point rays.
constexpr int32_t kRayBlow = 97, kRayFromTo = 111;
constexpr int32_t kUncached = -1;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_SoundEvent, kFlashSound},
};
// The order follows kRefs, because these values index the resolved cache; an entry added to one
// has to go to the same place in the other.
enum { kPlayer, kSound, kRefCount };
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

// Reads the slot that AI_ProcedureRefresh fills, so a procedure has to refresh the cache before it
// asks for the player.
OBJ_tdst_GameObject* Player() { return AI_pst_LiveObject(g_cache.aul_Values[kPlayer]); }
// A missing player gives action 0. A player lost during a blow therefore counts as a changed
// action, unless the action noted at the start was 0 as well.
int32_t PlayerAction() {
    OBJ_tdst_GameObject* player = Player();
    return player ? AI_EvalFunc_ACTCurrentActionGet_C(player) : 0;
}

MATH_tdst_Vector Normalised(const MATH_tdst_Vector& v) { return ScaledTo(v, 1.0f); }

// Puts the camera at p looking along the sight (world up), with a field of view.
void View(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector& p, const MATH_tdst_Vector& sight, float fov) {
    Camera_fn_PlaceAt(camera, &p);
    AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
    AI_EvalFunc_VIEWFovSet_C(0, fov);
}

// Marks both cuts of the ledge shot, the one to the side view and the one back. The sound is left
// out when its reference is 0.
void Flash(OBJ_tdst_GameObject* camera) {
    AI_EvalFunc_GFXType25Create_C(camera, kWhite, 0.0f, 0.2f, 0.3f);
    if (const uint32_t sound = g_cache.aul_Values[kSound]) AI_EvalFunc_SNDEventPlay_C(camera, kSoundFamily, sound);
}

// Relies on the three saved fields, which the start phase fills before it looks at the kind. That
// is why a shot given up at its first placing can still be ended through here.
void RestoreSavedView(OBJ_tdst_GameObject* camera, AI_Instance* cam) {
    View(camera, Vec(cam, Camera_mv_SavedPosition), Vec(cam, Camera_mv_SavedSight),
         Float(cam, Camera_mf_SequenceSavedFov));
}

// Counts from the last stamp, not from the start of the shot: the ledge move stamps the clock anew
// at each step, while the other kinds keep the stamp of the start.
float Since(AI_Instance* cam) { return AI_EvalFunc_TIMEGet_C() - Float(cam, Camera_mf_SequenceTime); }

// The blow's first view: 1.75 beside the struck point, turned 50 degrees
// off the blow's direction, 1.2 above it; 2 when the ray there is blocked.
int32_t PlaceBlowView(OBJ_tdst_GameObject* camera, AI_Instance* cam) {
    const MATH_tdst_Vector b = Vec(cam, Camera_mv_SequenceB);
    // -0.87265 rad is -50 degrees. With A = (1, 0, 0) the camera comes to stand 1.12 along the
    // blow, 1.34 to one side and 1.2 above B. The 1.75 is a true distance only while A has length
    // 1.
    const MATH_tdst_Vector d = TurnAboutZ(Vec(cam, Camera_mv_SequenceA), -0.87265f);
    MATH_tdst_Vector p = Add(b, Scale(d, 1.75f));
    p.z += 1.2f;
    const MATH_tdst_Vector along = Sub(p, b);
    OBJ_tdst_GameObject* hit = nullptr;
    Camera_fn_oCastRay(camera, &b, &along, -1, 0, 0, kRayBlow, &hit);
    // What blocked the ray is noted for later readers and the camera has not been moved yet, so
    // giving up here leaves the view as it was.
    if (hit) {
        Int(cam, Camera_mi_LastRayCobFlags) = AI_EvalFunc_COLCobElementFlagsGet_C(hit);
        Int(cam, Camera_mi_LastRayWord) = AI_EvalFunc_COLReportElementWordGet_C(hit, 0xffff);
        Ref(cam, Camera_mk_LastRayObject) = plat::ToEngineAddress(hit);
        return Camera_C_SequenceGivenUp;
    }
    // A free ray clears the three fields, or they would still describe the hit of an earlier one.
    Int(cam, Camera_mi_LastRayCobFlags) = 0;
    Int(cam, Camera_mi_LastRayWord) = 0;
    Ref(cam, Camera_mk_LastRayObject) = 0;
    // The aim is 0.5 above B, which is 0.7 below the camera at 1.75 away, so about 22 degrees
    // down. The further turn of 10 degrees (0.17453 rad) moves the struck point off the centre of
    // the picture.
    const MATH_tdst_Vector s = TurnAboutZ(Normalised(Sub(Add(b, {0.0f, 0.0f, 0.5f}), p)), -0.17453f);
    View(camera, p, s, 1.4f);
    // A slight roll: the camera's up leans towards its own -x.
    const MATH_tdst_Vector lean = Normalised({-0.4f, 0.0f, 1.0f});
    MATH_tdst_Vector bank{};
    // The lean is given in the camera's own axes, so it can be converted only after View has set
    // the new orientation; done earlier it would follow the old one.
    AI_EvalFunc_MATHVecLocalToGlobal_C(camera, &lean, &bank);
    AI_EvalFunc_OBJBankingSet_C(camera, &bank);
    return Camera_C_SequenceDone;
}

}  // namespace

// The phases are separate ifs, not an else chain, so a phase that finishes hands over within the
// same call. A blow whose first view is blocked goes 0, 1, 3 and back to 0 at once, with no frame
// lost in between.
int32_t Camera_trk_AttackSequence() {
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam || Int(cam, Camera_mi_SequenceRequest) == 0) return AI_C_CodeCompiledEnd;
    int32_t& phase = Int(cam, Camera_mi_SequencePhase);
    // The mode to return to is noted only on the way out of phase 0; a later call must not replace
    // it with whatever mode is current during the shot.
    if (phase == 0) {
        Int(cam, Camera_mi_SequenceReturnMode) = Int(cam, Camera_mi_CurrentMode);
        phase = 1;
    }
    int32_t result = 0;
    // The start answers either Done or GivenUp and never GoOn, so phase 1 lasts a single call.
    // GivenUp skips the hold but not the end.
    if (phase == 1) {
        Camera_fn_iSequenceStart(camera, &result);
        if (result == Camera_C_SequenceDone) phase = 2;
        if (result == Camera_C_SequenceGivenUp) phase = 3;
    }
    if (phase == 2) {
        Camera_fn_iSequenceHold(camera, &result);
        if (result != Camera_C_SequenceGoOn) phase = 3;
    }
    if (phase == 3) {
        Camera_fn_iSequenceEnd(camera, &result);
        // Phase and request are cleared together, so the next request begins at phase 0 and notes
        // its own return mode. The current mode is zeroed before Camera_fn_UpdateMode runs, so the
        // shot's mode no longer stands as current when the old one is requested.
        phase = 0;
        Int(cam, Camera_mi_SequenceRequest) = 0;
        Int(cam, Camera_mi_RequestedMode) = Int(cam, Camera_mi_SequenceReturnMode);
        Int(cam, Camera_mi_CurrentMode) = 0;
        Camera_fn_UpdateMode(camera, 2);
    }
    return AI_C_CodeCompiledEnd;
}

// The result is set to GivenUp first, so a camera without variables and an unknown kind both lead
// to the end phase. The view to return to has to be stored before step 3, which may move the
// camera.
void Camera_fn_iSequenceStart(OBJ_tdst_GameObject* camera, int32_t* result) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_cache, g_stamp);
    *result = Camera_C_SequenceGivenUp;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;

    // 1. The view to come back to: from the aim view, the zone's own place.
    if (Int(cam, Camera_mi_SubMode) == Camera_C_SubAimView) {
        // Candidates are tried in index order and the first usable one ends the search; the place
        // is then read from mv_Position.
        for (int32_t i = 0; i < Camera_C_PlacementCandidates; ++i) {
            int32_t usable = 0;
            Camera_fn_bTryPlacement(camera, i, 0, 1, &usable);
            if (usable) break;
        }
        MATH_tdst_Vector dest = Vec(cam, Camera_mv_Position);
        float shift = 0.0f;
        Camera_fnf_ComputeZShift(camera, dest.z, Camera_C_ZShift_Zone, &shift);
        dest.z += shift;
        Vec(cam, Camera_mv_DestPosition) = dest;
        OBJ_tdst_GameObject* zone = CurrentZoneObject(cam);
        // These defaults stand when there is no zone: no raise of the aim and the field of view
        // now in force.
        float height = 0.0f, fov = AI_EvalFunc_VIEWFovGet_C(0);
        if (zone) {
            CameraZone_fn_fGetHeightForDistance(zone, -1.0f, 1, &height);
            CameraZone_fn_fGetActiveFov(zone, &fov);
        }
        // The height raises the aim, not the camera. With B 4 ahead and 2 below the place, and a
        // height of 1.5, the look is (4, 0, -0.5) before it is normalised.
        MATH_tdst_Vector look = Sub(Vec(cam, Camera_mv_SequenceB), dest);
        look.z += height;
        Vec(cam, Camera_mv_DestSight) = Normalised(look);
        // The hold compares the player's action with this one, and for the two blows a change of
        // action is what ends the shot.
        Int(cam, Camera_mi_SequenceAction) = PlayerAction();
        Vec(cam, Camera_mv_SavedPosition) = dest;
        Vec(cam, Camera_mv_SavedSight) = Vec(cam, Camera_mv_DestSight);
        Float(cam, Camera_mf_SequenceSavedFov) = fov;
    } else {
        Int(cam, Camera_mi_SequenceAction) = PlayerAction();
        Vec(cam, Camera_mv_SavedPosition) = PositionOf(camera);
        Vec(cam, Camera_mv_SavedSight) = SightOf(camera);
        Float(cam, Camera_mf_SequenceSavedFov) = AI_EvalFunc_VIEWFovGet_C(0);
    }

    // 2.
    Float(cam, Camera_mf_SequenceTime) = AI_EvalFunc_TIMEGet_C();
    // The steps count from 1 and, together with the stamp just taken, time the cuts in the hold.
    Int(cam, Camera_mi_SequenceStep) = 1;
    Camera_fn_StartExternalTrack(camera);

    // 3.
    switch (Int(cam, Camera_mi_SequenceKind)) {
        case kBlow:
        case kBlowFromAbove: *result = PlaceBlowView(camera, cam); break;
        case kOverview: {
            int32_t placed = 0;
            Camera_fn_bPlaceSequenceView(camera, &placed);
            *result = placed ? Camera_C_SequenceDone : Camera_C_SequenceGivenUp;
            break;
        }
        // No cut happens here: the ledge move takes its view in the hold, 1.5 s later, and for the
        // trap no view is placed in either phase.
        case kLedge:
        case kTrap: *result = Camera_C_SequenceDone; break;
        default: break;  // an unknown kind gives its view straight back
    }
}

void Camera_fn_iSequenceHold(OBJ_tdst_GameObject* camera, int32_t* result) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_cache, g_stamp);
    *result = Camera_C_SequenceDone;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // Read once, before any step stamps the clock again, so a step entered in this call is timed
    // from the next call on.
    const float elapsed = Since(cam);
    const bool same_action = PlayerAction() == Int(cam, Camera_mi_SequenceAction);
    int32_t& step = Int(cam, Camera_mi_SequenceStep);
    switch (Int(cam, Camera_mi_SequenceKind)) {
        case kBlow: *result = same_action ? Camera_C_SequenceGoOn : Camera_C_SequenceDone; break;
        case kBlowFromAbove:
            // The step makes this cut happen once. 2.79248 rad is about 160 degrees, so with A =
            // (1, 0, 0) the camera goes 0.47 back against the blow, 0.17 to one side and 3 up, and
            // looks down at some 80 degrees.
            if (step == 1 && elapsed >= 1.5f) {
                step = 2;
                const MATH_tdst_Vector b = Vec(cam, Camera_mv_SequenceB);
                const MATH_tdst_Vector d = TurnAboutZ(Vec(cam, Camera_mv_SequenceA), 2.79248f);
                const MATH_tdst_Vector p = Add(Add(b, Scale(d, 0.5f)), {0.0f, 0.0f, 3.0f});
                View(camera, p, Normalised(Sub(b, p)), 1.7f);
            }
            *result = same_action ? Camera_C_SequenceGoOn : Camera_C_SequenceDone;
            break;
        case kOverview: {
            int32_t behaviour = 0;
            PlayerInt(Player(), Tarvo_mi_BehaviourState, &behaviour);
            if (behaviour == kBehaviourOverviewOver || elapsed >= 5.0f) break;
            // B is renewed in each call, so the view follows main actor 1 when there is one and
            // otherwise stays on the last point.
            if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1))
                Vec(cam, Camera_mv_SequenceB) = PositionOf(companion);
            // The answer is not used: when no place is free the camera has not been touched, and
            // the shot goes on from its last view.
            int32_t placed = 0;
            Camera_fn_bPlaceSequenceView(camera, &placed);
            AI_EvalFunc_GFXPostEffectSet_C(camera, kPostEffect, 0, 0, 0.0f);
            // The placing has just set the field of view back to 1.1, so the widening does not add
            // up over the calls: at 2.5 s it is 1.1 + 0.05 = 1.15.
            if (Int(cam, Camera_mi_SequenceId) == 1) {
                const float fov = AI_EvalFunc_VIEWFovGet_C(0) + elapsed / 5.0f * 0.1f;
                AI_EvalFunc_VIEWFovSet_C(0, std::clamp(fov, 0.0f, 2.25f));
            }
            *result = Camera_C_SequenceGoOn;
            break;
        }
        case kLedge:
            *result = Camera_C_SequenceGoOn;
            if (step == 1) {
                if (elapsed < 1.5f) break;
                int32_t placed = 0;
                // Placed before the flash, so a blocked view gives up without this one; the end
                // phase then still restores the saved view.
                Camera_fn_bPlaceLedgeView(camera, &placed);
                if (!placed) {
                    *result = Camera_C_SequenceGivenUp;
                    break;
                }
                Flash(camera);
                step = 2;
                // Stamped anew, so the 0.5 s run from the cut. With waits of 1.5, 0.5 and 1.8 s
                // the whole ledge shot takes at least 3.8 s.
                Float(cam, Camera_mf_SequenceTime) = AI_EvalFunc_TIMEGet_C();
            } else if (step == 2) {
                if (elapsed < 0.5f) break;
                if (OBJ_tdst_GameObject* player = Player())
                    AI_EvalFunc_MSGSendFull_C(player, kLedgeMessageType, camera, nullptr, nullptr, nullptr, 0.0f, 0.0f,
                                              kLedgeMessageId, 0);
                step = 3;
                Float(cam, Camera_mf_SequenceTime) = AI_EvalFunc_TIMEGet_C();
                Camera_fn_StartTimeEffect(camera, 0.75f, 1);
            } else if (elapsed >= 1.8f) {
                *result = Camera_C_SequenceDone;
            }
            break;
        case kTrap: *result = Camera_C_SequenceGoOn; break;
        default: break;
    }
}

void Camera_fn_iSequenceEnd(OBJ_tdst_GameObject* camera, int32_t* result) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_cache, g_stamp);
    *result = Camera_C_SequenceDone;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    Int(cam, Camera_mi_SequenceAction) = 0;
    OBJ_tdst_GameObject* player = Player();
    // Runs for shots given up too, so each branch has to cope with a hold that stopped early: the
    // time effect is ended even if the ledge move never reached the step that starts it.
    switch (Int(cam, Camera_mi_SequenceKind)) {
        case kBlow:
        case kBlowFromAbove:
        case kOverview:
            AI_EvalFunc_GFXPostEffectSet_C(camera, kPostEffect, 0, 0, 0.0f);
            RestoreSavedView(camera, cam);
            if (player) Tarvo_fn_ResetMovementState(player);
            break;
        case kLedge:
            Camera_fn_EndTimeEffect(camera);
            if (player) Tarvo_fn_SetPadInputEnabled(player, 1);
            Flash(camera);
            RestoreSavedView(camera, cam);
            Int(cam, Camera_mi_ModeRestart) = 1;
            break;
        // The trap and unknown kinds restore no view here; the track function still hands the mode
        // back.
        default: break;
    }
}

void Camera_fn_bPlaceSequenceView(OBJ_tdst_GameObject* camera, int32_t* placed) {
    AI_ProcedureContext context(camera);
    *placed = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const MATH_tdst_Vector b = Vec(cam, Camera_mv_SequenceB);
    MATH_tdst_Vector p{}, sight{};
    float fov = 1.4f;
    // With an id other than 0 no ray is cast and the placing succeeds. For B at the origin and A =
    // (0, 1, 0) the camera stands at (0, 1.5, 1.5) and looks along (0, -1, 0), level and back over
    // B.
    if (Int(cam, Camera_mi_SequenceId) != 0) {
        const MATH_tdst_Vector a = Vec(cam, Camera_mv_SequenceA);
        p = Add(b, Scale(a, 1.5f));
        sight = Normalised(Scale(a, -1.0f));
        p.z += 1.5f;
        fov = 1.1f;
    } else {
        // Tried in this order, the first point with a free ray from B wins. Straight above comes
        // last; from there the sight points straight down, parallel to the up vector.
        static const MATH_tdst_Vector kAbove[] = {
            {-2.0f, -2.0f, 3.0f}, {2.0f, -2.0f, 3.0f}, {-2.0f, 2.0f, 3.0f}, {2.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 3.0f}};
        bool found = false;
        for (const MATH_tdst_Vector& offset : kAbove) {
            const MATH_tdst_Vector point = Add(b, offset);
            OBJ_tdst_GameObject* hit = nullptr;
            Camera_fn_oCastRayFromTo(camera, &hit, kUncached, &b, &point);
            if (!hit) {
                p = point;
                found = true;
                break;
            }
        }
        // Left before the field of view or the position is set, so a failure changes nothing on
        // the camera.
        if (!found) return;
        sight = Normalised(Sub(b, p));
    }
    AI_EvalFunc_VIEWFovSet_C(0, fov);
    Camera_fn_PlaceAt(camera, &p);
    AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
    *placed = 1;
}

void Camera_fn_bPlaceLedgeView(OBJ_tdst_GameObject* camera, int32_t* placed) {
    AI_ProcedureContext context(camera);
    *placed = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ActorAnchor);
    const MATH_tdst_Vector s = Add(anchor, {0.0f, 0.0f, 1.0f});
    // The camera stands 1.75 out along mv_ExitSight and 1 above the anchor. It aims 0.9 above the
    // anchor, so with a level unit sight it looks down by only 0.1 over 1.75.
    const MATH_tdst_Vector p = Add(Add(anchor, Scale(Vec(cam, Camera_mv_ExitSight), 1.75f)), {0.0f, 0.0f, 1.0f});
    OBJ_tdst_GameObject* hit = nullptr;
    Camera_fn_oCastRayFromTo(camera, &hit, kUncached, &s, &p);
    if (hit) return;
    View(camera, p, Normalised(Sub(Add(anchor, {0.0f, 0.0f, 0.9f}), p)), 1.4f);
    *placed = 1;
}

void Camera_fn_oCastRayFromTo(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject** hit, int32_t slot,
                              const MATH_tdst_Vector* from, const MATH_tdst_Vector* to) {
    *hit = nullptr;
    const MATH_tdst_Vector along = Sub(*to, *from);
    int32_t blocked = 0;
    Camera_fn_bCastRayCached(camera, slot, from, &along, -1, 0, 0, kRayFromTo, &blocked);
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    // The cast itself answers only yes or no; the object has to be fetched from mk_LastRayObject
    // before another ray overwrites it.
    if (blocked && cam) *hit = AI_pst_LiveObject(Ref(cam, Camera_mk_LastRayObject));
}
