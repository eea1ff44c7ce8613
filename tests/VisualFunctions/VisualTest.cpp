// Visual, particle and morph functions: reference writes, the override
// material, generator parameters, systems and their keys, morph channels
// and the modifier switch.

#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "VisualFixture.h"

namespace vistest {
namespace {

// Make with this identity gives an object whose pst_Base->pst_Visual exists; the tests below
// dereference it without a check.
constexpr uint32_t kVisual = kBase | OBJ_C_IdentityFlag_Visual;

// Builds what the handlers here work on: an object showing a particle generator with its instance,
// or an object with a hand-linked modifier list. The modifiers and morph data come from Block, so
// the fixture owns them and the objects merely point at them.
class Visuals : public VisualTest {
protected:
    void TearDown() override {
        // The lists are unhooked before the blocks go: the modifiers lie in blocks_, so an object
        // that kept its pointer would refer to freed memory while the base teardown runs.
        for (OBJ_tdst_GameObject* o : chained_) o->pst_Extended->pst_Modifiers = nullptr;
        for (void* p : blocks_) OBJ_Free(p);
        VisualTest::TearDown();
    }
    // An object showing a fresh generator, with its instance.
    OBJ_tdst_GameObject* Emitter(uint32_t flags = 0) {
        ParticleGenerator* g = PART_Create();
        g->ul_Flags = flags;
        g->ul_NbParticles = 4;
        OBJ_tdst_GameObject* o = Make(kVisual);
        // The generator has to hang on the visual before the next line, since PART_CreateInstance
        // is handed the visual and nothing else that leads to the generator.
        o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&g->st_Header);
        PART_CreateInstance(o->pst_Base->pst_Visual);
        return o;
    }
    // Morph data of `targets` targets and channels of the given target counts,
    // every index i of channel c set to c * 10 + i.
    MDF_tdst_Morph* Morphed(OBJ_tdst_GameObject* o, int32_t targets, const std::vector<int32_t>& channels) {
        // With counts {2, 3} channel 0 holds 0, 1 and channel 1 holds 10, 11, 12, so a value read
        // back tells its channel and its index. The values are not held below the target count,
        // which lets a test start from indices that are too large.
        auto* d = Block<MDF_tdst_Morph>(1);
        d->l_TargetCount = targets;
        d->l_ChannelCount = static_cast<int32_t>(channels.size());
        d->dst_Channels = Block<MDF_tdst_MorphChannel>(channels.size());
        for (size_t c = 0; c < channels.size(); ++c) {
            d->dst_Channels[c].l_Count = channels[c];
            // One entry more than the count, so that a channel without targets still asks for a
            // block of nonzero size.
            d->dst_Channels[c].pul_Targets = Block<uint32_t>(static_cast<size_t>(channels[c]) + 1);
            for (int32_t i = 0; i < channels[c]; ++i) d->dst_Channels[c].pul_Targets[i] = static_cast<uint32_t>(c * 10 + i);
        }
        Chain(o, {Modifier(MDF_C_Type_Morph, d)});
        return d;
    }
    // Adds a system with neutral arguments. The handler leaves an int on the value stack, the new
    // system's key or -1 when it was refused, and the caller has to pop it before it pushes
    // anything for another call.
    void AddSystem(OBJ_tdst_GameObject* o) {
        Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), Object(nullptr);
        Call(o, 8400);
    }
    // The type sits in a descriptor of its own, so a modifier takes two blocks. The data may be
    // null, and the modifier belongs to no list until Chain links it.
    MDF_tdst_Modifier* Modifier(uint32_t type, void* data) {
        auto* desc = Block<MDF_tdst_ModifierDesc>(1);
        desc->ul_Type = type;
        auto* m = Block<MDF_tdst_Modifier>(1);
        m->pst_Type = desc;
        m->p_Data = data;
        return m;
    }
    void Chain(OBJ_tdst_GameObject* o, const std::vector<MDF_tdst_Modifier*>& mods) {
        // Written as i + 1 < size because size() - 1 would wrap to a huge number for an empty
        // list. The last modifier is not touched, and its pst_Next stays null from the zeroed
        // block.
        for (size_t i = 0; i + 1 < mods.size(); ++i) mods[i]->pst_Next = mods[i + 1];
        o->pst_Extended->pst_Modifiers = mods.empty() ? nullptr : mods[0];
        // Remembered so that TearDown can unhook the list; the object needs extended data, as the
        // head pointer lives there.
        chained_.push_back(o);
    }
    // Zeroed storage for n records of T with no constructor run, so T has to be a plain record
    // that may start as all zero bits. TearDown frees it; a caller must not.
    template <class T>
    T* Block(size_t n) {
        auto* p = static_cast<T*>(OBJ_p_AllocZero(sizeof(T) * n));
        blocks_.push_back(p);
        return p;
    }

