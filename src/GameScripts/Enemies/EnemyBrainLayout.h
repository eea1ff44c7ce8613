#pragma once
// Byte offsets of the enemy brain's variables in its instance's variable
// buffer. Compiled code reaches every variable through these constants; the
// layout table (EnemyBrain_gst_Layout) is built from them, so the two cannot
// disagree. Other models that read an enemy's variables use the same
// constants.
//
// A variable's constant is its place. For most arrays that is their
// dimension words; for the arrays marked "first element" it is element 0 and
// the dimension words lie just before it. Index every array from its _Data
// constant, the offset of element 0. Element [i][j] of a two-dimension array
// of D0 x D1 lies at _Data + (i + j x D0) x the element's size.
//
// Object references (main actors 1 and 2, else 32-bit engine addresses) and
// stored messages (52 bytes each) are held exactly as the script runtime
// stores them.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// clang-format off
// ---------------------------------------------------------------- variables
// Places fixed by the model's data.
constexpr int32_t EnemyBrain_mf_LateralBand = 12;
constexpr int32_t EnemyBrain_mi_CounterCount = 16;
constexpr int32_t EnemyBrain_mf_ReevaluateDelay = 28;
constexpr int32_t EnemyBrain_ma_OrderQueue = 36;  // message[5]
constexpr int32_t EnemyBrain_mb_Dead = 300;
constexpr int32_t EnemyBrain_mf_AnimSpeedFactor = 304;
constexpr int32_t EnemyBrain_mi_Mode = 312;
constexpr int32_t EnemyBrain_mf_SpecialTime = 328;
constexpr int32_t EnemyBrain_mf_StaggerTime = 332;
constexpr int32_t EnemyBrain_ai_HitHistory = 340;  // object[10], first element
constexpr int32_t EnemyBrain_ai_ContactList = 384;  // object[5], first element
constexpr int32_t EnemyBrain_mi_BlockCount = 404;
constexpr int32_t EnemyBrain_mo_Target = 408;
constexpr int32_t EnemyBrain_mv_StartPosition = 412;
constexpr int32_t EnemyBrain_mv_ContactNormal = 424;
constexpr int32_t EnemyBrain_mi_StateFlags = 436;
constexpr int32_t EnemyBrain_mi_VisibilityStep = 440;
constexpr int32_t EnemyBrain_mf_CopyTimeFactor = 448;  // the pace its creature copies take (message 554)
constexpr int32_t EnemyBrain_mv_TargetCell = 452;
constexpr int32_t EnemyBrain_mf_BrainContactTime = 468;
constexpr int32_t EnemyBrain_mf_SlotApproachDot = 472;
constexpr int32_t EnemyBrain_mi_HitSubKind = 476;
constexpr int32_t EnemyBrain_mi_EventFlags = 480;
constexpr int32_t EnemyBrain_mb_AttackReady = 484;
constexpr int32_t EnemyBrain_mi_OrderCount = 492;
constexpr int32_t EnemyBrain_mi_LinkFlags = 496;
constexpr int32_t EnemyBrain_mi_LastOrderId = 500;
constexpr int32_t EnemyBrain_mi_AnimItem = 504;
constexpr int32_t EnemyBrain_mi_TimeSegmentCount = 508;
constexpr int32_t EnemyBrain_mf_DepthBand = 512;
constexpr int32_t EnemyBrain_mi_HitParam1 = 516;
constexpr int32_t EnemyBrain_mf_HitDamage = 520;
constexpr int32_t EnemyBrain_mf_AttackDamage = 524;
constexpr int32_t EnemyBrain_mi_ActionRequest = 532;
constexpr int32_t EnemyBrain_mv_ContactPoint = 536;
constexpr int32_t EnemyBrain_mf_LastGroundTime = 548;
constexpr int32_t EnemyBrain_mb_LinkWait = 552;
constexpr int32_t EnemyBrain_mb_SpawnerNotified = 560;
constexpr int32_t EnemyBrain_mf_DeathTime = 564;
constexpr int32_t EnemyBrain_mf_AttackMeterRate = 572;
constexpr int32_t EnemyBrain_mf_NextWaitVariantTime = 580;
constexpr int32_t EnemyBrain_mb_FastTurn = 584;
constexpr int32_t EnemyBrain_mb_TouchingTarget = 588;
constexpr int32_t EnemyBrain_mv_ScreenPoint = 596;
constexpr int32_t EnemyBrain_mi_ApproachStep = 612;
constexpr int32_t EnemyBrain_mi_HitParam3 = 620;
constexpr int32_t EnemyBrain_mv_FacePoint = 632;
constexpr int32_t EnemyBrain_mf_TargetAnimFrequency = 648;
constexpr int32_t EnemyBrain_mf_EffectFadeTime = 656;
constexpr int32_t EnemyBrain_mv_ToAttacker = 664;
constexpr int32_t EnemyBrain_mab_WeaponActive = 680;  // int[3], first element
constexpr int32_t EnemyBrain_mi_CounterBlocks = 692;
constexpr int32_t EnemyBrain_mf_TurnBoostTime = 708;
constexpr int32_t EnemyBrain_mi_PrevActionRequest = 712;
constexpr int32_t EnemyBrain_mf_AirTime = 716;
constexpr int32_t EnemyBrain_mi_AttackBits = 720;
constexpr int32_t EnemyBrain_mf_AnimFrequency = 724;
constexpr int32_t EnemyBrain_mi_HitClass = 732;
constexpr int32_t EnemyBrain_mf_ActMeterTickTime = 740;
constexpr int32_t EnemyBrain_mb_HurtSeen = 744;
constexpr int32_t EnemyBrain_mf_TurnAcceleration = 760;
constexpr int32_t EnemyBrain_mm_PendingOrder = 764;  // message (52 bytes)
constexpr int32_t EnemyBrain_mm_CurrentOrder = 816;  // message (52 bytes)
constexpr int32_t EnemyBrain_mf_ZoneTime = 868;
constexpr int32_t EnemyBrain_mi_SpecialState = 908;
constexpr int32_t EnemyBrain_mi_HitParam0 = 916;
constexpr int32_t EnemyBrain_mi_HitKind = 920;
constexpr int32_t EnemyBrain_mf_ActPauseTime = 924;
constexpr int32_t EnemyBrain_mf_HurtTime = 928;
constexpr int32_t EnemyBrain_mf_EventFlagsTime = 932;
constexpr int32_t EnemyBrain_mi_ReportInterruptFlags = 940;
constexpr int32_t EnemyBrain_mi_KnockHits = 944;
constexpr int32_t EnemyBrain_mm_PreviousOrder = 948;  // message (52 bytes)
constexpr int32_t EnemyBrain_mb_Removed = 1000;
constexpr int32_t EnemyBrain_mf_TeleportTime = 1012;
constexpr int32_t EnemyBrain_mf_LayoutSignedDistance = 1048;
constexpr int32_t EnemyBrain_mf_TargetDistanceXY = 1052;
constexpr int32_t EnemyBrain_mi_VictimAttackValue = 1064;
constexpr int32_t EnemyBrain_mf_FacingBonusAct = 1084;
constexpr int32_t EnemyBrain_mf_LastAttackTime = 1092;
constexpr int32_t EnemyBrain_mi_AttackDirBits = 1096;
constexpr int32_t EnemyBrain_mf_BaseAnimFrequency = 1100;
constexpr int32_t EnemyBrain_mf_HideTime = 1136;
constexpr int32_t EnemyBrain_mo_LastBrainContact = 1140;
constexpr int32_t EnemyBrain_mi_AttackHistoryCount = 1144;
constexpr int32_t EnemyBrain_mv_MeanTargetOffset = 1148;
constexpr int32_t EnemyBrain_mi_ApproachFlags = 1160;
constexpr int32_t EnemyBrain_mo_Attacker = 1164;
constexpr int32_t EnemyBrain_mb_Engaged = 1168;
constexpr int32_t EnemyBrain_mi_PrevPrevActionRequest = 1172;
constexpr int32_t EnemyBrain_mb_OnSpecialGround = 1188;
constexpr int32_t EnemyBrain_mf_LayoutExtra = 1192;
constexpr int32_t EnemyBrain_mf_TargetHeightDiff = 1196;
constexpr int32_t EnemyBrain_mi_EventCounterCount = 1200;
constexpr int32_t EnemyBrain_mf_AttackMeter = 1208;
constexpr int32_t EnemyBrain_mi_LastAttack = 1212;
constexpr int32_t EnemyBrain_mo_PreviousTarget = 1216;
constexpr int32_t EnemyBrain_mb_PlainApproach = 1220;
constexpr int32_t EnemyBrain_mb_InCombatLoop = 1224;
constexpr int32_t EnemyBrain_mi_LastCategory = 1232;
constexpr int32_t EnemyBrain_mi_BehaviorState = 1236;
constexpr int32_t EnemyBrain_mi_BehaviorKind = 1240;
constexpr int32_t EnemyBrain_mv_BrainContactPoint = 1244;
constexpr int32_t EnemyBrain_mv_BrainContactNormal = 1256;
constexpr int32_t EnemyBrain_mv_AttackerPosition = 1268;
constexpr int32_t EnemyBrain_mi_HitDirection = 1280;
constexpr int32_t EnemyBrain_mf_ActMeterRate = 1288;
constexpr int32_t EnemyBrain_mf_ActMeter = 1292;
constexpr int32_t EnemyBrain_mf_LinkTime = 1308;
constexpr int32_t EnemyBrain_mi_LayoutSlot = 1316;
constexpr int32_t EnemyBrain_mb_TimeSlowed = 1320;
constexpr int32_t EnemyBrain_mf_ReappearDelay = 1344;
constexpr int32_t EnemyBrain_mf_TurnAngleLeft = 1348;
constexpr int32_t EnemyBrain_mv_WantedSight = 1352;
constexpr int32_t EnemyBrain_mi_Life = 1364;
constexpr int32_t EnemyBrain_mb_OrderApplied = 1368;
constexpr int32_t EnemyBrain_mb_NoReevaluate = 1372;
constexpr int32_t EnemyBrain_mv_SlotApproachCross = 1440;
constexpr int32_t EnemyBrain_mf_LayoutLateral = 1452;
constexpr int32_t EnemyBrain_mb_ActReady = 1472;
constexpr int32_t EnemyBrain_mf_AttackMeterTickTime = 1476;
constexpr int32_t EnemyBrain_mv_SpawnPoint = 1484;
constexpr int32_t EnemyBrain_mb_DropStaleOrders = 1496;
constexpr int32_t EnemyBrain_mv_PrevTargetCell = 1508;
constexpr int32_t EnemyBrain_mf_LayoutDepth = 1520;
constexpr int32_t EnemyBrain_mi_HitParam2 = 1524;
constexpr int32_t EnemyBrain_mi_HitPower = 1528;
constexpr int32_t EnemyBrain_mo_NextTarget = 1532;
constexpr int32_t EnemyBrain_mf_CharContactTime = 1536;
constexpr int32_t EnemyBrain_mb_DecisionAllowed = 1544;
constexpr int32_t EnemyBrain_mf_ObjectContactTime = 1548;
constexpr int32_t EnemyBrain_mm_SideStepRequest = 1552;  // message (52 bytes)
constexpr int32_t EnemyBrain_mi_SightMode = 1604;
constexpr int32_t EnemyBrain_mi_TargetAttackValue = 1608;
constexpr int32_t EnemyBrain_mi_ActionStatus = 1612;
constexpr int32_t EnemyBrain_mb_FastAnim = 1616;
constexpr int32_t EnemyBrain_mb_InZone = 1620;
constexpr int32_t EnemyBrain_mi_PathIndex = 1624;
constexpr int32_t EnemyBrain_mf_LastMoveTime = 1628;
constexpr int32_t EnemyBrain_mf_MeanTargetDistance = 1632;
constexpr int32_t EnemyBrain_mv_MeanTargetSpeed = 1636;
constexpr int32_t EnemyBrain_mf_FacingBonusAttack = 1648;
constexpr int32_t EnemyBrain_mi_UnansweredHits = 1652;
constexpr int32_t EnemyBrain_mb_OrderQueued = 1668;
constexpr int32_t EnemyBrain_mo_NavNode = 1672;
constexpr int32_t EnemyBrain_mb_InTimedCinematic = 1676;
constexpr int32_t EnemyBrain_mi_AnimAction = 1680;
constexpr int32_t EnemyBrain_mv_LastFreePosition = 1684;
constexpr int32_t EnemyBrain_mv_TargetPosition = 1696;
constexpr int32_t EnemyBrain_mb_OrderKind2 = 1712;
constexpr int32_t EnemyBrain_mb_AttackMeterOn = 1716;
constexpr int32_t EnemyBrain_mi_CinematicCode = 1724;
constexpr int32_t EnemyBrain_mb_TeleportHits = 1736;
constexpr int32_t EnemyBrain_mb_Stagger = 1740;
constexpr int32_t EnemyBrain_mi_BlockAbility = 1744;
constexpr int32_t EnemyBrain_mb_LifeCounts = 1752;
constexpr int32_t EnemyBrain_mf_BackRayDistance = 1780;
constexpr int32_t EnemyBrain_mb_SlowedFx = 1784;
constexpr int32_t EnemyBrain_mb_CanTeleport = 1792;
constexpr int32_t EnemyBrain_mf_TurnSpeedNormal = 1796;
constexpr int32_t EnemyBrain_mf_NoActionTime = 1800;
constexpr int32_t EnemyBrain_mo_Spawner = 1804;
constexpr int32_t EnemyBrain_mi_AbilityFlags = 1808;
constexpr int32_t EnemyBrain_mf_CinematicFrequency = 1812;
constexpr int32_t EnemyBrain_mb_FullHitCheck = 1900;
constexpr int32_t EnemyBrain_mf_TeleportDuration = 1916;
constexpr int32_t EnemyBrain_mv_TargetSight = 1920;
constexpr int32_t EnemyBrain_mo_Body = 1932;
constexpr int32_t EnemyBrain_mb_OrderKind7 = 1936;
constexpr int32_t EnemyBrain_mi_ActionCount = 1944;
constexpr int32_t EnemyBrain_mb_StepTurnBlend = 1948;
constexpr int32_t EnemyBrain_mf_ActBonusBack = 1952;
constexpr int32_t EnemyBrain_mb_FinisherAllowed = 1956;
constexpr int32_t EnemyBrain_mb_KeepBody = 1960;
constexpr int32_t EnemyBrain_mi_ResumeAction = 2000;
constexpr int32_t EnemyBrain_mf_AttackBonusBack = 2008;
constexpr int32_t EnemyBrain_mf_ActBonusSide = 2016;
constexpr int32_t EnemyBrain_mb_Hurtable = 2020;
constexpr int32_t EnemyBrain_mab_WeaponSlot = 2028;  // object[3], first element
constexpr int32_t EnemyBrain_mai_AttackHistory = 2044;  // int[2][11]
constexpr int32_t EnemyBrain_mv_BackRayHit = 2140;
constexpr int32_t EnemyBrain_mb_DisintegrationCheck = 2152;
constexpr int32_t EnemyBrain_mf_TurnAccelEngage = 2172;
constexpr int32_t EnemyBrain_mb_Started = 2180;
constexpr int32_t EnemyBrain_mv_ToTargetXY = 2184;
constexpr int32_t EnemyBrain_mb_LosesLife = 2204;
constexpr int32_t EnemyBrain_mf_AttackBonusSide = 2216;
constexpr int32_t EnemyBrain_mb_DebugDisplay = 2236;
constexpr int32_t EnemyBrain_mv_Position = 2240;
constexpr int32_t EnemyBrain_maf_AllySeenTime = 2256;  // float[20]
constexpr int32_t EnemyBrain_mf_MaxTurnSpeed = 2340;
constexpr int32_t EnemyBrain_maf_AttackReach = 2344;  // float[10]
constexpr int32_t EnemyBrain_maf_AttackLayoutValue = 2388;  // float[10]
constexpr int32_t EnemyBrain_mf_ActMeterBase = 2432;
constexpr int32_t EnemyBrain_mf_ActMeterPeriod = 2436;
constexpr int32_t EnemyBrain_mi_MaxCounters = 2440;
constexpr int32_t EnemyBrain_mai_ExtraChannels = 2456;  // int[5]
constexpr int32_t EnemyBrain_mf_TurnSpeedAttack = 2596;
constexpr int32_t EnemyBrain_mf_TurnSpeedEngage = 2600;
constexpr int32_t EnemyBrain_mf_TurnFactor = 2604;
constexpr int32_t EnemyBrain_mo_Me = 2612;
constexpr int32_t EnemyBrain_mk_ZoneKey = 2616;
constexpr int32_t EnemyBrain_mf_CinematicActionTime = 2620;
constexpr int32_t EnemyBrain_mi_CinematicAction = 2624;
constexpr int32_t EnemyBrain_mai_AttackFlags = 2632;  // int[10]
constexpr int32_t EnemyBrain_mf_HurtRecovery = 2676;
constexpr int32_t EnemyBrain_mf_ActPause = 2680;
constexpr int32_t EnemyBrain_mi_MaxCounterBlocks = 2684;
constexpr int32_t EnemyBrain_mf_DamageBack = 2688;
constexpr int32_t EnemyBrain_mb_RequestPending = 2700;
constexpr int32_t EnemyBrain_mf_GroundRayDistance = 2704;
constexpr int32_t EnemyBrain_mb_Slot0OnAttack = 2708;
constexpr int32_t EnemyBrain_mf_TurnAccelAttack = 2720;
constexpr int32_t EnemyBrain_mb_NearBlockedCells = 2724;
constexpr int32_t EnemyBrain_mb_OrderKind4 = 2728;
constexpr int32_t EnemyBrain_mb_CinematicRequested = 2736;
constexpr int32_t EnemyBrain_mi_KnockLife = 2740;
constexpr int32_t EnemyBrain_mai_WaitActions = 2752;  // int[3]
constexpr int32_t EnemyBrain_mf_BaseAttackDelay = 2768;
constexpr int32_t EnemyBrain_mf_DamageSide = 2776;
constexpr int32_t EnemyBrain_mav_PathPoints = 2780;  // vector[100]
constexpr int32_t EnemyBrain_mi_Team = 3988;
constexpr int32_t EnemyBrain_mao_Allies = 3996;  // object[20], first element
constexpr int32_t EnemyBrain_mai_ActionList = 4080;  // int[220], first element
constexpr int32_t EnemyBrain_mf_OrderRange = 4960;
constexpr int32_t EnemyBrain_mb_KeepCorpse = 4964;
constexpr int32_t EnemyBrain_mb_GroundRayHit = 4976;
constexpr int32_t EnemyBrain_mb_EffectFadeOn = 4984;
constexpr int32_t EnemyBrain_mf_ReappearAnimTime = 4988;
constexpr int32_t EnemyBrain_mb_OrderKind5 = 4992;
constexpr int32_t EnemyBrain_mf_TurnSpeed = 4996;
constexpr int32_t EnemyBrain_mai_AttackActions = 5008;  // int[10]
constexpr int32_t EnemyBrain_mf_DamageScale = 5060;
constexpr int32_t EnemyBrain_mb_StepRight = 5068;
constexpr int32_t EnemyBrain_mf_SlowHitDuration = 5072;
constexpr int32_t EnemyBrain_mv_TargetDirection = 5100;
constexpr int32_t EnemyBrain_mi_FacingClass = 5112;
constexpr int32_t EnemyBrain_mf_MaxAnimRatio = 5116;
constexpr int32_t EnemyBrain_mf_AttackBonusFront = 5120;
constexpr int32_t EnemyBrain_mav_TargetSpeedHistory = 5164;  // vector[5]
constexpr int32_t EnemyBrain_mi_CellHere = 5228;
constexpr int32_t EnemyBrain_mo_ImpactEffect = 5232;
constexpr int32_t EnemyBrain_mf_TurnAccelNormal = 5348;
constexpr int32_t EnemyBrain_mf_Armour = 5364;
constexpr int32_t EnemyBrain_mf_ActBonusFront = 5384;
constexpr int32_t EnemyBrain_mai_BehaviorsSince = 5396;  // int[3]
constexpr int32_t EnemyBrain_mi_CellFront = 5412;
constexpr int32_t EnemyBrain_mi_CellBack = 5416;
constexpr int32_t EnemyBrain_mi_CellLeft = 5420;
constexpr int32_t EnemyBrain_mv_TargetOffset = 5448;
constexpr int32_t EnemyBrain_mb_OrderKind1 = 5460;
constexpr int32_t EnemyBrain_mb_ReevaluateOn = 5468;
constexpr int32_t EnemyBrain_mf_AttackMeterPeriod = 5472;
constexpr int32_t EnemyBrain_mi_MaxBlocks = 5480;
constexpr int32_t EnemyBrain_mav_TargetOffsetHistory = 5484;  // vector[5]
constexpr int32_t EnemyBrain_mb_DebugChecks = 5548;
constexpr int32_t EnemyBrain_mi_AttackParam = 5724;
constexpr int32_t EnemyBrain_mb_FirstUpdate = 5728;
constexpr int32_t EnemyBrain_mab_AllyFlags = 5740;  // int[20], first element
constexpr int32_t EnemyBrain_mi_AllyAtOwnPosition = 5820;
constexpr int32_t EnemyBrain_mf_ForcedMoveTime = 5824;
constexpr int32_t EnemyBrain_mi_KnockHitsInit = 5828;
constexpr int32_t EnemyBrain_mv_LayoutDestination = 5848;
constexpr int32_t EnemyBrain_mi_CellRight = 5876;
constexpr int32_t EnemyBrain_mb_BackRayHit = 5880;
constexpr int32_t EnemyBrain_mi_TeleportHitClass = 5892;
constexpr int32_t EnemyBrain_mf_TurnAccelSpecial = 5896;
constexpr int32_t EnemyBrain_mf_NodeBandLow = 5908;
constexpr int32_t EnemyBrain_mv_CinematicPosition = 5916;
constexpr int32_t EnemyBrain_mi_AllyCount = 5928;
constexpr int32_t EnemyBrain_mf_DamageFront = 5932;
constexpr int32_t EnemyBrain_mb_StepPreferred = 5952;
constexpr int32_t EnemyBrain_mv_GroundRayHit = 5956;
constexpr int32_t EnemyBrain_mv_Sight = 5988;
constexpr int32_t EnemyBrain_mv_AwayFromTargetXY = 6000;
constexpr int32_t EnemyBrain_mf_NodeBandHigh = 6012;
constexpr int32_t EnemyBrain_mf_TargetSpeed = 6016;
constexpr int32_t EnemyBrain_mai_FollowUpActions = 6024;  // int[10]
constexpr int32_t EnemyBrain_mai_WeaponBones = 6068;  // int[3]
constexpr int32_t EnemyBrain_mf_TurnBlend = 6104;
constexpr int32_t EnemyBrain_mv_AwayFromTarget = 6108;
constexpr int32_t EnemyBrain_mv_AwayFromTargetDir = 6120;
constexpr int32_t EnemyBrain_mi_SelectFlags = 6140;
constexpr int32_t EnemyBrain_mf_AttackMeterBase = 6144;
constexpr int32_t EnemyBrain_mi_MaxHitsUnanswered = 6148;
constexpr int32_t EnemyBrain_mi_MaxCounters2 = 6152;
constexpr int32_t EnemyBrain_mao_WeaponTemplates = 6160;  // object[3], first element
constexpr int32_t EnemyBrain_mf_SpecialDuration = 6172;
constexpr int32_t EnemyBrain_mf_TurnSpeedSpecial = 6176;

