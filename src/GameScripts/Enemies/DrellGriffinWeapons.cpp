// The DrellGriffin's weapons (switched, placed on their bones, hitting what
// they touch), its attack step and its wind attack; the key cache its
// units share.

#include <algorithm>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/DrellGriffin.h"
#include "GameScripts/Enemies/DrellGriffinShared.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

// The position in this table is the weapon's index: MakeRefs turns entry i into cache key kWeapon0
// + i, so the third entry is reached as kWeapon0 + 2. Reordering the rows renumbers the weapons.
const uint32_t DrellGriffin_gaul_WeaponKeys[DrellGriffin_C_Weapons] = {
    0x0A000799u, 0x0A00079Au, 0x33000E8Cu, 0x0A00079Bu, 0x33000E8Du, 0x0A00079Cu,
    0x0A00079Du, 0x0A00079Eu, 0x33000E94u, 0x33000E95u, 0x33000E96u, 0x33000E97u,
};
// Sized by the same constant as the key table. The twelve entries match the fixed indexes 0 to 11
// that fn_PlaceWeapons uses.
const int32_t DrellGriffin_gai_WeaponBoneIds[DrellGriffin_C_Weapons] = {30, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13};

namespace drellgriffin {

namespace {

// Gives the kind and key for one cache slot. The default case serves the weapon slots, so a new
// enumerator placed before kWeapon0 needs a case of its own; without one, i - kWeapon0 would be
// negative and read outside the table.
AI_tdst_KeyRef MakeRefs(int i) {
    switch (i) {
        case kPlayer: return {AI_REF_GameObject, Tarvo_C_Obj_Hero};
        case kDirector: return {AI_REF_GameObject, 0x08002717u};
        case kActorManager: return {AI_REF_GameObject, Actor_Manager_C_ObjectKey};
        case kGlobal: return {AI_REF_GameObject, DrellGriffin_C_Obj_Global};
        case kRegistered: return {AI_REF_GameObject, DrellGriffin_C_Obj_Registered};
        case kTrkInit: return {AI_REF_Function, DrellGriffin_C_Key_trk_Init};
        case kTrkWatch16: return {AI_REF_Function, DrellGriffin_C_Key_trk_Watch16};
        case kTrkWindAttack: return {AI_REF_Function, DrellGriffin_C_Key_trk_WindAttack};
        default: return {AI_REF_GameObject, DrellGriffin_gaul_WeaponKeys[i - kWeapon0]};
    }
}
// Fills the table by loop at construction, so that slot i matches enumerator i without a hand-kept
// list of rows.
struct Refs {
    AI_tdst_KeyRef refs[kKeyCount];
    Refs() {
        for (int i = 0; i < kKeyCount; ++i) refs[i] = MakeRefs(i);
    }
};
// Has to be declared ahead of g_refs, whose initialiser names its array.
const Refs g_keys;
AI_tdst_RefCache<kKeyCount> g_refs{g_keys.refs, {}};
// Handed to AI_ProcedureRefresh together with g_refs by both Cached and Enter, so whichever runs
// first after a world load brings the cache up to date for the other.
uint32_t g_stamp = 0xFFFFFFFFu;

}  // namespace

// Refreshes on each lookup, so it can be used without Enter having run, as IsGriffin does for an
// object that may not be the running one.
uint32_t Cached(Key k) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return g_refs.aul_Values[k];
}
OBJ_tdst_GameObject* CachedObject(Key k) { return Live(Cached(k)); }
AI_Function* CachedFunction(Key k) { return ModelFunction(Cached(k)); }

// The refresh comes before the size test, so the cache is current even when the answer is false.
bool Enter() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return HasVarsOfSize(DrellGriffin_C_VarBufferSize);
}

