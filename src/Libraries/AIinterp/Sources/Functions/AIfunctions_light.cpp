// The object light functions.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_light.h"

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"

using aiargs::TakeTarget;

namespace {

// Reads and changes the light an object carries, and one draw flag of the main display. The light
// functions go through one lookup that gives null when there is no light, so setters then do
// nothing and getters push 0. Range access has a second condition on the kind of light. Handlers
// pop their values first and the target object last, because the target lies deepest on the stack.
constexpr uint32_t kDisplayWideBit = 0x4000;

// The identity flag is tested before the lookup, so LGT_GetLight is called only for objects marked
// as having lights.
LightRecord* Light(const OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights) ? LGT_GetLight(o) : nullptr;
}

// Only omni, spot and fog lights have ranges.
bool HasRanges(const LightRecord* l) {
    const uint32_t kind = LGT_Kind(l);
    return kind == LGT_C_Kind_Omni || kind == LGT_C_Kind_Spot || kind == LGT_C_Kind_Fog;
}

}  // namespace

void AI_EvalFunc_OBJLightRangesSet_C(OBJ_tdst_GameObject* o, float near_range, float far_range) {
    LightRecord* l = Light(o);
    if (!l || !HasRanges(l)) return;
    // A negative range means keep the present value: near -1 with far 20 changes only the far
    // range.
    if (near_range >= 0.0f) l->f_Near = near_range;
    if (far_range >= 0.0f) l->f_Far = far_range;
}

void AI_EvalFunc_OBJLightFlagSet_C(OBJ_tdst_GameObject* o, int32_t bit, int32_t on) {
    LightRecord* l = Light(o);
    if (!l) return;
    // The bit number wraps at 32, so 35 means bit 3 and -1 means bit 31. Without the mask, a shift
    // by 32 or more would be undefined.
    const uint32_t mask = 1u << (static_cast<uint32_t>(bit) & 31);
    if (on) {
        l->ul_Flags |= mask;
    } else {
        l->ul_Flags &= ~mask;
    }
}

AI_Node* AI_EvalFunc_OBJLightColorGet(AI_Node* node) {
    LightRecord* l = Light(TakeTarget());
    // The colour travels through the script stack as a signed integer with the same 32 bits; the
    // setter casts it back.
    AI_PushInt(l ? static_cast<int32_t>(l->ul_Color) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJLightColorSet(AI_Node* node) {
    const uint32_t color = static_cast<uint32_t>(AI_TakeInt());
    if (LightRecord* l = Light(TakeTarget())) l->ul_Color = color;
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJLightRangesSet(AI_Node* node) {
    const float far_range = AI_TakeFloat();
    const float near_range = AI_TakeFloat();
    AI_EvalFunc_OBJLightRangesSet_C(TakeTarget(), near_range, far_range);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJLightNearGet(AI_Node* node) {
    LightRecord* l = Light(TakeTarget());
    // A light of a kind without ranges gives 0, the same answer as no light at all.
    AI_PushFloat(l && HasRanges(l) ? l->f_Near : 0.0f);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJLightFarGet(AI_Node* node) {
    LightRecord* l = Light(TakeTarget());
    AI_PushFloat(l && HasRanges(l) ? l->f_Far : 0.0f);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJLightFlagSet(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    const int32_t bit = AI_TakeInt();
    AI_EvalFunc_OBJLightFlagSet_C(TakeTarget(), bit, on);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJLightFlagTest(AI_Node* node) {
    const int32_t bit = AI_TakeInt();
    LightRecord* l = Light(TakeTarget());
    // Shifts the wanted bit down to bit 0, with the same wrapping as the setter, so a number set
    // there is found here.
    AI_PushInt(l && (l->ul_Flags >> (static_cast<uint32_t>(bit) & 31) & 1u) ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJDisplayFlagSet(AI_Node* node) {
    const int32_t mode = AI_TakeInt();
    DisplayRecord* d = ENG_gpst_MainDisplay;
    int32_t was = 0;
    if (d) {
        // The old state is read before the change, so a script can put it back later by passing
        // the pushed value as the mode.
        was = (d->ul_DefaultDrawFlags & kDisplayWideBit) ? 1 : 0;
        // Mode 1 sets the flag and mode 0 clears it; another value changes nothing and serves as a
        // pure query.
        if (mode == 1) d->ul_DefaultDrawFlags |= kDisplayWideBit;
        if (mode == 0) d->ul_DefaultDrawFlags &= ~kDisplayWideBit;
    }
    AI_PushInt(was);
    return node + 1;
}
