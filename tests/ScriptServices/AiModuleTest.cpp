/*
 * Exercises the interpreter's track, execute, main actor, callback and frame slot functions. A
 * test builds small node programs from text, puts them on the tracks of one instance and runs a
 * turn, or calls the `_C` bodies directly. The programs increment integers in the instance's
 * variable buffer, so those counts show which parts ran and in which turn. Much of the context is
 * global (current object, track, function, stack level), so a direct call needs it set first.
 */
#include <string>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "ServicesFixture.h"

namespace services {
namespace {

// A native function here is a bare pointer without a context argument, so the tests steer its
// result and count its runs through these two globals. SetUp resets both.
int32_t g_code = 1000;
int g_compiled_runs = 0;
int32_t Compiled() {
    ++g_compiled_runs;
    return g_code;
}

class AiModule : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        g_code = 1000;
        g_compiled_runs = 0;
        compiled = OBJ_New<AI_Function>();
        compiled->uw_NbRefs = 1;
        compiled->pfn_NativeCode = Compiled;
        TIM_gf_FrameTime = 0.1f;
    }
    // The stack level is reset here because one test leaves it at 1, which would make later
    // scripts refuse some functions.
    void TearDown() override {
        OBJ_Free(compiled);
        AI_gi_FunctionStackLevel = 0;
        ServicesTest::TearDown();
    }

    // The node text naming a function record as a constant: a key the
    // loader tables give the record's address for.
    std::string Fn(const AI_Function* f) {
        // Each call takes a new key, so two calls for the same function give two keys for one
        // address. The first call in a test yields 0x0F000001, written in decimal as "const
        // function 251658241".
        const uint32_t key = 0x0F000000u + next_key_++;
        LOA_AddAddress(key, plat::ToEngineAddress(f));
        return "const function " + std::to_string(key) + "\n";
    }

    // Runs the instance of `object` once, as the script pass does.
    int RunOnce() {
        SetCurrent(object);
        return AI_RunInstance(instance);
    }

    // The function and its start word must change together: the word holds the place where the
    // track continues, and an old one would point into another function's nodes.
    void GiveTrack(int t, AI_Function* f) {
        instance->apst_Tracks[t] = f;
        instance->aul_NodeWords[t] = AI_FunctionStartWord(f);
    }

    int32_t Var(uint32_t offset) const { return VarInt(instance, offset); }

    AI_Function* compiled = nullptr;
    uint32_t next_key_ = 1;
};

TEST_F(AiModule, GivingTheRunningTrackItsOwnFunctionKeepsItsPlace) {
    AI_Function* f = Function("var int 0\nkw inc\n");
    AI_Function* g = Function("var int 4\nkw inc\n");
    GiveTrack(0, f);
    SetCurrent(object);
    AI_gi_CurrentTrack = 0;
    // The second node differs from the start word, so an unwanted restart would show up in the
    // comparisons below.
    AI_Node* middle = f->pst_Nodes + 1;
    instance->aul_NodeWords[0] = reinterpret_cast<uintptr_t>(middle);
    AI_EvalFunc_AITrackCurChange_C(f);
    EXPECT_EQ(instance->aul_NodeWords[0], reinterpret_cast<uintptr_t>(middle));
    AI_EvalFunc_AITrackSet_C(0, f);
    EXPECT_EQ(instance->aul_NodeWords[0], reinterpret_cast<uintptr_t>(middle));
    AI_EvalFunc_AITrackSet_C(0, g);
    EXPECT_EQ(instance->apst_Tracks[0], g);
    EXPECT_EQ(instance->aul_NodeWords[0], reinterpret_cast<uintptr_t>(g->pst_Nodes));
    // Compiled code without nodes starts from -1.
    AI_EvalFunc_AITrackSet_C(1, compiled);
    EXPECT_EQ(instance->aul_NodeWords[1], AI_C_NodeWord_Native);
}

