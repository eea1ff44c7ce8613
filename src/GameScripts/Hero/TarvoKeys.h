/*
 * Binds the hero's code to the game data through compile-time constants: the number and .ofc key
 * of his track functions, and the keys of the objects, models and visual entries he looks up. The
 * number and key of a function are two constants, and a table joins them with the function's name,
 * in rows sorted by number. Second names are defined from the first constants, so a changed value
 * reaches both. The object keys at the end have no table. Definitions must stay above their uses,
 * because aliases and rows are built from earlier constants.
 */
#pragma once
// Keys the hero's compiled code is bound to and names: his track functions
// by key-table entry (entry number, .ofc key), and the objects and models
// he resolves by key. Entries 383, 395, 396 and 404 have no key in the
// data: the project gives them keys of its own range (0x040013xx, beside
// the body-effect tracks' in TarvoLimbs.h); entry 417 is the shared
// message-dropping body (AIdrainmessages.h).

#include <cstdint>

#include "GameScripts/AIdrainmessages.h"

// One row of the key table, filled by position as entry, key, name. Keep that order when adding a
// row, because the compiler does not catch every swap: 0x330009F6 fits an int32_t, so a swapped
// entry and key would still build, while 0xBB000011 would be refused as a narrowing conversion.
struct Tarvo_tdst_KeyEntry {
    // Rows ascend by this number with one jump, from 394 to 397. A row's index is therefore entry
    // - 359 up to 394 (374 is row 15) and entry - 361 from 397 on (417 is row 56). Inserting a row
    // in the middle shifts the indices of the rows after it.
    int32_t i_Entry;       // key-table entry
    // Does not ascend with the entry: 361 has 0xBB000014, 362 has 0x330009F6 and 363 has
    // 0xBB000016. A search by key has to walk the rows, and a binary search on this field would
    // miss keys.
    uint32_t ul_Key;       // .ofc key of the compiled function
    // Points at a string literal, which lasts as long as the program and must be neither freed nor
    // written. The text leaves out the Tarvo_ prefix, and for entries 418 and 419 it carries the
    // owner in front, as in WalkToTrigger->trk_WaitForPlayer, so a comparison by name has to use
    // that form.
    const char* sz_Track;  // the track function's name
};

