// The zone switcher: which active zone wins, when a switch is held back,
// how the change is made by the zones' relation, and the return after a
// rewind.

#include <cstdio>

#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMzoneSwitch.h"
#include "ModesFixture.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using namespace cammodes;

// Must be the same number as in the object header that Load writes for the walker, because Load
// looks him up by this key.
constexpr uint32_t kWalkerKey = 0x0B1C0020u;

// Object fields are read back as 32-bit engine addresses, so an expected object is converted the
// same way before the two are compared.
uint32_t Ref(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// The tests work at two levels. Some call Camera_fn_oChooseActiveZone directly and look at the
// choice alone; the others run a whole switcher frame and look at the current zone, the tracks and
// the blend it leaves behind.
class ZoneSwitch : public CameraModes {
protected:
    // Zones A and B overlap round x = 0 (A over -4..2, B over -2..4), zone C
    // stands apart at x = 20; each a 2 m high box on the ground. A walker
    // (the followed actor) with a box of his own stands where a row puts him.
    void Load() {
        for (const char* name : {"A", "B", "C"}) {
            scriptmodel::ModelObject z;
            z.name = name;
            z.layout = "CameraZone";
            z.position = {name[0] == 'A' ? -1.0f : name[0] == 'B' ? 1.0f : 20.0f, 6.0f, 0.0f};
            z.fields = "box = -3 -3 0 3 3 2";
            Add(z);
        }
        std::string walker;
        walker += "[object 0x0B1C0020]\nworld = 0x0B100003\nname = \"Walker\"\n";
        walker += "identity = BaseObject ExtendedObject\nposition = 0 6 0\nbox = -0.5 -0.5 0 0.5 0.5 1.8\n";
        AddManifest(walker);
        World w;
        w.camera_values = {"mi_RequestedMode 1", "mi_CurrentMode 1"};
        w.player_values = {"mi_MoveState 0"};
        ASSERT_NO_FATAL_FAILURE(Build(w));
        a = Object("A");
        b = Object("B");
        c = Object("C");
        walker_ = Object(kWalkerKey);
        ASSERT_NE(walker_, nullptr);
        for (OBJ_tdst_GameObject* z : {a, b, c}) {
            SetInt(z, "mi_ZoneType", 2);
            SetInt(z, "mi_TagDetectionZone", 0);
            // Relation 3 is the blending one in the relation table below, so a switch in the other
            // tests starts the new zone's camera on track 2 without a cut or a cinematic.
            SetInt(z, "mi_DefaultRelation", 3);
        }
        // The walker takes over from the fixture's own followed object, which is then free to
        // stand in as a plain object that is no zone.
        SetObject(camera, "mk_FollowedActor", walker_);
        SetClock(10.0f);
    }
    // His box reaches 0.5 to each side. At x = 0 he is in A and B, at 3.5 he covers 3 to 4 and
    // touches B alone, and at -12 he touches none of the three.
    void Walk(float x) { PutAt(walker_, {x, 6.0f, 0.0f}); }
    void Active(std::vector<OBJ_tdst_GameObject*> zones) {
        // All eight slots are written, the unused ones with null, so no zone from an earlier row
        // stays behind.
        for (int k = 0; k < 8; ++k) SetObject(camera, "mk_ActiveZones", k < int(zones.size()) ? zones[k] : nullptr, k);
    }
    // A switcher frame on track 3, as the camera runs it.
    void Switcher() {
        // A completed switch removes track 3, so the track is handed out again before every run.
        GiveTrack(3, Camera_C_Key_ZoneSwitcher);
        RunTrack(Camera_trk_ZoneSwitcher, Camera_C_Key_ZoneSwitcher, 3);
    }
    uint32_t Current() { return GetReference(camera, "mk_CurrentZone"); }

    OBJ_tdst_GameObject *a = nullptr, *b = nullptr, *c = nullptr, *walker_ = nullptr;
};

TEST_F(ZoneSwitch, TheHighestPriorityWinsAndTheEarlierSlotOnATie) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Walk(0.0f);  // in A and B, not in C
    const struct {
        const char* row;
        int pa, pb;
        std::vector<OBJ_tdst_GameObject*> slots;
        const char* chosen;
    } cases[] = {
        {"tie, A first", 1, 1, {}, "A"},
        {"tie, B first", 1, 1, {}, "B"},
        {"B higher", 1, 2, {}, "B"},
        {"priority 0 beats none", 0, -5, {}, "A"},
    };
    int row = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row);
        SetInt(a, "mi_Priority", k.pa);
        SetInt(b, "mi_Priority", k.pb);
        // The second row puts B ahead of A at equal priority. Together with the first row this
        // shows that slot order settles a tie, and not the zones themselves. C comes first in both
        // orders but is not touched, so it cannot win.
        if (row++ == 1)
            Active({c, b, a});
        else
            Active({c, a, b});
        uint32_t chosen = 0;
        Camera_fn_oChooseActiveZone(camera, &chosen);
        EXPECT_EQ(chosen, Ref(Object(k.chosen)));
        // The untouched zone left its slot.
        EXPECT_EQ(GetReference(camera, "mk_ActiveZones", 0), 0u);
    }
    // Nothing touched: none, and no new active zone.
    Walk(-12.0f);
    Active({a, b});
    SetInt(camera, "mi_NewActiveZone", 1);
    // Starts at 1, as the flag above does, so that the zeros checked below must have been written
    // by the call.
    uint32_t chosen = 1;
    Camera_fn_oChooseActiveZone(camera, &chosen);
    EXPECT_EQ(chosen, 0u);
    EXPECT_EQ(GetInt(camera, "mi_NewActiveZone"), 0);
}

