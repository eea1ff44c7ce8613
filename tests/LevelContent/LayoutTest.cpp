// The level objects' layout tables: sound, listed for the data tools, and
// where the code reaches each variable.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/AIlayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/IO_Breakable.h"
#include "GameScripts/LevelContent/IO_DrivenTurner.h"
#include "GameScripts/LevelContent/IO_TiltPlatform.h"
#include "GameScripts/LevelContent/IO_ImpactSound.h"
#include "GameScripts/LevelContent/SmallAnimatedObjects.h"
#include "GameScripts/LevelContent/SectorRecordSwitch.h"
#include "GameScripts/LevelContent/CyclicSystem.h"
#include "GameScripts/LevelContent/RisingLift.h"
#include "GameScripts/LevelContent/BallisticVolley.h"
#include "GameScripts/LevelContent/ProjectileThrower.h"
#include "GameScripts/LevelContent/ViewSpotPool.h"
#include "GameScripts/LevelContent/IO_PathMover.h"
#include "GameScripts/LevelContent/IO_Destructible.h"
#include "GameScripts/LevelContent/IO_Gate.h"
#include "GameScripts/LevelContent/IO_HurtZone.h"
#include "GameScripts/LevelContent/IO_PressurePlate.h"
#include "GameScripts/LevelContent/IO_PullLever.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/IO_Traps.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/LevelContent/EventObject.h"
#include "GameScripts/LevelContent/GP73_Forges.h"
#include "GameScripts/LevelContent/GuidedPostPath.h"
#include "GameScripts/LevelContent/IO_MultiMover.h"
#include "GameScripts/LevelContent/MirrorBeams.h"
#include "GameScripts/LevelContent/SmallLogicObjects.h"
#include "GameScripts/LevelContent/IO_HangTrigger.h"
#include "GameScripts/LevelContent/IO_TrapezeTrigger.h"
#include "GameScripts/LevelContent/IO_WarpZone.h"

