// The sample's engine archive, data pack, sound packs and INI files read back
// through the game's own readers and compared with the manifests. The world
// list is loaded the way the universe's scripts will ask for it: with dynamic
// loading on, from the speed-mode streams.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <map>

#include "Extern/Base/common/src/base/streamreader.h"
#include "Libraries/ENGine/Sources/COLlision/COLcontact.h"
#include "Libraries/ENGine/Sources/COLlision/COLray.h"
#include "Libraries/ENGine/Sources/COLlision/COLslope.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/PackFiles/bigfile.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCinputdata.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Kernel/ProfileStrings.h"
#include "SampleFolder.h"
#include "fixtures/RecordingDriver.h"
#include <SDL.h>
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/Input.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/GraphicDK/Sources/LOD/LODobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/ENGine/Sources/WORld/WORdisplay.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "PCShell/PCtimer.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/COLlision/COLquery.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/WORld/WORdisplay.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXoverlay.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include <set>
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwater.h"
#include "GameScripts/AIkeytable.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/GameFlow/GameState.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"

namespace sampletest {
namespace {

using samplegame::Section;

struct Fatal {
    std::string message;
};

void ThrowFatal(const char*, int, const char*, const char* message, const char*) {
    throw Fatal{message ? message : ""};
}

// The loaded object of the manifest's object of that name, or null.
const OBJ_tdst_GameObject* Named(const std::vector<Section>& manifest, const char* name) {
    const Section* s = ObjectNamed(manifest, name);
    return s ? static_cast<const OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(*s))) : nullptr;
}

// A camera matrix at `eye` looking at `at`, z up: an object's sight is its
// second row negated.
void LookFrom(MATH_tdst_Matrix* m, const MATH_tdst_Vector& eye, const MATH_tdst_Vector& at) {
    MATH_tdst_Vector s{at.x - eye.x, at.y - eye.y, at.z - eye.z}, r, u, i;
    MATH_NormalizeInPlace(&s);
    const MATH_tdst_Vector up{0, 0, 1};
    MATH_CrossProduct(&r, &s, &up);
    MATH_NormalizeInPlace(&r);
    MATH_CrossProduct(&u, &r, &s);
    const MATH_tdst_Vector j{-s.x, -s.y, -s.z};
    MATH_CrossProduct(&i, &j, &u);
    MATH_SetIdentityMatrix(m);
    MATH_SetRowI(m, &i);
    MATH_SetRowJ(m, &j);
    MATH_SetRowK(m, &u);
    m->T = eye;
    m->ul_Type |= MATH_Ci_TypeRotation | MATH_Ci_TypeTranslation;
}

// One frame of the world's display alone, a sixtieth of a second long: the
// world's scripts and objects stay where they are.
void DisplayFrame(WOR_tdst_World* world, DisplayRecord* display) {
    TIM_gf_FrameTime = 1.0f / 60.0f;
    DSP_BeginFrame(display);
    WOR_DisplayWorld(world, display);
    DSP_EndFrame(display);
}

// Lifts the drift crate 2 units (its zones' last place with it) and gives it
// gravity: it falls from the next frame on.
void LiftAndDrop(OBJ_tdst_GameObject* crate) {
    DYN_tdst_Dynamics* dyna = OBJ_GetDynamics(crate);
    ASSERT_NE(dyna, nullptr);
    // The crate is a pushable box: its set-up put its dynamics and its zones
    // at rest; a drop wakes them as its own tracks do.
    AI_EvalFunc_DYNActivate_C(crate);
    AI_EvalFunc_COLZDEActiveSet_C(crate, -1, 0);
    COL_tdst_ZoneSet* zones = OBJ_pst_GetCollision(crate)->pst_ZoneSet;
    ASSERT_TRUE(zones && zones->pst_PreviousMatrix);
    MATH_tdst_Vector* at = &crate->pst_Matrices[0].T;
    at->z += 2.0f;
    zones->pst_PreviousMatrix->T = *at;
    DYN_ChangeFlags(dyna, dyna->ul_DynFlags | DYN_C_Flag_Forces, dyna->ul_DynFlags);
    ASSERT_NE(dyna->pst_Forces, nullptr);
    dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, -9.81f};
}

// The harbour's camera held where the manifest places it, for the tests of
// what that fixed view draws (what lies outside the view is not drawn):
// after each world update its supervisor and mode tracks are taken off and
// it is put back at its place, looking where the manifest has it look.
struct StillCamera {
    static inline uint32_t key = 0;
    static inline MATH_tdst_Matrix pose{};

    static void Place(const std::vector<Section>& manifest) {
        const Section* camera = ObjectNamed(manifest, "HarbourCamera");
        ASSERT_NE(camera, nullptr);
        const std::vector<float> at = Floats(*camera, "position", 3), to = Floats(*camera, "look_at", 3);
        key = KeyOf(*camera);
        MATH_SetIdentityMatrix(&pose);
        const MATH_tdst_Vector sight{to[0] - at[0], to[1] - at[1], to[2] - at[2]}, up{0.0f, 0.0f, 1.0f};
        MATH_MakeOrientationFromSight(&pose, &sight, &up);
        pose.T = {at[0], at[1], at[2]};
    }
    static void UpdateWorlds() {
        ENG_UpdateWorlds();
        auto* camera = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(key));
        if (!camera) return;
        if (AI_Instance* ai = AI_pst_GetInstance(camera)) {
            ai->apst_Tracks[1] = nullptr;
            ai->apst_Tracks[2] = nullptr;
        }
        const uint32_t type = camera->pst_Matrices[0].ul_Type;
        camera->pst_Matrices[0] = pose;
        camera->pst_Matrices[0].ul_Type = type | pose.ul_Type;
    }
};

// Works inside the game folder, as the game does.
class SampleData : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Built()) << game_.output();
        previous_ = plat::CurrentFolder();
        ASSERT_TRUE(plat::SetCurrentFolder(game_.path()));
    }
    void TearDown() override { plat::SetCurrentFolder(previous_); }

    SampleFolder& game_ = SampleFolder::Shared();
    std::string previous_;
};

// The engine started as the game starts it, with the sample archive open.
class SampleArchive : public SampleData {
protected:
    void SetUp() override {
        SampleData::SetUp();
        if (HasFatalFailure()) return;
        BIG_SetFailureHandler(ThrowFatal);
        PC_OpenLog();
        LOA_gb_DynamicLoading = dynamic_loading_;
        ENG_InitModules();
        LOA_SetRedirectIndex(4);
        try {
            BIG_Open("Tarvo.BF");
        } catch (const Fatal& f) {
            FAIL() << f.message;
        }
        opened_ = true;
    }
    void TearDown() override {
        // A test's display is gone by now, whether or not it got to let go of it.
        ENG_SetFrameLimit(0);
        ENG_pfn_EngineUpdate = nullptr;
        ENG_gpst_MainDisplay = nullptr;
        CurrentDisplay = nullptr;
        if (opened_) {
            WOR_CloseUniverse();
            ENG_CloseEngine();
            BIG_Close();
            LOA_InitKeyIndexTable(0);
            ENG_gb_Quit = 1;
            BIG_FreeGlobalBuffers();
            ENG_gb_Quit = 0;
        }
        LOA_gb_DynamicLoading = 0;
        WOR_gb_FirstList = 1;
        TEXT_gi_Language = 0;
        BIG_SetFailureHandler(nullptr);
        SampleData::TearDown();
    }

    // The universe, then the manifest's first world list, as the universe's
    // script asks for them; a fatal stop fails the test.
    void LoadFirstList() {
        const uint32_t list = KeyOf(*OfKind(manifest_, "worldlist").at(0));
        try {
            WOR_LoadUniverse(BIG_gst.st_ToSave.ul_UniverseKey);
            WOR_LoadWorldList(list, 0);
        } catch (const Fatal& f) {
            FAIL() << f.message;
        }
    }

    // Opens the speed-mode stream the game would open for the key.
    static bool HasStream(uint32_t key) {
        LOA_BeginSpeedMode(key, 0);
        const bool reading = LOA_IsSpeedModeReading();
        LOA_EndSpeedMode();
        return reading;
    }

    static std::vector<std::string> Texts(const TEXT_tdst_Bank* bank) {
        std::vector<std::string> out;
        for (uint32_t i = 0; bank && i < bank->ul_NbEntries; ++i) {
            const char* t = TEXT_pc_GetText(bank, i);
            out.push_back(t ? t : "(none)");
        }
        return out;
    }

    static std::vector<std::string> Texts(const Section& bank, int language) {
        std::vector<std::string> out;
        for (const samplegame::Field* f : bank.All(samplegame::kLanguages[language])) {
            out.push_back(samplegame::Unquote(*f, bank));
        }
        return out;
    }

    // The engine's main loop from the universe's start, `frames` frames on
    // `display`, which records what is drawn; a fatal stop fails the test.
    void RunMainLoop(testsupport::TestDisplay& display, int frames) {
        testsupport::RecordingDriver::Install(display.get());
        testsupport::RecordingDriver::Clear();
        ENG_gpst_MainDisplay = display.get();
        ENG_pfn_EngineUpdate = still_camera_ ? StillCamera::UpdateWorlds : ENG_UpdateWorlds;
        WOR_guc_PendingWorldChange = 254;
        ENG_SetFrameLimit(frames);
        try {
            ENG_MainLoop();
        } catch (const Fatal& f) {
            FAIL() << f.message;
        }
        ENG_SetFrameLimit(0);
        ENG_pfn_EngineUpdate = nullptr;
    }
    // The same on a display of the game window's size.
    void RunWindowLoop(testsupport::TestDisplay& display, int frames) {
        display->l_Width = 800;
        display->l_Height = 600;
        RunMainLoop(display, frames);
    }

    // Holds the camera where the manifest places it (StillCamera).
    void HoldCameraStill() {
        ASSERT_NO_FATAL_FAILURE(StillCamera::Place(manifest_));
        still_camera_ = true;
    }

    bool opened_ = false;
    bool still_camera_ = false;
    uint32_t dynamic_loading_ = 1;
    std::vector<Section> manifest_ = Manifest("Tarvo.txt");
};

TEST_F(SampleArchive, TheWorldListLoadsItsWorldAndObjectsFromTheirStreams) {
    const Section& universe = *OfKind(manifest_, "universe").at(0);
    EXPECT_EQ(BIG_gst.st_ToSave.ul_UniverseKey, KeyOf(universe));
    const Section& list = *OfKind(manifest_, "worldlist").at(0);
    const Section& world = *OfKind(manifest_, "world").at(0);
    const uint32_t list_key = KeyOf(list), world_key = KeyOf(world);
    EXPECT_TRUE(HasStream(list_key));
    EXPECT_TRUE(HasStream(world_key));

    ASSERT_NO_FATAL_FAILURE(LoadFirstList());
    char loading[96];
    std::snprintf(loading, sizeof loading, "Loading WOL: 0X%X", list_key);
    EXPECT_NE(game_.dir().Read("game/QAR.LOG").find(loading), std::string::npos);
    EXPECT_EQ(WOR_gul_MainWorldKey, world_key);
    auto* loaded = static_cast<WOR_tdst_World*>(OBJ_p_LoadedForKey(world_key));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->sz_Name, samplegame::Unquote(world.Get("name"), world).c_str());

    std::map<uint32_t, const OBJ_tdst_GameObject*> by_key;
    for (const Section* s : OfKind(manifest_, "object")) {
        if (NumberOf(*s, "world") != world_key) continue;  // a world of another list
        SCOPED_TRACE(s->header);
        const uint32_t key = KeyOf(*s);
        auto* o = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(key));
        ASSERT_NE(o, nullptr);
        by_key[key] = o;
        EXPECT_EQ(o->pst_World, loaded);
        const uint32_t identity = samplegame::IdentityFlags(s->Get("identity"), *s);
        EXPECT_EQ(o->ul_IdentityFlags & identity, identity);
        const samplegame::Field* status_field = s->Find("status");
        const uint32_t status = status_field ? samplegame::StatusFlags(*status_field, *s) : 0;
        EXPECT_EQ(o->ul_StatusFlags & status, status);
        EXPECT_EQ((o->ul_StatusFlags & OBJ_C_StatusFlag_Hidden) != 0, (status & OBJ_C_StatusFlag_HiddenAtLoad) != 0);
        EXPECT_EQ((o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated) != 0,
                  (status & OBJ_C_StatusFlag_DeactivatedAtLoad) != 0);
    }
    // Positions: a child's place is its father's and its own offset.
    for (const Section* s : OfKind(manifest_, "object")) {
        if (NumberOf(*s, "world") != world_key) continue;
        SCOPED_TRACE(s->header);
        const OBJ_tdst_GameObject* o = by_key.at(KeyOf(*s));
        std::vector<float> at(3, 0.0f);
        if (const samplegame::Field* f = s->Find("position")) at = samplegame::ParseFloats(*f, *s, 3);
        if (s->Find("father")) {
            const OBJ_tdst_GameObject* father = by_key.at(NumberOf(*s, "father"));
            const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
            ASSERT_NE(link, nullptr);
            EXPECT_EQ(link->pst_Father, father);
            std::vector<float> local = samplegame::ParseFloats(s->Get("local"), *s, 3);
            at = {father->pst_Matrices[0].T.x + local[0], father->pst_Matrices[0].T.y + local[1],
                  father->pst_Matrices[0].T.z + local[2]};
        }
        EXPECT_FLOAT_EQ(o->pst_Matrices[0].T.x, at[0]);
        EXPECT_FLOAT_EQ(o->pst_Matrices[0].T.y, at[1]);
        EXPECT_FLOAT_EQ(o->pst_Matrices[0].T.z, at[2]);
        if (const samplegame::Field* f = s->Find("refers")) {
            ASSERT_NE(o->pst_Extended, nullptr);
            ASSERT_NE(o->pst_Extended->pst_Design, nullptr);
            const std::vector<std::string> keys = samplegame::Words(f->value);
            for (size_t i = 0; i < keys.size(); ++i) {
                EXPECT_EQ(OBJ_p_FromLoaderAddress(o->pst_Extended->pst_Design->aul_Objects[i]),
                          by_key.at(samplegame::ParseNumber(keys[i], *f, *s)));
            }
        }
    }
}

// With dynamic loading (the list and the world from their streams) and
// without (from the archive).
class SampleForms : public SampleArchive, public testing::WithParamInterface<bool> {
protected:
    SampleForms() { dynamic_loading_ = GetParam() ? 1 : 0; }
};

