/*
 * Turns fixed keys into the live objects, models, sound and functions that the companion's code
 * works with, and wraps the engine calls that act on her. Key lookups go through one reference
 * cache, refreshed before it is read, so callers ask again instead of keeping a pointer over a
 * world load. Variables, body and tracks are those of the instance running now, so the accessors
 * mean her only while her instance is current; Mine tests this. Lookups that fail give null, 0 or
 * the input point, and callers are expected to test for that.
 */
#include "GameScripts/Companion/NALaccess.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/Companion/NALface.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace nalith {

namespace {

// These are indexes into the reference table. The first 19 must stay in the order of the rows in
// Refs, since nothing ties a row to its name; a swapped pair would silently bind the wrong object.
// The functions follow from kFirstFunction on.
enum : int {
    kPlayer,
    kCamera,
    kGameState,
    kGlobal,
    kActorManager,
    kSectorManager,
    kDirector,
    kMissile,
    kSwitchModel,
    kClimbSpotA,
    kClimbSpotB,
    kTalkPartner,
    kBlocker,
    kRegistry,
    kMarker,
    kLowTarget,
    kShotSound,
    kRestoreFace,
    kRestoreGo,
    kFirstFunction,
};

// The order here is free, because Function searches by key and derives the cache index from the
// place it finds. A key must be in this list to be found at all; the count and the table size
// follow from it.
constexpr uint32_t kFunctionKeys[] = {
    Nalith_C_Key_trk_Init,         Nalith_C_Key_trk_Parked,         Nalith_C_Key_trk_Register,
    Nalith_C_Key_trk_Main,         Nalith_C_Key_trk_ClimbObstacle,  Nalith_C_Key_trk_Upkeep,
    Nalith_C_Key_trk_UseInteraction, Nalith_C_Key_trk_EndInteraction, Nalith_C_Key_trk_Messages,
    Nalith_C_Key_trk_Transition,   Nalith_C_Key_trk_InteractionWait, Nalith_C_Key_trk_Jump,
    Nalith_C_Key_trk_Fall,         Nalith_C_Key_trk_Climb,          Nalith_C_Key_trk_Combat,
    Nalith_C_Key_trk_Look,         Nalith_C_Key_trk_OrderAction,    Nalith_C_Key_trk_Ladder,
    Nalith_C_Key_trk_LadderExit,   Nalith_C_Key_trk_StartRemarkWindow, Nalith_C_Key_trk_Dead,
    Nalith_C_Key_trk_ClimbSpot,
};
constexpr int kFunctions = int(sizeof kFunctionKeys / sizeof kFunctionKeys[0]);
constexpr int kCount = kFirstFunction + kFunctions;

struct Refs {
    AI_tdst_KeyRef refs[kCount];
    constexpr Refs() : refs{} {
        // The array takes its size from kFirstFunction, so a row too many does not compile, but a
        // row too few leaves an empty reference at the end.
        const AI_tdst_KeyRef fixed[kFirstFunction] = {
            {AI_REF_GameObject, Nalith_C_Obj_Player},
            {AI_REF_GameObject, Nalith_C_Obj_Camera},
            {AI_REF_GameObject, Nalith_C_Obj_GameState},
            {AI_REF_GameObject, Nalith_C_Obj_Global},
            {AI_REF_GameObject, Nalith_C_Obj_ActorManager},
            {AI_REF_GameObject, Nalith_C_Obj_SectorManager},
            {AI_REF_GameObject, Nalith_C_Obj_ActorDirector},
            {AI_REF_GameObject, Nalith_C_Obj_MissileTemplate},
            {AI_REF_Model, Nalith_C_Model_SwitchInteraction},
            {AI_REF_Model, Nalith_C_Model_ClimbSpotA},
            {AI_REF_Model, Nalith_C_Model_ClimbSpotB},
            {AI_REF_Model, Nalith_C_Model_TalkPartner},
            {AI_REF_Model, Nalith_C_Model_Blocker},
            {AI_REF_GameObject, Nalith_C_Obj_ObjectRegistry},
            {AI_REF_GameObject, Nalith_C_Obj_Marker},
            {AI_REF_Model, Nalith_C_Model_LowTarget},
            {AI_REF_SoundEvent, Nalith_C_Sound_Shot},
            {AI_REF_GameObject, Nalith_C_Obj_RestoreFace},
            {AI_REF_GameObject, Nalith_C_Obj_RestoreGo},
        };
        for (int i = 0; i < kFirstFunction; ++i) refs[i] = fixed[i];
        for (int i = 0; i < kFunctions; ++i) refs[kFirstFunction + i] = {AI_REF_Function, kFunctionKeys[i]};
    }
};
constexpr Refs kRefs{};
AI_tdst_RefCache<kCount> g_refs{kRefs.refs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The one way into the cache: the refresh comes before the read, so a word from an earlier world
// is not handed out. The word is still raw; objects go through CachedObject, which turns it into a
// live pointer.
uint32_t Cached(int i) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return g_refs.aul_Values[i];
}
OBJ_tdst_GameObject* CachedObject(int i) { return AI_pst_LiveObject(Cached(i)); }

// Only these six models are bound. A key without a case gives 0 and not an error, so a new model
// needs an enum entry, a row in Refs and a case here.
uint32_t ModelWord(uint32_t model_key) {
    switch (model_key) {
        case Nalith_C_Model_SwitchInteraction: return Cached(kSwitchModel);
        case Nalith_C_Model_ClimbSpotA: return Cached(kClimbSpotA);
        case Nalith_C_Model_ClimbSpotB: return Cached(kClimbSpotB);
        case Nalith_C_Model_TalkPartner: return Cached(kTalkPartner);
        case Nalith_C_Model_Blocker: return Cached(kBlocker);
        case Nalith_C_Model_LowTarget: return Cached(kLowTarget);
        default: return 0;
    }
}

// Order objects already reported as unusable, so that a bad slot is not
// reported every frame.
std::set<uint32_t>& Reported() {
    static std::set<uint32_t> reported;
    return reported;
}

}  // namespace

