/*
 * Brings the hero into play in two stages. The model set-up gives him his physics, collision
 * zones, bone objects, starting values, weapons and tables, and takes over saved progress on the
 * way, because the saved weapon index decides which sword he gets. The start function then relies
 * on those variables: it hangs objects on his bones, hides what his equipment does not include,
 * registers him with the managers and starts his tracks. A hero that does not play leaves it
 * early, registered only with the actor manager and with his tracks cleared. Each stage has its
 * own reference cache.
 */
#include "GameScripts/Hero/TarvoSetup.h"

#include <algorithm>
#include <utility>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using namespace tarvomove;

namespace {

// ------------------------------------------------------------ references
enum : int {
    // The names are positions in kSetupRefs, so a new name needs its key at the same place.
    // kCount0 sizes both the table and the cache; a forgotten key would compile and leave a zeroed
    // entry at the end.
    kSwordA,
    kSword1,
    kSword2,
    kSword3,
    kSecondWeapon,
    kThirdWeapon,
    kCount0
};
const AI_tdst_KeyRef kSetupRefs[kCount0] = {
    {AI_REF_GameObject, Tarvo_C_Obj_SwordA},        {AI_REF_GameObject, Tarvo_C_Obj_SwordB},
    {AI_REF_GameObject, Tarvo_C_Obj_SwordC},        {AI_REF_GameObject, Tarvo_C_Obj_SwordD},
    {AI_REF_GameObject, Tarvo_C_Obj_SecondWeapon}, {AI_REF_GameObject, Tarvo_C_Obj_WeaponZoneC},
};
AI_tdst_RefCache<kCount0> g_setup{kSetupRefs, {}};

enum : int {
    // Paired by position with kStartRefs in the same way. The last three are functions and not
    // objects, so they are read through StartFunction and not through Loaded.
    kAccessory,
    kAttachedItem,
    kRayList,
    kPlayer,
    kBoneItem,
    kHolder,
    kOverlay,
    kOverlayLight,
    kHoldEffect,
    kGameState,
    kDirector,
    kActorManager,
    kSectorManager,
    kVcrManager,
    kInputTrack,
    kMovementTrack,
    kUpkeepTrack,
    kCount1
};
const AI_tdst_KeyRef kStartRefs[kCount1] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Accessory},
    {AI_REF_GameObject, Tarvo_C_Obj_AccessoryB},
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, Tarvo_C_Obj_WeaponZoneC},
    {AI_REF_GameObject, Tarvo_C_Obj_Holder},
    {AI_REF_GameObject, Tarvo_C_Obj_Overlay},
    {AI_REF_GameObject, Tarvo_C_Obj_SecondWeaponPart},
    {AI_REF_GameObject, Tarvo_C_Obj_EffectVisual},
    {AI_REF_GameObject, Tarvo_C_Obj_GameState},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_SectorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_VcrManager},
    {AI_REF_Function, Tarvo_C_Key_trk_InputAndTimePowers},
    {AI_REF_Function, Tarvo_C_Key_trk_Movement},
    {AI_REF_Function, Tarvo_C_Key_trk_Upkeep},
};
AI_tdst_RefCache<kCount1> g_start{kStartRefs, {}};

AI_Function* StartFunction(int i) { return ModelFunction(g_start.aul_Values[i]); }

// The cached address may be that of the global instance, so it is compared with that before it is
// looked up as a live object. For an object the answer is null unless it is alive and its instance
// has a variable buffer, which lets the caller read variables after one null check.
AI_Instance* CachedInstance(uint32_t cached) {
    if (cached == 0) return nullptr;
    if (AI_gpst_GlobalInstance && cached == plat::ToEngineAddress(AI_gpst_GlobalInstance)) return AI_gpst_GlobalInstance;
    OBJ_tdst_GameObject* o = AI_pst_LiveObject(cached);
    AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    return instance && instance->pc_VarsBuffer ? instance : nullptr;
}

