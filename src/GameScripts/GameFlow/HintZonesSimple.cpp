/*
 * Each frame a zone's track calls a small wrapper that runs one shared function with that zone's
 * number. The function fetches the running zone's frame, clears counts for some zones, and decides
 * whether the hero's position matters this frame. It then either leaves or ends, or goes on to the
 * number's own case, which posts a hint, changes track or does nothing. What has to outlast a
 * frame lives in the zone's variables, the manager's variables or the shared counts; only the
 * camera reference cache is kept here.
 */
#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/HintManagerLayout.h"
#include "GameScripts/GameFlow/HintZones.h"
#include "GameScripts/GameFlow/HintZonesShared.h"
#include "GameScripts/AIvars.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

// The simple zones: one hint (or a choice of two or three) under one
// condition. Unless a zone says otherwise it leaves when the hero is not
// inside; some stay while he keeps doing a move, some end instead, a few
// never look at the volume.

namespace {

using hintzone::Frame;

// Key by which CameraHint finds the camera object.
constexpr uint32_t kCameraKey = 0xCC000403u;
constexpr int32_t kCameraHintWord = 0x44;

// Reads one word from the camera object's variables, resolving the object through a cache that
// lives across calls. The block check asks for 0x48 bytes, the end of the four-byte word at 0x44,
// so a shorter block is not read past its end. The fallback of 0 makes zone 20 choose its default
// hint.
int32_t CameraHint() {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_GameObject, kCameraKey}};
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = ~0u;
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* camera = AI_pst_GetInstance(AI_pst_LiveObject(cache.aul_Values[0]));
    return AI_b_InstanceHasBlock(camera, kCameraHintWord + 4) ? aivars::Int(camera, kCameraHintWord) : 0;
}

// The x part of the hero's sight vector. The vector starts zeroed, so without a hero the result is
// 0, which zones 49 and 67 both treat as "not positive" and answer with hint 57.
float SightX(const Frame& z) {
    MATH_tdst_Vector sight{};
    if (z.player) AI_EvalFunc_OBJSightGet_C(z.player, &sight);
    return sight.x;
}

// Without a hero this gives -1, which cannot equal the 379 that zone 22 waits for.
int32_t Action(const Frame& z) { return z.player ? AI_EvalFunc_ACTCurrentActionGet_C(z.player) : -1; }

// How a zone treats the volume this frame.
enum class Volume {
    // The default for a zone the second switch does not list, or whose listed condition does not
    // hold this frame.
    Leave,  // leaves when the hero is not inside
    Stay,   // stays whatever the volume says
    End,    // ends when the hero is not inside
};