// Works on unit vectors and puts the length of `from` back at the end. Example: (2,0,0) towards
// (0,3,0) with t 0.5 turns 45 degrees and gives about (1.41, 1.41, 0).
MATH_tdst_Vector TurnTowards(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to, float t) {
    const float lf = Length(from), lt = Length(to);
    // Written as negated comparisons so that a NaN length also leaves here, before the divisions
    // below.
    if (!(lf > 1e-12f) || !(lt > 1e-12f)) return from;
    const MATH_tdst_Vector a = Scale(from, 1.0f / lf);
    const MATH_tdst_Vector b = Scale(to, 1.0f / lt);
    // Rounding can push the dot product of two unit vectors just past 1, and acos would then give
    // a NaN.
    const float c = std::clamp(Dot(a, b), -1.0f, 1.0f);
    const float angle = std::acos(c) * t;
    MATH_tdst_Vector axis = Cross(a, b);
    // A vanishing cross product means the vectors are parallel. With the same direction there is
    // nothing to turn; with opposite ones no common normal exists, so an axis has to be chosen.
    if (!(Length(axis) > 1e-6f)) {
        if (c > 0.0f) return from;
        axis = kUp;
    }
    axis = Normalised(axis);
    // Rodrigues: a cos + (k x a) sin + k (k . a)(1 - cos).
    const float cs = std::cos(angle), sn = std::sin(angle);
    const MATH_tdst_Vector r = Add(Add(Scale(a, cs), Scale(Cross(axis, a), sn)), Scale(axis, Dot(axis, a) * (1.0f - cs)));
    return Scale(r, lf);
}

MATH_tdst_Vector TurnAboutZ(const MATH_tdst_Vector& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

bool Mine() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Nalith_C_VarBufferSize); }

