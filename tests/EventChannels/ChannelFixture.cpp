/*
 * Puts the shared objects into a test's world, sends messages to channels and records the voice
 * lines they ask for. The Add methods queue model objects under fixed keys or names and must run
 * before the world is loaded; the game state accessors look their object up by key afterwards.
 * Voice lines pass through a global hook into one static list, which is emptied at each set-up.
 */
#include "ChannelFixture.h"

#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

namespace channeltest {

// A function-local static, so the hook's lambda, which captures nothing, can reach the list
// without a fixture pointer.
std::vector<VoiceLine>& ChannelTest::Lines() {
    static std::vector<VoiceLine> lines;
    return lines;
}

void ChannelTest::SetUp() {
    Lines().clear();
    EventChannel_gpfn_VoiceWatch = [](OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, int32_t mode,
                                      float delay) { Lines().push_back({speaker, bank, line, mode, delay}); };
    ScriptModelTest::SetUp();
    // Factory entries outlive worlds: each test starts without any.
    AI_EvalFunc_FACTClearAll_C();
}

// The hook and the test layouts are globals that would outlive the fixture. Resetting them here
// keeps one test's recorder and models out of the next.
void ChannelTest::TearDown() {
    ScriptModelTest::TearDown();
    AI_EvalFunc_FACTClearAll_C();
    EventChannel_gpfn_VoiceWatch = nullptr;
    AI_gppst_TestModelLayouts = nullptr;
}

void ChannelTest::AddGameState() {
    scriptmodel::ModelObject o;
    o.name = "GameState";
    o.layout = "GameState";
    o.key = GameState_C_ObjectKey;
    Add(o);
}

void ChannelTest::AddGlobal() {
    scriptmodel::ModelObject o;
    o.name = "Global";
    o.layout = "Global";
    o.key = Global_C_ObjectKey;
    Add(o);
}

void ChannelTest::AddRegistry() {
    scriptmodel::ModelObject o;
    o.name = "Registry";
    o.layout = "ObjectRegistry";
    o.key = ObjectRegistry_C_ObjectKey;
    Add(o);
}

void ChannelTest::AddActorManager() {
    scriptmodel::ModelObject o;
    o.name = "ActorManager";
    o.layout = "Actor_Manager";
    o.key = Actor_Manager_C_ObjectKey;
    Add(o);
}

void ChannelTest::AddCamera() { AddPlain("Camera", {0.0f, 0.0f, 2.0f}, EventChannel_C_Key_Camera); }

// Tracks 0 and 1 take function keys, not functions. The returned number is whatever Add gives for
// the queued object.
uint32_t ChannelTest::AddChannel(const std::string& name, const std::string& layout, uint32_t main,
                                 uint32_t trigger, std::vector<std::string> values) {
    scriptmodel::ModelObject o;
    o.name = name;
    o.layout = layout;
    o.tracks[0] = main;
    o.tracks[1] = trigger;
    o.values = std::move(values);
    return Add(o);
}

// The message is cleared through the engine's own call before its three fields are set, so the
// rest keeps that call's defaults.
void ChannelTest::Send(OBJ_tdst_GameObject* o, int32_t type, int32_t id, int32_t param) {
    AI_Message m{};
    AI_EvalFunc_MSGClear_C(&m);
    m.i_Type = type;
    m.i_Id = id;
    m.i_Param = param;
    AI_EvalFunc_MSGSend_C(o, &m);
}

// Needs AddGameState and a loaded world, since the instance is found by the object's key.
int32_t ChannelTest::GameStateWord(int32_t offset) const {
    return aivars::Int(InstanceOf(Object(GameState_C_ObjectKey)), offset);
}

void ChannelTest::SetGameStateWord(int32_t offset, int32_t value) {
    aivars::Int(InstanceOf(Object(GameState_C_ObjectKey)), offset) = value;
}

}  // namespace channeltest
