#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <cstddef>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIdrainmessages.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "GameScripts/AIkeytable.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "ServicesFixture.h"

namespace services {
namespace {

constexpr uint32_t kWaitKey = 0x0D000001;
constexpr uint32_t kCacheKey = 0x0D000002;
constexpr uint32_t kLoopKey = 0x0D000003;
constexpr uint32_t kModelKey = 0x0E000001;

// The compiled test model: a track function that waits, one whose cache
// names a model and the player, and a message loop.
int g_resumed = 0;
int32_t WaitingTrack() {
    if (*AI_gpul_CurrentNodeHolder == 4) {
        ++g_resumed;
        return 1000;
    }
    *AI_gpul_CurrentNodeHolder = 4;
    AI_EvalFunc_AITrackDelaySet_C(0.25f);
    return 0;
}

const AI_tdst_KeyRef kRefs[] = {{AI_REF_Model, kModelKey}, {AI_REF_GameObject, 1}};
AI_tdst_RefCache<2> g_cache = {kRefs, {}};
int32_t CachingTrack() {
    AI_TrackRefresh(g_cache);
    return 1000;
}

std::vector<int32_t> g_handled;
int32_t MessageLoop() {
    AI_Message m;
    while (AI_TakeNewestMessage(AI_gpst_CurrentGameObject, &m)) g_handled.push_back(m.i_Type);
    return 1000;
}

const AI_tdst_KeyToNativeCode kTestTable[] = {
    {kWaitKey, WaitingTrack},
    {kCacheKey, CachingTrack},
    {kLoopKey, MessageLoop},
    {AI_C_NativeKeyEnd, nullptr},
};

// A procedure of the model: its own stamp, an early way out.
uint32_t g_proc_stamp = 0xFFFFFFFFu;
AI_tdst_RefCache<1> g_proc_cache = {kRefs, {}};
struct Seen {
    AI_Instance* current_instance;
    OBJ_tdst_GameObject* current_object;
    AI_Instance* target_instance;
    OBJ_tdst_GameObject* target_object;
};
Seen g_seen{};
void Procedure(OBJ_tdst_GameObject* o, int32_t leave_early, int32_t* out) {
    AI_ProcedureContext context(o);
    AI_ProcedureRefresh(g_proc_cache, g_proc_stamp);
    g_seen = {AI_gpst_CurrentInstance, AI_gpst_CurrentGameObject, AI_gpst_TargetInstance, AI_gpst_TargetGameObject};
    if (leave_early) {
        AI_DiagError("Test : early way out");
        return;
    }
    *out = 1;
}

class Compiled : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        AI_gpst_TestKeyToNativeCode = kTestTable;
        g_resumed = 0;
        g_handled.clear();
    }
    void TearDown() override {
        for (AI_Function* f : bound_) OBJ_Free(f);
        AI_gpst_TestKeyToNativeCode = nullptr;
        ServicesTest::TearDown();
    }

    // A function record bound by key as the .ofc loader binds it.
    AI_Function* Bound(uint32_t key) {
        AI_Function* f = OBJ_New<AI_Function>();
        f->uw_NbRefs = 1;
        f->pfn_NativeCode = AI_pfn_FindNativeCode(key);
        bound_.push_back(f);
        return f;
    }

    void Give(OBJ_tdst_GameObject* o, AI_Function* f) {
        AI_Instance* i = o->pst_Extended->pst_Ai;
        i->apst_Tracks[0] = f;
        i->aul_NodeWords[0] = AI_FunctionStartWord(f);
    }

    void Run(OBJ_tdst_GameObject* o) {
        SetCurrent(o);
        AI_RunInstance(o->pst_Extended->pst_Ai);
    }

    std::vector<AI_Function*> bound_;
};

