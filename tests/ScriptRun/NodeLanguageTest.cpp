/*
 * Runs small script programs written as text and checks what they leave behind. Function turns the
 * text into a resolved node list, Walk runs it, and the tests then read the top of the value
 * stack, the object's variable buffer or the local stack. FatalOf wraps either step and hands back
 * the fault message, empty when there was none. The interpreter keeps its stacks and levels in
 * globals, so tests that run several programs in a loop clear by hand what one program could pass
 * to the next.
 */
#include <climits>
#include <cstring>

#include "PCShell/PCtimer.h"
#include "ScriptRunFixture.h"

namespace scriptrun {
namespace {

// ------------------------------------------------------------------ value stack
struct TakeCase {
    int type;       // type index pushed
    // Kept as a raw word so that one table can hold integers, floats and object references.
    uint32_t bits;  // the value's word
    int32_t as_int;
    float as_float;
};

// Copies the bit pattern. A cast would convert the value instead, turning 2.5 into 2.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, while -2.6 simply goes to the
// nearest, -3. The value is pushed twice because each take removes it.
TEST_F(ScriptRunTest, TakeIntRoundsHalvesToEvenAndTakeFloatConvertsIntegers) {
    const TakeCase cases[] = {
        {AI_C_TypeIndex_Float, Bits(2.5f), 2, 2.5f},
        {AI_C_TypeIndex_Float, Bits(3.5f), 4, 3.5f},
        {AI_C_TypeIndex_Float, Bits(-1.5f), -2, -1.5f},
        {AI_C_TypeIndex_Float, Bits(-2.6f), -3, -2.6f},
        {AI_C_TypeIndex_Int, 7, 7, 7.0f},
        {AI_C_TypeIndex_Int, static_cast<uint32_t>(-3), -3, -3.0f},
        // Other types give their first word either way.
        {AI_C_TypeIndex_Bool, 1, 1, 0.0f},
        {AI_C_TypeIndex_GameObject, Bits(1.5f), static_cast<int32_t>(Bits(1.5f)), 1.5f},
    };
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.as_int);
        AI_PushWord(c.bits, c.type);
        EXPECT_EQ(AI_TakeInt(), c.as_int);
        AI_PushWord(c.bits, c.type);
        // The word 1 read as a float is the smallest denormal, which EXPECT_FLOAT_EQ would accept
        // as equal to 0. Comparing the bits tells them apart.
        if (c.type == AI_C_TypeIndex_Bool) {
            uint32_t b = Bits(AI_TakeFloat());
            EXPECT_EQ(b, c.bits);
        } else {
            EXPECT_FLOAT_EQ(AI_TakeFloat(), c.as_float);
        }
        // Both the slot count and the byte top must return to zero, or pushes and takes would
        // drift apart over time.
        EXPECT_EQ(AI_gi_StackLevel, 0);
        EXPECT_EQ(AI_gul_StackTop, 0u);
    }
}

TEST_F(ScriptRunTest, AMessageOnTheTopSlotStaysInsideTheStack) {
    AI_Message m{};
    m.i_Type = 0x1234;
    // Fills the stack up to its last slot with values equal to their slot index, so the message
    // lands in the last slot and the neighbour's expected value is known.
    for (int i = 0; i < AI_C_ValueSlots - 1; ++i) AI_PushInt(i);
    AI_PushValue(&m, AI_C_TypeIndex_Message);
    const AI_Message* top = static_cast<const AI_Message*>(AI_gast_StackTypes[AI_C_ValueSlots - 1].p_Value);
    EXPECT_EQ(top->i_Type, 0x1234);
    // top + 1 is the first byte after the message, so it may equal the end of the storage but not
    // pass it.
    EXPECT_LE(reinterpret_cast<const uint8_t*>(top + 1), AI_gac_ValueStack + sizeof AI_gac_ValueStack);
    // The slot below kept its value.
    int32_t below;
    std::memcpy(&below, AI_gast_StackTypes[AI_C_ValueSlots - 2].p_Value, 4);
    EXPECT_EQ(below, AI_C_ValueSlots - 2);
}

