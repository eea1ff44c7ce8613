#include "GameScripts/Camera/CINplay.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMtrigger.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "GameScripts/Camera/CINmodel.h"
#include "GameScripts/Companion/NALmodelLayout.h"
#include "GameScripts/Companion/NALtransition.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/LevelContent/CinematicLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Platform/Kernel/VirtualMemory.h"

const char* const Cinematic_sz_BadKit = "Invalid ActionKit for cinematic use";
const char* const Cinematic_sz_NoAmbient = "Object used for ambient reference doesn't have an ambient";

namespace {

constexpr uint32_t kPlayerKey = 0xCC000431u;
constexpr uint32_t kHidden = 0x200000u;
constexpr uint32_t kScriptStopped = 0x400000u;
constexpr uint32_t kIdleFlag = 0x4000u;
constexpr uint32_t kHasCobs = 0x100u;
constexpr uint32_t kGenerated = 0x20000u;
constexpr uint32_t kExt21 = 1u << 21;
constexpr int32_t kForceRestart = int32_t(0x80000000u);
constexpr float kMutedDb = -96.0f;
constexpr float kRewindLock = 1.0f;
constexpr int32_t kSkipEffectColour = 0xFFFFFF;
// The music state the skip stops.
constexpr int32_t kCinematicMusicState = 6;
// The event-channel message that plays an event at the end.
constexpr int32_t kPlayEventId = 352;

enum : int { kCamera, kGlobal, kVcr, kGameState, kRegistry, kManager, kPlay, kSkipSound, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Camera_C_ObjectKey},
    {AI_REF_GameObject, Global_C_ObjectKey},
    {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, CAM_Manager_C_ObjectKey},
    {AI_REF_Function, Cinematic_C_Key_trk_Play},
    {AI_REF_SoundEvent, Cinematic_C_SkipSound},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

void Refresh() { AI_ProcedureRefresh(g_refs, g_stamp); }
OBJ_tdst_GameObject* Ref(int ref) { return CAM_pst_ObjectRef(g_refs.aul_Values[ref]); }
int32_t* GameStateWord(int32_t offset) { return CAM_pi_GameStateWord(g_refs.aul_Values[kGameState], offset); }

int32_t& Int(AI_Instance* i, int32_t offset) { return CAM_Int(i, offset); }
int32_t& IntAt(AI_Instance* i, int32_t offset, int32_t n) { return CAM_IntAt(i, offset, n); }
OBJ_tdst_GameObject* ObjectAt(AI_Instance* i, int32_t offset, int32_t n) {
    return AI_pst_LiveObject(CAM_RefAt(i, offset, n));
}

void SetFlag(OBJ_tdst_GameObject* o, uint32_t flag, bool on) {
    AI_EvalFunc_OBJStatusFlagsSet_C(o, on ? flag : 0u, on ? 0u : flag);
}

AI_Instance* PlayerVars() { return CAM_pst_OwnVars(AI_MainActorObject(1), Tarvo_C_VarBufferSize); }
OBJ_tdst_GameObject* Companion() { return AI_MainActorObject(2); }

void PutAt(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* place) {
    AI_EvalFunc_OBJMatrixCopy_C(actor, place);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(place, &at);
    AI_EvalFunc_COLPrevMatrixPosSet_C(actor, &at);
}

// The companion at a place: its position, and its sight as hers.
void PlaceCompanion(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* place) {
    MATH_tdst_Vector at{}, sight{};
    AI_EvalFunc_OBJPosGet_C(place, &at);
    AI_EvalFunc_OBJSightGet_C(place, &sight);
    Nalith_fn_PlaceForCinematic(companion, &at, &sight);
    AI_EvalFunc_OBJWorldCopy_C(companion, place);
}

void SetExt21(AI_Instance* self, bool during) {
    for (int32_t n = 0; n < Cinematic_mk_Ext21Off_Count; ++n) {
        if (OBJ_tdst_GameObject* o = ObjectAt(self, Cinematic_mk_Ext21Off, n))
            AI_EvalFunc_OBJExtFlagsSet_C(o, during ? 0u : kExt21, during ? kExt21 : 0u);
    }
    for (int32_t n = 0; n < Cinematic_mk_Ext21On_Count; ++n) {
        if (OBJ_tdst_GameObject* o = ObjectAt(self, Cinematic_mk_Ext21On, n))
            AI_EvalFunc_OBJExtFlagsSet_C(o, during ? kExt21 : 0u, during ? 0u : kExt21);
    }
}

int32_t EndBroadcastParameter(AI_Instance* self) {
    return (Int(self, Cinematic_mi_BroadcastA) ? 1 : 0) + (Int(self, Cinematic_mi_BroadcastB) ? 2 : 0);
}

void Broadcast(OBJ_tdst_GameObject* me, int32_t id, int32_t parameter) {
    AI_Message m = LevelObj_Message(7, id, me);
    m.i_Param = parameter;
    AI_EvalFunc_MSGBroadcast_C(&m);
}

void SetDisplay(float value) {
    if (OBJ_tdst_GameObject* camera = Ref(kCamera)) {
        Camera_fn_SetDisplayTransition(camera, value);
    } else {
        AI_EvalFunc_GFXDisplayValueSet_C(value);
    }
}

void RaiseRewindLock() {
    if (OBJ_tdst_GameObject* vcr = Ref(kVcr)) VCR_Manager_fn_RaiseRewindLock(vcr, kRewindLock);
}

void CameraTimeScaleNormal() {
    if (OBJ_tdst_GameObject* camera = Ref(kCamera)) Camera_fn_SetTimeScale(camera, 1.0f, 0);
}

// The first frame of a run: the camera hangs on the cinematic object, the
// actors are taken and everybody is told.
void Start(OBJ_tdst_GameObject* me, AI_Instance* self) {
    if (Int(self, Cinematic_mi_StartEffect)) {
        AI_EvalFunc_GFXType25Create_C(me, Int(self, Cinematic_mi_StartEffectArg), 0.0f, 1.0f, 0.0f);
    }
    CameraTimeScaleNormal();
    if (OBJ_tdst_GameObject* camera = Ref(kCamera)) {
        MATH_tdst_Vector at{}, sight{}, up{};
        AI_EvalFunc_OBJPosGet_C(me, &at);
        AI_EvalFunc_OBJSightGet_C(me, &sight);
        AI_EvalFunc_OBJAxisZGet_C(me, &up);
        AI_EvalFunc_OBJPosSet_C(camera, &at);
        AI_EvalFunc_COLPrevMatrixPosSet_C(camera, &at);
        AI_EvalFunc_OBJBankingSightSet_C(camera, &up, &sight);
        AI_EvalFunc_OBJFatherSet_C(camera, me);
    }
    AI_EvalFunc_GFXAllRemove_C();
    EVE_TrackListRestart(me);
    Cinematic_fn_TakeActors(me);
    Int(self, Cinematic_mi_Started) = 1;
    if (OBJ_tdst_GameObject* global = Ref(kGlobal)) Global_fn_CinematicBegin(global);
    Broadcast(me, 2, Int(self, Cinematic_mi_BroadcastA));
    // A display value some other holder set stays theirs to clear.
    if (AI_EvalFunc_GFXDisplayValueGet_C() == 0.0f) {
        Int(self, Cinematic_mi_DisplaySet) = 1;
        SetDisplay(Camera_C_DisplayTransitionHeld);
    } else {
        Int(self, Cinematic_mi_DisplaySet) = 0;
    }
    CAM_Float(self, Cinematic_mf_SkipDelay) = Cinematic_C_SkipDelay;
    RaiseRewindLock();
}

void FollowMusic(OBJ_tdst_GameObject* me, AI_Instance* self) {
    float& track_time = CAM_Float(self, Cinematic_mf_MusicTrackTime);
    float& synced = CAM_Float(self, Cinematic_mf_MusicSynced);
    const Cinematic_tdst_MusicStep step =
        Cinematic_stMusicStep(AI_EvalFunc_SNDMusicTimeGet_C(), AI_EvalFunc_EVETrackTimeGet_C(me), track_time, synced);
    if (step.f_Scale >= 0.0f) AI_EvalFunc_TIMEScaleSet_C(step.f_Scale);
    if (step.b_ClockFollows) AI_EvalFunc_SNDMusicClockSet_C();
    if (step.b_ClockReset) AI_EvalFunc_SNDMusicClockReset_C();
    track_time = step.f_TrackTime;
    synced = step.f_Synced;
}

bool WantsSkip(AI_Instance* self) {
    if (Int(self, Cinematic_mi_Skippable) && AI_EvalFunc_INOButtonJustPressed_C(0, 0)) return true;
    const int32_t* debug = GameStateWord(GameState_mi_DebugCamera);
    return debug && *debug && AI_EvalFunc_INOButtonDown_C(0, 0) && AI_EvalFunc_INOButtonDown_C(0, 2);
}

void Skip(OBJ_tdst_GameObject* me, AI_Instance* self) {
    AI_EvalFunc_GFXType25Create_C(me, kSkipEffectColour, 0.0f, 0.2f, 0.3f);
    AI_EvalFunc_SNDMusicStateStop_C(kCinematicMusicState);
    // The sound is played by its loaded event, never by its key: a key is
    // no event address, and an event not loaded plays nothing.
    Refresh();
    if (const uint32_t sound = g_refs.aul_Values[kSkipSound]) AI_EvalFunc_SNDEventPlay_C(me, 2, sound);
    EVE_TrackListStop(me);
    Int(self, Cinematic_mi_Skipped) = 1;
}

// The message key the trigger waits for at the end: a camera trigger's end
// key; any other object gets 0.
int32_t TriggerKey(OBJ_tdst_GameObject* trigger) {
    AI_Instance* t = CameraTrigger_pst_Vars(trigger);
    return t ? CAM_Int(t, CameraTrigger_mi_EndKey) : 0;
}

void End(OBJ_tdst_GameObject* me, AI_Instance* self) {
    CameraTimeScaleNormal();
    Cinematic_fn_ReleaseActors(me);
    AI_EvalFunc_GFXAllRemove_C();
    for (int32_t n = 0; n < Cinematic_mk_Actors_Count; ++n) {
        OBJ_tdst_GameObject* actor = ObjectAt(self, Cinematic_mk_Actors, n);
        if (actor && IntAt(self, Cinematic_mi_EndAction2, n)) AI_EvalFunc_ACTActionSet_C(actor, 2);
    }
    for (int32_t n = 0; n < Cinematic_mk_Props_Count; ++n) {
        OBJ_tdst_GameObject* prop = ObjectAt(self, Cinematic_mk_Props, n);
        if (!prop) continue;
        const bool hidden = IntAt(self, Cinematic_mi_PropHiddenAfter, n) != 0;
        SetFlag(prop, kHidden, hidden);
        if (AI_EvalFunc_OBJIdentityFlagsTest_C(prop, kHasCobs))
            AI_EvalFunc_COLCobFlagsSet_C(prop, hidden ? 0 : 255, hidden ? 255 : 0);
    }
    if (OBJ_tdst_GameObject* global = Ref(kGlobal)) Global_fn_CinematicEnd(global);
    Broadcast(me, 3, EndBroadcastParameter(self));
    if (Int(self, Cinematic_mi_DisplaySet)) SetDisplay(0.0f);
    if (OBJ_tdst_GameObject* trigger = AI_pst_LiveObject(CAM_Ref(self, Cinematic_mk_Trigger))) {
        AI_Message m = LevelObj_Message(2, TriggerKey(trigger), me);
        m.i_Param = Int(self, Cinematic_mi_Skipped);
        AI_EvalFunc_MSGSend_C(trigger, &m);
    }
    for (int32_t n = 0; n < Cinematic_mk_Listeners_Count; ++n) {
        if (OBJ_tdst_GameObject* listener = ObjectAt(self, Cinematic_mk_Listeners, n))
            AI_EvalFunc_MSGSendId2_C(listener, IntAt(self, Cinematic_mi_ListenerMessage, n), 0, 0);
    }
    OBJ_tdst_GameObject* global = Ref(kGlobal);
    if (global) Global_fn_ResetInputState(global);
    if (Int(self, Cinematic_mi_EventToPlay) != -1) {
        if (OBJ_tdst_GameObject* registry = Ref(kRegistry)) {
            AI_Message m = LevelObj_Message(2, kPlayEventId, me);
            m.i_Param = Int(self, Cinematic_mi_EventToPlay);
            ObjectRegistry_fn_NotifyListeners(registry, &m);
        }
    }
    if (global) Global_fn_ResetInputState(global);
    RaiseRewindLock();
    Cinematic_fn_SaveState(me, 0);
    if (Int(self, Cinematic_mi_SaveMode) == 3) Int(self, Cinematic_mi_Skippable) = 1;
    AI_EvalFunc_FACTCommit_C();
    AI_EvalFunc_AITrackClear_C(2);
}

}  // namespace

