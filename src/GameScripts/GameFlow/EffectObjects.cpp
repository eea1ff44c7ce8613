/*
 * Drives four small script models by tracks that run once a frame and keep their progress in the
 * object's variable block. The burst goes from key tables through two copied parts to a delayed
 * removal, the ripple from a screen effect to its own destruction, and the short-lived effect from
 * rising to fading; the frame counters just count. A track hands over by changing the current
 * track, using function references that Vars refreshes first. The burst's tables must be filled by
 * trk_InitKeys before trk_Animate reads them.
 */
#include "GameScripts/GameFlow/EffectObjects.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// An array's offset is that of its dimension word and the last column is its element count. The
// five scale keys take 4 + 5 * 12 = 64 bytes from 0x38, which ends at 0x78, where the scale times
// begin.
const AI_tdst_LayoutVar kBurstVars[] = {
    {"mi_FadeSegment", ExpandingBurst_mi_FadeSegment, T::Int},
    {"mi_ScaleSegment", ExpandingBurst_mi_ScaleSegment, T::Int},
    {"mb_ScalingDone", ExpandingBurst_mb_ScalingDone, T::Int},
    {"mf_EndTime", ExpandingBurst_mf_EndTime, T::Float},
    {"mb_FadingDone", ExpandingBurst_mb_FadingDone, T::Int},
    {"mf_Elapsed", ExpandingBurst_mf_Elapsed, T::Float},
    {"mo_SecondPart", ExpandingBurst_mo_SecondPart, T::Object},
    {"mo_FirstPart", ExpandingBurst_mo_FirstPart, T::Object},
    {"mai_FadeValues", ExpandingBurst_mai_FadeValues, T::Int, ExpandingBurst_C_FadeKeys},
    {"mav_ScaleKeys", ExpandingBurst_mav_ScaleKeys, T::Vector, ExpandingBurst_C_ScaleKeys},
    {"maf_ScaleTimes", ExpandingBurst_maf_ScaleTimes, T::Float, ExpandingBurst_C_ScaleKeys},
    {"maf_FadeTimes", ExpandingBurst_maf_FadeTimes, T::Float, ExpandingBurst_C_FadeKeys},
};
const AI_tdst_LayoutVar kRippleVars[] = {
    {"mf_Elapsed", ScreenRipple_mf_Elapsed, T::Float},
    {"mv_ScreenPos", ScreenRipple_mv_ScreenPos, T::Vector},
};
const AI_tdst_LayoutVar kEffectVars[] = {
    {"mf_Life", ShortLivedEffect_mf_Life, T::Float},
    {"mf_Level", ShortLivedEffect_mf_Level, T::Float},
};
// The words lie without gaps from 0x00 to 0x3c, because trk_Count reaches counter i at offset 4 *
// i.
const AI_tdst_LayoutVar kCounterVars[] = {
    {"mi_Counter0", 0x00, T::Int},  {"mi_Counter1", 0x04, T::Int},  {"mi_Counter2", 0x08, T::Int},
    {"mi_Counter3", 0x0c, T::Int},  {"mi_Counter4", 0x10, T::Int},  {"mi_Counter5", 0x14, T::Int},
    {"mi_Counter6", 0x18, T::Int},  {"mi_Counter7", 0x1c, T::Int},  {"mi_Counter8", 0x20, T::Int},
    {"mi_Counter9", 0x24, T::Int},  {"mi_Counter10", 0x28, T::Int}, {"mi_Counter11", 0x2c, T::Int},
    {"mi_Counter12", 0x30, T::Int}, {"mi_Counter13", 0x34, T::Int}, {"mi_Counter14", 0x38, T::Int},
    {"mi_Counter15", 0x3c, T::Int},
};

// Rates per second: a level starting at 0 passes 1 after a quarter of a second, and a life of 1 is
// used up in 0.2 s while the level gains another 0.6.
constexpr float kRiseRate = 4.0f;
constexpr float kFadeRise = 3.0f;
constexpr float kLifeRate = 5.0f;

