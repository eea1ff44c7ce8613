// The spawner's variable layout.

#include "GameScripts/Director/SpawnerLayout.h"

namespace {

using T = AI_LayoutType;

// Starting value of the two event words, mi_EndEvent and mi_TwoThirdsEvent, which so begin at -1
// while the other rows of the table name no starting value. Both are Int variables, so the -1 is
// the part that counts and the three floats stay zero.
constexpr AI_tdst_LayoutInit kMinusOne{-1, {0.0f, 0.0f, 0.0f}};

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_PathBusy", Spawner_mi_PathBusy, T::Int},
    {"mi_Alive", Spawner_mi_Alive, T::Int},
    {"mi_SavedActivity", Spawner_mi_SavedActivity, T::Int},
    {"mi_Running", Spawner_mi_Running, T::Int},
    {"mi_Restart", Spawner_mi_Restart, T::Int},
    {"mi_PathState", Spawner_mi_PathState, T::Int},
    {"mf_DelayStart", Spawner_mf_DelayStart, T::Float},
    {"mi_Killed", Spawner_mi_Killed, T::Int},
    {"mi_Next", Spawner_mi_Next, T::Int},
    {"mi_Activity", Spawner_mi_Activity, T::Int},
    {"mf_ChildValue", Spawner_mf_ChildValue, T::Float},
    {"maf_Delays", Spawner_maf_Delays, T::Float, Spawner_C_Templates},
    {"mak_Alternates", Spawner_mak_Alternates, T::Object, Spawner_C_Alternates},
    {"mak_Notices", Spawner_mak_Notices, T::Object, Spawner_C_Notices},
    {"mi_Total", Spawner_mi_Total, T::Int},
    {"maf_PathFrequency", Spawner_maf_PathFrequency, T::Float, Spawner_C_PathEntrances},
    {"maf_AlternateUse", Spawner_maf_AlternateUse, T::Float, Spawner_C_Alternates},
    {"mi_EndEvent", Spawner_mi_EndEvent, T::Int, 0, 0, kMinusOne},
    {"mi_TwoThirdsEvent", Spawner_mi_TwoThirdsEvent, T::Int, 0, 0, kMinusOne},
    {"mak_Children", Spawner_mak_Children, T::Object, Spawner_C_Templates},
    {"mi_MostAlive", Spawner_mi_MostAlive, T::Int},
    {"mak_SecondRefs", Spawner_mak_SecondRefs, T::Object, Spawner_C_Templates},
    {"mai_Rules", Spawner_mai_Rules, T::Int, Spawner_C_Templates},
    {"mf_BrainValueA", Spawner_mf_BrainValueA, T::Float},
    {"mai_PathParam", Spawner_mai_PathParam, T::Int, Spawner_C_PathEntrances},
    {"mi_AlternateCount", Spawner_mi_AlternateCount, T::Int},
    {"maf_ChildLife", Spawner_maf_ChildLife, T::Float, Spawner_C_Templates},
    {"mak_SpawnPoints", Spawner_mak_SpawnPoints, T::Object, Spawner_C_Templates},
    {"mi_Id", Spawner_mi_Id, T::Int},
    {"mf_BrainValueB", Spawner_mf_BrainValueB, T::Float},
    {"mak_Templates", Spawner_mak_Templates, T::Object, Spawner_C_Templates},
    {"mi_Stopped", Spawner_mi_Stopped, T::Int},
    {"mf_StartTime", Spawner_mf_StartTime, T::Float},
    {"mai_PathValue", Spawner_mai_PathValue, T::Int, Spawner_C_PathEntrances},
    {"maf_NoticeDelay", Spawner_maf_NoticeDelay, T::Float, Spawner_C_Notices},
    {"mai_PathMessageParam", Spawner_mai_PathMessageParam, T::Int, Spawner_C_PathEntrances},
    {"mai_NoticeKind", Spawner_mai_NoticeKind, T::Int, Spawner_C_Notices},
    {"mai_PathPoint", Spawner_mai_PathPoint, T::Int, Spawner_C_PathEntrances},
    {"mi_StartAtOnce", Spawner_mi_StartAtOnce, T::Int},
    {"mk_Path", Spawner_mk_Path, T::Object},
    {"mi_SpawnPointCount", Spawner_mi_SpawnPointCount, T::Int},
    {"mi_FightEndCue", Spawner_mi_FightEndCue, T::Int},
    {"mk_Parent", Spawner_mk_Parent, T::Object},
    {"mi_LateFirst", Spawner_mi_LateFirst, T::Int},
};
// clang-format on

}  // namespace

// Row order in the table is free, since each row carries its own offset: mi_AlternateCount stands
// in the middle of the table but lies last in the block, at 0x618. Its 4 bytes end at 0x61c, the
// buffer size, so a variable placed after it needs a larger size. An array takes 4 bytes more than
// its elements: mak_Alternates at 0x0d4 has 10 places, its last element is at 0x0fc and ends at
// 0x100, just where mak_Notices begins. Adding a place there would overlap the neighbour.
const AI_tdst_ModelLayout Spawner_gst_Layout = {"Spawner", 0, Spawner_C_VarBufferSize, kVars};
