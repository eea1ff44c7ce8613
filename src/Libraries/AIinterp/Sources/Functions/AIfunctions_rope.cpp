// Rope functions 15603-15606 and 15708-15734: they forward to the Rope2D
// operations of the rope the object hangs on.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_rope.h"

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

// The first Rope2D with data in the object's own chain.
MDF_tdst_Rope2D* OwnRope(const OBJ_tdst_GameObject* o) {
    // Accepting null here lets AI_pst_FatherRope pass pst_FatherInit on untested; a missing father
    // then simply ends as "no rope".
    if (!o) return nullptr;
    // A Rope2D entry whose p_Data is null does not end the walk: the search goes on and may still
    // return a later Rope2D that has data. Entries without a type record are stepped over in the
    // same way.
    for (MDF_tdst_Modifier* m = MDF_GetChain(o); m; m = m->pst_Next) {
        if (m->pst_Type && m->pst_Type->ul_Type == MDF_C_Type_Rope2D && m->p_Data)
            return static_cast<MDF_tdst_Rope2D*>(m->p_Data);
    }
    return nullptr;
}

}  // namespace

// Each link is tested before the next one is followed. The result points into the modifier's own
// data and belongs to it, so the functions below look it up again on every call instead of keeping
// it.
MDF_tdst_Rope2D* AI_pst_FatherRope(OBJ_tdst_GameObject* o) {
    // Only the link counts, not the identity flag that usually comes with it.
    if (!o || !o->pst_Base || !o->pst_Base->pst_Hierarchy) return nullptr;
    // The chain searched is the father's, not the object's. A rope carried by the object itself is
    // not found here; only the length getter looks for that one.
    return OwnRope(o->pst_Base->pst_Hierarchy->pst_FatherInit);
}

void AI_EvalFunc_MDFRope2DSwingSet_C(OBJ_tdst_GameObject* o, int32_t direction, float acceleration_time, float ramp,
                                     float period) {
    if (MDF_tdst_Rope2D* r = AI_pst_FatherRope(o)) MDF_Rope2D_SetSwing(r, direction, acceleration_time, ramp, period);
}

// The value handed to the script as the speed limit is the rope's amplitude. 0.0 is also the
// answer without a rope, so a script cannot tell the two cases apart by this value.
float AI_EvalFunc_MDFRope2DSpeedLimitGet_C(OBJ_tdst_GameObject* o) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    return r ? MDF_Rope2D_GetAmplitude(r) : 0.0f;
}

float AI_EvalFunc_MDFRope2DSpeedRatioGet_C(OBJ_tdst_GameObject* o) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    return r ? MDF_Rope2D_GetSwingRatio(r) : 0.0f;
}

float AI_EvalFunc_MDFRope2DFactorGet_C(OBJ_tdst_GameObject* o) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    return r ? MDF_Rope2D_GetRamp(r) : 0.0f;
}

// The speed carries a sign, so a caller interested in magnitude alone has to drop it.
float AI_EvalFunc_MDFRope2DSpeedGet_C(OBJ_tdst_GameObject* o) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    return r ? MDF_Rope2D_GetSignedSpeed(r) : 0.0f;
}

void AI_EvalFunc_MDFRope2DSwingStart_C(OBJ_tdst_GameObject* o, float value) {
    if (MDF_tdst_Rope2D* r = AI_pst_FatherRope(o)) MDF_Rope2D_StartSwing(r, value);
}

int32_t AI_EvalFunc_MDFRope2DMotionValueGet_C(OBJ_tdst_GameObject* o) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    return r ? MDF_Rope2D_HasReversed(r) : 0;
}

void AI_EvalFunc_MDFRope2DPointSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* direction, float a, float b) {
    if (MDF_tdst_Rope2D* r = AI_pst_FatherRope(o)) MDF_Rope2D_SetSwingDirection(r, direction, a, b);
}

// The object goes along with the vector because the rope operation needs to know who grabs it; the
// matching reset below passes the rope alone.
void AI_EvalFunc_MDFRope2DDataSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
    if (MDF_tdst_Rope2D* r = AI_pst_FatherRope(o)) MDF_Rope2D_GrabAt(r, o, v);
}

void AI_EvalFunc_MDFRope2DMotionReset_C(OBJ_tdst_GameObject* o) {
    if (MDF_tdst_Rope2D* r = AI_pst_FatherRope(o)) MDF_Rope2D_ClearGrab(r);
}

// The masked bit is returned as it stands, not turned into 1, so callers should compare the answer
// with zero.
int32_t AI_EvalFunc_MDFRope2DFlag10Get_C(OBJ_tdst_GameObject* o) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    return r ? static_cast<int32_t>(r->ul_Flags & MDF_C_Rope2DTurning) : 0;
}

