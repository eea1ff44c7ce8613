// The hero's variable layout and key list: the places other code relies on,
// the table's soundness, and a variable set written from the table as the
// engine loads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "GameScripts/AIkeytable.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/Hero/TarvoClimbPipe.h"
#include "GameScripts/Hero/TarvoFeetEdge.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLimbs.h"
#include "GameScripts/LevelContent/HeldInteractiveLayout.h"
#include "GameScripts/LevelContent/SwingPoleLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using T = AI_LayoutType;

// Where the variable's data starts: past its dimension words.
int32_t DataOf(const AI_tdst_LayoutVar& v) {
    // Each dimension in use puts one 4-byte word before the elements. mai_MoveActions is 3 by 3 at
    // 2424, so its data starts at 2432; maf_MoveThresholds has one dimension at 3572, so its data
    // starts at 3576. A plain variable has no dimensions and its data is at its offset. The second
    // dimension counts just when the first is non-zero.
    return v.i_Offset + (v.uw_Dim0 ? (v.uw_Dim1 ? 8 : 4) : 0);
}

// A variable's place as its constant names it: the table's offset, or for
// an array whose constant names its first element, that element.
bool IsAt(const AI_tdst_LayoutVar& v, int32_t place) { return v.i_Offset == place || DataOf(v) == place; }

