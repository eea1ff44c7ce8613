// The layout tables of the compiled models, by name. A model's unit adds its
// table here once it has one.
#include "GameScripts/AIlayout.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMflyLayout.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMtrigger.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "GameScripts/Companion/NALmodelLayout.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/DrellBirdZoneLayout.h"
#include "GameScripts/Director/DroneCombatManagerLayout.h"
#include "GameScripts/Director/NavigationNetwork.h"
#include "GameScripts/Enemies/OskarnLayout.h"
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
#include "GameScripts/EventChannels/VoiceObjects.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/BatLayout.h"
#include "GameScripts/Enemies/FlockManager.h"
#include "GameScripts/Enemies/NetSpawner.h"
#include "GameScripts/Enemies/ThrownWeapon.h"
#include "GameScripts/Enemies/WaypointFlyer.h"
#include "GameScripts/Enemies/PoseFlock.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "GameScripts/Enemies/CompanionCue.h"
#include "GameScripts/Enemies/CreatureCycle.h"
#include "GameScripts/Enemies/CreatureDouble.h"
#include "GameScripts/Enemies/ClimbNodeManager.h"
#include "GameScripts/Enemies/DrellKomodo.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"
#include "GameScripts/GameFlow/EffectObjects.h"
#include "GameScripts/Enemies/DrellGriffin.h"
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/HintManagerLayout.h"
#include "GameScripts/GameFlow/HintZones.h"
#include "GameScripts/GameFlow/LevelFlow.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/GameFlow/RumbleEmitter.h"
#include "GameScripts/GameFlow/Sector.h"
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "GameScripts/GameFlow/KitAndBursts.h"
#include "GameScripts/GameFlow/LevelUtilities.h"
#include "GameScripts/GameFlow/SoundTriggers.h"
#include "GameScripts/GameFlow/VisibilityCells.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/LevelContent/CinematicLayout.h"
#include "GameScripts/LevelContent/HeldInteractiveLayout.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/IO_Breakable.h"
#include "GameScripts/LevelContent/IO_Destructible.h"
#include "GameScripts/LevelContent/IO_Gate.h"
#include "GameScripts/LevelContent/IO_HurtZone.h"
#include "GameScripts/LevelContent/IO_Traps.h"
#include "GameScripts/LevelContent/IO_PressurePlate.h"
#include "GameScripts/LevelContent/IO_CollapsingFloor.h"
#include "GameScripts/LevelContent/IO_PickupCloud.h"
#include "GameScripts/LevelContent/IO_PullLever.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/LevelContent/SwingPoleLayout.h"
#include "GameScripts/LevelContent/IO_TrapezeTrigger.h"
#include "GameScripts/LevelContent/IO_HangTrigger.h"
#include "GameScripts/LevelContent/IO_WarpZone.h"
#include "GameScripts/LevelContent/GP13_MoonRods.h"
#include "GameScripts/LevelContent/BeamCarrierDevice.h"
#include "GameScripts/LevelContent/BoneAttachTrigger.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "GameScripts/GameFlow/FrontEndLayout.h"
#include "GameScripts/GameFlow/StartUpLayout.h"
#include "GameScripts/GameFlow/Credits.h"
#include "GameScripts/GameFlow/DrellVisionLayout.h"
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

