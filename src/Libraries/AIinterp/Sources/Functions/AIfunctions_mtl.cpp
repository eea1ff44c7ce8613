// Material and colour functions.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"

#include <algorithm>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Platform/Kernel/VirtualMemory.h"

using aiargs::TakeTarget;
using aiargs::TakeWord;

namespace {

// Reads and changes the material that an object's visual carries, and packs, splits and blends
// 32-bit colours, for the script interpreter. A handler takes its arguments off the script stack
// from the last to the first, with the target object at the end, then pushes a result if it has
// one and steps to the next node. Material work goes through AI_MaterialFind, which turns an
// object and a number into a material, and then through Single or Layer to the record whose field
// is used. When one of these finds nothing, setters change nothing and getters push 0. The
// functions that swap a visual's material keep its reference count balanced.
constexpr uint32_t kLayerOff = 0x800;
// The largest number still read as a sub-material index; 0x1000000 is the first one read as a key.
constexpr uint32_t kLoadedKeyAbove = 0xFFFFFF;

// Used on what a key leads to, since a key can name a loaded resource of another type and the
// pointer has been cast before its type is known.
bool IsMaterial(const GraphicObject* go) {
    const uint32_t type = GOBJ_GetTypeNumber(go);
    return type == GOBJ_C_Type_SingleMaterial || type == GOBJ_C_Type_MultiMaterial;
}

// The pointer starts as null, so a lookup that leaves it unset reads as no material.
SingleMaterial* Single(GraphicObject* material) {
    SingleMaterial* s = nullptr;
    if (material) MTL_GetMaterialParams(material, &s, 0);
    return s;
}

// Refuses a negative n here; an n past the last layer is left to MTL_GetLayer to judge.
MaterialLayer* Layer(GraphicObject* material, int32_t n) {
    MaterialLayer* l = nullptr;
    if (material && n >= 0) MTL_GetLayer(material, &l, 0, n);
    return l;
}

MaterialLayer* Layer(OBJ_tdst_GameObject* o, uint32_t m, int32_t n) { return Layer(AI_MaterialFind(o, m), n); }

// The flag means off, so the sense is turned round: a nonzero on clears it. Flags 0x801 become
// 0x001 with on = 1, and 0x801 again with on = 0.
void LayerOff(MaterialLayer* l, int32_t on) {
    if (!l) return;
    if (on) {
        l->ul_Flags &= ~kLayerOff;
    } else {
        l->ul_Flags |= kLayerOff;
    }
}

// Byte 19 of the layer record: the top byte of its animation word.
constexpr uint32_t kByte19Shift = 24;

// A result of 0 can mean a stored 0 as well as no material; callers cannot tell the two apart.
uint32_t Param(OBJ_tdst_GameObject* o, uint32_t m) {
    SingleMaterial* s = Single(AI_MaterialFind(o, m));
    return s ? s->ul_Color : 0;
}

void SetParam(OBJ_tdst_GameObject* o, uint32_t m, uint32_t value) {
    if (SingleMaterial* s = Single(AI_MaterialFind(o, m))) s->ul_Color = value;
}

// The object's visual releases its material and takes the other's.
void TakeMaterialOf(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    OBJ_tdst_Visual* ov = other ? OBJ_pst_GetVisual(other) : nullptr;
    // Both visuals must have a material: otherwise nothing changes.
    if (!v || !ov || !v->pst_Material || !ov->pst_Material || v->pst_Material == ov->pst_Material) return;
    // The new reference is taken before the old one is given up, so the incoming material stays
    // alive even if the release ends something that held it.
    GOBJ_CallAddRef(ov->pst_Material);
    GOBJ_CallRelease(v->pst_Material);
    v->pst_Material = ov->pst_Material;
}

}  // namespace