// clang-format off
// ----------------------------------------------------- track functions
constexpr int32_t Tarvo_C_Entry_trk_Start = 359;
// Nothing links an entry constant to its key constant before the table puts them in one row. When
// a function is added or renumbered, change both constants and the row together, or a lookup by
// entry and a lookup by key will name different functions.
constexpr uint32_t Tarvo_C_Key_trk_Start = 0xBB000011u;
constexpr int32_t Tarvo_C_Entry_trk_Movement = 360;
constexpr uint32_t Tarvo_C_Key_trk_Movement = 0xBB000013u;
constexpr int32_t Tarvo_C_Entry_trk_OrientToObject = 361;
constexpr uint32_t Tarvo_C_Key_trk_OrientToObject = 0xBB000014u;
constexpr int32_t Tarvo_C_Entry_trk_PushRotatingLever = 362;
constexpr uint32_t Tarvo_C_Key_trk_PushRotatingLever = 0x330009F6u;
constexpr int32_t Tarvo_C_Entry_trk_Airborne = 363;
constexpr uint32_t Tarvo_C_Key_trk_Airborne = 0xBB000016u;
constexpr int32_t Tarvo_C_Entry_trk_Dying = 364;
constexpr uint32_t Tarvo_C_Key_trk_Dying = 0xBB000017u;
constexpr int32_t Tarvo_C_Entry_trk_Hang = 365;
constexpr uint32_t Tarvo_C_Key_trk_Hang = 0xBB000019u;
constexpr int32_t Tarvo_C_Entry_trk_HoldRotatingLever = 366;
constexpr uint32_t Tarvo_C_Key_trk_HoldRotatingLever = 0xBB00001Au;
constexpr int32_t Tarvo_C_Entry_trk_WallRun = 367;
constexpr uint32_t Tarvo_C_Key_trk_WallRun = 0xBB00001Cu;
constexpr int32_t Tarvo_C_Entry_trk_Messages = 368;
constexpr uint32_t Tarvo_C_Key_trk_Messages = 0xBB000020u;
constexpr int32_t Tarvo_C_Entry_trk_FreeFlight = 369;
constexpr uint32_t Tarvo_C_Key_trk_FreeFlight = 0xBB000021u;
constexpr int32_t Tarvo_C_Entry_trk_WallClimb = 370;
constexpr uint32_t Tarvo_C_Key_trk_WallClimb = 0x057CCADBu;
constexpr int32_t Tarvo_C_Entry_trk_DebugRays = 371;
constexpr uint32_t Tarvo_C_Key_trk_DebugRays = 0xBB000023u;
constexpr int32_t Tarvo_C_Entry_trk_HangColumnRope = 372;
constexpr uint32_t Tarvo_C_Key_trk_HangColumnRope = 0xBB000024u;
constexpr int32_t Tarvo_C_Entry_trk_HangActionChain = 373;
constexpr uint32_t Tarvo_C_Key_trk_HangActionChain = 0x057CCAD7u;
constexpr int32_t Tarvo_C_Entry_trk_JumpTakeOff = 374;
constexpr uint32_t Tarvo_C_Key_trk_JumpTakeOff = 0xBB000028u;
constexpr int32_t Tarvo_C_Entry_trk_ProbeSideLanding = 375;
constexpr uint32_t Tarvo_C_Key_trk_ProbeSideLanding = 0xBB00002Au;
constexpr int32_t Tarvo_C_Entry_trk_InputAndTimePowers = 376;
constexpr uint32_t Tarvo_C_Key_trk_InputAndTimePowers = 0xBB00002Fu;
constexpr int32_t Tarvo_C_Entry_trk_Upkeep = 377;
constexpr uint32_t Tarvo_C_Key_trk_Upkeep = 0xBB000030u;
constexpr int32_t Tarvo_C_Entry_trk_LedgeShimmy = 378;
constexpr uint32_t Tarvo_C_Key_trk_LedgeShimmy = 0x4E000910u;
constexpr int32_t Tarvo_C_Entry_trk_PushPull = 379;
constexpr uint32_t Tarvo_C_Key_trk_PushPull = 0x057CC71Eu;
constexpr int32_t Tarvo_C_Entry_trk_SecondaryCharge = 380;
constexpr uint32_t Tarvo_C_Key_trk_SecondaryCharge = 0x057CCBBCu;
constexpr int32_t Tarvo_C_Entry_trk_ClimbPipe = 381;
constexpr uint32_t Tarvo_C_Key_trk_ClimbPipe = 0x057CC848u;
constexpr int32_t Tarvo_C_Entry_trk_AirUpdate = 382;
constexpr uint32_t Tarvo_C_Key_trk_AirUpdate = 0x3300581Bu;
constexpr int32_t Tarvo_C_Entry_trk_MountNarrow = 383;
// The keys 0x04001308 here and 0x04001309 at entry 404 are neighbours in the project's own range.
// Before taking another key from it, compare with the body-effect tracks' keys as well as with
// this list: with a duplicate, a search that stops at the first match would never reach the later
// function.
constexpr uint32_t Tarvo_C_Key_trk_MountNarrow = 0x04001308u;
constexpr int32_t Tarvo_C_Entry_trk_RunAtAnimationEnd = 384;
constexpr uint32_t Tarvo_C_Key_trk_RunAtAnimationEnd = 0x057CC994u;
constexpr int32_t Tarvo_C_Entry_trk_JumpTargetScan = 385;
constexpr uint32_t Tarvo_C_Key_trk_JumpTargetScan = 0x057CC9A6u;
constexpr int32_t Tarvo_C_Entry_trk_BarSwing = 386;
constexpr uint32_t Tarvo_C_Key_trk_BarSwing = 0x057CC9CBu;
constexpr int32_t Tarvo_C_Entry_trk_BeamWalk = 387;
constexpr uint32_t Tarvo_C_Key_trk_BeamWalk = 0x057CCA46u;
constexpr int32_t Tarvo_C_Entry_trk_TimedTurn = 388;
constexpr uint32_t Tarvo_C_Key_trk_TimedTurn = 0x33000BB9u;
constexpr int32_t Tarvo_C_Entry_trk_ClimbUpFinish = 389;
constexpr uint32_t Tarvo_C_Key_trk_ClimbUpFinish = 0x0A0001FAu;
constexpr int32_t Tarvo_C_Entry_trk_FightStance = 390;
constexpr uint32_t Tarvo_C_Key_trk_FightStance = 0x057CCB4Du;
constexpr int32_t Tarvo_C_Entry_trk_Drinking = 391;
constexpr uint32_t Tarvo_C_Key_trk_Drinking = 0x057CCC10u;
constexpr int32_t Tarvo_C_Entry_trk_LifeUpgrade = 392;
constexpr uint32_t Tarvo_C_Key_trk_LifeUpgrade = 0x33001341u;
constexpr int32_t Tarvo_C_Entry_trk_ModelSetup = 393;
constexpr uint32_t Tarvo_C_Key_trk_ModelSetup = 0x0A000420u;
constexpr int32_t Tarvo_C_Entry_trk_VaultOverEnemy = 394;
constexpr uint32_t Tarvo_C_Key_trk_VaultOverEnemy = 0x33000166u;
// The numbers jump from 394 to 397 here. A loop that counts from 359 to 419 passes 61 numbers but
// the table has 59 rows, so walk the table itself and do not use a count of numbers as its length.
constexpr int32_t Tarvo_C_Entry_trk_ColumnMount = 397;
constexpr uint32_t Tarvo_C_Key_trk_ColumnMount = 0x330005A0u;
constexpr int32_t Tarvo_C_Entry_trk_RopeSwing = 398;
constexpr uint32_t Tarvo_C_Key_trk_RopeSwing = 0x33000641u;
constexpr int32_t Tarvo_C_Entry_trk_FinishingStrike = 399;
constexpr uint32_t Tarvo_C_Key_trk_FinishingStrike = 0x0A000529u;
constexpr int32_t Tarvo_C_Entry_trk_LedgeLanding = 400;
constexpr uint32_t Tarvo_C_Key_trk_LedgeLanding = 0x330007ECu;
constexpr int32_t Tarvo_C_Entry_trk_HurtRecover = 401;
constexpr uint32_t Tarvo_C_Key_trk_HurtRecover = 0x330008C2u;
constexpr int32_t Tarvo_C_Entry_trk_Crouch = 402;
constexpr uint32_t Tarvo_C_Key_trk_Crouch = 0x330008D9u;
constexpr int32_t Tarvo_C_Entry_trk_HoldAttack = 403;
constexpr uint32_t Tarvo_C_Key_trk_HoldAttack = 0x33000926u;
constexpr int32_t Tarvo_C_Entry_trk_PipeArmed = 404;
constexpr uint32_t Tarvo_C_Key_trk_PipeArmed = 0x04001309u;
constexpr int32_t Tarvo_C_Entry_trk_AnchoredMoveEnd = 405;
constexpr uint32_t Tarvo_C_Key_trk_AnchoredMoveEnd = 0x33000C23u;
constexpr int32_t Tarvo_C_Entry_trk_HangAttack = 406;
constexpr uint32_t Tarvo_C_Key_trk_HangAttack = 0x33000D26u;
constexpr int32_t Tarvo_C_Entry_trk_LedgeAttack = 407;
constexpr uint32_t Tarvo_C_Key_trk_LedgeAttack = 0x33000DBEu;
constexpr int32_t Tarvo_C_Entry_trk_BeamAttack = 408;
constexpr uint32_t Tarvo_C_Key_trk_BeamAttack = 0x33000DD2u;
// A function of its own beside trk_JumpTargetScan, which is entry 385 with key 0x057CC9A6. Code
// that asks whether a jump scan is running has to compare with both entries, since neither is an
// alias of the other.
constexpr int32_t Tarvo_C_Entry_trk_JumpTargetScanDown = 409;
constexpr uint32_t Tarvo_C_Key_trk_JumpTargetScanDown = 0x0A00077Du;
constexpr int32_t Tarvo_C_Entry_trk_AnchorToHeldObject = 410;
constexpr uint32_t Tarvo_C_Key_trk_AnchorToHeldObject = 0x0A0007B9u;
constexpr int32_t Tarvo_C_Entry_trk_DashAlong = 411;
constexpr uint32_t Tarvo_C_Key_trk_DashAlong = 0x33000F20u;
constexpr int32_t Tarvo_C_Entry_trk_WallAttack = 412;
constexpr uint32_t Tarvo_C_Key_trk_WallAttack = 0x33000F22u;
constexpr int32_t Tarvo_C_Entry_trk_TimeStrikeMode = 413;
constexpr uint32_t Tarvo_C_Key_trk_TimeStrikeMode = 0x33000F7Eu;
constexpr int32_t Tarvo_C_Entry_trk_WalkToEnd = 414;
constexpr uint32_t Tarvo_C_Key_trk_WalkToEnd = 0x33000FE7u;
constexpr int32_t Tarvo_C_Entry_trk_RestoreAfterRewind = 415;
constexpr uint32_t Tarvo_C_Key_trk_RestoreAfterRewind = 0x33001127u;
constexpr int32_t Tarvo_C_Entry_trk_ClearHeldObject = 416;
constexpr uint32_t Tarvo_C_Key_trk_ClearHeldObject = 0x3300581Du;
// Entries 418 and 419 carry the owner's name in the constant, yet they share the number sequence
// of the hero's functions and stand in the same table, directly after 417.
constexpr int32_t Tarvo_C_Entry_WalkToTrigger_trk_NotifyWhenFree = 418;
constexpr uint32_t Tarvo_C_Key_WalkToTrigger_trk_NotifyWhenFree = 0x33001303u;
constexpr int32_t Tarvo_C_Entry_WalkToTrigger_trk_WaitForPlayer = 419;
constexpr uint32_t Tarvo_C_Key_WalkToTrigger_trk_WaitForPlayer = 0x33001309u;
constexpr int32_t Tarvo_C_Entry_trk_DropMessages = 417;
// The value comes from AIdrainmessages.h, so a change there reaches the hero's table without an
// edit here. This pair is defined after 418 and 419, but its row stands between 416 and 418, which
// keeps the table in entry order.
constexpr uint32_t Tarvo_C_Key_trk_DropMessages = AI_C_Key_HeroDropMessages;

