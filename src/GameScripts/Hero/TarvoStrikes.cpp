/*
 * Turns the swing of the active weapon slots into wall rebounds and attack messages. The entry
 * procedure at the end refreshes the reference cache, then takes slots 0 to 2 in order, the wall
 * test first and the strike second; a true answer from either means the swing was stopped and ends
 * the procedure for that frame. The hit list in his variables links the two steps: an object
 * struck earlier in the swing is not struck again, and once one is listed the wall test is off.
 * Both kinds of stop clear the list and the hit streak.
 */
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoStrikes.h"

#include <cmath>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoProcedureSupport.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/LevelContent/IO_Destructible.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using namespace tarvomove;

namespace {

enum : int {
    kRefRayList,
    kRefHero,
    kRefDestructible,
    kRefEnemyOld,
    kRefGlobal,
    kRefRumble,
    kRefInterface,
    kRefTemplate,
    kRefDirector,
    kRefSoundRebound,
    kRefSoundBlocked,
    kRefSoundHit,
    kRefSoundDrain,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_Model, Tarvo_C_Obj_EnemyModelB},
    {AI_REF_Model, Tarvo_C_Obj_EnemyBrainModelOld},
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager},
    {AI_REF_GameObject, Tarvo_C_Obj_GameInterfaceManager},
    {AI_REF_GameObject, Tarvo_C_Obj_EffectTemplate},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_SoundEvent, 0xF006007Fu},
    {AI_REF_SoundEvent, 0xF0030024u},
    {AI_REF_SoundEvent, 0xF0030040u},
    {AI_REF_SoundEvent, 0xF0030005u},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

constexpr int32_t kHitListSize = 10;
// The report queries' name for the last ray's hit.
constexpr int32_t kRayHit = 0xFFFF;
// The blade rays of the wall test: start along the zone object's Z axis and
// length per slot; the reach of the collecting segment per slot.
constexpr float kBladeStart = -0.7f;
// Each ray starts 0.7 behind the zone object's origin, so these lengths put the far ends at +0.7,
// +0.5 and -0.2 along its axis for slots 0, 1 and 2.
constexpr float kBladeLength[3] = {1.4f, 1.2f, 0.5f};
constexpr float kReach[3] = {0.8f, 0.5f, 0.3f};
// Where the sparks of a defended strike fly from, along the weapon's Z axis.
constexpr float kSparkOffset[3] = {0.7f, 0.5f, 0.3f};
// Slot 0 damage by sword index, then attack side: sword 1 on side 3 gives 45. BuildMessage checks
// both indexes before reading, and one outside 0 to 3 gives 0 damage.
constexpr int32_t kDamage[4][4] = {{20, 25, 25, 30}, {30, 38, 38, 45}, {40, 50, 50, 60}, {1000, 1000, 1000, 1000}};
constexpr int32_t kRecoil[3] = {593, 594, 595};

OBJ_tdst_GameObject* Ref(int i) { return Loaded(g_refs.aul_Values[i]); }
void Sound(OBJ_tdst_GameObject* me, int i) { AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[i]); }
void Rumble(int32_t channel, float motors) {
    if (OBJ_tdst_GameObject* rumble = Ref(kRefRumble)) PadRumbleManager_fn_AddPulse(rumble, channel, 0.1f, motors, motors);
}
bool IsDestructible(OBJ_tdst_GameObject* o) { return tarvo::ModelIs(o, g_refs.aul_Values[kRefDestructible]); }
int32_t WeaponLevelNeeded(OBJ_tdst_GameObject* o) {
    int32_t level = 0;
    IO_Destructible_fn_iGetMinWeapon(o, &level);
    return level;
}
MATH_tdst_Vector AxisZ(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(o, &z);
    return z;
}
OBJ_tdst_GameObject* ZoneObject(int32_t slot) {
    return AI_pst_LiveObject(Elem<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, slot));
}

