#pragma once
// What the DrellGriffin's compiled units share: the objects and functions
// it names by key (one cache, refreshed after every world load) and the
// check that the running instance is a griffin's. Only for its own files.

#include <cstdint>

#include "GameScripts/Enemies/DrellGriffin.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"

namespace drellgriffin {

using namespace enemybrain;

constexpr int32_t kEnd = AI_C_CodeCompiledEnd;

enum Key : int {
    kPlayer,
    kDirector,
    kActorManager,
    kGlobal,
    kRegistered,
    kTrkInit,
    kTrkWatch16,
    kTrkWindAttack,
    kWeapon0,
    kKeyCount = kWeapon0 + DrellGriffin_C_Weapons
};
// The cached word of a constant (refreshed when a world has loaded since).
uint32_t Cached(Key k);
OBJ_tdst_GameObject* CachedObject(Key k);
// A function constant, when it is one of the running model's functions.
AI_Function* CachedFunction(Key k);

// True when the running instance has a griffin's block; every procedure
// asks first and refreshes the cache.
bool Enter();
// True when the object runs the griffin's model (its model holds the
// griffin's set-up track).
bool IsGriffin(OBJ_tdst_GameObject* o);

inline OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
inline OBJ_tdst_GameObject* Live(uint32_t reference) { return AI_pst_LiveObject(reference); }

}  // namespace drellgriffin