TEST_P(SampleForms, TheHarboursCobsZonesAndGridResolve) {
    const Section& list = *OfKind(manifest_, "worldlist").at(0);
    EXPECT_EQ(HasStream(KeyOf(list)), GetParam());
    ASSERT_NO_FATAL_FAILURE(LoadFirstList());
    auto object = [&](const char* name) { return const_cast<OBJ_tdst_GameObject*>(Named(manifest_, name)); };
    // The quay's triangle cob: its 200 triangles in cells, every inner edge
    // with its neighbour, the faces of the game material "stone".
    OBJ_tdst_GameObject* quay = object("Quay");
    ASSERT_NE(quay, nullptr);
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(quay);
    ASSERT_TRUE(col && col->pst_CobSet && col->pst_CobSet->uc_NbCobs == 1);
    COL_tdst_Cob* cob = col->pst_CobSet->dpst_Cob[0];
    const COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->l_NbFaces, 200u);
    ASSERT_NE(g->pst_Cells, nullptr);
    EXPECT_GT(g->pst_Cells->l_NbCells, 1);
    EXPECT_NE(cob->uc_Flags & COL_C_CobFlag_Cells, 0);
    uint32_t linked = 0;
    for (uint32_t t = 0; t < g->dst_Element[0].uw_NbTriangles; ++t)
        for (uint16_t n : g->dst_Element[0].dst_Triangle[t].auw_Neighbour) linked += n != COL_C_NoNeighbour;
    EXPECT_EQ(linked, 2u * 10 * 10 * 3 - 4 * 10);  // every edge but the 40 on the border
    ASSERT_NE(COL_GetElementMaterial(cob, &g->dst_Element[0]), nullptr);
    // The crate's one zone: a colliding sphere in its slot.
    OBJ_tdst_GameObject* crate = object("DriftCrate");
    ASSERT_NE(crate, nullptr);
    const COL_tdst_ZoneSet* zones = OBJ_pst_GetCollision(crate)->pst_ZoneSet;
    ASSERT_TRUE(zones && zones->pst_Definition && zones->uc_NbZones == 1);
    EXPECT_EQ(crate->ul_IdentityFlags & 0x200, 0x200u);
    EXPECT_EQ(zones->dpst_Slot[0].pst_Zone, &zones->pst_Definition->dst_Zone[0]);
    EXPECT_EQ(zones->dpst_Slot[0].pst_Zone->uc_Shape, COL_C_Shape_Sphere);
    EXPECT_NE(zones->dpst_Slot[0].pst_Zone->uc_Flags & COL_C_Zone_Collides, 0);
    // The grid is in the global list; the way from the hero's start to the
    // lever goes round the east end of the sea gate's wall.
    ASSERT_GE(GRID_guc_AllGrids_Count, 1);
    const MATH_tdst_Vector from = object("HeroStart")->pst_Matrices[0].T, to = object("GateLever")->pst_Matrices[0].T;
    GRID_tdst_Grid* grid = GRID_FindGridAtPosition(&from);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->w_NumBlocksX * grid->c_BlockSize, 48);
    MATH_tdst_Vector points[64];
    const int32_t n = GRID_ShortWay(nullptr, grid, grid, &from, &to, points, nullptr, 0, 100, 48, 64);
    ASSERT_GT(n, 3);
    EXPECT_FLOAT_EQ(points[0].x, -3.5f);
    EXPECT_FLOAT_EQ(points[n - 1].x, 0.5f);
    bool round = false;
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(GRID_GetCellAtPosition(grid, &points[i]) & GRID_C_Blocked, 0) << i;
        round |= points[i].y > 1 && points[i].y < 2 && points[i].x > -2;  // past the wall's east end
    }
    EXPECT_TRUE(round);
}
INSTANTIATE_TEST_SUITE_P(DynamicLoading, SampleForms, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

TEST_F(SampleArchive, TheWorldsObjectsCarryTheirModifierChains) {
    ASSERT_NO_FATAL_FAILURE(LoadFirstList());
    const std::map<std::string, uint32_t> types = {{"WindField", MDF_C_Type_WindField},
                                                   {"Pendulum", MDF_C_Type_Pendulum},
                                                   {"GlowHalo", MDF_C_Type_GlowHalo},
                                                   {"Shadow", MDF_C_Type_Shadow},
                                                   {"SoundEvents", MDF_C_Type_SoundEvents},
                                                   {"ObjectChain", MDF_C_Type_ObjectChain},
                                                   {"WaterRipples", MDF_C_Type_WaterRipples},
                                                   {"WaterDisturber", MDF_C_Type_WaterDisturber},
                                                   {"PointDynamics", MDF_C_Type_PointDynamics},
                                                   {"TwoBoneIKLimited", MDF_C_Type_TwoBoneIKLimited},
                                                   {"Rope2D", MDF_C_Type_Rope2D}};
    std::map<std::string, const OBJ_tdst_GameObject*> by_name;
    size_t chains = 0;
    const uint32_t first_world = KeyOf(*OfKind(manifest_, "world").at(0));
    for (const Section* s : OfKind(manifest_, "object")) {
        if (NumberOf(*s, "world") != first_world) continue;  // a world of another list
        SCOPED_TRACE(s->header);
        auto* o = static_cast<const OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(*s)));
        ASSERT_NE(o, nullptr);
        by_name[samplegame::Unquote(s->Get("name"), *s)] = o;
        const MDF_tdst_Modifier* m = o->pst_Extended ? o->pst_Extended->pst_Modifiers : nullptr;
        for (const samplegame::Field* f : s->All("modifier")) {
            ASSERT_NE(m, nullptr) << f->value;
            EXPECT_EQ(m->pst_Type->ul_Type, types.at(samplegame::Words(f->value).at(0)));
            EXPECT_EQ(m->pst_GO, o);
            m = m->pst_Next;
        }
        EXPECT_EQ(m, nullptr);  // the whole chain and nothing else
        chains += s->All("modifier").empty() ? 0 : 1;
    }
    EXPECT_GE(chains, 6u);

    // Key fields, as the manifest gives them.
    auto data = [&](const char* name) { return by_name.at(name)->pst_Extended->pst_Modifiers->p_Data; };
    const WindSource* breeze = static_cast<const MDF_tdst_WindField*>(data("SeaBreeze"))->pst_Source;
    EXPECT_FLOAT_EQ(breeze->f_MaxStrength, 1.5f);
    EXPECT_FLOAT_EQ(breeze->f_HalfWidth, 30.0f);
    const auto* pendulum = static_cast<const MDF_tdst_Pendulum*>(data("Crate"));
    EXPECT_FLOAT_EQ(pendulum->f_PivotFollow, 0.8f);
    EXPECT_FLOAT_EQ(pendulum->f_WindFactor, 3.0f);
    EXPECT_FLOAT_EQ(static_cast<const MDF_tdst_GlowHalo*>(data("Lantern"))->f_Size, 1.5f);
    EXPECT_EQ(static_cast<const MDF_tdst_Shadow*>(data("Cart"))->pst_Owner, by_name.at("Cart"));
    // The hero's foot ends its leg's chain, kept within the leg's length; the
    // leg's bones start at their rest places in their fathers' space.
    EXPECT_FLOAT_EQ(static_cast<const MDF_tdst_TwoBoneIKLimited*>(data("HeroBone5"))->f_Limit, 1.0f);
    const MATH_tdst_Vector shin = by_name.at("HeroLeftShin")->pst_Matrices[1].T;
    EXPECT_NEAR(shin.y, -0.04f, 1e-6f);
    EXPECT_NEAR(shin.z, -0.45f, 1e-6f);
    const auto* ambience = static_cast<const MDF_tdst_SoundEvents*>(data("HarbourAmbience"));
    // The music on state 0 and the ambience without position; the bell on
    // leaving (or when a script fires the trigger).
    ASSERT_EQ(ambience->ul_EnterCount, 2u);
    EXPECT_EQ(ambience->pul_EnterFamilies[0], 0u);
    EXPECT_EQ(ambience->pul_EnterFamilies[1], 2u);
    EXPECT_EQ(ambience->ul_Flags & 0x08u, 0x08u);
    ASSERT_EQ(ambience->ul_ExitCount, 1u);
    EXPECT_EQ(ambience->pul_ExitFamilies[0], 2u);
    EXPECT_FLOAT_EQ(ambience->st_EnterZone.pf_Data[3], 12.0f);
    // The pool: drawn by the special pass, its spring striking at random.
    const OBJ_tdst_GameObject* pool = by_name.at("HarbourWater");
    EXPECT_EQ(pool->pst_Base->pst_Visual->uc_Byte16, 1);
    EXPECT_NE(pool->pst_Base->pst_Visual->ul_DrawMask & 0x20000000u, 0u);
    const MDF_tdst_Modifier* second = pool->pst_Extended->pst_Modifiers->pst_Next;
    ASSERT_NE(second, nullptr);
    const auto* spring = static_cast<const MDF_tdst_WaterDisturber*>(second->p_Data);
    EXPECT_EQ(spring->ul_RandomMode, 1u);
    EXPECT_FLOAT_EQ(spring->f_RandomRange, 1.0f);
    EXPECT_FLOAT_EQ(spring->f_Period, 0.05f);
    const auto* stirred = static_cast<const MDF_tdst_WaterDisturber*>(data("DriftCrate"));
    EXPECT_EQ(stirred->ul_RandomMode, 0u) << "the crate stirs by its motion";
    // The lantern's chain: its hook pinned, three links each a quarter metre
    // below the one above, the wind along x up to its strength.
    const auto* chain = static_cast<const MDF_tdst_PointDynamics*>(data("LanternChain"));
    ASSERT_EQ(chain->ul_PointCount, 4u);
    ASSERT_EQ(chain->ul_SpringCount, 3u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(chain->dst_Points[i].ul_Flags & 1u, i == 0 ? 1u : 0u) << i;
        EXPECT_EQ(chain->dst_Points[i].ul_Index, i);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chain->dst_Springs[i].ul_A, i);
        EXPECT_EQ(chain->dst_Springs[i].ul_B, i + 1);
        EXPECT_FLOAT_EQ(chain->dst_Springs[i].f_Rest, 0.25f);
    }
    EXPECT_FLOAT_EQ(chain->st_WindHigh.x, -5.5f);
    EXPECT_FLOAT_EQ(chain->st_WindLow.x, 0.0f);
    EXPECT_FLOAT_EQ(chain->st_Gravity.z, -10.0f);
    // The crane's rope: its three segments, the hook's group members in
    // order, each 1.5 long, let go (hanging free) until someone takes hold;
    // the reinit tied each to the hook.
    const auto* rope = static_cast<const MDF_tdst_Rope2D*>(data("CraneHook"));
    ASSERT_EQ(rope->ul_SegmentCount, 3u);
    EXPECT_FLOAT_EQ(rope->f_SegmentLength, 1.5f);
    EXPECT_NE(rope->ul_Flags & MDF_C_Rope2DFree, 0u);
    EXPECT_FLOAT_EQ(rope->st_Acceleration.z, -10.0f);
    const char* segments[] = {"RopeSegment1", "RopeSegment2", "RopeSegment3"};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rope->dst_Segments[i].ul_Kind, static_cast<uint32_t>(MDF_C_Rope2DSegFree)) << i;
        EXPECT_EQ(rope->dst_Segments[i].st_Link.pst_Object, by_name.at(segments[i])) << i;
        EXPECT_EQ(rope->dst_Segments[i].pst_Reference, by_name.at("CraneHook")) << i;
    }

    // The objects' reinit entered the breeze's source in the wind list.
    const WindList* list = WindList_Get();
    ASSERT_NE(list, nullptr);
    bool listed = false;
    for (void* const* e = list->p_Table; e && e < list->p_NextElem; ++e) listed = listed || *e == breeze;
    EXPECT_TRUE(listed);
    EXPECT_EQ(breeze->pst_Owner, by_name.at("SeaBreeze"));
}

TEST_F(SampleArchive, TheCrateSwingsInTheBreezeAndTheGatesChainHangs) {
    ASSERT_NO_FATAL_FAILURE(LoadFirstList());
    auto object = [&](const char* name) { return const_cast<OBJ_tdst_GameObject*>(Named(manifest_, name)); };
    OBJ_tdst_GameObject *breeze = object("SeaBreeze"), *cart = object("Cart"), *crate = object("Crate"),
                        *gate = object("SeaGate");
    ASSERT_TRUE(breeze && cart && crate && gate);
    // The crate's receiver holds the breeze's source.
    const WindSource* source =
        static_cast<const MDF_tdst_WindField*>(breeze->pst_Extended->pst_Modifiers->p_Data)->pst_Source;
    ASSERT_EQ(WindReceiver_Kind(crate->pst_Extended->pst_WindReceiver), WindReceiver_C_Linked);
    const auto* receiver = static_cast<const WindReceiverLinked*>(crate->pst_Extended->pst_WindReceiver);
    EXPECT_EQ(receiver->pst_Source, source);
    const MDF_tdst_Modifier* chain = gate->pst_Extended->pst_Modifiers;
    ASSERT_TRUE(chain && chain->pst_Type->ul_Type == MDF_C_Type_ObjectChain);
    const auto* links = static_cast<const MDF_tdst_ObjectChain*>(chain->p_Data);
    ASSERT_EQ(links->pst_Head, object("MooringRing"));
    for (uint32_t i = 0; i < 4; ++i) ASSERT_NE(links->apst_Matrices[i], nullptr) << i;

    const float saved_dt = TIM_gf_FrameTime, saved_time = TIM_gf_CurrentTime;
    const float rod = MATH_fDistance(&crate->pst_Matrices[0].T, &cart->pst_Matrices[0].T);
    EXPECT_NEAR(rod, 1.2f, 1e-4f);
    float first_lean = 0.0f, farthest = 0.0f, weakest = 1e9f, strongest = 0.0f;
    for (int frame = 1; frame <= 300; ++frame) {
        TIM_gf_FrameTime = 1.0f / 60.0f;
        TIM_gf_CurrentTime = static_cast<float>(frame) / 60.0f;
        for (OBJ_tdst_GameObject* o : {breeze, crate, gate}) MDF_ApplyChainFlagged(o, MDF_C_DisplayPass);
        const MATH_tdst_Vector& at = crate->pst_Matrices[0].T;
        ASSERT_NEAR(MATH_fDistance(&at, &cart->pst_Matrices[0].T), rod, 1e-3f) << frame;
        const float lean = at.y - cart->pst_Matrices[0].T.y;
        if (first_lean == 0.0f) first_lean = lean;
        farthest = std::max(farthest, std::fabs(lean));
        weakest = std::min(weakest, source->st_Wind.y);
        strongest = std::max(strongest, source->st_Wind.y);
    }
    TIM_gf_FrameTime = saved_dt;
    TIM_gf_CurrentTime = saved_time;
    // The breeze blows inland along +Y in gusts; the crate, balanced on its
    // rod, is moved only by the wind: first downwind, then swinging wide.
    EXPECT_GT(strongest, weakest + 0.5f);
    EXPECT_GT(first_lean, 0.0f);
    EXPECT_GT(farthest, 0.5f);
    // The links hang below the ring at their length, above the quay.
    MATH_tdst_Vector previous = links->pst_Head->pst_Matrices[0].T;
    for (uint32_t i = 0; i < 4; ++i) {
        const MATH_tdst_Vector& p = links->apst_Matrices[i]->T;
        EXPECT_NEAR(MATH_fDistance(&p, &previous), 0.5f, 1e-2f) << i;
        EXPECT_GE(p.z, -1e-3f) << i;
        EXPECT_LT(p.z, previous.z) << i;
        previous = p;
    }
}

