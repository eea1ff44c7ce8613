/*
 * Names the byte offset of the hero's variables in his instance's buffer, so that code and layout
 * table work from the same numbers. Places up to 4816 follow the model's data; above them come
 * ranges for the hero's own units, which are not listed in offset order. Arrays have a second
 * constant for element 0, and aliases are defined from the first name, so they move with it. A
 * variable is reached by adding its constant to the start of the buffer; nothing checks its type
 * or size. Two names with one offset are one storage: writing either changes both.
 */
#pragma once
// Byte offsets of the hero model's variables in his instance's variable
// buffer. Compiled code reaches every variable through these constants; the
// layout table (Tarvo_gst_Layout) is built from them, so the two cannot
// disagree.
//
// A variable's constant is its place. For an array that is the place the
// model's data gives it, which for some arrays is their dimension words and
// for others their first element: index every array from its _Data constant,
// the offset of element 0. Element [i][j] of a two-dimension array of D0 x D1
// lies at _Data + (i + j x D0) x the element's size: the first index varies
// fastest, as in every script array (dimensions in the table).
// Aliases: the other names under which the hero's code and the other models
// know a variable; each is the same place.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// clang-format off
// ---------------------------------------------------------------- variables
constexpr int32_t Tarvo_mi_ZdeMode = 4;
// These places are dictated by the model's data. They must not be renumbered to close gaps or to
// sort by topic, because the data would then fill one place while the code reads another.
constexpr int32_t Tarvo_mf_WetMoveTime = 20;
constexpr int32_t Tarvo_mf_AnimControlValue = 24;
constexpr int32_t Tarvo_mi_GroundMaterial = 32;
constexpr int32_t Tarvo_mv_PoleGrabDir = 36;
constexpr int32_t Tarvo_mb_RopeBounce = 52;
constexpr int32_t Tarvo_mi_RopeSoundHandle = 56;
constexpr int32_t Tarvo_mo_HeldObject = 60;
constexpr int32_t Tarvo_mi_GrabRef = 64;
constexpr int32_t Tarvo_mb_WallCheckAway = 72;
constexpr int32_t Tarvo_mf_MoveEventTime = 80;
// This is where the array's size word stands, not its first value. Element 0 is at 88, and the
// space up to the next place, 108, holds five floats.
constexpr int32_t Tarvo_af_StickQuarterTimes = 84;
constexpr int32_t Tarvo_mb_WeaponDrawn = 108;
constexpr int32_t Tarvo_mb_DrawOnHang = 112;
constexpr int32_t Tarvo_mb_RopeSwingEntry = 116;
constexpr int32_t Tarvo_mo_RopeObject = 120;
constexpr int32_t Tarvo_mi_HangClimbMark = 124;
// A vector takes three floats, 12 bytes: this one fills 128 to 139 and the next begins at 140.
// Storing four floats here would overwrite the first component of the last speed.
constexpr int32_t Tarvo_mv_SupportPos = 128;
constexpr int32_t Tarvo_mv_LastSpeed = 140;
constexpr int32_t Tarvo_mav_OrientTargetBanking = 164;
constexpr int32_t Tarvo_mf_MoveClassTime = 192;
// Kept apart from Tarvo_mi_MoveId at 1204, whose alias is Tarvo_mi_ActionId. The two sound alike,
// but a write to one leaves the other as it was.
constexpr int32_t Tarvo_mi_CurrentAction = 196;
constexpr int32_t Tarvo_mf_TurnRamp = 200;
constexpr int32_t Tarvo_mi_StickQuarterEntered = 208;
constexpr int32_t Tarvo_mi_PrevStickQuarterEntered = 212;
constexpr int32_t Tarvo_af_EquipmentWear = 268;
constexpr int32_t Tarvo_mb_ChainOpen = 304;
constexpr int32_t Tarvo_mf_VaultStartTime = 320;
constexpr int32_t Tarvo_mb_RopeActive = 324;
constexpr int32_t Tarvo_mf_PoleLength = 328;
constexpr int32_t Tarvo_mi_DeathEndAction = 332;
constexpr int32_t Tarvo_mf_PushRumble = 336;
constexpr int32_t Tarvo_mi_LedgeSideFlags = 340;
constexpr int32_t Tarvo_maf_TurnDurations = 344;
constexpr int32_t Tarvo_mv_PrevFaceDir = 356;
constexpr int32_t Tarvo_mb_NoStrikeObjectSearch = 388;
constexpr int32_t Tarvo_mb_BlockAttackArmed = 392;
constexpr int32_t Tarvo_mi_AttackSide = 396;
constexpr int32_t Tarvo_mf_CrouchBlockLean = 400;
constexpr int32_t Tarvo_mi_PoleGrip = 408;
constexpr int32_t Tarvo_mi_Life = 412;
constexpr int32_t Tarvo_mv_GrabNormal = 416;
constexpr int32_t Tarvo_mf_HitHeight = 428;
constexpr int32_t Tarvo_mf_RunFrequency = 444;
constexpr int32_t Tarvo_mf_StickQuarterAngle = 448;
constexpr int32_t Tarvo_mv_SwordPointEdgePoint = 452;
constexpr int32_t Tarvo_mf_TimeStamp476 = 476;
constexpr int32_t Tarvo_mf_GuardIdleStartTime = 480;
constexpr int32_t Tarvo_mi_InteractionKind = 488;
constexpr int32_t Tarvo_mf_RopeMinHold = 492;
constexpr int32_t Tarvo_mf_Event237Time = 496;
constexpr int32_t Tarvo_mi_PushDirection = 500;
constexpr int32_t Tarvo_mf_ReleaseTime = 504;
constexpr int32_t Tarvo_mv_PrevPosition = 508;
// The air code knows this flag as Tarvo_mi_PendingAirAttack. Clearing it for one purpose clears it
// for the other as well.
constexpr int32_t Tarvo_mb_WallingFinisherHit = 520;
constexpr int32_t Tarvo_mai_OrientEndActions = 528;
constexpr int32_t Tarvo_mi_WalkToFlags = 536;
constexpr int32_t Tarvo_mf_TurnLean = 540;
constexpr int32_t Tarvo_mv_SecondPointEdgePoint = 544;
constexpr int32_t Tarvo_av_ZoneCentresB = 576;
constexpr int32_t Tarvo_mb_SecondaryAttack = 620;
constexpr int32_t Tarvo_mb_GrabJumpOverride = 632;
constexpr int32_t Tarvo_mb_JumpJustStarted = 636;
constexpr int32_t Tarvo_mi_JumpKind = 640;
constexpr int32_t Tarvo_mv_DesiredDir = 644;
constexpr int32_t Tarvo_mi_IdleLoopCount = 656;
constexpr int32_t Tarvo_mi_FactoryValue3 = 660;
constexpr int32_t Tarvo_mi_Stick2QuarterEntered = 664;
constexpr int32_t Tarvo_av_ZoneCentresA = 676;
// Has no size word in front: slot 0 is at 720 and slot 1 at 724, and 728 already belongs to the
// hurt blend. Code that queues must keep its index to 0 or 1.
constexpr int32_t Tarvo_mai_BufferedAttacks = 720;
constexpr int32_t Tarvo_mf_HurtBlend = 728;
constexpr int32_t Tarvo_mi_ComboIndex = 732;
constexpr int32_t Tarvo_mi_HitStreak = 736;
constexpr int32_t Tarvo_mf_DeathDelay = 744;
constexpr int32_t Tarvo_mb_WalkToObject = 748;
constexpr int32_t Tarvo_mb_SkipTrapVoice = 752;
constexpr int32_t Tarvo_mb_AirRayDone = 756;
constexpr int32_t Tarvo_mb_FallingFromHang = 760;
constexpr int32_t Tarvo_mb_WallAttackJump = 764;
constexpr int32_t Tarvo_mak_OrientEndTracks = 768;
// Named as a single vector but laid out as an array: a word at 780, then room for two vectors at
// 784 and 796, up to 808. Reading a vector at 780 would take the size word as its first component.
constexpr int32_t Tarvo_mv_TurnTargetSight = 780;
constexpr int32_t Tarvo_mf_MoveStartTime = 808;
constexpr int32_t Tarvo_mb_PushingWall = 812;
constexpr int32_t Tarvo_mv_FaceDir = 816;
constexpr int32_t Tarvo_mv_StickRefAxisX = 848;
// Three uses share this reference: the target actor, the fight target and the interaction object.
// Starting an interaction replaces the fight target, so code that needs the old one afterwards
// must save it first.
constexpr int32_t Tarvo_mo_TargetActor = 860;
constexpr int32_t Tarvo_mf_RopeGrabTime = 864;
constexpr int32_t Tarvo_mv_GrabSpeed = 868;
constexpr int32_t Tarvo_mf_DeathTime = 880;
constexpr int32_t Tarvo_mb_JumpToGrab = 884;
constexpr int32_t Tarvo_mv_TurnPivot = 892;
constexpr int32_t Tarvo_mi_MoveMode = 904;
constexpr int32_t Tarvo_mi_MoveClass = 908;
constexpr int32_t Tarvo_mf_MoveBlend = 912;
constexpr int32_t Tarvo_mv_StickRefSight = 924;
constexpr int32_t Tarvo_ab_WeaponActive = 940;
constexpr int32_t Tarvo_mi_RopeSwingSide = 960;
constexpr int32_t Tarvo_mi_ClimbSubtype = 964;
constexpr int32_t Tarvo_mf_BeamSwayTarget = 968;
constexpr int32_t Tarvo_mb_Event700 = 972;
// Also read as Tarvo_mi_ApexPassed during a jump. Since a hit and a passed apex set the same word,
// its meaning depends on what the hero is doing, and it needs a known value before either use
// begins.
constexpr int32_t Tarvo_mb_HitTaken = 976;
constexpr int32_t Tarvo_mv_FatherPrevSight = 980;
constexpr int32_t Tarvo_mi_IdleStage = 992;
constexpr int32_t Tarvo_mi_LastBlendAction = 996;
constexpr int32_t Tarvo_mv_SwordPointEdgeDir = 1004;
constexpr int32_t Tarvo_mb_VaultOverEdge = 1048;
constexpr int32_t Tarvo_mb_NoHurtReaction = 1052;
constexpr int32_t Tarvo_mf_FallStartTime = 1056;
constexpr int32_t Tarvo_mv_WallCheckDir = 1060;
constexpr int32_t Tarvo_mb_DebugRevived = 1084;
constexpr int32_t Tarvo_mf_StanceEntryTime = 1104;
constexpr int32_t Tarvo_mb_AttackStillHeld = 1108;
constexpr int32_t Tarvo_mi_ProbedMaterial = 1116;
constexpr int32_t Tarvo_mv_SupportPrevPos = 1124;
constexpr int32_t Tarvo_mi_ShimmyDirection = 1136;
constexpr int32_t Tarvo_mv_GrabPoint = 1140;
constexpr int32_t Tarvo_mb_GrabJump = 1156;
constexpr int32_t Tarvo_mv_JumpTarget = 1160;
constexpr int32_t Tarvo_mv_LandDir = 1172;
constexpr int32_t Tarvo_mai_OrientStartActions = 1188;
constexpr int32_t Tarvo_mf_GroundSpeed = 1196;
constexpr int32_t Tarvo_mf_WallPushTime = 1200;
// Carries the aliases Tarvo_mi_ActionId and Tarvo_mi_MoveState. The behaviour state is the next
// word, 1208, so a slip of 4 bytes here reads a value that looks plausible.
constexpr int32_t Tarvo_mi_MoveId = 1204;
constexpr int32_t Tarvo_mi_BehaviourState = 1208;
constexpr int32_t Tarvo_mf_WetFeetTime = 1224;
constexpr int32_t Tarvo_mf_LastAttackTime = 1232;
constexpr int32_t Tarvo_mf_ChargeStartTime = 1244;
constexpr int32_t Tarvo_mb_Guarding = 1248;
constexpr int32_t Tarvo_mi_DeathLandAction = 1252;
constexpr int32_t Tarvo_mf_PushResistance = 1256;
constexpr int32_t Tarvo_mi_HeldObjectType = 1260;
constexpr int32_t Tarvo_mf_HangStickAngle = 1264;
constexpr int32_t Tarvo_mv_SideLandingPoint = 1268;
constexpr int32_t Tarvo_mi_PrevMoveClass = 1280;
constexpr int32_t Tarvo_mv_PrevStickSmooth = 1284;
constexpr int32_t Tarvo_mv_SecondPointEdgeDir = 1296;
constexpr int32_t Tarvo_mi_Event236Value = 1308;
constexpr int32_t Tarvo_mf_ComboResetTime = 1312;
constexpr int32_t Tarvo_mf_CrouchStartTime = 1316;
constexpr int32_t Tarvo_mv_StrafeDir = 1320;
constexpr int32_t Tarvo_mi_DrinkEndAction = 1332;
constexpr int32_t Tarvo_mi_DrinkStartAction = 1336;
constexpr int32_t Tarvo_mf_RopeBackSwingTime = 1340;
constexpr int32_t Tarvo_mb_ClimbJumpArmed = 1344;
constexpr int32_t Tarvo_mf_FallEdgeTime = 1348;
constexpr int32_t Tarvo_mb_HangSettled = 1352;
constexpr int32_t Tarvo_mf_WallAttackRise = 1356;
constexpr int32_t Tarvo_mi_OrientStep = 1360;
constexpr int32_t Tarvo_mf_MoveRatio = 1364;
constexpr int32_t Tarvo_mf_IdleStartTime = 1368;
constexpr int32_t Tarvo_mf_StickWorldAngle = 1372;
constexpr int32_t Tarvo_mb_StickHeld = 1388;
constexpr int32_t Tarvo_maf_BufferedAttackTimes = 1392;
constexpr int32_t Tarvo_mf_AttackTurnAngle = 1404;
constexpr int32_t Tarvo_mo_StrikeObject = 1408;
constexpr int32_t Tarvo_mi_DrinkLoopAction = 1412;
constexpr int32_t Tarvo_mb_HangButton5 = 1416;
constexpr int32_t Tarvo_mf_HangFromFloorTime = 1420;
constexpr int32_t Tarvo_mf_WallClimbStartTime = 1424;
constexpr int32_t Tarvo_mf_WallAttackRisen = 1428;
constexpr int32_t Tarvo_mb_WallRunEntryAllowed = 1432;
constexpr int32_t Tarvo_mv_TurnStartSight = 1460;
constexpr int32_t Tarvo_mb_HangClimbArmed = 1472;
constexpr int32_t Tarvo_mf_HandReachHeight = 1476;
constexpr int32_t Tarvo_mf_TimeStamp1500 = 1500;
constexpr int32_t Tarvo_mf_AttackPressWindow = 1504;
constexpr int32_t Tarvo_mf_WeaponToggleTime = 1508;
constexpr int32_t Tarvo_mi_HitCount = 1512;
// Element 0 is at 1524 and the next variable at 1564, which leaves room for ten 4-byte references.
// An eleventh would land on Tarvo_mb_FallTrapHit.
constexpr int32_t Tarvo_ao_HitObjects = 1520;
constexpr int32_t Tarvo_mb_FallTrapHit = 1564;
constexpr int32_t Tarvo_mav_AnchorPositions = 1568;
constexpr int32_t Tarvo_mf_BeamSwayTime = 1580;
constexpr int32_t Tarvo_mi_EdgeKind = 1584;
constexpr int32_t Tarvo_mi_StillFrames = 1588;
constexpr int32_t Tarvo_mf_WallBumpTime = 1592;
constexpr int32_t Tarvo_mf_WallCheckTime = 1596;
constexpr int32_t Tarvo_mav_OrientTargetPos = 1600;
constexpr int32_t Tarvo_mf_IdleDelay = 1632;
constexpr int32_t Tarvo_mi_StickQuarter = 1636;
constexpr int32_t Tarvo_mi_WallingQuarterIndex = 1672;
constexpr int32_t Tarvo_mf_StrikeObjectTime = 1676;
constexpr int32_t Tarvo_mf_PushChangeTime = 1680;
constexpr int32_t Tarvo_mf_BeamBalance = 1696;
constexpr int32_t Tarvo_mf_DropTime = 1700;
constexpr int32_t Tarvo_mv_VaultStartPoint = 1704;
constexpr int32_t Tarvo_mb_ClimbEdgeKind2 = 1716;
constexpr int32_t Tarvo_mi_GrabKind = 1720;
// Shared by walling, by the take-off as Tarvo_mv_TakeOffPos and by the vault as
// Tarvo_mv_VaultStart. The last of these to begin owns the value.
constexpr int32_t Tarvo_mv_WallingStartPos = 1724;
constexpr int32_t Tarvo_mv_OrientStartBanking = 1760;
constexpr int32_t Tarvo_mi_OrientStepCount = 1772;
constexpr int32_t Tarvo_mv_WalkToSight = 1776;
constexpr int32_t Tarvo_mb_WalkToDone = 1788;
constexpr int32_t Tarvo_mb_IdleFlag = 1792;
constexpr int32_t Tarvo_mb_PadInputEnabled = 1796;
constexpr int32_t Tarvo_mv_HangStickSmooth = 1800;
constexpr int32_t Tarvo_mf_QuickTurnTime = 1812;
constexpr int32_t Tarvo_mi_HandReachMode = 1828;
constexpr int32_t Tarvo_mi_FootEffectMode = 1832;
constexpr int32_t Tarvo_mf_BlockAttackPressTime = 1848;
constexpr int32_t Tarvo_mi_WeaponIndex = 1852;
constexpr int32_t Tarvo_mf_GrabLength = 1860;
constexpr int32_t Tarvo_mi_LastBlendItem = 1864;
constexpr int32_t Tarvo_mf_BeamSwayPeriod = 1868;
constexpr int32_t Tarvo_mf_HangStickWorldAngle = 1872;
constexpr int32_t Tarvo_mv_HangHandOffset = 1876;
constexpr int32_t Tarvo_mb_JumpSide = 1892;
constexpr int32_t Tarvo_mb_QuickTurnRestart = 1896;
constexpr int32_t Tarvo_mb_OrientStopSpeed = 1900;
constexpr int32_t Tarvo_mf_Stick2QuarterTime = 1904;
constexpr int32_t Tarvo_mo_TimeFxPartC = 1908;
constexpr int32_t Tarvo_mb_RewindRequested = 1912;
constexpr int32_t Tarvo_mb_SwordDrawAllowed = 1916;
// Two words come before the data, which starts at 1928 and has room for six floats up to 1952.
// Starting at 1920 would take the dimensions for reaches.
constexpr int32_t Tarvo_af_WeaponReach = 1920;
constexpr int32_t Tarvo_mf_StickMagnitudeSmooth = 1952;
constexpr int32_t Tarvo_mf_StickAngle = 1956;
constexpr int32_t Tarvo_mi_HangAction = 1960;
constexpr int32_t Tarvo_mi_TimeCharges = 1964;
constexpr int32_t Tarvo_mo_RightFootBone = 2036;
constexpr int32_t Tarvo_mv_StickRaw = 2040;
constexpr int32_t Tarvo_mf_StickAngleSmooth = 2052;
constexpr int32_t Tarvo_mi_TimeUnitFill = 2056;
constexpr int32_t Tarvo_av_ZoneBoxesB = 2072;
constexpr int32_t Tarvo_mf_JumpBlendMinDist = 2148;
constexpr int32_t Tarvo_mv_StickSmooth = 2152;
constexpr int32_t Tarvo_mi_HangIdleAction = 2212;
constexpr int32_t Tarvo_mi_HangAttackAction = 2216;
constexpr int32_t Tarvo_mi_TimeChargeFill = 2220;
constexpr int32_t Tarvo_mb_SwordButtonAllowed = 2224;
constexpr int32_t Tarvo_ao_SwordTable = 2232;
constexpr int32_t Tarvo_mb_SkipLanding = 2256;
constexpr int32_t Tarvo_ai_SetupValues = 2264;
// Also named Tarvo_mi_CinematicEndValue2, so what a cinematic stores here is the same word that
// the move to restore is read from.
constexpr int32_t Tarvo_mi_RestoreMove = 2288;
constexpr int32_t Tarvo_mf_JumpBlendMaxDist = 2292;
constexpr int32_t Tarvo_mo_AttachedBone3 = 2296;
constexpr int32_t Tarvo_mo_Bone11 = 2300;
constexpr int32_t Tarvo_mi_HangCornerLeftB = 2308;
constexpr int32_t Tarvo_mi_HoldSwordIdleAction = 2312;
constexpr int32_t Tarvo_mi_CinematicDepth = 2324;
constexpr int32_t Tarvo_av_ZoneBoxesA = 2328;
constexpr int32_t Tarvo_mf_JumpScanLength = 2404;
constexpr int32_t Tarvo_mo_SwordPoint = 2408;
constexpr int32_t Tarvo_mb_FrameParity = 2412;
constexpr int32_t Tarvo_mi_HangCornerRightB = 2416;
constexpr int32_t Tarvo_mb_ActionButtonsEnabled = 2420;
constexpr int32_t Tarvo_mai_MoveActions = 2424;
constexpr int32_t Tarvo_mo_EffectPointA = 2468;
constexpr int32_t Tarvo_mv_StickFollow = 2472;
constexpr int32_t Tarvo_ai_WallAttackActions = 3152;
constexpr int32_t Tarvo_mi_HangClimbUpAction = 3192;
constexpr int32_t Tarvo_mi_HangSwordAttackAction = 3196;
constexpr int32_t Tarvo_ao_WeaponTrailObjects = 3208;
constexpr int32_t Tarvo_mb_DebugHierarchyCheck = 3220;
constexpr int32_t Tarvo_mo_Bone1 = 3228;
constexpr int32_t Tarvo_mf_StickMagnitude = 3232;
constexpr int32_t Tarvo_mi_HangCornerRightA = 3236;
constexpr int32_t Tarvo_mi_TimeUnits = 3240;
constexpr int32_t Tarvo_mb_Invulnerable = 3248;
constexpr int32_t Tarvo_mo_PendingOutfit = 3256;
constexpr int32_t Tarvo_mf_StickFollowMagnitude = 3264;
constexpr int32_t Tarvo_mf_SlowMotionStartTime = 3268;
constexpr int32_t Tarvo_mi_TimePowerState = 3272;
constexpr int32_t Tarvo_mf_SlowMotionTime = 3276;
constexpr int32_t Tarvo_mi_JumpKindSetting = 3284;
constexpr int32_t Tarvo_mi_PadId = 3288;
constexpr int32_t Tarvo_ai_ComboActions = 3296;
constexpr int32_t Tarvo_mf_TimeScaleSaved = 3320;
constexpr int32_t Tarvo_mo_TimeFxPartB = 3348;
constexpr int32_t Tarvo_mf_TimeStrikeStart = 3356;
constexpr int32_t Tarvo_mi_HangClimbFailAction = 3360;
constexpr int32_t Tarvo_mi_MaxTimeCharges = 3364;
constexpr int32_t Tarvo_mb_Event266 = 3372;
// Two dimension words, then 180 bytes of data from 3384 to 3563, room for 45 ints. The frame
// counter follows at once, so a write past the end would change it.
constexpr int32_t Tarvo_ai_ButtonSequences = 3376;
constexpr int32_t Tarvo_mi_FrameCounter = 3564;
constexpr int32_t Tarvo_mk_FactoryKey = 3568;
constexpr int32_t Tarvo_maf_MoveThresholds = 3572;
constexpr int32_t Tarvo_mo_LeftFootBone = 3592;
constexpr int32_t Tarvo_mo_Bone12 = 3596;
constexpr int32_t Tarvo_mi_HangShimmyLeftAction = 3600;
constexpr int32_t Tarvo_mi_HangCornerLeftA = 3604;
constexpr int32_t Tarvo_mi_HitKind = 3608;
constexpr int32_t Tarvo_af_BladeExtents = 3616;
constexpr int32_t Tarvo_mo_SecondWeapon = 3648;
constexpr int32_t Tarvo_mb_OnGround53 = 3652;
constexpr int32_t Tarvo_mi_SlowMotionEffectId = 3656;
constexpr int32_t Tarvo_mi_PlayerEffectId = 3660;
constexpr int32_t Tarvo_mf_PrevStickMagnitude = 3664;
constexpr int32_t Tarvo_mv_TimeStrikeOrigin = 4336;
constexpr int32_t Tarvo_mi_HangShimmyRightAction = 4348;
// The data begins at 4360 and reaches 4423, which gives 16 ints. Both indices have to be checked
// against their dimensions, because a wrong first index can still fall inside the block and return
// another strike's damage.
constexpr int32_t Tarvo_ai_StrikeDamage = 4352;
constexpr int32_t Tarvo_mi_CinematicEndFlags = 4424;
constexpr int32_t Tarvo_mai_QuickTurnActions = 4432;
constexpr int32_t Tarvo_ai_WallingAttackActions = 4444;
constexpr int32_t Tarvo_ai_RecoilActions = 4524;
constexpr int32_t Tarvo_mo_Sword = 4536;
constexpr int32_t Tarvo_mi_CinematicStartFlags = 4540;
constexpr int32_t Tarvo_mi_FootMarks = 4544;
constexpr int32_t Tarvo_mo_EffectAnchor = 4552;
constexpr int32_t Tarvo_mo_SecondWeaponPoint = 4556;
constexpr int32_t Tarvo_mo_EffectPointB = 4560;
constexpr int32_t Tarvo_mf_TimeFxNoise = 4576;
constexpr int32_t Tarvo_mi_HangSheathTransition = 4580;
constexpr int32_t Tarvo_mi_HoldReturnAction = 4584;
constexpr int32_t Tarvo_mf_LifeUpTime = 4588;
constexpr int32_t Tarvo_mo_TimeFxPartA = 4592;
constexpr int32_t Tarvo_mi_HangSwordIdleAction = 4596;
constexpr int32_t Tarvo_mi_LifeMax = 4600;
// Three references without a size word, at 4612, 4616 and 4620. The watched buttons begin at 4624
// with their size word, which a fourth reference would destroy.
constexpr int32_t Tarvo_ao_WeaponZoneObjects = 4612;
constexpr int32_t Tarvo_af_WatchedButtons = 4624;
constexpr int32_t Tarvo_mi_StrikeTally = 4648;
constexpr int32_t Tarvo_mi_MaxTimeUnits = 4652;
constexpr int32_t Tarvo_mi_HoldReturnSecondary = 4656;
constexpr int32_t Tarvo_mb_DebugDisplay = 4816;

