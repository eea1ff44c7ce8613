// Material layer properties by number and a layer's procedural texture.

#include <bit>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"
#include "VisualFunctions/VisualFixture.h"

namespace menutest {
namespace {

using objtest::kBase;

class LayerProperties : public vistest::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        object = Make(kBase | OBJ_C_IdentityFlag_Visual);
        GraphicObject* m = MTL_CreateSingle();
        layer = OBJ_New<MaterialLayer>();
        layer->w_Texture = -1;
        reinterpret_cast<SingleMaterial*>(m)->pst_FirstLayer = layer;
        object->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(m);
    }
    void TearDown() override {
        TEX_ProcFreeForDisplay(nullptr);
        VisualTest::TearDown();
    }
    void Set(int32_t property, float value, int32_t n = 0) {
        Int(0), Int(n), Int(property), Float(value);
        Call(object, 15053);
        EXPECT_EQ(AI_gi_StackLevel, 0);
    }
    float Get(int32_t property, int32_t n = 0) {
        Int(0), Int(n), Int(property);
        Call(object, 15054);
        return PopFloat();
    }

    OBJ_tdst_GameObject* object = nullptr;
    MaterialLayer* layer = nullptr;
};

TEST_F(LayerProperties, EachPropertyReadsBackWhatItWrote) {
    struct Case {
        int32_t property;
        float value, read;
        uint32_t flags_set, flags_clear;
    } cases[] = {
        {0, 2.0f, 2.0f, 0, 0},
        {1, 0.5f, 0.5f, 0, 0},
        {4, 0.25f, 0.25f, MTL_C_Layer_ScrollU, 0},
        {5, 0.75f, 0.75f, MTL_C_Layer_ScrollV, 0},
        {7, 90.7f, 90.0f, 0, 0},
    };
    for (const Case& c : cases) {
        layer->ul_Flags = c.flags_set ? 0 : 0xFFFFFFFFu;
        Set(c.property, c.value);
        EXPECT_FLOAT_EQ(Get(c.property), c.read) << c.property;
        EXPECT_EQ(layer->ul_Flags & c.flags_set, c.flags_set) << c.property;
    }
    EXPECT_EQ(layer->ul_Anim & 0xFFFF, 0x8000u | 90u);  // speed 7 turns bit 15 on
    // 2 and 3 stop the scroll; their reading is the transform's translation,
    // offset times scale (scale 2 on U, 0.5 on V from above).
    layer->ul_Flags = MTL_C_Layer_ScrollU | MTL_C_Layer_ScrollV;
    Set(2, 0.25f);
    Set(3, 0.5f);
    EXPECT_EQ(layer->ul_Flags & (MTL_C_Layer_ScrollU | MTL_C_Layer_ScrollV), 0u);
    EXPECT_FLOAT_EQ(Get(2), 0.5f);
    EXPECT_FLOAT_EQ(Get(3), 0.25f);
    EXPECT_FLOAT_EQ(Get(0), 2.0f);  // the offsets left the scales alone
    // A rotation (6) stops the turning at a speed (bit 15).
    Set(6, 0.25f);
    EXPECT_EQ(layer->ul_Anim & 0x8000u, 0u);
    EXPECT_NEAR(Get(6), 0.25f, 1.0f / 16.0f);
}

TEST_F(LayerProperties, UnknownPropertiesLayersAndMaterialsDoNothing) {
    layer->ul_UVScaleOffsetU = 0x3F800000;
    const MaterialLayer before = *layer;
    Set(8, 3.0f);
    Set(-1, 3.0f);
    Set(0, 3.0f, 1);  // no second layer
    EXPECT_EQ(std::memcmp(&before, layer, sizeof before), 0);
    EXPECT_EQ(Get(8), 0.0f);
    EXPECT_EQ(Get(0, 1), 0.0f);
    // A material key that is not loaded.
    Int(0x0A000001), Int(0), Int(0);
    Call(object, 15054);
    EXPECT_EQ(PopFloat(), 0.0f);
    // A speed that is no number leaves the speed at 0.
    Set(7, std::bit_cast<float>(0x7FC00000u));
    EXPECT_EQ(layer->ul_Anim & 0xFFFF, 0x8000u);
}

TEST_F(LayerProperties, ProceduralTextureOfTheLayersTexture) {
    TEX_ProcInitKinds();
    TEX_ProcAdd(7, 0, 0, 0);
    auto proc = [&]() {
        Int(0), Int(0);
        Call(object, 15050);
        return static_cast<uint32_t>(PopInt());
    };
    EXPECT_EQ(proc(), 0u);  // no texture
    layer->w_Texture = 3;
    EXPECT_EQ(proc(), 0u);  // a texture that is not procedural
    layer->w_Texture = 7;
    EXPECT_EQ(proc(), plat::ToEngineAddress(TEX_ProcFind(7)));
    EXPECT_NE(proc(), 0u);
}

}  // namespace
}  // namespace menutest
