/*
 * Hangs the hero's weapons on bones, dresses him from an equipment source, and keeps his life,
 * time-power and held-sound variables. Each procedure opens an AI_ProcedureContext on the object,
 * and Enter then refreshes the cached references and confirms that there is an instance whose
 * variables can be read. Where there is a result pointer it is cleared before that check, so an
 * early return still leaves the caller a defined value. SetWeapon stores the weapon reference and
 * leaves the hanging to SnapSword, which reads it back, so the store has to come first. The life
 * and power procedures share no calls, but work on the same counters and maxima.
 */
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoProcedureSupport.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/Hero/TarvoDrinking.h"
#include "GameScripts/LevelContent/IO_PickupCloud.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Camera/CAMcameraTime.h"

using namespace tarvo;

namespace {

// Positions in kRefs: the enum order and the table order must match line for line, because Cached
// indexes the resolved values by these numbers. A new entry goes into both at the same place,
// before kRefCount.
enum RefId {
    kHolder,
    kMarker,
    kGameState,
    kInterface,
    kDirector,
    kHealLight,
    kCamera,
    kHealMusic,
    kTimeEndSound,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Holder},  // the weapon holder at his back
    {AI_REF_GameObject, Tarvo_C_Obj_AccessoryB},  // the equipment marker
    {AI_REF_GameObject, Tarvo_C_Obj_GameState},  // the game state
    {AI_REF_GameObject, Tarvo_C_Obj_GameInterfaceManager},  // the game interface
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},  // the actor director
    {AI_REF_GameObject, Tarvo_C_Obj_EffectVisual},  // the heal light
    {AI_REF_GameObject, Tarvo_C_Obj_Camera},  // the camera
    {AI_REF_SoundEvent, 0xF00701B7u},  // the healing music
    {AI_REF_SoundEvent, 0xF00E0009u},  // a time effect's end
};
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Comes after the AI_ProcedureContext of the calling procedure, since the test is on the current
// instance. The refresh comes first, so the references are up to date by the time Cached is used.
bool Enter() {
    AI_ProcedureRefresh(g_cache, g_stamp);
    return AI_gpst_CurrentInstance != nullptr;
}
OBJ_tdst_GameObject* Cached(RefId r) { return CachedObject(g_cache.aul_Values[r]); }

// Status flags of a hidden object.
constexpr uint32_t kHidden = 0x200000u | 0x400000u;
// The four columns of the sword and damage tables.
constexpr int32_t kWeaponKinds = 4;
// Bones at which an equipment source's six objects hang, in word order.
constexpr int32_t kEquipmentBones[6] = {3, 21, 2, 15, 16, 17};
// Bones that carry the noise effect.
constexpr int32_t kNoiseBones[4] = {3, 21, 16, 17};
// Modifiers of type 0 on bone objects 50..57 per equipment state: 1 inactive.
constexpr int8_t kEquipmentModifiers[5][8] = {
    {0, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 0, 0, 1, 1, 1, 1},
    {1, 1, 0, 0, 1, 1, 1, 0},
    {1, 1, 1, 1, 1, 1, 1, 0},
    {1, 1, 1, 1, 1, 1, 1, 0},
};
// Type and slot of the NoiseEffect modifier.
constexpr uint32_t kNoiseEffectType = 23;

// Does nothing when either object is missing, which lets callers pass the result of a lookup
// unchecked. The parent is set before the matrix, and because the origin is zero the three vectors
// a, b and c give only the orientation at the parent.
void Attach(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* father, const MATH_tdst_Vector& a,
            const MATH_tdst_Vector& b, const MATH_tdst_Vector& c) {
    if (!object || !father) return;
    AI_EvalFunc_OBJFatherSet_C(object, father);
    const MATH_tdst_Vector origin = V(0, 0, 0);
    AI_EvalFunc_OBJSetMatrix_C(object, &origin, &a, &b, &c);
}

