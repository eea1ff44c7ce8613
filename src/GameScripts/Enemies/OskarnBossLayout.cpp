// The boss drone's variable layout. The chances and steps of its reactions
// and its hit points are tunables of the variable set: the values here are
// the ones the sample's drones fight with.

#include "GameScripts/Enemies/OskarnBossLayout.h"

namespace {

using T = AI_LayoutType;

// Makes the start value of a T::Int row: v goes into the whole-number member and the three floats
// stay zero, so Int(40) gives {40, {0, 0, 0}}. The rows below use it for the chances, steps, hit
// points and waypoint index among others; rows without a start value leave the member out. The two
// zeros in front of it are needed because a row is filled by position: the fourth member is the
// array dimension, as the two path rows show, and without the zeros the start value would stand in
// its place.
constexpr AI_tdst_LayoutInit Int(int32_t v) { return {v, {0.0f, 0.0f, 0.0f}}; }
// Makes the start value of a T::Float row: v goes into the first of the three floats and the whole
// number stays 0, so Float(0.5f) gives {0, {0.5, 0, 0}}. The helper has to match the row's type,
// since each fills a different member and leaves the other at zero. The start value of
// mf_WaypointDist2 is large for a reason: the path walk takes a distance greater than the stored
// one as a sign that the waypoint was passed, so with 1.0e9 stored a first squared distance of,
// say, 25 counts as coming closer.
constexpr AI_tdst_LayoutInit Float(float v) { return {0, {v, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mb_AttackWindow", Oskarn_Boss_mb_AttackWindow, T::Int},
    {"mi_CounterChance", Oskarn_Boss_mi_CounterChance, T::Int, 0, 0, Int(40)},
    {"mb_PathActive", Oskarn_Boss_mb_PathActive, T::Int},
    {"mf_WaypointDist2", Oskarn_Boss_mf_WaypointDist2, T::Float, 0, 0, Float(1.0e9f)},
    {"ms_Event", Oskarn_Boss_ms_Event, T::Message},
    {"mv_Sight", Oskarn_Boss_mv_Sight, T::Vector},
    {"mi_ReactionTime", Oskarn_Boss_mi_ReactionTime, T::Int},
    {"mi_ActionKind", Oskarn_Boss_mi_ActionKind, T::Int},
    {"mi_DodgeChance", Oskarn_Boss_mi_DodgeChance, T::Int, 0, 0, Int(40)},
    {"mi_Behaviour", Oskarn_Boss_mi_Behaviour, T::Int},
    {"mf_WaitDelay", Oskarn_Boss_mf_WaitDelay, T::Float},
    {"mb_IsPlayerTarget", Oskarn_Boss_mb_IsPlayerTarget, T::Int},
    {"mi_DodgeCount", Oskarn_Boss_mi_DodgeCount, T::Int},
    {"mi_ParryChance", Oskarn_Boss_mi_ParryChance, T::Int, 0, 0, Int(40)},
    {"mi_PlayerStrength", Oskarn_Boss_mi_PlayerStrength, T::Int},
    {"mi_PathResult", Oskarn_Boss_mi_PathResult, T::Int},
    {"mv_TargetPrevSight", Oskarn_Boss_mv_TargetPrevSight, T::Vector},
    {"mf_StaggerWait", Oskarn_Boss_mf_StaggerWait, T::Float, 0, 0, Float(3.0f)},
    {"mf_StaggerStart", Oskarn_Boss_mf_StaggerStart, T::Float},
    {"mi_GuardDodgeCount", Oskarn_Boss_mi_GuardDodgeCount, T::Int},
    {"mb_PlayerGuarding", Oskarn_Boss_mb_PlayerGuarding, T::Int},
    {"mb_ReactionsEnabled", Oskarn_Boss_mb_ReactionsEnabled, T::Int},
    {"mf_FreeDirTime", Oskarn_Boss_mf_FreeDirTime, T::Float},
    {"mv_MoveDir", Oskarn_Boss_mv_MoveDir, T::Vector},
    {"mf_TimeMark", Oskarn_Boss_mf_TimeMark, T::Float},
    {"mi_WaypointIndex", Oskarn_Boss_mi_WaypointIndex, T::Int, 0, 0, Int(-1)},
    {"mi_ReactionsInWindow", Oskarn_Boss_mi_ReactionsInWindow, T::Int},
    {"mi_SpawnIndex", Oskarn_Boss_mi_SpawnIndex, T::Int},
    {"mb_ReactionUsed", Oskarn_Boss_mb_ReactionUsed, T::Int},
    {"mb_PlayerAttacking", Oskarn_Boss_mb_PlayerAttacking, T::Int},
    {"mv_Destination", Oskarn_Boss_mv_Destination, T::Vector},
    {"mb_HitThisFrame", Oskarn_Boss_mb_HitThisFrame, T::Int},
    {"ms_Order", Oskarn_Boss_ms_Order, T::Message},
    {"mf_GuardSince", Oskarn_Boss_mf_GuardSince, T::Float},
    {"mi_GuardParryCount", Oskarn_Boss_mi_GuardParryCount, T::Int},
    {"mv_TargetSight", Oskarn_Boss_mv_TargetSight, T::Vector},
    {"mv_TargetPos", Oskarn_Boss_mv_TargetPos, T::Vector},
    {"mv_Pos", Oskarn_Boss_mv_Pos, T::Vector},
    {"mi_GuardParryChance", Oskarn_Boss_mi_GuardParryChance, T::Int, 0, 0, Int(40)},
    {"mb_Event", Oskarn_Boss_mb_Event, T::Int},
    {"mb_Order", Oskarn_Boss_mb_Order, T::Int},
    {"mi_FreeDirections", Oskarn_Boss_mi_FreeDirections, T::Int},
    {"mai_PathKeep", Oskarn_Boss_mai_PathKeep, T::Int, Oskarn_Boss_C_PathSize},
    {"mi_PlayerAttackClass", Oskarn_Boss_mi_PlayerAttackClass, T::Int},
    {"mi_ParryCount", Oskarn_Boss_mi_ParryCount, T::Int},
    {"mb_ParryNext", Oskarn_Boss_mb_ParryNext, T::Int},
    {"mi_PathFlags", Oskarn_Boss_mi_PathFlags, T::Int},
    {"mv_TargetMotion", Oskarn_Boss_mv_TargetMotion, T::Vector},
    {"mv_TargetPrevPos", Oskarn_Boss_mv_TargetPrevPos, T::Vector},
    {"mi_CounterCount", Oskarn_Boss_mi_CounterCount, T::Int},
    {"mi_AttackAction", Oskarn_Boss_mi_AttackAction, T::Int},
    {"mb_PlayerDead", Oskarn_Boss_mb_PlayerDead, T::Int},
    {"mi_GuardDodgeChance", Oskarn_Boss_mi_GuardDodgeChance, T::Int, 0, 0, Int(40)},
    {"mv_NavDestination", Oskarn_Boss_mv_NavDestination, T::Vector},
    {"mi_ActionPhase", Oskarn_Boss_mi_ActionPhase, T::Int},
    {"mo_Bone3", Oskarn_Boss_mo_Bone3, T::Object},
    {"mo_Weapon", Oskarn_Boss_mo_Weapon, T::Object},
    {"mi_GuardStep", Oskarn_Boss_mi_GuardStep, T::Int, 0, 0, Int(5)},
    {"mi_CounterStep", Oskarn_Boss_mi_CounterStep, T::Int, 0, 0, Int(5)},
    {"mi_CounterMissStep", Oskarn_Boss_mi_CounterMissStep, T::Int, 0, 0, Int(2)},
    {"mo_WeaponBone", Oskarn_Boss_mo_WeaponBone, T::Object},
    {"mo_Weapon2", Oskarn_Boss_mo_Weapon2, T::Object},
    {"mo_Master", Oskarn_Boss_mo_Master, T::Object},
    {"mi_DodgeStep", Oskarn_Boss_mi_DodgeStep, T::Int, 0, 0, Int(5)},
    {"mb_StartAtOnce", Oskarn_Boss_mb_StartAtOnce, T::Int},
    {"mo_Target", Oskarn_Boss_mo_Target, T::Object},
    {"mo_CombatManager", Oskarn_Boss_mo_CombatManager, T::Object},
    {"mo_Weapon2Bone", Oskarn_Boss_mo_Weapon2Bone, T::Object},
    {"mav_Path", Oskarn_Boss_mav_Path, T::Vector, Oskarn_Boss_C_PathSize},
    {"mi_HitPoints", Oskarn_Boss_mi_HitPoints, T::Int},
    {"mi_HitPointsInit", Oskarn_Boss_mi_HitPointsInit, T::Int, 0, 0, Int(30)},
    {"mi_SecondCount", Oskarn_Boss_mi_SecondCount, T::Int},
    {"mi_SecondCountInit", Oskarn_Boss_mi_SecondCountInit, T::Int},
    {"mi_HitAction", Oskarn_Boss_mi_HitAction, T::Int},
    {"mi_ReactsToAttacks", Oskarn_Boss_mi_ReactsToAttacks, T::Int, 0, 0, Int(1)},
    {"mi_Staggered", Oskarn_Boss_mi_Staggered, T::Int},
    {"mf_ReactTime", Oskarn_Boss_mf_ReactTime, T::Float},
    {"mf_StunTime", Oskarn_Boss_mf_StunTime, T::Float},
    {"mf_StunStep", Oskarn_Boss_mf_StunStep, T::Float, 0, 0, Float(0.5f)},
    {"mf_TauntStunStep", Oskarn_Boss_mf_TauntStunStep, T::Float, 0, 0, Float(0.25f)},
    {"mf_StunAccum", Oskarn_Boss_mf_StunAccum, T::Float},
    {"mi_CreatorParam", Oskarn_Boss_mi_CreatorParam, T::Int},
    {"mi_ReactToRequest", Oskarn_Boss_mi_ReactToRequest, T::Int},
    {"mo_AttachedObject", Oskarn_Boss_mo_AttachedObject, T::Object},
    {"mi_OwnCellValue", Oskarn_Boss_mi_OwnCellValue, T::Int},
};
// clang-format on

}  // namespace

// Ties the model's name and key to the size of its variable block and to the table above. kVars is
// local to this file, so other code reaches the rows through this object, and the header's extern
// declaration is what gives this const object external linkage. A new variable needs an offset in
// the header and a row in kVars, and the size has to cover it: the last row starts at 2004 and
// takes 4 bytes, which gives 2008. An array's row holds the offset of its dimension word, 352 for
// mai_PathKeep, not of its first element.
const AI_tdst_ModelLayout Oskarn_Boss_gst_Layout = {"Oskarn_Boss", Oskarn_Boss_C_Key_Model,
                                                     Oskarn_Boss_C_VarBufferSize, kVars};
