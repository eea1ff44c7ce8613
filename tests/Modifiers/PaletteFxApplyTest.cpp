#include <cmath>
#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFpalettefx.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"
#include "fixtures/RecordingDriver.h"

namespace mdftest {
namespace {

std::vector<std::pair<uint32_t, uintptr_t>>& Requests() {
    static std::vector<std::pair<uint32_t, uintptr_t>> r;
    return r;
}

// An owner at (2, 0, 0) drawn with a multi-material of four sub-materials,
// each a single material with one layer; sub-materials 1 and 2 glow. The
// owner's chain holds a shadow and the colour effect under test.
class PaletteFxApply : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        saved_time_ = TIM_gf_FrameTime;
        saved_now_ = TIM_gf_CurrentTime;
        CurrentDisplay = display.get();
        testsupport::RecordingDriver::Install(display.get());
        display->st_Driver.pfn_Request = [](uint32_t request, uintptr_t parameter) -> uint32_t {
            Requests().emplace_back(request, parameter);
            return 0;
        };
        Requests().clear();
        carrier = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual |
                                        OBJ_C_IdentityFlag_ExtendedObject);
        MATH_SetIdentityMatrix(&carrier->pst_Matrices[0]);
        carrier->pst_Matrices[0].T = {2, 0, 0};
        multi = reinterpret_cast<MultiMaterial*>(MTL_CreateMulti());
        MTL_SetSubCount(multi, 4);
        for (int i = 0; i < 4; ++i) {
            auto* s = reinterpret_cast<SingleMaterial*>(MTL_CreateSingle());
            s->pst_FirstLayer = OBJ_New<MaterialLayer>();
            s->pst_FirstLayer->w_Texture = -1;
            s->pst_FirstLayer->uw_Alpha = 0x07FF;
            if (i == 1 || i == 2) s->pst_FirstLayer->ul_Flags = 0x8;
            multi->dpst_SubMaterial[i] = GOBJ_CallAddRef(&s->st_Header);
        }
        carrier->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(&multi->st_Header);
        shadow = MDF_Create(carrier, MDF_C_Type_Shadow, nullptr);
        m = MDF_Create(carrier, MDF_C_Type_PaletteFx, nullptr);
        carrier->pst_Extended->pst_Modifiers = shadow;
        shadow->pst_Next = m;
        m->pst_Prev = shadow;
        d = static_cast<MDF_tdst_PaletteFx*>(m->p_Data);
        s = &d->st_Dissolve;
        s->l_SubMaterial2 = -1;
    }
    void TearDown() override {
        carrier->pst_Extended->pst_Modifiers = nullptr;
        MDF_Delete(m);
        MDF_Delete(shadow);
        OBJ_GameObject_Remove(carrier, 0);
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        CurrentDisplay = nullptr;
        TIM_gf_FrameTime = saved_time_;
        TIM_gf_CurrentTime = saved_now_;
        ModifiersTest::TearDown();
    }
    SingleMaterial* Sub(int i) { return reinterpret_cast<SingleMaterial*>(multi->dpst_SubMaterial[i]); }
    MaterialLayer* Layer(int i) { return Sub(i)->pst_FirstLayer; }
    void Apply() { m->pst_Type->pfn_Apply(m, nullptr); }
    uint32_t& ShadowColour() { return static_cast<MDF_tdst_Shadow*>(shadow->p_Data)->ul_Param4; }
    // A palettised texture whose palette (of the layout the flags give) holds
    // `colours`, on sub-material i's layer.
    int16_t Paletted(int i, uint16_t palette_flags, const std::vector<uint32_t>& colours) {
        const int16_t p = TEX_AddPalette(0x700 + i, 1);
        const int16_t t = TEX_AddTexture(0x800 + i, 0, 1);
        TEX_SetPalette(t, p);
        TEX_Link(t, TEX_AddTexture(0x900 + i, 0, 1));  // its raw pixels
        TEX_GetTexture(t)->uw_Flags |= TEX_C_Paletted;
        PaletteListEntry* pal = TEX_GetPalette(p);
        pal->uw_Flags = palette_flags;
        const uint32_t n = TEX_PaletteSize(pal) / 4;
        pal->pul_Colors = OBJ_NewArray<uint32_t>(n);
        for (uint32_t k = 0; k < n && k < colours.size(); ++k) pal->pul_Colors[k] = colours[k];
        palettes_.push_back(pal);
        Layer(i)->w_Texture = t;
        return t;
    }
    void FreePalettes() {
        for (PaletteListEntry* p : palettes_) {
            OBJ_Free(p->pul_Colors);
            p->pul_Colors = nullptr;
        }
        palettes_.clear();
    }

    testsupport::TestDisplay display;
    OBJ_tdst_GameObject* carrier = nullptr;
    MultiMaterial* multi = nullptr;
    MDF_tdst_Modifier* shadow = nullptr;
    MDF_tdst_Modifier* m = nullptr;
    MDF_tdst_PaletteFx* d = nullptr;
    MDF_tdst_PaletteFxDissolve* s = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects_;
    std::vector<PaletteListEntry*> palettes_;
    float saved_time_ = 0.0f, saved_now_ = 0.0f;
};