// The engine clock follows the music once the music is ahead of the tracks;
// while it lags, the game slows so that it catches up.
Cinematic_tdst_MusicStep Cinematic_stMusicStep(float m, float t, float track_time, float synced) {
    Cinematic_tdst_MusicStep step{-1.0f, false, false, track_time, synced};
    if (m < 0.0f) {
        step.f_TrackTime = t;
        if (synced == 1.0f) {
            step.f_Scale = 1.0f;
            step.b_ClockReset = true;
        }
    } else if (track_time < 0.0f || (m != 0.0f && m + track_time > t)) {
        step.f_Scale = 1.0f;
        step.b_ClockFollows = true;
        step.f_TrackTime = -1.0f;
        step.f_Synced = 1.0f;
    } else {
        step.f_Synced = 1.0f;
        step.f_Scale = Cinematic_C_MusicWaitScale;
    }
    return step;
}

int32_t Cinematic_trk_Play() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Cinematic_pst_Vars(me);
    if (!self) return AI_C_CodeCompiledEnd;
    int32_t started = 0, startable = 0;
    Cinematic_fn_bHasStarted(me, &started);
    if (!started) Cinematic_fn_bIsStartable(me, &startable);
    if (!started && startable) {
        Start(me, self);
        return AI_C_CodeCompiledEnd;
    }
    FollowMusic(me, self);
    if (Int(self, Cinematic_mi_DriveCamera)) {
        if (AI_Instance* cam = CAM_pst_OwnVars(Ref(kCamera), Camera_C_BufferSize)) {
            AI_EvalFunc_OBJSightGet_C(me, &CAM_Vector(cam, Camera_mv_Sight));
            AI_EvalFunc_OBJAxisZGet_C(me, &CAM_Vector(cam, Camera_mv_CinematicUp));
        }
    }
    // A run on a cinematic that is neither playing nor startable (one already
    // played) goes on to the end step at once.
    if (started) {
        bool ended = AI_EvalFunc_EVETracksEnded_C(me) != 0;
        if (!ended) {
            float& delay = CAM_Float(self, Cinematic_mf_SkipDelay);
            if (delay > 0.0f) {
                delay -= AI_EvalFunc_TIMEFrameGet_C();
                if (delay < 0.0f) delay = 0.0f;
            } else if (WantsSkip(self)) {
                Skip(me, self);
                ended = true;
            }
        }
        if (ended) {
            Int(self, Cinematic_mi_Started) = 0;
            Int(self, Cinematic_mi_Finished) = 1;
        }
    }
    if (Int(self, Cinematic_mi_Finished)) End(me, self);
    return AI_C_CodeCompiledEnd;
}

