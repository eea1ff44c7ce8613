/*
 * Connects the keys of script functions to their compiled bodies, with one large constant table
 * and a search over it. AI_pfn_FindNativeCode goes through the game table from its start and then
 * through an optional table supplied by tests; a null result means that a key has no compiled
 * body. Pairs are independent of each other, and one body can stand under many keys, as
 * AI_trk_EnableMessages does. To bind a new function, include its header and add its pair before
 * the terminator. Nothing here checks for duplicate keys: the earlier pair wins.
 */
#include "GameScripts/AIkeytable.h"

#include "GameScripts/AIdrainmessages.h"
#include "GameScripts/AIenablemessages.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Camera/CAMfly.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMorbit.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Camera/CAMsupervisor.h"
#include "GameScripts/Camera/CAMfreecam.h"
#include "GameScripts/Camera/CAMservices.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "GameScripts/Camera/CAMwaypoint.h"
#include "GameScripts/Camera/CAMzoneCamera.h"
#include "GameScripts/Camera/CAMzoneSwitch.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Companion/NALclimb.h"
#include "GameScripts/Companion/NALcombat.h"
#include "GameScripts/Companion/NALface.h"
#include "GameScripts/Companion/NALinteraction.h"
#include "GameScripts/Companion/NALreactions.h"
#include "GameScripts/Camera/CAMaimView.h"
#include "GameScripts/Camera/CAMcloseView.h"
#include "GameScripts/Camera/CAMcombatOrbit.h"
#include "GameScripts/Camera/CAMsequence.h"
#include "GameScripts/Companion/NALfall.h"
#include "GameScripts/Companion/NALlife.h"
#include "GameScripts/Companion/NALmain.h"
#include "GameScripts/Companion/NALmessages.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Companion/NALmodelLayout.h"
#include "GameScripts/Companion/NALorders.h"
#include "GameScripts/Companion/NALtransition.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/EventChannels/ActionObjects.h"
#include "GameScripts/EventChannels/Channel1400.h"
#include "GameScripts/EventChannels/Channel200.h"
#include "GameScripts/EventChannels/Channel3100.h"
#include "GameScripts/EventChannels/Channel7200.h"
#include "GameScripts/EventChannels/Channel7300.h"
#include "GameScripts/EventChannels/Channel7400.h"
#include "GameScripts/EventChannels/Channel2200.h"
#include "GameScripts/EventChannels/Channel0Gated.h"
#include "GameScripts/EventChannels/Channel6100.h"
#include "GameScripts/EventChannels/Channel3500.h"
#include "GameScripts/EventChannels/Channel5100.h"
#include "GameScripts/EventChannels/Channel1100.h"
#include "GameScripts/EventChannels/Channel0Hand.h"
#include "GameScripts/EventChannels/Channel2600.h"
#include "GameScripts/EventChannels/Channel2400.h"
#include "GameScripts/EventChannels/Channel2500.h"
#include "GameScripts/EventChannels/Channel0.h"
#include "GameScripts/EventChannels/Channel1200.h"
#include "GameScripts/EventChannels/Channel1300.h"
#include "GameScripts/EventChannels/Channel1500.h"
#include "GameScripts/EventChannels/Channel4000.h"
#include "GameScripts/EventChannels/Channel6200.h"
#include "GameScripts/EventChannels/NalithStations.h"
#include "GameScripts/EventChannels/PromptZone.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/VoiceObjects.h"
#include "GameScripts/Director/CombatMusic.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/Enemies/DrellGriffin.h"
#include "GameScripts/Director/DrellBirdZone.h"
#include "GameScripts/Director/DroneCombatManager.h"
#include "GameScripts/Director/NavigationNetwork.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "GameScripts/Enemies/ClimbNodeManager.h"
#include "GameScripts/Enemies/DrellKomodo.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/CompanionCue.h"
#include "GameScripts/Enemies/CompanionHold.h"
#include "GameScripts/Enemies/CreatureCycle.h"
#include "GameScripts/Enemies/CreatureDouble.h"
#include "GameScripts/Enemies/Bat.h"
#include "GameScripts/Enemies/FlockManager.h"
#include "GameScripts/Enemies/NetSpawner.h"
#include "GameScripts/Enemies/ThrownWeapon.h"
#include "GameScripts/Enemies/WaypointFlyer.h"
#include "GameScripts/Enemies/PoseFlock.h"
#include "GameScripts/Enemies/EnemyBrainActionTracks.h"
#include "GameScripts/Enemies/EnemyBrainDecision.h"
#include "GameScripts/Enemies/EnemyBrainEngage.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainKnockDown.h"
#include "GameScripts/Enemies/EnemyBrainSliceDeath.h"
#include "GameScripts/Enemies/EnemyBrainTeleport.h"
#include "GameScripts/Enemies/EnemyBrainOrderTracks.h"
#include "GameScripts/Enemies/EnemyBrainPerceptionTrack.h"
#include "GameScripts/Enemies/EnemyBrainShortTracks.h"
#include "GameScripts/Enemies/EnemyBrainTracks.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"
#include "GameScripts/Hero/TarvoAirUpdate.h"
#include "GameScripts/Hero/TarvoAirborne.h"
#include "GameScripts/Hero/TarvoBarSwing.h"
#include "GameScripts/Hero/TarvoBeamWalk.h"
#include "GameScripts/Hero/TarvoClimbPipe.h"
#include "GameScripts/Hero/TarvoFeetEdge.h"
#include "GameScripts/Hero/TarvoHangColumnRope.h"
#include "GameScripts/Hero/TarvoWallEdgeClimb.h"
#include "GameScripts/Hero/TarvoWallRun.h"
#include "GameScripts/Hero/TarvoDying.h"
#include "GameScripts/Hero/TarvoFreeFlight.h"
#include "GameScripts/Hero/TarvoHang.h"
#include "GameScripts/Hero/TarvoHangChain.h"
#include "GameScripts/Hero/TarvoInputTrack.h"
#include "GameScripts/Hero/TarvoJump.h"
#include "GameScripts/Hero/TarvoMessages.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLedgeShimmy.h"
#include "GameScripts/Hero/TarvoMovement.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoPushPull.h"
#include "GameScripts/Hero/TarvoRecovery.h"
#include "GameScripts/Hero/TarvoRopeSwing.h"
#include "GameScripts/Hero/TarvoScans.h"
#include "GameScripts/Hero/TarvoSetup.h"
#include "GameScripts/Hero/TarvoSmallTracks.h"
#include "GameScripts/Hero/TarvoUpkeep.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/IO_Breakable.h"
#include "GameScripts/LevelContent/IO_Destructible.h"
#include "GameScripts/LevelContent/IO_Gate.h"
#include "GameScripts/LevelContent/IO_HurtZone.h"
#include "GameScripts/LevelContent/IO_TrapKinds.h"
#include "GameScripts/LevelContent/IO_Traps.h"
#include "GameScripts/LevelContent/BeamCarrierDevice.h"
#include "GameScripts/LevelContent/BoneAttachTrigger.h"
#include "GameScripts/LevelContent/GP13_MoonRods.h"
#include "GameScripts/LevelContent/IO_PressurePlate.h"
#include "GameScripts/LevelContent/IO_CollapsingFloor.h"
#include "GameScripts/LevelContent/IO_PickupCloud.h"
#include "GameScripts/LevelContent/IO_PullLever.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/LevelContent/SwingPole.h"
#include "GameScripts/LevelContent/IO_TrapezeTrigger.h"
#include "GameScripts/LevelContent/IO_HangTrigger.h"
#include "GameScripts/LevelContent/IO_WarpZone.h"
#include "GameScripts/Hero/TarvoWallAttack.h"
#include "GameScripts/Hero/TarvoWallClimb.h"
#include "GameScripts/Hero/TarvoFightStance.h"
#include "GameScripts/Hero/TarvoFinishers.h"
#include "GameScripts/Hero/TarvoHoldAttacks.h"
#include "GameScripts/Hero/TarvoTimeStrike.h"
#include "GameScripts/Hero/TarvoDrinking.h"
#include "GameScripts/Hero/TarvoLimbs.h"
#include "GameScripts/GameFlow/EffectObjects.h"
#include "GameScripts/GameFlow/DrellVision.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/GameFlow/FrontEnd.h"
#include "GameScripts/GameFlow/StartUp.h"
#include "GameScripts/GameFlow/Credits.h"
#include "GameScripts/GameFlow/GameState.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/HintManager.h"
#include "GameScripts/GameFlow/HintZones.h"
#include "GameScripts/GameFlow/LevelFlow.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/RumbleEmitter.h"
#include "GameScripts/GameFlow/Sector.h"
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "GameScripts/GameFlow/KitAndBursts.h"
#include "GameScripts/GameFlow/LevelUtilities.h"
#include "GameScripts/GameFlow/SoundTriggers.h"
#include "GameScripts/GameFlow/VisibilityCells.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/LevelContent/IO_DrivenTurner.h"
#include "GameScripts/LevelContent/IO_TiltPlatform.h"
#include "GameScripts/LevelContent/IO_ImpactSound.h"
#include "GameScripts/LevelContent/SmallAnimatedObjects.h"
#include "GameScripts/LevelContent/SectorRecordSwitch.h"
#include "GameScripts/LevelContent/MirrorBeams.h"
#include "GameScripts/LevelContent/GuidedPostPath.h"
#include "GameScripts/LevelContent/GP73_Forges.h"
#include "GameScripts/LevelContent/IO_MultiMover.h"
#include "GameScripts/LevelContent/EventObject.h"
#include "GameScripts/LevelContent/SmallLogicObjects.h"
#include "GameScripts/LevelContent/CyclicSystem.h"
#include "GameScripts/LevelContent/RisingLift.h"
#include "GameScripts/LevelContent/BallisticVolley.h"
#include "GameScripts/LevelContent/ProjectileThrower.h"
#include "GameScripts/LevelContent/ViewSpotPool.h"
#include "GameScripts/LevelContent/IO_PathMover.h"
#include "GameScripts/LevelContent/LVLmovieTrigger.h"
#include "GameScripts/LevelContent/LVLbodyContact.h"
#include "GameScripts/LevelContent/LVLgridBlocker.h"
#include "GameScripts/Camera/CAMtrigger.h"
#include "GameScripts/Camera/CINmodel.h"
#include "GameScripts/Camera/CINplay.h"

namespace {

// The terminator's entry: a compiled function with nothing to do.
int32_t AI_NativeCodeEnd() { return 0; }

}  // namespace

