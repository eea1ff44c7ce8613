/*
 * Turns the contacts of the enemy's weapons into attack messages, sounds and follow-up actions. A
 * probe collects the objects on the weapon's segment, filters them by facing, history and the
 * director's answers, and passes the remaining ones to the hit code, which records the victim,
 * sends the blow and then either goes on to a follow-up action or recoils into action 92. The hit
 * history outlives a probe and keeps an actor from being hurt again until it is cleared, while the
 * contact list is emptied at the end of each probe. Procedures set up a context for their object
 * before calling Enter, because the variable accessors name no object themselves.
 */
#include "GameScripts/Enemies/EnemyBrainWeapons.h"

#include <algorithm>
#include <cstring>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Enemies/EnemyBrainArms.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainReadiness.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Platform/Kernel/VirtualMemory.h"

using ebd::Elem;
using ebd::Float;
using ebd::Int;
using ebd::Ref;
using ebd::Vec;

namespace {

constexpr int32_t kSlots = 3;
// Sizes the buffer the segment query fills and also caps how many entries ProbeTouched reads from
// its caller's array.
constexpr int32_t kTouchedMax = 25;
constexpr int32_t kNearMax = 10;
constexpr float kFrontLimit = 0.939693f;  // cos 20 degrees
// Zone value of objects that get a fixed blow of 9999 damage in ProbeTouched, ahead of the
// director's filters.
constexpr int32_t kBreakable = 0x40;
constexpr int32_t kParryAction = 92;

// These values index kRefs and the cached references, so both lists must keep the same order.
enum : int {
    kSndLanded,
    kSndBlocked0,
    kSndBlocked2,
    kSndBlocked3,
    kSndBlockedOther,
    kSndCompanion0,
    kSndCompanion2,
    kSndCompanionOther,
    kCount
};
// The first and last blocked sounds share one key, so field 0 and an unlisted field sound alike
// for a victim that isn't the companion.
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_SoundEvent, 0xf0030040u}, {AI_REF_SoundEvent, 0xf0030024u}, {AI_REF_SoundEvent, 0xf0030025u},
    {AI_REF_SoundEvent, 0xf0030041u}, {AI_REF_SoundEvent, 0xf0030024u}, {AI_REF_SoundEvent, 0xf0120014u},
    {AI_REF_SoundEvent, 0xf0120016u}, {AI_REF_SoundEvent, 0xf0120015u},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Must follow the context set-up and precede any variable access: it refuses an instance whose
// block can't hold the brain's variables, then refreshes the cached sound references.
bool Enter() {
    if (!AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, EnemyBrain_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}
uint32_t RefOf(const OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }
OBJ_tdst_GameObject* Me() { return ebd::Live(Ref(EnemyBrain_mo_Me)); }

// Whether the list (of `size` words from `data`) names the object.
bool Listed(int32_t data, int32_t size, OBJ_tdst_GameObject* o) {
    // A zero entry is skipped rather than taken as the end, so the whole list is searched even if
    // it has gaps.
    for (int32_t i = 0; i < size; ++i) {
        const uint32_t word = Elem<uint32_t>(data, i);
        if (word != 0 && ebd::Live(word) == o) return true;
    }
    return false;
}
// Puts the object in the first free entry; false when the list is full
// (it is never written past its end).
bool Record(int32_t data, int32_t size, OBJ_tdst_GameObject* o) {
    for (int32_t i = 0; i < size; ++i) {
        uint32_t& word = Elem<uint32_t>(data, i);
        if (word == 0) {
            word = RefOf(o);
            return true;
        }
    }
    return false;
}

// Without a director the answer is false, which sends callers down their "no difference" path.
bool StateDiffers(OBJ_tdst_GameObject* actor) {
    OBJ_tdst_GameObject* director = ebd::Director();
    if (!director) return false;
    int32_t differs = 0;
    ActorDirector_fn_bActorStateDiffers(director, &differs, actor, Int(EnemyBrain_mi_Team));
    return differs != 0;
}

// Puts one question about an actor to the director. Without a director the result is 0, so tests
// such as "== 2" or "> 9" fail.
int32_t DirectorAnswer(void (*ask)(OBJ_tdst_GameObject*, int32_t*, OBJ_tdst_GameObject*), OBJ_tdst_GameObject* a) {
    OBJ_tdst_GameObject* director = ebd::Director();
    int32_t out = 0;
    if (director) ask(director, &out, a);
    return out;
}

void Play(OBJ_tdst_GameObject* o, int ref) { AI_EvalFunc_SNDEventPlay_C(o, 0, g_refs.aul_Values[ref]); }
bool SlotPresent(int32_t i) { return Elem<uint32_t>(EnemyBrain_mab_WeaponSlot_Data, i) != 0; }

}  // namespace