TEST_F(SampleArchive, TheGroupsOfTheWorldsObjectsLoadWithTheirMembers) {
    ASSERT_NO_FATAL_FAILURE(LoadFirstList());
    const std::vector<const Section*> groups = OfKind(manifest_, "group");
    ASSERT_FALSE(groups.empty());
    for (const Section* g : groups) {
        SCOPED_TRACE(g->header);
        // A skeleton is the model of an animated object's bones (the object
        // keeps its own copy of them): it is that object's model group.
        bool skeleton = false;
        for (const Section* s : OfKind(manifest_, "object")) {
            if (!s->Find("skeleton") || NumberOf(*s, "skeleton") != KeyOf(*g)) continue;
            // The lighthouse rock's skeletons come with the second list.
            if (NumberOf(*s, "world") == 0x03000030u) {
                skeleton = true;
                continue;
            }
            auto* o = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(*s)));
            ASSERT_NE(o, nullptr);
            ASSERT_NE(OBJ_pst_GetAnimData(o), nullptr);
            EXPECT_EQ(OBJ_pst_GetAnimData(o)->pst_ModelGroup, OBJ_p_LoadedForKey(KeyOf(*g)));
            skeleton = true;
        }
        if (skeleton) continue;
        const GRP_tdst_Group* group = nullptr;
        uint32_t holders = 0;
        for (const Section* s : OfKind(manifest_, "object")) {
            if (!s->Find("group") || NumberOf(*s, "group") != KeyOf(*g)) continue;
            auto* o = static_cast<const OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(*s)));
            ASSERT_NE(o, nullptr);
            ASSERT_NE(o->pst_Extended, nullptr);
            EXPECT_NE(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Group, 0u);
            if (!group) group = o->pst_Extended->pst_Group;
            EXPECT_EQ(o->pst_Extended->pst_Group, group);  // one record, shared
            holders += 1;
        }
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(OBJ_p_LoadedForKey(KeyOf(*g)), group);
        EXPECT_EQ(group->ul_Flags, NumberOf(*g, "word"));
        // Each object of the world that holds it counts one reference.
        EXPECT_EQ(group->ul_NbUses, holders);
        const std::vector<const samplegame::Field*> members = g->All("member");
        ASSERT_EQ(GRP_ul_GetNbEntries(group), members.size());
        for (uint32_t i = 0; i < members.size(); ++i) {
            EXPECT_EQ(GRP_GetObjectByIndex(group, i),
                      OBJ_p_LoadedForKey(samplegame::ParseNumber(members[i]->value, *members[i], *g)));
        }
    }
}

// The camera's models: the zone model's functions bind to compiled code by
// key (every key of the camera's entries that has compiled code, and only
// those), the camera and its manager carry their variables, and after the
// first frames each zone's box is its bounding volume placed where it stands.
TEST_F(SampleArchive, TheCameraModelsAreBoundAndTheZonesKnowTheirBoxes) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunWindowLoop(display, 3));
    std::set<uint32_t> compiled;
    for (const Section* s : OfKind(manifest_, "compiled")) compiled.insert(KeyOf(*s));
    // Entries 751-757: the zone model's tracks.
    const uint32_t zone_keys[] = {CameraZone_C_Key_Start,      CameraZone_C_Key_Messages,  CameraZone_C_Key_InitBox,
                                  CameraZone_C_Key_SwitchedOn, CameraZone_C_Key_SwitchedOff, CameraZone_C_Key_Unregister,
                                  CameraZone_C_Key_ClearTrack2};
    for (uint32_t key : zone_keys) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(compiled.count(key));
        const auto* f = static_cast<const AI_Function*>(OBJ_p_LoadedForKey(key));
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f->pfn_NativeCode, nullptr);
        EXPECT_EQ(f->pfn_NativeCode, AI_pfn_FindNativeCode(key));
    }
    const auto* camera = static_cast<const OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(0xcc000403u));
    const auto* manager = static_cast<const OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(0xb60024edu));
    ASSERT_TRUE(camera && manager);
    ASSERT_EQ(camera, Named(manifest_, "HarbourCamera"));
    AI_Instance* camera_vars = AI_pst_GetInstance(camera);
    AI_Instance* manager_vars = AI_pst_GetInstance(manager);
    ASSERT_TRUE(camera_vars && manager_vars && camera_vars->pc_VarsBuffer && manager_vars->pc_VarsBuffer);
    EXPECT_EQ(camera_vars->pst_Model->pst_VarSet->ul_SizeBufferInit, Camera_C_BufferSize);
    float interval = 0;
    std::memcpy(&interval, camera_vars->pc_VarsBuffer + Camera_mf_RayInterval + 4 + 19 * 4, 4);
    EXPECT_FLOAT_EQ(interval, 0.1f);
    uint32_t managed = 0;
    std::memcpy(&managed, manager_vars->pc_VarsBuffer + CAM_Manager_mk_Camera, 4);
    EXPECT_EQ(managed, plat::ToEngineAddress(camera));
    // The camera started and took view 0; the manager started, told
    // GameState it is there, and carries out the zone state.
    EXPECT_EQ(camera_vars->apst_Tracks[0], OBJ_p_LoadedForKey(Camera_C_Key_Messages));
    ASSERT_NE(WOR_gpst_DisplayWorld, nullptr);
    ASSERT_GT(WOR_gpst_DisplayWorld->ul_NbViews, 0u);
    EXPECT_EQ(WOR_gpst_DisplayWorld->pst_View[0].pst_Father, camera);
    EXPECT_EQ(manager_vars->apst_Tracks[0], OBJ_p_LoadedForKey(CAM_Manager_C_Key_Messages));
    EXPECT_EQ(manager_vars->apst_Tracks[2], OBJ_p_LoadedForKey(CAM_Manager_C_Key_ZoneState));
    int32_t present = 0, state = 0;
    std::memcpy(&present, AI_gpst_GlobalInstance->pc_VarsBuffer + GameState_mi_CamManagerPresent, 4);
    std::memcpy(&state, manager_vars->pc_VarsBuffer + CAM_Manager_mi_State, 4);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(state, 1);

    int zones = 0;
    for (const Section* s : OfKind(manifest_, "object")) {
        const auto* o = static_cast<const OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(*s)));
        AI_Instance* i = o ? AI_pst_GetInstance(o) : nullptr;
        if (!i || !i->pst_Model || i->pst_Model != OBJ_p_LoadedForKey(CameraZone_C_ModelKey)) continue;
        SCOPED_TRACE(s->header);
        ++zones;
        const std::vector<float> at = samplegame::ParseFloats(s->Get("position"), *s, 3);
        const std::vector<float> box = samplegame::ParseFloats(s->Get("box"), *s, 6);
        MATH_tdst_Vector lo, hi;
        std::memcpy(&lo, i->pc_VarsBuffer + CameraZone_mv_BoxMin, 12);
        std::memcpy(&hi, i->pc_VarsBuffer + CameraZone_mv_BoxMax, 12);
        EXPECT_FLOAT_EQ(lo.x, at[0] + box[0]);
        EXPECT_FLOAT_EQ(lo.y, at[1] + box[1]);
        EXPECT_FLOAT_EQ(lo.z, at[2] + box[2]);
        EXPECT_FLOAT_EQ(hi.x, at[0] + box[3]);
        EXPECT_FLOAT_EQ(hi.y, at[1] + box[4]);
        EXPECT_FLOAT_EQ(hi.z, at[2] + box[5]);
        // Start-up ran once: the message track on track 0, track 2 empty.
        EXPECT_EQ(i->apst_Tracks[0], OBJ_p_LoadedForKey(CameraZone_C_Key_Messages));
        EXPECT_EQ(i->apst_Tracks[2], nullptr);
    }
    EXPECT_EQ(zones, 2);
    // The sea gate's zone took its waypoint's sight.
    const auto* gate = Named(manifest_, "SeaGateZone");
    const auto* view = Named(manifest_, "SeaGateView");
    ASSERT_TRUE(gate && view);
    MATH_tdst_Vector sight, expected;
    std::memcpy(&sight, AI_pst_GetInstance(gate)->pc_VarsBuffer + CameraZone_mv_WaypointSight, 12);
    AI_EvalFunc_OBJSightGet_C(const_cast<OBJ_tdst_GameObject*>(view), &expected);
    EXPECT_FLOAT_EQ(sight.x, expected.x);
    EXPECT_FLOAT_EQ(sight.y, expected.y);
    EXPECT_FLOAT_EQ(sight.z, expected.z);
    // From (-8, -4, 4) towards (-8, 2, 1).
    EXPECT_NEAR(sight.y, 6.0f / std::sqrt(45.0f), 1e-5f);
    EXPECT_NEAR(sight.z, -3.0f / std::sqrt(45.0f), 1e-5f);
}

TEST_F(SampleArchive, TheUniverseLoadsTheFirstListAndEveryFrameDrawsIt) {
    const Section& world = *OfKind(manifest_, "world").at(0);
    const uint32_t background = NumberOf(world, "background");
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunWindowLoop(display, 3));

    // The universe's first run loaded the list; its world is shown.
    ASSERT_NE(WOR_gpst_DisplayWorld, nullptr);
    EXPECT_EQ(display->pst_AttachedWorld, WOR_gpst_DisplayWorld);
    EXPECT_EQ(WOR_gpst_DisplayWorld->ul_BackgroundColor, background);
    // Three frames, each: clear to the world's colour, the fog request, the
    // camera, ..., the flip; after it only the changed procedural textures'
    // requests (12) of the frame step.
    std::vector<std::vector<testsupport::DriverCall>> frames;
    for (const testsupport::DriverCall& c : testsupport::RecordingDriver::Calls()) {
        if (c.slot == 5 && c.args.at(0) == 3) frames.emplace_back();
        if (!frames.empty()) frames.back().push_back(c);
    }
    ASSERT_EQ(frames.size(), 3u);
    const uint64_t fog = reinterpret_cast<uintptr_t>(&display->st_Fog);
    const uint64_t camera = reinterpret_cast<uintptr_t>(&display->st_Camera);
    for (const auto& frame : frames) {
        ASSERT_GE(frame.size(), 4u);
        EXPECT_EQ(frame[0], (testsupport::DriverCall{5, {3, background}}));
        EXPECT_EQ(frame[1], (testsupport::DriverCall{11, {1, fog}}));
        EXPECT_EQ(frame[2], (testsupport::DriverCall{9, {camera}}));
        size_t flip = frame.size();
        while (flip > 0 && frame[flip - 1].slot == 11 && frame[flip - 1].args.at(0) == 12) --flip;
        ASSERT_GT(flip, 0u);
        EXPECT_EQ(frame[flip - 1], (testsupport::DriverCall{7, {}}));
    }
    // The display pass placed the camera of view 0 between the brackets.
    EXPECT_GT(frames[0].size(), 4u);
}

// One frame of the harbour through the recording driver: every object with
// a visual that is shown draws each element of its mesh, after the blend
// state of the element's material.
TEST_F(SampleArchive, EveryVisualObjectOfTheHarbourIsDrawnWithItsMaterials) {
    // Seen from where the manifest places the camera, every one of them is
    // in view (the camera turns to the player from his first frame on).
    ASSERT_NO_FATAL_FAILURE(HoldCameraStill());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunWindowLoop(display, 2));
    ENG_gpst_MainDisplay = nullptr;
    const std::vector<testsupport::DriverCall>& calls = testsupport::RecordingDriver::Calls();
    int drawn_objects = 0;
    for (const Section* s : OfKind(manifest_, "object")) {
        if (!s->Find("graphic")) continue;
        // The lighthouse rock's objects come with the other list.
        if (NumberOf(*s, "world") != 0x03000020u) continue;
        // Hidden at load: loaded with its graphics but not drawn.
        if (const auto* status = s->Find("status"); status && status->value.find("HiddenAtLoad") != std::string::npos) continue;
        // The renderer's special pass draws it (the pool; its picture is
        // seen by the image test).
        if (const auto* draw = s->Find("draw"); draw && draw->value == "special") continue;
        // A level-of-detail selector draws one of its levels (seen below).
        if (!OfKind(manifest_, "lod").empty() && NumberOf(*s, "graphic") == KeyOf(*OfKind(manifest_, "lod").at(0))) continue;
        // Particles and screen texts draw through the effects' temporary mesh (seen below).
        bool is_mesh = false;
        for (const Section* m : OfKind(manifest_, "mesh")) is_mesh |= KeyOf(*m) == NumberOf(*s, "graphic");
        if (!is_mesh) continue;
        SCOPED_TRACE(s->header);
        auto* o = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(*s)));
        ASSERT_NE(o, nullptr);
        const OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
        ASSERT_NE(v->pst_GO, nullptr);
        ASSERT_EQ(v->pst_GO, OBJ_p_LoadedForKey(NumberOf(*s, "graphic")));
        ASSERT_EQ(v->pst_Material, OBJ_p_LoadedForKey(NumberOf(*s, "material")));
        const auto* mesh = reinterpret_cast<const MeshRecord*>(v->pst_GO);
        ASSERT_GT(mesh->l_NbElements, 0);
        for (int32_t e = 0; e < mesh->l_NbElements; ++e) {
            const uint64_t element = reinterpret_cast<uintptr_t>(&mesh->dst_Element[e]);
            const SingleMaterial* m = MTL_ResolveForElement(v->pst_Material, mesh->dst_Element[e].l_MaterialId);
            ASSERT_NE(m->pst_FirstLayer, nullptr);
            bool found = false;
            for (size_t i = 1; i < calls.size() && !found; ++i) {
                const auto& c = calls[i];
                if (c.slot != 10 || c.args.at(0) != element) continue;
                // The element's material's layer set the blend state just before.
                found = calls[i - 1].slot == 12 &&
                        calls[i - 1].args.at(0) == static_cast<uint64_t>(static_cast<int64_t>(m->pst_FirstLayer->w_Texture)) &&
                        calls[i - 1].args.at(1) == m->pst_FirstLayer->ul_Flags &&
                        c.args.at(3) == static_cast<uint64_t>(mesh->l_NbPoints);
            }
            EXPECT_TRUE(found) << "element " << e;
        }
        ++drawn_objects;
    }
    // The cart, the two crates, the quay, the gull, the notice board, the
    // bench, the hero's wall, its step crate, the stones at the water's
    // edge, the two pots, the winch post, the bell, the companion's crate
    // stack, the practice post, the mooring post, the hero's sword, the
    // climbing course's beam and high wall, the three stone steps west of
    // it, the pressure plate, the gate it raises, the barrel, the spike
    // trap, the narrow ledge and its wall, the
    // mooring bollard, the forge and its shed, the lantern's hook, its two
    // links, the lantern and the plate it knocks on, the pot beside the
    // lever, and the swing pole, the trapeze bar, the lighthouse lamp and its
    // light, the three stone steps, the low wall, the crane and its rope's
    // three segments, the raised quay beyond the north edge and its ladder,
    // the switch on the west quay and the post that sends the companion to
    // it, the slab of her parking spot (the sea gate and the warehouse's
    // stock are hidden, the pool waits for the special pass).
    EXPECT_EQ(drawn_objects, 52);
}

