// The rules every object function shares (which object, spreading a move
// over a script event, refreshing world matrices, keeping attachments,
// the reference matrix and the dynamics and sector notices), the destroyed
// list, and the placement functions 8100-8185.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"

#include <cmath>

#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORsector.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

using aiargs::PushVector;
using aiargs::TakeObject;
using aiargs::TakeTarget;
using aiargs::TakeVector;

// Fixed storage: AI_gul_NbDestroyed tells how many entries from the start count, and it must stay
// within AI_C_DestroyedListSize.
OBJ_tdst_GameObject* AI_gapst_DestroyedList[AI_C_DestroyedListSize] = {};
uint32_t AI_gul_NbDestroyed = 0;

// Empties the list through its count alone. The old pointers stay in the array, so a reader must
// stop at the count and not look for a null entry.
void AI_DestroyedListReset() { AI_gul_NbDestroyed = 0; }

// ================================================================== shared rules
namespace aiobj {

namespace {

// Null has two causes, no link at all or a link whose father is null. Attached() below tests the
// link only, so an object can be attached and still have no father here.
OBJ_tdst_GameObject* Father(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link ? link->pst_Father : nullptr;
}

bool IsBone(const OBJ_tdst_GameObject* o) { return o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone; }

}  // namespace

bool InEventPass() { return ENG_gb_EventTracksRunning != 0; }

// Gives the share of a move that belongs to this pass. Outside an event pass a function acts once,
// so the share is 1. Inside one, the event's frames are turned into seconds at 60 per second: with
// 30 frames the event lasts 0.5, and a time spent of 0.1 gives 0.2, so a move of 10 advances by 2.
// The shares add up to the whole move when the times spent add up to the event's length.
float SpreadFactor() {
    if (!InEventPass()) return 1.0f;
    // The context is read without a null test, so ENG_gb_EventTracksRunning may be set only while
    // EVE_gpst_Context points to a context.
    const EVE_Event* e = EVE_gpst_Context->pst_CurrentEvent;
    // An event without duration happens at one instant: it moves by the whole amount.
    if (!e || !e->uw_NumFrames) return 1.0f;
    // uw_NumFrames is not zero here, as the test above has already returned for that case, so the
    // division is defined.
    return EVE_gpst_Context->f_TimeSpent / (static_cast<float>(e->uw_NumFrames) / 60.0f);
}

// Brings the world matrix up to date from the local one. Without a father there is nothing to
// derive it from, so the world matrix stands as it is.
void RefreshFromFather(OBJ_tdst_GameObject* o) {
    if (Father(o)) OBJ_ComputeGlobalWithLocal(o);
}

// Does the same by way of the chain of ancestors, writing the result into the object's own world
// matrix. The orientation functions use this one, most of the position functions the one above.
void RefreshFromChain(OBJ_tdst_GameObject* o) {
    if (Father(o)) OBJ_ComputeGlobalFromChain(o, OBJ_GetGlobalMatrixRef(o), 1);
}

// Builds a bone's world matrix into out without writing to the bone or its ancestors. For a bone B
// under a bone A under a body R, the operands are taken in the order local B, local A, world R. An
// object that is no bone just gets a copy of its own world matrix.
void ComposedBoneMatrix(OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out) {
    // The root: the first ancestor that is no bone; a chain that breaks
    // (a bone without father) leaves the object as its own root.
    OBJ_tdst_GameObject* root = o;
    for (OBJ_tdst_GameObject* c = o; c; c = Father(c)) {
        if (!IsBone(c)) {
            root = c;
            break;
        }
        // Leaves with root still equal to o, which the test after the loop turns into a plain
        // copy.
        if (!Father(c)) break;
    }
    if (root == o) {
        *out = *OBJ_GetGlobalMatrixRef(o);
        return;
    }
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    m.ul_Type = 0;
    uint32_t depth = 0;
    // Each object visited here has a father, otherwise the search above would not have gone past
    // it, so it also has a link. The depth limit bounds the number of multiplications.
    for (OBJ_tdst_GameObject* c = o; c != root && depth < OBJ_C_MaxHierarchyDepth; c = Father(c), ++depth) {
        MATH_MulMatrixMatrix(&m, &m, OBJ_GetLocalMatrix(c));
    }
    // The root's world matrix comes last because the product so far only leads from the bone's
    // space to the root's space.
    MATH_MulMatrixMatrix(out, &m, OBJ_GetGlobalMatrixRef(root));
}

}  // namespace aiobj

