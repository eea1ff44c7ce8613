/*
 * These tracks change the hero's action kit and equipment, and play two timed effects built from
 * scaled objects and post effects. The ring effect loops between two tracks: one waits for a
 * trigger and sets the starting values, the other grows the ring for a second and goes back to
 * waiting. The burst runs once through start, play and end, and finally destroys its own object.
 * All but the equipment track depend on one shared cache of resolved references, which must be
 * refreshed before the hero, the pieces or the next track are looked up. The running object's
 * variables carry the progress from frame to frame.
 */
#include "GameScripts/GameFlow/KitAndBursts.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kEquipmentVars[] = {
    {"mi_Remove", EquipmentApplier_mi_Remove, T::Int},
};
// Param5 to Param7 hold what RingParameters sends as distortion parameters 5 to 7.
const AI_tdst_LayoutVar kRingVars[] = {
    {"mf_Clock", ShockRingEffect_mf_Clock, T::Float},
    {"mf_Param5", ShockRingEffect_mf_Param5, T::Float},
    {"mf_Growth", ShockRingEffect_mf_Growth, T::Float},
    {"mi_Alpha", ShockRingEffect_mi_Alpha, T::Int},
    {"mb_Trigger", ShockRingEffect_mb_Trigger, T::Int},
    {"mf_Start", ShockRingEffect_mf_Start, T::Float},
    {"mf_Param7", ShockRingEffect_mf_Param7, T::Float},
    {"mf_Scale", ShockRingEffect_mf_Scale, T::Float},
    {"mf_Param6", ShockRingEffect_mf_Param6, T::Float},
};
// The scale variables are used once, when the burst starts. Play then sizes the ring and its
// copies from kPieceScale, so only the second piece keeps its scale from here.
const AI_tdst_LayoutVar kBurstVars[] = {
    {"mf_SecondScale", BurstEffect_mf_SecondScale, T::Float},
    {"mo_Ring", BurstEffect_mo_Ring, T::Object},
    {"mo_Copy0", BurstEffect_mo_Copy0, T::Object},
    {"mo_Copy1", BurstEffect_mo_Copy1, T::Object},
    {"mf_RingScale", BurstEffect_mf_RingScale, T::Float},
    {"mo_Copy2", BurstEffect_mo_Copy2, T::Object},
    {"mf_Copy0Scale", BurstEffect_mf_Copy0Scale, T::Float},
    {"mo_Copy3", BurstEffect_mo_Copy3, T::Object},
    {"mf_Copy1Scale", BurstEffect_mf_Copy1Scale, T::Float},
    {"mf_Copy2Scale", BurstEffect_mf_Copy2Scale, T::Float},
    {"mf_Copy3Scale", BurstEffect_mf_Copy3Scale, T::Float},
    {"mv_Screen", BurstEffect_mv_Screen, T::Vector},
    {"mf_Elapsed", BurstEffect_mf_Elapsed, T::Float},
};
// clang-format on

constexpr uint32_t kHeroKey = 0xCC000431u;

// These are indices into kRefs and into the cached values, so both lists must keep the same order.
// kRefCount stays last because it gives the array size.
enum : int { kHero, kGrow, kWait, kPlay, kEnd, kRing, kSecond, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, kHeroKey},
    {AI_REF_Function, ShockRingEffect_C_Key_trk_Grow},
    {AI_REF_Function, ShockRingEffect_C_Key_trk_Wait},
    {AI_REF_Function, BurstEffect_C_Key_trk_Play},
    {AI_REF_Function, BurstEffect_C_Key_trk_End},
    {AI_REF_GameObject, BurstEffect_C_RingKey},
    {AI_REF_GameObject, BurstEffect_C_SecondPieceKey},
};
// One cache and one stamp serve all the tracks below.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the references before asking for the variables, so a track that got a non-null result
// can use Hero and ChangeTrack straight away. On null the tracks return without touching a
// variable.
AI_Instance* Vars(uint32_t bytes) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(bytes);
}
OBJ_tdst_GameObject* Hero() { return AI_pst_LiveObject(g_refs.aul_Values[kHero]); }
// Takes an index from the enum above. If the reference gives no function, the current track simply
// stays.
void ChangeTrack(int ref) {
    if (AI_Function* next = ModelFunction(g_refs.aul_Values[ref])) AI_EvalFunc_AITrackCurChange_C(next);
}
// Gives all three axes the same scale; a null object is skipped, so callers need not test for
// missing pieces.
void Uniform(OBJ_tdst_GameObject* o, float s) {
    const MATH_tdst_Vector v{s, s, s};
    if (o) OBJ_SetScaleVector(o, &v);
}