// Switches off the effect on whatever objects hang at these bones at the moment of the call. All
// four bones are also in kEquipmentBones, so after a change of equipment this has to run again.
void NoiseEffectsOff(OBJ_tdst_GameObject* hero) {
    for (int32_t bone : kNoiseBones)
        AI_EvalFunc_MDFFlagSet_C(AI_EvalFunc_ANIBoneObjectGet_C(hero, bone), kNoiseEffectType, 0, 1);
}

// Entry i of the row goes to bone 50 + i. With the row of state 1, bones 50 to 53 get 0 (active)
// and bones 54 to 57 get 1 (inactive). The reference to an array of exactly eight makes the
// compiler refuse a shorter row.
void SetEquipmentModifiers(OBJ_tdst_GameObject* hero, const int8_t (&inactive)[8]) {
    for (int32_t i = 0; i < 8; ++i)
        AI_EvalFunc_MDFFlagSet_C(AI_EvalFunc_ANIBoneObjectGet_C(hero, 50 + i), 0, -1, inactive[i]);
}

// The source's variable word `index`, when its variable block holds it.
bool SourceWord(OBJ_tdst_GameObject* source, int32_t index, uint32_t* out) {
    // An object without an instance, buffer or variable set counts as not holding the word. The
    // size test asks for the end of the word: index 9 needs a block of at least 40 bytes.
    const AI_Instance* i = AI_pst_GetInstance(source);
    if (!i || !i->pc_VarsBuffer || !i->pst_Model || !i->pst_Model->pst_VarSet) return false;
    if (i->pst_Model->pst_VarSet->ul_SizeBufferInit < uint32_t(index + 1) * 4u) return false;
    std::memcpy(out, i->pc_VarsBuffer + index * 4, 4);
    return true;
}

}  // namespace

// ------------------------------------------------------------------ weapons and equipment

void Tarvo_fn_SnapSword(OBJ_tdst_GameObject* o, int32_t position, int32_t flags) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Tarvo_fn_SetWeaponActivation(o, -1, 0);
    // An invalid value is reported but does not stop the call; the mask below keeps its two low
    // bits, so 5 goes on as 1.
    if (flags < 1 || flags > 3) AI_DiagError("Tarvo->fn_SnapSword : invalid draw type.");
    flags &= 3;
    if (position != 0 && position != 1) {
        AI_DiagError("Invalid sword position");
        return;
    }
    // A weapon whose object is not loaded is left where it is.
    OBJ_tdst_GameObject* weapon = AI_pst_LiveObject(Ref(Tarvo_mo_Sword));
    OBJ_tdst_GameObject* second = AI_pst_LiveObject(Ref(Tarvo_mo_SecondWeapon));
    // WeaponDrawn follows the position of the last call, whichever flags it had, while
    // WeaponAttachFlags remembers the two objects separately. With both in hand (3), a call with
    // position 0 and flags 1 leaves 2 there and sets WeaponDrawn to 0.
    if (position == 1) {
        if (flags & 2)
            Attach(second, AI_EvalFunc_ANIBoneObjectGet_C(o, 10), V(0, -1, 0), V(-1, 0, 0), V(0, 0, -1));
        if (flags & 1) Attach(weapon, AI_EvalFunc_ANIBoneObjectGet_C(o, 20), V(0, 1, 0), V(1, 0, 0), V(0, 0, 1));
        Int(Tarvo_mb_WeaponDrawn) = 1;
        Int(Tarvo_mi_WeaponAttachFlags) |= flags;
    } else {
        if (flags & 2)
            Attach(second, AI_EvalFunc_ANIBoneObjectGet_C(o, 18), V(0, -1, 0), V(-1, 0, 0), V(0, 0, -1));
        if (flags & 1) {
            // Away, the weapon hangs on bone 0 of the separate holder object, not on a bone of the
            // hero. Without a holder the father is null and Attach leaves the weapon where it was.
            OBJ_tdst_GameObject* holder = Cached(kHolder);
            Attach(weapon, holder ? AI_EvalFunc_ANIBoneObjectGet_C(holder, 0) : nullptr, V(1, 0, 0), V(0, 1, 0),
                   V(0, 0, 1));
        }
        Int(Tarvo_mb_WeaponDrawn) = 0;
        Int(Tarvo_mi_WeaponAttachFlags) &= ~flags;
    }
}