namespace {

using aiobj::InEventPass;
using aiobj::RefreshFromChain;
using aiobj::RefreshFromFather;
using aiobj::SpreadFactor;

constexpr uint32_t kDynaJumped = 0x800000;

// A link is enough, with or without a father. The setters use this to decide whether a local
// matrix has to follow the world matrix.
bool Attached(const OBJ_tdst_GameObject* o) { return OBJ_pst_GetLink(o) != nullptr; }

MATH_tdst_Matrix* World(OBJ_tdst_GameObject* o) { return OBJ_GetGlobalMatrixRef(o); }

// The event-track reference matrix, null without one.
MATH_tdst_Matrix* Reference(OBJ_tdst_GameObject* o) { return OBJ_GetSecondMatrix(o); }

void RefreshPose(OBJ_tdst_GameObject* o) {
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ANI_RefreshPose(o, 3);
}

// Tells the dynamics step that the object jumped.
void DynamicsNotice(OBJ_tdst_GameObject* o) {
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && o->pst_Base && o->pst_Base->pst_Dyna)
        o->pst_Base->pst_Dyna->ul_DynFlags |= kDynaJumped;
}

// The player moved by a script: the next frame searches its sector again.
void SectorNotice(OBJ_tdst_GameObject* o) {
    if (o == AI_gpst_MainActors[0]) WOR_ForgetCurrentSector();
}

// Keeps an attached object where its world matrix now is; with keep_local
// the local translation is the one saved before the change, bit for bit.
void LocalFromWorld(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* keep_local) {
    MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(o);
    if (!local) return;
    OBJ_ComputeLocalFromGlobal(o);
    // Deriving the translation again would bring in rounding, and with many small turns an
    // attached object could creep away from its place. Putting the saved value back prevents that
    // for changes that only turn the object.
    if (keep_local) local->T = *keep_local;
}

// Runs a change of the world matrix of an object that may be attached:
// refresh from the chain, change, then the local matrix follows, keeping its
// translation when asked.
template <typename Change>
void ChangeOrientation(OBJ_tdst_GameObject* o, bool keep_local, Change change) {
    // The order matters: the world matrix must be current before change() edits it, because the
    // local matrix is derived from the result afterwards. A stale world matrix would carry an old
    // pose of the father into the local one.
    const bool attached = Attached(o);
    if (attached) RefreshFromChain(o);
    // Stays zero when there is no local matrix. That zero is never written anywhere, since
    // LocalFromWorld returns at once in that case.
    MATH_tdst_Vector saved{};
    if (const MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(o)) saved = local->T;
    change();
    if (attached) LocalFromWorld(o, keep_local ? &saved : nullptr);
}

using RotateFn = void (*)(MATH_tdst_Matrix*, float);

// Rotations about the three axes in order, each component that is not zero;
// the reference matrix turns the same way.
void Rotate3(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* angles, const RotateFn (&fn)[3], bool keep_local) {
    // The share is read once, so the three axes and the reference matrix all turn by the same part
    // of the angles. With a share of 0.25, angles of (0, 1.2, 0) turn the object by 0.3 about Y
    // and leave X and Z out.
    const float s = SpreadFactor();
    const float a[3] = {angles->x, angles->y, angles->z};
    ChangeOrientation(o, keep_local, [&]() {
        MATH_tdst_Matrix* ref = Reference(o);
        // Rotations do not commute, so the order X, Y, Z is part of the result: each turn starts
        // from the matrix the previous one left.
        for (int i = 0; i < 3; ++i) {
            if (a[i] == 0.0f) continue;
            fn[i](World(o), a[i] * s);
            if (ref) fn[i](ref, a[i] * s);
        }
    });
}