constexpr int32_t kDistortion = 17;
constexpr int32_t kTint = 18;
// Stands in for zero as the ring's smallest scale and parameter value.
constexpr float kTiny = 0.001f;
constexpr float kHalf = 0.5f;
constexpr int32_t kRingAlpha = 150;

// Sends the three stored values to the distortion. Wait and Grow both go through here after
// changing the variables, which keeps variables and effect in step.
void RingParameters(OBJ_tdst_GameObject* me) {
    AI_EvalFunc_GFXPostEffectSet_C(me, kDistortion, 1, 5, Float(ShockRingEffect_mf_Param5));
    AI_EvalFunc_GFXPostEffectSet_C(me, kDistortion, 1, 6, Float(ShockRingEffect_mf_Param6));
    AI_EvalFunc_GFXPostEffectSet_C(me, kDistortion, 1, 7, Float(ShockRingEffect_mf_Param7));
}

// The layer setter uses only bits 3 to 7 of this, so 220 takes effect as 216, and a fade from it
// moves in steps of 8.
constexpr int32_t kModeValue = 220;
// Long enough for the piece that starts last: the ring begins at 0.35 s, starts fading at 0.84 s
// and is gone at 1.015 s. Changing a start or fade time means checking this sum again.
constexpr float kBurstLength = 1.05f;
constexpr float kPieceScale = 35.0f;
constexpr float kShrink = 0.595f;
constexpr float kFadeStart = 0.49f;  // after the piece's start
constexpr float kFade = 0.175f;
constexpr int32_t kZone = 3;
constexpr int32_t kBurstMessageType = 1;
constexpr int32_t kBurstMessageId = 0x200002;

// `object` is the offset of the variable that holds the reference, not the object itself, so the
// table can be constant while the pieces are looked up each frame.
struct Piece {
    int32_t object;
    float start;
};
// The ring and its copies, each starting 0.07 s before the one above it.
constexpr Piece kPieces[] = {{BurstEffect_mo_Ring, 0.35f},
                             {BurstEffect_mo_Copy0, 0.28f},
                             {BurstEffect_mo_Copy1, 0.21f},
                             {BurstEffect_mo_Copy2, 0.14f},
                             {BurstEffect_mo_Copy3, 0.07f}};

// The distortion's ramps; a later range that holds t wins.
struct Ramp {
    // Both ends are excluded: at exactly 0.112 s no ramp matches and the parameter keeps its last
    // value. `value` takes the time since the burst began, not since the ramp began.
    float from, to;
    float (*value)(float t);
};
// Three dips, each shallower than the last: to -0.6 at 0.112 s, to -0.4 at 0.42 s and to -0.2 at
// 0.7 s. Where they overlap the order of the rows decides: at 0.4 s the third and the fifth both
// hold t, and the fifth gives about -0.041.
constexpr Ramp kRamps[] = {
    {0.0f, 0.112f, [](float t) { return -0.6f * t / 0.112f; }},
    {0.112f, 0.168f, [](float t) { return -0.6f * (1.0f - (t - 0.112f) / 0.056f); }},
    {0.168f, 0.42f, [](float t) { return -0.4f * (t - 0.168f) / 0.252f; }},
    {0.42f, 0.49f, [](float t) { return -0.4f * (1.0f - (t - 0.42f) / 0.07f); }},
    {0.322f, 0.7f, [](float t) { return -0.2f * (t - 0.322f) / 0.378f; }},
    {0.7f, 0.735f, [](float t) { return -0.2f * (1.0f - (t - 0.7f) / 0.035f); }},
};
constexpr float kDistortionEnd = 0.735f;

}  // namespace

const AI_tdst_ModelLayout EquipmentApplier_gst_Layout = {"EquipmentApplier", 0, EquipmentApplier_C_BufferSize,
                                                         kEquipmentVars};
const AI_tdst_ModelLayout ShockRingEffect_gst_Layout = {"ShockRingEffect", 0, ShockRingEffect_C_BufferSize, kRingVars};
const AI_tdst_ModelLayout BurstEffect_gst_Layout = {"BurstEffect", 0, BurstEffect_C_BufferSize, kBurstVars};

