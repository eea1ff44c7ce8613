/*
 * Keeps a pipe puzzle's state in the level object's variable buffer and changes it on messages
 * from four dials. The init function sets the starting positions and visuals; the message function
 * then hands type 2 messages to GP73_Forges_fn_OnDialMessage. A turn that starts goes through
 * GP73_Forges_fn_ShowTurnPipes and then GP73_Forges_fn_StepDial; one that stops goes to
 * GP73_Forges_fn_UpdateFlow, which asks GP73_Forges_iFlowSegment where the flow ends. These steps
 * share the lit segment, the count of running turns and the list of timed pipes.
 */
#include "GameScripts/LevelContent/GP73_Forges.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

const char* const GP73_Forges_sz_OutOfSpace = "GP73_Forges : _GP63_70_Forges : Out of space in TimedPipes";
const char* const GP73_Forges_sz_NullDestination =
    "GP73_Forges : _GP63_70_Forges : Trying to send a message to a NULL destination!";

namespace {

using T = AI_LayoutType;
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// Builds the variable's string and its offset constant from one name, so the two cannot drift
// apart. Array entries are written out by hand because their offset is one word before the first
// element: 0x04 for mo_Chain, whose elements begin at 0x08.
#define FORGE_VAR(name, type) {#name, GP73_Forges_##name, T::type}

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    FORGE_VAR(mo_Segment3, Object),
    {"mo_Chain", GP73_Forges_mo_Chain - 4, T::Object, GP73_Forges_C_Segments},
    FORGE_VAR(mf_LastTurnStart, Float), FORGE_VAR(mo_Segment0, Object), FORGE_VAR(mo_Segment1, Object),
    {"mi_Lit", GP73_Forges_mi_Lit, T::Int, 0, 0, Init(1)},
    FORGE_VAR(mo_SolvedA, Object),
    {"mi_Position", GP73_Forges_mi_Position - 4, T::Int, 4},
    FORGE_VAR(mo_Pipe0, Object), FORGE_VAR(mo_Turning0, Object), FORGE_VAR(mo_Pipe1, Object),
    {"mi_Solution", GP73_Forges_mi_Solution - 4, T::Int, 4},
    {"mo_TimedPipes", GP73_Forges_mo_TimedPipes - 4, T::Object, GP73_Forges_C_Slots},
    FORGE_VAR(mo_Turning1, Object), FORGE_VAR(mo_Segment2, Object), FORGE_VAR(mo_Pipe2, Object),
    FORGE_VAR(mo_Turning2, Object), FORGE_VAR(mo_Segment4, Object), FORGE_VAR(mo_Pipe3, Object),
    FORGE_VAR(mo_Turning3, Object), FORGE_VAR(mo_Segment6, Object), FORGE_VAR(mo_Segment8, Object),
    FORGE_VAR(mi_TurnsRunning, Int), FORGE_VAR(mo_SolvedB, Object), FORGE_VAR(mo_Dial0, Object),
    FORGE_VAR(mo_Dial1, Object), FORGE_VAR(mo_Pipe3At1, Object), FORGE_VAR(mo_Dial2, Object),
    FORGE_VAR(mo_Pipe2At3, Object),
    {"mi_PreviousPosition", GP73_Forges_mi_PreviousPosition - 4, T::Int, 4},
    FORGE_VAR(mo_Dial3, Object), FORGE_VAR(mo_Pipe1At4, Object), FORGE_VAR(mo_Segment7, Object),
    FORGE_VAR(mo_Pipe0At2, Object), FORGE_VAR(mo_Segment5, Object),
};
// clang-format on
#undef FORGE_VAR

// Indexes both kRefs and g_refs.aul_Values, so a new key needs the same place in the enum and in
// the table.
enum : int { kClear, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, GP73_Forges_C_Key_trk_ClearTimedPipes},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Entry points call this before anything else: it refreshes g_refs, from which the clearing
// function is later read, and on a null result they leave without touching a variable.
AI_Instance* Forge() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(GP73_Forges_C_BufferSize);
}

