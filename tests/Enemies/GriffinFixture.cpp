/*
 * Writes a small world as manifest text, loads it, and gives the griffin tests pointers and
 * helpers to act on it. The text builders return linked sections that refer to one another by key,
 * so a key must be computed the same way where it is defined and where it is used. Build gathers
 * these sections with the model objects, loads them once, resolves the pointers and wires the
 * references. The helpers that work on the griffin need those pointers, so a test calls Build
 * first.
 */
#include "GriffinFixture.h"

#include <cstdio>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/DrellGriffin.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace griffintest {

namespace {

// The four key ranges must stay apart. Weapons take two keys per weapon, so twelve of them fill
// 0x0B1D3100 to 0x0B1D3117, well below the body range that starts at 0x0B1D3200.
constexpr uint32_t kWeaponZones = 0x0B1D3100u;  // per weapon: zonedef at + 2i, set at + 2i + 1
constexpr uint32_t kBodyZones = 0x0B1D3200u;    // per body: zonedef at + 2i, set at + 2i + 1
constexpr uint32_t kSkeleton = 0x0B1D3400u;     // group, list, bone table, then the bones
constexpr uint32_t kKit = 0x0B1D3500u;         // the kit, its actions and track lists after it
// Two more than the five hits an action may give and the five contacts a weapon looks at, so tests
// can go past both limits.
constexpr int kTargets = 7;

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

// A box zone 2 that weapons can touch, as characters carry.
std::string BodyZones(uint32_t key) {
    // The two small spheres fill indexes 0 and 1, which makes the tested box zone 2, the index
    // Hittable writes to. The box reaches from the object's origin up to 1.7, so a point 0.5 above
    // the origin lies inside it.
    return "[zonedef " + Hex(key) +
           "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = box -0.3 -0.3 0 0.3 0.3 1.7 tested\n\n"
           "[zoneset " + Hex(key + 1) + "]\ndefinition = " + Hex(key) + "\n";
}

// The twelve bones, bone i carrying weapon i, at (10 + i, -10, 1).
std::string Skeleton() {
    // The order of the member lines matters: Build fetches bone i from the group by index i and
    // expects it to be the bone of weapon i. With twelve weapons the bones use keys kSkeleton + 3
    // to kSkeleton + 14.
    const uint32_t group = kSkeleton, list = kSkeleton + 1, table = kSkeleton + 2, bone = kSkeleton + 3;
    std::string text = "[group " + Hex(group) + "]\nlist = " + Hex(list) + "\nword = 0\n";
    for (int b = 0; b < DrellGriffin_C_Weapons; ++b) text += "member = " + Hex(bone + uint32_t(b)) + "\n";
    text += "\n[bonetable " + Hex(table) + "]\n";
    for (int b = 0; b < DrellGriffin_C_Weapons; ++b)
        text += "bone = " + std::to_string(b) + " " + std::to_string(DrellGriffin_gai_WeaponBoneIds[b]) + " 253\n";
    for (int b = 0; b < DrellGriffin_C_Weapons; ++b)
        text += "\n[object " + Hex(bone + uint32_t(b)) + "]\nworld = 0x0B100003\nname = \"GriffinBone" +
                std::to_string(b) + "\"\nidentity = BaseObject ExtendedObject HasInitialMatrix\n"
                "status = HiddenAtLoad\nposition = " + std::to_string(10 + b) + " -10 1\n";
    return text;
}

// Each weapon its own zone set (a set is owned by one object).
std::string Weapons() {
    std::string text;
    for (int i = 0; i < DrellGriffin_C_Weapons; ++i) {
        // Weapon 3 gets definition 0x0B1D3106 and set 0x0B1D3107. Three small spheres come before
        // the tested one so that it is zone 3, which the tests switch and read as bit 8 (1 << 3).
        const uint32_t zones = kWeaponZones + 2u * uint32_t(i);
        text += "[zonedef " + Hex(zones) +
                "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\n"
                "zone = sphere 0 0 0 0.5 tested\n\n[zoneset " + Hex(zones + 1) + "]\ndefinition = " + Hex(zones) +
                "\n\n[object " + Hex(DrellGriffin_gaul_WeaponKeys[i]) + "]\nworld = 0x0B100003\nname = \"Weapon" +
                std::to_string(i) + "\"\nidentity = BaseObject ExtendedObject ZDE\nposition = " +
                std::to_string(-15 + 2 * i) + " -18 0\nzones = " + Hex(zones + 1) +
                "\nbox = -0.5 -0.5 -0.5 0.5 0.5 0.5\n\n";
    }
    return text;
}

// The griffin's 25 actions, each item one second long: the rest action 2
// plays three channels (the head turns by the weights of 1 and 2); actions
// 6 and 19 start with an item of flag 1 (they may not be left before their
// animation ends); action 7 has a second item, whose value describes its
// hit; the others are one looping item.
std::string Actions() {
    const uint32_t plain = kKit + 1, rest = kKit + 2, held = kKit + 3, two = kKit + 4;
    const uint32_t track = kKit + 5, channels[3] = {kKit + 6, kKit + 7, kKit + 8};
    std::string text = "[actionkit " + Hex(kKit) + "]\n";
    for (int a = 0; a < 25; ++a) {
        // Action 2 gets the three channels, 6 and 19 the held form, 7 the form with two items, and
        // the remaining slots share one plain action.
        const uint32_t action = a == 2 ? rest : a == 6 || a == 19 ? held : a == 7 ? two : plain;
        text += "slot = " + std::to_string(a) + " " + Hex(action) + "\n";
    }
    text += "\n[action " + Hex(plain) + "]\nloop = 0\nitem = " + Hex(track) + "\n";
    text += "\n[action " + Hex(rest) + "]\nloop = 0\nitem = " + Hex(channels[0]) + " " + Hex(channels[1]) + " " +
            Hex(channels[2]) + "\n";
    text += "\n[action " + Hex(held) + "]\nloop = 1\nitem = " + Hex(track) + "\nflags = 1\nitem = " + Hex(track) +
            "\nflags = 0\n";
    text += "\n[action " + Hex(two) + "]\nloop = 1\nitem = " + Hex(track) + "\nitem = " + Hex(track) + "\n";
    // Sixty frames make the one second, at the sixty frames per second the wind tests count with.
    for (uint32_t t : {track, channels[0], channels[1], channels[2]})
        text += "\n[tracklist " + Hex(t) + "]\ntrack = running loop\nwait = 60\n";
    return text;
}

}  // namespace