// These indices follow the rows of kRefs below; both must be changed together, or a track would
// switch to another model's function.
enum : int { kRise, kFade, kBurstAnimate, kBurstRemove, kBurstSecond, kBurstFirst, kRippleAnimate, kRippleDestroy,
             kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, ShortLivedEffect_C_Key_trk_Rise},
    {AI_REF_Function, ShortLivedEffect_C_Key_trk_Fade},
    {AI_REF_Function, ExpandingBurst_C_Key_trk_Animate},
    {AI_REF_Function, ExpandingBurst_C_Key_trk_Remove},
    {AI_REF_GameObject, ExpandingBurst_C_SecondPartKey},
    {AI_REF_GameObject, ExpandingBurst_C_FirstPartKey},
    {AI_REF_Function, ScreenRipple_C_Key_trk_Animate},
    {AI_REF_Function, ScreenRipple_C_Key_trk_Destroy},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the references before looking up the variables, so a track that has called this may
// use g_refs. The result is null when the current object has no block of the given size, and
// callers then leave at once.
AI_Instance* Vars(uint32_t bytes) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(bytes);
}
AI_Instance* Effect() { return Vars(ShortLivedEffect_C_BufferSize); }

// If the function can't be resolved the current track stays, and its body runs again next frame
// and tries once more.
void ChangeTrack(int ref) {
    if (AI_Function* next = ModelFunction(g_refs.aul_Values[ref])) AI_EvalFunc_AITrackCurChange_C(next);
}

constexpr int32_t kRipplePostEffect = 17;
constexpr float kLastScaleTime = 0.9f;
constexpr float kLastFadeTime = 1.0f;
constexpr float kRemoveDelay = 16.0f;

// The 4 added in these accessors steps over the dimension word: scale key 2 lies at 0x38 + 4 + 2 *
// 12 = 0x54. They work on the current object's block and check no index, so the caller keeps i
// within the table.
float& ScaleTime(int32_t i) { return Elem<float>(ExpandingBurst_maf_ScaleTimes + 4, i); }
float& FadeTime(int32_t i) { return Elem<float>(ExpandingBurst_maf_FadeTimes + 4, i); }
MATH_tdst_Vector& ScaleKey(int32_t i) { return Elem<MATH_tdst_Vector>(ExpandingBurst_mav_ScaleKeys + 4, i); }
int32_t& FadeValue(int32_t i) { return Elem<int32_t>(ExpandingBurst_mai_FadeValues + 4, i); }

// Steps the segment on when the elapsed time has passed its next key, and
// gives the blend weight within it. The segment stays below its last key
// so that the next key is always one of the table's.
float Segment(int32_t& segment, int32_t keys, float elapsed, float& (*time)(int32_t)) {
    // With five keys the segment runs from 0 to 3; a stored value outside that starts over at 0,
    // which keeps segment + 1 inside the table.
    if (segment < 0 || segment > keys - 2) segment = 0;
    // One step at most in a call, so after a long frame the segment catches up over the following
    // calls.
    if (segment < keys - 2 && elapsed > time(segment + 1)) ++segment;
    const float from = time(segment);
    const float span = time(segment + 1) - from;
    // At 0.25 s in the segment from 0.1 to 0.4 the weight is 0.15 / 0.3 = 0.5. Two keys with the
    // same time count as passed, which avoids a division by zero.
    return span > 0.0f ? (elapsed - from) / span : 1.0f;
}

MATH_tdst_Vector Blend(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float w) {
    return {a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w};
}

}  // namespace