void EnemyBrain_fn_ClearHitHistory(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Zero is what Record takes for a free entry, so this both forgets the victims and makes room
    // for new ones.
    for (int32_t i = 0; i < EnemyBrain_C_HitHistorySize; ++i) Elem<uint32_t>(EnemyBrain_ai_HitHistory_Data, i) = 0;
}

void EnemyBrain_fn_ClearContactList(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    for (int32_t i = 0; i < EnemyBrain_C_ContactListSize; ++i) Elem<uint32_t>(EnemyBrain_ai_ContactList_Data, i) = 0;
}

void EnemyBrain_fn_ClearWeaponActive(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // The flag of an absent slot is left as it is; UpdateWeaponActive skips absent slots in the
    // same way.
    for (int32_t i = 0; i < kSlots; ++i)
        if (SlotPresent(i)) Elem<int32_t>(EnemyBrain_mab_WeaponActive_Data, i) = 0;
}

void EnemyBrain_fn_SetWeaponSlotsActive(OBJ_tdst_GameObject* o, int32_t on) {
    AI_ProcedureContext context(o);
    // Both flags must be nonzero for any slot's mode to change, whether the slots are being
    // switched on or off.
    if (!Enter() || !Int(EnemyBrain_mb_DebugChecks) || !Int(EnemyBrain_mb_Hurtable)) return;
    for (int32_t i = 0; i < kSlots; ++i)
        if (SlotPresent(i)) EnemyBrain_fn_SetTrailMode(o, i, on ? 1 : 2);
}

void EnemyBrain_fn_SendAttackMessage(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* receiver, int32_t c, int32_t a,
                                     int32_t d, int32_t b, int32_t e, int32_t s, float damage,
                                     const MATH_tdst_Vector* v, float delay) {
    AI_ProcedureContext context(o);
    if (!Enter() || !receiver) return;
    // The message starts zeroed, so a null v leaves the second vector at zero.
    AI_Message m{};
    m.pst_Sender = Me();
    if (v) m.st_Vector2 = *v;
    AI_SetAttackDamage(m, damage);
    m.i_Type = AI_C_MsgTypeAttack;
    // The parameters don't come in the order of the id's fields: c is the strength, d the
    // direction, a and b the two description fields and e the block type. The strength s goes into
    // the separate attack parameter.
    AI_tdst_AttackId id;
    id.i_Category = 4;
    id.i_SubKind = 1;
    id.i_Strength = c;
    id.i_Direction = d;
    id.i_DescA = a;
    id.i_DescB = b;
    id.i_BlockType = e;
    m.i_Id = AI_i_PackAttackId(id);
    AI_tdst_AttackParam p;
    p.i_Strength = s;
    m.i_Param = AI_i_PackAttackParam(p);
    // Only a delay of exactly 0 takes the direct send; any other value goes to the delayed one.
    if (delay == 0.0f)
        AI_EvalFunc_MSGSend_C(receiver, &m);
    else
        AI_EvalFunc_MSGSendDelayed_C(receiver, &m, delay);
}

void EnemyBrain_fn_iFilterHitClass(OBJ_tdst_GameObject* o, int32_t* out, int32_t hit_class) {
    AI_ProcedureContext context(o);
    *out = hit_class;
    // The result already holds the class here, so a failed entry or a class outside 3 to 5 passes
    // through unchanged. With game flag 1 clear, or with no global object, 4 becomes 0 while 2 and
    // 6 stay.
    if (!Enter() || hit_class < 3 || hit_class > 5) return;
    int32_t flag = 0;
    if (OBJ_tdst_GameObject* global = ebd::GlobalObject()) Global_fn_bTestGameFlags(global, &flag, 1);
    if (!flag) *out = 0;
}