// In the key form the object is not looked at, so a material can be reached with a null object. In
// the index form the object must have a visual with a material.
GraphicObject* AI_MaterialFind(OBJ_tdst_GameObject* o, uint32_t m) {
    if (m > kLoadedKeyAbove) {
        const uint32_t address = LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(m));
        // Both 0 and BIG_C_InvalidKey stand for a key with nothing loaded behind it, so both are
        // tested before the address becomes a pointer.
        if (address == 0 || address == BIG_C_InvalidKey) return nullptr;
        auto* go = static_cast<GraphicObject*>(plat::FromEngineAddress(address));
        return IsMaterial(go) ? go : nullptr;
    }
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    GraphicObject* material = v ? v->pst_Material : nullptr;
    if (!material) return nullptr;
    if (GOBJ_GetTypeNumber(material) == GOBJ_C_Type_MultiMaterial) {
        const auto* multi = reinterpret_cast<const MultiMaterial*>(material);
        // The count is signed: this test keeps the modulo below from dividing by zero and a
        // negative count from turning into a huge divisor. With 3 sub-materials, m = 7 gives entry
        // 1.
        if (multi->l_NumberOfSubMaterials <= 0) return nullptr;
        return MTL_GetMultiEntry(material, m % static_cast<uint32_t>(multi->l_NumberOfSubMaterials));
    }
    // A material that is not a multi-material is returned whatever m is.
    return material;
}

// ================================================================== direct bodies
void AI_EvalFunc_MTLParamObjectSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* value, uint32_t m) {
    // The object goes in as its 32-bit engine address, in the same word that MTLParamSet writes,
    // so each of the two overwrites what the other stored.
    SetParam(o, m, plat::ToEngineAddress(value));
}

void AI_EvalFunc_MTLLayerOffSet_C(OBJ_tdst_GameObject* o, uint32_t m, int32_t n, int32_t on) {
    LayerOff(Layer(o, m, n), on);
}

void AI_EvalFunc_MTLLayerStepValueSet_C(OBJ_tdst_GameObject* o, uint32_t m, int32_t n, int32_t value) {
    MaterialLayer* l = Layer(o, m, n);
    if (!l) return;
    // Keeps the low 11 bits and puts bits 3 to 7 of the value into the top five, so the value is
    // rounded down to a multiple of 8. 100 (0x64) becomes 0x60, stored as 0x6000, and
    // MTLLayerStepValueGet reads it back as 96.
    l->uw_Alpha = static_cast<uint16_t>((l->uw_Alpha & 0x7FF) | ((static_cast<uint32_t>(value) & 0xF8) << 8));
}

void AI_EvalFunc_MTLLayerByteSet_C(OBJ_tdst_GameObject* o, uint32_t m, int32_t n, int32_t value) {
    MaterialLayer* l = Layer(o, m, n);
    if (!l) return;
    // Only the low byte of the value is used, so 0x1FF stores 0xFF. The lower 24 bits must
    // survive: they include the rotation flag and speed that the layer properties keep in this
    // word.
    l->ul_Anim = (l->ul_Anim & 0x00FFFFFFu) | ((static_cast<uint32_t>(value) & 0xFF) << kByte19Shift);
}

void AI_EvalFunc_MTLSubLayerOffSet_C(OBJ_tdst_GameObject* o, uint32_t m, int32_t n, int32_t sub, int32_t on) {
    GraphicObject* material = AI_MaterialFind(o, m);
    // With an index, AI_MaterialFind has already stepped into the visual's multi-material, so this
    // test passes for a key that names a multi-material or for an entry that is one itself. Unlike
    // m, sub is not wrapped round the count.
    if (!material || GOBJ_GetTypeNumber(material) != GOBJ_C_Type_MultiMaterial || sub < 0) return;
    LayerOff(Layer(MTL_GetMultiEntry(material, static_cast<uint32_t>(sub)), n), on);
}

void AI_EvalFunc_MTLLayerBitsChange_C(OBJ_tdst_GameObject* o, uint32_t m, int32_t n, uint32_t set, uint32_t clear) {
    // Clears first and sets second, so a bit named in both masks ends up set. MTLFlagsChange works
    // the other way round.
    if (MaterialLayer* l = Layer(o, m, n)) l->ul_Flags = (l->ul_Flags & ~clear) | set;
}

