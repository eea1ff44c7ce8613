/*
 * Describes the memory of the title scene's object as data: a table gives each listed variable a
 * name, a byte offset, a type, an element count for arrays and, where needed, a starting value.
 * One exported descriptor joins that table to the buffer size. The offsets come from the header's
 * constants, so code using those constants and this table agree on where a variable lies.
 */
#include "GameScripts/GameFlow/FrontEndLayout.h"

namespace {

using T = AI_LayoutType;
// The integer part carries the -1 that marks an absent page or item; the vector part is unused
// padding for Int entries.
constexpr AI_tdst_LayoutInit kNone{-1, {0.0f, 0.0f, 0.0f}};

// Entries run in ascending offset order, with some gaps. Array entries start 4 bytes before their
// constant, at the header word: ai_MapNames is listed at 0x28, its elements start at 0x2c, and 126
// of 4 bytes end at 0x224, where mf_CodeTime begins. Changing FrontEnd_C_MapCount therefore moves
// everything behind each map array. Float entries put their start value in the vector's first
// component, as the -1.0f of mf_FadeStart.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_ExtrasPage", FrontEnd_mi_ExtrasPage, T::Int, 0, 0, kNone},
    {"mi_PlatformValueA", FrontEnd_mi_PlatformValueA, T::Int},
    {"mi_StartItem", FrontEnd_mi_StartItem, T::Int, 0, 0, kNone},
    {"mi_MainPage", FrontEnd_mi_MainPage, T::Int, 0, 0, kNone},
    {"mi_SlotSelector", FrontEnd_mi_SlotSelector, T::Int, 0, 0, kNone},
    {"mf_FadeStart", FrontEnd_mf_FadeStart, T::Float, 0, 0, {0, {-1.0f, 0.0f, 0.0f}}},
    {"mi_SecondPage", FrontEnd_mi_SecondPage, T::Int, 0, 0, kNone},
    {"mi_CinematicsPage", FrontEnd_mi_CinematicsPage, T::Int, 0, 0, kNone},
    {"mi_Cinematic", FrontEnd_mi_Cinematic, T::Int},
    {"ai_MapNames", FrontEnd_ai_MapNames - 4, T::Int, FrontEnd_C_MapCount, 0, kNone},
    {"mf_CodeTime", FrontEnd_mf_CodeTime, T::Float},
    {"ai_CodeButtons", FrontEnd_ai_CodeButtons - 4, T::Int, 8, 0, kNone},
    {"mi_CodePosition", FrontEnd_mi_CodePosition, T::Int},
    {"mo_NewGameA", FrontEnd_mo_NewGameA, T::Object},
    {"mo_CameraSpot", FrontEnd_mo_CameraSpot, T::Object},
    {"mf_LastInput", FrontEnd_mf_LastInput, T::Float, 0, 0, {0, {-1.0f, 0.0f, 0.0f}}},
    {"mi_LoadMapItem", FrontEnd_mi_LoadMapItem, T::Int, 0, 0, kNone},
    {"mi_FirstLoadMapPage", FrontEnd_mi_FirstLoadMapPage, T::Int, 0, 0, kNone},
    {"ai_MapStarts", FrontEnd_ai_MapStarts - 4, T::Int, FrontEnd_C_MapCount, 0, kNone},
    {"mi_SecondPageItem", FrontEnd_mi_SecondPageItem, T::Int, 0, 0, kNone},
    {"mi_SlotPage", FrontEnd_mi_SlotPage, T::Int, 0, 0, kNone},
    {"mi_SlotVisual", FrontEnd_mi_SlotVisual, T::Int, 0, 0, kNone},
    {"mi_SelectedSlot", FrontEnd_mi_SelectedSlot, T::Int},
    {"mi_ExtrasOpenItem", FrontEnd_mi_ExtrasOpenItem, T::Int, 0, 0, kNone},
    {"mi_ExtrasItem", FrontEnd_mi_ExtrasItem, T::Int, 0, 0, kNone},
    {"mi_PlatformPage", FrontEnd_mi_PlatformPage, T::Int, 0, 0, kNone},
    {"ai_CinematicItems", FrontEnd_ai_CinematicItems - 4, T::Int, 6, 0, kNone},
    {"mi_PlatformItem", FrontEnd_mi_PlatformItem, T::Int, 0, 0, kNone},
    {"mi_InterfacePageItem", FrontEnd_mi_InterfacePageItem, T::Int, 0, 0, kNone},
    {"mi_BlackPage", FrontEnd_mi_BlackPage, T::Int, 0, 0, kNone},
    {"ai_MapKeys", FrontEnd_ai_MapKeys - 4, T::Int, FrontEnd_C_MapCount, 0, kNone},
    {"mi_Effect", FrontEnd_mi_Effect, T::Int, 0, 0, kNone},
    {"mb_Input", FrontEnd_mb_Input, T::Int},
    {"mi_LoadInfo", FrontEnd_mi_LoadInfo, T::Int},
    {"mt_Texts", FrontEnd_mt_Texts, T::Text, 0, 0, {0x0b0041d2, {0.0f, 0.0f, 0.0f}}},
    {"mo_NewGameB", FrontEnd_mo_NewGameB, T::Object},
    {"mi_NewGameItem", FrontEnd_mi_NewGameItem, T::Int, 0, 0, kNone},
    {"mi_CreditsItem", FrontEnd_mi_CreditsItem, T::Int, 0, 0, kNone},
    {"ai_MapItems", FrontEnd_ai_MapItems - 4, T::Int, FrontEnd_C_MapCount, 0, kNone},
    {"mi_StartPage", FrontEnd_mi_StartPage, T::Int, 0, 0, kNone},
    {"mi_LoadGameItem", FrontEnd_mi_LoadGameItem, T::Int, 0, 0, kNone},
    {"mi_OptionsItem", FrontEnd_mi_OptionsItem, T::Int, 0, 0, kNone},
    {"mi_PlatformValueB", FrontEnd_mi_PlatformValueB, T::Int},
};

}  // namespace

// The size must cover the last variable: mi_PlatformValueB at 0x8e4 takes 4 bytes and ends at
// 0x8e8. The header's extern declaration gives this const object external linkage.
const AI_tdst_ModelLayout FrontEnd_gst_Layout = {"FrontEnd", 0, FrontEnd_C_BufferSize, kVars};