TEST_F(AiModule, AChangedTrackRunsItsNewFunctionFromTheNextTurn) {
    AI_Function* g = Function("var int 4\nkw inc\n");
    // The switch to g comes before the increment of variable 0, so that increment shows whether
    // the old function was cut short.
    AI_Function* f = Function(Fn(g) + "func 6023\nvar int 0\nkw inc\n");
    GiveTrack(0, f);
    RunOnce();
    EXPECT_EQ(Var(0), 1);  // the running function went on to its end
    EXPECT_EQ(Var(4), 0);  // and the new one waits for the next frame
    EXPECT_EQ(instance->apst_Tracks[0], g);
    RunOnce();
    EXPECT_EQ(Var(0), 1);
    EXPECT_EQ(Var(4), 1);
}

TEST_F(AiModule, ALaterTrackGivenAFunctionRunsItInTheSameFrame) {
    AI_Function* g = Function("var int 8\nkw inc\n");
    // Track 1 puts g on track 3, which the same turn has yet to reach. That is why one run is
    // enough for variable 8 to become 1.
    GiveTrack(1, Function("const int 3\n" + Fn(g) + "func 6021\n"));
    RunOnce();
    EXPECT_EQ(Var(8), 1);
    EXPECT_EQ(instance->apst_Tracks[3], g);
}

TEST_F(AiModule, ChangingNowRunsTheNewFunctionAtOnceUnlessItAlreadyRuns) {
    AI_Function* g = Function("var int 4\nkw inc\n");
    // Unlike the deferred change tested above, the increment after func 6025 must not be reached:
    // variable 0 stays 0 while g counts in the same turn.
    GiveTrack(0, Function(Fn(g) + "func 6025\nvar int 0\nkw inc\n"));
    RunOnce();
    EXPECT_EQ(Var(0), 0);
    EXPECT_EQ(Var(4), 1);
    EXPECT_EQ(instance->apst_Tracks[0], g);

    // With the function that runs now: 1000, and the walk goes on.
    AI_Function* self = Function("var int 12\nkw inc\n");
    SetCurrent(object);
    AI_gpst_CurrentFunction = g;
    AI_gi_CurrentTrack = 0;
    EXPECT_EQ(AI_EvalFunc_AITrackCurChangeNow_C(g), 1000);
    // A different function gives 5, and the direct call has by then already installed it as both
    // the current function and the function of track 0.
    EXPECT_EQ(AI_EvalFunc_AITrackCurChangeNow_C(self), 5);
    EXPECT_EQ(AI_gpst_CurrentFunction, self);
    EXPECT_EQ(instance->apst_Tracks[0], self);
}

struct ExecuteCase {
    int32_t code;       // what the executed function returns
    int32_t counted;    // the caller went on (var 0)
    int32_t next_track; // track 1 ran in the same frame
};

TEST_F(AiModule, ExecutePassesOnlyTheCodesThatStopTheCaller) {
    // Codes 1000, 0, 2 and 6 let the caller continue. Code 1 stops the caller and keeps track 1
    // from running too, while code 4 stops the caller but still lets track 1 run.
    const ExecuteCase cases[] = {{1000, 1, 1}, {0, 1, 1}, {2, 1, 1}, {6, 1, 1}, {1, 0, 0}, {4, 0, 1}};
    GiveTrack(1, Function("var int 4\nkw inc\n"));
    for (const ExecuteCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Clears the two counters at offsets 0 and 4. Without it, counts would add up across cases
        // and the second case would read 2 instead of 1.
        std::memset(instance->pc_VarsBuffer, 0, 8);
        g_code = c.code;
        GiveTrack(0, Function(Fn(compiled) + "func 6020\nvar int 0\nkw inc\n"));
        RunOnce();
        EXPECT_EQ(Var(0), c.counted);
        EXPECT_EQ(Var(4), c.next_track);
    }
    // Null and -1 run nothing.
    g_compiled_runs = 0;
    EXPECT_EQ(AI_EvalFunc_AIExecute_C(nullptr), 1000);
    // The direct call gets -1 at full pointer width, while the script below pushes a 32-bit
    // integer -1. Both forms have to count as no function.
    EXPECT_EQ(AI_EvalFunc_AIExecute_C(reinterpret_cast<AI_Function*>(~uintptr_t{0})), 1000);
    std::memset(instance->pc_VarsBuffer, 0, 8);
    GiveTrack(0, Function("const int -1\nfunc 6020\nvar int 0\nkw inc\n"));
    RunOnce();
    EXPECT_EQ(Var(0), 1);
    EXPECT_EQ(g_compiled_runs, 0);
}

