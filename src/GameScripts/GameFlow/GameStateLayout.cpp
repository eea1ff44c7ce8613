#include "GameScripts/GameFlow/GameStateLayout.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_EquipmentWord", GameState_mi_EquipmentWord, T::Int},
    {"mi_UpgradeFlags", GameState_mi_UpgradeFlags, T::Int},
    {"mb_DebugKeys", GameState_mb_DebugKeys, T::Int},
    {"mk_CheckpointMap", GameState_mk_CheckpointMap, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mk_CurrentMap", GameState_mk_CurrentMap, T::Int},
    {"mi_ActorManagerPresent", GameState_mi_ActorManagerPresent, T::Int},
    {"mb_DirectorBusy", GameState_mb_DirectorBusy, T::Int},
    {"mb_LifeRegeneration", GameState_mb_LifeRegeneration, T::Int},
};

}  // namespace

const AI_tdst_ModelLayout GameState_gst_Layout = {"GameState", 0, GameState_mb_LifeRegeneration + 4, kVars};
