#pragma once
// The enemy brain's order tracks (track 4): the combat entry of order code
// 3, which takes its target from the order and hands track 2 to the combat
// loop; the navigation order of code 1, which walks the enemy to its next
// node on the engagement track; and the re-engagement of code 2, which
// places the enemy about its target and hands track 2 to the approach loop.
// Each waits until the running action may be left.

#include <cstdint>

int32_t EnemyBrain_trk_EnterCombat();      // 598
int32_t EnemyBrain_trk_FollowNavOrder();   // 599
int32_t EnemyBrain_trk_ReEngage();         // 600
