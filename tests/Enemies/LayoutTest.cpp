// The enemy brain's, the actor registry's and the spawner's variable
// layouts: the places other code relies on, the second names of variables,
// the tables' soundness, and a variable set written from the table as the
// engine loads it.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "GameScripts/AIlayout.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using T = AI_LayoutType;

// An array starts with its dimension words, one for each dimension and four bytes each, and its
// elements follow. The order queue at 36 has one dimension, so its data is at 40; the
// two-dimensional attack history has its data 8 bytes after its place. A plain variable has no
// such words, and its data is its place.
int32_t DataOf(const AI_tdst_LayoutVar& v) { return v.i_Offset + (v.uw_Dim0 ? (v.uw_Dim1 ? 8 : 4) : 0); }

// The place of a second name, through the alias table; -1 when the table
// lacks it or its partner is not in the layout.
int32_t AliasPlace(const char* alias) {
    for (int32_t i = 0; i < EnemyBrain_gi_AliasCount; ++i) {
        // The first entry with this name decides, which is why another test below checks that no
        // second name is listed twice.
        const EnemyBrain_tdst_Alias& a = EnemyBrain_gast_Aliases[i];
        if (std::strcmp(a.sz_Alias, alias) != 0) continue;
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(EnemyBrain_gst_Layout, a.sz_Name);
        // The result is the partner's own offset. For an array that is its dimension word and not
        // element 0.
        return v ? v->i_Offset : -1;
    }
    return -1;
}

// Looks in the layout alone and never in the alias table. For a name found in both, this gives the
// variable's own place while AliasPlace gives that of the partner: mf_AirTime is 716 here and 1308
// there.
int32_t Place(const char* name) {
    const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(EnemyBrain_gst_Layout, name);
    return v ? v->i_Offset : -1;
}

TEST(EnemyLayout, TheTablesAreSoundAndListed) {
    for (const AI_tdst_ModelLayout* t :
         {&EnemyBrain_gst_Layout, &Actor_Manager_gst_Layout, &Spawner_gst_Layout, &GameState_gst_Layout}) {
        SCOPED_TRACE(t->sz_Name);
        // Comparing with an empty list, and not just testing for emptiness, makes a failure print
        // the faults that were found.
        EXPECT_EQ(AI_LayoutFaults(*t), std::vector<std::string>{});
        // The search by name has to return this very table, so the pointers are compared and an
        // equal copy would not pass.
        EXPECT_EQ(AI_pst_FindModelLayout(t->sz_Name), t);
    }
    EXPECT_EQ(EnemyBrain_gst_Layout.ul_ModelKey, 0x320007AFu);
    // The buffer size is held both in the table and in a constant, and the two have to change
    // together.
    EXPECT_EQ(EnemyBrain_gst_Layout.ul_BufferSize, EnemyBrain_C_VarBufferSize);
}

