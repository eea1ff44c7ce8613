/*
 * Each zone runs as tracks on its object and keeps its progress in that object's variables. Init
 * clears the progress, Init2 puts the message loop on track 0, and the main function goes on track
 * 2 either at once or when a switch-on message comes. The main function waits for arrival, steps
 * the phase and the actor states forward, places the actors whose state has reached 2 and fires
 * last. Firing either rewinds the progress for another round or sets mi_Done and clears track 2.
 * The reference cache is common to all zones, and Zone() refreshes it before it is read.
 */
#include "GameScripts/LevelContent/IO_WarpZone.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// Default for an integer variable. It serves the two variables whose "nothing set" value is -1 and
// not 0.
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// The three words are listed as separate variables because a row has no dimension word in front,
// unlike ms_HeroSounds, which is declared with a count.
#define WARP_ROW3(name, offset, type) {name "_0", offset, type}, {name "_1", offset + 4, type}, {name "_2", offset + 8, type}

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    WARP_ROW3("mi_ActorState", IO_WarpZone_mi_ActorState, T::Int),
    {"mi_Phase", IO_WarpZone_mi_Phase, T::Int},
    {"mf_SequenceStart", IO_WarpZone_mf_SequenceStart, T::Float},
    {"mi_Done", IO_WarpZone_mi_Done, T::Int},
    {"mi_Orient", IO_WarpZone_mi_Orient, T::Int},
    {"mo_Targets_0", IO_WarpZone_mo_Targets, T::Object},
    {"mo_Targets_1", IO_WarpZone_mo_Targets + 4, T::Object},
    {"mi_Event", IO_WarpZone_mi_Event, T::Int, 0, 0, Init(-1)},
    {"mi_Send104", IO_WarpZone_mi_Send104, T::Int},
    {"mi_StartRunning", IO_WarpZone_mi_StartRunning, T::Int},
    WARP_ROW3("mo_Actors", IO_WarpZone_mo_Actors, T::Object),
    {"mi_Repeat", IO_WarpZone_mi_Repeat, T::Int},
    {"mi_Send106", IO_WarpZone_mi_Send106, T::Int},
    {"ms_HeroSounds", IO_WarpZone_ms_HeroSounds, T::SoundEvent, 2},
    {"mk_owner", IO_WarpZone_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mi_EffectParam", IO_WarpZone_mi_EffectParam, T::Int},
    {"mi_Timed", IO_WarpZone_mi_Timed, T::Int},
    {"mi_Place", IO_WarpZone_mi_Place, T::Int},
    WARP_ROW3("mo_Destinations", IO_WarpZone_mo_Destinations, T::Object),
    {"mi_SoundFamilies_0", IO_WarpZone_mi_SoundFamilies, T::Int},
    {"mi_SoundFamilies_1", IO_WarpZone_mi_SoundFamilies + 4, T::Int},
};
// clang-format on
#undef WARP_ROW3

// Both "After" times count from mf_SequenceStart, not from each other: an arrival at 10.0 s places
// at 11.5 s and fires at 12.0 s, half a second after the placing. The two locks are lengths handed
// to the rewind manager, the first at the start of a timed sequence, the second at every firing.
constexpr float kSequenceLock = 4.5f;
constexpr float kFireLock = 2.0f;
constexpr float kPlaceAfter = 1.5f;
constexpr float kFireAfter = 2.0f;

// These values index kRefs and the cached values, so both lists must keep the same order.
enum : int { kPlayer, kRegistry, kRewind, kMain, kMessages, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_Function, IO_WarpZone_C_Key_trk_Main},
    {AI_REF_Function, IO_WarpZone_C_Key_trk_Messages},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Every track function calls this first and gives up on null. Cached() and Function() read what
// the refresh leaves in g_refs, so they must not be used before it.
AI_Instance* Zone() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_WarpZone_C_BufferSize);
}

OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }
int32_t& ActorState(int32_t i) { return Elem<int32_t>(IO_WarpZone_mi_ActorState, i); }
OBJ_tdst_GameObject* Actor(int32_t i) { return AI_pst_LiveObject(Elem<uint32_t>(IO_WarpZone_mo_Actors, i)); }
// Looks at the raw word only, so an actor that was set up but is not live now still counts as
// configured. Arrived() relies on this to keep waiting for it.
bool Configured(int32_t i) { return Elem<uint32_t>(IO_WarpZone_mo_Actors, i) != 0; }

void RaiseLock(float seconds) {
    if (OBJ_tdst_GameObject* rewind = Cached(kRewind)) VCR_Manager_fn_RaiseRewindLock(rewind, seconds);
}

