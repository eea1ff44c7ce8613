/*
 * Lays out the start-up object's variable buffer as a constant table of names, offsets, types and
 * initial values. The exported layout ties that table to the model's name and the size of the
 * buffer.
 */
#include "GameScripts/GameFlow/StartUpLayout.h"

namespace {

using T = AI_LayoutType;
// Initial value -1 marks a slot, action or condition that has not been built yet.
constexpr AI_tdst_LayoutInit kNone{-1, {0.0f, 0.0f, 0.0f}};

// An array's offset is the word before its first element: ai_Toggles starts at 0x3c - 4 = 0x38.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Page", StartUp_mi_Page, T::Int, 0, 0, kNone},
    {"mi_MoveSound", StartUp_mi_MoveSound, T::Int, 0, 0, kNone},
    {"mi_ToggleCount", StartUp_mi_ToggleCount, T::Int},
    {"mi_LastItem", StartUp_mi_LastItem, T::Int, 0, 0, kNone},
    {"mi_LastVisual", StartUp_mi_LastVisual, T::Int, 0, 0, kNone},
    {"mv_TextOffset", StartUp_mv_TextOffset, T::Vector},
    {"mi_TextSlot", StartUp_mi_TextSlot, T::Int},
    {"mi_SelectSound", StartUp_mi_SelectSound, T::Int, 0, 0, kNone},
    {"mi_TitleStyle", StartUp_mi_TitleStyle, T::Int},
    {"mi_MovieStep", StartUp_mi_MovieStep, T::Int},
    {"ai_Toggles", StartUp_ai_Toggles - 4, T::Int, 10, 0, kNone},
    {"ai_Conditions", StartUp_mi_SelectCondition - 4, T::Int, 12, 0, kNone},
    {"mf_Spacing", StartUp_mf_Spacing, T::Float},
    {"mt_Texts", StartUp_mt_Texts, T::Text, 0, 0, {0x0b00461d, {0.0f, 0.0f, 0.0f}}},
    {"mv_TextPosition", StartUp_mv_TextPosition, T::Vector},
    {"mi_TextFlags", StartUp_mi_TextFlags, T::Int},
};

}  // namespace

const AI_tdst_ModelLayout StartUp_gst_Layout = {"StartUp", 0, StartUp_C_BufferSize, kVars};