// Places this table gives: variables the fixed block has no word for.
constexpr int32_t EnemyBrain_mi_Active = 6180;
constexpr int32_t EnemyBrain_mi_LoopAction = 6184;
constexpr int32_t EnemyBrain_mf_HurtDamage = 6188;
constexpr int32_t EnemyBrain_mi_HitsToStagger = 6192;
constexpr int32_t EnemyBrain_mf_GroundTime = 6196;
constexpr int32_t EnemyBrain_mf_WaitUntil = 6200;
constexpr int32_t EnemyBrain_mf_LastCheckTime = 6204;
constexpr int32_t EnemyBrain_mf_IdleCheckTime = 6208;
constexpr int32_t EnemyBrain_mi_InCombat = 6212;
constexpr int32_t EnemyBrain_mv_PreviousPosition = 6216;
constexpr int32_t EnemyBrain_mv_Destination = 6228;
constexpr int32_t EnemyBrain_mi_WaypointCell = 6240;
constexpr int32_t EnemyBrain_mi_Moving = 6244;
constexpr int32_t EnemyBrain_mv_DesiredFacing = 6248;
constexpr int32_t EnemyBrain_mv_FaceDirection = 6260;
constexpr int32_t EnemyBrain_mi_MoveFlags = 6272;
constexpr int32_t EnemyBrain_mf_ContactTime = 6276;
constexpr int32_t EnemyBrain_mf_TargetRange = 6280;
constexpr int32_t EnemyBrain_mi_GridMarking = 6284;
constexpr int32_t EnemyBrain_mi_HoldsGridCell = 6288;
constexpr int32_t EnemyBrain_mv_HeldCell = 6292;
constexpr int32_t EnemyBrain_mi_SavedCell = 6304;
constexpr int32_t EnemyBrain_mv_StartCell = 6308;
constexpr int32_t EnemyBrain_mi_TeleportRequested = 6320;
constexpr int32_t EnemyBrain_mf_TeleportRequestTime = 6324;
constexpr int32_t EnemyBrain_mi_ReleaseRequested = 6328;
constexpr int32_t EnemyBrain_mi_CinematicValue = 6332;
constexpr int32_t EnemyBrain_mv_CinematicVector = 6336;
constexpr int32_t EnemyBrain_mf_AnimSpeed = 6348;
constexpr int32_t EnemyBrain_mi_ActionSpeedScaled = 6352;
constexpr int32_t EnemyBrain_mi_BlockCountMax = 6356;
constexpr int32_t EnemyBrain_mf_BlockEndTime = 6360;
constexpr int32_t EnemyBrain_mf_BlockTime = 6364;
constexpr int32_t EnemyBrain_mf_BlockDelay = 6368;
constexpr int32_t EnemyBrain_mi_BlowKind = 6372;
constexpr int32_t EnemyBrain_mi_DefenseHelpActive = 24;  // the pending word other models read
constexpr int32_t EnemyBrain_mf_BlockRoll = 6380;
constexpr int32_t EnemyBrain_mf_BlockRollStep = 6384;
constexpr int32_t EnemyBrain_mf_BlockRollBase = 6388;
constexpr int32_t EnemyBrain_mf_BlockRollBonus = 6392;
constexpr int32_t EnemyBrain_mf_AttackRoll = 6396;
constexpr int32_t EnemyBrain_mf_AttackRollStep = 6400;
constexpr int32_t EnemyBrain_mf_AttackRollBase = 6404;
constexpr int32_t EnemyBrain_mf_AttackRollBonus = 6408;
constexpr int32_t EnemyBrain_mf_SideDamageFactor = 6412;
constexpr int32_t EnemyBrain_mf_AttackWaitStart = 6416;
constexpr int32_t EnemyBrain_mf_AltBodyEffectsLeft = 6420;
constexpr int32_t EnemyBrain_mi_TrailProbeOn = 6424;  // int[3]
constexpr int32_t EnemyBrain_mf_PostEffectTimer = 6440;
constexpr int32_t EnemyBrain_mk_AttachedEffect = 6444;
constexpr int32_t EnemyBrain_mi_LandingPending = 6448;
constexpr int32_t EnemyBrain_mf_LieDuration = 6452;
constexpr int32_t EnemyBrain_mv_SliceDirection = 6456;
constexpr int32_t EnemyBrain_mf_AttackReach = 6468;
constexpr int32_t EnemyBrain_mi_TargetSelectMode = 6472;
constexpr int32_t EnemyBrain_mf_LeashDistance = 6476;
constexpr int32_t EnemyBrain_mf_TimeFactor = 6480;
constexpr int32_t EnemyBrain_mf_TimeFactorDuration = 6484;  // float[6]
constexpr int32_t EnemyBrain_mf_TimeFactorStart = 6512;  // float[6]
constexpr int32_t EnemyBrain_mf_TimeFactorValue = 6540;  // float[6]
constexpr int32_t EnemyBrain_mi_NoiseSlotState = 6568;  // int[6]
constexpr int32_t EnemyBrain_mi_TrailMode = 6596;  // int[3]
constexpr int32_t EnemyBrain_mf_TrailTime = 6612;  // float[3]
constexpr int32_t EnemyBrain_mi_TrailsEnabled = 6648;
constexpr int32_t EnemyBrain_mi_PelvisBone = 6652;
constexpr int32_t EnemyBrain_mk_Pelvis = 6656;
constexpr int32_t EnemyBrain_mk_HeadBone = 6660;
constexpr int32_t EnemyBrain_mk_Bone2 = 6664;
constexpr int32_t EnemyBrain_mi_ShapeChannels = 6668;  // int[25]
constexpr int32_t EnemyBrain_mi_HitKinds = 6772;  // int[5]
constexpr int32_t EnemyBrain_mf_AttackChance = 6796;
constexpr int32_t EnemyBrain_mf_AttackMaxHeight = 6800;
constexpr int32_t EnemyBrain_mf_AttackMinHeight = 6804;
constexpr int32_t EnemyBrain_mf_CheckPeriod = 6808;
constexpr int32_t EnemyBrain_mf_CheckThreshold = 6812;
constexpr int32_t EnemyBrain_mf_DirectAttackRange = 6816;
constexpr int32_t EnemyBrain_mf_LastSecondTime = 6820;
constexpr int32_t EnemyBrain_mf_NewTargetChance = 6824;
constexpr int32_t EnemyBrain_mf_ProximityFactor = 6828;
constexpr int32_t EnemyBrain_mf_ReachBonus = 6832;
constexpr int32_t EnemyBrain_mf_TargetDistance = 6836;
constexpr int32_t EnemyBrain_mf_TargetDot = 6840;
constexpr int32_t EnemyBrain_mf_ValueThreshold = 6844;
constexpr int32_t EnemyBrain_mi_AttackFromHereGate = 6848;
constexpr int32_t EnemyBrain_mi_AttackGate = 6852;
constexpr int32_t EnemyBrain_mi_BehaviourFlags = 6856;
constexpr int32_t EnemyBrain_mi_EvadeCount = 6860;
constexpr int32_t EnemyBrain_mi_HitMarkPending = 6864;
constexpr int32_t EnemyBrain_mi_DefenseHelpDone = 1088;
constexpr int32_t EnemyBrain_mi_DefenseReady = 624;
constexpr int32_t EnemyBrain_mi_DirectAttack = 6876;
constexpr int32_t EnemyBrain_mi_Engaged = 6880;
constexpr int32_t EnemyBrain_mi_EventPending = 6884;
constexpr int32_t EnemyBrain_mi_FallAheadGate = 6888;
constexpr int32_t EnemyBrain_mi_HurtCounter = 6896;
constexpr int32_t EnemyBrain_mi_HurtLatch = 6900;
constexpr int32_t EnemyBrain_mi_IgnoreFrontWall = 6904;
constexpr int32_t EnemyBrain_mi_LoopActionInit = 6908;
constexpr int32_t EnemyBrain_mi_NoiseEffects = 6912;
constexpr int32_t EnemyBrain_mi_NoiseFirst = 6916;
constexpr int32_t EnemyBrain_mi_NoiseLast = 6920;
constexpr int32_t EnemyBrain_mi_PaletteFx = 6924;
constexpr int32_t EnemyBrain_mi_PelvisModifiers = 6928;
constexpr int32_t EnemyBrain_mi_ReactionCounter = 6932;
constexpr int32_t EnemyBrain_mi_SpecialMode = 6936;
constexpr int32_t EnemyBrain_mi_TargetLockEnabled = 6940;
constexpr int32_t EnemyBrain_mi_TargetLocked = 6944;
constexpr int32_t EnemyBrain_mi_WasHurt = 6948;
// The cell centre under the target and the one before: the target data's
// cells under their other names.
constexpr int32_t EnemyBrain_mv_TargetAim = EnemyBrain_mv_TargetCell;
constexpr int32_t EnemyBrain_mv_TargetAimPrevious = EnemyBrain_mv_PrevTargetCell;
constexpr int32_t EnemyBrain_mv_TargetFacing = 6976;

