#pragma once
// Short tracks that finish a passing state and hand the hero on: the
// recovery from a melee hurt, the mount onto a column, the timed turn off a
// column or rope; and the walk-to trigger's wait until he is free to act.

#include <cstdint>

int32_t Tarvo_trk_HurtRecover();
int32_t Tarvo_trk_ColumnMount();
int32_t Tarvo_trk_TimedTurn();
// Runs on the trigger object (its variable +4 names whom to tell).
int32_t WalkToTrigger_trk_NotifyWhenFree();

constexpr int32_t WalkToTrigger_mo_NotifyTarget = 4;
