#pragma once
// Keys the enemy brain's compiled code resolves: its track functions by
// entry, and the objects it talks to.

#include <cstdint>

// Track functions (entry in the key table).
constexpr uint32_t EnemyBrain_C_Key_trk_Messages = 0x320007BDu;       // 576
constexpr uint32_t EnemyBrain_C_Key_trk_Combat = 0x320007C0u;         // 579
constexpr uint32_t EnemyBrain_C_Key_trk_Init = 0x320007CDu;           // 589
constexpr uint32_t EnemyBrain_C_Key_trk_Wait = 0x320007CEu;           // 590
constexpr uint32_t EnemyBrain_C_Key_trk_Approach = 0x320007D5u;       // 597
constexpr uint32_t EnemyBrain_C_Key_trk_EnterCombat = 0x320007D6u;    // 598
constexpr uint32_t EnemyBrain_C_Key_trk_FollowNavOrder = 0x320007D8u; // 599
constexpr uint32_t EnemyBrain_C_Key_trk_ReEngage = 0x320007D9u;       // 600
constexpr uint32_t EnemyBrain_C_Key_trk_Corpse = 0x32001AB9u;         // 612

// Objects.
constexpr uint32_t EnemyBrain_C_Obj_ActorDirector = 0x08002717u;
constexpr uint32_t EnemyBrain_C_Obj_Global = 0x4E000254u;
constexpr uint32_t EnemyBrain_C_Obj_VcrManager = 0x0A000411u;
constexpr uint32_t EnemyBrain_C_Obj_CombatCamera = 0xCC000403u;
constexpr uint32_t EnemyBrain_C_Obj_PadRumbleManager = 0x320031FAu;