// Places the model's data, the other models and the director rely on.
TEST(EnemyLayout, FixedVariablesAreAtTheirPlaces) {
    // Each place is written out as a number beside its constant. If the constant and the table
    // were moved together they would still agree with each other, and only the number would show
    // that the variable has left its place.
    const struct {
        const char* name;
        int32_t constant;
        int32_t place;
        T type;
    } cases[] = {
        {"mi_DefenseHelpActive", EnemyBrain_mi_DefenseHelpActive, 24, T::Int},
        {"mb_Dead", EnemyBrain_mb_Dead, 300, T::Int},
        {"mi_Mode", EnemyBrain_mi_Mode, 312, T::Int},
        {"mo_Target", EnemyBrain_mo_Target, 408, T::Object},
        {"mi_StateFlags", EnemyBrain_mi_StateFlags, 436, T::Int},
        {"mi_ActionRequest", EnemyBrain_mi_ActionRequest, 532, T::Int},
        {"mi_DefenseReady", EnemyBrain_mi_DefenseReady, 624, T::Int},
        {"mf_AirTime", EnemyBrain_mf_AirTime, 716, T::Float},
        {"mm_PendingOrder", EnemyBrain_mm_PendingOrder, 764, T::Message},
        {"mm_CurrentOrder", EnemyBrain_mm_CurrentOrder, 816, T::Message},
        {"mm_PreviousOrder", EnemyBrain_mm_PreviousOrder, 948, T::Message},
        {"mi_DefenseHelpDone", EnemyBrain_mi_DefenseHelpDone, 1088, T::Int},
        {"mf_LinkTime", EnemyBrain_mf_LinkTime, 1308, T::Float},
        {"mi_Life", EnemyBrain_mi_Life, 1364, T::Int},
        {"mm_SideStepRequest", EnemyBrain_mm_SideStepRequest, 1552, T::Message},
        {"mi_CinematicCode", EnemyBrain_mi_CinematicCode, 1724, T::Int},
        {"mo_Spawner", EnemyBrain_mo_Spawner, 1804, T::Object},
        {"mi_ActionCount", EnemyBrain_mi_ActionCount, 1944, T::Int},
        {"mv_Position", EnemyBrain_mv_Position, 2240, T::Vector},
        {"mo_Me", EnemyBrain_mo_Me, 2612, T::Object},
        {"mi_CinematicAction", EnemyBrain_mi_CinematicAction, 2624, T::Int},
        {"mi_Team", EnemyBrain_mi_Team, 3988, T::Int},
        {"mf_OrderRange", EnemyBrain_mf_OrderRange, 4960, T::Float},
        {"mb_KeepCorpse", EnemyBrain_mb_KeepCorpse, 4964, T::Int},
        {"mv_Sight", EnemyBrain_mv_Sight, 5988, T::Vector},
        {"mi_SelectFlags", EnemyBrain_mi_SelectFlags, 6140, T::Int},
        {"mf_TurnSpeedSpecial", EnemyBrain_mf_TurnSpeedSpecial, 6176, T::Float},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.constant, c.place);
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(EnemyBrain_gst_Layout, c.name);
        // The lines below read through v, so a missing name has to end the test here; the cases
        // after it are then not checked.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->i_Offset, c.place);
        EXPECT_EQ(v->e_Type, c.type);
    }
    // The side-step request's aim point is the message's first vector.
    EXPECT_EQ(EnemyBrain_mv_LookAtPoint, 1560);
}