// The answer is 0 with or without a rope. The unused parameter keeps the signature that IntGetter
// expects.
int32_t AI_EvalFunc_MDFRope2DEmptyQuery_C(OBJ_tdst_GameObject*) { return 0; }
int32_t AI_EvalFunc_MDFRope2DEmptyQuery2_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector*) { return 0; }

int32_t AI_EvalFunc_MDFRope2DSegmentQuery_C(OBJ_tdst_GameObject* o) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    return r ? MDF_Rope2D_QuerySegment(r, o) : 0;
}

void AI_EvalFunc_MDFRope2DRestart_C(OBJ_tdst_GameObject* o) {
    if (MDF_tdst_Rope2D* r = AI_pst_FatherRope(o)) MDF_Rope2D_LetGo(r);
}

// Segment length times segment count: 20 segments of 0.5 give 10.0. This is the nominal length
// from the rope's data and does not depend on its current shape.
float AI_EvalFunc_MDFRope2DLengthGet_C(OBJ_tdst_GameObject* o) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    // The father's rope wins. The object's own chain is searched only when that gives nothing, so
    // the length can also be asked of the object that carries the rope.
    if (!r) r = OwnRope(o);
    return r ? r->f_SegmentLength * static_cast<float>(r->ul_SegmentCount) : 0.0f;
}

OBJ_tdst_GameObject* AI_EvalFunc_MDFRope2DSegmentValueGet_C(OBJ_tdst_GameObject* o) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    return r ? MDF_Rope2D_GetSegmentReference(r, o) : nullptr;
}

void AI_EvalFunc_MDFRope2DSwingFactorSet_C(OBJ_tdst_GameObject* o, float factor) {
    if (MDF_tdst_Rope2D* r = AI_pst_FatherRope(o)) MDF_Rope2D_SetTurnRate(r, factor);
}

// 0 means either that the grab point is not resting or that there is no rope.
int32_t AI_EvalFunc_MDFRope2DSegmentNearTest_C(OBJ_tdst_GameObject* o, float distance) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    return r ? MDF_Rope2D_IsGrabPointResting(r, distance) : 0;
}

void AI_EvalFunc_MDFRope2DPhaseSnap_C(OBJ_tdst_GameObject* o, int32_t on) {
    if (MDF_tdst_Rope2D* r = AI_pst_FatherRope(o)) MDF_Rope2D_HoldSwing(r, on);
}

float AI_EvalFunc_MDFRope2DValueGet_C(OBJ_tdst_GameObject* o) {
    MDF_tdst_Rope2D* r = AI_pst_FatherRope(o);
    return r ? MDF_Rope2D_GetTurnSpeed(r) : 0.0f;
}

void AI_EvalFunc_MDFRope2DSegmentOffsetAdd_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
    if (MDF_tdst_Rope2D* r = AI_pst_FatherRope(o)) MDF_Rope2D_PushSegment(r, o, v);
}

// ================================================================== table handlers
// The object is the first argument, so it comes off the stack last.
namespace {

// The function is a template argument, not a run-time one, so every instance keeps the plain
// node-in, node-out shape of a handler. Returning node + 1 continues with the next node.
template <float (*F)(OBJ_tdst_GameObject*)>
AI_Node* FloatGetter(AI_Node* node) {
    // The object is popped before the push happens, since an argument is evaluated before its
    // call; the answer thus takes the place of the object on the stack.
    AI_PushFloat(F(aiargs::TakeObject()));
    return node + 1;
}
template <int32_t (*F)(OBJ_tdst_GameObject*)>
AI_Node* IntGetter(AI_Node* node) {
    AI_PushInt(F(aiargs::TakeObject()));
    return node + 1;
}
template <void (*F)(OBJ_tdst_GameObject*)>
AI_Node* Call(AI_Node* node) {
    F(aiargs::TakeObject());
    return node + 1;
}
// The vector is the last script argument and lies on top. It must be taken in its own statement:
// C++ does not fix the order in which call arguments are evaluated, so two pops inside one call
// could be swapped.
template <void (*F)(OBJ_tdst_GameObject*, const MATH_tdst_Vector*)>
AI_Node* VectorCall(AI_Node* node) {
    const MATH_tdst_Vector v = aiargs::TakeVector();
    F(aiargs::TakeObject(), &v);
    return node + 1;
}
template <void (*F)(OBJ_tdst_GameObject*, float)>
AI_Node* FloatCall(AI_Node* node) {
    // Taken into a local first for the same reason as in VectorCall: the number lies above the
    // object.
    const float x = AI_TakeFloat();
    F(aiargs::TakeObject(), x);
    return node + 1;
}

}  // namespace