// Other names of the same functions.
constexpr int32_t Tarvo_C_Entry_trk_Fall = Tarvo_C_Entry_trk_Airborne;
// An alias has the same value as its first name, so a switch with a case for trk_Fall and another
// for trk_Airborne does not compile. Aliases have no rows either: looking up entry 363 gives the
// name trk_Airborne, and a search for the text trk_Fall finds nothing. Free flight, entry 369, is
// a different function.
constexpr uint32_t Tarvo_C_Key_trk_Fall = Tarvo_C_Key_trk_Airborne;
constexpr int32_t Tarvo_C_Entry_trk_Hold = Tarvo_C_Entry_trk_HangColumnRope;
// Stands for the column and rope hang, entry 372. It is not the lever hold of entry 366 nor
// trk_HoldAttack of entry 403, which share the word in their names.
constexpr uint32_t Tarvo_C_Key_trk_Hold = Tarvo_C_Key_trk_HangColumnRope;
constexpr int32_t Tarvo_C_Entry_trk_HurtAndAttack = Tarvo_C_Entry_trk_Upkeep;
// This is the general upkeep track, entry 377, so replacing or stopping it affects more than the
// name suggests. trk_HurtRecover, entry 401, is separate.
constexpr uint32_t Tarvo_C_Key_trk_HurtAndAttack = Tarvo_C_Key_trk_Upkeep;
constexpr int32_t Tarvo_C_Entry_trk_Beam = Tarvo_C_Entry_trk_LedgeShimmy;
// Easy to mix up: trk_Beam is the ledge shimmy, entry 378, while trk_BeamWalk is entry 387 and
// goes by trk_NarrowLedge as its second name. Testing for trk_Beam therefore does not detect a
// beam walk.
constexpr uint32_t Tarvo_C_Key_trk_Beam = Tarvo_C_Key_trk_LedgeShimmy;
constexpr int32_t Tarvo_C_Entry_trk_NarrowLedge = Tarvo_C_Entry_trk_BeamWalk;
constexpr uint32_t Tarvo_C_Key_trk_NarrowLedge = Tarvo_C_Key_trk_BeamWalk;
constexpr int32_t Tarvo_C_Entry_trk_ColumnJumpTurn = Tarvo_C_Entry_trk_TimedTurn;
constexpr uint32_t Tarvo_C_Key_trk_ColumnJumpTurn = Tarvo_C_Key_trk_TimedTurn;
constexpr int32_t Tarvo_C_Entry_trk_Fight = Tarvo_C_Entry_trk_FightStance;
constexpr uint32_t Tarvo_C_Key_trk_Fight = Tarvo_C_Key_trk_FightStance;
constexpr int32_t Tarvo_C_Entry_trk_WallingAttack = Tarvo_C_Entry_trk_VaultOverEnemy;
// Resolves to entry 394, the vault over an enemy. trk_WallAttack, entry 412, looks alike but is
// another function with another key.
constexpr uint32_t Tarvo_C_Key_trk_WallingAttack = Tarvo_C_Key_trk_VaultOverEnemy;
constexpr int32_t Tarvo_C_Entry_trk_PipeAround = Tarvo_C_Entry_trk_ColumnMount;
// The column mount, entry 397. Pipe climbing is entry 381 and the armed pipe track is entry 404,
// so a test for the hero being on a pipe cannot rest on this one name.
constexpr uint32_t Tarvo_C_Key_trk_PipeAround = Tarvo_C_Key_trk_ColumnMount;
constexpr int32_t Tarvo_C_Entry_trk_InteractionAttack = Tarvo_C_Entry_trk_FinishingStrike;
constexpr uint32_t Tarvo_C_Key_trk_InteractionAttack = Tarvo_C_Key_trk_FinishingStrike;
constexpr int32_t Tarvo_C_Entry_trk_LeapLanding = Tarvo_C_Entry_trk_Crouch;
// Shares entry 402 with the crouch, so the running function alone cannot tell a leap landing from
// a crouch. trk_LedgeLanding is entry 400.
constexpr uint32_t Tarvo_C_Key_trk_LeapLanding = Tarvo_C_Key_trk_Crouch;
constexpr int32_t Tarvo_C_Entry_trk_HangArmed = Tarvo_C_Entry_trk_HoldAttack;
// The same function as trk_HoldAttack, entry 403. trk_HangAttack is entry 406 and has its own key.
constexpr uint32_t Tarvo_C_Key_trk_HangArmed = Tarvo_C_Key_trk_HoldAttack;
constexpr int32_t Tarvo_C_Entry_trk_Vault = Tarvo_C_Entry_trk_DashAlong;
// Means the dash, entry 411, and not trk_VaultOverEnemy, which is entry 394 and has
// trk_WallingAttack as its second name.
constexpr uint32_t Tarvo_C_Key_trk_Vault = Tarvo_C_Key_trk_DashAlong;