// First elements of the arrays.
constexpr int32_t EnemyBrain_ma_OrderQueue_Data = EnemyBrain_ma_OrderQueue + 4;
constexpr int32_t EnemyBrain_ai_HitHistory_Data = EnemyBrain_ai_HitHistory;
constexpr int32_t EnemyBrain_ai_ContactList_Data = EnemyBrain_ai_ContactList;
constexpr int32_t EnemyBrain_mab_WeaponActive_Data = EnemyBrain_mab_WeaponActive;
constexpr int32_t EnemyBrain_mab_WeaponSlot_Data = EnemyBrain_mab_WeaponSlot;
constexpr int32_t EnemyBrain_mai_AttackHistory_Data = EnemyBrain_mai_AttackHistory + 8;
constexpr int32_t EnemyBrain_maf_AllySeenTime_Data = EnemyBrain_maf_AllySeenTime + 4;
constexpr int32_t EnemyBrain_maf_AttackReach_Data = EnemyBrain_maf_AttackReach + 4;
constexpr int32_t EnemyBrain_maf_AttackLayoutValue_Data = EnemyBrain_maf_AttackLayoutValue + 4;
constexpr int32_t EnemyBrain_mai_ExtraChannels_Data = EnemyBrain_mai_ExtraChannels + 4;
constexpr int32_t EnemyBrain_mai_AttackFlags_Data = EnemyBrain_mai_AttackFlags + 4;
constexpr int32_t EnemyBrain_mai_WaitActions_Data = EnemyBrain_mai_WaitActions + 4;
constexpr int32_t EnemyBrain_mav_PathPoints_Data = EnemyBrain_mav_PathPoints + 4;
constexpr int32_t EnemyBrain_mao_Allies_Data = EnemyBrain_mao_Allies;
constexpr int32_t EnemyBrain_mai_ActionList_Data = EnemyBrain_mai_ActionList;
constexpr int32_t EnemyBrain_mai_AttackActions_Data = EnemyBrain_mai_AttackActions + 4;
constexpr int32_t EnemyBrain_mav_TargetSpeedHistory_Data = EnemyBrain_mav_TargetSpeedHistory + 4;
constexpr int32_t EnemyBrain_mai_BehaviorsSince_Data = EnemyBrain_mai_BehaviorsSince + 4;
constexpr int32_t EnemyBrain_mav_TargetOffsetHistory_Data = EnemyBrain_mav_TargetOffsetHistory + 4;
constexpr int32_t EnemyBrain_mab_AllyFlags_Data = EnemyBrain_mab_AllyFlags;
constexpr int32_t EnemyBrain_mai_FollowUpActions_Data = EnemyBrain_mai_FollowUpActions + 4;
constexpr int32_t EnemyBrain_mai_WeaponBones_Data = EnemyBrain_mai_WeaponBones + 4;
constexpr int32_t EnemyBrain_mao_WeaponTemplates_Data = EnemyBrain_mao_WeaponTemplates;
constexpr int32_t EnemyBrain_mi_TrailProbeOn_Data = EnemyBrain_mi_TrailProbeOn + 4;
constexpr int32_t EnemyBrain_mf_TimeFactorDuration_Data = EnemyBrain_mf_TimeFactorDuration + 4;
constexpr int32_t EnemyBrain_mf_TimeFactorStart_Data = EnemyBrain_mf_TimeFactorStart + 4;
constexpr int32_t EnemyBrain_mf_TimeFactorValue_Data = EnemyBrain_mf_TimeFactorValue + 4;
constexpr int32_t EnemyBrain_mi_NoiseSlotState_Data = EnemyBrain_mi_NoiseSlotState + 4;
constexpr int32_t EnemyBrain_mi_TrailMode_Data = EnemyBrain_mi_TrailMode + 4;
constexpr int32_t EnemyBrain_mf_TrailTime_Data = EnemyBrain_mf_TrailTime + 4;
constexpr int32_t EnemyBrain_mi_ShapeChannels_Data = EnemyBrain_mi_ShapeChannels + 4;
constexpr int32_t EnemyBrain_mi_HitKinds_Data = EnemyBrain_mi_HitKinds + 4;