// Places that other models and the data rely on, under every name they use.
struct Pinned {
    // Used in failure messages, and matched against table names in the second half of the first
    // test. The "+0x" rows have names no variable has, so they serve as labels.
    const char* name;
    // What the header says today; it is compared with the literal in place.
    int32_t constant;
    // Byte offset into the variable buffer, written as a literal so that a change to the header
    // cannot move both sides of the comparison together.
    int32_t place;
};
// Several rows may share one place, since a variable can go by several names: mi_MoveId,
// mi_ActionId and mi_MoveState are all 1204. The hex rows repeat places listed in decimal above,
// such as 0x4b8 for 1208 and 0x35c for 860. Moving a variable means changing every row that holds
// its place.
const Pinned kPinned[] = {
    {"mi_Life", Tarvo_mi_Life, 412},
    {"mi_MoveId", Tarvo_mi_MoveId, 1204},
    {"mi_BehaviourState", Tarvo_mi_BehaviourState, 1208},
    {"mb_PadInputEnabled", Tarvo_mb_PadInputEnabled, 1796},
    {"mi_PadId", Tarvo_mi_PadId, 3288},
    {"mo_TargetActor", Tarvo_mo_TargetActor, 860},
    {"mi_LifeMax", Tarvo_mi_LifeMax, 4600},
    {"mai_MoveActions", Tarvo_mai_MoveActions, 2424},
    {"maf_MoveThresholds", Tarvo_maf_MoveThresholds, 3572},
    {"mb_NoStrikeObjectSearch", Tarvo_mb_NoStrikeObjectSearch, 388},
    {"mo_SecondWeapon", Tarvo_mo_SecondWeapon, 3648},
    // Other names of one variable.
    {"mi_BhvState", Tarvo_mi_BhvState, 1208},
    {"mi_ActionId", Tarvo_mi_ActionId, 1204},
    {"mi_CurAction", Tarvo_mi_CurAction, 196},
    {"mi_MaxLife", Tarvo_mi_MaxLife, 4600},
    {"mi_Invulnerable", Tarvo_mi_Invulnerable, 3248},
    {"mi_PadInputEnabled", Tarvo_mi_PadInputEnabled, 1796},
    {"mi_PadIndex", Tarvo_mi_PadIndex, 3288},
    {"mv_StickLocal", Tarvo_mv_StickLocal, 2040},
    {"mv_PrevStickDir", Tarvo_mv_PrevStickDir, 1284},
    {"mi_SwordDrawn", Tarvo_mi_SwordDrawn, 108},
    {"mo_Weapon", Tarvo_mo_Weapon, 4536},
    {"mi_WeaponKind", Tarvo_mi_WeaponKind, 1852},
    {"mi_HeldKind", Tarvo_mi_HeldKind, 1260},
    {"mo_Rope", Tarvo_mo_Rope, 120},
    {"mv_RopeSwingDir", Tarvo_mv_RopeSwingDir, 36},
    {"mi_RopeLaunch", Tarvo_mi_RopeLaunch, 116},
    {"mf_PipeLength", Tarvo_mf_PipeLength, 328},
    {"mi_ColumnSurface", Tarvo_mi_ColumnSurface, 408},
    {"mi_HangKind", Tarvo_mi_HangKind, 1584},
    {"mi_GrabKind", Tarvo_mi_GrabKind, 1720},
    {"mi_HangFlagA", Tarvo_mi_HangFlagA, 1136},
    {"mi_HangFlagB", Tarvo_mi_HangFlagB, 1352},
    {"mi_ApexPassed", Tarvo_mi_ApexPassed, 976},
    {"mf_FallStartHeight", Tarvo_mf_FallStartHeight, 428},
    {"mv_TakeOffPos", Tarvo_mv_TakeOffPos, 1724},
    {"mi_ScreamPlayed", Tarvo_mi_ScreamPlayed, 752},
    {"mi_WallKickArmed", Tarvo_mi_WallKickArmed, 756},
    {"mi_WallSide", Tarvo_mi_WallSide, 1892},
    {"mi_LandMoveClass", Tarvo_mi_LandMoveClass, 908},
    {"mi_MoveMode", Tarvo_mi_MoveMode, 904},
    {"mv_PendingSight", Tarvo_mv_PendingSight, 644},
    {"mv_SightFrom", Tarvo_mv_SightFrom, 816},
    {"mf_OrientStartTime", Tarvo_mf_OrientStartTime, 808},
    {"mv_PrevSpeed", Tarvo_mv_PrevSpeed, 140},
    {"mv_PrevPos", Tarvo_mv_PrevPos, 508},
    {"mv_FatherPos", Tarvo_mv_FatherPos, 128},
    {"mv_PrevFatherPos", Tarvo_mv_PrevFatherPos, 1124},
    {"mi_PoleGrabArmed", Tarvo_mi_PoleGrabArmed, 1156},
    {"mi_PoleGrabLock", Tarvo_mi_PoleGrabLock, 632},
    {"mi_PoleGrabPending", Tarvo_mi_PoleGrabPending, 636},
    {"mv_PoleGrabPoint", Tarvo_mv_PoleGrabPoint, 1160},
    {"mo_FightTarget", Tarvo_mo_FightTarget, 860},
    {"mi_PendingAirAttack", Tarvo_mi_PendingAirAttack, 520},
    {"mi_QueuedInput", Tarvo_mi_QueuedInput, 720},
    {"mi_DeathFall", Tarvo_mi_DeathFall, 3608},
    {"mi_DeathAction", Tarvo_mi_DeathAction, 1252},
    {"mi_DeathActionB", Tarvo_mi_DeathActionB, 332},
    {"mi_PushState", Tarvo_mi_PushState, 500},
    {"mi_SurfaceMaterial", Tarvo_mi_SurfaceMaterial, 32},
    {"mi_ProbedMaterial", Tarvo_mi_ProbedMaterial, 1116},
    {"mi_PowerEnabled", Tarvo_mi_PowerEnabled, 1916},
    {"mi_PowerCharges", Tarvo_mi_PowerCharges, 1964},
    {"mi_PowerChargesMax", Tarvo_mi_PowerChargesMax, 3364},
    {"mi_PowerReserve", Tarvo_mi_PowerReserve, 3240},
    {"mi_PowerReserveMax", Tarvo_mi_PowerReserveMax, 4652},
    {"mi_TimeUnitFill", Tarvo_mi_TimeUnitFill, 2056},
    {"mf_NoiseLevel", Tarvo_mf_NoiseLevel, 4576},
    {"mi_HandTargetMode", Tarvo_mi_HandTargetMode, 1828},
    {"mi_IdleStep", Tarvo_mi_IdleStep, 992},
    {"mi_IdleLoopCount", Tarvo_mi_IdleLoopCount, 656},
    {"mb_IdleFlag", Tarvo_mb_IdleFlag, 1792},
    {"mf_IdleStartTime", Tarvo_mf_IdleStartTime, 1368},
    {"mf_IdleDelay", Tarvo_mf_IdleDelay, 1632},
    {"mi_PlayerEffectId", Tarvo_mi_PlayerEffectId, 3660},
    {"mi_SlowMotionEffectId", Tarvo_mi_SlowMotionEffectId, 3656},
    // The hang action set, slot by slot, and the climb set's first slot.
    {"mi_ActLedgeHang", Tarvo_mi_ActLedgeHang, 2212},
    {"mi_HangShimmyLeftAction", Tarvo_mi_HangShimmyLeftAction, 3600},
    {"mi_HangShimmyRightAction", Tarvo_mi_HangShimmyRightAction, 4348},
    {"mi_HangClimbUpAction", Tarvo_mi_HangClimbUpAction, 3192},
    {"mi_HangClimbFailAction", Tarvo_mi_HangClimbFailAction, 3360},
    {"mi_ActBeamLand", Tarvo_mi_ActBeamLand, 1960},
    {"mi_HangCornerLeftA", Tarvo_mi_HangCornerLeftA, 3604},
    {"mi_HangCornerLeftB", Tarvo_mi_HangCornerLeftB, 2308},
    {"mi_HangCornerRightA", Tarvo_mi_HangCornerRightA, 3236},
    {"mi_HangCornerRightB", Tarvo_mi_HangCornerRightB, 2416},
    {"mi_HangAttackAction", Tarvo_mi_HangAttackAction, 2216},
    {"mi_HangSheathTransition", Tarvo_mi_HangSheathTransition, 4580},
    {"mi_HangSwordIdleAction", Tarvo_mi_HangSwordIdleAction, 4596},
    {"mi_HangSwordAttackAction", Tarvo_mi_HangSwordAttackAction, 3196},
    {"mi_ActHangIdle", Tarvo_mi_ActHangIdle, 4584},
    // Orient transitions.
    {"mak_OrientEndTracks", Tarvo_mak_OrientEndTracks, 768},
    {"mai_OrientEndActions", Tarvo_mai_OrientEndActions, 528},
    {"mb_OrientStopSpeed", Tarvo_mb_OrientStopSpeed, 1900},
    // Stick quarters (the gestures).
    {"mi_Gesture", Tarvo_mi_Gesture, 208},
    {"af_StickQuarterTimes", Tarvo_af_StickQuarterTimes, 84},
    {"mi_PrevStickQuarterEntered", Tarvo_mi_PrevStickQuarterEntered, 212},
    {"mi_Stick2QuarterEntered", Tarvo_mi_Stick2QuarterEntered, 664},
    {"mf_Stick2QuarterTime", Tarvo_mf_Stick2QuarterTime, 1904},
    {"mi_StickQuarter", Tarvo_mi_StickQuarter, 1636},
    // The names the camera, companion and level models read.
    {"mi_MoveState", Tarvo_mi_MoveState, 1204},
    {"mk_InteractionObject", Tarvo_mk_InteractionObject, 860},
    {"mf_MoveSpeed", Tarvo_mf_MoveSpeed, 1196},
    {"mk_Sword", Tarvo_mk_Sword, 4536},
    {"mi_CinematicValue", Tarvo_mi_CinematicValue, 4540},
    {"mi_CinematicEndValue", Tarvo_mi_CinematicEndValue, 4424},
    {"mi_CinematicEndValue2", Tarvo_mi_CinematicEndValue2, 2288},
    // Names of the hero's own code for places the data gives.
    {"mi_KeepHeld", Tarvo_mi_KeepHeld, 748},
    {"mi_Active", Tarvo_mi_Active, 2420},
    {"mi_VaultVariant", Tarvo_mi_VaultVariant, 1672},
    {"mv_VaultStart", Tarvo_mv_VaultStart, 1724},
    // Places level scripts read by number.
    {"+0x4b8", Tarvo_mi_BehaviourState, 0x4b8},
    {"+0x4b4", Tarvo_mi_MoveId, 0x4b4},
    {"+0x704", Tarvo_mb_PadInputEnabled, 0x704},
    {"+0xc4", Tarvo_mi_CurrentAction, 0xc4},
    {"+0x35c", Tarvo_mo_TargetActor, 0x35c},
    {"+0x664", Tarvo_mi_StickQuarter, 0x664},
    {"+0x294", Tarvo_mi_FactoryValue3, 0x294},
    {"+0xe18", Tarvo_mi_HitKind, 0xe18},
    {"+0xc9c", Tarvo_mo_Bone1, 0xc9c},
    {"+0x6c", Tarvo_mb_WeaponDrawn, 0x6c},
    {"+0x3e0", Tarvo_mi_IdleStage, 0x3e0},
    {"+0x290", Tarvo_mi_IdleLoopCount, 0x290},
    {"+0x700", Tarvo_mb_IdleFlag, 0x700},
    {"+0xcd8", Tarvo_mi_PadId, 0xcd8},
    {"+0x19c", Tarvo_mi_Life, 0x19c},
    {"+0x38c", Tarvo_mi_MoveClass, 0x38c},
};