// Places of the variables that only the hero's own code names, above the
// block that the model's data lays out.
constexpr int32_t Tarvo_mi_StateOption = 4820;
// From 4820 on the places belong to the hero's own code and not to the model's data. The run ends
// with the word at 5128, and the following ranges start further up, at 5600, 6400 and 7000.
constexpr int32_t Tarvo_mi_CombatView = 4824;
constexpr int32_t Tarvo_mi_AttachedItemLevel = 4828;
constexpr int32_t Tarvo_mi_HasCarriedItemA = 4832;
constexpr int32_t Tarvo_mk_CarriedItemA = 4836;
constexpr int32_t Tarvo_mi_HasCarriedItemB = 4840;
constexpr int32_t Tarvo_mk_CarriedItemB = 4844;
constexpr int32_t Tarvo_mf_LastContactTime = 4852;
constexpr int32_t Tarvo_mv_WindPush = 4856;
constexpr int32_t Tarvo_mi_WindPushFlag = 4868;
constexpr int32_t Tarvo_mi_ActHangDrop = 4872;
constexpr int32_t Tarvo_mi_ActSlideDown = 4876;
constexpr int32_t Tarvo_mi_ActClimbUp = 4880;
constexpr int32_t Tarvo_mi_ActTurnRight = 4884;
constexpr int32_t Tarvo_mi_ActTurnLeft = 4888;
constexpr int32_t Tarvo_mi_ActDrawSword = 4892;
constexpr int32_t Tarvo_mi_ActLandHard = 4896;
constexpr int32_t Tarvo_mi_ActLandSoft = 4900;
constexpr int32_t Tarvo_mi_PrevAction = 4904;
constexpr int32_t Tarvo_mi_CurItem = 4908;
constexpr int32_t Tarvo_mi_KeepFather = 4912;
constexpr int32_t Tarvo_mi_ClimbLoopSound = 4916;
constexpr int32_t Tarvo_mi_AttackLatch = 4920;
constexpr int32_t Tarvo_mf_DustTime = 4924;
constexpr int32_t Tarvo_mv_RopeSway = 4928;
constexpr int32_t Tarvo_mv_HangPoint = 4940;
constexpr int32_t Tarvo_mf_AirStartTime = 4952;
constexpr int32_t Tarvo_mi_StuckFrames = 4956;
// Four vectors follow one another without a gap: 4960, 4972, 4984 and 4996, with the wall-run time
// at 5008. A vector added in between would shift all the places behind it.
constexpr int32_t Tarvo_mv_WallNormal = 4960;
constexpr int32_t Tarvo_mv_WallRunVector = 4972;
constexpr int32_t Tarvo_mv_WallRunPrevNormal = 4984;
constexpr int32_t Tarvo_mv_WallRunSight = 4996;
constexpr int32_t Tarvo_mf_WallRunTime = 5008;
constexpr int32_t Tarvo_mf_WaterContactTime = 5012;
constexpr int32_t Tarvo_mf_WallStopTime = 5016;
constexpr int32_t Tarvo_mi_WallNormalFromSight = 5020;
constexpr int32_t Tarvo_mi_ActionButtonLatch = 5024;
constexpr int32_t Tarvo_mi_PushKind = 5028;
constexpr int32_t Tarvo_mv_PushVector = 5032;
constexpr int32_t Tarvo_mf_PushStrength = 5044;
constexpr int32_t Tarvo_mi_PushCount = 5048;
constexpr int32_t Tarvo_mi_AuraState = 5052;
constexpr int32_t Tarvo_mf_AuraLevel = 5056;
constexpr int32_t Tarvo_mf_AuraDuration = 5060;
constexpr int32_t Tarvo_mf_AuraStart = 5064;
constexpr int32_t Tarvo_mf_AccessoryTimeA = 5068;
constexpr int32_t Tarvo_mf_AccessoryTimeB = 5072;
constexpr int32_t Tarvo_mi_FreeToAct = 5076;
constexpr int32_t Tarvo_mf_PrevStickSmoothMagnitude = 5080;
constexpr int32_t Tarvo_mi_IdleSequence = 5084;
constexpr int32_t Tarvo_mi_FootIKMode = 5088;
constexpr int32_t Tarvo_mi_ObjectUseKind = 5092;
constexpr int32_t Tarvo_mi_TouchBlocked = 5096;
constexpr int32_t Tarvo_mi_CombatFrameFlag = 5100;
constexpr int32_t Tarvo_mi_AnimSpeedFactor = 5104;
constexpr int32_t Tarvo_mf_DashTime = 5108;
constexpr int32_t Tarvo_mf_LeaveImpulse = 5112;
constexpr int32_t Tarvo_mf_LeaveTime = 5116;
constexpr int32_t Tarvo_mf_NotFallingTime = 5120;
constexpr int32_t Tarvo_mf_StrikeTime = 5124;
constexpr int32_t Tarvo_mf_VaultTurn = 5128;