// ------------------------------------------------------------ tables
// The bone objects he keeps, by the variable that keeps them.
struct BoneSlot {
    int32_t offset;
    int32_t bone;
};
// The set-up walks this table and stores the object of each bone at the given offset. The weapon
// trails, the accessories and the time effects read those variables later, so an entry taken out
// here leaves its variable unfilled for them.
const BoneSlot kBones[] = {
    {Tarvo_mo_Bone1, 1},
    {Tarvo_mo_SecondWeaponPoint, 10},
    {Tarvo_mo_SwordPoint, 20},
    {Tarvo_mo_LeftFootBone, 5},
    {Tarvo_mo_RightFootBone, 6},
    {Tarvo_mo_EffectAnchor, 3},
    {Tarvo_mo_TimeFxPartA, 21},
    {Tarvo_mo_EffectPointA, 13},
    {Tarvo_mo_EffectPointB, 14},
    {Tarvo_mo_TimeFxPartB, 16},
    {Tarvo_mo_TimeFxPartC, 17},
    {Tarvo_mo_Bone11, 11},
    {Tarvo_mo_Bone12, 12},
};

constexpr int32_t kEquipmentBones[6] = {3, 21, 2, 15, 16, 17};
constexpr int32_t kComboActions[6] = {598, 599, 600, 601, 602, 603};
constexpr int32_t kRecoilActions[3] = {593, 594, 595};
constexpr int32_t kQuickTurnActions[3] = {7, 7, 11};
constexpr float kMoveThresholds[3] = {0.0f, 0.25f, 0.99f};
// Rows by strike level, columns by weapon.
constexpr int32_t kStrikeDamage[4][4] = {{20, 25, 25, 30}, {30, 38, 38, 45}, {40, 50, 50, 60}, {1000, 1000, 1000, 1000}};
// [class][mode]: mode 0 plain, 1 sword, 2 shallow water.
constexpr int32_t kMoveActions[3][3] = {{1, 2, 1}, {3, 3, 3}, {4, 5, 6}};
// The buttons the codes are entered with (the last is held meanwhile).
constexpr float kWatchedButtons[5] = {0.0f, 1.0f, 2.0f, 3.0f, 11.0f};
// Five codes over the watched buttons (by index), each ended by -1: life
// refilled; time powers refilled; life 250; time powers to ten charges;
// both of the last two.
constexpr int32_t kButtonCodes[5][8] = {
    {0, 1, 0, 1, 2, -1, -1, -1},
    {3, 2, 3, 2, 1, -1, -1, -1},
    {0, 0, 1, 1, 2, 2, 3, -1},
    {3, 3, 2, 2, 1, 1, 0, -1},
    {0, 1, 2, 3, 3, 2, 1, -1},
};

void SetHidden(OBJ_tdst_GameObject* o, bool hidden) {
    if (!o) return;
    // The flag is put either in the mask of bits to set or in the mask of bits to clear, so the
    // object's other status bits stay as they are.
    AI_EvalFunc_OBJStatusFlagsSet_C(o, hidden ? OBJ_C_StatusFlag_Hidden : 0u, hidden ? 0u : OBJ_C_StatusFlag_Hidden);
}

// Makes the child a child of the parent with the local frame given (a
// missing object is skipped).
void Attach(OBJ_tdst_GameObject* child, OBJ_tdst_GameObject* parent, MATH_tdst_Vector position, MATH_tdst_Vector x,
            MATH_tdst_Vector y, MATH_tdst_Vector z) {
    if (!child || !parent) return;
    AI_EvalFunc_OBJFatherSet_C(child, parent);
    AI_EvalFunc_OBJSetMatrix_C(child, &position, &x, &y, &z);
}
void AttachIdentity(OBJ_tdst_GameObject* child, OBJ_tdst_GameObject* parent, MATH_tdst_Vector position = {}) {
    Attach(child, parent, position, V(1, 0, 0), V(0, 1, 0), V(0, 0, 1));
}