// Checks in two directions: first from each constant to the table by place, then from a few names
// the table itself uses back to the rows above. Most rows are aliases that the table need not
// know, which is why the first half searches by place and not by name.
TEST(HeroLayout, EveryNameOfAPinnedVariableIsAtItsPlace) {
    for (const Pinned& p : kPinned) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.constant, p.place);
        // The table holds one variable there, under its own name.
        int found = 0;
        // Adds one for each variable that matches, so the whole table is scanned even after a hit.
        // IsAt accepts either start of an array: mi_QueuedInput is 720, while the attack buffer it
        // names begins at 716 with its dimension word, and the row still finds that variable.
        for (const AI_tdst_LayoutVar& v : Tarvo_gst_Layout.vars) found += IsAt(v, p.place);
        // Zero would mean the place falls in a gap or inside a variable, such as the second
        // component of a vector. Two would mean that two variables claim the same place.
        EXPECT_EQ(found, 1);
    }
    // A name the table itself uses is the one at that place.
    for (const char* name : {"mi_Life", "mai_MoveActions", "maf_MoveThresholds", "mai_OrientEndActions",
                             "af_StickQuarterTimes", "mak_OrientEndTracks"}) {
        // The lookup is by the table's own spelling, so the six names in this list must be ones
        // the table uses and not aliases.
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(Tarvo_gst_Layout, name);
        ASSERT_NE(v, nullptr) << name;
        // A name added to the list above needs a row of the same name in kPinned, because the
        // comparison runs just for rows that match it.
        for (const Pinned& p : kPinned) {
            if (std::string(p.name) != name) continue;
            EXPECT_TRUE(IsAt(*v, p.place)) << name;
        }
    }
}