// heropad54: places of the pad, state and stick-and-powers units' own
// variables that no other code names.
constexpr int32_t Tarvo_mv_StickLatchDir = 6400;       // stick kept while the camera moved under it
// Starts 12 bytes after the latched stick direction, directly behind its third component.
constexpr int32_t Tarvo_mf_LastStickAngle = 6412;      // the angle fn_fGetStickAngle last returned
constexpr int32_t Tarvo_mf_MoveResetTime = 6416;       // stamped by fn_ResetMovementState
constexpr int32_t Tarvo_mb_AltStance = 6420;           // the alternative-stance flag
// Element 0 is at 6428. The three ints end at 6440, where the accessory start time lies, so an
// index of 3 would read a time as an action.
constexpr int32_t Tarvo_mai_InteractionActions = 6424; // int[3]: actions of the current object interaction
constexpr int32_t Tarvo_mf_AccessoryStartTime = 6440;  // start of the accessory action's times
constexpr int32_t Tarvo_mi_AccessoryColumnA = 6444;    // the accessory action A replayed
// The size word is here and the five counters run from 6452 to 6471. The time of the last matched
// press comes right after them at 6472.
constexpr int32_t Tarvo_ai_ButtonCodeProgress = 6448;  // int[5]: steps matched of each button code
constexpr int32_t Tarvo_mf_ButtonCodeTime = 6472;      // time of the last matched code press