// Copies the constants above into his variables. Elem2 takes the size of the first index as its
// second argument, so that number has to follow the row count of the table and not the column
// count.
void FillTables(OBJ_tdst_GameObject* me) {
    for (int i = 0; i < 6; ++i) Elem<int32_t>(Tarvo_ai_SetupValues_Data, i) = kEquipmentBones[i];
    for (int i = 0; i < 6; ++i) Elem<int32_t>(Tarvo_ai_ComboActions_Data, i) = kComboActions[i];
    for (int i = 0; i < 3; ++i) Elem<int32_t>(Tarvo_ai_RecoilActions_Data, i) = kRecoilActions[i];
    for (int i = 0; i < 3; ++i) Elem<int32_t>(Tarvo_mai_QuickTurnActions_Data, i) = kQuickTurnActions[i];
    for (int i = 0; i < 3; ++i) Elem<float>(Tarvo_maf_MoveThresholds_Data, i) = kMoveThresholds[i];
    // The action numbers run on without a gap from 484 to 499: row 2, column 1 gives 484 + 8 + 1 =
    // 493.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) Elem2<int32_t>(Tarvo_ai_WallingAttackActions_Data, 4, r, c) = 484 + 4 * r + c;
    // Two rows of four, numbered 512 to 519. The size passed is 2, the number of rows, while the
    // step between rows is 4.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) Elem2<int32_t>(Tarvo_ai_WallAttackActions_Data, 2, r, c) = 512 + 4 * r + c;
    constexpr float kBladeLengths[3] = {1.4f, 1.2f, 0.5f};
    constexpr float kReachEnds[3] = {0.8f, 0.5f, 0.3f};
    // First index 0 holds where a weapon's span begins and 1 where it ends: weapon 0 goes from
    // -0.7 to 1.4, which is 2.1 in all, and weapon 2 from -0.7 to 0.5.
    for (int s = 0; s < 3; ++s) {
        Elem2<float>(Tarvo_af_BladeExtents_Data, 2, 0, s) = -0.7f;
        Elem2<float>(Tarvo_af_BladeExtents_Data, 2, 1, s) = kBladeLengths[s];
        Elem2<float>(Tarvo_af_WeaponReach_Data, 2, 0, s) = 0.0f;
        Elem2<float>(Tarvo_af_WeaponReach_Data, 2, 1, s) = kReachEnds[s];
    }
    for (int c = 0; c < 3; ++c)
        for (int m = 0; m < 3; ++m) Elem2<int32_t>(Tarvo_mai_MoveActions_Data, 3, c, m) = kMoveActions[c][m];
    // The heights belong together: z in the first table is half of z in the second, 0.85 for 1.7
    // and 0.4 for 0.8. Change one and the other has to follow. Entries 1 to 3 are also moved 0.5
    // toward negative y.
    for (int i = 0; i < 6; ++i) {
        Elem<MATH_tdst_Vector>(Tarvo_av_ZoneBoxesA_Data, i) =
            i == 0 ? V(0.0f, 0.0f, 0.85f) : i < 4 ? V(0.0f, -0.5f, 0.85f) : V(0.0f, 0.0f, 0.4f);
        Elem<MATH_tdst_Vector>(Tarvo_av_ZoneBoxesB_Data, i) = i < 4 ? V(0.6f, 0.6f, 1.7f) : V(0.6f, 0.6f, 0.8f);
    }
    // Zones 0, 1 and 4: feet, head and hands.
    const MATH_tdst_Vector centres[3] = {{0.0f, 0.0f, 0.5f}, {0.0f, -0.1f, 1.6f}, {0.0f, -0.1f, 1.2f}};
    // Both tables start out equal, and step 2 of the model set-up gives the same three centres
    // straight to the zones. A new value has to be entered in both places.
    for (int i = 0; i < 3; ++i) {
        Elem<MATH_tdst_Vector>(Tarvo_av_ZoneCentresA_Data, i) = centres[i];
        Elem<MATH_tdst_Vector>(Tarvo_av_ZoneCentresB_Data, i) = centres[i];
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) Elem2<int32_t>(Tarvo_ai_StrikeDamage_Data, 4, r, c) = kStrikeDamage[r][c];
    for (int i = 0; i < 5; ++i) Elem<float>(Tarvo_af_WatchedButtons_Data, i) = kWatchedButtons[i];
    // The codes are stored as indexes into the watched buttons, so reordering that table changes
    // which buttons a code asks for. The longest codes have seven entries, which leaves the last
    // column for the ending -1; an eighth entry would leave no end mark.
    for (int s = 0; s < 5; ++s)
        for (int e = 0; e < 8; ++e) Elem2<int32_t>(Tarvo_ai_ButtonSequences_Data, 5, s, e) = kButtonCodes[s][e];
    (void)me;
}

}  // namespace

