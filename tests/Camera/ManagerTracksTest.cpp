// The camera manager's tracks: its message track, the forced zone, the
// touched-zone scan, the cinematic state and the wait after it, and its
// start-up and removal.

#include <cmath>
#include <string>

#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMzone.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

// Runs the manager's track functions over real frames and checks the state, messages and track
// changes they leave. LoadManager must come first in a test: it writes the world as manifest text,
// loads it and fills the object pointers that the tests use. A test then sets model words, puts a
// function on a track with GiveTrack and runs frames. Track 0 carries the messages, track 1
// start-up, and track 2 the function of the current state, which a state change replaces. The
// world lives on through all cases of a table, so words, message boxes and tracks are set again
// per case.
constexpr uint32_t kCameraKey = 0xcc000403u;
constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kVcrKey = 0x0a000411u;
constexpr uint32_t kWalkerKey = 0x0B1B0020u;
constexpr uint32_t kZoneDef = 0x0B1B0001u;
constexpr uint32_t kZoneSet = 0x0B1B0002u;  // and the three after it

// Model variables and messages hold objects as 32-bit engine addresses, so a host pointer is
// converted before it is compared with such a word.
uint32_t Ref(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// Used both to name the zones in the manifest and to find them again after loading, so the two
// uses cannot drift apart.
std::string ZoneName(int k) {
    std::string name = "Zone";
    name += std::to_string(k);
    return name;
}

// Writes keys in the form the manifest uses, for example 0x0B1B0002. The text takes 10 characters
// and its terminator, which fits the 16-byte buffer.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// Base for the tests below. Its helpers work on the loaded world through the pointers at the end
// of the class, which are null until LoadManager has run.
class ManagerTracks : public scriptmodel::ScriptModelTest {
protected:
    // The manager, the camera, three zones 6 m apart on the ground (each a
    // 4 m box whose third collision element is a small sphere at its
    // centre), a walker with the same elements, a cinematic, a trigger
    // stand-in, GameState, the rewind manager and the player.
    void LoadManager() {
        // The camera's modes and zone tracks that are not built yet.
        for (uint32_t key : {Camera_C_Key_ZoneCamera, Camera_C_Key_OrbitCamera, Camera_C_Key_ZoneChange,
                             Camera_C_Key_ZoneSwitcher})
            BindRecorder(key);
        scriptmodel::ModelObject manager;
        manager.name = "Manager";
        manager.layout = "CAM_Manager";
        manager.key = kManagerKey;
        // The track functions the tests start or expect have to be listed here, including those
        // that the manager reaches by itself through a state change.
        manager.functions = {CAM_Manager_C_Key_Messages,       CAM_Manager_C_Key_Hold,
                             CAM_Manager_C_Key_ZoneState,      CAM_Manager_C_Key_IdleState,
                             CAM_Manager_C_Key_CinematicState, CAM_Manager_C_Key_AfterCinematic,
                             CAM_Manager_C_Key_Init,           CAM_Manager_C_Key_Start,
                             CAM_Manager_C_Key_OnRemoved};
        // The camera is named by its key as text, so this must stay equal to kCameraKey. The
        // selection starts at -1, as 0 would already mean the zone in slot 0.
        manager.values = {"mk_Camera 0xCC000403", "mi_SelectedZone -1"};
        Add(manager);
        scriptmodel::ModelObject cam;
        cam.name = "Camera";
        cam.layout = "Camera";
        cam.key = kCameraKey;
        cam.position = {0.0f, -10.0f, 3.0f};
        // Four of these are the recorders bound above, so the camera's tracks can be set and
        // compared without its real movement code; Hold is not among those bound.
        cam.functions = {Camera_C_Key_ZoneCamera, Camera_C_Key_OrbitCamera, Camera_C_Key_Hold,
                         Camera_C_Key_ZoneChange, Camera_C_Key_ZoneSwitcher};
        Add(cam);
        const std::string spheres =
            "zone = sphere 0 0 1 0.3\n"
            "zone = sphere 0 0 1 0.3\n"
            "zone = sphere 0 0 1 0.3\n";
        // One zone set per object (the walker's is the last). The texts are
        // built in place: the optimised build warns on a literal plus a string.
        std::string sets;
        // The definition is written once and the four zone sets then refer to it by key, repeating
        // the same three spheres.
        sets += "[zonedef ";
        sets += Hex(kZoneDef);
        sets += "]\n";
        sets += spheres;
        // Sets 0 to 2 get the keys 0x0B1B0002 to 0x0B1B0004 for the three zones; set 3, with key
        // 0x0B1B0005, is the walker's.
        for (uint32_t k = 0; k < 4; ++k) {
            sets += "\n[zoneset ";
            sets += Hex(kZoneSet + k);
            sets += "]\ndefinition = ";
            sets += Hex(kZoneDef);
            sets += "\n";
            sets += spheres;
        }
        AddManifest(sets);
        for (int k = 0; k < 3; ++k) {
            scriptmodel::ModelObject z;
            z.name = ZoneName(k);
            z.layout = "CameraZone";
            // x comes out as -6, 0 and 6. With boxes reaching 2 m to each side, zone 0 covers -8
            // to -4 and zone 1 covers -2 to 2, so a gap of 2 m keeps neighbours from being touched
            // together.
            z.position = {float(k) * 6.0f - 6.0f, 6.0f, 0.0f};
            z.fields += "identity+ = ZDM\nzones = ";
            z.fields += Hex(kZoneSet + uint32_t(k));
            z.fields += "\nbox = -2 -2 0 2 2 2";
            Add(z);
        }
        // The walker is written as a plain manifest object because it needs collision elements but
        // no script model. It starts at y -12, well away from the zones, which cover y 4 to 8.
        std::string walker;
        walker += "[object ";
        walker += Hex(kWalkerKey);
        walker += "]\nworld = 0x0B100003\nname = \"Walker\"\nidentity = BaseObject ExtendedObject ZDM\n";
        walker += "position = 0 -12 0\nzones = ";
        walker += Hex(kZoneSet + 3);
        walker += "\nbox = -0.5 -0.5 0 0.5 0.5 1.8\n";
        AddManifest(walker);
        scriptmodel::ModelObject cin;
        cin.name = "Cinematic";
        cin.layout = "Cinematic";
        Add(cin);
        scriptmodel::ModelObject state;
        state.name = "GameState";
        state.layout = "GameState";
        // GameState, the player and the rewind manager are loaded under fixed keys: the manager's
        // tracks change their words although no test hands the manager a reference to them.
        state.key = kGameStateKey;
        Add(state);
        scriptmodel::ModelObject hero;
        hero.name = "Player";
        hero.layout = "Tarvo";
        hero.key = kPlayerKey;
        hero.position = {0.0f, -12.0f, 0.0f};
        Add(hero);
        {
            scriptmodel::ModelObject v;
            v.name = "VCR";
            v.layout = "VCR_Manager";
            v.position = {0.0f, 0.0f, 0.0f};
            v.key = kVcrKey;
            Add(v);
        }
        {
            scriptmodel::ModelObject t;
            t.name = "Trigger";
            t.layout = "CameraTrigger";
            t.position = {2.0f, 2.0f, 0.0f};
            Add(t);
        }
        AddPlain("Stranger", {3.0f, 3.0f, 0.0f});
        ASSERT_NO_FATAL_FAILURE(Load());
        // The objects exist only after Load, so the pointers are looked up here and not while the
        // manifest is put together.
        manager_ = Object(kManagerKey);
        camera_ = Object(kCameraKey);
        for (int k = 0; k < 3; ++k) zone_[k] = Object(ZoneName(k));
        walker_ = Object(kWalkerKey);
        cinematic_ = Object("Cinematic");
        trigger_ = Object("Trigger");
        stranger_ = Object("Stranger");
        player_ = Object(kPlayerKey);
        game_state_ = Object(kGameStateKey);
        // The walker is dereferenced in the loop below, so a failed lookup has to stop the set-up
        // here.
        ASSERT_NE(walker_, nullptr);
        // The collision elements take part in touch tests, as the collision
        // data of a level marks them.
        for (OBJ_tdst_GameObject* o : {walker_, zone_[0], zone_[1], zone_[2]}) {
            o->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
            COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
            // An object without a zone set would be read through a null pointer in the next line;
            // the assertion ends the set-up instead.
            ASSERT_NE(set, nullptr);
            for (uint8_t k = 0; k < set->uc_NbZones; ++k) set->dpst_Slot[k].pst_Zone->uc_Flags |= COL_C_Zone_Tested;
        }
        ASSERT_NE(player_, nullptr);
        ASSERT_NE(game_state_, nullptr);
    }

    // Gives the function bound to a key. A resolve that returns the key itself or 0xFFFFFFFF found
    // nothing, and both become nullptr. As an empty track is nullptr too, an expected key must
    // belong to a loaded model, or a comparison with TrackOf would mix up "not bound" and "no
    // function".
    static AI_Function* Fn(uint32_t key) {
        const uint32_t address = AI_ResolveKey(AI_C_Type_Function, key);
        if (address == key || address == 0xFFFFFFFFu) return nullptr;
        return static_cast<AI_Function*>(plat::FromEngineAddress(address));
    }
    static AI_Function* TrackOf(OBJ_tdst_GameObject* o, int track) { return InstanceOf(o)->apst_Tracks[track]; }
    // Puts a function on a track, or empties the track when the key is 0. The node word is set
    // along with it, to mark the track as running native code from its start.
    static void GiveTrack(OBJ_tdst_GameObject* o, int track, uint32_t key) {
        AI_Instance* i = InstanceOf(o);
        i->apst_Tracks[track] = key ? Fn(key) : nullptr;
        i->aul_NodeWords[track] = AI_C_NodeWord_Native;
    }
    // Fills the array from slot 0 and sets the count to the number of arguments. A nullptr makes a
    // hole that still counts: {zone 0, nullptr, zone 2, zone 1} gives a count of 4. Slots behind
    // the list keep what they held before.
    void Register(std::initializer_list<OBJ_tdst_GameObject*> zones) {
        int k = 0;
        for (OBJ_tdst_GameObject* z : zones) SetObject(manager_, "mk_Zones", z, k++);
        SetInt(manager_, "mi_ZoneCount", k);
    }
    // The manager and the camera agree on the zone state: SetState has
    // nothing to change.
    void SettleZoneState() {
        SetInt(manager_, "mi_State", 1);
        SetInt(manager_, "mi_RequestedState", 1);
        SetInt(camera_, "mi_RequestedMode", 1);
        SetInt(camera_, "mi_CurrentMode", 1);
    }
    // A frame stretches a moved object's volume over its way: a second one
    // gives the volume at rest.
    void MoveWalker(MATH_tdst_Vector at) {
        AI_EvalFunc_OBJPosSet_C(walker_, &at);
        RunFrames(2);
    }
    // Collects the camera's active zones in slot order and leaves out empty slots. A comparison
    // therefore checks which zones are held and their order, not the slot numbers.
    std::vector<uint32_t> ActiveZones() const {
        std::vector<uint32_t> out;
        for (int k = 0; k < 8; ++k)
            if (uint32_t z = GetReference(camera_, "mk_ActiveZones", k)) out.push_back(z);
        return out;
    }
    // Needed between cases because a scan adds to the list, and zones found earlier would
    // otherwise still be in it.
    void ClearActiveZones() {
        for (int k = 0; k < 8; ++k) SetObject(camera_, "mk_ActiveZones", nullptr, k);
    }
    // Sends a message in which only type, sender, object and id carry information; the vectors and
    // other numbers are zero. The manager reads the id of a type-114 message as the state asked
    // for.
    static void SendFrom(OBJ_tdst_GameObject* to, int type, OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* object,
                         int id) {
        const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_MSGSendFull_C(to, type, sender, object, &none, &none, 0.0f, 0.0f, id, 0);
    }

    // Filled by LoadManager from the loaded world. The tests only borrow these objects and do not
    // free them.
    OBJ_tdst_GameObject* manager_ = nullptr;
    OBJ_tdst_GameObject* camera_ = nullptr;
    OBJ_tdst_GameObject* zone_[3] = {};
    OBJ_tdst_GameObject* walker_ = nullptr;
    OBJ_tdst_GameObject* cinematic_ = nullptr;
    OBJ_tdst_GameObject* trigger_ = nullptr;
    OBJ_tdst_GameObject* stranger_ = nullptr;
    OBJ_tdst_GameObject* player_ = nullptr;
    OBJ_tdst_GameObject* game_state_ = nullptr;
};

TEST_F(ManagerTracks, StateRequestsCountOnlyFromTheManagerItself) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    // The table copies the object pointers as senders, so it has to be built after LoadManager;
    // before that they would be null.
    const struct {
        const char* what;
        int type;
        OBJ_tdst_GameObject* sender;
        int expect_state;  // mi_State after the frame
    } cases[] = {
        {"the manager asks for the orbit camera", 114, manager_, 2},
        {"another sender", 114, stranger_, 0},
        {"the camera as sender", 114, camera_, 0},
        {"another type from the manager", 113, manager_, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(manager_, "mi_State", 0);
        SetInt(manager_, "mi_RequestedState", 0);
        SetInt(camera_, "mi_RequestedMode", 0);
        GiveTrack(manager_, 0, CAM_Manager_C_Key_Messages);
        // With track 2 empty, no state function can act in this frame, so a state that changes
        // below was changed by the message track.
        GiveTrack(manager_, 2, 0);
        SendFrom(manager_, c.type, c.sender, camera_, 2);
        RunFrames(1);
        // Refused messages are taken out of the box as well, so they cannot pile up or be judged
        // again in a later frame.
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(manager_), 0);
        EXPECT_EQ(GetInt(manager_, "mi_RequestedState"), c.expect_state);
        // The request and the state agree after one frame: the message track does not merely note
        // the request but also carries it out, which puts the idle function for state 2 on track
        // 2.
        EXPECT_EQ(GetInt(manager_, "mi_State"), c.expect_state);
        EXPECT_EQ(TrackOf(manager_, 2), c.expect_state ? Fn(CAM_Manager_C_Key_IdleState) : nullptr);
    }
}

