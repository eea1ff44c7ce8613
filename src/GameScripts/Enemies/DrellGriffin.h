#pragma once
// The DrellGriffin: a large creature that keeps to its home point, turns
// its head toward a near player and reacts to his bearing with one of five
// actions, carries twelve weapon objects on its bones (each object it
// touches is hit once per action, five at most) and, once started by a pad
// press, blows the player away from an anchor with a wind that he resists
// by holding a button. Its partner, an object of another model, binds
// itself to the griffin and hands it its start settings. Procedures take
// the griffin's object first; main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

constexpr int32_t DrellGriffin_C_Weapons = 12;
constexpr int32_t DrellGriffin_C_HitSlots = 5;

// Arrays: the offset is that of the header; the elements follow it.
// clang-format off
constexpr int32_t DrellGriffin_mi_CurrentAction = 0;      // bit 31 cleared
constexpr int32_t DrellGriffin_mf_StartTime = 4;          // the last jump to the anchor
constexpr int32_t DrellGriffin_mf_HoldStart = 8;          // button 15 last seen up
constexpr int32_t DrellGriffin_mi_ButtonHeld = 12;
constexpr int32_t DrellGriffin_mo_Player = 16;
constexpr int32_t DrellGriffin_mi_WeaponActive = 20;      // int[12], elements from +24
constexpr int32_t DrellGriffin_mi_PrevAction = 72;
constexpr int32_t DrellGriffin_mf_WindStrength = 76;      // 0 to 6.5
constexpr int32_t DrellGriffin_mf_StartTime2 = 80;
constexpr int32_t DrellGriffin_mf_ActionTime = 84;
constexpr int32_t DrellGriffin_mi_Step = 88;
constexpr int32_t DrellGriffin_mk_HitList = 92;           // object[5], elements from +96
constexpr int32_t DrellGriffin_mv_Anchor = 116;           // where the wind blows from (x, y)
constexpr int32_t DrellGriffin_mi_HitCount = 128;
constexpr int32_t DrellGriffin_mf_HeadTurn = 136;         // -1..1 for -90..90 degrees
constexpr int32_t DrellGriffin_mv_HomePoint = 144;
constexpr int32_t DrellGriffin_mo_Anchor = 156;           // the object it jumps beside
constexpr int32_t DrellGriffin_mv_HomeDirection = 160;
constexpr int32_t DrellGriffin_mk_WeaponBone = 180;       // object[12], elements from +184
constexpr int32_t DrellGriffin_mk_Weapon = 232;           // object[12], elements from +236
constexpr int32_t DrellGriffin_mk_Partner = 284;
constexpr uint32_t DrellGriffin_C_VarBufferSize = 288;
// clang-format on
constexpr int32_t DrellGriffin_mi_WeaponActive_Data = DrellGriffin_mi_WeaponActive + 4;
constexpr int32_t DrellGriffin_mk_HitList_Data = DrellGriffin_mk_HitList + 4;
constexpr int32_t DrellGriffin_mk_WeaponBone_Data = DrellGriffin_mk_WeaponBone + 4;
constexpr int32_t DrellGriffin_mk_Weapon_Data = DrellGriffin_mk_Weapon + 4;
// The set-up's and the watch tracks' names of the same variables.
constexpr int32_t DrellGriffin_mi_GriffinAction = DrellGriffin_mi_CurrentAction;
constexpr int32_t DrellGriffin_mi_PrevGriffinAction = DrellGriffin_mi_PrevAction;
constexpr int32_t DrellGriffin_mi_GriffinStep = DrellGriffin_mi_Step;
constexpr int32_t DrellGriffin_mao_GriffinBones = DrellGriffin_mk_WeaponBone;
constexpr int32_t DrellGriffin_mao_HitObjects = DrellGriffin_mk_Weapon;
constexpr int32_t DrellGriffin_mo_Controller = DrellGriffin_mk_Partner;

