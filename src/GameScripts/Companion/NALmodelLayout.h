#pragma once
// Byte offsets of the companion's variables, her keys, and the layout of
// the order objects that level scripts give her. A few offsets are read by
// other models at fixed places (path step, no-path flag, state, arrival
// distance, the path, the active flag, the flag word, the ladder step, the
// waypoint, the destination, her kept position and her combat target); the
// others fill the room around them.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// ------------------------------------------------------------------ track functions
constexpr uint32_t Nalith_C_Key_trk_Init = 0x33000689u;             // entry 686
constexpr uint32_t Nalith_C_Key_trk_Parked = 0x3300068Au;
constexpr uint32_t Nalith_C_Key_trk_Register = 0x3300068Bu;         // entry 688
constexpr uint32_t Nalith_C_Key_trk_Main = 0x3300068Cu;             // entry 689
constexpr uint32_t Nalith_C_Key_trk_ClimbObstacle = 0x0A000511u;
constexpr uint32_t Nalith_C_Key_trk_Upkeep = 0x33000695u;           // entry 690
constexpr uint32_t Nalith_C_Key_trk_UseInteraction = 0x0A0004D9u;
constexpr uint32_t Nalith_C_Key_trk_EndInteraction = 0x0A0004E2u;
constexpr uint32_t Nalith_C_Key_trk_Messages = 0x0A0004E9u;         // entry 693
constexpr uint32_t Nalith_C_Key_trk_Transition = 0x0A000503u;       // entry 694
constexpr uint32_t Nalith_C_Key_trk_InteractionWait = 0x0A00050Au;
constexpr uint32_t Nalith_C_Key_trk_Jump = 0x3300074Eu;
constexpr uint32_t Nalith_C_Key_trk_Fall = 0x33000750u;
constexpr uint32_t Nalith_C_Key_trk_Climb = 0x33000756u;
constexpr uint32_t Nalith_C_Key_trk_Combat = 0x33000764u;
constexpr uint32_t Nalith_C_Key_trk_Look = 0x0A000546u;
constexpr uint32_t Nalith_C_Key_trk_OrderAction = 0x6400052Du;
constexpr uint32_t Nalith_C_Key_trk_Ladder = 0x3300096Du;
constexpr uint32_t Nalith_C_Key_trk_LadderExit = 0x33000979u;
constexpr uint32_t Nalith_C_Key_trk_StartRemarkWindow = 0x640009D5u;
constexpr uint32_t Nalith_C_Key_trk_Dead = 0x0A00051Cu;
constexpr uint32_t Nalith_C_Key_trk_ClimbSpot = 0x6400744Bu;

// ------------------------------------------------------------------ objects and models
constexpr uint32_t Nalith_C_Obj_Player = 0xCC000431u;
constexpr uint32_t Nalith_C_Obj_Camera = 0xCC000403u;
constexpr uint32_t Nalith_C_Obj_GameState = 0xCC00008Eu;
constexpr uint32_t Nalith_C_Obj_Global = 0x4E000254u;
constexpr uint32_t Nalith_C_Obj_ActorManager = 0x080003B6u;
constexpr uint32_t Nalith_C_Obj_SectorManager = 0x080003E2u;
constexpr uint32_t Nalith_C_Obj_ActorDirector = 0x08002717u;
constexpr uint32_t Nalith_C_Obj_MissileTemplate = 0x33000767u;
constexpr uint32_t Nalith_C_Model_SwitchInteraction = 0x0A0004D2u;
constexpr uint32_t Nalith_C_Model_ClimbSpotA = 0x080015ABu;
constexpr uint32_t Nalith_C_Model_ClimbSpotB = 0x32002572u;
constexpr uint32_t Nalith_C_Model_TalkPartner = 0x32000F85u;
constexpr uint32_t Nalith_C_Model_Blocker = 0xB6002471u;
constexpr uint32_t Nalith_C_Model_LowTarget = 0x33000908u;       // aimed at low
constexpr uint32_t Nalith_C_Obj_ObjectRegistry = 0xB60024A9u;
constexpr uint32_t Nalith_C_Obj_Marker = 0xBB0000DDu;
constexpr uint32_t Nalith_C_Sound_Shot = 0xF0060039u;
// A restore while the game state holds this map key sends her to these two.
constexpr uint32_t Nalith_C_Map_FixedRestore = 0x0D002504u;
constexpr uint32_t Nalith_C_Obj_RestoreFace = 0x22014463u;
constexpr uint32_t Nalith_C_Obj_RestoreGo = 0x22014464u;
// No save is written while the game state holds this (the menu map).
constexpr uint32_t Nalith_C_Map_NoSave = 0x0E00016Cu;

