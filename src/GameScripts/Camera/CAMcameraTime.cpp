/*
 * Sets the time scale on the camera's behalf, shows or hides the player, and records requests made
 * of the camera. A time effect counts as held while Camera_mi_TimeEffectFree is 0; ending one
 * marks it free first and then goes through Camera_fn_SetTimeScale, which brings in the director
 * and the player. The request procedures only set variables of the camera and do not act on them.
 * Except for the real frame time, which needs just the clock, the work depends on the camera's
 * variables being there.
 */
#include "GameScripts/Camera/CAMcameraTime.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Hero/TarvoServices.h"

using namespace camaccess;

namespace {

constexpr uint32_t kDirectorKey = 0x08002717u;
constexpr uint32_t kPlayerKey = 0xcc000431u;
// Objects shown and hidden with the player: the attached item (while his
// item level is above 0) and two that always go with him.
constexpr uint32_t kAttachedItemKey = 0x130033fdu;
constexpr uint32_t kWithPlayerAKey = 0x330005ecu;
constexpr uint32_t kWithPlayerBKey = 0x3f000e2fu;

constexpr int32_t kTrapSequence = 10;

// Accepts null, so the result of a live-object lookup can be passed in without a test.
void SetHidden(OBJ_tdst_GameObject* o, bool hidden) {
    if (o) AI_EvalFunc_OBJStatusFlag200000Set_C(o, hidden ? 1 : 0);
}

}  // namespace

void Camera_fn_SetTimeScale(OBJ_tdst_GameObject* camera, float scale, int32_t end_player_effect) {
    // The order here fixes the indexes used below: value 0 is the director, value 1 the player.
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_GameObject, kDirectorKey}, {AI_REF_GameObject, kPlayerKey}};
    static AI_tdst_RefCache<2> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    if (!Camera(camera)) return;
    const float current = AI_EvalFunc_TIMEScaleGet_C();
    if (current == scale) return;
    OBJ_tdst_GameObject* director = AI_pst_LiveObject(cache.aul_Values[0]);
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(cache.aul_Values[1]);
    if (scale < 1.0f && director) ActorDirector_fn_SetTimeEffect(director, camera, 1);
    // Only a return to exactly 1 from slow motion ends the effect. Going from 0.5 to 1 comes
    // through here, while going from 2 to 1 skips both branches and is simply stored below.
    if (scale == 1.0f && current < 1.0f) {
        if (director) ActorDirector_fn_SetTimeEffect(director, camera, 0);
        // The player's procedure puts the scale back; without him it is set here.
        if (player) {
            Tarvo_fn_CancelTimeEffects(player, end_player_effect);
            return;
        }
    }
    AI_EvalFunc_TIMEScaleSet_C(scale);
}

// When the scale is already 1 only the two variables change, because Camera_fn_SetTimeScale
// returns early on an equal scale. The inner block closes this procedure's context before that
// call opens its own.
void Camera_fn_EndTimeEffect(OBJ_tdst_GameObject* camera) {
    {
        AI_ProcedureContext context(camera);
        AI_Instance* cam = Camera(camera);
        if (!cam) return;
        Int(cam, Camera_mi_TimeEffectFree) = 1;
        Int(cam, Camera_mi_TimeEffectCause) = 0;
    }
    Camera_fn_SetTimeScale(camera, 1.0f, 0);
}

void Camera_fn_bTimeEffectHeld(OBJ_tdst_GameObject* camera, int32_t* held) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    *held = cam && Int(cam, Camera_mi_TimeEffectFree) == 0 ? 1 : 0;
}

void Camera_fn_fGetRealFrameTime(OBJ_tdst_GameObject* camera, float* seconds) {
    AI_ProcedureContext context(camera);
    // The frame time is already scaled, so dividing undoes it: 0.01 s at scale 0.25 gives 0.04 s
    // of real time.
    const float frame = AI_EvalFunc_TIMEFrameGet_C();
    const float scale = AI_EvalFunc_TIMEScaleGet_C();
    // A scale of 0 (a paused clock) or less, or none at all, would make the
    // step endless or backwards: the plain frame time stands.
    *seconds = scale > 0.0f ? frame / scale : frame;
}

