// The thrown weapon: its throw messages, the curved flight and what follows
// it, the hits (never the thrower), the stop at a character, the ground
// contact, the removal 15 s after impact by kind of throw, the side target
// that is flown straight; the missile's start and impact; the idle test and
// the stop the projectile thrower uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "DecisionFixture.h"
#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ThrownWeapon.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::EnemyTest;

// The tests drive one spear through the script engine and read the outcome from its script
// variables, its track 2, its active zones, the message boxes of the characters and the recorded
// sounds. Characters are queued first, then Build writes the manifest, loads it and configures
// what was loaded; after that a test either sends a throw message and runs whole frames, or sets
// the variables itself and calls one track function by hand. Track 2 holds the current stage of
// the weapon, so most checks ask which function sits there. MissileTracks adds a skeleton and an
// impact routine on top of the same fixture.
constexpr uint32_t kSpearZones = 0x0B1C0100u;
// Each character takes two keys from here, one for the zone definition and one for the zone set.
// The mark keys start 0x10 higher, so there is room for eight characters; a ninth would get
// 0x0B1C0120, which is already the graphic of the default mark.
constexpr uint32_t kBodyZones = 0x0B1C0110u;
// Three keys follow from this one: the graphic of the default mark, then +1 for the graphic of the
// other mark and +2 for the other mark's object. The default mark object itself uses the key the
// weapon code names.
constexpr uint32_t kMarkKey = 0x0B1C0120u;
constexpr uint32_t kSkeleton = 0x0B1C0200u;

