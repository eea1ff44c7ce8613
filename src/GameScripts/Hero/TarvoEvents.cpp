/*
 * Turns one event message into its effect on the hero: the id picks a case, which acts directly or
 * calls one of the helpers in the unnamed namespace. State is kept in the hero's script variables,
 * reached by offset through Int, Float, Vec and Ref, so one event can prepare another, as 244
 * stores the outfit that 243 may apply. Fixed objects such as the gauge or the effect visuals come
 * from g_refs, which the entry point refreshes before the switch. References are resolved to live
 * objects at the moment of use, and a step whose object is gone is skipped or falls back to the
 * hero's position.
 */
#include "GameScripts/Hero/TarvoEvents.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"

#include <cmath>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

using namespace tarvomove;

namespace {

// The order must match kRefs, because each name indexes both the key table and the loaded values.
// kRefCount stays last, as it sizes the two arrays.
enum : int {
    kRefInterface,
    kRefChargeSound,
    kRefGlobal,
    kRefPoleStep,
    kRefObjectStep,
    kRefWear,
    kRefSwordOn53,
    kRefEvent269,
    kRefSecondPart,
    kRefVisual265,
    kRefHero,
    kRefRayList,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_GameInterfaceManager},
    {AI_REF_SoundEvent, 0xF00300EDu},
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_GameObject, Tarvo_C_Obj_PoleFootstep},
    {AI_REF_GameObject, Tarvo_C_Obj_ObjectFootstep},
    {AI_REF_GameObject, Tarvo_C_Obj_WearVisual},
    {AI_REF_GameObject, Tarvo_C_Obj_SwordOnGround53},
    {AI_REF_GameObject, Tarvo_C_Obj_Event269Visual},
    {AI_REF_GameObject, Tarvo_C_Obj_SecondWeaponPart},
    {AI_REF_GameObject, Tarvo_C_Obj_EffectVisual},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},
};
// The value half starts zeroed and is filled by AI_ProcedureRefresh, so Obj gives nothing useful
// before that call has run.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = ~0u;

constexpr int32_t kGroundReport = 0x40, kWallReport = 0x80;
// The report queries' name for the last ray's hit.
constexpr int32_t kRayHit = 0xFFFF;
const MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

OBJ_tdst_GameObject* Obj(int ref) { return Loaded(g_refs.aul_Values[ref]); }
OBJ_tdst_GameObject* Live(uint32_t reference) { return AI_pst_LiveObject(reference); }
// Takes the offset of a reference variable, not the reference itself. When that object is not live
// the effect is placed at the hero's own position instead of being dropped.
MATH_tdst_Vector PointOf(int32_t offset, OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* o = Live(Ref(offset));
    return o ? Position(o) : Position(me);
}
// Callers pair the kind with a direction: 0 goes with kUp, 2 with kZero, 1 with the hero's sight,
// and 3 with his sight or, in move 1056, with Tarvo_mv_LandDir.
void Particles(int32_t kind, int32_t material, const MATH_tdst_Vector& at, const MATH_tdst_Vector& direction) {
    if (OBJ_tdst_GameObject* global = Obj(kRefGlobal))
        Global_fn_GenerateFootStepParticles(global, kind, material, &at, &direction);
}
void Entry(int ref, const MATH_tdst_Vector& at, const MATH_tdst_Vector& x, const MATH_tdst_Vector& y,
           const MATH_tdst_Vector& z) {
    if (OBJ_tdst_GameObject* o = Obj(ref)) AI_EvalFunc_OBJVisualEntryAdd_C(o, &at, &x, &y, &z, nullptr);
}
void ShowElements(int32_t kind) {
    if (OBJ_tdst_GameObject* gauge = Obj(kRefInterface)) GameInterfaceManager_fn_ShowElements(gauge, kind);
}
// The first word of the message (its first value) taken as a float.
float FirstValue(const AI_Message& m) { return float(AI_i_MessageWord1(m)); }

