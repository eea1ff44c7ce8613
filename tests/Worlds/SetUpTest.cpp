#include "WorldsFixture.h"

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "fixtures/MeshFiles.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "fixtures/TestKinds.h"

namespace worldtest {
namespace {

class ObjectSetUp : public WorldsTest {
protected:
    void SetUp() override {
        WorldsTest::SetUp();
        w = FullWorld();
        WOR_gpst_CurrentWorld = w;
    }
    void TearDown() override {
        DestroyWithObjects(w);
        WorldsTest::TearDown();
    }
    WOR_tdst_World* w = nullptr;
};

OBJ_tdst_GameObject* LightObject(uint32_t kind) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2010);
    o->pst_Extended->pst_Light = GOBJ_CallAddRef(&testsupport::NewTestLight(kind, 0.5f, 1.0f)->st_Header);
    return o;
}

TEST_F(ObjectSetUp, VisualTakesItsReferencesAndFitsItsWords) {
    GraphicObject* mesh = &testsupport::LoadTestMesh({}, 4)->st_Header;
    // A first layer that blends makes the material transparent (0xC0).
    GraphicObject* material = &testsupport::LoadTestMaterial(1u << 16)->st_Header;
    ASSERT_NE(MTL_GetRenderFlags(material, 0) & 0x80, 0u);
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x7000);
    OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    v->pst_GO = mesh;
    v->pst_Material = material;
    v->pul_Words = OBJ_NewArray<uint32_t>(3);
    v->pul_Words[0] = 2;
    v->pul_Words[1] = 5;
    v->pul_Words[2] = 6;
    OBJ_tdst_GameObject* spot = LightObject(5);
    OBJ_tdst_GameObject* omni = LightObject(3);
    v->pst_RefObject1 = spot;  // a kind-5 light may stay first
    v->pst_RefObject2 = spot;  // but not second: that one must be of kind 3
    MDF_InitTypeTable();
    MDF_tdst_Modifier* shadow = MDF_Create(o, MDF_C_Type_Shadow, nullptr);
    MDF_tdst_Modifier* holder = MDF_Create(o, MDF_C_Type_LightShafts, nullptr);
    auto* shafts = static_cast<MDF_tdst_LightShafts*>(holder->p_Data);
    shafts->pst_Material = GOBJ_CallAddRef(&testsupport::LoadTestMesh({})->st_Header);
    shadow->pst_Next = holder;
    holder->pst_Prev = shadow;
    o->pst_Extended->pst_Modifiers = shadow;

    WOR_SetUpObject(w, o, 1);
    EXPECT_EQ(mesh->l_RefCount, 1);
    EXPECT_EQ(material->l_RefCount, 1);
    EXPECT_EQ(shafts->pst_Material->l_RefCount, 2);
    EXPECT_EQ(v->pst_RefObject1, spot);
    EXPECT_EQ(v->pst_RefObject2, nullptr);
    ASSERT_NE(v->pul_Words, nullptr);
    EXPECT_EQ(v->pul_Words[0], 4u);
    EXPECT_EQ(v->pul_Words[2], 6u);
    EXPECT_EQ(v->pul_Words[4], 0u);
    EXPECT_NE(v->ul_DrawMask & 0x10000u, 0u);
    EXPECT_NE(v->ul_DrawMask & 0x80000000u, 0u);
    EXPECT_NE(o->uc_ExtraFlags & OBJ_C_ExtraFlag_SetUp, 0);
    EXPECT_TRUE(InTable(w->st_AllWorldObjects, o));
    // A second light reference kind.
    v->pst_RefObject2 = omni;
    v->ul_DrawMask |= 0x200;
    WOR_SetUpObject(w, o, 0);
    EXPECT_EQ(v->pst_RefObject2, omni);
    EXPECT_EQ(v->ul_DrawMask & 0x10000u, 0u);  // flag 0x200 takes it away again
    // Each set-up took its references; give back those of the second.
    GOBJ_CallRelease(mesh);
    GOBJ_CallRelease(material);
    // The modifier's destroy gives back the reference it holds.
    GOBJ_CallRelease(shafts->pst_Material);
    GOBJ_CallRelease(shafts->pst_Material);
    for (OBJ_tdst_GameObject* x : {spot, omni}) OBJ_GameObject_Remove(x, 0);
}

TEST_F(ObjectSetUp, OtherIdentitiesAtSetUp) {
    // A group member without its group loses the flag.
    OBJ_tdst_GameObject* member = OBJ_GameObject_Create(0x802000);
    WOR_SetUpObject(w, member, 1);
    EXPECT_EQ(member->ul_IdentityFlags & 0x800000u, 0u);
    // A light gets a reference on its light.
    OBJ_tdst_GameObject* light = LightObject(0);
    WOR_SetUpObject(w, light, 1);
    EXPECT_EQ(TestKind_RefCount(light->pst_Extended->pst_Light), 2);
    GOBJ_CallRelease(light->pst_Extended->pst_Light);
    // A particle generator gets its instance; a visual without graphic object
    // loses its words.
    OBJ_tdst_GameObject* particles = OBJ_GameObject_Create(0x5000);
    PART_InitModule();
    ParticleGenerator* generator = PART_Create();
    generator->ul_NbParticles = 4;
    particles->pst_Base->pst_Visual->pst_GO = &generator->st_Header;
    WOR_SetUpObject(w, particles, 1);
    const auto* instance = static_cast<const ParticleInstance*>(particles->pst_Base->pst_Visual->pst_ParticleData);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->ul_NbSystems, 1u);
    EXPECT_EQ(instance->ul_NbParticles, 4u);
    OBJ_tdst_GameObject* empty = OBJ_GameObject_Create(0x5000);
    empty->pst_Base->pst_Visual->pul_Words = OBJ_NewArray<uint32_t>(2);
    WOR_SetUpObject(w, empty, 1);
    EXPECT_EQ(empty->pst_Base->pst_Visual->pul_Words, nullptr);
    // Animation without a kit and without layers: nothing to play.
    OBJ_tdst_GameObject* animated = OBJ_GameObject_Create(0x1002);
    animated->pst_Base->pst_AnimData->uw_Flags = 0x100;
    animated->pst_Base->pst_AnimData->uc_BoneDisplay = 1;
    WOR_SetUpObject(w, animated, 1);
    EXPECT_EQ(animated->pst_Base->pst_AnimData->uc_BoneDisplay & 1, 0);  // no bone draws a mesh
    EXPECT_EQ(w->b_TablesChanged, 1u);
}

TEST_F(ObjectSetUp, SubMaterials) {
    GraphicObject* single = &testsupport::LoadTestMaterial()->st_Header;
    GraphicObject* nested = &MTL_NewMulti()->st_Header;
    GraphicObject* multi = &testsupport::NewTestMultiMaterial({single, nested})->st_Header;
    EXPECT_EQ(MTL_GetSubMaterial(multi, 0), single);
    EXPECT_EQ(MTL_GetSubMaterial(multi, 1), nullptr);  // not a single material
    EXPECT_EQ(MTL_GetSubMaterial(multi, 2), nullptr);  // no such entry
    EXPECT_EQ(MTL_GetSubMaterial(single, 7), single);
    EXPECT_EQ(MTL_GetSubMaterial(nullptr, 0), nullptr);
    GOBJ_CallRelease(multi);  // and with it the two it held
}

}  // namespace
}  // namespace worldtest