// Build gives this list to the spear as its functions, and Function() resolves the same keys again
// to compare them with track 2. A track that a test expects or sets there belongs in this list.
const std::vector<uint32_t> kKeys = {
    ThrownWeapon_C_Key_trk_Start,    ThrownWeapon_C_Key_trk_Init,       ThrownWeapon_C_Key_trk_Release,
    ThrownWeapon_C_Key_trk_Launch,   ThrownWeapon_C_Key_trk_Messages,   ThrownWeapon_C_Key_trk_Flight,
    ThrownWeapon_C_Key_trk_Impact,   ThrownWeapon_C_Key_trk_ImpactMark, ThrownWeapon_C_Key_trk_Expire,
    ThrownWeapon_C_Key_trk_SyncVisibility,
};

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}
MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}
float Dist(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
float Now() { return AI_EvalFunc_TIMEGet_C(); }

// The equality compares all three fields, so a whole vector of sounds can be checked at once,
// which also fixes their order and number.
struct Sound {
    OBJ_tdst_GameObject* object;
    int32_t family;
    uint32_t event;
    bool operator==(const Sound& o) const {
        return std::tie(object, family, event) == std::tie(o.object, o.family, o.event);
    }
};
// The watcher installed in SetUp captures nothing, so it reaches the record through this
// function's static vector. The vector outlives each test, which is why SetUp empties it.
std::vector<Sound>& Sounds() {
    static std::vector<Sound> sounds;
    return sounds;
}

class Thrown : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        Sounds().clear();
        ThrownWeapon_gpfn_SoundWatch = [](OBJ_tdst_GameObject* o, int32_t family, uint32_t event) {
            Sounds().push_back({o, family, event});
        };
    }
    void TearDown() override {
        // The watcher is removed before the base class tears down, so nothing is recorded for this
        // test after this point.
        ThrownWeapon_gpfn_SoundWatch = nullptr;
        EnemyTest::TearDown();
    }

    // A character with custom bit 1 and a tested zone 2 (a box 1.7 high).
    void AddCharacter(const std::string& name, MATH_tdst_Vector at, bool brain = false) {
        scriptmodel::ModelObject c;
        c.name = name;
        c.layout = brain ? "EnemyBrain" : "OtherBrain";
        c.position = at;
        // Each body its own zone set.
        const uint32_t zones = kBodyZones + 2u * uint32_t(characters_.size());
        // Zones are numbered by their order in the definition. The two small spheres only fill
        // places 0 and 1 so that the box becomes zone 2, the one whose value Build sets to 1.
        AddManifest("[zonedef " + Hex(zones) +
                    "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = box -0.3 -0.3 0 0.3 0.3 1.7 "
                    "tested\n\n[zoneset " + Hex(zones + 1) + "]\ndefinition = " + Hex(zones) + "\n");
        c.fields = "identity+ = ZDE\nzones = " + Hex(zones + 1) + "\n";
        Add(c);
        // The list has two uses: its size, read above before the name is added, picks the next
        // free zone keys, and Build walks it after loading to prepare every character. A character
        // added after Build would miss both the load and that preparation.
        characters_.push_back(name);
    }

    // The spear at `at` (a body without gravity whose zone 0 collides and
    // whose zone 3, a sphere of 0.6, reaches for characters), the message
    // track on track 0, a mark holder with a particle generator at the
    // default mark key and another one, and what the test adds.
    void Build(MATH_tdst_Vector at, std::vector<std::string> values = {}, std::string fields = {}) {
        // The order of the lines gives the zone numbers: the colliding sphere is zone 0 and the
        // sphere that reaches for characters is zone 3, with two fillers between them. The
        // definition takes the base key and the set the next one, which the spear refers to
        // further down.
        AddManifest("[zonedef " + Hex(kSpearZones) +
                    "]\nzone = sphere 0 0 0 0.2 collide\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\n"
                    "zone = sphere 0 0 0 0.6 tested\n\n[zoneset " + Hex(kSpearZones + 1) + "]\ndefinition = " +
                    Hex(kSpearZones) + "\n");
        for (const auto& [key, graphic, name] : {std::tuple{ThrownWeapon_C_Obj_DefaultMark, kMarkKey, "DefaultMark"},
                                                 std::tuple{kMarkKey + 2, kMarkKey + 1, "OwnMark"}}) {
            AddManifest("[particles " + Hex(graphic) + "]\ncount = 4\nflags = 0x40\n\n[object " + Hex(key) +
                        "]\nworld = 0x0B100003\nname = \"" + name +
                        "\"\nidentity = BaseObject Visual\nposition = 0 -30 0\ngraphic = " + Hex(graphic) + "\n");
        }
        scriptmodel::ModelObject s;
        s.name = "Spear";
        s.layout = "ThrownWeapon";
        s.position = at;
        s.functions = kKeys;
        s.tracks[0] = ThrownWeapon_C_Key_trk_Messages;
        // The defaults go in front, so the entries a test passes come after them. The hit time of
        // 7 comes back as the first value of the hit message.
        values.insert(values.begin(), {"mf_MaxRange 100", "mi_HitTime 7"});
        s.values = std::move(values);
        s.body = true;
        // This is read here only, so a test that needs animations must set actions_ before it
        // calls Build.
        s.actions = actions_;
        s.zones = kSpearZones + 1;
        s.fields = "identity+ = ZDE\nbox = -0.2 -0.2 -0.2 0.2 0.2 0.2\n" + fields;
        Add(s);
        // A fatal failure only leaves the function it happens in. Load is therefore wrapped here,
        // and the tests wrap Build in the same way, so that none of them goes on with a null
        // spear.
        ASSERT_NO_FATAL_FAILURE(Load());
        spear = Object("Spear");
        ASSERT_NE(spear, nullptr);
        AI_EvalFunc_MSGBoxEnable_C(spear);
        // The spear looks along -y. The tests count on this: a target at a lower y lies ahead, one
        // along x lies exactly to the side, and the distance ahead comes out negative.
        const MATH_tdst_Vector ahead{0.0f, -1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f}, none{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJSightBankingSet_C(spear, &ahead, &up);
        AI_EvalFunc_DYNGravitySet_C(spear, &none);
        // Custom bit 1 and value 1 on zone 2 make an object one the spear can hit. The test of who
        // is in reach changes the zone value to 4 or 8, and the same body is then passed over.
        for (const std::string& name : characters_) {
            OBJ_tdst_GameObject* o = Object(name);
            AI_EvalFunc_MSGBoxEnable_C(o);
            o->uc_CustomBits = 1;
            AI_EvalFunc_COLZDEValueSet_C(o, 2, 1);
        }
        RunFrames(1);
    }

    // What the vectors mean depends on the id. For 500 the first vector is speed, gravity and
    // range, so {8, 10, 4} flies at 8 and gets gravity 10 after 4 units. For 502 its y is the
    // speed, the second vector is the target and the second value the arc height. The call only
    // puts the message in the box; nothing changes until the message track runs, in a later frame
    // or by hand.
    void Throw(int32_t id, OBJ_tdst_GameObject* sender, MATH_tdst_Vector v1, MATH_tdst_Vector v2 = {},
               float time = 0.0f, float value = 0.0f, int32_t param = 0) {
        AI_Message m{};
        m.pst_Sender = sender;
        m.i_Type = 2;
        m.i_Id = id;
        m.st_Vector1 = v1;
        m.st_Vector2 = v2;
        m.f_Value1 = time;
        m.f_Value2 = value;
        m.i_Param = param;
        AI_EvalFunc_MSGSend_C(spear, &m);
    }
    // The resolved key is an engine address, which is turned back into a host pointer so that it
    // can be compared with the entries of the instance's tracks.
    static AI_Function* Function(uint32_t key) {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    // The track calls take no object, so the context makes the spear the current one for as long
    // as this function runs. A null function clears the track.
    void SetTrack2(AI_Function* f) {
        AI_ProcedureContext context(spear);
        if (f)
            AI_EvalFunc_AITrackSet_C(2, f);
        else
            AI_EvalFunc_AITrackClear_C(2);
    }
    bool OnTrack2(uint32_t key) const { return InstanceOf(spear)->apst_Tracks[2] == Function(key); }
    // Runs frames until the flight runs on track 2 (the message, the launch).
    void UntilFlying() {
        // The message and the launch each need time to run, so up to five frames are allowed. The
        // loop stops at the first frame with the flight on track 2, which keeps the spear close to
        // its starting place.
        for (int i = 0; i < 5 && !OnTrack2(ThrownWeapon_C_Key_trk_Flight); ++i) RunFrames(1);
        ASSERT_TRUE(OnTrack2(ThrownWeapon_C_Key_trk_Flight));
    }
    std::vector<AI_Message> Got(OBJ_tdst_GameObject* o) {
        std::vector<AI_Message> out;
        // The messages are copied out before the box is emptied, because the engine hands back
        // pointers to them. As each call empties the box, the next one returns only what has
        // arrived since.
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) out.push_back(*AI_EvalFunc_MSGGet_C(o, i));
        AI_EvalFunc_MSGBoxEmpty_C(o);
        return out;
    }

    OBJ_tdst_GameObject* spear = nullptr;
    std::vector<std::string> characters_;
    int actions_ = 0;  // a skeleton needs animations
};