// The weapon slot of a zone event: parameters 1 and 2 are the feet (slot
// 2), 3 is slot 1, another parameter is the slot itself. A slot outside
// -1..2 names no weapon: the event changes nothing.
bool ZoneSlot(int32_t parameter, int32_t* slot) {
    *slot = parameter == 1 || parameter == 2 ? 2 : parameter == 3 ? 1 : parameter;
    // The slot is written before it is checked, so it may be used only when this returns true.
    // Parameter 2 gives slot 2, 3 gives slot 1 and -1 stays -1, while 4 stays 4 and is refused.
    return *slot >= -1 && *slot <= 2;
}

// The footsteps (218 left, 219 right): *handled when a state branch ran.
bool Footstep(OBJ_tdst_GameObject* me, bool left) {
    MATH_tdst_Vector p = PointOf(left ? Tarvo_mo_LeftFootBone : Tarvo_mo_RightFootBone, me);
    const int32_t state = Int(Tarvo_mi_BehaviourState);
    // A material of -1 means there is none to show. The step still counts as handled then, because
    // the state's branch ran.
    if (state == 7) {
        const int32_t material = Int(Tarvo_mi_GroundMaterial);
        if (material != -1) Particles(3, material, p, Sight(me));
        return true;
    }
    // Only grip 2 has a pole step of its own. In state 9 with another grip the step falls through
    // to the ordinary ground test at the end.
    if (state == 9 && Int(Tarvo_mi_PoleGrip) == 2) {
        Entry(kRefPoleStep, p, V(1, 0, 0), V(0, 1, 0), V(0, 0, 1));
        return true;
    }
    if (state == 8) {
        const int32_t material = Int(Tarvo_mi_ProbedMaterial);
        if (material != -1) {
            Particles(0, material, p, kUp);
            // The second puff is set a quarter of a unit behind the foot, against his sight.
            p = Sub(p, Scale(Sight(me), 0.25f));
            Particles(2, material, p, kZero);
        }
        return true;
    }
    if (state == 15) {
        if (AI_EvalFunc_COLReportTest_C(me, kGroundReport)) {
            const int32_t m = AI_EvalFunc_COLReportElementByteGet_C(me, kGroundReport);
            if (m != -1) {
                Particles(0, m, p, kUp);
                const MATH_tdst_Vector side = Scale(AxisX(me), 0.15f);
                // A coin toss puts the second puff 0.15 to one side of the foot or the other, so
                // repeated steps do not line up.
                p = AI_EvalFunc_MATHRandInt_C(0, 1) == 0 ? Add(p, side) : Sub(p, side);
                Particles(2, m, p, kZero);
            }
        }
        return true;
    }
    if (state == 5) {
        if (AI_EvalFunc_COLReportTest_C(me, kWallReport)) {
            const int32_t m = AI_EvalFunc_COLReportElementByteGet_C(me, kWallReport);
            // The particles normally follow his sight; in move 1056 the stored landing direction
            // is used in its place.
            if (m != -1) Particles(3, m, p, Int(Tarvo_mi_MoveId) == 1056 ? Vec(Tarvo_mv_LandDir) : Sight(me));
        }
        return true;
    }
    // Ordinary ground step. It may add particles and marks but returns false, so the caller's
    // handled value stays 0, unlike in the state branches above.
    if (AI_EvalFunc_COLReportTest_C(me, kGroundReport)) {
        const int32_t m = AI_EvalFunc_COLReportElementByteGet_C(me, kGroundReport);
        if (m != -1) Particles(0, m, p, kUp);
        OBJ_tdst_GameObject* other = AI_EvalFunc_COLReportOtherObjectGet_C(me, kGroundReport);
        if (other && AI_EvalFunc_OBJExtFlagsTest_C(other, 4))
            Entry(kRefObjectStep, Sub(p, V(0, 0, 0.5f)), kZero, kZero, kZero);
        // For ten seconds after WetFeetTime, steps made off ground 53 are noted: bit 1 for the
        // left foot, bit 2 for the right. The bits are added with OR, so a left step then a right
        // step leave 3 until something clears them.
        if (!Int(Tarvo_mb_OnGround53) && Now() - Float(Tarvo_mf_WetFeetTime) < 10.0f)
            Int(Tarvo_mi_FootMarks) |= left ? 1 : 2;
    }
    return false;
}

