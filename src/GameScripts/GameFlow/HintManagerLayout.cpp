/*
 * Describes the variables of the hint manager as data: a table gives each one a name, a constant
 * that places it, a type and, where needed, an array size and a starting value, and one exported
 * layout record ties the table to the manager's name and buffer size. No code runs here beyond
 * setting up these constants. The starting values matter most, since they put the manager in the
 * state where no hint is requested, posted or shown.
 */
#include "GameScripts/GameFlow/HintManagerLayout.h"

namespace {

using T = AI_LayoutType;
// One value serves two types: the leading -1 is for Int variables such as mi_Shown, the -1.0f for
// Float ones such as mf_ShowStart. Zero could not mean "none" for a hint number, because hint 0 is
// a real hint.
constexpr AI_tdst_LayoutInit kNone{-1, {-1.0f, 0.0f, 0.0f}};
// A text reference with the file key -1 is the empty text.
constexpr AI_tdst_LayoutInit kNoText{-1, {0.0f, 0.0f, 0.0f}};

// A row that stops after the type leaves array size and starting value to their defaults, so a
// variable whose idle value is not the default needs its initialiser written out, as mi_Posted
// does with kNone. mb_GlobalHints is the only flag here that starts at 1. Equal priorities are
// normal: two hints both left at 10 tie, and the one posted first in the frame stays.
const AI_tdst_LayoutVar kVars[] = {
    {"mf_ShowStart", HintManager_mf_ShowStart, T::Float, 0, 0, kNone},
    {"mb_Timer18", HintManager_mb_Timer18, T::Int},
    {"mt_Hint0", HintManager_mt_Hint0, T::Text, 0, 0, kNoText},
    {"mb_Action523Last", HintManager_mb_Action523Last, T::Int},
    {"mt_Hint9", HintManager_mt_Hint9, T::Text, 0, 0, kNoText},
    {"mt_Hint26", HintManager_mt_Hint26, T::Text, 0, 0, kNoText},
    {"mi_HitEdges", HintManager_mi_HitEdges, T::Int},
    {"mi_Shown", HintManager_mi_Shown, T::Int, 0, 0, kNone},
    {"mt_Hint84", HintManager_mt_Hint84, T::Text, 0, 0, kNoText},
    {"mt_Hint23", HintManager_mt_Hint23, T::Text, 0, 0, kNoText},
    // Hints the priority writer leaves alone keep this one.
    {"ma_Priority", HintManager_ma_Priority, T::Int, HintManager_C_NbHints, 0, {10, {0.0f, 0.0f, 0.0f}}},
    {"mb_Timer16", HintManager_mb_Timer16, T::Int},
    {"mi_Hint17StateC", HintManager_mi_Hint17StateC, T::Int},
    {"mi_DodgeEdges", HintManager_mi_DodgeEdges, T::Int},
    {"mt_Hint85", HintManager_mt_Hint85, T::Text, 0, 0, kNoText},
    {"mb_BlockHints", HintManager_mb_BlockHints, T::Int},
    {"mt_Hint24", HintManager_mt_Hint24, T::Text, 0, 0, kNoText},
    {"mt_Hint6", HintManager_mt_Hint6, T::Text, 0, 0, kNoText},
    {"mb_FightBegun", HintManager_mb_FightBegun, T::Int},
    {"mf_TimerStart", HintManager_mf_TimerStart, T::Float, 0, 0, kNone},
    {"mi_Hint7State", HintManager_mi_Hint7State, T::Int},
    {"mb_Hint85Done", HintManager_mb_Hint85Done, T::Int},
    {"mb_Alternate", HintManager_mb_Alternate, T::Int},
    {"mt_Shown", HintManager_mt_Shown, T::Text, 0, 0, kNoText},
    {"mi_AlertAnswer", HintManager_mi_AlertAnswer, T::Int, 0, 0, kNone},
    {"mf_AlertLevel", HintManager_mf_AlertLevel, T::Float},
    {"mb_DodgeLast", HintManager_mb_DodgeLast, T::Int},
    {"mi_Action521Count", HintManager_mi_Action521Count, T::Int},
    {"mt_Hint8", HintManager_mt_Hint8, T::Text, 0, 0, kNoText},
    {"mb_Hint84Posted", HintManager_mb_Hint84Posted, T::Int},
    {"mi_Posted", HintManager_mi_Posted, T::Int, 0, 0, kNone},
    {"mt_Hint25", HintManager_mt_Hint25, T::Text, 0, 0, kNoText},
    {"mt_Hint16", HintManager_mt_Hint16, T::Text, 0, 0, kNoText},
    {"mi_CombatAnswer", HintManager_mi_CombatAnswer, T::Int, 0, 0, kNone},
    {"mf_AlertStart", HintManager_mf_AlertStart, T::Float, 0, 0, kNone},
    {"mb_Timer24", HintManager_mb_Timer24, T::Int},
    {"mb_Timer25", HintManager_mb_Timer25, T::Int},
    {"mb_Hint17Posted", HintManager_mb_Hint17Posted, T::Int},
    {"mi_Action523Count", HintManager_mi_Action523Count, T::Int},
    {"mi_LastAlert", HintManager_mi_LastAlert, T::Int, 0, 0, kNone},
    {"mt_Hint17", HintManager_mt_Hint17, T::Text, 0, 0, kNoText},
    {"mt_Hint15", HintManager_mt_Hint15, T::Text, 0, 0, kNoText},
    {"mf_SecondLimit", HintManager_mf_SecondLimit, T::Float, 0, 0, kNone},
    {"mb_Timer23", HintManager_mb_Timer23, T::Int},
    {"mb_Timer85", HintManager_mb_Timer85, T::Int},
    {"mt_Posted", HintManager_mt_Posted, T::Text, 0, 0, kNoText},
    {"mf_FadeLevel", HintManager_mf_FadeLevel, T::Float},
    {"mt_Hint7", HintManager_mt_Hint7, T::Text, 0, 0, kNoText},
    {"mf_Duration", HintManager_mf_Duration, T::Float, 0, 0, kNone},
    {"mi_LastCombat", HintManager_mi_LastCombat, T::Int, 0, 0, kNone},
    {"mb_HitLast", HintManager_mb_HitLast, T::Int},
    {"mb_Action521Last", HintManager_mb_Action521Last, T::Int},
    {"mt_Hint4", HintManager_mt_Hint4, T::Text, 0, 0, kNoText},
    {"mt_Hint18", HintManager_mt_Hint18, T::Text, 0, 0, kNoText},
    {"mi_Requested", HintManager_mi_Requested, T::Int, 0, 0, kNone},
    {"mb_Hint84Done", HintManager_mb_Hint84Done, T::Int},
    {"mb_Hint15Armed", HintManager_mb_Hint15Armed, T::Int},
    {"mb_GlobalHints", HintManager_mb_GlobalHints, T::Int, 0, 0, {1, {0.0f, 0.0f, 0.0f}}},
};

}  // namespace

// The row count is not written here, so a new variable needs its row in kVars and room within
// HintManager_C_BufferSize. A const object at namespace scope is private to its source file unless
// an extern declaration comes first, so other files can link to this one only through such a
// declaration in the included header.
const AI_tdst_ModelLayout HintManager_gst_Layout = {"HintManager", 0, HintManager_C_BufferSize, kVars};