TEST_F(Thrown, TheQuadraticCurvePoint) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}));
    const MATH_tdst_Vector p0{0, 0, 0}, p1{2, 4, 6}, p2{10, -2, 0};
    const struct {
        float t;
        MATH_tdst_Vector want;
    } cases[] = {{0.0f, p0}, {1.0f, p2}, {0.5f, {3.5f, 1.5f, 3.0f}}, {0.25f, {1.375f, 1.375f, 2.25f}}};
    // The expected points follow (1-t)²·p0 + 2t(1-t)·p1 + t²·p2. At t = 0.25 the weights of p1 and
    // p2 are 0.375 and 0.0625, so x is 0.75 + 0.625 = 1.375. The ends must return p0 and p2
    // themselves.
    for (const auto& c : cases) {
        MATH_tdst_Vector out{};
        ThrownWeapon_fn_vBezierPoint(spear, &out, &p0, &p1, &p2, c.t);
        EXPECT_NEAR(Dist(out, c.want), 0.0f, 1e-5f) << c.t;
    }
}

TEST_F(Thrown, ACurvedThrowAtANearPointFliesTenUnitsAlongTheSameWay) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}));
    const struct {
        MATH_tdst_Vector aim;
        MATH_tdst_Vector target;
        float distance;
    } cases[] = {
        {{0.0f, -4.0f, 3.0f}, {0.0f, -10.0f, 3.0f}, 10.0f},
        {{3.0f, 0.0f, 7.0f}, {6.0f, 0.0f, 11.0f}, 10.0f},
        {{0.0f, -12.0f, 3.0f}, {0.0f, -12.0f, 3.0f}, 12.0f},
    };
    // An aim nearer than 10 units is pushed out along the same line. From (0, 0, 3) the aim (3, 0,
    // 7) is 5 away, so its offset (3, 0, 4) doubles and the target is (6, 0, 11). The aim at 12
    // units stays as it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // A height of 5 is put in first, so the check below passes only if the message track
        // writes its own, about 0.63 for a distance of 10.
        SetFloat(spear, "mf_ArcHeight", 5.0f);
        Throw(502, nullptr, {0.0f, 0.0f, 0.0f}, c.aim);
        ASSERT_EQ(RunAs(spear, ThrownWeapon_trk_Messages, 0), AI_C_CodeCompiledEnd);
        EXPECT_NEAR(Dist(GetVector(spear, "mv_TargetPoint"), c.target), 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(GetFloat(spear, "mf_FlightDistance"), c.distance);
        // The message's zero height becomes 0.2 x the root of the distance.
        EXPECT_NEAR(GetFloat(spear, "mf_ArcHeight"), 0.2f * std::sqrt(c.distance), 1e-5f);
        EXPECT_EQ(GetInt(spear, "mi_FlightMode"), ThrownWeapon_C_Curve);
        EXPECT_TRUE(OnTrack2(ThrownWeapon_C_Key_trk_Launch));
    }
}