const AI_tdst_ModelLayout ExpandingBurst_gst_Layout = {"ExpandingBurst", 0, ExpandingBurst_C_BufferSize, kBurstVars};
const AI_tdst_ModelLayout ScreenRipple_gst_Layout = {"ScreenRipple", 0, ScreenRipple_C_BufferSize, kRippleVars};
const AI_tdst_ModelLayout ShortLivedEffect_gst_Layout = {"ShortLivedEffect", 0, ShortLivedEffect_C_BufferSize,
                                                          kEffectVars};
const AI_tdst_ModelLayout FrameCounters_gst_Layout = {"FrameCounters", 0, FrameCounters_C_BufferSize, kCounterVars};

int32_t ExpandingBurst_trk_InitKeys() {
    if (!Vars(ExpandingBurst_C_BufferSize)) return AI_C_CodeCompiledEnd;
    static constexpr int32_t kFades[ExpandingBurst_C_FadeKeys] = {255, 255, 0};
    // The last times are the constants trk_Animate tests against, so the tables end exactly where
    // the animation does. The value holds at 255 up to 0.73 s and falls to 0 over the last 0.27 s.
    static constexpr float kFadeTimes[ExpandingBurst_C_FadeKeys] = {0.0f, 0.73f, kLastFadeTime};
    static constexpr MATH_tdst_Vector kScales[ExpandingBurst_C_ScaleKeys] = {
        {0.336f, 0.336f, 0.336f}, {2.11f, 2.11f, 3.0f}, {3.5f, 3.5f, 5.0f}, {4.43f, 4.43f, 2.5f}, {5.0f, 5.0f, 0.1f}};
    static constexpr float kScaleTimes[ExpandingBurst_C_ScaleKeys] = {0.0f, 0.1f, 0.4f, 0.65f, kLastScaleTime};
    for (int32_t i = 0; i < ExpandingBurst_C_FadeKeys; ++i) {
        FadeValue(i) = kFades[i];
        FadeTime(i) = kFadeTimes[i];
    }
    for (int32_t i = 0; i < ExpandingBurst_C_ScaleKeys; ++i) {
        ScaleKey(i) = kScales[i];
        ScaleTime(i) = kScaleTimes[i];
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ExpandingBurst_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(ExpandingBurst_C_BufferSize)) return AI_C_CodeCompiledEnd;
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(me, &at);
    // Copies a template to the burst's position; the result can be null, which is why it is tested
    // before further use.
    const auto make = [&](int ref) {
        OBJ_tdst_GameObject* part = AI_EvalFunc_OBJCreateCopy_C(AI_pst_LiveObject(g_refs.aul_Values[ref]), &at, me);
        if (part) AI_EvalFunc_OBJWorldReset_C(part);
        return part;
    };
    Ref(ExpandingBurst_mo_SecondPart) = RefOf(make(kBurstSecond));
    OBJ_tdst_GameObject* first = make(kBurstFirst);
    Ref(ExpandingBurst_mo_FirstPart) = RefOf(first);
    // Its own visual, so that scaling and fading it leaves the template's.
    if (first) AI_EvalFunc_OBJVisualCopy_C(first);
    Float(ExpandingBurst_mf_Elapsed) = 0.0f;
    // Comes last, when both part references and the elapsed time are already set for the first
    // animated frame.
    ChangeTrack(kBurstAnimate);
    return AI_C_CodeCompiledEnd;
}