TEST(EnemyLayout, ArraysHaveTheirShapeAndTheirElementsWhereTheirConstantsSay) {
    // A dim1 of 0 marks an array of one dimension. The data and first columns are the same place
    // twice, once through the constant and once as a plain number, and both mean element 0, not
    // the dimension word before it.
    const struct {
        const char* name;
        int32_t data;  // the _Data constant
        int32_t first;  // where element 0 lies
        T type;
        uint16_t dim0, dim1;
    } cases[] = {
        {"ma_OrderQueue", EnemyBrain_ma_OrderQueue_Data, 40, T::Message, 5, 0},
        {"ai_HitHistory", EnemyBrain_ai_HitHistory_Data, 340, T::Object, 10, 0},
        {"ai_ContactList", EnemyBrain_ai_ContactList_Data, 384, T::Object, 5, 0},
        {"mab_WeaponActive", EnemyBrain_mab_WeaponActive_Data, 680, T::Int, 3, 0},
        {"mab_WeaponSlot", EnemyBrain_mab_WeaponSlot_Data, 2028, T::Object, 3, 0},
        {"mai_AttackHistory", EnemyBrain_mai_AttackHistory_Data, 2052, T::Int, 2, 11},
        {"maf_AttackReach", EnemyBrain_maf_AttackReach_Data, 2348, T::Float, 10, 0},
        {"mai_AttackFlags", EnemyBrain_mai_AttackFlags_Data, 2636, T::Int, 10, 0},
        {"mai_WaitActions", EnemyBrain_mai_WaitActions_Data, 2756, T::Int, 3, 0},
        {"mav_PathPoints", EnemyBrain_mav_PathPoints_Data, 2784, T::Vector, 100, 0},
        {"mao_Allies", EnemyBrain_mao_Allies_Data, 3996, T::Object, 20, 0},
        {"mai_ActionList", EnemyBrain_mai_ActionList_Data, 4080, T::Int, 220, 0},
        {"mai_AttackActions", EnemyBrain_mai_AttackActions_Data, 5012, T::Int, 10, 0},
        {"mav_TargetSpeedHistory", EnemyBrain_mav_TargetSpeedHistory_Data, 5168, T::Vector, 5, 0},
        {"mai_BehaviorsSince", EnemyBrain_mai_BehaviorsSince_Data, 5400, T::Int, 3, 0},
        {"mai_FollowUpActions", EnemyBrain_mai_FollowUpActions_Data, 6028, T::Int, 10, 0},
        {"mao_WeaponTemplates", EnemyBrain_mao_WeaponTemplates_Data, 6160, T::Object, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(EnemyBrain_gst_Layout, c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->e_Type, c.type);
        EXPECT_EQ(v->uw_Dim0, c.dim0);
        EXPECT_EQ(v->uw_Dim1, c.dim1);
        // The table stores only where the array begins, so the place of element 0 is worked out
        // from the offset and the number of dimensions. The wait actions have their data at 2756
        // and one dimension, so their offset must be 2752.
        EXPECT_EQ(DataOf(*v), c.data);
        EXPECT_EQ(c.data, c.first);
    }
    // The queue's five records end where mb_Dead starts; the action list's
    // 220 entries end where the order range starts.
    EXPECT_EQ(EnemyBrain_ma_OrderQueue_Data + EnemyBrain_C_OrderQueueSize * EnemyBrain_C_MessageSize,
              EnemyBrain_mb_Dead);
    // In numbers, 4080 + 220 * 4 = 4960. For the queue above, 40 + 5 * 52 = 300, as a message
    // takes 52 bytes. One entry more in either array would overlap the variable that follows it.
    EXPECT_EQ(EnemyBrain_mai_ActionList_Data + EnemyBrain_C_ActionListSize * 4, EnemyBrain_mf_OrderRange);
    // The hundred points of 12 bytes end at 2784 + 1200 = 3984, which leaves one word before
    // mi_Team at 3988.
    EXPECT_EQ(EnemyBrain_mav_PathPoints_Data + EnemyBrain_C_PathPointCount * 12, EnemyBrain_mi_Team - 4);
}

// Second names: each resolves to the place of its partner. The hidden ones
// (whose name is another variable's) resolve elsewhere than that variable.
TEST(EnemyLayout, SecondNamesResolveToTheirPartnersPlace) {
    // Where the partner is an array, the place given is that of its dimension word: mm_Orders is
    // 36, mk_TrailObject 2024 and mv_Path 2780, each four bytes before the data constants checked
    // in the test above.
    const struct {
        const char* alias;
        const char* partner;
        int32_t place;
    } cases[] = {
        {"mk_Self", "mo_Me", 2612},
        {"mk_Target", "mo_Target", 408},
        {"mk_Director", "mo_Spawner", 1804},
        {"mk_GoalObject", "mo_NavNode", 1672},
        {"mk_WatchedActor", "mo_NextTarget", 1532},
        {"mi_Dead", "mb_Dead", 300},
        {"mi_BodyState", "mi_Mode", 312},
        {"mi_Action", "mi_ActionRequest", 532},
        {"mi_PreviousAction", "mi_PrevActionRequest", 712},
        {"mi_ActionBeforePrevious", "mi_PrevPrevActionRequest", 1172},
        {"mi_SavedAction", "mi_ResumeAction", 2000},
        {"mi_HitState", "mi_SpecialState", 908},
        {"mi_ActionPriority", "mi_BehaviorState", 1236},
        {"mi_ActionBit", "mi_BehaviorKind", 1240},
        {"mi_ActionFlags", "mi_ActionStatus", 1612},
        {"mi_ActionDone", "mb_DecisionAllowed", 1544},
        {"mi_AltActionSet", "mb_Engaged", 1168},
        {"mi_LifeReserve", "mi_KnockHits", 944},
        // The weapons carry the trails; drawn, their trails are available.
        {"mk_TrailObject", "mab_WeaponSlot", 2024},
        {"mi_TrailsAvailable", "mb_Hurtable", 2020},
        {"mi_LifeMax", "mi_KnockLife", 2740},
        {"mi_LifeReserveInit", "mi_KnockHitsInit", 5828},
        {"mi_Vulnerable", "mb_LosesLife", 2204},
        {"mi_HurtResult", "mi_HitKind", 920},
        {"mi_HurtKind", "mi_HitClass", 732},
        {"mi_AlwaysBlockLimit", "mb_Stagger", 1740},
        {"mi_Blocking", "mb_ActReady", 1472},
        {"mi_HitCount", "mi_UnansweredHits", 1652},
        {"mi_HitsBeforeBlock", "mi_MaxHitsUnanswered", 6148},
        {"mi_ModelFlags", "mi_BlockAbility", 1744},
        {"mi_DirectorFlags", "mi_AbilityFlags", 1808},
        {"mf_SightDistance", "mf_OrderRange", 4960},
        {"mf_HeightMin", "mf_NodeBandLow", 5908},
        {"mf_HeightMax", "mf_NodeBandHigh", 6012},
        {"mf_AltBodyEffects", "mf_Armour", 5364},
        {"mi_SenseFlags", "mi_StateFlags", 436},
        {"mi_ActionBlockHeld", "mb_TimeSlowed", 1320},
        {"mi_Airborne", "mb_LinkWait", 552},
        {"mi_SightFlags", "mi_LinkFlags", 496},
        {"mf_TurnTime", "mf_TurnBoostTime", 708},
        {"mv_Facing", "mv_Sight", 5988},
        {"mv_FromTarget", "mv_AwayFromTarget", 6108},
        {"mv_FromTargetDir", "mv_AwayFromTargetDir", 6120},
        {"mv_LayoutPosition", "mv_LayoutDestination", 5848},
        {"mv_LookPoint", "mv_FacePoint", 632},
        {"mv_LookDirection", "mv_WantedSight", 1352},
        {"mf_TurnAngle", "mf_TurnAngleLeft", 1348},
        {"mv_Path", "mav_PathPoints", 2780},
        {"mm_Orders", "ma_OrderQueue", 36},
        {"mm_NextOrder", "mm_PendingOrder", 764},
        {"mm_EventMessage", "mm_SideStepRequest", 1552},
        {"mi_OrderCode", "mi_LastOrderId", 500},
        {"mi_HeldByCinematic", "mb_InTimedCinematic", 1676},
        {"mi_LifeDefeat", "mb_LifeCounts", 1752},
        // Hidden second names.
        {"mf_AirTime", "mf_LinkTime", 1308},
        {"mf_AirDuration", "mf_AirTime", 716},
        {"mi_CinematicAction", "mi_CinematicCode", 1724},
        {"mi_HoldAction", "mi_CinematicAction", 2624},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alias);
        // The partner is looked up in the layout and the second name in the alias table, both
        // against the same number. A failure of the first line alone cannot happen unless the
        // alias entry names a different partner from the one listed here.
        EXPECT_EQ(Place(c.partner), c.place);
        EXPECT_EQ(AliasPlace(c.alias), c.place);
    }
    // The two pairs of equal names are two places each.
    EXPECT_NE(AliasPlace("mf_AirTime"), Place("mf_AirTime"));
    // As a variable the name stands for 2624, and as a second name it leads to mi_CinematicCode at
    // 1724. Code that uses the name has to know which of the two it means.
    EXPECT_NE(AliasPlace("mi_CinematicAction"), Place("mi_CinematicAction"));
    // The constants of the second names agree with the table.
    EXPECT_EQ(EnemyBrain_mk_Self, EnemyBrain_mo_Me);
    EXPECT_EQ(EnemyBrain_mi_LifeDefeat, 1752);
    // The second name mf_AirDuration leads to the variable mf_AirTime at 716, while the second
    // name mf_AirTime leads on to mf_LinkTime. The constants follow the variables, so this one
    // equals mf_AirTime and not mf_LinkTime.
    EXPECT_EQ(EnemyBrain_mf_AirDuration, EnemyBrain_mf_AirTime);
    EXPECT_EQ(EnemyBrain_mi_HoldAction, EnemyBrain_mi_CinematicAction);
}