// The partner: its griffin, and the settings it hands over on the jump.
// clang-format off
constexpr int32_t GriffinPartner_mk_Griffin = 0;
constexpr int32_t GriffinPartner_mo_Anchor = 4;           // becomes the griffin's mo_Anchor
constexpr int32_t GriffinPartner_mi_Setting = 8;          // to the global object's +140
constexpr int32_t GriffinPartner_mi_Value = 12;           // to its +172 when the setting is 0
constexpr uint32_t GriffinPartner_C_VarBufferSize = 16;
// clang-format on

// The global object's words the partner's settings go to.
constexpr int32_t DrellGriffin_C_GlobalSetting = 140;
constexpr int32_t DrellGriffin_C_GlobalValue = 172;

// Function keys of the tracks.
constexpr uint32_t GriffinPartner_C_Key_trk_BindGriffin = 0x330011AFu;  // entry 627
constexpr uint32_t DrellGriffin_C_Key_trk_Init = 0x33000E0Eu;           // entry 628
constexpr uint32_t DrellGriffin_C_Key_trk_Watch16 = 0x33000E18u;        // entry 629
constexpr uint32_t DrellGriffin_C_Key_trk_AttackStep = 0x0A00078Fu;     // entry 630
constexpr uint32_t DrellGriffin_C_Key_trk_Register = 0x33001170u;       // entry 631
constexpr uint32_t DrellGriffin_C_Key_trk_WindAttack = 0x33001176u;     // entry 632
constexpr uint32_t DrellGriffin_C_Key_trk_Watch15 = 0x330011E3u;        // entry 633

// Objects it names by key.
constexpr uint32_t DrellGriffin_C_Obj_Registered = 0x3300115Cu;  // the creature entry 631 lists
constexpr uint32_t DrellGriffin_C_Obj_Global = 0x4E000254u;
extern const uint32_t DrellGriffin_gaul_WeaponKeys[DrellGriffin_C_Weapons];
extern const int32_t DrellGriffin_gai_WeaponBoneIds[DrellGriffin_C_Weapons];

int32_t GriffinPartner_trk_BindGriffin();
int32_t DrellGriffin_trk_Init();
int32_t DrellGriffin_trk_Watch16();
int32_t DrellGriffin_trk_AttackStep();
int32_t DrellGriffin_trk_Register();
int32_t DrellGriffin_trk_WindAttack();
int32_t DrellGriffin_trk_Watch15();

// Sets the action; mi_CurrentAction takes the blend target while a
// transition runs, with bit 31 cleared.
void DrellGriffin_fn_SetAction(OBJ_tdst_GameObject* griffin, int32_t action);
// The controller's settings go to the global object and its anchor to the
// griffin (see the partner's variables).
void DrellGriffin_fn_PublishController(OBJ_tdst_GameObject* controller, OBJ_tdst_GameObject* griffin);
// Index -1: all twelve weapons; 0-11: that one; others switch nothing.
void DrellGriffin_fn_SetWeaponActivation(OBJ_tdst_GameObject* griffin, int32_t index, int32_t on);
void DrellGriffin_fn_ClearHits(OBJ_tdst_GameObject* griffin);
// A fresh hit list, then the action.
void DrellGriffin_fn_SetActionClearHits(OBJ_tdst_GameObject* griffin, int32_t action);
inline void DrellGriffin_fn_React(OBJ_tdst_GameObject* griffin, int32_t action) {
    DrellGriffin_fn_SetActionClearHits(griffin, action);
}
// The weapons put on their bones.
void DrellGriffin_fn_PlaceWeapons(OBJ_tdst_GameObject* griffin);
inline void DrellGriffin_fn_BoneStep(OBJ_tdst_GameObject* griffin) { DrellGriffin_fn_PlaceWeapons(griffin); }
// The switched-on weapons hit what they touch.
void DrellGriffin_fn_CheckWeaponHits(OBJ_tdst_GameObject* griffin);
inline void DrellGriffin_fn_HitStep(OBJ_tdst_GameObject* griffin) { DrellGriffin_fn_CheckWeaponHits(griffin); }

extern const AI_tdst_ModelLayout DrellGriffin_gst_Layout;
extern const AI_tdst_ModelLayout GriffinPartner_gst_Layout;
