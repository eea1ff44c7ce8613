/*
 * Describes a small world as text and model objects (a creature, a hero, two climbables and a
 * linked node network), loads it, and keeps pointers to the objects for the tests. SetUp makes the
 * posts' layout known, Build loads the world with it, and the helpers that use the stored pointers
 * must come after Build. Some helpers force a state directly, such as an ended animation or a
 * contact with the ground, while others read back the creature's track, its action and the flags
 * on nodes and links.
 */
#include "KomodoFixture.h"

#include <cstdio>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ClimbNodeManager.h"
#include "GameScripts/Enemies/DrellKomodo.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace komodotest {

namespace {

constexpr uint32_t kHeroKey = 0xcc000431u;
constexpr uint32_t kDirectorKey = 0x08002717u;
constexpr uint32_t kKomodoZones = 0x0B1D3100u;  // zonedef, set at + 1
constexpr uint32_t kHeroZones = 0x0B1D3110u;
constexpr uint32_t kColumnCob = 0x0B1D3120u;    // cob, set at + 1
// Each cob uses its own key and the next one for its set, so the ladder's key starts two above the
// column's.
constexpr uint32_t kLadderCob = 0x0B1D3122u;

// The climbables' posts: objects of no model of the game.
const AI_tdst_LayoutVar kPostVars[] = {{"mi_Unused", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kPost = {"KomodoPost", 0, 4, kPostVars};
const AI_tdst_ModelLayout* const kLayouts[] = {&kPost, &enemytest::gst_OtherBrainLayout, nullptr};

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

}  // namespace

const std::vector<uint32_t>& KomodoKeys() {
    static const std::vector<uint32_t> keys = {
        DrellKomodo_C_Key_trk_Init,    DrellKomodo_C_Key_trk_Approach, DrellKomodo_C_Key_trk_Frame,
        DrellKomodo_C_Key_trk_Messages, DrellKomodo_C_Key_trk_Attack,  DrellKomodo_C_Key_trk_Landed,
        DrellKomodo_C_Key_trk_Remains, DrellKomodo_C_Key_trk_Destroy,  DrellKomodo_C_Key_trk_Jump,
        DrellKomodo_C_Key_trk_Climb,   DrellKomodo_C_Key_trk_Nothing,  DrellKomodo_C_Key_trk_Revive,
        DrellKomodo_C_Key_trk_Die,
    };
    return keys;
}

void KomodoTest::SetUp() {
    EnemyTest::SetUp();
    // Both posts name KomodoPost as their layout, so this list has to be in place before Build
    // loads the world.
    AI_gppst_TestModelLayouts = kLayouts;
}

void KomodoTest::TearDown() { EnemyTest::TearDown(); }

// The ASSERT checks inside only leave this function when they fail, so a test that goes on to use
// the pointers has to check for a fatal failure after the call.
void KomodoTest::Build() {
    // Zones are numbered from 0 in the order listed. The two tiny spheres take numbers 0 and 1,
    // which puts the body box at 2 and the weapon sphere at 3; removing one would shift both.
    AddManifest("[zonedef " + Hex(kKomodoZones) +
                "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = box -0.5 -0.5 0 0.5 0.5 1 tested\n"
                "zone = sphere 0 0 0 1.0 tested\n\n[zoneset " + Hex(kKomodoZones + 1) + "]\ndefinition = " +
                Hex(kKomodoZones) + "\n");
    AddManifest("[zonedef " + Hex(kHeroZones) +
                "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = box -0.3 -0.3 0 0.3 0.3 1.7 "
                "tested\n\n[zoneset " + Hex(kHeroZones + 1) + "]\ndefinition = " + Hex(kHeroZones) + "\n");
    // Each link is named at both of its ends. N0 joins N1 and N1 joins N2, so the way from the
    // column's lower node to the ladder's node leads through N1.
    SetWorldNetwork({{"N0", {2.45f, 0.0f, 2.0f}, {"N1"}},
                     {"N1", {2.45f, 0.0f, 8.0f}, {"N0", "N2"}},
                     {"N2", {-3.0f, 0.0f, 5.0f}, {"N1"}}});
    AddRegistry();
    scriptmodel::ModelObject director;
    director.name = "Director";
    director.layout = "ActorDirector";
    director.key = kDirectorKey;
    director.position = {0.0f, -17.0f, 0.0f};
    Add(director);
    scriptmodel::ModelObject h;
    h.name = "Hero";
    h.layout = "Tarvo";
    h.key = kHeroKey;
    h.position = {12.0f, 12.0f, 0.0f};
    h.fields = "identity+ = ZDE\nzones = " + Hex(kHeroZones + 1) + "\n";
    h.values = {"mi_BehaviourState 0"};
    Add(h);
    scriptmodel::ModelObject c;
    c.name = "Column";
    c.layout = "KomodoPost";
    c.position = {kColumnX, 0.0f, 0.0f};
    // The line event runs up the post's own axis from z 0 to 12, and its value 0x10 is the
    // column's 16. The ladder below has 0x20, which is 32.
    c.fields = AddCob(kColumnCob, {-0.2f, -0.2f, 0.0f}, {0.2f, 0.2f, 12.0f}, {"0 0 0 0 0 12 0x10 1 0 0"});
    Add(c);
    scriptmodel::ModelObject l;
    l.name = "Ladder";
    l.layout = "KomodoPost";
    l.position = {kLadderX, 0.0f, 0.0f};
    l.fields = AddCob(kLadderCob, {-0.2f, -0.2f, 0.0f}, {0.2f, 0.2f, 10.0f}, {"0 0 0 0 0 10 0x20 -1 0 0"});
    Add(l);
    scriptmodel::ModelObject m;
    m.name = "Nodes";
    m.layout = "ClimbNodeManager";
    m.position = {0.0f, -10.0f, 0.0f};
    m.functions = {ClimbNodeManager_C_Key_trk_Init, ClimbNodeManager_C_Key_trk_UpdateNodes};
    Add(m);
    scriptmodel::ModelObject k;
    k.name = "Komodo";
    k.layout = "DrellKomodo";
    k.position = {2.0f, 0.0f, 5.0f};
    k.functions = KomodoKeys();
    k.actions = 40;
    // Action 11 is a turn (item flag 2); action 12 plays out (item flag 1).
    k.action_items = {{11, {2}}, {12, {1}}};
    k.fields = "identity+ = ZDE\nzones = " + Hex(kKomodoZones + 1) + "\n";
    Add(k);
    // Objects can be looked up only once loaded, so every description is added before this call
    // and the pointers are fetched after it.
    Load();
    komodo = Object("Komodo");
    hero = Object(kHeroKey);
    column = Object("Column");
    ladder = Object("Ladder");
    manager = Object("Nodes");
    ASSERT_NE(komodo, nullptr);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(manager, nullptr);
    for (int i = 0; i < 3; ++i) {
        node[i] = Object("N" + std::to_string(i));
        ASSERT_NE(node[i], nullptr);
    }
    AI_EvalFunc_MSGBoxEnable_C(hero);
    AI_EvalFunc_MSGBoxEnable_C(komodo);
    // Zone 2 is the hero's body box, the third zone of its definition above.
    AI_EvalFunc_COLZDEValueSet_C(hero, 2, 1);
    hero->uc_CustomBits = 1;
    // One frame lets the loaded scripts run. The creature is then put back at its starting point
    // and the reports gathered so far are dropped, so a test begins from a known state.
    RunFrames(1);
    Put({2.0f, 0.0f, 5.0f});
    Reports().clear();
}

uint32_t KomodoTest::TrackKey(int track, OBJ_tdst_GameObject* o) const {
    const AI_Function* f = InstanceOf(o ? o : komodo)->apst_Tracks[track];
    if (!f) return 0;
    // The track holds a function and not its key, so each creature key is resolved to its function
    // and compared by address until one matches.
    for (uint32_t key : KomodoKeys())
        if (plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)) == f) return key;
    return 1;
}