const std::vector<uint32_t>& GriffinKeys() {
    // Built on the first call and kept, so the returned reference stays valid. Build gives the
    // griffin these functions and TrackKey searches the same list, so a key left out here is
    // missing from both.
    static const std::vector<uint32_t> keys = {
        DrellGriffin_C_Key_trk_Init,     DrellGriffin_C_Key_trk_Watch16,    DrellGriffin_C_Key_trk_AttackStep,
        DrellGriffin_C_Key_trk_Register, DrellGriffin_C_Key_trk_WindAttack, DrellGriffin_C_Key_trk_Watch15,
    };
    return keys;
}

// The order is fixed: sections and objects are described before Load, pointers are looked up after
// it, and references are set before the set-up track runs. The tests' own variable values go into
// the griffin's description, so they are there from loading on.
void GriffinTest::Build(std::vector<std::string> values, bool init) {
    AddManifest(Weapons());
    AddManifest(Skeleton());
    // Bodies: the hero 0, the griffin 1, the targets 2..8.
    for (uint32_t i = 0; i < 2 + kTargets; ++i) AddManifest(BodyZones(kBodyZones + 2 * i));
    AddRegistry();
    scriptmodel::ModelObject d;
    d.name = "Director";
    d.layout = "ActorDirector";
    d.key = ActorDirector_C_ObjectKey;
    d.position = {0.0f, -17.0f, 0.0f};
    Add(d);
    scriptmodel::ModelObject g;
    g.name = "Global";
    g.layout = "Global";
    g.key = Global_C_ObjectKey;
    g.position = {2.0f, -17.0f, 0.0f};
    Add(g);
    AddPlain("Creature", {4.0f, -17.0f, 0.0f}, DrellGriffin_C_Obj_Registered);
    AddPlain("Anchor", {12.0f, 6.0f, 2.0f});
    AddPlain("Anchor2", {-4.0f, 9.0f, 3.0f});
    scriptmodel::ModelObject h;
    h.name = "Hero";
    h.layout = "Tarvo";
    h.key = Tarvo_C_Obj_Hero;
    h.position = {-15.0f, 15.0f, 0.0f};
    h.fields = "identity+ = ZDE\nzones = " + Hex(kBodyZones + 1) + "\n";
    Add(h);
    for (int i = 0; i < kTargets; ++i) {
        scriptmodel::ModelObject t;
        t.name = "T" + std::to_string(i);
        t.layout = "OtherBrain";
        t.position = {-15.0f + 3.0f * float(i), 18.0f, 0.0f};
        // Targets are bodies 2 to 8, and a body's set key is the odd one of its pair: target 0
        // uses kBodyZones + 5, target 6 kBodyZones + 17.
        t.fields = "identity+ = ZDE\nzones = " + Hex(kBodyZones + 2 * uint32_t(2 + i) + 1) + "\n";
        Add(t);
    }
    scriptmodel::ModelObject p;
    p.name = "Partner";
    p.layout = "GriffinPartner";
    p.position = {6.0f, -17.0f, 0.0f};
    p.functions = {GriffinPartner_C_Key_trk_BindGriffin};
    Add(p);
    scriptmodel::ModelObject gr;
    gr.name = "Griffin";
    gr.layout = "DrellGriffin";
    gr.functions = GriffinKeys();
    AddManifest(Actions());
    gr.values = std::move(values);
    gr.body = true;
    // The griffin is body 1, so its set is 2 * 1 + 1 = 3 above the base.
    gr.zones = kBodyZones + 3;
    gr.fields = "identity+ = ZDE Anims BlendedAnims\nbox = -0.5 -0.5 0 0.5 0.5 1\nactions = " + Hex(kKit) +
                "\nskeleton = " + Hex(kSkeleton) + "\nbones = " + Hex(kSkeleton + 2) + "\n";
    Add(gr);
    // A fatal assertion leaves just the function it stands in, so Build checks for one here before
    // it looks up objects, and callers wrap Build in the same way.
    ASSERT_NO_FATAL_FAILURE(Load());
    griffin = Object("Griffin");
    hero = Object(Tarvo_C_Obj_Hero);
    partner = Object("Partner");
    anchor = Object("Anchor");
    anchor2 = Object("Anchor2");
    global = Object(Global_C_ObjectKey);
    director = Object(ActorDirector_C_ObjectKey);
    registry = Object(Actor_Manager_C_ObjectKey);
    creature = Object(DrellGriffin_C_Obj_Registered);
    for (OBJ_tdst_GameObject* o : {griffin, hero, partner, anchor, anchor2, global, director, registry, creature})
        ASSERT_NE(o, nullptr);
    // The lists start empty so that index i stays weapon i, bone i or target i even if Build is
    // called again on the same fixture.
    weapons.clear();
    bones.clear();
    targets.clear();
    for (int i = 0; i < DrellGriffin_C_Weapons; ++i) {
        weapons.push_back(Object(DrellGriffin_gaul_WeaponKeys[i]));
        ASSERT_NE(weapons.back(), nullptr);
        // The griffin's own copy of the skeleton: bone i of its group.
        const ANI_tdst_Data* anim = OBJ_pst_GetAnimData(griffin);
        ASSERT_TRUE(anim && anim->pst_Group);
        bones.push_back(GRP_GetObjectByIndex(anim->pst_Group, uint32_t(i)));
        ASSERT_NE(bones.back(), nullptr);
    }
    for (int i = 0; i < kTargets; ++i) {
        targets.push_back(Object("T" + std::to_string(i)));
        ASSERT_NE(targets.back(), nullptr);
        // Hits arrive as messages, and the tests count them by reading these boxes through
        // Received.
        AI_EvalFunc_MSGBoxEnable_C(targets.back());
    }
    AI_EvalFunc_MSGBoxEnable_C(hero);
    AI_EvalFunc_AIMainActorSet_C(hero, 0);
    SetObject(partner, "mk_Griffin", griffin);
    // The partner holds a different anchor from the griffin's own, so a test can tell whether the
    // partner's anchor was handed over.
    SetObject(partner, "mo_Anchor", anchor2);
    SetObject(griffin, "mo_Anchor", anchor);
    if (init) {
        ASSERT_EQ(RunAs(griffin, DrellGriffin_trk_Init, 1), AI_C_CodeCompiledEnd);
    }
    // The reports of loading, set-up and this frame are dropped, so what a test finds in Reports()
    // comes from its own steps.
    RunFrames(1);
    Reports().clear();
}

