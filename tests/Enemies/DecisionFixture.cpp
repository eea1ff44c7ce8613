/*
 * Builds the small world in which the enemy decision tests run, and gives them short ways to set
 * and read its state. SetUp installs a diagnostic hook and the foe's layout, then binds recorders
 * for functions the brain only switches to. LoadEnemy describes the objects, loads them and keeps
 * pointers to them, so the helpers that write brain, foe or director variables work only after it.
 * Text that adds to the manifest, such as a skeleton, has to be made before that load. The
 * director helpers share one convention: the target under test holds index 0 and its first slot is
 * slot 0.
 */
#include "Enemies/DecisionFixture.h"

#include <cstdio>

#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/GlobalFixture.h"

namespace enemydecide {

// SetUp binds a recorder to each of these keys, and both brain builders list them among the
// object's functions, so a key added here reaches all three places.
const uint32_t kRecordedTrackKeys[] = {
    EnemyBrain_C_Key_Track583, EnemyBrain_C_Key_Track586, EnemyBrain_C_Key_Track593,
    EnemyBrain_C_Key_Track594, EnemyBrain_C_Key_Track596, EnemyBrain_C_Key_trk_EnterCombat,
    EnemyBrain_C_Key_trk_FollowNavOrder, EnemyBrain_C_Key_trk_ReEngage,
    EnemyBrain_C_Key_trk_Wait,
};
// The header declares the array without a bound, so code outside this file cannot take its sizeof
// and has to loop by this count.
const size_t kRecordedTrackKeyCount = sizeof kRecordedTrackKeys / sizeof kRecordedTrackKeys[0];

namespace {

// Every function the enemy's code names, compiled or recorded.
const uint32_t kModelKeys[] = {
    EnemyBrain_C_Key_trk_AttackPlay, EnemyBrain_C_Key_trk_BlockStance, EnemyBrain_C_Key_trk_Combat,
    EnemyBrain_C_Key_trk_StaggerPlay, EnemyBrain_C_Key_trk_StepPlay, EnemyBrain_C_Key_trk_ParryWatch,
    EnemyBrain_C_Key_trk_RestPlay, EnemyBrain_C_Key_trk_PlayThenRestart, EnemyBrain_C_Key_trk_AllowDecisions,
    EnemyBrain_C_Key_trk_Engage, EnemyBrain_C_Key_trk_RestWait, EnemyBrain_C_Key_trk_Approach,
    EnemyBrain_C_Key_trk_PlayOnce, EnemyBrain_C_Key_trk_EngagedSway, EnemyBrain_C_Key_trk_OnRemoved,
    EnemyBrain_C_Key_trk_DownEnd, EnemyBrain_C_Key_trk_DeathPlay, EnemyBrain_C_Key_trk_AllowDecisions2,
    EnemyBrain_C_Key_trk_PlayThenAction88, EnemyBrain_C_Key_trk_Corpse, EnemyBrain_C_Key_trk_SyncBodyState,
    EnemyBrain_C_Key_trk_Register, EnemyBrain_C_Key_trk_KnockdownPlay, EnemyBrain_C_Key_Track614,
    EnemyBrain_C_Key_Track615, EnemyBrain_C_Key_trk_Fall, EnemyBrain_C_Key_trk_KnockDown,
    EnemyBrain_C_Key_trk_SliceDeath, EnemyBrain_C_Key_trk_TeleportAttack,
};

// The float at 0x78 takes four bytes and so ends at 0x7c, the figure given in kFoeLayout; keep the
// two in step when a variable is added.
const AI_tdst_LayoutVar kFoeVars[] = {
    {"mf_Life", 0x78, AI_LayoutType::Float},
};
// The null ends the list. The array's address is also a mark: TearDown compares against it to
// learn whether the installed list is the fixture's own.
const AI_tdst_ModelLayout* const kLayouts[] = {&kFoeLayout, nullptr};

}  // namespace

// LoadEnemy picks this layout by its name string, so the two spellings must stay the same.
const AI_tdst_ModelLayout kFoeLayout = {"FoeCreature", 0x33000a8du, 0x7c, kFoeVars};

// The list is static because the hook that fills it is a plain function pointer and cannot carry
// the fixture with it.
std::vector<std::string>& DecisionTest::Reports() {
    static std::vector<std::string> reports;
    return reports;
}

// The hook and the layouts are put in place before the base SetUp, so they already hold while it
// runs; the recorders are bound once it is done.
void DecisionTest::SetUp() {
    Reports().clear();
    // The lambda captures nothing, which lets it convert to a function pointer. The text is copied
    // into a string, so the caller's buffer need not outlive the call.
    AI_gpfn_DiagErrorWatch = [](const char* text) { Reports().push_back(text); };
    // A test that lists layouts of its own lists the foe's among them.
    if (!AI_gppst_TestModelLayouts) AI_gppst_TestModelLayouts = kLayouts;
    ScriptModelTest::SetUp();
    for (size_t i = 0; i < kRecordedTrackKeyCount; ++i) BindRecorder(kRecordedTrackKeys[i]);
}

// Undoes SetUp in reverse: the base is torn down while the layouts and the hook are still in
// place.
void DecisionTest::TearDown() {
    ScriptModelTest::TearDown();
    // Only the fixture's own list is taken away. A list that a test installed stays, and that test
    // has to remove it.
    if (AI_gppst_TestModelLayouts == kLayouts) AI_gppst_TestModelLayouts = nullptr;
    AI_gpfn_DiagErrorWatch = nullptr;
}

// The fixture keeps no pointer to this brain: after the load a test finds it with Object(name).
// Unlike the enemy it is given no tracks, values or actions here.
void DecisionTest::AddOtherBrain(const std::string& name, MATH_tdst_Vector at, const std::string& fields) {
    scriptmodel::ModelObject o;
    o.name = name;
    o.layout = "EnemyBrain";
    o.position = at;
    o.fields = fields;
    for (uint32_t k : kModelKeys) o.functions.push_back(k);
    for (size_t i = 0; i < kRecordedTrackKeyCount; ++i) o.functions.push_back(kRecordedTrackKeys[i]);
    Add(o);
}

// Everything is added first, then loaded, then looked up, and only then are variables written. The
// assertions leave this function alone, so a caller has to wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well.
void DecisionTest::LoadEnemy(const Setup& setup) {
    {
        scriptmodel::ModelObject director_object;
        director_object.name = "Director";
        director_object.layout = "ActorDirector";
        director_object.position = {0.0f, 10.0f, 0.0f};
        // The key is what the lookup after the load uses to find the director again; the enemy and
        // the foe are found by name instead.
        director_object.key = EnemyBrain_C_Obj_ActorDirector;
        // Another model's frame: the director is not idle unless a test says so.
        // A level's ring: radius 2 + 2 / 4, four slots.
        director_object.values = {"mi_Busy 1", "maf_SegmentLength[0] 2", "maf_BaseRadius[0] 2"};
        Add(director_object);
    }
    Add(globalfix::GlobalObject({0.0f, 11.0f, 0.0f}));
    {
        scriptmodel::ModelObject v;
        v.name = "Rewind";
        v.layout = "VCR_Manager";
        v.position = {0.0f, 12.0f, 0.0f};
        v.key = EnemyBrain_C_Obj_VcrManager;
        Add(v);
    }
    {
        scriptmodel::ModelObject f;
        f.name = "Foe";
        f.layout = "FoeCreature";
        f.position = {3.0f, 0.0f, 0.0f};
        Add(f);
    }
    scriptmodel::ModelObject e;
    e.name = "Enemy";
    e.layout = "EnemyBrain";
    e.tracks = setup.tracks;
    e.values = setup.values;
    e.actions = setup.actions;
    e.fields = setup.fields;
    e.action_items = setup.action_items;
    for (uint32_t k : kModelKeys) e.functions.push_back(k);
    for (size_t i = 0; i < kRecordedTrackKeyCount; ++i) e.functions.push_back(kRecordedTrackKeys[i]);
    Add(e);
    // Each waypoint names the other, which gives one link in each direction. They lie 12 units
    // apart, at x -6 and 6, both at y -6, away from the enemy and the foe.
    if (setup.network)
        SetWorldNetwork({{"WpA", {-6.0f, -6.0f, 0.0f}, {"WpB"}}, {"WpB", {6.0f, -6.0f, 0.0f}, {"WpA"}}});
    ASSERT_NO_FATAL_FAILURE(Load());
    enemy = Object("Enemy");
    foe = Object("Foe");
    director = Object(EnemyBrain_C_Obj_ActorDirector);
    global = Object(EnemyBrain_C_Obj_Global);
    ASSERT_NE(enemy, nullptr);
    ASSERT_NE(foe, nullptr);
    // The variable accessors add their offset to this buffer without a check, so a brain without
    // variables must stop here.
    ASSERT_NE(InstanceOf(enemy)->pc_VarsBuffer, nullptr);
    // References are stored as 32-bit engine addresses in signed variables, hence Ref and the cast
    // in place of a host pointer.
    I(EnemyBrain_mo_Me) = int32_t(Ref(enemy));
    // The model's data gives every enemy a maximum animation ratio.
    F(EnemyBrain_mf_MaxAnimRatio) = 2.0f;
}

// The arrays have fixed sizes, three waits and ten attacks: entries beyond them are dropped
// without notice, and missing ones are filled so that nothing stays from an earlier call.
void DecisionTest::SetActions(std::vector<int32_t> waits, std::vector<int32_t> attacks, std::vector<float> reach,
                              std::vector<int32_t> flags) {
    // An unused wait is -1, while an unused attack is 0. With waits {61} the array becomes 61, -1,
    // -1.
    for (int i = 0; i < 3; ++i) E<int32_t>(EnemyBrain_mai_WaitActions_Data, i) = i < int(waits.size()) ? waits[i] : -1;
    for (int i = 0; i < 10; ++i) {
        E<int32_t>(EnemyBrain_mai_AttackActions_Data, i) = i < int(attacks.size()) ? attacks[i] : 0;
        E<float>(EnemyBrain_maf_AttackReach_Data, i) = i < int(reach.size()) ? reach[i] : 0.0f;
        E<int32_t>(EnemyBrain_mai_AttackFlags_Data, i) = i < int(flags.size()) ? flags[i] : 0;
    }
    // The counts go back to zero and the arrays are complete before the list is built from them;
    // keep the build last.
    I(EnemyBrain_mi_ActionCount) = 0;
    I(EnemyBrain_mi_AttackHistoryCount) = 0;
    EnemyBrain_fn_BuildActionList(enemy);
}

// Uses bones + 3 keys in a row: the group, its list, the bone table, then one for each bone. Four
// bones from 0x100 take 0x100 to 0x106, so a second skeleton must start past that.
std::string DecisionTest::Skeleton(uint32_t first_key, int bones, int last_id, const char* identity) {
    const auto hex = [](uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", v);
        return std::string(text);
    };
    const uint32_t group = first_key, list = first_key + 1, table = first_key + 2, bone = first_key + 3;
    std::string text = "[group " + hex(group) + "]\nlist = " + hex(list) + "\nword = 0\n";
    for (int b = 0; b < bones; ++b) text += "member = " + hex(bone + uint32_t(b)) + "\n";
    text += "\n[bonetable " + hex(table) + "]\n";
    for (int b = 0; b < bones; ++b) {
        // Only the last bone can get another id. Three bones with last_id 9 have the ids 0, 1 and
        // 9; a negative last_id leaves them 0, 1 and 2.
        const int id = b == bones - 1 && last_id >= 0 ? last_id : b;
        text += "bone = " + std::to_string(b) + " " + std::to_string(id) + " 253\n";
    }
    // The first key is part of each bone's name, so bones of two skeletons in one test do not
    // share names.
    for (int b = 0; b < bones; ++b)
        text += "\n[object " + hex(bone + uint32_t(b)) + "]\nworld = 0x0B100003\nname = \"Bone" + hex(first_key) + "_" +
                std::to_string(b) + "\"\nidentity = " + identity + "\n"
                "status = HiddenAtLoad\nposition = 0 " + std::to_string(b) + " 1\n";
    // The sections go into the manifest at once, but the returned lines take effect only if the
    // test puts them in Setup::fields.
    AddManifest(text);
    return "skeleton = " + hex(group) + "\nbones = " + hex(table) + "\n";
}

// No object gives 0, the value that PlaceInAttackRange takes to mean that a reference is not set.
uint32_t DecisionTest::Ref(const OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }

// The position is a copy taken now. A test that moves the foe afterwards has to call this again or
// write the new position itself.
void DecisionTest::TargetFoe() {
    I(EnemyBrain_mo_Target) = int32_t(Ref(foe));
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(foe, &p);
    Vc(EnemyBrain_mv_TargetPosition) = p;
}

void DecisionTest::SetFoeLife(float life) { SetFloat(foe, "mf_Life", life); }

void DecisionTest::RingFoe(int32_t select_flags) {
    int32_t index = -1;
    MatrixLayout_AddActor(director, &index, foe);
    // FreeFoeSlots and the slot readers address the director's arrays from 0, which is right only
    // for the target with index 0.
    ASSERT_EQ(index, 0);
    FreeFoeSlots();
    AI_EvalFunc_OBJStatusFlagsSet_C(foe, 0x40000, 0);
    I(EnemyBrain_mi_SelectFlags) = select_flags;
}

// Needs a Setup with network set, since WpA and WpB are added only then.
void DecisionTest::NodeOrders() {
    AI_EvalFunc_OBJStatusFlagsSet_C(enemy, 0x40000, 0);
    I(EnemyBrain_mo_NavNode) = int32_t(Ref(Object("WpA")));
    // The network's next node after either is WpB: WpA's one link leads
    // there, WpB's link back is taken without looping.
    AI_EvalFunc_NETLinkFlagsSet_C(AI_EvalFunc_NETOfWaypointGet_C(Object("WpB")), Object("WpB"), Object("WpA"), 1, 0);
}

// Without a grid the ring's build reserved every slot: the tests start
// from a ring of free slots.
void DecisionTest::FreeFoeSlots() {
    for (int s = 0; s < 5; ++s) SetObject(director, "mak_SlotHolder", nullptr, s);
}

void DecisionTest::PlaceInAttackRange(bool in) {
    // A target or node chosen earlier is kept and only an empty one becomes the foe, so a test
    // with its own choice makes it before this call.
    if (I(EnemyBrain_mo_Target) == 0) I(EnemyBrain_mo_Target) = int32_t(Ref(foe));
    if (I(EnemyBrain_mo_NavNode) == 0) I(EnemyBrain_mo_NavNode) = int32_t(Ref(foe));
    F(EnemyBrain_mf_NodeBandLow) = -1.0f;
    F(EnemyBrain_mf_NodeBandHigh) = 1.0f;
    I(EnemyBrain_mb_InZone) = 0;
    F(EnemyBrain_mf_AttackReach) = 3.0f;
    F(EnemyBrain_mf_MeanTargetDistance) = in ? 1.0f : 4.0f;
}

// The slots are freed before the enemy is written in as holder; the other way round, the freeing
// would wipe the enemy out again.
void DecisionTest::HoldSlotOn(OBJ_tdst_GameObject* target, int32_t ready) {
    int32_t index = -1;
    MatrixLayout_AddActor(director, &index, target);
    ASSERT_EQ(index, 0);
    FreeFoeSlots();
    SetObject(director, "mak_SlotHolder", enemy, 0);
    SetInt(director, "mai_SlotReady", ready, 0);
    // The time starts from a known 0, so a different value read later was written after this call.
    SetFloat(director, "maf_SlotReadyTime", 0.0f, 0);
}

void DecisionTest::AllowAttacksOnTarget0() { SetInt(director, "mi_AttackAllowed0", 1); }

// Reads slot 0 of whichever target has index 0, so it also serves for a target passed to
// HoldSlotOn.
int32_t DecisionTest::FoeSlotReady() const { return GetInt(director, "mai_SlotReady", 0); }

float DecisionTest::FoeSlotReadyTime() const { return GetFloat(director, "maf_SlotReadyTime", 0); }

// The engine address is turned back into a host pointer, so the result can be compared directly
// with what Track returns.
AI_Function* DecisionTest::FunctionOf(uint32_t key) {
    return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(39, key)));
}