TEST(HeroLayout, ArraysHaveTheirShapeAndTheirElementsWhereTheirConstantsSay) {
    // Each row gives an array's element type, its dimensions and the place of its first element. A
    // second dimension of 0 marks an array with one dimension, which has one dimension word and
    // not two.
    const struct {
        const char* name;
        int32_t data;  // the _Data constant
        T type;
        uint16_t dim0, dim1;
    } cases[] = {
        {"mai_MoveActions", Tarvo_mai_MoveActions_Data, T::Int, 3, 3},
        {"maf_MoveThresholds", Tarvo_maf_MoveThresholds_Data, T::Float, 3, 0},
        {"mai_QuickTurnActions", Tarvo_mai_QuickTurnActions_Data, T::Int, 3, 0},
        {"ai_WallingAttackActions", Tarvo_ai_WallingAttackActions_Data, T::Int, 4, 4},
        {"ai_StrikeDamage", Tarvo_ai_StrikeDamage_Data, T::Int, 4, 4},
        {"ao_SwordTable", Tarvo_ao_SwordTable_Data, T::Object, 6, 0},
        {"ao_HitObjects", Tarvo_ao_HitObjects_Data, T::Object, 10, 0},
        {"mai_BufferedAttacks", Tarvo_mai_BufferedAttacks_Data, T::Int, 2, 0},
        {"mav_OrientTargetPos", Tarvo_mav_OrientTargetPos_Data, T::Vector, 2, 0},
        {"mak_OrientEndTracks", Tarvo_mak_OrientEndTracks_Data, T::Function, 2, 0},
        {"ai_ButtonSequences", Tarvo_ai_ButtonSequences_Data, T::Int, 5, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(Tarvo_gst_Layout, c.name);
        // A missing name ends the whole test here, because the lines below read through the
        // pointer; later rows are then not checked.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->e_Type, c.type);
        EXPECT_EQ(v->uw_Dim0, c.dim0);
        EXPECT_EQ(v->uw_Dim1, c.dim1);
        // Ties three things together: the table's offset, the number of dimension words and the
        // _Data constant. Giving an array a second dimension moves its elements by 4 bytes even if
        // its offset stays, so the constant must move with it.
        EXPECT_EQ(DataOf(*v), c.data);
    }
    // The second element of the attack buffer is the word after the first.
    EXPECT_EQ(Tarvo_mai_BufferedAttacks_Data + 4, 724);
    // The quick-turn actions fill 4432 to 4443, the walling table's
    // dimension words follow.
    EXPECT_EQ(Tarvo_mai_QuickTurnActions_Data + 12, Tarvo_ai_WallingAttackActions);
}

TEST(HeroLayout, TheTablesAreSoundAndListed) {
    // A new layout has to be added here by hand to get these checks; the list is not taken from
    // the registry that the lookup below searches.
    const AI_tdst_ModelLayout* tables[] = {&Tarvo_gst_Layout,           &GameState_gst_Layout,
                                           &Global_gst_Layout,          &PadRumbleManager_gst_Layout,
                                           &GameInterfaceManager_gst_Layout, &Camera_gst_Layout,
                                           &SwingPole_gst_Layout,       &HeldInteractive_gst_Layout};
    for (const AI_tdst_ModelLayout* t : tables) {
        SCOPED_TRACE(t->sz_Name);
        // No overlap, every variable on a word within the buffer, names
        // unique and short enough for a variable set.
        EXPECT_EQ(AI_LayoutFaults(*t), std::vector<std::string>{});
        // Compares addresses: the lookup must return this very table and not an equal copy. Two
        // tables under one name would fail too, since the lookup can return just one of them.
        EXPECT_EQ(AI_pst_FindModelLayout(t->sz_Name), t);
    }
    EXPECT_EQ(Tarvo_gst_Layout.ul_ModelKey, 0xCC000230u);
    // The table and the header state the size separately, so growing the buffer means changing
    // both.
    EXPECT_EQ(Tarvo_gst_Layout.ul_BufferSize, Tarvo_C_VarBufferSize);
}

// Keeps two regions apart: variables up to and including the debug display flag, and those that
// come after it. A new variable named by the hero's code alone belongs in the second region and in
// the list below.
TEST(HeroLayout, VariablesOnlyTheHerosCodeNamesLieAboveTheDataBlock) {
    // The data's own block ends with the debug display flag; what only the
    // hero's code names starts past it.
    for (int32_t place : {Tarvo_mi_StateOption, Tarvo_mi_CombatView, Tarvo_mi_AttachedItemLevel,
                          Tarvo_mi_HasCarriedItemA, Tarvo_mk_CarriedItemA, Tarvo_mi_HasCarriedItemB,
                          Tarvo_mk_CarriedItemB, Tarvo_mi_ActHangDrop, Tarvo_mv_WallNormal, Tarvo_mi_FreeToAct,
                          Tarvo_mf_PrevStickSmoothMagnitude, Tarvo_mf_VaultTurn, Tarvo_mv_WindPush}) {
        // The flag takes one word, so the first place open to these variables is 4 bytes past its
        // offset.
        EXPECT_GE(place, Tarvo_mb_DebugDisplay + 4) << place;
    }
    // Takes the largest offset that is not above the flag. The result cannot exceed the flag's
    // place, so the check below fails when the table has no variable exactly there, and the
    // boundary used above would then rest on a constant alone.
    int32_t highest_given = 0;
    for (const AI_tdst_LayoutVar& v : Tarvo_gst_Layout.vars)
        if (v.i_Offset <= Tarvo_mb_DebugDisplay) highest_given = std::max(highest_given, v.i_Offset);
    EXPECT_EQ(highest_given, Tarvo_mb_DebugDisplay);
}

// Object references are 32-bit engine addresses, never native pointers.
static_assert(sizeof(AI_Message) == 52);
// Checked at compile time, so a wider type stops the build before any test runs.
static_assert(sizeof(AI_tdst_LayoutInit::i_Int) == 4);

// Ties the naming rule to the type in the table, so that a reference entered as a plain integer,
// or an integer entered as a reference, shows up by its name.
TEST(HeroLayout, ObjectReferencesAreTypedAsObjectsOfOneWord) {
    int objects = 0;
    for (const AI_tdst_LayoutVar& v : Tarvo_gst_Layout.vars) {
        const std::string name = v.sz_Name;
        // The part before the first underscore: "ao" for ao_SwordTable, "mi" for mi_Life. A name
        // without an underscore would be taken whole.
        const std::string prefix = name.substr(0, name.find('_'));
        // The mk_ prefix does not decide the type. The two carried items are objects, while
        // mk_FactoryKey is an integer, so these two are listed by full name. Another mk_ variable
        // holding an object must be added here.
        const bool reference = prefix == "mo" || prefix == "ao" || prefix == "mao" ||
                               name == "mk_CarriedItemA" || name == "mk_CarriedItemB";
        SCOPED_TRACE(name);
        // Compares two truth values, so it fails both for a reference prefix without the object
        // type and for the object type without such a prefix.
        EXPECT_EQ(reference, v.e_Type == T::Object);
        if (v.e_Type == T::Object) {
            ++objects;
            EXPECT_EQ(AI_ul_LayoutElemSize(v.e_Type), 4u);
        }
    }
    // A lower bound, so new references can be added freely. It also keeps the test from passing on
    // a table that has lost its object variables.
    EXPECT_GE(objects, 25);
    // The key of the factory entry and the sound handles are plain words.
    EXPECT_EQ(AI_pst_LayoutFind(Tarvo_gst_Layout, "mk_FactoryKey")->e_Type, T::Int);
    EXPECT_EQ(AI_pst_LayoutFind(Tarvo_gst_Layout, "mi_RopeSoundHandle")->e_Type, T::Int);
}

// These blocks belong to other models, so places, types and dimensions are given as literals. A
// mismatch means the layout moved under code that reads it by place.
TEST(HeroLayout, OtherModelsBlocksHaveTheHerosPlaces) {
    const struct {
        const AI_tdst_ModelLayout* layout;
        const char* name;
        int32_t place;
        T type;
        uint16_t dim0, dim1;
    } cases[] = {
        {&GameState_gst_Layout, "mi_EquipmentWord", 172, T::Int, 0, 0},
        {&GameState_gst_Layout, "mb_DebugKeys", 216, T::Int, 0, 0},
        {&GameState_gst_Layout, "mk_CheckpointMap", 272, T::Int, 0, 0},
        {&GameState_gst_Layout, "mk_CurrentMap", 296, T::Int, 0, 0},
        {&GameState_gst_Layout, "mb_DirectorBusy", 304, T::Int, 0, 0},
        {&Global_gst_Layout, "maf_ButtonPressTimes", 284, T::Float, 16, 2},
        {&Global_gst_Layout, "mi_FrameFlag", 480, T::Int, 0, 0},
        {&Global_gst_Layout, "maf_StickMagnitude", 656, T::Float, 2, 0},
        {&PadRumbleManager_gst_Layout, "mi_PulseCount", 0, T::Int, 0, 0},
        {&PadRumbleManager_gst_Layout, "maf_PulseStrength", 4, T::Float, 10, 0},
        {&PadRumbleManager_gst_Layout, "maf_PulseDiscount", 52, T::Float, 10, 0},
        {&PadRumbleManager_gst_Layout, "maf_PulseTime", 120, T::Float, 10, 0},
        {&GameInterfaceManager_gst_Layout, "mi_EffectMode", 12, T::Int, 0, 0},
        {&Camera_gst_Layout, "mi_PlayerRequestA", 492, T::Int, 0, 0},
        {&Camera_gst_Layout, "mi_PlayerRequestB", 756, T::Int, 0, 0},
        {&SwingPole_gst_Layout, "mv_Axis", 24, T::Vector, 0, 0},
        {&HeldInteractive_gst_Layout, "mi_InteractFlag", 4, T::Int, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout->sz_Name) + "." + c.name);
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(*c.layout, c.name);
        ASSERT_NE(v, nullptr);
        // Compares the raw offset, which for an array is its first dimension word and not its
        // first element. maf_PulseStrength is at 4 with one dimension, so its ten floats start at
        // 8.
        EXPECT_EQ(v->i_Offset, c.place);
        EXPECT_EQ(v->e_Type, c.type);
        EXPECT_EQ(v->uw_Dim0, c.dim0);
        EXPECT_EQ(v->uw_Dim1, c.dim1);
    }
    // The last press of button b of pad p: the button varies fastest.
    EXPECT_EQ(Global_maf_ButtonPressTimes_Data + (3 + 1 * Global_C_ButtonCount) * 4, 284 + 8 + 19 * 4);
}