// Splits the saved word into its fields, from the low end: charge fill in bits 0 to 2, charges 3
// to 6, maximum charges 7 to 10, units 11 to 15, maximum units 16 to 20, unit fill 21 to 28 and
// weapon index 29 to 30. Bit 31 is not read. Code that packs the word has to use the same layout.
Tarvo_tdst_TimePowerWord Tarvo_UnpackTimePowerWord(int32_t word) {
    const auto bits = [&](int first, int count) {
        // Shifts the field down and masks it to its width: for the word 0x200, bits(7, 4) gives 4.
        return static_cast<int32_t>((static_cast<uint32_t>(word) >> first) & ((1u << count) - 1u));
    };
    Tarvo_tdst_TimePowerWord w{};
    w.i_ChargeFill = bits(0, 3);
    // Read ahead of the charges although it sits higher in the word, because both limits below
    // need it. With a maximum of 4, a stored 6 charges become 4 and a stored 12 units become 8.
    w.i_MaxCharges = bits(7, 4);
    // No more charges than the maximum, and two units per charge at most.
    w.i_Charges = std::min(bits(3, 4), w.i_MaxCharges);
    w.i_Units = std::min(bits(11, 5), 2 * w.i_MaxCharges);
    w.i_MaxUnits = bits(16, 5);
    w.i_UnitFill = bits(21, 8);
    w.i_WeaponIndex = bits(29, 2);
    return w;
}

// Returns without touching his variables when he has no key, when the entry cannot be selected or
// when it holds no maximum life. The caller therefore has to set usable starting values first, as
// the model set-up does.
void Tarvo_fn_LoadStateFromFactory(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    const uint32_t key = Ref(Tarvo_mk_FactoryKey);
    if (key == 0xFFFFFFFFu || !AI_EvalFunc_FACTSelect_C(key)) return;
    // An entry never committed comes back empty after a reload: no maximum
    // life is no saved state, and would bring him back dead.
    const int32_t max_life = AI_EvalFunc_FACTValueGet_C(1);
    if (max_life <= 0) return;
    Int(Tarvo_mi_LifeMax) = max_life;
    // The early return above guarantees a maximum over 0, so the clamp's bounds are in order. A
    // saved life of 120 with a maximum of 100 comes back as 100.
    Int(Tarvo_mi_Life) = std::clamp(AI_EvalFunc_FACTValueGet_C(0), 0, max_life);
    const Tarvo_tdst_TimePowerWord w = Tarvo_UnpackTimePowerWord(AI_EvalFunc_FACTValueGet_C(2));
    Int(Tarvo_mi_TimeChargeFill) = w.i_ChargeFill;
    Int(Tarvo_mi_TimeCharges) = w.i_Charges;
    Int(Tarvo_mi_MaxTimeCharges) = w.i_MaxCharges;
    Int(Tarvo_mi_TimeUnits) = w.i_Units;
    Int(Tarvo_mi_MaxTimeUnits) = w.i_MaxUnits;
    Int(Tarvo_mi_TimeUnitFill) = w.i_UnitFill;
    Int(Tarvo_mi_WeaponIndex) = w.i_WeaponIndex;
    // The checkpoint value (1 to 10, 0 for none).
    Int(Tarvo_mi_FactoryValue3) = std::min(AI_EvalFunc_FACTValueGet_C(3) & 0xF, 10);
}