TEST_F(Compiled, ATrackWaitsOnItsResumeLabelAndResumesOnceTheDelayRanDown) {
    AI_Function* f = Bound(kWaitKey);
    ASSERT_EQ(f->pfn_NativeCode, WaitingTrack);
    Give(object, f);
    TIM_gf_FrameTime = 0.1f;
    const int expected[] = {0, 0, 0, 1};  // resumed after 0.25 s of frames
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        Run(object);
        EXPECT_EQ(g_resumed, expected[frame]);
    }
    // Once resumed it ran to its end: the node word is back at -1.
    EXPECT_EQ(instance->aul_NodeWords[0], AI_C_NodeWord_Native);
}

TEST_F(Compiled, CachesFollowTheWorldLoadCounter) {
    OBJ_tdst_GameObject* model_a = Boxed();
    OBJ_tdst_GameObject* model_b = Boxed();
    LOA_AddAddress(kModelKey, plat::ToEngineAddress(model_a));
    AI_Function* f = Bound(kCacheKey);
    f->ul_LoadStamp = WOR_gul_LoadCounter - 1;
    Give(object, f);
    Run(object);
    EXPECT_EQ(g_cache.aul_Values[0], plat::ToEngineAddress(model_a));
    EXPECT_EQ(g_cache.aul_Values[1], 1u);  // the player's code stays a code
    EXPECT_EQ(f->ul_LoadStamp, WOR_gul_LoadCounter);

    // The key names something else now, but no world loaded: nothing resolves.
    LOA_AddAddress(kModelKey, plat::ToEngineAddress(model_b));
    Run(object);
    EXPECT_EQ(g_cache.aul_Values[0], plat::ToEngineAddress(model_a));
    ++WOR_gul_LoadCounter;
    Run(object);
    EXPECT_EQ(g_cache.aul_Values[0], plat::ToEngineAddress(model_b));

    // A procedure resolves on its first call from its stamp -1, then once per load.
    g_proc_stamp = 0xFFFFFFFFu;
    g_proc_cache.aul_Values[0] = 0;
    int32_t out = 0;
    Procedure(object, 0, &out);
    EXPECT_EQ(g_proc_cache.aul_Values[0], plat::ToEngineAddress(model_b));
    EXPECT_EQ(g_proc_stamp, WOR_gul_LoadCounter);
    LOA_AddAddress(kModelKey, plat::ToEngineAddress(model_a));
    Procedure(object, 0, &out);
    EXPECT_EQ(g_proc_cache.aul_Values[0], plat::ToEngineAddress(model_b));
}

TEST_F(Compiled, AProcedureRestoresTheFourContextGlobalsOnEveryWayOut) {
    OBJ_tdst_GameObject* other = Boxed();
    for (int early = 0; early < 2; ++early) {
        SCOPED_TRACE(early);
        SetCurrent(object);
        AI_gpst_TargetGameObject = nullptr;  // a "." target left over
        AI_gpst_TargetInstance = AI_gpst_GlobalInstance;
        int32_t out = 0;
        Procedure(other, early, &out);
        EXPECT_EQ(out, early ? 0 : 1);
        EXPECT_EQ(g_seen.current_object, other);
        EXPECT_EQ(g_seen.target_object, other);
        EXPECT_EQ(g_seen.current_instance, other->pst_Extended->pst_Ai);
        EXPECT_EQ(g_seen.target_instance, other->pst_Extended->pst_Ai);
        EXPECT_EQ(AI_gpst_CurrentGameObject, object);
        EXPECT_EQ(AI_gpst_CurrentInstance, instance);
        EXPECT_EQ(AI_gpst_TargetGameObject, nullptr);
        EXPECT_EQ(AI_gpst_TargetInstance, AI_gpst_GlobalInstance);
    }
}

TEST_F(Compiled, AMessageLoopHandlesFiveMessagesNewestFirst) {
    OBJ_tdst_GameObject* o = Boxed();
    for (int32_t type = 1; type <= 5; ++type) AI_EvalFunc_MSGSendId_C(o, type, 0);
    Give(o, Bound(kLoopKey));
    Run(o);
    EXPECT_EQ(g_handled, (std::vector<int32_t>{5, 4, 3, 2, 1}));
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(o), 0);
}

