/*
 * Builds the small world that the bird tests share and gives them shortcuts to drive and inspect
 * it. Build describes zones, waypoints and objects as manifest text, loads them, looks up the
 * object pointers and runs one frame, so the other helpers are usable only after it. A second bird
 * has to be requested before Build. The helpers that read or change track functions identify them
 * by key, and those with an optional object act on the first bird when none is given.
 */
#include "DrellBirdFixture.h"

#include <cstdio>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace birdtest {

namespace {

constexpr uint32_t kHeroKey = 0xcc000431u;
constexpr uint32_t kDirectorKey = 0x08002717u;
// Definitions and sets alternate from each base: the first bird uses 0x0B1D2100 and 0x0B1D2101,
// the second 0x0B1D2102 and 0x0B1D2103. The bodies follow the same pattern from their own base,
// hero first, then target. The ranges must not overlap, because a key names a single definition or
// set.
constexpr uint32_t kBirdZones = 0x0B1D2100u;  // zonedef, set at + 1
constexpr uint32_t kBodyZones = 0x0B1D2110u;  // zonedefs at +0, +2, sets at + 1

// The text is always ten characters, 0x and eight digits, so it fits the buffer with its end mark.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

}  // namespace

// The list has two uses: Build gives it to the bird as its functions, and TrackKey searches it to
// name what a track runs. A track key left out here would be reported by TrackKey as foreign.
const std::vector<uint32_t>& BirdKeys() {
    static const std::vector<uint32_t> keys = {
        DrellBird_C_Key_trk_Init,         DrellBird_C_Key_trk_Register,     DrellBird_C_Key_trk_Unregister,
        DrellBird_C_Key_trk_Patrol,       DrellBird_C_Key_trk_PerchIdle,    DrellBird_C_Key_trk_Frame,
        DrellBird_C_Key_trk_Fall,         DrellBird_C_Key_trk_Dying,        DrellBird_C_Key_trk_Messages,
        DrellBird_C_Key_trk_Chase,        DrellBird_C_Key_trk_Charge,       DrellBird_C_Key_trk_Approach,
        DrellBird_C_Key_trk_Destroy,      DrellBird_C_Key_trk_PerchWait,    DrellBird_C_Key_trk_Nothing,
        DrellBird_C_Key_trk_Strike,       DrellBird_C_Key_trk_FacePlayer,   DrellBird_C_Key_trk_HurtEnd,
        DrellBird_C_Key_trk_Recover,      DrellBird_C_Key_trk_Stunned,      DrellBird_C_Key_trk_DieAtAnimEnd,
        DrellBird_C_Key_trk_RecoverAtAnimEnd, DrellBird_C_Key_trk_Repulsed, DrellBird_C_Key_trk_DieAtAnimEnd2,
        DrellBird_C_Key_trk_AttackEnd,    DrellBird_C_Key_trk_Fading,       DrellBird_C_Key_trk_LeaveRemains,
        DrellBird_C_Key_trk_CloseAttack,  DrellBird_C_Key_trk_FollowPlayer, DrellBird_C_Key_trk_PerchLook,
        DrellBird_C_Key_trk_PerchNudge,   DrellBird_C_Key_trk_PerchRepeat,  DrellBird_C_Key_trk_PerchTurn,
    };
    return keys;
}

