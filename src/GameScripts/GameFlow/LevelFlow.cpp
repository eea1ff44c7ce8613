/*
 * Runs the small level-side models as tracks on the current game object. Each track that needs
 * variables or cached objects first refreshes the shared reference cache, then reads its own block
 * and gives up early when that block is missing. Message tracks empty the object's queue and
 * either act at once or start a second track on slot 2, which polls until its condition holds and
 * then clears itself. Results leave through a word of the game state, a restart request to Global,
 * or messages and sounds. State that must last between runs lives in the object's block, not here.
 */
#include "GameScripts/GameFlow/LevelFlow.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMslotPair.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/LevelContent/IO_Destructible.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kCheckpointVars[] = {
    {"mo_PadObject", CheckpointTrigger_mo_PadObject, T::Object},
    {"mo_Notified", CheckpointTrigger_mo_Notified, T::Object},
    {"mi_PlayerParam", CheckpointTrigger_mi_PlayerParam, T::Int},
    {"mf_ArrivalTime", CheckpointTrigger_mf_ArrivalTime, T::Float},
    {"mi_RegistryParam", CheckpointTrigger_mi_RegistryParam, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Excluded", CheckpointTrigger_mo_Excluded, T::Object},
    {"ms_Sounds", CheckpointTrigger_ms_Sounds, T::SoundEvent, 5},
    {"mo_Position", CheckpointTrigger_mo_Position, T::Object},
    {"mi_PadParam", CheckpointTrigger_mi_PadParam, T::Int},
    {"mi_SoundKinds", CheckpointTrigger_mi_SoundKinds_Data - 4, T::Int, 5},
};
const AI_tdst_LayoutVar kMapChangeVars[] = {
    {"mk_Map", MapChangeTrigger_mk_Map, T::Int},
};
const AI_tdst_LayoutVar kExitVars[] = {
    {"mb_Armed", LevelExitTrigger_mb_Armed, T::Int},
    {"mk_Map", LevelExitTrigger_mk_Map, T::Int},
    {"mi_StartPoint", LevelExitTrigger_mi_StartPoint, T::Int},
};
const AI_tdst_LayoutVar kStartVars[] = {
    {"mb_Enabled", StartPoint_mb_Enabled, T::Int},
    {"mi_Actor", StartPoint_mi_Actor, T::Int},
};
// The four families are declared as single ints, yet the message track reads them as an array from
// +0x04, so they must stay adjacent and in this order.
const AI_tdst_LayoutVar kSoundVars[] = {
    {"mi_Family0", ActivationSounds_mi_Families_Data, T::Int},
    {"mi_Family1", ActivationSounds_mi_Families_Data + 4, T::Int},
    {"mi_Family2", ActivationSounds_mi_Families_Data + 8, T::Int},
    {"mi_Family3", ActivationSounds_mi_Families_Data + 12, T::Int},
    {"ms_Events", ActivationSounds_ms_Events, T::SoundEvent, 4},
};
// clang-format on

constexpr uint32_t kPlayerKey = 0xCC000431u;
constexpr uint32_t kMenuMap = 0x0E00016Cu;
// The checkpoint trigger waits this long after its 110.
constexpr float kActivationDelay = 0.1f;
constexpr float kCheckpointLock = 20.0f;
// The pad message reaches the rumble manager this much later; it puts the
// player back into the world.
constexpr float kPadDelay = 0.9f;

// Indices into kRefs and into the cached values. A new entry goes before kRefCount and at the same
// place in kRefs: a shifted order still compiles, but hands a track the wrong object or function.
enum : int {
    kPlayer,
    kGameState,
    kGlobal,
    kRewind,
    kRumble,
    kRegistry,
    kCameraObject,
    kActivate,
    kWatch,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, Global_C_ObjectKey},
    {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_GameObject, PadRumbleManager_C_ObjectKey},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, CheckpointTrigger_C_CameraObjectKey},
    {AI_REF_Function, CheckpointTrigger_C_Key_trk_Activate},
    {AI_REF_Function, LevelExitTrigger_C_Key_trk_Watch},
};
// Shared by all tracks here. The values are read only after AI_ProcedureRefresh in the same run,
// either directly or through Self.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The running object's block when it holds the model's variables;
// refreshes the constants first.
AI_Instance* Self(uint32_t bytes) {
    // The refresh comes before the block is looked up, so the cached values are current even when
    // Self returns null.
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(bytes);
}