// The index is the segment number that GP73_Forges_iFlowSegment returns. The buffer offsets
// themselves are scattered, so this order is what makes a segment number usable.
constexpr int32_t kChain[GP73_Forges_C_Segments] = {
    GP73_Forges_mo_Segment0, GP73_Forges_mo_Segment1, GP73_Forges_mo_Segment2,
    GP73_Forges_mo_Segment3, GP73_Forges_mo_Segment4, GP73_Forges_mo_Segment5,
    GP73_Forges_mo_Segment6, GP73_Forges_mo_Segment7, GP73_Forges_mo_Segment8,
};
constexpr int32_t kDials[4] = {GP73_Forges_mo_Dial0, GP73_Forges_mo_Dial1, GP73_Forges_mo_Dial2,
                               GP73_Forges_mo_Dial3};
constexpr int32_t kTurning[4] = {GP73_Forges_mo_Turning0, GP73_Forges_mo_Turning1, GP73_Forges_mo_Turning2,
                                 GP73_Forges_mo_Turning3};

OBJ_tdst_GameObject* At(int32_t offset) { return AI_pst_LiveObject(Ref(offset)); }
// A slot holds an object's reference word, and 0 marks it as free.
uint32_t& Slot(int32_t n) { return Ref(GP73_Forges_mo_TimedPipes + 4 * n); }
int32_t& Position(int32_t d) { return Int(GP73_Forges_mi_Position + 4 * d); }

void PipeOff(OBJ_tdst_GameObject* o) {
    if (o) AI_EvalFunc_OBJVisualFlagsSet_C(o, 0x40000, 0);
}
void PipeOn(OBJ_tdst_GameObject* o) {
    if (o) AI_EvalFunc_OBJVisualFlagsSet_C(o, 0x40, 0x40000);
}
// A number outside 0..8 gives null, which PipeOff and PipeOn ignore.
OBJ_tdst_GameObject* Segment(int32_t s) {
    return s >= 0 && s < GP73_Forges_C_Segments ? AI_pst_LiveObject(Ref(GP73_Forges_mo_Chain + 4 * s)) : nullptr;
}

// The lit segment becomes s: the old one off, the new one on.
void Light(int32_t s) {
    // Off must come before on: when s is already the lit segment, the reverse order would leave it
    // dark.
    PipeOff(Segment(Int(GP73_Forges_mi_Lit)));
    PipeOn(Segment(s));
    Int(GP73_Forges_mi_Lit) = s;
}

void Send(OBJ_tdst_GameObject* forge, int32_t type, int32_t target) {
    GP73_Forges_fn_SendMessage(forge, type, 0, At(target));
}

}  // namespace

const AI_tdst_ModelLayout GP73_Forges_gst_Layout = {"GP73_Forges", 0, GP73_Forges_C_BufferSize, kVars};

// Walks the dials in order and stops at the first one that does not pass the flow on; later
// positions are then not looked at. The passing positions are 2, 4, 3 and 1. For example {2, 4, 2,
// 1} passes dials 0 and 1 and ends at segment 5 because of dial 2, while {2, 4, 3, 1} gives 8 and
// sets *solved.
int32_t GP73_Forges_iFlowSegment(const int32_t p[4], int32_t* solved) {
    *solved = 0;
    if (p[0] == 3) return 1;
    if (p[0] != 2) return -1;
    if (p[1] == 1 || p[1] == 2) return 2;
    if (p[1] == 3) return 3;
    if (p[2] == 1 || p[2] == 4) return 4;
    if (p[2] == 2) return 5;
    if (p[3] == 1) {
        *solved = 1;
        return 8;
    }
    return p[3] == 2 ? 7 : 6;
}

void GP73_Forges_fn_SendMessage(OBJ_tdst_GameObject* forge, int32_t type, int32_t id, OBJ_tdst_GameObject* target) {
    if (!target) {
        AI_DiagError(GP73_Forges_sz_NullDestination);
        return;
    }
    AI_Message m = LevelObj_Message(type, id, forge);
    AI_EvalFunc_MSGSend_C(target, &m);
}

void GP73_Forges_fn_StepDial(OBJ_tdst_GameObject* forge, int32_t dial, int32_t id) {
    AI_ProcedureContext context(forge);
    if (!Forge() || dial < 0 || dial > 3) return;
    int32_t& p = Position(dial);
    // Saved before p changes, since p refers to the stored position itself.
    Int(GP73_Forges_mi_PreviousPosition + 4 * dial) = p;
    // Positions wrap within 1..4: id 239 takes 4 to 1, id 240 takes 1 to 4. Another id leaves the
    // position alone.
    if (id == 239) p = p >= 4 ? 1 : p + 1;
    else if (id == 240) p = p <= 1 ? 4 : p - 1;
}

