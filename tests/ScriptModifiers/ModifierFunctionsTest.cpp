// Rope and modifier script functions: which modifier each one finds, their
// "none" answers, and the values they write and read.
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ik.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_rope.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsprites.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "PCShell/PCtimer.h"
#include "ScriptLibrary/LibraryFixture.h"
#include "fixtures/RecordingDriver.h"

#include <cstring>
#include <vector>

namespace mdfscript {
namespace {

using objtest::kBase;
using objtest::kExt;
using objtest::Vec;

// Base for the tests below. They call script functions by number in a small text program: the
// arguments are pushed in order, "func N" makes the call, and the answer is read from the top of
// the stack. The object acted on is either the one handed to Run or one named in the text. Give
// and Child build the modifier chains and father links that the functions search.
class Modifiers : public libtest::LibraryTest {
protected:
    void SetUp() override {
        libtest::LibraryTest::SetUp();
        // Must come before the first MDF_Create, which makes modifiers by their type number.
        MDF_InitTypeTable();
    }
    // A modifier of the type appended at the end of the object's chain.
    template <typename T>
    T* Give(OBJ_tdst_GameObject* o, uint32_t type, MDF_tdst_Modifier** out = nullptr) {
        // The walk goes along the addresses of the next pointers, so an empty chain needs no case
        // of its own: the new modifier then lands in the head pointer and its previous one is
        // null. The object must have extended data, and T must be the data type that belongs to
        // the type number. Tests rely on the order, as some functions take the first match and
        // others the last.
        MDF_tdst_Modifier* m = MDF_Create(o, type, nullptr);
        MDF_tdst_Modifier** at = &o->pst_Extended->pst_Modifiers;
        MDF_tdst_Modifier* prev = nullptr;
        while (*at) {
            prev = *at;
            at = &(*at)->pst_Next;
        }
        *at = m;
        m->pst_Prev = prev;
        if (out) *out = m;
        return static_cast<T*>(m->p_Data);
    }
    // A child hanging from father through the link alone.
    OBJ_tdst_GameObject* Child(OBJ_tdst_GameObject* father, bool initial) {
        // Sets one of the two father fields and leaves the other alone. The choice matters: the
        // rope functions go up through pst_FatherInit, while the object chain switch goes through
        // pst_Father.
        OBJ_tdst_GameObject* c = Make(kBase | kExt | OBJ_C_IdentityFlag_Hierarchy);
        OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(c);
        EXPECT_NE(link, nullptr);
        (initial ? link->pst_FatherInit : link->pst_Father) = father;
        return c;
    }
    // Runs with o as the object acted on. RunFloat below passes null instead, so its text has to
    // name the object itself.
    int32_t IntOn(OBJ_tdst_GameObject* o, const std::string& text) {
        Run(o, text);
        return objtest::TopInt();
    }
    float RunFloat(const std::string& text) {
        Run(nullptr, text);
        return objtest::TopFloat();
    }
};

// ------------------------------------------------------------------ rope
class Rope : public Modifiers {
protected:
    // The rider is linked through the initial father, the way the rope functions look for a rope.
    // The frame time is a global that tests change, so it is kept here and put back in TearDown,
    // which also runs when a test stops at a failed assertion.
    void SetUp() override {
        Modifiers::SetUp();
        owner = Make(kBase | kExt);
        rope = Give<MDF_tdst_Rope2D>(owner, MDF_C_Type_Rope2D);
        rider = Child(owner, true);
        saved_frame_ = TIM_gf_FrameTime;
    }
    void TearDown() override {
        TIM_gf_FrameTime = saved_frame_;
        Modifiers::TearDown();
    }
    OBJ_tdst_GameObject* owner = nullptr;
    OBJ_tdst_GameObject* rider = nullptr;
    MDF_tdst_Rope2D* rope = nullptr;
    float saved_frame_ = 0;
};

TEST_F(Rope, WithoutARopeUpTheLinkEveryGetterAnswersNone) {
    // The rope gets values other than zero, so an answer of 0 below means that the rope was not
    // reached, not that it was empty.
    rope->ul_Flags = MDF_C_Rope2DTurning;
    rope->f_TurnSpeed = 3.0f;
    rope->st_Swing.m_bReversed = 1;
    // The father through the current field only, an object without a link,
    // and a father without a rope.
    OBJ_tdst_GameObject* current_only = Child(owner, false);
    OBJ_tdst_GameObject* plain = Make(kBase | kExt);
    OBJ_tdst_GameObject* orphan = Child(plain, true);
    const float rate = rope->f_TurnRate;
    for (OBJ_tdst_GameObject* o : {current_only, plain, orphan}) {
        const std::string obj = ObjVar(o);
        // These functions answer with a float and the next group with an integer, so each group
        // reads the stack in its own type.
        for (int id : {15604, 15605, 15606, 15708, 15733})
            EXPECT_FLOAT_EQ(RunFloat(obj + "func " + std::to_string(id) + "\n"), 0.0f) << id;
        for (int id : {15710, 15714, 15715, 15717})
            EXPECT_EQ(RunInt(obj + "func " + std::to_string(id) + "\n"), 0) << id;
        EXPECT_EQ(RunInt(obj + Float(1.0f) + "func 15731\n"), 0);
        Run(nullptr, obj + "func 15720\n");
        EXPECT_EQ(objtest::TopInt(), 0);
        // The next two calls write: 15730 sets the turn rate and 15718 sets the free flag. The
        // checks after the loop show that neither changed the owner's rope.
        Run(nullptr, obj + Float(2.5f) + "func 15730\n");
        Run(nullptr, obj + "func 15718\n");
    }
    EXPECT_FLOAT_EQ(rope->f_TurnRate, rate);
    EXPECT_EQ(rope->ul_Flags & MDF_C_Rope2DFree, 0u);  // no let-go reached the rope
    // The rider does reach it.
    EXPECT_EQ(RunInt(ObjVar(rider) + "func 15714\n"), 0x10);
    // The 1 and the 3.0 are the reversed mark and the turn speed set at the top, so here the same
    // functions do read this rope.
    EXPECT_EQ(RunInt(ObjVar(rider) + "func 15710\n"), 1);
    EXPECT_FLOAT_EQ(RunFloat(ObjVar(rider) + "func 15733\n"), 3.0f);
    EXPECT_EQ(RunInt(ObjVar(rider) + "func 15715\n"), 0);  // always 0
    EXPECT_EQ(RunInt(ObjVar(rider) + Vec(1, 2, 3) + "func 15716\n"), 0);
}

// The speed is the change of position over the frame time. The ratio divides it by the amplitude:
// 2 / 4 = 0.5. A ramp of 2 widens the divisor to 8 and gives 0.25, while a ramp of 0.5 leaves the
// ratio at 0.5 and does not raise it to 1.
TEST_F(Rope, SpeedsFollowTheSignRuleAndTheRatioTheFactor) {
    rope->st_Swing.m_fPosition = 1.0f;
    rope->st_Swing.m_fPrevPosition = 0.5f;
    rope->st_Swing.m_fAmplitude = 4.0f;
    TIM_gf_FrameTime = 0.25f;  // speed (1.0 - 0.5) / 0.25 = 2
    struct Case {
        uint32_t flags;
        float sign;
    };
    // The sign depends on bits 0x2 and 0x8 together: with both or neither set the value stays
    // positive, with exactly one of them it is negated.
    const Case cases[] = {{0x0, 1}, {0x2 | 0x8, 1}, {0x8, -1}, {0x2, -1}};
    for (const Case& c : cases) {
        rope->ul_Flags = c.flags;
        rope->st_Swing.m_fRamp = 0.5f;
        EXPECT_FLOAT_EQ(RunFloat(ObjVar(rider) + "func 15708\n"), 2.0f * c.sign) << c.flags;
        EXPECT_FLOAT_EQ(RunFloat(ObjVar(rider) + "func 15605\n"), 0.5f * c.sign) << c.flags;
        rope->st_Swing.m_fRamp = 2.0f;
        EXPECT_FLOAT_EQ(RunFloat(ObjVar(rider) + "func 15605\n"), 0.25f * c.sign) << c.flags;
    }
    EXPECT_FLOAT_EQ(RunFloat(ObjVar(rider) + "func 15604\n"), 4.0f);
    EXPECT_FLOAT_EQ(RunFloat(ObjVar(rider) + "func 15606\n"), 2.0f);
    Run(nullptr, ObjVar(rider) + Float(0.75f) + "func 15730\n");
    EXPECT_FLOAT_EQ(rope->f_TurnRate, 0.75f);
}

TEST_F(Rope, TheLengthFallsBackToTheObjectsOwnRope) {
    rope->f_SegmentLength = 0.5f;
    rope->ul_SegmentCount = 6;
    // Six segments of 0.5 give 3.0. The rider gets it from the rope of its father; the owner has
    // no father with a rope, so its own is measured.
    EXPECT_FLOAT_EQ(RunFloat(ObjVar(rider) + "func 15719\n"), 3.0f);
    EXPECT_FLOAT_EQ(RunFloat(ObjVar(owner) + "func 15719\n"), 3.0f);
    // The owner itself has no rope above it for any other function.
    rope->st_Swing.m_fAmplitude = 4.0f;
    EXPECT_FLOAT_EQ(RunFloat(ObjVar(owner) + "func 15604\n"), 0.0f);
}

TEST_F(Rope, SnapNeedsAGrabSegmentAndTheResetClearsTheMotion) {
    // No segment is grabbed, so asking to hold leaves the flag clear. Letting go, with 0, needs no
    // segment and clears a flag that was set.
    Run(nullptr, ObjVar(rider) + Int(1) + "func 15732\n");
    EXPECT_EQ(rope->ul_Flags & MDF_C_Rope2DHeld, 0u);
    rope->ul_Flags = MDF_C_Rope2DHeld;
    Run(nullptr, ObjVar(rider) + Int(0) + "func 15732\n");
    EXPECT_EQ(rope->ul_Flags & MDF_C_Rope2DHeld, 0u);
    // The reset has to drop all the 0x1E bits and the started mark, yet keep the collision flag,
    // which is a setting and not part of the motion.
    rope->ul_Flags = 0x1E | MDF_C_Rope2DCollide;
    rope->st_Swing.m_bStarted = 1;
    Run(nullptr, ObjVar(rider) + "func 15713\n");
    EXPECT_EQ(rope->ul_Flags, uint32_t{MDF_C_Rope2DCollide});
    EXPECT_EQ(rope->st_Swing.m_bStarted, 0);
    Run(nullptr, ObjVar(rider) + "func 15718\n");
    EXPECT_NE(rope->ul_Flags & MDF_C_Rope2DFree, 0u);
}

// ------------------------------------------------------------------ palette effects
TEST_F(Modifiers, PaletteEffectsAreChosenByKeyElseTheLastOne) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt);
    MDF_tdst_PaletteFx* a = Give<MDF_tdst_PaletteFx>(o, MDF_C_Type_PaletteFx);
    MDF_tdst_PaletteFx* b = Give<MDF_tdst_PaletteFx>(o, MDF_C_Type_PaletteFx);
    a->ul_Mode = b->ul_Mode = 0;
    a->ul_Key = 7;
    b->ul_Key = 9;
    // No effect has key 8, so the write goes to the last one in the chain, which is b. Key 7 below
    // matches a and goes there although a is not the last.
    Run(o, Int(8) + Int(0) + Float(1.0f) + "func 15741\n");
    EXPECT_FLOAT_EQ(b->st_Dissolve.f_MainDuration, 1.0f);
    Run(o, Int(7) + Int(0) + Float(2.0f) + "func 15741\n");
    EXPECT_FLOAT_EQ(a->st_Dissolve.f_MainDuration, 2.0f);
    // Progress over parameter 0, at most 1.
    struct Case {
        float progress, duration, expected;
    };
    // 3 / 2 would be 1.5 and is held at 1; 1 / 4 gives 0.25.
    for (const Case& c : {Case{3.0f, 2.0f, 1.0f}, Case{1.0f, 4.0f, 0.25f}}) {
        a->st_Dissolve.f_MainTimer = c.progress;
        a->st_Dissolve.f_MainDuration = c.duration;
        Run(o, Int(7) + Int(12) + "func 15761\n");
        EXPECT_FLOAT_EQ(objtest::TopFloat(), c.expected);
    }
    a->st_Dissolve.f_MainDuration = 0.0f;
    Run(o, Int(7) + Int(12) + "func 15761\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 1.0f);  // no division by zero
    // Parameter 12 gave the progress; 5 has nothing to report and answers 0.
    Run(o, Int(7) + Int(5) + "func 15761\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.0f);
    // Skipped writes, triggers and flag switches.
    Run(o, Int(9) + Int(1) + Int(3) + "func 15742\n");
    EXPECT_EQ(b->st_Dissolve.ul_Variant, 0u);
    Run(o, Int(9) + Int(0) + Int(3) + "func 15742\n");
    EXPECT_EQ(b->st_Dissolve.ul_Variant, 3u);
    Run(o, Int(9) + Int(3) + "func 15744\n");
    EXPECT_EQ(b->st_Dissolve.ul_FadeState, 3u);
    Run(o, Int(9) + Int(0) + Int(3) + "func 15743\n");
    EXPECT_EQ(b->st_Dissolve.ul_Options & 0x2, 0x2u);
    Run(o, Int(9) + Int(0) + Int(2) + "func 15743\n");  // bit 0 of 2 is 0
    EXPECT_EQ(b->st_Dissolve.ul_Options & 0x2, 0u);
    // The position comes first, then the three axes. Besides the values the function has to set
    // the matrix type, since other code reads it to know which parts of the matrix count.
    Run(o, Int(9) + Int(0) + Vec(1, 2, 3) + Vec(1, 0, 0) + Vec(0, 1, 0) + Vec(0, 0, 1) + "func 15762\n");
    EXPECT_FLOAT_EQ(b->st_Dissolve.st_TargetMatrix.T.z, 3.0f);
    EXPECT_EQ(b->st_Dissolve.st_TargetMatrix.ul_Type, 6u);
    // The first o is the argument to store as target; the second names the object whose effect is
    // changed.
    Run(o, Int(9) + Int(0) + ObjVar(o) + Dot(o) + "func 15745\n");
    EXPECT_EQ(b->st_Dissolve.pst_Target, o);
}

// ------------------------------------------------------------------ light-shaft noise, shells
TEST_F(Modifiers, NoiseEffectsAreFoundByIdAndTakeOnlyTheirBits) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt);
    MDF_tdst_LightShafts* d = Give<MDF_tdst_LightShafts>(o, MDF_C_Type_LightShafts);
    d->ul_Id = 4;
    d->ul_Flags = 0x8;
    EXPECT_EQ(MDF_FindNoiseEffect(o, 4), d);
    EXPECT_EQ(MDF_FindNoiseEffect(o, 5), nullptr);
    EXPECT_EQ(MDF_FindNoiseEffect(nullptr, 4), nullptr);
    // The second argument is a bit number, and the low bit of the third says whether to set it.
    // Bit 3 is 0x8, and the low bit of 2 is 0, so the flag set above is cleared.
    Run(o, Int(4) + Int(3) + Int(2) + "func 15735\n");
    EXPECT_EQ(d->ul_Flags, 0u);
    // Bit 12 is refused and bit 11 is taken, so 1 << 11 = 0x800 is all that remains. Had 12 been
    // accepted, 0x1000 would show as well.
    Run(o, Int(4) + Int(12) + Int(1) + "func 15735\n");
    Run(o, Int(4) + Int(11) + Int(1) + "func 15735\n");
    EXPECT_EQ(d->ul_Flags, 0x800u);
    Run(o, Int(5) + Int(0) + Int(1) + "func 15735\n");  // no such id
    EXPECT_EQ(d->ul_Flags, 0x800u);
    // Each function numbers its entries on its own: 12 is no valid bit for 15735, but names a
    // float field here.
    Run(o, Int(4) + Int(12) + Float(0.5f) + "func 15736\n");
    EXPECT_FLOAT_EQ(d->f_AlphaNoiseFreq, 0.5f);
    Run(o, Int(4) + Int(13) + Float(0.5f) + "func 15736\n");
    Run(o, Int(4) + Int(0) + Int(0x11223344) + "func 15737\n");
    EXPECT_EQ(d->ul_StartColor, 0x11223344u);
    // The ray array and its count are never written from a script.
    MDF_tdst_LightShaftsRay* rays = d->dst_Rays;
    const uint32_t count = d->ul_RayCount;
    // Indices that must be refused. If one were accepted, 99 would replace the array pointer or
    // the count, and later users of the rays would read outside the array.
    for (int index : {3, 4, 6, -1}) Run(o, Int(4) + Int(index) + Int(99) + "func 15737\n");
    EXPECT_EQ(d->dst_Rays, rays);
    EXPECT_EQ(d->ul_RayCount, count);
}