// Each model's pairs go in at their entry numbers, in one list.
const AI_tdst_KeyToNativeCode AI_gast_KeyToNativeCode[] = {
    // ActivationSounds, FixedMapRequest and CheckpointTrigger, entries 0-6;
    // entries 1 and 4 are the shared body that enables the
    // message box.
    {ActivationSounds_C_Key_trk_Messages, ActivationSounds_trk_Messages},
    {AI_C_Key_ActivationSoundsEnableMessages, AI_trk_EnableMessages},
    {FixedMapRequest_C_Key_trk_Main, FixedMapRequest_trk_Main},
    {CheckpointTrigger_C_Key_trk_Wait, CheckpointTrigger_trk_Wait},
    {AI_C_Key_CheckpointTriggerEnableMessages, AI_trk_EnableMessages},
    {CheckpointTrigger_C_Key_trk_Camera, CheckpointTrigger_trk_Camera},
    {CheckpointTrigger_C_Key_trk_Activate, CheckpointTrigger_trk_Activate},
    // HintManager, entries 7-14 (entry 7 is the shared body that drops every
    // message), and the HintZone family, entries 15-71 (entry 16 is the
    // shared body that enables the message box).
    {HintManager_C_Key_trk_DrainMessages, AI_trk_DropMessages},
    {HintManager_C_Key_trk_SetPriorities, HintManager_trk_SetPriorities},
    {HintManager_C_Key_trk_Init, HintManager_trk_Init},
    {HintManager_C_Key_trk_Main, HintManager_trk_Main},
    {HintManager_C_Key_trk_GlobalHints, HintManager_trk_GlobalHints},
    {HintManager_C_Key_trk_BlockHints, HintManager_trk_BlockHints},
    {HintManager_C_Key_trk_FadeIn, HintManager_trk_FadeIn},
    {HintManager_C_Key_trk_FadeOut, HintManager_trk_FadeOut},
    {HintZone_C_Key_trk_Messages, HintZone_trk_Messages},
    {HintZone_C_Key_trk_EnableMessages, AI_trk_EnableMessages},
    {HintZone_C_Key_trk_Arm, HintZone_trk_Arm},
    {HintZone_C_Key_trk_Zone17, HintZone_trk_Zone17},
    {HintZone_C_Key_trk_Zone19, HintZone_trk_Zone19},
    {HintZone_C_Key_trk_Zone20, HintZone_trk_Zone20},
    {HintZone_C_Key_trk_Zone21, HintZone_trk_Zone21},
    {HintZone_C_Key_trk_Zone22, HintZone_trk_Zone22},
    {HintZone_C_Key_trk_Zone23, HintZone_trk_Zone23},
    {HintZone_C_Key_trk_Zone24, HintZone_trk_Zone24},
    {HintZone_C_Key_trk_Zone25, HintZone_trk_Zone25},
    {HintZone_C_Key_trk_Zone26, HintZone_trk_Zone26},
    {HintZone_C_Key_trk_Zone27, HintZone_trk_Zone27},
    {HintZone_C_Key_trk_Zone28, HintZone_trk_Zone28},
    {HintZone_C_Key_trk_Zone29, HintZone_trk_Zone29},
    {HintZone_C_Key_trk_Zone30, HintZone_trk_Zone30},
    {HintZone_C_Key_trk_Zone31, HintZone_trk_Zone31},
    {HintZone_C_Key_trk_Zone32, HintZone_trk_Zone32},
    {HintZone_C_Key_trk_Zone33, HintZone_trk_Zone33},
    {HintZone_C_Key_trk_Zone34, HintZone_trk_Zone34},
    {HintZone_C_Key_trk_Zone35, HintZone_trk_Zone35},
    {HintZone_C_Key_trk_Zone36, HintZone_trk_Zone36},
    {HintZone_C_Key_trk_Zone37, HintZone_trk_Zone37},
    {HintZone_C_Key_trk_Zone38, HintZone_trk_Zone38},
    {HintZone_C_Key_trk_Zone39, HintZone_trk_Zone39},
    {HintZone_C_Key_trk_Zone40, HintZone_trk_Zone40},
    {HintZone_C_Key_trk_Zone41, HintZone_trk_Zone41},
    {HintZone_C_Key_trk_Zone42, HintZone_trk_Zone42},
    {HintZone_C_Key_trk_Zone43, HintZone_trk_Zone43},
    {HintZone_C_Key_trk_Zone44, HintZone_trk_Zone44},
    {HintZone_C_Key_trk_Zone45, HintZone_trk_Zone45},
    {HintZone_C_Key_trk_Zone46, HintZone_trk_Zone46},
    {HintZone_C_Key_trk_Zone47, HintZone_trk_Zone47},
    {HintZone_C_Key_trk_Zone48, HintZone_trk_Zone48},
    {HintZone_C_Key_trk_Zone49, HintZone_trk_Zone49},
    {HintZone_C_Key_trk_Zone50, HintZone_trk_Zone50},
    {HintZone_C_Key_trk_Zone51, HintZone_trk_Zone51},
    {HintZone_C_Key_trk_Zone52, HintZone_trk_Zone52},
    {HintZone_C_Key_trk_Zone53, HintZone_trk_Zone53},
    {HintZone_C_Key_trk_Zone54, HintZone_trk_Zone54},
    {HintZone_C_Key_trk_Zone55, HintZone_trk_Zone55},
    {HintZone_C_Key_trk_Zone56, HintZone_trk_Zone56},
    {HintZone_C_Key_trk_Zone57, HintZone_trk_Zone57},
    {HintZone_C_Key_trk_Zone58, HintZone_trk_Zone58},
    {HintZone_C_Key_trk_Zone59, HintZone_trk_Zone59},
    {HintZone_C_Key_trk_Zone60, HintZone_trk_Zone60},
    {HintZone_C_Key_trk_Zone61, HintZone_trk_Zone61},
    {HintZone_C_Key_trk_Zone62, HintZone_trk_Zone62},
    {HintZone_C_Key_trk_Zone63, HintZone_trk_Zone63},
    {HintZone_C_Key_trk_Zone64, HintZone_trk_Zone64},
    {HintZone_C_Key_trk_Zone65, HintZone_trk_Zone65},
    {HintZone_C_Key_trk_Zone66, HintZone_trk_Zone66},
    {HintZone_C_Key_trk_Zone67, HintZone_trk_Zone67},
    {HintZone_C_Key_trk_Zone68, HintZone_trk_Zone68},
    {HintZone_C_Key_trk_Zone69, HintZone_trk_Zone69},
    {HintZone_C_Key_trk_Zone70, HintZone_trk_Zone70},
    {HintZone_C_Key_trk_Zone71, HintZone_trk_Zone71},
    // BeamCarrierDevice, entries 224-227.
    {BeamCarrierDevice_C_Key_trk_Messages, BeamCarrierDevice_trk_Messages},
    {BeamCarrierDevice_C_Key_trk_Init, BeamCarrierDevice_trk_Init},
    {BeamCarrierDevice_C_Key_trk_Start, BeamCarrierDevice_trk_Start},
    {BeamCarrierDevice_C_Key_trk_Run, BeamCarrierDevice_trk_Run},
    // BoneAttachTrigger, entries 231-232.
    {BoneAttachTrigger_C_Key_trk_Messages, BoneAttachTrigger_trk_Messages},
    {BoneAttachTrigger_C_Key_trk_Init, BoneAttachTrigger_trk_Init},
    // GP13_MoonRods, entries 240-251.
    {GP13_MoonRods_C_Key_trk_Init, GP13_MoonRods_trk_Init},
    {GP13_MoonRods_C_Key_trk_Messages, GP13_MoonRods_trk_Messages},
    {GP13_MoonRods_C_Key_trk_Intro, GP13_MoonRods_trk_Intro},
    {GP13_MoonRods_C_Key_trk_SlideRods, GP13_MoonRods_trk_SlideRods},
    {GP13_MoonRods_C_Key_trk_Beams, GP13_MoonRods_trk_Beams},
    {GP13_MoonRods_C_Key_trk_Move, GP13_MoonRods_trk_Move},
    {GP13_MoonRods_C_Key_trk_SpeakerActions, GP13_MoonRods_trk_SpeakerActions},
    {GP13_MoonRods_C_Key_trk_Restore, GP13_MoonRods_trk_Restore},
    {GP13_MoonRods_C_Key_trk_FinishWhenInputBack, GP13_MoonRods_trk_FinishWhenInputBack},
    {GP13_MoonRods_C_Key_trk_Hints, GP13_MoonRods_trk_Hints},
    {GP13_MoonRods_C_Key_trk_StopLoopSound, GP13_MoonRods_trk_StopLoopSound},
    {GP13_MoonRods_C_Key_trk_DestroyBeams, GP13_MoonRods_trk_DestroyBeams},
    // ActorDirector, entries 344-349: the start, the message
    // track, the main track, the set-up, the removal watch and its callback.
    {ActorDirector_C_Key_trk_Start, ActorDirector_trk_Start},
    {ActorDirector_C_Key_trk_Messages, ActorDirector_trk_Messages},
    {ActorDirector_C_Key_trk_Main, ActorDirector_trk_Main},
    {ActorDirector_C_Key_trk_Init, ActorDirector_trk_Init},
    {ActorDirector_C_Key_trk_WatchRemoval, ActorDirector_trk_WatchRemoval},
    {ActorDirector_C_Key_trk_OnRemoved, ActorDirector_trk_OnRemoved},
    // ActorDirector, entry 350: the resync of its slots and music.
    {ActorDirector_C_Key_trk_Resync, ActorDirector_trk_Resync},
    // Spawner, entries 338-343: set-up, start, removal, messages, the
    // spawning loop and the save.
    {Spawner_C_Key_trk_Init, Spawner_trk_Init},
    {Spawner_C_Key_trk_Start, Spawner_trk_Start},
    {Spawner_C_Key_trk_OnRemoved, Spawner_trk_OnRemoved},
    {Spawner_C_Key_trk_Messages, Spawner_trk_Messages},
    {Spawner_C_Key_trk_Spawn, Spawner_trk_Spawn},
    {Spawner_C_Key_trk_Save, Spawner_trk_Save},
    // Oskarn_Combat_Manager: the target, the per-frame track and two keys
    // that do nothing.
    {Oskarn_Combat_Manager_C_Key_trk_SetTarget, Oskarn_Combat_Manager_trk_SetTarget},
    {Oskarn_Combat_Manager_C_Key_trk_Track, Oskarn_Combat_Manager_trk_Track},
    {Oskarn_Combat_Manager_C_Key_trk_Idle0, Oskarn_Combat_Manager_trk_Idle},
    {Oskarn_Combat_Manager_C_Key_trk_Idle1, Oskarn_Combat_Manager_trk_Idle},
    // DrellBirdZone: the removal callback and its set-up, the message track,
    // the two states of track 2 and a key that does nothing.
    {DrellBirdZone_C_Key_trk_InitCallback, DrellBirdZone_trk_InitCallback},
    {DrellBirdZone_C_Key_trk_Idle, DrellBirdZone_trk_Idle},
    {DrellBirdZone_C_Key_trk_Active, DrellBirdZone_trk_Active},
    {DrellBirdZone_C_Key_trk_Waiting, DrellBirdZone_trk_Waiting},
    {DrellBirdZone_C_Key_trk_Messages, DrellBirdZone_trk_Messages},
    {DrellBirdZone_C_Key_trk_OnRemove, DrellBirdZone_trk_OnRemove},
    // NavigationNetwork: the start and the flag setter.
    {NavigationNetwork_C_Key_trk_Start, NavigationNetwork_trk_Start},
    {NavigationNetwork_C_Key_trk_Quiet, NavigationNetwork_trk_Quiet},
    // Tarvo, entries 359 and 360: the start and the ground movement.
    {Tarvo_C_Key_trk_Start, Tarvo_trk_Start},
    {Tarvo_C_Key_trk_Movement, Tarvo_trk_Movement},
    // Tarvo, entry 361: the orient-to-object track.
    {Tarvo_C_Key_trk_OrientToObject, Tarvo_trk_OrientToObject},
    // Tarvo, entry 362: pushing a rotating lever.
    {Tarvo_C_Key_trk_PushRotatingLever, Tarvo_trk_PushRotatingLever},
    // Tarvo, entries 363 and 364: the air and the dying.
    {Tarvo_C_Key_trk_Airborne, Tarvo_trk_Airborne},
    {Tarvo_C_Key_trk_Dying, Tarvo_trk_Dying},
    // Tarvo, entry 365: the edge hang.
    {Tarvo_C_Key_trk_Hang, Tarvo_trk_Hang},
    // Tarvo, entry 366: holding a rotating lever.
    {Tarvo_C_Key_trk_HoldRotatingLever, Tarvo_trk_HoldRotatingLever},
    // Tarvo, entry 367: the wall run.
    {Tarvo_C_Key_trk_WallRun, Tarvo_trk_WallRun},
    // Tarvo, entry 368: the message track.
    {Tarvo_C_Key_trk_Messages, Tarvo_trk_Messages},
    // Tarvo, entry 370: the wall climb (climb75).
    {Tarvo_C_Key_trk_WallClimb, Tarvo_trk_WallClimb},
    // Tarvo, entries 369 and 371: free flight and the debug rays.
    {Tarvo_C_Key_trk_FreeFlight, Tarvo_trk_FreeFlight},
    {Tarvo_C_Key_trk_DebugRays, Tarvo_trk_DebugRays},
    // Tarvo, entry 372: holding a pole or a rope.
    {Tarvo_C_Key_trk_HangColumnRope, Tarvo_trk_HangColumnRope},
    // Tarvo, entries 373 and 375: the hang action chain and the side landing
    // probe.
    {Tarvo_C_Key_trk_HangActionChain, Tarvo_trk_HangActionChain},
    {Tarvo_C_Key_trk_ProbeSideLanding, Tarvo_trk_ProbeSideLanding},
    // Tarvo, entry 374: the jump take-off.
    {Tarvo_C_Key_trk_JumpTakeOff, Tarvo_trk_JumpTakeOff},
    // Tarvo, entry 376: the stick-and-powers track (track 0).
    {Tarvo_C_Key_trk_InputAndTimePowers, Tarvo_trk_InputAndTimePowers},
    // Tarvo, entry 377: the per-frame upkeep (track 3).
    {Tarvo_C_Key_trk_Upkeep, Tarvo_trk_Upkeep},
    // Tarvo, entry 378: the ledge shimmy (climb75).
    {Tarvo_C_Key_trk_LedgeShimmy, Tarvo_trk_LedgeShimmy},
    // Tarvo, entry 379: the push-pull.
    {Tarvo_C_Key_trk_PushPull, Tarvo_trk_PushPull},
    // Tarvo, entry 380: the charged secondary strike.
    {Tarvo_C_Key_trk_SecondaryCharge, Tarvo_trk_SecondaryCharge},
    // Tarvo, entry 381: the column climb.
    {Tarvo_C_Key_trk_ClimbPipe, Tarvo_trk_ClimbPipe},
    // Tarvo, entry 382: the air update.
    {Tarvo_C_Key_trk_AirUpdate, Tarvo_trk_AirUpdate},
    // Tarvo, entry 383: the mount onto a beam or a narrow ledge, under a key
    // of the project's choosing.
    {Tarvo_C_Key_trk_MountNarrow, Tarvo_trk_MountNarrow},
    // Tarvo, entry 384: the run once an animation ends.
    {Tarvo_C_Key_trk_RunAtAnimationEnd, Tarvo_trk_RunAtAnimationEnd},
    // Tarvo, entry 385: the jump target scan.
    {Tarvo_C_Key_trk_JumpTargetScan, Tarvo_trk_JumpTargetScan},
    // Tarvo, entry 386: the bar swing.
    {Tarvo_C_Key_trk_BarSwing, Tarvo_trk_BarSwing},
    // Tarvo, entry 387: the beam walk.
    {Tarvo_C_Key_trk_BeamWalk, Tarvo_trk_BeamWalk},
    // Tarvo, entry 388: the timed turn.
    {Tarvo_C_Key_trk_TimedTurn, Tarvo_trk_TimedTurn},
    // Tarvo, entry 389: the end of a climb onto an edge.
    {Tarvo_C_Key_trk_ClimbUpFinish, Tarvo_trk_ClimbUpFinish},
    // Tarvo, entry 390: the fight stance.
    {Tarvo_C_Key_trk_FightStance, Tarvo_trk_FightStance},
    // Tarvo, entries 391 and 392: drinking and the life upgrade.
    {Tarvo_C_Key_trk_Drinking, Tarvo_trk_Drinking},
    {Tarvo_C_Key_trk_LifeUpgrade, Tarvo_trk_LifeUpgrade},
    // Tarvo, entry 393: the set-up.
    {Tarvo_C_Key_trk_ModelSetup, Tarvo_trk_ModelSetup},
    // Tarvo, entry 394: the walling attack, the vault over an enemy.
    {Tarvo_C_Key_trk_VaultOverEnemy, Tarvo_trk_VaultOverEnemy},
    // Tarvo, entries 395 and 396: the body-effect tracks, under keys of the
    // project's choosing.
    {Tarvo_C_Key_trk_Cosmetics, Tarvo_trk_Cosmetics},
    {Tarvo_C_Key_trk_HandTargets, Tarvo_trk_HandTargets},
    // Tarvo, entry 397: the column mount.
    {Tarvo_C_Key_trk_ColumnMount, Tarvo_trk_ColumnMount},
    // Tarvo, entry 398: the rope swing (climb75).
    {Tarvo_C_Key_trk_RopeSwing, Tarvo_trk_RopeSwing},
    // Tarvo, entry 399: the finishing strike.
    {Tarvo_C_Key_trk_FinishingStrike, Tarvo_trk_FinishingStrike},
    // Tarvo, entry 400: the landing on a ledge.
    {Tarvo_C_Key_trk_LedgeLanding, Tarvo_trk_LedgeLanding},
    // Tarvo, entry 401: the recovery from a hurt.
    {Tarvo_C_Key_trk_HurtRecover, Tarvo_trk_HurtRecover},
    // Tarvo, entries 402, 403 and 406-408: the crouch and the attacks from
    // holds.
    {Tarvo_C_Key_trk_Crouch, Tarvo_trk_Crouch},
    {Tarvo_C_Key_trk_HoldAttack, Tarvo_trk_HoldAttack},
    {Tarvo_C_Key_trk_HangAttack, Tarvo_trk_HangAttack},
    {Tarvo_C_Key_trk_LedgeAttack, Tarvo_trk_LedgeAttack},
    {Tarvo_C_Key_trk_BeamAttack, Tarvo_trk_BeamAttack},
    // Tarvo, entry 404: the sword drawn on a column, under a key of the
    // project's choosing.
    {Tarvo_C_Key_trk_PipeArmed, Tarvo_trk_PipeArmed},
    // Tarvo, entry 405: the end of a move pulled to an anchor.
    {Tarvo_C_Key_trk_AnchoredMoveEnd, Tarvo_trk_AnchoredMoveEnd},
    // Tarvo, entry 409: the downward jump target scan.
    {Tarvo_C_Key_trk_JumpTargetScanDown, Tarvo_trk_JumpTargetScanDown},
    // Tarvo, entry 410: the anchor to a pushed box.
    {Tarvo_C_Key_trk_AnchorToHeldObject, Tarvo_trk_AnchorToHeldObject},
    // Tarvo, entry 411: the dash along a direction.
    {Tarvo_C_Key_trk_DashAlong, Tarvo_trk_DashAlong},
    // Tarvo, entry 412: the wall attack.
    {Tarvo_C_Key_trk_WallAttack, Tarvo_trk_WallAttack},
    // Tarvo, entry 413: the time-strike mode.
    {Tarvo_C_Key_trk_TimeStrikeMode, Tarvo_trk_TimeStrikeMode},
    // Tarvo, entry 414: the end of a walk to an object.
    {Tarvo_C_Key_trk_WalkToEnd, Tarvo_trk_WalkToEnd},
    // Tarvo, entry 415: the state re-applied after a rewind.
    {Tarvo_C_Key_trk_RestoreAfterRewind, Tarvo_trk_RestoreAfterRewind},
    // Tarvo, entry 416: forgetting the held object.
    {Tarvo_C_Key_trk_ClearHeldObject, Tarvo_trk_ClearHeldObject},
    // Tarvo, entry 417: the shared body that drops its messages (a key of
    // the project's choosing, AI_C_Key_HeroDropMessages).
    {AI_C_Key_HeroDropMessages, AI_trk_DropMessages},
    // WalkToTrigger, entry 418: the notice once the hero is free.
    {Tarvo_C_Key_WalkToTrigger_trk_NotifyWhenFree, WalkToTrigger_trk_NotifyWhenFree},
    // WalkToTrigger, entry 419: the wait for the hero in the volume.
    {Tarvo_C_Key_WalkToTrigger_trk_WaitForPlayer, WalkToTrigger_trk_WaitForPlayer},
    // DrellBird, entries 531-563; entries 551 and 554 share
    // their body.
    {DrellBird_C_Key_trk_Init, DrellBird_trk_Init},
    {DrellBird_C_Key_trk_Register, DrellBird_trk_Register},
    {DrellBird_C_Key_trk_Unregister, DrellBird_trk_Unregister},
    {DrellBird_C_Key_trk_Patrol, DrellBird_trk_Patrol},
    {DrellBird_C_Key_trk_PerchIdle, DrellBird_trk_PerchIdle},
    {DrellBird_C_Key_trk_Frame, DrellBird_trk_Frame},
    {DrellBird_C_Key_trk_Fall, DrellBird_trk_Fall},
    {DrellBird_C_Key_trk_Dying, DrellBird_trk_Dying},
    {DrellBird_C_Key_trk_Messages, DrellBird_trk_Messages},
    {DrellBird_C_Key_trk_Chase, DrellBird_trk_Chase},
    {DrellBird_C_Key_trk_Charge, DrellBird_trk_Charge},
    {DrellBird_C_Key_trk_Approach, DrellBird_trk_Approach},
    {DrellBird_C_Key_trk_Destroy, DrellBird_trk_Destroy},
    {DrellBird_C_Key_trk_PerchWait, DrellBird_trk_PerchWait},
    {DrellBird_C_Key_trk_Nothing, DrellBird_trk_Nothing},
    {DrellBird_C_Key_trk_Strike, DrellBird_trk_Strike},
    {DrellBird_C_Key_trk_FacePlayer, DrellBird_trk_FacePlayer},
    {DrellBird_C_Key_trk_HurtEnd, DrellBird_trk_HurtEnd},
    {DrellBird_C_Key_trk_Recover, DrellBird_trk_Recover},
    {DrellBird_C_Key_trk_Stunned, DrellBird_trk_Stunned},
    {DrellBird_C_Key_trk_DieAtAnimEnd, DrellBird_trk_DieAtAnimEnd},
    {DrellBird_C_Key_trk_RecoverAtAnimEnd, DrellBird_trk_RecoverAtAnimEnd},
    {DrellBird_C_Key_trk_Repulsed, DrellBird_trk_Repulsed},
    {DrellBird_C_Key_trk_DieAtAnimEnd2, DrellBird_trk_DieAtAnimEnd},
    {DrellBird_C_Key_trk_AttackEnd, DrellBird_trk_AttackEnd},
    {DrellBird_C_Key_trk_Fading, DrellBird_trk_Fading},
    {DrellBird_C_Key_trk_LeaveRemains, DrellBird_trk_LeaveRemains},
    {DrellBird_C_Key_trk_CloseAttack, DrellBird_trk_CloseAttack},
    {DrellBird_C_Key_trk_FollowPlayer, DrellBird_trk_FollowPlayer},
    {DrellBird_C_Key_trk_PerchLook, DrellBird_trk_PerchLook},
    {DrellBird_C_Key_trk_PerchNudge, DrellBird_trk_PerchNudge},
    {DrellBird_C_Key_trk_PerchRepeat, DrellBird_trk_PerchRepeat},
    {DrellBird_C_Key_trk_PerchTurn, DrellBird_trk_PerchTurn},
    // DrellGriffin, entries 627-633: its partner's binding, the set-up, the
    // watch tracks, the attack step, the registration and the wind attack.
    {GriffinPartner_C_Key_trk_BindGriffin, GriffinPartner_trk_BindGriffin},
    {DrellGriffin_C_Key_trk_Init, DrellGriffin_trk_Init},
    {DrellGriffin_C_Key_trk_Watch16, DrellGriffin_trk_Watch16},
    {DrellGriffin_C_Key_trk_AttackStep, DrellGriffin_trk_AttackStep},
    {DrellGriffin_C_Key_trk_Register, DrellGriffin_trk_Register},
    {DrellGriffin_C_Key_trk_WindAttack, DrellGriffin_trk_WindAttack},
    {DrellGriffin_C_Key_trk_Watch15, DrellGriffin_trk_Watch15},
    // ClimbNodeManager, entries 652 and 653; DrellKomodo, entries 654-666.
    {ClimbNodeManager_C_Key_trk_Init, ClimbNodeManager_trk_Init},
    {ClimbNodeManager_C_Key_trk_UpdateNodes, ClimbNodeManager_trk_UpdateNodes},
    {DrellKomodo_C_Key_trk_Init, DrellKomodo_trk_Init},
    {DrellKomodo_C_Key_trk_Approach, DrellKomodo_trk_Approach},
    {DrellKomodo_C_Key_trk_Frame, DrellKomodo_trk_Frame},
    {DrellKomodo_C_Key_trk_Messages, DrellKomodo_trk_Messages},
    {DrellKomodo_C_Key_trk_Attack, DrellKomodo_trk_Attack},
    {DrellKomodo_C_Key_trk_Landed, DrellKomodo_trk_Landed},
    {DrellKomodo_C_Key_trk_Remains, DrellKomodo_trk_Remains},
    {DrellKomodo_C_Key_trk_Destroy, DrellKomodo_trk_Destroy},
    {DrellKomodo_C_Key_trk_Jump, DrellKomodo_trk_Jump},
    {DrellKomodo_C_Key_trk_Climb, DrellKomodo_trk_Climb},
    {DrellKomodo_C_Key_trk_Nothing, DrellKomodo_trk_Nothing},
    {DrellKomodo_C_Key_trk_Revive, DrellKomodo_trk_Revive},
    {DrellKomodo_C_Key_trk_Die, DrellKomodo_trk_Die},
    // Actor_Manager, entries 570 and 573-575: the message track, the set-up,
    // the start and the removal callback.
    {Actor_Manager_C_Key_trk_Messages, Actor_Manager_trk_Messages},
    {Actor_Manager_C_Key_trk_Init, Actor_Manager_trk_Init},
    {Actor_Manager_C_Key_trk_Start, Actor_Manager_trk_Start},
    {Actor_Manager_C_Key_trk_OnRemoved, Actor_Manager_trk_OnRemoved},
    // The creature families' small models: the track that ends itself (564),
    // CreatureDouble (565-569), the registry's delay (571, 572), the
    // companion's face and target objects (667, 668, 680, 681),
    // CreatureCycle (669-679; 674 the shared message-box body) and
    // CompanionCue (682-685).
    {Creature_C_Key_trk_EndOwnTrack, Creature_trk_EndOwnTrack},
    {CreatureDouble_C_Key_trk_Messages, CreatureDouble_trk_Messages},
    {CreatureDouble_C_Key_trk_Init, CreatureDouble_trk_Init},
    {CreatureDouble_C_Key_trk_Start, CreatureDouble_trk_Start},
    {CreatureDouble_C_Key_trk_Expire, CreatureDouble_trk_Expire},
    {CreatureDouble_C_Key_trk_Play, CreatureDouble_trk_Play},
    {Actor_Manager_C_Key_trk_StartDelay, Actor_Manager_trk_StartDelay},
    {Actor_Manager_C_Key_trk_Delay, Actor_Manager_trk_Delay},
    {CompanionHold_C_Key_trk_Release, CompanionHold_trk_Release},
    {CompanionHold_C_Key_trk_Attach, CompanionHold_trk_Attach},
    {CreatureCycle_C_Key_trk_Messages, CreatureCycle_trk_Messages},
    {CreatureCycle_C_Key_trk_PlayA4, CreatureCycle_trk_PlayA4},
    {CreatureCycle_C_Key_trk_PlayA2, CreatureCycle_trk_PlayA2},
    {CreatureCycle_C_Key_trk_Timer, CreatureCycle_trk_Timer},
    {CreatureCycle_C_Key_trk_Rise, CreatureCycle_trk_Rise},
    {CreatureCycle_C_Key_EnableMessages, AI_trk_EnableMessages},
    {CreatureCycle_C_Key_trk_Walk, CreatureCycle_trk_Walk},
    {CreatureCycle_C_Key_trk_Idle, CreatureCycle_trk_Idle},
    {CreatureCycle_C_Key_trk_HoldA6, CreatureCycle_trk_HoldA6},
    {CreatureCycle_C_Key_trk_HoldA4, CreatureCycle_trk_HoldA4},
    {CreatureCycle_C_Key_trk_SetPlayer, CreatureCycle_trk_SetPlayer},
    {CompanionTarget_C_Key_trk_Leave, fn_LeaveCompanionTargets},
    {CompanionTarget_C_Key_trk_Join, fn_JoinCompanionTargets},
    {CompanionCue_C_Key_trk_Messages, CompanionCue_trk_Messages},
    {CompanionCue_C_Key_trk_Notify, CompanionCue_trk_Notify},
    {CompanionCue_C_Key_trk_Init, CompanionCue_trk_Init},
    {CompanionCue_C_Key_trk_Release, CompanionCue_trk_Release},
    // EnemyBrain, entry 576: the message track (track 1).
    {EnemyBrain_C_Key_trk_Messages, EnemyBrain_trk_Messages},
    // EnemyBrain, entry 589: the start-up (track 1, once).
    {EnemyBrain_C_Key_trk_Init, EnemyBrain_trk_Init},
    // Bat, FlockManager, PoseFlock and NetSpawner: the bats, their flocks
    // and swarms, and the network spawner.
    {Bat_C_Key_trk_Swoop, Bat_trk_Swoop},
    {Bat_C_Key_trk_Frame, Bat_trk_Frame},
    {Bat_C_Key_trk_Approach, Bat_trk_Approach},
    {Bat_C_Key_trk_VanishAtAnimEnd, Bat_trk_VanishAtAnimEnd},
    {Bat_C_Key_trk_Fall, Bat_trk_Fall},
    {Bat_C_Key_trk_FlockWander, Bat_trk_FlockWander},
    {Bat_C_Key_trk_Hover, Bat_trk_Hover},
    {Bat_C_Key_trk_FlockFlight, Bat_trk_FlockFlight},
    {Bat_C_Key_trk_Swarm, Bat_trk_Swarm},
    {Bat_C_Key_trk_Start, Bat_trk_Start},
    {Bat_C_Key_trk_Destroy, Bat_trk_Destroy},
    {Bat_C_Key_trk_Register, Bat_trk_Register},
    {Bat_C_Key_trk_Activate, Bat_trk_Activate},
    {Bat_C_Key_trk_Messages, Bat_trk_Messages},
    {FlockManager_C_Key_trk_SwarmStart, FlockManager_trk_SwarmStart},
    {FlockManager_C_Key_trk_SwarmAttack, FlockManager_trk_SwarmAttack},
    {FlockManager_C_Key_trk_Messages, FlockManager_trk_Messages},
    {FlockManager_C_Key_trk_Generate, FlockManager_trk_Generate},
    {FlockManager_C_Key_trk_Wake, FlockManager_trk_Wake},
    {PoseFlock_C_Key_trk_Messages, PoseFlock_trk_Messages},
    {PoseFlock_C_Key_trk_Init, PoseFlock_trk_Init},
    {PoseFlock_C_Key_trk_Trigger, PoseFlock_trk_Trigger},
    {PoseFlock_C_Key_trk_Generate, PoseFlock_trk_Generate},
    {PoseFlock_C_Key_trk_Attack, PoseFlock_trk_Attack},
    {PoseFlock_C_Key_trk_Update, PoseFlock_trk_Update},
    {PoseFlock_C_Key_trk_Sound, PoseFlock_trk_Sound},
    {NetSpawner_C_Key_trk_Init, NetSpawner_trk_Init},
    {NetSpawner_C_Key_trk_Place, NetSpawner_trk_Place},
    {NetSpawner_C_Key_trk_Messages, NetSpawner_trk_Messages},
    {NetSpawner_C_Key_trk_Fly, NetSpawner_trk_Fly},
    {NetSpawner_C_Key_trk_Spawn, NetSpawner_trk_Spawn},
    {NetSpawner_C_Key_trk_DestroySpawned, NetSpawner_trk_DestroySpawned},
    // ThrownWeapon, entries 617-626: the thrown weapons and missiles.
    {ThrownWeapon_C_Key_trk_Start, ThrownWeapon_trk_Start},
    {ThrownWeapon_C_Key_trk_Init, ThrownWeapon_trk_Init},
    {ThrownWeapon_C_Key_trk_Release, ThrownWeapon_trk_Release},
    {ThrownWeapon_C_Key_trk_Launch, ThrownWeapon_trk_Launch},
    {ThrownWeapon_C_Key_trk_Messages, ThrownWeapon_trk_Messages},
    {ThrownWeapon_C_Key_trk_Flight, ThrownWeapon_trk_Flight},
    {ThrownWeapon_C_Key_trk_Impact, ThrownWeapon_trk_Impact},
    {ThrownWeapon_C_Key_trk_ImpactMark, ThrownWeapon_trk_ImpactMark},
    {ThrownWeapon_C_Key_trk_Expire, ThrownWeapon_trk_Expire},
    {ThrownWeapon_C_Key_trk_SyncVisibility, ThrownWeapon_trk_SyncVisibility},
    // WaypointFlyer, entries 499-501.
    {WaypointFlyer_C_Key_trk_Main, WaypointFlyer_trk_Main},
    {WaypointFlyer_C_Key_trk_Enable, WaypointFlyer_trk_Enable},
    {WaypointFlyer_C_Key_trk_Fly, WaypointFlyer_trk_Fly},
    // DebugFlyCamera, entries 717 and 718.
    {DebugFlyCamera_C_Key_trk_Fly, DebugFlyCamera_trk_Fly},
    {DebugFlyCamera_C_Key_trk_Start, DebugFlyCamera_trk_Start},
    // CAM_Manager, entries 719-727: the message, hold and state tracks, the
    // start-up pair and the removal callback.
    {CAM_Manager_C_Key_Messages, CAM_Manager_trk_Messages},
    {CAM_Manager_C_Key_Hold, CAM_Manager_trk_Hold},
    {CAM_Manager_C_Key_ZoneState, CAM_Manager_trk_ZoneState},
    {CAM_Manager_C_Key_IdleState, CAM_Manager_trk_IdleState},
    {CAM_Manager_C_Key_CinematicState, CAM_Manager_trk_CinematicState},
    {CAM_Manager_C_Key_Init, CAM_Manager_trk_Init},
    {CAM_Manager_C_Key_Start, CAM_Manager_trk_Start},
    {CAM_Manager_C_Key_OnRemoved, CAM_Manager_trk_OnRemoved},
    {CAM_Manager_C_Key_AfterCinematic, CAM_Manager_trk_AfterCinematic},
    // Camera, entries 728-730 and 733-736: the frustum check, the message
    // track, clearing the mode tracks, the frustum display, the rewind view,
    // taking the view and the start-up.
    {Camera_C_Key_FrustumCheck, Camera_trk_FrustumCheck},
    {Camera_C_Key_Messages, Camera_trk_Messages},
    {Camera_C_Key_ClearModeTracks, Camera_trk_ClearModeTracks},
    {Camera_C_Key_FrustumDebug, Camera_trk_FrustumDebug},
    {Camera_C_Key_RewindView, Camera_trk_RewindView},
    {Camera_C_Key_TakeView, Camera_trk_TakeView},
    {Camera_C_Key_Start, Camera_trk_Start},
    // Camera, entry 742: the hold mode (mode 4).
    {Camera_C_Key_Hold, Camera_trk_Hold},
    // Camera, entry 731: the orbit camera of mode 2.
    {Camera_C_Key_trk_OrbitCamera, Camera_trk_OrbitCamera},
    // Camera, entry 737: the fly camera of mode 3.
    {Camera_C_Key_trk_DebugFlyCamera, Camera_trk_DebugFlyCamera},
    // Camera, entry 740: the supervisor (track 1).
    {Camera_C_Key_trk_Supervisor, Camera_trk_Supervisor},
    // Camera, entries 732, 738 and 739: the zone camera, the cut into a zone
    // and the zone switcher.
    {Camera_C_Key_trk_ZoneCamera, Camera_trk_ZoneCamera},
    {Camera_C_Key_trk_ZoneChange, Camera_trk_ZoneChange},
    {Camera_C_Key_trk_ZoneSwitcher, Camera_trk_ZoneSwitcher},
    // Camera, entry 741: the waypoint camera of type-3 zones.
    {Camera_C_Key_trk_WaypointCamera, Camera_trk_WaypointCamera},
    // Camera, entry 743: the Freecam-zone camera of type-4 zones.
    {Camera_C_Key_trk_FreecamZone, Camera_trk_FreecamZone},
    // Camera, entry 744: the services track next to the mode.
    {Camera_C_Key_trk_Services, Camera_trk_Services},
    // Camera, entry 748: the transition camera.
    {Camera_C_Key_trk_Transition, Camera_trk_Transition},
    // Camera, entries 745, 746, 749 and 750: the close view, the removal
    // callback, the aim view and the attack-sequence view.
    {Camera_C_Key_trk_CloseView, Camera_trk_CloseView},
    {Camera_C_Key_OnRemoved, Camera_trk_OnRemoved},
    {Camera_C_Key_trk_AimView, Camera_trk_AimView},
    {Camera_C_Key_trk_AttackSequence, Camera_trk_AttackSequence},
    // Camera, entry 747: the combat orbit camera.
    {Camera_C_Key_trk_CombatOrbit, Camera_trk_CombatOrbit},
    // EnemyBrain, entries 577-616: the decision loops, the engagement track
    // and the action tracks, and entry 589, the start-up (track 1, once).
    {EnemyBrain_C_Key_trk_AttackPlay, EnemyBrain_trk_AttackPlay},              // 577
    {EnemyBrain_C_Key_trk_BlockStance, EnemyBrain_trk_BlockStance},            // 578
    {EnemyBrain_C_Key_trk_Combat, EnemyBrain_trk_Combat},                      // 579
    {EnemyBrain_C_Key_trk_StaggerPlay, EnemyBrain_trk_StaggerPlay},            // 580
    {EnemyBrain_C_Key_trk_StepPlay, EnemyBrain_trk_StepPlay},                  // 581
    {EnemyBrain_C_Key_trk_ParryWatch, EnemyBrain_trk_ParryWatch},              // 582
    {EnemyBrain_C_Key_Track583, EnemyBrain_trk_LoopAction},                    // 583
    {EnemyBrain_C_Key_trk_RestPlay, EnemyBrain_trk_RestPlay},                  // 584
    {EnemyBrain_C_Key_trk_PlayThenRestart, EnemyBrain_trk_PlayThenRestart},    // 585
    {EnemyBrain_C_Key_Track586, EnemyBrain_trk_GetUp},                         // 586
    {EnemyBrain_C_Key_trk_AllowDecisions, EnemyBrain_trk_AllowDecisions},      // 587
    {EnemyBrain_C_Key_trk_Register, EnemyBrain_trk_Register},                  // 588
    {EnemyBrain_C_Key_trk_Wait, EnemyBrain_trk_Wait},                          // 590
    {EnemyBrain_C_Key_trk_Engage, EnemyBrain_trk_Engage},                      // 591
    {EnemyBrain_C_Key_Track593, EnemyBrain_trk_FallAndLand},                   // 593
    {EnemyBrain_C_Key_Track594, EnemyBrain_trk_CommittedAction},               // 594
    {EnemyBrain_C_Key_trk_RestWait, EnemyBrain_trk_RestWait},                  // 595
    {EnemyBrain_C_Key_Track596, EnemyBrain_trk_FreeAction},                    // 596
    {EnemyBrain_C_Key_trk_Approach, EnemyBrain_trk_Approach},                  // 597
    {EnemyBrain_C_Key_trk_EnterCombat, EnemyBrain_trk_EnterCombat},            // 598
    {EnemyBrain_C_Key_trk_FollowNavOrder, EnemyBrain_trk_FollowNavOrder},      // 599
    {EnemyBrain_C_Key_trk_ReEngage, EnemyBrain_trk_ReEngage},                  // 600
    {EnemyBrain_C_Key_trk_PlayOnce, EnemyBrain_trk_PlayOnce},                  // 602
    {EnemyBrain_C_Key_trk_EngagedSway, EnemyBrain_trk_EngagedSway},            // 603
    {EnemyBrain_C_Key_trk_OnRemoved, EnemyBrain_trk_OnRemoved},                // 604
    {EnemyBrain_C_Key_trk_KnockdownPlay, EnemyBrain_trk_KnockdownPlay},        // 605
    {EnemyBrain_C_Key_trk_DownEnd, EnemyBrain_trk_DownEnd},                    // 607
    {EnemyBrain_C_Key_trk_DeathPlay, EnemyBrain_trk_DeathPlay},                // 608
    {EnemyBrain_C_Key_trk_AllowDecisions2, EnemyBrain_trk_AllowDecisions},     // 609
    {EnemyBrain_C_Key_trk_PlayThenAction88, EnemyBrain_trk_PlayThenAction88},  // 610
    {EnemyBrain_C_Key_trk_Corpse, EnemyBrain_trk_Corpse},                      // 612
    {EnemyBrain_C_Key_Track614, EnemyBrain_trk_StopAtTargetContact},          // 614
    {EnemyBrain_C_Key_Track615, EnemyBrain_trk_CinematicAction},              // 615
    {EnemyBrain_C_Key_trk_SyncBodyState, EnemyBrain_trk_SyncBodyState},        // 616
    {EnemyBrain_C_Key_trk_Fall, EnemyBrain_trk_Fall},                          // 592
    {EnemyBrain_C_Key_trk_KnockDown, EnemyBrain_trk_KnockDown},                // 606
    {EnemyBrain_C_Key_trk_SliceDeath, EnemyBrain_trk_SliceDeath},              // 611
    {EnemyBrain_C_Key_trk_TeleportAttack, EnemyBrain_trk_TeleportAttack},      // 613
    // EnemyBrain, entry 601: the perception and frame upkeep.
    {EnemyBrain_C_Key_trk_Perception, EnemyBrain_trk_Perception},
    // Oskarn_Boss, entries 474-498: the boss drones.
    {Oskarn_Boss_C_Key_trk_Messages, Oskarn_Boss_trk_Messages},          // 474
    {Oskarn_Boss_C_Key_trk_Init, Oskarn_Boss_trk_Init},                  // 475
    {Oskarn_Boss_C_Key_trk_Register, Oskarn_Boss_trk_Register},          // 476
    {Oskarn_Boss_C_Key_trk_Remove, Oskarn_Boss_trk_Remove},              // 477
    {Oskarn_Boss_C_Key_trk_Wait, Oskarn_Boss_trk_Wait},                  // 478
    {Oskarn_Boss_C_Key_trk_CloseAttack, Oskarn_Boss_trk_CloseAttack},    // 479
    {Oskarn_Boss_C_Key_trk_ActionChain, Oskarn_Boss_trk_ActionChain},    // 480
    {Oskarn_Boss_C_Key_trk_Dodge, Oskarn_Boss_trk_Dodge},                // 481
    {Oskarn_Boss_C_Key_trk_Death, Oskarn_Boss_trk_Death},                // 482
    {Oskarn_Boss_C_Key_trk_NavToTarget, Oskarn_Boss_trk_NavToTarget},    // 483
    {Oskarn_Boss_C_Key_trk_IdleStatus, Oskarn_Boss_trk_IdleStatus},      // 484
    {Oskarn_Boss_C_Key_trk_Sidestep, Oskarn_Boss_trk_Sidestep},          // 485
    {Oskarn_Boss_C_Key_trk_Counter, Oskarn_Boss_trk_Counter},            // 486
    {Oskarn_Boss_C_Key_trk_Guard, Oskarn_Boss_trk_Guard},                // 487
    {Oskarn_Boss_C_Key_trk_HitReaction, Oskarn_Boss_trk_HitReaction},    // 488
    {Oskarn_Boss_C_Key_trk_Behaviour, Oskarn_Boss_trk_Behaviour},        // 489
    {Oskarn_Boss_C_Key_trk_Strafe, Oskarn_Boss_trk_Strafe},              // 490
    {Oskarn_Boss_C_Key_trk_Perception, Oskarn_Boss_trk_Perception},      // 491
    {Oskarn_Boss_C_Key_trk_Reposition, Oskarn_Boss_trk_Reposition},      // 492
    {Oskarn_Boss_C_Key_trk_DodgeFollow, Oskarn_Boss_trk_DodgeFollow},    // 493
    {Oskarn_Boss_C_Key_trk_Recoil, Oskarn_Boss_trk_Recoil},              // 494
    {Oskarn_Boss_C_Key_trk_Setup, Oskarn_Boss_trk_Setup},                // 495
    {Oskarn_Boss_C_Key_trk_Idle, Oskarn_Boss_trk_Idle},                  // 496
    {Oskarn_Boss_C_Key_trk_Parry, Oskarn_Boss_trk_Parry},                // 497
    {Oskarn_Boss_C_Key_trk_Stagger, Oskarn_Boss_trk_Stagger},            // 498
    // Nalith, entries 686-707: start-up, registration, the
    // main track, the upkeep, messages, the transition, the falls and
    // jumps, the obstacle climb, the order action and death.
    {Nalith_C_Key_trk_Init, Nalith_trk_Init},                    // 686
    {Nalith_C_Key_trk_Register, Nalith_trk_Register},            // 688
    {Nalith_C_Key_trk_Main, Nalith_trk_Main},                    // 689
    {Nalith_C_Key_trk_ClimbObstacle, Nalith_trk_ClimbObstacle},  // 690
    {Nalith_C_Key_trk_Upkeep, Nalith_trk_Upkeep},                // 691
    {Nalith_C_Key_trk_Messages, Nalith_trk_Messages},            // 694
    {Nalith_C_Key_trk_Transition, Nalith_trk_Transition},        // 695
    {Nalith_C_Key_trk_Jump, Nalith_trk_Jump},                    // 697
    {Nalith_C_Key_trk_Fall, Nalith_trk_Fall},                    // 698
    {Nalith_C_Key_trk_OrderAction, Nalith_trk_OrderAction},      // 702
    {Nalith_C_Key_trk_Dead, Nalith_trk_Dead},                    // 706
    // Nalith: parking, the head look, ladders and ledges,
    // combat, the remark window, interactions and climb spots.
    {Nalith_C_Key_trk_Parked, Nalith_trk_Parked},                        // 687
    {Nalith_C_Key_trk_Look, Nalith_trk_Look},                            // 700
    {Nalith_C_Key_trk_Combat, Nalith_trk_Combat},                        // 699
    {Nalith_C_Key_trk_Climb, Nalith_trk_Climb},                          // 698
    {Nalith_C_Key_trk_Ladder, Nalith_trk_Ladder},                        // 703
    {Nalith_C_Key_trk_LadderExit, Nalith_trk_LadderExit},                // 704
    {Nalith_C_Key_trk_StartRemarkWindow, Nalith_trk_StartRemarkWindow},  // 705
    {Nalith_C_Key_trk_UseInteraction, Nalith_trk_UseInteraction},        // 692
    {Nalith_C_Key_trk_EndInteraction, Nalith_trk_EndInteraction},        // 693
    {Nalith_C_Key_trk_InteractionWait, Nalith_trk_InteractionWait},      // 696
    {Nalith_C_Key_trk_ClimbSpot, Nalith_trk_ClimbSpot},                  // 707
    // CameraZone, entries 751-757.
    {CameraZone_C_Key_Start, CameraZone_trk_Start},
    {CameraZone_C_Key_Messages, CameraZone_trk_Messages},
    {CameraZone_C_Key_InitBox, CameraZone_trk_InitBox},
    {CameraZone_C_Key_SwitchedOn, CameraZone_trk_SwitchedOn},
    {CameraZone_C_Key_SwitchedOff, CameraZone_trk_SwitchedOff},
    {CameraZone_C_Key_Unregister, CameraZone_trk_Unregister},
    {CameraZone_C_Key_ClearTrack2, CameraZone_trk_ClearTrack2},
    // IO_Box, entries 836-844.
    {IO_Box_C_Key_trk_Init, IO_Box_trk_Init},
    {IO_Box_C_Key_trk_Messages, IO_Box_trk_Messages},
    {IO_Box_C_Key_trk_Land, IO_Box_trk_Land},
    {IO_Box_C_Key_trk_Hold, IO_Box_trk_Hold},
    {IO_Box_C_Key_trk_Remove, IO_Box_trk_Remove},
    {IO_Box_C_Key_trk_Fall, IO_Box_trk_Fall},
    {IO_Box_C_Key_trk_PlaceLineEvents, IO_Box_trk_PlaceLineEvents},
    {IO_Box_C_Key_trk_DelayedDrop, IO_Box_trk_DelayedDrop},
    {IO_Box_C_Key_trk_Save, IO_Box_trk_Save},
    // IO_Breakable, entries 848-853.
    {IO_Breakable_C_Key_trk_Messages, IO_Breakable_trk_Messages},
    {IO_Breakable_C_Key_trk_Init, IO_Breakable_trk_Init},
    {IO_Breakable_C_Key_trk_Sync, IO_Breakable_trk_Sync},
    {IO_Breakable_C_Key_trk_Vanish, IO_Breakable_trk_Vanish},
    {IO_Breakable_C_Key_trk_Remove, IO_Breakable_trk_Remove},
    {IO_Breakable_C_Key_trk_Save, IO_Breakable_trk_Save},
    // ObjectRegistry, entries 884-886.
    {ObjectRegistry_C_Key_trk_Relay, ObjectRegistry_trk_Relay},
    {ObjectRegistry_C_Key_trk_OnRemoved, ObjectRegistry_trk_OnRemoved},
    {ObjectRegistry_C_Key_trk_Init, ObjectRegistry_trk_Init},
    // IO_RotatingLever, entries 887-892.
    {IO_RotatingLever_C_Key_trk_Init, IO_RotatingLever_trk_Init},
    {IO_RotatingLever_C_Key_trk_Messages, IO_RotatingLever_trk_Messages},
    {IO_RotatingLever_C_Key_trk_Register, IO_RotatingLever_trk_Register},
    {IO_RotatingLever_C_Key_trk_Remove, IO_RotatingLever_trk_Remove},
    {IO_RotatingLever_C_Key_trk_TurnEnd, IO_RotatingLever_trk_TurnEnd},
    {IO_RotatingLever_C_Key_trk_GrabDelay, IO_RotatingLever_trk_GrabDelay},
    // IO_PullLever: the message and motion tracks, the removal function and
    // the two set-up functions.
    {IO_PullLever_C_Key_trk_Messages, IO_PullLever_trk_Messages},
    {IO_PullLever_C_Key_trk_Motion, IO_PullLever_trk_Motion},
    {IO_PullLever_C_Key_trk_Remove, IO_PullLever_trk_Remove},
    {IO_PullLever_C_Key_trk_InitVars, IO_PullLever_trk_InitVars},
    {IO_PullLever_C_Key_trk_Init, IO_PullLever_trk_Init},
    // SwingPole: its set-up and the wobble after a release.
    {SwingPole_C_Key_fn_Init, SwingPole_fn_Init},
    {SwingPole_C_Key_trk_Wobble, SwingPole_trk_Wobble},
    // IO_TrapezeTrigger: the set-up, the removal, the main and message
    // tracks.
    {IO_TrapezeTrigger_C_Key_trk_Init, IO_TrapezeTrigger_trk_Init},
    {IO_TrapezeTrigger_C_Key_trk_Remove, IO_TrapezeTrigger_trk_Remove},
    {IO_TrapezeTrigger_C_Key_trk_Main, IO_TrapezeTrigger_trk_Main},
    {IO_TrapezeTrigger_C_Key_trk_Messages, IO_TrapezeTrigger_trk_Messages},
    // IO_HangTrigger, entries 860-863.
    {IO_HangTrigger_C_Key_trk_Messages, IO_HangTrigger_trk_Messages},
    {IO_HangTrigger_C_Key_trk_Init, IO_HangTrigger_trk_Init},
    {IO_HangTrigger_C_Key_trk_Main, IO_HangTrigger_trk_Main},
    {IO_HangTrigger_C_Key_trk_Remove, IO_HangTrigger_trk_Remove},
    // IO_WarpZone: the message track, the two set-up tracks and the main
    // track.
    {IO_WarpZone_C_Key_trk_Messages, IO_WarpZone_trk_Messages},
    {IO_WarpZone_C_Key_trk_Init, IO_WarpZone_trk_Init},
    {IO_WarpZone_C_Key_trk_Init2, IO_WarpZone_trk_Init2},
    {IO_WarpZone_C_Key_trk_Main, IO_WarpZone_trk_Main},
    // IO_HurtZone: messages, hurt, the two set-up functions and the save.
    {IO_HurtZone_C_Key_trk_Messages, IO_HurtZone_trk_Messages},
    {IO_HurtZone_C_Key_trk_Hurt, IO_HurtZone_trk_Hurt},
    {IO_HurtZone_C_Key_trk_InitCheck, IO_HurtZone_trk_InitCheck},
    {IO_HurtZone_C_Key_trk_Init, IO_HurtZone_trk_Init},
    {IO_HurtZone_C_Key_trk_Save, IO_HurtZone_trk_Save},
    // IO_Traps: the message, arming, active, reset, kind set-up, follower and
    // save tracks, the two set-up functions and the removal function.
    {IO_Traps_C_Key_trk_Messages, IO_Traps_trk_Messages},
    {IO_Traps_C_Key_trk_KindSetup, IO_Traps_trk_KindSetup},
    {IO_Traps_C_Key_trk_Active, IO_Traps_trk_Active},
    {IO_Traps_C_Key_trk_Remove, IO_Traps_trk_Remove},
    {IO_Traps_C_Key_trk_Init, IO_Traps_trk_Init},
    {IO_Traps_C_Key_trk_Init2, IO_Traps_trk_Init2},
    {IO_Traps_C_Key_trk_Arming, IO_Traps_trk_Arming},
    {IO_Traps_C_Key_trk_Reset, IO_Traps_trk_Reset},
    {IO_Traps_C_Key_trk_Follow, IO_Traps_trk_Follow},
    {IO_Traps_C_Key_trk_Save, IO_Traps_trk_Save},
    // IO_Destructible: messages, set-up, the stages, save and restore.
    {IO_Destructible_C_Key_trk_Messages, IO_Destructible_trk_Messages},
    {IO_Destructible_C_Key_trk_Init, IO_Destructible_trk_Init},
    {IO_Destructible_C_Key_trk_Break, IO_Destructible_trk_Break},
    {IO_Destructible_C_Key_trk_Save, IO_Destructible_trk_Save},
    {IO_Destructible_C_Key_trk_Restore, IO_Destructible_trk_Restore},
    // IO_Gate, entries 877-883.
    {IO_Gate_C_Key_trk_Messages, IO_Gate_trk_Messages},
    {IO_Gate_C_Key_trk_Main, IO_Gate_trk_Main},
    {IO_Gate_C_Key_trk_Remove, IO_Gate_trk_Remove},
    {IO_Gate_C_Key_trk_Refresh, IO_Gate_trk_Refresh},
    {IO_Gate_C_Key_trk_Setup, IO_Gate_trk_Setup},
    {IO_Gate_C_Key_trk_Init, IO_Gate_trk_Init},
    {IO_Gate_C_Key_trk_Save, IO_Gate_trk_Save},
    // IO_PressurePlate, entries 866-870.
    {IO_PressurePlate_C_Key_trk_Messages, IO_PressurePlate_trk_Messages},
    {IO_PressurePlate_C_Key_trk_Init, IO_PressurePlate_trk_Init},
    {IO_PressurePlate_C_Key_trk_Remove, IO_PressurePlate_trk_Remove},
    {IO_PressurePlate_C_Key_trk_Main, IO_PressurePlate_trk_Main},
    {IO_PressurePlate_C_Key_trk_Save, IO_PressurePlate_trk_Save},
    // IO_CollapsingFloor, entries 871-876 (874 and 876 one body).
    {IO_CollapsingFloor_C_Key_trk_Init, IO_CollapsingFloor_trk_Init},
    {IO_CollapsingFloor_C_Key_trk_Messages, IO_CollapsingFloor_trk_Messages},
    {IO_CollapsingFloor_C_Key_trk_Main, IO_CollapsingFloor_trk_Main},
    {IO_CollapsingFloor_C_Key_trk_Save, IO_CollapsingFloor_trk_Save},
    {IO_CollapsingFloor_C_Key_trk_Refresh, IO_CollapsingFloor_trk_Refresh},
    {IO_CollapsingFloor_C_Key_trk_Save2, IO_CollapsingFloor_trk_Save},
    // IO_PickupCloud, bound by its keys.
    {IO_PickupCloud_C_Key_trk_Init, IO_PickupCloud_trk_Init},
    {IO_PickupCloud_C_Key_trk_FirstInit, IO_PickupCloud_trk_FirstInit},
    {IO_PickupCloud_C_Key_trk_Setup, IO_PickupCloud_trk_Setup},
    {IO_PickupCloud_C_Key_trk_Messages, IO_PickupCloud_trk_Messages},
    {IO_PickupCloud_C_Key_trk_Float, IO_PickupCloud_trk_Float},
    {IO_PickupCloud_C_Key_trk_RemovalTimer, IO_PickupCloud_trk_RemovalTimer},
    {IO_PickupCloud_C_Key_trk_Remove, IO_PickupCloud_trk_Remove},
    {IO_PickupCloud_C_Key_trk_Appear, IO_PickupCloud_trk_Appear},
    {IO_PickupCloud_C_Key_trk_Vanish, IO_PickupCloud_trk_Vanish},
    {IO_PickupCloud_C_Key_trk_Save, IO_PickupCloud_trk_Save},
    // VCR_Manager, entries 949-951 and 953: the per-frame rewind lock
    // (track 4), the rewind (track 2), the start-up and the
    // message track (track 0).
    {VCR_Manager_C_Key_trk_UpdateLock, VCR_Manager_trk_UpdateLock},
    {VCR_Manager_C_Key_trk_Rewind, VCR_Manager_trk_Rewind},
    {VCR_Manager_C_Key_trk_Init, VCR_Manager_trk_Init},
    // GameState, entry 952: the rewind manager's flag cleared every frame.
    {GameState_C_Key_trk_ClearFlag, GameState_trk_ClearFlag},
    {VCR_Manager_C_Key_trk_Messages, VCR_Manager_trk_Messages},
    // Global, entries 954-958: start-up, the per-frame track, the restart
    // and the two picture tracks.
    {Global_C_Key_trk_Init, Global_trk_Init},
    {Global_C_Key_trk_Main, Global_trk_Main},
    {Global_C_Key_trk_Restart, Global_trk_Restart},
    {Global_C_Key_trk_ShowPictureFullScreen, Global_trk_ShowPictureFullScreen},
    {Global_C_Key_trk_ShowPictureBand, Global_trk_ShowPictureBand},
    // PostEffectReset, entry 959.
    {PostEffectReset_C_Key_trk_Main, PostEffectReset_trk_Main},
    // GameState, entry 960: map changes and world reloads.
    {GameState_C_Key_trk_Main, GameState_trk_Main},
    // MapChangeTrigger, LevelExitTrigger and StartPoint, entries 961-965.
    {MapChangeTrigger_C_Key_trk_Main, MapChangeTrigger_trk_Main},
    {LevelExitTrigger_C_Key_trk_Messages, LevelExitTrigger_trk_Messages},
    {LevelExitTrigger_C_Key_trk_Watch, LevelExitTrigger_trk_Watch},
    {LevelExitTrigger_C_Key_trk_Rearm, LevelExitTrigger_trk_Rearm},
    {StartPoint_C_Key_trk_Main, StartPoint_trk_Main},
    // PadRumbleManager: the message track (track 0, ending with the output),
    // the start-up and the presence clearing.
    {PadRumbleManager_C_Key_trk_Messages, PadRumbleManager_trk_Messages},
    {PadRumbleManager_C_Key_trk_Init, PadRumbleManager_trk_Init},
    {PadRumbleManager_C_Key_trk_ClearPresence, PadRumbleManager_trk_ClearPresence},
    {PadRumbleManager_C_Key_trk_ResetOnRewind, PadRumbleManager_trk_ResetOnRewind},
    // RumbleEmitter, bound by its keys.
    {RumbleEmitter_C_Key_trk_Messages, RumbleEmitter_trk_Messages},
    {RumbleEmitter_C_Key_trk_Init, RumbleEmitter_trk_Init},
    {RumbleEmitter_C_Key_trk_Start, RumbleEmitter_trk_Start},
    {RumbleEmitter_C_Key_trk_Emit, RumbleEmitter_trk_Emit},
    // ExpandingBurst and ScreenRipple, bound by their keys.
    {ExpandingBurst_C_Key_trk_InitKeys, ExpandingBurst_trk_InitKeys},
    {ExpandingBurst_C_Key_trk_Start, ExpandingBurst_trk_Start},
    {ExpandingBurst_C_Key_trk_Animate, ExpandingBurst_trk_Animate},
    {ExpandingBurst_C_Key_trk_Remove, ExpandingBurst_trk_Remove},
    {ScreenRipple_C_Key_trk_Start, ScreenRipple_trk_Start},
    {ScreenRipple_C_Key_trk_Animate, ScreenRipple_trk_Animate},
    {ScreenRipple_C_Key_trk_Destroy, ScreenRipple_trk_Destroy},
    // ShortLivedEffect and FrameCounters, bound by their keys.
    {ShortLivedEffect_C_Key_trk_Start, ShortLivedEffect_trk_Start},
    {ShortLivedEffect_C_Key_trk_Rise, ShortLivedEffect_trk_Rise},
    {ShortLivedEffect_C_Key_trk_Fade, ShortLivedEffect_trk_Fade},
    {FrameCounters_C_Key_trk_Count, FrameCounters_trk_Count},
    // ActionKitGiver, EquipmentApplier, ShockRingEffect and BurstEffect,
    // entries 351-358.
    {ActionKitGiver_C_Key_trk_Give, ActionKitGiver_trk_Give},
    {ActionKitGiver_C_Key_trk_Take, ActionKitGiver_trk_Take},
    {EquipmentApplier_C_Key_trk_Apply, EquipmentApplier_trk_Apply},
    {ShockRingEffect_C_Key_trk_Wait, ShockRingEffect_trk_Wait},
    {ShockRingEffect_C_Key_trk_Grow, ShockRingEffect_trk_Grow},
    {BurstEffect_C_Key_trk_Start, BurstEffect_trk_Start},
    {BurstEffect_C_Key_trk_Play, BurstEffect_trk_Play},
    {BurstEffect_C_Key_trk_End, BurstEffect_trk_End},
    // StateToggle, PaletteFxFlicker, BoneAttachments, BoneAttachedCopy,
    // ShowAtHero, PingPongMover, ActorGroupRegistration and
    // EnemyReferenceCheck, bound by their keys.
    {StateToggle_C_Key_trk_Messages, StateToggle_trk_Messages},
    {StateToggle_C_Key_trk_Idle, StateToggle_trk_Idle},
    {StateToggle_C_Key_trk_Start, StateToggle_trk_Start},
    {PaletteFxFlicker_C_Key_trk_Messages, PaletteFxFlicker_trk_Messages},
    {PaletteFxFlicker_C_Key_trk_Start, PaletteFxFlicker_trk_Start},
    {BoneAttachments_C_Key_trk_Main, BoneAttachments_trk_Main},
    {BoneAttachedCopy_C_Key_trk_Main, BoneAttachedCopy_trk_Main},
    {ShowAtHero_C_Key_trk_Messages, ShowAtHero_trk_Messages},
    {ShowAtHero_C_Key_trk_Idle, ShowAtHero_trk_Idle},
    {ShowAtHero_C_Key_trk_Hide, ShowAtHero_trk_Hide},
    {PingPongMover_C_Key_trk_Start, PingPongMover_trk_Start},
    {PingPongMover_C_Key_trk_OnEvent, PingPongMover_trk_OnEvent},
    {ActorGroupRegistration_C_Key_trk_Main, ActorGroupRegistration_trk_Main},
    {EnemyReferenceCheck_C_Key_trk_Clear, EnemyReferenceCheck_trk_Clear},
    {EnemyReferenceCheck_C_Key_trk_Check, EnemyReferenceCheck_trk_Check},
    // VisibilityCell, RegistryProbe, BoneDetail and SideSwitch, entries
    // 72-79.
    {VisibilityCell_C_Key_trk_Group, VisibilityCell_trk_Group},
    {VisibilityCell_C_Key_trk_Occlusion, VisibilityCell_trk_Occlusion},
    {VisibilityCell_C_Key_trk_Init, VisibilityCell_trk_Init},
    {VisibilityCell_C_Key_trk_Room, VisibilityCell_trk_Room},
    {RegistryProbe_C_Key_trk_Main, RegistryProbe_trk_Main},
    {BoneDetail_C_Key_trk_Main, BoneDetail_trk_Main},
    {SideSwitch_C_Key_trk_Init, SideSwitch_trk_Init},
    {SideSwitch_C_Key_trk_Main, SideSwitch_trk_Main},
    // SoundSwitch, SoundBurst and MusicTrigger, entries 420-428 (421 the
    // shared message-box body, 426 the shared wait for a message).
    {SoundSwitch_C_Key_trk_Messages, SoundSwitch_trk_Messages},
    {SoundSwitch_C_Key_EnableMessages, AI_trk_EnableMessages},
    {SoundSwitch_C_Key_trk_Start, SoundSwitch_trk_Start},
    {SoundSwitch_C_Key_trk_Save, SoundSwitch_trk_Save},
    {SoundBurst_C_Key_trk_Play, SoundBurst_trk_Play},
    {MusicTrigger_C_Key_trk_Disable, MusicTrigger_trk_Disable},
    {MusicTrigger_C_Key_AwaitMessage, MusicTrigger_trk_AwaitMessage},
    {MusicTrigger_C_Key_trk_Messages, MusicTrigger_trk_Messages},
    {MusicTrigger_C_Key_trk_Idle, MusicTrigger_trk_Idle},
    // Sector_Manager and Sector, bound by their keys: the
    // manager's message, start, watch, set-up and removal tracks; the
    // sector's message, enter, leave, registration, start-up, removal and
    // save tracks.
    {Sector_Manager_C_Key_trk_IgnoreMessages, Sector_Manager_trk_IgnoreMessages},
    {Sector_Manager_C_Key_trk_Start, Sector_Manager_trk_Start},
    {Sector_Manager_C_Key_trk_WatchZones, Sector_Manager_trk_WatchZones},
    {Sector_Manager_C_Key_trk_Init, Sector_Manager_trk_Init},
    {Sector_Manager_C_Key_trk_InitTracks, Sector_Manager_trk_InitTracks},
    {Sector_Manager_C_Key_trk_OnRemove, Sector_Manager_trk_OnRemove},
    {Sector_C_Key_trk_Messages, Sector_trk_Messages},
    {Sector_C_Key_trk_Enter, Sector_trk_Enter},
    {Sector_C_Key_trk_Leave, Sector_trk_Leave},
    {Sector_C_Key_trk_SyncRegistration, Sector_trk_SyncRegistration},
    {Sector_C_Key_trk_Create, Sector_trk_Create},
    {Sector_C_Key_trk_Start, Sector_trk_Start},
    {Sector_C_Key_trk_OnRemove, Sector_trk_OnRemove},
    {Sector_C_Key_trk_Save, Sector_trk_Save},
    // Event channels and their small objects: the idle body
    // under every channel's idle key, the other shared bodies, the voice
    // bank, the game-flag setter and the channels of bases 1400 and 200.
    {EventChannel_C_Key_Idle84, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle92, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle106, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle121, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle126, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle132, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle139, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle142, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle150, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle156, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle161, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle165, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle172, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle180, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle189, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle195, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle204, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle210, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle216, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle218, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle264, EventChannel_trk_Idle},
    {EventChannel_C_Key_Idle270, EventChannel_trk_Idle},
    {EventChannel_C_Key_DropMessages80, AI_trk_DropMessages},
    {EventChannel_C_Key_RaiseGameFlag81, EventChannel_trk_RaiseGameFlag1},
    {EventChannel_C_Key_RaiseGameFlag83, EventChannel_trk_RaiseGameFlag1},
    {EventChannel_C_Key_SetChannelNumber8, EventChannel_trk_SetChannelNumber8},
    {EventChannel_C_Key_EnableMessages96, AI_trk_EnableMessages},
    {EventChannel_C_Key_EnableMessages101, AI_trk_EnableMessages},
    {EventChannel_C_Key_EnableMessages109, AI_trk_EnableMessages},
    {VoiceBank_C_Key_trk_Register, VoiceBank_trk_Register},
    {VoiceBank_C_Key_trk_Unregister, VoiceBank_trk_Unregister},
    {GameFlagSetter_C_Key_trk_Set, GameFlagSetter_trk_Set},
    {VoiceReminder_C_Key_trk_Messages, VoiceReminder_trk_Messages},
    {VoiceReminder_C_Key_trk_Init, VoiceReminder_trk_Init},
    {VoiceReminder_C_Key_trk_KeepPlayer, VoiceReminder_trk_KeepPlayer},
    {VoiceReminder_C_Key_trk_Remind, VoiceReminder_trk_Remind},
    {Channel1400_C_Key_trk_Main, Channel1400_trk_Main},
    {Channel1400_C_Key_trk_End, Channel1400_trk_End},
    {Channel1400_C_Key_trk_Start, Channel1400_trk_Start},
    {Channel1400_C_Key_trk_Save, Channel1400_trk_Save},
    {Channel200_C_Key_trk_Main, Channel200_trk_Main},
    {Channel200_C_Key_trk_End, Channel200_trk_End},
    {Channel200_C_Key_trk_Start, Channel200_trk_Start},
    {Channel200_C_Key_trk_Save, Channel200_trk_Save},
    {Channel7400_C_Key_trk_Main, Channel7400_trk_Main},
    {Channel7400_C_Key_trk_Trigger, Channel7400_trk_Trigger},
    {Channel7400_C_Key_trk_End, Channel7400_trk_End},
    {Channel7400_C_Key_trk_Start, Channel7400_trk_Start},
    {Channel7400_C_Key_trk_Save, Channel7400_trk_Save},
    {Channel7300_C_Key_trk_Main, Channel7300_trk_Main},
    {Channel7300_C_Key_trk_Trigger, Channel7300_trk_Trigger},
    {Channel7300_C_Key_trk_End, Channel7300_trk_End},
    {Channel7300_C_Key_trk_Start, Channel7300_trk_Start},
    {Channel7300_C_Key_trk_Save, Channel7300_trk_Save},
    {Channel7200_C_Key_trk_Main, Channel7200_trk_Main},
    {Channel7200_C_Key_trk_End, Channel7200_trk_End},
    {Channel7200_C_Key_trk_Start, Channel7200_trk_Start},
    {Channel7200_C_Key_trk_Save, Channel7200_trk_Save},
    {Channel3100_C_Key_trk_Main, Channel3100_trk_Main},
    {Channel3100_C_Key_trk_Trigger, Channel3100_trk_Trigger},
    {Channel3100_C_Key_trk_End, Channel3100_trk_End},
    {Channel3100_C_Key_trk_Start, Channel3100_trk_Start},
    {Channel3100_C_Key_trk_Save, Channel3100_trk_Save},
    {Channel2500_C_Key_trk_Main, Channel2500_trk_Main},
    {Channel2500_C_Key_trk_Trigger, Channel2500_trk_Trigger},
    {Channel2500_C_Key_trk_End, Channel2500_trk_End},
    {Channel2500_C_Key_trk_Start, Channel2500_trk_Start},
    {Channel2500_C_Key_trk_Save, Channel2500_trk_Save},
    {Channel2400_C_Key_trk_Main, Channel2400_trk_Main},
    {Channel2400_C_Key_trk_Trigger, Channel2400_trk_Trigger},
    {Channel2400_C_Key_trk_End, Channel2400_trk_End},
    {Channel2400_C_Key_trk_Start, Channel2400_trk_Start},
    {Channel2400_C_Key_trk_Save, Channel2400_trk_Save},
    {Channel2200_C_Key_trk_Main, Channel2200_trk_Main},
    {Channel2200_C_Key_trk_Trigger, Channel2200_trk_Trigger},
    {Channel2200_C_Key_trk_End, Channel2200_trk_End},
    {Channel2200_C_Key_trk_Start, Channel2200_trk_Start},
    {Channel2200_C_Key_trk_Save, Channel2200_trk_Save},
    {Channel0Gated_C_Key_trk_Main, Channel0Gated_trk_Main},
    {Channel0Gated_C_Key_trk_Trigger, Channel0Gated_trk_Trigger},
    {Channel0Gated_C_Key_trk_End, Channel0Gated_trk_End},
    {Channel0Gated_C_Key_trk_Start, Channel0Gated_trk_Start},
    {Channel0Gated_C_Key_trk_Save, Channel0Gated_trk_Save},
    {Channel6100_C_Key_trk_Main, Channel6100_trk_Main},
    {Channel6100_C_Key_trk_Trigger, Channel6100_trk_Trigger},
    {Channel6100_C_Key_trk_End, Channel6100_trk_End},
    {Channel6100_C_Key_trk_Start, Channel6100_trk_Start},
    {Channel6100_C_Key_trk_Save, Channel6100_trk_Save},
    {Channel3500_C_Key_trk_Main, Channel3500_trk_Main},
    {Channel3500_C_Key_trk_Trigger, Channel3500_trk_Trigger},
    {Channel3500_C_Key_trk_End, Channel3500_trk_End},
    {Channel3500_C_Key_trk_Start, Channel3500_trk_Start},
    {Channel3500_C_Key_trk_Save, Channel3500_trk_Save},
    {Channel5100_C_Key_trk_Main, Channel5100_trk_Main},
    {Channel5100_C_Key_trk_Trigger, Channel5100_trk_Trigger},
    {Channel5100_C_Key_trk_End, Channel5100_trk_End},
    {Channel5100_C_Key_trk_Start, Channel5100_trk_Start},
    {Channel5100_C_Key_trk_Save, Channel5100_trk_Save},
    {Channel1100_C_Key_trk_Main, Channel1100_trk_Main},
    {Channel1100_C_Key_trk_Trigger, Channel1100_trk_Trigger},
    {Channel1100_C_Key_trk_End, Channel1100_trk_End},
    {Channel1100_C_Key_trk_Start, Channel1100_trk_Start},
    {Channel1100_C_Key_trk_Save, Channel1100_trk_Save},
    {Channel0Hand_C_Key_trk_Main, Channel0Hand_trk_Main},
    {Channel0Hand_C_Key_trk_Trigger, Channel0Hand_trk_Trigger},
    {Channel0Hand_C_Key_trk_End, Channel0Hand_trk_End},
    {Channel0Hand_C_Key_trk_Start, Channel0Hand_trk_Start},
    {Channel2600_C_Key_trk_Main, Channel2600_trk_Main},
    {Channel2600_C_Key_trk_Trigger, Channel2600_trk_Trigger},
    {Channel2600_C_Key_trk_End, Channel2600_trk_End},
    {Channel2600_C_Key_trk_Start, Channel2600_trk_Start},
    {ActionSequenceObject_C_Key_trk_Messages, ActionSequenceObject_trk_Messages},
    {ActionSequenceObject_C_Key_trk_Init, ActionSequenceObject_trk_Init},
    {ActionSequenceObject_C_Key_trk_Save, ActionSequenceObject_trk_Save},
    {ActionSequenceObject_C_Key_trk_Sequence, ActionSequenceObject_trk_Sequence},
    {ActionToggleObject_C_Key_trk_Messages, ActionToggleObject_trk_Messages},
    {ActionToggleObject_C_Key_trk_Init, ActionToggleObject_trk_Init},
    {ActionToggleObject_C_Key_trk_Save, ActionToggleObject_trk_Save},
    // The small narration channels of bases 6200, 1200, 4000, 0, 1300
    // and 1500 (their idle keys are bound with the others above).
    {Channel6200_C_Key_trk_Main, Channel6200_trk_Main},
    {Channel6200_C_Key_trk_End, Channel6200_trk_End},
    {Channel6200_C_Key_trk_Start, Channel6200_trk_Start},
    {Channel6200_C_Key_trk_Nothing, Channel6200_trk_Nothing},
    {Channel6200_C_Key_trk_Save, Channel6200_trk_Save},
    {Channel1200_C_Key_trk_Main, Channel1200_trk_Main},
    {Channel1200_C_Key_trk_End, Channel1200_trk_End},
    {Channel1200_C_Key_trk_Start, Channel1200_trk_Start},
    {Channel1200_C_Key_trk_Trigger, Channel1200_trk_Trigger},
    {Channel1200_C_Key_trk_Save, Channel1200_trk_Save},
    {Channel4000_C_Key_trk_Main, Channel4000_trk_Main},
    {Channel4000_C_Key_trk_End, Channel4000_trk_End},
    {Channel4000_C_Key_trk_Start, Channel4000_trk_Start},
    {Channel0_C_Key_trk_Main, Channel0_trk_Main},
    {Channel0_C_Key_trk_End, Channel0_trk_End},
    {Channel0_C_Key_trk_Start, Channel0_trk_Start},
    {Channel0_C_Key_trk_Trigger, Channel0_trk_Trigger},
    {Channel0_C_Key_trk_Save, Channel0_trk_Save},
    {Channel1300_C_Key_trk_End, Channel1300_trk_End},
    {Channel1300_C_Key_trk_Start, Channel1300_trk_Start},
    {Channel1300_C_Key_trk_Main, Channel1300_trk_Main},
    {Channel1300_C_Key_trk_Trigger, Channel1300_trk_Trigger},
    {Channel1500_C_Key_trk_Start, Channel1500_trk_Start},
    {Channel1500_C_Key_trk_End, Channel1500_trk_End},
    {Channel1500_C_Key_trk_FightSound, Channel1500_trk_FightSound},
    {Channel1500_C_Key_trk_Main, Channel1500_trk_Main},
    {Channel1500_C_Key_trk_Save, Channel1500_trk_Save},
    // The companion's station stand.
    {NalithStations_C_Key_trk_Main, NalithStations_trk_Main},
    {NalithStations_C_Key_trk_Start, NalithStations_trk_Start},
    // The prompt zone (its message box enabling key is bound above).
    {PromptZone_C_Key_trk_RotationRelay, PromptZone_trk_RotationRelay},
    {PromptZone_C_Key_trk_StartCheck, PromptZone_trk_StartCheck},
    {PromptZone_C_Key_trk_Check, PromptZone_trk_Check},
    {PromptZone_C_Key_trk_AfterYes, PromptZone_trk_AfterYes},
    {PromptZone_C_Key_trk_AfterNo, PromptZone_trk_AfterNo},
    {PromptZone_C_Key_trk_Answer, PromptZone_trk_Answer},
    {PromptZone_C_Key_trk_WaitPartner, PromptZone_trk_WaitPartner},
    {PromptZone_C_Key_trk_FirstUseBox, PromptZone_trk_FirstUseBox},
    // GameInterfaceManager: the start-up, the main track, the
    // display watch, the switched-off track and the reactivation.
    {GameInterfaceManager_C_Key_trk_Init, GameInterfaceManager_trk_Init},
    {GameInterfaceManager_C_Key_trk_Main, GameInterfaceManager_trk_Main},
    {GameInterfaceManager_C_Key_trk_WatchDisplay, GameInterfaceManager_trk_WatchDisplay},
    {GameInterfaceManager_C_Key_trk_Off, GameInterfaceManager_trk_Off},
    {GameInterfaceManager_C_Key_trk_Reactivate, GameInterfaceManager_trk_Reactivate},
    // Menus model, entries 459-473.
    {Menus_C_Key_trk_WireMenus, Menus_trk_WireMenus},
    {Menus_C_Key_trk_WatchPause, Menus_trk_WatchPause},
    {Menus_C_Key_trk_WaitSaveResult, Menus_trk_WaitSaveResult},
    {Menus_C_Key_trk_Messages, Menus_trk_Messages},
    {Menus_C_Key_trk_OpenSaveSlots, Menus_trk_OpenSaveSlots},
    {Menus_C_Key_trk_Cleanup, Menus_trk_Cleanup},
    {Menus_C_Key_trk_Suspended, Menus_trk_Suspended},
    {Menus_C_Key_trk_BuildPages, Menus_trk_BuildPages},
    {Menus_C_Key_trk_CycleMessageBoxes, Menus_trk_CycleMessageBoxes},
    {Menus_C_Key_trk_WatchSaveSlots, Menus_trk_WatchSaveSlots},
    {Menus_C_Key_trk_CheckStorage, Menus_trk_CheckStorage},
    {Menus_C_Key_trk_FadeOutAndResume, Menus_trk_FadeOutAndResume},
    {Menus_C_Key_trk_FadeInPauseMenu, Menus_trk_FadeInPauseMenu},
    {Menus_C_Key_trk_FadeInRestartMenu, Menus_trk_FadeInRestartMenu},
    // DrellVisionCheckpoint; its start-up body also serves the
    // companion model's key.
    {DrellVisionCheckpoint_C_Key_trk_WaitTrigger, DrellVisionCheckpoint_trk_WaitTrigger},
    {DrellVisionCheckpoint_C_Key_trk_Sleep, DrellVisionCheckpoint_trk_Sleep},
    {DrellVisionCheckpoint_C_Key_trk_SleepCompanion, DrellVisionCheckpoint_trk_Sleep},
    {DrellVisionCheckpoint_C_Key_trk_Start, DrellVisionCheckpoint_trk_Start},
    {DrellVisionCheckpoint_C_Key_trk_Run, DrellVisionCheckpoint_trk_Run},
    // FrontEnd: its start-up functions, the running tracks.
    {FrontEnd_C_Key_trk_Messages, FrontEnd_trk_Messages},
    {FrontEnd_C_Key_trk_InitTables, FrontEnd_trk_InitTables},
    {FrontEnd_C_Key_trk_BuildPages, FrontEnd_trk_BuildPages},
    {FrontEnd_C_Key_trk_OnRemove, FrontEnd_trk_OnRemove},
    {FrontEnd_C_Key_trk_BuildMainMenu, FrontEnd_trk_BuildMainMenu},
    {FrontEnd_C_Key_trk_WatchIdle, FrontEnd_trk_WatchIdle},
    {FrontEnd_C_Key_trk_NoStorage, FrontEnd_trk_NoStorage},
    {FrontEnd_C_Key_trk_FadeIn, FrontEnd_trk_FadeIn},
    {FrontEnd_C_Key_trk_RefreshSaveSlots, FrontEnd_trk_RefreshSaveSlots},
    {FrontEnd_C_Key_trk_WaitLoad, FrontEnd_trk_WaitLoad},
    // StartUp, entries 434-440.
    {StartUp_C_Key_trk_BuildMessageBoxes, StartUp_trk_BuildMessageBoxes},
    {StartUp_C_Key_trk_BlackScreen, StartUp_trk_BlackScreen},
    {StartUp_C_Key_trk_WaitStorage, StartUp_trk_WaitStorage},
    {StartUp_C_Key_trk_CheckProfile, StartUp_trk_CheckProfile},
    {StartUp_C_Key_trk_PlayMovies, StartUp_trk_PlayMovies},
    {StartUp_C_Key_trk_CheckSaveState, StartUp_trk_CheckSaveState},
    {StartUp_C_Key_trk_WatchRestart, StartUp_trk_WatchRestart},
    // Credits, entries 441-444.
    {Credits_C_Key_trk_Init, Credits_trk_Init},
    {Credits_C_Key_trk_Start, Credits_trk_Start},
    {Credits_C_Key_fn_ScrollStep, Credits_fn_ScrollStep},
    {Credits_C_Key_trk_Scroll, Credits_trk_Scroll},
    // IO_DrivenTurner, entries 845-847.
    {IO_DrivenTurner_C_Key_trk_Messages, IO_DrivenTurner_trk_Messages},
    {IO_DrivenTurner_C_Key_trk_Init, IO_DrivenTurner_trk_Init},
    {IO_DrivenTurner_C_Key_trk_Remove, IO_DrivenTurner_trk_Remove},
    // IO_TiltPlatform, entries 854-859.
    {IO_TiltPlatform_C_Key_trk_Tilt, IO_TiltPlatform_trk_Tilt},
    {IO_TiltPlatform_C_Key_trk_Level, IO_TiltPlatform_trk_Level},
    {IO_TiltPlatform_C_Key_trk_Init, IO_TiltPlatform_trk_Init},
    {IO_TiltPlatform_C_Key_trk_Turn, IO_TiltPlatform_trk_Turn},
    {IO_TiltPlatform_C_Key_trk_Messages, IO_TiltPlatform_trk_Messages},
    {IO_TiltPlatform_C_Key_trk_Wobble, IO_TiltPlatform_trk_Wobble},
    // IO_ImpactSound, entries 864-865.
    {IO_ImpactSound_C_Key_trk_Main, IO_ImpactSound_trk_Main},
    {IO_ImpactSound_C_Key_trk_Init, IO_ImpactSound_trk_Init},
    // PositionCopier, entry 895, and HoverFollower, entries 943-945.
    {PositionCopier_C_Key_trk_Copy, PositionCopier_trk_Copy},
    {HoverFollower_C_Key_trk_Messages, HoverFollower_trk_Messages},
    {HoverFollower_C_Key_trk_Init, HoverFollower_trk_Init},
    {HoverFollower_C_Key_trk_Follow, HoverFollower_trk_Follow},
    // SectorRecordSwitch, entries 946-948.
    {SectorRecordSwitch_C_Key_trk_Init, SectorRecordSwitch_trk_Init},
    {SectorRecordSwitch_C_Key_trk_Messages, SectorRecordSwitch_trk_Messages},
    {SectorRecordSwitch_C_Key_trk_Remove, SectorRecordSwitch_trk_Remove},
    // Oskarn, entries 502-516: the effects, set-up, defeat, disabling,
    // reaction, fight states and phases, messages, skip button and the
    // per-frame watch.
    {Oskarn_C_Key_trk_Effects, Oskarn_trk_Effects},
    {Oskarn_C_Key_trk_Init, Oskarn_trk_Init},
    {Oskarn_C_Key_trk_Defeat, Oskarn_trk_Defeat},
    {Oskarn_C_Key_trk_Disable, Oskarn_trk_Disable},
    {Oskarn_C_Key_trk_React, Oskarn_trk_React},
    {Oskarn_C_Key_trk_Phase6, Oskarn_trk_Phase6},
    {Oskarn_C_Key_trk_Messages, Oskarn_trk_Messages},
    {Oskarn_C_Key_trk_SkipButton, Oskarn_trk_SkipButton},
    {Oskarn_C_Key_trk_Intro, Oskarn_trk_Intro},
    {Oskarn_C_Key_trk_State1, Oskarn_trk_State1},
    {Oskarn_C_Key_trk_State2, Oskarn_trk_State2},
    {Oskarn_C_Key_trk_State3, Oskarn_trk_State3},
    {Oskarn_C_Key_trk_State4, Oskarn_trk_State4},
    {Oskarn_C_Key_trk_Phase5, Oskarn_trk_Phase5},
    {Oskarn_C_Key_trk_Frame, Oskarn_trk_Frame},
    // The small logic objects: the AND gate, the track sequence, the hit relay,
    // the proximity fader, the type-13 registration and the curve display.
    {IO_AndGate_C_Key_trk_Messages, IO_AndGate_trk_Messages},
    {IO_AndGate_C_Key_trk_Init, IO_AndGate_trk_Init},
    {IO_AndGate_C_Key_trk_Start, IO_AndGate_trk_Start},
    {IO_AndGate_C_Key_fn_Remove, IO_AndGate_fn_Remove},
    {IO_TrackSequence_C_Key_trk_Check, IO_TrackSequence_trk_Check},
    {IO_TrackSequence_C_Key_trk_LoadAndStart, IO_TrackSequence_trk_LoadAndStart},
    {IO_TrackSequence_C_Key_trk_Sequence, IO_TrackSequence_trk_Sequence},
    {IO_TrackSequence_C_Key_trk_Messages, IO_TrackSequence_trk_Messages},
    {IO_HitRelay_C_Key_trk_Messages, IO_HitRelay_trk_Messages},
    {IO_ProximityFader_C_Key_trk_Fade, IO_ProximityFader_trk_Fade},
    {IO_ProximityFader_C_Key_trk_Wait, IO_ProximityFader_trk_Wait},
    {IO_ProximityFader_C_Key_trk_CopyVisual, IO_ProximityFader_trk_CopyVisual},
    {RegistryMarker_C_Key_trk_Add, RegistryMarker_trk_Add},
    {RegistryMarker_C_Key_trk_Remove, RegistryMarker_trk_Remove},
    {CurveDisplay_C_Key_trk_Init, CurveDisplay_trk_Init},
    {CurveDisplay_C_Key_trk_Draw, CurveDisplay_trk_Draw},
    // EventObject, entries 908-913.
    {EventObject_C_Key_trk_Check, EventObject_trk_Check},
    {EventObject_C_Key_trk_Init, EventObject_trk_Init},
    {EventObject_C_Key_trk_WaitDone, EventObject_trk_WaitDone},
    {EventObject_C_Key_trk_Messages, EventObject_trk_Messages},
    {EventObject_C_Key_trk_Save, EventObject_trk_Save},
    {EventObject_C_Key_trk_RewindReset, EventObject_trk_RewindReset},
    // IO_MultiMover.
    {IO_MultiMover_C_Key_trk_Messages, IO_MultiMover_trk_Messages},
    {IO_MultiMover_C_Key_trk_Move, IO_MultiMover_trk_Move},
    {IO_MultiMover_C_Key_trk_Init, IO_MultiMover_trk_Init},
    {IO_MultiMover_C_Key_trk_Start, IO_MultiMover_trk_Start},
    {IO_MultiMover_C_Key_trk_Save, IO_MultiMover_trk_Save},
    // GP73_Forges, entries 228-230.
    {GP73_Forges_C_Key_trk_ClearTimedPipes, GP73_Forges_trk_ClearTimedPipes},
    {GP73_Forges_C_Key_trk_Init, GP73_Forges_trk_Init},
    {GP73_Forges_C_Key_trk_Messages, GP73_Forges_trk_Messages},
    // GuidedPostPath, entries 252-260.
    {GuidedPostPath_C_Key_trk_Messages, GuidedPostPath_trk_Messages},
    {GuidedPostPath_C_Key_trk_RestorePoses, GuidedPostPath_trk_RestorePoses},
    {GuidedPostPath_C_Key_trk_Init, GuidedPostPath_trk_Init},
    {GuidedPostPath_C_Key_trk_Step, GuidedPostPath_trk_Step},
    {GuidedPostPath_C_Key_trk_RestartLines, GuidedPostPath_trk_RestartLines},
    {GuidedPostPath_C_Key_trk_FindHero, GuidedPostPath_trk_FindHero},
    {GuidedPostPath_C_Key_trk_Dialogue, GuidedPostPath_trk_Dialogue},
    {GuidedPostPath_C_Key_trk_CallAndAnswer, GuidedPostPath_trk_CallAndAnswer},
    {GuidedPostPath_C_Key_trk_PostSound, GuidedPostPath_trk_PostSound},
    // MirrorBeams, entries 233-239.
    {MirrorBeams_C_Key_trk_Init, MirrorBeams_trk_Init},
    {MirrorBeams_C_Key_trk_Messages, MirrorBeams_trk_Messages},
    {MirrorBeams_C_Key_trk_Start, MirrorBeams_trk_Start},
    {MirrorBeams_C_Key_trk_SaveAndRemoveBeams, MirrorBeams_trk_SaveAndRemoveBeams},
    {MirrorBeams_C_Key_trk_Main, MirrorBeams_trk_Main},
    {MirrorBeams_C_Key_trk_DrawBeams, MirrorBeams_trk_DrawBeams},
    {MirrorBeams_C_Key_trk_Save, MirrorBeams_trk_Save},
    // CyclicSystem, entries 937-942, and StagedReveal, entries 933-936.
    {CyclicSystem_C_Key_trk_RewindProbe, CyclicSystem_trk_RewindProbe},
    {CyclicSystem_C_Key_trk_Messages, CyclicSystem_trk_Messages},
    {CyclicSystem_C_Key_trk_Init, CyclicSystem_trk_Init},
    {CyclicSystem_C_Key_trk_Cycle, CyclicSystem_trk_Cycle},
    {CyclicSystem_C_Key_trk_Save, CyclicSystem_trk_Save},
    {CyclicSystem_C_Key_trk_RewindStep, CyclicSystem_trk_RewindStep},
    {StagedReveal_C_Key_trk_Messages, StagedReveal_trk_Messages},
    {StagedReveal_C_Key_trk_Init, StagedReveal_trk_Init},
    {StagedReveal_C_Key_trk_Reveal, StagedReveal_trk_Reveal},
    {StagedReveal_C_Key_trk_Save, StagedReveal_trk_Save},
    // OneShotAnimator, entries 914-918; PairedActionCycler, entries 900-903
    // (901 the shared message-box body); LayerFader, entries 893-894.
    {OneShotAnimator_C_Key_trk_Messages, OneShotAnimator_trk_Messages},
    {OneShotAnimator_C_Key_trk_Init, OneShotAnimator_trk_Init},
    {OneShotAnimator_C_Key_trk_GridMark, OneShotAnimator_trk_GridMark},
    {OneShotAnimator_C_Key_trk_Play, OneShotAnimator_trk_Play},
    {OneShotAnimator_C_Key_trk_Save, OneShotAnimator_trk_Save},
    {PairedActionCycler_C_Key_trk_Messages, PairedActionCycler_trk_Messages},
    {PairedActionCycler_C_Key_EnableMessages, AI_trk_EnableMessages},
    {PairedActionCycler_C_Key_trk_Init, PairedActionCycler_trk_Init},
    {PairedActionCycler_C_Key_trk_Cycle, PairedActionCycler_trk_Cycle},
    {LayerFader_C_Key_trk_Messages, LayerFader_trk_Messages},
    {LayerFader_C_Key_trk_Init, LayerFader_trk_Init},
    // RisingLift, entries 896-899.
    {RisingLift_C_Key_trk_Messages, RisingLift_trk_Messages},
    {RisingLift_C_Key_trk_Init, RisingLift_trk_Init},
    {RisingLift_C_Key_trk_Run, RisingLift_trk_Run},
    {RisingLift_C_Key_trk_RequestStop, RisingLift_trk_RequestStop},
    // BallisticVolley, entries 926-929.
    {BallisticVolley_C_Key_trk_Init, BallisticVolley_trk_Init},
    {BallisticVolley_C_Key_trk_Remove, BallisticVolley_trk_Remove},
    {BallisticVolley_C_Key_trk_Run, BallisticVolley_trk_Run},
    {BallisticVolley_C_Key_trk_CreateCopies, BallisticVolley_trk_CreateCopies},
    // ProjectileThrower, entries 919-923, and LeverRelay, entries 924-925
    // (920 and 925 the shared message-box body).
    {ProjectileThrower_C_Key_trk_Messages, ProjectileThrower_trk_Messages},
    {ProjectileThrower_C_Key_EnableMessages, AI_trk_EnableMessages},
    {ProjectileThrower_C_Key_trk_Init, ProjectileThrower_trk_Init},
    {ProjectileThrower_C_Key_trk_Remove, ProjectileThrower_trk_Remove},
    {ProjectileThrower_C_Key_trk_Main, ProjectileThrower_trk_Main},
    {LeverRelay_C_Key_trk_Messages, LeverRelay_trk_Messages},
    {LeverRelay_C_Key_EnableMessages, AI_trk_EnableMessages},
    // ViewSpotPool, entries 930-932.
    {ViewSpotPool_C_Key_trk_Messages, ViewSpotPool_trk_Messages},
    {ViewSpotPool_C_Key_trk_Init, ViewSpotPool_trk_Init},
    {ViewSpotPool_C_Key_trk_Update, ViewSpotPool_trk_Update},
    // IO_PathMover, entries 904-907.
    {IO_PathMover_C_Key_trk_Reset, IO_PathMover_trk_Reset},
    {IO_PathMover_C_Key_trk_Init, IO_PathMover_trk_Init},
    {IO_PathMover_C_Key_trk_Main, IO_PathMover_trk_Main},
    {IO_PathMover_C_Key_trk_BoneAngles, IO_PathMover_trk_BoneAngles},
    // MovieTrigger, entries 708 and 710 (709, the message box and idle flag,
    // is the drell vision checkpoint's sleep track above).
    {MovieTrigger_C_Key_trk_Main, MovieTrigger_trk_Main},
    {MovieTrigger_C_Key_trk_Init, MovieTrigger_trk_Init},
    // CameraTrigger, entries 711-716.
    {CameraTrigger_C_Key_trk_Arm, CameraTrigger_trk_Arm},
    {CameraTrigger_C_Key_trk_Main, CameraTrigger_trk_Main},
    {CameraTrigger_C_Key_trk_SaveOnReset, CameraTrigger_trk_SaveOnReset},
    {CameraTrigger_C_Key_trk_Save, CameraTrigger_trk_Save},
    {CameraTrigger_C_Key_trk_Restore, CameraTrigger_trk_Restore},
    {CameraTrigger_C_Key_trk_Hold, CameraTrigger_trk_Hold},
    // Cinematic, entries 758-763.
    {Cinematic_C_Key_trk_Init, Cinematic_trk_Init},
    {Cinematic_C_Key_trk_Load, Cinematic_trk_Load},
    {Cinematic_C_Key_trk_Messages, Cinematic_trk_Messages},
    {Cinematic_C_Key_trk_Play, Cinematic_trk_Play},
    {Cinematic_C_Key_trk_OnRemoved, Cinematic_trk_OnRemoved},
    {Cinematic_C_Key_trk_Save, Cinematic_trk_Save},
    // BodyContactArea, entries 764-766.
    {BodyContactArea_C_Key_trk_Idle, BodyContactArea_trk_Idle},
    {BodyContactArea_C_Key_trk_Watch, BodyContactArea_trk_Watch},
    {BodyContactArea_C_Key_trk_Init, BodyContactArea_trk_Init},
    // GridBlocker, entries 767-769.
    {GridBlocker_C_Key_trk_Messages, GridBlocker_trk_Messages},
    {GridBlocker_C_Key_trk_Init, GridBlocker_trk_Init},
    {GridBlocker_C_Key_trk_Start, GridBlocker_trk_Start},
    {AI_C_NativeKeyEnd, AI_NativeCodeEnd},
};

