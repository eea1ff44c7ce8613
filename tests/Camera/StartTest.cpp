// The camera's start-up, its message track, the shake and the camera
// level, the hold mode, the rewind view, taking the view and the frustum
// check.

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Camera/CAMzone.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

// The manager's values in LoadCamera spell this key out as text, so the two must be changed
// together.
constexpr uint32_t kCameraKey = 0xcc000403u;
constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kDirectorKey = 0x08002717u;
// The track that message 7 with id 2 puts on the camera's track 2.
constexpr uint32_t kExternalTrackKey = 0x5500011bu;

// A message has whole numbers for its id and parameter, so a float sent in them travels as its bit
// pattern. The value is not converted: 0.5 becomes 0x3F000000, not 0.
int32_t Bits(float f) { return std::bit_cast<int32_t>(f); }

// LoadCamera builds a camera, its manager, two zones, a game state, a player and a director, and
// puts the message track on track 0. Most tests then set variables, send a message or give a
// track, run a frame, and compare variables and tracks. Track 2 holds the mode and track 3 the
// zone switcher.
class CameraStart : public scriptmodel::ScriptModelTest {
protected:
    void LoadCamera() {
        // The modes and zone tracks get recorders, so a test can see which one was put on a track
        // without the mode itself moving the camera. The hold, start, message, view and frustum
        // tracks get none here, as they are what is tested.
        for (uint32_t key : {uint32_t{Camera_C_Key_ZoneCamera}, uint32_t{Camera_C_Key_FreecamZone}, uint32_t{Camera_C_Key_OrbitCamera},
                             uint32_t{Camera_C_Key_DebugFlyCamera}, uint32_t{Camera_C_Key_CombatOrbit}, uint32_t{Camera_C_Key_ZoneChange},
                             uint32_t{Camera_C_Key_ZoneSwitcher}, kExternalTrackKey})
            BindRecorder(key);
        scriptmodel::ModelObject cam;
        cam.name = "Camera";
        cam.layout = "Camera";
        cam.key = kCameraKey;
        cam.position = {0.0f, -6.0f, 2.0f};
        cam.functions = {Camera_C_Key_ZoneCamera,   Camera_C_Key_FreecamZone,     Camera_C_Key_OrbitCamera,
                         Camera_C_Key_DebugFlyCamera, Camera_C_Key_CombatOrbit,   Camera_C_Key_ZoneChange,
                         Camera_C_Key_ZoneSwitcher, kExternalTrackKey,            Camera_C_Key_Hold,
                         Camera_C_Key_Start,        Camera_C_Key_Messages,        Camera_C_Key_ClearModeTracks,
                         Camera_C_Key_RewindView,   Camera_C_Key_TakeView,        Camera_C_Key_FrustumCheck,
                         Camera_C_Key_FrustumDebug};
        // 1 means that no time effect is held, so the first message 117 can be taken.
        cam.values = {"mi_TimeEffectFree 1"};
        Add(cam);
        scriptmodel::ModelObject manager;
        manager.name = "Manager";
        manager.layout = "CAM_Manager";
        manager.key = kManagerKey;
        // The manager points to the camera by key. Its state 1 is the zone state, the one in which
        // a shake may start.
        manager.values = {"mk_Camera 0xCC000403", "mi_RequestedState 1", "mi_State 1"};
        Add(manager);
        // The names become Zone0 and Zone1, by which the objects are looked up after loading.
        for (int k = 0; k < 2; ++k) {
            scriptmodel::ModelObject z;
            z.name = "Zone";
            z.name += std::to_string(k);
            z.layout = "CameraZone";
            z.position = {float(k) * 4.0f, 8.0f, 0.0f};
            Add(z);
        }
        scriptmodel::ModelObject state;
        state.name = "GameState";
        state.layout = "GameState";
        state.key = kGameStateKey;
        Add(state);
        scriptmodel::ModelObject hero;
        hero.name = "Player";
        hero.layout = "Tarvo";
        hero.key = kPlayerKey;
        hero.position = {0.0f, 0.0f, 0.0f};
        Add(hero);
        {
            scriptmodel::ModelObject director;
            director.name = "Director";
            director.layout = "ActorDirector";
            director.key = kDirectorKey;
            Add(director);
        }
        // The objects exist only after this, so the pointers below are looked up here and not
        // earlier.
        ASSERT_NO_FATAL_FAILURE(Load());
        camera_ = Object(kCameraKey);
        manager_ = Object(kManagerKey);
        zone_[0] = Object("Zone0");
        zone_[1] = Object("Zone1");
        player_ = Object(kPlayerKey);
        game_state_ = Object(kGameStateKey);
        // Without this track sent messages would stay in the box. The start-up test takes it off
        // again to see it given back.
        GiveTrack(camera_, 0, Camera_C_Key_Messages);
    }