int32_t ExpandingBurst_trk_Animate() {
    if (!Vars(ExpandingBurst_C_BufferSize)) return AI_C_CodeCompiledEnd;
    float& elapsed = Float(ExpandingBurst_mf_Elapsed);
    elapsed += AI_EvalFunc_TIMEFrameGet_C();
    // Looked up anew in each run; when the part is gone the timing still runs on, so the burst
    // reaches its removal.
    OBJ_tdst_GameObject* first = AI_pst_KeptObject(&Ref(ExpandingBurst_mo_FirstPart));
    int32_t& scaled = Int(ExpandingBurst_mb_ScalingDone);
    int32_t& faded = Int(ExpandingBurst_mb_FadingDone);
    if (!scaled) {
        int32_t& segment = Int(ExpandingBurst_mi_ScaleSegment);
        const float w = Segment(segment, ExpandingBurst_C_ScaleKeys, elapsed, ScaleTime);
        // Cleared while scaling is still going on, before the fade test below. A single long frame
        // past 1.0 s can therefore set both marks in one run.
        faded = 0;
        // The run that passes 0.9 s writes no scale, so the part keeps the one from the run
        // before.
        if (elapsed <= kLastScaleTime) {
            const MATH_tdst_Vector scale = Blend(ScaleKey(segment), ScaleKey(segment + 1), w);
            if (first) OBJ_SetScaleVector(first, &scale);
        } else {
            scaled = 1;
        }
    }
    if (!faded) {
        // The blended fade value is the first part's item mode, and at the
        // end its item mode and flag go to 0; the script library has no
        // setters for them yet, so only the fade's timing is kept.
        Segment(Int(ExpandingBurst_mi_FadeSegment), ExpandingBurst_C_FadeKeys, elapsed, FadeTime);
        if (elapsed > kLastFadeTime) faded = 1;
    }
    if (scaled && faded) {
        // The moment from which trk_Remove counts its delay; it must be stored before the track
        // changes.
        Float(ExpandingBurst_mf_EndTime) = Now();
        ChangeTrack(kBurstRemove);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ExpandingBurst_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(ExpandingBurst_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // Leaves the track in place, so the test is repeated every frame until the delay is over.
    if (Now() - Float(ExpandingBurst_mf_EndTime) < kRemoveDelay) return AI_C_CodeCompiledEnd;
    // The parts go before the burst, because their references are stored in the burst's own
    // variables.
    AI_EvalFunc_OBJDestroy_C(AI_pst_KeptObject(&Ref(ExpandingBurst_mo_FirstPart)));
    AI_EvalFunc_OBJDestroy_C(AI_pst_KeptObject(&Ref(ExpandingBurst_mo_SecondPart)));
    return AI_EvalFunc_OBJDestroy_C(me);
}

// The block is checked on the burst itself, then the context makes it the current object, which
// the ScaleKey accessor works on. Calls add up: a factor of 2 given twice makes the keys four
// times as large. trk_InitKeys writes the plain keys again, so a factor has to be applied after
// it.
void ExpandingBurst_fn_ScaleKeys(OBJ_tdst_GameObject* burst, float factor) {
    if (!LevelObj_pst_VarsOf(burst, ExpandingBurst_C_BufferSize)) return;
    AI_ProcedureContext context(burst);
    for (int32_t i = 0; i < ExpandingBurst_C_ScaleKeys; ++i) ScaleKey(i) = Scale(ScaleKey(i), factor);
}

int32_t ScreenRipple_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(ScreenRipple_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // An object that wasn't generated at run time leaves here, so it doesn't reach the track that
    // destroys it.
    if (!(me->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) {
        AI_EvalFunc_AITrackCurClear_C();
        return AI_C_CodeCompiledEnd;
    }
    const MATH_tdst_Vector two{2.0f, 2.0f, 2.0f};
    OBJ_SetScaleVector(me, &two);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(me, &at);
    MATH_tdst_Vector& screen = Vec(ScreenRipple_mv_ScreenPos);
    AI_EvalFunc_VIEWScreenProject_C(0, &at, &screen);
    // Parameters 3 and 4 take the position relative to 0.5: a projected x of 0.75 becomes 0.25,
    // and 0.5 becomes 0.
    const struct {
        int32_t parameter;
        float value;
    } kStart[] = {{0, 10.0f}, {1, 0.0f}, {2, 0.0f}, {3, screen.x - 0.5f}, {4, screen.y - 0.5f},
                  {5, 0.0f},  {6, 0.3f}, {7, 1.0f}, {9, 255.0f}};
    for (const auto& p : kStart) AI_EvalFunc_GFXPostEffectSet_C(me, kRipplePostEffect, 1, p.parameter, p.value);
    ChangeTrack(kRippleAnimate);
    return AI_C_CodeCompiledEnd;
}

int32_t ScreenRipple_trk_Animate() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(ScreenRipple_C_BufferSize)) return AI_C_CodeCompiledEnd;
    float& elapsed = Float(ScreenRipple_mf_Elapsed);
    // The time before this frame is added, so a ripple starting at 0 first sets a strength of 0.
    const float e = elapsed;
    if (e < 0.1f) {
        // Parameter 5 runs linearly to -0.5 at 0.1 s and back to 0 at 0.15 s; at 0.05 s and again
        // at 0.125 s it is -0.25.
        AI_EvalFunc_GFXPostEffectSet_C(me, kRipplePostEffect, 1, 5, -0.5f * e / 0.1f);
    } else if (e < 0.15f) {
        AI_EvalFunc_GFXPostEffectSet_C(me, kRipplePostEffect, 1, 5, -0.5f * (1.0f - (e - 0.1f) / 0.05f));
    } else {
        // From 0.15 s on the third argument is 0 instead of 1, repeated each frame until the
        // ripple ends.
        AI_EvalFunc_GFXPostEffectSet_C(me, kRipplePostEffect, 0, 0, 0.0f);
    }
    // The item mode (255 e / 0.3 rising, then falling to 0 at 0.5 s) waits
    // for a script-library setter.
    elapsed += AI_EvalFunc_TIMEFrameGet_C();
    if (elapsed > 0.5f) ChangeTrack(kRippleDestroy);
    return AI_C_CodeCompiledEnd;
}

int32_t ScreenRipple_trk_Destroy() { return AI_EvalFunc_OBJDestroy_C(AI_gpst_CurrentGameObject); }

int32_t ShortLivedEffect_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Effect()) return AI_C_CodeCompiledEnd;
    if (me->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) {
        // Rising leads to fading and fading destroys the object, so this path is kept for
        // generated objects; the others stay in the world.
        if (AI_Function* rise = ModelFunction(g_refs.aul_Values[kRise])) AI_EvalFunc_AITrackSet_C(2, rise);
    } else {
        AI_EvalFunc_OBJStatusFlagsSet_C(me, 0x400000 | 0x200000, 0);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ShortLivedEffect_trk_Rise() {
    if (!Effect()) return AI_C_CodeCompiledEnd;
    float& level = Float(ShortLivedEffect_mf_Level);
    level += kRiseRate * AI_EvalFunc_TIMEFrameGet_C();
    // At 30 frames a second the level grows by 0.133 a frame and passes 1 in the eighth, if it
    // began at 0. The level isn't reset, so the fade goes on from the value reached here.
    if (level > 1.0f) {
        if (AI_Function* fade = ModelFunction(g_refs.aul_Values[kFade])) AI_EvalFunc_AITrackCurChange_C(fade);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ShortLivedEffect_trk_Fade() {
    if (!Effect()) return AI_C_CodeCompiledEnd;
    const float t = AI_EvalFunc_TIMEFrameGet_C();
    Float(ShortLivedEffect_mf_Level) += kFadeRise * t;
    float& life = Float(ShortLivedEffect_mf_Life);
    life -= kLifeRate * t;
    // Written as a negated test so that a life that is not a number ends the effect too. An object
    // whose life starts at 0 or below is removed in its first fading frame.
    if (!(life > 0.0f)) return AI_EvalFunc_OBJDestroy_C(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t FrameCounters_trk_Count() {
    // Asks for the variables directly, since this track uses none of the cached references.
    if (!LevelObj_pst_Vars(FrameCounters_C_BufferSize)) return AI_C_CodeCompiledEnd;
    for (int32_t i = 0; i < FrameCounters_C_Count; ++i) ++Int(4 * i);
    return AI_C_CodeCompiledEnd;
}