// Optional second table, null when none is set. It must end with a pair whose key is
// AI_C_NativeKeyEnd, because its length is not known here and the search stops only there. The
// table is not copied, so it must stay alive for as long as this pointer names it.
const AI_tdst_KeyToNativeCode* AI_gpst_TestKeyToNativeCode = nullptr;

// The count includes the terminator: a table with 3 bound functions gives 4. Loops may use it as
// the bound of an index, but the number of bound functions is one less.
int AI_GetNativeKeyCount() {
    // Worked out by the compiler from the array itself, so added pairs are counted without a
    // number to maintain. It has to stand where the array's full definition is visible, since a
    // declaration without a size would not do for sizeof.
    return static_cast<int>(sizeof AI_gast_KeyToNativeCode / sizeof AI_gast_KeyToNativeCode[0]);
}

// Tells whether there is any compiled body to find, in the game table or in the test table,
// without searching for a particular key.
bool AI_b_NativeCodePresent() {
    // The comparison is with 1 and not 0 because the terminator counts as an entry: a table
    // holding nothing else has a count of 1 and binds no function.
    if (AI_GetNativeKeyCount() > 1) return true;
    // A test table counts only when its first pair is a real one; a table that starts with its
    // terminator is empty. The pointer is tested first, so the first pair is read only when a
    // table is set.
    return AI_gpst_TestKeyToNativeCode && AI_gpst_TestKeyToNativeCode[0].ul_Key != AI_C_NativeKeyEnd;
}

