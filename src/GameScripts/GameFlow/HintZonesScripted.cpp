// The scripted hint zones: small lessons with timers, counters, voice lines
// and the rewind recorder.

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/HintManagerLayout.h"
#include "GameScripts/GameFlow/HintZones.h"
#include "GameScripts/GameFlow/HintZonesShared.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using hintzone::Count;
using hintzone::Frame;
using hintzone::LowerCount;
using hintzone::SetCount;

constexpr uint32_t kDirectorKey = 0x08002717u;
constexpr uint32_t kEnemyModelKey = 0x320007AFu;
constexpr int32_t kRewindMap = 0x4D0006E2;
constexpr int32_t kHeroBank = 20101;
constexpr int32_t kCompanionBank = 110101;
constexpr int32_t kEnemyKindWord = 0x4d8;
constexpr int32_t kEnemyStateWord = 0x4d4;
// Offset of a game state word that Zone44 moves from 0 to 1; Zone63 takes note of a rewind only
// while it is 3.
constexpr int32_t kLessonsDoneWord = 0xb4;

enum RefId : int { kRefDirector, kRefActors, kRefGlobal, kRefEnemyModel, kRefCount };
// Kept in RefId order, since that enum indexes the cache.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kDirectorKey},
    {AI_REF_GameObject, Actor_Manager_C_ObjectKey},
    {AI_REF_GameObject, Global_C_ObjectKey},
    {AI_REF_Model, kEnemyModelKey},
};
static_assert(sizeof kRefs / sizeof kRefs[0] == kRefCount);
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

// Refreshes before it reads, so callers need no refresh of their own, but they must still test for
// null.
OBJ_tdst_GameObject* Obj(RefId r) {
    AI_ProcedureRefresh(g_cache, g_stamp);
    return AI_pst_LiveObject(g_cache.aul_Values[r]);
}

float Now() { return AI_EvalFunc_TIMEGet_C(); }

// Offsets into the zone's block, ready to pass to Frame::Post.
constexpr int32_t t1 = HintZone_mt_Text1, t2 = HintZone_mt_Text2, t3 = HintZone_mt_Text3, t4 = HintZone_mt_Text4;

// The active actors of group 1 of the actor registry.
int32_t ActorCount() {
    // Without a usable registry block the count is 0 and the loops over the actors do not run.
    AI_Instance* actors = AI_pst_GetInstance(Obj(kRefActors));
    if (!AI_b_InstanceHasBlock(actors, Actor_Manager_C_VarBufferSize)) return 0;
    return aivars::Elem<int32_t>(actors, Actor_Manager_mi_ActiveCount_Data, 1);
}
// Null stands, among other cases, for an index outside the slot table or an unusable registry; the
// loops skip it and go on.
OBJ_tdst_GameObject* Actor(int32_t i) {
    AI_Instance* actors = AI_pst_GetInstance(Obj(kRefActors));
    if (!AI_b_InstanceHasBlock(actors, Actor_Manager_C_VarBufferSize)) return nullptr;
    if (i < 0 || i >= Actor_Manager_C_SlotCount) return nullptr;
    const uint32_t ref = aivars::Elem2<uint32_t>(actors, Actor_Manager_mk_ActiveActors_Data,
                                                 Actor_Manager_C_SlotCount, i, 1);
    return AI_MainActorObject(ref);
}

bool GlobalBit(int32_t n) {
    // Starts as set: without the global object the bit reads 1, and Zone45 stays quiet because it
    // could not record that its line was spoken.
    int32_t set = 1;
    if (OBJ_tdst_GameObject* global = Obj(kRefGlobal)) Global_fn_bTestStateBit(global, &set, n);
    return set != 0;
}
void SetGlobalBit(int32_t n) {
    if (OBJ_tdst_GameObject* global = Obj(kRefGlobal)) Global_fn_SetStateBit(global, n, 1);
}

// The hero's target is an enemy of the given kind in the given state.
bool TargetIsCountedEnemy(const Frame& z) {
    const uint32_t ref = uint32_t(z.Hero(Tarvo_mo_TargetActor));
    OBJ_tdst_GameObject* target = ref ? AI_MainActorObject(ref) : nullptr;
    if (!target) return false;
    AI_Model* model = static_cast<AI_Model*>(plat::FromEngineAddress(g_cache.aul_Values[kRefEnemyModel]));
    if (!model || !AI_EvalFunc_AIModelIs_C(target, model)) return false;
    AI_Instance* enemy = AI_pst_GetInstance(target);
    // The kind word is the higher of the two, so a block of 0x4d8 + 4 = 0x4dc bytes also holds the
    // state word at 0x4d4.
    if (!AI_b_InstanceHasBlock(enemy, kEnemyKindWord + 4)) return false;
    // This stays true as long as the enemy remains in the state, so callers keep a flag of their
    // own to avoid lowering a count on each run.
    return aivars::Int(enemy, kEnemyKindWord) == 4 && aivars::Int(enemy, kEnemyStateWord) == 158;
}