TEST_F(AiModule, ExecuteAndChangeNowAreRefusedInsideACalledFunction) {
    AI_Function* f = Function(Fn(compiled) + "func 6020\n");
    AI_Function* g = Function(Fn(compiled) + "func 6025\n");
    // The level stays at 1 for the direct call at the end as well, which shows that the refusal
    // belongs to the node handlers.
    AI_gi_FunctionStackLevel = 1;
    EXPECT_EQ(FatalOf([&] { Walk(f); }), "The function [AIExecute] cannot be use inside a function");
    EXPECT_EQ(FatalOf([&] { Walk(g); }), "The function [AITrackCurChangeNow] cannot be use inside a function");
    // The direct bodies make no such test.
    EXPECT_EQ(AI_EvalFunc_AIExecute_C(compiled), 1000);
}

TEST_F(AiModule, AClearedTrackStaysEmptyAndReadsAsNull) {
    // Clearing the running track does not cut its function short, so variable 0 reaches 1 in the
    // first turn. The second turn finds an empty track and leaves it at 1.
    GiveTrack(0, Function("func 6024\nvar int 0\nkw inc\n"));
    RunOnce();
    RunOnce();
    EXPECT_EQ(Var(0), 1);
    EXPECT_EQ(instance->apst_Tracks[0], nullptr);
    EXPECT_EQ(instance->aul_NodeWords[0], 0u);
    Walk(Function("const int 0\nfunc 6026\n"));
    EXPECT_EQ(TopType(), AI_C_TypeIndex_Function);
    EXPECT_EQ(TopInt(), 0);
    // Tracks outside 0-4 are refused: nothing changes, getters give null.
    GiveTrack(2, compiled);
    AI_EvalFunc_AITrackSet_C(5, compiled);
    AI_EvalFunc_AITrackClear_C(-1);
    EXPECT_EQ(AI_EvalFunc_AITrackGet_C(7), nullptr);
    EXPECT_EQ(AI_EvalFunc_AITrackGet_C(2), compiled);
    EXPECT_EQ(AI_EvalFunc_AITrackIs_C(9, compiled), 0);
}

TEST_F(AiModule, MainActorsAndTheUpdateOrderKey) {
    EXPECT_EQ(AI_EvalFunc_AIMainActorGet_C(1), nullptr);
    // Stores the target object as main actor 1, then pushes that entry again. The stack carries it
    // as a 32-bit engine address, hence the conversion in the comparison.
    Walk(Function("const int 1\nfunc 6031\nconst int 1\nfunc 6032\n"));
    EXPECT_EQ(AI_gpst_MainActors[1], object);
    EXPECT_EQ(static_cast<uint32_t>(TopInt()), plat::ToEngineAddress(object));
    AI_EvalFunc_AIMainActorSet_C(object, 2);  // refused
    AI_EvalFunc_AIMainActorSet_C(object, -1);
    EXPECT_EQ(AI_EvalFunc_AIMainActorGet_C(2), nullptr);
    EXPECT_EQ(AI_EvalFunc_AIMainActorClear_C(1), 1);
    EXPECT_EQ(AI_gpst_MainActors[1], nullptr);

    // The order key is kept in 8 bits, so 300 wraps to 300 - 256 = 44, and the getter returns the
    // wrapped value.
    Walk(Function("const int 300\nfunc 6030\nfunc 6029\n"));
    EXPECT_EQ(object->pst_Extended->uc_ScriptOrder, 44);
    EXPECT_EQ(TopInt(), 44);
    // Without an extended record: nothing, and 0.
    OBJ_tdst_GameObject* bare = OBJ_GameObject_Create(0);
    AI_EvalFunc_AISortPrioritySet_C(bare, 5);
    AI_gpst_TargetGameObject = bare;
    Walk(Function("func 6029\n"));
    EXPECT_EQ(TopInt(), 0);
    EXPECT_EQ(AI_EvalFunc_AIModelIs_C(bare, model), 0);
    EXPECT_EQ(AI_EvalFunc_AIModelIs_C(object, model), 1);
    OBJ_GameObject_Remove(bare, 0);
}