// Walks the whole alias table, so an entry added later is checked here even if nobody adds it to
// the list of cases above.
TEST(EnemyLayout, EverySecondNamePointsAtAVariableAndHidesNoneButTheKnownOnes) {
    std::set<std::string> hidden;
    std::set<std::string> seen;
    for (int32_t i = 0; i < EnemyBrain_gi_AliasCount; ++i) {
        const EnemyBrain_tdst_Alias& a = EnemyBrain_gast_Aliases[i];
        SCOPED_TRACE(a.sz_Alias);
        // The insertion reports false when the name is already in the set, which catches a second
        // entry that AliasPlace would never reach.
        EXPECT_TRUE(seen.insert(a.sz_Alias).second) << "listed twice";
        EXPECT_NE(AI_pst_LayoutFind(EnemyBrain_gst_Layout, a.sz_Name), nullptr);
        EXPECT_STRNE(a.sz_Alias, a.sz_Name);
        // A second name that is also a variable is collected here and not failed at once, because
        // a few such names are expected.
        if (AI_pst_LayoutFind(EnemyBrain_gst_Layout, a.sz_Alias)) hidden.insert(a.sz_Alias);
    }
    // Comparing the whole set works in both directions: a new clash fails the test, and so does a
    // known one that has gone away. A deliberate new clash has to be added to this list.
    EXPECT_EQ(hidden, (std::set<std::string>{"mf_AirTime", "mi_AttackBits", "mi_CinematicAction"}));
}