// Runs one frame of the given zone in three passes: clear counts, test the volume, act. The order
// matters, because the volume test can return before the third pass. A number without a case in
// that last switch still gets the volume test but posts nothing.
int32_t RunSimple(int entry) {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    // Both lambdas ask the manager anew at each call, so a zone that uses neither pays for
    // neither. Without a manager they give 0.
    const auto g7 = [&] { return z.Ask(HintManager_fn_iGetMoveGroup7State); };
    const auto kind5 = [&] { return z.Ask(HintManager_fn_iGetPlayerMoveKind5); };
    constexpr int32_t t1 = HintZone_mt_Text1, t2 = HintZone_mt_Text2, t3 = HintZone_mt_Text3;

    // Counts these zones clear at the start of every frame.
    switch (entry) {
    // This comes before the volume test, so the count is cleared even in the frame in which the
    // zone leaves.
    case 24: case 25: case 26: case 27: hintzone::SetCount(0, 0); break;
    case 29: case 30: case 31: hintzone::SetCount(6, 0); break;
    default: break;
    }

    // Whether the volume is looked at this frame, and how.
    Volume volume = Volume::Leave;
    // Chosen afresh each frame: zone 34, for example, ignores the volume while the move kind is 1
    // and falls back to leaving as soon as it is not. Zone 71 works the other way round and looks
    // at the volume only while the kind is 2.
    switch (entry) {
    case 19: case 47: case 50: if (kind5() != 0) volume = Volume::Stay; break;
    case 21: if (z.Ask(HintManager_fn_bIsPlayerInMove1093)) volume = Volume::Stay; break;
    case 26: if (z.Ask(HintManager_fn_bIsPlayerInGroup8)) volume = Volume::Stay; break;
    case 32: if (kind5() == 2) volume = Volume::Stay; break;
    case 34: case 39: if (kind5() == 1) volume = Volume::Stay; break;
    case 56: if (g7() != 0) volume = Volume::Stay; break;
    case 58: if (z.Ask(HintManager_fn_bIsPlayerInMove1501)) volume = Volume::Stay; break;
    case 71: if (kind5() != 2) volume = Volume::Stay; break;
    case 35: case 62: case 64: case 70: volume = Volume::Stay; break;
    case 69: volume = Volume::End; break;
    default: break;
    }
    // With Stay the position is not tested at all. The early return keeps a zone that has just
    // left or ended from also posting a hint in the same frame.
    if (volume != Volume::Stay && !z.Inside()) {
        if (volume == Volume::End) z.End();
        else z.Leave();
        return AI_C_CodeCompiledEnd;
    }

    switch (entry) {
    case 17:
        // A latch: once hint 28 was the one requested in the previous frame, the state stays 1,
        // and no case here sets it back. From then on action 42 switches the zone to hint 29; in
        // other actions it still posts 28.
        if (z.LastRequested() == 28) z.Int(HintZone_mi_State) = 1;
        if (z.Int(HintZone_mi_State) != 0 && z.Ask(HintManager_fn_bIsPlayerInAction42)) z.Post(29, t2);
        else z.Post(28, t1);
        break;
    case 19: z.Post(30, t1); break;
    case 20:
        // Permission for hint 31 gates all three choices, so hints 8 and 9 are not posted either
        // while 31 is refused. A camera word other than 1 or 2 gives hint 31 itself.
        if (z.Can(31)) {
            const int32_t v = CameraHint();
            if (v == 1) z.Post(8, t2);
            else if (v == 2) z.Post(9, t3);
            else z.Post(31, t1);
        }
        break;
    case 21: if (z.Ask(HintManager_fn_bIsPlayerFlagSet) == 0) z.Post(32, t1); break;
    case 22:
        if (z.Ask(HintManager_fn_bIsPlayerUnhurt) == 0) z.Post(10, t1);
        // The state makes this happen once: action 379 takes one off count 10, which is not
        // lowered below zero here, and the zone ends in the same frame. Hint 10 may still have
        // been posted just before that.
        if (z.Int(HintZone_mi_State) == 0 && Action(z) == 379) {
            if (hintzone::Count(10) > 0) hintzone::LowerCount(10);
            z.Int(HintZone_mi_State) = 1;
        }
        if (z.Int(HintZone_mi_State) != 0) z.End();
        break;
    case 24: if (g7() == 0) z.Post(36, t1); break;
    case 25: if (g7() != 0 || z.Ask(HintManager_fn_bIsPlayerInGroup8)) z.Post(37, t1); break;
    case 26: if (z.Ask(HintManager_fn_bIsPlayerInGroup8)) z.Post(38, t1); break;
    case 27: if (g7() != 0) z.Post(39, t1); break;
    case 28: if (g7() != 0) z.Post(40, t1); break;
    case 29: if (!z.Ask(HintManager_fn_bIsPlayerInMove1091)) z.Post(41, t1); break;
    case 30: if (z.Ask(HintManager_fn_bIsPlayerInMove1091)) z.Post(42, t1); break;
    case 31: if (z.Ask(HintManager_fn_bIsPlayerInMove1091)) z.Post(43, t1); break;
    case 32: z.Post(44, t1); break;
    case 33: if (kind5() != 0) z.Post(45, t1); break;
    case 34: z.Post(46, t1); break;
    case 35:
        // Shown until it has been requested once, then off for good.
        if (z.LastRequested() == 50) {
            // The volume is ignored for this zone, so this is its way out. The break skips the
            // post, so the hint is not asked for again in the frame that switches the zone off.
            z.Int(HintZone_mb_On) = 0;
            z.Leave();
            break;
        }
        z.Post(50, t1);
        break;
    case 36: if (z.Ask(HintManager_fn_bIsPlayerInGroup8) || g7() != 0) z.Post(51, t1); break;
    case 38: if (z.Ask(HintManager_fn_bIsPlayerInMove1091)) z.Post(52, t1); break;
    case 39: z.Post(53, t1); break;
    case 40:
        // Being inside is not enough here: any nonzero group 7 state makes the zone leave. Zone 59
        // does the same.
        if (g7() != 0) z.Leave();
        else z.Post(54, t1);
        break;
    case 41: z.Post(55, t1); break;
    case 46: if (g7() != 0) z.Post(60, t1); break;
    case 47: z.Post(59, t1); break;
    case 48: if (g7() == 0) z.Post(56, t1); break;
    case 49:
        if (g7() != 0) {
            // A sight x of exactly 0 counts as the second case and gives hint 57. Zone 67 uses
            // that half of the test alone.
            if (SightX(z) > 0.0f) z.Post(58, t2);
            else z.Post(57, t1);
        }
        break;
    case 50: z.Post(61, t1); break;
    case 54:
        // The hint stops only when both counts have reached 2: with 2 and 1 it is still posted,
        // with 2 and 2 it is not. Without a manager the alert answers 0, so the counts are not
        // read.
        if (z.Ask(HintManager_fn_bIsCombatAlert) &&
            !(z.ManagerInt(HintManager_mi_Action523Count) >= 2 && z.ManagerInt(HintManager_mi_Action521Count) >= 2))
            z.Post(82, t1);
        break;
    case 55:
        if (z.Ask(HintManager_fn_bIsPlayerInAction382)) z.End();
        else z.Post(72, t1);
        break;
    case 56: if (g7() != 0) z.Post(87, t1); break;
    case 57: {
        // Asked once, because both branches need it. Hint 47 is the fallback when hint 1 is
        // refused or the hero's flag is set; with nothing ahead neither is posted.
        const bool ahead = z.Ask(HintManager_fn_bIsRegistryObjectAhead) != 0;
        if (z.Can(1) && z.Ask(HintManager_fn_bIsPlayerFlagSet) == 0 && ahead) z.Post(1, t1);
        else if (ahead) z.Post(47, t2);
        break;
    }
    case 58: z.Post(86, t1); break;
    case 59:
        if (g7() != 0) z.Leave();
        else z.Post(88, t1);
        break;
    case 60:
        // Here the move is a condition for remaining in the zone, while in zone 58 the same move
        // only lets the hero be outside the volume.
        if (!z.Ask(HintManager_fn_bIsPlayerInMove1501)) z.Leave();
        else z.Post(90, t1);
        break;
    case 61:
        if (!z.Ask(HintManager_fn_bIsPlayerInMove1092)) z.Leave();
        else z.Post(89, t1);
        break;
    case 62: {
        // The first call starts the timer. The hint is posted from 0.5 s up to but not including 8
        // s; outside that window the track runs without posting.
        const float t = z.Timer();
        if (t >= 0.5f && t < 8.0f) z.Post(70, t1);
        break;
    }
    case 64: {
        // Time alone drives this zone: hint 65 below 8 s, hint 66 from 8 s to just under 16 s,
        // then the end.
        const float t = z.Timer();
        if (t < 8.0f) z.Post(65, t1);
        else if (t < 16.0f) z.Post(66, t2);
        else z.End();
        break;
    }
    case 67: if (g7() != 0 && SightX(z) <= 0.0f) z.Post(57, t1); break;
    case 69: z.Post(48, t1); break;
    case 70: {
        // The timer is read before the count is tested, so it runs even while count 27 is zero.
        // The hint can appear from 7 s until the zone ends at 17 s, for as long as the count is
        // above zero.
        const float t = z.Timer();
        if (t >= 17.0f) {
            z.End();
            break;
        }
        if (hintzone::Count(27) > 0 && t >= 7.0f) z.Post(27, t1);
        break;
    }
    case 71: z.Post(73, t1); break;
    default: break;
    }
    return AI_C_CodeCompiledEnd;
}

}  // namespace