// Step 1: the blade against walls. True when it rebounded (the procedure
// ends).
bool WallTest(OBJ_tdst_GameObject* me, int32_t slot, OBJ_tdst_GameObject* zone) {
    if (Int(Tarvo_mi_HitCount) != 0 || Int(Tarvo_mi_BehaviourState) != 10) return false;
    if (OBJ_tdst_GameObject* target = AI_pst_KeptObject(&Var<uint32_t>(Tarvo_mo_TargetActor))) {
        const MATH_tdst_Vector d = Sub(Position(target), Position(me));
        // Compares squared lengths, so 16 stands for a distance of 4: with his target that close
        // the wall test is given up and the swing goes on to Strike.
        if (Dot(d, d) <= 16.0f) return false;
    }
    const MATH_tdst_Vector z = AxisZ(zone);
    MATH_tdst_Vector start = Add(Position(zone), Scale(z, kBladeStart));
    MATH_tdst_Vector ray = Scale(z, kBladeLength[slot]);
    // Casts the same segment from its other end when it runs against his sight, so the ray travels
    // the way he faces and meets the near side of a wall first.
    if (Dot(ray, Sight(me)) < 0.0f) {
        start = Add(start, ray);
        ray = Scale(ray, -1.0f);
    }
    OBJ_tdst_GameObject* list = Ref(kRefRayList);
    if (!list) return false;
    // His own collision flags are replaced by the ray's word for the cast alone. They go back
    // before the result is tested, so neither a hit nor a miss leaves him with the temporary word.
    const int32_t flags = AI_EvalFunc_COLZDEFlagsGet_C(me);
    const int32_t cast = slot == 1 ? 160 : 672;
    AI_EvalFunc_COLZDEFlagsWordSet_C(me, cast);
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCastList_C(list, &start, &ray, -1, 0, 0, 1, cast, me);
    AI_EvalFunc_COLZDEFlagsWordSet_C(me, flags);
    if (!hit) return false;
    // A destructible this sword can break is no wall for slot 0 and is left to Strike. With sword
    // index 1, one that needs 1 is let through, while one that needs 2 goes on to the surface
    // test.
    if (slot == 0 && IsDestructible(hit) && Int(Tarvo_mi_WeaponIndex) >= WeaponLevelNeeded(hit)) return false;

    MATH_tdst_Vector normal{}, point{};
    AI_EvalFunc_COLRayHitNormalGet_C(me, &normal);
    AI_EvalFunc_COLRayHitPointGet_C(me, &point);
    // The normal against its own horizontal part exceeds 0.707107 when the surface is within 45
    // degrees of upright: (0.8, 0, 0.6) gives 0.8 and rebounds. A floor's (0, 0, 1) has no
    // horizontal part, so the X axis stands in and gives 0. Such a flat surface rebounds only
    // where the hit point is more than 0.5 above or below his position.
    MATH_tdst_Vector n = Normalised(Horizontal(normal));
    if (IsNull(n)) n = V(1.0f, 0.0f, 0.0f);
    if (!(Dot(normal, n) > 0.707107f) && !(std::fabs(Position(me).z - point.z) > 0.5f)) return false;

    // The rebound.
    Tarvo_fn_ClearHitList(me);
    Tarvo_fn_SetWeaponTrailActivation(me, -1, 0);
    Tarvo_fn_SetWeaponActivation(me, slot, 0);
    AI_EvalFunc_ACTActionSet_C(me, kRecoil[slot]);
    Rumble(1, 180.0f);
    Int(Tarvo_mi_HitStreak) = 0;
    if (slot != 0) Int(Tarvo_mi_ComboIndex) = -1;
    Int(Tarvo_mi_MoveId) = 1139;
    Sound(me, kRefSoundRebound);
    // The particles come from the hit material's byte, as every other
    // surface's do; its flag word is the ray's filter, not a particle index.
    const WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    OBJ_tdst_GameObject* global = Ref(kRefGlobal);
    if (w && w->st_RayResult.pst_HitMaterial && global) {
        const MATH_tdst_Vector back = Scale(normal, -1.0f);
        Global_fn_GenerateFootStepParticles(global, 1, AI_EvalFunc_COLReportElementByteGet_C(me, kRayHit), &point,
                                            &back);
    }
    return true;
}