TEST_F(Thrown, ACurvedFlightEndsAfterDistanceOverSpeedThenKeepsOnAlongItsSight) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 8.0f, 10.0f}));
    const MATH_tdst_Vector target{0.0f, -4.0f, 10.0f};
    // Speed 6 over 12 units: two seconds; no spread.
    Throw(502, nullptr, {0.0f, 6.0f, 0.0f}, target, 0.0f, 1.5f, ThrownWeapon_C_NoSpread);
    ASSERT_NO_FATAL_FAILURE(UntilFlying());
    const float launched = GetFloat(spear, "mf_LaunchTime");
    EXPECT_FLOAT_EQ(GetFloat(spear, "mf_FlightDistance"), -12.0f) << "ahead is -y in the spear's frame";
    const MATH_tdst_Vector control = GetVector(spear, "mv_ControlPoint");
    // The control point lies 0.65 of the way to the target and is raised by the arc height: 8 -
    // 7.8 = 0.2 in y and 10 + 1.5 = 11.5 in z. Halfway through, the curve takes half of that rise,
    // so the spear peaks near 10.75, and the check below asks for more than 10.5.
    EXPECT_NEAR(control.y, 8.0f - 0.65f * 12.0f, 1e-4f);
    EXPECT_NEAR(control.z, 11.5f, 1e-4f);
    float highest = 0.0f;
    // The loop ends about one frame before the two seconds are over. A frame at speed 6 covers
    // 0.1, hence the limit of 0.11 on the distance to the target.
    while (Now() - launched < 2.0f - 1.5f / 60.0f) {
        RunFrames(1);
        highest = std::max(highest, PositionOf(spear).z);
    }
    EXPECT_GT(highest, 10.5f) << "it flies an arc";
    EXPECT_LT(Dist(PositionOf(spear), target), 0.11f) << "at the end point after d / s";
    // Two more frames take the spear past the end of the curve, so the place and sight read next
    // belong to the straight part. The 60 frames after that are one second, 6 units, and dividing
    // by 6 gives a direction of length 1.
    RunFrames(2);
    const MATH_tdst_Vector from = PositionOf(spear), sight = SightOf(spear);
    RunFrames(60);
    const MATH_tdst_Vector to = PositionOf(spear);
    EXPECT_NEAR(Dist(from, to), 6.0f, 0.01f) << "s per second";
    const MATH_tdst_Vector way{(to.x - from.x) / 6.0f, (to.y - from.y) / 6.0f, (to.z - from.z) / 6.0f};
    EXPECT_NEAR(Dist(way, sight), 0.0f, 1e-3f) << "along its sight, which no longer turns";
    EXPECT_TRUE(OnTrack2(ThrownWeapon_C_Key_trk_Flight));
}

TEST_F(Thrown, TheThrowerIsNeverHitAndTheFirstOtherCharacterIs) {
    AddCharacter("Thrower", {0.0f, 0.0f, 2.5f});
    AddCharacter("Victim", {0.0f, -3.0f, 2.5f});
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.3f, 3.0f}));
    OBJ_tdst_GameObject* thrower = Object("Thrower");
    OBJ_tdst_GameObject* victim = Object("Victim");
    // Thrown slowly from inside the thrower toward the victim.
    Throw(500, thrower, {1.5f, 20.0f, 50.0f});
    ASSERT_NO_FATAL_FAILURE(UntilFlying());
    EXPECT_EQ(GetObject(spear, "mo_Thrower"), thrower);
    std::vector<AI_Message> hits;
    int frames = 0;
    // The near face of the victim's box is at y = -2.7 and the spear reaches 0.6 ahead, so they
    // meet at y = -2.1. From 0.3 that is 2.4 units at 1.5 per second, about 96 frames: under the
    // limit of 120 and well past the 30 that a hit at the thrower would take.
    while (hits.empty() && frames < 120) {
        RunFrames(1);
        ++frames;
        EXPECT_TRUE(Got(thrower).empty());
        hits = Got(victim);
    }
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_GT(frames, 30) << "not while it was still at the thrower";
    RunFrames(2);
    EXPECT_TRUE(Got(victim).empty()) << "one hit only";
    const AI_Message& hit = hits[0];
    EXPECT_EQ(static_cast<OBJ_tdst_GameObject*>(hit.pst_Sender), spear);
    EXPECT_EQ(hit.i_Type, 1);
    EXPECT_EQ(hit.i_Id, ThrownWeapon_C_HitId);
    // This is the mi_HitTime that Build sets, passed on in the message.
    EXPECT_EQ(hit.f_Value1, 7.0f);
    // Its own place when it reached the victim's zone: 0.6 short of it.
    EXPECT_NEAR(hit.st_Vector1.y, -2.1f, 0.05f);
    EXPECT_NEAR(hit.st_Vector1.z, 3.0f, 1e-3f);
    // The flight ended in the impact with mark, then the wait for removal.
    EXPECT_GT(GetFloat(spear, "mf_ImpactTime"), 0.0f);
    EXPECT_TRUE(OnTrack2(ThrownWeapon_C_Key_trk_Expire));
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(spear), 0);
}