TEST_F(ManagerTracks, ForcedZoneTellsTheCameraOnlyWhileItsZoneDiffers) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    Register({zone_[0], zone_[1]});
    const struct {
        const char* what;
        int selected;
        int camera_zone;  // -1 none
        int camera_mode;
        bool sent;
    } cases[] = {
        {"camera in another zone", 1, 0, 1, true},
        {"camera already there", 1, 1, 1, false},
        {"camera without zone", 0, -1, 1, true},
        {"camera out of its zone mode", 1, 1, 2, true},
        {"selection past the used entries", 2, 0, 1, false},
        {"no selection", -1, 0, 1, false},
    };
    // The selected zone is compared with the zone the camera holds in mode 1. Zone 1 selected and
    // zone 1 held sends nothing in mode 1, but does send in mode 2, where the held zone does not
    // count. Index 2 with two registered zones, and -1, name no zone, so there is nothing to send.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettleZoneState();
        SetInt(camera_, "mi_CurrentMode", c.camera_mode);
        SetInt(camera_, "mi_RequestedMode", c.camera_mode);
        // In zone mode 1 only, so that SetState finds nothing to do.
        SetInt(manager_, "mi_State", c.camera_mode);
        SetInt(manager_, "mi_RequestedState", c.camera_mode);
        SetInt(manager_, "mi_ZoneForced", 1);
        SetInt(manager_, "mi_SelectedZone", c.selected);
        SetObject(manager_, "mk_FollowedActor", walker_);
        SetObject(camera_, "mk_CurrentZone", c.camera_zone < 0 ? nullptr : zone_[c.camera_zone]);
        // MoveWalker runs two frames, and the zone state must not act in them. Track 2 is emptied
        // first and given back once the walker is in place and the leftovers are cleared.
        GiveTrack(manager_, 2, 0);
        MoveWalker({-6.0f, 6.0f, 0.0f});  // inside zone 0: the scan would find it
        ClearActiveZones();
        // Emptied after the walker's frames and directly before the measured one, so that the
        // count covers what a single run of the zone state sends.
        AI_EvalFunc_MSGBoxEmpty_C(camera_);
        GiveTrack(manager_, 2, CAM_Manager_C_Key_ZoneState);
        RunFrames(1);
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(camera_), c.sent ? 1 : 0);
        if (c.sent) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(camera_, 0);
            EXPECT_EQ(m->i_Type, 112);
            // The message names the selected zone both as sender and as second object; the manager
            // does not appear in it.
            EXPECT_EQ(m->pst_Sender.address(), Ref(zone_[c.selected]));
            EXPECT_EQ(m->pst_Object2.address(), Ref(zone_[c.selected]));
        }
        // A forced zone stops the scan.
        EXPECT_TRUE(ActiveZones().empty());
        EXPECT_EQ(TrackOf(manager_, 2), Fn(CAM_Manager_C_Key_ZoneState));
    }
}