// The quay takes the shadows cast on it: its material is marked a receiver
// (flag 0x80 without the transparency bit), so its visual is one (0x10000),
// and it is drawn at once (0x10000000) rather than after the shadows are laid.
TEST_F(SampleArchive, TheQuayTakesTheShadowsAndIsDrawnBeforeThem) {
    ASSERT_NO_FATAL_FAILURE(LoadFirstList());
    const auto* quay = Named(manifest_, "Quay");
    ASSERT_NE(quay, nullptr);
    const OBJ_tdst_Visual* v = quay->pst_Base->pst_Visual;
    const auto* m = reinterpret_cast<const SingleMaterial*>(v->pst_Material);
    ASSERT_EQ(GOBJ_GetTypeNumber(v->pst_Material), 5u);
    EXPECT_EQ(m->ul_RenderFlags & 0xC0, 0x80u);
    EXPECT_NE(v->ul_DrawMask & 0x10000u, 0u);
    EXPECT_NE(v->ul_DrawMask & 0x10000000u, 0u);
    // The bench that shades it casts, and is no receiver itself.
    const auto* bench = Named(manifest_, "Bench");
    ASSERT_NE(bench, nullptr);
    EXPECT_NE(MDF_FindModifier(const_cast<OBJ_tdst_GameObject*>(bench), MDF_C_Type_Shadow, 0, 0), nullptr);
    EXPECT_EQ(bench->pst_Base->pst_Visual->ul_DrawMask & 0x10000u, 0u);
}

// The notice board's panels show the textures that change while the game
// runs: the ripple and the video compute new pixels every frame, and the
// sign shows its two pictures in turn.
TEST_F(SampleArchive, TheNoticeBoardsRippleVideoAndSignChangeFromFrameToFrame) {
    testsupport::TestDisplay display;
    display->l_Width = 800;
    display->l_Height = 600;
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, 2));
    auto index_of = [](BIG_KEY key) {
        const TextureListEntry* e = TEX_FindByKey(key);
        return e ? e->w_Index : int16_t{-1};
    };
    for (BIG_KEY key : {0x06000010u, 0x06000011u}) {
        SCOPED_TRACE(key);
        ProceduralTexture* p = TEX_ProcFind(index_of(key));
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->pul_Pixels, nullptr);
        const size_t n = size_t{p->uw_Width} * p->uw_Height;
        ASSERT_GT(n, 0u);
        const std::vector<uint32_t> before(p->pul_Pixels, p->pul_Pixels + n);
        for (int i = 0; i < 3; ++i) TEX_ProcUpdateAll(display.get());
        EXPECT_NE(std::vector<uint32_t>(p->pul_Pixels, p->pul_Pixels + n), before);
    }
    // The sign: 15 ticks (a quarter second) for each picture.
    const int16_t sign = index_of(0x06000012);
    const AnimatedTexture* a = TEX_AnimatedFind(sign);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->uc_FrameCount, 2);
    // Two pictures of their own, each shown in turn for longer than a frame
    // of 0.3 s is not.
    ASSERT_NE(a->dst_Frames[0].w_Index, a->dst_Frames[1].w_Index);
    const float saved = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 0.3f;
    for (int step = 0; step < 3; ++step) {
        const uint8_t before = a->uc_Current;
        TEX_AnimatedUpdateAll();
        EXPECT_EQ(a->uc_Current, (before + 1) % 2) << step;
        const int16_t shown = TEX_GetTexture(sign)->w_Linked;
        EXPECT_TRUE(shown == a->dst_Frames[0].w_Index || shown == a->dst_Frames[1].w_Index) << shown;
    }
    TIM_gf_FrameTime = saved;
    ENG_gpst_MainDisplay = nullptr;
}

// Two frames of the harbour, then a frame from inside the sea mist: the
// lantern is a light of the frame, the warehouse draws a level of its
// selector, and the mist's fog is the view's while the camera stands in it.
TEST_F(SampleArchive, TheLanternIsAFrameLightAndTheMistFogsTheView) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunWindowLoop(display, 2));
    // Frames of view 0 from a point towards another: the world display culls
    // what lies outside the view.
    WOR_tdst_World* world = WOR_gpst_DisplayWorld;
    ASSERT_NE(world, nullptr);
    world->pst_View[0].pst_Father = nullptr;
    auto frame_from = [&](MATH_tdst_Vector eye, MATH_tdst_Vector at) {
        LookFrom(&world->pst_View[0].st_CameraMatrix, eye, at);
        testsupport::RecordingDriver::Clear();
        DSP_BeginFrame(display.get());
        WOR_DisplayWorld(world, display.get());
    };
    frame_from({0, -16, 7}, {0, 0, 0});  // the harbour camera's view
    DSP_EndFrame(display.get());
    auto* lantern = const_cast<OBJ_tdst_GameObject*>(Named(manifest_, "Lantern"));
    auto* warehouse = const_cast<OBJ_tdst_GameObject*>(Named(manifest_, "Warehouse"));
    ASSERT_NE(lantern, nullptr);
    ASSERT_NE(warehouse, nullptr);
    const LightRecord* light = LGT_GetLight(lantern);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(LGT_Kind(light), LGT_C_Kind_Omni);
    const LGT_tdst_List& list = display->st_LightList;
    EXPECT_NE(std::find(list.dpst_Object, list.dpst_Object + list.l_Count, lantern), list.dpst_Object + list.l_Count);

    // The warehouse's selector drew one of its two levels' elements.
    const auto* lod = reinterpret_cast<const LodRecord*>(warehouse->pst_Base->pst_Visual->pst_GO);
    ASSERT_EQ(GOBJ_GetTypeNumber(&lod->st_Header), GOBJ_C_Type_LOD);
    ASSERT_EQ(lod->uc_NbLevels, 2);
    bool level_drawn = false;
    for (const testsupport::DriverCall& c : testsupport::RecordingDriver::Calls()) {
        for (GraphicObject* level : lod->apst_Level) {
            const auto* m = reinterpret_cast<const MeshRecord*>(level);
            if (m && c.slot == 10 && c.args.at(0) == reinterpret_cast<uintptr_t>(&m->dst_Element[0])) level_drawn = true;
        }
    }
    EXPECT_TRUE(level_drawn);

    // A frame from inside the mist's box, towards the harbour.
    frame_from({-25, 2, 4}, {0, 2, 1});
    EXPECT_EQ(display->st_Fog.uc_Flags, 1);
    EXPECT_FLOAT_EQ(display->st_Fog.f_Start, 2.0f);
    EXPECT_FLOAT_EQ(display->st_Fog.f_End, 30.0f);
    EXPECT_EQ(display->st_Fog.ul_Color, 0x00A09080u);
    EXPECT_FLOAT_EQ(display->st_Fog.f_Density, 0.8f);
    const uint64_t fog = reinterpret_cast<uintptr_t>(&display->st_Fog);
    int fog_requests = 0;
    for (const testsupport::DriverCall& c : testsupport::RecordingDriver::Calls()) fog_requests += c.slot == 11 && c.args.at(0) == 1 && c.args.at(1) == fog;
    EXPECT_GT(fog_requests, 1);  // the frame's and the drawn meshes'
    DSP_EndFrame(display.get());
}

// Two flares over the lantern, each in a colour of its own: the first with
// its occlusion test off (4100 clears mode bit 0x8), the second with the
// default mode. Nothing writes the scene depth the test compares with, so
// the second never shows while the first is drawn at full intensity on
// every frame.
constexpr uint32_t kOpenFlare = 0xFF20C0FFu;
constexpr uint32_t kTestedFlare = 0xFFFF00FFu;
std::vector<uint32_t> g_flare_colors;
void (*g_flare_render)(OBJ_tdst_GameObject*) = nullptr;
std::vector<int32_t> g_ray_points;
void RecordFlare(OBJ_tdst_GameObject* o) {
    const MeshRecord* m = GFX_gpst_TempMesh;
    if (o == GFX_gpst_TempObject && m && m->dul_PointColors && m->l_NbPoints == 4) g_flare_colors.push_back(m->dul_PointColors[1]);
    if (o == GFX_gpst_TempObject && m) g_ray_points.push_back(m->l_NbPoints);
    g_flare_render(o);
}

// The two flares in the world's scene list, at the lantern.
std::array<int32_t, 2> PlaceLanternFlares(WOR_tdst_World* world, const OBJ_tdst_GameObject* lantern) {
    EffectRecord** scene = &world->pst_SceneEffects;
    const MATH_tdst_Vector at = lantern->pst_Matrices[0].T;
    std::array<int32_t, 2> ids{};
    for (int i = 0; i < 2; ++i) {
        ids[i] = GFX_CreateInPool2(scene, 4, nullptr);
        GFX_SetRefParam(scene, ids[i], 4200, &at);
        GFX_SetIntParam(scene, ids[i], 4102, static_cast<int32_t>(i == 0 ? kOpenFlare : kTestedFlare));
        GFX_SetFloatParam(scene, ids[i], 4000, std::bit_cast<uint32_t>(8.0f));
        GFX_SetFlag(scene, ids[i], 0, 1);
    }
    GFX_SetIntParam(scene, ids[0], 4100, GFX_GetIntParam(scene, ids[0], 4100) & ~0x8);
    return ids;
}

// The harbour camera's view, held still: from (0, -16, 7) towards the origin.
void HoldHarbourCamera(WOR_tdst_View& view, DisplayRecord* display) {
    view.pst_Father = nullptr;
    view.pst_Display = display;
    view.uc_Flags |= WOR_C_ViewFlag_Displayed;
    LookFrom(&view.st_CameraMatrix, {0, -16, 7}, {0, 0, 0});
}

TEST_F(SampleArchive, OfTwoFlaresOverTheLanternOnlyTheOneWithoutTheDepthTestShows) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunWindowLoop(display, 2));
    WOR_tdst_World* world = WOR_gpst_DisplayWorld;
    ASSERT_NE(world, nullptr);
    const auto* lantern = Named(manifest_, "Lantern");
    ASSERT_NE(lantern, nullptr);
    const std::array<int32_t, 2> ids = PlaceLanternFlares(world, lantern);
    ASSERT_NE(ids[0], -1);
    ASSERT_NE(ids[1], -1);
    EffectRecord** scene = &world->pst_SceneEffects;
    EXPECT_EQ(GFX_GetIntParam(scene, ids[0], 4100), 0x0006);
    EXPECT_EQ(GFX_GetIntParam(scene, ids[1], 4100), 0x000E);

    ASSERT_GT(world->ul_NbViews, 0u);
    HoldHarbourCamera(world->pst_View[0], display.get());
    g_flare_render = GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render;
    GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = RecordFlare;
    int depth_requests = 0;
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE(frame);
        g_flare_colors.clear();
        testsupport::RecordingDriver::Clear();
        DisplayFrame(world, display.get());
        EXPECT_EQ(std::count(g_flare_colors.begin(), g_flare_colors.end(), kOpenFlare), 1);
        EXPECT_EQ(std::count(g_flare_colors.begin(), g_flare_colors.end(), kTestedFlare), 0);
        for (const testsupport::DriverCall& c : testsupport::RecordingDriver::Calls())
            depth_requests += c.slot == 11 && c.args.at(0) == 27;
    }
    GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = g_flare_render;
    const auto* open = static_cast<const FlareEffect*>(GFX_FindById(scene, ids[0])->p_Data);
    const auto* tested = static_cast<const FlareEffect*>(GFX_FindById(scene, ids[1])->p_Data);
    EXPECT_EQ(open->f_Intensity, 1.0f);
    EXPECT_TRUE(tested->ul_Mode & GFX_C_FlareMode_Hidden);
    EXPECT_LE(tested->f_Intensity, 0.0f);
    // The tested flare asked the driver for the scene depth at its point on
    // every frame after the first (whose jump from the origin hid it at once).
    EXPECT_GE(depth_requests, 29);
}

// What the brazier's sparks and the harbour sign draw: each draw of the
// temporary mesh for the brazier (its points and the particles it held), and
// each draw of the text module's object (its points and UVs, and the object
// whose text it drew).
struct SparkDraw {
    int32_t points;
    uint32_t particles;
};
std::vector<SparkDraw> g_spark_draws;
std::vector<std::vector<std::pair<float, float>>> g_text_uvs;
std::vector<int32_t> g_text_points;
std::vector<const OBJ_tdst_GameObject*> g_text_owners;
OBJ_tdst_GameObject* g_brazier = nullptr;
uint32_t g_brazier_key = 0;
void (*g_harbour_render)(OBJ_tdst_GameObject*) = nullptr;
void RecordHarbour(OBJ_tdst_GameObject* o) {
    const MeshRecord* m = GFX_gpst_TempMesh;
    // The brazier is known once the world has loaded it.
    if (!g_brazier) g_brazier = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(g_brazier_key));
    if (m && o == GFX_gpst_TempObject && CurrentDisplay->pst_CurrentGO == g_brazier) {
        const ParticleInstance* inst = PART_GetInstance(g_brazier);
        uint32_t particles = 0;
        for (uint32_t i = 0; inst && i < inst->ul_NbSystems; ++i) particles += inst->dst_System[i].uw_NbParticles;
        g_spark_draws.push_back({m->l_NbPoints, particles});
    }
    if (m && o == TXO_GetModuleObject()) {
        g_text_points.push_back(m->l_NbPoints);
        g_text_owners.push_back(CurrentDisplay->pst_CurrentGO);
        g_text_uvs.emplace_back();
        for (int32_t i = 0; i < m->l_NbUVs; ++i) g_text_uvs.back().emplace_back(m->dst_UV[i][0], m->dst_UV[i][1]);
    }
    g_harbour_render(o);
}