TEST_F(Thrown, WhoInReachEndsTheFlightAndWhoGetsAHit) {
    AddCharacter("Thrower", {0.0f, 0.0f, 2.5f});
    AddCharacter("Other", {0.0f, 0.0f, 2.5f});
    const struct {
        const char* name;
        bool other_in_reach;
        int32_t other_zone_value;
        int32_t flags;
        bool ends, hit;
    } cases[] = {
        {"only the thrower", false, 1, 0, false, false},
        {"another character", true, 1, 0, true, true},
        {"zone value 4", true, 4, 0, false, false},
        {"zone value 8", true, 8, 0, false, false},
        {"stop at the first, the thrower", false, 1, ThrownWeapon_C_StopAtCharacter, true, false},
        {"stop at the first, another", true, 1, ThrownWeapon_C_StopAtCharacter, true, false},
    };
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}));
    OBJ_tdst_GameObject* thrower = Object("Thrower");
    OBJ_tdst_GameObject* other = Object("Other");
    // One spear serves all the rows, and both characters stand in the same spot when the other is
    // in reach. Without the stop flag the thrower and zone values 4 and 8 are passed over; with it
    // the first character ends the flight, even the thrower, and no hit is sent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MATH_tdst_Vector here{0.0f, 0.0f, 2.5f}, away{10.0f, 10.0f, 2.5f};
        AI_EvalFunc_OBJPosSet_C(other, c.other_in_reach ? &here : &away);
        AI_EvalFunc_COLZDEValueSet_C(other, 2, c.other_zone_value);
        SetObject(spear, "mo_Thrower", thrower);
        SetInt(spear, "mi_ThrowFlags", c.flags);
        SetFloat(spear, "mf_Travelled", 0.0f);
        SetVector(spear, "mv_LastPosition", PositionOf(spear));
        SetInt(spear, "mi_FlightMode", ThrownWeapon_C_Jump);
        // A row that ends the flight leaves the zones off and a track behind, so both are put back
        // here. With track 2 empty, the impact track found there afterwards must come from this
        // run.
        AI_EvalFunc_COLZDEActiveSet_C(spear, 0xFFFF, 0);
        SetTrack2(nullptr);
        ASSERT_EQ(RunAs(spear, ThrownWeapon_trk_Flight, 2), AI_C_CodeCompiledEnd);
        EXPECT_EQ(OnTrack2(ThrownWeapon_C_Key_trk_ImpactMark), c.ends);
        EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(spear) == 0, c.ends);
        EXPECT_TRUE(Got(thrower).empty());
        // Reading the box also empties it, so a hit from one row is not counted in the next.
        EXPECT_EQ(Got(other).size(), c.hit ? 1u : 0u);
    }
}

TEST_F(Thrown, AStraightThrowFallsAfterItsRangeAndSticksWhereItMeetsTheGround) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 10.0f, 2.0f}, {"mb_ImpactMark 1", "mk_ImpactSound 0x51", "mi_SoundFamily 3",
                                                        "mk_ImpactSound2 0x52"}));
    // Speed 8, gravity 10 after 4 units.
    Throw(500, nullptr, {8.0f, 10.0f, 4.0f});
    ASSERT_NO_FATAL_FAILURE(UntilFlying());
    MATH_tdst_Vector g{};
    AI_EvalFunc_DYNGravityGet_C(spear, &g);
    EXPECT_EQ(g.z, 0.0f) << "no gravity at first";
    while (GetFloat(spear, "mf_Travelled") < 3.5f) RunFrames(1);
    EXPECT_NEAR(PositionOf(spear).z, 2.0f, 1e-3f) << "straight while within its range";
    int frames = 0;
    // An impact time of 0 means that nothing has been struck yet. The fall from 2 units at gravity
    // 10 takes about 0.63 s, so 240 frames leave ample time.
    while (GetFloat(spear, "mf_ImpactTime") == 0.0f && frames < 240) {
        RunFrames(1);
        ++frames;
    }
    ASSERT_GT(GetFloat(spear, "mf_ImpactTime"), 0.0f);
    AI_EvalFunc_DYNGravityGet_C(spear, &g);
    EXPECT_FLOAT_EQ(g.z, -10.0f);
    const MATH_tdst_Vector at = PositionOf(spear);
    EXPECT_LT(at.z, 0.5f) << "down on the ground";
    EXPECT_LT(at.y, 6.0f);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(spear), 0);
    EXPECT_TRUE(OnTrack2(ThrownWeapon_C_Key_trk_Expire));
    // The first sound goes out with family 2, though the spear's own family is 3; the second uses
    // that family. The order is part of the check.
    EXPECT_EQ(Sounds(), (std::vector<Sound>{{spear, 2, 0x51}, {spear, 3, 0x52}}));
    const auto marks = enemydecide::VisualEntriesOf(Object(ThrownWeapon_C_Obj_DefaultMark));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_LT(Dist(marks[0].at, at), 0.6f);
}