AI_Node* AI_EvalFunc_MDFRope2DSwingSet(AI_Node* node) {
    // Arguments come off in reverse. For a script call with object, 1, 2.0, 0.5, 3.0 this gives d
    // = 3.0 (period), c = 0.5 (ramp), b = 2.0 (acceleration time) and a = 1 (direction).
    const float d = AI_TakeFloat();
    const float c = AI_TakeFloat();
    const float b = AI_TakeFloat();
    const int32_t a = AI_TakeInt();
    AI_EvalFunc_MDFRope2DSwingSet_C(aiargs::TakeObject(), a, b, c, d);
    return node + 1;
}

AI_Node* AI_EvalFunc_MDFRope2DSpeedLimitGet(AI_Node* node) { return FloatGetter<AI_EvalFunc_MDFRope2DSpeedLimitGet_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DSpeedRatioGet(AI_Node* node) { return FloatGetter<AI_EvalFunc_MDFRope2DSpeedRatioGet_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DFactorGet(AI_Node* node) { return FloatGetter<AI_EvalFunc_MDFRope2DFactorGet_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DSpeedGet(AI_Node* node) { return FloatGetter<AI_EvalFunc_MDFRope2DSpeedGet_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DSwingStart(AI_Node* node) { return FloatCall<AI_EvalFunc_MDFRope2DSwingStart_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DMotionValueGet(AI_Node* node) { return IntGetter<AI_EvalFunc_MDFRope2DMotionValueGet_C>(node); }

// Pops both numbers, then the vector, then the object. The vector lives in a local, so its address
// is valid only until this handler returns.
AI_Node* AI_EvalFunc_MDFRope2DPointSet(AI_Node* node) {
    const float b = AI_TakeFloat();
    const float a = AI_TakeFloat();
    const MATH_tdst_Vector direction = aiargs::TakeVector();
    AI_EvalFunc_MDFRope2DPointSet_C(aiargs::TakeObject(), &direction, a, b);
    return node + 1;
}

AI_Node* AI_EvalFunc_MDFRope2DDataSet(AI_Node* node) { return VectorCall<AI_EvalFunc_MDFRope2DDataSet_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DMotionReset(AI_Node* node) { return Call<AI_EvalFunc_MDFRope2DMotionReset_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DFlag10Get(AI_Node* node) { return IntGetter<AI_EvalFunc_MDFRope2DFlag10Get_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DEmptyQuery(AI_Node* node) { return IntGetter<AI_EvalFunc_MDFRope2DEmptyQuery_C>(node); }

// Both arguments are popped although the answer is constant; left on the stack, they would be
// taken for operands by later nodes.
AI_Node* AI_EvalFunc_MDFRope2DEmptyQuery2(AI_Node* node) {
    const MATH_tdst_Vector v = aiargs::TakeVector();
    AI_PushInt(AI_EvalFunc_MDFRope2DEmptyQuery2_C(aiargs::TakeObject(), &v));
    return node + 1;
}

AI_Node* AI_EvalFunc_MDFRope2DSegmentQuery(AI_Node* node) { return IntGetter<AI_EvalFunc_MDFRope2DSegmentQuery_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DRestart(AI_Node* node) { return Call<AI_EvalFunc_MDFRope2DRestart_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DLengthGet(AI_Node* node) { return FloatGetter<AI_EvalFunc_MDFRope2DLengthGet_C>(node); }

// The answer is an object reference, so it goes through PushObject and not through IntGetter.
// Without a rope, null is pushed, and the stack keeps the same depth either way.
AI_Node* AI_EvalFunc_MDFRope2DSegmentValueGet(AI_Node* node) {
    aiargs::PushObject(AI_EvalFunc_MDFRope2DSegmentValueGet_C(aiargs::TakeObject()));
    return node + 1;
}

AI_Node* AI_EvalFunc_MDFRope2DSwingFactorSet(AI_Node* node) { return FloatCall<AI_EvalFunc_MDFRope2DSwingFactorSet_C>(node); }

// Written out because FloatCall fits only functions without a result, while this one takes a
// number and also pushes an answer.
AI_Node* AI_EvalFunc_MDFRope2DSegmentNearTest(AI_Node* node) {
    const float distance = AI_TakeFloat();
    AI_PushInt(AI_EvalFunc_MDFRope2DSegmentNearTest_C(aiargs::TakeObject(), distance));
    return node + 1;
}

AI_Node* AI_EvalFunc_MDFRope2DPhaseSnap(AI_Node* node) {
    const int32_t on = AI_TakeInt();
    AI_EvalFunc_MDFRope2DPhaseSnap_C(aiargs::TakeObject(), on);
    return node + 1;
}

AI_Node* AI_EvalFunc_MDFRope2DValueGet(AI_Node* node) { return FloatGetter<AI_EvalFunc_MDFRope2DValueGet_C>(node); }
AI_Node* AI_EvalFunc_MDFRope2DSegmentOffsetAdd(AI_Node* node) { return VectorCall<AI_EvalFunc_MDFRope2DSegmentOffsetAdd_C>(node); }