// Null when the object is not live; each caller tests for it and skips its step.
OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }

// The write is dropped when the game state's word can't be reached.
void GameStateSet(int32_t offset, int32_t value) {
    if (int32_t* w = CAM_pi_GameStateWord(g_refs.aul_Values[kGameState], offset)) *w = value;
}

// Shared by the two ways out of a level, the 2/206 message and the watch track. Without a live
// Global nothing is requested.
void RequestRestart(int32_t map, int32_t start) {
    if (OBJ_tdst_GameObject* global = Cached(kGlobal)) Global_fn_RequestRestart(global, map, start);
}

}  // namespace

// Array entries in the table give the offset of the dimension word, 4 bytes before the data. The
// last array fills the block: five kinds from +0x40 take 20 bytes and end at +0x54, the buffer
// size.
const AI_tdst_ModelLayout CheckpointTrigger_gst_Layout = {"CheckpointTrigger", 0, CheckpointTrigger_C_BufferSize,
                                                           kCheckpointVars};
const AI_tdst_ModelLayout MapChangeTrigger_gst_Layout = {"MapChangeTrigger", 0, MapChangeTrigger_C_BufferSize,
                                                          kMapChangeVars};
const AI_tdst_ModelLayout LevelExitTrigger_gst_Layout = {"LevelExitTrigger", 0, LevelExitTrigger_C_BufferSize,
                                                          kExitVars};
const AI_tdst_ModelLayout StartPoint_gst_Layout = {"StartPoint", 0, StartPoint_C_BufferSize, kStartVars};
const AI_tdst_ModelLayout ActivationSounds_gst_Layout = {"ActivationSounds", 0, ActivationSounds_C_BufferSize,
                                                          kSoundVars};

// Slot i pairs the event at +0x18 + 4*i with the family at +0x04 + 4*i, so slot 2 reads +0x20 and
// +0x0c.
int32_t ActivationSounds_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(ActivationSounds_C_BufferSize);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // The block is tested inside the loop, so messages are taken off the queue even when there
        // is nothing to play them with.
        if (!self || m.i_Type != 2 || m.i_Id != 206) continue;
        for (int32_t i = 0; i < 4; ++i) {
            const uint32_t event = static_cast<uint32_t>(Elem<int32_t>(ActivationSounds_ms_Events_Data, i));
            // Event 0 marks an empty slot; its family is then ignored.
            if (event != 0) AI_EvalFunc_SNDEventPlay_C(me, Elem<int32_t>(ActivationSounds_mi_Families_Data, i), event);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Needs no variables, so it refreshes the cache itself instead of going through Self. Each run
// writes the map again, over a request made since the last one.
int32_t FixedMapRequest_trk_Main() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    GameStateSet(GameState_mk_MapToLoad, static_cast<int32_t>(kMenuMap));
    return AI_C_CodeCompiledEnd;
}