// ------------------------------------------------------------------ sizes
constexpr int32_t Nalith_C_PathSize = 99;      // the grid search's limit
constexpr int32_t Nalith_C_OrderSlots = 5;
constexpr int32_t Nalith_C_MaxTransitionSteps = 1;

// ------------------------------------------------------------------ her variables
// clang-format off
constexpr int32_t Nalith_mi_SubState = 0;
constexpr int32_t Nalith_mi_CurrentOrder = 4;
constexpr int32_t Nalith_mi_ReapplyOrder = 8;
constexpr int32_t Nalith_mi_MoveAction = 12;
constexpr int32_t Nalith_mi_Life = 16;
constexpr int32_t Nalith_mi_CombatAllowed = 20;
constexpr int32_t Nalith_mi_ReactionsEnabled = 24;
constexpr int32_t Nalith_mi_SkipFrame = 28;
constexpr int32_t Nalith_mi_ParkedAction = 32;
constexpr int32_t Nalith_mi_VoiceBank = 36;
constexpr int32_t Nalith_mi_SaveKey = 40;
constexpr int32_t Nalith_mi_DialogueValue = 44;
constexpr int32_t Nalith_mi_PathLength = 48;
constexpr int32_t Nalith_mi_FarRemarkSaid = 52;
constexpr int32_t Nalith_mi_Turning = 56;
constexpr int32_t Nalith_mi_NoClimbSpot = 60;
constexpr int32_t Nalith_mi_Halted = 64;
constexpr int32_t Nalith_mi_WaitForButton = 68;
constexpr int32_t Nalith_mi_HitsTaken = 72;
constexpr int32_t Nalith_mi_TarvoFar = 76;
constexpr int32_t Nalith_mi_GrabCount = 80;
constexpr int32_t Nalith_mi_TransStep = 84;
constexpr int32_t Nalith_mi_TransCount = 88;
constexpr int32_t Nalith_mi_TransStopSpeed = 92;
constexpr int32_t Nalith_mi_HangType = 96;
constexpr int32_t Nalith_mk_Interaction = 100;
constexpr int32_t Nalith_mk_FaceObject = 104;
constexpr int32_t Nalith_mi_PathStep = 108;           // fixed
constexpr int32_t Nalith_mk_HeadObject = 112;
constexpr int32_t Nalith_mk_BoneObject4 = 116;
constexpr int32_t Nalith_mk_BoneObject5 = 120;
constexpr int32_t Nalith_mk_ParkedTrack = 124;
constexpr int32_t Nalith_mf_AlertTime = 128;
constexpr int32_t Nalith_mf_LifeDrainTime = 132;
constexpr int32_t Nalith_mi_NoPath = 136;             // fixed
constexpr int32_t Nalith_mf_StartTime = 140;
constexpr int32_t Nalith_mf_RunFrequency = 144;
constexpr int32_t Nalith_mf_TurnStart = 148;
constexpr int32_t Nalith_mf_IdleTime = 152;
constexpr int32_t Nalith_mf_FrameTime = 156;
constexpr int32_t Nalith_mf_LastLifeRemark = 160;
constexpr int32_t Nalith_mf_LifeChangeTime = 164;
constexpr int32_t Nalith_mi_State = 168;              // fixed
constexpr int32_t Nalith_mf_OrderActionStart = 172;
constexpr int32_t Nalith_mf_OrderActionLength = 176;
constexpr int32_t Nalith_mf_DeathTime = 180;
constexpr int32_t Nalith_mf_LastRemarkTime = 184;
constexpr int32_t Nalith_mf_LastCombatRemark = 188;
constexpr int32_t Nalith_mf_PlayerRemarkFirst = 192;
constexpr int32_t Nalith_mf_PlayerRemarkLast = 196;
constexpr int32_t Nalith_mf_LastPlayerEventTime = 200;
constexpr int32_t Nalith_mf_LastCheerTime = 204;
constexpr int32_t Nalith_mf_ForcedRunTime = 208;
constexpr int32_t Nalith_mf_EventTimes = 212;         // float[2]
constexpr int32_t Nalith_mf_JumpLength = 224;
constexpr int32_t Nalith_mf_JumpBlend = 228;
constexpr int32_t Nalith_mf_FallStartZ = 232;
constexpr int32_t Nalith_mf_AirStartTime = 236;
constexpr int32_t Nalith_mf_JumpHeight = 240;
constexpr int32_t Nalith_mf_ClimbBlend = 244;
constexpr int32_t Nalith_mf_TransStart = 248;
constexpr int32_t Nalith_mf_TransTime = 252;          // float[1]
constexpr int32_t Nalith_mi_TransStartAction = 260;   // int[1]
constexpr int32_t Nalith_mi_TransFit = 268;           // int[1]
constexpr int32_t Nalith_mi_TransEndAction = 276;     // int[1]
constexpr int32_t Nalith_mk_TransTrack = 284;         // function[1]
constexpr int32_t Nalith_mk_OrderSlot = 292;          // object[5]
constexpr int32_t Nalith_mk_DefaultOrder = 316;       // object[5]
constexpr int32_t Nalith_mv_Sight = 340;
constexpr int32_t Nalith_mv_TurnFromSight = 352;
constexpr int32_t Nalith_mf_ArrivalDistance = 376;    // fixed
constexpr int32_t Nalith_mv_Path = 384;               // fixed: vector[99]
constexpr int32_t Nalith_mv_Direction = 1576;
constexpr int32_t Nalith_mv_LookDir = 1588;
constexpr int32_t Nalith_mv_PathStart = 1600;
constexpr int32_t Nalith_mv_WaypointCopy = 1612;
constexpr int32_t Nalith_mi_Active = 1632;            // fixed
constexpr int32_t Nalith_mi_Flags = 1640;             // fixed
constexpr int32_t Nalith_mv_AimOffset = 1644;
constexpr int32_t Nalith_mv_AirStartPos = 1656;
constexpr int32_t Nalith_mv_JumpTarget = 1668;
constexpr int32_t Nalith_mv_ClimbLineDir = 1680;
constexpr int32_t Nalith_mv_TransPos = 1692;          // vector[1]
constexpr int32_t Nalith_mv_TransSight = 1708;        // vector[1]
constexpr int32_t Nalith_mi_LadderOnPath = 1732;      // fixed
constexpr int32_t Nalith_mv_TransBanking = 1736;      // vector[1]
constexpr int32_t Nalith_mv_TransStartPos = 1752;
constexpr int32_t Nalith_mv_TransFatherSight = 1764;
constexpr int32_t Nalith_mv_TransStartSight = 1776;
constexpr int32_t Nalith_mv_Waypoint = 1800;          // fixed
constexpr int32_t Nalith_mv_TransStartAxisZ = 1812;
constexpr int32_t Nalith_mk_Destination = 1828;       // fixed
constexpr int32_t Nalith_mv_Position = 1832;          // fixed
constexpr int32_t Nalith_mk_CombatTarget = 1860;      // fixed
// Ladders and ledges.
constexpr int32_t Nalith_mk_Ladder = 1864;
constexpr int32_t Nalith_mf_LadderLength = 1868;
constexpr int32_t Nalith_mf_DestDistance = 1872;
constexpr int32_t Nalith_mf_HangStartTime = 1876;
// Combat.
constexpr int32_t Nalith_mf_CombatStartTime = 1880;
constexpr int32_t Nalith_mv_AimDir = 1884;
constexpr int32_t Nalith_mf_AimPitch = 1896;
constexpr int32_t Nalith_mi_AimTurning = 1900;
constexpr int32_t Nalith_mf_AimTurnStart = 1904;
// Reactions to the player and call-outs.
constexpr int32_t Nalith_mi_CallOutState = 1908;
constexpr int32_t Nalith_mf_TimeSeenClose = 1912;
constexpr int32_t Nalith_mf_TimeUnseen = 1916;
constexpr int32_t Nalith_mi_SeenLastFrame = 1920;
constexpr int32_t Nalith_mf_RemarkWindow = 1924;
constexpr int32_t Nalith_mf_RemarkWindowStart = 1928;
constexpr int32_t Nalith_mf_LastProximityRemark = 1932;
// Interactions and climb spots.
constexpr int32_t Nalith_mf_InteractionStart = 1936;
constexpr int32_t Nalith_mv_ClimbSpot = 1940;
constexpr int32_t Nalith_mv_ClimbSpotSight = 1952;
constexpr int32_t Nalith_mv_ClimbSpotCopy = 1964;
// Face and head.
constexpr int32_t Nalith_mi_PendingFaceAction = 1976;
constexpr int32_t Nalith_mf_TalkFaceEnd = 1980;
constexpr int32_t Nalith_mv_HeadSight = 1984;
constexpr int32_t Nalith_mv_HeadUp = 1996;
constexpr int32_t Nalith_mf_LookTime = 2008;
constexpr uint32_t Nalith_C_VarBufferSize = 2012;
// clang-format on