    // Finds a track function by its key. An answer equal to the key, or with all bits set, means
    // that the key was not resolved, and gives null.
    static AI_Function* Fn(uint32_t key) {
        const uint32_t address = AI_ResolveKey(AI_C_Type_Function, key);
        if (address == key || address == 0xFFFFFFFFu) return nullptr;
        // The resolved value is an engine address and must be converted before it can be used as a
        // pointer.
        return static_cast<AI_Function*>(plat::FromEngineAddress(address));
    }
    static AI_Function* TrackOf(OBJ_tdst_GameObject* o, int track) { return InstanceOf(o)->apst_Tracks[track]; }
    // Key 0 empties the track. An unresolved key empties it as well, since Fn then returns null.
    static void GiveTrack(OBJ_tdst_GameObject* o, int track, uint32_t key) {
        AI_Instance* i = InstanceOf(o);
        i->apst_Tracks[track] = key ? Fn(key) : nullptr;
        // The node word belongs to the track's function: it marks the entry as native code, so
        // both are set together.
        i->aul_NodeWords[track] = AI_C_NodeWord_Native;
    }

    // The order of the members matters: the tests write messages as lists, such as {2, 206, 0, a,
    // b} for type, id, parameter and the two vectors. The object comes last and is mostly set by
    // name.
    struct Message {
        int type = 0, id = 0, param = 0;
        MATH_tdst_Vector a{0.0f, 0.0f, 0.0f}, b{0.0f, 0.0f, 0.0f};
        OBJ_tdst_GameObject* object = nullptr;
    };
    // Every message goes from the manager to the camera. The two float arguments stay 0, as the
    // messages tested here carry their numbers in the vectors, the id or the parameter.
    void Send(const Message& m) {
        AI_EvalFunc_MSGSendFull_C(camera_, m.type, manager_, m.object, &m.a, &m.b, 0.0f, 0.0f, m.id, m.param);
    }
    // A variable by name: "mi_" and "mf_" whole, "mv_NAME.x" one component.
    double Value(std::string_view name) {
        // The last two characters, a dot and the axis, are cut off to get the vector's name. An
        // axis other than x or y reads z.
        if (name.substr(0, 3) == "mv_") {
            const MATH_tdst_Vector v = GetVector(camera_, name.substr(0, name.size() - 2));
            const char axis = name.back();
            return axis == 'x' ? v.x : axis == 'y' ? v.y : v.z;
        }
        if (name.substr(0, 3) == "mf_") return GetFloat(camera_, name);
        return GetInt(camera_, name);
    }
    // Knows no vector components: a name with "mv_" would be written as a whole number. The lists
    // of values to set beforehand must therefore keep to "mi_" and "mf_".
    void Set(std::string_view name, double value) {
        if (name.substr(0, 3) == "mf_") {
            SetFloat(camera_, name, float(value));
        } else {
            SetInt(camera_, name, int32_t(value));
        }
    }

    OBJ_tdst_GameObject* camera_ = nullptr;
    OBJ_tdst_GameObject* manager_ = nullptr;
    OBJ_tdst_GameObject* zone_[2] = {};
    OBJ_tdst_GameObject* player_ = nullptr;
    // Reads the status flag on the player object itself; without a player the answer is false.
    bool PlayerHidden() const { return player_ && (player_->ul_StatusFlags & OBJ_C_StatusFlag_Hidden); }
    OBJ_tdst_GameObject* game_state_ = nullptr;
};

// A double holds both the whole numbers and the floats of the tables. The prefix of the name
// decides how the value is written and read.
struct Setting {
    const char* name;
    double value;
};