// 120 frames of the main loop: the brazier's sparks rise from it, each no
// higher and no farther out than its speed allows in its lifetime, and draw
// as four points each. Then the sign takes the world's first text and shows
// one quad per character, with the glyph's coordinates of the sign's font;
// the title, which the global script gave the same text, shows it in the
// title's font.
TEST_F(SampleArchive, TheBraziersSparksRiseAndTheSignShowsTheHarboursName) {
    testsupport::TestDisplay display;
    display->l_Width = 800;
    display->l_Height = 600;
    g_spark_draws.clear();
    g_text_uvs.clear();
    g_text_points.clear();
    g_text_owners.clear();
    g_harbour_render = GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render;
    GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = RecordHarbour;
    // The drawing goes back to the mesh's own however the test ends.
    struct Restore {
        ~Restore() { GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = g_harbour_render; }
    } restore;
    const Section* brazier = ObjectNamed(manifest_, "Brazier");
    ASSERT_NE(brazier, nullptr);
    g_brazier_key = KeyOf(*brazier);
    ASSERT_NO_FATAL_FAILURE(HoldCameraStill());
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, 120));
    ASSERT_NE(g_brazier, nullptr);

    const ParticleGenerator* g = PART_GetGenerator(g_brazier);
    const ParticleInstance* inst = PART_GetInstance(g_brazier);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(inst, nullptr);
    const MATH_tdst_Vector at = g_brazier->pst_Matrices[0].T;
    // The longest life, the fastest start and the upward pull bound how far a
    // spark gets from the hemisphere it starts in.
    const float* P = g->af_Param;
    const float life = P[13] + P[15] + P[17] + 1.0f / 60.0f;
    const float rise = P[1] + P[5] * life + 0.5f * P[21] * life * life;
    const float spread = P[1] + P[5] * life;
    uint32_t seen = 0;
    for (uint32_t i = 0; i < inst->ul_NbSystems; ++i) {
        const ParticleSystem& s = inst->dst_System[i];
        for (uint32_t k = 0; k < s.uw_NbParticles; ++k, ++seen) {
            const MATH_tdst_Vector p = s.dst_Particle[k].st_Pos;
            EXPECT_GE(p.z, at.z - 1e-4f) << k;
            EXPECT_LE(p.z, at.z + rise) << k;
            EXPECT_LE(std::hypot(p.x - at.x, p.y - at.y), spread) << k;
        }
    }
    EXPECT_GT(seen, 0u);
    ASSERT_FALSE(g_spark_draws.empty());
    for (const SparkDraw& d : g_spark_draws) EXPECT_EQ(d.points, static_cast<int32_t>(4 * d.particles));
    EXPECT_GT(g_spark_draws.back().particles, 0u);

    // The sign.
    ASSERT_GT(TEXT_gi_NbListBanks, 0);
    const char* name = TEXT_pc_GetText(TEXT_gdpst_ListBanks[0], 0);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Ostrel harbour");
    auto* sign = const_cast<OBJ_tdst_GameObject*>(Named(manifest_, "HarbourSign"));
    ASSERT_NE(sign, nullptr);
    TextObject2D* text = TXO_GetFromObject(sign);
    ASSERT_NE(text, nullptr);
    TXO_SetEntryText(sign, 0, name);
    const MATH_tdst_Vector corner{0.1f, 0.1f, 0.0f};
    TXO_SetEntryPosition(text, 0, &corner);
    ASSERT_EQ(TXO_GetEntryCharCount(text, 0), static_cast<int32_t>(std::strlen(name)));
    g_text_uvs.clear();
    g_text_points.clear();
    g_text_owners.clear();
    WOR_tdst_World* world = WOR_gpst_DisplayWorld;
    ASSERT_NE(world, nullptr);
    DSP_BeginFrame(display.get());
    WOR_DisplayWorld(world, display.get());
    DSP_EndFrame(display.get());
    GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = g_harbour_render;
    auto* title = const_cast<OBJ_tdst_GameObject*>(Named(manifest_, "Title"));
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(g_text_points.size(), 2u);
    const size_t n = std::strlen(name);
    std::vector<const FontDescriptor*> fonts;
    for (OBJ_tdst_GameObject* owner : {sign, title}) {
        SCOPED_TRACE(owner == sign ? "sign" : "title");
        const auto drawn = std::find(g_text_owners.begin(), g_text_owners.end(), owner);
        const auto d = static_cast<size_t>(drawn - g_text_owners.begin());
        ASSERT_LT(d, g_text_owners.size());
        ASSERT_EQ(g_text_points[d], static_cast<int32_t>(4 * n));
        ASSERT_GE(g_text_uvs[d].size(), 4 * n);
        TextObject2D* t = TXO_GetFromObject(owner);
        TXO_UseMaterialOf(t, owner);
        const FontDescriptor* font = TXO_GetFontDesc(t, 0);
        ASSERT_NE(font, nullptr);
        fonts.push_back(font);
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const float* glyph = font->af_Glyph[static_cast<uint8_t>(name[i]) - 32];
            const std::pair<float, float> want[4] = {
                {glyph[0], glyph[3]}, {glyph[0], glyph[2]}, {glyph[1], glyph[2]}, {glyph[1], glyph[3]}};
            for (int k = 0; k < 4; ++k) EXPECT_EQ(g_text_uvs[d][4 * i + k], want[k]) << k;
        }
    }
    EXPECT_NE(fonts[0], fonts[1]);
    g_brazier = nullptr;
    g_brazier_key = 0;
}

// The harbour sun's script raises sun rays over the far end of the harbour: the
// effect is in the scene list with the script's position and colour. With
// the occlusion test on and no scene depth written they stay dark while
// every frame asks the driver for the depth of their nine samples; a scene
// depth beyond them lets them show.
TEST_F(SampleArchive, TheSunsScriptRaisesSunRaysThatShowOnlyInFrontOfTheSceneDepth) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunWindowLoop(display, 3));
    WOR_tdst_World* world = WOR_gpst_DisplayWorld;
    ASSERT_NE(world, nullptr);
    EffectRecord** scene = &world->pst_SceneEffects;
    const EffectRecord* rays = nullptr;
    for (const EffectRecord* e = *scene; e; e = e->pst_Next) {
        if (e->uc_Type == 18) rays = e;
    }
    ASSERT_NE(rays, nullptr);
    auto* sun = const_cast<OBJ_tdst_GameObject*>(Named(manifest_, "HarbourSun"));
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(rays->pst_Owner, sun);
    const AI_Instance* instance = AI_pst_GetInstance(sun);
    ASSERT_TRUE(instance && instance->pc_VarsBuffer);
    int32_t id;
    std::memcpy(&id, instance->pc_VarsBuffer, 4);
    EXPECT_EQ(id, rays->uw_Id);
    const auto* data = static_cast<const SunRaysEffect*>(rays->p_Data);
    EXPECT_EQ(data->st_Pos.x, 0.0f);
    EXPECT_EQ(data->st_Pos.y, 100.0f);
    EXPECT_EQ(data->st_Pos.z, -20.0f);
    EXPECT_EQ(data->ul_Color, 0xFFFFD890u);
    EXPECT_EQ(data->ul_Mode, GFX_C_SunRays_AtPos | GFX_C_SunRays_Occlusion);

    ASSERT_GT(world->ul_NbViews, 0u);
    HoldHarbourCamera(world->pst_View[0], display.get());
    g_flare_render = GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render;
    GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = RecordFlare;
    // Counts the frames whose temporary mesh held the rays (three points each).
    auto frames = [&](int count, int* depth_requests) {
        int drawn = 0;
        for (int f = 0; f < count; ++f) {
            g_ray_points.clear();
            testsupport::RecordingDriver::Clear();
            DisplayFrame(world, display.get());
            drawn += std::count(g_ray_points.begin(), g_ray_points.end(), 3 * data->l_Rays) > 0;
            for (const testsupport::DriverCall& c : testsupport::RecordingDriver::Calls())
                *depth_requests += c.slot == 11 && c.args.at(0) == 27;
        }
        return drawn;
    };
    int requests = 0;
    EXPECT_EQ(frames(5, &requests), 0);
    EXPECT_EQ(requests, 5 * 9);
    for (float b : data->af_Sector) EXPECT_EQ(b, 0.0f);
    GFX_gf_OcclusionDepth = 1.0e6f;
    requests = 0;
    EXPECT_EQ(frames(5, &requests), 5);
    EXPECT_GT(data->af_Sector[0], 0.5f);
    GFX_gf_OcclusionDepth = 0.0f;
    GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = g_flare_render;
}

// The game's frames on the sample, with dynamic loading (the universe, the
// list and the world from their streams) and without (from the archive).
class SampleScripts : public SampleArchive, public testing::WithParamInterface<bool> {
protected:
    SampleScripts() { dynamic_loading_ = GetParam() ? 1 : 0; }

    // The object of the manifest with that name.
    const Section& Object(const char* name) const {
        if (const Section* s = ObjectNamed(manifest_, name)) return *s;
        throw std::runtime_error(std::string("no object ") + name);
    }

};

// The universe's instance is the game state: its variables come from the
// game state's layout, it saves only the seven words a saved game keeps
// (within the 200 bytes the loader gives the global instance), its map track
// loaded the harbour's list at once, and its other track clears the rewind
// manager's word every frame.
TEST_P(SampleScripts, TheUniverseIsTheGameStateWhoseMapTrackLoadsTheHarbour) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, 3));
    ENG_gpst_MainDisplay = nullptr;
    AI_Instance* gs = AI_gpst_GlobalInstance;
    ASSERT_NE(gs, nullptr);
    ASSERT_NE(gs->pc_VarsBuffer, nullptr);
    const AI_VarSet* vars = gs->pst_Model->pst_VarSet;
    EXPECT_EQ(vars->ul_SizeBufferInit, GameState_gst_Layout.ul_BufferSize);
    std::set<int32_t> saved;
    uint32_t saved_bytes = 0;
    for (uint32_t v = 0; v < vars->ul_NbVars; ++v) {
        if (!(vars->pst_VarsDes[v].uw_Flags & AI_C_VarFlag_Saved)) continue;
        saved.insert(vars->pst_VarsDes[v].i_Offset);
        saved_bytes += 4 * AI_ul_ElemCount(vars->pst_VarsDes[v].ul_CountWord);
    }
    EXPECT_EQ(saved, (std::set<int32_t>{0x00, 0x08, 0x94, 0xb0, 0xe8, 0xfc, 0x110, 0x16c}));
    EXPECT_LE(saved_bytes, 200u);
    const auto word = [&](int32_t offset) {
        int32_t v;
        std::memcpy(&v, gs->pc_VarsBuffer + offset, 4);
        return v;
    };
    EXPECT_EQ(word(GameState_mk_CurrentMap), 0x0B015CEA);
    EXPECT_EQ(word(GameState_mk_MapToLoad), 0x0B015CEA);
    // The player stands in the checkpoint round his start: it is the one
    // stored, on the harbour's list.
    EXPECT_EQ(word(GameState_mi_StartPoint), 1);
    EXPECT_EQ(word(GameState_mk_CheckpointMap), 0x0B015CEA);
    EXPECT_EQ(word(GameState_mi_EquipmentWord), 3);
    EXPECT_EQ(word(GameState_mi_RewindManagerStarted), 0);
    EXPECT_EQ(gs->apst_Tracks[1], OBJ_p_LoadedForKey(GameState_C_Key_trk_Main));
    EXPECT_EQ(gs->apst_Tracks[2], OBJ_p_LoadedForKey(GameState_C_Key_trk_ClearFlag));
    EXPECT_EQ(WOR_gul_MainWorldKey, KeyOf(*OfKind(manifest_, "world").at(0)));
}

TEST_P(SampleScripts, TheLeverCountsItsFramesAndHearsItsWorldCome) {
    const uint32_t universe = BIG_gst.st_ToSave.ul_UniverseKey;
    EXPECT_EQ(HasStream(universe), GetParam());
    testsupport::TestDisplay display;
    constexpr int kFrames = 5;
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, kFrames));
    ENG_gpst_MainDisplay = nullptr;

    // The universe's script loaded the list once.
    const std::string log = game_.dir().Read("game/QAR.LOG");
    const std::string wol = "Loading WOL: 0XB015CEA";
    ASSERT_NE(log.find(wol), std::string::npos) << log;
    EXPECT_EQ(log.find(wol, log.find(wol) + 1), std::string::npos) << log;

    const Section& lever = Object("GateLever");
    auto* o = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(lever)));
    ASSERT_NE(o, nullptr);
    const AI_Instance* i = AI_pst_GetInstance(o);
    ASSERT_NE(i, nullptr);
    ASSERT_NE(i->pc_VarsBuffer, nullptr);
    EXPECT_EQ(plat::ToEngineAddress(i->pst_Model),
              LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(NumberOf(*OfKind(manifest_, "instance").at(0), "model"))));
    // Pulled (offset 0) and Frames (offset 4), as the manifest lays them out.
    int32_t pulled, frames;
    std::memcpy(&pulled, i->pc_VarsBuffer, 4);
    std::memcpy(&frames, i->pc_VarsBuffer + 4, 4);
    // Event 4 came once, when the world was in.
    EXPECT_EQ(pulled, 1);
    // The list loads inside the first frame's universe run, before the world
    // update: track 0 ran in every frame.
    EXPECT_EQ(frames, kFrames);
}