TEST_F(PaletteFxApply, TheDissolveFadesTheShadowRaisesTheLevelsAndEndsByItself) {
    s->f_MainDuration = 1.0f;
    s->f_EndDuration = 0.5f;
    s->f_FadeOutDuration = 1.0f;
    s->l_SubMaterial = 0;  // sub-materials 0 to 3 take the level
    ShadowColour() = 0xFF707070;
    MDF_PaletteFx_Trigger(d, 0);
    TIM_gf_FrameTime = 0.25f;
    const struct Step {
        uint32_t state;
        uint32_t shadow;
        uint32_t level;  // the first layers' alpha reference
        uint32_t disabled;
        bool done;
    } steps[] = {
        {2, 0xFFFFFFFF, 0, 0, false},   // started and run at once: p = 0
        {2, 0xBFBFBFBF, 63, 0, false},  // p = 0.25: 255 x 0.75 = 191
        {2, 0x7F7F7F7F, 127, 0, false},
        {2, 0x3F3F3F3F, 191, 0, false},
        // p = 1: ending and the end fade in the same frame.
        {4, 0x00000000, 255, 0x800, true},
        {4, 0x00000000, 255, 0x800, true},  // q = 0.5
        {4, 0x00000000, 255, 0x800, true},  // q = 1: not past it yet
        {0, 0x00000000, 255, 0x800, true},  // q = 1.5
    };
    for (size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE(k);
        Apply();
        const Step& e = steps[k];
        EXPECT_EQ(s->ul_MainState, e.state);
        EXPECT_EQ(ShadowColour(), e.shadow);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Layer(i)->ul_Anim >> 24, e.level) << i;
            EXPECT_EQ(Layer(i)->ul_Flags & 0x10u, 0x10u) << i;
            EXPECT_EQ(Layer(i)->ul_Flags & 0x800u, e.disabled) << i;
        }
        EXPECT_EQ((s->ul_Options & MDF_C_PaletteFxDone) != 0, e.done);
    }
    EXPECT_EQ(s->f_GlowValue, 0.0f) << "no glow once done";
    // Frozen: nothing moves.
    MDF_PaletteFx_Trigger(d, 0);
    m->ul_Flags |= MDF_C_Frozen;
    Apply();
    EXPECT_EQ(s->ul_MainState, 1u);
}

TEST_F(PaletteFxApply, OutOfRangeSubMaterialsStillRunTheTimers) {
    s->f_MainDuration = 0.5f;
    s->f_EndDuration = 1.0f;
    s->l_SubMaterial = 9;
    s->l_SubMaterial2 = 7;
    MDF_PaletteFx_Trigger(d, 0);
    TIM_gf_FrameTime = 0.25f;
    Apply();
    Apply();
    EXPECT_NEAR(s->f_MainTimer, 0.25f, 1e-6f);
    // Sub-materials 0 to 3 are in range whatever the first index says.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Layer(i)->ul_Anim >> 24, 127u) << i;
    // Without a multi-material nothing is touched and nothing fails.
    GOBJ_CallRelease(carrier->pst_Base->pst_Visual->pst_Material);
    carrier->pst_Base->pst_Visual->pst_Material = nullptr;
    Apply();
    EXPECT_EQ(s->ul_MainState, 4u);
}