// The attack message of a slot, built once for its list.
AI_Message BuildMessage(OBJ_tdst_GameObject* me, int32_t slot) {
    const int32_t value = AI_EvalFunc_ACTNextItemFlagsTest_C(me, 0xFFFF);
    const int32_t units = Int(Tarvo_mi_TimeUnits);
    const int32_t sword = Int(Tarvo_mi_WeaponIndex);
    const int32_t action = Int(Tarvo_mi_CurrentAction);
    // This value goes into the block type field, since the strength field carries the hit kind: 1
    // for sword index 2 or more, 2 for a secondary weapon with at least two time units, otherwise
    // 0.
    int32_t strength = 0;
    if (slot == 0) strength = sword >= 2 ? 1 : 0;
    if (slot == 1) strength = units > 1 ? 2 : 0;
    // The hit kind and direction come from the next item of the swing; a
    // charged secondary weapon strikes in category 6 (a time-slowing hit).
    AI_tdst_AttackId id;
    id.i_Category = slot == 1 && units > 1 ? 6 : 4;
    id.i_SubKind = 1;
    id.i_Strength = value & 7;
    id.i_Direction = (value >> 5) & 7;
    id.i_BlockType = strength;
    const int32_t word = AI_i_PackAttackId(id);

    // The action sits in the low bits and the weapon above them in steps of 16: action 524 with
    // sword index 2 gives 2 + 32 = 34. With any other action than these two, slot 1 gives 64 and
    // slot 2 gives 80.
    int32_t parameter = action == 523 ? 1 : action == 524 ? 2 : 0;
    parameter += slot == 0 ? sword * 16 : slot == 1 ? 64 : 80;

    float damage = 0.0f;
    if (slot == 0) {
        const int32_t side = Int(Tarvo_mi_AttackSide);
        damage = side >= 0 && side < 4 && sword >= 0 && sword < 4 ? float(kDamage[sword][side]) : 0.0f;
    } else if (slot == 2) {
        damage = 20.0f;
    }
    AI_Message m{};
    m.pst_Sender = me;
    m.pst_Object2 = nullptr;
    m.st_Vector1 = Position(me);
    m.st_Vector2 = Sight(me);
    AI_SetAttackDamage(m, damage);
    AI_SetMessageWord2(m, 0);
    m.i_Id = word;
    m.i_Param = parameter;
    m.i_Type = AI_C_MsgTypeAttack;
    return m;
}

bool AcceptsInteraction6(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* o) {
    OBJ_tdst_GameObject* director = Ref(kRefDirector);
    int32_t accepts = 0;
    if (director) ActorDirector_fn_iActorInteraction(director, &accepts, me, o, 6);
    return accepts != 0;
}

// A defended strike: sparks, and unless the answer is 3 the hero is thrown
// back (the procedure ends then).
bool Defended(OBJ_tdst_GameObject* me, int32_t slot, int32_t answer) {
    OBJ_tdst_GameObject* weapon = nullptr;
    if (slot == 0) weapon = AI_pst_LiveObject(Var<uint32_t>(Tarvo_mo_Sword));
    if (slot == 1) weapon = AI_pst_LiveObject(Var<uint32_t>(Tarvo_mo_SecondWeapon));
    if (slot == 2) weapon = ZoneObject(2);
    Sound(me, slot == 2 ? kRefSoundHit : kRefSoundBlocked);
    if (OBJ_tdst_GameObject* global = Ref(kRefGlobal); global && weapon) {
        const MATH_tdst_Vector at = Add(Position(weapon), Scale(AxisZ(weapon), kSparkOffset[slot]));
        const MATH_tdst_Vector back = Scale(Sight(weapon), -1.0f);
        Global_fn_GenerateFootStepParticles(global, 1, 64, &at, &back);
    }
    // Answer 3 leaves before any of his state changes, so the swing goes on and Strike treats the
    // object as hit.
    if (answer == 3) return false;
    Rumble(0, 40.0f);
    Rumble(1, 140.0f);
    Int(Tarvo_mb_BlockAttackArmed) = 0;
    if (answer == 4) {
        Float(Tarvo_mf_BlockAttackPressTime) = -1.0f;
        Int(Tarvo_mb_BlockAttackArmed) = 1;
    }
    Int(Tarvo_mi_HitStreak) = 0;
    Tarvo_fn_ClearHitList(me);
    Tarvo_fn_SetWeaponTrailActivation(me, -1, 0);
    Tarvo_fn_SetWeaponActivation(me, slot, 0);
    Tarvo_fn_SnapSword(me, 1, 3);
    // In state 9 ReleaseFromColumn takes the place of the recoil, so the state, move id and action
    // below are left alone.
    if (Int(Tarvo_mi_BehaviourState) == 9) {
        Tarvo_fn_ReleaseFromColumn(me, -2);
        return true;
    }
    Int(Tarvo_mi_BehaviourState) = 10;
    Int(Tarvo_mi_MoveId) = 1139;
    const int32_t action = Int(Tarvo_mi_CurrentAction);
    if (action == 481 || action == 506 || action == 523) {
        Tarvo_fn_EnterFight(me, 593);
    } else if (action == 482 || action == 507 || action == 524) {
        Tarvo_fn_EnterFight(me, 594);
    } else {
        AI_EvalFunc_ACTActionSet_C(me, kRecoil[slot]);
    }
    return true;
}