// Sizes of the tables the code walks: loops stop at these even when a count
// variable says more.
constexpr int32_t EnemyBrain_C_OrderQueueSize = 5;
constexpr int32_t EnemyBrain_C_PathPointCount = 100;
constexpr int32_t EnemyBrain_C_ActionListSize = 220;
constexpr int32_t EnemyBrain_C_AttackCount = 10;
constexpr int32_t EnemyBrain_C_AttackHistoryRows = 11;
constexpr int32_t EnemyBrain_C_AllyCount = 20;
constexpr int32_t EnemyBrain_C_HitHistorySize = 10;
constexpr int32_t EnemyBrain_C_ContactListSize = 5;
constexpr int32_t EnemyBrain_C_TimeFactorCount = 6;

// Fields of a stored message (the script runtime's 52-byte record).
constexpr int32_t EnemyBrain_C_MsgSender = 0x00;
constexpr int32_t EnemyBrain_C_MsgObject = 0x04;
constexpr int32_t EnemyBrain_C_MsgVector1 = 0x08;
constexpr int32_t EnemyBrain_C_MsgVector2 = 0x14;
constexpr int32_t EnemyBrain_C_MsgValue1 = 0x20;
constexpr int32_t EnemyBrain_C_MsgValue2 = 0x24;
constexpr int32_t EnemyBrain_C_MsgId = 0x28;
constexpr int32_t EnemyBrain_C_MsgParam = 0x2c;
constexpr int32_t EnemyBrain_C_MsgType = 0x30;
constexpr int32_t EnemyBrain_C_MessageSize = 52;

