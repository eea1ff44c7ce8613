/*
 * Runs three message- or track-driven sound objects on shared helpers. The sound switch loads its
 * saved state at start, may play its first sound, then answers messages by two packed filters; the
 * burst plays its set sounds in one pass; the music trigger keeps an on flag for each of two
 * pieces and stops one before starting the other. Tracks fetch the running object's block through
 * Vars, which also refreshes the reference cache, while load and save open a context on the object
 * they are given. A sound event of 0 means that none is set.
 */
#include "GameScripts/GameFlow/SoundTriggers.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kSwitchVars[] = {
    {"mb_On", SoundSwitch_mb_On, T::Int},
    {"mi_FilterA", SoundSwitch_mi_FilterA, T::Int},
    {"ms_SoundA", SoundSwitch_ms_SoundA, T::SoundEvent},
    {"mi_FilterB", SoundSwitch_mi_FilterB, T::Int},
    {"mi_Family", SoundSwitch_mi_Family, T::Int},
    {"mk_Owner", SoundSwitch_mk_Owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"ms_SoundB", SoundSwitch_ms_SoundB, T::SoundEvent},
};
// The sound array is listed at its dimension word, so the events start 4 bytes later. The five
// families are separate variables but lie 4 bytes apart from 0x1c to 0x2c, which lets
// SoundBurst_trk_Play index them like an array.
const AI_tdst_LayoutVar kBurstVars[] = {
    {"mas_Sounds", SoundBurst_mas_Sounds, T::SoundEvent, SoundBurst_C_Sounds},
    {"mi_Family0", SoundBurst_mi_Family0 + 0x00, T::Int},
    {"mi_Family1", SoundBurst_mi_Family0 + 0x04, T::Int},
    {"mi_Family2", SoundBurst_mi_Family0 + 0x08, T::Int},
    {"mi_Family3", SoundBurst_mi_Family0 + 0x0c, T::Int},
    {"mi_Family4", SoundBurst_mi_Family0 + 0x10, T::Int},
};
const AI_tdst_LayoutVar kMusicVars[] = {
    {"mb_AOn", MusicTrigger_mb_AOn, T::Int},
    {"mb_Restarting", MusicTrigger_mb_Restarting, T::Int},
    {"mb_BOn", MusicTrigger_mb_BOn, T::Int},
    {"ms_StopB", MusicTrigger_ms_StopB, T::SoundEvent},
    {"ms_StopA", MusicTrigger_ms_StopA, T::SoundEvent},
    {"ms_StartB", MusicTrigger_ms_StartB, T::SoundEvent},
    {"ms_StartA", MusicTrigger_ms_StartA, T::SoundEvent},
    {"mb_Trace", MusicTrigger_mb_Trace, T::Int},
};
// clang-format on

enum : int { kSwitchMessages, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, SoundSwitch_C_Key_trk_Messages},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Serves all three models: the caller passes its own buffer size and must test for null before
// reading a variable.
AI_Instance* Vars(uint32_t bytes) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(bytes);
}

// A save is triggered by this type and id together; type 7 with another id is ignored.
constexpr int32_t kCheckpointType = 7;
constexpr int32_t kCheckpointId = 1;
constexpr int32_t kRestartType = 111;
constexpr int32_t kActivationType = 2;
constexpr int32_t kToMusicA = 220;
constexpr int32_t kToMusicB = 221;
constexpr int32_t kToSilence = 222;
constexpr int32_t kMusicFamily = 0;
// A switched-off trigger's extended byte, which is the extended record's
// script-order byte (the sort-priority setter writes it).
constexpr int32_t kDisabledOrder = 30;

// Takes a packed filter apart: 0x00DC0002 is type 2 with id 220, and 0xFFFF0002 is type 2 with id
// -1. The cast to unsigned before the shift below keeps the sign out of it until the 16-bit value
// is formed.
int32_t FilterType(int32_t filter) { return filter & 0xFFFF; }
// The id half reads as a signed number.
int32_t FilterId(int32_t filter) { return static_cast<int16_t>(static_cast<uint32_t>(filter) >> 16); }
// An id half of 0 accepts whatever id the message has, so a filter cannot ask for id 0 alone.
bool IdFits(int32_t filter, int32_t id) { return FilterId(filter) == 0 || FilterId(filter) == id; }

