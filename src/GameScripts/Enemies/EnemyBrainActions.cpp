/*
 * Builds the enemy's list of permitted actions and answers questions about action numbers from it.
 * Each list entry is a code that holds the action number in its low 16 bits and extra bits above.
 * EnemyBrain_fn_BuildActionList has to fill the list first, because the picker functions choose a
 * bare number and look up its code there. The classifying functions work from the attack and wait
 * tables or from fixed numbers instead. State lives in the enemy's script variables, which the
 * exported functions reach by setting up a context for the object and checking HasVars.
 */
#include "GameScripts/Enemies/EnemyBrainActions.h"

#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"

using ebd::Elem;
using ebd::Elem2;
using ebd::Float;
using ebd::Int;

namespace {

// The low half of each code is the action: 0x08020003 is action 3, and 0x0408005e in the next
// table is action 94. The tables are split in three because waits and attacks are inserted between
// them.
constexpr int32_t kFixedFirst[] = {0x08000000, 0x08020001, 0x08020003};
constexpr int32_t kFixedMiddle[] = {0x0408005e, 0x02020012, 0x02020013, 0x02020014, 0x02020015,
                                    0x0804001e, 0x0404003a, 0x0404003b, 0x0404003c};
constexpr int32_t kFixedLast[] = {
    0x02080018, 0x02080017, 0x0208001b, 0x0208001c, 0x0208007e, 0x02040019, 0x02040078, 0x02040079, 0x0204007a,
    0x0204002e, 0x08080054, 0x08080060, 0x02080057, 0x08080058, 0x02080059, 0x0208007c, 0x0208007d, 0x0208005f,
    0x0208004a, 0x0208004c, 0x0408002b, 0x0408005b, 0x04080061, 0x0408002a, 0x0408002c, 0x04080029, 0x0408005a,
    0x0808003f, 0x04080027, 0x02040032, 0x02040033, 0x0202004e, 0x0202004f, 0x02020051, 0x08000050, 0x08040007,
    0x08040004, 0x08040080, 0x02080082, 0x04040022, 0x02040071, 0x02040072};

// While engaged, action numbers from 150 up stand for the number less 150.
int32_t Unengaged(int32_t action) {
    // Numbers below 150 pass through even while engaged, so 180 and 30 both give 30 then. When not
    // engaged, 180 stays 180.
    return Int(EnemyBrain_mb_Engaged) && action >= 150 ? action - 150 : action;
}

// Index of an action among the attack actions, -1 when it is none.
int32_t AttackIndex(int32_t action) {
    // Unused attack slots hold 0, so a search for 0 would otherwise match one of them and pass as
    // an attack.
    if (action == 0) return -1;
    for (int32_t i = 0; i < ebd::kAttackCount; ++i)
        if (Elem<int32_t>(EnemyBrain_mai_AttackActions_Data, i) == action) return i;
    return -1;
}

void Append(int32_t code) {
    int32_t& count = Int(EnemyBrain_mi_ActionCount);
    if (count < 0) count = 0;
    // A full list drops the new code and reports it. Later lookups of that action then fail unless
    // an earlier entry has the same number.
    if (count >= ebd::kActionListSize) {
        AI_DiagError("Array is full");
        return;
    }
    Elem<int32_t>(EnemyBrain_mai_ActionList_Data, count) = code;
    ++count;
}

void ClearHistory() {
    for (int32_t i = 0; i < ebd::kAttackHistoryRows; ++i) {
        // The value -1 marks a row as free, which is what AddHistory searches for. The second
        // column restarts at 0.
        Elem2<int32_t>(EnemyBrain_mai_AttackHistory_Data, 2, 0, i) = -1;
        Elem2<int32_t>(EnemyBrain_mai_AttackHistory_Data, 2, 1, i) = 0;
    }
}

// Puts the action in the first free row. Duplicates are not merged, so the same action added twice
// takes two rows. With no free row left, the action is dropped and an error reported.
void AddHistory(int32_t action) {
    if (action == 0) return;
    int32_t& count = Int(EnemyBrain_mi_AttackHistoryCount);
    if (count > 10) AI_DiagError("Attack History array is Too Small");
    for (int32_t i = 0; i < ebd::kAttackHistoryRows; ++i) {
        int32_t& row = Elem2<int32_t>(EnemyBrain_mai_AttackHistory_Data, 2, 0, i);
        if (row == -1) {
            row = action;
            ++count;
            return;
        }
    }
    AI_DiagError("Missing some space to fill the attack history");
}

int32_t Picked(int32_t action) { return ebd::CodeOf(action); }

}  // namespace