    std::vector<OBJ_tdst_GameObject*> chained_;
    std::vector<void*> blocks_;
};

TEST_F(Visuals, ReferenceWritesKeepTheFilesReferenceUntilAScriptSetOne) {
    OBJ_tdst_GameObject* o = Make(kVisual);
    OBJ_tdst_GameObject* from_file = Make(kBase);
    OBJ_tdst_GameObject* a = Make(kBase);
    OBJ_tdst_GameObject* b = Make(kBase);
    OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    struct Case {
        OBJ_tdst_GameObject* before;
        uint32_t flags_before;
        OBJ_tdst_GameObject* after;
    };
    // The write goes through when the reference is null or bit 0x10 marks it as set by a script. A
    // reference without the mark stays, and the read-back through 8187 then gives the kept object,
    // not the argument.
    for (const Case& c : {Case{from_file, 0x0, from_file}, Case{nullptr, 0x0, a}, Case{b, 0x10, a}}) {
        v->pst_RefObject1 = c.before;
        v->ul_RefFlags = c.flags_before;
        Object(a);
        Call(o, 8186);
        EXPECT_EQ(v->pst_RefObject1, c.after);
        Call(o, 8187);
        EXPECT_EQ(static_cast<uint32_t>(PopInt()), plat::ToEngineAddress(c.after));
    }
    // The flags are those of the last case, which began with 0x10 alone, so 0x08 was added by the
    // accepted write.
    EXPECT_EQ(v->ul_RefFlags & 0x18, 0x18u);
    // The second reference: its own mark 0x20.
    v->pst_RefObject2 = from_file;
    // No mark and a reference present: the write is refused. With 0x20 set a few lines below, the
    // same write replaces it.
    v->ul_RefFlags = 0;
    Object(a);
    Call(o, 8193);
    EXPECT_EQ(v->pst_RefObject2, from_file);
    v->ul_RefFlags = 0x20;
    Object(a);
    Call(o, 8193);
    EXPECT_EQ(v->pst_RefObject2, a);
    // RefFlagSet: 0x08 on, 0x40 off.
    v->ul_RefFlags = 0x40;
    Call(o, 8188);
    EXPECT_EQ(v->ul_RefFlags, 0x08u);
}

// Attached under a father that has animation data, the child refuses the reference. The father has
// no father of its own, so the same call on it goes through, and 8187 reads the reference from the
// animation data as there is no visual.
TEST_F(Visuals, AnAnimatedObjectUnderAnAnimatedFatherKeepsNoReference) {
    OBJ_tdst_GameObject* father = Make(kBase | OBJ_C_IdentityFlag_Anims);
    OBJ_tdst_GameObject* child = Make(kBase | OBJ_C_IdentityFlag_Anims);
    OBJ_tdst_GameObject* ref = Make(kBase);
    ASSERT_NE(OBJ_pst_GetAnimData(child), nullptr);
    Attach(child, father);
    Object(ref);
    Call(child, 8186);
    EXPECT_EQ(OBJ_pst_GetAnimData(child)->pst_AmbientRef, nullptr);
    Object(ref);
    Call(father, 8186);
    EXPECT_EQ(OBJ_pst_GetAnimData(father)->pst_AmbientRef, ref);
    Call(father, 8187);
    EXPECT_EQ(static_cast<uint32_t>(PopInt()), plat::ToEngineAddress(ref));
}

// The reference record of an object with a visual or animation data.
struct Ref {
    // Points into the object, so a write through it changes the object's own record. The flags
    // beside it are a copy, which is why SetRef has to store them separately.
    OBJ_tdst_RefValues* values;
    uint32_t flags;
};