void Camera_fn_SetPlayerVisible(OBJ_tdst_GameObject* camera, int32_t show) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_GameObject, kPlayerKey},
                                           {AI_REF_GameObject, kAttachedItemKey},
                                           {AI_REF_GameObject, kWithPlayerAKey},
                                           {AI_REF_GameObject, kWithPlayerBKey}};
    static AI_tdst_RefCache<4> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // Cleared on hiding as well as on showing, so a caller that wants this flag set must set it
    // after the call.
    Int(cam, Camera_mi_PlayerHiddenClose) = 0;
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(cache.aul_Values[0]);
    const bool hidden = show == 0;
    if (player) {
        Tarvo_fn_SetVisible(player, show);
        SetHidden(player, hidden);
        int32_t level = 0, has_a = 0, has_b = 0;
        if (PlayerInt(player, Tarvo_mi_AttachedItemLevel, &level) && level > 0) {
            SetHidden(AI_pst_LiveObject(cache.aul_Values[1]), hidden);
        }
        // The size asked for reaches the end of the four-byte Tarvo_mk_CarriedItemB reference.
        // Both blocks below test p before reading a carried item through it.
        AI_Instance* p = VarsOfObject(player, static_cast<uint32_t>(Tarvo_mk_CarriedItemB) + 4u);
        if (PlayerInt(player, Tarvo_mi_HasCarriedItemA, &has_a) && has_a && p) {
            SetHidden(AI_pst_LiveObject(Ref(p, Tarvo_mk_CarriedItemA)), hidden);
        }
        if (PlayerInt(player, Tarvo_mi_HasCarriedItemB, &has_b) && has_b && p) {
            SetHidden(AI_pst_LiveObject(Ref(p, Tarvo_mk_CarriedItemB)), hidden);
        }
    }
    // These two stand outside the player test, so they are switched even when no live player is
    // found.
    SetHidden(AI_pst_LiveObject(cache.aul_Values[2]), hidden);
    SetHidden(AI_pst_LiveObject(cache.aul_Values[3]), hidden);
}

// An unchanged value returns before the blend, so a script may repeat the same call without
// restarting it. The new value is stored before the blend starts.
void Camera_fn_SetUsePlayerPoint(OBJ_tdst_GameObject* camera, int32_t use) {
    {
        AI_ProcedureContext context(camera);
        AI_Instance* cam = Camera(camera);
        if (!cam || Int(cam, Camera_mi_UsePlayerPoint) == use) return;
        Int(cam, Camera_mi_UsePlayerPoint) = use;
    }
    Camera_fn_StartBlend(camera, 0.1f);
}

void Camera_fn_ForceNextShot(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    if (AI_Instance* cam = Camera(camera)) Int(cam, Camera_mi_ForceShot) = 1;
}

void Camera_fn_RequestSequence(OBJ_tdst_GameObject* camera, int32_t kind) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam || kind != kTrapSequence) return;
    // Starts at 0, so the request is refused unless the check grants it. A refused request is
    // dropped, not kept for later, and the caller is not told.
    int32_t can = 0;
    Camera_fn_bCanStartSequence(camera, &can);
    if (!can) return;
    Int(cam, Camera_mi_SequenceRequest) = 1;
    Int(cam, Camera_mi_SequenceKind) = kTrapSequence;
}

void Camera_fn_RequestTrapSequence(OBJ_tdst_GameObject* camera) { Camera_fn_RequestSequence(camera, kTrapSequence); }

void Camera_fn_SetPlayerRequest(OBJ_tdst_GameObject* camera, int32_t which) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // Requests are only raised here; neither value of which lowers one.
    if (which == 0) Int(cam, Camera_mi_PlayerRequestA) = 1;
    if (which == 1) Int(cam, Camera_mi_PlayerRequestB) = 1;
}
