/*
 * Turns a requested camera mode into a function running on one of the camera's tracks. The
 * requested and the running mode both live in the camera's variables, and an update does nothing
 * while they agree. On a change it records the new mode, asks where needed what track 2 still runs
 * to learn where the view comes from, leaves flags in the variables, and then sets or clears
 * tracks. That order matters: once the track is set, the outgoing function can no longer be
 * recognised.
 */
#include "GameScripts/Camera/CAMcameraModes.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/CinematicLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr int32_t kLedgeSequence = 8;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_Function, Camera_C_Key_ZoneCamera},
    {AI_REF_Function, Camera_C_Key_FreecamZone},
    {AI_REF_Function, Camera_C_Key_OrbitCamera},
    {AI_REF_Function, Camera_C_Key_DebugFlyCamera},
    {AI_REF_Function, Camera_C_Key_Hold},
    {AI_REF_Function, Camera_C_Key_CombatOrbit},
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_GameObject, kPlayerKey},
};
// Indexes into kRefs and into the cached values alike, so an entry added to one list must take the
// same place in the other; kRefCount sizes the cache.
enum { kZoneCamera, kFreecamZone, kOrbitCamera, kDebugFlyCamera, kHold, kCombatOrbit, kManager, kPlayer, kRefCount };
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

AI_Function* Function(int ref) { return CAM_pst_FunctionRef(g_cache.aul_Values[ref], kRefs[ref].ul_Key); }

// Whether track 2 runs a function; a function not loaded runs nowhere.
bool Track2Runs(int ref) {
    AI_Function* f = Function(ref);
    return f && AI_EvalFunc_AITrackIs_C(2, f);
}

}  // namespace

void Camera_fn_UpdateMode(OBJ_tdst_GameObject* camera, int32_t track) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_cache, g_stamp);
    AI_Instance* self = CAM_pst_OwnVars(camera, Camera_C_BufferSize);
    if (!self) return;
    const int32_t mode = CAM_Int(self, Camera_mi_RequestedMode);
    // Because of this return the zone's type is looked at just on entry to mode 1; a zone change
    // while mode 1 runs does not swap its function here.
    if (mode == CAM_Int(self, Camera_mi_CurrentMode)) return;
    switch (mode) {
        case 0:
            CAM_Int(self, Camera_mi_CurrentMode) = 0;
            AI_EvalFunc_AITrackClear_C(3);
            AI_EvalFunc_AITrackClear_C(track);
            break;
        case 1: {
            CAM_Int(self, Camera_mi_CurrentMode) = 1;
            OBJ_tdst_GameObject* manager = CAM_pst_ObjectOf(g_cache.aul_Values[kManager], CAM_Manager_C_BufferSize);
            // Without a manager this stays 0 and counts as a cinematic that does not hand its view
            // on.
            int32_t exit_mode = 0;
            if (manager) CAM_Manager_fn_iGetCinematicExitMode(manager, &exit_mode);
            OBJ_tdst_GameObject* zone = CAM_pst_ObjectOf(CAM_Ref(self, Camera_mk_CurrentZone), CameraZone_C_BufferSize);
            // Without a live zone the type stays 0, which leads to the plain zone camera.
            int32_t type = 0;
            if (zone) CameraZone_fn_iGetType(zone, &type);
            if (type != CameraZone_C_TypeFreecam) {
                // Out of a cinematic that does not hand its view on, the zone
                // camera places itself afresh.
                if (Track2Runs(kHold) && exit_mode == 0) CAM_Int(self, Camera_mi_ModeRestart) = 1;
                AI_EvalFunc_AITrackSet_C(track, Function(kZoneCamera));
                break;
            }
            if (Track2Runs(kHold)) {
                AI_Instance* held = manager ? AI_pst_GetInstance(manager) : nullptr;
                AI_Instance* cinematic =
                    held ? CAM_pst_VarsOf(CAM_Ref(held, CAM_Manager_mk_Cinematic), Cinematic_C_BufferSize) : nullptr;
                // A skipped cinematic restarts the camera whatever its exit mode: exit mode 1
                // gives Replace when played out but ModeRestart when skipped. An unskipped exit
                // mode other than 0 and 1 sets neither flag.
                if (exit_mode == 0 || (cinematic && CAM_Int(cinematic, Cinematic_mi_Skipped) != 0)) {
                    CAM_Int(self, Camera_mi_ModeRestart) = 1;
                } else if (exit_mode == 1) {
                    CAM_Int(self, Camera_mi_Replace) = 1;
                }
            } else if (Track2Runs(kCombatOrbit)) {
                // Back from the combat orbit camera the view stays where it is.
                CAM_Int(self, Camera_mi_ModeRestart) = 0;
                CAM_Int(self, Camera_mi_Replace) = 1;
                CAM_Int(self, Camera_mi_ResumeFromFree) = 1;
            }
            AI_EvalFunc_AITrackSet_C(track, Function(kFreecamZone));
            break;
        }
        case 2:
            CAM_Int(self, Camera_mi_CurrentMode) = 2;
            // Modes 2, 3 and 4 stop the zone switcher on track 3 as mode 0 does; mode 1 leaves
            // that track as it is.
            AI_EvalFunc_AITrackClear_C(3);
            CAM_Int(self, Camera_mi_Mode2Entered) = 1;
            AI_EvalFunc_AITrackSet_C(track, Function(kOrbitCamera));
            break;
        case 3:
            CAM_Int(self, Camera_mi_CurrentMode) = 3;
            AI_EvalFunc_AITrackClear_C(3);
            AI_EvalFunc_AITrackSet_C(track, Function(kDebugFlyCamera));
            break;
        case 4:
            if (CAM_Int(self, Camera_mi_SequenceRequest)) {
                // A cinematic drops a running attack sequence. The ledge
                // move switched the player's pad off and may hold the time
                // effect: without its end step they are given back here.
                CAM_Int(self, Camera_mi_SequencePhase) = 0;
                CAM_Int(self, Camera_mi_SequenceRequest) = 0;
                // The kind is not cleared with the request, so it still tells here which sequence
                // was dropped.
                if (CAM_Int(self, Camera_mi_SequenceKind) == kLedgeSequence) {
                    if (OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_cache.aul_Values[kPlayer]))
                        Tarvo_fn_SetPadInputEnabled(player, 1);
                    Camera_fn_EndTimeEffect(camera);
                }
            }
            CAM_Int(self, Camera_mi_CurrentMode) = 4;
            AI_EvalFunc_AITrackClear_C(3);
            AI_EvalFunc_AITrackSet_C(track, Function(kHold));
            break;
        // An unknown mode leaves the current mode unchanged, so the tracks keep running and the
        // next update compares again.
        default:
            break;
    }
}

void Camera_fn_RequestMode(OBJ_tdst_GameObject* camera, int32_t mode) {
    AI_ProcedureContext context(camera);
    AI_Instance* self = CAM_pst_OwnVars(camera, Camera_C_BufferSize);
    if (!self) return;
    // The request is stored before the update reads it. Asking for the mode that already runs
    // therefore changes nothing and does not restart it.
    CAM_Int(self, Camera_mi_RequestedMode) = mode;
    Camera_fn_UpdateMode(camera, 2);
}
