#pragma once
// What the title scene's two source files share: its cached references and
// variable access. Main thread only.

#include <cstdint>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/GameFlow/FrontEndLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"

namespace frontend {

enum RefId : int {
    kRefGameState,
    kRefGlobal,
    kRefInterface,
    kRefCamera,
    kRefManager,
    kRefMessages,
    kRefFadeIn,
    kRefWatchIdle,
    kRefRefreshSaveSlots,
    kRefWaitLoad,
    kRefCount
};

void Refresh();
OBJ_tdst_GameObject* Object(RefId r);
AI_Function* Function(RefId r);
// The front end's instance, null when it lacks the model's block.
AI_Instance* Self(OBJ_tdst_GameObject* o);
// The interface object's instance (the page builder), null without one.
AI_Instance* Interface();
int32_t* GameStateWord(int32_t offset);

using aivars::Float;
using aivars::Int;
inline int32_t& Elem(AI_Instance* self, int32_t first, int32_t i) { return Int(self, first + 4 * i); }
inline AI_TextRef& Text(AI_Instance* self, int32_t offset) { return aivars::Var<AI_TextRef>(self, offset); }
inline AI_TextRef Plus(const AI_TextRef& r, int32_t add) { return {r.ul_Key, r.ul_Index + uint32_t(add)}; }

constexpr uint32_t kMoveSound = 0xF00E0006u;
constexpr uint32_t kSelectSound = 0xF00E0005u;

}  // namespace frontend
