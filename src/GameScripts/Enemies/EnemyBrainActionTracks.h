#pragma once
// The enemy's action tracks: the short track functions that the dispatcher
// puts on track 3, one per kind of action. Each watches its animation's
// end, opens or closes the door for the next decision and hands over when
// the action ends. Track-function form.

#include <cstdint>

int32_t EnemyBrain_trk_AttackPlay();       // 577
int32_t EnemyBrain_trk_BlockStance();      // 578
int32_t EnemyBrain_trk_StaggerPlay();      // 580
int32_t EnemyBrain_trk_StepPlay();         // 581
int32_t EnemyBrain_trk_ParryWatch();       // 582
int32_t EnemyBrain_trk_RestPlay();         // 584
int32_t EnemyBrain_trk_PlayThenRestart();  // 585
int32_t EnemyBrain_trk_AllowDecisions();   // 587 and 609
int32_t EnemyBrain_trk_RestWait();         // 595
int32_t EnemyBrain_trk_PlayOnce();         // 602
int32_t EnemyBrain_trk_EngagedSway();      // 603
int32_t EnemyBrain_trk_OnRemoved();        // 604
int32_t EnemyBrain_trk_DownEnd();          // 607
int32_t EnemyBrain_trk_DeathPlay();        // 608
int32_t EnemyBrain_trk_PlayThenAction88(); // 610
int32_t EnemyBrain_trk_Corpse();           // 612
int32_t EnemyBrain_trk_SyncBodyState();    // 616
// Enrols the enemy with the registry and the director when it comes into
// play, sets its rest action and the removal callback.
int32_t EnemyBrain_trk_Register();         // 588
// Plays a knock-down and brings the enemy back on its feet.
int32_t EnemyBrain_trk_KnockdownPlay();    // 605

struct OBJ_tdst_GameObject;
// Ends a long special hold: the state bits 0x40000 and 0x8000 go.
void EnemyBrain_fn_SpecialEndStep(OBJ_tdst_GameObject* o);