void AI_EvalFunc_OBJVisualCopy_C(OBJ_tdst_GameObject* o) {
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    if (!v || !v->pst_Material) return;
    GraphicObject* copy = MTL_Duplicate(v->pst_Material);
    // A failed copy, or one that is the same material, leaves the visual and the reference counts
    // as they were.
    if (!copy || copy == v->pst_Material) return;
    // The visual holds the copy before it lets go of the old material, the same order as in
    // TakeMaterialOf.
    GOBJ_CallAddRef(copy);
    GOBJ_CallRelease(v->pst_Material);
    v->pst_Material = copy;
}

// Only the material passes from one visual to the other; the rest of the visual stays as it is.
void AI_EvalFunc_OBJVisualDataCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) { TakeMaterialOf(o, other); }

int32_t AI_EvalFunc_COLORPack_C(int32_t c0, int32_t c1, int32_t c2, int32_t c3) {
    const auto b = [](int32_t c) { return static_cast<uint32_t>(c) & 0xFF; };
    // c0 is the lowest byte and c3 the highest: 1, 2, 3, 4 give 0x04030201. Each value is cut to
    // its low byte, so 300 counts as 44. The shifts are done unsigned because a c3 of 128 or more
    // reaches the sign bit.
    return static_cast<int32_t>(b(c0) | b(c1) << 8 | b(c2) << 16 | b(c3) << 24);
}

