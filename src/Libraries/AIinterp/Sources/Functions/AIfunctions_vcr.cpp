// The rewind-recorder functions 15750-15757 and 15785-15795.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "PCShell/PCtimer.h"

namespace {

using Mgr = EventTrackPlayerManager;
// Added to TIM_gull_CurrentTime by the reset below, so it is in that clock's units.
constexpr uint64_t kQuantum = 1000;
constexpr uint32_t kClearedSlots = 18;  // the ring's first 72 bytes

// May be null, so code that reads or writes a member through it tests it first.
Mgr* Recorder() { return EventTrackPlayerManager_gpst; }

// pst_Extended is read only when the identity flag says the object has one. The result is null for
// a null object or an unset flag.
OBJ_tdst_Extended* Ext(const OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
}

// Reads as 0 when there is no recorder, so a test for state 5 then fails.
uint32_t State() { return Recorder() ? Recorder()->ul_State : 0; }

}  // namespace

void AI_EvalFunc_VCRRecordStart_C() { Mgr::StartRecording(); }
int32_t AI_EvalFunc_VCRHoldStart_C() { return Mgr::StartHold(); }
void AI_EvalFunc_VCRRecordResume_C() { Mgr::ResumeRecording(); }

void AI_EvalFunc_VCRReset_C() {
    Mgr* m = Recorder();
    if (!m) return;
    m->ll_StoredTime = 0;
    m->ul_SampleNow = 1;
    // Puts the last ring time one quantum ahead of the present moment.
    m->ull_LastRingTime = TIM_gull_CurrentTime + kQuantum;
    // The ring is tested in the loop condition, so a recorder without one is still reset in its
    // other fields. Only the first 18 words are cleared; later ones keep their contents.
    for (uint32_t i = 0; m->pul_Ring && i < kClearedSlots; ++i) m->pul_Ring[i] = 0;
}

void AI_EvalFunc_VCRRecordedTimeSpend_C(float seconds) {
    // Seconds become microseconds: 2.5 gives 2500000. The product is formed in double because a
    // float holds whole numbers exactly only up to 16777216, which is less than 17 seconds; the
    // cast then drops any fraction.
    Mgr::SpendTime(static_cast<int64_t>(static_cast<double>(seconds) * 1000000.0));
}

void AI_EvalFunc_VCRRewindStart_C() { Mgr::StartRewind(); }
void AI_EvalFunc_VCRRewindPhaseAdvance_C() { Mgr::AdvanceRewindPhase(); }

void AI_EvalFunc_VCRRewindStop_C() {
    // A rewind is ended through the manager's StopRecording, and only when a recorder exists.
    if (Recorder()) Mgr::StopRecording();
}

void AI_EvalFunc_VCRRewindSpeedSet_C(float speed) {
    // Stored as given. Without a recorder the value is dropped, and the getter below answers 0.
    if (Mgr* m = Recorder()) m->f_Speed = speed;
}

float AI_EvalFunc_VCRRecordedRatioGet_C() {
    const Mgr* m = Recorder();
    // Both sides are made float before the division, so the fraction survives: half of kStoredCap
    // gives 0.5.
    return m ? static_cast<float>(m->ll_StoredTime) / static_cast<float>(Mgr::kStoredCap) : 0.0f;
}

int32_t AI_EvalFunc_VCRIsRecording_C() { return Mgr::IsRecording() ? 1 : 0; }
int32_t AI_EvalFunc_VCRIsRewinding_C() { return Mgr::IsRewinding() ? 1 : 0; }
int32_t AI_EvalFunc_VCRIsRewindState5_C() { return State() == 5 ? 1 : 0; }
void AI_EvalFunc_VCRPlayerFlagSet_C(OBJ_tdst_GameObject* o) { Mgr::FlagObject(o); }
void AI_EvalFunc_VCRPlayerRemove_C(OBJ_tdst_GameObject* o) { Mgr::RemoveObject(o); }

int32_t AI_EvalFunc_OBJExtFlags2Test_C(OBJ_tdst_GameObject* o, uint32_t mask) {
    const OBJ_tdst_Extended* e = Ext(o);
    const uint32_t flags = e ? e->uw_RecorderFlags : 0;
    // Every bit of the mask has to be set: flags 6 pass mask 2 but fail mask 3. A mask of 0 always
    // passes, even for an object with no extended part.
    return (flags & mask) == mask ? 1 : 0;
}