// Every entry with a key, in entry order.
inline constexpr Tarvo_tdst_KeyEntry Tarvo_gast_KeyEntries[] = {
    {Tarvo_C_Entry_trk_Start, Tarvo_C_Key_trk_Start, "trk_Start"},
    {Tarvo_C_Entry_trk_Movement, Tarvo_C_Key_trk_Movement, "trk_Movement"},
    {Tarvo_C_Entry_trk_OrientToObject, Tarvo_C_Key_trk_OrientToObject, "trk_OrientToObject"},
    {Tarvo_C_Entry_trk_PushRotatingLever, Tarvo_C_Key_trk_PushRotatingLever, "trk_PushRotatingLever"},
    {Tarvo_C_Entry_trk_Airborne, Tarvo_C_Key_trk_Airborne, "trk_Airborne"},
    {Tarvo_C_Entry_trk_Dying, Tarvo_C_Key_trk_Dying, "trk_Dying"},
    {Tarvo_C_Entry_trk_Hang, Tarvo_C_Key_trk_Hang, "trk_Hang"},
    {Tarvo_C_Entry_trk_HoldRotatingLever, Tarvo_C_Key_trk_HoldRotatingLever, "trk_HoldRotatingLever"},
    {Tarvo_C_Entry_trk_WallRun, Tarvo_C_Key_trk_WallRun, "trk_WallRun"},
    {Tarvo_C_Entry_trk_Messages, Tarvo_C_Key_trk_Messages, "trk_Messages"},
    {Tarvo_C_Entry_trk_FreeFlight, Tarvo_C_Key_trk_FreeFlight, "trk_FreeFlight"},
    {Tarvo_C_Entry_trk_WallClimb, Tarvo_C_Key_trk_WallClimb, "trk_WallClimb"},
    {Tarvo_C_Entry_trk_DebugRays, Tarvo_C_Key_trk_DebugRays, "trk_DebugRays"},
    {Tarvo_C_Entry_trk_HangColumnRope, Tarvo_C_Key_trk_HangColumnRope, "trk_HangColumnRope"},
    {Tarvo_C_Entry_trk_HangActionChain, Tarvo_C_Key_trk_HangActionChain, "trk_HangActionChain"},
    {Tarvo_C_Entry_trk_JumpTakeOff, Tarvo_C_Key_trk_JumpTakeOff, "trk_JumpTakeOff"},
    {Tarvo_C_Entry_trk_ProbeSideLanding, Tarvo_C_Key_trk_ProbeSideLanding, "trk_ProbeSideLanding"},
    {Tarvo_C_Entry_trk_InputAndTimePowers, Tarvo_C_Key_trk_InputAndTimePowers, "trk_InputAndTimePowers"},
    {Tarvo_C_Entry_trk_Upkeep, Tarvo_C_Key_trk_Upkeep, "trk_Upkeep"},
    {Tarvo_C_Entry_trk_LedgeShimmy, Tarvo_C_Key_trk_LedgeShimmy, "trk_LedgeShimmy"},
    {Tarvo_C_Entry_trk_PushPull, Tarvo_C_Key_trk_PushPull, "trk_PushPull"},
    {Tarvo_C_Entry_trk_SecondaryCharge, Tarvo_C_Key_trk_SecondaryCharge, "trk_SecondaryCharge"},
    {Tarvo_C_Entry_trk_ClimbPipe, Tarvo_C_Key_trk_ClimbPipe, "trk_ClimbPipe"},
    {Tarvo_C_Entry_trk_AirUpdate, Tarvo_C_Key_trk_AirUpdate, "trk_AirUpdate"},
    {Tarvo_C_Entry_trk_MountNarrow, Tarvo_C_Key_trk_MountNarrow, "trk_MountNarrow"},
    {Tarvo_C_Entry_trk_RunAtAnimationEnd, Tarvo_C_Key_trk_RunAtAnimationEnd, "trk_RunAtAnimationEnd"},
    {Tarvo_C_Entry_trk_JumpTargetScan, Tarvo_C_Key_trk_JumpTargetScan, "trk_JumpTargetScan"},
    {Tarvo_C_Entry_trk_BarSwing, Tarvo_C_Key_trk_BarSwing, "trk_BarSwing"},
    {Tarvo_C_Entry_trk_BeamWalk, Tarvo_C_Key_trk_BeamWalk, "trk_BeamWalk"},
    {Tarvo_C_Entry_trk_TimedTurn, Tarvo_C_Key_trk_TimedTurn, "trk_TimedTurn"},
    {Tarvo_C_Entry_trk_ClimbUpFinish, Tarvo_C_Key_trk_ClimbUpFinish, "trk_ClimbUpFinish"},
    {Tarvo_C_Entry_trk_FightStance, Tarvo_C_Key_trk_FightStance, "trk_FightStance"},
    {Tarvo_C_Entry_trk_Drinking, Tarvo_C_Key_trk_Drinking, "trk_Drinking"},
    {Tarvo_C_Entry_trk_LifeUpgrade, Tarvo_C_Key_trk_LifeUpgrade, "trk_LifeUpgrade"},
    {Tarvo_C_Entry_trk_ModelSetup, Tarvo_C_Key_trk_ModelSetup, "trk_ModelSetup"},
    {Tarvo_C_Entry_trk_VaultOverEnemy, Tarvo_C_Key_trk_VaultOverEnemy, "trk_VaultOverEnemy"},
    {Tarvo_C_Entry_trk_ColumnMount, Tarvo_C_Key_trk_ColumnMount, "trk_ColumnMount"},
    {Tarvo_C_Entry_trk_RopeSwing, Tarvo_C_Key_trk_RopeSwing, "trk_RopeSwing"},
    {Tarvo_C_Entry_trk_FinishingStrike, Tarvo_C_Key_trk_FinishingStrike, "trk_FinishingStrike"},
    {Tarvo_C_Entry_trk_LedgeLanding, Tarvo_C_Key_trk_LedgeLanding, "trk_LedgeLanding"},
    {Tarvo_C_Entry_trk_HurtRecover, Tarvo_C_Key_trk_HurtRecover, "trk_HurtRecover"},
    {Tarvo_C_Entry_trk_Crouch, Tarvo_C_Key_trk_Crouch, "trk_Crouch"},
    {Tarvo_C_Entry_trk_HoldAttack, Tarvo_C_Key_trk_HoldAttack, "trk_HoldAttack"},
    {Tarvo_C_Entry_trk_PipeArmed, Tarvo_C_Key_trk_PipeArmed, "trk_PipeArmed"},
    {Tarvo_C_Entry_trk_AnchoredMoveEnd, Tarvo_C_Key_trk_AnchoredMoveEnd, "trk_AnchoredMoveEnd"},
    {Tarvo_C_Entry_trk_HangAttack, Tarvo_C_Key_trk_HangAttack, "trk_HangAttack"},
    {Tarvo_C_Entry_trk_LedgeAttack, Tarvo_C_Key_trk_LedgeAttack, "trk_LedgeAttack"},
    {Tarvo_C_Entry_trk_BeamAttack, Tarvo_C_Key_trk_BeamAttack, "trk_BeamAttack"},
    {Tarvo_C_Entry_trk_JumpTargetScanDown, Tarvo_C_Key_trk_JumpTargetScanDown, "trk_JumpTargetScanDown"},
    {Tarvo_C_Entry_trk_AnchorToHeldObject, Tarvo_C_Key_trk_AnchorToHeldObject, "trk_AnchorToHeldObject"},
    {Tarvo_C_Entry_trk_DashAlong, Tarvo_C_Key_trk_DashAlong, "trk_DashAlong"},
    {Tarvo_C_Entry_trk_WallAttack, Tarvo_C_Key_trk_WallAttack, "trk_WallAttack"},
    {Tarvo_C_Entry_trk_TimeStrikeMode, Tarvo_C_Key_trk_TimeStrikeMode, "trk_TimeStrikeMode"},
    {Tarvo_C_Entry_trk_WalkToEnd, Tarvo_C_Key_trk_WalkToEnd, "trk_WalkToEnd"},
    {Tarvo_C_Entry_trk_RestoreAfterRewind, Tarvo_C_Key_trk_RestoreAfterRewind, "trk_RestoreAfterRewind"},
    {Tarvo_C_Entry_trk_ClearHeldObject, Tarvo_C_Key_trk_ClearHeldObject, "trk_ClearHeldObject"},
    {Tarvo_C_Entry_trk_DropMessages, Tarvo_C_Key_trk_DropMessages, "trk_DropMessages"},
    {Tarvo_C_Entry_WalkToTrigger_trk_NotifyWhenFree, Tarvo_C_Key_WalkToTrigger_trk_NotifyWhenFree, "WalkToTrigger->trk_NotifyWhenFree"},
    {Tarvo_C_Entry_WalkToTrigger_trk_WaitForPlayer, Tarvo_C_Key_WalkToTrigger_trk_WaitForPlayer, "WalkToTrigger->trk_WaitForPlayer"},
};