// Changes one bit of layer 0 and leaves its other flags alone. The animation itself does not move
// on.
void DecisionTest::SetLayerEnded(bool ended) {
    ANI_tdst_Layer* layer = ANI_Layer(OBJ_pst_GetAnimData(enemy), 0);
    ASSERT_NE(layer, nullptr);
    if (ended)
        layer->uw_Flags |= ANI_C_LayerEnded;
    else
        layer->uw_Flags &= uint16_t(~ANI_C_LayerEnded);
}

// Writes to the action that is current at the call, so set the action first.
void DecisionTest::SetItemValues(uint16_t value) {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(enemy);
    ASSERT_NE(d, nullptr);
    ACT_tdst_Action* a = d->pst_CurrentAction;
    ASSERT_NE(a, nullptr);
    for (uint32_t i = 0; i < a->uc_NbItems; ++i) a->dst_Items[i].uw_Value = value;
}

int32_t DecisionTest::KitAction() const { return AI_EvalFunc_ACTCurrentActionGet_C(enemy); }

float DecisionTest::Now() const { return AI_EvalFunc_TIMEGet_C(); }

std::string HitMarkObjects() {
    std::string text;
    const struct {
        uint32_t key, graphic;
        const char* name;
    } marks[] = {{0x2e004ed2u, 0x0B1E0030u, "MarkA"}, {0x2e004edbu, 0x0B1E0031u, "MarkB"},
                 {0x33000baau, 0x0B1E0032u, "MarkPlain"}};
    // The particle section and the object's graphic line carry the same key, which ties the visual
    // to its object. A section is under 200 characters, well within the buffer; snprintf would cut
    // a longer one without notice.
    for (const auto& m : marks) {
        char section[512];
        std::snprintf(section, sizeof section,
                      "[particles 0x%08X]\ncount = 4\nflags = 0x40\n\n[object 0x%08X]\nworld = 0x0B100003\n"
                      "name = \"%s\"\nidentity = BaseObject Visual\nposition = 0 -30 0\ngraphic = 0x%08X\n\n",
                      m.graphic, m.key, m.name, m.graphic);
        text += section;
    }
    return text;
}