// ------------------------------------------------------------------ herozones54
// Zones, limb targets, weapons and body effects: what their procedures keep
// and the data block does not place.
// Zone blend: 1 when done.
constexpr int32_t Tarvo_mf_ZdeBlendFactor = 5600;
constexpr int32_t Tarvo_mf_ZdeBlendStart = 5604;
constexpr int32_t Tarvo_mf_ZdeBlendDuration = 5608;
// Foot targets: enable flag.
constexpr int32_t Tarvo_mb_FootIKEnabled = 5612;
constexpr int32_t Tarvo_mf_FootIKDelay = 5616;
constexpr int32_t Tarvo_mf_FootIKStartTime = 5620;
constexpr int32_t Tarvo_mf_FootIKBlend = 5624;
constexpr int32_t Tarvo_mf_FootIKRate = 5628;
// Last pelvis and foot places about the hero, and their copies when a mode starts.
constexpr int32_t Tarvo_mv_PelvisLast = 5632;
// The places come in two sets of three vectors, last and saved, in the same order: pelvis, foot 1,
// foot 2. The saved copy of a vector lies 36 bytes after the last one, for example 5644 and 5680
// for foot 1. Keep the sets parallel when changing either.
constexpr int32_t Tarvo_mv_Foot1Last = 5644;
constexpr int32_t Tarvo_mv_Foot2Last = 5656;
constexpr int32_t Tarvo_mv_PelvisSaved = 5668;
constexpr int32_t Tarvo_mv_Foot1Saved = 5680;
constexpr int32_t Tarvo_mv_Foot2Saved = 5692;
// Hand targets.
constexpr int32_t Tarvo_mb_HandTargetEnabled = 5704;
constexpr int32_t Tarvo_mf_HandTargetBlend = 5708;
constexpr int32_t Tarvo_mf_HandTargetRate = 5712;
constexpr int32_t Tarvo_mv_Hand1Last = 5716;
// The hands follow the pattern of the feet with two vectors in a set, so a hand's saved place is
// 24 bytes after its last place: 5728 and 5752 for hand 2.
constexpr int32_t Tarvo_mv_Hand2Last = 5728;
constexpr int32_t Tarvo_mv_Hand1Saved = 5740;
constexpr int32_t Tarvo_mv_Hand2Saved = 5752;
// Times of the last material probes.
constexpr int32_t Tarvo_mf_ProbedMaterialTime = 5764;
constexpr int32_t Tarvo_mf_GroundMaterialTime = 5768;
// Bit 0 the weapon in hand, bit 1 the second object.
constexpr int32_t Tarvo_mi_WeaponAttachFlags = 5772;
constexpr int32_t Tarvo_mi_EquipmentState = 5776;
constexpr int32_t Tarvo_mf_RegenTime = 5780;
// Glow.
constexpr int32_t Tarvo_mb_GlowEnabled = 5784;
constexpr int32_t Tarvo_mf_GlowLevel = 5788;
constexpr int32_t Tarvo_mf_GlowTarget = 5792;
// Flash.
constexpr int32_t Tarvo_mo_FlashObject = 5796;
constexpr int32_t Tarvo_mi_FlashState = 5800;
constexpr int32_t Tarvo_mf_FlashLevel = 5804;
constexpr int32_t Tarvo_mf_FlashHoldStart = 5808;
// Fade value and its target, 0..255.
constexpr int32_t Tarvo_mf_FadeValue = 5812;
constexpr int32_t Tarvo_mf_FadeTarget = 5816;
// Sparks.
constexpr int32_t Tarvo_mf_PowerMoveStart = 5820;
constexpr int32_t Tarvo_mf_PowerSparkTime = 5824;
constexpr int32_t Tarvo_mf_FootSparkTime = 5828;
// The camera's look offset.
constexpr int32_t Tarvo_mv_LookOffset = 5832;
// Sound id of the held object's loop, -1 none.
constexpr int32_t Tarvo_mi_HeldLoopSound = 5844;