TEST_F(Modifiers, FurShellsSetTheFirstSpriteModifierAndRefuseOtherEntries) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt);
    MDF_tdst_SurfaceSprites* d = Give<MDF_tdst_SurfaceSprites>(o, MDF_C_Type_SurfaceSprites);
    // A second modifier of the same type, there to show that the functions stop at the first.
    MDF_tdst_SurfaceSprites* second = Give<MDF_tdst_SurfaceSprites>(o, MDF_C_Type_SurfaceSprites);
    struct Case {
        int id;
        float* field;
    };
    const Case cases[] = {{15726, &d->f_SizeScale}, {15727, &d->f_ValueScale}, {15721, &d->f_ShellOffset},
                          {15728, &d->f_Jitter},    {15729, &d->f_CameraPush}};
    // The value grows by 1 from case to case, so a write that lands in the wrong field cannot pass
    // for the right one.
    float v = 1.5f;
    for (const Case& c : cases) {
        Run(o, Float(v) + "func " + std::to_string(c.id) + "\n");
        EXPECT_FLOAT_EQ(*c.field, v) << c.id;
        v += 1.0f;
    }
    Run(o, Int(3) + Int(7) + "func 15722\n");
    Run(o, Int(3) + Float(0.25f) + "func 15725\n");
    Run(o, Int(3) + Float(0.5f) + "func 15724\n");
    Run(o, Int(3) + Float(0.75f) + "func 15723\n");
    EXPECT_EQ(d->ast_Layers[3].ul_Material, 7u);
    EXPECT_FLOAT_EQ(d->ast_Layers[3].f_Size, 0.25f);
    EXPECT_FLOAT_EQ(d->ast_Layers[3].f_SizeJitter, 0.5f);
    EXPECT_FLOAT_EQ(d->ast_Layers[3].f_Value, 0.75f);
    // A copy of the whole modifier, because a write at layer 4 or -1 would land in a neighbouring
    // field and not in a layer that could be checked by itself.
    const MDF_tdst_SurfaceSprites before = *d;
    for (int n : {4, -1}) {
        Run(o, Int(n) + Int(9) + "func 15722\n");
        Run(o, Int(n) + Float(9.0f) + "func 15725\n");
    }
    EXPECT_EQ(std::memcmp(&before, d, sizeof before), 0);
    // Still the value it was created with.
    EXPECT_FLOAT_EQ(second->f_SizeScale, 0.01f);  // the second is never reached
}