TEST_F(PaletteFxApply, TheGlowBecomesTheConstantAlphaOfGlowingSubMaterialsButTheFirst) {
    Layer(0)->ul_Flags = 0x8;  // sub-material 0 is skipped even when it glows
    MDF_PaletteFx_SetGlow(0.5f, multi);  // 15.5 -> 15
    EXPECT_EQ(Layer(0)->uw_Alpha, 0x07FF);
    EXPECT_EQ(Layer(0)->ul_Flags & MTL_C_Layer_ConstantAlpha, 0u);
    for (int i : {1, 2}) {
        EXPECT_EQ(Layer(i)->uw_Alpha, (15 << 11) | 0x07FF) << i;
        EXPECT_NE(Layer(i)->ul_Flags & MTL_C_Layer_ConstantAlpha, 0u) << i;
    }
    EXPECT_EQ(Layer(3)->uw_Alpha, 0x07FF) << "no glow flag";
    MDF_PaletteFx_SetGlow(1.0f, multi);
    EXPECT_EQ(Layer(1)->uw_Alpha, 0xFFFF);
    MDF_PaletteFx_SetGlow(-0.5f, multi);  // below 0: left as it was
    EXPECT_EQ(Layer(1)->uw_Alpha, 0xFFFF);
}

TEST_F(PaletteFxApply, PalettesFadeTowardATintedGreyAndKeepTheirAlpha) {
    // White, black, mid grey; alphas 0xFF, 0x80, 0x00.
    const std::vector<uint32_t> colours{0xFFFFFFFF, 0x80000000, 0x00808080};
    const int16_t t = Paletted(0, 0, colours);
    uint32_t* saved = nullptr;
    MDF_PaletteFx_SavePalette(Sub(0), multi, &saved);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved[0], colours[0]);
    EXPECT_EQ(saved[2], colours[2]);
    PaletteListEntry* pal = TEX_GetPalette(TEX_GetTexture(t)->w_Palette);
    const uint32_t tint = 0x00204080;
    const struct Case {
        float a;
        int weighted;
        float c;
        uint32_t white, black;
    } cases[] = {
        {0.0f, 0, 0.5f, 0xFFFFFFFF, 0x80000000},         // untouched
        {1.0f / 1.5f, 0, 0.5f, 0xFF204080, 0x80000000},  // all the way: white takes the tint, black stays black
        // Weighted by alpha: at a = 1 every colour has gone, at 0 none.
        {1.0f, 1, 0.5f, 0xFF204080, 0x80000000},
        {0.0f, 1, 0.5f, 0xFFFFFFFF, 0x80000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        Requests().clear();
        MDF_PaletteFx_FadePalette(Sub(0), c.a, c.weighted, c.c, saved, tint);
        EXPECT_EQ(pal->pul_Colors[0], c.white);
        EXPECT_EQ(pal->pul_Colors[1], c.black);
        EXPECT_EQ(pal->pul_Colors[2] >> 24, 0u);
        ASSERT_EQ(Requests().size(), 1u);
        EXPECT_EQ(Requests()[0].first, 22u);
        EXPECT_EQ(Requests()[0].second, static_cast<uintptr_t>(TEX_GetTexture(t)->w_Palette));
    }
    // Weighted halfway with softness 0.5: the clear colour has gone (x < 0),
    // the opaque one stays (x > 1).
    MDF_PaletteFx_FadePalette(Sub(0), 0.5f, 1, 0.5f, saved, 0xFF000000);
    EXPECT_EQ(pal->pul_Colors[0], 0xFFFFFFFFu);
    EXPECT_EQ(pal->pul_Colors[2], 0x00000000u);
    OBJ_Free(saved);
    // Without a palettised texture: nothing at all.
    Requests().clear();
    uint32_t none = 0;
    MDF_PaletteFx_FadePalette(Sub(1), 1.0f, 0, 0.5f, &none, tint);
    MDF_PaletteFx_SavePalette(Sub(1), multi, &saved);
    EXPECT_TRUE(Requests().empty());
    FreePalettes();
}