TEST_F(CameraStart, EachMessageSetsItsVariables) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    const MATH_tdst_Vector a{1.0f, 2.0f, 3.0f}, b{4.0f, 5.0f, 6.0f};
    // Each row sets some values, sends one message and lists what must hold after it. Type 115
    // carries duration, roll and jitter in a, and force, ramp in and ramp out in b. A force of 1.0
    // replaces a running shake, 0.9 does not, and neither does NaN, for which a comparison with a
    // limit is false. Type 120 stores the vectors the other way round from 217: a goes to
    // mv_SequenceB and b to mv_SequenceA.
    const struct {
        const char* what;
        Message message;
        std::vector<Setting> before;
        std::vector<Setting> after;
    } cases[] = {
        {"206 look-at",
         {2, 206, 0, a, b},
         {{"mi_LookAtRequest", 0}, {"mi_LookAtEnd", 1}},
         {{"mi_LookAtRequest", 1}, {"mi_LookAtEnd", 0}, {"mv_LookAtDir.x", 1}, {"mv_LookAtDir.z", 3},
          {"mv_LookAtPoint.x", 4}, {"mv_LookAtPoint.y", 5}}},
        {"207 look-at end", {2, 207}, {{"mi_LookAtEnd", 0}}, {{"mi_LookAtEnd", 1}}},
        {"217 parameter 0",
         {2, 217, 0, a, b},
         {{"mi_SequenceRequest", 0}, {"mi_SequenceKind", 0}},
         {{"mi_SequenceRequest", 1}, {"mi_SequenceKind", 1}, {"mv_SequenceA.y", 2}, {"mv_SequenceB.z", 6}}},
        {"217 parameter 3",
         {2, 217, 3, a, b},
         {{"mi_SequenceRequest", 0}, {"mi_SequenceKind", 0}},
         {{"mi_SequenceRequest", 1}, {"mi_SequenceKind", 2}}},
        {"217 while a sequence is asked for",
         {2, 217, 0, a, b},
         {{"mi_SequenceRequest", 1}, {"mi_SequenceKind", 5}},
         {{"mi_SequenceKind", 5}, {"mv_SequenceA.y", 0}}},
        {"type 2, another id", {2, 208, 0, a, b}, {{"mi_LookAtEnd", 0}}, {{"mi_LookAtEnd", 0}, {"mv_LookAtDir.x", 0}}},
        {"120 id 1",
         {120, 1, 0, a, b},
         {{"mi_SequenceRequest", 0}, {"mi_SequenceId", 0}},
         {{"mi_SequenceRequest", 1}, {"mi_SequenceKind", 7}, {"mv_SequenceB.x", 1}, {"mv_SequenceA.x", 4},
          {"mi_SequenceId", 1}}},
        {"114 asks for the orbit camera", {114, 2}, {{"mi_CurrentMode", 1}}, {{"mi_RequestedMode", 2}, {"mi_CurrentMode", 2}}},
        {"115 B.x 0.9 leaves a running shake",
         {115, 0, 0, {2.0f, 0.5f, 0.1f}, {0.9f, 0.2f, 0.3f}},
         {{"mi_ShakeActive", 1}, {"mf_ShakeDuration", 9}, {"mf_ShakeTime", 0.5}},
         {{"mi_ShakeActive", 1}, {"mf_ShakeDuration", 9}, {"mf_ShakeTime", 0.5}}},
        {"115 B.x 1.0 forces",
         {115, 0, 0, {2.0f, 0.5f, 0.125f}, {1.0f, 0.25f, 0.375f}},
         {{"mi_ShakeActive", 1}, {"mf_ShakeDuration", 9}, {"mf_ShakeTime", 0.5}},
         {{"mi_ShakeActive", 1}, {"mf_ShakeDuration", 2}, {"mf_ShakeRoll", 0.5}, {"mf_ShakeJitter", 0.125},
          {"mf_ShakeRampIn", 0.25}, {"mf_ShakeRampOut", 0.375}, {"mf_ShakeTime", 0}}},
        {"115 without a running shake",
         {115, 0, 0, {2.0f, 0.5f, 0.1f}, {0.0f, 0.25f, 0.375f}},
         {{"mi_ShakeActive", 0}, {"mf_ShakeDuration", 9}},
         {{"mi_ShakeActive", 1}, {"mf_ShakeDuration", 2}}},
        {"115 with a NaN force word",
         {115, 0, 0, {2.0f, 0.5f, 0.1f}, {std::numeric_limits<float>::quiet_NaN(), 0.25f, 0.375f}},
         {{"mi_ShakeActive", 1}, {"mf_ShakeDuration", 9}},
         {{"mf_ShakeDuration", 9}}},
        {"121 while the player does not hang", {121}, {{"mi_SequenceRequest", 0}}, {{"mi_SequenceRequest", 0}}},
        {"110 is dropped", {110}, {{"mi_RequestedMode", 1}, {"mi_CurrentMode", 1}}, {{"mi_CurrentMode", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows that expect a vector to be left alone check for 0, so values from the row before
        // must be cleared.
        for (const char* v : {"mv_LookAtDir", "mv_LookAtPoint", "mv_SequenceA", "mv_SequenceB"})
            SetVector(camera_, v, {0.0f, 0.0f, 0.0f});
        SetInt(camera_, "mi_RequestedMode", 1);
        SetInt(camera_, "mi_CurrentMode", 1);
        // Comes after the common values, so a row can replace them, as the one for 114 may do with
        // the current mode.
        for (const Setting& v : c.before) Set(v.name, v.value);
        Send(c.message);
        RunFrames(1);
        // A message that has no effect must still be taken out of the box.
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(camera_), 0);
        // Checks the listed variables and no others. A row says nothing about the rest.
        for (const Setting& v : c.after) EXPECT_FLOAT_EQ(Value(v.name), v.value) << v.name;
    }
}

TEST_F(CameraStart, ZoneMessagesChangeOrAddZones) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    // The manager's list gives the zones their numbers; a change to a zone must also select its
    // number there.
    SetObject(manager_, "mk_Zones", zone_[0], 0);
    SetObject(manager_, "mk_Zones", zone_[1], 1);
    SetInt(manager_, "mi_ZoneCount", 2);
    SetInt(manager_, "mi_SelectedZone", 0);
    // On track 3 beforehand, so that the change of zone can be seen to clear it and the dropped
    // message to leave it.
    GiveTrack(camera_, 3, Camera_C_Key_ZoneSwitcher);

    // 112 without a zone is dropped: nothing changes.
    Send({112});
    RunFrames(1);
    EXPECT_EQ(GetReference(camera_, "mk_CurrentZone"), 0u);
    EXPECT_EQ(TrackOf(camera_, 3), Fn(Camera_C_Key_ZoneSwitcher));
    EXPECT_EQ(GetInt(manager_, "mi_SelectedZone"), 0);

    Message change;
    change.type = 112;
    change.object = zone_[1];
    Send(change);
    RunFrames(1);
    EXPECT_EQ(GetObject(camera_, "mk_CurrentZone"), zone_[1]);
    // zone_[1] is entry 1 of the manager's list, so the selected number follows the zone sent.
    EXPECT_EQ(GetInt(manager_, "mi_SelectedZone"), 1);
    // A change starts the zone change on track 2 and stops the switcher on track 3. Adding a zone,
    // below, starts the switcher again.
    EXPECT_EQ(TrackOf(camera_, 2), Fn(Camera_C_Key_ZoneChange));
    EXPECT_EQ(TrackOf(camera_, 3), nullptr);

    Message add;
    add.type = 113;
    add.object = zone_[0];
    Send(add);
    RunFrames(1);
    // The added zone takes the first entry, as the list of active zones was empty.
    EXPECT_EQ(GetObject(camera_, "mk_ActiveZones", 0), zone_[0]);
    EXPECT_EQ(TrackOf(camera_, 3), Fn(Camera_C_Key_ZoneSwitcher));

    // 116 keeps the companion on screen in a Freecam zone only.
    for (int type : {2, 4}) {
        SCOPED_TRACE(type);
        SetInt(zone_[1], "mi_ZoneType", type);
        // Cleared for each type, so a 1 must come from this message.
        SetInt(camera_, "mi_KeepCompanionOnScreen", 0);
        Send({116});
        RunFrames(1);
        EXPECT_EQ(GetInt(camera_, "mi_KeepCompanionOnScreen"), type == 4 ? 1 : 0);
    }

    // 7/5 lets go of every zone and of the mode.
    SetObject(camera_, "mk_AlternativeZone", zone_[0]);
    // Values other than 0 go in first, so that the checks after message 7 with id 5 show them
    // being cleared.
    SetInt(camera_, "mi_NewActiveZone", 1);
    SetInt(camera_, "mi_RequestedMode", 2);
    SetInt(camera_, "mi_CurrentMode", 2);
    Send({7, 5});
    RunFrames(1);
    EXPECT_EQ(GetReference(camera_, "mk_CurrentZone"), 0u);
    EXPECT_EQ(GetReference(camera_, "mk_AlternativeZone"), 0u);
    EXPECT_EQ(GetReference(camera_, "mk_ActiveZones", 0), 0u);
    EXPECT_EQ(GetInt(camera_, "mi_NewActiveZone"), 0);
    EXPECT_EQ(GetInt(camera_, "mi_CurrentMode"), 0);
    EXPECT_EQ(TrackOf(camera_, 2), nullptr);

    // The mode track is empty at this point, so the external track found there was started by this
    // message.
    Send({7, 2});
    RunFrames(1);
    EXPECT_EQ(TrackOf(camera_, 2), Fn(kExternalTrackKey));
}