void Rotate1(OBJ_tdst_GameObject* o, float angle, RotateFn fn, bool keep_local) {
    // A zero angle leaves before any refresh. Rotate3 differs here: with three zero angles it
    // still refreshes an attached object and derives its local matrix again.
    if (!o || angle == 0.0f) return;
    const float a = angle * SpreadFactor();
    ChangeOrientation(o, keep_local, [&]() {
        fn(World(o), a);
        if (MATH_tdst_Matrix* ref = Reference(o)) fn(ref, a);
    });
}

// The order X, Y, Z must match the array of angles in Rotate3 and the indices 0 to 2 used by the
// single-axis functions.
constexpr RotateFn kLocal[3] = {MATH_RotateMatrixLocalX, MATH_RotateMatrixLocalY, MATH_RotateMatrixLocalZ};
constexpr RotateFn kGlobal[3] = {MATH_RotateMatrixGlobalX, MATH_RotateMatrixGlobalY, MATH_RotateMatrixGlobalZ};

// The orientation setters: refresh from the chain, set, keep the local
// translation, refresh the pose.
template <typename Set>
void SetOrientation(OBJ_tdst_GameObject* o, Set set) {
    // The setters give an absolute orientation, so no share of a running event is applied, unlike
    // in the rotations above. The null test has to come first, since ChangeOrientation and
    // RefreshPose both read the object.
    if (!o) return;
    ChangeOrientation(o, true, set);
    RefreshPose(o);
}

// A null vector comes back unchanged, because dividing by its zero length would give no usable
// direction. Callers must expect a result that is either of length one or null.
MATH_tdst_Vector Normalised(MATH_tdst_Vector v) {
    if (!MATH_IsNullVector(&v)) MATH_NormalizeInPlace(&v);
    return v;
}

constexpr MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

}  // namespace

// ================================================================== direct bodies
void AI_EvalFunc_OBJTranslate_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
    if (!o) return;
    // Adds v along the world axes, scaled by the share of the running event: v of (0, 0, 3) at a
    // share of 0.5 raises the object by 1.5. OBJMove is the counterpart along the object's own
    // axes.
    MATH_AddScaleVector(&World(o)->T, &World(o)->T, v, SpreadFactor());
    DynamicsNotice(o);
}

void AI_EvalFunc_OBJPosGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    if (!o) {
        *out = kNull;
        return;
    }
    // A bone's place is composed into a temporary matrix, so the bone's stored world matrix is
    // neither relied on nor changed.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) {
        MATH_tdst_Matrix m;
        aiobj::ComposedBoneMatrix(o, &m);
        *out = m.T;
        return;
    }
    // This getter can write: an object with a father has its world matrix rebuilt before the place
    // is read.
    RefreshFromFather(o);
    *out = World(o)->T;
}

void AI_EvalFunc_OBJPosSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* p) {
    if (!o) return;
    SectorNotice(o);
    const bool attached = Attached(o);
    // OBJ_SetPosition replaces only the place, yet the whole local matrix is derived from the
    // world matrix afterwards. The orientation must therefore be current before the place is set.
    if (attached) RefreshFromFather(o);
    OBJ_SetPosition(o, p);
    // Passes no saved translation, since the translation is the very thing that changed and has to
    // be derived from the new place.
    if (attached) LocalFromWorld(o, nullptr);
    if (!InEventPass()) RefreshPose(o);
    DynamicsNotice(o);
}

