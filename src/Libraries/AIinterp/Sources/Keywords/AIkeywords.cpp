// Keywords: assignments, arithmetic, comparisons, jumps, ".", the words that
// end or suspend a track, timers and the parameter stack.

#include "Libraries/AIinterp/Sources/Keywords/AIkeywords.h"

#include <cstring>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Categs/AIcateg.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "PCShell/PCtimer.h"

// Executes the operator and control words of a script. A handler receives its node, works on the
// value stack and returns the node to run next: the following one, a jump target, or a code node
// that ends or suspends the track. A stacked value is an entry with a type and a pointer, plus a
// fixed-size slot holding its bytes; the right operand is on top. For a reference the pointer
// leads to the variable, so assignments write through it, while operators compute in the slot and
// point the entry back at it. AI_gast_Keywords ties ids to handlers.
#define AI_C_SrcKeywords "Libraries\\AIinterp\\Sources\\Keywords\\AIkeywords"

namespace {

inline AI_Node* Next(AI_Node* node) { return node + 1; }
// The offset counts nodes from the jump itself: 3 lands on the third node after it, 1 is the same
// as Next, and a negative value goes back.
inline AI_Node* Jump(AI_Node* node) { return node + node->l_Value; }

// Slots are raw bytes whose type is known at run time only; memcpy reads them without breaking
// alignment or aliasing rules.
inline int32_t Int(const void* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline float Float(const void* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
// The argument's C++ type picks the overload and so the bits stored. A number meant for a float
// slot must be cast to float first, or integer bits end up there.
inline void Put(void* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void Put(void* p, float v) { std::memcpy(p, &v, 4); }

// Wrapping integer arithmetic: scripts may overflow, the program must not.
inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) - uint32_t(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(uint32_t(a) * uint32_t(b)); }
// Division by zero gives 0 and INT_MIN / -1 gives INT_MIN instead of a trap.
inline int32_t Div(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return Sub(0, a);
    return a / b;
}

// The order matters: IsBitOp treats Or and all that follows as bit operations, so arithmetic
// operations must stay in front of Or.
enum class Op { Sub, Add, Mul, Div, Or, And, Xor, Shl, Shr };

int32_t IntOp(Op op, int32_t a, int32_t b) {
    switch (op) {
        case Op::Sub: return Sub(a, b);
        case Op::Add: return Add(a, b);
        case Op::Mul: return Mul(a, b);
        case Op::Div: return Div(a, b);
        case Op::Or: return a | b;
        case Op::And: return a & b;
        case Op::Xor: return a ^ b;
        // The count is taken modulo 32, as larger shifts are undefined in C++: a shift by 33 moves
        // one bit, one by 32 none. Going through unsigned keeps a left shift of a negative number
        // defined.
        case Op::Shl: return static_cast<int32_t>(uint32_t(a) << (b & 31));
        // Shifts the signed value, so the sign is kept: -8 shifted by 1 gives -4.
        case Op::Shr: return a >> (b & 31);
    }
    return 0;
}

bool IsBitOp(Op op) { return op >= Op::Or; }

float FloatOp(Op op, float a, float b) {
    // Bit operations have no meaning on floats, so both sides are rounded, combined as integers
    // and converted back: 6.0 or 1.0 gives 7.0.
    if (IsBitOp(op)) return static_cast<float>(IntOp(op, AI_RoundToInt(a), AI_RoundToInt(b)));
    switch (op) {
        case Op::Sub: return a - b;
        case Op::Add: return a + b;
        case Op::Mul: return a * b;
        // Only Div gets here. Unlike the integer Div there is no test for zero: the result is then
        // an infinity or NaN.
        default: return a / b;
    }
}

// The number rule: the result replaces the left operand.
template <Op O>
AI_Node* Binary(AI_Node* node) {
    // One float operand makes the whole operation float: 7 / 2 gives 3, but 7 / 2.0 gives 3.5.
    // With no float on either side both are taken as integers, whatever their types.
    const AI_tdst_StackEntry right = *AI_StackEntry(0);
    uint8_t* rs = static_cast<uint8_t*>(AI_TopSlot());
    AI_tdst_StackEntry* left = AI_StackEntry(1);
    uint8_t* ls = rs - AI_C_SlotSize;
    if (left->w_Type == AI_C_TypeIndex_Float || right.w_Type == AI_C_TypeIndex_Float) {
        const float a = left->w_Type == AI_C_TypeIndex_Int ? static_cast<float>(Int(ls)) : Float(ls);
        const float b = right.w_Type == AI_C_TypeIndex_Int ? static_cast<float>(Int(rs)) : Float(rs);
        Put(ls, FloatOp(O, a, b));
        left->w_Type = AI_C_TypeIndex_Float;
    } else {
        Put(ls, IntOp(O, Int(ls), Int(rs)));
        left->w_Type = AI_C_TypeIndex_Int;
    }
    // The left entry may have pointed at a variable; from here on it must name the result in the
    // slot.
    left->p_Value = ls;
    AI_Drop(1);
    return Next(node);
}

// The value on top converted to the reference's type, as the assignment
// rule says (numbers only).
int32_t ValueAsInt(const AI_tdst_StackEntry& e, const uint8_t* slot) {
    // Any type but Float is read as integer bits. ValueAsFloat mirrors this: any type but Int is
    // read as float bits.
    return e.w_Type == AI_C_TypeIndex_Float ? AI_RoundToInt(Float(slot)) : Int(slot);
}
float ValueAsFloat(const AI_tdst_StackEntry& e, const uint8_t* slot) {
    return e.w_Type == AI_C_TypeIndex_Int ? static_cast<float>(Int(slot)) : Float(slot);
}

// The reference lies under the value. Conversion takes place in a copy of the slot and only
// between Int and Float; other pairs are copied unconverted, by the reference's type. Both entries
// are dropped, so an assignment leaves no value behind.
AI_Node* Assign(AI_Node* node) {
    const AI_tdst_StackEntry value = *AI_StackEntry(0);
    const uint8_t* vs = static_cast<uint8_t*>(AI_TopSlot());
    const AI_tdst_StackEntry ref = *AI_StackEntry(1);
    alignas(16) uint8_t tmp[AI_C_SlotSize];
    std::memcpy(tmp, vs, sizeof tmp);
    if (ref.w_Type == AI_C_TypeIndex_Float && value.w_Type == AI_C_TypeIndex_Int) {
        Put(tmp, static_cast<float>(Int(vs)));
    } else if (ref.w_Type == AI_C_TypeIndex_Int && value.w_Type == AI_C_TypeIndex_Float) {
        Put(tmp, AI_RoundToInt(Float(vs)));
    }
    AI_CopyValue(ref.w_Type, tmp, ref.p_Value);
    AI_Drop(2);
    return Next(node);
}

template <Op O>
AI_Node* CompoundAssign(AI_Node* node) {
    const AI_tdst_StackEntry value = *AI_StackEntry(0);
    const uint8_t* vs = static_cast<uint8_t*>(AI_TopSlot());
    const AI_tdst_StackEntry ref = *AI_StackEntry(1);
    // The variable's type decides, not the value's. For an integer variable holding 10,
    // multiplying by 0.25 rounds the factor to 0 first and stores 0, where Binary would give 2.5.
    // The current value is read through the pointer, not from the slot.
    if (ref.w_Type == AI_C_TypeIndex_Float) {
        Put(ref.p_Value, FloatOp(O, Float(ref.p_Value), ValueAsFloat(value, vs)));
    } else {
        Put(ref.p_Value, IntOp(O, Int(ref.p_Value), ValueAsInt(value, vs)));
    }
    AI_Drop(2);
    return Next(node);
}

template <int Delta>
AI_Node* Step(AI_Node* node) {
    // Pops the reference and pushes nothing back, so the stepped value is not left for an
    // enclosing expression.
    const AI_tdst_StackEntry ref = AI_TakeEntry();
    alignas(16) uint8_t tmp[AI_C_SlotSize] = {};
    // AI_CopyValue is used both ways, so reading and writing follow the reference's type while the
    // sum is done in a zeroed slot.
    AI_CopyValue(ref.w_Type, ref.p_Value, tmp);
    if (ref.w_Type == AI_C_TypeIndex_Float) {
        Put(tmp, Float(tmp) + static_cast<float>(Delta));
    } else {
        Put(tmp, Add(Int(tmp), Delta));
    }
    AI_CopyValue(ref.w_Type, tmp, ref.p_Value);
    return Next(node);
}

AI_Node* Not(AI_Node* node) {
    AI_tdst_StackEntry* e = AI_StackEntry(0);
    uint8_t* s = static_cast<uint8_t*>(AI_TopSlot());
    if (e->w_Type == AI_C_TypeIndex_Float) {
        Put(s, Float(s) == 0.0f ? 1.0f : 0.0f);
    } else {
        // True is 255 here, not 1: applying the word twice to 5 gives 0, then 255. A float keeps
        // its type and gets 1.0 or 0.0.
        Put(s, Int(s) == 0 ? 255 : 0);
    }
    e->p_Value = s;
    return Next(node);
}

AI_Node* Negate(AI_Node* node) {
    AI_tdst_StackEntry* e = AI_StackEntry(0);
    uint8_t* s = static_cast<uint8_t*>(AI_TopSlot());
    if (e->w_Type == AI_C_TypeIndex_Float) {
        Put(s, -Float(s));
    } else {
        // Subtracting from 0 with wrapping leaves INT_MIN unchanged instead of overflowing.
        Put(s, Sub(0, Int(s)));
    }
    e->p_Value = s;
    return Next(node);
}

AI_Node* Complement(AI_Node* node) {
    AI_tdst_StackEntry* e = AI_StackEntry(0);
    uint8_t* s = static_cast<uint8_t*>(AI_TopSlot());
    // A float is rounded first and the result is an integer either way: both 5 and 5.0 give -6.
    const int32_t v = e->w_Type == AI_C_TypeIndex_Float ? AI_RoundToInt(Float(s)) : Int(s);
    Put(s, ~v);
    e->w_Type = AI_C_TypeIndex_Int;
    e->p_Value = s;
    return Next(node);
}

enum class Cmp { Eq, Ge, Le, Gt, Lt, Ne };

// Both operands must have been brought to one type. With a NaN on either side only Ne is true.
template <class T>
bool Compare(Cmp c, T a, T b) {
    switch (c) {
        case Cmp::Eq: return a == b;
        case Cmp::Ge: return a >= b;
        case Cmp::Le: return a <= b;
        case Cmp::Gt: return a > b;
        case Cmp::Lt: return a < b;
        case Cmp::Ne: return a != b;
    }
    return false;
}

// The comparison rule: the left operand's type decides.
template <Cmp C>
AI_Node* Comparison(AI_Node* node) {
    const AI_tdst_StackEntry right = AI_TakeEntry();
    // Popping only lowers the top; the bytes stay in place. Both pointers are therefore good until
    // AI_PushBool writes the result, which must come last.
    const uint8_t* rs = AI_gac_ValueStack + AI_gul_StackTop;
    const AI_tdst_StackEntry left = AI_TakeEntry();
    const uint8_t* ls = AI_gac_ValueStack + AI_gul_StackTop;
    bool r;
    // The right side is converted to the left's type, so the order of operands counts: 1 < 1.4
    // rounds 1.4 to 1 and is false, while 1.4 > 1 is compared in floats and is true.
    if (left.w_Type == AI_C_TypeIndex_Float) {
        r = Compare(C, Float(ls), ValueAsFloat(right, rs));
    } else {
        r = Compare(C, Int(ls), ValueAsInt(right, rs));
    }
    AI_PushBool(r ? 1 : 0);
    return Next(node);
}

AI_Node* ObjectEqual(AI_Node* node) {
    AI_TakeEntry();
    const uint32_t b = static_cast<uint32_t>(Int(AI_gac_ValueStack + AI_gul_StackTop));
    AI_TakeEntry();
    const uint32_t a = static_cast<uint32_t>(Int(AI_gac_ValueStack + AI_gul_StackTop));
    // Compares the resolved objects, not the raw words, so two different words that lead to the
    // same object are equal.
    AI_PushInt(AI_pst_ObjectFromValue(a) == AI_pst_ObjectFromValue(b) ? 1 : 0);
    return Next(node);
}

// ------------------------------------------------------------------ control
// A word that ends or suspends a track, met inside a script-defined
// function, returns from the function instead.
AI_Node* ReturnFromFunction(AI_Node* node) {
    // Scans ahead from the next node to the definition's closing node, or to an end node if that
    // comes first, and returns it for the evaluator to meet. The saved node of the track is not
    // touched.
    AI_Node* p = node + 1;
    while (p->uc_Category != AI_C_CatDefinitionEnd && !AI_IsEnd(p)) ++p;
    return p;
}

AI_Node* Resume(AI_Node* node) {
    // Outside a function the jump target is stored as the track's current node, so the track goes
    // on from there when it is next run, and the suspend code ends this run. Inside a function the
    // offset is not used.
    if (AI_gi_FunctionStackLevel > 0) return ReturnFromFunction(node);
    *AI_gpul_CurrentNodeHolder = reinterpret_cast<uintptr_t>(Jump(node));
    return AI_CodeNode(AI_C_CodeSuspend);
}

// Makes the object on the stack the target of the word that follows. Target object and target
// instance are set together, as handlers read either one.
AI_Node* Dot(AI_Node* node) {
    AI_TakeEntry();
    const uint32_t value = static_cast<uint32_t>(Int(AI_gac_ValueStack + AI_gul_StackTop));
    // The global instance belongs to no object, so it is recognised by its own address and leaves
    // the target object null.
    if (AI_gpst_GlobalInstance && value == plat::ToEngineAddress(AI_gpst_GlobalInstance)) {
        AI_gpst_TargetInstance = AI_gpst_GlobalInstance;
        AI_gpst_TargetGameObject = nullptr;
    } else {
        OBJ_tdst_GameObject* o = static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(value));
        AI_gpst_TargetGameObject = o;
        AI_gpst_TargetInstance = AI_pst_GetInstance(o);
    }
    return Next(node);
}

AI_Node* TimerTest(AI_Node* node) {
    // The target is read before it is reset, and the reset happens even without an instance, so it
    // cannot leak into the next word.
    AI_Instance* instance = AI_gpst_TargetInstance;
    AI_ResetTarget();
    int32_t running = 0;
    if (instance) {
        // A delay is stored negative and climbs to 0. Started with 2.0 and a frame time of 0.5, it
        // reads -1.5, -1.0 and -0.5, each answering 1, then 0 and the answer 0. It advances only
        // when tested, once per test, so two tests in one frame count the frame twice.
        float& d = instance->af_Delays[AI_gi_CurrentTrack];
        d += TIM_gf_FrameTime;
        if (d >= 0.0f) {
            d = 0.0f;
        } else {
            running = 1;
        }
    }
    AI_PushInt(running);
    return Next(node);
}

AI_Node* TimerStart(AI_Node* node) {
    const float t = AI_TakeFloat();
    AI_Instance* instance = AI_gpst_TargetInstance;
    AI_ResetTarget();
    // One delay exists per track: the slot is that of the running track, in the target's instance.
    // Starting again overwrites the old delay, and a time of 0 is over at the next test.
    if (instance) instance->af_Delays[AI_gi_CurrentTrack] = -t;
    return Next(node);
}

AI_Node* Return(AI_Node* node) {
    // Outside a function the saved node is set to 0, so no position is kept to go on from. Stop
    // does the same and differs in the code it returns.
    if (AI_gi_FunctionStackLevel > 0) return ReturnFromFunction(node);
    *AI_gpul_CurrentNodeHolder = 0;
    return AI_CodeNode(AI_C_CodeReturn);
}

AI_Node* Stop(AI_Node* node) {
    if (AI_gi_FunctionStackLevel > 0) return ReturnFromFunction(node);
    *AI_gpul_CurrentNodeHolder = 0;
    return AI_CodeNode(AI_C_CodeStop);
}

AI_Node* ReturnTrack(AI_Node* node) {
    // Unlike Return and Stop, this word is an error inside a function rather than a return from
    // it.
    if (AI_gi_FunctionStackLevel != 0) {
        AI_RunFail(AI_C_SrcKeywords, __LINE__, "AI_gi_FunctionStackLevel == 0",
                   "The function [ReturnTrack] cannot be use inside a function");
    }
    (void)node;
    *AI_gpul_CurrentNodeHolder = 0;
    return AI_CodeNode(AI_C_CodeReturnTrack);
}

// ------------------------------------------------------------------ parameter stack
AI_Node* ParamPush(AI_Node* node) {
    // Moves the top value to the parameter stack, copying its bytes from the slot, so a later
    // change of the variable it came from does not reach the parameter.
    const AI_tdst_StackEntry e = AI_TakeEntry();
    const uint32_t size = AI_ul_TypeSize(e.w_Type);
    // Entries and bytes are limited separately and both are checked before anything is written.
    // Values are packed by their type's size, not by slot.
    if (AI_gi_ParamLevel >= AI_C_ParamEntries || AI_gul_ParamTop + size > AI_C_ParamBytes) {
        AI_RunFail(AI_C_SrcKeywords, __LINE__, "AI_gul_ParamTop < 1024", "AI Engine Error: the parameter stack is full");
    }
    uint8_t* p = AI_gac_ParamStack + AI_gul_ParamTop;
    std::memcpy(p, AI_gac_ValueStack + AI_gul_StackTop, size);
    AI_gast_ParamTypes[AI_gi_ParamLevel++] = {e.w_Type, p};
    AI_gul_ParamTop += size;
    return Next(node);
}

// Takes the line from the caller, so the error names the word that failed.
void ParamUnderflow(int line) {
    AI_RunFail(AI_C_SrcKeywords, line, "AI_gi_ParamLevel > n", "AI Engine Error: the parameter stack is empty");
}

AI_Node* ParamTake(AI_Node* node) {
    if (AI_gi_ParamLevel <= 0) ParamUnderflow(__LINE__);
    // Level and byte top go down together; the bytes remain readable until the next push to this
    // stack.
    const AI_tdst_StackEntry e = AI_gast_ParamTypes[--AI_gi_ParamLevel];
    AI_gul_ParamTop -= AI_ul_TypeSize(e.w_Type);
    // Zeroed, because a value shorter than a slot would otherwise bring stray bytes onto the value
    // stack.
    alignas(16) uint8_t tmp[AI_C_SlotSize] = {};
    std::memcpy(tmp, e.p_Value, AI_ul_TypeSize(e.w_Type));
    AI_PushValue(tmp, e.w_Type);
    return Next(node);
}

AI_Node* ParamRead(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    if (n < 0 || n >= AI_gi_ParamLevel) ParamUnderflow(__LINE__);
    // n counts back from the newest: with three parameters, 0 reads index 2 and 2 reads index 0.
    // The parameter stays where it is.
    const AI_tdst_StackEntry e = AI_gast_ParamTypes[AI_gi_ParamLevel - 1 - n];
    alignas(16) uint8_t tmp[AI_C_SlotSize] = {};
    std::memcpy(tmp, e.p_Value, AI_ul_TypeSize(e.w_Type));
    AI_PushValue(tmp, e.w_Type);
    return Next(node);
}

AI_Node* ParamDrop(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    // n may equal the level here, which drops them all; ParamRead needs n to be smaller.
    if (n < 0 || n > AI_gi_ParamLevel) ParamUnderflow(__LINE__);
    // Taken off one by one, since each may have a different size.
    for (int32_t i = 0; i < n; ++i) AI_gul_ParamTop -= AI_ul_TypeSize(AI_gast_ParamTypes[--AI_gi_ParamLevel].w_Type);
    return Next(node);
}

// ------------------------------------------------------------------ jumps
AI_Node* JumpAlways(AI_Node* node) { return Jump(node); }

// Short-circuit "and": on zero the right side is jumped over. The tested value is not popped on
// either path, so it is still there as the result after the jump.
AI_Node* AndThen(AI_Node* node) {
    AI_tdst_StackEntry* e = AI_StackEntry(0);
    // Only the tag changes; the bytes are kept and tested as they are.
    e->w_Type = AI_C_TypeIndex_Int;
    return Int(AI_TopSlot()) != 0 ? Next(node) : Jump(node);
}

// Mirror of AndThen: a non-zero value jumps over the right side and stays as the result.
AI_Node* OrElse(AI_Node* node) {
    AI_tdst_StackEntry* e = AI_StackEntry(0);
    e->w_Type = AI_C_TypeIndex_Int;
    return Int(AI_TopSlot()) != 0 ? Jump(node) : Next(node);
}

// Pops the condition on both paths, unlike AndThen and OrElse, so the stack has the same depth
// wherever the script goes on.
AI_Node* JumpIfFalse(AI_Node* node) { return AI_TakeInt() == 0 ? Jump(node) : Next(node); }
AI_Node* JumpIfTrue(AI_Node* node) { return AI_TakeInt() != 0 ? Jump(node) : Next(node); }

AI_Node* FalseAndJump(AI_Node* node) {
    // The pushed 0 is what the code at the jump target finds as its value.
    AI_PushBool(0);
    return Jump(node);
}

// ------------------------------------------------------------------ vectors
struct Vec {
    float v[3];
};

Vec VecAt(const void* p) {
    Vec r;
    std::memcpy(r.v, p, 12);
    return r;
}

// Kind selects the operation: 0 sets, 1 adds, 2 subtracts, 3 multiplies by a number, 4 divides by
// one.
template <int Kind>
AI_Node* VectorAssign(AI_Node* node) {
    const AI_tdst_StackEntry value = *AI_StackEntry(0);
    const uint8_t* vs = static_cast<uint8_t*>(AI_TopSlot());
    const AI_tdst_StackEntry ref = *AI_StackEntry(1);
    // Twelve bytes are read and written through the reference, so a smaller variable is refused
    // before its neighbours could be overwritten.
    if (AI_ul_TypeSize(ref.w_Type) < 12) AI_BadAddress(__LINE__, "vector into a smaller value");
    Vec r = VecAt(ref.p_Value);
    if (Kind <= 2) {
        const Vec b = VecAt(vs);
        for (int i = 0; i < 3; ++i) r.v[i] = Kind == 0 ? b.v[i] : Kind == 1 ? r.v[i] + b.v[i] : r.v[i] - b.v[i];
    } else {
        float k = ValueAsFloat(value, vs);
        // Division is done as one reciprocal and three products; a zero divisor gives infinities
        // or NaN.
        if (Kind == 4) k = 1.0f / k;
        for (float& x : r.v) x *= k;
    }
    std::memcpy(ref.p_Value, r.v, 12);
    AI_Drop(2);
    return Next(node);
}

// Binary vector results replace the left operand.
void ReplaceLeftWithVector(const Vec& r) {
    // Overwrites the left slot and drops the right one, so callers must have copied what they need
    // from both beforehand.
    AI_tdst_StackEntry* left = AI_StackEntry(1);
    uint8_t* ls = static_cast<uint8_t*>(AI_TopSlot()) - AI_C_SlotSize;
    std::memcpy(ls, r.v, 12);
    left->w_Type = AI_C_TypeIndex_Vector;
    left->p_Value = ls;
    AI_Drop(1);
}

template <int Sign>
AI_Node* VectorSum(AI_Node* node) {
    const uint8_t* rs = static_cast<uint8_t*>(AI_TopSlot());
    const Vec a = VecAt(rs - AI_C_SlotSize), b = VecAt(rs);
    Vec r;
    // With Sign -1 this is left minus right.
    for (int i = 0; i < 3; ++i) r.v[i] = a.v[i] + Sign * b.v[i];
    ReplaceLeftWithVector(r);
    return Next(node);
}

// Vector by number, in either order.
template <bool Divide>
AI_Node* VectorScale(AI_Node* node) {
    const AI_tdst_StackEntry right = *AI_StackEntry(0);
    const AI_tdst_StackEntry left = *AI_StackEntry(1);
    const uint8_t* rs = static_cast<uint8_t*>(AI_TopSlot());
    const uint8_t* ls = rs - AI_C_SlotSize;
    // The left type alone decides which side is the vector: if it is not one, the right side is
    // read as the vector and the left as the number.
    const bool vector_left = left.w_Type == AI_C_TypeIndex_Vector;
    Vec r = VecAt(vector_left ? ls : rs);
    float k = vector_left ? ValueAsFloat(right, rs) : ValueAsFloat(left, ls);
    if (Divide) k = 1.0f / k;
    for (float& x : r.v) x *= k;
    ReplaceLeftWithVector(r);
    return Next(node);
}

AI_Node* NumberTimesVector(AI_Node* node) {
    const AI_tdst_StackEntry left = *AI_StackEntry(1);
    const uint8_t* rs = static_cast<uint8_t*>(AI_TopSlot());
    Vec r = VecAt(rs);
    // Here the order is fixed, number left and vector right, with no look at the right type: 2
    // times (1, 0, 3) gives (2, 0, 6).
    const float k = ValueAsFloat(left, rs - AI_C_SlotSize);
    for (float& x : r.v) x *= k;
    ReplaceLeftWithVector(r);
    return Next(node);
}

AI_Node* VectorNegate(AI_Node* node) {
    AI_tdst_StackEntry* e = AI_StackEntry(0);
    uint8_t* s = static_cast<uint8_t*>(AI_TopSlot());
    Vec r = VecAt(s);
    for (float& x : r.v) x = -x;
    std::memcpy(s, r.v, 12);
    e->w_Type = AI_C_TypeIndex_Vector;
    // The negated copy lives in the slot, so a variable the operand came from keeps its value.
    e->p_Value = s;
    return Next(node);
}

template <bool Equal>
AI_Node* VectorCompare(AI_Node* node) {
    AI_TakeEntry();
    const Vec b = VecAt(AI_gac_ValueStack + AI_gul_StackTop);
    AI_TakeEntry();
    const Vec a = VecAt(AI_gac_ValueStack + AI_gul_StackTop);
    // Exact comparison with no tolerance; a NaN component makes a vector differ even from itself.
    const bool same = a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2];
    AI_PushInt(same == Equal ? 1 : 0);
    return Next(node);
}

// ------------------------------------------------------------------ messages, texts, words
AI_Node* MessageAssign(AI_Node* node) {
    const uint8_t* vs = static_cast<uint8_t*>(AI_TopSlot());
    const AI_tdst_StackEntry ref = *AI_StackEntry(1);
    // The copy is made as a message whatever type the reference has, so its room is checked first.
    if (AI_ul_TypeSize(ref.w_Type) < AI_C_MessageSize) AI_BadAddress(__LINE__, "message into a smaller value");
    AI_CopyValue(AI_C_TypeIndex_Message, vs, ref.p_Value);
    AI_Drop(2);
    return Next(node);
}

AI_Node* TextAssign(AI_Node* node) {
    const uint8_t* vs = static_cast<uint8_t*>(AI_TopSlot());
    const AI_tdst_StackEntry ref = *AI_StackEntry(1);
    // A text reference takes eight bytes, two words copied as they are.
    if (AI_ul_TypeSize(ref.w_Type) < 8) AI_BadAddress(__LINE__, "text reference into a smaller value");
    std::memcpy(ref.p_Value, vs, 8);
    AI_Drop(2);
    return Next(node);
}

AI_Node* TextAdvance(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    AI_tdst_StackEntry* e = AI_StackEntry(0);
    uint8_t* s = static_cast<uint8_t*>(AI_TopSlot());
    // Adds n to the second word of the text reference and leaves the first alone. The change is
    // made in the slot, so storing it takes a separate TextAssign.
    Put(s + 4, Add(Int(s + 4), n));
    e->p_Value = s;
    return Next(node);
}

AI_Node* WordAssign(AI_Node* node) {
    const uint8_t* vs = static_cast<uint8_t*>(AI_TopSlot());
    const AI_tdst_StackEntry ref = *AI_StackEntry(1);
    alignas(16) uint8_t tmp[AI_C_SlotSize] = {};
    // Takes four bytes and leaves the rest zero, then copies by the reference's type. Unlike
    // Assign it never converts between integer and float.
    std::memcpy(tmp, vs, 4);
    AI_CopyValue(ref.w_Type, tmp, ref.p_Value);
    AI_Drop(2);
    return Next(node);
}

}  // namespace