bool Pressed(const Frame& z, int32_t button) { return AI_EvalFunc_INOButtonJustPressed_C(z.Pad(), button) != 0; }

}  // namespace

// Posts hint 33 until the manager has requested it once, then picks between 33, 34 and 35 by the
// hero's kind of move. FlagB marks that a run has already happened, FlagC that the hero was in
// kind 2 on the first run, and FlagA that he took up kind 2 during the lesson. Leaving the volume
// rearms the zone, which clears all of them.
int32_t HintZone_trk_Zone23() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    if (!z.Inside()) {
        z.Leave();
        return AI_C_CodeCompiledEnd;
    }
    // Latches: once hint 33 was last frame's request, the later hints stay open until the zone is
    // rearmed.
    if (z.LastRequested() == 33) z.Int(HintZone_mi_State) = 1;
    const int32_t k = z.Ask(HintManager_fn_iGetPlayerMoveKind5);
    // A hero who is in kind 2 on the first run sets FlagC, which keeps FlagA at 0. He has to pass
    // through kind 0 first, and the next kind 2 then counts.
    if (k == 2) {
        if (!z.Int(HintZone_mi_FlagB)) z.Int(HintZone_mi_FlagC) = 1;
        if (!z.Int(HintZone_mi_FlagC)) z.Int(HintZone_mi_FlagA) = 1;
    } else if (k == 0) {
        z.Int(HintZone_mi_FlagC) = 0;
    }
    // Must come after the test above, which uses 0 to recognise the first run.
    z.Int(HintZone_mi_FlagB) = 1;
    if (!z.Int(HintZone_mi_State)) {
        z.Post(33, t1);
    } else if (k == 1) {
        z.Post(34, t3);
    } else {
        MATH_tdst_Vector zone{}, hero{};
        AI_EvalFunc_OBJPosGet_C(z.me, &zone);
        if (z.player) AI_EvalFunc_OBJPosGet_C(z.player, &hero);
        // Hint 35 needs a hero more than 2.5 below the zone's position: with the zone at z 10, 7.4
        // qualifies and 7.5 does not. Clearing FlagA limits the post to one run, after which hint
        // 33 returns until kind 2 is seen again.
        if (z.Int(HintZone_mi_FlagA) && k == 0 && zone.z - 2.5f > hero.z) {
            z.Int(HintZone_mi_FlagA) = 0;
            z.Post(35, t2);
        } else {
            z.Post(33, t1);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Teaches rewinding with hints 11 and 12 and ends once both counts are 0. Here mi_State means that
// a rewind began while the hero had no life left, while FlagC holds the progress of the spoken
// lesson: 0 nothing said, 1 first line, 2 reminder, 3 button pressed, 4 finished.
int32_t HintZone_trk_Zone37() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    if (Count(11) == 0 && Count(12) == 0) {
        z.End();
        return AI_C_CodeCompiledEnd;
    }
    if (!z.Hero(Tarvo_mb_SwordDrawAllowed)) return AI_C_CodeCompiledEnd;
    int32_t& state = z.Int(HintZone_mi_FlagC);
    const bool rewinding = AI_EvalFunc_VCRIsRewinding_C() != 0;
    const bool pressed = Pressed(z, 4);
    const int32_t charges = z.Hero(Tarvo_mi_TimeCharges);
    // This branch returns early, so the spoken lesson below runs only for a living hero.
    if (z.Hero(Tarvo_mi_Life) < 1) {
        if (rewinding) {
            // Remembered until a later run finds the hero alive and the rewind over.
            z.Int(HintZone_mi_State) = 1;
            if (z.Float(HintZone_mf_Timer) == 0.0f) z.Float(HintZone_mf_Timer) = Now();
        } else if (charges > 0) {
            // With less than a hundredth of the recorder filled there is next to nothing to
            // rewind, so the hint is held back.
            if (AI_EvalFunc_VCRRecordedRatioGet_C() >= 0.01f) z.Post(11, t1);
        } else if (pressed) {
            z.Post(12, t2);
        }
        return AI_C_CodeCompiledEnd;
    }
    // A press counts only after the companion has spoken; in state 0 it leaves the lesson where it
    // is.
    if (pressed && (state == 1 || state == 2)) {
        state = 3;
        z.Float(HintZone_mf_Timer) = Now();
    }
    // The rewind that began at zero life is over and the hero lives again. The line is spoken only
    // while count 11 stands at 2.
    if (z.Int(HintZone_mi_State) && !rewinding) {
        if (Count(11) == 2) HintManager_Say(z.player, kHeroBank, 0, 0, 0, 0.1f);
        z.Int(HintZone_mi_State) = 0;
        z.Float(HintZone_mf_Timer) = 0.0f;
    }
    if (charges < 1 && pressed) {
        z.Post(12, t2);
        if (Count(12) == 3) {
            HintManager_Say(z.player, kHeroBank, 1, 0, 0, 0.1f);
            z.Int(HintZone_mi_FlagA) = 1;
        }
    }
    // The pointer is tested before it is read. A state of 4 fails the test, so the finished lesson
    // stays silent until the zone is rearmed.
    const int32_t* map = z.State(GameState_mk_CurrentMap);
    if (z.Hero(Tarvo_mi_Life) < 50 && state <= 3 && map && *map == kRewindMap &&
        z.Ask(HintManager_fn_bIsInCombat) != 0 && charges > 0) {
        OBJ_tdst_GameObject* companion = hintzone::Companion();
        if (!companion) return AI_C_CodeCompiledEnd;
        if (AI_EvalFunc_VCRRecordedRatioGet_C() >= 1.0f) {
            if (state == 0) {
                HintManager_Say(companion, kCompanionBank, 3, 0, 0, 0.1f);
                state = 1;
                z.Float(HintZone_mf_Timer2) = Now();
            } else if (state == 1 && z.Since(HintZone_mf_Timer2) >= 5.0f) {
                HintManager_Say(companion, kCompanionBank, 4, 0, 0, 0.1f);
                state = 2;
            }
        }
        // Runs from 10 seconds after the press, and only when no voice is queued, so the closing
        // exchange does not pile up behind other speech. A press at 103 allows it from 113.
        if (state == 3 && z.Since(HintZone_mf_Timer) >= 10.0f && AI_EvalFunc_SNDVoiceQueueIsEmpty_C()) {
            HintManager_Say(companion, kCompanionBank, 3, 0, 0, 0.1f);
            HintManager_Say(z.player, kCompanionBank, 5, 0, 0, 0.5f);
            HintManager_Say(companion, kCompanionBank, 6, 0, 0, 0.5f);
            state = 4;
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Asks for button 5 with hint 79 and follows with hint 80 while it is held. The zone ends when
// count 19 reaches 0 or after four counted releases, which FlagB adds up.
int32_t HintZone_trk_Zone42() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    const auto ends = [&] { return Count(19) == 0 || z.Int(HintZone_mi_FlagB) >= 4; };
    if (ends()) {
        z.End();
        return AI_C_CodeCompiledEnd;
    }
    // A negative count leaves the track current but idle; only exactly 0 ends it.
    if (Count(19) < 0) return AI_C_CodeCompiledEnd;
    const bool held = AI_EvalFunc_INOButtonDown_C(z.Pad(), 5) != 0;
    if (z.Ask(HintManager_fn_iGetPlayerStateB) < 2 && z.Ask(HintManager_fn_bIsPlayerFlagSet)) {
        if (z.Ask(HintManager_fn_bIsCombatAlert) || held) {
            if (!held) {
                // mi_State is 1 during the pause after a release. Hint 79 comes back once 5
                // seconds have passed, and that also reopens the counting of releases.
                if (!z.Int(HintZone_mi_State)) {
                    z.Post(79, t1);
                    z.Int(HintZone_mi_FlagA) = 1;
                } else if (z.Since(HintZone_mf_Timer) >= 5.0f) {
                    z.Post(79, t1);
                    z.Int(HintZone_mi_FlagA) = 1;
                    z.Int(HintZone_mi_State) = 0;
                }
            } else if (z.Int(HintZone_mi_FlagA)) {
                z.Post(80, t2);
            }
        }
        // Releases during the pause are not counted. With releases at 10, 12 and 16, the one at 12
        // is ignored, and the one at 16 counts if hint 79 has come back by then.
        if (AI_EvalFunc_INOButtonJustReleased_C(z.Pad(), 5) && !z.Int(HintZone_mi_State)) {
            z.Float(HintZone_mf_Timer) = Now();
            z.Int(HintZone_mi_State) = 1;
            ++z.Int(HintZone_mi_FlagB);
        }
    }
    // Serves while Zone53 has counted no action 521; Zone65 has the same test for a count of 1.
    // FlagC keeps this to one lowering per arming.
    if (z.ManagerInt(HintManager_mi_Action521Count) == 0 && !z.Int(HintZone_mi_FlagC) && TargetIsCountedEnemy(z)) {
        z.Int(HintZone_mi_FlagC) = 1;
        LowerCount(19);
    }
    // Tested again so that a count or a release reached in this run ends the zone at once.
    if (ends()) z.End();
    return AI_C_CodeCompiledEnd;
}

// Keeps hint 74 posted until 1.5 seconds after the hero leaves the volume or enters move 2501.
// Leaving sends the zone back to arming, while the move ends it.
int32_t HintZone_trk_Zone43() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    z.Post(74, t1);
    const bool move = z.Ask(HintManager_fn_bIsPlayerInMove2501) != 0;
    // The timer starts once and is not cancelled: a hero who steps out at 10.0 and returns at 10.5
    // still makes the zone leave at 11.5.
    if (!z.Inside() || move) {
        if (!z.Int(HintZone_mi_State)) {
            z.Float(HintZone_mf_Timer) = Now();
            z.Int(HintZone_mi_State) = 1;
        }
        // The move is tested first, so being outside during the move counts as the move.
        if (move) z.Int(HintZone_mi_FlagA) = 1;
        else z.Int(HintZone_mi_FlagB) = 1;
    }
    if (z.Int(HintZone_mi_State) && z.Since(HintZone_mf_Timer) >= 1.5f) {
        // If both were seen during the wait, leaving wins and the zone can be armed again.
        if (z.Int(HintZone_mi_FlagB)) {
            z.Int(HintZone_mi_FlagB) = 0;
            z.Leave();
        } else if (z.Int(HintZone_mi_FlagA)) {
            z.Int(HintZone_mi_FlagA) = 0;
            z.End();
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Posts hint 13 while some registered actor has attack value 2, and lowers count 13 each time the
// hero enters move 1144. The attack test depends on the combat alert; the counting does not.
int32_t HintZone_trk_Zone44() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    const int32_t n = ActorCount();
    if (n > 0 && z.Ask(HintManager_fn_bIsCombatAlert) && z.Hero(Tarvo_mb_SwordDrawAllowed)) {
        bool attacking = false;
        OBJ_tdst_GameObject* director = Obj(kRefDirector);
        // One attacker is enough, so the loop stops at the first. The slot limit guards against a
        // count larger than the table.
        for (int32_t i = 0; i < n && i < Actor_Manager_C_SlotCount && director && !attacking; ++i) {
            int32_t value = 0;
            if (OBJ_tdst_GameObject* actor = Actor(i)) ActorDirector_fn_iGetActorAttackValue(director, &value, actor);
            attacking = value == 2;
        }
        if (attacking) {
            z.Post(13, t1);
            // Seq0 is set again by a run without an attacker, so the companion speaks once per
            // wave of attacks rather than on each run.
            if (z.Int(HintZone_mb_Seq0)) {
                OBJ_tdst_GameObject* companion = hintzone::Companion();
                if (!companion) return AI_C_CodeCompiledEnd;
                int32_t& line = z.Int(HintZone_mi_Seq1);
                if (line >= 0 && line <= 2) HintManager_Say(companion, kCompanionBank, line, 0, 0, 0.1f);
                ++line;
                z.Int(HintZone_mb_Seq0) = 0;
            }
        } else {
            z.Int(HintZone_mb_Seq0) = 1;
        }
    }
    if (Count(13) > 0) {
        const int32_t dodge = z.Hero(Tarvo_mi_MoveId) == 1144 ? 1 : 0;
        // mi_State holds the previous run's answer, so a move that lasts many frames lowers the
        // count once.
        if (dodge && !z.Int(HintZone_mi_State)) {
            // Read before the lowering: a value of 1 means this is the last one needed. Starting
            // from 3, the third move takes the count to 0 and speaks, provided the game state word
            // is still 0.
            const int32_t before = Count(13);
            LowerCount(13);
            int32_t* done = z.State(kLessonsDoneWord);
            if (before == 1 && done && *done == 0) {
                HintManager_Say(z.player, kCompanionBank, 8, 0, 0, 1.0f);
                *done = 1;
            }
        }
        z.Int(HintZone_mi_State) = dodge;
    }
    return AI_C_CodeCompiledEnd;
}

// Lowers count 14 for events reported by the actor director and posts hints 77, 78 or 14 by the
// state of the actors. It ends on the run that finds the count used up.
int32_t HintZone_trk_Zone45() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    if (Count(14) <= 0) {
        z.End();
        return AI_C_CodeCompiledEnd;
    }
    OBJ_tdst_GameObject* director = Obj(kRefDirector);
    int32_t events = 0;
    if (director) ActorDirector_fn_iGetEventCounter(director, &events);
    // mi_State is the number of events already handled and catches up by one per run. With the
    // counter at 3 and 1 handled, two runs lower the count once each.
    if (events != z.Int(HintZone_mi_State)) {
        ++z.Int(HintZone_mi_State);
        LowerCount(14);
        // Tested only in a run that handles an event, so a busy voice queue at this moment skips
        // the line instead of delaying it. Global bit 19 keeps it from being spoken twice.
        if (Count(14) == 2 && AI_EvalFunc_SNDVoiceQueueIsEmpty_C() && !GlobalBit(19)) {
            HintManager_Say(z.me, 0, 0, 0xF00B0003u, 0, 0.1f);
            SetGlobalBit(19);
        }
    }
    const int32_t n = ActorCount();
    if (n > 0 && z.Ask(HintManager_fn_bIsCombatAlert) && z.Hero(Tarvo_mb_SwordDrawAllowed)) {
        bool enemy = false, stunned = false;
        // Unlike Zone44 this does not stop early, because both answers are wanted from the whole
        // group.
        for (int32_t i = 0; i < n && i < Actor_Manager_C_SlotCount && director; ++i) {
            OBJ_tdst_GameObject* actor = Actor(i);
            if (!actor) continue;
            int32_t value = 0, status = 0;
            ActorDirector_fn_iGetEnemyValue(director, &value, actor);
            ActorDirector_fn_iGetActorStatus(director, &status, actor);
            enemy = enemy || value != 0;
            stunned = stunned || status == 256;
        }
        // Hints 78 and 77 may both be posted in one run. Hint 14 is the fallback when no actor
        // gives either answer.
        if (stunned) z.Post(78, t3);
        if (enemy) z.Post(77, t2);
        if (!stunned && !enemy && z.Ask(HintManager_fn_iGetPlayerStateB) >= 2) z.Post(14, t1);
    }
    return AI_C_CodeCompiledEnd;
}

// Chooses hints 1, 2, 3 and 5 by whether the hero is in combat and whether his flag is set.
// Behaviour states 0, 3, 10 and 18 let it work without a combat alert.
int32_t HintZone_trk_Zone51() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    const int32_t group = z.Hero(Tarvo_mi_BehaviourState);
    const bool works = group == 0 || group == 3 || group == 10 || group == 18;
    if (!works && !z.Ask(HintManager_fn_bIsCombatAlert)) return AI_C_CodeCompiledEnd;
    const int32_t c = z.Ask(HintManager_fn_bIsInCombat);
    const int32_t o = z.Ask(HintManager_fn_bIsPlayerFlagSet);
    if (c == 0) {
        // After or between fights hint 3 needs mb_FightBegun, so it does not appear before a first
        // fight.
        if (o && z.ManagerInt(HintManager_mb_FightBegun)) z.Post(3, t3);
    } else if (o) {
        if (z.ManagerInt(HintManager_mb_Alternate)) {
            // A 16 second cycle shared by two hints: 7.9 posts hint 5, 8.0 posts hint 2, and at 16
            // the timer restarts so that hint 5 is due again.
            float t = z.Timer();
            if (t >= 16.0f) {
                z.Int(HintZone_mi_State) = 0;
                t = z.Timer();
            }
            if (t < 8.0f) z.Post(5, t4);
            else z.Post(2, t2);
        } else {
            z.Post(2, t2);
        }
    } else {
        z.Post(1, t1);
    }
    // Comes on top of the choice above, and takes its text from the manager's block instead of the
    // zone's.
    if (z.Can(4) && z.Ask(HintManager_fn_bIsPlayerInMoves1803To1806)) z.Post(4, HintManager_mt_Hint4, true);
    return AI_C_CodeCompiledEnd;
}

// Runs once: sets the manager's mb_BlockHints, uses up hints 1 to 3 and ends the zone.
int32_t HintZone_trk_Zone52() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    z.ManagerInt(HintManager_mb_BlockHints) = 1;
    for (const int32_t n : {1, 2, 3}) SetCount(n, 0);
    z.End();
    return AI_C_CodeCompiledEnd;
}

// Counts how often the hero enters actions 523 and 521 and shows hint 81 in bursts during combat
// alerts. At two entries in total the track stays current but does nothing more. The counts lie in
// the manager's block, so they survive rearming and can be read by Zone42 and Zone65.
int32_t HintZone_trk_Zone53() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    int32_t& n523 = z.ManagerInt(HintManager_mi_Action523Count);
    int32_t& n521 = z.ManagerInt(HintManager_mi_Action521Count);
    if (n523 + n521 >= 2) return AI_C_CodeCompiledEnd;
    const int32_t action = z.player ? AI_EvalFunc_ACTCurrentActionGet_C(z.player) : -1;
    int32_t& last523 = z.ManagerInt(HintManager_mb_Action523Last);
    // Counts the entry into the action, not its frames: the flag from the previous run must be 0.
    // It is updated afterwards, or no entry would be seen.
    if (action == 523 && !last523) ++n523;
    last523 = action == 523 ? 1 : 0;
    int32_t& last521 = z.ManagerInt(HintManager_mb_Action521Last);
    if (action == 521 && !last521) ++n521;
    last521 = action == 521 ? 1 : 0;
    // FlagA follows whether hint 81 was the last request. The timer is restarted when that begins,
    // so it measures from the first request and not from the first post.
    if (z.LastRequested() == 81) {
        if (!z.Int(HintZone_mi_FlagA)) z.Float(HintZone_mf_Timer) = Now();
        z.Int(HintZone_mi_FlagA) = 1;
    } else {
        z.Int(HintZone_mi_FlagA) = 0;
    }
    if (!z.Ask(HintManager_fn_bIsCombatAlert)) {
        z.Int(HintZone_mi_State) = 0;
        return AI_C_CodeCompiledEnd;
    }
    if (!z.Int(HintZone_mi_State)) {
        z.Int(HintZone_mi_State) = 1;
        // Set 20 seconds back so that the first hint comes 10 seconds into the alert instead of
        // 30. The next alert starts afresh because its end clears mi_State.
        z.Float(HintZone_mf_Timer) = Now() - 20.0f;
        z.Int(HintZone_mi_FlagA) = 0;
    }
    const float since = z.Since(HintZone_mf_Timer);
    // About 5 seconds on and 25 off. For an alert at 100 the hint is first posted at 110, stops at
    // about 115 and returns at about 140, if the manager requests it at once.
    if ((z.Int(HintZone_mi_FlagA) && since < 5.0f) || (!z.Int(HintZone_mi_FlagA) && since >= 30.0f)) z.Post(81, t1);
    return AI_C_CodeCompiledEnd;
}

