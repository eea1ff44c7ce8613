#pragma once
// A world for the camera's own tracks: the camera object running chosen
// track functions, the camera manager, the Global object whose stick arrays
// the tracks read, the GameState block, the registry's object, the player
// (the hero's layout, or only the words the camera reads), camera zones and
// a plain actor the camera may follow. Frames run through the engine, or a
// track runs alone as the interpreter would run it (RunTrack), with the
// frame time in the test's hands. The tests set the sticks in Global's
// arrays, as Global's own track would. The functions the camera's tracks
// put on tracks that these tests do not follow are recorders.

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMsupervisor.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "PCShell/PCtimer.h"
#include "PlaceFixture.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace cammodes {

constexpr uint32_t kCameraKey = 0xcc000403u;
constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kGlobalKey = 0x4e000254u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kRegistryKey = 0x080003b6u;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kActorKey = 0x0b300001u;
constexpr uint32_t kAttackSequenceKey = 0x9000114bu;
constexpr uint32_t kExternalTrackKey = 0x5500011bu;
constexpr uint32_t kWaypointCameraKey = 0x080009c9u;

class CameraModes : public camplace::CameraProcedures {
protected:
    struct World {
        MATH_tdst_Vector camera_at{0.0f, 0.0f, 3.0f};
        std::array<uint32_t, 5> tracks{};
        std::vector<std::string> camera_values;
        MATH_tdst_Vector actor_at{2.0f, 1.0f, 1.0f};
        MATH_tdst_Vector player_at{-4.0f, -4.0f, 0.0f};
        // The hero's own layout for the player (his procedures answer);
        // otherwise only the words the camera reads.
        bool hero = false;
        std::vector<std::string> player_values;
        // With the hero's layout: an action kit of this many actions, so
        // that his current action can be set.
        int player_actions = 0;
    };

    // Zones are added (AddZone) before.
    void Build(const World& w) {
        for (uint32_t key : kRecorded) BindRecorder(key);
        scriptmodel::ModelObject cam;
        cam.name = "Camera";
        cam.layout = "Camera";
        cam.key = kCameraKey;
        cam.position = w.camera_at;
        cam.tracks = w.tracks;
        cam.values = w.camera_values;
        cam.functions.assign(std::begin(kRecorded), std::end(kRecorded));
        for (uint32_t key : kOwn) cam.functions.push_back(key);
        Add(cam);
        scriptmodel::ModelObject manager;
        manager.name = "Manager";
        manager.layout = "CAM_Manager";
        manager.key = kManagerKey;
        manager.values = {"mi_RequestedState 1"};
        Add(manager);
        scriptmodel::ModelObject global;
        global.name = "Global";
        global.layout = "Global";
        global.key = kGlobalKey;
        Add(global);
        scriptmodel::ModelObject state;
        state.name = "GameState";
        state.layout = "GameState";
        state.key = kGameStateKey;
        Add(state);
        if (w.hero) {
            scriptmodel::ModelObject hero;
            hero.name = "Player";
            hero.layout = "Tarvo";
            hero.key = kPlayerKey;
            hero.position = w.player_at;
            hero.values = w.player_values;
            hero.actions = w.player_actions;
            Add(hero);
        } else {
            AddPlayer(w.player_at, w.player_values);
        }
        AddPlain("Followed", w.actor_at, kActorKey);
        scriptmodel::ModelObject registry_object;
        registry_object.name = "Registry";
        registry_object.layout = "Actor_Manager";
        registry_object.key = kRegistryKey;
        registry_object.position = {0.0f, -15.0f, 0.0f};
        Add(registry_object);
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        manager_object = Object(kManagerKey);
        global_object = Object(kGlobalKey);
        game_state = Object(kGameStateKey);
        followed = Object(kActorKey);
        registry = Object(kRegistryKey);
    }

    // Global's stick of pad 0 as its track stores it.
    void Stick(bool camera_stick, float x, float y) {
        SetVector(global_object, camera_stick ? "mv_CamStick" : "mv_MoveStick", {x, y, 0.0f}, 0);
    }
    static float Bearing(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to) {
        return std::atan2(to.y - from.y, to.x - from.x);
    }
    static float HeadingOf(const MATH_tdst_Vector& sight) { return std::atan2(sight.y, sight.x); }
    MATH_tdst_Vector Sight(OBJ_tdst_GameObject* o) const {
        MATH_tdst_Vector s;
        AI_EvalFunc_OBJSightGet_C(o, &s);
        return s;
    }
    void Look(OBJ_tdst_GameObject* o, MATH_tdst_Vector sight) {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJSightBankingSet_C(o, &sight, &up);
    }
    // The frame time the last frame ran with.
    static float FrameTime() { return TIM_gf_FrameTime; }