void Cinematic_fn_TakeActors(OBJ_tdst_GameObject* cinematic) {
    AI_ProcedureContext context(cinematic);
    Refresh();
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    if (!self) return;
    if (AI_Instance* player = PlayerVars()) Int(player, Tarvo_mi_CinematicValue) = Int(self, Cinematic_mi_PlayerStartValue);
    if (OBJ_tdst_GameObject* muted = AI_pst_LiveObject(CAM_Ref(self, Cinematic_mk_MutedObject)))
        RUXA_SetObjectVolume(muted, 2, kMutedDb);
    OBJ_tdst_GameObject* a1 = nullptr;
    OBJ_tdst_GameObject* a2 = nullptr;
    if (OBJ_tdst_GameObject* ambient = AI_pst_LiveObject(CAM_Ref(self, Cinematic_mk_AmbientRef))) {
        a1 = AI_EvalFunc_OBJRefObjectGet_C(ambient);
        a2 = AI_EvalFunc_OBJRefObject2Get_C(ambient);
        if (!a1) AI_DiagError(Cinematic_sz_NoAmbient);
    }
    OBJ_tdst_GameObject* companion = Companion();
    for (int32_t n = 0; n < Cinematic_mk_Actors_Count; ++n) {
        OBJ_tdst_GameObject* actor = ObjectAt(self, Cinematic_mk_Actors, n);
        if (!actor) continue;
        if (OBJ_tdst_GameObject* kit = ObjectAt(self, Cinematic_mk_ActionKit, n)) {
            if (AI_EvalFunc_ACTHasKit_C(kit) != 1) AI_DiagError(Cinematic_sz_BadKit);
            IntAt(self, Cinematic_mi_SavedAction, n) = AI_EvalFunc_ACTCurrentActionGet_C(actor);
            const int32_t first = IntAt(self, Cinematic_mi_KitRangeFirst, n);
            const int32_t last = IntAt(self, Cinematic_mi_KitRangeLast, n);
            AI_EvalFunc_ACTKitRangeCopy_C(actor, kit, first, last == 0 ? first : last);
        }
        if (OBJ_tdst_GameObject* place = ObjectAt(self, Cinematic_mk_StartPlace, n)) {
            if (actor == AI_MainActorObject(1)) AI_EvalFunc_ACTSecondaryActionEnd_C(actor, 0);
            if (actor == companion) {
                PlaceCompanion(actor, place);
            } else {
                PutAt(actor, place);
                if (AI_EvalFunc_OBJIdentityFlagsTest_C(actor, OBJ_C_IdentityFlag_Dyna)) {
                    const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
                    AI_EvalFunc_DYNSpeedSet_C(actor, &still);
                }
            }
        }
        if (!AI_EvalFunc_OBJIdentityFlagsTest_C(actor, kGenerated)) AI_EvalFunc_ACTActionSet_C(actor, kForceRestart);
        AI_EvalFunc_OBJStatusFlagsSet_C(actor, 0, kHidden | kScriptStopped);
        AI_EvalFunc_MSGSendId_C(actor, 7, 8);
        if (a1) {
            AI_EvalFunc_OBJRefObjectSet_C(actor, a1);
            AI_EvalFunc_OBJRefObject2Set_C(actor, a2);
        }
    }
    SetExt21(self, true);
}