void Tarvo_fn_SetWeapon(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* weapon, int32_t kind) {
    AI_ProcedureContext context(o);
    if (!Enter() || !weapon) return;
    // The sword and damage tables have four columns: another kind would be
    // read past them on the next strike.
    if (kind < 0 || kind >= kWeaponKinds) {
        AI_DiagError("Tarvo : Invalid Weapon index");
        return;
    }
    // The old weapon is hidden before the new one is shown. When both are the same object, this
    // order is what leaves it visible at the end.
    if (OBJ_tdst_GameObject* old = AI_pst_LiveObject(Ref(Tarvo_mo_Sword))) {
        AI_EvalFunc_MDFMotionTrailActivate_C(old, 0, 0);
        AI_EvalFunc_OBJStatusFlagsSet_C(old, kHidden, 0);
    }
    Int(Tarvo_mi_WeaponIndex) = kind;
    // The same reference goes into the sword variable and into the first entry of the zone and
    // trail arrays. The three must change together, or strikes and trails would still refer to the
    // former weapon.
    const uint32_t reference = plat::ToEngineAddress(weapon);
    Ref(Tarvo_mo_Sword) = reference;
    Elem<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, 0) = reference;
    Elem<uint32_t>(Tarvo_ao_WeaponTrailObjects_Data, 0) = reference;
    AI_EvalFunc_MDFMotionTrailActivate_C(weapon, 0, 0);
    AI_EvalFunc_OBJStatusFlagsSet_C(weapon, 0, kHidden);
    // Needs the reference stored above, as SnapSword fetches the weapon from it. Passing the
    // current drawn state keeps a drawn weapon in hand and a stowed one at his back; flags 3
    // places the second object along with it.
    Tarvo_fn_SnapSword(o, Int(Tarvo_mb_WeaponDrawn) ? 1 : 0, 3);
    // The holder's action number is the weapon kind itself, so its actions have to be in the order
    // of the kinds.
    if (OBJ_tdst_GameObject* holder = Cached(kHolder)) AI_EvalFunc_ACTActionSet_C(holder, kind);
}

void Tarvo_fn_ApplyEquipmentState(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source, int32_t remove) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    OBJ_tdst_GameObject* marker = Cached(kMarker);
    if (source) {
        // All nine words are read before anything on the hero changes, so a source with too short
        // a block leaves his equipment untouched. Words 1 to 6 are the objects for the bones, 7 is
        // the state, and 8 and 9 are the visuals for bones 22 and 23; word 0 is not read.
        uint32_t words[10] = {};
        for (int32_t w = 1; w < 10; ++w)
            if (!SourceWord(source, w, &words[w])) return;  // not an equipment source
        const int32_t state = static_cast<int32_t>(words[7]);
        Int(Tarvo_mi_EquipmentState) = state;
        for (int32_t i = 0; i < 6; ++i)
            AI_EvalFunc_OBJBoneObjectSet_C(o, kEquipmentBones[i], AI_pst_LiveObject(words[1 + i]));
        AI_EvalFunc_OBJVisualShare_C(AI_EvalFunc_ANIBoneObjectGet_C(o, 22), AI_pst_LiveObject(words[8]));
        AI_EvalFunc_OBJVisualShare_C(AI_EvalFunc_ANIBoneObjectGet_C(o, 23), AI_pst_LiveObject(words[9]));
        if (marker) {
            if (state > 0) {
                AI_EvalFunc_OBJStatusFlagsSet_C(marker, 0, kHidden);
            } else {
                AI_EvalFunc_OBJStatusFlagsSet_C(marker, kHidden, 0);
            }
        }
        // The state also picks the table row, so a state outside 0 to 4 is stored but leaves the
        // modifiers as they were.
        if (state >= 0 && state <= 4) SetEquipmentModifiers(o, kEquipmentModifiers[state]);
        // Comes after the new objects are on their bones, because it looks them up through those
        // bones.
        NoiseEffectsOff(o);
        return;
    }
    // Reached only without a source. Removing state 2 while he wears state 3 does nothing, so one
    // piece of equipment can't take off another; -1 skips the comparison.
    if (remove != -1 && remove != Int(Tarvo_mi_EquipmentState)) return;
    for (int32_t bone : kEquipmentBones) AI_EvalFunc_OBJBoneObjectSet_C(o, bone, nullptr);
    AI_EvalFunc_OBJVisualShare_C(AI_EvalFunc_ANIBoneObjectGet_C(o, 22), nullptr);
    AI_EvalFunc_OBJVisualShare_C(AI_EvalFunc_ANIBoneObjectGet_C(o, 23), nullptr);
    if (marker) AI_EvalFunc_OBJStatusFlagsSet_C(marker, kHidden, 0);
    static constexpr int8_t kAllInactive[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    SetEquipmentModifiers(o, kAllInactive);
}

