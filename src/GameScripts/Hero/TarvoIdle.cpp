/*
 * Plays the hero's idle animations from a table of sequences, and random actions on his accessory
 * object from two smaller tables. The two table-filling functions copy the constants into the
 * hero's variables, and the rest read only those copies, so they have to run first.
 * Tarvo_fn_UpdateIdleSequence is meant to be called repeatedly: each time an animation ends it
 * counts a loop, then repeats the step or moves on. The sequence, step, loop count and start time
 * it works with are the ones the select and restart functions set.
 */
#include "GameScripts/Hero/TarvoIdle.h"

#include "GameScripts/Hero/TarvoTransitionSupport.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"

namespace {

enum Ref { kAccessory, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Accessory},
};
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// False without a current instance. Callers open their procedure context first and return on
// false, before any variable is touched.
bool Enter() {
    AI_ProcedureRefresh(g_cache, g_stamp);
    return AI_gpst_CurrentInstance != nullptr;
}

constexpr int32_t kForced = int32_t(0x80000000u);

// ------------------------------------------------------------------ idle
constexpr int kSequences = 11, kSteps = 13;
// Actions and loops are parallel: step s plays actions[s] for loops[s] rounds. The longest row has
// twelve actions and its -1, which fills all 13 cells, so a longer one needs a larger kSteps.
struct IdleSequence {
    int32_t actions[kSteps];  // ends with -1
    int32_t loops[kSteps];    // 0 past the listed counts
    // The step to go on from after the -1. Sequence 1 has 3 here, so after one full pass it
    // repeats only its last action, 24.
    int32_t loop_back;
};
// Steps past the -1 are never reached; their cells stay -1.
constexpr IdleSequence kIdle[kSequences] = {
    {{1, -1}, {1}, 0},
    {{1, 24, 1, 24, -1}, {1, 2, 3, 3}, 3},
    {{1, 24, -1}, {1, 2}, 0},
    {{1, 24, 38, 37, -1}, {1, 2, 1, 0}, 0},
    {{1, 24, 25, 38, 37, -1}, {2, 1, 1, 1, 1}, 0},
    {{1, 25, 38, 37, -1}, {3, 1, 1, 1, 1}, 0},
    {{1, 25, 28, 26, 27, 33, 32, 36, 37, -1}, {3, 1, 1, 1, 1, 1, 2, 1, 1, 1}, 0},
    {{1, 25, 28, 26, 27, 33, 34, 35, 36, 37, -1}, {2, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
    {{1, 25, 28, 26, 31, 27, 35, 33, 32, 36, 37, -1}, {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
    {{1, 25, 28, 26, 30, 35, 31, 27, 34, 27, 36, 37, -1}, {1, 1, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1}, 0},
    {{1, 26, 27, 31, 27, 34, 30, 27, -1}, {1, 1, 2, 1, 3, 1, 1, 5}, 3},
};

// Takes the step first and the sequence second, the reverse of kIdle[q].actions[s].
int32_t& IdleAction(int32_t step, int32_t sequence) {
    return Elem2<int32_t>(Tarvo_mai_IdleActions_Data, kSteps, step, sequence);
}
int32_t& IdleLoops(int32_t step, int32_t sequence) {
    return Elem2<int32_t>(Tarvo_mai_IdleLoopCounts_Data, kSteps, step, sequence);
}

void ClearIdleCounters() {
    Var<int32_t>(Tarvo_mi_IdleStage) = 0;
    Var<int32_t>(Tarvo_mi_IdleLoopCount) = 0;
    Var<int32_t>(Tarvo_mb_IdleFlag) = 0;
}

// Whether any of the six wear marks is above 50.
bool WornEquipment() {
    for (int i = 0; i < 6; ++i)
        if (Elem<float>(Tarvo_af_EquipmentWear_Data, i) > 50.0f) return true;
    return false;
}

// ------------------------------------------------------------------ accessory
constexpr int kRowsA = 4, kColumnsA = 9, kRowsB = 3, kColumnsB = 5;
// Written column by column, while CellA takes the row first. A -2 marks an empty cell that DrawRow
// must not choose.
constexpr int32_t kTableA[kColumnsA][kRowsA] = {
    {0, 1, 2, 3},   {4, 5, 3, -2},   {4, 5, -2, -2},   {17, 13, 21, -2}, {17, 21, -2, -2},
    {4, 6, -2, -2}, {6, 7, -2, -2},  {16, 3, -2, -2},  {20, -2, -2, -2},
};
constexpr int32_t kTableB[kColumnsB][kRowsB] = {
    {5, -2, -2}, {7, 8, -2}, {13, 4, -2}, {11, -2, -2}, {11, 5, 18},
};

int32_t& CellA(int32_t row, int32_t column) { return Elem2<int32_t>(Tarvo_mai_AccessoryTableA_Data, kRowsA, row, column); }
int32_t& CellB(int32_t row, int32_t column) { return Elem2<int32_t>(Tarvo_mai_AccessoryTableB_Data, kRowsB, row, column); }

// A random row of the column whose cell holds an action, drawn as the game
// always drew it (rows until one is not empty); -1 when the column is
// outside the table or holds no action, so that the draw always ends.
template <typename Cell>
int32_t DrawRow(Cell cell, int32_t rows, int32_t columns, int32_t column) {
    if (column < 0 || column >= columns) return -1;
    bool any = false;
    for (int32_t r = 0; r < rows; ++r) any = any || cell(r, column) != -2;
    if (!any) return -1;
    for (;;) {
        const int32_t r = AI_EvalFunc_MATHRandInt_C(0, rows);
        // In column 4 of table A, {17, 21, -2, -2}, a draw of row 2 or 3 is thrown back until row
        // 0 or 1 comes. The range test keeps a draw equal to rows from reading past the column.
        if (r >= 0 && r < rows && cell(r, column) != -2) return r;
    }
}

}  // namespace

void Tarvo_fn_InitIdleSequences(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    for (int32_t q = 0; q < kSequences; ++q) {
        bool ended = false;
        for (int32_t s = 0; s < kSteps; ++s) {
            // The unlisted cells of a kIdle row are 0, so from the first -1 on -1 is written
            // instead. Row 0 becomes 1 followed by twelve times -1.
            IdleAction(s, q) = ended ? -1 : kIdle[q].actions[s];
            IdleLoops(s, q) = kIdle[q].loops[s];
            ended = ended || kIdle[q].actions[s] == -1;
        }
        Elem<int32_t>(Tarvo_mai_IdleLoopBack_Data, q) = kIdle[q].loop_back;
    }
}

void Tarvo_fn_SelectIdleSequence(OBJ_tdst_GameObject* hero, int32_t sequence) {
    AI_ProcedureContext context(hero);
    // Sequence 0 cannot be chosen here; the update falls back to it when the stored number is
    // outside the table.
    if (!Enter() || sequence < 1 || sequence > 10) return;
    Var<int32_t>(Tarvo_mi_IdleSequence) = sequence;
    ClearIdleCounters();
}

// Keeps the chosen sequence but starts it again from step 0, and stamps the start time, which
// selecting a sequence does not do.
void Tarvo_fn_RestartIdleSequence(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    ClearIdleCounters();
    Var<float>(Tarvo_mf_IdleStartTime) = Now();
}

void Tarvo_fn_UpdateIdleSequence(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    const int32_t current = Var<int32_t>(Tarvo_mi_CurrentAction);
    float& start = Var<float>(Tarvo_mf_IdleStartTime);
    float& wait = Var<float>(Tarvo_mf_IdleDelay);
    // Action 1 is never held back by the delay. During another action nothing happens until the
    // delay has run out.
    if (current != 1 && !AI_EvalFunc_TIMEElapsed_C(start, wait)) return;

    if (current == 2) {
        wait = 16.0f;
        AI_EvalFunc_ACTActionSetWithTransition_C(hero, 1 | kForced, 23, 16, 12);
        return;
    }
    // Action 37 is replayed through transition 39 or 40 after a new random delay; a draw of 3
    // gives 4 * 3 + 4 = 16. The return comes before the step logic, so the sequence does not
    // advance while 37 is the current action.
    if (current == 37) {
        start = Now();
        wait = 4.0f * float(AI_EvalFunc_MATHRandInt_C(1, 7)) + 4.0f;
        const int32_t transition = AI_EvalFunc_MATHRandInt_C(0, 2) ? 39 : 40;
        AI_EvalFunc_ACTActionSetWithTransition_C(hero, 37 | kForced, transition, 16, 12);
        return;
    }
    // From here on the code runs once an animation has ended, which makes each pass one finished
    // loop.
    if (!AI_EvalFunc_ANILayerEndFlagGet_C(hero)) return;

    // A sequence outside the table plays the plain wait.
    int32_t sequence = Var<int32_t>(Tarvo_mi_IdleSequence);
    if (sequence < 0 || sequence >= kSequences) sequence = 0;
    int32_t& step = Var<int32_t>(Tarvo_mi_IdleStage);
    int32_t& loops = Var<int32_t>(Tarvo_mi_IdleLoopCount);
    if (step < 0 || step >= kSteps) step = 0;

    ++loops;
    // In sequence 2, action 24 has a count of 2: its first end leaves loops at 1 and plays it
    // again, its second moves on. A count of 0 acts like 1, since loops is raised before the test.
    if (loops >= IdleLoops(step, sequence)) {
        loops = 0;
        const int32_t old_step = step++;
        int32_t& first_pass = Var<int32_t>(Tarvo_mb_IdleFlag);
        // The flag is 0 only until the first step has finished, and selecting or restarting clears
        // it, so the life test is made once per run of the sequence.
        if (!first_pass && old_step == 0) {
            first_pass = 1;
            // A wounded hero goes straight to the tired step.
            if (Var<int32_t>(Tarvo_mi_Life) < 25) {
                step = 2;
                AI_EvalFunc_ACTActionSet_C(hero, 29);
                return;
            }
        }
        const bool alternative = Var<int32_t>(Tarvo_mb_AltStance) != 0;
        // Action 25 needs worn equipment and no alternative stance, 28 needs the stance. The order
        // lets one skip lead to the next test: in sequence 6, without stance or wear, both are
        // passed over and 26 plays; with the stance only 25 is. Each line checks the step again
        // because a skip may run past the table.
        if (step < kSteps && IdleAction(step, sequence) == 25 && (alternative || !WornEquipment())) ++step;
        if (step < kSteps && IdleAction(step, sequence) == 28 && !alternative) ++step;
        if (step < kSteps && IdleAction(step, sequence) == 37) {
            start = Now();
            wait = 10.0f;
        }
        if (step >= kSteps || IdleAction(step, sequence) == -1) {
            step = Elem<int32_t>(Tarvo_mai_IdleLoopBack_Data, sequence);
            if (step < 0 || step >= kSteps) step = 0;
        }
    }
    // While loops remain this sets the action that has just ended, hence the force bit.
    AI_EvalFunc_ACTActionSet_C(hero, IdleAction(step, sequence) | kForced);
    if (sequence == 1) {
        // Sequence 1 slows as it goes: 15 at step 0, 10 at steps 1 and 2, then 5, where its loop
        // back to step 3 keeps it.
        AI_EvalFunc_ANILayerFrequencySet_C(hero, 0, step == 0 ? 15.0f : step <= 2 ? 10.0f : 5.0f);
    }
}

void Tarvo_fn_InitWaitActionTables(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    for (int32_t c = 0; c < kColumnsA; ++c)
        for (int32_t r = 0; r < kRowsA; ++r) CellA(r, c) = kTableA[c][r];
    for (int32_t c = 0; c < kColumnsB; ++c)
        for (int32_t r = 0; r < kRowsB; ++r) CellB(r, c) = kTableB[c][r];
}

// With play at 0 only the column and value are stored. A column outside the table is stored too,
// but then nothing is drawn or played.
void Tarvo_fn_PlayAccessoryActionA(OBJ_tdst_GameObject* hero, int32_t column, int32_t play, float value) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    Var<int32_t>(Tarvo_mi_AccessoryColumnA) = column;
    Var<float>(Tarvo_mf_AccessoryTimeA) = value;
    if (!play) return;
    Var<float>(Tarvo_mf_AccessoryStartTime) = Now();
    const int32_t row = DrawRow(CellA, kRowsA, kColumnsA, column);
    if (row < 0) return;
    // The row is kept even when the accessory cannot be found.
    Var<int32_t>(Tarvo_mi_AccessoryRowA) = row;
    const int32_t blend = int32_t(AI_EvalFunc_MATHRandFloat_C(4.0f, 50.0f));
    if (OBJ_tdst_GameObject* accessory = CachedObject(g_cache.aul_Values[kAccessory])) {
        const int32_t action = CellA(row, column);
        AI_EvalFunc_ACTActionSetWithTransition_C(accessory, action, action, 16, blend);
    }
}

// Always tries to play, without a transition. It stamps the same start time as the A version, so
// the later of the two calls sets the clock for both.
void Tarvo_fn_PlayAccessoryActionB(OBJ_tdst_GameObject* hero, int32_t column, float value) {
    AI_ProcedureContext context(hero);
    if (!Enter()) return;
    Var<int32_t>(Tarvo_mi_AccessoryColumnB) = column;
    Var<float>(Tarvo_mf_AccessoryStartTime) = Now();
    Var<float>(Tarvo_mf_AccessoryTimeB) = value;
    const int32_t row = DrawRow(CellB, kRowsB, kColumnsB, column);
    if (row < 0) return;
    Var<int32_t>(Tarvo_mi_AccessoryRowB) = row;
    if (OBJ_tdst_GameObject* accessory = CachedObject(g_cache.aul_Values[kAccessory])) {
        AI_EvalFunc_ACTActionSet_C(accessory, CellB(row, column));
    }
}