TEST_F(Compiled, VectorEqualityIsExact) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        MATH_tdst_Vector a, b;
        int32_t equal;
    } cases[] = {
        {{0, 0, 0}, {-0.0f, 0, 0}, 1},
        {{1, 2, 3}, {1, 2, 3}, 1},
        {{1, 2, 3}, {1, 2, 3.0000005f}, 0},
        {{nan, 0, 0}, {nan, 0, 0}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(AI_VecEqual(&c.a, &c.b), c.equal);
}

// A sound named by a compiled constant reaches the sound calls as its loaded
// event, as a script constant does: with the sound on and streams addressed
// by editor id, the key's id; with the sound off, the key itself.
TEST_F(Compiled, ASoundKeyGivesTheEventItsScriptConstantWouldGive) {
    const uint8_t sound_on = RUXA_gb_SoundOn;
    const uint32_t by_editor_id = RUXA_gb_UseEditorIds;
    const struct {
        bool sound_on;
        uint32_t key, event;
    } cases[] = {
        {true, 0xF0070073u, 0x70073u},
        {true, 0xFFFFFFFFu, 0u},
        {false, 0xF0070073u, 0xF0070073u},
    };
    RUXA_gb_UseEditorIds = 1;
    for (const auto& c : cases) {
        RUXA_gb_SoundOn = c.sound_on;
        EXPECT_EQ(AI_SoundEvent(c.key), c.event) << std::hex << c.key;
    }
    RUXA_gb_SoundOn = sound_on;
    RUXA_gb_UseEditorIds = by_editor_id;
}

TEST_F(Compiled, ResolversNameTheMainActorsAndPassTheGlobalInstance) {
    OBJ_tdst_GameObject* player = Boxed();
    AI_gpst_MainActors[0] = player;
    AI_gpst_MainActors[1] = nullptr;
    EXPECT_EQ(AI_MainActorResolve(0), 0u);
    EXPECT_EQ(AI_MainActorResolve(1), plat::ToEngineAddress(player));
    EXPECT_EQ(AI_MainActorResolve(2), 0u);
    EXPECT_EQ(AI_MainActorResolve(plat::ToEngineAddress(object)), plat::ToEngineAddress(object));
    EXPECT_EQ(AI_MainActorInstanceResolve(1), player->pst_Extended->pst_Ai);
    EXPECT_EQ(AI_MainActorInstanceResolve(2), nullptr);
    EXPECT_EQ(AI_MainActorInstanceResolve(plat::ToEngineAddress(object)), instance);
    AI_Instance* global = scriptrun::NewInstance(model);
    AI_gpst_GlobalInstance = global;
    EXPECT_EQ(AI_MainActorInstanceResolve(plat::ToEngineAddress(global)), global);
    AI_gpst_GlobalInstance = nullptr;
    scriptrun::FreeInstance(global);
}

// Compiled message loops copy whole records and data carry them in
// variables: the record keeps the 32-bit layout of the data.
static_assert(sizeof(AI_Message) == 52);
static_assert(offsetof(AI_Message, pst_Object2) == 4 && offsetof(AI_Message, st_Vector1) == 8 &&
              offsetof(AI_Message, st_Vector2) == 20 && offsetof(AI_Message, f_Value1) == 32 &&
              offsetof(AI_Message, i_Id) == 40 && offsetof(AI_Message, i_Param) == 44 &&
              offsetof(AI_Message, i_Type) == 48);

TEST_F(Compiled, TheSharedDropBodyEmptiesTheBoxOfTheObjectItRunsOn) {
    OBJ_tdst_GameObject* boxed = Boxed();
    OBJ_tdst_GameObject* neighbour = Boxed();
    for (int32_t type = 1; type <= 5; ++type) AI_EvalFunc_MSGSendId_C(boxed, type, 0);
    AI_EvalFunc_MSGSendId_C(neighbour, 7, 0);
    // Bound by the game's own table, like the data binds it.
    AI_Function* f = Bound(AI_C_Key_HeroDropMessages);
    ASSERT_EQ(f->pfn_NativeCode, AI_trk_DropMessages);
    Give(boxed, f);
    Run(boxed);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(boxed), 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(neighbour), 1);
    EXPECT_EQ(boxed->pst_Extended->pst_Ai->aul_NodeWords[0], AI_C_NodeWord_Native);
    // Again on the empty box, and on an object that has no box at all.
    SetCurrent(boxed);
    EXPECT_EQ(AI_trk_DropMessages(), 1000);
    SetCurrent(object);
    EXPECT_EQ(AI_trk_DropMessages(), 1000);
}