TEST_F(CameraStart, TimeEffectWordsAreFloatBits) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A scale that is not above 0 is replaced by 0.25, and so is NaN. A duration of 0 is accepted
    // as it is. When the director has an effect level or an action block, the message changes
    // nothing.
    const struct {
        const char* what;
        int32_t duration_bits, scale_bits;
        float director_effect;
        int blocked;
        bool taken;
        float duration, scale;
    } cases[] = {
        {"3 s at 0.5", Bits(3.0f), Bits(0.5f), 0, 0, true, 3.0f, 0.5f},
        {"scale bits 0", Bits(2.0f), 0, 0, 0, true, 2.0f, 0.25f},
        {"negative scale", Bits(2.0f), Bits(-2.0f), 0, 0, true, 2.0f, 0.25f},
        {"NaN scale", Bits(2.0f), Bits(nan), 0, 0, true, 2.0f, 0.25f},
        {"duration 0 lasts until ended", 0, Bits(0.5f), 0, 0, true, 0.0f, 0.5f},
        {"the director runs an effect", Bits(3.0f), Bits(0.5f), 0.5f, 0, false, 0.0f, 1.0f},
        {"actions are blocked", Bits(3.0f), Bits(0.5f), 0, 1, false, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the recorders kept from the row before.
        TestRecorder_Reset();
        SetFloat(Object(kDirectorKey), "mf_TimeEffectLevel", c.director_effect);
        SetInt(Object(kDirectorKey), "mi_ActionBlock", c.blocked);
        // The time scale belongs to the engine and not to the camera, so a row would otherwise
        // start with the scale of the one before.
        AI_EvalFunc_TIMEScaleSet_C(1.0f);
        SetInt(camera_, "mi_TimeEffectFree", 1);
        SetFloat(camera_, "mf_TimeEffectDuration", 0.0f);
        // 7 is a mark: a message that is taken sets the time to 0, and one that is refused must
        // leave the 7.
        SetFloat(camera_, "mf_TimeEffectTime", 7.0f);
        Message m;
        m.type = 117;
        m.id = c.duration_bits;
        m.param = c.scale_bits;
        Send(m);
        RunFrames(1);
        // The flag reads the other way round from a busy flag: 0 while an effect is held, 1 when
        // there is none.
        EXPECT_EQ(GetInt(camera_, "mi_TimeEffectFree"), c.taken ? 0 : 1);
        EXPECT_EQ(GetFloat(camera_, "mf_TimeEffectDuration"), c.duration);
        EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), c.scale);
        EXPECT_EQ(GetFloat(camera_, "mf_TimeEffectTime"), c.taken ? 0.0f : 7.0f);
    }
    // 118 ends the effect only while one is held.
    Send({118});
    RunFrames(1);
    EXPECT_EQ(GetInt(camera_, "mi_TimeEffectFree"), 1);
    // Slowed by the test and not through a message, while the flag still says that no effect is
    // held.
    AI_EvalFunc_TIMEScaleSet_C(0.5f);
    Send({118});
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 0.5f) << "no effect held: the scale is another's";
    // Now the camera counts as holding an effect, and the same message must release it.
    SetInt(camera_, "mi_TimeEffectFree", 0);
    Send({118});
    RunFrames(1);
    EXPECT_EQ(GetInt(camera_, "mi_TimeEffectFree"), 1);
    // Puts normal time back for the tests that follow.
    AI_EvalFunc_TIMEScaleSet_C(1.0f);
}

