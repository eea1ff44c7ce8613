// Light functions (ranges by kind, flag bits, the display-wide flag) and the
// material and colour functions (layers, keys not loaded, packing, blends).

#include <memory>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "VisualFixture.h"

namespace vistest {
namespace {

// These tests run engine script functions by number: arguments are pushed on the AI stack, Call
// runs one function on an object or on none, and the result is popped or the engine record is read
// directly. The first fixture builds objects with a light, the second objects with a two-layer
// material. Arguments are pushed in the order the function declares them, and several tests end by
// checking that the stack level is back at 0. That check catches a function that returns early
// without taking its arguments.
class Lights : public VisualTest {
protected:
    // Only the bits under the kind mask are replaced, so the light's other flags stay as they were
    // created. The ranges start at 2 and 5, values no test case passes in, so a range that was
    // kept can be told from one that was written.
    OBJ_tdst_GameObject* Lit(uint32_t kind) {
        OBJ_tdst_GameObject* o = Make(kBase | kExt | OBJ_C_IdentityFlag_Lights);
        // The object's light slot counts as an owner, so it takes its own reference; a light that
        // Make already supplied is left in place.
        if (!o->pst_Extended->pst_Light) o->pst_Extended->pst_Light = GOBJ_CallAddRef(LGT_Create(GOBJ_C_Type_Light));
        LightRecord* l = LGT_GetLight(o);
        l->ul_Flags = (l->ul_Flags & ~LGT_C_KindMask) | kind;
        l->f_Near = 2.0f;
        l->f_Far = 5.0f;
        return o;
    }
};

TEST_F(Lights, RangesOnlyForOmniSpotAndFogLights) {
    struct Case {
        uint32_t kind;
        float near_arg, far_arg;
        float near_after, far_after;  // what the getters give
    };
    // In the first row near is -1 and stays 2, while far becomes 10: each range is judged on its
    // own. The third row shows that 0 is a valid range and not a request to keep the old one.
    const Case cases[] = {
        {0, -1.0f, 10.0f, 2.0f, 10.0f},  // a negative value keeps its range
        {2, 1.0f, -3.0f, 1.0f, 5.0f},
        {3, 0.0f, 0.0f, 0.0f, 0.0f},
        {1, 1.0f, 10.0f, 0.0f, 0.0f},  // directional: no ranges
        {4, 1.0f, 10.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        OBJ_tdst_GameObject* o = Lit(c.kind);
        Float(c.near_arg), Float(c.far_arg);
        Call(o, 8502);
        Call(o, 8503);
        EXPECT_EQ(PopFloat(), c.near_after) << c.kind;
        Call(o, 8504);
        EXPECT_EQ(PopFloat(), c.far_after) << c.kind;
        if (c.kind == 1) {
            // The getter's 0 for this kind comes from the getter itself: the stored range is still
            // 2, so the setter wrote nothing either.
            EXPECT_EQ(LGT_GetLight(o)->f_Near, 2.0f);  // unchanged underneath
        }
    }
}

TEST_F(Lights, FlagBitsColoursAndObjectsWithoutALight) {
    OBJ_tdst_GameObject* o = Lit(0);
    LightRecord* l = LGT_GetLight(o);
    l->ul_Flags = 0;
    Int(33), Int(1);
    Call(o, 8507);
    // 33 AND 31 is 1, and 1 shifted left by 1 gives 0x2.
    EXPECT_EQ(l->ul_Flags, 0x2u);  // bit 33 AND 31
    Int(1);
    Call(o, 8508);
    EXPECT_EQ(PopInt(), 1);
    Int(1), Int(0);
    Call(o, 8507);
    EXPECT_EQ(l->ul_Flags, 0u);
    Int(0x123456);
    Call(o, 8501);
    Call(o, 8500);
    EXPECT_EQ(PopInt(), 0x123456);

    OBJ_tdst_GameObject* unlit = Make(kBase | kExt);
    // The two range getters push floats, but PopInt serves here because 0.0f has all bits zero.
    for (uint32_t id : {8500u, 8503u, 8504u}) {
        Call(unlit, id);
        EXPECT_EQ(PopInt(), 0) << id;
    }
    Int(3);
    Call(unlit, 8508);
    EXPECT_EQ(PopInt(), 0);
    Int(3), Int(1);
    Call(unlit, 8507);
    // The setter takes both arguments even though there is no light to change.
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

TEST_F(Lights, DisplayFlagModes) {
    // The display pointer is global, so it is put back at the end; the checks in between are
    // EXPECT, which let the test run on to that line after a failure.
    DisplayRecord* saved = ENG_gpst_MainDisplay;
    ENG_gpst_MainDisplay = nullptr;
    Int(1);
    Call(nullptr, 8514);
    EXPECT_EQ(PopInt(), 0);  // no display
    auto display = std::make_unique<DisplayRecord>();
    ENG_gpst_MainDisplay = display.get();
    struct Case {
        int32_t mode;
        int32_t was;
        bool after;
    };
    // All rows act on one record, so each expected old value is the state left by the row before.
    // Mode 1 sets the flag, mode 0 clears it and mode 2 only reads it: the flag runs clear, set,
    // set, set, clear, clear.
    for (const Case& c : {Case{1, 0, true}, Case{2, 1, true}, Case{1, 1, true}, Case{0, 1, false}, Case{2, 0, false}}) {
        Int(c.mode);
        Call(nullptr, 8514);
        EXPECT_EQ(PopInt(), c.was) << c.mode;
        EXPECT_EQ((display->ul_DefaultDrawFlags & 0x4000) != 0, c.after) << c.mode;
    }
    // This must come before the local record is destroyed, or the global would point at freed
    // memory.
    ENG_gpst_MainDisplay = saved;
}

class Materials : public VisualTest {
protected:
    // An object whose visual has a single material of two layers.
    OBJ_tdst_GameObject* Dressed() {
        OBJ_tdst_GameObject* o = Make(kBase | OBJ_C_IdentityFlag_Visual);
        GraphicObject* m = MTL_CreateSingle();
        auto* s = reinterpret_cast<SingleMaterial*>(m);
        s->pst_FirstLayer = OBJ_New<MaterialLayer>();
        s->pst_FirstLayer->w_Texture = -1;
        s->pst_FirstLayer->pst_Next = OBJ_New<MaterialLayer>();
        s->pst_FirstLayer->pst_Next->w_Texture = -1;
        o->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(m);
        return o;
    }
    // Follows n links from the first layer with no check for the end of the chain, so n must be 0
    // or 1 for an object from Dressed.
    static MaterialLayer* Layer(OBJ_tdst_GameObject* o, int n) {
        MaterialLayer* l = reinterpret_cast<SingleMaterial*>(o->pst_Base->pst_Visual->pst_Material)->pst_FirstLayer;
        while (n-- > 0) l = l->pst_Next;
        return l;
    }
};

TEST_F(Materials, LayerStepValuesBytesAndOffSwitches) {
    OBJ_tdst_GameObject* o = Dressed();
    // Filling the low 11 bits beforehand shows whether the setter disturbs them.
    Layer(o, 1)->uw_Alpha = 0x07FF;
    Int(0), Int(1), Int(77);
    Call(o, 15008);
    // 77 divided by 8 is 9, and 9 shifted left by 11 is 0x4800; with the old 0x7FF that makes
    // 0x4FFF. Reading back gives 9 times 8, so values come back rounded down to a multiple of 8.
    EXPECT_EQ(Layer(o, 1)->uw_Alpha, 0x4FFF);  // 72 in bits 11-15, the low 11 bits kept
    Int(0), Int(1);
    Call(o, 15007);
    EXPECT_EQ(PopInt(), 72);

    // The switch is stored inverted: passing 0 sets bit 0x800, passing 1 clears it.
    Int(0), Int(0), Int(0);
    Call(o, 15006);
    EXPECT_EQ(Layer(o, 0)->ul_Flags, 0x800u);
    Int(0), Int(0), Int(1);
    Call(o, 15006);
    EXPECT_EQ(Layer(o, 0)->ul_Flags, 0u);

    Int(0), Int(1), Int(0x1AB);
    Call(o, 15010);
    Int(0), Int(1);
    Call(o, 15009);
    EXPECT_EQ(PopInt(), 0xAB);
    Int(0), Int(0), Int(0x30), Int(0x10);
    Call(o, 15055);
    EXPECT_EQ(Layer(o, 0)->ul_Flags, 0x30u);
    // A layer past the chain does nothing, the getter 0.
    Int(0), Int(5);
    Call(o, 15007);
    EXPECT_EQ(PopInt(), 0);
}

TEST_F(Materials, AKeyNotLoadedMakesEveryMaterialFunctionDoNothing) {
    OBJ_tdst_GameObject* o = Dressed();
    auto* s = reinterpret_cast<SingleMaterial*>(o->pst_Base->pst_Visual->pst_Material);
    s->ul_Flags = 0x5;
    constexpr int32_t kNotLoaded = 0x01000000;
    // 15000 takes its value before the material, while the other calls here put the material
    // first.
    Int(99), Int(kNotLoaded);
    Call(o, 15000);
    Int(kNotLoaded), Int(0xF0), Int(0);
    Call(o, 15011);
    Int(kNotLoaded), Int(0), Int(0);
    Call(o, 15006);
    EXPECT_EQ(s->ul_Flags, 0x5u);
    EXPECT_EQ(Layer(o, 0)->ul_Flags, 0u);
    for (uint32_t id : {15001u, 15012u}) {
        Int(kNotLoaded);
        Call(o, id);
        EXPECT_EQ(PopInt(), 0) << id;
    }
    // Its own material answers through index 0.
    Int(99), Int(0);
    Call(o, 15000);
    Int(0);
    Call(o, 15001);
    EXPECT_EQ(PopInt(), 99);
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

TEST_F(Materials, SharingAndDuplicatingCountReferences) {
    OBJ_tdst_GameObject* a = Dressed();
    OBJ_tdst_GameObject* b = Dressed();
    GraphicObject* old = a->pst_Base->pst_Visual->pst_Material;
    GraphicObject* shared = b->pst_Base->pst_Visual->pst_Material;
    // Without this extra reference, the call below would drop the last one and the later count
    // check could read freed memory.
    GOBJ_CallAddRef(old);  // kept alive to look at its count
    Object(b);
    Call(a, 15056);
    EXPECT_EQ(a->pst_Base->pst_Visual->pst_Material, shared);
    EXPECT_EQ(shared->l_RefCount, 2);
    EXPECT_EQ(old->l_RefCount, 1);
    GOBJ_CallRelease(old);
    Call(a, 8189);
    GraphicObject* copy = a->pst_Base->pst_Visual->pst_Material;
    EXPECT_NE(copy, shared);
    EXPECT_EQ(copy->l_RefCount, 1);
    // Duplicating moves the object's reference from the shared material to the copy, so the shared
    // count falls from 2 to 1 and only b holds it.
    EXPECT_EQ(shared->l_RefCount, 1);
}

TEST_F(Materials, SubMaterialChoiceNeedsAMeshAndAMultiMaterial) {
    GraphicObject* multi = MTL_CreateMulti();
    MTL_SetSubCount(reinterpret_cast<MultiMaterial*>(multi), 3);
    GraphicObject* single = MTL_CreateSingle();
    GraphicObject* empty = &MTL_NewMulti()->st_Header;
    auto* mesh = MESH_Create(0, 0, 0, 0);
    GraphicObject* generator = &PART_Create()->st_Header;
    struct Case {
        const char* what;
        GraphicObject* go;
        GraphicObject* material;
        int32_t index;
        int32_t chosen;  // the mesh's choice after the call, which starts at 9
    };
    // With three sub-materials, index 7 wraps to 7 modulo 3, which is 1. A negative index is
    // refused instead of wrapped.
    const Case cases[] = {
        {"index within the count", &mesh->st_Header, multi, 2, 2},
        {"index past the count wraps", &mesh->st_Header, multi, 7, 1},
        {"index 0", &mesh->st_Header, multi, 0, 0},
        {"negative index", &mesh->st_Header, multi, -1, 9},
        {"a single material", &mesh->st_Header, single, 1, 9},
        {"a multi-material of no sub-material", &mesh->st_Header, empty, 1, 9},
        {"no material", &mesh->st_Header, nullptr, 1, 9},
        {"not a mesh", generator, multi, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = Make(kBase | OBJ_C_IdentityFlag_Visual);
        // Both pointers are stored without taking a reference, which is why they must be nulled
        // again before the object is torn down.
        o->pst_Base->pst_Visual->pst_GO = c.go;
        o->pst_Base->pst_Visual->pst_Material = c.material;
        // 9 lies outside the three sub-materials, so it can only survive if the call wrote
        // nothing.
        mesh->l_SubMaterialSelector = 9;
        Int(c.index);
        Call(o, 15052);
        EXPECT_EQ(mesh->l_SubMaterialSelector, c.chosen);
        EXPECT_EQ(AI_gi_StackLevel, 0);
        // The records belong to this test, not to the object.
        o->pst_Base->pst_Visual->pst_GO = nullptr;
        o->pst_Base->pst_Visual->pst_Material = nullptr;
    }
    // An object without a visual: the argument is taken, nothing else.
    Int(1);
    Call(Make(kBase), 15052);
    EXPECT_EQ(AI_gi_StackLevel, 0);
    for (GraphicObject* g : {multi, single, empty, &mesh->st_Header, generator}) GOBJ_CallRelease(g);
}

TEST_F(Materials, ColoursPackAndBlend) {
    // The first argument goes into the lowest byte and is cut to 8 bits: 511 becomes 0xFF, then 2,
    // 3 and 4 fill the bytes above.
    Int(511), Int(2), Int(3), Int(4);
    Call(nullptr, 15100);
    EXPECT_EQ(static_cast<uint32_t>(PopInt()), 0x040302FFu);
    struct Case {
        uint32_t id;
        uint32_t expected;
    };
    for (const Case& c : {Case{15101, 0x44}, Case{15102, 0x33}, Case{15103, 0x22}}) {
        Int(0x11223344);
        Call(nullptr, c.id);
        EXPECT_EQ(static_cast<uint32_t>(PopInt()), c.expected) << c.id;
    }
    struct Blend {
        float t;
        uint32_t expected;
    };
    // Factors outside 0 to 1 give the nearer end colour. Close to an end the result is that colour
    // exactly: a plain linear mix at 0.01 would already shift red and green by about 2.
    for (const Blend& b : {Blend{1.5f, 0xFF00FF00u}, Blend{-1.0f, 0xFF0000FFu}, Blend{0.01f, 0xFF0000FFu},
                           Blend{0.99f, 0xFF00FF00u}}) {
        Int(static_cast<int32_t>(0xFF0000FFu)), Int(static_cast<int32_t>(0xFF00FF00u)), Float(b.t);
        Call(nullptr, 15105);
        EXPECT_EQ(static_cast<uint32_t>(PopInt()), b.expected) << b.t;
    }
    Call(nullptr, 15107);
    EXPECT_EQ(static_cast<uint32_t>(PopInt()), 0xFF000000u);
}

}  // namespace
}  // namespace vistest