// Pairs ids with handlers, in ascending order with gaps. Too many rows for AI_C_NbKeywords would
// not compile, while too few would silently leave zeroed entries at the end, so the count must
// change with the table.
const AI_tdst_NodeEntry AI_gast_Keywords[AI_C_NbKeywords] = {
    {2048, AI_SkipNode},
    {2049, AI_SkipNode},
    {2050, AI_SkipNode},
    {2051, AI_SkipNode},
    {2052, AI_SkipNode},
    {2053, Resume},
    {2054, Dot},
    {2055, TimerTest},
    {2056, TimerStart},
    {2057, AI_SkipNode},
    {2100, Return},
    {2101, AI_SkipNode},
    {2102, ParamPush},
    {2103, ParamTake},
    {2104, ParamRead},
    {2105, ParamDrop},
    {2106, Stop},
    {2107, ReturnTrack},
    {2108, ParamPush},
    {2109, AI_SkipNode},
    {2110, AI_SkipNode},
    {2200, Assign},
    {2201, CompoundAssign<Op::Add>},
    {2202, CompoundAssign<Op::Sub>},
    {2203, Step<1>},
    {2204, Step<-1>},
    {2205, CompoundAssign<Op::Mul>},
    {2206, CompoundAssign<Op::Div>},
    {2207, Not},
    {2208, Negate},
    {2209, Comparison<Cmp::Eq>},
    {2210, Comparison<Cmp::Ge>},
    {2211, Comparison<Cmp::Le>},
    {2212, Comparison<Cmp::Gt>},
    {2213, Comparison<Cmp::Lt>},
    {2214, Comparison<Cmp::Ne>},
    {2215, Binary<Op::Sub>},
    {2216, Binary<Op::Add>},
    {2217, Binary<Op::Mul>},
    {2218, Binary<Op::Div>},
    {2219, CompoundAssign<Op::Or>},
    {2220, CompoundAssign<Op::And>},
    {2221, CompoundAssign<Op::Xor>},
    {2222, Binary<Op::Or>},
    {2223, Binary<Op::And>},
    {2224, Binary<Op::Xor>},
    {2225, Binary<Op::Shl>},
    {2226, Binary<Op::Shr>},
    {2227, CompoundAssign<Op::Shl>},
    {2228, CompoundAssign<Op::Shr>},
    {2229, Complement},
    {2230, ObjectEqual},
    {2300, JumpAlways},
    {2301, AndThen},
    {2302, OrElse},
    {2304, JumpIfFalse},
    {2305, JumpIfTrue},
    {2306, FalseAndJump},
    {2400, VectorAssign<0>},
    {2401, VectorAssign<1>},
    {2402, VectorAssign<2>},
    {2403, VectorAssign<3>},
    {2404, VectorAssign<4>},
    {2405, VectorSum<-1>},
    {2406, VectorSum<1>},
    {2407, VectorScale<false>},
    {2408, VectorScale<true>},
    {2409, VectorNegate},
    {2410, VectorCompare<true>},
    {2411, VectorCompare<false>},
    {2412, NumberTimesVector},
    {2500, MessageAssign},
    {2550, TextAssign},
    {2551, TextAdvance},
    {2600, WordAssign},
};

// Tells which words carry a node offset in l_Value. Besides the jump range it includes 2053,
// because Resume stores a jump target. A new keyword that uses Jump must be covered here too.
bool AI_IsJumpKeyword(uint32_t id) { return id == 2053 || (id >= 2300 && id <= 2306); }
