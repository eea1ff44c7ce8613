#pragma once
// A loaded world with the camera object, the camera manager and a row of
// camera zones, laid out by the camera models' tables, with a cinematic, a
// camera trigger and the GameState block. The tracks the camera
// code puts on tracks (modes, the manager's state tracks, the zone switcher)
// are recorders; the zones run their own message and box tracks.

#include <cstdint>
#include <string>
#include <vector>

#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMtrigger.h"
#include "GameScripts/Camera/CAMzone.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/ScriptModelFixture.h"

namespace camtest {

constexpr uint32_t kCameraKey = 0xcc000403u;
constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kGameStateKey = 0xcc00008eu;

inline uint32_t Ref(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

class CameraTest : public scriptmodel::ScriptModelTest {
protected:
    // Builds and loads the world: `zones` zone objects named Zone0.., the
    // camera, the manager (its mk_Camera naming the camera), a plain actor
    // and a plain object standing for a cinematic or a trigger.
    void LoadWorld(int zones = 4) {
        for (uint32_t key : kModeKeys) BindRecorder(key);
        for (uint32_t key : kStateKeys) BindRecorder(key);
        scriptmodel::ModelObject cam;
        cam.name = "Camera";
        cam.layout = "Camera";
        cam.key = kCameraKey;
        cam.functions.assign(std::begin(kModeKeys), std::end(kModeKeys));
        Add(cam);
        scriptmodel::ModelObject manager;
        manager.name = "Manager";
        manager.layout = "CAM_Manager";
        manager.key = kManagerKey;
        manager.functions.assign(std::begin(kStateKeys), std::end(kStateKeys));
        manager.values = {"mk_Camera 0xCC000403", "mi_RequestedState 1"};
        Add(manager);
        for (int k = 0; k < zones; ++k) {
            scriptmodel::ModelObject z;
            z.name = "Zone" + std::to_string(k);
            z.layout = "CameraZone";
            z.position = {float(k) * 4.0f - 8.0f, 8.0f, 0.0f};
            z.tracks[0] = CameraZone_C_Key_Messages;
            z.tracks[1] = CameraZone_C_Key_InitBox;
            z.functions = {CameraZone_C_Key_SwitchedOn, CameraZone_C_Key_SwitchedOff, CameraZone_C_Key_Start,
                           CameraZone_C_Key_ClearTrack2, CameraZone_C_Key_Unregister};
            z.values = {"mi_ZoneType 2"};
            Add(z);
        }
        // A cinematic, read through its layout, and the GameState block.
        scriptmodel::ModelObject cin;
        cin.name = "Cinematic";
        cin.layout = "Cinematic";
        cin.position = {-4.0f, -6.0f, 0.0f};
        Add(cin);
        scriptmodel::ModelObject state;
        state.name = "GameState";
        state.layout = "GameState";
        state.key = kGameStateKey;
        Add(state);
        scriptmodel::ModelObject trig;
        trig.name = "Trigger";
        trig.layout = "CameraTrigger";
        trig.position = {4.0f, -6.0f, 0.0f};
        trig.functions = {CameraTrigger_C_Key_trk_Arm,  CameraTrigger_C_Key_trk_Main,
                          CameraTrigger_C_Key_trk_Hold, CameraTrigger_C_Key_trk_Save,
                          CameraTrigger_C_Key_trk_Restore, CameraTrigger_C_Key_trk_SaveOnReset};
        Add(trig);
        AddPlain("Actor", {1.0f, -3.0f, 0.0f});
        AddPlain("Other", {-6.0f, 2.0f, 1.0f});
        // The player: the camera's target point is his place.
        AddPlain("Player", {3.0f, 2.0f, 9.0f}, 0xCC000431u);
        ASSERT_NO_FATAL_FAILURE(Load());
        camera = Object(kCameraKey);
        manager_object = Object(kManagerKey);
        for (int k = 0; k < zones; ++k) zone.push_back(Object("Zone" + std::to_string(k)));
        actor = Object("Actor");
        other = Object("Other");
        cinematic = Object("Cinematic");
        trigger = Object("Trigger");
        game_state = Object(kGameStateKey);
    }

    // The function record loaded for a key; null when none was.
    static AI_Function* Fn(uint32_t key) {
        const uint32_t address = AI_ResolveKey(AI_C_Type_Function, key);
        if (address == key || address == 0xFFFFFFFFu) return nullptr;
        return static_cast<AI_Function*>(plat::FromEngineAddress(address));
    }
    static AI_Function* TrackOf(OBJ_tdst_GameObject* o, int track) { return InstanceOf(o)->apst_Tracks[track]; }
    static void GiveTrack(OBJ_tdst_GameObject* o, int track, uint32_t key) {
        InstanceOf(o)->apst_Tracks[track] = key ? Fn(key) : nullptr;
    }
    // Stores zones (0 for none) in the manager's array, as registration would.
    void Register(std::initializer_list<OBJ_tdst_GameObject*> zones) {
        int k = 0;
        for (OBJ_tdst_GameObject* z : zones) SetObject(manager_object, "mk_Zones", z, k++);
        SetInt(manager_object, "mi_ZoneCount", k);
    }
    std::vector<uint32_t> ZoneArray() const {
        std::vector<uint32_t> out;
        for (int k = 0; k < GetInt(manager_object, "mi_ZoneCount"); ++k)
            out.push_back(GetReference(manager_object, "mk_Zones", k));
        return out;
    }

    static constexpr uint32_t kModeKeys[] = {
        Camera_C_Key_ZoneCamera, Camera_C_Key_FreecamZone, Camera_C_Key_OrbitCamera, Camera_C_Key_DebugFlyCamera,
        Camera_C_Key_Hold,       Camera_C_Key_CombatOrbit, Camera_C_Key_ZoneChange,  Camera_C_Key_ZoneSwitcher,
    };
    static constexpr uint32_t kStateKeys[] = {
        CAM_Manager_C_Key_ZoneState,
        CAM_Manager_C_Key_IdleState,
        CAM_Manager_C_Key_CinematicState,
    };

    OBJ_tdst_GameObject* camera = nullptr;
    OBJ_tdst_GameObject* manager_object = nullptr;
    std::vector<OBJ_tdst_GameObject*> zone;
    OBJ_tdst_GameObject* actor = nullptr;
    OBJ_tdst_GameObject* other = nullptr;
    OBJ_tdst_GameObject* cinematic = nullptr;
    OBJ_tdst_GameObject* trigger = nullptr;
    OBJ_tdst_GameObject* game_state = nullptr;
};

}  // namespace camtest