// Sprites drawn by the display driver: their points.
std::vector<MATH_tdst_Vector>& DrawnSprites() {
    // The driver entry is a plain function pointer, so the lambda that fills it cannot capture a
    // local list; it reaches this static one instead. The list outlives a test and has to be
    // cleared before use.
    static std::vector<MATH_tdst_Vector> d;
    return d;
}

TEST_F(Modifiers, TheGroupOwnerGivesEverySpriteModifierThePathItsSpritesFollow) {
    // A path of two waypoints at height 5.
    OBJ_tdst_GameObject* a = Make(kExt | OBJ_C_IdentityFlag_Waypoints, {0, 0, 5});
    OBJ_tdst_GameObject* b = Make(kExt | OBJ_C_IdentityFlag_Waypoints, {10, 0, 5});
    // The path is wired by hand: the network starts at a, and a's link list holds one entry for
    // this network with one link, to b. Link, entry and list are locals of the test, so a must let
    // go of them before the test ends.
    auto* network = OBJ_New<NET_tdst_Network>();
    network->pst_Root = a;
    NET_tdst_Link link{};
    link.pst_Target = b;
    NET_tdst_Entry entry{network, &link, 1};
    NET_tdst_Links links{&entry, 1};
    a->pst_Extended->pst_Links = &links;

    OBJ_tdst_GameObject* o = Make(kBase | kExt | OBJ_C_IdentityFlag_Visual);
    OBJ_tdst_GameObject* bystander = Make(kBase | kExt);
    // The chain is sprites, palette effect, sprites: the function has to step over a modifier of
    // another type and go on to the second match. The bystander's modifier shows that other
    // objects are left alone.
    MDF_tdst_Modifier* first = nullptr;
    MDF_tdst_SurfaceSprites* d = Give<MDF_tdst_SurfaceSprites>(o, MDF_C_Type_SurfaceSprites, &first);
    MDF_tdst_PaletteFx* other = Give<MDF_tdst_PaletteFx>(o, MDF_C_Type_PaletteFx);
    MDF_tdst_SurfaceSprites* second = Give<MDF_tdst_SurfaceSprites>(o, MDF_C_Type_SurfaceSprites);
    MDF_tdst_SurfaceSprites* elsewhere = Give<MDF_tdst_SurfaceSprites>(bystander, MDF_C_Type_SurfaceSprites);
    const MDF_tdst_PaletteFx other_before = *other;
    // A script variable holds an object reference as a 32-bit engine address, not as a native
    // pointer, hence the conversion and the copy of 4 bytes.
    const uint32_t word = plat::ToEngineAddress(network);
    std::memcpy(instance->pc_VarsBuffer + 248, &word, 4);  // variable slot 14
    // A variable read takes the target for itself: the object is named after it.
    Run(o, "var data 248\n" + Dot(o) + "func 8482\n");
    EXPECT_EQ(d->pst_Network, network);
    EXPECT_EQ(second->pst_Network, network);
    EXPECT_EQ(elsewhere->pst_Network, nullptr);
    EXPECT_EQ(std::memcmp(&other_before, other, sizeof other_before), 0);

    // Drawn in path mode, the sprites of a triangle at height 0 rise to the path.
    testsupport::TestDisplay display;
    CurrentDisplay = display.get();
    testsupport::RecordingDriver::Install(display.get());
    // Set after Install, so that the recording driver cannot overwrite it. The low 16 bits of each
    // sprite word are the index of its point, and the mask removes what the upper bits carry.
    display->st_Driver.pfn_DrawSprites = [](void* sprites, MATH_tdst_Vector* points, uint32_t) {
        const auto* list = static_cast<const MeshSpriteList*>(sprites);
        for (int32_t i = 0; i < list->l_NbSprites; ++i) DrawnSprites().push_back(points[list->pst_Sprites[i] & 0xFFFF]);
    };
    display->ul_DisplayFlags |= 0x4;  // the sorted pass, where these sprites draw
    // The object and the camera at the world's origin: the sprites' space is the world's.
    MATH_tdst_Matrix current;
    MATH_SetIdentityMatrix(&current);
    display->st_MatrixStack.pst_Top = &current;
    MATH_SetIdentityMatrix(&display->st_Camera.st_Matrix);
    DrawnSprites().clear();
    auto* material = reinterpret_cast<SingleMaterial*>(MTL_CreateSingle());
    material->pst_FirstLayer = OBJ_New<MaterialLayer>();
    material->pst_FirstLayer->w_Texture = -1;
    o->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(&material->st_Header);
    o->uc_LOD = 255;
    // Three points and one element make the single triangle to be covered with sprites.
    MeshRecord* mesh = MESH_Create(3, 0, 1, 0);
    const MATH_tdst_Vector at[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    for (int i = 0; i < 3; ++i) mesh->dst_Point[i] = at[i];
    MeshElement& e = mesh->dst_Element[0];
    // The triangle count must be set before MESH_InitElements, because the triangle array it
    // prepares is filled right after it.
    e.l_NbTriangles = 1;
    MESH_InitElements(&e);
    e.dst_Triangle[0] = {{0, 1, 2}, {0, 0, 0}, 0};
    uint32_t lit[3] = {0xFF000000u, 0xFF000000u, 0xFF000000u};
    display->pst_CurrentPoints = mesh->dst_Point;
    display->pul_CurrentColors = lit;
    // Path mode makes the sprites take their height from the path. Without jitter every height can
    // be compared with 5 exactly.
    d->ul_PathMode = 1;
    d->l_MaxLevel = 2;
    d->f_Jitter = 0.0f;
    // In spite of its name, this is the call that draws: the sprites are put out when the modifier
    // is unapplied from the mesh.
    first->pst_Type->pfn_Unapply(first, &mesh->st_Header);
    // Without this check an empty list would pass the loop below with nothing compared.
    ASSERT_FALSE(DrawnSprites().empty());
    for (const MATH_tdst_Vector& p : DrawnSprites()) EXPECT_FLOAT_EQ(p.z, 5.0f) << p.x << " " << p.y;
    EXPECT_EQ(d->l_PathCount, 2);

    GOBJ_CallRelease(&mesh->st_Header);
    // The stack top, the current display and the links point at locals of this test, so they are
    // cleared before those go out of scope.
    display->st_MatrixStack.pst_Top = nullptr;
    CurrentDisplay = nullptr;
    a->pst_Extended->pst_Links = nullptr;
    OBJ_Free(network);
}

// ------------------------------------------------------------------ poses, springs, point dynamics
TEST_F(Modifiers, ScriptedPoseEntriesExistBelowTheCountOnly) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt);
    MDF_tdst_ScriptedPose* d = Give<MDF_tdst_ScriptedPose>(o, MDF_C_Type_ScriptedPose);
    d->apst_Slots[2] = o;
    // Sets the number of entries to 2, which makes indices 0 and 1 valid for the calls that
    // follow.
    Run(o, Int(2) + "func 15746\n");
    ASSERT_EQ(d->l_Count, 2);
    Run(o, Int(1) + Int(3) + "func 15748\n");
    Run(o, Int(1) + Int(-1) + "func 15748\n");  // a negative slot changes nothing
    EXPECT_EQ(IntOn(o, Int(1) + "func 15758\n"), 3);
    Run(o, Int(1) + Vec(4, 5, 6) + Vec(1, 0, 0) + Vec(0, 1, 0) + Vec(0, 0, 1) + "func 15747\n");
    EXPECT_FLOAT_EQ(d->dst_Entries[1].st_Matrix.T.y, 5.0f);
    EXPECT_EQ(d->dst_Entries[1].st_Matrix.ul_Type, 6u);
    // Unlike the slot set by 15748, this value may be negative and is stored as it is.
    Run(o, Int(0) + Int(-5) + "func 15749\n");
    EXPECT_EQ(IntOn(o, Int(0) + "func 15759\n"), -5);
    // 2 is the first index past the count. Reading it or -1 answers 0 and writing is ignored.
    for (int index : {2, -1}) {
        EXPECT_EQ(IntOn(o, Int(index) + "func 15758\n"), 0) << index;
        EXPECT_EQ(IntOn(o, Int(index) + "func 15759\n"), 0) << index;
        Run(o, Int(index) + Int(1) + "func 15748\n");
    }
    // This one reads the slot table and not the entries: slot 2 holds the object stored above, and
    // 5 answers null.
    Run(o, Int(2) + "func 15760\n");
    EXPECT_EQ(objtest::TopInt(), static_cast<int32_t>(Word(o)));
    Run(o, Int(5) + "func 15760\n");
    EXPECT_EQ(objtest::TopInt(), 0);
    // A count of 0 gives up the entry array, so the calls after it meet a null pointer and must
    // stop at the count check. The last of them has no answer to compare; it only has to return.
    Run(o, Int(0) + "func 15746\n");
    EXPECT_EQ(d->dst_Entries, nullptr);
    EXPECT_EQ(IntOn(o, Int(0) + "func 15759\n"), 0);
    Run(o, Int(0) + Int(1) + "func 15749\n");
}