namespace {

// Ended by null.
const AI_tdst_ModelLayout* const kLayouts[] = {
    &Tarvo_gst_Layout,
    &GameState_gst_Layout,
    &Global_gst_Layout,
    &PadRumbleManager_gst_Layout,
    &GameInterfaceManager_gst_Layout,
    &Menus_gst_Layout,
    &FrontEnd_gst_Layout,
    &StartUp_gst_Layout,
    &Credits_gst_Layout,
    &DrellVisionCheckpoint_gst_Layout,
    &HintManager_gst_Layout,
    &HintZone_gst_Layout,
    &Camera_gst_Layout,
    &CAM_Manager_gst_Layout,
    &CameraZone_gst_Layout,
    &DebugFlyCamera_gst_Layout,
    &SwingPole_gst_Layout,
    &IO_TrapezeTrigger_gst_Layout,
    &IO_HangTrigger_gst_Layout,
    &IO_WarpZone_gst_Layout,
    &HeldInteractive_gst_Layout,
    &EnemyBrain_gst_Layout,
    &Actor_Manager_gst_Layout,
    &DrellGriffin_gst_Layout,
    &GriffinPartner_gst_Layout,
    &Oskarn_Boss_gst_Layout,
    &Spawner_gst_Layout,
    &DrellBird_gst_Layout,
    &CreatureDouble_gst_Layout,
    &CreatureCycle_gst_Layout,
    &CompanionCue_gst_Layout,
    &DrellKomodo_gst_Layout,
    &ClimbNodeManager_gst_Layout,
    &Cinematic_gst_Layout,
    // Interactive objects.
    &ObjectRegistry_gst_Layout,
    &IO_Box_gst_Layout,
    &IO_Breakable_gst_Layout,
    &IO_Destructible_gst_Layout,
    &IO_Gate_gst_Layout,
    &IO_HurtZone_gst_Layout,
    &IO_Traps_gst_Layout,
    &IO_PressurePlate_gst_Layout,
    &IO_CollapsingFloor_gst_Layout,
    &IO_PickupCloud_gst_Layout,
    &IO_PullLever_gst_Layout,
    &IO_RotatingLever_gst_Layout,
    &GP13_MoonRods_gst_Layout,
    &BeamCarrierDevice_gst_Layout,
    &BoneAttachTrigger_gst_Layout,
    // Game flow: the recorder.
    &VCR_Manager_gst_Layout,
    // The actor director.
    &ActorDirector_gst_Layout,
    &Oskarn_Combat_Manager_gst_Layout,
    &DrellBirdZone_gst_Layout,
    &NavigationNetwork_gst_Layout,
    // The companion.
    &Nalith_gst_Layout,
    &NalithOrder_gst_Layout,
    &NalithInteraction_gst_Layout,
    // Sectors, triggers, sounds, visibility and level utilities.
    &Sector_Manager_gst_Layout,
    &Sector_gst_Layout,
    &CheckpointTrigger_gst_Layout,
    &MapChangeTrigger_gst_Layout,
    &LevelExitTrigger_gst_Layout,
    &StartPoint_gst_Layout,
    &ActivationSounds_gst_Layout,
    &RumbleEmitter_gst_Layout,
    &ExpandingBurst_gst_Layout,
    &SoundSwitch_gst_Layout,
    &SoundBurst_gst_Layout,
    &MusicTrigger_gst_Layout,
    &VisibilityCell_gst_Layout,
    &SideSwitch_gst_Layout,
    &BoneDetail_gst_Layout,
    &StateToggle_gst_Layout,
    &PaletteFxFlicker_gst_Layout,
    &BoneAttachments_gst_Layout,
    &ShowAtHero_gst_Layout,
    &PingPongMover_gst_Layout,
    &EnemyReferenceCheck_gst_Layout,
    &EquipmentApplier_gst_Layout,
    &ShockRingEffect_gst_Layout,
    &BurstEffect_gst_Layout,
    &ScreenRipple_gst_Layout,
    &ShortLivedEffect_gst_Layout,
    &FrameCounters_gst_Layout,
    // Event channels and voices.
    &VoiceBank_gst_Layout,
    &VoiceReminder_gst_Layout,
    &Channel1400_gst_Layout,
    &Channel200_gst_Layout,
    &ActionSequenceObject_gst_Layout,
    &ActionToggleObject_gst_Layout,
    &Channel7400_gst_Layout,
    &Channel7300_gst_Layout,
    &Channel7200_gst_Layout,
    &Channel3100_gst_Layout,
    &Channel2500_gst_Layout,
    &Channel2400_gst_Layout,
    &Channel2200_gst_Layout,
    // The small narration channels and the companion's station stand.
    &Channel6200_gst_Layout,
    &Channel1200_gst_Layout,
    &Channel4000_gst_Layout,
    &Channel0_gst_Layout,
    &Channel1300_gst_Layout,
    &Channel1500_gst_Layout,
    &NalithStations_gst_Layout,
    &PromptZone_gst_Layout,
    &Channel0Gated_gst_Layout,
    &Channel6100_gst_Layout,
    &Channel3500_gst_Layout,
    &Channel5100_gst_Layout,
    &Channel1100_gst_Layout,
    &Channel0Hand_gst_Layout,
    &Channel2600_gst_Layout,
    &IO_DrivenTurner_gst_Layout,
    &IO_TiltPlatform_gst_Layout,
    &IO_ImpactSound_gst_Layout,
    &PositionCopier_gst_Layout,
    &HoverFollower_gst_Layout,
    &SectorRecordSwitch_gst_Layout,
    &Oskarn_gst_Layout,
    &IO_AndGate_gst_Layout,
    &IO_TrackSequence_gst_Layout,
    &IO_HitRelay_gst_Layout,
    &IO_ProximityFader_gst_Layout,
    &RegistryMarker_gst_Layout,
    &CurveDisplay_gst_Layout,
    &EventObject_gst_Layout,
    &IO_MultiMover_gst_Layout,
    &GP73_Forges_gst_Layout,
    &GuidedPostPath_gst_Layout,
    &MirrorBeams_gst_Layout,
    &CyclicSystem_gst_Layout,
    &StagedReveal_gst_Layout,
    &OneShotAnimator_gst_Layout,
    &PairedActionCycler_gst_Layout,
    &LayerFader_gst_Layout,
    &RisingLift_gst_Layout,
    &BallisticVolley_gst_Layout,
    &ProjectileThrower_gst_Layout,
    &LeverRelay_gst_Layout,
    &ViewSpotPool_gst_Layout,
    &IO_PathMover_gst_Layout,
    &CameraTrigger_gst_Layout,
    &MovieTrigger_gst_Layout,
    &BodyContactArea_gst_Layout,
    &GridBlocker_gst_Layout,
    &Bat_gst_Layout,
    &FlockManager_gst_Layout,
    &PoseFlock_gst_Layout,
    &NetSpawner_gst_Layout,
    &ThrownWeapon_gst_Layout,
    &WaypointFlyer_gst_Layout,
    nullptr,
};

}  // namespace