// ------------------------------------------------------------------ life and powers

void Tarvo_fn_RegenerateLife(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    AI_Instance* state = GameStateInstance(g_cache.aul_Values[kGameState]);
    if (!state || !state->pc_VarsBuffer) return;
    int32_t on = 0;
    std::memcpy(&on, state->pc_VarsBuffer + GameState_mb_LifeRegeneration, 4);
    // The time is set to now, not moved on by one second, so a gap of five seconds yields one
    // point, not five. It is also renewed at full life, which means the first point after a wound
    // can come in less than a second.
    if (!on || Now() - Float(Tarvo_mf_RegenTime) < 1.0f) return;
    Float(Tarvo_mf_RegenTime) = Now();
    if (Int(Tarvo_mi_Life) < Int(Tarvo_mi_LifeMax)) Int(Tarvo_mi_Life) += 1;
}

void Tarvo_fn_TakeHealFromObject(OBJ_tdst_GameObject* o, int32_t* exhausted) {
    *exhausted = 0;
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Cleared before the source is looked at, so it ends even when there is no source to draw
    // from.
    Int(Tarvo_mb_Invulnerable) = 0;
    float amount = 30.0f;
    // Water and sources without a reserve give their full sip.
    if (Int(Tarvo_mi_InteractionKind) == 0) {
        // The reserve is read after the sip has been taken, so the sip that empties the source is
        // the one that reports it exhausted.
        if (OBJ_tdst_GameObject* source = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject))) {
            IO_PickupCloud_fn_fTakeAmount(source, &amount, 30.0f);
            float left = 0.0f;
            IO_PickupCloud_fn_fGetAmount(source, &left);
            *exhausted = left == 0.0f ? 1 : 0;
        }
    }
    // The sum is capped before rounding: 240 of 250 plus 30 gives 250. Fractions round to the
    // nearest point, halves up, so 100 plus 12.5 becomes 113.
    const float life = std::min(float(Int(Tarvo_mi_Life)) + amount, float(Int(Tarvo_mi_LifeMax)));
    Int(Tarvo_mi_Life) = static_cast<int32_t>(std::lround(life));
}

void Tarvo_fn_bTryHealAtFountain(OBJ_tdst_GameObject* o, int32_t* result) {
    *result = 0;
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // At full life the interaction is not even tried, and the result stays 0.
    if (Int(Tarvo_mi_Life) >= Int(Tarvo_mi_LifeMax)) return;
    int32_t started = 0;
    Tarvo_fn_bStartHealInteraction(o, &started);
    if (!started) return;
    // Light and music are touched only once the interaction has really started. The light
    // parameter is set from his present height plus 0.65.
    if (OBJ_tdst_GameObject* light = Cached(kHealLight))
        AI_EvalFunc_OBJVisualParamSet_C(light, 23, Position(o).z + 0.65f);
    const int32_t music = AI_EvalFunc_SNDMusicStateGet_C();
    // Music states 3 and 4 are left running; in any other state the healing music is requested.
    if (music != 3 && music != 4) AI_EvalFunc_SNDMusicStateEventSet_C(6, g_cache.aul_Values[kHealMusic]);
    *result = 1;
}