// The list stays the harbour's while the hero stays on the quay (the way
// behind the sea gate changes it: SampleLever); every frame the lever keeps
// its frame count in its factory entry.
TEST_P(SampleScripts, TheLeverKeepsItsFrameCountAndTheListStaysWithoutTheHero) {
    testsupport::TestDisplay display;
    // Every frame lasts at least 1 ms of engine time: 0.1 s pass within these.
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, 250));
    ENG_gpst_MainDisplay = nullptr;

    const std::string log = game_.dir().Read("game/QAR.LOG");
    const size_t first = log.find("Loading WOL: 0XB015CEA");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Loading WOL: 0X2000011"), std::string::npos) << log;
    EXPECT_EQ(OBJ_p_LoadedForKey(KeyOf(Object("Beacon"))), nullptr);
    const uint32_t lever_key = KeyOf(Object("GateLever"));
    auto* lever = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(lever_key));
    ASSERT_NE(lever, nullptr);
    const AI_Instance* i = AI_pst_GetInstance(lever);
    ASSERT_NE(i, nullptr);
    int32_t frames;
    std::memcpy(&frames, i->pc_VarsBuffer + 4, 4);
    EXPECT_GT(frames, 0);
    // The lever's entry holds its frame count, committed into its record.
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryGetEntry(lever_key, &entry, 0), 1);
    EXPECT_EQ(AI_FACTValueGet(entry, 0), frames);
    EXPECT_NE(entry->uc_Flag & AI_C_FactCommitted, 0);
    ASSERT_NE(entry->pc_Record, nullptr);
    uint32_t record[2];
    std::memcpy(record, entry->pc_Record, 8);
    EXPECT_EQ(record[0], lever_key);
    EXPECT_EQ(static_cast<int32_t>(record[1]), frames);
    // Text references read the banks of the main world's list.
    const Section& bank = *OfKind(manifest_, "bank").at(0);
    const char* text = AI_TEXTGet(KeyOf(bank), 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), samplegame::Unquote(*bank.All("english").at(1), bank));
    // The in-game menus' text files come with the common list, every line
    // of them in the language played.
    const uint32_t menu_files[] = {0x0B0041CDu, 0x0B00449Cu, 0x0B00461Du, 0x0B008C4Eu};
    for (const uint32_t key : menu_files) {
        const Section* file = nullptr;
        for (const Section* b : OfKind(manifest_, "bank"))
            if (KeyOf(*b) == key) file = b;
        ASSERT_NE(file, nullptr) << std::hex << key;
        const auto lines = file->All("english");
        for (size_t i = 0; i < lines.size(); ++i) {
            const char* line = AI_TEXTGet(key, uint32_t(i));
            ASSERT_NE(line, nullptr) << std::hex << key << std::dec << " " << i;
            EXPECT_EQ(std::string(line), samplegame::Unquote(*lines[i], *file)) << std::hex << key << std::dec << " " << i;
        }
    }
}

// The cart goes round its track: a Bezier curve along the quay and a line
// back in each 4 s lap, turning as it goes, and the script event at the end
// of each lap counts the lap in its variable.
TEST_P(SampleScripts, TheCartFollowsItsTrackAndCountsItsLaps) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, 2));

    auto* cart = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(Object("Cart"))));
    ASSERT_NE(cart->pst_Extended, nullptr);
    EVE_TrackList* list = cart->pst_Extended->pst_Events;
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->pst_SharedData, nullptr);
    ASSERT_EQ(list->pst_SharedData->uw_NumTracks, 3);
    AI_Instance* i = AI_pst_GetInstance(cart);
    ASSERT_NE(i, nullptr);
    ASSERT_NE(i->pc_VarsBuffer, nullptr);

    // From the start of the lap, frame by frame at 60 frames a second.
    EVE_TrackListResetAll(list);
    std::memset(i->pc_VarsBuffer, 0, 4);
    int frame = 0;
    auto run_to = [&](int last) {
        for (; frame < last; ++frame) {
            TIM_gf_FrameTime = 1.0f / 60.0f;
            ENG_UpdateWorlds();
        }
    };
    auto laps = [&]() {
        int32_t v;
        std::memcpy(&v, i->pc_VarsBuffer, 4);
        return v;
    };
    const MATH_tdst_Matrix* m = OBJ_GetGlobalMatrixRef(cart);
    // Half way along the curve: (P0 + 3 C1 + 3 C2 + P1) / 8.
    run_to(60);
    EXPECT_NEAR(m->T.x, 0.0f, 1e-3f);
    EXPECT_NEAR(m->T.y, 4.5f, 1e-3f);
    EXPECT_NEAR(m->T.z, 0.0f, 1e-3f);
    // At the end of the curve, turned half way to 180 degrees.
    run_to(120);
    EXPECT_NEAR(m->T.x, -5.0f, 1e-3f);
    EXPECT_NEAR(m->T.y, 0.0f, 1e-3f);
    // Half way back along the line, turned a quarter on the way back.
    run_to(180);
    EXPECT_NEAR(m->T.x, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(m->Ix), 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(m->Iy), 1.0f, 1e-3f);
    EXPECT_EQ(laps(), 0);
    run_to(245);
    EXPECT_EQ(laps(), 1);
    // The second lap starts where the first did.
    run_to(300);
    EXPECT_NEAR(m->T.x, 0.0f, 1e-3f);
    EXPECT_NEAR(m->T.y, 4.5f, 1e-3f);
    run_to(485);
    EXPECT_EQ(laps(), 2);
}

// The title's script opens with letterbox bars a tenth of the screen high,
// and takes them away once 3 s of script time have passed.
TEST_P(SampleScripts, TheOpeningBarsStayThreeSecondsOfScriptTime) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, 2));
    ASSERT_EQ(CurrentDisplay, display.get());
    EXPECT_FLOAT_EQ(display->f_FadeValue, 0.1f);
    AI_Instance* script = AI_pst_GetInstance(static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(Object("Title")))));
    ASSERT_NE(script, nullptr);
    // What is left of the wait after the main loop's first frames.
    const float left = script->af_Delays[0];
    ASSERT_GT(left, 0.0f);
    ASSERT_LE(left, 3.0f);
    const int still = static_cast<int>((left - 0.001f) * 60.0f);
    for (int frame = 0; frame < still; ++frame) {
        TIM_gf_FrameTime = 1.0f / 60.0f;
        ENG_UpdateWorlds();
    }
    EXPECT_FLOAT_EQ(display->f_FadeValue, 0.1f) << still << " frames";
    for (int frame = 0; frame < 3; ++frame) {
        TIM_gf_FrameTime = 1.0f / 60.0f;
        ENG_UpdateWorlds();
    }
    EXPECT_FLOAT_EQ(display->f_FadeValue, 0.0f);
    // The title's fade takes the track another 0.3 s; then it is done.
    for (int frame = 0; frame < 20; ++frame) {
        TIM_gf_FrameTime = 1.0f / 60.0f;
        ENG_UpdateWorlds();
    }
    EXPECT_FLOAT_EQ(display->f_FadeValue, 0.0f);
    EXPECT_EQ(script->apst_Tracks[0], nullptr);
}

// While the bars stand, the title's script writes the world's name (entry 0
// of its text bank) on the Title object; once they go, the name fades out
// in four steps a tenth of a second apart.
TEST_P(SampleScripts, TheTitleShowsTheWorldsNameThenFades) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, 2));
    auto* title = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(Object("Title"))));
    ASSERT_NE(title, nullptr);
    const TextObject2D* text = TXO_GetFromObject(title);
    ASSERT_NE(text, nullptr);
    ASSERT_GE(text->uc_NbEntries, 1);
    const TextEntry& entry = text->dst_Entry[0];
    std::string shown;
    for (uint32_t i = 0; i < entry.uw_Count; ++i) shown += static_cast<char>(text->dst_Char[entry.uw_First + i].ul_Word & 0xFF);
    EXPECT_EQ(shown, "Ostrel harbour");
    EXPECT_EQ(entry.w_ShownCount, entry.uw_Count);
    EXPECT_FLOAT_EQ(entry.f_Y, 0.2f);  // below the top bar
    // Every character has the same alpha: the title's now.
    auto alpha = [&]() {
        std::set<uint32_t> seen;
        for (uint32_t i = 0; i < entry.uw_Count; ++i) seen.insert(text->dst_Char[entry.uw_First + i].ul_Color >> 24);
        EXPECT_EQ(seen.size(), 1u);
        return seen.empty() ? 0u : *seen.begin();
    };
    EXPECT_EQ(alpha(), 255u);
    auto run = [](int frames) {
        for (int frame = 0; frame < frames; ++frame) {
            TIM_gf_FrameTime = 1.0f / 60.0f;
            ENG_UpdateWorlds();
        }
    };
    // Up to the end of the 3 s: still opaque. Then a step every 6 frames.
    AI_Instance* script = AI_pst_GetInstance(title);
    ASSERT_NE(script, nullptr);
    const float left = script->af_Delays[0];
    ASSERT_GT(left, 0.0f);
    run(static_cast<int>((left - 0.001f) * 60.0f));
    EXPECT_FLOAT_EQ(display->f_FadeValue, 0.1f);
    EXPECT_EQ(alpha(), 255u);
    run(3);
    EXPECT_FLOAT_EQ(display->f_FadeValue, 0.0f);
    EXPECT_EQ(alpha(), 192u);
    // Each next step after a tenth of a second of frames (the first came
    // somewhere in the last 3 frames).
    std::vector<uint32_t> steps;
    for (int since = 0, frames = 0; frames < 40 && steps.size() < 3; ++frames) {
        const uint32_t before = alpha();
        run(1);
        ++since;
        if (alpha() == before) continue;
        steps.push_back(alpha());
        EXPECT_GE(since, steps.size() == 1 ? 3 : 6) << alpha();
        EXPECT_LE(since, 7) << alpha();
        since = 0;
    }
    EXPECT_EQ(steps, (std::vector<uint32_t>{128u, 64u, 0u}));
    EXPECT_EQ(script->apst_Tracks[0], nullptr);  // the title track is done
}

// The gull flies from post to post of the harbour's waypoint network, taking
// the shortest link at each: the posts it reaches go round 1, 2, 3, 4 and back,
// and its Visited list keeps each post once, in the order first reached.
TEST_P(SampleScripts, TheGullPatrolsItsWaypointNetwork) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, 2));
    auto* gull = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(Object("Gull"))));
    ASSERT_NE(gull, nullptr);
    AI_Instance* i = AI_pst_GetInstance(gull);
    ASSERT_NE(i, nullptr);
    ASSERT_NE(i->pc_VarsBuffer, nullptr);
    std::vector<uint32_t> posts;
    for (const char* name : {"GullPost1", "GullPost2", "GullPost3", "GullPost4"}) {
        const void* o = OBJ_p_LoadedForKey(KeyOf(Object(name)));
        ASSERT_NE(o, nullptr) << name;
        posts.push_back(plat::ToEngineAddress(o));
    }
    // Target at offset 0, Count at 8, Arrivals at 12, Visited's elements from 20.
    auto word = [&](uint32_t offset) {
        uint32_t v;
        std::memcpy(&v, i->pc_VarsBuffer + offset, 4);
        return v;
    };
    // It stood on the first post when the world came: reached in the first frame.
    EXPECT_EQ(word(12), 1u);
    EXPECT_EQ(word(8), 1u);
    EXPECT_EQ(word(20), posts[0]);
    std::vector<uint32_t> reached;
    for (int frame = 0; frame < 400 && reached.size() < 6; ++frame) {
        const uint32_t target = word(0), arrivals = word(12);
        TIM_gf_FrameTime = 1.0f / 60.0f;
        ENG_UpdateWorlds();
        if (word(12) != arrivals) reached.push_back(target);
    }
    EXPECT_EQ(reached, (std::vector<uint32_t>{posts[1], posts[2], posts[3], posts[0], posts[1], posts[2]}));
    EXPECT_EQ(word(8), 4u);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(word(20 + 4 * k), posts[k]) << k;
    EXPECT_EQ(word(20 + 4 * 4), 0u);
}