// The point the side-step request aims at is that message's first vector.
constexpr int32_t EnemyBrain_mv_LookAtPoint = EnemyBrain_mm_SideStepRequest + EnemyBrain_C_MsgVector1;

// ------------------------------------------------------------------ aliases
// Other names of the same variables, used by code written against the
// second naming. Where that name is taken by another variable (mf_AirTime,
// mi_CinematicAction, mi_AttackBits) only EnemyBrain_gast_Aliases lists it.
constexpr int32_t EnemyBrain_mk_Self = EnemyBrain_mo_Me;
constexpr int32_t EnemyBrain_mk_Target = EnemyBrain_mo_Target;
constexpr int32_t EnemyBrain_mk_GoalObject = EnemyBrain_mo_NavNode;
constexpr int32_t EnemyBrain_mk_Director = EnemyBrain_mo_Spawner;
constexpr int32_t EnemyBrain_mk_WatchedActor = EnemyBrain_mo_NextTarget;
constexpr int32_t EnemyBrain_mi_Dead = EnemyBrain_mb_Dead;
constexpr int32_t EnemyBrain_mi_BodyState = EnemyBrain_mi_Mode;
constexpr int32_t EnemyBrain_mi_Action = EnemyBrain_mi_ActionRequest;
constexpr int32_t EnemyBrain_mi_PreviousAction = EnemyBrain_mi_PrevActionRequest;
constexpr int32_t EnemyBrain_mi_ActionBeforePrevious = EnemyBrain_mi_PrevPrevActionRequest;
constexpr int32_t EnemyBrain_mi_ActionPriority = EnemyBrain_mi_BehaviorState;
constexpr int32_t EnemyBrain_mi_ActionBit = EnemyBrain_mi_BehaviorKind;
constexpr int32_t EnemyBrain_mi_ActionFlags = EnemyBrain_mi_ActionStatus;
constexpr int32_t EnemyBrain_mi_ActionDone = EnemyBrain_mb_DecisionAllowed;
constexpr int32_t EnemyBrain_mi_SavedAction = EnemyBrain_mi_ResumeAction;
constexpr int32_t EnemyBrain_mi_HitState = EnemyBrain_mi_SpecialState;
constexpr int32_t EnemyBrain_mi_HurtResult = EnemyBrain_mi_HitKind;
constexpr int32_t EnemyBrain_mi_HurtKind = EnemyBrain_mi_HitClass;
constexpr int32_t EnemyBrain_mi_Vulnerable = EnemyBrain_mb_LosesLife;
constexpr int32_t EnemyBrain_mi_LifeMax = EnemyBrain_mi_KnockLife;
constexpr int32_t EnemyBrain_mi_LifeReserve = EnemyBrain_mi_KnockHits;
constexpr int32_t EnemyBrain_mi_HitCount = EnemyBrain_mi_UnansweredHits;
constexpr int32_t EnemyBrain_mi_HitsBeforeBlock = EnemyBrain_mi_MaxHitsUnanswered;
constexpr int32_t EnemyBrain_mi_SenseFlags = EnemyBrain_mi_StateFlags;
constexpr int32_t EnemyBrain_mv_Facing = EnemyBrain_mv_Sight;
constexpr int32_t EnemyBrain_mv_FromTarget = EnemyBrain_mv_AwayFromTarget;
constexpr int32_t EnemyBrain_mv_LayoutPosition = EnemyBrain_mv_LayoutDestination;
constexpr int32_t EnemyBrain_mv_Path = EnemyBrain_mav_PathPoints;
constexpr int32_t EnemyBrain_mv_LookPoint = EnemyBrain_mv_FacePoint;
constexpr int32_t EnemyBrain_mv_LookDirection = EnemyBrain_mv_WantedSight;
constexpr int32_t EnemyBrain_mf_TurnAngle = EnemyBrain_mf_TurnAngleLeft;
constexpr int32_t EnemyBrain_mi_Airborne = EnemyBrain_mb_LinkWait;
// Held by another actor is being in the zone of the hold id (messages 527
// and 528).
constexpr int32_t EnemyBrain_mi_HeldByActor = EnemyBrain_mb_InZone;
constexpr int32_t EnemyBrain_mi_HeldByCinematic = EnemyBrain_mb_InTimedCinematic;
constexpr int32_t EnemyBrain_mi_CinematicParamsSet = EnemyBrain_mb_CinematicRequested;
constexpr int32_t EnemyBrain_mf_HoldEndTime = EnemyBrain_mf_CinematicActionTime;
constexpr int32_t EnemyBrain_mi_HoldAction = EnemyBrain_mi_CinematicAction;
constexpr int32_t EnemyBrain_mf_TurnTime = EnemyBrain_mf_TurnBoostTime;
constexpr int32_t EnemyBrain_mi_Blocking = EnemyBrain_mb_ActReady;
constexpr int32_t EnemyBrain_mm_Orders = EnemyBrain_ma_OrderQueue;
constexpr int32_t EnemyBrain_mm_NextOrder = EnemyBrain_mm_PendingOrder;
constexpr int32_t EnemyBrain_mi_OrderCode = EnemyBrain_mi_LastOrderId;
constexpr int32_t EnemyBrain_mm_EventMessage = EnemyBrain_mm_SideStepRequest;
constexpr int32_t EnemyBrain_mf_SightDistance = EnemyBrain_mf_OrderRange;
constexpr int32_t EnemyBrain_mi_AttackEnabled = EnemyBrain_mai_AttackActions;
constexpr int32_t EnemyBrain_mf_AttackRange = EnemyBrain_maf_AttackReach;
constexpr int32_t EnemyBrain_mf_HeightMin = EnemyBrain_mf_NodeBandLow;
constexpr int32_t EnemyBrain_mf_HeightMax = EnemyBrain_mf_NodeBandHigh;
constexpr int32_t EnemyBrain_mi_TimeFactorCount = EnemyBrain_mi_TimeSegmentCount;
constexpr int32_t EnemyBrain_mf_AltBodyEffects = EnemyBrain_mf_Armour;
constexpr int32_t EnemyBrain_mi_ActionBlockHeld = EnemyBrain_mb_TimeSlowed;
constexpr int32_t EnemyBrain_mi_AltActionSet = EnemyBrain_mb_Engaged;
constexpr int32_t EnemyBrain_mi_AlwaysBlockLimit = EnemyBrain_mb_Stagger;
constexpr int32_t EnemyBrain_mi_DirectorFlags = EnemyBrain_mi_AbilityFlags;
constexpr int32_t EnemyBrain_mi_LifeDefeat = EnemyBrain_mb_LifeCounts;
constexpr int32_t EnemyBrain_mi_LifeReserveInit = EnemyBrain_mi_KnockHitsInit;
constexpr int32_t EnemyBrain_mi_ModelFlags = EnemyBrain_mi_BlockAbility;
constexpr int32_t EnemyBrain_mi_SightFlags = EnemyBrain_mi_LinkFlags;
constexpr int32_t EnemyBrain_mv_FromTargetDir = EnemyBrain_mv_AwayFromTargetDir;
constexpr int32_t EnemyBrain_mf_AirDuration = EnemyBrain_mf_AirTime;
// The weapon objects are the trail objects, and the weapons being
// drawn is what makes their trails available.
constexpr int32_t EnemyBrain_mk_TrailObject = EnemyBrain_mab_WeaponSlot;
constexpr int32_t EnemyBrain_mk_TrailObject_Data = EnemyBrain_mab_WeaponSlot_Data;
constexpr int32_t EnemyBrain_mi_TrailsAvailable = EnemyBrain_mb_Hurtable;