TEST(EnemyLayout, VariablesWithoutAFixedPlaceLieAboveTheFixedBlockAndBelowTheSharedRange) {
    // The fixed block ends with mf_TurnSpeedSpecial; the table's own places
    // follow it, and the range from 20000 up stays free for later code.
    for (int32_t place : {EnemyBrain_mf_WaitUntil, EnemyBrain_mi_GridMarking, EnemyBrain_mf_TimeFactor,
                          EnemyBrain_mf_TimeFactorDuration, EnemyBrain_mk_Pelvis, EnemyBrain_mi_HitKinds,
                          EnemyBrain_mf_AttackReach, EnemyBrain_mv_TargetFacing}) {
        // The last fixed variable is a float of four bytes at 6176, so the first place open to the
        // table's own variables is 6180.
        EXPECT_GE(place, EnemyBrain_mf_TurnSpeedSpecial + 4) << place;
        EXPECT_LT(place, 20000) << place;
    }
}

TEST(EnemyLayout, RegistryAndSpawnerWordsAreWhereOtherModelsReadThem) {
    // The lists of actors have 50 slots for each of 3 groups, and the slot comes first in the
    // shape. Their places are given by constants, whereas the words with plain numbers are tied to
    // those exact offsets.
    const struct {
        const AI_tdst_ModelLayout* layout;
        const char* name;
        int32_t place;
        T type;
        uint16_t dim0, dim1;
    } cases[] = {
        {&Actor_Manager_gst_Layout, "mi_GroupFlags", 212, T::Int, 0, 0},
        {&Actor_Manager_gst_Layout, "mi_GroupFlagsKey", 848, T::Int, 0, 0},
        {&Actor_Manager_gst_Layout, "mi_ActiveCount", 216, T::Int, 3, 0},
        {&Actor_Manager_gst_Layout, "mk_ActiveActors", Actor_Manager_mk_ActiveActors, T::Object, 50, 3},
        {&Actor_Manager_gst_Layout, "mk_InactiveActors", Actor_Manager_mk_InactiveActors, T::Object, 50, 3},
        {&Spawner_gst_Layout, "mi_Activity", 0x24, T::Int, 0, 0},
        {&GameState_gst_Layout, "mi_ActorManagerPresent", 292, T::Int, 0, 0},
        {&GameState_gst_Layout, "mb_DirectorBusy", 304, T::Int, 0, 0},
    };
    for (const auto& c : cases) {
        // The cases come from three different layouts, so the trace names the layout as well as
        // the variable.
        SCOPED_TRACE(std::string(c.layout->sz_Name) + "." + c.name);
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(*c.layout, c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->i_Offset, c.place);
        EXPECT_EQ(v->e_Type, c.type);
        EXPECT_EQ(v->uw_Dim0, c.dim0);
        EXPECT_EQ(v->uw_Dim1, c.dim1);
    }
    // The number of active enemies (group 1) is the word other models read
    // at +0xe0.
    EXPECT_EQ(Actor_Manager_mi_ActiveCount_Data + 1 * 4, 0xe0);
    // Each group's row is contiguous: the last slot of group 0 is followed
    // by the first of group 1.
    EXPECT_EQ(Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, 0, 49) + 4,
              Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, 1, 0));
    // Here too one word has two names: the saved value is the group flags at 212, and the save key
    // below is their key at 848.
    EXPECT_EQ(Actor_Manager_mi_SavedValue, Actor_Manager_mi_GroupFlags);
    EXPECT_EQ(Actor_Manager_mk_SaveKey, Actor_Manager_mi_GroupFlagsKey);
}

