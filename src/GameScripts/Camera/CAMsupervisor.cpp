/*
 * Decides each frame what runs on the camera's track 2, from the player's state, the current zone,
 * the pad and the requests left in the camera's variables. The supervisor first refreshes what the
 * modes read, then tries its cases in a fixed order. Several return at once, so a rewind comes
 * before an attack sequence and a sequence before the buttons. A change of view sets the
 * transition type and the sub-mode, then hands track 2 to the transition. The procedures share
 * their state through the camera's variables, so words must be read before a later step overwrites
 * or clears them.
 */
#include "GameScripts/Camera/CAMsupervisor.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMorbit.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace camaccess;

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kActorManagerKey = 0x080003b6u;
constexpr uint32_t kZoneModelKey = 0xb60024e9u;
constexpr uint32_t kAttackSequenceKey = 0x9000114bu;
constexpr uint32_t kExternalTrackKey = 0x5500011bu;

// The registry's group of enemies.
constexpr int32_t kEnemyGroup = 1;

// Pad 0's buttons the supervisor reads.
constexpr int32_t kButtonRecentre = 10;
constexpr int32_t kButtonCloseView = 7;
constexpr int32_t kButtonAimView = 6;
constexpr int32_t kButtonExitClose = 5;

// The message that tells the player a view he steered has ended.
constexpr int32_t kViewEndType = 2, kViewEndId = 234, kViewEndParameter = 1;

// The post effect the transitions switch on.
constexpr int32_t kTransitionPostEffect = 4;
// Every collision element of the camera.
constexpr int32_t kAllElements = -1;

// Player states the supervisor tests.
constexpr int32_t kBehaviourNoCollision = 1;
constexpr int32_t kBehaviourClimbing = 7;
constexpr int32_t kMoveCrouchHang = 1091;
constexpr int32_t kMoveHangA = 1092;
constexpr int32_t kMoveHangB = 1093;
constexpr int32_t kMoveHeld = 1042;

const char* const kInvalidEnemy = "Invalid gao in fnv_UpdateTargetList() of Camera, enemy list not valid";
const char* const kInvertedTrajectory =
    "=====> Error in cam zone, mf_Combat_TrajMax < mf_Combat_TrajMin. Inverting but may crash soon or have strange "
    "behavior <======";

// The camera's combat values and their defaults.
constexpr float kDefaultMaxOffset = 4.0f, kDefaultMinOffset = -4.0f;
constexpr float kDefaultZShiftExponent = 1.5f, kDefaultZShiftSoftness = 0.2f;
constexpr float kDefaultNearHeight = 1.2f, kDefaultFarHeight = 3.0f;
constexpr MATH_tdst_Vector kDefaultAnchorOffset{0.0f, 0.0f, 2.0f};

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_GameObject, kActorManagerKey},
    {AI_REF_Model, kZoneModelKey},
    {AI_REF_Function, Camera_C_Key_ZoneSwitcher},
    {AI_REF_Function, Camera_C_Key_trk_Transition},
    {AI_REF_Function, kAttackSequenceKey},
    {AI_REF_Function, kExternalTrackKey},
    {AI_REF_Function, Camera_C_Key_Hold},
    {AI_REF_Function, Camera_C_Key_ZoneCamera},
    {AI_REF_Function, Camera_C_Key_CombatOrbit},
    {AI_REF_Function, Camera_C_Key_DebugFlyCamera},
    {AI_REF_Function, Camera_C_Key_OrbitCamera},
    {AI_REF_Function, Camera_C_Key_ZoneChange},
};
// An enumerator is the row of its key in kRefs and of its value in a cache, so a new entry goes to
// the same place in both lists.
enum {
    kPlayer,
    kManager,
    kGameState,
    kActorManager,
    kZoneModel,
    kSwitcher,
    kTransition,
    kAttackSequence,
    kExternal,
    kHold,
    kZoneCamera,
    kCombatOrbit,
    kFly,
    kOrbit,
    kZoneChange,
    kRefCount
};
using Cache = AI_tdst_RefCache<kRefCount>;
Cache g_track{kRefs, {}};
Cache g_proc{kRefs, {}};
uint32_t g_proc_stamp = ~0u;

AI_Function* Fn(const Cache& c, int ref) { return FunctionRef(c.aul_Values[ref], kRefs[ref].ul_Key); }
// Asks about track 2 only; the zone switcher that message 113 puts on track 3 is not seen here.
bool Runs(const Cache& c, AI_Instance* cam, int ref) { return TrackRuns(cam, 2, Fn(c, ref)); }
OBJ_tdst_GameObject* Player(const Cache& c) { return AI_pst_LiveObject(c.aul_Values[kPlayer]); }
int32_t PlayerWord(const Cache& c, int32_t offset) {
    // Starts from 0, which stands for no particular state, in case PlayerInt writes nothing.
    int32_t v = 0;
    PlayerInt(Player(c), offset, &v);
    return v;
}
AI_Instance* Manager(const Cache& c) { return VarsOfReference(c.aul_Values[kManager], CAM_Manager_C_BufferSize); }
int32_t* GameStateWord(const Cache& c, int32_t offset) { return CAM_pi_GameStateWord(c.aul_Values[kGameState], offset); }
// No zone reads as type 0, so callers can compare the type without testing the zone first.
int32_t ZoneType(AI_Instance* zone) { return zone ? Int(zone, CameraZone_mi_ZoneType) : 0; }

bool JustPressed(int32_t button) { return AI_EvalFunc_INOButtonJustPressed_C(0, button) != 0; }

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
// Move states in which the combat values are not reloaded.
bool HoldsCombatValues(int32_t move) {
    // Both ends of a range count. While one of these moves lasts the camera keeps its distances;
    // the values still differ afterwards, so a later run of Camera_fnv_UpdateTargetList loads them
    // then.
    return move == kMoveHeld || InRange(move, 1601, 1603) || InRange(move, 2201, 2203);
}