// Posts hint 67 or 68, depending on count 20, within a window of 10 seconds. States 1 and 2 are
// the first and the later runs of a rewind, 3 and 4 the first and the later runs after it. Unlike
// in the other zones, mf_Timer holds a length of time here, summed from frame times, not a start
// time.
int32_t HintZone_trk_Zone63() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    if (Count(20) == 0) {
        z.End();
        return AI_C_CodeCompiledEnd;
    }
    int32_t& state = z.Int(HintZone_mi_State);
    float& total = z.Float(HintZone_mf_Timer);
    const float frame = AI_EvalFunc_TIMEFrameGet_C();
    const int32_t* done = z.State(kLessonsDoneWord);
    if (AI_EvalFunc_VCRIsRewinding_C() && done && *done == 3) {
        if (state == 0) {
            state = 1;
            total = frame;
        } else {
            // A new rewind inside the window also lands here, from state 3 or 4, so the time runs
            // on and the count is not raised again.
            state = 2;
            total += frame;
        }
    } else {
        if (state == 1 || state == 2) state = 3;
        else if (state == 3) state = 4;
        if (state >= 1 && state <= 4) total += frame;
    }
    // State 1 lasts one run, so each window raises the count once. From 1 it becomes 2, and the
    // test below then posts hint 67 instead of 68.
    if (state == 1 && Count(20) > 0) SetCount(20, Count(20) + 1);
    if (total < 10.0f) {
        if (Count(20) == 2) z.Post(67, t1);
        else if (Count(20) == 1) z.Post(68, t2);
    } else {
        // The sum stays at 10 or more, so nothing is posted until another rewind sets it back to
        // one frame.
        state = 0;
    }
    return AI_C_CodeCompiledEnd;
}