void AI_EvalFunc_OBJRotateLocal_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* angles) {
    // Turning about its own axes leaves the object where it is, so the saved local translation is
    // put back.
    if (o) Rotate3(o, angles, kLocal, true);
}
void AI_EvalFunc_OBJRotateLocalX_C(OBJ_tdst_GameObject* o, float angle) { Rotate1(o, angle, kLocal[0], true); }
void AI_EvalFunc_OBJRotateLocalY_C(OBJ_tdst_GameObject* o, float angle) { Rotate1(o, angle, kLocal[1], true); }
void AI_EvalFunc_OBJRotateLocalZ_C(OBJ_tdst_GameObject* o, float angle) { Rotate1(o, angle, kLocal[2], true); }

void AI_EvalFunc_OBJRotateWorld_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* angles) {
    // Here the local translation is derived again from the turned world matrix instead of being
    // put back as saved.
    if (o) Rotate3(o, angles, kGlobal, false);
}
void AI_EvalFunc_OBJRotateWorldX_C(OBJ_tdst_GameObject* o, float angle) { Rotate1(o, angle, kGlobal[0], false); }
void AI_EvalFunc_OBJRotateWorldY_C(OBJ_tdst_GameObject* o, float angle) { Rotate1(o, angle, kGlobal[1], false); }
void AI_EvalFunc_OBJRotateWorldZ_C(OBJ_tdst_GameObject* o, float angle) { Rotate1(o, angle, kGlobal[2], false); }

void AI_EvalFunc_OBJSightSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* sight) {
    SetOrientation(o, [&]() { OBJ_SetOrientationFromSight(o, sight); });
}

void AI_EvalFunc_OBJSightGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    if (!o) {
        *out = kNull;
        return;
    }
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) {
        MATH_tdst_Matrix m;
        aiobj::ComposedBoneMatrix(o, &m);
        // Row J of a matrix points backwards, so the sight is its negative. OBJSetMatrix and
        // OBJLocalSightGet keep to the same rule, and a change of sign has to be made in all of
        // them together.
        const MATH_tdst_Vector j = MATH_GetRowJ(&m);
        MATH_NegVector(out, &j);
        return;
    }
    RefreshFromChain(o);
    OBJ_SightGet(o, out);
}

void AI_EvalFunc_OBJPosGetFast_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    if (!o) {
        *out = kNull;
        return;
    }
    // Refreshes nothing, and the initial matrix goes before the world matrix when the object has
    // one. The result can therefore differ from that of OBJPosGet for the same object.
    const MATH_tdst_Matrix* initial = OBJ_GetInitialMatrix(o);
    *out = initial ? initial->T : World(o)->T;
}

void AI_EvalFunc_OBJSightBankingSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* sight,
                                      const MATH_tdst_Vector* banking) {
    SetOrientation(o, [&]() { OBJ_SetSightAndBanking(o, sight, banking); });
}

void AI_EvalFunc_OBJAxisXGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    if (!o) {
        *out = kNull;
        return;
    }
    RefreshFromChain(o);
    OBJ_HorizontalGet(o, out);
}

void AI_EvalFunc_OBJAxisZGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    if (!o) {
        *out = kNull;
        return;
    }
    RefreshFromChain(o);
    OBJ_BankingGet(o, out);
}

void AI_EvalFunc_OBJBankingSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* banking) {
    SetOrientation(o, [&]() { OBJ_SetBanking(o, banking); });
}

void AI_EvalFunc_OBJBankingSightSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* banking,
                                      const MATH_tdst_Vector* sight) {
    // The two vectors change places here: this function takes banking first, while
    // OBJ_SetOrientationFromBanking takes sight first.
    SetOrientation(o, [&]() { OBJ_SetOrientationFromBanking(o, sight, banking); });
}

