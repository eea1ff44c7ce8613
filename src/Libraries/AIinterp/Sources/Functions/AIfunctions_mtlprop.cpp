// Material layer properties and procedural textures.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtlprop.h"

#include <bit>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Reads and writes the packed UV and animation words of a material layer by property number, and
// finds the procedural texture a layer uses. The handlers take their arguments off the script
// stack, last one first, and find the layer through AI_MaterialFind. Fixed translation and
// scrolling use the same offset bits, so a flag beside them says which is meant, and writing
// either property also switches the flag. Fixed rotation and turning are told apart by a bit of
// the animation word in the same way.
constexpr uint32_t kRotating = 0x8000;  // bit 15 of the animation word: turns at its speed
constexpr uint32_t kSpeedMask = 0x7FFF;

MaterialLayer* Layer(OBJ_tdst_GameObject* o, uint32_t m, int32_t n) {
    GraphicObject* material = AI_MaterialFind(o, m);
    MaterialLayer* l = nullptr;
    if (material && n >= 0) MTL_GetLayer(material, &l, 0, n);
    return l;
}

// The translation the UV transform gives a packed word while it does not scroll.
float Translation(uint32_t word) {
    // The mask keeps the sign, the exponent and the top six mantissa bits of a float and drops the
    // 17 low bits. With 2.0 in the upper part and an offset of 0.25 the result is 0.5.
    return word ? MTL_GetLayerOffset(word) * std::bit_cast<float>(word & 0xFFFE0000u) : 0.0f;
}

}  // namespace

void AI_MaterialLayerPropertySet(MaterialLayer* l, int32_t property, float value) {
    if (!l) return;
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    switch (property) {
        case 0: MTL_SetLayerUVScale(&l->ul_UVScaleOffsetU, bits); break;
        case 1: MTL_SetLayerUVScale(&l->ul_UVScaleOffsetV, bits); break;
        case 2:
            // Without this the offset written next would go on being used as a scroll.
            l->ul_Flags &= ~static_cast<uint32_t>(MTL_C_Layer_ScrollU);
            MTL_SetLayerUVOffset(&l->ul_UVScaleOffsetU, bits);
            break;
        case 3:
            l->ul_Flags &= ~static_cast<uint32_t>(MTL_C_Layer_ScrollV);
            MTL_SetLayerUVOffset(&l->ul_UVScaleOffsetV, bits);
            break;
        case 4:
            l->ul_Flags |= MTL_C_Layer_ScrollU;
            MTL_SetLayerUVOffset(&l->ul_UVScaleOffsetU, bits);
            break;
        case 5:
            l->ul_Flags |= MTL_C_Layer_ScrollV;
            MTL_SetLayerUVOffset(&l->ul_UVScaleOffsetV, bits);
            break;
        case 6:
            // Stops the turning so that the fixed angle holds; the speed bits stay in the word.
            // The angle is written across both UV words, so both are passed.
            l->ul_Anim &= ~kRotating;
            MTL_SetLayerUVRotation(&l->ul_UVScaleOffsetU, &l->ul_UVScaleOffsetV, value);
            break;
        case 7: {
            // NaN and out-of-range speeds become 0 rather than undefined casts.
            const float clamped = value >= 0.0f && value <= static_cast<float>(kSpeedMask) ? value : 0.0f;
            // The fraction is dropped and the upper 16 bits are kept: 12.7 makes the low half
            // 0x800C. A refused speed still sets the turning bit, with speed 0.
            l->ul_Anim = (l->ul_Anim & ~(kRotating | kSpeedMask)) | kRotating |
                         (static_cast<uint32_t>(clamped) & kSpeedMask);
            break;
        }
        default: break;
    }
}

float AI_MaterialLayerPropertyGet(const MaterialLayer* l, int32_t property) {
    if (!l) return 0.0f;
    switch (property) {
        case 0: return MTL_GetLayerScale(l->ul_UVScaleOffsetU);
        case 1: return MTL_GetLayerScale(l->ul_UVScaleOffsetV);
        // Gives the translation as it is applied, scaled; properties 4 and 5 read the bare offset
        // from the same words.
        case 2: return Translation(l->ul_UVScaleOffsetU);
        case 3: return Translation(l->ul_UVScaleOffsetV);
        case 4: return MTL_GetLayerOffset(l->ul_UVScaleOffsetU);
        case 5: return MTL_GetLayerOffset(l->ul_UVScaleOffsetV);
        case 6: return MTL_GetLayerUVRotation(l->ul_UVScaleOffsetU, l->ul_UVScaleOffsetV);
        // Gives the stored speed whether or not the turning bit is set.
        case 7: return static_cast<float>(l->ul_Anim & kSpeedMask);
        default: return 0.0f;
    }
}

AI_Node* AI_EvalFunc_MTLLayerTextureProcGet(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    const MaterialLayer* l = Layer(aiargs::TakeTarget(), m, n);
    // A negative texture number is not looked up.
    const ProceduralTexture* p = l && l->w_Texture >= 0 ? TEX_ProcFind(l->w_Texture) : nullptr;
    AI_PushInt(static_cast<int32_t>(plat::ToEngineAddress(p)));
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLLayerPropertySet(AI_Node* node) {
    const float value = AI_TakeFloat();
    const int32_t property = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    AI_MaterialLayerPropertySet(Layer(aiargs::TakeTarget(), m, n), property, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_MTLLayerPropertyGet(AI_Node* node) {
    const int32_t property = AI_TakeInt();
    const int32_t n = AI_TakeInt();
    const uint32_t m = static_cast<uint32_t>(AI_TakeInt());
    // An unknown property or a missing layer still pushes a value, 0.0, so the stack stays
    // balanced.
    AI_PushFloat(AI_MaterialLayerPropertyGet(Layer(aiargs::TakeTarget(), m, n), property));
    return node + 1;
}