// All configured actors inside: the objects whose tested zone meets the
// zone's volume, the first ten of them only.
bool Arrived(OBJ_tdst_GameObject* me) {
    // The size of this array is also the limit passed to the collection. With more objects than
    // that in the volume, an actor can be left out of the list and then counts as absent.
    OBJ_tdst_GameObject* found[IO_WarpZone_C_Collected] = {};
    const uint32_t n = COL_CollectObjects(me, 0, OBJ_C_IdentityFlag_ZDE, 0, IO_WarpZone_C_ActorZone,
                                          WOR_gpst_CurrentWorld, found, 254, IO_WarpZone_C_Collected);
    if (n == 0) return false;
    // Stays false when no actor is configured, so such a zone never fires.
    bool passed = false;
    for (int32_t i = 0; i < IO_WarpZone_C_Actors; ++i) {
        if (!Configured(i)) continue;
        OBJ_tdst_GameObject* actor = Actor(i);
        // One configured actor that is not live or not in the list is enough to refuse; there is
        // no partial arrival.
        if (!actor || std::find(found, found + n, actor) == found + n) return false;
        // When the zone places its actors, at least one of them must still be in state 0. Without
        // placing, being inside is enough.
        if (!Int(IO_WarpZone_mi_Place) || ActorState(i) == 0) passed = true;
    }
    return passed;
}

void PlayHeroSound(OBJ_tdst_GameObject* me, int32_t i) {
    const uint32_t sound = Elem<uint32_t>(IO_WarpZone_ms_HeroSounds_Data, i);
    if (sound == 0) return;
    const int32_t family = Elem<int32_t>(IO_WarpZone_mi_SoundFamilies, i);
    // Families 1 and 2 are played as events on the zone's object; any other value goes to the
    // music state call, which takes no object.
    if (family == 1 || family == 2) AI_EvalFunc_SNDEventPlay_C(me, family, sound);
    else AI_EvalFunc_SNDMusicStateEventSet_C(family, sound);
}

void Place(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* destination) {
    const MATH_tdst_Vector at = Position(destination);
    const MATH_tdst_Vector sight = Sight(destination);
    // The first main actor leaves through this branch, so mi_Orient and mi_Send106 have no effect
    // on him. His sounds also start here, which means they are heard only if he is really placed.
    if (actor == AI_MainActorObject(1)) {
        Tarvo_fn_PlaceAt(actor, &at, &sight);
        if (OBJ_tdst_GameObject* player = Cached(kPlayer)) Tarvo_fn_CancelTimeEffects(player, 0);
        AI_EvalFunc_OBJWorldCopy_C(actor, destination);
        for (int32_t i = 0; i < 2; ++i) PlayHeroSound(me, i);
        return;
    }
    AI_EvalFunc_OBJRefFlagSet_C(actor);
    // The second main actor gets the flag and the destination's world, and the function ends
    // without setting a position.
    if (actor == AI_MainActorObject(2)) {
        AI_EvalFunc_OBJWorldCopy_C(actor, destination);
        return;
    }
    AI_EvalFunc_OBJMatrixCopy_C(actor, destination);
    AI_EvalFunc_OBJPosSet_C(actor, &at);
    // The collision's previous position is set to the same point, so the spot the actor left does
    // not remain there as its last position.
    AI_EvalFunc_COLPrevMatrixPosSet_C(actor, &at);
    if (Int(IO_WarpZone_mi_Orient)) {
        MATH_tdst_Vector up{};
        AI_EvalFunc_OBJAxisZGet_C(destination, &up);
        AI_EvalFunc_OBJSightBankingSet_C(actor, &sight, &up);
    }
    if (Int(IO_WarpZone_mi_Send106)) {
        const AI_Message m = LevelObj_Message(106, 0, me);
        LevelObj_Send(RefOf(actor), m);
    }
}

// Called at the end of a main run, after the placement loop. A target that is not live is skipped
// and the other one is still served.
void Fire(OBJ_tdst_GameObject* me) {
    RaiseLock(kFireLock);
    for (int32_t i = 0; i < 2; ++i) {
        const uint32_t word = Elem<uint32_t>(IO_WarpZone_mo_Targets, i);
        OBJ_tdst_GameObject* target = AI_pst_LiveObject(word);
        if (!target) continue;
        const bool own = Int(IO_WarpZone_mi_Send104) != 0;
        // With mi_Send104 the target gets type 104 with itself as the message's object; otherwise
        // it gets 110, the type that switches a warp zone on, with this zone as the object.
        // pst_Object2 names this zone in both cases.
        AI_Message m = LevelObj_Message(own ? 104 : 110, 0, own ? target : me);
        m.pst_Object2 = me;
        LevelObj_Send(word, m);
    }
    // Track 2 stays set when repeating, so arrival is tested again on the next run and actors
    // still inside start a new round at once.
    if (Int(IO_WarpZone_mi_Repeat)) {
        for (int32_t i = 0; i < IO_WarpZone_C_Actors; ++i) ActorState(i) = 0;
        Int(IO_WarpZone_mi_Phase) = 0;
    } else {
        Int(IO_WarpZone_mi_Done) = 1;
        AI_EvalFunc_AITrackClear_C(2);
    }
}

}  // namespace