// ------------------------------------------------------------------
// The decision core's variables the table lacked: two at the places the
// model's data gives them, the others right after the table.
constexpr int32_t EnemyBrain_mb_Action51Started = 628;
constexpr int32_t EnemyBrain_mb_Profile = 1992;
constexpr int32_t EnemyBrain_mf_VictoryChance = 6988;
constexpr int32_t EnemyBrain_mf_GuardTime = 6992;
constexpr int32_t EnemyBrain_mf_KnockStartTime = 6996;
constexpr int32_t EnemyBrain_mf_KnockTime = 7000;

// ------------------------------------------------------------------
// The frame upkeep's own variables: the sensing word before the refresh and
// its switches, the line-of-sight ray, and the push-away.
constexpr int32_t EnemyBrain_mi_PrevSenseFlags = 7004;
constexpr int32_t EnemyBrain_mi_OnSpecialGround = 7008;
constexpr int32_t EnemyBrain_mi_SenseEveryFrame = 7012;
constexpr int32_t EnemyBrain_mi_ZoneSense = 7016;
// The line-of-sight ray is the offset to the target.
constexpr int32_t EnemyBrain_mv_SightVector = EnemyBrain_mv_TargetOffset;
constexpr int32_t EnemyBrain_mf_SightCheckTime = 7032;
constexpr int32_t EnemyBrain_mv_PushDirection = 7036;
constexpr int32_t EnemyBrain_mi_Pushing = 7048;
constexpr int32_t EnemyBrain_mf_PushTimeLeft = 7052;
constexpr int32_t EnemyBrain_mf_PushSpeed = 7056;
constexpr int32_t EnemyBrain_mf_PushRamp = 7060;
constexpr int32_t EnemyBrain_mi_DebugDraw = 7064;
constexpr int32_t EnemyBrain_mv_TrailProbe = 7068;  // vector[3]
constexpr int32_t EnemyBrain_mv_TrailProbe_Data = EnemyBrain_mv_TrailProbe + 4;