// A function that was not found leaves the track as it is and does not empty it.
void PutOnTrack2(AI_Function* f) {
    if (f) AI_EvalFunc_AITrackSet_C(2, f);
}

// Hands the view to the transition camera (the type already set).
void StartTransition(const Cache& c, AI_Instance* cam) {
    // The type must be in place before this call, and for a look-at the destination too, since the
    // transition takes the view over from here.
    Int(cam, Camera_mi_TransitionRequested) = 1;
    PutOnTrack2(Fn(c, kTransition));
}

void TellViewEnded(OBJ_tdst_GameObject* player) {
    if (player) AI_EvalFunc_MSGSendId2_C(player, kViewEndType, kViewEndId, kViewEndParameter);
}

// Uses the camera's own sight, so it is called while the camera still stands in the view being
// left. Whether the player's state restarted is not used.
void LeaveLedge(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* player) {
    if (!player) return;
    const MATH_tdst_Vector sight = SightOf(camera);
    int32_t restarted = 0;
    Tarvo_fn_LeaveLedgeState(player, &sight, &restarted);
}

void ShowPlayer(OBJ_tdst_GameObject* camera) { Camera_fn_SetPlayerVisible(camera, 1); }

// The type that leaves the aim view: 13 into a zone of type 2, the
// recentre (with its sound) for a climbing player whose zone does not
// return directly, else 2.
int32_t LeaveAimType(const Cache& c, AI_Instance* cam, AI_Instance* zone, bool hang_also) {
    // This test comes first, so a zone of this type decides even for a climbing player.
    if (ZoneType(zone) == CameraZone_C_TypeWaypoint) return Camera_C_Trans_LeaveAimFixed;
    const bool climbing = zone && PlayerWord(c, Tarvo_mi_BehaviourState) == kBehaviourClimbing &&
                          Int(zone, CameraZone_mi_DirectReturn) == 0;
    // Step 16 passes hang_also, so a player in move state 1093 is recentred when the button ends
    // the aim view; step 14 does not, and the same player gets the plain type unless he climbs.
    // The sound is asked for here as a side effect, only with the recentre.
    if (climbing || (hang_also && PlayerWord(c, Tarvo_mi_MoveState) == kMoveHangB)) {
        Int(cam, Camera_mi_TransitionSound) = 1;
        return Camera_C_Trans_Recentre;
    }
    return Camera_C_Trans_LeaveAim;
}

// Whether the zone's combat values differ from the camera's.
bool CombatValuesDiffer(AI_Instance* cam, AI_Instance* zone) {
    // The values are compared exactly because they are copied from the zone unchanged: once loaded
    // they are equal, and the load is not repeated. Both pointers must be valid.
    const MATH_tdst_Vector a = Vec(zone, CameraZone_mv_Combat_AnchorOffset);
    return Float(cam, Camera_mf_MaxDistanceOffset) != Float(zone, CameraZone_mf_Combat_TrajMax) ||
           Float(cam, Camera_mf_MinDistanceOffset) != Float(zone, CameraZone_mf_Combat_TrajMin) ||
           Float(cam, Camera_mf_ZShiftExponent) != Float(zone, CameraZone_mf_Combat_ZShiftExponent) ||
           Float(cam, Camera_mf_ZShiftSoftness) != Float(zone, CameraZone_mf_Combat_ZShiftSoftness) ||
           Float(cam, Camera_mf_HeightAtMinOffset) != Float(zone, CameraZone_mf_Combat_NearHeight) ||
           Float(cam, Camera_mf_HeightAtMaxOffset) != Float(zone, CameraZone_mf_Combat_FarHeight) ||
           !AI_VecEqual(&Vec(cam, Camera_mv_AnchorOffset), &a);
}

// The same exact test against the defaults, so they are loaded once and not again while they
// stand.
bool DefaultValuesDiffer(AI_Instance* cam) {
    return Float(cam, Camera_mf_MaxDistanceOffset) != kDefaultMaxOffset ||
           Float(cam, Camera_mf_MinDistanceOffset) != kDefaultMinOffset ||
           Float(cam, Camera_mf_ZShiftExponent) != kDefaultZShiftExponent ||
           Float(cam, Camera_mf_ZShiftSoftness) != kDefaultZShiftSoftness ||
           Float(cam, Camera_mf_HeightAtMinOffset) != kDefaultNearHeight ||
           Float(cam, Camera_mf_HeightAtMaxOffset) != kDefaultFarHeight ||
           !AI_VecEqual(&Vec(cam, Camera_mv_AnchorOffset), &kDefaultAnchorOffset);
}

}  // namespace

// ------------------------------------------------------------------ procedures