// A press of pad button 0, a key injected through the window's input, turns
// the lever a quarter about its up axis and shows the hidden sea gate.
TEST_P(SampleScripts, APressOfButtonZeroTurnsTheLeverAndShowsTheSeaGate) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    PC_CreateMainWindow();
    ASSERT_NE(PC_gh_MainWnd, nullptr);
    INO_InitInput(PC_gh_MainWnd);
    auto key = [](bool down) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(plat::input::KeyCodeToScancode(57));  // Space
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, 3));
    auto* lever = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(Object("GateLever"))));
    auto* gate = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(Object("SeaGate"))));
    ASSERT_NE(lever, nullptr);
    ASSERT_NE(gate, nullptr);
    auto sight = [&]() {
        MATH_tdst_Vector s;
        OBJ_SightGet(lever, &s);
        return s;
    };
    EXPECT_NE(gate->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    EXPECT_NEAR(sight().y, -1.0f, 1e-5f);

    // Frames go on one by one, the input read in each.
    ENG_pfn_EngineUpdate = ENG_UpdateWorlds;
    key(true);
    ENG_OneFrame();
    key(false);
    ENG_OneFrame();
    EXPECT_EQ(gate->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    EXPECT_NEAR(sight().x, 1.0f, 1e-5f);
    EXPECT_NEAR(sight().y, 0.0f, 1e-5f);
    // Held or released, the button turns it no further.
    ENG_OneFrame();
    EXPECT_NEAR(sight().x, 1.0f, 1e-5f);

    ENG_pfn_EngineUpdate = nullptr;
    ENG_gpst_MainDisplay = nullptr;
    INO_CloseInput();
    PC_DestroyMainWindow();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// The loose crate, lifted two units and given gravity as the dynamics script
// functions will give it, falls onto the quay's stones and comes to rest on
// them; the crate on the cart's rod is not disturbed.
TEST_P(SampleScripts, TheDriftCrateFallsAndRestsOnTheQuay) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunMainLoop(display, 2));
    ENG_gpst_MainDisplay = nullptr;
    auto loaded = [&](const char* name) {
        return static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(KeyOf(Object(name))));
    };
    OBJ_tdst_GameObject* crate = loaded("DriftCrate");
    OBJ_tdst_GameObject* quay = loaded("Quay");
    OBJ_tdst_GameObject* hanging = loaded("Crate");
    ASSERT_TRUE(crate && quay && hanging);
    DYN_tdst_Dynamics* dyna = OBJ_GetDynamics(crate);
    ASSERT_NE(dyna, nullptr);
    COL_tdst_ZoneSet* zones = OBJ_pst_GetCollision(crate)->pst_ZoneSet;
    ASSERT_TRUE(zones && zones->pst_PreviousMatrix);
    const auto* sphere = static_cast<const COL_tdst_Sphere*>(zones->dpst_Slot[0].pst_Zone->p_Shape);
    // The quay's stones: their game material's id.
    const uint32_t stone = samplegame::ParseNumber(
        samplegame::Words(OfKind(manifest_, "materials").at(0)->Get("material").value).at(0),
        OfKind(manifest_, "materials").at(0)->Get("material"), *OfKind(manifest_, "materials").at(0));
    const float quay_top = quay->pst_Matrices[0].T.z;

    // Lifted two units, with what the dynamics script functions will give it.
    ASSERT_NO_FATAL_FAILURE(LiftAndDrop(crate));
    MATH_tdst_Vector* at = &crate->pst_Matrices[0].T;
    const MATH_tdst_Vector hanging_local = hanging->pst_Base->pst_Hierarchy->st_LocalMatrix.T;

    int landed = -1;
    bool tested_at_rest = false;
    MATH_tdst_Vector rest_at = {0, 0, 0};
    for (int frame = 0; frame < 120; ++frame) {
        TIM_gf_FrameTime = 1.0f / 60.0f;
        ENG_UpdateWorlds();
        WOR_tdst_World* w = WOR_gpst_CurrentWorld;
        ASSERT_NE(w, nullptr);
        bool reported = false;
        for (uint32_t i = 0; i < w->ul_NbReports; ++i) {
            const COL_tdst_Report& r = w->pst_Reports[i];
            if (r.pst_A != crate) continue;
            reported = true;
            if (landed < 0 && (r.ul_Flags & COL_C_Report_Ground)) {
                landed = frame;
                EXPECT_EQ(r.pst_B, quay);
                ASSERT_NE(r.pst_Material, nullptr);
                EXPECT_EQ(COL_GetReportMaterialId(crate, w, 0x80000000u | i), static_cast<int32_t>(stone));
            }
        }
        if (landed >= 0 && frame > landed + 1) {
            tested_at_rest |= reported;
            if (frame == landed + 2) rest_at = *at;
            EXPECT_EQ(std::memcmp(at, &rest_at, sizeof(rest_at)), 0) << frame;
        }
    }
    ASSERT_GE(landed, 0) << "the crate never touched the quay";
    EXPECT_FALSE(tested_at_rest);
    EXPECT_NEAR(at->z + sphere->st_Centre.z - sphere->f_Radius, quay_top, 0.01f);
    EXPECT_NEAR(at->x, 2.0f, 1e-4f);
    EXPECT_NEAR(at->y, -3.0f, 1e-4f);
    MATH_tdst_Vector speed;
    DYN_GetSpeed(dyna, &speed);
    EXPECT_EQ(speed.x, 0.0f);
    EXPECT_EQ(speed.y, 0.0f);
    EXPECT_EQ(speed.z, 0.0f);
    EXPECT_NE(dyna->ul_DynFlags & DYN_C_Flag_OnGround, 0u);
    const MATH_tdst_Vector& now = hanging->pst_Base->pst_Hierarchy->st_LocalMatrix.T;
    EXPECT_EQ(std::memcmp(&now, &hanging_local, sizeof(now)), 0);

    // What the collision queries see of the harbour once the crate rests:
    // the contact pass leaves it still, a ray beside it meets the quay's
    // stones, and the seaward edge carries a ledge.
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    COL_ResolveContacts(w, 0);
    DYN_GetSpeed(dyna, &speed);
    EXPECT_EQ(MATH_fNormVector(&speed), 0.0f);
    const MATH_tdst_Vector beside = {at->x + 1.5f, at->y, 5.0f}, down = {0.0f, 0.0f, -1.0f};
    EXPECT_EQ(COL_RayCastCobs(w, nullptr, &beside, &down, 10.0f, 0x100, 0, 0, nullptr, 0, 0, 0, 0), quay);
    EXPECT_NEAR(w->st_RayResult.st_HitPoint.z, quay_top, 0.01f);
    ASSERT_NE(w->st_RayResult.pst_HitMaterial, nullptr);
    EXPECT_EQ(COL_GetReportMaterialId(crate, w, COL_C_Query_RayHit), static_cast<int32_t>(stone));
    const INT_tdst_Sphere edge = {{0.0f, -10.0f, 0.0f}, 0.5f};
    ASSERT_EQ(COL_QueryLineEventsSphere(0, nullptr, &edge), 1);
    EXPECT_EQ(w->ast_QueryResults[0].GetHitObject(0), quay);
    const INT_tdst_Sphere inland = {{0.0f, -5.0f, 0.0f}, 0.5f};
    EXPECT_EQ(COL_QueryLineEventsSphere(0, nullptr, &inland), 0);

    // A ray straight down meets the crate's box mesh at its top.
    const MATH_tdst_Vector above = {at->x + 0.1f, at->y - 0.1f, at->z + 5.0f};
    EXPECT_EQ(COL_RayCastVisuals(w, nullptr, &above, &down, 10.0f, OBJ_C_IdentityFlag_Visual, 0, 0, nullptr, 0), crate);
    EXPECT_NEAR(w->st_RayResult.st_HitPoint.z, at->z + 0.8f, 0.01f);

    // The sea gate's wall is a triangle cob made from its mesh at load: a
    // level ray meets its face, and the walk up that face stops on its top
    // edge.
    OBJ_tdst_GameObject* gate = loaded("SeaGate");
    ASSERT_NE(gate, nullptr);
    const COL_tdst_CobSet* gate_cobs = OBJ_pst_GetCollision(gate)->pst_CobSet;
    ASSERT_TRUE(gate_cobs && gate_cobs->uc_NbCobs == 1 && gate_cobs->dpst_Cob[0]);
    EXPECT_EQ(gate_cobs->dpst_Cob[0]->uc_Kind, COL_C_Cob_Triangles);
    const MATH_tdst_Vector& g = gate->pst_Matrices[0].T;
    const MATH_tdst_Vector in_front = {g.x + 0.3f, g.y - 5.0f, g.z + 1.0f}, north = {0.0f, 1.0f, 0.0f};
    ASSERT_EQ(COL_RayCastCobs(w, nullptr, &in_front, &north, 10.0f, OBJ_C_IdentityFlag_ColMap, 0, 0, nullptr, 0, 0, 0,
                              0),
              gate);
    EXPECT_NEAR(w->st_RayResult.st_HitPoint.y, g.y - 0.2f, 0.01f);
    MATH_tdst_Vector top;
    COL_FollowSlope(crate, &top, 0.05f, 0, 1);
    EXPECT_NEAR(top.z, g.z + 3.0f, 0.01f);
    EXPECT_NEAR(top.y, g.y - 0.2f, 0.01f);

    // With a parameter record of a small bounce the crate, dropped a unit,
    // leaves the quay once upwards and comes to rest on it again.
    DYN_ChangeFlags(dyna, dyna->ul_DynFlags | DYN_C_Flag_Param, dyna->ul_DynFlags);
    ASSERT_NE(dyna->pst_Param, nullptr);
    dyna->pst_Param->f_Bounce = 0.3f;
    at->z += 1.0f;
    zones->pst_PreviousMatrix->T = *at;
    dyna->ul_DynFlags &= ~DYN_C_Flag_OnGround;
    float highest_rebound = 0.0f;
    for (int frame = 0; frame < 180; ++frame) {
        TIM_gf_FrameTime = 1.0f / 60.0f;
        ENG_UpdateWorlds();
        DYN_GetSpeed(dyna, &speed);
        if (at->z < quay_top + 0.05f) highest_rebound = std::max(highest_rebound, speed.z);
    }
    EXPECT_GT(highest_rebound, 0.1f);
    EXPECT_LT(highest_rebound, 0.3f * 4.5f);  // at most the bounce of the landing speed of a one-unit fall
    DYN_GetSpeed(dyna, &speed);
    EXPECT_EQ(MATH_fNormVector(&speed), 0.0f);
    EXPECT_NEAR(at->z + sphere->st_Centre.z - sphere->f_Radius, quay_top, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(DynamicLoading, SampleScripts, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

TEST_F(SampleArchive, TheWorldTextsLoadInEveryLanguage) {
    const Section& world = *OfKind(manifest_, "world").at(0);
    const uint32_t list_key = NumberOf(world, "texts");
    std::map<uint32_t, const Section*> banks;
    for (const Section* s : OfKind(manifest_, "bank")) banks[KeyOf(*s)] = s;
    std::map<uint32_t, const Section*> lists;
    for (const Section* s : OfKind(manifest_, "textlist")) lists[KeyOf(*s)] = s;
    auto bank_keys = [&](uint32_t list) {
        std::vector<uint32_t> keys;
        for (const samplegame::Field* f : lists.at(list)->All("bank")) {
            keys.push_back(samplegame::ParseNumber(f->value, *f, *lists.at(list)));
        }
        return keys;
    };

    for (int language = 0; language < samplegame::kLanguageCount; ++language) {
        SCOPED_TRACE(samplegame::kLanguages[language]);
        EXPECT_TRUE(HasStream(TEXT_ul_StreamKey(list_key, language)));
        TEXT_FreeAllBanks(1);
        TEXT_gi_Language = language;
        try {
            TEXT_LoadListTexts(list_key);
        } catch (const Fatal& f) {
            FAIL() << f.message;
        }
        const std::vector<uint32_t> list_banks = bank_keys(list_key), common = bank_keys(TEXT_C_CommonListKey);
        ASSERT_EQ(TEXT_gi_NbListBanks, static_cast<int32_t>(list_banks.size()));
        for (size_t i = 0; i < list_banks.size(); ++i) {
            EXPECT_EQ(Texts(TEXT_gdpst_ListBanks[i]), Texts(*banks.at(list_banks[i]), language));
        }
        ASSERT_EQ(TEXT_gi_NbCommonBanks, static_cast<int32_t>(common.size()));
        for (size_t i = 0; i < common.size(); ++i) {
            EXPECT_EQ(Texts(TEXT_gdpst_CommonBanks[i]), Texts(*banks.at(common[i]), language));
        }
    }
    TEXT_FreeAllBanks(1);
}

TEST_F(SampleData, TheDataPackHoldsTheLocalSettingsAndGamepads) {
    PCDataPack pack("QARData", true);
    ASSERT_TRUE(pack.IsOpen());
    std::unique_ptr<PCDataFile> local = pack.OpenFile("qar4pclocal.dat");
    ASSERT_NE(local, nullptr);
    PCLocalSettings settings;
    settings.ProcessText(std::string_view(reinterpret_cast<const char*>(local->GetData()), local->GetSize()));
    size_t keys = 0;
    for (const Section& s : Manifest("qar4pclocal.txt")) {
        for (const samplegame::Field& f : s.fields) {
            EXPECT_STREQ(settings.GetString(s.header, f.name), samplegame::Unquote(f, s).c_str())
                << s.header << " " << f.name;
            ++keys;
        }
    }
    EXPECT_GT(keys, 0u);

    std::unique_ptr<PCDataFile> pads = pack.OpenFile("gamepads.dat");
    ASSERT_NE(pads, nullptr);
    std::vector<PCGamepadDesc> read = PC_ReadGamepadDescs(pads->GetData(), pads->GetSize());
    std::vector<Section> manifest = Manifest("gamepads.txt");
    ASSERT_EQ(read.size(), manifest.size());
    for (size_t i = 0; i < read.size(); ++i) {
        const Section& s = manifest[i];
        EXPECT_EQ(read[i].uw_VendorId, NumberOf(s, "vendor"));
        EXPECT_EQ(read[i].uw_ProductId, NumberOf(s, "product"));
        EXPECT_FLOAT_EQ(read[i].f_Scale, samplegame::ParseFloats(s.Get("scale"), s, 1)[0]);
        const std::vector<std::string> controls = samplegame::Words(s.Get("controls").value);
        ASSERT_EQ(controls.size(), sizeof read[i].auc_Controls);
        for (size_t c = 0; c < controls.size(); ++c) {
            EXPECT_EQ(read[i].auc_Controls[c], samplegame::ParseNumber(controls[c], s.Get("controls"), s));
        }
    }
}

TEST_F(SampleData, SoundPacksAndSettingsFilesReadBack) {
    BIG_CreateStreamReader();
    const std::vector<Section> sound = Manifest("Sound.txt");
    for (const Section& s : sound) {
        if (s.kind == "project" || s.kind == "music" || s.kind == "multitrack" || s.kind == "bank") continue;
        PackFile pack;
        pack.Open(s.args.at(0).c_str());
        ASSERT_TRUE(pack.IsOpen()) << s.header;
        // A pack holds its own entries and the projects and music written into it.
        size_t projects = 0;
        for (const Section& p : sound) {
            if ((p.kind == "project" || p.kind == "music" || p.kind == "multitrack" || p.kind == "bank") &&
                p.args.at(0) == s.args.at(0)) {
                ++projects;
                EXPECT_NE(pack.FindEntry(p.args.at(1).c_str()), nullptr) << p.header;
            }
        }
        EXPECT_EQ(pack.GetEntryCount(), s.fields.size() + projects);
        for (const samplegame::Field& f : s.fields) {
            const PackFile::Entry* e = pack.FindEntry(f.name.c_str());
            ASSERT_NE(e, nullptr) << f.name;
            EXPECT_EQ(e->Size(), samplegame::Unquote(f, s).size());
        }
    }
    for (const char* ini : {"Hardware", "RUXA"}) {
        for (const Section& s : Manifest((std::string(ini) + ".txt").c_str())) {
            for (const samplegame::Field& f : s.fields) {
                // The sound options lie in the sound engine's soft directory.
                std::string file = std::string(ini) == "RUXA" ? "Sound/RUXA.INI" : std::string(ini) + ".INI";
                EXPECT_EQ(plat::GetProfileString(file, s.header, f.name, "(missing)"),
                          samplegame::Unquote(f, s))
                    << ini << " [" << s.header << "] " << f.name;
            }
        }
    }
}


// Effects over the loaded harbour: a black screen fade with the fade
// script's id (0.5 s in, held, out) and an interface bar half full, drawn
// with the gauges' multi-material, over 100 display frames of a sixtieth of a
// second each.
struct BarDraw {
    std::vector<std::array<uint16_t, 3>> triangles;
    std::vector<uint32_t> colors;
    int32_t material;
};
std::vector<BarDraw> g_bar_draws;
void (*g_mesh_render)(OBJ_tdst_GameObject*) = nullptr;
void RecordBar(OBJ_tdst_GameObject* o) {
    if (o == GFX_gpst_TempObject && GFX_gpst_TempMesh) {
        const MeshRecord* m = GFX_gpst_TempMesh;
        BarDraw d{{}, {}, m->dst_Element[0].l_MaterialId};
        for (int32_t t = 0; t < m->dst_Element[0].l_NbTriangles; ++t) {
            const MeshTriangle& tr = m->dst_Element[0].dst_Triangle[t];
            d.triangles.push_back({tr.auw_Index[0], tr.auw_Index[1], tr.auw_Index[2]});
        }
        if (m->dul_PointColors) d.colors.assign(m->dul_PointColors + 1, m->dul_PointColors + 1 + m->l_NbPoints);
        g_bar_draws.push_back(d);
    }
    g_mesh_render(o);
}
TEST_F(SampleArchive, AScreenFadeAndAnInterfaceBarDrawOverTheHarbour) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunWindowLoop(display, 2));
    WOR_tdst_World* world = WOR_gpst_DisplayWorld;
    ASSERT_NE(world, nullptr);
    auto* gauges = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(0x04000130));
    ASSERT_NE(gauges, nullptr);
    EffectRecord** screen = &world->pst_ScreenEffects;
    ASSERT_EQ(GFX_CreateWithId(screen, 25, 1023, nullptr), 1023);
    for (int32_t k = 0; k < 3; ++k) GFX_SetFloatParam(screen, 1023, 25000 + k, std::bit_cast<uint32_t>(0.5f));
    ASSERT_EQ(GFX_CreateWithId(screen, 24, 1000, gauges), 1000);
    GFX_SetFlag(screen, 1000, 0, 1);
    GFX_SetFloatParam(screen, 1000, 24001, std::bit_cast<uint32_t>(1.0f));
    GFX_OverlayCreateKind1(gauges, 1000, 0, GFX_C_Overlay_Shown, 0.05f, 0.9f, 0.3f, 0.04f, 0, 1);
    GFX_OverlaySetFloat(gauges, 1000, 0, 0.5f);

    g_mesh_render = GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render;
    GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = RecordBar;
    g_bar_draws.clear();
    testsupport::RecordingDriver::Clear();
    // The display frames alone: the world's scripts stay where they are.
    for (int frame = 0; frame < 100; ++frame) {
        DisplayFrame(world, display.get());
    }
    GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = g_mesh_render;
    ENG_gpst_MainDisplay = nullptr;

    // The fade's rectangles: black over the whole screen, alpha rising to 255,
    // held, falling back; then the fade is gone and the host stays.
    std::vector<uint32_t> alphas;
    for (const testsupport::DriverCall& c : testsupport::RecordingDriver::Calls()) {
        if (c.slot != 6) continue;
        EXPECT_EQ(c.args[4] & 0xFFFFFF, 0u);
        EXPECT_EQ(c.args[5], 1u);
        alphas.push_back(static_cast<uint32_t>(c.args[4] >> 24));
    }
    ASSERT_GE(alphas.size(), 80u);
    EXPECT_LT(alphas.size(), 100u);
    EXPECT_EQ(alphas.front(), 0u);
    const auto peak = std::max_element(alphas.begin(), alphas.end());
    EXPECT_EQ(*peak, 255u);
    EXPECT_TRUE(std::is_sorted(alphas.begin(), peak));
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), std::make_reverse_iterator(peak)));
    EXPECT_LT(alphas.back(), 16u);
    EXPECT_GE(std::count(alphas.begin(), alphas.end(), 255u), 25);
    EXPECT_EQ(GFX_FindById(screen, 1023), nullptr);
    EXPECT_NE(GFX_FindById(screen, 1000), nullptr);

    // Each frame the bar draws its strip with sub-material 0, then its fill
    // (above the threshold: through the left cap end) with sub-material 1; the
    // outer fill edge is transparent.
    ASSERT_EQ(g_bar_draws.size(), 200u);
    using T = std::array<uint16_t, 3>;
    const std::vector<T> strip = {{0, 1, 8}, {1, 8, 9}, {8, 9, 10}, {9, 10, 11}, {10, 11, 2}, {11, 2, 3}};
    const std::vector<T> fill = {{0, 1, 8}, {1, 8, 9}, {8, 9, 6}, {9, 6, 7}, {6, 7, 4}, {7, 4, 5}};
    for (size_t i = 0; i < g_bar_draws.size(); ++i) {
        const BarDraw& d = g_bar_draws[i];
        EXPECT_EQ(d.material, i % 2 == 0 ? 0 : 1);
        EXPECT_EQ(d.triangles, i % 2 == 0 ? strip : fill);
        ASSERT_EQ(d.colors.size(), 12u);
        for (size_t k = 0; k < 12; ++k) EXPECT_EQ(d.colors[k], k == 4 || k == 5 ? 0u : 0xFF808080u) << k;
    }
}