AI_Instance* HerVars(OBJ_tdst_GameObject* o) {
    AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(instance, Nalith_C_VarBufferSize) ? instance : nullptr;
}

OBJ_tdst_GameObject* Player() {
    // The player is main actor 1; the key names the same object once bound.
    if (OBJ_tdst_GameObject* p = AI_MainActorObject(1)) return p;
    return CachedObject(kPlayer);
}
OBJ_tdst_GameObject* Camera() { return CachedObject(kCamera); }
OBJ_tdst_GameObject* GameState() { return CachedObject(kGameState); }
OBJ_tdst_GameObject* Global() { return CachedObject(kGlobal); }
OBJ_tdst_GameObject* ActorManager() { return CachedObject(kActorManager); }
OBJ_tdst_GameObject* SectorManager() { return CachedObject(kSectorManager); }
OBJ_tdst_GameObject* Director() { return CachedObject(kDirector); }
OBJ_tdst_GameObject* MissileTemplate() { return CachedObject(kMissile); }
OBJ_tdst_GameObject* Registry() { return CachedObject(kRegistry); }
OBJ_tdst_GameObject* Marker() { return CachedObject(kMarker); }
OBJ_tdst_GameObject* RestoreFaceObject() { return CachedObject(kRestoreFace); }
OBJ_tdst_GameObject* RestoreGoObject() { return CachedObject(kRestoreGo); }
uint32_t ShotSound() { return Cached(kShotSound); }

bool CinematicRunning() {
    int32_t running = 0;
    if (OBJ_tdst_GameObject* global = Global()) Global_fn_bIsCinematicRunning(global, &running);
    return running != 0;
}

void MoveMarker(const MATH_tdst_Vector& p) {
    if (OBJ_tdst_GameObject* marker = Marker()) AI_EvalFunc_OBJPosSet_C(marker, &p);
}

// The block must reach past the whole int: offset 8 needs at least 12 bytes. A GameState with a
// smaller block therefore reads as 0, which callers can't tell from a stored 0.
int32_t GameStateInt(int32_t offset) {
    AI_Instance* state = enemybrain::VarsOf(GameState());
    if (!AI_b_InstanceHasBlock(state, uint32_t(offset) + 4u)) return 0;
    return aivars::Int(state, offset);
}

// A key outside kFunctionKeys gives null, the same answer as for a function her model lacks.
// SetTrack and ChangeCurrentTrack then clear the track, so a forgotten key stops a track without
// any message.
AI_Function* Function(uint32_t key) {
    for (int i = 0; i < kFunctions; ++i)
        if (kFunctionKeys[i] == key) return enemybrain::ModelFunction(Cached(kFirstFunction + i));
    return nullptr;
}

bool ModelIs(const OBJ_tdst_GameObject* o, uint32_t model_key) {
    return LevelObj_bModelIs(o, ModelWord(model_key));
}

bool IsInteraction(OBJ_tdst_GameObject* o) {
    if (!o) return false;
    return ModelIs(o, Nalith_C_Model_SwitchInteraction) || ModelIs(o, Nalith_C_Model_ClimbSpotA) ||
           ModelIs(o, Nalith_C_Model_ClimbSpotB) || AI_EvalFunc_OBJExtFlagsTest_C(o, 1u << 2) != 0;
}

// An out of range slot and a zero word are plain empties and stay silent. A word that is set must
// resolve to a live object whose instance carries the order layout, since callers read order
// variables from the result.
AI_Instance* OrderOf(int32_t slot) {
    if (slot < 0 || slot >= Nalith_C_OrderSlots) return nullptr;
    uint32_t& word = Elem<uint32_t>(Nalith_Data(Nalith_mk_OrderSlot), slot);
    if (word == 0) return nullptr;
    OBJ_tdst_GameObject* o = AI_pst_LiveObject(word);
    AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    if (instance && AI_b_InstanceCarriesLayout(instance, NalithOrder_gst_Layout)) return instance;
    // insert tells whether the word is new, so the report comes once per word and not once per
    // slot. The set is not emptied here, so the same word stays silent for the rest of the run.
    if (Reported().insert(word).second) AI_DiagError("Nalith : order slot holds no order object");
    return nullptr;
}