void Camera_fnv_UpdateTargetList(OBJ_tdst_GameObject* camera) {
    // Collects the enemies near the player, then sets the combat distances to suit the zone. It
    // measures from Camera_mv_ActorAnchor, so the supervisor must refresh that anchor before it
    // calls this.
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // The list and its count are emptied first, so no target of the last frame survives when the
    // registry is missing or holds nobody.
    for (int32_t k = 0; k < Camera_mk_Targets_Count; ++k) At<uint32_t>(cam, Camera_mk_Targets, k) = 0;
    int32_t& count = Int(cam, Camera_mi_TargetCount);
    count = 0;
    AI_Instance* registry = VarsOfReference(g_proc.aul_Values[kActorManager], Actor_Manager_C_VarBufferSize);
    const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ActorAnchor);
    // A count beyond the registry's row reads no further than the row goes.
    const int32_t enemies = registry ? std::min(At<int32_t>(registry, Actor_Manager_mi_ActiveCount, kEnemyGroup),
                                                Actor_Manager_C_SlotCount)
                                     : 0;
    // Without a registry the limit is 0, and a negative count would end the loop as well.
    for (int32_t i = 0; i < enemies; ++i) {
        const uint32_t reference =
            Ref(registry, Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, kEnemyGroup, i));
        OBJ_tdst_GameObject* enemy = AI_pst_LiveObject(reference);
        if (!enemy || !AI_EvalFunc_WORObjectIsInWorld_C(enemy)) {
            AI_DiagError(kInvalidEnemy);
            continue;
        }
        // Goes on with the loop when the list is full and does not leave it, so that invalid
        // entries further along are still reported.
        if (count >= Camera_mk_Targets_Count) continue;
        // Only the horizontal distance counts: an enemy right above or below the player is at
        // distance 0 and becomes a target.
        if (DistanceXY(anchor, PositionOf(enemy)) < Camera_C_TargetRange) {
            At<uint32_t>(cam, Camera_mk_Targets, count) = reference;
            ++count;
        }
    }

    AI_Instance* zone = CurrentZone(cam);
    // With no target or no zone the distances stay as they were, so the end of a fight does not by
    // itself bring the defaults back.
    if (count <= 0 || !zone) return;
    int32_t move = 0;
    PlayerInt(Player(g_proc), Tarvo_mi_MoveState, &move);
    // Both words must be set for the zone's own values to be used; with either at 0 the defaults
    // apply.
    const bool combat = Int(zone, CameraZone_mi_UseAltFov) != 0 && Int(zone, CameraZone_mi_CombatSettings) != 0;
    if (combat) {
        // A zone change loads the values even when they are equal. While a move holds them back
        // the zone-changed word stays set, so the load is put off and not lost.
        if (!(CombatValuesDiffer(cam, zone) || Int(cam, Camera_mi_ZoneChanged)) || HoldsCombatValues(move)) return;
        Float(cam, Camera_mf_MaxDistanceOffset) = Float(zone, CameraZone_mf_Combat_TrajMax);
        Float(cam, Camera_mf_MinDistanceOffset) = Float(zone, CameraZone_mf_Combat_TrajMin);
        Float(cam, Camera_mf_ZShiftExponent) = Float(zone, CameraZone_mf_Combat_ZShiftExponent);
        Float(cam, Camera_mf_ZShiftSoftness) = Float(zone, CameraZone_mf_Combat_ZShiftSoftness);
        Float(cam, Camera_mf_HeightAtMinOffset) = Float(zone, CameraZone_mf_Combat_NearHeight);
        Float(cam, Camera_mf_HeightAtMaxOffset) = Float(zone, CameraZone_mf_Combat_FarHeight);
        Vec(cam, Camera_mv_AnchorOffset) = Vec(zone, CameraZone_mv_Combat_AnchorOffset);
        Int(cam, Camera_mi_EnteredFromCombat) = 1;
        Int(cam, Camera_mi_KeepDistance) = 1;
        Int(cam, Camera_mi_ZoneChanged) = 0;
        float& hi = Float(cam, Camera_mf_MaxDistanceOffset);
        float& lo = Float(cam, Camera_mf_MinDistanceOffset);
        // Keeps the upper limit at or above the lower. A zone with a maximum of -1 and a minimum
        // of 3 is loaded as 3 and -1.
        if (hi < lo) {
            AI_DiagError(kInvertedTrajectory);
            std::swap(hi, lo);
        }
        return;
    }
    // Reached in zones without combat settings. This way leaves the zone-changed word alone,
    // unlike the load above.
    if (!DefaultValuesDiffer(cam) || HoldsCombatValues(move)) return;
    Float(cam, Camera_mf_MaxDistanceOffset) = kDefaultMaxOffset;
    Float(cam, Camera_mf_MinDistanceOffset) = kDefaultMinOffset;
    Float(cam, Camera_mf_ZShiftExponent) = kDefaultZShiftExponent;
    Float(cam, Camera_mf_ZShiftSoftness) = kDefaultZShiftSoftness;
    Float(cam, Camera_mf_HeightAtMinOffset) = kDefaultNearHeight;
    Float(cam, Camera_mf_HeightAtMaxOffset) = kDefaultFarHeight;
    Vec(cam, Camera_mv_AnchorOffset) = kDefaultAnchorOffset;
    Int(cam, Camera_mi_EnteredFromCombat) = 1;
    Int(cam, Camera_mi_KeepDistance) = 1;
}

// The supervisor calls this every time it gets past the rewind step, so a radius set by other code
// lasts only until then.
void Camera_fn_ApplyDefaultRadius(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const float r = Float(cam, Camera_mf_DefaultRadius);
    Float(cam, Camera_mf_Radius) = r;
    // The one radius is given for the three axes, to keep the collision shape in step with the
    // radius word.
    const MATH_tdst_Vector size{r, r, r};
    AI_EvalFunc_COLZDESizeSet_C(camera, 0, &size);
}

void Camera_fn_bCloseViewExitPressed(OBJ_tdst_GameObject* camera, int32_t* pressed) {
    *pressed = 0;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    if (!Camera(camera)) return;
    // These four buttons leave the close view in any state; buttons 1 and 3 do so only when the
    // player's combat view is 1. Button 7 is not among them, because the supervisor tests it
    // itself.
    for (int32_t b : {0, 2, 4, 5})
        if (JustPressed(b)) *pressed = 1;
    if (PlayerWord(g_proc, Tarvo_mi_CombatView) == 1 && (JustPressed(1) || JustPressed(3))) *pressed = 1;
}