// -------------------------------------------------- arrays: their element 0
constexpr int32_t Tarvo_af_StickQuarterTimes_Data = Tarvo_af_StickQuarterTimes + 4;
// The added 4 skips the one size word of a one-dimension array. Element 0 is at 168 and element 1
// at 180, and the second vector ends at 192, where the next variable starts.
constexpr int32_t Tarvo_mav_OrientTargetBanking_Data = Tarvo_mav_OrientTargetBanking + 4;
constexpr int32_t Tarvo_af_EquipmentWear_Data = Tarvo_af_EquipmentWear + 4;
constexpr int32_t Tarvo_maf_TurnDurations_Data = Tarvo_maf_TurnDurations + 4;
// Nothing is added where the place is already element 0. The constant exists all the same, so that
// code can index arrays in one way without knowing which of them have words in front.
constexpr int32_t Tarvo_mai_OrientEndActions_Data = Tarvo_mai_OrientEndActions;
constexpr int32_t Tarvo_av_ZoneCentresB_Data = Tarvo_av_ZoneCentresB + 4;
constexpr int32_t Tarvo_av_ZoneCentresA_Data = Tarvo_av_ZoneCentresA + 4;
constexpr int32_t Tarvo_mai_BufferedAttacks_Data = Tarvo_mai_BufferedAttacks;
constexpr int32_t Tarvo_mak_OrientEndTracks_Data = Tarvo_mak_OrientEndTracks + 4;
// The value is 784. Code that uses the plain place of this variable as a vector is off by one
// component.
constexpr int32_t Tarvo_mv_TurnTargetSight_Data = Tarvo_mv_TurnTargetSight + 4;
constexpr int32_t Tarvo_ab_WeaponActive_Data = Tarvo_ab_WeaponActive + 4;
constexpr int32_t Tarvo_mai_OrientStartActions_Data = Tarvo_mai_OrientStartActions;
constexpr int32_t Tarvo_maf_BufferedAttackTimes_Data = Tarvo_maf_BufferedAttackTimes + 4;
constexpr int32_t Tarvo_ao_HitObjects_Data = Tarvo_ao_HitObjects + 4;
constexpr int32_t Tarvo_mav_OrientTargetPos_Data = Tarvo_mav_OrientTargetPos + 4;
// The added 8 skips two dimension words. Replacing it with 4 would make element [0][0] read the
// second dimension.
constexpr int32_t Tarvo_af_WeaponReach_Data = Tarvo_af_WeaponReach + 8;
constexpr int32_t Tarvo_av_ZoneBoxesB_Data = Tarvo_av_ZoneBoxesB + 4;
constexpr int32_t Tarvo_ao_SwordTable_Data = Tarvo_ao_SwordTable;
constexpr int32_t Tarvo_ai_SetupValues_Data = Tarvo_ai_SetupValues;
constexpr int32_t Tarvo_av_ZoneBoxesA_Data = Tarvo_av_ZoneBoxesA + 4;
constexpr int32_t Tarvo_mai_MoveActions_Data = Tarvo_mai_MoveActions + 8;
constexpr int32_t Tarvo_ai_WallAttackActions_Data = Tarvo_ai_WallAttackActions + 8;
constexpr int32_t Tarvo_ao_WeaponTrailObjects_Data = Tarvo_ao_WeaponTrailObjects;
constexpr int32_t Tarvo_ai_ComboActions_Data = Tarvo_ai_ComboActions;
constexpr int32_t Tarvo_ai_ButtonSequences_Data = Tarvo_ai_ButtonSequences + 8;
constexpr int32_t Tarvo_maf_MoveThresholds_Data = Tarvo_maf_MoveThresholds + 4;
constexpr int32_t Tarvo_af_BladeExtents_Data = Tarvo_af_BladeExtents + 8;
constexpr int32_t Tarvo_ai_StrikeDamage_Data = Tarvo_ai_StrikeDamage + 8;
constexpr int32_t Tarvo_mai_QuickTurnActions_Data = Tarvo_mai_QuickTurnActions;
constexpr int32_t Tarvo_ai_WallingAttackActions_Data = Tarvo_ai_WallingAttackActions + 8;
constexpr int32_t Tarvo_ai_RecoilActions_Data = Tarvo_ai_RecoilActions;
constexpr int32_t Tarvo_ao_WeaponZoneObjects_Data = Tarvo_ao_WeaponZoneObjects;
constexpr int32_t Tarvo_af_WatchedButtons_Data = Tarvo_af_WatchedButtons + 4;
constexpr int32_t Tarvo_mai_InteractionActions_Data = Tarvo_mai_InteractionActions + 4;
constexpr int32_t Tarvo_ai_ButtonCodeProgress_Data = Tarvo_ai_ButtonCodeProgress + 4;