TEST_F(ZoneSwitch, NoSwitchWhileHangingInTheHeldActions) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The rows stand at both ends of the two held ranges, 253 to 255 and 261 to 267, and just
    // outside them. The last row has an action inside the first range but another move state, so
    // the switch goes ahead: both conditions are needed.
    const struct {
        int move, action;
        bool held;
    } cases[] = {
        {1092, 252, false}, {1092, 253, true},  {1092, 255, true}, {1092, 256, false}, {1092, 260, false},
        {1092, 261, true},  {1092, 267, true},  {1092, 268, false}, {1091, 254, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.move << " " << k.action);
        Walk(3.5f);  // in B only
        // The walker has already left A, so A stays current solely because the switch is held
        // back.
        SetObject(camera, "mk_CurrentZone", a);
        SetObject(camera, "mk_AlternativeZone", nullptr);
        Active({b});
        SetInt(player, "mi_MoveState", k.move);
        SetInt(camera, "mi_PlayerAction", k.action);
        Switcher();
        EXPECT_EQ(Current(), Ref(k.held ? a : b));
    }
}

TEST_F(ZoneSwitch, GoingBackToTheZoneJustLeftWaitsItsMinimumStay) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Walk(0.0f);  // in A and B
    // The stay that counts is that of the zone being left, B. After 0.8 s its 0.9 has not passed
    // and B remains; after 1.0 s the camera goes back, although A's own minimum of 5 is far from
    // over.
    SetFloat(b, "mf_MinStayTime", 0.9f);
    SetFloat(a, "mf_MinStayTime", 5.0f);
    SetInt(a, "mi_Priority", 2);
    const struct {
        float after;
        bool back;
    } cases[] = {{0.8f, false}, {1.0f, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.after);
        // Just switched from A into B.
        SetObject(camera, "mk_CurrentZone", b);
        SetObject(camera, "mk_AlternativeZone", a);
        SetFloat(camera, "mf_LastSwitchTime", 10.0f);
        Active({a});
        SetClock(10.0f + k.after);
        Switcher();
        EXPECT_EQ(Current(), Ref(k.back ? a : b));
        // A switch back swaps the two roles: B becomes the alternative. A refused one leaves both
        // references as they were.
        EXPECT_EQ(GetReference(camera, "mk_AlternativeZone"), Ref(k.back ? b : a));
    }
}