TEST_F(PaletteFxApply, TheLargeLayoutSkipsItsFirstEntriesAndSizesComeFromThePalette) {
    std::vector<uint32_t> colours(288, 0xFFFFFFFF);
    Paletted(0, TEX_C_PalLarge, colours);
    Paletted(1, TEX_C_PalLarge | TEX_C_Pal16, colours);  // 48 colours in all
    for (int i : {0, 1}) {
        uint32_t* saved = nullptr;
        MDF_PaletteFx_SavePalette(Sub(i), multi, &saved);
        ASSERT_NE(saved, nullptr);
        MDF_PaletteFx_FadePalette(Sub(i), 1.0f, 0, 0.0f, saved, 0xFF000000);
        const PaletteListEntry* pal = TEX_GetPalette(TEX_GetTexture(Layer(i)->w_Texture)->w_Palette);
        const uint32_t n = TEX_PaletteSize(pal) / 4;
        // 256 entries after the first 24 at most, fewer when the block ends first.
        for (uint32_t k = 0; k < n; ++k)
            EXPECT_EQ(pal->pul_Colors[k], k < 24 || k >= 24 + 256 ? 0xFFFFFFFFu : 0xFF000000u) << i << " entry " << k;
        OBJ_Free(saved);
    }
    FreePalettes();
}

TEST_F(PaletteFxApply, APrivatePaletteIsMadeOnceAndSharedBySubMaterialsOfTheSameTexture) {
    const int16_t t = Paletted(0, 0, {0xFF112233});
    Layer(2)->w_Texture = t;
    // The two layers' references and the test's own.
    for (int k = 0; k < 3; ++k) TEX_AddRef(t);
    Sub(0)->ul_Flags |= 0x100;
    uint32_t* saved = nullptr;
    MDF_PaletteFx_SavePalette(Sub(0), multi, &saved);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved[0], 0xFF112233u);
    const int16_t own = Layer(0)->w_Texture;
    EXPECT_NE(own, t);
    EXPECT_NE(TEX_GetTexture(own)->uw_Flags & TEX_C_OwnPalette, 0);
    EXPECT_EQ(Layer(2)->w_Texture, own);
    EXPECT_NE(TEX_GetTexture(own)->w_Palette, TEX_GetTexture(t)->w_Palette);
    OBJ_Free(saved);
    // A texture that already has its own palette is not copied again.
    saved = nullptr;
    MDF_PaletteFx_SavePalette(Sub(0), multi, &saved);
    EXPECT_EQ(saved, nullptr);
    EXPECT_EQ(Layer(0)->w_Texture, own);
    FreePalettes();
}

TEST_F(PaletteFxApply, ABurstFiresAtItsOffsetsThenHidesItsOwnerAfterTheDelay) {
    d->ul_Mode = 1;
    PART_InitModule();
    OBJ_tdst_GameObject* burst = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    objects_.push_back(burst);
    MATH_SetIdentityMatrix(&burst->pst_Matrices[0]);
    ParticleGenerator* g = PART_Create();
    g->ul_Flags = PART_C_Active;
    g->ul_NbParticles = 8;
    burst->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&g->st_Header);
    PART_CreateInstance(burst->pst_Base->pst_Visual);
    MDF_tdst_PaletteFxBurst& b = d->st_Burst;
    b.ast_Emitters[1] = {burst, {1, 0, 0.5f}};
    b.f_HideDelay = 2.0f;
    AI_ResetScriptClock();
    TIM_gf_CurrentTime = 10.0f;
    OBJ_tdst_Visual* v = carrier->pst_Base->pst_Visual;
    v->ul_DrawMask |= 0x8;
    Apply();
    EXPECT_EQ(PART_GetInstance(burst)->ul_NbSystems, 1u) << "nothing before the trigger";
    MDF_PaletteFx_Trigger(d, 0);
    Apply();
    EXPECT_EQ(b.ul_Trigger, 0u);
    ASSERT_EQ(PART_GetInstance(burst)->ul_NbSystems, 2u);
    const MATH_tdst_Vector at = PART_GetInstance(burst)->dst_System[1].st_Matrix.T;
    EXPECT_EQ(at.x, 3.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.5f);
    EXPECT_EQ(b.f_TriggerTime, 10.0f);
    TIM_gf_CurrentTime = 12.0f;  // exactly the delay: still drawn
    Apply();
    EXPECT_NE(v->ul_DrawMask & 0x8, 0u);
    TIM_gf_CurrentTime = 12.5f;
    Apply();
    EXPECT_EQ(v->ul_DrawMask & 0x8, 0u);
    EXPECT_EQ(b.f_TriggerTime, 0.0f);
    EXPECT_EQ(PART_GetInstance(burst)->ul_NbSystems, 2u) << "no second burst without a trigger";
    m->pst_Type->pfn_Reinit(m);
    EXPECT_NE(v->ul_DrawMask & 0x8, 0u) << "reinit shows the owner again";
}