// Raises the capacity a little, then fills charges and units to their maximum. It works only for
// interaction kind 2; for another kind even the held object is left as it is.
void RefillCharges(OBJ_tdst_GameObject* me) {
    if (Int(Tarvo_mi_InteractionKind) != 2) return;
    int32_t& max_charges = Int(Tarvo_mi_MaxTimeCharges);
    if (max_charges < 10) {
        int32_t& fill = Int(Tarvo_mi_TimeChargeFill);
        ++fill;
        // Eight refills make one more charge. With a maximum of 4 and a fill of 7, this refill
        // brings the fill to 8, which resets it to 0 and raises the maximum to 5. At a maximum of
        // 10 the fill no longer counts.
        if (fill >= 8) {
            fill = 0;
            ++max_charges;
            ShowElements(2);
        } else {
            ShowElements(1);
        }
    }
    Int(Tarvo_mi_TimeCharges) = max_charges;
    Int(Tarvo_mi_TimeUnits) = Int(Tarvo_mi_MaxTimeUnits);
    AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kRefChargeSound]);
    // The held object gets event 215 before the reference is cleared, since afterwards there would
    // be no way to reach it from here.
    if (OBJ_tdst_GameObject* held = Live(Ref(Tarvo_mo_HeldObject))) AI_EvalFunc_MSGSendId_C(held, 2, 215);
    Ref(Tarvo_mo_HeldObject) = 0;
}

void WalkTo(OBJ_tdst_GameObject* me, const AI_Message& m) {
    // HeldObject is about to be reused for the walk's target. Whatever state 25 still holds has to
    // be released first, by the call that fits the move, or its reference would be overwritten.
    if (Int(Tarvo_mi_BehaviourState) == 25) {
        const int32_t move = Int(Tarvo_mi_MoveId);
        if (move == 2501 || move == 2502) Tarvo_fn_ReleaseHeldObject(me);
        if (move == 2503) Tarvo_fn_ReleaseRotatingLever(me);
    }
    Int(Tarvo_mb_WalkToObject) = 1;
    Int(Tarvo_mb_WalkToDone) = 0;
    Int(Tarvo_mi_WalkToFlags) = m.i_Param;
    // Bit 4 of the flags asks for a return to plain movement before the walk starts. The direction
    // and target are written after it, so the transition cannot overwrite them.
    if (m.i_Param & 4) Tarvo_fn_TransitionToMovement(me, 0, -2, 0, 0);
    OBJ_tdst_GameObject* target = Live(m.pst_Object2.address());
    Ref(Tarvo_mo_HeldObject) = target ? plat::ToEngineAddress(target) : 0u;
    // The height difference is dropped, so the direction lies flat even when the target stands
    // higher or lower. Without a live target both the reference and the direction are zero, yet
    // the walk flags stay set.
    Vec(Tarvo_mv_DesiredDir) = target ? Normalised(Horizontal(Sub(Position(target), Position(me)))) : kZero;
    Vec(Tarvo_mv_WalkToSight) = m.st_Vector2;
    // The pad stays off once this returns; event 234 with its parameter is the way in this switch
    // to set it again.
    Tarvo_fn_SetPadInputEnabled(me, 0);
}