TEST_F(Compiled, AKeptReferenceNamesAnObjectOnlyWhileAWorldHoldsIt) {
    OBJ_tdst_GameObject* kept = Boxed();
    const uint32_t kept_address = plat::ToEngineAddress(kept);
    // A spawned enemy destroyed after its death: its world lets it go and
    // its block is freed.
    OBJ_tdst_GameObject* spawned = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject |
                                                         OBJ_C_IdentityFlag_Generated);
    OBJ_AddToWorld(world, spawned, 0);
    const uint32_t spawned_address = plat::ToEngineAddress(spawned);
    ASSERT_EQ(AI_pst_LiveObject(spawned_address), spawned);
    WOR_gpst_CurrentWorld = world;
    AI_EvalFunc_OBJDestroy_C(spawned);
    AI_DestroyedListReset();
    // An object of a world that is not loaded (not in the world table).
    WOR_tdst_World* unloaded = WOR_World_Create();
    WOR_InitObjectTables(unloaded, 4, 1);
    OBJ_tdst_GameObject* elsewhere = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    OBJ_AddToWorld(unloaded, elsewhere, 0);

    AI_gpst_MainActors[0] = kept;
    AI_gpst_MainActors[1] = nullptr;
    const struct {
        const char* what;
        uint32_t reference;
        OBJ_tdst_GameObject* live;
    } cases[] = {
        {"none", 0, nullptr},
        {"an object of a loaded world", kept_address, kept},
        {"the player's code", 1, kept},
        {"the companion's code, no companion", 2, nullptr},
        {"destroyed and freed", spawned_address, nullptr},
        {"in a world that is not loaded", plat::ToEngineAddress(elsewhere), nullptr},
        {"below every block", 0x8000, nullptr},
        {"the unresolved key's word", 0xFFFFFFFFu, nullptr},
        {"a key no file answers, kept as it is", 0x0800146Eu, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AI_pst_LiveObject(c.reference), c.live);
        uint32_t variable = c.reference;
        EXPECT_EQ(AI_pst_KeptObject(&variable), c.live);
        EXPECT_EQ(variable, c.live ? c.reference : 0u);  // a gone object is forgotten
    }
    OBJ_RemoveFromWorld(unloaded, elsewhere);
    OBJ_GameObject_Remove(elsewhere, 0);
    WOR_World_Destroy(unloaded);
    WOR_gpst_CurrentWorld = nullptr;
}

}  // namespace
}  // namespace services

namespace services {
namespace {

// The loader takes the first pair of a key: a second pair for the same key,
// added by another model's entries, would never be bound.
TEST(KeyTable, EveryKeyIsBoundOnceAndTheTableEndsWithTheTerminator) {
    const int n = AI_GetNativeKeyCount();
    ASSERT_GT(n, 1);
    EXPECT_EQ(AI_gast_KeyToNativeCode[n - 1].ul_Key, AI_C_NativeKeyEnd);
    std::vector<uint32_t> keys;
    for (int i = 0; i + 1 < n; ++i) {
        EXPECT_NE(AI_gast_KeyToNativeCode[i].ul_Key, AI_C_NativeKeyEnd) << "terminator at pair " << i;
        EXPECT_NE(AI_gast_KeyToNativeCode[i].pfn_NativeCode, nullptr) << "pair " << i;
        keys.push_back(AI_gast_KeyToNativeCode[i].ul_Key);
    }
    std::sort(keys.begin(), keys.end());
    const auto dup = std::adjacent_find(keys.begin(), keys.end());
    EXPECT_EQ(dup, keys.end()) << "key 0x" << std::hex << (dup == keys.end() ? 0u : *dup) << " is bound twice";
}

}  // namespace
}  // namespace services
