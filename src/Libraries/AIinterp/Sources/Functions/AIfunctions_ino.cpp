// The pad-input functions 7000-7019 over the input layer's masks, sticks
// and switch table.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace {

// Lets scripts query the pad's buttons and sticks and change a few values of the input layer. A
// table handler pops its arguments in reverse order, calls a direct body or the input layer,
// pushes a result if the function has one, and returns the following node. Button numbers are cut
// to their low five bits before they reach the input layer, so 33 means button 1 and -1 means
// button 31. Nothing is stored here: the state, including the switch table, belongs to the input
// layer.
uint32_t Bit(int32_t button) { return static_cast<uint32_t>(button) & 31u; }

}  // namespace

// ================================================================== direct bodies
int32_t AI_EvalFunc_GAMEModeIs_C(int32_t mode) { return (mode & 0xFF) == 0 ? 1 : 0; }

// A held button answers 255, not 1, so callers should test for non-zero. The just-pressed and
// just-released bodies hand back the input layer's own value instead.
int32_t AI_EvalFunc_INOButtonDown_C(int32_t pad, int32_t button) {
    return INO_IsButtonDown(pad, Bit(button)) ? 255 : 0;
}

int32_t AI_EvalFunc_INOButtonJustPressed_C(int32_t pad, int32_t button) {
    return INO_IsButtonJustPressed(pad, Bit(button));
}

int32_t AI_EvalFunc_INOButtonJustReleased_C(int32_t pad, int32_t button) {
    return INO_IsButtonJustReleased(pad, Bit(button));
}

// The last argument selects the stick: 0 here, 1 for the camera stick below.
void AI_EvalFunc_INOStickGet_C(int32_t pad, MATH_tdst_Vector* out) { INO_GetStick(pad, out, 0); }

void AI_EvalFunc_INOCameraStickGet_C(int32_t pad, MATH_tdst_Vector* out) { INO_GetStick(pad, out, 1); }

// The pad number is ignored, as the clearing call takes none.
void AI_EvalFunc_INOButtonsClear_C(int32_t) { INO_ClearButtons(); }

void AI_EvalFunc_INOScriptPadValueSet_C(int32_t value) { INO_SetScriptPadValue(value); }

int32_t AI_EvalFunc_INOScriptPadValueGet_C() { return INO_GetScriptPadValue(); }

void AI_EvalFunc_INOFrameStepFlagSet_C(int32_t value) { INO_SetFrameStepFlag(value); }

// ================================================================== table handlers
AI_Node* AI_EvalFunc_GAMEModeIs(AI_Node* node) {
    // Just the low byte of the mode is compared with 0, so 0 and 256 both push 1 while 1 pushes 0.
    AI_PushInt(AI_EvalFunc_GAMEModeIs_C(AI_TakeInt()));
    return node + 1;
}

AI_Node* AI_EvalFunc_INOAlwaysFalse1(AI_Node* node) {
    // The unused argument still has to leave the stack, or later functions would take it as
    // theirs.
    AI_Drop(1);
    AI_PushInt(0);
    return node + 1;
}

AI_Node* AI_EvalFunc_INOButtonDown(AI_Node* node) {
    // The button was pushed last and so comes off first; swapping these two lines would exchange
    // pad and button.
    const int32_t button = AI_TakeInt();
    const int32_t pad = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_INOButtonDown_C(pad, button));
    return node + 1;
}

AI_Node* AI_EvalFunc_INOStickGet(AI_Node* node) {
    MATH_tdst_Vector v;
    AI_EvalFunc_INOStickGet_C(AI_TakeInt(), &v);
    aiargs::PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_INOButtonJustPressed(AI_Node* node) {
    const int32_t button = AI_TakeInt();
    const int32_t pad = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_INOButtonJustPressed_C(pad, button));
    return node + 1;
}

AI_Node* AI_EvalFunc_INOButtonJustReleased(AI_Node* node) {
    const int32_t button = AI_TakeInt();
    const int32_t pad = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_INOButtonJustReleased_C(pad, button));
    return node + 1;
}

AI_Node* AI_EvalFunc_INOCameraStickGet(AI_Node* node) {
    MATH_tdst_Vector v;
    AI_EvalFunc_INOCameraStickGet_C(AI_TakeInt(), &v);
    aiargs::PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_INOSwitchSwap(AI_Node* node) {
    // Both arguments are taken before the index is checked, so a bad index leaves the stack
    // balanced too.
    const uint32_t value = static_cast<uint32_t>(AI_TakeInt());
    const int32_t index = AI_TakeInt();
    // The table has three entries: any other index changes nothing.
    if (index < 0 || index > 2) {
        AI_PushInt(0);
        return node + 1;
    }
    const uint32_t previous = INO_gal_Switches[index];
    // Switches are stored inverted and inverted again on the way out. Writing 1 stores 0xFFFFFFFE,
    // and the next swap of that entry pushes 1 again.
    INO_gal_Switches[index] = ~value;
    AI_PushInt(static_cast<int32_t>(~previous));
    return node + 1;
}

AI_Node* AI_EvalFunc_INODrop2(AI_Node* node) {
    // Takes two arguments and pushes nothing, so it suits only calls that expect no result.
    AI_Drop(2);
    return node + 1;
}

AI_Node* AI_EvalFunc_INODrop3(AI_Node* node) {
    AI_Drop(3);
    return node + 1;
}

AI_Node* AI_EvalFunc_INOButtonsClear(AI_Node* node) {
    AI_EvalFunc_INOButtonsClear_C(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_INOScriptPadValueSet(AI_Node* node) {
    AI_EvalFunc_INOScriptPadValueSet_C(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_INOScriptPadValueGet(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_INOScriptPadValueGet_C());
    return node + 1;
}

AI_Node* AI_EvalFunc_INOAlwaysFalse(AI_Node* node) {
    // Unlike INOAlwaysFalse1, this takes no argument before it pushes 0.
    AI_PushInt(0);
    return node + 1;
}

AI_Node* AI_EvalFunc_INOScriptPadValue2Set(AI_Node* node) {
    INO_SetScriptPadValue2(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_INOFrameStepFlagSet(AI_Node* node) {
    AI_EvalFunc_INOFrameStepFlagSet_C(AI_TakeInt());
    return node + 1;
}