void Camera_fn_bTimeEffectOver(OBJ_tdst_GameObject* camera, int32_t* over) {
    *over = 0;
    // Real time is used because the effect slows the game's own time, which would make it outlast
    // its duration.
    float rt = 0.0f;
    Camera_fn_fGetRealFrameTime(camera, &rt);
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const float duration = Float(cam, Camera_mf_TimeEffectDuration);
    // A duration of 0 or less is not timed: such an effect goes on until it is ended by message
    // 118 or its free word is set.
    if (duration > 0.0f) {
        float& t = Float(cam, Camera_mf_TimeEffectTime);
        // The clock moves only when this is called, so it must be called once a frame: a duration
        // of 5 with steps of 0.02 takes 250 calls, and a second call in a frame would halve the
        // time.
        t += rt;
        if (t >= duration) *over = 1;
    }
    if (Int(cam, Camera_mi_TimeEffectFree)) *over = 1;
}

void Camera_fn_CheckTimeEffectFlags(OBJ_tdst_GameObject* camera, int32_t* result) {
    *result = 0;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // Asks anew at each use. A message sent from here takes effect only when the message track
    // handles it, so `held` does not change at once after `ask`.
    auto held = [&] {
        int32_t h = 0;
        Camera_fn_bTimeEffectHeld(camera, &h);
        return h != 0;
    };
    // The effect's length and scale travel as the bits of two floats.
    auto ask = [&](float seconds) {
        AI_Message m{};
        m.i_Type = 117;
        m.i_Id = std::bit_cast<int32_t>(seconds);
        m.i_Param = 0;
        AI_EvalFunc_MSGSend_C(camera, &m);
    };
    OBJ_tdst_GameObject* player = Player(g_proc);
    if (int32_t* request = GameStateWord(g_proc, GameState_mi_SlowMotionRequest); request && *request) {
        int32_t behaviour = 0, option = 0;
        PlayerInt(player, Tarvo_mi_BehaviourState, &behaviour);
        PlayerInt(player, Tarvo_mi_StateOption, &option);
        // The first request lives as long as the player is in behaviour state 5 with option 0. In
        // any other state it is withdrawn, but only once an effect is held; until then it stays
        // set and the pairs below are looked at.
        if (behaviour != 5 || option != 0) {
            if (held()) {
                *request = 0;
                // The effect is ended by message rather than directly, so it still runs until the
                // message track takes the 118.
                AI_EvalFunc_MSGSendId_C(camera, 118, 0);
                *result = 1;
                return;
            }
        } else {
            // Asks again whenever no effect is held, so the slow motion is renewed after its 10
            // seconds while the player stays in that state.
            if (!held()) ask(10.0f);
            *result = 1;
            return;
        }
    }
    struct Pair {
        int32_t player_request;
        int32_t game_state_request;
    };
    // Each pair needs two words: one in the camera that arms it and one in GameState that asks for
    // the effect.
    for (const Pair& p : {Pair{Camera_mi_PlayerRequestA, GameState_mi_SlowMotionRequestB},
                          Pair{Camera_mi_PlayerRequestB, GameState_mi_SlowMotionRequestC}}) {
        if (!Int(cam, p.player_request)) continue;
        int32_t* request = GameStateWord(g_proc, p.game_state_request);
        if (request && *request && !held()) {
            ask(5.0f);
            *request = 0;
        }
        // The camera's word is used up whether or not an effect was asked for. The GameState word
        // is cleared only when one was, so while an effect is held it stays set for the next time
        // the camera's word is armed.
        Int(cam, p.player_request) = 0;
    }
}

void Camera_fn_bWantsCombatOrbit(OBJ_tdst_GameObject* camera, int32_t* wanted) {
    *wanted = 0;
    int32_t targets = 0;
    Camera_fn_bHasTargets(camera, &targets);
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* cam = Camera(camera);
    // The cheap conditions come first: at least one target from the list built this frame, and a
    // player in his combat view.
    if (!cam || !targets || !PlayerWord(g_proc, Tarvo_mi_CombatView)) return;
    // The combat orbit is in this list itself, so it is not started again while it runs. The
    // others are cameras that must not be cut off by a fight.
    for (int ref : {kCombatOrbit, kFly, kOrbit, kTransition, kZoneChange, kSwitcher, kHold, kZoneCamera})
        if (Runs(g_proc, cam, ref)) return;
    AI_Instance* zone = CurrentZone(cam);
    // A zone keeps the orbit out only when both words are set; without a zone there is no orbit at
    // all.
    if (!zone || (Int(zone, CameraZone_mi_UseAltFov) != 0 && Int(zone, CameraZone_mi_LeaveCombatOrbit) != 0)) return;
    const int32_t sub = Int(cam, Camera_mi_SubMode);
    if (sub == Camera_C_SubCloseView || sub == Camera_C_SubAimView) return;
    const int32_t m = PlayerWord(g_proc, Tarvo_mi_MoveState);
    // The ends of the ranges count: move state 1113 is a fighting one, 1114 is not.
    const bool fighting = m == 1101 || InRange(m, 1110, 1113) || m == 1120 || m == 1121 || InRange(m, 1124, 1132) ||
                          m == 1136 || InRange(m, 1139, 1145) || m == 1502 || InRange(m, 1601, 1603);
    // Action 140 is enough by itself, whatever the move state says.
    if (fighting || Int(cam, Camera_mi_PlayerAction) == 140) *wanted = 1;
}

void Camera_fn_ToggleBlockedSide(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    int32_t& side = Int(cam, Camera_mi_BlockedSide);
    // Any value other than 0 turns into 0, so the word settles to 0 or 1 after the first call.
    side = side == 0 ? 1 : 0;
}