namespace ebd {

// Returns the whole code, extra bits included, of the first entry whose low 16 bits equal the
// action. The number is compared as given, without the reduction by 150. An unregistered action
// gives -1 and an error report.
int32_t CodeOf(int32_t action) {
    int32_t count = Int(EnemyBrain_mi_ActionCount);
    // The count is a shared script variable, so it is capped here to keep the loop inside the
    // array.
    if (count > kActionListSize) count = kActionListSize;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t code = Elem<int32_t>(EnemyBrain_mai_ActionList_Data, i);
        if ((code & 0xffff) == action) return code;
    }
    AI_DiagError("Action was not registered as a valid action");
    return -1;
}

bool IsAttack(int32_t action) { return AttackIndex(Unengaged(action)) >= 0; }

bool IsHurt(int32_t action) {
    const int32_t n = Unengaged(action);
    return n == 23 || n == 24 || n == 27 || n == 28;
}

// Action 0 counts as a wait whatever the table holds, and so does 150 while engaged, since it
// reduces to 0.
bool IsWait(int32_t action) {
    const int32_t n = Unengaged(action);
    if (n == 0) return true;
    if (n == -1) return false;  // the mark of an empty wait entry
    for (int32_t i = 0; i < kWaitCount; ++i)
        if (Elem<int32_t>(EnemyBrain_mai_WaitActions_Data, i) == n) return true;
    return false;
}

bool IsLocked(int32_t action) {
    const int32_t n = Unengaged(action);
    return n == 25 || n == 46 || n == 84 || n == 96 || n == 122;
}

// A result of 0 can mean either a non-attack or an attack whose flags are all clear.
int32_t AttackFlags(int32_t action) {
    const int32_t i = AttackIndex(Unengaged(action));
    return i >= 0 ? Elem<int32_t>(EnemyBrain_mai_AttackFlags_Data, i) : 0;
}

// Unlike AttackFlags, this looks the number up as given, with no reduction while engaged.
float AttackLayoutValue(int32_t action) {
    const int32_t i = AttackIndex(action);
    return i >= 0 ? Elem<float>(EnemyBrain_maf_AttackLayoutValue_Data, i) : 0.0f;
}

}  // namespace ebd

// The order matters because CodeOf takes the first match. If 50 were set as an attack, its code
// 0x04040032 would be found before the fixed 0x02040032 in the last table.
void EnemyBrain_fn_BuildActionList(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!ebd::HasVars()) return;
    for (int32_t c : kFixedFirst) Append(c);
    for (int32_t i = 0; i < ebd::kWaitCount; ++i) {
        const int32_t w = Elem<int32_t>(EnemyBrain_mai_WaitActions_Data, i);
        // Empty entries must be skipped: -1 has every bit set, so OR-ing would leave it -1 and
        // register a bogus action 0xffff. A wait of 5 becomes 0x08000005.
        if (w != -1) Append(w | 0x08000000);
    }
    for (int32_t c : kFixedMiddle) Append(c);
    // Rows must be freed before the loop below, which seeds the history with each configured
    // attack.
    ClearHistory();
    for (int32_t i = 0; i < ebd::kAttackCount; ++i) {
        const int32_t a = Elem<int32_t>(EnemyBrain_mai_AttackActions_Data, i);
        if (a == 0) continue;
        AddHistory(a);
        Append(a | 0x04040000);
    }
    for (int32_t c : kFixedLast) Append(c);
}

void EnemyBrain_fn_AddActionListEntry(OBJ_tdst_GameObject* o, int32_t code) {
    AI_ProcedureContext context(o);
    if (ebd::HasVars()) Append(code);
}

void EnemyBrain_fn_ClearAttackHistory(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (ebd::HasVars()) ClearHistory();
}

void EnemyBrain_fn_AddAttackHistory(OBJ_tdst_GameObject* o, int32_t action) {
    AI_ProcedureContext context(o);
    if (ebd::HasVars()) AddHistory(action);
}

void EnemyBrain_fn_iGetAttackFlags(OBJ_tdst_GameObject* o, int32_t* out, int32_t action) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() ? ebd::AttackFlags(action) : 0;
}

void EnemyBrain_fn_iGetActionCode(OBJ_tdst_GameObject* o, int32_t* out, int32_t action) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() ? ebd::CodeOf(action) : -1;
}

void EnemyBrain_fn_bIsAttackAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && ebd::IsAttack(action) ? 1 : 0;
}

void EnemyBrain_fn_bIsHurtAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && ebd::IsHurt(action) ? 1 : 0;
}

void EnemyBrain_fn_bIsWaitAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && ebd::IsWait(action) ? 1 : 0;
}