TEST_F(Modifiers, ASpringSurfaceTakesFiveContactsOnce) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt);
    MDF_tdst_SpringSurface* d = Give<MDF_tdst_SpringSurface>(o, MDF_C_Type_SpringSurface);
    std::vector<OBJ_tdst_GameObject*> contacts;
    for (int i = 0; i < 6; ++i) contacts.push_back(Make(kBase));
    // The same contact twice is counted once.
    Run(o, ObjVar(contacts[0]) + Dot(o) + "func 15740\n");
    Run(o, ObjVar(contacts[0]) + Dot(o) + "func 15740\n");
    EXPECT_EQ(d->ul_ContactCount, 1u);
    // Five more contacts are offered but there is room for four. The sixth object is dropped, and
    // the first five keep the order in which they came.
    for (int i = 1; i < 6; ++i) Run(o, ObjVar(contacts[i]) + Dot(o) + "func 15740\n");
    ASSERT_EQ(d->ul_ContactCount, 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(d->apst_Contacts[i], contacts[i]);
    // An object without the modifier ignores the call.
    Run(contacts[5], ObjVar(o) + Dot(contacts[5]) + "func 15740\n");
}

TEST_F(Modifiers, PointDynamicsMeansTheFreePointsSteps) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt);
    MDF_tdst_PointDynamics* d = Give<MDF_tdst_PointDynamics>(o, MDF_C_Type_PointDynamics);
    MATH_tdst_Vector sources[3] = {{3, 0, 0}, {0, 4, 0}, {9, 9, 9}};
    MDF_tdst_PointDynamicsPoint points[3] = {};
    for (int i = 0; i < 3; ++i) points[i].pst_Source = &sources[i];
    points[2].ul_Flags = 1;  // pinned
    MDF_tdst_PointDynamicsPoint* kept = d->dst_Points;
    const uint32_t kept_count = d->ul_PointCount;
    // The modifier is lent an array from the stack. Its own array and count are kept and put back
    // at the end, so that it never tries to free the local one.
    d->dst_Points = points;
    d->ul_PointCount = 3;
    const float saved = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 0.5f;
    Run(o, "func 15739\n");
    // The points are at the origin, so the distances to their sources are 3 and 4; the third is
    // pinned and left out. The mean is 3.5, and divided by the square of the frame time, 0.25, it
    // gives 14.
    EXPECT_FLOAT_EQ(objtest::TopFloat(), (3.0f + 4.0f) / 2 / 0.25f);
    // With every point pinned there is nothing to average, and the answer must be 0 instead of a
    // division by a count of zero.
    points[0].ul_Flags = points[1].ul_Flags = 1;
    Run(o, "func 15739\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.0f);
    TIM_gf_FrameTime = saved;
    d->pst_Collided = o;
    Run(o, "func 15707\n");
    EXPECT_EQ(objtest::TopInt(), static_cast<int32_t>(Word(o)));
    Run(o, Vec(1, 2, 3) + Vec(4, 5, 6) + "func 15763\n");
    EXPECT_FLOAT_EQ(d->st_WindLow.z, 3.0f);
    EXPECT_FLOAT_EQ(d->st_WindHigh.x, 4.0f);
    d->dst_Points = kept;
    d->ul_PointCount = kept_count;
    // Without the modifier: 0.0 and null.
    OBJ_tdst_GameObject* bare = Make(kBase | kExt);
    Run(bare, "func 15739\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.0f);
    Run(bare, "func 15707\n");
    EXPECT_EQ(objtest::TopInt(), 0);
}

// ------------------------------------------------------------------ chains and trails
TEST_F(Modifiers, ObjectChainsOfTheObjectAndItsFatherSwitchTogether) {
    OBJ_tdst_GameObject* father = Make(kBase | kExt);
    OBJ_tdst_GameObject* o = Child(father, false);
    MDF_tdst_Modifier *own = nullptr, *fathers = nullptr, *other = nullptr;
    Give<MDF_tdst_ObjectChain>(o, MDF_C_Type_ObjectChain, &own);
    Give<MDF_tdst_ObjectChain>(father, MDF_C_Type_ObjectChain, &fathers);
    Give<MDF_tdst_PaletteFx>(father, MDF_C_Type_PaletteFx, &other);
    const uint32_t other_flags = other->ul_Flags;
    // The value is the flag word itself and not a yes or no: passing MDF_C_Inactive switches the
    // chains off, and 0 switches them on again. The father's palette effect must keep its flags,
    // since only object chains are meant.
    Run(o, Int(0) + Int(static_cast<int32_t>(MDF_C_Inactive)) + "func 15702\n");
    EXPECT_NE(own->ul_Flags & MDF_C_Inactive, 0u);
    EXPECT_NE(fathers->ul_Flags & MDF_C_Inactive, 0u);
    EXPECT_EQ(other->ul_Flags, other_flags);
    Run(o, Int(0) + Int(0) + "func 15702\n");
    EXPECT_EQ(own->ul_Flags & MDF_C_Inactive, 0u);
    EXPECT_EQ(fathers->ul_Flags & MDF_C_Inactive, 0u);
}

TEST_F(Modifiers, MotionTrailsOfTheObjectAndItsBonesAnswerTogether) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt | OBJ_C_IdentityFlag_Anims);
    OBJ_tdst_GameObject* bone = Make(kBase | kExt);
    GRP_tdst_Group* skeleton = GRP_CreateGroup();
    // An empty bone entry, which the walk over the skeleton has to skip to reach the real bone
    // after it.
    GRP_AddObject(skeleton, nullptr);
    GRP_AddObject(skeleton, bone);
    OBJ_pst_GetAnimData(o)->pst_Group = skeleton;
    MDF_tdst_Modifier *mine = nullptr, *bones = nullptr;
    MDF_tdst_MotionTrail* a = Give<MDF_tdst_MotionTrail>(o, MDF_C_Type_MotionTrail, &mine);
    MDF_tdst_MotionTrail* b = Give<MDF_tdst_MotionTrail>(bone, MDF_C_Type_MotionTrail, &bones);
    a->ul_Id = 1;
    b->ul_Id = 2;
    b->ul_LastDrawn = 77;
    MDF_tdst_MotionTrailLine lines[2] = {{3, 1.0f}, {4, 1.0f}};
    b->dst_Lines = lines;
    b->ul_LineCount = 2;
    // An id of -1 means every trail of the object and its bones. Here 0 switches off and 1 on, the
    // other way round from the chain switch.
    Run(o, Int(-1) + Int(0) + "func 15700\n");
    EXPECT_NE(mine->ul_Flags & MDF_C_Inactive, 0u);
    EXPECT_NE(bones->ul_Flags & MDF_C_Inactive, 0u);
    Run(o, Int(2) + Int(1) + "func 15700\n");
    EXPECT_NE(mine->ul_Flags & MDF_C_Inactive, 0u);
    EXPECT_EQ(bones->ul_Flags & MDF_C_Inactive, 0u);
    // The 4 is matched with the number stored in a line, not used as an index: lines[1] carries it
    // and gets the new width.
    Run(o, Int(2) + Int(4) + Float(0.5f) + "func 15701\n");
    EXPECT_FLOAT_EQ(lines[0].f_Width, 1.0f);
    EXPECT_FLOAT_EQ(lines[1].f_Width, 0.5f);
    EXPECT_EQ(IntOn(o, Int(2) + "func 15738\n"), 77);
    // No trail has id 9. The answer is -1 so that it differs from any frame a trail could have
    // been drawn in, 0 included.
    EXPECT_EQ(IntOn(o, Int(9) + "func 15738\n"), -1);
    // The lines are on the stack and the skeleton is freed by the test, so both are detached
    // before the fixture clears the objects.
    b->dst_Lines = nullptr;
    b->ul_LineCount = 0;
    OBJ_pst_GetAnimData(o)->pst_Group = nullptr;
    GRP_Free(skeleton);
}

