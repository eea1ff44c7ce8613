// The DrellBird's variable layout.

#include "GameScripts/Enemies/DrellBirdLayout.h"

namespace {

using T = AI_LayoutType;

// Describes the DrellBird's variables to the AI library as a table of name, byte offset and type,
// which the layout object at the end ties to the model key and buffer size. Offsets and slot
// counts come from the header, so the table and the accessors that use the same constants cannot
// drift apart. Array rows also carry their slot count, 6 for the wounds and 3 for the hit objects.
// kOne is the initial value for mf_TimeFactor alone: vSteer multiplies its pull by that factor, so
// a start at 0 would leave the bird unable to change its velocity.
constexpr AI_tdst_LayoutInit kOne{0, {1.0f, 0.0f, 0.0f}};

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"maf_WoundTimes", DrellBird_maf_WoundTimes, T::Float, DrellBird_C_WoundSlots},
    {"mf_IdleDuration", DrellBird_mf_IdleDuration, T::Float},
    {"mf_HoverTime", DrellBird_mf_HoverTime, T::Float},
    {"mv_PreviousVelocity", DrellBird_mv_PreviousVelocity, T::Vector},
    {"mi_PerchActionB", DrellBird_mi_PerchActionB, T::Int},
    {"mo_Spawner", DrellBird_mo_Spawner, T::Object},
    {"mo_Anchor", DrellBird_mo_Anchor, T::Object},
    {"mi_PerchActionC", DrellBird_mi_PerchActionC, T::Int},
    {"mf_IdleStartTime", DrellBird_mf_IdleStartTime, T::Float},
    {"mf_SlowStartTime", DrellBird_mf_SlowStartTime, T::Float},
    {"mi_State", DrellBird_mi_State, T::Int},
    {"mf_Life", DrellBird_mf_Life, T::Float},
    {"mf_Duration", DrellBird_mf_Duration, T::Float},
    {"mo_SpawnWaypoint", DrellBird_mo_SpawnWaypoint, T::Object},
    {"mf_AttackInterval", DrellBird_mf_AttackInterval, T::Float},
    {"mf_HeightOffset", DrellBird_mf_HeightOffset, T::Float},
    {"mv_Velocity", DrellBird_mv_Velocity, T::Vector},
    {"mf_ChargeSpeed", DrellBird_mf_ChargeSpeed, T::Float},
    {"mi_PerchActionA", DrellBird_mi_PerchActionA, T::Int},
    {"mi_Arrived", DrellBird_mi_Arrived, T::Int},
    {"mai_WoundStates", DrellBird_mai_WoundStates, T::Int, DrellBird_C_WoundSlots},
    {"mf_TimeFactor", DrellBird_mf_TimeFactor, T::Float, 0, 0, kOne},
    {"mf_ApproachStart", DrellBird_mf_ApproachStart, T::Float},
    {"mf_ArrivalTime", DrellBird_mf_ArrivalTime, T::Float},
    {"mv_Target", DrellBird_mv_Target, T::Vector},
    {"mf_BankAngle", DrellBird_mf_BankAngle, T::Float},
    {"mi_HurtMode", DrellBird_mi_HurtMode, T::Int},
    {"mi_StateCode", DrellBird_mi_StateCode, T::Int},
    {"mi_RetrieveRequested", DrellBird_mi_RetrieveRequested, T::Int},
    {"mf_RestMin", DrellBird_mf_RestMin, T::Float},
    {"mf_RestMax", DrellBird_mf_RestMax, T::Float},
    {"mf_MinSpeed", DrellBird_mf_MinSpeed, T::Float},
    {"mf_MaxSpeed", DrellBird_mf_MaxSpeed, T::Float},
    {"mo_RemainsTemplate", DrellBird_mo_RemainsTemplate, T::Object},
    {"mf_SteerMaxSpeed", DrellBird_mf_SteerMaxSpeed, T::Float},
    {"mf_SteerSlowDistance", DrellBird_mf_SteerSlowDistance, T::Float},
    {"mf_SteerMinSpeed", DrellBird_mf_SteerMinSpeed, T::Float},
    {"mi_Alerted", DrellBird_mi_Alerted, T::Int},
    {"mf_PatrolStart", DrellBird_mf_PatrolStart, T::Float},
    {"mf_LifeMax", DrellBird_mf_LifeMax, T::Float},
    {"mi_PerchCount", DrellBird_mi_PerchCount, T::Int},
    {"mi_PerchSide", DrellBird_mi_PerchSide, T::Int},
    {"mf_FlapFrequency", DrellBird_mf_FlapFrequency, T::Float},
    {"mi_HitCount", DrellBird_mi_HitCount, T::Int},
    {"mao_HitObjects", DrellBird_mao_HitObjects, T::Object, DrellBird_C_HitSlots},
    {"mi_Flags", DrellBird_mi_Flags, T::Int},
    {"mf_FallStartTime", DrellBird_mf_FallStartTime, T::Float},
    {"mf_HoverDuration", DrellBird_mf_HoverDuration, T::Float},
    {"mo_Network", DrellBird_mo_Network, T::Object},
    {"mo_HitEffect", DrellBird_mo_HitEffect, T::Object},
    {"mo_ParryEffect", DrellBird_mo_ParryEffect, T::Object},
    {"mf_MinHurtPause", DrellBird_mf_MinHurtPause, T::Float},
    {"mo_PerchNeighbour", DrellBird_mo_PerchNeighbour, T::Object},
    {"mv_Position", DrellBird_mv_Position, T::Vector},
    {"mf_MaxHurtPause", DrellBird_mf_MaxHurtPause, T::Float},
    {"mb_Registered", DrellBird_mb_Registered, T::Int},
    {"mv_Sight", DrellBird_mv_Sight, T::Vector},
    {"mo_Pelvis", DrellBird_mo_Pelvis, T::Object},
    {"mb_InActorManager", DrellBird_mb_InActorManager, T::Int},
    {"mi_HitValue", DrellBird_mi_HitValue, T::Int},
    {"mb_DescentOnDeath", DrellBird_mb_DescentOnDeath, T::Int},
    {"mo_AttackAnchor", DrellBird_mo_AttackAnchor, T::Object},
    {"mo_Bone30", DrellBird_mo_Bone30, T::Object},
};
// clang-format on

}  // namespace

// The table above is private to this file, so other code reaches it through this object. A const
// object at namespace scope is local to its file by default; the extern declaration in the header
// is what makes this one visible elsewhere, so that include must stay. A new variable needs an
// offset in the header and a row in the table, and the buffer size must still cover it: the last
// row starts at 412 and takes 4 bytes, which gives exactly 416.
const AI_tdst_ModelLayout DrellBird_gst_Layout = {"DrellBird", DrellBird_C_ModelKey, DrellBird_C_VarBufferSize, kVars};