// ------------------------------------------------------ objects and models
constexpr uint32_t Tarvo_C_Obj_Hero = 0xCC000431u;  // the hero's object
// The model's key and the hero's object key above it are not interchangeable: one names the script
// model, the other the object that stands in the world. Pass the one that the lookup expects.
constexpr uint32_t Tarvo_C_Obj_Model = 0xCC000230u;  // the hero's script model
// This marker and the next have two uses each, the result of an edge search and an end of the held
// edge. A search that moves them while the hero hangs also moves the ends he holds by, so read or
// copy the ends first.
constexpr uint32_t Tarvo_C_Obj_MarkerD9 = 0xBB0000D9u;  // marker: best grabbable edge, end 0 of the held edge
constexpr uint32_t Tarvo_C_Obj_MarkerDA = 0xBB0000DAu;  // marker: best other edge, end 1 of the held edge
constexpr uint32_t Tarvo_C_Obj_MarkerDB = 0xBB0000DBu;  // marker: end 0 of the next edge
constexpr uint32_t Tarvo_C_Obj_MarkerDC = 0xBB0000DCu;  // marker: end 1 of the next edge
// One marker serves the hand point, the scan crossings and the targets. Its position is good only
// until the next of these uses, so do not keep it across a scan.
constexpr uint32_t Tarvo_C_Obj_MarkerDD = 0xBB0000DDu;  // marker: hand point, scan crossings and targets
constexpr uint32_t Tarvo_C_Obj_RayList = 0x330057FDu;  // object whose object list the rays use
constexpr uint32_t Tarvo_C_Obj_Accessory = 0x330005ECu;  // animated accessory on bone object 1
// Sits on the same bone object as the accessory above, so the two can be attached at once and each
// has to be shown or hidden by its own key.
constexpr uint32_t Tarvo_C_Obj_AccessoryB = 0x130033FDu;  // second accessory on bone object 1, shown with the attached-item level
constexpr uint32_t Tarvo_C_Obj_Holder = 0x3F000E2Fu;  // holder on bone 2
constexpr uint32_t Tarvo_C_Obj_SwordA = 0x057CC7FFu;  // sword 0, first weapon-zone object
// The four sword keys cannot be computed from the sword's index. Adding 1 to the key of sword 0
// gives 0x057CC800, which is the secondary weapon, and the keys of swords 1 to 3 are two apart.
// Choose among the named constants.
constexpr uint32_t Tarvo_C_Obj_SwordB = 0x3300089Eu;  // sword 1
constexpr uint32_t Tarvo_C_Obj_SwordC = 0x330008A0u;  // sword 2
constexpr uint32_t Tarvo_C_Obj_SwordD = 0x330008A2u;  // sword 3
constexpr uint32_t Tarvo_C_Obj_SecondWeapon = 0x057CC800u;  // secondary weapon
constexpr uint32_t Tarvo_C_Obj_WeaponZoneC = 0x33000A12u;  // third weapon-zone object, put on bone 5
constexpr uint32_t Tarvo_C_Obj_Overlay = 0x13006DD8u;  // overlay of the secondary weapon
constexpr uint32_t Tarvo_C_Obj_SecondWeaponPart = 0x2E010F40u;  // shown and hidden with the secondary weapon
constexpr uint32_t Tarvo_C_Obj_EffectVisual = 0x2E005825u;  // visual-flag object set at start
constexpr uint32_t Tarvo_C_Obj_StrikeMarker = 0x13006C13u;  // placed beyond the struck target
constexpr uint32_t Tarvo_C_Obj_StrikeTemplate = 0x057CCBB3u;  // template copied at each time strike
constexpr uint32_t Tarvo_C_Obj_HitEffect = 0x33000BAAu;  // hit-effect object
constexpr uint32_t Tarvo_C_Obj_EffectTemplate = 0x33000B95u;  // effect template
constexpr uint32_t Tarvo_C_Obj_Splash = 0x33000D47u;  // splash object
constexpr uint32_t Tarvo_C_Obj_Wake = 0x2E005B8Bu;  // wake on water
constexpr uint32_t Tarvo_C_Obj_Ripples = 0x2E005B8Du;  // ripples on water
// From here to the visual of event 269 the constants are keys of visual entries, in spite of the
// Obj in their names. Do not hand them to code that expects an object in the world.
constexpr uint32_t Tarvo_C_Obj_PoleFootstep = 0x2E004F22u;  // visual entry: pole footstep
constexpr uint32_t Tarvo_C_Obj_ObjectFootstep = 0x2E010ECFu;  // visual entry: footstep on an object
constexpr uint32_t Tarvo_C_Obj_WearVisual = 0x2E005B3Au;  // visual entry: equipment wear
constexpr uint32_t Tarvo_C_Obj_SwordOnGround53 = 0x2E004EFDu;  // visual entry: sword on ground element 53
constexpr uint32_t Tarvo_C_Obj_Event269Visual = 0x8700536Eu;  // visual entry of event 269
// A function's key, listed among the objects and without a row in the key table. A search of that
// table for 0x33000819 finds nothing, so code that turns the running function into a name must
// expect a miss during a cinematic.
constexpr uint32_t Tarvo_C_Obj_CinematicTrack = 0x33000819u;  // function run in track 2 during a cinematic
constexpr uint32_t Tarvo_C_Obj_Global = 0x4E000254u;  // Global: press times, stick per pad, particles
constexpr uint32_t Tarvo_C_Obj_GameState = 0xCC00008Eu;  // GameState: the global script instance
constexpr uint32_t Tarvo_C_Obj_ActorDirector = 0x08002717u;  // ActorDirector
constexpr uint32_t Tarvo_C_Obj_ActorManager = 0x080003B6u;  // Actor_Manager
constexpr uint32_t Tarvo_C_Obj_VcrManager = 0x0A000411u;  // VCR_Manager
constexpr uint32_t Tarvo_C_Obj_PadRumbleManager = 0x320031FAu;  // PadRumbleManager
constexpr uint32_t Tarvo_C_Obj_GameInterfaceManager = 0x0E00027Fu;  // GameInterfaceManager
constexpr uint32_t Tarvo_C_Obj_Menu = 0x0E0001F6u;  // menu object
constexpr uint32_t Tarvo_C_Obj_ObjectRegistry = 0xB60024A9u;  // ObjectRegistry
constexpr uint32_t Tarvo_C_Obj_Camera = 0xCC000403u;  // the camera
constexpr uint32_t Tarvo_C_Obj_EnemyBrainModel = 0x320007AFu;  // enemy brain model
// Data may use either of the two enemy brain keys, so a test for an enemy brain has to compare
// with both. Testing one alone would pass over enemies built on the other.
constexpr uint32_t Tarvo_C_Obj_EnemyBrainModelOld = 0x0800146Eu;  // enemy brain model, the other key data may use
constexpr uint32_t Tarvo_C_Obj_EnemyModelB = 0x32002A41u;  // model treated like an enemy brain by the strike search
constexpr uint32_t Tarvo_C_Obj_PushedModel = 0xB6002471u;  // model of the objects pushed away when touched
constexpr uint32_t Tarvo_C_Obj_SpecialModelA = 0x08001415u;  // model handled by the special-object touch
constexpr uint32_t Tarvo_C_Obj_SpecialModelB = 0x0A000691u;  // model handled by the special-object touch
constexpr uint32_t Tarvo_C_Obj_GrabModelA = 0x080015ABu;  // model the grab search treats specially
constexpr uint32_t Tarvo_C_Obj_GrabModelB = 0x32002572u;  // model the grab search treats specially
constexpr uint32_t Tarvo_C_Obj_SwingPoleModel = 0x33000F88u;  // swing-pole model
// The +4 is an offset in that model's own variable buffer. It has nothing to do with place 4 of
// the hero's buffer, and it holds only while that model keeps its layout.
constexpr uint32_t Tarvo_C_Obj_Model320000DC = 0x320000DCu;  // model whose variable +4 the hero reads
// heromove54: the sector manager the hero registers with.
constexpr uint32_t Tarvo_C_Obj_SectorManager = 0x080003E2u;
// clang-format on