void EnemyBrain_fn_bIsLockedAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && ebd::IsLocked(action) ? 1 : 0;
}

// Gives the bare follow-up number from the table, not a list code. The result is -1 for a
// non-attack or when the entry is 0 or negative.
void EnemyBrain_fn_iGetFollowUpAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (!ebd::HasVars()) return;
    // Reduced whenever engaged, whatever the number.
    const int32_t n = Int(EnemyBrain_mb_Engaged) ? action - 150 : action;
    // While engaged, 160 is looked up as 10, but a plain 10 becomes -140.
    const int32_t i = AttackIndex(n);
    if (i < 0) return;
    const int32_t f = Elem<int32_t>(EnemyBrain_mai_FollowUpActions_Data, i);
    if (f > 0) *out = f;
}

void EnemyBrain_fn_fGetAttackLayoutValue(OBJ_tdst_GameObject* o, float* out, int32_t action) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() ? ebd::AttackLayoutValue(action) : 0.0f;
}

// Each expansion looks up one constant action. The result is -1 both without variables and when
// the action is not in the list, though only the latter reports an error.
#define EB_FIXED_PICKER(name, action)                          \
    void name(OBJ_tdst_GameObject* o, int32_t* out) {          \
        AI_ProcedureContext context(o);                        \
        *out = ebd::HasVars() ? Picked(action) : -1;           \
    }
EB_FIXED_PICKER(EnemyBrain_fn_iGetGestureAction, 50)
EB_FIXED_PICKER(EnemyBrain_fn_iGetAction4, 4)
EB_FIXED_PICKER(EnemyBrain_fn_iGetBlockAction, 30)
EB_FIXED_PICKER(EnemyBrain_fn_iGetVictoryAction, 41)
EB_FIXED_PICKER(EnemyBrain_fn_iGetTeleportAction, 94)
EB_FIXED_PICKER(EnemyBrain_fn_iGetAction51, 51)
EB_FIXED_PICKER(EnemyBrain_fn_iGetFallAction, 7)
#undef EB_FIXED_PICKER

void EnemyBrain_fn_iGetEvadeAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (!ebd::HasVars() || !(Int(EnemyBrain_mi_StateFlags) & 0x2000)) return;
    // Picking the evade also zeroes this delay, so the call has a side effect. It happens only
    // once the 0x2000 state bit has let the pick through.
    Float(EnemyBrain_mf_ReevaluateDelay) = 0.0f;
    *out = Picked(39);
}

// Hands the code back unchanged and touches no enemy state, so it needs no context.
void EnemyBrain_fn_iKeepAction(OBJ_tdst_GameObject*, int32_t* out, int32_t code) { *out = code; }

void EnemyBrain_fn_iGetAttackMask(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() && Int(EnemyBrain_mb_Engaged) ? 16 : 2;
}

// Special state 1 chooses by remaining armour. Otherwise facing decides: a negative dot product
// means the sight points towards the target and gives 25, which IsLocked accepts. Sideways, at
// exactly 0, counts as facing away and gives 120.
void EnemyBrain_fn_iChooseStaggerAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (!ebd::HasVars()) return;
    int32_t action;
    if (Int(EnemyBrain_mi_SpecialState) == 1)
        action = Float(EnemyBrain_mf_Armour) > 0.0f ? 121 : 125;
    else
        action = ebd::Dot(ebd::Vec(EnemyBrain_mv_Sight), ebd::Vec(EnemyBrain_mv_AwayFromTargetXY)) < 0.0f ? 25 : 120;
    *out = Picked(action);
}

// Uses the same facing test as the stagger choice but with the other away vector: towards the
// target gives 125, sideways or away gives 124.
void EnemyBrain_fn_iGetKnockdownAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (!ebd::HasVars()) return;
    *out = Picked(ebd::Dot(ebd::Vec(EnemyBrain_mv_Sight), ebd::Vec(EnemyBrain_mv_AwayFromTargetDir)) < 0.0f ? 125
                                                                                                           : 124);
}

void EnemyBrain_fn_iGetBlockDirectionAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (!ebd::HasVars()) return;
    // This check only reports; a direction is still picked afterwards.
    if (Float(EnemyBrain_mf_ActMeterBase) <= 0.0f)
        AI_DiagError("AI Error: Shouldn't select a Block Direction when the actor CANNOT Block");
    // The numbers do not follow the direction's order: 1 gives 59, 2 gives 58, and every other
    // value, 0 included, falls to 60.
    const int32_t d = Int(EnemyBrain_mi_HitDirection);
    *out = Picked(d == 1 ? 59 : d == 2 ? 58 : 60);
}
