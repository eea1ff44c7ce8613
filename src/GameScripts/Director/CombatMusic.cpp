/*
 * Decides when the fight music starts and ends, keeping the music's state in the director object's
 * variable block. The update works from the running flag: with no music it tests the conditions
 * for a start, and with music playing it looks at an end request, then at the hold, then at the
 * calm timer. Each way of ending plays its own music state and then clears the same variables. The
 * resync track compares the running flag with a second, saved flag and plays the state that brings
 * the two together.
 */
#include "GameScripts/Director/CombatMusic.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirectorAccess.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

using namespace actordirector;

void (*ActorDirector_gpfn_MusicStateWatch)(int32_t state) = nullptr;

namespace {

// The calm must last this long, and the fight music at least this long.
constexpr float kQuiet = 10.0f;
// A cell where the hero is out of the fight (both bits) keeps the music calm.
constexpr int32_t kNoFightCell = 0x18;

enum : int { kGlobal, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, Global_C_ObjectKey},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

void Play(int32_t state) {
    AI_EvalFunc_SNDMusicStatePlay_C(state);
    if (ActorDirector_gpfn_MusicStateWatch) ActorDirector_gpfn_MusicStateWatch(state);
}

// Without a live global object no cinematic counts as running.
bool CinematicRuns() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    OBJ_tdst_GameObject* global = Live(g_refs.aul_Values[kGlobal]);
    if (!global) return false;
    int32_t running = 0;
    Global_fn_bIsCinematicRunning(global, &running);
    return running != 0;
}

// What every end of the music clears.
void Ended(const Vars& d) {
    d.I(ActorDirector_mi_MusicRunning) = 0;
    d.I(ActorDirector_mi_MusicFlag) = 0;
    d.I(ActorDirector_mi_MusicHold) = 0;
    d.I(ActorDirector_mi_MusicEndRequest) = 0;
    d.I(ActorDirector_mi_MusicCleared) = 0;
    // Zero means that no calm is being timed; the update tests for exactly this value.
    d.F(ActorDirector_mf_CalmStart) = 0.0f;
}

bool Running(const Vars& d) { return d.I(ActorDirector_mi_MusicRunning) != 0; }

bool AnyEngaged(OBJ_tdst_GameObject* director) {
    int32_t engaged = 0;
    ActorDirector_fn_bAnyEnemyEngaged(director, &engaged);
    return engaged != 0;
}

}  // namespace

// Does nothing while music runs, so a second call does not push the start time forward. Clearing
// the end request means that one made before the start does not end the new music.
void ActorDirector_fn_StartCombatMusic(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d || Running(d)) return;
    Play(CombatMusic_C_Fight);
    d.I(ActorDirector_mi_MusicRunning) = 1;
    // Set and cleared together with the running flag; the resync track acts on a difference
    // between the two.
    d.I(ActorDirector_mi_MusicFlag) = 1;
    d.F(ActorDirector_mf_MusicStart) = AI_EvalFunc_TIMEGet_C();
    d.F(ActorDirector_mf_CalmStart) = 0.0f;
    d.I(ActorDirector_mi_MusicHold) = 0;
    d.I(ActorDirector_mi_MusicEndRequest) = 0;
}

void ActorDirector_fn_StopCombatMusic(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d || !Running(d)) return;
    Play(CombatMusic_C_Calm);
    Ended(d);
}

// The state played here also blocks a restart: the update starts no fight music while the sound
// system still reports CombatMusic_C_EndOnRequest.
void ActorDirector_fn_EndCombatMusicOnRequest(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d || !Running(d) || d.I(ActorDirector_mi_MusicEndRequest) == 0) return;
    Play(CombatMusic_C_EndOnRequest);
    Ended(d);
}

void ActorDirector_fn_RequestCombatMusicEnd(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    if (const Vars d(director); d) d.I(ActorDirector_mi_MusicEndRequest) = 1;
}

void ActorDirector_fn_bEndCombatMusic(OBJ_tdst_GameObject* director, int32_t* out) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    // While the hold is set the update skips the calm timer. Music that is not held is left
    // playing, and *out stays 0.
    if (!d || !Running(d) || d.I(ActorDirector_mi_MusicHold) == 0) return;
    Play(CombatMusic_C_EndForMenu);
    Ended(d);
    *out = 1;
}

