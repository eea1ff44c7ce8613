#pragma once
// What the director's compiled units share: its variables by name and
// target, actor references compared resolved, and the object tests the
// rules keep asking (active, an enemy brain). Only inline code.

#include <cstdint>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainIdentity.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace actordirector {

using enemybrain::RefOf;

// The director's variables, when the object has a block of the director's size.
class Vars {
public:
    explicit Vars(OBJ_tdst_GameObject* o)
        : self_(o ? AI_pst_GetInstance(o) : nullptr), object_(o) {
        if (!AI_b_InstanceHasBlock(self_, ActorDirector_C_VarBufferSize)) self_ = nullptr;
    }
    explicit operator bool() const { return self_ != nullptr; }
    OBJ_tdst_GameObject* Object() const { return object_; }

    int32_t& I(int32_t offset) const { return aivars::Var<int32_t>(self_, offset); }
    float& F(int32_t offset) const { return aivars::Var<float>(self_, offset); }
    uint32_t& R(int32_t offset) const { return aivars::Var<uint32_t>(self_, offset); }
    MATH_tdst_Vector& V(int32_t offset) const { return aivars::Var<MATH_tdst_Vector>(self_, offset); }

    // Per-target words and the slot tables.
    uint32_t& Target(int32_t t) const { return R(ActorDirector_mk_Targets + 4 * t); }
    int32_t& Allowed(int32_t t) const { return I(ActorDirector_mi_AttackAllowed + 4 * t); }
    int32_t& Limit(int32_t t) const { return I(ActorDirector_mi_TimerLimit + 4 * t); }
    int32_t& AttackCount(int32_t t) const { return I(ActorDirector_mi_AttackCount + 4 * t); }
    float& Engaged(int32_t t) const { return F(ActorDirector_mf_EngagedTime + 4 * t); }
    float& Marked(int32_t t) const { return F(ActorDirector_mf_MarkedAttack + 4 * t); }
    float& Countdown(int32_t t) const { return F(ActorDirector_mf_Countdown + 4 * t); }
    int32_t& SlotCount(int32_t t) const { return I(ActorDirector_mi_SlotCount + 4 * t); }
    int32_t& CellValue(int32_t t) const { return I(ActorDirector_mi_TargetCellValue + 4 * t); }
    float& Timer(int32_t i, int32_t t) const { return F(ActorDirector_TimerOffset(i, t)); }
    uint32_t& Holder(int32_t s, int32_t t) const { return R(ActorDirector_SlotOffset(ActorDirector_mak_SlotHolder, s, t)); }
    int32_t& Score(int32_t s, int32_t t) const { return I(ActorDirector_SlotOffset(ActorDirector_mai_SlotScore, s, t)); }
    int32_t& Ready(int32_t s, int32_t t) const { return I(ActorDirector_SlotOffset(ActorDirector_mai_SlotReady, s, t)); }
    float& ReadyTime(int32_t s, int32_t t) const {
        return F(ActorDirector_SlotOffset(ActorDirector_maf_SlotReadyTime, s, t));
    }
    float& ClaimTime(int32_t s, int32_t t) const {
        return F(ActorDirector_SlotOffset(ActorDirector_maf_SlotClaimTime, s, t));
    }
    uint32_t& Protagonist(int32_t i) const { return R(ActorDirector_mk_Protagonists + 4 * i); }
    uint32_t& Enemy(int32_t i) const { return R(ActorDirector_mk_Enemies + 4 * i); }
    uint32_t& ShortList(int32_t i) const { return R(ActorDirector_mk_ShortList + 4 * i); }

    // The director's own object as its slots keep it (a reserved slot).
    uint32_t SelfRef() const { return RefOf(object_); }
    // The slots per ring as a bound of the slot tables (the level data may
    // say anything): 1 to 5.
    int32_t RingSlots() const {
        const int32_t n = I(ActorDirector_mi_SlotsPerRing);
        return n < 1 ? 1 : n > ActorDirector_C_Slots ? ActorDirector_C_Slots : n;
    }

private:
    AI_Instance* self_;
    OBJ_tdst_GameObject* object_;
};

// The object a reference names now (1 and 2: the main actors), null for none
// or for one that has gone.
inline OBJ_tdst_GameObject* Live(uint32_t reference) { return reference ? AI_pst_LiveObject(reference) : nullptr; }
inline uint32_t Resolved(uint32_t reference) { return AI_MainActorResolve(reference); }
// Both references name the same actor.
inline bool Same(uint32_t a, uint32_t b) { return Resolved(a) == Resolved(b); }
// The object's status has the live flag.
inline bool IsActive(const OBJ_tdst_GameObject* o) {
    return o && (AI_EvalFunc_OBJStatusFlagsGet_C(const_cast<OBJ_tdst_GameObject*>(o)) & 0x40000) != 0;
}
inline bool IsActiveRef(uint32_t reference) { return IsActive(Live(reference)); }
inline bool IsBrain(const OBJ_tdst_GameObject* o) { return EnemyBrain_IsBrainObject(o); }

// The main actors' objects (null when absent).
inline OBJ_tdst_GameObject* Hero() { return AI_MainActorObject(1); }
inline OBJ_tdst_GameObject* Companion() { return AI_MainActorObject(2); }

// Index 0 or 1 of the target among the director's two targets; -1 for none.
inline int32_t TargetIndex(const Vars& d, uint32_t actor) {
    if (actor == 0) return -1;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t)
        if (d.Target(t) != 0 && Same(d.Target(t), actor)) return t;
    return -1;
}

// Slot of the target's ring that the actor holds; -1 for none.
inline int32_t HeldSlot(const Vars& d, int32_t t, uint32_t actor) {
    if (actor == 0) return -1;
    for (int32_t s = 0; s < ActorDirector_C_Slots; ++s)
        if (d.Holder(s, t) != 0 && Same(d.Holder(s, t), actor)) return s;
    return -1;
}

}  // namespace actordirector