// Overwrites the custom bits as a whole rather than adding bit 1, and stores the user word on zone
// 2, the body box.
void GriffinTest::Hittable(OBJ_tdst_GameObject* o, int32_t word) {
    o->uc_CustomBits = 1;
    AI_EvalFunc_COLZDEValueSet_C(o, 2, word);
}

AI_Function* GriffinTest::Function(uint32_t key) {
    return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
}

uint32_t GriffinTest::TrackKey(int track) const {
    // Functions are compared by pointer: the one on the track is matched against what each griffin
    // key resolves to. An empty track gives 0 before the search starts.
    const AI_Function* f = InstanceOf(griffin)->apst_Tracks[track];
    if (!f) return 0;
    for (uint32_t key : GriffinKeys())
        if (Function(key) == f) return key;
    return 1;
}

void GriffinTest::SetTrack(int track, uint32_t key) {
    // The track calls below name no object; they act on the one this context sets, so it must live
    // until the end of the function.
    AI_ProcedureContext context(griffin);
    if (key) {
        AI_EvalFunc_AITrackSet_C(track, Function(key));
    } else {
        AI_EvalFunc_AITrackClear_C(track);
    }
}

int32_t GriffinTest::Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(griffin); }

void GriffinTest::Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector at) { AI_EvalFunc_OBJPosSet_C(o, &at); }

MATH_tdst_Vector GriffinTest::PositionOf(OBJ_tdst_GameObject* o) const {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

MATH_tdst_Vector GriffinTest::SightOf(OBJ_tdst_GameObject* o) const {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}

std::vector<AI_Message> GriffinTest::Received(OBJ_tdst_GameObject* o) {
    std::vector<AI_Message> got;
    AI_Message m{};
    while (AI_TakeNewestMessage(o, &m)) got.insert(got.begin(), m);
    return got;
}

}  // namespace griffintest