void Play(OBJ_tdst_GameObject* o, int32_t family, int32_t event) {
    AI_EvalFunc_SNDEventPlay_C(o, family, static_cast<uint32_t>(event));
}

// Music: an on flag is cleared only through its stop event and set only
// through its start event.
void StopMusic(OBJ_tdst_GameObject* me, int32_t on, int32_t stop) {
    // The parameters on and stop are offsets into the running trigger's block, not values, so one
    // body serves both pieces. Without a stop event the flag stays set even though a stop was
    // asked for.
    if (Int(on) && Int(stop)) {
        Play(me, kMusicFamily, Int(stop));
        Int(on) = 0;
    }
}
void StartMusic(OBJ_tdst_GameObject* me, int32_t on, int32_t start) {
    // The flag is not tested first, so asking for a piece that is already on plays its start event
    // again.
    if (Int(start)) {
        Play(me, kMusicFamily, Int(start));
        Int(on) = 1;
    }
}

}  // namespace

const AI_tdst_ModelLayout SoundSwitch_gst_Layout = {"SoundSwitch", 0, SoundSwitch_C_BufferSize, kSwitchVars};
const AI_tdst_ModelLayout SoundBurst_gst_Layout = {"SoundBurst", 0, SoundBurst_C_BufferSize, kBurstVars};
const AI_tdst_ModelLayout MusicTrigger_gst_Layout = {"MusicTrigger", 0, MusicTrigger_C_BufferSize, kMusicVars};

// Leaves the switch at its level data value when the block is missing, the owner key selects no
// record or no integer can be read. The block is checked before the context is opened and the key
// is read.
void SoundSwitch_fn_Load(OBJ_tdst_GameObject* o) {
    if (!LevelObj_pst_VarsOf(o, SoundSwitch_C_BufferSize)) return;
    AI_ProcedureContext context(o);
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(SoundSwitch_mk_Owner)), nullptr)) return;
    int32_t saved = 0;
    // Whatever integer the record holds, the switch is only on or off.
    if (LevelObj_bReadInt(&saved)) Int(SoundSwitch_mb_On) = saved != 0 ? 1 : 0;
}

void SoundSwitch_fn_Save(OBJ_tdst_GameObject* o) {
    if (!LevelObj_pst_VarsOf(o, SoundSwitch_C_BufferSize)) return;
    AI_ProcedureContext context(o);
    // The record must be selected before the integer is stored; a failed selection ends the save
    // with nothing written.
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(SoundSwitch_mk_Owner)), nullptr)) return;
    LevelObj_StoreInt(Int(SoundSwitch_mb_On));
}