TEST_F(CameraStart, ShakeOnlyInTheZoneState) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    // State 1 is the zone state. The two variables are cleared in each round, so a refused call
    // must leave them at 0.
    for (int state : {0, 2, 4, 1}) {
        SCOPED_TRACE(state);
        SetInt(manager_, "mi_RequestedState", state);
        SetInt(camera_, "mi_ShakeActive", 0);
        SetFloat(camera_, "mf_ShakeDuration", 0.0f);
        // Whatever its name suggests, this call starts a shake: its first number becomes the
        // duration when the manager's state is 1.
        CAM_Manager_fn_RegisterCombatTarget(camera_, 1.5f, 0.2f, 0.3f, 1, 0.1f, 0.4f);
        EXPECT_EQ(GetInt(camera_, "mi_ShakeActive"), state == 1 ? 1 : 0);
        EXPECT_EQ(GetFloat(camera_, "mf_ShakeDuration"), state == 1 ? 1.5f : 0.0f);
    }
}

TEST_F(CameraStart, CameraLevelThresholds) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    const struct {
        int level;
        // Levels 7 and -1 have no thresholds of their own, so the 9 and 8 set beforehand must
        // stay. The game state still takes the level number in those rows.
        float a, b;
    } cases[] = {{0, 0.0f, 0.0f}, {1, 0.25f, 0.175f}, {2, 0.5f, 0.5f}, {3, 0.85f, 0.85f}, {7, 9.0f, 8.0f}, {-1, 9.0f, 8.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Values that none of the known levels uses, so a threshold left unwritten can be told
        // from one that was set.
        SetFloat(camera_, "mf_LevelThresholdA", 9.0f);
        SetFloat(camera_, "mf_LevelThresholdB", 8.0f);
        CAM_Manager_fn_SetShakeLevel(camera_, c.level);
        EXPECT_EQ(GetFloat(camera_, "mf_LevelThresholdA"), c.a);
        EXPECT_EQ(GetFloat(camera_, "mf_LevelThresholdB"), c.b);
        EXPECT_EQ(GetInt(game_state_, "mi_CameraLevel"), c.level);
    }
}