// Does by hand what ChangeOrientation does, because the direction can only be computed after the
// refresh and may turn out to be null, in which case no orientation is set.
void AI_EvalFunc_OBJLookAtObject_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    if (!o || !other) return;
    const bool attached = Attached(o);
    if (attached) RefreshFromFather(o);
    MATH_tdst_Vector sight;
    // The direction runs from o to the other object: with o at (2, 0, 0) and the other at (5, 0,
    // 0) it is (3, 0, 0).
    MATH_SubVector(&sight, &World(other)->T, &World(o)->T);
    // Two objects at one place give no direction: the orientation stays.
    if (MATH_IsNullVector(&sight)) return;
    MATH_tdst_Vector saved{};
    if (const MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(o)) saved = local->T;
    // The world's Z axis serves as banking, so the object faces its target without a roll of its
    // own.
    OBJ_SetSightAndBanking(o, &sight, &MATH_gst_AxisZ);
    if (attached) LocalFromWorld(o, &saved);
    RefreshPose(o);
}

void AI_EvalFunc_OBJPosCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    if (!o || !other) return;
    const bool attached = Attached(o);
    if (attached) RefreshFromFather(other);
    OBJ_SetPosition(o, &World(other)->T);
    if (attached) LocalFromWorld(o, nullptr);
    RefreshPose(o);
}

void AI_EvalFunc_OBJMatrixCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    if (!o || !other) return;
    const bool attached = Attached(o);
    if (attached) RefreshFromFather(other);
    // Orientation and place both come from the other object, so the local matrix is derived in
    // full afterwards and no old translation is kept.
    OBJ_SetMatrix(o, World(other));
    if (attached) LocalFromWorld(o, nullptr);
    RefreshPose(o);
    DynamicsNotice(o);
}

void AI_EvalFunc_OBJRotateAxis_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* axis, float angle) {
    if (!o) return;
    // The axis may have any length, since it is normalised first; a null axis is passed on as
    // null.
    const MATH_tdst_Vector n = Normalised(*axis);
    MATH_tdst_Matrix r;
    MATH_MakeRotationMatrixAxisAngle(&r, &n, angle, nullptr, 1);
    ChangeOrientation(o, false, [&]() {
        // The rotation is the first operand, where ComposedBoneMatrix puts the matrix nearest to
        // the object. The turn therefore happens in the object's own space, and the reference
        // matrix gets the same turn.
        MATH_MulMatrixMatrix(World(o), &r, World(o));
        if (MATH_tdst_Matrix* ref = Reference(o)) MATH_MulMatrixMatrix(ref, &r, ref);
    });
}

float AI_EvalFunc_OBJSightAngleTo_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, float cos_min, float range,
                                    int32_t flat) {
    if (!o) return 0.0f;
    MATH_tdst_Vector d;
    MATH_SubVector(&d, point, &World(o)->T);
    if (flat) d.z = 0.0f;
    const float dist = MATH_fNormVector(&d);
    // A point exactly at the range still counts, while a cosine equal to cos_min does not pass the
    // last test.
    if (dist > range) return 0.0f;
    // A point at the object's own place has no direction: the test below fails.
    if (dist > 0.0f) MATH_ScaleEqualVector(&d, 1.0f / dist);
    MATH_tdst_Vector s;
    OBJ_SightGet(o, &s);
    // Dropping z shortens the sight, so it is normalised again: (0.6, 0, 0.8) becomes (1, 0, 0).
    // Without that, a sight that looks up or down would give too small a cosine. A vertical sight
    // becomes null and gives a cosine of 0.
    if (flat) {
        s.z = 0.0f;
        s = Normalised(s);
    }
    return MATH_fDotProduct(&s, &d) > cos_min ? dist : 0.0f;
}

void AI_EvalFunc_OBJInitialSightGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    *out = kNull;
    if (!o) return;
    if (Attached(o)) RefreshFromFather(o);
    OBJ_GetInitialSight(o, out);
}

// Callers compare with a squared limit, 25 for a distance of 5, which spares the square root. A
// missing object gives 0, the same answer as two objects at one place.
float AI_EvalFunc_OBJDistanceSquared_C(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    if (!a || !b) return 0.0f;
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &World(a)->T, &World(b)->T);
    return MATH_fSqrNormVector(&d);
}