// ------------------------------------------------------------------ programs
struct Program {
    // Shown when a program fails, and also compared in the test to pick out the text reference
    // case, so renaming that row changes how it is checked.
    const char* name;
    const char* text;
    int type;          // type index of the top value
    int32_t as_int;    // expected word when not a float
    float as_float;    // expected value of a float
};

constexpr int kInt = AI_C_TypeIndex_Int;
constexpr int kFloat = AI_C_TypeIndex_Float;
constexpr int kBool = AI_C_TypeIndex_Bool;

// The left operand often decides the type: 3 == 3.4 rounds the right side to 3 and holds, while
// 3.4 == 3 compares floats and fails. For a bit or, 1.5 rounds to 2, 2 | 2 is 2, and the result
// goes back to float. Array storage starts with one size word per dimension: element 2 at variable
// 16 lies at 16 + 4 + 2 * 4 = 28. With sizes 3 and 4 pushed, word 1 is 3, so local element (1, 2)
// lies at 8 + (2 + 1 * 3) * 4 = 28.
const Program kPrograms[] = {
    {"integer division truncates", "const int 7\nconst int 2\nkw div", kInt, 3, 0},
    {"a float operand gives a float", "const float 7\nconst int 2\nkw div", kFloat, 0, 3.5f},
    {"negative division toward zero", "const int -7\nconst int 2\nkw div", kInt, -3, 0},
    {"division by zero gives 0", "const int 7\nconst int 0\nkw div", kInt, 0, 0},
    {"INT_MIN / -1 gives INT_MIN", "const int 0x80000000\nconst int -1\nkw div", kInt, INT_MIN, 0},
    {"overflow wraps", "const int 0x7FFFFFFF\nconst int 1\nkw add", kInt, INT_MIN, 0},
    {"mixed subtraction", "const int 1\nconst float 0.25\nkw sub", kFloat, 0, 0.75f},
    {"integer left compares rounded right", "const int 3\nconst float 3.4\nkw eq", kBool, 1, 0},
    {"float left compares as floats", "const float 3.4\nconst int 3\nkw eq", kBool, 0, 0},
    {"less than", "const int -1\nconst int 2\nkw lt", kBool, 1, 0},
    {"not of integer 0 is 255", "const int 0\nkw not", kInt, 255, 0},
    {"not of float 0 is 1.0", "const float 0\nkw not", kFloat, 0, 1.0f},
    {"not of 1.0 is 0.0", "const float 1\nkw not", kFloat, 0, 0.0f},
    {"bit or with a float left", "const float 1.5\nconst int 2\nkw or", kFloat, 0, 2.0f},
    {"shift count taken modulo 32", "const int 1\nconst int 33\nkw shl", kInt, 2, 0},
    {"arithmetic shift right", "const int -8\nconst int 1\nkw shr", kInt, -4, 0},
    {"complement rounds a float", "const float 2.6\nkw complement", kInt, ~3, 0},
    {"negate", "const int 5\nkw neg", kInt, -5, 0},
    {"jump skips forward", "const int 1\nkw jump @over\nconst int 99\nover:", kInt, 1, 0},
    {"jump if false", "const int 0\nkw jf @a\nconst int 5\nkw jump @b\na:\nconst int 6\nb:", kInt, 6, 0},
    {"jump if true falls through on 0", "const int 0\nkw jt @a\nconst int 5\nkw jump @b\na:\nconst int 6\nb:", kInt,
     5, 0},
    {"and-then keeps a zero and jumps", "const float 0\nkw andthen @a\nconst int 5\na:", kInt, 0, 0},
    {"or-else keeps a non-zero and jumps", "const int 3\nkw orelse @a\nconst int 5\na:", kInt, 3, 0},
    {"false and jump", "kw falsejump @a\nconst int 5\na:", kBool, 0, 0},
    {"assignment rounds into an integer", "var int 0\nconst float 2.5\nkw assign\nvar int 0", kInt, 2, 0},
    {"assignment converts into a float", "var float 4\nconst int 3\nkw assign\nvar float 4", kFloat, 0, 3.0f},
    {"compound assignment on a float", "var float 4\nconst float 1.5\nkw assign\nvar float 4\nconst int 2\n"
                                       "kw mulassign\nvar float 4", kFloat, 0, 3.0f},
    {"integer divide-assign by zero", "var int 0\nconst int 9\nkw assign\nvar int 0\nconst int 0\nkw divassign\n"
                                      "var int 0", kInt, 0, 0},
    {"increment a float", "var float 4\nkw inc\nvar float 4", kFloat, 0, 1.0f},
    {"local variable", "local int 8\nconst int 5\nkw assign\nlocal int 8", kInt, 5, 0},
    {"two-dimension local element", "const int 3\nconst int 4\nconst int 2\ndims 0\n"
                                    "const int 1\nconst int 2\nlocal2 int 0\nconst int 77\nkw assign\nlocal int 28",
     kInt, 77, 0},
    {"one-dimension variable element", "const int 2\nvar1 int 16\nconst int 41\nkw assign\nvar int 28", kInt, 41, 0},
    {"vector field y assigns into the variable", "var vector 4\nfield 513\nconst float 2.5\nkw assign\nvar float 8",
     kFloat, 0, 2.5f},
    {"vector field of a computed vector", "var vector 4\nkw vneg\nfield 514", kFloat, 0, -0.0f},
    {"parameter stack read", "const int 5\nkw push\nconst int 6\nkw push\nconst int 1\nkw read", kInt, 5, 0},
    {"parameter stack take", "const float 1.25\nkw push\nkw take", kFloat, 0, 1.25f},
    {"text reference advance", "text 0x1234 3\nconst int 2\nkw textadvance\nfield 513", kFloat, 0, 0},
    {"a stub takes two and pushes -1", "const int 1\nconst int 2\nfunc 12018", kInt, -1, 0},
    {"world stub pushes 1", "func 8017", kInt, 1, 0},
    {"zero1 replaces its argument", "const int 7\nfunc 15104", kInt, 0, 0},
};