TEST_F(CameraStart, SeveralMessagesInAFrameNewestFirst) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    SetInt(camera_, "mi_RequestedMode", 1);
    SetInt(camera_, "mi_CurrentMode", 1);
    // The newest message is taken first, so the one sent first is carried out last and has the
    // final word. Taken in the order sent, these would end with mode 2 and with mi_LookAtEnd at 1.
    Send({114, 3});
    Send({114, 2});
    Send({2, 206});
    Send({2, 207});
    RunFrames(1);
    // 207 then 206: the look-at stands; 2 then 3: the fly camera runs.
    EXPECT_EQ(GetInt(camera_, "mi_LookAtEnd"), 0);
    EXPECT_EQ(GetInt(camera_, "mi_LookAtRequest"), 1);
    EXPECT_EQ(GetInt(camera_, "mi_RequestedMode"), 3);
    EXPECT_EQ(TrackOf(camera_, 2), Fn(Camera_C_Key_DebugFlyCamera));
}

TEST_F(CameraStart, LedgeSequenceWhileThePlayerHangs) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    const struct {
        const char* what;
        int hanging;
        bool hold;
        int request;
    } cases[] = {{"hanging", 1, false, 1}, {"not hanging", 0, false, 0}, {"hanging, hold mode", 1, true, 0}};
    // A refused row must leave the request, the kind and the pad as they were set. In the accepted
    // row kind 8 is asked for and the pad goes off in the same frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Hanging: state 3 in the combat view.
        SetInt(player_, "mi_BehaviourState", 3);
        // The behaviour state is 3 in all rows, so this value alone makes the difference between
        // hanging and not.
        SetInt(player_, "mi_CombatView", c.hanging);
        SetInt(camera_, "mi_SequenceRequest", 0);
        SetInt(camera_, "mi_SequenceKind", 0);
        SetInt(player_, "mb_PadInputEnabled", 1);
        // The hold mode is given as a track and, below, as mode 4 in both mode variables, so that
        // no change of mode is pending when the frame runs.
        GiveTrack(camera_, 2, c.hold ? uint32_t{Camera_C_Key_Hold} : 0u);
        SetInt(camera_, "mi_RequestedMode", c.hold ? 4 : 0);
        SetInt(camera_, "mi_CurrentMode", c.hold ? 4 : 0);
        Send({121});
        RunFrames(1);
        EXPECT_EQ(GetInt(camera_, "mi_SequenceRequest"), c.request);
        EXPECT_EQ(GetInt(camera_, "mi_SequenceKind"), c.request ? 8 : 0);
        EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), c.request ? 0 : 1);
    }
}