// The checks build on one another: uniqueness, range and the two absent entries together make the
// count below prove that the list is complete.
TEST(HeroKeys, EntriesAreUniqueAndTheBoundKeysAreThoseOfTheData) {
    std::set<int32_t> entries;
    std::set<uint32_t> keys;
    for (const Tarvo_tdst_KeyEntry& e : Tarvo_gast_KeyEntries) {
        SCOPED_TRACE(e.sz_Track);
        // Inserting into a set reports false in second when the value is already there, which is
        // how a duplicate is found.
        EXPECT_TRUE(entries.insert(e.i_Entry).second) << "entry twice";
        EXPECT_TRUE(keys.insert(e.ul_Key).second) << "key twice";
        EXPECT_GE(e.i_Entry, 359);
        EXPECT_LE(e.i_Entry, 419);
    }
    // The body-effect tracks, whose keys the limbs' unit gives, are left
    // out; every listed key is bound to compiled code.
    for (int32_t missing : {395, 396}) EXPECT_EQ(entries.count(missing), 0u) << missing;
    // Entries 359 to 419 are 61 numbers. With no duplicates, none outside that range and 395 and
    // 396 absent, a count of 59 means that every other number is listed.
    EXPECT_EQ(entries.size(), 61u - 2u);
    for (const Tarvo_tdst_KeyEntry& e : Tarvo_gast_KeyEntries)
        EXPECT_NE(AI_pfn_FindNativeCode(e.ul_Key), nullptr) << e.sz_Track;
    // Entries 383 and 404, which no data file keys, are listed under keys of
    // the project's own range that bind their tracks, apart from the
    // body-effect tracks' keys of that range.
    EXPECT_EQ(keys.count(Tarvo_C_Key_trk_Cosmetics) + keys.count(Tarvo_C_Key_trk_HandTargets), 0u);
    const struct {
        int32_t entry;
        uint32_t key;
        int32_t (*track)();
    } chosen[] = {{383, Tarvo_C_Key_trk_MountNarrow, &Tarvo_trk_MountNarrow},
                  {404, Tarvo_C_Key_trk_PipeArmed, &Tarvo_trk_PipeArmed}};
    for (const auto& c : chosen) {
        SCOPED_TRACE(c.entry);
        // Searches by entry number, since the position in the list is not the entry. The end check
        // that follows must come before listed is read.
        const auto listed = std::find_if(std::begin(Tarvo_gast_KeyEntries), std::end(Tarvo_gast_KeyEntries),
                                         [&](const Tarvo_tdst_KeyEntry& e) { return e.i_Entry == c.entry; });
        ASSERT_NE(listed, std::end(Tarvo_gast_KeyEntries));
        EXPECT_EQ(listed->ul_Key, c.key);
        // The top byte marks the range: both chosen keys must begin with 0x04.
        EXPECT_EQ(c.key & 0xFF000000u, 0x04000000u);
        // Compares function addresses, so the key must lead to this exact track and not merely to
        // some compiled code.
        EXPECT_EQ(AI_pfn_FindNativeCode(c.key), c.track);
    }
    const struct {
        int32_t entry;
        uint32_t key;
    } pinned[] = {
        {Tarvo_C_Entry_trk_Start, 0xBB000011u},        {Tarvo_C_Entry_trk_Movement, 0xBB000013u},
        {Tarvo_C_Entry_trk_OrientToObject, 0xBB000014u}, {Tarvo_C_Entry_trk_InputAndTimePowers, 0xBB00002Fu},
        {Tarvo_C_Entry_trk_Upkeep, 0xBB000030u},       {Tarvo_C_Entry_trk_ModelSetup, 0x0A000420u},
        {Tarvo_C_Entry_trk_WalkToEnd, 0x33000FE7u},    {Tarvo_C_Entry_trk_RestoreAfterRewind, 0x33001127u},
        {Tarvo_C_Entry_trk_DropMessages, AI_C_Key_HeroDropMessages},
    };
    // Runs parallel to pinned: the number at position i belongs to the row at position i. Adding
    // or reordering a row there means the same change here, as the loop takes its length from
    // pinned.
    const int32_t expected_entries[] = {359, 360, 361, 376, 377, 393, 414, 415, 417};
    for (size_t i = 0; i < std::size(pinned); ++i) {
        // The rows above use the named constants, so this is what fixes their numbers.
        EXPECT_EQ(pinned[i].entry, expected_entries[i]);
        bool found = false;
        for (const Tarvo_tdst_KeyEntry& e : Tarvo_gast_KeyEntries) {
            if (e.i_Entry != pinned[i].entry) continue;
            found = true;
            EXPECT_EQ(e.ul_Key, pinned[i].key) << e.sz_Track;
        }
        // Without this, an entry absent from the list would pass unnoticed, because the key is
        // compared just on a match.
        EXPECT_TRUE(found) << pinned[i].entry;
    }
    // The other names of a track are its entry and key.
    EXPECT_EQ(Tarvo_C_Key_trk_HurtAndAttack, Tarvo_C_Key_trk_Upkeep);
    EXPECT_EQ(Tarvo_C_Entry_trk_Hold, 372);
    EXPECT_EQ(Tarvo_C_Key_trk_FightStance, 0x057CCB4Du);
}