// Alternates hints 62 and 22 in a 16 second cycle during a combat alert, and adds hint 63 when the
// hero performs one of the moves 1601 to 1603. Count 22 is lowered outside that block, so it does
// not depend on the alert.
int32_t HintZone_trk_Zone65() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    if (z.Ask(HintManager_fn_bIsCombatAlert) && Count(22) > 0) {
        if (z.Can(4) && z.Ask(HintManager_fn_bIsPlayerInMoves1803To1806)) z.Post(4, HintManager_mt_Hint4, true);
        float t = z.Timer();
        if (t >= 16.0f) {
            z.Int(HintZone_mi_State) = 0;
            t = z.Timer();
        }
        if (t < 8.0f) {
            // Clearing FlagB in the first half gives the second half a new chance to react to the
            // move.
            z.Int(HintZone_mi_FlagB) = 0;
            z.Post(62, t3);
        } else if (z.Ask(HintManager_fn_bIsPlayerInMoves1601To1603)) {
            // Only the first run of the move sets Timer2, so a long move does not stretch hint 63.
            if (!z.Int(HintZone_mi_FlagB)) {
                z.Int(HintZone_mi_FlagB) = 1;
                z.Float(HintZone_mf_Timer2) = Now();
            }
        } else if (!z.Int(HintZone_mi_FlagB)) {
            z.Post(22, t1);
        }
        // A move at 9 seconds shows hint 63 until 10.2. FlagB stays set, so hint 22 keeps away
        // until the cycle restarts with hint 62 at 16.
        if (z.Int(HintZone_mi_FlagB) && z.Since(HintZone_mf_Timer2) < 1.2f) z.Post(63, t2);
    }
    // Takes over from Zone42 once Zone53 has counted one action 521.
    if (z.ManagerInt(HintManager_mi_Action521Count) == 1 && !z.Int(HintZone_mi_FlagA) && TargetIsCountedEnemy(z)) {
        z.Float(HintZone_mf_CountTime) = Now();
        z.Int(HintZone_mi_FlagA) = 1;
        LowerCount(22);
    }
    // Blocks a second lowering for 2.5 seconds, so one enemy staying in the counted state is not
    // counted on each run.
    if (z.Int(HintZone_mi_FlagA) && z.Since(HintZone_mf_CountTime) >= 2.5f) z.Int(HintZone_mi_FlagA) = 0;
    return AI_C_CodeCompiledEnd;
}