// A linear search that returns the first match, so its cost grows with the table and a missing key
// costs a full pass; callers do better to keep the result than to look it up at each run. For
// example, 0x0600309C and 0x33001319 are two separate pairs, and both lead to
// AI_trk_EnableMessages. The order of the pairs matters only when a key appears twice.
AI_tdpfi_NativeCode AI_pfn_FindNativeCode(uint32_t key) {
    // The whole game table is searched, its terminator included, as the
    // loader always has.
    const int n = AI_GetNativeKeyCount();
    // The loop is bounded by the count and not by the terminator's key. Searching for
    // AI_C_NativeKeyEnd therefore finds the last pair and returns AI_NativeCodeEnd, which is not
    // null, so such a key is a found one for the caller.
    for (int i = 0; i < n; ++i)
        if (AI_gast_KeyToNativeCode[i].ul_Key == key) return AI_gast_KeyToNativeCode[i].pfn_NativeCode;
    // The test table comes second, so it can add keys but cannot replace the body of a key that
    // the game table already binds.
    if (const AI_tdst_KeyToNativeCode* t = AI_gpst_TestKeyToNativeCode) {
        // Here the terminator ends the loop before its pair is compared, so its function pointer
        // is never returned and may be null, unlike that of the game table.
        for (; t->ul_Key != AI_C_NativeKeyEnd; ++t)
            if (t->ul_Key == key) return t->pfn_NativeCode;
    }
    // Neither table has the key. Callers must test for null before they call the result.
    return nullptr;
}