void KomodoTest::ClearTrack(int track) {
    // The clear call takes only a track number; the context makes the creature the object it
    // applies to.
    AI_ProcedureContext context(komodo);
    AI_EvalFunc_AITrackClear_C(track);
}

int32_t KomodoTest::Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(komodo); }
void KomodoTest::SetAction(int32_t action) { AI_EvalFunc_ACTActionSet_C(komodo, action); }
void KomodoTest::EndAnimation() {
    ANI_tdst_Layer* layer = ANI_Layer(OBJ_pst_GetAnimData(komodo), 0);
    ASSERT_NE(layer, nullptr);
    // Raising the flag by hand ends the animation on layer 0 at once, with no need to run frames
    // until it has played out.
    layer->uw_Flags |= ANI_C_LayerEnded;
}

void KomodoTest::Put(MATH_tdst_Vector at) {
    AI_EvalFunc_OBJPosSet_C(komodo, &at);
    SetVector(komodo, "mv_Reference", at);
}

void KomodoTest::Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector at) { AI_EvalFunc_OBJPosSet_C(o, &at); }
void KomodoTest::Look(OBJ_tdst_GameObject* o, MATH_tdst_Vector sight) { AI_EvalFunc_OBJSightSet_C(o, &sight); }

void KomodoTest::Report(uint32_t flags) {
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    ASSERT_NE(world, nullptr);
    COL_tdst_Report& r = world->pst_Reports[world->ul_NbReports++];
    // The new entry is emptied first, so that nothing from an earlier use of this slot remains in
    // the fields not set below.
    r = {};
    r.pst_A = komodo;
    r.pst_B = ground;
    r.ul_Flags = flags;
}

bool KomodoTest::Marked(OBJ_tdst_GameObject* n) { return AI_EvalFunc_OBJExtFlagsTest_C(n, 1) != 0; }
NET_tdst_Network* KomodoTest::Network() const { return AI_EvalFunc_NETOfWaypointGet_C(node[0]); }
int32_t KomodoTest::LinkFlags(OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to) const {
    return AI_EvalFunc_NETLinkFlagsGet_C(Network(), from, to);
}

void KomodoTest::SetUpManager() {
    SetObject(manager, "mao_Columns", column, 0);
    SetObject(manager, "maao_Nodes", node[0], 0);
    // The node table is flat, with one row of ClimbNodeManager_C_Columns entries for each node
    // rank. The second node of column 0 therefore lies one full row after the first, not beside
    // it.
    SetObject(manager, "maao_Nodes", node[1], 0 + ClimbNodeManager_C_Columns);
    SetInt(manager, "mai_NodeCounts", 2, 0);
    SetInt(manager, "mi_ColumnCount", 1);
    // Bottom and top repeat the z range of the column's line event, 0 to 12.
    SetFloat(manager, "maf_ColumnBottom", 0.0f, 0);
    SetFloat(manager, "maf_ColumnTop", 12.0f, 0);
    // The variable holds an engine address, so the host pointer is converted before it is stored.
    aivars::Ref(InstanceOf(manager), ClimbNodeManager_mo_Network) = plat::ToEngineAddress(Network());
}

}  // namespace komodotest