// The visual comes first and the animation data is the fallback. The object must have one of the
// two, as the fallback is dereferenced unchecked.
Ref RefOf(OBJ_tdst_GameObject* o) {
    if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o)) return {&v->st_RefValues, v->ul_RefFlags};
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    return {&d->st_RefValues, d->uc_TextureSetControl};
}

// Fills both triples with different numbers: first = 100 gives A 100, 101, 102 and B 110, 111,
// 112, so a swapped triple or index shows up in ExpectValues.
void SetRef(OBJ_tdst_GameObject* o, uint32_t flags, uint32_t first) {
    Ref r = RefOf(o);
    for (uint32_t i = 0; i < 3; ++i) {
        r.values->aul_A[i] = first + i;
        r.values->aul_B[i] = first + 10 + i;
    }
    if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o)) {
        v->ul_RefFlags = flags;
    } else {
        // The animation data keeps the flags in 8 bits; the values used by the tests go up to 0x7F
        // and survive the cast.
        OBJ_pst_GetAnimData(o)->uc_TextureSetControl = static_cast<uint8_t>(flags);
    }
}

// The counterpart of SetRef: with the same first it passes on an untouched record, and with the
// source's first on a copied one.
void ExpectValues(OBJ_tdst_GameObject* o, uint32_t first) {
    const Ref r = RefOf(o);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.values->aul_A[i], first + i) << i;
        EXPECT_EQ(r.values->aul_B[i], first + 10 + i) << i;
    }
}

