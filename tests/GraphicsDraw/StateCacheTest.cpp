// The render-state cache: lights, skinning and the state word's reset, the
// registers its setters fill, and the key that reaches the shader manager.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawFixture.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"

namespace {

using namespace gfx;
using drawtest::FromArgb;
using drawtest::Near;
using drawtest::Pixel;

class StateCache : public drawtest::DrawTest {
protected:
    // Compares the four floats of one register. The checks do not stop the test, so a mismatch
    // shows all the wrong components with the register's number.
    static void ExpectRegister(const PCRenderStateMgr& rs, uint32_t reg, float x, float y, float z, float w) {
        const float* r = rs.GetRegister(reg);
        EXPECT_FLOAT_EQ(r[0], x) << "register " << reg;
        EXPECT_FLOAT_EQ(r[1], y) << "register " << reg;
        EXPECT_FLOAT_EQ(r[2], z) << "register " << reg;
        EXPECT_FLOAT_EQ(r[3], w) << "register " << reg;
    }
    // A pure move. The translation bit goes into the type along with T, so that the type agrees
    // with the contents.
    static MATH_tdst_Matrix At(float x, float y, float z) {
        MATH_tdst_Matrix m = MATH_gst_IdentityMatrix;
        m.T = {x, y, z};
        m.ul_Type |= MATH_Ci_TypeTranslation;
        return m;
    }
};

TEST_F(StateCache, FifthLightAfterALightingSwitchIsIgnored) {
    PCRenderStateMgr rs;
    LightRecord light{};
    light.f_Near = 2.0f;
    light.f_Far = 6.0f;
    const MATH_tdst_Matrix m = At(1, 2, 3);
    // A light added while lighting is off must leave the count at 0; otherwise the four added
    // below would not fit.
    rs.AddLight(1, &light, 0xFFFFFFFF, &m);  // lighting off: nothing
    EXPECT_EQ(rs.GetLightCount(), 0);

    // Set before lighting is switched on, as the ambient register is checked right after the
    // switch. Red is the low byte, 0x80, and alpha 0xFF gives the 1.0 in w.
    display()->ul_AmbientColor = 0xFF204080;
    rs.SetLighting(true);
    ExpectRegister(rs, RSM_REG_AMBIENT, 0x80 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 1.0f);
    const uint32_t types[5] = {1, 3, 4, 2, 3};
    for (uint32_t i = 0; i < 4; ++i) rs.AddLight(types[i], &light, 0xFF0000FF, &m);
    const uint32_t word = rs.GetStateWord();
    // Each light takes four registers, so this is the first one of slot 3, the last slot. Its
    // value is kept to show that the fifth light does not overwrite it.
    const float before = rs.GetRegister(RSM_REG_LIGHTS + 4 * 3)[0];
    rs.AddLight(types[4], &light, 0xFF00FF00, &m);
    EXPECT_EQ(rs.GetLightCount(), 4);
    EXPECT_EQ(rs.GetStateWord(), word);
    // The light types lie from bit 2 up, three bits a slot in the order added: 1, 3, 4, 2 pack to
    // 1 + 24 + 256 + 1024 = 0x519.
    EXPECT_EQ((word >> 2) & 0xFFF, 1u | (3u << 3) | (4u << 6) | (2u << 9));
    EXPECT_EQ(rs.GetRegister(RSM_REG_LIGHTS + 4 * 3)[0], before);
    // Slot 1 (omni): position (the world matrix is the identity), colour,
    // far range and 1 / (far - near).
    ExpectRegister(rs, RSM_REG_LIGHTS + 4, 1, 2, 3, 1);
    ExpectRegister(rs, RSM_REG_LIGHTS + 6, 1, 0, 0, 1);
    EXPECT_FLOAT_EQ(rs.GetRegister(RSM_REG_LIGHTS + 7)[0], 6.0f);
    // 1 / (far - near) = 1 / (6 - 2).
    EXPECT_FLOAT_EQ(rs.GetRegister(RSM_REG_LIGHTS + 7)[1], 0.25f);

    // Switching off and on again starts the count anew.
    rs.SetLighting(false);
    EXPECT_EQ(rs.GetStateWord() & (RSM_LIGHTING | RSM_LIGHT_MASK), 0u);
    rs.SetLighting(true);
    rs.AddLight(3, &light, 0xFFFFFFFF, &m);
    EXPECT_EQ(rs.GetLightCount(), 1);
}

// Fills the state word with lighting, bones, swapped coordinates, vertex colour and two coordinate
// sets. The reset keeps only the swapped coordinates of these, and sets the transformed bit and a
// coordinate count of one.
TEST_F(StateCache, ResetStateBitsOnASkinnedLitWord) {
    PCRenderStateMgr rs;
    LightRecord light{};
    const MATH_tdst_Matrix m = At(0, 0, 0);
    rs.SetLighting(true);
    rs.AddLight(1, &light, 0xFFFFFFFF, &m);
    rs.SetBoneCount(5);
    rs.SetStateBit(RSM_SWAPPED_UVS, true);
    rs.SetStateBit(RSM_VERTEX_COLOUR, true);
    rs.SetTexCoordCount(2);
    rs.SetMaterialUVTransform(nullptr);
    // Clears the dirty bits, so the shader bit seen after the reset comes from the reset itself.
    rs.Flush();
    const uint32_t skinned = rs.GetStateWord();
    ASSERT_NE(skinned & (RSM_SKINNING | RSM_LIGHTING | RSM_LIGHT_MASK), 0u);

    rs.ResetStateBits();
    EXPECT_EQ(rs.GetBoneCount(), 0);
    EXPECT_EQ(rs.GetStateWord(), RSM_SWAPPED_UVS | RSM_TRANSFORMED | (1u << RSM_TEXCOORD_SHIFT));
    EXPECT_EQ(rs.GetDirty() & RSM_DIRTY_SHADER, RSM_DIRTY_SHADER);
    rs.Flush();
    // The word already has its reset value and was flushed, so a second reset must not ask for the
    // shader again.
    rs.ResetStateBits();  // nothing changes the second time
    EXPECT_EQ(rs.GetDirty(), 0u);
}

TEST_F(StateCache, SettersFillTheirRegisters) {
    PCRenderStateMgr rs;
    // The dirty bits add up until a Flush, so one is done before a setter whose own bits are to be
    // seen alone.
    rs.Flush();
    const float t[6] = {1, 2, 3, 4, 5, 6};
    rs.SetMaterialUVTransform(t);
    EXPECT_EQ(rs.GetStateWord() & RSM_UV_TRANSFORM, RSM_UV_TRANSFORM);
    EXPECT_EQ(rs.GetDirty(), RSM_DIRTY_SHADER | RSM_DIRTY_UV_MATRIX);
    // Columns of the rows (t0, t2, 0, 0), (t1, t3, 0, 0), (t4, t5, 0, 1); the
    // fourth row (the w of each register) is what it was: the identity's.
    ExpectRegister(rs, 12, 1, 2, 5, 0);
    ExpectRegister(rs, 13, 3, 4, 6, 0);
    ExpectRegister(rs, 14, 0, 0, 0, 0);
    ExpectRegister(rs, 15, 0, 0, 1, 1);
    rs.Flush();
    rs.SetMaterialUVTransform(nullptr);  // the key sent had bit 0
    EXPECT_EQ(rs.GetStateWord() & RSM_UV_TRANSFORM, 0u);
    // Dropping the transform changes the key but not the matrix registers, so only the shader is
    // dirty.
    EXPECT_EQ(rs.GetDirty(), RSM_DIRTY_SHADER);

    MATH_tdst_Matrix m = MATH_gst_IdentityMatrix;
    // Nine different values, so that a swapped row or column shows in the registers.
    m.Ix = 1, m.Iy = 2, m.Iz = 3;
    m.Jx = 4, m.Jy = 5, m.Jz = 6;
    m.Kx = 7, m.Ky = 8, m.Kz = 9;
    m.ul_Type = MATH_Ci_TypeRotation;
    rs.Flush();
    rs.SetTexGenMatrix(&m);
    // Each register takes one component of the I, J and K axes times -0.5, with 0.5 in w: Ix, Jx,
    // Kx = 1, 4, 7 give -0.5, -2, -3.5. The offset brings results from -0.5 to 0.5 into the range
    // 0 to 1.
    ExpectRegister(rs, 17, -0.5f, -2.0f, -3.5f, 0.5f);
    ExpectRegister(rs, 18, -1.0f, -2.5f, -4.0f, 0.5f);
    EXPECT_EQ(rs.GetDirty(), RSM_DIRTY_TEXGEN);

    rs.Flush();
    rs.SetFog(true, 10.0f, 50.0f, 0.5f);
    ExpectRegister(rs, 20, 10.0f, 50.0f, 0.5f, 1.0f / 40.0f);
    EXPECT_EQ(rs.GetDirty(), RSM_DIRTY_SHADER | RSM_DIRTY_FOG);
    EXPECT_TRUE(rs.IsFogOn());
    // There is no Flush in between: switching off takes back the fog's dirty bit and leaves the
    // shader's. The zeros passed are not stored, so the register keeps its earlier values.
    rs.SetFog(false, 0, 0, 0);
    EXPECT_EQ(rs.GetDirty(), RSM_DIRTY_SHADER);
    ExpectRegister(rs, 20, 10.0f, 50.0f, 0.5f, 1.0f / 40.0f);
}

// The move is in the matrix's fourth row and, once transposed, in the w of register 0. The inverse
// is stored untransposed, so its move is in register 11. For x = 1, the world gives 2 x 1 + 5 = 7,
// and the inverse 7 x 0.5 - 2.5 = 1.
TEST_F(StateCache, WorldAndProjectionRegisters) {
    PCRenderStateMgr rs;
    PCMatrix4 world = PCMatrix4_Identity();
    world.m[0][0] = 2.0f;  // x scaled
    world.m[3][0] = 5.0f;  // moved along x
    PCMatrix4 proj = PCMatrix4_Identity();
    proj.m[1][1] = 3.0f;
    rs.SetWorldMatrix(world);
    rs.SetProjection(proj);
    EXPECT_EQ(rs.GetDirty(), RSM_DIRTY_WORLD | RSM_DIRTY_PROJECTION);
    ExpectRegister(rs, 0, 2, 0, 0, 5);  // transposed world x projection
    ExpectRegister(rs, 1, 0, 3, 0, 0);
    ExpectRegister(rs, 4, 2, 0, 0, 5);  // transposed world
    ExpectRegister(rs, 8, 0.5f, 0, 0, 0);  // inverse world
    ExpectRegister(rs, 11, -2.5f, 0, 0, 1);
    ExpectRegister(rs, 22, 0, 3, 0, 0);  // transposed projection
}

TEST_F(StateCache, FlushHandsTheStateWordToTheShaderManager) {
    g_RenderStateMgr.Flush();
    g_RenderStateMgr.SetStateBit(RSM_NORMAL_INPUT, true);
    g_RenderStateMgr.SetStateBit(RSM_COLOUR_INPUT, true);
    const uint32_t key = g_RenderStateMgr.GetStateWord();
    // The key must be new to the shader manager, or finding it after the Flush would prove
    // nothing.
    ASSERT_FALSE(g_VertexShaderMgr.HasShader(key));
    g_RenderStateMgr.Flush();
    EXPECT_TRUE(g_VertexShaderMgr.HasShader(key));
    EXPECT_EQ(g_RenderStateMgr.GetLastKey(), key);
    // The same bit set again does not choose the shader again.
    g_RenderStateMgr.SetStateBit(RSM_NORMAL_INPUT, true);
    EXPECT_EQ(g_RenderStateMgr.GetDirty(), 0u);
}

TEST_F(StateCache, PointSpriteModeNeedsLargePoints) {
    Caps caps;
    ASSERT_EQ(dev_->GetDeviceCaps(caps), S_OK);
    // This half depends on the device: it runs only where the real limit is below 1024, and there
    // the mode must stay off.
    if (caps.max_point_size < 1024.0f) {
        g_RenderStateMgr.SetPointSpriteMode(true);
        EXPECT_FALSE(g_RenderStateMgr.IsPointSpriteMode());
    }
    Caps big{};
    big.max_point_size = 2048.0f;
    gfx::seams::SetCapsOverride(big);
    g_RenderStateMgr.SetPointSpriteMode(true);
    // The override is cleared as soon as the mode is set, before the checks, so that it does not
    // reach later tests.
    gfx::seams::SetCapsOverride({});
    EXPECT_TRUE(g_RenderStateMgr.IsPointSpriteMode());
    EXPECT_FLOAT_EQ(g_RenderStateMgr.GetRegister(RSM_REG_POINT)[0], 2048.0f);
    EXPECT_EQ(g_RenderStateMgr.GetDirty() & RSM_DIRTY_POINT, 0u);
}

// The blend state and the render-state cache work together here: setting a layer texture moves
// coordinate generation from stage 0 to stage 1, and clearing it ends generation on stage 1.
TEST_F(StateCache, LayerTextureGeneratesStageOneCoordinates) {
    g_BlendState.Set(2u << 20, 0, 3);  // tex-gen kind 2: stage 0 generated
    ASSERT_NE(g_RenderStateMgr.GetStateWord() & RSM_TEXGEN_0, 0u);
    g_BlendState.SetLayerTexture(5, (4u << 16) | 0x20 | 0x1, 0x40);
    // Bit 0x20 of the mode passed in is dropped, while the rest is kept.
    EXPECT_EQ(g_BlendState.GetMode(), (4u << 16) | 0x1);  // no alpha writes
    EXPECT_EQ(g_RenderStateMgr.GetStateWord() & (RSM_TEXGEN_0 | RSM_TEXGEN_1), RSM_TEXGEN_1);
    EXPECT_EQ(g_RenderStateMgr.GetDirty() & RSM_DIRTY_TEXGEN, RSM_DIRTY_TEXGEN);
    g_BlendState.ClearLayerTexture();
    EXPECT_EQ(g_RenderStateMgr.GetStateWord() & RSM_TEXGEN_1, 0u);
}

}  // namespace