TEST_F(Thrown, OnlyStraightJumpAndTheTwoSenderModelsCurvedThrowsAreRemovedFifteenSecondsAfterImpact) {
    AddCharacter("Brain", {10.0f, 10.0f, 0.0f}, true);
    AddCharacter("Plain", {-10.0f, 10.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}));
    const MATH_tdst_Vector far{0.0f, -15.0f, 3.0f};
    const struct {
        const char* name;
        int32_t id;
        const char* sender;
        int32_t later;
    } cases[] = {
        {"straight", 500, "Plain", 1},
        {"jump", 501, "Plain", 1},
        {"curve of an enemy", 502, "Brain", 1},
        {"curve of another", 502, "Plain", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The opposite value is written first, so the message track has to set the variable for
        // both outcomes; a value left over from the row before cannot pass.
        SetInt(spear, "mb_DestroyLater", 1 - c.later);
        Throw(c.id, Object(c.sender), {1.0f, 1.0f, 1.0f}, far, 10.0f, 1.0f);
        ASSERT_EQ(RunAs(spear, ThrownWeapon_trk_Messages, 0), AI_C_CodeCompiledEnd);
        EXPECT_EQ(GetInt(spear, "mb_DestroyLater"), c.later);
        EXPECT_EQ(GetObject(spear, "mo_Thrower"), Object(c.sender));
    }
    // After its impact it waits for removal: one to be kept stays, one to be
    // removed goes 15 s after the impact, not before (an object of the
    // world's data is switched off and hidden for good).
    const auto removed = [&] {
        // Both flags have to be set, so an object that is only hidden or only switched off does
        // not count as removed.
        return (spear->ul_StatusFlags & (OBJ_C_StatusFlag_Deactivated | OBJ_C_StatusFlag_Hidden)) ==
               (OBJ_C_StatusFlag_Deactivated | OBJ_C_StatusFlag_Hidden);
    };
    SetTrack2(Function(ThrownWeapon_C_Key_trk_Expire));
    SetInt(spear, "mb_DestroyLater", 0);
    SetFloat(spear, "mf_ImpactTime", Now());
    // At 60 frames a second this is 905 frames, just past 15 s. The second round checks both sides
    // of the limit: 898 frames are about 14.97 s and the spear is still there, and 4 more make
    // 902, about 15.03 s.
    RunFrames(60 * 15 + 5);
    ASSERT_FALSE(removed()) << "one to be kept stays";
    SetInt(spear, "mb_DestroyLater", 1);
    SetFloat(spear, "mf_ImpactTime", Now());
    RunFrames(60 * 15 - 2);
    ASSERT_FALSE(removed());
    RunFrames(4);
    EXPECT_TRUE(removed());
}

TEST_F(Thrown, ACurvedThrowAtATargetStraightToTheSideFliesStraight) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}, {"mf_ThrowSpeed 3"}));
    // The spear looks along -y; the target lies along +x: no distance ahead.
    Throw(502, nullptr, {0.0f, 6.0f, 0.0f}, {4.0f, 0.0f, 3.0f}, 0.0f, 1.0f, ThrownWeapon_C_NoSpread);
    ASSERT_NO_FATAL_FAILURE(UntilFlying());
    // The message asks for a curve, but the distance is measured along the sight, and a target at
    // a right angle to it gives 0. The flight changes to straight and uses mf_ThrowSpeed, 3,
    // instead of the message's 6.
    EXPECT_EQ(GetInt(spear, "mi_FlightMode"), ThrownWeapon_C_Straight);
    EXPECT_NEAR(GetFloat(spear, "mf_FlightDistance"), 0.0f, 1e-4f);
    const MATH_tdst_Vector from = PositionOf(spear);
    RunFrames(60);
    const MATH_tdst_Vector to = PositionOf(spear);
    // A curve lasts distance over speed, which would be no time at all here. A division by that
    // would show up as a position that is not finite, so this is checked before the differences.
    ASSERT_TRUE(std::isfinite(to.x) && std::isfinite(to.y) && std::isfinite(to.z));
    EXPECT_NEAR(to.y - from.y, -3.0f, 0.1f) << "along its sight at the straight speed";
    EXPECT_NEAR(to.x, from.x, 1e-3f);
    EXPECT_TRUE(OnTrack2(ThrownWeapon_C_Key_trk_Flight));
}

TEST_F(Thrown, TheVisibilityFollowsTheFlight) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}));
    // The row of on, off and on again shows that the track undoes its own work in both directions.
    // It looks only at whether the flight is on track 2, and sets the hidden bit 0x200000 and the
    // zones to match.
    for (bool flying : {true, false, true}) {
        SetTrack2(flying ? Function(ThrownWeapon_C_Key_trk_Flight) : nullptr);
        ASSERT_EQ(RunAs(spear, ThrownWeapon_trk_SyncVisibility, 3), AI_C_CodeCompiledEnd);
        EXPECT_EQ((spear->ul_StatusFlags & 0x200000u) == 0, flying);
        EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(spear) != 0, flying);
    }
}