// Leaves height out: objects at (0, 0, 0) and (3, 4, 9) give 25.
float AI_EvalFunc_OBJDistanceSquaredXY_C(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    if (!a || !b) return 0.0f;
    const float dx = World(a)->T.x - World(b)->T.x;
    const float dy = World(a)->T.y - World(b)->T.y;
    return dx * dx + dy * dy;
}

void AI_EvalFunc_OBJMove_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
    if (!o) return;
    MATH_tdst_Matrix* m = World(o);
    MATH_tdst_Vector own;
    // Expresses the place in the object's own axes, adds v there and turns the sum back, so v runs
    // along those axes. If the object's X axis points along the world's Y, a v of (2, 0, 0) moves
    // it by 2 along the world's Y.
    MATH_InvTransformVector(&own, m, &m->T);
    MATH_AddScaleVector(&own, &own, v, SpreadFactor());
    MATH_TransformVector33(&m->T, m, &own);
    DynamicsNotice(o);
}

void AI_EvalFunc_OBJSetMatrix_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
                                const MATH_tdst_Vector* x_axis, const MATH_tdst_Vector* sight,
                                const MATH_tdst_Vector* z_axis) {
    // Works the other way round from the setters above: the local matrix is written and the world
    // matrix follows from it. An object without a local matrix is left untouched.
    MATH_tdst_Matrix* local = o ? OBJ_GetLocalMatrix(o) : nullptr;
    if (!local) return;
    MATH_tdst_Vector back;
    // Row J holds the reverse of the sight, so the vector is negated before it is stored.
    MATH_NegVector(&back, sight);
    MATH_SetRowI(local, x_axis);
    MATH_SetRowJ(local, &back);
    MATH_SetRowK(local, z_axis);
    local->T = *position;
    // T is written directly into the matrix, so the translation bit of the type has to be set by
    // hand as well.
    local->ul_Type |= MATH_Ci_TypeTranslation;
    MATH_UpdateMatrixType(local);
    RefreshFromFather(o);
    if (MATH_tdst_Matrix* ref = Reference(o)) *ref = *local;
}