void ActorDirector_fn_bAnyEnemyEngaged(OBJ_tdst_GameObject* director, int32_t* out) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (!d) return;
    for (int32_t i = 0; i < ActorDirector_C_Enemies; ++i) {
        OBJ_tdst_GameObject* enemy = Live(d.Enemy(i));
        if (!IsActive(enemy)) continue;
        int32_t answer = 0;
        switch (ActorDirector_ModelOf(enemy)) {
        case ActorModel::Brain: EnemyBrain_fn_bWantsCombatMusic(enemy, &answer); break;
        case ActorModel::Bird: DrellBird_fn_bWantsCombatMusic(enemy, &answer); break;
        default: continue;
        }
        // The walk ends at the first enemy that answers, so *out is that enemy's own nonzero
        // value.
        if (answer != 0) {
            *out = answer;
            return;
        }
    }
}

void ActorDirector_fn_UpdateCombatMusic(OBJ_tdst_GameObject* director) {
    AI_ProcedureContext context(director);
    const Vars d(director);
    if (!d) return;
    if (!Running(d)) {
        OBJ_tdst_GameObject* hero = Hero();
        int32_t available = 0;
        if (hero) Tarvo_fn_bIsAvailable(hero, &available);
        // AnyEngaged walks the enemy list, so it stands last and runs only when the other tests
        // have passed.
        if (available && d.I(ActorDirector_mi_FightCount) > 0 &&
            AI_EvalFunc_SNDMusicStateGet_C() != CombatMusic_C_EndOnRequest &&
            (d.CellValue(0) & kNoFightCell) != kNoFightCell && !CinematicRuns() && AnyEngaged(director))
            ActorDirector_fn_StartCombatMusic(director);
        return;
    }
    // Tested before the hold, so a request ends held music too.
    if (d.I(ActorDirector_mi_MusicEndRequest) != 0) {
        ActorDirector_fn_EndCombatMusicOnRequest(director);
        return;
    }
    if (d.I(ActorDirector_mi_MusicHold) != 0) return;
    // An engaged enemy does not count while the fight count is 0. A fight sets the timer back to
    // 0, so the quiet time must be unbroken.
    if (AnyEngaged(director) && d.I(ActorDirector_mi_FightCount) != 0) {
        d.F(ActorDirector_mf_CalmStart) = 0.0f;
        return;
    }
    float& calm = d.F(ActorDirector_mf_CalmStart);
    // A cinematic moves the start of the calm on by each frame's time, so its length does not
    // count: a calm begun at 100 with a 4 second cinematic in it is over at about 114, not 110.
    if (calm == 0.0f) {
        calm = AI_EvalFunc_TIMEGet_C();
    } else if (CinematicRuns()) {
        calm += AI_EvalFunc_TIMEFrameGet_C();
    }
    if (AI_EvalFunc_TIMEElapsed_C(calm, kQuiet) && AI_EvalFunc_TIMEElapsed_C(d.F(ActorDirector_mf_MusicStart), kQuiet))
        ActorDirector_fn_StopCombatMusic(director);
}

int32_t ActorDirector_trk_Resync() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    const Vars d(me);
    if (!d) return AI_C_CodeCompiledEnd;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        for (int32_t s = 0; s < ActorDirector_C_Slots; ++s) {
            d.Score(s, t) = 0;
            d.Ready(s, t) = 0;
            d.ReadyTime(s, t) = 0.0f;
        }
    }
    d.I(ActorDirector_mi_Refresh) = 1;
    const int32_t saved = d.I(ActorDirector_mi_MusicFlag);
    if (d.I(ActorDirector_mi_MusicRunning) != saved) {
        // Running(d) still gives the old value here: running 1 with saved 0 plays calm, running 0
        // with saved 1 plays fight. The flag must be overwritten after this choice, or the
        // opposite state would play.
        Play(Running(d) ? CombatMusic_C_Calm : CombatMusic_C_Fight);
        d.I(ActorDirector_mi_MusicHold) = 0;
        d.I(ActorDirector_mi_MusicEndRequest) = 0;
        d.I(ActorDirector_mi_MusicCleared) = 0;
        d.I(ActorDirector_mi_MusicRunning) = saved;
    }
    return AI_C_CodeCompiledEnd;
}