TEST_F(ZoneSwitch, TheRelationDecidesHowTheChangeIsMade) {
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* cinematic_object = followed;  // any object stands for the cinematic here
    // The relation is read from the zone being left, A, while the camera started by a blend
    // follows the type of the new zone, B: type 2 gives the zone camera and type 4 the Freecam
    // one. A cut and a cinematic each put a key of their own on track 2.
    const struct {
        const char* row;
        int relation;
        int type_a, type_b;
        bool same_settings;
        uint32_t track2;
        int blend_active;
        float progress;
    } cases[] = {
        {"cut", 1, 2, 2, false, Camera_C_Key_ZoneChange, 0, 0.0f},
        {"cinematic", 2, 2, 2, false, Camera_C_Key_Hold, 0, 0.0f},
        {"blend between type-2 zones from 0", 3, 2, 2, false, Camera_C_Key_ZoneCamera, 1, 0.0f},
        {"blend between Freecam zones of the same settings: none", 3, 4, 4, true, Camera_C_Key_FreecamZone, 0,
         0.0f},
        {"blend between Freecam zones of other settings", 3, 4, 4, false, Camera_C_Key_FreecamZone, 1, 0.25f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row);
        Walk(3.5f);  // in B only
        SetObject(camera, "mk_CurrentZone", a);
        SetObject(camera, "mk_AlternativeZone", nullptr);
        SetInt(camera, "mi_BlendActive", 0);
        // An old value that matches no row, so a blend has to write its own start: 0 between
        // type-2 zones, and B's mf_BlendStart of 0.25 between Freecam zones.
        SetFloat(camera, "mf_BlendProgress", 0.5f);
        SetInt(camera, "mi_ZoneChanged", 0);
        SetInt(manager_object, "mi_RequestedState", 1);
        SetObject(manager_object, "mk_Cinematic", nullptr);
        SetInt(a, "mi_DefaultRelation", k.relation);
        SetObject(a, "mk_ZoneCinematic", cinematic_object);
        SetInt(a, "mi_ZoneType", k.type_a);
        SetInt(b, "mi_ZoneType", k.type_b);
        SetFloat(b, "mf_BlendStart", 0.25f);
        SetFloat(a, "mf_MaxDistance", 4.0f);
        // The maximum distance alone makes the settings differ here. When it is equal, the Freecam
        // camera still starts on track 2, but without a blend.
        SetFloat(b, "mf_MaxDistance", k.same_settings ? 4.0f : 6.0f);
        Active({b});
        GiveTrack(2, 0);
        Switcher();
        EXPECT_EQ(Current(), Ref(b));
        EXPECT_EQ(TrackKey(2), k.track2);
        EXPECT_EQ(TrackOf(3), nullptr);
        EXPECT_EQ(GetInt(camera, "mi_BlendActive"), k.blend_active);
        // Progress has a meaning just while a blend runs, so it is not compared in the rows
        // without one.
        if (k.blend_active) {
            EXPECT_FLOAT_EQ(GetFloat(camera, "mf_BlendProgress"), k.progress);
        }
        EXPECT_EQ(GetReference(manager_object, "mk_Cinematic"), k.relation == 2 ? Ref(cinematic_object) : 0u);
        SetInt(a, "mi_ZoneType", 2);
        SetInt(b, "mi_ZoneType", 2);
    }
}

TEST_F(ZoneSwitch, TheAimViewStaysBetweenZonesOfOneAimZone) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (bool same : {true, false}) {
        SCOPED_TRACE(same);
        Walk(3.5f);
        SetObject(camera, "mk_CurrentZone", a);
        SetObject(camera, "mk_AlternativeZone", nullptr);
        SetInt(camera, "mi_SubMode", 2);
        SetInt(camera, "mi_ZoneChanged", 0);
        SetObject(a, "mk_AimZone", c);
        // With C as the aim zone of both, the aim view carries on across the switch. Otherwise B
        // gets the ordinary camera of its type. B becomes the current zone either way.
        SetObject(b, "mk_AimZone", same ? c : a);
        Active({b});
        GiveTrack(2, 0);
        Switcher();
        EXPECT_EQ(Current(), Ref(b));
        EXPECT_EQ(TrackKey(2), same ? Camera_C_Key_AimView : Camera_C_Key_ZoneCamera);
    }
}