// ================================================================== table handlers
AI_Node* AI_EvalFunc_MTLParamSet(AI_Node* node) {
    // Each argument is taken in its own statement because C++ does not fix the order in which call
    // arguments are evaluated. TakeTarget can stand inside the call below because it is the only
    // take left.
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t value = static_cast<uint32_t>(AI_TakeInt());
    SetParam(TakeTarget(), m, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLParamGet(AI_Node* node) {
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    // Pushes 0 when there is no material, so the script still finds one result on the stack.
    AI_PushInt(static_cast<int32_t>(Param(TakeTarget(), m)));
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLParamObjectSet(AI_Node* node) {
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    // Taken as a raw word, since it is an engine address and not a script integer.
    const uint32_t value = TakeWord();
    SetParam(TakeTarget(), m, value);
    return node + 1;
}

// Numbers and objects share one stored word, so the object getters are the plain getter under
// other names.
AI_Node* AI_EvalFunc_MTLParamObjectGet(AI_Node* node) { return AI_EvalFunc_MTLParamGet(node); }
AI_Node* AI_EvalFunc_MTLParamObjectSet2(AI_Node* node) { return AI_EvalFunc_MTLParamObjectSet(node); }
AI_Node* AI_EvalFunc_MTLParamObjectGet2(AI_Node* node) { return AI_EvalFunc_MTLParamGet(node); }

AI_Node* AI_EvalFunc_MTLLayerOffSet(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_MTLLayerOffSet_C(TakeTarget(), m, n, on);
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLLayerStepValueGet(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    MaterialLayer* l = Layer(TakeTarget(), m, n);
    // The five stored bits give multiples of 8 from 0 to 248.
    AI_PushInt(l ? static_cast<int32_t>(((l->uw_Alpha >> 11) & 0x1F) * 8) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLLayerStepValueSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_MTLLayerStepValueSet_C(TakeTarget(), m, n, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLLayerByteGet(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    MaterialLayer* l = Layer(TakeTarget(), m, n);
    // The word is unsigned, so a byte of 0xFF reads as 255 and not as -1.
    AI_PushInt(l ? static_cast<int32_t>(l->ul_Anim >> kByte19Shift) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLLayerByteSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_MTLLayerByteSet_C(TakeTarget(), m, n, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLFlagsChange(AI_Node* node) {
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    // Sets first and clears second, so a bit in both masks ends up clear: flags 0x3 with set 0x4
    // and clear 0x5 give 0x2. The target is taken inside the condition, so the stack is used up
    // even when no material is found.
    if (SingleMaterial* s = Single(AI_MaterialFind(TakeTarget(), m))) s->ul_Flags = (s->ul_Flags | set) & ~clear;
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLFlagsGet(AI_Node* node) {
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    SingleMaterial* s = Single(AI_MaterialFind(TakeTarget(), m));
    AI_PushInt(s ? static_cast<int32_t>(s->ul_Flags) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLSubLayerOffSet(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    // sub lies above n on the stack, so it comes off first, although the direct body takes n
    // before sub.
    const int32_t sub = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_MTLSubLayerOffSet_C(TakeTarget(), m, n, sub, on);
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLLayerBitsChange(AI_Node* node) {
    const uint32_t clear = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t set = static_cast<uint32_t>(AI_TakeInt());
    const int32_t n = AI_TakeInt();
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_MTLLayerBitsChange_C(TakeTarget(), m, n, set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLSubMaterialSelect(AI_Node* node) {
    const int32_t index = AI_TakeInt();
    OBJ_tdst_GameObject* o = TakeTarget();
    OBJ_tdst_Visual* v = o ? OBJ_pst_GetVisual(o) : nullptr;
    // Both arguments are off the stack by now, so the early returns leave it balanced.
    if (!v || !v->pst_Material || !v->pst_GO || index < 0) return node + 1;
    if (GOBJ_GetTypeNumber(v->pst_Material) != GOBJ_C_Type_MultiMaterial) return node + 1;
    // The type must be checked before the record is treated as a MeshRecord below.
    if (GOBJ_GetTypeNumber(v->pst_GO) != GOBJ_C_Type_Mesh) return node + 1;
    const int32_t count = reinterpret_cast<const MultiMaterial*>(v->pst_Material)->l_NumberOfSubMaterials;
    // A multi-material without sub-materials leaves nothing to choose.
    if (count <= 0) return node + 1;
    // An index of 5 with 3 sub-materials stores 2. The choice is kept in the mesh record, not in
    // the visual, so visuals that use the same mesh share it.
    reinterpret_cast<MeshRecord*>(v->pst_GO)->l_SubMaterialSelector = index % count;
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLShare(AI_Node* node) {
    // The object that gives the material is on top of the stack, above the target that receives
    // it.
    OBJ_tdst_GameObject* other = aiargs::TakeObject();
    TakeMaterialOf(TakeTarget(), other);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJVisualCopy(AI_Node* node) {
    AI_EvalFunc_OBJVisualCopy_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_COLORPack(AI_Node* node) {
    const int32_t c3 = AI_TakeInt();
    const int32_t c2 = AI_TakeInt();
    const int32_t c1 = AI_TakeInt();
    const int32_t c0 = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_COLORPack_C(c0, c1, c2, c3));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLORByte0Get(AI_Node* node) {
    AI_PushInt(static_cast<int32_t>(static_cast<uint32_t>(AI_TakeInt()) & 0xFF));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLORByte1Get(AI_Node* node) {
    // Shifting as unsigned brings in zeros, so a colour with its top bit set needs no special
    // care.
    AI_PushInt(static_cast<int32_t>((static_cast<uint32_t>(AI_TakeInt()) >> 8) & 0xFF));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLORByte2Get(AI_Node* node) {
    AI_PushInt(static_cast<int32_t>((static_cast<uint32_t>(AI_TakeInt()) >> 16) & 0xFF));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLORBlend(AI_Node* node) {
    const float taken = AI_TakeFloat();
    // Keeps the factor from 0 to 1: 1.5 becomes 1 and -2 becomes 0.
    const float t = taken > 0.0f ? std::min(taken, 1.0f) : 0.0f;  // NaN blends nothing in
    const uint32_t b = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t a = static_cast<uint32_t>(AI_TakeInt());
    AI_PushInt(static_cast<int32_t>(MATH_BlendColor(a, b, t)));
    return node + 1;
}

AI_Node* AI_EvalFunc_COLORBlack(AI_Node* node) {
    // The same word that COLORPack gives for 0, 0, 0, 255; as a script integer it is negative.
    AI_PushInt(static_cast<int32_t>(0xFF000000u));
    return node + 1;
}