namespace {

// Refill of type 3: ten charges and twenty units.
void RefillPowersToTen() {
    // Sets the maxima too, so a higher maximum comes down to these values. A reserve maximum of 20
    // is twice the 10 charges, the point at which AddPowerUnit stops raising it.
    Int(Tarvo_mi_TimeCharges) = Int(Tarvo_mi_MaxTimeCharges) = 10;
    Int(Tarvo_mi_TimeUnits) = Int(Tarvo_mi_MaxTimeUnits) = 20;
    Int(Tarvo_mi_TimeUnitFill) = 0;
    Int(Tarvo_mi_ObjectUseKind) = 0;
}

}  // namespace

void Tarvo_fn_bRefill(OBJ_tdst_GameObject* o, int32_t* result, int32_t type) {
    *result = 0;
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Power refills depend on this flag. Without it types 1 and 3 change nothing and return 0,
    // while type 4 still refills life and returns 1.
    const bool powers = Int(Tarvo_mb_SwordDrawAllowed) != 0;
    switch (type) {
        case 0:
            Int(Tarvo_mi_Life) = Int(Tarvo_mi_LifeMax);
            *result = 1;
            break;
        case 1:
            if (!powers) break;
            Int(Tarvo_mi_TimeCharges) = Int(Tarvo_mi_MaxTimeCharges);
            Int(Tarvo_mi_TimeUnits) = Int(Tarvo_mi_MaxTimeUnits);
            *result = 1;
            break;
        case 2:
        case 4:
            Int(Tarvo_mi_LifeMax) = Int(Tarvo_mi_Life) = 250;
            if (type == 4 && powers) RefillPowersToTen();
            *result = 1;
            break;
        case 3:
            if (!powers) break;
            RefillPowersToTen();
            *result = 1;
            break;
        default:
            break;
    }
}

void Tarvo_fn_AddPowerUnit(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    OBJ_tdst_GameObject* gauge = Cached(kInterface);
    const auto show = [gauge](int32_t element) {
        if (gauge) GameInterfaceManager_fn_ShowElements(gauge, element);
    };
    int32_t& charges = Int(Tarvo_mi_TimeCharges);
    const int32_t charges_max = Int(Tarvo_mi_MaxTimeCharges);
    int32_t& reserve = Int(Tarvo_mi_TimeUnits);
    int32_t& reserve_max = Int(Tarvo_mi_MaxTimeUnits);
    // One unit goes to one place: the unit that fills the last charge does not also count for the
    // reserve. Only when the charges were already full on entry does the reserve grow, up to its
    // maximum.
    if (charges < charges_max) {
        ++charges;
        show(4);
    } else if (charges == charges_max) {
        reserve = std::min(reserve + 1, reserve_max);
        show(8);
    }
    // Units also count toward a larger reserve until its maximum is twice the charge maximum. With
    // 10 charges, a maximum of 18 still qualifies (9 < 10), but 20 does not (10 < 10 fails).
    if (reserve_max / 2 < charges_max) {
        int32_t& fill = Int(Tarvo_mi_TimeUnitFill);
        const int32_t was = fill++;
        // Tests the count from before the increment, so starting from 0 it is the sixteenth unit
        // that raises the maximum. That unit fills the reserve as well: from 18 with 10 charges,
        // both become 20.
        if (was >= 15) {
            fill = 0;
            reserve_max = reserve = std::min(reserve_max + 2, 2 * charges_max);
            show(6);
        } else {
            show(5);
        }
    }
}