// Read afresh by each name lookup, so a test can set it at any time and put it back to null
// afterwards. The array it points to must stay alive while it is set. It affects the lookup by
// name only: the list returned by AI_ModelLayouts never includes these tables.
const AI_tdst_ModelLayout* const* AI_gppst_TestModelLayouts = nullptr;

// The view refers to the static array above, so it stays valid for the whole run and copies no
// table. Its order is the order of the rows, which is also the order in which the name lookup
// tries them. Code that walks this view needs no null test for the end, since the terminator is
// left out.
std::span<const AI_tdst_ModelLayout* const> AI_ModelLayouts() {
    // The span takes its length from the array's type, terminator included, so a new row needs no
    // count changed by hand.
    std::span<const AI_tdst_ModelLayout* const> all(kLayouts);
    // Drops exactly one entry, the last. With three tables and the null the span has 4 entries and
    // first(3) is returned. This relies on the null staying the final row: a table added after it
    // would be cut off here, and the null would appear inside the view. The terminator also keeps
    // the size at 1 or more, so the subtraction cannot wrap below zero.
    return all.first(all.size() - 1);
}

// A linear search in which the first match wins, so a game table hides a test table of the same
// name, and of two game tables with one name only the earlier can be found. The result is the
// table itself, not a copy. The name is a view with its own length, so it need not end in a zero
// byte and may be a slice of a longer text.
const AI_tdst_ModelLayout* AI_pst_FindModelLayout(std::string_view name) {
    // The order of the tests matters: the table pointer is checked before its name is read, and
    // the name before the comparison, which measures it as a C string and must not be given null.
    // A table without a name is therefore passed over without ending the search. The comparison is
    // exact in length and case, so looking for "Channel0" does not match a table named
    // "Channel0Hand".
    auto named = [&](const AI_tdst_ModelLayout* l) { return l && l->sz_Name && name == l->sz_Name; };
    // The game's tables are tried to the end before a test table is looked at, so setting the test
    // pointer cannot change the result for a name the game already lists.
    for (const AI_tdst_ModelLayout* l : AI_ModelLayouts())
        if (named(l)) return l;
    // The walk advances a local copy of the pointer. The global keeps pointing at the first entry,
    // so the next lookup starts from the beginning again. With no test tables set, the block is
    // skipped and the pointer is never dereferenced.
    if (const AI_tdst_ModelLayout* const* t = AI_gppst_TestModelLayouts) {
        // No length is known here, so only the null entry stops the loop; an array without one
        // would be read past its end. For two tables followed by null, both are tried and the
        // third step ends the walk. An array holding just the null is valid and adds nothing.
        for (; *t; ++t)
            if (named(*t)) return *t;
    }
    // An unknown name is an ordinary outcome and is not reported here, so callers have to test the
    // result before they use it.
    return nullptr;
}