void EnemyBrain_fn_HitActor(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* victim) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    if (Int(EnemyBrain_mb_Dead)) AI_DiagError("AI Error: DEAD MAN - Message");
    // The attack's fields are packed into two words. With attack bits 0x4B0 the class before
    // filtering is 3, b is 1 and e is 1; with direction bits 0x2C, a is 2 and d is 5.
    const uint32_t bits = uint32_t(Int(EnemyBrain_mi_AttackBits));
    const uint32_t dir = uint32_t(Int(EnemyBrain_mi_AttackDirBits));
    int32_t c = 0;
    EnemyBrain_fn_iFilterHitClass(o, &c, int32_t((bits >> 4) & 7));
    const int32_t a = int32_t((dir >> 1) & 3);
    const int32_t d = int32_t((dir >> 3) & 7);
    // The mask already limits d to 0 to 7, so 0 is the one value that can trigger this report.
    if (d < 1 || d > 7) AI_DiagError("Invalid Attack Direction");
    const int32_t b = int32_t((bits >> 7) & 7);
    const int32_t e = int32_t((bits >> 10) & 3);
    const MATH_tdst_Vector ones{1.0f, 1.0f, 1.0f};
    EnemyBrain_fn_SendAttackMessage(o, victim, c, a, d, b, e, Int(EnemyBrain_mi_AttackParam),
                                    Float(EnemyBrain_mf_DamageScale) * Float(EnemyBrain_mf_AttackDamage), &ones,
                                    0.0f);
}

void EnemyBrain_fn_PlayBlockedSound(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* victim, int32_t field) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1);
    // The null test matters when there is no companion: without it a null victim would match the
    // null companion.
    const bool byCompanion = victim && victim == companion;
    int ref;
    switch (field) {
        case 0: ref = byCompanion ? kSndCompanion0 : kSndBlocked0; break;
        case 2: ref = byCompanion ? kSndCompanion2 : kSndBlocked2; break;
        // The companion has no sound of its own for field 3 and shares the one for field 0.
        case 3: ref = byCompanion ? kSndCompanion0 : kSndBlocked3; break;
        default: ref = byCompanion ? kSndCompanionOther : kSndBlockedOther; break;
    }
    Play(o, ref);
}

void EnemyBrain_fn_SpawnImpactEffect(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    OBJ_tdst_GameObject* effect = ebd::Live(Ref(EnemyBrain_mo_ImpactEffect));
    if (!effect) return;
    const MATH_tdst_Vector& p = Vec(EnemyBrain_mv_Position);
    const MATH_tdst_Vector& s = Vec(EnemyBrain_mv_Sight);
    // The effect sits one sight vector ahead of the enemy and one unit up: from (10, 5, 0) with
    // sight (0, 1, 0) it appears at (10, 6, 1).
    const MATH_tdst_Vector at{p.x + s.x, p.y + s.y, p.z + s.z + 1.0f};
    const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f}, y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJVisualEntryAdd_C(effect, &at, &x, &y, &z, nullptr);
}

