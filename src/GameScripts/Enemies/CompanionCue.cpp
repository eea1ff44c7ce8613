/*
 * Turns cue messages into one delayed message to the companion. The message track counts a cue,
 * puts the notify track on track 2 and stamps the time; the notify track waits out the delay from
 * that stamp, sends the message chosen by the cue kind and clears itself. An end message puts the
 * level's own function on track 2 instead, which replaces a notify still waiting. The init track
 * enables the message box the message track reads, and the release track has the companion drop
 * this object from her orders.
 */
#include "GameScripts/Enemies/CompanionCue.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Companion/NALorders.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// Builds an integer default; the cue limit uses it to start at -1, which means no limit.
constexpr AI_tdst_LayoutInit IntInit(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_Delay", CompanionCue_mf_Delay, T::Float},
    {"mi_CueCount", CompanionCue_mi_CueCount, T::Int},
    {"mi_CueLimit", CompanionCue_mi_CueLimit, T::Int, 0, 0, IntInit(-1)},
    {"mi_CueKind", CompanionCue_mi_CueKind, T::Int},
    {"mo_CueObject", CompanionCue_mo_CueObject, T::Object},
    {"mf_CueTime", CompanionCue_mf_CueTime, T::Float},
    {"mo_CueSender", CompanionCue_mo_CueSender, T::Object},
};
// clang-format on

enum : int { kNotify, kLevelEndCue, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_Function, CompanionCue_C_Key_trk_Notify},
    {AI_REF_Function, CompanionCue_C_Key_LevelEndCue},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

bool Enter() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return HasVarsOfSize(CompanionCue_C_VarBufferSize);
}

OBJ_tdst_GameObject* Me() { return AI_gpst_CurrentGameObject; }
OBJ_tdst_GameObject* Companion() { return AI_EvalFunc_AIMainActorGet_C(1); }

// Track 2 takes the function; a function the world lacks leaves it empty.
void SetTrack2(AI_Function* f) {
    if (f) {
        AI_EvalFunc_AITrackSet_C(2, f);
    } else {
        AI_EvalFunc_AITrackClear_C(2);
    }
}

// Cues and ends each come in two forms: type 2 with id 206 or 207, or type 110 or 111 with any id.
bool IsCue(const AI_Message& m) { return (m.i_Type == 2 && m.i_Id == 206) || m.i_Type == 110; }
bool IsEnd(const AI_Message& m) { return (m.i_Type == 2 && m.i_Id == 207) || m.i_Type == 111; }

// What a cue kind passes on: who sends it, its id, and whether the cue
// object goes with it.
struct CueMessage {
    bool from_cue_object;
    int32_t id;
    bool with_object;
};
constexpr int32_t kKinds = 6;
// Indexed by the cue kind, so the order of the rows matters: kind 1, for example, sends id 300
// from the cue sender with the cue object attached.
constexpr CueMessage kByKind[kKinds] = {
    {false, 300, false}, {false, 300, true}, {false, 301, false},
    {true, 110, false},  {true, 111, false}, {false, 303, false},
};

}  // namespace

const AI_tdst_ModelLayout CompanionCue_gst_Layout = {"CompanionCue", 0, CompanionCue_C_VarBufferSize, kVars};

int32_t CompanionCue_trk_Messages() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    // Half of what waits (rounded up) is taken this frame, the rest later.
    AI_Message m{};
    // The count is read again on each pass as it shrinks. With five waiting, 0 < 5, 1 < 4 and 2 <
    // 3 take three, then 3 < 2 stops.
    for (int32_t taken = 0; taken < AI_EvalFunc_MSGCount_C(me) && AI_TakeNewestMessage(me, &m); ++taken) {
        if (IsCue(m)) {
            const int32_t limit = Int(CompanionCue_mi_CueLimit);
            // A limit of 2 lets the cues through at counts 0 and 1 and refuses the third; a limit
            // of 0 lets none through.
            if (limit == -1 || Int(CompanionCue_mi_CueCount) < limit) {
                ++Int(CompanionCue_mi_CueCount);
                SetTrack2(ModelFunction(g_refs.aul_Values[kNotify]));
            }
        } else if (IsEnd(m)) {
            // The level's own function, not one of this model's.
            const uint32_t word = g_refs.aul_Values[kLevelEndCue];
            SetTrack2(word >= plat::kEngineAddressBase ? static_cast<AI_Function*>(plat::FromEngineAddress(word))
                                                       : nullptr);
        } else {
            continue;
        }
        // Each cue or end restarts the delay, even a cue refused by the limit. Two cues inside one
        // delay therefore count twice but lead to a single message.
        Float(CompanionCue_mf_CueTime) = Now();
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CompanionCue_trk_Notify() {
    if (!Enter()) return AI_C_CodeCompiledEnd;
    if (Now() - Float(CompanionCue_mf_CueTime) < Float(CompanionCue_mf_Delay)) return AI_C_CodeCompiledEnd;
    const int32_t kind = Int(CompanionCue_mi_CueKind);
    OBJ_tdst_GameObject* companion = Companion();
    // With a valid kind but no companion nothing is sent and no error is reported; the cue is
    // still used up, because the track is cleared below.
    if (kind >= 0 && kind < kKinds && companion) {
        const CueMessage& c = kByKind[kind];
        OBJ_tdst_GameObject* cue_object = AI_pst_LiveObject(Ref(CompanionCue_mo_CueObject));
        AI_Message m{};
        m.i_Type = 2;
        m.i_Id = c.id;
        m.pst_Sender = c.from_cue_object ? cue_object : AI_pst_LiveObject(Ref(CompanionCue_mo_CueSender));
        if (c.with_object) m.pst_Object2 = cue_object;
        AI_EvalFunc_MSGSend_C(companion, &m);
    } else if (kind < 0 || kind >= kKinds) {
        AI_DiagError("CompanionCue: unknown cue kind");
    }
    // The track ends itself here; left in place it would send the message again every time it ran.
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

int32_t CompanionCue_trk_Init() {
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_AISortPrioritySet_C(me, 130);
    return AI_C_CodeCompiledEnd;
}

int32_t CompanionCue_trk_Release() {
    if (OBJ_tdst_GameObject* companion = Companion()) Nalith_fn_DropOrderObject(companion, Me());
    return AI_C_CodeCompiledEnd;
}