TEST_F(ZoneSwitch, AfterARewindTheCameraReturnsToTheNewestZone) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Walk(-12.0f);  // touches nothing: after a rewind the slots still count
    // C is made known to the manager and turned into a Freecam zone below. No row has it in the
    // history or in the slots, so it can be returned solely as the last resort.
    CAM_Manager_fn_AddZone(manager_object, Ref(c));
    // The history is searched from its newest entry back. In the first row the newest entry is no
    // active zone and is passed over for A, although B comes first in the slots. In the third row
    // A is newer but of type 2, so the search goes on to B, which that row makes a Freecam zone.
    const struct {
        const char* row;
        std::vector<OBJ_tdst_GameObject*> history;  // oldest first
        std::vector<OBJ_tdst_GameObject*> active;
        int type_b;
        const char* returned;
    } cases[] = {
        {"the active zone newest in the history", {a, b, a, followed}, {b, a}, 2, "A"},
        {"the other active zone", {a, b}, {b, a}, 2, "B"},
        {"no active zone in the history: the newest Freecam zone", {b, a}, {}, 4, "B"},
        {"nothing: the manager's Freecam zone", {a}, {}, 2, "C"},
    };
    SetInt(c, "mi_ZoneType", 4);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row);
        for (int n = 0; n < 10; ++n)
            SetObject(camera, "mk_ZoneHistory", n < int(k.history.size()) ? k.history[n] : nullptr, n);
        SetInt(b, "mi_ZoneType", k.type_b);
        Active(k.active);
        SetInt(camera, "mi_RewindView", 1);
        uint32_t zone = 0;
        Camera_fn_oChooseActiveZone(camera, &zone);
        EXPECT_EQ(zone, Ref(Object(k.returned)));
    }
    SetInt(b, "mi_ZoneType", 2);

    // The switcher makes it current and drops its alternatives.
    SetObject(camera, "mk_CurrentZone", nullptr);
    for (int n = 0; n < 10; ++n) SetObject(camera, "mk_ZoneHistory", n == 0 ? a : nullptr, n);
    // B is listed as an alternative of A and also sits in an active slot, so choosing A has to
    // empty slot 1.
    SetObject(a, "mk_AlternativeZones", b, 0);
    Active({a, b});
    SetInt(camera, "mi_RewindView", 1);
    Switcher();
    EXPECT_EQ(Current(), Ref(a));
    EXPECT_EQ(GetInt(camera, "mi_RewindView"), 0);
    EXPECT_EQ(GetReference(camera, "mk_ActiveZones", 1), 0u);
}

TEST_F(ZoneSwitch, ARewindWithNothingToReturnToKeepsTheCameraAsItIs) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Walk(-12.0f);
    // Every source of a zone is emptied: current, alternative, history and active slots. Unlike in
    // the test before, no zone is added to the manager either.
    SetObject(camera, "mk_CurrentZone", nullptr);
    SetObject(camera, "mk_AlternativeZone", nullptr);
    for (int n = 0; n < 10; ++n) SetObject(camera, "mk_ZoneHistory", nullptr, n);
    Active({});
    GiveTrack(2, Camera_C_Key_OrbitCamera);
    SetInt(camera, "mi_RewindView", 1);
    Reports().clear();
    Switcher();
    EXPECT_EQ(Current(), 0u);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_OrbitCamera);
    // The request is used up even though nothing was found, so it does not carry over to the next
    // frame. The failure leaves one report and the camera on track 2 keeps running.
    EXPECT_EQ(GetInt(camera, "mi_RewindView"), 0);
    EXPECT_EQ(Reports().size(), 1u);
}

}  // namespace