namespace {

// Takes the layout tables one by one and puts two separate questions to each: whether its own
// entries hold together, and whether a search by name leads back to it. Both checks are
// expectations, so a bad table does not hide the ones after it. The list is kept by hand, so a new
// layout is tested here only once its address is added. The game state's table is not in it and is
// reached only by the offsets test below.
TEST(LevelLayouts, EachTableIsSoundAndListed) {
    // The loop runs over addresses, not copies, because the second check compares identity: a
    // copied table would have the right contents and still fail. All entries need the same pointer
    // type, or the braced list has no single element type to deduce.
    for (const AI_tdst_ModelLayout* l : {&ObjectRegistry_gst_Layout, &IO_Box_gst_Layout, &IO_Breakable_gst_Layout,
                                         &IO_PullLever_gst_Layout, &IO_RotatingLever_gst_Layout, &IO_Gate_gst_Layout,
                                         &IO_HurtZone_gst_Layout, &IO_PressurePlate_gst_Layout, &IO_Traps_gst_Layout,
                                         &IO_Destructible_gst_Layout, &IO_DrivenTurner_gst_Layout,
                                         &IO_TiltPlatform_gst_Layout, &IO_ImpactSound_gst_Layout,
                                         &PositionCopier_gst_Layout, &HoverFollower_gst_Layout,
                                         &SectorRecordSwitch_gst_Layout, &MirrorBeams_gst_Layout,
                                         &GP73_Forges_gst_Layout, &GuidedPostPath_gst_Layout,
                                         &EventObject_gst_Layout, &IO_MultiMover_gst_Layout, &IO_AndGate_gst_Layout,
                                         &IO_TrackSequence_gst_Layout, &IO_HitRelay_gst_Layout,
                                         &IO_ProximityFader_gst_Layout, &RegistryMarker_gst_Layout,
                                         &CurveDisplay_gst_Layout,
                                         &CyclicSystem_gst_Layout,
                                         &StagedReveal_gst_Layout, &OneShotAnimator_gst_Layout,
                                         &PairedActionCycler_gst_Layout, &LayerFader_gst_Layout,
                                         &RisingLift_gst_Layout, &BallisticVolley_gst_Layout,
                                         &ProjectileThrower_gst_Layout, &LeverRelay_gst_Layout,
                                         &ViewSpotPool_gst_Layout, &IO_PathMover_gst_Layout,
                                         &IO_TrapezeTrigger_gst_Layout, &IO_HangTrigger_gst_Layout,
                                         &IO_WarpZone_gst_Layout}) {
        // Puts the table's name into any failure message of this pass. Without it the two checks
        // below would not say which of the many tables failed, as both report from the same lines
        // each time.
        SCOPED_TRACE(l->sz_Name);
        // The result is a list of texts, and a sound table gives an empty one. Comparing with an
        // empty vector instead of asking for empty() makes a failure print the fault texts
        // themselves.
        EXPECT_EQ(AI_LayoutFaults(*l), std::vector<std::string>{});
        // Compares addresses, so a table fails when the search finds nothing and also when it
        // finds a different table of the same name. Two tables in this list that share a name
        // cannot both pass, since one search gives one pointer.
        EXPECT_EQ(AI_pst_FindModelLayout(l->sz_Name), l);
    }
}

// Pins chosen variables to fixed places, so that an entry inserted, removed or resized in a table
// shows up as a shift of the pinned variables behind it. The rows are a selection, not whole
// tables: a variable without a row can move unnoticed unless a pinned one moves with it. When a
// place changes on purpose, the code that uses it and the number here have to change together.
TEST(LevelLayouts, OffsetsTheCodeUsesMatchTheTables) {
    // A plain aggregate, so each row's braces fill the fields in the order declared here;
    // reordering the fields means reordering every row.
    struct Row {
        // Dereferenced without a check in the loop, so a row must name a real table.
        const AI_tdst_ModelLayout* layout;
        // Matched as text, so renaming a variable in its table breaks the row at run time, not at
        // compile time. Arrays stand under their bare name, without an index; names that end in a
        // number, such as mi_ChoiceFirst_9, are looked up as variables of their own.
        const char* name;
        int32_t offset;  // the variable's place (an array's dimension word)
    };
    // The distances between rows can be checked by hand. From mi_Types at 0x000 to mi_Ids at 0x194
    // are 404 bytes: a dimension word and 100 four-byte elements. From mv_Incoming at 0x050 to
    // mi_Started at 0x0FC are 172 bytes: a dimension word and 14 vectors of 12 bytes. Numbered
    // single variables have no such word between them: mi_ChoiceFirst_0 at 0x080 plus 9 times 4
    // gives 0x0A4 for mi_ChoiceFirst_9. In the pull lever, mo_Targets4_4 lies 0x60 behind
    // mo_Targets0_0, which is 24 words, or 4 times 5 plus 4.
    const Row rows[] = {
        {&GameState_gst_Layout, "mi_RegistryAlive", 0x118},
        {&ObjectRegistry_gst_Layout, "mi_Types", 0x000},
        {&ObjectRegistry_gst_Layout, "mi_Ids", 0x194},
        {&ObjectRegistry_gst_Layout, "mi_Count", 0x328},
        {&ObjectRegistry_gst_Layout, "mo_IdObjects", 0x32C},
        {&ObjectRegistry_gst_Layout, "mo_Listeners", 0x4C0},
        {&ObjectRegistry_gst_Layout, "mo_TypeObjects", 0x4D0},
        {&ObjectRegistry_gst_Layout, "mv_GrabPoint", 0x668},
        {&ObjectRegistry_gst_Layout, "mf_EdgeLength", 0x674},
        {&ObjectRegistry_gst_Layout, "mv_GrabNormal", 0x678},
        {&IO_RotatingLever_gst_Layout, "mi_Flags", 0x010},
        {&IO_RotatingLever_gst_Layout, "mf_Angle", 0x014},
        {&IO_RotatingLever_gst_Layout, "mf_TargetDelays", 0x018},
        {&IO_RotatingLever_gst_Layout, "mi_ChoiceFirst_0", 0x080},
        {&IO_RotatingLever_gst_Layout, "mi_ChoiceFirst_9", 0x0A4},
        {&IO_RotatingLever_gst_Layout, "mi_ChoiceStop_0", 0x0C0},
        {&IO_RotatingLever_gst_Layout, "mk_owner", 0x0E8},
        {&IO_RotatingLever_gst_Layout, "mo_Driven_0", 0x0F0},
        {&IO_RotatingLever_gst_Layout, "mo_Targets_9", 0x148},
        {&IO_RotatingLever_gst_Layout, "mi_ChoiceSecond_0", 0x168},
        {&IO_RotatingLever_gst_Layout, "mi_StopEvent", 0x198},
        {&IO_PullLever_gst_Layout, "mi_State", 0x30},
        {&IO_PullLever_gst_Layout, "mo_Targets0_0", 0x80},
        {&IO_PullLever_gst_Layout, "mo_Targets4_4", 0xE0},
        {&IO_PullLever_gst_Layout, "mk_owner", 0x12C},
        {&IO_PullLever_gst_Layout, "mo_Driven_4", 0x160},
        {&IO_PullLever_gst_Layout, "mv_Home", 0x184},
        {&IO_PullLever_gst_Layout, "ms_FullSound_4", 0x1DC},
        {&IO_Box_gst_Layout, "mi_State", 0x20},
        {&IO_Box_gst_Layout, "mo_ContactMinusZ", 0x4C},
        {&IO_Box_gst_Layout, "mf_EventObject_Length_A", 0x78},
        {&IO_Box_gst_Layout, "mf_EventObject_Length_B", 0x88},
        {&IO_Box_gst_Layout, "mk_owner", 0x134},
        {&IO_Box_gst_Layout, "mi_GridValue", 0x178},
        {&IO_Breakable_gst_Layout, "mf_BreakTime", 0x00},
        {&IO_Breakable_gst_Layout, "mi_Class", 0x14},
        {&IO_Breakable_gst_Layout, "mk_owner", 0x2C},
        {&IO_Breakable_gst_Layout, "ms_BreakSound", 0x3C},
        {&IO_Traps_gst_Layout, "maf_SlotTimes", 0x18},
        {&IO_Traps_gst_Layout, "mo_Slots_0", 0x28},
        {&IO_Traps_gst_Layout, "mi_State", 0x30},
        {&IO_Traps_gst_Layout, "mo_Weapons_2", 0x9C},
        {&IO_Traps_gst_Layout, "mk_owner", 0xEC},
        {&IO_Traps_gst_Layout, "mf_Pause", 0x100},
        {&IO_Destructible_gst_Layout, "mi_Broken", 0x80},
        {&IO_Destructible_gst_Layout, "mai_Played", 0x8C},
        {&IO_Destructible_gst_Layout, "maf_Delays", 0x10C},
        {&IO_Destructible_gst_Layout, "mo_Debris_0", 0x19C},
        {&IO_Destructible_gst_Layout, "mao_Generators", 0x1AC},
        {&IO_Destructible_gst_Layout, "mao_Markers", 0x22C},
        {&IO_Destructible_gst_Layout, "mo_Intact_0", 0x2B0},
        {&IO_Destructible_gst_Layout, "mi_MinWeapon", 0x2C4},
        {&MirrorBeams_gst_Layout, "mi_Lit", 0x000},
        {&MirrorBeams_gst_Layout, "mv_Incoming", 0x050},
        {&MirrorBeams_gst_Layout, "mi_Started", 0x0FC},
        {&MirrorBeams_gst_Layout, "mv_Normal", 0x100},
        {&MirrorBeams_gst_Layout, "mi_StopRequested", 0x1AC},
        {&MirrorBeams_gst_Layout, "mf_Delay", 0x23C},
        {&MirrorBeams_gst_Layout, "mo_Elements", 0x2C4},
        {&MirrorBeams_gst_Layout, "mo_Listeners", 0x300},
        {&MirrorBeams_gst_Layout, "mi_MessageKind", 0x39C},
        {&MirrorBeams_gst_Layout, "mi_AutoStart", 0x488},
        {&MirrorBeams_gst_Layout, "mf_NormalAngle", 0x4C8},
        {&MirrorBeams_gst_Layout, "mf_BeamWidth", 0x504},
        {&MirrorBeams_gst_Layout, "mo_Source", 0x508},
        {&MirrorBeams_gst_Layout, "mk_owner", 0x50C},
        {&MirrorBeams_gst_Layout, "mi_FadeMaterial", 0x524},
        {&MirrorBeams_gst_Layout, "mv_Origin", 0x588},
        {&GP73_Forges_gst_Layout, "mo_Segment3", 0x00},
        {&GP73_Forges_gst_Layout, "mf_LastTurnStart", 0x2C},
        {&GP73_Forges_gst_Layout, "mi_Lit", 0x38},
        {&GP73_Forges_gst_Layout, "mo_TimedPipes", 0x74},
        {&GP73_Forges_gst_Layout, "mi_TurnsRunning", 0xC4},
        {&GP73_Forges_gst_Layout, "mo_Dial3", 0xF4},
        {&GP73_Forges_gst_Layout, "mo_Segment5", 0x104},
        {&GuidedPostPath_gst_Layout, "mf_LastRestart", 0x18},
        {&GuidedPostPath_gst_Layout, "mo_Columns", 0x1C},
        {&GuidedPostPath_gst_Layout, "mi_Expected", 0x178},
        {&GuidedPostPath_gst_Layout, "mi_StepCount", 0x1B0},
        {&GuidedPostPath_gst_Layout, "mi_Target", 0x1C4},
        {&GuidedPostPath_gst_Layout, "mo_EndObject", 0x1EC},
        {&GuidedPostPath_gst_Layout, "mo_Hero", 0x200},
        {&EventObject_gst_Layout, "mi_StartMessage", 0xA0},
        {&EventObject_gst_Layout, "mi_EndMessage", 0x138},
        {&EventObject_gst_Layout, "ms_EndSounds", 0x1E0},
        {&EventObject_gst_Layout, "mo_Slots", 0x2CC},
        {&EventObject_gst_Layout, "mf_EndDelays", 0x34C},
        {&EventObject_gst_Layout, "mk_owner", 0x394},
        {&EventObject_gst_Layout, "mf_StartDelays", 0x470},
        {&EventObject_gst_Layout, "mo_Waypoint", 0x578},
        {&IO_MultiMover_gst_Layout, "mf_Progress", 0x00},
        {&IO_MultiMover_gst_Layout, "mi_MoveCount", 0x38},
        {&IO_MultiMover_gst_Layout, "mf_Duration", 0x84},
        {&IO_MultiMover_gst_Layout, "mo_Objects", 0xE4},
        {&IO_MultiMover_gst_Layout, "mk_owner", 0x160},
        {&IO_MultiMover_gst_Layout, "mv_Origin", 0x1AC},
        {&IO_MultiMover_gst_Layout, "mv_Direction", 0x21C},
        {&IO_MultiMover_gst_Layout, "mi_KeepPlacementOnLoad", 0x25C},
        {&IO_AndGate_gst_Layout, "mo_Input0", 0x2C},
        {&IO_AndGate_gst_Layout, "mo_Output1", 0x40},
        {&IO_TrackSequence_gst_Layout, "mi_TwoTracks", 0x14},
        {&IO_TrackSequence_gst_Layout, "mo_Object4", 0x58},
        {&IO_HitRelay_gst_Layout, "mo_Neighbours", 0x04},
        {&IO_HitRelay_gst_Layout, "mi_Actions", 0x44},
        {&RegistryMarker_gst_Layout, "mi_EventId", 0x08},
        {&CurveDisplay_gst_Layout, "mi_Shown", 0x28},
        {&IO_TrapezeTrigger_gst_Layout, "mi_Stage", 0x14},
        {&IO_TrapezeTrigger_gst_Layout, "mo_Targets", 0x1C},
        {&IO_TrapezeTrigger_gst_Layout, "mi_Events", 0x170},
        {&IO_TrapezeTrigger_gst_Layout, "mv_Down", 0x190},
        {&IO_TrapezeTrigger_gst_Layout, "mi_Kinds", 0x19C},
        {&IO_TrapezeTrigger_gst_Layout, "mk_owner", 0x278},
        {&IO_TrapezeTrigger_gst_Layout, "mf_Delays", 0x27C},
        {&IO_TrapezeTrigger_gst_Layout, "mi_LastStage", 0x364},
        {&IO_HangTrigger_gst_Layout, "mi_State", 0x1C},
        {&IO_HangTrigger_gst_Layout, "mo_Targets", 0x28},
        {&IO_HangTrigger_gst_Layout, "mi_Event", 0x54},
        {&IO_HangTrigger_gst_Layout, "mi_ResetTracks", 0x64},
        {&IO_HangTrigger_gst_Layout, "mi_Kinds", 0x78},
        {&IO_HangTrigger_gst_Layout, "mk_owner", 0xAC},
        {&IO_HangTrigger_gst_Layout, "mf_Delays", 0xB0},
        {&IO_HangTrigger_gst_Layout, "mi_FireTracks", 0xE8},
        {&IO_WarpZone_gst_Layout, "mi_ActorState_2", 0x0C},
        {&IO_WarpZone_gst_Layout, "mo_Actors_0", 0x40},
        {&IO_WarpZone_gst_Layout, "ms_HeroSounds", 0x54},
        {&IO_WarpZone_gst_Layout, "mk_owner", 0x60},
        {&IO_WarpZone_gst_Layout, "mo_Destinations_2", 0x7C},
        {&IO_WarpZone_gst_Layout, "mi_SoundFamilies_1", 0x88},
    };
    for (const Row& r : rows) {
        // Searches the row's own table directly and not through the search by layout name, so this
        // test does not depend on the table being listed.
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(*r.layout, r.name);
        // Has to be an assertion, because the next line reads through the pointer. The price is
        // that the first unknown name ends the whole test and the rows after it go unchecked in
        // that run.
        ASSERT_NE(v, nullptr) << r.layout->sz_Name << " " << r.name;
        // Only an expectation, so one run shows all the displaced variables up to the end or to an
        // unknown name. A run of failures in one table with the same difference points to a single
        // changed entry ahead of them. The values print in decimal: an expected 0x194 appears as
        // 404.
        EXPECT_EQ(v->i_Offset, r.offset) << r.layout->sz_Name << " " << r.name;
    }
}

}  // namespace