// ------------------------------------------------------------------
// The hurt handling's variables: the weak-hit flag, the three death shards
// and the object they are shown at (places the model's data gives), and the
// permission of the class-6 reaction (after the table, past a gap).
constexpr int32_t EnemyBrain_mb_WeakHit = 1504;
constexpr int32_t EnemyBrain_mo_DeathShard0 = 5584;
constexpr int32_t EnemyBrain_mo_DeathShard1 = 5588;
constexpr int32_t EnemyBrain_mo_DeathShard2 = 5592;
constexpr int32_t EnemyBrain_mo_ShardAnchor = 6132;
// Cleared when a hit turns the enemy to a new attacker.
constexpr int32_t EnemyBrain_mi_AnswerMark = 3984;
constexpr int32_t EnemyBrain_mb_Action95Allowed = 7200;
// The slow-motion stack's: the second half of a sliced enemy that shares
// the time factor and its bone, the palette switch of the frozen state and
// the pelvis palette's fade times.
constexpr int32_t EnemyBrain_mk_SecondHalf = 7204;
constexpr int32_t EnemyBrain_mk_SecondHalfBone = 7208;
constexpr int32_t EnemyBrain_mi_FrozenPaletteFx = 7212;
constexpr int32_t EnemyBrain_mf_PaletteFadeIn = 7216;
constexpr int32_t EnemyBrain_mf_PaletteFadeOut = 7220;