// Lowers the wear slots that belong to the parameter and shows the wear visual at the matching
// weapon point. Parameter 0, for example, lowers slots 2 and 4 by the same amount and marks the
// second weapon's point.
void Wear(OBJ_tdst_GameObject* me, int32_t parameter, float amount) {
    struct Row {
        // Up to two wear slots; -1 marks an unused place and is skipped by the loop.
        int32_t slots[2];
        int32_t point;
    };
    static const Row kRows[4] = {
        {{2, 4}, Tarvo_mo_SecondWeaponPoint},
        {{0, 3}, Tarvo_mo_SwordPoint},
        {{5, -1}, Tarvo_mo_SwordPoint},
        {{1, -1}, Tarvo_mo_SecondWeaponPoint},
    };
    // A parameter outside 0..3 lowers nothing, but the visual is still shown, at the sword point.
    int32_t point = Tarvo_mo_SwordPoint;
    if (parameter >= 0 && parameter < 4) {
        for (int32_t slot : kRows[parameter].slots)
            if (slot >= 0) Tarvo_fn_LowerWearValue(me, slot, amount);
        point = kRows[parameter].point;
    }
    Entry(kRefWear, PointOf(point, me), V(1, 0, 0), V(0, 0, 1), V(0, 1, 0));
}

void Sheathe(OBJ_tdst_GameObject* me) {
    Tarvo_fn_EndState23(me, 1);
    // The state is read only after Tarvo_fn_EndState23, so the branches below act on whatever
    // state that call leaves behind.
    const int32_t state = Int(Tarvo_mi_BehaviourState);
    if (state == 3) {
        AI_EvalFunc_ACTSecondaryActionSet_C(me, 437);
        Int(Tarvo_mb_WeaponDrawn) = 0;
        Float(Tarvo_mf_WeaponToggleTime) = Now();
        // Sets the idle start a whole IdleDelay in the past, so the delay counts as already
        // served. At time 100 with a delay of 8 the start becomes 92.
        Float(Tarvo_mf_IdleStartTime) = Now() - Float(Tarvo_mf_IdleDelay);
        Int(Tarvo_mb_IdleFlag) = 0;
        Int(Tarvo_mi_MoveMode) = Int(Tarvo_mb_OnGround53) ? 2 : 0;
        const int32_t cls = Int(Tarvo_mi_MoveClass), mode = Int(Tarvo_mi_MoveMode);
        // The class indexes the action table and can hold other values, so it is checked against
        // 0..2 first. The mode was set just above to 0 or 2 and needs no check.
        if (cls >= 0 && cls < 3) AI_EvalFunc_ACTActionSet_C(me, Elem2<int32_t>(Tarvo_mai_MoveActions_Data, 3, cls, mode));
    } else if (state == 10) {
        // The target and the strike object are dropped before the transition, so that he does not
        // enter movement still tied to them.
        Ref(Tarvo_mo_TargetActor) = 0;
        Ref(Tarvo_mo_StrikeObject) = 0;
        Int(Tarvo_mi_MoveClass) = 0;
        Tarvo_fn_TransitionToMovement(me, 0, 23, 10, 16);
    }
    Int(Tarvo_mi_IdleStage) = 0;
    Int(Tarvo_mi_IdleLoopCount) = 0;
}

// Finds what the sword's tip touches by casting a ray half a unit straight down, from a point half
// a unit along the sword's own Z axis. It stops early without a live sword, a loaded ray list or a
// current world.
void SwordTip(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* sword = Live(Ref(Tarvo_mo_Sword));
    OBJ_tdst_GameObject* list = Obj(kRefRayList);
    if (!sword || !list || !WOR_gpst_CurrentWorld) return;
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(sword, &z);
    const MATH_tdst_Vector start = Add(Position(sword), Scale(z, 0.5f));
    const MATH_tdst_Vector ray{0.0f, 0.0f, -0.5f};
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCastList_C(list, &start, &ray, -1, 0, 0, 1,
                                                            AI_EvalFunc_COLZDEFlagsGet_C(me), Obj(kRefHero));
    if (!hit) return;
    // The cast leaves its details in the world's ray result, so they have to be read here before
    // another ray is cast.
    const COL_tdst_RayResult& r = WOR_gpst_CurrentWorld->st_RayResult;
    const COL_tdst_GameMaterial* material = r.pst_HitMaterial;
    // Material 53 gets its own visual, lifted a quarter unit above the hit point. Other materials
    // give kind 1 particles, and a hit that has no material shows nothing.
    if (material && material->uw_Id == 53) {
        Entry(kRefSwordOn53, Add(r.st_HitPoint, V(0, 0, 0.25f)), kZero, kZero, kZero);
    } else if (material) {
        Particles(1, AI_EvalFunc_COLReportElementByteGet_C(me, kRayHit), r.st_HitPoint, Sight(me));
    }
}

}  // namespace