TEST_F(Thrown, TheThrowerAsksForRestAndStopsTheFlight) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}));
    OBJ_tdst_GameObject* plain = ground;
    const struct {
        OBJ_tdst_GameObject* object;
        float impact;
        int32_t idle;
    } cases[] = {{spear, 0.0f, 0}, {spear, 2.5f, 1}, {plain, 0.0f, 0}};
    for (const auto& c : cases) {
        if (c.object == spear) SetFloat(spear, "mf_ImpactTime", c.impact);
        // The start value -1 is neither answer, so a call that leaves the result alone fails. Idle
        // means an impact time other than 0; the ground, which is not a thrown weapon, gives 0.
        int32_t idle = -1;
        Projectile_fn_bIsIdle(c.object, &idle);
        EXPECT_EQ(idle, c.idle) << c.impact;
    }
    // The stop: the impact and the distance cleared, detached, zones off,
    // track 2 empty.
    AI_EvalFunc_OBJFatherSet_C(spear, Object(ThrownWeapon_C_Obj_DefaultMark));
    // The spear has to be attached first, or the check for no father after the stop would prove
    // nothing.
    ASSERT_NE(AI_EvalFunc_OBJFatherGetFast_C(spear), nullptr);
    SetFloat(spear, "mf_ImpactTime", 4.0f);
    SetFloat(spear, "mf_Travelled", 6.0f);
    AI_EvalFunc_COLZDEActiveSet_C(spear, 0xFFFF, 0);
    SetTrack2(Function(ThrownWeapon_C_Key_trk_Flight));
    Projectile_fn_Stop(spear);
    EXPECT_EQ(GetFloat(spear, "mf_ImpactTime"), 0.0f);
    EXPECT_EQ(GetFloat(spear, "mf_Travelled"), 0.0f);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(spear), nullptr);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(spear), 0);
    EXPECT_EQ(InstanceOf(spear)->apst_Tracks[2], nullptr);
    int32_t idle = 1;
    Projectile_fn_bIsIdle(spear, &idle);
    EXPECT_EQ(idle, 0) << "ready to be thrown again";
}

// ------------------------------------------------------------------ missile start and impact
class MissileTracks : public Thrown {
protected:
    // Bones 0-2 as objects of the missile's skeleton.
    std::string Skeleton(int bones) {
        // The skeleton takes consecutive keys: group, member list, bone table, then one for each
        // bone object. Bone 0 is therefore at +3 and bone 2 at +5.
        const uint32_t group = kSkeleton, list = kSkeleton + 1, table = kSkeleton + 2, bone = kSkeleton + 3;
        std::string text = "[group " + Hex(group) + "]\nlist = " + Hex(list) + "\nword = 0\n";
        for (int b = 0; b < bones; ++b) text += "member = " + Hex(bone + uint32_t(b)) + "\n";
        text += "\n[bonetable " + Hex(table) + "]\n";
        for (int b = 0; b < bones; ++b) text += "bone = " + std::to_string(b) + " " + std::to_string(b) + " 253\n";
        for (int b = 0; b < bones; ++b)
            text += "\n[object " + Hex(bone + uint32_t(b)) + "]\nworld = 0x0B100003\nname = \"Bone" +
                    std::to_string(b) + "\"\nidentity = BaseObject ExtendedObject HasInitialMatrix\n"
                    "position = 0 " + std::to_string(b) + " 1\n";
        // The tests call this as an argument of Build, so the manifest is extended before Build
        // starts loading. The returned lines go into the spear's fields and tie it to the group
        // and the table.
        AddManifest(text);
        return "skeleton = " + Hex(group) + "\nbones = " + Hex(table) + "\n";
    }
    // Runs the impact track once on a spear at (2, 3, 4) looking along -y,
    // its mark holder its own particle object or none.
    void Impact(bool own) {
        ASSERT_NO_FATAL_FAILURE(Build({2.0f, 3.0f, 4.0f}, {"mk_ImpactSound 0x61", "mk_ImpactSound2 0x62",
                                                            "mi_SoundFamily 1"}));
        OBJ_tdst_GameObject* holder = Object(kMarkKey + 2);
        OBJ_tdst_GameObject* fallback = Object(ThrownWeapon_C_Obj_DefaultMark);
        if (own) SetObject(spear, "mo_MarkHolder", holder);
        SetTrack2(Function(ThrownWeapon_C_Key_trk_Impact));
        // One frame is enough for the whole impact: it leaves the mark, plays both sounds, stamps
        // the time and puts the wait for removal on track 2.
        RunFrames(1);
        const auto marks = enemydecide::VisualEntriesOf(own ? holder : fallback);
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_TRUE(enemydecide::VisualEntriesOf(own ? fallback : holder).empty());
        EXPECT_LT(Dist(marks[0].at, {2.0f, 3.0f, 4.0f}), 1e-3f) << "at the centre of its zone 0";
        // Axes X, -sight, Z: the spear looks along -y.
        EXPECT_NEAR(Dist(marks[0].second, {0.0f, 1.0f, 0.0f}), 0.0f, 1e-4f);
        EXPECT_EQ(Sounds(), (std::vector<Sound>{{spear, 2, 0x61}, {spear, 1, 0x62}}));
        EXPECT_NEAR(GetFloat(spear, "mf_ImpactTime"), Now(), 1.0f / 60.0f);
        EXPECT_TRUE(OnTrack2(ThrownWeapon_C_Key_trk_Expire));
    }
};