// A null effect and one without a particle instance both give an empty list, the same answer as an
// effect with no entries yet.
std::vector<VisualEntry> VisualEntriesOf(const OBJ_tdst_GameObject* effect) {
    std::vector<VisualEntry> out;
    const ParticleInstance* inst = effect ? PART_GetInstance(effect) : nullptr;
    if (!inst) return out;
    // The instance's first system is its own, not an entry.
    for (uint32_t i = 1; i < inst->ul_NbSystems; ++i) {
        const MATH_tdst_Matrix& m = inst->dst_System[i].st_Matrix;
        out.push_back({m.T, {m.Ix, m.Iy, m.Iz}, {m.Jx, m.Jy, m.Jz}, {m.Kx, m.Ky, m.Kz}});
    }
    return out;
}

void AddGroundReport(OBJ_tdst_GameObject* o, uint8_t material_byte) {
    // One material per byte, alive for the whole run (reports point at it).
    static COL_tdst_GameMaterial materials[256];
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    // Without a world or a report array, or once the array is full, nothing is added and the
    // caller is not told.
    if (!world || !world->pst_Reports || world->ul_NbReports >= COL_C_NbReports) return;
    COL_tdst_GameMaterial& m = materials[material_byte];
    // Reports of the same byte share one material. Filling it again is harmless to earlier ones
    // because the contents come out the same.
    m = {};
    m.uc_Extra = material_byte;
    // The count is both the index of the free entry and the number in use, so the entry is cleared
    // before its fields are filled.
    COL_tdst_Report& r = world->pst_Reports[world->ul_NbReports++];
    r = {};
    r.pst_A = o;
    r.st_Normal = {0.0f, 0.0f, 1.0f};
    r.ul_Flags = COL_C_Report_Ground;
    r.pst_Material = &m;
    r.l_Triangle = -1;
}

}  // namespace enemydecide