// Only the type is compared, so a 110 with any id counts. Another 110 before the activation
// overwrites the time and starts the wait afresh.
int32_t CheckpointTrigger_trk_Wait() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(CheckpointTrigger_C_BufferSize);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (!self || m.i_Type != 110) continue;
        // Stored before the track is set, because the activation measures its delay from this
        // value.
        Float(CheckpointTrigger_mf_ArrivalTime) = Now();
        if (AI_Function* activate = ModelFunction(g_refs.aul_Values[kActivate])) AI_EvalFunc_AITrackSet_C(2, activate);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CheckpointTrigger_trk_Camera() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (OBJ_tdst_GameObject* camera = Cached(kCameraObject)) {
        // A local that begins at 0 on every run: what the call stores there is not kept, and each
        // run registers afresh.
        int32_t stored = 0;
        fn_RegisterInSlotPair(camera, &stored, AI_gpst_CurrentGameObject);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CheckpointTrigger_trk_Activate() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self(CheckpointTrigger_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* spot = AI_pst_KeptObject(&Ref(CheckpointTrigger_mo_Position));
    if (!spot || !AI_EvalFunc_TIMEElapsed_C(Float(CheckpointTrigger_mf_ArrivalTime), kActivationDelay))
        return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* player = Cached(kPlayer)) {
        AI_EvalFunc_DYNFlagsSet_C(player, 0x40000, 0);
        const MATH_tdst_Vector at = Position(spot);
        AI_EvalFunc_OBJPosSet_C(player, &at);
        // No sweep from his old place to the new one.
        AI_EvalFunc_COLPrevMatrixPosSet_C(player, &at);
        // The reference is used up here and in the branch without a player, so one position serves
        // one activation. A later 110 starts the track again, but it waits until a new position is
        // set.
        Ref(CheckpointTrigger_mo_Position) = 0;
        // He is out of the world from here on. The delayed pad message below brings him back, so
        // the two steps belong together.
        AI_EvalFunc_OBJDeactivate_C(player);
        AI_Message hello = LevelObj_Message(2, 254, me);
        hello.i_Param = Int(CheckpointTrigger_mi_PlayerParam);
        AI_EvalFunc_MSGSend_C(player, &hello);
    } else {
        // Without a live player only the move and his message fall away; the lock, the messages
        // and the sounds below still follow.
        Ref(CheckpointTrigger_mo_Position) = 0;
    }
    if (OBJ_tdst_GameObject* rewind = Cached(kRewind)) VCR_Manager_fn_SetRewindLock(rewind, kCheckpointLock);
    if (OBJ_tdst_GameObject* excluded = AI_pst_KeptObject(&Ref(CheckpointTrigger_mo_Excluded)))
        IO_Destructible_fn_ExcludeFromRewind(excluded);
    if (OBJ_tdst_GameObject* rumble = Cached(kRumble)) {
        AI_Message pad = LevelObj_Message(8, 110, me);
        pad.pst_Object2 = AI_pst_LiveObject(Ref(CheckpointTrigger_mo_PadObject));
        pad.i_Param = Int(CheckpointTrigger_mi_PadParam);
        AI_EvalFunc_MSGSendDelayed_C(rumble, &pad, kPadDelay);
    }
    // Type 110 is also what this trigger and the level exit start on, so the notified object can
    // be another trigger and the two form a chain.
    if (Ref(CheckpointTrigger_mo_Notified) != 0)
        LevelObj_Send(Ref(CheckpointTrigger_mo_Notified), LevelObj_Message(110, 0, me));
    // Only -1 means no event; 0 is a valid parameter and is sent.
    if (Int(CheckpointTrigger_mi_RegistryParam) != -1) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
            AI_Message event = LevelObj_Message(2, 352, me);
            event.i_Param = Int(CheckpointTrigger_mi_RegistryParam);
            ObjectRegistry_fn_NotifyListeners(registry, &event);
        }
    }
    for (int32_t i = 0; i < 5; ++i) {
        const uint32_t sound = static_cast<uint32_t>(Elem<int32_t>(CheckpointTrigger_ms_Sounds_Data, i));
        if (sound == 0) continue;
        const int32_t kind = Elem<int32_t>(CheckpointTrigger_mi_SoundKinds_Data, i);
        // The kind picks the call as well as its first number: 1 and 2 play the sound on this
        // object in that family, any other kind, 0 included, sets a music state. A sound with kind
        // 2 is played, the same sound with kind 3 goes to the music.
        if (kind == 1 || kind == 2) AI_EvalFunc_SNDEventPlay_C(me, kind, sound);
        else AI_EvalFunc_SNDMusicStateEventSet_C(kind, sound);
    }
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

int32_t PostEffectReset_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_GFXDisplayValueSet_C(0.0f);
    AI_EvalFunc_GFXPostEffectSet_C(me, 21, 1, 5, 128.0f);
    AI_EvalFunc_GFXPostEffectSet_C(me, 21, 1, 7, 4.0f);
    AI_EvalFunc_GFXPostEffectSet_C(me, 21, 1, 0, 1.0f);
    // Post effect 17 is also driven by the screen effects of KitAndBursts.h, so this track and a
    // playing ring write to the same effect.
    AI_EvalFunc_GFXPostEffectSet_C(me, 17, 0, 0, 0.0f);
    AI_EvalFunc_GFXPostEffectSet_C(me, 4, 0, 0, 0.0f);
    return AI_C_CodeCompiledEnd;
}