void Cinematic_fn_ReleaseActors(OBJ_tdst_GameObject* cinematic) {
    AI_ProcedureContext context(cinematic);
    Refresh();
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    if (!self) return;
    AI_EvalFunc_TIMEScaleSet_C(1.0f);
    AI_EvalFunc_SNDMusicClockReset_C();
    OBJ_tdst_GameObject* player = AI_MainActorObject(1);
    AI_Instance* player_vars = PlayerVars();
    if (player_vars) Int(player_vars, Tarvo_mi_CinematicEndValue) = Int(self, Cinematic_mi_PlayerEndValue);
    if (Int(self, Cinematic_mi_EndWeapon) && player) {
        Tarvo_fn_SetWeapon(player, AI_pst_LiveObject(static_cast<uint32_t>(Int(self, Cinematic_mi_EndWeapon))),
                           Int(self, Cinematic_mi_EndWeaponSlot));
    }
    AI_EvalFunc_GFXPostEffectSet_C(cinematic, 4, 0, 0, 0.0f);
    if (OBJ_tdst_GameObject* muted = AI_pst_LiveObject(CAM_Ref(self, Cinematic_mk_MutedObject)))
        RUXA_SetObjectVolume(muted, 2, 0.0f);
    // Whatever a trigger or the cinematic froze runs again.
    AI_EvalFunc_WORObjectsActivate_C(0, 0xFFFFFFFFu);
    OBJ_tdst_GameObject* companion = Companion();
    bool companion_acted = false;
    const bool ambient = AI_pst_LiveObject(CAM_Ref(self, Cinematic_mk_AmbientRef)) != nullptr;
    for (int32_t n = 0; n < Cinematic_mk_Actors_Count; ++n) {
        OBJ_tdst_GameObject* actor = ObjectAt(self, Cinematic_mk_Actors, n);
        if (!actor) continue;
        if (actor == companion) companion_acted = true;
        if (ObjectAt(self, Cinematic_mk_ActionKit, n) && !(actor == player && Int(self, Cinematic_mi_BroadcastB))) {
            AI_EvalFunc_ACTKitRestoreInit_C(actor);
            AI_EvalFunc_ACTActionSet_C(actor, IntAt(self, Cinematic_mi_SavedAction, n) | kForceRestart);
        }
        if (OBJ_tdst_GameObject* place = ObjectAt(self, Cinematic_mk_EndPlace, n)) {
            if (actor == companion) {
                PlaceCompanion(actor, place);
            } else {
                PutAt(actor, place);
            }
        }
        if (!IntAt(self, Cinematic_mi_ActorShownAfter, n)) SetFlag(actor, kHidden, true);
        if (!IntAt(self, Cinematic_mi_ActorRunsAfter, n)) SetFlag(actor, kScriptStopped, true);
        if (ambient) {
            AI_EvalFunc_OBJRefObjectSet_C(actor, nullptr);
            AI_EvalFunc_OBJRefObject2Set_C(actor, nullptr);
        }
        if (player_vars) Int(player_vars, Tarvo_mi_CinematicEndValue2) = Int(self, Cinematic_mi_PlayerEndValue2);
        if (IntAt(self, Cinematic_mi_EndMessage, n)) AI_EvalFunc_MSGSendId_C(actor, 111, 0);
    }
    if (companion_acted) {
        AI_Instance* her = CAM_pst_OwnVars(companion, Nalith_C_VarBufferSize);
        if (OBJ_tdst_GameObject* face = her ? AI_pst_LiveObject(CAM_Ref(her, Nalith_mk_FaceObject)) : nullptr)
            AI_EvalFunc_ACTActionSet_C(face, kForceRestart);
    }
    SetExt21(self, false);
}