// Recognises the model by searching its function list for the cached set-up track. It looks at the
// object passed in, not at the running instance.
bool IsGriffin(OBJ_tdst_GameObject* o) {
    const AI_Instance* instance = VarsOf(o);
    const AI_Model* model = instance ? instance->pst_Model : nullptr;
    const uint32_t init = Cached(kTrkInit);
    // A word below the engine's address base is not a usable address, so a set-up key that did not
    // resolve matches no model.
    if (!model || init < plat::kEngineAddressBase || !AI_b_InstanceHasBlock(instance, DrellGriffin_C_VarBufferSize))
        return false;
    // The list holds host pointers while the cache holds engine addresses, so each entry is
    // converted before it is compared.
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
        if (plat::ToEngineAddress(model->ppst_Functions[i]) == init) return true;
    return false;
}

}  // namespace drellgriffin

using namespace drellgriffin;

namespace {

constexpr int32_t kWeaponZone = 8;  // zone 3's bit in the active-zone word
// 0x43 is bits 0, 1 and 6. The test is a plain AND, so one of the three is enough.
constexpr int32_t kHitWord = 0x43;  // zone-2 user bits of what a weapon may hit
// Growing by 2 per unit of frame time, the wind needs 3.25 units to reach 6.5; falling by 7, it is
// gone in about 0.93.
constexpr float kMaxWind = 6.5f;
constexpr float kWindGrowth = 2.0f;
constexpr float kWindFall = 7.0f;
constexpr float kHoldToEnd = 4.0f;
constexpr int32_t kWindAction = 4;
constexpr int32_t kWindEndAction = 19;

// The variables hold reference words, not pointers. Each call looks the object up again and may
// give null, which the callers test for.
OBJ_tdst_GameObject* Weapon(int32_t i) { return Live(Elem<uint32_t>(DrellGriffin_mk_Weapon_Data, i)); }
OBJ_tdst_GameObject* Bone(int32_t i) { return Live(Elem<uint32_t>(DrellGriffin_mk_WeaponBone_Data, i)); }
// Returns a reference into the variable block without a range check, so the index must lie below
// DrellGriffin_C_HitSlots.
uint32_t& HitEntry(int32_t i) { return Elem<uint32_t>(DrellGriffin_mk_HitList_Data, i); }
int32_t& Active(int32_t i) { return Elem<int32_t>(DrellGriffin_mi_WeaponActive_Data, i); }

MATH_tdst_Vector AxisX(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector x{};
    AI_EvalFunc_OBJAxisXGet_C(o, &x);
    return Normalised(x);
}

// Scans the whole list whatever mi_HitCount says, so resetting the count alone would leave old
// entries still shielded from a hit.
bool Listed(uint32_t ref) {
    for (int32_t k = 0; k < DrellGriffin_C_HitSlots; ++k)
        if (HitEntry(k) == ref) return true;
    return false;
}

// The id of the weapons' hit: the three 3-bit fields of the next action
// item's value land in bits 8-10, 12-14 and 17-19 above the kind 20.
int32_t HitId(OBJ_tdst_GameObject* me) {
    // For a value of 83, which is 001 010 011 in binary, a is 3, b is 2 and c is 1, giving 20 +
    // 768 + 8192 + 131072 = 140052.
    const int32_t value = AI_EvalFunc_ACTNextItemFlagsTest_C(me, -1);
    const int32_t a = AI_EvalFunc_ARRBitFieldGet_C(value, 0, 3);
    const int32_t b = AI_EvalFunc_ARRBitFieldGet_C(value, 3, 3);
    const int32_t c = AI_EvalFunc_ARRBitFieldGet_C(value, 6, 3);
    return 20 + 256 * a + 4096 * b + 131072 * c;
}

// The Tarvo offsets fit only a block of that size. Another kind of instance gives null, and the
// wind attack then leaves out its writes.
AI_Instance* PlayerVars(OBJ_tdst_GameObject* player) {
    AI_Instance* its = VarsOf(player);
    return AI_b_InstanceHasBlock(its, Tarvo_C_VarBufferSize) ? its : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ weapons
void DrellGriffin_fn_SetWeaponActivation(OBJ_tdst_GameObject* griffin, int32_t index, int32_t on) {
    // The context has to stand before Enter, because Enter and the variable accessors work on the
    // running instance.
    AI_ProcedureContext context(griffin);
    if (!Enter()) return;
    if (index > DrellGriffin_C_Weapons - 1) {
        AI_DiagError("DrellGriffin->fn_SetWeaponActivation : Invalid weapon index.");
        return;
    }
    // An index that is too high is reported above, while one below -1 is dropped silently. -1
    // itself means the whole set, so the loop then runs from 0 to the last weapon.
    if (index < -1) return;
    const int32_t first = index == -1 ? 0 : index;
    const int32_t last = index == -1 ? DrellGriffin_C_Weapons - 1 : index;
    for (int32_t w = first; w <= last; ++w) {
        if (OBJ_tdst_GameObject* weapon = Weapon(w)) {
            if (on) {
                // The first mask is switched on and the second off, so the weapon's other zones
                // keep their state.
                AI_EvalFunc_COLZDEActiveSet_C(weapon, kWeaponZone, 0);
            } else {
                AI_EvalFunc_COLZDEActiveSet_C(weapon, 0, kWeaponZone);
            }
        }
        // Recorded even when the weapon object is not live. fn_CheckWeaponHits needs both this
        // value and a live weapon.
        Active(w) = on;
    }
}

void DrellGriffin_fn_PlaceWeapons(OBJ_tdst_GameObject* griffin) {
    AI_ProcedureContext context(griffin);
    if (!Enter()) return;
    const auto put = [](OBJ_tdst_GameObject* weapon, const MATH_tdst_Vector& at) {
        AI_EvalFunc_OBJPosSet_C(weapon, &at);
    };
    // The first weapon hangs 0.8 behind its bone, facing back along it.
    if (OBJ_tdst_GameObject *bone = Bone(0), *weapon = Weapon(0); bone && weapon) {
        const MATH_tdst_Vector s = Sight(bone);
        put(weapon, Sub(Position(bone), Scale(s, 0.8f)));
        const MATH_tdst_Vector back = Scale(s, -1.0f);
        AI_EvalFunc_OBJSightSet_C(weapon, &back);
    }
    // These ten sit right on their bones and look along the bone's X axis. A missing bone or
    // weapon skips just that pair.
    for (int32_t i = 1; i <= 10; ++i) {
        OBJ_tdst_GameObject *bone = Bone(i), *weapon = Weapon(i);
        if (!bone || !weapon) continue;
        put(weapon, Position(bone));
        const MATH_tdst_Vector x = AxisX(bone);
        AI_EvalFunc_OBJSightSet_C(weapon, &x);
    }
    // The last weapon gets a banking vector as well as a sight, which fixes its roll too; the
    // others set the sight alone.
    if (OBJ_tdst_GameObject *bone = Bone(11), *weapon = Weapon(11); bone && weapon) {
        put(weapon, Position(bone));
        const MATH_tdst_Vector sight = Scale(AxisX(bone), -1.0f);
        const MATH_tdst_Vector banking = Scale(Sight(bone), -1.0f);
        AI_EvalFunc_OBJSightBankingSet_C(weapon, &sight, &banking);
    }
}

void DrellGriffin_fn_CheckWeaponHits(OBJ_tdst_GameObject* griffin) {
    AI_ProcedureContext context(griffin);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    // Bound to the variable itself and not reset here, so the count carries over from weapon to
    // weapon and from frame to frame.
    int32_t& count = Int(DrellGriffin_mi_HitCount);
    for (int32_t w = 0; w < DrellGriffin_C_Weapons; ++w) {
        OBJ_tdst_GameObject* weapon = Weapon(w);
        if (Active(w) == 0 || !weapon) continue;
        // The collection writes every object it finds: it gets room for all
        // of them, and only the first five are looked at.
        uint32_t found[AI_C_MaxCollected] = {};
        // The lower bound turns a negative result into 0, which the next line skips.
        const int32_t n = std::clamp(AI_EvalFunc_COLObjectsCollect_C(weapon, found, 3, 2, 1, 0, 1), 0,
                                     int32_t(DrellGriffin_C_HitSlots));
        if (n == 0) continue;
        AI_Message hit{};
        hit.pst_Sender = me;
        hit.i_Type = AI_C_MsgTypeAttack;
        hit.i_Id = HitId(me);
        hit.f_Value1 = 10.0f;
        hit.st_Vector2 = Sight(me);
        for (int32_t i = 0; i < n; ++i) {
            OBJ_tdst_GameObject* o = Live(found[i]);
            if (!o || o == me || !(AI_EvalFunc_COLZDEValueGet_C(o, 2) & kHitWord) || Listed(RefOf(o))) continue;
            // A sixth object within one action is not hit; a count out of
            // range (the variable is data too) stores nothing.
            if (count < 0 || count >= DrellGriffin_C_HitSlots) continue;
            // Stored before the message goes out, so an object touched by two weapons in the same
            // frame is hit once.
            HitEntry(count) = RefOf(o);
            ++count;
            // A fresh copy goes to each target, so whatever happens to one message cannot change
            // the next.
            AI_Message copy = hit;
            AI_EvalFunc_MSGSend_C(o, &copy);
        }
    }
}

// ------------------------------------------------------------------ tracks
int32_t DrellGriffin_trk_AttackStep() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    DrellGriffin_fn_BoneStep(me);
    DrellGriffin_fn_HitStep(me);
    return kEnd;
}

int32_t DrellGriffin_trk_WindAttack() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* player = CachedObject(kPlayer);
    AI_Instance* hero = PlayerVars(player);
    const MATH_tdst_Vector p = Position(player);
    const MATH_tdst_Vector anchor = Vec(DrellGriffin_mv_Anchor);
    // The speed follows the gap along Y: a player 2 units beyond the anchor gives 3, and the speed
    // shrinks as the gap closes. It is left alone while the end action is current.
    if (Int(DrellGriffin_mi_CurrentAction) != kWindEndAction) {
        const MATH_tdst_Vector speed{0.0f, 1.5f * (p.y - anchor.y), 0.0f};
        AI_EvalFunc_DYNSpeedSet_C(me, &speed);
    }
    const MATH_tdst_Vector w{p.x - anchor.x, p.y - anchor.y, 0.0f};
    const bool held = AI_EvalFunc_INOButtonDown_C(0, 15) != 0;
    Int(DrellGriffin_mi_ButtonHeld) = held ? 1 : 0;
    float& strength = Float(DrellGriffin_mf_WindStrength);
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    if (held) {
        // The floor at 0 matters because a negative strength would turn the push round towards the
        // anchor.
        strength = std::max(strength - kWindFall * dt, 0.0f);
    } else {
        // Restarting the clock while the button is up makes the elapsed time below measure one
        // unbroken hold.
        Float(DrellGriffin_mf_HoldStart) = Now();
        strength = std::min(strength + kWindGrowth * dt, kMaxWind);
        if (hero) Int(hero, Tarvo_mi_WindPushFlag) = 1;
    }
    // A player straight above the anchor has no direction to be blown in:
    // no push in that frame.
    if (hero) Vec(hero, Tarvo_mv_WindPush) = Scale(Normalised(w), strength);

    // The wind has already been updated above, so the push goes on while an animation that must be
    // played out holds back the action change.
    if (AI_EvalFunc_ACTItemFlagsTest_C(me, 1) && !AI_EvalFunc_ANILayerEndFlagGet_C(me)) return kEnd;
    if (!held) Float(DrellGriffin_mf_HoldStart) = Now();
    // Four units of unbroken holding end the attack. The clock is restarted so that the next wind
    // attack does not begin with an expired hold.
    if (AI_EvalFunc_TIMEElapsed_C(Float(DrellGriffin_mf_HoldStart), kHoldToEnd)) {
        Int(DrellGriffin_mi_ButtonHeld) = 0;
        Float(DrellGriffin_mf_HoldStart) = Now();
        DrellGriffin_fn_SetActionClearHits(me, kWindEndAction);
    } else {
        AI_EvalFunc_ACTActionSetWithTransition_C(me, int32_t(uint32_t(kWindAction) | 0x80000000u), kWindAction, 16, 0);
    }
    return kEnd;
}