// An enemy built from the table by the data tools and loaded by the engine:
// the values are at the places the constants name, stored messages included.
class EnemyLayoutLoaded : public scriptmodel::ScriptModelTest {};

TEST_F(EnemyLayoutLoaded, AWrittenVariableSetLoadsWithTheTableValuesAtTheirPlaces) {
    scriptmodel::ModelObject enemy;
    enemy.name = "Guard";
    enemy.layout = "EnemyBrain";
    enemy.key = 0x33FF0001u;
    // The arrays are written at their last index, 219, 99 and 4, because a wrong element size or a
    // wrong start shows most clearly at the far end. The queue record is given as 13 values, which
    // fill its 52 bytes.
    enemy.values = {"mi_KnockLife 40", "mai_ActionList[219] 77", "mav_PathPoints[99] 1.5 2.5 3.5",
                    "ma_OrderQueue[4] 0 0 0 0 0 0 0 0 0 0 3 0 2048", "mf_OrderRange 6.5"};
    Add(enemy);
    Load();
    OBJ_tdst_GameObject* o = Object(enemy.key);
    ASSERT_NE(o, nullptr);
    AI_Instance* instance = InstanceOf(o);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->pc_VarsBuffer, nullptr);
    // The buffer is plain bytes, so a value is copied out of it and not read through a cast
    // pointer. The place is a byte offset, as in the constants. The lambda after this one copies
    // the same four bytes as a float.
    auto word = [&](int32_t place) {
        int32_t v;
        std::memcpy(&v, instance->pc_VarsBuffer + place, 4);
        return v;
    };
    auto real = [&](int32_t place) {
        float v;
        std::memcpy(&v, instance->pc_VarsBuffer + place, 4);
        return v;
    };
    // Written above as mi_KnockLife and read here by its second name, which shows that both reach
    // the same word, 2740.
    EXPECT_EQ(word(EnemyBrain_mi_LifeMax), 40);
    // Neither this variable nor the layout slot below is among the values written above, so -1 is
    // what they start with and not 0.
    EXPECT_EQ(word(EnemyBrain_mi_ActionRequest), -1);
    EXPECT_EQ(word(EnemyBrain_mi_LayoutSlot), -1);
    // The last entry lies at 4080 + 219 * 4 = 4956, and the order range checked next is the word
    // directly after it. Both values being intact shows that neither write ran into the other.
    EXPECT_EQ(word(EnemyBrain_mai_ActionList_Data + 219 * 4), 77);
    EXPECT_EQ(real(EnemyBrain_mf_OrderRange), 6.5f);  // just past the list's last entry
    // This is the third component of the last point: 2784 + 99 * 12 + 8 = 3980.
    EXPECT_EQ(real(EnemyBrain_mav_PathPoints_Data + 99 * 12 + 8), 3.5f);
    // The fifth record starts at 40 + 4 * 52 = 248 and ends at 300.
    const int32_t record = EnemyBrain_ma_OrderQueue_Data + 4 * EnemyBrain_C_MessageSize;
    EXPECT_EQ(word(record + EnemyBrain_C_MsgId), 3);
    EXPECT_EQ(word(record + EnemyBrain_C_MsgType), 2048);
    EXPECT_EQ(word(EnemyBrain_ma_OrderQueue_Data + EnemyBrain_C_MsgType), 0);  // slot 0 free
    // This word directly follows the last queue record, so a record written too long or too far
    // along would show up here.
    EXPECT_EQ(word(EnemyBrain_mb_Dead), 0);
    // It lies at 36, just before the first record, and holds the number of records.
    EXPECT_EQ(word(EnemyBrain_ma_OrderQueue), 5);  // the queue's dimension word
}

}  // namespace