// A ribbon trail behind the loose crate while it falls onto the quay: two
// sources half a unit either side of the crate, one strip, a section laid
// at the crate every display frame. Falling, the ribbon grows by one
// section per frame, its newest section on the crate and the one before
// above it; at rest the sections merge and the ribbon stops growing.
TEST_F(SampleArchive, ARibbonTrailFollowsTheFallingDriftCrate) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(RunWindowLoop(display, 2));
    WOR_tdst_World* world = WOR_gpst_DisplayWorld;
    ASSERT_NE(world, nullptr);
    auto* crate = const_cast<OBJ_tdst_GameObject*>(Named(manifest_, "DriftCrate"));
    ASSERT_NE(crate, nullptr);
    ASSERT_NO_FATAL_FAILURE(LiftAndDrop(crate));
    const MATH_tdst_Vector* at = &crate->pst_Matrices[0].T;

    EffectRecord** list = &world->pst_SceneEffects;
    const int32_t id = GFX_CreateInPool2(list, 12, crate);
    ASSERT_GE(id, 0);
    GFX_SetFlag(list, id, 0, 1);
    constexpr int32_t kRing = 64;
    GFX_SetIntParam(list, id, 12100, 2);
    GFX_SetIntParam(list, id, 12101, 1);
    GFX_SetIntParam(list, id, 12102, kRing);
    for (int32_t k = 0; k < 2; ++k) {
        GFX_SetIntParam(list, id, 12104, k);
        const MATH_tdst_Vector offset = {k ? 0.5f : -0.5f, 0.0f, 0.0f};
        GFX_SetRefParam(list, id, 12200, &offset);
        GFX_SetIntParam(list, id, 12109, static_cast<int32_t>(0xFFFF8040u));
        GFX_SetFloatParam(list, id, 12003, std::bit_cast<uint32_t>(-1000.0f));
    }
    GFX_SetIntParam(list, id, 12105, 0);
    GFX_SetIntParam(list, id, 12107, 1);
    GFX_SetFloatParam(list, id, 12002, std::bit_cast<uint32_t>(1.0f));
    GFX_SetFloatParam(list, id, 12004, std::bit_cast<uint32_t>(0.001f));
    const MATH_tdst_Vector ax = {1, 0, 0}, ay = {0, 1, 0}, az = {0, 0, 1};
    GFX_SetRefParam(list, id, 12203, &ax);
    GFX_SetRefParam(list, id, 12204, &ay);
    GFX_SetRefParam(list, id, 12205, &az);
    GFX_SetIntParam(list, id, 12103, 1);
    const auto* ribbon = static_cast<const RibbonTrailEffect*>(GFX_FindById(list, id)->p_Data);
    auto on_slots = [&] {
        int32_t n = 0;
        for (int32_t i = 0; i < kRing; ++i) n += ribbon->dl_Slot[i] != 0;
        return n;
    };
    auto midpoint = [&](int32_t slot) {
        const RibbonPoint* p = ribbon->dst_Point + 2 * slot;
        return MATH_tdst_Vector{(p[0].st_Pos.x + p[1].st_Pos.x) / 2, (p[0].st_Pos.y + p[1].st_Pos.y) / 2,
                                (p[0].st_Pos.z + p[1].st_Pos.z) / 2};
    };

    int falling_frames = 0;
    int still_frames = 0;
    int last_on = on_slots();
    for (int frame = 0; frame < 50; ++frame) {
        SCOPED_TRACE(frame);
        TIM_gf_FrameTime = 1.0f / 60.0f;
        const float z_before = at->z;
        ENG_UpdateWorlds();
        GFX_SetRefParam(list, id, 12206, at);
        DSP_BeginFrame(display.get());
        WOR_DisplayWorld(world, display.get());
        DSP_EndFrame(display.get());
        const int32_t on = on_slots();
        if (at->z < z_before - 0.001f) {
            ++falling_frames;
            // One more section, its middle on the crate, the one before above it.
            EXPECT_EQ(on, last_on + 1);
            const MATH_tdst_Vector newest = midpoint(ribbon->l_Current);
            EXPECT_NEAR(newest.x, at->x, 1e-4f);
            EXPECT_NEAR(newest.y, at->y, 1e-4f);
            EXPECT_NEAR(newest.z, at->z, 1e-4f);
            if (ribbon->l_Current > 1) {
                EXPECT_GT(midpoint(ribbon->l_Current - 1).z, newest.z);
            }
            still_frames = 0;
        } else if (at->z != z_before) {
            still_frames = 0;
        } else if (falling_frames > 0 && ++still_frames >= 2) {
            EXPECT_EQ(on, last_on);  // at rest: the new section replaces the newest
        }
        last_on = on;
    }
    ENG_gpst_MainDisplay = nullptr;
    EXPECT_GE(falling_frames, 20);
    EXPECT_GE(still_frames, 2);
    // Once at rest the ribbon stopped growing well short of its ring.
    EXPECT_LT(on_slots(), 50);
    EXPECT_GT(ribbon->l_Triangles, 0);
}

// The pool around the loose crate is still until the crate, lifted two units
// and given gravity, falls into it: from the frame it passes the surface the
// water near it moves, and the waves are still there once it rests.
TEST_F(SampleArchive, TheDriftCrateFallingIntoThePoolStirsItsWater) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(HoldCameraStill());
    ASSERT_NO_FATAL_FAILURE(RunWindowLoop(display, 2));
    WOR_tdst_World* world = WOR_gpst_DisplayWorld;
    ASSERT_NE(world, nullptr);
    auto* crate = const_cast<OBJ_tdst_GameObject*>(Named(manifest_, "DriftCrate"));
    auto* pool = const_cast<OBJ_tdst_GameObject*>(Named(manifest_, "HarbourWater"));
    ASSERT_TRUE(crate && pool);
    // Without the renderer no special pass draws the pool: the mesh pass
    // draws it here, and so builds and steps its water.
    pool->pst_Base->pst_Visual->uc_Byte16 = 0;
    DSP_BeginFrame(display.get());
    WOR_DisplayWorld(world, display.get());
    DSP_EndFrame(display.get());
    MDF_tdst_WaterRipples* water = MDF_WaterRipples_FindSurface(pool);
    ASSERT_NE(water, nullptr) << "built at its first drawing";
    ASSERT_TRUE(water->l_Built);
    const float surface = pool->pst_Matrices[0].T.z;
    // The tile under the crate, and how much its water stands off flat.
    MDF_tdst_WaterTile* tile = nullptr;
    for (int32_t i = 0; i < water->l_TilesAcross * water->l_TilesDown; ++i) {
        auto* t = static_cast<MDF_tdst_WaterTile*>(water->dpst_Tiles[i]);
        const MATH_tdst_Vector& c = crate->pst_Matrices[0].T;
        if (t && c.x > std::min(t->wx0, t->wx1) && c.x < std::max(t->wx0, t->wx1) && c.y > std::min(t->wy0, t->wy1) &&
            c.y < std::max(t->wy0, t->wy1))
            tile = t;
    }
    ASSERT_NE(tile, nullptr);
    auto waves = [&] {
        float sum = 0.0f;
        for (int i = 0; i < tile->uc_Nx * tile->uc_Ny; ++i) sum += std::fabs(tile->pf_Height[i]);
        return sum;
    };
    // The spring under the crate is stopped (its disturber back to following
    // its owner, the pool, which never moves), and whatever stirred the water
    // before is smoothed away: no drops fall, so the water stays still until
    // something moves in it.
    for (MDF_tdst_Modifier* m = pool->pst_Extended->pst_Modifiers; m; m = m->pst_Next) {
        if (m->pst_Type->ul_Type != MDF_C_Type_WaterDisturber) continue;
        auto* spring = static_cast<MDF_tdst_WaterDisturber*>(m->p_Data);
        spring->ul_RandomMode = 0;
        ASSERT_NE(spring->dst_Points, nullptr);
        spring->dst_Points[0] = pool->pst_Matrices[0].T;  // at rest where it is
    }
    for (int32_t i = 0; i < water->l_TilesAcross * water->l_TilesDown; ++i) {
        auto* t = static_cast<MDF_tdst_WaterTile*>(water->dpst_Tiles[i]);
        if (!t) continue;
        std::fill(t->pf_Height, t->pf_Height + t->uc_Nx * t->uc_Ny, 0.0f);
        std::fill(t->pf_Velocity, t->pf_Velocity + t->uc_Nx * t->uc_Ny, 0.0f);
        t->uc_ImpactCount = 0;
    }

    ASSERT_NO_FATAL_FAILURE(LiftAndDrop(crate));
    const MATH_tdst_Vector* at = &crate->pst_Matrices[0].T;

    int dry_frames = 0, changing_frames = 0, first_wet = -1;
    std::vector<float> before(tile->pf_Height, tile->pf_Height + tile->uc_Nx * tile->uc_Ny);
    const uint64_t saved_delta = TIM_gull_FrameDelta;
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        TIM_gf_FrameTime = 1.0f / 60.0f;
        TIM_gull_FrameDelta = 16667;
        const bool above = at->z > surface;
        ENG_UpdateWorlds();
        DSP_BeginFrame(display.get());
        WOR_DisplayWorld(world, display.get());
        DSP_EndFrame(display.get());
        const std::vector<float> now(tile->pf_Height, tile->pf_Height + tile->uc_Nx * tile->uc_Ny);
        const bool changed = now != before;
        before = now;
        if (above && at->z > surface) {
            // Still in the air for the whole frame: the water is untouched.
            EXPECT_FALSE(changed);
            ++dry_frames;
        } else if (changed) {
            if (first_wet < 0) first_wet = frame;
            ++changing_frames;
        }
    }
    ENG_gpst_MainDisplay = nullptr;
    TIM_gull_FrameDelta = saved_delta;
    EXPECT_GE(dry_frames, 10);
    EXPECT_GE(first_wet, dry_frames - 1);
    EXPECT_GE(changing_frames, 10) << "the water moves from the crate's fall on";
    EXPECT_GT(waves(), 0.001f);
}

}  // namespace
}  // namespace sampletest
