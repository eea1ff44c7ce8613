#pragma once
// What the in-game menus' source files share: the interface object's
// variables, its cached references and the script menu manager. Main thread
// only.

#include <cstdint>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"

class ScriptMenuManager;

namespace menus {

enum RefId : int {
    kRefGameState,
    kRefGlobal,
    kRefInterface,
    kRefCamera,
    kRefDirector,
    kRefBoxOwner,
    kRefPlayer,
    kRefWatchPause,
    kRefMessages,
    kRefSuspended,
    kRefWaitSaveResult,
    kRefOpenSaveSlots,
    kRefWatchSaveSlots,
    kRefFadeOutAndResume,
    kRefFadeInPauseMenu,
    kRefFadeInRestartMenu,
    kRefCycleMessageBoxes,
    kRefCount
};

// Refreshed on a world load; every procedure and track asks before it reads.
void Refresh();
uint32_t Value(RefId r);
OBJ_tdst_GameObject* Object(RefId r);
AI_Function* Function(RefId r);

// The interface object's instance, null when it lacks the model's block.
AI_Instance* Self(OBJ_tdst_GameObject* o);
using aivars::Float;
using aivars::Int;
using aivars::Ref;
inline int32_t& Elem(AI_Instance* self, int32_t first, int32_t i) { return Int(self, first + 4 * i); }
inline AI_TextRef& Text(AI_Instance* self, int32_t offset) { return aivars::Var<AI_TextRef>(self, offset); }
// A text reference `add` entries further on.
inline AI_TextRef Plus(const AI_TextRef& r, int32_t add) { return {r.ul_Key, r.ul_Index + uint32_t(add)}; }

// A word of the game state, null without one.
int32_t* GameStateWord(int32_t offset);

// The manager, null outside the engine's life.
ScriptMenuManager* Manager();
uint32_t Owner(OBJ_tdst_GameObject* o);

constexpr int32_t kMusicFamily = 0;
constexpr int32_t kVoiceFamily = 1;
constexpr int32_t kEffectFamily = 2;
constexpr uint32_t kCloseSound = 0xF0070073u;

// Creates or resets the white screen fade (effect 14) on the object.
void WhiteFade(OBJ_tdst_GameObject* me, float in, float hold, float out);

}  // namespace menus