int32_t SoundSwitch_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(SoundSwitch_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // Loading comes first because the saved state, not the level data, decides whether sound A
    // plays at the start.
    SoundSwitch_fn_Load(me);
    if (Int(SoundSwitch_mb_On) && Int(SoundSwitch_ms_SoundA))
        Play(me, Int(SoundSwitch_mi_Family), Int(SoundSwitch_ms_SoundA));
    // Track 0 gets the message track only after the state is loaded, so messages are judged by the
    // restored state.
    if (AI_Function* messages = ModelFunction(g_refs.aul_Values[kSwitchMessages])) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

int32_t SoundSwitch_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Vars(SoundSwitch_C_BufferSize);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // Without a block the messages are still taken, so the box is emptied, but none is acted
        // on.
        if (!self) continue;
        const int32_t a = Int(SoundSwitch_mi_FilterA);
        const int32_t b = Int(SoundSwitch_mi_FilterB);
        const int32_t sound_a = Int(SoundSwitch_ms_SoundA);
        // The type picks the rule; an id or a state that does not fit ends
        // the message there.
        if (m.i_Type == FilterType(a)) {
            // With filter 0x00DC0002, a type 2 message with id 220 plays sound A if the switch is
            // off. The same type with id 221 fails here and is not offered to filter B, even if B
            // names type 2 and id 221.
            if (IdFits(a, m.i_Id) && !Int(SoundSwitch_mb_On) && sound_a)
                Play(me, Int(SoundSwitch_mi_Family), sound_a);
        } else if (m.i_Type == FilterType(b)) {
            // Sound B plays only on a switch that also has a sound A.
            if (IdFits(b, m.i_Id) && Int(SoundSwitch_mb_On) && sound_a)
                Play(me, Int(SoundSwitch_mi_Family), Int(SoundSwitch_ms_SoundB));
        } else if (m.i_Type == kCheckpointType && m.i_Id == kCheckpointId) {
            // Reached only when neither filter has type 7, as the filters are tested first and
            // claim their type whatever the id.
            SoundSwitch_fn_Save(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t SoundSwitch_trk_Save() {
    SoundSwitch_fn_Save(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t SoundBurst_trk_Play() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (Vars(SoundBurst_C_BufferSize)) {
        for (int32_t i = 0; i < SoundBurst_C_Sounds; ++i) {
            // The + 4 steps over the dimension word. Element 2 has its event at 4 + 8 = 0x0c and
            // its family at 0x1c + 8 = 0x24.
            const int32_t event = Elem<int32_t>(SoundBurst_mas_Sounds + 4, i);
            // An unset element is skipped and does not end the loop, so the set sounds may have
            // gaps between them.
            if (event) Play(me, Int(SoundBurst_mi_Family0 + 4 * i), event);
        }
    }
    // Track 2, whichever track this runs on.
    AI_EvalFunc_AITrackClear_C(2);
    return AI_C_CodeCompiledEnd;
}

int32_t MusicTrigger_trk_Disable() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_AISortPrioritySet_C(me, kDisabledOrder);
    AI_EvalFunc_OBJIdentityFlagsSet_C(me, 0, 0x8000);
    return AI_C_CodeCompiledEnd;
}

int32_t MusicTrigger_trk_AwaitMessage() {
    AI_EvalFunc_OBJExtFlagsSet_C(AI_gpst_CurrentGameObject, 0x4000, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t MusicTrigger_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Vars(MusicTrigger_C_BufferSize);
    // Tracing happens once per run, before the messages, and only when the block exists.
    if (self && Int(MusicTrigger_mb_Trace)) AI_DiagTrace(0, "MusicTrigger");
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // As in the switch's track, the box is drained even when there are no variables to work
        // with.
        if (!self) continue;
        if (m.i_Type == kRestartType) {
            // Only the flag is recorded; a restart message neither starts nor stops any music
            // here.
            Int(MusicTrigger_mb_Restarting) = 1;
            continue;
        }
        if (m.i_Type != kActivationType) continue;
        switch (m.i_Id) {
        case kToMusicA:
            // The other piece is stopped first. With B on, message 220 plays B's stop event,
            // clears B's flag, plays A's start event and sets A's flag.
            StopMusic(me, MusicTrigger_mb_BOn, MusicTrigger_ms_StopB);
            StartMusic(me, MusicTrigger_mb_AOn, MusicTrigger_ms_StartA);
            break;
        case kToMusicB:
            StopMusic(me, MusicTrigger_mb_AOn, MusicTrigger_ms_StopA);
            StartMusic(me, MusicTrigger_mb_BOn, MusicTrigger_ms_StartB);
            break;
        case kToSilence:
            // Both can be called without asking which piece is on, because StopMusic sends nothing
            // for a piece whose flag is 0.
            StopMusic(me, MusicTrigger_mb_AOn, MusicTrigger_ms_StopA);
            StopMusic(me, MusicTrigger_mb_BOn, MusicTrigger_ms_StopB);
            break;
        default: break;
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Has no work of its own and reports its end at once.
int32_t MusicTrigger_trk_Idle() { return AI_C_CodeCompiledEnd; }