void EnemyBrain_fn_HitVictim(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* victim) {
    AI_ProcedureContext context(o);
    if (!Enter() || !victim) return;
    // The director is told of the attack even if the victim is already in the history and won't be
    // hurt again.
    if (OBJ_tdst_GameObject* director = ebd::Director()) ActorDirector_fn_MarkAttackTime(director, victim);
    // The victim is recorded before the blow is sent. A full history is reported, but the blow
    // still goes out.
    auto recordAndHit = [&] {
        if (!Record(EnemyBrain_ai_HitHistory_Data, EnemyBrain_C_HitHistorySize, victim))
            AI_DiagError("ZDE history is out of bound. Need to use a bigger array");
        EnemyBrain_fn_HitActor(o, victim);
    };
    // Read before anything is recorded, so it tells whether an earlier contact of this attack
    // already hurt the victim.
    const bool seen = Listed(EnemyBrain_ai_HitHistory_Data, EnemyBrain_C_HitHistorySize, victim);
    // The short path ends after the blow: no landed sound, follow-up or parry test.
    if (!Int(EnemyBrain_mb_FullHitCheck) && !StateDiffers(victim)) {
        if (!seen) recordAndHit();
        return;
    }
    if (!seen) recordAndHit();
    const int32_t v = DirectorAnswer(ActorDirector_fn_iGetActorAttackValue, victim);
    Int(EnemyBrain_mi_VictimAttackValue) = v;
    const bool parryValue = v == 70 || v == 230 || v == 512;
    // The recoil below needs all of these: the enemy isn't already in action 92, the victim's
    // attack value is 70, 230 or 512, and the next item carries neither 0x800 nor 0x400. Otherwise
    // the blow counts as landed.
    if (AI_EvalFunc_ACTCurrentActionGet_C(o) == kParryAction || !parryValue ||
        AI_EvalFunc_ACTNextItemFlagsTest_C(o, 0x800 | 0x400)) {
        Play(o, kSndLanded);
        // -1 stays in place when there is no follow-up; the current action then goes on and the
        // weapon flags are kept.
        int32_t follow = -1;
        EnemyBrain_fn_iGetFollowUpAction(o, &follow, ebd::ActionNumber(Int(EnemyBrain_mi_ActionRequest)));
        if (follow != -1) {
            EnemyBrain_fn_ClearWeaponActive(o);
            EnemyBrain_fn_SetAction(o, follow);
        }
        return;
    }
    // Bits 7 to 9 of the next item's flags choose the sound: 0x100 gives field 2 and 0x180 gives
    // field 3.
    const int32_t b = (AI_EvalFunc_ACTNextItemFlagsTest_C(o, 0x380) >> 7) & 7;
    EnemyBrain_fn_PlayBlockedSound(o, victim, b);
    EnemyBrain_fn_ClearWeaponActive(o);
    EnemyBrain_fn_SetWeaponSlotsActive(o, 0);
    EnemyBrain_fn_SpawnImpactEffect(o);
    EnemyBrain_fn_SetAction(o, kParryAction);
    EnemyBrain_fn_RestartReevaluation(o);
}

void EnemyBrain_ProbeTouched(OBJ_tdst_GameObject* o, const uint32_t* objects, int32_t count, float front_limit) {
    AI_ProcedureContext context(o);
    if (!Enter() || !objects) return;
    count = std::min(count, kTouchedMax);
    OBJ_tdst_GameObject* me = Me();
    for (int32_t i = 0; i < count; ++i) {
        OBJ_tdst_GameObject* victim = ebd::Live(objects[i]);
        if (!victim || victim == me) continue;
        MATH_tdst_Vector d = ebd::Sub(ebd::Position(victim), Vec(EnemyBrain_mv_Position));
        // Dropping the height makes the facing test purely horizontal, so a taller or lower victim
        // isn't rejected for its height.
        d.z = 0.0f;
        // A victim straight above or below has no horizontal direction to normalise.
        if (ebd::IsZero(d)) continue;
        // With a unit sight and the limit 0.939693, a victim 3 ahead and 1 aside gives about 0.949
        // and passes; one 2 ahead and 1 aside gives about 0.894 and is dropped.
        if (!(ebd::Dot(ebd::Normalised(d), Vec(EnemyBrain_mv_Sight)) > front_limit)) continue;
        if (Listed(EnemyBrain_ai_HitHistory_Data, EnemyBrain_C_HitHistorySize, victim)) continue;
        const int32_t zone = AI_EvalFunc_COLZDEValueGet_C(victim, 2);
        if (zone == kBreakable) {
            // These objects bypass HitVictim and are not recorded, so they don't use up history
            // entries.
            const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
            EnemyBrain_fn_SendAttackMessage(o, victim, 0, 2, 5, 4, 2, Int(EnemyBrain_mi_AttackParam), 9999.0f, &none,
                                            0.0f);
            continue;
        }
        if (zone == 4 || zone == 8) continue;
        if (DirectorAnswer(ActorDirector_fn_iGetActorEngagement, victim) == 2) continue;
        // Without armour above 0, the victim must either differ in state or have a life value of
        // at least 10.
        if (!(Float(EnemyBrain_mf_Armour) > 0.0f) && !StateDiffers(victim) &&
            !(DirectorAnswer(ActorDirector_fn_iGetActorLife, victim) > 9))
            continue;
        if (Listed(EnemyBrain_ai_ContactList_Data, EnemyBrain_C_ContactListSize, victim)) continue;
        if (!Record(EnemyBrain_ai_ContactList_Data, EnemyBrain_C_ContactListSize, victim))
            AI_DiagError("Array our of bound");
        EnemyBrain_fn_HitVictim(o, victim);
    }
    // The contact list covers a single probe; emptying it here lets the next one start with all
    // its entries free.
    EnemyBrain_fn_ClearContactList(o);
}