// ------------------------------------------------------------------ two-bone chains, skeleton copies
TEST_F(Modifiers, TheChainVectorIsTheEndPosePositionOrZero) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt);
    // Asked before the modifier is added, so the answer has to be the zero vector.
    Run(o, "func 15902\n");
    MATH_tdst_Vector v = TopVector();
    EXPECT_FLOAT_EQ(v.x + v.y + v.z, 0.0f);
    MDF_tdst_TwoBoneIKLimited* d = Give<MDF_tdst_TwoBoneIKLimited>(o, MDF_C_Type_TwoBoneIKLimited);
    d->st_EndPose.T = {1, 2, 3};
    Run(o, "func 15902\n");
    v = TopVector();
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    // Placing an object without a chain only moves it.
    OBJ_tdst_GameObject* plain = Make(kBase | kExt);
    Run(plain, Vec(5, 6, 7) + "func 15900\n");
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJPosGet_C(plain, &p);
    EXPECT_FLOAT_EQ(p.z, 7.0f);
    // The object to be placed is the argument, while the call itself runs on o, which has a chain.
    Run(o, ObjVar(plain) + Vec(1, 1, 1) + Dot(o) + "func 15901\n");
    AI_EvalFunc_OBJPosGet_C(plain, &p);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
}

TEST_F(Modifiers, SkeletonCopiesStopAtTheSmallerSkeleton) {
    OBJ_tdst_GameObject* a = Make(kBase | kExt | OBJ_C_IdentityFlag_Anims);
    OBJ_tdst_GameObject* b = Make(kBase | kExt | OBJ_C_IdentityFlag_Anims);
    OBJ_tdst_GameObject* a0 = Make(kBase, {0, 0, 0});
    OBJ_tdst_GameObject* b0 = Make(kBase, {1, 2, 3});
    OBJ_tdst_GameObject* b1 = Make(kBase, {4, 5, 6});
    GRP_tdst_Group* ga = GRP_CreateGroup();
    GRP_tdst_Group* gb = GRP_CreateGroup();
    GRP_AddObject(ga, a0);
    GRP_AddObject(gb, b0);
    GRP_AddObject(gb, b1);
    OBJ_pst_GetAnimData(a)->pst_Group = ga;
    OBJ_pst_GetAnimData(b)->pst_Group = gb;
    // Copies from b, the argument, to a. Skeleton a has one bone and b has two, so a0 takes the
    // position of b0 and the copy ends there; b1 stays where it was.
    Run(a, ObjVar(b) + Dot(a) + "func 13017\n");
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJPosGet_C(a0, &p);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    AI_EvalFunc_OBJPosGet_C(b1, &p);
    EXPECT_FLOAT_EQ(p.x, 4.0f);
    // The source's bone table: its bone 0 is hidden, bone 1 shows geometry 3.
    ANI_tdst_BoneTable ta{}, tb{};
    ta.uw_Count = 1;
    tb.uw_Count = 2;
    tb.auc_Geometries[0] = 253;
    tb.auc_Geometries[1] = 3;
    OBJ_pst_GetAnimData(a)->pst_CurrentBoneTable = &ta;
    OBJ_pst_GetAnimData(b)->pst_CurrentBoneTable = &tb;
    // Copies the geometry numbers of the bone table under the same limit and also brings the bone
    // objects in line: 253 at bone 0 leaves a0 hidden.
    Run(a, ObjVar(b) + Dot(a) + "func 13018\n");
    EXPECT_EQ(ta.auc_Geometries[0], 253);
    EXPECT_EQ(ta.auc_Geometries[1], 0);  // past the smaller skeleton
    EXPECT_NE(a0->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    // Without a skeleton on the source nothing moves.
    OBJ_pst_GetAnimData(b)->pst_Group = nullptr;
    const MATH_tdst_Vector far{9, 9, 9};
    // Moved away from where the first copy put it, so that a second copy would be noticed.
    AI_EvalFunc_OBJPosSet_C(a0, &far);
    Run(a, ObjVar(b) + Dot(a) + "func 13017\n");
    AI_EvalFunc_OBJPosGet_C(a0, &p);
    EXPECT_FLOAT_EQ(p.x, 9.0f);
    // The bone tables are locals, so both objects let go of them. The groups are detached before
    // they are freed, b's already above, so that no object still points at a freed skeleton.
    OBJ_pst_GetAnimData(a)->pst_CurrentBoneTable = nullptr;
    OBJ_pst_GetAnimData(b)->pst_CurrentBoneTable = nullptr;
    OBJ_pst_GetAnimData(a)->pst_Group = nullptr;
    GRP_Free(ga);
    GRP_Free(gb);
}

}  // namespace
}  // namespace mdfscript