// The order of the steps matters from step 3 on: bone objects and starting values first, then the
// saved state, then the weapons, which use both. The start function needs the result of all of
// this.
int32_t Tarvo_trk_ModelSetup() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_setup);

    // 1. Main actor, messages, dynamics.
    AI_EvalFunc_AIMainActorSet_C(me, 0);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_DYNActivate_C(me);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40021004, 0);
    AI_EvalFunc_DYNMassSet_C(me, 1.0f);
    const MATH_tdst_Vector gravity{0.0f, 0.0f, -25.0f};
    AI_EvalFunc_DYNGravitySet_C(me, &gravity);
    const MATH_tdst_Vector zero{};
    AI_EvalFunc_DYNFrictionVectorSet_C(me, &zero);
    AI_EvalFunc_DYNScriptValueSet_C(me, 1.0f);
    AI_EvalFunc_DYNExtraValue1Set_C(me, 0.3f);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    AI_EvalFunc_COLSlopeLimitSet_C(0.694658f);

    // 2. Zones.
    AI_EvalFunc_COLZDEFlagsSet_C(me, 11460, 544);
    AI_EvalFunc_COLZDEActiveSet_C(me, 23, 0);
    const MATH_tdst_Vector feet{0.0f, 0.0f, 0.5f}, head{0.0f, -0.1f, 1.6f}, hands{0.0f, -0.1f, 1.2f};
    AI_EvalFunc_COLZDECenterSet_C(me, 0, &feet);
    AI_EvalFunc_COLZDECenterSet_C(me, 1, &head);
    AI_EvalFunc_COLZDECenterSet_C(me, 4, &hands);
    Tarvo_SetupZde(me, 0);
    AI_EvalFunc_COLZDEValueSet_C(me, 2, 1);
    AI_EvalFunc_OBJCustomBitsSet_C(me, 0, 1u << 1);

    // 3. Bone objects, starting values, saved progress.
    for (const BoneSlot& b : kBones)
        Ref(b.offset) = plat::ToEngineAddress(AI_EvalFunc_ANIBoneObjectGet_C(me, b.bone));
    // These values hold when there is no saved state. They have to stand before the load below,
    // which overwrites them only when it finds one.
    Int(Tarvo_mi_Life) = 100;
    Int(Tarvo_mi_LifeMax) = 100;
    Int(Tarvo_mi_TimeCharges) = 0;
    Int(Tarvo_mi_MaxTimeCharges) = 4;
    Int(Tarvo_mi_TimeUnits) = 0;
    Int(Tarvo_mi_MaxTimeUnits) = 0;
    Int(Tarvo_mi_WeaponIndex) = 0;
    Tarvo_fn_LoadStateFromFactory(me);

    // 4. Weapons.
    const uint32_t* refs = g_setup.aul_Values;
    const uint32_t swords[6] = {refs[kSwordA], refs[kSword1], refs[kSword2], refs[kSword3], refs[kSecondWeapon],
                                refs[kThirdWeapon]};
    // Slots 0 to 3 are the swords in the order of the weapon index, and 4 and 5 the second and
    // third weapon. That is why the index is clamped to 3 below: a higher one would pick a weapon
    // that is no sword.
    for (int i = 0; i < 6; ++i) Elem<uint32_t>(Tarvo_ao_SwordTable_Data, i) = swords[i];
    Elem<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, 0) = refs[kSwordA];
    Elem<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, 1) = refs[kSecondWeapon];
    Elem<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, 2) = refs[kThirdWeapon];
    Ref(Tarvo_mo_SecondWeapon) = refs[kSecondWeapon];
    // The index comes from the factory's two bits: always a sword slot.
    Ref(Tarvo_mo_Sword) = swords[std::clamp(Int(Tarvo_mi_WeaponIndex), 0, 3)];
    // Trail objects 1 and 2 are bone objects and not weapons. They are copied from variables
    // filled in step 3, so this must stay after the bone loop.
    Elem<uint32_t>(Tarvo_ao_WeaponTrailObjects_Data, 0) = refs[kSwordA];
    Elem<uint32_t>(Tarvo_ao_WeaponTrailObjects_Data, 1) = Ref(Tarvo_mo_EffectPointA);
    Elem<uint32_t>(Tarvo_ao_WeaponTrailObjects_Data, 2) = Ref(Tarvo_mo_EffectPointB);
    // Both weapons are made visible here whatever he owns; the start function hides again those
    // his equipment word does not include.
    for (int32_t offset : {int32_t(Tarvo_mo_SecondWeapon), int32_t(Tarvo_mo_Sword)}) {
        if (OBJ_tdst_GameObject* w = AI_pst_LiveObject(Ref(offset))) {
            SetHidden(w, false);
            AI_EvalFunc_OBJVisualFlags2Set_C(w, 0, 1);
        }
    }

    // 5. The sword on his back, switches off, no wear.
    Tarvo_fn_SnapSword(me, 0, 3);
    Tarvo_fn_SetWeaponActivation(me, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(me, -1, 0);
    Tarvo_fn_ClearMarkLevels(me);

    // 6. The remaining tables.
    Tarvo_fn_InitWaitActionTables(me);
    Tarvo_fn_InitIdleSequences(me);
    FillTables(me);
    return AI_C_CodeCompiledEnd;
}