TEST_F(ManagerTracks, ScanTouchesByTheZonesDetectionKind) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    Register({zone_[1]});
    SetObject(manager_, "mk_FollowedActor", walker_);
    const struct {
        const char* what;
        int kind;
        float offset;  // the walker's distance from the zone's centre
        bool touched;
    } cases[] = {
        {"kind 0, at the centre", 0, 0.0f, true},
        {"kind 0, boxes overlap", 0, 1.5f, true},
        {"kind 0, apart", 0, 5.0f, false},
        {"kind 1, elements meet", 1, 0.0f, true},
        {"kind 1, boxes overlap, elements apart", 1, 1.5f, false},
        {"kind 1, apart", 1, 5.0f, false},
        {"kind 2 never", 2, 0.0f, false},
    };
    // Zone 1 covers x from -2 to 2 and the walker reaches 0.5 to each side. At 1.5 it covers 1 to
    // 2, so the boxes overlap, but two spheres of radius 0.3 meet only within 0.6, so kind 1 finds
    // no touch. At 5 it begins at 4.5 and both tests fail. Kind 2 finds nothing even at the
    // centre.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(zone_[1], "mi_TagDetectionZone", c.kind);
        SetInt(manager_, "mi_SelectedZone", -1);
        // Outside mode 1 the camera counts as having no current zone, so no alternative of such a
        // zone can affect the result.
        SetInt(camera_, "mi_CurrentMode", 0);
        SetObject(camera_, "mk_CurrentZone", nullptr);
        ClearActiveZones();
        MoveWalker({c.offset, 6.0f, 0.0f});
        CAM_Manager_fn_ScanTouchedZones(manager_);
        // The expected selection is 0 although the zone is number 1: it is the only registered
        // zone, and the selection stores its array slot.
        EXPECT_EQ(GetInt(manager_, "mi_SelectedZone"), c.touched ? 0 : -1);
        EXPECT_EQ(ActiveZones(), c.touched ? std::vector<uint32_t>{Ref(zone_[1])} : std::vector<uint32_t>{});
        EXPECT_EQ(GetInt(manager_, "mi_ZoneCursor"), 0);
    }
}