// Silences hints 1 to 4, 21 and 22 and shows hint 71 for the first 10 seconds of each 25 second
// round of combat. The zone ends when the fight is over or after three rounds, that is about 75
// seconds.
int32_t HintZone_trk_Zone66() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    for (const int32_t n : {1, 2, 3, 4, 21, 22}) SetCount(n, 0);
    if (z.Ask(HintManager_fn_bIsInCombat) != 0) {
        // Tells a fight that has ended from one that has not begun; without it the zone would end
        // on its first quiet run.
        z.Int(HintZone_mi_FlagB) = 1;
        const float t = z.Timer();
        if (t < 10.0f) {
            z.Post(71, t1);
        } else if (t >= 25.0f) {
            // FlagA counts the finished rounds, and clearing mi_State makes the next Timer call
            // start a new one.
            ++z.Int(HintZone_mi_FlagA);
            z.Int(HintZone_mi_State) = 0;
        }
    } else if (z.Int(HintZone_mi_FlagB)) {
        z.End();
        return AI_C_CodeCompiledEnd;
    }
    if (z.Int(HintZone_mi_FlagA) >= 3) z.End();
    return AI_C_CodeCompiledEnd;
}

// Teaches with hints 21 and 49 while the manager's mb_BlockHints is set and counts 1 to 5 are held
// at 0. Both are written on each run, so a change made elsewhere does not last while this track is
// current.
int32_t HintZone_trk_Zone68() {
    bool ok = false;
    const Frame z = hintzone::Begin(ok);
    if (!ok) return AI_C_CodeCompiledEnd;
    z.ManagerInt(HintManager_mb_BlockHints) = 1;
    for (const int32_t n : {1, 2, 3, 4, 5}) SetCount(n, 0);
    const int32_t flag = z.Hero(Tarvo_mb_WallingFinisherHit);
    // FlagA makes one hit lower count 21 once, however long the hero's flag stays 1. This stands
    // before the alert test, so a hit also counts outside an alert.
    if (flag == 1 && !z.Int(HintZone_mi_FlagA)) {
        z.Int(HintZone_mi_FlagA) = 1;
        LowerCount(21);
    } else if (flag == 0) {
        z.Int(HintZone_mi_FlagA) = 0;
    }
    if (!z.Ask(HintManager_fn_bIsCombatAlert) || Count(21) <= 0) return AI_C_CodeCompiledEnd;
    const float t = z.Timer();
    if (z.Ask(HintManager_fn_bIsPlayerInMoves1601To1603)) {
        if (!z.Int(HintZone_mi_FlagC)) {
            z.Int(HintZone_mi_FlagC) = 1;
            z.Float(HintZone_mf_Timer2) = Now();
        }
    } else if (t < 10.0f && !z.Int(HintZone_mi_FlagB) && !z.Int(HintZone_mi_FlagC)) {
        z.Post(21, t1);
    }
    // With a round starting at 100 and the move at 104, hint 21 runs until 104, hint 49 until
    // 105.2, and then nothing is posted until the round ends at 125.
    if (z.Int(HintZone_mi_FlagC) && z.Since(HintZone_mf_Timer2) < 1.2f) {
        z.Post(49, t2);
        z.Int(HintZone_mi_FlagB) = 1;
    }
    // All three are cleared together; a flag left set would keep hint 21 out of the next round.
    if (t >= 25.0f) {
        z.Int(HintZone_mi_State) = 0;
        z.Int(HintZone_mi_FlagB) = 0;
        z.Int(HintZone_mi_FlagC) = 0;
    }
    return AI_C_CodeCompiledEnd;
}

