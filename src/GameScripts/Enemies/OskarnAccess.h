#pragma once
// What the antagonist's compiled units share: his variables in the running
// instance, the objects and tracks he binds by key, his voice lines, the
// rewind lock and the small action tests. Inline code and the reference
// cache (OskarnStates.cpp), in a namespace of its own; main thread only.

#include <cstdint>

#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/OskarnLayout.h"

struct OBJ_tdst_GameObject;

namespace oskarn {

using enemybrain::Float;
using enemybrain::Int;
using enemybrain::Ref;
using enemybrain::Vec;

// Keys resolved once per world load.
enum Bound : int {
    kDirector,
    kVcr,
    kActorManager,
    kPartner,
    kShield,
    kWeapon2,
    kBladeTemplate,
    kPartnerWeapon,
    kFnMessages,
    kFnDefeat,
    kFnFrame,
    kFnIntro,
    kFnState1,
    kFnState2,
    kFnState3,
    kFnState4,
    kFnPhase5,
    kFnPhase6,
    kFnReact,
    kBoundCount
};
// The word a key resolved to (after refreshing the cache).
uint32_t Bound(int which);
inline OBJ_tdst_GameObject* BoundObject(int which) { return AI_pst_LiveObject(Bound(which)); }

// The running instance is the antagonist's (its block is large enough).
inline bool Mine() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Oskarn_C_VarBufferSize); }
inline OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
// A kept object variable's object, null when it is empty or gone.
inline OBJ_tdst_GameObject* Obj(int32_t offset) { return AI_pst_LiveObject(Ref(offset)); }

// Puts one of his bound functions on a track (nothing when it is not his).
void SetTrack(int track, int function);
// Plays a voice line of his bank on the speaker (nothing without one).
void Say(OBJ_tdst_GameObject* speaker, int32_t line, int32_t mode, float delay);
bool QueueEmpty();
// His current animation layer has ended.
bool LayerEnd();
void Act(int32_t action);
// The rewind lock raised to the seconds unless an action blocks it.
void Lock(float seconds);
// The diagnostic report of a phase track run in another state.
void ReportWrongState();

}  // namespace oskarn