// ------------------------------------------------------------------
// Cleared on every interaction; nothing reads it.
constexpr int32_t EnemyBrain_mi_ClearedFlag = 7224;
// The hit effects: the flash times of the six hit-mark slots, the pelvis
// pulse, the screen distortion, the slice beam, the trail fades' switch and
// the wiggle of bone 64.
constexpr int32_t EnemyBrain_mf_NoiseSlotTime = 7228;  // float[6]
constexpr int32_t EnemyBrain_mf_NoiseSlotTime_Data = EnemyBrain_mf_NoiseSlotTime + 4;
constexpr int32_t EnemyBrain_mi_PelvisPulseOn = 7256;
constexpr int32_t EnemyBrain_mi_PelvisPulseState = 7260;
constexpr int32_t EnemyBrain_mf_PelvisPulseTime = 7264;
constexpr int32_t EnemyBrain_mf_PelvisPulseRise = 7268;
constexpr int32_t EnemyBrain_mf_PelvisPulseFade = 7272;
constexpr int32_t EnemyBrain_mk_PelvisPulseObject = 7276;
constexpr int32_t EnemyBrain_mi_DistortionOn = 7280;
constexpr int32_t EnemyBrain_mv_DistortionPoint = 7284;
constexpr int32_t EnemyBrain_mk_SliceBeam = 7296;
constexpr int32_t EnemyBrain_mf_SliceBeamStart = 7300;
constexpr int32_t EnemyBrain_mi_TrailFadesOff = 7304;
constexpr int32_t EnemyBrain_mf_WiggleSpeed = 7308;
constexpr int32_t EnemyBrain_mf_WiggleOffset = 7312;

// ------------------------------------------------------------------
// The cinematic track's and the interactions' own: the wall contact being
// with the target this frame, the scripted action started and the saved
// animation frequency, the evasions of wall attacks, the attack gate's
// wait and the permission of the standing retrieve.
constexpr int32_t EnemyBrain_mi_TargetContact = 7316;
constexpr int32_t EnemyBrain_mi_ScriptedActionStarted = 7320;
constexpr int32_t EnemyBrain_mf_SavedAnimFrequency = 7324;
constexpr int32_t EnemyBrain_mi_EvadeMax = 7328;
constexpr int32_t EnemyBrain_mi_EvadeParam = 7332;
constexpr int32_t EnemyBrain_mf_AttackWait = 7336;
constexpr int32_t EnemyBrain_mi_StandingRetrieveOK = 7340;
// The time of the last knock-down step is the knock time the knock actions
// stamp.
constexpr int32_t EnemyBrain_mf_KnockDownTime = EnemyBrain_mf_KnockTime;

// ------------------------------------------------------------------ teleport, knock-down and slice death
// The rising effect of a downed enemy (its template, the copy with its three
// bone objects, the glow's visual values and the extra object), the other
// get-up, the slice death's step, the second half's template and the shape
// table of the cut (6 selections of 4 bone numbers, a selection's four
// adjacent).
constexpr int32_t EnemyBrain_mi_RiseEffectActive = 7344;
constexpr int32_t EnemyBrain_mf_RiseEffectStart = 7348;
constexpr int32_t EnemyBrain_mf_RiseDuration = 7352;
constexpr int32_t EnemyBrain_mk_RiseTemplate = 7356;
constexpr int32_t EnemyBrain_mk_RiseEffect = 7360;
constexpr int32_t EnemyBrain_mk_RiseColumn = 7364;
constexpr int32_t EnemyBrain_mk_RiseNoise = 7368;
constexpr int32_t EnemyBrain_mk_RiseGlow = 7372;
constexpr int32_t EnemyBrain_mf_RiseVisual1 = 7376;
constexpr int32_t EnemyBrain_mf_RiseVisual33 = 7380;
constexpr int32_t EnemyBrain_mf_RiseVisual34 = 7384;
constexpr int32_t EnemyBrain_mk_RiseExtraTemplate = 7388;
constexpr int32_t EnemyBrain_mk_RiseExtra = 7392;
constexpr int32_t EnemyBrain_mi_RiseExtraFollows = 7396;
constexpr int32_t EnemyBrain_mi_AltGetUp = 7400;
constexpr int32_t EnemyBrain_mi_SliceStep = 7404;
constexpr int32_t EnemyBrain_mk_SecondHalfTemplate = 7408;
constexpr int32_t EnemyBrain_mi_ShapeBones = 7412;  // int[4][6]: 4 entries x 6 selections
constexpr int32_t EnemyBrain_mi_ShapeBones_Data = EnemyBrain_mi_ShapeBones + 8;
constexpr int32_t EnemyBrain_C_ShapeSelections = 6;
constexpr int32_t EnemyBrain_C_ShapeEntries = 4;
// The knock-down's start is the knock start time; the target's velocity the
// mean of its speed samples.
constexpr int32_t EnemyBrain_mf_KnockDownStart = EnemyBrain_mf_KnockStartTime;
constexpr int32_t EnemyBrain_mv_TargetVelocity = EnemyBrain_mv_MeanTargetSpeed;

// Bytes of the enemy brain's variable buffer.
constexpr uint32_t EnemyBrain_C_VarBufferSize = 7516;
// clang-format on

// Keys the enemy brain is known by: the model's key, and the other key under
// which data may name it (every "is this an enemy brain" test accepts both).
constexpr uint32_t EnemyBrain_C_ModelKey = 0x320007AFu;
constexpr uint32_t EnemyBrain_C_ModelKeyOther = 0x0800146Eu;

// The enemy brain's variable layout (name, place, type, initial value).
extern const AI_tdst_ModelLayout EnemyBrain_gst_Layout;

// A second name of a variable of the layout: sz_Alias names the same place
// as the layout's variable sz_Name.
struct EnemyBrain_tdst_Alias {
    const char* sz_Alias;
    const char* sz_Name;
};
// Every second name, including those that another variable's name hides.
extern const EnemyBrain_tdst_Alias EnemyBrain_gast_Aliases[];
extern const int32_t EnemyBrain_gi_AliasCount;
// Second names of procedures, for callers written against them: sz_Alias is
// the procedure sz_Name (EnemyBrain_fn_<sz_Name>).
extern const EnemyBrain_tdst_Alias EnemyBrain_gast_ProcedureAliases[];
extern const int32_t EnemyBrain_gi_ProcedureAliasCount;
