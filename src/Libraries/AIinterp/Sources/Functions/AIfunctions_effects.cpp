// The graphic effect, overlay and post-effect functions 15400-15602.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"

#include <cstring>
#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXburst.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXoverlay.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Source/PCGraphics/PCScreenMgr.h"

namespace {

// Runs the script calls that create, change and remove graphic effects, overlay elements and post
// effects. A table handler pops its arguments from the script stack last one first, takes or
// resets the target object, does the work directly or through its _C body, pushes a result if it
// has one, and returns the next node. The effect calls turn an id into one of the current world's
// three lists through AI_EffectListOfId and do nothing, or give a default, when there is no world.
// Overlay calls address an element by target, id and slot instead, and post effects go by number
// to the renderer.
constexpr int32_t kScreenFilterType = 26;
// Request code sent to the display driver together with the address of one triangle to draw.
constexpr uint32_t kFadeRequest = 23;

WOR_tdst_World* World() { return WOR_gpst_CurrentWorld; }

// Accepts 0 to 24. Callers test this before casting to unsigned, since -1 would otherwise turn
// into 4294967295.
bool PostEffectNumberValid(int32_t number) { return number >= 0 && number < AI_C_NbPostEffects; }

// Removes every type-26 effect of the list, keeping the others in place.
void UnlinkScreenFilters(EffectRecord** list) {
    // The ids are gathered first and unlinked in a second pass, because unlinking during the walk
    // would change the very links that the loop follows.
    std::vector<int32_t> ids;
    for (EffectRecord* e = *list; e; e = e->pst_Next) {
        if (e->uc_Type == kScreenFilterType) ids.push_back(e->uw_Id);
    }
    for (int32_t id : ids) GFX_Unlink(list, id);
}

// Gives the raw 32 bits of a float, with no numeric conversion: 1.0f becomes 0x3F800000, not 1.
// GFX_SetFloatParam is handed its value in this form. The memcpy avoids reading a float through an
// integer pointer, which C++ does not allow.
uint32_t BitsOf(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

}  // namespace

// The lists are passed in the order scene, screen, late, but the id ranges run screen, scene,
// late: 1023 belongs to the screen list, 1024 to the scene list and 2048 to the late list. Callers
// must test for null before using the result.
EffectRecord** AI_EffectListOfId(int32_t id) {
    WOR_tdst_World* w = World();
    if (!w) return nullptr;
    return GFX_ListOfId(&w->pst_SceneEffects, &w->pst_ScreenEffects, &w->pst_LateEffects, id);
}

// ------------------------------------------------------------------ direct bodies
int32_t AI_EvalFunc_GFXCreate2_C(OBJ_tdst_GameObject* o, int32_t type) {
    // Only the low byte of the type is used, so 257 creates type 1. The id of the new effect is
    // chosen by the pool, and -1 reports that there is no world.
    WOR_tdst_World* w = World();
    return w ? GFX_CreateInPool2(&w->pst_SceneEffects, type & 0xFF, o) : -1;
}

// Works as the scene version does but on the late list, and it passes the type on whole instead of
// keeping its low byte.
int32_t AI_EvalFunc_GFXCreate3_C(OBJ_tdst_GameObject* o, int32_t type) {
    WOR_tdst_World* w = World();
    return w ? GFX_CreateInPool3(&w->pst_LateEffects, type, o) : -1;
}

// Here the caller picks the id, where the two pool versions choose one themselves. The effect goes
// into the screen list, so the id must lie in that list's range or later lookups by id would
// search another list.
int32_t AI_EvalFunc_GFXCreate_C(OBJ_tdst_GameObject* o, int32_t type, int32_t id) {
    WOR_tdst_World* w = World();
    // Ids of the other lists are refused here, whatever their low 16 bits.
    if (!w || id < 0 || id >= GFX_C_FirstSceneId) return -1;
    return GFX_CreateWithId(&w->pst_ScreenEffects, type, id, o);
}

// The id selects the list first, and the search then covers that list alone.
void AI_EvalFunc_GFXDestroy_C(OBJ_tdst_GameObject*, int32_t id) {
    if (EffectRecord** list = AI_EffectListOfId(id)) GFX_Destroy(list, GFX_FindById(list, id));
}

void AI_EvalFunc_GFXFlagsSet_C(OBJ_tdst_GameObject*, int32_t id, int32_t bit, int32_t on) {
    if (EffectRecord** list = AI_EffectListOfId(id)) GFX_SetFlag(list, id, bit, on);
}

// Resolves the source's material to a single graphic object and hands it to the effect. A source
// that is null or has no visual leaves the effect as it was.
void AI_EvalFunc_GFXTextureFromObjectSet_C(OBJ_tdst_GameObject*, int32_t id, OBJ_tdst_GameObject* source,
                                           int32_t index) {
    // The identity flag is tested before the visual is fetched, so only objects marked as having
    // one get that far.
    if (!source || !(source->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual)) return;
    const OBJ_tdst_Visual* visual = OBJ_pst_GetVisual(source);
    if (!visual) return;
    GraphicObject* material = visual->pst_Material;
    // A multi-material is replaced by one of its parts. A negative index skips this step and
    // passes the multi-material itself.
    if (material && material->pst_Type && material->pst_Type->ul_Type == GOBJ_C_Type_MultiMaterial && index >= 0) {
        // The cast relies on the type test just made: only an object of the multi-material type
        // has the sub-material fields read below.
        const auto* multi = reinterpret_cast<const MultiMaterial*>(material);
        // The index wraps around the part count: with 3 parts, index 5 picks part 2. The count is
        // tested first because a modulo by zero is undefined, and an empty multi-material yields
        // null.
        material = multi->l_NumberOfSubMaterials > 0 && multi->dpst_SubMaterial
                       ? multi->dpst_SubMaterial[index % multi->l_NumberOfSubMaterials]
                       : nullptr;
    }
    // The material can be null here, either from the visual or from an empty multi-material, and
    // is passed on as such.
    if (EffectRecord** list = AI_EffectListOfId(id)) GFX_SetTextureFromObject(list, id, material);
}

// Returns 0 without a world, which a script cannot tell from a parameter that really holds 0.
float AI_EvalFunc_GFXFloatParamGet_C(OBJ_tdst_GameObject*, int32_t id, int32_t parameter) {
    EffectRecord** list = AI_EffectListOfId(id);
    return list ? GFX_GetFloatParam(list, id, parameter) : 0.0f;
}

// The value travels as its bit pattern, so it must go through BitsOf; a plain conversion to an
// integer would drop the fraction and change the encoding.
void AI_EvalFunc_GFXFloatParamSet_C(OBJ_tdst_GameObject*, int32_t id, int32_t parameter, float value) {
    if (EffectRecord** list = AI_EffectListOfId(id)) GFX_SetFloatParam(list, id, parameter, BitsOf(value));
}

int32_t AI_EvalFunc_GFXIntParamGet_C(OBJ_tdst_GameObject*, int32_t id, int32_t parameter) {
    EffectRecord** list = AI_EffectListOfId(id);
    return list ? GFX_GetIntParam(list, id, parameter) : 0;
}

void AI_EvalFunc_GFXIntParamSet_C(OBJ_tdst_GameObject*, int32_t id, int32_t parameter, int32_t value) {
    if (EffectRecord** list = AI_EffectListOfId(id)) GFX_SetIntParam(list, id, parameter, value);
}

void AI_EvalFunc_GFXVectorParamSet_C(OBJ_tdst_GameObject*, int32_t id, int32_t parameter,
                                     const MATH_tdst_Vector* value) {
    if (EffectRecord** list = AI_EffectListOfId(id)) GFX_SetRefParam(list, id, parameter, value);
}

void AI_EvalFunc_GFXObjectParamSet_C(OBJ_tdst_GameObject*, int32_t id, int32_t parameter,
                                     OBJ_tdst_GameObject* object) {
    if (EffectRecord** list = AI_EffectListOfId(id)) GFX_SetObjectParam(list, id, parameter, object);
}

// Writes the lifetime field of the record directly, where the other parameter calls go through a
// GFX setter.
void AI_EvalFunc_GFXValueSet_C(OBJ_tdst_GameObject*, int32_t id, float value) {
    EffectRecord** list = AI_EffectListOfId(id);
    // An id no effect has changes nothing.
    if (EffectRecord* e = list ? GFX_FindById(list, id) : nullptr) e->f_LifeTime = value;
}

// Filters are taken out of the scene and late lists only; the screen list is not searched.
void AI_EvalFunc_GFXPostEffectsClear_C(OBJ_tdst_GameObject*) {
    if (WOR_tdst_World* w = World()) {
        UnlinkScreenFilters(&w->pst_SceneEffects);
        UnlinkScreenFilters(&w->pst_LateEffects);
    }
    // These two renderer effects are switched off even when there is no current world.
    PCPostFX_Enable(17, false);
    PCPostFX_Enable(4, false);
}

// Draws at once instead of creating an effect, so a script has to call it again for each frame
// that should show it. The result is -1 whether or not anything was drawn.
int32_t AI_EvalFunc_GFXScreenAlphaSet_C(OBJ_tdst_GameObject*, int32_t, int32_t alpha) {
    DisplayRecord* d = ENG_gpst_MainDisplay;
    if (!d) return -1;
    // CurrentDisplay is shared global state. It is pointed at the main display for the drawing and
    // must be put back before returning, or later drawing would go to the wrong display.
    DisplayRecord* saved = CurrentDisplay;
    CurrentDisplay = d;
    // Each driver entry is optional and is tested before its call.
    if (d->st_Driver.pfn_SetCamera) d->st_Driver.pfn_SetCamera(&d->st_Camera);
    // An identity world matrix keeps the transform of whatever was drawn before from moving the
    // triangles below.
    MATH_tdst_Matrix identity;
    MATH_SetIdentityMatrix(&identity);
    if (d->st_Driver.pfn_SetWorldMatrix) d->st_Driver.pfn_SetWorldMatrix(&identity);
    // Two black triangles over the whole screen, alpha in the top byte.
    struct Triangle {
        float xy[3][2];
        uint32_t color;
    };
    // Only the low 8 bits of alpha survive the shift, and the colour bytes stay zero: 128 gives
    // 0x80000000, while 256 gives 0.
    const uint32_t color = static_cast<uint32_t>(alpha) << 24;
    // The corners run from -1 to 1 on both axes, and the two triangles share the diagonal from
    // (1,-1) to (-1,1), so together they fill the square.
    Triangle t[2] = {{{{-1, -1}, {1, -1}, {-1, 1}}, color}, {{{1, -1}, {1, 1}, {-1, 1}}, color}};
    if (d->st_Driver.pfn_Request) {
        // The driver receives the address of a local triangle as an integer, one request per
        // triangle.
        for (Triangle& tri : t) d->st_Driver.pfn_Request(kFadeRequest, reinterpret_cast<uintptr_t>(&tri));
    }
    // The flag is set on the main display even if the driver has no request entry, and it is not
    // cleared again here.
    d->ul_GlobalFlags |= DSP_C_GlobalFlag_DepthClearOnly;
    CurrentDisplay = saved;
    return -1;
}

// Replaces the screen fade: the old effect is destroyed, a new one takes the same fixed id, and
// its four parameters are filled in.
void AI_EvalFunc_GFXType25Create_C(OBJ_tdst_GameObject*, int32_t a, float b, float c, float d) {
    WOR_tdst_World* w = World();
    if (!w) return;
    EffectRecord** list = &w->pst_ScreenEffects;
    // This must come before the creation, since both effects use the same id and the setters below
    // find their effect by that id alone.
    GFX_Destroy(list, GFX_FindById(list, AI_C_ScreenFadeEffectId));
    // A negative result means that no effect was made, so there is nothing to set parameters on.
    // The old fade is gone by then.
    if (GFX_CreateWithId(list, 25, AI_C_ScreenFadeEffectId, nullptr) < 0) return;
    GFX_SetIntParam(list, AI_C_ScreenFadeEffectId, 25100, a);
    GFX_SetFloatParam(list, AI_C_ScreenFadeEffectId, 25000, BitsOf(b));
    GFX_SetFloatParam(list, AI_C_ScreenFadeEffectId, 25001, BitsOf(c));
    GFX_SetFloatParam(list, AI_C_ScreenFadeEffectId, 25002, BitsOf(d));
}

void (*AI_gpfn_PostEffectWatch)(int32_t number, int32_t on, int32_t parameter, float value) = nullptr;

void AI_EvalFunc_GFXPostEffectSet_C(OBJ_tdst_GameObject*, int32_t number, int32_t on, int32_t a, float b) {
    // The watcher is called before the range check, so it also sees requests whose number is then
    // refused.
    if (AI_gpfn_PostEffectWatch) AI_gpfn_PostEffectWatch(number, on, a, b);
    if (!PostEffectNumberValid(number)) return;
    // Any nonzero value of on enables the effect.
    PCPostFX_EnableAndSet(static_cast<uint32_t>(number), on != 0, static_cast<uint32_t>(a), b);
}

void AI_EvalFunc_GFXAllRemove_C() {
    WOR_tdst_World* w = World();
    if (!w) return;
    GFX_RemoveAll(&w->pst_SceneEffects, 0);
    GFX_RemoveAll(&w->pst_LateEffects, 0);
}

// ------------------------------------------------------------------ table handlers
void AI_EvalFunc_GFXFlashCreate_C(OBJ_tdst_GameObject* target, int32_t size, float duration,
                                   const MATH_tdst_Vector* position, OBJ_tdst_GameObject* source) {
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // Without a world there is no list to add to, and the source's flag is tested before its
    // visual is read.
    if (!w || !source || !(source->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual)) return;
    const OBJ_tdst_Visual* visual = OBJ_pst_GetVisual(source);
    // The visual must have a graphic object even though only its material is used below.
    if (!visual || !visual->pst_GO) return;
    // The flash's squares take the source's material.
    GFX_CreateFlash(&w->pst_SceneEffects, static_cast<float>(size), duration, position, target, visual->pst_Material);
}

AI_Node* AI_EvalFunc_GFXFlashCreate(AI_Node* node) {
    // The arguments come off the stack in reverse: the source was pushed last and is taken first,
    // the size last. Changing the order of these lines would give each variable another argument's
    // value.
    OBJ_tdst_GameObject* source = aiargs::TakeObject();
    const MATH_tdst_Vector position = aiargs::TakeVector();
    const float duration = AI_TakeFloat();
    const int32_t size = AI_TakeInt();
    // The target is taken after the arguments have been popped, and the position is passed as the
    // address of a local.
    AI_EvalFunc_GFXFlashCreate_C(aiargs::TakeTarget(), size, duration, &position, source);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXCreate2(AI_Node* node) {
    const int32_t type = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_GFXCreate2_C(aiargs::TakeTarget(), type));
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXCreate3(AI_Node* node) {
    const int32_t type = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_GFXCreate3_C(aiargs::TakeTarget(), type));
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXCreate(AI_Node* node) {
    // The id is the last script argument and so comes off first, although the body takes the type
    // before the id.
    const int32_t id = AI_TakeInt();
    const int32_t type = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_GFXCreate_C(aiargs::TakeTarget(), type, id));
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXDestroy(AI_Node* node) {
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_GFXDestroy_C(aiargs::TakeTarget(), id);
    return node + 1;
}

// Creates nothing. It still pops its four arguments and pushes one result, because leftover or
// missing values would shift the stack for the calls that follow.
AI_Node* AI_EvalFunc_GFXEmptyCreate(AI_Node* node) {
    for (int i = 0; i < 4; ++i) AI_TakeInt();
    AI_ResetTarget();
    AI_PushInt(0);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXFlagsSet(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    const int32_t bit = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_GFXFlagsSet_C(aiargs::TakeTarget(), id, bit, on);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXTextureFromObjectSet(AI_Node* node) {
    const int32_t index = AI_TakeInt();
    OBJ_tdst_GameObject* source = aiargs::TakeObject();
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_GFXTextureFromObjectSet_C(aiargs::TakeTarget(), id, source, index);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXFloatParamGet(AI_Node* node) {
    const int32_t parameter = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_PushFloat(AI_EvalFunc_GFXFloatParamGet_C(aiargs::TakeTarget(), id, parameter));
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXFloatParamSet(AI_Node* node) {
    const float value = AI_TakeFloat();
    const int32_t parameter = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_GFXFloatParamSet_C(aiargs::TakeTarget(), id, parameter, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXIntParamGet(AI_Node* node) {
    const int32_t parameter = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_GFXIntParamGet_C(aiargs::TakeTarget(), id, parameter));
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXIntParamSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t parameter = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_GFXIntParamSet_C(aiargs::TakeTarget(), id, parameter, value);
    return node + 1;
}

// Does its own lookup instead of calling a _C body. The target plays no part, so it is only reset.
AI_Node* AI_EvalFunc_GFXVectorParamGet(AI_Node* node) {
    const int32_t parameter = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_ResetTarget();
    EffectRecord** list = AI_EffectListOfId(id);
    const MATH_tdst_Vector* v = list ? GFX_GetRefParam(list, id, parameter) : nullptr;
    // An absent effect or parameter reads as the zero vector.
    aiargs::PushVector(v ? *v : MATH_tdst_Vector{0.0f, 0.0f, 0.0f});
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXVectorParamSet(AI_Node* node) {
    const MATH_tdst_Vector value = aiargs::TakeVector();
    const int32_t parameter = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_GFXVectorParamSet_C(aiargs::TakeTarget(), id, parameter, &value);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXObjectParamSet(AI_Node* node) {
    // The object arrives as a raw stack word holding an engine address, which has to be converted
    // to a pointer before use.
    auto* object = static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(aiargs::TakeWord()));
    const int32_t parameter = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_GFXObjectParamSet_C(aiargs::TakeTarget(), id, parameter, object);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXValueSet(AI_Node* node) {
    const float value = AI_TakeFloat();
    const int32_t id = AI_TakeInt();
    AI_EvalFunc_GFXValueSet_C(aiargs::TakeTarget(), id, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXPostEffectsClear(AI_Node* node) {
    AI_EvalFunc_GFXPostEffectsClear_C(aiargs::TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXScreenAlphaSet(AI_Node* node) {
    const int32_t alpha = AI_TakeInt();
    // Popped only to keep the stack in step; the body ignores it.
    const int32_t unused = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_GFXScreenAlphaSet_C(aiargs::TakeTarget(), unused, alpha));
    return node + 1;
}

// Has no _C body: the marker is set straight on the effect. The key is converted from an engine
// address, and the target is reset unused.
AI_Node* AI_EvalFunc_GFXType22EntrySet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t mode = AI_TakeInt();
    auto* key = static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(aiargs::TakeWord()));
    const int32_t id = AI_TakeInt();
    AI_ResetTarget();
    if (EffectRecord** list = AI_EffectListOfId(id)) GFX_SetMapMarker(list, id, key, mode, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXType25Create(AI_Node* node) {
    // The floats come off from d back to b, and the integer a is taken last.
    const float d = AI_TakeFloat();
    const float c = AI_TakeFloat();
    const float b = AI_TakeFloat();
    const int32_t a = AI_TakeInt();
    AI_EvalFunc_GFXType25Create_C(aiargs::TakeTarget(), a, b, c, d);
    return node + 1;
}

// ------------------------------------------------------------------ overlay elements
AI_Node* AI_EvalFunc_GFXOverlayFlagsGet(AI_Node* node) {
    // Overlay handlers do not look up a world list; the target, id and slot together are passed on
    // to name the element.
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_PushInt(static_cast<int32_t>(GFX_OverlayGetFlags(aiargs::TakeTarget(), id, slot)));
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayFlagsSet(AI_Node* node) {
    // The clear mask lies on top of the set mask, so it is popped first, but the call below takes
    // set before clear.
    const auto clear = static_cast<uint32_t>(AI_TakeInt());
    const auto set = static_cast<uint32_t>(AI_TakeInt());
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    GFX_OverlaySetFlags(aiargs::TakeTarget(), id, slot, set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayFloatGet(AI_Node* node) {
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_PushFloat(GFX_OverlayGetFloat(aiargs::TakeTarget(), id, slot));
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayFloatSet(AI_Node* node) {
    const float v = AI_TakeFloat();
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    GFX_OverlaySetFloat(aiargs::TakeTarget(), id, slot, v);
    return node + 1;
}

// Reads the element's second float, through a separate getter from the one the plain float handler
// uses.
AI_Node* AI_EvalFunc_GFXOverlayRateGet(AI_Node* node) {
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_PushFloat(GFX_OverlayGetFloat2(aiargs::TakeTarget(), id, slot));
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayRateSet(AI_Node* node) {
    const float v = AI_TakeFloat();
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    GFX_OverlaySetFloat2(aiargs::TakeTarget(), id, slot, v);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayObject1Create(AI_Node* node) {
    const auto flags = static_cast<uint32_t>(AI_TakeInt());
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    GFX_OverlayCreateObject1(aiargs::TakeTarget(), id, slot, flags);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayObject2Create(AI_Node* node) {
    const auto flags = static_cast<uint32_t>(AI_TakeInt());
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    GFX_OverlayCreateObject2(aiargs::TakeTarget(), id, slot, flags);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayObject3Create(AI_Node* node) {
    // The end value is popped before the start value; the call passes them in the order from, to.
    const float to = AI_TakeFloat();
    const float from = AI_TakeFloat();
    const auto flags = static_cast<uint32_t>(AI_TakeInt());
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    GFX_OverlayCreateObject3(aiargs::TakeTarget(), id, slot, flags, from, to);
    return node + 1;
}

namespace {

using KindCreate = void (*)(OBJ_tdst_GameObject*, int32_t, int32_t, uint32_t, float, float, float, float, int32_t,
                            int32_t);

// The four panel kinds share their arguments.
AI_Node* CreateKind(AI_Node* node, KindCreate create) {
    const int32_t second = AI_TakeInt();
    // Only the low byte of the material number is kept, so 258 selects 2.
    const int32_t material = AI_TakeInt() & 0xFF;
    const float h = AI_TakeFloat();
    const float w = AI_TakeFloat();
    const float y = AI_TakeFloat();
    const float x = AI_TakeFloat();
    const auto flags = static_cast<uint32_t>(AI_TakeInt());
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    // The function passed in decides which kind of panel is made; everything before this call is
    // the same for all four.
    create(aiargs::TakeTarget(), id, slot, flags, x, y, w, h, material, second);
    return node + 1;
}

}  // namespace

// The four handlers differ only in the creator they pass, so a change to the argument order in
// CreateKind affects all of them.
AI_Node* AI_EvalFunc_GFXOverlayKind3Create(AI_Node* node) { return CreateKind(node, GFX_OverlayCreateKind3); }
AI_Node* AI_EvalFunc_GFXOverlayKind1Create(AI_Node* node) { return CreateKind(node, GFX_OverlayCreateKind1); }
AI_Node* AI_EvalFunc_GFXOverlayKind2Create(AI_Node* node) { return CreateKind(node, GFX_OverlayCreateKind2); }
AI_Node* AI_EvalFunc_GFXOverlayKind4Create(AI_Node* node) { return CreateKind(node, GFX_OverlayCreateKind4); }

AI_Node* AI_EvalFunc_GFXOverlayAlphaSet(AI_Node* node) {
    // Numbers of either kind, read as floats and truncated.
    const auto c = static_cast<int32_t>(AI_TakeFloat());
    // Truncation goes toward zero, so 12.9 becomes 12 and -0.5 becomes 0.
    const auto b = static_cast<int32_t>(AI_TakeFloat());
    const auto a = static_cast<int32_t>(AI_TakeFloat());
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    // Only b is limited to 0 to 255: 300 becomes 255 and -5 becomes 0. The values a and c are
    // passed on unlimited.
    GFX_OverlaySetBytes(aiargs::TakeTarget(), id, slot, a, b < 0 ? 0 : (b > 255 ? 255 : b), c);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayRestart(AI_Node* node) {
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    GFX_OverlayRestart(aiargs::TakeTarget(), id, slot);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayValueGet(AI_Node* node) {
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    AI_PushFloat(GFX_OverlayGetValue(aiargs::TakeTarget(), id, slot));
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayCall3(AI_Node* node) {
    const float v = AI_TakeFloat();
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    GFX_OverlayCall3(aiargs::TakeTarget(), id, slot, v);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXOverlayCall4(AI_Node* node) {
    const float d = AI_TakeFloat();
    const float c = AI_TakeFloat();
    const float b = AI_TakeFloat();
    const float a = AI_TakeFloat();
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    GFX_OverlayCall4(aiargs::TakeTarget(), id, slot, a, b, c, d);
    return node + 1;
}

// Takes the same arguments as the panel creators, except that there is no flags word between y-x
// and the slot.
AI_Node* AI_EvalFunc_GFXOverlayEndSet(AI_Node* node) {
    const int32_t second = AI_TakeInt();
    // The material number is passed on whole here, without the low-byte mask that CreateKind
    // applies.
    const int32_t material = AI_TakeInt();
    const float h = AI_TakeFloat();
    const float w = AI_TakeFloat();
    const float y = AI_TakeFloat();
    const float x = AI_TakeFloat();
    const int32_t slot = AI_TakeInt();
    const int32_t id = AI_TakeInt();
    GFX_OverlayCall5(aiargs::TakeTarget(), id, slot, x, y, w, h, material, second);
    return node + 1;
}

// ------------------------------------------------------------------ post effects
AI_Node* AI_EvalFunc_GFXPostEffectSet(AI_Node* node) {
    // The parameter value b is on top of the stack and the effect number at the bottom.
    const float b = AI_TakeFloat();
    const int32_t a = AI_TakeInt();
    const int32_t on = AI_TakeInt();
    const int32_t number = AI_TakeInt();
    AI_EvalFunc_GFXPostEffectSet_C(aiargs::TakeTarget(), number, on, a, b);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXPostEffectParamGet(AI_Node* node) {
    const int32_t parameter = AI_TakeInt();
    const int32_t number = AI_TakeInt();
    AI_ResetTarget();
    // A number outside the valid range reads as 0 without asking the renderer.
    AI_PushFloat(PostEffectNumberValid(number)
                     ? PCPostFX_GetParam(static_cast<uint32_t>(number), static_cast<uint32_t>(parameter))
                     : 0.0f);
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXPostEffectIsEnabled(AI_Node* node) {
    const int32_t number = AI_TakeInt();
    AI_ResetTarget();
    // The conditional applies to the whole test, so the result is exactly 1 or 0. The range check
    // runs first, and a refused number reads as not enabled.
    AI_PushInt(PostEffectNumberValid(number) && PCPostFX_IsEnabled(static_cast<uint32_t>(number)) ? 1 : 0);
    return node + 1;
}