// Tracks take no arguments, so each wrapper fixes its zone number. The number must match the case
// labels in RunSimple, where all three switches use it.
int32_t HintZone_trk_Zone17() { return RunSimple(17); }
int32_t HintZone_trk_Zone19() { return RunSimple(19); }
int32_t HintZone_trk_Zone20() { return RunSimple(20); }
int32_t HintZone_trk_Zone21() { return RunSimple(21); }
int32_t HintZone_trk_Zone22() { return RunSimple(22); }
int32_t HintZone_trk_Zone24() { return RunSimple(24); }
int32_t HintZone_trk_Zone25() { return RunSimple(25); }
int32_t HintZone_trk_Zone26() { return RunSimple(26); }
int32_t HintZone_trk_Zone27() { return RunSimple(27); }
int32_t HintZone_trk_Zone28() { return RunSimple(28); }
int32_t HintZone_trk_Zone29() { return RunSimple(29); }
int32_t HintZone_trk_Zone30() { return RunSimple(30); }
int32_t HintZone_trk_Zone31() { return RunSimple(31); }
int32_t HintZone_trk_Zone32() { return RunSimple(32); }
int32_t HintZone_trk_Zone33() { return RunSimple(33); }
int32_t HintZone_trk_Zone34() { return RunSimple(34); }
int32_t HintZone_trk_Zone35() { return RunSimple(35); }
int32_t HintZone_trk_Zone36() { return RunSimple(36); }
int32_t HintZone_trk_Zone38() { return RunSimple(38); }
int32_t HintZone_trk_Zone39() { return RunSimple(39); }
int32_t HintZone_trk_Zone40() { return RunSimple(40); }
int32_t HintZone_trk_Zone41() { return RunSimple(41); }
int32_t HintZone_trk_Zone46() { return RunSimple(46); }
int32_t HintZone_trk_Zone47() { return RunSimple(47); }
int32_t HintZone_trk_Zone48() { return RunSimple(48); }
int32_t HintZone_trk_Zone49() { return RunSimple(49); }
int32_t HintZone_trk_Zone50() { return RunSimple(50); }
int32_t HintZone_trk_Zone54() { return RunSimple(54); }
int32_t HintZone_trk_Zone55() { return RunSimple(55); }
int32_t HintZone_trk_Zone56() { return RunSimple(56); }
int32_t HintZone_trk_Zone57() { return RunSimple(57); }
int32_t HintZone_trk_Zone58() { return RunSimple(58); }
int32_t HintZone_trk_Zone59() { return RunSimple(59); }
int32_t HintZone_trk_Zone60() { return RunSimple(60); }
int32_t HintZone_trk_Zone61() { return RunSimple(61); }
int32_t HintZone_trk_Zone62() { return RunSimple(62); }
int32_t HintZone_trk_Zone64() { return RunSimple(64); }
int32_t HintZone_trk_Zone67() { return RunSimple(67); }
int32_t HintZone_trk_Zone69() { return RunSimple(69); }
int32_t HintZone_trk_Zone70() { return RunSimple(70); }
int32_t HintZone_trk_Zone71() { return RunSimple(71); }