void EnemyBrain_fn_ProbeWeaponHits(OBJ_tdst_GameObject* o, int32_t* out, OBJ_tdst_GameObject* weapon,
                                   const MATH_tdst_Vector* offset) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!Enter() || !weapon) return;
    // Both bits of 0x30 must be set to widen the front to 90 degrees on either side; with one or
    // none the 20 degree limit holds.
    const float limit = AI_EvalFunc_ACTNextItemFlagsTest_C(o, 0x30) == 0x30 ? 0.0f : kFrontLimit;
    MATH_tdst_Vector lo{}, hi{};
    AI_EvalFunc_COLZDEBoxMinGet_C(weapon, 3, &lo);
    AI_EvalFunc_COLZDEBoxMaxGet_C(weapon, 3, &hi);
    uint32_t touched[kTouchedMax] = {};
    // The clamp keeps the count within the buffer, whatever the query returns.
    const int32_t n = std::clamp(
        AI_EvalFunc_COLObjectsOnSegmentCollect_C(weapon, touched, kTouchedMax, &lo, &hi, 2, 3, 0, 1), 0, kTouchedMax);
    if (n > 0) {
        // The result becomes 1 because something lay on the segment, even if every object is then
        // filtered out.
        EnemyBrain_ProbeTouched(o, touched, n, limit);
        *out = 1;
        return;
    }
    OBJ_tdst_GameObject* effect = ebd::Live(Ref(EnemyBrain_mo_ImpactEffect));
    if (!effect) return;
    // From here on the weapon touched nothing and only the effect is at stake. A null offset
    // stands for a zero one.
    MATH_tdst_Vector local = offset ? *offset : MATH_tdst_Vector{};
    MATH_tdst_Vector world{};
    AI_EvalFunc_MATHVecLocalToGlobal_C(weapon, &local, &world);
    const MATH_tdst_Vector wp = ebd::Position(weapon);
    const MATH_tdst_Vector at{wp.x + world.x, wp.y + world.y, wp.z + world.z};
    // The enemy's zone flags are altered for this search only. The saved word must be put back
    // before leaving, so don't add a return between here and the restore.
    const int32_t flags = AI_EvalFunc_COLZDEFlagsGet_C(o);
    AI_EvalFunc_COLZDEFlagsSet_C(o, 0, 0x20);
    uint32_t near[kNearMax] = {};
    const int32_t found =
        std::clamp(AI_EvalFunc_COLObjectsSearch_C(o, near, &at, 0.1f, -1, 0, 0, 2, kNearMax), 0, kNearMax);
    AI_EvalFunc_COLZDEFlagsWordSet_C(o, flags);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(weapon, &sight);
    const MATH_tdst_Vector y{0.0f, 1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    OBJ_tdst_GameObject* target = ebd::Target();
    for (int32_t i = 0; i < found; ++i) {
        OBJ_tdst_GameObject* hit = ebd::Live(near[i]);
        // Each object left after these exclusions adds one effect, all at the same point; the
        // result stays 0.
        if (!hit || hit == Me() || hit == weapon || hit == target) continue;
        AI_EvalFunc_OBJVisualEntryAdd_C(effect, &at, &sight, &y, &z, nullptr);
    }
}

void EnemyBrain_fn_UpdateWeaponActive(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Slots 0 and 1 follow bits 0x80 and 0x40 of the current item, slot 2 bit 0x1000 of the next
    // item. A flag stays up after its bit drops, until ClearWeaponActive.
    const bool on[kSlots] = {AI_EvalFunc_ACTItemFlagsTest_C(o, 0x80) != 0, AI_EvalFunc_ACTItemFlagsTest_C(o, 0x40) != 0,
                             AI_EvalFunc_ACTNextItemFlagsTest_C(o, 0x1000) != 0};
    for (int32_t i = 0; i < kSlots; ++i)
        if (on[i] && SlotPresent(i)) Elem<int32_t>(EnemyBrain_mab_WeaponActive_Data, i) = 1;
}