// Steps 2 and 3 for one slot. True when the procedure ends.
bool Strike(OBJ_tdst_GameObject* me, int32_t slot, OBJ_tdst_GameObject* zone) {
    uint32_t found[kHitListSize] = {};
    const MATH_tdst_Vector from = V(0.0f, 0.0f, 0.0f), to = V(0.0f, 0.0f, kReach[slot]);
    int32_t count = AI_EvalFunc_COLObjectsOnSegmentCollect_C(zone, found, kHitListSize, &from, &to, 2, -1, 0, 3);
    // The list holds what fits, whatever count is answered.
    if (count > kHitListSize) count = kHitListSize;
    if (count <= 0) return false;
    AI_Message message = BuildMessage(me, slot);
    const int32_t state = Int(Tarvo_mi_BehaviourState);
    // States 5, 7, 8 and 9 strike all round. In the others the object must lie within 60 degrees
    // of his sight as seen from above, which is a cosine above 0.5.
    const bool facing = !(state == 5 || state == 7 || state == 8 || state == 9);
    const int32_t action = Int(Tarvo_mi_CurrentAction);
    const int32_t kind = AI_st_UnpackAttackId(message.i_Id).i_Strength;  // the hit kind
    OBJ_tdst_GameObject* director = Ref(kRefDirector);

    for (int32_t i = 0; i < count; ++i) {
        OBJ_tdst_GameObject* o = AI_pst_LiveObject(found[i]);
        if (!o || o == me) continue;
        if (!(AI_EvalFunc_COLZDEValueGet_C(o, 2) & 0x43)) continue;
        if (slot == 1 && (IsDestructible(o) || tarvo::ModelIs(o, g_refs.aul_Values[kRefEnemyOld]))) continue;
        bool known = false;
        // The list outlives the frame, so a zone that overlaps an object for several frames of one
        // swing hits it once. The loop is held to the list's size as well as to the stored count.
        const int32_t hits = Int(Tarvo_mi_HitCount);
        for (int32_t k = 0; k < hits && k < kHitListSize; ++k)
            known = known || AI_pst_LiveObject(Elem<uint32_t>(Tarvo_ao_HitObjects_Data, k)) == o;
        if (known) continue;
        // An object too strong for the sword ends the whole pass, so those listed after it are not
        // struck either. It is not put on the hit list, so by itself it does not turn off the wall
        // test of later frames.
        if (slot == 0 && IsDestructible(o) && WeaponLevelNeeded(o) > Int(Tarvo_mi_WeaponIndex)) break;
        // A full list strikes nobody new, because the object could not be remembered and would be
        // hit again the next frame.
        if (hits >= kHitListSize) continue;
        if (facing) {
            MATH_tdst_Vector d = Normalised(Horizontal(Sub(Position(o), Position(me))));
            if (IsNull(d)) d = Sight(me);
            if (!(Dot(Sight(me), d) > 0.5f)) continue;
        }
        // Listed before the attack is delivered, so the object counts as struck whatever the
        // answer is.
        Elem<uint32_t>(Tarvo_ao_HitObjects_Data, hits) = plat::ToEngineAddress(o);
        Int(Tarvo_mi_HitCount) = hits + 1;

        int32_t engagement = 0;
        if (director) ActorDirector_fn_iGetActorEngagement(director, &engagement, o);
        if (engagement == 3 && slot == 1) break;
        if (engagement != 3 && engagement != 2 && (action == 506 || action == 507)) Int(Tarvo_mb_WallingFinisherHit) = 1;

        // Only the first object of a swing can raise the streak, and only while the current item
        // has flag 128; a further object sets it back to 0. From 4, a swing with one hit gives 5.
        if (Int(Tarvo_mi_HitCount) == 1 && AI_EvalFunc_ACTItemFlagsTest_C(me, 128)) {
            Int(Tarvo_mi_HitStreak) += 1;
        } else {
            Int(Tarvo_mi_HitStreak) = 0;
        }
        const bool a6 = AcceptsInteraction6(me, o);
        if (a6 && slot == 0 && (action == 500 || action == 502 || action == 503 || action == 506)) message.i_Param += 256;

        int32_t answer = 1;
        if (director) ActorDirector_fn_iDeliverAttack(director, &answer, o, &message);
        // Kind 7 strikes that were taken are tallied in state 23, and EndMode in
        // TarvoTimeStrike.cpp later reads that tally; in other states the companion gets a message
        // at once. Without a director the answer stays 1 and counts as taken.
        if (kind == 7 && answer == 1) {
            if (state == 23) {
                Int(Tarvo_mi_StrikeTally) += 1;
            } else {
                Tarvo_fn_SendMessageToCompanion(me, 344, nullptr);
            }
        }
        int32_t status = 0;
        // Asked after the delivery, so a status the attack itself brought about counts. Status 512
        // or 128 is handled as a defence even when the answer was 1.
        if (director) ActorDirector_fn_iGetActorStatus(director, &status, o);
        if (answer == 2 || answer == 3 || answer == 4 || status == 512 || status == 128) {
            if (Defended(me, slot, answer)) return true;
        }
        // Taken, or answer 3 (sparks without recoil).
        if (IsDestructible(o)) {
            Sound(me, kRefSoundRebound);
        } else if (answer != 3) {
            Sound(me, kRefSoundHit);
        }
        Rumble(1, 140.0f);
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(o, 3);
        const MATH_tdst_Vector impact = bone ? Position(bone) : Add(Position(o), V(0.0f, 0.0f, 1.2f));
        // Interaction 6 refused before the delivery and accepted now means this strike brought the
        // change about, and only then is it paid for. The cost is 2 units, say from 3 down to 1;
        // the test for more than 1 keeps the count from going below 0.
        if (slot == 1 && Int(Tarvo_mi_TimeUnits) > 1 && !a6 && AcceptsInteraction6(me, o)) {
            Int(Tarvo_mi_TimeUnits) -= 2;
            if (OBJ_tdst_GameObject* ui = Ref(kRefInterface)) GameInterfaceManager_fn_ShowElements(ui, 7);
            if (OBJ_tdst_GameObject* effect = Ref(kRefTemplate)) {
                if (OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(effect, &impact, me)) {
                    AI_EvalFunc_OBJWorldReset_C(copy);
                }
            }
            Tarvo_fn_SetOverlayFade(me, 1, 0.8f);
            Tarvo_fn_SendMessageToCompanion(me, 343, nullptr);
            Sound(me, kRefSoundDrain);
        }
    }
    return false;
}

}  // namespace

void Tarvo_fn_ProcessWeaponStrikes(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!hero || !AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    AI_ProcedureRefresh(g_refs, g_stamp);
    // An inactive slot or a missing zone object skips that slot alone. A stopped swing leaves the
    // loop, so a recoil in slot 0 is not followed by strikes of slots 1 and 2 that could replace
    // its action.
    for (int32_t slot = 0; slot < 3; ++slot) {
        if (!Elem<int32_t>(Tarvo_ab_WeaponActive_Data, slot)) continue;
        OBJ_tdst_GameObject* zone = ZoneObject(slot);
        if (!zone) continue;
        if (WallTest(hero, slot, zone)) return;
        if (Strike(hero, slot, zone)) return;
    }
}
