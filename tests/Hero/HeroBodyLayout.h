#pragma once
// Test models beside the hero: objects of the enemy brain's two model keys,
// and of another model, and an equipment source.

#include "GameScripts/AIlayout.h"
#include "fixtures/ScriptModelFixture.h"

namespace herobody {

using T = AI_LayoutType;
inline const AI_tdst_LayoutVar kMarkVars[] = {{"mi_Mark", 0, T::Int}};
inline const AI_tdst_ModelLayout kBrainNew = {"BrainNew", 0x320007AFu, 4, kMarkVars};
inline const AI_tdst_ModelLayout kBrainOld = {"BrainOld", 0x0800146Eu, 4, kMarkVars};
inline const AI_tdst_ModelLayout kOther = {"Other", 0x0B1A00FFu, 4, kMarkVars};
// An equipment source: ten words read by index.
inline const AI_tdst_LayoutVar kOutfitVars[] = {
    {"mi_W0", 0, T::Int},  {"mo_W1", 4, T::Object},  {"mo_W2", 8, T::Object},  {"mo_W3", 12, T::Object},
    {"mo_W4", 16, T::Object}, {"mo_W5", 20, T::Object}, {"mo_W6", 24, T::Object}, {"mi_W7", 28, T::Int},
    {"mo_W8", 32, T::Object}, {"mo_W9", 36, T::Object},
};
inline const AI_tdst_ModelLayout kOutfit = {"Outfit", 0x0B1A00FEu, 40, kOutfitVars};
inline const AI_tdst_ModelLayout* const kTestLayouts[] = {&kBrainNew, &kBrainOld, &kOther, &kOutfit, nullptr};

}  // namespace herobody