void Tarvo_fn_CancelTimeEffects(OBJ_tdst_GameObject* o, int32_t keep_volume) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Int(Tarvo_mi_TimePowerState) = 0;
    Float(Tarvo_mf_TimeScaleSaved) = 1.0f;
    Float(Tarvo_mf_SlowMotionTime) = 0.0f;
    Int(Tarvo_mb_RewindRequested) = 0;
    if (OBJ_tdst_GameObject* gauge = Cached(kInterface)) GameInterfaceManager_fn_SetEffectMode(gauge, 0);
    if (OBJ_tdst_GameObject* director = Cached(kDirector)) ActorDirector_fn_SetTimeEffect(director, o, 0);
    AI_EvalFunc_TIMEScaleSet_C(1.0f);
    // An id of -1 means no effect is running. Resetting it here keeps a second call from playing
    // the end sound again, while the variables, interface, director and time scale above are reset
    // on each call.
    int32_t& effect = Int(Tarvo_mi_SlowMotionEffectId);
    if (effect != -1) {
        AI_EvalFunc_SNDEventPlay_C(o, 2, g_cache.aul_Values[kTimeEndSound]);
        AI_EvalFunc_GFXIntParamSet_C(o, effect, 26100, 2);
        effect = -1;
    }
    if (!keep_volume) AI_EvalFunc_SNDMasterFadeStart_C(1.0f, 0.5f);
}

// ------------------------------------------------------------------ held-object sounds, look offset

void Tarvo_fn_UpdateHeldObjectLoopSound(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    int32_t& handle = Int(Tarvo_mi_HeldLoopSound);
    // May be called again and again: as long as the kept loop is playing, nothing is started. Only
    // held objects of type 1 are asked for box sounds.
    if (RUXA_IsSoundPlaying(handle) || Int(Tarvo_mi_HeldObjectType) != 1) return;
    OBJ_tdst_GameObject* held = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject));
    if (!held) return;
    int32_t event = 0;
    IO_Box_fn_iGetHoldSound(held, &event);
    // The first sound is played without keeping a handle; only the loop's handle is stored, since
    // that is the one tested on the next call. Event 0 means the box has no such sound.
    if (event) AI_EvalFunc_SNDEventPlay_C(o, 2, uint32_t(event));
    event = 0;
    IO_Box_fn_iGetHoldLoopSound(held, &event);
    if (event) handle = AI_EvalFunc_SNDEventPlayKeep_C(o, 2, uint32_t(event));
}

void Tarvo_fn_PlayHeldObjectStartSound(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    if (Int(Tarvo_mi_HeldObjectType) != 1) return;
    OBJ_tdst_GameObject* held = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject));
    if (!held) return;
    int32_t event = 0;
    // Plays the event the box gives as its release sound, then overwrites the loop handle with -2,
    // so the variable no longer refers to the loop that UpdateHeldObjectLoopSound started.
    IO_Box_fn_iGetReleaseSound(held, &event);
    if (event) AI_EvalFunc_SNDEventPlayKeep_C(o, 2, uint32_t(event));
    Int(Tarvo_mi_HeldLoopSound) = -2;
}

void Tarvo_fn_SetLookOffset(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* offset) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // The vector is stored before the camera is told, so a camera that reads it in response gets
    // the new one. A zero vector stands for no offset and clears the camera's flag.
    Vec(Tarvo_mv_LookOffset) = *offset;
    const MATH_tdst_Vector zero = V(0, 0, 0);
    if (OBJ_tdst_GameObject* camera = Cached(kCamera))
        Camera_fn_SetLookOffsetFlag(camera, AI_VecEqual(offset, &zero) ? 0 : 1);
}

void Tarvo_fn_vGetLookOffset(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result) {
    *result = V(0, 0, 0);
    AI_ProcedureContext context(o);
    // Without an instance the caller gets the zero vector, the same value that stands for no
    // offset.
    if (!Enter()) return;
    *result = Vec(Tarvo_mv_LookOffset);
}