TEST_F(MissileTracks, TheStartKeepsTheDrawFlagsWithoutABoneObjectOne) {
    constexpr uint32_t kDraw = 0x8000000u | 0x10000000u;
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}));
    ASSERT_EQ(AI_EvalFunc_ANIBoneObjectGet_C(spear, 1), nullptr);
    // The flags are switched on first, so finding them afterwards shows that the start left them
    // alone. The start still runs to its end, as zone 3 must get the value 16.
    AI_EvalFunc_OBJStatusFlagsSet_C(spear, kDraw, 0);
    ASSERT_EQ(RunAs(spear, ThrownWeapon_trk_Start, 1), AI_C_CodeCompiledEnd);
    EXPECT_EQ(spear->ul_StatusFlags & kDraw, kDraw);
    EXPECT_EQ(AI_EvalFunc_COLZDEValueGet_C(spear, 3), 16);
}

TEST_F(MissileTracks, TheStartClearsTheDrawFlagsOfBoneObjectOneAndItself) {
    constexpr uint32_t kDraw = 0x8000000u | 0x10000000u;
    actions_ = 1;
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}, {}, Skeleton(3)));
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(spear, 1);
    ASSERT_NE(bone, nullptr);
    OBJ_tdst_GameObject* other = AI_EvalFunc_ANIBoneObjectGet_C(spear, 2);
    ASSERT_NE(other, nullptr);
    for (OBJ_tdst_GameObject* o : {spear, bone, other}) AI_EvalFunc_OBJStatusFlagsSet_C(o, kDraw, 0);
    ASSERT_EQ(RunAs(spear, ThrownWeapon_trk_Start, 1), AI_C_CodeCompiledEnd);
    EXPECT_EQ(spear->ul_StatusFlags & kDraw, 0u);
    EXPECT_EQ(bone->ul_StatusFlags & kDraw, 0u);
    EXPECT_EQ(other->ul_StatusFlags & kDraw, kDraw) << "only bone object 1";
}

TEST_F(MissileTracks, TheImpactWithoutAHolderMarksTheDefaultObjectAndPlaysBothSounds) {
    ASSERT_NO_FATAL_FAILURE(Impact(false));
}

TEST_F(MissileTracks, TheImpactMarksItsOwnHolder) { ASSERT_NO_FATAL_FAILURE(Impact(true)); }

TEST_F(MissileTracks, TheBonesShownAreTheNamedOnesElseItselfAndTheResetHidesThem) {
    actions_ = 1;
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 3.0f}, {}, Skeleton(3)));
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(spear, 2);
    ASSERT_NE(bone, nullptr);
    const auto hidden = [](OBJ_tdst_GameObject* o) { return (o->ul_StatusFlags & 0x200000u) != 0; };
    // The bone starts out shown, so that the first two rows, which name no bone, can prove that it
    // is not touched.
    AI_EvalFunc_OBJStatusFlagsSet_C(bone, 0, 0x200000u);
    const struct {
        int32_t named;  // the bone number in the second slot, 0 for none
        int32_t show;
        bool spear_hidden, bone_hidden;
    } cases[] = {{0, 0, true, false}, {0, 1, false, false}, {2, 0, false, true}, {2, 1, false, false}};
    // The state carries over from row to row. With no bone named the spear itself is hidden and
    // shown; the second row leaves it shown, and the third must hide only bone 2. The last row
    // leaves the bone shown and still named, which the reset below depends on.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.named) + " " + std::to_string(c.show));
        SetInt(spear, "mai_ShowBones", c.named, 1);
        ThrownWeapon_fn_ShowBones(spear, c.show);
        EXPECT_EQ(hidden(spear), c.spear_hidden);
        EXPECT_EQ(hidden(bone), c.bone_hidden);
    }
    // The reset: not struck, nothing travelled, detached, bones hidden,
    // zones off, track 2 empty; its thrower is still known.
    SetObject(spear, "mo_Thrower", ground);
    SetFloat(spear, "mf_ImpactTime", 2.0f);
    SetFloat(spear, "mf_Travelled", 3.0f);
    AI_EvalFunc_COLZDEActiveSet_C(spear, 0xFFFF, 0);
    SetTrack2(Function(ThrownWeapon_C_Key_trk_Flight));
    int32_t fresh = 1;
    ThrownWeapon_fn_bNotImpacted(spear, &fresh);
    EXPECT_EQ(fresh, 0);
    ThrownWeapon_fn_Reset(spear);
    ThrownWeapon_fn_bNotImpacted(spear, &fresh);
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(GetFloat(spear, "mf_Travelled"), 0.0f);
    // Slot 1 still names bone 2 from the last row, so the reset hides the bone and not the spear.
    EXPECT_TRUE(hidden(bone));
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(spear), 0);
    EXPECT_EQ(InstanceOf(spear)->apst_Tracks[2], nullptr);
    OBJ_tdst_GameObject* thrower = nullptr;
    ThrownWeapon_fn_oGetThrower(spear, &thrower);
    EXPECT_EQ(thrower, ground);
}

}  // namespace