TEST_F(AiModule, CallbacksRegisterTwiceRemoveOnceAndReuseFreeEntries) {
    OBJ_tdst_GameObject* holder = Boxed();
    AI_Instance* hi = holder->pst_Extended->pst_Ai;
    AI_EvalFunc_AIEventCallbackAdd_C(object, holder, 6, compiled);
    // The same registration is not merged with the first: it takes an entry of its own, and one
    // removal frees just the first match.
    AI_EvalFunc_AIEventCallbackAdd_C(object, holder, 6, compiled);
    ASSERT_EQ(hi->i_NbCallbacks, 2);
    AI_EvalFunc_AIEventCallbackRemove_C(object, holder, 6, compiled);
    // Removal empties the entry in place without moving the later one down, so the entry count
    // stays 2 and running the event has to pass over the hole.
    EXPECT_EQ(hi->pst_Callbacks[0].pst_Function, nullptr);
    EXPECT_EQ(hi->pst_Callbacks[1].pst_Function, compiled);
    // The event runs the one left once.
    g_compiled_runs = 0;
    AI_RunEventCallbacks(holder, 6);
    EXPECT_EQ(g_compiled_runs, 1);
    // A new registration takes the freed entry.
    AI_EvalFunc_AIEventCallbackAdd_C(object, holder, 3, compiled);
    EXPECT_EQ(hi->i_NbCallbacks, 2);
    EXPECT_EQ(hi->pst_Callbacks[0].i_Event, 3);
    EXPECT_EQ(hi->pst_Callbacks[0].pst_Object, object);
    // Removing what was never registered changes nothing.
    AI_EvalFunc_AIEventCallbackRemove_C(holder, holder, 3, compiled);
    EXPECT_EQ(hi->pst_Callbacks[0].pst_Function, compiled);
    // Reinitialising the holder's instance drops them all.
    SetCurrent(object);
    // func 6038 works on the target instance, so the target is pointed at the holder while
    // `object` stays current.
    AI_gpst_TargetInstance = hi;
    AI_gpst_TargetGameObject = holder;
    Walk(Function("func 6038\n"));
    EXPECT_EQ(hi->i_NbCallbacks, 0);
    EXPECT_EQ(hi->pst_Callbacks, nullptr);
    // A holder without an instance: nothing.
    AI_EvalFunc_AIEventCallbackAdd_C(object, nullptr, 6, compiled);
}

TEST_F(AiModule, FrameSlotsOfObjectsFourBytesApartFallInDifferentFrames) {
    uint8_t* block = static_cast<uint8_t*>(OBJ_p_Alloc(64));
    const auto* a = reinterpret_cast<const OBJ_tdst_GameObject*>(block);
    const auto* b = reinterpret_cast<const OBJ_tdst_GameObject*>(block + 4);
    int fives = 0, elevens = 0;
    // 55 is 5 times 11, so whatever the address, one remainder of 5 turns up 11 times and one
    // remainder of 11 turns up 5 times.
    for (int frame = 0; frame < 55; ++frame) {
        AI_guc_FrameCounter = static_cast<uint8_t>(frame);
        EXPECT_NE(AI_EvalFunc_AIFrameParity_C(a), AI_EvalFunc_AIFrameParity_C(b));
        // The slot comes from the frame counter plus the address divided by 4, so objects four
        // bytes apart differ by one. With frame 3 and a quotient of 10, a gets 13, which is odd
        // and gives 0, while b gets 14 and gives 1.
        const uint32_t s = uint32_t{AI_guc_FrameCounter} + plat::ToEngineAddress(a) / 4;
        EXPECT_EQ(AI_EvalFunc_AIFrameParity_C(a), s % 2 == 0 ? 1 : 0);
        fives += AI_EvalFunc_AIFrameSlot5_C(a);
        elevens += AI_EvalFunc_AIFrameSlot11_C(b);
        EXPECT_FALSE(AI_EvalFunc_AIFrameSlot5_C(a) && AI_EvalFunc_AIFrameSlot5_C(b));
    }
    EXPECT_EQ(fives, 11);
    EXPECT_EQ(elevens, 5);
    OBJ_Free(block);
}

}  // namespace
}  // namespace services