void Nalith_fn_PlaceForCinematic(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector* p, MATH_tdst_Vector* s) {
    AI_ProcedureContext context(companion);
    if (!companion) return;
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    if (!AI_VecEqual(p, &zero)) {
        AI_EvalFunc_OBJFatherDetach_C(companion);
        AI_EvalFunc_OBJPosSet_C(companion, p);
        AI_EvalFunc_COLPrevMatrixPosSet_C(companion, p);
    }
    if (!AI_VecEqual(s, &zero)) {
        s->z = 0.0f;
        const float length = std::sqrt(s->x * s->x + s->y * s->y);
        // Straight up or down leaves nothing to turn to.
        if (length > 0.0f) {
            s->x /= length;
            s->y /= length;
            const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
            AI_EvalFunc_OBJBankingSightSet_C(companion, &up, s);
            if (AI_Instance* her = CAM_pst_OwnVars(companion, Nalith_C_VarBufferSize)) {
                CAM_Vector(her, Nalith_mv_Direction) = *s;
                CAM_Vector(her, Nalith_mv_Sight) = *s;
            }
        }
    }
    AI_EvalFunc_COLZDEActiveSet_C(companion, 1, 0);
    Nalith_fn_BackToWalk(companion, 1);
}

void Cinematic_fn_Abort(OBJ_tdst_GameObject* cinematic) {
    AI_ProcedureContext context(cinematic);
    Refresh();
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    if (!self) return;
    AI_EvalFunc_TIMEScaleSet_C(1.0f);
    AI_EvalFunc_SNDMusicClockReset_C();
    const int32_t* present = GameStateWord(GameState_mi_CamManagerPresent);
    if (present && *present) {
        Int(self, Cinematic_mi_Skipped) = 1;
        if (OBJ_tdst_GameObject* manager = Ref(kManager)) CAM_Manager_fn_EndCinematicOnAbort(manager);
    }
    EVE_TrackListRestartAll(cinematic);
    Broadcast(cinematic, 3, EndBroadcastParameter(self));
    if (Int(self, Cinematic_mi_DisplaySet)) SetDisplay(0.0f);
    AI_EvalFunc_AITrackClear_C(2);
    AI_EvalFunc_OBJExtFlagsSet_C(cinematic, kIdleFlag, 0);
}