TEST_F(CameraStart, FightEndCueWhileThePlayerLooksAboutWithHisSword) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    // States 3 and 10 are accepted and 4 is not. The sword must be drawn, and the hold mode
    // refuses the cue even when both conditions are met.
    const struct {
        const char* what;
        int state, sword;
        bool hold;
        int request;
    } cases[] = {
        {"on the ground, sword drawn", 3, 1, false, 1},
        {"in a fight, sword drawn", 10, 1, false, 1},
        {"sword put away", 3, 0, false, 0},
        {"in the air", 4, 1, false, 0},
        {"sword drawn, hold mode", 3, 1, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(player_, "mi_BehaviourState", c.state);
        SetInt(player_, "mb_WeaponDrawn", c.sword);
        SetInt(player_, "mi_CurrentAction", 1);
        SetInt(camera_, "mi_SequenceRequest", 0);
        SetInt(camera_, "mi_SequenceKind", 0);
        SetInt(player_, "mb_PadInputEnabled", 1);
        // Track 2 alone tells the cue of the hold mode here; the mode variables are not set in
        // this test.
        GiveTrack(camera_, 2, c.hold ? uint32_t{Camera_C_Key_Hold} : 0u);
        // Called directly, so the results are there without a frame being run.
        fn_FightEndCue(camera_);
        EXPECT_EQ(GetInt(camera_, "mi_SequenceRequest"), c.request);
        EXPECT_EQ(GetInt(camera_, "mi_SequenceKind"), c.request ? 8 : 0);
        EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), c.request ? 0 : 1);
    }
    // A sequence already asked for is left as it is.
    GiveTrack(camera_, 2, 0u);
    // State and sword would allow the cue, so the request already standing is what keeps it from
    // being taken.
    SetInt(player_, "mi_BehaviourState", 3);
    SetInt(player_, "mb_WeaponDrawn", 1);
    SetInt(camera_, "mi_SequenceRequest", 1);
    SetInt(camera_, "mi_SequenceKind", 10);
    fn_FightEndCue(camera_);
    EXPECT_EQ(GetInt(camera_, "mi_SequenceKind"), 10);
    // The pad is still on from the last row above, which was refused. A cue that was taken would
    // have switched it off.
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 1);
}

TEST_F(CameraStart, StartUpReadsTheCameraLevelAndTakesTheMessageTrack) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    // Empty, so the message track found afterwards was put there by the start-up.
    GiveTrack(camera_, 0, 0);
    SetInt(game_state_, "mi_CameraLevel", 1);
    SetObject(camera_, "mk_CurrentZone", zone_[0]);
    // Entries well inside the two lists are filled, so clearing just the first entry would not
    // pass.
    SetObject(camera_, "mk_ActiveZones", zone_[1], 3);
    SetObject(camera_, "mk_ZoneHistory", zone_[1], 9);
    SetInt(camera_, "mi_CurrentMode", 2);
    SetFloat(camera_, "mf_LastSwitchTime", 4.0f);
    // Runs on track 1, which leaves tracks 0 and 2 free for what the start-up puts there or
    // removes.
    GiveTrack(camera_, 1, Camera_C_Key_Start);
    RunFrames(1);
    EXPECT_EQ(TrackOf(camera_, 0), Fn(Camera_C_Key_Messages));
    EXPECT_EQ(GetReference(camera_, "mk_CurrentZone"), 0u);
    EXPECT_EQ(GetReference(camera_, "mk_ActiveZones", 3), 0u);
    EXPECT_EQ(GetReference(camera_, "mk_ZoneHistory", 9), 0u);
    EXPECT_EQ(GetInt(camera_, "mi_CurrentMode"), 0);
    EXPECT_EQ(GetInt(camera_, "mi_ModeRestart"), 1);
    EXPECT_EQ(GetFloat(camera_, "mf_LastSwitchTime"), 0.0f);
    // The thresholds of level 1, the same pair as in the table of CameraLevelThresholds.
    EXPECT_FLOAT_EQ(GetFloat(camera_, "mf_LevelThresholdA"), 0.25f);
    EXPECT_FLOAT_EQ(GetFloat(camera_, "mf_LevelThresholdB"), 0.175f);
    // The kept sights are the object's own.
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(camera_, &sight);
    for (const char* v : {"mv_StartSight", "mv_StartSight2", "mv_Sight"}) {
        SCOPED_TRACE(v);
        // Compared exactly, as the three variables are meant to be copies of the object's sight.
        EXPECT_EQ(GetVector(camera_, v).x, sight.x);
        EXPECT_EQ(GetVector(camera_, v).y, sight.y);
        EXPECT_EQ(GetVector(camera_, v).z, sight.z);
    }
}