// Uses the bone objects, the sword, the second weapon and the weapon index that the model set-up
// stored, so it must run after it. Referenced objects that are not loaded are passed over and the
// start goes on without them.
int32_t Tarvo_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_start);
    const uint32_t* refs = g_start.aul_Values;

    // 1. Accessories on the bone object 1, the ray list on him.
    OBJ_tdst_GameObject* bone1 = AI_pst_KeptObject(&Ref(Tarvo_mo_Bone1));
    OBJ_tdst_GameObject* accessory = Loaded(refs[kAccessory]);
    // This frame swaps the bone's x and z axes and reverses y. The three axes still form a
    // right-handed set, so the accessory is turned and not mirrored. The attached item gets the
    // same frame.
    Attach(accessory, bone1, {}, V(0, 0, 1), V(0, -1, 0), V(1, 0, 0));
    Attach(Loaded(refs[kAttachedItem]), bone1, {}, V(0, 0, 1), V(0, -1, 0), V(1, 0, 0));
    // The ray list goes to the object the player reference gives, which need not be the one
    // running this function; step 7 compares the two.
    AttachIdentity(Loaded(refs[kRayList]), AI_MainActorObject(refs[kPlayer]));
    if (accessory) {
        OBJ_tdst_GameObject* bone3 = AI_EvalFunc_ANIBoneObjectGet_C(accessory, 3);
        Ref(Tarvo_mo_AttachedBone3) = plat::ToEngineAddress(bone3);
    }
    Tarvo_fn_PlayAccessoryActionA(me, 0, 1, 5.0f);
    const MATH_tdst_Vector zero{};
    Tarvo_fn_SetLookOffset(me, &zero);
    Tarvo_SetupZde(me, 0);

    // 2-3. The third weapon on bone 5, the sword in his hand's table, the
    // holder on bone 2.
    if (OBJ_tdst_GameObject* bone5 = AI_EvalFunc_ANIBoneObjectGet_C(me, 5)) {
        if (OBJ_tdst_GameObject* item = Loaded(refs[kBoneItem])) {
            // Only the place is taken from the bone. Unlike the objects put on with Attach, this
            // one is given no axes.
            const MATH_tdst_Vector at = Position(bone5);
            AI_EvalFunc_OBJPosSet_C(item, &at);
            AI_EvalFunc_OBJFatherSet_C(item, bone5);
        }
    }
    Tarvo_fn_SetWeapon(me, AI_pst_KeptObject(&Ref(Tarvo_mo_Sword)), Int(Tarvo_mi_WeaponIndex));
    AttachIdentity(Loaded(refs[kHolder]), AI_EvalFunc_ANIBoneObjectGet_C(me, 2));

    // 4. What the game state says he carries.
    AI_Instance* game_state = CachedInstance(refs[kGameState]);
    // Bit 0 stands for the second weapon with its light, and bit 1 for the sword. Without a game
    // state the word is 0, so both weapons end up hidden and both switches off.
    const int32_t equipment = game_state ? Var<int32_t>(game_state, GameState_mi_EquipmentWord) : 0;
    OBJ_tdst_GameObject* second = AI_pst_KeptObject(&Ref(Tarvo_mo_SecondWeapon));
    OBJ_tdst_GameObject* light = Loaded(refs[kOverlayLight]);
    // Whatever its name suggests, this switch goes with the second weapon and its light;
    // Tarvo_fn_SetVisible reads it the same way.
    Int(Tarvo_mb_SwordDrawAllowed) = equipment & 1;
    if (!(equipment & 1)) {
        SetHidden(second, true);
        SetHidden(light, true);
    }
    // This becomes 0 or 2, not 0 or 1: an equipment word of 3 stores 2. Test it against zero, as
    // Tarvo_fn_SetVisible does.
    Int(Tarvo_mb_SwordButtonAllowed) = equipment & 2;
    if (!(equipment & 2)) SetHidden(AI_pst_KeptObject(&Ref(Tarvo_mo_Sword)), true);

    // 5. The overlay and its light on the second weapon.
    AttachIdentity(Loaded(refs[kOverlay]), second, V(0.0f, 0.0f, 0.2f));
    Tarvo_fn_ResetOverlay(me);
    AttachIdentity(light, second, V(-0.022f, -0.088f, 0.1f));
    Tarvo_fn_SetAccessoryLevel(me, 0);
    if (OBJ_tdst_GameObject* effect = Loaded(refs[kHoldEffect])) AI_EvalFunc_OBJVisualFlagsSet_C(effect, 0x40000, 0);
    for (int32_t offset : {int32_t(Tarvo_mo_EffectAnchor), int32_t(Tarvo_mo_TimeFxPartA), int32_t(Tarvo_mo_TimeFxPartB),
                           int32_t(Tarvo_mo_TimeFxPartC)}) {
        if (OBJ_tdst_GameObject* bone = AI_pst_KeptObject(&Ref(offset))) AI_EvalFunc_MDFFlagSet_C(bone, 23, -1, 1);
    }

    // 6. A hero that does not play: registered, then still.
    OBJ_tdst_GameObject* manager = Loaded(refs[kActorManager]);
    // He is added to the actor manager with 1, where a playing hero gets 0. Returning here also
    // skips the director, the sector manager, the running tracks and the recording, so anything
    // both kinds of hero need has to stand above this block.
    if (!Int(Tarvo_mb_ActionButtonsEnabled)) {
        if (manager) Actor_Manager_fn_AddActor(manager, 1, plat::ToEngineAddress(me));
        for (int32_t track = 0; track < 5; ++track) AI_EvalFunc_AITrackClear_C(track);
        *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
        return AI_C_CodeCompiledEnd;
    }

    // 7. Registrations.
    AI_EvalFunc_AISortPrioritySet_C(me, 200);
    if (OBJ_tdst_GameObject* director = Loaded(refs[kDirector])) {
        // A refusal by the director is only reported; the remaining registrations and the tracks
        // follow all the same.
        int32_t added = 0;
        ActorDirector_fn_bAddActor(director, &added, 2, me);
        if (!added) AI_DiagError("Tarvo->trk_Start : the actor director refused the player");
    }
    if (manager) Actor_Manager_fn_AddActor(manager, 0, plat::ToEngineAddress(me));
    if (OBJ_tdst_GameObject* sectors = Loaded(refs[kSectorManager])) Sector_Manager_fn_AddObject(sectors, me);
    // The model set-up makes any object that runs it the main actor. Here that is repeated only
    // for the object the player reference gives.
    if (me == AI_MainActorObject(refs[kPlayer])) AI_EvalFunc_AIMainActorSet_C(me, 0);

    // 8. Starting directions and times.
    if (OBJ_tdst_GameObject* camera = AI_EvalFunc_VIEWCameraGet_C(0)) {
        // Without a camera these two keep whatever they held before.
        Vec(Tarvo_mv_StickRefAxisX) = AxisX(camera);
        Vec(Tarvo_mv_StickRefSight) = Sight(camera);
    }
    AI_EvalFunc_ACTActionSet_C(me, 1);
    const MATH_tdst_Vector sight = Sight(me);
    // The wanted and the facing direction both begin at his present sight, so they agree until
    // something changes one of them.
    Vec(Tarvo_mv_DesiredDir) = sight;
    Vec(Tarvo_mv_FaceDir) = sight;
    // Starting at -15 keeps these times from looking recent: on a clock that reads 2, such a time
    // is already 17 old.
    for (int32_t offset : {int32_t(Tarvo_mf_WetFeetTime), int32_t(Tarvo_mf_WetMoveTime), int32_t(Tarvo_mf_TimeStamp476),
                           int32_t(Tarvo_mf_TimeStamp1500)})
        Float(offset) = -15.0f;
    Int(Tarvo_mi_StickQuarterEntered) = 0;
    Int(Tarvo_mi_PrevStickQuarterEntered) = 0;
    Elem<float>(Tarvo_af_StickQuarterTimes_Data, 0) = 0.0f;
    Elem<float>(Tarvo_af_StickQuarterTimes_Data, 1) = 0.0f;

    // 9. His running tracks, and the recorder.
    // A track whose function is not loaded is left empty rather than
    // running the set-up again.
    const std::pair<int32_t, int> running[3] = {{0, kInputTrack}, {2, kMovementTrack}, {3, kUpkeepTrack}};
    // Tracks 1 and 4 are not touched here, whereas a hero that does not play has 0 to 4 cleared.
    for (const auto& [track, ref] : running) {
        if (AI_Function* f = StartFunction(ref)) {
            AI_EvalFunc_AITrackSet_C(track, f);
        } else {
            AI_EvalFunc_AITrackClear_C(track);
        }
    }
    // The rewind lock is raised before the recording begins. With no recorder manager loaded,
    // recording starts without that lock.
    if (OBJ_tdst_GameObject* vcr = Loaded(refs[kVcrManager])) VCR_Manager_fn_RaiseRewindLock(vcr, 0.25f);
    AI_EvalFunc_VCRRecordStart_C();
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}