void CAM_Manager_fn_EndCinematicOnAbort(OBJ_tdst_GameObject* manager) {
    static const AI_tdst_KeyRef kManagerRefs[] = {
        {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
        {AI_REF_Function, CAM_Manager_C_Key_AfterCinematic},
        {AI_REF_GameObject, kPlayerKey},
    };
    static AI_tdst_RefCache<3> cache{kManagerRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(manager);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* self = CAM_pst_OwnVars(manager, CAM_Manager_C_BufferSize);
    if (!self) return;
    OBJ_tdst_GameObject* camera = CAM_pst_ObjectOf(CAM_Ref(self, CAM_Manager_mk_Camera), Camera_C_BufferSize);
    AI_Instance* cin = CAM_pst_VarsOf(CAM_Ref(self, CAM_Manager_mk_Cinematic), Cinematic_C_BufferSize);
    if (cin && (Int(cin, Cinematic_mi_HoldCameraState) == 0 || Int(cin, Cinematic_mi_Skipped) != 0)) {
        Int(self, CAM_Manager_mi_RequestedState) = 1;
    } else if (Int(self, CAM_Manager_mi_CinematicFovDone) == 0) {
        Int(self, CAM_Manager_mi_CinematicFovDone) = 1;
        AI_Instance* cam = camera ? AI_pst_GetInstance(camera) : nullptr;
        OBJ_tdst_GameObject* zone =
            cam ? CAM_pst_ObjectOf(CAM_Ref(cam, Camera_mk_CurrentZone), CameraZone_C_BufferSize) : nullptr;
        if (zone) {
            float fov = 0.0f;
            CameraZone_fn_fGetFov(zone, &fov);
            AI_EvalFunc_VIEWFovSet_C(0, fov);
        }
    }
    // Only a camera trigger's first word is its state: any other object that
    // started the cinematic is not waiting out a shot.
    OBJ_tdst_GameObject* trigger = cin ? AI_pst_LiveObject(CAM_Ref(cin, Cinematic_mk_Trigger)) : nullptr;
    AI_Instance* trigger_vars = CameraTrigger_pst_Vars(trigger);
    if (trigger_vars && Int(trigger_vars, CameraTrigger_mi_State) == CameraTrigger_C_StateShot) {
        CAM_Float(self, CAM_Manager_mf_StateTime) = AI_EvalFunc_TIMEGet_C();
        CAM_Float(self, CAM_Manager_mf_StateDelay) = CAM_Float(trigger_vars, CameraTrigger_mf_ShotTime);
        if (AI_Instance* cam = camera ? AI_pst_GetInstance(camera) : nullptr) {
            Int(cam, Camera_mi_CurrentMode) = 1;
            Int(cam, Camera_mi_RequestedMode) = 1;
        }
        AI_EvalFunc_AITrackSet_C(2, CAM_pst_FunctionRef(cache.aul_Values[1], CAM_Manager_C_Key_AfterCinematic));
    } else {
        int32_t changed = 0;
        CAM_Manager_fn_SetState(manager, 2, &changed);
        if (changed == 1 && trigger) {
            if (OBJ_tdst_GameObject* player = CAM_pst_ObjectRef(cache.aul_Values[2])) Tarvo_fn_SetPadInputEnabled(player, 1);
        }
    }
    if (OBJ_tdst_GameObject* vcr = CAM_pst_ObjectRef(cache.aul_Values[0])) VCR_Manager_fn_RaiseRewindLock(vcr, kRewindLock);
    if (camera) AI_EvalFunc_OBJFatherDetach_C(camera);
    CAM_Ref(self, CAM_Manager_mk_Cinematic) = 0;
}