void Camera_fn_bIsViewBlocked(OBJ_tdst_GameObject* camera, int32_t* blocked) {
    *blocked = 0;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // A wall contact is taken before the tests of zone, sub-mode and transition, so it counts in
    // any of them. Clearing the word makes one contact give one answer.
    if (Int(cam, Camera_mi_WallContact)) {
        Int(cam, Camera_mi_WallContact) = 0;
        Camera_fn_ToggleBlockedSide(camera);
        *blocked = 1;
        return;
    }
    // From here on, a blocked view is looked for only in the normal view of a Freecam zone, with
    // no action shot and no transition running.
    if (Int(cam, Camera_mi_ActionShot) || Runs(g_proc, cam, kTransition)) return;
    AI_Instance* zone = CurrentZone(cam);
    if (ZoneType(zone) != CameraZone_C_TypeFreecam || Int(cam, Camera_mi_SubMode) != Camera_C_SubNormal) return;
    // The ray is cast only when one of these report tests passes. Otherwise the function leaves
    // here and the words about the last ray keep their older values.
    if (!AI_EvalFunc_COLReportTest_C(camera, 128) && !AI_EvalFunc_COLReportTest_C(camera, 0x100000) &&
        !AI_EvalFunc_COLReportTest_C(camera, 64)) {
        return;
    }
    const int32_t action = Int(cam, Camera_mi_PlayerAction);
    // The ray starts above the player's anchor, 2.5 up for actions 149 to 177 and 1.5 up for
    // others. An anchor at height 10 gives 12.5 or 11.5.
    const MATH_tdst_Vector s = Add(Vec(cam, Camera_mv_ActorAnchor), {0.0f, 0.0f, InRange(action, 149, 177) ? 2.5f : 1.5f});
    const float lead = PlayerWord(g_proc, Tarvo_mi_MoveState) == kMoveCrouchHang ? 1.0f : 0.1f;
    const MATH_tdst_Vector at = PositionOf(camera);
    // The start is moved towards the camera, further for move state 1091, so that the ray does not
    // begin right at the player.
    const MATH_tdst_Vector origin = Add(s, ScaledTo(Sub(at, s), lead));
    // Taken from the moved start, so the ray still ends at the camera and does not overshoot it.
    const MATH_tdst_Vector ray = Sub(at, origin);
    OBJ_tdst_GameObject* hit = nullptr;
    Camera_fn_oCastRay(camera, &origin, &ray, -1, 0, 0, 96, &hit);
    if (hit) {
        Int(cam, Camera_mi_LastRayCobFlags) = AI_EvalFunc_COLCobElementFlagsGet_C(hit);
        Int(cam, Camera_mi_LastRayWord) = AI_EvalFunc_COLReportElementWordGet_C(hit, 0xffff);
        Ref(cam, Camera_mk_LastRayObject) = plat::ToEngineAddress(hit);
        // Switches sides on each blocked view, so two in a row do not ask for the same side.
        Camera_fn_ToggleBlockedSide(camera);
        *blocked = 1;
        return;
    }
    // A ray that meets nothing wipes the record, so it does not go on naming an object hit
    // earlier.
    Int(cam, Camera_mi_LastRayCobFlags) = 0;
    Int(cam, Camera_mi_LastRayWord) = 0;
    Ref(cam, Camera_mk_LastRayObject) = 0;
}

// ------------------------------------------------------------------ the track