// The hero's object built from the table by the data tools and loaded by the
// engine: the values are at the places the constants name.
class HeroLayoutLoaded : public scriptmodel::ScriptModelTest {};

// Takes the path the game data takes: values written by name, a variable set built from the table,
// then a load into an instance whose raw bytes are read back through the constants. Values not
// written here show what the table itself supplies.
TEST_F(HeroLayoutLoaded, AWrittenVariableSetLoadsWithTheTableValuesAtTheirPlaces) {
    scriptmodel::ModelObject hero;
    hero.name = "Hero";
    hero.layout = "Tarvo";
    hero.key = Tarvo_C_Obj_Hero;
    // The index in brackets is flat, even for an array with two dimensions: element 4 of the 3 by
    // 3 move actions is the middle one. Index 2 of the thresholds and 5 of the sword table are the
    // last elements, so they test the upper ends.
    hero.values = {"mi_Life 80", "mai_MoveActions[4] 5", "maf_MoveThresholds[2] 0.99", "ao_SwordTable[5] 0"};
    Add(hero);
    // The object must be added before loading, and it can be looked up just after it.
    Load();
    OBJ_tdst_GameObject* o = Object(Tarvo_C_Obj_Hero);
    ASSERT_NE(o, nullptr);
    AI_Instance* instance = InstanceOf(o);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->pc_VarsBuffer, nullptr);
    // Places are byte offsets, so the word is copied out of the byte buffer rather than read
    // through a cast pointer, which avoids any alignment or aliasing trouble.
    auto word = [&](int32_t place) {
        int32_t v;
        std::memcpy(&v, instance->pc_VarsBuffer + place, 4);
        return v;
    };
    // The same read with the four bytes taken as a float; reading a float variable through word
    // would give its bit pattern.
    auto real = [&](int32_t place) {
        float v;
        std::memcpy(&v, instance->pc_VarsBuffer + place, 4);
        return v;
    };
    EXPECT_EQ(word(Tarvo_mi_Life), 80);  // the set's own value
    // Not among the values written above, so the 100 comes from the table's initial value. The
    // lines down to mf_TimeScaleSaved work the same way.
    EXPECT_EQ(word(Tarvo_mi_LifeMax), 100);
    EXPECT_EQ(word(Tarvo_mi_BehaviourState), 3);
    EXPECT_EQ(word(Tarvo_mi_MoveId), 1031);
    EXPECT_EQ(word(Tarvo_mb_PadInputEnabled), 1);
    EXPECT_EQ(word(Tarvo_mk_FactoryKey), -1);
    EXPECT_EQ(real(Tarvo_mf_IdleDelay), 10.0f);
    EXPECT_EQ(real(Tarvo_mf_TimeScaleSaved), 1.0f);
    // Arrays: the dimension words where the table puts them, the elements
    // from the _Data constants.
    EXPECT_EQ(word(Tarvo_mai_MoveActions), 3);
    EXPECT_EQ(word(Tarvo_mai_MoveActions + 4), 3);
    // Element 4 is 16 bytes past the data at 2432, so the written 5 is at 2448.
    EXPECT_EQ(word(Tarvo_mai_MoveActions_Data + 4 * 4), 5);
    // The element just before it was not written and stays 0, which shows that the value did not
    // land one place early.
    EXPECT_EQ(word(Tarvo_mai_MoveActions_Data + 3 * 4), 0);
    EXPECT_EQ(word(Tarvo_maf_MoveThresholds), 3);
    EXPECT_EQ(real(Tarvo_maf_MoveThresholds_Data + 2 * 4), 0.99f);
    // Both elements start at -1 from the table, so an initial value reaches the whole array and
    // not just its first element.
    EXPECT_EQ(word(Tarvo_mai_BufferedAttacks_Data), -1);
    EXPECT_EQ(word(Tarvo_mai_BufferedAttacks_Data + 4), -1);
    EXPECT_EQ(word(Tarvo_mai_BufferedAttacks_Data - 4), 2);  // its dimension word
    EXPECT_EQ(word(Tarvo_ao_SwordTable_Data - 4), 6);
    // The fixture's accessors agree with the constants.
    EXPECT_EQ(GetInt(o, "mai_MoveActions", 4), 5);
    EXPECT_EQ(GetInt(o, "mai_BufferedAttacks", 1), -1);
}

}  // namespace