// Zone17 and Zone19 to Zone71 make 1 + 53 = 54 entries; there is no Zone18. An entry left out
// would still compile and leave a key of 0 at the end.
const uint32_t HintZone_gaul_TrackKeys[54] = {
    HintZone_C_Key_trk_Zone17,
    HintZone_C_Key_trk_Zone19,
    HintZone_C_Key_trk_Zone20,
    HintZone_C_Key_trk_Zone21,
    HintZone_C_Key_trk_Zone22,
    HintZone_C_Key_trk_Zone23,
    HintZone_C_Key_trk_Zone24,
    HintZone_C_Key_trk_Zone25,
    HintZone_C_Key_trk_Zone26,
    HintZone_C_Key_trk_Zone27,
    HintZone_C_Key_trk_Zone28,
    HintZone_C_Key_trk_Zone29,
    HintZone_C_Key_trk_Zone30,
    HintZone_C_Key_trk_Zone31,
    HintZone_C_Key_trk_Zone32,
    HintZone_C_Key_trk_Zone33,
    HintZone_C_Key_trk_Zone34,
    HintZone_C_Key_trk_Zone35,
    HintZone_C_Key_trk_Zone36,
    HintZone_C_Key_trk_Zone37,
    HintZone_C_Key_trk_Zone38,
    HintZone_C_Key_trk_Zone39,
    HintZone_C_Key_trk_Zone40,
    HintZone_C_Key_trk_Zone41,
    HintZone_C_Key_trk_Zone42,
    HintZone_C_Key_trk_Zone43,
    HintZone_C_Key_trk_Zone44,
    HintZone_C_Key_trk_Zone45,
    HintZone_C_Key_trk_Zone46,
    HintZone_C_Key_trk_Zone47,
    HintZone_C_Key_trk_Zone48,
    HintZone_C_Key_trk_Zone49,
    HintZone_C_Key_trk_Zone50,
    HintZone_C_Key_trk_Zone51,
    HintZone_C_Key_trk_Zone52,
    HintZone_C_Key_trk_Zone53,
    HintZone_C_Key_trk_Zone54,
    HintZone_C_Key_trk_Zone55,
    HintZone_C_Key_trk_Zone56,
    HintZone_C_Key_trk_Zone57,
    HintZone_C_Key_trk_Zone58,
    HintZone_C_Key_trk_Zone59,
    HintZone_C_Key_trk_Zone60,
    HintZone_C_Key_trk_Zone61,
    HintZone_C_Key_trk_Zone62,
    HintZone_C_Key_trk_Zone63,
    HintZone_C_Key_trk_Zone64,
    HintZone_C_Key_trk_Zone65,
    HintZone_C_Key_trk_Zone66,
    HintZone_C_Key_trk_Zone67,
    HintZone_C_Key_trk_Zone68,
    HintZone_C_Key_trk_Zone69,
    HintZone_C_Key_trk_Zone70,
    HintZone_C_Key_trk_Zone71,
};
