// Copies, destruction, the flag words and bytes, switching off and on, the
// time factor, world moves and the destroyed list.

#include <functional>

#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "ObjectFixture.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "PCShell/PCtimer.h"

namespace objtest {
namespace {

// The two event functions write to this one log, so a test can compare which events ran and in
// what order. SetUp empties it, because a global would otherwise carry entries from one test into
// the next.
std::vector<int> g_events;
int32_t Event4() {
    g_events.push_back(4);
    return 1000;
}
int32_t Event5() {
    g_events.push_back(5);
    return 1000;
}

// Hooks event functions 4 and 5 into the variable set of the fixture's model, so objects built on
// that model run the recording C++ functions instead of script. TearDown has to undo this before
// the base fixture's own TearDown, since the set belongs to the model.
class State : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        g_events.clear();
        using Native = int32_t (*)();
        // The pair type is spelled out because a braced list in a range-for needs one element
        // type. Each function gets a reference count of 1 for its place in the model's table.
        for (auto [f, fn] : {std::pair<AI_Function**, Native>{&on4_, Event4}, std::pair<AI_Function**, Native>{&on5_, Event5}}) {
            *f = OBJ_New<AI_Function>();
            (*f)->uw_NbRefs = 1;
            (*f)->pfn_NativeCode = fn;
        }
        // The model's event functions 4 and 5 record themselves.
        AI_VarSet* set = model->pst_VarSet;
        // Six slots are the fewest that make index 5 valid.
        set->ppst_EventFunctions = OBJ_NewArray<AI_Function*>(6);
        set->ppst_EventFunctions[4] = on4_;
        set->ppst_EventFunctions[5] = on5_;
        set->i_NbEventFunctions = 6;
    }
    void TearDown() override {
        AI_VarSet* set = model->pst_VarSet;
        // The count drops to 0 before the array goes, so the set never claims entries in freed
        // memory.
        set->i_NbEventFunctions = 0;
        OBJ_Free(set->ppst_EventFunctions);
        set->ppst_EventFunctions = nullptr;
        OBJ_Free(on4_);
        OBJ_Free(on5_);
        // The self-destruction test leaves this level at 1; a later test must start outside any
        // called function.
        AI_gi_FunctionStackLevel = 0;
        ObjectTest::TearDown();
    }
    // A scripted object of the model.
    OBJ_tdst_GameObject* Scripted(MATH_tdst_Vector p = {0, 0, 0}) {
        OBJ_tdst_GameObject* o = Boxed();
        OBJ_SetPosition(o, &p);
        return o;
    }
    std::string Obj(const OBJ_tdst_GameObject* o) { return ObjVar(o); }
    AI_Function* on4_ = nullptr;
    AI_Function* on5_ = nullptr;
};

TEST_F(State, CopyStandsAtThePositionWithTheSourcesOrientationAndRunsEvents5Then4) {
    OBJ_tdst_GameObject* source = Scripted(V(1, 1, 1));
    // A turned source tells a copied orientation from a fresh identity matrix.
    MATH_RotateMatrixLocalZ(&M(source), 0.8f);
    const MATH_tdst_Matrix turned = M(source);
    source->uc_ExtraFlags &= ~0x01;
    // The script pushes the position, then 0, then calls the handler. The result is an object
    // reference held as a 32-bit engine address, which has to be turned back into a host pointer
    // before use.
    Run(source, Vec(4, 5, 6) + "const int 0\nfunc 8103\n");
    auto* copy = static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(static_cast<uint32_t>(TopInt())));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    EXPECT_NE(copy->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated, 0u);
    // The position is the one passed in the script, not the source's (1, 1, 1), while the axes
    // come from the source.
    EXPECT_EQ(M(copy).T.x, 4.0f);
    EXPECT_EQ(M(copy).T.z, 6.0f);
    EXPECT_FLOAT_EQ(M(copy).Ix, turned.Ix);
    EXPECT_FLOAT_EQ(M(copy).Iy, turned.Iy);
    EXPECT_EQ(AI_EvalFunc_WORObjectIsInWorld_C(copy), 1);
    // Comparing the whole vector also proves that each event ran exactly once.
    EXPECT_EQ(g_events, (std::vector<int>{5, 4}));
    // A generated object goes away at once when destroyed.
    EXPECT_EQ(AI_EvalFunc_OBJDestroy_C(copy), 1000);
    EXPECT_EQ(AI_EvalFunc_WORObjectIsInWorld_C(copy), 0);
    // Right after the destruction 8179 answers 1 for this address, although the copy has already
    // left the world.
    Run(object, Obj(copy) + "func 8179\n");
    EXPECT_EQ(TopInt(), 1);
}

