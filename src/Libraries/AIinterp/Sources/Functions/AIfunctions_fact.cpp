// Factory script functions 16000-16016.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"

#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"

// Lets scripts keep data in factory entries and read it back through the entry the target instance
// holds. A select call stores an entry in pst_FactoryData; later setters and getters fetch it from
// there through Selected(), so a script must select before it reads or writes. The _C bodies take
// plain arguments, while the table handlers take theirs from the script, run the body and push any
// result. OnTarget resets the target pair after a handler's body, whereas a _C body called
// directly leaves that pair to its caller.
#define AI_C_SrcFact "AIfunctions_fact"

using namespace aiargs;

namespace {

// The entry of the target instance; a missing one stops the program.
AI_FactoryData* Selected() {
    // Looked up anew on each call, so a new selection or another target takes effect at once. A
    // missing instance and an instance without an entry fail with the same message.
    AI_Instance* instance = AI_gpst_TargetInstance;
    if (!instance || !instance->pst_FactoryData) {
        AI_RunFail(AI_C_SrcFact, __LINE__, "pst_Instance->pst_FactoryData != 0L", "Factory Not initialize");
    }
    return instance->pst_FactoryData;
}

// The reported line is the one in this helper, the same for each getter, so the expression and
// message must tell which value was missing.
void NeedFlag(const AI_FactoryData* e, uint8_t flag, const char* expression, const char* message) {
    if (!(e->uc_Flag & flag)) AI_RunFail(AI_C_SrcFact, __LINE__, expression, message);
}

// Runs a direct body on the target, then resets the target pair.
template <class F>
auto OnTarget(F f) {
    // The destructor runs after f has formed its result, so the body still sees the target, and
    // the same code serves bodies that return void or a value.
    struct Reset {
        ~Reset() { AI_ResetTarget(); }
    } reset;
    return f();
}

}  // namespace

void AI_EvalFunc_FACTPositionSet_C(const MATH_tdst_Vector* position) {
    AI_FactoryData* e = Selected();
    // The entry is checked before the pointer: with both missing, the factory failure is the one
    // reported.
    if (!position) AI_RunFail(AI_C_SrcFact, __LINE__, "_v_Position", "Invalid Position to save");
    AI_FACTPositionSet(e, position);
}

void AI_EvalFunc_FACTSightSet_C(const MATH_tdst_Vector* sight) {
    AI_FactoryData* e = Selected();
    if (!sight) AI_RunFail(AI_C_SrcFact, __LINE__, "_v_Sight", "Invalid Sighting to save");
    AI_FACTSightSet(e, sight);
}

void AI_EvalFunc_FACTIntSet_C(int32_t value) { AI_FACTIntSet(Selected(), value); }

void AI_EvalFunc_FACTPositionGet_C(MATH_tdst_Vector* out) {
    const AI_FactoryData* e = Selected();
    // An entry can be selected without holding a position, so the flag is checked before out is
    // filled.
    NeedFlag(e, AI_C_FactPosition, "_pst_FactoryData->uc_Flag & 0x08", "No position available in the factory");
    AI_FACTPositionGet(e, out);
}

void AI_EvalFunc_FACTSightGet_C(MATH_tdst_Vector* out) {
    const AI_FactoryData* e = Selected();
    NeedFlag(e, AI_C_FactSight, "_pst_FactoryData->uc_Flag & 0x10", "No sight available in the factory");
    AI_FACTSightGet(e, out);
}

int32_t AI_EvalFunc_FACTIntGet_C() {
    const AI_FactoryData* e = Selected();
    NeedFlag(e, AI_C_FactInt, "_pst_FactoryData->uc_Flag & 0x20", "No Integer available in the factory");
    return AI_FACTIntGet(e);
}

// Unlike the getters, a missing entry answers 0 here instead of stopping the program, so scripts
// can probe first. One common bit is enough: with mask 0x28, an entry that has only 0x20 set
// answers 1.
int32_t AI_EvalFunc_FACTFlagTest_C(int32_t mask) {
    const AI_Instance* instance = AI_gpst_TargetInstance;
    if (!instance || !instance->pst_FactoryData) return 0;
    return (static_cast<uint32_t>(mask) & instance->pst_FactoryData->uc_Flag) != 0 ? 1 : 0;
}

void AI_EvalFunc_FACTSelectOrCreate_C(uint32_t key) {
    AI_Instance* instance = AI_gpst_TargetInstance;
    AI_FactoryData* e = nullptr;
    AI_FactoryGetOrCreate(key, &e);
    // The entry is found or created even without a target instance; it is then just not selected.
    if (instance) instance->pst_FactoryData = e;
}