// ================================================================== table handlers
AI_Node* AI_EvalFunc_OBJTranslate(AI_Node* node) {
    // Arguments come off the stack in reverse, last one first and the target at the end. Each is
    // taken in its own statement before the target, because C++ does not fix the order in which
    // the arguments of one call are evaluated. The other handlers follow the same pattern.
    const MATH_tdst_Vector v = TakeVector();
    AI_EvalFunc_OBJTranslate_C(TakeTarget(), &v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJPosGet(AI_Node* node) {
    // Needs no starting value, since the body fills it for a null target too. A vector is thus
    // pushed in either case, and the script finds the result it expects on the stack.
    MATH_tdst_Vector v;
    AI_EvalFunc_OBJPosGet_C(TakeTarget(), &v);
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJPosSet(AI_Node* node) {
    const MATH_tdst_Vector p = TakeVector();
    AI_EvalFunc_OBJPosSet_C(TakeTarget(), &p);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRotateLocal(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    AI_EvalFunc_OBJRotateLocal_C(TakeTarget(), &v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRotateLocalX(AI_Node* node) {
    const float a = AI_TakeFloat();
    AI_EvalFunc_OBJRotateLocalX_C(TakeTarget(), a);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRotateLocalY(AI_Node* node) {
    const float a = AI_TakeFloat();
    AI_EvalFunc_OBJRotateLocalY_C(TakeTarget(), a);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRotateLocalZ(AI_Node* node) {
    const float a = AI_TakeFloat();
    AI_EvalFunc_OBJRotateLocalZ_C(TakeTarget(), a);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRotateWorld(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    AI_EvalFunc_OBJRotateWorld_C(TakeTarget(), &v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRotateWorldX(AI_Node* node) {
    const float a = AI_TakeFloat();
    AI_EvalFunc_OBJRotateWorldX_C(TakeTarget(), a);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRotateWorldY(AI_Node* node) {
    const float a = AI_TakeFloat();
    AI_EvalFunc_OBJRotateWorldY_C(TakeTarget(), a);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRotateWorldZ(AI_Node* node) {
    const float a = AI_TakeFloat();
    AI_EvalFunc_OBJRotateWorldZ_C(TakeTarget(), a);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJSightSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    AI_EvalFunc_OBJSightSet_C(TakeTarget(), &v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJSightGet(AI_Node* node) {
    MATH_tdst_Vector v;
    AI_EvalFunc_OBJSightGet_C(TakeTarget(), &v);
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJPosGetFast(AI_Node* node) {
    MATH_tdst_Vector v;
    AI_EvalFunc_OBJPosGetFast_C(TakeTarget(), &v);
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJSightBankingSet(AI_Node* node) {
    // Banking is taken first because the script gives it last.
    const MATH_tdst_Vector banking = TakeVector();
    const MATH_tdst_Vector sight = TakeVector();
    AI_EvalFunc_OBJSightBankingSet_C(TakeTarget(), &sight, &banking);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJAxisXGet(AI_Node* node) {
    MATH_tdst_Vector v;
    AI_EvalFunc_OBJAxisXGet_C(TakeTarget(), &v);
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJAxisZGet(AI_Node* node) {
    MATH_tdst_Vector v;
    AI_EvalFunc_OBJAxisZGet_C(TakeTarget(), &v);
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJBankingSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    AI_EvalFunc_OBJBankingSet_C(TakeTarget(), &v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJBankingSightSet(AI_Node* node) {
    // The script's order is reversed compared with OBJSightBankingSet: banking comes first there,
    // so sight is taken off first here.
    const MATH_tdst_Vector sight = TakeVector();
    const MATH_tdst_Vector banking = TakeVector();
    AI_EvalFunc_OBJBankingSightSet_C(TakeTarget(), &banking, &sight);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJScaleSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    // The target is taken inside the condition, so it leaves the stack even when it turns out to
    // be null.
    if (OBJ_tdst_GameObject* o = TakeTarget()) OBJ_SetScaleVector(o, &v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJScaleGet(AI_Node* node) {
    // A null target gives a scale of zero on each axis, not one.
    MATH_tdst_Vector v = kNull;
    if (OBJ_tdst_GameObject* o = TakeTarget()) MATH_GetScale(&v, World(o));
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJUniformScaleSet(AI_Node* node) {
    const float f = AI_TakeFloat();
    if (OBJ_tdst_GameObject* o = TakeTarget()) {
        const bool attached = Attached(o);
        // Same order as in OBJPosSet_C: refresh, change the world matrix, then derive the local
        // one, so that the new scale reaches it.
        if (attached) RefreshFromFather(o);
        OBJ_SetUniformScale(o, f);
        if (attached) LocalFromWorld(o, nullptr);
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJUniformScaleGet(AI_Node* node) {
    float f = 0.0f;
    if (OBJ_tdst_GameObject* o = TakeTarget()) {
        MATH_tdst_Vector v;
        MATH_GetScale(&v, World(o));
        // Reduces the three axes to the largest: a scale of (1, 2, 1.5) gives 2. For an unevenly
        // scaled object this is an upper bound, not an average.
        f = MATH_fMax3(v.x, v.y, v.z);
    }
    AI_PushFloat(f);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJLookAtObject(AI_Node* node) {
    OBJ_tdst_GameObject* other = TakeObject();
    AI_EvalFunc_OBJLookAtObject_C(TakeTarget(), other);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJPosCopy(AI_Node* node) {
    OBJ_tdst_GameObject* other = TakeObject();
    AI_EvalFunc_OBJPosCopy_C(TakeTarget(), other);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMatrixCopy(AI_Node* node) {
    OBJ_tdst_GameObject* other = TakeObject();
    AI_EvalFunc_OBJMatrixCopy_C(TakeTarget(), other);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJRotateAxis(AI_Node* node) {
    const float angle = AI_TakeFloat();
    const MATH_tdst_Vector axis = TakeVector();
    AI_EvalFunc_OBJRotateAxis_C(TakeTarget(), &axis, angle);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJSightAngleTo(AI_Node* node) {
    // The script gives target, point, cos_min, range and flat; the five are taken in the opposite
    // order, and a swap of the two floats would go unnoticed by the compiler.
    const int32_t flat = AI_TakeInt();
    const float range = AI_TakeFloat();
    const float cos_min = AI_TakeFloat();
    const MATH_tdst_Vector point = TakeVector();
    AI_PushFloat(AI_EvalFunc_OBJSightAngleTo_C(TakeTarget(), &point, cos_min, range, flat));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJInitialSightGet(AI_Node* node) {
    MATH_tdst_Vector v;
    AI_EvalFunc_OBJInitialSightGet_C(TakeTarget(), &v);
    PushVector(v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJDistanceSquared(AI_Node* node) {
    OBJ_tdst_GameObject* other = TakeObject();
    AI_PushFloat(AI_EvalFunc_OBJDistanceSquared_C(TakeTarget(), other));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJDistanceSquaredXY(AI_Node* node) {
    OBJ_tdst_GameObject* other = TakeObject();
    AI_PushFloat(AI_EvalFunc_OBJDistanceSquaredXY_C(TakeTarget(), other));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJInitialMatrixRestore(AI_Node* node) {
    if (OBJ_tdst_GameObject* o = TakeTarget()) OBJ_RestoreInitialMatrix(o);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJMove(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    AI_EvalFunc_OBJMove_C(TakeTarget(), &v);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJSetMatrix(AI_Node* node) {
    // Taken from last to first; the script's order is target, position, X axis, sight, Z axis.
    const MATH_tdst_Vector z = TakeVector();
    const MATH_tdst_Vector sight = TakeVector();
    const MATH_tdst_Vector x = TakeVector();
    const MATH_tdst_Vector position = TakeVector();
    AI_EvalFunc_OBJSetMatrix_C(TakeTarget(), &position, &x, &sight, &z);
    return node + 1;
}

namespace {

// The local matrix's row, pushed; the null vector without a link.
template <typename Read>
AI_Node* PushLocal(AI_Node* node, Read read) {
    // Nothing is refreshed before reading, and read is called only with a matrix that exists, so
    // the lambdas below need no null test.
    OBJ_tdst_GameObject* o = TakeTarget();
    const MATH_tdst_Matrix* local = o ? OBJ_GetLocalMatrix(o) : nullptr;
    PushVector(local ? read(*local) : kNull);
    return node + 1;
}

}  // namespace

AI_Node* AI_EvalFunc_OBJLocalPosGet(AI_Node* node) {
    return PushLocal(node, [](const MATH_tdst_Matrix& m) { return m.T; });
}

AI_Node* AI_EvalFunc_OBJLocalSightGet(AI_Node* node) {
    return PushLocal(node, [](const MATH_tdst_Matrix& m) {
        const MATH_tdst_Vector j = MATH_GetRowJ(&m);
        MATH_tdst_Vector s;
        MATH_NegVector(&s, &j);
        return s;
    });
}

AI_Node* AI_EvalFunc_OBJLocalAxisXGet(AI_Node* node) {
    // Normalising makes the result a pure direction; a null row stays null.
    return PushLocal(node, [](const MATH_tdst_Matrix& m) { return Normalised(MATH_GetRowI(&m)); });
}

AI_Node* AI_EvalFunc_OBJLocalAxisZGet(AI_Node* node) {
    return PushLocal(node, [](const MATH_tdst_Matrix& m) { return Normalised(MATH_GetRowK(&m)); });
}