TEST_F(ManagerTracks, ScanPicksTheFirstTouchedZoneAndSkipsAlternatives) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    // Zones 1 and 2 both cover the walker's place; zone 0 does not.
    SetInt(zone_[2], "mi_TagDetectionZone", 0);
    const MATH_tdst_Vector near_one{1.0f, 6.0f, 0.0f};
    // Zone 2 now covers x from -1 to 3, and zone 1 covers -2 to 2. The walker, moved to 0.5 below,
    // covers 0 to 1 and so stands in both, even by their spheres, which are 0.5 away.
    AI_EvalFunc_OBJPosSet_C(zone_[2], &near_one);
    // The hole in slot 1 must not end the scan. Zone 2 stands before zone 1 here, which makes the
    // array order, and not the zones' own numbers, decide which is found first.
    Register({zone_[0], nullptr, zone_[2], zone_[1]});
    SetObject(manager_, "mk_FollowedActor", walker_);
    // The two frames run here also bring the volume of the moved zone 2 to rest, so the scan has
    // to come after them.
    MoveWalker({0.5f, 6.0f, 0.0f});

    CAM_Manager_fn_ScanTouchedZones(manager_);
    // The first touched zone takes the selection and the later one does not replace it, yet the
    // scan goes on and adds both to the active zones.
    EXPECT_EQ(GetInt(manager_, "mi_SelectedZone"), 2);
    EXPECT_EQ(ActiveZones(), (std::vector<uint32_t>{Ref(zone_[2]), Ref(zone_[1])}));
    // After a full pass the cursor is back at 0.
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCursor"), 0);

    // The camera follows zone 2, which names zone 1 its alternative: zone 1
    // is no longer added.
    const struct {
        const char* what;
        int mode;
        bool alternative;
        std::vector<int> active;
    } cases[] = {
        {"alternative of the current zone", 1, true, {2}},
        {"not an alternative", 1, false, {2, 1}},
        {"camera out of zone mode", 2, true, {2, 1}},
    };
    // In mode 1 with zone 1 as an alternative, nothing is added: zone 2 is the current zone and
    // zone 1 is held back. Without the link, zone 1 is added. In mode 2 the link has no effect, so
    // zone 1 is added again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearActiveZones();
        SetInt(camera_, "mi_CurrentMode", c.mode);
        SetObject(camera_, "mk_CurrentZone", zone_[2]);
        // Written in both directions, as the link set by one case would otherwise still hold in
        // the next.
        SetObject(zone_[2], "mk_AlternativeZones", c.alternative ? zone_[1] : nullptr, 0);
        CAM_Manager_fn_ScanTouchedZones(manager_);
        std::vector<uint32_t> expected;
        // The camera's current zone itself is never an active zone.
        for (int k : c.active)
            if (k != 2) expected.push_back(Ref(zone_[k]));
        EXPECT_EQ(ActiveZones(), expected);
        EXPECT_EQ(GetInt(manager_, "mi_SelectedZone"), 2);
    }
    // Without a followed actor nothing is scanned.
    ClearActiveZones();
    SetInt(camera_, "mi_CurrentMode", 0);
    SetObject(manager_, "mk_FollowedActor", nullptr);
    // A value other than 0 shows that the scan left at once: a completed pass would have brought
    // the cursor back to 0.
    SetInt(manager_, "mi_ZoneCursor", 3);
    CAM_Manager_fn_ScanTouchedZones(manager_);
    EXPECT_TRUE(ActiveZones().empty());
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCursor"), 3);
}