TEST_F(ScriptRunTest, ProgramsLeaveTheExpectedTopValue) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        // The rows count on zeroed storage; the increment row, for one, expects 1.0 from a
        // variable it never sets. Without clearing, values left by earlier rows would change the
        // results.
        std::memset(instance->pc_VarsBuffer, 0, kVarsSize);
        std::memset(AI_gac_LocalStack, 0, sizeof AI_gac_LocalStack);
        AI_gi_ParamLevel = 0;
        AI_gul_ParamTop = 0;
        // A text reference takes two words, which the single-word comparison below cannot check.
        // This branch runs its own program and expects the index to go from 3 to 5 with the first
        // word untouched.
        if (std::string(p.name) == "text reference advance") {
            // The index word moved on by 2 (read through a field of the slot).
            Walk(Function("text 0x1234 3\nconst int 2\nkw textadvance"));
            ASSERT_EQ(TopType(), AI_C_TypeIndex_Text);
            uint32_t ref[2];
            std::memcpy(ref, AI_gast_StackTypes[AI_gi_StackLevel - 1].p_Value, 8);
            EXPECT_EQ(ref[0], 0x1234u);
            EXPECT_EQ(ref[1], 5u);
            continue;
        }
        const std::string fatal = FatalOf([&] { Walk(Function(p.text)); });
        // A fault ends the whole test here, since the stack holds no result to compare. A wrong
        // value below is reported and the loop goes on.
        ASSERT_EQ(fatal, "");
        ASSERT_GE(AI_gi_StackLevel, 1);
        EXPECT_EQ(TopType(), p.type);
        if (p.type == kFloat) {
            EXPECT_FLOAT_EQ(TopFloat(), p.as_float);
        } else {
            EXPECT_EQ(TopInt(), p.as_int);
        }
    }
}