int32_t AI_EvalFunc_FACTSelect_C(uint32_t key) {
    AI_Instance* instance = AI_gpst_TargetInstance;
    // Starts null, so unless the lookup fills it, the old selection is dropped and the next call
    // that goes through Selected() stops the program.
    AI_FactoryData* e = nullptr;
    const int found = AI_FactoryFind(key, &e);
    if (instance) instance->pst_FactoryData = e;
    return found;
}

void AI_EvalFunc_FACTCommitAll_C() { AI_FACTCommitAll(); }

void AI_EvalFunc_FACTValueSet_C(int32_t index, int32_t value) { AI_FACTValueSet(Selected(), index, value); }
int32_t AI_EvalFunc_FACTValueGet_C(int32_t index) { return AI_FACTValueGet(Selected(), index); }
void AI_EvalFunc_FACTFloatSet_C(int32_t index, float value) { AI_FACTFloatSet(Selected(), index, value); }
float AI_EvalFunc_FACTFloatGet_C(int32_t index) { return AI_FACTFloatGet(Selected(), index); }
void AI_EvalFunc_FACTClearAll_C() { AI_FACTFreeAll(1); }

void AI_EvalFunc_FACTCommit_C() {
    const AI_Instance* instance = AI_gpst_TargetInstance;
    // Without a target instance nothing is committed and nothing fails.
    if (instance) AI_FACTCommit(instance->pst_FactoryData);
}

// ------------------------------------------------------------------ handlers
AI_Node* AI_EvalFunc_FACTPositionSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    OnTarget([&] { AI_EvalFunc_FACTPositionSet_C(&v); });
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTSightSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    OnTarget([&] { AI_EvalFunc_FACTSightSet_C(&v); });
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTIntSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    OnTarget([&] { AI_EvalFunc_FACTIntSet_C(value); });
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTPositionGet(AI_Node* node) {
    MATH_tdst_Vector v{};
    OnTarget([&] { AI_EvalFunc_FACTPositionGet_C(&v); });
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTSightGet(AI_Node* node) {
    MATH_tdst_Vector v{};
    OnTarget([&] { AI_EvalFunc_FACTSightGet_C(&v); });
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTIntGet(AI_Node* node) {
    // The body runs and the target pair is reset before the result is pushed.
    AI_PushInt(OnTarget([] { return AI_EvalFunc_FACTIntGet_C(); }));
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTFlagTest(AI_Node* node) {
    const int32_t mask = AI_TakeInt();
    AI_PushInt(OnTarget([&] { return AI_EvalFunc_FACTFlagTest_C(mask); }));
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTSelectOrCreate(AI_Node* node) {
    // The key keeps its 32 bits as unsigned, so a script's -1 becomes 0xFFFFFFFF. Select converts
    // in the same way, so both reach the same entry.
    const uint32_t key = static_cast<uint32_t>(AI_TakeInt());
    OnTarget([&] { AI_EvalFunc_FACTSelectOrCreate_C(key); });
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTReset(AI_Node* node) {
    // Makes the same call as FACTClearAll_C, and like that handler does not go through OnTarget,
    // so the target pair is not reset here.
    AI_FACTFreeAll(1);
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTSelect(AI_Node* node) {
    const uint32_t key = static_cast<uint32_t>(AI_TakeInt());
    AI_PushInt(OnTarget([&] { return AI_EvalFunc_FACTSelect_C(key); }));
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTCommitAll(AI_Node* node) {
    AI_EvalFunc_FACTCommitAll_C();
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTValueSet(AI_Node* node) {
    // Arguments come off in reverse order, value before index; swapping these two lines would
    // write the index as the value.
    const int32_t value = AI_TakeInt();
    const int32_t index = AI_TakeInt();
    OnTarget([&] { AI_EvalFunc_FACTValueSet_C(index, value); });
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTValueGet(AI_Node* node) {
    const int32_t index = AI_TakeInt();
    AI_PushInt(OnTarget([&] { return AI_EvalFunc_FACTValueGet_C(index); }));
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTFloatSet(AI_Node* node) {
    const float value = AI_TakeFloat();
    const int32_t index = AI_TakeInt();
    OnTarget([&] { AI_EvalFunc_FACTFloatSet_C(index, value); });
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTFloatGet(AI_Node* node) {
    const int32_t index = AI_TakeInt();
    AI_PushFloat(OnTarget([&] { return AI_EvalFunc_FACTFloatGet_C(index); }));
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTClearAll(AI_Node* node) {
    AI_EvalFunc_FACTClearAll_C();
    return node + 1;
}

AI_Node* AI_EvalFunc_FACTCommit(AI_Node* node) {
    // Goes through OnTarget, unlike FACTCommitAll, because the body reads the target instance.
    OnTarget([] { AI_EvalFunc_FACTCommit_C(); });
    return node + 1;
}