TEST_F(ManagerTracks, ACinematicThatCannotStartStillTakesThePad) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    const struct {
        const char* what;
        int active, disabled;
        bool sent;
    } cases[] = {
        {"startable", 1, 0, true},
        {"disabled", 1, 1, false},
        {"not active", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Switched on before the frame, so that the 0 read afterwards is the manager's doing and
        // not left over from the case before.
        SetInt(player_, "mb_PadInputEnabled", 1);
        SetInt(cinematic_, "mi_Active", c.active);
        SetInt(cinematic_, "mi_Disabled", c.disabled);
        SetInt(cinematic_, "mi_Finished", 0);
        AI_EvalFunc_MSGBoxEmpty_C(cinematic_);
        SetObject(manager_, "mk_Cinematic", cinematic_);
        GiveTrack(manager_, 2, CAM_Manager_C_Key_CinematicState);
        RunFrames(1);
        // The pad is taken in all three cases, while the start message goes out only to the
        // cinematic that is active and not disabled.
        EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 0);
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(cinematic_), c.sent ? 1 : 0);
        if (c.sent) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(cinematic_, 0);
            EXPECT_EQ(m->i_Type, 110);
            EXPECT_EQ(m->pst_Sender.address(), Ref(manager_));
            EXPECT_EQ(m->pst_Object2.address(), 0u);
        }
        // Still waiting for the cinematic.
        EXPECT_EQ(GetObject(manager_, "mk_Cinematic"), cinematic_);
        // The rewind is not locked at the start of a cinematic; the lock belongs to its end, which
        // the next test covers.
        EXPECT_EQ(GetFloat(Object(kVcrKey), "mf_RewindLock"), 0.0f);
    }
    // Started but not finished: the manager waits without a word.
    SetInt(cinematic_, "mi_Started", 1);
    AI_EvalFunc_MSGBoxEmpty_C(cinematic_);
    // Track 2 still runs the cinematic state from the last case. With the cinematic started, that
    // function leaves the pad alone, so the 1 written here is still there after the frame.
    SetInt(player_, "mb_PadInputEnabled", 1);
    RunFrames(1);
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(cinematic_), 0);
    EXPECT_EQ(GetObject(manager_, "mk_Cinematic"), cinematic_);
}

