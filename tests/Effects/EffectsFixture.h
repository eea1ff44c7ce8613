#pragma once
// Effect tests: three effect list heads, a display with the recording driver,
// the graphics modules started and a camera that maps screen pixels to the
// same world coordinates (orthographic, centre 0, unit focal lengths), so the
// temporary mesh's points read as the screen points the effects built. Every
// draw of the temporary mesh is snapshotted by a probe in the mesh type's
// render slot.

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <cstring>
#include <vector>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "fixtures/CallTrace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCtimer.h"
#include "fixtures/RecordingDriver.h"

namespace fxtest {

using testsupport::Bits;
using testsupport::DriverCall;
using testsupport::RecordingDriver;

struct Tri {
    int a, b, c;
    bool operator==(const Tri&) const = default;
};

// One draw of the temporary mesh.
struct Draw {
    struct Element {
        int32_t material;
        std::vector<Tri> triangles;
    };
    std::vector<Element> elements;
    std::vector<MATH_tdst_Vector> points;
    std::vector<uint32_t> colors;  // empty without a colour block
    std::vector<std::pair<float, float>> uvs;
    GraphicObject* material;
    uint32_t state;
    uint32_t draw_flags;
    uint32_t* visual_words;
};

inline std::vector<Draw>& Draws() {
    static std::vector<Draw> draws;
    return draws;
}

inline void (*g_mesh_render)(OBJ_tdst_GameObject*) = nullptr;
// Called at every draw of the temporary mesh (tests look at state there).
inline std::function<void()> g_on_draw;

inline void ProbeRender(OBJ_tdst_GameObject* o) {
    const MeshRecord* m = GFX_gpst_TempMesh;
    Draw d{};
    if (m && o == GFX_gpst_TempObject) {
        for (int32_t i = 0; i < m->l_NbElements; ++i) {
            Draw::Element e{m->dst_Element[i].l_MaterialId, {}};
            for (int32_t t = 0; t < m->dst_Element[i].l_NbTriangles; ++t) {
                const MeshTriangle& tr = m->dst_Element[i].dst_Triangle[t];
                e.triangles.push_back({tr.auw_Index[0], tr.auw_Index[1], tr.auw_Index[2]});
            }
            d.elements.push_back(e);
        }
        d.points.assign(m->dst_Point, m->dst_Point + m->l_NbPoints);
        if (m->dul_PointColors) d.colors.assign(m->dul_PointColors + 1, m->dul_PointColors + 1 + m->l_NbPoints);
        for (int32_t i = 0; i < m->l_NbUVs; ++i) d.uvs.emplace_back(m->dst_UV[i][0], m->dst_UV[i][1]);
        d.material = o->pst_Base->pst_Visual->pst_Material;
        d.visual_words = o->pst_Base->pst_Visual->pul_Words;
    }
    d.state = CurrentDisplay->ul_DisplayFlags;
    d.draw_flags = CurrentDisplay->ul_CurrentDrawFlags;
    Draws().push_back(d);
    if (g_on_draw) g_on_draw();
    if (g_mesh_render) g_mesh_render(o);
}

class EffectsTest : public testing::Test {
protected:
    void SetUp() override {
        MATH_InitModule();
        DSP_InitModules();
        RecordingDriver::Install(display.get());
        RecordingDriver::ResetAnswers();
        RecordingDriver::Clear();
        CurrentDisplay = display.get();
        display->l_Width = 800;
        display->l_Height = 600;
        DisplayCamera& c = display->st_Camera;
        c.ul_Flags = 0;
        c.f_CenterX = c.f_CenterY = 0.0f;
        c.f_FocalX = c.f_FocalY = 1.0f;
        c.f_Width = 800.0f;
        c.f_Height = 600.0f;
        c.l_ViewportX = c.l_ViewportY = 0;
        MATH_SetIdentityMatrix(&c.st_Matrix);
        DSP_MatrixStack_Init(&display->st_MatrixStack, nullptr);
        RLIST_Reset();
        RLIST_ClearDeferFlag();
        g_mesh_render = GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render;
        GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = ProbeRender;
        Draws().clear();
        g_on_draw = nullptr;
        TIM_gf_FrameTime = 1.0f / 60.0f;
        GFX_gpst_CurrentEffect = nullptr;
    }
    void TearDown() override {
        for (EffectRecord** l : {&scene, &screen, &late}) GFX_RemoveAll(l, 0);
        GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = g_mesh_render;
        g_on_draw = nullptr;
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        RLIST_Reset();
        DSP_CloseModules();
        CurrentDisplay = nullptr;
        TIM_gf_FrameTime = 0.0f;
    }

    // An object whose visual has the material (one reference taken).
    OBJ_tdst_GameObject* Owner(GraphicObject* material) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        o->pst_Base->pst_Visual->pst_Material = material ? GOBJ_CallAddRef(material) : nullptr;
        objects_.push_back(o);
        return o;
    }

    // A single material with layers of the given flags and alpha words.
    static SingleMaterial* Single(std::initializer_list<std::pair<uint32_t, uint16_t>> layers = {}) {
        auto* s = reinterpret_cast<SingleMaterial*>(MTL_CreateSingle());
        MaterialLayer** link = &s->pst_FirstLayer;
        for (const auto& [flags, alpha] : layers) {
            auto* l = OBJ_New<MaterialLayer>();
            l->w_Texture = -1;
            l->ul_Flags = flags;
            l->uw_Alpha = alpha;
            *link = l;
            link = &l->pst_Next;
        }
        return s;
    }
    // A multi-material of `count` single materials without layers.
    static GraphicObject* Multi(int32_t count) {
        MultiMaterial* m = MTL_NewMulti();
        MTL_SetSubCount(m, count);
        for (int32_t i = 0; i < count; ++i) m->dpst_SubMaterial[i] = MTL_CreateSingle();
        return &m->st_Header;
    }

    // The slot-6 rectangles drawn since the last Clear.
    static std::vector<DriverCall> Rects() {
        std::vector<DriverCall> out;
        for (const DriverCall& c : RecordingDriver::Calls()) {
            if (c.slot == 6) out.push_back(c);
        }
        return out;
    }
    static uint32_t FloatBits(float f) { return std::bit_cast<uint32_t>(f); }

    testsupport::TestDisplay display;
    EffectRecord* scene = nullptr;
    EffectRecord* screen = nullptr;
    EffectRecord* late = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects_;
};

}  // namespace fxtest