// Must run before GP73_Forges_fn_StepDial, because it reads the position the dial is leaving. New
// entries go behind those of turns still running, from the first free slot on.
void GP73_Forges_fn_ShowTurnPipes(OBJ_tdst_GameObject* forge, int32_t dial) {
    AI_ProcedureContext context(forge);
    if (!Forge() || dial < 0 || dial > 3) return;
    int32_t free_slot = 0;
    while (free_slot < GP73_Forges_C_Slots && Slot(free_slot) != 0) ++free_slot;
    if (free_slot == GP73_Forges_C_Slots) AI_DiagError(GP73_Forges_sz_OutOfSpace);
    // Counted before the early return below, so that a turn which lights nothing still balances
    // its stop in GP73_Forges_fn_UpdateFlow.
    ++Int(GP73_Forges_mi_TurnsRunning);
    // One row for each dial: the flow has reached the dial only if the lit segment is greater than
    // above, and cut is the segment the flow falls back to. pos_three is the position that passes
    // the flow on in GP73_Forges_iFlowSegment, so the two must be changed together.
    struct Row {
        int32_t above, cut;
        int32_t pos_two, pos_three;  // positions that light two or three pipes
        int32_t pipes[3];
    };
    static const Row kRows[4] = {
        {-1, 0, 3, 2, {GP73_Forges_mo_Segment1, GP73_Forges_mo_Pipe0, GP73_Forges_mo_Pipe0At2}},
        {2, 2, 3, 4, {GP73_Forges_mo_Segment3, GP73_Forges_mo_Pipe1, GP73_Forges_mo_Pipe1At4}},
        {4, 4, 2, 3, {GP73_Forges_mo_Segment5, GP73_Forges_mo_Pipe2, GP73_Forges_mo_Pipe2At3}},
        {6, 6, 2, 1, {GP73_Forges_mo_Segment7, GP73_Forges_mo_Pipe3, GP73_Forges_mo_Pipe3At1}},
    };
    const Row& row = kRows[dial];
    // With segment 4 lit, dial 2 (above 4) changes nothing, but dial 1 (above 2) cuts the flow to
    // segment 2. If dial 1 is leaving position 4, it also lights Segment3, Pipe1 and Pipe1At4.
    if (Int(GP73_Forges_mi_Lit) <= row.above) return;
    Light(row.cut);
    const int32_t p = Position(dial);
    const int32_t count = p == row.pos_two ? 2 : p == row.pos_three ? 3 : 0;
    int32_t slot = free_slot;
    for (int32_t k = 0; k < count; ++k) {
        // A pipe with no slot left is not lit: the clearing could never
        // switch it off again.
        if (slot >= GP73_Forges_C_Slots) {
            AI_DiagError(GP73_Forges_sz_OutOfSpace);
            continue;
        }
        PipeOn(At(row.pipes[k]));
        // The reference word is stored, not the offset, so the clearing needs no knowledge of
        // which dial lit the pipe.
        Slot(slot++) = Ref(row.pipes[k]);
    }
}

void GP73_Forges_fn_UpdateFlow(OBJ_tdst_GameObject* forge) {
    AI_ProcedureContext context(forge);
    if (!Forge()) return;
    // A stop without its start does not count a turn below none.
    int32_t& turns = Int(GP73_Forges_mi_TurnsRunning);
    if (turns > 0) --turns;
    // With two dials turning, the first stop takes the count from 2 to 1 and ends here; the second
    // brings it to 0 and the flow is worked out.
    if (turns > 0) return;
    for (int32_t n = 0; n < GP73_Forges_C_Slots; ++n) Slot(n) = 0;
    const int32_t p[4] = {Position(0), Position(1), Position(2), Position(3)};
    int32_t solved = 0;
    const int32_t s = GP73_Forges_iFlowSegment(p, &solved);
    // On -1 the segment lit by the last cut stays, which is segment 0 after a turn of dial 0 from
    // any lit segment.
    if (s >= 0) Light(s);
    if (!solved) return;
    for (int32_t d : kDials) Send(forge, 111, d);
    Send(forge, 110, GP73_Forges_mo_SolvedA);
    Send(forge, 110, GP73_Forges_mo_SolvedB);
}