TEST_F(ManagerTracks, AfterACinematicTheRewindIsLockedForASecond) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    OBJ_tdst_GameObject* vcr = Object(kVcrKey);
    const struct {
        const char* what;
        int hold_camera, skipped;
        bool trigger;
        int expect_requested;
        int expect_pad;  // the player's pad input after the frame
        int fov_done;
    } cases[] = {
        {"released, from a trigger", 0, 0, true, 1, 1, 0},
        {"released, no trigger", 0, 0, false, 1, 0, 0},
        {"held but skipped", 1, 1, true, 1, 1, 0},
        {"held: the zone's fov comes back", 1, 0, true, 4, 0, 1},
    };
    // A released camera asks for state 1, and a skipped cinematic counts as released even if it
    // wants to hold. The pad comes back in the released cases that have a trigger. A real hold
    // keeps state 4 and the pad off, and marks the field of view as done. The rewind lock is set
    // to one second in each case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        SetFloat(vcr, "mf_RewindLock", 0.0f);
        SetInt(manager_, "mi_State", 4);
        // State, request and the camera's mode all stand at 4, so any change seen below comes from
        // the end of the cinematic and not from an unfinished state change.
        SetInt(manager_, "mi_RequestedState", 4);
        SetInt(manager_, "mi_CinematicFovDone", 0);
        SetInt(camera_, "mi_RequestedMode", 4);
        SetInt(player_, "mb_PadInputEnabled", 0);
        SetInt(cinematic_, "mi_Finished", 1);
        SetInt(cinematic_, "mi_HoldCameraState", c.hold_camera);
        SetInt(cinematic_, "mi_Skipped", c.skipped);
        SetObject(cinematic_, "mk_Trigger", c.trigger ? trigger_ : nullptr);
        SetObject(manager_, "mk_Cinematic", cinematic_);
        GiveTrack(manager_, 2, CAM_Manager_C_Key_CinematicState);
        RunFrames(1);
        EXPECT_EQ(GetInt(manager_, "mi_RequestedState"), c.expect_requested);
        EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), c.expect_pad);
        EXPECT_EQ(GetInt(manager_, "mi_CinematicFovDone"), c.fov_done);
        EXPECT_FLOAT_EQ(GetFloat(vcr, "mf_RewindLock"), 1.0f);
        // The reference is cleared once the end is handled; it is also what the idle state looks
        // at before it turns to a cinematic.
        EXPECT_EQ(GetReference(manager_, "mk_Cinematic"), 0u);
    }
}

