// Handlers that many ids of several groups share: functions that do nothing
// in this program, take their arguments off and push a fixed result.

#include <cstring>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"

namespace {

// Builds a family of placeholder handlers from one template, whose parameters fix how many values
// come off, what goes back on, and whether the target pair is reset. Each named handler is one
// choice of these settings and does no other work. The order is the same throughout: reset, take,
// push, next node. The number of values taken must match what the script pushed, or later nodes
// would read the wrong values.
enum class Push { Nothing, IntMinusOne, IntZero, IntOne, FloatZero, ZeroVector, NullString };

// There is no default case, so a new kind of result pushes nothing until it gets a case of its
// own.
void PushResult(Push p) {
    switch (p) {
        case Push::Nothing: break;
        case Push::IntMinusOne: AI_PushInt(-1); break;
        case Push::IntZero: AI_PushInt(0); break;
        case Push::IntOne: AI_PushInt(1); break;
        case Push::FloatZero: AI_PushFloat(0.0f); break;
        case Push::ZeroVector: {
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            AI_PushVector(zero);
            break;
        }
        // A zero word tagged as a string: the script receives a null string, not a pointer to
        // empty text.
        case Push::NullString: AI_PushWord(0, AI_C_TypeIndex_String); break;
    }
}

// Takes `Takes` values (the top one read as a string when `TopIsText`),
// pushes the result, and resets the target pair when `Resets`.
template <int Takes, Push Result, bool Resets, bool TopIsText = false>
AI_Node* Stub(AI_Node* node) {
    // Depends only on the template flag, so a handler that takes no values can still reset the
    // target.
    if (Resets) AI_ResetTarget();
    int n = Takes;
    // The text counts as one of the values taken. With Takes at 3, one string is read and two more
    // values are dropped; with Takes at 0 no string is read, whatever the flag says.
    if (TopIsText && n > 0) {
        AI_TakeString();
        --n;
    }
    // Also reached with 0, for handlers without arguments and for those whose only argument was
    // the text.
    AI_Drop(n);
    // Pushed after the arguments are gone, so the result takes their place on the stack.
    PushResult(Result);
    return node + 1;
}

}  // namespace

AI_Node* AI_EvalFunc_StubA(AI_Node* n) { return Stub<0, Push::IntMinusOne, false>(n); }
AI_Node* AI_EvalFunc_StubB(AI_Node* n) { return Stub<0, Push::FloatZero, false>(n); }
AI_Node* AI_EvalFunc_StubC1(AI_Node* n) { return Stub<2, Push::IntMinusOne, true>(n); }
// The same settings as StubC1, but a separate handler: changing one leaves the other as it is.
AI_Node* AI_EvalFunc_StubC2(AI_Node* n) { return Stub<2, Push::IntMinusOne, true>(n); }
AI_Node* AI_EvalFunc_StubD(AI_Node* n) { return Stub<1, Push::Nothing, true>(n); }
AI_Node* AI_EvalFunc_StubE(AI_Node* n) { return Stub<2, Push::Nothing, false>(n); }
AI_Node* AI_EvalFunc_StubF(AI_Node* n) { return Stub<2, Push::FloatZero, false>(n); }
AI_Node* AI_EvalFunc_StubG(AI_Node* n) { return Stub<1, Push::Nothing, false>(n); }
AI_Node* AI_EvalFunc_StubH(AI_Node* n) { return Stub<4, Push::IntZero, false>(n); }
AI_Node* AI_EvalFunc_StubI(AI_Node* n) { return Stub<5, Push::IntZero, false>(n); }
AI_Node* AI_EvalFunc_StubJ(AI_Node* n) { return Stub<2, Push::IntMinusOne, false>(n); }
AI_Node* AI_EvalFunc_StubK(AI_Node* n) { return Stub<1, Push::IntMinusOne, false>(n); }
AI_Node* AI_EvalFunc_StubL(AI_Node* n) { return Stub<1, Push::FloatZero, false>(n); }
AI_Node* AI_EvalFunc_StubM(AI_Node* n) { return Stub<2, Push::Nothing, true>(n); }
// The same settings as StubD.
AI_Node* AI_EvalFunc_StubN(AI_Node* n) { return Stub<1, Push::Nothing, true>(n); }
AI_Node* AI_EvalFunc_StubO(AI_Node* n) { return Stub<1, Push::IntMinusOne, true>(n); }
AI_Node* AI_EvalFunc_StubP(AI_Node* n) { return Stub<4, Push::Nothing, false>(n); }
AI_Node* AI_EvalFunc_StubQ(AI_Node* n) { return Stub<0, Push::Nothing, false>(n); }
// Reads the top value as text and drops the two below it.
AI_Node* AI_EvalFunc_StubR(AI_Node* n) { return Stub<3, Push::Nothing, false, true>(n); }
AI_Node* AI_EvalFunc_StubS(AI_Node* n) { return Stub<2, Push::Nothing, false, true>(n); }
AI_Node* AI_EvalFunc_StubT(AI_Node* n) { return Stub<3, Push::Nothing, true>(n); }
// Its only effect is the reset of the target pair.
AI_Node* AI_EvalFunc_StubU(AI_Node* n) { return Stub<0, Push::Nothing, true>(n); }
AI_Node* AI_EvalFunc_StubV(AI_Node* n) { return Stub<4, Push::Nothing, true>(n); }
// The only handler here that answers with a vector.
AI_Node* AI_EvalFunc_StubW(AI_Node* n) { return Stub<0, Push::ZeroVector, true>(n); }
// The same settings as StubG, as StubY below has those of StubP.
AI_Node* AI_EvalFunc_StubX(AI_Node* n) { return Stub<1, Push::Nothing, false>(n); }
AI_Node* AI_EvalFunc_StubY(AI_Node* n) { return Stub<4, Push::Nothing, false>(n); }

AI_Node* AI_EvalFunc_Drop3(AI_Node* n) { return Stub<3, Push::Nothing, false>(n); }
AI_Node* AI_EvalFunc_Zero1(AI_Node* n) { return Stub<1, Push::IntZero, false>(n); }

AI_Node* AI_EvalFunc_StubOne(AI_Node* n) { return Stub<0, Push::IntOne, false>(n); }
AI_Node* AI_EvalFunc_StubZero(AI_Node* n) { return Stub<0, Push::IntZero, false>(n); }
AI_Node* AI_EvalFunc_StubText(AI_Node* n) { return Stub<1, Push::Nothing, false, true>(n); }
// The argument is dropped as a plain value and not read as text, unlike in StubText and
// StubTextZero.
AI_Node* AI_EvalFunc_StubTextEmpty(AI_Node* n) { return Stub<1, Push::NullString, false>(n); }
AI_Node* AI_EvalFunc_StubTextZero(AI_Node* n) { return Stub<1, Push::IntZero, false, true>(n); }
AI_Node* AI_EvalFunc_StubEmptyText(AI_Node* n) { return Stub<0, Push::NullString, false>(n); }