AI_Instance* CurrentOrder() { return OrderOf(Int(Nalith_mi_CurrentOrder)); }

bool HasGrids() { return AI_EvalFunc_GRIDCountGet_C() > 0; }
// The count is tested first, so the grid is not asked about a point when there are no grids.
// CellAt and CellCentre both rely on this test before their own grid calls.
bool OnGrid(const MATH_tdst_Vector& p) { return HasGrids() && LevelObj_bOnGrid(p); }
int32_t CellAt(const MATH_tdst_Vector& p) { return OnGrid(p) ? AI_EvalFunc_GRIDCellGet_C(&p) : 0; }
MATH_tdst_Vector CellCentre(const MATH_tdst_Vector& p) {
    MATH_tdst_Vector c = p;
    if (OnGrid(p)) AI_EvalFunc_GRIDCellCenterSnap_C(&p, &c);
    return c;
}

int32_t Action() { return AI_EvalFunc_ACTCurrentActionGet_C(Me()); }
void SetAction(int32_t action) { AI_EvalFunc_ACTActionSet_C(Me(), action); }
bool LayerEnded() { return AI_EvalFunc_ANILayerEndFlagGet_C(Me()) != 0; }

MATH_tdst_Vector& PathPoint(int32_t i) { return Elem<MATH_tdst_Vector>(Nalith_Data(Nalith_mv_Path), i); }

// Compares against the running instance's track table. The track index is not checked, so it must
// be a valid one; a key that finds no function gives false, even on an empty track.
bool TrackRuns(int32_t track, uint32_t key) {
    AI_Function* f = Function(key);
    return f && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->apst_Tracks[track] == f;
}

void SetTrack(int32_t track, uint32_t key) {
    if (AI_Function* f = Function(key)) {
        AI_EvalFunc_AITrackSet_C(track, f);
    } else {
        AI_EvalFunc_AITrackClear_C(track);
    }
}

// Acts on the track that is running the caller. A track function that calls this should return
// EndFrame() right after, as the climbing code does.
void ChangeCurrentTrack(uint32_t key) {
    if (AI_Function* f = Function(key)) {
        AI_EvalFunc_AITrackCurChange_C(f);
    } else {
        AI_EvalFunc_AITrackCurClear_C();
    }
}

int32_t EndFrame() {
    if (AI_gpul_CurrentNodeHolder) *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}

void SetSightBanking(const MATH_tdst_Vector& sight, const MATH_tdst_Vector& banking) {
    AI_EvalFunc_OBJSightBankingSet_C(Me(), &sight, &banking);
}

void Say(int32_t line, int32_t mode, float delay, float face) {
    Nalith_fn_StartTalkFace(Me(), face);
    AI_EvalFunc_SNDVoicePlay_C(Me(), Int(Nalith_mi_VoiceBank), line, mode, delay);
}

void PlayerSays(int32_t line, int32_t mode, float delay) {
    if (OBJ_tdst_GameObject* p = Player()) AI_EvalFunc_SNDVoicePlay_C(p, Int(Nalith_mi_VoiceBank), line, mode, delay);
}

void SetBoneObjectFlags(int32_t bone, bool on) {
    OBJ_tdst_GameObject* o = AI_EvalFunc_ANIBoneObjectGet_C(Me(), bone);
    if (!o) return;
    const uint32_t flags = 0x200000u | 0x400000u;
    // The call takes the bits to set and then the bits to clear, so one of the two words is 0 each
    // time and other status bits are left alone.
    AI_EvalFunc_OBJStatusFlagsSet_C(o, on ? flags : 0u, on ? 0u : flags);
}

}  // namespace nalith