TEST_F(ManagerTracks, TriggerShotEndWaitsItsShotTimeBeforeTheZones) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    SetInt(manager_, "mi_State", 4);
    SetInt(manager_, "mi_RequestedState", 4);
    SetInt(camera_, "mi_RequestedMode", 4);
    SetInt(camera_, "mi_CurrentMode", 4);
    SetInt(cinematic_, "mi_Finished", 1);
    SetInt(cinematic_, "mi_HoldCameraState", 0);
    SetObject(cinematic_, "mk_Trigger", trigger_);
    SetObject(manager_, "mk_Cinematic", cinematic_);
    // State 6 in the trigger together with a shot time is what sends the manager into the wait,
    // instead of straight on to its next state.
    SetInt(trigger_, "mi_State", 6);
    SetFloat(trigger_, "mf_ShotTime", 0.5f);
    GiveTrack(manager_, 2, CAM_Manager_C_Key_CinematicState);
    RunFrames(1);
    EXPECT_EQ(TrackOf(manager_, 2), Fn(CAM_Manager_C_Key_AfterCinematic));
    EXPECT_FLOAT_EQ(GetFloat(manager_, "mf_StateDelay"), 0.5f);
    // The camera is put into its zone mode at once, while the manager stays in state 4 until the
    // wait is over.
    EXPECT_EQ(GetInt(camera_, "mi_CurrentMode"), 1);
    EXPECT_EQ(GetInt(camera_, "mi_RequestedMode"), 1);
    EXPECT_FLOAT_EQ(GetFloat(Object(kVcrKey), "mf_RewindLock"), 1.0f);
    EXPECT_EQ(GetReference(manager_, "mk_Cinematic"), 0u);
    const float began = GetFloat(manager_, "mf_StateTime");
    // Half a second is 30 frames: before it the wait goes on.
    RunFrames(28);
    // One frame began the wait and 28 more have passed, just short of 30. The four frames that
    // follow carry it safely past the end, so the test does not depend on the exact frame of the
    // change.
    EXPECT_EQ(TrackOf(manager_, 2), Fn(CAM_Manager_C_Key_AfterCinematic));
    EXPECT_EQ(GetInt(manager_, "mi_State"), 4);
    RunFrames(4);
    EXPECT_EQ(GetInt(manager_, "mi_State"), 1);
    // The change to state 1 does not restart the state time, so the very same value is expected
    // here and not merely a close one.
    EXPECT_EQ(GetFloat(manager_, "mf_StateTime"), began);
    // The zone state has taken track 2 (and may have run since).
    EXPECT_EQ(TrackOf(manager_, 2), Fn(CAM_Manager_C_Key_ZoneState));
}

TEST_F(ManagerTracks, AStarterOfAnotherModelIsNeverReadAsATriggerInItsShot) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    SetInt(manager_, "mi_State", 4);
    SetInt(manager_, "mi_RequestedState", 4);
    SetInt(cinematic_, "mi_Finished", 1);
    // The cinematic started itself: its first word (6) is no trigger state.
    SetInt(cinematic_, "mi_Active", 6);
    // The starter's model has to be checked before its state is read. Read as a trigger, this
    // object would show 6, the value that begins the shot wait in the test above.
    SetObject(cinematic_, "mk_Trigger", cinematic_);
    SetObject(manager_, "mk_Cinematic", cinematic_);
    GiveTrack(manager_, 2, CAM_Manager_C_Key_CinematicState);
    RunFrames(1);
    EXPECT_NE(TrackOf(manager_, 2), Fn(CAM_Manager_C_Key_AfterCinematic));
    // State 1 follows within the same frame, as for a cinematic that ends without a shot to wait
    // for.
    EXPECT_EQ(GetInt(manager_, "mi_State"), 1);
    EXPECT_EQ(GetReference(manager_, "mk_Cinematic"), 0u);
}

TEST_F(ManagerTracks, IdleStateTurnsToTheCinematicItIsGiven) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    GiveTrack(manager_, 2, CAM_Manager_C_Key_IdleState);
    // Two frames without a cinematic show that the idle state keeps its track while it has nothing
    // to do.
    RunFrames(2);
    EXPECT_EQ(TrackOf(manager_, 2), Fn(CAM_Manager_C_Key_IdleState));
    // Setting the reference is enough; no message or request is sent. Within one frame the idle
    // state asks for state 4, carries it out and hands track 2 to the cinematic state.
    SetObject(manager_, "mk_Cinematic", cinematic_);
    RunFrames(1);
    EXPECT_EQ(GetInt(manager_, "mi_RequestedState"), 4);
    EXPECT_EQ(GetInt(manager_, "mi_State"), 4);
    EXPECT_EQ(TrackOf(manager_, 2), Fn(CAM_Manager_C_Key_CinematicState));
}

TEST_F(ManagerTracks, HoldEndsWhenReleasedOrWhenSomethingIsMissing) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    const struct {
        const char* what;
        bool camera, actor;
        int hold;
        bool runs;
    } cases[] = {
        {"held", true, true, 1, true},
        {"released", true, true, 0, false},
        {"no camera", false, true, 1, false},
        {"no actor", true, false, 1, false},
    };
    // The hold needs the camera, the followed actor and the flag together. The lack of any one of
    // them makes the function take itself off the track, which leaves the track empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both references are written in each case, since the earlier cases may have emptied them.
        SetObject(manager_, "mk_Camera", c.camera ? camera_ : nullptr);
        SetObject(manager_, "mk_FollowedActor", c.actor ? walker_ : nullptr);
        SetInt(manager_, "mi_Hold", c.hold);
        GiveTrack(manager_, 2, CAM_Manager_C_Key_Hold);
        RunFrames(1);
        EXPECT_EQ(TrackOf(manager_, 2), c.runs ? Fn(CAM_Manager_C_Key_Hold) : nullptr);
    }
}