    // The function record loaded for a key; null when none was.
    static AI_Function* Fn(uint32_t key) {
        const uint32_t address = AI_ResolveKey(AI_C_Type_Function, key);
        if (address == key || address == 0xFFFFFFFFu) return nullptr;
        return static_cast<AI_Function*>(plat::FromEngineAddress(address));
    }
    AI_Function* TrackOf(int track) { return InstanceOf(camera)->apst_Tracks[track]; }
    // The key of the function a track of the camera runs, among the ones
    // the camera loads; 0 for none or another.
    uint32_t TrackKey(int track) {
        AI_Function* f = TrackOf(track);
        for (uint32_t key : kRecorded)
            if (f && f == Fn(key)) return key;
        for (uint32_t key : kOwn)
            if (f && f == Fn(key)) return key;
        return 0;
    }
    void GiveTrack(int track, uint32_t key) { InstanceOf(camera)->apst_Tracks[track] = key ? Fn(key) : nullptr; }

    // Runs a compiled track function once on the camera, on `track`, as the
    // interpreter runs a track: the context set, the function's record in
    // hand; restored after.
    int32_t RunTrack(int32_t (*track_function)(), uint32_t key, int track) {
        AI_Instance* const ci = AI_gpst_CurrentInstance;
        AI_Instance* const ti = AI_gpst_TargetInstance;
        OBJ_tdst_GameObject* const co = AI_gpst_CurrentGameObject;
        OBJ_tdst_GameObject* const to = AI_gpst_TargetGameObject;
        AI_Function* const cf = AI_gpst_CurrentFunction;
        uintptr_t* const holder = AI_gpul_CurrentNodeHolder;
        const int32_t ct = AI_gi_CurrentTrack;
        uintptr_t node = 0;
        AI_gpst_CurrentInstance = AI_gpst_TargetInstance = InstanceOf(camera);
        AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject = camera;
        AI_gpst_CurrentFunction = Fn(key);
        AI_gpul_CurrentNodeHolder = &node;
        AI_gi_CurrentTrack = track;
        const int32_t code = track_function();
        AI_gpst_CurrentInstance = ci;
        AI_gpst_TargetInstance = ti;
        AI_gpst_CurrentGameObject = co;
        AI_gpst_TargetGameObject = to;
        AI_gpst_CurrentFunction = cf;
        AI_gpul_CurrentNodeHolder = holder;
        AI_gi_CurrentTrack = ct;
        return code;
    }
    // Frames of the transition alone with a frame time of `seconds`
    // (scaled: the real frame time is seconds / the time scale).
    void Transition(float seconds) {
        TIM_gf_FrameTime = seconds;
        RunTrack(Camera_trk_Transition, Camera_C_Key_trk_Transition, 2);
    }

    // Track functions of other models the camera's tracks put on tracks.
    static constexpr uint32_t kRecorded[] = {
        Camera_C_Key_ZoneCamera,  Camera_C_Key_FreecamZone, Camera_C_Key_Hold,  Camera_C_Key_ZoneChange,
        Camera_C_Key_ZoneSwitcher, kExternalTrackKey,       kWaypointCameraKey,
    };
    // The camera's own tracks these tests run as they are.
    static constexpr uint32_t kOwn[] = {Camera_C_Key_OrbitCamera,     Camera_C_Key_DebugFlyCamera,
                                        Camera_C_Key_trk_Supervisor, Camera_C_Key_trk_Transition,
                                        Camera_C_Key_CombatOrbit,    Camera_C_Key_CloseView,
                                        Camera_C_Key_AimView,        kAttackSequenceKey};

    OBJ_tdst_GameObject* manager_object = nullptr;
    OBJ_tdst_GameObject* global_object = nullptr;
    OBJ_tdst_GameObject* game_state = nullptr;
    OBJ_tdst_GameObject* followed = nullptr;
    OBJ_tdst_GameObject* registry = nullptr;
};

}  // namespace cammodes