TEST_F(CameraStart, TakeViewMakesTheCameraViewZerosAndHoldKeepsItStill) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    // Set before the track runs, since taking the view also applies this field of view.
    SetFloat(camera_, "mf_DefaultFov", 1.1f);
    GiveTrack(camera_, 1, Camera_C_Key_TakeView);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_VIEWCameraGet_C(0), camera_);
    EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWFovGet_C(0), 1.1f);
    // Taken off again, so that it does not run along with the hold mode below.
    GiveTrack(camera_, 1, 0);

    // The hold mode: no sight, no zone change, and a request for another
    // mode is carried out.
    SetVector(camera_, "mv_Sight", {0.0f, 1.0f, 0.0f});
    // Both this and the sight start with values other than 0, so that the hold mode can be seen to
    // clear them.
    SetInt(camera_, "mi_ZoneChanged", 1);
    SetInt(camera_, "mi_RequestedMode", 4);
    SetInt(camera_, "mi_CurrentMode", 4);
    GiveTrack(camera_, 2, Camera_C_Key_Hold);
    RunFrames(1);
    EXPECT_EQ(GetVector(camera_, "mv_Sight").y, 0.0f);
    EXPECT_EQ(GetInt(camera_, "mi_ZoneChanged"), 0);
    // Requested and current mode are both 4, so the hold mode stays on its track.
    EXPECT_EQ(TrackOf(camera_, 2), Fn(Camera_C_Key_Hold));
    // Differs from the current mode 4, so the next frame must put the orbit camera on track 2 in
    // place of the hold.
    SetInt(camera_, "mi_RequestedMode", 2);
    RunFrames(1);
    EXPECT_EQ(TrackOf(camera_, 2), Fn(Camera_C_Key_OrbitCamera));

    GiveTrack(camera_, 3, Camera_C_Key_ZoneSwitcher);
    // Track 2 still has the orbit camera and track 3 now has the switcher, so there is something
    // to clear on both.
    GiveTrack(camera_, 1, Camera_C_Key_ClearModeTracks);
    RunFrames(1);
    EXPECT_EQ(TrackOf(camera_, 2), nullptr);
    EXPECT_EQ(TrackOf(camera_, 3), nullptr);
}

TEST_F(CameraStart, RewindViewBlendsTheFovAndHidesAPlayerTooClose) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    SetFloat(camera_, "mf_FovCurrent", 1.0f);
    SetFloat(camera_, "mf_FovTarget", 0.5f);
    SetFloat(camera_, "mf_FovBlend", 0.0f);
    GiveTrack(camera_, 1, Camera_C_Key_RewindView);
    RunFrames(1);
    EXPECT_EQ(GetInt(camera_, "mi_RewindView"), 1);
    const float blend = GetFloat(camera_, "mf_FovBlend");
    // One frame adds a sixtieth to the blend. The field of view goes that share of the way from
    // 1.0 to 0.5, which gives about 0.9917.
    EXPECT_NEAR(blend, 1.0f / 60.0f, 1e-4f);
    EXPECT_FLOAT_EQ(GetFloat(camera_, "mf_FovCurrent"), 1.0f - 0.5f * blend);
    EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWFovGet_C(0), GetFloat(camera_, "mf_FovCurrent"));
    // The camera far from the player's eye: he is shown.
    EXPECT_FALSE(PlayerHidden());
    // Within 0.2 of the point 1.5 above his feet: hidden.
    const MATH_tdst_Vector eye{0.1f, 0.0f, 1.5f};
    // 0.1 to the side of the point 1.5 above the player's feet, and so inside the limit of 0.2.
    AI_EvalFunc_OBJPosSet_C(camera_, &eye);
    RunFrames(1);
    EXPECT_TRUE(PlayerHidden());
    // Once the target is reached the blend rests at 0.
    SetFloat(camera_, "mf_FovCurrent", 0.5f);
    // Current and target are both 0.5 now, so the blend must go back to 0 and the field of view
    // stay where it is.
    RunFrames(1);
    EXPECT_EQ(GetFloat(camera_, "mf_FovBlend"), 0.0f);
    EXPECT_EQ(GetFloat(camera_, "mf_FovCurrent"), 0.5f);
}

// The error watch is a plain function pointer and cannot carry the test's own list, so the list is
// reached through this global. It must point to a list before the watch is set.
std::vector<std::string>* g_errors = nullptr;
void KeepError(const char* text) { g_errors->push_back(text); }

TEST_F(CameraStart, FrustumCheckReportsOnce) {
    ASSERT_NO_FATAL_FAILURE(LoadCamera());
    std::vector<std::string> errors;
    g_errors = &errors;
    AI_gpfn_DiagErrorWatch = KeepError;
    GiveTrack(camera_, 1, Camera_C_Key_FrustumCheck);
    // Two frames without the test flag give no report, so the error counted later comes from the
    // flag.
    RunFrames(2);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(GetInt(camera_, "mi_FrustumFault"), 0);
    SetInt(camera_, "mi_FrustumTest", 1);
    // Three frames with the flag set must give one error, not three; mi_FrustumFault stays at 1
    // afterwards.
    RunFrames(3);
    // Taken off while the list still exists, since a later error would otherwise be written into a
    // list that is gone. The checks between setting and clearing are not fatal ones, so this line
    // is reached even when they fail.
    AI_gpfn_DiagErrorWatch = nullptr;
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(GetInt(camera_, "mi_FrustumFault"), 1);
}

}  // namespace