TEST_F(ManagerTracks, StartUpAndRemovalKeepGameStateInformed) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    Register({zone_[0], zone_[1]});
    SetInt(manager_, "mi_ZoneCursor", 1);
    SetObject(manager_, "mk_FollowedActor", walker_);
    // Init and Start take turns on track 1, so each is given the track and a frame of its own.
    GiveTrack(manager_, 1, CAM_Manager_C_Key_Init);
    RunFrames(1);
    // Init wipes the zone entries and the cursor but keeps the count, so for a while the count of
    // 2 covers two empty slots. Code that walks the array has to skip such holes.
    EXPECT_EQ(GetReference(manager_, "mk_Zones", 0), 0u);
    EXPECT_EQ(GetReference(manager_, "mk_Zones", 1), 0u);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 2) << "the count is the zones' business";
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCursor"), 0);
    EXPECT_EQ(GetInt(game_state_, "mi_CamManagerPresent"), 1);

    GiveTrack(manager_, 1, CAM_Manager_C_Key_Start);
    RunFrames(1);
    // Start puts the message function on track 0; before that, state requests sent to the manager
    // would not be read. It also passes the followed actor on to the camera.
    EXPECT_EQ(TrackOf(manager_, 0), Fn(CAM_Manager_C_Key_Messages));
    EXPECT_EQ(GetObject(camera_, "mk_FollowedActor"), walker_);

    // Runs the removal callback directly, without removing the object, so that its effect on
    // GameState can be read straight away.
    AI_RunEventCallbacks(manager_, 6);
    EXPECT_EQ(GetInt(game_state_, "mi_CamManagerPresent"), 0);
}

TEST_F(ManagerTracks, ZoneDebugColoursByRelation) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    // Red in the low byte, then green, blue and alpha.
    const struct {
        int relation;
        uint32_t colour;
    } cases[] = {{1, 0x00FF00FFu}, {2, 0x00004040u}, {3, 0x0040FF00u}, {0, 0x00FFFFFFu}, {4, 0x00FFFFFFu}};
    // Relation 1 gives red FF and blue FF, a magenta; 2 gives red 40 and green 40, a dark yellow;
    // 3 gives green FF with blue 40. 0 and 4 lie outside these three and give white. Alpha is 0 in
    // all of them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relation);
        int32_t colour = 0;
        CameraZone_fn_iDebugColour(zone_[0], &colour, c.relation);
        // The call writes a signed word, so it is compared as unsigned to match the colour
        // constants bit for bit.
        EXPECT_EQ(static_cast<uint32_t>(colour), c.colour);
    }
}

TEST_F(ManagerTracks, ZoneIfZoneModeAndTheCinematicsQuestions) {
    ASSERT_NO_FATAL_FAILURE(LoadManager());
    SetObject(camera_, "mk_CurrentZone", zone_[2]);
    for (int mode : {0, 1, 2, 4}) {
        SCOPED_TRACE(mode);
        SetInt(camera_, "mi_CurrentMode", mode);
        // Started at 7, neither a zone nor none, so that the 0 expected outside mode 1 must have
        // been written by the call.
        uint32_t z = 7;
        Camera_fn_oGetZoneIfZoneMode(camera_, &z);
        EXPECT_EQ(z, mode == 1 ? Ref(zone_[2]) : 0u);
    }
    const struct {
        int disabled, finished, active;
        int state, startable;
    } cases[] = {
        {0, 0, 1, 0, 1}, {1, 0, 1, 0, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}, {0, 2, 1, 2, 1},
    };
    // The state is mi_Finished passed through, here 0, 1 or 2. Startable needs the active word
    // set, the disabled word clear and a finished word other than 1: the last case, with 2, can be
    // started again.
    for (const auto& c : cases) {
        // The three digits label a failure with its inputs: 101 is the disabled, unfinished and
        // active case.
        SCOPED_TRACE(testing::Message() << c.disabled << c.finished << c.active);
        SetInt(cinematic_, "mi_Disabled", c.disabled);
        SetInt(cinematic_, "mi_Finished", c.finished);
        SetInt(cinematic_, "mi_Active", c.active);
        int32_t state = -1, startable = -1;
        Cinematic_fn_iGetState(cinematic_, &state);
        Cinematic_fn_bIsStartable(cinematic_, &startable);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(startable, c.startable);
    }
    // An object that is no cinematic is neither played nor startable.
    int32_t state = -1, startable = -1;
    Cinematic_fn_iGetState(stranger_, &state);
    Cinematic_fn_bIsStartable(stranger_, &startable);
    // Both results started at -1, so 0 is a written answer for an object of another model and not
    // an untouched variable.
    EXPECT_EQ(state, 0);
    EXPECT_EQ(startable, 0);
}

}  // namespace