// The zones are numbered by their order in the text: two tiny spheres as 0 and 1, the body box as
// 2 and the weapon sphere as 3. The masks in the tests depend on that order. A failed ASSERT
// leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void BirdTest::Build(MATH_tdst_Vector bird_at, std::vector<std::string> values, MATH_tdst_Vector hero_at) {
    // Each bird its own zone set.
    for (uint32_t key : {kBirdZones, kBirdZones + 2u})
        AddManifest("[zonedef " + Hex(key) +
                    "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = box -0.5 -0.5 0 0.5 0.5 1 tested\n"
                    "zone = sphere 0 -0.5 0 1.5 tested\n\n[zoneset " + Hex(key + 1) + "]\ndefinition = " + Hex(key) +
                    "\n");
    for (uint32_t i = 0; i < 2; ++i) {
        const uint32_t key = kBodyZones + 2u * i;
        AddManifest("[zonedef " + Hex(key) +
                    "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = box -0.3 -0.3 0 0.3 0.3 1.7 "
                    "tested\n\n[zoneset " + Hex(key + 1) + "]\ndefinition = " + Hex(key) + "\n");
    }
    SetWorldNetwork({{"W0", {8.0f, 8.0f, 0.0f}, {"W1"}}, {"W1", {-8.0f, 8.0f, 0.0f}, {"W0"}}});
    AddRegistry();
    AddPlain("Director", {0.0f, -17.0f, 0.0f}, kDirectorKey);
    scriptmodel::ModelObject vcr;
    vcr.name = "Rewind";
    vcr.layout = "VCR_Manager";
    vcr.key = VCR_Manager_C_ObjectKey;
    vcr.position = {0.0f, -15.0f, 0.0f};
    Add(vcr);
    scriptmodel::ModelObject h;
    h.name = "Hero";
    h.layout = "Tarvo";
    h.key = kHeroKey;
    h.position = hero_at;
    h.fields = "identity+ = ZDE\nzones = " + Hex(kBodyZones + 1) + "\n";
    h.values = {"mi_BehaviourState 0"};
    Add(h);
    scriptmodel::ModelObject t;
    t.name = "Target";
    t.layout = "OtherBrain";
    t.position = {0.0f, 12.0f, 0.0f};
    t.fields = "identity+ = ZDE\nzones = " + Hex(kBodyZones + 3) + "\n";
    Add(t);
    scriptmodel::ModelObject b;
    b.name = "Bird";
    b.layout = "DrellBird";
    b.position = bird_at;
    b.functions = BirdKeys();
    // The action numbers the tests set and expect go up to 37, so the bird needs at least 38
    // actions.
    b.actions = 40;
    b.values = std::move(values);
    b.body = true;
    b.zones = kBirdZones + 1;
    b.fields = "identity+ = ZDE\nbox = -0.5 -0.5 0 0.5 0.5 1\n";
    Add(b);
    if (second_) {
        // Starts as a copy of the first bird, but drops the values, which a test means for the
        // first bird only, and takes its own zone set.
        scriptmodel::ModelObject b2 = b;
        b2.name = "Bird2";
        b2.position = second_at_;
        b2.values.clear();
        b2.zones = kBirdZones + 3;
        Add(b2);
    }
    Load();
    bird = Object("Bird");
    bird2 = second_ ? Object("Bird2") : nullptr;
    hero = Object(kHeroKey);
    target = Object("Target");
    ASSERT_NE(bird, nullptr);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(target, nullptr);
    // Without an enabled message box the hero and target could not receive the weapon's hurts that
    // the tests count.
    for (OBJ_tdst_GameObject* o : {hero, target}) {
        AI_EvalFunc_MSGBoxEnable_C(o);
        o->uc_CustomBits = 1;
        AI_EvalFunc_COLZDEValueSet_C(o, 2, 1);
    }
    for (OBJ_tdst_GameObject* b : {bird, bird2}) {
        if (!b) continue;
        AI_EvalFunc_MSGBoxEnable_C(b);
        // A flying bird: no gravity until it falls.
        AI_EvalFunc_DYNFlagsSet_C(b, 0, 0x1004);
        Place(b, b == bird ? bird_at : second_at_);
    }
    RunFrames(1);
    // Reports made while loading and during the first frame are dropped, so that a test counts
    // only those it causes itself.
    Reports().clear();
}

AI_Function* BirdTest::Function(uint32_t key) {
    return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
}

// Compares resolved function pointers, since a track holds a function and not its key. The result
// is 0 for an empty track and 1 for a function outside the bird's list, so a test expecting a bird
// key fails in both cases.
uint32_t BirdTest::TrackKey(OBJ_tdst_GameObject* o, int track) const {
    const AI_Function* f = InstanceOf(o)->apst_Tracks[track];
    if (!f) return 0;
    for (uint32_t key : BirdKeys())
        if (Function(key) == f) return key;
    return 1;  // a function of no bird key
}

void BirdTest::SetTrack(OBJ_tdst_GameObject* o, int track, uint32_t key) {
    // The track calls take no object and act on the one in the current procedure context, so the
    // context has to exist before them and last until the function returns.
    AI_ProcedureContext context(o);
    if (key) {
        AI_EvalFunc_AITrackSet_C(track, Function(key));
    } else {
        AI_EvalFunc_AITrackClear_C(track);
    }
}

int32_t BirdTest::Action(OBJ_tdst_GameObject* o) const { return AI_EvalFunc_ACTCurrentActionGet_C(o ? o : bird); }
void BirdTest::SetAction(int32_t action, OBJ_tdst_GameObject* o) { AI_EvalFunc_ACTActionSet_C(o ? o : bird, action); }
void BirdTest::EndAnimation(OBJ_tdst_GameObject* o) {
    ANI_tdst_Layer* layer = ANI_Layer(OBJ_pst_GetAnimData(o ? o : bird), 0);
    ASSERT_NE(layer, nullptr);
    layer->uw_Flags |= ANI_C_LayerEnded;
}
// The bird keeps its position in a variable besides the object's own, and both must agree or its
// scripts would compute from the old place. The hero and target have no such copy to update here.
void BirdTest::Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector at) {
    AI_EvalFunc_OBJPosSet_C(o, &at);
    if (o == bird || o == bird2) SetVector(o, "mv_Position", at);
}
void BirdTest::Behaviour(int32_t state) { SetInt(hero, "mi_BehaviourState", state); }

AI_Message BirdTest::Hurt(int32_t category, int32_t power, int32_t side, float damage, int32_t param) const {
    AI_Message m{};
    m.pst_Sender = hero;
    m.i_Type = 1;
    // Category takes the low 8 bits, power the next 4 and side those above. Category 4, power 3
    // and side 1 give 4 + 768 + 4096 = 4868, or 0x1304. A power above 15 would spill into the
    // side.
    m.i_Id = category | (power << 8) | (side << 12);
    m.i_Param = param;
    m.f_Value1 = damage;
    return m;
}

int32_t BirdTest::TakeHurt(const AI_Message& m) {
    int32_t handled = -1;
    DrellBird_fn_ProcessHurtMessage(bird, &handled, &m);
    return handled;
}

float BirdTest::RewindLock() const { return GetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock"); }
bool BirdTest::Hidden(OBJ_tdst_GameObject* o) const {
    return (AI_EvalFunc_OBJStatusFlagsGet_C(o ? o : bird) & 0x200000) != 0;
}

}  // namespace birdtest