// Needs no variables of its own, so it refreshes the references directly instead of going through
// Vars. The running object is the other party to the kit copy; without a live hero nothing
// happens.
int32_t ActionKitGiver_trk_Give() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (OBJ_tdst_GameObject* hero = Hero()) AI_EvalFunc_ACTKitCopy_C(hero, AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// The counterpart of Give: it must run on an object with the same kit for the same actions to be
// removed.
int32_t ActionKitGiver_trk_Take() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    if (OBJ_tdst_GameObject* hero = Hero()) AI_EvalFunc_ACTKitActionsRemove_C(hero, AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// Takes the hero from main actor 1, not from the cached key that the kit tracks use. The variable
// is passed on as it is and selects what is done with the equipment.
int32_t EquipmentApplier_trk_Apply() {
    if (!Vars(EquipmentApplier_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* hero = AI_MainActorObject(1))
        Tarvo_fn_ApplyEquipmentState(hero, nullptr, Int(EquipmentApplier_mi_Remove));
    return AI_C_CodeCompiledEnd;
}

// Does nothing until the trigger is nonzero, then sets every starting value in one frame and hands
// over to Grow.
int32_t ShockRingEffect_trk_Wait() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(ShockRingEffect_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (Int(ShockRingEffect_mb_Trigger) == 0) return AI_C_CodeCompiledEnd;
    Float(ShockRingEffect_mf_Scale) = kTiny;
    Int(ShockRingEffect_mi_Alpha) = kRingAlpha;
    // Start and clock get the same time, so the age that Grow computes begins at zero. From here
    // on the clock advances by frame times and is not read from Now again.
    Float(ShockRingEffect_mf_Start) = Float(ShockRingEffect_mf_Clock) = Now();
    const float tint[] = {0.75f, 1.08f, 1.0f, 245.0f};
    for (int32_t p = 0; p < 4; ++p) AI_EvalFunc_GFXPostEffectSet_C(me, kTint, 1, p, tint[p]);
    Float(ShockRingEffect_mf_Param5) = 1.0f;
    Float(ShockRingEffect_mf_Param6) = kHalf;
    Float(ShockRingEffect_mf_Param7) = kTiny;
    AI_EvalFunc_GFXPostEffectSet_C(me, kDistortion, 1, 0, 10.0f);
    for (int32_t p = 1; p <= 4; ++p) AI_EvalFunc_GFXPostEffectSet_C(me, kDistortion, 1, p, 0.0f);
    RingParameters(me);
    Uniform(me, kTiny);
    // The ring is placed where the hero is at this moment and does not follow him while it grows.
    // Without a hero it stays where it was.
    if (OBJ_tdst_GameObject* hero = Hero()) {
        MATH_tdst_Vector at = Position(hero);
        at.z += kTiny;
        AI_EvalFunc_OBJPosSet_C(me, &at);
    }
    ChangeTrack(kGrow);
    return AI_C_CodeCompiledEnd;
}

// Drives the ring by its age in two halves of 0.5 s. The square root makes each half start fast
// and slow down.
int32_t ShockRingEffect_trk_Grow() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(ShockRingEffect_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // Cleared every frame, so a trigger that arrives while the ring is still growing is dropped,
    // not saved for a second ring.
    Int(ShockRingEffect_mb_Trigger) = 0;
    float& clock = Float(ShockRingEffect_mf_Clock);
    clock += AI_EvalFunc_TIMEFrameGet_C();
    const float t = clock - Float(ShockRingEffect_mf_Start);
    float& f = Float(ShockRingEffect_mf_Growth);
    float& scale = Float(ShockRingEffect_mf_Scale);
    // At 0.125 s f is 0.5 and the scale about 4; at 0.5 s it reaches 8, where the second half
    // takes over without a jump. The max keeps a negative age out of the square root.
    if (t <= kHalf) {
        f = std::sqrt(std::max(t, 0.0f) / kHalf);
        scale = 7.999f * f + kTiny;
        Float(ShockRingEffect_mf_Param5) = 1.0f;
        Float(ShockRingEffect_mf_Param7) = 0.999f * f + kTiny;
    } else {
        // f starts again from 0 here: at 0.625 s it is 0.5 and the scale 10, and at 1 s the scale
        // is 12. Parameter 5 falls from 1 to 0.001 over the same time.
        f = std::sqrt((t - kHalf) / kHalf);
        scale = 4.0f * f + 8.0f;
        // Alpha falls evenly, not along the square root: at 0.75 s it is 75.
        Int(ShockRingEffect_mi_Alpha) =
            static_cast<int32_t>(std::lround(float(kRingAlpha) - (t - kHalf) * float(kRingAlpha) / kHalf));
        Float(ShockRingEffect_mf_Param5) = 1.0f - 0.999f * f;
        Float(ShockRingEffect_mf_Param7) = 1.0f;
    }
    Float(ShockRingEffect_mf_Param6) = kHalf;
    Uniform(me, scale);
    RingParameters(me);
    // Comes after the normal update because that has just set the distortion again; switching it
    // off earlier would be undone. The ring shrinks and moves near the origin until Wait is
    // triggered again.
    if (t > 1.0f) {
        Uniform(me, kTiny);
        const MATH_tdst_Vector rest{0.0f, 0.0f, kTiny};
        AI_EvalFunc_OBJPosSet_C(me, &rest);
        AI_EvalFunc_GFXPostEffectSet_C(me, kTint, 0, 0, 0.0f);
        AI_EvalFunc_GFXPostEffectSet_C(me, kDistortion, 0, 0, 0.0f);
        ChangeTrack(kWait);
    }
    return AI_C_CodeCompiledEnd;
}

// Sets up the pieces, the distortion and the collision zone in one frame, then tells the level
// about the burst and moves on to Play.
int32_t BurstEffect_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(BurstEffect_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // Only generated objects burst; any other has its track cleared here, before it touches the
    // shared ring.
    if (!(me->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) return AI_EvalFunc_AITrackCurClear_C();
    // The ring and the second piece are existing objects found by key. The burst borrows them, so
    // End restores their flag and does not destroy them, unlike the copies.
    OBJ_tdst_GameObject* ring = AI_pst_LiveObject(g_refs.aul_Values[kRing]);
    OBJ_tdst_GameObject* second = AI_pst_LiveObject(g_refs.aul_Values[kSecond]);
    Ref(BurstEffect_mo_Ring) = RefOf(ring);
    MATH_tdst_Vector at = Position(me);
    at.z += 0.05f;
    // Pairs each copy's reference variable with its scale variable for the three loops below.
    const struct {
        int32_t object, scale;
    } kCopies[] = {{BurstEffect_mo_Copy0, BurstEffect_mf_Copy0Scale},
                   {BurstEffect_mo_Copy1, BurstEffect_mf_Copy1Scale},
                   {BurstEffect_mo_Copy2, BurstEffect_mf_Copy2Scale},
                   {BurstEffect_mo_Copy3, BurstEffect_mf_Copy3Scale}};
    // Without a ring every copy reference is set from null, so nothing stale from before is left
    // in the variables.
    for (const auto& c : kCopies) Ref(c.object) = RefOf(ring ? AI_EvalFunc_OBJCreateCopy_C(ring, &at, me) : nullptr);
    if (ring) AI_EvalFunc_OBJPosSet_C(ring, &at);
    if (second) AI_EvalFunc_OBJPosSet_C(second, &at);
    for (const auto& c : kCopies)
        if (OBJ_tdst_GameObject* copy = AI_pst_KeptObject(&Ref(c.object))) AI_EvalFunc_OBJVisualCopy_C(copy);
    // The layer-mode setter is the step-value setter: it keeps the low 11
    // bits of the layer's mode word and puts bits 3-7 of the value on top.
    const auto prepare = [](OBJ_tdst_GameObject* o, float scale) {
        if (!o) return;
        AI_EvalFunc_MTLLayerStepValueSet_C(o, 0, 0, kModeValue);
        Uniform(o, scale);
        // End passes the same bit in the other argument for the ring and the second piece, which
        // undoes this.
        AI_EvalFunc_OBJStatusFlagsSet_C(o, 0, 0x200000);
    };
    prepare(ring, Float(BurstEffect_mf_RingScale));
    for (const auto& c : kCopies) prepare(AI_pst_KeptObject(&Ref(c.object)), Float(c.scale));
    prepare(second, Float(BurstEffect_mf_SecondScale));
    // Projected once, so the distortion keeps this centre even if the view moves during the burst.
    // Subtracting 0.5 below turns a projected 0.5 into 0.
    MATH_tdst_Vector& screen = Vec(BurstEffect_mv_Screen);
    AI_EvalFunc_VIEWScreenProject_C(0, &at, &screen);
    const struct {
        int32_t parameter;
        float value;
    } kStart[] = {{0, 10.0f}, {1, 0.0f}, {2, 0.0f}, {3, screen.x - 0.5f}, {4, screen.y - 0.5f},
                  {5, 0.0f},  {6, 0.3f}, {7, 1.0f}, {9, 255.0f}};
    for (const auto& p : kStart) AI_EvalFunc_GFXPostEffectSet_C(me, kDistortion, 1, p.parameter, p.value);
    // The collision zone takes the second piece's scale on all axes, and has its size before the
    // message goes out.
    const float size = Float(BurstEffect_mf_SecondScale);
    const MATH_tdst_Vector zone{size, size, size};
    AI_EvalFunc_COLZDESizeSet_C(me, kZone, &zone);
    AI_Message m{};
    AI_EvalFunc_MSGClear_C(&m);
    m.i_Type = kBurstMessageType;
    m.i_Id = kBurstMessageId;
    m.pst_Sender = me;
    AI_EvalFunc_MSGBroadcast_C(&m);
    ChangeTrack(kPlay);
    return AI_C_CodeCompiledEnd;
}

// Plays the distortion and the pieces from one elapsed time, without reading a clock.
int32_t BurstEffect_trk_Play() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(BurstEffect_C_BufferSize)) return AI_C_CodeCompiledEnd;
    float& elapsed = Float(BurstEffect_mf_Elapsed);
    // This frame is drawn with the time before the addition, while the test for the end uses the
    // time after it.
    const float t = elapsed;
    elapsed += AI_EvalFunc_TIMEFrameGet_C();
    if (t > kDistortionEnd) {
        AI_EvalFunc_GFXPostEffectSet_C(me, kDistortion, 0, 0, 0.0f);
    } else {
        const Ramp* chosen = nullptr;
        for (const Ramp& r : kRamps)
            if (r.from < t && t < r.to) chosen = &r;
        if (chosen) AI_EvalFunc_GFXPostEffectSet_C(me, kDistortion, 1, 5, chosen->value(t));
    }
    for (const Piece& p : kPieces) {
        OBJ_tdst_GameObject* o = AI_pst_KeptObject(&Ref(p.object));
        // A piece whose time has not come keeps the scale that Start gave it.
        if (!o || t < p.start) continue;
        // Shrinks in a straight line over 0.595 s: the ring, started at 0.35 s, has half its size,
        // 17.5, at 0.6475 s. The max holds the scale at 0 after that.
        Uniform(o, kPieceScale * std::max(0.0f, 1.0f - (t - p.start) / kShrink));
        // The fade begins before the shrinking is over. For the ring it starts at 0.84 s; at
        // 0.9275 s half is left and the layer value is 110.
        const float fade = p.start + kFadeStart;
        if (t >= fade) {
            const float left = std::max(0.0f, 1.0f - (t - fade) / kFade);
            AI_EvalFunc_MTLLayerStepValueSet_C(o, 0, 0, static_cast<int32_t>(float(kModeValue) * left));
        }
    }
    if (elapsed > kBurstLength) ChangeTrack(kEnd);
    return AI_C_CodeCompiledEnd;
}

// Gives back the borrowed objects, destroys the copies and then the burst's own object.
int32_t BurstEffect_trk_End() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(BurstEffect_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* ring = AI_pst_KeptObject(&Ref(BurstEffect_mo_Ring)))
        AI_EvalFunc_OBJStatusFlagsSet_C(ring, 0x200000, 0);
    for (int32_t copy : {BurstEffect_mo_Copy0, BurstEffect_mo_Copy1, BurstEffect_mo_Copy2, BurstEffect_mo_Copy3}) {
        // A code other than the plain end is handed straight back, so the steps after it are not
        // reached in this call.
        const int32_t code = AI_EvalFunc_OBJDestroy_C(AI_pst_KeptObject(&Ref(copy)));
        if (code != AI_C_CodeCompiledEnd) return code;
    }
    if (OBJ_tdst_GameObject* second = AI_pst_LiveObject(g_refs.aul_Values[kSecond]))
        AI_EvalFunc_OBJStatusFlagsSet_C(second, 0x200000, 0);
    // Last, because this object's variables hold the references to the copies.
    return AI_EvalFunc_OBJDestroy_C(me);
}
