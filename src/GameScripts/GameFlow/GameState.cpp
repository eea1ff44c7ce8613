/*
 * Carries out map changes for the game state: the main track compares the current map with the
 * wanted one and, when they differ, prepares, waits a few runs and then switches. All progress
 * lives in the instance's variable block, so a change can span several runs of the track. A
 * second, independent track only resets one flag.
 */
#include "GameScripts/GameFlow/GameState.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"

namespace {

constexpr int32_t kChangeNow = 3;

// The running instance's words; null when its block is shorter than the
// game state's.
AI_Instance* Self() {
    AI_Instance* self = AI_gpst_CurrentInstance;
    return AI_b_InstanceHasBlock(self, GameState_gst_Layout.ul_BufferSize) ? self : nullptr;
}

using aivars::Int;

}  // namespace

// The references point into the instance's block, so assignments here last until the next run.
int32_t GameState_trk_Main() {
    AI_Instance* self = Self();
    if (!self) return AI_C_CodeCompiledEnd;
    int32_t& current = Int(self, GameState_mk_CurrentMap);
    int32_t& wanted = Int(self, GameState_mk_MapToLoad);
    int32_t& counter = Int(self, GameState_mi_MapChangeCounter);
    int32_t& movie = Int(self, GameState_mi_MapMovie);
    // A current map of 0 means none was entered yet; the first map then replaces whatever was
    // wanted.
    const bool first = current == 0;
    if (first) wanted = GameState_C_FirstMap;
    if (current != wanted) {
        if (wanted != GameState_C_FirstMap) AI_EvalFunc_GAMELoadingScreenStart_C();
        if (movie != -1) AI_EvalFunc_GAMEMovieSet_C(1, movie);
        // From a counter of 0, three runs raise it to 1, 2 and 3 and return, and the fourth
        // changes the map. The very first change skips this wait.
        if (!first && counter != kChangeNow) {
            ++counter;
            return AI_C_CodeCompiledEnd;
        }
        if (wanted == GameState_C_MenuMap) AI_EvalFunc_FACTClearAll_C();
        current = wanted;
        AI_EvalFunc_WORChange_C(static_cast<uint32_t>(wanted));
        AI_EvalFunc_WORActivate_C(0);
        if (Int(self, GameState_mk_CheckpointMap) != -1) Int(self, GameState_mi_RestoreDone) = 0;
        // Setting the movie back to -1 after starting it keeps it from playing again on the next
        // change.
        if (movie != -1) {
            AI_EvalFunc_GAMEVideoPlay_C(1, movie, 1, 0);
            movie = -1;
        }
        // The first change falls through to the end, while later ones hand back the reload
        // request's result.
        if (first) {
            counter = 0;
        } else {
            return AI_EvalFunc_WORRequestReload_C();
        }
    }
    // Follows a status query that always answers 0.
    Int(self, GameState_mi_StatusQuery) = 0;
    return AI_C_CodeCompiledEnd;
}

int32_t GameState_trk_ClearFlag() {
    if (AI_Instance* self = Self()) Int(self, GameState_mi_RewindManagerStarted) = 0;
    return AI_C_CodeCompiledEnd;
}