// Sizes are pushed before their count, and dims stores them from the last one pushed.
TEST_F(ScriptRunTest, AnElementAddressFollowsTheDimensionWords) {
    // Element (1, 2) of a two-dimension integer array whose word 1 is 4.
    // Word 0 receives the last size pushed: here word 0 is 3 and word 1 is 4.
    Walk(Function("const int 4\nconst int 3\nconst int 2\ndims 0\nconst int 1\nconst int 2\nlocal2 int 0"));
    // Two size words take 8 bytes, and (2 + 1 * 4) * 4 adds 24, which gives 32.
    EXPECT_EQ(AI_gast_StackTypes[AI_gi_StackLevel - 1].p_Value, AI_gac_LocalStack + 32);
    uint8_t base[512] = {};
    const uint32_t dims[3] = {2, 4, 5};
    std::memcpy(base, dims, sizeof dims);
    // The last index is passed first, so element (1, 2) becomes 2, 1. The first size word does not
    // enter the address; it is word 1 that scales the other index.
    EXPECT_EQ(AI_ArrayElement2(AI_C_TypeIndex_Int, base, 2, 1), base + 8 + (2 + 1 * 4) * 4);
    // Three size words take 12 bytes. The index is 1 + (2 + 3 * 4) * 5 = 71, so the element lies
    // 12 + 284 = 296 bytes in, inside the 512-byte buffer.
    EXPECT_EQ(AI_ArrayElement3(AI_C_TypeIndex_Int, base, 1, 2, 3), base + 12 + (1 + (2 + 3 * 4) * 5) * 4);
}

TEST_F(ScriptRunTest, DotActsOnItsObjectForOneCallOnly) {
    OBJ_tdst_GameObject* other = Other();
    // Script code names an object by its engine address, so that number is written into the
    // program as an integer constant.
    const std::string dot = "const int " + std::to_string(plat::ToEngineAddress(other)) + "\nkw dot\n";
    // Both assignments name variable 0. The first follows the dot and must reach the other object;
    // the second has no dot and must reach the script's own.
    Walk(Function(dot + "var int 0\nconst int 11\nkw assign\nvar int 0\nconst int 12\nkw assign"));
    EXPECT_EQ(VarInt(other->pst_Extended->pst_Ai, 0), 11);
    EXPECT_EQ(VarInt(instance, 0), 12);
    // The targets must be back on the running object, or later variable accesses would still go to
    // the other one.
    EXPECT_EQ(AI_gpst_TargetInstance, instance);
    EXPECT_EQ(AI_gpst_TargetGameObject, object);
}