TEST_F(Visuals, RefValuesSetWritesTheBTripleOfTheVisualElseTheAnimationData) {
    struct Case {
        const char* what;
        uint32_t identity;
        uint32_t flags_before;
        uint32_t flags_after;
    };
    // The write turns 0x08 on and 0x40 off and leaves the other bits: 0x41 becomes 0x09, 0x60
    // becomes 0x28, and 0x18 has nothing to change.
    const Case cases[] = {
        {"visual", kVisual, 0x41, 0x09},
        {"visual already changed", kVisual, 0x18, 0x18},
        {"animation data", kBase | OBJ_C_IdentityFlag_Anims, 0x60, 0x28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = Make(c.identity);
        SetRef(o, c.flags_before, 100);
        Int(-7);
        Call(o, 8192);
        const Ref r = RefOf(o);
        EXPECT_EQ(r.flags, c.flags_after);
        for (uint32_t i = 0; i < 3; ++i) {
            // The one argument goes into all three B values; -7 as an unsigned 32-bit word is
            // 0xFFFFFFF9.
            EXPECT_EQ(r.values->aul_B[i], 0xFFFFFFF9u);
            EXPECT_EQ(r.values->aul_A[i], 100 + i);  // the A triple stays
        }
    }
    // Neither record: the argument is taken and nothing else happens.
    Int(5);
    Call(Make(kBase), 8192);
    Int(5);
    // Even with no target at all the handler has to take its argument, or the level checked next
    // would not be 0.
    Call(nullptr, 8192);
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

TEST_F(Visuals, RefRecordCopyTakesTheSourcesValuesAndFlagBits) {
    constexpr uint32_t kAnim = kBase | OBJ_C_IdentityFlag_Anims;
    struct Case {
        const char* what;
        uint32_t target;
        uint32_t source;
        uint32_t target_flags;
        uint32_t source_flags;
        // For the first case 0x0D comes from the source, 0x20 stays from the target's 0x60 and
        // 0x10 is added, giving 0x3D; the target's 0x40 is lost because the source lacks it. In
        // the third case the source's 0x20 is not taken over: 0x22 gives 0x02, plus 0x10 makes
        // 0x12.
        uint32_t flags_after;
    };
    // Bits 0x01-0x08 and 0x40 come from the source, 0x10 is set, 0x20 and the
    // rest stay the target's.
    const Case cases[] = {
        {"visual from visual", kVisual, kVisual, 0x60, 0x0D, 0x3D},
        {"visual from animation data", kVisual, kAnim, 0x0F, 0x40, 0x50},
        {"animation data from visual", kAnim, kVisual, 0x08, 0x22, 0x12},
        {"animation data from animation data", kAnim, kAnim, 0x00, 0x7F, 0x5F},
        {"the first reference already set by a script", kVisual, kVisual, 0x10, 0x01, 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = Make(c.target);
        OBJ_tdst_GameObject* s = Make(c.source);
        SetRef(o, c.target_flags, 100);
        SetRef(s, c.source_flags, 200);
        // A non-null first reference blocks the copy unless 0x10 is set, so the last case needs
        // both to show that the mark lets it through. The source merely serves as some object to
        // point at.
        if (c.target == kVisual && (c.target_flags & 0x10)) o->pst_Base->pst_Visual->pst_RefObject1 = s;
        Object(s);
        Call(o, 8191);
        EXPECT_EQ(RefOf(o).flags, c.flags_after);
        ExpectValues(o, 200);
        ExpectValues(s, 200);  // the source is left as it was
        EXPECT_EQ(RefOf(s).flags, c.source_flags);
    }
}

TEST_F(Visuals, RefRecordCopyLeavesAFileGivenReferenceAndObjectsWithoutARecord) {
    OBJ_tdst_GameObject* from_file = Make(kBase);
    OBJ_tdst_GameObject* o = Make(kVisual);
    OBJ_tdst_GameObject* s = Make(kVisual);
    // 0x20 belongs to the second reference and does not open the first. The source's 0x4F has all
    // the copied bits set, so a partial copy would show in the flags.
    SetRef(o, 0x20, 100);
    SetRef(s, 0x4F, 200);
    o->pst_Base->pst_Visual->pst_RefObject1 = from_file;
    Object(s);
    Call(o, 8191);
    EXPECT_EQ(RefOf(o).flags, 0x20u);
    ExpectValues(o, 100);
    // A source without a record, and a null source, change nothing.
    o->pst_Base->pst_Visual->pst_RefObject1 = nullptr;
    // The reference is null by now and no longer blocks the copy, so the refusals that follow come
    // from the source alone.
    Object(Make(kBase));
    Call(o, 8191);
    Object(nullptr);
    Call(o, 8191);
    EXPECT_EQ(RefOf(o).flags, 0x20u);
    ExpectValues(o, 100);
    // A target without a record is left alone.
    Object(s);
    Call(Make(kBase), 8191);
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

// The copy goes from s to o, then from father to father. Here o hangs under of and of under grand,
// while s has at most one father, so the walk can reach of but not grand.
TEST_F(Visuals, RefRecordCopyClimbsWhileBothObjectsAreAttached) {
    struct Case {
        const char* what;
        uint32_t source_father;  // identity of the source's father, 0 for none
        bool fathers_copied;
    };
    const Case cases[] = {
        {"both fathers carry records", kVisual, true},
        {"the source's father carries none", kBase, false},
        {"the source is not attached", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* grand = Make(kBase | OBJ_C_IdentityFlag_Anims);
        OBJ_tdst_GameObject* of = Make(kVisual);
        OBJ_tdst_GameObject* o = Make(kVisual);
        OBJ_tdst_GameObject* s = Make(kVisual);
        Attach(o, of);
        Attach(of, grand);
        SetRef(grand, 0, 1);
        SetRef(of, 0, 100);
        SetRef(o, 0, 300);
        SetRef(s, 0x01, 200);
        OBJ_tdst_GameObject* sf = nullptr;
        if (c.source_father) {
            sf = Make(c.source_father);
            Attach(s, sf);
            // A father made with kBase has no record, and SetRef would dereference a null one.
            if (OBJ_pst_GetVisual(sf)) SetRef(sf, 0x02, 400);
        }
        Object(s);
        Call(o, 8191);
        ExpectValues(o, 200);
        EXPECT_EQ(RefOf(o).flags, 0x11u);
        ExpectValues(of, c.fathers_copied ? 400 : 100);
        // The fathers' pair follows the same flag rule as the first: the source's 0x02 plus the
        // 0x10 mark gives 0x12.
        EXPECT_EQ(RefOf(of).flags, c.fathers_copied ? 0x12u : 0u);
        // The source's father is not attached: the walk stops there.
        ExpectValues(grand, 1);
    }
}

TEST_F(Visuals, OverrideMaterialTakesASubMaterialOrNone) {
    OBJ_tdst_GameObject* o = Make(kBase);
    OBJ_tdst_GameObject* model = Make(kVisual);
    GraphicObject* multi = MTL_CreateMulti();
    MTL_SetSubCount(reinterpret_cast<MultiMaterial*>(multi), 3);
    GraphicObject* subs[3];
    for (int i = 0; i < 3; ++i) {
        subs[i] = MTL_CreateSingle();
        reinterpret_cast<MultiMaterial*>(multi)->dpst_SubMaterial[i] = GOBJ_CallAddRef(subs[i]);
    }
    model->pst_Base->pst_Visual->pst_Material = GOBJ_CallAddRef(multi);
    struct Case {
        int32_t index;
        void* expected;
    };
    // The index wraps around the three sub-materials: 4 becomes 4 - 3 = 1. Index -1 clears the
    // override, while -2 is ignored.
    for (const Case& c : {Case{4, subs[1]}, Case{0, subs[0]}, Case{-1, nullptr}, Case{-2, nullptr}}) {
        // Set anew for each case to a material that no index here selects, so an override left
        // alone can be told from one that was written.
        o->pst_Base->pst_MaterialOverride = subs[2];
        Object(model), Int(c.index);
        Call(o, 8158);
        // Below -1 leaves the override as it was.
        EXPECT_EQ(o->pst_Base->pst_MaterialOverride, c.index < -1 ? subs[2] : c.expected) << c.index;
    }
}

TEST_F(Visuals, GeneratorParameterSlots) {
    OBJ_tdst_GameObject* o = Emitter();
    ParticleGenerator* g = PART_GetGenerator(o);
    struct Case {
        int32_t slot;
        float value;
        float read_back;
    };
    // Slots 0 to 30 are floats that can be written and read; both ends are tried. Slots 31, 32 and
    // 34 accept a write but read back as 0, so their effect is checked in the generator's own
    // fields below. Slots 35 and -1 lie outside.
    for (const Case& c : {Case{0, 1.5f, 1.5f}, Case{30, -2.0f, -2.0f}, Case{31, 7.0f, 0.0f}, Case{32, 3.7f, 0.0f},
                          Case{34, 9.0f, 0.0f}, Case{35, 5.0f, 0.0f}, Case{-1, 5.0f, 0.0f}}) {
        Int(c.slot), Float(c.value);
        Call(o, 8408);
        Int(c.slot);
        Call(o, 8409);
        EXPECT_EQ(PopFloat(), c.read_back) << c.slot;
    }
    EXPECT_EQ(g->af_Param[0], 1.5f);
    EXPECT_EQ(g->f_EmitRate, 7.0f);
    EXPECT_EQ(g->uc_ScriptParam32, 3);  // cut toward zero, 8 bits
    float f34;
    // Slot 34 is the second word of the array that begins at slot 33. It is an integer holding a
    // float's bits, hence the copy instead of a conversion.
    std::memcpy(&f34, &g->aul_ScriptParam33[1], 4);
    EXPECT_EQ(f34, 9.0f);
    // Slots 35 and -1 wrote nothing: slot 33's word is still zero.
    EXPECT_EQ(g->af_Param[30], -2.0f);
    EXPECT_EQ(g->aul_ScriptParam33[0], 0u);
    // Flags: set then clear; the skip bit is cleared too.
    o->uc_ExtraFlags |= PART_C_IdleBit;
    // The bits to set go first, then the bits to clear. The generator starts with flags 0, so
    // setting 0x41 and clearing 0x1 leaves 0x40, which 8407 reads back.
    Int(0x41), Int(0x1);
    Call(o, 8406);
    Call(o, 8407);
    EXPECT_EQ(PopInt(), 0x40);
    EXPECT_EQ(o->uc_ExtraFlags & PART_C_IdleBit, 0);
    // Without a generator: 0, and nothing pushed beyond the result.
    Int(3);
    Call(Make(kVisual), 8409);
    EXPECT_EQ(PopFloat(), 0.0f);
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

TEST_F(Visuals, SystemsStopAtTheInstancesCapacityAndKeysWrap) {
    struct Case {
        uint32_t flags;
        bool spent;  // every system emitted all it may
        bool added;
    };
    // At full capacity a new system gets in only when the generator is limited and no system has
    // emission left. The first two cases each lack one of these conditions.
    for (const Case& c : {Case{0, true, false}, Case{PART_C_Limited, false, false}, Case{PART_C_Limited, true, true}}) {
        OBJ_tdst_GameObject* o = Emitter(c.flags);
        ParticleInstance* inst = PART_GetInstance(o);
        while (inst->ul_NbSystems < static_cast<uint32_t>(PART_C_MaxSystems)) {
            AddSystem(o);
            // Also ends the test if a system is refused early: the count would then stop growing
            // and the loop would never finish.
            ASSERT_NE(PopInt(), -1) << inst->ul_NbSystems;
        }
        if (c.spent) {
            for (uint32_t i = 0; i < inst->ul_NbSystems; ++i) inst->dst_System[i].l_EmitBudget = 0;
        }
        AddSystem(o);
        EXPECT_EQ(PopInt() != -1, c.added) << c.flags << " " << c.spent;
    }
    // Removing by key frees a place.
    OBJ_tdst_GameObject* o = Emitter();
    PART_SetGlobalCounter(PART_C_KeyWrap);
    // The counter starts at its wrap value. The first system still gets that key and the next one
    // gets 2, so the numbering does not restart at 0 or 1.
    for (int32_t expected : {static_cast<int32_t>(PART_C_KeyWrap), 2}) {
        AddSystem(o);
        EXPECT_EQ(PopInt(), expected);
    }
    // The counter is global, so 8404 answers without a target; after keys up to 2 it gives 3.
    Call(nullptr, 8404);
    EXPECT_EQ(PopInt(), 3);
    Int(2);
    Call(o, 8401);
    // Two systems were added and the one with key 2 was removed, so a count of 2 includes one that
    // the instance held from the start.
    EXPECT_EQ(PART_GetInstance(o)->ul_NbSystems, 2u);
    // No generator: -1.
    AddSystem(Make(kVisual));
    EXPECT_EQ(PopInt(), -1);
}

TEST_F(Visuals, FollowObjectMatrixAndRawValues) {
    OBJ_tdst_GameObject* o = Emitter();
    ParticleGenerator* g = PART_GetGenerator(o);
    OBJ_tdst_GameObject* follow = Make(kBase, {1, 2, 3});
    Object(follow);
    Call(o, 8453);
    EXPECT_EQ(g->pst_CentreObject, follow);
    // Following an object takes its position at once: T.z is already the 3 of {1, 2, 3}, with no
    // update in between.
    EXPECT_EQ(g->st_WorkMatrix.T.z, 3.0f);
    // Pushed as position, then the I, J and K axes, here a quarter turn about z. The checks pick
    // one component from each of the first three, enough to notice a changed order.
    Vector(4, 5, 6), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1);
    Call(o, 8457);
    EXPECT_EQ(g->st_WorkMatrix.T.x, 4.0f);
    EXPECT_EQ(g->st_WorkMatrix.Iy, 1.0f);
    EXPECT_EQ(g->st_WorkMatrix.Jx, -1.0f);
    // The value's bits go in as they lie: a float stays a float.
    Int(1), Float(2.5f);
    Call(o, 8459);
    float stored;
    std::memcpy(&stored, &g->aul_ScriptValue[1], 4);
    EXPECT_EQ(stored, 2.5f);
    // Index 3 is refused, not pulled back to 2: that word stays 0, yet both arguments leave the
    // stack.
    Int(3), Int(7);
    Call(o, 8459);
    EXPECT_EQ(g->aul_ScriptValue[2], 0u);
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

TEST_F(Visuals, MorphChannelsTargetsAndCopies) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt);
    Morphed(o, 5, {2, 3});
    struct Case {
        uint32_t id;
        std::vector<int32_t> args;
        int32_t expected;
    };
    // 8256 takes a channel and an index. Channel 1, index 2 gives 1 * 10 + 2 = 12. An index
    // outside the channel gives the channel's target count, 3 here, and a channel that does not
    // exist gives 0.
    const Case cases[] = {
        {8250, {}, 5},          {8251, {}, 2},         {8256, {1, 2}, 12},
        {8256, {1, -1}, 3},     {8256, {1, 3}, 3},     {8256, {2, 0}, 0},
    };
    for (const Case& c : cases) {
        for (int32_t a : c.args) Int(a);
        Call(o, c.id);
        EXPECT_EQ(PopInt(), c.expected) << c.id;
    }
    // TargetSet: in range only, and targets below the target count.
    Int(0), Int(1), Int(4);
    Call(o, 8257);
    Int(0), Int(1), Int(5);
    Call(o, 8257);
    Int(0), Int(2), Int(1);
    Call(o, 8257);
    Int(0), Int(1);
    Call(o, 8256);
    EXPECT_EQ(PopInt(), 4);
    // Weight and blend of a channel; 0 outside.
    Int(1), Float(0.75f);
    Call(o, 8253);
    Int(1);
    Call(o, 8252);
    EXPECT_EQ(PopFloat(), 0.75f);
    Int(7);
    Call(o, 8254);
    EXPECT_EQ(PopFloat(), 0.0f);

    // MorphCopy from an object with more targets: indices beyond the
    // object's own target count become -1.
    OBJ_tdst_GameObject* big = Make(kBase | kExt);
    MDF_tdst_Morph* s = Morphed(big, 20, {4, 1, 2});
    s->dst_Channels[0].f_Weight = 0.5f;
    OBJ_tdst_GameObject* small = Make(kBase | kExt);
    // Channel 0 takes two of the source's four targets, 0 and 1, both below 3. Channel 1 gets one
    // value, 10, which becomes -1; its second entry keeps its own 11, as entries the copy does not
    // reach are not checked against the target count. The source's third channel has no
    // counterpart.
    MDF_tdst_Morph* d = Morphed(small, 3, {2, 2});
    Object(big);
    Call(small, 8265);
    EXPECT_EQ(d->dst_Channels[0].f_Weight, 0.5f);
    EXPECT_EQ(d->dst_Channels[0].pul_Targets[0], 0u);
    EXPECT_EQ(d->dst_Channels[0].pul_Targets[1], 1u);
    EXPECT_EQ(d->dst_Channels[1].pul_Targets[0], 0xFFFFFFFFu);  // 10 is not below 3
    EXPECT_EQ(d->dst_Channels[1].pul_Targets[1], 11u);  // beyond the source's count: untouched
    // Without morph data everything gives 0.
    Call(Make(kBase | kExt), 8250);
    EXPECT_EQ(PopInt(), 0);
}

TEST_F(Visuals, ModifierSwitchActsOnOneOrEveryModifierOfAType) {
    OBJ_tdst_GameObject* o = Make(kBase | kExt);
    auto* sound = Block<MDF_tdst_SoundEvents>(1);
    sound->ul_Flags = 0x11;  // inside, crossing: a pending trigger
    MDF_tdst_Modifier* s1 = Modifier(MDF_C_Type_SoundEvents, sound);
    // Without data on purpose: the switch has to set the flag on a sound modifier whose p_Data is
    // null as well.
    MDF_tdst_Modifier* s2 = Modifier(MDF_C_Type_SoundEvents, nullptr);
    MDF_tdst_Modifier* other = Modifier(MDF_C_Type_Morph, nullptr);
    Chain(o, {s1, other, s2});
    // Type, which one, and 1 for off or 0 for on; -1 stands for every modifier of the type.
    Int(MDF_C_Type_SoundEvents), Int(-1), Int(1);
    Call(o, 8173);
    EXPECT_TRUE(s1->ul_Flags & MDF_C_Inactive);
    EXPECT_TRUE(s2->ul_Flags & MDF_C_Inactive);
    EXPECT_FALSE(other->ul_Flags & MDF_C_Inactive);
    EXPECT_EQ(sound->ul_Flags, 0x10u);  // the trigger fired before
    // The index counts modifiers of the type and skips others: in the list s1, other, s2 number 1
    // is s2. So s2 comes back on and s1 stays off.
    Int(MDF_C_Type_SoundEvents), Int(1), Int(0);
    Call(o, 8173);
    EXPECT_TRUE(s1->ul_Flags & MDF_C_Inactive);
    EXPECT_FALSE(s2->ul_Flags & MDF_C_Inactive);
    EXPECT_EQ(AI_gi_StackLevel, 0);
}

}  // namespace
}  // namespace vistest
