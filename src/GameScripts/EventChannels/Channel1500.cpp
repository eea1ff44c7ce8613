/*
 * Two separate jobs share this channel's variables. The play of event 0 gives the companion new
 * orders through the shared event tables. The fight-sound track bypasses those tables: it asks the
 * actor group named by mk_ActorGroup how many enemies remain and uses mi_LastEnemySoundPlayed to
 * remember which of its two sounds is due. Its sound keys and the player's key are resolved
 * through g_refs, which has to be refreshed before its values are read.
 */
#include "GameScripts/EventChannels/Channel1500.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"

void (*Channel1500_gpfn_SoundWatch)(OBJ_tdst_GameObject*, int32_t, uint32_t) = nullptr;

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventPlayed", Channel1500_mi_EventPlayed, T::Int},
    {"mi_LastEnemySoundPlayed", Channel1500_mi_LastEnemySoundPlayed, T::Int},
    {"mk_owner", Channel1500_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Tarvo", Channel1500_mo_Tarvo, T::Object},
    {"mk_ActorGroup", Channel1500_mk_ActorGroup, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Nalith", Channel1500_mo_Nalith, T::Object},
};

// These names index both kRefs and the resolved values in g_refs, so a new name and its key must
// go in at the same position, ahead of kRefCount.
enum : int { kLastEnemy, kAllClear, kPlayer, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_SoundEvent, Channel1500_C_Key_LastEnemySound},
    {AI_REF_SoundEvent, Channel1500_C_Key_AllClearSound},
    {AI_REF_GameObject, 0xCC000431u},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The effects family whose plays the rewind does not record.
constexpr int32_t kUnrecordedFamily = 3;
// The -1 that kVars gives mk_ActorGroup, read as an unsigned key: no group is being watched.
constexpr uint32_t kNoGroup = 0xFFFFFFFFu;

void PlaySound(OBJ_tdst_GameObject* channel, int which) {
    const uint32_t event = g_refs.aul_Values[which];
    // The watcher is told before the sound is played and gets the same family and event.
    if (Channel1500_gpfn_SoundWatch) Channel1500_gpfn_SoundWatch(channel, kUnrecordedFamily, event);
    AI_EvalFunc_SNDEventPlay_C(channel, kUnrecordedFamily, event);
}

void Play0(OBJ_tdst_GameObject*) {
    OBJ_tdst_GameObject* nalith = EventChannel_pst_Ref(Channel1500_mo_Nalith);
    // Old orders go first; clearing them after EventChannel_Follow would take the new order away
    // as well.
    EventChannel_ClearOrders(nalith);
    EventChannel_Combat(nalith, 1);
    EventChannel_Follow(nalith);
}

const EventChannel_tdst_Event kEvents[] = {
    {0, nullptr, nullptr, nullptr, nullptr, Play0},
};

constexpr EventChannel_tdst_Slot kSlots[] = {
    EventChannel_IntSlot(0, Channel1500_mi_EventPlayed),
};

// Channel number 7; the registry's listener only.
constexpr EventChannel_tdst_StartSteps kSteps{7, false, true};

}  // namespace

const AI_tdst_ModelLayout Channel1500_gst_Layout = {"EventChannel1500", 0, Channel1500_C_BufferSize, kVars};

// The play count of 5 covers events 0 to 4, though only event 0 has a handler here.
const EventChannel_tdst_Layout Channel1500_gst_Channel = {
    .i_Base = 1500,
    .i_EnableCount = 0,
    .i_PlayCount = 5,
    .ul_BufferSize = Channel1500_C_BufferSize,
    .st_Played = {Channel1500_mi_EventPlayed},
    .i_Owner = Channel1500_mk_owner,
    .i_Tarvo = Channel1500_mo_Tarvo,
    .i_Nalith = Channel1500_mo_Nalith,
    .b_MainKeepsNalith = true,
    .st_Slots = kSlots,
    .st_Events = kEvents,
};

int32_t Channel1500_trk_Main() { return EventChannel_MainTrack(Channel1500_gst_Channel); }

// One sound when a single enemy is left, another when none is; a group
// that goes straight to none plays neither. Once the hero is dead the
// track stops for good.
int32_t Channel1500_trk_FightSound() {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    // The variables below are read straight from the current instance, so its block must have this
    // channel's size first.
    if (!channel || !AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel1500_C_BufferSize))
        return AI_C_CodeCompiledEnd;
    AI_ProcedureRefresh(g_refs, g_stamp);
    const uint32_t group_key = aivars::Var<uint32_t>(Channel1500_mk_ActorGroup);
    if (group_key == kNoGroup) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* group = AI_pst_LiveObject(AI_EvalFunc_GAMEResolveKey_C(group_key));
    if (!group) return AI_C_CodeCompiledEnd;
    int32_t remaining = 0;
    ActorDirector_fn_iGetRemainingCount(group, &remaining);
    // A reference into the channel's variables: the assignments below last until the next run of
    // the track.
    int32_t& played = aivars::Int(Channel1500_mi_LastEnemySoundPlayed);
    if (remaining == 1) {
        // With 3, 2, 1, 1, 0 enemies left, the first 1 plays the sound and sets the mark, the
        // second 1 is silent, and the 0 plays the other sound and clears the mark. A group that
        // fills up again can therefore go through both sounds once more.
        if (played == 0) {
            PlaySound(channel, kLastEnemy);
            played = 1;
        }
    } else if (remaining == 0) {
        if (played == 1) {
            PlaySound(channel, kAllClear);
            played = 0;
        }
    } else {
        // Life is looked at only while the count is neither 1 nor 0. It starts at 1 so that a
        // missing player is not taken for a dead one.
        int32_t life = 1;
        if (OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_refs.aul_Values[kPlayer])) Tarvo_fn_iGetLife(player, &life);
        if (life == 0) AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Channel1500_trk_Start() {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    // The game flags are changed before the common start steps; without a global object the start
    // goes on regardless.
    if (OBJ_tdst_GameObject* global = EventChannel_pst_Global()) Global_fn_ChangeGameFlags(global, 1, 0);
    EventChannel_StartCommon(Channel1500_gst_Channel, kSteps);
    EventChannel_fn_LoadState(channel, Channel1500_gst_Channel);
    return AI_C_CodeCompiledEnd;
}

int32_t Channel1500_trk_End() { return EventChannel_EndTrack(Channel1500_gst_Channel, kSteps); }

int32_t Channel1500_trk_Save() { return EventChannel_SaveTrack(Channel1500_gst_Channel); }