TEST_F(ScriptRunTest, TheTimerPairCountsFrameTimeUpToItsLength) {
    const float saved = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 0.25f;
    // The current track picks the delay slot, hence af_Delays[1] in the checks.
    AI_gi_CurrentTrack = 1;
    // The start stores the length as a negative number, and the timer counts up from it towards
    // zero.
    Walk(Function("const float 0.5\nkw timerstart"));
    EXPECT_FLOAT_EQ(instance->af_Delays[1], -0.5f);
    AI_Function* test = Function("kw timer");
    std::vector<int32_t> seen;
    // Each walk stands for one frame and adds 0.25 before it tests: -0.5 becomes -0.25 and answers
    // 1, then reaches 0 and answers 0. The third walk leaves it at 0 instead of counting on.
    for (int i = 0; i < 3; ++i) {
        Walk(test);
        seen.push_back(TopInt());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_FLOAT_EQ(instance->af_Delays[1], 0.0f);
    TIM_gf_FrameTime = saved;
}

// ------------------------------------------------------------------ script-defined calls
class ScriptCalls : public ScriptRunTest {
protected:
    // Declares functions 7 and 8 without parameters, the ids that the def and call lines of these
    // tests use. The parser returns null on success and the text of an error otherwise.
    void SetUp() override {
        ScriptRunTest::SetUp();
        const char* table =
            "Version #1\nID=7\nfn\nMODEL=0\nFile=0\nNBParam=0\nReturnType=0\n"
            "ID=8\nfn\nMODEL=0\nFile=0\nNBParam=0\nReturnType=0\n";
        ASSERT_EQ(AI_ParseTranslationTable(table, static_cast<uint32_t>(std::strlen(table))), nullptr);
    }
};

TEST_F(ScriptCalls, ACallThroughDotRunsOnTheDotsObjectAndRestoresTheCaller) {
    OBJ_tdst_GameObject* other = Other();
    const std::string text = "def 7\nvar int 0\nconst int 9\nkw assign\nlocal int 0\nconst int 3\nkw assign\nenddef\n"
                             "const int " + std::to_string(plat::ToEngineAddress(other)) +
                             "\nkw dot\ncall 7\nargs\nvar int 4\nconst int 1\nkw assign";
    Walk(Function(text));
    // The body wrote 9 to variable 0 of the dot's object. The caller's own variable 0 stays 0, and
    // its variable 4 gets 1 once the call has returned.
    EXPECT_EQ(VarInt(other->pst_Extended->pst_Ai, 0), 9);
    EXPECT_EQ(VarInt(instance, 0), 0);
    EXPECT_EQ(VarInt(instance, 4), 1);
    EXPECT_EQ(AI_gpst_CurrentGameObject, object);
    // Both levels must be back at 0, otherwise the next call would place its locals further up the
    // stack.
    EXPECT_EQ(AI_gi_FunctionStackLevel, 0);
    EXPECT_EQ(AI_gi_CallFrameLevel, 0);
    // The first call level's locals start at 7168.
    int32_t local;
    // Returning does not wipe the frame, so the function's local can still be read after the walk.
    std::memcpy(&local, AI_gac_LocalStack + 7168, 4);
    EXPECT_EQ(local, 3);
}

TEST_F(ScriptCalls, NestedCallsPlaceTheirFramesAfterTheCallersLocals) {
    const std::string text =
        "def 8\nlocal int 0\nconst int 5\nkw assign\nenddef\n"
        "def 7\nlocal int 12\nconst int 4\nkw assign\ncall 8\nargs\nenddef\n"
        "call 7\nargs";
    // Cleared first, since values from an earlier run stay in the local stack and could make the
    // checks pass by chance.
    std::memset(AI_gac_LocalStack, 0, sizeof AI_gac_LocalStack);
    Walk(Function(text));
    int32_t outer, inner;
    std::memcpy(&outer, AI_gac_LocalStack + 7168 + 12, 4);
    // Function 7 uses locals up to byte 12 + 4 = 16. The frame of function 8 starts 128 bytes
    // after that, at 7168 + 16 + 128 = 7312, so the callee cannot overwrite its caller's locals.
    std::memcpy(&inner, AI_gac_LocalStack + 7168 + 16 + 128, 4);
    EXPECT_EQ(outer, 4);
    EXPECT_EQ(inner, 5);
}

TEST_F(ScriptCalls, WordsThatEndATrackReturnFromAFunction) {
    for (const char* word : {"resume 0", "stop", "return"}) {
        SCOPED_TRACE(word);
        // Without this, the 1 written in the previous round would hide a caller that failed to go
        // on.
        std::memset(instance->pc_VarsBuffer, 0, kVarsSize);
        const std::string text = std::string("def 7\nkw ") + word +
                                 "\nvar int 0\nconst int 9\nkw assign\nenddef\ncall 7\nargs\nvar int 4\n"
                                 "const int 1\nkw assign";
        AI_Function* f = Function(text);
        Walk(f);
        EXPECT_EQ(VarInt(instance, 0), 0);  // the rest of the body did not run
        EXPECT_EQ(VarInt(instance, 4), 1);  // the caller went on
        // Whichever word ended the body, node_word_ must hold the address of the first node in the
        // list.
        EXPECT_EQ(node_word_, reinterpret_cast<uintptr_t>(f->pst_Nodes));
    }
}

// ------------------------------------------------------------------ fatal errors
struct FatalCase {
    const char* text;
    // Just the start of the expected message; the comparison ignores what follows it.
    const char* message;
};

// Each program runs into its fault while being walked, so the node lists themselves must resolve.
// The two def cases use words that are refused inside a function.
TEST_F(ScriptCalls, FaultsStopWithTheirMessages) {
    const FatalCase cases[] = {
        {"kw add", "AI Engine Error: the value stack is empty"},
        {"def 7\nkw returntrack\nenddef\ncall 7\nargs", "The function [ReturnTrack] cannot be use inside a function"},
        {"def 7\nfunc 8009\nenddef\ncall 7\nargs", "The function [WORReinit] cannot be use inside a function"},
        {"local int 10022", "AI Engine Error: address outside its storage"},
        {"const int 100000\nlocal1 int 0", "AI Engine Error: address outside its storage"},
        {"var int 254", "AI Engine Error: address outside its storage"},
        {"const int 0\nkw read", "AI Engine Error: the parameter stack is empty"},
        {"node 16 0 0", "DEBUG (Not suppose to be called)"},
        {"const int 0\nfield 550", "AI Engine Error: address outside its storage"},
        // An id of no function maps to the first function, which takes a value.
        {"func 8195", "AI Engine Error: the value stack is empty"},
    };
    for (const FatalCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string got = FatalOf([&] { Walk(Function(c.text)); });
        EXPECT_EQ(got.substr(0, std::strlen(c.message)), c.message);
        // A fault inside def 7 breaks off the call before it returns. Resetting the levels lets
        // the next program start outside any function.
        AI_gi_FunctionStackLevel = 0;
        AI_gi_CallFrameLevel = 0;
    }
}

TEST_F(ScriptRunTest, ThePushPastTheLastSlotIsFatal) {
    std::string text;
    // The <= is deliberate: it writes one constant more than there are slots, so the last push is
    // the one that fails.
    for (int i = 0; i <= AI_C_ValueSlots; ++i) text += "const int 1\n";
    // Built outside FatalOf, so the message can come from nothing but the run.
    AI_Function* f = Function(text);
    EXPECT_EQ(FatalOf([&] { Walk(f); }), "AI Engine Error: the value stack is full");
}

TEST_F(ScriptRunTest, RecursionStopsWhenTheLocalStackIsFull) {
    const char* table = "Version #1\nID=7\nfn\nMODEL=0\nFile=0\nNBParam=0\nReturnType=0\n";
    ASSERT_EQ(AI_ParseTranslationTable(table, static_cast<uint32_t>(std::strlen(table))), nullptr);
    // Function 7 calls itself with no end condition. Touching local 100 gives each level a frame
    // of at least 104 bytes, so the local stack fills after a limited number of calls and the run
    // ends with a message instead of going on.
    AI_Function* f = Function("def 7\nlocal int 100\ncall 7\nargs\nenddef\ncall 7\nargs");
    EXPECT_EQ(FatalOf([&] { Walk(f); }), "AI Engine Error: DynAIFunction:Local Dynamic stack is full");
}

// Nothing is walked here: building the list must already fail, so a bad node never gets to run.
TEST_F(ScriptRunTest, BadNodesAreRefusedWhenTheListIsResolved) {
    // Besides unknown nodes and function numbers, the list has jump targets beyond either end and
    // a def without its enddef.
    for (const char* text : {"node 30 0 0", "func 16506", "kw jump 5", "kw jump -1", "def 7\nconst int 1"}) {
        SCOPED_TRACE(text);
        // The first 30 characters are exactly the length of the expected text; anything after them
        // is ignored.
        EXPECT_EQ(FatalOf([&] { Function(text); }).substr(0, 30), "Invalid AI Node. See an engine");
    }
}

using ScriptRunDeathTest = ScriptRunTest;

TEST_F(ScriptRunDeathTest, WithoutAHandlerAFaultEndsTheProgram) {
    // Built while the fixture's handler is still set, so the exit tested below comes from the
    // walk.
    AI_Function* f = Function("kw add");
    AI_SetRunFailureHandler(nullptr);
    // EXPECT_EXIT runs the walk in a child process, which lets the test itself survive. The exit
    // code must be 255, and the empty pattern accepts any error output.
    EXPECT_EXIT(Walk(f), testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace scriptrun