int32_t Camera_trk_Supervisor() {
    AI_TrackRefresh(g_track);
    const Cache& c = g_track;
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* player = Player(c);
    // Without a player the position is the null vector and his state words read 0, so the run can
    // go on; calls that need him test the pointer.
    const MATH_tdst_Vector player_at = player ? PositionOf(player) : kNull;

    // 1. What the modes read of the player and of the camera this frame.
    Camera_fn_GetTargetPoint(camera, &Vec(cam, Camera_mv_ActorAnchor));
    Vec(cam, Camera_mv_ExitSight) = player ? SightOf(player) : kNull;
    Int(cam, Camera_mi_PlayerAction) = player ? AI_EvalFunc_ACTCurrentActionGet_C(player) : 0;
    Vec(cam, Camera_mv_PlacedPosition) = PositionOf(camera);
    Int(cam, Camera_mi_NoShakeThisFrame) = 0;
    // A reference to the word itself: the procedures called further down see a change of view at
    // once, and the old value is gone after a write.
    int32_t& sub = Int(cam, Camera_mi_SubMode);

    // 2. After a rewind the zones are found afresh, every frame until the
    // zone switcher has taken over.
    if (Int(cam, Camera_mi_RewindView)) {
        // A player hidden for the close view is not shown at once, since the camera may still be
        // inside his head. The word leaves that to step 3, which waits for the distance.
        if (sub == Camera_C_SubCloseView) {
            Int(cam, Camera_mi_PlayerHiddenClose) = 1;
        } else {
            ShowPlayer(camera);
        }
        sub = Camera_C_SubNormal;
        for (int32_t k = 0; k < Camera_mk_ActiveZones_Count; ++k) At<uint32_t>(cam, Camera_mk_ActiveZones, k) = 0;
        Ref(cam, Camera_mk_CurrentZone) = 0;
        if (OBJ_tdst_GameObject* manager = AI_pst_LiveObject(c.aul_Values[kManager]))
            CAM_Manager_fn_ScanTouchedZones(manager);
        PutOnTrack2(Fn(c, kSwitcher));
        return AI_C_CodeCompiledEnd;
    }

    // 3. A player hidden by the close view comes back once the camera has
    // moved off his head.
    if (Int(cam, Camera_mi_PlayerHiddenClose) && player) {
        // The head is taken 1.5 above the player's position. A camera 0.1 from that point keeps
        // him hidden, one 0.3 away shows him and clears the word.
        const MATH_tdst_Vector head = Add(player_at, {0.0f, 0.0f, 1.5f});
        const MATH_tdst_Vector d = Sub(PositionOf(camera), head);
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > 0.2f) {
            ShowPlayer(camera);
            Int(cam, Camera_mi_PlayerHiddenClose) = 0;
        }
    }

    // 4.
    Camera_fnv_UpdateTargetList(camera);
    // The sides belong to the target list, which has just been rebuilt, so the old ones no longer
    // fit its entries.
    for (int32_t k = 0; k < Camera_mi_TargetSide_Count; ++k) At<int32_t>(cam, Camera_mi_TargetSide, k) = 0;
    Camera_fn_ApplyDefaultRadius(camera);

    // 5. The camera collides only where its zone wants it to.
    AI_Instance* zone = CurrentZone(cam);
    const int32_t zone_type = ZoneType(zone);
    // The zone is read for its own collision word only after its type has matched, which a missing
    // zone with its type of 0 does not do for a waypoint.
    const bool collides = Int(cam, Camera_mi_CurrentMode) == 1 &&
                          PlayerWord(c, Tarvo_mi_BehaviourState) != kBehaviourNoCollision &&
                          Int(cam, Camera_mi_LookAtActive) == 0 &&
                          (zone_type == CameraZone_C_TypeFreecam ||
                           (zone_type == CameraZone_C_TypeWaypoint && Int(zone, CameraZone_mi_CameraCollision) == 1));
    if (collides) {
        // The two masks change places between the branches, so the whole set is switched on or off
        // together.
        AI_EvalFunc_COLZDEActiveSet_C(camera, kAllElements, 0);
    } else {
        AI_EvalFunc_COLZDEActiveSet_C(camera, 0, kAllElements);
    }

    // 6.
    if (!Runs(c, cam, kTransition) && AI_EvalFunc_GFXDisplayValueGet_C() == 0.0f &&
        !(Int(cam, Camera_mi_SequenceRequest) && Int(cam, Camera_mi_SequenceKind) == 7)) {
        // Switches off the effect a transition left on, but not before the display value is back
        // at 0. A waiting sequence of kind 7 keeps it.
        AI_EvalFunc_GFXPostEffectSet_C(camera, kTransitionPostEffect, 0, 0, 0.0f);
    }

    // 7.
    if (Int(cam, Camera_mi_SequenceRequest)) {
        // While the request word is set the run ends here: the buttons are not read, and the time
        // effect is neither counted on nor ended.
        PutOnTrack2(Fn(c, kAttackSequence));
        return AI_C_CodeCompiledEnd;
    }

    // 8. The time effect.
    int32_t held = 0, over = 0, answer = 0;
    Camera_fn_bTimeEffectHeld(camera, &held);
    if (held) {
        Camera_fn_bTimeEffectOver(camera, &over);
        // Ended before the request words are checked, so a request that still stands finds the
        // effect no longer held and can ask for a new one.
        if (over) Camera_fn_EndTimeEffect(camera);
    }
    Camera_fn_CheckTimeEffectFlags(camera, &answer);

    // 9. The recentre button.
    const int32_t* debug_camera = GameStateWord(c, GameState_mi_DebugCamera);
    // A missing GameState counts as no debug camera. This step does not return: the steps below
    // still run, with the transition already on track 2.
    if ((!debug_camera || *debug_camera == 0) && JustPressed(kButtonRecentre) && !Runs(c, cam, kAttackSequence) &&
        !Runs(c, cam, kExternal) && !Runs(c, cam, kTransition) && !Runs(c, cam, kHold) &&
        !Runs(c, cam, kZoneCamera) && Int(cam, Camera_mi_ActionShot) == 0) {
        // Recentre is the type for the normal view; the two tests below replace it when the player
        // is in the close view or the aim view.
        int32_t& type = Int(cam, Camera_mi_TransitionType);
        type = Camera_C_Trans_Recentre;
        Int(cam, Camera_mi_TransitionRequested) = 1;
        Int(cam, Camera_mi_TransitionSound) = 1;
        ShowPlayer(camera);
        if (sub == Camera_C_SubCloseView) {
            type = Camera_C_Trans_LeaveClose;
            TellViewEnded(player);
            LeaveLedge(camera, player);
        }
        if (sub == Camera_C_SubAimView) {
            Float(cam, Camera_mf_AimTime) = 0.0f;
            TellViewEnded(player);
            // Makes the climbing test of LeaveAimType but has no separate type for a waypoint
            // zone, and the sound has been asked for already.
            const bool climbing = zone && PlayerWord(c, Tarvo_mi_BehaviourState) == kBehaviourClimbing &&
                                  Int(zone, CameraZone_mi_DirectReturn) == 0;
            type = climbing ? Camera_C_Trans_Recentre : Camera_C_Trans_LeaveAim;
            Int(cam, Camera_mi_TransitionRequested) = 1;
        }
        // Reset only after both tests, which need to know the view being left.
        sub = Camera_C_SubNormal;
        PutOnTrack2(Fn(c, kTransition));
    }

    // 10. Whether the player moves.
    const MATH_tdst_Vector stick = Camera_GetPadStick(Camera_C_MoveStick, Int(cam, Camera_mi_Pad));
    // Each axis is tested alone, not the length: a stick at (0.25, 0.25) has a length of about
    // 0.35 and still does not count as moving.
    bool moving = std::fabs(stick.x) >= 0.3f || std::fabs(stick.y) >= 0.3f;
    if (!moving && zone && PlayerWord(c, Tarvo_mi_MoveState) != kMoveHangA) {
        // A player carried along without the stick counts as moving once he is more than the 0.1
        // tolerance from his last stored position, unless his zone says to ignore it.
        moving = !AI_EvalFunc_MATHVecEqual_C(&player_at, &Vec(cam, Camera_mv_LastPlayerPos), 0.1f) &&
                 Int(zone, CameraZone_mi_IgnorePlayerMove) == 0;
    }

    // 11. A look-at asked for by message.
    if (Int(cam, Camera_mi_LookAtRequest)) {
        ShowPlayer(camera);
        // Used up before the conditions are checked, so a look-at that cannot be shown now is
        // dropped and not tried again later.
        Int(cam, Camera_mi_LookAtRequest) = 0;
        if (Int(cam, Camera_mi_TargetCount) == 0 && sub == Camera_C_SubNormal && !Runs(c, cam, kCombatOrbit)) {
            const MATH_tdst_Vector dir = Vec(cam, Camera_mv_LookAtDir);
            const MATH_tdst_Vector sight = SightOf(camera);
            const float a = AI_EvalFunc_MATHVecAngleSigned_C(&sight, &dir, &kUp);
            // The sign of the angle from the camera's sight to the wanted direction picks the
            // side. An angle of 0 goes with the positive side: 30 and a turn of 0.5, against -30
            // and -0.8.
            const bool left = a >= 0.0f;
            Vec(cam, Camera_mv_LookAtSide) = {0.0f, 0.0f, left ? 30.0f : -30.0f};
            const MATH_tdst_Vector w = TurnAboutZ(ScaledTo(dir, 0.8f), left ? 0.5f : -0.8f);
            // The place is measured from 0.75 above the point: a point at (0, 0, 1) gives (0, 0,
            // 1.75), and the turned direction is added to that.
            const MATH_tdst_Vector from = Add(Vec(cam, Camera_mv_LookAtPoint), {0.0f, 0.0f, 0.75f});
            int32_t hit = 0;
            // Two rays must be free, each with its own last number: from the point to the new
            // place, so that the point can be seen, and from the camera to that place, so that the
            // way there is open.
            Camera_fn_bCastRayCached(camera, -1, &from, &w, -1, 0, 0, 97, &hit);
            if (!hit) {
                const MATH_tdst_Vector p = Add(from, w);
                const MATH_tdst_Vector at = PositionOf(camera);
                const MATH_tdst_Vector to_p = Sub(p, at);
                Camera_fn_bCastRayCached(camera, -1, &at, &to_p, -1, 0, 0, 99, &hit);
                if (!hit) {
                    Int(cam, Camera_mi_TransitionType) = Camera_C_Trans_LookAt;
                    Int(cam, Camera_mi_ModeRan) = 0;
                    Vec(cam, Camera_mv_DestPosition) = p;
                    StartTransition(c, cam);
                    return AI_C_CodeCompiledEnd;
                }
            }
        }
    }

    // 12. A look-at ends once the player moves.
    if (Int(cam, Camera_mi_TransitionType) == Camera_C_Trans_LookAt &&
        !AI_EvalFunc_MATHVecEqual_C(&player_at, &Vec(cam, Camera_mv_LastPlayerPos), 0.01f)) {
        // The tolerance of 0.01 is tighter than the 0.1 of step 10, so a small shift ends the
        // look-at without counting as a move. Both need the old position, which is why step 18
        // stores the new one later.
        Int(cam, Camera_mi_LookAtEnd) = 1;
    }

    // 13. Leaving the close view.
    int32_t exit_pressed = 0;
    Camera_fn_bCloseViewExitPressed(camera, &exit_pressed);
    // The player leaves by moving, by one of the exit buttons or by pressing button 7 again;
    // returning here keeps step 15 from taking that same press as a wish to go back in.
    if (sub == Camera_C_SubCloseView && (moving || exit_pressed || JustPressed(kButtonCloseView))) {
        TellViewEnded(player);
        LeaveLedge(camera, player);
        // Button 5 brings the player back into sight at once; the other ways out do not change his
        // visibility here.
        if (JustPressed(kButtonExitClose)) ShowPlayer(camera);
        sub = Camera_C_SubNormal;
        Int(cam, Camera_mi_TransitionType) = Camera_C_Trans_LeaveClose;
        StartTransition(c, cam);
        return AI_C_CodeCompiledEnd;
    }

    // 14. The aim view ends on its own.
    if (sub == Camera_C_SubAimView && !Runs(c, cam, kAttackSequence) &&
        (Float(cam, Camera_mf_AimTime) > 10.0f || Int(cam, Camera_mi_ZoneChanged) ||
         Int(cam, Camera_mi_AimRequest) == 2)) {
        // Set back to 0 so that the next aim view does not start past its limit of 10 and end at
        // once.
        Float(cam, Camera_mf_AimTime) = 0.0f;
        TellViewEnded(player);
        sub = Camera_C_SubNormal;
        Int(cam, Camera_mi_TransitionType) = LeaveAimType(c, cam, zone, false);
        StartTransition(c, cam);
        return AI_C_CodeCompiledEnd;
    }

    AI_Instance* manager = Manager(c);
    // Read after step 9, which may have put the transition on track 2 in this same run.
    const bool busy = Runs(c, cam, kExternal) || Runs(c, cam, kAttackSequence) || Runs(c, cam, kTransition);

    // 15. Button 7: into the close view.
    if (JustPressed(kButtonCloseView) && !moving && !busy && !Runs(c, cam, kHold) && sub != Camera_C_SubCloseView &&
        zone && Int(zone, CameraZone_mi_NoCloseView) == 0 &&
        !(manager && Int(manager, CAM_Manager_mi_ZoneForced) != 0)) {
        // Stays 0 without a player, so the close view is not entered when there is nobody to look
        // through.
        int32_t can = 0;
        if (player) Tarvo_fn_bCanStartAction(player, &can);
        if (can) {
            // The sub-mode can still say that there was no zone although one has been found since.
            // The button then leads back to the normal view and not into the close one.
            if (sub == Camera_C_SubNoZone) {
                TellViewEnded(player);
                LeaveLedge(camera, player);
                sub = Camera_C_SubNormal;
                Int(cam, Camera_mi_TransitionType) = Camera_C_Trans_LeaveClose;
            } else {
                // The type depends on the view being left, so it is chosen before the sub-mode is
                // overwritten.
                Int(cam, Camera_mi_TransitionType) =
                    sub == Camera_C_SubNormal ? Camera_C_Trans_CloseView : Camera_C_Trans_AimToClose;
                Vec(cam, Camera_mv_CloseViewAnchor) = player_at;
                sub = Camera_C_SubCloseView;
                Float(cam, Camera_mf_IdleTime) = 0.0f;
            }
            StartTransition(c, cam);
            return AI_C_CodeCompiledEnd;
        }
    }

    // 16. Button 6 or another model's request: the aim view.
    const bool held_cinematic = Runs(c, cam, kHold) && !(manager && Int(manager, CAM_Manager_mi_CinematicFovDone));
    // A hold blocks the aim view until the manager says its field of view is done; a missing
    // manager counts as not done.
    if ((Int(cam, Camera_mi_AimRequest) == 1 || JustPressed(kButtonAimView)) && !held_cinematic && !busy) {
        OBJ_tdst_GameObject* aim = zone ? AI_pst_LiveObject(Ref(zone, CameraZone_mk_AimZone)) : nullptr;
        // The zone may name no aim zone, a dead object or one of another model. Such a reference
        // blocks the ways into the aim view but not the way out of it.
        const bool usable =
            aim && AI_EvalFunc_AIModelIs_C(aim, ModelRef(c.aul_Values[kZoneModel], kZoneModelKey)) != 0;
        if (sub == Camera_C_SubCloseView) {
            // When this fails the close view stays as it is and the run goes on with step 17.
            if (usable) {
                TellViewEnded(player);
                LeaveLedge(camera, player);
                Int(cam, Camera_mi_TransitionType) = Camera_C_Trans_CloseToAim;
                sub = Camera_C_SubAimView;
                StartTransition(c, cam);
                return AI_C_CodeCompiledEnd;
            }
        } else if (sub == Camera_C_SubAimView || sub == Camera_C_SubNoZone) {
            // Leaving the aim view by the button tells the player, as the
            // other ways out of a view he steered do.
            if (sub == Camera_C_SubAimView) TellViewEnded(player);
            // This assignment comes after the message to the player, which depends on the old
            // sub-mode.
            sub = Camera_C_SubNormal;
            Int(cam, Camera_mi_TransitionType) = LeaveAimType(c, cam, zone, true);
            StartTransition(c, cam);
            return AI_C_CodeCompiledEnd;
        } else if (usable) {
            Int(cam, Camera_mi_TransitionType) = Camera_C_Trans_Aim;
            sub = Camera_C_SubAimView;
            StartTransition(c, cam);
            return AI_C_CodeCompiledEnd;
        }
    }

    // 17.
    int32_t combat = 0;
    Camera_fn_bWantsCombatOrbit(camera, &combat);
    if (combat) {
        // Does not return: the steps below still run, and a blocked view can put the transition in
        // the orbit's place.
        Int(cam, Camera_mi_EnteredFromCombat) = 1;
        PutOnTrack2(Fn(c, kCombatOrbit));
    }

    // 18.
    Vec(cam, Camera_mv_LastPlayerPos) = player_at;
    // A run that returned earlier has kept both the request and the old position, so the next one
    // compares with a position older than one frame.
    Int(cam, Camera_mi_AimRequest) = 0;

    // 19. Without a zone the orbit camera of mode 2 films the player.
    if (!zone) {
        // Only the first run without a zone marks mode 2 as newly entered; the orbit camera is put
        // on track 2 in the later ones too.
        if (sub != Camera_C_SubNoZone) {
            sub = Camera_C_SubNoZone;
            Int(cam, Camera_mi_Mode2Entered) = 1;
        }
        PutOnTrack2(Fn(c, kOrbit));
    }

    // 20. A blocked view moves the camera away.
    int32_t blocked = 0;
    Camera_fn_bIsViewBlocked(camera, &blocked);
    if (blocked) {
        const int32_t move = PlayerWord(c, Tarvo_mi_MoveState);
        // A player high up, by actions 149 to 177 or move states 1093 to 1095, is recentred; for
        // others the camera moves to the blocked side's type.
        const bool up_high = InRange(Int(cam, Camera_mi_PlayerAction), 149, 177) || InRange(move, 1093, 1095);
        Int(cam, Camera_mi_TransitionType) = up_high ? Camera_C_Trans_Recentre : Camera_C_Trans_Blocked;
        Int(cam, Camera_mi_TransitionSound) = 1;
        Int(cam, Camera_mi_TransitionEffect) = 1;
        // Comes after step 19, so a wall contact without a zone replaces the orbit camera that was
        // just put there.
        StartTransition(c, cam);
    }

    // 21.
    if (!zone) return AI_C_CodeCompiledEnd;
    // An empty track 2 would leave nobody to drive the camera. Setting the current mode to 0 first
    // makes the update choose one anew.
    if (!AI_EvalFunc_AITrackGet_C(2)) {
        Int(cam, Camera_mi_CurrentMode) = 0;
        Camera_fn_UpdateMode(camera, 2);
    }

    // 22.
    const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ZoneAnchor);
    // A null vector means that no anchor is set, so an anchor exactly at the origin is skipped as
    // well and the old offset stays.
    if (AI_VecEqual(&anchor, &kNull)) return AI_C_CodeCompiledEnd;
    const MATH_tdst_Vector d = Sub(PositionOf(camera), anchor);
    // The distance is kept per axis without its sign: a camera at (1, -2, 3) with an anchor at (4,
    // 0, 1) gives (3, 2, 2).
    Vec(cam, Camera_mv_ZoneOffsetAbs) = {std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
    return AI_C_CodeCompiledEnd;
}