// Flag bits of mi_Flags.
enum : int32_t {
    Nalith_C_Flag_Following = 0x1,
    Nalith_C_Flag_Arrived = 0x2,
    Nalith_C_Flag_Transition = 0x4,
    Nalith_C_Flag_ComputeJump = 0x8,
    Nalith_C_Flag_ClimbSpotJump = 0x10,
    Nalith_C_Flag_Descending = 0x20,
    Nalith_C_Flag_LetGo = 0x40,
    Nalith_C_Flag_ForcedRun = 0x80,
    Nalith_C_Flag_LadderUp = 0x100,
    Nalith_C_Flag_Initialised = static_cast<int32_t>(0x80000000u),
};

// Element 0 of an array variable (past its dimension word).
constexpr int32_t Nalith_Data(int32_t offset) { return offset + 4; }

extern const AI_tdst_ModelLayout Nalith_gst_Layout;

// ------------------------------------------------------------------ order objects
// The variables an order object carries (a plain scripted object of its
// own model); she reads them only after checking the block's size.
// clang-format off
constexpr int32_t NalithOrder_mi_OrderPriority = 0;
constexpr int32_t NalithOrder_mi_OrderType = 4;
constexpr int32_t NalithOrder_mk_OrderInteraction = 8;
constexpr int32_t NalithOrder_mk_OrderDestination = 12;
constexpr int32_t NalithOrder_mi_Done = 16;
constexpr int32_t NalithOrder_mf_WaitTime = 20;
constexpr int32_t NalithOrder_mf_OrderParam = 24;
constexpr int32_t NalithOrder_mi_WalkAtEnd = 28;
constexpr int32_t NalithOrder_mi_RunSlowly = 32;
constexpr int32_t NalithOrder_mi_TimeScaleMode = 36;
constexpr int32_t NalithOrder_mi_TimeScalePercent = 40;
constexpr int32_t NalithOrder_mf_TimeScalePeak = 44;
constexpr int32_t NalithOrder_mf_TimeScaleEnd = 48;
constexpr uint32_t NalithOrder_C_VarBufferSize = 52;
// clang-format on

extern const AI_tdst_ModelLayout NalithOrder_gst_Layout;

// ------------------------------------------------------------------ interaction objects
// What she reads of a switch-like interaction object (model 0x0a0004d2).
// clang-format off
constexpr int32_t NalithInteraction_mk_Occupant = 0;
constexpr int32_t NalithInteraction_mi_UseVariant = 4;
constexpr int32_t NalithInteraction_mk_Partner = 8;
constexpr int32_t NalithInteraction_mf_OccupiedWait = 12;
constexpr uint32_t NalithInteraction_C_VarBufferSize = 16;
// clang-format on

extern const AI_tdst_ModelLayout NalithInteraction_gst_Layout;