const AI_tdst_ModelLayout IO_WarpZone_gst_Layout = {"IO_WarpZone", 0, IO_WarpZone_C_BufferSize, kVars};

// Empties the message box on each run, newest message first.
int32_t IO_WarpZone_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Zone()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206)) {
            // A zone that has fired for good ignores further switch-on messages. Before that,
            // setting the track again does not restart a sequence, because the phase is kept in
            // the variables.
            if (Int(IO_WarpZone_mi_Done)) continue;
            if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            // Nothing is kept: the save only says so when there is no key.
            LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_WarpZone_mk_owner)), LevelObj_sz_StackNotSaved);
        } else if (m.i_Type == 7 && m.i_Id == 5) {
            AI_DiagTrace(5, "IO_WarpZone: removal");
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_WarpZone_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // The box is enabled before the variables are checked, so it opens even when this function
    // then gives up.
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (!Zone()) return AI_C_CodeCompiledEnd;
    for (int32_t i = 0; i < IO_WarpZone_C_Actors; ++i) ActorState(i) = 0;
    Int(IO_WarpZone_mi_Phase) = 0;
    Int(IO_WarpZone_mi_Done) = 0;
    return AI_C_CodeCompiledEnd;
}

int32_t IO_WarpZone_trk_Init2() {
    if (!Zone()) return AI_C_CodeCompiledEnd;
    // A missing owner key is only reported; the zone is started all the same.
    if (static_cast<uint32_t>(Int(IO_WarpZone_mk_owner)) == LevelObj_C_NoOwner) AI_DiagError(LevelObj_sz_NoOwnerTrapeze);
    Int(IO_WarpZone_mi_Done) = 0;
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    if (Int(IO_WarpZone_mi_StartRunning))
        if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_WarpZone_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Zone()) return AI_C_CodeCompiledEnd;
    const bool timed = Int(IO_WarpZone_mi_Timed) != 0;
    // A reference into the zone's variables: what is written here lasts to the next run, and the
    // reset in Fire() changes it too.
    int32_t& phase = Int(IO_WarpZone_mi_Phase);
    bool fire = false;
    if (phase == 0 && Arrived(me)) {
        // Unconfigured slots are set as well, which does no harm since the later loops skip them.
        // State 2 without a sequence means the actors are placed further down in this same run.
        for (int32_t i = 0; i < IO_WarpZone_C_Actors; ++i) ActorState(i) = timed ? 1 : 2;
        if (const int32_t event = Int(IO_WarpZone_mi_Event); event != -1) {
            if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
                AI_Message n = LevelObj_Message(2, 352, me);
                n.i_Param = event;
                ObjectRegistry_fn_NotifyListeners(registry, &n);
            }
        }
        if (timed) {
            phase = 1;
            Float(IO_WarpZone_mf_SequenceStart) = Now();
        } else {
            fire = true;
        }
    }
    // An arrival in this run falls straight into phase 1 here. The else-if chain then allows one
    // step per run: if a long frame brings the elapsed time from 1.4 to 2.3 s, this run places the
    // actors and the next one fires.
    if (timed && phase != 0) {
        const float elapsed = Now() - Float(IO_WarpZone_mf_SequenceStart);
        if (phase == 1) {
            RaiseLock(kSequenceLock);
            AI_EvalFunc_GFXType25Create_C(me, Int(IO_WarpZone_mi_EffectParam), 0.5f, 1.0f, 0.5f);
            phase = 2;
        } else if (phase == 2 && elapsed >= kPlaceAfter) {
            for (int32_t i = 0; i < IO_WarpZone_C_Actors; ++i)
                if (Configured(i) && ActorState(i) == 1) ActorState(i) = 2;
            phase = 3;
        } else if (phase == 3 && elapsed >= kFireAfter) {
            fire = true;
        }
    }
    for (int32_t i = 0; i < IO_WarpZone_C_Actors; ++i) {
        if (!Configured(i) || ActorState(i) != 2) continue;
        if (Int(IO_WarpZone_mi_Place)) {
            OBJ_tdst_GameObject* actor = Actor(i);
            OBJ_tdst_GameObject* destination = AI_pst_LiveObject(Elem<uint32_t>(IO_WarpZone_mo_Destinations, i));
            if (actor && destination) Place(me, actor, destination);
        }
        // Set even when nothing was placed, because mi_Place is off or the actor or destination is
        // not live, so the placement is not tried again in this round.
        ActorState(i) = 3;
    }
    // Must follow the loop above: a repeating zone resets the actor states to 0 in Fire(), and
    // actors waiting in state 2 would then never be placed.
    if (fire) Fire(me);
    return AI_C_CodeCompiledEnd;
}