void Tarvo_ProcessEventMessages(OBJ_tdst_GameObject* hero, int32_t* handled, const AI_Message* message) {
    AI_ProcedureContext context(hero);
    // Set before the guard, so the caller reads 0 even when the message is refused for a missing
    // hero, message or variable block.
    if (handled) *handled = 0;
    if (!hero || !message || !AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Tarvo_C_VarBufferSize)) return;
    AI_ProcedureRefresh(g_refs, g_stamp);
    OBJ_tdst_GameObject* me = hero;
    const AI_Message& m = *message;
    if (m.i_Type != 2) AI_DiagError("Tarvo->ProcessEventMessages : Message ID is not Event type.");
    const int32_t p = m.i_Param;
    int32_t slot = 0;
    switch (m.i_Id) {
        case 202: Tarvo_fn_ReleaseHeldObject(me); break;
        case 213:
            // Move 1140 keeps the zones from being switched on. A foot's zone is first snapped to
            // that foot, and the hit list is emptied before activation so that the new strike does
            // not start with old hits in it.
            if (Int(Tarvo_mi_MoveId) == 1140 || !ZoneSlot(p, &slot)) break;
            if (p == 1 || p == 2) Tarvo_fn_SnapFootZDE(me, p);
            Tarvo_fn_ClearHitList(me);
            Tarvo_fn_SetWeaponActivation(me, slot, 1);
            break;
        case 214:
            if (!ZoneSlot(p, &slot)) break;
            // A strike that ends with no hits breaks the streak. The count is read before the hit
            // list is cleared, so the test sees the strike that is just ending.
            if (Int(Tarvo_mi_HitCount) == 0) Int(Tarvo_mi_HitStreak) = 0;
            Tarvo_fn_ClearHitList(me);
            Tarvo_fn_SetWeaponActivation(me, slot, 0);
            break;
        case 215:
            if (OBJ_tdst_GameObject* held = Live(Ref(Tarvo_mo_HeldObject))) {
                if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, 4)) {
                    // The object becomes a child of the bone before its matrix is set. If the bone
                    // is not found, neither step runs and the object keeps its place.
                    AI_EvalFunc_OBJFatherSet_C(held, bone);
                    const MATH_tdst_Vector at{0.0409f, 0.0377f, 0.27f};
                    // The setter stores the second axis negated: a half turn
                    // about X, the object upside down in the hand.
                    const MATH_tdst_Vector x{1, 0, 0}, sight{0, 1, 0}, z{0, 0, -1};
                    AI_EvalFunc_OBJSetMatrix_C(held, &at, &x, &sight, &z);
                }
            }
            break;
        case 216:
            if (OBJ_tdst_GameObject* held = Live(Ref(Tarvo_mo_HeldObject))) {
                AI_EvalFunc_OBJFatherDetach_C(held);
                if (AI_EvalFunc_OBJDestroy_C(held) != AI_C_CodeCompiledEnd) return;
            }
            Ref(Tarvo_mo_HeldObject) = 0;
            break;
        case 217: RefillCharges(me); break;
        case 218:
        case 219:
            if (Footstep(me, m.i_Id == 218) && handled) *handled = 1;
            break;
        case 224:
        case 225:
            // The parameter is the slot itself here, without the foot mapping of ZoneSlot, so 1
            // means slot 1 and 3 is ignored.
            if (p >= -1 && p <= 2) Tarvo_fn_SetWeaponTrailActivation(me, p, m.i_Id == 224 ? 1 : 0);
            break;
        case 226: Tarvo_fn_ClearHitList(me); break;
        case 229: Tarvo_fn_SnapSword(me, p, 0); break;
        case 230: Tarvo_fn_SnapSword(me, p, 1); break;
        case 232: Tarvo_fn_StartModeBlend(me, p, FirstValue(m), 0.0f); break;
        case 233: Tarvo_fn_SetHandReachMode(me, p, FirstValue(m)); break;
        case 234: Tarvo_fn_SetPadInputEnabled(me, p); break;
        case 235:
            Tarvo_SetupZde(me, p);
            // Runs after the setup so that it has the last word: during action 42 zone 19 is on,
            // whichever setup was chosen.
            if (AI_EvalFunc_ACTCurrentActionGet_C(me) == 42) AI_EvalFunc_COLZDEActiveSet_C(me, 1 << 19, 0);
            break;
        case 236: Int(Tarvo_mi_Event236Value) = p; break;
        case 237: Float(Tarvo_mf_Event237Time) = Now(); break;
        case 238:
            // The time is stamped only if the stick was already pushed beyond a quarter, while the
            // stick quarters are reset in either case.
            if (Float(Tarvo_mf_PrevStickMagnitude) > 0.25f) Float(Tarvo_mf_MoveEventTime) = Now();
            Int(Tarvo_mi_StickQuarterEntered) = 0;
            Int(Tarvo_mi_StickQuarter) = 0;
            Int(Tarvo_mi_Stick2QuarterEntered) = 0;
            break;
        case 241:
            WalkTo(me, m);
            if (handled) *handled = 1;
            break;
        case 242: {
            // Both sides are resolved to their main actor, so a message from a part of the strike
            // object can still match it. A sender that resolves to zero is refused first, as it
            // would otherwise equal an empty strike object.
            const uint32_t sender = AI_MainActorResolve(m.pst_Sender.address());
            if (sender && sender == AI_MainActorResolve(Ref(Tarvo_mo_StrikeObject))) Ref(Tarvo_mo_StrikeObject) = 0;
            break;
        }
        case 243: {
            // An outfit named in the message wins over the one stored by event 244. The stored one
            // is not cleared here, so a later 243 without an object can apply it again.
            OBJ_tdst_GameObject* source = Live(m.pst_Object2.address());
            if (!source) source = Live(Ref(Tarvo_mo_PendingOutfit));
            if (source) Tarvo_fn_ApplyEquipmentState(me, source, 0);
            break;
        }
        case 244: {
            OBJ_tdst_GameObject* outfit = Live(m.pst_Object2.address());
            Ref(Tarvo_mo_PendingOutfit) = outfit ? plat::ToEngineAddress(outfit) : 0u;
            break;
        }
        case 245: Wear(me, p, FirstValue(m)); break;
        case 246:
            if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, 22)) AI_EvalFunc_OBJVisualShare_C(bone, nullptr);
            break;
        case 247:
            if (p == 0 || p == 1) {
                const MATH_tdst_Vector offset{0.0f, p == 1 ? 0.3f : 0.0f, 0.0f};
                Tarvo_fn_StoreZoneCentres(me, &offset, 0.2f);
            }
            break;
        case 249: {
            int32_t& life_max = Int(Tarvo_mi_LifeMax);
            // Raises the maximum by 15 up to 250 and fills life to it: 200 becomes 215, and 240
            // becomes 250 rather than 255. Life is written before the gauge is shown.
            life_max = life_max + 15 > 250 ? 250 : life_max + 15;
            Int(Tarvo_mi_Life) = life_max;
            ShowElements(0);
            break;
        }
        case 254: {
            Int(Tarvo_mb_SwordDrawAllowed) = p;
            for (OBJ_tdst_GameObject* o : {Live(Ref(Tarvo_mo_SecondWeapon)), Obj(kRefSecondPart)})
                if (o) AI_EvalFunc_OBJStatusFlag200000Set_C(o, p == 0 ? 1 : 0);
            break;
        }
        case 255: Int(Tarvo_mi_FootEffectMode) = 2; break;
        case 256: Int(Tarvo_mi_FootEffectMode) = 0; break;
        case 257:
            // The ordinary ground step again, but placed at the hero's position instead of at a
            // foot, and without foot marks.
            if (AI_EvalFunc_COLReportTest_C(me, kGroundReport)) {
                const MATH_tdst_Vector at = Position(me);
                const int32_t material = AI_EvalFunc_COLReportElementByteGet_C(me, kGroundReport);
                if (material != -1) Particles(0, material, at, kUp);
                OBJ_tdst_GameObject* other = AI_EvalFunc_COLReportOtherObjectGet_C(me, kGroundReport);
                if (other && AI_EvalFunc_OBJExtFlagsTest_C(other, 4))
                    Entry(kRefObjectStep, Sub(at, V(0, 0, 0.5f)), kZero, kZero, kZero);
            }
            break;
        case 258:
        case 259:
            if (Int(Tarvo_mi_BehaviourState) == 7 && Int(Tarvo_mi_ProbedMaterial) != -1) {
                const MATH_tdst_Vector at = PointOf(m.i_Id == 258 ? Tarvo_mo_SecondWeaponPoint : Tarvo_mo_SwordPoint, me);
                Particles(0, Int(Tarvo_mi_ProbedMaterial), at, kUp);
                Particles(2, Int(Tarvo_mi_ProbedMaterial), at, kZero);
            }
            break;
        case 262: {
            const MATH_tdst_Vector at = Position(me);
            const MATH_tdst_Vector sight = Sight(me);
            Tarvo_fn_ProbeWallMaterial(me, &at, &sight, 1);
            // Read after the probe, so that a material the probe stores is the one shown. The
            // particles start one sight vector ahead of him, towards the wall.
            const int32_t material = Int(Tarvo_mi_GroundMaterial);
            if (material != -1) Particles(3, material, Add(at, sight), sight);
            break;
        }
        case 263: Sheathe(me); break;
        case 264: Tarvo_fn_PlaceWeaponEffects(me); break;
        case 265:
            if (OBJ_tdst_GameObject* visual = Obj(kRefVisual265)) {
                if (p == 1) {
                    AI_EvalFunc_OBJVisualFlagsSet_C(visual, 0x40000, 0);
                } else {
                    AI_EvalFunc_OBJVisualFlagsSet_C(visual, 0, 0x40000);
                    // Parameter 23 gets a height just above the hero's position. With him at
                    // height 2.0 it is 2.3 on ground 53 and 2.65 elsewhere.
                    AI_EvalFunc_OBJVisualParamSet_C(visual, 23,
                                                    Position(me).z + (Int(Tarvo_mb_OnGround53) ? 0.3f : 0.65f));
                }
            }
            break;
        case 266: Int(Tarvo_mb_Event266) = 1; break;
        case 267:
            if (p != 0) {
                AI_EvalFunc_DYNFlagsSet_C(me, 0x40000, 0);
            } else {
                AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000);
            }
            break;
        case 268: SwordTip(me); break;
        case 269:
            if (OBJ_tdst_GameObject* visual = Obj(kRefEvent269)) {
                const MATH_tdst_Vector at = PointOf(p == 0 ? Tarvo_mo_EffectPointA : Tarvo_mo_EffectPointB, me);
                // The visual's two parameters are set before the entry is added, so the new entry
                // starts with this height and size value in place.
                AI_EvalFunc_OBJVisualParamSet_C(visual, 23, Position(me).z + 0.3f);
                AI_EvalFunc_OBJVisualParamSet_C(visual, 1, 0.15f);
                AI_EvalFunc_OBJVisualEntryAdd_C(visual, &at, &kZero, &kZero, &kZero, nullptr);
            }
            break;
        case 270: Tarvo_fn_LandingSplash(me, 4.0f); break;
        case 700: Int(Tarvo_mb_Event700) = 1; break;
        default: break;
    }
}