TEST_F(PaletteFxApply, TheLitTintGivesOneSubMaterialTheBaseColourLitWhereTheOwnerStands) {
    d->ul_Mode = 3;
    d->st_LitTint = {0xFF336699, 2, 0x5A};
    // No light in the display's list: the owner's ambient colour is the light.
    OBJ_tdst_Visual* v = carrier->pst_Base->pst_Visual;
    v->st_Ambient.ul_Current = v->st_Ambient.ul_Target = v->st_Ambient.ul_Previous = 0xFF808080;
    v->st_Ambient.uc_State = 0;
    for (int i = 0; i < 4; ++i) Sub(i)->ul_Color = 0x11111111;
    Apply();
    // Channel by channel (a x b) >> 8: half the base colour.
    EXPECT_EQ(Sub(2)->ul_Color, 0xFE19334Cu);
    for (int i : {0, 1, 3}) EXPECT_EQ(Sub(i)->ul_Color, 0x11111111u) << i;
    EXPECT_EQ(d->st_LitTint.uc_LightMask, 0x5A) << "without a light object the record's mask is kept";
    // An index past the sub-materials tints nothing.
    d->st_LitTint.l_SubMaterial = 4;
    Sub(2)->ul_Color = 0x11111111;
    Apply();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Sub(i)->ul_Color, 0x11111111u) << i;
    // Mode 2 does nothing at all.
    d->ul_Mode = 2;
    d->st_LitTint.l_SubMaterial = 2;
    Apply();
    EXPECT_EQ(Sub(2)->ul_Color, 0x11111111u);
}

TEST_F(PaletteFxApply, TheFirstApplySavesEachPaletteOnceAndFadingRestoresIt) {
    // The first palette sub-material has no palette, the second has one.
    s->l_SubMaterial = 0;
    s->l_SubMaterial2 = 2;
    s->f_PaletteFade = 0.5f;
    s->f_PaletteHold = 0.25f;
    s->f_PaletteRatio = 1.0f;
    s->f_Softness = 0.0f;
    s->ul_Tint = 0x00000000;
    s->ul_Options = 0;
    const int16_t t = Paletted(2, 0, {0xFFFFFFFF});
    PaletteListEntry* pal = TEX_GetPalette(TEX_GetTexture(t)->w_Palette);
    TIM_gf_FrameTime = 0.25f;
    Apply();
    const uint32_t* saved = s->apul_SavedPalettes[1];
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(s->apul_SavedPalettes[0], nullptr);
    Apply();
    EXPECT_EQ(s->apul_SavedPalettes[1], saved) << "kept, not saved again";
    // Fade in over 0.5 s, hold 0.25 s, fade back: the palette goes to the
    // black tint (half way: the blend's halving steps) and comes back white,
    // the second palette on its own.
    MDF_PaletteFx_Trigger(d, 1);
    const struct Step {
        uint32_t state;
        uint32_t colour;
    } steps[] = {{2, 0xFF787878}, {3, 0xFF000000}, {4, 0xFF787878}, {4, 0xFFFFFFFF}, {0, 0xFFFFFFFF}};
    for (size_t k = 0; k < std::size(steps); ++k) {
        Apply();
        EXPECT_EQ(s->ul_PaletteState, steps[k].state) << k;
        EXPECT_EQ(pal->pul_Colors[0], steps[k].colour) << k;
    }
    FreePalettes();
}

}  // namespace
}  // namespace mdftest