TEST_F(State, DestroyingAnotherObjectSwitchesItOffAndTheListForgetsItNextFrame) {
    OBJ_tdst_GameObject* o = Make(kBase);
    ASSERT_NE(o->ul_StatusFlags & OBJ_C_StatusFlag_Active, 0u);
    // The constant stands after the destroying call, so finding 7 on the stack proves that the
    // walk did not stop there.
    Run(o, "func 8113\nconst int 7\n");
    EXPECT_EQ(TopInt(), 7);  // the script went on
    EXPECT_NE(o->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    EXPECT_NE(o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated, 0u);
    EXPECT_EQ(o->ul_StatusFlags & OBJ_C_StatusFlag_Active, 0u);
    EXPECT_EQ(AI_EvalFunc_WORObjectIsInWorld_C(o), 1);  // still allocated and listed
    // Twice in a frame is recorded twice; past 200 nothing more is recorded.
    AI_EvalFunc_OBJDestroy_C(o);
    // One entry comes from 8113 in the script above, the other from the direct call.
    EXPECT_EQ(AI_gul_NbDestroyed, 2u);
    // With 2 entries present, 250 more would make 252. The count stops at the list's size, so the
    // surplus calls are dropped without writing past the end.
    for (int i = 0; i < 250; ++i) AI_EvalFunc_OBJDestroy_C(object);
    EXPECT_EQ(AI_gul_NbDestroyed, AI_C_DestroyedListSize);
    // Emptying the list is what makes 8179 answer 0 here: the object itself still exists and is
    // still switched off.
    AI_DestroyedListReset();
    Run(object, Obj(o) + "func 8179\n");
    EXPECT_EQ(TopInt(), 0);
    // Switched on again with 8153 and 8152.
    Run(o, "const int 0\nfunc 8153\n");
    // Both handlers are called with 0, and the checks follow the second call, because hidden and
    // deactivated are separate bits. With both gone the object counts as active again.
    Run(o, "const int 0\nfunc 8152\n");
    EXPECT_EQ(o->ul_StatusFlags & (OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_Deactivated), 0u);
    EXPECT_NE(o->ul_StatusFlags & OBJ_C_StatusFlag_Active, 0u);
}

TEST_F(State, SelfDestroyStopsTheTrackAndIsFatalInsideACalledFunction) {
    OBJ_tdst_GameObject* me = Make(kBase);
    // The interpreter's state is set by hand because the test needs the return value of the walk.
    // Current and target object are both set to the same one, which is what makes this a
    // self-destruction.
    SetCurrent(object);
    AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject = me;
    AI_gpul_CurrentNodeHolder = &node_word_;
    AI_Function* f = Function("func 8113\nconst int 7\n");
    AI_gul_StackTop = 0;
    AI_gi_StackLevel = 0;
    AI_gul_LocalFrame = 0;
    node_word_ = reinterpret_cast<uintptr_t>(f->pst_Nodes);
    AI_gpst_CurrentFunction = f;
    // The walk returns the hold code instead of running to the end category. The stack level stays
    // 0 because the constant 7 after the call was never pushed.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AI_WalkUntil(f->pst_Nodes, AI_C_CatEnd)), AI_C_CodeHold);
    EXPECT_EQ(AI_gi_StackLevel, 0);  // the rest did not run
    EXPECT_NE(me->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated, 0u);
    AI_Function* again = Function("func 8113\n");
    // Level 1 imitates a call from within a function. There the self case ends in a fatal error,
    // whose text is compared word for word.
    AI_gi_FunctionStackLevel = 1;
    AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject = me;
    EXPECT_EQ(scriptrun::FatalOf([&] { Walk(again); }), "The function [OBJ_Destroy] cannot be use inside a function");
    // Another object may be destroyed from there.
    OBJ_tdst_GameObject* other = Make(kBase);
    // Only the target changes; the function and the level stay as they were, so the error depends
    // on target and current object being the same.
    AI_gpst_TargetGameObject = other;
    EXPECT_EQ(scriptrun::FatalOf([&] { Walk(again); }), "");
    EXPECT_NE(other->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated, 0u);
}

// The cases share one object and run in table order, so flags changed by one are still there for
// the next. A case that needs a known start writes it first, and a new case should do the same.
TEST_F(State, FlagWordsAndBytes) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt);
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"control bits outside 8-15 do not count",
         [&] {
             const uint32_t before = o->ul_StatusFlags;
             Run(o, "const int 1\nconst int 0\nfunc 8131\n");
             EXPECT_EQ(o->ul_StatusFlags, before);
             // Of 0x10300, bit 16 is dropped and bits 8 and 9 get through, which leaves 0x300.
             Run(o, "const int 0x10300\nconst int 0\nfunc 8131\n");
             Run(o, "func 8132\n");
             EXPECT_EQ(TopInt(), 0x300);
             EXPECT_EQ(o->ul_StatusFlags, before | 0x300);
             // 8136 clears the given bit and answers the whole new status word, not just the
             // control bits.
             Run(o, "const int 0x100\nfunc 8136\n");
             EXPECT_EQ(static_cast<uint32_t>(TopInt()), (before | 0x300) & ~0x100u);
             // Bit 9 is still set after the clearing of bit 8. The answer is a plain 1, not the
             // matching bit 0x200.
             Run(o, "const int 0x201\nfunc 8135\n");
             EXPECT_EQ(TopInt(), 1);
         }},
        {"range codes 127 and 128",
         [&] {
             // The codes have two scales that meet at 128. Up to there a step is worth 8, so 127
             // gives 1016 and 128 gives 1024; above it a step is worth 64, so 255 gives 1024 + 127
             // * 64 = 9152.
             for (auto [code, range] : {std::pair{127, 1016.0f}, std::pair{128, 1024.0f}, std::pair{255, 9152.0f}}) {
                 o->uc_LODDistance = static_cast<uint8_t>(code);
                 Run(o, "func 8144\n");
                 EXPECT_EQ(TopFloat(), range) << code;
             }
         }},
        {"time factor: the handler cuts it, the body does not",
         [&] {
             Run(o, "const float 2.5\nfunc 8470\n");
             Run(o, "func 8471\n");
             EXPECT_EQ(TopFloat(), 2.0f);
             // The body stores 0.5 unchanged. Reading it through 8471 cuts it to 0, while the
             // body's getter still returns 0.5. Without an object the getter answers the neutral
             // factor 1.
             AI_EvalFunc_OBJTimeFactorSet_C(o, 0.5f);
             Run(o, "func 8471\n");
             EXPECT_EQ(TopFloat(), 0.0f);
             EXPECT_EQ(AI_EvalFunc_OBJTimeFactorGet_C(o), 0.5f);
             EXPECT_EQ(AI_EvalFunc_OBJTimeFactorGet_C(nullptr), 1.0f);
         }},
        {"custom bits and no object",
         [&] {
             // Bit 0x10 is in both masks and ends up set, so clearing comes before setting. Bit
             // 0x100 does not fit the byte, hence 0xF0.
             EXPECT_EQ(AI_EvalFunc_OBJCustomBitsSet_C(o, 0x1F0, 0x10), 0xF0);
             EXPECT_EQ(AI_EvalFunc_OBJCustomBitsSet_C(nullptr, 1, 0), -1);
             EXPECT_EQ(AI_EvalFunc_OBJCustomBitsGet_C(nullptr), 0);
         }},
        {"script flags: handlers see 16 bits, the bodies 32",
         [&] {
             o->pst_Extended->uw_CustomFlags = 0x0001;
             o->pst_Extended->uw_CustomFlagsLoaded = 0x0001;
             // Both bits of 0x30000 lie above the handler's 16, so neither word changes.
             Run(o, "const int 0x30000\nconst int 0\nfunc 8133\n");
             Run(o, "func 8134\n");
             EXPECT_EQ(TopInt(), 1);
             EXPECT_EQ(o->pst_Extended->uw_CustomFlagsLoaded, 1);
             // The bodies treat the two words as one 32-bit value with uw_CustomFlagsLoaded as the
             // upper half. Its 1 counts as 0x10000, setting 0x20000 makes it 3, and clearing 0x1
             // empties the lower word, which gives 0x30000.
             AI_EvalFunc_OBJExtFlagsSet_C(o, 0x20000, 0x1);
             EXPECT_EQ(AI_EvalFunc_OBJExtFlagsTest_C(o, 0xFFFFFFFF), 0x30000);
             Run(o, "const int 0x3\nfunc 8145\n");
             EXPECT_EQ(TopInt(), 3);
         }},
        {"control byte: set, mark only 2 and 3, read signed",
         [&] {
             o->uc_ControlFlags = 0;
             Run(o, "const int 0x83\nconst int 0\nfunc 8140\n");
             // From 0x83, a mask of 0xFF adds only bits 2 and 3, giving 0x8F. Read as a signed
             // byte that is -113.
             Run(o, "const int 0xFF\nfunc 8141\n");
             Run(o, "func 8162\n");
             EXPECT_EQ(TopInt(), static_cast<int8_t>(0x8F));
         }},
        {"status flags through the table moves",
         [&] {
             Run(o, "const int 0x200000\nconst int 0\nfunc 8115\n");
             EXPECT_EQ(static_cast<uint32_t>(TopInt()) & 0x200000u, 0x200000u);
             EXPECT_EQ(AI_EvalFunc_OBJStatusFlag200000Set_C(o, 0) & 0x200000, 0);
             EXPECT_EQ(AI_EvalFunc_OBJStatusFlagsGet_C(nullptr), 0);
         }},
        {"extended flags 2 and the value word",
         [&] {
             o->pst_Extended->uw_RecorderFlags = 0xF0;
             // Clearing 0x30 from 0xF0 leaves 0xC0, and setting 0x1 gives 0xC1.
             AI_EvalFunc_OBJExtFlags2Set_C(o, 0x1, 0x30);
             EXPECT_EQ(o->pst_Extended->uw_RecorderFlags, 0xC1);
             AI_EvalFunc_OBJExtValueFromVolume_C(o);
             EXPECT_NE(o->pst_Extended->uw_RecorderFlags & 0x8, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

TEST_F(State, DeactivateWorksOnlyInsideTheActiveTables) {
    OBJ_tdst_GameObject* o = Make(kBase);
    // An object that is not active must come through the call with its whole status word
    // unchanged.
    o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
    const uint32_t before = o->ul_StatusFlags;
    AI_EvalFunc_OBJDeactivate_C(o);
    EXPECT_EQ(o->ul_StatusFlags, before);
    o->ul_StatusFlags = before;
    OBJ_tdst_GameObject* p = Make(kBase);
    // This bit blocks the deactivation: the object stays active until the bit is taken away below.
    p->ul_StatusFlags |= 0x8000000;
    AI_EvalFunc_OBJDeactivate_C(p);
    EXPECT_NE(p->ul_StatusFlags & OBJ_C_StatusFlag_Active, 0u);
    p->ul_StatusFlags &= ~0x8000000u;
    // 8478 sets 0x4000000 as it takes the object out of the active state, and 8479 reverses both.
    Run(p, "func 8478\n");
    EXPECT_NE(p->ul_StatusFlags & 0x4000000u, 0u);
    EXPECT_EQ(p->ul_StatusFlags & OBJ_C_StatusFlag_Active, 0u);
    // Zeroed first, so the 1 found below must come from the reactivation, which asks for the broad
    // phase to be refreshed.
    COL_gb_RefreshBroadPhase = 0;
    Run(p, "func 8479\n");
    EXPECT_EQ(p->ul_StatusFlags & 0x4000000u, 0u);
    EXPECT_NE(p->ul_StatusFlags & OBJ_C_StatusFlag_Active, 0u);
    EXPECT_EQ(COL_gb_RefreshBroadPhase, 1u);
}

TEST_F(State, ChildrenFillTheArrayWithinItsDimension) {
    OBJ_tdst_GameObject* father = Make(kBase);
    for (int i = 0; i < 3; ++i) Attach(Make(kBase, V(static_cast<float>(i), 0, 0)), father);
    // Variables: a one-dimension array of 2 objects at offset 16 (its
    // dimension word, then the elements), a guard word after it.
    uint8_t* vars = instance->pc_VarsBuffer;
    // Elements are 4-byte words, so a dimension of 2 fills offsets 20 to 27 and the guard at 28 is
    // the first word an overrun would hit.
    const uint32_t dim = 2, guard = 0xABCDEF01;
    std::memcpy(vars + 16, &dim, 4);
    std::memset(vars + 20, 0, 8);
    std::memcpy(vars + 28, &guard, 4);
    // The father has 3 children and the script allows 10, but the array holds 2, so 2 are written
    // and 2 is the answer. With a limit of 1 below, the limit decides instead.
    Run(father, "const int 0\nvar1 object 16\nconst int 10\n" + Dot(father) + "func 8159\n");
    EXPECT_EQ(TopInt(), 2);
    uint32_t words[3];
    // Twelve bytes cover both elements and the guard.
    std::memcpy(words, vars + 20, 12);
    EXPECT_NE(words[0], 0u);
    EXPECT_NE(words[1], 0u);
    EXPECT_EQ(words[2], guard);
    Run(father, "const int 0\nvar1 object 16\nconst int 1\n" + Dot(father) + "func 8159\n");
    EXPECT_EQ(TopInt(), 1);
}

TEST_F(State, WorldMoves) {
    WOR_tdst_World* other_world = NewWorld();
    // Worlds are looked up by key, so the two need different ones; 0x3000CC further down matches
    // neither.
    other_world->h_Key = 0x3000AA;
    world->h_Key = 0x3000BB;
    OBJ_tdst_GameObject* there = OBJ_GameObject_Create(kBase);
    there->pst_World = other_world;
    OBJ_tdst_GameObject* o = Make(kBase | OBJ_C_IdentityFlag_Generated);
    o->pst_World = world;
    // Joining another's world: a generated object changes tables.
    AI_EvalFunc_OBJWorldCopy_C(o, there);
    EXPECT_EQ(o->pst_World, other_world);
    EXPECT_TRUE(TAB_PFTableFind(&other_world->st_AllWorldObjects, o));
    EXPECT_FALSE(TAB_PFTableFind(&world->st_AllWorldObjects, o));
    EXPECT_EQ(AI_EvalFunc_OBJSameWorld_C(o, there), 1);
    // Its own world's key: nothing; an unknown key: nothing.
    AI_EvalFunc_OBJWorldSet_C(o, 0x3000AA);
    AI_EvalFunc_OBJWorldSet_C(o, 0x3000CC);
    EXPECT_EQ(o->pst_World, other_world);
    // Back to the default world, entered once.
    WOR_gpst_DefaultWorld = world;
    Run(o, "func 8481\n");
    // The second call finds the object already in the default world and must not enter it again.
    Run(o, "func 8481\n");
    EXPECT_EQ(o->pst_World, world);
    EXPECT_FALSE(TAB_PFTableFind(&other_world->st_AllWorldObjects, o));
    size_t entries = 0;
    // The table is walked by hand because a find tells whether the object is present, not how
    // often.
    for (TAB_tdst_PFElem* e = world->st_AllWorldObjects.p_Table; e < world->st_AllWorldObjects.p_NextElem; ++e)
        entries += e->p_Pointer == o;
    EXPECT_EQ(entries, 1u);
    // The default world is a global pointer to this test's world, so it is reset before the test
    // ends. The other object was not created through Make, so it is removed by hand.
    WOR_gpst_DefaultWorld = nullptr;
    OBJ_GameObject_Remove(there, 0);
}

TEST_F(State, PhysicsStepResolvesTheObjectsOwnContactsAndWindComesFromTheQuery) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt | OBJ_C_IdentityFlag_Dyna);
    // A momentum of 2 over a frame of 0.5 moves the object by 1 along X.
    o->pst_Base->pst_Dyna->st_Momentum = V(2, 0, 0);
    TIM_gf_FrameTime = 0.5f;
    TestTrace_Log().clear();
    Run(o, "func 8178\n");
    EXPECT_FLOAT_EQ(M(o).T.x, 1.0f);  // its dynamics stepped
    EXPECT_TRUE(TestTrace_Log().empty());
    Run(o, "func 8480\n");
    EXPECT_EQ(TopVector().y, 0.0f);  // no receiver, no wind
    // A linked receiver answers its source's wind.
    WindSource* s = WindSource_Create(nullptr);
    s->st_Wind = V(1, 2, 3);
    WindReceiverLinked* r = WindReceiverLinked_Create();
    r->pst_Source = s;
    // The receiver is attached only now, so the same script has shown no wind before. The receiver
    // holds no wind itself and passes on that of its source.
    o->pst_Extended->pst_WindReceiver = r;
    Run(o, "func 8480\n");
    EXPECT_EQ(TopVector().y, 2.0f);
}

}  // namespace
}  // namespace objtest