// Has one vector, 1568 to 1579, and the beam sway time follows at 1580. Index 0 is the only valid
// one.
constexpr int32_t Tarvo_mav_AnchorPositions_Data = Tarvo_mav_AnchorPositions;  // one element

// ------------------------------------------------------------------ aliases
// The hang action set's fifteen slots, in order: Tarvo_mi_HangIdleAction,
// Tarvo_mi_HangShimmyLeftAction, Tarvo_mi_HangShimmyRightAction,
// Tarvo_mi_HangClimbUpAction, Tarvo_mi_HangClimbFailAction,
// Tarvo_mi_ActHangDrop, Tarvo_mi_HangAction (the beam landing),
// Tarvo_mi_HangCornerLeftA, Tarvo_mi_HangCornerLeftB,
// Tarvo_mi_HangCornerRightA, Tarvo_mi_HangCornerRightB,
// Tarvo_mi_HangAttackAction, then the three sword actions of a hang:
// Tarvo_mi_HangSheathTransition, Tarvo_mi_HangSwordIdleAction,
// Tarvo_mi_HangSwordAttackAction. The climb set's slot 1 is
// Tarvo_mi_HoldReturnAction.
// The "power effect" is two variables: Tarvo_mi_PlayerEffectId for the time
// strike's effect, Tarvo_mi_SlowMotionEffectId for the running time effect.
constexpr int32_t Tarvo_mi_BhvState = Tarvo_mi_BehaviourState;
constexpr int32_t Tarvo_mi_ActionId = Tarvo_mi_MoveId;
// This is the word at 196. Tarvo_mi_ActionId on the line before is the word at 1204, so the two
// short names must not be exchanged.
constexpr int32_t Tarvo_mi_CurAction = Tarvo_mi_CurrentAction;
constexpr int32_t Tarvo_mi_MaxLife = Tarvo_mi_LifeMax;
constexpr int32_t Tarvo_mi_Invulnerable = Tarvo_mb_Invulnerable;
constexpr int32_t Tarvo_mi_PadInputEnabled = Tarvo_mb_PadInputEnabled;
constexpr int32_t Tarvo_mi_PadIndex = Tarvo_mi_PadId;
constexpr int32_t Tarvo_mv_StickLocal = Tarvo_mv_StickRaw;
constexpr int32_t Tarvo_mv_PrevStickDir = Tarvo_mv_PrevStickSmooth;
constexpr int32_t Tarvo_mi_SwordDrawn = Tarvo_mb_WeaponDrawn;
constexpr int32_t Tarvo_mo_Weapon = Tarvo_mo_Sword;
constexpr int32_t Tarvo_mi_WeaponKind = Tarvo_mi_WeaponIndex;
constexpr int32_t Tarvo_mi_HeldKind = Tarvo_mi_HeldObjectType;
constexpr int32_t Tarvo_mo_Rope = Tarvo_mo_RopeObject;
constexpr int32_t Tarvo_mv_RopeSwingDir = Tarvo_mv_PoleGrabDir;
constexpr int32_t Tarvo_mi_RopeLaunch = Tarvo_mb_RopeSwingEntry;
constexpr int32_t Tarvo_mf_PipeLength = Tarvo_mf_PoleLength;
constexpr int32_t Tarvo_mi_ColumnSurface = Tarvo_mi_PoleGrip;
constexpr int32_t Tarvo_mi_HangKind = Tarvo_mi_EdgeKind;
constexpr int32_t Tarvo_mi_HangFlagA = Tarvo_mi_ShimmyDirection;
constexpr int32_t Tarvo_mi_HangFlagB = Tarvo_mb_HangSettled;
constexpr int32_t Tarvo_mi_ApexPassed = Tarvo_mb_HitTaken;
constexpr int32_t Tarvo_mf_FallStartHeight = Tarvo_mf_HitHeight;
constexpr int32_t Tarvo_mv_TakeOffPos = Tarvo_mv_WallingStartPos;
constexpr int32_t Tarvo_mi_ScreamPlayed = Tarvo_mb_SkipTrapVoice;
// Means the air ray's done flag. Resetting that flag to allow another ray also changes whether the
// wall kick is armed.
constexpr int32_t Tarvo_mi_WallKickArmed = Tarvo_mb_AirRayDone;
constexpr int32_t Tarvo_mi_WallSide = Tarvo_mb_JumpSide;
constexpr int32_t Tarvo_mi_LandMoveClass = Tarvo_mi_MoveClass;
// The sight still to be taken is stored in the desired direction. Code that updates the desired
// direction while a turn is pending changes the sight that the turn will end with.
constexpr int32_t Tarvo_mv_PendingSight = Tarvo_mv_DesiredDir;
constexpr int32_t Tarvo_mv_SightFrom = Tarvo_mv_FaceDir;
constexpr int32_t Tarvo_mf_OrientStartTime = Tarvo_mf_MoveStartTime;
constexpr int32_t Tarvo_mv_PrevSpeed = Tarvo_mv_LastSpeed;
constexpr int32_t Tarvo_mv_PrevPos = Tarvo_mv_PrevPosition;
constexpr int32_t Tarvo_mv_FatherPos = Tarvo_mv_SupportPos;
constexpr int32_t Tarvo_mv_PrevFatherPos = Tarvo_mv_SupportPrevPos;
constexpr int32_t Tarvo_mi_PoleGrabArmed = Tarvo_mb_GrabJump;
constexpr int32_t Tarvo_mi_PoleGrabLock = Tarvo_mb_GrabJumpOverride;
// The three pole-grab flags reuse the jump's grab flags: armed is 1156, lock is 632 and pending is
// 636. Pending is thus also the mark of a jump just started, and clearing that mark drops the
// pending grab.
constexpr int32_t Tarvo_mi_PoleGrabPending = Tarvo_mb_JumpJustStarted;
constexpr int32_t Tarvo_mv_PoleGrabPoint = Tarvo_mv_JumpTarget;
constexpr int32_t Tarvo_mo_FightTarget = Tarvo_mo_TargetActor;
constexpr int32_t Tarvo_mi_PendingAirAttack = Tarvo_mb_WallingFinisherHit;
// Built from the array's plain place, which works because that array has no size word. It is slot
// 0 of the buffered attacks, so queueing an attack in slot 0 replaces the queued input.
constexpr int32_t Tarvo_mi_QueuedInput = Tarvo_mai_BufferedAttacks;
constexpr int32_t Tarvo_mi_DeathFall = Tarvo_mi_HitKind;
constexpr int32_t Tarvo_mi_DeathAction = Tarvo_mi_DeathLandAction;
constexpr int32_t Tarvo_mi_DeathActionB = Tarvo_mi_DeathEndAction;
constexpr int32_t Tarvo_mi_PushState = Tarvo_mi_PushDirection;
constexpr int32_t Tarvo_mi_SurfaceMaterial = Tarvo_mi_GroundMaterial;
constexpr int32_t Tarvo_mi_PowerEnabled = Tarvo_mb_SwordDrawAllowed;
constexpr int32_t Tarvo_mi_PowerCharges = Tarvo_mi_TimeCharges;
constexpr int32_t Tarvo_mi_PowerChargesMax = Tarvo_mi_MaxTimeCharges;
constexpr int32_t Tarvo_mi_PowerReserve = Tarvo_mi_TimeUnits;
constexpr int32_t Tarvo_mi_PowerReserveMax = Tarvo_mi_MaxTimeUnits;
constexpr int32_t Tarvo_mf_NoiseLevel = Tarvo_mf_TimeFxNoise;
constexpr int32_t Tarvo_mi_HandTargetMode = Tarvo_mi_HandReachMode;
constexpr int32_t Tarvo_mi_IdleStep = Tarvo_mi_IdleStage;
constexpr int32_t Tarvo_mi_Gesture = Tarvo_mi_StickQuarterEntered;
constexpr int32_t Tarvo_mi_ActLedgeHang = Tarvo_mi_HangIdleAction;
constexpr int32_t Tarvo_mi_ActBeamLand = Tarvo_mi_HangAction;
// Not the idle action of the ledge hang: this is Tarvo_mi_HoldReturnAction at 4584. The action
// named Tarvo_mi_HangIdleAction, at 2212, has the alias Tarvo_mi_ActLedgeHang.
constexpr int32_t Tarvo_mi_ActHangIdle = Tarvo_mi_HoldReturnAction;
constexpr int32_t Tarvo_mi_KeepHeld = Tarvo_mb_WalkToObject;
constexpr int32_t Tarvo_mi_Active = Tarvo_mb_ActionButtonsEnabled;
constexpr int32_t Tarvo_mi_MoveState = Tarvo_mi_MoveId;
constexpr int32_t Tarvo_mk_InteractionObject = Tarvo_mo_TargetActor;
constexpr int32_t Tarvo_mf_MoveSpeed = Tarvo_mf_GroundSpeed;
constexpr int32_t Tarvo_mk_Sword = Tarvo_mo_Sword;
constexpr int32_t Tarvo_mi_CinematicValue = Tarvo_mi_CinematicStartFlags;
// The start value, this end value and the second end value are not neighbours: 4540, 4424 and
// 2288. They have to be stored one by one and cannot be copied as a block.
constexpr int32_t Tarvo_mi_CinematicEndValue = Tarvo_mi_CinematicEndFlags;
constexpr int32_t Tarvo_mi_VaultVariant = Tarvo_mi_WallingQuarterIndex;
// The same place as the take-off position, 1724. Tarvo_mv_VaultStartPoint at 1704 is a different
// vector, although the names differ by one word.
constexpr int32_t Tarvo_mv_VaultStart = Tarvo_mv_WallingStartPos;
constexpr int32_t Tarvo_mi_CinematicEndValue2 = Tarvo_mi_RestoreMove;
// clang-format on

