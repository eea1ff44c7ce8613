/*
 * Gives names to the 32-bit keys by which the enemy brain finds its track functions, the objects
 * it talks to and two sounds. Each track constant carries its entry number in the key table as a
 * trailing comment. The tracks stand in more than one list and their entries interleave: 576 is in
 * the first, 577 and 578 in the second, 579 in the first again. Every key is a plain uint32_t, so
 * the compiler does not notice a track key passed where an object or sound key is wanted.
 */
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
// Entry 612 stands here, while 611 and 613 are in the second list. Look through both lists before
// taking an entry as unused.
constexpr uint32_t EnemyBrain_C_Key_trk_Corpse = 0x32001AB9u;         // 612

// ------------------------------------------------------------------
// The action tracks the dispatcher sets on track 3, the engagement track,
// and the tracks the model only switches to (by entry).
constexpr uint32_t EnemyBrain_C_Key_trk_AttackPlay = 0x320007beu;         // 577
constexpr uint32_t EnemyBrain_C_Key_trk_BlockStance = 0x320007bfu;        // 578
constexpr uint32_t EnemyBrain_C_Key_trk_StaggerPlay = 0x320007c1u;        // 580
constexpr uint32_t EnemyBrain_C_Key_trk_StepPlay = 0x320007c2u;           // 581
constexpr uint32_t EnemyBrain_C_Key_trk_ParryWatch = 0x320007c3u;         // 582
constexpr uint32_t EnemyBrain_C_Key_Track583 = 0x320007c4u;               // 583
// A key cannot be worked out from its entry: 583 is 0x320007c4, 584 is 0x320007c6 and 585 is
// 0x320007c8.
constexpr uint32_t EnemyBrain_C_Key_trk_RestPlay = 0x320007c6u;           // 584
constexpr uint32_t EnemyBrain_C_Key_trk_PlayThenRestart = 0x320007c8u;    // 585
constexpr uint32_t EnemyBrain_C_Key_Track586 = 0x320007c9u;               // 586
constexpr uint32_t EnemyBrain_C_Key_trk_AllowDecisions = 0x320007cau;     // 587
constexpr uint32_t EnemyBrain_C_Key_trk_Engage = 0x320007cfu;             // 591
constexpr uint32_t EnemyBrain_C_Key_trk_Fall = 0x320007d0u;               // 592
constexpr uint32_t EnemyBrain_C_Key_Track593 = 0x320007d1u;               // 593
constexpr uint32_t EnemyBrain_C_Key_Track594 = 0x320007d2u;               // 594
constexpr uint32_t EnemyBrain_C_Key_trk_RestWait = 0x320007d3u;           // 595
constexpr uint32_t EnemyBrain_C_Key_Track596 = 0x320007d4u;               // 596
constexpr uint32_t EnemyBrain_C_Key_trk_PlayOnce = 0x32000da7u;           // 602
// The list is in entry order, not in key order: 603 has 0x3200582d, which is above the 0x32001293
// of 604. A binary search by key over this order would fail.
constexpr uint32_t EnemyBrain_C_Key_trk_EngagedSway = 0x3200582du;        // 603
constexpr uint32_t EnemyBrain_C_Key_trk_OnRemoved = 0x32001293u;          // 604
constexpr uint32_t EnemyBrain_C_Key_trk_KnockdownPlay = 0x320012aeu;      // 605
// EnemyBrain_trk_KnockDown is the function of this entry. The name trk_KnockDown below takes its
// value from here, so a change of this key reaches both names.
constexpr uint32_t EnemyBrain_C_Key_Track606 = 0x320012afu;               // 606
constexpr uint32_t EnemyBrain_C_Key_trk_DownEnd = 0x320012b3u;            // 607
constexpr uint32_t EnemyBrain_C_Key_trk_DeathPlay = 0x320012b5u;          // 608
constexpr uint32_t EnemyBrain_C_Key_trk_AllowDecisions2 = 0x320017b8u;    // 609
constexpr uint32_t EnemyBrain_C_Key_trk_PlayThenAction88 = 0x320017f4u;   // 610
constexpr uint32_t EnemyBrain_C_Key_Track611 = 0x320017f5u;               // 611
constexpr uint32_t EnemyBrain_C_Key_trk_TeleportAttack = 0x32001f76u;     // 613
constexpr uint32_t EnemyBrain_C_Key_Track614 = 0x32002799u;               // 614
constexpr uint32_t EnemyBrain_C_Key_Track615 = 0x3200319fu;               // 615
constexpr uint32_t EnemyBrain_C_Key_trk_SyncBodyState = 0x32003477u;      // 616

// ------------------------------------------------------------------
constexpr uint32_t EnemyBrain_C_Key_trk_Register = 0x320007ccu;           // 588

// Objects.
constexpr uint32_t EnemyBrain_C_Obj_ActorDirector = 0x08002717u;
constexpr uint32_t EnemyBrain_C_Obj_Global = 0x4E000254u;
constexpr uint32_t EnemyBrain_C_Obj_VcrManager = 0x0A000411u;
constexpr uint32_t EnemyBrain_C_Obj_CombatCamera = 0xCC000403u;
// Its top byte is 0x32, as in the track keys, so the top byte alone does not tell an object from a
// track.
constexpr uint32_t EnemyBrain_C_Obj_PadRumbleManager = 0x320031FAu;
constexpr uint32_t EnemyBrain_C_Obj_Player = 0xcc000431u;
// The teleport attack's sound.
constexpr uint32_t EnemyBrain_C_Snd_Teleport = 0xf00500c7u;
// ------------------------------------------------------------------ teleport, knock-down and slice death
// The knock-down and slice-death tracks by name.
constexpr uint32_t EnemyBrain_C_Key_trk_KnockDown = EnemyBrain_C_Key_Track606;
// Equal to Track611 by definition, so the two names cannot both be case labels in one switch. The
// same holds for trk_KnockDown and Track606.
constexpr uint32_t EnemyBrain_C_Key_trk_SliceDeath = EnemyBrain_C_Key_Track611;
// The slice death's sound.
constexpr uint32_t EnemyBrain_C_Snd_Slice = 0xf0030108u;