void GP73_Forges_fn_OnDialMessage(OBJ_tdst_GameObject* forge, OBJ_tdst_GameObject* sender, int32_t id) {
    AI_ProcedureContext context(forge);
    if (!Forge()) return;
    int32_t d = -1;
    // A null sender skips the loop and leaves d at -1, as does a sender that is none of the dials.
    for (int32_t k = 0; k < 4 && sender; ++k)
        if (At(kDials[k]) == sender) d = k;
    if (id == 239 || id == 240) Float(GP73_Forges_mf_LastTurnStart) = Now();
    if (d < 0) return;
    if (id == 207) {
        Send(forge, 111, kTurning[d]);
        GP73_Forges_fn_UpdateFlow(forge);
    } else if (id == 239 || id == 240) {
        // Tested before GP73_Forges_fn_ShowTurnPipes raises the count; afterwards it would not be
        // 0.
        if (Int(GP73_Forges_mi_TurnsRunning) == 0) Send(forge, 110, kTurning[d]);
        GP73_Forges_fn_ShowTurnPipes(forge, d);
        GP73_Forges_fn_StepDial(forge, d, id);
        // The count already includes this turn, so the clearing track is set only when turns
        // overlap.
        if (Int(GP73_Forges_mi_TurnsRunning) >= 2) {
            AI_Function* clear = ModelFunction(g_refs.aul_Values[kClear]);
            if (clear) AI_EvalFunc_AITrackSet_C(4, clear);
        }
    }
}

int32_t GP73_Forges_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Forge()) return AI_C_CodeCompiledEnd;
    Int(GP73_Forges_mi_TurnsRunning) = 0;
    Int(GP73_Forges_mi_Lit) = 1;
    // The starting positions must agree with the segment lit below: dial 0 at 3 makes
    // GP73_Forges_iFlowSegment return 1, the value given to mi_Lit.
    const int32_t start[4] = {3, 3, 2, 2}, solution[4] = {2, 4, 3, 1};
    for (int32_t d = 0; d < 4; ++d) {
        Position(d) = start[d];
        Int(GP73_Forges_mi_PreviousPosition + 4 * d) = start[d];
        Int(GP73_Forges_mi_Solution + 4 * d) = solution[d];
    }
    // Segment() reads mo_Chain, so Light can switch nothing until this copy is made.
    for (int32_t s = 0; s < GP73_Forges_C_Segments; ++s) Ref(GP73_Forges_mo_Chain + 4 * s) = Ref(kChain[s]);
    for (int32_t o : {GP73_Forges_mo_Segment0, GP73_Forges_mo_Segment1, GP73_Forges_mo_Pipe0, GP73_Forges_mo_Pipe0At2,
                      GP73_Forges_mo_Segment2, GP73_Forges_mo_Segment3, GP73_Forges_mo_Pipe1, GP73_Forges_mo_Pipe1At4,
                      GP73_Forges_mo_Segment4, GP73_Forges_mo_Segment5, GP73_Forges_mo_Pipe2, GP73_Forges_mo_Pipe2At3,
                      GP73_Forges_mo_Segment6, GP73_Forges_mo_Segment7, GP73_Forges_mo_Pipe3, GP73_Forges_mo_Pipe3At1,
                      GP73_Forges_mo_Segment8})
        PipeOff(At(o));
    // Comes after the loop, which has just switched this segment off with the rest.
    PipeOn(At(GP73_Forges_mo_Segment1));
    AI_EvalFunc_MSGBoxEnable_C(me);
    return AI_C_CodeCompiledEnd;
}

int32_t GP73_Forges_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Forge()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // Empties the box in one run; messages of other types are taken out and dropped.
    while (AI_TakeNewestMessage(me, &m))
        if (m.i_Type == 2) GP73_Forges_fn_OnDialMessage(me, m.pst_Sender, m.i_Id);
    return AI_C_CodeCompiledEnd;
}

int32_t GP73_Forges_trk_ClearTimedPipes() {
    if (!Forge()) return AI_C_CodeCompiledEnd;
    // Each new start moves the time on: with starts at 12.0 and 12.6, nothing is cleared until the
    // time is past 13.6. Until then the track stays set.
    if (!(Now() > Float(GP73_Forges_mf_LastTurnStart) + 1.0f)) return AI_C_CodeCompiledEnd;
    // Stopping at the first 0 relies on the slots being filled from the front without gaps.
    for (int32_t n = 0; n < GP73_Forges_C_Slots && Slot(n) != 0; ++n) PipeOff(AI_pst_LiveObject(Slot(n)));
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}