// herotrans54: places of the transition, orient and idle units' own
// variables that no other piece names.
constexpr int32_t Tarvo_mai_OrientFitFlags = 7000;     // int[2]: the step's action fits its duration
// The first free word after the two fit flags: their size word is at 7000 and the flags at 7004
// and 7008. The three counters are separate words and are cleared as three writes or as one run of
// 12 bytes.
constexpr int32_t Tarvo_mi_MoveCounterA = 7012;        // three counters cleared on entering movement
constexpr int32_t Tarvo_mi_MoveCounterB = 7016;
constexpr int32_t Tarvo_mi_MoveCounterC = 7020;
// Has to be set before the air track reads it, because zero selects a fall without a computed
// jump. A value left from an earlier jump would make a plain fall compute one.
constexpr int32_t Tarvo_mi_AirborneParam = 7024;       // non-zero: the air track computes a jump
constexpr int32_t Tarvo_mi_FightIndex = 7028;
constexpr int32_t Tarvo_mf_FightValue = 7032;
constexpr int32_t Tarvo_mb_CloseTarget = 7036;         // a target stood within 4 at the fight's start
constexpr int32_t Tarvo_mi_FightWord = 7040;
constexpr int32_t Tarvo_mb_FightStart = 7044;
constexpr int32_t Tarvo_mb_FightFlag2 = 7048;
constexpr int32_t Tarvo_mf_WeaponTakeTime = 7052;
constexpr int32_t Tarvo_mb_AttackFlag = 7056;
constexpr int32_t Tarvo_mi_AttackStep = 7060;
constexpr int32_t Tarvo_mf_ScriptedStartTime = 7064;   // start of the scripted sequence
// Holds climb kit slot 6, while the next three words hold slots 10, 11 and 12. The word cannot be
// found from the slot number by simple addition, so name the constant wanted.
constexpr int32_t Tarvo_mi_ActClimbSlot6 = 7068;       // climb kit slots 6, 10, 11 and 12
constexpr int32_t Tarvo_mi_ActClimbSlot10 = 7072;
constexpr int32_t Tarvo_mi_ActClimbSlot11 = 7076;
constexpr int32_t Tarvo_mi_ActClimbSlot12 = 7080;
constexpr int32_t Tarvo_mi_AccessoryRowA = 7084;
constexpr int32_t Tarvo_mi_AccessoryRowB = 7088;
constexpr int32_t Tarvo_mi_AccessoryColumnB = 7092;
constexpr int32_t Tarvo_mai_IdleLoopBack = 7096;       // int[11]: step each idle sequence loops back to
// First index the step, second the sequence, and the step varies fastest. Action [2][3] is at 7152
// + (2 + 3 x 13) x 4 = 7316; with the indices exchanged the code would read 7268, which is inside
// the table and gives a wrong action without any error. Test for -1 before playing the value,
// since it marks a loop and is no action.
constexpr int32_t Tarvo_mai_IdleActions = 7144;        // int[13][11]: action by step and sequence (-1 loops)
// Has the same shape as the action table, so one pair of indices serves both, and the count of a
// step lies 580 bytes after its action. If either table gains a step or a sequence, the other must
// too.
constexpr int32_t Tarvo_mai_IdleLoopCounts = 7724;     // int[13][11]: loops of each step
// The row varies fastest: [1][2] is at 8312 + (1 + 2 x 4) x 4 = 8348. The last element, [3][8], is
// at 8452 and ends where the next table begins.
constexpr int32_t Tarvo_mai_AccessoryTableA = 8304;    // int[4][9]: accessory actions by row and column
// Two dimension words and 15 ints. The last element, [2][4], is at 8464 + (2 + 4 x 3) x 4 = 8520,
// which is the last word of this range.
constexpr int32_t Tarvo_mai_AccessoryTableB = 8456;    // int[3][5]
// Marks the end of the range and not a variable. It must be moved up by hand when something is
// added behind the last table, because the nearness variables are placed from it.
constexpr int32_t Tarvo_C_HerotransEnd = 8524;
constexpr int32_t Tarvo_mai_OrientFitFlags_Data = Tarvo_mai_OrientFitFlags + 4;
constexpr int32_t Tarvo_mai_IdleLoopBack_Data = Tarvo_mai_IdleLoopBack + 4;
constexpr int32_t Tarvo_mai_IdleActions_Data = Tarvo_mai_IdleActions + 8;
constexpr int32_t Tarvo_mai_IdleLoopCounts_Data = Tarvo_mai_IdleLoopCounts + 8;
constexpr int32_t Tarvo_mai_AccessoryTableA_Data = Tarvo_mai_AccessoryTableA + 8;
constexpr int32_t Tarvo_mai_AccessoryTableB_Data = Tarvo_mai_AccessoryTableB + 8;