int32_t AI_EvalFunc_OBJExtFlags2Get_C(OBJ_tdst_GameObject* o, uint32_t mask) {
    const OBJ_tdst_Extended* e = Ext(o);
    // Returns the bits in common instead of a yes or no: flags 6 with mask 3 give 2, where the
    // test above gives 0.
    return e ? static_cast<int32_t>(e->uw_RecorderFlags & mask) : 0;
}

// ================================================================== table handlers
namespace {

// Makes a table handler from a function without arguments or result. The function is a template
// argument, so each handler calls it directly and nothing is taken or pushed.
template <void (*F)()>
AI_Node* Plain(AI_Node* node) {
    F();
    return node + 1;
}
// The same for a function that returns an integer, which is pushed as the script's result.
template <int32_t (*F)()>
AI_Node* Answer(AI_Node* node) {
    AI_PushInt(F());
    return node + 1;
}

}  // namespace

AI_Node* AI_EvalFunc_VCRRecordStart(AI_Node* node) { return Plain<AI_EvalFunc_VCRRecordStart_C>(node); }
// Has no direct body; the manager's function is used as the template argument itself.
AI_Node* AI_EvalFunc_VCRRestart(AI_Node* node) { return Plain<Mgr::Restart>(node); }
AI_Node* AI_EvalFunc_VCRHoldStart(AI_Node* node) {
    // The direct body returns an integer that is dropped here. Plain accepts only void functions,
    // and Answer would push a value, so this handler is written out.
    AI_EvalFunc_VCRHoldStart_C();
    return node + 1;
}
AI_Node* AI_EvalFunc_VCRRecordResume(AI_Node* node) { return Plain<AI_EvalFunc_VCRRecordResume_C>(node); }
AI_Node* AI_EvalFunc_VCRReset(AI_Node* node) { return Plain<AI_EvalFunc_VCRReset_C>(node); }
AI_Node* AI_EvalFunc_VCRRecordedTimeSpend(AI_Node* node) {
    AI_EvalFunc_VCRRecordedTimeSpend_C(AI_TakeFloat());
    return node + 1;
}
AI_Node* AI_EvalFunc_VCRRewindStart(AI_Node* node) { return Plain<AI_EvalFunc_VCRRewindStart_C>(node); }
AI_Node* AI_EvalFunc_VCRRewindPhaseAdvance(AI_Node* node) { return Plain<AI_EvalFunc_VCRRewindPhaseAdvance_C>(node); }
AI_Node* AI_EvalFunc_VCRRewindStop(AI_Node* node) { return Plain<AI_EvalFunc_VCRRewindStop_C>(node); }
AI_Node* AI_EvalFunc_VCRRewindSpeedGet(AI_Node* node) {
    // Reads the field without a direct body, and pushes 0 when there is no recorder so that the
    // script still gets its result.
    AI_PushFloat(Recorder() ? Recorder()->f_Speed : 0.0f);
    return node + 1;
}
AI_Node* AI_EvalFunc_VCRRewindSpeedSet(AI_Node* node) {
    AI_EvalFunc_VCRRewindSpeedSet_C(AI_TakeFloat());
    return node + 1;
}
AI_Node* AI_EvalFunc_VCRRecordedRatioGet(AI_Node* node) {
    AI_PushFloat(AI_EvalFunc_VCRRecordedRatioGet_C());
    return node + 1;
}
AI_Node* AI_EvalFunc_VCRIsRecording(AI_Node* node) { return Answer<AI_EvalFunc_VCRIsRecording_C>(node); }
AI_Node* AI_EvalFunc_VCRIsRewinding(AI_Node* node) { return Answer<AI_EvalFunc_VCRIsRewinding_C>(node); }
AI_Node* AI_EvalFunc_VCRIsRewindState5(AI_Node* node) { return Answer<AI_EvalFunc_VCRIsRewindState5_C>(node); }
AI_Node* AI_EvalFunc_VCRPlayerFlagSet(AI_Node* node) {
    AI_EvalFunc_VCRPlayerFlagSet_C(aiargs::TakeTarget());
    return node + 1;
}
AI_Node* AI_EvalFunc_VCRPlayerRemove(AI_Node* node) {
    AI_EvalFunc_VCRPlayerRemove_C(aiargs::TakeTarget());
    return node + 1;
}
AI_Node* AI_EvalFunc_OBJExtFlags2Test(AI_Node* node) {
    // The mask is taken in its own statement, ahead of the target, because the order of takes
    // inside the call below would be left open.
    const uint32_t mask = static_cast<uint32_t>(AI_TakeInt());
    AI_PushInt(AI_EvalFunc_OBJExtFlags2Test_C(aiargs::TakeTarget(), mask));
    return node + 1;
}