// Polls for contact between the two objects and clears its own track after the request, so one
// touch writes the map once. With no live player it simply tries again on the next run.
int32_t MapChangeTrigger_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self(MapChangeTrigger_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* player = Cached(kPlayer);
    if (!player || !AI_EvalFunc_COLObjectsTouch_C(me, player)) return AI_C_CodeCompiledEnd;
    GameStateSet(GameState_mk_MapToLoad, Int(MapChangeTrigger_mk_Map));
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

// Messages are handled in the order they are taken, so the last 110 or 111 of a run decides
// whether the exit is armed. 2/206 restarts at once, armed or not.
int32_t LevelExitTrigger_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(LevelExitTrigger_C_BufferSize);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (!self) continue;
        if (m.i_Type == 110) {
            // The armed state is held twice, as this flag and as the track on slot 2. Watch never
            // reads the flag; it is there for Rearm, which sets the track again from it.
            Int(LevelExitTrigger_mb_Armed) = 1;
            if (AI_Function* watch = ModelFunction(g_refs.aul_Values[kWatch])) AI_EvalFunc_AITrackSet_C(2, watch);
        } else if (m.i_Type == 111) {
            Int(LevelExitTrigger_mb_Armed) = 0;
            AI_EvalFunc_AITrackClear_C(2);
        } else if (m.i_Type == 2 && m.i_Id == 206) {
            // Disarmed before the request, so the watch track does not ask for a second restart.
            Int(LevelExitTrigger_mb_Armed) = 0;
            AI_EvalFunc_AITrackClear_C(2);
            RequestRestart(Int(LevelExitTrigger_mk_Map), Int(LevelExitTrigger_mi_StartPoint));
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t LevelExitTrigger_trk_Watch() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self(LevelExitTrigger_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* player = Cached(kPlayer);
    // Tests the player's position against this object's volume, not contact between the two bodies
    // as the map-change trigger does.
    if (!player || !AI_EvalFunc_COLPosInBVTest_C(me, player)) return AI_C_CodeCompiledEnd;
    RequestRestart(Int(LevelExitTrigger_mk_Map), Int(LevelExitTrigger_mi_StartPoint));
    // Ends the watch after one request. The flag is left at 1, so Rearm would set the watch again.
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

// Only reads the flag, so running it again merely sets the same track once more.
int32_t LevelExitTrigger_trk_Rearm() {
    if (!Self(LevelExitTrigger_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (Int(LevelExitTrigger_mb_Armed)) {
        if (AI_Function* watch = ModelFunction(g_refs.aul_Values[kWatch])) AI_EvalFunc_AITrackSet_C(2, watch);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t StartPoint_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (Self(StartPoint_C_BufferSize) && Int(StartPoint_mb_Enabled)) {
        const int32_t* start = CAM_pi_GameStateWord(g_refs.aul_Values[kGameState], GameState_mi_StartPoint);
        OBJ_tdst_GameObject* actor = AI_EvalFunc_AIMainActorGet_C(Int(StartPoint_mi_Actor));
        // -1 means that no start is pending. With any other value, such as 3, the actor is left
        // where he is.
        if (start && *start == -1 && actor) {
            const MATH_tdst_Vector at = Position(me);
            AI_EvalFunc_OBJPosSet_C(actor, &at);
            MATH_tdst_Vector sight{};
            AI_EvalFunc_OBJSightGet_C(me, &sight);
            // Only the sight is taken from the start point. The banking is a fixed z axis, so a
            // marker that is rolled to one side does not tip the actor over.
            const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
            AI_EvalFunc_OBJSightBankingSet_C(actor, &sight, &up);
            // The second mask is the one to clear: the actor loses both flags, while the start
            // point itself gains 0x400000 below.
            AI_EvalFunc_OBJStatusFlagsSet_C(actor, 0, 0x200000 | 0x400000);
            AI_EvalFunc_OBJWorldCopy_C(actor, me);
        }
    }
    // Outside the condition, so the start point gets the flag even when it is disabled or places
    // nobody.
    AI_EvalFunc_OBJStatusFlagsSet_C(me, 0x400000, 0);
    return AI_C_CodeCompiledEnd;
}