// ------------------------------------------------------------------ heromove54
// The hero's nearness watch and level (raised by the spawners and flyers
// near him). The point he keeps for the camera is his look offset.
constexpr int32_t Tarvo_mb_NearnessWatch = Tarvo_C_HerotransEnd;
// The two nearness words take 8524 to 8531 and move with the end mark. The next range starts at
// 8544, so the range before can grow by 12 bytes before these words run into it.
constexpr int32_t Tarvo_mf_NearnessLevel = Tarvo_C_HerotransEnd + 4;

// ------------------------------------------------------------------ hero55air
// (offsets 8544 to 9043: none used yet)

// ------------------------------------------------------------------ hero55loco
// The take-off, air, dying, free-flight, bar-swing and locomotion units'
// own variables (places 9044 to 9543).
constexpr int32_t Tarvo_mi_JumpCount = 9044;          // quick jumps in a row
// The count of quick jumps and this time belong together: whether a take-off counts as quick
// depends on the time since the one before, so the old time must be read before the new one is
// stored.
constexpr int32_t Tarvo_mf_LastJumpTime = 9048;       // time of the last take-off
constexpr int32_t Tarvo_mf_JumpHeight = 9052;         // height of a computed jump
constexpr int32_t Tarvo_mb_FreeFlightGuard = 9056;    // the press that started free flight
constexpr int32_t Tarvo_mb_BarPump = 9060;            // button 3 asked the bar swing to pump
constexpr int32_t Tarvo_mi_BarPending = 9064;         // jump-off waiting for its item: 0, 1 or 2
constexpr int32_t Tarvo_mv_BarPelvisLast = 9068;      // pelvis position of the last bar-swing frame
// Follows the pelvis vector, which fills 9068 to 9079. The last place in use here is 9096, so new
// variables of these units fit from 9100 up to 9543.
constexpr int32_t Tarvo_mb_Landed = 9080;             // set by the last landing
constexpr int32_t Tarvo_mf_HitTime = 9084;            // time of the last knock off a hang
constexpr int32_t Tarvo_mb_KnockedOff = 9088;         // knocked off a hang
constexpr int32_t Tarvo_mf_BeamTime = 9092;           // time of the last beam landing
constexpr int32_t Tarvo_mf_WallEntryTime = 9096;      // time the wall-run entry was decided

// ------------------------------------------------------------------
// The feet and hands units' own variables (places 9544 to 9607).
constexpr int32_t Tarvo_mv_PelvisOffset = 9544;       // how far the pelvis is lowered
// A null vector stands for no ground, so test for it before using the height; otherwise a foot
// without ground would be drawn towards the origin.
constexpr int32_t Tarvo_mv_Foot1Ground = 9556;        // ground under each foot (null: none)
constexpr int32_t Tarvo_mv_Foot2Ground = 9568;
// Without ground the normal is straight up and not null, so it can be used as a direction in both
// cases. It cannot tell whether ground was found; the ground point does that.
constexpr int32_t Tarvo_mv_Foot1Normal = 9580;        // its normal, (0, 0, 1) without ground
constexpr int32_t Tarvo_mv_Foot2Normal = 9592;
// The last word of the buffer: 9604 plus 4 bytes is 9608, the buffer size defined below. A
// variable placed after it needs that size raised by the same amount, or writes to it will run
// past the end of the instance's buffer.
constexpr int32_t Tarvo_mf_HandTrackBlend = 9604;     // blend of the hand-target track

// Bytes of the hero's variable buffer.
constexpr uint32_t Tarvo_C_VarBufferSize = 9608;

// The hero model's variable layout (name, place, type, initial value).
extern const AI_tdst_ModelLayout Tarvo_gst_Layout;
